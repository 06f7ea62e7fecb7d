/*
 * Checks how update catalogues are read, refused and compared with what is installed, using
 * catalogue files written into a temporary folder. The server's rows are loaded into one table and
 * the local rows into another; the compare step then fills a selection table, which the tests read
 * back as the offer. Program parts differ, because they are compared with the installed file
 * instead of a local catalogue. All kinds share one set of tables, so a load has to come before
 * its compare. The refusal tests stop at the load, which must throw. Version parsing is tested
 * without files.
 */
#include "admin/update/QGUpdCatalog.h"

#include "UpdateTestSupport.h"
#include "data/QGUpdateTables.h"
#include "platform/dataset/TField.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelorn::admin {
namespace {

using test::FormRow;
using test::Lines;
using test::WriteFile;

// Members are initialised in the order of their declaration, so root must stay first: the folders
// in f and serverDir are built from its path. GoogleTest makes a new fixture object for each test,
// so tables and files start empty, and QTemporaryDir removes the folder afterwards.
class UpdateCatalogue : public ::testing::Test {
protected:
    QTemporaryDir root;
    TUpdateFolders f =
        TUpdateFolders::UnderRoot(root.path() + QStringLiteral("/data"), root.path() + QStringLiteral("/prog"));
    data::TGUpdateTables t;
    bool stop = false;
    QString serverDir = root.path() + QStringLiteral("/server/");

    void Server(const QStringList& rows) { WriteFile(serverDir + QStringLiteral("defs.fdl"), Lines(rows)); }
    void Local(const QStringList& rows) { WriteFile(f.LocalFormsDir + QStringLiteral("defs.fdl"), Lines(rows)); }
    // The ids come back in table order and are compared as a list. The expected lists follow the
    // order of the server's catalogue, so a changed order fails a test just as a missing form
    // does.
    QStringList Offered()
    {
        QStringList ids;
        for (t.mtSelectDefs.First(); !t.mtSelectDefs.Eof(); t.mtSelectDefs.Next())
            ids << t.mtSelectDefs.FieldByName(QStringLiteral("DefID"))->AsString();
        return ids;
    }
    // A form missing from the offer is recorded as a failure, but the field is read all the same:
    // ASSERT_TRUE works only in functions returning void, and this one returns the value.
    QVariant Offer(const QString& defId, const char* field)
    {
        EXPECT_TRUE(t.mtSelectDefs.Locate(QStringLiteral("DefID"), defId));
        return t.mtSelectDefs.FieldByName(QString::fromLatin1(field))->Value();
    }
    // Both catalogues are read from their files on each call, so a test can compare several times
    // with other flags, or with other group choices, on the same two files.
    void Compare(int year, bool formsAll, bool aktJazVer = false)
    {
        LoadServerFormCatalogue(t, serverDir);
        ReloadLocalFormCatalogue(t, f);
        CompareFormCatalogues(t, year, stop, formsAll, aktJazVer);
    }
};

TEST_F(UpdateCatalogue, FormsOfferFollowsVersionsDatesAndYear)
{
    // Against year 2023, SAME is equal on both sides and stays out. NEWER has version 2 over 1,
    // NEWREP has only a higher layout version, and PERIOD differs only in its end date. OLDYEAR
    // has a higher version but ended in 2022, so it is left out, as is FRESHOLD, which has no
    // local row. NEWREP starts in 2024 and is still offered for 2023, so a later start does not
    // exclude a form.
    Server({FormRow{QStringLiteral("SAME")}.Line(), FormRow{QStringLiteral("NEWER"), 2}.Line(),
            FormRow{QStringLiteral("NEWREP"), 1, QStringLiteral("01/01/2024"), {}, QStringLiteral("DPH"), {}, 2}.Line(),
            FormRow{QStringLiteral("PERIOD"), 1, QStringLiteral("01/01/2024"), QStringLiteral("31/12/2025")}.Line(),
            FormRow{QStringLiteral("OLDYEAR"), 2, QStringLiteral("01/01/2020"), QStringLiteral("31/12/2022")}.Line(),
            FormRow{QStringLiteral("FRESH")}.Line(),
            FormRow{QStringLiteral("FRESHOLD"), 1, QStringLiteral("01/01/2020"), QStringLiteral("31/12/2022")}.Line()});
    Local({FormRow{QStringLiteral("SAME")}.Line(), FormRow{QStringLiteral("NEWER")}.Line(),
           FormRow{QStringLiteral("NEWREP")}.Line(), FormRow{QStringLiteral("PERIOD")}.Line(),
           FormRow{QStringLiteral("OLDYEAR"), 1, QStringLiteral("01/01/2020"), QStringLiteral("31/12/2022")}.Line()});
    Compare(2023, false);
    EXPECT_EQ(Offered(), (QStringList{QStringLiteral("NEWER"), QStringLiteral("NEWREP"), QStringLiteral("PERIOD"),
                                      QStringLiteral("FRESH")}));
    // When only the validity dates differ, the form is offered with OnlyPeriod set and a size of
    // 0, because neither definition nor layout has a higher version.
    EXPECT_TRUE(Offer(QStringLiteral("PERIOD"), "OnlyPeriod").toBool());
    EXPECT_EQ(Offer(QStringLiteral("PERIOD"), "Velikost").toInt(), 0);
    EXPECT_FALSE(Offer(QStringLiteral("NEWER"), "OnlyPeriod").toBool());
    EXPECT_EQ(Offer(QStringLiteral("NEWER"), "Velikost").toInt(), 10);
    EXPECT_EQ(Offer(QStringLiteral("NEWER"), "VelikostReport").toInt(), 0);  // layout up to date
    EXPECT_EQ(Offer(QStringLiteral("NEWREP"), "VelikostReport").toInt(), 4);
    EXPECT_EQ(Offer(QStringLiteral("NEWREP"), "VerzeRepLocal").toInt(), 1);
    // FRESH has no local row, so definition and layout both count: 10 + 4 = 14.
    EXPECT_EQ(Offer(QStringLiteral("FRESH"), "VelikostAll").toInt(), 14);

    // Every form with a local row is offered again; a new one still needs the year.
    Compare(2023, true);
    EXPECT_EQ(Offered(), (QStringList{QStringLiteral("SAME"), QStringLiteral("NEWER"), QStringLiteral("NEWREP"),
                                      QStringLiteral("PERIOD"), QStringLiteral("OLDYEAR"), QStringLiteral("FRESH")}));
}

TEST_F(UpdateCatalogue, GroupsAndLanguageVariants)
{
    Server(
        {FormRow{
             QStringLiteral("A"), 1, QStringLiteral("01/01/2024"), {}, QStringLiteral("DPH"), QStringLiteral("EN,DE")}
             .Line(),
         FormRow{QStringLiteral("B"), 1, QStringLiteral("01/01/2024"), {}, QStringLiteral("MZDY")}.Line(),
         FormRow{QStringLiteral("C"), 1, QStringLiteral("01/01/2024"), {}, QStringLiteral("JINE")}.Line()});
    // X exists only locally and brings in the group MZDY. No compare has run yet at this point, so
    // PrepareFormGroups has to find that group through the local catalogue file.
    Local({FormRow{QStringLiteral("X"), 1, QStringLiteral("01/01/2024"), {}, QStringLiteral("MZDY")}.Line()});
    t.mtSelDefGr.Append();
    t.mtSelDefGr.FieldByName(QStringLiteral("Group"))->SetValue(QStringLiteral("DPH"));
    t.mtSelDefGr.FieldByName(QStringLiteral("Select"))->SetValue(false);
    t.mtSelDefGr.Post();
    SaveFormGroupSelection(t, f);
    PrepareFormGroups(t, f);
    EXPECT_EQ(t.mtSelDefGr.RecordCount(), 2);  // DPH kept unselected, MZDY added as selected
    Compare(0, false);
    // A is dropped because its group DPH is unselected. C belongs to JINE, which has no row in the
    // group table, and is offered: a group hides its forms only when it is listed and switched
    // off.
    EXPECT_EQ(Offered(), (QStringList{QStringLiteral("B"), QStringLiteral("C")}));

    // With no group rows at all nothing is hidden, so A comes back into the offer and its language
    // variants can be read. They are filled in only when the last flag of the compare is true;
    // otherwise the field is null and the size 0.
    t.mtSelDefGr.EmptyTable();
    Compare(0, false, false);
    EXPECT_TRUE(Offer(QStringLiteral("A"), "VariantySestav").isNull());
    EXPECT_EQ(Offer(QStringLiteral("A"), "VelikostReportVariants").toInt(), 0);
    Compare(0, false, true);
    EXPECT_EQ(Offer(QStringLiteral("A"), "VariantySestav").toString(), QStringLiteral("EN,DE"));
    EXPECT_EQ(Offer(QStringLiteral("A"), "VelikostReportVariants").toInt(), 2);
}

TEST_F(UpdateCatalogue, SelectionKeptInItsOwnFileAndReadFromOlderConfig)
{
    // The selection sits between two other sections, so the reader has to stop at the next header:
    // reading on would add Y=2 as a second group. Saving writes the separate file in the same
    // quoted form and leaves the old configuration in place.
    WriteFile(f.ConfigFileName, "[Param]\r\nX=1\r\n[SelDefGr]\r\n\"DPH\",\"False\",\r\n[Other]\r\nY=2\r\n");
    LoadFormGroupSelection(t, f);
    ASSERT_EQ(t.mtSelDefGr.RecordCount(), 1);
    EXPECT_FALSE(t.mtSelDefGr.FieldByName(QStringLiteral("Select"))->AsBoolean());
    SaveFormGroupSelection(t, f);
    EXPECT_EQ(test::ReadFile(f.GroupSelectionFile), QByteArray("\"DPH\",\"False\",\r\n"));
    EXPECT_TRUE(test::ReadFile(f.ConfigFileName).contains("Y=2"));
}

TEST_F(UpdateCatalogue, CatalogueWithUnsafeNamesIsRefusedWhole)
{
    const QStringList unsafe = {QStringLiteral("../evil"), QStringLiteral("/etc/passwd"), QStringLiteral("a/b"),
                                QStringLiteral("C:x"),     QStringLiteral("..\\x"),       QStringLiteral(".hidden")};
    for (const QString& name : unsafe) {
        // The good row comes first, so an empty table afterwards shows that the rows before the
        // bad one are not kept either.
        Server({FormRow{QStringLiteral("GOOD")}.Line(), FormRow{name}.Line()});
        EXPECT_THROW(LoadServerFormCatalogue(t, serverDir), EUpdateError) << name.toStdString();
        EXPECT_EQ(t.mtUpdDefs.RecordCount(), 0);
    }
    // The form's own name is fine here; the bad name is the second entry of the variant list, so
    // each variant has to be checked by itself.
    Server({FormRow{
        QStringLiteral("GOOD"), 1, QStringLiteral("01/01/2024"), {}, QStringLiteral("DPH"), QStringLiteral("EN,../x")}
                .Line()});
    EXPECT_THROW(LoadServerFormCatalogue(t, serverDir), EUpdateError);
    WriteFile(serverDir + QStringLiteral("prgs.pdl"),
              Lines({test::PrgRow(QStringLiteral("core"), QStringLiteral("pelorn"), QStringLiteral("1.0.0.0"), false,
                                  QStringLiteral("../../bin"))}));
    EXPECT_THROW(LoadServerProgramCatalogue(t, serverDir), EUpdateError);
    WriteFile(serverDir + QStringLiteral("lists.fal"), Lines({test::ListRow(1, QStringLiteral("../ucty"), 1)}));
    EXPECT_THROW(LoadServerListCatalogue(t, serverDir), EUpdateError);
    // The check must not be too strict: a hash sign, inner dots, spaces and accented letters are
    // all accepted, while a leading dot is refused above.
    EXPECT_TRUE(IsSafeUpdateFileName(QStringLiteral("DPHDAP_2024#EN.fdr")));
    EXPECT_TRUE(IsSafeUpdateFileName(QStringLiteral("Přiznání 2024")));
}

TEST_F(UpdateCatalogue, EmptyNamesAndControlCharactersRefuseTheCatalogue)
{
    const QString nul(QChar(0));
    struct Case {
        const char* catalogue;
        QString line;
        QString shown;  // the name as the message shows it
    };
    // Control characters appear as a question mark in the message, so a tab in DPH, tab, X reads
    // DPH?X, and an empty name is shown as a fixed text. The fifth case is empty in its first name
    // and also has a bad folder; the empty name is the one reported.
    const Case cases[] = {
        {"defs.fdl", FormRow{QString()}.Line(), QStringLiteral("(prázdný název)")},
        {"lists.fal", test::ListRow(1, QString(), 1), QStringLiteral("(prázdný název)")},
        {"prgs.pdl", test::PrgRow(QString(), QStringLiteral("pelorn"), QStringLiteral("1.0.0.0"), false),
         QStringLiteral("(prázdný název)")},
        {"prgs.pdl", test::PrgRow(QStringLiteral("core"), QString(), QStringLiteral("1.0.0.0"), false),
         QStringLiteral("(prázdný název)")},
        // an empty first name must not leave the rest of its row unchecked
        {"prgs.pdl",
         test::PrgRow(QString(), QStringLiteral("pelorn"), QStringLiteral("1.0.0.0"), false,
                      QStringLiteral("../../bin")),
         QStringLiteral("(prázdný název)")},
        {"prgs.pdl",
         test::PrgRow(QStringLiteral("core"), QStringLiteral("pel") + nul + QStringLiteral("orn"),
                      QStringLiteral("1.0.0.0"), false),
         QStringLiteral("pel?orn")},
        {"defs.fdl", FormRow{QStringLiteral("DPH") + QChar(9) + QStringLiteral("X")}.Line(), QStringLiteral("DPH?X")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const QString file = serverDir + QString::fromLatin1(c.catalogue);
        WriteFile(file, Lines({c.line}));
        try {
            if (qstrcmp(c.catalogue, "defs.fdl") == 0)
                LoadServerFormCatalogue(t, serverDir);
            else if (qstrcmp(c.catalogue, "lists.fal") == 0)
                LoadServerListCatalogue(t, serverDir);
            else
                LoadServerProgramCatalogue(t, serverDir);
            // ADD_FAILURE does not leave the function, unlike FAIL, so the remaining cases still
            // run after one catalogue is wrongly accepted.
            ADD_FAILURE() << "accepted";
        } catch (const EUpdateError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Katalog %1 obsahuje nepřípustný název souboru: %2")
                                       .arg(QString::fromLatin1(c.catalogue), c.shown));
        }
        QFile::remove(file);
    }
    EXPECT_EQ(t.mtUpdDefs.RecordCount(), 0);
    EXPECT_EQ(t.mtUpdLists.RecordCount(), 0);
    EXPECT_EQ(t.mtUpdPrgs.RecordCount(), 0);
}

TEST_F(UpdateCatalogue, ListsOfferNewIdsAndHigherVersions)
{
    // OBCE goes from version 2 to 3, BANKY is 2 on both sides, and NOVY has an id with no local
    // row. The offer is therefore OBCE and NOVY.
    WriteFile(serverDir + QStringLiteral("lists.fal"),
              Lines({test::ListRow(1, QStringLiteral("OBCE"), 3), test::ListRow(2, QStringLiteral("BANKY"), 2),
                     test::ListRow(3, QStringLiteral("NOVY"), 1)}));
    WriteFile(f.LocalListsDir + QStringLiteral("lists.fal"),
              Lines({test::ListRow(1, QStringLiteral("OBCE"), 2), test::ListRow(2, QStringLiteral("BANKY"), 2)}));
    LoadServerListCatalogue(t, serverDir);
    ReloadLocalListCatalogue(t, f);
    CompareListCatalogues(t, stop);
    QStringList offered;
    for (t.mtSelectLists.First(); !t.mtSelectLists.Eof(); t.mtSelectLists.Next())
        offered << t.mtSelectLists.FieldByName(QStringLiteral("Seznam"))->AsString();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("OBCE"), QStringLiteral("NOVY")}));
}

TEST_F(UpdateCatalogue, ProgramPartsFollowMajorMinorAndRelease)
{
    // No installed file counts as version 0.0.0.0.
    struct Case {
        const char* version;
        bool testMinor;
        bool offered;
    };
    // A higher release is offered with either flag. A higher minor number is offered only when the
    // row's flag is true, a higher major number is not offered even then, and a higher build alone
    // does not count. The last row has three parts, and the missing one is read as 0.
    const Case cases[] = {{"0.0.1.0", false, true}, {"0.1.0.0", false, false}, {"0.1.0.0", true, true},
                          {"1.0.0.0", true, false}, {"0.0.0.9", false, false}, {"0.0.2", true, true}};
    for (const Case& c : cases) {
        WriteFile(serverDir + QStringLiteral("prgs.pdl"),
                  Lines({test::PrgRow(QStringLiteral("core"), QStringLiteral("pelorn"), QString::fromLatin1(c.version),
                                      c.testMinor, QStringLiteral("bin"))}));
        LoadServerProgramCatalogue(t, serverDir);
        // The compare has to start from an empty selection each time: the first case offers a part
        // and the second expects none in the same table.
        CompareProgramCatalogue(t, f, stop);
        EXPECT_EQ(t.mtSelectPrgs.RecordCount(), c.offered ? 1 : 0) << c.version << " " << c.testMinor;
    }
}

TEST(UpdateVersion, ParsesPartsAndRefusesNonNumbers)
{
    // The fifth part is ignored, and absent parts at the end count as 0. An empty part in the
    // middle is an error, however, while VariantNames simply skips empty entries.
    const TVersion v = ParseVersion(QStringLiteral("10.5.7.2213.9"));
    EXPECT_EQ(v.Major, 10);
    EXPECT_EQ(v.Minor, 5);
    EXPECT_EQ(v.Release, 7);
    EXPECT_EQ(v.Build, 2213);
    EXPECT_EQ(ParseVersion(QString()).Major, 0);
    EXPECT_EQ(ParseVersion(QStringLiteral("3")).Minor, 0);
    EXPECT_THROW(ParseVersion(QStringLiteral("1..2")), EConvertError);
    EXPECT_THROW(ParseVersion(QStringLiteral("1.x")), EConvertError);
    EXPECT_EQ(VariantNames(QStringLiteral("A,,B")), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
}

}  // namespace
}  // namespace pelorn::admin
