/*
 * Prepares the data of the issued-documents reports: the list, the printed invoice, three kinds of
 * address and header labels, and the items with a recycling fee. Each routine gets the company
 * database, giving up with false when there is none, then describes its rows in a spec and leaves
 * the running to the common code. The list, the invoice and the fee items go through
 * RunDocumentQuery and are read straight from the company; the labels go through RunLabelTable and
 * a work table. Navigation in all of them is by the document series column DoklSRada.
 */
#include "reports/data/invoicing/QRepIssuedDocs.h"

#include "platform/dataset/TDataSet.h"
#include "platform/db/Database.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"
#include "reports/data/invoicing/QRepInvoicingCommon.h"

namespace pelorn::reports::invoicing {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kIssuedWindow = u"fmSVydaneDokl"_s;

}  // namespace

bool PrepareIssuedDocList(TrppInfo& info)
{
    db::Database* company = InvoicingCompany(info);
    if (!company)
        return false;
    TSelectList list(*company);
    list.AllOf(u"SVFH.DB"_s, u"t1"_s).AllOf(u"LDOKLADY.DB"_s, u"t2"_s);
    TDocumentQuery spec;
    spec.Select = u"select "_s + list.Sql() + u" from "_s + HeaderWithSeries(*company, u"SVFH.DB"_s);
    // The series row is outer-joined, but this condition on t2 removes headers whose series is not
    // found, so in effect the join works as an inner one.
    spec.Own = AliasEquals(u"t2"_s, u"Agenda"_s, u"VF"_s);
    spec.NavigWindow = kIssuedWindow;
    spec.NavigField = u"DoklSRada"_s;
    // These names are resolved against the outer select's result, so they carry no t1 or t2 alias.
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
    // LMEMO is listed twice, once for each text, and its columns then have to differ in the
    // result; templates tell the texts apart as Poznamka_1 and Poznamka_2.
    list.AllOf(u"SVFH.DB"_s, u"t1"_s)
        .AllOf(u"LDOKLADY.DB"_s, u"t2"_s)
        .AllOf(u"LMEMO.DB"_s, u"t3"_s)
        .AllOf(u"LMEMO.DB"_s, u"t4"_s)
        .AllOf(u"LADRESY.DB"_s, u"tA"_s);
    TDocumentQuery spec;
    // The address book is outer-joined on Firma, so an invoice whose partner has no entry there is
    // still printed, with the tA columns NULL.
    spec.Select = u"select "_s + list.Sql() + u" from "_s + HeaderWithSeries(*company, u"SVFH.DB"_s) +
                  MemoJoins(*company) + u" left outer join "_s + CompanyTable(*company, u"LADRESY.DB"_s, u"tA"_s) +
                  u" on (t1."_s + db::quoteIdentifier(u"Firma"_s) + u" = tA."_s + db::quoteIdentifier(u"Firma"_s) +
                  u")"_s;
    spec.Own = AliasEquals(u"t2"_s, u"Agenda"_s, u"VF"_s);
    spec.NavigWindow = kIssuedWindow;
    spec.NavigField = u"DoklSRada"_s;
    spec.OrderBy = WindowIndexOrder(u"taVydaneFaktH"_s);
    spec.Hook = TemplateHooks().DocumentBands;
    // Receives the opened query, which is needed after the run to count the documents and to read
    // the partner's e-mail from the row.
    TAuxQuery* query = nullptr;
    if (!RunDocumentQuery(info, *company, spec, &query))
        return false;
    // The address a printed invoice is mailed to: the partner's for one
    // document; "@" (no recipient) for several or none.
    info.EmailAddress = query->Active() && query->RecordCount() == 1 ? QueryEmailFieldValue(*query) : u"@"_s;
    return true;
}

namespace {

// The documents of the series of the issued-invoices agenda: the same rows
// as a join with the series row and its agenda "VF", with no second table
// in scope for the window's conditions.
db::SqlBuilder OfIssuedSeries(db::Database& company)
{
    db::SqlBuilder b;
    b.raw(u"(t1."_s).ident(u"DoklSRada"_s).raw(u" in (select "_s).ident(u"Rada"_s).raw(u" from "_s);
    b.ident(company.requireTable(u"LDOKLADY.DB"_s)).raw(u" where "_s).ident(u"Agenda"_s).raw(u" = "_s);
    b.value(u"VF"_s).raw(u"))"_s);
    return b;
}

// 2810 and 2812: the address lines of the partner (Prefix "Firma") or the
// recipient ("Prijemce"); the department's field name is Department.
bool PrepareAddressLabels(TrppInfo& info, const QString& prefix, const QString& department)
{
    db::Database* company = InvoicingCompany(info);
    if (!company)
        return false;
    const QString svfh = u"SVFH.DB"_s;
    const auto col = [](const QString& field) { return u"t1."_s + db::quoteIdentifier(field); };
    // In SQL, joining text with a NULL gives NULL, so without coalesce one missing part would
    // blank the whole address line.
    const auto part = [&](const QString& field) { return u"coalesce("_s + col(prefix + field) + u", '')"_s; };
    TLabelTable spec;
    // The last column joins postcode, place and country. With 11000, an empty place and CZ the raw
    // text is 11000, two blanks, CZ, and replace leaves one blank; trim removes the blanks left by
    // an empty first or last part.
    spec.Select = u"select "_s + col(u"DoklSRada"_s) + u", "_s + col(prefix + u"Nazev"_s) + u", "_s + col(department) +
                  u", "_s + col(prefix + u"Jmeno"_s) + u", "_s + col(prefix + u"Ulice"_s) + u", replace(trim("_s +
                  part(u"PSC"_s) + u" || ' ' || "_s + part(u"Misto"_s) + u" || ' ' || "_s + part(u"Stat"_s) +
                  u"), '  ', ' ') from "_s + CompanyTable(*company, svfh, u"t1"_s);
    const db::FieldDef psc = CompanyColumn(*company, svfh, prefix + u"PSC"_s);
    const db::FieldDef misto = CompanyColumn(*company, svfh, prefix + u"Misto"_s);
    const db::FieldDef stat = CompanyColumn(*company, svfh, prefix + u"Stat"_s);
    // The order must follow the select list above, since RunLabelTable copies by position. Radek5
    // is as wide as its three parts plus the two blanks between them: widths of 10, 30 and 20
    // would give 62.
    spec.Columns = {
        CompanyColumn(*company, svfh, u"DoklSRada"_s),
        CompanyColumn(*company, svfh, prefix + u"Nazev"_s, u"Radek1"_s),
        CompanyColumn(*company, svfh, department, u"Radek2"_s),
        CompanyColumn(*company, svfh, prefix + u"Jmeno"_s, u"Radek3"_s),
        CompanyColumn(*company, svfh, prefix + u"Ulice"_s, u"Radek4"_s),
        {u"Radek5"_s, db::FieldType::String, psc.size + misto.size + stat.size + 2},
    };
    // A subquery is used because RunLabelTable puts the window's conditions in the same WHERE; a
    // joined series table could make their plain field names ambiguous.
    spec.Own = OfIssuedSeries(*company);
    spec.NavigWindow = kIssuedWindow;
    spec.NavigField = u"DoklSRada"_s;
    return RunLabelTable(info, *company, spec);
}

}  // namespace

bool PrepareIssuedDocFirmaLabels(TrppInfo& info) { return PrepareAddressLabels(info, u"Firma"_s, u"FirmaOddeleni"_s); }

bool PrepareIssuedDocPrijemceLabels(TrppInfo& info)
{
    // The recipient's department field is PrijemceOddele, not the prefix followed by Oddeleni,
    // which is why the department name is passed apart from the prefix.
    return PrepareAddressLabels(info, u"Prijemce"_s, u"PrijemceOddele"_s);
}

bool PrepareIssuedDocHeaderLabels(TrppInfo& info)
{
    db::Database* company = InvoicingCompany(info);
    if (!company)
        return false;
    TLabelTable spec;
    QStringList fields;
    // Column definitions and select list grow in the same loop, so their positions agree whatever
    // fields the table has.
    for (const db::FieldDef& f : company->tableDef(company->requireTable(u"SVFH.DB"_s)).fields) {
        spec.Columns.push_back(f);
        fields << u"t1."_s + db::quoteIdentifier(f.name);
    }
    spec.Select = u"select "_s + fields.join(u", "_s) + u" from "_s + CompanyTable(*company, u"SVFH.DB"_s, u"t1"_s);
    // The document's own agenda, as the header labels have always read it.
    spec.Own = AliasEquals(u"t1"_s, u"Agenda"_s, u"VF"_s);
    spec.NavigWindow = kIssuedWindow;
    spec.NavigField = u"DoklSRada"_s;
    spec.Order = WindowIndexOrder(u"taVydaneFaktH"_s);
    return RunLabelTable(info, *company, spec);
}

bool PrepareIssuedDocRecyclingItems(TrppInfo& info)
{
    db::Database* company = InvoicingCompany(info);
    if (!company)
        return false;
    TSelectList list(*company);
    // The items tP are the base rows and the header tH and price list tC are attached to them, so
    // a document appears once for each of its items that carries a fee.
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
    // The header is matched on series and number together. The price list is matched on item code
    // and warehouse, because the code alone would repeat an item for every warehouse listing the
    // same code. Both joins are outer, so an item missing from the price list stays, with
    // TextRecykl NULL.
    spec.Select = u"select "_s + list.Sql() + u" from "_s + CompanyTable(*company, u"SVFP.DB"_s, u"tP"_s) +
                  u" left outer join "_s + CompanyTable(*company, u"SVFH.DB"_s, u"tH"_s) + u" on ("_s +
                  q(u"tH"_s, u"DoklSRada"_s) + u" = "_s + q(u"tP"_s, u"DoklSRada"_s) + u") and ("_s +
                  q(u"tH"_s, u"DoklSCislo"_s) + u" = "_s + q(u"tP"_s, u"DoklSCislo"_s) + u") left outer join "_s +
                  CompanyTable(*company, u"SCENIK.DB"_s, u"tC"_s) + u" on ("_s + q(u"tP"_s, u"PolozkaSkladu"_s) +
                  u" = "_s + q(u"tC"_s, u"PolozkaSkladu"_s) + u") and ("_s + q(u"tP"_s, u"Sklad"_s) + u" = "_s +
                  q(u"tC"_s, u"Sklad"_s) + u")"_s;
    // A fee of any sign; an item without one (zero or none) is left out.
    spec.Own.raw(u"("_s + q(u"tP"_s, u"RecyklPopl"_s) + u" <> "_s).value(0.0).raw(u")"_s);
    spec.NavigWindow = kIssuedWindow;
    spec.NavigField = u"DoklSRada"_s;
    // TextRecykl comes first so that items with the same recycling text stand together, which
    // grouping by that text in a template depends on.
    spec.OrderBy = db::quoteIdentifier(u"TextRecykl"_s) + u", "_s + db::quoteIdentifier(u"KdyVyhotUD"_s) + u", "_s +
                   db::quoteIdentifier(u"DokladS"_s);
    spec.Hook = TemplateHooks().LogoAndLabels;
    return RunDocumentQuery(info, *company, spec);
}

}  // namespace pelorn::reports::invoicing
