/*
 * Checks the conversion between CSV texts and dataset fields in both directions, and which fields
 * an import may fill. The fixture holds one appended record with fields of different types; the
 * value cases read a text into a field and compare what is written back. Reading takes more forms
 * than writing gives, so 0.5 comes back as 0,5 and 05.03.2008 as 5.3.2008.
 */
#include "exchange/csv/QCsvValues.h"

#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TMemTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace pelorn::exchange::csv {
namespace {

using namespace Qt::Literals::StringLiterals;
using dataset::TFieldType;

// One record with a field of every type the tables use.
class CsvValues : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_table.AddFieldDef(u"Text"_s, TFieldType::ftString, 20);
        m_table.AddFieldDef(u"Cislo"_s, TFieldType::ftInteger);
        m_table.AddFieldDef(u"Velke"_s, TFieldType::ftLargeint);
        m_table.AddFieldDef(u"Castka"_s, TFieldType::ftFloat);
        m_table.AddFieldDef(u"Mena"_s, TFieldType::ftCurrency);
        m_table.AddFieldDef(u"Ano"_s, TFieldType::ftBoolean);
        m_table.AddFieldDef(u"Datum"_s, TFieldType::ftDate);
        m_table.AddFieldDef(u"Cas"_s, TFieldType::ftTime);
        m_table.AddFieldDef(u"Kdy"_s, TFieldType::ftDateTime);
        m_table.AddFieldDef(u"Pozn"_s, TFieldType::ftMemo);
        m_table.Open();
        // Append leaves the new record open for editing, so the tests can set its fields at once.
        // It is never posted.
        m_table.Append();
    }
    dataset::TField* F(const QString& name) { return m_table.FieldByName(name); }
    dataset::TMemTable m_table;
};

// Text and Exported are equal where a value keeps its form and differ where reading accepts a
// looser one.
struct TValueCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* Name;
    const char* Field;
    QString Text;      // read from the file
    QString Exported;  // written back
};

// Every case gets a fixture object of its own, so no value is left over from the case before.
class CsvValueCases : public CsvValues, public ::testing::WithParamInterface<TValueCase> {};

TEST_P(CsvValueCases, ReadsTheTextAndWritesItsFixedForm)
{
    const TValueCase& c = GetParam();
    dataset::TField* field = F(QString::fromLatin1(c.Field));
    SetFieldFromText(field, c.Text);
    EXPECT_EQ(FieldExportText(field), c.Exported);
}

// Of the Boolean texts here only PRAVDA, in any letter case, gives true; ano, 1 and the empty text
// give false without an error. An empty number or date stays empty and does not become 0. A date
// and time at exactly midnight is written as the date alone, while 0:00:01 keeps its time.
INSTANTIATE_TEST_SUITE_P(
    Types, CsvValueCases,
    ::testing::Values(
        TValueCase{"StringWithBlanks", "Text", u"  Žluť; \"x\"  "_s, u"  Žluť; \"x\"  "_s},
        TValueCase{"EmptyString", "Text", u""_s, u""_s}, TValueCase{"Integer", "Cislo", u"-42"_s, u"-42"_s},
        TValueCase{"EmptyInteger", "Cislo", u""_s, u""_s},
        TValueCase{"LargeInteger", "Velke", u"-1234567890123"_s, u"-1234567890123"_s},
        TValueCase{"DecimalComma", "Castka", u"-1234567,89"_s, u"-1234567,89"_s},
        TValueCase{"DecimalPointRead", "Castka", u"0.5"_s, u"0,5"_s}, TValueCase{"EmptyNumber", "Castka", u""_s, u""_s},
        TValueCase{"Currency", "Mena", u"99999999,99"_s, u"99999999,99"_s},
        TValueCase{"TrueAnyCase", "Ano", u"pRaVdA"_s, u"PRAVDA"_s},
        TValueCase{"AnoIsFalse", "Ano", u"ano"_s, u"NEPRAVDA"_s},
        TValueCase{"OneIsFalse", "Ano", u"1"_s, u"NEPRAVDA"_s}, TValueCase{"EmptyIsFalse", "Ano", u""_s, u"NEPRAVDA"_s},
        TValueCase{"Date", "Datum", u"5.3.2008"_s, u"5.3.2008"_s},
        TValueCase{"DateLeadingZeros", "Datum", u"05.03.2008"_s, u"5.3.2008"_s},
        TValueCase{"EmptyDate", "Datum", u""_s, u""_s}, TValueCase{"Time", "Cas", u"7:05:09"_s, u"7:05:09"_s},
        TValueCase{"DateTimeAtMidnight", "Kdy", u"31.12.2008 0:00:00"_s, u"31.12.2008"_s},
        TValueCase{"DateTimeAfterMidnight", "Kdy", u"31.12.2008 0:00:01"_s, u"31.12.2008 0:00:01"_s},
        TValueCase{"DateTimeAfternoon", "Kdy", u"1.2.2008 13:45:00"_s, u"1.2.2008 13:45:00"_s},
        TValueCase{"MemoLineBreaks", "Pozn", u"a\r\nb"_s, u"a\r\nb"_s}),
    [](const ::testing::TestParamInfo<TValueCase>& info) { return std::string(info.param.Name); });

// A Boolean that was never set exports as empty text, but empty text reads as false, so an unset
// value does not stay unset through an export and import.
TEST_F(CsvValues, EmptyBooleanExportsEmptyAndBadTextsRaiseTheFieldsError)
{
    EXPECT_EQ(FieldExportText(F(u"Ano"_s)), u""_s);
    for (const auto& [field, text] : {std::pair{"Datum", "31.2.2008"}, std::pair{"Cislo", "12,5"},
                                      std::pair{"Castka", "abc"}, std::pair{"Kdy", "zítra"}}) {
        SCOPED_TRACE(field);
        EXPECT_THROW(SetFieldFromText(F(QString::fromLatin1(field)), QString::fromUtf8(text)), dataset::EDatabaseError);
    }
}

// Sets the process's time zone for the life of the object and puts the
// previous one back.
class TimeZoneOfTheStation {
public:
    // TZ belongs to the whole process, so no other thread may work with the environment or local
    // times while the object is made or destroyed.
    explicit TimeZoneOfTheStation(const char* zone)
        : m_had(std::getenv("TZ") != nullptr), m_previous(m_had ? std::getenv("TZ") : "")
    {
        setenv("TZ", zone, 1);
        // Makes the C library take over the changed variable.
        tzset();
    }
    ~TimeZoneOfTheStation()
    {
        // An unset TZ has to be removed again: an empty one would select UTC instead of the
        // system's zone.
        if (m_had)
            setenv("TZ", m_previous.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Declared before m_previous, whose initializer reads it.
    bool m_had;
    // A copy, because setenv may invalidate the pointer that getenv returned.
    std::string m_previous;
};

// A stored date is written as it is, whatever the station's time zone: the
// zone of Samoa skipped 30.12.2011 and has no midnight of that day, nor has
// São Paulo's of 4.11.2018 (its summer time began at midnight).
TEST_F(CsvValues, DatesAndTimesDoNotGoThroughTheStationsTimeZone)
{
    for (const auto& [zone, date] :
         {std::pair{"Pacific/Apia", QDate(2011, 12, 30)}, std::pair{"America/Sao_Paulo", QDate(2018, 11, 4)}}) {
        SCOPED_TRACE(zone);
        // Lives for one pass of the loop, so the zone covers both setting and exporting, and the
        // old one is back before the next pass.
        const TimeZoneOfTheStation station(zone);
        F(u"Datum"_s)->SetValue(date);
        // The expected text is put together from the parts of the date, without any time zone.
        EXPECT_EQ(FieldExportText(F(u"Datum"_s)), u"%1.%2.%3"_s.arg(date.day()).arg(date.month()).arg(date.year()));
        F(u"Cas"_s)->SetValue(QTime(0, 30, 5));
        EXPECT_EQ(FieldExportText(F(u"Cas"_s)), u"0:30:05"_s);
    }
}

TEST(CsvTargets, SystemAndCalculatedFieldsAreNoTargets)
{
    dataset::TMemTable table;
    table.AddFieldDef(u"Nazev"_s, TFieldType::ftString, 10);
    table.AddFieldDef(u"UID"_s, TFieldType::ftInteger);
    table.AddFieldDef(u"Uzivatel"_s, TFieldType::ftInteger);
    table.AddFieldDef(u"Zmeneno"_s, TFieldType::ftDateTime);
    table.Open();
    EXPECT_TRUE(IsImportTarget(table.FieldByName(u"Nazev"_s)));
    // These are plain stored fields like Nazev, so they are refused for their names.
    for (const char* name : {"UID", "Uzivatel", "Zmeneno"})
        EXPECT_FALSE(IsImportTarget(table.FieldByName(QString::fromLatin1(name)))) << name;
    // Null counts as no target, so a column without a field needs no check of its own.
    EXPECT_FALSE(IsImportTarget(nullptr));
}

}  // namespace
}  // namespace pelorn::exchange::csv
