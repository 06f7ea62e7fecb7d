#pragma once

#include "forms-official/data/QTskpBody.h"
#include "forms-official/data/QTskpData.h"
#include "forms-official/data/QTskpDb.h"
#include "forms-official/data/QTskpDef.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace pelorn::data {
class TBoFirma;
}

namespace pelorn::forms_official {

// The filing kinds of a form (AuxSubTskp): none, regular, corrective,
// supplementary.
inline constexpr int kTskpFilingNone = 0;
inline constexpr int kTskpFilingRegular = 2;
inline constexpr int kTskpFilingCorrective = 3;
inline constexpr int kTskpFilingSupplementary = 4;

// One form as a filler edits it: its stored text (a form data text, or the
// value lines of a form of the built-in kind), the definition it is shown
// with (its fields and the section "Ostatní údaje" of the values it does
// not name) and the values changed since it was read. The text it gives
// back is the stored text with only the changed values replaced, and new
// values added in the definition's order; a form read and given back
// without a change is the same text byte for byte.
class TTskpForm {
public:
    // Reads the form. DataText: a form data text (refused with its message
    // when it cannot be read), otherwise value lines. Definition: the one of
    // the form's DefID, null when there is none.
    bool Load(const QString& body, bool dataText, const TTskpDefinition* definition, QString& errorText);

    const TTskpDefinition& Definition() const { return m_definition; }
    QString DefID() const { return m_definition.DefID; }
    bool IsDataText() const { return m_dataText; }
    bool IsChanged() const { return !m_changed.isEmpty() || m_days != 0; }

    // The value of a field as the producers write it; empty when the form
    // has none.
    QString Value(const QString& name) const { return m_values.value(name); }
    const TTskpValues& Values() const { return m_values; }
    // Sets a field's value as typed, written in the field's text form (an
    // amount typed with "." is kept with ","). A filing-kind box goes
    // through SetFilingKind. False for a name the form does not have.
    bool SetValue(const QString& name, const QString& typed);

    // The filing kind from the three boxes (the first ticked), 0 without
    // them. Ticking one clears the other two; the ticked box cannot be
    // cleared (false, nothing changes).
    int FilingKind() const;
    bool SetFilingKind(int kind);
    // Which box a value name is: its kind, or 0 when it is none.
    int FilingKindOf(const QString& name) const;

    // Values in "name=value" lines, as an import or a statement gives
    // them: name and value trimmed, the filing-kind boxes and names the
    // form does not have passed over; a flag is ticked unless the value is
    // "0". Then the form is recalculated when Calculate is on.
    void ApplyValues(const QStringList& lines, bool calculate);
    // Recomputes the calculated fields; Failed gets those that gave no value.
    void Recalculate(QStringList* failed = nullptr);

    // Time spent editing, added to the form's "ModifiedTime" (days).
    void AddEditingDays(double days) { m_days += days; }

    // The text to store.
    QString Text() const;
    // The form's values as value lines (for the forms XML): the stored lines
    // of a form of the built-in kind; for a form data text one line per
    // value in the definition's order, a flag as a check box ("ano"/"ne").
    TTskpBody ValueLinesBody() const;
    // The result record of the form for StoreTskpResult, with the text, the
    // filing kind and the texts of the definition's expressions.
    TTskpResult Result() const;

private:
    QString m_body;
    bool m_dataText = true;
    TTskpDefinition m_definition;
    TTskpValues m_values;
    QStringList m_changed;  // names in the order of their first change
    double m_days = 0;
    void Set(const QString& name, const QString& text);
};

// The filing kind as the row's SysPozn gives it: "řádné", "opravné",
// "dodatečné"; empty for none.
QString TskpFilingKindText(int kind);

// The "name=value" lines of a form read from the forms XML, for
// ApplyValues: an edit's value, a check box's "1" or "0".
QStringList TskpImportLines(const TTskpBody& body);

// The values that prefill a new empty form: "name=value" for every field of
// the definition that names company data (Prefill) which Company holds and
// which is not empty. Company: the data by the names the definitions use
// ("Nazev", "ICO", "DIC", "Ulice", "TskpFU", "ZastupceJmeno", ...).
QStringList TskpPrefillLines(const TTskpDefinition& definition, const QHash<QString, QString>& company);

// The company data a definition's Prefill names, of Firma: "Nazev", "ICO",
// "DIC", "RodneCislo", "Titul", "Jmeno", "Prijmeni", "Ulice",
// "CisloPopisne", "CisloOrientacni", "PSC", "Misto" (also "Obec"), "Stat",
// "Telefon", "Fax", "Email", "Adresa" (street with its numbers, then the
// postcode and the place); of its settings row (Setting reads a column):
// "TskpFU", "ZastupceJmeno", "ZastupcePrijmeni", "ZastupcePostaveni"; and
// the tax adviser's data of the program settings under their own names
// (Adviser, "DKJmeno", "DKPrijmeni", ...).
QHash<QString, QString> TskpCompanyData(const data::TBoFirma& firma,
                                        const std::function<QString(const QString&)>& setting,
                                        const QHash<QString, QString>& adviser);

// The company's identification that a new form's attachment begins with:
// "Název: " and the name; then on a line of its own "IČO: " and the
// identification number, or without one "RČ: " and the birth number when
// there is one; then "DIČ: " and the tax number when there is one. Lines
// are separated by CR LF; empty without a company.
QString TskpCompanyIdentificationText(const data::TBoFirma* firma);

// A time in days as "%d hod %d min" (whole days counted as 24 hours).
QString TskpHoursMinutes(double days);
// "Informace o čase": the time a form was open and edited, each stored time
// plus that of this window (days).
QString TskpTimeInfoText(double openDays, double editDays);

// The statement's values for a form: for every name of Sources (the input
// edits of the form) of at least two characters that begins with "R":
//   "R" and digits       the row's current value;
//   "R" digits "s"       the row's current value there and its previous
//                        value into row + "m";
//   "R" digits "T"       the row's first text into row + "Z" and its second
//                        into row + "T";
//   "RB" and the rest    the current values of "RB" + rest and "RK" + rest
//                        into those names, and the sum of their previous
//                        values into "RM" + rest.
// A value is given only when the statement has the row and the value is not
// null or empty, and only for a target the form has (Targets). Numbers are
// written with the decimal comma.
using TTskpRowValues = std::function<bool(const QString& row, QVariant& current, QVariant& previous)>;
using TTskpRowTexts = std::function<bool(const QString& row, QString& text1, QString& text2)>;
QStringList TskpStatementValues(const QStringList& sources, const QStringList& targets, const TTskpRowValues& rowValues,
                                const TTskpRowTexts& rowTexts);

}  // namespace pelorn::forms_official
