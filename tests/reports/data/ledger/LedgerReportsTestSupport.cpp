/*
 * Fills a small double-entry ledger for 2008 and drives the report engine over it, so tests can
 * compare report output as rows of text. SetUp inserts the accounts, journal lines, opening
 * balances and closing entries, then points the engine's global databases and lookups at objects
 * the fixture owns. A test writes a report definition with AddReport, executes it with Run and
 * reads the result through Rows or DetailRows. Because those hooks are global and hand out raw
 * pointers, TearDown has to clear them before the objects behind them go.
 */
#include "tests/reports/data/ledger/LedgerReportsTestSupport.h"

#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/tables/MakeTables.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TQuery.h"
#include "platform/db/Database.h"
#include "reports/data/ledger/QRepLedgerReports.h"
#include "reports/engine/QqrHooks.h"
#include "reports/functions/QRepFunctions.h"
#include "tests/data/DataTestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

namespace pelorn::reports::ledger::test {

using namespace Qt::Literals::StringLiterals;

// Journal window selection that a test controls. An empty Series counts as no selection. Open is
// not consulted here but by the lookup installed in SetUp, which hides the whole object while it
// is false.
class LedgerReportsTest::TSeries : public TNavigSelection {
public:
    bool HasSelection() const override { return !Series.isEmpty(); }
    QString SelectedValue() const override { return Series; }
    QString Series;
    bool Open = false;
};

// Changes the caller's firma in place and makes it the current one, after installing the template
// hooks and report functions.
void PreparePrintedHead(data::TBoFirma& firma)
{
    qr::InstallTemplateHooks();
    functions::RegisterProgramReportFunctions();
    firma.SetNazev(u"Stavby Říčany s.r.o."_s);
    firma.SetICO(u"12345678"_s);
    data::SetCurrentFirma(&firma);
}

void LedgerReportsTest::MakeMoreSharedTables(db::Database& shared)
{
    LedgerTest::MakeMoreSharedTables(shared);
    QStringList failures;
    // A failed ASSERT returns from this function only, so the code that follows in the caller
    // still runs unless it checks HasFatalFailure, as SetUp does.
    ASSERT_TRUE(tables::MakeTablesC(shared, {}, &failures)) << failures.join(u'\n').toStdString();
}

// Inserts one journal row into CDENIK.DB. Rada "FV" with cislo "1" gives Doklad "FV1", Text "Řádek
// FV1" and VarSym "1". Vykon and Zakazka are filled with V1 and Z1 only when a stredisko is given,
// so the three are either all set or all empty.
void LedgerReportsTest::AddLine(const QString& rada, const QString& cislo, int klic, const QDate& date,
                                const QString& druh, const QString& md, const QString& d, double celkem,
                                const QString& firma, const QString& parZnak, const QString& stredisko)
{
    // Names and values are paired by position, so a new column must be added at the same place in
    // both lists.
    Insert(u"CDENIK.DB"_s,
           {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"Doklad"_s, u"KdyUcPripad"_s, u"Druh"_s,
            u"UcetMD"_s, u"UcetD"_s, u"Celkem"_s, u"Firma"_s, u"ParZnak"_s, u"Stredisko"_s, u"Vykon"_s, u"Zakazka"_s,
            u"Text"_s, u"VarSym"_s, u"DokladS"_s},
           {rada, cislo, klic, 1, rada + cislo, date, druh, md, d, celkem, firma, parZnak, stredisko,
            stredisko.isEmpty() ? QString() : u"V1"_s, stredisko.isEmpty() ? QString() : u"Z1"_s,
            u"Řádek "_s + rada + cislo, cislo, rada + cislo});
}

void LedgerReportsTest::SetUp()
{
    LedgerTest::SetUp();
    // A skip or fatal failure inside the base SetUp only returns from that call. Without this
    // check the inserts below would run on a fixture that is not ready.
    if (IsSkipped() || HasFatalFailure())
        return;
    RegisterLedgerReportTypes();
    m_ledger->SetFirmaKind(u"P"_s);
    // Account numbers are padded with spaces to six characters, here as in the chart and the
    // journal lines; an unpadded "702" would be a different string.
    SetFirma({u"DruhPS"_s, u"UcetKonecnyRozvazny"_s, u"UcetZiskuAZtrat"_s, u"UcetPocatecniRozvazny"_s},
             {u"PS"_s, u"702   "_s, u"710   "_s, u"701   "_s});

    struct TAccount {
        const char* Ucet;
        const char* Nazev;
        const char* Typ;
        int PocetAU;
        bool Saldo, Danovy;
    };
    // PocetAU matches the rows below it: 311 has 2 for 311100 and 311200, and 501 has 2 for 501100
    // and 501200. Adding a sub-account means raising the count on its parent.
    const TAccount chart[] = {
        {"211   ", "Pokladna", "A", 0, false, false},
        {"311   ", "Odběratelé", "A", 2, true, false},
        {"311100", "Odběratelé tuzemští", "A", 0, true, false},
        {"311200", "Odběratelé zahraniční", "A", 0, true, false},
        {"321   ", "Dodavatelé", "P", 0, true, false},
        {"411   ", "Základní kapitál", "P", 0, false, false},
        {"501   ", "Spotřeba materiálu", "N", 2, false, false},
        {"501100", "Materiál daňový", "N", 0, false, true},
        {"501200", "Materiál nedaňový", "N", 0, false, false},
        {"602   ", "Tržby z prodeje služeb", "V", 0, false, true},
        {"701   ", "Počáteční účet rozvažný", "O", 0, false, false},
        {"702   ", "Konečný účet rozvažný", "O", 0, false, false},
        {"710   ", "Účet zisků a ztrát", "O", 0, false, false},
    };
    for (const TAccount& a : chart) {
        // The number is split after three characters: "311100" gives SU "311" and AU "100", while
        // "211   " gives SU "211" and an empty AU.
        const QString ucet = QString::fromUtf8(a.Ucet);
        Insert(u"LROZVRH.DB"_s,
               {u"Ucet"_s, u"SU"_s, u"AU"_s, u"Nazev"_s, u"TypUctu"_s, u"PocetAU"_s, u"Saldokontni"_s, u"Danovy"_s},
               {ucet, ucet.left(3), ucet.mid(3).trimmed(), QString::fromUtf8(a.Nazev), QString::fromUtf8(a.Typ),
                a.PocetAU, a.Saldo, a.Danovy});
    }
    const std::pair<const char*, const char*> classes[] = {
        {"2", "Finanční účty"}, {"3", "Zúčtovací vztahy"}, {"4", "Kapitálové účty"},
        {"5", "Náklady"},       {"6", "Výnosy"},           {"7", "Závěrkové účty"},
    };
    for (const auto& [trida, nazev] : classes)
        Insert(u"LTRIDY.DB"_s, {u"Trida"_s, u"Nazev"_s}, {QString::fromUtf8(trida), QString::fromUtf8(nazev)});
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s}, {u"ABC"_s, u"ABC s.r.o."_s});
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s, u"KrestniJmeno"_s, u"Prijmeni"_s},
           {u"XYZ"_s, u"XYZ"_s, u"Jan"_s, u"Novák"_s});

    const QString none;
    // The two opening lines share document PS1 and differ by Klic. Account 701 is credited and
    // debited 10000.00, so it nets to zero.
    AddLine(u"PS"_s, u"1"_s, 1, {2008, 1, 1}, u"PS"_s, u"211   "_s, u"701   "_s, 10000.00);
    AddLine(u"PS"_s, u"1"_s, 2, {2008, 1, 1}, u"PS"_s, u"701   "_s, u"411   "_s, 10000.00);
    AddLine(u"ID"_s, u"1"_s, 1, {2008, 2, 15}, u"ID"_s, u"501100"_s, u"211   "_s, 200.00);
    AddLine(u"FV"_s, u"1"_s, 1, {2008, 3, 5}, u"FV"_s, u"311100"_s, u"602   "_s, 1210.00, u"ABC"_s, u"F1"_s, u"S1"_s);
    // Uses the same ParZnak F1 as the line above but another firm and account, so pairing by
    // ParZnak alone would mix 1210.00 with 500.00.
    AddLine(u"FV"_s, u"2"_s, 1, {2008, 3, 10}, u"FV"_s, u"311200"_s, u"602   "_s, 500.00, u"XYZ"_s, u"F1"_s, u"S2"_s);
    AddLine(u"BV"_s, u"1"_s, 1, {2008, 3, 20}, u"BV"_s, u"211   "_s, u"311100"_s, 1210.00, u"ABC"_s, u"F1"_s);
    // This line and the next have one side only: 50.00 with no credit account, then 30.00 with no
    // debit account.
    AddLine(u"ID"_s, u"2"_s, 1, {2008, 3, 25}, u"ID"_s, u"501200"_s, none, 50.00);
    AddLine(u"ID"_s, u"3"_s, 1, {2008, 3, 26}, u"ID"_s, none, u"602   "_s, 30.00);
    AddLine(u"FV"_s, u"3"_s, 1, {2008, 3, 28}, u"FV"_s, u"311100"_s, u"602   "_s, 100.00, u"ABC"_s, u"F2"_s);
    // Pays 99.99 of the 100.00 on F2, leaving 0.01 open. That is a real hundredth, unlike the
    // 0.004 difference in the opening pair F4 below.
    AddLine(u"BV"_s, u"2"_s, 1, {2008, 3, 29}, u"BV"_s, u"211   "_s, u"311100"_s, 99.99, u"ABC"_s, u"F2"_s);
    // Dated in April, so a range ending on 31 March leaves it out.
    AddLine(u"ID"_s, u"4"_s, 1, {2008, 4, 5}, u"ID"_s, u"501100"_s, u"211   "_s, 70.00);

    // Opening subledger balances: an open item of 2007, a pair settled to
    // the hundredth (off by 0.004), and one dated after the period.
    const std::tuple<int, const char*, const char*, const char*, const char*, double, QDate> saldo[] = {
        {1, "311100", "F0", "ABC", "M", 300.00, QDate(2007, 12, 31)},
        {2, "311100", "F4", "ABC", "M", 50.004, QDate(2008, 1, 1)},
        {3, "311100", "F4", "ABC", "D", 50.00, QDate(2008, 1, 1)},
        {4, "311200", "F9", "XYZ", "M", 80.00, QDate(2008, 4, 15)}};
    for (const auto& [klic, ucet, parZnak, firma, strana, castka, date] : saldo)
        Insert(u"CPSSALDO.DB"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"KdyUcPripad"_s, u"Doklad"_s, u"ParZnak"_s, u"Ucet"_s,
                u"Strana"_s, u"Castka"_s, u"Firma"_s},
               {u"PS"_s, u"0"_s, klic, date, u"PS0"_s, QString::fromLatin1(parZnak), QString::fromLatin1(ucet),
                QString::fromLatin1(strana), castka, QString::fromLatin1(firma)});

    // Closing entries go to their own table, not to the journal. The 1840.00 moved from 602 to 710
    // is the sum of its journal credits: 1210 + 500 + 30 + 100.
    const std::tuple<int, const char*, const char*, double> closing[] = {
        {1, "702   ", "211   ", 10899.99}, {2, "602   ", "710   ", 1840.00}, {3, "211   ", "701   ", 10899.99}};
    for (const auto& [poradi, md, d, celkem] : closing)
        Insert(u"CDENIKZO.DB"_s, {u"Poradi"_s, u"KdyUcPripad"_s, u"UcetMD"_s, u"UcetD"_s, u"Celkem"_s},
               {poradi, QDate(2008, 12, 31), QString::fromUtf8(md), QString::fromUtf8(d), celkem});

    AttachReportWorkDatabase(m_shared.get());
    SetReportDatabase(QString(), m_shared.get());
    m_denik = std::make_unique<TFTable>(m_shared.get());
    m_denik->SetTableName(m_shared->requireTable(u"CDENIK.DB"_s));
    m_denik->SetName(u"taDenik"_s);
    m_denik->Open();
    m_rozvrh = std::make_unique<TFTable>(m_shared.get());
    m_rozvrh->SetTableName(m_shared->requireTable(u"LROZVRH.DB"_s));
    m_rozvrh->SetName(u"taRozvrh"_s);
    m_rozvrh->Open();
    // The lookup returns raw pointers to tables the fixture owns and captures this, so it must be
    // removed before either goes away.
    SetWindowTableLookup([this](const QString& name) -> TFTable* {
        if (name == u"taDenik"_s)
            return m_denik.get();
        if (name == u"taRozvrh"_s)
            return m_rozvrh.get();
        return nullptr;
    });
    m_series = std::make_unique<TSeries>();
    // Open is read at each call, so SetJournalSeries takes effect without installing the lookup
    // again.
    SetWindowNavigLookup([this](const QString& window) -> const TNavigSelection* {
        return window == u"fmCDenik"_s && m_series->Open ? m_series.get() : nullptr;
    });
    SetReportsRootDir(m_reports.path());
    m_root = std::make_unique<TReportGroup>(QString(), QString(), QString(), nullptr, false, false);
    m_group = m_root->AddSubgroup(u"Ucetnictvi"_s, u"Účetnictví"_s, QString());
}

void LedgerReportsTest::TearDown()
{
    // gtest calls TearDown even when SetUp stopped early, in which case no group was made.
    // Otherwise runs are ended first, while the report records still exist.
    if (m_group)
        for (TReportRec* r : m_added)
            r->EndPrepare();
    m_added.clear();
    m_root.reset();
    SetReportsRootDir(QString());
    SetWindowNavigLookup({});
    SetWindowTableLookup({});
    SetAccountStatePrompt(nullptr);
    SetStepRunner(nullptr);
    AttachReportWorkDatabase(nullptr);
    ClearReportDatabases();
    // The tables were built on the shared database, so they are released before the base class
    // tears down, and after the lookups that return them are cleared.
    m_denik.reset();
    m_rozvrh.reset();
    m_series.reset();
    LedgerTest::TearDown();
}

// Writes the definition into the group's folder, reloads the tree and returns the new record, or
// null if the group does not list it. Pointers returned by earlier calls are stale afterwards.
TReportRec* LedgerReportsTest::AddReport(const QString& fileName, const QByteArray& content)
{
    // Reading the group again makes its report records anew: every run of
    // the old records ends first, and the test looks its reports up again.
    for (TReportRec* r : m_added)
        r->EndPrepare();
    data::test::WriteFile(QDir(m_reports.path()).filePath(u"Ucetnictvi/"_s + fileName), content);
    // Names are saved before the reload because the old records cannot be asked afterwards.
    // Reports that are not found again drop out of the list.
    QStringList names;
    for (TReportRec* r : m_added)
        names << r->FileName();
    m_root->Reload(TReportCompany::Of(u'P'));
    m_added.clear();
    for (const QString& n : names)
        if (TReportRec* r = m_group->FindReport(n))
            m_added.push_back(r);
    TReportRec* report = m_group->FindReport(fileName);
    if (report)
        m_added.push_back(report);
    return report;
}

// Returns the main dataset, or null when Prepare refuses; m_lastResult keeps which. An invalid
// QDate switches that end of the range off. EndPrepare is left to AddReport or TearDown, not done
// here.
dataset::TDataSet* LedgerReportsTest::Run(TReportRec* report, int selectionKind, const QDate& from, const QDate& to)
{
    report->BeginPrepare();
    TPrepareRequest rq;
    rq.SelectionKind = selectionKind;
    rq.DateFrom = from;
    rq.DateTo = to;
    rq.FromActive = from.isValid();
    rq.ToActive = to.isValid();
    m_lastResult = report->Prepare(rq);
    return m_lastResult ? report->Run().MainDataSet : nullptr;
}

void LedgerReportsTest::SetJournalSeries(const QString& series, bool open)
{
    m_series->Series = series;
    m_series->Open = open;
}

// Makes cells comparable as text whatever their type: 1210 becomes "1210.00", 5 March 2008 becomes
// "5.3.2008" and "211   " becomes "211". A null reads the same as blank text, and differences
// below half a hundredth disappear.
static QString CellText(const dataset::TField* f)
{
    if (f->IsNull())
        return {};
    switch (f->DataType()) {
        case dataset::TFieldType::ftFloat:
        case dataset::TFieldType::ftCurrency:
            return QString::number(f->AsFloat(), 'f', 2);
        case dataset::TFieldType::ftDate:
        case dataset::TFieldType::ftDateTime:
            return f->AsDateTime().date().toString(u"d.M.yyyy"_s);
        default:
            return f->AsString().trimmed();
    }
}

// Walks the dataset from its first record and leaves it at the end, so a caller that needs the
// current record must position it again.
std::vector<QStringList> LedgerReportsTest::Rows(dataset::TDataSet& ds, const QStringList& fields)
{
    std::vector<QStringList> rows;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        QStringList row;
        for (const QString& f : fields)
            row << CellText(ds.FieldByName(f));
        rows.push_back(row);
    }
    return rows;
}

std::vector<QStringList> LedgerReportsTest::DetailRows(dataset::TQuery& detail, const QString& ucet,
                                                       const QStringList& fields)
{
    // The query is closed before the parameter changes and reopened so that it runs for the new
    // account. It stays open on that account afterwards.
    detail.Close();
    detail.ParamByName(u"Ucet"_s).SetValue(ucet);
    detail.Open();
    return Rows(detail, fields);
}

}  // namespace pelorn::reports::ledger::test
