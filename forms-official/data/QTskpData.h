#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace pelorn::forms_official {

// One "name=value" line of a section of the form data text.
struct TTskpValue {
    QString Name;
    QString Value;
    bool operator==(const TTskpValue&) const = default;
};

// The form data text of an official form, read by ParseTskpDataText: the
// "[FormHead]" lines (DefID first), the "[Values]" lines in the producer's
// order and the optional "[Comment]" lines. Producers hand such a text to
// OpenTskpWithData; it is stored as the Body of a new KTSKP row.
struct TTskpDataText {
    QList<TTskpValue> Head;
    QList<TTskpValue> Values;
    bool HasComment = false;
    QStringList Comment;

    // The value of the first header line of that name, compared without
    // case; empty when there is none.
    QString HeadValue(const QString& name) const;
    // The value of the first value line of that exact name; empty when there
    // is none (a name that occurs twice is read from its first line).
    QString ValueOf(const QString& name) const;
    QString DefID() const { return HeadValue(QStringLiteral("DefID")); }
    // The text as the forms table keeps it: the section headings and lines
    // in their order, every line (the last included) ended by CR LF.
    QString Text() const;
};

// The descriptor of one official-form type: its type number (below 0 for
// the forms kept as a form data text, -1 when the definition's identifier
// is no number), its name and the year of its tax period.
struct TTskp {
    int TypeNumber = -1;
    QString Name;
    int PeriodYear = 0;
};

// Reads a form data text (lines ended by CR LF, LF or CR). The text must
// begin with "[FormHead]" (empty lines before it are skipped), name the form
// definition by a non-empty DefID in the head and hold a "[Values]" section;
// an optional "[Comment]" section follows with free lines. Every non-empty
// line of the head and of the values is "name=value": the name is the text
// before the first "=" and may not be empty, the value everything after it
// (spaces kept); empty lines there are skipped. Header and value names the
// program does not know are kept. Any other shape is refused with a Czech
// ErrorText naming the line, and Data is then left empty.
bool ParseTskpDataText(const QString& text, TTskpDataText& data, QString& errorText);

// A header key looked up the way the forms manager does: the value of the
// first line of the whole text whose part before its first "=" equals Key,
// compared without case, wherever it stands; empty when there is none.
QString TskpHeaderValue(const QString& text, const QString& key);

// The bytes of the form data text as exchange files hold it: windows-1250,
// every line ended by CR LF. A character that code page lacks would be lost,
// so it is refused with ErrorText naming it and its line.
bool EncodeTskpDataText(const QString& text, QByteArray& bytes, QString& errorText);

// The name of the form a stored row shows (KTSKP.Caption) for a form
// definition: the Intrastat definitions by their direction, any other
// definition by its identifier.
QString TskpCaptionOfDefinition(const QString& defId);

}  // namespace pelorn::forms_official
