/*
 * Lets the user pick one of a partner's bank accounts and copies it into a payroll row. The row's
 * Firma drives a query over two address tables, the record list returns the chosen line, and its
 * three values go into the row by position. Exceptions are not caught here and reach the caller.
 */
#include "payroll/forms/QMBankAccounts.h"

#include "foundation/FDBTable.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRecordLocate.h"
#include "framework/QFRecordList.h"
#include "ledger/data/DataModL.h"
#include "payroll/data/DataModM.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"

namespace pelorn::payroll {

using namespace Qt::Literals::StringLiterals;

bool PickPartnerAccount(TFTable& table, const QString& caption)
{
    if (!dmM || !table.Active())
        return false;
    dataset::TField* account = table.FindField(u"BaUcet"_s);
    if (table.ReadOnly() || !account || account->ReadOnly()) {
        MsgBoxInfo(caption, u"Navigátor nelze použít pokud není povolen zápis do údaje"_s);
        return false;
    }
    const QString firma = table.FieldByName(u"Firma"_s)->AsString();
    db::Database& database = dmM->SharedDb();
    shell::TRecordListQuery query;
    query.Database = &database;
    QStringList parts;
    // Both halves select the same three columns in the same order, as the union requires. UNION
    // ALL keeps duplicates, so an account present in both tables is listed twice.
    for (const QString& name : {u"LADRESY.DB"_s, u"LADRUCT.DB"_s})
        parts << u"SELECT %1, %2, %3 FROM %4 WHERE %5 = :firma"_s.arg(
            db::quoteIdentifier(u"BaUcet"_s), db::quoteIdentifier(u"KodBanky"_s), db::quoteIdentifier(u"SpecSym"_s),
            db::quoteIdentifier(database.requireTable(name)), db::quoteIdentifier(u"Firma"_s));
    query.SqlText = parts.join(u"\nUNION ALL\n"_s);
    query.Params.insert(u"firma"_s, firma);
    ledger::TdmL& ledger = dmM->Ledger();
    // With the address table closed the name is left empty and the title shows just the firm code.
    const QString fullName =
        ledger.taAdresy.Active()
            ? LookupEx(ledger.taAdresy, u"Firma"_s, firma, u"CaCelyNazev"_s, QString(), true, true).toString()
            : QString();
    QVariantList values;
    if (!shell::SelectFromRecordList(u"Vyberte účet firmy %1 %2"_s.arg(firma, fullName), query, {&table}, false,
                                     values) ||
        values.size() < 3)
        return false;
    // A row already in edit or insert takes the values as it is; only a browsed one must be
    // switched first.
    if (table.State() == dataset::TDataSetState::dsBrowse)
        table.Edit();
    // The order must match the SELECT above, since values.at(0) goes to BaUcet, values.at(1) to
    // KodBanky and values.at(2) to SpecSym.
    const QStringList fields = {u"BaUcet"_s, u"KodBanky"_s, u"SpecSym"_s};
    for (int i = 0; i < 3; ++i)
        table.FieldByName(fields.at(i))->SetValue(values.at(i));
    return true;
}

}  // namespace pelorn::payroll
