/*
 * Holds the defaults of the main window's options and moves them between the TMainOptions struct
 * and the user's INI. Read first builds a full set of defaults from the context, then overwrites
 * every field with the stored value or its default; Write puts the fields back under the same
 * keys. Most keys lie in the section Main, four in the section of the station. A new option needs
 * a field with its default in the struct and a line in both Read (or ReadOfficialFormSettings) and
 * Write with the same section, key and type; otherwise its value is lost between runs.
 */
#include "framework/QMainOptions.h"

#include "data/QDbFirma.h"
#include "foundation/FExIniFiles.h"

#include <QDir>

namespace pelorn::shell {

namespace {

// Built once from the header's character constant, so the calls below don't convert it each time.
// It is initialised at program start: a static initialiser in another source file must not read or
// write options, since this string may not exist yet.
const QString kMainOptions = QString::fromLatin1(kMainSection);

// The fallback is converted to the file's number first, because the result goes through
// ColorFromIni whether it came from the file or is the default. Passing the colour unconverted
// would decode a value that was not encoded.
TColor ReadColor(const TExIniFile& ini, const QString& key, TColor fallback)
{
    return ColorFromIni(ini.ReadInteger(kMainOptions, key, ColorToIni(fallback)));
}

// The counterpart of ReadColor. A colour survives writing and reading only while ColorToIni and
// ColorFromIni undo each other.
void WriteColor(TExIniFile& ini, const QString& key, TColor color)
{
    ini.WriteInteger(kMainOptions, key, ColorToIni(color));
}

}  // namespace

// The path comes whole from the data library and nothing is added here, so a change to how the
// folder is named belongs there.
QString DefaultBackupDir() { return data::VersionBackupDir(); }

// Only joins folder and file name: a resource folder "/opt/app" gives "/opt/app/Pozadi.bmp".
// Whether the picture exists is not tested.
QString DefaultBackgroundFile() { return QDir(data::ResourceDir()).filePath(QStringLiteral("Pozadi.bmp")); }

// Gives each field its initial value from the struct, then fills in the three paths that depend on
// the installation. Tiskarna ends up empty, and PrinterInstalled plays no part here.
void TMainOptions::SetDefaults(const TMainOptionContext& context)
{
    *this = TMainOptions{};
    // The paths must follow the assignment above, which resets the whole object and would empty
    // them again.
    DirZaloh = context.DefaultBackupDir;
    BkgFile = context.DefaultBackgroundFile;
    DirIE = context.DefaultImportExportDir;
}

// Every field is set, so the result depends on the INI and the context alone and not on what the
// object held before. A missing dxWindowBarWidth gives 72 even if the object held 100.
void TMainOptions::Read(const TExIniFile& ini, const TMainOptionContext& context)
{
    // A separate object supplies the defaults, so the current fields are not taken for them. The
    // lambda lets it be const although SetDefaults has to change it.
    const TMainOptions d = [&] {
        TMainOptions defaults;
        defaults.SetDefaults(context);
        return defaults;
    }();
    // Values tied to one computer are kept per station. With the section "Main.PC1", Tiskarna,
    // DirZaloh, BkgFile and DirIE come from there, while Hints comes from Main and is shared by
    // all stations using the same INI.
    const QString& local = context.StationSection;

    dxWindowBarWidth = ini.ReadInteger(kMainOptions, QStringLiteral("dxWindowBarWidth"), d.dxWindowBarWidth);
    // Without an installed printer the stored name is not looked up and the field is empty, which
    // stands for the system's default printer.
    Tiskarna = context.PrinterInstalled ? ini.ReadString(local, QStringLiteral("Tiskarna"), QString()) : QString();
    DirZaloh = ini.ReadString(local, QStringLiteral("DirZaloh"), d.DirZaloh);
    clRForm = ReadColor(ini, QStringLiteral("clRForm"), d.clRForm);
    clRGrid = ReadColor(ini, QStringLiteral("clRGrid"), d.clRGrid);
    clRCalc = ReadColor(ini, QStringLiteral("clRCalc"), d.clRCalc);
    clRLkp = ReadColor(ini, QStringLiteral("clRLkp"), d.clRLkp);
    clRSel = ReadColor(ini, QStringLiteral("clRSel"), d.clRSel);
    Hints = ini.ReadBool(kMainOptions, QStringLiteral("Hints"), d.Hints);
    BkgFile = ini.ReadString(local, QStringLiteral("BkgFile"), d.BkgFile);
    // Taken over as the plain number in the file, without a check against TBackgroundMode; a
    // stored 7 arrives as 7. A missing value gives 1, Tiled.
    Bkg = ini.ReadInteger(kMainOptions, QStringLiteral("Bkg"), d.Bkg);
    AskDupl = ini.ReadBool(kMainOptions, QStringLiteral("AskDupl"), d.AskDupl);
    ZipEmail = ini.ReadBool(kMainOptions, QStringLiteral("ZipEmail"), d.ZipEmail);
    UkladatPohledy = ini.ReadBool(kMainOptions, QStringLiteral("UkladatPohledy"), d.UkladatPohledy);
    HlasitVarovani = ini.ReadBool(kMainOptions, QStringLiteral("HlasitVarovani"), d.HlasitVarovani);
    SpravaKlientu = ini.ReadBool(kMainOptions, QStringLiteral("SpravaKlientu"), d.SpravaKlientu);
    DetailOnNewRec = ini.ReadBool(kMainOptions, QStringLiteral("DetailOnNewRec"), d.DetailOnNewRec);
    ProxyServer = ini.ReadString(kMainOptions, QStringLiteral("ProxyServer"), d.ProxyServer);
    ProxyPort = ini.ReadString(kMainOptions, QStringLiteral("ProxyPort"), d.ProxyPort);
    ConfPost = ini.ReadBool(kMainOptions, QStringLiteral("ConfPost"), d.ConfPost);
    ConfDel = ini.ReadBool(kMainOptions, QStringLiteral("ConfDel"), d.ConfDel);
    PrintOznFy = ini.ReadBool(kMainOptions, QStringLiteral("PrintOznFy"), d.PrintOznFy);
    PrintDate = ini.ReadBool(kMainOptions, QStringLiteral("PrintDate"), d.PrintDate);
    InsInForm = ini.ReadBool(kMainOptions, QStringLiteral("InsInForm"), d.InsInForm);
    SepThousand = ini.ReadBool(kMainOptions, QStringLiteral("SepThousand"), d.SepThousand);
    // GenerovatProtokol is kept in the file only; the program never switches it on.
    ModalPreview = ini.ReadBool(kMainOptions, QStringLiteral("ModalPreview"), d.ModalPreview);
    IM = ini.ReadInteger(kMainOptions, QStringLiteral("IM"), d.IM);
    TiToEd = ini.ReadInteger(kMainOptions, QStringLiteral("TiToEd"), d.TiToEd);
    TiToAb = ini.ReadInteger(kMainOptions, QStringLiteral("TiToAb"), d.TiToAb);
    TiEdEn = ini.ReadBool(kMainOptions, QStringLiteral("TiEdEn"), d.TiEdEn);
    DirIE = ini.ReadString(local, QStringLiteral("DirIE"), d.DirIE);
    V1000 = ini.ReadBool(kMainOptions, QStringLiteral("V1000"), d.V1000);
    // The official form fields have their keys in one place only, so a full reading and a separate
    // reading of them cannot drift apart.
    ReadOfficialFormSettings(ini);
}

// Can be called alone to refresh the official form fields from the INI; the other fields keep
// their values. It needs no context, since none of these keys lies in the station section and none
// of their defaults depends on the installation. That is also why a plain TMainOptions is enough
// for the defaults.
void TMainOptions::ReadOfficialFormSettings(const TExIniFile& ini)
{
    const TMainOptions d;
    DKUsrFo = ini.ReadBool(kMainOptions, QStringLiteral("DKUsrFo"), d.DKUsrFo);
    DKfoNm = ini.ReadString(kMainOptions, QStringLiteral("DKfoNm"), d.DKfoNm);
    DKfoChS = ini.ReadInteger(kMainOptions, QStringLiteral("DKfoChS"), d.DKfoChS);
    DKfoPi = ini.ReadInteger(kMainOptions, QStringLiteral("DKfoPi"), d.DKfoPi);
    DKfoSi = ini.ReadInteger(kMainOptions, QStringLiteral("DKfoSi"), d.DKfoSi);
    DKfoBo = ini.ReadBool(kMainOptions, QStringLiteral("DKfoBo"), d.DKfoBo);
    DKfoIt = ini.ReadBool(kMainOptions, QStringLiteral("DKfoIt"), d.DKfoIt);
    DKfoUn = ini.ReadBool(kMainOptions, QStringLiteral("DKfoUn"), d.DKfoUn);
    DKfoSt = ini.ReadBool(kMainOptions, QStringLiteral("DKfoSt"), d.DKfoSt);
    DKfoCl = ini.ReadInteger(kMainOptions, QStringLiteral("DKfoCl"), d.DKfoCl);
    // The twelve text fields from here to DKFax have no preset, so a missing key leaves an empty
    // string, the same as in a new TMainOptions.
    DKEvCislo = ini.ReadString(kMainOptions, QStringLiteral("DKEvCislo"), QString());
    DKJmeno = ini.ReadString(kMainOptions, QStringLiteral("DKJmeno"), QString());
    DKPrijmeni = ini.ReadString(kMainOptions, QStringLiteral("DKPrijmeni"), QString());
    DKTitul = ini.ReadString(kMainOptions, QStringLiteral("DKTitul"), QString());
    DKRC = ini.ReadString(kMainOptions, QStringLiteral("DKRC"), QString());
    DKDIC = ini.ReadString(kMainOptions, QStringLiteral("DKDIC"), QString());
    DKObec = ini.ReadString(kMainOptions, QStringLiteral("DKObec"), QString());
    DKUlice = ini.ReadString(kMainOptions, QStringLiteral("DKUlice"), QString());
    DKCisloPop = ini.ReadString(kMainOptions, QStringLiteral("DKCisloPop"), QString());
    DKPSC = ini.ReadString(kMainOptions, QStringLiteral("DKPSC"), QString());
    DKTelefon = ini.ReadString(kMainOptions, QStringLiteral("DKTelefon"), QString());
    DKFax = ini.ReadString(kMainOptions, QStringLiteral("DKFax"), QString());
    U2DD = ini.ReadBool(kMainOptions, QStringLiteral("U2DD"), d.U2DD);
    TdoPozic = ini.ReadBool(kMainOptions, QStringLiteral("TdoPozic"), d.TdoPozic);
    SL = ini.ReadBool(kMainOptions, QStringLiteral("SL"), d.SL);
    TI = ini.ReadBool(kMainOptions, QStringLiteral("TI"), d.TI);
    NP = ini.ReadBool(kMainOptions, QStringLiteral("NP"), d.NP);
    O0P = ini.ReadBool(kMainOptions, QStringLiteral("O0P"), d.O0P);
    OB = ini.ReadBool(kMainOptions, QStringLiteral("OB"), d.OB);
}

// Writes every field, also those equal to their default. Once written, a default is a stored
// value: changing it in the struct later does not reach users whose INI already holds the key.
// Section, key and type must match the reading side line by line.
void TMainOptions::Write(TExIniFile& ini, const TMainOptionContext& context) const
{
    const QString& local = context.StationSection;
    ini.WriteInteger(kMainOptions, QStringLiteral("dxWindowBarWidth"), dxWindowBarWidth);
    ini.WriteString(local, QStringLiteral("Tiskarna"), Tiskarna);
    ini.WriteString(local, QStringLiteral("DirZaloh"), DirZaloh);
    WriteColor(ini, QStringLiteral("clRForm"), clRForm);
    WriteColor(ini, QStringLiteral("clRGrid"), clRGrid);
    WriteColor(ini, QStringLiteral("clRCalc"), clRCalc);
    WriteColor(ini, QStringLiteral("clRLkp"), clRLkp);
    WriteColor(ini, QStringLiteral("clRSel"), clRSel);
    ini.WriteBool(kMainOptions, QStringLiteral("Hints"), Hints);
    // The order here differs from that in Read, where SepThousand comes later. This does not
    // change the values, as each key is addressed by its name.
    ini.WriteBool(kMainOptions, QStringLiteral("SepThousand"), SepThousand);
    // No field stands behind this key, so a 1 set in the file by hand is replaced at the next
    // Write.
    ini.WriteBool(kMainOptions, QStringLiteral("GenerovatProtokol"), false);
    ini.WriteBool(kMainOptions, QStringLiteral("ModalPreview"), ModalPreview);
    ini.WriteString(local, QStringLiteral("BkgFile"), BkgFile);
    ini.WriteInteger(kMainOptions, QStringLiteral("Bkg"), Bkg);
    ini.WriteBool(kMainOptions, QStringLiteral("AskDupl"), AskDupl);
    ini.WriteBool(kMainOptions, QStringLiteral("ZipEmail"), ZipEmail);
    ini.WriteBool(kMainOptions, QStringLiteral("UkladatPohledy"), UkladatPohledy);
    ini.WriteBool(kMainOptions, QStringLiteral("HlasitVarovani"), HlasitVarovani);
    ini.WriteBool(kMainOptions, QStringLiteral("SpravaKlientu"), SpravaKlientu);
    ini.WriteBool(kMainOptions, QStringLiteral("DetailOnNewRec"), DetailOnNewRec);
    ini.WriteString(kMainOptions, QStringLiteral("ProxyServer"), ProxyServer);
    ini.WriteString(kMainOptions, QStringLiteral("ProxyPort"), ProxyPort);
    ini.WriteBool(kMainOptions, QStringLiteral("ConfDel"), ConfDel);
    ini.WriteBool(kMainOptions, QStringLiteral("ConfPost"), ConfPost);
    ini.WriteBool(kMainOptions, QStringLiteral("PrintOznFy"), PrintOznFy);
    ini.WriteBool(kMainOptions, QStringLiteral("PrintDate"), PrintDate);
    ini.WriteBool(kMainOptions, QStringLiteral("InsInForm"), InsInForm);
    ini.WriteInteger(kMainOptions, QStringLiteral("IM"), IM);
    ini.WriteInteger(kMainOptions, QStringLiteral("TiToEd"), TiToEd);
    ini.WriteInteger(kMainOptions, QStringLiteral("TiToAb"), TiToAb);
    ini.WriteBool(kMainOptions, QStringLiteral("TiEdEn"), TiEdEn);
    ini.WriteBool(kMainOptions, QStringLiteral("DKUsrFo"), DKUsrFo);
    ini.WriteString(kMainOptions, QStringLiteral("DKfoNm"), DKfoNm);
    ini.WriteInteger(kMainOptions, QStringLiteral("DKfoChS"), DKfoChS);
    ini.WriteInteger(kMainOptions, QStringLiteral("DKfoPi"), DKfoPi);
    ini.WriteInteger(kMainOptions, QStringLiteral("DKfoSi"), DKfoSi);
    ini.WriteBool(kMainOptions, QStringLiteral("DKfoBo"), DKfoBo);
    ini.WriteBool(kMainOptions, QStringLiteral("DKfoIt"), DKfoIt);
    ini.WriteBool(kMainOptions, QStringLiteral("DKfoUn"), DKfoUn);
    ini.WriteBool(kMainOptions, QStringLiteral("DKfoSt"), DKfoSt);
    ini.WriteInteger(kMainOptions, QStringLiteral("DKfoCl"), DKfoCl);
    ini.WriteString(kMainOptions, QStringLiteral("DKEvCislo"), DKEvCislo);
    ini.WriteString(kMainOptions, QStringLiteral("DKJmeno"), DKJmeno);
    ini.WriteString(kMainOptions, QStringLiteral("DKPrijmeni"), DKPrijmeni);
    ini.WriteString(kMainOptions, QStringLiteral("DKTitul"), DKTitul);
    ini.WriteString(kMainOptions, QStringLiteral("DKRC"), DKRC);
    ini.WriteString(kMainOptions, QStringLiteral("DKDIC"), DKDIC);
    ini.WriteString(kMainOptions, QStringLiteral("DKObec"), DKObec);
    ini.WriteString(kMainOptions, QStringLiteral("DKUlice"), DKUlice);
    ini.WriteString(kMainOptions, QStringLiteral("DKCisloPop"), DKCisloPop);
    ini.WriteString(kMainOptions, QStringLiteral("DKPSC"), DKPSC);
    ini.WriteString(kMainOptions, QStringLiteral("DKTelefon"), DKTelefon);
    ini.WriteString(kMainOptions, QStringLiteral("DKFax"), DKFax);
    ini.WriteBool(kMainOptions, QStringLiteral("U2DD"), U2DD);
    ini.WriteBool(kMainOptions, QStringLiteral("TdoPozic"), TdoPozic);
    ini.WriteBool(kMainOptions, QStringLiteral("SL"), SL);
    ini.WriteBool(kMainOptions, QStringLiteral("TI"), TI);
    ini.WriteBool(kMainOptions, QStringLiteral("NP"), NP);
    ini.WriteBool(kMainOptions, QStringLiteral("O0P"), O0P);
    ini.WriteBool(kMainOptions, QStringLiteral("OB"), OB);
    // Belongs to the station like the other two folders and the printer; written to Main, it would
    // not be found by Read.
    ini.WriteString(local, QStringLiteral("DirIE"), DirIE);
    // Stored last, so that a changed V1000 survives the next start.
    ini.WriteBool(kMainOptions, QStringLiteral("V1000"), V1000);
}

}  // namespace pelorn::shell
