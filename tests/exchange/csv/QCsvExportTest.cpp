/*
 * Exercises the CSV export by writing a small in-memory table to temporary files and checking
 * either the bytes on disk or what a reader rebuilds from them. Define and Fill build the
 * four-record table that most tests share. The parameterised test sends it through ExportCsvRows,
 * then ReadBack into a fresh table, and compares field by field before exporting again. The
 * remaining tests pin exact header and data lines, the refusal messages, and what is left on disk
 * when an export fails or is stopped. Expected counts, record numbers and sizes depend on Fill's
 * rows, so a changed row means revisiting them.
 */
#include "exchange/csv/QCsvExport.h"

#include "exchange/csv/QCsvLines.h"
#include "exchange/csv/QCsvValues.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TMemTable.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelorn::exchange::csv {
namespace {

using namespace Qt::Literals::StringLiterals;
using dataset::TFieldType;

// A file that cannot be opened gives the same empty array as an empty file, so a caller that cares
// must check existence separately.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A table of every field type; Fill gives it awkward values.
void Define(dataset::TMemTable& table)
{
    table.AddFieldDef(u"Kod"_s, TFieldType::ftInteger);
    table.AddFieldDef(u"Nazev"_s, TFieldType::ftString, 60);
    table.AddFieldDef(u"Castka"_s, TFieldType::ftFloat);
    table.AddFieldDef(u"Ano"_s, TFieldType::ftBoolean);
    table.AddFieldDef(u"Datum"_s, TFieldType::ftDate);
    table.AddFieldDef(u"Kdy"_s, TFieldType::ftDateTime);
    table.AddFieldDef(u"Pozn"_s, TFieldType::ftMemo);
    table.Open();
    // The label holds both a semicolon and quotes, so the header line itself needs wrapping and
    // doubling. ReadBack matches columns by this label, so source and copy must both get it.
    table.FieldByName(u"Nazev"_s)->SetDisplayLabel(u"Název; \"jméno\""_s);
}

void Fill(dataset::TMemTable& table)
{
    struct TRow {
        int Kod;
        QString Nazev;
        // QVariant lets a row leave the value null, which the int and QString members are not used
        // for here.
        QVariant Castka;
        QVariant Ano;
        QVariant Datum;
        QVariant Kdy;
        QString Pozn;
    };
    // Each row aims at a different trap: a line break inside a memo and a midnight time; outer
    // blanks, a separator and a memo made only of quotes; a leading quote, nulls and apostrophes
    // for the runs that use them as delimiter; a memo that is just the separator. Record 3 holds
    // the only null boolean, which the size check in the round trip relies on.
    const std::vector<TRow> rows{
        {1, u"Žluťoučký kůň"_s, -123456789.25, true, QDate(2008, 3, 5), QDateTime(QDate(2008, 3, 5), QTime(0, 0)),
         u"řádek\r\ndruhý"_s},
        {2, u"  a;b  "_s, 0.1, false, QVariant(), QDateTime(QDate(2008, 12, 31), QTime(23, 59, 58)), u"\"\""_s},
        {3, u"\"začíná"_s, QVariant(), QVariant(), QDate(1999, 1, 1), QVariant(), u"'x'y';z"_s},
        {4, QString(), 99999999999.99, true, QVariant(), QVariant(), u";"_s},
    };
    for (const TRow& r : rows) {
        table.Append();
        table.FieldByName(u"Kod"_s)->SetAsInteger(r.Kod);
        table.FieldByName(u"Nazev"_s)->SetAsString(r.Nazev);
        table.FieldByName(u"Castka"_s)->SetValue(r.Castka);
        table.FieldByName(u"Ano"_s)->SetValue(r.Ano);
        table.FieldByName(u"Datum"_s)->SetValue(r.Datum);
        table.FieldByName(u"Kdy"_s)->SetValue(r.Kdy);
        table.FieldByName(u"Pozn"_s)->SetAsString(r.Pozn);
        table.Post();
    }
}

std::vector<dataset::TField*> AllFields(dataset::TDataSet& table)
{
    std::vector<dataset::TField*> fields;
    for (int i = 0; i < table.FieldCount(); ++i)
        fields.push_back(table.Fields(i));
    return fields;
}

// Reads an exported file back into Table (its columns by display label).
void ReadBack(const QString& file, dataset::TMemTable& table, QChar separator, QChar delimiter)
{
    // The whole text is split with knowledge of the delimiter, not at each line end, because the
    // memo of record 1 contains a CR LF that belongs to the value. DecodeCsvBytes receives only
    // the bytes, so the code page is not passed on.
    const QStringList records = SplitCsvRecords(DecodeCsvBytes(ReadAll(file)), separator, delimiter);
    QStringList header;
    SplitCsvLine(separator, delimiter, records.value(0), header);
    // Record 0 is the header, so data starts at 1.
    for (qsizetype r = 1; r < records.size(); ++r) {
        QStringList values;
        SplitCsvLine(separator, delimiter, records[r], values);
        table.Append();
        // Stops at the shorter of the two lists, so a short record leaves its last fields unset
        // and surplus values are ignored.
        for (qsizetype c = 0; c < header.size() && c < values.size(); ++c)
            for (dataset::TField* field : AllFields(table))
                if (field->DisplayLabel() == header[c])
                    SetFieldFromText(field, values[c]);
        table.Post();
    }
}

struct TRoundTrip {
    // Becomes the suffix of the generated test name, so it must be unique and made of letters,
    // digits or underscores.
    const char* Name;
    TCsvDelimiterMode Mode;
    TCsvCodePage CodePage;
    QChar Separator;
    QChar Delimiter;
};

class CsvRoundTrip : public ::testing::TestWithParam<TRoundTrip> {};

// Uses three tables: source against copy proves the values, and the export of copy against that of
// third proves the bytes. The byte comparison starts from copy because the null boolean of source
// has turned into false by then.
TEST_P(CsvRoundTrip, EveryValueComesBackAndASecondExportIsByteIdentical)
{
    const TRoundTrip& c = GetParam();
    QTemporaryDir dir;
    dataset::TMemTable source;
    Define(source);
    Fill(source);
    TCsvExportFormat format;
    format.Mode = c.Mode;
    format.CodePage = c.CodePage;
    format.Separator = c.Separator;
    format.Delimiter = c.Delimiter;
    const QString first = dir.filePath(u"prvni.csv"_s);
    // Fill leaves the cursor on the last record, so a result of 4 also shows that the export does
    // not start from the current position.
    ASSERT_EQ(ExportCsvRows(source, AllFields(source), format, first), 4);
    dataset::TMemTable copy;
    Define(copy);
    ReadBack(first, copy, c.Separator, c.Delimiter);
    ASSERT_EQ(copy.StoredRecordCount(), 4);
    // Both cursors must be rewound, as the loop advances the two tables in step and compares
    // records by position.
    source.First();
    copy.First();
    for (int r = 0; r < 4; ++r, source.Next(), copy.Next()) {
        for (int i = 0; i < source.FieldCount(); ++i) {
            SCOPED_TRACE(source.Fields(i)->FieldName().toStdString() + " of record " + std::to_string(r + 1));
            if (source.Fields(i)->DataType() == TFieldType::ftBoolean && source.Fields(i)->IsNull())
                EXPECT_FALSE(copy.Fields(i)->AsBoolean()) << "an empty boolean comes back false";
            else
                EXPECT_EQ(copy.Fields(i)->Value(), source.Fields(i)->Value());
        }
    }
    const QString second = dir.filePath(u"druhy.csv"_s);
    ASSERT_EQ(ExportCsvRows(copy, AllFields(copy), format, second), 4);
    // Only the one empty boolean differs: it comes back false.
    const QByteArray written = ReadAll(second);
    // NEPRAVDA is eight ASCII letters, so it adds eight bytes in either code page. The sum holds
    // only while an empty boolean and a false one are wrapped alike in the given mode.
    EXPECT_EQ(written.size() - ReadAll(first).size(), qsizetype(QByteArray("NEPRAVDA").size()));
    // Exporting the read-back table once more changes nothing.
    dataset::TMemTable third;
    Define(third);
    ReadBack(second, third, c.Separator, c.Delimiter);
    const QString again = dir.filePath(u"treti.csv"_s);
    ASSERT_EQ(ExportCsvRows(third, AllFields(third), format, again), 4);
    EXPECT_EQ(ReadAll(again), written);
    EXPECT_TRUE(written.endsWith("\r\n"));
    // The byte order mark must be present for UTF-8 and absent for windows-1250.
    EXPECT_EQ(written.startsWith("\xEF\xBB\xBF"), c.CodePage == TCsvCodePage::Utf8);
}

// In the comma case an amount such as 0,1 would fall apart into two values unless it were wrapped,
// although that mode leaves numbers bare with a semicolon.
INSTANTIATE_TEST_SUITE_P(
    Modes, CsvRoundTrip,
    ::testing::Values(TRoundTrip{"NeededCp1250", TCsvDelimiterMode::Needed, TCsvCodePage::Windows1250, u';', u'"'},
                      TRoundTrip{"TextCp1250", TCsvDelimiterMode::Text, TCsvCodePage::Windows1250, u';', u'"'},
                      TRoundTrip{"AllCp1250", TCsvDelimiterMode::All, TCsvCodePage::Windows1250, u';', u'"'},
                      TRoundTrip{"NeededUtf8", TCsvDelimiterMode::Needed, TCsvCodePage::Utf8, u';', u'"'},
                      TRoundTrip{"TextUtf8Comma", TCsvDelimiterMode::Text, TCsvCodePage::Utf8, u',', u'\''},
                      TRoundTrip{"AllUtf8Tab", TCsvDelimiterMode::All, TCsvCodePage::Utf8, u'\t', u'\''}),
    [](const ::testing::TestParamInfo<TRoundTrip>& info) { return std::string(info.param.Name); });

TEST(CsvExport, HeaderIsAlwaysWrappedOnlyWhereNeededAndLinesEndWithCrLf)
{
    dataset::TMemTable table;
    Define(table);
    Fill(table);
    table.First();
    const std::vector<dataset::TField*> fields{table.FieldByName(u"Kod"_s), table.FieldByName(u"Nazev"_s),
                                               table.FieldByName(u"Castka"_s), table.FieldByName(u"Ano"_s),
                                               table.FieldByName(u"Kdy"_s)};
    // The inner quotes are doubled and the label is wrapped, while the plain names stay bare. No
    // mode is passed, so the header does not depend on it.
    EXPECT_EQ(BuildCsvHeaderLine(fields, u';', u'"'), u"Kod;\"Název; \"\"jméno\"\"\";Castka;Ano;Kdy\r\n"_s);
    // Text mode wraps the name although nothing in it requires that, and leaves number, boolean
    // and date bare. A time of exactly midnight is dropped, giving 5.3.2008.
    EXPECT_EQ(BuildCsvDataLine(fields, TCsvDelimiterMode::Text, u';', u'"'),
              u"1;\"Žluťoučký kůň\";-123456789,25;PRAVDA;5.3.2008\r\n"_s);
    // The line is built from the current record, so moving the cursor is enough to make the same
    // field list yield record 2.
    table.Next();
    EXPECT_EQ(BuildCsvDataLine(fields, TCsvDelimiterMode::Needed, u';', u'"'),
              u"2;\"  a;b  \";0,1;NEPRAVDA;31.12.2008 23:59:58\r\n"_s);
}

TEST(CsvExport, FormatBoxesAreRefusedWithTheirMessages)
{
    EXPECT_EQ(CsvExportFormatRefusal(u";"_s, u""_s), u"Zadejte jiný znak jako omezovač hodnot."_s);
    EXPECT_EQ(CsvExportFormatRefusal(u";"_s, u";"_s), u"Zadejte různé znaky pro omezovač a oddělovač hodnot."_s);
    // A first argument longer than one character gets the same message as two equal characters.
    EXPECT_EQ(CsvExportFormatRefusal(u"xx"_s, u";"_s), u"Zadejte různé znaky pro omezovač a oddělovač hodnot."_s);
    EXPECT_EQ(CsvExportFormatRefusal(kTabText, u"\""_s), QString());
}

TEST(CsvExport, ACharacterWindows1250LacksIsNamedAndNoFileIsLeft)
{
    QTemporaryDir dir;
    dataset::TMemTable table;
    Define(table);
    Fill(table);
    // Record 4 is changed, so the three before it can be encoded and the failure comes only after
    // them; the message counts records from 1.
    table.Last();
    table.Edit();
    table.FieldByName(u"Pozn"_s)->SetAsString(u"cena 5 ₽"_s);
    table.Post();
    const QString file = dir.filePath(u"adresar.csv"_s);
    {
        // The inner scope closes the file, so its content is flushed before the export runs on the
        // same path.
        QFile previous(file);
        ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
        previous.write("stary obsah\r\n");
    }
    try {
        ExportCsvRows(table, AllFields(table), {}, file);
        FAIL() << "the export must not write a question mark";
    } catch (const ECsvExportError& e) {
        EXPECT_EQ(e.message(),
                  u"Znak \"₽\" údaje Pozn v záznamu 4 nelze zapsat v kódování windows-1250.\n"
                  u"Zvolte kódování UTF-8."_s);
    }
    // The old content must survive a failure at the last record, so the target may not be
    // truncated before every record has been encoded.
    EXPECT_EQ(ReadAll(file), QByteArray("stary obsah\r\n")) << "the previous file stays whole";
    TCsvExportFormat utf8;
    utf8.CodePage = TCsvCodePage::Utf8;
    EXPECT_EQ(ExportCsvRows(table, AllFields(table), utf8, file), 4);
    EXPECT_TRUE(QString::fromUtf8(ReadAll(file)).contains(u"cena 5 ₽"_s));
}

TEST(CsvExport, AStoppedExportLeavesNoPartialFile)
{
    QTemporaryDir dir;
    dataset::TMemTable table;
    Define(table);
    Fill(table);
    const QString file = dir.filePath(u"adresar.csv"_s);
    int records = 0;
    // The progress callback stores the count and the stop callback reads it, so the export is
    // halted once 2 of the 4 records are reported; -1 marks the stop, distinct from any record
    // count.
    EXPECT_EQ(
        ExportCsvRows(
            table, AllFields(table), {}, file, [&records](int n) { records = n; }, [&records] { return records == 2; }),
        -1);
    EXPECT_FALSE(QFile::exists(file));
    // Listing the directory also catches a leftover under another name, which the check on the
    // target path would miss.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

// A table with nothing set on it yields the pattern *.csv instead of a concrete file name.
TEST(CsvExport, DefaultFileNameFollowsTheDataset)
{
    dataset::TMemTable memory;
    EXPECT_EQ(DefaultCsvFileName(memory), u"*.csv"_s);
}

}  // namespace
}  // namespace pelorn::exchange::csv
