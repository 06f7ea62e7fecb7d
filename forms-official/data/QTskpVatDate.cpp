/*
 * Asks which difference between the VAT date and the accounting date to look for and builds the
 * matching SQL condition. The answer comes from one dialog pointer shared by the whole process,
 * and cancelling ends the work before any SQL is written.
 */
#include "forms-official/data/QTskpVatDate.h"

#include "platform/db/Database.h"

namespace pelorn::forms_official {

using namespace Qt::Literals::StringLiterals;

namespace {

// Kept in a function so that the pointer is ready whenever it is first used; the dialog must stay
// alive while it is installed.
TVatCheckDialog*& Installed()
{
    static TVatCheckDialog* dialog = nullptr;
    return dialog;
}

QString Column(const QString& alias, const QString& field)
{
    return alias.isEmpty() ? db::quoteIdentifier(field)
                           : db::quoteIdentifier(alias) + u'.' + db::quoteIdentifier(field);
}

// The part of a date that decides the kind: the date itself, its month
// (year and month) or its year. A file keeps dates as "yyyy-MM-dd" text.
QString DatePart(const db::Database& database, int kind, const QString& column)
{
    if (kind == vdcDay)
        return column;
    // Both forms keep the year in the month: "2023-12-05" gives "2023-12" and "2024-12-05" gives
    // "2024-12", so the same month of two years differs.
    if (database.isServer())
        return (kind == vdcMonth ? u"date_trunc('month', "_s : u"date_trunc('year', "_s) + column + u')';
    return u"substr("_s + column + (kind == vdcMonth ? u", 1, 7)"_s : u", 1, 4)"_s);
}

}  // namespace

void SetVatCheckDialog(TVatCheckDialog* dialog) { Installed() = dialog; }

bool ShowVatCheckDialog(int& kind)
{
    // Reset first, so that an earlier value of the caller cannot pass for an answer when no dialog
    // is installed.
    kind = vdcNone;
    if (Installed())
        Installed()->Show(kind);
    return kind >= 0;
}

db::SqlBuilder VatDateCondition(const db::Database& database, int kind, const QString& alias)
{
    if (kind != vdcDay && kind != vdcMonth && kind != vdcYear)
        return {};
    db::SqlBuilder condition(u"("_s);
    // In SQL a comparison with NULL is not true, so a document lacking either date is left out.
    condition.raw(DatePart(database, kind, Column(alias, u"DatumDPH"_s)) + u" <> "_s +
                  DatePart(database, kind, Column(alias, u"KdyUcPripad"_s)) + u") and ("_s +
                  Column(alias, u"ZpracovatDPH"_s) + u" = "_s);
    condition.value(true).raw(u")"_s);
    return condition;
}

bool BuildPZVatDateCondition(const db::Database& database, db::SqlBuilder& condition, const QString& alias)
{
    condition = {};
    int kind = vdcNone;
    if (!ShowVatCheckDialog(kind))
        return false;
    condition = VatDateCondition(database, kind, alias);
    return true;
}

}  // namespace pelorn::forms_official
