// The office module's frame: the registers of vehicles and routes, their
// checks and "is it used?" tests, the number entry of its tables and the
// code lists, on both engines.
#include "office/data/OfficeTestSupport.h"

#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"

#include <gtest/gtest.h>

namespace pelorn::office::test {
namespace {

using dataset::TField;
using namespace Qt::Literals::StringLiterals;

class OfficeFrame : public OfficeTest {};
PELORN_DATA_BOTH_ENGINES(OfficeFrame);

// The refusal a delete raised; empty when it went.
dataset::TRefusal DeleteRefusal(TFTable& t)
{
    try {
        t.Delete();
    } catch (const dataset::ERefused& e) {
        return e.Refusal();
    }
    return {};
}

// A vehicle with a trip is kept, with the message naming the vehicle log;
// without trips it goes. Codes holding quotes are found and checked as typed.
TEST_P(OfficeFrame, VehicleWithTripsIsKeptAndWithoutThemGoes)
{
    for (const QString& code : {u"AU1"_s, u"A\"1"_s, u"A'1"_s}) {
        SCOPED_TRACE(code.toStdString());
        TFTable& vehicles = K().taAuta;
        if (!vehicles.Locate(u"Vozidlo"_s, code)) {
            vehicles.Append();
            vehicles.FieldByName(u"Vozidlo"_s)->SetValue(code);
            vehicles.Post();
        }
        AddTrip(code, QDate(2008, 3, 1), 10);
        ASSERT_TRUE(vehicles.Locate(u"Vozidlo"_s, code));
        const dataset::TRefusal refused = DeleteRefusal(vehicles);
        EXPECT_EQ(refused.Code(), TdmK::kRefusalUsed);
        EXPECT_EQ(refused.Message(), u"Nelze smazat položku, protože existují záznamy v souboru Kniha jízd"_s);
        EXPECT_EQ(CountRows(u"KAUTA.DB"_s, u"\"Vozidlo\" = ?"_s, {code}), 1);

        ASSERT_TRUE(vehicles.Locate(u"Vozidlo"_s, code));
        ASSERT_TRUE(K().taJizdy.Locate(u"Vozidlo"_s, code));
        K().taJizdy.Delete();
        ASSERT_TRUE(vehicles.Locate(u"Vozidlo"_s, code));
        EXPECT_FALSE(DeleteRefusal(vehicles));
        EXPECT_EQ(CountRows(u"KAUTA.DB"_s, u"\"Vozidlo\" = ?"_s, {code}), 0);
    }
}

// The checks of a vehicle: an unknown driver is an error that stops the
// post; a category outside M, O, N, Z only warns, and not while errors
// stand; a typed category is stored upper-cased, empty numbers as 0 and an
// empty boolean as False.
TEST_P(OfficeFrame, VehicleChecksAndEntry)
{
    TRecordedDiscrepancies lists;
    TFTable& t = K().taAuta;
    t.Append();
    t.FieldByName(u"Vozidlo"_s)->SetValue(u"AU3"_s);
    t.FieldByName(u"Ridic"_s)->SetValue(u"NIKDO"_s);
    t.FieldByName(u"Kategorie"_s)->SetText(u"x"_s);
    t.FieldByName(u"Soukrome"_s)->Clear();
    EXPECT_THROW(t.Post(), dataset::EAbort);
    ASSERT_EQ(lists.Errors.size(), 1);
    EXPECT_EQ(lists.Errors.at(0),
              u"V adresáři firem nebo osob neexistuje řidič NIKDO. Vyberte řidiče z adresáře firem."_s);
    EXPECT_TRUE(lists.Warnings.isEmpty()) << "no warning is looked for while an error stands";
    EXPECT_EQ(lists.Titles.value(0), u"Nesrovnalosti - Vozidla"_s);
    EXPECT_EQ(CountRows(u"KAUTA.DB"_s, u"\"Vozidlo\" = ?"_s, {u"AU3"_s}), 0);

    t.FieldByName(u"Ridic"_s)->SetValue(u"NOVAK"_s);
    t.Post();
    ASSERT_EQ(lists.Warnings.size(), 1);
    EXPECT_EQ(lists.Warnings.at(0),
              u"Kategorie vozidla jsou M motocykl, O osobní, N nákladní, Z zvláštní. Změňte kategorii "_s);
    EXPECT_EQ(Stored(u"KAUTA.DB"_s, u"Vozidlo"_s, u"AU3"_s, u"Kategorie"_s).toString(), u"X"_s);
    EXPECT_EQ(Stored(u"KAUTA.DB"_s, u"Vozidlo"_s, u"AU3"_s, u"Napravy"_s).toInt(), 2) << "a new vehicle's axles";
    EXPECT_EQ(Stored(u"KAUTA.DB"_s, u"Vozidlo"_s, u"AU3"_s, u"Soukrome"_s).toBool(), false);
    for (const QString& zero : {u"PocStavKm"_s, u"Sazba"_s, u"ObjemNadrze"_s}) {
        const QVariant v = Stored(u"KAUTA.DB"_s, u"Vozidlo"_s, u"AU3"_s, zero);
        EXPECT_FALSE(v.isNull()) << zero.toStdString();
        EXPECT_EQ(v.toDouble(), 0.0) << zero.toStdString();
    }

    ASSERT_TRUE(t.Locate(u"Vozidlo"_s, u"AU3"_s));
    t.Edit();
    t.FieldByName(u"Kategorie"_s)->SetText(u"o"_s);
    t.Post();
    EXPECT_EQ(Stored(u"KAUTA.DB"_s, u"Vozidlo"_s, u"AU3"_s, u"Kategorie"_s).toString(), u"O"_s);
}

// Numbers typed into the module's fields: rounded to two places, with a
// decimal comma or point; empty text stores Null, which the post turns
// into 0; an integer field holds the integer.
TEST_P(OfficeFrame, TypedNumbersAreRoundedToTwoPlaces)
{
    struct Case {
        const char* field;
        const char* text;
        QVariant stored;
    };
    const Case cases[] = {
        {"Sazba", "12,3456", 12.35},   {"Sazba", "12.344", 12.34},   {"Sazba", "", QVariant()},
        {"PocStavKm", "1500,4", 1500}, {"PrumSpotreba", "7,5", 7.5},
    };
    TFTable& t = K().taAuta;
    ASSERT_TRUE(t.Locate(u"Vozidlo"_s, u"AU2"_s));
    t.Edit();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- '" + c.text + "'");
        TField* f = t.FieldByName(QString::fromLatin1(c.field));
        f->SetText(QString::fromUtf8(c.text));
        if (c.stored.isNull())
            EXPECT_TRUE(f->IsNull());
        else
            EXPECT_DOUBLE_EQ(f->AsFloat(), c.stored.toDouble());
    }
    t.Post();
    EXPECT_EQ(Stored(u"KAUTA.DB"_s, u"Vozidlo"_s, u"AU2"_s, u"Sazba"_s).toDouble(), 0.0);
    EXPECT_FALSE(Stored(u"KAUTA.DB"_s, u"Vozidlo"_s, u"AU2"_s, u"Sazba"_s).isNull());
}

// A route needs its code; one that trips use deletes all the same.
TEST_P(OfficeFrame, RouteNeedsItsCodeAndDeletesWhenUsed)
{
    TRecordedDiscrepancies lists;
    TFTable& routes = K().taCesty;
    routes.Append();
    routes.FieldByName(u"Vzdalenost"_s)->SetValue(12.0);
    EXPECT_THROW(routes.Post(), dataset::EAbort);
    EXPECT_EQ(lists.Errors, QStringList{u"Není zadaní zkratka opakované cesty. Zadejte zkratku opakované cesty"_s});
    routes.Cancel();
    EXPECT_EQ(CountRows(u"KCESTY.DB"_s), 1);

    BeginTrip(u"AU1"_s);
    K().taJizdy.FieldByName(u"Cesta"_s)->SetValue(u"R40"_s);
    K().taJizdy.Post();
    ASSERT_TRUE(routes.Locate(u"Cesta"_s, u"R40"_s));
    routes.Delete();
    EXPECT_EQ(CountRows(u"KCESTY.DB"_s), 0);
    EXPECT_EQ(CountRows(u"KJIZDY.DB"_s), 1) << "the trip keeps the texts it copied";
}

// The code lists: the category's four lines and the index of the current
// value; an empty value finds none; the mail directions.
TEST_P(OfficeFrame, CodeLists)
{
    TFTable& t = K().taAuta;
    ASSERT_TRUE(t.Locate(u"Vozidlo"_s, u"AU1"_s));
    t.Edit();
    struct Case {
        const char* value;
        int index;
    };
    for (const Case c : {Case{"Z", 3}, Case{"M", 0}, Case{"", -1}, Case{"Q", -1}}) {
        SCOPED_TRACE(c.value);
        t.FieldByName(u"Kategorie"_s)->SetValue(QString::fromLatin1(c.value));
        QStringList items;
        int index = 99;
        EXPECT_TRUE(K().FillFieldCodeList(t.FieldByName(u"Kategorie"_s), items, index));
        EXPECT_EQ(items, (QStringList{u"M ... Motocykl"_s, u"O ... Osobní vozidlo"_s, u"N ... Nákladní vozidlo"_s,
                                      u"Z ... Zvláštní vozidlo"_s}));
        EXPECT_EQ(index, c.index);
    }
    t.Cancel();
    QStringList items;
    int index = 0;
    EXPECT_TRUE(K().FillFieldCodeList(K().taTypyPos.FieldByName(u"DruhPosty"_s), items, index));
    EXPECT_EQ(items, (QStringList{u"P ... Přijatá"_s, u"O ... Odeslaná"_s, u"N ... Neurčeno"_s}));
    EXPECT_FALSE(K().FillFieldCodeList(t.FieldByName(u"Nazev"_s), items, index));
    EXPECT_TRUE(items.isEmpty());
    EXPECT_EQ(index, -1);
}

// Each office table needs the rights of its agenda: without them nothing is
// begun, with the refusal of the missing right.
TEST_P(OfficeFrame, EveryTableNeedsItsAgendasRight)
{
    struct Case {
        TFTable TdmK::*table;
        int entity;
    };
    const Case cases[] = {
        {&TdmK::taAuta, data::EntityVozidla},       {&TdmK::taCesty, data::EntityOpakovaneCesty},
        {&TdmK::taTypySP, data::EntityTypySpotreb}, {&TdmK::taTypyPos, data::EntityTypyPosty},
        {&TdmK::taZasilky, data::EntityZasilky},    {&TdmK::taSpotreby, data::EntitySpotreby},
        {&TdmK::taTskp, data::EntityTiskopisy},
    };
    for (const Case& c : cases) {
        TFTable& t = K().*c.table;
        SCOPED_TRACE(t.TableName().toStdString());
        data::CurrentUser->SetRight(data::FirmaAll, c.entity, false, data::RightFull);
        try {
            t.Append();
            ADD_FAILURE() << "begun without the right";
            t.Cancel();
        } catch (const dataset::ERefused& e) {
            EXPECT_EQ(e.Refusal().Code(), data::kRefusalRightMissing);
            EXPECT_EQ(e.Refusal().Message(), data::TBoUser::RefusalText(data::RightAppend, c.entity));
        }
        data::CurrentUser->SetRight(data::FirmaAll, c.entity, true, data::RightFull);
    }
}

}  // namespace
}  // namespace pelorn::office::test
