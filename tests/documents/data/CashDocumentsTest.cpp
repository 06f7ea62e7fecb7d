#include "documents/data/PaymentsTestSupport.h"

#include "data/DMasterTotals.h"

#include <stdexcept>

namespace pelorn::documents {
namespace {

using namespace Qt::Literals::StringLiterals;

class CashDocuments : public test::PaymentsTest {};

TEST_P(CashDocuments, PostingAndTotals)
{
    TFTable& h = m_documents->taPokladna;
    NewDocument(u"PR"_s, 1000.0);
    EXPECT_EQ(h.FieldByName(u"Doklad"_s)->AsString(), u"PK1"_s);
    EXPECT_EQ(h.FieldByName(u"Uctovano"_s)->AsString(), u"N"_s);
    EXPECT_EQ(h.FieldByName(u"SmerPlatby"_s)->AsString(), u"P"_s);
    EXPECT_EQ(h.FieldByName(u"UcetMD"_s)->AsString(), u"211000"_s);
    EXPECT_DOUBLE_EQ(h.FieldByName(u"Castka"_s)->AsFloat(), 1000.0);
    h.Post();
    EXPECT_EQ(CashLines(u"1"_s), QStringList{u"0.0 211000/604000 1000.00"_s});
    EXPECT_EQ(h.FieldByName(u"Uctovano"_s)->AsString(), u"A"_s);
    EXPECT_DOUBLE_EQ(Series(u"Prijem"_s), 1000.0);
    EXPECT_EQ(Scalar(u"select \"PristiCislo\" from %1 where \"Rada\" = 'PK'"_s.arg(
                         db::quoteIdentifier(m_shared->requireTable(u"LDOKLADY.DB"_s))))
                  .toString(),
              u"2"_s);

    // An expense and an opening balance go to their own totals.
    NewDocument(u"VY"_s, 300.0);
    h.Post();
    NewDocument(u"PS"_s, 5000.0, u"N"_s);
    h.Post();
    EXPECT_DOUBLE_EQ(Series(u"Vydej"_s), 300.0);
    EXPECT_DOUBLE_EQ(Series(u"PS"_s), 5000.0);
    EXPECT_DOUBLE_EQ(Series(u"Prijem"_s), 1000.0);
    EXPECT_DOUBLE_EQ(m_documents->CashBalanceToDate(u"PK"_s, QDate(2008, 3, 10)), 5700.0);
    EXPECT_DOUBLE_EQ(m_documents->CashBalanceToDate(u"PK"_s, QDate(2008, 3, 9)), 0.0);
    EXPECT_TRUE(CashLines(u"3"_s).isEmpty());

    // "R": the re-post question; No keeps the hand-changed lines.
    ASSERT_TRUE(h.Locate(u"DoklRada;DoklCislo"_s, QVariantList{u"PK"_s, u"1"_s}));
    Execute(u"update %1 set \"Uctovano\" = 'R' where \"DoklCislo\" = '1' and \"DoklRada\" = 'PK'"_s.arg(
                db::quoteIdentifier(m_shared->requireTable(u"CPOKL.DB"_s))),
            {});
    h.Refresh();
    ASSERT_TRUE(h.Locate(u"DoklRada;DoklCislo"_s, QVariantList{u"PK"_s, u"1"_s}));
    h.Edit();
    h.FieldByName(u"CastkaVlastni"_s)->SetValue(1200.0);
    m_answers.answers = {IDNO};
    // The question is asked with no unit of work open.
    m_answers.watched = m_shared.get();
    m_answers.depths.clear();
    m_answers.texts.clear();
    h.Post();
    EXPECT_TRUE(m_answers.texts.contains(u"Účtování v deníku bylo ručně změněno nebo rozúčtováno, zaúčtovat znovu?"_s));
    EXPECT_FALSE(m_answers.depths.isEmpty());
    EXPECT_EQ(m_answers.depths.count(0), m_answers.depths.size());
    m_answers.watched = nullptr;
    EXPECT_EQ(CashLines(u"1"_s), QStringList{u"0.0 211000/604000 1000.00"_s});
    EXPECT_DOUBLE_EQ(Series(u"Prijem"_s), 1200.0);
    // Leaving "A" removes the key-0 lines (the question answered Yes).
    h.Edit();
    h.FieldByName(u"ZpusobUctovani"_s)->SetValue(u"N"_s);
    m_answers.answers = {IDYES};
    h.Post();
    EXPECT_TRUE(CashLines(u"1"_s).isEmpty());
    EXPECT_EQ(h.FieldByName(u"Uctovano"_s)->AsString(), u"N"_s);

    // A used number offers the next free one and stores nothing.
    NewDocument(u"PR"_s, 10.0);
    h.FieldByName(u"Doklad"_s)->SetValue(u"PK2"_s);
    m_answers.answers = {IDYES};
    EXPECT_THROW(h.Post(), dataset::EAbort);
    EXPECT_EQ(h.FieldByName(u"Doklad"_s)->AsString(), u"PK4"_s);
    h.Cancel();
    EXPECT_EQ(Rows(u"CPOKL.DB"_s), 3);

    // The delete takes its amount off the series and its lines.
    ASSERT_TRUE(h.Locate(u"DoklRada;DoklCislo"_s, QVariantList{u"PK"_s, u"2"_s}));
    h.Delete();
    EXPECT_DOUBLE_EQ(Series(u"Vydej"_s), 0.0);
    EXPECT_TRUE(CashLines(u"2"_s).isEmpty());
    ExpectTotalsEqualRecount();
}

// The journal's writing fails: the save asks whether to store the document
// anyway. "No" stores nothing and leaves the record in edit; "yes" stores it
// explicitly unposted, with none of its lines, an edited document's earlier
// lines removed. The question comes after the unit rolled back.
TEST_P(CashDocuments, FailedPostingStoresTheDocumentUnpostedOnlyWhenTheUserSaysSo)
{
    TFTable& h = m_documents->taPokladna;
    // The writing fails the first Failures times; the removal of earlier
    // lines after it goes through.
    int calls = 0;
    int failures = 0;
    TdmC::SetBetweenJournalAndTurnoversHook([&calls, &failures] {
        if (++calls <= failures)
            throw std::runtime_error("Zápis selhal.");
    });
    const QString question =
        u"Nelze aktualizovat údaje v tabulce Účetní deník. Zápis selhal.\r\n\r\nChcete přesto "
        "uložit záznam?\r\n\r\nAno - záznam bude uložen, ale nezaktualizují se související "
        "tabulky. Vazby lze později opravit údržbou dat.\r\nNe - vrátíte se zpět do editace "
        "záznamu.\r\n\r\n"_s;
    const auto stored = [this](const QString& cislo) {
        return Scalar(u"select \"Uctovano\" from %1 where \"DoklRada\" = 'PK' and \"DoklCislo\" = ?"_s.arg(
                          db::quoteIdentifier(m_shared->requireTable(u"CPOKL.DB"_s))),
                      {cislo})
            .toString();
    };

    // Every question comes with no unit of work open.
    m_answers.watched = m_shared.get();
    // A new document.
    NewDocument(u"PR"_s, 1000.0);
    calls = 0;
    failures = 2;
    m_answers.texts.clear();
    m_answers.answers = {IDNO};
    EXPECT_THROW(h.Post(), dataset::EAbort);
    EXPECT_EQ(m_answers.texts, QStringList{question});
    EXPECT_EQ(h.State(), dataset::TDataSetState::dsInsert);
    EXPECT_EQ(Rows(u"CPOKL.DB"_s), 0);
    EXPECT_DOUBLE_EQ(Series(u"Prijem"_s), 0.0);
    calls = 0;
    m_answers.texts.clear();
    m_answers.answers = {IDYES};
    h.Post();
    EXPECT_EQ(m_answers.texts, QStringList{question});
    EXPECT_EQ(h.State(), dataset::TDataSetState::dsBrowse);
    EXPECT_EQ(stored(u"1"_s), u"N"_s);
    EXPECT_TRUE(CashLines(u"1"_s).isEmpty());
    EXPECT_DOUBLE_EQ(Series(u"Prijem"_s), 1000.0);

    // A posted document edited: stored unposted, its earlier lines gone.
    failures = 0;
    NewDocument(u"PR"_s, 500.0);
    h.Post();
    ASSERT_EQ(CashLines(u"2"_s), QStringList{u"0.0 211000/604000 500.00"_s});
    ASSERT_EQ(stored(u"2"_s), u"A"_s);
    h.Edit();
    h.FieldByName(u"CastkaVlastni"_s)->SetValue(600.0);
    calls = 0;
    failures = 2;
    m_answers.texts.clear();
    m_answers.answers = {IDYES};
    h.Post();
    EXPECT_EQ(m_answers.texts, QStringList{question});
    EXPECT_EQ(stored(u"2"_s), u"N"_s);
    EXPECT_TRUE(CashLines(u"2"_s).isEmpty());
    EXPECT_DOUBLE_EQ(Series(u"Prijem"_s), 1600.0);

    // A removal that fails too refuses the save: nothing of it is stored.
    failures = 0;
    h.Edit();
    h.FieldByName(u"ZpusobUctovani"_s)->SetValue(u"A"_s);
    h.Post();
    ASSERT_EQ(CashLines(u"2"_s), QStringList{u"0.0 211000/604000 600.00"_s});
    h.Edit();
    h.FieldByName(u"CastkaVlastni"_s)->SetValue(700.0);
    calls = 0;
    failures = 3;
    m_answers.texts.clear();
    m_answers.answers = {IDYES};
    EXPECT_EQ(test::RefusalOf([&] { h.Post(); }).value(0), data::kRefusalRelatedNotUpdated);
    EXPECT_EQ(h.State(), dataset::TDataSetState::dsEdit);
    h.Cancel();
    EXPECT_EQ(stored(u"2"_s), u"A"_s);
    EXPECT_EQ(CashLines(u"2"_s), QStringList{u"0.0 211000/604000 600.00"_s});
    EXPECT_DOUBLE_EQ(Series(u"Prijem"_s), 1600.0);
    TdmC::SetBetweenJournalAndTurnoversHook({});
    EXPECT_EQ(m_answers.depths.size(), 4);
    EXPECT_EQ(m_answers.depths.count(0), m_answers.depths.size());
    m_answers.watched = nullptr;
    ExpectTotalsEqualRecount();
}

// The refusals of a delete come from its unit as codes with their texts:
// nothing is shown there, no box is open while the unit holds the data, and
// nothing of the delete stays.
TEST_P(CashDocuments, DeleteRefusalsComeAsCodes)
{
    TFTable& h = m_documents->taPokladna;
    TFTable& items = m_documents->taPokladnaSD;
    NewDocument(u""_s, 0.0, u"S"_s);
    h.FieldByName(u"SmerPlatby"_s)->SetValue(u"P"_s);
    h.Post();
    const QString cislo = h.FieldByName(u"DoklCislo"_s)->AsString();
    items.Append();
    items.FieldByName(u"Druh"_s)->SetValue(u"PR"_s);
    items.FieldByName(u"CastkaVlastni"_s)->SetValue(300.0);
    items.Post();
    ASSERT_EQ(CashLines(cislo).size(), 1);
    const QString cpoklsd = db::quoteIdentifier(m_shared->requireTable(u"CPOKLSD.DB"_s));
    const QString manual =
        u"Záznam nelze smazat, bylo ručně účtováno. Pokud chcete záznam smazat, smažte nejprve "
        "zaúčtování v deníku."_s;
    struct Case {
        const char* name;
        std::function<void()> arrange, undo;
        TFTable* table;
        QStringList refusal;
    };
    const Case cases[] = {
        {"item posted by hand",
         [&] { Execute(u"update %1 set \"Uctovano\" = 'R'"_s.arg(cpoklsd), {}); },
         [&] { Execute(u"update %1 set \"Uctovano\" = 'A'"_s.arg(cpoklsd), {}); },
         &items,
         {kRefusalPostedByHand, manual}},
        {"header with an item posted by hand",
         [&] { Execute(u"update %1 set \"Uctovano\" = 'R'"_s.arg(cpoklsd), {}); },
         [&] { Execute(u"update %1 set \"Uctovano\" = 'A'"_s.arg(cpoklsd), {}); },
         &h,
         {kRefusalPostedByHand, manual}},
        {"header while a register holds an unsaved record",
         [&] { m_ledger->taDruhy.SetKey(); },
         [&] { m_ledger->taDruhy.Cancel(); },
         &h,
         {kRefusalUnsavedDependencies,
          u"Požadovanou operaci nelze provést, protože potřebné seznamy nebo agendy [%1] obsahují rozpracované a "
          "neuložené záznamy. Uložte rozpracované záznamy a pak zopakujte požadovanou operaci znovu."_s.arg(
              m_ledger->taDruhy.DisplayLabel().isEmpty() ? m_ledger->taDruhy.TableName()
                                                         : m_ledger->taDruhy.DisplayLabel())}},
    };
    m_answers.watched = m_shared.get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        items.Refresh();
        h.Refresh();
        m_answers.texts.clear();
        m_answers.depths.clear();
        EXPECT_EQ(test::RefusalOf([&] { c.table->Delete(); }), c.refusal);
        EXPECT_EQ(m_answers.depths.count(0), m_answers.depths.size()) << m_answers.texts.join(u"\n"_s).toStdString();
        c.undo();
        EXPECT_EQ(Rows(u"CPOKL.DB"_s), 1);
        EXPECT_EQ(Rows(u"CPOKLSD.DB"_s), 1);
        EXPECT_EQ(CashLines(cislo).size(), 1);
    }
    m_answers.watched = nullptr;
}

// A cash document, its journal lines, its series totals and its series'
// next number are one save: a series row another station holds refuses the
// save with the reason and nothing of it stays. A bank statement saved
// meanwhile moves its own series only, and the cash document stored then
// moves its own.
TEST_P(CashDocuments, SeriesHeldByAnotherStationRefusesTheDocumentAndEachSaveMovesItsOwnSeries)
{
    const auto next = [this](const QString& rada) {
        return Scalar(u"select \"PristiCislo\" from %1 where \"Rada\" = ?"_s.arg(
                          db::quoteIdentifier(m_shared->requireTable(u"LDOKLADY.DB"_s))),
                      {rada})
            .toString();
    };
    TFTable& h = m_documents->taPokladna;
    db::RecordLocks::ensureLockTable(*m_shared);
    const std::unique_ptr<db::Database> station = OtherStation();
    db::RecordLocks mine(*m_shared, {u"Já"_s, u"ST1"_s, 1});
    db::RecordLocks theirs(*station, {u"Novák"_s, u"ST2"_s, 2});
    m_ledger->taDoklRady.SetRecordLocks(&mine);
    theirs.acquire(m_shared->requireTable(u"LDOKLADY.DB"_s), u"PK"_s);
    NewDocument(u"PR"_s, 1000.0);
    try {
        h.Post();
        ADD_FAILURE() << "the document was stored although its series could not move";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Code(), ledger::kSeriesNotAdvanced);
        EXPECT_EQ(e.Refusal().Message(),
                  u"Nepodařilo se zvýšit číslo dokladu v řadě PK, záznam blokován uživatelem Novák."_s);
    }
    EXPECT_TRUE(m_answers.texts.isEmpty()) << m_answers.texts.join(u'\n').toStdString();
    EXPECT_EQ(h.State(), dataset::TDataSetState::dsInsert);
    EXPECT_EQ(Rows(u"CPOKL.DB"_s), 0);
    EXPECT_TRUE(CashLines(u"1"_s).isEmpty());
    EXPECT_DOUBLE_EQ(Series(u"Prijem"_s), 0.0);
    EXPECT_EQ(next(u"PK"_s), u"1"_s);

    // Another table's save in between moves its own series.
    for (int firmaId : {data::FirmaAll, m_firma->ID()}) {
        data::CurrentUser->SetRight(firmaId, 1020, true, data::RightFull);
        data::CurrentUser->SetRight(firmaId, 1020, true, 260);
    }
    dataset::TTable bankSeries(m_shared.get());
    bankSeries.SetTableName(u"LDOKLADY.DB"_s);
    bankSeries.Open();
    ASSERT_TRUE(bankSeries.Locate(u"Rada"_s, u"BU"_s));
    dataset::TDataSource bankSource;
    bankSource.SetDataSet(&bankSeries);
    TFTable& bank = m_documents->taBanka;
    bank.SetMasterFields(u"Rada"_s);
    bank.SetMasterSource(&bankSource);
    bank.Append();
    bank.FieldByName(u"KdyVystaveno"_s)->SetValue(QDate(2008, 3, 10));
    bank.Post();
    bank.SetMasterSource(nullptr);
    EXPECT_EQ(next(u"BU"_s), u"2"_s);
    EXPECT_EQ(next(u"PK"_s), u"1"_s);

    theirs.releaseAll();
    h.Post();
    EXPECT_EQ(Rows(u"CPOKL.DB"_s), 1);
    EXPECT_EQ(CashLines(u"1"_s), QStringList{u"0.0 211000/604000 1000.00"_s});
    EXPECT_DOUBLE_EQ(Series(u"Prijem"_s), 1000.0);
    EXPECT_EQ(next(u"PK"_s), u"2"_s);
    EXPECT_EQ(next(u"BU"_s), u"2"_s);
    m_ledger->taDoklRady.SetRecordLocks(nullptr);
}

TEST_P(CashDocuments, PaidDocumentMovesWithTheStore)
{
    TFTable& h = m_documents->taPokladna;
    bool asked = false;
    TdmC::TPaidDocHooks hooks;
    hooks.SelectPZByVarSym = [&asked](const QString& varSym, bool amountIsZero, bool& takeAll, QString& dokladS) {
        asked = true;
        EXPECT_EQ(varSym, u"2008001"_s);
        EXPECT_TRUE(amountIsZero);
        takeAll = true;
        dokladS = u"FV1"_s;
        return true;
    };
    TdmC::SetPaidDocHooks(hooks);
    h.Append();
    h.FieldByName(u"KdyVystaveno"_s)->SetValue(QDate(2008, 3, 12));
    h.FieldByName(u"KdyUcPripad"_s)->SetValue(QDate(2008, 3, 12));
    h.FieldByName(u"SmerPlatby"_s)->SetValue(u"P"_s);
    h.FieldByName(u"VarSym"_s)->SetValue(u"2008001"_s);
    EXPECT_TRUE(asked);
    EXPECT_EQ(h.FieldByName(u"DokladS"_s)->AsString(), u"FV1"_s);
    EXPECT_EQ(h.FieldByName(u"TypDokladuS"_s)->AsString(), u"F"_s);
    EXPECT_EQ(h.FieldByName(u"Text"_s)->AsString(), u"Prodej zboží"_s);
    EXPECT_EQ(h.FieldByName(u"Firma"_s)->AsString(), u"ALFA"_s);
    EXPECT_EQ(h.FieldByName(u"ParZnak"_s)->AsString(), u"FV1"_s);
    EXPECT_DOUBLE_EQ(h.FieldByName(u"Castka"_s)->AsFloat(), 1210.0);
    EXPECT_DOUBLE_EQ(h.FieldByName(u"CastkaVlastni"_s)->AsFloat(), 1210.0);
    h.FieldByName(u"Druh"_s)->SetValue(u"PR"_s);
    h.FieldByName(u"UcetMD"_s)->SetValue(u"211000"_s);
    h.FieldByName(u"UcetD"_s)->SetValue(u"311001"_s);
    h.Post();
    EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"Uhrazeno"_s), 1210.0);
    EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"UhrazVlastni"_s), 1210.0);
    EXPECT_EQ(PaidText(u"DatumPoslUhrady"_s), u"2008-03-12"_s);
    EXPECT_EQ(PaidText(u"StavUhrad"_s), u"U"_s);

    // A partial payment moved to the payable: both amounts and states move.
    h.Edit();
    h.FieldByName(u"CastkaVlastni"_s)->SetValue(200.0);
    h.Post();
    EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"Uhrazeno"_s), 200.0);
    EXPECT_EQ(PaidText(u"StavUhrad"_s), u"C"_s);
    h.Edit();
    h.FieldByName(u"DokladS"_s)->SetValue(u"FP1"_s);
    EXPECT_TRUE(m_answers.texts.last().startsWith(u"Uhrazovaný doklad FP1 má opačný směr platby"_s));
    h.Post();
    EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"Uhrazeno"_s), 0.0);
    EXPECT_EQ(PaidText(u"DatumPoslUhrady"_s), QString());
    EXPECT_EQ(PaidText(u"StavUhrad"_s), u"N"_s);
    // A receipt against a payable is a refund: it takes off.
    EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"Uhrazeno"_s, u"FP"_s), -200.0);

    // A refused store moves nothing.
    h.Edit();
    h.FieldByName(u"DokladS"_s)->SetValue(u"FV1"_s);
    h.FieldByName(u"Druh"_s)->SetValue(u"XX"_s);
    EXPECT_THROW(h.Post(), dataset::EAbort);
    h.Cancel();
    EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"Uhrazeno"_s), 0.0);
    EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"Uhrazeno"_s, u"FP"_s), -200.0);

    // The delete takes the payment off.
    h.Delete();
    EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"Uhrazeno"_s, u"FP"_s), 0.0);
    EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"UhrazVlastni"_s, u"FP"_s), 0.0);
}

TEST_P(CashDocuments, SharedCascadeMembers)
{
    // Each member of the shared rules on the same cases.
    struct Case {
        const char* name;
        const char* varSym;
        const char* dokladS;
        const char* smer;
        bool takeAll;
        const char* message;  // the last box, empty for none
        const char* text;     // Text afterwards
        double castka;
    };
    const Case cases[] = {
        {"nenalezen", "999", "", "P", true,
         "V pohledávkách a závazcích neexistuje variabilní symbol 999.\r\nPokud chcete pohledávky a závazky otevřít, "
         "použijte Navigátor (F12) z údaje Uhrazovaný doklad.",
         "", 0.0},
        {"vše", "2008001", "FV1", "P", true, "", "Prodej zboží", 1210.0},
        {"jen doklad", "2008001", "FV1", "P", false, "", "", 0.0},
        {"opačný směr", "2008002", "FP1", "P", true,
         "Uhrazovaný doklad FP1 má opačný směr platby, nepřevezmou se hodnoty dalších údajů. Zkontrolujte správnost "
         "použití uhrazovaného dokladu.",
         "", 0.0},
    };
    TFTable& h = m_documents->taPokladna;
    TFTable& items = m_documents->taPokladnaSD;
    NewDocument(u""_s, 0.0, u"S"_s);
    h.FieldByName(u"SmerPlatby"_s)->SetValue(u"P"_s);
    h.Post();
    for (const bool item : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(item ? "položka " : "hlavička ") + c.name);
            TdmC::TPaidDocHooks hooks;
            const QString dokladS = QString::fromUtf8(c.dokladS);
            hooks.SelectPZByVarSym = [&c, dokladS](const QString&, bool, bool& takeAll, QString& chosen) {
                takeAll = c.takeAll;
                chosen = dokladS;
                return true;
            };
            TdmC::SetPaidDocHooks(hooks);
            TFTable& t = item ? items : h;
            if (item)
                t.Append();
            else
                NewDocument(u""_s, 0.0);
            t.FieldByName(u"Text"_s)->Clear();
            t.FieldByName(u"SmerPlatby"_s)->SetValue(QString::fromLatin1(c.smer));
            m_answers.texts.clear();
            t.FieldByName(u"VarSym"_s)->SetValue(QString::fromLatin1(c.varSym));
            EXPECT_EQ(m_answers.texts.isEmpty() ? QString() : m_answers.texts.last(), QString::fromUtf8(c.message));
            EXPECT_EQ(t.FieldByName(u"DokladS"_s)->AsString(), dokladS);
            EXPECT_EQ(t.FieldByName(u"Text"_s)->AsString(), QString::fromUtf8(c.text));
            EXPECT_DOUBLE_EQ(t.FieldByName(u"Castka"_s)->AsFloat(), c.castka);
            t.Cancel();
        }
    }
    // With Interactive off nothing is shown and all values are taken.
    {
        TdmC::TQuietScope quiet(*m_documents);
        NewDocument(u""_s, 0.0);
        m_answers.texts.clear();
        h.FieldByName(u"Text"_s)->Clear();
        h.FieldByName(u"SmerPlatby"_s)->SetValue(u"P"_s);
        h.FieldByName(u"DokladS"_s)->SetValue(u"FV1"_s);
        EXPECT_TRUE(m_answers.texts.isEmpty());
        EXPECT_EQ(h.FieldByName(u"Text"_s)->AsString(), u"Prodej zboží"_s);
        EXPECT_DOUBLE_EQ(h.FieldByName(u"Castka"_s)->AsFloat(), 0.0);
        h.Cancel();
    }
    // A credit note (its totals negative): the amount it leaves open, the
    // kind's direction and accounts reversed.
    Execute(
        u"update %1 set \"TypDokladu\" = 'D', \"Celkem\" = -1210, \"CelkemVlastni\" = -1210 where "
        "\"DoklSRada\" = 'FV'"_s.arg(db::quoteIdentifier(m_shared->requireTable(u"CPZ.DB"_s))),
        {});
    // A cash document's selection lists the centre, activity and job, not bank data.
    QList<bool> bankModes;
    TdmC::TPaidDocHooks hooks;
    hooks.SelectPZByDokladS = [&bankModes](const QString&, bool, bool bankMode, bool& takeAll) {
        bankModes << bankMode;
        takeAll = true;
        return true;
    };
    TdmC::SetPaidDocHooks(hooks);
    NewDocument(u""_s, 0.0);
    h.FieldByName(u"DokladS"_s)->SetValue(u"FV1"_s);
    EXPECT_EQ(bankModes, QList<bool>{false});
    EXPECT_DOUBLE_EQ(h.FieldByName(u"Castka"_s)->AsFloat(), 1210.0);
    EXPECT_DOUBLE_EQ(h.FieldByName(u"CastkaVlastni"_s)->AsFloat(), 1210.0);
    h.FieldByName(u"Druh"_s)->SetValue(u"PR"_s);
    EXPECT_EQ(h.FieldByName(u"SmerPlatby"_s)->AsString(), u"V"_s);
    EXPECT_EQ(h.FieldByName(u"UcetMD"_s)->AsString(), u"604000"_s);
    EXPECT_EQ(h.FieldByName(u"UcetD"_s)->AsString(), u"211000"_s);
    h.Cancel();
}

// An expense item whose VAT the payer assesses itself (Filler2): the whole
// amount on the item's accounts and the VAT on the VAT type's counter-account
// against its VAT account; without the flag the core splits the VAT off.
TEST_P(CashDocuments, SelfAssessedVatOfAnExpenseItem)
{
    Insert(u"LSDPH.DB"_s,
           {u"TypDPH"_s, u"Plneni"_s, u"UcetDPHz"_s, u"UcetDPHs"_s, u"UcetProtiDPHz"_s, u"UcetProtiDPHs"_s},
           {u"P19"_s, u"P"_s, u"343300"_s, u"343300"_s, u"343100"_s, u"343100"_s});
    m_ledger->taSDph.Refresh();
    TFTable& h = m_documents->taPokladna;
    TFTable& items = m_documents->taPokladnaSD;
    NewDocument(u""_s, 0.0, u"S"_s);
    h.FieldByName(u"SmerPlatby"_s)->SetValue(u"V"_s);
    h.Post();
    const QString cislo = h.FieldByName(u"DoklCislo"_s)->AsString();
    struct Case {
        bool selfAssessed;
        QStringList lines;
    };
    const Case cases[] = {
        {true, {u"0 604000/211000 1190.00"_s, u"1 343100/343300 190.00"_s}},
        {false, {u"0 604000/211000 1000.00"_s, u"1 343300/343100 190.00"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selfAssessed ? "samovyměření" : "bez samovyměření");
        items.Append();
        items.FieldByName(u"Druh"_s)->SetValue(u"VY"_s);
        items.FieldByName(u"ZpusobUctovani"_s)->SetValue(u"A"_s);
        items.FieldByName(u"KdyUcPripad"_s)->SetAsDate(QDate(2008, 3, 10));
        items.FieldByName(u"CastkaVlastni"_s)->SetValue(1190.0);
        items.FieldByName(u"ZpracovatDPH"_s)->SetValue(true);
        items.FieldByName(u"DatumDPH"_s)->SetAsDate(QDate(2008, 3, 10));
        items.FieldByName(u"TypDPH"_s)->SetValue(u"P19"_s);
        items.FieldByName(u"ZaklDPHz"_s)->SetValue(1000.0);
        items.FieldByName(u"DPHz"_s)->SetValue(190.0);
        items.FieldByName(u"Filler2"_s)->SetValue(c.selfAssessed);
        items.Post();
        const int klic = items.FieldByName(u"Klic"_s)->AsInteger();
        QStringList lines;
        for (const QString& l : CashLines(cislo))
            if (l.startsWith(QString::number(klic) + u'.'))
                lines << l.mid(l.indexOf(u'.') + 1);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(items.FieldByName(u"Uctovano"_s)->AsString(), u"A"_s);
    }
}

TEST_P(CashDocuments, SummaryItemsAndAdvanceVat)
{
    Insert(u"LSDPH.DB"_s, {u"TypDPH"_s, u"Plneni"_s, u"UcetDPHz"_s, u"UcetDPHs"_s},
           {u"U19"_s, u"U"_s, u"343300"_s, u"343300"_s});
    m_ledger->taSDph.Refresh();
    TFTable& h = m_documents->taPokladna;
    TFTable& items = m_documents->taPokladnaSD;
    NewDocument(u""_s, 0.0, u"S"_s);
    h.FieldByName(u"SmerPlatby"_s)->SetValue(u"P"_s);
    h.Post();
    const QString cislo = h.FieldByName(u"DoklCislo"_s)->AsString();
    struct Item {
        QDate datumDPH;
        double castka, dphz;
        QStringList lines;
    };
    const Item cases[] = {
        // Before 1 May 2004 the core splits the VAT itself.
        {QDate(2004, 4, 30), 11900.0, 1900.0, {u"0 211000/604000 10000.00"_s, u"1 211000/343300 1900.00"_s}},
        // From then on the whole amount, and the VAT on the advance accounts.
        {QDate(2004, 6, 15), 11900.0, 1900.0, {u"0 211000/604000 11900.00"_s, u"1 314000/343300 1900.00"_s}},
    };
    int klic = 0;
    for (const Item& c : cases) {
        SCOPED_TRACE(c.datumDPH.toString(Qt::ISODate).toStdString());
        items.Append();
        EXPECT_EQ(items.FieldByName(u"ZpusobUctovani"_s)->AsString(), u"A"_s);
        items.FieldByName(u"Druh"_s)->SetValue(u"PR"_s);
        items.FieldByName(u"KdyUcPripad"_s)->SetAsDate(c.datumDPH);
        items.FieldByName(u"CastkaVlastni"_s)->SetValue(c.castka);
        items.FieldByName(u"ZalohaUct"_s)->SetValue(true);
        items.FieldByName(u"ZpracovatDPH"_s)->SetValue(true);
        items.FieldByName(u"DatumDPH"_s)->SetAsDate(c.datumDPH);
        items.FieldByName(u"TypDPH"_s)->SetValue(u"U19"_s);
        items.FieldByName(u"ZaklDPHz"_s)->SetValue(c.castka - c.dphz);
        items.FieldByName(u"DPHz"_s)->SetValue(c.dphz);
        items.Post();
        klic = items.FieldByName(u"Klic"_s)->AsInteger();
        QStringList lines;
        for (const QString& l : CashLines(cislo))
            if (l.startsWith(QString::number(klic) + u'.'))
                lines << l.mid(l.indexOf(u'.') + 1);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(items.FieldByName(u"Uctovano"_s)->AsString(), u"A"_s);
    }
    // The header holds the items' sums and stays unposted.
    h.Refresh();
    EXPECT_DOUBLE_EQ(h.FieldByName(u"Castka"_s)->AsFloat(), 23800.0);
    EXPECT_EQ(h.FieldByName(u"PocetPolozek"_s)->AsInteger(), 2);
    EXPECT_TRUE(h.FieldByName(u"SlozenyDokl"_s)->AsBoolean());
    EXPECT_DOUBLE_EQ(h.FieldByName(u"DPHz"_s)->AsFloat(), 3800.0);
    EXPECT_DOUBLE_EQ(Series(u"Prijem"_s), 23800.0);
    EXPECT_TRUE(CashLines(cislo).filter(QRegularExpression(u"^0\\."_s)).isEmpty());

    // "A" -> "N" removes exactly that item's lines.
    ASSERT_TRUE(items.Locate(u"Klic"_s, klic));
    items.Edit();
    items.FieldByName(u"ZpusobUctovani"_s)->SetValue(u"N"_s);
    items.Post();
    EXPECT_EQ(CashLines(cislo).size(), 2);
    EXPECT_EQ(items.FieldByName(u"Uctovano"_s)->AsString(), u"N"_s);

    // The header's delete takes its items, their lines and its totals.
    h.Delete();
    EXPECT_EQ(Rows(u"CPOKLSD.DB"_s), 0);
    EXPECT_TRUE(CashLines(cislo).isEmpty());
    EXPECT_DOUBLE_EQ(Series(u"Prijem"_s), 0.0);
    ExpectTotalsEqualRecount();
}

TEST_P(CashDocuments, Checks)
{
    TFTable& h = m_documents->taPokladna;
    struct Case {
        const char* field;
        QVariant value;
        const char* error;
    };
    const Case cases[] = {
        {"Druh", u"XX"_s, "Chybný druh účtování XX. Opravte druh nebo jej doplňte do seznamu druhů."},
        {"SmerPlatby", u"V"_s,
         "Směr platby neodpovídá zadanému druhu. Opravte směr platby nebo zkontrolujte směr platby v seznamu druhů."},
        {"VarSym", u"12A"_s, "Chybný nenumerický znak. Zadejte pouze číslice (0..9)."},
        {"UcetMD", u"311"_s,
         "Použitý syntetický účet 311 bez analytiky. U účtů, které mají v účtovém rozvrhu analytické účty, použijte "
         "analytický účet."},
        {"UcetD", u"999000"_s,
         "Účet 999000 není v účtovém rozvrhu. Opravte účet nebo jej doplňte do účtového rozvrhu."},
        {"ZpusobUctovani", u"X"_s, "Chybný způsob účtování X (seznam možných hodnot zobrazíte klávesou F12)."},
        {"ZpusobUctovani", u""_s, "Chybný způsob účtování  (seznam možných hodnot zobrazíte klávesou F12)."},
        {"DatumDPH", QDate(2008, 3, 10),
         "Zadané datum DPH a nevyplněný typ DPH. Zadejte typ DPH (seznam možných hodnot zobrazíte klávesou F12)."},
        {"DPHz", 19.0,
         "Nezadané datum DPH a vyplněné informace o DPH. U zdanitelného plnění doplňte datum DPH, u nezdanitelného "
         "plnění smažte informace o DPH."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        NewDocument(u"PR"_s, 100.0);
        h.FieldByName(QString::fromLatin1(c.field))->SetValue(c.value);
        data::TCheckList errors;
        m_documents->CheckPokladnaErrors(errors, nullptr, true);
        EXPECT_TRUE(errors.Lines.contains(QString::fromUtf8(c.error))) << errors.Lines.join(u'\n').toStdString();
        const int before = Rows(u"CPOKL.DB"_s);
        EXPECT_THROW(h.Post(), dataset::EAbort);
        EXPECT_EQ(Rows(u"CPOKL.DB"_s), before);
        h.Cancel();
    }
    // A clean document has no errors; "S" is a header's mode.
    NewDocument(u"PR"_s, 100.0, u"S"_s);
    data::TCheckList errors;
    EXPECT_FALSE(m_documents->CheckPokladnaErrors(errors, nullptr, true)) << errors.Lines.join(u'\n').toStdString();
    // Without right 260 "A" is refused, but not by the VAT-only subset.
    h.FieldByName(u"ZpusobUctovani"_s)->SetValue(u"A"_s);
    for (int firmaId : {data::FirmaAll, m_firma->ID()})
        data::CurrentUser->SetRight(firmaId, 1010, false, 260);
    EXPECT_TRUE(m_documents->CheckPokladnaErrors(errors, nullptr, true));
    EXPECT_TRUE(
        errors.Lines.contains(u"Nemáte právo automaticky zaúčtovat do deníku. Změňte způsob účtování nebo "
                              "upravte uživatelská práva."_s));
    data::TCheckList vatOnly;
    EXPECT_FALSE(m_documents->CheckPokladnaErrors(vatOnly, nullptr, false));
    h.Cancel();
}

// A VAT date on a cash document or on an item of a summary document works
// as on every other paying record: the legal rates of that date, the empty
// amounts as zero, the VAT flag unless a paid document gives the VAT, the
// VAT of a base at its rate; without the date no VAT data is left. A
// receipt typed with a VAT date and a base is posted with its VAT line.
TEST_P(CashDocuments, VatDateGivesRatesFlagAndVat)
{
    Insert(u"LSDPH.DB"_s, {u"TypDPH"_s, u"Plneni"_s, u"UcetDPHz"_s, u"UcetDPHs"_s},
           {u"U19"_s, u"U"_s, u"343300"_s, u"343300"_s});
    m_ledger->taSDph.Refresh();
    TFTable& h = m_documents->taPokladna;
    TFTable& items = m_documents->taPokladnaSD;
    NewDocument(u""_s, 0.0, u"S"_s);
    h.FieldByName(u"SmerPlatby"_s)->SetValue(u"P"_s);
    h.Post();
    for (TFTable* t : {&h, &items}) {
        SCOPED_TRACE(t == &h ? "header" : "item");
        if (t == &h)
            NewDocument(u"PR"_s, 1190.0);
        else
            items.Append();
        t->FieldByName(u"DatumDPH"_s)->SetValue(QDate(2008, 3, 10));
        EXPECT_TRUE(t->FieldByName(u"ZpracovatDPH"_s)->AsBoolean());
        EXPECT_DOUBLE_EQ(t->FieldByName(u"ESazbaDPHz"_s)->AsFloat(), 19.0);
        EXPECT_DOUBLE_EQ(t->FieldByName(u"ESazbaDPHs"_s)->AsFloat(), 5.0);
        for (const QString& name : {u"ZaklDPHs"_s, u"DPHs"_s, u"BezDane"_s})
            EXPECT_FALSE(t->FieldByName(name)->IsNull()) << name.toStdString();
        t->FieldByName(u"ZaklDPHs"_s)->SetValue(1000.0);
        EXPECT_DOUBLE_EQ(t->FieldByName(u"DPHs"_s)->AsFloat(), 50.0);
        t->FieldByName(u"DatumDPH"_s)->Clear();
        for (const QString& name : {u"ZaklDPHs"_s, u"DPHs"_s, u"ESazbaDPHz"_s, u"ESazbaDPHs"_s})
            EXPECT_TRUE(t->FieldByName(name)->IsNull()) << name.toStdString();
        EXPECT_FALSE(t->FieldByName(u"ZpracovatDPH"_s)->AsBoolean());
        t->Cancel();
    }

    NewDocument(u"PR"_s, 1190.0);
    h.FieldByName(u"DatumDPH"_s)->SetValue(QDate(2008, 3, 10));
    h.FieldByName(u"TypDPH"_s)->SetValue(u"U19"_s);
    h.FieldByName(u"ZaklDPHz"_s)->SetValue(1000.0);
    EXPECT_DOUBLE_EQ(h.FieldByName(u"DPHz"_s)->AsFloat(), 190.0);
    h.Post();
    EXPECT_EQ(CashLines(h.FieldByName(u"DoklCislo"_s)->AsString()),
              (QStringList{u"0.0 211000/604000 1000.00"_s, u"0.1 211000/343300 190.00"_s}));
}

PELORN_DATA_BOTH_ENGINES(CashDocuments);

}  // namespace
}  // namespace pelorn::documents
