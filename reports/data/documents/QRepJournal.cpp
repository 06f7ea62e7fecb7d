/*
 * Prepares the reports that the journal window offers over the table CDENIK. The two listings
 * share one builder, which joins the journal to four lookup tables, and differ in their sort
 * order. The record check hands a common check routine two callbacks, one testing a line and one
 * describing it. The report of lines without a source asks the database for lines that no source
 * table matches. The listings and that report follow the same path: start the query, take the
 * condition of series and selection, build the SQL, open it last.
 */
#include "reports/data/documents/QRepJournal.h"

#include "data/tables/MakeTables.h"
#include "documents/data/DataModC.h"
#include "ledger/data/QaLUtils.h"
#include "platform/dataset/TDataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Statement.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"
#include "reports/data/cashjournal/QRepCashJournal.h"
#include "reports/data/documents/QRepCashChecks.h"
#include "reports/data/documents/QRepDocumentsCommon.h"

#include <QHash>

#include <memory>

namespace pelorn::reports::documents {

using namespace Qt::Literals::StringLiterals;
using cashjournal::OpenCashJournalReportQuery;
using cashjournal::StartReportQuery;

namespace {

const QString kJournalWindow = u"fmCDenik"_s;

bool PrepareJournalListing(TrppInfo& info, const QStringList& order)
{
    // A null query ends the preparation here, before company is dereferenced below without a test
    // of its own.
    const auto [company, query] = StartReportQuery(info, {}, false);
    if (!query)
        return false;
    // The journal's own names are collected first, so that OtherColumns can tell which columns of
    // a joined table would collide with them.
    QStringList taken;
    for (const db::FieldDef& f : DocumentsTableDef(tables::TablesC(), u"CDENIK"_s).fields)
        taken << f.name;
    struct TJoined {
        const char* Table;
        const char* Alias;
        const char* Field;  // of the journal
        const char* Key;    // of the joined table
        const char* Prefix;
    };
    const TJoined joined[] = {{"LDOKLADY", "t2", "DoklRada", "Rada", "Rada"},
                              {"LDRUHY", "t3", "Druh", "Druh", "Druh"},
                              {"LSLOUPCE", "t4", "Sloupec", "Sloupec", "Sloupec"},
                              {"LADRESY", "t5", "Firma", "Firma", "Adr"}};
    // The join sits in a subselect because Druh and Sloupec exist both in the journal and in a
    // joined table. Inside the join a bare name would be ambiguous; the condition and the order
    // outside see the finished columns, again under the alias t1.
    db::SqlBuilder q(u"select * from (select t1.*"_s);
    for (const TJoined& j : joined)
        q.raw(OtherColumns(DocumentsTableDef(tables::TablesL(), QString::fromLatin1(j.Table)), j.Alias, taken,
                           QString::fromLatin1(j.Prefix), QString::fromLatin1(j.Key)));
    q.raw(u" from "_s).ident(company->requireTable(u"CDENIK.DB"_s)).raw(u" t1"_s);
    // Outer joins keep a journal line whose code is empty or has no row in the joined table; its
    // joined columns are then null. A key held twice in a joined table would repeat the journal
    // line.
    for (const TJoined& j : joined) {
        q.raw(u" left outer join "_s).ident(company->requireTable(QString::fromLatin1(j.Table) + u".DB"_s));
        q.raw(u" "_s + QLatin1String(j.Alias) + u" on ("_s + Col("t1", QString::fromLatin1(j.Field)) + u" = "_s +
              Col(j.Alias, QString::fromLatin1(j.Key)) + u")"_s);
    }
    q.raw(u") t1"_s).where(WindowSeriesAndSelection(info, query, kJournalWindow, u"DoklRada"_s));
    q.raw(OrderBy(order));
    return OpenCashJournalReportQuery(info, *query, q);
}

// The partners' names as the journal shows them, by partner code.
QHash<QString, QString> PartnerNames(db::Database& company)
{
    db::SqlBuilder q(u"select "_s);
    q.identList({u"Firma"_s, u"Nazev"_s, u"Prijmeni"_s, u"Misto"_s}).raw(u" from "_s);
    q.ident(company.requireTable(u"LADRESY.DB"_s));
    QHash<QString, QString> names;
    db::Statement st = company.prepare(q);
    // The columns are read by their position in the list above. A code that occurs twice keeps the
    // name of the row read last, because insert replaces the earlier one.
    while (st.next())
        names.insert(st.text(0), ::pelorn::ledger::FormatNazevInformativni(st.text(1), st.text(2), st.text(3)));
    return names;
}

// "(not exists (select 1 from Table a where a.Series = tD.DoklRada and
// a.Number = tD.DoklCislo[ and a.Klic = tD.Klic]))".
QString NoSource(db::Database& company, const QString& table, const QString& series, const QString& number,
                 bool withKey)
{
    // The text refers to tD, so it works only inside a query that gives the journal this alias. A
    // null series or number equals nothing in SQL, so such a line finds no row and counts as
    // having no source. With the key, a line with key 3 is not covered by a row of the same series
    // and number with key 2.
    QString out = u"(not exists (select 1 from "_s + db::quoteIdentifier(company.requireTable(table)) + u" a where "_s +
                  Col("a", series) + u" = "_s + Col("tD", u"DoklRada"_s) + u" and "_s + Col("a", number) + u" = "_s +
                  Col("tD", u"DoklCislo"_s);
    if (withKey)
        out += u" and "_s + Col("a", u"Klic"_s) + u" = "_s + Col("tD", u"Klic"_s);
    return out + u"))"_s;
}

}  // namespace

bool PrepareJournalByDateReport(TrppInfo& info) { return PrepareJournalListing(info, {u"KdyUcPripad"_s, u"Doklad"_s}); }

bool PrepareJournalByColumnReport(TrppInfo& info)
{
    return PrepareJournalListing(info, {u"Sloupec"_s, u"Druh"_s, u"KdyUcPripad"_s, u"Doklad"_s});
}

bool PrepareJournalCheckReport(TrppInfo& info)
{
    db::Database* company = FindReportDatabase(QString());
    if (!company)
        return false;
    // The names are read once before the check instead of once per line. The shared pointer lets
    // the callback, and each copy of it, keep the map alive after this function's local variable
    // is gone.
    auto partners = std::make_shared<const QHash<QString, QString>>(PartnerNames(*company));
    TRecordCheck check;
    check.Table = u"CDENIK.DB"_s;
    check.Window = kJournalWindow;
    check.SeriesField = u"DoklRada"_s;
    check.Order = {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s};
    check.WorkPrefix = u"KontrolaD"_s;
    check.Check = [](::pelorn::documents::TdmC& module, dataset::TDataSet& record, ::pelorn::data::TCheckList& errors,
                     ::pelorn::data::TCheckList& warnings) {
        module.CheckDenikErrors(errors, record, nullptr);
        module.CheckDenikWarnings(warnings, record, nullptr);
    };
    check.Document = [partners](dataset::TDataSet& record) {
        const auto f = [&record](const QString& name) { return record.FieldByName(name); };
        TCheckedDocument document;
        document.Datum = f(u"KdyUcPripad"_s)->AsDate();
        document.Doklad = f(u"Doklad"_s)->AsString();
        document.DoklRada = f(u"DoklRada"_s)->AsString();
        document.DokladS = f(u"DokladS"_s)->AsString();
        document.VarSym = f(u"VarSym"_s)->AsString();
        // A partner code that is not in the map gives an empty name, not an error.
        document.FirmaNazev = partners->value(f(u"Firma"_s)->AsString());
        document.Text = f(u"Text"_s)->AsString();
        document.Castka = f(u"Celkem"_s)->AsFloat();
        return document;
    };
    return PrepareRecordCheckReport(info, check);
}

bool PrepareJournalWithoutSourceReport(TrppInfo& info)
{
    const auto [company, query] = StartReportQuery(info, {}, false);
    if (!query)
        return false;
    // The condition is taken apart from the query text because the where clause below already
    // begins with the source tests; it can only be added with a leading "and", and only when it is
    // not empty.
    const db::SqlBuilder chosen = WindowSeriesAndSelection(info, query, kJournalWindow, u"DoklRada"_s);
    db::SqlBuilder q(u"select "_s);
    q.identList({u"Doklad"_s, u"KdyUcPripad"_s, u"Druh"_s, u"Text"_s, u"Firma"_s, u"Celkem"_s});
    // The message is bound as a value, and the cast gives the column Chyba a definite text type
    // and width.
    q.raw(u", cast("_s).value(u"Doklad neexistuje v prvotní evidenci"_s).raw(u" as varchar(80)) as "_s);
    q.ident(u"Chyba"_s);
    q.raw(u" from "_s).ident(company->requireTable(u"CDENIK.DB"_s)).raw(u" tD where "_s);
    // The tests are joined by "and", so one matching row in a single source table is enough to
    // leave the line out.
    q.raw(NoSource(*company, u"CBANKAP.DB"_s, u"DoklRada"_s, u"DoklCislo"_s, true) + u" and "_s +
          NoSource(*company, u"CPOKL.DB"_s, u"DoklRada"_s, u"DoklCislo"_s, false) + u" and "_s +
          NoSource(*company, u"CINTDOKL.DB"_s, u"DoklRada"_s, u"DoklCislo"_s, false));
    if (CompanyKeepsDoubleEntryBooks())
        q.raw(u" and "_s + NoSource(*company, u"CPZ.DB"_s, u"DoklSRada"_s, u"DoklSCislo"_s, false));
    if (!chosen.isEmpty())
        q.raw(u" and "_s).append(chosen);
    q.raw(OrderBy({u"KdyUcPripad"_s, u"Doklad"_s}));
    return OpenCashJournalReportQuery(info, *query, q);
}

bool PrepareJournalMissingNumbersReport(TrppInfo& info)
{
    QStringList agendas = {u"P"_s, u"B"_s, u"ID"_s};
    if (CompanyKeepsDoubleEntryBooks())
        agendas << u"PF"_s << u"VF"_s << u"PZ"_s;
    return PrepareSeriesMissingNumbersReport(info, u"CDENIK.DB"_s, u"DoklRada"_s, u"DoklCislo"_s, agendas);
}

}  // namespace pelorn::reports::documents
