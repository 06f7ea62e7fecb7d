// The program-wide data of the 2007 edition: the calendar merged by day,
// the user's settings taken by the rules, and the administrator's rights of
// the functions added since.
#include "data/DataTestSupport.h"
#include "platform/paradox/ParadoxTestFiles.h"

#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QBoPrgParam.h"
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

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace pelorn::exchange::conversion::test {
namespace {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

// Fixture for tests that run the single steps of the program-wide conversion. The program's
// database comes from the base class, while the old installation is built by each test below the
// temporary folder m_old. ProgramWideWhole derives from it and reuses the helpers for a run of the
// whole conversion.
class ProgramWideConversion : public data::test::ProgramDataTest {
protected:
    // Works on either side of the merge, because the table is looked up by name in the database
    // passed in. Svatek is stored as false here, so a row that needs true has to be inserted
    // directly.
    void Day(db::Database& database, const QString& table, const QDate& day, const QString& akce)
    {
        database.exec(
            SqlBuilder::insert(database.requireTable(table), {u"Datum"_s, u"Akce"_s, u"Svatek"_s}, {day, akce, false}));
    }
    // Renders the whole calendar in date order, so one comparison catches changed, missing and
    // surplus days alike. A holiday on 1 January 2008 with the text Oslava reads
    // "1.1.2008|Oslava|1".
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
    // The parent folder is made first because QFile does not create folders. A failed ASSERT
    // leaves only this helper; the calling test goes on.
    static void WriteText(const QString& path, const QByteArray& text)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Root of the old installation. QTemporaryDir deletes it with the fixture, so each test starts
    // with an empty tree and has to write every old file it relies on.
    QTemporaryDir m_old;
};

// A day the calendar has is updated, a new one added, a day only in the
// program's calendar stays; a failure leaves the calendar as it was.
TEST_P(ProgramWideConversion, CalendarMergesByDay)
{
    Day(programDb(), u"GKALEND.DB"_s, QDate(2008, 1, 1), u"Nový rok"_s);
    Day(programDb(), u"GKALEND.DB"_s, QDate(2008, 5, 1), u"Svátek práce"_s);
    db::DatabaseOptions options = db::Database::defaultOptions();
    // The temporary folder holds no old.db yet, so opening has to be allowed to create it.
    options.create = true;
    db::Database old(u"PelornOldProgram"_s);
    old.setOptions(options);
    old.setPath(m_old.filePath(u"old.db"_s));
    old.open();
    // The old table borrows the program's column definitions, so both sides agree on the columns;
    // it differs in the case of its name and in having no checks.
    db::TableDef def = programDb().tableDef(programDb().requireTable(u"GKALEND.DB"_s));
    def.name = u"GKalend.DB"_s;
    def.checks.clear();
    old.createTable(def);
    // Inserted without Day() because this row has to bring Svatek as true, which shows that the
    // merge carries the flag over and not just the text.
    old.exec(SqlBuilder::insert(old.requireTable(u"GKalend.DB"_s), {u"Datum"_s, u"Akce"_s, u"Svatek"_s},
                                {QDate(2008, 1, 1), u"Oslava"_s, true}));
    Day(old, u"GKalend.DB"_s, QDate(2008, 12, 24), u"Štědrý den"_s);

    QList<QPair<int, int>> progress;
    // The result counts the old rows merged, not the days in the calendar: 1 January is updated
    // and 24 December added, which gives 2, while the calendar ends with three days because 1 May
    // has no old counterpart.
    EXPECT_EQ(ConvertPelornCalendar(old, programDb(), [&](int p, int t) { progress.append({p, t}); }), 2);
    EXPECT_EQ(Days(),
              (QStringList{u"1.1.2008|Oslava|1"_s, u"1.5.2008|Svátek práce|0"_s, u"24.12.2008|Štědrý den|0"_s}));
    // Progress has to be reported once before the first row, as 0 of 2, and to end at the full
    // count.
    EXPECT_EQ(progress.first(), qMakePair(0, 2));
    EXPECT_EQ(progress.last(), qMakePair(2, 2));

    // A stop in the middle rolls the whole merge back.
    const QStringList before = Days();
    // Both old rows get a new text, so anything the interrupted merge left behind would show up in
    // Days().
    old.exec(SqlBuilder::update(old.requireTable(u"GKalend.DB"_s), {u"Akce"_s}, {u"Změněno"_s}));
    // The callback throws once one of the two rows is reported done. The exception has to reach
    // the caller, so the merge may neither swallow it nor skip the report for step 1.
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
    // Neznamy, Jiny, Vlastni and the section Cizi are entries no rule lists, placed beside listed
    // ones so that copying a whole section or file by mistake is noticed. The three different
    // values of Kopii show that each section keeps its own.
    WriteText(m_old.filePath(u"PelornUsr00.ini"_s),
              "[Main]\r\nKopii=2\r\nTiskarna=Laser\r\nNeznamy=1\r\n[Preview]\r\nKopii=3\r\nZ=50\r\nJiny=1\r\n"
              "[fmFaktury]\r\nKopii=4\r\nL=10\r\nVlastni=1\r\n[tbAgendy]\r\nA=1\r\nB=2\r\n[Cizi]\r\nX=1\r\n");
    // The section Okno exists only in this file, so its Top arriving in the target proves that the
    // system INI was found and read.
    WriteText(m_old.filePath(u"DATAPRG/pelornsyst.INI"_s), "[Okno]\r\nTop=10\r\nBarva=5\r\n");
    const QString target = m_old.filePath(u"new.ini"_s);
    {
        // The inner block ends this object's life before the target is opened again below, so the
        // checks read what reached the file and not values held in memory.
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
        // The default "-" stands for a missing entry. No written value equals it, so an entry
        // wrongly taken over cannot pass as absent.
        EXPECT_EQ(ini.ReadString(QString::fromLatin1(c.section), QString::fromLatin1(c.key), u"-"_s),
                  c.value ? QString::fromLatin1(c.value) : u"-"_s);
    }

    // The current user is shared by the whole program, so his ID is remembered and an object with
    // that ID is put back at the end. That object has only its ID set; nothing is loaded into it.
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
    // An empty name after loading means that user 1 is not stored. The grant then has to report
    // this as its result, and the user saved next has to receive ID 1, since the grants go to that
    // ID.
    if (administrator.UserName().isEmpty()) {
        EXPECT_EQ(GrantConversionRights(), u"Správce programu (uživatel 1) není evidován."_s);
        data::TBoUser made(data::DbUser);
        made.SetUserName(u"Admin"_s);
        ASSERT_EQ(made.Save(), 1) << made.LastError().toStdString();
    }
    // An empty string means success; a failure comes back as the message text.
    EXPECT_EQ(GrantConversionRights(), QString());
    EXPECT_EQ(GrantUpdateRights(), QString());
    // A fresh object is loaded, so the signature and rights checked are the stored ones.
    data::TBoUser loaded(data::DbUser);
    loaded.SetID(1);
    loaded.Load();
    EXPECT_TRUE(loaded.SignatureValid());
    for (int entity : {data::EntityKnihaPosty, data::EntityTypyPosty, data::EntityZasilky, data::EntityUzavreniMezd})
        for (int right : {data::RightFull, 250, 251}) {
            // Entity and right are joined into one number for the failure message: entity 1070
            // with right 250 would read 1070250.
            SCOPED_TRACE(entity * 1000 + right);
            EXPECT_TRUE(loaded.HasRightIn(data::FirmaAll, entity, right));
        }
}

// TEST_P bodies run only for an instantiated fixture. The derived ProgramWideWhole does not
// inherit these tests and needs its own line at the end.
PELORN_DATA_BOTH_ENGINES(ProgramWideConversion);

// --- the program-wide data as a whole ------------------------------------------------

using namespace paradox::test;

// The size has to match the length declared for the field in the same Write call, such as 20 for
// Adresar. Text passes through Latin-1, so letters like ě or š would be lost.
QByteArray A(const QString& text, int size) { return PxAlpha(text.toLatin1(), size); }
QByteArray L(qint64 value) { return PxInteger(value, 4); }

// Fixture for the conversion as a whole. SetUp fills the program with data to be kept, merged or
// replaced and writes a matching set of old tables; the tests then alter one condition or check
// the result.
class ProgramWideWhole : public ProgramWideConversion {
protected:
    void SetUp() override
    {
        ProgramWideConversion::SetUp();
        // A skip or fatal failure in the base set-up only returns from that function, so it has to
        // be tested here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // This station's own ID; the refusal test logs a session on under a different one.
        data::PrgParam->SetIdStanice(u"{STANICE-A}"_s);
        // The administrator with his password, and a user the old ones replace.
        data::TBoUser administrator(data::DbUser);
        administrator.SetID(1);
        administrator.Load();
        if (administrator.UserName().isEmpty())
            administrator.SetUserName(u"Admin"_s);
        administrator.SetPassword(u"tajne"_s);
        ASSERT_EQ(administrator.Save(), 1) << administrator.LastError().toStdString();
        // User 7 is missing from the old tables, so a successful conversion has to remove him. He
        // also serves as the user who is not the administrator in the refusal test.
        data::TBoUser stary(data::DbUser);
        stary.SetID(7);
        stary.SetUserName(u"stary"_s);
        ASSERT_EQ(stary.Save(), 7) << stary.LastError().toStdString();
        // Loaded only after the administrator was saved, so the current user carries the stored
        // state. ReplaceCurrentUser takes over the ownership.
        auto current = std::make_unique<data::TBoUser>(data::DbUser);
        current->SetID(1);
        current->Load();
        data::ReplaceCurrentUser(std::move(current));
        Day(programDb(), u"GKALEND.DB"_s, QDate(2008, 1, 1), u"Nový rok"_s);
        Day(programDb(), u"GKALEND.DB"_s, QDate(2008, 5, 1), u"Svátek práce"_s);

        // These rows link the old company IDs to folder names. Old ID 3 leads through FIRMA1 to
        // the new ID 42 given in Conversion(); old ID 4 leads to FIRMA2, which has no new ID.
        Write(u"GFirmy.db"_s, {{"Id", 0x04, 4}, {"Adresar", 0x01, 20}},
              {{L(3), A(u"FIRMA1"_s, 20)}, {L(4), A(u"FIRMA2"_s, 20)}});
        Write(u"GUSR.DB"_s, {{"ID", 0x04, 4}, {"UserName", 0x01, 24}, {"DisplayName", 0x01, 60}},
              {{L(1), A(u"admin"_s, 24), A(u"Stary spravce"_s, 60)},
               {L(2), A(u"jana"_s, 24), A(u"Jana Nova"_s, 60)},
               {L(3), A(u"petr"_s, 24), A(u"Petr"_s, 60)}});
        Write(u"GUSRFI.DB"_s, {{"UserID", 0x04, 4}, {"FirmaID", 0x04, 4}}, {{L(2), L(3)}, {L(2), L(4)}, {L(3), L(3)}});
        // The first row carries company 1, which is not among the old companies and is expected
        // back under FirmaAll. The second should move to company 42, and the third belongs to the
        // company that was not converted.
        Write(u"GUSRRI.DB"_s,
              {{"UserID", 0x04, 4},
               {"FirmaID", 0x04, 4},
               {"EntitaID", 0x04, 4},
               {"RightID", 0x04, 4},
               {"RightState", 0x04, 4}},
              {{L(2), L(1), L(1050), L(data::RightFull), L(2)},
               {L(2), L(3), L(1070), L(data::RightFull), L(2)},
               {L(2), L(4), L(1070), L(data::RightFull), L(2)}});
        Write(u"GKalend.DB"_s, {{"Datum", 0x02, 4}, {"Akce", 0x01, 40}, {"Svatek", 0x09, 1}},
              {{PxDate(QDate(2008, 1, 1)), A(u"Oslava"_s, 40), PxLogical(true)},
               {PxDate(QDate(2008, 12, 24)), A(u"Stedry den"_s, 40), PxLogical(false)}});
        Write(u"GTodo.DB"_s, {{"Klic", 0x04, 4}, {"Description", 0x01, 60}, {"UID", 0x04, 4}},
              {{L(1), A(u"Zaplatit dan"_s, 60), L(2)}});
        programDb().exec(SqlBuilder::insert(programDb().requireTable(u"GTodo.DB"_s), {u"Klic"_s, u"Description"_s},
                                            {9, u"Mistni ukol"_s}));
    }
    void TearDown() override
    {
        data::ReplaceCurrentUser(nullptr);
        ProgramWideConversion::TearDown();
    }
    // Each row needs one value per field, in the order of the fields. Writing a name again
    // replaces the earlier file, which the refusal cases use to swap in a bad table.
    void Write(const QString& name, std::vector<TPxTestField> fields, std::vector<std::vector<QByteArray>> rows)
    {
        TPxTestTable table;
        table.Fields = std::move(fields);
        table.Rows = std::move(rows);
        WriteText(m_old.filePath(u"DATAPRG/GDATA/S/"_s + name), table.Write());
    }
    TProgramDataConversion Conversion()
    {
        TProgramDataConversion c;
        c.OldRoot = m_old.path();
        // FIRMA2 is left out on purpose: it plays the company that was not converted, whose access
        // and rights have to be listed instead of stored.
        c.CompanyIds = {{u"FIRMA1"_s, 42}};
        return c;
    }
    // The stored users, "ID|name" by ID, and the to-dos.
    QStringList Users()
    {
        QStringList users;
        db::Statement st = programDb().prepare(u"select ID, UserName from "_s + programDb().requireTable(u"GUSR.DB"_s) +
                                               u" order by ID"_s);
        while (st.next())
            users << QString::number(st.int64(0)) + u'|' + st.text(1);
        return users;
    }
    QStringList Todos()
    {
        QStringList todos;
        db::Statement st = programDb().prepare(u"select Klic, Description, UID from "_s +
                                               programDb().requireTable(u"GTodo.DB"_s) + u" order by Klic"_s);
        while (st.next())
            todos << QString::number(st.int64(0)) + u'|' + st.text(1) + u'|' + QString::number(st.int64(2));
        return todos;
    }
    qint64 Rows(const QString& table) { return programDb().rowCount(programDb().requireTable(table)); }
};

// Only the administrator, with no other station logged on; a failure half
// way leaves every table as it was.
TEST_P(ProgramWideWhole, RefusalsLeaveEverythingAsItWas)
{
    const QStringList users = Users();
    const QStringList days = Days();
    const qint64 rights = Rows(u"GUSRRI.DB"_s);
    // Compares with the state taken before the first case, so a leftover from one case would also
    // fail the ones after it.
    const auto unchanged = [&] {
        EXPECT_EQ(Users(), users);
        EXPECT_EQ(Days(), days);
        EXPECT_EQ(Todos(), (QStringList{u"9|Mistni ukol|0"_s}));
        EXPECT_EQ(Rows(u"GUSRRI.DB"_s), rights);
    };
    struct Case {
        const char* name;
        // prepare breaks one condition and undo takes back changes to the program's own state, so
        // that unchanged() sees only what the conversion did.
        std::function<void()> prepare, undo;
        // Null where the wording of the failure is not checked and only the closing line counts.
        const char16_t* reason;
    };
    const Case cases[] = {
        {"not the administrator", [] { data::CurrentUser->SetID(7); }, [] { data::CurrentUser->SetID(1); },
         u"jen správce programu"},
        {"another station logged on",
         [&] {
             // The session belongs to station B while this station is A, so it counts as somebody
             // else being logged on.
             programDb().exec(SqlBuilder::insert(
                 programDb().requireTable(u"GSESSION.DB"_s), {u"ID"_s, u"IDUser"_s, u"IDStanice"_s, u"CasPrihlaseni"_s},
                 {901, 7, u"{STANICE-B}"_s, QDateTime(QDate(2008, 1, 2), QTime(8, 0))}));
         },
         [&] {
             programDb().exec(
                 SqlBuilder::remove(programDb().requireTable(u"GSESSION.DB"_s), SqlBuilder::equals({u"ID"_s}, {901})));
         },
         u"přihlášena jiná stanice"},
        {"a to-do that cannot be written, after the users",
         [&] {
             // Both rows have Klic 1, so the second cannot be stored. By then the users have been
             // written, which makes this the case that proves the rollback. The file is not
             // restored, so a case that needs a good to-do table has to stand before this one.
             Write(u"GTodo.DB"_s, {{"Klic", 0x04, 4}, {"Description", 0x01, 60}},
                   {{L(1), A(u"Jeden"_s, 60)}, {L(1), A(u"Znovu"_s, 60)}});
         },
         [] {}, nullptr},
        {"a damaged old table", [&] { WriteText(m_old.filePath(u"DATAPRG/GDATA/S/GUSR.DB"_s), QByteArray(100, 'x')); },
         [] {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        const QStringList lines = ConvertPelornProgramData(programDb(), Conversion());
        // Undone before the first ASSERT, which would otherwise leave the test with the condition
        // still broken.
        c.undo();
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.last(), u"Data nebyla převedena."_s) << lines.join(u'\n').toStdString();
        if (c.reason) {
            EXPECT_TRUE(lines.join(u'\n').contains(QString::fromUtf16(c.reason))) << lines.join(u'\n').toStdString();
        }
        unchanged();
    }
}

// The users taken over load with valid signatures and cannot log on until
// the administrator sets their password; the administrator keeps his row
// and password; company access and rights follow the new company IDs, and
// those of companies not converted are listed; the calendar is merged, the
// to-dos replaced with the converting user's stamp.
TEST_P(ProgramWideWhole, UsersRightsAndCompaniesMapped)
{
    const QStringList lines = ConvertPelornProgramData(programDb(), Conversion());
    const QString text = lines.join(u'\n');
    // The last line states the outcome. The test stops here on failure, since none of the later
    // checks would mean anything.
    ASSERT_EQ(lines.last(), u"Data byla převedena."_s) << text.toStdString();
    // User 7 is gone and the old users 2 and 3 keep their IDs. The name "Admin" shows that the old
    // row "admin" did not replace the administrator's.
    EXPECT_EQ(Users(), (QStringList{u"1|Admin"_s, u"2|jana"_s, u"3|petr"_s}));
    data::TBoUser administrator(data::DbUser);
    administrator.SetID(1);
    administrator.Load();
    EXPECT_TRUE(administrator.SignatureValid());
    EXPECT_TRUE(administrator.CheckPassword(u"tajne"_s));

    data::TBoUser jana(data::DbUser);
    jana.SetID(2);
    jana.Load();
    EXPECT_TRUE(jana.SignatureValid());
    EXPECT_EQ(jana.DisplayName(), u"Jana Nova"_s);
    // A password is set but matches none of the obvious guesses: empty, the user's own name, or
    // the administrator's. A missing password would be a different state, so both are checked.
    EXPECT_TRUE(jana.HasPassword());
    for (const QString& guess : {QString(), u"jana"_s, u"tajne"_s})
        EXPECT_FALSE(jana.CheckPassword(guess)) << guess.toStdString();
    EXPECT_TRUE(jana.HasFirmaAccess(42));
    // 3 and 4 are old company IDs; finding access under either would mean an ID was copied without
    // being translated.
    EXPECT_FALSE(jana.HasFirmaAccess(3));
    EXPECT_FALSE(jana.HasFirmaAccess(4));
    EXPECT_EQ(jana.GetRightState(42, 1070, data::RightFull), 2);
    EXPECT_EQ(jana.GetRightState(data::FirmaAll, 1050, data::RightFull), 2);
    for (const QString& name : {u"jana"_s, u"petr"_s})
        EXPECT_EQ(lines.filter(u"Uživatel %1 nemá heslo"_s.arg(name)).size(), 1) << text.toStdString();
    EXPECT_EQ(lines.filter(u"Uživatel admin"_s).size(), 0) << text.toStdString();
    // Two lines are expected because jana has two rows for old company 4, one for access and one
    // for a right.
    EXPECT_EQ(lines.filter(u"k firmě FIRMA2"_s).size(), 2) << text.toStdString();

    EXPECT_EQ(Days(),
              (QStringList{u"1.1.2008|Oslava|1"_s, u"1.5.2008|Svátek práce|0"_s, u"24.12.2008|Stedry den|0"_s}));
    // The old to-do belonged to user 2, but the stored one carries 1, the user who ran the
    // conversion; the local to-do 9 is gone.
    EXPECT_EQ(Todos(), (QStringList{u"1|Zaplatit dan|1"_s}));
    // Without a user's INI the settings are not taken.
    EXPECT_EQ(lines.filter(u"Nastavení uživatele nebylo převedeno"_s).size(), 1) << text.toStdString();
}

PELORN_DATA_BOTH_ENGINES(ProgramWideWhole);

}  // namespace
}  // namespace pelorn::exchange::conversion::test
