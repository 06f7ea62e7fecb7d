// The company's table of official forms: the names of the form codes, the
// captions, the values handed to the external program, and the locate and
// delete of a form with its memo texts on both engines.
#include "office/data/OfficeTestSupport.h"

#include "forms-official/data/QTskpCodes.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"

#include <gtest/gtest.h>

namespace pelorn::office::test {
namespace {

using namespace forms_official;
using namespace Qt::Literals::StringLiterals;

// Checks first the plain functions that build captions and exchange values, with tables of cases
// and no database, and then the stored forms on both engines. The database tests insert forms and
// memo texts directly, refresh the module's open table and then call LocateTskp or DeleteTskp. A
// form points to its texts by two keys, and the row counts of both tables show what a delete took
// away. The refusing trigger comes last in its test, because the deletes before it have to
// succeed.
TEST(TskpCodes, NamesAndCaptions)
{
    struct Case {
        int code;
        const char* sys;
        const char* usr;
        const char* caption;
    };
    // A caption is the name of the code, then ", " with the system note, then " - " with the
    // user's note, and an empty note brings no separator. The code 9999 has no name, yet a user's
    // note still keeps its dash: " - opravné". Different codes may share one name, as 9704, 9804
    // and 9904 do.
    const Case cases[] = {
        {14, "2008", "", "Přiznání k DPH vz. 9, 2008"},
        {14, "2008", "opravné", "Přiznání k DPH vz. 9, 2008 - opravné"},
        {9999, "", "opravné", " - opravné"},
        {9999, "", "", ""},
        {9704, "", "", "Přiznání k DPH vz. 8"},
        {9804, "", "", "Přiznání k DPH vz. 8"},
        {9904, "", "", "Přiznání k DPH vz. 8"},
        {3514, "", "", "Příloha k přiznání k dani darovací vz. 5"},
        {1, "", "", "Přiznání k DPFO A vz. 4"},
        {33, "", "", "Výpočet daně z příjmů FO ze závislé činnosti vz. 6"},
        {0, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The cases hold accented text in narrow literals, so both sides have to be read as UTF-8.
        EXPECT_EQ(TskpCaption(c.code, QString::fromUtf8(c.sys), QString::fromUtf8(c.usr)),
                  QString::fromUtf8(c.caption));
    }
    // The last two arguments are optional: left empty they add nothing, otherwise they follow as
    // ", A" and " - B".
    EXPECT_EQ(TskpDefinitionCaption(u"Přiznání"_s, u"2008"_s, {}, {}), u"Přiznání, 2008"_s);
    EXPECT_EQ(TskpDefinitionCaption(u"Přiznání"_s, u"2008"_s, u"A"_s, u"B"_s), u"Přiznání, 2008, A - B"_s);
}

TEST(TskpCodes, ExchangeValuesAndSeparators)
{
    struct Case {
        const char* text;
        TExchangeValueKind kind;
        const char* quoted;
    };
    // The kind decides the conversion, not the look of the text: dots become slashes only in a
    // date and a comma becomes a point only in a number, while "s.r.o." stays as it is. Quotes
    // inside a text are doubled, and an empty text gives nothing at all, not even a pair of
    // quotes.
    const Case cases[] = {
        {"31.12.2008", TExchangeValueKind::Date, "\"31/12/2008\""},
        {"1234,50", TExchangeValueKind::Number, "\"1234.50\""},
        {"1234.50", TExchangeValueKind::Number, "\"1234.50\""},
        {"s.r.o.", TExchangeValueKind::Text, "\"s.r.o.\""},
        {"Auto \"A\", 1.5 t", TExchangeValueKind::Text, "\"Auto \"\"A\"\", 1.5 t\""},
        {"", TExchangeValueKind::Text, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(QuoteExchangeValue(QString::fromUtf8(c.text), c.kind), QString::fromUtf8(c.quoted));
    }
    // With both signs present the point is the decimal one, the comma in 1,234.5 being a thousands
    // separator. A number without either sign gives an empty result; QString() equals any empty
    // string here, null or not.
    EXPECT_EQ(TskpDecimalSeparator(u"1,234.5"_s), u"."_s);
    EXPECT_EQ(TskpDecimalSeparator(u"1234,5"_s), u","_s);
    EXPECT_EQ(TskpDecimalSeparator(u"1234"_s), QString());
    EXPECT_EQ(TskpFieldMaxLength(), 300);
}

class OfficialFormsTable : public OfficeTest {
protected:
    // The two keys are variants so that a form can be stored without a text: an empty variant
    // leaves the field null. A form with kTskpDefinitionCode gets no system note; other forms get
    // "2008", which their caption then shows.
    void AddForm(int klic, int tskp, const QVariant& poznKlic, const QVariant& poznamkaKlic,
                 const QString& caption = {}, const QString& period = {})
    {
        Insert(u"KTSKP.DB"_s,
               {u"Klic"_s, u"Tskp"_s, u"SysPozn"_s, u"PoznKlic"_s, u"PoznamkaKlic"_s, u"Caption"_s, u"Period"_s},
               {klic, tskp, tskp == kTskpDefinitionCode ? QVariant() : QVariant(u"2008"_s), poznKlic, poznamkaKlic,
                caption, period});
    }
    // The text belongs to a form only through a matching key in PoznKlic or PoznamkaKlic; nothing
    // here checks that such a form exists.
    void AddMemo(int klic) { Insert(u"LMEMO.DB"_s, {u"Klic"_s, u"Poznamka"_s}, {klic, u"Text %1"_s.arg(klic)}); }
    // Rows of the forms and the memo texts.
    QVariantList Rows() { return {CountRows(u"KTSKP.DB"_s), CountRows(u"LMEMO.DB"_s)}; }
};
PELORN_DATA_BOTH_ENGINES(OfficialFormsTable);

// The locate by key, the caption of the row, and a key that is not there
// leaving the table where it was.
TEST_P(OfficialFormsTable, LocateAndCaption)
{
    AddForm(1, 14, {}, {});
    AddForm(2, -1, {}, {}, u"Přiznání"_s, u"2008"_s);
    // The rows were inserted past the open table, so it has to be read again before a locate can
    // find them.
    K().taTskp.Refresh();
    ASSERT_TRUE(K().LocateTskp(2));
    // This caption matches the Caption and Period stored with the form, whereas form 1 below gets
    // the name of its code 14 and the system note.
    EXPECT_EQ(K().taTskp.FieldByName(u"CaTskpCaption"_s)->AsString(), u"Přiznání, 2008"_s);
    ASSERT_TRUE(K().LocateTskp(1));
    EXPECT_EQ(K().taTskp.FieldByName(u"CaTskpCaption"_s)->AsString(), u"Přiznání k DPH vz. 9, 2008"_s);
    EXPECT_FALSE(K().LocateTskp(77));
    EXPECT_EQ(K().taTskp.FieldByName(u"Klic"_s)->AsInteger(), 1);
}

// A form goes with its two memo texts; a text already missing does not keep
// it (the message follows); the engine refusing a text's delete keeps every row.
TEST_P(OfficialFormsTable, DeleteWithItsMemoTexts)
{
    // Form 1 has both texts, form 2 points to 22, which is never stored, and form 3 has a single
    // text. Text 99 belongs to no form and has to outlive every delete.
    AddForm(1, 14, 11, 12);
    AddMemo(11);
    AddMemo(12);
    AddForm(2, 14, 21, 22);
    AddMemo(21);
    AddForm(3, 14, 31, {});
    AddMemo(31);
    AddMemo(99);
    K().taTskp.Refresh();

    EXPECT_TRUE(K().DeleteTskp(1));
    // Of three forms and five texts, form 1 took texts 11 and 12 with it, leaving two forms and
    // the texts 21, 31 and 99.
    EXPECT_EQ(Rows(), QVariantList({2, 3}));
    // A key that is already gone gives false and does not throw.
    EXPECT_FALSE(K().DeleteTskp(1));

    // Emptied so that the count below covers only the boxes of this one delete.
    m_boxes.texts.clear();
    EXPECT_TRUE(K().DeleteTskp(2));
    EXPECT_EQ(Rows(), QVariantList({1, 2}));
    // The size is asserted first, because reading the first text of an empty list would break the
    // run.
    ASSERT_EQ(m_boxes.texts.size(), 1);
    EXPECT_TRUE(m_boxes.texts.at(0).startsWith(u"Systémová chyba: mazání textu.\nKlíč "_s))
        << m_boxes.texts.at(0).toStdString();

    const QString memo = m_shared->requireTable(u"LMEMO.DB"_s);
    // From here on every delete of a memo text is refused, so deleting form 3 has to fail on text
    // 31.
    if (Server()) {
        m_shared->exec(
            u"create function pelorn_refuse() returns trigger language plpgsql as "
            u"$$ begin raise exception 'odmítnuto'; end $$"_s);
        m_shared->exec(
            u"create trigger refuse_memo before delete on %1 for each row execute function "
            u"pelorn_refuse()"_s.arg(db::quoteIdentifier(memo)));
    } else {
        m_shared->exec(
            u"create trigger refuse_memo before delete on %1 begin select raise(abort, 'odmítnuto'); "
            u"end"_s.arg(db::quoteIdentifier(memo)));
    }
    // The engine's error reaches the caller as an exception, unlike a missing text, which only
    // brings up a message. Form 3 and the texts 31 and 99 remain, so the counts equal those after
    // the previous delete.
    EXPECT_ANY_THROW(K().DeleteTskp(3));
    EXPECT_EQ(Rows(), QVariantList({1, 2}));
    // The exception must not leave the delete's transaction open.
    EXPECT_EQ(m_shared->transactionDepth(), 0);
}

}  // namespace
}  // namespace pelorn::office::test
