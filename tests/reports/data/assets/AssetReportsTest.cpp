/*
 * Runs the asset reports against a small set of known assets and compares the rows they give.
 * SetUp fills the tables and registers the databases, the report types and a scripted answerer for
 * questions; the tests then put a description file into the group, reload it and prepare the
 * report found there. Rows are read between Prepare and EndPrepare, while the run still holds its
 * datasets. The registrations reach beyond the fixture, so TearDown takes them back before the
 * objects behind them go.
 */
#include "assets/data/AssetsTestSupport.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TQuery.h"
#include "platform/db/Statement.h"
#include "platform/db/WorkDatabase.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepQuestions.h"
#include "reports/data/QRepRun.h"
#include "reports/data/QRepTypes.h"
#include "reports/data/assets/QRepAssetChecks.h"
#include "reports/data/assets/QRepAssetLists.h"
#include "reports/engine/QqrExpr.h"
#include "reports/functions/QRepFunctions.h"
#include "tests/data/DataTestSupport.h"
#include "tests/reports/data/PrintedPagesTestSupport.h"
#include "tests/reports/engine/EngineTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <tuple>

#include <gtest/gtest.h>

using namespace pelorn;
using namespace pelorn::reports;
using namespace Qt::Literals::StringLiterals;

namespace {

// Answers the year and date questions with Year and Date (cancelled when
// Cancel) and records each question as "caption: label".
class AssetQuestions : public TReportQuestions {
public:
    // Writes the answer even when it returns false, so a report that ignored the cancel would go
    // on with a usable date and be noticed. An invalid QTime with a valid date means midnight.
    bool AskDateTime(const QString& caption, const QString& label, QDateTime& value) override
    {
        asked << caption + u": "_s + label;
        value = QDateTime(date, QTime());
        return !cancel;
    }
    bool AskInteger(const QString& caption, const QString& label, int& value) override
    {
        asked << caption + u": "_s + label;
        value = year;
        return !cancel;
    }
    // This and the three questions below are refused without being recorded, so a report that
    // asked one would get the answer of a cancelled question.
    bool AskText(const QString&, const QString&, QString&, int) override { return false; }
    bool AskTwoDates(const QString&, const QString&, QDateTime&, const QString&, QDateTime&) override { return false; }
    bool PickLine(const QString&, const QStringList&, QString&) override { return false; }
    bool AskYesNo(const QString&, const QString&) override { return false; }
    QStringList asked;
    int year = 0;
    QDate date;
    bool cancel = false;
};

// Long-term assets M1 (in use, a deduction from the price in 2025), M2
// (discarded, a deduction of 0 % in 2025) and M3 (not yet in use), their
// depreciation rows and one of a missing asset X9; small assets around
// 15.5.2025; two leased assets with their instalments.
class AssetReports : public pelorn::assets::test::AssetsTest {
protected:
    void SetUp() override
    {
        AssetsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        reports::assets::RegisterAssetReportTypes();
        SetReportDatabase(QString(), m_shared.get());
        m_work = Server() ? std::make_unique<db::WorkDatabase>(*m_shared)
                          : std::make_unique<db::WorkDatabase>(m_reports.path());
        SetReportDatabase(u"WORK"_s, &m_work->database());
        AttachReportWorkDatabase(m_shared.get());
        SetReportsRootDir(m_reports.path());
        m_root = std::make_unique<TReportGroup>(QString(), QString(), QString(), nullptr, false, false);
        m_root->AddSubgroup(u"Majetek"_s, u"Majetek"_s, QString());
        SetReportQuestions(&m_questions);

        // The three inserts below give their ten values in this order, with an empty QVariant for
        // null. M1 has 10 % and M2 has 0 % for 2025, which tells a real deduction from a zero one.
        const QStringList fields = {u"InvCislo"_s,         u"Nazev"_s,          u"Typ"_s,           u"Stredisko"_s,
                                    u"OdpisovaSkupina"_s,  u"UcetMDZarazeni"_s, u"DatumZarazeni"_s, u"DatumVyrazeni"_s,
                                    u"OdecetZCenyVRoce"_s, u"OdecetZCenyProc"_s};
        Insert(u"JMAJETEK.DB"_s, fields,
               {u"M1"_s, u"Vuz"_s, u"H"_s, u"S2"_s, u"2"_s, u"022"_s, QDate(2024, 3, 1), QVariant(), 2025, 10.0});
        Insert(u"JMAJETEK.DB"_s, fields,
               {u"M2"_s, u"Budova"_s, u"N"_s, u"S1"_s, u"5"_s, u"021"_s, QDate(2020, 1, 1), QDate(2025, 6, 30), 2025,
                0.0});
        Insert(u"JMAJETEK.DB"_s, fields,
               {u"M3"_s, u"Cerpadlo"_s, u"H"_s, u"S1"_s, u"1"_s, QVariant(), QVariant(), QVariant(), QVariant(),
                QVariant()});
        // X9 has no row in JMAJETEK.DB, so lists 5051 and 5052 must show its depreciation with a
        // null name, as X9|-.
        for (const auto& [inv, datum] :
             {std::pair{u"M1"_s, QDate(2024, 12, 31)}, std::pair{u"M2"_s, QDate(2023, 12, 31)},
              std::pair{u"X9"_s, QDate(2025, 12, 31)}})
            Insert(u"JDANODPISY.DB"_s, {u"InvCislo"_s, u"Datum"_s, u"Castka"_s}, {inv, datum, 100.0});
        for (const auto& [inv, datum] : {std::pair{u"M1"_s, QDate(2025, 1, 31)}, std::pair{u"M1"_s, QDate(2025, 2, 28)},
                                         std::pair{u"M2"_s, QDate(2025, 1, 31)}})
            Insert(u"JUCODPISY.DB"_s, {u"InvCislo"_s, u"Datum"_s, u"Castka"_s}, {inv, datum, 10.0});
        const QDate d(2025, 5, 15);
        // Each row tests one edge of being in use on 15.5.2025: D1 starts that day and counts, D2
        // is discarded that day and doesn't, D3 starts a day later and doesn't, D4 has no end and
        // counts.
        const struct {
            const char* inv;
            QDate zarazeni, vyrazeni;
        } small[] = {
            {"D1", d, {2025, 6, 1}},
            {"D2", {2024, 1, 1}, d},
            {"D3", d.addDays(1), {}},
            {"D4", {2024, 1, 1}, {}},
        };
        // An invalid QDate, as D3 and D4 have for the discard, is stored as null, so the asset
        // reads as not discarded.
        for (const auto& s : small)
            Insert(u"JDROBMAJ.DB"_s, {u"InvCislo"_s, u"Nazev"_s, u"DatumZarazeni"_s, u"DatumVyrazeni"_s},
                   {QString::fromUtf8(s.inv), u"Drobný "_s + QString::fromUtf8(s.inv), s.zarazeni,
                    s.vyrazeni.isValid() ? QVariant(s.vyrazeni) : QVariant()});
        for (const char* inv : {"L1", "L2"})
            Insert(u"JLEASING.DB"_s, {u"InvCislo"_s, u"Nazev"_s},
                   {QString::fromUtf8(inv), u"Leasing "_s + QString::fromUtf8(inv)});
        const struct {
            const char* inv;
            int por;
            QDate datum;
        } instalments[] = {{"L1", 1, {2025, 1, 10}}, {"L2", 1, {2025, 1, 5}}, {"L1", 2, {2025, 2, 10}}};
        // The rows go in out of date order, so the lists by date have to sort them: 5.1. (L2),
        // 10.1. (L1), 10.2. (L1).
        for (const auto& i : instalments)
            Insert(u"JSPLKAL.DB"_s, {u"InvCislo"_s, u"PorCislo"_s, u"Datum"_s},
                   {QString::fromUtf8(i.inv), i.por, i.datum});
        // A table already open must be refreshed to show the rows just inserted; a closed one
        // reads them when it is opened.
        for (TFTable* t : {&m_assets->taMajetek, &m_assets->taDrobMaj, &m_assets->taLeasing})
            t->Active() ? t->Refresh() : t->Open();
    }
    void TearDown() override
    {
        // m_questions is a member of the fixture, so the pointer to it is withdrawn before the
        // fixture ends. The reports go before the databases they read.
        SetReportQuestions(nullptr);
        m_root.reset();
        SetReportsRootDir(QString());
        AttachReportWorkDatabase(nullptr);
        ClearReportDatabases();
        m_work.reset();
        AssetsTest::TearDown();
    }

    // Prepares the report of the type from the window of Marked; null
    // when no report was found.
    TReportRec* Prepare(int type, const char* marked, int selection = skAll, bool expectShown = true)
    {
        // QString::arg fills both places marked %1, so type 5000 gives the file 15000OS@Majetek
        // 5000.txt and each type has a file of its own.
        return PrepareDescription(u"1%1OS@Majetek %1.txt"_s.arg(type),
                                  "[Nastaveni]\r\nTyp=" + QByteArray::number(type) + "\r\nZdrojOznacenychZaznamu=" +
                                      QByteArray(marked) + "\r\n[Data]\r\nZdroj=Majetek\r\n",
                                  selection, expectShown);
    }
    // Prepares the report of the description Content (as the file named
    // File of the group).
    TReportRec* PrepareDescription(const QString& file, const QByteArray& content, int selection = skAll,
                                   bool expectShown = true)
    {
        data::test::WriteFile(QDir(m_reports.path()).filePath(u"Majetek/"_s + file), content);
        m_root->Reload(TReportCompany::Of(u'J'));
        TReportGroup* group = m_root->FindGroup(u"Majetek"_s);
        TReportRec* report = group ? group->FindReport(file) : nullptr;
        EXPECT_NE(report, nullptr);
        if (!report)
            return nullptr;
        // From here the caller owes an EndPrepare, also when Prepare returns false. It is left to
        // the caller because the datasets are read after this method returns.
        report->BeginPrepare();
        TPrepareRequest rq;
        rq.SelectionKind = selection;
        EXPECT_EQ(report->Prepare(rq), expectShown) << m_boxes.texts.join(u'\n').toStdString();
        return report;
    }
    // "Field|Field" of every row of the main dataset.
    static QStringList Rows(TReportRec* report, const QStringList& fields)
    {
        QStringList out;
        dataset::TDataSet* ds = report ? report->Run().MainDataSet : nullptr;
        // The marker keeps a report without a dataset from passing as one with no rows, which some
        // cases expect.
        if (!ds)
            return {u"no dataset"_s};
        for (ds->First(); !ds->Eof(); ds->Next()) {
            QStringList row;
            for (const QString& f : fields) {
                dataset::TField* field = ds->FindField(f);
                // A missing field gives ? and a null gives -, so neither can be mistaken for an
                // empty text.
                row << (!field ? u"?"_s : field->IsNull() ? u"-"_s : field->AsString());
            }
            out << row.join(u'|');
        }
        return out;
    }

    // Members are destroyed in reverse order, so m_reports would remove its folder before this
    // goes. TearDown resets it by hand to end the work database first.
    std::unique_ptr<db::WorkDatabase> m_work;
    QTemporaryDir m_reports;
    std::unique_ptr<TReportGroup> m_root;
    AssetQuestions m_questions;
};

// Every list over its base with its condition, its order and its question:
// the discard variants, a deduction of the year asked, the assets put into
// use, depreciation rows of a missing asset among those in use, the small
// assets in use on the date asked, the instalments by date.
TEST_P(AssetReports, Lists)
{
    const QStringList inv = {u"InvCislo"_s};
    const QStringList invNazev = {u"InvCislo"_s, u"Nazev"_s};
    const QString storedYear = u"Zadejte rok: Rok uplatnění odpisů"_s;
    struct Case {
        const char* Name;
        int Type;
        const char* Marked;
        QStringList Fields;
        // Order counts, because the rows are joined into one text before they are compared.
        QStringList Expected;
        QString Asked;  // the question, when one is asked
        int Year = 0;
    };
    // The order of the lists follows from the rows of SetUp. By centre, M2 and M3 have S1 and M1
    // has S2. By kind, M1 and M3 have H and M2 has N. By group, M3 has 1 and M1 has 2. By account,
    // M2 has 021 and M1 has 022, while M3 is left out because it was never put into use. In 5001
    // M3 still counts as in use, since it has no discard date; 5016 leaves it out because it has
    // no start date either.
    const Case cases[] = {
        {"5000 all in the window's order", 5000, "taMajetek", inv, {u"M1"_s, u"M2"_s, u"M3"_s}, {}},
        {"5001 in use", 5001, "taMajetek", inv, {u"M1"_s, u"M3"_s}, {}},
        {"5002 discarded", 5002, "taMajetek", inv, {u"M2"_s}, {}},
        {"5003 by centre", 5003, "taMajetek", inv, {u"M2"_s, u"M3"_s, u"M1"_s}, {}},
        {"5006 a deduction in 2025", 5006, "taMajetek", inv, {u"M1"_s}, u"Zadejte rok: Rok pro zpracování"_s, 2025},
        {"5006 a year without deductions", 5006, "taMajetek", inv, {}, u"Zadejte rok: Rok pro zpracování"_s, 2019},
        {"5008 discarded with a deduction of 0 %",
         5008,
         "taMajetek",
         inv,
         {},
         u"Zadejte rok: Rok pro zpracování"_s,
         2025},
        {"5009 by kind, the year stored", 5009, "taMajetek", inv, {u"M1"_s, u"M3"_s, u"M2"_s}, storedYear, 2025},
        {"5013 in use by group", 5013, "taMajetek", inv, {u"M3"_s, u"M1"_s}, storedYear, 2025},
        {"5015 put into use, by account", 5015, "taMajetek", inv, {u"M2"_s, u"M1"_s}, {}},
        {"5016 in use and put into use", 5016, "taMajetek", inv, {u"M1"_s}, {}},
        {"5022 in use, the year stored", 5022, "taMajetek", inv, {u"M1"_s, u"M3"_s}, storedYear, 2024},
        {"5051 tax depreciation with a missing asset",
         5051,
         "taMajetek",
         invNazev,
         {u"M2|Budova"_s, u"M1|Vuz"_s, u"X9|-"_s},
         {}},
        {"5052 in use with a missing asset", 5052, "taMajetek", invNazev, {u"M1|Vuz"_s, u"X9|-"_s}, {}},
        {"5053 discarded", 5053, "taMajetek", invNazev, {u"M2|Budova"_s}, {}},
        {"5061 accounting depreciation by date",
         5061,
         "taMajetek",
         {u"InvCislo"_s, u"Datum"_s},
         {u"M1|31.1.2025"_s, u"M2|31.1.2025"_s, u"M1|28.2.2025"_s},
         {}},
        {"5064 by asset",
         5064,
         "taMajetek",
         {u"InvCislo"_s, u"Datum"_s},
         {u"M1|31.1.2025"_s, u"M1|28.2.2025"_s, u"M2|31.1.2025"_s},
         {}},
        {"5100 small assets", 5100, "taDrobMaj", inv, {u"D1"_s, u"D2"_s, u"D3"_s, u"D4"_s}, {}},
        {"5110 in use on 15.5.2025", 5110, "taDrobMaj", inv, {u"D1"_s, u"D4"_s}, u"Zadejte datum: Datum"_s},
        {"5140 small assets discarded", 5140, "taDrobMaj", inv, {u"D1"_s, u"D2"_s}, {}},
        {"5200 leasing", 5200, "taLeasing", invNazev, {u"L1|Leasing L1"_s, u"L2|Leasing L2"_s}, {}},
        {"5210 instalments by date",
         5210,
         "taLeasing",
         {u"InvCislo"_s, u"PorCislo"_s, u"Nazev"_s},
         {u"L2|1|Leasing L2"_s, u"L1|1|Leasing L1"_s, u"L1|2|Leasing L1"_s},
         {}},
        {"5211 the same",
         5211,
         "taLeasing",
         {u"InvCislo"_s, u"PorCislo"_s, u"Nazev"_s},
         {u"L2|1|Leasing L2"_s, u"L1|1|Leasing L1"_s, u"L1|2|Leasing L1"_s},
         {}},
    };
    m_questions.date = QDate(2025, 5, 15);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The answerer is shared by the cases, so its record is cleared; an empty Asked then
        // proves that no question was put.
        m_questions.asked.clear();
        m_questions.year = c.Year;
        TReportRec* report = Prepare(c.Type, c.Marked);
        if (!report)
            continue;
        EXPECT_EQ(Rows(report, c.Fields).join(u'\n').toStdString(), c.Expected.join(u'\n').toStdString());
        EXPECT_EQ(m_questions.asked.join(u'\n').toStdString(), c.Asked.toStdString());
        report->EndPrepare();
    }
}

// The current order follows the window's index; marked records with a
// discard condition give the rows both admit; a cancelled question makes
// nothing.
TEST_P(AssetReports, OrderSelectionAndQuestions)
{
    TFTable& majetek = m_assets->taMajetek;
    // By Nazev the order is Budova, Cerpadlo, Vuz, which is M2, M3, M1. The index is put back
    // below so that it doesn't affect the later reports.
    majetek.SetIndexFieldNames(u"Nazev"_s);
    TReportRec* report = Prepare(5000, "taMajetek");
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(Rows(report, {u"InvCislo"_s}).join(u' ').toStdString(), "M2 M3 M1");
    report->EndPrepare();
    majetek.SetIndexFieldNames(QString());

    // M1 and M2 marked: of them only M2 is discarded.
    for (const char* inv : {"M1", "M2"}) {
        // SetMarked acts on the current row, so each asset is located first.
        ASSERT_TRUE(majetek.Locate(u"InvCislo"_s, QString::fromUtf8(inv)));
        majetek.MarkedRows().SetMarked(true);
    }
    report = Prepare(5002, "taMajetek", skMarked);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(Rows(report, {u"InvCislo"_s}).join(u' ').toStdString(), "M2");
    report->EndPrepare();
    // M3 is also in use but isn't marked, so M1 alone remains.
    report = Prepare(5001, "taMajetek", skMarked);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(Rows(report, {u"InvCislo"_s}).join(u' ').toStdString(), "M1");
    report->EndPrepare();
    majetek.MarkedRows().Clear();

    m_questions.cancel = true;
    // One type for each question the lists put: the stored year, the year to process and the date.
    for (int type : {5009, 5006, 5110}) {
        SCOPED_TRACE(type);
        report = Prepare(type, type == 5110 ? "taDrobMaj" : "taMajetek", skAll, false);
        ASSERT_NE(report, nullptr);
        // The report object exists, yet its run must hold no dataset; one made before the question
        // and left behind would show here.
        EXPECT_EQ(report->Run().MainDataSet, nullptr);
        EXPECT_TRUE(report->Run().PreparedDataSets.empty());
        report->EndPrepare();
    }
}

// The data checks: each message of an asset, of its detail rows or of a
// small or leased asset is one row with its key and date, joined with its
// record; a message quoting an apostrophe is stored whole; the window keeps
// its filter and current asset.
TEST_P(AssetReports, Checks)
{
    // The apostrophe in Typ would end a quoted SQL text early if the message were pasted into a
    // statement as it is.
    Insert(u"JMAJETEK.DB"_s, {u"InvCislo"_s, u"Nazev"_s, u"Typ"_s, u"DatumZarazeni"_s},
           {u"M4"_s, u"Stroj"_s, u"X'"_s, QDate(2024, 1, 1)});
    // Dated before M1 was put into use on 1.3.2024, which brings out the message on the
    // depreciation date.
    Insert(u"JDANODPISY.DB"_s, {u"InvCislo"_s, u"Datum"_s, u"Castka"_s}, {u"M1"_s, QDate(2023, 12, 31), 5.0});
    // An instalment without a date; its number 7 comes back as Klic.
    Insert(u"JSPLKAL.DB"_s, {u"InvCislo"_s, u"PorCislo"_s}, {u"L2"_s, 7});
    TFTable& majetek = m_assets->taMajetek;
    majetek.Refresh();
    // Hides M2 and M4 (types N and X'), yet M4 is expected among the messages, so the check must
    // look past the window's filter and leave it in place afterwards.
    majetek.SetFilter(u"Typ = 'H'"_s);
    majetek.SetFiltered(true);
    ASSERT_TRUE(majetek.Locate(u"InvCislo"_s, u"M3"_s));
    const QStringList fields = {u"InvCislo"_s, u"Klic"_s, u"TypChyby"_s, u"Nazev"_s, u"Chyba"_s};
    struct Case {
        const char* Name;
        int Type;
        const char* Marked;
        QStringList Contains;
    };
    // A row reads InvCislo|Klic|TypChyby|Nazev|Chyba. The message on the type quotes the wrong
    // value: M4 shows X', while D1 has no type and so leaves two spaces in the text. Other rows
    // may be present, because only these are looked for.
    const Case cases[] = {
        {"long-term assets",
         reports::assets::kAssetCheckType,
         "taMajetek",
         {u"M4|-1|Ch|Stroj|Chybný nebo nezadaný typ majetku X' (seznam možných hodnot zobrazíte klávesou F12)."_s,
          u"M3|0|V|Cerpadlo|Nezadaná hodnota údaje DatumZarazeni."_s,
          u"M1|-1|Ch|Vuz|Datum daňového odpisu menší než datum zařazení. Zadejte datum odpisu stejné nebo větší než "
          u"datum zařazení."_s}},
        {"small assets",
         reports::assets::kSmallAssetCheckType,
         "taDrobMaj",
         {u"D1|-1|Ch|Drobný D1|Chybný nebo nezadaný typ majetku  (seznam možných hodnot zobrazíte klávesou F12)."_s}},
        {"leasing",
         reports::assets::kLeasingCheckType,
         "taLeasing",
         {u"L2|7|Ch|Leasing L2|Nezadaná hodnota údaje Datum. Údaj musí obsahovat nějakou hodnotu, zadejte ji."_s,
          u"L1|0|V|Leasing L1|Nezadaná hodnota údaje DatumZarazeni."_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TReportRec* report = Prepare(c.Type, c.Marked);
        if (!report)
            continue;
        const QStringList rows = Rows(report, fields);
        for (const QString& row : c.Contains)
            EXPECT_TRUE(rows.contains(row)) << row.toStdString() << "\n" << rows.join(u'\n').toStdString();
        // A record's own rows: errors with -1, warnings with 0, no date; a
        // depreciation row's with its date.
        dataset::TDataSet* ds = report->Run().MainDataSet;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            const QString chyba = ds->FieldByName(u"Chyba"_s)->AsString();
            const QDate datum = ds->FieldByName(u"Datum"_s)->AsDateTime().date();
            // The message on the depreciation date comes from M1's row of 31.12.2023 and carries
            // that date. The instalment of L2 has no date to carry, so its row belongs to the
            // other branch.
            if (chyba.startsWith(u"Datum daňového odpisu"_s))
                EXPECT_EQ(datum, QDate(2023, 12, 31));
            else
                EXPECT_FALSE(datum.isValid()) << chyba.toStdString();
            const int klic = ds->FieldByName(u"Klic"_s)->AsInteger();
            if (klic == 0) {
                EXPECT_EQ(ds->FieldByName(u"TypChyby"_s)->AsString().toStdString(), "V");
            }
        }
        report->EndPrepare();
    }
    // The window as it was.
    EXPECT_TRUE(majetek.Filtered());
    EXPECT_EQ(majetek.FieldByName(u"InvCislo"_s)->AsString().toStdString(), "M3");
    EXPECT_EQ(majetek.Filter().toStdString(), "Typ = 'H'");

    // Stopped before the second small asset: the first one's rows, marked
    // incomplete.
    TDirectStepRunner stopping;
    // Steps count from 0, so step 0 (D1) runs and the walk stops before D2. Prepare still returns
    // true: an unfinished report is shown with what it has.
    stopping.StopBeforeStep = 1;
    SetStepRunner(&stopping);
    TReportRec* stopped = Prepare(reports::assets::kSmallAssetCheckType, "taDrobMaj");
    // The runner is a local object and would also stop later reports, so it is withdrawn as soon
    // as this one is prepared.
    SetStepRunner(nullptr);
    ASSERT_NE(stopped, nullptr);
    QStringList assets = Rows(stopped, {u"InvCislo"_s});
    // One asset can give several messages and so several rows; here only the set of assets
    // matters.
    assets.removeDuplicates();
    EXPECT_EQ(assets.join(u' ').toStdString(), "D1");
    EXPECT_TRUE(stopped->IsIncomplete());
    stopped->EndPrepare();
}

// The depreciation plan under each asset of the list: two tax
// depreciations of one year in one line with their amounts and rates
// summed, a year of accounting depreciation only, an appreciation outside
// the price in a line of its own with nothing in it, the asset's prices in
// every line; the plan table holds every asset whatever the list shows; a
// stopped walk marks the report incomplete.
TEST_P(AssetReports, DepreciationPlan)
{
    // With the 100 from SetUp, M1 has 150 of tax depreciation in 2024.
    Insert(u"JDANODPISY.DB"_s, {u"InvCislo"_s, u"Datum"_s, u"Castka"_s}, {u"M1"_s, QDate(2024, 6, 30), 50.0});
    // 300 belongs to the price and shows in 2024. 500 doesn't, so 2026 gets a line that shows 0
    // for it.
    for (const auto& [klic, datum, castka, vCene] :
         {std::tuple{1, QDate(2024, 5, 1), 300.0, true}, std::tuple{2, QDate(2026, 1, 15), 500.0, false}})
        Insert(u"JTECHZHOD.DB"_s, {u"InvCislo"_s, u"Klic"_s, u"Datum"_s, u"Castka"_s, u"ZahrnoutDoCeny"_s},
               {u"M1"_s, klic, datum, castka, vCene});
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"JMAJETEK.DB"_s),
                                          {u"DanovaVstupniCena"_s, u"UcetniVstupniCena"_s}, {1000.0, 800.0}));
    TFTable& majetek = m_assets->taMajetek;
    majetek.Refresh();

    // The tax rates of M1's two rows of 2024 as the data module gives them.
    double sazby2024 = 0;
    // The expected rates come from the calculated field caSazba instead of a fixed number. The
    // table is refreshed or opened first so that the row added above is counted.
    TFTable& dan = m_assets->taDanOdpisy;
    dan.Active() ? dan.Refresh() : dan.Open();
    for (dan.First(); !dan.Eof(); dan.Next())
        if (dan.FieldByName(u"InvCislo"_s)->AsString() == u"M1"_s &&
            dan.FieldByName(u"Datum"_s)->AsDateTime().date().year() == 2024)
            sazby2024 += dan.FieldByName(u"caSazba"_s)->AsFloat();
    // A sum of 0 would let a plan without any rates pass the comparison below.
    ASSERT_GT(sazby2024, 0.0);

    // Walks master and detail by hand: for each asset the detail query is closed, given the
    // asset's key and opened again, since its rows depend on the parameter. A year reads
    // Rok/TechZhod/DOdpis/UOdpis/ROdpis, and an asset without rows gives just its key and a colon.
    const auto planOf = [](TReportRec* report) {
        QStringList out;
        const TDetailLink link = report->Run().DetailLinks.front();
        for (link.Master->First(); !link.Master->Eof(); link.Master->Next()) {
            link.Detail->Close();
            link.Detail->ParamByName(u"InvCislo"_s).SetValue(link.Master->FieldByName(u"InvCislo"_s)->Value());
            link.Detail->Open();
            QString line = link.Master->FieldByName(u"InvCislo"_s)->AsString() + u":"_s;
            for (link.Detail->First(); !link.Detail->Eof(); link.Detail->Next()) {
                line += u" "_s + link.Detail->FieldByName(u"Rok"_s)->AsString();
                // Adding 0.0 turns a negative zero into 0, which would otherwise print as -0.
                for (const char* f : {"TechZhod", "DOdpis", "UOdpis", "ROdpis"})
                    line += u"/"_s + QString::number(link.Detail->FieldByName(QString::fromLatin1(f))->AsFloat() + 0.0);
            }
            out << line;
        }
        return out;
    };
    TReportRec* all = Prepare(5018, "taMajetek");
    ASSERT_NE(all, nullptr);
    ASSERT_EQ(all->Run().DetailLinks.size(), 1u);
    // M1 in 2024 has an appreciation of 300, tax 100 + 50 = 150, accounting 0 and so a difference
    // of 150. In 2025 tax is 0 and accounting 10 + 10 = 20, which gives -20. M2 has tax 100 in
    // 2023 and accounting 10 in 2025. M3 has no depreciation and stays empty. X9 has no asset
    // record, so it isn't a master row.
    EXPECT_EQ(planOf(all).join(u'\n').toStdString(),
              "M1: 2024/300/150/0/150 2025/0/0/20/-20 2026/0/0/0/0\n"
              "M2: 2023/0/100/0/100 2025/0/0/10/-10\n"
              "M3:");
    // The rates summed, the asset's prices in every line.
    const TDetailLink link = all->Run().DetailLinks.front();
    dataset::TQuery* plan = link.Detail;
    ASSERT_TRUE(link.Master->Locate(u"InvCislo"_s, u"M1"_s));
    plan->Close();
    plan->ParamByName(u"InvCislo"_s).SetValue(u"M1"_s);
    plan->Open();
    // The calculated prices are read from the window's current row, so it must stand on M1 during
    // the loop.
    ASSERT_TRUE(majetek.Locate(u"InvCislo"_s, u"M1"_s));
    for (plan->First(); !plan->Eof(); plan->Next()) {
        SCOPED_TRACE(plan->FieldByName(u"Rok"_s)->AsInteger());
        if (plan->FieldByName(u"Rok"_s)->AsInteger() == 2024) {
            EXPECT_NEAR(plan->FieldByName(u"DSazba"_s)->AsFloat(), sazby2024, 0.005);
        }
        for (const auto& [column, calc] :
             {std::pair{"DVstCenaZv", "caDanovaVstupniCenaZvysena"}, std::pair{"UZustCena", "caUcetniZustatkovaCena"}})
            EXPECT_NEAR(plan->FieldByName(QString::fromLatin1(column))->AsFloat(),
                        majetek.FieldByName(QString::fromLatin1(calc))->AsFloat(), 0.005)
                << column;
    }
    all->EndPrepare();

    // Only the discarded asset printed, every asset in the plan table.
    TReportRec* discarded = Prepare(5020, "taMajetek");
    ASSERT_NE(discarded, nullptr);
    EXPECT_EQ(planOf(discarded).join(u'\n').toStdString(), "M2: 2023/0/100/0/100 2025/0/0/10/-10");
    // The plan is the last work table of the run and is read before EndPrepare, while the run
    // still holds it.
    const TRunWorkTable planTable = discarded->Run().WorkTables.back();
    db::SqlBuilder assets;
    assets.raw(u"select distinct "_s).ident(u"InvCislo"_s).raw(u" from "_s).ident(planTable.Name).raw(u" order by 1"_s);
    QStringList inPlan;
    for (db::Statement st = planTable.Database->prepare(assets); st.next();)
        inPlan << st.text(0);
    // M1 is in the table though the list shows M2 alone. M3 is absent because it has no plan line,
    // not because of the list.
    EXPECT_EQ(inPlan.join(u' ').toStdString(), "M1 M2");
    discarded->EndPrepare();

    // Stopped before the second asset.
    TDirectStepRunner stopping;
    stopping.StopBeforeStep = 1;
    SetStepRunner(&stopping);
    TReportRec* stopped = Prepare(5018, "taMajetek");
    SetStepRunner(nullptr);
    ASSERT_NE(stopped, nullptr);
    EXPECT_TRUE(stopped->IsIncomplete());
    // Step 0 planned M1. M2 and M3 still appear as masters, because the list itself is complete
    // and only their plan rows are missing.
    EXPECT_EQ(planOf(stopped).join(u'\n').toStdString(),
              "M1: 2024/300/150/0/150 2025/0/0/20/-20 2026/0/0/0/0\nM2:\nM3:");
    stopped->EndPrepare();
}

// The shipped descriptions of the lists and checks run their routines from
// their windows' tables, and every column their layout names is in the data.
TEST_P(AssetReports, ShippedDescriptions)
{
    const QDir shipped(QStringLiteral(PELORN_SHIPPED_REPORTS));
    // Every shipped description of the assets' groups.
    QStringList files;
    for (QDirIterator it(shipped.filePath(u"Majetek"_s), {u"*.txt"_s}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();)
        files << shipped.relativeFilePath(it.next());
    files.sort();
    // Without this a wrong folder would give an empty list and a test that checks nothing.
    ASSERT_GE(files.size(), 40);
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        QFile f(shipped.filePath(path));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray content = f.readAll();
        // The bare file name is used, so descriptions from different subfolders go through the one
        // group Majetek. Questions are answered with the defaults, year 0 and no date; a list may
        // therefore be empty, but its dataset must exist.
        TReportRec* report = PrepareDescription(QFileInfo(path).fileName(), content);
        if (!report)
            continue;
        dataset::TDataSet* ds = report->Run().MainDataSet;
        ASSERT_NE(ds, nullptr);
        EXPECT_NE(report->Run().MarkedSource, nullptr);
        const QString text = QString::fromUtf8(content);
        if (text.contains(u"Predloha="_s)) {
            // A hand-made template, printed by DepreciationPlanToPdf.
            report->EndPrepare();
            continue;
        }
        const qsizetype at = text.indexOf(u"Sloupce="_s);
        ASSERT_GE(at, 0);
        // 8 is the length of Sloupce= and the value ends at the carriage return, so
        // Sloupce=InvCislo;Nazev gives two columns.
        QStringList columns = text.mid(at + 8).section(u'\r', 0, 0).split(u';');
        // SkupinyPodle is optional and its value is taken as one name; 13 is its length with the
        // equals sign.
        if (const qsizetype g = text.indexOf(u"SkupinyPodle="_s); g >= 0)
            columns << text.mid(g + 13).section(u'\r', 0, 0);
        for (const QString& column : columns)
            EXPECT_NE(ds->FindField(column), nullptr) << column.toStdString();
        report->EndPrepare();
    }
}

// The shipped depreciation plan printed to PDF with its template: each
// asset of the list as the master, its years below it with the tax, the
// accounting and the difference columns.
TEST_P(AssetReports, DepreciationPlanToPdf)
{
    qr::test::Measurer();
    functions::RegisterProgramReportFunctions();
    Insert(u"JTECHZHOD.DB"_s, {u"InvCislo"_s, u"Klic"_s, u"Datum"_s, u"Castka"_s, u"ZahrnoutDoCeny"_s},
           {u"M1"_s, 1, QDate(2024, 5, 1), 300.0, true});
    m_assets->taMajetek.Refresh();
    const QDir shipped(QStringLiteral(PELORN_SHIPPED_REPORTS "/Majetek/Dlouhodoby"));
    // QFile::copy doesn't create folders, so both must exist first. Predlohy lies beside the
    // group's folder, as it lies beside DMVsechen in the shipped tree.
    for (const QString& folder : {u"Predlohy"_s, u"Majetek"_s})
        ASSERT_TRUE(QDir(m_reports.path()).mkpath(folder));
    ASSERT_TRUE(QFile::copy(shipped.filePath(u"Predlohy/OdpisovyPlan.qr2"_s),
                            QDir(m_reports.path()).filePath(u"Predlohy/OdpisovyPlan.qr2"_s)));
    const QString file = u"00800OS@Odpisový plán.txt"_s;
    ASSERT_TRUE(
        QFile::copy(shipped.filePath(u"DMVsechen/"_s + file), QDir(m_reports.path()).filePath(u"Majetek/"_s + file)));
    m_root->Reload(TReportCompany::Of(u'J'));
    TReportRec* report = m_root->FindGroup(u"Majetek"_s)->FindReport(file);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->GetTypeNumber(), 5018);
    TPrepareRequest rq;
    rq.SelectionKind = skAll;
    QTemporaryDir out;
    std::vector<qr::TQrPage> pages;
    // PrintToPdfText takes the request, so the report isn't prepared here. It also hands back the
    // pages for the last two checks.
    const QString text = qr::test::PrintToPdfText(*report, rq, out.filePath(u"plan.pdf"_s), &pages);
    // Checked apart from the texts below, which could all be there while another place printed the
    // error mark.
    EXPECT_FALSE(text.contains(qr::ErrorMark())) << text.toStdString();
    // M1 shows its appreciation of 300,00 in 2024 and 0,00 in 2025. M3 must be printed although it
    // has no years below it.
    for (const QString& expected :
         {u"Odpisový plán"_s, u"Daňové"_s, u"Účetní"_s, u"Rozdíl daňové a účetní"_s, u"M1  Vuz  Zařazeno:  1.3.2024"_s,
          u"2024  300,00"_s, u"2025  0,00"_s, u"M2  Budova"_s, u"2023  0,00"_s, u"M3  Cerpadlo"_s, u"Strana 1"_s})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    EXPECT_EQ(pages.size(), 1u);
    // The page is compared with one reference picture on a single engine. EXPECT_EQ goes on after
    // a failure, so pages is tested again before front() is used.
    if (GetParam() == data::test::Engine::Sqlite && !pages.empty())
        qr::test::ExpectPageLikeReference(pages.front(), QStringLiteral(PELORN_RENDER_REFERENCES "/odpisovy-plan.png"));
}

PELORN_DATA_BOTH_ENGINES(AssetReports);

}  // namespace
