#include "reports/data/invoicing/QRepIssuedDocs.h"

#include "platform/dataset/TDataSet.h"
#include "platform/db/Database.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"
#include "reports/data/invoicing/QRepInvoicingCommon.h"

namespace pelorn::reports::invoicing {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kWindow = u"fmSVydaneDokl"_s;

// The header joined with its series row: "svfh t1 left outer join
// ldoklady t2".
QString HeaderWithSeries(db::Database& company)
{
    return CompanyTable(company, u"SVFH.DB"_s, u"t1"_s) + u" left outer join "_s +
           CompanyTable(company, u"LDOKLADY.DB"_s, u"t2"_s) + u" on (t1."_s + db::quoteIdentifier(u"DoklSRada"_s) +
           u" = t2."_s + db::quoteIdentifier(u"Rada"_s) + u")"_s;
}

}  // namespace

bool PrepareIssuedDocList(TrppInfo& info)
{
    db::Database* company = InvoicingCompany(info);
    if (!company)
        return false;
    TSelectList list(*company);
    list.AllOf(u"SVFH.DB"_s, u"t1"_s).AllOf(u"LDOKLADY.DB"_s, u"t2"_s);
    TDocumentQuery spec;
    spec.Select = u"select "_s + list.Sql() + u" from "_s + HeaderWithSeries(*company);
    spec.Own = AliasEquals(u"t2"_s, u"Agenda"_s, u"VF"_s);
    spec.NavigWindow = kWindow;
    spec.NavigField = u"DoklSRada"_s;
    spec.OrderBy = db::quoteIdentifier(u"DoklSRada"_s) + u", "_s + db::quoteIdentifier(u"KdyVyhotUD"_s) + u", "_s +
                   db::quoteIdentifier(u"DoklSCislo"_s);
    spec.Hook = TemplateHooks().LogoAndLabels;
    return RunDocumentQuery(info, *company, spec);
}

bool PrepareIssuedInvoicePrint(TrppInfo& info)
{
    db::Database* company = InvoicingCompany(info);
    if (!company)
        return false;
    TSelectList list(*company);
    list.AllOf(u"SVFH.DB"_s, u"t1"_s)
        .AllOf(u"LDOKLADY.DB"_s, u"t2"_s)
        .AllOf(u"LMEMO.DB"_s, u"t3"_s)
        .AllOf(u"LMEMO.DB"_s, u"t4"_s)
        .AllOf(u"LADRESY.DB"_s, u"tA"_s);
    const QString memo = db::quoteIdentifier(company->requireTable(u"LMEMO.DB"_s));
    const QString klic = db::quoteIdentifier(u"Klic"_s);
    TDocumentQuery spec;
    spec.Select = u"select "_s + list.Sql() + u" from "_s + HeaderWithSeries(*company) + u" left outer join "_s + memo +
                  u" t3 on (t1."_s + db::quoteIdentifier(u"TextNahoruKlic"_s) + u" = t3."_s + klic +
                  u") left outer join "_s + memo + u" t4 on (t1."_s + db::quoteIdentifier(u"TextDoluKlic"_s) +
                  u" = t4."_s + klic + u") left outer join "_s + CompanyTable(*company, u"LADRESY.DB"_s, u"tA"_s) +
                  u" on (t1."_s + db::quoteIdentifier(u"Firma"_s) + u" = tA."_s + db::quoteIdentifier(u"Firma"_s) +
                  u")"_s;
    spec.Own = AliasEquals(u"t2"_s, u"Agenda"_s, u"VF"_s);
    spec.NavigWindow = kWindow;
    spec.NavigField = u"DoklSRada"_s;
    spec.OrderBy = WindowIndexOrder(u"taVydaneFaktH"_s);
    spec.Hook = TemplateHooks().DocumentBands;
    TAuxQuery* query = nullptr;
    if (!RunDocumentQuery(info, *company, spec, &query))
        return false;
    // The address a printed invoice is mailed to: the partner's for one
    // document; "@" (no recipient) for several or none.
    info.EmailAddress = query->Active() && query->RecordCount() == 1 ? QueryEmailFieldValue(*query) : u"@"_s;
    return true;
}

bool PrepareIssuedDocRecyclingItems(TrppInfo& info)
{
    db::Database* company = InvoicingCompany(info);
    if (!company)
        return false;
    TSelectList list(*company);
    list.Column(u"tH"_s, u"KdyVyhotUD"_s)
        .Column(u"tH"_s, u"DokladS"_s)
        .Column(u"tP"_s, u"DoklSRada"_s)
        .Column(u"tP"_s, u"DoklSCislo"_s)
        .Column(u"tH"_s, u"VarSym"_s)
        .Column(u"tP"_s, u"PolozkaSkladu"_s)
        .Column(u"tP"_s, u"Text"_s)
        .Column(u"tC"_s, u"TextRecykl"_s)
        .Column(u"tP"_s, u"Mnozstvi"_s)
        .Column(u"tP"_s, u"RecyklPopl"_s)
        .Column(u"tP"_s, u"SazbaDPH"_s)
        .AllOf(u"SVFP.DB"_s, u"tP"_s)
        .AllOf(u"SVFH.DB"_s, u"tH"_s);
    const auto q = [](const QString& alias, const QString& field) {
        return alias + u"."_s + db::quoteIdentifier(field);
    };
    TDocumentQuery spec;
    spec.Select = u"select "_s + list.Sql() + u" from "_s + CompanyTable(*company, u"SVFP.DB"_s, u"tP"_s) +
                  u" left outer join "_s + CompanyTable(*company, u"SVFH.DB"_s, u"tH"_s) + u" on ("_s +
                  q(u"tH"_s, u"DoklSRada"_s) + u" = "_s + q(u"tP"_s, u"DoklSRada"_s) + u") and ("_s +
                  q(u"tH"_s, u"DoklSCislo"_s) + u" = "_s + q(u"tP"_s, u"DoklSCislo"_s) + u") left outer join "_s +
                  CompanyTable(*company, u"SCENIK.DB"_s, u"tC"_s) + u" on ("_s + q(u"tP"_s, u"PolozkaSkladu"_s) +
                  u" = "_s + q(u"tC"_s, u"PolozkaSkladu"_s) + u") and ("_s + q(u"tP"_s, u"Sklad"_s) + u" = "_s +
                  q(u"tC"_s, u"Sklad"_s) + u")"_s;
    // A fee of any sign; an item without one (zero or none) is left out.
    spec.Own.raw(u"("_s + q(u"tP"_s, u"RecyklPopl"_s) + u" <> "_s).value(0.0).raw(u")"_s);
    spec.NavigWindow = kWindow;
    spec.NavigField = u"DoklSRada"_s;
    spec.OrderBy = db::quoteIdentifier(u"TextRecykl"_s) + u", "_s + db::quoteIdentifier(u"KdyVyhotUD"_s) + u", "_s +
                   db::quoteIdentifier(u"DokladS"_s);
    spec.Hook = TemplateHooks().LogoAndLabels;
    return RunDocumentQuery(info, *company, spec);
}

}  // namespace pelorn::reports::invoicing
