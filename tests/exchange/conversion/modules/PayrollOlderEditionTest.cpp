// The payroll of a company of the 2007 edition copied into the current
// company and brought to 2008, on both engines: an old company folder that
// the test writes with a few of the payroll tables in this program's own
// format, copied into the fixture company; the results read back by plain
// SQL.
#include "payroll/PayrollTestSupport.h"

#include "data/QDbFirma.h"
#include "data/QGConversionRun.h"
#include "data/QGOlderEditionCopy.h"
#include "exchange/conversion/modules/QCnvMOlderEdition.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Storage.h"
#include "platform/db/TableDef.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace pelorn::exchange::conversion::older_test {
namespace {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

const QStringList kPayrollCaptions = {u"Parametry zpracování mezd"_s,
                                      u"Parametry účtování mezd"_s,
                                      u"Funkce"_s,
                                      u"Odvody"_s,
                                      u"Plánovací kalendář"_s,
                                      u"Platidla"_s,
                                      u"Zdravotní pojišťovny"_s,
                                      u"Práce"_s,
                                      u"Pracoviště"_s,
                                      u"Rodinné stavy"_s,
                                      u"Platové třídy"_s,
                                      u"Vzdělání"_s,
                                      u"Číselník skladeb"_s,
                                      u"Zaměstnanci"_s,
                                      u"Děti"_s,
                                      u"Dovolená"_s,
                                      u"Opakované srážky"_s,
                                      u"Příjmení"_s,
                                      u"Opakované složky"_s,
                                      u"Opakované nezdanitelné části"_s,
                                      u"Pracovní neschopnost"_s,
                                      u"Archiv mezd"_s,
                                      u"Měsíční mzdy"_s,
                                      u"Měsíční srážky"_s,
                                      u"Nepřítomnost"_s,
                                      u"Jiné dávky"_s,
                                      u"Úkolová mzda"_s,
                                      u"Příplatky"_s,
                                      u"Náhrady"_s,
                                      u"Složky mzdy"_s,
                                      u"Nezdanitelné části základu daně"_s};

std::string Text(const QStringList& lines) { return lines.join(u'\n').toStdString(); }

class PayrollOlderEdition : public payroll::test::PayrollTest {
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        MakeStartingDataImage();
        // The credits of 2008 that the non-taxable parts carried into it take.
        db::Database& general = programDb();
        const QString parRok = general.requireTable(u"GPARROK.DB"_s);
        general.exec(SqlBuilder::remove(parRok, SqlBuilder::equals({u"DatumOd"_s}, {QDate(2008, 1, 1)})));
        general.exec(SqlBuilder::insert(parRok, {u"DatumOd"_s, u"NezdanitelneMinimum"_s, u"Dite"_s, u"Manzelka"_s},
                                        {QDate(2008, 1, 1), 24840.0, 10680.0, 24840.0}));
        ASSERT_TRUE(m_old.isValid());
        db::DatabaseOptions options = db::Database::defaultOptions();
        options.create = true;
        m_oldDb = std::make_unique<db::Database>(u"PelornOldPayroll"_s);
        m_oldDb->setOptions(options);
        m_oldDb->setPath(db::storageFile(db::StoragePart::CompanyShared, m_old.path()));
        m_oldDb->open();
        QDir().mkpath(data::CurrentWorkDir());
        data::SetWorkLogFile(u"LogImport.txt"_s);
        QFile::remove(data::WorkLogFileName());
    }
    void TearDown() override
    {
        data::ClearWorkLogFile();
        m_oldDb.reset();
        PayrollTest::TearDown();
    }

    // An old table of the current structure; without its keys when asked,
    // so that it can hold what the current table refuses.
    void OldTable(const QString& name, bool keys = true)
    {
        db::TableDef def = Company().tableDef(Company().requireTable(name));
        def.checks.clear();
        if (!keys)
            def.indexes.clear();
        def.name = name;
        m_oldDb->createTable(def);
    }
    void OldRows(const QString& table, const QStringList& fields, const std::vector<QVariantList>& rows)
    {
        if (m_oldDb->findTable(table).isEmpty())
            OldTable(table);
        for (const QVariantList& values : rows)
            m_oldDb->exec(SqlBuilder::insert(m_oldDb->requireTable(table), fields, values));
    }

    // The old company of the copy: three component types of its own, two
    // wages with absences (one absence without a wage), four employees (B
    // excluded), their leave and non-taxable parts, and three months of
    // 2008 in the planning calendar.
    void WriteOldCompany()
    {
        const QStringList skladba = {u"Skladba"_s, u"DruhSkladby"_s, u"TypSkladby"_s, u"Nazev"_s, u"Sazba"_s};
        OldRows(u"MSKLADBY.DB"_s, skladba,
                {{u"NEM"_s, u"A"_s, u"N"_s, u"Nemoc stará"_s, 25.0},
                 {u"OCR"_s, u"A"_s, u"O"_s, u"Ošetřování"_s, 0.0},
                 {u"ODM"_s, u"S"_s, u"O"_s, u"Odměna stará"_s, 5.0},
                 {u"XY"_s, u"A"_s, u"O"_s, u"Vlastní"_s, 12.0}});
        OldRows(u"MZAMEST.DB"_s, {u"Prac"_s, u"Prijmeni"_s, u"Vyrazen"_s, u"PPSPrac"_s},
                {{u"A"_s, u"Alfa"_s, false, u"P1"_s},
                 {u"B"_s, u"Beta"_s, true, u"P2"_s},
                 {u"C"_s, u"Gama"_s, QVariant(), QVariant()},
                 {u"D"_s, u"Delta"_s, false, u"P4"_s}});
        const QStringList dovol = {u"Prac"_s, u"Rok"_s, u"Narok"_s, u"Vybrana"_s, u"Proplacena"_s, u"ZMinRoku"_s};
        OldRows(u"MDOVOL.DB"_s, dovol,
                {{u"A"_s, 2007, 20.0, 5.0, 1.0, 2.0},
                 {u"B"_s, 2007, 25.0, 0.0, 0.0, 0.0},
                 {u"C"_s, 2007, 20.0, 20.0, 0.0, 0.0},
                 {u"C"_s, 2008, 30.0, 2.0, 0.0, 0.0}});
        const QStringList nezdc = {u"Klic"_s,  u"Prac"_s,      u"Rok"_s,      u"Typ"_s,
                                   u"Nazev"_s, u"MesCastka"_s, u"RocCastka"_s};
        OldRows(u"MOPNEZDC.DB"_s, nezdc,
                {{10, u"A"_s, 2007, u"Z"_s, u"Poplatník"_s, 600.0, 0.0},
                 {11, u"A"_s, 2007, u"D"_s, u"Jan"_s, 500.0, 0.0},
                 {12, u"B"_s, 2007, u"Z"_s, u"Poplatník"_s, 600.0, 0.0},
                 {13, u"C"_s, 2007, u"Z"_s, u"Poplatník"_s, 600.0, 0.0},
                 {14, u"C"_s, 2008, u"Z"_s, u"Poplatník"_s, 2000.0, 0.0}});
        const QStringList mzda = {u"Klic"_s,      u"Prac"_s,        u"Rok"_s,          u"Mesic"_s,
                                  u"HrubaMzda"_s, u"PPSKlicMzdy"_s, u"PPSHrubaMzda"_s, u"PPSZaklZP"_s,
                                  u"PPSZPZa"_s,   u"PPSZaklSP"_s,   u"PPSSPZa"_s};
        OldRows(u"MMZDY.DB"_s, mzda,
                {{1, u"A"_s, 2007, 3, 20000.0, 7, 20000.0, 20000.0, 1800.0, 20000.0, 1600.0},
                 {2, u"B"_s, 2007, 3, 15000.0, 8, 15000.0, 15000.0, 1350.0, 15000.0, 1200.0}});
        const QStringList neodpr = {u"Klic"_s,  u"KlicMzdy"_s, u"Skladba"_s,   u"TypSkladby"_s, u"Nazev"_s,
                                    u"Sazba"_s, u"DatumOd"_s,  u"DnyMinMes"_s, u"ZacNep"_s};
        OldRows(u"MNEODPR.DB"_s, neodpr,
                {{1, 1, u"NEM"_s, u"N"_s, QVariant(), 99.0, QDate(2007, 3, 5), 3.0, QVariant()},
                 {2, 1, u"ODM"_s, u"O"_s, u"Vlastní název"_s, 0.0, QVariant(), 0.0, QDate(2007, 1, 1)},
                 {3, 2, u"ZZ"_s, u"O"_s, QVariant(), 44.0, QDate(2007, 3, 1), 0.0, QVariant()},
                 {4, 99, u"ODM"_s, u"O"_s, QVariant(), 7.0, QDate(2007, 3, 9), 1.0, QVariant()},
                 {5, 2, u"ODM"_s, u"U"_s, u"Volno"_s, 8.0, QDate(2007, 3, 12), 0.0, QVariant()}});
        const QStringList plan = {u"Rok"_s, u"Mesic"_s, u"Nazev"_s, u"KalDny"_s, u"PracDny"_s, u"Svatek"_s};
        OldRows(u"MPLANKAL.DB"_s, plan,
                {{2007, 12, u"prosinec"_s, 31.0, 19.0, 2.0},
                 {2008, 1, u"leden"_s, 31.0, 99.0, 1.0},
                 {2008, 2, u"únor"_s, 29.0, 99.0, 0.0},
                 {2008, 3, u"březen"_s, 31.0, 99.0, 1.0}});
    }

    // Rows of a company table as "a|b|c" (a null as "-"), by the given order.
    QStringList Rows(const QString& table, const QStringList& fields, const QString& order = {})
    {
        SqlBuilder q;
        q.raw(u"select "_s).identList(fields).raw(u" from "_s).ident(Company().requireTable(table));
        q.raw(u" order by "_s).identList(order.isEmpty() ? fields : order.split(u','));
        QStringList rows;
        for (db::Statement st = Company().prepare(q); st.next();) {
            QStringList values;
            for (int i = 0; i < fields.size(); ++i) {
                const QVariant v = st.value(i);
                values << (v.isNull() ? u"-"_s : v.toString());
            }
            rows << values.join(u'|');
        }
        return rows;
    }
    QStringList Log() const
    {
        QFile file(data::WorkLogFileName());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts);
    }
    // What a copy must leave as it found when it is stopped.
    QStringList Snapshot()
    {
        QStringList rows;
        const struct {
            const char16_t* table;
            QStringList fields;
        } tables[] = {
            {u"MZAMEST.DB", {u"Prac"_s, u"PPSPrac"_s}},
            {u"MMZDY.DB", {u"Klic"_s, u"Prac"_s, u"PPSHrubaMzda"_s}},
            {u"MNEODPR.DB", {u"Klic"_s, u"Sazba"_s, u"Nazev"_s}},
            {u"MSKLADBY.DB", {u"Skladba"_s, u"Sazba"_s}},
            {u"MPLANKAL.DB", {u"Rok"_s, u"Mesic"_s, u"PracDny"_s}},
            {u"MDOVOL.DB", {u"Prac"_s, u"Rok"_s, u"Narok"_s}},
            {u"MOPNEZDC.DB", {u"Klic"_s, u"Prac"_s, u"Rok"_s}},
        };
        for (const auto& t : tables)
            rows << QString::fromUtf16(t.table) << Rows(QString::fromUtf16(t.table), t.fields);
        return rows;
    }

    int Copy(QStringList& protocol, const data::TOlderRecordProgress& record = {},
             const data::TOlderStepProgress& step = {})
    {
        int counter = 0;
        return CopyModuleMOlderEdition(*m_payroll, m_old.path(), protocol, counter, 40, record, step);
    }

    QTemporaryDir m_old;
    std::unique_ptr<db::Database> m_oldDb;
};

// The 31 tables announced in their order with their captions (the table
// bar shown as there is a record callback) and the wizard's counter moved
// by one for each; each table's caption and counts in the log; the tables
// the old company does not have each show their box and are counted, the
// others arrive with their rows; the protocol gets the three lines.
TEST_P(PayrollOlderEdition, TablesCopiedInTheirOrderWithTheirCaptions)
{
    WriteOldCompany();
    m_oldDb->close();
    QStringList captions;
    int counter = 3;
    int records = 0;
    QStringList protocol;
    const int failed = CopyModuleMOlderEdition(
        *m_payroll, m_old.path(), protocol, counter, 40, [&](int, int) { ++records; },
        [&](int& c, int total, const QString& caption, bool tableBar) {
            EXPECT_EQ(total, 40);
            EXPECT_TRUE(tableBar);
            captions << caption;
            ++c;
        });
    EXPECT_EQ(Text(captions), Text(kPayrollCaptions));
    EXPECT_EQ(counter, 3 + 31);
    // The old company has seven of the tables.
    EXPECT_EQ(failed, 24);
    EXPECT_EQ(m_boxes.texts.size(), 24);
    EXPECT_GT(records, 0);
    EXPECT_EQ(Text(protocol), Text({u"Aktualizován plánovací kalendář"_s, u"Aktualizována dovolená"_s,
                                    u"Aktualizovány odčitatelné položky"_s}));
    const QStringList log = Log();
    const qsizetype wages = log.indexOf(u"Měsíční mzdy"_s);
    ASSERT_GE(wages, 0) << Text(log);
    EXPECT_EQ(log.value(wages + 1), u"přeneseno záznamů: 2"_s) << Text(log);
    const qsizetype functions = log.indexOf(u"Funkce"_s);
    ASSERT_GE(functions, 0) << Text(log);
    EXPECT_TRUE(log.value(functions + 1).startsWith(u"MFUNKCE.DB: "_s, Qt::CaseInsensitive)) << Text(log);
    EXPECT_EQ(Text(Rows(u"MZAMEST.DB"_s, {u"Prac"_s, u"Prijmeni"_s})),
              Text({u"A|Alfa"_s, u"B|Beta"_s, u"C|Gama"_s, u"D|Delta"_s}));
}

// The fields the current payroll computes otherwise, and the data of 2008:
// each absence of a wage takes the rate of its component type (0 for the
// types "N" and "U" and for a type the company lacks), its start of the
// incapacity and the type's name when it had none, while an absence of no
// wage is left alone; the record-sheet fields are cleared; the types of
// type "O" and kind "A" get 60 and the image's types the company lacks are
// appended with the image's values; the planning calendar gains the months
// of 2008 it lacks; the employees not excluded gain the leave of 2008 and
// their non-taxable parts of 2007 carried into 2008 with the amounts of
// 2008, and what 2008 held already stays.
TEST_P(PayrollOlderEdition, CopiedDataBroughtTo2008)
{
    WriteOldCompany();
    m_oldDb->close();
    QStringList protocol;
    Copy(protocol);

    EXPECT_EQ(Text(Rows(u"MNEODPR.DB"_s, {u"Klic"_s, u"Sazba"_s, u"Nazev"_s}, u"Klic"_s)),
              Text({u"1|0|Nemoc stará"_s, u"2|5|Vlastní název"_s, u"3|0|-"_s, u"4|7|-"_s, u"5|0|Volno"_s}));
    const QString zacNep = u"select %1 from %2 where %3 = ?"_s.arg(
        db::quoteIdentifier(u"ZacNep"_s), Company().requireTable(u"MNEODPR.DB"_s), db::quoteIdentifier(u"Klic"_s));
    const struct {
        int klic;
        QDate expected;
    } starts[] = {
        {1, QDate(2007, 3, 2)}, {2, QDate(2007, 1, 1)}, {3, QDate(2007, 3, 1)}, {4, QDate()}, {5, QDate(2007, 3, 12)}};
    for (const auto& s : starts) {
        db::Statement st = Company().prepare(zacNep);
        st.bind(1, s.klic);
        ASSERT_TRUE(st.next());
        EXPECT_EQ(st.date(0), s.expected) << s.klic;
    }

    for (const QString& row : Rows(u"MMZDY.DB"_s, {u"PPSKlicMzdy"_s, u"PPSHrubaMzda"_s, u"PPSZaklZP"_s, u"PPSZPZa"_s,
                                                   u"PPSZaklSP"_s, u"PPSSPZa"_s}))
        EXPECT_EQ(row, u"0|0|0|0|0|0"_s);
    EXPECT_EQ(Rows(u"MMZDY.DB"_s, {u"Klic"_s}).size(), 2);
    EXPECT_EQ(Text(Rows(u"MZAMEST.DB"_s, {u"Prac"_s, u"PPSPrac"_s})), Text({u"A|-"_s, u"B|-"_s, u"C|-"_s, u"D|-"_s}));

    // The component types against the image, read by its own connection.
    db::Database image(u"ObrazKontrola"_s);
    image.setPath(db::storageFile(db::StoragePart::CompanyShared, data::NewFirmaCommonImageDir()));
    image.open();
    QStringList expected;
    {
        SqlBuilder q;
        q.raw(u"select "_s).identList({u"Skladba"_s, u"Nazev"_s, u"Sazba"_s}).raw(u" from "_s);
        q.ident(image.requireTable(u"MSKLADBY.DB"_s));
        for (db::Statement st = image.prepare(q); st.next();)
            if (!QStringList{u"NEM"_s, u"OCR"_s, u"ODM"_s}.contains(st.text(0)))
                expected << st.text(0) + u'|' + st.text(1) + u'|' + QString::number(st.real(2));
    }
    ASSERT_FALSE(expected.isEmpty());
    expected << u"NEM|Nemoc stará|25"_s << u"OCR|Ošetřování|60"_s << u"ODM|Odměna stará|5"_s << u"XY|Vlastní|60"_s;
    expected.sort();
    QStringList skladby = Rows(u"MSKLADBY.DB"_s, {u"Skladba"_s, u"Nazev"_s, u"Sazba"_s});
    skladby.sort();
    EXPECT_EQ(Text(skladby), Text(expected));

    const QStringList plan = Rows(u"MPLANKAL.DB"_s, {u"Rok"_s, u"Mesic"_s, u"PracDny"_s}, u"Rok,Mesic"_s);
    ASSERT_EQ(plan.size(), 13) << Text(plan);
    EXPECT_EQ(Text(plan.mid(0, 4)), Text({u"2007|12|19"_s, u"2008|1|99"_s, u"2008|2|99"_s, u"2008|3|99"_s}));
    for (int mesic = 4; mesic <= 12; ++mesic)
        EXPECT_TRUE(plan.at(mesic).startsWith(u"2008|%1|"_s.arg(mesic)) && !plan.at(mesic).endsWith(u"|99"_s))
            << plan.at(mesic).toStdString();

    EXPECT_EQ(Text(Rows(u"MDOVOL.DB"_s, {u"Prac"_s, u"Rok"_s, u"Narok"_s, u"Vybrana"_s, u"Proplacena"_s, u"ZMinRoku"_s},
                        u"Prac,Rok"_s)),
              Text({u"A|2007|20|5|1|2"_s, u"A|2008|20|0|0|0"_s, u"B|2007|25|0|0|0"_s, u"C|2007|20|20|0|0"_s,
                    u"C|2008|30|2|0|0"_s}));

    EXPECT_EQ(
        Text(Rows(u"MOPNEZDC.DB"_s, {u"Prac"_s, u"Rok"_s, u"Typ"_s, u"Nazev"_s, u"MesCastka"_s}, u"Prac,Rok,Klic"_s)),
        Text({u"A|2007|Z|Poplatník|600"_s, u"A|2007|D|Jan|500"_s, u"A|2008|Z|Poplatník|2070"_s, u"A|2008|D|Jan|890"_s,
              u"B|2007|Z|Poplatník|600"_s, u"C|2007|Z|Poplatník|600"_s, u"C|2008|Z|Poplatník|2000"_s}));
    // The parts carried into 2008 take keys after those copied.
    const QStringList carried = Rows(u"MOPNEZDC.DB"_s, {u"Klic"_s}, u"Klic"_s);
    ASSERT_EQ(carried.size(), 7);
    EXPECT_GT(carried.at(5).toInt(), 14);
}

// A stop raised by either callback passes to the caller and leaves the
// payroll as it was: the tables copied before it, the table being copied
// and the data of 2008 alike; the protocol gets nothing.
TEST_P(PayrollOlderEdition, StopLeavesThePayrollAsItWas)
{
    FillCompany();
    WriteOldCompany();
    m_oldDb->close();
    const QStringList before = Snapshot();
    ASSERT_GT(before.size(), 14);

    const struct {
        const char* name;
        bool all;
        std::function<void(const QString& caption, int position)> stop;
    } cases[] = {
        {"a stop of the company while the wages are copied", false,
         [](const QString& caption, int position) {
             if (caption == u"Měsíční mzdy"_s && position == 1)
                 throw data::EAbortPrevodCurrent();
         }},
        {"a stop of the whole conversion at the last table", true,
         [](const QString& caption, int position) {
             if (caption == u"Nezdanitelné části základu daně"_s && position < 0)
                 throw data::EAbortPrevodAll();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString current;
        QStringList protocol;
        const auto copy = [&] {
            Copy(
                protocol, [&](int position, int) { c.stop(current, position); },
                [&](int& counter, int, const QString& caption, bool) {
                    current = caption;
                    ++counter;
                    c.stop(caption, -1);
                });
        };
        if (c.all)
            EXPECT_THROW(copy(), data::EAbortPrevodAll);
        else
            EXPECT_THROW(copy(), data::EAbortPrevodCurrent);
        EXPECT_TRUE(protocol.isEmpty());
        EXPECT_EQ(Text(Snapshot()), Text(before));
    }
}

// Inside a company's conversion the copy joins the company's unit: a table
// the old company does not have is a line of the run's protocol (no box);
// a table that cannot be written fails the company, and nothing of the
// payroll stays once its unit is rolled back.
TEST_P(PayrollOlderEdition, InsideAConversionRun)
{
    WriteOldCompany();
    data::TConversionRun run;
    run.StartCompany();
    {
        data::TActiveConversionRun active(run);
        auto unit = Company().begin();
        QStringList protocol;
        EXPECT_EQ(Copy(protocol), 24);
        unit.commit();
    }
    EXPECT_TRUE(m_boxes.texts.empty()) << Text(m_boxes.texts);
    const QString missing = QDir::cleanPath(m_old.path() + u"/MDATA/S/MFUNKCE.DB"_s);
    EXPECT_TRUE(run.Lines().contains(u"Soubor %1 nebyl nalezen, převod byl vynechán."_s.arg(missing)))
        << Text(run.Lines());
    EXPECT_EQ(Rows(u"MZAMEST.DB"_s, {u"Prac"_s}).size(), 4);

    // The old children hold one name twice, which the current table refuses.
    OldTable(u"MDETI.DB"_s, false);
    for (int i = 0; i < 2; ++i)
        m_oldDb->exec(
            SqlBuilder::insert(m_oldDb->requireTable(u"MDETI.DB"_s), {u"Prac"_s, u"Jmeno"_s}, {u"A"_s, u"Jan"_s}));
    m_oldDb->exec(
        SqlBuilder::remove(m_oldDb->requireTable(u"MZAMEST.DB"_s), SqlBuilder::equals({u"Prac"_s}, {u"D"_s})));
    m_oldDb->close();
    const QStringList before = Snapshot();
    run.StartCompany();
    {
        data::TActiveConversionRun active(run);
        auto unit = Company().begin();
        QStringList protocol;
        EXPECT_THROW(Copy(protocol), data::EConversionFailed);
        EXPECT_TRUE(protocol.isEmpty());
    }
    EXPECT_TRUE(run.Failed());
    EXPECT_TRUE(m_boxes.texts.empty()) << Text(m_boxes.texts);
    EXPECT_EQ(Text(Snapshot()), Text(before));
}

PELORN_DATA_BOTH_ENGINES(PayrollOlderEdition);

}  // namespace
}  // namespace pelorn::exchange::conversion::older_test
