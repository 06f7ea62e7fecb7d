// One old company converted into a new company of the program: its whole
// fill in one unit of work, the company kept whole or removed whole, and the
// protocol. The old files are written by the tests from the documented
// layouts; the module steps are the tests' own, over two module folders.
#include "data/DataTestSupport.h"
#include "foundation/fand/FandTestFiles.h"
#include "platform/paradox/ParadoxTestFiles.h"

#include "data/DAbs.h"
#include "data/DataModG.h"
#include "data/QAccessEntities.h"
#include "data/QBoFirma.h"
#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QGConversionRun.h"
#include "data/QGOlderEditionCopy.h"
#include "data/QGOlderInst.h"
#include "data/QGRegisters.h"
#include "data/QboAccessRights.h"
#include "data/tables/MakeTables.h"
#include "exchange/conversion/QCnvCompany.h"
#include "foundation/fand/QGFandCatalog.h"
#include "foundation/fand/QGFandData.h"
#include "foundation/FDBTable.h"
#include "foundation/FMsgBoxes.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Storage.h"
#include "platform/db/TableDef.h"
#include "platform/db/Transaction.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>

#include <gtest/gtest.h>

namespace pelorn::exchange::conversion::test {
namespace {

using data::TConversionRun;
using data::TConversionSource;
using db::SqlBuilder;
using namespace exchange::test;
using namespace Qt::Literals::StringLiterals;

// A data module that only names its folder; the steps installed for the
// folder do its conversion.
class TStepModule : public data::TdmAbs {
public:
    explicit TStepModule(QString folder) : m_folder(std::move(folder)) {}
    QString ClassName() const override { return u"TStepModule"_s; }
    QString ModuleFolder() const override { return m_folder; }

private:
    QString m_folder;
};

// An old row of a register: the delete flag, a code of five characters and
// a name.
QByteArray OldRow(const QByteArray& code, const QByteArray& name)
{
    // The zero byte in front is the delete flag of a live row. It puts the code at offset 1 and,
    // five bytes on, the name at offset 6, which are the offsets the fixture registers as the
    // layout; change them together.
    return QByteArray(1, '\0') + Text(code, 5) + Text(name, 20);
}

QString J(const QStringList& lines) { return lines.join(u'\n'); }

// The fixture is also the host that ConvertCompany calls back to create, open, close and delete
// the new company. The old folder, the general database, the catalogue and the run stay for the
// whole test, while OpenCompany fills the company, its database and its modules and CloseCompany
// drops them. A converted company is still open when ConvertCompany returns, so tests call
// CloseCompany before they delete it.
class CompanyConversion : public data::test::ProgramDataTest, public TConversionHost {
protected:
    void SetUp() override
    {
        ProgramDataTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        data::PrgParam->SetIdStanice(u"{STANICE-A}"_s);
        // The host methods work through TBoFirmy as the current user, who therefore gets the
        // rights to create and delete companies and to reach all of them.
        for (int right : {data::RightZalozit, data::RightSmazat, data::RightAccessAllFirmy})
            data::CurrentUser->SetRight(data::FirmaAll, data::EntitySpravceFirem, true, right);
        QDir().mkpath(path(u"glocal"_s));
        m_general = OpenLocalGeneralDb(path(u"glocal"_s));
        ASSERT_TRUE(tables::MakeTablesG1(*m_general));
        // Raw pointers are handed over and the fixture keeps the ownership, so TearDown clears
        // them before it frees the general database.
        data::SetGeneralDatabases(m_general.get(), &programDb());
        m_g = std::make_unique<data::TdmG>();
        // The layouts of the two old registers.
        for (const QString& table : {u"LDRUHY"_s, u"KAUTA"_s}) {
            // Layouts are stored by program and table. The name Pelorn13 goes with version 13 of
            // the run below; asked for version 8, the layout check finds neither register.
            m_general->exec(SqlBuilder::insert(m_general->requireTable(u"GZIETBLS.DB"_s),
                                               {u"Program"_s, u"LTable"_s, u"Indexed"_s},
                                               {u"Pelorn13"_s, table, true}));
            Field(table, 1, u"Kod"_s, 5);
            Field(table, 6, u"Nazev"_s, 20);
        }
        QDir(m_old.path()).mkpath(u"FIRMA"_s);
        WriteCatalog({"LDRUHY", "KAUTA"});
        m_run.Source = TConversionSource::PelornDos;
        m_run.Version = 13;
        m_run.Root = m_old.path() + u'/';
        m_run.CompanyDir = Old(u"FIRMA"_s);
        m_run.DataDir = Old(u"FIRMA"_s);
        m_catalog = std::make_unique<TPelorn5xCatalog>(m_old.path(), 13);
        m_catalog->SetActive(true);
        // The run holds a plain pointer to the catalogue, so whoever replaces m_catalog has to set
        // this again, as WriteCatalog does.
        m_run.Catalog = m_catalog.get();
        // Steps are installed by module folder and source. Both ignore the module they are handed
        // and write through the unit of the run, LDRUHY into Ldruhy.DB and KAUTA into Kauta.DB.
        m_before = data::InstallConversionEntry(u"LDATA"_s, TConversionSource::PelornDos,
                                                [this](data::TdmAbs&, TConversionRun& run) {
                                                    Step(run, u"LDRUHY"_s, u"Ldruhy.DB"_s, u"Druh"_s, u"Nazev"_s);
                                                });
        data::InstallConversionEntry(u"KDATA"_s, TConversionSource::PelornDos,
                                     [this](data::TdmAbs&, TConversionRun& run) {
                                         Step(run, u"KAUTA"_s, u"Kauta.DB"_s, u"Vozidlo"_s, u"Nazev"_s);
                                     });
    }
    void TearDown() override
    {
        // The installed steps outlive a test and capture its fixture, or locals where a test put
        // in its own, so they are emptied before the objects they would reach are gone.
        data::InstallConversionEntry(u"LDATA"_s, TConversionSource::PelornDos, {});
        data::InstallConversionEntry(u"KDATA"_s, TConversionSource::PelornDos, {});
        CloseCompany();
        m_catalog.reset();
        m_g.reset();
        data::SetGeneralDatabases(nullptr, nullptr);
        m_general.reset();
        ProgramDataTest::TearDown();
    }
    // Describes one text field of an old table. The offset counts bytes from the start of the row,
    // with the delete flag at 0, so the first real field is at 1.
    void Field(const QString& table, int offset, const QString& name, int size)
    {
        m_general->exec(SqlBuilder::insert(
            m_general->requireTable(u"GZIEFLDS.DB"_s),
            {u"Program"_s, u"LTable"_s, u"Offset"_s, u"Typ"_s, u"Field"_s, u"Size"_s, u"L1"_s, u"L2"_s, u"Coded"_s},
            {u"Pelorn13"_s, table, offset, u"A"_s, name, size, 0, 0, false}));
    }
    QString Old(const QString& relative) const { return m_old.filePath(relative); }
    void WriteCatalog(const QList<QByteArray>& tables)
    {
        QList<QByteArray> records;
        // The catalogue gives the path as it was on the old machine; the tests put the data at
        // FIRMA/<table>.000 under the temporary folder, where the import has to find it.
        for (const QByteArray& t : tables)
            records << CatalogRecord(t, 0x11, "C:\\UCTO\\FIRMA\\" + t + ".000");
        ASSERT_TRUE(WriteFile(m_old.filePath(u"S.CAT"_s), FandFile(records)));
        // In SetUp there is no catalogue object yet and just the file is written. On a later call
        // the object is built again to read the new file, and the run gets the new pointer because
        // the assignment destroys the object it pointed to.
        if (m_catalog) {
            m_catalog = std::make_unique<TPelorn5xCatalog>(m_old.path(), 13);
            m_catalog->SetActive(true);
            m_run.Catalog = m_catalog.get();
        }
    }

    // The tests' module step: every old row becomes a row of the table in
    // its own record unit; an empty code and a code the company has are
    // refused and counted. FailAt makes the write of that record fail as
    // the engine would.
    void Step(TConversionRun& run, const QString& oldTable, const QString& table, const QString& key,
              const QString& name)
    {
        // The import finds and opens the old file and calls the function below with it. That
        // function returns 1 when the rows are through and 0 when the progress callback asks to
        // stop; exceptions leave through the import and fail the company.
        data::RunPelorn5xCatalogImport(
            run, *run.PelornCatalog(), oldTable, 1, 1,
            [&](TFandData& file, TFandCatalog&, quint8, int, const data::TImportProgressEvent& onProgress, int& errors,
                int) {
                TFandField* code = file.Fields().FindField(u"Kod"_s);
                TFandField* text = file.Fields().FindField(u"Nazev"_s);
                // Thrown before a row is read. The failure test reaches it by removing the
                // definition of Kod for KAUTA, which makes FindField return null.
                if (!code || !text)
                    throw EFandDataError(u"Nenalezeny definice údajů tabulky %1."_s.arg(oldTable));
                // The unit is the company's own database with the conversion's work open on it.
                // Writing through any other connection would put the rows outside the work that is
                // taken back when the company fails.
                db::Database& database = *run.Unit;
                const QString stored = database.requireTable(table);
                int transferred = 0;
                for (file.First(); !file.Eof(); file.Next()) {
                    // Counts over both registers and includes refused records, so m_failAt means
                    // the position in the whole conversion and not in one file.
                    ++m_records;
                    const QString value = code->AsString().trimmed();
                    // The check reads the same unit the rows are written to, so a code repeated
                    // within one file is caught as well: with ZV1 twice, the first row is stored
                    // and the second is counted as an error.
                    if (value.isEmpty() || database.rowCount(stored, SqlBuilder::equals({key}, {value})) > 0) {
                        ++errors;
                        run.Report(file.FileName(), u"Záznam %1 nebyl přenesen."_s.arg(value));
                        continue;
                    }
                    db::Savepoint record(database);
                    database.exec(SqlBuilder::insert(stored, {key, name}, {value, text->AsString().trimmed()}));
                    // Thrown after the insert and before the release, so the failing record
                    // already has a write inside its savepoint when the error passes through.
                    if (m_records == m_failAt)
                        throw db::EngineError(db::EngineErrorCode::IoError, u"Zápis selhal."_s);
                    record.release();
                    ++transferred;
                    // Progress is reported after the record is stored, so a stop at the second
                    // record leaves rows in the unit that have to be taken back.
                    if (onProgress && !onProgress(int(file.RecNo()) + 1, int(file.RecordCount()), file.FileName()))
                        return 0;
                }
                // Written when the file was read to its end. The first test looks for this line in
                // the protocol, which shows that the work log is carried over there.
                data::WriteWorkLogLine(u"přeneseno záznamů: %1, chyb: %2"_s.arg(transferred).arg(errors));
                return 1;
            });
    }

    // --- the host -------------------------------------------------------------------
    int CreateCompany(const QString& oznaceni, const QString& nazev, QString& message) override
    {
        data::TBoFirmy firmy;
        // Server() makes the company follow the engine of the test parameter. The new ID is
        // returned, and the text of a refusal travels through message.
        return firmy.CreateFirmaWithNewData(oznaceni, nazev, true, {}, message, false, Server(), QDate(2008, 1, 1),
                                            u"P"_s, oznaceni);
    }
    bool OpenCompany(int id, QString& message) override
    {
        data::TBoFirmy firmy;
        m_firma = firmy.LoadFirma(id);
        // An engine error while opening becomes a refusal with its message; other exceptions pass
        // on to the conversion. m_firma is already set at that point, and CloseCompany clears it.
        try {
            m_shared = m_firma->OpenSharedDatabase(false);
        } catch (const db::EngineError& e) {
            message = e.message();
            return false;
        }
        // Copied as strings, so they outlast CloseCompany and even the company: the failure test
        // still needs m_adresar to name the schema that must be gone.
        m_folder = m_firma->DataDir();
        m_adresar = m_firma->Adresar();
        m_modules[u"LDATA"_s] = std::make_unique<TStepModule>(u"LDATA"_s);
        m_modules[u"KDATA"_s] = std::make_unique<TStepModule>(u"KDATA"_s);
        return true;
    }
    QString CompanyFolder() override { return m_folder; }
    db::Database* SharedDatabase() override { return m_shared.get(); }
    data::TdmAbs* Module(const QString& folder) override
    {
        const auto it = m_modules.find(folder);
        return it == m_modules.end() ? nullptr : it->second.get();
    }
    void CloseCompany() override
    {
        // Released in reverse order of opening, the modules first, then the database, then the
        // company that opened it. Calling it again with nothing open does nothing, so tests may
        // close early and TearDown closes once more.
        m_modules.clear();
        m_shared.reset();
        m_firma.reset();
    }
    bool DeleteCompany(int id, QString& message) override
    {
        data::TBoFirmy firmy;
        if (firmy.DeleteFirmaById(id, false))
            return true;
        // The reason is kept by the TBoFirmy object that refused, so it has to be read from this
        // one; a new object would not know it.
        message = firmy.LastRefusal().Message();
        return false;
    }

    bool Server() const { return GetParam() == data::test::Engine::Postgres; }
    // The companies the program lists.
    qint64 CompanyRows() { return programDb().rowCount(programDb().requireTable(u"GFirmy.DB"_s)); }
    // Rows of a table of the company with the ID, "key|name" sorted.
    QStringList Rows(int id, const QString& table, const QString& key)
    {
        // Loads the company by its ID and opens a connection of its own, apart from m_shared. It
        // therefore works before and after CloseCompany and reads what the conversion has
        // committed.
        data::TBoFirmy firmy;
        const std::unique_ptr<data::TBoFirma> firma = firmy.LoadFirma(id);
        const std::unique_ptr<db::Database> shared = firma->OpenSharedDatabase(true);
        SqlBuilder q;
        q.raw(u"select "_s).ident(key).raw(u", "_s).ident(u"Nazev"_s).raw(u" from "_s);
        q.ident(shared->requireTable(table))
            .raw(u" where "_s)
            .ident(key)
            .raw(u" like "_s)
            .value(u"Z%"_s)
            .raw(u" order by 1"_s);
        QStringList rows;
        db::Statement st = shared->prepare(q);
        while (st.next())
            rows << st.value(0).toString() + u'|' + st.value(1).toString();
        return rows;
    }
    TCompanyConversion Company(const QString& oznaceni) const
    {
        // The old folder is FIRMA for every company of these tests and just the new mark differs.
        // The modules L and K bring in the steps of LDATA and KDATA.
        return {u"FIRMA"_s, oznaceni, u"Převedená "_s + oznaceni, kModuleL | kModuleK};
    }

    QTemporaryDir m_old;
    std::unique_ptr<db::Database> m_general;
    std::unique_ptr<data::TdmG> m_g;
    std::unique_ptr<TPelorn5xCatalog> m_catalog;
    data::TConversionEntry m_before;
    TConversionRun m_run;
    int m_records = 0;
    // Zero fails no record, because m_records is raised before the comparison and so starts at 1.
    int m_failAt = 0;

    std::unique_ptr<data::TBoFirma> m_firma;
    std::unique_ptr<db::Database> m_shared;
    QString m_folder, m_adresar;
    std::map<QString, std::unique_ptr<data::TdmAbs>> m_modules;
};

// Both registers taken over; a refused record (an empty code, a code the
// company has) is counted and listed and does not fail the company; the
// work log joins the protocol, and the marker is gone.
TEST_P(CompanyConversion, RefusedRecordsDoNotFailTheCompany)
{
    // Of these three rows the one without a code is refused, which gives 2 transferred and 1
    // error. The second file repeats ZV1 and gives 1 and 1.
    ASSERT_TRUE(WriteFile(Old(u"FIRMA/LDRUHY.000"_s),
                          FandFile({OldRow("ZA", "Prodej"), OldRow("", "Bez kodu"), OldRow("ZB", "Nakup")})));
    ASSERT_TRUE(WriteFile(Old(u"FIRMA/KAUTA.000"_s), FandFile({OldRow("ZV1", "Dodavka"), OldRow("ZV1", "Znovu")})));
    QStringList protocol;
    const TCompanyConversionResult result = ConvertCompany(*this, m_run, Company(u"NOVA"_s), protocol);
    ASSERT_TRUE(result.Converted) << J(protocol).toStdString();
    EXPECT_EQ(J(Rows(result.NewId, u"Ldruhy.DB"_s, u"Druh"_s)), u"ZA|Prodej\nZB|Nakup"_s);
    EXPECT_EQ(J(Rows(result.NewId, u"Kauta.DB"_s, u"Vozidlo"_s)), u"ZV1|Dodavka"_s);
    EXPECT_EQ(protocol.first(), u"Firma FIRMA → NOVA"_s);
    // One refusal from each register; both are listed although the company is converted.
    EXPECT_EQ(protocol.filter(u"nebyl přenesen"_s).size(), 2) << J(protocol).toStdString();
    EXPECT_TRUE(protocol.contains(u"přeneseno záznamů: 2, chyb: 1"_s)) << J(protocol).toStdString();
    EXPECT_TRUE(protocol.contains(u"přeneseno záznamů: 1, chyb: 1"_s)) << J(protocol).toStdString();
    // The verdict is the last line but one of the protocol, for a converted company as well as for
    // a failed one.
    EXPECT_EQ(protocol.at(protocol.size() - 2), u"Data byla převedena."_s);
    CloseCompany();
    data::TBoFirmy firmy;
    EXPECT_FALSE(IsConversionUnfinished(firmy.LoadFirma(result.NewId)->DataDir()));
    // The outcome is told through the protocol alone; a message box during the conversion would
    // show up here.
    EXPECT_TRUE(m_boxes.texts.isEmpty()) << J(m_boxes.texts).toStdString();
}

// What fails the company leaves no company: no row, no folder, no server
// schema; the protocol names the step and the file and ends with "Data
// nebyla převedena.". A file the old data do not have is only skipped.
TEST_P(CompanyConversion, FailedStepLeavesNoCompany)
{
    // With three records a failure at the second leaves one row written before it and one never
    // read, so the rollback has something to undo.
    const QList<QByteArray> rows = {OldRow("ZA", "Prodej"), OldRow("ZB", "Nakup"), OldRow("ZC", "Sluzby")};
    struct Case {
        const char* name;
        std::function<void()> prepare;
        const char16_t* reason;  // a part of the protocol's failure line
    };
    // The cases fail at different depths: while writing, while opening the file, before the first
    // row and from the progress callback. Each reason has to appear in the protocol, whatever kind
    // of exception carried it.
    const Case cases[] = {
        {"an engine error at the second record", [&] { m_failAt = 2; }, u"Zápis selhal."},
        {"a damaged file", [&] { WriteFile(Old(u"FIRMA/KAUTA.000"_s), FandFile({OldRow("ZV1", "Dodavka")}).left(20)); },
         u"Soubor nelze otevřít nebo je poškozen."},
        {"a missing field definition",
         [&] {
             m_general->exec(SqlBuilder::remove(m_general->requireTable(u"GZIEFLDS.DB"_s),
                                                SqlBuilder::equals({u"LTable"_s, u"Field"_s}, {u"KAUTA"_s, u"Kod"_s})));
         },
         u"Nenalezeny definice údajů tabulky KAUTA."},
        {"a stop by the user",
         [&] { m_run.RecordProgress = [](int current, int, const QString&) { return current < 2; }; },
         u"Uživatel přerušil převod dat."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set back before prepare runs, as an earlier case may have changed them. The record count
        // must start from zero too, or m_failAt would never be met.
        m_failAt = 0;
        m_records = 0;
        m_run.RecordProgress = {};
        ASSERT_TRUE(WriteFile(Old(u"FIRMA/LDRUHY.000"_s), FandFile(rows)));
        ASSERT_TRUE(WriteFile(Old(u"FIRMA/KAUTA.000"_s), FandFile({OldRow("ZV1", "Dodavka")})));
        c.prepare();
        // Taken right before the conversion, so the comparison afterwards covers what this case
        // alone added or left behind.
        const qint64 companies = CompanyRows();
        const QStringList folders = QDir(data::LocalCompaniesDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QStringList protocol;
        const TCompanyConversionResult result = ConvertCompany(*this, m_run, Company(u"ZLA"_s), protocol);
        EXPECT_FALSE(result.Converted);
        EXPECT_EQ(result.NewId, -1);
        EXPECT_EQ(CompanyRows(), companies);
        // The folder names are compared and not just counted, so a leftover folder is shown by
        // name when this fails.
        EXPECT_EQ(QDir(data::LocalCompaniesDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), folders);
        const QString text = J(protocol);
        EXPECT_TRUE(text.contains(QString::fromUtf16(c.reason))) << text.toStdString();
        EXPECT_EQ(protocol.at(protocol.size() - 2), u"Data nebyla převedena."_s) << text.toStdString();
        EXPECT_FALSE(protocol.filter(u"Krok: "_s).isEmpty()) << text.toStdString();
        if (Server()) {
            // The folder name was kept when the company was opened. If it were empty, the schema
            // asked for below would be the wrong one and a count of zero would prove nothing.
            ASSERT_FALSE(m_adresar.isEmpty());
            EXPECT_EQ(m_server
                          ->scalar(u"select count(*) from information_schema.schemata where schema_name = ?"_s,
                                   {data::FirmaServerSchema(m_adresar, programDb().serverSchema())})
                          .toInt(),
                      0);
        }
        // The layout comes back for the next case.
        m_general->exec(SqlBuilder::remove(m_general->requireTable(u"GZIEFLDS.DB"_s),
                                           SqlBuilder::equals({u"LTable"_s, u"Field"_s}, {u"KAUTA"_s, u"Kod"_s})));
        // Added again with the values SetUp used. The definition is removed first, because the
        // cases other than the missing field still have it and would end up with two.
        Field(u"KAUTA"_s, 1, u"Kod"_s, 5);
    }
    EXPECT_TRUE(m_boxes.texts.isEmpty()) << J(m_boxes.texts).toStdString();

    // A register the old installation does not have is skipped with its line.
    QFile::remove(Old(u"FIRMA/KAUTA.000"_s));
    // The catalogue still lists KAUTA, so the skip comes from the missing file and not from a
    // missing entry. The callback is cleared because the last case left one that stops at the
    // second record.
    m_run.RecordProgress = {};
    m_failAt = 0;
    QStringList protocol;
    const TCompanyConversionResult result = ConvertCompany(*this, m_run, Company(u"BEZ"_s), protocol);
    EXPECT_TRUE(result.Converted) << J(protocol).toStdString();
    EXPECT_EQ(protocol.filter(u"nebyl nalezen, převod byl vynechán."_s).size(), 1) << J(protocol).toStdString();
}

// A table of the 2007 edition copied inside a company's conversion: the copy
// joins the company's unit (the run holds the company's database), so the
// rows arrive with the company, a stop or a damaged old part takes the whole
// company back, and a table the old company lacks is only skipped.
TEST_P(CompanyConversion, OlderEditionCopyJoinsTheCompanyUnit)
{
    ASSERT_TRUE(WriteFile(Old(u"FIRMA/LDRUHY.000"_s), FandFile({OldRow("ZA", "Prodej")})));
    ASSERT_TRUE(WriteFile(Old(u"FIRMA/KAUTA.000"_s), FandFile({OldRow("ZV1", "Dodavka")})));
    const QString oldCompany = Old(u"STARA"_s);
    const auto writeOld = [&](const QString& table) {
        // The old company is built from nothing for each call, so a table from an earlier case
        // cannot be found by a later one.
        QDir(oldCompany).removeRecursively();
        QDir().mkpath(oldCompany);
        db::DatabaseOptions options = db::Database::defaultOptions();
        options.create = true;
        // The old company gets a database object of its own with its own connection name. It goes
        // out of scope with this function, before the conversion opens the same file.
        db::Database old(u"PelornOlder2007"_s);
        old.setOptions(options);
        old.setPath(db::storageFile(db::StoragePart::CompanyShared, oldCompany));
        old.open();
        db::TableDef def;
        def.name = table;
        def.fields = {{u"Druh"_s, db::FieldType::String, 5},
                      {u"Nazev"_s, db::FieldType::String, 20},
                      {u"Stare"_s, db::FieldType::String, 10}};
        old.createTable(def);
        for (const auto& [code, name] : {std::pair{u"ZX"_s, u"Starý prodej"_s}, std::pair{u"ZY"_s, u"Starý nákup"_s}})
            old.exec(SqlBuilder::insert(old.requireTable(table), {u"Druh"_s, u"Nazev"_s, u"Stare"_s},
                                        {code, name, u"pryč"_s}));
    };
    bool stop = false;
    data::TOlderCopyCounts counts;
    // The LDATA step: the old register copied over what the FAND step took.
    data::InstallConversionEntry(u"LDATA"_s, TConversionSource::PelornDos, [&](data::TdmAbs&, TConversionRun& run) {
        // Step brings ZA from the FAND file first, so the copy meets a table that already has a
        // row. Finding just ZX and ZY afterwards shows that the copy replaces the content, while a
        // missing old table leaves ZA in place.
        Step(run, u"LDRUHY"_s, u"Ldruhy.DB"_s, u"Druh"_s, u"Nazev"_s);
        // Opened on the unit of the run, which is what makes the copied rows part of the company's
        // work.
        TFTable table(run.Unit);
        table.SetTableName(u"Ldruhy.DB"_s);
        table.Open();
        data::CopyOlderEditionTable(
            oldCompany, u"LDATA/S"_s, table, QString(),
            [&](int position, int) {
                // Position 0 is let through, so the stop comes while the copy is under way and not
                // before it began.
                if (stop && position > 0)
                    throw data::EAbortPrevodCurrent();
            },
            &counts);
        // The copy must hand the table back open and out of its batch, as the caller goes on using
        // it inside the same unit. These lines are not reached when the copy throws.
        EXPECT_TRUE(table.Active());
        EXPECT_FALSE(table.InBatch());
    });
    struct Case {
        const char* name;
        std::function<void()> prepare;
        const char16_t* rows;    // the company's rows; null: no company
        const char16_t* reason;  // a part of the protocol
    };
    const Case cases[] = {
        {"the copy", [&] { writeOld(u"Ldruhy.DB"_s); }, u"ZX|Starý prodej\nZY|Starý nákup", nullptr},
        {"no such table in the old part", [&] { writeOld(u"Jine.DB"_s); }, u"ZA|Prodej",
         u"nebyl nalezen, převod byl vynechán."},
        {"a damaged old part",
         [&] {
             QDir().mkpath(oldCompany);
             // Overwrites the storage file with 2048 letters x, which no engine takes for a
             // database. Unlike a missing table, this has to fail the company.
             WriteFile(db::storageFile(db::StoragePart::CompanyShared, oldCompany), QByteArray(2048, 'x'));
         },
         nullptr, u"není čitelná databáze"},
        {"a stop during the copy",
         [&] {
             writeOld(u"Ldruhy.DB"_s);
             stop = true;
         },
         nullptr, u"Uživatel přerušil převod dat."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before prepare, which sets it in the last case.
        stop = false;
        c.prepare();
        const qint64 companies = CompanyRows();
        QStringList protocol;
        const TCompanyConversionResult result = ConvertCompany(*this, m_run, Company(u"KOPIE"_s), protocol);
        const QString text = J(protocol);
        if (c.reason) {
            EXPECT_TRUE(text.contains(QString::fromUtf16(c.reason))) << text.toStdString();
        }
        // Without expected rows the company must not exist, and there is nothing to read or
        // delete.
        if (!c.rows) {
            EXPECT_FALSE(result.Converted) << text.toStdString();
            EXPECT_EQ(CompanyRows(), companies);
            continue;
        }
        ASSERT_TRUE(result.Converted) << text.toStdString();
        CloseCompany();
        EXPECT_EQ(J(Rows(result.NewId, u"Ldruhy.DB"_s, u"Druh"_s)), QString::fromUtf16(c.rows));
        EXPECT_EQ(J(Rows(result.NewId, u"Kauta.DB"_s, u"Vozidlo"_s)), u"ZV1|Dodavka"_s);
        data::TBoFirmy firmy;
        // The cases share the mark KOPIE, so the company is removed before the next one creates it
        // again.
        ASSERT_TRUE(firmy.DeleteFirmaById(result.NewId, false)) << J(m_boxes.texts).toStdString();
    }
    EXPECT_TRUE(m_boxes.texts.isEmpty()) << J(m_boxes.texts).toStdString();
}

// The 2007 edition keeps its tables as Paradox files in the company's
// module folders: the copy takes the rows from "<company>/LDATA/S/LDRUHY.DB"
// (names found without regard to case, the module folder given with a
// backslash), pairs the fields by name, cuts a text longer than its field
// and lists it with the whole old value, and gives the rows the converting
// user's stamp. A damaged or protected table fails the company; a module
// folder that leads out of the old company's folder names no file.
TEST_P(CompanyConversion, OlderEditionCopyReadsParadoxTables)
{
    using namespace paradox::test;
    ASSERT_TRUE(WriteFile(Old(u"FIRMA/LDRUHY.000"_s), FandFile({OldRow("ZA", "Prodej")})));
    ASSERT_TRUE(WriteFile(Old(u"FIRMA/KAUTA.000"_s), FandFile({OldRow("ZV1", "Dodavka")})));
    const QString oldCompany = Old(u"STARA"_s);
    const QString longName = u"Prodej zboží a služeb do členských států Evropské unie"_s;
    const QDateTime changed(QDate(2007, 11, 30), QTime(8, 15));
    TPxTestTable table;
    // Nazev is 80 wide here against 30 characters that arrive in the new table, which is what
    // forces the cut.
    table.Fields = {{"Druh", 0x01, 5},      {"Nazev", 0x01, 80},  {"Stare", 0x01, 10}, {"Obrat", 0x06, 8},
                    {"Zdanovany", 0x09, 1}, {"Zmeneno", 0x15, 8}, {"UID", 0x04, 4}};
    // windows-1250 bytes of the two names.
    const QByteArray shortName = "Star\xFD prodej";
    // The literal is split where a letter that is also a hex digit follows an escape: in one
    // piece, \x9E and "eb" would be read as a single longer number.
    const QByteArray longBytes = QByteArray(
        "Prodej zbo\x9E\xED a slu\x9E"
        "eb do \xE8lensk\xFD"
        "ch st\xE1t\xF9 Evropsk\xE9 unie");
    // The second row leaves Stare, Obrat and Zmeneno empty, so blank values pass through the copy
    // too. Both rows carry the old user 77, which must not reach the new company.
    table.Rows = {
        {"ZX", shortName, "pry\xE8", PxDouble(1250.5), PxLogical(true), PxTimestamp(changed), PxInteger(77, 4)},
        {"ZY", longBytes, {}, {}, PxLogical(false), {}, PxInteger(77, 4)}};
    const auto writeTable = [&](const QByteArray& bytes, const QString& where) {
        QDir(oldCompany).removeRecursively();
        QDir().mkpath(oldCompany + u"/LDATA/S"_s);
        ASSERT_TRUE(WriteFile(oldCompany + u'/' + where, bytes));
    };
    // The installed step refers to this variable, and each case sets it before the conversion
    // starts.
    QString subFolder;
    data::TOlderCopyCounts counts;
    data::InstallConversionEntry(u"LDATA"_s, TConversionSource::PelornDos, [&](data::TdmAbs&, TConversionRun& run) {
        Step(run, u"LDRUHY"_s, u"Ldruhy.DB"_s, u"Druh"_s, u"Nazev"_s);
        TFTable target(run.Unit);
        target.SetTableName(u"Ldruhy.DB"_s);
        target.Open();
        data::CopyOlderEditionTable(oldCompany, subFolder, target, QString(), {}, &counts);
    });
    const QByteArray sound = table.Write();
    // Losing the last 100 bytes leaves the beginning of the file as it was, so the damage has to
    // be noticed from the missing end and not from an unreadable start.
    QByteArray damaged = sound.left(sound.size() - 100);
    QByteArray locked = sound;
    // A single byte differs from the sound table, and the copy must report the table as protected
    // by a password instead of reading its rows.
    locked[88 + 4] = 0x11;
    struct Case {
        const char* name;
        QByteArray file;
        const char16_t* where;
        const char16_t* subFolder;
        const char16_t* rows;    // the company's rows; null: no company
        const char16_t* reason;  // a part of the protocol
    };
    // The first two cases vary the case of the letters in the folder and the file name, so both
    // have to be matched loosely. The expected second name is the first 30 characters of the long
    // one.
    const Case cases[] = {
        {"the copy", sound, u"LDATA/S/LDRUHY.DB", u"ldata\\s", u"ZX|Starý prodej\nZY|Prodej zboží a služeb do člens",
         nullptr},
        {"a damaged table", damaged, u"LDATA/S/ldruhy.db", u"LDATA\\S", nullptr, u"je poškozená nebo neúplná"},
        {"a protected table", locked, u"LDATA/S/LDRUHY.DB", u"LDATA\\S", nullptr, u"chráněna heslem"},
        {"a folder out of the company", sound, u"LDRUHY.DB", u"LDATA\\S\\..\\..", nullptr, u"není složkou dat firmy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeTable(c.file, QString::fromUtf16(c.where));
        if (QString::fromUtf16(c.where) == u"LDRUHY.DB"_s) {
            // Beside the old company, not in it.
            QFile::remove(oldCompany + u"/LDRUHY.DB"_s);
            ASSERT_TRUE(WriteFile(Old(u"LDRUHY.DB"_s), c.file));
        }
        subFolder = QString::fromUtf16(c.subFolder);
        const qint64 companies = CompanyRows();
        QStringList protocol;
        const TCompanyConversionResult result = ConvertCompany(*this, m_run, Company(u"PARADOX"_s), protocol);
        const QString text = J(protocol);
        if (c.reason) {
            EXPECT_TRUE(text.contains(QString::fromUtf16(c.reason))) << text.toStdString();
        }
        if (!c.rows) {
            EXPECT_FALSE(result.Converted) << text.toStdString();
            EXPECT_EQ(CompanyRows(), companies);
            continue;
        }
        ASSERT_TRUE(result.Converted) << text.toStdString();
        CloseCompany();
        EXPECT_EQ(J(Rows(result.NewId, u"Ldruhy.DB"_s, u"Druh"_s)), QString::fromUtf16(c.rows));
        // The cut text is listed with the table, the key, the field and
        // the whole old value, in the counts and in the protocol.
        ASSERT_EQ(counts.Warnings.size(), 1) << J(counts.Warnings).toStdString();
        // The warning and the protocol are held to the same four parts, so a user who reads the
        // protocol alone can find the row and put the full text back.
        for (const QString& listed : {counts.Warnings.at(0), text}) {
            EXPECT_TRUE(listed.contains(u"LDRUHY.DB"_s)) << listed.toStdString();
            EXPECT_TRUE(listed.contains(u"ZY"_s)) << listed.toStdString();
            EXPECT_TRUE(listed.contains(u"Nazev"_s)) << listed.toStdString();
            EXPECT_TRUE(listed.contains(longName)) << listed.toStdString();
        }
        // The row with the cut name counts as transferred; cutting gives a warning and not an
        // error.
        EXPECT_EQ(counts.Transferred, 2);
        {
            // The block closes this connection and the company object before the company is
            // deleted below.
            data::TBoFirmy firmy;
            const std::unique_ptr<data::TBoFirma> firma = firmy.LoadFirma(result.NewId);
            const std::unique_ptr<db::Database> shared = firma->OpenSharedDatabase(true);
            SqlBuilder q;
            q.raw(u"select Obrat, Zdanovany, Zmeneno, UID from "_s)
                .ident(shared->requireTable(u"Ldruhy.DB"_s))
                .raw(u" where Druh = "_s)
                .value(u"ZX"_s);
            db::Statement st = shared->prepare(q);
            ASSERT_TRUE(st.next());
            EXPECT_DOUBLE_EQ(st.real(0), 1250.5);
            EXPECT_EQ(st.int64(1), 1);
            EXPECT_EQ(st.timestamp(2), changed);
            // The stamp is the converting user's ID and not the 77 of the old row, while the time
            // of change one line above is kept from the old table.
            EXPECT_EQ(st.int64(3), data::CurrentUser->ID());
        }
        data::TBoFirmy firmy;
        ASSERT_TRUE(firmy.DeleteFirmaById(result.NewId, false)) << J(m_boxes.texts).toStdString();
    }
    EXPECT_TRUE(m_boxes.texts.isEmpty()) << J(m_boxes.texts).toStdString();
}

// A company of the 2007 edition is filled by the installed copy inside the
// company's unit of work: the rows arrive with the company and the work
// for the program's rows runs after the commit; a table that fails, an
// engine error or a stop at a step take the whole company back, and
// without an installed copy the company fails.
TEST_P(CompanyConversion, OlderEditionCompanyInOneUnit)
{
    // The steps of the fixture are installed for the DOS source, so with this source the installed
    // copy is what fills the company. It needs no catalogue.
    m_run.Source = TConversionSource::Pelorn2007;
    m_run.Catalog = nullptr;
    m_run.Root = m_old.path() + u'/';
    m_run.Key = u"FIRMA"_s;
    int afterCommit = 0;
    std::function<void(TConversionRun&)> body;
    const TOlderEditionCopy copy = [&](TConversionHost& host, TConversionRun& run) {
        EXPECT_EQ(&host, static_cast<TConversionHost*>(this));
        EXPECT_EQ(host.Modules().size(), 2u);
        EXPECT_EQ(data::ActiveConversionRun(), &run);
        // Written before the body of the case runs, so a case that fails has a row in the unit
        // that must vanish with the company.
        run.Unit->exec(SqlBuilder::insert(run.Unit->requireTable(u"Ldruhy.DB"_s), {u"Druh"_s, u"Nazev"_s},
                                          {u"ZA"_s, u"Prodej"_s}));
        // Queued for after the commit: it has to run once for a converted company and not at all
        // for one that is taken back.
        run.AfterCommit.push_back([&] { ++afterCommit; });
        // The copy is installed once and refers to body, which the loop exchanges for each case.
        body(run);
    };
    const TOlderEditionCopy before = InstallOlderEditionCopy(copy);
    struct Case {
        const char* name;
        std::function<void(TConversionRun&)> body;
        bool converted;
        const char16_t* reason;
    };
    const Case cases[] = {
        {"the copy", [](TConversionRun&) {}, true, nullptr},
        {"a table that fails",
         [](TConversionRun& run) { run.Fail(u"LDRUHY.DB"_s, u"Tabulka je poškozená nebo neúplná."_s); }, false,
         u"Tabulka je poškozená nebo neúplná."},
        {"an engine error",
         [](TConversionRun&) { throw db::EngineError(db::EngineErrorCode::IoError, u"Zápis selhal."_s); }, false,
         u"Zápis selhal."},
        {"a stop at a step",
         [](TConversionRun& run) {
             // Table passes the step to TableProgress, which accepts just numbers below 1 here.
             // Step 1 is turned down, and the copy has to raise the stop itself.
             if (!run.Table(1, 98, u"Seznamy"_s))
                 throw data::EAbortPrevodCurrent();
         },
         false, u"Uživatel přerušil převod dat."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        body = c.body;
        afterCommit = 0;
        m_run.TableProgress = [](int current, int, const QString&) { return current < 1; };
        const qint64 companies = CompanyRows();
        QStringList protocol;
        const TCompanyConversionResult result = ConvertCompany(*this, m_run, Company(u"STARA"_s), protocol);
        const QString text = J(protocol);
        EXPECT_EQ(result.Converted, c.converted) << text.toStdString();
        if (c.reason) {
            EXPECT_TRUE(text.contains(QString::fromUtf16(c.reason))) << text.toStdString();
        }
        if (!c.converted) {
            // The work queued for the program's rows must not run, as it would speak of a company
            // that is gone.
            EXPECT_EQ(afterCommit, 0);
            EXPECT_EQ(CompanyRows(), companies);
            EXPECT_EQ(protocol.at(protocol.size() - 2), u"Data nebyla převedena."_s) << text.toStdString();
            continue;
        }
        EXPECT_EQ(afterCommit, 1);
        CloseCompany();
        EXPECT_EQ(J(Rows(result.NewId, u"Ldruhy.DB"_s, u"Druh"_s)), u"ZA|Prodej"_s);
        data::TBoFirmy firmy;
        // The next case uses the mark STARA again, so the converted company has to go first.
        ASSERT_TRUE(firmy.DeleteFirmaById(result.NewId, false)) << J(m_boxes.texts).toStdString();
    }
    m_run.TableProgress = {};

    // Without the copy the company cannot be filled.
    InstallOlderEditionCopy({});
    const qint64 companies = CompanyRows();
    QStringList protocol;
    EXPECT_FALSE(ConvertCompany(*this, m_run, Company(u"BEZ"_s), protocol).Converted);
    // The missing copy is reported as a failure of the company, and nothing half made may stay
    // behind.
    EXPECT_TRUE(J(protocol).contains(u"není k dispozici"_s)) << J(protocol).toStdString();
    EXPECT_EQ(CompanyRows(), companies);
    // The installed copy is shared by the whole program and the one above refers to locals, so the
    // copy found at the start is put back.
    InstallOlderEditionCopy(before);
    EXPECT_TRUE(m_boxes.texts.isEmpty()) << J(m_boxes.texts).toStdString();
}

// Answers the questions from a list (Cancel once it is used up).
class TAnswers : public TMsgBoxHandler {
public:
    int Show(const QString&, const QString& text, int) override
    {
        texts << text;
        // Cancel as the fallback lets the conversion go on, so an unexpected extra question does
        // not stop it but shows in the number of texts.
        return answers.isEmpty() ? IDCANCEL : answers.takeFirst();
    }
    void BringToFront() override {}
    QList<int> answers;
    QStringList texts;
};

// Two companies, the user stops the first: Cancel goes on; with No the
// first is gone and the second is converted; with Yes the run ends after
// the first. A value the first company carried does not reach the second.
TEST_P(CompanyConversion, StopCurrentThenNext)
{
    ASSERT_TRUE(WriteFile(Old(u"FIRMA/LDRUHY.000"_s), FandFile({OldRow("ZA", "Prodej"), OldRow("ZB", "Nakup")})));
    ASSERT_TRUE(WriteFile(Old(u"FIRMA/KAUTA.000"_s), FandFile({OldRow("ZV1", "Dodavka")})));
    for (const int stop : {IDNO, IDYES}) {
        SCOPED_TRACE(stop == IDYES ? "Yes" : "No");
        TAnswers answers;
        // Two questions are expected, one for each step of the first company. Cancel at the first
        // lets the conversion continue, and the second gets the answer under test.
        answers.answers = {IDCANCEL, stop};
        TMsgBoxHandler* previous = SetMsgBoxHandler(&answers);
        bool first = true;
        QStringList carried;
        // Step 0 passes silently. Later steps ask while the first company is converted and, for
        // the second, note the value of ZkrFy. With the modules L and K that makes two calls,
        // hence two questions and two noted values.
        m_run.TableProgress = [&](int current, int, const QString&) {
            if (current == 0)
                return true;
            if (!first) {
                carried << m_run.ZkrFy;
                return true;
            }
            // Stands for a value the steps of the first company leave in the run. Starting the
            // next company has to clear it.
            m_run.ZkrFy = u"STARA"_s;
            return AskConversionCancel(m_run);
        };
        QStringList protocol;
        std::vector<TCompanyConversionResult> results;
        for (const QString& oznaceni : {u"PRVNI"_s, u"DRUHA"_s}) {
            results.push_back(ConvertCompany(*this, m_run, Company(oznaceni), protocol));
            first = false;
            // The run ends here after Yes. After No this is false and the loop goes on to the
            // second company.
            if (results.back().StopAll)
                break;
        }
        // The handler is a local of this round, so the earlier one comes back before it is
        // destroyed and before the checks that may leave the test.
        SetMsgBoxHandler(previous);
        m_run.TableProgress = {};
        EXPECT_EQ(answers.texts.size(), 2);
        // value(0) gives an empty string when nothing was asked, so the check fails without
        // reading past the list.
        EXPECT_TRUE(answers.texts.value(0).startsWith(u"Chcete ukončit převod všech dat?"_s));
        ASSERT_FALSE(results.front().Converted);
        EXPECT_EQ(results.front().NewId, -1);
        EXPECT_TRUE(protocol.contains(u"Chyba: Uživatel přerušil převod dat."_s)) << J(protocol).toStdString();
        if (stop == IDYES) {
            EXPECT_EQ(results.size(), 1u);
        } else {
            ASSERT_EQ(results.size(), 2u);
            EXPECT_TRUE(results.back().Converted) << J(protocol).toStdString();
            EXPECT_EQ(J(Rows(results.back().NewId, u"Ldruhy.DB"_s, u"Druh"_s)), u"ZA|Prodej\nZB|Nakup"_s);
            // The second company's steps start without the first one's value.
            EXPECT_EQ(carried, (QStringList{QString(), QString()}));
            CloseCompany();
            data::TBoFirmy firmy;
            ASSERT_TRUE(firmy.DeleteFirmaById(results.back().NewId, false)) << J(m_boxes.texts).toStdString();
        }
    }
}

// The tables the chosen modules read and that have no layout are listed
// before any company is made.
TEST_P(CompanyConversion, TablesWithoutLayoutAreListed)
{
    // LNEZNAMA has no layout and is named by both modules, yet it may be listed just once when
    // both are chosen.
    InstallConversionTables(u"LDATA"_s, TConversionSource::PelornDos, {u"LDRUHY"_s, u"LNEZNAMA"_s});
    InstallConversionTables(u"KDATA"_s, TConversionSource::PelornDos, {u"KAUTA"_s, u"LNEZNAMA"_s});
    const QStringList both = MissingConversionLayouts(TConversionSource::PelornDos, 13, kModuleL | kModuleK);
    const QStringList office = MissingConversionLayouts(TConversionSource::PelornDos, 13, kModuleK | kModuleS);
    // The layouts are registered for version 13, so for version 8 even KAUTA counts as missing.
    const QStringList otherYear = MissingConversionLayouts(TConversionSource::PelornDos, 8, kModuleK);
    // Emptied before the checks, because the last of them expects nothing to be missing once the
    // two modules name no tables.
    InstallConversionTables(u"LDATA"_s, TConversionSource::PelornDos, {});
    InstallConversionTables(u"KDATA"_s, TConversionSource::PelornDos, {});
    EXPECT_EQ(both, QStringList{u"LNEZNAMA"_s});
    EXPECT_EQ(office, QStringList{u"LNEZNAMA"_s});
    EXPECT_EQ(otherYear, (QStringList{u"KAUTA"_s, u"LNEZNAMA"_s}));
    // The heading comes first, then one table to a line; an empty list gives no text at all, not
    // even the heading.
    EXPECT_EQ(MissingLayoutsText(both), u"Chybí popis struktury v metadatech.\nLNEZNAMA"_s);
    EXPECT_EQ(MissingLayoutsText({}), QString());
    EXPECT_TRUE(MissingConversionLayouts(TConversionSource::PelornDos, 13, kModuleL | kModuleK).isEmpty());
}

// The server path of a DOS-edition company from its GPAR; a GPAR that
// cannot be read fails the company, whose data could not be found.
TEST_P(CompanyConversion, ServerPathFromGpar)
{
    m_general->exec(SqlBuilder::insert(m_general->requireTable(u"GZIETBLS.DB"_s),
                                       {u"Program"_s, u"LTable"_s, u"Indexed"_s}, {u"Pelorn13"_s, u"GPAR"_s, true}));
    Field(u"GPAR"_s, 1, u"CestaServ"_s, 20);
    // Also rebuilds the catalogue object and sets it in the run, so GPAR is known from here on.
    WriteCatalog({"LDRUHY", "KAUTA", "GPAR"});
    // The stored path ends with a space. The expected result has the space gone and a closing
    // backslash added, so \\SRV\UCTO becomes \\SRV\UCTO\.
    const QByteArray row = QByteArray(1, '\0') + Text("\\\\SRV\\UCTO ", 20);
    struct Case {
        const char* name;
        QByteArray file;  // empty: none
        // Null means the reading must throw. An empty text is a valid result: the company simply
        // has no server path, and the run has not failed.
        const char16_t* path;
        const char16_t* reason;
    };
    const Case cases[] = {
        {"a server path", FandFile({row}), u"\\\\SRV\\UCTO\\", nullptr},
        {"no server path", FandFile({QByteArray(1, '\0') + Text("", 20)}), u"", nullptr},
        {"no GPAR", QByteArray(), nullptr, u"Nelze otevřít GPAR."},
        {"a damaged GPAR", FandFile({row}).left(10), nullptr, u"Soubor nelze otevřít nebo je poškozen."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed for every case, so the one without a GPAR does not find the file of the case
        // before it.
        QFile::remove(Old(u"FIRMA/GPAR.000"_s));
        if (!c.file.isEmpty()) {
            ASSERT_TRUE(WriteFile(Old(u"FIRMA/GPAR.000"_s), c.file));
        }
        // ConvertCompany is not used here, so the test starts the company on the run itself; this
        // keeps the lines and the failure of one case out of the next.
        m_run.StartCompany();
        if (c.path) {
            EXPECT_EQ(ReadPelornServerPath(*m_g, m_run), QString::fromUtf16(c.path));
            EXPECT_FALSE(m_run.Failed());
        } else {
            // The exception and the reason are checked apart: the caller stops on the first, and
            // the user learns the second from the lines of the run.
            EXPECT_THROW(ReadPelornServerPath(*m_g, m_run), data::EConversionFailed);
            EXPECT_TRUE(J(m_run.Lines()).contains(QString::fromUtf16(c.reason))) << J(m_run.Lines()).toStdString();
        }
    }
    EXPECT_TRUE(m_boxes.texts.isEmpty()) << J(m_boxes.texts).toStdString();
}

// Runs each test once per engine; Server() reads the parameter and decides whether the company is
// made on the server and whether its schema is checked.
PELORN_DATA_BOTH_ENGINES(CompanyConversion);

}  // namespace
}  // namespace pelorn::exchange::conversion::test
