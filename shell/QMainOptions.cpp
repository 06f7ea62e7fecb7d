/*
 * Loads and saves the program's options as keys of an INI file. Values go to two sections: most to
 * the common section kMain, and those tied to one computer to the section named by the caller's
 * context. Read starts from a fresh set of defaults, made by SetDefaults, and uses each default
 * where its key is missing; Write stores the whole set again. The two must agree on section, key
 * and value type for each option, or a saved value is not found at the next Read.
 */
#include "shell/QMainOptions.h"

#include "data/QDbFirma.h"
#include "foundation/FExIniFiles.h"

#include <QDir>

namespace pelorn::shell {

namespace {

// Built once when the program starts, so the functions below must not be called from the
// initialiser of a static object in another source file, which may run before this one.
const QString kMain = QString::fromLatin1(kMainSection);

// The fallback is turned into its stored form first, because ReadInteger takes its default as the
// same kind of number it reads. Stored value and default then pass through the one conversion back
// to TColor.
TColor ReadColor(const TExIniFile& ini, const QString& key, TColor fallback)
{
    return ColorFromIni(ini.ReadInteger(kMain, key, ColorToIni(fallback)));
}

// The counterpart of ReadColor: both go through the ColorToIni form, so a change of that form
// affects colours already stored in users' files.
void WriteColor(TExIniFile& ini, const QString& key, TColor color)
{
    ini.WriteInteger(kMain, key, ColorToIni(color));
}

}  // namespace

// Gives the folder only; it reaches the options when a caller puts it into TMainOptionContext.
QString DefaultBackupDir() { return data::VersionBackupDir(); }

// Joins the path without looking whether the picture exists. With a resource folder "C:/App/res"
// the result is "C:/App/res/Pozadi.bmp".
QString DefaultBackgroundFile() { return QDir(data::ResourceDir()).filePath(QStringLiteral("Pozadi.bmp")); }

// Sets the object back to the initial values of its members and then fills in the paths that are
// known only at run time. The order matters: the assignment replaces the whole object, so a path
// set before it would be lost.
void TMainOptions::SetDefaults(const TMainOptionContext& context)
{
    *this = TMainOptions{};
    DirZaloh = context.DefaultBackupDir;
    BkgFile = context.DefaultBackgroundFile;
    DirIE = context.DefaultImportExportDir;
}

// Replaces the options with what the file holds. A missing key gives the default and not the value
// the object had before, so changes not yet written are dropped and reading twice gives the same
// result. Numbers are taken as stored, with no check of their range here.
void TMainOptions::Read(const TExIniFile& ini, const TMainOptionContext& context)
{
    // Built in a separate object, so that the fallbacks do not depend on the present contents of
    // this one.
    const TMainOptions d = [&] {
        TMainOptions defaults;
        defaults.SetDefaults(context);
        return defaults;
    }();
    // The section for values that make sense on one station only: the printer and the paths. A new
    // option of that kind belongs here in both Read and Write.
    const QString& local = context.StationSection;

    dxWindowBarWidth = ini.ReadInteger(kMain, QStringLiteral("dxWindowBarWidth"), d.dxWindowBarWidth);
    // Without an installed printer the stored name is not even looked up and the field becomes
    // empty.
    Tiskarna = context.PrinterInstalled ? ini.ReadString(local, QStringLiteral("Tiskarna"), QString()) : QString();
    // Example: a station whose section has no DirZaloh key gets context.DefaultBackupDir, even
    // when another station's section in the same file has one.
    DirZaloh = ini.ReadString(local, QStringLiteral("DirZaloh"), d.DirZaloh);
    clRForm = ReadColor(ini, QStringLiteral("clRForm"), d.clRForm);
    clRGrid = ReadColor(ini, QStringLiteral("clRGrid"), d.clRGrid);
    clRCalc = ReadColor(ini, QStringLiteral("clRCalc"), d.clRCalc);
    clRLkp = ReadColor(ini, QStringLiteral("clRLkp"), d.clRLkp);
    clRSel = ReadColor(ini, QStringLiteral("clRSel"), d.clRSel);
    Hints = ini.ReadBool(kMain, QStringLiteral("Hints"), d.Hints);
    BkgFile = ini.ReadString(local, QStringLiteral("BkgFile"), d.BkgFile);
    Bkg = ini.ReadInteger(kMain, QStringLiteral("Bkg"), d.Bkg);
    AskDupl = ini.ReadBool(kMain, QStringLiteral("AskDupl"), d.AskDupl);
    ZipEmail = ini.ReadBool(kMain, QStringLiteral("ZipEmail"), d.ZipEmail);
    UkladatPohledy = ini.ReadBool(kMain, QStringLiteral("UkladatPohledy"), d.UkladatPohledy);
    HlasitVarovani = ini.ReadBool(kMain, QStringLiteral("HlasitVarovani"), d.HlasitVarovani);
    SpravaKlientu = ini.ReadBool(kMain, QStringLiteral("SpravaKlientu"), d.SpravaKlientu);
    DetailOnNewRec = ini.ReadBool(kMain, QStringLiteral("DetailOnNewRec"), d.DetailOnNewRec);
    ProxyServer = ini.ReadString(kMain, QStringLiteral("ProxyServer"), d.ProxyServer);
    // The port is kept as text, so whoever uses it must convert it and cope with an empty or
    // non-numeric entry.
    ProxyPort = ini.ReadString(kMain, QStringLiteral("ProxyPort"), d.ProxyPort);
    ConfPost = ini.ReadBool(kMain, QStringLiteral("ConfPost"), d.ConfPost);
    ConfDel = ini.ReadBool(kMain, QStringLiteral("ConfDel"), d.ConfDel);
    PrintOznFy = ini.ReadBool(kMain, QStringLiteral("PrintOznFy"), d.PrintOznFy);
    PrintDate = ini.ReadBool(kMain, QStringLiteral("PrintDate"), d.PrintDate);
    InsInForm = ini.ReadBool(kMain, QStringLiteral("InsInForm"), d.InsInForm);
    SepThousand = ini.ReadBool(kMain, QStringLiteral("SepThousand"), d.SepThousand);
    // GenerovatProtokol is kept in the file only; the program never switches it on.
    ModalPreview = ini.ReadBool(kMain, QStringLiteral("ModalPreview"), d.ModalPreview);
    IM = ini.ReadInteger(kMain, QStringLiteral("IM"), d.IM);
    TiToEd = ini.ReadInteger(kMain, QStringLiteral("TiToEd"), d.TiToEd);
    TiToAb = ini.ReadInteger(kMain, QStringLiteral("TiToAb"), d.TiToAb);
    TiEdEn = ini.ReadBool(kMain, QStringLiteral("TiEdEn"), d.TiEdEn);
    DirIE = ini.ReadString(local, QStringLiteral("DirIE"), d.DirIE);
    V1000 = ini.ReadBool(kMain, QStringLiteral("V1000"), d.V1000);
    // Completes the set; without this call the remaining fields would keep their old values.
    ReadOfficialFormSettings(ini);
}

// Reads just its own group of fields and leaves the others as they are. It needs no context, since
// all its keys are in the common section.
void TMainOptions::ReadOfficialFormSettings(const TExIniFile& ini)
{
    // Plain initial values are enough as fallbacks, because none of the paths that SetDefaults
    // takes from the context is read here.
    const TMainOptions d;
    DKUsrFo = ini.ReadBool(kMain, QStringLiteral("DKUsrFo"), d.DKUsrFo);
    DKfoNm = ini.ReadString(kMain, QStringLiteral("DKfoNm"), d.DKfoNm);
    DKfoChS = ini.ReadInteger(kMain, QStringLiteral("DKfoChS"), d.DKfoChS);
    DKfoPi = ini.ReadInteger(kMain, QStringLiteral("DKfoPi"), d.DKfoPi);
    DKfoSi = ini.ReadInteger(kMain, QStringLiteral("DKfoSi"), d.DKfoSi);
    DKfoBo = ini.ReadBool(kMain, QStringLiteral("DKfoBo"), d.DKfoBo);
    DKfoIt = ini.ReadBool(kMain, QStringLiteral("DKfoIt"), d.DKfoIt);
    DKfoUn = ini.ReadBool(kMain, QStringLiteral("DKfoUn"), d.DKfoUn);
    DKfoSt = ini.ReadBool(kMain, QStringLiteral("DKfoSt"), d.DKfoSt);
    DKfoCl = ini.ReadInteger(kMain, QStringLiteral("DKfoCl"), d.DKfoCl);
    // From here to DKFax a missing key gives an empty text, whatever the member's initial value
    // is.
    DKEvCislo = ini.ReadString(kMain, QStringLiteral("DKEvCislo"), QString());
    DKJmeno = ini.ReadString(kMain, QStringLiteral("DKJmeno"), QString());
    DKPrijmeni = ini.ReadString(kMain, QStringLiteral("DKPrijmeni"), QString());
    DKTitul = ini.ReadString(kMain, QStringLiteral("DKTitul"), QString());
    DKRC = ini.ReadString(kMain, QStringLiteral("DKRC"), QString());
    DKDIC = ini.ReadString(kMain, QStringLiteral("DKDIC"), QString());
    DKObec = ini.ReadString(kMain, QStringLiteral("DKObec"), QString());
    DKUlice = ini.ReadString(kMain, QStringLiteral("DKUlice"), QString());
    DKCisloPop = ini.ReadString(kMain, QStringLiteral("DKCisloPop"), QString());
    DKPSC = ini.ReadString(kMain, QStringLiteral("DKPSC"), QString());
    DKTelefon = ini.ReadString(kMain, QStringLiteral("DKTelefon"), QString());
    DKFax = ini.ReadString(kMain, QStringLiteral("DKFax"), QString());
    U2DD = ini.ReadBool(kMain, QStringLiteral("U2DD"), d.U2DD);
    TdoPozic = ini.ReadBool(kMain, QStringLiteral("TdoPozic"), d.TdoPozic);
    SL = ini.ReadBool(kMain, QStringLiteral("SL"), d.SL);
    TI = ini.ReadBool(kMain, QStringLiteral("TI"), d.TI);
    NP = ini.ReadBool(kMain, QStringLiteral("NP"), d.NP);
    O0P = ini.ReadBool(kMain, QStringLiteral("O0P"), d.O0P);
    OB = ini.ReadBool(kMain, QStringLiteral("OB"), d.OB);
}

// Writes every option, also those equal to their defaults. Once a file has been written, a later
// change of a built-in default therefore no longer reaches it: Read finds the stored key first.
// The key texts are independent of the member names; changing one orphans the value already stored
// under it.
void TMainOptions::Write(TExIniFile& ini, const TMainOptionContext& context) const
{
    const QString& local = context.StationSection;
    ini.WriteInteger(kMain, QStringLiteral("dxWindowBarWidth"), dxWindowBarWidth);
    ini.WriteString(local, QStringLiteral("Tiskarna"), Tiskarna);
    ini.WriteString(local, QStringLiteral("DirZaloh"), DirZaloh);
    WriteColor(ini, QStringLiteral("clRForm"), clRForm);
    WriteColor(ini, QStringLiteral("clRGrid"), clRGrid);
    WriteColor(ini, QStringLiteral("clRCalc"), clRCalc);
    WriteColor(ini, QStringLiteral("clRLkp"), clRLkp);
    WriteColor(ini, QStringLiteral("clRSel"), clRSel);
    ini.WriteBool(kMain, QStringLiteral("Hints"), Hints);
    ini.WriteBool(kMain, QStringLiteral("SepThousand"), SepThousand);
    // No member stands behind this key: it is set to false at each Write, whatever the file held
    // before.
    ini.WriteBool(kMain, QStringLiteral("GenerovatProtokol"), false);
    ini.WriteBool(kMain, QStringLiteral("ModalPreview"), ModalPreview);
    ini.WriteString(local, QStringLiteral("BkgFile"), BkgFile);
    ini.WriteInteger(kMain, QStringLiteral("Bkg"), Bkg);
    ini.WriteBool(kMain, QStringLiteral("AskDupl"), AskDupl);
    ini.WriteBool(kMain, QStringLiteral("ZipEmail"), ZipEmail);
    ini.WriteBool(kMain, QStringLiteral("UkladatPohledy"), UkladatPohledy);
    ini.WriteBool(kMain, QStringLiteral("HlasitVarovani"), HlasitVarovani);
    ini.WriteBool(kMain, QStringLiteral("SpravaKlientu"), SpravaKlientu);
    ini.WriteBool(kMain, QStringLiteral("DetailOnNewRec"), DetailOnNewRec);
    ini.WriteString(kMain, QStringLiteral("ProxyServer"), ProxyServer);
    ini.WriteString(kMain, QStringLiteral("ProxyPort"), ProxyPort);
    ini.WriteBool(kMain, QStringLiteral("ConfDel"), ConfDel);
    ini.WriteBool(kMain, QStringLiteral("ConfPost"), ConfPost);
    ini.WriteBool(kMain, QStringLiteral("PrintOznFy"), PrintOznFy);
    ini.WriteBool(kMain, QStringLiteral("PrintDate"), PrintDate);
    ini.WriteBool(kMain, QStringLiteral("InsInForm"), InsInForm);
    ini.WriteInteger(kMain, QStringLiteral("IM"), IM);
    ini.WriteInteger(kMain, QStringLiteral("TiToEd"), TiToEd);
    ini.WriteInteger(kMain, QStringLiteral("TiToAb"), TiToAb);
    ini.WriteBool(kMain, QStringLiteral("TiEdEn"), TiEdEn);
    // The group that ReadOfficialFormSettings reads has no writing method of its own, so a key
    // added there needs its line here.
    ini.WriteBool(kMain, QStringLiteral("DKUsrFo"), DKUsrFo);
    ini.WriteString(kMain, QStringLiteral("DKfoNm"), DKfoNm);
    ini.WriteInteger(kMain, QStringLiteral("DKfoChS"), DKfoChS);
    ini.WriteInteger(kMain, QStringLiteral("DKfoPi"), DKfoPi);
    ini.WriteInteger(kMain, QStringLiteral("DKfoSi"), DKfoSi);
    ini.WriteBool(kMain, QStringLiteral("DKfoBo"), DKfoBo);
    ini.WriteBool(kMain, QStringLiteral("DKfoIt"), DKfoIt);
    ini.WriteBool(kMain, QStringLiteral("DKfoUn"), DKfoUn);
    ini.WriteBool(kMain, QStringLiteral("DKfoSt"), DKfoSt);
    ini.WriteInteger(kMain, QStringLiteral("DKfoCl"), DKfoCl);
    ini.WriteString(kMain, QStringLiteral("DKEvCislo"), DKEvCislo);
    ini.WriteString(kMain, QStringLiteral("DKJmeno"), DKJmeno);
    ini.WriteString(kMain, QStringLiteral("DKPrijmeni"), DKPrijmeni);
    ini.WriteString(kMain, QStringLiteral("DKTitul"), DKTitul);
    ini.WriteString(kMain, QStringLiteral("DKRC"), DKRC);
    ini.WriteString(kMain, QStringLiteral("DKDIC"), DKDIC);
    ini.WriteString(kMain, QStringLiteral("DKObec"), DKObec);
    ini.WriteString(kMain, QStringLiteral("DKUlice"), DKUlice);
    ini.WriteString(kMain, QStringLiteral("DKCisloPop"), DKCisloPop);
    ini.WriteString(kMain, QStringLiteral("DKPSC"), DKPSC);
    ini.WriteString(kMain, QStringLiteral("DKTelefon"), DKTelefon);
    ini.WriteString(kMain, QStringLiteral("DKFax"), DKFax);
    ini.WriteBool(kMain, QStringLiteral("U2DD"), U2DD);
    ini.WriteBool(kMain, QStringLiteral("TdoPozic"), TdoPozic);
    ini.WriteBool(kMain, QStringLiteral("SL"), SL);
    ini.WriteBool(kMain, QStringLiteral("TI"), TI);
    ini.WriteBool(kMain, QStringLiteral("NP"), NP);
    ini.WriteBool(kMain, QStringLiteral("O0P"), O0P);
    ini.WriteBool(kMain, QStringLiteral("OB"), OB);
    // Goes to the station's section, unlike its neighbours.
    ini.WriteString(local, QStringLiteral("DirIE"), DirIE);
    // Stored last, so that a changed V1000 survives the next start.
    ini.WriteBool(kMain, QStringLiteral("V1000"), V1000);
}

}  // namespace pelorn::shell
