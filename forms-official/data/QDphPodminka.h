#pragma once

#include "platform/db/SqlBuilder.h"

#include <QString>

#include <memory>

// The condition of a VAT record group (Podminka): text a user edits that
// selects rows of the VAT records (ZazPvDPH). It is read in a small
// language of its own and never pasted into SQL: the text is parsed into a
// tree and the tree is written out as SQL with every literal bound.
//
// The language:
//   RadekZaklad IN ('410', '415') AND NOT Kraceni
//   (Agenda = 'PF' OR Agenda <> 'VF') AND Zaklad >= -100.5
//   FirmaDIC LIKE 'SK%' AND DatumUskutDPH IS NOT NULL
//   DatumDPH >= '1.4.2008' AND EU = TRUE
// - column names of the VAT records only (without regard to case, plain or
//   in double quotes);
// - comparisons = <> != < <= > >= between a column and a literal or two
//   columns of one kind; IS [NOT] NULL; [NOT] IN with a list of literals;
//   [NOT] LIKE with a text pattern ("%" any run, "_" one character;
//   compared without regard to case and accents);
// - AND, OR, NOT and parentheses; a logical column alone stands for
//   "column = TRUE";
// - literals: texts in apostrophes (an apostrophe inside doubled), numbers
//   with a decimal point, TRUE and FALSE. A text column takes texts, a
//   number column numbers, a logical column TRUE or FALSE, a date column a
//   date in apostrophes ("d.m.yyyy", "yyyy-mm-dd" or "mm/dd/yyyy").
// Anything else (another column, a function call, a subquery, a semicolon,
// a literal of the wrong kind or malformed) is refused.
namespace pelorn::forms_official {

class TDphPodminkaNode;

class TDphPodminka {
public:
    ~TDphPodminka();
    TDphPodminka(TDphPodminka&&) noexcept;
    TDphPodminka& operator=(TDphPodminka&&) noexcept;

    // Reads the text; an empty (or blank) text is the condition that every
    // record meets. A text outside the language gives null and a Czech
    // ErrorText saying what was wrong and where.
    static std::unique_ptr<TDphPodminka> Parse(const QString& text, QString& errorText);

    bool IsEmpty() const { return !m_root; }
    // The condition as SQL over the columns of the VAT records (empty for
    // an empty condition), every literal a bound value.
    db::SqlBuilder Sql() const;

private:
    TDphPodminka();
    std::unique_ptr<TDphPodminkaNode> m_root;
};

// The full condition of a group under its parent: both in parentheses
// joined by "and" when both are not empty, else the non-empty one.
QString CombineGroupConditions(const QString& parent, const QString& own);

// The statements over the VAT records table Table (in Schema when given)
// with the condition's SQL as their WHERE (none for an empty condition):
// - the count of the selected records;
// - the records of a group report, ordered by DatumDPH, Doklad (OrderByDate)
//   or by Doklad, DatumDPH;
// - the per-day summary: DatumDPH, SUM(Zaklad) AS Zaklad, SUM(DPH) AS DPH,
//   grouped and ordered by DatumDPH.
db::SqlBuilder ZazPvCountStatement(const TDphPodminka& condition, const QString& table, const QString& schema = {});
db::SqlBuilder ZazPvRecordsStatement(const TDphPodminka& condition, bool orderByDate, const QString& table,
                                     const QString& schema = {});
db::SqlBuilder ZazPvPerDayStatement(const TDphPodminka& condition, const QString& table, const QString& schema = {});
// Whether a group template is a per-day summary: its file name (without
// folder) is "ZazPvDPHv0PoDnech.QR2" or "ZazPvDPHv1PoDnech.QR2", the
// extension compared without case.
bool IsPerDayTemplate(const QString& templateFile);

}  // namespace pelorn::forms_official
