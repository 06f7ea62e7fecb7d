// The checks of a VAT period's documents on each engine: which documents
// each pass checks, the messages of an invoice and of its items, the
// tables shown whole during the run and as they were after it, a stop in
// the bank pass, the protocol file and the texts of the result.
#include "forms-official/data/QDphKontroly.h"
#include "forms-official/data/QDphTabulky.h"

#include "warehouse/data/WarehouseTestSupport.h"

#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QGRegisters.h"
#include "data/tables/MakeTables.h"
#include "documents/data/DataModC.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Storage.h"
#include "platform/db/WorkDatabase.h"
#include "reports/data/QRepRun.h"

#include <gtest/gtest.h>

#include <QFile>

namespace pelorn::forms_official {
namespace {

using namespace Qt::Literals::StringLiterals;

// A step runner that stops the walk whose action is Action before its
// step After; every other walk runs to its end.
class StoppingRunner : public reports::TStepRunner {
public:
    // Passes a walk on to a direct runner, so its steps are really carried out and only the walk
    // named in action is disturbed. The name must equal the walk's Action exactly. With fail set,
    // the error is thrown before the first step of that walk.
    bool Run(reports::TStepWalk& walk) override
    {
        actions << walk.Action;
        // A new direct runner for each walk, so a stop set for one walk cannot carry over to the
        // next.
        reports::TDirectStepRunner direct;
        if (walk.Action == action && fail)
            throw db::EngineError(db::EngineErrorCode::IoError, u"Chyba databáze"_s);
        if (walk.Action == action)
            direct.StopBeforeStep = after;
        return direct.Run(walk);
    }
    QString action;
    // Handed over as StopBeforeStep: with 1 the walk does one step and ends before the second, so
    // one of three bank items is checked.
    std::int64_t after = 0;
    bool fail = false;  // a database error in that walk instead
    QStringList actions;
};

// Prepares what a run of the checks needs: the C tables beside the warehouse ones, the general
// databases, a current company, one partner in the address book, the documents module and a work
// database. The tests insert documents with the helpers below, call Run and read m_result or the
// message table.
class VatChecks : public warehouse::test::WarehouseTest {
protected:
    // The key changes together with the set of tables made below; the C tables are added to those
    // of the base class.
    QString MoreSharedTablesKey() const override { return WarehouseTest::MoreSharedTablesKey() + u"+C"_s; }
    void MakeMoreSharedTables(db::Database& shared) override
    {
        WarehouseTest::MakeMoreSharedTables(shared);
        QStringList failures;
        // A fatal assertion only leaves this function, so SetUp has to ask for the failure itself.
        ASSERT_TRUE(tables::MakeTablesC(shared, {}, &failures)) << failures.join(u'\n').toStdString();
    }
    void SetUp() override
    {
        WarehouseTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns here like a normal call. Without
        // this check the code below would go on with databases that may not have been opened.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_general =
            data::test::OpenGeneralLocalWithRegisters(db::storageFile(db::StoragePart::ProgramLocal, m_dir.path()));
        ASSERT_NE(m_general, nullptr);
        // The globals get plain pointers to objects the fixture owns, so TearDown has to clear
        // them before those objects are released.
        data::SetGeneralDatabases(m_general.get(), &programDb());
        SetFirma({u"Mena"_s}, {u"CZK"_s});
        m_firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
        m_firma->SetPlatDPH(true);
        data::SetCurrentFirma(m_firma.get());
        // The name differs on purpose from the "Adresát" that Invoice writes into the document
        // itself, so a protocol line shows whether the partner's name came from the address book
        // or from the document.
        Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s}, {u"AB"_s, u"Adresát s.r.o."_s});
        m_documents = std::make_unique<documents::TdmC>();
        QString error;
        ASSERT_TRUE(m_documents->OpenData(m_local.get(), m_shared.get(), false, error)) << error.toStdString();
        // On a server the work tables live in the shared database, otherwise in a database of
        // their own under the test's folder.
        m_work =
            Server() ? std::make_unique<db::WorkDatabase>(*m_shared) : std::make_unique<db::WorkDatabase>(m_dir.path());
        reports::SetStepRunner(&m_runner);
    }
    // Undoes SetUp from the users down to what they use: the runner and the work database first,
    // then the documents module and the global pointers, then the base class, and the company and
    // the general database last. A changed order can leave a pointer to a released object.
    void TearDown() override
    {
        reports::SetStepRunner(nullptr);
        // On a server this table would stay behind in the shared database. Both checks are needed,
        // because a skipped test has no work database and a test need not have got as far as
        // making the table.
        if (m_work && m_work->database().tableExists(QString::fromLatin1(kMsgDphTable)))
            m_work->database().dropTable(QString::fromLatin1(kMsgDphTable));
        m_work.reset();
        m_documents.reset();
        data::SetGeneralDatabases(nullptr, nullptr);
        // Cleared before m_firma is released below, since the global does not own the company.
        data::SetCurrentFirma(nullptr);
        WarehouseTest::TearDown();
        m_firma.reset();
        m_general.reset();
    }

    // An invoice header; Rada FP received, FV issued.
    void Invoice(const QString& rada, const QString& cislo, const QDate& datumDPH, bool stornovano = false,
                 bool zpracovat = true)
    {
        // The series picks both the table and the agenda: FP goes to SPFH with agenda PF, any
        // other series to SVFH with VF. The document's name is series and number together, so FP
        // and 1 give FP1, which the tests look for in the messages.
        Insert(rada == u"FP"_s ? u"SPFH.DB"_s : u"SVFH.DB"_s,
               {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"Text"_s, u"Firma"_s, u"FirmaNazev"_s,
                u"DatumDPH"_s, u"ZpracovatDPH"_s, u"Stornovano"_s, u"ZakladDPHzJ"_s, u"DPHzJ"_s},
               {rada, cislo, rada + cislo, rada == u"FP"_s ? u"PF"_s : u"VF"_s, u"Faktura"_s, u"AB"_s, u"Adresát"_s,
                datumDPH, zpracovat, stornovano, 100.0, 19.0});
    }
    // An item of a stock item missing from the price list: an error.
    void Item(const QString& rada, const QString& cislo, int klic, const QString& typSazby, double zaklad, double dph,
              bool zpracovat = true)
    {
        // Series and number tie the item to its header. The text carries the key, so each item can
        // be told apart in the messages, as "Položka 2" for key 2.
        Insert(rada == u"FP"_s ? u"SPFP.DB"_s : u"SVFP.DB"_s,
               {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Text"_s, u"TypSazby"_s, u"ZakladDPH"_s, u"CelkemDPH"_s,
                u"ZpracovatDPH"_s, u"Stornovano"_s, u"Sklad"_s, u"PolozkaSkladu"_s},
               {rada, cislo, klic, u"Položka %1"_s.arg(klic), typSazby, zaklad, dph, zpracovat, false, u"S1"_s,
                u"NENI"_s});
    }
    void Receivable(const QString& cislo, const QString& agenda, const QDate& datumDPH)
    {
        // Only the agenda varies between the receivables of a test, as it decides whether the pass
        // takes the document.
        Insert(u"CPZ.DB"_s,
               {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"TypDokladu"_s, u"Text"_s, u"DatumDPH"_s,
                u"ZpracovatDPH"_s, u"Stornovano"_s},
               {u"PZ"_s, cislo, u"PZ"_s + cislo, agenda, u"F"_s, u"Pohledávka"_s, datumDPH, true, false});
    }
    void Cash(const QString& cislo, const QDate& datumDPH, bool zpracovat = true)
    {
        Insert(u"CPOKL.DB"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"Text"_s, u"DatumDPH"_s, u"ZpracovatDPH"_s, u"ZaklDPHz"_s,
                u"DPHz"_s},
               {u"PK"_s, cislo, u"PK"_s + cislo, u"Hotovost"_s, datumDPH, zpracovat, 10.0, 1.9});
    }
    void CashItem(const QString& cislo, int klic, const QDate& datumDPH)
    {
        // The item has a VAT date of its own, which lets a test put it in the period while its
        // cash document lies outside, or the other way round.
        Insert(u"CPOKLSD.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"DatumDPH"_s, u"ZpracovatDPH"_s},
               {u"PK"_s, cislo, klic, datumDPH, true});
    }
    void BankItem(const QString& cislo, int klic, const QDate& datumDPH)
    {
        // Only the partner's code AB is stored, not a name, so a name in the protocol must have
        // been looked up.
        Insert(u"CBANKAP.DB"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"DokladS"_s, u"Firma"_s, u"Text"_s, u"DatumDPH"_s,
                u"ZpracovatDPH"_s},
               {u"BV"_s, cislo, klic, u"BV"_s + cislo, u"AB"_s, u"Platba"_s, datumDPH, true});
    }
    void Internal(const QString& cislo, const QDate& datumDPH)
    {
        Insert(u"CINTDOKL.DB"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"Firma"_s, u"Text"_s, u"DatumDPH"_s, u"ZpracovatDPH"_s},
               {u"ID"_s, cislo, u"ID"_s + cislo, u"AB"_s, u"Interní"_s, datumDPH, true});
    }
    bool Run(const TVatCheckObserver& observer = {})
    {
        // Tables that are already open are read again, so that the walk sees the rows a test has
        // just inserted. Closed ones are left closed.
        for (TFTable* t : {&S().taPrijateFaktH, &S().taPrijateFaktP, &S().taVydaneFaktH, &S().taVydaneFaktP})
            if (t->Active())
                t->Refresh();
        return RunVatChecks(S(), *m_documents, kFrom, kTo, m_work->database(), m_dir.path(), m_result, observer);
    }
    invoicing::TdmS& S() { return *m_sklad; }
    // Gives the messages of one agenda as text, one row each, with the amounts after the message
    // type: base and VAT in the z columns, base in the s column, then the base without tax. An
    // item of 200 and 38 at rate Z reads "FV7|Položka 1|Ch|200|38|0|0".
    QStringList Messages(const QString& agenda)
    {
        db::SqlBuilder q(u"select "_s);
        q.identList({u"Doklad"_s, u"Text"_s, u"TypChyby"_s, u"ZaklDPHz"_s, u"DPHz"_s, u"ZaklDPHs"_s, u"BezDane"_s})
            .raw(u" from "_s)
            .ident(QString::fromLatin1(kMsgDphTable))
            .where(db::SqlBuilder::equals({u"Agenda"_s}, {agenda}));
        QStringList rows;
        db::Statement st = m_work->database().prepare(q);
        // The first arg call fills the three texts at once, so a percent sign in one of them is
        // not taken for a marker; each later call fills the lowest marker left, %4 to %7.
        while (st.next())
            rows << u"%1|%2|%3|%4|%5|%6|%7"_s.arg(st.text(0), st.text(1), st.text(2))
                        .arg(st.real(3))
                        .arg(st.real(4))
                        .arg(st.real(5))
                        .arg(st.real(6));
        // The query has no order, so the rows are sorted to make the result the same on both
        // engines.
        rows.sort();
        return rows;
    }
    // The agenda's enum value is the index into Agendas. The reference points into m_result, which
    // the next run writes again.
    const TVatCheckCounts& Counts(TVatCheckAgenda agenda) const { return m_result.Agendas[size_t(agenda)]; }

    // Both ends belong to the period: a document dated 1 April or 30 June is checked, one dated 31
    // March or 1 July is not.
    const QDate kFrom{2008, 4, 1};
    const QDate kTo{2008, 6, 30};
    std::unique_ptr<db::Database> m_general;
    std::unique_ptr<data::TBoFirma> m_firma;
    std::unique_ptr<documents::TdmC> m_documents;
    std::unique_ptr<db::WorkDatabase> m_work;
    StoppingRunner m_runner;
    TVatCheckResult m_result;
};

// Runs each TEST_P of the fixture once per engine. The test of the result texts is a plain TEST,
// as it needs no database.
PELORN_DATA_BOTH_ENGINES(VatChecks);

TEST_P(VatChecks, EachPassChecksTheDocumentsOfThePeriodAsItsAgendaSays)
{
    // Received invoices: on From and on To checked, a cancelled one, one
    // outside the period and one not processed for VAT are not.
    Invoice(u"FP"_s, u"1"_s, kFrom);
    Invoice(u"FP"_s, u"2"_s, kTo);
    Invoice(u"FP"_s, u"3"_s, kFrom, true);
    Invoice(u"FP"_s, u"4"_s, kTo.addDays(1));
    Invoice(u"FP"_s, u"5"_s, kFrom, false, false);
    // Receivables: the accounting copies of invoices are left to the
    // invoice passes.
    Receivable(u"1"_s, u"VF"_s, kFrom);
    Receivable(u"2"_s, u"PF"_s, kFrom);
    // The only one of the three receivables that the pass counts, since its agenda names no
    // invoice.
    Receivable(u"3"_s, QString(), kFrom);
    // Cash: the documents of the period (cash has no cancellation
    // condition) and the summary items of the period, whatever their
    // document's date.
    Cash(u"1"_s, kFrom);
    // Dated 31 March, so the document itself is not counted, while its item of 30 June below is.
    Cash(u"2"_s, kFrom.addDays(-1));
    CashItem(u"2"_s, 1, kTo);
    CashItem(u"2"_s, 2, kTo.addDays(1));
    BankItem(u"1"_s, 1, kTo);
    Internal(u"1"_s, kFrom);
    Run();
    // FP1 and FP2 out of the five invoices inserted.
    EXPECT_EQ(Counts(TVatCheckAgenda::PrijateFaktury).Records, 2);
    EXPECT_EQ(Counts(TVatCheckAgenda::VydaneFaktury).Records, 0);
    EXPECT_EQ(Counts(TVatCheckAgenda::PZ).Records, 1);
    // Cash document 1 and item 1 of document 2. Document 2 and its item of 1 July lie outside the
    // period.
    EXPECT_EQ(Counts(TVatCheckAgenda::Pokladna).Records, 2);
    EXPECT_EQ(Counts(TVatCheckAgenda::Banka).Records, 1);
    EXPECT_EQ(Counts(TVatCheckAgenda::IntDokl).Records, 1);
    EXPECT_FALSE(m_result.Interrupted);
    // Every message of the run is a row of its agenda, the bank's and the
    // internal document's with the partner's name of the address book.
    const int rows = m_work->database()
                         .scalar(db::SqlBuilder(u"select count(*) from "_s).ident(QString::fromLatin1(kMsgDphTable)))
                         .toInt();
    // Ties the counters to the table: a message counted but not stored, or stored but not counted,
    // would show here.
    EXPECT_EQ(rows, m_result.Errors + m_result.Warnings);
    EXPECT_TRUE(Messages(u"PF"_s).join(u'\n').contains(u"FP1|Faktura|"_s));
    EXPECT_FALSE(Messages(u"PF"_s).join(u'\n').contains(u"FP3|"_s));
    for (const QString& line : m_result.Protocol)
        if (line.startsWith(u"B\t"_s) || line.startsWith(u"ID\t"_s)) {
            EXPECT_TRUE(line.endsWith(u"Adresát s.r.o."_s)) << line.toStdString();
        }
}

// Three faulty items with three rates show where the amounts go: rate Z fills the z columns, S the
// s columns, and 0 only the base without tax.
TEST_P(VatChecks, AnInvoiceAndEachFaultyItemGiveBlocksOfTheirOwnWithTheirAmounts)
{
    Invoice(u"FV"_s, u"7"_s, kFrom);
    Item(u"FV"_s, u"7"_s, 1, u"Z"_s, 200, 38);
    Item(u"FV"_s, u"7"_s, 2, u"S"_s, 50, 4.5);
    Item(u"FV"_s, u"7"_s, 3, u"0"_s, 30, 0);
    // Not processed for VAT: not checked.
    Item(u"FV"_s, u"7"_s, 4, u"Z"_s, 999, 0, false);
    EXPECT_FALSE(Run());
    // The header and items 1 to 3; the fourth item is left out because it is not processed for
    // VAT.
    EXPECT_EQ(Counts(TVatCheckAgenda::VydaneFaktury).Records, 4);
    const QString missing =
        u"Položka není v ceníku nebo neexistuje sklad . Opravte položku, sklad nebo zadejte "
        u"položku do ceníku."_s;
    const QStringList rows = Messages(u"VF"_s);
    for (const QString& item :
         {u"FV7|Položka 1|Ch|200|38|0|0"_s, u"FV7|Položka 2|Ch|0|0|50|0"_s, u"FV7|Položka 3|Ch|0|0|0|30"_s})
        EXPECT_TRUE(rows.contains(item)) << item.toStdString() << "\n" << rows.join(u'\n').toStdString();
    EXPECT_FALSE(rows.join(u'\n').contains(u"Položka 4"_s));
    // One block per checked record with messages: a line of dashes, the
    // record, its messages.
    const QString protocol = m_result.Protocol.join(u'\n');
    EXPECT_TRUE(protocol.contains(u"VF\tFV7,\t1.4.2008,\tPoložka 2,\tAdresát\nChyba: "_s)) << protocol.toStdString();
    // Counts whole lines equal to the message, one for each of the three checked items.
    EXPECT_EQ(m_result.Protocol.count(u"Chyba: "_s + missing), 3);
    // At least three, as the invoice header may add a block with messages of its own.
    EXPECT_GE(m_result.Protocol.count(QString(60, u'-')), 3);
    EXPECT_GT(m_result.Errors, 0);
    bool alarm = false;
    EXPECT_TRUE(VatCheckResultText(m_result, &alarm)
                    .startsWith(u"Kontrolované záznamy prvotní evidence obsahují "
                                u"chyby."_s));
    EXPECT_TRUE(alarm);

    // The protocol file: the heading and every line, UTF-8 with CR LF.
    QFile file(m_result.ProtocolFile);
    // Opened without text mode, so the line ends arrive as they were written and CR LF can be
    // compared.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QFileInfo(file).fileName(), u"Kontroly DPH.txt"_s);
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(
        text.startsWith(u"Zpracování DPH, kontrola záznamů prvotní evidence\r\n"
                        u"Období zpracování DPH 1.4.2008 - 30.6.2008\r\n"_s));
    // The protocol in the result already holds the two heading lines, so the whole file is its
    // lines joined, with a line end after the last one too.
    EXPECT_EQ(text, m_result.Protocol.join(u"\r\n"_s) + u"\r\n"_s);
}

TEST_P(VatChecks, TablesAreWalkedWholeAndGetTheirFilterAndLinksBack)
{
    Invoice(u"FP"_s, u"1"_s, kFrom);
    Invoice(u"FP"_s, u"2"_s, kFrom);
    dataset::TTable& h = S().taPrijateFaktH;
    if (!h.Active())
        h.Open();
    // This filter shows only one of the two invoices. A count of 2 after the run therefore proves
    // that it was off during the walk.
    h.SetFilter(u"DoklSCislo = '1'"_s);
    h.SetFiltered(true);
    dataset::TTable& bank = m_documents->taBankaP;
    if (!bank.Active())
        bank.Open();
    m_documents->LinkBankaItems();
    dataset::TDataSource* bankSource = bank.MasterSource();
    // Without a link to begin with, comparing it after the run would prove nothing.
    ASSERT_NE(bankSource, nullptr);
    Run();
    EXPECT_EQ(Counts(TVatCheckAgenda::PrijateFaktury).Records, 2);
    EXPECT_TRUE(h.Filtered());
    EXPECT_EQ(h.Filter(), u"DoklSCislo = '1'"_s);
    EXPECT_EQ(bank.MasterSource(), bankSource);
    EXPECT_FALSE(h.ControlsDisabled());
    EXPECT_FALSE(bank.ControlsDisabled());
    // The items' table must be linked to its header again, or it would show the items of all
    // invoices.
    EXPECT_EQ(S().taPrijateFaktP.MasterSource(), &S().dsPrijateFaktH);
}

// The stop comes before the second of three bank items: one record stays counted, the bank still
// reports its end, and the internal documents are never started although one is waiting.
TEST_P(VatChecks, AStopInTheBankPassKeepsItsNumbersAndChecksNoInternalDocuments)
{
    BankItem(u"1"_s, 1, kFrom);
    BankItem(u"1"_s, 2, kFrom);
    BankItem(u"1"_s, 3, kFrom);
    Internal(u"1"_s, kFrom);
    m_runner.action = u"Bankovní výpisy"_s;
    m_runner.after = 1;
    std::vector<TVatCheckAgenda> finished;
    // The first callback of the observer stays empty; the second notes each pass as it finishes.
    const bool ok = Run({{}, [&](TVatCheckAgenda a, const TVatCheckCounts&) { finished.push_back(a); }});
    EXPECT_TRUE(m_result.Interrupted);
    EXPECT_EQ(Counts(TVatCheckAgenda::Banka).Records, 1);
    EXPECT_FALSE(Counts(TVatCheckAgenda::IntDokl).Run);
    EXPECT_EQ(Counts(TVatCheckAgenda::IntDokl).Records, 0);
    EXPECT_EQ(finished.back(), TVatCheckAgenda::Banka);
    // Received and issued invoices, receivables, cash and bank. A stopped pass reports as finished
    // too.
    EXPECT_EQ(finished.size(), 5u);
    // The return value tells whether there were errors, not whether the run reached its end.
    EXPECT_EQ(ok, m_result.Errors == 0);
    // Errors come before the interruption in the text, so the interruption can be expected only
    // when none were found.
    if (m_result.Errors == 0) {
        EXPECT_EQ(VatCheckResultText(m_result), u"Kontrola záznamů prvotní evidence byla přerušena."_s);
    }
}

TEST_P(VatChecks, ADatabaseErrorInterruptsTheRunAndTheTablesGetTheirViewBack)
{
    BankItem(u"1"_s, 1, kFrom);
    dataset::TTable& bank = m_documents->taBankaP;
    if (!bank.Active())
        bank.Open();
    m_documents->LinkBankaItems();
    // The view the table must have again after the error: this filter, its link and enabled
    // controls.
    bank.SetFilter(u"Klic = 1"_s);
    bank.SetFiltered(true);
    dataset::TDataSource* source = bank.MasterSource();
    m_runner.action = u"Bankovní výpisy"_s;
    m_runner.fail = true;
    // The engine's error must not leave the run as an exception; it comes back as Interrupted with
    // its message in FailureText.
    Run();
    EXPECT_TRUE(m_result.Interrupted);
    EXPECT_EQ(m_result.FailureText, u"Chyba databáze"_s);
    EXPECT_FALSE(Counts(TVatCheckAgenda::IntDokl).Run);
    EXPECT_EQ(bank.MasterSource(), source);
    EXPECT_TRUE(bank.Filtered());
    EXPECT_FALSE(bank.ControlsDisabled());
    EXPECT_FALSE(m_ledger->taSDph.ControlsDisabled());
}

TEST(VatCheckResult, TextsOfTheResult)
{
    struct Case {
        int errors, warnings;
        bool interrupted;
        QString text;
        bool alarm;
    };
    // Ordered by what wins: errors before an interruption, an interruption before warnings, then a
    // run without messages. The first case is interrupted and has a warning, yet gives the text
    // for errors.
    const std::vector<Case> cases = {
        {2, 1, true,
         u"Kontrolované záznamy prvotní evidence obsahují chyby.\nUkončete průvodce zpracováním DPH a chyby opravte."_s,
         true},
        {0, 3, true, u"Kontrola záznamů prvotní evidence byla přerušena."_s, true},
        {0, 1, false, u"Kontrolované záznamy prvotní evidence obsahují varování.\nMůžete pokračovat tlačítkem Další."_s,
         false},
        {0, 0, false, u"Kontrolované záznamy prvotní evidence jsou bez chyby.\nMůžete pokračovat tlačítkem Další."_s,
         false},
    };
    for (const Case& c : cases) {
        TVatCheckResult r;
        r.Errors = c.errors;
        r.Warnings = c.warnings;
        r.Interrupted = c.interrupted;
        // Starts as the opposite of what is expected, so a function that left it unset would fail.
        bool alarm = !c.alarm;
        EXPECT_EQ(VatCheckResultText(r, &alarm), c.text);
        EXPECT_EQ(alarm, c.alarm);
    }
}

TEST_P(VatChecks, AProtocolThatCannotBeWrittenIsReported)
{
    // The folders do not exist, so the file cannot be created there.
    const QString folder = m_dir.filePath(u"nenalezeno/dalsi"_s);
    data::test::RecordingMsgBoxes boxes;
    // The handler is global and boxes is local, so the previous one is put back right after the
    // run.
    TMsgBoxHandler* previous = SetMsgBoxHandler(&boxes);
    const bool ok = RunVatChecks(S(), *m_documents, kFrom, kTo, m_work->database(), folder, m_result);
    SetMsgBoxHandler(previous);
    // The failure is reported and leaves the result alone.
    EXPECT_TRUE(ok);
    EXPECT_EQ(m_result.ProtocolError, u"Chyba při zápisu do souboru "_s + folder + u"/Kontroly DPH.txt"_s);
    // Exactly one box, with the same text as the result holds.
    EXPECT_EQ(boxes.texts, QStringList({m_result.ProtocolError}));
}

}  // namespace
}  // namespace pelorn::forms_official
