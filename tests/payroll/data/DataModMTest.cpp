// The payroll data module opening and closing with the company: the one
// parameter row, the fixed posting rows, the key generators, the pending
// edits, and the rules of the registers.
#include "data/DAbs.h"
#include "data/DRules.h"
#include "data/DataModG.h"
#include "data/QGNotify.h"
#include "data/DataModLsys.h"
#include "data/QAccessEntities.h"
#include "data/QBoFirma.h"
#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QboAccessRights.h"
#include "platform/dataset/Refusal.h"
#include "data/QDataGlobals.h"
#include "ledger/data/QLStartingData.h"
#include "payroll/PayrollTestSupport.h"
#include "platform/dataset/TField.h"
#include "platform/db/SqlBuilder.h"

#include <QDate>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace pelorn::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// The helpers read the database by SQL and not through the module's datasets, so the tests check
// what was really stored.
class PayrollModule : public PayrollTest {
protected:
    QVariant ParZpr(const QString& field)
    {
        // There is no condition, because the table is meant to hold exactly one row. Tests that
        // write several rows reopen the module before they read a value.
        return Scalar(u"select %1 from %2"_s.arg(db::quoteIdentifier(field), m_shared->requireTable(u"MPARZPR.DB"_s)));
    }
    QVariant ParUct(int id, const QString& field)
    {
        return Scalar(u"select %1 from %2 where ID = ?"_s.arg(db::quoteIdentifier(field),
                                                              m_shared->requireTable(u"MPARUCT.DB"_s)),
                      {id});
    }
    // The condition goes into the statement as it stands, so callers pass fixed text such as
    // "TypPar = 3". The ids come back in ascending order and can be compared directly with
    // AllPostingIds.
    QList<int> PostingIds(const QString& where = {})
    {
        QList<int> ids;
        db::Statement st = m_shared->prepare(u"select ID from %1%2 order by ID"_s.arg(
            m_shared->requireTable(u"MPARUCT.DB"_s), where.isEmpty() ? QString() : u" where "_s + where));
        while (st.next())
            ids << st.integer(0);
        return ids;
    }
    // The complete set in ascending order: 13 rows from 1000, 13 from 2000 and 10 from 3000, 36 in
    // all. FilterPostingParams is tested against the same group sizes.
    static QList<int> AllPostingIds()
    {
        return {1000, 1005, 1010, 1020, 1030, 1040, 1050, 1060, 1070, 1080, 1090, 1095,
                1100, 2000, 2005, 2010, 2020, 2030, 2040, 2050, 2060, 2070, 2080, 2090,
                2095, 2100, 3000, 3010, 3020, 3030, 3040, 3050, 3060, 3070, 3080, 3090};
    }
    bool LocatePosting(int id)
    {
        // A group filter would hide the rows of the other groups, and Locate would miss them.
        m_payroll->taMParUct.SetFiltered(false);
        return m_payroll->taMParUct.Locate(u"ID"_s, id);
    }
};

// --- the parameter row ---------------------------------------------------------------------

TEST_P(PayrollModule, AnEmptyParameterTableGetsOneRowWithTheRegisterDefaults)
{
    // The fixture creates the table without rows; the row found here was added when SetUp opened
    // the module.
    EXPECT_EQ(CountRows(u"MPARZPR.DB"_s), 1);
    // The first period offered is the month before today. In January that is December of the
    // previous year, which addMonths takes care of, so year and month are both taken from the
    // shifted date.
    const QDate before = QDate::currentDate().addMonths(-1);
    EXPECT_EQ(ParZpr(u"Rok"_s).toInt(), before.year());
    EXPECT_EQ(ParZpr(u"Mesic"_s).toInt(), before.month());
    // The premium-base switches start off.
    for (const QString& off : {u"ZaklPremHodM"_s, u"ZaklPremMesM"_s, u"ZaklPremUkolM"_s, u"ZaklPremPripl"_s,
                               u"MalaOrg"_s, u"UctovatZaPrac"_s})
        EXPECT_FALSE(ParZpr(off).toBool()) << off.toStdString();
    for (const QString& on : {u"NVOdvZa"_s, u"Saldo331"_s, u"Saldo366"_s})
        EXPECT_TRUE(ParZpr(on).toBool()) << on.toStdString();
    EXPECT_EQ(ParZpr(u"DenVyplaty"_s).toInt(), 8);
    EXPECT_EQ(ParZpr(u"ZaokrPrumNahr"_s).toInt(), -2);
    EXPECT_DOUBLE_EQ(ParZpr(u"Prostredi"_s).toDouble(), 4.81);
    EXPECT_DOUBLE_EQ(ParZpr(u"ZakPojSazba"_s).toDouble(), 5.6);
    EXPECT_DOUBLE_EQ(ParZpr(u"RocZucMinCast"_s).toDouble(), 50.0);
    EXPECT_EQ(ParZpr(u"DoklRadaZ"_s).toString(), u"zm"_s);
    EXPECT_FALSE(ParZpr(u"Zmeneno"_s).isNull());
    // The dataset shows the stored row.
    EXPECT_EQ(m_payroll->taMParZpr.RecordCount(), 1);
    // The row was added during opening, so the dataset must show it without a further refresh.
    EXPECT_EQ(m_payroll->taMParZpr.FieldByName(u"DenVyplaty"_s)->AsInteger(), 8);
}

TEST_P(PayrollModule, ThreeParameterRowsKeepTheFirstByPeriod)
{
    // Takes away the row SetUp's opening made, so that just the three rows below compete.
    m_shared->exec(db::SqlBuilder::remove(m_shared->requireTable(u"MPARZPR.DB"_s)));
    // The earliest period, 2007/12, is written second, so neither the first nor the last row
    // written gives the right answer. The pay day differs in each row and tells which one
    // survived: 15 belongs to 2007/12.
    for (const auto& [rok, mesic, den] : {std::tuple{2008, 3, 10}, std::tuple{2007, 12, 15}, std::tuple{2008, 1, 20}})
        Insert(u"MPARZPR.DB"_s, {u"Rok"_s, u"Mesic"_s, u"DenVyplaty"_s}, {rok, mesic, den});
    ReopenPayroll();
    EXPECT_EQ(CountRows(u"MPARZPR.DB"_s), 1);
    EXPECT_EQ(ParZpr(u"Rok"_s).toInt(), 2007);
    EXPECT_EQ(ParZpr(u"Mesic"_s).toInt(), 12);
    EXPECT_EQ(ParZpr(u"DenVyplaty"_s).toInt(), 15);
    // Opening again changes nothing.
    ReopenPayroll();
    EXPECT_EQ(CountRows(u"MPARZPR.DB"_s), 1);
    EXPECT_EQ(ParZpr(u"DenVyplaty"_s).toInt(), 15);
}

TEST_P(PayrollModule, ASecondParameterRowAndTheRowsDeleteAreRefusedSilently)
{
    TFTable& par = m_payroll->taMParZpr;
    // EAbort is the silent exception: the append is stopped, no message is shown and the dataset
    // falls back to browsing. The empty m_boxes at the end confirms the silence.
    EXPECT_THROW(par.Append(), dataset::EAbort);
    EXPECT_EQ(par.State(), dataset::TDataSetState::dsBrowse);
    EXPECT_THROW(par.Delete(), dataset::EAbort);
    EXPECT_EQ(CountRows(u"MPARZPR.DB"_s), 1);
    EXPECT_TRUE(m_boxes.texts.isEmpty()) << m_boxes.texts.join(u'\n').toStdString();
}

// The row's period is its primary key and moves with every new wage period.
TEST_P(PayrollModule, TheParameterRowChangesItsPeriod)
{
    TFTable& par = m_payroll->taMParZpr;
    // The last period goes back in time, from 2008/5 to 2007/1, so moving backwards must work as
    // well. The pay day is set to the month plus 10, giving 14, 15 and 11, so that every pass has
    // a new value to check.
    for (const auto& [rok, mesic] : {std::pair{2008, 4}, std::pair{2008, 5}, std::pair{2007, 1}}) {
        par.Edit();
        par.FieldByName(u"Rok"_s)->SetValue(rok);
        par.FieldByName(u"Mesic"_s)->SetValue(mesic);
        par.FieldByName(u"DenVyplaty"_s)->SetValue(mesic + 10);
        // The post changes the very key that identifies the row. It has to find the stored row by
        // its old period; otherwise the row count or the values below would not fit.
        par.Post();
        EXPECT_EQ(CountRows(u"MPARZPR.DB"_s), 1);
        EXPECT_EQ(ParZpr(u"Rok"_s).toInt(), rok);
        EXPECT_EQ(ParZpr(u"Mesic"_s).toInt(), mesic);
        EXPECT_EQ(ParZpr(u"DenVyplaty"_s).toInt(), mesic + 10);
    }
    // Opening fills in the default period only for an empty table, so the period posted last must
    // survive.
    ReopenPayroll();
    EXPECT_EQ(m_payroll->taMParZpr.FieldByName(u"Rok"_s)->AsInteger(), 2007);
    EXPECT_EQ(m_payroll->taMParZpr.FieldByName(u"Mesic"_s)->AsInteger(), 1);
}

// --- the posting rows -------------------------------------------------------------------------

TEST_P(PayrollModule, TheFixedPostingRowsComeWithTheStartingDataOfANewCompany)
{
    // Companies of kind P and of kind J must start with the same set of rows.
    for (const QString& kind : {u"P"_s, u"J"_s}) {
        QList<int> ids;
        for (const ledger::TStartingTable& t : ledger::StartingData(kind, 2008))
            if (t.tableName.compare(u"MPARUCT.DB"_s, Qt::CaseInsensitive) == 0)
                for (const ledger::TStartingRow& row : t.rows)
                    ids << row.values.at(row.fields.indexOf(u"ID"_s)).toInt();
        // AllPostingIds is in ascending order, while the order of the starting data is of no
        // concern here.
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, AllPostingIds()) << kind.toStdString();
    }
    // The company of the fixture, made without them, has them after opening.
    EXPECT_EQ(PostingIds(), AllPostingIds());
    // The groups are told apart by TypPar, and the rows from 3000 make up the ten of group 3.
    EXPECT_EQ(PostingIds(u"TypPar = 3"_s).size(), 10);
}

TEST_P(PayrollModule, AnOlderCompanyGetsTheMissingPostingRowsAndKeepsItsOwn)
{
    UseSingleEntry();
    const QString table = m_shared->requireTable(u"MPARUCT.DB"_s);
    // Leaves the 13 rows below 2000, so the opening has 23 rows to put back.
    m_shared->exec(u"delete from %1 where ID >= 2000"_s.arg(table));
    // Stands for a company's own settings in a row that was already there; adding the missing rows
    // must not reset them.
    m_shared->exec(u"update %1 set UcetMD = ?, Text = ? where ID = 1000"_s.arg(table), {u"521"_s, u"Mzdy"_s});
    ReopenPayroll();
    EXPECT_EQ(PostingIds(), AllPostingIds());
    EXPECT_EQ(ParUct(1000, u"UcetMD"_s).toString(), u"521"_s);
    EXPECT_EQ(ParUct(1000, u"Text"_s).toString(), u"Mzdy"_s);
    // A restored row comes with its group and not just its ID, otherwise FilterPostingParams would
    // not find it.
    EXPECT_EQ(ParUct(3090, u"TypPar"_s).toInt(), 3);
    EXPECT_EQ(m_payroll->taMParUct.RecordCount(), AllPostingIds().size());
}

TEST_P(PayrollModule, PostingRowsAreNeitherInsertedNorDeleted)
{
    TFTable& uct = m_payroll->taMParUct;
    EXPECT_THROW(uct.Append(), dataset::EAbort);
    // The delete needs a current row to be refused on.
    ASSERT_TRUE(LocatePosting(1050));
    EXPECT_THROW(uct.Delete(), dataset::EAbort);
    EXPECT_EQ(PostingIds(), AllPostingIds());
    // After both refusals the cursor still stands on row 1050, whose description this is.
    EXPECT_EQ(uct.FieldByName(u"CaPopis"_s)->AsString(), u"Záloha na daň (z)"_s);
}

TEST_P(PayrollModule, FilterPostingParamsShowsOneGroupUnlessARowIsEdited)
{
    TFTable& uct = m_payroll->taMParUct;
    // The loop ends with group 3 showing; the edit below depends on that.
    for (const auto& [typPar, count, first] :
         {std::tuple{1, 13, 1000}, std::tuple{2, 13, 2000}, std::tuple{3, 10, 3000}}) {
        ASSERT_TRUE(m_payroll->FilterPostingParams(typPar));
        EXPECT_EQ(uct.RecordCount(), count) << typPar;
        uct.First();
        EXPECT_EQ(uct.FieldByName(u"ID"_s)->AsInteger(), first);
    }
    uct.Edit();
    // Changing the group would take the edited row of group 3 out of view, so the call returns
    // false. Filter, edit state and current row all stay as they are.
    EXPECT_FALSE(m_payroll->FilterPostingParams(2));
    EXPECT_EQ(uct.State(), dataset::TDataSetState::dsEdit);
    EXPECT_EQ(uct.FieldByName(u"TypPar"_s)->AsInteger(), 3);
    uct.Cancel();
    // Still ten rows: the refused call left the filter of group 3 in force.
    EXPECT_EQ(uct.RecordCount(), 10);
}

// Typed goes in through SetText as from the keyboard; Stored is what the database must hold after
// the post.
struct TTypingCase {
    int Id;
    const char* Field;
    const char* Typed;
    const char* Stored;
};

// The suite has a name of its own, so it also needs its own instantiation at the end.
class PostingFieldTyping : public PayrollModule {};

TEST_P(PostingFieldTyping, FieldsThatDoNotApplyToARowStoreDashes)
{
    // The same entry is kept or replaced depending on the row: Firma "12345" stays in row 1050 but
    // turns to dashes in row 1000. The number of dashes goes by the field: ten for Firma, VarSym
    // and SpecSym, twenty for BaUcet, four for KodBanky and KonSym.
    const TTypingCase cases[] = {
        {1000, "Firma", "12345", "----------"},
        {1050, "Firma", "12345", "12345"},
        {2095, "Firma", "AB", "----------"},
        {3010, "Firma", "OSSZ", "OSSZ"},
        {3000, "BaUcet", "19-123457", "--------------------"},
        {3010, "BaUcet", "19-123457", "19-123457"},
        {3080, "KodBanky", "0100", "----"},
        {3020, "KodBanky", "0710", "0710"},
        {3000, "VarSym", "77", "----------"},
        {3050, "KonSym", "0308", "----"},
        {3050, "SpecSym", "9", "----------"},
        {3060, "VarSym", "77", "77"},
        {1000, "VarSym", "12", "12"},
    };
    TFTable& uct = m_payroll->taMParUct;
    for (const TTypingCase& c : cases) {
        const QString field = QString::fromLatin1(c.Field);
        SCOPED_TRACE(std::to_string(c.Id) + " " + c.Field);
        ASSERT_TRUE(LocatePosting(c.Id));
        uct.Edit();
        uct.FieldByName(field)->SetText(QString::fromLatin1(c.Typed));
        uct.Post();
        // Read from the database after the post, since the stored value is what counts here.
        EXPECT_EQ(ParUct(c.Id, field).toString(), QString::fromLatin1(c.Stored));
    }
}

// --- key generators, opening and closing -----------------------------------------------------

TEST_P(PayrollModule, OpeningTwiceKeepsEveryKeyGeneratorAfterTheLargestKey)
{
    // The tables whose Klic comes from a key generator. A table that gets one belongs in this
    // list.
    const char* const keyed[] = {"MOPNEZDC.DB", "MNESCH.DB", "MARMZ.DB",   "MOPSLOZ.DB", "MOPSR.DB",
                                 "MDOCH.DB",    "MMZDY.DB",  "MVYKAZ.DB",  "MNEODPR.DB", "MNEZDC.DB",
                                 "MNAHR.DB",    "MPRIPL.DB", "MSLOZKY.DB", "MDAVKY.DB",  "MSRAZKY.DB"};
    int klic = 100;
    // Each table gets one row with a different key, 100 to 114, so a generator set from the wrong
    // table would give a wrong number.
    for (const char* table : keyed)
        Insert(QString::fromLatin1(table), {u"Klic"_s}, {klic++});
    // The second opening finds the generators already set and must neither move them on nor start
    // them again.
    ReopenPayroll();
    ReopenPayroll();
    klic = 100;
    // The increment comes first here and last in the insert: the first table holds 100 and must
    // give 101, the second holds 101 and must give 102, and so on.
    for (const char* table : keyed)
        EXPECT_EQ(data::dmLsys->KeyGenNext(QString::fromLatin1(table)), ++klic) << table;
}

TEST_P(PayrollModule, WithoutACompanyTheTablesStayClosed)
{
    FillCompany();
    m_payroll->CloseData();
    for (TFTable* t : m_payroll->Tables())
        EXPECT_FALSE(t->Active()) << t->TableName().toStdString();
    EXPECT_FALSE(m_payroll->IsFirmaOpen());
    // Access to the company's database fails with an exception when no company is open, while the
    // checks for pending edits below just answer false and show nothing.
    EXPECT_THROW(m_payroll->SharedDb(), dataset::EDatabaseError);
    EXPECT_THROW(m_payroll->KeepSingleParZprRow(), dataset::EDatabaseError);
    EXPECT_FALSE(m_payroll->CheckEmployeeEditsPending());
    EXPECT_FALSE(m_payroll->CheckWageEditsPending());
    EXPECT_TRUE(m_boxes.texts.isEmpty());
    ReopenPayroll();
    EXPECT_TRUE(m_payroll->IsFirmaOpen());
    EXPECT_FALSE(m_payroll->NewWagePending());
    EXPECT_EQ(m_payroll->taZamest.RecordCount(), 3);
    // The details follow their masters.
    ASSERT_TRUE(m_payroll->taMzdy.Locate(u"Klic"_s, 4));
    EXPECT_EQ(m_payroll->taMz2Nahr.RecordCount(), 1);
    // The same for an employee, with an apostrophe in the linking key.
    ASSERT_TRUE(m_payroll->taZamest.Locate(u"Prac"_s, u"O'BRIEN"_s));
    EXPECT_EQ(m_payroll->taZa2Dovol.RecordCount(), 1);
}

// The parameters open first and close last; each master opens before its
// details and closes after them, so a detail never stands unlinked.
TEST_P(PayrollModule, MastersOpenBeforeTheirDetailsAndCloseAfterThem)
{
    // The lists are shared with the handlers because these stay attached to the tables of
    // m_payroll, which outlives this function. A closing during teardown may still call them, so
    // they must not point at locals.
    auto opened = std::make_shared<std::vector<const dataset::TDataSet*>>();
    auto closed = std::make_shared<std::vector<const dataset::TDataSet*>>();
    for (TFTable* t : m_payroll->Tables()) {
        data::Rules(*t)
            .On(data::TRecordEvent::AfterOpen, [opened](dataset::TDataSet& ds) { opened->push_back(&ds); })
            .On(data::TRecordEvent::BeforeClose, [closed](dataset::TDataSet& ds) { closed->push_back(&ds); });
    }
    // The closing half of this call fills one list and the opening half the other.
    ReopenPayroll();
    // Gives the position of a table's first event, or the size of the list when there was none.
    // The checks in the next loop against that size therefore prove that each table was opened and
    // closed.
    const auto at = [](const std::vector<const dataset::TDataSet*>& order, const TFTable& t) {
        return std::find(order.begin(), order.end(), &t) - order.begin();
    };
    for (TFTable* t : m_payroll->Tables()) {
        SCOPED_TRACE(t->TableName().toStdString());
        EXPECT_LT(at(*opened, *t), std::ssize(*opened));
        EXPECT_LT(at(*closed, *t), std::ssize(*closed));
    }
    ASSERT_FALSE(opened->empty());
    ASSERT_FALSE(closed->empty());
    EXPECT_EQ(opened->front(), &m_payroll->taMParZpr);
    EXPECT_EQ(closed->back(), &m_payroll->taMParZpr);
    // A detail must have a later position than its master in the opening list and an earlier one
    // in the closing list.
    const auto follows = [&](TFTable& master, const std::vector<TFTable*>& details) {
        for (TFTable* detail : details) {
            SCOPED_TRACE(detail->TableName().toStdString());
            EXPECT_GT(at(*opened, *detail), at(*opened, master));
            EXPECT_LT(at(*closed, *detail), at(*closed, master));
        }
    };
    follows(m_payroll->taZamest, m_payroll->EmployeeDetailTables());
    // The wages are themselves a detail of the employee and also the master of their own details,
    // so the order is checked over both levels.
    follows(m_payroll->taZamest, {&m_payroll->taMzdy});
    follows(m_payroll->taMzdy, m_payroll->WageDetailTables());
}

// Windows subscribe to the notifier of the data source they show; the
// yearly bases have none.
TEST_P(PayrollModule, EveryDataSourceButTheYearlyBasesHasItsNotifier)
{
    int notified = 0;
    for (dataset::TDataSource* source : m_payroll->DataSources()) {
        if (source == &m_payroll->dsZa2RocVz) {
            EXPECT_THROW(m_payroll->Notify(*source), std::logic_error);
            continue;
        }
        EXPECT_EQ(&m_payroll->Notify(*source).DataSource(), source);
        ++notified;
    }
    // Counts every data source but the one skipped above. A data source added to the module
    // changes this number.
    EXPECT_EQ(notified, 32);
}

TEST_P(PayrollModule, PendingEditsNameTheTablesInEdit)
{
    FillCompany();
    // The expected name follows the display label and falls back on the table name where no label
    // is loaded, so the test does not depend on the descriptions being there.
    const auto label = [](const TFTable& t) {
        const QString label = data::TdmAbs::TableDisplayLabel(t.TableName());
        return label.isEmpty() ? t.TableName() : label;
    };
    EXPECT_FALSE(m_payroll->CheckEmployeeEditsPending());
    EXPECT_FALSE(m_payroll->CheckWageEditsPending());
    m_payroll->taZamest.Edit();
    // Master and detail are in edit together. One check must show one box that names both, master
    // first.
    m_payroll->taZa2Dovol.Edit();
    EXPECT_TRUE(m_payroll->CheckEmployeeEditsPending());
    ASSERT_EQ(m_boxes.texts.size(), 1);
    EXPECT_TRUE(
        m_boxes.texts.first().contains(u"[%1, %2]"_s.arg(label(m_payroll->taZamest), label(m_payroll->taZa2Dovol))))
        << m_boxes.texts.first().toStdString();
    // The wages are not the employees' business.
    EXPECT_FALSE(m_payroll->CheckWageEditsPending());
    m_payroll->taZa2Dovol.Cancel();
    m_payroll->taZamest.Cancel();
    // Wage 1 has a row in MSLOZKY, so the detail table has something to edit.
    ASSERT_TRUE(m_payroll->taMzdy.Locate(u"Klic"_s, 1));
    m_payroll->taMz2Slozky.Edit();
    EXPECT_TRUE(m_payroll->CheckWageEditsPending());
    ASSERT_EQ(m_boxes.texts.size(), 2);
    EXPECT_TRUE(m_boxes.texts.last().contains(u"[%1]"_s.arg(label(m_payroll->taMz2Slozky))));
    // The two checks keep apart in this direction too: an open wage detail does not hold up the
    // employees.
    EXPECT_FALSE(m_payroll->CheckEmployeeEditsPending());
    m_payroll->taMz2Slozky.Cancel();
}

// --- registers --------------------------------------------------------------------------------

TEST_P(PayrollModule, AnAttendanceRowTakesItsKeyOnSave)
{
    // The existing key 41 is written by SQL, and the reopening sets the generator after it, so the
    // next row must get 42.
    Insert(u"MDOCH.DB"_s, {u"Klic"_s, u"Prac"_s}, {41, u"NOV1"_s});
    ReopenPayroll();
    TFTable& doch = m_payroll->taDoch;
    doch.Append();
    doch.FieldByName(u"Prac"_s)->SetAsString(u"NOV2"_s);
    doch.FieldByName(u"Prichod"_s)->SetText(u"3.3.2008"_s);
    doch.Post();
    // The test never sets Klic; the key was filled in while the row was posted.
    EXPECT_EQ(doch.FieldByName(u"Klic"_s)->AsInteger(), 42);
    EXPECT_EQ(
        Scalar(u"select Klic from %1 where Prac = ?"_s.arg(m_shared->requireTable(u"MDOCH.DB"_s)), {u"NOV2"_s}).toInt(),
        42);
}

TEST_P(PayrollModule, AWorkplaceShowsTheNameOfItsCentre)
{
    FillCompany();
    Insert(u"LSTRED.DB"_s, {u"Stredisko"_s, u"Nazev"_s}, {u"VYR"_s, u"Výroba"_s});
    // Only DIL gets a centre. SKL, added next, has none and must show an empty name, not the one
    // of the row shown before.
    m_shared->exec(u"update %1 set Stredisko = ? where Pracoviste = ?"_s.arg(m_shared->requireTable(u"MPRACOV.DB"_s)),
                   {u"VYR"_s, u"DIL"_s});
    Insert(u"MPRACOV.DB"_s, {u"Pracoviste"_s, u"Nazev"_s}, {u"SKL"_s, u"Sklad"_s});
    // Comes after all the writes, as the dataset was opened before the centre and the second
    // workplace existed.
    m_payroll->taPracov.Refresh();
    ASSERT_TRUE(m_payroll->taPracov.Locate(u"Pracoviste"_s, u"DIL"_s));
    EXPECT_EQ(m_payroll->taPracov.FieldByName(u"CaNazevStrediska"_s)->AsString(), u"Výroba"_s);
    ASSERT_TRUE(m_payroll->taPracov.Locate(u"Pracoviste"_s, u"SKL"_s));
    EXPECT_TRUE(m_payroll->taPracov.FieldByName(u"CaNazevStrediska"_s)->AsString().isEmpty());
}

// Concurrent employments follow the station's program setting, off unless set.
TEST_P(PayrollModule, ConcurrentEmploymentsFollowTheProgramSetting)
{
    EXPECT_FALSE(m_payroll->SoubehEnabled());
    EXPECT_TRUE(m_payroll->ConfirmWageDelete());
    data::PrgParam->SetSoubehMezd(true);
    // The setting is changed first and a second module is built afterwards, so this checks what a
    // module takes over when it is created.
    TdmM another(*m_ledger);
    EXPECT_TRUE(another.SoubehEnabled());
    // The program parameters are global; left on, the setting would carry over into later tests.
    data::PrgParam->SetSoubehMezd(false);
}

TEST_P(PayrollModule, ANewComponentTypeStartsWithItsFlagsOff)
{
    TFTable& skladby = m_payroll->taSkladby;
    skladby.Append();
    for (const QString& flag : {u"OmluvAbs"_s, u"VyloucDoby"_s, u"ZapList"_s}) {
        // A flag that is null and one that is off can look alike to a reader of the value, so both
        // are checked: a new row must hold a real false.
        EXPECT_FALSE(skladby.FieldByName(flag)->IsNull()) << flag.toStdString();
        EXPECT_FALSE(skladby.FieldByName(flag)->AsBoolean()) << flag.toStdString();
    }
    skladby.Cancel();
}

TEST_P(PayrollModule, AnInsurerThatIsAPartnerTakesTheAddressBooksData)
{
    Insert(u"LADRESY.DB"_s,
           {u"Firma"_s, u"Nazev"_s, u"Ulice"_s, u"PSC"_s, u"Misto"_s, u"ICO"_s, u"DIC"_s, u"BaUcet"_s, u"KodBanky"_s,
            u"Telefon"_s, u"Email"_s},
           {u"ZPMV"_s, u"Zdravotní pojišťovna ministerstva vnitra"_s, u"Kodaňská 46"_s, u"10100"_s, u"Praha 10"_s,
            u"47114975"_s, u"CZ47114975"_s, u"19-123457"_s, u"0710"_s, u"272 095 111"_s, u"info@zpmvcr.cz"_s});
    TFTable& pojist = m_payroll->taPojist;
    pojist.Append();
    // Setting the code is what takes the data over; no post is needed, as the checks read the row
    // still in edit.
    pojist.FieldByName(u"Pojistovna"_s)->SetAsString(u"ZPMV"_s);
    EXPECT_EQ(pojist.FieldByName(u"Nazev"_s)->AsString(), u"Zdravotní pojišťovna ministerstva vnitra"_s);
    // The partner's own town stays. Its postal code 10100 alone would give "Praha", as the second
    // part of this test shows, so the address book's value must win.
    EXPECT_EQ(pojist.FieldByName(u"Misto"_s)->AsString(), u"Praha 10"_s);
    EXPECT_EQ(pojist.FieldByName(u"ICO"_s)->AsString(), u"47114975"_s);
    EXPECT_EQ(pojist.FieldByName(u"BaUcet"_s)->AsString(), u"19-123457"_s);
    EXPECT_EQ(pojist.FieldByName(u"KodBanky"_s)->AsString(), u"0710"_s);
    EXPECT_EQ(pojist.FieldByName(u"Email"_s)->AsString(), u"info@zpmvcr.cz"_s);
    pojist.Cancel();
    // A postal code names the town; an unknown one empties it.
    pojist.Append();
    // A town is entered first, so that the test sees it replaced and not merely filled in.
    pojist.FieldByName(u"Misto"_s)->SetAsString(u"Kdesi"_s);
    pojist.FieldByName(u"PSC"_s)->SetAsString(u"10100"_s);
    EXPECT_EQ(pojist.FieldByName(u"Misto"_s)->AsString(), u"Praha"_s);
    // This code is missing from the register the fixture set up, which holds just 10100.
    pojist.FieldByName(u"PSC"_s)->SetAsString(u"99999"_s);
    EXPECT_TRUE(pojist.FieldByName(u"Misto"_s)->AsString().isEmpty());
    pojist.Cancel();
    // A code no partner has takes nothing over.
    pojist.Append();
    pojist.FieldByName(u"Nazev"_s)->SetAsString(u"Vlastní"_s);
    // The apostrophe also checks that the code is passed to the partner search without breaking
    // it.
    pojist.FieldByName(u"Pojistovna"_s)->SetAsString(u"X'Y"_s);
    EXPECT_EQ(pojist.FieldByName(u"Nazev"_s)->AsString(), u"Vlastní"_s);
    EXPECT_TRUE(pojist.FieldByName(u"ICO"_s)->IsNull());
    pojist.Cancel();
}

TEST_P(PayrollModule, SeedPlanKal2008AddsTheMissingMonthsOnce)
{
    // One month exists beforehand, with a capital letter in its name and 18 working days, so that
    // overwriting it would be noticed.
    Insert(u"MPLANKAL.DB"_s, {u"Rok"_s, u"Mesic"_s, u"Nazev"_s, u"KalDny"_s, u"PracDny"_s, u"Svatek"_s},
           {2008, 5, u"Květen"_s, 31.0, 18.0, 3.0});
    // Called twice on purpose: the second call finds all twelve months and must add none.
    m_payroll->SeedPlanKal2008();
    m_payroll->SeedPlanKal2008();
    EXPECT_EQ(CountRows(u"MPLANKAL.DB"_s), 12);
    const QString table = m_shared->requireTable(u"MPLANKAL.DB"_s);
    const auto value = [&](int mesic, const char* field) {
        return Scalar(u"select %1 from %2 where Rok = 2008 and Mesic = ?"_s.arg(QString::fromLatin1(field), table),
                      {mesic});
    };
    EXPECT_DOUBLE_EQ(value(5, "PracDny").toDouble(), 18.0);
    // 2008 is a leap year, hence 29 days.
    EXPECT_DOUBLE_EQ(value(2, "KalDny").toDouble(), 29.0);
    EXPECT_DOUBLE_EQ(value(11, "PracDny").toDouble(), 19.0);
    EXPECT_DOUBLE_EQ(value(12, "Svatek").toDouble(), 3.0);
    EXPECT_EQ(value(1, "Nazev").toString(), u"leden"_s);
    // The test does not refresh the table itself, so the module must show the added months on its
    // own.
    EXPECT_EQ(m_payroll->taPlankal.RecordCount(), 12);
}

// The company kind names the subject in the refusal of the settings.
TEST_P(PayrollModule, TheParameterRowsNeedTheSettingsRightNamedByTheCompanyKind)
{
    // A minimal current company of which only the kind varies: the refusal takes its wording from
    // it.
    class TKindFirma : public data::TFirmaIdentity {
    public:
        explicit TKindFirma(int kind) : m_kind(kind) {}
        int FirmaId() const override { return 7; }
        int RightsKind() const override { return m_kind; }

    private:
        int m_kind;
    };
    // Takes away the right to change the settings, which the fixture's user otherwise holds.
    data::CurrentUser->SetRight(data::FirmaAll, data::EntityNastaveniFirmy, false, data::RightZmenit);
    for (const auto& [kind, word] : {std::pair{0, u"firmy"_s}, std::pair{2, u"domácnosti"_s}}) {
        SCOPED_TRACE(kind);
        TKindFirma firma(kind);
        data::SetCurrentFirma(&firma);
        for (TFTable* t : {&m_payroll->taMParZpr, &m_payroll->taMParUct}) {
            try {
                t->Edit();
                // Edit() should have thrown; reaching this line means the right was not checked.
                ADD_FAILURE() << t->TableName().toStdString() << " edited without the right";
            } catch (const dataset::ERefused& e) {
                EXPECT_EQ(e.Refusal().Code(), data::kRefusalRightMissing);
                EXPECT_EQ(e.message(), u"Nemáte přístupové oprávnění pro změnu nastavení %1."_s.arg(word));
            }
            EXPECT_EQ(t->State(), dataset::TDataSetState::dsBrowse);
        }
        // The company object lives for one pass of the loop only, so the global pointer to it is
        // cleared before it goes.
        data::SetCurrentFirma(nullptr);
    }
}

// The record checks a register shows before its post are attached from
// outside the module; errors refuse the post and keep the row in edit.
TEST_P(PayrollModule, AnAttachedRecordCheckRefusesTheRegistersPost)
{
    // Takes the place of the discrepancy window for as long as it lives and puts the former one
    // back when destroyed. With Pick at -1 it answers OK without choosing a line.
    TPayrollDiscrepancies shown;
    // The captions are there before any check is attached; a table without one, such as taFunkce,
    // gives an empty text.
    EXPECT_EQ(m_payroll->RecordCheckCaptionOf(m_payroll->taOdvody), u"Kategorie pracovníků"_s);
    EXPECT_EQ(m_payroll->RecordCheckCaptionOf(m_payroll->taMParZpr), u"Parametry zpracování mezd"_s);
    EXPECT_TRUE(m_payroll->RecordCheckCaptionOf(m_payroll->taFunkce).isEmpty());
    m_payroll->SetRecordCheck(m_payroll->taOdvody,
                              [](dataset::TDataSet& ds, data::TCheckList& errors, data::TCheckList& warnings) {
                                  // The error depends on the row and the warning does not, so the
                                  // first post meets both and the second the warning alone.
                                  if (ds.FieldByName(u"Nazev"_s)->AsString().isEmpty())
                                      errors.Add(u"Chybí název kategorie."_s, ds.FieldByName(u"Nazev"_s));
                                  warnings.Add(u"Zkontrolujte pojištění."_s);
                              });
    TFTable& odvody = m_payroll->taOdvody;
    odvody.Append();
    odvody.FieldByName(u"Odvod"_s)->SetAsString(u"HPP"_s);
    EXPECT_THROW(odvody.Post(), dataset::EAbort);
    // The refused row stays in insert with its values, so it can be completed and posted again
    // without retyping.
    EXPECT_EQ(odvody.State(), dataset::TDataSetState::dsInsert);
    EXPECT_EQ(CountRows(u"MODVODY.DB"_s), 0);
    ASSERT_EQ(shown.Titles.size(), 1);
    EXPECT_TRUE(shown.Titles.first().contains(u"Kategorie pracovníků"_s)) << shown.Titles.first().toStdString();
    EXPECT_EQ(shown.Errors, QStringList{u"Chybí název kategorie."_s});
    // A warning alone lets the post go on.
    odvody.FieldByName(u"Nazev"_s)->SetAsString(u"Hlavní pracovní poměr"_s);
    odvody.Post();
    EXPECT_EQ(CountRows(u"MODVODY.DB"_s), 1);
    // Taken off, the check runs no more.
    m_payroll->SetRecordCheck(m_payroll->taOdvody, {});
    // This row has no name either; with the check still attached the post would be refused again.
    odvody.Append();
    odvody.FieldByName(u"Odvod"_s)->SetAsString(u"DPP"_s);
    odvody.Post();
    EXPECT_EQ(CountRows(u"MODVODY.DB"_s), 2);
}

// The company switch of the general data module closes the payroll with the
// other modules and opens it on the company it opens.
TEST_P(PayrollModule, TheCompanySwitchClosesAndReopensThePayroll)
{
    data::TdmG general;
    QString error;
    ASSERT_TRUE(general.dmGCreate(m_generalLocal.get(), &programDb(), error)) << error.toStdString();
    // The general module gets plain pointers; the modules remain the fixture's own.
    data::TModuleDataModules modules;
    modules.Lsys = m_lsys.get();
    modules.L = m_ledger.get();
    modules.M = m_payroll.get();
    general.SetModules(modules);
    general.CloseDataAll();
    EXPECT_FALSE(m_payroll->taMParZpr.Active());
    EXPECT_FALSE(m_payroll->IsFirmaOpen());
    // Emptied while everything is closed: the one row found after the switch proves that the
    // payroll's opening work was done and not just its tables opened.
    m_shared->exec(db::SqlBuilder::remove(m_shared->requireTable(u"MPARZPR.DB"_s)));
    ASSERT_TRUE(general.ChangeDataPathsAll(m_local.get(), m_shared.get(), false, error)) << error.toStdString();
    EXPECT_TRUE(m_payroll->taZamest.Active());
    EXPECT_EQ(CountRows(u"MPARZPR.DB"_s), 1);
    // Hands the modules back before the general module closes its own data, so the fixture can
    // take them down itself.
    general.SetModules({});
    general.CloseData();
}

PELORN_DATA_BOTH_ENGINES(PayrollModule);
// PostingFieldTyping inherits the fixture but not the instantiation, so without this line its test
// would not run.
PELORN_DATA_BOTH_ENGINES(PostingFieldTyping);

}  // namespace
}  // namespace pelorn::payroll::test
