// The fixed assets' part of the conversion of older data, on both engines:
// the files of the older version read through its catalog, written by the
// tests byte by byte from the documented layouts of versions 5, 8, 9, 10
// and 13 and compared with golden rows; the appreciation memo; the payment
// calendar's lines; a missing field, a re-import and a cancel; and the copy
// of the tables of an older edition's company.
#include "assets/data/AssetsTestSupport.h"
#include "assets/fand/QJFandRows.h"

#include "data/DataModG.h"
#include "data/QDbFirma.h"
#include "data/QGRegisters.h"
#include "data/tables/MakeTables.h"
#include "foundation/fand/FandTestFiles.h"
#include "foundation/FMsgBoxes.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Storage.h"
#include "platform/db/TableDef.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <deque>
#include <gtest/gtest.h>

namespace pelorn::assets::test {
namespace {

using db::SqlBuilder;
using namespace exchange::test;
using namespace Qt::Literals::StringLiterals;

// --- the memo and the calendar lines, without a database ------------------------------------------

// A memo line laid out by its columns: the date in 1 to 10, the name in 11
// to 42, the amount in 43 to 53, the flag in 54.
QString TechZhodMemoLine(const QString& datum, const QString& nazev, const QString& castka, const QString& flag = {})
{
    // leftJustified pads but does not cut, so a part longer than its column shifts what follows: a
    // name of 33 characters would move the amount to column 44.
    return datum.leftJustified(10, u' ') + nazev.leftJustified(32, u' ') + castka.leftJustified(11, u' ') + flag;
}

// The parser works on text alone, so its rules are checked here without a database. A two-digit
// year may fall in either century: 99 is read as 1999 and 03 as 2003. An impossible date or an
// unreadable amount gives an empty date or 0, and the rest of the line is still read.
TEST(AssetImportRows, AppreciationMemoLines)
{
    struct Case {
        QString line;
        QDate datum;
        QString nazev;
        double castka;
        bool zahrnout;
    };
    // The padded parts take 10 + 32 + 11 = 53 characters, so the flag has the zero-based index 53.
    const QString full = TechZhodMemoLine(u"01.02.03"_s, u"Nástavba garáže"_s, u"12500.50"_s, u"A"_s);
    // The columns counted by hand once: the flag stands in column 54.
    EXPECT_EQ(full.indexOf(u'A', 42), 53);
    const Case cases[] = {
        {full, QDate(2003, 2, 1), u"Nástavba garáže"_s, 12500.50, true},
        {TechZhodMemoLine(u"31.12.99"_s, u"Stará oprava"_s, u"  300"_s, u"a"_s), QDate(1999, 12, 31), u"Stará oprava"_s,
         300, true},
        {TechZhodMemoLine(u"  .  .  "_s, u"Bez data"_s, u"abc"_s), QDate(), u"Bez data"_s, 0, false},
        {TechZhodMemoLine(u"32.01.05"_s, u"Chybné datum"_s, u"1.5"_s, u"N"_s), QDate(), u"Chybné datum"_s, 1.5, false},
        // Not longer than 9 characters: no date.
        {u"01.02.03 "_s, QDate(), QString(), 0, false},
    };
    // Both a capital and a small A set the flag; N and a missing flag leave it false. The line
    // itself is printed with a failure, since the cases carry no names.
    for (const Case& c : cases) {
        const TTechZhodLine l = ParseTechZhodLine(c.line);
        EXPECT_EQ(l.Datum, c.datum) << c.line.toStdString();
        EXPECT_EQ(l.Nazev, c.nazev) << c.line.toStdString();
        EXPECT_DOUBLE_EQ(l.Castka, c.castka) << c.line.toStdString();
        EXPECT_EQ(l.ZahrnoutDoCeny, c.zahrnout) << c.line.toStdString();
    }
    // Lines ended by CR LF; the last one without it is read too; a blank
    // line makes no row.
    const std::vector<TTechZhodLine> lines =
        ParseTechZhodMemo(full + u"\r\n   \r\n"_s + TechZhodMemoLine(u"15.06.07"_s, u"Poslední"_s, u"100"_s));
    // Fatal, because lines[1] is read below and must exist.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].Datum, QDate(2007, 6, 15));
    EXPECT_DOUBLE_EQ(lines[1].Castka, 100);
    // The line end after the last line does not start another, empty row.
    EXPECT_EQ(ParseTechZhodMemo(full + u"\r\n"_s).size(), 1u);
    EXPECT_TRUE(ParseTechZhodMemo(QString()).empty());
}

// Three lines of one day are added to the same row and are told apart by their rate: 19 fills the
// main columns, the reduced rate 5 the FinCin columns and 0 the Zaloha columns. Each group keeps
// the document of its own line.
TEST(AssetImportRows, CalendarLinesOfOneDayMakeOneRow)
{
    TJSplatKalRow row;
    // The accounts and the tax type are the same for the three lines, so the differences between
    // the groups come from the arguments.
    const auto line = [](const char* sazba, double zaklad, double dph, double celkem, const char* doklad) {
        TJLeasKalLine l;
        l.SazbaDPH = QString::fromLatin1(sazba);
        l.ZaklDPH = zaklad;
        l.DPH = dph;
        l.Celkem = celkem;
        l.Doklad = QString::fromLatin1(doklad);
        l.UcetMD = u"518"_s;
        l.UcetD = u"325"_s;
        l.TypDPH = u"P"_s;
        return l;
    };
    AddLeasKalLine(row, line("19", 1000, 190, 1190, "ID1"));
    AddLeasKalLine(row, line(" 5", 200, 10, 210, "ID2"));
    AddLeasKalLine(row, line("0", 0, 0, 500, "ID3"));
    // The amount is the base without tax, 1000, and not the total of 1190; the tax of 190 has its
    // own column.
    EXPECT_DOUBLE_EQ(row.Castka, 1000);
    EXPECT_EQ(row.SazbaDPH, u"19"_s);
    EXPECT_DOUBLE_EQ(row.DPH, 190);
    EXPECT_EQ(row.DokladUct, u"ID1"_s);
    EXPECT_DOUBLE_EQ(row.CastkaFinCin, 200);
    // Kept as the reduced rate's abbreviation, without the blank.
    EXPECT_EQ(row.SazbaDPHFinCin, u"5"_s);
    EXPECT_DOUBLE_EQ(row.DPHFinCin, 10);
    // A line of rate 0 has no base and no tax, so the advance comes from the line's total, 500.
    EXPECT_DOUBLE_EQ(row.CastkaZaloha, 500);
    EXPECT_EQ(row.DokladUctZaloha, u"ID3"_s);
    EXPECT_EQ(row.UcetMDZaloha, u"518"_s);
}

// --- the import through the catalog ------------------------------------------------------------------

// One field of a test file: its layout row and its value in a record.
struct TOldField {
    // UTF-16, because the old names hold Czech letters. The name goes into the layout metadata as
    // it stands, and the import finds the field by it.
    const char16_t* name;
    char kind;  // A text, R real, D date, B flag, M memo
    int size;   // of a text
};

// Stands in for the message windows during an import: it notes the caption and text of each box
// and answers from a prepared queue, so a test can both script the user's choices and check what
// was shown.
class ImportBoxes : public TMsgBoxHandler {
public:
    int Show(const QString& caption, const QString& text, int flags) override
    {
        shown << caption + u": "_s + text;
        // With no answer prepared the box's default button is taken, so an unexpected question
        // does not stop the test; it shows up in the list instead.
        if (answers.empty())
            return MsgBoxDefaultButton(flags);
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void BringToFront() override {}
    QStringList shown;
    // Taken from the front, one per box. An answer not used would stay for the next import, so the
    // tests assign the whole queue anew.
    std::deque<int> answers;
};

// Builds an older installation in a temporary directory and imports it into the test company.
// WriteOldFile has to come first, since it writes the layout metadata, the data file, the memo
// file and the catalog; Run or CountingRun then describes the installation to ImportPelorn5xData,
// and Rows reads the result back as text for the comparison with golden rows.
class AssetImport : public AssetsTest {
protected:
    void SetUp() override
    {
        AssetsTest::SetUp();
        // The base may have skipped the test or failed without leaving this method, and then there
        // is nothing to build on.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_old.isValid());
        // The import metadata of the station's program data.
        ASSERT_TRUE(tables::MakeTablesG1(data::GeneralLocalDb()));
        m_dmG = std::make_unique<data::TdmG>();
        // The handler in place until now is kept so that TearDown can put it back.
        m_previousBoxes = SetMsgBoxHandler(&m_scripted);
        QDir(m_old.path()).mkpath(u"DATAPRG"_s);
        QDir().mkpath(data::CurrentWorkDir());
        // The name is set before WorkLogFileName is asked for it. A log left from an earlier test
        // is removed below, since the counts read from the log must belong to this import.
        data::SetWorkLogFile(u"LogImport.txt"_s);
        QFile::remove(data::WorkLogFileName());
    }
    void TearDown() override
    {
        data::ClearWorkLogFile();
        // m_dmG is created just before the handler is exchanged, so it tells whether SetUp got
        // that far. Without the check a skipped test would install the null pointer of
        // m_previousBoxes.
        if (m_dmG)
            SetMsgBoxHandler(m_previousBoxes);
        // Released before the base takes down its own part, in the reverse order of SetUp.
        m_dmG.reset();
        AssetsTest::TearDown();
    }

    // The layout of a file of a version in the import metadata, and the file
    // with its records: each record gives the values of the fields in order
    // (a text, a number, a date, a flag, or the memo's text).
    void WriteOldFile(int version, const QString& table, const std::vector<TOldField>& fields,
                      const std::vector<QVariantList>& records)
    {
        // The version is part of the key of the layout, for example "Pelorn13", so the layouts of
        // several versions can stand side by side in one test.
        const QString program = u"Pelorn%1"_s.arg(version);
        db::Database& general = data::GeneralLocalDb();
        general.exec(SqlBuilder::insert(general.requireTable(u"GZIETBLS.DB"_s),
                                        {u"Program"_s, u"LTable"_s, u"Indexed"_s}, {program, table, true}));
        // Offsets count from the start of the record, whose byte 0 is the leading zero byte
        // written below, so the first field begins at 1. A text of 12 followed by a date gives the
        // offsets 1 and 13, and the next field begins at 19.
        int offset = 1;
        for (const TOldField& f : fields) {
            // These widths must equal the bytes the record loop appends: the declared size for a
            // text, 1 for a flag, 4 for a memo's position and 6 for a number or a date. A
            // difference would shift the later fields of the layout against the data.
            const int size = f.kind == 'A' ? f.size : f.kind == 'B' ? 1 : f.kind == 'M' ? 4 : 6;
            general.exec(SqlBuilder::insert(
                general.requireTable(u"GZIEFLDS.DB"_s),
                {u"Program"_s, u"LTable"_s, u"Offset"_s, u"Typ"_s, u"Field"_s, u"Size"_s, u"L1"_s, u"L2"_s, u"Coded"_s},
                {program, table, offset, QString(QChar::fromLatin1(f.kind)), QString::fromUtf16(f.name),
                 f.kind == 'A' ? f.size : 0, 0, 0, false}));
            offset += size;
        }
        // The memo file begins with 16 zero bytes, so the first text stands at position 16 and no
        // text can have the position 0, which marks an empty memo.
        QByteArray memo(16, '\0');
        QList<QByteArray> bytes;
        for (const QVariantList& values : records) {
            // The byte in front of the fields that the offsets above allow for.
            QByteArray record(1, '\0');
            for (size_t i = 0; i < fields.size(); ++i) {
                const TOldField& f = fields[i];
                // A record may give fewer values than the layout has fields: value() then returns
                // an invalid variant, which is written as an empty text, 0, false or no date.
                const QVariant v = values.value(static_cast<int>(i));
                switch (f.kind) {
                    case 'A':
                        // Latin-1 cannot carry letters such as ř or ž, so the record texts in
                        // these tests are written without them; the field names go another way and
                        // keep theirs.
                        record += Text(v.toString().toLatin1(), f.size);
                        break;
                    case 'R':
                        record += Real48(v.toDouble());
                        break;
                    case 'D': {
                        const QDate d = v.toDate();
                        // A missing date is written as the number 0 in the same six bytes, so the
                        // fields behind it keep their offsets.
                        record += d.isValid() ? FandDate(d.year(), d.month(), d.day()) : Real48(0);
                        break;
                    }
                    case 'B':
                        record += Bytes({v.toBool() ? 1 : 0});
                        break;
                    case 'M': {
                        const QByteArray text = v.toString().toLatin1();
                        // An empty text gets the position 0 and adds nothing to the memo file.
                        if (text.isEmpty()) {
                            record += Le32(0);
                            break;
                        }
                        // The position is taken before the text is added and points at its
                        // two-byte length. After a first text of 80 bytes at 16, the next one
                        // would stand at 16 + 2 + 80 = 98.
                        record += Le32(static_cast<quint32>(memo.size()));
                        QByteArray count(2, '\0');
                        // The length has 16 bits, so a memo text here must stay within 65535
                        // bytes.
                        qToLittleEndian<quint16>(static_cast<quint16>(text.size()), count.data());
                        memo += count + text;
                        break;
                    }
                }
            }
            bytes << record;
        }
        // An ASSERT in this helper ends only the helper; the calling test goes on, and a failed
        // write shows there as missing rows too.
        ASSERT_TRUE(WriteFile(m_old.filePath(u"DATAPRG/"_s + table + u".000"_s), FandFile(bytes)));
        ASSERT_TRUE(WriteFile(m_old.filePath(u"DATAPRG/"_s + table + u".T00"_s), memo));
        // The catalog names the file by an old DOS path, while the file really lies in DATAPRG of
        // the temporary directory; the import has to bring the two together.
        m_catalog << CatalogRecord(table.toLatin1(), 0x09, "C:\\UCTO\\DATAPRG\\" + table.toLatin1() + ".000");
        // The catalog is written again as a whole on each call, with the files of the earlier
        // calls. A second version in the same test therefore still finds the first version's files
        // listed.
        ASSERT_TRUE(WriteFile(m_old.filePath(u"S.CAT"_s), FandFile(m_catalog)));
    }
    // Root and CatalogDir end with a slash, CompanyDir and DataDir do not. No progress functions
    // are set here; CountingRun and Import add theirs.
    data::TConversionRun Run(int version) const
    {
        data::TConversionRun run;
        run.Root = m_old.path() + u'/';
        run.CompanyDir = m_old.path();
        run.DataDir = m_old.path();
        run.CatalogDir = m_old.path() + u'/';
        run.Version = version;
        return run;
    }
    // A run whose table progress records the announced count and the files
    // of the steps.
    data::TConversionRun CountingRun(int version, int& announced, QStringList& steps) const
    {
        data::TConversionRun run = Run(version);
        // The function keeps references to the caller's variables, so these must outlive the run.
        run.TableProgress = [&announced, &steps](int current, int total, const QString& file) {
            // The call with position 0 comes before the steps and carries their total; the later
            // calls name the file of a step, of which the path is cut off.
            if (current == 0)
                announced = total;
            else
                steps << QFileInfo(file).fileName();
            return true;
        };
        return run;
    }
    // Rows of a shared table as "a|b|c" (a null as "-"), sorted as texts.
    QStringList Rows(const QString& table, const QStringList& fields)
    {
        SqlBuilder q;
        // No order is asked of the engine; the sorting below makes the result the same on both.
        q.raw(u"select "_s).identList(fields).raw(u" from "_s).ident(m_shared->requireTable(table));
        db::Statement st = m_shared->prepare(q);
        QStringList rows;
        while (st.next()) {
            QStringList row;
            for (int i = 0; i < st.columnCount(); ++i) {
                QVariant v = st.value(i);
                // A date as the engine answers it, text or date.
                if (v.typeId() == QMetaType::QString && v.toString().size() >= 10 && v.toString().at(4) == u'-' &&
                    v.toString().at(7) == u'-')
                    v = QDate::fromString(v.toString().left(10), Qt::ISODate);
                // The null is tested first, so that "-" stands for a null and an empty part for an
                // empty text: "300|-||Plan" has a null date followed by an empty document. Flags
                // become 1 or 0, and dates lose any time part.
                row << (st.isNull(i)                         ? u"-"_s
                        : v.typeId() == QMetaType::QDate     ? v.toDate().toString(u"dd.MM.yyyy"_s)
                        : v.typeId() == QMetaType::QDateTime ? v.toDateTime().date().toString(u"dd.MM.yyyy"_s)
                        : v.typeId() == QMetaType::Bool      ? (v.toBool() ? u"1"_s : u"0"_s)
                                                             : v.toString());
            }
            rows << row.join(u'|');
        }
        // Sorted as texts, so a key 10 would come before a key 2; golden rows must be listed in
        // that order.
        rows.sort();
        return rows;
    }
    // One text with a row per line, so that a failed comparison shows the rows that differ.
    static std::string J(const QStringList& lines) { return lines.join(u'\n').toStdString(); }
    // The progress function gets the position of the record, and returning false from it cancels
    // the import. Without one the import runs to its end.
    void Import(int version, const data::TImportProgressFunc& progress = {})
    {
        data::TConversionRun run = Run(version);
        run.RecordProgress = progress;
        m_assets->ImportPelorn5xData(run);
    }

    // The asset file of versions 6 and later.
    void WriteAssets(int version, const QString& memo)
    {
        // The order here is the order of the values in the lambda below; the two lists have 38
        // entries each and must be changed together.
        const std::vector<TOldField> fields = {
            {u"Číslo", 'A', 12},     {u"Název", 'A', 30},      {u"Klasif", 'A', 10},    {u"HIM", 'B', 0},
            {u"PořBezDPH", 'R', 0},  {u"DPH", 'R', 0},         {u"PořSDPH", 'B', 0},    {u"Reinvest", 'B', 0},
            {u"DatumPoříz", 'D', 0}, {u"ZpůsNabytí", 'A', 10}, {u"DoklPoříz", 'A', 10}, {u"FirmaPoříz", 'A', 10},
            {u"DatÚčtPoř", 'D', 0},  {u"DoklÚčPoř", 'A', 10},  {u"Středisko", 'A', 5},  {u"Výkon", 'A', 5},
            {u"Zakázka", 'A', 5},    {u"Pracoviště", 'A', 5},  {u"ÚčetZař", 'A', 6},    {u"ProtiZař", 'A', 6},
            {u"DatumVyřaz", 'D', 0}, {u"DoklÚčVyř", 'A', 10},  {u"ZpůsVyřaz", 'A', 10}, {u"ÚčetVyř", 'A', 6},
            {u"ProtiVyř", 'A', 6},   {u"DPořCena", 'R', 0},    {u"ProcPoRoce", 'R', 0}, {u"RokOdečtu", 'R', 0},
            {u"ZpůsOdpis", 'A', 1},  {u"OdpisSkup", 'A', 2},   {u"RokOdpis", 'R', 0},   {u"RokOdpZvýš", 'R', 0},
            {u"OdepsCena", 'R', 0},  {u"UPořCena", 'R', 0},    {u"UOdepsCena", 'R', 0}, {u"ÚčetOdp", 'A', 6},
            {u"ProtiOdp", 'A', 6},   {u"TZhodnoc", 'M', 0},
        };
        // The parameters are what the two assets differ in: the number, the kind, whether the
        // price includes tax, and the memo. With a price of 1000 and a tax of 190, sDPH makes the
        // stored price 1190, and without it the price stays 1000.
        const auto asset = [&](const char* inv, bool him, bool sDPH, const QString& tz) {
            return QVariantList{QString::fromLatin1(inv),
                                u"Stroj "_s + QString::fromLatin1(inv),
                                u"K1"_s,
                                him,
                                1000.0,
                                190.0,
                                sDPH,
                                false,
                                QDate(2003, 1, 10),
                                u"Koupe"_s,
                                u"FP1"_s,
                                u"DOD"_s,
                                QDate(2003, 1, 20),
                                u"ID1"_s,
                                u"S1"_s,
                                u"V1"_s,
                                u"Z1"_s,
                                u"P1"_s,
                                u"022"_s,
                                u"042"_s,
                                QDate(),
                                QString(),
                                QString(),
                                QString(),
                                QString(),
                                1190.0,
                                10.0,
                                2003.0,
                                u"R"_s,
                                u"2"_s,
                                3.0,
                                1.0,
                                500.0,
                                1190.0,
                                400.0,
                                u"551"_s,
                                u"082"_s,
                                tz};
        };
        // A1 is tangible, priced with tax and has the memo; A2 is the opposite in all three, so
        // the rules for the type, the price and an empty memo are covered by one file.
        WriteOldFile(version, u"JMAJETEK"_s, fields, {asset("A1", true, true, memo), asset("A2", false, false, {})});
    }

    QTemporaryDir m_old;
    // Grows with each WriteOldFile call and is the source of the whole catalog file.
    QList<QByteArray> m_catalog;
    std::unique_ptr<data::TdmG> m_dmG;
    ImportBoxes m_scripted;
    // Not owned; null until SetUp has exchanged the handlers.
    TMsgBoxHandler* m_previousBoxes = nullptr;
};

QString TechZhodMemo()
{
    // The middle line, "kratky", is shorter than the date column. It is not blank, so it still
    // takes a key and makes a row without date and name, with the amount 0.
    return TechZhodMemoLine(u"01.02.03"_s, u"Nastavba garaze"_s, u"12500.50"_s, u"A"_s) + u"\r\nkratky\r\n"_s +
           TechZhodMemoLine(u"15.06.07"_s, u"Posledni bez konce radku"_s, u"100"_s);
}

// Version 13: the assets with the price rule and their appreciation from
// the memo (the last line without CR LF read too), the tax rows applied,
// the accounting rows, the small assets of a version above 10, the leased
// assets and their calendar made of one row per asset and day.
TEST_P(AssetImport, Version13IntoEveryTable)
{
    // JMAJETEK comes first because the write-offs and the appreciation belong to its asset A1.
    WriteAssets(13, TechZhodMemo());
    WriteOldFile(
        13, u"JODPISY"_s,
        {{u"Číslo", 'A', 12}, {u"Datum", 'D', 0}, {u"Odpis", 'R', 0}, {u"Poznámka", 'A', 20}, {u"Sazba", 'R', 0}},
        {{u"A1"_s, QDate(2003, 12, 31), 119.0, u"Prvni"_s, 10.0},
         {u"A1"_s, QDate(2004, 12, 31), 250.0, QString(), 21.0}});
    // The first row has a date and document of application, the second has neither, so both the
    // filled and the empty case reach the accounting rows.
    WriteOldFile(13, u"JODPLAN"_s,
                 {{u"Číslo", 'A', 12},
                  {u"Období", 'D', 0},
                  {u"UOdpis", 'R', 0},
                  {u"DatumUplat", 'D', 0},
                  {u"Doklad", 'A', 10},
                  {u"Poznámka", 'A', 20}},
                 {{u"A1"_s, QDate(2003, 12, 31), 100.0, QDate(2004, 1, 5), u"ID7"_s, QString()},
                  {u"A1"_s, QDate(2004, 12, 31), 300.0, QDate(), QString(), u"Plan"_s}});
    // This layout has no acquisition date and no accounts; the columns for them are expected to
    // stay null.
    WriteOldFile(13, u"JDROBMAJ"_s,
                 {{u"Číslo", 'A', 12},
                  {u"Název", 'A', 30},
                  {u"Klasif", 'A', 10},
                  {u"Cena", 'R', 0},
                  {u"Množství", 'R', 0},
                  {u"Středisko", 'A', 5},
                  {u"Pracoviště", 'A', 5},
                  {u"Pracovník", 'A', 5},
                  {u"Výkon", 'A', 5},
                  {u"Zakázka", 'A', 5}},
                 {{u"D1"_s, u"Zidle"_s, u"K2"_s, 800.0, 4.0, u"S1"_s, u"P1"_s, u"00012"_s, u"V1"_s, u"Z1"_s}});
    WriteOldFile(13, u"JLEASMAJ"_s,
                 {{u"Číslo", 'A', 12},
                  {u"Název", 'A', 30},
                  {u"Klasif", 'A', 10},
                  {u"CelkemKal", 'R', 0},
                  {u"DoklPoříz", 'A', 10},
                  {u"FirmaPoříz", 'A', 10},
                  {u"DatumPoříz", 'D', 0},
                  {u"Středisko", 'A', 5},
                  {u"Výkon", 'A', 5},
                  {u"Zakázka", 'A', 5},
                  {u"Pracoviště", 'A', 5},
                  {u"DatumUkon", 'D', 0},
                  {u"Smlouva", 'A', 20}},
                 {{u"L1"_s, u"Auto"_s, u"K3"_s, 36000.0, u"FP9"_s, u"LEAS"_s, QDate(2007, 3, 1), u"S1"_s, u"V1"_s,
                   u"Z1"_s, u"P1"_s, QDate(2010, 2, 28), u"SM-1"_s}});
    // The rate is a text of two characters, not a number, so a rate of 5 comes with a leading
    // blank, as " 5".
    const std::vector<TOldField> kal = {{u"Číslo", 'A', 12},  {u"Datum", 'D', 0},    {u"Text", 'A', 20},
                                        {u"Doklad", 'A', 10}, {u"ÚčetMD", 'A', 6},   {u"ÚčetD", 'A', 6},
                                        {u"ZáklDPH", 'R', 0}, {u"SazbaDPH", 'A', 2}, {u"DPH", 'R', 0},
                                        {u"TypDPH", 'A', 5},  {u"Celkem", 'R', 0}};
    // Three lines fall on 15 April 2007 and one on 15 May, so two rows are expected. The April
    // lines have the rates 19, 5 and 0 and fill the three column groups of one row; the May line
    // has the rate 22 and fills the main group.
    WriteOldFile(
        13, u"JLEASKAL"_s, kal,
        {{u"L1"_s, QDate(2007, 4, 15), u"Splatka"_s, u"ID11"_s, u"518"_s, u"325"_s, 1000.0, u"19"_s, 190.0, u"P"_s,
          1190.0},
         {u"L1"_s, QDate(2007, 4, 15), u"Splatka"_s, u"ID12"_s, u"518"_s, u"325"_s, 200.0, u" 5"_s, 10.0, u"P"_s,
          210.0},
         {u"L1"_s, QDate(2007, 4, 15), u"Zaloha"_s, u"ID13"_s, u"325"_s, u"471"_s, 0.0, u"0"_s, 0.0, QString(), 500.0},
         {u"L1"_s, QDate(2007, 5, 15), u"Splatka"_s, u"ID14"_s, u"518"_s, u"325"_s, 1000.0, u"22"_s, 220.0, u"P"_s,
          1220.0}});
    QStringList steps;
    int announced = 0;
    {
        data::TConversionRun run = CountingRun(13, announced, steps);
        m_assets->ImportPelorn5xData(run);
    }
    // Announced and taken steps are checked apart, so a file announced but passed over, or the
    // reverse, is noticed.
    EXPECT_EQ(announced, 6);
    EXPECT_EQ(J(steps), "JMAJETEK.000\nJODPISY.000\nJODPLAN.000\nJDROBMAJ.000\nJLEASMAJ.000\nJLEASKAL.000");
    // The company holds no assets yet and the layouts are complete, so there is neither a question
    // nor a report.
    EXPECT_TRUE(m_scripted.shown.isEmpty()) << J(m_scripted.shown);

    // Besides the price and the type the two rows are alike. The tax base of 1190 comes from its
    // own field and does not follow the price rule, which is why A2 has a price of 1000 beside a
    // base of 1190.
    EXPECT_EQ(J(Rows(u"JMAJETEK.DB"_s, {u"InvCislo"_s,
                                        u"Nazev"_s,
                                        u"Klasifikace"_s,
                                        u"Typ"_s,
                                        u"CenaPorizovaci"_s,
                                        u"DatumPorizeni"_s,
                                        u"ZpusobPorizeni"_s,
                                        u"DokladPorizeni"_s,
                                        u"Firma"_s,
                                        u"DatumZarazeni"_s,
                                        u"DokladZarazeni"_s,
                                        u"Stredisko"_s,
                                        u"UcetMDZarazeni"_s,
                                        u"UcetDalZarazeni"_s,
                                        u"DatumVyrazeni"_s,
                                        u"DanovaVstupniCena"_s,
                                        u"OdecetZCenyProc"_s,
                                        u"OdecetZCenyVRoce"_s,
                                        u"ZpusobDanOdepisovani"_s,
                                        u"OdpisovaSkupina"_s,
                                        u"RokOdepisovani"_s,
                                        u"RokOdepisovaniZeZvCeny"_s,
                                        u"DanoveOdepsano"_s,
                                        u"UcetniVstupniCena"_s,
                                        u"UcetneOdepsano"_s,
                                        u"UcetMDOdpisu"_s,
                                        u"UcetDalOdpisu"_s})),
              J({u"A1|Stroj A1|K1|H|1190|10.01.2003|Koupe|FP1|DOD|20.01.2003|ID1|S1|022|042|-|1190|10|2003|R|2|3|1|500|"
                 u"1190|400|551|082"_s,
                 u"A2|Stroj A2|K1|N|1000|10.01.2003|Koupe|FP1|DOD|20.01.2003|ID1|S1|022|042|-|1190|10|2003|R|2|3|1|500|"
                 u"1190|400|551|082"_s}));
    // The keys follow the lines of the memo from 1. The short second line keeps its place as key
    // 2, and A2 with its empty memo adds no row.
    EXPECT_EQ(J(Rows(u"JTECHZHOD.DB"_s, {u"InvCislo"_s, u"Klic"_s, u"Datum"_s, u"Nazev"_s, u"Castka"_s,
                                         u"ZahrnoutDoCeny"_s, u"DokladUc"_s})),
              J({u"A1|1|01.02.2003|Nastavba garaze|12500.5|1|-"_s, u"A1|2|-|-|0|0|-"_s,
                 u"A1|3|15.06.2007|Posledni bez konce radku|100|0|-"_s}));
    // The old file has no date of application, and the tax rows get their own date in that column.
    EXPECT_EQ(J(Rows(u"JDANODPISY.DB"_s, {u"InvCislo"_s, u"Datum"_s, u"Castka"_s, u"DatumUplatneni"_s, u"Poznamka"_s})),
              J({u"A1|31.12.2003|119|31.12.2003|Prvni"_s, u"A1|31.12.2004|250|31.12.2004|"_s}));
    // Here the date of application comes from the file, 5 January 2004 for the first row, and
    // stays null where the file has none.
    EXPECT_EQ(J(Rows(u"JUCODPISY.DB"_s,
                     {u"InvCislo"_s, u"Datum"_s, u"Castka"_s, u"DatumUplatneni"_s, u"DokladUc"_s, u"Poznamka"_s})),
              J({u"A1|31.12.2003|100|05.01.2004|ID7|"_s, u"A1|31.12.2004|300|-||Plan"_s}));
    EXPECT_EQ(J(Rows(u"JDROBMAJ.DB"_s, {u"InvCislo"_s, u"Nazev"_s, u"Klasifikace"_s, u"JednCena"_s, u"Mnozstvi"_s,
                                        u"DatumPorizeni"_s, u"Pracovnik"_s, u"Vykon"_s, u"UcetMDZarazeni"_s})),
              J({u"D1|Zidle|K2|800|4|-|00012|V1|-"_s}));
    EXPECT_EQ(J(Rows(u"JLEASING.DB"_s, {u"InvCislo"_s, u"Nazev"_s, u"CenaCelkem"_s, u"Firma"_s, u"DatumZarazeni"_s,
                                        u"DatumUkonceni"_s, u"SmlouvaVarSym"_s})),
              J({u"L1|Auto|36000|LEAS|01.03.2007|28.02.2010|SM-1"_s}));
    // In the April row the main amount is 1000 with the tax 190, the reduced one 200 with the tax
    // 10, and the advance 500, with its own document ID13 and account 325. The May row has no line
    // for the other two groups: their amounts are 0 and their texts null. PorCislo numbers the
    // rows made, not the lines read.
    EXPECT_EQ(J(Rows(u"JSPLKAL.DB"_s, {u"InvCislo"_s, u"PorCislo"_s, u"Datum"_s, u"Text"_s, u"Castka"_s, u"SazbaDPH"_s,
                                       u"DPH"_s, u"DokladUct"_s, u"CastkaFinCin"_s, u"SazbaDPHFinCin"_s, u"DPHFinCin"_s,
                                       u"CastkaZaloha"_s, u"DokladUctZaloha"_s, u"UcetMDZaloha"_s})),
              J({u"L1|1|15.04.2007|Splatka|1000|19|190|ID11|200|5|10|500|ID13|325"_s,
                 u"L1|2|15.05.2007|Splatka|1000|22|220|ID14|0|-|0|0|-|-"_s}));
    // The appreciation keys continue after the rows imported.
    m_assets->taMajetek.Refresh();
    ASSERT_TRUE(m_assets->taMajetek.Locate(u"InvCislo"_s, u"A1"_s));
    m_assets->taTechZhod.Append();
    // Three rows were imported with the keys 1 to 3, so a new row must get 4; a counter not moved
    // on by the import would give a key already used.
    EXPECT_EQ(m_assets->taTechZhod.FieldByName(u"Klic"_s)->AsInteger(), 4);
    // The row served only to read its key and is not stored.
    m_assets->taTechZhod.Cancel();
}

// Version 10: the small assets keep their dates but bring no accounts (the
// layout has none and needs none); a record that cannot be stored is
// counted in the log and left out, the others stay.
TEST_P(AssetImport, SmallAssetsOfVersion10)
{
    // Two records with the same number D10. The first is to be stored and the second to fail on
    // the key, without taking the first one with it.
    WriteOldFile(
        10, u"JDROBMAJ"_s,
        {{u"Číslo", 'A', 12},
         {u"Název", 'A', 30},
         {u"Klasif", 'A', 10},
         {u"Cena", 'R', 0},
         {u"Množství", 'R', 0},
         {u"DatumPoříz", 'D', 0},
         {u"Středisko", 'A', 5},
         {u"Pracoviště", 'A', 5},
         {u"Pracovník", 'A', 5},
         {u"Výkon", 'A', 5},
         {u"Zakázka", 'A', 5},
         {u"DatumVyřaz", 'D', 0}},
        {{u"D10"_s, u"Police"_s, u"K"_s, 250.0, 6.0, QDate(2007, 8, 1), u"S"_s, u"P"_s, u"00002"_s, u"V"_s, u"Z"_s,
          QDate(2008, 9, 30)},
         // The same number again: counted as an error and left out.
         {u"D10"_s, u"Dvojnik"_s, u"K"_s, 1.0, 1.0, QDate(), u"S"_s, u"P"_s, u"00002"_s, u"V"_s, u"Z"_s, QDate()}});
    Import(10);
    // The row is the first record, recognised by its price of 250. The acquisition and retirement
    // dates are filled, the account and the write-off are null.
    EXPECT_EQ(J(Rows(u"JDROBMAJ.DB"_s, {u"InvCislo"_s, u"JednCena"_s, u"Mnozstvi"_s, u"DatumPorizeni"_s,
                                        u"DatumVyrazeni"_s, u"Zakazka"_s, u"UcetMDZarazeni"_s, u"CastkaOdpisu"_s})),
              J({u"D10|250|6|01.08.2007|30.09.2008|Z|-|-"_s}));
    QFile log(data::WorkLogFileName());
    // Opened without text mode, so the CR LF line ends stay in the text and can be compared below.
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(u"Import drobného majetku"_s)) << text.toStdString();
    // Of the two records one was transferred; the other is counted both as an error and as not
    // transferred.
    EXPECT_TRUE(text.contains(u"přeneseno záznamů: 1\r\nchyb: 1\r\nnepřeneseno: 1"_s)) << text.toStdString();
}

// The small assets of versions 6 and 9, the ends of the layout that brings
// their accounts, dates and documents of placing, retirement and write-off;
// the steps announced are the steps run (older data hold no leasing).
TEST_P(AssetImport, SmallAssetsOfVersions6To9AndTheStepsAnnounced)
{
    struct Case {
        int version;
        const char* steps;
    };
    // Version 6 ends with the small assets, version 9 goes on with the two leasing files. The
    // leasing files are written for both versions below, so for version 6 their absence from the
    // steps is decided by the version and not by missing files.
    const Case cases[] = {
        {6, "JMAJETEK.000\nJODPISY.000\nJODPLAN.000\nJDROBMAJ.000"},
        {9, "JMAJETEK.000\nJODPISY.000\nJODPLAN.000\nJDROBMAJ.000\nJLEASMAJ.000\nJLEASKAL.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // The version is in the asset's number, so the two rounds, which share one company, can be
        // told apart: D6 and D9.
        const QString inv = u"D%1"_s.arg(c.version);
        // The other files of the version are there, a record each, without
        // their fields: each step is taken and reported.
        for (const char* other : {"JMAJETEK", "JODPISY", "JODPLAN", "JLEASMAJ", "JLEASKAL"})
            WriteOldFile(c.version, QString::fromLatin1(other), {{u"Číslo", 'A', 12}}, {QVariantList{u"X"_s}});
        // The one file with a full layout. Its 24 values are distinct where the columns could be
        // mistaken for one another, such as the three document numbers ID5, ID6 and ID7 and the
        // dates around March 2005.
        WriteOldFile(
            c.version, u"JDROBMAJ"_s,
            {{u"Číslo", 'A', 12},     {u"Název", 'A', 30},     {u"Klasif", 'A', 10},   {u"Cena", 'R', 0},
             {u"Množství", 'R', 0},   {u"DatumPoříz", 'D', 0}, {u"Středisko", 'A', 5}, {u"Pracoviště", 'A', 5},
             {u"Pracovník", 'A', 5},  {u"Výkon", 'A', 5},      {u"Zakázka", 'A', 5},   {u"DatumVyřaz", 'D', 0},
             {u"DatÚčtPoř", 'D', 0},  {u"DoklÚčPoř", 'A', 10}, {u"PořMD", 'A', 6},     {u"PořD", 'A', 6},
             {u"DoklÚčVyř", 'A', 10}, {u"VyřMD", 'A', 6},      {u"VyřD", 'A', 6},      {u"OdpMD", 'A', 6},
             {u"OdpD", 'A', 6},       {u"Odpis", 'R', 0},      {u"DatÚčtOdp", 'D', 0}, {u"DoklÚčOdp", 'A', 10}},
            {{inv,
              u"Skrin"_s,
              u"K%1"_s.arg(c.version),
              1200.5,
              3.0,
              QDate(2005, 3, 1),
              u"S"_s,
              u"P"_s,
              u"00003"_s,
              u"V"_s,
              u"Z"_s,
              QDate(2008, 6, 30),
              QDate(2005, 3, 2),
              u"ID5"_s,
              u"501"_s,
              u"321"_s,
              u"ID6"_s,
              u"551"_s,
              u"028"_s,
              u"501"_s,
              u"028"_s,
              3601.5,
              QDate(2005, 3, 4),
              u"ID7"_s}});
        // The boxes of the round before would be counted again below.
        m_scripted.shown.clear();
        int announced = 0;
        QStringList steps;
        data::TConversionRun run = CountingRun(c.version, announced, steps);
        m_assets->ImportPelorn5xData(run);
        EXPECT_EQ(J(steps), c.steps);
        EXPECT_EQ(announced, steps.size());
        // Each empty layout is reported by its file; the small assets arrive.
        EXPECT_EQ(m_scripted.shown.filter(u"Nebyly nalezeny definice údajů pro"_s).size(), steps.size() - 1)
            << J(m_scripted.shown);
        // One row is expected in each round: in the second, D9 has replaced the D6 stored by the
        // first. The write-off of 3601.5 is read from the file and equals 3 pieces at 1200.5.
        EXPECT_EQ(
            J(Rows(u"JDROBMAJ.DB"_s,
                   {u"InvCislo"_s,       u"Nazev"_s,          u"Klasifikace"_s,     u"JednCena"_s,
                    u"Mnozstvi"_s,       u"DatumPorizeni"_s,  u"Stredisko"_s,       u"Pracoviste"_s,
                    u"Pracovnik"_s,      u"Vykon"_s,          u"Zakazka"_s,         u"DatumVyrazeni"_s,
                    u"DatumZarazeni"_s,  u"DokladZarazeni"_s, u"UcetMDZarazeni"_s,  u"UcetDalZarazeni"_s,
                    u"DokladVyrazeni"_s, u"UcetMDVyrazeni"_s, u"UcetDalVyrazeni"_s, u"UcetMDOdpisu"_s,
                    u"UcetDalOdpisu"_s,  u"CastkaOdpisu"_s,   u"DatumUctOdpisu"_s,  u"DokladUctOdpisu"_s})),
            J({inv + u"|Skrin|K%1|1200.5|3|01.03.2005|S|P|00003|V|Z|30.06.2008|02.03.2005|ID5|501|321|ID6|551|028|501|"
                     u"028|3601.5|04.03.2005|ID7"_s.arg(c.version)}));
    }
}

// A version 5 asset file has its own field names and needs neither
// "Reinvest" nor "UPořCena"; version 8 leaves the company's leasing as it
// is; a small asset of versions 6 to 9 brings its accounts and write-off.
TEST_P(AssetImport, Version5And8)
{
    // A leasing row and a calendar row that are in no old file. They have to outlast both imports,
    // which shows that versions 5 and 8 do not empty these tables.
    Insert(u"JLEASING.DB"_s, {u"InvCislo"_s, u"Nazev"_s}, {u"LX"_s, u"Ponechat"_s});
    Insert(u"JSPLKAL.DB"_s, {u"InvCislo"_s, u"PorCislo"_s, u"Datum"_s}, {u"LX"_s, 1, QDate(2008, 1, 1)});
    // The version 5 names are longer than the later ones, for example "ZpůsobNabytí" for
    // "ZpůsNabytí". The order must match the values of the record below.
    const std::vector<TOldField> v5 = {
        {u"Číslo", 'A', 12},        {u"Název", 'A', 30},         {u"Klasifikace", 'A', 10}, {u"HmotnýMajetek", 'B', 0},
        {u"PůvPořizCena", 'R', 0},  {u"PořCenaBezDPH", 'R', 0},  {u"DPH", 'R', 0},          {u"PořCenaSDPH", 'R', 0},
        {u"DatumPoříz", 'D', 0},    {u"ZpůsobNabytí", 'A', 10},  {u"DokladPoříz", 'A', 10}, {u"FirmaPoříz", 'A', 10},
        {u"DatumZaúčtPoř", 'D', 0}, {u"DoklZaúčtPoř", 'A', 10},  {u"Středisko", 'A', 5},    {u"Výkon", 'A', 5},
        {u"Zakázka", 'A', 5},       {u"Pracoviště", 'A', 5},     {u"ÚčetZař", 'A', 6},      {u"ProtiZař", 'A', 6},
        {u"DatumVyřaz", 'D', 0},    {u"DoklZaúčtVyř", 'A', 10},  {u"ZpůsobVyřaz", 'A', 10}, {u"ÚčetVyř", 'A', 6},
        {u"ProtiVyř", 'A', 6},      {u"ProcentoPoRoce", 'R', 0}, {u"RokOdečtu", 'R', 0},    {u"ZpůsobOdpis", 'A', 1},
        {u"OdpisSkup", 'A', 2},     {u"RokOdpis", 'R', 0},       {u"RokOdpisZvýš", 'R', 0}, {u"OdepsCena", 'R', 0},
        {u"UOdepsCena", 'R', 0},    {u"ÚčetOdp", 'A', 6},        {u"ProtiOdp", 'A', 6},     {u"TZhodnocení", 'M', 0},
    };
    // The price without tax is 4000 and the tax 1000, so the stored price of 5000 shows that the
    // price with tax was taken. The memo has one line closed by CR LF and must give a single row.
    WriteOldFile(5, u"JMAJETEK"_s, v5,
                 {{u"B1"_s,
                   u"Lis"_s,
                   u"K9"_s,
                   true,
                   5000.0,
                   4000.0,
                   1000.0,
                   5000.0,
                   QDate(1998, 5, 1),
                   u"Koupe"_s,
                   u"FP"_s,
                   u"D"_s,
                   QDate(1998, 5, 2),
                   u"ID"_s,
                   u"S"_s,
                   u"V"_s,
                   u"Z"_s,
                   u"P"_s,
                   u"022"_s,
                   u"042"_s,
                   QDate(2005, 1, 1),
                   u"ID9"_s,
                   u"Prodej"_s,
                   u"541"_s,
                   u"022"_s,
                   0.0,
                   0.0,
                   u"Z"_s,
                   u"3"_s,
                   4.0,
                   0.0,
                   3000.0,
                   2500.0,
                   u"551"_s,
                   u"082"_s,
                   TechZhodMemoLine(u"10.10.98"_s, u"Oprava strechy"_s, u"700"_s, u"A"_s) + u"\r\n"_s}});
    {
        data::TConversionRun run = Run(5);
        m_assets->ImportPelorn5xData(run);
    }
    // The files missing from the catalog are reported; the assets arrive.
    EXPECT_EQ(J(Rows(u"JMAJETEK.DB"_s,
                     {u"InvCislo"_s, u"Typ"_s, u"CenaPorizovaci"_s, u"DanovaVstupniCena"_s, u"UcetniVstupniCena"_s,
                      u"DatumVyrazeni"_s, u"ZpusobVyrazeni"_s, u"DokladVyrazeni"_s})),
              J({u"B1|H|5000|5000|5000|01.01.2005|Prodej|ID9"_s}));
    EXPECT_EQ(J(Rows(u"JTECHZHOD.DB"_s, {u"InvCislo"_s, u"Datum"_s, u"Castka"_s, u"ZahrnoutDoCeny"_s})),
              J({u"B1|10.10.1998|700|1"_s}));
    EXPECT_EQ(J(Rows(u"JLEASING.DB"_s, {u"InvCislo"_s, u"Nazev"_s})), J({u"LX|Ponechat"_s}));
    EXPECT_EQ(CountRows(u"JSPLKAL.DB"_s), 1);

    // Version 8: the small assets with their accounts; leasing untouched.
    m_scripted.shown.clear();
    // The company now holds B1 from the first import, so a Yes is ready in case a question about
    // replacing data comes up.
    m_scripted.answers = {IDYES};
    // An asset still in use: its retirement date, document and accounts are empty, while the
    // accounts of placing and write-off are filled.
    WriteOldFile(8, u"JDROBMAJ"_s,
                 {{u"Číslo", 'A', 12},     {u"Název", 'A', 30},     {u"Klasif", 'A', 10},   {u"Cena", 'R', 0},
                  {u"Množství", 'R', 0},   {u"DatumPoříz", 'D', 0}, {u"Středisko", 'A', 5}, {u"Pracoviště", 'A', 5},
                  {u"Pracovník", 'A', 5},  {u"Výkon", 'A', 5},      {u"Zakázka", 'A', 5},   {u"DatumVyřaz", 'D', 0},
                  {u"DatÚčtPoř", 'D', 0},  {u"DoklÚčPoř", 'A', 10}, {u"PořMD", 'A', 6},     {u"PořD", 'A', 6},
                  {u"DoklÚčVyř", 'A', 10}, {u"VyřMD", 'A', 6},      {u"VyřD", 'A', 6},      {u"OdpMD", 'A', 6},
                  {u"OdpD", 'A', 6},       {u"Odpis", 'R', 0},      {u"DatÚčtOdp", 'D', 0}, {u"DoklÚčOdp", 'A', 10}},
                 {{u"D8"_s,  u"Stul"_s,         u"K"_s,    1500.0,    2.0,       QDate(2006, 2, 1), u"S"_s,
                   u"P"_s,   u"00001"_s,        u"V"_s,    u"Z"_s,    QDate(),   QDate(2006, 2, 3), u"ID2"_s,
                   u"501"_s, u"321"_s,          QString(), QString(), QString(), u"501"_s,          u"028"_s,
                   3000.0,   QDate(2006, 2, 3), u"ID3"_s}});
    {
        data::TConversionRun run = Run(8);
        m_assets->ImportPelorn5xData(run);
    }
    // The write-off of 3000 is the value of the file, two pieces at 1500, with its own date and
    // document.
    EXPECT_EQ(
        J(Rows(u"JDROBMAJ.DB"_s, {u"InvCislo"_s, u"JednCena"_s, u"Mnozstvi"_s, u"DatumZarazeni"_s, u"UcetMDZarazeni"_s,
                                  u"UcetDalOdpisu"_s, u"CastkaOdpisu"_s, u"DatumUctOdpisu"_s, u"DokladUctOdpisu"_s})),
        J({u"D8|1500|2|03.02.2006|501|028|3000|03.02.2006|ID3"_s}));
    EXPECT_EQ(J(Rows(u"JLEASING.DB"_s, {u"InvCislo"_s, u"Nazev"_s})), J({u"LX|Ponechat"_s}));
    EXPECT_EQ(CountRows(u"JSPLKAL.DB"_s), 1);
    // The asset file of version 8 lacks in the metadata: its step reports it.
    EXPECT_FALSE(m_scripted.shown.filter(u"JMAJETEK"_s).isEmpty()) << J(m_scripted.shown);
}

// A re-import replaces the assets and their appreciation (asked first; No
// keeps everything); a cancel leaves the step's tables as they were; a
// missing field is reported by name.
TEST_P(AssetImport, ReimportCancelAndMissingField)
{
    // The first import fills an empty company; the later ones meet its rows and have to ask.
    WriteAssets(13, TechZhodMemo());
    Import(13);
    // Kept as the pattern for the comparisons below, keys included.
    const QStringList zhod = Rows(u"JTECHZHOD.DB"_s, {u"InvCislo"_s, u"Klic"_s, u"Castka"_s});
    ASSERT_EQ(zhod.size(), 3);

    m_scripted.shown.clear();
    m_scripted.answers = {IDNO};
    // Renames the assets directly in the database, so that rows that were kept can be told from
    // rows imported again.
    m_shared->exec(u"update "_s + db::quoteIdentifier(m_shared->requireTable(u"JMAJETEK.DB"_s)) +
                   u" set \"Nazev\" = 'Zmeneno'"_s);
    Import(13);
    // After No the question has to be the only box, and it must be there before its text is
    // compared.
    ASSERT_EQ(m_scripted.shown.size(), 1);
    EXPECT_EQ(m_scripted.shown[0],
              u"Import majetku: Firma již obsahuje dlouhodobý majetek. Importem budou dosavadní karty majetku včetně "
              u"technického zhodnocení nahrazeny. Pokračovat?"_s);
    // The changed name is still on both assets, so nothing was replaced.
    EXPECT_EQ(Rows(u"JMAJETEK.DB"_s, {u"Nazev"_s}), (QStringList{u"Zmeneno"_s, u"Zmeneno"_s}));

    m_scripted.answers = {IDYES};
    Import(13);
    // The same three rows with the same keys: the old appreciation was removed and the keys began
    // at 1 again, or there would be six rows or the keys 4 to 6.
    EXPECT_EQ(Rows(u"JTECHZHOD.DB"_s, {u"InvCislo"_s, u"Klic"_s, u"Castka"_s}), zhod);
    EXPECT_EQ(Rows(u"JMAJETEK.DB"_s, {u"Nazev"_s}), (QStringList{u"Stroj A1"_s, u"Stroj A2"_s}));

    // A cancel at the second record: the step's tables as they were.
    m_shared->exec(u"update "_s + db::quoteIdentifier(m_shared->requireTable(u"JMAJETEK.DB"_s)) +
                   u" set \"Nazev\" = 'Pred'"_s);
    // Yes is answered, so the replacement has begun when the cancel comes, and the old rows have
    // to be brought back.
    m_scripted.answers = {IDYES};
    // The function agrees at position 0 and refuses from position 1 on.
    Import(13, [](int position, int, const QString&) { return position < 1; });
    EXPECT_EQ(Rows(u"JMAJETEK.DB"_s, {u"Nazev"_s}), (QStringList{u"Pred"_s, u"Pred"_s}));
    // The appreciation belongs to the same step as the assets and must come back with them.
    EXPECT_EQ(Rows(u"JTECHZHOD.DB"_s, {u"InvCislo"_s, u"Klic"_s, u"Castka"_s}), zhod);

    // A layout without "Reinvest": the step is refused with the file named.
    m_scripted.shown.clear();
    m_scripted.answers = {IDYES};
    // Removes the field from the layout only; the data file still holds its byte, and the offsets
    // of the other fields stay right. The deletion is not limited to one version, which is enough
    // here because only version 13 has a layout in this test.
    data::GeneralLocalDb().exec(u"delete from "_s +
                                db::quoteIdentifier(data::GeneralLocalDb().requireTable(u"GZIEFLDS.DB"_s)) +
                                u" where \"Field\" = 'Reinvest'"_s);
    Import(13);
    // The box names the file whose definitions are incomplete, and it has to appear once.
    EXPECT_EQ(m_scripted.shown.filter(u"Nebyly nalezeny definice údajů pro JMAJETEK.000"_s).size(), 1)
        << J(m_scripted.shown);
    // A Yes was ready here too, yet the assets keep their names: an incomplete layout must not
    // cost the company its present rows.
    EXPECT_EQ(Rows(u"JMAJETEK.DB"_s, {u"Nazev"_s}), (QStringList{u"Pred"_s, u"Pred"_s}));
}

// The eleven tables of an older edition's company, copied into the company.
TEST_P(AssetImport, OlderEditionCopy)
{
    db::DatabaseOptions options = db::Database::defaultOptions();
    // There is no file yet in the temporary directory, so open() has to create it.
    options.create = true;
    auto old = std::make_unique<db::Database>(u"PelornOldJ"_s);
    old->setOptions(options);
    // The place and name of the company's shared storage inside the old directory;
    // CopyOldAssetTables gets just that directory and has to find the file there.
    old->setPath(db::storageFile(db::StoragePart::CompanyShared, m_old.path()));
    old->open();
    for (const char* table :
         {"JKLASIF.DB", "JPARAMMAJ.DB", "JMAJETEK.DB", "JPOLOZKY.DB", "JTECHZHOD.DB", "JDANODPISY.DB", "JUCODPISY.DB",
          "JDROBMAJ.DB", "JLEASING.DB", "JSPLKAL.DB", "JDANNAKL.DB"}) {
        // The structure is taken from the present company's table, so old and new columns agree.
        db::TableDef def = m_shared->tableDef(m_shared->requireTable(QString::fromLatin1(table)));
        // Without the checks, rows with only a few columns filled can be inserted into the old
        // tables.
        def.checks.clear();
        // The old table is given the plain name from the list, whatever name requireTable found in
        // the present company.
        def.name = QString::fromLatin1(table);
        old->createTable(def);
    }
    old->exec(
        SqlBuilder::insert(old->requireTable(u"JMAJETEK.DB"_s), {u"InvCislo"_s, u"Nazev"_s}, {u"O1"_s, u"Stary"_s}));
    // The high key 40 is there for the last check: a numbering that merely counted the one copied
    // row would give 2.
    old->exec(SqlBuilder::insert(old->requireTable(u"JTECHZHOD.DB"_s), {u"InvCislo"_s, u"Klic"_s, u"Castka"_s},
                                 {u"O1"_s, 40, 10.0}));
    old->exec(SqlBuilder::insert(old->requireTable(u"JPARAMMAJ.DB"_s), {u"DoklRadaUcMaj"_s}, {u"IDM"_s}));
    // Closed before the copy, which opens the same storage itself.
    old->close();

    QStringList captions;
    int counter = 0;
    const int failed =
        m_assets->CopyOldAssetTables(m_old.path(), counter, 11, {}, [&](int& c, int, const QString& caption, bool) {
            ++c;
            captions << caption;
        });
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(counter, 11);
    // The first and the last caption stand for the order of the copy: the classifications at the
    // beginning, the tax costs of leasing at the end.
    EXPECT_EQ(captions.first(), u"Seznam klasifikací"_s);
    EXPECT_EQ(captions.last(), u"Leasingový majetek - daňové náklady"_s);
    EXPECT_EQ(J(Rows(u"JMAJETEK.DB"_s, {u"InvCislo"_s, u"Nazev"_s})), J({u"O1|Stary"_s}));
    // The parameters are copied like the other tables, although the company may already have a row
    // of its own: just the old one is expected.
    EXPECT_EQ(J(Rows(u"JPARAMMAJ.DB"_s, {u"DoklRadaUcMaj"_s})), J({u"IDM"_s}));
    // The appreciation keys continue after the rows copied.
    m_assets->taMajetek.Refresh();
    m_assets->taTechZhod.Append();
    // Compared with "greater than" because a key above 40 is what matters; it cannot meet the
    // copied row.
    EXPECT_GT(m_assets->taTechZhod.FieldByName(u"Klic"_s)->AsInteger(), 40);
    m_assets->taTechZhod.Cancel();
}

// Creates the runs of the TEST_P cases above; without it they would be compiled but not run.
PELORN_DATA_BOTH_ENGINES(AssetImport);

}  // namespace
}  // namespace pelorn::assets::test
