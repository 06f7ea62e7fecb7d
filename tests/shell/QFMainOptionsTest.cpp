/*
 * Checks the parts of the main window that work without the window itself: its options, the list
 * of windows to reopen, the layout of the status bar and the background picture. Options and the
 * start-up list go through an INI file in a temporary folder, with a hand-made context supplying
 * what the station would. The status bar and the picture geometry are plain calculations, tested
 * with tables of input and expected result. The picture tests also need an application object and
 * program folders, which their own fixture sets up and resets.
 */
#include "shell/QMainBackground.h"
#include "framework/QMainOptions.h"
#include "shell/QMainStartUp.h"
#include "shell/QMainStatus.h"

#include "data/QDbFirma.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFormServices.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelorn::shell {
namespace {

// The user's INI file is split in two: values that follow the user stand in Main, values tied to
// one computer in a section that ends with the station's ID. The backup folder and the printer
// name are of the second kind.
const QString kMain = QStringLiteral("Main");
const QString kStation = QStringLiteral("Main.ST1");

// Supplies the station's surroundings as fixed values, so that the expected defaults don't depend
// on the machine running the tests. The flag says whether a printer is installed, which decides if
// a stored printer name is used.
TMainOptionContext Context(bool printer = true)
{
    TMainOptionContext context;
    context.StationSection = kStation;
    context.DefaultBackupDir = QStringLiteral("/zalohy/PELORNv102");
    context.DefaultBackgroundFile = QStringLiteral("/res/Pozadi.bmp");
    context.DefaultImportExportDir = QStringLiteral("/data/Exporty");
    context.PrinterInstalled = printer;
    return context;
}

class IniFileTest : public ::testing::Test {
protected:
    // The folder is new for each test and the file does not exist until something writes it. The
    // two aliases of this class below give the options and the start-up section suite names of
    // their own.
    QString FileName() const { return m_dir.filePath(QStringLiteral("PelornEva.ini")); }
    QTemporaryDir m_dir;
};

// --- options -------------------------------------------------------------------------

using MainOptions = IniFileTest;

TEST_F(MainOptions, FreshFileGivesTheDefaults)
{
    TExIniFile ini(FileName());
    TMainOptions o;
    o.Read(ini, Context());
    EXPECT_EQ(o.dxWindowBarWidth, 72);
    EXPECT_EQ(o.Tiskarna, QString());
    EXPECT_EQ(o.DirZaloh, QStringLiteral("/zalohy/PELORNv102"));
    EXPECT_EQ(o.BkgFile, QStringLiteral("/res/Pozadi.bmp"));
    EXPECT_EQ(o.DirIE, QStringLiteral("/data/Exporty"));
    EXPECT_EQ(o.clRForm, clBtnFace);
    EXPECT_EQ(o.clRGrid, clWindow);
    EXPECT_EQ(o.clRCalc, 0x800000u);
    EXPECT_EQ(o.clRLkp, 0xFF0000u);
    EXPECT_EQ(o.clRSel, 0x00FFFFu);
    EXPECT_EQ(o.Bkg, 1);
    // Flags joined in one expectation fail together; the message does not say which of them
    // differs.
    EXPECT_TRUE(o.Hints && o.AskDupl && o.ZipEmail && o.UkladatPohledy && o.HlasitVarovani);
    EXPECT_FALSE(o.SpravaKlientu || o.DetailOnNewRec || o.ModalPreview);
    EXPECT_TRUE(o.ConfPost && o.ConfDel && o.PrintOznFy && o.PrintDate && o.InsInForm && o.SepThousand);
    EXPECT_EQ(o.IM, 0);
    EXPECT_EQ(o.TiToEd, 60);
    EXPECT_EQ(o.TiToAb, 60);
    EXPECT_TRUE(o.V1000);
    EXPECT_FALSE(o.DKUsrFo);
    EXPECT_EQ(o.DKfoNm, QStringLiteral("Arial"));
    EXPECT_EQ(o.DKfoChS, 238);
    EXPECT_EQ(o.DKfoPi, 1);
    EXPECT_EQ(o.DKfoSi, 10);
    EXPECT_TRUE(o.U2DD && o.TdoPozic && o.SL && o.TI && o.NP && o.O0P);
    EXPECT_FALSE(o.OB);
    // Read on an empty file and SetDefaults must agree. This comparison also reaches fields that
    // have no line of their own above, as far as the equality operator covers them, so a new
    // option needs the same default on both paths.
    TMainOptions defaults;
    defaults.SetDefaults(Context());
    EXPECT_EQ(o, defaults);
}

TEST_F(MainOptions, EveryValueSurvivesAWriteAndARead)
{
    TMainOptions written;
    // Starting from the defaults, the values pinned by the test above are moved away from them,
    // for example the bar width from 72 to 0 and TiToEd from 60 to 120. An option missing from
    // Write or Read would come back as its default and break the final comparison.
    written.SetDefaults(Context());
    written.dxWindowBarWidth = 0;
    written.Tiskarna = QStringLiteral("Laser v kanceláři");
    written.DirZaloh = QStringLiteral("/home/eva/Zálohy");
    written.clRForm = 0x00112233u;
    // A system colour among plain ones: it has to come back as the same symbolic value, not as the
    // colour it currently stands for.
    written.clRGrid = clHighlight;
    written.clRCalc = 0x00445566u;
    written.clRLkp = 0x00778899u;
    written.clRSel = 0x00AABBCCu;
    written.Hints = false;
    written.BkgFile = QStringLiteral("obrazky/les.png");
    written.Bkg = 3;
    written.AskDupl = written.ZipEmail = written.UkladatPohledy = written.HlasitVarovani = false;
    written.SpravaKlientu = written.DetailOnNewRec = true;
    written.ProxyServer = QStringLiteral("proxy.firma.cz");
    written.ProxyPort = QStringLiteral("3128");
    written.ConfPost = written.ConfDel = written.PrintOznFy = written.PrintDate = written.InsInForm = false;
    written.SepThousand = false;
    written.ModalPreview = true;
    written.IM = 1;
    written.TiToEd = 120;
    written.TiToAb = 15;
    written.TiEdEn = false;
    written.DirIE = QStringLiteral("/home/eva/Exporty");
    written.V1000 = false;
    written.DKUsrFo = true;
    written.DKfoNm = QStringLiteral("DejaVu Sans");
    written.DKfoChS = 0;
    written.DKfoPi = 2;
    written.DKfoSi = 12;
    written.DKfoBo = written.DKfoIt = written.DKfoUn = written.DKfoSt = true;
    written.DKfoCl = 255;
    written.DKEvCislo = QStringLiteral("1234");
    written.DKJmeno = QStringLiteral("Jiří");
    written.DKPrijmeni = QStringLiteral("Šťastný");
    written.DKTitul = QStringLiteral("Ing.");
    written.DKRC = QStringLiteral("700101/1234");
    written.DKDIC = QStringLiteral("CZ7001011234");
    written.DKObec = QStringLiteral("Brno");
    written.DKUlice = QStringLiteral("Údolní");
    written.DKCisloPop = QStringLiteral("12");
    written.DKPSC = QStringLiteral("60200");
    written.DKTelefon = QStringLiteral("+420 541 000 000");
    written.DKFax = QStringLiteral("541 000 001");
    written.U2DD = written.TdoPozic = written.SL = written.TI = written.NP = written.O0P = false;
    written.OB = true;
    {
        // The writing object is flushed and destroyed at the end of this block, so the read below
        // takes its values from the file and not from memory.
        TExIniFile ini(FileName());
        written.Write(ini, Context());
        ini.UpdateFile();
    }
    TExIniFile ini(FileName());
    TMainOptions read;
    read.Read(ini, Context());
    EXPECT_EQ(read, written);
}

TEST_F(MainOptions, BooleansAreDigitsStationValuesLocalAndProtocolNeverOn)
{
    TExIniFile ini(FileName());
    // A 1 is planted in the file beforehand. Write has to put 0 over it whatever was read, which
    // shows that this key is not carried along like the other options.
    ini.WriteString(kMain, QStringLiteral("GenerovatProtokol"), QStringLiteral("1"));
    TMainOptions o;
    o.Read(ini, Context());
    o.ConfDel = false;
    o.DirZaloh = QStringLiteral("/zalohy/jinam");
    o.Write(ini, Context());
    EXPECT_EQ(ini.ReadString(kMain, QStringLiteral("GenerovatProtokol"), {}), QStringLiteral("0"));
    EXPECT_EQ(ini.ReadString(kMain, QStringLiteral("ConfDel"), {}), QStringLiteral("0"));
    EXPECT_EQ(ini.ReadString(kMain, QStringLiteral("ConfPost"), {}), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString(kStation, QStringLiteral("DirZaloh"), {}), QStringLiteral("/zalohy/jinam"));
    // The station's value must not appear in the common section as well, or one station's folder
    // would be there for the others to find.
    EXPECT_FALSE(ini.ValueExists(kMain, QStringLiteral("DirZaloh")));
    // Colours are stored as decimal text: 0x800000 is written as 8388608.
    EXPECT_EQ(ini.ReadString(kMain, QStringLiteral("clRCalc"), {}), QString::number(0x800000));
}

TEST_F(MainOptions, PrinterIsReadOnlyWithAPrinterInstalled)
{
    TExIniFile ini(FileName());
    ini.WriteString(kStation, QStringLiteral("Tiskarna"), QStringLiteral("Laser"));
    TMainOptions o;
    // Without a printer the stored name is passed over but stays in the file, so the second Read,
    // with a printer reported, still finds Laser.
    o.Read(ini, Context(false));
    EXPECT_EQ(o.Tiskarna, QString());
    o.Read(ini, Context(true));
    EXPECT_EQ(o.Tiskarna, QStringLiteral("Laser"));
}

// --- section StartUp ---------------------------------------------------------------------

using StartUpSection = IniFileTest;

TEST_F(StartUpSection, RecordsTheOpenWindowsTheActiveOneAndTheCompany)
{
    TExIniFile ini(FileName());
    const QString section = QString::fromLatin1(kStartUpSection);
    // A leftover of an earlier exit. WriteStartUpSection must replace the whole section, otherwise
    // this window would be opened again at the next start.
    ini.WriteInteger(section, QStringLiteral("TfmCPokladna"), 1);  // closed before this exit
    // The two flags decide together whether a window is recorded. TfmPruvodce with true and false
    // is left out, while TCiziOkno with false and false is written, so the second flag counts only
    // when the first is set.
    WriteStartUpSection(ini,
                        {{QStringLiteral("TfmMain"), true, true},
                         {QStringLiteral("TfmLDenik"), true, true},
                         {QStringLiteral("TfmPruvodce"), true, false},
                         {QStringLiteral("TCiziOkno"), false, false}},
                        QStringLiteral("TfmLDenik"), 7);
    QStringList keys;
    ini.ReadSection(section, keys);
    // The windows keep the order of the list passed in, and Active and FirmaId follow them. The
    // order is part of the check, because the lists are compared as a whole.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("TfmMain"), QStringLiteral("TfmLDenik"), QStringLiteral("TCiziOkno"),
                                 QStringLiteral("Active"), QStringLiteral("FirmaId")}));
    EXPECT_TRUE(IsStartUpForm(ini, QStringLiteral("TfmLDenik")));
    EXPECT_FALSE(IsStartUpForm(ini, QStringLiteral("TfmCPokladna")));
    EXPECT_FALSE(IsStartUpForm(ini, QStringLiteral("TfmPruvodce")));
    EXPECT_EQ(ReadStartUpActive(ini), QStringLiteral("TfmLDenik"));
    EXPECT_EQ(ReadStartUpFirmaId(ini), 7);
}

TEST_F(StartUpSection, AnExitWithoutCompanyOrActiveWindowLeavesNeither)
{
    TExIniFile ini(FileName());
    WriteStartUpSection(ini, {{QStringLiteral("TfmLDenik"), true, true}}, QStringLiteral("TfmLDenik"), 5);
    // The second exit has no windows, no active one and no company, shown by the ID -1. It has to
    // remove what the first exit wrote; a missing FirmaId is then read back as -1 too.
    WriteStartUpSection(ini, {}, QString(), -1);
    EXPECT_FALSE(ini.ValueExists(QString::fromLatin1(kStartUpSection), QStringLiteral("FirmaId")));
    EXPECT_EQ(ReadStartUpFirmaId(ini), -1);
    EXPECT_EQ(ReadStartUpActive(ini), QString());
    EXPECT_FALSE(IsStartUpForm(ini, QStringLiteral("TfmLDenik")));
}

TEST_F(StartUpSection, AnActiveWindowThatIsNotRecordedIsNotNamed)
{
    TExIniFile ini(FileName());
    // Closed before the exit, or a window not restored at the next start.
    for (const QString& active : {QStringLiteral("TfmFirmaNastaveni"), QStringLiteral("TfmPruvodce")}) {
        SCOPED_TRACE(active.toStdString());
        // Both rounds write to the same file. TfmFirmaNastaveni is not in the list at all and
        // TfmPruvodce is in it but not recorded, yet the outcome is the same: the windows are
        // written and the active name stays empty.
        WriteStartUpSection(
            ini, {{QStringLiteral("TfmLDenik"), true, true}, {QStringLiteral("TfmPruvodce"), true, false}}, active, 7);
        EXPECT_EQ(ReadStartUpActive(ini), QString());
        EXPECT_TRUE(IsStartUpForm(ini, QStringLiteral("TfmLDenik")));
    }
}

// --- status bar ------------------------------------------------------------------------------

struct StatusCase {
    // True when the logon is protected; it adds a panel with the user's name.
    bool Protected;
    // True when the company's data are shared over the network; it adds the folder panel and a
    // narrow empty one after it.
    bool Shared;
    QList<int> Widths;
    QStringList Texts;
    // Position of the panel with the data folder, or -1 when there is none.
    int CompanyPanel;
};

class StatusPanels : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusPanels, FollowTheLogonAndTheCompanysDataFolder)
{
    const StatusCase& c = GetParam();
    TStatusBarState state{c.Protected, QStringLiteral("eva"), c.Shared, QStringLiteral("/sit/DATA/Alfa")};
    // The first panel takes what the fixed ones leave of the 800 pixels. With all four shown that
    // is 800 - 95 - 24 - 20 = 661; with the user alone it is 800 - 95 = 705. With neither extra
    // the single panel is 756 wide, the same as with the folder panels, so 44 pixels stay free.
    const QList<TStatusPanel> panels = BuildStatusPanels(state, 800);
    QList<int> widths;
    QStringList texts;
    for (const TStatusPanel& p : panels) {
        widths << p.Width;
        texts << p.Text;
    }
    EXPECT_EQ(widths, c.Widths);
    EXPECT_EQ(texts, c.Texts);
    EXPECT_EQ(CompanyPanelIndex(state), c.CompanyPanel);
    // An index of -1 matches no panel, so in the layouts without a folder panel none may be marked
    // as owner drawn.
    for (int i = 0; i < panels.size(); ++i)
        EXPECT_EQ(panels[i].OwnerDrawn, i == c.CompanyPanel) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, StatusPanels,
    ::testing::Values(StatusCase{false, false, {756}, {QString()}, -1},
                      StatusCase{
                          false, true, {756, 24, 20}, {QString(), QStringLiteral("/sit/DATA/Alfa"), QString()}, 1},
                      StatusCase{true, false, {705, 95}, {QString(), QStringLiteral("eva")}, -1},
                      StatusCase{true,
                                 true,
                                 {661, 95, 24, 20},
                                 {QString(), QStringLiteral("eva"), QStringLiteral("/sit/DATA/Alfa"), QString()},
                                 2}));

// --- background ----------------------------------------------------------------------------

TEST(MainBackground, CentredPictureNeverStartsAtANegativeOffset)
{
    struct Case {
        QSize Client, Picture;
        QPoint Origin;
    };
    // Half of the spare room goes on each side: (800 - 200) / 2 = 300 and (600 - 100) / 2 = 250.
    // Where the picture is larger than the area the offset is held at 0 for that direction alone,
    // as with 900 by 100, which gives 0 and 250. A single spare pixel is dropped by the integer
    // division, so 801 against 800 gives 0.
    for (const Case& c : {Case{{800, 600}, {200, 100}, {300, 250}}, Case{{800, 600}, {1000, 700}, {0, 0}},
                          Case{{800, 600}, {900, 100}, {0, 250}}, Case{{801, 601}, {800, 600}, {0, 0}}})
        EXPECT_EQ(CentredPictureOrigin(c.Client, c.Picture), c.Origin) << c.Picture.width();
}

TEST(MainBackground, OnlyCentredAndStretchedPicturesFollowAResize)
{
    // Modes 0 and 1 draw a picture whose place does not depend on the window's size, so a resize
    // needs no full repaint. In modes 2 and 3 the place or the size of the picture changes with
    // the window, and old pixels would remain.
    EXPECT_FALSE(ResizeRepaintsBackground(0));
    EXPECT_FALSE(ResizeRepaintsBackground(1));
    EXPECT_TRUE(ResizeRepaintsBackground(2));
    EXPECT_TRUE(ResizeRepaintsBackground(3));
}

class BackgroundPicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::EnsureApp();
        // The two folders are settings for the whole process. TearDown empties them again so that
        // later tests don't look in a temporary folder that has been deleted.
        data::SetProgramDir(m_dir.filePath(QStringLiteral("prog")));
        data::SetInstallDir(m_dir.filePath(QStringLiteral("install")));
        // Only the picture folder under the program folder is made. The install folder is named
        // but not created, so no default picture can be found in it.
        QDir().mkpath(m_dir.filePath(QStringLiteral("prog/obrazky")));
    }
    void TearDown() override
    {
        data::SetProgramDir({});
        data::SetInstallDir({});
    }
    QTemporaryDir m_dir;
    // Records the message boxes, so a test can read their texts and flags instead of waiting for
    // someone to answer.
    test::TRecordingBoxes m_boxes;
};

TEST_F(BackgroundPicture, RelativeNamesLieInTheProgramFolder)
{
    // An absolute name comes back unchanged; the program folder is put in front of relative ones
    // only.
    EXPECT_EQ(ResolveBackgroundFile(QStringLiteral("/obr/les.png")), QStringLiteral("/obr/les.png"));
    EXPECT_EQ(ResolveBackgroundFile(QStringLiteral("obrazky/les.png")),
              m_dir.filePath(QStringLiteral("prog/obrazky/les.png")));
}

TEST_F(BackgroundPicture, LoadsThePictureAndKeepsItWhenAnotherFails)
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(m_dir.filePath(QStringLiteral("prog/obrazky/les.png"))));
    TMainClientArea area;
    EXPECT_TRUE(area.SetBackgroundFile(QStringLiteral("obrazky/les.png")));
    EXPECT_EQ(area.Picture().size(), QSize(40, 30));
    EXPECT_TRUE(m_boxes.Texts.isEmpty());

    // The name and the picture part ways after a failure: the new name is kept as the setting,
    // while the last picture that loaded, 40 by 30, stays on show. The caller learns of the
    // failure from the result, the user from the box.
    EXPECT_FALSE(area.SetBackgroundFile(QStringLiteral("obrazky/chybi.png")));
    ASSERT_EQ(m_boxes.Texts.size(), 1);
    EXPECT_TRUE(m_boxes.Texts.at(0).startsWith(QStringLiteral("Obrázek pozadí nelze načíst: ") +
                                               m_dir.filePath(QStringLiteral("prog/obrazky/chybi.png"))))
        << m_boxes.Texts.at(0).toStdString();
    // The flags hold buttons and icon together, so the icon bits are masked out before they are
    // compared.
    EXPECT_EQ(m_boxes.Flags.at(0) & MB_ICONMASK, MB_ICONERROR);
    EXPECT_EQ(area.Picture().size(), QSize(40, 30));
    EXPECT_EQ(area.BackgroundFile(), QStringLiteral("obrazky/chybi.png"));
}

TEST_F(BackgroundPicture, AMissingDefaultPictureIsSilent)
{
    TMainClientArea area;
    // The changed case shows that the default name is recognised without regard to case. For that
    // name a missing file gives false and a null picture but no message.
    EXPECT_FALSE(area.SetBackgroundFile(DefaultBackgroundFile().toUpper()));
    EXPECT_TRUE(m_boxes.Texts.isEmpty());
    EXPECT_TRUE(area.Picture().isNull());
}

}  // namespace
}  // namespace pelorn::shell
