/*
 * Tests the settling of receivables and payables through internal documents, the payment order and
 * the recurring copies. A test writes its records as plain rows, lines up answers for the message
 * boxes and the dialogs, runs a settlement and reads back documents, journal lines, paid amounts
 * and messages. The answers must be set before the call, because the settlement asks for them
 * while it runs. The settlements work on the fixture's tables and on its scripted dialogs, and
 * their failure hook belongs to the class, so the teardown has to clear it. Where a run is locked
 * out or broken off, the tests look for anything left half done.
 */
#include "documents/data/PaymentsTestSupport.h"
#include "documents/data/QCSettlements.h"

#include "platform/dataset/TQuery.h"
#include "platform/db/RecordLock.h"
#include "platform/db/Session.h"

namespace pelorn::documents {
namespace {

using namespace Qt::Literals::StringLiterals;

// Answers the settlements' dialogs as a user would and records what they showed.
class AnsweringUi : public TSettlementUi {
public:
    // Notes the question as "caption / agenda" and answers PP for the agenda PP, otherwise the
    // series set by the test. An empty series returns false, as a cancelled dialog would.
    bool SelectSeries(const QString& caption, const QString& agenda, QString& rada) override
    {
        seriesCaptions << caption + u" / "_s + agenda;
        rada = agenda == u"PP"_s ? u"PP"_s : series;
        return !rada.isEmpty();
    }
    void AskDate(const QString&, const QString& prompt, QDate& value) override
    {
        prompts << prompt;
        // Without a valid date the value passed in stays, so the settlement's own proposal stands.
        // A test that sets date overrides it.
        if (date.isValid())
            value = date;
    }
    bool AskDatePair(const QString& title, const QString&, const QString&, QDate& f, QDate& t) override
    {
        prompts << title;
        f = from;
        t = to;
        return true;
    }
    void AskInt(const QString&, const QString& prompt, int& value) override
    {
        prompts << prompt;
        value = limit;
    }
    // Runs the settlement's own query instead of making up a result, so a wrong column or
    // parameter shows here too. The row is chosen by its first column when pickDoklad is set,
    // otherwise by the index pick. Without a match the method returns false like a cancelled
    // dialog, and the rows it read stay in rows for the test to look at.
    bool SelectRecord(const QString& title, const TSettlementQuery& query, QVariantList& row) override
    {
        prompts << title;
        rows.clear();
        dataset::TQuery q;
        q.SetDatabase(database);
        q.SetSQL(query.SqlText);
        // The values are bound by name, so the order of the map does not matter and a text with an
        // apostrophe needs no quoting.
        for (auto it = query.Params.cbegin(); it != query.Params.cend(); ++it)
            q.ParamByName(it.key()).SetValue(it.value());
        q.Open();
        for (; !q.Eof(); q.Next()) {
            QVariantList values;
            for (int i = 0; i < q.FieldCount(); ++i)
                values << q.Fields(i)->Value();
            rows.push_back(values);
        }
        q.Close();
        for (int i = 0; i < static_cast<int>(rows.size()); ++i)
            if (pickDoklad.isEmpty() ? i == pick : rows[i].value(0).toString() == pickDoklad) {
                row = rows[i];
                return true;
            }
        return false;
    }
    void ShowProtocol(const QString&, const QString& text) override { shownProtocol = text; }
    void SetCaption(const QString& caption) override { captions << caption; }
    void ShowStatus(const QString&) override {}

    // Has to be set before SelectRecord runs, which the fixture does in SetUp. The pointer is
    // borrowed from the fixture and not owned here.
    db::Database* database = nullptr;
    QString series = u"ID"_s;
    QDate date, from{2008, 1, 1}, to{2008, 12, 31};
    // The answer to the question about the largest difference to settle. With 1 a difference of
    // 1.00 CZK is still taken and one of 1.01 is not.
    int limit = 1;
    int pick = 0;
    QString pickDoklad;  // when set, the row whose first column it is
    std::vector<QVariantList> rows;
    QStringList seriesCaptions, prompts, captions;
    QString shownProtocol;
};

// A double-entry company with the settlement accounts, a series of internal
// documents "ID", the euro and receivables and payables made by each test.
class Settlements : public test::PaymentsTest {
protected:
    void SetUp() override
    {
        PaymentsTest::SetUp();
        // The rows below need the tables of the base fixture, which may be missing when that was
        // skipped or failed.
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* ucet : {"568000", "668000", "563000", "663000", "395000", "321000", "324105", "343400"})
            Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"TypUctu"_s, u"PocetAU"_s}, {QString::fromLatin1(ucet), u"A"_s, 0});
        AddSeries(u"ID"_s, u"1"_s, u"ID"_s);
        AddSeries(u"PP"_s, u"1"_s, u"PP"_s);
        // Names and values pair up by position, eleven of each, so an entry added to one list
        // alone shifts the accounts after it. The accounts come back in the expected documents:
        // 568000 and 668000 for small differences, 563000 and 663000 for exchange differences,
        // 395000 between the two sides of an offset and 343300 for the VAT of an advance.
        SetFirma({u"UcetNedoplatkuNaklady"_s, u"UcetNedoplatkuVynosy"_s, u"UcetKurzRozNaklady"_s,
                  u"UcetKurzRozVynosy"_s, u"UcetVnitrniZuctovani"_s, u"UcetZalohyPrijate"_s, u"UcetZalohyPoskytnute"_s,
                  u"Filler1"_s, u"Filler2"_s, u"PouzitCiziMeny"_s, u"ImplKonSym"_s},
                 {u"568000"_s, u"668000"_s, u"563000"_s, u"663000"_s, u"395000"_s, u"324000"_s, u"314000"_s,
                  u"343300"_s, u"343400"_s, true, u"0308"_s});
        Insert(u"LMENY.DB"_s, {u"Mena"_s, u"Kurz"_s, u"Mnozstvi"_s}, {u"EUR"_s, 25.0, 1.0});
        m_firma->SetDatumOtevUcetKnih(QDate(2008, 1, 1));
        // The accounts and series above were written past these two tables, so both are read again
        // before the settlements look anything up in them.
        for (TFTable* t : {&m_ledger->taRozvrh, &m_ledger->taDoklRady})
            t->Refresh();
        m_ui.database = m_shared.get();
        m_settlements = std::make_unique<TPZSettlements>(*m_documents, m_ui);
        // A fixed day keeps the expected dates independent of the clock. The payment order test
        // sets another one, because it needs a weekend.
        m_settlements->Today = QDate(2008, 6, 30);
    }
    void TearDown() override
    {
        // The hook is static, so one left by a test that ended early would still throw in the next
        // test. The settlements are then released before the base fixture, since they were built
        // on its documents object.
        TPZSettlements::SetBeforeAdjustHook({});
        m_settlements.reset();
        PaymentsTest::TearDown();
    }
    // A receivable ("P") or payable ("V") of the partner ALFA dated 10 May 2008.
    struct Record {
        // The tests fill these members by position, so their order must not change: after the
        // first five come the currency, the total and the paid amount in home currency, the rate,
        // the type and the cancelled flag. A new member belongs at the end.
        QString rada, cislo, smer;
        double celkem = 0.0, uhrazeno = 0.0;
        QString mena = u"CZK"_s;
        // A negative amount means that the home figure equals the one in the record's currency, so
        // 100.40 and 100.0 alone store the same pair in both. A record in euros has to give its
        // own, such as 2600.0 for 100 EUR at the rate 26.
        double celkemVlastni = -1.0, uhrazVlastni = -1.0, kurz = 1.0;
        QString typ = u"F"_s;
        bool stornovano = false, uhrazenoVse = false;
        QDate kdyUcPripad{2008, 5, 10};
        QString firma = u"ALFA"_s;
    };
    void AddRecord(const Record& r)
    {
        // Fields and values pair up by position, 28 of each. The accounts follow the direction: a
        // receivable gets 311001/604000 and a payable 501000/321000, and the settlements clear
        // 311001 and 321000. Advances are stored as zero, so a test that needs another value
        // updates the row afterwards.
        Insert(u"CPZ.DB"_s, {u"DoklSRada"_s,    u"DoklSCislo"_s,    u"DokladS"_s,       u"Agenda"_s,
                             u"SmerPlatby"_s,   u"TypDokladu"_s,    u"Firma"_s,         u"Text"_s,
                             u"Celkem"_s,       u"CelkemVlastni"_s, u"Uhrazeno"_s,      u"UhrazVlastni"_s,
                             u"Zalohy"_s,       u"ZalohyVlastni"_s, u"UhrazenoDrive"_s, u"UhrazenoDriveVlastni"_s,
                             u"Mena"_s,         u"Kurz"_s,          u"KurzMn"_s,        u"UcetMD"_s,
                             u"UcetD"_s,        u"Stornovano"_s,    u"UhrazenoVse"_s,   u"KdyUcPripad"_s,
                             u"KdyVystaveno"_s, u"VarSym"_s,        u"BaUcet"_s,        u"KodBanky"_s},
               {r.rada,
                r.cislo,
                r.rada + r.cislo,
                u"PZ"_s,
                r.smer,
                r.typ,
                r.firma,
                u"Záznam "_s + r.cislo,
                r.celkem,
                r.celkemVlastni < 0 ? r.celkem : r.celkemVlastni,
                r.uhrazeno,
                r.uhrazVlastni < 0 ? r.uhrazeno : r.uhrazVlastni,
                0.0,
                0.0,
                0.0,
                0.0,
                r.mena,
                r.kurz,
                1,
                r.smer == u"P"_s ? u"311001"_s : u"501000"_s,
                r.smer == u"P"_s ? u"604000"_s : u"321000"_s,
                r.stornovano,
                r.uhrazenoVse,
                r.kdyUcPripad,
                r.kdyUcPripad,
                u"2008"_s + r.cislo,
                u"35-1234"_s,
                u"0100"_s});
    }
    double Field(const QString& rada, const QString& cislo, const QString& field) { return Paid(cislo, field, rada); }
    // The internal documents made: "paid document amount debit/credit direction".
    QStringList Documents()
    {
        // An empty column keeps its place in the text, and the expected strings must copy that: a
        // document without DokladS and without direction reads " 2100.00 324000/343300  A", with
        // one space in front and two before the last letter. Only the series ID is read, so
        // internal documents that a test inserts under IX or IS do not show up.
        QStringList out;
        db::Statement st = m_shared->prepare(
            u"select \"DokladS\", \"CastkaVlastni\", \"UcetMD\", \"UcetD\", \"SmerPlatby\", \"Uctovano\" from %1 "
            "where \"DoklRada\" = 'ID' order by \"DoklCislo\""_s.arg(
                db::quoteIdentifier(m_shared->requireTable(u"CINTDOKL.DB"_s))));
        while (st.next())
            out << u"%1 %2 %3/%4 %5 %6"_s.arg(st.text(0))
                       .arg(st.real(1), 0, 'f', 2)
                       .arg(st.text(2), st.text(3), st.text(4), st.text(5));
        return out;
    }
    int JournalLinesOfInternalDocuments() { return Rows(u"CDENIK.DB"_s, u"\"DoklRada\" = ?"_s, {u"ID"_s}); }

    // Declared before the settlements, which are built on it, so that it is destroyed after them.
    AnsweringUi m_ui;
    std::unique_ptr<TPZSettlements> m_settlements;
};

// --- payment differences ----------------------------------------------------------------------

TEST_P(Settlements, PaymentDifferencesSettleRemaindersWithinTheLimit)
{
    struct Case {
        const char* cislo;
        Record record;
        const char* document;  // empty: not settled
        double uhrazeno, uhrazVlastni;
    };
    // Paid in full in euros, but 2635.20 CZK came in against 2600.00. The 35.20 is an exchange
    // difference and is expected on 663000, although it is far above the limit of 1. The record is
    // of type P and carries the cancelled flag, and it is expected to be settled all the same.
    Record foreign{u"FV"_s, u"14"_s, u"P"_s, 100.0, 100.0, u"EUR"_s, 2600.0, 2635.20, 26.0, u"P"_s, true};
    // Short by the same 0.40 as FV10, but dated one day before the period given by the dialog, so
    // it has to stay open.
    Record outside{u"FV"_s, u"15"_s, u"P"_s, 100.40, 100.0};
    outside.kdyUcPripad = QDate(2007, 12, 31);
    // The limit includes its edge: FV11 is 1.00 over and is settled, FV12 is 1.01 short and is
    // not. Too little received and too much paid out both go to the cost account 568000, too much
    // received goes to 668000. Afterwards the paid amount equals the total: FV10 rises from 100.00
    // to 100.40 and FV11 falls from 101.00 to 100.00.
    const Case cases[] = {
        {"10", {u"FV"_s, u"10"_s, u"P"_s, 100.40, 100.0}, "FV10 0.40 568000/311001 P A", 100.40, 100.40},
        {"11", {u"FV"_s, u"11"_s, u"P"_s, 100.0, 101.0}, "FV11 1.00 311001/668000 V A", 100.0, 100.0},
        {"12", {u"FV"_s, u"12"_s, u"P"_s, 101.01, 100.0}, "", 100.0, 100.0},
        {"13", {u"FV"_s, u"13"_s, u"P"_s, 100.01, 100.0}, "FV13 0.01 568000/311001 P A", 100.01, 100.01},
        {"14", foreign, "FV14 35.20 311001/663000 V A", 100.0, 2600.0},
        {"15", outside, "", 100.0, 100.0},
        {"16", {u"FP"_s, u"16"_s, u"V"_s, 50.0, 50.60}, "FP16 0.60 568000/321000 P A", 50.0, 50.0},
    };
    for (const Case& c : cases)
        AddRecord(c.record);
    // The second answer belongs to the question whether to show the protocol.
    m_answers.answers = {IDYES, IDNO};
    // Seven records less FV12, which is over the limit, and FV15, which is outside the period.
    EXPECT_EQ(m_settlements->SettlePaymentDifferences(), 5);
    const QStringList documents = Documents();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cislo);
        const QString rada = c.record.rada;
        const QString cislo = QString::fromLatin1(c.cislo);
        // In the check for a missing document the space after the number closes it, so a record is
        // not taken for another whose number begins with the same digits.
        if (*c.document)
            EXPECT_TRUE(documents.contains(QString::fromLatin1(c.document))) << documents.join(u'|').toStdString();
        else
            EXPECT_FALSE(documents.join(u'|').contains(rada + cislo + u' '));
        EXPECT_DOUBLE_EQ(Field(rada, cislo, u"Uhrazeno"_s), c.uhrazeno);
        EXPECT_DOUBLE_EQ(Field(rada, cislo, u"UhrazVlastni"_s), c.uhrazVlastni);
    }
    EXPECT_EQ(documents.size(), 5);
    EXPECT_EQ(JournalLinesOfInternalDocuments(), 5);
    EXPECT_EQ(m_settlements->Protocol().last(), u"Zúčtováno 5 záznamů haléřového vyrovnání a kurzových rozdílů"_s);
    // FV10 was inserted first and is still expected to get ID2, so the numbers do not follow the
    // order of insertion.
    EXPECT_TRUE(m_settlements->Protocol().contains(u"Úhrada dokladu FV10 byla dorovnána dokladem ID2"_s));
    EXPECT_TRUE(m_ui.seriesCaptions.contains(u"interních dokladů pro zúčtování rozdílů plateb / ID"_s));
    EXPECT_TRUE(
        m_ui.prompts.contains(u"Maximální nedoplatek nebo přeplatek, který se má automaticky zúčtovat (CZK)"_s));
    // The caption named the running operation and came back.
    EXPECT_TRUE(m_ui.captions.contains(u"Haléřové vyrovnání"_s));
    EXPECT_TRUE(m_ui.captions.contains(u"Kurzový rozdíl"_s));
    EXPECT_EQ(m_ui.captions.last(), m_ledger->PZCaption());

    // A second run finds nothing: the footer and the viewing question still appear.
    m_answers.texts.clear();
    // This time the protocol is asked for, which fills shownProtocol for the last check.
    m_answers.answers = {IDYES, IDYES};
    EXPECT_EQ(m_settlements->SettlePaymentDifferences(), 0);
    EXPECT_EQ(m_settlements->Protocol().last(), u"Nenalezen žádný rozdíl platby ani kurzový rozdíl ke zúčtování."_s);
    EXPECT_EQ(m_answers.texts.last(),
              u"Haléřové vyrovnání a kurzové rozdíly byly zúčtovány v interních dokladech, "
              "řada ID. Zobrazit protokol o zúčtování?"_s);
    EXPECT_TRUE(m_ui.shownProtocol.endsWith(u"Nenalezen žádný rozdíl platby ani kurzový rozdíl ke zúčtování."_s));
}

TEST_P(Settlements, LockedOrFailingRecordWritesAndCountsNothing)
{
    AddRecord({u"FV"_s, u"10"_s, u"P"_s, 100.40, 100.0});
    {
        db::RecordLocks::ensureLockTable(*m_shared);
        db::Session& session = m_shared->session() ? *m_shared->session() : db::Session::defaultSession();
        // The locks need an owner on the session, and that is the database's own session or, if it
        // has none, the default one. Only with an owner set is recordLocks expected to be there.
        session.setRecordLockOwner({u"Já"_s, u"S1"_s, 1});
        // Clears the owner when the test leaves this block, also through the return of a failed
        // ASSERT. The default session outlives the test, and an owner left on it would reach the
        // tests that follow.
        struct EndLocks {
            db::Session& session;
            ~EndLocks() { session.clearRecordLockOwner(); }
        } endLocks{session};
        ASSERT_NE(m_shared->recordLocks(), nullptr);
        {
            // Plays a second station with its own owner. The inner block ends its life before the
            // first station's locks are dropped and before the later runs, which need FV10 to be
            // free.
            db::RecordLocks other(*m_shared, {u"Novák"_s, u"S2"_s, 2});
            // The key is the series and the number joined by a tab, the same form as the keys of
            // the collected payments.
            other.acquire(m_shared->requireTable(u"CPZ.DB"_s), u"FV\t10"_s);
            m_answers.answers = {IDYES, IDNO};
            EXPECT_EQ(m_settlements->SettlePaymentDifferences(), 0);
            EXPECT_TRUE(m_settlements->Protocol().contains(
                u"U dokladu FV10 se vyskytla chyba blokování záznamu uživatelem Novák. Zúčtování nebylo provedeno."_s))
                << m_settlements->Protocol().join(u'\n').toStdString();
            EXPECT_TRUE(Documents().isEmpty());
            EXPECT_EQ(JournalLinesOfInternalDocuments(), 0);
            EXPECT_DOUBLE_EQ(Field(u"FV"_s, u"10"_s, u"UhrazVlastni"_s), 100.0);
        }
        m_shared->dropRecordLocks();
    }
    // A failure between the document and the adjustment leaves neither.
    TPZSettlements::SetBeforeAdjustHook([] { throw std::runtime_error("přerušeno"); });
    m_answers.answers = {IDYES, IDNO};
    EXPECT_EQ(m_settlements->SettlePaymentDifferences(), 0);
    EXPECT_TRUE(
        m_settlements->Protocol().contains(u"U dokladu FV10 se vyskytla chyba přerušeno. Zúčtování neprovedeno."_s));
    EXPECT_TRUE(Documents().isEmpty());
    EXPECT_EQ(JournalLinesOfInternalDocuments(), 0);
    // The document was made before the hook threw, so its number has to be handed back as well; a
    // series left at 2 would have a gap.
    EXPECT_DOUBLE_EQ(Series(u"PristiCislo"_s, u"ID"_s), 1.0);
    EXPECT_DOUBLE_EQ(Field(u"FV"_s, u"10"_s, u"UhrazVlastni"_s), 100.0);
    // The next run settles the record once.
    TPZSettlements::SetBeforeAdjustHook({});
    m_answers.answers = {IDYES, IDNO};
    EXPECT_EQ(m_settlements->SettlePaymentDifferences(), 1);
    // The repeat finds 100.40 paid of 100.40, so the difference must not be booked a second time.
    m_answers.answers = {IDYES, IDNO};
    EXPECT_EQ(m_settlements->SettlePaymentDifferences(), 0);
    EXPECT_EQ(Documents(), QStringList{u"FV10 0.40 568000/311001 P A"_s});
    EXPECT_DOUBLE_EQ(Field(u"FV"_s, u"10"_s, u"UhrazVlastni"_s), 100.40);
    EXPECT_EQ(Scalar(u"select \"StavUhrad\" from %1 where \"DoklSCislo\" = ?"_s.arg(
                         db::quoteIdentifier(m_shared->requireTable(u"CPZ.DB"_s))),
                     {u"10"_s})
                  .toString(),
              u"U"_s);
}

// --- mutual offset ----------------------------------------------------------------------------

TEST_P(Settlements, MutualOffsetOfReceivableAndPayable)
{
    AddRecord({u"FV"_s, u"20"_s, u"P"_s, 1000.0, 0.0});
    AddRecord({u"FP"_s, u"20"_s, u"V"_s, 400.0, 0.0});
    // Differs from Today on purpose of the last check: the document has to carry the date given in
    // the dialog and not the proposed one.
    m_ui.date = QDate(2008, 6, 15);
    m_answers.answers = {IDYES, IDNO};
    // The smaller side decides the amount. Of the receivable's 1000 only 400 is covered and 600
    // stays open, while the payable is closed. Each record gets its own document, and the two meet
    // on 395000, once as debit and once as credit, so that account ends at zero.
    EXPECT_EQ(m_settlements->SettleMutualOffset({{u"FV"_s, u"20"_s}, {u"FP"_s, u"20"_s}}), 2);
    EXPECT_EQ(Documents(), (QStringList{u"FV20 400.00 395000/311001 P A"_s, u"FP20 400.00 321000/395000 V A"_s}));
    EXPECT_DOUBLE_EQ(Field(u"FV"_s, u"20"_s, u"UhrazVlastni"_s), 400.0);
    EXPECT_DOUBLE_EQ(Field(u"FV"_s, u"20"_s, u"Uhrazeno"_s), 400.0);
    EXPECT_DOUBLE_EQ(Field(u"FP"_s, u"20"_s, u"Uhrazeno"_s), 400.0);
    EXPECT_EQ(JournalLinesOfInternalDocuments(), 2);
    EXPECT_EQ(m_settlements->Protocol().last(), u"Zúčtováno 2 záznamů"_s);
    // The series dialog names the offset.
    EXPECT_EQ(m_ui.seriesCaptions, QStringList{u"interních dokladů pro zúčtování vzájemného zápočtu / ID"_s});
    EXPECT_TRUE(m_ui.captions.contains(u"Vzáj. zápočet s dokladem FP20"_s));
    EXPECT_EQ(Scalar(u"select \"KdyUcPripad\" from %1 where \"DokladS\" = ?"_s.arg(
                         db::quoteIdentifier(m_shared->requireTable(u"CINTDOKL.DB"_s))),
                     {u"FV20"_s})
                  .toDate(),
              QDate(2008, 6, 15));
}

TEST_P(Settlements, MutualOffsetRefusals)
{
    // Used twice: first as one of two receivables, which is refused, and at the end as the
    // proforma invoice in an offset that goes through for the other side alone.
    Record proforma{u"FV"_s, u"21"_s, u"P"_s, 1000.0, 0.0};
    proforma.typ = u"P"_s;
    AddRecord(proforma);
    AddRecord({u"FP"_s, u"21"_s, u"V"_s, 400.0, 0.0});
    // After the currency come the home total, the home paid amount and the rate: 100 EUR at 25
    // make 2500 CZK.
    Record euro{u"FV"_s, u"22"_s, u"P"_s, 100.0, 0.0, u"EUR"_s, 2500.0, 0.0, 25.0};
    AddRecord(euro);
    AddRecord({u"FV"_s, u"23"_s, u"P"_s, 300.0, 0.0});
    Record other{u"FP"_s, u"24"_s, u"V"_s, 300.0, 0.0};
    other.firma = u"BETA"_s;
    AddRecord(other);
    const QString twoMarks =
        u"Nejsou označené dva záznamy. Pro zúčtování vzájemného zápočtu označte klávesou F8 dva záznamy, které chcete "
        "proti sobě započíst. Pokud máte označeno více záznamů, můžete označení zrušit klávesou Shift+F8."_s;
    const QString foreign =
        u"Vybrané záznamy jsou v jiné měně, než je vlastní měna. Vzájemně započítat lze pouze "
        "pohledávky a závazky ve vlastní měně. Zápočet neproveden."_s;
    // A refusal has three signs, and all of them are checked: a count of 0, the reason as the last
    // message and no document in the series.
    struct Case {
        const char* name;
        std::vector<TPZKey> marked;
        QString message;
    };
    // FV23 belongs to ALFA and FP24 to BETA, so that pair fails on the partner, while FV23 and
    // FV21 fail because both are receivables. FV22 with FP21 would suit in direction and partner
    // and fails on the euros alone.
    const Case cases[] = {
        {"one mark", {{u"FV"_s, u"23"_s}}, twoMarks},
        {"two receivables", {{u"FV"_s, u"23"_s}, {u"FV"_s, u"21"_s}}, TPZSettlements::OffsetPartiesText()},
        {"two partners", {{u"FV"_s, u"23"_s}, {u"FP"_s, u"24"_s}}, TPZSettlements::OffsetPartiesText()},
        {"foreign currency", {{u"FV"_s, u"22"_s}, {u"FP"_s, u"21"_s}}, foreign},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so that the message of the case before cannot satisfy the check.
        m_answers.texts.clear();
        m_answers.answers = {IDYES};
        EXPECT_EQ(m_settlements->SettleMutualOffset(c.marked), 0);
        ASSERT_FALSE(m_answers.texts.isEmpty());
        EXPECT_EQ(m_answers.texts.last(), c.message);
        EXPECT_TRUE(Documents().isEmpty());
    }
    // With a proforma invoice one document, the footer and the question.
    m_answers.texts.clear();
    m_answers.answers = {IDYES, IDNO};
    // The proforma invoice gets no document, and the payable gets one over 400, the smaller of
    // 1000 and 400. A count of 1 instead of 2 brings the footer that asks for a check by hand,
    // while the run still ends with its usual question.
    EXPECT_EQ(m_settlements->SettleMutualOffset({{u"FV"_s, u"21"_s}, {u"FP"_s, u"21"_s}}), 1);
    EXPECT_EQ(Documents(), QStringList{u"FP21 400.00 321000/395000 V A"_s});
    EXPECT_EQ(m_settlements->Protocol().last(),
              u"Nebyly zúčtovány dva záznamy. Zkontrolujte zúčtování a proveďte "
              "další zúčtování ručně."_s);
    EXPECT_EQ(m_answers.texts.last(),
              u"Vzájemný zápočet byl zúčtován v interních dokladech, řada ID. Zobrazit protokol o zúčtování?"_s);
}

// --- advances ---------------------------------------------------------------------------------

TEST_P(Settlements, AdvanceWithoutVatTakesTheAccountOfTheJournalLine)
{
    struct Case {
        const char* name;
        const char* smer;
        const char* lineMD;
        const char* lineD;
        const char* expected;  // the document's debit/credit
    };
    // For a receivable the advance stands on the credit side of the paying line, so 221000/324105
    // gives a document 324105/311001, with the record's debit account as the credit. For a payable
    // it is the other way round: the line's debit 314000 becomes the credit against the record's
    // 321000. A line account of three characters comes out as 324000.
    const Case cases[] = {
        {"analytic of the line", "P", "221000", "324105", "324105/311001"},
        {"three characters", "P", "221000", "324", "324000/311001"},
        {"payable", "V", "314000", "221000", "321000/314000"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts the cases and with them the documents made. The records are numbered 31 to 33,
        // and the third case has to report ID3.
        ++n;
        const QString cislo = QString::number(30 + n);
        const QString smer = QString::fromLatin1(c.smer);
        AddRecord({smer == u"P"_s ? u"FV"_s : u"FP"_s, cislo, smer, 1000.0, 0.0});
        // The paying document and its journal line are tied by series and number, and the 250
        // stands in the line alone. Both are dated 2004, well before the company's period of 2008,
        // and the line is expected to be offered nevertheless.
        Insert(u"CPOKL.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyUcPripad"_s},
               {u"PK"_s, cislo, u"PK"_s + cislo, QDate(2004, 3, 1)});
        Insert(u"CDENIK.DB"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"Doklad"_s, u"KdyUcPripad"_s, u"Text"_s,
                u"UcetMD"_s, u"UcetD"_s, u"Celkem"_s, u"Firma"_s, u"Agenda"_s},
               {u"PK"_s, cislo, 0, 1, u"PK"_s + cislo, QDate(2004, 3, 1), u"Záloha"_s, QString::fromLatin1(c.lineMD),
                QString::fromLatin1(c.lineD), 250.0, u"ALFA"_s, u"P"_s});
        m_answers.texts.clear();
        m_ui.pickDoklad = u"PK"_s + cislo;
        const QString dokladS = (smer == u"P"_s ? u"FV"_s : u"FP"_s) + cislo;
        ASSERT_TRUE(m_settlements->SettleAdvanceWithoutVat({dokladS.left(2), cislo}))
            << m_answers.texts.join(u'\n').toStdString();
        // The document has no DokladS, hence the space in front. Comparing only the beginning
        // leaves the direction and the posting mark out of this check.
        EXPECT_TRUE(Documents().last().startsWith(u" 250.00 "_s + QString::fromLatin1(c.expected)))
            << Documents().last().toStdString();
        EXPECT_EQ(m_answers.texts.last(), u"Záloha PK%1 byla zúčtována dokladem ID%2"_s.arg(cislo).arg(n));
        // The paying document and its line carry the pairing mark; the line is no longer offered.
        EXPECT_EQ(Scalar(u"select \"ParZnak\" from %1 where \"DoklCislo\" = ?"_s.arg(
                             db::quoteIdentifier(m_shared->requireTable(u"CPOKL.DB"_s))),
                         {cislo})
                      .toString(),
                  dokladS);
        // The line is no longer offered, so the dialog finds no row for pickDoklad and the
        // settlement ends without a document. The rows read by this second call are then searched
        // for the settled one.
        EXPECT_FALSE(m_settlements->SettleAdvanceWithoutVat({dokladS.left(2), cislo}));
        for (const QVariantList& row : m_ui.rows)
            EXPECT_NE(row.value(0).toString(), u"PK"_s + cislo);
    }
    // A payable without its credit account is refused; nothing is written.
    Record noAccount{u"FP"_s, u"40"_s, u"V"_s, 1000.0, 0.0};
    AddRecord(noAccount);
    // AddRecord gives a payable the account 321000, so it can be emptied only after the row
    // exists.
    Execute(u"update %1 set \"UcetD\" = '' where \"DoklSCislo\" = '40'"_s.arg(
                db::quoteIdentifier(m_shared->requireTable(u"CPZ.DB"_s))),
            {});
    Insert(u"CDENIK.DB"_s,
           {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"Doklad"_s, u"KdyUcPripad"_s, u"UcetMD"_s,
            u"UcetD"_s, u"Celkem"_s, u"Agenda"_s},
           {u"PK"_s, u"40"_s, 0, 1, u"PK40"_s, QDate(2004, 3, 1), u"314000"_s, u"221000"_s, 100.0, u"P"_s});
    // The documents of the three cases are still there, so the refusal is judged by their number
    // staying the same.
    const int before = static_cast<int>(Documents().size());
    m_ui.pickDoklad = u"PK40"_s;
    EXPECT_FALSE(m_settlements->SettleAdvanceWithoutVat({u"FP"_s, u"40"_s}));
    EXPECT_EQ(m_answers.texts.last(),
              u"V aktuálním záznamu pohledávek a závazků není vyplněn účet. Zadejte nejprve "
              "účty nebo záznam zaúčtujte."_s);
    EXPECT_EQ(Documents().size(), before);
}

TEST_P(Settlements, AdvanceWithVatMakesBothDocumentsOrNeither)
{
    AddRecord({u"FV"_s, u"50"_s, u"P"_s, 30000.0, 0.0});
    // An advance of 12100 with 2100 of VAT in it. It has no journal line, because this settlement
    // takes its amounts from the cash document. pickDoklad is empty here, so the first row offered
    // is chosen.
    Insert(u"CPOKL.DB"_s,
           {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyUcPripad"_s, u"Text"_s, u"UcetMD"_s, u"UcetD"_s,
            u"CastkaVlastni"_s, u"DPHz"_s, u"DPHs"_s, u"Firma"_s},
           {u"PK"_s, u"50"_s, u"PK50"_s, QDate(2008, 2, 1), u"Záloha"_s, u"211000"_s, u"324000"_s, 12100.0, 2100.0, 0.0,
            u"ALFA"_s});
    // Without the VAT account nothing is written and the message says why.
    SetFirma({u"Filler1"_s}, {QString()});
    // The base document does not use the missing account, yet it must not remain either: one
    // document without the other would clear only a part of the advance.
    EXPECT_FALSE(m_settlements->SettleAdvanceWithVat({u"FV"_s, u"50"_s}));
    EXPECT_EQ(m_answers.texts.last(),
              u"Při zúčtování zálohy FV50 se vyskytla chyba Neexistující nebo nezadaný účet . "
              "Zúčtování nebylo provedeno."_s);
    EXPECT_TRUE(Documents().isEmpty());
    EXPECT_EQ(JournalLinesOfInternalDocuments(), 0);
    EXPECT_TRUE(Scalar(u"select \"ParZnak\" from %1 where \"DoklCislo\" = '50'"_s.arg(
                           db::quoteIdentifier(m_shared->requireTable(u"CPOKL.DB"_s))),
                       {})
                    .toString()
                    .isEmpty());
    // With it: a base document of 10 000 and a VAT document of 2 100.
    SetFirma({u"Filler1"_s}, {u"343300"_s});
    ASSERT_TRUE(m_settlements->SettleAdvanceWithVat({u"FV"_s, u"50"_s})) << m_answers.texts.join(u'\n').toStdString();
    // The base is 12100 less 2100. Both documents debit the advance account 324000, which is
    // cleared by the full 12100, and they credit 604000 and 343300.
    EXPECT_EQ(Documents(), (QStringList{u" 10000.00 324000/604000  A"_s, u" 2100.00 324000/343300  A"_s}));
    // ID1 shows that the failed attempt before used up no number.
    EXPECT_EQ(m_answers.texts.last(), u"Záloha PK50 byla zúčtována dokladem ID1, ID2"_s);
    EXPECT_EQ(Scalar(u"select \"ParZnak\" from %1 where \"DoklCislo\" = '50'"_s.arg(
                         db::quoteIdentifier(m_shared->requireTable(u"CPOKL.DB"_s))),
                     {})
                  .toString(),
              u"FV50"_s);
}

// Another station holds the paying document: the settlement stays; the
// pairing tells, once the settlement's unit has ended, that its mark is to
// be set by hand, and the success follows.
TEST_P(Settlements, AdvanceStaysWhenThePairingMarkCannotBeWritten)
{
    struct Case {
        const char* name;
        bool withVat;
        const char* cislo;
        QStringList documents;  // the internal documents the settlement makes
    };
    const Case cases[] = {
        {"without VAT", false, "61", {u" 250.00 324105/311001  A"_s}},
        {"with VAT", true, "62", {u" 10000.00 324000/604000  A"_s, u" 2100.00 324000/343300  A"_s}},
    };
    db::RecordLocks::ensureLockTable(*m_shared);
    db::Session& session = m_shared->session() ? *m_shared->session() : db::Session::defaultSession();
    session.setRecordLockOwner({u"Já"_s, u"S1"_s, 1});
    struct EndLocks {
        db::Session& session;
        ~EndLocks() { session.clearRecordLockOwner(); }
    } endLocks{session};
    ASSERT_NE(m_shared->recordLocks(), nullptr);
    // With a database to watch, the message boxes note in depths whether a unit was still open on
    // it when a text appeared; 0 means none.
    m_answers.watched = m_shared.get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString cislo = QString::fromLatin1(c.cislo);
        const QString paying = u"PK"_s + cislo;
        AddRecord({u"FV"_s, cislo, u"P"_s, 30000.0, 0.0});
        Insert(u"CPOKL.DB"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyUcPripad"_s, u"Text"_s, u"UcetMD"_s, u"UcetD"_s,
                u"CastkaVlastni"_s, u"DPHz"_s, u"DPHs"_s, u"Firma"_s},
               {u"PK"_s, cislo, paying, QDate(2008, 2, 1), u"Záloha"_s, u"211000"_s, u"324000"_s, 12100.0, 2100.0, 0.0,
                u"ALFA"_s});
        // Both cases get this line over 250 as well as the cash document over 12100. The way of
        // settling decides which of the two is used, and so the amounts expected.
        Insert(u"CDENIK.DB"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"Doklad"_s, u"KdyUcPripad"_s, u"Text"_s,
                u"UcetMD"_s, u"UcetD"_s, u"Celkem"_s, u"Firma"_s, u"Agenda"_s},
               {u"PK"_s, cislo, 0, 1, paying, QDate(2008, 2, 1), u"Záloha"_s, u"221000"_s, u"324105"_s, 250.0,
                u"ALFA"_s, u"P"_s});
        // The document of the first case is still there, so the second case is judged by what
        // comes after it, and its two documents are expected as ID2 and ID3.
        const QStringList before = Documents();
        m_answers.texts.clear();
        m_answers.depths.clear();
        m_ui.pickDoklad = paying;
        // Made inside the loop, so that the other station ends with its case and the next one
        // starts with its own.
        db::RecordLocks other(*m_shared, {u"Novák"_s, u"S2"_s, 2});
        other.acquire(m_shared->requireTable(u"CPOKL.DB"_s), u"PK\t"_s + cislo);
        const TPZKey key{u"FV"_s, cislo};
        ASSERT_TRUE(c.withVat ? m_settlements->SettleAdvanceWithVat(key) : m_settlements->SettleAdvanceWithoutVat(key))
            << m_answers.texts.join(u'\n').toStdString();
        EXPECT_EQ(Documents().mid(before.size()), c.documents);
        const QString made = c.withVat ? u"ID%1, ID%2"_s.arg(before.size() + 1).arg(before.size() + 2)
                                       : u"ID%1"_s.arg(before.size() + 1);
        EXPECT_EQ(m_answers.texts,
                  (QStringList{u"Párovací znak dokladu %1 se nepodařilo nastavit (Záznam uzamčen uživatelem Novák.). "
                               "Nastavte párovací znak ručně."_s.arg(paying),
                               u"Záloha %1 byla zúčtována dokladem %2"_s.arg(paying, made)}));
        // Both boxes have to come at depth 0. A box that waits for the user inside an open unit
        // would hold up the other stations for as long as it stays on the screen.
        EXPECT_EQ(m_answers.depths, (QList<int>{0, 0}));
        EXPECT_TRUE(Scalar(u"select \"ParZnak\" from %1 where \"DoklCislo\" = ?"_s.arg(
                               db::quoteIdentifier(m_shared->requireTable(u"CPOKL.DB"_s))),
                           {cislo})
                        .toString()
                        .isEmpty());
    }
    // The watch ends here, so that boxes shown later no longer look at this database.
    m_answers.watched = nullptr;
    m_shared->dropRecordLocks();
}

// An error text that ends in a full stop stands in the settlements' own
// sentences without a second one.
TEST_P(Settlements, AnErrorTextEndingInAFullStopEndsTheSentenceOnce)
{
    // This text brings its own full stop, unlike the "přerušeno" used in the other tests, after
    // which the settlement has to add one. In both cases a single stop must stand before the
    // closing sentence.
    TPZSettlements::SetBeforeAdjustHook([] { throw std::runtime_error("Záznam uzamčen uživatelem Novák."); });
    AddRecord({u"FV"_s, u"10"_s, u"P"_s, 100.40, 100.0});
    m_answers.answers = {IDYES, IDNO};
    EXPECT_EQ(m_settlements->SettlePaymentDifferences(), 0);
    EXPECT_TRUE(m_settlements->Protocol().contains(
        u"U dokladu FV10 se vyskytla chyba Záznam uzamčen uživatelem Novák. Zúčtování neprovedeno."_s))
        << m_settlements->Protocol().join(u'\n').toStdString();
    // The hook is still set, so the settlement of an advance fails with the same text and has to
    // fit it into a sentence of its own.
    AddRecord({u"FV"_s, u"50"_s, u"P"_s, 30000.0, 0.0});
    Insert(u"CPOKL.DB"_s,
           {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyUcPripad"_s, u"Text"_s, u"UcetMD"_s, u"UcetD"_s,
            u"CastkaVlastni"_s, u"DPHz"_s, u"DPHs"_s, u"Firma"_s},
           {u"PK"_s, u"50"_s, u"PK50"_s, QDate(2008, 2, 1), u"Záloha"_s, u"211000"_s, u"324000"_s, 12100.0, 2100.0, 0.0,
            u"ALFA"_s});
    EXPECT_FALSE(m_settlements->SettleAdvanceWithVat({u"FV"_s, u"50"_s}));
    EXPECT_EQ(m_answers.texts.last(),
              u"Při zúčtování zálohy FV50 se vyskytla chyba Záznam uzamčen uživatelem Novák. "
              "Zúčtování nebylo provedeno."_s);
    EXPECT_TRUE(Documents().isEmpty());
}

// --- revaluation at the balance-sheet date ----------------------------------------------------

TEST_P(Settlements, RevaluationAtTheBalanceSheetDate)
{
    // The rate of the balance-sheet date lies below the 26 at which the records to be revalued
    // were entered: 1000 EUR falls from 26000 to 25500 CZK.
    Insert(u"LMENYKURZY.DB"_s, {u"Mena"_s, u"Datum"_s, u"Kurz"_s}, {u"EUR"_s, QDate(2008, 12, 31), 25.5});
    const auto euro = [](const QString& rada, const QString& cislo, const QString& smer, double kurz) {
        return Record{rada, cislo, smer, 1000.0, 0.0, u"EUR"_s, 1000.0 * kurz, 0.0, kurz};
    };
    AddRecord(euro(u"FV"_s, u"60"_s, u"P"_s, 26.0));
    AddRecord(euro(u"FP"_s, u"60"_s, u"V"_s, 26.0));
    AddRecord(euro(u"FV"_s, u"61"_s, u"P"_s, 26.0));
    AddRecord(euro(u"FV"_s, u"62"_s, u"P"_s, 25.5));  // rate equal
    AddRecord(euro(u"FV"_s, u"63"_s, u"P"_s, 26.0));  // paid in full in its currency
    Record marked = euro(u"FV"_s, u"64"_s, u"P"_s, 26.0);
    marked.uhrazenoVse = true;
    AddRecord(marked);
    AddRecord({u"FV"_s, u"65"_s, u"P"_s, 1000.0, 0.0});  // home currency
    // FV61: a EUR payment on a statement kept in crowns, one after the date,
    // and a refund by an internal document.
    const auto bank = [this](int klic, const QString& cislo, double cizi, double vlastni, const QDate& date) {
        // Castka holds the crowns of the statement and CastkaCizi the euros, so the euros paid
        // have to be taken from CastkaCizi.
        Insert(u"CBANKAP.DB"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"DoklSRada"_s, u"DoklSCislo"_s, u"SmerPlatby"_s, u"Castka"_s,
                u"CastkaVlastni"_s, u"CastkaCizi"_s, u"MenaCizi"_s, u"KdyUcPripad"_s},
               {u"BU"_s, u"1"_s, klic, u"FV"_s, cislo, u"P"_s, vlastni, vlastni, cizi, u"EUR"_s, date});
    };
    // By 31 December FV61 has received 400 EUR for 10400 CZK and given back 100 EUR for 2600 CZK,
    // so 700 EUR and 18200 CZK are open. At 25.5 the 700 EUR are worth 17850 CZK, which leaves the
    // 350.00 expected below. The 100 EUR of January 2009 must not count.
    bank(1, u"61"_s, 400.0, 10400.0, QDate(2008, 6, 1));
    bank(2, u"61"_s, 100.0, 2550.0, QDate(2009, 1, 10));
    bank(3, u"63"_s, 1000.0, 26000.0, QDate(2008, 6, 1));
    Insert(u"CINTDOKL.DB"_s,
           {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"DoklSRada"_s, u"DoklSCislo"_s, u"SmerPlatby"_s, u"Castka"_s,
            u"CastkaVlastni"_s, u"Mena"_s, u"KdyUcPripad"_s},
           {u"IX"_s, u"1"_s, u"IX1"_s, u"FV"_s, u"61"_s, u"V"_s, 100.0, 2600.0, u"EUR"_s, QDate(2008, 7, 1)});
    // The payments gathered up to the date, in one pass per source.
    const TPZPayments payments = m_settlements->CollectPaymentsToDate(QDate(2008, 1, 1), QDate(2008, 12, 31));
    // Series and number are joined by a tab in the key. The two entries are the bank payment of
    // June and the refund of July.
    ASSERT_EQ(payments.count(u"FV\t61"_s), 1u);
    EXPECT_EQ(payments.at(u"FV\t61"_s).size(), 2u);

    m_answers.answers = {IDYES, IDYES};
    EXPECT_EQ(m_settlements->SettleExchangeDifferences(), 3);
    EXPECT_EQ(m_ui.prompts.last(), u"Datum, ke kterému provést zúčtování kurzových rozdílů"_s);
    const QStringList documents = Documents();
    // The documents follow series and number and not the order of insertion, hence FP60 first. A
    // lower rate is a gain on a debt, credited to 663000, and a loss on a claim, debited to
    // 563000.
    EXPECT_EQ(documents, (QStringList{u"FP60 500.00 321000/663000 V A"_s, u"FV60 500.00 563000/311001 P A"_s,
                                      u"FV61 350.00 563000/311001 P A"_s}));
    // The difference goes to the home paid amount alone: 26000 less 500 leaves 25500 open, the
    // value at 25.5, while the 1000 EUR remain unpaid. This is also why a second run finds
    // nothing.
    EXPECT_DOUBLE_EQ(Field(u"FV"_s, u"60"_s, u"UhrazVlastni"_s), 500.0);
    EXPECT_DOUBLE_EQ(Field(u"FP"_s, u"60"_s, u"UhrazVlastni"_s), 500.0);
    EXPECT_DOUBLE_EQ(Field(u"FV"_s, u"60"_s, u"Uhrazeno"_s), 0.0);
    for (const char* cislo : {"62", "63", "64", "65"})
        EXPECT_DOUBLE_EQ(Field(u"FV"_s, QString::fromLatin1(cislo), u"UhrazVlastni"_s), 0.0) << cislo;
    // The line gives the record, its date, the document, the currency, the rate, the value at that
    // rate, the open home amount before, the difference and the accounts.
    EXPECT_TRUE(m_settlements->Protocol().contains(
        u"FV60; 10.5.2008; ID2; EUR; 25.500; 25500.00; 26000.00; 500.00; 563000/311001"_s))
        << m_settlements->Protocol().join(u'\n').toStdString();
    EXPECT_EQ(m_settlements->Protocol().last(), u"Zúčtováno 3 záznamů kurzových rozdílů"_s);
    EXPECT_TRUE(
        m_ui.shownProtocol.startsWith(u"Protokol o zúčtování kurzových rozdílů k rozvahovému dni 31.12.2008"_s));
    // Revalued records are at the date's rate now: nothing more to settle.
    m_answers.texts.clear();
    m_answers.answers = {IDYES};
    EXPECT_EQ(m_settlements->SettleExchangeDifferences(), 0);
    EXPECT_EQ(m_answers.texts.last(),
              u"Zúčtování kurzových rozdílů k rozvahovému dni bylo dokončeno. Nebyl nalezen "
              "žádný rozdíl k zúčtování."_s);
}

// Only the payments of the candidates count, each by its own series and
// number: records in home currency, outside the dates, cancelled, advances
// and records marked as paid are not revalued though payments point at
// them, a designation that reads the same ("FV8" + "0" against "FV" + "80")
// is another record, and a payment after the date, one pointing at no
// record and a summary item without its header count nowhere.
TEST_P(Settlements, RevaluationSumsOnlyThePaymentsOfItsCandidates)
{
    Insert(u"LMENYKURZY.DB"_s, {u"Mena"_s, u"Datum"_s, u"Kurz"_s}, {u"EUR"_s, QDate(2008, 12, 31), 25.5});
    const auto euro = [](const QString& rada, const QString& cislo, const QString& smer) {
        return Record{rada, cislo, smer, 1000.0, 0.0, u"EUR"_s, 26000.0, 0.0, 26.0};
    };
    AddRecord(euro(u"FV"_s, u"80"_s, u"P"_s));
    AddRecord(euro(u"FP"_s, u"80"_s, u"V"_s));
    AddRecord(euro(u"FV8"_s, u"0"_s, u"P"_s));
    AddRecord({u"FV"_s, u"81"_s, u"P"_s, 1000.0, 0.0});  // home currency
    Record early = euro(u"FV"_s, u"82"_s, u"P"_s);
    early.kdyUcPripad = QDate(2007, 12, 20);
    AddRecord(early);
    Record cancelled = euro(u"FV"_s, u"83"_s, u"P"_s);
    cancelled.stornovano = true;
    AddRecord(cancelled);
    Record advance = euro(u"FV"_s, u"84"_s, u"P"_s);
    advance.typ = u"Z"_s;
    AddRecord(advance);
    Record marked = euro(u"FV"_s, u"85"_s, u"P"_s);
    marked.uhrazenoVse = true;
    AddRecord(marked);

    // One counter serves the bank, internal and summary rows, so no two rows numbered from it
    // share a value.
    int klic = 0;
    const auto bank = [&](const QString& rada, const QString& cislo, const QString& smer, double cizi, double vlastni,
                          const QDate& date) {
        Insert(u"CBANKAP.DB"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"DoklSRada"_s, u"DoklSCislo"_s, u"SmerPlatby"_s, u"Castka"_s,
                u"CastkaVlastni"_s, u"CastkaCizi"_s, u"MenaCizi"_s, u"KdyUcPripad"_s},
               {u"BU"_s, u"1"_s, ++klic, rada, cislo, smer, vlastni, vlastni, cizi, u"EUR"_s, date});
    };
    const auto internal = [&](const QString& cislo, const QString& smer, double castka, double vlastni,
                              const QDate& date) {
        // The values stand in a braced list, which is evaluated from left to right, so the text of
        // the document uses the number that ++klic has just made.
        Insert(u"CINTDOKL.DB"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"DoklSRada"_s, u"DoklSCislo"_s, u"SmerPlatby"_s,
                u"Castka"_s, u"CastkaVlastni"_s, u"Mena"_s, u"KdyUcPripad"_s},
               {u"IX"_s, QString::number(++klic), u"IX"_s + QString::number(klic), u"FV"_s, cislo, smer, castka,
                vlastni, u"EUR"_s, date});
    };
    // FV80: 300 EUR by bank, 2 600 CZK in cash, a refund of 100 EUR, 1 300
    // CZK by a cash summary item and 50 EUR by an internal summary item;
    // 100 EUR after the date and a cash summary item without its header.
    bank(u"FV"_s, u"80"_s, u"P"_s, 300.0, 7800.0, QDate(2008, 3, 1));
    Insert(u"CPOKL.DB"_s,
           {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"DoklSRada"_s, u"DoklSCislo"_s, u"SmerPlatby"_s, u"Castka"_s,
            u"CastkaVlastni"_s, u"KdyUcPripad"_s},
           {u"PK"_s, u"1"_s, u"PK1"_s, u"FV"_s, u"80"_s, u"P"_s, 2600.0, 2600.0, QDate(2008, 4, 1)});
    internal(u"80"_s, u"V"_s, 100.0, 2600.0, QDate(2008, 7, 1));
    Insert(u"CPOKL.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s}, {u"PK"_s, u"2"_s, u"PK2"_s});
    // PK2 has the header inserted above, so its item counts. PK3 has none, and its 1300 CZK must
    // stay out of the sum.
    for (const auto& [cislo, date] : {std::pair{u"2"_s, QDate(2008, 8, 1)}, std::pair{u"3"_s, QDate(2008, 8, 2)}})
        Insert(u"CPOKLSD.DB"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"DoklSRada"_s, u"DoklSCislo"_s, u"SmerPlatby"_s, u"Castka"_s,
                u"CastkaVlastni"_s, u"KdyUcPripad"_s},
               {u"PK"_s, cislo, ++klic, u"FV"_s, u"80"_s, u"P"_s, 1300.0, 1300.0, date});
    Insert(u"CINTDOKL.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s}, {u"IS"_s, u"1"_s, u"IS1"_s});
    Insert(u"CINTDOKLSD.DB"_s,
           {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"DoklSRada"_s, u"DoklSCislo"_s, u"SmerPlatby"_s, u"Castka"_s,
            u"CastkaVlastni"_s, u"Mena"_s, u"KdyUcPripad"_s},
           {u"IS"_s, u"1"_s, ++klic, u"FV"_s, u"80"_s, u"P"_s, 50.0, 1300.0, u"EUR"_s, QDate(2008, 9, 1)});
    bank(u"FV"_s, u"80"_s, u"P"_s, 100.0, 2550.0, QDate(2009, 1, 5));
    // FP80: 200 EUR paid; FV8/0: 500 EUR received.
    bank(u"FP"_s, u"80"_s, u"V"_s, 200.0, 5200.0, QDate(2008, 5, 1));
    bank(u"FV8"_s, u"0"_s, u"P"_s, 500.0, 13000.0, QDate(2008, 5, 2));
    // Payments of records that are no candidates, and of no record.
    for (const char* cislo : {"81", "82", "83", "84", "85", "99"}) {
        // Numbers 81 to 85 are the records left out, and 99 belongs to no record. If one of the
        // five were taken as a candidate, it would still have 610 EUR open and would appear as a
        // further result.
        bank(u"FV"_s, QString::fromLatin1(cislo), u"P"_s, 400.0, 10400.0, QDate(2008, 6, 1));
        internal(QString::fromLatin1(cislo), u"V"_s, 10.0, 260.0, QDate(2008, 6, 2));
    }

    const std::vector<TPZSettlements::TRevaluation> found =
        m_settlements->ComputeRevaluations(QDate(2008, 1, 1), QDate(2008, 12, 31));
    // openHome is what is left of 26000 CZK, and revalued is the open euros at 25.5. For FV80 the
    // crowns paid are 7800 + 2600 - 2600 + 1300 + 1300 = 10400, so 15600 is open. The euros paid
    // are 300 - 100 + 50 = 250, so 750 EUR are open and worth 19125. The two cash payments in
    // crowns lower the first figure and not the second.
    struct Expected {
        const char *rada, *cislo;
        double openHome, revalued;
    };
    // Open in EUR times 25.5 against the open home amount.
    const Expected expected[] = {
        {"FP", "80", 26000.0 - 5200.0, 800.0 * 25.5},
        {"FV", "80", 26000.0 - (7800.0 + 2600.0 - 2600.0 + 1300.0 + 1300.0), (1000.0 - (300.0 - 100.0 + 50.0)) * 25.5},
        {"FV8", "0", 26000.0 - 13000.0, 500.0 * 25.5}};
    // Has to stop the test, because the loop below runs to the size of found and indexes expected
    // with it.
    ASSERT_EQ(found.size(), std::size(expected));
    for (size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(expected[i].rada + std::string("/") + expected[i].cislo);
        EXPECT_EQ(found[i].Key.DoklSRada, QString::fromLatin1(expected[i].rada));
        EXPECT_EQ(found[i].Key.DoklSCislo, QString::fromLatin1(expected[i].cislo));
        EXPECT_DOUBLE_EQ(found[i].Rate, 25.5);
        EXPECT_DOUBLE_EQ(found[i].OpenHome, expected[i].openHome);
        EXPECT_DOUBLE_EQ(found[i].Revalued, expected[i].revalued);
        EXPECT_TRUE(found[i].Error.isEmpty()) << found[i].Error.toStdString();
    }
}

// --- the payment order from marked records ----------------------------------------------------

TEST_P(Settlements, PaymentOrderFromMarkedRecords)
{
    // Of the 1000, 300 is paid and the update below sets 200 as covered by advances, so 500 is
    // left to order.
    Record payable{u"FP"_s, u"70"_s, u"V"_s, 1000.0, 300.0};
    AddRecord(payable);
    Execute(u"update %1 set \"Zalohy\" = 200 where \"DoklSCislo\" = '70'"_s.arg(
                db::quoteIdentifier(m_shared->requireTable(u"CPZ.DB"_s))),
            {});
    // A credit note on a receivable is money owed to the partner, so the -250 has to become an
    // item of 250.
    Record credit{u"FV"_s, u"71"_s, u"P"_s, -250.0, 0.0};
    credit.typ = u"D"_s;
    AddRecord(credit);
    Execute(u"update %1 set \"VarSym\" = '' where \"DoklSCislo\" = '71'"_s.arg(
                db::quoteIdentifier(m_shared->requireTable(u"CPZ.DB"_s))),
            {});
    // FP72 in euros and FP73, whose 800 is already on an earlier order, are marked too but must
    // get no item. That leaves two items, 500 and 250, and the total of 750 in the header.
    AddRecord({u"FP"_s, u"72"_s, u"V"_s, 100.0, 0.0, u"EUR"_s, 2500.0, 0.0, 25.0});
    AddRecord({u"FP"_s, u"73"_s, u"V"_s, 800.0, 0.0});
    Execute(u"update %1 set \"UhrazenoPrevPrik\" = 800 where \"DoklSCislo\" = '73'"_s.arg(
                db::quoteIdentifier(m_shared->requireTable(u"CPZ.DB"_s))),
            {});
    m_settlements->Today = QDate(2008, 6, 7);  // a Saturday
    // A failure leaves nothing.
    TPZSettlements::SetBeforeAdjustHook([] { throw std::runtime_error("přerušeno"); });
    m_answers.answers = {IDYES};
    const std::vector<TPZKey> marks{{u"FP"_s, u"70"_s}, {u"FV"_s, u"71"_s}, {u"FP"_s, u"72"_s}, {u"FP"_s, u"73"_s}};
    // The header, the items and the ordered amount on FP70 have to vanish together. A header left
    // alone would be an order without payments, and an amount left on the record would keep it out
    // of the next order.
    EXPECT_TRUE(m_settlements->CreatePaymentOrder(marks, {}).isEmpty());
    EXPECT_EQ(Rows(u"CPREPR.DB"_s), 0);
    EXPECT_EQ(Rows(u"CPREPRP.DB"_s), 0);
    EXPECT_DOUBLE_EQ(Field(u"FP"_s, u"70"_s, u"UhrazenoPrevPrik"_s), 0.0);
    TPZSettlements::SetBeforeAdjustHook({});

    m_answers.texts.clear();
    m_answers.answers = {IDYES};
    // The number is PP1, so the failed attempt has given it back.
    EXPECT_EQ(m_settlements->CreatePaymentOrder(marks, {}), u"PP1"_s);
    EXPECT_EQ(Rows(u"CPREPRP.DB"_s), 2);
    EXPECT_DOUBLE_EQ(Scalar(u"select \"Castka\" from %1 where \"DokladS\" = 'FP70'"_s.arg(
                                db::quoteIdentifier(m_shared->requireTable(u"CPREPRP.DB"_s))),
                            {})
                         .toDouble(),
                     500.0);
    EXPECT_DOUBLE_EQ(Scalar(u"select \"Castka\" from %1 where \"DokladS\" = 'FV71'"_s.arg(
                                db::quoteIdentifier(m_shared->requireTable(u"CPREPRP.DB"_s))),
                            {})
                         .toDouble(),
                     250.0);
    EXPECT_DOUBLE_EQ(Field(u"FP"_s, u"70"_s, u"UhrazenoPrevPrik"_s), 500.0);
    EXPECT_DOUBLE_EQ(Field(u"FP"_s, u"73"_s, u"UhrazenoPrevPrik"_s), 800.0);
    // From Saturday 7 June the payment moves to Monday 9 June, on the record as well as in the
    // header's DatumSpl. The header's Datum stays on the Saturday on which the order is made.
    EXPECT_EQ(Scalar(u"select \"DatumPrevPrik\" from %1 where \"DoklSCislo\" = '70'"_s.arg(
                         db::quoteIdentifier(m_shared->requireTable(u"CPZ.DB"_s))),
                     {})
                  .toDate(),
              QDate(2008, 6, 9));
    const QString header = db::quoteIdentifier(m_shared->requireTable(u"CPREPR.DB"_s));
    EXPECT_EQ(Scalar(u"select \"DatumSpl\" from %1"_s.arg(header), {}).toDate(), QDate(2008, 6, 9));
    EXPECT_EQ(Scalar(u"select \"Datum\" from %1"_s.arg(header), {}).toDate(), QDate(2008, 6, 7));
    EXPECT_DOUBLE_EQ(Scalar(u"select \"Celkem\" from %1"_s.arg(header), {}).toDouble(), 750.0);
    EXPECT_EQ(Scalar(u"select \"PocetPolozek\" from %1"_s.arg(header), {}).toInt(), 2);
    EXPECT_DOUBLE_EQ(Series(u"PristiCislo"_s, u"PP"_s), 2.0);
    // The missing variable symbol is warned of once.
    EXPECT_EQ(m_answers.texts.count(u"Při vytváření příkazu chyběl některý z důležitých údajů (číslo účtu nebo "
                                    "variabilní symbol). Zkontrolujte vytvořený příkaz k úhradě."_s),
              1);
    // Ordered in full now: a second order gets no item; without marks the
    // current record alone is taken.
    m_answers.answers = {IDYES};
    // FP70 has its open 500 ordered already. The order is still made and takes PP2, but it has no
    // item, and the ordered amount on the record is not raised again.
    EXPECT_EQ(m_settlements->CreatePaymentOrder({}, {u"FP"_s, u"70"_s}), u"PP2"_s);
    EXPECT_EQ(Rows(u"CPREPRP.DB"_s), 2);
    EXPECT_DOUBLE_EQ(Field(u"FP"_s, u"70"_s, u"UhrazenoPrevPrik"_s), 500.0);
    // No answer, no order.
    m_answers.answers = {IDNO};
    EXPECT_TRUE(m_settlements->CreatePaymentOrder({}, {u"FP"_s, u"70"_s}).isEmpty());
    // PP1 and the empty PP2; the order that was declined has left no header.
    EXPECT_EQ(Rows(u"CPREPR.DB"_s), 2);
}

TEST_P(Settlements, PartnerAccountsQueryBindsThePartner)
{
    // An apostrophe ends a quoted text in SQL, so a name written into the statement itself would
    // break it. The partner has one account in each of the two tables, and the query is expected
    // to bring both.
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"BaUcet"_s, u"KodBanky"_s, u"SpecSym"_s},
           {u"O'NEIL"_s, u"19-123"_s, u"0800"_s, u"1"_s});
    Insert(u"LADRUCT.DB"_s, {u"Firma"_s, u"BaUcet"_s, u"KodBanky"_s, u"SpecSym"_s},
           {u"O'NEIL"_s, u"35-999"_s, u"0100"_s, u""_s});
    const TSettlementQuery q = TPZSettlements::PartnerAccountsQuery(*m_shared, u"O'NEIL"_s);
    EXPECT_FALSE(q.SqlText.contains(u"O'NEIL"_s));
    // Index 1 is the second row. It has to be the account from LADRUCT, which fixes the order: the
    // account in the address comes first.
    m_ui.pick = 1;
    QVariantList row;
    ASSERT_TRUE(m_ui.SelectRecord(u"Vyberte účet firmy"_s, q, row));
    EXPECT_EQ(m_ui.rows.size(), 2u);
    EXPECT_EQ(row.value(0).toString(), u"35-999"_s);
}

PELORN_DATA_BOTH_ENGINES(Settlements);

}  // namespace
}  // namespace pelorn::documents

namespace pelorn::documents {
namespace {

// Recurring copies of FV80 in the series FV the table is linked to.
class RecurringCopies : public Settlements {
protected:
    void SetUp() override
    {
        Settlements::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Half paid, so that a copy which took over the paid amount would be noticed.
        AddRecord({u"FV"_s, u"80"_s, u"P"_s, 1000.0, 500.0});
        Execute(
            u"update %1 set \"Druh\" = 'PR', \"ZpusobUctovani\" = 'A', \"DatumSpl\" = ? where \"DoklSCislo\" = '80'"_s
                .arg(db::quoteIdentifier(m_shared->requireTable(u"CPZ.DB"_s))),
            {QDate(2008, 5, 24)});
        // From here taPZ shows the records of the series on which the master table stands. The
        // order counts: the master is moved to FV, then the detail is read again, and then FV80 is
        // found. It becomes the current row, and the copies are made from that row.
        TFTable& t = m_documents->taPZ;
        t.SetMasterFields(u"Rada"_s);
        t.SetMasterSource(&m_series);
        ASSERT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, u"FV"_s));
        t.Refresh();
        ASSERT_TRUE(t.Locate(u"DokladS"_s, u"FV80"_s));
    }
    void TearDown() override
    {
        // The link is undone while both of its ends still exist. The pointer is tested because a
        // SetUp that was skipped or failed may have left it empty.
        if (m_documents)
            m_documents->taPZ.SetMasterSource(nullptr);
        Settlements::TearDown();
    }
    static QList<QDate> Months(int count)
    {
        QList<QDate> dates;
        // With 28 days to a month the dates exist in each of them: index 27 is 28 June and index
        // 28 is 1 July. Index 196 would ask for month 13, so count must not exceed 196.
        for (int i = 0; i < count; ++i)
            dates << QDate(2008, 6 + i / 28, 1 + i % 28);
        return dates;
    }
};

TEST_P(RecurringCopies, CopiesGoThroughTheRulesWithoutPaidState)
{
    ASSERT_TRUE(m_settlements->CheckRecurringSource()) << m_answers.texts.join(u'\n').toStdString();
    QStringList refused;
    m_answers.answers = {IDYES};
    // The copies take their numbers from the series, whose next one is 2, and not from FV80. The
    // empty progress function means that nothing can stop the run.
    EXPECT_EQ(
        m_settlements->CreateRecurringCopies({QDate(2008, 6, 1), QDate(2008, 7, 1), QDate(2008, 8, 1)}, {}, refused),
        3);
    EXPECT_TRUE(refused.isEmpty()) << refused.join(u'\n').toStdString();
    for (const char* cislo : {"2", "3", "4"}) {
        SCOPED_TRACE(cislo);
        const QString c = QString::fromLatin1(cislo);
        EXPECT_DOUBLE_EQ(Field(u"FV"_s, c, u"Celkem"_s), 1000.0);
        EXPECT_DOUBLE_EQ(Field(u"FV"_s, c, u"Uhrazeno"_s), 0.0);
        EXPECT_DOUBLE_EQ(Field(u"FV"_s, c, u"UhrazVlastni"_s), 0.0);
        EXPECT_EQ(Rows(u"CPZZ.DB"_s, u"\"DoklSRada\" = ? and \"DoklSCislo\" = ?"_s, {u"FV"_s, c}), 1);
        // Posted by the table's own decision.
        EXPECT_GT(Rows(u"CDENIK.DB"_s, u"\"DoklRada\" = ? and \"DoklCislo\" = ?"_s, {u"FV"_s, c}), 0);
    }
    EXPECT_EQ(Scalar(u"select \"KdyUcPripad\" from %1 where \"DoklSCislo\" = '3'"_s.arg(
                         db::quoteIdentifier(m_shared->requireTable(u"CPZ.DB"_s))),
                     {})
                  .toDate(),
              QDate(2008, 7, 1));
    // Three copies have moved the next number from 2 to 5, and the copies are left marked in the
    // table.
    EXPECT_DOUBLE_EQ(Series(u"PristiCislo"_s, u"FV"_s), 5.0);
    EXPECT_EQ(m_documents->taPZ.MarkedRows().Count(), 3);
}

TEST_P(RecurringCopies, VatPeriodRefusesEveryCopy)
{
    Execute(u"update %1 set \"DatumDPH\" = ? where \"DoklSCislo\" = '80'"_s.arg(
                db::quoteIdentifier(m_shared->requireTable(u"CPZ.DB"_s))),
            {QDate(2008, 5, 10)});
    SetFirma({u"ObdobiDPHOd"_s, u"ObdobiDPHDo"_s}, {QDate(2008, 6, 1), QDate(2008, 6, 30)});
    // The update went past the table, so it is read again; otherwise the copies could start from a
    // row that has no DatumDPH yet.
    m_documents->taPZ.Refresh();
    QStringList refused;
    m_answers.answers = {IDYES};
    // The first and the third date lie in June, the second is one day past the period. A single
    // such date refuses the whole set, so the good dates get no copy either.
    EXPECT_EQ(
        m_settlements->CreateRecurringCopies({QDate(2008, 6, 1), QDate(2008, 7, 1), QDate(2008, 6, 20)}, {}, refused),
        0);
    EXPECT_EQ(m_answers.texts.last(),
              u"Datum některého záznamu je mimo zpracovávané období DPH (1.6.2008 - "
              "30.6.2008).\r\nZadejte znovu způsob a rozsah opakování záznamu."_s);
    // FV1 and FV80 were there before the call, so a further row in the series would be a copy.
    EXPECT_EQ(Rows(u"CPZ.DB"_s, u"\"DoklSRada\" = 'FV' and \"DoklSCislo\" <> '80' and \"DoklSCislo\" <> '1'"_s), 0);
}

TEST_P(RecurringCopies, EscStopsAfterTheCurrentCopy)
{
    QStringList refused;
    m_answers.answers = {IDYES};
    // The function receives the number of copies done so far. At 5 it answers false, so five of
    // the ten dates are used, and the copies made up to then are kept.
    const int made = m_settlements->CreateRecurringCopies(
        Months(10), [](int done, int) { return done < 5; }, refused);
    EXPECT_EQ(made, 5);
    EXPECT_EQ(m_answers.texts.last(), u"Vytváření opakovaných záznamů bylo přerušeno uživatelem"_s);
    EXPECT_EQ(m_documents->taPZ.MarkedRows().Count(), 5);
    // FV1, FV80 and the five copies.
    EXPECT_EQ(Rows(u"CPZ.DB"_s, u"\"DoklSRada\" = 'FV'"_s), 1 + 1 + 5);
}

// Another station holds the series' row while the July copy is made (it
// edits the series between two copies): that copy cannot take its number
// and is refused, and the report names it with the holder; the copies
// before and after it are stored and marked, and the number the refused
// copy did not use goes to the next one.
TEST_P(RecurringCopies, RefusedCopiesAreReportedAndTheOthersStored)
{
    db::RecordLocks::ensureLockTable(*m_shared);
    db::Session& session = m_shared->session() ? *m_shared->session() : db::Session::defaultSession();
    session.setRecordLockOwner({u"Já"_s, u"S1"_s, 1});
    struct EndLocks {
        db::Session& session;
        ~EndLocks() { session.clearRecordLockOwner(); }
    } endLocks{session};
    ASSERT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, u"FV"_s));
    // The lock has to be taken under the key that the table itself uses for this row, so the key
    // is read from the row just found.
    const QString seriesKey = m_ledger->taDoklRady.CurrentRecordKey();
    // Lives outside the progress function, because a lock taken in one call has to last until the
    // next.
    db::RecordLocks other(*m_shared, {u"Novák"_s, u"S2"_s, 2});
    QStringList refused;
    m_answers.answers = {IDYES};
    const int made = m_settlements->CreateRecurringCopies(
        {QDate(2008, 6, 1), QDate(2008, 7, 1), QDate(2008, 8, 1)},
        [&](int done, int) {
            // After the first copy the row is taken, and at the next call, after the refused July
            // copy, it is given back for August. This needs done to count the refused copy as
            // well: a second call with 1 would take the row again.
            if (done == 1)
                other.acquire(m_shared->requireTable(u"LDOKLADY.DB"_s), seriesKey);
            else
                other.releaseAll();
            return true;
        },
        refused);
    EXPECT_EQ(made, 2);
    ASSERT_EQ(refused.size(), 1) << refused.join(u'\n').toStdString();
    // FV3 is the number the July copy would have had. It is free again, and further down the
    // August copy carries it.
    EXPECT_TRUE(refused.first().startsWith(u"FV3: "_s)) << refused.first().toStdString();
    EXPECT_TRUE(refused.first().contains(u"Novák"_s)) << refused.first().toStdString();
    ASSERT_FALSE(m_answers.texts.isEmpty());
    EXPECT_TRUE(m_answers.texts.last().contains(u"Tyto opakované záznamy nebyly uloženy:"_s))
        << m_answers.texts.last().toStdString();
    EXPECT_TRUE(m_answers.texts.last().contains(refused.value(0))) << m_answers.texts.last().toStdString();
    const QString cpz = db::quoteIdentifier(m_shared->requireTable(u"CPZ.DB"_s));
    for (const auto& [cislo, date] : {std::pair{"2", QDate(2008, 6, 1)}, std::pair{"3", QDate(2008, 8, 1)}}) {
        SCOPED_TRACE(cislo);
        EXPECT_EQ(Scalar(u"select \"KdyUcPripad\" from %1 where \"DoklSRada\" = 'FV' and \"DoklSCislo\" = ?"_s.arg(cpz),
                         {QString::fromLatin1(cislo)})
                      .toDate(),
                  date);
        EXPECT_DOUBLE_EQ(Field(u"FV"_s, QString::fromLatin1(cislo), u"Celkem"_s), 1000.0);
    }
    EXPECT_EQ(Rows(u"CPZ.DB"_s, u"\"KdyUcPripad\" = ?"_s, {QDate(2008, 7, 1)}), 0);
    EXPECT_EQ(Rows(u"CPZ.DB"_s, u"\"DoklSRada\" = 'FV'"_s), 1 + 1 + 2);
    // Numbers 2 and 3 are used, so the next is 4 and the series has no gap.
    EXPECT_DOUBLE_EQ(Series(u"PristiCislo"_s, u"FV"_s), 4.0);
    EXPECT_EQ(m_documents->taPZ.MarkedRows().Count(), 2);
}

// A copy numbered with the series' next number that another record has
// already (FV3 stored meanwhile) takes the next free number in its save's
// unit, as a new record does; the record that had the number keeps its
// amount and its journal line.
TEST_P(RecurringCopies, ACopyWhoseNumberIsTakenTakesTheNextFreeOneAndTouchesNoOtherRecord)
{
    // FV3 exists already, with its journal line.
    AddRecord({u"FV"_s, u"3"_s, u"P"_s, 77.0, 0.0});
    // This line shows whether the posting of a copy has touched the journal of the record that
    // held the number first.
    Insert(u"CDENIK.DB"_s,
           {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"Doklad"_s, u"KdyUcPripad"_s, u"UcetMD"_s,
            u"UcetD"_s, u"Celkem"_s, u"Agenda"_s},
           {u"FV"_s, u"3"_s, 0, 1, u"FV3"_s, QDate(2008, 5, 10), u"311001"_s, u"604000"_s, 77.0, u"PZ"_s});
    // FV3 came in past the table, so the table is read again. FV80 is then found anew, because the
    // copies start from the current row.
    m_documents->taPZ.Refresh();
    ASSERT_TRUE(m_documents->taPZ.Locate(u"DokladS"_s, u"FV80"_s));
    QStringList refused;
    m_answers.answers = {IDYES};
    EXPECT_EQ(m_settlements->CreateRecurringCopies({QDate(2008, 6, 1), QDate(2008, 7, 1)}, {}, refused), 2);
    EXPECT_TRUE(refused.isEmpty()) << refused.join(u'\n').toStdString();
    // The series offers 2 and then 3, which is taken, so the July copy goes on to 4 and the next
    // number ends at 5.
    for (const char* cislo : {"2", "4"}) {
        SCOPED_TRACE(cislo);
        EXPECT_DOUBLE_EQ(Field(u"FV"_s, QString::fromLatin1(cislo), u"Celkem"_s), 1000.0);
    }
    EXPECT_EQ(Scalar(u"select \"KdyUcPripad\" from %1 where \"DoklSCislo\" = '4'"_s.arg(
                         db::quoteIdentifier(m_shared->requireTable(u"CPZ.DB"_s))),
                     {})
                  .toDate(),
              QDate(2008, 7, 1));
    EXPECT_DOUBLE_EQ(Series(u"PristiCislo"_s, u"FV"_s), 5.0);
    EXPECT_DOUBLE_EQ(Field(u"FV"_s, u"3"_s, u"Celkem"_s), 77.0);
    EXPECT_EQ(Rows(u"CDENIK.DB"_s, u"\"DoklRada\" = 'FV' and \"DoklCislo\" = '3'"_s), 1);
    EXPECT_DOUBLE_EQ(Scalar(u"select \"Celkem\" from %1 where \"DoklCislo\" = '3'"_s.arg(
                                db::quoteIdentifier(m_shared->requireTable(u"CDENIK.DB"_s))),
                            {})
                         .toDouble(),
                     77.0);
}

PELORN_DATA_BOTH_ENGINES(RecurringCopies);

}  // namespace
}  // namespace pelorn::documents
