/*
 * Tests named parameters that keep their value in an ini file, parameters with a history, and a
 * string list stored the same way. Small subclasses supply a file name in the test's folder, and
 * one also a default and an Apply that fails. Most tests save with one object and load with a
 * fresh one, so a value can only have come through the file. A history goes newest first, and its
 * size limit, case rule and folder check are set on the object before use.
 */
#include "data/DataTestSupport.h"

#include "data/QGParametry.h"
#include "foundation/FExIniFiles.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

using namespace pelorn;
using namespace pelorn::data;
using pelorn::data::test::InstallationTest;

namespace {

class THistZipName : public TQParametrHist {
public:
    explicit THistZipName(QString file) : TQParametrHist(QStringLiteral("THistZipName")), m_file(std::move(file)) {}
    QString GetIniFileName() const override { return m_file; }

private:
    QString m_file;
};

class TLastFolder : public TQParametr {
public:
    explicit TLastFolder(QString file) : TQParametr(QStringLiteral("TLastFolder")), m_file(std::move(file)) {}
    QString GetIniFileName() const override { return m_file; }
    QVariant GetDefault() const override { return QStringLiteral("/home"); }
    // Throws so that SafeApply has something to catch: it must answer false and show the text with
    // the parameter's name in front.
    bool Apply() override { throw std::runtime_error("nelze"); }

private:
    QString m_file;
};

class NamedParameters : public InstallationTest {
protected:
    QString ini() const { return path(QStringLiteral("user.ini")); }
};

}  // namespace

TEST_F(NamedParameters, DefaultValueAndSection)
{
    TLastFolder p(ini());
    EXPECT_EQ(p.GetSection(), QStringLiteral("Params.TLastFolder"));
    EXPECT_EQ(p.GetValue().toString(), QStringLiteral("/home"));
    // Nothing has been saved yet, so loading gives the default instead of an empty value.
    p.Load();
    EXPECT_EQ(p.Value().toString(), QStringLiteral("/home"));
    p.SetValue(QStringLiteral("/data"));
    p.Save();
    TLastFolder q(ini());
    q.Load();
    EXPECT_EQ(q.GetValue().toString(), QStringLiteral("/data"));
    EXPECT_FALSE(q.SafeApply());
    EXPECT_EQ(m_boxes.texts.value(0), QStringLiteral("TLastFolder.Apply: nelze"));

    TQParametr plain;
    EXPECT_FALSE(plain.GetValue().isValid());
    EXPECT_EQ(plain.GetDefaultText(), QString());
}

TEST_F(NamedParameters, UnassignedValueSavesEmptyVal)
{
    class TEmpty : public TQParametr {
    public:
        explicit TEmpty(QString f) : TQParametr(QStringLiteral("TEmpty")), m_f(std::move(f)) {}
        QString GetIniFileName() const override { return m_f; }
        QString m_f;
    } p(ini());
    p.Save();
    TExIniFile file(ini());
    // An empty stored value reads back as the default "?". The section check below is what shows
    // that Save wrote something at all.
    EXPECT_EQ(file.ReadString(QStringLiteral("Params.TEmpty"), QStringLiteral("Val"), QStringLiteral("?")),
              QStringLiteral("?"));
    QStringList sections;
    file.ReadSections(sections);
    EXPECT_TRUE(sections.contains(QStringLiteral("Params.TEmpty")));
}

TEST_F(NamedParameters, HistoryKeepsFifteenNewestFirstWithoutCaseDuplicates)
{
    THistZipName h(ini());
    // Sixteen names for fifteen places: zaloha1.zip, the oldest, falls out.
    for (int i = 1; i <= 16; ++i)
        h.SetValue(QStringLiteral("zaloha%1.zip").arg(i));
    ASSERT_EQ(h.History().size(), 15);
    EXPECT_EQ(h.History().first(), QStringLiteral("zaloha16.zip"));
    EXPECT_EQ(h.History().last(), QStringLiteral("zaloha2.zip"));
    // False means that no new entry was made. The old one moves to the front in its old spelling,
    // while the current value stays zaloha16.zip, as the loaded object shows below.
    EXPECT_FALSE(h.AddToHistory(QStringLiteral("ZALOHA5.ZIP")));
    EXPECT_EQ(h.History().first(), QStringLiteral("zaloha5.zip"));
    EXPECT_EQ(h.History().size(), 15);
    EXPECT_TRUE(h.AddToHistory(QString()));
    EXPECT_EQ(h.History().size(), 15);

    h.Save();
    THistZipName loaded(ini());
    loaded.Load();
    EXPECT_EQ(loaded.History(), h.History());
    EXPECT_EQ(loaded.Value().toString(), QStringLiteral("zaloha16.zip"));
    TExIniFile file(ini());
    EXPECT_EQ(file.ReadInteger(QStringLiteral("Params.THistZipName"), QStringLiteral("Cnt"), 0), 15);
    EXPECT_EQ(file.ReadString(QStringLiteral("Params.THistZipName"), QStringLiteral("0"), {}),
              QStringLiteral("zaloha5.zip"));
}

TEST_F(NamedParameters, CaseSensitiveHistoryAndUnlimitedCount)
{
    THistZipName h(ini());
    h.SetCaseSensitive(true);
    h.SetMaxCount(-1);
    for (int i = 0; i < 20; ++i)
        h.SetValue(QStringLiteral("v%1").arg(i));
    // With case respected V3 is not v3, so 20 entries become 21.
    h.SetValue(QStringLiteral("V3"));
    EXPECT_EQ(h.History().size(), 21);
    h.Save();
    THistZipName loaded(ini());
    // The limit is lifted on the loading object too, before Load fills it.
    loaded.SetMaxCount(-1);
    loaded.Load();
    EXPECT_EQ(loaded.History().size(), 21);
}

TEST_F(NamedParameters, RemoveAndAddAll)
{
    THistZipName h(ini());
    h.AddAll({QStringLiteral("Eva"), QStringLiteral("Petr"), QStringLiteral("Jana")});
    // AddAll adds one after another, so the last name is both the newest entry and the current
    // value.
    EXPECT_EQ(h.Value().toString(), QStringLiteral("Jana"));
    EXPECT_EQ(h.History(), (QStringList{QStringLiteral("Jana"), QStringLiteral("Petr"), QStringLiteral("Eva")}));
    h.RemoveFromHistory(QStringLiteral("petr"));
    EXPECT_EQ(h.History(), (QStringList{QStringLiteral("Jana"), QStringLiteral("Eva")}));
    EXPECT_EQ(h.Value().toString(), QStringLiteral("Jana"));
    h.RemoveFromHistory(QStringLiteral("Jana"));
    // Removing the current value empties it; the next entry, Eva, does not take its place.
    EXPECT_EQ(h.Value().toString(), QString());
    EXPECT_EQ(h.History(), QStringList{QStringLiteral("Eva")});
}

TEST_F(NamedParameters, LoadingDropsFoldersThatAreGone)
{
    QDir().mkpath(path(QStringLiteral("a")));
    QDir().mkpath(path(QStringLiteral("b")));
    {
        THistZipName h(ini());
        h.AddAll({path(QStringLiteral("a")), path(QStringLiteral("b"))});
        h.Save();
    }
    // Removed between saving and loading, so the file still names a folder that no longer exists.
    QDir(path(QStringLiteral("a"))).removeRecursively();
    THistZipName h(ini());
    h.SetOnlyExistingDirs(true);
    h.Load();
    EXPECT_TRUE(h.History().contains(path(QStringLiteral("b"))));
    EXPECT_FALSE(h.History().contains(path(QStringLiteral("a"))));
}

TEST_F(NamedParameters, StringListLoadsWhenCreatedAndSavesWhenDestroyed)
{
    {
        TStringListIni colours(QStringLiteral("TUserColors"), ini());
        EXPECT_TRUE(colours.isEmpty());
        colours << QStringLiteral("FF0000") << QStringLiteral("00FF00");
    }
    // Read after the inner scope has ended, because the list is written by its destructor. Entries
    // are numbered from 0, so key 1 is the second colour.
    TExIniFile file(ini());
    EXPECT_EQ(file.ReadInteger(QStringLiteral("TUserColors"), QStringLiteral("Cnt"), 0), 2);
    EXPECT_EQ(file.ReadString(QStringLiteral("TUserColors"), QStringLiteral("1"), {}), QStringLiteral("00FF00"));
    TStringListIni again(QStringLiteral("TUserColors"), ini());
    EXPECT_EQ(again, (QStringList{QStringLiteral("FF0000"), QStringLiteral("00FF00")}));
}
