/*
 * Checks the rules that hang on the warehouse module's tables: what a changed field does to other
 * fields, which saves, edits and deletions are refused, and what the calculated columns show. A
 * test puts rows straight into the database with the fixture's helpers, opens or refreshes the
 * table components of m_sklad, drives them through field assignments, Edit, Insert, Post or
 * Delete, and then reads the fields or the stored rows back. Questions and discrepancy lists end
 * up in two recorders that the fixture installs around each test. Tests that need windows swap in
 * their own window hooks and put the former ones back at the end.
 */
#include "warehouse/data/WarehouseTestSupport.h"

#include "data/DRules.h"
#include "data/DataModUtils.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "data/QGShippedRegisters.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>

using namespace pelorn;
using namespace pelorn::warehouse;
using namespace Qt::Literals::StringLiterals;
using dataset::TField;
using pelorn::warehouse::test::WarehouseTest;

namespace {

using test::RecordingDiscrepancies;
using test::ScriptedBoxes;

// Stands in for the user interface of the rules: message boxes are answered from a script and
// discrepancy lists are recorded, so a test can check both that a rule refused and what it told
// the user. The handlers are set through free functions, not on an object of the test, so the
// previous ones are kept and restored.
class SklRules : public WarehouseTest {
protected:
    // The base fixture is set up first and the recorders go in afterwards, so the recorders hold
    // only what the test itself brings about.
    void SetUp() override
    {
        WarehouseTest::SetUp();
        m_previousBoxes = SetMsgBoxHandler(&m_script);
        m_previousView = data::SetErrorWarningListView(&m_discrepancies);
    }
    // Undoes SetUp in reverse order. The recorders are members of the fixture, so both handlers
    // must be put back before the object goes away, or they would point to dead memory.
    void TearDown() override
    {
        data::SetErrorWarningListView(m_previousView);
        SetMsgBoxHandler(m_previousBoxes);
        WarehouseTest::TearDown();
    }
    TField* F(dataset::TDataSet& ds, const QString& name) { return ds.FieldByName(name); }
    // Opens movements, stock documents, orders and both kinds of invoices, with the header table
    // ahead of its lines in each pair. A table that is already open is left as it is and not
    // refreshed, so rows inserted afterwards need a Refresh of their own.
    void OpenAll()
    {
        for (TFTable* t :
             {&m_sklad->taPohyby, &m_sklad->taSklOperH, &m_sklad->taSklOperP, &m_sklad->taObjH, &m_sklad->taObjP,
              &m_sklad->taVydaneFaktH, &m_sklad->taVydaneFaktP, &m_sklad->taPrijateFaktH, &m_sklad->taPrijateFaktP})
            if (!t->Active())
                t->Open();
    }

    // Collects the texts of the boxes in shown and hands out replies from answers; a test that
    // counts questions clears shown just before the step it looks at.
    ScriptedBoxes m_script;
    // Collects the titles and lines of the discrepancy lists. Entries pile up during a test, so a
    // check of the first or the last title depends on what was refused before it.
    RecordingDiscrepancies m_discrepancies;
    // Both previous handlers are what the setters returned in SetUp, and TearDown passes them back
    // unchanged.
    TMsgBoxHandler* m_previousBoxes = nullptr;
    data::TErrorWarningListView* m_previousView = nullptr;
};
PELORN_DATA_BOTH_ENGINES(SklRules);

}  // namespace

// Every save slot of the warehouse's tables that holds anything holds the
// chain of the rules added through data::Rules: no handler of the module
// is assigned around them, where it would replace another module's rules.
TEST_P(SklRules, SaveSlotsOfTheWarehouseHoldOnlyRules)
{
    using dataset::TDataSet;
    // Pairs the bit of a slot with a pointer to the member that holds its handler, so that one
    // loop can compare, for any table, what is assigned with what RuleSlots reports.
    const std::pair<unsigned, dataset::TDataSetNotifyEvent TDataSet::*> saveSlots[] = {
        {TEventSlots::stAskBeforePost, &TDataSet::AskBeforePost},
        {TEventSlots::stAskBeforeDelete, &TDataSet::AskBeforeDelete},
        {TEventSlots::stBeforePost, &TDataSet::BeforePost},
        {TEventSlots::stAfterPostInUnit, &TDataSet::AfterPostInUnit},
        {TEventSlots::stBeforeDelete, &TDataSet::BeforeDelete},
        {TEventSlots::stAfterDeleteInUnit, &TDataSet::AfterDeleteInUnit},
        {TEventSlots::stAfterPost, &TDataSet::AfterPost},
        {TEventSlots::stAfterDelete, &TDataSet::AfterDelete},
    };
    // Counts the filled slots over all the listed tables; the check at the end needs it.
    int ruled = 0;
    // The price list is left out: the invoicing half chains its own handlers
    // of its save there.
    for (const char* name : {"taSklady", "taTypyPoh", "taSkupiny", "taSklPar", "taPohyby", "taCenikP", "taCenikR",
                             "taSklOperH", "taSklOperP", "taObjH", "taObjP", "taVyrCis", "taSOAllP", "taCenikV",
                             "taCenikPol", "taCenikCeny", "taGlobalCeny", "taCisRecykl"}) {
        TFTable& table = m_sklad->ComponentTable(name);
        for (const auto& [bit, slot] : saveSlots) {
            // An empty slot is allowed: a table need not have a rule for each event.
            if (!(table.*slot))
                continue;
            // A handler assigned directly to the slot would fill it without setting its bit, and
            // that is the case this catches.
            EXPECT_TRUE(table.RuleSlots() & bit) << name << " " << bit;
            ++ruled;
        }
        EXPECT_NO_THROW(data::CheckRuleSlots(table)) << name;
    }
    // The stock documents, orders and registers have their rules.
    EXPECT_GE(ruled, 20);
}

// The calculated columns of the movements (the movements window and the
// price list's page of them) are titled from the shipped field
// descriptions, not by their internal names.
TEST_P(SklRules, CalculatedMovementColumnsHaveTheirTitles)
{
    // Maps a field name to its title. The rows are those of SPOHYBY.DB, matched without regard to
    // case; column 1 is the field and column 4 the title. The keys themselves do differ by case.
    std::map<QString, QString> labels;
    for (const QStringList& row : data::ReadShippedRegister(u"LZFields.csv"_s))
        if (row.value(0).compare(u"SPOHYBY.DB"_s, Qt::CaseInsensitive) == 0)
            labels[row.value(1)] = row.value(4);
    for (TFTable* table : {&m_sklad->taPohyby, &m_sklad->taCenikP}) {
        SCOPED_TRACE(table->Name().toStdString());
        // Both components read the same physical table, which is why one set of titles serves the
        // two of them.
        ASSERT_EQ(table->TableName().toUpper(), u"SPOHYBY.DB"_s);
        int calculated = 0;
        for (int i = 0; i < table->FieldCount(); ++i) {
            const TField* field = table->Fields(i);
            if (!field->Calculated())
                continue;
            ++calculated;
            // A field without a description yields an empty string here, as operator[] adds a
            // missing key with an empty value, and the next check then names the field.
            const QString label = labels[field->FieldName()];
            EXPECT_FALSE(label.isEmpty()) << field->FieldName().toStdString();
            EXPECT_NE(label, field->FieldName());
        }
        // Keeps the loop from passing on a table whose calculated fields were never created.
        EXPECT_GE(calculated, 7);
    }
    EXPECT_EQ(labels[u"caZiskCelkem"_s], u"Zisk celkem"_s);
    // The two spellings are separate keys of the map, so both need a row in the register, and the
    // titles must agree.
    EXPECT_EQ(labels[u"caNazevOperace"_s], labels[u"CaNazevOperace"_s]);
}

// The item is edited in memory and cancelled at the end, so nothing of this reaches the database.
// The type decides GenerovatPohyb, and the supplier's code decides the supplier's name.
TEST_P(SklRules, ItemTypeAndSupplierCascades)
{
    TFTable& cenik = m_sklad->taCenik;
    ASSERT_TRUE(cenik.Locate(u"Sklad;PolozkaSkladu"_s, QVariant(QVariantList{u"00001"_s, u"L3"_s})));
    cenik.Edit();
    // L comes twice so that the flag is seen going down after M and Q have raised it.
    for (const auto& [typ, generuje] : {std::pair{"Z", true}, std::pair{"L", false}, std::pair{"M", true},
                                        std::pair{"Q", true}, std::pair{"L", false}}) {
        // The flag is first set to the opposite of what is expected, so only the change of type
        // can make the check pass. For Z it is set to false and the type turns it to true; for L
        // it is set to true and turned to false.
        F(cenik, u"GenerovatPohyb"_s)->SetValue(!generuje);
        F(cenik, u"TypPolozky"_s)->SetAsString(QString::fromUtf8(typ));
        EXPECT_EQ(F(cenik, u"GenerovatPohyb"_s)->AsBoolean(), generuje) << typ;
    }
    // Typed codes are stored in upper case.
    F(cenik, u"TypPolozky"_s)->SetText(u"z"_s);
    EXPECT_EQ(F(cenik, u"TypPolozky"_s)->AsString(), u"Z"_s);
    EXPECT_TRUE(F(cenik, u"GenerovatPohyb"_s)->AsBoolean());
    F(cenik, u"TypPolozky"_s)->SetText(u"l"_s);
    EXPECT_EQ(F(cenik, u"TypPolozky"_s)->AsString(), u"L"_s);
    EXPECT_FALSE(F(cenik, u"GenerovatPohyb"_s)->AsBoolean());
    F(cenik, u"Dodavatel"_s)->SetAsString(u"P1"_s);
    EXPECT_EQ(F(cenik, u"NazevDodavatele"_s)->AsString(), u"Alfa s.r.o."_s);
    // The apostrophe in the code would break a lookup that pasted the value into its SQL text.
    F(cenik, u"Dodavatel"_s)->SetAsString(u"O'NEIL"_s);
    EXPECT_EQ(F(cenik, u"NazevDodavatele"_s)->AsString(), u"O'Neil Ltd"_s);
    // A code that no company has empties the name, so the name of the previous supplier does not
    // stay beside a foreign code.
    F(cenik, u"Dodavatel"_s)->SetAsString(u"NIKDO"_s);
    EXPECT_TRUE(F(cenik, u"NazevDodavatele"_s)->AsString().isEmpty());
    // Clearing the code is not the same as an unknown code: a name typed by hand for a supplier
    // outside the register is kept.
    F(cenik, u"NazevDodavatele"_s)->SetAsString(u"Ručně"_s);
    F(cenik, u"Dodavatel"_s)->Clear();
    EXPECT_EQ(F(cenik, u"NazevDodavatele"_s)->AsString(), u"Ručně"_s);
    cenik.Cancel();
}

TEST_P(SklRules, UnsavedRegistersAreNamedPriceListFirst)
{
    // Starts with a leftover text to show that the out parameter is emptied even when the answer
    // is false.
    QString names = u"stale"_s;
    EXPECT_FALSE(m_sklad->HasUnsavedSklRegisters(names));
    EXPECT_TRUE(names.isEmpty());
    EXPECT_FALSE(m_sklad->WarnUnsavedSklRegisters());
    // The movement types go into edit before the price list, yet the price list is named first
    // below; the order of the names is fixed and does not follow the order of editing.
    m_sklad->taTypyPoh.Edit();
    m_sklad->taCenik.Edit();
    EXPECT_TRUE(m_sklad->HasUnsavedSklRegisters(names));
    EXPECT_EQ(names, u"SCENIK.DB, STYPPOH.DB"_s);
    EXPECT_TRUE(m_sklad->WarnUnsavedSklRegisters());
    // One box in all: the call made with nothing unsaved showed none, and the later one put both
    // names into a single message.
    ASSERT_EQ(m_script.shown.size(), 1);
    EXPECT_TRUE(m_script.shown.first().contains(u"[SCENIK.DB, STYPPOH.DB]"_s));
    m_sklad->taCenik.Cancel();
    m_sklad->taTypyPoh.Cancel();
}

TEST_P(SklRules, AccountFieldsForTheLedger)
{
    OpenAll();
    std::vector<TField*> fields;
    m_sklad->GetAccountFields(fields);
    QStringList names;
    for (TField* f : fields)
        names << f->DataSet()->Name() + u'.' + f->FieldName();
    // The lists are compared by position, so the order is checked as well: price list, movements,
    // stock document lines, then received invoices before issued ones, with the header ahead of
    // the lines. Stock document headers and orders add no field.
    EXPECT_EQ(names,
              (QStringList{u"taCenik.Ucet"_s, u"taPohyby.UcetMD"_s, u"taPohyby.UcetDal"_s, u"taSklOperP.UcetMD"_s,
                           u"taSklOperP.UcetDal"_s, u"taPrijateFaktH.UcetMD"_s, u"taPrijateFaktH.UcetDal"_s,
                           u"taPrijateFaktP.UcetMD"_s, u"taPrijateFaktP.UcetDal"_s, u"taVydaneFaktH.UcetMD"_s,
                           u"taVydaneFaktH.UcetDal"_s, u"taVydaneFaktP.UcetMD"_s, u"taVydaneFaktP.UcetDal"_s}));
}

// Odepsat and Rozpustit exclude each other on a line of a received invoice, and a line with Zaloha
// set does not keep Rozpustit in either case.
TEST_P(SklRules, WrittenOffItemIsNotReleased)
{
    Insert(u"SPFH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s}, {u"FP"_s, u"1"_s, u"FP1"_s});
    Insert(u"SPFP.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Zaloha"_s}, {u"FP"_s, u"1"_s, 1, false});
    Insert(u"SPFP.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Zaloha"_s}, {u"FP"_s, u"1"_s, 2, true});
    OpenAll();
    TFTable& items = m_sklad->taPrijateFaktP;
    struct Case {
        int klic;
        bool odepsat;
        bool rozpustit;
    };
    const Case cases[] = {{1, true, false}, {1, false, true}, {2, false, false}, {2, true, false}};
    for (const Case& c : cases) {
        ASSERT_TRUE(items.Locate(u"Klic"_s, c.klic));
        items.Edit();
        F(items, u"Rozpustit"_s)->SetValue(true);
        // Odepsat first gets the opposite value, so the last assignment is a real change. In the
        // second case it goes to true, Rozpustit is set again because that may have cleared it,
        // and then Odepsat goes to false and Rozpustit must still be true.
        F(items, u"Odepsat"_s)->SetValue(!c.odepsat);
        F(items, u"Rozpustit"_s)->SetValue(true);
        F(items, u"Odepsat"_s)->SetValue(c.odepsat);
        EXPECT_EQ(F(items, u"Rozpustit"_s)->AsBoolean(), c.rozpustit) << c.klic << c.odepsat;
        // Gives up the edit, so the next case starts from the stored line.
        items.Cancel();
    }
}

// Moving KdyVyhotUD of an issued invoice sets DatumSpl from the company's due period and
// KdyUskutUP to the same day. DatumDPH moves only if it is filled, differs from the new date and
// the user agrees.
TEST_P(SklRules, IssueDateOfAnIssuedInvoiceMovesItsDates)
{
    const QDate issued(2008, 3, 10);
    const QDate next(2008, 3, 20);
    // One run of the cascade: the company and DatumDPH before the change, the scripted replies,
    // then the due date, DatumDPH and number of questions expected after it.
    struct Case {
        const char* firma;
        QDate datumDPH;
        std::deque<int> answers;
        QDate datumSpl;
        QDate datumDPHAfter;
        int questions;
    };
    // No company, an unknown one and one without a due period all give 14 days: 20 March 2008
    // becomes 3 April. P1 has 30 days, so 19 April, and P3 has zero, which counts as a real period
    // and leaves 20 March. The last three rows differ in DatumDPH: equal to the new date asks
    // nothing, while 10 March asks, and the reply decides whether it moves.
    const Case cases[] = {
        {"", {}, {}, next.addDays(14), {}, 0},
        {"NIKDO", {}, {}, next.addDays(14), {}, 0},
        {"P1", {}, {}, next.addDays(30), {}, 0},
        {"P3", {}, {}, next, {}, 0},
        {"P2", {}, {}, next.addDays(14), {}, 0},  // no due period stored
        {"P1", next, {}, next.addDays(30), next, 0},
        {"P1", issued, {IDYES}, next.addDays(30), next, 1},
        {"P1", issued, {IDNO}, next.addDays(30), issued, 1},
    };
    Insert(u"SVFH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"KdyVyhotUD"_s},
           {u"FV"_s, u"1"_s, u"FV1"_s, issued});
    OpenAll();
    TFTable& h = m_sklad->taVydaneFaktH;
    for (const Case& c : cases) {
        ASSERT_TRUE(h.Locate(u"DokladS"_s, u"FV1"_s));
        h.Edit();
        // The issue date is put to the old day before the company and DatumDPH are filled in, so
        // that the later step to the new day is the change under test.
        F(h, u"KdyVyhotUD"_s)->SetValue(issued);
        F(h, u"Firma"_s)->SetAsString(QString::fromUtf8(c.firma));
        // An invalid QDate in the case stands for an empty column, so a null value is written
        // instead of a date.
        F(h, u"DatumDPH"_s)->SetValue(c.datumDPH.isValid() ? QVariant(c.datumDPH) : QVariant());
        // Cleared after the preparation, because setting the fields above runs rules too and their
        // questions must not be counted.
        m_script.shown.clear();
        m_script.answers = c.answers;
        F(h, u"KdyVyhotUD"_s)->SetValue(next);
        // A null column reads as an invalid QDate, which equals the default date of the cases that
        // expect DatumDPH to stay empty.
        EXPECT_EQ(F(h, u"DatumSpl"_s)->Value().toDate(), c.datumSpl) << c.firma;
        EXPECT_EQ(F(h, u"KdyUskutUP"_s)->Value().toDate(), next) << c.firma;
        EXPECT_EQ(F(h, u"DatumDPH"_s)->Value().toDate(), c.datumDPHAfter) << c.firma;
        EXPECT_EQ(m_script.shown.size(), c.questions) << c.firma;
        if (c.questions) {
            EXPECT_EQ(m_script.shown.first(),
                      u"Vydané faktury: Chcete automaticky nastavit datum DPH podle data uskutečnění?"_s);
        }
        h.Cancel();
    }
    // A value duplicated from the previous record changes nothing else.
    ASSERT_TRUE(h.Locate(u"DokladS"_s, u"FV1"_s));
    h.Edit();
    F(h, u"DatumDPH"_s)->SetValue(issued);
    m_script.shown.clear();
    // With the tag at 100 the rule of the issue date steps aside. DatumDPH is 10 March and the new
    // date 20 March, which would have asked a question in the loop above; here the dates stay and
    // no box appears. The tag goes back to 0 at once, as it belongs to the whole table and not to
    // the record.
    h.SetTag(100);
    F(h, u"KdyVyhotUD"_s)->SetValue(next);
    h.SetTag(0);
    // Both dates are empty in the stored row, and the loop cancelled its edits, so an empty value
    // means that the rule wrote nothing.
    EXPECT_FALSE(F(h, u"DatumSpl"_s)->Value().toDate().isValid());
    EXPECT_FALSE(F(h, u"KdyUskutUP"_s)->Value().toDate().isValid());
    EXPECT_EQ(F(h, u"DatumDPH"_s)->Value().toDate(), issued);
    EXPECT_TRUE(m_script.shown.isEmpty());
    h.Cancel();

    // A received invoice's issue date sets only the taxable supply date.
    Insert(u"SPFH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s}, {u"FP"_s, u"1"_s, u"FP1"_s});
    TFTable& p = m_sklad->taPrijateFaktH;
    // The table was opened before this row was inserted, so it has to be read again before Locate
    // can find it.
    p.Refresh();
    ASSERT_TRUE(p.Locate(u"DokladS"_s, u"FP1"_s));
    p.Edit();
    F(p, u"KdyVyhotUD"_s)->SetValue(next);
    EXPECT_EQ(F(p, u"KdyUskutUP"_s)->Value().toDate(), next);
    // In contrast to the issued invoice, no due date is worked out here.
    EXPECT_FALSE(F(p, u"DatumSpl"_s)->Value().toDate().isValid());
    p.Cancel();
}

TEST_P(SklRules, ItemKindFollowsItsTypeThroughTheParameters)
{
    // The header's Druh is HLAVA, a value that is easy to tell from the kinds given to the item
    // types.
    Insert(u"SVFH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Druh"_s},
           {u"FV"_s, u"1"_s, u"FV1"_s, u"HLAVA"_s});
    Insert(u"SVFP.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s}, {u"FV"_s, u"1"_s, 1});
    OpenAll();
    // The header is made current before its line is used, since a line may take its kind from the
    // header.
    ASSERT_TRUE(m_sklad->taVydaneFaktH.Locate(u"DokladS"_s, u"FV1"_s));
    TFTable& items = m_sklad->taVydaneFaktP;
    ASSERT_FALSE(items.IsEmpty());
    items.Edit();
    // M ends with the header's own HLAVA, Z and Q with a kind of their own, and X with VFN. The
    // types are set one after another within one edit, so each kind also has to replace the one
    // before it.
    const std::pair<const char*, const char*> cases[] = {{"Z", "VFZ"}, {"M", "HLAVA"}, {"Q", "VFQ"}, {"X", "VFN"}};
    for (const auto& [typ, druh] : cases) {
        F(items, u"TypPolozky"_s)->SetAsString(QString::fromUtf8(typ));
        EXPECT_EQ(F(items, u"Druh"_s)->AsString(), QString::fromUtf8(druh)) << typ;
    }
    items.Cancel();
}

// The parameters are a single row: with one present, neither Delete nor Insert is let through.
// Once the table is empty a first row may be inserted, but Post refuses it until the checked
// fields are filled.
TEST_P(SklRules, ParameterRowCannotBeDeletedNorDoubled)
{
    TFTable& par = m_sklad->taSklPar;
    ASSERT_FALSE(par.IsEmpty());
    // Both refusals are EAbort, which carries no message to the user; the check on the script's
    // boxes below confirms the silence.
    EXPECT_THROW(par.Delete(), dataset::EAbort);
    EXPECT_THROW(par.Insert(), dataset::EAbort);
    EXPECT_EQ(CountRows(u"SPARAMSKL.DB"_s), 1);
    EXPECT_TRUE(m_script.shown.isEmpty()) << m_script.shown.join(u'\n').toStdString();
    // The first row of a company may be made; it is checked before it is
    // stored.
    CompleteSklPar();
    const QStringList complete = Row(u"SPARAMSKL.DB"_s, {}, {});
    // Deleted by a direct statement, since the table's own Delete has just been shown to refuse.
    m_shared->exec(u"delete from "_s + db::quoteIdentifier(m_shared->requireTable(u"SPARAMSKL.DB"_s)));
    // Lets the table see that it is empty; otherwise Insert would still find the old row and
    // refuse the new one.
    par.Refresh();
    par.Insert();
    // Only the warehouse is filled in, so the refusal comes from the remaining checked fields. The
    // failed Post leaves the record in insert mode, and the same record is completed and posted
    // again below.
    F(par, u"Sklad"_s)->SetAsString(u"00002"_s);
    EXPECT_THROW(par.Post(), dataset::EAbort);
    EXPECT_EQ(CountRows(u"SPARAMSKL.DB"_s), 0);
    ASSERT_FALSE(m_discrepancies.titles.isEmpty());
    EXPECT_EQ(m_discrepancies.titles.last(), u"Nesrovnalosti - Parametry skladu"_s);
    EXPECT_FALSE(m_discrepancies.lines.isEmpty());
    // With the movement types and posting kinds of the checked row it goes in.
    for (const QString& field : complete) {
        // Splits at the first equals sign: the name is the part before it and the value is all the
        // rest, so a value that contains such a sign stays whole.
        const QString name = field.section(u'=', 0, 0);
        const QString value = field.section(u'=', 1);
        // Picks by name the columns the check looks at: those containing TypP or Druh, and
        // MetodaSkladu. The others stay as the insert left them, which shows that they are not
        // needed for the Post.
        const bool checked = name.contains(u"TypP"_s, Qt::CaseInsensitive) ||
                             name.contains(u"Druh"_s, Qt::CaseInsensitive) ||
                             name.compare(u"MetodaSkladu"_s, Qt::CaseInsensitive) == 0;
        if (checked && value != u"<null>"_s)
            F(par, name)->SetAsString(value);
    }
    // Drops the lines of the first refusal, so that a failure message here shows only what the
    // second Post objects to.
    m_discrepancies.lines.clear();
    EXPECT_NO_THROW(par.Post()) << m_discrepancies.lines.join(u'\n').toStdString();
    EXPECT_EQ(CountRows(u"SPARAMSKL.DB"_s), 1);
}

TEST_P(SklRules, WarehouseWithoutCodeIsRefused)
{
    TFTable& sklady = m_sklad->taSklady;
    sklady.Insert();
    F(sklady, u"Nazev"_s)->SetAsString(u"Bez kódu"_s);
    // A refused Post stores nothing and leaves the new record open, hence the Cancel further down.
    EXPECT_THROW(sklady.Post(), dataset::EAbort);
    EXPECT_EQ(m_discrepancies.titles, QStringList{u"Nesrovnalosti - Seznam skladů"_s});
    ASSERT_EQ(m_discrepancies.lines.size(), 1);
    // The message names the field by its display label, so the expected text is built from the
    // field and does not depend on the wording of the label.
    EXPECT_EQ(m_discrepancies.lines.first(),
              u"Nezadaná hodnota údaje %1."_s.arg(F(sklady, u"Sklad"_s)->DisplayLabel()));
    sklady.Cancel();
    // Two warehouses is the state before the test; the refused record has left no row behind.
    EXPECT_EQ(CountRows(u"SSKLADY.DB"_s), 2);
    sklady.Insert();
    F(sklady, u"Sklad"_s)->SetAsString(u"00003"_s);
    F(sklady, u"Nazev"_s)->SetAsString(u"Výrobky"_s);
    sklady.Post();
    EXPECT_EQ(CountRows(u"SSKLADY.DB"_s), 3);
}

// A piece typed into the list of serial numbers takes its key from the
// table's generator (two pieces, two keys), the warehouse when the company
// has only one, and the series and number of each side's designation; a
// designation of no series is refused.
TEST_P(SklRules, TypedSerialNumbersTakeTheirKeysAndSplitTheirDesignations)
{
    TFTable& vyrCis = m_sklad->taVyrCis;
    if (!vyrCis.Active())
        vyrCis.Open();
    // Two warehouses: none is chosen.
    vyrCis.Append();
    EXPECT_TRUE(F(vyrCis, u"Sklad"_s)->AsString().isEmpty());
    vyrCis.Cancel();
    // Leaves 00001 as the single warehouse, which the next Append must then choose. The row is
    // deleted in the database directly, without going through the table's rules.
    m_shared->exec(db::SqlBuilder::remove(m_shared->requireTable(u"SSKLADY.DB"_s),
                                          db::SqlBuilder::equals({u"Sklad"_s}, {u"00002"_s})));
    QList<int> keys;
    // The expected split lists series and number for the P side and then for the V side. SV0003
    // gives SV and 0003: the number is text and keeps its leading zeros. The first piece has no V
    // side, so its last two parts are empty.
    const struct {
        const char* vyrCislo;
        QString dokladP, dokladV;
        QStringList split;  // DoklRadaP DoklCisloP DoklRadaV DoklCisloV
    } rows[] = {
        {"SN-1", u"SP12"_s, QString(), {u"SP"_s, u"12"_s, QString(), QString()}},
        {"SN-2", u"SP12"_s, u"SV0003"_s, {u"SP"_s, u"12"_s, u"SV"_s, u"0003"_s}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.vyrCislo);
        vyrCis.Append();
        EXPECT_EQ(F(vyrCis, u"Sklad"_s)->AsString(), u"00001"_s);
        // The key exists before the record is posted. It is kept so that the stored row can be
        // looked up and the two keys compared at the end.
        keys << F(vyrCis, u"Klic"_s)->AsInteger();
        F(vyrCis, u"PolozkaSkladu"_s)->SetAsString(u"A1"_s);
        F(vyrCis, u"VyrCislo"_s)->SetAsString(QString::fromLatin1(r.vyrCislo));
        F(vyrCis, u"DokladP"_s)->SetAsString(r.dokladP);
        // An absent designation is not assigned at all, so its two columns stay as Append left
        // them.
        if (!r.dokladV.isEmpty())
            F(vyrCis, u"DokladV"_s)->SetAsString(r.dokladV);
        vyrCis.Post();
        // Read from the database and not from the open record, to prove that the split parts were
        // really saved.
        const QStringList stored = {Value(u"SVYRCIS.DB"_s, u"DoklRadaP"_s, {u"Klic"_s}, {keys.last()}).toString(),
                                    Value(u"SVYRCIS.DB"_s, u"DoklCisloP"_s, {u"Klic"_s}, {keys.last()}).toString(),
                                    Value(u"SVYRCIS.DB"_s, u"DoklRadaV"_s, {u"Klic"_s}, {keys.last()}).toString(),
                                    Value(u"SVYRCIS.DB"_s, u"DoklCisloV"_s, {u"Klic"_s}, {keys.last()}).toString()};
        EXPECT_EQ(stored, r.split);
    }
    EXPECT_GT(keys.at(0), 0);
    EXPECT_NE(keys.at(0), keys.at(1));
    // A designation of no series.
    vyrCis.Append();
    // The refusal comes while the field is being assigned, before any Post. The record is still
    // open afterwards and is cancelled, so the count below stays at two.
    EXPECT_THROW(F(vyrCis, u"DokladV"_s)->SetAsString(u"XX77"_s), dataset::EAbort);
    EXPECT_EQ(m_discrepancies.titles.value(0), u"Nesrovnalosti - Seznam výrobních čísel"_s);
    vyrCis.Cancel();
    EXPECT_EQ(CountRows(u"SVYRCIS.DB"_s), 2);
}

TEST_P(SklRules, CheckRulesFileHoldsTheFourDetailTables)
{
    const QString folder = path(u"ochecktest"_s);
    QDir().mkpath(folder);
    m_sklad->WriteCheckRulesFile(folder);
    // The rules as they read: each detail table joined to its header.
    const QString golden = QDir(folder).filePath(u"golden.ini"_s);
    {
        // The expected file is written through the ini class too, so its layout follows the same
        // writer and the comparison is about the contents.
        TExIniFile ini(golden);
        for (const auto& [detail, master] :
             {std::pair{u"SKLOPERP"_s, u"SKLOPERH.DB"_s}, std::pair{u"SOBJP"_s, u"SOBJH.DB"_s},
              std::pair{u"SVFP"_s, u"SVFH.DB"_s}, std::pair{u"SPFP"_s, u"SPFH.DB"_s}}) {
            ini.WriteString(detail, u"MASTER1"_s, master);
            ini.WriteString(detail, u"MFIELDS1"_s, u"DoklSRada;DoklSCislo"_s);
            ini.WriteString(detail, u"DFIELDS1"_s, u"DoklSRada;DoklSCislo"_s);
        }
        // Writes the file out before it is opened for reading below.
        ini.UpdateFile();
    }
    QFile written(QDir(folder).filePath(u"OCHECK.INI"_s));
    QFile expected(golden);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    // Whole texts are compared, so an extra section or key fails the test just as a missing one
    // does.
    EXPECT_EQ(QString::fromUtf8(written.readAll()), QString::fromUtf8(expected.readAll()));
}

// Checks which invoices the two batch posting queries return, with the same rows and expectations
// for issued and received invoices.
TEST_P(SklRules, BatchPostingSelectsInvoicesWithoutItems)
{
    // The columns the choice depends on, and whether the invoice should be returned. Within this
    // test the name hides the fixture's helper Row.
    struct Row {
        const char* cislo;
        const char* typ;
        const char* zpusob;
        QVariant uctovano;
        int polozek;
        bool chosen;
    };
    // Row 1 is chosen, and each refused row differs from it in one column: 2 and 3 in the type, 4
    // and 10 in ZpusobUctovani, 5 and 6 in Uctovano, 7 in having two items. Rows 8 and 9 show that
    // types D and J are chosen as well, as are an empty Uctovano and the value A.
    const Row rows[] = {
        {"1", "F", "A", u"N"_s, 0, true},   {"2", "P", "A", u"N"_s, 0, false},    {"3", "Z", "A", u"N"_s, 0, false},
        {"4", "F", "N", u"N"_s, 0, false},  {"5", "F", "A", u"M"_s, 0, false},    {"6", "F", "A", u"R"_s, 0, false},
        {"7", "F", "A", u"N"_s, 2, false},  {"8", "D", "A", QVariant(), 0, true}, {"9", "J", "A", u"A"_s, 0, true},
        {"10", "F", "P", u"N"_s, 0, false},
    };
    for (const bool received : {false, true}) {
        const QString table = received ? u"SPFH.DB"_s : u"SVFH.DB"_s;
        QStringList expected;
        for (const Row& r : rows) {
            Insert(table,
                   {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"TypDokladu"_s, u"ZpusobUctovani"_s, u"Uctovano"_s,
                    u"PocetPolozek"_s, u"CelkemVlastni"_s},
                   {u"F"_s, QString::fromUtf8(r.cislo), u"F"_s + QString::fromUtf8(r.cislo), QString::fromUtf8(r.typ),
                    QString::fromUtf8(r.zpusob), r.uctovano, r.polozek, 121.0});
            if (r.chosen)
                expected << QString::fromUtf8(r.cislo);
        }
        const db::SqlBuilder q =
            received ? m_sklad->SelectPrijateFaktForBatchPosting() : m_sklad->SelectVydaneFaktForBatchPosting();
        db::Statement st = m_shared->prepare(q);
        QStringList chosen;
        while (st.next()) {
            // Both queries return the same number of columns, and column 1 is the document number
            // that is compared below.
            EXPECT_EQ(st.columnCount(), 29);
            chosen << st.text(1);
        }
        // Sorted on both sides, as the order of the result is not part of the check.
        chosen.sort();
        expected.sort();
        EXPECT_EQ(chosen, expected) << (received ? "SPFH" : "SVFH");
    }
}

// The source values are inserted first and the calculated columns are then read from the current
// record. Each group has a row with known codes and one with unknown, empty or zero values, to
// show the fallback texts too.
TEST_P(SklRules, CalculatedFieldsOfStockDocumentsAndOrders)
{
    const QStringList h = {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"TypDokladu"_s, u"Uctovano"_s};
    Insert(u"SKLOPERH.DB"_s, h, {u"SP"_s, u"1"_s, u"SP1"_s, u"N"_s, u"A"_s});
    Insert(u"SKLOPERH.DB"_s, h, {u"SP"_s, u"2"_s, u"SP2"_s, u"S"_s, u"P"_s});
    Insert(u"SKLOPERH.DB"_s, h, {u"SP"_s, u"3"_s, u"SP3"_s, u"X"_s, QVariant()});
    // The line's amounts are picked for checking by hand: 3 pieces at 12.5 make 37.5, and a count
    // of 5 against 3 gives a difference of 2.
    Insert(u"SKLOPERP.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Mnozstvi"_s, u"JednCena"_s, u"PCMnozstvi"_s},
           {u"SP"_s, u"1"_s, 1, 3.0, 12.5, 5.0});
    const QStringList o = {u"DoklSRada"_s,    u"DoklSCislo"_s, u"DokladS"_s, u"TypDokladu"_s,
                           u"PocetPolozek"_s, u"Stav"_s,       u"Zdroj"_s,   u"ZpusobUhrady"_s,
                           u"SazbaDPHz"_s,    u"ZaklDPHz"_s,   u"DPHz"_s,    u"BezDane"_s};
    // The totals read further down come from this row: base 100, tax 19 and 5 without tax make
    // 124, and the bases alone 100 + 5 = 105.
    Insert(u"SOBJH.DB"_s, o, {u"OB"_s, u"1"_s, u"OB1"_s, u"O"_s, 3, u"C"_s, u"E"_s, u"H"_s, 19.0, 100.0, 19.0, 5.0});
    Insert(u"SOBJH.DB"_s, o,
           {u"OB"_s, u"2"_s, u"OB2"_s, u"V"_s, 0, u"X"_s, QVariant(), QVariant(), 0.0, 0.0, 0.0, 0.0});
    Insert(u"SOBJP.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Mnozstvi"_s, u"JednCena"_s, u"Stav"_s},
           {u"OB"_s, u"1"_s, 1, 3.0, 12.345, u"V"_s});
    SetFirma({u"Mena"_s}, {u"CZK"_s});
    OpenAll();

    TFTable& so = m_sklad->taSklOperH;
    // SP3 has the type X, which is not in the list, and an empty Uctovano; its texts are the ones
    // for an undecided type and a document that is not posted.
    const std::pair<const char*, std::pair<const char*, const char*>> headers[] = {
        {"SP1", {"Skladová příjemka", "Zaúčtováno"}},
        {"SP2", {"Skladový převod", "Podle položek"}},
        {"SP3", {"Neurčeno", "Neúčtováno"}},
    };
    for (const auto& [doklad, texts] : headers) {
        ASSERT_TRUE(so.Locate(u"DokladS"_s, QString::fromUtf8(doklad)));
        EXPECT_EQ(F(so, u"caNazevOperace"_s)->AsString(), QString::fromUtf8(texts.first));
        EXPECT_EQ(F(so, u"CaUctovanoA"_s)->AsString(), QString::fromUtf8(texts.second));
    }
    // The loop has left the header on SP3, which has no lines; the line read next belongs to SP1.
    ASSERT_TRUE(so.Locate(u"DokladS"_s, u"SP1"_s));
    TFTable& line = m_sklad->taSklOperP;
    ASSERT_FALSE(line.IsEmpty());
    EXPECT_DOUBLE_EQ(F(line, u"caCelkem"_s)->AsFloat(), 37.5);
    EXPECT_DOUBLE_EQ(F(line, u"caInvRozdil"_s)->AsFloat(), 2.0);

    TFTable& obj = m_sklad->taObjH;
    ASSERT_TRUE(obj.Locate(u"DokladS"_s, u"OB1"_s));
    EXPECT_EQ(F(obj, u"CaPocetPolozek"_s)->AsString(), u"(3)"_s);
    // The spaces around the word are part of the value for a received order, while the issued
    // order below shows its word without any.
    EXPECT_EQ(F(obj, u"calaDodavatel"_s)->AsString(), u" Odběratel "_s);
    EXPECT_EQ(F(obj, u"CaNazevDokladu"_s)->AsString(), u"Přijatá objednávka"_s);
    EXPECT_EQ(F(obj, u"CaStavNazev"_s)->AsString(), u"Částečně vyřízená"_s);
    EXPECT_EQ(F(obj, u"caSourceName"_s)->AsString(), u"E-obchod"_s);
    EXPECT_EQ(F(obj, u"CaNazevZpUhrady"_s)->AsString(), u"Hotově"_s);
    EXPECT_EQ(F(obj, u"CaOznDPHz"_s)->AsString(), u"19%"_s);
    // No rate is stored for this column in OB1, which shows two dashes; a stored rate of zero, as
    // in OB2's SazbaDPHz, leaves the text empty instead.
    EXPECT_EQ(F(obj, u"CaOznDPH0"_s)->AsString(), u"--"_s);
    EXPECT_DOUBLE_EQ(F(obj, u"CaCelkemTabDPH"_s)->AsFloat(), 124.0);
    EXPECT_DOUBLE_EQ(F(obj, u"CaSumZakladDPH"_s)->AsFloat(), 105.0);
    EXPECT_EQ(F(obj, u"CaMenaFirmy"_s)->AsString(), u"CZK"_s);
    TFTable& item = m_sklad->taObjP;
    ASSERT_FALSE(item.IsEmpty());
    // 3 × 12.345 is 37.035, so the amount of an order line is rounded to two decimals, half up.
    EXPECT_DOUBLE_EQ(F(item, u"CaCelkem"_s)->AsFloat(), 37.04);
    EXPECT_EQ(F(item, u"CaStavNazev"_s)->AsString(), u"Vyřízená"_s);
    // OB2 holds a state that is not in the list and has neither source nor payment method, so the
    // texts checked here are the defaults.
    ASSERT_TRUE(obj.Locate(u"DokladS"_s, u"OB2"_s));
    EXPECT_EQ(F(obj, u"calaDodavatel"_s)->AsString(), u"Dodavatel"_s);
    EXPECT_EQ(F(obj, u"CaNazevDokladu"_s)->AsString(), u"Vystavená objednávka"_s);
    EXPECT_EQ(F(obj, u"CaStavNazev"_s)->AsString(), u"Nevyřízená"_s);
    EXPECT_EQ(F(obj, u"caSourceName"_s)->AsString(), u"Ručně"_s);
    EXPECT_EQ(F(obj, u"CaNazevZpUhrady"_s)->AsString(), u"Neurčeno"_s);
    EXPECT_TRUE(F(obj, u"CaOznDPHz"_s)->AsString().isEmpty());

    // Item types outside the list show "Neurčeno".
    TFTable& cenik = m_sklad->taCenik;
    // The type K is written by a direct statement, past the price list's own rules, and Refresh
    // then brings it into the open table.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s), {u"TypPolozky"_s}, {u"K"_s},
                                          db::SqlBuilder::equals({u"PolozkaSkladu"_s}, {u"L3"_s})));
    cenik.Refresh();
    const std::pair<const char*, const char*> types[] = {{"A1", "Zboží"}, {"B'2", "Materiál"}, {"L3", "Neurčeno"}};
    for (const auto& [polozka, text] : types) {
        ASSERT_TRUE(
            cenik.Locate(u"Sklad;PolozkaSkladu"_s, QVariant(QVariantList{u"00001"_s, QString::fromUtf8(polozka)})));
        EXPECT_EQ(F(cenik, u"CaTypPolozky"_s)->AsString(), QString::fromUtf8(text)) << polozka;
    }
}

namespace {

// The warehouse windows as the rules ask about them.
class OpenWindows : public TSkladWindowHooks {
public:
    bool WindowExists(const QString& className) override { return open.contains(className); }
    void FocusEditor(const QString& className, const QString& fieldName) override
    {
        focused << className + u'.' + fieldName;
    }
    // The test fills open; focused gathers entries of the form class.field in the order of the
    // requests.
    QStringList open, focused;
};

}  // namespace

// The stock groups ask for the rights of the warehouse registers whether
// their window is open or not: no routine stores a group the user may not.
TEST_P(SklRules, StockGroupRightsWithAndWithoutTheirWindow)
{
    OpenWindows windows;
    // The hooks point to a local object, so the previous ones have to be back in place before the
    // test ends.
    TSkladWindowHooks* previous = SetSkladWindowHooks(&windows);
    TFTable& skupiny = m_sklad->taSkupiny;
    const auto append = [&](const QString& name) {
        skupiny.Insert();
        F(skupiny, u"Skupina"_s)->SetAsString(name);
        skupiny.Post();
    };
    // Expects the rights refusal and checks its code, so a refusal for another reason does not
    // count. It may come from Insert or from Post; after Post the new record is still open and
    // must be cancelled before the next attempt.
    const auto refused = [&](const QString& name) {
        try {
            append(name);
            ADD_FAILURE() << "a new group without the right to add";
        } catch (const dataset::ERefused& e) {
            EXPECT_EQ(e.Refusal().Code(), data::kRefusalRightMissing);
        }
        if (skupiny.State() != dataset::TDataSetState::dsBrowse)
            skupiny.Cancel();
    };
    // Takes the right away; the same call with true further down gives it back.
    data::CurrentUser->SetRight(data::FirmaAll, data::EntitySklady, false, data::RightFull);
    refused(u"Bez okna"_s);
    // Now the groups window counts as open, and the refusal must be the same as without it.
    windows.open << u"TfmSkupiny"_s;
    refused(u"S oknem"_s);
    EXPECT_EQ(CountRows(u"SSKUPINY.DB"_s), 0);
    data::CurrentUser->SetRight(data::FirmaAll, data::EntitySklady, true, data::RightFull);
    append(u"S právem"_s);
    EXPECT_EQ(CountRows(u"SSKUPINY.DB"_s), 1);

    // The issued invoices window gets the focus back on its issue date.
    windows.open << u"TfmSVydaneDokl"_s;
    Insert(u"SVFH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s}, {u"FV"_s, u"1"_s, u"FV1"_s});
    OpenAll();
    TFTable& h = m_sklad->taVydaneFaktH;
    ASSERT_TRUE(h.Locate(u"DokladS"_s, u"FV1"_s));
    h.Edit();
    F(h, u"KdyVyhotUD"_s)->SetValue(QDate(2008, 5, 1));
    // One request in the whole test: the attempts with the groups asked for no focus, and the
    // changed issue date asked for it once.
    EXPECT_EQ(windows.focused, QStringList{u"TfmSVydaneDokl.KdyVyhotUD"_s});
    h.Cancel();
    SetSkladWindowHooks(previous);
}

// The price list's own views: the serial numbers, the components of an
// assembly and the named prices follow the current item; the named prices
// of the whole list and the recycling fees are open with the company.
TEST_P(SklRules, PriceListDetailsFollowTheCurrentItem)
{
    const QStringList serial = {u"Klic"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"VyrCislo"_s};
    Insert(u"SVYRCIS.DB"_s, serial, {1, u"00001"_s, u"A1"_s, u"SN-A1"_s});
    Insert(u"SVYRCIS.DB"_s, serial, {2, u"00001"_s, u"B'2"_s, u"SN-B2"_s});
    // The same item code in another warehouse: it must not appear under A1 of 00001, which shows
    // that the views match both the warehouse and the item.
    Insert(u"SVYRCIS.DB"_s, serial, {3, u"00002"_s, u"A1"_s, u"SN-JINDE"_s});
    Insert(u"SVYRCIS.DB"_s, serial, {4, u"00001"_s, u"A1"_s, u"SN-A1-2"_s});
    // The columns ending in Z name the assembly and the plain pair its component, so A1 of 00001
    // is made of two pieces of B'2.
    const QStringList component = {u"SkladZ"_s, u"PolozkaSkladuZ"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"Mnozstvi"_s};
    Insert(u"SCENIKPOL.DB"_s, component, {u"00001"_s, u"A1"_s, u"00001"_s, u"B'2"_s, 2.0});
    Insert(u"SCENIKPOL.DB"_s, component, {u"00002"_s, u"A1"_s, u"00002"_s, u"X"_s, 7.0});
    const QStringList level = {u"Nazev"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"Marze"_s};
    Insert(u"SCENIKCENY.DB"_s, level, {u"VELKO"_s, u"00001"_s, u"A1"_s, 10.0});
    Insert(u"SCENIKCENY.DB"_s, level, {u"AKCE"_s, u"00001"_s, u"A1"_s, 5.0});
    Insert(u"SCENIKCENY.DB"_s, level, {u"PLECH"_s, u"00001"_s, u"B'2"_s, 3.0});
    Insert(u"SGLOBALCENY.DB"_s, {u"Nazev"_s, u"Popis"_s}, {u"VIP"_s, u"Stálí zákazníci"_s});
    Insert(u"SCISRECYKL.DB"_s, {u"KodRecyklace"_s, u"TextRecyklace"_s, u"CenaRecyklace"_s, u"VcetneDPH"_s},
           {u"LED"_s, u"Zpětný odběr světel"_s, 2.5, true});

    TFTable* opened[] = {&m_sklad->taCenikV, &m_sklad->taCenikPol, &m_sklad->taCenikCeny, &m_sklad->taGlobalCeny,
                         &m_sklad->taCisRecykl};
    // None of them is opened by the test, so they must already be open with the company.
    for (TFTable* t : opened)
        EXPECT_TRUE(t->Active()) << t->Name().toStdString();
    // These two do not depend on the current item and were open before their rows were inserted,
    // so they are read again here.
    m_sklad->taGlobalCeny.Refresh();
    m_sklad->taCisRecykl.Refresh();
    EXPECT_EQ(F(m_sklad->taGlobalCeny, u"Popis"_s)->AsString(), u"Stálí zákazníci"_s);
    EXPECT_EQ(F(m_sklad->taCisRecykl, u"TextRecyklace"_s)->AsString(), u"Zpětný odběr světel"_s);
    EXPECT_DOUBLE_EQ(F(m_sklad->taCisRecykl, u"CenaRecyklace"_s)->AsFloat(), 2.5);

    // Walks a table from its first row to its end and returns one column, sorted, so that the
    // order of the rows in a view does not matter.
    const auto column = [this](TFTable& t, const QString& field) {
        QStringList values;
        for (t.First(); !t.Eof(); t.Next())
            values << F(t, field)->AsString();
        values.sort();
        return values;
    };
    // L3 has no rows in the three views and comes last, so the rows of the previous item must
    // disappear.
    const struct {
        const char* polozka;
        QStringList serials, components, levels;
    } items[] = {
        {"A1", {u"SN-A1"_s, u"SN-A1-2"_s}, {u"B'2"_s}, {u"AKCE"_s, u"VELKO"_s}},
        {"B'2", {u"SN-B2"_s}, {}, {u"PLECH"_s}},
        {"L3", {}, {}, {}},
    };
    TFTable& cenik = m_sklad->taCenik;
    for (const auto& item : items) {
        SCOPED_TRACE(item.polozka);
        // The price list is moved and the views are read straight afterwards, without a Refresh of
        // their own.
        ASSERT_TRUE(cenik.Locate(u"Sklad;PolozkaSkladu"_s,
                                 QVariant(QVariantList{u"00001"_s, QString::fromLatin1(item.polozka)})));
        EXPECT_EQ(column(m_sklad->taCenikV, u"VyrCislo"_s), item.serials);
        EXPECT_EQ(column(m_sklad->taCenikPol, u"PolozkaSkladu"_s), item.components);
        EXPECT_EQ(column(m_sklad->taCenikCeny, u"Nazev"_s), item.levels);
    }
    // The list of serial numbers keeps every piece.
    TFTable& vyrCis = m_sklad->taVyrCis;
    if (!vyrCis.Active())
        vyrCis.Open();
    vyrCis.Refresh();
    // The price list stands on L3, which has no piece, and still all four are counted, including
    // the one of warehouse 00002.
    EXPECT_EQ(vyrCis.RecordCount(), 4);
}

// The name of an item's package is the name of the item of the same
// warehouse that KodObalu names, cut to its 45 characters.
TEST_P(SklRules, PackageNameOfAPriceListItem)
{
    // The text has 26 characters, twice makes 52. The item is stored with the first 50 of them and
    // the package name must show 45, so the cut happens in the calculated column and not when the
    // item is stored.
    const QString longName = QString(u"Krabice kartonová s víkem "_s).repeated(2);
    ASSERT_GT(longName.size(), 45);
    const QStringList fields = {u"Sklad"_s, u"PolozkaSkladu"_s, u"TypPolozky"_s, u"Nazev"_s, u"KodObalu"_s};
    Insert(u"SCENIK.DB"_s, fields, {u"00001"_s, u"OB1"_s, u"O"_s, u"Paleta"_s, QVariant()});
    Insert(u"SCENIK.DB"_s, fields, {u"00001"_s, u"OB2"_s, u"O"_s, longName.left(50), QVariant()});
    // This package exists only in warehouse 00002, so an item of 00001 that names it, C3 below,
    // gets no package name.
    Insert(u"SCENIK.DB"_s, fields, {u"00002"_s, u"OB3"_s, u"O"_s, u"Jinde"_s, QVariant()});
    Insert(u"SCENIK.DB"_s, fields, {u"00001"_s, u"C1"_s, u"Z"_s, u"Cihla"_s, u"OB1"_s});
    Insert(u"SCENIK.DB"_s, fields, {u"00001"_s, u"C2"_s, u"Z"_s, u"Cement"_s, u"OB2"_s});
    Insert(u"SCENIK.DB"_s, fields, {u"00001"_s, u"C3"_s, u"Z"_s, u"Písek"_s, u"OB3"_s});
    Insert(u"SCENIK.DB"_s, fields, {u"00001"_s, u"C4"_s, u"Z"_s, u"Vápno"_s, u"NIC"_s});
    TFTable& cenik = m_sklad->taCenik;
    cenik.Refresh();
    // C1 shows the plain case and C2 the cut. C3 points to another warehouse, C4 to a code that
    // does not exist and A1 shows no package name; all three give an empty text and no error.
    const std::pair<const char*, QString> rows[] = {
        {"C1", u"Paleta"_s}, {"C2", longName.left(45)}, {"C3", QString()}, {"C4", QString()}, {"A1", QString()}};
    for (const auto& [polozka, name] : rows) {
        ASSERT_TRUE(
            cenik.Locate(u"Sklad;PolozkaSkladu"_s, QVariant(QVariantList{u"00001"_s, QString::fromLatin1(polozka)})));
        EXPECT_EQ(F(cenik, u"CaNazevObalu"_s)->AsString(), name) << polozka;
    }
    // A package chosen while the item is edited is named at once.
    ASSERT_TRUE(cenik.Locate(u"Sklad;PolozkaSkladu"_s, QVariant(QVariantList{u"00001"_s, u"C4"_s})));
    cenik.Edit();
    // The name is worked out from the record being edited; no Post comes before the check.
    F(cenik, u"KodObalu"_s)->SetAsString(u"OB1"_s);
    EXPECT_EQ(F(cenik, u"CaNazevObalu"_s)->AsString(), u"Paleta"_s);
    cenik.Cancel();
}

// The lines of all stock documents: read-only, with the lines' values and
// the document each belongs to.
TEST_P(SklRules, LinesOfAllStockDocuments)
{
    const QStringList h = {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"TypDokladu"_s};
    Insert(u"SKLOPERH.DB"_s, h, {u"SP"_s, u"1"_s, u"SP1"_s, u"N"_s});
    Insert(u"SKLOPERH.DB"_s, h, {u"SV"_s, u"7"_s, u"SV7"_s, u"R"_s});
    const QStringList p = {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s,      u"Mnozstvi"_s,
                           u"JednCena"_s,  u"MnozstviP"_s,  u"JednCenaP"_s, u"PCMnozstvi"_s};
    Insert(u"SKLOPERP.DB"_s, p, {u"SP"_s, u"1"_s, 1, 3.0, 12.5, 0.0, 0.0, 5.0});
    Insert(u"SKLOPERP.DB"_s, p, {u"SP"_s, u"1"_s, 2, 1.0, 0.1, 2.0, 0.7, 0.0});
    Insert(u"SKLOPERP.DB"_s, p, {u"SV"_s, u"7"_s, 3, 2.0, 4.0, 0.0, 0.0, 2.0});
    TFTable& all = m_sklad->taSOAllP;
    // Unlike the price list's own views, this one is not open with the company.
    ASSERT_FALSE(all.Active());
    all.Open();
    EXPECT_EQ(all.RecordCount(), 3);
    const struct {
        int klic;
        const char* doklad;
        double celkem, celkemP, rozdil;
    } lines[] = {{1, "SP1", 37.5, 0.0, 2.0}, {2, "SP1", 0.1, 1.4, -1.0}, {3, "SV7", 8.0, 0.0, 0.0}};
    for (const auto& l : lines) {
        SCOPED_TRACE(l.klic);
        // The lines are found by key alone, with no header chosen first, as the view covers all
        // documents.
        ASSERT_TRUE(all.Locate(u"Klic"_s, l.klic));
        EXPECT_EQ(F(all, u"CaDoklad"_s)->AsString(), QString::fromLatin1(l.doklad));
        EXPECT_DOUBLE_EQ(F(all, u"caCelkem"_s)->AsFloat(), l.celkem);
        EXPECT_DOUBLE_EQ(F(all, u"caCelkemP"_s)->AsFloat(), l.celkemP);
        EXPECT_DOUBLE_EQ(F(all, u"caInvRozdil"_s)->AsFloat(), l.rozdil);
    }
    // That the table refuses is the point, not with which exception.
    EXPECT_ANY_THROW(all.Edit());
    EXPECT_ANY_THROW(all.Append());
    all.Close();
    EXPECT_EQ(CountRows(u"SKLOPERP.DB"_s), 3);
}

namespace {

// The price-list window with its serial-number grid focused or not.
class PriceListWithSerialGrid : public TSkladWindowHooks {
public:
    bool WindowExists(const QString& className) override { return className == u"TfmSCenik"_s; }
    void FocusEditor(const QString&, const QString&) override {}
    // All three conditions must hold, so a question about another window or another control gets
    // false even while the flag is set.
    bool ControlHasFocus(const QString& className, const QString& controlName) override
    {
        return gridFocused && className == u"TfmSCenik"_s && controlName == grid;
    }
    bool gridFocused = false;
    // The grid that counts as focused; the test of the reservations sets another name here.
    QString grid = u"grVyrCis"_s;
};

}  // namespace

// The price list's view of the serial numbers: a new piece belongs to the
// current item and takes the key of SVYRCIS; its designations are split
// under the price list's caption; the registers' rights are asked, and
// nothing changes from the price list's focused grid.
TEST_P(SklRules, PriceListSerialNumbersBelongToTheItemAndAreGuarded)
{
    TFTable& cenik = m_sklad->taCenik;
    TFTable& cenikV = m_sklad->taCenikV;
    // The new piece must take over this item, and the apostrophe in its code has to survive the
    // way to the stored row.
    ASSERT_TRUE(cenik.Locate(u"Sklad;PolozkaSkladu"_s, QVariant(QVariantList{u"00001"_s, u"B'2"_s})));
    PriceListWithSerialGrid window;
    TSkladWindowHooks* previous = SetSkladWindowHooks(&window);
    // Runs one change and accepts only the refusal for a missing right. A record that is still
    // open afterwards is cancelled, so the next step starts from browse mode.
    const auto refusedForRights = [&](const std::function<void()>& change) {
        try {
            change();
            ADD_FAILURE() << "a change without the right";
        } catch (const dataset::ERefused& e) {
            EXPECT_EQ(e.Refusal().Code(), data::kRefusalRightMissing);
        }
        if (cenikV.State() != dataset::TDataSetState::dsBrowse)
            cenikV.Cancel();
    };
    data::CurrentUser->SetRight(data::FirmaAll, data::EntitySklady, false, data::RightFull);
    refusedForRights([&] { cenikV.Append(); });
    data::CurrentUser->SetRight(data::FirmaAll, data::EntitySklady, true, data::RightFull);

    cenikV.Append();
    // The key is given out by Append and is used below to find the stored row.
    const int klic = F(cenikV, u"Klic"_s)->AsInteger();
    EXPECT_GT(klic, 0);
    EXPECT_EQ(F(cenikV, u"Sklad"_s)->AsString(), u"00001"_s);
    EXPECT_EQ(F(cenikV, u"PolozkaSkladu"_s)->AsString(), u"B'2"_s);
    F(cenikV, u"VyrCislo"_s)->SetAsString(u"SN-77"_s);
    F(cenikV, u"DokladP"_s)->SetAsString(u"SP12"_s);
    // The refused designation leaves the rest of the record as it is: the piece can still be
    // posted afterwards, with the DokladP entered before.
    EXPECT_THROW(F(cenikV, u"DokladV"_s)->SetAsString(u"XX77"_s), dataset::EAbort);
    // The same refusal in the list of serial numbers carries that list's own title; the caption
    // follows the table in which the designation was typed.
    EXPECT_EQ(m_discrepancies.titles.value(0), u"Nesrovnalosti - Ceník"_s);
    cenikV.Post();
    EXPECT_EQ(Value(u"SVYRCIS.DB"_s, u"PolozkaSkladu"_s, {u"Klic"_s}, {klic}).toString(), u"B'2"_s);
    EXPECT_EQ(Value(u"SVYRCIS.DB"_s, u"Sklad"_s, {u"Klic"_s}, {klic}).toString(), u"00001"_s);
    EXPECT_EQ(Value(u"SVYRCIS.DB"_s, u"DoklRadaP"_s, {u"Klic"_s}, {klic}).toString(), u"SP"_s);
    EXPECT_EQ(Value(u"SVYRCIS.DB"_s, u"DoklCisloP"_s, {u"Klic"_s}, {klic}).toString(), u"12"_s);
    // The next piece typed in the list of serial numbers gets the next key.
    TFTable& vyrCis = m_sklad->taVyrCis;
    if (!vyrCis.Active())
        vyrCis.Open();
    vyrCis.Append();
    // Both tables write to SVYRCIS, so their keys must come from one sequence. Separate ones could
    // give the same key to two pieces.
    EXPECT_GT(F(vyrCis, u"Klic"_s)->AsInteger(), klic);
    vyrCis.Cancel();

    // From the focused grid nothing changes, silently.
    m_script.shown.clear();
    // From here the window reports its serial number grid as focused, and changes to the rows must
    // stop.
    window.gridFocused = true;
    EXPECT_THROW(cenikV.Edit(), dataset::EAbort);
    EXPECT_THROW(cenikV.Append(), dataset::EAbort);
    EXPECT_THROW(cenikV.Delete(), dataset::EAbort);
    // Only the table's own question before a deletion was shown.
    EXPECT_EQ(m_script.shown, QStringList{u": Smazat záznam?"_s});
    window.gridFocused = false;
    // The same deletion goes through once the grid has lost the focus, and the one stored piece is
    // gone.
    cenikV.Delete();
    SetSkladWindowHooks(previous);
    EXPECT_EQ(CountRows(u"SVYRCIS.DB"_s), 0);
}

// The price list's reservation rows are changed only through their
// documents: from the window's focused grid of reservations nothing is
// added, changed or deleted, silently; the same rows stay open to the
// program.
TEST_P(SklRules, PriceListReservationsChangeOnlyThroughTheirDocuments)
{
    // The reservation is put in by a direct statement, as if its document had written it, and
    // belongs to item B'2, on which the price list is placed next.
    m_shared->exec(db::SqlBuilder::insert(
        m_shared->requireTable(u"SREZERV.DB"_s),
        {u"Klic"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"DoklRada"_s, u"DoklCislo"_s, u"Agenda"_s, u"KlicPol"_s,
         u"Mnozstvi"_s, u"ZaklJednVJedn"_s, u"AditMnozstvi"_s, u"SmerToku"_s, u"Typ"_s},
        {1, u"00001"_s, u"B'2"_s, u"OP"_s, u"0001"_s, u"O"_s, 7, 2.0, 1.0, 2.0, -1, u"R"_s}));
    TFTable& cenik = m_sklad->taCenik;
    TFTable& cenikR = m_sklad->taCenikR;
    ASSERT_TRUE(cenik.Locate(u"Sklad;PolozkaSkladu"_s, QVariant(QVariantList{u"00001"_s, u"B'2"_s})));
    if (!cenikR.Active())
        cenikR.Open();
    cenikR.Refresh();
    // With no row, Edit and Delete would have nothing to act on and the refusals below would prove
    // nothing.
    ASSERT_FALSE(cenikR.IsEmpty());
    PriceListWithSerialGrid window;
    // The price list window is the same as in the test of the serial numbers; only the grid that
    // holds the focus is another one.
    window.grid = u"grRezervace"_s;
    TSkladWindowHooks* previous = SetSkladWindowHooks(&window);

    m_script.shown.clear();
    window.gridFocused = true;
    EXPECT_THROW(cenikR.Edit(), dataset::EAbort);
    EXPECT_THROW(cenikR.Append(), dataset::EAbort);
    EXPECT_THROW(cenikR.Delete(), dataset::EAbort);
    // The refusals must leave the table in browse mode, without a half-started edit or a new
    // record.
    EXPECT_EQ(cenikR.State(), dataset::TDataSetState::dsBrowse);
    EXPECT_EQ(CountRows(u"SREZERV.DB"_s), 1);
    // Nothing but the table's own question before a deletion was shown.
    EXPECT_TRUE(m_script.shown.isEmpty() || m_script.shown == QStringList{u": Smazat záznam?"_s})
        << m_script.shown.join(u'\n').toStdString();

    // Another control of the window, or no window: the program may edit.
    window.gridFocused = false;
    // The same row that was refused a moment ago can be edited, so the rule depends on the focus
    // and not on the row.
    cenikR.Edit();
    EXPECT_EQ(cenikR.State(), dataset::TDataSetState::dsEdit);
    cenikR.Cancel();
    SetSkladWindowHooks(previous);
}
