/*
 * Opens four lists of documents whose VAT dates meet the condition chosen in a dialog. Cash and
 * internal documents share a builder that unites document rows with item rows in one statement;
 * bank items and CPZ share another that reads one source. Both builders start the report query,
 * ask the question, add the series and record selection, and open the query last. A start without
 * a query or a dialog answered false returns false before the statement is opened.
 */
#include "reports/data/documents/QRepVatDateLists.h"

#include "forms-official/data/QTskpVatDate.h"
#include "platform/db/Database.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/cashjournal/QRepCashJournal.h"
#include "reports/data/documents/QRepBankLists.h"
#include "reports/data/documents/QRepDocumentsCommon.h"
#include "reports/data/documents/QRepReceivables.h"

#include <functional>

namespace pelorn::reports::documents {

using namespace Qt::Literals::StringLiterals;
using cashjournal::OpenCashJournalReportQuery;
using cashjournal::StartReportQuery;

namespace {

const QString kVatDateSource = u"PrijVydS"_s;

// The documents and the items of their summary documents.
struct TVatDocuments {
    // Head and Items are joined on DoklRada and DoklCislo, and both must hold the columns copied
    // in PrepareHeadsAndItems; Doklad is read from Head alone.
    const char* Head;
    const char* Items;
    const char* Window;
};

bool PrepareHeadsAndItems(TrppInfo& info, const TVatDocuments& t)
{
    const auto [company, query] = StartReportQuery(info, kVatDateSource, false);
    if (!query)
        return false;
    int kind = forms_official::vdcNone;
    if (!forms_official::ShowVatCheckDialog(kind))
        return false;
    // The series and the selection choose the documents; the dates of each
    // row (a document, an item) decide whether it is listed.
    const db::SqlBuilder chosen = WindowSeriesAndSelection(info, nullptr, QString::fromLatin1(t.Window), u"DoklRada"_s);
    const QString head = company->requireTable(QString::fromLatin1(t.Head));
    // Both halves of the union take this one list, because a union pairs columns by position. A
    // column added here must exist in both tables.
    const QStringList columns = {u"DatumDPH"_s, u"KdyUcPripad"_s, u"Text"_s,     u"Firma"_s, u"Castka"_s,
                                 u"ZaklDPHz"_s, u"DPHz"_s,        u"ZaklDPHs"_s, u"DPHs"_s,  u"BezDane"_s};
    // The designation may come from another table than the values: select("tPH", "tPS") takes
    // Doklad from the document and DatumDPH to BezDane from its item.
    const auto select = [&columns](const char* designation, const char* alias) {
        QString out = u"select "_s + Col(designation, u"Doklad"_s);
        for (const QString& c : columns)
            out += u", "_s + Col(alias, c);
        return out + u" from "_s;
    };
    db::SqlBuilder q(select("t1", "t1"));
    q.ident(head).raw(u" t1"_s).where(
        db::SqlBuilder::combine(forms_official::VatDateCondition(*company, kind, u"t1"_s), u"and"_s, chosen));
    // A plain union would merge items that agree in every listed column, and their amounts would
    // be lost from the list.
    q.raw(u"\r\nunion all\r\n"_s + select("tPH", "tPS"));
    q.ident(company->requireTable(QString::fromLatin1(t.Items))).raw(u" tPS join "_s).ident(head);
    q.raw(u" tPH on ("_s + Col("tPH", u"DoklRada"_s) + u" = "_s + Col("tPS", u"DoklRada"_s) + u" and "_s +
          Col("tPH", u"DoklCislo"_s) + u" = "_s + Col("tPS", u"DoklCislo"_s) + u")"_s);
    // The selection carries no alias, and DoklRada exists in both joined tables, so it would be
    // ambiguous beside them. Inside this subquery its names resolve to tS, the same document as
    // tPH.
    db::SqlBuilder ofChosen(u"exists (select 1 from "_s);
    ofChosen.ident(head).raw(u" tS where "_s + Col("tS", u"DoklRada"_s) + u" = "_s + Col("tPH", u"DoklRada"_s) +
                             u" and "_s + Col("tS", u"DoklCislo"_s) + u" = "_s + Col("tPH", u"DoklCislo"_s));
    // An empty selection must not leave a dangling "and"; the subquery then just finds the item's
    // own document.
    if (!chosen.isEmpty())
        ofChosen.raw(u" and "_s).append(chosen);
    ofChosen.raw(u")"_s);
    q.where(db::SqlBuilder::combine(forms_official::VatDateCondition(*company, kind, u"tPS"_s), u"and"_s, ofChosen));
    // The order applies to the whole union, so an item with an earlier KdyUcPripad comes before
    // its document's own row.
    q.raw(OrderBy({u"Doklad"_s, u"KdyUcPripad"_s}));
    return OpenCashJournalReportQuery(info, *query, q);
}

}  // namespace

bool PrepareCashVatDateReport(TrppInfo& info)
{
    return PrepareHeadsAndItems(info, {"CPOKL.DB", "CPOKLSD.DB", "fmCPokladna"});
}

bool PrepareIntDoklVatDateReport(TrppInfo& info)
{
    return PrepareHeadsAndItems(info, {"CINTDOKL.DB", "CINTDOKLSD.DB", "fmCIntDokl"});
}

namespace {

// One table (Source, aliased t1) under the VAT-date condition of the
// answer, Own, and the series of Window and the selection, ordered as the
// window's table OrderTable.
bool PrepareOneTable(TrppInfo& info, const std::function<db::SqlBuilder(db::Database&)>& source,
                     const db::SqlBuilder& own, const QString& window, const QString& seriesField,
                     const QString& orderTable)
{
    const auto [company, query] = StartReportQuery(info, kVatDateSource, false);
    if (!query)
        return false;
    db::SqlBuilder dates;
    if (!forms_official::BuildPZVatDateCondition(*company, dates, u"t1"_s))
        return false;
    // The source must name its table t1, since the date condition and the order refer to that
    // alias.
    db::SqlBuilder q = source(*company);
    const db::SqlBuilder chosen = WindowSeriesAndSelection(info, query, window, seriesField);
    q.where(db::SqlBuilder::combine(db::SqlBuilder::combine(dates, u"and"_s, own), u"and"_s, chosen));
    q.raw(OrderAsWindowTable(orderTable, "t1"));
    return OpenCashJournalReportQuery(info, *query, q);
}

}  // namespace

bool PrepareBankVatDateReport(TrppInfo& info)
{
    // The empty third argument means that bank items are narrowed by dates, series and selection
    // alone.
    return PrepareOneTable(
        info, [](db::Database& company) { return BankItemsWithStatement(company, false); }, {}, u"fmCBanka"_s,
        u"DoklRada"_s, u"taBanka"_s);
}

bool PreparePZVatDateReport(TrppInfo& info)
{
    const bool opened = PrepareOneTable(
        info,
        [](db::Database& company) {
            db::SqlBuilder q(u"select * from "_s);
            q.ident(company.requireTable(u"CPZ.DB"_s)).raw(u" t1"_s);
            return q;
        },
        FlagNotSet(u"Stornovano"_s), u"fmCPZ"_s, u"DoklSRada"_s, u"taPZ"_s);
    // The caption is changed only after the query has opened, so a cancelled question leaves the
    // label as it was.
    if (opened)
        SetPrijVydSTitleLabel(info);
    return opened;
}

}  // namespace pelorn::reports::documents
