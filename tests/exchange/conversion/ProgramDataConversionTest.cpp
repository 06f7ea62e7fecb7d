// The program-wide data of the 2007 edition: the calendar merged by day,
// the user's settings taken by the rules, and the administrator's rights of
// the functions added since.
#include "data/DataTestSupport.h"

#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "exchange/conversion/QCnvProgramData.h"
#include "foundation/FExIniFiles.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/TableDef.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelorn::exchange::conversion::test {
namespace {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

class ProgramWideConversion : public data::test::ProgramDataTest {
protected:
    void Day(db::Database& database, const QString& table, const QDate& day, const QString& akce)
    {
        database.exec(
            SqlBuilder::insert(database.requireTable(table), {u"Datum"_s, u"Akce"_s, u"Svatek"_s}, {day, akce, false}));
    }
    QStringList Days()
    {
        QStringList days;
        db::Statement st = programDb().prepare(u"select Datum, Akce, Svatek from "_s +
                                               programDb().requireTable(u"GKALEND.DB"_s) + u" order by Datum"_s);
        while (st.next())
            days << st.date(0).toString(u"d.M.yyyy"_s) + u'|' + st.text(1) + u'|' +
                        (st.int64(2) != 0 ? u"1"_s : u"0"_s);
        return days;
    }
    static void WriteText(const QString& path, const QByteArray& text)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QTemporaryDir m_old;
};

// A day the calendar has is updated, a new one added, a day only in the
// program's calendar stays; a failure leaves the calendar as it was.
TEST_P(ProgramWideConversion, CalendarMergesByDay)
{
    Day(programDb(), u"GKALEND.DB"_s, QDate(2008, 1, 1), u"Nový rok"_s);
    Day(programDb(), u"GKALEND.DB"_s, QDate(2008, 5, 1), u"Svátek práce"_s);
    db::DatabaseOptions options = db::Database::defaultOptions();
    options.create = true;
    db::Database old(u"PelornOldProgram"_s);
    old.setOptions(options);
    old.setPath(m_old.filePath(u"old.db"_s));
    old.open();
    db::TableDef def = programDb().tableDef(programDb().requireTable(u"GKALEND.DB"_s));
    def.name = u"GKalend.DB"_s;
    def.checks.clear();
    old.createTable(def);
    old.exec(SqlBuilder::insert(old.requireTable(u"GKalend.DB"_s), {u"Datum"_s, u"Akce"_s, u"Svatek"_s},
                                {QDate(2008, 1, 1), u"Oslava"_s, true}));
    Day(old, u"GKalend.DB"_s, QDate(2008, 12, 24), u"Štědrý den"_s);

    QList<QPair<int, int>> progress;
    EXPECT_EQ(ConvertPelornCalendar(old, programDb(), [&](int p, int t) { progress.append({p, t}); }), 2);
    EXPECT_EQ(Days(),
              (QStringList{u"1.1.2008|Oslava|1"_s, u"1.5.2008|Svátek práce|0"_s, u"24.12.2008|Štědrý den|0"_s}));
    EXPECT_EQ(progress.first(), qMakePair(0, 2));
    EXPECT_EQ(progress.last(), qMakePair(2, 2));

    // A stop in the middle rolls the whole merge back.
    const QStringList before = Days();
    old.exec(SqlBuilder::update(old.requireTable(u"GKalend.DB"_s), {u"Akce"_s}, {u"Změněno"_s}));
    EXPECT_ANY_THROW(ConvertPelornCalendar(old, programDb(), [&](int p, int) {
        if (p == 1)
            throw data::EAbortPrevodAll();
    }));
    EXPECT_EQ(Days(), before);
}

// The rules take the listed entries of the old user INI and the old system
// INI (names found without case): Kopii from Main and from every section
// that has it, whole sections, nothing else. Without a user at work nothing
// is taken.
TEST_P(ProgramWideConversion, UserSettingsByTheRules)
{
    WriteText(m_old.filePath(u"PelornUsr00.ini"_s),
              "[Main]\r\nKopii=2\r\nTiskarna=Laser\r\nNeznamy=1\r\n[Preview]\r\nKopii=3\r\nZ=50\r\nJiny=1\r\n"
              "[fmFaktury]\r\nKopii=4\r\nL=10\r\nVlastni=1\r\n[tbAgendy]\r\nA=1\r\nB=2\r\n[Cizi]\r\nX=1\r\n");
    WriteText(m_old.filePath(u"DATAPRG/pelornsyst.INI"_s), "[Okno]\r\nTop=10\r\nBarva=5\r\n");
    const QString target = m_old.filePath(u"new.ini"_s);
    {
        TExIniFile ini(target);
        ASSERT_TRUE(ConvertPelornUserIni(m_old.path(), ini));
    }
    TExIniFile ini(target);
    struct Case {
        const char* section;
        const char* key;
        const char* value;  // null: not taken
    };
    const Case cases[] = {
        {"Main", "Kopii", "2"},      {"Main", "Tiskarna", "Laser"}, {"Main", "Neznamy", nullptr},
        {"Preview", "Kopii", "3"},   {"Preview", "Z", "50"},        {"Preview", "Jiny", nullptr},
        {"fmFaktury", "Kopii", "4"}, {"fmFaktury", "L", "10"},      {"fmFaktury", "Vlastni", nullptr},
        {"tbAgendy", "A", "1"},      {"tbAgendy", "B", "2"},        {"Cizi", "X", nullptr},
        {"Okno", "Top", "10"},       {"Okno", "Barva", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(ini.ReadString(QString::fromLatin1(c.section), QString::fromLatin1(c.key), u"-"_s),
                  c.value ? QString::fromLatin1(c.value) : u"-"_s);
    }

    const int userId = data::CurrentUser ? data::CurrentUser->ID() : 0;
    data::ReplaceCurrentUser(nullptr);
    TExIniFile other(m_old.filePath(u"other.ini"_s));
    EXPECT_FALSE(ConvertPelornUserIni(m_old.path(), other));
    EXPECT_EQ(other.ReadString(u"Main"_s, u"Kopii"_s, u"-"_s), u"-"_s);
    auto restored = std::make_unique<data::TBoUser>(data::DbUser);
    restored->SetID(userId);
    data::ReplaceCurrentUser(std::move(restored));
}

// The rights of the functions added since are granted to the administrator
// through his object: they load with a valid signature.
TEST_P(ProgramWideConversion, AdministratorRights)
{
    data::TBoUser administrator(data::DbUser);
    administrator.SetID(1);
    administrator.Load();
    if (administrator.UserName().isEmpty()) {
        EXPECT_EQ(GrantConversionRights(), u"Správce programu (uživatel 1) není evidován."_s);
        data::TBoUser made(data::DbUser);
        made.SetUserName(u"Admin"_s);
        ASSERT_EQ(made.Save(), 1) << made.LastError().toStdString();
    }
    EXPECT_EQ(GrantConversionRights(), QString());
    EXPECT_EQ(GrantUpdateRights(), QString());
    data::TBoUser loaded(data::DbUser);
    loaded.SetID(1);
    loaded.Load();
    EXPECT_TRUE(loaded.SignatureValid());
    for (int entity : {data::EntityKnihaPosty, data::EntityTypyPosty, data::EntityZasilky, data::EntityUzavreniMezd})
        for (int right : {data::RightFull, 250, 251}) {
            SCOPED_TRACE(entity * 1000 + right);
            EXPECT_TRUE(loaded.HasRightIn(data::FirmaAll, entity, right));
        }
}

PELORN_DATA_BOTH_ENGINES(ProgramWideConversion);

}  // namespace
}  // namespace pelorn::exchange::conversion::test
