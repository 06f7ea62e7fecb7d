/*
 * Builds a work table holding the rows of the cash journal, with the money of each spread over the
 * fixed list of amount columns, and opens the report queries that read it. Company rows pass
 * through the row conversions and SpreadCashJournalAmounts into the table, closing operations
 * first and journal lines after. Where the work database can be reached from the company's
 * connection, the lines go in by one SQL statement whose factors are taken from that same
 * spreading. Column lists, value lists and select lists are matched by position, so a change to
 * one has to be made in the others.
 */
#include "reports/data/cashjournal/QRepCashJournal.h"

#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/tables/MakeTables.h"
#include "foundation/FErrors.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "platform/db/Database.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"

#include <functional>
#include <vector>

namespace pelorn::reports::cashjournal {

using namespace Qt::Literals::StringLiterals;

namespace {

// Positions in TCashJournalAmounts::Values, which must agree with the order of
// CashJournalAmountColumns. Columns from 9 up follow without gaps: NumberedIndex(18) is 6 + 9 =
// 15, and entry 15 of that list is S18.
enum TAmountIndex : int { sS0105 = 0, sS0206 = 1, sS03 = 2, sS04 = 3, sS07 = 4, sS08 = 5, sS09 = 6 };

// The index of the numbered column N (9 to 30).
constexpr int NumberedIndex(int n) { return sS09 + (n - 9); }

// Used before and after the arithmetic of the spreading, so that a sum of doubles does not carry a
// stray fraction into a money column or into the linearity check of SpreadFactorsOf.
double Hundredths(double x) { return RoundEx(-2, x); }

db::FieldDef JournalText(const QString& field)
{
    // The width comes from the journal's own table definition, so a text copied from there fits
    // the work column. A field the definition lacks makes CompanyFieldSize throw.
    return {field, db::FieldType::String, CompanyFieldSize(u"CDENIK"_s, field)};
}

// The partner's name of the journal's display field.
constexpr int kFirmaNazevSize = 50;

std::vector<db::FieldDef> CashJournalColumns()
{
    // The order here is the order of the values in CashJournalValues and of the select items in
    // InsertSpreadJournalLines: the leading columns, the two texts, then the amounts. The change
    // time is not in this list; the builders add it.
    std::vector<db::FieldDef> columns = CashJournalLeadingColumns();
    columns.push_back({u"TypPrijmu"_s, db::FieldType::String, CompanyFieldSize(u"LDRUHY"_s, u"TypPrijmu"_s)});
    columns.push_back(JournalText(u"Sloupec"_s));
    for (const QString& c : CashJournalAmountColumns())
        columns.push_back({c, db::FieldType::Money, 1});
    return columns;
}

QString Col(const char* alias, const QString& field)
{
    // Only the field is quoted. The alias goes into the SQL as it stands, so it must be a plain
    // literal.
    return QLatin1String(alias) + u"."_s + db::quoteIdentifier(field);
}

// " left outer join T alias on (t1.Field = alias.Key)".
QString LeftJoin(db::Database& company, const QString& table, const char* alias, const QString& field,
                 const QString& key)
{
    // An outer join, because a journal line whose partner, kind or column has no entry in the
    // look-up must still appear; its looked-up fields then come back as null.
    return u" left outer join "_s + db::quoteIdentifier(company.requireTable(table)) + u" "_s + QLatin1String(alias) +
           u" on ("_s + Col("t1", field) + u" = "_s + Col(alias, key) + u")"_s;
}

std::vector<TCashJournalLine> ReadJournalLines(db::Database& company)
{
    db::SqlBuilder q;
    q.raw(u"select "_s);
    // The fields are read back below by position: these twelve are 0 to 11, the two amounts 12 and
    // 13, the look-ups 14 to 18. Inserting a field here shifts every index after it.
    const QStringList fields = {u"KdyUcPripad"_s, u"DoklRada"_s, u"DoklCislo"_s,   u"Klic"_s,
                                u"Doklad"_s,      u"DokladS"_s,  u"TypDokladuS"_s, u"Agenda"_s,
                                u"Text"_s,        u"Druh"_s,     u"Sloupec"_s,     u"SmerPlatby"_s};
    for (const QString& f : fields)
        q.raw(Col("t1", f) + u", "_s);
    // A null amount counts as zero, so the spreading never has to tell the two apart.
    q.raw(u"coalesce("_s + Col("t1", u"Celkem"_s) + u", 0), coalesce("_s + Col("t1", u"DPH"_s) + u", 0), "_s);
    q.raw(Col("tA", u"Nazev"_s) + u", "_s + Col("tA", u"Prijmeni"_s) + u", "_s + Col("tD", u"TypPrijmu"_s) + u", "_s +
          Col("tS", u"Typ"_s) + u", "_s + Col("tD", u"Zdanovany"_s));
    q.raw(u" from "_s + db::quoteIdentifier(company.requireTable(u"CDENIK.DB"_s)) + u" t1"_s);
    q.raw(LeftJoin(company, u"LADRESY.DB"_s, "tA", u"Firma"_s, u"Firma"_s));
    q.raw(LeftJoin(company, u"LDRUHY.DB"_s, "tD", u"Druh"_s, u"Druh"_s));
    q.raw(LeftJoin(company, u"LSLOUPCE.DB"_s, "tS", u"Sloupec"_s, u"Sloupec"_s));
    q.raw(u" order by "_s + Col("t1", u"DoklRada"_s) + u", "_s + Col("t1", u"DoklCislo"_s) + u", "_s +
          Col("t1", u"Klic"_s) + u", "_s + Col("t1", u"Poradi"_s));
    std::vector<TCashJournalLine> lines;
    db::Statement st = company.prepare(q);
    while (st.next()) {
        TCashJournalLine l;
        l.KdyUcPripad = st.date(0);
        l.DoklRada = st.text(1);
        l.DoklCislo = st.text(2);
        l.Klic = st.integer(3);
        l.Doklad = st.text(4);
        l.DokladS = st.text(5);
        l.TypDokladuS = st.text(6);
        l.Agenda = st.text(7);
        l.Text = st.text(8);
        l.Druh = st.text(9);
        l.Sloupec = st.text(10);
        l.SmerPlatby = st.text(11);
        l.Celkem = st.real(12);
        l.Dph = st.real(13);
        l.Nazev = st.text(14);
        l.Prijmeni = st.text(15);
        l.TypPrijmu = st.text(16);
        l.SloupecTyp = st.text(17);
        // A line without a matching LDRUHY entry has null here and counts as false.
        l.Zdanovany = !st.isNull(18) && st.boolean(18);
        lines.push_back(std::move(l));
    }
    return lines;
}

std::vector<TCashJournalClosingOp> ReadClosingOps(db::Database& company)
{
    db::SqlBuilder q;
    q.raw(u"select "_s);
    // Positions 0 to 6 of the result; the amount is 7 and the type of the joined column 8.
    const QStringList fields = {u"TypUzavOp"_s, u"KdyUcPripad"_s, u"Sloupec"_s, u"Doklad"_s,
                                u"DoklRada"_s,  u"DoklCislo"_s,   u"Text"_s};
    for (const QString& f : fields)
        q.raw(Col("t1", f) + u", "_s);
    q.raw(u"coalesce("_s + Col("t1", u"Castka"_s) + u", 0), "_s + Col("tS", u"Typ"_s));
    q.raw(u" from "_s + db::quoteIdentifier(company.requireTable(u"CUZAVOP.DB"_s)) + u" t1"_s);
    q.raw(LeftJoin(company, u"LSLOUPCE.DB"_s, "tS", u"Sloupec"_s, u"Sloupec"_s));
    q.raw(u" order by "_s + Col("t1", u"DoklRada"_s) + u", "_s + Col("t1", u"DoklCislo"_s));
    std::vector<TCashJournalClosingOp> ops;
    db::Statement st = company.prepare(q);
    while (st.next()) {
        TCashJournalClosingOp op;
        op.TypUzavOp = st.text(0);
        op.KdyUcPripad = st.date(1);
        op.Sloupec = st.text(2);
        op.Doklad = st.text(3);
        op.DoklRada = st.text(4);
        op.DoklCislo = st.text(5);
        op.Text = st.text(6);
        op.Castka = st.real(7);
        op.SloupecTyp = st.text(8);
        ops.push_back(std::move(op));
    }
    return ops;
}

QDateTime JournalChangeTime(db::Database& company)
{
    db::SqlBuilder q;
    q.raw(u"select "_s).ident(u"DatumCasZmenyDeniku"_s).raw(u" from "_s);
    q.ident(company.requireTable(u"LFIRMA.DB"_s));
    db::Statement st = company.prepare(q);
    // Takes the first row only. Without a row, or with a null in it, the result is an invalid
    // QDateTime.
    return st.next() && !st.isNull(0) ? st.timestamp(0) : QDateTime();
}

// The prepared insert of the work table's rows, the journal's change time
// last.
class TCashJournalWriter {
public:
    // The columns must not include ZmenaDeniku: it is appended here, and Write binds it after the
    // caller's values. The builders therefore create the table from a copy with that column added,
    // but hand over the list without it.
    TCashJournalWriter(db::Database& work, const QString& table, const std::vector<db::FieldDef>& columns,
                       const QDateTime& changeTime)
        : m_changeTime(changeTime)
    {
        QStringList names, marks;
        for (const db::FieldDef& c : columns)
            names << c.name;
        names << u"ZmenaDeniku"_s;
        for (qsizetype i = 0; i < names.size(); ++i)
            marks << u"?"_s;
        db::SqlBuilder q;
        q.raw(u"insert into "_s).ident(table).raw(u" ("_s).identList(names).raw(u") values ("_s);
        q.raw(marks.join(u", "_s) + u")"_s);
        m_insert = work.prepare(q);
    }
    // The values must match the constructor's columns in number and order, as nothing here checks
    // them. Parameters count from 1, and the reset makes the statement ready for the next row.
    void Write(const QVariantList& values)
    {
        int i = 1;
        for (const QVariant& v : values)
            m_insert.bind(i++, v);
        m_insert.bind(i++, m_changeTime);
        m_insert.exec();
        m_insert.reset();
    }

private:
    db::Statement m_insert;
    QDateTime m_changeTime;
};

// One pass: a walk over the rows, each written in the pass's unit of work;
// false when the walk was stopped (the rows so far stay).
template <typename Source>
bool RunPass(db::Database& work, TStepRunner& runner, TCashJournalWriter& writer, const std::vector<Source>& rows,
             const QString& action, const std::function<std::optional<QVariantList>(const Source&)>& toRow)
{
    TStepWalk walk;
    walk.Caption = u"Příprava dat"_s;
    walk.Action = action;
    walk.Maximum = std::int64_t(rows.size());
    std::size_t next = 0;
    walk.Step = [&](TStepWalk&) {
        if (next >= rows.size())
            return false;
        // The position moves on before the conversion is looked at, so a row that converts to
        // nothing is skipped but still counts as a step of the walk.
        if (const std::optional<QVariantList> row = toRow(rows[next++]))
            writer.Write(*row);
        return true;
    };
    // One transaction spans the whole walk instead of one per row. The commit does not depend on
    // the result of Run, which is why the rows of a stopped walk stay; an exception, however,
    // passes the commit by.
    auto tx = work.begin();
    const bool complete = runner.Run(walk);
    tx.commit();
    return complete;
}

// The values of a row of the money journal's own layout.
QVariantList CashJournalValues(const TCashJournalRow& r)
{
    QVariantList values = CashJournalLeadingValues(r);
    values << StoredText(r.TypPrijmu) << StoredText(r.Sloupec);
    for (double v : r.Amounts.Values)
        values << v;
    return values;
}

// The fields of a journal line that decide where its amounts go.
const QStringList& SpreadKeyColumns()
{
    // The order is a contract: SpreadFactorsOf reads the key by index, BuildSpreadFactorTable
    // selects and binds in this order, and InsertSpreadJournalLines pairs its join fields with it.
    // If the spreading comes to depend on a further field, that field has to join the key in all
    // of them.
    static const QStringList keys = {u"SmerPlatby"_s, u"Agenda"_s, u"TypDokladuS"_s, u"Sloupec"_s, u"SloupecTyp"_s};
    return keys;
}

// The factors of the total (T) and the VAT (V) in the amount column I of
// the lines of one key: the spreading of that key applied to a total of 1
// and to a VAT of 1. The spreading is linear in the two; a key where it is
// not is a fault of this form.
struct TSpreadFactors {
    // Both are indexed like CashJournalAmountColumns. A factor may be negative: for an ordinary
    // document the net amount has Total 1 and Vat -1, for type D it has -1 and -1.
    std::array<int, kCashJournalAmountCount> Total{}, Vat{};
};

TSpreadFactors SpreadFactorsOf(const QStringList& key)
{
    TCashJournalLine line;
    line.SmerPlatby = key[0];
    line.Agenda = key[1];
    line.TypDokladuS = key[2];
    line.Sloupec = key[3];
    line.SloupecTyp = key[4];
    // Runs the real row conversion as a VAT payer, so the VAT is not dropped. For a company that
    // is not a payer, the SQL puts 0 in place of the VAT instead.
    auto amounts = [&line](double total, double vat) {
        line.Celkem = total;
        line.Dph = vat;
        return CashJournalRowOfLine(line, true).Amounts.Values;
    };
    // The third probe uses different weights to catch a rule that does not just add up. For an
    // ordinary net amount the factors 1 and -1 predict 3 - 2 = 1, which is what the spreading of 3
    // and 2 gives.
    const auto t = amounts(1.0, 0.0), v = amounts(0.0, 1.0), both = amounts(3.0, 2.0);
    TSpreadFactors f;
    for (std::size_t i = 0; i < f.Total.size(); ++i) {
        f.Total[i] = qRound(t[i]);
        f.Vat[i] = qRound(v[i]);
        if (Hundredths(3.0 * f.Total[i] + 2.0 * f.Vat[i]) != both[i])
            throw EAssertionFailed(u"Rozpis peněžního deníku není lineární"_s);
    }
    return f;
}

// The factor columns of the key table: T_S0105 ... and V_S0105 ...
QString FactorColumn(char kind, const QString& amount) { return QLatin1Char(kind) + u"_"_s + amount; }

// A work table of the distinct keys of the company's journal lines with
// the factors of each; its name.
QString BuildSpreadFactorTable(db::Database& company, db::Database& work)
{
    db::SqlBuilder q;
    // Nulls are turned into empty texts before the distinct, so null and empty make one key. As
    // two equal keys they would both match the same journal line and double it in the join.
    q.raw(u"select distinct "_s);
    for (const char* f : {"SmerPlatby", "Agenda", "TypDokladuS", "Sloupec"})
        q.raw(u"coalesce("_s + Col("t1", QString::fromLatin1(f)) + u", ''), "_s);
    q.raw(u"coalesce("_s + Col("tS", u"Typ"_s) + u", '')"_s);
    q.raw(u" from "_s + db::quoteIdentifier(company.requireTable(u"CDENIK.DB"_s)) + u" t1"_s);
    q.raw(LeftJoin(company, u"LSLOUPCE.DB"_s, "tS", u"Sloupec"_s, u"Sloupec"_s));
    std::vector<QStringList> keys;
    {
        db::Statement st = company.prepare(q);
        while (st.next()) {
            QStringList key;
            for (int i = 0; i < 5; ++i)
                key << StoredText(st.text(i));
            keys.push_back(key);
        }
    }
    const QString table = NewWorkTableName(u"PenDenRozpis"_s);
    std::vector<db::FieldDef> columns = {
        JournalText(u"SmerPlatby"_s),
        JournalText(u"Agenda"_s),
        JournalText(u"TypDokladuS"_s),
        JournalText(u"Sloupec"_s),
        {u"SloupecTyp"_s, db::FieldType::String, CompanyFieldSize(u"LSLOUPCE"_s, u"Typ"_s)}};
    // Names and bindings run in step: the five key fields, all the T factors, then all the V
    // factors. The loops over f.Total and f.Vat below rely on this.
    QStringList names = SpreadKeyColumns();
    for (char kind : {'T', 'V'})
        for (const QString& c : CashJournalAmountColumns()) {
            columns.push_back({FactorColumn(kind, c), db::FieldType::Int32, 1});
            names << FactorColumn(kind, c);
        }
    CreateWorkTable(work, table, columns);
    QStringList marks;
    for (qsizetype i = 0; i < names.size(); ++i)
        marks << u"?"_s;
    db::SqlBuilder insert;
    insert.raw(u"insert into "_s).ident(table).raw(u" ("_s).identList(names).raw(u") values ("_s);
    insert.raw(marks.join(u", "_s) + u")"_s);
    // The keys are committed before the table is used, as InsertSpreadJournalLines joins it
    // through the company's connection.
    auto tx = work.begin();
    db::Statement st = work.prepare(insert);
    for (const QStringList& key : keys) {
        const TSpreadFactors f = SpreadFactorsOf(key);
        int i = 1;
        for (const QString& k : key)
            st.bind(i++, k);
        for (int t : f.Total)
            st.bind(i++, t);
        for (int v : f.Vat)
            st.bind(i++, v);
        st.exec();
        st.reset();
    }
    tx.commit();
    return table;
}

// The rows of every journal line in one INSERT ... SELECT: the line's
// total and VAT in whole hundredths times the factors of its key, so the
// amounts are those of the spreading (CashJournalRowOfLine) of the line.
// The lines with their look-ups (x) meet the keys' factors last: a server
// takes the join on the keys' five texts for a single row and would walk
// the million lines through nested loops after it, so there the derived
// table's "offset 0" keeps it whole. The hundredths are divided as doubles
// (the quotient of two exact numbers rounded once, as the spreading's).
void InsertSpreadJournalLines(db::Database& company, db::Database& work, const QString& table,
                              const std::vector<db::FieldDef>& layout, const QDateTime& changeTime, bool vatPayer)
{
    const QString factors = BuildSpreadFactorTable(company, work);
    QStringList names;
    for (const db::FieldDef& c : layout)
        names << c.name;
    names << u"ZmenaDeniku"_s;
    auto text = [](const char* field) { return u"coalesce("_s + Col("x", QString::fromLatin1(field)) + u", '')"_s; };
    // The select items follow the layout's columns one by one. The leading 0 is Trideni, the same
    // value CashJournalRowOfLine gives a journal line.
    QStringList items = {u"0"_s, Col("x", u"KdyUcPripad"_s)};
    items << text("DoklRada") << text("DoklCislo") << u"coalesce("_s + Col("x", u"Klic"_s) + u", 0)"_s << text("Doklad")
          << text("DokladS") << text("Agenda") << text("Text");
    // The SQL twin of the CaFirmaNazev rule in CashJournalRowOfLine: the surname stands in when
    // the name is null or empty, and the result is cut to the column's width. Both ways of
    // building the table must give the same text, so change them together.
    items << u"substr(case when "_s + text("Nazev") + u" = '' then "_s + text("Prijmeni") + u" else "_s +
                 Col("x", u"Nazev"_s) + u" end, 1, "_s + QString::number(kFirmaNazevSize) + u")"_s;
    items << text("Druh") << text("TypPrijmu") << text("Sloupec");
    const QString total = SqlHundredths(company, u"coalesce("_s + Col("x", u"Celkem"_s) + u", 0)"_s);
    // For a company that is not a VAT payer the VAT is a plain 0, so the net amount equals the
    // total, as with the zero VAT in CashJournalRowOfLine.
    const QString vat = vatPayer ? SqlHundredths(company, u"coalesce("_s + Col("x", u"DPH"_s) + u", 0)"_s) : u"0"_s;
    // Most columns of a key take nothing: those stay 0 without the sums.
    for (const QString& c : CashJournalAmountColumns()) {
        // Example: total 121.00 and VAT 21.00 are 12100 and 2100 hundredths. A net column with
        // factors 1 and -1 gets (12100 - 2100) / 100 = 100.00, a VAT column with 0 and 1 gets
        // 21.00.
        const QString t = Col("m", FactorColumn('T', c)), v = Col("m", FactorColumn('V', c));
        items << u"case when "_s + t + u" = 0 and "_s + v + u" = 0 then 0 else cast("_s + t + u" * "_s + total +
                     u" + "_s + v + u" * "_s + vat + u" as double precision) / 100 end"_s;
    }
    QStringList lineFields;
    for (const char* f : {"KdyUcPripad", "DoklRada", "DoklCislo", "Klic", "Doklad", "DokladS", "Agenda", "Text", "Druh",
                          "Sloupec", "SmerPlatby", "TypDokladuS", "Celkem", "DPH"})
        lineFields << Col("t1", QString::fromLatin1(f));
    lineFields << Col("tA", u"Nazev"_s) << Col("tA", u"Prijmeni"_s) << Col("tD", u"TypPrijmu"_s);
    // Typ is renamed because the outer query reaches it as x.SloupecTyp, the name it also has in
    // the key table.
    lineFields << Col("tS", u"Typ"_s) + u" "_s + db::quoteIdentifier(u"SloupecTyp"_s);
    db::SqlBuilder q;
    q.raw(u"insert into "_s + WorkTableFromCompany(company, work, table) + u" ("_s).identList(names);
    q.raw(u") select "_s + items.join(u", "_s) + u", "_s).value(changeTime);
    q.raw(u" from (select "_s + lineFields.join(u", "_s) + u" from "_s +
          db::quoteIdentifier(company.requireTable(u"CDENIK.DB"_s)) + u" t1"_s);
    q.raw(LeftJoin(company, u"LADRESY.DB"_s, "tA", u"Firma"_s, u"Firma"_s));
    q.raw(LeftJoin(company, u"LDRUHY.DB"_s, "tD", u"Druh"_s, u"Druh"_s));
    q.raw(LeftJoin(company, u"LSLOUPCE.DB"_s, "tS", u"Sloupec"_s, u"Sloupec"_s));
    if (company.isServer())
        q.raw(u" offset 0"_s);
    q.raw(u") x join "_s + WorkTableFromCompany(company, work, factors) + u" m on "_s);
    QStringList on;
    const QStringList sources = {Col("x", u"SmerPlatby"_s), Col("x", u"Agenda"_s), Col("x", u"TypDokladuS"_s),
                                 Col("x", u"Sloupec"_s), Col("x", u"SloupecTyp"_s)};
    // The same coalesce as in the building of the key table. Without it a line with a null in one
    // of the five fields would match no key and fall out of the inner join.
    for (qsizetype i = 0; i < sources.size(); ++i)
        on << Col("m", SpreadKeyColumns()[i]) + u" = coalesce("_s + sources[i] + u", '')"_s;
    q.raw(on.join(u" and "_s));
    {
        // The statement runs on the company's connection, so the transaction is taken there too,
        // although the rows land in the work table.
        auto tx = company.begin();
        company.exec(q);
        tx.commit();
    }
    // The factors serve this one statement only; the table can go once the insert is committed.
    work.dropTable(factors);
}

bool PrepareCashJournalReport(TrppInfo& info, const QStringList& order)
{
    TReportRec& report = *info.Report;
    // The empty name makes StartReportQuery use the report's own source name. The query is opened
    // on the work database because the built table lies there. Only the query is tested, as it is
    // not created when no company database is found.
    const auto [company, query] = StartReportQuery(info, {}, true);
    if (!query)
        return false;
    db::Database& work = ReportWorkDatabase();
    // The series chosen in the journal window narrows the book (its line in
    // the description), then the record selection.
    db::SqlBuilder series;
    AddNavigSeriesCondition(FindWindowNavig(u"fmCDenik"_s), series, info.Description, u"DoklRada"_s,
                            u"Dokladová řada %s "_s);
    db::SqlBuilder selection;
    ApplyReportSelection(info, query, selection);
    // A stopped build is not a reason to give up here: the report is marked incomplete and the
    // query opens over the rows written so far.
    const TCashJournalBuild build = BuildCashJournalForReport(report, *company, work);
    db::SqlBuilder q;
    q.raw(u"select * from "_s).ident(build.Table);
    q.where(db::SqlBuilder::combine(series, u"and"_s, selection));
    q.raw(u" order by "_s).identList(order);
    return OpenCashJournalReportQuery(info, *query, q);
}

}  // namespace

const QStringList& CashJournalAmountColumns()
{
    // Built once and shared. The position of a name is its index in TCashJournalAmounts::Values,
    // so the order must match TAmountIndex. The padding turns 9 into S09, while 10 to 30 already
    // have two digits.
    static const QStringList columns = [] {
        QStringList c = {u"S0105"_s, u"S0206"_s, u"S03"_s, u"S04"_s, u"S07"_s, u"S08"_s};
        for (int n = 9; n <= 30; ++n)
            c << u"S"_s + QString::number(n).rightJustified(2, u'0');
        return c;
    }();
    return columns;
}

double TCashJournalAmounts::Amount(const QString& column) const
{
    // An unknown column reads as 0 here, whereas SumCashJournalColumns throws for one.
    const qsizetype i = CashJournalAmountColumns().indexOf(column);
    return i < 0 ? 0.0 : Values[std::size_t(i)];
}

// Fills up to three groups independently: the total and VAT by direction and agenda, the net
// amount by the type of the column, and the net amount again in the numbered column. A receipt in
// agenda P with total 121, VAT 21, column type P and column 9 gives S0105 = 121, S18 = 21, S07 =
// 100 and S09 = 100. The result must stay linear in total and VAT for one key, or SpreadFactorsOf
// throws.
TCashJournalAmounts SpreadCashJournalAmounts(const TCashJournalSpread& line)
{
    TCashJournalAmounts a;
    auto& v = a.Values;
    const bool creditNote = line.TypDokladuS == u"D"_s;
    const double total = Hundredths(line.Total);
    const double vat = Hundredths(line.Vat);
    const double net = CashJournalNetAmount(line.Total, line.Vat, line.TypDokladuS);
    const int s18 = NumberedIndex(18);
    const int s25 = NumberedIndex(25);
    if (line.Receipt) {
        if (line.Agenda == u"P"_s)
            v[sS0105] = total;
        else if (line.Agenda == u"B"_s)
            v[sS03] = total;
        // The VAT of a receipt goes to S18, that of a type D receipt to S25. Expenses below do the
        // reverse, and in both cases whatever the agenda is.
        v[creditNote ? s25 : s18] = Hundredths(v[creditNote ? s25 : s18] + vat);
    } else if (line.Expense) {
        if (line.Agenda == u"P"_s)
            v[sS0206] = total;
        else if (line.Agenda == u"B"_s)
            v[sS04] = total;
        v[creditNote ? s18 : s25] = Hundredths(v[creditNote ? s18 : s25] + vat);
    }
    if (line.SloupecTyp == u"P"_s)
        v[sS07] = net;
    else if (line.SloupecTyp == u"V"_s)
        v[sS08] = net;
    // Only 9 to 30 have a numbered column. Any other number, including the 0 of a text without
    // leading digits, leaves the numbered columns as they are.
    const int n = CashJournalColumnNumber(line.Sloupec);
    if (n >= 9 && n <= 30) {
        const int i = NumberedIndex(n);
        // Columns 18 and 25 may already hold the VAT from above, so the net amount is added there.
        // An ordinary receipt with total 121, VAT 21 and column 18 ends with 21 + 100 = 121; a
        // plain assignment would lose the 21.
        v[i] = (n == 18 || n == 25) ? Hundredths(v[i] + net) : net;
    }
    return a;
}

// Reads the leading digits and stops at the first other character: "18a" gives 18, "018" gives 18,
// and an empty text gives 0. The break above 1000 keeps a long run of digits from overflowing the
// int; "12345" stops at 1234, which is out of range for the spreading anyway.
int CashJournalColumnNumber(const QString& sloupec)
{
    int n = 0;
    for (QChar c : sloupec) {
        if (c < u'0' || c > u'9')
            break;
        n = n * 10 + (c.unicode() - u'0');
        if (n > 1000)
            break;
    }
    return n;
}

// Both inputs are rounded first, then the result. Total 121 and VAT 21 give 100. For type D the
// two are added and the sign is turned, so a total of 121 with a VAT of -21 gives -100.
double CashJournalNetAmount(double total, double vat, const QString& typDokladuS)
{
    const double t = Hundredths(total);
    const double v = Hundredths(vat);
    return typDokladuS == u"D"_s ? -Hundredths(t + v) : Hundredths(t - v);
}

// Copies the given fields of the column register as texts into a new work table and returns its
// name. Nulls become empty texts. The rows are collected first and then inserted in one
// transaction; the fields must exist in the LSLOUPCE definition, or the width look-up throws.
QString CopyColumnRegister(db::Database& company, db::Database& work, const QStringList& fields)
{
    const QString table = NewWorkTableName(u"Sloupce"_s);
    std::vector<db::FieldDef> columns;
    for (const QString& f : fields)
        columns.push_back({f, db::FieldType::String, CompanyFieldSize(u"LSLOUPCE"_s, f)});
    CreateWorkTable(work, table, columns);
    db::SqlBuilder read;
    read.raw(u"select "_s).identList(fields).raw(u" from "_s).ident(company.requireTable(u"LSLOUPCE.DB"_s));
    std::vector<QVariantList> rows;
    db::Statement st = company.prepare(read);
    while (st.next()) {
        QVariantList row;
        for (int i = 0; i < fields.size(); ++i)
            row << StoredText(st.text(i));
        rows.push_back(row);
    }
    auto tx = work.begin();
    for (const QVariantList& row : rows)
        work.exec(db::SqlBuilder::insert(table, fields, row));
    tx.commit();
    return table;
}

// Also the source of the factors for the SQL way: SpreadFactorsOf calls it with only the key
// fields and amounts set. A change to how amounts arise here carries over by itself, but a change
// to the texts must be repeated in InsertSpreadJournalLines.
TCashJournalRow CashJournalRowOfLine(const TCashJournalLine& line, bool vatPayer)
{
    TCashJournalRow r;
    r.Trideni = 0;
    r.KdyUcPripad = line.KdyUcPripad;
    r.DoklRada = line.DoklRada;
    r.DoklCislo = line.DoklCislo;
    r.Klic = line.Klic;
    r.Doklad = line.Doklad;
    r.DokladS = line.DokladS;
    r.Agenda = line.Agenda;
    r.Text = line.Text;
    r.CaFirmaNazev = (line.Nazev.isEmpty() ? line.Prijmeni : line.Nazev).left(kFirmaNazevSize);
    r.Druh = line.Druh;
    r.TypPrijmu = line.TypPrijmu;
    r.Sloupec = line.Sloupec;
    TCashJournalSpread s;
    // Any direction other than P or V sets neither flag; the total and VAT columns are then left
    // out and only the net amount is placed.
    s.Receipt = line.SmerPlatby == u"P"_s;
    s.Expense = line.SmerPlatby == u"V"_s;
    s.Agenda = line.Agenda;
    s.TypDokladuS = line.TypDokladuS;
    s.Sloupec = line.Sloupec;
    s.SloupecTyp = line.SloupecTyp;
    s.Vat = vatPayer ? line.Dph : 0.0;
    s.Total = line.Celkem;
    r.Amounts = SpreadCashJournalAmounts(s);
    return r;
}

// Operations of type Z give no row. The others get Trideni 1, which both report orders sort by
// first, so they come after the journal lines even though they are inserted before them.
std::optional<TCashJournalRow> CashJournalRowOfClosingOp(const TCashJournalClosingOp& op)
{
    if (op.TypUzavOp == u"Z"_s)
        return std::nullopt;
    TCashJournalRow r;
    r.Trideni = 1;
    r.KdyUcPripad = op.KdyUcPripad;
    r.DoklRada = op.DoklRada;
    r.DoklCislo = op.DoklCislo;
    r.Klic = 0;
    r.Doklad = op.Doklad;
    r.Agenda = u"UO"_s;
    r.Text = op.Text;
    r.Druh = op.TypUzavOp;
    r.Sloupec = op.Sloupec;
    TCashJournalSpread s;
    // Agenda UO is neither P nor B, so the amount cannot reach S0105, S0206, S03 or S04. It is
    // placed only by the column's type and number.
    s.Agenda = r.Agenda;
    s.Sloupec = op.Sloupec;
    s.SloupecTyp = op.SloupecTyp;
    s.Total = op.Castka;
    r.Amounts = SpreadCashJournalAmounts(s);
    return r;
}

// Writes the rows one at a time through the caller's two conversions, so it also works with a work
// database the company cannot reach. The values each conversion returns must follow
// layout.Columns, without the change time.
TCashJournalBuild BuildCashJournalLayout(db::Database& company, db::Database& work, TStepRunner& runner,
                                         const TCashJournalLayout& layout, const QString& prefix)
{
    const std::vector<TCashJournalClosingOp> ops = ReadClosingOps(company);
    const std::vector<TCashJournalLine> lines = ReadJournalLines(company);
    TCashJournalBuild build;
    build.Table = NewWorkTableName(prefix);
    std::vector<db::FieldDef> columns = layout.Columns;
    columns.push_back({u"ZmenaDeniku"_s, db::FieldType::Timestamp, 1});
    CreateWorkTable(work, build.Table, columns);
    TCashJournalWriter writer(work, build.Table, layout.Columns, JournalChangeTime(company));
    // The && ends the build when the first pass is stopped; the journal lines are then not
    // written, and the table keeps the closing operations already done.
    build.Complete =
        RunPass<TCashJournalClosingOp>(work, runner, writer, ops, u"Příprava z uzávěrkových operací"_s,
                                       layout.ClosingOp) &&
        RunPass<TCashJournalLine>(work, runner, writer, lines, u"Příprava sestavy peněžního deníku"_s, layout.Line);
    return build;
}

TCashJournalBuild BuildCashJournalTable(db::Database& company, db::Database& work, TStepRunner& runner, bool vatPayer)
{
    const std::vector<TCashJournalClosingOp> ops = ReadClosingOps(company);
    TCashJournalBuild build;
    build.Table = NewWorkTableName(u"PenDen"_s);
    const std::vector<db::FieldDef> layout = CashJournalColumns();
    std::vector<db::FieldDef> columns = layout;
    columns.push_back({u"ZmenaDeniku"_s, db::FieldType::Timestamp, 1});
    CreateWorkTable(work, build.Table, columns);
    const QDateTime changeTime = JournalChangeTime(company);
    TCashJournalWriter writer(work, build.Table, layout, changeTime);
    const std::function<std::optional<QVariantList>(const TCashJournalClosingOp&)> closingOp =
        [](const TCashJournalClosingOp& op) -> std::optional<QVariantList> {
        if (const std::optional<TCashJournalRow> r = CashJournalRowOfClosingOp(op))
            return CashJournalValues(*r);
        return std::nullopt;
    };
    if (!RunPass<TCashJournalClosingOp>(work, runner, writer, ops, u"Příprava z uzávěrkových operací"_s, closingOp))
        return build;
    // The single statement needs both tables visible from one connection. Otherwise the lines are
    // read into memory and converted here; the amounts come from the same spreading either way.
    if (!WorkReachableFromCompany(company, work)) {
        // A work database of its own: each line written by the writer.
        const std::function<std::optional<QVariantList>(const TCashJournalLine&)> line =
            [vatPayer](const TCashJournalLine& l) -> std::optional<QVariantList> {
            return CashJournalValues(CashJournalRowOfLine(l, vatPayer));
        };
        build.Complete = RunPass<TCashJournalLine>(work, runner, writer, ReadJournalLines(company),
                                                   u"Příprava sestavy peněžního deníku"_s, line);
        return build;
    }
    // The journal lines in one statement: a step, the whole pass.
    TStepWalk walk;
    walk.Caption = u"Příprava dat"_s;
    walk.Action = u"Příprava sestavy peněžního deníku"_s;
    walk.Maximum = 1;
    bool done = false;
    // The first call does the whole insert, the second ends the walk. The insert is one statement,
    // so the walk cannot be broken off halfway through the lines.
    walk.Step = [&](TStepWalk&) {
        if (done)
            return false;
        InsertSpreadJournalLines(company, work, build.Table, layout, changeTime, vatPayer);
        done = true;
        return true;
    };
    // The build counts as complete only if the walk ran through and the insert was really done.
    build.Complete = runner.Run(walk) && done;
    return build;
}

std::vector<db::FieldDef> CashJournalLeadingColumns()
{
    // Keep in step with CashJournalLeadingValues, which gives the values of these columns in the
    // same order.
    return {
        {u"Trideni"_s, db::FieldType::Int32, 1},
        {u"KdyUcPripad"_s, db::FieldType::Date, 1},
        JournalText(u"DoklRada"_s),
        JournalText(u"DoklCislo"_s),
        {u"Klic"_s, db::FieldType::Int32, 1},
        JournalText(u"Doklad"_s),
        JournalText(u"DokladS"_s),
        JournalText(u"Agenda"_s),
        JournalText(u"Text"_s),
        {u"CaFirmaNazev"_s, db::FieldType::String, kFirmaNazevSize},
        JournalText(u"Druh"_s),
    };
}

bool WorkReachableFromCompany(db::Database& company, db::Database& work)
{
    // Reachable means the same database object, or the report work database attached to this very
    // company connection under the work schema. The identity checks matter: the schema name alone
    // would not show that the tables meant are those of the given work database.
    return &company == &work || (company.attachedSchemas().contains(ReportWorkSchema()) &&
                                 ReportWorkAttachedTo() == &company && &ReportWorkDatabase() == &work);
}

QString WorkTableFromCompany(db::Database& company, db::Database& work, const QString& table)
{
    // With one database for both, the bare name is enough. Otherwise the name gets the schema
    // prefix, valid only on the company's connection, so it throws rather than return a name that
    // leads nowhere.
    if (&company == &work)
        return db::quoteIdentifier(table);
    if (!WorkReachableFromCompany(company, work))
        throw EAssertionFailed(u"Pracovní databáze není připojena k databázi firmy"_s);
    return db::quoteIdentifier(ReportWorkSchema()) + u"."_s + db::quoteIdentifier(table);
}

// Qt tells a null QString from an empty one; this turns the first into the second, so that missing
// texts are stored in one form.
QString StoredText(const QString& s) { return s.isNull() ? u""_s : s; }

QVariantList CashJournalLeadingValues(const TCashJournalRow& r)
{
    return {r.Trideni,
            r.KdyUcPripad,
            StoredText(r.DoklRada),
            StoredText(r.DoklCislo),
            r.Klic,
            StoredText(r.Doklad),
            StoredText(r.DokladS),
            StoredText(r.Agenda),
            StoredText(r.Text),
            StoredText(r.CaFirmaNazev),
            StoredText(r.Druh)};
}

// The sum runs in whole hundredths and is divided only at the end, so 12345 becomes 123.45 without
// adding up rounding errors. The column names are checked against the known list, an empty list
// gives 0 without a query, and the condition may refer to the table as tD.
double SumCashJournalColumns(db::Database& work, const QString& table, const QStringList& columns,
                             const db::SqlBuilder& condition)
{
    QStringList sums;
    for (const QString& c : columns) {
        if (!CashJournalAmountColumns().contains(c))
            throw EAssertionFailed(u"Sloupec peněžního deníku %1 neexistuje"_s.arg(c));
        // A sum over no rows is NULL, and one NULL would turn the whole addition into NULL.
        sums << u"coalesce("_s + SqlHundredthsSum(work, Col("tD", c)) + u", 0)"_s;
    }
    if (sums.isEmpty())
        return 0.0;
    db::SqlBuilder q;
    q.raw(u"select "_s + sums.join(u" + "_s) + u" from "_s).ident(table).raw(u" tD"_s);
    q.where(condition);
    return double(work.scalar(q).toLongLong()) / 100.0;
}

// Looks through the TablesC definitions, then TablesL, matching the stored name without regard to
// case. An unknown table and an unknown field end in the same exception, so a misspelt name shows
// at once instead of giving a zero width.
int CompanyFieldSize(const QString& table, const QString& field)
{
    for (const auto* tables : {&tables::TablesC(), &tables::TablesL()})
        for (const db::TableDef& def : *tables)
            if (def.storedName().compare(table, Qt::CaseInsensitive) == 0)
                if (const db::FieldDef* f = def.field(field))
                    return f->size;
    throw EAssertionFailed(u"Udaj nenalezen"_s);
}

bool CompanyIsVatPayer()
{
    // With no current company, or one of another type, the cast gives null and the answer is no;
    // the journal is then built with the VAT taken as zero.
    const auto* firma = dynamic_cast<const data::TBoFirma*>(data::CurrentFirma());
    return firma && firma->PlatDPH();
}

TReportStart StartReportQuery(TrppInfo& info, const QString& name, bool onWork)
{
    TReportStart start;
    // Without a company database the function returns before creating a query, and callers take
    // the missing query as the sign to stop.
    start.Company = FindReportDatabase(QString());
    if (!start.Company)
        return start;
    TReportRec& report = *info.Report;
    start.Query = CreateReportQuery(name.isEmpty() ? report.Run().SourceName : name, report,
                                    onWork ? ReportWorkDatabase() : *start.Company);
    return start;
}

TCashJournalBuild BuildCashJournalForReport(TReportRec& report, db::Database& company, db::Database& work)
{
    // The table is registered with the run before a stop is reported, so a partly filled table is
    // kept track of too.
    const TCashJournalBuild build = BuildCashJournalTable(company, work, StepRunner(), CompanyIsVatPayer());
    KeepRunTable(report, work, build.Table);
    MarkStoppedBuild(report, build.Complete);
    return build;
}

void KeepRunTable(TReportRec& report, db::Database& work, const QString& table)
{
    // Only a report in preparation takes the table over, together with the database it belongs to;
    // in other cases it is left to the caller.
    if (report.Preparing() && !table.isEmpty())
        report.Run().WorkTables.push_back({&work, table});
}

// Passes its argument through, so a caller can test the result directly. The message and the mark
// come only with a stopped build.
bool MarkStoppedBuild(TReportRec& report, bool complete)
{
    if (!complete) {
        MsgBoxInfo(QString(), u"Byla přerušena příprava dat"_s);
        report.MarkIncomplete();
    }
    return complete;
}

bool OpenCashJournalReportQuery(TrppInfo& info, TAuxQuery& query, const db::SqlBuilder& statement)
{
    SetReportQueryStatement(query, statement);
    // The report's info is filled only after the query has opened, so a failure leaves the data
    // set and its names untouched.
    if (!query.OpenChecked())
        return false;
    info.DataSet = &query;
    info.DataSetNames << query.Name();
    info.Report->CopyFieldFormats(query);
    if (TemplateHooks().LogoAndLabels)
        info.Report->Run().AfterLoadHook = TemplateHooks().LogoAndLabels;
    return true;
}

bool PrepareCashJournalByDateReport(TrppInfo& info)
{
    // Journal lines before closing operations, each by date, then by document number; Klic settles
    // the order of lines that share both.
    return PrepareCashJournalReport(info, {u"Trideni"_s, u"KdyUcPripad"_s, u"DoklCislo"_s, u"Klic"_s});
}

bool PrepareCashJournalBySeriesReport(TrppInfo& info)
{
    // The series comes before the number and the date, so the documents of one series stand
    // together within the journal lines and within the closing operations.
    return PrepareCashJournalReport(info, {u"Trideni"_s, u"DoklRada"_s, u"DoklCislo"_s, u"KdyUcPripad"_s, u"Klic"_s});
}

}  // namespace pelorn::reports::cashjournal
