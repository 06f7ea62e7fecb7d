// The receiving side of a transfer line: what the receiving item, its unit,
// its type and the receipt's movement type fill in, under both stock
// methods, and that a line which is no transfer is left alone.
#include "warehouse/data/StockTestSupport.h"

#include "data/DataModUtils.h"
#include "foundation/FMsgBoxes.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"

#include <gtest/gtest.h>

using namespace pelorn;
using namespace pelorn::warehouse;
using namespace Qt::Literals::StringLiterals;

namespace {

using test::RecordingDiscrepancies;
using test::ScriptedBoxes;

// The stock company with a transfer series "PRE", the transfer movement
// types of goods and material, Z1 of warehouse 00002 with a stock price of
// 5 and account 132000, and material "M5" of 00002 without a stock price.
class SklOperTransferLines : public test::StockTest {
protected:
    void SetUp() override
    {
        StockTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_previousBoxes = SetMsgBoxHandler(&m_boxes);
        m_previousView = data::SetErrorWarningListView(&m_discrepancies);
        Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s, u"Agenda"_s, u"TypDokladu"_s},
               {u"PRE"_s, u"Převodky"_s, u"1"_s, u"SO"_s, u"S"_s});
        for (const char* code : {"SPZ", "SVZ", "SPM", "SVM"})
            Insert(u"STYPPOH.DB"_s, {u"TypPohybu"_s, u"Nazev"_s, u"PocStav"_s, u"Prijem"_s, u"Prevod"_s, u"Ucet"_s},
                   {QString::fromLatin1(code), u"Převod "_s + QString::fromLatin1(code), false, code[1] == 'P', true,
                    u"131000"_s});
        m_shared->exec(
            db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s), {u"Nazev"_s, u"SkladovaCena"_s, u"Ucet"_s},
                                   {u"Hřebík v materiálu"_s, 5.0, u"132000"_s},
                                   db::SqlBuilder::equals({u"Sklad"_s, u"PolozkaSkladu"_s}, {u"00002"_s, u"Z1"_s})));
        Insert(u"SCENIK.DB"_s,
               {u"Sklad"_s, u"PolozkaSkladu"_s, u"TypPolozky"_s, u"Nazev"_s, u"Jednotka"_s, u"SkladovaCena"_s,
                u"Ucet"_s, u"GenerovatPohyb"_s},
               {u"00002"_s, u"M5"_s, u"M"_s, u"Drát"_s, u"m"_s, 0.0, u"112000"_s, true});
        ledger::TdmL::SetSelectDoklRadaHandler(
            [](const QString&, const QStringList&, const QStringList&, QString& rada) {
                rada = u"PRE"_s;
                return true;
            });
        for (TFTable* t : {&m_sklad->taSklOperH, &m_sklad->taSklOperP, &m_sklad->taPohyby}) {
            t->SetConfirmUsrPost(false);
            t->SetConfirmUsrDelete(false);
            if (!t->Active())
                m_sklad->OpenTable(*t);
        }
    }
    void TearDown() override
    {
        ledger::TdmL::SetSelectDoklRadaHandler({});
        if (m_previousView || m_previousBoxes) {
            data::SetErrorWarningListView(m_previousView);
            SetMsgBoxHandler(m_previousBoxes);
        }
        StockTest::TearDown();
    }
    // A stored transfer document out of 00001 and a new line of Z1 on it,
    // priced 100, receiving into 00002.
    TFTable& NewTransferLine()
    {
        TFTable& h = m_sklad->taSklOperH;
        h.Append();
        h.FieldByName(u"KdyUskutUP"_s)->SetValue(D(5));
        h.FieldByName(u"Sklad"_s)->SetValue(u"00001"_s);
        h.Post();
        TFTable& p = m_sklad->taSklOperP;
        p.Append();
        p.FieldByName(u"Sklad"_s)->SetValue(u"00001"_s);
        p.FieldByName(u"PolozkaSkladu"_s)->SetValue(u"Z1"_s);
        p.FieldByName(u"JednCena"_s)->SetAsFloat(100);
        p.FieldByName(u"SkladP"_s)->SetValue(u"00002"_s);
        return p;
    }
    static QString Text(TFTable& p, const char* name) { return p.FieldByName(QString::fromLatin1(name))->AsString(); }
    static double Num(TFTable& p, const char* name) { return p.FieldByName(QString::fromLatin1(name))->AsFloat(); }

    ScriptedBoxes m_boxes;
    RecordingDiscrepancies m_discrepancies;
    TMsgBoxHandler* m_previousBoxes = nullptr;
    data::TErrorWarningListView* m_previousView = nullptr;
};
PELORN_DATA_BOTH_ENGINES(SklOperTransferLines);

// The receiving item fills text, price (the stock price, else the issuing
// price), unit, type, movement type and its name, and under stock method A
// the item's account; the unit sets factor and price and comes back to the
// same price; a newly chosen item starts from factor 1.
TEST_P(SklOperTransferLines, ReceivingSideFollowsTheItemItsUnitAndType)
{
    for (const bool methodA : {true, false}) {
        SCOPED_TRACE(methodA ? "method A" : "method B");
        SetVariant(methodA ? test::TFirmaVariant::DoubleEntryA : test::TFirmaVariant::DoubleEntryB);
        TFTable& p = NewTransferLine();
        ASSERT_TRUE(p.FieldByName(u"Prevod"_s)->AsBoolean()) << Text(p, "Pohyb").toStdString();
        p.FieldByName(u"PolozkaSkladuP"_s)->SetValue(u"Z1"_s);
        EXPECT_EQ(Text(p, "TextP"), u"Hřebík v materiálu"_s);
        EXPECT_DOUBLE_EQ(Num(p, "JednCenaP"), 5);
        EXPECT_EQ(Text(p, "JednotkaP"), u"ks"_s);
        EXPECT_DOUBLE_EQ(Num(p, "ZaklJednVJednP"), 1);
        EXPECT_EQ(Text(p, "TypPolozkyP"), u"Z"_s);
        EXPECT_EQ(Text(p, "PohybP"), u"SPZ"_s);
        EXPECT_EQ(Text(p, "NazevPohybuP"), u"Převod SPZ"_s);
        EXPECT_EQ(Text(p, "UcetMDP"), methodA ? u"132000"_s : QString());

        const struct {
            const char* unit;
            double factor, price;
        } units[] = {{"bal", 12, 60}, {"ks", 1, 5}, {"bal", 12, 60}};
        for (const auto& u : units) {
            SCOPED_TRACE(u.unit);
            p.FieldByName(u"JednotkaP"_s)->SetValue(QString::fromLatin1(u.unit));
            EXPECT_DOUBLE_EQ(Num(p, "ZaklJednVJednP"), u.factor);
            EXPECT_DOUBLE_EQ(Num(p, "JednCenaP"), u.price);
        }
        // Material without a stock price, chosen while the box of 12 stands:
        // the issuing price per its own base unit.
        p.FieldByName(u"PolozkaSkladuP"_s)->SetValue(u"M5"_s);
        EXPECT_EQ(Text(p, "TextP"), u"Drát"_s);
        EXPECT_DOUBLE_EQ(Num(p, "JednCenaP"), 100);
        EXPECT_DOUBLE_EQ(Num(p, "ZaklJednVJednP"), 1);
        EXPECT_EQ(Text(p, "JednotkaP"), u"m"_s);
        EXPECT_EQ(Text(p, "PohybP"), u"SPM"_s);
        EXPECT_EQ(Text(p, "NazevPohybuP"), u"Převod SPM"_s);
        EXPECT_EQ(Text(p, "UcetMDP"), methodA ? u"112000"_s : QString());
        // An item that is not in the receiving price list changes nothing.
        p.FieldByName(u"PolozkaSkladuP"_s)->SetValue(u"NIC"_s);
        EXPECT_EQ(Text(p, "TextP"), u"Drát"_s);
        EXPECT_DOUBLE_EQ(Num(p, "JednCenaP"), 100);
        EXPECT_EQ(Text(p, "JednotkaP"), u"m"_s);
        p.Cancel();
        m_sklad->taSklOperH.Cancel();
    }
}

// On a line that is not a transfer none of the receiving rules changes anything.
TEST_P(SklOperTransferLines, LineThatIsNoTransferIsLeftAlone)
{
    SetVariant(test::TFirmaVariant::DoubleEntryA);
    TFTable& p = NewTransferLine();
    p.FieldByName(u"Prevod"_s)->SetAsBoolean(false);
    const QStringList filled = {u"TextP"_s,  u"JednCenaP"_s,    u"ZaklJednVJednP"_s,
                                u"PohybP"_s, u"NazevPohybuP"_s, u"UcetMDP"_s};
    QVariantList before;
    for (const QString& name : filled)
        before << p.FieldByName(name)->Value();
    p.FieldByName(u"PolozkaSkladuP"_s)->SetValue(u"Z1"_s);
    p.FieldByName(u"JednotkaP"_s)->SetValue(u"bal"_s);
    p.FieldByName(u"TypPolozkyP"_s)->SetValue(u"M"_s);
    for (qsizetype i = 0; i < filled.size(); ++i)
        EXPECT_EQ(p.FieldByName(filled.at(i))->Value(), before.at(i)) << filled.at(i).toStdString();
    p.FieldByName(u"PohybP"_s)->SetValue(u"SPZ"_s);
    EXPECT_EQ(p.FieldByName(u"NazevPohybuP"_s)->Value(), before.at(4));
    p.Cancel();
}

}  // namespace
