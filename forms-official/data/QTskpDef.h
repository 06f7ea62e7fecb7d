#pragma once

#include "forms-official/data/QTskpData.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace pelorn::forms_official {

struct TTskpResult;

// ---- Form definitions ------------------------------------------------------
//
// One definition per form id (DefID), the file "<DefID>.fdr" of the local
// forms folder: an XML file of root element "TskpDefinition". It gives the
// form window its pages, sections and fields, tells how the producers
// write each value, which values make the stored row's period, year and
// characteristics, and carries the print part for the printing of forms.

enum class TTskpFieldKind { Text, Integer, Amount, Date, Flag };
// How a flag is written: "TRUE"/"FALSE" (tax returns, check boxes of the
// forms) or "1"/"0" (the payroll line builders).
enum class TTskpFlagForm { TrueFalse, OneZero };

struct TTskpFieldDef {
    QString Name;  // the value name as the producers write it (case counts)
    QString Label;
    QString Section;
    TTskpFieldKind Kind = TTskpFieldKind::Text;
    int MaxLength = 0;  // text: 0 for no limit
    int Decimals = 0;   // amount
    TTskpFlagForm FlagForm = TTskpFlagForm::TrueFalse;
    QString Rule;  // the calculation of a calculated field; empty for input
    QString Help;
    QString Prefill;           // the company data that fill a new empty form
    bool FromRowRule = false;  // made by a row rule (below)
    bool Calculated() const { return !Rule.isEmpty(); }
};

// A section of the navigator; Parent empty for a root. Sections are kept
// in the order of the file, a parent before its children.
struct TTskpSectionDef {
    QString Id;
    QString Title;
    QString Parent;
};

struct TTskpPageDef {
    int Number = 0;
    QStringList Sections;
};

// The print part: an authored layout (each field's box in mm on its page)
// and an official blank PDF with its field names or positions.
struct TTskpPrintBox {
    QString Field;
    double X = 0, Y = 0, Width = 0, Height = 0;
};
struct TTskpPrintPage {
    int Number = 0;
    std::vector<TTskpPrintBox> Boxes;
};
struct TTskpPdfField {
    QString Field;
    QString PdfName;  // the blank's field, or empty for a position
    int Page = 0;
    double X = 0, Y = 0;
};
struct TTskpPrintDef {
    std::vector<TTskpPrintPage> Pages;
    QString BlankPdf;
    std::vector<TTskpPdfField> PdfFields;
};

// A row rule: fields made once per row number. The variable Var runs
// from From to To; "{Var}" in an item's name, label, section, rule and help
// stands for the number. Items are fields or nested rules (a second
// variable). A rule with MoreSection shows, besides the rows From..To (To
// may be below From: none), every further row the form's values carry,
// its fields in that section (a continuation page); such rows are made
// when the form is shown (TskpDefinitionWithFallback).
struct TTskpRowRule;
struct TTskpRowItem {
    TTskpFieldDef Field;                       // a field template, when Rows is null
    std::shared_ptr<const TTskpRowRule> Rows;  // a nested rule
};
struct TTskpRowRule {
    QString Var;
    int From = 1;
    int To = 0;
    QString MoreSection;
    std::vector<TTskpRowItem> Items;
    // Where in Fields the further rows go (after the rows From..To).
    size_t Position = 0;
};

struct TTskpDefinition {
    QString DefID;
    int Version = 0;
    QString Title;
    QString Group;
    QString SubGroup;
    QDate ValidFrom;  // invalid: no bound
    QDate ValidTo;
    QString Colour;  // "#rrggbb" or empty
    // The value that gives the tax-period year, and the expressions of the
    // stored row's Period and Characteristics.
    QString YearValue;
    QString PeriodRule;
    QString CharacteristicsRule;
    // The filing-kind boxes and the names of their values (empty: none).
    QString FilingRegular;
    QString FilingCorrective;
    QString FilingSupplementary;
    QString StatementId;
    QString Instructions;  // HTML
    std::vector<TTskpSectionDef> Sections;
    std::vector<TTskpPageDef> Pages;
    std::vector<TTskpFieldDef> Fields;
    // The row rules with further rows, in the order of the file. The rows
    // From..To of every rule are in Fields already.
    std::vector<TTskpRowRule> MoreRows;
    TTskpPrintDef Print;
    // The calculated fields, each after the fields its rule reads.
    QStringList CalculationOrder;

    bool HasFilingKinds() const { return !FilingRegular.isEmpty(); }
    const TTskpFieldDef* Field(const QString& name) const;
    const TTskpSectionDef* Section(const QString& id) const;
    // Whether the form is valid on that day (an unset bound does not limit).
    bool ValidOn(const QDate& day) const;
};

// The largest definition file read.
inline constexpr qint64 kTskpDefinitionLimit = 4 * 1024 * 1024;

// Reads a definition. Anything malformed or unknown (an element, an
// attribute, a kind, a section or field named twice, a field of an unknown
// section, a page without sections, a definition without pages, a rule
// the language cannot read, a rule calling a function other than those of
// the forms, reading anything but the form's own fields or in a cycle, a
// row rule whose fields lack its number, with too many rows or a wrong
// range) is refused (a row rule's fields at the rule's line) with ErrorText "Chyba v definici tiskopisu %1, řádek %2:
// %3" naming FileName and the line; Definition is then left empty. A document type declaration or an entity reference
// is refused the same way.
bool ParseTskpDefinition(const QByteArray& bytes, const QString& fileName, TTskpDefinition& definition,
                         QString& errorText);
// Reads "<Folder>/<DefID>.fdr"; a missing or larger file than the limit is
// refused with a Czech message naming it.
bool LoadTskpDefinition(const QString& folder, const QString& defId, TTskpDefinition& definition, QString& errorText);

// ---- Values of a form -----------------------------------------------------

// The form's values by name (the text the producers write).
using TTskpValues = QHash<QString, QString>;

// The text a producer writes for a field's value: flags "TRUE"/"FALSE" or
// "1"/"0", amounts rounded to the field's decimals in the shortest form
// with the decimal comma, integers in decimal, dates "d.m.yyyy". An amount
// typed with "." or with blanks is read as well. A text that is not of the
// field's kind stays as typed.
QString TskpFieldText(const TTskpFieldDef& field, const QString& typed);
// Whether a flag's text is ticked ("TRUE" in any case, or "1").
bool TskpFlagTicked(const QString& text);

// Recalculates the calculated fields in their order over Values. A rule
// that gives no value (a wrong kind, a division by zero) leaves its field
// empty and its name in Failed.
void CalculateTskpFields(const TTskpDefinition& definition, TTskpValues& values, QStringList* failed = nullptr);
// The text of an expression of the definition (Period, Characteristics)
// over the values; empty when it gives no value.
QString EvaluateTskpText(const TTskpDefinition& definition, const QString& rule, const TTskpValues& values);

// The result record of a filled form: DefID and Caption (the title) of the
// definition, PeriodYear from its year value (0 when not a number), Period
// and Characteristics from its expressions; Body as given.
void FillTskpResult(const TTskpDefinition& definition, const TTskpValues& values, TTskpResult& result);

// ---- The fallback ----------------------------------------------------------

// The section that shows the values a definition does not name.
inline const QString kTskpOtherSection = QStringLiteral("Ostatní údaje");
inline const QString kTskpOtherSectionId = QStringLiteral("__ostatni");

// The definition a form is shown with: Definition (null when its DefID has
// none) with the further rows of its row rules that Values carry, and, on
// a page after its last, a section "Ostatní údaje" with one
// text field per value it does not name, in stored order (a name given
// twice once). Without a definition the title is the DefID; without such
// values no section is added.
TTskpDefinition TskpDefinitionWithFallback(const TTskpDefinition* definition, const QString& defId,
                                           const QList<TTskpValue>& values);

// ---- Shipped definitions ---------------------------------------------------

struct TTskpSeedResult {
    QStringList Installed;  // DefIDs laid into the folder
    QStringList Kept;       // DefIDs kept because the installed one is as new or newer
    QStringList Errors;
};

// Lays the definitions shipped with the program into the local forms
// folder and lists them in its catalogue "defs.fdl" (DefID, Verze, validity,
// group, title and colour): a definition whose installed version is the
// same or newer is kept, as is an installed file that cannot be read
// (reported in Errors). Source is the folder of the shipped files; empty
// for the program's own.
TTskpSeedResult SeedTskpDefinitions(const QString& formsDir, const QString& source = {});

// A definition the local forms catalogue lists.
struct TTskpCatalogueEntry {
    QString DefID;
    QString Title;
    QString Group;
    QString SubGroup;
    QString Colour;  // the catalogue's Barva
};

// The definitions a new empty form can be made from on Day: the rows of the
// forms folder's catalogue valid that day whose "<DefID>.fdr" is there, by
// group, then subgroup and title.
std::vector<TTskpCatalogueEntry> TskpDefinitionsValidOn(const QString& formsDir, const QDate& day);

}  // namespace pelorn::forms_official
