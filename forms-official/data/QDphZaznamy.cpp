/*
 * Reads the VAT documents of a period from the company database and turns each one into up to one
 * row of the work table per amount and line set of its VAT type. A pass is first loaded whole into
 * memory as a TLoadedPass, from one joined query or from separate reads of types, items and
 * headers, and is then written by index in slices through one prepared insert.
 * TVatRecordsGeneration holds the state: BeginPass has to come before WriteDocuments, and only
 * EndPass moves on to the next pass. GenerateVatRecords drives that loop and asks Progress between
 * the slices.
 */
#include "forms-official/data/QDphZaznamy.h"

#include "forms-official/data/QDphVersion.h"
#include "foundation/FRounding.h"
#include "ledger/data/QaLUtils.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/TableDef.h"
#include "platform/db/Transaction.h"
#include "reports/data/QRepHelpers.h"

#include <QHash>

#include <algorithm>
#include <memory>
#include <array>
#include <vector>

namespace pelorn::forms_official {

using namespace Qt::Literals::StringLiterals;

namespace {

// The five line columns of one set of a VAT type, in the order tax-free
// base, basic-rate base and tax, reduced-rate base and tax.
using TLineColumns = std::array<const char16_t*, 5>;
// The positions matter: ReadVatType fills Zaklad0, ZakladZ, DanZ, ZakladS and DanS by index, so
// another order here would put the codes on the wrong amounts.
constexpr TLineColumns kColumns10{u"RadekZaklad0", u"RadekZakladZ", u"RadekDanZ", u"RadekZakladS", u"RadekDanS"};
constexpr TLineColumns kColumns11{u"RadekV11Zaklad0", u"RadekV11ZakladZ", u"RadekV11DanZ", u"RadekV11ZakladS",
                                  u"RadekV11DanS"};
constexpr TLineColumns kColumnsE{u"ERadekZaklad0", u"ERadekZakladZ", u"ERadekDanZ", u"ERadekZakladS", u"ERadekDanS"};
constexpr TLineColumns kColumnsEx{u"ERadekZaklad0x", u"ERadekZakladZx", u"ERadekDanZx", u"ERadekZakladSx",
                                  u"ERadekDanSx"};

// The line sets a version reads, chosen by name from the lists above only.
std::vector<TLineColumns> LineColumnsOf(const QString& version)
{
    // With two sets Write goes over the same amounts twice, so one amount can give two records,
    // each under its own line code.
    if (IsEVersion(version))
        return {kColumnsE, kColumnsEx};
    if (version == u"11"_s)
        return {kColumns11};
    // Any other version string falls to this set too, not only "10".
    return {kColumns10};
}

// The codes are stored trimmed; an empty one means that the type names no line for that amount.
struct TLineCodes {
    QString Zaklad0, ZakladZ, DanZ, ZakladS, DanS;
};

// What a record copies from its VAT type.
struct TVatType {
    QString Plneni, TypDokladuDPH;
    bool Zahranicni = false, EU = false, Kraceni = false;
    // One entry per set from LineColumnsOf, in the same order.
    std::vector<TLineCodes> Lines;
};

// The amounts of one document or item.
struct TAmounts {
    // The groups ending in Z and S go with the codes ending in Z and S. A group left at zero gives
    // no record, which lets an invoice item fill just one of them.
    double BezDane = 0, ZaklZ = 0, DphZ = 0, SazbaZ = 0, ZaklS = 0, DphS = 0, SazbaS = 0;
};

// The document's part of a record.
struct TRecordHead {
    QString Doklad, Agenda, Text, Firma, FirmaNazev, FirmaDIC, TypDPH;
    QDate DatumDPH, DatumUskutDPH;
};

// Only the field passes through quoteIdentifier; the alias goes into the SQL as it is, so it has
// to be a fixed literal.
QString Col(const char* alias, const QString& field)
{
    return QLatin1String(alias) + u"."_s + db::quoteIdentifier(field);
}

// Rounds before comparing, so an amount that rounds to zero counts as none.
bool NonZero(double amount) { return RoundEx(-2, amount) != 0.0; }

// Reads the VAT type's classification and line codes from the statement's
// columns starting at First: Plneni, TypDokladuDPH, EU, Kraceni,
// Zahranicni, then five codes per line set.
TVatType ReadVatType(const db::Statement& st, int first, std::size_t lineSets)
{
    TVatType t;
    t.Plneni = st.text(first);
    t.TypDokladuDPH = st.text(first + 1);
    t.EU = st.boolean(first + 2);
    t.Kraceni = st.boolean(first + 3);
    t.Zahranicni = st.boolean(first + 4);
    // The number of line sets has to be the one given to VatTypeColumns. Each set takes five
    // columns: with first = 1 the first set starts at column 6 and the second at column 11.
    int c = first + 5;
    for (std::size_t s = 0; s < lineSets; ++s, c += 5)
        t.Lines.push_back({st.text(c).trimmed(), st.text(c + 1).trimmed(), st.text(c + 2).trimmed(),
                           st.text(c + 3).trimmed(), st.text(c + 4).trimmed()});
    return t;
}

// The VAT type's columns of a select list (alias tD), in ReadVatType's order.
QStringList VatTypeColumns(const std::vector<TLineColumns>& sets, const char* alias)
{
    // The list has ten columns for one line set and fifteen for two.
    QStringList cols;
    for (const char16_t* f : {u"Plneni", u"TypDokladuDPH", u"EU", u"Kraceni", u"Zahranicni"})
        cols << Col(alias, QString::fromUtf16(f));
    for (const TLineColumns& set : sets)
        for (const char16_t* f : set)
            cols << Col(alias, QString::fromUtf16(f));
    return cols;
}

}  // namespace

// Appends records to the work table through one prepared statement.
class TRecordWriter {
public:
    // The twenty placeholders follow the column list, and the bind numbers in Record repeat its
    // order, so a column added or moved here has to be changed there as well.
    explicit TRecordWriter(db::Database& work)
    {
        db::SqlBuilder q(u"insert into "_s);
        q.ident(QString::fromLatin1(kZazPvDphTable)).raw(u" ("_s);
        q.identList({u"Doklad"_s,        u"Agenda"_s,      u"Text"_s,          u"Firma"_s,      u"FirmaNazev"_s,
                     u"FirmaDIC"_s,      u"DatumDPH"_s,    u"DatumUskutDPH"_s, u"TypDPH"_s,     u"Plneni"_s,
                     u"TypDokladuDPH"_s, u"RadekZaklad"_s, u"RadekDan"_s,      u"Zahranicni"_s, u"EU"_s,
                     u"Kraceni"_s,       u"SazbaDPH"_s,    u"Sazba"_s,         u"Zaklad"_s,     u"DPH"_s});
        q.raw(u") values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
        m_insert = work.prepare(q);
    }

    // Gives up to three records per line set, so up to six when the version has two. A rate needs
    // only one of its two codes: with ZakladZ empty and DanZ "20" the record is still written,
    // with an empty RadekZaklad.
    void Write(const TRecordHead& h, const TVatType& t, const TAmounts& a)
    {
        for (const TLineCodes& l : t.Lines) {
            if (!l.Zaklad0.isEmpty())
                Record(h, t, u"0"_s, l.Zaklad0, {}, 0.0, a.BezDane, 0.0);
            if (!l.ZakladZ.isEmpty() || !l.DanZ.isEmpty())
                Record(h, t, u"Z"_s, l.ZakladZ, l.DanZ, a.SazbaZ, a.ZaklZ, a.DphZ);
            if (!l.ZakladS.isEmpty() || !l.DanS.isEmpty())
                Record(h, t, u"S"_s, l.ZakladS, l.DanS, a.SazbaS, a.ZaklS, a.DphS);
        }
    }

private:
    void Record(const TRecordHead& h, const TVatType& t, const QString& sazba, const QString& radekZaklad,
                const QString& radekDan, double sazbaDph, double zaklad, double dph)
    {
        // Both amounts have to round to zero for the record to be dropped; a base of 1000 with a
        // tax of 0 is still written. The rounding serves this test alone, the values bound below
        // are unrounded.
        if (!NonZero(zaklad) && !NonZero(dph))
            return;
        db::Statement& s = m_insert;
        // One statement serves all records, so it is reset before the next values are bound.
        s.reset();
        s.bind(1, h.Doklad).bind(2, h.Agenda).bind(3, h.Text).bind(4, h.Firma).bind(5, h.FirmaNazev);
        s.bind(6, h.FirmaDIC);
        if (h.DatumDPH.isValid())
            s.bind(7, h.DatumDPH);
        else
            s.bindNull(7);
        // A missing DatumUskutDPH takes DatumDPH, so column 8 is null only when both dates are
        // invalid.
        const QDate uskut = h.DatumUskutDPH.isValid() ? h.DatumUskutDPH : h.DatumDPH;
        if (uskut.isValid())
            s.bind(8, uskut);
        else
            s.bindNull(8);
        s.bind(9, h.TypDPH).bind(10, t.Plneni).bind(11, t.TypDokladuDPH).bind(12, radekZaklad).bind(13, radekDan);
        s.bind(14, t.Zahranicni).bind(15, t.EU).bind(16, t.Kraceni).bind(17, sazbaDph).bind(18, sazba);
        s.bind(19, zaklad).bind(20, dph);
        s.queue();
    }

    db::Statement m_insert;
};

// The documents of one pass, read when the pass begins; Write writes the
// records of one of them.
class TLoadedPass {
public:
    // The generation owns its pass through a pointer to this base class, so the destructor has to
    // be virtual.
    virtual ~TLoadedPass() = default;
    virtual std::size_t Count() const = 0;
    // The index has to be below Count(), otherwise vector::at throws. A document that does not
    // qualify is a valid index too and writes nothing.
    virtual void Write(TRecordWriter& writer, std::size_t index) const = 0;
};

namespace {

// --- the passes over documents by one query ---------------------------------------------

enum class TNumber { Doklad, DokladS, SeriesAndNumber };

// Describes one source table: how its document number and partner are read, which extra conditions
// hold, and by which columns it is ordered.
struct TQueryPass {
    const char16_t* Agenda;
    const char16_t* Table;
    // Says whether the number is one column or DoklRada and DoklCislo joined, as "A" and "0012"
    // give "A0012".
    TNumber Number;
    bool PartnerFromAddressBook;  // bank items and internal documents carry only the code
    bool Receivables;             // the receivables' own conditions
    // The columns of the order by, with null in an unused place.
    std::array<const char16_t*, 3> Key;
};

// These are passes 2 to 7 counted from zero, after the two invoice passes. kPasses has to equal
// the sizes of both tables together, since Agenda and BeginPass index them by the pass number.
constexpr std::array<TQueryPass, 6> kQueryPasses{{
    {u"PZ", u"CPZ.DB", TNumber::DokladS, false, true, {u"DoklSRada", u"DoklSCislo", nullptr}},
    {u"P", u"CPOKL.DB", TNumber::Doklad, false, false, {u"DoklRada", u"DoklCislo", nullptr}},
    {u"P", u"CPOKLSD.DB", TNumber::SeriesAndNumber, false, false, {u"DoklRada", u"DoklCislo", u"Klic"}},
    {u"B", u"CBANKAP.DB", TNumber::SeriesAndNumber, true, false, {u"DoklRada", u"DoklCislo", u"Klic"}},
    {u"ID", u"CINTDOKL.DB", TNumber::Doklad, true, false, {u"DoklRada", u"DoklCislo", nullptr}},
    {u"ID", u"CINTDOKLSD.DB", TNumber::SeriesAndNumber, false, false, {u"DoklRada", u"DoklCislo", u"Klic"}},
}};

// FROM and WHERE of a query pass, the dates and flags bound.
db::SqlBuilder QueryPassSource(db::Database& company, const TQueryPass& p, const TVatRecordsRun& run)
{
    // The aliases t1, tD and tA are the ones the select list in LoadQueryPass uses. The left join
    // keeps a document whose TypDPH is not in the register; it is loaded with Known false and
    // counts in the progress, but writes nothing.
    db::SqlBuilder q(u" from "_s);
    q.ident(company.requireTable(QString::fromUtf16(p.Table))).raw(u" t1 left join "_s);
    q.ident(company.requireTable(u"LSDPH.DB"_s));
    q.raw(u" tD on ("_s + Col("tD", u"TypDPH"_s) + u" = "_s + Col("t1", u"TypDPH"_s) + u")"_s);
    if (p.PartnerFromAddressBook) {
        // A left join again, so a partner code missing from the address book leaves the name
        // fields null instead of dropping the document.
        q.raw(u" left join "_s).ident(company.requireTable(u"LADRESY.DB"_s));
        q.raw(u" tA on ("_s + Col("tA", u"Firma"_s) + u" = "_s + Col("t1", u"Firma"_s) + u")"_s);
    }
    q.raw(u" where "_s + Col("t1", u"ZpracovatDPH"_s) + u" = "_s).value(true);
    // Both bounds belong to the period. A null DatumDPH fails the comparison, so a document
    // without a VAT date is left out.
    q.raw(u" and "_s + Col("t1", u"DatumDPH"_s) + u" >= "_s).value(run.From);
    q.raw(u" and "_s + Col("t1", u"DatumDPH"_s) + u" <= "_s).value(run.To);
    if (p.Receivables) {
        // Invoices come by their own passes; advances are no taxable supply.
        q.raw(u" and ("_s + Col("t1", u"Stornovano"_s) + u" = "_s).value(false);
        // Without this branch a row with a null Stornovano would be lost, because comparing null
        // with false does not give true.
        q.raw(u" or "_s + Col("t1", u"Stornovano"_s) + u" is null)"_s);
        // The coalesce is needed because null in a "not in" test is not true and would drop the
        // rows without an Agenda; the TypDokladu test below has the same need.
        q.raw(u" and coalesce("_s + Col("t1", u"Agenda"_s) + u", '') not in ("_s).value(u"PF"_s);
        q.raw(u", "_s).value(u"VF"_s).raw(u")"_s);
        q.raw(u" and coalesce("_s + Col("t1", u"TypDokladu"_s) + u", '') <> "_s).value(u"P"_s);
    }
    return q;
}

// One row of a query pass, read before anything is written.
struct TQueryRow {
    TRecordHead Head;
    // False when the join found no VAT type; Type then holds only its defaults and must not be
    // written.
    bool Known = false;
    TVatType Type;
    TAmounts Amounts;
    QString OwnDic;
};

class TQueryRows : public TLoadedPass {
public:
    std::size_t Count() const override { return Rows.size(); }
    void Write(TRecordWriter& writer, std::size_t index) const override
    {
        const TQueryRow& r = Rows.at(index);
        // Both tests are made here and not in the query, so a refused document still advances the
        // position.
        if (r.Known && AcceptsOwnDic(r.OwnDic, DphSlovensko))
            writer.Write(r.Head, r.Type, r.Amounts);
    }
    std::vector<TQueryRow> Rows;
    bool DphSlovensko = false;
};

std::unique_ptr<TLoadedPass> LoadQueryPass(db::Database& company, const TQueryPass& p, const TVatRecordsRun& run)
{
    // The select list is built in blocks and read back by position: 0 and 1 hold the number, 2 the
    // text, 3 the partner code, and the partner block starts at 4. That block has seven or four
    // columns, so the start of what follows is remembered in afterPartner and typeFirst. A column
    // added to a block has to be matched in the row loop.
    const std::vector<TLineColumns> sets = LineColumnsOf(run.Version);
    const db::SqlBuilder source = QueryPassSource(company, p, run);
    QStringList cols;
    switch (p.Number) {
        case TNumber::Doklad:
            // The empty literal keeps the number at two columns in each case, so the later
            // positions do not shift; the row loop joins the two.
            cols << Col("t1", u"Doklad"_s) << u"''"_s;
            break;
        case TNumber::DokladS:
            cols << Col("t1", u"DokladS"_s) << u"''"_s;
            break;
        case TNumber::SeriesAndNumber:
            cols << Col("t1", u"DoklRada"_s) << Col("t1", u"DoklCislo"_s);
            break;
    }
    cols << Col("t1", u"Text"_s) << Col("t1", u"Firma"_s);
    if (p.PartnerFromAddressBook)
        for (const char16_t* f : {u"Nazev", u"DIC", u"Misto", u"Titul", u"KrestniJmeno", u"Prijmeni", u"ZaPrijmenim"})
            cols << Col("tA", QString::fromUtf16(f));
    else
        for (const char16_t* f : {u"FirmaNazev", u"FirmaDIC", u"FirmaMisto", u"FirmaJmeno"})
            cols << Col("t1", QString::fromUtf16(f));
    // This is 11 with the address book (4 + 7) and 8 without it (4 + 4).
    const int afterPartner = cols.size();
    for (const char16_t* f : {u"DatumDPH", u"DatumUskutDPH", u"TypDPH", u"ESazbaDPHz", u"ESazbaDPHs", u"ZaklDPHz",
                              u"DPHz", u"ZaklDPHs", u"DPHs", u"BezDane", u"DIC"})
        cols << Col("t1", QString::fromUtf16(f));
    // The register's own key tells whether the join found a type: an equality join cannot match a
    // null key, so null here means no match.
    cols << Col("tD", u"TypDPH"_s);
    // Equals afterPartner + 12, for the eleven document columns and the register's key: 23 or 20.
    const int typeFirst = cols.size();
    cols << VatTypeColumns(sets, "tD");

    db::SqlBuilder q(u"select "_s + cols.join(u", "_s));
    q.append(source);
    // Ordering by the document key fixes the order in which the records are written.
    QStringList order;
    for (const char16_t* k : p.Key)
        if (k)
            order << Col("t1", QString::fromUtf16(k));
    q.raw(u" order by "_s + order.join(u", "_s));

    auto loaded = std::make_unique<TQueryRows>();
    loaded->DphSlovensko = run.DphSlovensko;
    std::vector<TQueryRow>& rows = loaded->Rows;
    {
        // All rows are read before this block ends and the statement with it, so no query of this
        // pass is open while records are written.
        db::Statement st = company.prepare(q);
        while (st.next()) {
            TQueryRow r;
            r.Head.Doklad = st.text(0) + st.text(1);
            r.Head.Agenda = QString::fromUtf16(p.Agenda);
            r.Head.Text = st.text(2);
            r.Head.Firma = st.text(3);
            // Both branches fill the same parts, so the display name is composed in one way
            // whatever its source.
            QString nazev, jmeno, misto;
            if (p.PartnerFromAddressBook) {
                nazev = st.text(4);
                r.Head.FirmaDIC = st.text(5);
                misto = st.text(6);
                // Trimming at each step removes the space an empty part would leave: "A", "", "B"
                // and "" give "A B".
                const auto join = [](const QString& a, const QString& b) { return (a + u' ' + b).trimmed(); };
                jmeno = join(join(join(st.text(7), st.text(8)), st.text(9)), st.text(10));
            } else {
                nazev = st.text(4);
                r.Head.FirmaDIC = st.text(5);
                misto = st.text(6);
                jmeno = st.text(7);
            }
            r.Head.FirmaNazev = ledger::FormatNazevInformativni(nazev, jmeno, misto);
            int c = afterPartner;
            r.Head.DatumDPH = st.date(c);
            r.Head.DatumUskutDPH = st.date(c + 1);
            r.Head.TypDPH = st.text(c + 2);
            r.Amounts.SazbaZ = st.real(c + 3);
            r.Amounts.SazbaS = st.real(c + 4);
            r.Amounts.ZaklZ = st.real(c + 5);
            r.Amounts.DphZ = st.real(c + 6);
            r.Amounts.ZaklS = st.real(c + 7);
            r.Amounts.DphS = st.real(c + 8);
            r.Amounts.BezDane = st.real(c + 9);
            r.OwnDic = st.text(c + 10);
            r.Known = !st.isNull(c + 11);
            // Without a match the type's columns are null, so they are read only for a known type.
            if (r.Known)
                r.Type = ReadVatType(st, typeFirst, sets.size());
            rows.push_back(std::move(r));
        }
    }

    return loaded;
}

// --- the invoice passes --------------------------------------------------------------------

struct TInvoicePass {
    const char16_t* Agenda;
    const char16_t* Headers;
    const char16_t* Items;
    // The header column with the document's own VAT number, which has a different name in each of
    // the two tables.
    const char16_t* OwnDic;
};

constexpr std::array<TInvoicePass, 2> kInvoicePasses{{
    {u"PF", u"SPFH.DB", u"SPFP.DB", u"DICVlastni"},
    {u"VF", u"SVFH.DB", u"SVFP.DB", u"DodDIC"},
}};

struct TInvoiceItem {
    // TypSazby is "0", "Z" or "S" and says which amount group the item's single base and tax
    // belong to.
    QString TypDPH, TypSazby;
    double Zaklad = 0, Dph = 0, Sazba = 0;
};

// The header conditions of an invoice pass on alias H: marked for VAT, not
// cancelled, the VAT date in the period.
void InvoiceHeaderConditions(db::SqlBuilder& q, const TVatRecordsRun& run)
{
    // The item query and the header query both use these conditions, so the items read are those
    // of the headers read. The caller has to name the header table h, and any further condition
    // follows with "and", since the where is opened here.
    q.raw(u" where "_s + Col("h", u"ZpracovatDPH"_s) + u" = "_s).value(true);
    q.raw(u" and ("_s + Col("h", u"Stornovano"_s) + u" = "_s).value(false);
    q.raw(u" or "_s + Col("h", u"Stornovano"_s) + u" is null)"_s);
    q.raw(u" and "_s + Col("h", u"DatumDPH"_s) + u" >= "_s).value(run.From);
    q.raw(u" and "_s + Col("h", u"DatumDPH"_s) + u" <= "_s).value(run.To);
}

// The separator keeps apart pairs that would otherwise join to the same text, such as "A1" with
// "23" and "A" with "123".
QString InvoiceKey(const QString& rada, const QString& cislo) { return rada + QChar(0x1f) + cislo; }

struct TInvoiceHeader {
    TRecordHead Head;
    // Rada and Cislo are kept beside the joined Head.Doklad because the lookup of the items needs
    // the two parts.
    QString Rada, Cislo, OwnDic;
    TAmounts Amounts;
};

// The headers of an invoice pass with their items and the VAT types: a
// header gives its own amounts by its VAT type, then every item by its own.
class TInvoiceRows : public TLoadedPass {
public:
    std::size_t Count() const override { return Rows.size(); }
    void Write(TRecordWriter& writer, std::size_t index) const override
    {
        const TInvoiceHeader& h = Rows.at(index);
        // The own VAT number belongs to the header, so a refused header takes all its items with
        // it.
        if (!AcceptsOwnDic(h.OwnDic, DphSlovensko))
            return;
        // An unknown type of the header skips only the header's own amounts; the items below are
        // still tried with theirs.
        if (const auto t = Types.constFind(h.Head.TypDPH); t != Types.cend())
            writer.Write(h.Head, *t, h.Amounts);
        const auto found = Items.constFind(InvoiceKey(h.Rada, h.Cislo));
        if (found == Items.cend())
            return;
        for (const TInvoiceItem& i : *found) {
            const auto t = Types.constFind(i.TypDPH);
            if (t == Types.cend())
                continue;
            // The record keeps the header's number, text, partner and dates; only TypDPH comes
            // from the item.
            TRecordHead head = h.Head;
            head.TypDPH = i.TypDPH;
            TAmounts a;
            // Just the chosen group is filled and the others stay zero, so Write drops them. An
            // item "Z" with base 500, tax 95 and rate 19 can only give basic-rate records. For "0"
            // the item's tax and rate are not used.
            if (i.TypSazby == u"0"_s) {
                a.BezDane = i.Zaklad;
            } else if (i.TypSazby == u"Z"_s) {
                a.ZaklZ = i.Zaklad;
                a.DphZ = i.Dph;
                a.SazbaZ = i.Sazba;
            } else if (i.TypSazby == u"S"_s) {
                a.ZaklS = i.Zaklad;
                a.DphS = i.Dph;
                a.SazbaS = i.Sazba;
            } else {
                // Any other TypSazby names no amount group, so the item gives nothing.
                continue;
            }
            writer.Write(head, *t, a);
        }
    }
    QHash<QString, TVatType> Types;
    // Keyed by InvoiceKey; a header without items that count has no entry.
    QHash<QString, std::vector<TInvoiceItem>> Items;
    std::vector<TInvoiceHeader> Rows;
    bool DphSlovensko = false;
};

std::unique_ptr<TLoadedPass> LoadInvoicePass(db::Database& company, const TInvoicePass& p, const TVatRecordsRun& run)
{
    // Types, items and headers are read separately and matched by hash lookups in Write. One join
    // of headers and items would repeat the header's own amounts for each item.
    const std::vector<TLineColumns> sets = LineColumnsOf(run.Version);
    auto loaded = std::make_unique<TInvoiceRows>();
    loaded->DphSlovensko = run.DphSlovensko;
    // The VAT types register, read once.
    QHash<QString, TVatType>& types = loaded->Types;
    {
        db::SqlBuilder q(u"select "_s + Col("tD", u"TypDPH"_s) + u", "_s + VatTypeColumns(sets, "tD").join(u", "_s));
        q.raw(u" from "_s).ident(company.requireTable(u"LSDPH.DB"_s)).raw(u" tD"_s);
        db::Statement st = company.prepare(q);
        // Column 0 is the key, so the type's columns start at 1. Should a key come twice, the
        // later row replaces the earlier one.
        while (st.next())
            types.insert(st.text(0), ReadVatType(st, 1, sets.size()));
    }
    const QString headers = company.requireTable(QString::fromUtf16(p.Headers));
    // The items that count, by their header.
    QHash<QString, std::vector<TInvoiceItem>>& items = loaded->Items;
    {
        db::SqlBuilder q(u"select "_s);
        QStringList cols;
        for (const char16_t* f :
             {u"DoklSRada", u"DoklSCislo", u"TypDPH", u"TypSazby", u"ZakladDPH", u"CelkemDPH", u"SazbaDPH"})
            cols << Col("i", QString::fromUtf16(f));
        q.raw(cols.join(u", "_s) + u" from "_s).ident(company.requireTable(QString::fromUtf16(p.Items)));
        q.raw(u" i join "_s)
            .ident(headers)
            .raw(u" h on ("_s + Col("h", u"DoklSRada"_s) + u" = "_s + Col("i", u"DoklSRada"_s) + u" and "_s +
                 Col("h", u"DoklSCislo"_s) + u" = "_s + Col("i", u"DoklSCislo"_s) + u")"_s);
        InvoiceHeaderConditions(q, run);
        q.raw(u" and "_s + Col("i", u"ZpracovatDPH"_s) + u" = "_s).value(true);
        q.raw(u" and ("_s + Col("i", u"Stornovano"_s) + u" = "_s).value(false);
        q.raw(u" or "_s + Col("i", u"Stornovano"_s) + u" is null)"_s);
        // An item without a date passes, since its header's date was already tested. A date
        // outside the period drops only that item: for March 2008 an item dated 2 April is left
        // out and the rest of the invoice counts.
        q.raw(u" and ("_s + Col("i", u"DatumDPH"_s) + u" is null or ("_s + Col("i", u"DatumDPH"_s) + u" >= "_s);
        q.value(run.From).raw(u" and "_s + Col("i", u"DatumDPH"_s) + u" <= "_s).value(run.To).raw(u"))"_s);
        // Items are appended as they arrive, so within one invoice they are written in the order
        // of Klic.
        q.raw(u" order by "_s + Col("i", u"DoklSRada"_s) + u", "_s + Col("i", u"DoklSCislo"_s) + u", "_s +
              Col("i", u"Klic"_s));
        db::Statement st = company.prepare(q);
        while (st.next())
            items[InvoiceKey(st.text(0), st.text(1))].push_back(
                {st.text(2), st.text(3).trimmed(), st.real(4), st.real(5), st.real(6)});
    }
    std::vector<TInvoiceHeader>& rows = loaded->Rows;
    {
        QStringList cols;
        for (const char16_t* f :
             {u"DoklSRada", u"DoklSCislo", u"Text", u"Firma", u"FirmaNazev", u"FirmaDIC", u"DatumDPH", u"DatumUskutDPH",
              u"TypDPH", u"SazbaDPHz", u"SazbaDPHs", u"ZakladDPHzJ", u"DPHzJ", u"ZakladDPHsJ", u"DPHsJ", u"BezDaneJ"})
            cols << Col("h", QString::fromUtf16(f));
        // Comes last, as column 16, so that columns 0 to 15 are the same for both invoice tables.
        cols << Col("h", QString::fromUtf16(p.OwnDic));
        db::SqlBuilder q(u"select "_s + cols.join(u", "_s) + u" from "_s);
        q.ident(headers).raw(u" h"_s);
        InvoiceHeaderConditions(q, run);
        q.raw(u" order by "_s + Col("h", u"DoklSRada"_s) + u", "_s + Col("h", u"DoklSCislo"_s));
        db::Statement st = company.prepare(q);
        while (st.next()) {
            TInvoiceHeader h;
            h.Rada = st.text(0);
            h.Cislo = st.text(1);
            h.Head.Doklad = h.Rada + h.Cislo;
            h.Head.Agenda = QString::fromUtf16(p.Agenda);
            h.Head.Text = st.text(2);
            h.Head.Firma = st.text(3);
            h.Head.FirmaNazev = st.text(4);
            h.Head.FirmaDIC = st.text(5);
            h.Head.DatumDPH = st.date(6);
            h.Head.DatumUskutDPH = st.date(7);
            h.Head.TypDPH = st.text(8);
            h.Amounts.SazbaZ = st.real(9);
            h.Amounts.SazbaS = st.real(10);
            h.Amounts.ZaklZ = st.real(11);
            h.Amounts.DphZ = st.real(12);
            h.Amounts.ZaklS = st.real(13);
            h.Amounts.DphS = st.real(14);
            h.Amounts.BezDane = st.real(15);
            h.OwnDic = st.text(16);
            rows.push_back(std::move(h));
        }
    }

    return loaded;
}

}  // namespace

bool AcceptsOwnDic(const QString& ownDic, bool dphSlovensko)
{
    // Trimming makes a field of blanks count as empty. The value " cz123" is accepted for "CZ" and
    // refused when dphSlovensko is set.
    const QString dic = ownDic.trimmed();
    if (dic.isEmpty())
        return true;
    return dic.left(2).toUpper() == (dphSlovensko ? u"SK"_s : u"CZ"_s);
}

// Both databases are held by reference and have to outlive this object; the run parameters are its
// own copy.
TVatRecordsGeneration::TVatRecordsGeneration(db::Database& company, db::Database& work, TVatRecordsRun run)
    : m_company(company), m_work(work), m_run(std::move(run))
{
}

// Defined here because the header only declares TLoadedPass and TRecordWriter, and unique_ptr
// needs the complete types to delete them.
TVatRecordsGeneration::~TVatRecordsGeneration() = default;

bool TVatRecordsGeneration::Finished() const { return m_pass >= kPasses; }

QString TVatRecordsGeneration::Agenda() const
{
    if (Finished())
        return {};
    // Passes 0 and 1 index the invoice table and the later ones the query table: pass 3 is entry 3
    // - 2 = 1, the one reading CPOKL.DB.
    return QString::fromUtf16(m_pass < int(kInvoicePasses.size())
                                  ? kInvoicePasses.at(std::size_t(m_pass)).Agenda
                                  : kQueryPasses.at(std::size_t(m_pass) - kInvoicePasses.size()).Agenda);
}

// Zero before BeginPass and after EndPass, so a loop on Position() < Count() ends at once outside
// a pass.
std::int64_t TVatRecordsGeneration::Count() const { return m_loaded ? std::int64_t(m_loaded->Count()) : 0; }

bool TVatRecordsGeneration::BeginPass()
{
    if (Finished())
        return false;
    // Does not advance the pass: a second call without EndPass reads the same documents again from
    // position 0, and writing them would repeat their records.
    m_position = 0;
    m_loaded = m_pass < int(kInvoicePasses.size())
                   ? LoadInvoicePass(m_company, kInvoicePasses.at(std::size_t(m_pass)), m_run)
                   : LoadQueryPass(m_company, kQueryPasses.at(std::size_t(m_pass) - kInvoicePasses.size()), m_run);
    return true;
}

void TVatRecordsGeneration::WriteDocuments(std::int64_t count)
{
    if (!m_loaded)
        return;
    // The slice is cut to the documents left, and a negative count is taken as 0: at position 450
    // of 480 a count of 500 ends at 480.
    const std::int64_t end = std::min(Count(), m_position + std::max<std::int64_t>(0, count));
    if (end <= m_position)
        return;
    // Made only when there is something to write, so a pass without documents prepares no insert;
    // later slices of the pass use it again.
    if (!m_writer)
        m_writer = std::make_unique<TRecordWriter>(m_work);
    auto tx = m_work.begin();
    for (; m_position < end; ++m_position)
        m_loaded->Write(*m_writer, std::size_t(m_position));
    tx.commit();
}

void TVatRecordsGeneration::EndPass()
{
    // Does not check that all documents were written, so ending a pass early skips the rest of it.
    m_loaded.reset();
    m_writer.reset();
    m_position = 0;
    ++m_pass;
}

bool GenerateVatRecords(db::Database& company, db::Database& work, const TVatRecordsRun& run)
{
    TVatRecordsGeneration g(company, work, run);
    // Without a Progress function the answer is to go on.
    const auto ask = [&](std::int64_t position) {
        return !run.Progress || run.Progress(g.Agenda(), position, g.Count());
    };
    while (g.BeginPass()) {
        // Asked before anything is written, so a pass without documents is announced too.
        if (!ask(0))
            return false;
        // One unit of work for the pass; the slices join it. What was
        // written stays when the caller stops.
        auto tx = work.begin();
        // Aims at about a hundred slices of at least one document: 250 documents go by 2 in 125
        // slices, 40 documents go one by one.
        const std::int64_t step = std::max<std::int64_t>(1, g.Count() / 100);
        while (g.Position() < g.Count()) {
            g.WriteDocuments(step);
            if (!ask(g.Position())) {
                tx.commit();
                return false;
            }
        }
        tx.commit();
        // Has to come before EndPass, which clears the count. A stop answered here gives false
        // even after the last pass.
        if (!ask(g.Count()))
            return false;
        g.EndPass();
    }
    return true;
}

}  // namespace pelorn::forms_official
