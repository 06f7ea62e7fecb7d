/*
 * Checks how companies are described, created, listed, connected to a station, copied, backed up
 * and deleted, and what stays on the disk and in the tables after a refusal, a stop or a kill.
 * Tests on FirmaObjects work with objects alone, while those on Companies run on both the file
 * engine and the Postgres server. A test usually goes through TBoFirmy, loads a TBoFirma by its
 * id, and then compares it with rows, folders and schemas. The acting station and user are global
 * state in PrgParam and CurrentUser, so the order in which a test switches them decides whose view
 * it sees. Message boxes go to a handler installed for a scope, which both gives the answers and
 * records what was asked. The last test starts child processes, kills them during a creation and
 * examines what the next program start leaves.
 */
#include "data/DataTestSupport.h"
#include "data/KillLoopSupport.h"

#include "data/tables/MakeTables.h"
#include "data/DataModG.h"
#include "data/QBoFirma.h"
#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QboAccessRights.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FFileUtils.h"
#include "foundation/FMsgBoxes.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Storage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QFileInfo>

#include <optional>

using namespace pelorn;
using namespace pelorn::data;
using pelorn::data::test::InstallationTest;
using pelorn::data::test::ProgramDataTest;

namespace {

// Two station ids. Tests set one or the other in PrgParam to act as a second computer working with
// the same program tables.
const QString kStationA = QStringLiteral("{STANICE-A}");
const QString kStationB = QStringLiteral("{STANICE-B}");

// Answers every question with the given button and records the texts.
class AnswerBoxes : public TMsgBoxHandler {
public:
    explicit AnswerBoxes(int answer) : m_answer(answer) {}
    // The fixed answer goes only to boxes with a yes/no choice, with or without cancel. Any other
    // box gets its own default button, so a plain notice is never answered with a button it does
    // not have.
    int Show(const QString&, const QString& text, int flags) override
    {
        // Recorded before the type is looked at, so notices are kept as well as questions. An
        // empty list therefore proves that no box was shown at all while the handler was
        // installed.
        texts.append(text);
        // The flags also carry the icon and the default button, so the button set has to be masked
        // out before it can be compared.
        const int type = flags & MB_TYPEMASK;
        return type == MB_YESNO || type == MB_YESNOCANCEL ? m_answer : MsgBoxDefaultButton(flags);
    }
    void BringToFront() override {}
    QStringList texts;

private:
    int m_answer;
};

class YesBoxes : public AnswerBoxes {
public:
    YesBoxes() : AnswerBoxes(IDYES) {}
};

// Installs a handler for the length of a scope.
class BoxesScope {
public:
    // SetMsgBoxHandler hands back the handler it replaces, and the destructor puts that one in
    // again, so scopes can be nested. The handler is not owned: declare it before the scope, so
    // that it is destroyed after the scope has let go of it.
    explicit BoxesScope(TMsgBoxHandler* handler) : m_previous(SetMsgBoxHandler(handler)) {}
    ~BoxesScope() { SetMsgBoxHandler(m_previous); }

private:
    TMsgBoxHandler* m_previous;
};

// Company objects without tables.
class FirmaObjects : public InstallationTest {};

// Company tests with program tables, run once for each engine. Every test starts on station A with
// a user who may create, delete and open all companies; a test that needs less takes the right
// away itself.
class Companies : public ProgramDataTest {
protected:
    void SetUp() override
    {
        ProgramDataTest::SetUp();
        // A skip or a fatal failure in the base set-up ends only that function, not this one.
        // Without the check the lines below would use globals that may not have been set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        PrgParam->SetIdStanice(kStationA);
        // The user at work manages the companies, and may open every one of
        // them (a company he may not open is not his to delete).
        for (int right : {RightZalozit, RightSmazat, RightAccessAllFirmy})
            CurrentUser->SetRight(FirmaAll, EntitySpravceFirem, true, right);
    }
    // The clean-up of the server has to come before the base TearDown, because it still needs the
    // server connection, the program's schema name and the company folders on the disk.
    void TearDown() override
    {
        // The shared parts that networked companies left on the server: every
        // company of the test has a folder under one of the companies folders.
        if (!IsSkipped() && GetParam() == pelorn::data::test::Engine::Postgres && m_server) {
            const QString program = programDb().serverSchema();
            // The schema names are derived from the folder names found on the disk. The roots may
            // overlap or hold a folder that never had a schema; a repeated or needless name does
            // no harm because the drop says "if exists". A root that does not exist simply yields
            // no names.
            QStringList names;
            for (const QString& root : {SharedCompaniesDir(), LocalCompaniesDir(), path(QStringLiteral("shared/DATA"))})
                names += QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            for (const QString& name : names)
                m_server->exec(QStringLiteral("drop schema if exists ") +
                               db::quoteIdentifier(FirmaServerSchema(name, program)) + QStringLiteral(" cascade"));
        }
        ProgramDataTest::TearDown();
    }
    bool Server() const { return GetParam() == pelorn::data::test::Engine::Postgres; }
    // The company's shared part exists: its schema on the server, or its file.
    bool SharedPartExists(const TBoFirma& firma)
    {
        // Existence is tested by really opening the shared part; the returned database is dropped
        // at once. Only DatabaseMissing counts as a proper "no": any other engine error also
        // returns false but fails the test, so a broken connection cannot pass for a deleted
        // company.
        try {
            firma.OpenSharedDatabase(true);
            return true;
        } catch (const db::EngineError& e) {
            EXPECT_EQ(e.code(), db::EngineErrorCode::DatabaseMissing);
            return false;
        }
    }
    // Adds the main bank account to a company's shared part.
    void AddMainAccount(db::Database& shared, const QString& account)
    {
        // The insert uses the name that requireTable returns instead of the literal, so the same
        // helper serves a file and a server schema.
        const QString table = shared.requireTable(QStringLiteral("LFirmaUc.DB"));
        shared.exec(db::SqlBuilder::insert(table,
                                           {QStringLiteral("NazevUctu"), QStringLiteral("BaUcet"),
                                            QStringLiteral("KodBanky"), QStringLiteral("Hlavni")},
                                           {QStringLiteral("Hlavní účet"), account, QStringLiteral("0800"), true}));
    }
    // Creates a company with new data on this station; asserts success.
    int create(const QString& oznaceni, const QString& folder, const QString& kind = QStringLiteral("P"),
               bool shared = false)
    {
        TBoFirmy firmy;
        QString message;
        // No unique folder, no progress callback and no questions: an existing folder is not asked
        // about here. The given folder name is used as it stands, which lets the tests work out
        // the paths themselves.
        const int id = firmy.CreateFirmaWithNewData(oznaceni, QStringLiteral("Název ") + oznaceni, false, {}, message,
                                                    false, shared, QDate(2008, 1, 1), kind, folder);
        // EXPECT and not ASSERT, since the ASSERT macros cannot be used in a function that returns
        // a value. After a failed creation the test therefore goes on with the id that came back,
        // and the message is printed with the failure.
        EXPECT_GT(id, 0) << message.toStdString();
        EXPECT_EQ(message, QString());
        return id;
    }
    qint64 count(const QString& table, const QString& field, int value)
    {
        // Counts the rows where one integer field has the given value. The tests use it to see
        // that a deletion took the rows of one company and left those of another.
        return programDb().rowCount(table, db::SqlBuilder::equals({field}, {value}));
    }
};

}  // namespace

// --- kinds of bookkeeping ------------------------------------------------------------------

TEST_F(FirmaObjects, KindsOfBookkeepingDecideTheRulesAndDefaults)
{
    // One row for each kind of bookkeeping: the letter passed in, and the answers that the company
    // object must derive from it.
    struct Case {
        const char* kind;
        const char* caption;
        bool ju, pu, household;
        int bookkeepingClass;
        bool platDph, pravnickaOsoba;
    };
    // The letter is case sensitive: "H" is a household, "h" is unknown. An unknown or empty kind
    // is none of the three sorts, yet it falls into class 1 like the double-entry kinds, while it
    // is neither a VAT payer nor a legal person.
    const Case cases[] = {
        {"J", "Daňová evidence pro podnikatele", true, false, false, 0, true, false},
        {"C", "Jednoduché účetnictví pro nevýdělečné organizace", true, false, false, 0, true, false},
        {"P", "Účetnictví pro podnikatele", false, true, false, 1, true, true},
        {"N", "Účetnictví pro nevýdělečné organizace", false, true, false, 1, true, true},
        {"R", "Podvojné účetnictví pro rozpočtové organizace", false, true, false, 1, true, true},
        {"V", "Podvojné účetnictví pro příspěvkové organizace", false, true, false, 1, true, true},
        {"H", "Domácí účetnictví", false, false, true, 2, false, false},
        {"h", "Neznámý typ účetnictví", false, false, false, 1, false, false},
        {"", "Neznámý typ účetnictví", false, false, false, 1, false, false},
    };
    TBoFirmy firmy;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const auto firma = firmy.NewFirmaObject({}, QStringLiteral("Novák"), false, QDate(2008, 1, 1),
                                                QString::fromUtf8(c.kind), QStringLiteral("F"));
        EXPECT_EQ(firma->KindCaption(), QString::fromUtf8(c.caption));
        EXPECT_EQ(firma->IsJU(), c.ju);
        EXPECT_EQ(firma->IsPU(), c.pu);
        EXPECT_EQ(firma->IsDomacnost(), c.household);
        EXPECT_EQ(firma->BookkeepingClass(), c.bookkeepingClass);
        // The rights follow the same three classes as the bookkeeping, so the one expected number
        // serves both checks.
        EXPECT_EQ(firma->RightsKind(), c.bookkeepingClass);
        EXPECT_EQ(firma->PlatDPH(), c.platDph);
        EXPECT_EQ(firma->PravnickaOsoba(), c.pravnickaOsoba);
        EXPECT_EQ(firma->Oznaceni(), QStringLiteral("Novák"));  // the name stands in for a missing designation
    }
    // With neither a designation nor a name there is nothing to fall back on, and the object must
    // still come up with some designation. Kinds V and R share a bookkeeping class, so they are
    // told apart here by their own tests.
    auto v = firmy.NewFirmaObject({}, {}, false, {}, QStringLiteral("V"), QStringLiteral("F"));
    EXPECT_TRUE(v->IsTypV());
    EXPECT_FALSE(v->IsTypR());
    EXPECT_FALSE(v->Oznaceni().isEmpty());
}

TEST_F(FirmaObjects, SubjectWordsFollowTheOpenHousehold)
{
    TBoFirmy firmy;
    auto household =
        firmy.NewFirmaObject({}, QStringLiteral("Doma"), false, {}, QStringLiteral("H"), QStringLiteral("D"));
    // The number is the grammatical case, 1 to 7 in Czech. With no current company the word for a
    // company is used.
    EXPECT_EQ(SubjectNounByCase(2), QStringLiteral("firmy"));
    // Only a raw pointer is handed over; the local variable goes on owning the household.
    // SubjectNounByCase now speaks of a household, while SubjectNounByCaseGeneral does not look at
    // the current company.
    SetCurrentFirma(household.get());
    EXPECT_EQ(SubjectNounByCase(2), QStringLiteral("domácnosti"));
    EXPECT_EQ(SubjectNounByCase(7), QStringLiteral("domácností"));
    EXPECT_EQ(SubjectNounByCaseGeneral(2), QStringLiteral("firmy"));
    // Numbers just outside the range, 8 and 0, give an empty string rather than a neighbouring
    // case.
    EXPECT_EQ(SubjectNounByCase(8), QString());
    EXPECT_EQ(SubjectNounByCase(0), QString());
    // The current company has to be cleared before the household goes out of scope, or the global
    // would point to a destroyed object for the tests that follow. The plural forms are then
    // checked with no company set.
    SetCurrentFirma(nullptr);
    EXPECT_EQ(SubjectNounPluralByCase(2), QStringLiteral("firem"));
    EXPECT_EQ(SubjectNounPluralByCase(7), QStringLiteral("firmami"));
}

// --- folders, description, INI -------------------------------------------------------------

TEST_F(FirmaObjects, FoldersFollowSharedDataAndRefuseBadNames)
{
    // The shared folder is set apart from the program folder, so that the local and the shared
    // path of one company differ and a mix-up would show.
    PrgParam->SetNetFileDir(path(QStringLiteral("shared")));
    TBoFirmy firmy;
    auto firma = firmy.NewFirmaObjectBasic(QStringLiteral("A"), QStringLiteral("FIRMA"), false);
    EXPECT_EQ(firma->LocalDataDir(), path(QStringLiteral("prog/DATA/FIRMA")));
    EXPECT_EQ(firma->DataDir(), firma->LocalDataDir());
    // The flag alone moves the data folder: the same object answered with the local path just
    // before. The templates and the logo hang on the data folder and move with it.
    firma->SetSitovaData(true);
    EXPECT_EQ(firma->DataDir(), path(QStringLiteral("shared/DATA/FIRMA")));
    EXPECT_EQ(firma->TemplatesDir(), path(QStringLiteral("shared/DATA/FIRMA/Vzory")));
    EXPECT_EQ(firma->LogoFileName(), path(QStringLiteral("shared/DATA/FIRMA/logo.bmp")));
    // A bad name gives an empty path, not a path outside the companies folder. The empty name
    // belongs here too, because joined to the root it would stand for the folder that holds all
    // companies. The networked flag is still set, so the local and the shared paths are both
    // covered.
    for (const char* bad : {"..", "../evil", "a/b", ""}) {
        SCOPED_TRACE(bad);
        firma->SetAdresar(QString::fromUtf8(bad));
        EXPECT_EQ(firma->LocalDataDir(), QString());
        EXPECT_EQ(firma->DataDir(), QString());
        EXPECT_EQ(firma->TemplatesDir(), QString());
    }
}

TEST_F(FirmaObjects, UniqueFolderSkipsExistingFolders)
{
    // FIRMA and FIRMA2 are taken, so the search has to go on to FIRMA3. The numbering starts at 2,
    // as the name without a number counts as the first.
    QDir().mkpath(path(QStringLiteral("prog/DATA/FIRMA")));
    QDir().mkpath(path(QStringLiteral("prog/DATA/FIRMA2")));
    TBoFirmy firmy;
    auto firma = firmy.NewFirmaObjectBasic(QStringLiteral("A"), QStringLiteral("FIRMA"), false);
    firma->MakeUniqueFolder();
    EXPECT_EQ(firma->Adresar(), QStringLiteral("FIRMA3"));
    // A name that is free stays as it is and gets no number.
    firma->SetAdresar(QStringLiteral("JINA"));
    firma->MakeUniqueFolder();
    EXPECT_EQ(firma->Adresar(), QStringLiteral("JINA"));
}

TEST_F(FirmaObjects, DescriptionListsWhatIsKnown)
{
    TBoFirmy firmy;
    auto firma =
        firmy.NewFirmaObject({}, QStringLiteral("Pekárna Novák"), false, {}, QStringLiteral("J"), QStringLiteral("F"));
    firma->SetTelefon(QStringLiteral("123"));
    // An e-mail of just "@" counts as not filled in, and the expected description has no line for
    // it.
    firma->SetEmail(QStringLiteral("@"));
    firma->SetICO(QStringLiteral("12345678"));
    firma->SetDIC(QStringLiteral("CZ12345678"));
    EXPECT_EQ(firma->Description(),
              QStringLiteral("Pekárna Novák\r\ntel. 123\r\nIČO 12345678, DIČ CZ12345678\r\nplátce DPH"));
    // A payer gets a line of its own, while "neplátce DPH" follows the DIČ on the same line after
    // a comma. Kind J makes the company a payer by default, so the flag has to be turned off for
    // the second form.
    firma->SetPlatDPH(false);
    EXPECT_TRUE(firma->Description().endsWith(QStringLiteral("DIČ CZ12345678, neplátce DPH")));
}

TEST_F(FirmaObjects, IniSectionKeepsTheCompanyAndItsStations)
{
    PrgParam->SetIdStanice(kStationA);
    TBoFirmy firmy;
    auto firma = firmy.NewFirmaObject(QStringLiteral("Alfa"), QStringLiteral("Alfa s.r.o."), true, QDate(2008, 1, 1),
                                      QStringLiteral("P"), QStringLiteral("ALFA"));
    firma->SetID(5);
    firma->SetKdyPouziti(QDateTime(QDate(2008, 2, 3), QTime(4, 5, 6)));
    firma->SetStations({kStationA, kStationB});
    // An INI entry takes a single line, so a note with a line break shows whether the text is
    // encoded on writing and restored on reading. The accented letters here and in the town test
    // the character set in the same way.
    firma->SetPoznamka(QStringLiteral("řádek 1\r\nřádek 2"));
    firma->SetMisto(QStringLiteral("Čáslav"));
    firma->SetAktualJazVer(false);
    TExIniFile ini(path(QStringLiteral("firma5.ini")));
    firma->WriteToIni(ini);
    EXPECT_EQ(ini.ReadString(QStringLiteral("5.NaStanicich"), QStringLiteral("1"), {}), kStationB);

    // The reader starts with "x" as its designation and folder. SameAs can hold only if the
    // section replaces both of them together with the rest of the data.
    auto read = firmy.NewFirmaObjectBasic(QStringLiteral("x"), QStringLiteral("x"), false);
    read->SetID(5);
    read->ReadSection(5, ini, false);
    EXPECT_TRUE(read->SameAs(*firma));

    // With the last argument true only the descriptive data are taken. The designation, the folder
    // and the list of stations stay those of the object, so station B from the section does not
    // appear in it.
    auto dataOnly = firmy.NewFirmaObjectBasic(QStringLiteral("Jiná"), QStringLiteral("JINA"), false);
    dataOnly->ReadSection(5, ini, true);
    EXPECT_EQ(dataOnly->Oznaceni(), QStringLiteral("Jiná"));
    EXPECT_EQ(dataOnly->Adresar(), QStringLiteral("JINA"));
    EXPECT_EQ(dataOnly->Nazev(), QStringLiteral("Alfa s.r.o."));
    EXPECT_EQ(dataOnly->Misto(), QStringLiteral("Čáslav"));
    EXPECT_EQ(dataOnly->Stations(), QStringList{kStationA});
}

TEST_F(FirmaObjects, CloneCopiesEverythingAndDataCopyLeavesTheIdentity)
{
    PrgParam->SetIdStanice(kStationA);
    TBoFirmy firmy;
    auto firma = firmy.NewFirmaObject(QStringLiteral("Alfa"), QStringLiteral("Alfa s.r.o."), false, QDate(2008, 1, 1),
                                      QStringLiteral("P"), QStringLiteral("ALFA"));
    firma->SetID(4);
    firma->SetMisto(QStringLiteral("Kolín"));
    firma->SetPoznamka(QStringLiteral("pozn."));
    // The clone takes the id as well, so it stands for the same company. It is still a separate
    // object: a change of "Kolín" to "Kolin" in it leaves the source alone, and that one accent is
    // enough for SameAs to say no.
    const auto clone = firma->CloneFirma();
    EXPECT_EQ(clone->ID(), 4);
    EXPECT_TRUE(clone->SameAs(*firma));
    clone->SetMisto(QStringLiteral("Kolin"));
    EXPECT_FALSE(clone->SameAs(*firma));

    // The target differs from the source in designation, folder, kind and networked flag, so the
    // checks can tell what CopyDataFrom leaves alone. It has no opening date and must take over
    // the source's.
    auto other = firmy.NewFirmaObject(QStringLiteral("Beta"), QStringLiteral("Beta"), true, {}, QStringLiteral("J"),
                                      QStringLiteral("BETA"));
    other->CopyDataFrom(*firma);
    EXPECT_EQ(other->Oznaceni(), QStringLiteral("Beta"));
    EXPECT_EQ(other->Adresar(), QStringLiteral("BETA"));
    EXPECT_EQ(other->TypOrganizace(), QStringLiteral("J"));
    EXPECT_TRUE(other->SitovaData());
    EXPECT_EQ(other->Misto(), QStringLiteral("Kolín"));
    EXPECT_EQ(other->DatumOtevUcetKnih(), QDate(2008, 1, 1));
    EXPECT_EQ(other->Poznamka(), QStringLiteral("pozn."));
}

// --- creating, listing, connecting, deleting ----------------------------------------------------

TEST_P(Companies, CreatesACompanyWithItsDataFilesAndTables)
{
    // The images: a template of the common part and the year's, which wins.
    pelorn::data::test::WriteFile(NewFirmaCommonImageDir() + "/Vzory/faktura.txt", "spolecne");
    // This template is only in the common part. It shows that the year's image is laid over the
    // common one and does not replace it as a whole.
    pelorn::data::test::WriteFile(NewFirmaCommonImageDir() + "/Vzory/dopis.txt", "spolecne");
    pelorn::data::test::WriteFile(NewFirmaYearImageDir(QStringLiteral("P"), 2008) + "/Vzory/faktura.txt", "rok 2008");

    // Collects the numbers of the main steps; calls with a negative step are left out. The
    // callback returns true to let the creation go on, whereas false would stop it.
    QList<int> steps;
    TBoFirmy firmy;
    firmy.LoadForThisStation();
    QString message;
    // The designation is passed with spaces around it, and is expected back as "Alfa" without
    // them.
    const int id = firmy.CreateFirmaWithNewData(
        QStringLiteral(" Alfa "), QStringLiteral("Alfa s.r.o."), false,
        [&](int step, int, const QString&, int) {
            if (step >= 0)
                steps.append(step);
            return true;
        },
        message, false, false, QDate(2008, 1, 1), QStringLiteral("P"), QStringLiteral("ALFA"));
    // The table of companies was empty, and the first company gets the id 2, not 1.
    ASSERT_EQ(id, 2) << message.toStdString();
    EXPECT_EQ(message, QString());
    EXPECT_EQ(steps.size(), 8);

    const QString dir = path(QStringLiteral("prog/DATA/ALFA"));
    EXPECT_EQ(pelorn::data::test::ReadFile(dir + "/Vzory/faktura.txt"), "rok 2008");
    EXPECT_EQ(pelorn::data::test::ReadFile(dir + "/Vzory/dopis.txt"), "spolecne");
    // The files are opened by the path worked out from the folder, not through the company object,
    // so their place is checked along with their tables. A local company keeps both parts in
    // files, even when the program tables are on the server.
    db::Database local;
    local.setPath(db::storageFile(db::StoragePart::CompanyLocal, dir));
    local.open();
    EXPECT_TRUE(local.tableExists(QStringLiteral("LMsg.DB")));
    db::Database shared;
    shared.setPath(db::storageFile(db::StoragePart::CompanyShared, dir));
    shared.open();
    EXPECT_TRUE(shared.tableExists(QStringLiteral("LFirmaUc.DB")));
    EXPECT_TRUE(shared.tableExists(QStringLiteral("CPOKL.DB")));

    const auto firma = firmy.LoadFirma(id);
    EXPECT_TRUE(firma->Exists());
    EXPECT_EQ(firma->Oznaceni(), QStringLiteral("Alfa"));
    EXPECT_EQ(firma->Nazev(), QStringLiteral("Alfa s.r.o."));
    EXPECT_EQ(firma->OpeningYear(), 2008);
    // The creating station is entered by itself; nothing in the call names it.
    EXPECT_EQ(firma->Stations(), QStringList{kStationA});
    EXPECT_TRUE(firma->IsOnThisStation());
    EXPECT_TRUE(firma->HasLedgerData());
    EXPECT_EQ(firmy.Count(), 1);  // the list was reloaded
}

TEST_P(Companies, RefusesAFolderNameOutsideTheCompaniesFolder)
{
    TBoFirmy firmy;
    QString message;
    const int id = firmy.CreateFirmaWithNewData(QStringLiteral("Zlá"), {}, false, {}, message, false, false,
                                                QDate(2008, 1, 1), QStringLiteral("P"), QStringLiteral("../zla"));
    // A refusal returns -1 and leaves the reason after the fixed beginning of the message. From
    // prog/DATA the name "../zla" would lead to prog/zla, which is why that path is looked at
    // below, and no row may remain either.
    EXPECT_EQ(id, -1);
    EXPECT_EQ(message, QStringLiteral("Chyba při přípravě dat. Název složky dat firmy „../zla“ není platný."));
    EXPECT_EQ(programDb().rowCount(QStringLiteral("GFIRMY.DB")), 0);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("prog/zla"))));
}

TEST_P(Companies, ListsTheStationsCompaniesAndFindsThemByDesignation)
{
    // The variable holds the id of the company called "beta". The small first letter is what makes
    // the lookups below differ.
    const int alfa = create(QStringLiteral("beta"), QStringLiteral("B1"));
    create(QStringLiteral("Beta v2"), QStringLiteral("B2"));
    // This company belongs to station B alone. It must be missing from the list of station A,
    // which therefore counts two of the three.
    PrgParam->SetIdStanice(kStationB);
    create(QStringLiteral("Jinde"), QStringLiteral("J1"));
    PrgParam->SetIdStanice(kStationA);

    TBoFirmy firmy;
    firmy.LoadForThisStation();
    EXPECT_EQ(firmy.Count(), 2);
    EXPECT_EQ(TdmG::CountFirmy(), 2);
    // The exact lookup minds the case, so "Beta" does not find "beta"; the lookup ignoring case
    // does.
    EXPECT_EQ(firmy.FindByOznaceni(QStringLiteral("Beta")), nullptr);
    ASSERT_NE(firmy.FindByOznaceniIgnoreCase(QStringLiteral("BETA")), nullptr);
    EXPECT_EQ(firmy.FindByOznaceniIgnoreCase(QStringLiteral("BETA"))->ID(), alfa);
    // Uniqueness ignores the case: "Beta" collides with "beta", and "Beta v2" is taken as well, so
    // the result is "Beta v3". "Gama" collides with nothing and stays unchanged.
    EXPECT_EQ(firmy.MakeUniqueOznaceni(QStringLiteral("Beta")), QStringLiteral("Beta v3"));
    EXPECT_EQ(firmy.MakeUniqueOznaceni(QStringLiteral("Gama")), QStringLiteral("Gama"));
    const QString longText(50, QLatin1Char('b'));
    // A fresh TBoFirmy has loaded no companies, so nothing can collide, and a text that fills the
    // whole field comes back uncut.
    const QString unique = TBoFirmy().MakeUniqueOznaceni(longText);
    EXPECT_EQ(unique, longText);
    firmy.LoadAllSorted();
    // The order ignores the case. Compared by character codes, the capital B of "Beta v2" would
    // come before the small one.
    EXPECT_EQ(firmy.GetOznaceniList(), (QStringList{QStringLiteral("beta"), QStringLiteral("Beta v2")}));
    const auto names = firmy.FillOznaceniList(true, true);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].second, alfa);
}

TEST_P(Companies, DesignationsStayWithinTheirFieldSize)
{
    const QString longText(50, QLatin1Char('b'));
    // The existing designation already takes all 50 characters of the field, so a suffix can be
    // added only by cutting the text.
    create(longText, QStringLiteral("L1"));
    TBoFirmy firmy;
    firmy.LoadForThisStation();
    const QString unique = firmy.MakeUniqueOznaceni(longText);
    // The suffix " v2" takes 3 characters, so 50 - 3 = 47 letters are kept and the result is again
    // exactly kOznaceniSize long. A longer one would no longer fit the field it is stored in.
    EXPECT_EQ(unique, QString(47, QLatin1Char('b')) + QStringLiteral(" v2"));
    EXPECT_EQ(unique.size(), kOznaceniSize);
}

TEST_P(Companies, GeneralModuleLooksCompaniesUp)
{
    const int id = create(QStringLiteral("Alfa"), QStringLiteral("ALFA"));
    // An id of zero or less gives null. For a positive id that is not in the table the two
    // functions differ: FindFirma returns null, while LoadFirmaById returns an object whose
    // Exists() is false, so its caller has to ask.
    EXPECT_EQ(TdmG::LoadFirmaById(0), nullptr);
    EXPECT_EQ(TdmG::FindFirma(-1), nullptr);
    EXPECT_EQ(TdmG::FindFirma(99), nullptr);
    const auto missing = TdmG::LoadFirmaById(99);
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(missing->Exists());
    const auto found = TdmG::FindFirma(id);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Oznaceni(), QStringLiteral("Alfa"));
    EXPECT_TRUE(found->IsConnectedOnStation());
    // The object was loaded on station A. It answers for whichever station is current at the time
    // of the call, so the same object now says no.
    PrgParam->SetIdStanice(kStationB);
    EXPECT_FALSE(found->IsConnectedOnStation());
    EXPECT_EQ(TdmG::CountFirmy(), 0);
}

TEST_P(Companies, ConnectsAStationToAnExistingCompany)
{
    const int id = create(QStringLiteral("Sdílená"), QStringLiteral("SDIL"), QStringLiteral("P"), true);
    const QString local = path(QStringLiteral("prog/DATA/SDIL"));
    ASSERT_TRUE(DeleteDirTree(local));  // station B has no local part yet
    PrgParam->SetIdStanice(kStationB);
    TBoFirmy firmy;
    firmy.LoadForThisStation();
    // The company exists, but station B is not among its stations yet, so B's list is empty.
    EXPECT_EQ(firmy.Count(), 0);
    QString message;
    // Connecting returns the company's id, enters the current station beside the old one and
    // creates the local part on this disk. The loaded list is refreshed too, as the count below
    // shows.
    EXPECT_EQ(firmy.ConnectFirmaById(id, message), id) << message.toStdString();
    EXPECT_EQ(message, QString());
    const auto firma = firmy.LoadFirma(id);
    QStringList stations = firma->Stations();
    // Sorted first, so that the comparison does not depend on the order in which the stations are
    // read.
    stations.sort();
    EXPECT_EQ(stations, (QStringList{kStationA, kStationB}));
    EXPECT_TRUE(QFileInfo(db::storageFile(db::StoragePart::CompanyLocal, local)).isFile());
    EXPECT_EQ(firmy.Count(), 1);
}

TEST_P(Companies, OpeningStoresTheLastUseAloneAndSaveReportsFailure)
{
    const int id = create(QStringLiteral("Alfa"), QStringLiteral("ALFA"));
    TBoFirmy firmy;
    const auto opened = firmy.LoadFirma(id);
    // Two objects are loaded from the same row, and then one of them saves a new name. The other
    // still holds the old name, as a program on another station would.
    const auto elsewhere = firmy.LoadFirma(id);
    elsewhere->SetNazev(QStringLiteral("Přejmenováno"));
    ASSERT_EQ(elsewhere->Save(), id);

    TFirmaRow converted = elsewhere->Row();
    converted.UTO = QStringLiteral("0042");  // written by the conversion of older data only
    ASSERT_EQ(DbFirma().WriteFirma(id, converted, elsewhere->Stations()), id);
    EXPECT_EQ(firmy.LoadFirma(id)->UTO(), QString());  // never read back

    const QDateTime now(QDate(2008, 6, 7), QTime(8, 9, 10));
    // Only the time of last use may be written. Had the whole stale row been stored, the name
    // would have gone back to "Alfa".
    EXPECT_TRUE(opened->StoreKdyPouziti(now));
    const auto stored = firmy.LoadFirma(id);
    EXPECT_EQ(stored->Nazev(), QStringLiteral("Přejmenováno"));
    EXPECT_EQ(stored->KdyPouziti(), now);

    // Without the station table a save cannot finish. It then returns -1, sets the object's id to
    // -1 and keeps a reason in LastError, of which only the fixed beginning is compared.
    programDb().dropTable(QStringLiteral("GFIRMAST"));
    EXPECT_EQ(opened->Save(), -1);
    EXPECT_EQ(opened->ID(), -1);
    EXPECT_TRUE(opened->LastError().startsWith(QStringLiteral("Firmu Alfa se nepodařilo uložit.")));
}

TEST_P(Companies, DeletingALocalCompanyRemovesItsRowsAndFolder)
{
    const int id = create(QStringLiteral("Alfa"), QStringLiteral("ALFA"));
    // The second company is there to show that the deletion keeps to one id and one folder.
    const int other = create(QStringLiteral("Beta"), QStringLiteral("BETA"));
    YesBoxes yes;
    const BoxesScope scope(&yes);
    TBoFirmy firmy;
    firmy.LoadForThisStation();
    // The question about the data says that the company has already been removed; the yes from the
    // handler decides only about the folder. It is the only box expected.
    EXPECT_TRUE(firmy.DeleteFirmaById(id));
    EXPECT_EQ(yes.texts, QStringList{QStringLiteral("Firma byla zrušena.\nChcete také smazat data Alfa z disku?")});
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("prog/DATA/ALFA"))));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("prog/DATA/BETA"))));
    EXPECT_EQ(count(QStringLiteral("GFIRMY.DB"), QStringLiteral("Id"), id), 0);
    EXPECT_EQ(count(QStringLiteral("GFIRMAST.DB"), QStringLiteral("FirmaId"), id), 0);
    EXPECT_EQ(count(QStringLiteral("GFIRMY.DB"), QStringLiteral("Id"), other), 1);
    EXPECT_EQ(firmy.Count(), 1);
}

TEST_P(Companies, DeletingANetworkedCompanyOnOneOfTwoStationsKeepsItForTheOther)
{
    // The shared data folder apart from the program folder (the program
    // tables follow it on the file engine).
    PrgParam->SetNetFileDir(path(QStringLiteral("shared")));
    // On the file engine the move of the shared folder above leads to a new place for the program
    // tables, so they have to be made there before a company can be stored. On the server they
    // stay where they were.
    if (GetParam() == pelorn::data::test::Engine::Sqlite) {
        ASSERT_TRUE(tables::MakeTablesG2(programDb()));
    }
    const int id = create(QStringLiteral("Sdílená"), QStringLiteral("SDIL"), QStringLiteral("P"), true);
    TBoFirmy firmy;
    QString message;
    // Station B is connected and then A becomes current again, so that A is the one that gives the
    // company up first.
    PrgParam->SetIdStanice(kStationB);
    ASSERT_EQ(firmy.ConnectFirmaById(id, message), id) << message.toStdString();
    PrgParam->SetIdStanice(kStationA);

    YesBoxes yes;
    const BoxesScope scope(&yes);
    EXPECT_TRUE(firmy.DeleteFirmaById(id));
    EXPECT_TRUE(yes.texts.isEmpty());  // nothing is asked while another station lists it
    // A's local folder goes although no question was asked, because it belongs to this station
    // alone.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("prog/DATA/SDIL"))));
    // The shared part is a schema on the program's server, or a file in the shared folder.
    EXPECT_EQ(QFileInfo::exists(path(QStringLiteral("shared/DATA/SDIL/Pelorn-S.db"))), !Server());
    // The row survives with B as its only station, and the shared part can still be opened through
    // it.
    const auto firma = firmy.LoadFirma(id);
    EXPECT_TRUE(firma->Exists());
    EXPECT_EQ(firma->Stations(), QStringList{kStationB});
    EXPECT_EQ(firma->SharedSchema().isEmpty(), !Server());
    EXPECT_TRUE(SharedPartExists(*firma));

    // B is now the last station. This time the shared folder, the row and the shared part all have
    // to go.
    PrgParam->SetIdStanice(kStationB);
    EXPECT_TRUE(firmy.DeleteFirmaById(id));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("shared/DATA/SDIL"))));
    EXPECT_EQ(count(QStringLiteral("GFIRMY.DB"), QStringLiteral("Id"), id), 0);
    EXPECT_FALSE(SharedPartExists(*firma));  // the schema went with the last station
}

TEST_P(Companies, AStoppedNetworkedCreationRemovesOnlyTheSharedPartItMade)
{
    PrgParam->SetNetFileDir(path(QStringLiteral("shared")));
    if (!Server()) {
        ASSERT_TRUE(tables::MakeTablesG2(programDb()));
    }
    const QString program = programDb().serverSchema();
    // Stops the creation once the first module's tables are in the shared
    // part (the steps from 2 on follow the shared part's modules).
    const auto stopInShared = [](int step, int, const QString&, int) { return step < 2; };
    // A stopped creation leaves no row from which a company could be loaded, so the shared part is
    // looked for directly: the schema by its name on the server, the file by its path otherwise.
    const auto sharedPartOf = [&](const QString& folder) {
        if (Server())
            return TDbFirma::HasServerSchema(FirmaServerSchema(folder, program));
        return QFileInfo::exists(path(QStringLiteral("shared/DATA/%1/Pelorn-S.db").arg(folder)));
    };
    TBoFirmy firmy;
    QString message;

    // A new shared part goes again with the new folders.
    EXPECT_EQ(firmy.CreateFirmaWithNewData(QStringLiteral("Nová"), {}, false, stopInShared, message, false, true,
                                           QDate(2008, 1, 1), QStringLiteral("P"), QStringLiteral("NOVA")),
              -1);
    // Only the beginning of the message is expected, with no reason after it, because the callback
    // asked for the stop and nothing failed.
    EXPECT_EQ(message, QStringLiteral("Chyba při přípravě dat.")) << message.toStdString();
    EXPECT_FALSE(sharedPartOf(QStringLiteral("NOVA")));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("shared/DATA/NOVA"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("prog/DATA/NOVA"))));
    EXPECT_EQ(programDb().rowCount(QStringLiteral("GFIRMY.DB")), 0);

    // The rest concerns a schema that exists before the company does, which only the server can
    // have.
    if (!Server())
        return;
    // A schema that was there before (kept on the question) stays with its
    // rows when the creation is stopped.
    const QString schema = FirmaServerSchema(QStringLiteral("STARA"), program);
    // The schema and a marker table are made by hand, without any company row, and a template is
    // put into the matching folder. Both must outlive the stopped creation.
    m_server->exec(QStringLiteral("create schema ") + db::quoteIdentifier(schema));
    m_server->exec(QStringLiteral("create table ") + db::quoteIdentifier(schema) + QStringLiteral(".znacka (a int)"));
    pelorn::data::test::WriteFile(path(QStringLiteral("shared/DATA/STARA/Vzory/faktura.txt")), "puvodni");
    // "No" means keep the existing data and go on with the creation, so the stop comes from the
    // callback and not from the answer.
    AnswerBoxes keep(IDNO);
    const BoxesScope scope(&keep);
    EXPECT_EQ(firmy.CreateFirmaWithNewData(QStringLiteral("Stará"), {}, false, stopInShared, message, true, true,
                                           QDate(2008, 1, 1), QStringLiteral("P"), QStringLiteral("STARA")),
              -1);
    EXPECT_EQ(keep.texts.size(), 1);
    EXPECT_TRUE(TDbFirma::HasServerSchema(schema));
    // The marker table is looked up in the server's catalogue. The presence of the schema alone
    // would not be enough, since one that was dropped and made again would pass that check too.
    db::SqlBuilder q;
    q.raw(QStringLiteral("select count(*) from pg_tables where schemaname = "))
        .value(schema)
        .raw(QStringLiteral(" and tablename = 'znacka'"));
    db::Statement st = m_server->prepare(q);
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.integer(0), 1);
    EXPECT_EQ(pelorn::data::test::ReadFile(path(QStringLiteral("shared/DATA/STARA/Vzory/faktura.txt"))), "puvodni");
}

TEST_P(Companies, NetworkedCompanyKeepsItsSharedPartOnTheProgramsServer)
{
    PrgParam->SetNetFileDir(path(QStringLiteral("shared")));
    if (!Server()) {
        ASSERT_TRUE(tables::MakeTablesG2(programDb()));
    }
    // The image: a template and a shared database with the main account.
    pelorn::data::test::WriteFile(NewFirmaCommonImageDir() + "/Vzory/faktura.txt", "spolecne");
    {
        db::Database image;
        // The image's database does not exist yet, so the option to create it has to be set before
        // it is opened. The enclosing block closes it again before the creation below reads it.
        db::DatabaseOptions options = db::Database::defaultOptions();
        options.create = true;
        image.setOptions(options);
        image.setPath(db::storageFile(db::StoragePart::CompanyShared, NewFirmaCommonImageDir()));
        image.open();
        ASSERT_TRUE(tables::MakeTablesL(image));
        // The table creators cannot produce this row, so finding the account in the new company
        // later proves that the rows of the image were carried over.
        AddMainAccount(image, QStringLiteral("19-123457"));
    }
    const int id = create(QStringLiteral("Síť"), QStringLiteral("SIT"), QStringLiteral("P"), true);
    TBoFirmy firmy;
    const auto firma = firmy.LoadFirma(id);
    ASSERT_TRUE(firma->SitovaData());
    const QString dir = path(QStringLiteral("shared/DATA/SIT"));
    EXPECT_EQ(firma->DataDir(), dir);
    EXPECT_EQ(pelorn::data::test::ReadFile(dir + "/Vzory/faktura.txt"), "spolecne");  // the templates stay files
    EXPECT_TRUE(QFileInfo(dir + "/MDATA/S").isDir());
    // The shared database is a file in the shared folder only on the file engine; on the server a
    // schema takes its place. The folders and templates exist in both cases, and so does the local
    // part as a file.
    EXPECT_EQ(QFileInfo::exists(dir + "/Pelorn-S.db"), !Server());
    EXPECT_TRUE(QFileInfo(db::storageFile(db::StoragePart::CompanyLocal, firma->LocalDataDir())).isFile());

    const std::unique_ptr<db::Database> shared = firma->OpenSharedDatabase(true);
    EXPECT_EQ(shared->isServer(), Server());
    if (Server()) {
        EXPECT_EQ(shared->serverSchema(), FirmaServerSchema(QStringLiteral("SIT"), programDb().serverSchema()));
        // The mark of a schema being built went with the company's row: the
        // schema is the company's data, never a killed creation's leftover.
        db::SqlBuilder q;
        // The mark is kept as the schema's comment in the catalogue, and obj_description returns
        // null when there is none.
        q.raw(QStringLiteral("select obj_description(oid, 'pg_namespace') from pg_namespace where nspname = "))
            .value(shared->serverSchema());
        EXPECT_TRUE(programDb().scalar(q).isNull()) << programDb().scalar(q).toString().toStdString();
        // The clean-up of leftovers returns what it removed. An empty list means that it passed
        // over the finished company's schema.
        EXPECT_TRUE(DbFirma().CleanStaleFirmaSchemas().isEmpty());
    }
    EXPECT_TRUE(shared->tableExists(QStringLiteral("CPOKL.DB")));  // the table creators made the rest
    EXPECT_TRUE(shared->tableExists(QStringLiteral("MNESCH.DB")));
    EXPECT_TRUE(firma->HasLedgerData());
    EXPECT_EQ(firma->LedgerBankAccount(), QStringLiteral("19-123457"));  // the image's rows came along

    // A local company beside it keeps its file even with the program's tables on the server.
    const int localId = create(QStringLiteral("Místní"), QStringLiteral("MISTNI"));
    const auto local = firmy.LoadFirma(localId);
    // With the program tables on the server, only the networked flag brings a company's shared
    // part there. A local company has no schema name.
    EXPECT_EQ(local->SharedSchema(), QString());
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("prog/DATA/MISTNI/Pelorn-S.db"))).isFile());
}

TEST_P(Companies, CreatesFromAnotherCompanyWhicheverSideIsOnTheServer)
{
    const int sourceId = create(QStringLiteral("Zdroj"), QStringLiteral("ZDROJ"), QStringLiteral("P"), true);
    TBoFirmy firmy;
    const auto source = firmy.LoadFirma(sourceId);
    {
        // The block closes the source's database before the copies are made from it. The same
        // account goes into the networked and the local source, so one expected value fits all
        // cases.
        const std::unique_ptr<db::Database> shared = source->OpenSharedDatabase(false);
        AddMainAccount(*shared, QStringLiteral("19-123457"));
    }
    const int localSourceId = create(QStringLiteral("Místní zdroj"), QStringLiteral("MZDROJ"));
    {
        const std::unique_ptr<db::Database> shared = firmy.LoadFirma(localSourceId)->OpenSharedDatabase(false);
        AddMainAccount(*shared, QStringLiteral("19-123457"));
    }
    // The folder doubles as the designation of the copy. An empty list of tables stands for every
    // table, a filled one for just those named.
    struct Case {
        const char* folder;
        int source;
        bool sitovaData;
        QStringList tables;
    };
    // The directions hold for the server run. On the file engine neither side has a schema, so the
    // three cases copy from file to file and check the choice of tables and the networked flag.
    const Case cases[] = {
        {"KOPIE1", sourceId, false, {QStringLiteral("LFirmaUc")}},      // server to file
        {"KOPIE2", sourceId, true, {}},                                 // server to server, every table
        {"KOPIE3", localSourceId, true, {QStringLiteral("LFirmaUc")}},  // file to server
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        QString message;
        const int id =
            firmy.CreateFirmaFromOtherById(QString::fromUtf8(c.folder), {}, false, {}, message, false, c.tables,
                                           c.source, c.sitovaData, QStringLiteral("P"), QString::fromUtf8(c.folder));
        ASSERT_GT(id, 0) << message.toStdString();
        const auto copy = firmy.LoadFirma(id);
        // A copy has a schema only if the engine is the server and the copy itself is networked;
        // where its source lies does not matter.
        EXPECT_EQ(copy->SharedSchema().isEmpty(), !(Server() && c.sitovaData));
        EXPECT_EQ(copy->LedgerBankAccount(), QStringLiteral("19-123457"));
        const std::unique_ptr<db::Database> shared = copy->OpenSharedDatabase(true);
        // In the first and the third case this table was not among the chosen ones. It must exist
        // all the same, as the choice limits which contents are copied and not which tables the
        // company gets.
        EXPECT_TRUE(shared->tableExists(QStringLiteral("CPOKL.DB")));
    }
    if (!Server())
        return;
    // A source whose schema is gone is refused with the engine's reason, and nothing is listed.
    m_server->exec(QStringLiteral("drop schema ") + db::quoteIdentifier(source->SharedSchema()) +
                   QStringLiteral(" cascade"));
    // Counted beforehand, because the sources and their copies are already in the table. Only the
    // difference tells whether the refused creation left a row.
    const qint64 before = programDb().rowCount(QStringLiteral("GFIRMY.DB"));
    QString message;
    EXPECT_EQ(firmy.CreateFirmaFromOtherById(QStringLiteral("Marná"), {}, false, {}, message, false, {}, sourceId, true,
                                             QStringLiteral("P"), QStringLiteral("MARNA")),
              -1);
    // The text ends with a full stop and a space, so the check also requires that a reason
    // follows, whatever its wording.
    EXPECT_TRUE(message.startsWith(QStringLiteral("Chyba při přípravě dat podle jiného subjektu. ")))
        << message.toStdString();
    EXPECT_EQ(programDb().rowCount(QStringLiteral("GFIRMY.DB")), before);
}

TEST_P(Companies, DeletingRefusesAFolderNameThatLeavesTheCompaniesFolder)
{
    // A row from a restored archive or another program names a folder
    // outside the companies folder.
    TFirmaRow row;
    row.Oznaceni = QStringLiteral("Zlá");
    row.Adresar = QStringLiteral("../evil");
    // The row is written straight to the table with id 0, which adds a new one. This way around is
    // needed because creating a company refuses such a folder name.
    const int id = DbFirma().WriteFirma(0, row, {kStationA});
    ASSERT_GT(id, 0);
    // Placed where the bad name leads: prog/DATA/../evil is prog/evil. If the deletion followed
    // the name, this file would be lost.
    pelorn::data::test::WriteFile(path(QStringLiteral("prog/evil/important.txt")), "keep");

    YesBoxes yes;
    const BoxesScope scope(&yes);
    TBoFirmy firmy;
    // False although the row is gone afterwards: the result speaks for the whole deletion, and the
    // data were left where they are.
    EXPECT_FALSE(firmy.DeleteFirmaById(id));
    // Only the last box is compared, as a question may have come before this notice.
    EXPECT_EQ(yes.texts.last(), QStringLiteral("Název složky dat firmy „../evil“ není platný. Data nebyla smazána."));
    EXPECT_EQ(pelorn::data::test::ReadFile(path(QStringLiteral("prog/evil/important.txt"))), "keep");
    EXPECT_EQ(count(QStringLiteral("GFIRMY.DB"), QStringLiteral("Id"), id), 0);

    // The first call already removed the row, so a second one reports an unknown id.
    EXPECT_FALSE(firmy.DeleteFirmaById(id));
    EXPECT_EQ(yes.texts.last(), QStringLiteral("Firma s ID %1 neexistuje.").arg(id));
    EXPECT_EQ(count(QStringLiteral("GFIRMY.DB"), QStringLiteral("Id"), id), 0);
}

TEST_P(Companies, CreatesFromAnotherCompanyWithItsChosenTables)
{
    const int sourceId = create(QStringLiteral("Zdroj"), QStringLiteral("ZDROJ"));
    {
        // Here the shared part is opened by its path. The block closes it before the company
        // object reads the account and the copy is made.
        db::Database shared;
        shared.setPath(db::storageFile(db::StoragePart::CompanyShared, path(QStringLiteral("prog/DATA/ZDROJ"))));
        shared.open();
        const QString table = shared.requireTable(QStringLiteral("LFirmaUc.DB"));
        shared.exec(db::SqlBuilder::insert(
            table,
            {QStringLiteral("NazevUctu"), QStringLiteral("BaUcet"), QStringLiteral("KodBanky"),
             QStringLiteral("Hlavni")},
            {QStringLiteral("Hlavní účet"), QStringLiteral("19-123457"), QStringLiteral("0800"), true}));
    }
    TBoFirmy firmy;
    const auto source = firmy.LoadFirma(sourceId);
    // Checked on the source first, so that a failure on the copy below can be put down to the
    // copying.
    EXPECT_EQ(source->LedgerBankAccount(), QStringLiteral("19-123457"));
    QString message;
    const int id = firmy.CreateFirmaFromOtherById(QStringLiteral("Kopie"), QStringLiteral("Kopie"), false, {}, message,
                                                  false, {QStringLiteral("LFirmaUc")}, sourceId, false,
                                                  QStringLiteral("P"), QStringLiteral("KOPIE"));
    ASSERT_GT(id, 0) << message.toStdString();
    const auto copy = firmy.LoadFirma(id);
    EXPECT_EQ(copy->LedgerBankAccount(), QStringLiteral("19-123457"));
    // The copy's own account field is filled too, although this test writes the account only into
    // the ledger table of the source.
    EXPECT_EQ(copy->BaUcet(), QStringLiteral("19-123457"));
    EXPECT_EQ(copy->OpeningYear(), 2008);  // the dates come from the source
}

TEST_P(Companies, AsksBeforeOverwritingAnExistingDataFolder)
{
    pelorn::data::test::WriteFile(NewFirmaCommonImageDir() + "/Vzory/faktura.txt", "novy");
    const QString dir = path(QStringLiteral("prog/DATA/ALFA"));
    // The folder is there without any company using it, so the creation asks instead of refusing.
    // The old text and the image's text differ, which shows later whose file was kept.
    pelorn::data::test::WriteFile(dir + "/Vzory/faktura.txt", "puvodni");
    TBoFirmy firmy;
    QString message;
    {
        // Cancel ends the creation with -1, with the beginning of the message alone, and without a
        // row. The question itself must name the folder in full.
        AnswerBoxes cancel(IDCANCEL);
        const BoxesScope scope(&cancel);
        EXPECT_EQ(firmy.CreateFirmaWithNewData(QStringLiteral("Alfa"), {}, false, {}, message, true, false,
                                               QDate(2008, 1, 1), QStringLiteral("P"), QStringLiteral("ALFA")),
                  -1);
        ASSERT_EQ(cancel.texts.size(), 1);
        EXPECT_TRUE(cancel.texts.first().startsWith(QStringLiteral("Složka %1 pro data již existuje.").arg(dir)));
        EXPECT_EQ(message, QStringLiteral("Chyba při přípravě dat."));
        EXPECT_EQ(programDb().rowCount(QStringLiteral("GFIRMY.DB")), 0);
    }
    {
        // "No" goes on with the folder as it is: the company is created, and the image's "novy"
        // does not replace the "puvodni" found there.
        AnswerBoxes keep(IDNO);
        const BoxesScope scope(&keep);
        EXPECT_GT(firmy.CreateFirmaWithNewData(QStringLiteral("Alfa"), {}, false, {}, message, true, false,
                                               QDate(2008, 1, 1), QStringLiteral("P"), QStringLiteral("ALFA")),
                  0)
            << message.toStdString();
        EXPECT_EQ(pelorn::data::test::ReadFile(dir + "/Vzory/faktura.txt"), "puvodni");
    }
    // With a unique folder nothing is asked and the data go elsewhere.
    EXPECT_GT(firmy.CreateFirmaWithNewData(QStringLiteral("Beta"), {}, true, {}, message, true, false,
                                           QDate(2008, 1, 1), QStringLiteral("P"), QStringLiteral("ALFA")),
              0);
    // ALFA is taken by now, so the data go to ALFA2. That folder is new and gets the image's
    // template, which shows that nothing was carried over from ALFA.
    EXPECT_EQ(pelorn::data::test::ReadFile(path(QStringLiteral("prog/DATA/ALFA2/Vzory/faktura.txt"))), "novy");
}

TEST_P(Companies, NeverCreatesACompanyInTheFolderOfAnother)
{
    const int alfa = create(QStringLiteral("Alfa"), QStringLiteral("ALFA"));
    const QString template_ = path(QStringLiteral("prog/DATA/ALFA/Vzory/faktura.txt"));
    // A marker in the first company's folder. An attempt that wrote the image or deleted the
    // folder before refusing would change it or remove it.
    pelorn::data::test::WriteFile(template_, "alfa");
    TBoFirmy firmy;
    QString message;
    // Asked or not, in either case of the name: the other company's folder
    // is refused before anything is asked or written.
    for (const QString& folder : {QStringLiteral("ALFA"), QStringLiteral("alfa")}) {
        // The handler would say yes to everything, so with questions allowed only a refusal made
        // beforehand can keep the folder from being overwritten.
        for (bool ask : {false, true}) {
            SCOPED_TRACE(folder.toStdString() + (ask ? " asked" : " not asked"));
            YesBoxes yes;
            const BoxesScope scope(&yes);
            EXPECT_EQ(firmy.CreateFirmaWithNewData(QStringLiteral("Beta"), {}, false, {}, message, ask, false,
                                                   QDate(2008, 1, 1), QStringLiteral("P"), folder),
                      -1);
            // The message gives the folder as it was typed, "alfa" in the second round, followed
            // by the designation of the company that uses it.
            EXPECT_EQ(message,
                      QStringLiteral("Chyba při přípravě dat. Složku dat %1 již používá firma Alfa.").arg(folder));
            EXPECT_TRUE(yes.texts.isEmpty()) << yes.texts.join(u'|').toStdString();
        }
    }
    EXPECT_EQ(programDb().rowCount(QStringLiteral("GFIRMY.DB")), 1);
    EXPECT_EQ(pelorn::data::test::ReadFile(template_), "alfa");
    EXPECT_EQ(firmy.LoadFirma(alfa)->Adresar(), QStringLiteral("ALFA"));

    // A company another station keeps locally names its folder though the
    // folder is not on this disk.
    TFirmaRow gama;
    gama.Oznaceni = QStringLiteral("Gama");
    gama.Adresar = QStringLiteral("GAMA");
    // Only the row is written, for station B, and no folder is made. The refusal below can
    // therefore come from nothing but the table, and it must not create the folder either.
    ASSERT_GT(DbFirma().WriteFirma(0, gama, {kStationB}), 0) << DbFirma().LastError().toStdString();
    EXPECT_EQ(firmy.CreateFirmaWithNewData(QStringLiteral("Delta"), {}, false, {}, message, false, false,
                                           QDate(2008, 1, 1), QStringLiteral("P"), QStringLiteral("GAMA")),
              -1);
    EXPECT_EQ(message, QStringLiteral("Chyba při přípravě dat. Složku dat GAMA již používá firma Gama."));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("prog/DATA/GAMA"))));

    // With a unique folder the new company takes the next free name.
    for (const auto& [taken, unique] : {std::pair{QStringLiteral("ALFA"), QStringLiteral("ALFA2")},
                                        std::pair{QStringLiteral("GAMA"), QStringLiteral("GAMA2")}}) {
        // ALFA is taken on the disk and in the table, GAMA in the table alone. Both get the number
        // 2, so the search for a free name has to look at the rows as well as the folders.
        const int id = firmy.CreateFirmaWithNewData(QStringLiteral("Nová ") + taken, {}, true, {}, message, false,
                                                    false, QDate(2008, 1, 1), QStringLiteral("P"), taken);
        ASSERT_GT(id, 0) << message.toStdString();
        EXPECT_EQ(firmy.LoadFirma(id)->Adresar(), unique);
    }
}

TEST_P(Companies, TheCreatorGetsAccessUnlessAllCompaniesAreOpenToHim)
{
    // The set-up gave the user access to all companies. It is taken back here, because the creator
    // receives an entry of his own only when he lacks that general access.
    CurrentUser->SetRight(FirmaAll, EntitySpravceFirem, false, RightAccessAllFirmy);
    CurrentUser->SetUserName(QStringLiteral("novak"));
    ASSERT_GT(CurrentUser->Save(), 0) << CurrentUser->LastError().toStdString();
    // Guards the test itself: with the general access still there, the next check on the new
    // company would pass without any entry having been made.
    ASSERT_FALSE(CurrentUser->HasAccessToAllFirmy());
    const int id = create(QStringLiteral("Alfa"), QStringLiteral("ALFA"));
    EXPECT_TRUE(CurrentUser->HasFirmaAccess(id));
    // One row gives the access to the company, and further rows hold the rights within it.
    EXPECT_EQ(count(QStringLiteral("GUSRFI.DB"), QStringLiteral("FirmaID"), id), 1);
    EXPECT_GT(count(QStringLiteral("GUSRRI.DB"), QStringLiteral("FirmaID"), id), 0);

    YesBoxes yes;
    const BoxesScope scope(&yes);
    TBoFirmy firmy;
    EXPECT_TRUE(firmy.DeleteFirmaById(id));
    // The deletion clears the access in the user object in memory as well as both tables, so that
    // a later company could not inherit it through the id.
    EXPECT_FALSE(CurrentUser->HasFirmaAccess(id));
    EXPECT_EQ(count(QStringLiteral("GUSRFI.DB"), QStringLiteral("FirmaID"), id), 0);
    EXPECT_EQ(count(QStringLiteral("GUSRRI.DB"), QStringLiteral("FirmaID"), id), 0);
}

TEST_P(Companies, ARestrictedUserSeesAndDeletesOnlyTheCompaniesSheMayOpen)
{
    const int alfa = create(QStringLiteral("Alfa"), QStringLiteral("ALFA"));
    const int beta = create(QStringLiteral("Beta"), QStringLiteral("BETA"));
    // Jana may manage companies (create and delete) but is given Alfa only.
    TBoUser jana(DbUser);
    jana.SetUserName(QStringLiteral("jana"));
    jana.GrantDefaultsB(FirmaAll);
    for (int right : {RightZalozit, RightSmazat})
        jana.SetRight(FirmaAll, EntitySpravceFirem, true, right);
    // Jana's rights for all companies serve as the pattern for her rights in Alfa. Beta is given
    // to her nowhere.
    jana.SetFirmaAccess(alfa, true, &jana.CompanyRights(FirmaAll));
    ASSERT_GT(jana.Save(), 0) << jana.LastError().toStdString();
    // Both conditions matter for the refusal below: she does have the right to delete, and she
    // lacks the general access. What stops her at Beta can then only be the missing access to that
    // company.
    ASSERT_TRUE(jana.HasRightIn(FirmaAll, EntitySpravceFirem, RightSmazat));
    ASSERT_FALSE(jana.HasAccessToAllFirmy());
    // The global user object takes Jana's id and loads her data, so from here on the program acts
    // for her.
    CurrentUser->SetID(jana.ID());
    CurrentUser->Load();

    TBoFirmy firmy;
    firmy.LoadForThisStation();
    // The two lists differ on purpose: this one leaves out what the current user may not open,
    // while FillOznaceniList still gives both companies of the station.
    const auto listed = firmy.FillAccessibleOznaceniList(true, true);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].first, QStringLiteral("Alfa"));
    EXPECT_EQ(firmy.FillOznaceniList(true, true).size(), 2u);

    YesBoxes yes;
    const BoxesScope scope(&yes);
    // Refused before any box is shown; the reason is kept in LastRefusal as a code and a message.
    // Beta's row and folder must be untouched.
    EXPECT_FALSE(firmy.DeleteFirmaById(beta));
    EXPECT_EQ(firmy.LastRefusal().Code(), kRefusalFirmaAccess);
    EXPECT_EQ(firmy.LastRefusal().Message(), QStringLiteral("Nemáte přístup k firmě Beta."));
    EXPECT_TRUE(yes.texts.isEmpty());
    EXPECT_EQ(count(QStringLiteral("GFIRMY.DB"), QStringLiteral("Id"), beta), 1);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("prog/DATA/BETA"))));

    // Alfa can still be deleted after the refusal, so the right to delete works wherever the
    // access was given.
    EXPECT_TRUE(firmy.DeleteFirmaById(alfa));
    EXPECT_EQ(count(QStringLiteral("GFIRMY.DB"), QStringLiteral("Id"), alfa), 0);
}

// The years a new company can take its starting data from, the refusal of
// an opening date in another year, and the VAT payer flag asked for.
TEST_P(Companies, NewCompaniesOpenInAYearWithStartingDataAndPayVatAsAsked)
{
    // No starting data of the kind at all: nothing to refuse.
    EXPECT_TRUE(TBoFirmy::StartingDataYears(QStringLiteral("P")).isEmpty());
    EXPECT_FALSE(TBoFirmy::OpeningDateRefusal(QStringLiteral("P"), QDate(2026, 1, 1)));
    for (int year : {2008, 2007})
        pelorn::data::test::WriteFile(NewFirmaYearImageDir(QStringLiteral("P"), year) + "/Vzory/x.txt", "x");
    // A folder beside the years whose name is not a number. It must not turn up as a year.
    QDir().mkpath(NewFirmaImageDir(QStringLiteral("P")) + QStringLiteral("/VZORY"));
    // The folders were made with 2008 first, yet the years come back in ascending order.
    EXPECT_EQ(TBoFirmy::StartingDataYears(QStringLiteral("P")), (QList<int>{2007, 2008}));
    // Only the year of the date matters: the first of April passes as long as 2008 has starting
    // data.
    EXPECT_FALSE(TBoFirmy::OpeningDateRefusal(QStringLiteral("P"), QDate(2008, 4, 1)));
    // As soon as there are data for some year, a date in a year without them is refused, and the
    // message offers the years that can be used.
    const dataset::TRefusal refused = TBoFirmy::OpeningDateRefusal(QStringLiteral("P"), QDate(2026, 1, 1));
    EXPECT_EQ(refused.Code(), kRefusalNoStartingData);
    EXPECT_EQ(refused.Message(), QStringLiteral("Pro rok 2026 nejsou k dispozici počáteční data. Zvolte datum "
                                                "otevření účetních knih v roce 2007 nebo 2008."));

    TBoFirmy firmy;
    // Without a wish the kind decides. A wish replaces that default for P and J, but a household
    // stays a non-payer even when asked to be one.
    struct Case {
        const char* kind;
        std::optional<bool> asked;
        bool expected;
    };
    const Case cases[] = {
        {"P", std::nullopt, true}, {"P", false, false}, {"J", false, false}, {"J", true, true}, {"H", true, false}};
    for (const Case& c : cases) {
        // The wish stays set in the list object for the companies made after it, so every round
        // sets it again, including the round with no wish.
        firmy.SetNewFirmaPlatDPH(c.asked);
        const auto firma = firmy.NewFirmaObject(QStringLiteral("X"), QStringLiteral("X"), false, QDate(2008, 1, 1),
                                                QString::fromLatin1(c.kind), QStringLiteral("X"));
        EXPECT_EQ(firma->PlatDPH(), c.expected) << c.kind;
    }
}

TEST_P(Companies, CollectsTheFilesToBackUp)
{
    const int id = create(QStringLiteral("Alfa"), QStringLiteral("ALFA"));
    const QString dir = path(QStringLiteral("prog/DATA/ALFA"));
    pelorn::data::test::WriteFile(dir + "/Vzory/faktura.txt", "v");
    pelorn::data::test::WriteFile(dir + "/SDATA/PICTURES/zbozi.jpg", "j");
    pelorn::data::test::WriteFile(dir + "/SDATA/PICTURES/pozn.doc", "d");
    pelorn::data::test::WriteFile(dir + "/logo.bmp", "b");
    TBoFirmy firmy;
    const auto firma = firmy.LoadFirma(id);
    QStringList files;
    // Without the extra files the picture is taken from PICTURES but the document beside it is
    // not. The comparison also fixes the order, in which capital letters come before small ones,
    // so logo.bmp is last.
    firma->CollectDataFiles(files, false);
    EXPECT_EQ(files, (QStringList{dir + "/LDATA/L/Pelorn-L.db", dir + "/Pelorn-S.db", dir + "/SDATA/PICTURES/zbozi.jpg",
                                  dir + "/Vzory/faktura.txt", dir + "/logo.bmp"}));
    QStringList all;
    // With true the document is taken as well.
    firma->CollectDataFiles(all, true);
    EXPECT_TRUE(all.contains(dir + "/SDATA/PICTURES/pozn.doc"));
}

namespace {

// The child of the kill loop: creates the networked company of
// PELORN_CHILD_FOLDER with new data, as the creation wizard does.
int CreateCompanyInChild()
{
    // Has to live to the end of the function, as the company is created within the installation
    // that it sets up in this process.
    test::ChildInstallation installation;
    // The child works as the parent's user: one who manages the companies.
    CurrentUser->SetRight(FirmaAll, EntitySpravceFirem, true, RightZalozit);
    TBoFirmy firmy;
    QString message;
    const QString folder = qEnvironmentVariable("PELORN_CHILD_FOLDER");
    const int id = firmy.CreateFirmaWithNewData(folder, {}, false, {}, message, false, true, QDate(2008, 1, 1),
                                                QStringLiteral("P"), folder);
    // The child has no test framework to report to, so the reason goes to the error output and the
    // result becomes its exit code: 0 for a whole company, 1 otherwise.
    if (id <= 0)
        std::fprintf(stderr, "%s\n", qPrintable(message));
    return id > 0 ? 0 : 1;
}
// Registered while the static objects are set up, so a freshly started child already knows the job
// by its name. The variable exists only to trigger the call, hence the attribute.
[[maybe_unused]] const bool kCreateCompanyJob = test::RegisterChildJob("vytvor-firmu", &CreateCompanyInChild);

}  // namespace

TEST_P(Companies, ACreationKilledAnywhereLeavesNoHalfCompany)
{
    PrgParam->SetNetFileDir(path(QStringLiteral("shared")));
    if (!Server()) {
        ASSERT_TRUE(tables::MakeTablesG2(programDb()));
    }
    const QString program = programDb().serverSchema();
    // The tables of a whole company, counted on one created to its end; its
    // time spreads the kills over the creation.
    struct Parts {
        // The number of tables in each part. The value -1 says that the part does not exist, which
        // is different from an existing part with no tables.
        int local = -1;
        int shared = -1;
    };
    // Looks before opening, so a missing part keeps its -1 and causes no error. The result is
    // compared with that of the company created undisturbed.
    const auto partsOf = [&](const QString& folder) {
        Parts parts;
        const QString localFile =
            db::storageFile(db::StoragePart::CompanyLocal, path(QStringLiteral("prog/DATA/") + folder));
        if (QFileInfo::exists(localFile)) {
            db::Database local;
            local.setPath(localFile);
            local.open();
            parts.local = int(local.tableNames().size());
        }
        db::Database shared;
        if (Server()) {
            if (!TDbFirma::HasServerSchema(FirmaServerSchema(folder, program)))
                return parts;
            // Opened with the connection string of the test server and the schema of this folder,
            // without a company object, because a killed creation may have left no row to load.
            shared.setServer(qEnvironmentVariable("PELORN_TEST_PG"), FirmaServerSchema(folder, program));
        } else {
            const QString file =
                db::storageFile(db::StoragePart::CompanyShared, path(QStringLiteral("shared/DATA/") + folder));
            if (!QFileInfo::exists(file))
                return parts;
            shared.setPath(file);
        }
        shared.open();
        parts.shared = int(shared.tableNames().size());
        return parts;
    };
    // The time runs from the start of the child process to its end, so it includes the start of
    // the program, as the kills do later.
    QElapsedTimer timer;
    timer.start();
    const pid_t whole =
        test::StartChildJob("vytvor-firmu", test::InstallationEnv() << QStringLiteral("PELORN_CHILD_FOLDER=CELA"));
    ASSERT_GT(whole, 0);
    ASSERT_EQ(test::WaitChild(whole), 0);
    const qint64 duration = timer.elapsed();
    const Parts complete = partsOf(QStringLiteral("CELA"));
    // Without these two checks a creation that made nothing would set -1 as the goal, and every
    // missing part would then match it.
    ASSERT_GT(complete.local, 0);
    ASSERT_GT(complete.shared, 0);

    // The parent does not know the id that a killed child may have been given, so the row is
    // looked up by the folder.
    const auto rowsOf = [&](const QString& folder) {
        return programDb().rowCount(QStringLiteral("GFIRMY.DB"),
                                    db::SqlBuilder::equals({QStringLiteral("Adresar")}, {folder}));
    };
    // Finds the folders in which a creation is still being put together, known by ".nova-" in
    // their names. Hidden entries have to be included, as a name beginning with a dot would not be
    // listed otherwise.
    const auto stages = [&] {
        QStringList found;
        for (const QString& root : {path(QStringLiteral("prog/DATA")), path(QStringLiteral("shared/DATA"))})
            found +=
                QDir(root).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).filter(QStringLiteral(".nova-"));
        return found;
    };
    // The waits divide the measured time evenly and leave out both ends. With 6 kills and 700 ms
    // they come at 100, 200 and so on up to 600 ms.
    const int kills = test::KillCount(6);
    for (int i = 0; i < kills; ++i) {
        // A new name for each round, so that what one killed creation leaves cannot be taken for
        // the work of the next.
        const QString folder = QStringLiteral("K%1").arg(i);
        SCOPED_TRACE(folder.toStdString());
        const pid_t child = test::StartChildJob("vytvor-firmu", test::InstallationEnv()
                                                                    << QStringLiteral("PELORN_CHILD_FOLDER=") + folder);
        ASSERT_GT(child, 0);
        // Kills spread over the whole creation, the program's start included.
        QThread::msleep(static_cast<unsigned long>(duration * (i + 1) / (kills + 1)));
        test::KillChild(child);
        // What the next start finds after its cleaning: a company folder
        // only when complete, a registered company always whole.
        ASSERT_EQ(test::RunStart(), 0);
        EXPECT_TRUE(stages().isEmpty()) << stages().join(u' ').toStdString();
        const bool local = QFileInfo::exists(path(QStringLiteral("prog/DATA/") + folder));
        const bool shared = QFileInfo::exists(path(QStringLiteral("shared/DATA/") + folder));
        const Parts parts = partsOf(folder);
        // A folder without a row is allowed, since the kill may fall between the two, but then it
        // must hold every table.
        if (local) {
            EXPECT_EQ(parts.local, complete.local);
        }
        // On the server the shared folder holds no database, so its presence says nothing about
        // the tables of the shared part.
        if (shared && !Server()) {
            EXPECT_EQ(parts.shared, complete.shared);
        }
        // A registered company is the strictest case: both folders and both sets of tables have to
        // be complete, on either engine.
        if (rowsOf(folder) > 0) {
            EXPECT_TRUE(local && shared);
            EXPECT_EQ(parts.local, complete.local);
            EXPECT_EQ(parts.shared, complete.shared);
        } else if (Server()) {
            // A schema the killed creation made goes at a start too. The
            // server ends a killed program's session only once its statement
            // is over; until then its schema counts as being built, and a
            // later start removes it.
            const QString schema = FirmaServerSchema(folder, program);
            QElapsedTimer waited;
            waited.start();
            // Each further start repeats the cleaning, with 200 ms between them. The limit of 30
            // seconds keeps a schema that never goes from hanging the test; the check after the
            // loop then fails.
            while (TDbFirma::HasServerSchema(schema) && waited.elapsed() < 30000) {
                QThread::msleep(200);
                ASSERT_EQ(test::RunStart(), 0);
            }
            EXPECT_FALSE(TDbFirma::HasServerSchema(schema)) << schema.toStdString();
        }
    }
    // A shared part a failed check above left on the server has no folder
    // to be found by; it goes here.
    if (Server())
        for (int i = 0; i < kills; ++i)
            m_server->exec(QStringLiteral("drop schema if exists ") +
                           db::quoteIdentifier(FirmaServerSchema(QStringLiteral("K%1").arg(i), program)) +
                           QStringLiteral(" cascade"));
}

// Creates the runs of the parameterized tests for the two engines. Without it the tests of
// Companies would be compiled but not run.
PELORN_DATA_BOTH_ENGINES(Companies);
