#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace pelorn::dataset {
class TDataSet;
}

namespace pelorn::forms_official {

// ---- Value lines ---------------------------------------------------------
//
// A stored form of the built-in kind (KTSKP.Tskp zero or more) keeps one
// line per field in its Body: "Name=Type;Flag;Value;Display;" where Type is
// 1 for an edit and 0 for a check box, Flag "1" or "0" (the check box's
// state, "0" for edits), Value the stored text (empty for a check box) and
// Display the printed text ("ano"/"ne" for a check box). Every part, the
// last included, ends with ";".

// Value and Display with "\" written as "\\" and ";" as "\;".
QString EscapeTskpField(const QString& text);
// The parts of an escaped list: an unescaped ";" ends a part, "\\" gives
// "\", "\;" gives ";", a "\" before any other character drops both and a
// trailing "\" is dropped. A text not ended by ";" gives its rest as the
// last part.
QStringList SplitTskpFields(const QString& text);

// Line breaks cannot stand in a line of the form texts: every CR and LF of
// a value becomes a blank (a CR LF pair one blank).
QString TskpValueWithoutBreaks(const QString& value);

struct TTskpLine {
    QString Name;
    int Type = 1;  // 1 an edit, 0 a check box
    bool Flag = false;
    QString Value;
    QString Display;
    bool operator==(const TTskpLine&) const = default;
};

// The value line of a field. Line breaks in Value and Display become blanks.
QString FormatTskpLine(const TTskpLine& line);
// Splits a value line: Name before the first "=" (a line without "=" has
// no name and the whole line as its parts), Type the number of the first
// part (1 when missing or not a number), Flag whether the second begins
// with "1", Value and Display the third and fourth (empty when missing).
TTskpLine ParseTskpLine(const QString& text);

// ---- The values of one stored form ----------------------------------------

// The body of one KTSKP row: its header fields and its value lines. Lines
// are kept in the order read; a new field's line is put before the first
// line whose name follows it without regard to case, so that a body kept
// sorted stays sorted. A body read and written without a change gives its
// text back byte for byte.
class TTskpBody {
public:
    int Klic = 0;
    int Tskp = 0;
    QString Nazev;  // the form's name, not stored in the row
    bool UsrLock = false;
    int RokZdanovaciObdobi = 0;
    int RokPodani = 0;
    int AuxOrder = 0;
    int AuxSubTskp = 0;  // filing kind: 2 regular, 3 corrective, 4 supplementary
    QString SysPozn;
    QString UsrPozn;
    QDateTime Porizeno;
    QDateTime Zmeneno;
    QString Priloha;   // the attachment (memo text of PoznKlic)
    QString Poznamka;  // the notes (memo text of PoznamkaKlic)

    // The row's Body as the whole text of the lines.
    void SetText(const QString& text);
    // The lines joined with CR LF, each ended by it; the text given to
    // SetText as it was while no line changed.
    QString Text() const;

    int Count() const { return static_cast<int>(m_lines.size()); }
    TTskpLine Line(int index) const { return ParseTskpLine(m_lines.at(index)); }
    // Puts the field's line in place of the line of that name (compared
    // without case) or adds it. An unchanged line leaves the text as it was.
    void SetValue(const TTskpLine& line);
    // The index of the line of that name (without case), -1 when none.
    int IndexOfName(const QString& name) const;
    QString GetDisplayByName(const QString& name) const;
    // The decimal separator of the first of the fields whose Display holds
    // "." (then ".") or "," (then ","); "," when none does.
    QChar DecimalCharOfFields(const QStringList& names) const;

    // Writes the header fields, Body and the two memo texts into the current
    // row of a KTSKP dataset in edit or insert: the memo texts are written
    // with the row's post (TdmLsys::WriteMemoText), so a failed post stores
    // nothing of them either. False (with the reason in ErrorText) when a
    // memo text could not be queued; the caller then cancels.
    bool WriteToRecord(dataset::TDataSet& row, QString& errorText) const;

private:
    QStringList m_lines;
    QString m_original;
    bool m_changed = false;
};

// ---- Reading the form data text ------------------------------------------

// A value looked up the way the record-sheet reader does: only after the
// line that is exactly "[Values]", the first line whose text before its
// first "=" equals Name with case counting. Found tells whether there was
// such a line.
QString TskpValuesValue(const QString& text, const QString& name, bool* found = nullptr);

// Puts Value as the value of Name in the "[Values]" part of a form data
// text: on the first line of that exact name only the text after its "="
// is replaced; a name without a line gets a new line after the last line
// of the part (before "[Comment]"). Everything else, the line ends
// included, stays as it is. Line breaks in Value become blanks.
void SetTskpDataTextValue(QString& text, const QString& name, const QString& value);
// The same for a header key of the "[FormHead]" part (the key compared
// without case), a new key added at the end of the head.
void SetTskpDataTextHead(QString& text, const QString& key, const QString& value);

// ---- Line builders of the producers ---------------------------------------
//
// Each appends one "Name=value" line; values are written in the fixed
// Czech forms whatever the system's locale, and line breaks in texts
// become blanks.

void AddTskpValue(QStringList& lines, const QString& name, const QString& text);
// "d.m.yyyy", followed by " h:mm:ss" when the value has a time; nothing
// for an invalid date-time.
void AddTskpDate(QStringList& lines, const QString& name, const QDateTime& date);
// RoundEx(Order, Amount) in its shortest form with the decimal comma;
// nothing when it rounds to 0. Returns the rounded amount.
double AddTskpAmount(QStringList& lines, const QString& name, int order, double amount);
void AddTskpInt(QStringList& lines, const QString& name, int value);
// "=1" or "=0".
void AddTskpBool(QStringList& lines, const QString& name, bool value);

// A number as the form texts or a user write it: blanks dropped, a decimal
// comma or point (with a comma, points are thousands separators); none
// when the text is empty or no number.
std::optional<double> TskpNumberOf(const QString& text);

// An amount in the text form of the form texts: the decimal comma, no
// thousands separator, the shortest form of the value.
QString TskpAmountText(double amount);
// A date in the text form of the form texts ("d.m.yyyy", " h:mm:ss" after
// it when the value has a time).
QString TskpDateText(const QDateTime& date);

}  // namespace pelorn::forms_official
