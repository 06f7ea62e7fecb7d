// The reports of the address book: the label lines, the label sheets with
// empty labels first, the additional addresses, the partners with their
// documents, the address checks, the request letter per user and company,
// the power of attorney and the window's own dataset.
#include "reports/data/documents/DocumentReportsTestSupport.h"

#include "data/QBoFirma.h"
#include "data/QReportsIni.h"
#include "foundation/FDBTable.h"
#include "foundation/FExIniFiles.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "reports/data/QRepPrint.h"
#include "reports/data/QRepSeed.h"
#include "reports/data/office/QRepAddressBook.h"
#include "reports/engine/QqrExpr.h"
#include "reports/engine/QqrHooks.h"
#include "reports/engine/QqrXml.h"
#include "reports/forms/QqrOutput.h"
#include "reports/functions/QRepFunctions.h"
#include "tests/reports/data/PrintedPagesTestSupport.h"
#include "tests/reports/engine/EngineTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <map>

namespace pelorn::reports::office::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using cashjournal::test::JoinedRows;
using cashjournal::test::RowsText;
using documents::test::DocumentReportsTest;

// The parts of a label and the lines they make.
TEST(AddressLabelLines, EmptyPartsLeaveNoBlanks)
{
    const struct {
        TLabelAddress address;
        QStringList lines;
    } cases[] = {
        {{u"Alfa s.r.o."_s, u"Nákup"_s, u"Ing."_s, u"Jan"_s, u"Novák"_s, u"CSc."_s, u"Dlouhá 5"_s, u"P.O.Box 7"_s,
          u"602 00"_s, u"Brno"_s, u"CZ"_s},
         {u"Alfa s.r.o."_s, u"Nákup"_s, u"Ing. Jan Novák CSc."_s, u"Dlouhá 5 P.O.Box 7"_s, u"602 00 Brno CZ"_s}},
        // Missing first parts, a missing middle part, blanks around parts.
        {{u"Beta"_s, {}, {}, {}, u"Svoboda"_s, {}, {}, u"P.O.Box 1"_s, {}, u"  Praha "_s, {}},
         {u"Beta"_s, {}, u"Svoboda"_s, u"P.O.Box 1"_s, u"Praha"_s}},
        {{u"Gama"_s, {}, u"Mgr."_s, {}, u"Malá"_s, {}, u"Nová 1"_s, {}, u"11000"_s, {}, u"CZ"_s},
         {u"Gama"_s, {}, u"Mgr. Malá"_s, u"Nová 1"_s, u"11000 CZ"_s}},
        {TLabelAddress{}, QStringList(5)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddressLabelLines(c.address), c.lines) << c.address.Nazev.toStdString();
}

// Answers the questions of the address reports and counts them.
class AddressQuestions : public TReportQuestions {
public:
    bool AskDateTime(const QString&, const QString&, QDateTime&) override { return false; }
    bool AskInteger(const QString& caption, const QString&, int& value) override
    {
        asked << caption;
        value = skip;
        return ok;
    }
    bool AskText(const QString& caption, const QString&, QString& value, int extraWidth) override
    {
        asked << caption;
        seen = value;
        widths << extraWidth;
        value = text;
        return ok;
    }
    bool AskTwoDates(const QString&, const QString&, QDateTime&, const QString&, QDateTime&) override { return false; }
    bool PickLine(const QString&, const QStringList&, QString&) override { return false; }
    bool AskYesNo(const QString&, const QString&) override { return false; }
    bool AskRequest(QString& subject, QString& body) override
    {
        asked << u"Žádost"_s;
        seen = body;
        subject = text;
        body = letter;
        return ok;
    }
    int skip = 0;
    bool ok = true;
    QString text, letter, seen;
    QStringList asked;
    QList<int> widths;
};

// The address book: ALFA with an additional address, documents in every
// state and a specific symbol that fails; BETA with a surname and place
// only and an IČO that fails its check.
class AddressReports : public DocumentReportsTest {
protected:
    void SetUp() override
    {
        DocumentReportsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        data::SetReportsIniFileName(QDir(m_settings.path()).filePath(u"Pelornjan.Reports.Ini"_s));
        SetReportQuestions(&m_questions);
        m_firma->SetID(7);
        Insert(u"LADRESY.DB"_s,
               {u"Firma"_s, u"Nazev"_s, u"Oddeleni"_s, u"Titul"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"Ulice"_s,
                u"PSC"_s, u"Misto"_s, u"Stat"_s, u"SpecSym"_s},
               {u"ALFA"_s, u"Alfa s.r.o."_s, u"Nákup"_s, u"Ing."_s, u"Jan"_s, u"Novák"_s, u"Dlouhá 5"_s, u"60200"_s,
                u"Brno"_s, u"CZ"_s, u"12a"_s});
        Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s, u"Prijmeni"_s, u"Misto"_s, u"ICO"_s},
               {u"BETA"_s, u"Beta"_s, u"Svoboda"_s, u"Praha"_s, u"11111111"_s});
        Insert(u"LADRADR.DB"_s, {u"Firma"_s, u"Oddeleni"_s, u"Ulice"_s, u"PSC"_s, u"Misto"_s, u"Stat"_s},
               {u"ALFA"_s, u"Sklad"_s, u"Krátká 1"_s, u"61200"_s, u"Brno"_s, u"CZ"_s});
        // Firma, DokladS, issued, type, cancelled, state, marked settled, due.
        const std::tuple<const char*, const char*, QDate, const char*, bool, const char*, bool, QDate> documents[] = {
            {"ALFA", "FV1", {2008, 1, 10}, "F", false, "N", false, {2008, 2, 10}},
            {"ALFA", "FV2", {2008, 1, 12}, "F", true, "N", false, {2008, 2, 12}},
            {"ALFA", "FV3", {2008, 1, 14}, "P", false, "N", false, {2008, 2, 14}},
            {"ALFA", "FV4", {2007, 12, 20}, "F", false, "U", false, {2008, 1, 20}},
            {"BETA", "FP5", {2008, 3, 1}, "F", false, "C", false, {2008, 3, 31}},
            {"BETA", "FP6", {2008, 3, 2}, "F", false, "N", true, {2008, 4, 1}},
        };
        int cislo = 1;
        for (const auto& [firma, dokladS, vystaveno, typ, storno, stav, vse, splatnost] : documents)
            Insert(u"CPZ.DB"_s,
                   {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Firma"_s, u"KdyVystaveno"_s, u"TypDokladu"_s,
                    u"Stornovano"_s, u"StavUhrad"_s, u"UhrazenoVse"_s, u"DatumSpl"_s, u"SmerPlatby"_s},
                   {u"PZ"_s, QString::number(cislo++), QString::fromLatin1(dokladS), QString::fromLatin1(firma),
                    vystaveno, QString::fromLatin1(typ), storno, QString::fromLatin1(stav), vse, splatnost, u"P"_s});
        m_ledger->taAdresy.Close();
        m_ledger->taAdresy.Open();
    }
    void TearDown() override
    {
        data::SetReportsIniFileName(QString());
        DocumentReportsTest::TearDown();
    }
    // Runs the routine with the run record as Setup leaves it.
    std::string Run(int type, bool (*routine)(TrppInfo&), const QStringList& fields,
                    const std::function<void(TrppInfo&)>& setup = {})
    {
        if (m_report)
            m_report->EndPrepare();
        m_report = Report(type, u"Adresar"_s, u"Štítky"_s);
        m_info = TrppInfo{};
        m_info.Report = m_report.get();
        if (setup)
            setup(m_info);
        if (!routine(m_info))
            return "not prepared";
        return RowsText(m_info.DataSet, fields);
    }
    static db::SqlBuilder OfFirma(const QString& firma) { return db::SqlBuilder::equals({u"Firma"_s}, {firma}); }

    const QStringList m_lines = {u"Poradi"_s, u"Radek1"_s, u"Radek2"_s, u"Radek3"_s, u"Radek4"_s, u"Radek5"_s};
    QTemporaryDir m_settings;
    AddressQuestions m_questions;
};

// The label sheets: the lines of every address; 24 empty labels put the
// first address on the 25th; editing the template asks nothing; a
// cancelled question prepares nothing; the selection narrows the sheet.
TEST_P(AddressReports, LabelSheets)
{
    EXPECT_EQ(
        Run(kLabelsType, PrepareLabelsReport, m_lines),
        JoinedRows({u"1|Alfa s.r.o.|Nákup|Ing. Jan Novák|Dlouhá 5|60200 Brno CZ"_s, u"2|Beta||Svoboda||Praha"_s}));
    EXPECT_TRUE(m_questions.asked.isEmpty());

    m_questions.skip = 24;
    const std::string sheet = Run(kLabelsSkipType, PrepareLabelsSkipReport, {u"Poradi"_s, u"Radek1"_s});
    EXPECT_EQ(m_questions.asked, QStringList{u"Štítky"_s});
    const QStringList rows = QString::fromStdString(sheet).split(u'\n');
    ASSERT_EQ(rows.size(), 26);
    EXPECT_EQ(rows.at(23), u"24|"_s);
    EXPECT_EQ(rows.at(24), u"25|Alfa s.r.o."_s);
    EXPECT_EQ(TExIniFile(data::ReportsIniFileName()).ReadInteger(u"fmAskInteger"_s, u"seNumber"_s, 0), 24);

    m_questions.asked.clear();
    EXPECT_EQ(Run(kLabelsSkipType, PrepareLabelsSkipReport, {u"Poradi"_s, u"Radek1"_s},
                  [](TrppInfo& info) { info.Purpose = rpDesign; }),
              JoinedRows({u"1|Alfa s.r.o."_s, u"2|Beta"_s}));
    EXPECT_TRUE(m_questions.asked.isEmpty());

    m_questions.ok = false;
    EXPECT_EQ(Run(kLabelsSkipType, PrepareLabelsSkipReport, m_lines), "not prepared");
    m_questions.ok = true;

    EXPECT_EQ(Run(kLabelsType, PrepareLabelsReport, {u"Radek1"_s},
                  [](TrppInfo& info) {
                      info.SelectionKind = skCurrent;
                      info.SelectionSql = OfFirma(u"BETA"_s);
                  }),
              "Beta");
}

// The additional addresses: the address is the additional one's, the
// name the partner's; 1202 keeps the partner's own address under "Adr".
TEST_P(AddressReports, AdditionalAddresses)
{
    EXPECT_EQ(Run(kEnvelopeLabelsType, PrepareEnvelopeLabelsReport, m_lines),
              "1|Alfa s.r.o.|Sklad|Ing. Jan Novák|Krátká 1|61200 Brno CZ");
    m_questions.skip = 1;
    EXPECT_EQ(Run(kEnvelopeLabelsSkipType, PrepareEnvelopeLabelsSkipReport, {u"Poradi"_s, u"Radek4"_s}),
              JoinedRows({u"1|"_s, u"2|Krátká 1"_s}));
    EXPECT_EQ(Run(kAdditionalAddressesType, PrepareAdditionalAddressesReport,
                  {u"Firma"_s, u"Oddeleni"_s, u"Ulice"_s, u"Nazev"_s, u"AdrOddeleni"_s, u"AdrUlice"_s}),
              "ALFA|Sklad|Krátká 1|Alfa s.r.o.|Nákup|Dlouhá 5");
}

// Type 1, 1002 and 1007: the address list with the full name, every
// column of the book, and the open documents by partner and due date.
TEST_P(AddressReports, ListsAndOpenDocuments)
{
    EXPECT_EQ(Run(kAddressListType, PrepareAddressListReport,
                  {u"Firma"_s, u"Nazev"_s, u"caCeleJmeno"_s, u"PSC"_s, u"Misto"_s, u"Prijmeni"_s}),
              JoinedRows({u"ALFA|Alfa s.r.o.|Ing. Novák|60200|Brno|Novák"_s, u"BETA|Beta|Svoboda||Praha|Svoboda"_s}));
    EXPECT_TRUE(m_info.DataSetNames.contains(u"Adresy"_s));
    EXPECT_EQ(Run(kAddressBookType, PrepareAddressBookReport, {u"Firma"_s, u"ICO"_s}),
              JoinedRows({u"ALFA|"_s, u"BETA|11111111"_s}));
    EXPECT_EQ(Run(kOpenDocumentsByPartnerType, PrepareOpenDocumentsByPartnerReport, {u"Firma"_s, u"DokladS"_s},
                  [](TrppInfo& info) {
                      info.DateFrom = {2008, 1, 1};
                      info.DateTo = {2008, 12, 31};
                  }),
              JoinedRows({u"ALFA|FV1"_s, u"ALFA|FV3"_s, u"BETA|FP5"_s}));
    EXPECT_EQ(m_info.Description, u"se splatností od 1.1.2008 31.12.2008"_s);
    SelectWindowSeries(u"fmCPZ"_s, u"XX"_s);
    EXPECT_EQ(Run(kOpenDocumentsByPartnerType, PrepareOpenDocumentsByPartnerReport, {u"DokladS"_s}), "");
    EXPECT_EQ(m_info.Description, u"se splatností od  \r\nDokladová řada XX "_s);
}

// 1003 without a period: every document of the partner that is not
// cancelled and not of type "P"; a period bounds the issue date.
TEST_P(AddressReports, PartnersWithTheirDocuments)
{
    ASSERT_EQ(Run(kAddressDocumentsType, PrepareAddressDocumentsReport, {u"DokladS"_s}), "FV1\nFV4");
    EXPECT_EQ(DetailRowsPerMaster({u"Firma"_s}, {u"Firma"_s}, {u"DokladS"_s}),
              (QStringList{u"ALFA => FV1\nFV4"_s, u"BETA => FP5\nFP6"_s}));
    ASSERT_NE(Run(kAddressDocumentsType, PrepareAddressDocumentsReport, {u"DokladS"_s},
                  [](TrppInfo& info) {
                      info.DateFrom = {2008, 1, 1};
                  }),
              "not prepared");
    EXPECT_EQ(DetailRowsPerMaster({u"Firma"_s}, {u"Firma"_s}, {u"DokladS"_s}),
              (QStringList{u"ALFA => FV1"_s, u"BETA => FP5\nFP6"_s}));
}

// 1004: the errors before the warnings with the partner's code, name and
// person; the address window keeps its filter, row and controls, also
// after a stopped walk, which marks the report incomplete.
TEST_P(AddressReports, AddressCheckLeavesTheWindowAlone)
{
    TFTable& window = m_ledger->taAdresy;
    window.SetFilter(u"Firma <> 'X'"_s);
    window.SetFiltered(true);
    window.Last();
    const QStringList columns = {u"VarSym"_s, u"FirmaNazev"_s, u"Text"_s, u"TypChyby"_s, u"Chyba"_s};
    EXPECT_EQ(
        Run(kAddressCheckType, PrepareAddressCheckReport, columns),
        JoinedRows({u"ALFA|Alfa s.r.o.|Ing. Jan Novák|Ch|L022 Specifický symbol 12a smí obsahovat pouze číslice."_s,
                    u"BETA|Beta|Svoboda|V|L030 IČO 11111111 neodpovídá kontrole modulo 11."_s}));
    EXPECT_FALSE(m_report->IsIncomplete());
    const auto unchanged = [&window] {
        EXPECT_EQ(window.Filter(), u"Firma <> 'X'"_s);
        EXPECT_TRUE(window.Filtered());
        EXPECT_FALSE(window.ControlsDisabled());
        EXPECT_EQ(window.FieldByName(u"Firma"_s)->AsString(), u"BETA"_s);
    };
    unchanged();
    EXPECT_EQ(Run(kAddressCheckType, PrepareAddressCheckReport, {u"VarSym"_s},
                  [](TrppInfo& info) {
                      info.SelectionKind = skCurrent;
                      info.SelectionSql = OfFirma(u"BETA"_s);
                  }),
              "BETA");

    TDirectStepRunner stopped;
    stopped.StopBeforeStep = 1;
    SetStepRunner(&stopped);
    EXPECT_EQ(Run(kAddressCheckType, PrepareAddressCheckReport, {u"VarSym"_s}), "ALFA");
    EXPECT_TRUE(m_report->IsIncomplete());
    unchanged();
}

// The request letter: the body is kept per user and per company, the
// subject in the user's answers; the template's memo gets the body; a
// cancelled question prepares nothing.
TEST_P(AddressReports, RequestLetterBodyPerUserAndCompany)
{
    m_questions.text = u"Žádost o vyjádření"_s;
    m_questions.letter = u"Žádáme Vás 100 % …\nS pozdravem"_s;
    ASSERT_NE(Run(kRequestLetterType, PrepareRequestLetterReport, {u"Firma"_s}), "not prepared");
    EXPECT_EQ(m_report->Run().LabelCaptions.back(), (std::pair{u"MemoZadost"_s, m_questions.letter}));
    EXPECT_EQ(TExIniFile(data::ReportsIniFileName()).ReadString(u"AskText"_s, u"Zadost"_s, QString()),
              m_questions.text);

    // Another company of the same user starts empty and keeps its own.
    data::TBoFirma other(nullptr);
    other.SetID(8);
    data::SetCurrentFirma(&other);
    m_questions.letter = u"Druhá firma"_s;
    ASSERT_NE(Run(kRequestLetterType, PrepareRequestLetterReport, {u"Firma"_s}), "not prepared");
    EXPECT_EQ(m_questions.seen, QString());
    // Another user in the first company.
    data::SetCurrentFirma(m_firma.get());
    data::SetReportsIniFileName(QDir(m_settings.path()).filePath(u"Pelornpetr.Reports.Ini"_s));
    m_questions.letter = u"Jiný uživatel"_s;
    ASSERT_NE(Run(kRequestLetterType, PrepareRequestLetterReport, {u"Firma"_s}), "not prepared");
    EXPECT_EQ(m_questions.seen, QString());
    // The first user's letter of the first company is as he left it.
    data::SetReportsIniFileName(QDir(m_settings.path()).filePath(u"Pelornjan.Reports.Ini"_s));
    m_questions.ok = false;
    EXPECT_EQ(Run(kRequestLetterType, PrepareRequestLetterReport, {u"Firma"_s}), "not prepared");
    EXPECT_EQ(m_questions.seen, u"Žádáme Vás 100 % …\nS pozdravem"_s);
    EXPECT_EQ(StoredRequestLetterBody(), u"Žádáme Vás 100 % …\nS pozdravem"_s);
    QFile own(RequestLetterFileName());
    EXPECT_TRUE(own.exists());
    EXPECT_TRUE(QFileInfo(own).fileName().endsWith(u".Zadost7.txt"_s));
}

// The power of attorney: the subject is asked from the last answer, stored
// for the template; type 4 lists the company's settings; Storno prepares
// nothing.
TEST_P(AddressReports, PowerOfAttorneySubject)
{
    m_questions.text = u"zastupování na úřadě"_s;
    EXPECT_EQ(Run(kPowerOfAttorneyAddressType, PreparePowerOfAttorneyAddressReport, {u"Firma"_s}), "ALFA\nBETA");
    EXPECT_EQ(StoredPowerOfAttorneyText(), u"zastupování na úřadě"_s);
    EXPECT_EQ(m_questions.widths, QList<int>{100});
    m_questions.text = u"převzetí zásilky"_s;
    EXPECT_NE(Run(kPowerOfAttorneyCompanyType, PreparePowerOfAttorneyCompanyReport, {}), "not prepared");
    EXPECT_EQ(m_questions.seen, u"zastupování na úřadě"_s);
    EXPECT_EQ(m_info.DataSet->RecordCount(), 1);
    EXPECT_EQ(StoredPowerOfAttorneyText(), u"převzetí zásilky"_s);
    m_questions.ok = false;
    EXPECT_EQ(Run(kPowerOfAttorneyCompanyType, PreparePowerOfAttorneyCompanyReport, {}), "not prepared");
}

// Type 2: the window's dataset filtered by the selection and the period
// (marked rows by the selection alone, the current record not at all),
// given back with its filter and row when the run ends.
TEST_P(AddressReports, WindowDatasetIsLentAndGivenBack)
{
    TFTable& window = m_ledger->taAdresy;
    window.SetFilter(u"Misto <> 'Ostrava'"_s);
    window.SetFiltered(true);
    window.Last();
    const struct {
        int kind;
        const char* rows;
    } cases[] = {{skAll, "BETA"}, {skFilter, "BETA"}, {skMarked, "ALFA\nBETA"}, {skCurrent, "ALFA\nBETA"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(Run(kWindowDatasetType, PrepareWindowDatasetReport, {u"Firma"_s},
                      [&window, &c](TrppInfo& info) {
                          info.DataSet = &window;
                          info.SelectionKind = c.kind;
                          info.SelectionFilter =
                              c.kind == skMarked ? u"(Firma = 'ALFA') or (Firma = 'BETA')"_s : u"Firma <> 'GAMA'"_s;
                          info.PeriodFilter = u"Misto = 'Praha'"_s;
                      }),
                  c.rows);
        EXPECT_TRUE(m_info.DataSetNames.contains(u"taAdresy"_s));
        m_report->EndPrepare();
        m_report.reset();
        EXPECT_EQ(window.Filter(), u"Misto <> 'Ostrava'"_s);
        EXPECT_TRUE(window.Filtered());
        EXPECT_EQ(window.FieldByName(u"Firma"_s)->AsString(), u"BETA"_s);
    }
}

// The shipped descriptions of the address book, seeded as the program
// seeds them: every dataset and field their templates name is there after
// the routine ran; the label sheet, the request letter and the check print
// to PDF with their texts.
TEST_P(AddressReports, ShippedReportsBindAndPrint)
{
    qr::test::Measurer();
    RegisterAddressReportTypes();
    m_firma->SetNazev(u"Truhlářství Žďár"_s);
    m_firma->SetICO(u"12345678"_s);
    SeedShippedReports(QStringLiteral(PELORN_SHIPPED_REPORTS), m_reports.path());
    auto root = std::make_unique<TReportGroup>(QString(), QString(), QString(), nullptr, false, false);
    const QDir dir(m_reports.path());
    std::map<QString, TReportGroup*> groups;
    std::vector<std::pair<QString, TReportGroup*>> found;
    for (QDirIterator it(dir.filePath(u"Kancelar"_s), {u"*.txt"_s}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString file = it.next();
        const int type = TExIniFile(file).ReadInteger(u"Nastaveni"_s, u"Typ"_s, 0);
        if (type > 4 && (type < 1000 || type > 1007) && (type < 1200 || type > 1202))
            continue;
        TReportGroup* group = root.get();
        QString path;
        for (const QString& part : dir.relativeFilePath(QFileInfo(file).path()).split(u'/')) {
            path += u'/' + part;
            auto [g, added] = groups.try_emplace(path, nullptr);
            if (added)
                g->second = group->AddSubgroup(part, part, QString());
            group = g->second;
        }
        found.emplace_back(QFileInfo(file).fileName(), group);
    }
    root->Reload(TReportCompany::Of(u'J'));
    std::map<int, int> perType;
    std::map<int, TReportRec*> byType;
    TReportRec* envelope = nullptr;
    TPrepareRequest request;
    request.DateFrom = {2008, 1, 1};
    request.DateTo = {2008, 12, 31};
    request.FromActive = request.ToActive = true;
    m_questions.text = u"Žádost o vyjádření"_s;
    m_questions.letter = u"Prosíme o vyjádření do konce měsíce."_s;
    const QRegularExpression reference(u"\\b([A-Za-z]\\w*)\\.([A-Za-z]\\w*)"_s);
    for (const auto& [file, group] : found) {
        TReportRec* r = group->FindReport(file);
        ASSERT_NE(r, nullptr) << file.toStdString();
        SCOPED_TRACE(file.toStdString());
        ++perType[r->GetTypeNumber()];
        if (!r->IsEnvelope())
            byType[r->GetTypeNumber()] = r;
        else if (r->GetTypeNumber() == kLabelsType && r->GetTitle() == u"Obálka DL"_s)
            envelope = r;
        r->BeginPrepare();
        ASSERT_TRUE(r->Prepare(request));
        std::map<QString, dataset::TDataSet*> datasets;
        for (const auto& ds : r->Run().PreparedDataSets)
            datasets[ds->Name().toLower()] = ds.get();
        for (const TDataSetEntry& e : r->Run().DataSets)
            datasets[e.Name.toLower()] = e.Table ? e.Table : FindTableByName(e.Name);
        const auto field = [&](const QString& ds, const QString& name) {
            const auto d = datasets.find(ds.toLower());
            return d != datasets.end() && d->second->FindField(name) != nullptr;
        };
        const qr::TQrReport t = qr::LoadTemplateFile(
            QFileInfo(r->FullFileName()).dir().filePath(u"Predlohy/"_s + r->ReadTemplateFile().section(u'/', -1)));
        EXPECT_TRUE(datasets.contains(t.DataSet.toLower())) << t.DataSet.toStdString();
        for (const qr::TQrBand& band : t.Bands) {
            if (!band.DataSet.isEmpty()) {
                EXPECT_TRUE(datasets.contains(band.DataSet.toLower())) << band.DataSet.toStdString();
            }
            for (const qr::TQrComponent& c : band.Components) {
                if (!c.Field.isEmpty()) {
                    EXPECT_TRUE(field(c.DataSet, c.Field)) << c.DataSet.toStdString() << "." << c.Field.toStdString();
                }
                for (const auto& m : reference.globalMatch(c.Expression))
                    if (datasets.contains(m.captured(1).toLower())) {
                        EXPECT_TRUE(field(m.captured(1), m.captured(2))) << c.Expression.toStdString();
                    }
            }
        }
        r->EndPrepare();
    }
    for (int type : {1, 2, 4, 1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1200, 1201, 1202})
        EXPECT_GE(perType[type], 1) << type;

    // Printed: the title, the company head and the rows of the fixture; the
    // letter's date fixed, as its reference page shows it.
    qr::InstallTemplateHooks();
    qr::SetReportClock([] { return QDateTime(QDate(2008, 6, 30), QTime(14, 3, 9)); });
    functions::RegisterProgramReportFunctions();
    QTemporaryDir out;
    const struct {
        int type;
        QStringList texts;
    } printed[] = {
        {1001, {u"Alfa s.r.o."_s, u"Ing. Jan Novák"_s, u"60200 Brno CZ"_s, u"Svoboda"_s, u"Praha"_s}},
        {1005,
         {u"Truhlářství Žďár"_s, u"Dne 30.6.2008"_s, u"Věc:"_s, u"Žádost o vyjádření"_s,
          u"Prosíme o vyjádření do konce měsíce."_s, u"Beta"_s}},
        {1004,
         {u"Kontrola adres"_s, u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"L022 Specifický symbol 12a"_s,
          u"L030 IČO 11111111"_s, u"Ing. Jan Novák"_s}},
        {1007, {u"Neuhrazené doklady podle firem"_s, u"FV1"_s, u"FP5"_s, u"10.02.2008"_s}},
    };
    for (const auto& p : printed) {
        SCOPED_TRACE(p.type);
        ASSERT_TRUE(byType.contains(p.type));
        std::vector<qr::TQrPage> pages;
        const QString text = qr::test::PrintToPdfText(*byType[p.type], request,
                                                      QDir(out.path()).filePath(u"%1.pdf"_s.arg(p.type)), &pages)
                                 .simplified();
        // The label sheet and the request letter against their reference
        // pages.
        const std::map<int, QString> references = {
            {kLabelsType, QStringLiteral(PELORN_RENDER_REFERENCES "/adresar-stitky.png")},
            {1005, QStringLiteral(PELORN_RENDER_REFERENCES "/adresar-dopis.png")}};
        if (references.contains(p.type) && GetParam() == data::test::Engine::Sqlite) {
            ASSERT_FALSE(pages.empty());
            qr::test::ExpectPageLikeReference(pages.front(), references.at(p.type));
        }
        for (const QString& t : p.texts)
            EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
        EXPECT_FALSE(text.contains(qr::ErrorMark())) << text.toStdString();
    }
    // The DL envelope: one address per page, placed smaller than A4.
    ASSERT_NE(envelope, nullptr);
    std::vector<qr::TQrPage> pages;
    const QString text =
        qr::test::PrintToPdfText(*envelope, request, QDir(out.path()).filePath(u"obalka.pdf"_s), &pages).simplified();
    EXPECT_EQ(pages.size(), 2u);
    for (const QString& t : {u"Truhlářství Žďár"_s, u"Alfa s.r.o."_s, u"60200 Brno CZ"_s, u"Praha"_s})
        EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
    // Its first page against the reference page.
    if (GetParam() == data::test::Engine::Sqlite) {
        ASSERT_FALSE(pages.empty());
        qr::test::ExpectPageLikeReference(pages.front(),
                                          QStringLiteral(PELORN_RENDER_REFERENCES "/adresar-obalka.png"));
    }
    qr::SetReportClock({});
    SetTemplateHooks({});
}

PELORN_DATA_BOTH_ENGINES(AddressReports);

}  // namespace
}  // namespace pelorn::reports::office::test
