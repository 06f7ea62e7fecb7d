// The shipped descriptions and templates of the accounting documents'
// reports: cash, bank statements, internal documents, payment orders, the
// journal's lists and checks, closing operations, receivables and payables
// and the VAT checks. Every type has its description; each description's
// template opens and names only datasets and fields its routine leaves; the
// printed cash document matches its reference page.
#include "reports/data/documents/DocumentReportsTestSupport.h"

#include "data/QBoFirma.h"
#include "documents/data/DataModC.h"
#include "forms-official/data/QTskpVatDate.h"
#include "foundation/FExIniFiles.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "reports/data/QRepPrint.h"
#include "reports/data/QRepSeed.h"
#include "reports/data/documents/QRepDocumentReports.h"
#include "reports/data/documents/QRepReceivables.h"
#include "reports/engine/QqrHooks.h"
#include "reports/engine/QqrXml.h"
#include "reports/forms/QqrOutput.h"
#include "reports/functions/QRepFunctions.h"
#include "tests/reports/data/PrintedPagesTestSupport.h"
#include "tests/reports/engine/EngineTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <map>
#include <set>

namespace pelorn::reports::documents::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// The report types of the accounting documents' reports and checks.
const std::set<int>& DocumentTypes()
{
    // Built once, on the first call. SetUp uses this set to choose which seeded descriptions enter
    // the tree, and the Documents test walks it to demand at least one description of each type. A
    // type missing here is passed over silently by both, so a new document report has to be added
    // to this list to be tested at all.
    static const std::set<int> types = {
        1008, 2000, 2001, 2002, 2003, 2004, 2005, 2006, 2007, 2008, 2009,  2020,  2021,  2022,  2023,  2024, 2025,
        2100, 2102, 2103, 2104, 2105, 2106, 2120, 2121, 2122, 2123, 2124,  2125,  2140,  2200,  2201,  2202, 2220,
        2221, 2222, 2223, 2224, 2300, 2301, 2320, 2321, 2402, 2411, 2420,  2421,  2422,  2500,  2501,  2520, 2521,
        2700, 2701, 2702, 2703, 2704, 2705, 2706, 2707, 2708, 2709, 2710,  2711,  2712,  2713,  2714,  2715, 2716,
        2717, 2718, 2719, 2720, 2721, 2722, 2723, 2724, 2725, 2730, 20101, 20102, 20103, 20104, 20105, 20106};
    return types;
}

// Answers every question: a date, the first line of a list, the VAT-date
// check by years.
class AnswerAll : public TReportQuestions, public forms_official::TVatCheckDialog {
public:
    bool AskDateTime(const QString& caption, const QString&, QDateTime& value) override
    {
        asked << caption;
        // A null QTime beside a valid date gives midnight of that date. The value is written even
        // when ok is false, so a cancelled question is told apart only by the returned flag.
        value = QDateTime(date, QTime());
        return ok;
    }
    // The number, text and two-date questions leave the caller's values untouched, so accepting
    // them means accepting whatever the routine offered.
    bool AskInteger(const QString&, const QString&, int&) override { return ok; }
    bool AskText(const QString&, const QString&, QString&, int) override { return ok; }
    bool AskTwoDates(const QString&, const QString&, QDateTime&, const QString&, QDateTime&) override { return ok; }
    bool PickLine(const QString& caption, const QStringList& lines, QString& chosen) override
    {
        asked << caption;
        // value(0) yields an empty string for an empty list instead of reading out of range; the
        // answer is still ok in that case.
        chosen = lines.value(0);
        return ok;
    }
    // Declines whatever ok says, unlike the other answers.
    bool AskYesNo(const QString&, const QString&) override { return false; }
    void Show(int& kind) override { kind = ok ? forms_official::vdcYear : forms_official::vdcNone; }

    QDate date{2008, 12, 31};
    // One switch turns the answers from accepted to cancelled; for the VAT check it selects
    // vdcNone instead of vdcYear.
    bool ok = true;
    // Captions in the order they were asked, but only of the single-date and list questions; the
    // others leave no trace here.
    QStringList asked;
};

// The fixture of the single-entry books with the documents module open, a
// cash series "PK" whose receipt 1 of 1 234 Kč comes from a partner, and the
// shipped descriptions of the documents' types seeded into the reports root
// in a group chain that mirrors their folders.
class ShippedReports : public DocumentReportsTest {
protected:
    void SetUp() override
    {
        qr::test::Measurer();
        DocumentReportsTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be tested here before the databases are used.
        if (IsSkipped() || HasFatalFailure())
            return;
        RegisterDocumentReportTypes();
        AttachReportWorkDatabase(m_shared.get());
        Fixture();
        StatementFixture();
        // The Czech letters matter: PrintToPdf looks for this exact name in the text of every
        // printed report, which also proves that accented characters survive the way to the PDF.
        m_firma->SetNazev(u"Truhlářství Žďár"_s);
        m_firma->SetICO(u"12345678"_s);
        m_firma->SetDIC(u"CZ12345678"_s);
        // A series of every agenda whose missing numbers are asked for.
        for (const auto& [rada, nazev, agenda] : {std::tuple{"PK", "Pokladna Brno", "P"},
                                                  {"BU", "Běžný účet", "B"},
                                                  {"IN", "Interní doklady", "ID"},
                                                  {"PP", "Příkazy", "PP"},
                                                  {"UO", "Uzávěrka", "UO"},
                                                  {"FV", "Vydané faktury", "PZ"}})
            Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"Nazev"_s, u"Agenda"_s},
                   {QString::fromUtf8(rada), QString::fromUtf8(nazev), QString::fromUtf8(agenda)});
        // The amounts agree with each other: base 1037 plus VAT 197 gives 1234. PrintToPdf looks
        // for all three on the printed receipt, so a change here has to be carried over to the
        // expected texts there.
        Insert(u"CPOKL.DB"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyUcPripad"_s, u"KdyVystaveno"_s, u"SmerPlatby"_s,
                u"Text"_s, u"Firma"_s, u"FirmaNazev"_s, u"FirmaUlice"_s, u"FirmaMisto"_s, u"CastkaVlastni"_s,
                u"Castka"_s, u"ZaklDPHz"_s, u"DPHz"_s},
               {u"PK"_s, u"1"_s, u"PK1"_s, QDate(2008, 3, 14), QDate(2008, 3, 14), u"P"_s, u"Tržba za stoly"_s,
                u"ABC"_s, u"ABC s.r.o."_s, u"Dlouhá 5"_s, u"Brno"_s, 1234.00, 1234.00, 1037.00, 197.00});
        m_documents = std::make_unique<::pelorn::documents::TdmC>();
        QString error;
        // A failure leaves SetUp with the tree still null and the lists empty; TearDown still runs
        // and copes with that state.
        ASSERT_TRUE(m_documents->OpenData(m_local.get(), m_shared.get(), false, error)) << error.toStdString();
        SetReportQuestions(&m_answers);
        forms_official::SetVatCheckDialog(&m_answers);
        // A fixed today keeps the overdue reports independent of the real date. Invoice FV9 of
        // PrintToPdf is due on 31 May 2008, so on 30 June it is 30 days late and belongs to the
        // group from 8 days to a month.
        SetReceivablesToday([] { return QDate(2008, 6, 30); });

        SeedShippedReports(QStringLiteral(PELORN_SHIPPED_REPORTS), m_reports.path());
        m_tree = std::make_unique<TReportGroup>(QString(), QString(), QString(), nullptr, false, false);
        const QDir root(m_reports.path());
        std::vector<std::pair<QString, TReportGroup*>> found;
        for (QDirIterator it(m_reports.path(), {u"*.txt"_s}, QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString file = it.next();
            // A text file without a type reads as 0, which is not in the set, so it is skipped
            // like the types of other areas.
            if (!DocumentTypes().contains(TExIniFile(file).ReadInteger(u"Nastaveni"_s, u"Typ"_s, 0)))
                continue;
            TReportGroup* group = m_tree.get();
            QString path;
            // The path grows by one folder at a time and keeps a leading slash: a file in
            // Ucetnictvi/Pokladna/Kontroly passes through "/Ucetnictvi", "/Ucetnictvi/Pokladna"
            // and "/Ucetnictvi/Pokladna/Kontroly". The table of defaults in the Documents test
            // looks groups up by these same keys.
            for (const QString& part : root.relativeFilePath(QFileInfo(file).path()).split(u'/')) {
                path += u'/' + part;
                // try_emplace inserts only when the path is new, so files sharing a folder also
                // share one group and AddSubgroup runs once for each folder.
                auto [g, added] = m_groups.try_emplace(path, nullptr);
                if (added)
                    g->second = group->AddSubgroup(part, part, QString());
                group = g->second;
            }
            // Only the file name and its group are kept for now; the report objects are looked up
            // after Reload, once the whole chain of groups stands.
            found.emplace_back(QFileInfo(file).fileName(), group);
        }
        m_tree->Reload(TReportCompany::Of(u'J'));
        // A file for which its group has no report is left out without a failure here; if its type
        // has no other description, the count at the end of the Documents test reports it.
        for (const auto& [file, group] : found)
            if (TReportRec* r = group->FindReport(file))
                m_shipped.push_back(r);
        // Directory iteration promises no order. Sorting by type and then by file name makes the
        // first match in Shipped, and the order of the printed reports, the same on every run.
        std::sort(m_shipped.begin(), m_shipped.end(), [](TReportRec* a, TReportRec* b) {
            return std::pair(a->GetTypeNumber(), a->FileName()) < std::pair(b->GetTypeNumber(), b->FileName());
        });
    }
    void TearDown() override
    {
        // The global hooks are released first, while the objects they point to still exist.
        SetReceivablesToday({});
        forms_official::SetVatCheckDialog(nullptr);
        SetReportOutput(nullptr);
        SetTemplateHooks({});
        // Both containers hold plain pointers into the tree, so they are emptied before the tree
        // is destroyed.
        m_shipped.clear();
        m_groups.clear();
        m_tree.reset();
        // The documents module was opened over the local and shared databases, so it goes before
        // the base class takes its own fixture down.
        m_documents.reset();
        AttachReportWorkDatabase(nullptr);
        DocumentReportsTest::TearDown();
    }

    static TPrepareRequest Year2008()
    {
        TPrepareRequest rq;
        rq.DateFrom = QDate(2008, 1, 1);
        rq.DateTo = QDate(2008, 12, 31);
        // Both bounds are switched on, so the period is closed at either end.
        rq.FromActive = rq.ToActive = true;
        return rq;
    }
    // The template the description names, beside it in "Predlohy".
    static QString TemplateFileOf(TReportRec& r)
    {
        // The template's name comes from the description itself: for Pokladna/a.txt naming b, the
        // result is Pokladna/Predlohy/b. Without the key the path ends at the folder.
        return QFileInfo(r.FullFileName())
            .dir()
            .filePath(u"Predlohy/"_s + TExIniFile(r.FullFileName()).ReadString(u"Nastaveni"_s, u"Predloha"_s, {}));
    }
    // An empty title accepts any variant, so the report with the lowest file name of that type is
    // returned. Null means there is none, and callers have to check for it.
    TReportRec* Shipped(int type, const QString& title = {})
    {
        for (TReportRec* r : m_shipped)
            if (r->GetTypeNumber() == type && (title.isEmpty() || r->GetTitle() == title))
                return r;
        return nullptr;
    }

    AnswerAll m_answers;
    std::unique_ptr<::pelorn::documents::TdmC> m_documents;
    std::unique_ptr<TReportGroup> m_tree;
    // Keyed by folder path with a leading slash; the groups belong to the tree.
    std::map<QString, TReportGroup*> m_groups;
    // Not owned either; sorted by type and file name at the end of SetUp.
    std::vector<TReportRec*> m_shipped;
};

// Every type has its description, the receivables' state in its title
// variants; each main group and each group of checks has its default; each
// description's template opens and names only datasets the routine leaves
// and fields they have.
TEST_P(ShippedReports, Documents)
{
    std::map<int, int> perType;
    // Finds dotted references such as Table.Field in an expression, with the dataset in the first
    // capture and the field in the second. Both parts must start with a letter, so a number like
    // 1.5 does not match, but dotted words inside quoted text would.
    const QRegularExpression reference(u"\\b([A-Za-z]\\w*)\\.([A-Za-z]\\w*)"_s);
    for (TReportRec* r : m_shipped) {
        SCOPED_TRACE(r->FileName().toStdString());
        ++perType[r->GetTypeNumber()];
        r->BeginPrepare();
        ASSERT_TRUE(r->Prepare(Year2008()));
        // Names are lowered on both sides because templates may spell them in another case. The
        // map is rebuilt for each report and holds plain pointers, usable only until EndPrepare.
        std::map<QString, dataset::TDataSet*> datasets;
        for (const auto& ds : r->Run().PreparedDataSets)
            datasets[ds->Name().toLower()] = ds.get();
        // These entries are added after the prepared datasets and win when a name repeats. An
        // entry without a table of its own is resolved by name; if that finds nothing, the dataset
        // counts as known but every field check on it fails.
        for (const TDataSetEntry& e : r->Run().DataSets)
            datasets[e.Name.toLower()] = e.Table ? e.Table : FindTableByName(e.Name);
        const auto field = [&](const QString& ds, const QString& name) {
            const auto d = datasets.find(ds.toLower());
            return d != datasets.end() && d->second && d->second->FindField(name) != nullptr;
        };
        const qr::TQrReport t = qr::LoadTemplateFile(TemplateFileOf(*r));
        ASSERT_FALSE(t.Bands.empty()) << TemplateFileOf(*r).toStdString();
        // The day development prints two datasets of its own in sub-details.
        if (!t.DataSet.isEmpty()) {
            EXPECT_TRUE(datasets.contains(t.DataSet.toLower())) << t.DataSet.toStdString();
        }
        int bound = 0;
        for (const qr::TQrBand& band : t.Bands) {
            // Bands without a dataset, such as heads, have nothing to check at this level, but
            // their components are still examined.
            if (!band.DataSet.isEmpty()) {
                EXPECT_TRUE(datasets.contains(band.DataSet.toLower())) << band.DataSet.toStdString();
            }
            for (const qr::TQrComponent& c : band.Components) {
                if (!c.Field.isEmpty()) {
                    ++bound;
                    EXPECT_TRUE(field(c.DataSet, c.Field)) << c.DataSet.toStdString() << "." << c.Field.toStdString();
                }
                // Each reference is counted on its own, so an expression adding two fields raises
                // the count by two.
                for (const auto& m : reference.globalMatch(c.Expression)) {
                    ++bound;
                    EXPECT_TRUE(field(m.captured(1), m.captured(2))) << c.Expression.toStdString();
                }
            }
        }
        // Guards against an empty success: a template with no bindings at all would pass every
        // check above.
        EXPECT_GE(bound, 3);
        r->EndPrepare();
    }
    // Indexing the map creates a zero for a type never met, which then fails with its number in
    // the message.
    for (int type : DocumentTypes())
        EXPECT_GE(perType[type], 1) << type;
    for (const QString& title : {u"Pohledávky a závazky"_s, u"Neuhrazené"_s, u"Po splatnosti"_s, u"Splatné brzy"_s})
        EXPECT_NE(Shipped(2700, title), nullptr) << title.toStdString();

    const struct {
        const char* group;
        int type;
    } defaults[] = {
        {"/Ucetnictvi/Pokladna", 2000},
        {"/Ucetnictvi/Pokladna/Kontroly", 2021},
        {"/Ucetnictvi/Banka", 2100},
        {"/Ucetnictvi/Banka/Kontroly", 2121},
        {"/Ucetnictvi/InterniDoklady", 2202},
        {"/Ucetnictvi/InterniDoklady/Kontroly", 2221},
        {"/Ucetnictvi/PrevodniPrikazy", 2300},
        {"/Ucetnictvi/PrevodniPrikazy/Kontroly", 2320},
        {"/Ucetnictvi/Denik/Kontroly", 2420},
        {"/Ucetnictvi/UzaverkoveOperace", 2500},
        {"/Ucetnictvi/UzaverkoveOperace/Kontroly", 2520},
        {"/Ucetnictvi/PohledavkyZavazky", 2700},
        {"/Ucetnictvi/PohledavkyZavazky/Kontroly", 2720},
        {"/Ucetnictvi/DPH", 20106},
    };
    for (const auto& d : defaults) {
        SCOPED_TRACE(d.group);
        const auto g = m_groups.find(QString::fromLatin1(d.group));
        ASSERT_NE(g, m_groups.end());
        ASSERT_NE(g->second->DefaultReport(), nullptr);
        EXPECT_EQ(g->second->DefaultReport()->GetTypeNumber(), d.type);
    }
    // The type alone cannot tell the variants of 2700 apart, so the default is also checked by its
    // title.
    EXPECT_EQ(m_groups[u"/Ucetnictvi/PohledavkyZavazky"_s]->DefaultReport()->GetTitle(), u"Neuhrazené"_s);
}

// Printed through the catalogue to PDF: the title, the condition and the
// fixture's designations and amounts in Czech format; the printed cash
// document with its amount in words matches its reference page; every
// description prints without a failed expression; a household's
// receivables are captioned as its planned income and expenses; a stopped
// check says on its page that it is not complete.
TEST_P(ShippedReports, PrintToPdf)
{
    qr::InstallTemplateHooks();
    functions::RegisterProgramReportFunctions();
    // The posting of receipt PK1, 211000 against 604000. Report 2007 has to print these accounts,
    // while 2004 must leave them out.
    Insert(u"CDENIK.DB"_s,
           {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"Doklad"_s, u"KdyUcPripad"_s, u"Text"_s, u"Druh"_s,
            u"UcetMD"_s, u"UcetD"_s, u"Celkem"_s},
           {u"PK"_s, u"1"_s, 1, 1, u"PK1"_s, QDate(2008, 3, 14), u"Tržba za stoly"_s, u"TR"_s, u"211000"_s, u"604000"_s,
            1234.00});
    // An unpaid invoice of 2 420, due 30 days before the fixed today, so that both the overdue
    // list and the age structure have a line to print.
    Insert(u"CPZ.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"TypDokladu"_s, u"KdyVystaveno"_s, u"KdyUcPripad"_s,
            u"DatumSpl"_s, u"SmerPlatby"_s, u"Firma"_s, u"FirmaNazev"_s, u"Celkem"_s, u"CelkemVlastni"_s, u"Uhrazeno"_s,
            u"UhrazVlastni"_s, u"StavUhrad"_s, u"Text"_s},
           {u"FV"_s, u"9"_s, u"FV9"_s, u"F"_s, QDate(2008, 5, 1), QDate(2008, 5, 1), QDate(2008, 5, 31), u"P"_s,
            u"ABC"_s, u"ABC s.r.o."_s, 2420.00, 2420.00, 0.0, 0.0, u"N"_s, u"Stoly a židle"_s});
    SelectWindowSeries(u"fmCPokladna"_s, u"PK"_s);
    // An empty title takes the first report of the type. Every entry of texts must appear in the
    // printed text and no entry of absent may.
    const struct {
        int type;
        const char* title;
        QStringList texts;
        QStringList absent;
    } printed[] = {
        {2000,
         "",
         {u"Pokladní kniha"_s, u"Truhlářství Žďár"_s, u"Dokladová řada PK"_s, u"Tržba za stoly"_s, u"PK1"_s,
          u"1 234,00"_s, u"Celkem za řadu"_s},
         {}},
        {2004,
         "",
         {u"Truhlářství Žďár"_s, u"IČ: 12345678"_s, u"DIČ: CZ12345678"_s, u"PŘÍJMOVÝ POKLADNÍ DOKLAD"_s, u"PK1"_s,
          u"14.03.2008"_s, u"ABC s.r.o."_s, u"Dlouhá 5"_s, u"Tržba za stoly"_s, u"1 234,00"_s,
          u"jedentisíc dvěstětřicetčtyři"_s, u"Rekapitulace DPH"_s, u"1 037,00"_s, u"197,00"_s, u"Vystavil"_s},
         {u"Zaúčtování"_s, u"604000"_s}},
        {2007, "", {u"PŘÍJMOVÝ POKLADNÍ DOKLAD"_s, u"Zaúčtování"_s, u"211000"_s, u"604000"_s}, {}},
        {2700,
         "Po splatnosti",
         {u"Pohledávky a závazky po splatnosti"_s, u"FV9"_s, u"31.05.2008"_s, u"2 420,00"_s, u"ABC s.r.o."_s},
         {}},
        {2730, "", {u"Věková struktura pohledávek a závazků"_s, u"8 dnů až měsíc po splatnosti"_s, u"FV9"_s}, {}},
        {2402,
         "",
         {u"Zápisy deníku podle data"_s, u"01.02.2008"_s, u"Úhrada"_s, u"1 000,00"_s, u"Dobropis"_s, u"ABC s.r.o."_s},
         {u"Nájem"_s}},
        {2421, "", {u"Zápisy deníku bez prvotního dokladu"_s, u"Bez směru"_s, u"70,00"_s}, {u"Úhrada"_s}},
        {2500, "", {u"Uzávěrkové operace podle řad"_s, u"UO1"_s, u"Uzávěrka P"_s, u"999,00"_s, u"1 319,00"_s}, {}},
    };
    QTemporaryDir out;
    for (const auto& p : printed) {
        SCOPED_TRACE(p.type);
        TReportRec* r = Shipped(p.type, QString::fromUtf8(p.title));
        ASSERT_NE(r, nullptr);
        std::vector<qr::TQrPage> pages;
        // simplified() turns line breaks, no-break spaces and runs of blanks into single plain
        // spaces, so amounts like 1 234,00 and wrapped phrases can be compared with ordinary
        // literals.
        const QString text =
            qr::test::PrintToPdfText(*r, Year2008(), QDir(out.path()).filePath(u"%1.pdf"_s.arg(p.type)), &pages)
                .simplified();
        for (const QString& t : p.texts)
            EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
        for (const QString& t : p.absent)
            EXPECT_FALSE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
        EXPECT_FALSE(text.contains(qr::ErrorMark())) << text.toStdString();
        // The printed cash document against its reference page.
        if (p.type == 2004 && GetParam() == data::test::Engine::Sqlite) {
            ASSERT_FALSE(pages.empty());
            qr::test::ExpectPageLikeReference(pages.front(),
                                              QStringLiteral(PELORN_RENDER_REFERENCES "/pokladni-doklad.png"));
        }
    }

    // Every description prints its page head and no expression fails.
    for (TReportRec* r : m_shipped) {
        SCOPED_TRACE(r->FileName().toStdString());
        const QString text =
            qr::test::PrintToPdfText(*r, Year2008(), QDir(out.path()).filePath(u"kazda.pdf"_s)).simplified();
        EXPECT_TRUE(text.contains(u"Truhlářství Žďár"_s)) << text.toStdString();
        EXPECT_FALSE(text.contains(qr::ErrorMark())) << text.toStdString();
    }

    // A household's receivables are its planned income and expenses.
    m_firma->SetTypOrganizace(u"H"_s);
    m_ledger->SetFirmaKind(u"H"_s);
    TReportRec* soon = Shipped(2700, u"Splatné brzy"_s);
    ASSERT_NE(soon, nullptr);
    const QString household =
        qr::test::PrintToPdfText(*soon, Year2008(), QDir(out.path()).filePath(u"domacnost.pdf"_s)).simplified();
    EXPECT_TRUE(household.contains(u"Plánované příjmy a výdaje splatné brzy"_s)) << household.toStdString();
    m_firma->SetTypOrganizace(u"J"_s);
    m_ledger->SetFirmaKind(u"J"_s);

    // The cash check stopped before its first document.
    TDirectStepRunner stopped;
    stopped.StopBeforeStep = 0;
    // Installed only after all the full prints, because a runner that stops at once would cut
    // short the other checks too.
    SetStepRunner(&stopped);
    TReportRec* check = Shipped(2021);
    ASSERT_NE(check, nullptr);
    const QString text =
        qr::test::PrintToPdfText(*check, Year2008(), QDir(out.path()).filePath(u"kontrola.pdf"_s)).simplified();
    EXPECT_TRUE(text.contains(u"Kontrola pokladních dokladů"_s)) << text.toStdString();
    // The expected sentence is simplified as well, so its spacing follows the same rule as the
    // printed text.
    EXPECT_TRUE(text.contains(IncompleteReportText().simplified())) << text.toStdString();
}

}  // namespace

// Runs both tests once for each database engine; GetParam tells them which one is in use.
PELORN_DATA_BOTH_ENGINES(ShippedReports);

}  // namespace pelorn::reports::documents::test
