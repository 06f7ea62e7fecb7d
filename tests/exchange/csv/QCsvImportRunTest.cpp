// The import of CSV lines into the ledger's address book through its data
// module, on both engines: rules, stamps, rights and the duplicate modes.
#include "exchange/csv/QCsvImportRun.h"

#include "data/DataModLsys.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "exchange/csv/QCsvExport.h"
#include "exchange/csv/QCsvLines.h"
#include "foundation/FMsgBoxes.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/LedgerTestSupport.h"
#include "platform/dataset/TField.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>

namespace pelorn::exchange::csv {
namespace {

using namespace Qt::Literals::StringLiterals;

// Answers the boxes from a script (the default button when it runs out)
// and keeps their texts.
class ScriptedBoxes : public TMsgBoxHandler {
public:
    int Show(const QString&, const QString& text, int flags) override
    {
        texts << text;
        if (answers.empty())
            return MsgBoxDefaultButton(flags);
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void BringToFront() override {}
    // Each box takes one answer from the front. Unused answers stay for the next import of the
    // same test, so tests assign the whole list before a run that asks.
    std::deque<int> answers;
    QStringList texts;
};

// Runs imports against a ledger whose address book holds one partner, ALFA, with a name, an
// identification number and 14 days due. The tests count on that single row: it is the duplicate,
// the greatest key and the current master record.
class CsvImportRun : public ledger::test::LedgerTest {
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        // The base SetUp may have skipped or failed, and then m_ledger cannot be relied on.
        if (IsSkipped() || HasFatalFailure())
            return;
        Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s, u"ICO"_s, u"Splatnost"_s},
               {u"ALFA"_s, u"Alfa s.r.o."_s, u"12345679"_s, 14});
        // The row was inserted by SQL behind the open table, so the table must read again before
        // it can find ALFA.
        m_ledger->taAdresy.Refresh();
        // BuildImportMapping pairs the headings of a file with display labels, so the fields get
        // the Czech labels that the test texts use.
        for (const auto& [name, label] :
             {std::pair{"Firma", "Kód"}, std::pair{"Nazev", "Název"}, std::pair{"ICO", "IČO"},
              std::pair{"PlatDPH", "Plátce DPH"}, std::pair{"Splatnost", "Splatnost"}, std::pair{"UID", "UID"},
              std::pair{"Zmeneno", "Změněno"}})
            m_ledger->taAdresy.FieldByName(QString::fromLatin1(name))->SetDisplayLabel(QString::fromUtf8(label));
        m_entity = m_ledger->AccessEntity(m_ledger->taAdresy);
        // Grants the import right for the address book only. Tests that import into another
        // register, or need a certain level, set that themselves.
        data::CurrentUser->SetRight(data::FirmaAll, m_entity, true, kRightImport);
        m_previous = SetMsgBoxHandler(&m_script);
    }
    void TearDown() override
    {
        // m_previous stays null when SetUp returned early, and then there is no handler to put
        // back. Otherwise the global handler must stop pointing at m_script before the fixture is
        // destroyed.
        if (m_previous)
            SetMsgBoxHandler(m_previous);
        LedgerTest::TearDown();
    }

    // Runs the import of Text into the table; false when the checks refused.
    bool Import(TFTable& table, const QString& text, TCsvImportParams params = {})
    {
        m_records = SplitCsvRecords(text, params.Separator, params.Delimiter);
        QStringList header;
        SplitCsvLine(params.Separator, params.Delimiter, m_records.value(0), header);
        m_columns = BuildImportMapping(table, header);
        m_run = std::make_unique<TCsvImportRun>(*m_ledger, table, m_records, m_columns, params);
        // Has to be set before Run, which polls it; a test therefore assigns OnCancel before it
        // calls Import.
        m_run->OnCancelRequested = OnCancel;
        if (!m_run->CheckBeforeRun())
            return false;
        m_run->Run();
        return true;
    }
    // Reads one field of a partner by SQL, past the table's buffers. The value comes as text, so
    // numbers are compared as "30" or converted by the caller.
    QString Stored(const QString& firma, const QString& field)
    {
        return Scalar(u"select %1 from %2 where \"Firma\" = ?"_s.arg(
                          db::quoteIdentifier(field), db::quoteIdentifier(m_shared->requireTable(u"LADRESY.DB"_s))),
                      {firma})
            .toString();
    }
    int Partners() { return CountRows(u"LADRESY.DB"_s); }

    int m_entity = 0;
    ScriptedBoxes m_script;
    TMsgBoxHandler* m_previous = nullptr;
    QStringList m_records;
    // The run works on these pairs directly: after CheckBeforeRun has dropped a column, its
    // Checked flag here is false, which the master test reads.
    std::vector<TImportPair> m_columns;
    std::unique_ptr<TCsvImportRun> m_run;
    std::function<bool()> OnCancel;
};

// UID and Změněno sit at indexes 5 and 6, which the first test uses to look up their mapping.
const QString kHeader = u"Kód;Název;IČO;Plátce DPH;Splatnost;UID;Změněno\r\n"_s;

// Five lines with five fates: ALFA is a duplicate, BETA is stored with its wrapped name unpacked,
// GAMA breaks the rule against a leading blank, DELTA has a due period that is no number, and
// EPSILON is stored with an unknown word read as false.
TEST_P(CsvImportRun, StoresThroughTheRulesWithTheImportersStampsAndListsFailedLines)
{
    // The five seconds of slack keep the later comparison true even if the stored stamp is coarser
    // than this clock.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-5);
    ASSERT_TRUE(Import(m_ledger->taAdresy, kHeader + u"ALFA;Jiný název;;PRAVDA;;;\r\n"
                                                     u"BETA;\"Beta; \"\"a.s.\"\"\";;pravda;30;999;1.1.2000\r\n"
                                                     u"\" GAMA\";Gama;12345678;;;;\r\n"
                                                     u"DELTA;Delta;;NEPRAVDA;abc;;\r\n"
                                                     u"EPSILON;Epsilon;;ano;;;\r\n"_s));
    // BETA and EPSILON. A failed line does not stop the run, so EPSILON is stored although GAMA
    // and DELTA failed just before it.
    EXPECT_EQ(m_run->ImportedCount(), 2);
    EXPECT_EQ(m_run->FailedCount(), 3);
    // System fields are never targets, whatever the header says.
    EXPECT_EQ(m_columns[5].Field, nullptr);
    EXPECT_EQ(m_columns[6].Field, nullptr);
    EXPECT_EQ(Stored(u"ALFA"_s, u"Nazev"_s), u"Alfa s.r.o."_s);
    EXPECT_EQ(Stored(u"BETA"_s, u"Nazev"_s), u"Beta; \"a.s.\""_s);
    EXPECT_EQ(Stored(u"BETA"_s, u"Splatnost"_s), u"30"_s);
    EXPECT_TRUE(Scalar(u"select \"PlatDPH\" from %1 where \"Firma\" = 'BETA'"_s.arg(
                           db::quoteIdentifier(m_shared->requireTable(u"LADRESY.DB"_s))))
                    .toBool());
    // The file said 999 and 1.1.2000. Both columns are unmapped, so the save stamps the current
    // user and the present time.
    EXPECT_EQ(Stored(u"BETA"_s, u"UID"_s).toInt(), data::CurrentUserId());
    EXPECT_GE(QDateTime::fromString(Stored(u"BETA"_s, u"Zmeneno"_s), Qt::ISODate), before);
    EXPECT_EQ(Stored(u"EPSILON"_s, u"PlatDPH"_s).toInt(), 0) << "ano is no PRAVDA";
    // A line that fails leaves nothing behind, not even the fields that were valid before the bad
    // one.
    EXPECT_EQ(CountRows(u"LADRESY.DB"_s, u"\"Firma\" in (' GAMA', 'DELTA')"_s), 0);
    // Each failed line gives its raw text, delimiters included, and then the reason. The number in
    // "řádek 4" counts data lines without the header: ALFA 1, BETA 2, GAMA 3, DELTA 4.
    const QStringList expected{
        u"Řádek nebyl importován \"ALFA;Jiný název;;PRAVDA;;;\""_s,
        u"- v tabulce již existuje odpovídající záznam."_s,
        u"Řádek nebyl importován \"\" GAMA\";Gama;12345678;;;;\""_s,
        u"- chyba: L021 Kód firmy  GAMA nesmí začínat mezerou."_s,
        u"Řádek nebyl importován \"DELTA;Delta;;NEPRAVDA;abc;;\""_s,
        u"- řádek 4, sloupec \"Splatnost\": hodnotu \"abc\" nelze použít ('abc' není platné celé číslo pro položku 'Splatnost')."_s};
    // Joined into one string so that a mismatch prints readable text with line breaks.
    EXPECT_EQ(m_run->Errors().join(u'\n').toStdString(), expected.join(u'\n').toStdString());
}

TEST_P(CsvImportRun, OverwriteChangesOnlyTheMappedFieldsOfTheFoundRecord)
{
    // Overwriting is refused to a user who may only append, as the rights test shows, so this test
    // grants the full level.
    data::CurrentUser->SetRight(data::FirmaAll, m_entity, true, data::RightFull);
    TCsvImportParams params;
    params.Mode = TCsvDuplicateMode::Overwrite;
    ASSERT_TRUE(Import(m_ledger->taAdresy, u"Kód;Název\r\nALFA;Alfa nová\r\nOMEGA;Omega\r\n"_s, params));
    // An overwritten record counts as imported just like an added one: ALFA and OMEGA make 2.
    EXPECT_EQ(m_run->ImportedCount(), 2);
    EXPECT_TRUE(m_run->Errors().isEmpty()) << m_run->Errors().join(u'\n').toStdString();
    EXPECT_EQ(Stored(u"ALFA"_s, u"Nazev"_s), u"Alfa nová"_s);
    // The file has no columns for ICO and Splatnost, so the values from SetUp must survive the
    // overwrite instead of being emptied.
    EXPECT_EQ(Stored(u"ALFA"_s, u"ICO"_s), u"12345679"_s);
    EXPECT_EQ(Stored(u"ALFA"_s, u"Splatnost"_s), u"14"_s);
    EXPECT_EQ(Partners(), 2);
}

// In this mode a known key does not fail the line but gets a new one. The greatest key is ALFA, so
// the first line becomes ALFB; that is then the greatest, and the second line becomes ALFC.
TEST_P(CsvImportRun, CreateNewGivesGeneratedKeysAfterTheGreatestOne)
{
    TCsvImportParams params;
    params.Mode = TCsvDuplicateMode::CreateNew;
    ASSERT_TRUE(Import(m_ledger->taAdresy, u"Kód;Název\r\nALFA;Druhá Alfa\r\nALFA;Třetí Alfa\r\n"_s, params));
    EXPECT_EQ(m_run->ImportedCount(), 2);
    EXPECT_EQ(Partners(), 3);
    EXPECT_EQ(Stored(u"ALFB"_s, u"Nazev"_s), u"Druhá Alfa"_s);
    EXPECT_EQ(Stored(u"ALFC"_s, u"Nazev"_s), u"Třetí Alfa"_s);
}

TEST_P(CsvImportRun, UnmappedKeyIsGeneratedAfterTheQuestionAndTheKeyGeneratorIsRaised)
{
    // Agrees to have the keys generated. The file has no Kód column, and CheckBeforeRun asks about
    // that once for the whole run, not for each line.
    m_script.answers = {IDYES};
    ASSERT_TRUE(Import(m_ledger->taAdresy, u"Název\r\nPrvní\r\nDruhý\r\n"_s));
    ASSERT_EQ(m_script.texts.size(), 1);
    EXPECT_TRUE(m_script.texts[0].startsWith(u"Údaje: Kód \nmusí v každém záznamu obsahovat jednoznačnou hodnotu"_s));
    EXPECT_EQ(Stored(u"ALFB"_s, u"Nazev"_s), u"První"_s);
    EXPECT_EQ(Stored(u"ALFC"_s, u"Nazev"_s), u"Druhý"_s);

    // A register keyed by the key generator: imported keys raise it.
    data::CurrentUser->SetRight(data::FirmaAll, m_ledger->AccessEntity(m_ledger->taTexty), true, kRightImport);
    // The fixture labelled only the address book, so this register needs its own labels before its
    // header can be mapped.
    m_ledger->taTexty.FieldByName(u"Klic"_s)->SetDisplayLabel(u"Klíč"_s);
    m_ledger->taTexty.FieldByName(u"Text"_s)->SetDisplayLabel(u"Text"_s);
    ASSERT_TRUE(Import(m_ledger->taTexty, u"Klíč;Text\r\n500;Pětistý\r\n"_s));
    EXPECT_EQ(m_run->ImportedCount(), 1) << m_run->Errors().join(u'\n').toStdString();
    // Key 500 came from the file and not from the generator. Had the generator stayed below it, a
    // later record could be handed a key that is already taken.
    EXPECT_GT(data::dmLsys->KeyGenNext(m_ledger->taTexty.TableName()), 500);
}

TEST_P(CsvImportRun, MissingRightsRefuseTheRunBeforeAnyLine)
{
    // Right names what the case lacks: the import right itself, or a sufficient level for its
    // Mode.
    struct TRightCase {
        int Right;
        TCsvDuplicateMode Mode;
    };
    for (const TRightCase& c :
         {TRightCase{kRightImport, TCsvDuplicateMode::KeepOld}, TRightCase{data::RightFull, TCsvDuplicateMode::KeepOld},
          TRightCase{data::RightFull, TCsvDuplicateMode::Overwrite}}) {
        SCOPED_TRACE(c.Right);
        // The import right is taken away only in the case that tests it; the other two must fail
        // on the level alone.
        data::CurrentUser->SetRight(data::FirmaAll, m_entity, c.Right != kRightImport, kRightImport);
        // Gives the full level when the import right is the missing one, RightAppend when
        // overwriting is to be refused, and RightRead when even adding is to be refused.
        const int level = c.Right == kRightImport                  ? data::RightFull
                          : c.Mode == TCsvDuplicateMode::Overwrite ? data::RightAppend
                                                                   : data::RightRead;
        // Exactly one level is left true, so the rights of the previous case do not leak into this
        // one.
        for (int l : {data::RightRead, data::RightAppend, data::RightEditOwn, data::RightEditAll, data::RightFull})
            data::CurrentUser->SetRight(data::FirmaAll, m_entity, l == level, l);
        // The boxes of the previous case would spoil the count of one refusal below.
        m_script.texts.clear();
        TCsvImportParams params;
        params.Mode = c.Mode;
        EXPECT_FALSE(Import(m_ledger->taAdresy, u"Kód;Název\r\nNOVY;Nový\r\n"_s, params));
        ASSERT_EQ(m_script.texts.size(), 1);
        EXPECT_FALSE(m_script.texts[0].isEmpty());
        // Only ALFA is there: NOVY was not stored, because the refusal comes before the first
        // line.
        EXPECT_EQ(Partners(), 1);
    }
}

TEST_P(CsvImportRun, TheFifteenthErrorAsksAndStornoAsksNoMore)
{
    QString text = u"Kód;Název\r\n"_s;
    // All 31 lines repeat the key ALFA and fail. The count goes past 30, so a question repeated at
    // every fifteenth error would show up as a second box.
    for (int i = 0; i < 31; ++i)
        text += u"ALFA;Znovu\r\n"_s;
    m_script.answers = {IDCANCEL};
    ASSERT_TRUE(Import(m_ledger->taAdresy, text));
    // Storno at the question means carrying on without further questions, so all 31 lines are
    // tried.
    EXPECT_EQ(m_run->FailedCount(), 31);
    ASSERT_EQ(m_script.texts.size(), 1) << m_script.texts.join(u'|').toStdString();
    EXPECT_TRUE(m_script.texts[0].startsWith(u"Počet chyb při importu již dosáhl 15\nChcete import přerušit?"_s));

    m_script.texts.clear();
    // The second import is a new run that counts its errors from zero, so it asks again at 15, and
    // this time the run ends there.
    m_script.answers = {IDYES};
    ASSERT_TRUE(Import(m_ledger->taAdresy, text));
    EXPECT_EQ(m_run->FailedCount(), 15) << "Ano stops the run";
}

TEST_P(CsvImportRun, CancellingAsksAndTheFirstLinesLimitTheRun)
{
    int lines = 0;
    // True on the second poll only, so the request to cancel comes exactly once.
    OnCancel = [&lines] { return ++lines == 2; };
    m_script.answers = {IDYES};
    ASSERT_TRUE(Import(m_ledger->taAdresy, u"Kód;Název\r\nA1;a\r\nA2;b\r\nA3;c\r\n"_s));
    EXPECT_EQ(m_script.texts, QStringList{u"Opravdu chcete přerušit import dat?"_s});
    EXPECT_TRUE(m_run->Cancelled());
    // The poll follows the storing of a line: A1 and A2 are in when the second poll asks to stop,
    // and A3 is never tried. Cancelling does not take back stored lines.
    EXPECT_EQ(m_run->ImportedCount(), 2);

    // Import hands OnCancel to each new run, so it is cleared to leave the line limit as the only
    // thing that can end the next two.
    OnCancel = nullptr;
    TCsvImportParams params;
    // A limit above the number of lines does no harm: all three are imported.
    params.LineCount = 5;
    ASSERT_TRUE(Import(m_ledger->taAdresy, u"Kód;Název\r\nB1;a\r\nB2;b\r\nB3;c\r\n"_s, params));
    EXPECT_EQ(m_run->ImportedCount(), 3);
    // The header is not counted. With a limit of 1, C1 is imported and C2 is left out.
    params.LineCount = 1;
    ASSERT_TRUE(Import(m_ledger->taAdresy, u"Kód;Název\r\nC1;a\r\nC2;b\r\n"_s, params));
    EXPECT_EQ(m_run->ImportedCount(), 1);
}

TEST_P(CsvImportRun, Windows1250AndUtf8WithMarkImportTheSame)
{
    const QString text = u"Kód;Název\r\nZLUT;Žluťoučký kůň\r\n"_s;
    for (TCsvCodePage page : {TCsvCodePage::Windows1250, TCsvCodePage::Utf8}) {
        // Removes the row of the previous pass, which would otherwise make the second import a
        // duplicate. The first pass finds nothing to delete.
        m_shared->exec(db::SqlBuilder::remove(m_shared->requireTable(u"LADRESY.DB"_s),
                                              db::SqlBuilder::equals({u"Firma"_s}, {u"ZLUT"_s})));
        m_ledger->taAdresy.Refresh();
        // DecodeCsvBytes is not told the code page and has to recognise it from the bytes.
        ASSERT_TRUE(Import(m_ledger->taAdresy, DecodeCsvBytes(EncodeCsvText(text, page, true))));
        EXPECT_EQ(Stored(u"ZLUT"_s, u"Nazev"_s), u"Žluťoučký kůň"_s);
    }
}

TEST_P(CsvImportRun, TheMasterOptionTakesTheLinkFromTheCurrentPartner)
{
    TFTable& accounts = m_ledger->taAdrUct;
    // The detail table has labels of its own; its link field Firma is shown as "Kód", the same
    // heading as in the address book.
    for (const auto& [name, label] :
         {std::pair{"Firma", "Kód"}, std::pair{"BaUcet", "Účet"}, std::pair{"KodBanky", "Banka"},
          std::pair{"SpecSym", "SS"}, std::pair{"Nazev", "Název účtu"}})
        accounts.FieldByName(QString::fromLatin1(name))->SetDisplayLabel(QString::fromUtf8(label));
    // The current record of the master table decides which partner the accounts are linked to, so
    // it must be set before the import.
    ASSERT_TRUE(m_ledger->taAdresy.Locate(u"Firma"_s, u"ALFA"_s));
    TCsvImportParams params;
    params.WithMaster = true;
    params.MasterCaption = u"Účty k aktuálnímu partnerovi"_s;
    const QString text = u"Kód;Účet;Banka;SS;Název účtu\r\nCIZI;19-123457;0100;1;Hlavní\r\n"_s;
    // The mapped link field is refused unless the user agrees to drop it.
    m_script.answers = {IDNO};
    // Answering No refuses the whole run, and the text must name both the field and the caption
    // passed in.
    EXPECT_FALSE(Import(accounts, text, params));
    ASSERT_EQ(m_script.texts.size(), 1);
    EXPECT_TRUE(m_script.texts[0].startsWith(u"Údaje: Kód \nslouží jako vazební údaje"_s));
    EXPECT_TRUE(m_script.texts[0].contains(params.MasterCaption));
    m_script.answers = {IDYES};
    ASSERT_TRUE(Import(accounts, text, params));
    // Yes drops the column from the import by unchecking it in the caller's mapping, so CIZI from
    // the file is not used.
    EXPECT_FALSE(m_columns[0].Checked);
    EXPECT_EQ(m_run->ImportedCount(), 1) << m_run->Errors().join(u'\n').toStdString();
    // The link was filled from the current partner: the account belongs to ALFA although the file
    // said CIZI.
    EXPECT_EQ(CountRows(u"LADRUCT.DB"_s, u"\"Firma\" = 'ALFA'"_s), 1);
    EXPECT_EQ(CountRows(u"LADRUCT.DB"_s, u"\"Firma\" = 'CIZI'"_s), 0);
    EXPECT_EQ(accounts.MasterSource(), &m_ledger->dsAdresy) << "the master link is restored";

    // Without the option the link must come from the file.
    params.WithMaster = false;
    m_script.texts.clear();
    // WithMaster is off and the file has no Kód column, so nothing could supply the link. This is
    // a refusal without a choice.
    EXPECT_FALSE(Import(accounts, u"Účet;Banka\r\n1;2\r\n"_s, params));
    ASSERT_EQ(m_script.texts.size(), 1);
    EXPECT_EQ(m_script.texts[0],
              u"Údaje: Kód \nmusí být importovány z CSV souboru.\nNastavte import těchto údajů v "
              u"záložce Údaje."_s);
}

// Two lock holders on two connections play two stations. The other one holds ALFA while this one
// imports a change to ALFA and a new partner.
TEST_P(CsvImportRun, ARecordAnotherStationHoldsFailsItsLineWithTheHolderNamed)
{
    data::CurrentUser->SetRight(data::FirmaAll, m_entity, true, data::RightFull);
    // The lock table has to exist in the shared database before either station takes a lock.
    db::RecordLocks::ensureLockTable(*m_shared);
    auto station = std::make_unique<db::Database>(u"Stanice2"_s);
    // The second connection must reach the same data as the first: the same schema on the server,
    // or the same database file.
    if (Server())
        station->setServer(qEnvironmentVariable("PELORN_TEST_PG"), m_sharedSchema);
    else
        station->setPath(m_sharedFile);
    station->open();
    db::RecordLocks mine(*m_shared, {u"Já"_s, u"ST1"_s, 1});
    db::RecordLocks theirs(*station, {u"Novák"_s, u"ST2"_s, 2});
    TFTable& t = m_ledger->taAdresy;
    t.SetRecordLocks(&mine);
    // The key to lock is taken from the table's current record, so the table has to stand on ALFA
    // first.
    ASSERT_TRUE(t.Locate(u"Firma"_s, u"ALFA"_s));
    theirs.acquire(m_shared->requireTable(u"LADRESY.DB"_s), t.CurrentRecordKey());
    TCsvImportParams params;
    params.Mode = TCsvDuplicateMode::Overwrite;
    ASSERT_TRUE(Import(t, u"Kód;Název\r\nALFA;Přepsaná\r\nNOVA;Nová\r\n"_s, params));
    // Only the held record fails. NOVA, in the line after it, is still stored.
    EXPECT_EQ(m_run->ImportedCount(), 1);
    EXPECT_EQ(m_run->Errors().join(u"|"_s).toStdString(), QStringList({u"Řádek nebyl importován \"ALFA;Přepsaná\""_s,
                                                                       u"- chyba: Záznam uzamčen uživatelem Novák."_s})
                                                              .join(u"|"_s)
                                                              .toStdString());
    EXPECT_EQ(Stored(u"ALFA"_s, u"Nazev"_s), u"Alfa s.r.o."_s);
    // mine is a local variable and the table outlives it, so the table must let go of it before
    // the test returns.
    t.SetRecordLocks(nullptr);
}

TEST_P(CsvImportRun, ExportTakesMarkedFilteredOrAllRecordsAndTheMasterOption)
{
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s}, {u"BETA"_s, u"Beta"_s});
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s}, {u"GAMA"_s, u"Gama"_s});
    Insert(u"LADRUCT.DB"_s, {u"Firma"_s, u"BaUcet"_s, u"KodBanky"_s, u"SpecSym"_s},
           {u"ALFA"_s, u"1"_s, u"0100"_s, u"1"_s});
    Insert(u"LADRUCT.DB"_s, {u"Firma"_s, u"BaUcet"_s, u"KodBanky"_s, u"SpecSym"_s},
           {u"BETA"_s, u"2"_s, u"0300"_s, u"1"_s});
    TFTable& t = m_ledger->taAdresy;
    t.Refresh();
    const std::vector<dataset::TField*> fields{t.FieldByName(u"Firma"_s)};
    QTemporaryDir dir;
    const QString file = dir.filePath(u"a.csv"_s);
    // Exports to the file and reads it back as one short string: the header line is dropped and
    // the remaining lines are joined by commas, while values within a line keep their semicolon.
    const auto exported = [&](TCsvRecordChoice choice, dataset::TDataSet& ds,
                              const std::vector<dataset::TField*>& columns, bool master = false) {
        TCsvExportFormat format;
        format.Records = choice;
        format.DisconnectMaster = master;
        ExportCsvRows(ds, columns, format, file);
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromLatin1(f.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts).mid(1).join(u","_s);
    };
    ASSERT_TRUE(t.Locate(u"Firma"_s, u"BETA"_s));
    t.MarkedRows().SetMarked(true);
    ASSERT_TRUE(t.Locate(u"Firma"_s, u"GAMA"_s));
    t.MarkedRows().SetMarked(true);
    EXPECT_EQ(exported(TCsvRecordChoice::Marked, t, fields), u"BETA,GAMA"_s);
    // The marks are removed so that the filtered and full exports below are not judged with marked
    // rows present.
    t.MarkedRows().UnmarkAll();
    t.SetFilter(u"Firma <> 'BETA'"_s);
    t.SetFiltered(true);
    EXPECT_EQ(exported(TCsvRecordChoice::Filtered, t, fields), u"ALFA,GAMA"_s);
    // All takes every record even though a filter is active, so BETA comes back into the output.
    EXPECT_EQ(exported(TCsvRecordChoice::All, t, fields), u"ALFA,BETA,GAMA"_s);
    EXPECT_TRUE(t.Filtered()) << "the filter is back after the export";
    t.SetFiltered(false);

    // The detail records of the current partner, or of all partners.
    TFTable& accounts = m_ledger->taAdrUct;
    ASSERT_TRUE(t.Locate(u"Firma"_s, u"ALFA"_s));
    // The details follow the current partner, and the accounts were inserted by SQL, so they are
    // read again after ALFA is located.
    accounts.Refresh();
    const std::vector<dataset::TField*> columns{accounts.FieldByName(u"Firma"_s), accounts.FieldByName(u"KodBanky"_s)};
    EXPECT_EQ(exported(TCsvRecordChoice::All, accounts, columns), u"ALFA;0100"_s);
    // The last argument disconnects the master for the export, which adds the account of BETA. The
    // next check makes sure that the link is in place again afterwards.
    EXPECT_EQ(exported(TCsvRecordChoice::All, accounts, columns, true), u"ALFA;0100,BETA;0300"_s);
    EXPECT_EQ(accounts.MasterSource(), &m_ledger->dsAdresy);
    EXPECT_EQ(MasterLinkExportFields(accounts).size(), 4u) << "the link and the rest of the primary key";
}

PELORN_DATA_BOTH_ENGINES(CsvImportRun);

}  // namespace
}  // namespace pelorn::exchange::csv
