// The payroll of the DOS edition taken over: the entry with its seventeen
// files, the parameters and the registers, on both engines. The old files
// are written byte by byte from the layouts the tests lay into the import
// metadata; every run is the payroll's part of a company's conversion, in
// the company's unit of work.
#include "payroll/PayrollTestSupport.h"

#include "data/DataModG.h"
#include "data/QDbFirma.h"
#include "data/QGConversionRun.h"
#include "exchange/conversion/modules/QCnvMImport.h"
#include "exchange/conversion/modules/OldFilesSupport.h"
#include "foundation/fand/FandTestFiles.h"
#include "foundation/fand/QGFandCatalog.h"
#include "payroll/data/QMImport.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

namespace pelorn::exchange::conversion::test {
namespace {

using db::SqlBuilder;
using namespace exchange::test;
using namespace Qt::Literals::StringLiterals;

// The order of the fields matters twice: DeclareOldLayout adds up the widths to get each Offset,
// and OldRecord takes the values by position. Here MzdovéObd starts at 1, ZaokrPrům at 7,
// DenVýplaty at 13 and Saldo_Mzdy at 15, as a date and a number take 6 bytes each and the text its
// 2. A field put in the middle shifts every value list written for this layout.
const std::vector<TOldField> kMFirma = {{u"MzdovéObd", 'D'},     {u"ZaokrPrům", 'R'},     {u"DenVýplaty", 'A', 2},
                                        {u"Saldo_Mzdy", 'B'},    {u"Saldo331", 'B'},      {u"Saldo366", 'B'},
                                        {u"PrefDoklÚč", 'A', 5}, {u"PrefDoklPZ", 'A', 5}, {u"ZakPojZam", 'R'}};
// Six numbers of 6 bytes after the leading byte make a record of 37 bytes. There is no column for
// the basic leave, so the ZaklDovol of 20 that SettingsAndRegisters expects does not come from
// this file.
const std::vector<TOldField> kMPar = {{u"ÚvazekDnů", 'R'}, {u"ÚvazekHod", 'R'}, {u"Přesčas", 'R'},
                                      {u"Svátek", 'R'},    {u"Prostředí", 'R'}, {u"Noc", 'R'}};
const std::vector<TOldField> kMFunkce = {{u"Funkce", 'A', 5}, {u"Název", 'A', 30}};
const std::vector<TOldField> kMOdvody = {
    {u"Odvod", 'A', 5}, {u"Název", 'A', 30}, {u"ZdravPoj", 'A', 1}, {u"SocPojišť", 'A', 1}, {u"OSSZ", 'A', 2}};
const std::vector<TOldField> kMPlatidl = {{u"Částka", 'R'}};
// Symb packs several payment symbols into one text, each behind its letter, as in
// "v/123/4,k/0308"; the conversion has to take it apart. Klient stands last on purpose of use:
// MissingFieldDefinitions drops it, and the offsets of the other fields stay valid.
const std::vector<TOldField> kMPojist = {
    {u"Pojišťovna", 'A', 10}, {u"AU", 'A', 3}, {u"Symb", 'A', 30}, {u"Klient", 'A', 10}};
const std::vector<TOldField> kMPrace = {
    {u"Práce", 'A', 5}, {u"Název", 'A', 30}, {u"Jednotka", 'A', 3}, {u"Sazba", 'R'}};
const std::vector<TOldField> kMPracov = {{u"Pracoviště", 'A', 5}, {u"Název", 'A', 30}, {u"Středisko", 'A', 5}};
const std::vector<TOldField> kMVzdel = {{u"Vzdělání", 'A', 5}, {u"Název", 'A', 20}};
// The two memo fields at the end hold only a 4-byte position in the table's ".T00" file, with 0
// for no text. The other fields lie in the record itself, so a text longer than its width here
// cannot be carried by them.
const std::vector<TOldField> kMZamest = {
    {u"Číslo", 'A', 10},  {u"Narození", 'D'},      {u"MístoNar", 'A', 20},  {u"RodnéPříjm", 'A', 20},
    {u"RČ", 'A', 11},     {u"OP", 'A', 10},        {u"RodinStav", 'A', 10}, {u"Pojišťovna", 'A', 5},
    {u"Funkce", 'A', 5},  {u"Pracoviště", 'A', 5}, {u"Třída", 'A', 3},      {u"HodinTarif", 'R'},
    {u"MěsTarif", 'R'},   {u"Vzdělání", 'A', 5},   {u"Středisko", 'A', 5},  {u"Výkon", 'A', 5},
    {u"Zakázka", 'A', 5}, {u"Zaměstnan", 'B'},     {u"AU", 'A', 3},         {u"Odvod", 'A', 5},
    {u"DatNástup", 'D'},  {u"DatUkonč", 'D'},      {u"Vyřazen", 'B'},       {u"MzdaBÚ", 'R'},
    {u"ZapočRoky", 'R'},  {u"ZapočDny", 'R'},      {u"BÚčet", 'A', 25},     {u"SpecSym", 'A', 10},
    {u"TýdÚvazDnů", 'R'}, {u"TýdÚvazHod", 'R'},    {u"Prohlášení", 'B'},    {u"ZákladDaně", 'R'},
    {u"OdvedÚhrn", 'R'},  {u"Důchod", 'R'},        {u"PrůmNáhrad", 'R'},    {u"PrůmNemoc", 'R'},
    {u"ZvýšZákl", 'R'},   {u"ZVS", 'B'},           {u"NezdMin", 'B'},       {u"ManželMěs", 'R'},
    {u"VyžDítěMěs", 'R'}, {u"ČásInvDMěs", 'R'},    {u"InvDMěs", 'R'},       {u"ZTP_PMěs", 'R'},
    {u"StudentMěs", 'R'}, {u"JinéOdpRČ", 'R'},     {u"HypoÚrokRČ", 'R'},    {u"DaryRČ", 'R'},
    {u"NováDovol", 'R'},  {u"StaráDovol", 'R'},    {u"Děti", 'M'},          {u"PředešláJm", 'M'}};

// An old personnel card: the values by field name, the others empty.
QVariantList Card(const QVariantMap& values)
{
    // The record is built in the order of kMZamest, whatever the order of the map. A field left
    // out becomes an invalid QVariant, which OldRecord writes as an empty text, 0, false, a zero
    // date or a memo position of 0. A key that is no field of the layout is dropped without a
    // sign, so a misspelt name shows up only as an empty value in the result.
    QVariantList record;
    for (const TOldField& f : kMZamest)
        record << values.value(QString::fromUtf16(f.name));
    return record;
}

// One text with a row on each line lets a single comparison check the number of rows, their order
// and their content, and a failure prints the whole table. The result is UTF-8, which the expected
// literals with diacritics rely on.
std::string LinesText(const QStringList& lines) { return lines.join(u'\n').toStdString(); }

// A test writes its old files, calls Convert and then reads the tables, the log or m_run. The
// files, m_files and m_run last for the whole test, so a second Convert reads again everything
// written before it, and callbacks set on m_run stay until they are replaced.
class PayrollConversion : public payroll::test::PayrollTest {
protected:
    void SetUp() override
    {
        // The base comes first because programDb() and Company(), used below, rely on its
        // databases.
        PayrollTest::SetUp();
        // A skip or a fatal failure in the base's SetUp only returns from that method, so without
        // this check the lines below would go on to use databases that were not opened.
        if (IsSkipped() || HasFatalFailure())
            return;
        MakeStartingDataImage();
        // The credits of 2007, the import year of the old data: 600 and 500 a month.
        db::Database& general = programDb();
        // The old row for 1 January 2007 goes first, so that just one row carries that date. The
        // amounts are yearly: 7200 / 12 gives the 600 and 6000 / 12 the 500 that the tests expect
        // as monthly credits, while EmployeeCard expects the yearly figures themselves.
        const QString parRok = general.requireTable(u"GPARROK.DB"_s);
        general.exec(SqlBuilder::remove(parRok, SqlBuilder::equals({u"DatumOd"_s}, {QDate(2007, 1, 1)})));
        general.exec(SqlBuilder::insert(parRok, {u"DatumOd"_s, u"NezdanitelneMinimum"_s, u"Dite"_s, u"Manzelka"_s},
                                        {QDate(2007, 1, 1), 7200.0, 6000.0, 4200.0}));
        m_g = std::make_unique<data::TdmG>();
        ASSERT_TRUE(QDir(m_old.path()).mkpath(u"FIRMA"_s));
        // The log's folder must exist and its name be set before the old file is removed. A log
        // left by an earlier test would otherwise satisfy a check for a line that this test's run
        // never wrote.
        QDir().mkpath(data::CurrentWorkDir());
        data::SetWorkLogFile(u"LogImport.txt"_s);
        QFile::remove(data::WorkLogFileName());
        m_run.Source = data::TConversionSource::PelornDos;
        m_run.Version = 13;
        // Root ends with a slash and CompanyDir does not; keep the difference when changing the
        // paths, as both are plain texts that the conversion builds file names from.
        m_run.Root = m_old.path() + u'/';
        m_run.CompanyDir = m_old.filePath(u"FIRMA"_s);
        m_run.DataDir = m_run.CompanyDir;
        // The run only points to the company's database, which the base fixture keeps. Convert
        // opens its transaction on the same database, so what the steps write through Unit is
        // committed or rolled back with it.
        m_run.Unit = &Company();
        // The steps are installed by a free function and not on m_run, so they outlive this
        // object; TearDown has to take them out again.
        InstallPelornDosPayrollSteps();
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even after a SetUp that failed or skipped, so these lines must
        // also work when nothing was installed; resetting an empty pointer does nothing. The
        // objects made here go before the base's TearDown, in the reverse of the order in which
        // they were set up.
        payroll::SetPelornDosSteps({});
        data::ClearWorkLogFile();
        m_catalog.reset();
        m_g.reset();
        PayrollTest::TearDown();
    }

    // The layout of the old file in the import metadata (version 13) and
    // the file with its records, each the values of the fields in order (a
    // text as windows-1250 bytes, a number, a date or a flag); the catalog
    // names every file written.
    void WriteOldFile(const QString& table, const std::vector<TOldField>& fields,
                      const std::vector<QVariantList>& records)
    {
        // The layout is declared once for each table, so writing the table again with other fields
        // changes only the bytes and not the metadata. A test that wants a shorter record must
        // therefore also call DropOldField, and the field dropped must be the last one or the
        // offsets of those after it no longer fit.
        db::Database& general = *m_generalLocal;
        if (general.rowCount(general.requireTable(u"GZIETBLS.DB"_s),
                             SqlBuilder::equals({u"Program"_s, u"LTable"_s}, {u"Pelorn13"_s, table})) == 0)
            DeclareOldLayout(general, u"Pelorn13"_s, table, fields);
        QList<QByteArray> bytes;
        // The 16 leading bytes keep position 0 free to mean "no text". The first memo text
        // therefore lies at 16; with its 2-byte length, a text of 5 bytes ends at 23, where the
        // next one starts. One buffer serves all records of the table, so their positions follow
        // on from each other.
        QByteArray memo(16, '\0');
        // toLatin1 turns a character outside Latin-1, such as "č", into a question mark. The
        // values of the tests are therefore written without diacritics, while the field names,
        // which go only to the metadata, keep theirs.
        for (const QVariantList& values : records)
            bytes << OldRecord(
                fields, values, [](const QString& text) { return text.toLatin1(); }, &memo);
        ASSERT_TRUE(WriteFile(m_old.filePath(u"FIRMA/"_s + table + u".000"_s), FandFile(bytes)));
        // The memo file is written for every table, also for one without memo fields; it then
        // holds just the 16 leading bytes.
        ASSERT_TRUE(WriteFile(m_old.filePath(u"FIRMA/"_s + table + u".T00"_s), memo));
        if (!m_files.contains(table))
            m_files << table;
        // The catalog is written whole each time from m_files, which holds each table once, so
        // rewriting a table's file adds no second entry. The entry names a DOS path such as
        // "C:\UCTO\FIRMA\MFIRMA.000", though the file lies in the test's folder; finding it there
        // is part of what the conversion must do.
        QList<QByteArray> catalog;
        for (const QString& t : m_files)
            catalog << CatalogRecord(t.toLatin1(), 0x11, "C:\\UCTO\\FIRMA\\" + t.toLatin1() + ".000");
        ASSERT_TRUE(WriteFile(m_old.filePath(u"S.CAT"_s), FandFile(catalog)));
    }
    // Removes a field from a layout of the import metadata.
    void DropOldField(const QString& table, const QString& field)
    {
        // Only the field's row goes; the offsets of the fields behind it stay as they were. The
        // condition names no program, so the field disappears from the table's layout in all of
        // them, and nothing happens when the table has no layout yet.
        m_generalLocal->exec(SqlBuilder::remove(m_generalLocal->requireTable(u"GZIEFLDS.DB"_s),
                                                SqlBuilder::equals({u"LTable"_s, u"Field"_s}, {table, field})));
    }

    // The payroll's part of a company's conversion, in the company's unit:
    // committed when the company converts, rolled back when it fails.
    bool Convert()
    {
        // The catalog is built anew for each run, since files written after the last run have
        // changed "S.CAT". The assignment frees the former object, so m_run.Catalog, a plain
        // pointer, has to be set again straight after it.
        m_catalog = std::make_unique<TPelorn5xCatalog>(m_old.path(), 13);
        m_catalog->SetActive(true);
        m_run.Catalog = m_catalog.get();
        m_run.StartCompany();
        // Declared outside the try block, the active run lasts longer than the unit of work, so it
        // is still in force while the unit commits or rolls back.
        data::TActiveConversionRun active(m_run);
        try {
            // The unit lives inside the try block: when a step throws, it is destroyed without a
            // commit before the handler runs, so the rollback is done by the time Convert returns
            // false. An exception of another type is not caught here and fails the test instead of
            // passing as a failed company.
            auto unit = Company().begin();
            m_payroll->ImportPelorn5xData(m_run);
            unit.commit();
            return true;
        } catch (const data::EConversionFailed&) {
            return false;
        }
    }
    QStringList Log() const
    {
        // A log that cannot be opened reads as no lines, so a check that a line is absent also
        // holds when no log was written at all.
        QFile file(data::WorkLogFileName());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // The lines keep their leading blanks, and contains() compares whole lines; this is why
        // the expected errors begin with two blanks before "chyba:".
        return QString::fromUtf8(file.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts);
    }
    // Rows of a company table as "a|b|c" (a null as "-"), sorted as texts.
    QStringList Rows(const QString& table, const QStringList& fields)
    {
        SqlBuilder q;
        q.raw(u"select "_s).identList(fields).raw(u" from "_s).ident(Company().requireTable(table));
        db::Statement st = Company().prepare(q);
        QStringList rows;
        while (st.next()) {
            QStringList values;
            for (int i = 0; i < fields.size(); ++i) {
                // A null and an empty text stay apart here: an insurer without an address shows
                // "-" for its name, but an empty symbol shows nothing between the bars. A value
                // that arrives as a bool prints as 1 or 0 and not as "true" or "false", so the
                // expected rows can be the same on both engines.
                const QVariant v = st.value(i);
                values << (v.isNull()                      ? u"-"_s
                           : v.typeId() == QMetaType::Bool ? QString::number(v.toBool())
                                                           : v.toString());
            }
            rows << values.join(u'|');
        }
        // The whole joined row is sorted by character codes, so no order of the query is needed.
        // Expected texts must follow this order: "0.5" comes before "5000", and "P001|Jan2|"
        // before "P001|Jan|", because "2" has a lower code than the bar.
        rows.sort();
        return rows;
    }

    // The folder and all the old files in it are deleted with the fixture.
    QTemporaryDir m_old;
    QStringList m_files;
    std::unique_ptr<data::TdmG> m_g;
    // Owned here, while m_run.Catalog only points to it; it must stay until Convert has finished.
    std::unique_ptr<TPelorn5xCatalog> m_catalog;
    data::TConversionRun m_run;
};

// 19 steps announced for a source of version 8 or more and 14 below; the
// files run in their order, numbered from 1; a false answer to the
// announcement imports nothing; a file the old data lack is skipped with
// its protocol line.
TEST_P(PayrollConversion, ProgressAndOrder)
{
    // Three of the files exist, and the numbers expected for them are 3, 5 and 9: a step keeps its
    // place in the fixed order, and a missing file leaves a gap instead of moving the later ones
    // up.
    WriteOldFile(u"MFUNKCE"_s, kMFunkce, {{u"F1"_s, u"Ucetni"_s}});
    WriteOldFile(u"MVZDEL"_s, kMVzdel, {{u"SS"_s, u"Stredni"_s}});
    WriteOldFile(u"MPLATIDL"_s, kMPlatidl, {{1000.0}});
    Insert(u"MFUNKCE.DB"_s, {u"Funkce"_s, u"Nazev"_s}, {u"OLD"_s, u"Puvodni"_s});
    struct Case {
        int version;
        bool go;
        int announced;
        const char16_t* steps;
        const char16_t* functions;
    };
    // The refused run still counts 19 steps, as the number is announced before the answer is
    // known, and Convert still returns true: a refusal is no failure of the company.
    for (const Case& c : {Case{13, true, 19, u"3:MFUNKCE.000 5:MPLATIDL.000 9:MVZDEL.000", u"F1|Ucetni"},
                          Case{7, true, 14, u"3:MFUNKCE.000 5:MPLATIDL.000 9:MVZDEL.000", u"F1|Ucetni"},
                          Case{13, false, 19, u"", u"OLD|Puvodni"}}) {
        SCOPED_TRACE(c.version);
        // Each case starts from the single row "OLD", because the case before may have replaced
        // it. In the refused case this row must survive, which shows that the register is not
        // emptied before the answer.
        Company().exec(SqlBuilder::remove(Company().requireTable(u"MFUNKCE.DB"_s)));
        Insert(u"MFUNKCE.DB"_s, {u"Funkce"_s, u"Nazev"_s}, {u"OLD"_s, u"Puvodni"_s});
        int announced = -1;
        QStringList steps;
        // Only the version of the run changes. The layouts stay declared for "Pelorn13" and the
        // catalog is opened for 13, so the case of version 7 reads the same files and differs in
        // the number of steps alone.
        m_run.Version = c.version;
        // The callback holds references to locals of this pass but is kept in m_run, which lives
        // longer. It must be set again in each pass before Convert is called.
        m_run.TableProgress = [&](int current, int total, const QString& file) {
            // The announcement is the call with step 0 and no file name; any other call is a step
            // and must repeat the total announced for this case.
            if (current == 0 && file.isEmpty()) {
                announced = total;
                return c.go;
            }
            EXPECT_EQ(total, c.announced);
            steps << u"%1:%2"_s.arg(current).arg(QFileInfo(file).fileName());
            return true;
        };
        ASSERT_TRUE(Convert()) << LinesText(m_run.Lines());
        EXPECT_EQ(announced, c.announced);
        EXPECT_EQ(steps.join(u' '), QString::fromUtf16(c.steps));
        EXPECT_EQ(LinesText(Rows(u"MFUNKCE.DB"_s, {u"Funkce"_s, u"Nazev"_s})),
                  QString::fromUtf16(c.functions).toStdString());
        // No MFIRMA is written in this test, so a run that goes ahead must report it as left out
        // and a refused one must not. Since the refused case comes last on the same m_run, the
        // check also shows that lines of the earlier runs are gone.
        EXPECT_EQ(m_run.Lines().contains(u"Soubor MFIRMA nebyl nalezen, převod byl vynechán."_s), c.go)
            << LinesText(m_run.Lines());
    }
}

// The parameters and the registers: the rounding's sign reversed, the
// pay day from its text, the flags and series; the categories' codes
// ("OST" for an empty one, "%" → "P", empty → "R") and their sickness
// insurance from the starting data; the insurers' symbol and their address
// from the address book; every register replaced.
TEST_P(PayrollConversion, SettingsAndRegisters)
{
    // The address book knows "ZP111" but not "ZP999". The first insurer therefore gets name,
    // street and bank account from here, and the second is still imported with these columns null.
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s, u"Ulice"_s, u"BaUcet"_s, u"KodBanky"_s},
           {u"ZP111"_s, u"Vojenska ZP"_s, u"Drahobejlova 4"_s, u"123456"_s, u"0800"_s});
    Insert(u"MPRACE.DB"_s, {u"Prace"_s, u"Nazev"_s}, {u"OLD"_s, u"Puvodni"_s});
    WriteOldFile(u"MPAR"_s, kMPar, {{5.0, 37.5, 25.0, 100.0, 10.0, 20.0}});
    WriteOldFile(u"MFUNKCE"_s, kMFunkce, {{u"F1"_s, u"Ucetni"_s}, {u"F2"_s, u"Mzdova"_s}});
    // The second and third records both become "OST", one from an empty code and one from a blank.
    // The third is refused as a duplicate, logged and counted, while "Ostatni" stays. In "HPP" the
    // "%" turns into "P" and the empty value into "R"; "M" and "P" pass unchanged. "XYZ" is
    // imported too, but with an empty Nem.
    WriteOldFile(u"MODVODY"_s, kMOdvody,
                 {{u"HPP"_s, u"Hlavni"_s, u"%"_s, u""_s, u"1"_s},
                  {u""_s, u"Ostatni"_s, u"M"_s, u"P"_s, u""_s},
                  {u" "_s, u"Zase ostatni"_s, u"M"_s, u"P"_s, u""_s},
                  {u"XYZ"_s, u"Neznama"_s, u""_s, u"%"_s, u""_s}});
    WriteOldFile(u"MPLATIDL"_s, kMPlatidl, {{5000.0}, {0.5}});
    // "v/123/4,k/0308" must give the variable symbol 1234: the part after "v" without its slash. A
    // text with only a "k" part gives an empty variable symbol.
    WriteOldFile(u"MPOJIST"_s, kMPojist,
                 {{u"ZP111"_s, u"12"_s, u"v/123/4,k/0308"_s, u"K1"_s}, {u"ZP999"_s, u""_s, u"k/0308"_s, u""_s}});
    WriteOldFile(u"MPRACE"_s, kMPrace, {{u"P1"_s, u"Soustruzeni"_s, u"ks"_s, 12.5}});
    WriteOldFile(u"MPRACOV"_s, kMPracov, {{u"D1"_s, u"Dilna"_s, u"S01"_s}});
    WriteOldFile(u"MVZDEL"_s, kMVzdel, {{u"VS"_s, u"Vysokoskolske"_s}});
    // zaokr and den go into the MFIRMA record, and parZpr is the row of MPARZPR they should lead
    // to: its first seven columns come from MFIRMA and the rest from the parameters.
    struct Case {
        double zaokr;
        const char* den;
        bool stored;  // the parameters record goes through
        const char16_t* parZpr;
    };
    for (const Case& c : {Case{2, "15", true, u"-2|15|1|0|1|um|pm|5|37.5|20|25|100|10|20"},
                          Case{0, "9", true, u"0|9|1|0|1|um|pm|5|37.5|20|25|100|10|20"},
                          // The pay day is no number: the record fails and
                          // the second step makes the row with its own fields.
                          Case{2, "x", false, u"-|-|-|-|-|-|-|5|37.5|20|25|100|10|20"}}) {
        SCOPED_TRACE(c.den);
        // The row of the case before would hide the nulls that the last case expects, so the table
        // is emptied for each one.
        Company().exec(SqlBuilder::remove(Company().requireTable(u"MPARZPR.DB"_s)));
        // With the log removed, the checks of this case, and those after the loop for the last
        // case, see the lines of a single run.
        QFile::remove(data::WorkLogFileName());
        // Only MFIRMA changes between the cases. The other files stay in the folder, so every pass
        // imports all registers again, and their rows after the loop are right only if each import
        // replaces the last one.
        WriteOldFile(
            u"MFIRMA"_s, kMFirma,
            {{QDate(2007, 3, 1), c.zaokr, QString::fromLatin1(c.den), true, false, true, u"um"_s, u"pm"_s, 0.0}});
        ASSERT_TRUE(Convert()) << LinesText(m_run.Lines());
        EXPECT_EQ(LinesText(Rows(u"MPARZPR.DB"_s,
                                 {u"ZaokrPrumNahr"_s, u"DenVyplaty"_s, u"UctovatZaPrac"_s, u"Saldo331"_s, u"Saldo366"_s,
                                  u"DoklRadaU"_s, u"DoklRadaP"_s, u"TydUvazDnu"_s, u"TydUvazHod"_s, u"ZaklDovol"_s,
                                  u"Prescas"_s, u"Svatek"_s, u"Prostredi"_s, u"Noc"_s})),
                  QString::fromUtf16(c.parZpr).toStdString());
        // MzOb is the year of MzdovéObd, so 1 March 2007 gives 2007, and it is set only when the
        // parameters record was stored. The last case uses the same m_run after two that set it,
        // so it also checks that the value does not carry over.
        EXPECT_EQ(m_run.MzOb.has_value(), c.stored);
        EXPECT_EQ(m_run.MzOb.value_or(0), c.stored ? 2007 : 0);
        EXPECT_EQ(Log().contains(u"  chyba: Den výplaty \"x\" není celé číslo."_s), !c.stored) << LinesText(Log());
    }
    EXPECT_EQ(LinesText(Rows(u"MFUNKCE.DB"_s, {u"Funkce"_s, u"Nazev"_s})), "F1|Ucetni\nF2|Mzdova");
    // The sickness insurance in the last column has no field in the old file; "HPP" gets "A",
    // while the other two codes stay empty.
    EXPECT_EQ(LinesText(Rows(u"MODVODY.DB"_s, {u"Odvod"_s, u"Nazev"_s, u"ZdrPoj"_s, u"SocPoj"_s, u"OSSZ"_s, u"Nem"_s})),
              "HPP|Hlavni|P|R|1|A\nOST|Ostatni|M|P||\nXYZ|Neznama|R|P||");
    EXPECT_TRUE(Log().contains(u"  chyba: Kategorie OST již existuje."_s)) << LinesText(Log());
    EXPECT_TRUE(Log().contains(u"nepřeneseno: 1"_s)) << LinesText(Log());
    EXPECT_EQ(LinesText(Rows(u"MPLATIDL.DB"_s, {u"Castka"_s})), "0.5\n5000");
    EXPECT_EQ(LinesText(Rows(u"MPOJIST.DB"_s, {u"Pojistovna"_s, u"Nazev"_s, u"Ulice"_s, u"BaUcet"_s, u"KodBanky"_s,
                                               u"AU"_s, u"VarSym"_s, u"Klient"_s})),
              "ZP111|Vojenska ZP|Drahobejlova 4|123456|0800|12|1234|K1\nZP999|-|-|-|-|||");
    EXPECT_EQ(LinesText(Rows(u"MPRACE.DB"_s, {u"Prace"_s, u"Nazev"_s, u"Jednotka"_s, u"Sazba"_s})),
              "P1|Soustruzeni|ks|12.5");
    EXPECT_EQ(LinesText(Rows(u"MPRACOV.DB"_s, {u"Pracoviste"_s, u"Nazev"_s, u"Stredisko"_s})), "D1|Dilna|S01");
    EXPECT_EQ(LinesText(Rows(u"MVZDEL.DB"_s, {u"Vzdelani"_s, u"Nazev"_s})), "VS|Vysokoskolske");
    EXPECT_TRUE(Log().contains(u"Import seznamu zdravotních pojišťoven"_s)) << LinesText(Log());
}

// A field that is read but not required reads as empty with one protocol
// line; a required one the layout lacks fails the company with a message
// naming the file and the field, and the registers emptied before stay as
// they were.
TEST_P(PayrollConversion, MissingFieldDefinitions)
{
    Insert(u"MFUNKCE.DB"_s, {u"Funkce"_s, u"Nazev"_s}, {u"OLD"_s, u"Puvodni"_s});
    WriteOldFile(u"MFUNKCE"_s, kMFunkce, {{u"F1"_s, u"Ucetni"_s}});
    WriteOldFile(u"MPOJIST"_s, kMPojist, {{u"ZP111"_s, u"12"_s, u"v123"_s, u"K1"_s}});
    // Removing the last field leaves the declared offsets of the other three right. The file is
    // then written again without that field, so bytes and metadata agree, and WriteOldFile does
    // not declare the table a second time.
    DropOldField(u"MPOJIST"_s, u"Klient"_s);
    WriteOldFile(u"MPOJIST"_s, {kMPojist.begin(), kMPojist.end() - 1}, {{u"ZP111"_s, u"12"_s, u"v123"_s}});
    ASSERT_TRUE(Convert()) << LinesText(m_run.Lines());
    // The missing field gives an empty text and not a null. The symbol "v123", without a slash
    // after the letter, must give 123 just as the form with one does.
    EXPECT_EQ(LinesText(Rows(u"MPOJIST.DB"_s, {u"Pojistovna"_s, u"VarSym"_s, u"Klient"_s})), "ZP111|123|");
    EXPECT_EQ(m_run.Lines().filter(u"Klient"_s).size(), 1) << LinesText(m_run.Lines());

    // The first run replaced the register, so it is set back to "OLD" for the rollback check of
    // the second run.
    Company().exec(SqlBuilder::remove(Company().requireTable(u"MFUNKCE.DB"_s)));
    Insert(u"MFUNKCE.DB"_s, {u"Funkce"_s, u"Nazev"_s}, {u"OLD"_s, u"Puvodni"_s});
    // This takes the field out of a layout that already exists; if there is none, the next line
    // declares one with the first field alone. Either way Název is missing when MVZDEL is read.
    DropOldField(u"MVZDEL"_s, u"Název"_s);
    WriteOldFile(u"MVZDEL"_s, {kMVzdel.front()}, {{u"VS"_s}});
    EXPECT_FALSE(Convert());
    EXPECT_TRUE(m_run.FailureReason().contains(u"Nebyly nalezeny definice údajů pro MVZDEL.000 (Název)"_s))
        << m_run.FailureReason().toStdString();
    // MFUNKCE is step 3 and MVZDEL step 9, so "F1" was already written when the run failed.
    // Finding "OLD" here shows that the whole unit was rolled back, not just the failing step. The
    // insurer below is the row that the first run committed.
    EXPECT_EQ(LinesText(Rows(u"MFUNKCE.DB"_s, {u"Funkce"_s, u"Nazev"_s})), "OLD|Puvodni");
    EXPECT_EQ(LinesText(Rows(u"MPOJIST.DB"_s, {u"Pojistovna"_s})), "ZP111");
}

// The personnel card: the employee from the address book and the card, its
// marital status, relation, birth date and bank account; the yearly tax
// credits of the import year ("ManželMěs" 12 an "N" row of 0); the leave
// row; the children (a second "Jan" is "Jan2", a blank name line adds no
// child, blank and invalid dates none, the last line without its line end
// read) and the previous surnames (empty lines skipped). The employee and
// wage tables are emptied first.
TEST_P(PayrollConversion, EmployeeCard)
{
    // P001 has an account here and another on its card, while P002 has one only here. The expected
    // rows show that the card's 123456/0800 wins over 999/0100, and that 555/0300 is used when the
    // card has none.
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"BaUcet"_s, u"KodBanky"_s},
           {u"P001"_s, u"Jana"_s, u"Novakova"_s, u"999"_s, u"0100"_s});
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"BaUcet"_s, u"KodBanky"_s},
           {u"P002"_s, u"Petr"_s, u"Dvorak"_s, u"555"_s, u"0300"_s});
    // These rows of "OLD" and its wage exist only to be removed: a table that is not emptied would
    // show them in the comparisons below.
    Insert(u"MZAMEST.DB"_s, {u"Prac"_s, u"Prijmeni"_s}, {u"OLD"_s, u"Puvodni"_s});
    Insert(u"MDETI.DB"_s, {u"Prac"_s, u"Jmeno"_s}, {u"OLD"_s, u"Dite"_s});
    AddWage(900, u"OLD"_s, 2006, 12, 10000);
    WriteOldFile(u"MFIRMA"_s, kMFirma, {{QDate(2007, 3, 1), 2.0, u"15"_s, true, false, true, u"um"_s, u"pm"_s, 0.0}});
    // The memo of the children is laid out in fixed columns, so the blanks inside its lines are
    // data and must not be changed: the name, the date, the note and the personal number are told
    // apart by their position. The amounts with decimals, 12.9 months and 1500.7, test how
    // fractions are treated.
    WriteOldFile(u"MZAMEST"_s, kMZamest,
                 {Card({{u"Číslo"_s, u"P001"_s},
                        {u"Narození"_s, QDate(1970, 4, 3)},
                        {u"RodnéPříjm"_s, u"Mala"_s},
                        {u"RodinStav"_s, u"rozvedena"_s},
                        {u"Odvod"_s, u"HPP"_s},
                        {u"DatNástup"_s, QDate(2005, 2, 1)},
                        {u"BÚčet"_s, u"123456/0800"_s},
                        {u"SpecSym"_s, u"77"_s},
                        {u"MzdaBÚ"_s, 5000.0},
                        {u"NezdMin"_s, true},
                        {u"ManželMěs"_s, 12.0},
                        {u"VyžDítěMěs"_s, 12.9},
                        {u"DaryRČ"_s, 1500.7},
                        {u"NováDovol"_s, 20.0},
                        {u"StaráDovol"_s, 3.0},
                        {u"Děti"_s,
                         u"Jan                            1.2.03    prvni\r\n"
                         u"Jan                            \r\n"
                         u"                               5.5.05\r\n"
                         u"Eva                            31.2.05   treti                         0305051234"_s},
                        {u"PředešláJm"_s, u"Mala\r\n\r\n  \r\nVelka\r\n"_s}}),
                  Card({{u"Číslo"_s, u"P002"_s}, {u"RodinStav"_s, u"rozvedeny"_s}, {u"Odvod"_s, u" "_s}})});
    ASSERT_TRUE(Convert()) << LinesText(m_run.Lines());
    // "rozvedena" with a maiden name gives "ra", and "rozvedeny" without one "ry". The blank Odvod
    // of P002 becomes "OST", as an empty one does in MODVODY. An amount in MzdaBÚ also sets the
    // flag MzdaNaUcet, so 5000 gives 1 and 5000, and no amount gives 0 and 0.
    EXPECT_EQ(
        LinesText(Rows(u"MZAMEST.DB"_s, {u"Prac"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"RodinnyStav"_s,
                                         u"PracPravVztah"_s, u"Narozeni"_s, u"DatumNastupu"_s, u"Odvod"_s, u"BaUcet"_s,
                                         u"KodBanky"_s, u"SpecSym"_s, u"MzdaNaUcet"_s, u"NaUcet"_s})),
        "P001|Jana|Novakova|ra|P|1970-04-03|2005-02-01|HPP|123456|0800|77|1|5000\n"
        "P002|Petr|Dvorak|ry|M|-|-|OST|555|0300|-|0|0");
    // Fractions are cut and not rounded: 12.9 months count as 12, and 12 × 500 gives 6000; the
    // gifts of 1500.7 give 1500. The row "Z" holds the full 7200 for the year, and the monthly
    // column stays 0, as these are yearly credits.
    EXPECT_EQ(LinesText(Rows(u"MOPNEZDC.DB"_s, {u"Prac"_s, u"Rok"_s, u"Typ"_s, u"MesCastka"_s, u"RocCastka"_s})),
              "P001|2007|A|0|1500\nP001|2007|D|0|6000\nP001|2007|N|0|0\nP001|2007|Z|0|7200");
    // The new leave goes to Narok and the old one to ZMinRoku. P002 has neither on its card but
    // still gets its row, with zeros.
    EXPECT_EQ(LinesText(Rows(u"MDOVOL.DB"_s, {u"Prac"_s, u"Rok"_s, u"Narok"_s, u"Vybrana"_s, u"ZMinRoku"_s})),
              "P001|2007|20|0|3\nP002|2007|0|0|0");
    // The two-digit year in "1.2.03" is read as 2003, with the day first. "31.2.05" is no real
    // date, so Eva keeps her note and number but has no birth date. All three children are marked
    // for the credit.
    EXPECT_EQ(LinesText(Rows(u"MDETI.DB"_s,
                             {u"Prac"_s, u"Jmeno"_s, u"Narozeni"_s, u"Poznamka"_s, u"RC"_s, u"UplatnitNezdC"_s})),
              "P001|Eva|-|treti|0305051234|1\nP001|Jan2|-|||1\nP001|Jan|2003-02-01|prvni||1");
    EXPECT_EQ(LinesText(Rows(u"MPRIJM.DB"_s, {u"Prac"_s, u"Prijmeni"_s})), "P001|Mala\nP001|Velka");
    // No wage file was written in this test, so the old wage is gone because of the import of the
    // cards and not through a replacement by new wages.
    EXPECT_EQ(Company().rowCount(Company().requireTable(u"MMZDY.DB"_s)), 0);
    EXPECT_TRUE(Log().contains(u"přeneseno záznamů: 2"_s)) << LinesText(Log());
}

// What fails alone: a card whose personal number is taken leaves none of
// its rows (no tax credits); the hundredth child of one name is refused,
// logged and counted, and its employee stays with the other 99.
TEST_P(PayrollConversion, FailedRecordsLeaveNothing)
{
    // The names are kept unique by a number: "Jan", then "Jan2" up to "Jan99", which makes 99
    // children. The hundredth finds no free number and is refused.
    QString hundred;
    for (int i = 0; i < 100; ++i)
        hundred += u"Jan\r\n"_s;
    // Both cards have the number P001. The second also carries a credit and 25 days of leave, so
    // rows left behind by the refused card would be seen in the tables below.
    WriteOldFile(u"MZAMEST"_s, kMZamest,
                 {Card({{u"Číslo"_s, u"P001"_s}, {u"NezdMin"_s, true}, {u"Děti"_s, hundred}}),
                  Card({{u"Číslo"_s, u"P001"_s}, {u"NezdMin"_s, true}, {u"NováDovol"_s, 25.0}})});
    ASSERT_TRUE(Convert()) << LinesText(m_run.Lines());
    // A single "Z" row and a leave of 0 both belong to the first card. A second "Z" or a leave of
    // 25 would mean that part of the refused card had been stored.
    EXPECT_EQ(LinesText(Rows(u"MOPNEZDC.DB"_s, {u"Prac"_s, u"Typ"_s})), "P001|Z");
    EXPECT_EQ(LinesText(Rows(u"MDOVOL.DB"_s, {u"Prac"_s, u"Narok"_s})), "P001|0");
    EXPECT_EQ(Company().rowCount(Company().requireTable(u"MDETI.DB"_s)), 99);
    const QStringList log = Log();
    EXPECT_TRUE(log.contains(u"  chyba: Pracovník P001 již existuje."_s)) << LinesText(log);
    EXPECT_TRUE(log.contains(u"  chyba: Pro Jan nebyl nalezen volný klíč (zkoušeno 99 pořadových čísel)."_s))
        << LinesText(log);
    // These counts are of cards: the first is transferred in spite of its refused child, and the
    // second is not.
    EXPECT_TRUE(log.contains(u"přeneseno záznamů: 1"_s) && log.contains(u"nepřeneseno: 1"_s)) << LinesText(log);
    EXPECT_TRUE(m_run.Lines().filter(u"nebylo převedeno"_s).size() == 1) << LinesText(m_run.Lines());
}

// The cards report their progress every record below 50 cards, every
// fifth below 100 and every thirtieth from 500 on.
TEST_P(PayrollConversion, ProgressIntervalsOfTheCards)
{
    // Each tuple holds the number of cards and the first two record numbers expected in the
    // reports; 49 is the highest count that still reports every record.
    for (const auto& [count, first, second] : {std::tuple{49, 1, 2}, std::tuple{60, 5, 10}, std::tuple{600, 30, 60}}) {
        SCOPED_TRACE(count);
        std::vector<QVariantList> cards;
        // Each card has its own number, from "P0" on, so none is refused as a duplicate and the
        // final count can equal the number written.
        for (int i = 0; i < count; ++i)
            cards.push_back(Card({{u"Číslo"_s, u"P%1"_s.arg(i)}}));
        WriteOldFile(u"MZAMEST"_s, kMZamest, cards);
        QList<int> reported;
        m_run.RecordProgress = [&](int current, int, const QString& file) {
            // The callback serves other files too, so only MZAMEST counts. The call for record 0
            // is left out, and a record reported twice is taken once, so the list gives the
            // interval directly.
            if (QFileInfo(file).baseName() == u"MZAMEST"_s && current > 0 && !reported.contains(current))
                reported << current;
            return true;
        };
        ASSERT_TRUE(Convert()) << LinesText(m_run.Lines());
        // The check must stop the test here, as the two lines below read the first two elements.
        ASSERT_GE(reported.size(), 2);
        EXPECT_EQ(reported.at(0), first);
        EXPECT_EQ(reported.at(1), second);
        // The second pass finds the 49 employees of the first; only because the table is emptied
        // by each import is the count 60 and not 109.
        EXPECT_EQ(Company().rowCount(Company().requireTable(u"MZAMEST.DB"_s)), count);
    }
}

// The layouts of the repeated items: every field a text of 10 or a number.
std::vector<TOldField> Layout(const std::vector<const char16_t*>& texts, const std::vector<const char16_t*>& numbers)
{
    // The texts come first, each 20 bytes wide, and then the numbers. A field keeps only the
    // pointer to its name, so the names handed in must live as long as the layout is used.
    std::vector<TOldField> fields;
    for (const char16_t* t : texts)
        fields.push_back({t, 'A', 20});
    for (const char16_t* n : numbers)
        fields.push_back({n, 'R'});
    return fields;
}
QVariantList Values(const std::vector<TOldField>& layout, const QVariantMap& values)
{
    // Fields not named get an empty text or 0.0. For a flag the 0.0 reads as false and for a date
    // as no date, which is how a wage without a month is made in MonthlyWage. As with Card, a key
    // that is not in the layout is dropped without a sign.
    QVariantList record;
    for (const TOldField& f : layout)
        record << values.value(QString::fromUtf16(f.name), f.kind == 'A' ? QVariant(u""_s) : QVariant(0.0));
    return record;
}

// The repeated items: six supplements whatever their rates, the rewards'
// codes, the children's monthly credits, a "Z" that fills the step-10 row
// first and is appended the second time, the deductions with their symbols
// (one of 0 adds nothing), the benefits, and the advance and the tax fields
// on the employee.
TEST_P(PayrollConversion, RepeatedItems)
{
    WriteOldFile(u"MFIRMA"_s, kMFirma, {{QDate(2007, 3, 1), 2.0, u"15"_s, true, false, true, u"um"_s, u"pm"_s, 0.0}});
    // NezdMin on the card creates the yearly "Z" row of 7200 that the first MDANE record then
    // finds and completes.
    WriteOldFile(u"MZAMEST"_s, kMZamest, {Card({{u"Číslo"_s, u"P001"_s}, {u"NezdMin"_s, true}})});
    const auto prip = Layout({u"Číslo", u"Odvod", u"PřípAT", u"PřípBT"},
                             {u"PřesčasH", u"PřesčasP", u"SvátekH", u"SvátekP", u"ProstředíH", u"ProstředíČ", u"NocH",
                              u"NocČ", u"PřípAH", u"PřípAP", u"PřípBH", u"PřípBČ"});
    // All rates are 0, and still six supplements are expected, two of them for the free kinds A
    // and B. Only A has a text here, "Jiny A", so the name of B stays empty.
    WriteOldFile(u"MPRIP"_s, prip, {Values(prip, {{u"Číslo"_s, u"P001"_s}, {u"PřípAT"_s, u"Jiny A"_s}})});
    const auto sloz = Layout({u"Číslo", u"Odvod", u"OdměnyAT", u"OdměnyBT", u"OdměnyCT", u"OdměnyDT", u"OdměnyET",
                              u"OdmTypA", u"OdmTypB", u"OdmTypC", u"OdmTypD", u"OdmTypE"},
                             {u"PrémieP", u"OdměnyA", u"OdměnyB", u"OdměnyC", u"OdměnyD", u"OdměnyE"});
    // The types of A and B are "-" and "+", while C, D and E have no type and no amount. These
    // three still give rows, with the code "PREM" and a rate of 0.
    WriteOldFile(u"MSLOZ"_s, sloz,
                 {Values(sloz, {{u"Číslo"_s, u"P001"_s},
                                {u"PrémieP"_s, 10.0},
                                {u"OdmTypA"_s, u"-"_s},
                                {u"OdměnyA"_s, 100.0},
                                {u"OdměnyAT"_s, u"Pokuta"_s},
                                {u"OdmTypB"_s, u"+"_s},
                                {u"OdměnyB"_s, 200.0}})});
    const auto dane = Layout(
        {u"Číslo", u"Odvod", u"ZdanPříjT", u"JinéOdpMČT"},
        {u"PenzZam", u"PenzPod", u"ZdanPříj", u"VyživDítě", u"ZvýhDítě", u"JinéOdpMČ", u"ZvýšDaňZák", u"HypoÚrokMČ"});
    // Layout makes only texts and numbers, so the flags are added afterwards with kind "B", which
    // takes 1 byte and not 6.
    std::vector<TOldField> daneFlags = dane;
    for (const char16_t* flag : {u"NezdMin", u"ČásInvD", u"InvalDůch", u"ZTP_P", u"Student", u"Prohlášení"})
        daneFlags.push_back({flag, 'B'});
    // Two records of one employee test the repetition. The first finds the "Z" row without a
    // monthly amount and fills in 600; the second finds it taken and adds a row of its own, with
    // 600 a month and 0 a year. The counts 2 and 1 of children give three "D" rows of 500.
    WriteOldFile(u"MDANE"_s, daneFlags,
                 {Values(daneFlags, {{u"Číslo"_s, u"P001"_s},
                                     {u"NezdMin"_s, true},
                                     {u"VyživDítě"_s, 2.0},
                                     {u"ZvýhDítě"_s, 1.0},
                                     {u"ZdanPříjT"_s, u"Jinde"_s},
                                     {u"ZdanPříj"_s, 3000.0},
                                     {u"Prohlášení"_s, true},
                                     {u"ZvýšDaňZák"_s, 1000.0}}),
                  Values(daneFlags, {{u"Číslo"_s, u"P001"_s}, {u"NezdMin"_s, true}, {u"Prohlášení"_s, true}})});
    std::vector<const char16_t*> srazTexts{u"Číslo", u"Odvod"},
        srazNumbers{u"Záloha", u"Spoření", u"Pojištění", u"Výživné"};
    // The layout stores bare pointers into these strings, so the list must stay alive and
    // unchanged until sraz is no longer used; temporary strings would leave the names dangling.
    QStringList owned;
    for (const QString& group : {u"Spoř"_s, u"Poj"_s, u"Výživ"_s})
        owned << u"Firma"_s + group << group + u"Účet"_s << u"BÚ"_s + group << u"Symb"_s + group << u"SpSym"_s + group;
    for (const QChar l : u"ABCDEF"_s) {
        owned << u"Srážky%1T"_s.arg(l) << u"FirmaSr%1"_s.arg(l) << u"Sráž%1Účet"_s.arg(l) << u"BÚSráž%1"_s.arg(l)
              << u"SymbSráž%1"_s.arg(l) << u"SpSym%1"_s.arg(l);
    }
    // The pointers are taken only after the list is complete. The same holds for the amounts
    // below, which are kept in a list of their own so that they become numbers.
    for (const QString& name : owned)
        srazTexts.push_back(reinterpret_cast<const char16_t*>(name.utf16()));
    QStringList amounts;
    for (const QChar l : u"ABCDEF"_s)
        amounts << u"Srážky%1"_s.arg(l);
    for (const QString& name : amounts)
        srazNumbers.push_back(reinterpret_cast<const char16_t*>(name.utf16()));
    const auto sraz = Layout(srazTexts, srazNumbers);
    // Deduction A has all its parts filled. C has a text and a firm but no amount, so it must give
    // no row. Záloha is no deduction here: it ends up on the employee.
    WriteOldFile(u"MSRAZ"_s, sraz,
                 {Values(sraz, {{u"Číslo"_s, u"P001"_s},
                                {u"Záloha"_s, 2000.0},
                                {u"SrážkyA"_s, 150.0},
                                {u"SrážkyAT"_s, u"Pujcka"_s},
                                {u"FirmaSrA"_s, u"BANKA"_s},
                                {u"SrážAÚčet"_s, u"379"_s},
                                {u"BÚSrážA"_s, u"123/0100"_s},
                                {u"SymbSrážA"_s, u"v/1234,k/0558"_s},
                                {u"SpSymA"_s, u"9"_s},
                                {u"SrážkyCT"_s, u"Nic"_s},
                                {u"FirmaSrC"_s, u"X"_s}})});
    const auto davk = Layout({u"Číslo", u"Odvod", u"DávkyAT", u"DávkyBT", u"DávkyCT", u"DávkyDT"},
                             {u"DávkyA", u"DávkyB", u"DávkyC", u"DávkyD"});
    WriteOldFile(u"MDAVK"_s, davk,
                 {Values(davk, {{u"Číslo"_s, u"P001"_s}, {u"DávkyAT"_s, u"Stravne"_s}, {u"DávkyA"_s, 50.0}})});
    ASSERT_TRUE(Convert()) << LinesText(m_run.Lines());
    // The four "JD" rows are the benefits, where only A has a name and an amount. "SAN" is the
    // reward of type "-", kept as a positive 100, and "ODM" the one of type "+". "PREM" with type
    // "P" is the premium of 10 per cent.
    EXPECT_EQ(
        LinesText(Rows(u"MOPSLOZ.DB"_s, {u"Skladba"_s, u"DruhSkladby"_s, u"TypSkladby"_s, u"Nazev"_s, u"Sazba"_s})),
        "JD|D||Stravne|50\nJD|D|||0\nJD|D|||0\nJD|D|||0\n"
        "JPC|P|C||0\nJPP|P|P|Jiny A|0\nNOC|P|C|Noc|0\nODM|S|O||200\nPREM|S|O||0\nPREM|S|O||0\nPREM|S|O||0\n"
        "PREM|S|P|Prémie|10\nPRES|P|P|Přesčas|0\nPROS|P|C|Prostředí|0\nSAN|S|O|Pokuta|100\nSV|P|P|Svátek|0");
    EXPECT_EQ(LinesText(Rows(u"MOPNEZDC.DB"_s, {u"Typ"_s, u"Nazev"_s, u"RocCastka"_s, u"MesCastka"_s})),
              "D|1. vyživované dítě|0|500\nD|1. vyživované dítě|0|500\nD|2. vyživované dítě|0|500\n"
              "Z|Základní sleva na poplatníka|0|600\nZ|Základní sleva na poplatníka|7200|600");
    // The account is split at its slash into 123 and 0100, and the symbols at the comma; 0558
    // keeps its leading zero because it is handled as text.
    EXPECT_EQ(LinesText(Rows(u"MOPSR.DB"_s, {u"Nazev"_s, u"Castka"_s, u"Firma"_s, u"UcetD"_s, u"BaUcet"_s,
                                             u"KodBanky"_s, u"VarSym"_s, u"KonSym"_s, u"SpecSym"_s})),
              "Pujcka|150|BANKA|379|123|0100|1234|0558|9");
    // The tax fields are set by each MDANE record in turn, so the last one wins: the 1000, "Jinde"
    // and 3000 of the first are replaced by the zeros and the empty text of the second, while the
    // declaration is set in both.
    EXPECT_EQ(LinesText(Rows(u"MZAMEST.DB"_s, {u"Prac"_s, u"Zaloha"_s, u"Prohlaseni"_s, u"ZaklDanZv"_s,
                                               u"ZdanitPrijemT"_s, u"ZdanitPrijem"_s})),
              "P001|2000|1|0||0");
}

// The layout of an old wage file: the date, the flag, the texts (20
// characters) and the numbers, all that a wage reads.
std::vector<TOldField> WageLayout()
{
    std::vector<TOldField> fields{{u"Měsíc", 'D'}, {u"Prohlášení", 'B'}};
    // The names are static because the fields only point into them, and the layout is returned to
    // the caller. They are filled on the first call alone, so pointers handed out earlier stay
    // valid when the test runs again for the other engine.
    static QStringList names;
    if (names.isEmpty()) {
        names << u"Číslo"_s << u"ZdanPříjT"_s << u"Pojišťovna"_s << u"Odvod"_s << u"TypDaň"_s << u"Poznámka"_s
              << u"Středisko"_s << u"Výkon"_s << u"Zakázka"_s << u"JinéOdpMČT"_s << u"PřípAT"_s << u"PřípBT"_s
              << u"NaHrTxt"_s << u"NaHrTxt60"_s << u"NDJTxt"_s << u"NDNemSymb"_s << u"NDOSymb"_s << u"NDMSymb"_s
              << u"NDJSymb"_s;
        for (const QString& group : {u"Spoř"_s, u"Poj"_s, u"Výživ"_s})
            names << u"Firma"_s + group << group + u"Účet"_s << u"BÚ"_s + group << u"Symb"_s + group
                  << u"SpSym"_s + group;
        for (const QChar l : u"ABCDEF"_s)
            names << u"Srážky%1T"_s.arg(l) << u"FirmaSr%1"_s.arg(l) << u"Sráž%1Účet"_s.arg(l) << u"BÚSráž%1"_s.arg(l)
                  << u"SymbSráž%1"_s.arg(l) << u"SpSym%1"_s.arg(l);
        for (const QChar l : u"ABCDE"_s)
            names << u"OdmTyp%1"_s.arg(l) << u"Odměny%1T"_s.arg(l);
        for (const QChar l : u"ABCD"_s)
            names << u"Dávky%1T"_s.arg(l);
        // The bar is a mark and not a field: names before it become texts of 20 and those after it
        // numbers. A name added on the wrong side would change its kind and all offsets that
        // follow.
        names << u"|"_s;  // the numbers follow
        // NezdMin and VyživDítě are amounts in a wage, though a flag and a count of children have
        // the same names in MDANE.
        names << u"HodinTarif"_s << u"MěsTarif"_s << u"OdpracDny"_s << u"OdpracHod"_s << u"HodMzdaHod"_s
              << u"MěsMzdaHod"_s << u"ÚkolMzda"_s << u"ZdanPříj"_s << u"ZáklZP"_s << u"ZdrPojKč"_s << u"ZáklSP"_s
              << u"SocPojKč"_s << u"NVDZPDnyP"_s << u"ZPZamDnyK"_s << u"ZvýšDaňZák"_s << u"Daň"_s << u"DaňSleva"_s
              << u"DaňBonus"_s << u"Záloha"_s << u"OmlAbs"_s << u"VylDobyKal"_s << u"NezdMin"_s << u"VyživDítě"_s
              << u"ČásInvD"_s << u"InvalDůch"_s << u"ZTP_P"_s << u"Studenti"_s << u"JinéOdpMČ"_s << u"HypoÚrok"_s
              << u"PrůmNáhrad"_s << u"PřesčasH"_s << u"PřesčasP"_s << u"SvátekH"_s << u"SvátekP"_s << u"PřípAH"_s
              << u"PřípAP"_s << u"ProstředíH"_s << u"ProstředíČ"_s << u"NocH"_s << u"NocČ"_s << u"PřípBH"_s
              << u"PřípBČ"_s << u"NADovDnyP"_s << u"NADovHod"_s << u"NASvDnyK"_s << u"NASvHod"_s << u"NaHrDnyP"_s
              << u"NaHrHod"_s << u"NaHr"_s << u"NaZVSDnyK"_s << u"NaZVSHod"_s << u"NaHrDnyP60"_s << u"NaHrHod60"_s
              << u"PrémieZákl"_s << u"PrémieP"_s << u"HodVMěsíci"_s << u"NDNemDnyK"_s << u"NDNem"_s << u"NDODnyK"_s
              << u"NDO"_s << u"NDMDnyK"_s << u"NDM"_s << u"NDJDnyK"_s << u"NDJ"_s << u"Spoření"_s << u"Pojištění"_s
              << u"Výživné"_s;
        // The amounts of the rewards are called "OdmA" here but "OdměnyA" in MSLOZ, while their
        // texts are "OdměnyAT" in both. A value given under the wrong name would be lost without
        // an error.
        for (const QChar l : u"ABCDE"_s)
            names << u"Odm%1"_s.arg(l);
        for (const QChar l : u"ABCD"_s)
            names << u"Dávky%1"_s.arg(l);
        for (const QChar l : u"ABCDEF"_s)
            names << u"Srážky%1"_s.arg(l);
    }
    bool numbers = false;
    for (const QString& name : names) {
        if (name == u"|"_s)
            numbers = true;
        else
            fields.push_back({reinterpret_cast<const char16_t*>(name.utf16()), numbers ? 'R' : 'A', numbers ? 0 : 20});
    }
    return fields;
}

// Rows of a wage detail table with the month of their wage, by a join on
// KlicMzdy: "month|a|b", sorted as texts.
QStringList WageDetails(db::Database& company, const QString& table, const QStringList& fields)
{
    // The inner join leaves out a detail whose wage does not exist. To find such rows a test has
    // to compare with the table itself, as is done for MDAVKY below.
    SqlBuilder q;
    q.raw(u"select m."_s).ident(u"Mesic"_s);
    for (const QString& f : fields)
        q.raw(u", d."_s).ident(f);
    q.raw(u" from "_s).ident(company.requireTable(table)).raw(u" d join "_s);
    q.ident(company.requireTable(u"MMZDY.DB"_s)).raw(u" m on m."_s).ident(u"Klic"_s).raw(u" = d."_s);
    q.ident(u"KlicMzdy"_s);
    db::Statement st = company.prepare(q);
    QStringList rows;
    while (st.next()) {
        QStringList values;
        // The loop runs one past the requested fields because the month is column 0. Unlike Rows,
        // this prints a null and an empty text alike, as nothing.
        for (int i = 0; i <= fields.size(); ++i) {
            const QVariant v = st.value(i);
            values << (v.typeId() == QMetaType::Bool ? QString::number(v.toBool()) : v.toString());
        }
        rows << values.join(u'|');
    }
    rows.sort();
    return rows;
}

// The monthly wages: the period of the old date, the employee's names and
// the fund of the planning calendar, the insurance days, and every detail
// table from its columns, linked to its wage (a supplement without hours
// and a compensation without days and hours add nothing). A reward of type
// "P" in a month without hours fails alone and the later wages arrive; a
// wage that fails leaves none of its details. The archive is appended,
// but not its copy of a month the current wages hold.
TEST_P(PayrollConversion, MonthlyWage)
{
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"KrestniJmeno"_s, u"Prijmeni"_s}, {u"P001"_s, u"Jana"_s, u"Novakova"_s});
    // The calendar of 2007 is cut down to March, with 22 working days and 1 holiday. February and
    // April then have no hours, which is what makes the reward of type "P" in April impossible to
    // work out.
    const QString planKal = Company().requireTable(u"MPLANKAL.DB"_s);
    Company().exec(SqlBuilder::remove(planKal, SqlBuilder::equals({u"Rok"_s}, {2007})));
    Insert(u"MPLANKAL.DB"_s, {u"Rok"_s, u"Mesic"_s, u"PracDny"_s, u"Svatek"_s}, {2007, 3, 22.0, 1.0});
    // 40 hours in 5 days make 8 hours a day, the factor that turns the 23 days of March into 184
    // hours.
    WriteOldFile(u"MZAMEST"_s, kMZamest,
                 {Card({{u"Číslo"_s, u"P001"_s}, {u"TýdÚvazDnů"_s, 5.0}, {u"TýdÚvazHod"_s, 40.0}})});
    const auto layout = WageLayout();
    // The April wage with the failing reward stands first, so the wage of March behind it shows
    // that the import goes on. The third record has no month and fails as a whole, together with
    // its benefit "Bez obdobi".
    WriteOldFile(u"MZDY"_s, layout,
                 {Values(layout, {{u"Číslo"_s, u"P001"_s},
                                  {u"Měsíc"_s, QDate(2007, 4, 30)},
                                  {u"OdmTypA"_s, u"P"_s},
                                  {u"OdmA"_s, 100.0},
                                  {u"OdměnyAT"_s, u"Podil"_s},
                                  {u"OdpracHod"_s, 80.0},
                                  {u"NVDZPDnyP"_s, 3.0},
                                  {u"ZPZamDnyK"_s, 2.0},
                                  {u"DávkyA"_s, 30.0},
                                  {u"DávkyAT"_s, u"Obedy"_s}}),
                  Values(layout, {{u"Číslo"_s, u"P001"_s},
                                  {u"Měsíc"_s, QDate(2007, 3, 15)},
                                  {u"MěsTarif"_s, 20000.0},
                                  {u"OdpracDny"_s, 20.0},
                                  {u"OdpracHod"_s, 160.0},
                                  {u"Odvod"_s, u"hpp"_s},
                                  {u"ÚkolMzda"_s, 500.0},
                                  {u"ZPZamDnyK"_s, 2.0},
                                  {u"DaňSleva"_s, 600.0},
                                  {u"NezdMin"_s, 2070.0},
                                  {u"PřesčasP"_s, 25.0},
                                  {u"NocH"_s, 10.0},
                                  {u"NocČ"_s, 5.0},
                                  {u"PrůmNáhrad"_s, 150.5},
                                  {u"NADovDnyP"_s, 1.0},
                                  {u"NADovHod"_s, 8.0},
                                  {u"NaHr"_s, 999.0},
                                  {u"NaHrTxt60"_s, u"Prekazka"_s},
                                  {u"NaHrDnyP60"_s, 1.0},
                                  {u"NaHrHod60"_s, 8.0},
                                  {u"PrémieZákl"_s, 10000.0},
                                  {u"PrémieP"_s, 10.0},
                                  {u"OdmTypA"_s, u"D"_s},
                                  {u"OdmA"_s, 100.0},
                                  {u"OdměnyAT"_s, u"Odm D"_s},
                                  {u"OdmTypB"_s, u"-"_s},
                                  {u"OdmB"_s, 100.0},
                                  {u"OdměnyBT"_s, u"Pokuta"_s},
                                  {u"SrážkyA"_s, 150.0},
                                  {u"SrážkyAT"_s, u"Pujcka"_s},
                                  {u"FirmaSrA"_s, u"BANKA"_s},
                                  {u"BÚSrážA"_s, u"123/0100"_s},
                                  {u"SymbSrážA"_s, u"v/1234,k/0558"_s},
                                  {u"NDNem"_s, 1200.0},
                                  {u"NDNemDnyK"_s, 5.0},
                                  {u"NDNemSymb"_s, u"v/77,k/0308"_s},
                                  {u"DávkyA"_s, 50.0},
                                  {u"DávkyAT"_s, u"Stravne"_s}}),
                  Values(layout, {{u"Číslo"_s, u"P002"_s}, {u"DávkyA"_s, 70.0}, {u"DávkyAT"_s, u"Bez obdobi"_s}})});
    // The archive's copy of March is refused: the current wages hold it.
    WriteOldFile(u"MZDYar"_s, layout,
                 {Values(layout, {{u"Číslo"_s, u"P001"_s}, {u"Měsíc"_s, QDate(2007, 2, 1)}}),
                  Values(layout, {{u"Číslo"_s, u"P001"_s},
                                  {u"Měsíc"_s, QDate(2007, 3, 20)},
                                  {u"DávkyA"_s, 99.0},
                                  {u"DávkyAT"_s, u"Kopie"_s}})});
    // The company still converts: a reward, a wage or an archived copy that is refused is logged
    // and does not make the run fail.
    ASSERT_TRUE(Convert()) << LinesText(m_run.Lines());
    // Any day of the old date becomes the first of its month, and "hpp" is raised to "HPP". The
    // insurance days are the sum of NVDZPDnyP and ZPZamDnyK: 3 + 2 = 5 in April and 0 + 2 = 2 in
    // March. NVOdvZa is 0 in the row that has NVDZPDnyP and 1 in the others. February comes from
    // the archive.
    EXPECT_EQ(LinesText(Rows(u"MMZDY.DB"_s,
                             {u"Prac"_s, u"Rok"_s, u"Mesic"_s, u"MzOb"_s, u"KrestniJmeno"_s, u"Prijmeni"_s,
                              u"DnyVMes"_s, u"HodVMes"_s, u"Odvod"_s, u"NVOdvZa"_s, u"NVDny"_s, u"Ukonceno"_s})),
              "P001|2007|2|2007-02-01|Jana|Novakova|0|0||1|0|1\n"
              "P001|2007|3|2007-03-01|Jana|Novakova|23|184|HPP|1|2|1\n"
              "P001|2007|4|2007-04-01|Jana|Novakova|0|0||0|5|1");
    db::Database& company = Company();
    // The piecework wage has no quantity in the old file, so its 500 become the rate of 1 unit,
    // dated with the day of the old wage, 15 March.
    EXPECT_EQ(LinesText(WageDetails(company, u"MVYKAZ.DB"_s, {u"Datum"_s, u"Prace"_s, u"Sazba"_s, u"Mnozstvi"_s})),
              "3|2007-03-15||500|1");
    EXPECT_EQ(LinesText(WageDetails(company, u"MNEZDC.DB"_s, {u"Typ"_s, u"Nazev"_s, u"Castka"_s})),
              "3|D|Vyživované dítě|600\n3|Z|Základní sleva na poplatníka|2070");
    // Overtime has a rate of 25 but no hours, so only the night work gives a row; its average
    // earnings are the PrůmNáhrad of the wage.
    EXPECT_EQ(
        LinesText(WageDetails(company, u"MPRIPL.DB"_s,
                              {u"Skladba"_s, u"TypSkladby"_s, u"Nazev"_s, u"Hod"_s, u"Sazba"_s, u"PrumVydelek"_s})),
        "3|NOC|C|Noc|10|5|150.5");
    // The leave is 8 × 150.5 = 1204. The obstacle at 60 per cent is 8 × 150.5 × 0.6 = 722.4,
    // stored as 722. NaHr has an amount of 999 but neither days nor hours, so it adds no row.
    EXPECT_EQ(LinesText(WageDetails(company, u"MNAHR.DB"_s,
                                    {u"Prac"_s, u"Rok"_s, u"Skladba"_s, u"TypSkladby"_s, u"Nazev"_s, u"Dny"_s, u"Hod"_s,
                                     u"Celkem"_s, u"VlivNaOdpracD"_s})),
              "3|P001|2007|DOV|D|Dovolená|1|8|1204|1\n3|P001|2007|JN|O|Prekazka|1|8|722|1");
    // The reward of type "D" is paid per day worked, 20 × 100 = 2000; the premium is 10 per cent
    // of 10000; and type "-" turns its 100 into -100. The reward of April is absent, although its
    // wage is there.
    EXPECT_EQ(LinesText(WageDetails(company, u"MSLOZKY.DB"_s,
                                    {u"Skladba"_s, u"TypSkladby"_s, u"Nazev"_s, u"Zaklad"_s, u"Sazba"_s, u"Celkem"_s})),
              "3|ODM|O|Odm D|100|0|2000\n3|PREM|P|Prémie|10000|10|1000\n3|SAN|O|Pokuta|100|0|-100");
    EXPECT_EQ(LinesText(WageDetails(
                  company, u"MSRAZKY.DB"_s,
                  {u"Nazev"_s, u"Castka"_s, u"Firma"_s, u"BaUcet"_s, u"KodBanky"_s, u"VarSym"_s, u"KonSym"_s})),
              "3|Pujcka|150|BANKA|123|0100|1234|0558");
    EXPECT_EQ(LinesText(WageDetails(
                  company, u"MNEODPR.DB"_s,
                  {u"Skladba"_s, u"TypSkladby"_s, u"Nazev"_s, u"Dny"_s, u"Castka"_s, u"VarSym"_s, u"KonSym"_s})),
              "3|NEM|N|Nemoc|5|1200|77|0308");
    // The failed wage left no benefit: every benefit row belongs to a wage.
    EXPECT_EQ(LinesText(Rows(u"MDAVKY.DB"_s, {u"Nazev"_s, u"Castka"_s})), "Obedy|30\nStravne|50");
    // The same two benefits appear with and without the join, so neither the wage without a month
    // nor the refused copy left a row behind. "Obedy" belongs to April, whose failed reward did
    // not take the wage's other details with it.
    EXPECT_EQ(LinesText(WageDetails(company, u"MDAVKY.DB"_s, {u"Nazev"_s, u"Castka"_s})), "3|Stravne|50\n4|Obedy|30");
    const QStringList log = Log();
    EXPECT_TRUE(log.contains(u"  chyba: Odměnu typu P nelze spočítat: počet hodin v měsíci je 0."_s)) << LinesText(log);
    EXPECT_TRUE(log.contains(u"  chyba: Mzdové období pracovníka P002 není zadáno."_s)) << LinesText(log);
    // The counts are of the wages in MZDY: April and March arrive, and P002 does not. The failed
    // reward is not counted as a failed wage.
    EXPECT_TRUE(log.contains(u"přeneseno záznamů: 2"_s) && log.contains(u"nepřeneseno: 1"_s)) << LinesText(log);
    // The heading appears twice, once for the current wages and once for the archive. The refused
    // copy of March is reported in one line of its own.
    EXPECT_EQ(log.filter(u"Import měsíčních mezd"_s).size(), 2) << LinesText(log);
    EXPECT_EQ(log.filter(u"je již převedena ze souboru MZDY, kopie z archivu se nepřevádí."_s).size(), 1)
        << LinesText(log);
}

// The monthly reward of a type: minus, plus, per hour share and per day;
// a month without hours cannot share a reward by hours.
TEST(PayrollConversionTexts, MonthlyRewardAmount)
{
    // Each case takes an amount of 100, 20 days and 80 hours worked. Type "P" gives 100 × 80 / 160
    // = 50 and "D" 100 × 20 = 2000. An empty or unknown type leaves the amount as it is, and the
    // last case shows that a month of 0 hours matters to type "P" alone.
    const struct {
        const char16_t *typ, *code;
        double hoursInMonth, amount;
    } cases[] = {{u"-", u"SAN", 160, -100}, {u"+", u"ODM", 160, 100}, {u"P", u"ODM", 160, 50},
                 {u"D", u"ODM", 160, 2000}, {u"", u"ODM", 160, 100},  {u"x", u"ODM", 0, 100}};
    for (const auto& c : cases) {
        const QString typ = QString::fromUtf16(c.typ);
        EXPECT_EQ(MonthlyRewardComponentCode(typ), QString::fromUtf16(c.code)) << typ.toStdString();
        EXPECT_DOUBLE_EQ(MonthlyRewardAmount(typ, 100, 20, c.hoursInMonth, 80), c.amount) << typ.toStdString();
    }
    // Without hours the share would be a division by zero, so an exception is expected in place of
    // an amount; MonthlyWage shows it ending in the log.
    EXPECT_THROW(MonthlyRewardAmount(u"P"_s, 100, 20, 0, 80), std::exception);
}

// The marital status of the old text and the maiden name; capitals are
// lowered whole, so that "VDANÁ" and "Ženatý" keep their status.
TEST(PayrollConversionTexts, MaritalStatusCode)
{
    // A maiden name of blanks gives the same code as none. "vdaná", "vdova" and "vdovec" begin
    // alike but need three different codes, so a test of the first two letters is not enough. A
    // status that is not known gives an empty code.
    const struct {
        const char16_t *status, *maiden, *code;
    } cases[] = {
        {u"rozvedená", u"Malá", u"ra"},
        {u"rozvedený", u"", u"ry"},
        {u"rozvedený", u"  ", u"ry"},
        {u"svobodná", u"Malá", u"sva"},
        {u"svobodný", u"", u"svy"},
        {u"vdaná", u"Malá", u"vd"},
        {u"VDANÁ", u"", u"vd"},
        {u"Vdaná", u"", u"vd"},
        {u"vdova", u"", u"vda"},
        {u"vdovec", u"", u"vdc"},
        {u"ženatý", u"", u"ze"},
        {u"Ženatý", u"", u"ze"},
        {u"druh", u"", u""},
        {u"", u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaritalStatusCode(QString::fromUtf16(c.status), QString::fromUtf16(c.maiden)),
                  QString::fromUtf16(c.code))
            << QString::fromUtf16(c.status).toStdString();
}

// A TEST_P runs only through such an instantiation, here once for each engine. The two plain tests
// of PayrollConversionTexts call functions that need no database and do not depend on it.
PELORN_DATA_BOTH_ENGINES(PayrollConversion);

}  // namespace
}  // namespace pelorn::exchange::conversion::test
