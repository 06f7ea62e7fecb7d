#include "exchange/csv/QCsvValues.h"

#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TMemTable.h"

#include <gtest/gtest.h>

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
        m_table.Append();
    }
    dataset::TField* F(const QString& name) { return m_table.FieldByName(name); }
    dataset::TMemTable m_table;
};

struct TValueCase {
    const char* Name;
    const char* Field;
    QString Text;      // read from the file
    QString Exported;  // written back
};

class CsvValueCases : public CsvValues, public ::testing::WithParamInterface<TValueCase> {};

TEST_P(CsvValueCases, ReadsTheTextAndWritesItsFixedForm)
{
    const TValueCase& c = GetParam();
    dataset::TField* field = F(QString::fromLatin1(c.Field));
    SetFieldFromText(field, c.Text);
    EXPECT_EQ(FieldExportText(field), c.Exported);
}

INSTANTIATE_TEST_SUITE_P(
    Types, CsvValueCases,
    ::testing::Values(
        TValueCase{"StringWithBlanks", "Text", u"  Žluť; \"x\"  "_s, u"  Žluť; \"x\"  "_s},
        TValueCase{"EmptyString", "Text", u""_s, u""_s},
        TValueCase{"Integer", "Cislo", u"-42"_s, u"-42"_s},
        TValueCase{"EmptyInteger", "Cislo", u""_s, u""_s},
        TValueCase{"LargeInteger", "Velke", u"-1234567890123"_s, u"-1234567890123"_s},
        TValueCase{"DecimalComma", "Castka", u"-1234567,89"_s, u"-1234567,89"_s},
        TValueCase{"DecimalPointRead", "Castka", u"0.5"_s, u"0,5"_s},
        TValueCase{"EmptyNumber", "Castka", u""_s, u""_s},
        TValueCase{"Currency", "Mena", u"99999999,99"_s, u"99999999,99"_s},
        TValueCase{"TrueAnyCase", "Ano", u"pRaVdA"_s, u"PRAVDA"_s},
        TValueCase{"AnoIsFalse", "Ano", u"ano"_s, u"NEPRAVDA"_s},
        TValueCase{"OneIsFalse", "Ano", u"1"_s, u"NEPRAVDA"_s},
        TValueCase{"EmptyIsFalse", "Ano", u""_s, u"NEPRAVDA"_s},
        TValueCase{"Date", "Datum", u"5.3.2008"_s, u"5.3.2008"_s},
        TValueCase{"DateLeadingZeros", "Datum", u"05.03.2008"_s, u"5.3.2008"_s},
        TValueCase{"EmptyDate", "Datum", u""_s, u""_s},
        TValueCase{"Time", "Cas", u"7:05:09"_s, u"7:05:09"_s},
        TValueCase{"DateTimeAtMidnight", "Kdy", u"31.12.2008 0:00:00"_s, u"31.12.2008"_s},
        TValueCase{"DateTimeAfterMidnight", "Kdy", u"31.12.2008 0:00:01"_s, u"31.12.2008 0:00:01"_s},
        TValueCase{"DateTimeAfternoon", "Kdy", u"1.2.2008 13:45:00"_s, u"1.2.2008 13:45:00"_s},
        TValueCase{"MemoLineBreaks", "Pozn", u"a\r\nb"_s, u"a\r\nb"_s}),
    [](const ::testing::TestParamInfo<TValueCase>& info) { return std::string(info.param.Name); });

TEST_F(CsvValues, EmptyBooleanExportsEmptyAndBadTextsRaiseTheFieldsError)
{
    EXPECT_EQ(FieldExportText(F(u"Ano"_s)), u""_s);
    for (const auto& [field, text] : {std::pair{"Datum", "31.2.2008"}, std::pair{"Cislo", "12,5"},
                                      std::pair{"Castka", "abc"}, std::pair{"Kdy", "zítra"}}) {
        SCOPED_TRACE(field);
        EXPECT_THROW(SetFieldFromText(F(QString::fromLatin1(field)), QString::fromUtf8(text)),
                     dataset::EDatabaseError);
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
    for (const char* name : {"UID", "Uzivatel", "Zmeneno"})
        EXPECT_FALSE(IsImportTarget(table.FieldByName(QString::fromLatin1(name)))) << name;
    EXPECT_FALSE(IsImportTarget(nullptr));
}

}  // namespace
}  // namespace pelorn::exchange::csv
