// The import of CSV lines into a register of the general data module, on
// both engines: the rights of the register's agenda and a duplicate line.
#include "exchange/csv/QCsvImportRun.h"

#include "data/DataModG.h"
#include "data/DataModLsys.h"
#include "data/DataTestSupport.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QGShippedRegisters.h"
#include "data/QboAccessRights.h"
#include "exchange/csv/QCsvLines.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Storage.h"

#include <gtest/gtest.h>

namespace pelorn::exchange::csv {
namespace {

using namespace Qt::Literals::StringLiterals;

// Gives each test its own general data module over a local database with the shipped registers
// loaded. Setup goes from the databases to the module and then the global pointer, since each step
// uses the one before; teardown starts with the module.
class CsvImportGeneral : public data::test::ProgramDataTest {
protected:
    void SetUp() override
    {
        ProgramDataTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be tested here before anything builds on its database.
        if (IsSkipped() || HasFatalFailure())
            return;
        data::CreateCheckLists();
        m_local =
            data::test::OpenGeneralLocalWithRegisters(db::storageFile(db::StoragePart::ProgramLocal, m_dir.path()));
        ASSERT_NE(m_local, nullptr);
        data::LoadShippedRegisters(programDb(), data::TShippedPart::Shared);
        data::CurrentUser->SetID(3);
        m_dmG = std::make_unique<data::TdmG>();
        data::dmG = m_dmG.get();
        QString error;
        ASSERT_TRUE(m_dmG->dmGCreate(m_local.get(), &programDb(), error)) << error.toStdString();
    }
    void TearDown() override
    {
        // SetUp may have stopped before the module was made. When it exists, it is closed and
        // freed while m_local is still alive, because it works on that database.
        if (m_dmG) {
            m_dmG->CloseData();
            m_dmG.reset();
        }
        data::dmG = nullptr;
        data::FreeCheckLists();
        m_local.reset();
        ProgramDataTest::TearDown();
    }
    // Splits the text into records, maps the first one as the header and imports with default
    // parameters. Answers null when CheckBeforeRun refuses, so no line is tried; otherwise answers
    // the finished run with its counts and errors.
    std::unique_ptr<TCsvImportRun> Import(TFTable& table, const QString& text)
    {
        // Records and columns live in members so that they outlast this call together with the
        // returned run.
        m_records = SplitCsvRecords(text, QLatin1Char(';'), QLatin1Char('"'));
        QStringList header;
        SplitCsvLine(QLatin1Char(';'), QLatin1Char('"'), m_records.value(0), header);
        m_columns = BuildImportMapping(table, header);
        auto run = std::make_unique<TCsvImportRun>(*m_dmG, table, m_records, m_columns, TCsvImportParams{});
        if (!run->CheckBeforeRun())
            return nullptr;
        run->Run();
        return run;
    }

    std::unique_ptr<db::Database> m_local;
    std::unique_ptr<data::TdmG> m_dmG;
    QStringList m_records;
    std::vector<TImportPair> m_columns;
};

// The banks register: its agenda's import and add rights are required
// before any line; with them a new bank is stored and a known code is kept.
TEST_P(CsvImportGeneral, BanksNeedTheRightsAndKeepTheKnownCode)
{
    TFTable& banky = m_dmG->taBanky;
    // The header is matched with display labels, not field names, so these labels must equal the
    // headings of the text below.
    banky.FieldByName(u"Kod"_s)->SetDisplayLabel(u"Kód"_s);
    banky.FieldByName(u"Nazev"_s)->SetDisplayLabel(u"Název"_s);
    const int entity = m_dmG->AccessEntity(banky);
    ASSERT_NE(entity, 0);
    const QString table = db::quoteIdentifier(m_local->requireTable(u"Gbanky.DB"_s));
    // Reads by SQL instead of through taBanky, so the answer is what the database holds and not
    // what the table has buffered.
    const auto name = [&](const QString& kod) {
        return m_local->scalar(u"select \"Nazev\" from %1 where \"Kod\" = ?"_s.arg(table), {kod}).toString();
    };
    const QString known = m_local->scalar(u"select min(\"Kod\") from %1"_s.arg(table)).toString();
    ASSERT_FALSE(known.isEmpty()) << "the shipped banks are loaded";
    const QString knownName = name(known);
    // The first line brings a new code, the second a shipped code under another name, so one text
    // exercises both outcomes.
    const QString text = u"Kód;Název\r\n9991;Nová banka\r\n%1;Přejmenovaná\r\n"_s.arg(known);
    const auto banks = [&] { return m_local->rowCount(m_local->requireTable(u"Gbanky.DB"_s)); };
    const std::int64_t before = banks();

    struct TRightCase {
        bool import;
        int level;
        QString refusal;
    };
    // The first case has the full level but no import right; the second may import but only read,
    // so adding is refused. An empty refusal means that the exact wording is not compared.
    const TRightCase refused[] = {
        {false, data::RightFull, data::TBoUser::RefusalText(kRightImport, entity)},
        {true, data::RightRead, {}},
    };
    for (const TRightCase& c : refused) {
        SCOPED_TRACE(c.import);
        data::CurrentUser->SetRight(data::FirmaAll, entity, c.import, kRightImport);
        // Sets one level to true and the other four to false, so nothing granted earlier can let
        // the case through.
        for (int l : {data::RightRead, data::RightAppend, data::RightEditOwn, data::RightEditAll, data::RightFull})
            data::CurrentUser->SetRight(data::FirmaAll, entity, l == c.level, l);
        m_boxes.texts.clear();
        EXPECT_EQ(Import(banky, text), nullptr);
        ASSERT_EQ(m_boxes.texts.size(), 1);
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(m_boxes.texts[0], c.refusal);
        }
        EXPECT_FALSE(m_boxes.texts[0].isEmpty());
        EXPECT_EQ(banks(), before);
    }
    // The last refused case left the import right and RightRead set, so RightFull is what turns
    // the refusal into a run.
    data::CurrentUser->SetRight(data::FirmaAll, entity, true, kRightImport);
    data::CurrentUser->SetRight(data::FirmaAll, entity, true, data::RightFull);
    const auto run = Import(banky, text);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->ImportedCount(), 1) << run->Errors().join(u'\n').toStdString();
    // A refused line gives two entries: the line as it stood in the file, then the reason.
    EXPECT_EQ(run->Errors(), (QStringList{u"Řádek nebyl importován \"%1;Přejmenovaná\""_s.arg(known),
                                          u"- v tabulce již existuje odpovídající záznam."_s}));
    EXPECT_EQ(banks(), before + 1);
    EXPECT_EQ(name(u"9991"_s), u"Nová banka"_s);
    EXPECT_EQ(name(known), knownName);
}

PELORN_DATA_BOTH_ENGINES(CsvImportGeneral);

}  // namespace
}  // namespace pelorn::exchange::csv
