// The copy of the invoicing and warehouse tables of a company of the older
// edition: an old company folder that the test writes with a few of the
// module's tables (one of them with a field the current structure lacks,
// one without a field it has), copied into the fixture company; and a
// table of the test's own whose new field has a default.
#include "warehouse/data/WarehouseTestSupport.h"

#include "data/QDbFirma.h"
#include "data/QGOlderEditionCopy.h"
#include "invoicing/data/QSOlderEdition.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Storage.h"
#include "platform/db/TableDef.h"
#include "foundation/FDBTable.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace pelorn::warehouse::test {
namespace {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

class OlderEditionCopy : public OlderDataTest {
protected:
    void SetUp() override
    {
        OlderDataTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_old.isValid());
        db::DatabaseOptions options = db::Database::defaultOptions();
        options.create = true;
        m_oldDb = std::make_unique<db::Database>(u"PelornOldTest"_s);
        m_oldDb->setOptions(options);
        m_oldDb->setPath(db::storageFile(db::StoragePart::CompanyShared, m_old.path()));
        m_oldDb->open();

        // The old movement types keep a field the current register lacks.
        OldTable(u"STYPPOH.DB"_s, {}, {{u"StaryUdaj"_s, db::FieldType::String, 10}});
        OldInsert(u"STYPPOH.DB"_s, {u"TypPohybu"_s, u"Nazev"_s, u"Prijem"_s, u"PocStav"_s, u"Ucet"_s, u"StaryUdaj"_s},
                  {u"P1"_s, u"Příjem starý"_s, true, false, u"131"_s, u"x"_s});
        OldInsert(u"STYPPOH.DB"_s, {u"TypPohybu"_s, u"Nazev"_s, u"Prijem"_s, u"PocStav"_s, u"Ucet"_s},
                  {u"PS1"_s, u"Počáteční"_s, true, true, QVariant()});
        OldTable(u"SPARAMSKL.DB"_s);
        OldInsert(u"SPARAMSKL.DB"_s, {u"Sklad"_s, u"MetodaSkladu"_s, u"CenyBezDPH"_s, u"VystavilFa"_s},
                  {u"00009"_s, u"B"_s, true, u"Novák"_s});
        // The old price list has no stock price field.
        OldTable(u"SCENIK.DB"_s, {u"SkladovaCena"_s});
        const QStringList item = {u"Sklad"_s,     u"PolozkaSkladu"_s, u"Nazev"_s,     u"Mnozstvi"_s,
                                  u"Neaktivni"_s, u"KodRecyklace"_s,  u"TypPolozky"_s};
        OldInsert(u"SCENIK.DB"_s, item, {u"00009"_s, u"X1"_s, u"Staré zboží"_s, 3.0, true, u"R7"_s, u"Z"_s});
        OldInsert(u"SCENIK.DB"_s, item, {u"00009"_s, u"X2"_s, u"Zrušené"_s, 0.0, true, QVariant(), u"Z"_s});
        OldInsert(u"SCENIK.DB"_s, item, {u"00009"_s, u"X3"_s, u"Materiál"_s, 1.0, false, u"R1"_s, u"M"_s});
        m_oldDb->close();

        QDir().mkpath(data::CurrentWorkDir());
        data::SetWorkLogFile(u"LogImport.txt"_s);
        QFile::remove(data::WorkLogFileName());
    }
    void TearDown() override
    {
        data::ClearWorkLogFile();
        m_oldDb.reset();
        OlderDataTest::TearDown();
    }
    // An old table of the current structure, less the fields Without, plus Extra.
    void OldTable(const QString& name, const QStringList& without = {}, const std::vector<db::FieldDef>& extra = {})
    {
        db::TableDef def = m_shared->tableDef(m_shared->requireTable(name));
        std::erase_if(def.fields, [&](const db::FieldDef& f) { return without.contains(f.name, Qt::CaseInsensitive); });
        std::erase_if(def.indexes, [&](const db::IndexDef& ix) {
            for (const QString& field : ix.fields)
                if (without.contains(field, Qt::CaseInsensitive))
                    return true;
            return false;
        });
        def.checks.clear();
        def.fields.insert(def.fields.end(), extra.begin(), extra.end());
        def.name = name;
        m_oldDb->createTable(def);
    }
    void OldInsert(const QString& table, const QStringList& fields, const QVariantList& values)
    {
        m_oldDb->exec(SqlBuilder::insert(m_oldDb->requireTable(table), fields, values));
    }
    QString Log() const
    {
        QFile file(data::WorkLogFileName());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll());
    }

    std::unique_ptr<db::Database> m_oldDb;
};

// Every group is announced and counted; the tables the old company has
// replace the current ones field by field with the adjustments of the row
// copies; a table the old company lacks shows its error box, keeps the
// current rows and counts one error; the log has each group's heading and
// counts.
TEST_P(OlderEditionCopy, CopiesTheTablesAndLogsTheirCounts)
{
    const QStringList sklady = Rows(u"SSKLADY.DB"_s, {u"Sklad"_s, u"Nazev"_s});
    ASSERT_FALSE(sklady.isEmpty());
    QStringList captions;
    std::vector<int> positions;
    int counter = 20;
    const int failed = invoicing::CopyModuleSOlderEdition(
        *m_sklad, m_old.path(), counter, 98, [&](int position, int) { positions.push_back(position); },
        [&](int& c, int total, const QString& caption, bool tableBar) {
            EXPECT_EQ(total, 98);
            EXPECT_TRUE(tableBar);
            captions << caption;
            ++c;
        });
    EXPECT_EQ(J(captions),
              J({u"Aktualizace dokladových řad"_s, u"Seznam typu pohybu"_s, u"Seznam skladů"_s, u"Seznam skupin"_s,
                 u"Skladové pohyby"_s, u"Rezervace"_s, u"Skladové převody"_s, u"Parametry skladu"_s, u"Ceník"_s,
                 u"Seznam výrobních čísel"_s, u"Objednávky"_s, u"Přijaté faktury"_s, u"Vydané faktury"_s}));
    EXPECT_EQ(counter, 20 + 13);
    // Of the sixteen tables the old company has three.
    EXPECT_EQ(failed, 13);
    ASSERT_EQ(m_boxes.texts.size(), 13) << J(m_boxes.texts).toStdString();
    const QString sskladyPath = QDir::cleanPath(m_old.path() + u"/SDATA/S/SSKLADY.DB"_s);
    EXPECT_TRUE(m_boxes.texts.at(0).startsWith(u"Chyba při převodu dat z tabulky '%1'\n"_s.arg(sskladyPath)))
        << m_boxes.texts.at(0).toStdString();
    EXPECT_EQ(J(Rows(u"SSKLADY.DB"_s, {u"Sklad"_s, u"Nazev"_s})), J(sklady));

    // The movement types: the old field left out, a null account stays null.
    EXPECT_EQ(J(Rows(u"STYPPOH.DB"_s, {u"TypPohybu"_s, u"Nazev"_s, u"Ucet"_s})),
              J({u"P1|Příjem starý|131"_s, u"PS1|Počáteční|-"_s}));
    EXPECT_TRUE(Value(u"STYPPOH.DB"_s, u"PocStav"_s, {u"TypPohybu"_s}, {u"PS1"_s}).toBool());
    // The parameters lose their issuer; the price list is active, without a
    // recycling code, and takes the parameters' prices without VAT.
    EXPECT_EQ(J(Rows(u"SPARAMSKL.DB"_s, {u"Sklad"_s, u"MetodaSkladu"_s, u"VystavilFa"_s})), u"00009|B|-"_s);
    EXPECT_EQ(
        J(Rows(u"SCENIK.DB"_s, {u"PolozkaSkladu"_s, u"Nazev"_s, u"Mnozstvi"_s, u"KodRecyklace"_s, u"SkladovaCena"_s})),
        J({u"X1|Staré zboží|3|-|-"_s, u"X2|Zrušené|0|-|-"_s, u"X3|Materiál|1|-|-"_s}));
    for (const QString& polozka : {u"X1"_s, u"X2"_s, u"X3"_s}) {
        EXPECT_FALSE(Value(u"SCENIK.DB"_s, u"Neaktivni"_s, {u"PolozkaSkladu"_s}, {polozka}).toBool());
        EXPECT_TRUE(Value(u"SCENIK.DB"_s, u"RecyklsDPH"_s, {u"PolozkaSkladu"_s}, {polozka}).toBool());
    }
    // The records of each table: the maximum first, then each row, then the
    // whole (movement types, parameters, price list).
    EXPECT_EQ(positions, (std::vector<int>{0, 1, 2, 0, 1, 0, 1, 2, 3}));

    const QString log = Log();
    EXPECT_TRUE(log.contains(u"Seznam typu pohybu\r\npřeneseno záznamů: 2\r\n"_s)) << log.toStdString();
    EXPECT_TRUE(log.contains(u"Ceník\r\npřeneseno záznamů: 3\r\n"_s)) << log.toStdString();
    EXPECT_TRUE(log.contains(u"Seznam skladů\r\nSSKLADY.DB: "_s)) << log.toStdString();
    EXPECT_TRUE(log.contains(u"přeneseno záznamů: 0\r\nchyb: 1\r\n"_s)) << log.toStdString();
    EXPECT_TRUE(log.contains(u"Vydané faktury\r\n"_s) && log.contains(u"chyb: 2\r\n"_s)) << log.toStdString();
    EXPECT_FALSE(log.contains(u"Aktualizace dokladových řad"_s));
}

// A stop raised by the record callback while the price list is copied ends
// the copy: the tables before it are copied, the price list keeps its rows
// and nothing after it is touched. Without a step callback nothing is
// announced and the counter stays.
TEST_P(OlderEditionCopy, StopKeepsTheTableBeingCopied)
{
    const QStringList cenik = Rows(u"SCENIK.DB"_s, {u"Sklad"_s, u"PolozkaSkladu"_s, u"Nazev"_s});
    int counter = 5;
    // The price list is the old table of three rows.
    EXPECT_THROW(invoicing::CopyModuleSOlderEdition(*m_sklad, m_old.path(), counter, 98,
                                                    [&](int position, int total) {
                                                        if (total == 3 && position == 2)
                                                            throw data::EAbortPrevodCurrent();
                                                    },
                                                    {}),
                 data::EAbortPrevodCurrent);
    EXPECT_EQ(counter, 5);
    EXPECT_EQ(J(Rows(u"SCENIK.DB"_s, {u"Sklad"_s, u"PolozkaSkladu"_s, u"Nazev"_s})), J(cenik));
    EXPECT_EQ(J(Rows(u"SPARAMSKL.DB"_s, {u"Sklad"_s})), u"00009"_s);
    EXPECT_EQ(Rows(u"STYPPOH.DB"_s, {u"TypPohybu"_s}).size(), 2);
    EXPECT_TRUE(Log().contains(u"Parametry skladu\r\npřeneseno záznamů: 1\r\n"_s)) << Log().toStdString();
    EXPECT_FALSE(Log().contains(u"Ceník\r\npřeneseno"_s)) << Log().toStdString();
}

// Rows that leave different fields empty are all stored, each empty old
// value keeping the new field's default and an old value overriding it.
TEST_P(OlderEditionCopy, EmptyOldValuesKeepTheDefaults)
{
    const auto define = [](bool withDefault) {
        db::TableDescBuilder b;
        b.NewTableDesc(u"WOLDDEF.DB"_s, 2048);
        b.AddFieldDesc(u"Klic"_s, db::FieldType::Int32);
        b.AddFieldDesc(u"Nazev"_s, db::FieldType::String, 20);
        b.AddFieldDesc(u"Kod"_s, db::FieldType::String, 5);
        b.AddFieldDesc(u"Castka"_s, db::FieldType::Money);
        b.AddPrimaryKey({u"Klic"_s});
        if (withDefault) {
            db::ValCheckDef check;
            check.fieldNo = 3;  // Kod
            check.defaultValue = QVariant(u"X"_s);
            b.AddValCheckDesc(check);
        }
        return b.Finish();
    };
    m_shared->createTable(define(true));
    m_oldDb->open();
    m_oldDb->createTable(define(false));
    const QStringList names{u"Klic"_s, u"Nazev"_s, u"Kod"_s, u"Castka"_s};
    const std::vector<QVariantList> rows{{1, u"Šroub"_s, u"A"_s, 12.5},
                                         {2, QVariant(), QVariant(), 3.0},
                                         {3, u"Matice"_s, QVariant(), QVariant()},
                                         {4, QVariant(), u"B"_s, QVariant()},
                                         {5, u"Podložka"_s, QVariant(), 1.25}};
    for (const QVariantList& values : rows)
        OldInsert(u"WOLDDEF.DB"_s, names, values);
    m_oldDb->close();

    TFTable dest(m_shared.get());
    dest.SetTableName(u"WOLDDEF.DB"_s);
    data::TOlderCopyCounts counts;
    ASSERT_TRUE(data::CopyOlderEditionTable(m_old.path(), u"SDATA/S"_s, dest, {}, {}, &counts))
        << counts.ErrorText.toStdString();
    EXPECT_EQ(counts.Transferred, 5);
    EXPECT_EQ(J(Rows(u"WOLDDEF.DB"_s, names)),
              J({u"1|Šroub|A|12.5"_s, u"2|-|X|3"_s, u"3|Matice|X|-"_s, u"4|-|B|-"_s, u"5|Podložka|X|1.25"_s}));
}

PELORN_DATA_BOTH_ENGINES(OlderEditionCopy);

}  // namespace
}  // namespace pelorn::warehouse::test
