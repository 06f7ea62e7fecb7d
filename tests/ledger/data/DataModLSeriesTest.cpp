/*
 * Checks how documents are numbered by series: a designation is split into series and number, the
 * next number is proposed and advanced, and a used or wrong one is reported. The fixture seeds
 * four series and a plain document table, then the tests call m_ledger and read the stored next
 * number back by SQL, so they see the table and not a data set's buffer. Stations competing for a
 * row are played by two RecordLocks objects on one database. Handlers, locks and views that are
 * locals of a test have to be detached from the longer-lived objects before the test ends.
 */
#include "ledger/data/LedgerTestSupport.h"

#include "data/DataModUtils.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TTable.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/TableDef.h"

#include <gtest/gtest.h>

using namespace pelorn;
using namespace pelorn::ledger;
using namespace Qt::Literals::StringLiterals;
using pelorn::ledger::test::LedgerTest;

namespace {

// Records what the discrepancy window would show.
class RecordingListView : public data::TErrorWarningListView {
public:
    bool ReportWarnings() const override { return true; }
    // The third list is ignored, so a test sees titles and errors only. A default answer is
    // returned at once, which lets the calling code run on without a window.
    data::TErrorWarningAnswer Show(const QString& title, const QStringList& errors, const QStringList&) override
    {
        titles.append(title);
        shown.append(errors);
        return {};
    }
    void FocusField(dataset::TField*) override {}
    // One title is added per window, while the errors of all windows run together in one flat
    // list.
    QStringList titles, shown;
};

// Series "P" and "PP" of the cash book, "ID" of internal documents, "FV"
// of issued invoices; a document table with series and number fields.
class LedgerSeries : public LedgerTest {
protected:
    // The document table, made with the company's shared part.
    QString MoreSharedTablesKey() const override { return u"XDoklad+XDoklad2"_s; }
    // Both tables get the same layout, so that a save in one can store a like record in the other.
    // The base class makes its own tables first.
    void MakeMoreSharedTables(db::Database& shared) override
    {
        LedgerTest::MakeMoreSharedTables(shared);
        for (const QString& name : {u"XDoklad.DB"_s, u"XDoklad2.DB"_s}) {
            db::TableDescBuilder b;
            b.NewTableDesc(name, 2048);
            b.AddFieldDesc(u"Klic"_s, db::FieldType::Int32);
            b.AddFieldDesc(u"DoklRada"_s, db::FieldType::String, 5);
            b.AddFieldDesc(u"DoklCislo"_s, db::FieldType::String, 11);
            // The designation is the series and the number joined, so its 16 characters are the 5
            // of DoklRada plus the 11 of DoklCislo.
            b.AddFieldDesc(u"Doklad"_s, db::FieldType::String, 16);
            b.AddPrimaryKey({u"Klic"_s});
            shared.createTable(b.Finish());
        }
    }
    void SetUp() override
    {
        LedgerTest::SetUp();
        // A skip or fatal failure in the base only returns from the base's own SetUp. Without this
        // check the lines below would go on with a database and a ledger that may never have been
        // set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        AddSeries(u"P"_s, u"0001"_s);
        AddSeries(u"PP"_s, u"99"_s);
        // The third argument is the agenda. P and PP leave it out and come under agenda P, which
        // the tests of validation and of series choice rely on.
        AddSeries(u"ID"_s, u"A9"_s, u"ID"_s);
        AddSeries(u"FV"_s, u"2008001"_s, u"VF"_s);
        // The register has to show the rows just added, because later tests locate their series in
        // it.
        m_ledger->taDoklRady.Refresh();
        m_doklady.SetDatabase(m_shared.get());
        m_doklady.SetTableName(u"XDoklad.DB"_s);
        m_doklady.Open();
    }
    void TearDown() override
    {
        // The table works on the shared database of the base fixture, so it is closed before the
        // base takes that down.
        m_doklady.Close();
        LedgerTest::TearDown();
    }
    // Stores a document by its key fields and leaves Doklad unset; the search for used numbers is
    // given just the series and number fields.
    void AddDoklad(int klic, const QString& rada, const QString& cislo)
    {
        m_doklady.Insert();
        m_doklady.FieldByName(u"Klic"_s)->SetAsInteger(klic);
        m_doklady.FieldByName(u"DoklRada"_s)->SetAsString(rada);
        m_doklady.FieldByName(u"DoklCislo"_s)->SetAsString(cislo);
        m_doklady.Post();
    }
    // Reads the stored next number past taDoklRady, so a stale or unsaved register row cannot hide
    // a wrong result.
    QString PristiCislo(const QString& rada)
    {
        return Scalar(u"SELECT \"PristiCislo\" FROM %1 WHERE \"Rada\" = ?"_s.arg(
                          db::quoteIdentifier(m_shared->requireTable(u"LDOKLADY.DB"_s))),
                      {rada})
            .toString();
    }

    dataset::TTable m_doklady;
};
PELORN_DATA_BOTH_ENGINES(LedgerSeries);

}  // namespace

TEST(LedgerNumbers, CompareByLengthThenText)
{
    // As plain text "99" would come after "100"; the shorter number counts as smaller, so 99 is
    // followed by 100. Text decides only between equal lengths, as with "0099" and "0100", and an
    // empty number comes before all others.
    EXPECT_LT(TdmL::CompareDocumentNumbers(u"99"_s, u"100"_s), 0);
    EXPECT_GT(TdmL::CompareDocumentNumbers(u"A10"_s, u"A9"_s), 0);
    EXPECT_LT(TdmL::CompareDocumentNumbers(u"0099"_s, u"0100"_s), 0);
    EXPECT_EQ(TdmL::CompareDocumentNumbers(u"0100"_s, u"0100"_s), 0);
    EXPECT_LT(TdmL::CompareDocumentNumbers(QString(), u"1"_s), 0);
}

TEST_P(LedgerSeries, SplitTakesTheLongestSeries)
{
    struct Case {
        const char* designation;
        bool ok;
        const char* rada;
        const char* cislo;
    };
    const Case cases[] = {
        {"PP0001", true, "PP", "0001"}, {"P0001", true, "P", "0001"},
        {"PP", true, "PP", ""},         {"pp0001", false, "", ""},  // codes compare case-sensitively
        {"X0001", false, "", ""},       {"", true, "", ""},
    };
    // PP0001 could also be read as series P with number "P0001", but the longer code wins. A bare
    // series is a successful split with an empty number, and so is an empty designation with both
    // parts empty; rejecting a number left out is up to ValidateDocumentNumber.
    for (const Case& c : cases) {
        // The question marks show that both outputs are overwritten, also when the split fails and
        // leaves them empty.
        QString rada = u"?"_s, cislo = u"?"_s;
        EXPECT_EQ(m_ledger->SplitDocumentNumber(QString::fromUtf8(c.designation), rada, cislo), c.ok) << c.designation;
        EXPECT_EQ(rada, QString::fromUtf8(c.rada)) << c.designation;
        EXPECT_EQ(cislo, QString::fromUtf8(c.cislo)) << c.designation;
    }
}

TEST_P(LedgerSeries, NextNumberAndItsAdvance)
{
    // The result is the whole designation, series and number together, and an unknown series gives
    // an empty text.
    EXPECT_EQ(m_ledger->GetNextDocumentNumber(u"PP"_s), u"PP99"_s);
    EXPECT_EQ(m_ledger->GetNextDocumentNumber(u"XX"_s), QString());
    // Each number used and the next number it leaves; "100" follows "99"
    // although it sorts before it as text, a smaller number leaves the
    // series alone, and a document without a series moves nothing.
    const struct {
        const char* rada;
        const char* used;
        const char* next;
    } cases[] = {{"PP", "99", "100"},   {"PP", "50", "100"}, {"PP", "100", "101"},
                 {"P", "0001", "0002"}, {"ID", "A9", "B0"},  {"", "7", ""}};
    // The cases build on each other: using 99 stores 100, using 50 then keeps 100, and using 100
    // stores 101. Reordering them changes the expected values. In "A9" the digit overflows and
    // carries into the letter, which gives "B0".
    for (const auto& c : cases) {
        const QString rada = QString::fromUtf8(c.rada);
        const dataset::TRefusal refused = m_ledger->AdvanceNextDocumentNumber(rada, QString::fromUtf8(c.used));
        EXPECT_FALSE(refused) << refused.Message().toStdString();
        // An empty series has no row to read, so for it the test only asks that the advance is not
        // refused.
        if (!rada.isEmpty()) {
            EXPECT_EQ(PristiCislo(rada), QString::fromUtf8(c.next)) << c.rada << " " << c.used;
        }
    }
    // Depth 0 shows that no advance left a transaction open, not even the one that changed
    // nothing.
    EXPECT_EQ(m_shared->transactionDepth(), 0);
    // The series register shows the new next designation.
    ASSERT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, u"PP"_s));
    // The test calls no Refresh before looking, so the open register has to follow the advance
    // without help.
    EXPECT_EQ(m_ledger->taDoklRady.FieldByName(u"CaDoklad"_s)->AsString(), u"PP101"_s);
}

TEST_P(LedgerSeries, AdvanceRefusesAMissingSeriesALockedRowAndATooLongNumber)
{
    // The same code stands for each reason of refusal, so only the full message tells a series not
    // found from a locked row or a number too long.
    const auto expectRefused = [this](const QString& rada, const QString& cislo, const QString& message) {
        const dataset::TRefusal refused = m_ledger->AdvanceNextDocumentNumber(rada, cislo);
        EXPECT_EQ(refused.Code(), kSeriesNotAdvanced) << rada.toStdString();
        EXPECT_EQ(refused.Message(), message);
    };
    expectRefused(u"XX"_s, u"1"_s,
                  u"Nepodařilo se zvýšit číslo dokladu v řadě XX (nenalezena dokladová řada). Opravte označení "
                  u"dokladu, případně zkontrolujte seznam dokladových řad."_s);
    // A refusal asks nothing: the window that saves shows it.
    EXPECT_TRUE(m_boxes.texts.isEmpty());

    // The lock table has to exist before a lock can be acquired in it.
    db::RecordLocks::ensureLockTable(*m_shared);
    db::RecordLocks mine(*m_shared, {u"Já"_s, u"STANICE1"_s, 1});
    db::RecordLocks other(*m_shared, {u"Novák"_s, u"STANICE2"_s, 2});
    // The lock names the table and the key of the row, here series PP, so the row of series P
    // stays free.
    other.acquire(m_shared->requireTable(u"LDOKLADY.DB"_s), u"PP"_s);
    // The register now works as station 1, which makes the lock held by station 2 a foreign one.
    m_ledger->taDoklRady.SetRecordLocks(&mine);
    expectRefused(u"PP"_s, u"99"_s,
                  u"Nepodařilo se zvýšit číslo dokladu v řadě PP, záznam blokován uživatelem Novák."_s);
    EXPECT_EQ(PristiCislo(u"PP"_s), u"99"_s);
    other.releaseAll();
    // A refusal converts to false when there is none, so EXPECT_FALSE means that the advance
    // succeeded. It is the same call that was refused above, and releasing the lock is the only
    // difference.
    EXPECT_FALSE(m_ledger->AdvanceNextDocumentNumber(u"PP"_s, u"99"_s));
    EXPECT_EQ(PristiCislo(u"PP"_s), u"100"_s);
    // The register outlives this test's local lock objects, so it must not keep a pointer to them.
    m_ledger->taDoklRady.SetRecordLocks(nullptr);
    // A next number that would not fit the field is refused, nothing cut.
    expectRefused(u"P"_s, u"99999999999"_s,
                  u"Nepodařilo se zvýšit číslo dokladu v řadě P (chyba: číslo 100000000000 je delší než 11 znaků)."_s);
    // Eleven nines still fit the field, but adding one carries to a twelfth digit. The stored
    // number has to stay as it was.
    EXPECT_EQ(PristiCislo(u"P"_s), u"0001"_s);
    EXPECT_EQ(m_shared->transactionDepth(), 0);
}

// The series moves in the save of the record that uses its number, as the
// agendas' rules move it: each save its own series, also when one save
// stores another table's record inside it, and a series that cannot move
// refuses the save with nothing of it left.
TEST_P(LedgerSeries, TheSeriesMovesInTheUnitOfTheSaveThatUsesTheNumber)
{
    dataset::TTable other(m_shared.get());
    other.SetTableName(u"XDoklad2.DB"_s);
    other.Open();
    // The ledger returns a refusal as a value. Raising it here makes it leave the handler as an
    // exception, and that is what stops the surrounding Post.
    const auto advance = [this](dataset::TDataSet& ds) {
        m_ledger
            ->AdvanceNextDocumentNumber(ds.FieldByName(u"DoklRada"_s)->AsString(),
                                        ds.FieldByName(u"DoklCislo"_s)->AsString())
            .RaiseIfRefused();
    };
    const auto set = [](dataset::TDataSet& ds, int klic, const QString& rada, const QString& cislo) {
        ds.FieldByName(u"Klic"_s)->SetAsInteger(klic);
        ds.FieldByName(u"DoklRada"_s)->SetAsString(rada);
        ds.FieldByName(u"DoklCislo"_s)->SetAsString(cislo);
    };
    other.AfterPostInUnit = advance;
    // The outer handler captures this by reference, so changing it picks the number of the next
    // nested record.
    QString otherCislo = u"99"_s;
    // The nested record is posted first, and its own handler moves PP; the outer series moves
    // last. With this order PP has already moved when P is refused, so the refusal has something
    // to take back.
    m_doklady.AfterPostInUnit = [&](dataset::TDataSet& ds) {
        other.Append();
        set(other, m_doklady.FieldByName(u"Klic"_s)->AsInteger(), u"PP"_s, otherCislo);
        other.Post();
        advance(ds);
    };
    const auto rows = [this](const QString& table) { return m_shared->rowCount(m_shared->requireTable(table)); };

    m_doklady.Append();
    set(m_doklady, 1, u"P"_s, u"0001"_s);
    m_doklady.Post();
    // One Post moved two series: P from 0001 to 0002 for the outer record, and PP from 99 to 100
    // for the nested one.
    EXPECT_EQ(PristiCislo(u"P"_s), u"0002"_s);
    EXPECT_EQ(PristiCislo(u"PP"_s), u"100"_s);

    // The outer record's series is held by another station: the save is
    // refused and takes the nested record and its series' move along.
    db::RecordLocks::ensureLockTable(*m_shared);
    db::RecordLocks mine(*m_shared, {u"Já"_s, u"STANICE1"_s, 1});
    db::RecordLocks holder(*m_shared, {u"Novák"_s, u"STANICE2"_s, 2});
    // Only the row of P is held. PP can still move, so the failure comes after the nested save has
    // done its work.
    holder.acquire(m_shared->requireTable(u"LDOKLADY.DB"_s), u"P"_s);
    m_ledger->taDoklRady.SetRecordLocks(&mine);
    otherCislo = u"100"_s;
    m_doklady.Append();
    set(m_doklady, 2, u"P"_s, u"0002"_s);
    try {
        m_doklady.Post();
        ADD_FAILURE() << "the record was stored although its series could not move";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Code(), kSeriesNotAdvanced);
        EXPECT_EQ(e.Refusal().Message(),
                  u"Nepodařilo se zvýšit číslo dokladu v řadě P, záznam blokován uživatelem Novák."_s);
    }
    // The refused record stays in insert state with its values, so the same Post can be repeated
    // below without filling it in again.
    EXPECT_EQ(m_doklady.State(), dataset::TDataSetState::dsInsert);
    // Both tables still hold just the row of the first save, and PP is back at 100 although the
    // nested save had moved it.
    EXPECT_EQ(rows(u"XDoklad.DB"_s), 1);
    EXPECT_EQ(rows(u"XDoklad2.DB"_s), 1);
    EXPECT_EQ(PristiCislo(u"P"_s), u"0002"_s);
    EXPECT_EQ(PristiCislo(u"PP"_s), u"100"_s);
    EXPECT_EQ(m_shared->transactionDepth(), 0);

    // Released, the same save goes through with both series.
    holder.releaseAll();
    // The handler runs again from the start, so the nested record is stored anew with number 100.
    // That takes PP to 101 and P from 0002 to 0003.
    m_doklady.Post();
    EXPECT_EQ(rows(u"XDoklad.DB"_s), 2);
    EXPECT_EQ(rows(u"XDoklad2.DB"_s), 2);
    EXPECT_EQ(PristiCislo(u"P"_s), u"0003"_s);
    EXPECT_EQ(PristiCislo(u"PP"_s), u"101"_s);
    m_ledger->taDoklRady.SetRecordLocks(nullptr);
    // The handler captures locals of this test by reference, while m_doklady lives on until
    // TearDown.
    m_doklady.AfterPostInUnit = nullptr;
    other.Close();
}

TEST_P(LedgerSeries, SplitToFieldsStoresOrRefusesWithTheDiscrepancyList)
{
    RecordingListView view;
    // The view is a setting shared beyond this test, so the previous one is kept and put back
    // before the local view is destroyed. The ASSERT stands after that, because its early return
    // would otherwise leave a dangling pointer installed.
    data::TErrorWarningListView* previous = data::SetErrorWarningListView(&view);
    m_doklady.Insert();
    m_doklady.FieldByName(u"Doklad"_s)->SetAsString(u"PP0042"_s);
    // The number field is passed before the series field, the other way round than in
    // SplitDocumentNumber.
    m_ledger->SplitDocumentNumberToFields(m_doklady.FieldByName(u"Doklad"_s), u"Pokladna"_s,
                                          m_doklady.FieldByName(u"DoklCislo"_s), m_doklady.FieldByName(u"DoklRada"_s));
    EXPECT_EQ(m_doklady.FieldByName(u"DoklRada"_s)->AsString(), u"PP"_s);
    EXPECT_EQ(m_doklady.FieldByName(u"DoklCislo"_s)->AsString(), u"0042"_s);
    m_doklady.FieldByName(u"Doklad"_s)->SetAsString(u"Q0042"_s);
    // No series begins with Q, so the window is shown first and the operation is then ended by
    // EAbort.
    EXPECT_THROW(m_ledger->SplitDocumentNumberToFields(m_doklady.FieldByName(u"Doklad"_s), u"Pokladna"_s,
                                                       m_doklady.FieldByName(u"DoklCislo"_s),
                                                       m_doklady.FieldByName(u"DoklRada"_s)),
                 dataset::EAbort);
    m_doklady.Cancel();
    data::SetErrorWarningListView(previous);
    // A single title also proves that the successful split opened no window.
    ASSERT_EQ(view.titles.size(), 1);
    EXPECT_EQ(view.titles.first(), u"Nesrovnalosti - Pokladna"_s);
    EXPECT_EQ(view.shown, (QStringList{u"L001 Řada dokladu není v seznamu dokladových řad, opravte označení dokladu, "
                                       u"případně zkontrolujte seznam dokladových řad."_s}));
}

TEST_P(LedgerSeries, ValidationByAgendaOrBySelectedSeries)
{
    m_doklady.Insert();
    dataset::TField* doklad = m_doklady.FieldByName(u"Doklad"_s);
    struct Case {
        const char* designation;
        const char* agenda;
        bool agendaMode;
        const char* message;  // empty: valid
    };
    const Case cases[] = {
        {"P0005", "P", true, ""},
        {"FV2008001", "PZ", true, ""},  // receivables accept invoice series
        {"Q0005", "P", true,
         "L001 Řada dokladu není v seznamu dokladových řad, opravte označení dokladu, případně zkontrolujte seznam "
         "dokladových řad."},
        {"P", "P", true,
         "L002 Nezadané číslo dokladu, opravte označení dokladu (musí obsahovat řadu dokladu a číslo, např. p0001)."},
        {"ID0005", "P", true,
         "L003 Chybná řada dokladů, můžete použít pouze řadu odpovídající zpracovávané agendě. Agenda je určena v "
         "seznamu dokladových řad."},
        {"PP0005", "P", false, "L004 Chybná řada dokladů, můžete použít pouze řadu P nastavenou v obsahu."},
        {"P0005", "P", false, ""},
    };
    // With agendaMode false the permitted series is the one in the current row of the register
    // passed in. Standing on P is what lets P0005 pass and PP0005 fail, although both belong to
    // agenda P.
    ASSERT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, u"P"_s));
    for (const Case& c : cases) {
        doklad->SetAsString(QString::fromUtf8(c.designation));
        // A new list for each case keeps the first line and the count free of earlier errors.
        data::TCheckList list;
        const int added = m_ledger->ValidateDocumentNumber(list, doklad, QString::fromUtf8(c.agenda), c.agendaMode,
                                                           &m_ledger->taDoklRady);
        const QString expected = QString::fromUtf8(c.message);
        EXPECT_EQ(added, expected.isEmpty() ? 0 : 1) << c.designation;
        // value(0) of an empty list is an empty text, so valid cases can be compared in the same
        // way.
        EXPECT_EQ(list.Lines.value(0), expected) << c.designation;
        if (!list.IsEmpty()) {
            // Each error carries the field it concerns, so that a window can lead the user to it.
            EXPECT_EQ(list.Fields.front(), doklad);
        }
    }
    // The designation is made to disagree with the key fields: it says P0006 while series and
    // number give P0005.
    doklad->SetAsString(u"P0006"_s);
    m_doklady.FieldByName(u"DoklRada"_s)->SetAsString(u"P"_s);
    m_doklady.FieldByName(u"DoklCislo"_s)->SetAsString(u"0005"_s);
    data::TCheckList errors;
    int count = 0;
    // The error is reported twice over, by raising the caller's count and by adding a line to the
    // list.
    m_ledger->CheckDocumentDesignationKeys(doklad, m_doklady.FieldByName(u"DoklRada"_s),
                                           m_doklady.FieldByName(u"DoklCislo"_s), count, errors);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(errors.Lines.value(0),
              u"L005 Označení dokladu P0006 neodpovídá klíčovým údajům (řada a číslo dokladu) P0005. Problém může "
              u"pocházet např. z importu dat. Změňte a znovu uložte uvedený doklad."_s);
    m_doklady.Cancel();
}

TEST_P(LedgerSeries, UsedNumberOffersTheOneAfterTheHighest)
{
    // By length 100 is the highest number of PP, though 99 would win as text, so the offer must be
    // 101. The row of series P has a larger number and must not count.
    AddDoklad(1, u"PP"_s, u"99"_s);
    AddDoklad(2, u"PP"_s, u"100"_s);
    AddDoklad(3, u"PP"_s, u"98"_s);
    AddDoklad(4, u"P"_s, u"5000"_s);
    dataset::TField* rada = m_doklady.FieldByName(u"DoklRada"_s);
    dataset::TField* cislo = m_doklady.FieldByName(u"DoklCislo"_s);
    m_doklady.Insert();
    rada->SetAsString(u"PP"_s);
    cislo->SetAsString(u"99"_s);
    // Cleared so that the size check below counts only the question asked by the offer.
    m_boxes.texts.clear();
    QString proposal;
    EXPECT_TRUE(m_ledger->OfferNextFreeDocumentNumber(rada, cislo, u"Pokladna"_s, proposal));
    EXPECT_EQ(proposal, u"101"_s);  // the recording box answers Yes, its default
    ASSERT_EQ(m_boxes.texts.size(), 1);
    EXPECT_EQ(m_boxes.texts.first(),
              u"Označení dokladu PP99 je již použité. Chcete nastavit označení dokladu podle "
              u"posledního použitého čísla na PP101?"_s);
    cislo->SetAsString(u"102"_s);
    // 102 is not used by any row, so there is nothing to offer, even though it skips 101.
    EXPECT_FALSE(m_ledger->OfferNextFreeDocumentNumber(rada, cislo, u"Pokladna"_s, proposal));
    m_doklady.Cancel();
    EXPECT_EQ(m_ledger->HighestDocumentNumber(m_doklady, u"DoklRada"_s, u"DoklCislo"_s, u"PP"_s), u"100"_s);
    // The stored row of a record under edit is the record itself.
    ASSERT_TRUE(m_doklady.Locate(u"Klic"_s, 1));
    m_doklady.Edit();
    EXPECT_FALSE(m_ledger->OfferNextFreeDocumentNumber(rada, cislo, u"Pokladna"_s, proposal));
    // The variant for a change also takes the old series and number. Unchanged values give no
    // offer, whereas 100 below belongs to another row and does.
    EXPECT_FALSE(m_ledger->OfferNextFreeDocumentNumberOnChange(rada, cislo, u"PP"_s, u"99"_s, u"Pokladna"_s, proposal));
    cislo->SetAsString(u"100"_s);
    EXPECT_TRUE(m_ledger->OfferNextFreeDocumentNumberOnChange(rada, cislo, u"PP"_s, u"99"_s, u"Pokladna"_s, proposal));
    m_doklady.Cancel();
}

TEST_P(LedgerSeries, SeriesOfAgendasAndTheirChoice)
{
    EXPECT_TRUE(m_ledger->IsRadaOfInternalDocuments(u"ID"_s));
    EXPECT_FALSE(m_ledger->IsRadaOfInternalDocuments(u"P"_s));
    EXPECT_FALSE(m_ledger->IsRadaOfInternalDocuments(u"XX"_s));
    EXPECT_EQ(m_ledger->LookupDoklRadyAgenda(u"FV"_s), u"VF"_s);
    EXPECT_EQ(m_ledger->LookupDoklRadyAgenda(u"XX"_s), QString());
    EXPECT_EQ(m_ledger->DoklRadyOfAgenda(u"P"_s), (QStringList{u"P"_s, u"PP"_s}));
    QString rada;
    TdmL::SetSelectDoklRadaHandler({});
    // With no handler set there is nobody to ask, so the choice counts as not made.
    EXPECT_FALSE(m_ledger->SelectDoklRada(u"pokladny"_s, u"P"_s, rada));
    QString title;
    TdmL::SetSelectDoklRadaHandler(
        [&title](const QString& t, const QStringList& rady, const QStringList& nazvy, QString& chosen) {
            title = t;
            EXPECT_EQ(nazvy.value(1), u"Řada PP"_s);
            chosen = rady.value(1);
            return true;
        });
    EXPECT_TRUE(m_ledger->SelectDoklRada(u"pokladny"_s, u"P"_s, rada));
    EXPECT_EQ(rada, u"PP"_s);
    EXPECT_EQ(title, u"Vyberte dokladovou řadu pokladny"_s);
    // The handler is static and refers to the local title, so it must not outlive the test.
    TdmL::SetSelectDoklRadaHandler({});
}

TEST_P(LedgerSeries, UnsavedRegistersAreNamed)
{
    // With nothing pending the check shows no box, which is why the single message counted below
    // can only come from the second call.
    EXPECT_FALSE(m_ledger->WarnUnsavedRegisters());
    m_ledger->taDruhy.Insert();
    EXPECT_TRUE(m_ledger->WarnUnsavedRegisters());
    m_ledger->taDruhy.Cancel();
    ASSERT_EQ(m_boxes.texts.size(), 1);
    EXPECT_TRUE(m_boxes.texts.first().startsWith(
        u"Požadovanou operaci nelze provést, protože potřebné seznamy nebo agendy [LDRUHY.DB] obsahují"_s))
        << m_boxes.texts.first().toStdString();
}
