/*
 * Prepares the printed received document and the list of received documents from one shared query.
 * The two callers differ only in the order and in the template hook, DocumentBands for the print
 * and LogoAndLabels for the list.
 */
#include "reports/data/invoicing/QRepReceivedDocs.h"

#include "platform/db/Database.h"
#include "reports/data/invoicing/QRepInvoicingCommon.h"

namespace pelorn::reports::invoicing {

using namespace Qt::Literals::StringLiterals;

namespace {

// The received documents with their series row and memo texts, ordered by
// OrderBy, with the template hook.
bool PrepareReceivedDocs(TrppInfo& info, const QString& orderBy, const std::function<void(TReportRec&)>& hook)
{
    db::Database* company = InvoicingCompany(info);
    if (!company)
        return false;
    TSelectList list(*company);
    list.AllOf(u"SPFH.DB"_s, u"t1"_s)
        .AllOf(u"LDOKLADY.DB"_s, u"t2"_s)
        .AllOf(u"LMEMO.DB"_s, u"t3"_s)
        .AllOf(u"LMEMO.DB"_s, u"t4"_s);
    TDocumentQuery spec;
    spec.Select =
        u"select "_s + list.Sql() + u" from "_s + HeaderWithSeries(*company, u"SPFH.DB"_s) + MemoJoins(*company);
    // The agenda is a column of the series row t2, not of the document, so a document whose series
    // has no row in LDOKLADY is left out.
    spec.Own = AliasEquals(u"t2"_s, u"Agenda"_s, u"PF"_s);
    spec.NavigWindow = u"fmSPrijateDokl"_s;
    spec.NavigField = u"DoklSRada"_s;
    spec.OrderBy = orderBy;
    spec.Hook = hook;
    return RunDocumentQuery(info, *company, spec);
}

}  // namespace

bool PrepareReceivedInvoicePrint(TrppInfo& info)
{
    // The print follows the index of the window's table, so the sequence on paper matches the
    // window.
    return PrepareReceivedDocs(info, WindowIndexOrder(u"taPrijateFaktH"_s), TemplateHooks().DocumentBands);
}

bool PrepareReceivedDocList(TrppInfo& info)
{
    return PrepareReceivedDocs(info, db::quoteIdentifier(u"DokladS"_s), TemplateHooks().LogoAndLabels);
}

}  // namespace pelorn::reports::invoicing
