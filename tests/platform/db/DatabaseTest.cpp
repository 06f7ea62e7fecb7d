#include "DbTestSupport.h"

#include "platform/db/EngineError.h"
#include "platform/db/Transaction.h"
#include "platform/db/WorkDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pelorn::db::test {
namespace {

using Db = DbTest;
using Engines = EngineTest;
// Without this instantiation the TEST_P bodies of the suite would have no parameter to run with.
PELORN_BOTH_ENGINES(Engines);

// Neither Database here sets the create option, so open() has to refuse instead of making a new
// file. FAIL returns from the test and throws nothing, so the catch below it sees just the errors
// of open() itself.
TEST_F(Db, OpenRefusesMissingFileAndNonDatabase)
{
    Database missing(QStringLiteral("PelornLS"));
    missing.setPath(file(QStringLiteral("nic.db")));
    try {
        missing.open();
        FAIL() << "open of a missing file succeeded";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.code(), EngineErrorCode::DatabaseMissing);
        EXPECT_EQ(e.message(), QStringLiteral("Databáze %1 neexistuje.").arg(file(QStringLiteral("nic.db"))));
    }
    // SQLite creates a missing file on open unless told otherwise, so the refusal must also leave
    // nothing on the disk.
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("nic.db"))));

    QFile junk(file(QStringLiteral("junk.db")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // The content lacks the header of a SQLite file. SQLite looks at the header when it first
    // reads the file, not when it opens the handle, so open() must read something for the error to
    // appear this early.
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    Database bad;
    bad.setPath(junk.fileName());
    try {
        bad.open();
        FAIL() << "open of a non-database succeeded";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.code(), EngineErrorCode::DatabaseUnreadable);
        EXPECT_EQ(e.message(),
                  QStringLiteral("Soubor %1 není čitelná databáze nebo je poškozen.").arg(junk.fileName()));
    }
    // A failed open must not leave the object half open.
    EXPECT_FALSE(bad.isOpen());
}

// One row holds a value in each field and a second one is empty. The first query reads the stored
// form as text, the second reads the same row through the typed getters, so a mistake made alike
// in writing and reading would still show in the first.
TEST_P(Engines, StoresEachFieldTypeInItsStoredForm)
{
    Database& db = openDb(QStringLiteral("t.db"));
    TableDescBuilder b;
    b.NewTableDesc(QStringLiteral("Typy.DB"), 2048);
    b.AddFieldDesc(QStringLiteral("S"), FieldType::String, 10);
    b.AddFieldDesc(QStringLiteral("D"), FieldType::Date);
    b.AddFieldDesc(QStringLiteral("T"), FieldType::Time);
    b.AddFieldDesc(QStringLiteral("TS"), FieldType::Timestamp);
    b.AddFieldDesc(QStringLiteral("B"), FieldType::Bool);
    b.AddFieldDesc(QStringLiteral("I"), FieldType::Int16);
    b.AddFieldDesc(QStringLiteral("M"), FieldType::Money);
    b.AddFieldDesc(QStringLiteral("Memo"), FieldType::BlobMemo, 40);
    b.AddFieldDesc(QStringLiteral("Bin"), FieldType::BlobBinary);
    db.createTable(b.Finish());

    const QDate d(2008, 3, 15);
    const QTime t(14, 5, 9, 123);
    // The length is given because the data starts with a zero byte; without it the array would end
    // there and be empty.
    const QByteArray bin("\x00\x01\xff", 3);
    // No column list is given, so the placeholders must stand in the order in which the fields
    // were added above.
    auto ins = db.prepare(QStringLiteral("insert into Typy values (:s, :d, :t, :ts, :b, :i, :m, :memo, :bin)"));
    ins.bind(QStringLiteral(":s"), QStringLiteral("Žluťoučký"))
        .bind(QStringLiteral(":d"), d)
        .bind(QStringLiteral(":t"), t)
        .bind(QStringLiteral(":ts"), QDateTime(d, t))
        .bind(QStringLiteral(":b"), true)
        .bind(QStringLiteral(":i"), -32768)
        .bind(QStringLiteral(":m"), 1234.56)
        .bind(QStringLiteral(":memo"), QStringLiteral("řádek 1\nřádek 2"))
        .bind(QStringLiteral(":bin"), bin);
    EXPECT_EQ(ins.exec(), 1);
    // S and B get an explicit NULL through a null QVariant, the other fields stay NULL because
    // they are left out.
    db.exec(QStringLiteral("insert into Typy(S, B) values (?, ?)"), {QVariant(), QVariant()});

    // The money column's own type on each engine.
    auto raw =
        db.prepare(server() ? QStringLiteral("select D, T, TS, B, pg_typeof(M)::text from Typy where S is not null")
                            : QStringLiteral("select D, T, TS, B, typeof(M) from Typy where S is not null"));
    ASSERT_TRUE(raw.next());
    EXPECT_EQ(raw.text(0), QStringLiteral("2008-03-15"));
    EXPECT_EQ(raw.text(1), QStringLiteral("14:05:09.123"));
    EXPECT_EQ(raw.text(2), QStringLiteral("2008-03-15 14:05:09.123"));
    // A bool is read here as the number 1, not as a word such as "true", on both engines.
    EXPECT_EQ(raw.int64(3), 1);
    EXPECT_EQ(raw.text(4), server() ? QStringLiteral("double precision") : QStringLiteral("real"));

    // PostgreSQL has no rowid of its own, so the database layer has to provide one there for this
    // order to work.
    auto typed = db.prepare(QStringLiteral("select S, D, T, TS, B, I, M, Memo, Bin from Typy order by rowid"));
    ASSERT_TRUE(typed.next());
    EXPECT_EQ(typed.text(0), QStringLiteral("Žluťoučký"));
    EXPECT_EQ(typed.date(1), d);
    EXPECT_EQ(typed.time(2), t);
    EXPECT_EQ(typed.timestamp(3), QDateTime(d, t));
    EXPECT_TRUE(typed.boolean(4));
    EXPECT_EQ(typed.integer(5), -32768);
    EXPECT_DOUBLE_EQ(typed.real(6), 1234.56);
    EXPECT_EQ(typed.text(7), QStringLiteral("řádek 1\nřádek 2"));
    EXPECT_EQ(typed.blob(8), bin);
    ASSERT_TRUE(typed.next());
    EXPECT_TRUE(typed.isNull(0));
    EXPECT_TRUE(typed.isNull(4));  // a bool may be NULL
    // A NULL date is read as an invalid QDate, without an exception.
    EXPECT_FALSE(typed.date(1).isValid());
    EXPECT_FALSE(typed.next());
}

// Checks timestampFromStored first against written-out texts and then against storedTimestamp in a
// round trip. No database is needed, so this is a plain TEST.
TEST(StoredForms, StampsReadBackAsTheLocalTimesTheyName)
{
    // The local zone is kept for the program's run (the C library does not
    // look at its file again at each conversion).
    EXPECT_TRUE(qEnvironmentVariableIsSet("TZ"));
    struct Case {
        const char* text;
        QDateTime expected;  // invalid: no time is read
    };
    // The fraction is a decimal part of a second, not a count of milliseconds: ".5" gives 500 ms
    // and ".05" gives 50 ms. The separator may be a space or a T, and a date alone means midnight.
    // 2008 is a leap year and 2007 is not, so 29 February is accepted in the first and refused in
    // the second.
    const Case cases[] = {
        {"2008-03-15 14:05:09.123", QDateTime(QDate(2008, 3, 15), QTime(14, 5, 9, 123), Qt::LocalTime)},
        {"2008-03-15T14:05:09.123", QDateTime(QDate(2008, 3, 15), QTime(14, 5, 9, 123), Qt::LocalTime)},
        {"2008-03-15 14:05:09", QDateTime(QDate(2008, 3, 15), QTime(14, 5, 9), Qt::LocalTime)},
        {"2008-03-15 14:05:09.5", QDateTime(QDate(2008, 3, 15), QTime(14, 5, 9, 500), Qt::LocalTime)},
        {"2008-03-15 14:05:09.05", QDateTime(QDate(2008, 3, 15), QTime(14, 5, 9, 50), Qt::LocalTime)},
        {"2008-02-29 23:59:59.999", QDateTime(QDate(2008, 2, 29), QTime(23, 59, 59, 999), Qt::LocalTime)},
        {"0001-01-01 00:00:00.000", QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::LocalTime)},
        {"9999-12-31 23:59:59.999", QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::LocalTime)},
        {"2008-03-15", QDateTime(QDate(2008, 3, 15), QTime(0, 0), Qt::LocalTime)},
        // Texts of no stamp.
        {"2007-02-29 10:00:00.000", QDateTime()},
        {"2008-03-15 14:60:00.000", QDateTime()},
        {"2008-13-01 10:00:00.000", QDateTime()},
        {"2008-03-15 14:05:0x.000", QDateTime()},
        {"", QDateTime()},
    };
    for (const Case& c : cases) {
        const QDateTime read = timestampFromStored(QString::fromLatin1(c.text));
        EXPECT_EQ(read.isValid(), c.expected.isValid()) << c.text;
        // An invalid stamp has no date or time worth comparing.
        if (!c.expected.isValid())
            continue;
        // QDateTime compares moments, so a stamp in UTC could equal the expected one where the
        // local zone is UTC. The zone, date and time are therefore checked on their own too.
        EXPECT_EQ(read.timeSpec(), Qt::LocalTime) << c.text;
        EXPECT_EQ(read.date(), c.expected.date()) << c.text;
        EXPECT_EQ(read.time(), c.expected.time()) << c.text;
        EXPECT_EQ(read, c.expected) << c.text;
    }
    // Every millisecond of a second and every minute of a day come back as
    // they were written.
    for (int ms = 0; ms < 1000; ++ms) {
        const QDateTime stamp(QDate(2026, 12, 18), QTime(13, 7, 59, ms));
        ASSERT_EQ(timestampFromStored(storedTimestamp(stamp)), stamp) << ms;
    }
    for (int minute = 0; minute < 24 * 60; ++minute) {
        // On this date, the last Sunday of March, clocks in the European Union go forward. In
        // Central European time minute 150, which is 02:30, does not exist, and the QDateTime
        // built from it may name another time. The result is therefore compared with the stamp
        // itself and not with the hour and minute asked for.
        const QDateTime stamp(QDate(2008, 3, 30), QTime(minute / 60, minute % 60, 30, 250));
        ASSERT_EQ(timestampFromStored(storedTimestamp(stamp)), stamp) << minute;
    }
}

// An ordinary SQLite column would keep the text as it is, so the table has to be created with
// strict types. Both engines must report the refusal with the same code and message, though their
// own errors differ.
TEST_P(Engines, StrictColumnsRefuseTextInNumberFields)
{
    Database& db = openDb(QStringLiteral("t.db"));
    db.createTable(firmyDef());
    try {
        db.exec(QStringLiteral("insert into Lfirmy(Klic, Castka) values (1, ?)"), {QStringLiteral("sto korun")});
        FAIL() << "text stored in a money field";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.code(), EngineErrorCode::Constraint);
        EXPECT_EQ(e.message(), QStringLiteral("Hodnota porušuje pravidla tabulky."));
    }
}

// Stores texts that would end a string literal and start another statement if they were pasted
// into SQL, then finds each one again by its value. They come back unchanged only if they travel
// as bound values.
TEST_P(Engines, OutsideTextIsBoundNeverPasted)
{
    Database& db = openDb(QStringLiteral("t.db"));
    db.createTable(agendyDef());
    const QStringList nasty = {QStringLiteral("O'Neil"), QStringLiteral("x'; DROP TABLE t; --"),
                               QStringLiteral("x'; DROP TABLE Lagendy; --")};
    // The second text names a table t, so one has to exist for its loss to be noticed.
    db.exec(QStringLiteral("create table t(a integer)"));
    // Keys run from 1 to 3. A search that finds nothing gives 0 through toInt(), which is then
    // distinct from each stored key.
    for (int i = 0; i < nasty.size(); ++i)
        db.exec(SqlBuilder::insert(QStringLiteral("Lagendy"), {QStringLiteral("Kod"), QStringLiteral("Nazev")},
                                   {i + 1, nasty.at(i)}));
    for (int i = 0; i < nasty.size(); ++i) {
        SqlBuilder q(QStringLiteral("select Kod from "));
        q.ident(QStringLiteral("Lagendy")).where(SqlBuilder::equals({QStringLiteral("Nazev")}, {nasty.at(i)}));
        EXPECT_EQ(db.scalar(q).toInt(), i + 1) << nasty.at(i).toStdString();
    }
    EXPECT_TRUE(db.tableExists(QStringLiteral("t")));
    EXPECT_TRUE(db.tableExists(QStringLiteral("Lagendy")));
    // Three rows mean that no text was split into further statements and none was lost.
    EXPECT_EQ(db.rowCount(QStringLiteral("Lagendy")), 3);
}

TEST_P(Engines, CzechOrderPutsChAfterHAndAccentsSecondary)
{
    Database& db = openDb(QStringLiteral("t.db"));
    db.createTable(agendyDef());
    // The names are inserted in an order that differs from the expected one, so reading them back
    // in insertion order cannot pass.
    const QStringList input = {QStringLiteral("Čech"), QStringLiteral("Cech"), QStringLiteral("chata"),
                               QStringLiteral("hrad"), QStringLiteral("Hrad"), QStringLiteral("ílovec"),
                               QStringLiteral("Ilona")};
    // C before Č (a letter of its own), h before ch, lower case before upper
    // case, í only a secondary difference from i (so Ilona before ílovec).
    const QStringList expected = {QStringLiteral("Cech"),  QStringLiteral("Čech"),  QStringLiteral("hrad"),
                                  QStringLiteral("Hrad"),  QStringLiteral("chata"), QStringLiteral("Ilona"),
                                  QStringLiteral("ílovec")};
    for (int i = 0; i < input.size(); ++i)
        db.exec(QStringLiteral("insert into Lagendy(Kod, Nazev) values (?, ?)"), {i, input.at(i)});

    auto readOrder = [&](const QString& sql) {
        QStringList out;
        auto st = db.prepare(sql);
        while (st.next())
            out << st.text(0);
        return out;
    };
    // The query names no collation, so the Czech order has to come with the column itself.
    EXPECT_EQ(readOrder(QStringLiteral("select Nazev from Lagendy order by Nazev")), expected);
    // The case-insensitive index walks the same order (hrad/Hrad are equal there).
    const QStringList ci = readOrder(QStringLiteral("select Nazev from Lagendy order by Nazev collate CZ_CI, Kod"));
    EXPECT_EQ(ci.indexOf(QStringLiteral("Cech")), 0);
    EXPECT_EQ(ci.indexOf(QStringLiteral("chata")), 4);
    EXPECT_EQ(ci.last(), QStringLiteral("ílovec"));

    QStringList sorted = input;
    // Sorting in memory must agree with the order of the engine, otherwise a list sorted by the
    // program and the same list read from a query would differ.
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return compareCzech(a, b) < 0; });
    EXPECT_EQ(sorted, expected);
    // The third argument makes the comparison ignore case; without it, case still separates words
    // that are otherwise equal.
    EXPECT_EQ(compareCzech(QStringLiteral("HRAD"), QStringLiteral("hrad"), true), 0);
    EXPECT_NE(compareCzech(QStringLiteral("HRAD"), QStringLiteral("hrad")), 0);
}

// Looks a name up in another case and then asks SQLite for its plan, which is why the test runs on
// SQLite alone.
TEST_F(Db, CaseInsensitiveIndexFindsAnySpelling)
{
    Database& db = openDb(QStringLiteral("t.db"));
    db.createTable(agendyDef());
    db.exec(QStringLiteral("insert into Lagendy values (1, 'Účetní deník')"));
    auto st = db.prepare(QStringLiteral("select Kod from Lagendy where Nazev = ? collate CZ_CI"));
    st.bind(1, QStringLiteral("ÚČETNÍ DENÍK"));
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.integer(0), 1);
    // SQLite uses an index for a comparison only when both have the same collation, so the query
    // has to name CZ_CI. Column 3 of the plan is its readable detail. The index name carries the
    // table name in front, because index names are shared by the whole database and two tables may
    // both have an ixNazev.
    auto plan = db.prepare(QStringLiteral("explain query plan select Kod from Lagendy where Nazev = ? collate CZ_CI"));
    ASSERT_TRUE(plan.next());
    EXPECT_TRUE(plan.text(3).contains(QStringLiteral("Lagendy$ixNazev"))) << plan.text(3).toStdString();
}

TEST_P(Engines, FastSearchFoldsCaseAndAccentsAndEscapesWildcards)
{
    Database& db = openDb(QStringLiteral("t.db"));
    db.createTable(agendyDef());
    const QStringList names = {QStringLiteral("Čech"),      QStringLiteral("Cechovní"), QStringLiteral("Ceník"),
                               QStringLiteral("50% sleva"), QStringLiteral("50 Kč"),    QStringLiteral("a_b"),
                               QStringLiteral("axb")};
    for (int i = 0; i < names.size(); ++i)
        db.exec(QStringLiteral("insert into Lagendy values (?, ?)"), {i, names.at(i)});
    // The column is folded by pelorn_fold in SQL and the typed text goes through searchPattern, so
    // both sides must fold alike for a match. The doubled backslash in the C++ text reaches the
    // engine as a single one.
    auto find = [&](const QString& typed) {
        QStringList out;
        auto st =
            db.prepare(QStringLiteral("select Nazev from Lagendy where pelorn_fold(Nazev) like ? escape '\\'"
                                      " order by Kod"));
        st.bind(1, searchPattern(typed));
        while (st.next())
            out << st.text(0);
        return out;
    };
    // "cech" also finds the longer Cechovní, so the pattern matches a beginning and not just the
    // whole name.
    EXPECT_EQ(find(QStringLiteral("cech")), (QStringList{QStringLiteral("Čech"), QStringLiteral("Cechovní")}));
    EXPECT_EQ(find(QStringLiteral("ČECH")), (QStringList{QStringLiteral("Čech"), QStringLiteral("Cechovní")}));
    EXPECT_EQ(find(QStringLiteral("cen")), QStringList{QStringLiteral("Ceník")});
    // An unescaped percent sign would match whatever follows 50 and bring in "50 Kč" as well.
    EXPECT_EQ(find(QStringLiteral("50%")), QStringList{QStringLiteral("50% sleva")});
    // An unescaped underscore stands for one arbitrary character, so "axb" would be found too.
    EXPECT_EQ(find(QStringLiteral("a_")), QStringList{QStringLiteral("a_b")});
    EXPECT_EQ(foldForSearch(QStringLiteral("Žluťoučký KŮŇ")), QStringLiteral("zlutoucky kun"));
}

// The names a connection has found stay true while another connection
// creates, drops and renames tables in the same file.
TEST_F(Db, TableLookUpsFollowOtherConnectionsSchemaChanges)
{
    Database& a = openDb(QStringLiteral("t.db"));
    Database b;
    b.setPath(file(QStringLiteral("t.db")));
    b.open();
    // An empty string means not found. This miss must not be remembered for good, because b
    // creates the table right afterwards.
    EXPECT_EQ(a.findTable(QStringLiteral("LFIRMY")), QString());
    b.createTable(firmyDef());
    EXPECT_EQ(a.findTable(QStringLiteral("LFIRMY")), QStringLiteral("Lfirmy"));
    // The suffix .db is left out of the comparison, and the answer is the name as the table was
    // created.
    EXPECT_EQ(a.findTable(QStringLiteral("lfirmy.db")), QStringLiteral("Lfirmy"));
    // The rename goes through plain SQL on the other connection, so a can learn of it only from
    // the database file.
    b.exec(QStringLiteral("alter table \"Lfirmy\" rename to \"Lfirmy2\""));
    EXPECT_EQ(a.findTable(QStringLiteral("LFIRMY")), QString());
    EXPECT_EQ(a.findTable(QStringLiteral("lfirmy2")), QStringLiteral("Lfirmy2"));
    b.dropTable(QStringLiteral("Lfirmy2"));
    EXPECT_EQ(a.findTable(QStringLiteral("lfirmy2")), QString());
    // Inside a transaction of its own the connection sees its own changes.
    {
        Transaction tx(a);
        a.createTable(agendyDef());
        EXPECT_EQ(a.findTable(QStringLiteral("LAGENDY")), QStringLiteral("Lagendy"));
        // The table is not committed yet, so the other connection must not find it.
        EXPECT_EQ(b.findTable(QStringLiteral("LAGENDY")), QString());
    }
    // The block ended without commit(), so the transaction was rolled back and the name found
    // inside it is no longer true.
    EXPECT_EQ(a.findTable(QStringLiteral("LAGENDY")), QString());
    // A table of a savepoint given back is gone, though the next change
    // brings the schema version to the number it had.
    {
        Transaction tx(a);
        {
            Savepoint part(a);
            a.createTable(agendyDef());
            EXPECT_EQ(a.findTable(QStringLiteral("LAGENDY")), QStringLiteral("Lagendy"));
        }
        // If both creations raise the version equally, say from 5 to 7, rolled back to 5 and then
        // to 7 again, a look-up that trusted the number alone would still return Lagendy.
        a.createTable(unkeyedDef());
        EXPECT_EQ(a.findTable(QStringLiteral("LAGENDY")), QString());
        EXPECT_EQ(a.findTable(QStringLiteral("LTEXTY")), QStringLiteral("Ltexty"));
        tx.commit();
    }
    EXPECT_EQ(b.findTable(QStringLiteral("LTEXTY")), QStringLiteral("Ltexty"));
}

TEST_P(Engines, TableNamesAreFoundWithoutCaseAndDescribedBack)
{
    Database& db = openDb(QStringLiteral("t.db"));
    db.createTable(firmyDef());
    EXPECT_EQ(db.findTable(QStringLiteral("LFIRMY.db")), QStringLiteral("Lfirmy"));
    EXPECT_EQ(db.findTable(QStringLiteral("lfirmy")), QStringLiteral("Lfirmy"));
    EXPECT_EQ(db.findTable(QStringLiteral("Lfirma")), QString());
    // Tables that the layer may keep for its own use must not appear in this list.
    EXPECT_EQ(db.tableNames(), QStringList{QStringLiteral("Lfirmy")});

    const TableDef want = firmyDef();
    // The definition is read back from the database, so it has to be kept in a form that loses
    // neither field sizes nor index options and key lengths.
    const TableDef got = db.tableDef(QStringLiteral("LFIRMY"));
    EXPECT_EQ(got.name, QStringLiteral("Lfirmy.DB"));
    EXPECT_EQ(got.blockSize, 4096);
    EXPECT_EQ(got.langDriver, QStringLiteral("anczechw"));
    // ASSERT ends the test when the counts differ; otherwise the loop below could index past the
    // end of got.fields.
    ASSERT_EQ(got.fields.size(), want.fields.size());
    for (size_t i = 0; i < want.fields.size(); ++i) {
        EXPECT_EQ(got.fields[i].name, want.fields[i].name);
        EXPECT_EQ(got.fields[i].type, want.fields[i].type);
        EXPECT_EQ(got.fields[i].size, want.fields[i].size);
    }
    ASSERT_EQ(got.indexes.size(), want.indexes.size());
    for (size_t i = 0; i < want.indexes.size(); ++i) {
        EXPECT_EQ(got.indexes[i].name, want.indexes[i].name);
        EXPECT_EQ(got.indexes[i].fields, want.indexes[i].fields);
        EXPECT_EQ(got.indexes[i].options, want.indexes[i].options);
        EXPECT_EQ(got.indexes[i].indexId, want.indexes[i].indexId);
        EXPECT_EQ(got.indexes[i].keyLength, want.indexes[i].keyLength);
    }
    // The driver is set under one spelling of the name and read under another, so both calls have
    // to resolve to the same table.
    db.setLanguageDriver(QStringLiteral("lfirmy"), QStringLiteral("ascii"));
    EXPECT_EQ(db.languageDriver(QStringLiteral("Lfirmy.DB")), QStringLiteral("ascii"));

    try {
        // A definition of an unknown table is an error, not an empty TableDef.
        db.tableDef(QStringLiteral("Xyz"));
        FAIL();
    } catch (const EngineError& e) {
        EXPECT_EQ(e.code(), EngineErrorCode::TableMissing);
        EXPECT_EQ(e.message(), QStringLiteral("Tabulka Xyz neexistuje."));
    }
}

// Provokes four errors that the engines word differently and expects one code and one Czech text
// from the layer for each of the three whose message is checked.
TEST_P(Engines, EngineErrorsCarryCodeAndCzechMessage)
{
    Database& db = openDb(QStringLiteral("t.db"));
    db.createTable(agendyDef());
    db.exec(QStringLiteral("insert into Lagendy values (1, 'A')"));
    try {
        db.exec(QStringLiteral("insert into Lagendy values (1, 'B')"));
        FAIL();
    } catch (const EngineError& e) {
        EXPECT_EQ(e.code(), EngineErrorCode::KeyViolation);
        EXPECT_TRUE(e.isKeyViolation());
        EXPECT_EQ(e.legacyCode(), 9729);
        // The table name has to be worked out from the engine's error, since the caller passed in
        // nothing but the SQL text.
        EXPECT_EQ(e.table(), QStringLiteral("Lagendy"));
        EXPECT_EQ(e.message(), QStringLiteral("Záznam se stejným klíčem již v tabulce Lagendy existuje."));
    }
    // No transaction is open in this test, so a failed statement does not affect the next one.
    // Inside a transaction PostgreSQL would refuse further statements until a rollback.
    try {
        db.exec(QStringLiteral("select * from Chybi"));
        FAIL();
    } catch (const EngineError& e) {
        EXPECT_EQ(e.code(), EngineErrorCode::TableMissing);
        EXPECT_EQ(e.message(), QStringLiteral("Tabulka Chybi neexistuje."));
    }
    try {
        auto st = db.prepare(QStringLiteral("select * from Lagendy where Kod = :kod"));
        // The statement has :kod and not :kdo. Binding an unknown name has to fail at once; if it
        // were ignored, :kod would stay NULL and the query would quietly find nothing.
        st.bind(QStringLiteral(":kdo"), 1);
        FAIL();
    } catch (const EngineError& e) {
        EXPECT_EQ(e.code(), EngineErrorCode::InvalidStatement);
    }
    try {
        // The message keeps the name as the definition gives it, with .DB, unlike the messages
        // above that name the table without it.
        db.createTable(agendyDef());
        FAIL();
    } catch (const EngineError& e) {
        EXPECT_EQ(e.code(), EngineErrorCode::TableExists);
        EXPECT_EQ(e.legacyCode(), 13057);
        EXPECT_EQ(e.message(), QStringLiteral("Tabulka Lagendy.DB již existuje."));
    }
}

TEST_P(Engines, AggregatesNullsAndTablesFromQueries)
{
    Database& db = openDb(QStringLiteral("t.db"));
    db.createTable(firmyDef());
    EXPECT_EQ(db.rowCount(QStringLiteral("Lfirmy")), 0);
    EXPECT_TRUE(db.maxValue(QStringLiteral("Lfirmy"), QStringLiteral("Datum")).isNull());
    // SQL gives NULL for the sum of no rows, and the layer turns it into 0. The maximum above
    // stays NULL, because no number or date could stand for it.
    EXPECT_EQ(db.sum(QStringLiteral("Lfirmy"), QStringLiteral("Castka")), 0.0);

    db.exec(QStringLiteral("insert into Lfirmy values (1, 'Alfa', '2008-01-31', 100.25)"));
    db.exec(QStringLiteral("insert into Lfirmy values (2, 'Beta', '2008-03-15', null)"));
    db.exec(QStringLiteral("insert into Lfirmy values (3, 'Gama', null, 50)"));
    // The builder holds a bare condition without the word where; rowCount and sum take it as their
    // filter.
    SqlBuilder withDate;
    withDate.ident(QStringLiteral("Datum")).raw(QStringLiteral(" is not null"));
    EXPECT_EQ(db.rowCount(QStringLiteral("lfirmy"), withDate), 2);
    EXPECT_EQ(db.maxValue(QStringLiteral("Lfirmy"), QStringLiteral("Datum")).toString(), QStringLiteral("2008-03-15"));
    EXPECT_EQ(db.maxValue(QStringLiteral("Lfirmy"), QStringLiteral("Klic")).toInt(), 3);
    SqlBuilder afterFirst;
    afterFirst.ident(QStringLiteral("Klic")).raw(QStringLiteral(" > ")).value(1);
    // Rows 2 and 3 pass the filter. The amount of row 2 is NULL and does not count, which leaves
    // 50.
    EXPECT_DOUBLE_EQ(db.sum(QStringLiteral("Lfirmy"), QStringLiteral("Castka"), afterFirst), 50.0);

    EXPECT_EQ(db.nullsToZero(QStringLiteral("Lfirmy")), 1);  // Castka of Beta; the date stays NULL
    EXPECT_EQ(db.scalar(QStringLiteral("select Castka from Lfirmy where Klic = 2")).toDouble(), 0.0);
    EXPECT_TRUE(db.scalar(QStringLiteral("select Datum from Lfirmy where Klic = 3")).isNull());

    SqlBuilder q(QStringLiteral("select Klic, Nazev from Lfirmy where Klic >= "));
    q.value(2);
    // The result is the number of rows copied, here those with Klic 2 and 3.
    EXPECT_EQ(db.createTableFromQuery(QStringLiteral("Vyber.DB"), q), 2);
    SqlBuilder q2(QStringLiteral("select Nazev from Lfirmy where Klic = "));
    q2.value(1);
    EXPECT_EQ(db.createTableFromQuery(QStringLiteral("Vyber.DB"), q2), 1);  // replaces the table
    EXPECT_EQ(db.rowCount(QStringLiteral("Vyber")), 1);
    // The first query gave two columns and the second gives one, so a single field shows that the
    // old table was dropped and not filled again.
    EXPECT_EQ(db.tableDef(QStringLiteral("Vyber")).fields.size(), 1u);
}

// Compares stamps of connection a taken before and after a write, first by another connection and
// then by a itself. A program can use such a stamp to decide whether its data must be read again.
TEST_P(Engines, ChangeStampSeesOtherConnectionsCommits)
{
    Database& a = openDb(QStringLiteral("t.db"), QStringLiteral("A"));
    a.createTable(agendyDef());
    Database b(QStringLiteral("B"));
    place(b, QStringLiteral("t.db"));
    b.open();
    const ChangeStamp before = a.changeStamp();
    // A file's stamp stays while nobody writes; the server's moves with any
    // writing transaction on the server (a refresh more, never one missed),
    // so it stays only on a quiet server.
    if (GetParam() == Engine::Sqlite) {
        EXPECT_EQ(a.changeStamp(), before);
    }
    b.exec(QStringLiteral("insert into Lagendy values (1, 'x')"));
    EXPECT_NE(a.changeStamp(), before);
    const ChangeStamp mid = a.changeStamp();
    a.exec(QStringLiteral("insert into Lagendy values (2, 'y')"));
    EXPECT_NE(a.changeStamp(), mid);
}

// The instance's work tables join the company's tables in one statement on
// both engines (on a server: temporary tables of the instance's session), a
// work table never hides a company table of the same name, no other
// connection sees them, and a unit of work on the work tables inside the
// company's transaction neither commits nor ends it.
TEST_P(Engines, WorkTablesJoinCompanyTablesAndStayPrivate)
{
    Database& company = openDb(QStringLiteral("firma.db"));
    company.createTable(agendyDef());
    company.exec(QStringLiteral("insert into Lagendy values (1, 'Pokladna'), (2, 'Banka')"));
    // On the server the work tables live in the session of company and share its connection; on
    // SQLite they get a file of their own below folder().
    auto work = server() ? std::make_unique<WorkDatabase>(company) : std::make_unique<WorkDatabase>(folder());
    Database& w = work->database();
    TableDef tmp = agendyDef();  // same name as the company table
    w.createTable(tmp);
    w.exec(QStringLiteral("insert into Lagendy values (2, 'pracovní')"));
    work->attachTo(company);
    // PostgreSQL searches temporary tables first by default, so a plain name could reach the work
    // table. Two rows here and one in the work table show that each side gets its own.
    EXPECT_EQ(company.rowCount(QStringLiteral("Lagendy")), 2);
    EXPECT_EQ(w.rowCount(QStringLiteral("Lagendy")), 1);
    // The attached database is addressed as work. Its single row has Kod 2, so the join picks
    // Banka.
    EXPECT_EQ(
        company.scalar(QStringLiteral("select a.Nazev from Lagendy a join work.Lagendy t on t.Kod = a.Kod")).toString(),
        QStringLiteral("Banka"));

    // This second connection counts the two rows of the company table, and not the single one of
    // the work table.
    Database& other = openDb(QStringLiteral("firma.db"), QStringLiteral("Jiná instance"));
    EXPECT_EQ(other.rowCount(QStringLiteral("Lagendy")), 2);
    EXPECT_EQ(other.tableNames(), QStringList{QStringLiteral("Lagendy")});

    // The work tables' own connection writes while the company's unit is open
    // (SQLite: a second connection to the attached file; the server shares one).
    {
        auto tx = company.begin();
        if (!server()) {
            // The company's file is held for writing from the start of the unit.
            other.connection().setBusyTimeout(50);
            EXPECT_THROW(other.exec(QStringLiteral("insert into Lagendy values (9, 'jinde')")), EngineError);
        }
        company.exec(QStringLiteral("update Lagendy set Nazev = 'Hotovost' where Kod = 1"));
        {
            // wtx ends without commit() and is rolled back. On the server it shares the connection
            // with tx, and PostgreSQL has no nested transactions, so the inner unit has to undo
            // just its own part; a full rollback would take the update of Kod 1 with it.
            auto wtx = w.begin();
            w.exec(QStringLiteral("insert into Lagendy values (3, 'zrušeno')"));
        }  // rolled back: the company's change stays pending
        {
            auto wtx = w.begin();
            w.exec(QStringLiteral("insert into Lagendy values (4, 'platí')"));
            wtx.commit();
        }
        // The inner commit must not have ended the outer unit, which still has to be committed or
        // rolled back by its owner.
        EXPECT_TRUE(company.connection().inTransaction());
        tx.commit();
        EXPECT_EQ(other.scalar(QStringLiteral("select Nazev from Lagendy where Kod = 1")).toString(),
                  QStringLiteral("Hotovost"));
        // Row 2 from the start and row 4 from the committed unit remain; row 3 was rolled back.
        EXPECT_EQ(w.rowCount(QStringLiteral("Lagendy")), 2);
    }
    // Detach comes before the work database is destroyed, so that company does not keep hold of
    // tables or a file that are about to go.
    company.detach(QStringLiteral("work"));
    work.reset();
    EXPECT_EQ(company.tableNames(), QStringList{QStringLiteral("Lagendy")});
}

TEST_F(Db, WorkDatabaseIsPrivateJoinableAndRemoved)
{
    Database& company = openDb(QStringLiteral("firma.db"));
    company.createTable(agendyDef());
    company.exec(QStringLiteral("insert into Lagendy values (1, 'Pokladna'), (2, 'Banka')"));
    QString workFolder;
    {
        WorkDatabase work(folder());
        WorkDatabase other(folder());
        // The path is copied because it is checked after the object is gone.
        workFolder = work.folder();
        EXPECT_NE(work.folder(), other.folder());
        // Masking leaves those of the three rights that are set, so an empty result means that
        // neither the group nor others can read the folder and others cannot write to it.
        EXPECT_EQ(QFileInfo(workFolder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
                  QFile::Permissions());
        work.database().exec(QStringLiteral("create table Tmp(Kod integer)"));
        work.database().exec(QStringLiteral("insert into Tmp values (2)"));
        work.attachTo(company);
        EXPECT_EQ(
            company.scalar(QStringLiteral("select a.Nazev from Lagendy a join work.Tmp t on t.Kod = a.Kod")).toString(),
            QStringLiteral("Banka"));
        company.detach(QStringLiteral("work"));
    }
    // The folder goes with the WorkDatabase, file included.
    EXPECT_FALSE(QFileInfo::exists(workFolder));
}

// A cleaner of the temporary folder removes the work folder under the running
// program: the work database is made anew in a new private folder, the same
// object keeps its tables, and a company attaches the new file. With the
// parent folder gone as well, the new folder lies in the temporary folder.
TEST_F(Db, WorkDatabaseIsMadeAnewWhenItsFolderIsRemoved)
{
    const QString parent = QDir(folder()).filePath(QStringLiteral("tmp"));
    WorkDatabase work(parent);
    // The address is kept to compare it after the renewal: code that holds a reference to the
    // database must be able to go on using it.
    Database* const same = &work.database();
    work.database().exec(QStringLiteral("create table Tmp(Kod integer)"));
    work.database().exec(QStringLiteral("insert into Tmp values (2)"));
    // While the folder exists there is nothing to do, and the call says so with false.
    EXPECT_FALSE(work.renewIfRemoved());

    const QString first = work.folder();
    // On POSIX systems an open file outlives its removed name, so the rows can still be reached
    // through the running connection.
    ASSERT_TRUE(QDir(first).removeRecursively());
    EXPECT_TRUE(work.renewIfRemoved());
    EXPECT_NE(work.folder(), first);
    EXPECT_FALSE(QFileInfo::exists(first));
    // The new folder lies beside the old one as long as the parent exists.
    EXPECT_EQ(QFileInfo(work.folder()).absolutePath(), QFileInfo(first).absolutePath());
    EXPECT_EQ(QFileInfo(work.folder()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_TRUE(QFileInfo::exists(work.filePath()));
    EXPECT_EQ(&work.database(), same);
    EXPECT_EQ(work.database().path(), work.filePath());
    EXPECT_EQ(work.database().scalar(QStringLiteral("select Kod from Tmp")).toInt(), 2);
    work.database().exec(QStringLiteral("insert into Tmp values (3)"));
    EXPECT_FALSE(work.renewIfRemoved());

    Database& company = openDb(QStringLiteral("firma.db"));
    company.createTable(agendyDef());
    // Kod 3 was added to the work table after the renewal. The join finds Banka only if the new
    // file is the one attached.
    company.exec(QStringLiteral("insert into Lagendy values (3, 'Banka')"));
    work.attachTo(company);
    EXPECT_EQ(
        company.scalar(QStringLiteral("select a.Nazev from Lagendy a join work.Tmp t on t.Kod = a.Kod")).toString(),
        QStringLiteral("Banka"));
    company.detach(QStringLiteral("work"));

    // Not while a unit of work runs on it; afterwards.
    ASSERT_TRUE(QDir(parent).removeRecursively());
    {
        // The open unit blocks the renewal even though the folder is already gone, since replacing
        // the database now would cut the unit off from its data. The same call succeeds once the
        // unit is committed.
        Transaction tx = work.database().begin();
        EXPECT_FALSE(work.renewIfRemoved());
        tx.commit();
    }
    EXPECT_TRUE(work.renewIfRemoved());
    EXPECT_FALSE(QFileInfo::exists(parent));
    EXPECT_EQ(QFileInfo(work.folder()).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    // The rows 2 and 3 have come through both renewals.
    EXPECT_EQ(work.database().scalar(QStringLiteral("select count(*) from Tmp")).toInt(), 2);
}

}  // namespace
}  // namespace pelorn::db::test

namespace pelorn::db::test {
namespace {

// The default options belong to the whole program, so they are saved first and put back at once;
// tests that run later in the same process would otherwise inherit them.
TEST_F(Db, NewDatabasesTakeTheProgramsEngineSettings)
{
    const DatabaseOptions saved = Database::defaultOptions();
    DatabaseOptions o = saved;
    o.create = true;
    o.cacheKiB = 2048;
    o.busyTimeoutMs = 1234;
    Database::setDefaultOptions(o);
    Database db;
    // The defaults are restored before the database is opened. The values checked below must
    // therefore have been taken over when db was constructed, not when it opened.
    Database::setDefaultOptions(saved);
    EXPECT_EQ(db.options().busyTimeoutMs, 1234);
    db.setPath(file(QStringLiteral("t.db")));
    db.open();
    // SQLite reads a negative cache_size as KiB and a positive one as a number of pages, so 2048
    // KiB appears as -2048.
    EXPECT_EQ(db.scalar(QStringLiteral("pragma cache_size")).toInt(), -2048);
    EXPECT_EQ(db.scalar(QStringLiteral("pragma busy_timeout")).toInt(), 1234);
    EXPECT_EQ(db.scalar(QStringLiteral("pragma journal_mode")).toString(), QStringLiteral("wal"));
    EXPECT_EQ(db.scalar(QStringLiteral("pragma synchronous")).toInt(), 2);  // FULL for shared data
}

}  // namespace
}  // namespace pelorn::db::test

namespace pelorn::db::test {
namespace {

TEST_F(Db, CachedStatementsForgetValuesAndOutliveAReconnect)
{
    Database& db = openDb(QStringLiteral("t.db"));
    {
        // The inner block ends the statement's life, which gives it back to the cache before the
        // same text is prepared again below.
        auto st = db.prepare(QStringLiteral("select ?"));
        st.bind(1, 42);
        ASSERT_TRUE(st.next());
        EXPECT_EQ(st.integer(0), 42);
        EXPECT_FALSE(st.next());
        ASSERT_TRUE(st.next());  // a finished cursor runs again from the start
        EXPECT_EQ(st.integer(0), 42);
    }
    {
        auto again = db.prepare(QStringLiteral("select ?"));  // the same compiled statement, values cleared
        // Nothing is bound this time. A value left over from the first use would be read as 42
        // instead of NULL.
        ASSERT_TRUE(again.next());
        EXPECT_TRUE(again.isNull(0));
    }
    auto held = db.prepare(QStringLiteral("select 1"));
    db.close();
    db.open();
    held = Statement();  // a statement of the closed connection must not return to the new cache
    // The text is the same as that of the held statement, so a stale entry in the cache would be
    // handed out here.
    auto fresh = db.prepare(QStringLiteral("select 1"));
    ASSERT_TRUE(fresh.next());
    EXPECT_EQ(fresh.integer(0), 1);
}

}  // namespace
}  // namespace pelorn::db::test

namespace pelorn::db::test {
namespace {

// Declares defaults through validity checks, inserts a row that names just the key, and expects
// the other two fields to be filled by the database.
TEST_P(Engines, DefaultValueOfTheValidityCheckFillsNewRows)
{
    Database& db = openDb(QStringLiteral("t.db"));
    TableDescBuilder b;
    b.NewTableDesc(QStringLiteral("Sobjh.DB"), 4096);
    b.AddFieldDesc(QStringLiteral("Klic"), FieldType::Int32);
    b.AddFieldDesc(QStringLiteral("Stav"), FieldType::String, 1);
    b.AddFieldDesc(QStringLiteral("Vyrizeno"), FieldType::Bool);
    b.AddPrimaryKey({QStringLiteral("Klic")});
    ValCheckDef stav;
    // Field numbers start at 1 in the order of AddFieldDesc: Klic is 1, Stav is 2 and Vyrizeno is
    // 3.
    stav.fieldNo = 2;
    // The apostrophe would end the literal in the table's SQL unless it is quoted. The value is
    // two characters long while Stav is declared with size 1, and it is still expected back whole,
    // so the declared size does not cut it.
    stav.defaultValue = QStringLiteral("N'");
    b.AddValCheckDesc(stav);
    ValCheckDef vyrizeno;
    vyrizeno.fieldNo = 3;
    vyrizeno.defaultValue = false;
    b.AddValCheckDesc(vyrizeno);
    db.createTable(b.Finish());

    db.exec(QStringLiteral("insert into Sobjh(Klic) values (1)"));
    auto st = db.prepare(QStringLiteral("select Stav, Vyrizeno from Sobjh"));
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.text(0), QStringLiteral("N'"));
    // A missing default would leave NULL here. The kind is checked first so that the false below
    // is known to come from a stored 0.
    EXPECT_EQ(st.kind(1), driver::ValueKind::Integer);
    EXPECT_FALSE(st.boolean(1));
    const TableDef back = db.tableDef(QStringLiteral("Sobjh"));
    ASSERT_EQ(back.checks.size(), 2u);
    EXPECT_EQ(back.checks[0].fieldNo, 2);
    EXPECT_EQ(back.checks[0].defaultValue.toString(), QStringLiteral("N'"));
}

}  // namespace
}  // namespace pelorn::db::test

namespace pelorn::db::test {
namespace {

// Sends texts through a query without storing them and compares the value, its nullness and its
// length.
TEST_P(Engines, TextOfEveryPlaneSurvivesTheRoundTrip)
{
    Database& db = openDb(QStringLiteral("t.db"));
    db.exec(QStringLiteral("create table T(a text)"));
    const QString texts[] = {QString(),
                             QStringLiteral(""),
                             QStringLiteral("abc"),
                             QStringLiteral("Příliš žluťoučký kůň"),
                             QStringLiteral("€ § „uvozovky“"),
                             QString::fromUcs4(U"\U0001F600 a \U00010348")};
    for (const QString& t : texts) {
        auto st = db.prepare(QStringLiteral("select ?, length(?)"));
        st.bind(1, t).bind(2, t);
        ASSERT_TRUE(st.next());
        // QString treats a null and an empty string as equal, so the check of isNull below is what
        // tells the first two texts apart.
        EXPECT_EQ(st.text(0), t);
        EXPECT_EQ(st.isNull(0), t.isNull());
        // The length counts code points, not UTF-16 units. The last text has 5 code points but 7
        // units, because two of its characters need a surrogate pair. The length of NULL is NULL
        // and reads as 0.
        EXPECT_EQ(st.int64(1), t.isNull() ? 0 : qint64(t.toUcs4().size()));
    }
    // A lone surrogate cannot be stored as it is: it becomes U+FFFD.
    auto st = db.prepare(QStringLiteral("select ?"));
    st.bind(1, QString(QChar(0xD800)) + QLatin1Char('x'));
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.text(0), QString(QChar(0xFFFD)) + QLatin1Char('x'));
}

}  // namespace
}  // namespace pelorn::db::test

namespace pelorn::db::test {
namespace {

// Binds integers of several widths, variants and a date, and checks that the number itself
// arrives: 4000000000 does not fit a signed 32-bit integer and would turn negative if it were
// narrowed.
TEST_F(Db, IntegersOfEveryWidthAndVariantsBindByValue)
{
    Database& db = openDb(QStringLiteral("t.db"));
    auto st = db.prepare(QStringLiteral("select ?, ?, ?, ?, ?, typeof(?), ?"));
    st.bind(1, qlonglong(9000000000LL))
        .bind(2, 4000000000u)
        .bind(3, short(-7))
        .bind(4, QVariant(qulonglong(5)))
        .bind(5, QVariant(true))
        .bind(6, QVariant(QDate(2008, 2, 29)))
        .bind(7, QVariant(QMetaType::fromType<int>()));  // a null int is NULL
    ASSERT_TRUE(st.next());
    // Parameters are counted from 1 and result columns from 0, so column 0 belongs to parameter 1.
    EXPECT_EQ(st.int64(0), 9000000000LL);
    EXPECT_EQ(st.int64(1), 4000000000LL);
    EXPECT_EQ(st.int64(2), -7);
    EXPECT_EQ(st.int64(3), 5);
    EXPECT_EQ(st.int64(4), 1);
    // Parameter 6 is a QDate, and SQLite sees it as text, the same form in which dates are stored
    // in tables.
    EXPECT_EQ(st.text(5), QStringLiteral("text"));
    EXPECT_TRUE(st.isNull(6));
    try {
        // 1 shifted by 63 is 9223372036854775808, one more than the largest signed 64-bit value.
        // Converted without a check it would become a negative number, so bind() has to throw.
        st.bind(1, QVariant(qulonglong(1) << 63));
        FAIL() << "an unsigned value beyond 64-bit signed range was bound";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.code(), EngineErrorCode::ValueOutOfRange);
        EXPECT_EQ(e.message(), QStringLiteral("Hodnota je mimo povolený rozsah."));
    }
}

}  // namespace
}  // namespace pelorn::db::test
