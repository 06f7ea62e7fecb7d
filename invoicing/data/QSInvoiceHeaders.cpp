/*
 * Maps an agenda code to its header table and caption, and reads or writes the Uctovano mark of
 * one invoice. Both accessors resolve their table through InvoiceHeaderTable, so a new agenda has
 * to be added there before either can reach its invoices.
 */
#include "invoicing/data/QSInvoiceHeaders.h"

#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"

namespace pelorn::invoicing {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

QString InvoiceHeaderTable(const QString& agenda)
{
    if (agenda == u"PF"_s)
        return u"SPFH.DB"_s;
    if (agenda == u"VF"_s)
        return u"SVFH.DB"_s;
    return {};
}

QString InvoiceAgendaCaption(const QString& agenda)
{
    if (agenda == u"PF"_s)
        return u"Přijaté faktury"_s;
    if (agenda == u"VF"_s)
        return u"Vydané faktury"_s;
    return {};
}

bool SetInvoiceUctovano(db::Database& database, const QString& agenda, const QString& doklSRada,
                        const QString& doklSCislo, const QString& uctovano)
{
    const QString table = database.findTable(InvoiceHeaderTable(agenda));
    if (table.isEmpty())
        return false;
    // The result of the statement is compared with zero, so a key that matches no header gives
    // false instead of passing as a successful update.
    return database.exec(
               SqlBuilder::update(table, {u"Uctovano"_s}, {uctovano},
                                  SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {doklSRada, doklSCislo}))) > 0;
}

QString InvoiceUctovano(db::Database& database, const QString& agenda, const QString& doklSRada,
                        const QString& doklSCislo)
{
    // A company without this table gets a null string before any SQL is built.
    const QString table = database.findTable(InvoiceHeaderTable(agenda));
    if (table.isEmpty())
        return {};
    SqlBuilder q;
    q.raw(u"select "_s).ident(u"Uctovano"_s).raw(u" from "_s).ident(table).raw(u" where "_s);
    q.append(SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {doklSRada, doklSCislo}));
    return database.scalar(q).toString();
}

}  // namespace pelorn::invoicing
