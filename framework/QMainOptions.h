#pragma once

#include "framework/QFColors.h"

#include <QString>

namespace pelorn {
class TExIniFile;
}

namespace pelorn::shell {

// The sections and keys of the main window's options in the user INI.
inline constexpr const char* kMainSection = "Main";

inline constexpr TColor clYellowRoot = 0x00FFFFu;  // yellow in the settings files' layout

// The background modes of the main window's client area.
enum class TBackgroundMode { None = 0, Tiled = 1, Centred = 2, Stretched = 3 };

// What the defaults of the options depend on: folders of this installation
// and whether a printer is installed. The main window
// fills it from the running program; tests fill it directly.
struct TMainOptionContext {
    QString StationSection;          // "Main." + the station identifier
    QString DefaultBackupDir;        // DirZaloh
    QString DefaultBackgroundFile;   // BkgFile
    QString DefaultImportExportDir;  // DirIE
    bool PrinterInstalled = false;   // Tiskarna is read only then
};

// The default backup folder of this program version ("ZALOHY/PELORNv" and
// the version's major and minor number without the dot, under the user's
// home folder, the counterpart of the program folder's drive).
QString DefaultBackupDir();
// "Pozadi.bmp" in the program's resource folder.
QString DefaultBackgroundFile();

// The program-wide user options of the main window: every value with its
// default, read from and written to the logged-on user's INI in the fixed
// order of the main window. The store only holds values; what a change sets
// off (colours pushed into windows, confirmations into the data modules,
// settings saved) is the main window's business.
struct TMainOptions {
    // --- section Main -------------------------------------------------------
    int dxWindowBarWidth = 72;
    TColor clRForm = clBtnFace;
    TColor clRGrid = clWindow;
    TColor clRCalc = clNavy;
    TColor clRLkp = clBlue;
    TColor clRSel = clYellowRoot;
    bool Hints = true;
    int Bkg = static_cast<int>(TBackgroundMode::Tiled);
    bool AskDupl = true;
    bool ZipEmail = true;
    bool UkladatPohledy = true;
    bool HlasitVarovani = true;
    bool SpravaKlientu = false;
    bool DetailOnNewRec = false;
    QString ProxyServer;
    QString ProxyPort;
    bool ConfPost = true;
    bool ConfDel = true;
    bool PrintOznFy = true;
    bool PrintDate = true;
    bool InsInForm = true;
    bool SepThousand = true;
    bool ModalPreview = false;
    int IM = 0;
    int TiToEd = 60;
    int TiToAb = 60;
    bool TiEdEn = true;
    bool V1000 = true;

    // --- official forms (section Main) --------------------------------------
    bool DKUsrFo = false;
    QString DKfoNm = QStringLiteral("Arial");
    int DKfoChS = 238;
    int DKfoPi = 1;
    int DKfoSi = 10;
    bool DKfoBo = false;
    bool DKfoIt = false;
    bool DKfoUn = false;
    bool DKfoSt = false;
    int DKfoCl = 0;
    QString DKEvCislo, DKJmeno, DKPrijmeni, DKTitul, DKRC, DKDIC, DKObec, DKUlice, DKCisloPop, DKPSC, DKTelefon, DKFax;
    bool U2DD = true;
    bool TdoPozic = true;
    bool SL = true;
    bool TI = true;
    bool NP = true;
    bool O0P = true;
    bool OB = false;

    // --- section Main.<station> ---------------------------------------------
    QString Tiskarna;  // the printer's name; empty for the system's default
    QString DirZaloh;
    QString BkgFile;
    QString DirIE;

    bool operator==(const TMainOptions& other) const = default;

    // The defaults that depend on the installation.
    void SetDefaults(const TMainOptionContext& context);
    // Reads every option in the main window's order; a missing or empty value
    // gives the default of the context. GenerovatProtokol is read and
    // ignored; Tiskarna is read only with a printer installed.
    void Read(const TExIniFile& ini, const TMainOptionContext& context);
    void ReadOfficialFormSettings(const TExIniFile& ini);
    // Writes every option in the main window's order; Booleans as 1 or 0,
    // GenerovatProtokol always 0.
    void Write(TExIniFile& ini, const TMainOptionContext& context) const;
};

}  // namespace pelorn::shell
