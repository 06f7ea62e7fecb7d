/*
 * Rows are written straight into the accounting tables, a recount, a full maintenance run or a
 * year-end closing is started on them, and the stored results are read back as text and compared.
 * Maintenance and YearEnd share one set of helpers: AddLine and Insert write without moving a
 * total, Spoil overwrites derived values, and Value, Rows and Derived read them back. As the
 * inserts move no totals, a test that needs correct ones first has to run the recount. TStepItem
 * records the steps of a run in the order they end and can cancel it in a named step. YearEnd
 * builds on the Maintenance fixture with its own chart of accounts and company accounts.
 */
#include "documents/data/DataModC.h"
#include "documents/data/DocumentsTestSupport.h"

#include "admin/data/QGUdrzbaItem.h"
#include "documents/data/QCMaintRecount.h"
#include "reports/data/QRepRun.h"
#include "reports/data/QRepSubledger.h"
#include "data/tables/MakeTables.h"
#include "platform/db/RecordLock.h"

#include <QTemporaryDir>

#include <map>
#include <random>

namespace pelorn::documents {
namespace {

using namespace Qt::Literals::StringLiterals;

// A maintenance item of the data phase alone: the steps it is told of go to
// its protocol lines, "caption" for a step and "caption: line" for each of
// its errors and warnings.
class TStepItem : public admin::TUdrzbaItem {
public:
    // The three handlers work as a chain: the begin handler stores the caption, the end handler
    // writes it to Protocol, and the progress handler compares it with CancelIn. They capture
    // this, so the item must not move while a run may still call them. A test that replaces one of
    // them has to call the old one too, or captions and lines are lost.
    TStepItem() : TUdrzbaItem(u"Firma"_s)
    {
        OnStepBegin = [this](TUdrzbaItem&, const QString& caption) { m_caption = caption; };
        OnStepEnd = [this](TUdrzbaItem&, const QStringList& warnings, const QStringList& errors, const QStringList&,
                           std::int64_t) {
            // The caption is written when a step ends, so Protocol lists steps in the order they
            // finish, each followed by its errors and then its warnings. Critical errors arrive in
            // the unnamed list and are not recorded; tests see failures through ErrorCount as
            // well.
            Protocol << m_caption;
            for (const QStringList* list : {&errors, &warnings})
                for (const QString& line : *list)
                    Protocol << m_caption + u": "_s + line;
        };
        // Returning true asks the run to stop. With CancelIn empty the handler returns false each
        // time, and a step that reports no progress cannot be cancelled this way, because nothing
        // else looks at CancelIn.
        OnStepProgress = [this](TUdrzbaItem&, const QString&, const QString&, int) {
            return !CancelIn.isEmpty() && m_caption == CancelIn;
        };
    }
    QStringList Protocol;
    QString CancelIn;  // the step whose first progress cancels the run

protected:
    // The item hands the run no folder database and no rule modules, so the tests start the data
    // phase themselves by passing the item to Maintain.
    db::Database* FolderDatabase(const QString&) override { return nullptr; }
    std::vector<data::TdmAbs*> RuleModules(const QString&) const override { return {}; }

private:
    QString m_caption;
};

// One journal line written straight into the table.
struct TLine {
    // The MD account comes first, then the D account. The defaults describe a receipt in column 11
    // without VAT that pays nothing, so a test names only what it varies; single-entry cases pass
    // {} for both accounts. An absent dph is stored as null, which is not the same as a VAT of
    // zero.
    TLine(QString ucetMD, QString ucetD, QString druh, QDate date, double celkem, std::optional<double> dph = {},
          QString smerPlatby = u"P"_s, QString typDokladuS = {}, QString sloupec = u"11"_s, QString paysCislo = {})
        : UcetMD(std::move(ucetMD)),
          UcetD(std::move(ucetD)),
          Druh(std::move(druh)),
          Date(date),
          Celkem(celkem),
          DPH(dph),
          SmerPlatby(std::move(smerPlatby)),
          TypDokladuS(std::move(typDokladuS)),
          Sloupec(std::move(sloupec)),
          PaysCislo(std::move(paysCislo))
    {
    }
    QString UcetMD, UcetD, Druh;
    QDate Date;
    double Celkem = 0.0;
    std::optional<double> DPH;
    QString SmerPlatby, TypDokladuS, Sloupec;
    QString PaysCislo;  // pays FV<n>
};

class Maintenance : public test::DocumentsTest {
protected:
    void SetUp() override
    {
        DocumentsTest::SetUp();
        // m_firma and m_shared may be unset after a skipped or failed base SetUp, so nothing below
        // may run in that case.
        if (IsSkipped() || HasFatalFailure())
            return;
        SetFirma({u"SledovaneObdobiOd"_s, u"SledovaneObdobiDo"_s, u"Mena"_s},
                 {QDate(2008, 1, 1), QDate(2008, 12, 31), u"CZK"_s});
        // FV1 income CZK, FV2 income EUR, FV3 expense CZK, FV4 expense EUR.
        AddFourPZ({u"StavUhrad"_s}, {u"N"_s});
        // The services that store the period and recount the accounts refuse without this right,
        // so it is granted both for all companies and for the test company.
        // ServicesRefuseWithoutRightOrWithSharedData takes both away again.
        for (int firmaId : {data::FirmaAll, m_firma->ID()})
            data::CurrentUser->SetRight(firmaId, data::EntityNastaveniFirmy, true, data::RightZmenit);
    }

    QString Table(const QString& name) { return db::quoteIdentifier(m_shared->requireTable(name)); }

    // The line goes in without the posting core, so no turnover, opening balance or payment moves
    // until a recount runs. A payment is marked in two ways at once: Uhrada is set and the paid
    // document is named as series FV with the given number; without PaysCislo both reference
    // fields stay null.
    void AddLine(const TLine& l)
    {
        // The counter is not reset when a test empties the journal, so a number is used once
        // within a test. SqlContributionsEqualTheFunction relies on this, as it finds a line again
        // by DoklCislo alone.
        const QString cislo = QString::number(++m_lines);
        Insert(u"CDENIK.DB"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"Agenda"_s, u"UcetMD"_s, u"UcetD"_s, u"Druh"_s,
                u"KdyUcPripad"_s, u"Celkem"_s, u"DPH"_s, u"SmerPlatby"_s, u"TypDokladuS"_s, u"Sloupec"_s, u"Uhrada"_s,
                u"DoklSRada"_s, u"DoklSCislo"_s},
               {u"ID"_s, cislo, 0, 0, u"ID"_s, l.UcetMD, l.UcetD, l.Druh, l.Date, l.Celkem,
                l.DPH ? QVariant(*l.DPH) : QVariant(), l.SmerPlatby, l.TypDokladuS, l.Sloupec, !l.PaysCislo.isEmpty(),
                l.PaysCislo.isEmpty() ? QVariant() : QVariant(u"FV"_s),
                l.PaysCislo.isEmpty() ? QVariant() : QVariant(l.PaysCislo)});
    }

    // "LROZVRH:311001:ObratMD" and the like: the stored value as text
    // (amounts with two decimals, dates ISO, null as "-").
    QString Value(const QString& path)
    {
        // The path has three parts: table, key and field. LFIRMA has no key column, so its middle
        // part is left empty, as in LFIRMA::SledovaneObdobiOd, and the query runs without a
        // condition. The parts are used by index, so a path with fewer than three breaks the
        // helper.
        const QStringList p = path.split(u':');
        // A table that is not listed here makes keys.at throw. CPZ is searched by the document
        // number without its series, so a test must not store two receivables or payables with the
        // same number if it wants to read them through this helper.
        const std::map<QString, QString> keys{{u"LROZVRH"_s, u"Ucet"_s},
                                              {u"LDRUHY"_s, u"Druh"_s},
                                              {u"LSLOUPCE"_s, u"Sloupec"_s},
                                              {u"CPZ"_s, u"DoklSCislo"_s},
                                              {u"LFIRMA"_s, QString()}};
        const QString key = keys.at(p[0]);
        const QVariant v = Scalar(
            u"select %1 from %2%3"_s.arg(db::quoteIdentifier(p[2]), Table(p[0] + u".DB"_s),
                                         key.isEmpty() ? QString() : u" where %1 = ?"_s.arg(db::quoteIdentifier(key))),
            key.isEmpty() ? QVariantList{} : QVariantList{p[1]});
        if (v.isNull())
            return u"-"_s;
        // The kind of value is told by the field's name. A date field that begins with none of
        // these prefixes would fall through to the number branch and read as 0.00.
        if (p[2].startsWith(u"Datum"_s) || p[2].startsWith(u"Sledovane"_s) || p[2].startsWith(u"Kdy"_s) ||
            p[2].startsWith(u"UcetniObdobi"_s))
            return v.toString().left(10);
        if (p[2] == u"PocetAU"_s || p[2] == u"StavUhrad"_s || p[2] == u"Uctovano"_s)
            return v.toString();
        return QString::number(v.toDouble(), 'f', 2);
    }

    // Every value the journal derives, one line each: keys and dates as
    // stored, amounts with two decimals (none stored reads 0.00).
    std::string Derived()
    {
        QStringList out;
        // Texts are selected before amounts and the index separates them, so for LROZVRH columns 0
        // and 1 are printed as text and columns 2 to 5 as amounts. A null text becomes a dash. A
        // change smaller than half a hundredth may not show in the result.
        const auto read = [&](const QString& table, const QStringList& texts, const QStringList& amounts) {
            db::SqlBuilder q;
            q.raw(u"select "_s).identList(texts + amounts).raw(u" from "_s).ident(m_shared->requireTable(table));
            // The first column alone decides the order. For CPZ that is the document number, which
            // tells the four rows of the fixture apart.
            q.raw(u" order by 1"_s);
            db::Statement st = m_shared->prepare(q);
            while (st.next()) {
                QStringList row;
                for (int i = 0; i < st.columnCount(); ++i)
                    row << (i >= texts.size() ? QString::number(st.real(i), 'f', 2)
                            : st.isNull(i)    ? u"-"_s
                                              : st.text(i).left(10));
                out << row.join(u' ');
            }
        };
        read(u"LROZVRH.DB"_s, {u"Ucet"_s, u"PocetAU"_s}, {u"PSMD"_s, u"PSD"_s, u"ObratMD"_s, u"ObratD"_s});
        read(u"LDRUHY.DB"_s, {u"Druh"_s}, {u"Obrat"_s});
        read(u"LSLOUPCE.DB"_s, {u"Sloupec"_s}, {u"Obrat"_s});
        read(u"CPZ.DB"_s, {u"DoklSCislo"_s, u"DatumPrvniUhrady"_s, u"DatumPoslUhrady"_s, u"StavUhrad"_s},
             {u"Uhrazeno"_s, u"UhrazVlastni"_s});
        return out.join(u'\n').toStdString();
    }

    // Every derived value of the journal spoilt, as a crash or a bug could
    // leave it.
    void Spoil()
    {
        // The chart is spoilt only for double entry, the kind of books whose run has the chart's
        // steps. Derived reads the chart for every kind, so under single entry the comparison also
        // shows that its values were not disturbed.
        if (m_ledger->IsDoubleEntry())
            m_shared->exec(
                u"update %1 set \"PSMD\" = 7, \"PSD\" = 7, \"ObratMD\" = 7, \"ObratD\" = 7, "
                "\"PocetAU\" = 9"_s.arg(Table(u"LROZVRH.DB"_s)));
        for (const QString& t : {u"LDRUHY.DB"_s, u"LSLOUPCE.DB"_s})
            m_shared->exec(u"update %1 set \"Obrat\" = 7"_s.arg(Table(t)));
        m_shared->exec(
            u"update %1 set \"Uhrazeno\" = 7, \"UhrazVlastni\" = 7, \"DatumPrvniUhrady\" = ?, "
            "\"StavUhrad\" = 'X'"_s.arg(Table(u"CPZ.DB"_s)),
            {QDate(2001, 1, 1)});
        // Neither month 13 nor year 1 can come from the dates used here. Derived does not read
        // these two fields, so tests look for leftovers of them with a query of their own.
        m_shared->exec(u"update %1 set \"Mesic\" = 13, \"Rok\" = 1"_s.arg(Table(u"CDENIK.DB"_s)));
    }

    // The rows of a query, one line each: amounts with two decimals,
    // dates as dates, null as "-".
    QStringList Rows(const QString& sql)
    {
        QStringList out;
        db::Statement st = m_shared->prepare(sql);
        while (st.next()) {
            QStringList row;
            for (int i = 0; i < st.columnCount(); ++i) {
                const QString text = st.text(i);
                // Dates are recognised by their shape: at least ten characters with hyphens at
                // positions 4 and 7. A value such as 2008-05-05 followed by a time is cut to
                // 2008-05-05, which makes the result independent of how an engine writes the time.
                const bool date = text.size() >= 10 && text[4] == u'-' && text[7] == u'-';
                row << (st.isNull(i)                                ? u"-"_s
                        : st.kind(i) == db::driver::ValueKind::Real ? QString::number(st.real(i), 'f', 2)
                        : date                                      ? text.left(10)
                                                                    : text);
            }
            out << row.join(u' ');
        }
        return out;
    }
    int m_lines = 0;
};

// --- the recount's rules ---------------------------------------------------------------------------

struct TRuleCase {
    const char* Name;
    const char* Kind;  // "P" double entry, "F" single entry
    // An invalid date means that the period has no bound on that side; it is stored as null in the
    // company's row.
    QDate Od, Do;
    std::vector<TLine> Lines;
    // Pairs of a path as Value reads it and the text it must return. Values a case does not name
    // are not checked in it.
    std::vector<std::pair<const char*, const char*>> Expected;
};

// Each case sets the kind of books and the period, replaces the journal, spoils the derived values
// and then calls the recount itself, without the steps of a maintenance run. A value of 7 in the
// result would mean that the recount had not written that field.
TEST_P(Maintenance, RecountRules)
{
    const QDate march(2008, 3, 10), later(2009, 2, 1), earlier(2007, 12, 31);
    // The period rules, in numbers: with 2008 monitored, 20 dated 31 December 2007 becomes an
    // opening balance of 311001, 30 dated February 2009 counts nowhere, and 70 of kind PS dated
    // February 2009 is still an opening balance. Two credit notes of 121 with VAT 21 give -284 in
    // column 11, that is -121 - 21 = -142 twice. FV1 is paid 500 and refunded 40, which leaves
    // 460, and the refund's date of 1 June becomes the last payment date.
    const std::vector<TRuleCase> cases = {
        {"no monitored period: every other kind a turnover, DruhPS an opening balance",
         "P",
         {},
         {},
         {{u"311001"_s, u"604000"_s, u"PR"_s, march, 100.0}, {u"211000"_s, u"431000"_s, u"PS"_s, later, 50.0}},
         {{"LROZVRH:311001:ObratMD", "100.00"},
          {"LROZVRH:604000:ObratD", "100.00"},
          {"LROZVRH:311001:PSMD", "0.00"},
          {"LROZVRH:211000:PSMD", "50.00"},
          {"LROZVRH:431000:PSD", "50.00"},
          {"LROZVRH:211000:ObratMD", "0.00"},
          {"LDRUHY:PR:Obrat", "100.00"},
          {"LDRUHY:PS:Obrat", "0.00"}}},
        {"DruhPS after the period still an opening balance; another kind after it counts nowhere; before it an "
         "opening balance",
         "P",
         QDate(2008, 1, 1),
         QDate(2008, 12, 31),
         {{u"211000"_s, u"431000"_s, u"PS"_s, later, 70.0},
          {u"311001"_s, u"604000"_s, u"PR"_s, later, 30.0},
          {u"311001"_s, u"604000"_s, u"PR"_s, earlier, 20.0}},
         {{"LROZVRH:211000:PSMD", "70.00"},
          {"LROZVRH:311001:PSMD", "20.00"},
          {"LROZVRH:311001:ObratMD", "0.00"},
          {"LROZVRH:604000:PSD", "20.00"},
          {"LDRUHY:PR:Obrat", "0.00"}}},
        {"a line whose account is missing changes the other side only",
         "P",
         {},
         {},
         {{u"999999"_s, u"604000"_s, u"PR"_s, march, 40.0}},
         {{"LROZVRH:604000:ObratD", "40.00"}, {"LROZVRH:311001:ObratMD", "0.00"}, {"LDRUHY:PR:Obrat", "40.00"}}},
        {"a chart with analytics: the synthetic row holds their sums and their number",
         "P",
         {},
         {},
         {{u"311001"_s, u"604000"_s, u"PR"_s, march, 100.004}, {u"311002"_s, u"604000"_s, u"PS"_s, march, 1.005}},
         {{"LROZVRH:311:ObratMD", "100.00"},
          {"LROZVRH:311:PSMD", "1.01"},
          {"LROZVRH:311:PocetAU", "2"},
          {"LROZVRH:604000:PocetAU", "0"},
          {"LROZVRH:604000:ObratD", "100.00"}}},
        {"single-entry VAT payer: a receipt of 121 with VAT 21",
         "F",
         {},
         {},
         {{{}, {}, u"PR"_s, march, 121.0, 21.0, u"P"_s}},
         {{"LSLOUPCE:11:Obrat", "100.00"}, {"LSLOUPCE:18:Obrat", "21.00"}, {"LSLOUPCE:25:Obrat", "0.00"}}},
        {"single-entry VAT payer: an expense of 121 with VAT 21",
         "F",
         {},
         {},
         {{{}, {}, u"PR"_s, march, 121.0, 21.0, u"V"_s}},
         {{"LSLOUPCE:11:Obrat", "100.00"}, {"LSLOUPCE:18:Obrat", "0.00"}, {"LSLOUPCE:25:Obrat", "21.00"}}},
        {"single-entry VAT payer: credit notes swap the VAT columns and count the column negative",
         "F",
         {},
         {},
         {{{}, {}, u"PR"_s, march, 121.0, 21.0, u"P"_s, u"D"_s}, {{}, {}, u"PR"_s, march, 121.0, 21.0, u"V"_s, u"D"_s}},
         {{"LSLOUPCE:11:Obrat", "-284.00"}, {"LSLOUPCE:18:Obrat", "21.00"}, {"LSLOUPCE:25:Obrat", "21.00"}}},
        {"payments: a foreign-currency receivable moves UhrazVlastni and the dates, a refund subtracts",
         "P",
         {},
         {},
         {{u"211000"_s, u"311001"_s, u"PR"_s, QDate(2008, 5, 5), 300.0, {}, u"P"_s, {}, u"11"_s, u"2"_s},
          {u"211000"_s, u"311001"_s, u"PR"_s, QDate(2008, 2, 1), 500.0, {}, u"P"_s, {}, u"11"_s, u"1"_s},
          {u"311001"_s, u"211000"_s, u"PR"_s, QDate(2008, 6, 1), 40.0, {}, u"V"_s, {}, u"11"_s, u"1"_s}},
         {{"CPZ:2:UhrazVlastni", "300.00"},
          {"CPZ:2:Uhrazeno", "0.00"},
          {"CPZ:2:DatumPrvniUhrady", "2008-05-05"},
          {"CPZ:2:DatumPoslUhrady", "2008-05-05"},
          {"CPZ:1:Uhrazeno", "460.00"},
          {"CPZ:1:UhrazVlastni", "460.00"},
          {"CPZ:1:DatumPrvniUhrady", "2008-02-01"},
          {"CPZ:1:DatumPoslUhrady", "2008-06-01"},
          {"CPZ:1:StavUhrad", "C"},
          {"CPZ:3:StavUhrad", "N"}}},
    };
    // A second account under 311 beside 311001, so that the synthetic row has two accounts to sum.
    // In the case with analytics, 1.005 must become 1.01 although its binary value lies just below
    // the half, while 100.004 becomes 100.00. The row stays for all cases, since they share one
    // chart.
    Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"TypUctu"_s}, {u"311002"_s, u"A"_s});
    for (const TRuleCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The kind has to be set before JournalSettings is read below, as the settings carry the
        // kind of books to the recount.
        m_ledger->SetFirmaKind(QString::fromLatin1(c.Kind));
        SetFirma({u"SledovaneObdobiOd"_s, u"SledovaneObdobiDo"_s},
                 {c.Od.isValid() ? QVariant(c.Od) : QVariant(), c.Do.isValid() ? QVariant(c.Do) : QVariant()});
        m_shared->exec(u"delete from %1"_s.arg(Table(u"CDENIK.DB"_s)));
        for (const TLine& l : c.Lines)
            AddLine(l);
        // Spoiling comes after the inserts, so the new journal lines also get month 13 and year 1
        // and the last check of the loop covers them.
        Spoil();
        ASSERT_TRUE(RecountJournalTotals(*m_shared, m_documents->JournalSettings(), {}));
        for (const auto& [path, expected] : c.Expected)
            EXPECT_EQ(Value(QString::fromLatin1(path)), QString::fromLatin1(expected)) << path;
        // No total shows whether month and year were rewritten, so rows that still hold either
        // spoilt value are counted.
        EXPECT_EQ(
            Scalar(u"select count(*) from %1 where \"Mesic\" = 13 or \"Rok\" = 1"_s.arg(Table(u"CDENIK.DB"_s))).toInt(),
            0);
    }
}

// The SQL classes every line as the contribution function does, to the
// hundredth, also for amounts on a half and dates on the bounds.
TEST_P(Maintenance, SqlContributionsEqualTheFunction)
{
    // The fixed seed repeats the same draws on each run. No expected amounts are written down:
    // both sides are computed from the stored lines, so any line that can be stored is a valid
    // case.
    std::mt19937 rng(20081231u);
    const auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    // Both bounds, the day outside each, a day in the middle and an invalid date, which stands for
    // a line without a date.
    const QDate dates[] = {QDate(2007, 12, 31), QDate(2008, 1, 1), QDate(2008, 7, 15),
                           QDate(2008, 12, 31), QDate(2009, 1, 1), QDate()};
    // Values such as 1.005 and 2.675 have no exact binary form, and the negative ones test the
    // rounding of halves on the other side of zero. A whole number of up to 999 is added or
    // subtracted below, which moves the binary error while the fraction stays near the half.
    const double amounts[] = {1.005, 2.675, -1.005, 0.004, 100.0, 123456.785, -0.015, 0.0};
    for (int i = 0; i < 300; ++i) {
        // About a third of the lines are of kind PS. Of the rest one in five has an empty kind and
        // the others are PR, so the rule for a line without a kind is met as well.
        TLine l{u"311001"_s, u"604000"_s,
                pick(3) == 0   ? u"PS"_s
                : pick(5) == 0 ? QString()
                               : u"PR"_s,
                dates[pick(6)], amounts[pick(8)] + pick(1000) * (pick(2) ? 1 : -1)};
        // Half of the lines keep a null VAT, so SQL arithmetic with null has to agree with the
        // optional value in the function.
        if (pick(2))
            l.DPH = amounts[pick(8)];
        // A third of the lines are expenses, about a sixth have no direction and half are
        // receipts. A third are also marked D, so credit notes meet each direction, the empty one
        // included.
        l.SmerPlatby = pick(3) == 0 ? u"V"_s : pick(4) == 0 ? QString() : u"P"_s;
        l.TypDokladuS = pick(3) == 0 ? u"D"_s : QString();
        AddLine(l);
    }
    for (const char* kind : {"P", "F", "H"}) {
        m_ledger->SetFirmaKind(QString::fromLatin1(kind));
        // No bounds, both bounds, and a start without an end. The last one shows that each bound
        // is treated as open on its own.
        for (const auto& [od, doDate] : {std::pair{QDate(), QDate()}, std::pair{QDate(2008, 1, 1), QDate(2008, 12, 31)},
                                         std::pair{QDate(2008, 1, 1), QDate()}}) {
            // The bounds are changed only in this copy, not in the company's row. The SQL text and
            // the function receive the same object, so they cannot work with different periods.
            TJournalSettings settings = m_documents->JournalSettings();
            settings.SledovaneOd = od;
            settings.SledovaneDo = doDate;
            db::Statement sql = m_shared->prepare(JournalContributionsSql(*m_shared, settings));
            int rows = 0;
            while (sql.next()) {
                ++rows;
                // The source line is read again by its number, which the SQL returns in column 1.
                // Columns are counted from zero here, while the placeholder in bind is counted
                // from one.
                db::Statement st = m_shared->prepare(JournalLineSelect(u"\"DoklCislo\" = ?"_s));
                st.bind(1, sql.text(1));
                ASSERT_TRUE(st.next());
                const TJournalLine line = ReadJournalLine(st);
                const TJournalLineAmounts a = ComputeJournalLineAmounts(line, settings, {});
                const QString trace = u"%1 %2 %3 %4"_s.arg(kind)
                                          .arg(sql.text(1))
                                          .arg(line.Celkem, 0, 'f', 6)
                                          .arg(line.KdyUcPripad.toString(Qt::ISODate));
                // The amounts are compared as whole numbers, so there is no tolerance: a
                // difference of one unit in the rounding fails.
                EXPECT_EQ(sql.int64(4), a.CastkaPS) << trace.toStdString();
                EXPECT_EQ(sql.int64(5), a.CastkaObrat) << trace.toStdString();
                // The column amount without VAT has no meaning for double entry, so it is compared
                // for the other kinds only. The VAT amount and its column are compared just where
                // IsSingleEntry holds.
                if (!settings.IsDoubleEntry()) {
                    EXPECT_EQ(sql.int64(6), a.CastkaMinusDPH) << trace.toStdString();
                }
                if (settings.IsSingleEntry()) {
                    EXPECT_EQ(sql.int64(7), a.CastkaDPH) << trace.toStdString();
                    EXPECT_EQ(sql.text(8), a.SloupecDPH) << trace.toStdString();
                }
            }
            // Without this count an SQL text that left out lines, for example those without a date
            // or a kind, would pass, because the loop above checks only the rows it receives.
            EXPECT_EQ(rows, 300);
        }
    }
}

// --- the run ------------------------------------------------------------------------------------------------

// After work through the posting core, the maintenance rebuilds every
// derived value exactly as the incremental path left it, from values
// spoilt meanwhile; a second run changes nothing. (A household's journal is
// written anew from its documents by every maintenance: its case is
// HouseholdJournalIsWrittenAnew.)
TEST_P(Maintenance, FullRecountEqualsIncrementalPosting)
{
    // Each kind empties the journal and recounts before it posts, so the second one does not start
    // with the totals of the first.
    for (const char* kind : {"P", "F"}) {
        SCOPED_TRACE(kind);
        m_ledger->SetFirmaKind(QString::fromLatin1(kind));
        m_shared->exec(u"delete from %1"_s.arg(Table(u"CDENIK.DB"_s)));
        ASSERT_TRUE(RecountJournalTotals(*m_shared, m_documents->JournalSettings(), {}));
        // The seed depends on the kind: the letter P has the code 80 and gives 87, F has 70 and
        // gives 77. The two histories therefore differ, and both repeat on each run.
        std::mt19937 rng(7u + static_cast<unsigned>(kind[0]));
        const auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        const QDate dates[] = {QDate(2007, 12, 31), QDate(2008, 1, 1), QDate(2008, 7, 15), QDate(2009, 1, 1)};
        for (int i = 0; i < 30; ++i) {
            // Document numbers are built from the kind so that they do not meet: P gives 1500 to
            // 1529 and F gives 500 to 529. Sale supplies a complete posting, whose amounts,
            // accounts and dates are replaced below.
            TJournalPosting p = Sale(QString::number(100 * (kind[0] - 'A') + i), 0.0, 0.0);
            p.KdyUcPripad = dates[pick(4)];
            p.Druh = pick(4) == 0 ? u"PS"_s : u"PR"_s;
            p.SmerPlatby = pick(2) ? u"P"_s : u"V"_s;
            // From 0.01 to 5000.00, and in half of the cases 0.004 more. The extra part rounds
            // away in a single line but would add up if totals were kept unrounded: 25 such lines
            // make 0.10.
            p.Celkem = std::uniform_int_distribution<int>(1, 500000)(rng) / 100.0 + 0.004 * pick(2);
            // Sixteen per cent of the amount, rounded to the hundredth: for 250.00 it is 4000 /
            // 100 = 40.00. DPH must take the same value, as this is the posting's only VAT amount
            // set here.
            p.DPHz = pick(2) ? std::round(p.Celkem * 16.0) / 100.0 : 0.0;
            p.DPH = p.DPHz;
            p.UcetMD = pick(2) ? u"311001"_s : u"211000"_s;
            p.Sloupec = u"11"_s;
            p.Uhrada = pick(2) == 0;
            // The payment goes to one of FV1 to FV4, so receivables and payables in both
            // currencies are met. The direction was drawn before and may not suit the paid
            // document, in which case the line is a refund.
            if (p.Uhrada) {
                p.DoklSRada = u"FV"_s;
                p.DoklSCislo = QString::number(1 + pick(4));
                p.TypDokladuS = pick(4) == 0 ? u"D"_s : QString();
            }
            // Double entry posts the whole document and single entry one line; each kind has its
            // own entry point. The message boxes' texts are shown if the posting was not written.
            const TPostResult r = m_ledger->IsDoubleEntry() ? m_documents->PostDocumentToJournal(p)
                                                            : m_documents->PostSingleLineToJournal(p);
            ASSERT_EQ(r, TPostResult::Written) << m_boxes.texts.join(u"\n"_s).toStdString();
        }
        // The states the incremental path leaves are the recount's.
        RecomputeAllPaymentStates(*m_shared);
        // The snapshot follows the recomputing of payment states, so that StavUhrad is compared
        // with a state set by the same rule as in the maintenance.
        const std::string incremental = Derived();
        Spoil();
        TStepItem item;
        m_documents->Maintain(&item);
        EXPECT_EQ(Derived(), incremental);
        EXPECT_EQ(item.ErrorCount, 0) << item.Protocol.join(u"\n"_s).toStdString();
        // Derived leaves the month out, so a journal row that kept the spoilt 13 is looked for
        // separately.
        EXPECT_EQ(Scalar(u"select count(*) from %1 where \"Mesic\" = 13"_s.arg(Table(u"CDENIK.DB"_s))).toInt(), 0);
        TStepItem again;
        m_documents->Maintain(&again);
        EXPECT_EQ(Derived(), incremental);
    }
}

// Three runs over one set of data. The line of 100 is counted and the line of 55 is not, so the
// turnover of 311001 tells what happened: 100 after a run that was stopped, 155 after one that
// went through.
TEST_P(Maintenance, RunControl)
{
    AddLine({u"311001"_s, u"604000"_s, u"PR"_s, QDate(2008, 3, 10), 100.0});
    ASSERT_TRUE(RecountJournalTotals(*m_shared, m_documents->JournalSettings(), {}));
    const std::string before = Derived();
    const QString journal = m_ledger->JournalCaption();
    AddLine({u"311001"_s, u"604000"_s, u"PR"_s, QDate(2008, 4, 10), 55.0});
    {
        // A cancel in the journal's recount rolls it back, runs no later
        // step and still runs the finish.
        TStepItem item;
        // The caption without a suffix is that of the step that adds the journal's lines, so the
        // run is stopped after earlier steps have already changed totals. The option to check
        // records is on as well, to show that no check step follows a cancelled run.
        item.CancelIn = journal;
        item.Options.CheckRecords = true;
        m_documents->Maintain(&item);
        EXPECT_EQ(Derived(), before);
        // The size is asserted before mid is called with size minus 2. The last two entries are
        // the cancelled step itself and the finish.
        ASSERT_GE(item.Protocol.size(), 3);
        EXPECT_EQ(item.Protocol.first(), u"Inicializace údržby účetnictví"_s);
        EXPECT_EQ(item.Protocol.mid(item.Protocol.size() - 2),
                  (QStringList{journal, u"Dokončení údržby účetnictví"_s}));
        EXPECT_FALSE(m_documents->taDenik.InBatch());
        EXPECT_TRUE(m_ledger->CheckPeriod() == m_ledger->CheckPeriod());
    }
    {
        // A failed preparation stops the phase with its line; nothing is
        // rebuilt and every table leaves the batch.
        ASSERT_TRUE(m_documents->taPrevPrik.OpenForBatch(false));
        TStepItem item;
        m_documents->Maintain(&item);
        // Released before the checks, because the full run at the end of this test needs to
        // prepare the same table.
        m_documents->taPrevPrik.CloseForBatch();
        EXPECT_EQ(Derived(), before);
        ASSERT_GE(item.Protocol.size(), 2);
        // The three lines are the first step's caption, its error and the caption of the finish,
        // which shows that nothing ran between them.
        EXPECT_EQ(item.Protocol.size(), 3) << item.Protocol.join(u"\n"_s).toStdString();
        EXPECT_TRUE(item.Protocol[1].startsWith(u"Inicializace údržby účetnictví: "_s))
            << item.Protocol[1].toStdString();
        EXPECT_EQ(item.Protocol.back(), u"Dokončení údržby účetnictví"_s);
        EXPECT_EQ(item.ErrorCount, 1);
        EXPECT_FALSE(m_documents->taDenik.InBatch());
        // The chart must be open again after the failed preparation, as the ledger's later work
        // reads it.
        EXPECT_TRUE(m_ledger->taRozvrh.Active());
    }
    {
        // A full run: the new line counted.
        TStepItem item;
        m_documents->Maintain(&item);
        // Sixteen captions and no line of error or warning, the same number of steps that
        // StepsFollowTheBooksAndTheRepostOption lists for double entry without re-posting.
        EXPECT_EQ(item.Protocol.size(), 16) << item.Protocol.join(u"\n"_s).toStdString();
        // The counted 100 and the 55 added afterwards.
        EXPECT_EQ(Value(u"LROZVRH:311001:ObratMD"_s), u"155.00"_s);
        EXPECT_EQ(Scalar(u"select count(*) from %1"_s.arg(Table(u"CPZZ.DB"_s))).toInt(), 4);
    }
}

// The steps the protocol shows, in their order, by the kind of books and
// the re-post option.
TEST_P(Maintenance, StepsFollowTheBooksAndTheRepostOption)
{
    // The expected list is put together by the same conditions the run should follow, so the
    // number of steps differs: 16 for double entry, 17 with re-posting, 15 for single entry and 16
    // for a household. Comparing whole lists checks the order and also that no step wrote an error
    // or a warning.
    struct TCase {
        const char* Kind;
        bool Repost;
    };
    for (const TCase c : {TCase{"P", false}, TCase{"P", true}, TCase{"F", false}, TCase{"H", false}}) {
        SCOPED_TRACE(std::string(c.Kind) + (c.Repost ? " re-post" : ""));
        m_ledger->SetFirmaKind(QString::fromLatin1(c.Kind));
        const QString kind(QString::fromLatin1(c.Kind));
        const QString pz = m_ledger->PZCaption();
        const QString journal = m_ledger->JournalCaption();
        QStringList expected{u"Inicializace údržby účetnictví"_s, u"Inicializace seznamů"_s};
        // The preparation of re-posting comes before all steps that rebuild documents, right after
        // the lists are initialised.
        if (c.Repost)
            expected << journal + u" - příprava zaúčtování"_s;
        expected << pz + u" - příprava"_s << u"Dokladové řady - příprava"_s;
        // A household has this step without the option, because its journal is rewritten by each
        // run.
        if (kind == u"H"_s)
            expected << journal + u" - příprava"_s;
        expected << pz + u" - příprava aktualizace úhrad"_s << pz + u" - aktualizace z faktur"_s
                 << m_ledger->CashCaption() << u"Položky bankovních výpisů"_s << u"Bankovní výpisy"_s
                 << u"Interní doklady"_s << u"Příkazy k úhradě"_s;
        // Double entry has the chart prepared before the journal and the accounts updated after
        // it. The other kinds have one step after the journal, for the columns.
        if (kind == u"P"_s)
            expected << u"Inicializace účtového rozvrhu"_s << journal << u"Aktualizace účtů"_s;
        else
            expected << journal << m_ledger->ColumnsCaption();
        expected << pz + u" - aktualizace úhrad"_s << u"Dokončení údržby účetnictví"_s;
        TStepItem item;
        item.Options.Repost = c.Repost;
        m_documents->Maintain(&item);
        EXPECT_EQ(item.Protocol, expected);
        EXPECT_EQ(item.ErrorCount, 0);
    }
}

// A stop in any step before the journal's lines are added again leaves
// every total as it was, though earlier steps had zeroed them; a step that
// fails undoes only its own part and the run goes on.
TEST_P(Maintenance, StoppedRunLeavesTheTotalsAndAFailedStepOnlyItsOwnPart)
{
    AddLine({u"311001"_s, u"604000"_s, u"PR"_s, QDate(2008, 3, 10), 100.0});
    // A marker row: no document belongs to series ZZ, so a rebuild that is kept must bring its 9
    // down to 0. While the 9 is still there, the change to the series was undone.
    Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"Prijem"_s}, {u"ZZ"_s, 9.0});
    // The baseline: the line of 100 is counted and the stops below have to preserve exactly this
    // state.
    ASSERT_TRUE(RecountJournalTotals(*m_shared, m_documents->JournalSettings(), {}));
    const std::string before = Derived();
    const QString series = u"select \"Prijem\" from %1 where \"Rada\" = 'ZZ'"_s.arg(Table(u"LDOKLADY.DB"_s));
    const QString pz = m_ledger->PZCaption();
    // Five steps of a double-entry run, from the second step to the update of the accounts. All
    // stops work on the same database, so a stop that left a change behind would also disturb the
    // ones after it.
    for (const QString& stop :
         {u"Inicializace seznamů"_s, u"Dokladové řady - příprava"_s, pz + u" - příprava aktualizace úhrad"_s,
          u"Inicializace účtového rozvrhu"_s, u"Aktualizace účtů"_s}) {
        SCOPED_TRACE(stop.toStdString());
        TStepItem item;
        item.CancelIn = stop;
        m_documents->Maintain(&item);
        EXPECT_EQ(Derived(), before);
        EXPECT_EQ(Scalar(series).toDouble(), 9.0);
        // The step that was cancelled is followed directly by the finish, so none of the steps in
        // between ran.
        EXPECT_EQ(item.Protocol.mid(item.Protocol.size() - 2), (QStringList{stop, u"Dokončení údržby účetnictví"_s}));
        EXPECT_FALSE(m_documents->taDenik.InBatch());
    }
    // The last step fails: its line in the protocol, the other steps kept.
    AddLine({u"311001"_s, u"604000"_s, u"PR"_s, QDate(2008, 4, 10), 55.0});
    // Without this table the last rebuilding step cannot succeed, while the steps before it do not
    // depend on it.
    m_shared->exec(u"drop table %1"_s.arg(Table(u"CPZZ.DB"_s)));
    TStepItem item;
    m_documents->Maintain(&item);
    EXPECT_EQ(item.ErrorCount, 1);
    // The end of the protocol is read backwards: the finish is last, before it the error line, and
    // before that the caption of the failed step. value returns an empty text for an index outside
    // the list, so a short protocol fails the comparison and does not stop the program.
    EXPECT_EQ(item.Protocol.value(item.Protocol.size() - 3), pz + u" - aktualizace úhrad"_s);
    EXPECT_TRUE(item.Protocol.value(item.Protocol.size() - 2).startsWith(pz + u" - aktualizace úhrad: "_s))
        << item.Protocol.join(u"\n"_s).toStdString();
    // The work of the earlier steps survives the failed one: 100 + 55 = 155, and the marker series
    // has lost its 9.
    EXPECT_EQ(Value(u"LROZVRH:311001:ObratMD"_s), u"155.00"_s);
    EXPECT_EQ(Scalar(series).toDouble(), 0.0);
}

// A module of the company item that writes journal lines in its own data
// phase, as the invoices' re-posting does, without moving any turnover.
class TLateJournalModule : public data::TdmAbs {
public:
    explicit TLateJournalModule(std::function<void()> write) : m_write(std::move(write)) {}
    QString ClassName() const override { return u"TdmLate"_s; }
    // The module's whole maintenance is the function it was given, so a test decides what is
    // written at the point where the company item calls this module.
    void RunMaintenance() override { m_write(); }

private:
    std::function<void()> m_write;
};

// The company item's data phase runs the accounting one before the
// invoicing one; the turnovers are recounted once more at its end, so the
// lines that module wrote count.
class TFirmaItemDataPhase : public admin::TUdrzbaFirmaItem {
public:
    using TUdrzbaFirmaItem::TUdrzbaFirmaItem;
    // Opens the protected data steps to the test, so that they can be run on their own.
    void RunData() { RunDataSteps(); }
};

TEST_P(Maintenance, TurnoversCountLinesWrittenByLaterModules)
{
    AddLine({u"311001"_s, u"604000"_s, u"PR"_s, QDate(2008, 3, 10), 100.0});
    // The line of 20 is written by AddLine and moves no total. It can reach the turnovers only
    // through a recount that runs after this module.
    TLateJournalModule invoicing([&] { AddLine({u"311001"_s, u"604000"_s, u"PR"_s, QDate(2008, 4, 10), 20.0}); });
    admin::TUdrzbaEnvironment& env = admin::UdrzbaEnvironment();
    // The environment is shared by the whole program and the function set below refers to local
    // variables of this test. It must be put back before they go out of scope, or a later test
    // would call into objects that no longer exist.
    const auto savedModules = env.CompanyModules;
    // The letters pair each module with its option, ModuleC and ModuleS, which are both switched
    // on below.
    env.CompanyModules = [&] {
        return std::vector<std::pair<char, data::TdmAbs*>>{{'C', m_documents.get()}, {'S', &invoicing}};
    };
    QTemporaryDir dir;
    TFirmaItemDataPhase item(m_firma->ID(), u"Firma"_s, dir.path(), dir.path());
    item.Options.ModuleC = true;
    item.Options.ModuleS = true;
    item.RunData();
    env.CompanyModules = savedModules;
    EXPECT_EQ(item.ErrorCount, 0);
    // The accounting phase alone would give 100; the line written afterwards makes it 120. The
    // kind's turnover must show the same, so the last recount covers more than the accounts.
    EXPECT_EQ(Value(u"LROZVRH:311001:ObratMD"_s), u"120.00"_s);
    EXPECT_EQ(Value(u"LDRUHY:PR:Obrat"_s), u"120.00"_s);
}

// The checks of every record after a run that went through: a journal
// line's finding with its designation in front; a table without records
// gives its step and no line; without the option no check step runs.
TEST_P(Maintenance, ConsistencyChecksWriteTheProtocol)
{
    // The line names account 999999, which the chart does not contain, so the checks have
    // something to report. It is inserted directly because the aim is a stored line that breaks a
    // rule.
    Insert(u"CDENIK.DB"_s,
           {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"Agenda"_s, u"Doklad"_s, u"UcetMD"_s, u"UcetD"_s,
            u"Druh"_s, u"KdyUcPripad"_s, u"Celkem"_s},
           {u"ID"_s, u"77"_s, 0, 0, u"ID"_s, u"ID77"_s, u"999999"_s, u"604000"_s, u"PR"_s, QDate(2008, 3, 1), 10.0});
    m_shared->exec(u"delete from %1"_s.arg(Table(u"CPZ.DB"_s)));
    const QString pzChecks = m_ledger->PZCaption() + u" - kontroly"_s;
    const QString journalChecks = m_ledger->JournalCaption() + u" - kontroly"_s;
    {
        // The option is off here, so the wrong line must not be noticed. The finding is expected
        // only from the second run.
        TStepItem item;
        m_documents->Maintain(&item);
        EXPECT_FALSE(item.Protocol.contains(pzChecks));
        EXPECT_FALSE(item.Protocol.contains(journalChecks));
    }
    TStepItem item;
    item.Options.CheckRecords = true;
    int levelBefore = -1;
    // The old handler is copied into the new one and called first, since it stores the caption on
    // which Protocol depends. The level is noted when the check of receivables begins, before any
    // check with findings has run.
    item.OnStepBegin = [&, recordCaption = item.OnStepBegin](admin::TUdrzbaItem& i, const QString& caption) {
        recordCaption(i, caption);
        if (caption == pzChecks)
            levelBefore = i.DataLevel;
    };
    m_documents->Maintain(&item);
    // indexOf looks for the exact caption, so a line with a finding, which continues after the
    // caption, is not taken for the step.
    const qsizetype pz = item.Protocol.indexOf(pzChecks);
    ASSERT_GE(pz, 0) << item.Protocol.join(u"\n"_s).toStdString();
    // The next entry is already the journal's check, so the empty table of receivables wrote no
    // line. What follows belongs to the journal's check up to the end of the protocol.
    EXPECT_EQ(item.Protocol.value(pz + 1), journalChecks);
    const QStringList lines = item.Protocol.mid(pz + 2);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), journalChecks +
                                 u": ID77: Účet 999999 není v účtovém rozvrhu. Opravte účet nebo jej "
                                 "doplňte do účtového rozvrhu."_s);
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith(journalChecks + u": ID77: "_s)) << line.toStdString();
    // The run itself and the check of the empty table leave the level at 0; the finding in the
    // journal then raises it to at least 2.
    EXPECT_EQ(levelBefore, 0);
    EXPECT_GE(item.DataLevel, 2);
}

// --- the document side ------------------------------------------------------------------------------------

// Receivables and payables paid by cash documents and bank items take the
// amounts in their own currency, the earliest and latest date, whatever
// the order the documents are met in; refunds subtract; invoice rows are
// copied anew without their payments and dates, and rows of missing
// invoices go.
TEST_P(Maintenance, RecomputedPayments)
{
    // The invoice tables are created here from the definitions in TablesS, because this test needs
    // rows of issued invoices and a received one that is missing. The names are compared without
    // regard to case.
    for (const char* table : {"SVFH.DB", "SPFH.DB"})
        for (const db::TableDef& def : tables::TablesS())
            if (def.name.compare(QLatin1String(table), Qt::CaseInsensitive) == 0)
                m_shared->createTable(def);
    // This covers the series that exist so far. Series B is added afterwards and needs its
    // currency set separately.
    m_shared->exec(u"update %1 set \"Mena\" = ?"_s.arg(Table(u"LDOKLADY.DB"_s)), {u"CZK"_s});
    AddSeries(u"B"_s, u"1"_s, u"B"_s);
    m_shared->exec(u"update %1 set \"Mena\" = ? where \"Rada\" = ?"_s.arg(Table(u"LDOKLADY.DB"_s)), {u"CZK"_s, u"B"_s});
    // Writes a cash document that pays document FV with the given number. Both amounts are the
    // same, as the cash series is kept in CZK, and no paid amount is moved by the insert.
    const auto cash = [&](const QString& cislo, const QString& smer, double castka, const QDate& date,
                          const QString& pays) {
        Insert(u"CPOKL.DB"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"SmerPlatby"_s, u"Castka"_s, u"CastkaVlastni"_s, u"KdyUcPripad"_s,
                u"Druh"_s, u"DoklSRada"_s, u"DoklSCislo"_s},
               {u"P"_s, cislo, smer, castka, castka, date, u"PR"_s, u"FV"_s, pays});
    };
    // FV1 (income, CZK): half in cash in May, half by bank in March.
    cash(u"1"_s, u"P"_s, 500.0, QDate(2008, 5, 10), u"1"_s);
    // The bank items below have no date of their own. They take this one during the run, and it
    // makes the bank payment the first of FV1 although the cash payment of May was stored earlier.
    Insert(u"CBANKA.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"KdyVystaveno"_s}, {u"B"_s, u"1"_s, QDate(2008, 3, 1)});
    const QStringList bankFields{u"DoklRada"_s, u"DoklCislo"_s,     u"Klic"_s,      u"SmerPlatby"_s,
                                 u"Castka"_s,   u"CastkaVlastni"_s, u"MenaCizi"_s,  u"CastkaCizi"_s,
                                 u"Druh"_s,     u"DoklSRada"_s,     u"DoklSCislo"_s};
    Insert(u"CBANKAP.DB"_s, bankFields,
           {u"B"_s, u"1"_s, 1, u"P"_s, 500.0, 500.0, QVariant(), QVariant(), u"PR"_s, u"FV"_s, u"1"_s});
    // FV4 (expense, EUR): from a CZK cash series its own amount only; from a
    // CZK bank item whose foreign currency is EUR in euros.
    cash(u"2"_s, u"V"_s, 2500.0, QDate(2008, 6, 1), u"4"_s);
    // FV4 is paid 2500 in cash and 2600 by bank, which gives 5100 in the home currency. In euros
    // just the 100 of the bank item counts, as the cash document holds no amount in euros.
    Insert(u"CBANKAP.DB"_s, bankFields,
           {u"B"_s, u"1"_s, 2, u"V"_s, 2600.0, 2600.0, u"EUR"_s, 100.0, u"PR"_s, u"FV"_s, u"4"_s});
    // FV3 (expense, CZK): a receipt refunds 40.
    cash(u"3"_s, u"P"_s, 40.0, QDate(2008, 7, 1), u"3"_s);
    // An issued invoice whose row holds stale payments, and a row of a
    // received invoice that no longer exists.
    Insert(u"SVFH.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"SmerPlatby"_s, u"Mena"_s, u"Celkem"_s,
            u"KdyUskutUP"_s},
           {u"VF"_s, u"7"_s, u"VF7"_s, u"VF"_s, u"P"_s, u"CZK"_s, 700.0, QDate(2008, 2, 2)});
    // The stored copy differs from the invoice on purpose: 650 against 700, a payment of 99 and
    // two dates. After the run the invoice's total must stand there, with no payment and no dates.
    Insert(u"CPZ.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"SmerPlatby"_s, u"Mena"_s, u"Celkem"_s,
            u"Uhrazeno"_s, u"DatumPrvniUhrady"_s, u"DatumPoslUhrady"_s},
           {u"VF"_s, u"7"_s, u"VF7"_s, u"VF"_s, u"P"_s, u"CZK"_s, 650.0, 99.0, QDate(2007, 1, 1), QDate(2007, 2, 2)});
    // No received invoice 8 exists in SPFH, so this row has to disappear.
    Insert(u"CPZ.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"SmerPlatby"_s},
           {u"PF"_s, u"8"_s, u"PF8"_s, u"PF"_s, u"V"_s});
    // The rows were changed by SQL beside the open table, so it is refreshed before the run reads
    // it.
    m_documents->taPZ.Refresh();
    TStepItem item;
    m_documents->Maintain(&item);
    EXPECT_EQ(item.ErrorCount, 0) << item.Protocol.join(u"\n"_s).toStdString();
    // FV1 gets 500 + 500 = 1000, with March from the bank as the first date and May from the cash
    // as the last. FV3 is an expense and the receipt of 40 is its refund, which leaves -40. For
    // number 7 the date of the case comes from the invoice's KdyUskutUP.
    const std::vector<std::pair<const char*, const char*>> expected = {{"CPZ:1:Uhrazeno", "1000.00"},
                                                                       {"CPZ:1:UhrazVlastni", "1000.00"},
                                                                       {"CPZ:1:DatumPrvniUhrady", "2008-03-01"},
                                                                       {"CPZ:1:DatumPoslUhrady", "2008-05-10"},
                                                                       {"CPZ:1:StavUhrad", "U"},
                                                                       {"CPZ:4:UhrazVlastni", "5100.00"},
                                                                       {"CPZ:4:Uhrazeno", "100.00"},
                                                                       {"CPZ:3:Uhrazeno", "-40.00"},
                                                                       {"CPZ:3:UhrazVlastni", "-40.00"},
                                                                       {"CPZ:7:Celkem", "700.00"},
                                                                       {"CPZ:7:Uhrazeno", "0.00"},
                                                                       {"CPZ:7:DatumPrvniUhrady", "-"},
                                                                       {"CPZ:7:DatumPoslUhrady", "-"},
                                                                       {"CPZ:7:KdyUcPripad", "2008-02-02"}};
    for (const auto& [path, value] : expected)
        EXPECT_EQ(Value(QString::fromLatin1(path)), QString::fromLatin1(value)) << path;
    EXPECT_EQ(Scalar(u"select count(*) from %1 where \"DoklSCislo\" = ?"_s.arg(Table(u"CPZ.DB"_s)), {u"8"_s}).toInt(),
              0);
    // The bank item took its statement's date.
    EXPECT_EQ(Scalar(u"select count(*) from %1 where \"KdyUcPripad\" is null"_s.arg(Table(u"CBANKAP.DB"_s))).toInt(),
              0);
}

// Header totals from the items, statements from their items, series
// totals and payment orders.
TEST_P(Maintenance, RecomputedHeaders)
{
    // Two bank series: B takes the ordinary statement and C the one with an opening balance, so
    // their totals do not mix.
    AddSeries(u"B"_s, u"1"_s, u"B"_s);
    AddSeries(u"C"_s, u"1"_s, u"B"_s);
    const QStringList head{u"DoklRada"_s, u"DoklCislo"_s,    u"SmerPlatby"_s, u"Castka"_s, u"CastkaVlastni"_s,
                           u"Druh"_s,     u"ZpracovatDPH"_s, u"DatumDPH"_s,   u"TypDPH"_s, u"DPHz"_s};
    // A cash document with two items, one of them with VAT; one without
    // items keeps its amounts.
    Insert(u"CPOKL.DB"_s, head, {u"P"_s, u"1"_s, u"P"_s, 1.0, 1.0, u"PR"_s, true, QDate(2008, 1, 1), u"U22"_s, 9.0});
    // The header is stored with an amount of 1 and a VAT of 9, which the items must replace.
    const QStringList item{u"DoklRada"_s,      u"DoklCislo"_s,    u"Klic"_s,     u"Castka"_s,
                           u"CastkaVlastni"_s, u"ZpracovatDPH"_s, u"DatumDPH"_s, u"TypDPH"_s,
                           u"DPHz"_s,          u"ZaklDPHz"_s,     u"Kurz"_s};
    // The one item with VAT. Its VAT of 21, base of 100, date and type are what the header must
    // show in the end. Its rate is zero, so it takes the header's rate.
    Insert(u"CPOKLSD.DB"_s, item,
           {u"P"_s, u"1"_s, 1, 121.0, 121.0, true, QDate(2008, 3, 3), u"U22"_s, 21.0, 100.0, 0.0});
    // This item is not processed for VAT, so its 8 and 42 must stay out of the header: the VAT is
    // 21, not 29, and the base 100, not 142. Its amount still counts, 121 + 50 = 171, and its own
    // rate of 1 is kept.
    Insert(u"CPOKLSD.DB"_s, item, {u"P"_s, u"1"_s, 2, 50.0, 50.0, false, QDate(2008, 3, 4), u"U23"_s, 8.0, 42.0, 1.0});
    // The header's rate of 25 is set after the insert, as the common field list has no rate.
    m_shared->exec(u"update %1 set \"Kurz\" = 25, \"KurzMn\" = 1 where \"DoklCislo\" = ?"_s.arg(Table(u"CPOKL.DB"_s)),
                   {u"1"_s});
    Insert(u"CPOKL.DB"_s, head, {u"P"_s, u"2"_s, u"V"_s, 400.0, 400.0, u"PR"_s, false, QVariant(), QVariant(), 0.0});
    Insert(u"CPOKL.DB"_s, head, {u"P"_s, u"3"_s, u"P"_s, 300.0, 300.0, u"PS"_s, false, QVariant(), QVariant(), 0.0});
    // A statement with a receipt of -50 and an expense of 30; an opening
    // statement in series C.
    const QStringList bank{u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"SmerPlatby"_s, u"Castka"_s, u"Druh"_s};
    // The receipt of -50 counts as an expense of 50, so CelkemDebet becomes 50 + 30 = 80 and
    // CelkemKredit stays 0. The series' Vydej follows with 80.
    Insert(u"CBANKA.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"KdyVystaveno"_s}, {u"B"_s, u"1"_s, QDate(2008, 3, 1)});
    Insert(u"CBANKAP.DB"_s, bank, {u"B"_s, u"1"_s, 1, u"P"_s, -50.0, u"PR"_s});
    Insert(u"CBANKAP.DB"_s, bank, {u"B"_s, u"1"_s, 2, u"V"_s, 30.0, u"PR"_s});
    Insert(u"CBANKA.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"KdyVystaveno"_s}, {u"C"_s, u"1"_s, QDate(2008, 1, 1)});
    // One item of kind PS makes the whole statement an opening one. The series C then gets 1000 -
    // 200 = 800 as its opening balance and nothing as income.
    Insert(u"CBANKAP.DB"_s, bank, {u"C"_s, u"1"_s, 1, u"P"_s, 1000.0, u"PS"_s});
    Insert(u"CBANKAP.DB"_s, bank, {u"C"_s, u"1"_s, 2, u"V"_s, 200.0, u"PR"_s});
    // A payment order of two items paying FV3 (CZK) in CZK.
    Insert(u"CPREPR.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Mena"_s, u"DatumSpl"_s, u"Celkem"_s},
           {u"O"_s, u"1"_s, u"CZK"_s, QDate(2008, 9, 9), 5.0});
    // The items of 100 and 200 replace the stored total of 5 by 300. FV3 receives the same 300 as
    // ordered, together with the order's due date.
    for (int k : {1, 2})
        Insert(u"CPREPRP.DB"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Castka"_s, u"DoklSRada"_s, u"DoklSCislo"_s},
               {u"O"_s, u"1"_s, k, 100.0 * k, u"FV"_s, u"3"_s});
    TStepItem step;
    m_documents->Maintain(&step);
    EXPECT_EQ(step.ErrorCount, 0) << step.Protocol.join(u"\n"_s).toStdString();
    const auto value = [&](const QString& table, const QString& field, const QString& where, const QVariantList& keys) {
        const QVariant v =
            Scalar(u"select %1 from %2 where %3"_s.arg(db::quoteIdentifier(field), Table(table), where), keys);
        if (v.isNull())
            return u"-"_s;
        return field.startsWith(u"Datum"_s) || field == u"TypDPH"_s ? v.toString().left(10)
                                                                    : QString::number(v.toDouble(), 'f', 2);
    };
    const QString doc = u"\"DoklRada\" = ? and \"DoklCislo\" = ?"_s;
    const QString rada = u"\"Rada\" = ?"_s;
    // One expected value with the condition and the keys that find its row. Items are found by
    // Klic alone, which is enough because document 1 is the only one with items here.
    struct TExpect {
        QString Table, Field, Where;
        QVariantList Keys;
        QString Value;
    };
    const std::vector<TExpect> expected = {
        {u"CPOKL.DB"_s, u"Castka"_s, doc, {u"P"_s, u"1"_s}, u"171.00"_s},
        {u"CPOKL.DB"_s, u"PocetPolozek"_s, doc, {u"P"_s, u"1"_s}, u"2.00"_s},
        {u"CPOKL.DB"_s, u"SlozenyDokl"_s, doc, {u"P"_s, u"1"_s}, u"1.00"_s},
        {u"CPOKL.DB"_s, u"ZpracovatDPH"_s, doc, {u"P"_s, u"1"_s}, u"0.00"_s},
        {u"CPOKL.DB"_s, u"DPHz"_s, doc, {u"P"_s, u"1"_s}, u"21.00"_s},
        {u"CPOKL.DB"_s, u"ZaklDPHz"_s, doc, {u"P"_s, u"1"_s}, u"100.00"_s},
        {u"CPOKL.DB"_s, u"DatumDPH"_s, doc, {u"P"_s, u"1"_s}, u"2008-03-03"_s},
        {u"CPOKL.DB"_s, u"TypDPH"_s, doc, {u"P"_s, u"1"_s}, u"U22"_s},
        {u"CPOKLSD.DB"_s, u"Kurz"_s, u"\"Klic\" = ?"_s, {1}, u"25.00"_s},
        {u"CPOKLSD.DB"_s, u"Kurz"_s, u"\"Klic\" = ?"_s, {2}, u"1.00"_s},
        {u"CPOKL.DB"_s, u"Castka"_s, doc, {u"P"_s, u"2"_s}, u"400.00"_s},
        {u"CPOKL.DB"_s, u"SlozenyDokl"_s, doc, {u"P"_s, u"2"_s}, u"0.00"_s},
        {u"CBANKA.DB"_s, u"CelkemDebet"_s, doc, {u"B"_s, u"1"_s}, u"80.00"_s},
        {u"CBANKA.DB"_s, u"CelkemKredit"_s, doc, {u"B"_s, u"1"_s}, u"0.00"_s},
        {u"CBANKA.DB"_s, u"PocetPolozek"_s, doc, {u"B"_s, u"1"_s}, u"2.00"_s},
        {u"CBANKA.DB"_s, u"ZaznamPS"_s, doc, {u"B"_s, u"1"_s}, u"0.00"_s},
        {u"CBANKA.DB"_s, u"ZaznamPS"_s, doc, {u"C"_s, u"1"_s}, u"1.00"_s},
        {u"LDOKLADY.DB"_s, u"Prijem"_s, rada, {u"P"_s}, u"171.00"_s},
        {u"LDOKLADY.DB"_s, u"Vydej"_s, rada, {u"P"_s}, u"400.00"_s},
        {u"LDOKLADY.DB"_s, u"PS"_s, rada, {u"P"_s}, u"300.00"_s},
        {u"LDOKLADY.DB"_s, u"Vydej"_s, rada, {u"B"_s}, u"80.00"_s},
        {u"LDOKLADY.DB"_s, u"PS"_s, rada, {u"C"_s}, u"800.00"_s},
        {u"LDOKLADY.DB"_s, u"Prijem"_s, rada, {u"C"_s}, u"0.00"_s},
        {u"CPREPR.DB"_s, u"Celkem"_s, doc, {u"O"_s, u"1"_s}, u"300.00"_s},
        {u"CPREPR.DB"_s, u"PocetPolozek"_s, doc, {u"O"_s, u"1"_s}, u"2.00"_s},
        {u"CPZ.DB"_s, u"UhrazenoPrevPrik"_s, u"\"DoklSCislo\" = ?"_s, {u"3"_s}, u"300.00"_s},
        {u"CPZ.DB"_s, u"DatumPrevPrik"_s, u"\"DoklSCislo\" = ?"_s, {u"3"_s}, u"2008-09-09"_s},
    };
    for (const TExpect& e : expected)
        EXPECT_EQ(value(e.Table, e.Field, e.Where, e.Keys), e.Value) << (e.Table + u' ' + e.Field).toStdString();
}

// Documents not posted automatically take their posted state by the
// journal only with the re-post option.
TEST_P(Maintenance, PostedStatesFollowTheJournalWithTheRepostOption)
{
    // Four documents cover the cases: 1 is not posted but has a journal line, 2 is marked R and
    // has none, 3 is posted automatically, and 4 is marked R and has its line.
    const QStringList head{u"DoklRada"_s, u"DoklCislo"_s,      u"SmerPlatby"_s,
                           u"Castka"_s,   u"ZpusobUctovani"_s, u"Uctovano"_s};
    Insert(u"CPOKL.DB"_s, head, {u"P"_s, u"1"_s, u"P"_s, 10.0, u"N"_s, u"N"_s});
    Insert(u"CPOKL.DB"_s, head, {u"P"_s, u"2"_s, u"P"_s, 20.0, u"N"_s, u"R"_s});
    Insert(u"CPOKL.DB"_s, head, {u"P"_s, u"3"_s, u"P"_s, 30.0, u"A"_s, u"A"_s});
    Insert(u"CPOKL.DB"_s, head, {u"P"_s, u"4"_s, u"P"_s, 40.0, u"N"_s, u"R"_s});
    // The journal gets lines for documents 1 and 4 only, so for 1 and 2 the stored state and the
    // journal disagree.
    for (const char* cislo : {"1", "4"})
        Insert(u"CDENIK.DB"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"Agenda"_s, u"UcetMD"_s, u"UcetD"_s, u"Druh"_s,
                u"KdyUcPripad"_s, u"Celkem"_s},
               {u"P"_s, QString::fromLatin1(cislo), 0, 0, u"P"_s, u"211000"_s, u"604000"_s, u"PR"_s, QDate(2008, 3, 1),
                10.0});
    const auto states = [&] {
        return Rows(u"select \"DoklCislo\", \"Uctovano\" from %1 order by 1"_s.arg(Table(u"CPOKL.DB"_s)));
    };
    // Without the option the disagreement stays: document 1 keeps N and document 2 keeps R.
    TStepItem plain;
    m_documents->Maintain(&plain);
    EXPECT_EQ(states(), (QStringList{u"1 N"_s, u"2 R"_s, u"3 A"_s, u"4 R"_s}));
    // With it the journal keeps only the lines changed by hand ("R"): the
    // line of document 1, which is not so marked, goes before the repair;
    // document 3, posted automatically, is posted again.
    TStepItem repost;
    repost.Options.Repost = true;
    m_documents->Maintain(&repost);
    // Document 2 falls back from R to N because the journal has no line of it, while 4 keeps R
    // because its line is there.
    EXPECT_EQ(states(), (QStringList{u"1 N"_s, u"2 N"_s, u"3 A"_s, u"4 R"_s}));
    EXPECT_EQ(Rows(u"select \"DoklCislo\" from %1 order by 1"_s.arg(Table(u"CDENIK.DB"_s))),
              (QStringList{u"3"_s, u"4"_s}));
}

// The checks of the document tables: a header's finding with its
// designation, an item's with its document and position; a table without
// records gives its step and no line; the steps come in their order.
TEST_P(Maintenance, DocumentChecksWriteTheProtocol)
{
    // The header and its second item have the unknown kind XX and the first item the valid PR. The
    // header's 30 equals the items' 10 + 20, so the sum gives no reason for a finding of its own.
    const QStringList head{u"DoklRada"_s, u"DoklCislo"_s,  u"Doklad"_s,         u"KdyVystaveno"_s, u"KdyUcPripad"_s,
                           u"Druh"_s,     u"SmerPlatby"_s, u"ZpusobUctovani"_s, u"Castka"_s,       u"CastkaVlastni"_s};
    Insert(u"CPOKL.DB"_s, head,
           {u"P"_s, u"1"_s, u"P1"_s, QDate(2008, 3, 1), QDate(2008, 3, 1), u"XX"_s, u"P"_s, u"N"_s, 30.0, 30.0});
    const QStringList item{u"DoklRada"_s,   u"DoklCislo"_s,      u"Klic"_s,   u"KdyUcPripad"_s,  u"Druh"_s,
                           u"SmerPlatby"_s, u"ZpusobUctovani"_s, u"Castka"_s, u"CastkaVlastni"_s};
    Insert(u"CPOKLSD.DB"_s, item, {u"P"_s, u"1"_s, 1, QDate(2008, 3, 1), u"PR"_s, u"P"_s, u"N"_s, 10.0, 10.0});
    Insert(u"CPOKLSD.DB"_s, item, {u"P"_s, u"1"_s, 2, QDate(2008, 3, 1), u"XX"_s, u"P"_s, u"N"_s, 20.0, 20.0});
    // An empty table of receivables keeps findings about them out of the protocol.
    m_shared->exec(u"delete from %1"_s.arg(Table(u"CPZ.DB"_s)));
    TStepItem run;
    run.Options.CheckRecords = true;
    int levelBefore = -1;
    const QString ordersChecks = u"Příkazy k úhradě - kontroly"_s;
    // The previous handler is called first so that the caption is stored. The level before the
    // payment orders' check is then compared with the level after it.
    run.OnStepBegin = [&, recordCaption = run.OnStepBegin](admin::TUdrzbaItem& i, const QString& caption) {
        recordCaption(i, caption);
        if (caption == ordersChecks)
            levelBefore = i.DataLevel;
    };
    int levelAfter = -1;
    // The recorder runs before the test looks at Protocol. If the step had written a finding, that
    // line would be last and levelAfter would keep its -1.
    run.OnStepEnd = [&, recordEnd = run.OnStepEnd](admin::TUdrzbaItem& i, const QStringList& w, const QStringList& e,
                                                   const QStringList& c, std::int64_t t) {
        recordEnd(i, w, e, c, t);
        if (run.Protocol.last() == ordersChecks)
            levelAfter = i.DataLevel;
    };
    m_documents->Maintain(&run);
    const QString cashChecks = m_ledger->CashCaption() + u" - kontroly"_s;
    const QStringList steps = {
        cashChecks,   u"Bankovní výpisy - kontroly"_s,          u"Interní doklady - kontroly"_s,
        ordersChecks, m_ledger->PZCaption() + u" - kontroly"_s, m_ledger->JournalCaption() + u" - kontroly"_s};
    // Only exact captions are collected. A line with a finding goes on after its caption and is
    // left out, so the list shows the order of the steps alone.
    QStringList seen;
    for (const QString& line : run.Protocol)
        if (steps.contains(line))
            seen << line;
    EXPECT_EQ(seen, steps);
    const QString wrongKind = u"Chybný druh účtování XX. Opravte druh nebo jej doplňte do seznamu druhů."_s;
    // The header is named P1 and the item P1(2), its position in brackets. The next loop makes
    // sure that the valid item P1(1) is not named at all.
    EXPECT_TRUE(run.Protocol.contains(cashChecks + u": P1: "_s + wrongKind))
        << run.Protocol.join(u"\n"_s).toStdString();
    EXPECT_TRUE(run.Protocol.contains(cashChecks + u": P1(2): "_s + wrongKind))
        << run.Protocol.join(u"\n"_s).toStdString();
    for (const QString& line : run.Protocol)
        EXPECT_FALSE(line.startsWith(cashChecks + u": P1(1)"_s)) << line.toStdString();
    // The payment orders' table is empty: its step has no line and leaves
    // the level as it was.
    const qsizetype orders = run.Protocol.indexOf(ordersChecks);
    ASSERT_GE(orders, 0);
    // The caption of the next check follows at once, so the empty table of orders added nothing.
    EXPECT_EQ(run.Protocol.value(orders + 1), steps[4]);
    EXPECT_EQ(levelAfter, levelBefore);
}

// The statements, the internal documents and the payment orders run the
// checks of their own items in their own steps: of two items only the
// second is wrong, and only it is named, by its document's series and
// number and its position.
TEST_P(Maintenance, ItemChecksOfEachDocumentTableWriteTheProtocol)
{
    const QDate march(2008, 3, 1);
    const QString wrongKind = u"Chybný druh účtování XX. Opravte druh nebo jej doplňte do seznamu druhů."_s;
    const QStringList paying{u"DoklRada"_s,   u"DoklCislo"_s,      u"Klic"_s,   u"KdyUcPripad"_s,  u"Druh"_s,
                             u"SmerPlatby"_s, u"ZpusobUctovani"_s, u"Castka"_s, u"CastkaVlastni"_s};
    // An item that is complete except for the given kind. Two of them make 20, the amount the
    // header of the internal document is given below.
    const auto payingItem = [&](const QString& rada, int klic, const QString& druh) {
        return QVariantList{rada, u"1"_s, klic, march, druh, u"P"_s, u"N"_s, 10.0, 10.0};
    };
    // The orders' items without a bank code: the register of banks is not
    // open here.
    const QStringList orderItem{u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s,   u"BaUcet"_s,
                                u"KodBanky"_s, u"VarSym"_s,    u"KonSym"_s, u"Castka"_s};
    // One document with a valid item at position 1 and a wrong one at position 2. The header gives
    // the designation, and the expected line is caption, designation with the position, and
    // message.
    struct Case {
        QString caption, designation, message;
        QString header;
        QStringList headerFields;
        QVariantList headerValues;
        QString items;
        QStringList itemFields;
        QVariantList rightItem, wrongItem;
    };
    // For statements and internal documents the fault is the kind XX. The order's items have no
    // kind, so there it is a letter in the variable symbol, 12A against 12.
    const std::vector<Case> cases{
        {u"Bankovní výpisy - kontroly"_s,
         u"B1"_s,
         wrongKind,
         u"CBANKA.DB"_s,
         {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyVystaveno"_s},
         {u"B"_s, u"1"_s, u"B1"_s, march},
         u"CBANKAP.DB"_s,
         paying,
         payingItem(u"B"_s, 1, u"PR"_s),
         payingItem(u"B"_s, 2, u"XX"_s)},
        {u"Interní doklady - kontroly"_s,
         u"I1"_s,
         wrongKind,
         u"CINTDOKL.DB"_s,
         {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyVystaveno"_s, u"KdyUcPripad"_s, u"Druh"_s, u"SmerPlatby"_s,
          u"ZpusobUctovani"_s, u"Castka"_s, u"CastkaVlastni"_s},
         {u"I"_s, u"1"_s, u"I1"_s, march, march, u"PR"_s, u"P"_s, u"N"_s, 20.0, 20.0},
         u"CINTDOKLSD.DB"_s,
         paying,
         payingItem(u"I"_s, 1, u"PR"_s),
         payingItem(u"I"_s, 2, u"XX"_s)},
        {u"Příkazy k úhradě - kontroly"_s,
         u"O1"_s,
         u"Chybný nenumerický znak. Zadejte pouze číslice (0..9)."_s,
         u"CPREPR.DB"_s,
         {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"Mena"_s, u"DatumSpl"_s},
         {u"O"_s, u"1"_s, u"O1"_s, u"CZK"_s, march},
         u"CPREPRP.DB"_s,
         orderItem,
         {u"O"_s, u"1"_s, 1, u"2000145399"_s, QVariant(), u"12"_s, u"0308"_s, 10.0},
         {u"O"_s, u"1"_s, 2, u"2000145399"_s, QVariant(), u"12A"_s, u"0308"_s, 10.0}},
    };
    for (const Case& c : cases) {
        Insert(c.header, c.headerFields, c.headerValues);
        Insert(c.items, c.itemFields, c.rightItem);
        Insert(c.items, c.itemFields, c.wrongItem);
    }
    // One run checks all three documents, so findings of one table could be written under the step
    // of another; the caption in each expected line guards against that.
    TStepItem run;
    run.Options.CheckRecords = true;
    m_documents->Maintain(&run);
    const QString protocol = run.Protocol.join(u"\n"_s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        EXPECT_TRUE(run.Protocol.contains(c.caption + u": "_s + c.designation + u"(2): "_s + c.message))
            << protocol.toStdString();
        // Only this message is excluded for the valid item, so another finding about it would not
        // fail the test here.
        EXPECT_FALSE(run.Protocol.contains(c.caption + u": "_s + c.designation + u"(1): "_s + c.message))
            << protocol.toStdString();
    }
}

// Re-posting: a document posted automatically gets its lines anew and
// "A", one changed by hand keeps its lines, lines of missing documents go,
// other agendas' lines stay; the turnovers follow the new journal.
TEST_P(Maintenance, RepostingWritesTheJournalAnew)
{
    // P1 is marked A and has to be posted again. P2 is marked R, and its amount of 60 differs from
    // its journal line of 77, so the result shows whether the line or the document won.
    const QStringList head{u"DoklRada"_s, u"DoklCislo"_s,  u"Doklad"_s,         u"KdyVystaveno"_s, u"KdyUcPripad"_s,
                           u"Druh"_s,     u"SmerPlatby"_s, u"ZpusobUctovani"_s, u"Uctovano"_s,     u"UcetMD"_s,
                           u"UcetD"_s,    u"Castka"_s,     u"CastkaVlastni"_s};
    const QDate march(2008, 3, 10);
    Insert(u"CPOKL.DB"_s, head,
           {u"P"_s, u"1"_s, u"P1"_s, march, march, u"PR"_s, u"P"_s, u"A"_s, u"A"_s, u"211000"_s, u"604000"_s, 100.0,
            100.0});
    Insert(
        u"CPOKL.DB"_s, head,
        {u"P"_s, u"2"_s, u"P2"_s, march, march, u"PR"_s, u"P"_s, u"A"_s, u"R"_s, u"211000"_s, u"604000"_s, 60.0, 60.0});
    const QStringList line{u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s,      u"Agenda"_s, u"Doklad"_s,
                           u"UcetMD"_s,   u"UcetD"_s,     u"Druh"_s, u"KdyUcPripad"_s, u"Celkem"_s};
    // A stale line of P1, the hand-changed line of P2, a line of a missing
    // cash document and a line of an invoice.
    Insert(u"CDENIK.DB"_s, line,
           {u"P"_s, u"1"_s, 0, 0, u"P"_s, u"P1"_s, u"311001"_s, u"604000"_s, u"PR"_s, march, 55.0});
    Insert(u"CDENIK.DB"_s, line,
           {u"P"_s, u"2"_s, 0, 0, u"P"_s, u"P2"_s, u"211000"_s, u"604000"_s, u"PR"_s, march, 77.0});
    // No cash document 9 exists, so re-posting has to remove this line, while the invoice's line
    // below belongs to another agenda and stays.
    Insert(u"CDENIK.DB"_s, line,
           {u"P"_s, u"9"_s, 0, 0, u"P"_s, u"P9"_s, u"211000"_s, u"604000"_s, u"PR"_s, march, 9.0});
    Insert(u"CDENIK.DB"_s, line,
           {u"VF"_s, u"1"_s, 0, 0, u"VF"_s, u"VF1"_s, u"311001"_s, u"604000"_s, u"PR"_s, march, 5.0});
    const auto journal = [&] {
        return Rows(
            u"select \"DoklRada\", \"DoklCislo\", \"UcetMD\", \"UcetD\", \"Celkem\" from %1 order by 1, 2"_s.arg(
                Table(u"CDENIK.DB"_s)));
    };
    // The run without the option must keep even the stale line and the line of the missing
    // document.
    const QStringList before = journal();
    {
        TStepItem plain;
        m_documents->Maintain(&plain);
        EXPECT_EQ(journal(), before);
    }
    TStepItem repost;
    repost.Options.Repost = true;
    m_documents->Maintain(&repost);
    EXPECT_EQ(repost.ErrorCount, 0) << repost.Protocol.join(u"\n"_s).toStdString();
    // P1 changes from 55 on 311001 to 100 on 211000, P2 keeps 77, P9 is gone and VF1 is untouched.
    EXPECT_EQ(journal(),
              (QStringList{u"P 1 211000 604000 100.00"_s, u"P 2 211000 604000 77.00"_s, u"VF 1 311001 604000 5.00"_s}));
    EXPECT_EQ(Rows(u"select \"DoklCislo\", \"Uctovano\" from %1 order by 1"_s.arg(Table(u"CPOKL.DB"_s))),
              (QStringList{u"1 A"_s, u"2 R"_s}));
    // The new 100 of P1 and the kept 77 of P2. Account 311001 is left with the invoice's 5, since
    // the stale 55 is gone.
    EXPECT_EQ(Value(u"LROZVRH:211000:ObratMD"_s), u"177.00"_s);
    EXPECT_EQ(Value(u"LROZVRH:311001:ObratMD"_s), u"5.00"_s);
    // A second run changes nothing.
    TStepItem again;
    again.Options.Repost = true;
    m_documents->Maintain(&again);
    EXPECT_EQ(journal(),
              (QStringList{u"P 1 211000 604000 100.00"_s, u"P 2 211000 604000 77.00"_s, u"VF 1 311001 604000 5.00"_s}));
}

// Re-posting an own receivable posted automatically: its lines written
// anew from the record, "A" kept; an invoice's record is left to invoicing.
TEST_P(Maintenance, RepostingWritesReceivablesAnew)
{
    // FV1 is turned into an automatically posted receivable with accounts and an amount of 1000 in
    // the home currency. Its journal line has 55, so a line that was merely kept would be noticed.
    const QDate march(2008, 3, 10);
    m_shared->exec(
        u"update %1 set \"ZpusobUctovani\" = 'A', \"Uctovano\" = 'A', \"UcetMD\" = '311001', "
        "\"UcetD\" = '604000', \"Druh\" = 'PR', \"CelkemVlastni\" = 1000, \"KdyUcPripad\" = ?, "
        "\"Text\" = 'Pohledávka' where \"DoklSCislo\" = '1'"_s.arg(Table(u"CPZ.DB"_s)),
        {march});
    const QStringList line{u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s,      u"Agenda"_s, u"Doklad"_s,
                           u"UcetMD"_s,   u"UcetD"_s,     u"Druh"_s, u"KdyUcPripad"_s, u"Celkem"_s};
    Insert(u"CDENIK.DB"_s, line,
           {u"FV"_s, u"1"_s, 0, 0, u"PZ"_s, u"FV1"_s, u"311001"_s, u"604000"_s, u"PR"_s, march, 55.0});
    // Re-posting works through the open table, which must first see the row that SQL has changed.
    m_documents->taPZ.Refresh();
    TStepItem repost;
    repost.Options.Repost = true;
    m_documents->Maintain(&repost);
    EXPECT_EQ(repost.ErrorCount, 0) << repost.Protocol.join(u"\n"_s).toStdString();
    EXPECT_EQ(Rows(u"select \"DoklRada\", \"DoklCislo\", \"Agenda\", \"UcetMD\", \"UcetD\", \"Celkem\" from %1"_s.arg(
                  Table(u"CDENIK.DB"_s))),
              QStringList{u"FV 1 PZ 311001 604000 1000.00"_s});
    EXPECT_EQ(Value(u"CPZ:1:Uctovano"_s), u"A"_s);
    EXPECT_EQ(Value(u"LROZVRH:311001:ObratMD"_s), u"1000.00"_s);
    // Re-posting must not leave a record open for editing, so the table has to be back in
    // browsing.
    EXPECT_EQ(m_documents->taPZ.State(), dataset::TDataSetState::dsBrowse);
}

// A household's journal is written anew from its documents, without the
// re-post option.
TEST_P(Maintenance, HouseholdJournalIsWrittenAnew)
{
    // The kind is set before the run, as the steps depend on it. The document is still marked N
    // and has no line, so its line can come only from the rewriting.
    m_ledger->SetFirmaKind(u"H"_s);
    const QStringList head{u"DoklRada"_s,    u"DoklCislo"_s, u"Doklad"_s,     u"KdyVystaveno"_s,
                           u"KdyUcPripad"_s, u"Druh"_s,      u"SmerPlatby"_s, u"ZpusobUctovani"_s,
                           u"Uctovano"_s,    u"Sloupec"_s,   u"Castka"_s,     u"CastkaVlastni"_s};
    const QDate march(2008, 3, 10);
    Insert(u"CPOKL.DB"_s, head,
           {u"P"_s, u"1"_s, u"P1"_s, march, march, u"PR"_s, u"P"_s, u"A"_s, u"N"_s, u"11"_s, 40.0, 40.0});
    const QStringList line{u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s,        u"Poradi"_s, u"Agenda"_s,
                           u"Sloupec"_s,  u"Druh"_s,      u"KdyUcPripad"_s, u"Celkem"_s};
    // A line without a document. The rewriting removes it, so column 11 ends at 40 and not at 43.
    Insert(u"CDENIK.DB"_s, line, {u"X"_s, u"1"_s, 0, 0, u"X"_s, u"11"_s, u"PR"_s, march, 3.0});
    TStepItem run;
    m_documents->Maintain(&run);
    EXPECT_EQ(run.ErrorCount, 0) << run.Protocol.join(u"\n"_s).toStdString();
    // The step that prepares the journal is there although the re-post option was left off.
    EXPECT_TRUE(run.Protocol.contains(m_ledger->JournalCaption() + u" - příprava"_s));
    EXPECT_EQ(Rows(u"select \"DoklRada\", \"DoklCislo\", \"Sloupec\", \"Celkem\" from %1 order by 1"_s.arg(
                  Table(u"CDENIK.DB"_s))),
              QStringList{u"P 1 11 40.00"_s});
    EXPECT_EQ(Value(u"LSLOUPCE:11:Obrat"_s), u"40.00"_s);
}

// --- the services ------------------------------------------------------------------------------------------

TEST_P(Maintenance, MonitoredPeriodIsStoredAndRecountedTogether)
{
    // Two lines on either side of the later start of the period, 1 April. First both count as
    // turnovers under the year 2008.
    AddLine({u"311001"_s, u"604000"_s, u"PR"_s, QDate(2008, 3, 10), 100.0});
    AddLine({u"311001"_s, u"604000"_s, u"PR"_s, QDate(2008, 5, 10), 30.0});
    ASSERT_TRUE(RecountJournalTotals(*m_shared, m_documents->JournalSettings(), {}));
    QString error;
    // The period from April to June moves the 100 of March into the opening balance and leaves the
    // 30 of May as the turnover.
    ASSERT_EQ(m_documents->StoreSledovaneObdobi(QDate(2008, 4, 1), QDate(2008, 6, 30), error), TdmC::TMaintResult::Done)
        << error.toStdString();
    EXPECT_EQ(Value(u"LFIRMA::SledovaneObdobiOd"_s), u"2008-04-01"_s);
    EXPECT_EQ(Value(u"LFIRMA::SledovaneObdobiDo"_s), u"2008-06-30"_s);
    EXPECT_EQ(Value(u"LROZVRH:311001:PSMD"_s), u"100.00"_s);
    EXPECT_EQ(Value(u"LROZVRH:311001:ObratMD"_s), u"30.00"_s);
    EXPECT_EQ(Value(u"LDRUHY:PR:Obrat"_s), u"30.00"_s);
    // The ledger's own copy of the company's data must show the new date as well, not only the
    // stored row.
    EXPECT_EQ(m_ledger->FirmaDate(u"SledovaneObdobiOd"_s), QDate(2008, 4, 1));
    // The recount under the new period equals one from scratch under it.
    const std::string stored = Derived();
    Spoil();
    ASSERT_TRUE(RecountJournalTotals(*m_shared, m_documents->JournalSettings(), {}));
    EXPECT_EQ(Derived(), stored);
    // No bounds: an unlimited period.
    ASSERT_EQ(m_documents->StoreSledovaneObdobi({}, {}, error), TdmC::TMaintResult::Done);
    EXPECT_EQ(Value(u"LFIRMA::SledovaneObdobiOd"_s), u"-"_s);
    EXPECT_EQ(Value(u"LFIRMA::SledovaneObdobiDo"_s), u"-"_s);
    EXPECT_EQ(Value(u"LROZVRH:311001:ObratMD"_s), u"130.00"_s);
    // A cancelled recount keeps the period and the turnovers it had.
    EXPECT_EQ(m_documents->StoreSledovaneObdobi(QDate(2008, 4, 1), {}, error, [](int, int) { return false; }),
              TdmC::TMaintResult::Cancelled);
    EXPECT_EQ(Value(u"LFIRMA::SledovaneObdobiOd"_s), u"-"_s);
    EXPECT_EQ(Value(u"LROZVRH:311001:ObratMD"_s), u"130.00"_s);
}

TEST_P(Maintenance, ServicesRefuseWithoutRightOrWithSharedData)
{
    // The line is deliberately not counted. A refused service that recounted all the same would
    // change the snapshot taken next.
    AddLine({u"311001"_s, u"604000"_s, u"PR"_s, QDate(2008, 3, 10), 100.0});
    const std::string before = Derived();
    const QString kindBefore = Value(u"LDRUHY:PR:Obrat"_s);
    QString error;
    for (int firmaId : {data::FirmaAll, m_firma->ID()})
        data::CurrentUser->SetRight(firmaId, data::EntityNastaveniFirmy, false, data::RightZmenit);
    // Both services are tried and both must give the refusal text for exactly this right.
    EXPECT_EQ(m_documents->StoreSledovaneObdobi(QDate(2008, 4, 1), {}, error), TdmC::TMaintResult::Refused);
    EXPECT_EQ(error, data::TBoUser::RefusalText(data::RightZmenit, data::EntityNastaveniFirmy));
    EXPECT_EQ(m_documents->RecountAccountTurnovers(error), TdmC::TMaintResult::Refused);
    EXPECT_EQ(error, data::TBoUser::RefusalText(data::RightZmenit, data::EntityNastaveniFirmy));
    for (int firmaId : {data::FirmaAll, m_firma->ID()})
        data::CurrentUser->SetRight(firmaId, data::EntityNastaveniFirmy, true, data::RightZmenit);
    {
        // Another station has the company open.
        db::Database other(u"PelornCS"_s);
        if (Server())
            other.setServer(qEnvironmentVariable("PELORN_TEST_PG"), m_sharedSchema);
        else
            other.setPath(m_sharedFile);
        other.open();
        EXPECT_EQ(m_documents->StoreSledovaneObdobi(QDate(2008, 4, 1), {}, error), TdmC::TMaintResult::Refused);
        EXPECT_EQ(error, TdmC::SharedDataText());
        EXPECT_EQ(m_documents->RecountAccountTurnovers(error), TdmC::TMaintResult::Refused);
        EXPECT_EQ(error, TdmC::SharedDataText());
    }
    // The period from the fixture and all derived values have survived the four refusals.
    EXPECT_EQ(Value(u"LFIRMA::SledovaneObdobiOd"_s), u"2008-01-01"_s);
    EXPECT_EQ(Derived(), before);
    // Alone again: the page's command recounts the accounts only.
    ASSERT_EQ(m_documents->RecountAccountTurnovers(error), TdmC::TMaintResult::Done) << error.toStdString();
    EXPECT_EQ(Value(u"LROZVRH:311001:ObratMD"_s), u"100.00"_s);
    EXPECT_EQ(Value(u"LDRUHY:PR:Obrat"_s), kindBefore);
}

// A separate instantiation is needed for each suite of parameterised tests; YearEnd, though
// derived from this fixture, has its own at the end.
PELORN_DATA_BOTH_ENGINES(Maintenance);

// --- the year-end closing -------------------------------------------------------------------------------

class YearEnd : public Maintenance {
protected:
    // Adds to the base fixture a saved company, a chart of three-digit accounts, the four company
    // accounts that the closing needs, and a journal with documents on both sides of 31 December
    // 2008. The totals are recounted at the end, because the inserts do not move them.
    void SetUp() override
    {
        Maintenance::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The program's row of the company, where the book-opening date goes.
        m_firma->SetOznaceni(u"UZ"_s);
        m_firma->SetNazev(u"Uzávěrka"_s);
        ASSERT_GT(m_firma->Save(), 0) << m_firma->LastError().toStdString();
        // Access and the right are granted again after Save, for the number the company has from
        // then on.
        data::CurrentUser->SetFirmaAccess(m_firma->ID(), true);
        data::CurrentUser->SetRight(m_firma->ID(), data::EntityNastaveniFirmy, true, data::RightZmenit);
        // The chart is replaced completely, so every account that can appear in the closing is one
        // listed here.
        m_shared->exec(u"delete from %1"_s.arg(Table(u"LROZVRH.DB"_s)));
        // The second value is the account's type, on which the closing depends. In the expected
        // journal types A, P and R are closed against 702 and N and V against 710; the O account
        // has no closing line.
        for (const auto& [ucet, typ] : std::vector<std::pair<const char*, const char*>>{{"211", "A"},
                                                                                        {"221", "A"},
                                                                                        {"321", "P"},
                                                                                        {"395", "R"},
                                                                                        {"431", "P"},
                                                                                        {"501", "N"},
                                                                                        {"602", "V"},
                                                                                        {"701", "Z"},
                                                                                        {"702", "Z"},
                                                                                        {"710", "Z"},
                                                                                        {"999", "O"}})
            Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"TypUctu"_s}, {QString::fromLatin1(ucet), QString::fromLatin1(typ)});
        // In the order of the fields: 702 takes the closing balances, 701 gives the opening ones,
        // 710 collects costs and revenues, and 431 receives the result.
        SetFirma({u"UcetKonecnyRozvazny"_s, u"UcetPocatecniRozvazny"_s, u"UcetZiskuAZtrat"_s, u"UcetHV"_s},
                 {u"702"_s, u"701"_s, u"710"_s, u"431"_s});
        AddSeries(u"I"_s, u"1"_s, u"ID"_s);
        // Series B is tied to account 221. The bank's balance is carried by a statement of this
        // series, so the closing writes no internal opening document for 221.
        AddSeries(u"B"_s, u"1"_s, u"B"_s, u"221"_s);
        const QDate may(2008, 5, 1);
        // An internal document with its journal line 211/321.
        const auto internal = [&](const QString& cislo, const QDate& date, double castka) {
            Insert(u"CINTDOKL.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"KdyUcPripad"_s, u"Druh"_s, u"Castka"_s},
                   {u"I"_s, cislo, date, u"PR"_s, castka});
            Insert(u"CDENIK.DB"_s,
                   {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"Agenda"_s, u"UcetMD"_s, u"UcetD"_s,
                    u"Druh"_s, u"KdyUcPripad"_s, u"Celkem"_s},
                   {u"I"_s, cislo, 0, 0, u"ID"_s, u"211"_s, u"321"_s, u"PR"_s, date, castka});
        };
        // The first line belongs to internal document I5 of the closed period.
        internal(u"5"_s, may, 400.0);
        // With the 400 of document I5, account 211 reaches 400 + 200 + 50 + 30 = 680. Account 602
        // gets 200 + 700 + 100 = 1000 against 700 on 501, so the result is a profit of 300.
        for (const auto& [md, dal, celkem] :
             std::vector<std::tuple<const char*, const char*, double>>{{"211", "602", 200.0},
                                                                       {"501", "602", 700.0},
                                                                       {"221", "602", 100.0},
                                                                       {"211", "395", 50.0},
                                                                       {"211", "999", 30.0}})
            AddLine({QString::fromLatin1(md), QString::fromLatin1(dal), u"PR"_s, may, celkem});
        // I6 after D stays with its line; a payment of FV1 in the closed period.
        internal(u"6"_s, QDate(2009, 2, 1), 999.0);
        // Neither account is in the chart, so this line moves no balance of the closing. It is
        // there for the payment of 250 on FV1.
        AddLine({u"999001"_s, u"999002"_s, u"PR"_s, QDate(2008, 7, 1), 250.0, {}, u"P"_s, {}, u"11"_s, u"1"_s});
        ASSERT_TRUE(RecountJournalTotals(*m_shared, m_documents->JournalSettings(), {}));
    }

    // The lines in the order of Poradi, which the expected texts also contain, so their numbering
    // is checked along with the content.
    QStringList ClosingJournal()
    {
        return Rows(
            u"select \"Poradi\", \"KdyUcPripad\", \"UcetMD\", \"UcetD\", \"Celkem\", \"Text\" from %1 "
            "order by \"Poradi\""_s.arg(Table(u"CDENIKZO.DB"_s)));
    }
    // Missing accounts are read as empty text, so they show as nothing between two spaces, while
    // other null fields show as a dash.
    QStringList InternalDocuments()
    {
        return Rows(
            u"select \"DoklCislo\", \"KdyUcPripad\", \"Druh\", coalesce(\"UcetMD\", ''), "
            "coalesce(\"UcetD\", ''), \"Castka\", \"ZpusobUctovani\", \"Text\" from %1 order by 1"_s.arg(
                Table(u"CINTDOKL.DB"_s)));
    }
};

// Closes the accounts, checks what was written and removed, and then repeats the closing twice:
// once with everything in place, which is refused, and once with an older book-opening date, which
// only repairs that date.
TEST_P(YearEnd, AccountsAreClosedAndOpened)
{
    QString error;
    ASSERT_EQ(m_documents->YearEndAccounts(u"I"_s, QDate(2008, 12, 31), error), TdmC::TMaintResult::Done)
        << error.toStdString();
    const QString d = u"2008-12-31"_s;
    // Builds one expected row. Closing and opening lines all have the same date, the last day of
    // the closed year.
    const auto line = [&](int n, const char* md, const char* dal, const char* celkem, const QString& text) {
        return u"%1 %2 %3 %4 %5 %6"_s.arg(n).arg(d, QString::fromLatin1(md), QString::fromLatin1(dal),
                                                 QString::fromLatin1(celkem), text);
    };
    const QString close = u"Uzavření rozvahového účtu "_s, open = u"Otevření rozvahového účtu "_s;
    const QString result = u"Převod výsledku hospodaření"_s;
    // Each balance is closed and opened by a pair of lines with the sides exchanged: 211 by
    // 702/211 and 211/701, both with 680. Costs of 700 and revenues of 1000 go to 710, and the
    // difference of 300 passes through 702 and 701 to 431. The numbers jump from 8 to 20 and from
    // 21 to 26, so they are not a plain count of lines.
    EXPECT_EQ(ClosingJournal().join(u'\n').toStdString(),
              (QStringList{
                   line(1, "702", "211", "680.00", close + u"211"_s), line(2, "211", "701", "680.00", open + u"211"_s),
                   line(3, "702", "221", "100.00", close + u"221"_s), line(4, "221", "701", "100.00", open + u"221"_s),
                   line(5, "321", "702", "400.00", close + u"321"_s), line(6, "701", "321", "400.00", open + u"321"_s),
                   line(7, "395", "702", "50.00", close + u"395"_s), line(8, "701", "395", "50.00", open + u"395"_s),
                   line(20, "710", "501", "700.00", u"Uzavření výsledkového účtu 501"_s),
                   line(21, "602", "710", "1000.00", u"Uzavření výsledkového účtu 602"_s),
                   line(26, "710", "702", "300.00", result), line(27, "701", "431", "300.00", result)})
                  .join(u'\n')
                  .toStdString());
    // The opening documents: no document for the bank series' account, an
    // "O" account with a credit balance with its credit account only; the
    // closed period's internal document is gone, the later one stays.
    const QString o = u"2009-01-01 PS"_s;
    // Five documents are numbered 0000 to 0004 and dated the day after the closing. Account 221
    // has none; 999 has its 30 on the credit side without a counter account and is marked N. I5
    // has gone, I6 of 2009 has stayed.
    EXPECT_EQ(InternalDocuments().join(u'\n').toStdString(),
              (QStringList{u"0000 %1 211 701 680.00 A Počáteční zůstatek účtu 211"_s.arg(o),
                           u"0001 %1 701 321 400.00 A Počáteční zůstatek účtu 321"_s.arg(o),
                           u"0002 %1 701 395 50.00 A Počáteční zůstatek účtu 395"_s.arg(o),
                           u"0003 %1  999 30.00 N Počáteční zůstatek účtu 999"_s.arg(o),
                           u"0004 %1 701 431 300.00 A Převod výsledku hospodaření"_s.arg(o),
                           u"6 2009-02-01 PR   999.00 - -"_s})
                  .join(u'\n')
                  .toStdString());
    // The journal line of I5 went with its document, and the opening documents have no lines here
    // yet.
    EXPECT_EQ(Rows(u"select \"DoklCislo\" from %1 where \"DoklRada\" = 'I' order by 1"_s.arg(Table(u"CDENIK.DB"_s))),
              QStringList{u"6"_s});
    // The payment of the closed period moved to the earlier-period fields.
    EXPECT_EQ(Value(u"CPZ:1:UhrazenoDrive"_s), u"250.00"_s);
    EXPECT_EQ(Value(u"CPZ:1:UhrazenoDriveVlastni"_s), u"250.00"_s);
    EXPECT_EQ(Value(u"CPZ:1:Uhrazeno"_s), u"0.00"_s);
    EXPECT_EQ(Value(u"CPZ:1:UhrazVlastni"_s), u"0.00"_s);
    // The book-opening date is held in the program's row of the company, not in the shared data,
    // so it is read through a second object that loads it afresh.
    data::TBoFirma stored(&data::DbFirma());
    stored.SetID(m_firma->ID());
    stored.Load();
    EXPECT_EQ(stored.DatumOtevUcetKnih(), QDate(2009, 1, 1));
    // A second closing of the same data is refused and changes nothing.
    const QStringList documents = InternalDocuments();
    // The closing journal shows that this day was closed. The refusal must come before the
    // payments are moved, otherwise the 250 would be moved a second time.
    EXPECT_EQ(m_documents->YearEndAccounts(u"I"_s, QDate(2008, 12, 31), error), TdmC::TMaintResult::Refused);
    EXPECT_EQ(error, u"Uzávěrka k 31.12.2008 již byla provedena."_s);
    EXPECT_EQ(InternalDocuments(), documents);
    EXPECT_EQ(Value(u"CPZ:1:UhrazenoDrive"_s), u"250.00"_s);
    // A closing whose book-opening date was not written gets only the date.
    stored.SetDatumOtevUcetKnih(QDate(2008, 1, 1));
    ASSERT_GT(stored.Save(), 0);
    EXPECT_EQ(m_documents->YearEndAccounts(u"I"_s, QDate(2008, 12, 31), error), TdmC::TMaintResult::Done);
    EXPECT_EQ(InternalDocuments(), documents);
    EXPECT_EQ(Value(u"CPZ:1:UhrazenoDrive"_s), u"250.00"_s);
    stored.Load();
    EXPECT_EQ(stored.DatumOtevUcetKnih(), QDate(2009, 1, 1));
}

// The opening documents of a series kept in a foreign currency carry the
// currency, its rate of the opening day and its units of the register.
TEST_P(YearEnd, OpeningDocumentsCarryTheSeriesCurrency)
{
    // The register says 12.5 for 100 units, and the rate for 1 January 2009 is 11.75. The
    // documents must take the rate of the day and the units of the register, so the two values are
    // different on purpose.
    Insert(u"LMENY.DB"_s, {u"Mena"_s, u"Kurz"_s, u"Mnozstvi"_s}, {u"HUF"_s, 12.5, 100});
    Insert(u"LMENYKURZY.DB"_s, {u"Mena"_s, u"Datum"_s, u"Kurz"_s}, {u"HUF"_s, QDate(2009, 1, 1), 11.75});
    m_shared->exec(u"update %1 set \"Mena\" = 'HUF' where \"Rada\" = 'I'"_s.arg(Table(u"LDOKLADY.DB"_s)));
    // Currencies, rates and series were changed by SQL, and the ledger's open tables have to see
    // the new rows before the closing reads them.
    for (TFTable* t : {&m_ledger->taMeny, &m_ledger->taMenyKurzy, &m_ledger->taDoklRady})
        t->Refresh();
    QString error;
    ASSERT_EQ(m_documents->YearEndAccounts(u"I"_s, QDate(2008, 12, 31), error), TdmC::TMaintResult::Done)
        << error.toStdString();
    // The pattern 000% selects the opening documents 0000 to 0004 and leaves out I6, which has no
    // currency.
    const QStringList opening = Rows(
        u"select \"DoklCislo\", \"Mena\", \"Kurz\", \"KurzMn\" from %1 where \"DoklCislo\" like '000%' "
        "order by 1"_s.arg(Table(u"CINTDOKL.DB"_s)));
    ASSERT_EQ(opening.size(), 5);
    for (const QString& row : opening)
        EXPECT_TRUE(row.endsWith(u" HUF 11.75 100"_s)) << row.toStdString();
}

// Single-entry books leave no closing journal: the closing records the new
// accounting period in its own unit, so that a closing whose book-opening
// date was lost (the station stopped after the commit) completes only the
// date, and a further one is refused; the payments move once.
TEST_P(YearEnd, SingleEntryClosingIsRecordedInItsUnit)
{
    // The whole closing is called here, not only that of the accounts. The start of the accounting
    // period in the company's row does the work of the missing closing journal as a record of what
    // was done.
    m_ledger->SetFirmaKind(u"F"_s);
    QString error;
    ASSERT_EQ(m_documents->YearEndClosing(u"I"_s, QDate(2008, 12, 31), error), TdmC::TMaintResult::Done)
        << error.toStdString();
    EXPECT_TRUE(ClosingJournal().isEmpty());
    // This start of the new period is what later calls recognise. The payment of 250 has moved in
    // the same run.
    EXPECT_EQ(Value(u"LFIRMA::UcetniObdobiOd"_s), u"2009-01-01"_s);
    EXPECT_EQ(Value(u"CPZ:1:UhrazenoDrive"_s), u"250.00"_s);
    data::TBoFirma stored(&data::DbFirma());
    stored.SetID(m_firma->ID());
    stored.Load();
    EXPECT_EQ(stored.DatumOtevUcetKnih(), QDate(2009, 1, 1));
    const QStringList documents = InternalDocuments();
    // Imitates a lost book-opening date: the company's row in the shared data already has the new
    // period, while the program's row still has the old year.
    stored.SetDatumOtevUcetKnih(QDate(2008, 1, 1));
    ASSERT_GT(stored.Save(), 0);
    EXPECT_EQ(m_documents->YearEndClosing(u"I"_s, QDate(2008, 12, 31), error), TdmC::TMaintResult::Done)
        << error.toStdString();
    EXPECT_EQ(Value(u"CPZ:1:UhrazenoDrive"_s), u"250.00"_s);
    EXPECT_EQ(InternalDocuments(), documents);
    stored.Load();
    EXPECT_EQ(stored.DatumOtevUcetKnih(), QDate(2009, 1, 1));
    // Once the date is complete too, there is nothing left to finish and the third call is
    // refused.
    EXPECT_EQ(m_documents->YearEndClosing(u"I"_s, QDate(2008, 12, 31), error), TdmC::TMaintResult::Refused);
    EXPECT_EQ(error, u"Uzávěrka k 31.12.2008 již byla provedena."_s);
    EXPECT_EQ(Value(u"CPZ:1:UhrazenoDrive"_s), u"250.00"_s);
}

// Single-entry books: the closing operations up to D go as their own
// deletion takes them, by the user's right to delete them; without it the
// closing is refused before anything is written.
TEST_P(YearEnd, ClosingOperationsGoByTheRightToDeleteThem)
{
    m_ledger->SetFirmaKind(u"F"_s);
    const QStringList fields{u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyUcPripad"_s, u"Castka"_s};
    // One operation falls on the closing day itself and one on the day after, so the test also
    // shows that the bound belongs to the closed period.
    Insert(u"CUZAVOP.DB"_s, fields, {u"U"_s, u"1"_s, u"U1"_s, QDate(2008, 12, 31), 10.0});
    Insert(u"CUZAVOP.DB"_s, fields, {u"U"_s, u"2"_s, u"U2"_s, QDate(2009, 1, 1), 20.0});
    // The time of the last change is emptied, so that a value in it later proves the closing has
    // written it.
    SetFirma({u"DatumCasZmenyDeniku"_s}, {QVariant()});
    const QString periodStart = Value(u"LFIRMA::UcetniObdobiOd"_s);
    const auto operations = [this] {
        return Rows(u"select \"Doklad\" from %1 order by 1"_s.arg(Table(u"CUZAVOP.DB"_s)));
    };
    for (int firmaId : {data::FirmaAll, m_firma->ID()})
        data::CurrentUser->SetRight(firmaId, data::EntityUzaverkoveOperace, false, data::RightFull);
    // Checks that the right is really gone before the refusal is tested, since the right might
    // also come from somewhere the loop does not reach.
    ASSERT_FALSE(data::CurrentUser->HasRight(data::EntityUzaverkoveOperace, data::RightFull));
    QString error;
    EXPECT_EQ(m_documents->YearEndClosing(u"I"_s, QDate(2008, 12, 31), error), TdmC::TMaintResult::Refused);
    EXPECT_EQ(error, data::TBoUser::RefusalText(data::RightFull, data::EntityUzaverkoveOperace));
    EXPECT_EQ(operations(), (QStringList{u"U1"_s, u"U2"_s}));
    // The refusal must leave no trace at all: payments not moved, the period's start as before and
    // the time of change still null.
    EXPECT_EQ(Value(u"CPZ:1:UhrazenoDrive"_s), u"-"_s);
    EXPECT_EQ(Value(u"LFIRMA::UcetniObdobiOd"_s), periodStart);
    EXPECT_EQ(Value(u"LFIRMA::DatumCasZmenyDeniku"_s), u"-"_s);
    for (int firmaId : {data::FirmaAll, m_firma->ID()})
        data::CurrentUser->SetRight(firmaId, data::EntityUzaverkoveOperace, true, data::RightFull);
    ASSERT_EQ(m_documents->YearEndClosing(u"I"_s, QDate(2008, 12, 31), error), TdmC::TMaintResult::Done)
        << error.toStdString();
    // U1 of the closing day is deleted and U2 of 1 January stays.
    EXPECT_EQ(operations(), QStringList{u"U2"_s});
    EXPECT_NE(Value(u"LFIRMA::DatumCasZmenyDeniku"_s), u"-"_s);
}

// Tables another task holds: the closing says it cannot prepare them and
// writes nothing.
TEST_P(YearEnd, TablesThatCannotBePreparedStopTheClosing)
{
    // Holding one table in batch mode is enough to make the closing's preparation fail.
    ASSERT_TRUE(m_documents->taPrevPrik.OpenForBatch(false));
    QString error;
    const TdmC::TMaintResult result = m_documents->YearEndClosing(u"I"_s, QDate(2008, 12, 31), error);
    // Released before the checks, so that a failed expectation cannot leave the table held.
    m_documents->taPrevPrik.CloseForBatch();
    EXPECT_EQ(result, TdmC::TMaintResult::Refused);
    EXPECT_EQ(error,
              u"Nelze připravit tabulky pro spuštění uzávěrky, příčinou může být zablokování záznamu jiným "
              "uživatelem nebo jinou úlohou. Zkuste ukončit program a spustit znovu."_s);
    EXPECT_TRUE(ClosingJournal().isEmpty());
    EXPECT_EQ(Value(u"CPZ:1:UhrazenoDrive"_s), u"-"_s);
}

// Takes one of the four company accounts away at a time. The field name and the words in the
// message are paired here, so each refusal has to name the right account.
TEST_P(YearEnd, MissingCompanyAccountsAreRefusedBeforeAnyWrite)
{
    const std::vector<std::pair<QString, QString>> cases = {{u"UcetKonecnyRozvazny"_s, u"konečný rozvažný účet"_s},
                                                            {u"UcetPocatecniRozvazny"_s, u"počáteční rozvažný účet"_s},
                                                            {u"UcetZiskuAZtrat"_s, u"účet zisků a ztrát"_s},
                                                            {u"UcetHV"_s, u"účet výsledku hospodaření"_s}};
    const QStringList documents = InternalDocuments();
    for (const auto& [field, name] : cases) {
        SCOPED_TRACE(field.toStdString());
        // The value is kept and put back at the end of each round; otherwise the next round would
        // miss two accounts and could get the message for the wrong one.
        const QVariant kept = Scalar(u"select %1 from %2"_s.arg(db::quoteIdentifier(field), Table(u"LFIRMA.DB"_s)));
        SetFirma({field}, {QVariant()});
        QString error;
        EXPECT_EQ(m_documents->YearEndAccounts(u"I"_s, QDate(2008, 12, 31), error), TdmC::TMaintResult::Refused);
        EXPECT_EQ(error, u"Uzávěrku nelze provést, v nastavení firmy chybí %1."_s.arg(name));
        EXPECT_TRUE(ClosingJournal().isEmpty());
        EXPECT_EQ(InternalDocuments(), documents);
        EXPECT_EQ(Value(u"CPZ:1:UhrazenoDrive"_s), u"-"_s);
        SetFirma({field}, {kept});
    }
}

// Cash and bank carried into opening documents dated D + 1, payment orders
// up to D removed.
TEST_P(YearEnd, CashBankAndOrdersAreCarriedOver)
{
    // The opening cash document takes its accounts and text from these settings: 211 from the
    // series, 701 and the text from kind PS.
    m_shared->exec(u"update %1 set \"Ucet\" = ? where \"Rada\" = ?"_s.arg(Table(u"LDOKLADY.DB"_s)), {u"211"_s, u"P"_s});
    m_shared->exec(u"update %1 set \"Nazev\" = ?, \"UcetD\" = ? where \"Druh\" = ?"_s.arg(Table(u"LDRUHY.DB"_s)),
                   {u"Počáteční stav"_s, u"701"_s, u"PS"_s});
    const QStringList cash{u"DoklRada"_s, u"DoklCislo"_s,  u"Doklad"_s, u"KdyUcPripad"_s,
                           u"Druh"_s,     u"SmerPlatby"_s, u"Castka"_s, u"CastkaVlastni"_s};
    // Up to the closing day the cash holds 1000 - 400 = 600. The document of kind PS from February
    // 2009 adds its 50, so 650 is carried over.
    Insert(u"CPOKL.DB"_s, cash, {u"P"_s, u"1"_s, u"P1"_s, QDate(2008, 5, 1), u"PR"_s, u"P"_s, 1000.0, 1000.0});
    Insert(u"CPOKL.DB"_s, cash, {u"P"_s, u"2"_s, u"P2"_s, QDate(2008, 6, 1), u"PR"_s, u"V"_s, 400.0, 400.0});
    Insert(u"CPOKL.DB"_s, cash, {u"P"_s, u"3"_s, u"P3"_s, QDate(2009, 2, 1), u"PS"_s, u"P"_s, 50.0, 50.0});
    // The number 0000 is already used by an ordinary document of 2009. The opening document must
    // not replace it and therefore gets 0000a.
    Insert(u"CPOKL.DB"_s, cash, {u"P"_s, u"0000"_s, u"P0000"_s, QDate(2009, 1, 5), u"PR"_s, u"P"_s, 70.0, 70.0});
    // P1 is a summary document: its item's line stays for the maintenance
    // that follows, its header's line goes.
    Insert(u"CPOKLSD.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Castka"_s}, {u"P"_s, u"1"_s, 1, 1000.0});
    const QStringList line{u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s,      u"Agenda"_s,
                           u"UcetMD"_s,   u"UcetD"_s,     u"Druh"_s, u"KdyUcPripad"_s, u"Celkem"_s};
    // One line for the header, with Klic 0, and one for the item, with Klic 1; only the second is
    // expected to be left.
    for (int klic : {0, 1})
        Insert(u"CDENIK.DB"_s, line,
               {u"P"_s, u"1"_s, klic, 0, u"P"_s, u"211"_s, u"602"_s, u"PR"_s, QDate(2008, 5, 1), 1.0});
    // Statements: one of the closed period, a later one whose item of the
    // opening-balance kind is carried and whose other item stays.
    const QStringList bankItem{u"DoklRada"_s,   u"DoklCislo"_s, u"Klic"_s,         u"Druh"_s,
                               u"SmerPlatby"_s, u"Castka"_s,    u"CastkaVlastni"_s};
    // The statement of 2008 gives 300 and the PS item of the later one 5, so the opening statement
    // carries 305. The later statement stays with its item of 20.
    Insert(u"CBANKA.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"KdyVystaveno"_s}, {u"B"_s, u"1"_s, QDate(2008, 6, 1)});
    Insert(u"CBANKAP.DB"_s, bankItem, {u"B"_s, u"1"_s, 1, u"PR"_s, u"P"_s, 300.0, 300.0});
    Insert(u"CBANKA.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"KdyVystaveno"_s}, {u"B"_s, u"2"_s, QDate(2009, 1, 10)});
    Insert(u"CBANKAP.DB"_s, bankItem, {u"B"_s, u"2"_s, 1, u"PR"_s, u"P"_s, 20.0, 20.0});
    Insert(u"CBANKAP.DB"_s, bankItem, {u"B"_s, u"2"_s, 2, u"PS"_s, u"P"_s, 5.0, 5.0});
    // This item has no statement, and the closing removes it as well; it is not counted in the
    // 305.
    Insert(u"CBANKAP.DB"_s, bankItem, {u"B"_s, u"7"_s, 1, u"PR"_s, u"P"_s, 9.0, 9.0});
    // Orders before and after D, and an item without its order.
    for (const auto& [cislo, datum] : {std::pair{u"1"_s, QDate(2008, 12, 1)}, std::pair{u"2"_s, QDate(2009, 1, 15)}}) {
        Insert(u"CPREPR.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Datum"_s}, {u"O"_s, cislo, datum});
        Insert(u"CPREPRP.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s}, {u"O"_s, cislo, 1});
    }
    Insert(u"CPREPRP.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s}, {u"O"_s, u"9"_s, 1});
    QString error;
    ASSERT_EQ(m_documents->YearEndClosing(u"I"_s, QDate(2008, 12, 31), error), TdmC::TMaintResult::Done)
        << error.toStdString();
    // The list names both cash documents that remain. Accounts, text and posting mode of the
    // ordinary one are null and show as dashes.
    EXPECT_EQ(Rows(u"select \"DoklCislo\", \"KdyUcPripad\", \"Druh\", \"Text\", \"SmerPlatby\", \"UcetMD\", \"UcetD\", "
                   "\"ZpusobUctovani\", \"Castka\", \"CastkaVlastni\" from %1 order by 1"_s.arg(Table(u"CPOKL.DB"_s))),
              (QStringList{u"0000 2009-01-05 PR - P - - - 70.00 70.00"_s,
                           u"0000a 2009-01-01 PS Počáteční stav P 211 701 A 650.00 650.00"_s}));
    EXPECT_EQ(Rows(u"select \"DoklCislo\", \"Klic\" from %1 where \"DoklRada\" = 'P' order by 1, 2"_s.arg(
                  Table(u"CDENIK.DB"_s))),
              QStringList{u"1 1"_s});
    EXPECT_EQ(Rows(u"select \"DoklCislo\", \"KdyVystaveno\" from %1 order by 1"_s.arg(Table(u"CBANKA.DB"_s))),
              (QStringList{u"0000 2009-01-01"_s, u"2 2009-01-10"_s}));
    EXPECT_EQ(
        Rows(u"select \"DoklCislo\", \"Klic\", \"Druh\", \"UcetMD\", \"UcetD\", \"Castka\" from %1 order by 1, 2"_s.arg(
            Table(u"CBANKAP.DB"_s))),
        (QStringList{u"0000 0 PS 221 701 305.00"_s, u"2 1 PR - - 20.00"_s}));
    EXPECT_EQ(Rows(u"select \"DoklCislo\" from %1 order by 1"_s.arg(Table(u"CPREPR.DB"_s))), QStringList{u"2"_s});
    EXPECT_EQ(Rows(u"select \"DoklCislo\" from %1 order by 1"_s.arg(Table(u"CPREPRP.DB"_s))), QStringList{u"2"_s});
    // A second closing is refused and carries nothing again.
    EXPECT_EQ(m_documents->YearEndClosing(u"I"_s, QDate(2008, 12, 31), error), TdmC::TMaintResult::Refused);
    EXPECT_EQ(error, u"Uzávěrka k 31.12.2008 již byla provedena."_s);
    EXPECT_EQ(Scalar(u"select count(*) from %1"_s.arg(Table(u"CPOKL.DB"_s))).toInt(), 2);
}

// Settled receivables and payables go with their invoices; open ones keep
// their rows with the payments of the closed period moved and "M" when
// posted then; the opening subledger balances are the open pairs.
TEST_P(YearEnd, ReceivablesPayablesAndSubledger)
{
    // The received invoices' header and item tables are created here from TablesS, as this test
    // needs them.
    for (const char* table : {"SPFH.DB", "SPFP.DB"})
        for (const db::TableDef& def : tables::TablesS())
            if (def.name.compare(QLatin1String(table), Qt::CaseInsensitive) == 0)
                m_shared->createTable(def);
    // The four rows of the base fixture are removed, so the expected list names all that the
    // closing leaves.
    m_shared->exec(u"delete from %1"_s.arg(Table(u"CPZ.DB"_s)));
    m_shared->exec(u"update %1 set \"Mena\" = ? where \"Rada\" = ?"_s.arg(Table(u"LDOKLADY.DB"_s)), {u"CZK"_s, u"B"_s});
    const QDate march(2008, 3, 1);
    const QStringList pz{u"DoklSRada"_s,   u"DoklSCislo"_s,      u"DokladS"_s,        u"Agenda"_s,   u"SmerPlatby"_s,
                         u"Mena"_s,        u"Celkem"_s,          u"CelkemVlastni"_s,  u"Uhrazeno"_s, u"UhrazVlastni"_s,
                         u"KdyUcPripad"_s, u"DatumPoslUhrady"_s, u"ZpusobUctovani"_s, u"Uctovano"_s};
    // PF1 paid in full before D, PF2 open and posted before D.
    for (const auto& [cislo, celkem, paid] : {std::tuple{u"1"_s, 500.0, 500.0}, std::tuple{u"2"_s, 800.0, 300.0}}) {
        Insert(u"SPFH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"Celkem"_s, u"Uctovano"_s, u"ZpusobUctovani"_s},
               {u"PF"_s, cislo, celkem, u"A"_s, u"A"_s});
        for (int k : {1, 2})
            Insert(u"SPFP.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s}, {u"PF"_s, cislo, k});
        Insert(u"CPZ.DB"_s, pz,
               {u"PF"_s, cislo, u"PF"_s + cislo, u"PF"_s, u"V"_s, u"CZK"_s, celkem, celkem, paid, paid, march,
                QDate(2008, 4, 1), u"A"_s, u"A"_s});
        Insert(u"CDENIK.DB"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"Agenda"_s, u"UcetMD"_s, u"UcetD"_s, u"Druh"_s,
                u"KdyUcPripad"_s, u"Celkem"_s},
               {u"PF"_s, cislo, 0, 0, u"PF"_s, u"501"_s, u"321"_s, u"PR"_s, march, celkem});
    }
    // A receivable of 100.004 paid 100; EUR receivables paid by bank items
    // in euros and in dollars.
    Insert(u"CPZ.DB"_s, pz,
           {u"FV"_s, u"3"_s, u"FV3"_s, u"PZ"_s, u"P"_s, u"CZK"_s, 100.004, 100.004, 100.0, 100.0, march, march, u"N"_s,
            u"N"_s});
    // Both are 1000 euros with 100 euros, or 2500 in the home currency, paid. They differ only in
    // the currency of the bank item that paid them.
    for (const char* cislo : {"4", "5"})
        Insert(u"CPZ.DB"_s, pz,
               {u"FV"_s, QString::fromLatin1(cislo), u"FV"_s + QString::fromLatin1(cislo), u"PZ"_s, u"P"_s, u"EUR"_s,
                1000.0, 25000.0, 100.0, 2500.0, march, march, u"N"_s, u"N"_s});
    Insert(u"CBANKA.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"KdyVystaveno"_s}, {u"B"_s, u"1"_s, march});
    const QStringList bankItem{u"DoklRada"_s,   u"DoklCislo"_s, u"Klic"_s,          u"Druh"_s,
                               u"SmerPlatby"_s, u"Castka"_s,    u"CastkaVlastni"_s, u"MenaCizi"_s,
                               u"CastkaCizi"_s, u"DoklSRada"_s, u"DoklSCislo"_s};
    Insert(u"CBANKAP.DB"_s, bankItem,
           {u"B"_s, u"1"_s, 1, u"PR"_s, u"V"_s, 300.0, 300.0, QVariant(), QVariant(), u"PF"_s, u"2"_s});
    // The payment is in the receivable's currency, so both amounts move: Uhrazeno falls from 100
    // to 0 and UhrazenoDrive becomes 100.
    Insert(u"CBANKAP.DB"_s, bankItem,
           {u"B"_s, u"1"_s, 2, u"PR"_s, u"P"_s, 2500.0, 2500.0, u"EUR"_s, 100.0, u"FV"_s, u"4"_s});
    // The payment is in dollars and says nothing about euros. The 2500 in the home currency moves,
    // but Uhrazeno keeps its 100.
    Insert(u"CBANKAP.DB"_s, bankItem,
           {u"B"_s, u"1"_s, 3, u"PR"_s, u"P"_s, 2500.0, 2500.0, u"USD"_s, 110.0, u"FV"_s, u"5"_s});
    // The subledger of account 321: pair A open on the debit side, pair B on
    // the credit side, pair C settled.
    m_shared->exec(u"update %1 set \"Saldokontni\" = ? where \"Ucet\" = ?"_s.arg(Table(u"LROZVRH.DB"_s)),
                   {true, u"395"_s});
    const QStringList saldoLine{u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s,      u"Agenda"_s, u"Doklad"_s,
                                u"UcetMD"_s,   u"UcetD"_s,     u"Druh"_s, u"KdyUcPripad"_s, u"Celkem"_s, u"ParZnak"_s};
    int n = 0;
    // On account 395 mark A has 500 on the debit side, B has 200 on the credit side, and C has 300
    // on each side and is therefore settled.
    for (const auto& [md, dal, celkem, parZnak] :
         std::vector<std::tuple<const char*, const char*, double, const char*>>{{"395", "602", 500.0, "A"},
                                                                                {"501", "395", 200.0, "B"},
                                                                                {"395", "602", 300.0, "C"},
                                                                                {"501", "395", 300.0, "C"}}) {
        const QString cislo = QString::number(++n);
        Insert(u"CDENIK.DB"_s, saldoLine,
               {u"S"_s, cislo, 0, 0, u"S"_s, u"S"_s + cislo, QString::fromLatin1(md), QString::fromLatin1(dal), u"PR"_s,
                march, celkem, QString::fromLatin1(parZnak)});
    }
    QString error;
    ASSERT_EQ(m_documents->YearEndClosing(u"I"_s, QDate(2008, 12, 31), error), TdmC::TMaintResult::Done)
        << error.toStdString();
    // PF2 ends with M and N, as it was posted in the closed period and its line is not written
    // again. Its 300 moves to the earlier-period fields in both currencies. PF1 and FV3 are gone.
    EXPECT_EQ(Rows(u"select \"DoklSRada\", \"DoklSCislo\", \"Uctovano\", \"ZpusobUctovani\", \"Uhrazeno\", "
                   "\"UhrazenoDrive\", \"UhrazVlastni\", \"UhrazenoDriveVlastni\" from %1 order by 1, 2"_s.arg(
                       Table(u"CPZ.DB"_s))),
              (QStringList{u"FV 4 N N 0.00 100.00 0.00 2500.00"_s, u"FV 5 N N 100.00 0.00 0.00 2500.00"_s,
                           u"PF 2 M N 0.00 300.00 0.00 300.00"_s}));
    // The invoice header gets the same marks as its row in CPZ, and just the items of the open
    // invoice remain.
    EXPECT_EQ(Rows(u"select \"DoklSCislo\", \"Uctovano\", \"ZpusobUctovani\" from %1"_s.arg(Table(u"SPFH.DB"_s))),
              QStringList{u"2 M N"_s});
    EXPECT_EQ(Rows(u"select \"DoklSCislo\", \"Klic\" from %1 order by 1, 2"_s.arg(Table(u"SPFP.DB"_s))),
              (QStringList{u"2 1"_s, u"2 2"_s}));
    EXPECT_EQ(Scalar(u"select count(*) from %1 where \"DoklRada\" = 'PF'"_s.arg(Table(u"CDENIK.DB"_s))).toInt(), 0);
    EXPECT_EQ(
        Rows(u"select \"Klic\", \"Ucet\", \"ParZnak\", \"Strana\", \"Castka\", \"Doklad\" from %1 order by 1"_s.arg(
            Table(u"CPSSALDO.DB"_s))),
        (QStringList{u"1 395 - D 50.00 -"_s, u"2 395 A M 500.00 S1"_s, u"3 395 B D 200.00 S2"_s}));
}

// The subledger items of the accounts kept with a subledger up to a date:
// the open pairs, or with Settled the balanced ones, in account, mark,
// date and document order, each line once per such side.
TEST_P(YearEnd, SubledgerItemsOfOpenAndSettledPairs)
{
    m_shared->exec(u"update %1 set \"Saldokontni\" = ? where \"Ucet\" in ('395', '321')"_s.arg(Table(u"LROZVRH.DB"_s)),
                   {true});
    m_shared->exec(u"delete from %1"_s.arg(Table(u"CDENIK.DB"_s)));
    const QStringList line{u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s,      u"Agenda"_s, u"Doklad"_s,
                           u"UcetMD"_s,   u"UcetD"_s,     u"Druh"_s, u"KdyUcPripad"_s, u"Celkem"_s, u"ParZnak"_s};
    int n = 0;
    // Mark C is balanced on 395, 300 against 300, while on 321 it has one side only. Mark D
    // differs by 0.0005. The line of mark E is dated after the day asked for and must appear in
    // neither list.
    for (const auto& [md, dal, celkem, date, parZnak] :
         std::vector<std::tuple<const char*, const char*, double, QDate, const char*>>{
             {"395", "602", 300.0, QDate(2008, 3, 1), "C"},
             {"321", "395", 300.0, QDate(2008, 2, 1), "C"},
             {"395", "602", 100.0005, QDate(2008, 4, 1), "D"},
             {"501", "395", 100.0, QDate(2008, 4, 2), "D"},
             {"395", "602", 70.0, QDate(2009, 1, 5), "E"}}) {
        const QString cislo = QString::number(++n);
        Insert(u"CDENIK.DB"_s, line,
               {u"S"_s, cislo, 0, 0, u"S"_s, u"S"_s + cislo, QString::fromLatin1(md), QString::fromLatin1(dal), u"PR"_s,
                date, celkem, QString::fromLatin1(parZnak)});
    }
    // An opening balance of 40 on the credit side with nothing against it. It is not a journal
    // line, so the test shows that both sources are read.
    Insert(
        u"CPSSALDO.DB"_s,
        {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Ucet"_s, u"ParZnak"_s, u"Strana"_s, u"Castka"_s, u"KdyUcPripad"_s},
        {u"PS"_s, u"1"_s, 1, u"395"_s, u"F"_s, u"D"_s, 40.0, QDate(2008, 1, 1)});
    // Gives each item as one text, with both sides separated by a slash. The opening balance has
    // no document, which leaves two spaces before its amounts.
    const auto items = [&](bool settled) {
        QStringList out;
        std::vector<reports::TSubledgerItem> found;
        EXPECT_TRUE(reports::PrepareOpenSubledgerItems(*m_shared, {}, QDate(2008, 12, 31), settled, found));
        for (const reports::TSubledgerItem& i : found)
            out << u"%1 %2 %3 %4 %5/%6"_s.arg(i.Ucet, i.ParZnak, i.KdyUcPripad.toString(Qt::ISODate), i.Doklad)
                       .arg(i.CelkemMD, 0, 'f', 2)
                       .arg(i.CelkemD, 0, 'f', 2);
        return out;
    };
    // The pair D differs by less than a thousandth: settled; C of 395 is
    // balanced, C of 321 is not. The line of 2009 is after the date.
    EXPECT_EQ(items(false), (QStringList{u"321 C 2008-02-01 S2 300.00/0.00"_s, u"395 F 2008-01-01  0.00/40.00"_s}));
    // The line S2 is in both lists, as open for 321 and as settled for 395. Within an account the
    // items go by mark and then by date, so S2 of February comes before S1 of March.
    EXPECT_EQ(items(true), (QStringList{u"395 C 2008-02-01 S2 0.00/300.00"_s, u"395 C 2008-03-01 S1 300.00/0.00"_s,
                                        u"395 D 2008-04-01 S3 100.00/0.00"_s, u"395 D 2008-04-02 S4 0.00/100.00"_s}));
}

// A preparation of the open items stopped at any of its steps makes the
// closing refuse: next year's opening subledger balances never come from a
// part of the items, and nothing of the closing is written.
TEST_P(YearEnd, InterruptedOpenItems)
{
    // There is one open item in the journal and one opening balance, so a preparation that stopped
    // early could have found a part of them.
    m_shared->exec(u"update %1 set \"Saldokontni\" = ? where \"Ucet\" = ?"_s.arg(Table(u"LROZVRH.DB"_s)),
                   {true, u"395"_s});
    Insert(u"CDENIK.DB"_s,
           {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"Agenda"_s, u"Doklad"_s, u"UcetMD"_s, u"UcetD"_s,
            u"Druh"_s, u"KdyUcPripad"_s, u"Celkem"_s, u"ParZnak"_s},
           {u"S"_s, u"1"_s, 0, 0, u"S"_s, u"S1"_s, u"395"_s, u"602"_s, u"PR"_s, QDate(2008, 3, 1), 500.0, u"A"_s});
    Insert(
        u"CPSSALDO.DB"_s,
        {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Ucet"_s, u"ParZnak"_s, u"Strana"_s, u"Castka"_s, u"KdyUcPripad"_s},
        {u"PS"_s, u"1"_s, 1, u"395"_s, u"F"_s, u"D"_s, 40.0, QDate(2008, 1, 1)});
    // The opening balances and the number of closing lines in one list, so a single comparison
    // covers both tables the closing might have touched.
    const auto state = [&] {
        return Rows(u"select \"Ucet\", \"ParZnak\", \"Strana\", \"Castka\" from %1"_s.arg(Table(u"CPSSALDO.DB"_s))) +
               Rows(u"select count(*) from %1"_s.arg(Table(u"CDENIKZO.DB"_s)));
    };
    const QStringList before = state();
    for (int stop : {0, 1, 2}) {
        SCOPED_TRACE(stop);
        // The runner is a local object and is installed by its address. It has to be removed
        // before the round ends, so it is taken out right after the call and before the checks.
        reports::TDirectStepRunner runner;
        runner.StopBeforeStep = stop;
        reports::SetStepRunner(&runner);
        QString error;
        EXPECT_EQ(m_documents->YearEndClosing(u"I"_s, QDate(2008, 12, 31), error), TdmC::TMaintResult::Refused);
        reports::SetStepRunner(nullptr);
        EXPECT_EQ(error, u"Příprava saldokonta byla přerušena, uzávěrka nebyla provedena."_s);
        // The balance of 40 must still be there: had the closing cleared the table before it knew
        // that the items were complete, it would be lost.
        EXPECT_EQ(state(), before);
    }
}

// Payments by a series and an internal document without a currency are in
// the home currency, as the rules of the paying records read them: the
// closing moves them in the receivable's currency too.
TEST_P(YearEnd, PaymentsWithoutCurrencyMoveInTheHomeOne)
{
    // One receivable of 800 in CZK with 500 paid. The payment has two parts, 300 by bank and 200
    // by an internal document, and neither names a currency.
    m_shared->exec(u"delete from %1"_s.arg(Table(u"CPZ.DB"_s)));
    // The bank series loses its currency, so its item can be read as CZK only by the rule for a
    // missing one.
    m_shared->exec(u"update %1 set \"Mena\" = null where \"Rada\" = ?"_s.arg(Table(u"LDOKLADY.DB"_s)), {u"B"_s});
    const QDate march(2008, 3, 1);
    Insert(u"CPZ.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"SmerPlatby"_s, u"Mena"_s, u"Celkem"_s,
            u"CelkemVlastni"_s, u"Uhrazeno"_s, u"UhrazVlastni"_s, u"KdyUcPripad"_s, u"DatumPoslUhrady"_s,
            u"ZpusobUctovani"_s, u"Uctovano"_s},
           {u"FV"_s, u"7"_s, u"FV7"_s, u"PZ"_s, u"P"_s, u"CZK"_s, 800.0, 800.0, 500.0, 500.0, march, march, u"N"_s,
            u"N"_s});
    Insert(u"CBANKA.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"KdyVystaveno"_s}, {u"B"_s, u"1"_s, march});
    Insert(u"CBANKAP.DB"_s,
           {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Druh"_s, u"SmerPlatby"_s, u"Castka"_s, u"CastkaVlastni"_s,
            u"DoklSRada"_s, u"DoklSCislo"_s},
           {u"B"_s, u"1"_s, 1, u"PR"_s, u"P"_s, 300.0, 300.0, u"FV"_s, u"7"_s});
    Insert(u"CINTDOKL.DB"_s,
           {u"DoklRada"_s, u"DoklCislo"_s, u"KdyUcPripad"_s, u"Druh"_s, u"SmerPlatby"_s, u"Castka"_s,
            u"CastkaVlastni"_s, u"DoklSRada"_s, u"DoklSCislo"_s},
           {u"I"_s, u"8"_s, march, u"PR"_s, u"P"_s, 200.0, 200.0, u"FV"_s, u"7"_s});
    QString error;
    ASSERT_EQ(m_documents->YearEndClosing(u"I"_s, QDate(2008, 12, 31), error), TdmC::TMaintResult::Done)
        << error.toStdString();
    // Both parts are moved in both amounts: 300 + 200 = 500. If a missing currency were taken for
    // a foreign one, Uhrazeno would keep a part of its 500.
    EXPECT_EQ(Rows(u"select \"Uhrazeno\", \"UhrazenoDrive\", \"UhrazVlastni\", \"UhrazenoDriveVlastni\" from %1 "
                   "where \"DoklSCislo\" = '7'"_s.arg(Table(u"CPZ.DB"_s))),
              QStringList{u"0.00 500.00 0.00 500.00"_s});
}

PELORN_DATA_BOTH_ENGINES(YearEnd);

}  // namespace
}  // namespace pelorn::documents
