#pragma once

#include <QString>
#include <QStringList>

// Program and company folders: every folder and fixed file name the program
// uses is derived here from two roots.
//
// The program folder is the one writable data root of the installation: the
// first command-line argument when one is given, otherwise the folder
// "Pelorn" in the user's data folder ($XDG_DATA_HOME). The shared data folder
// is NetFileDir of the parameters object (its default is the program folder).
// The program's read-only resources (help, utilities, the resource files and
// the data images new data are copied from) lie in the installation folder
// beside the executable and are never written.
//
// Every folder has one spelling (the one below); names the user types or
// older settings bring are matched without case by db::findPathIgnoringCase.
// All routines return paths without a trailing "/" unless they say otherwise.
namespace pelorn::data {

// Canonical names of the layout.
inline constexpr const char* kProgramDataFolder = "DATAPRG";
inline constexpr const char* kCompaniesFolder = "DATA";
inline constexpr const char* kWorkFolder = "WORK";

// Sets the program folder from the program's arguments (arguments[0] is the
// program itself, as QCoreApplication::arguments() gives them): the first
// argument after it when there is one, otherwise the user's data folder plus
// "Pelorn". Called once at start, before anything reads a folder.
void InitProgramDir(const QStringList& arguments);
// Sets the program folder directly (start-up code and tests).
void SetProgramDir(const QString& dir);
// Sets the installation folder of the read-only resources (by default the
// folder of the executable).
void SetInstallDir(const QString& dir);

// Roots.
QString ProgramDir();
QString InstallDir();
QString SharedDataDir();

// Program-folder routines.
QString ProgramDataDir();         // ProgramDir + "DATAPRG"
QString SharedProgramDataDir();   // SharedDataDir + "DATAPRG"
QString LocalCompaniesDir();      // ProgramDir + "DATA"
QString SharedCompaniesDir();     // SharedDataDir + "DATA"
QString LocalDataSubdir(const QString& name);
QString WorkRootDir();            // ProgramDataDir + "WORK"
QString CurrentWorkDir();         // the running instance's work folder (parameters object)
QString ReportsDir();             // ProgramDir + "Sestavy"
QString TaxOfficeReportsDir();    // ReportsDir + "DanovaKancelar"
QString TaxOfficeTemplatesDir();  // TaxOfficeReportsDir + "Predlohy"
QString SestavyIniFileName();     // CurrentWorkDir + "Sestavy.ini"
QString ViewsDir();               // ProgramDataDir + "POHLEDY"
QString UserViewsDir();           // ViewsDir + "UZIVATELSKE"
QString HistoryViewsDir();        // ViewsDir + "HISTORIE"
QString SystemViewsDir();         // ViewsDir + "SYSTEMOVE"
QString LastViewsDir();           // ViewsDir + "POSLEDNI"
// The templates folder of the open company (set by the company layer), or
// SharedProgramDataDir + "Vzory" when no company is open.
QString TemplatesDir();
void SetOpenFirmaTemplatesDir(const QString& dir);  // empty: no company open
// The backup folder of this program version: the user's home folder +
// "ZALOHY" + "PELORNv" and major and minor version without the dot.
QString VersionBackupDir();

// Read-only resources of the installation.
QString UtilsDir();               // InstallDir + "UTILS"
QString HelpDir();                // InstallDir + "HELP"
QString LightHelpFileName();      // HelpDir + "ruzovoduv.chm"
QString InstructionsHelpFileName();  // HelpDir + "Pokyny.chm"
QString RepairProgramFileName();  // InstallDir + "Radadar"
QString ResourceDir();            // InstallDir + "DATAPRG/RESOURCE"
QString ProgramResourceDir();     // the same folder
QString MapResourceDir();         // ResourceDir + "MAPA"
QString OrderTemplateFileName();  // ResourceDir + "Objednavka.rtf"
QString SupplierFileName();       // ResourceDir + "Dodavatel.txt"
QString EmailTemplateFileName();  // ResourceDir + "EmailSablona.txt"
QString XmlSchemaFileName();      // ProgramResourceDir + "XMLDocumentSchema.xsd"

// Data images (read-only) from which new company data and fresh program
// tables are copied.
QString ImagesDir();              // InstallDir + "DATAPRG/OBRAZY"
QString GDataImageDir();          // ImagesDir + "GDATA"
QString AccountingImageName();    // "UC"
QString AccountingImageDir();     // ImagesDir + "UC"
QString ExamplesImageDir();       // AccountingImageDir + "PRIKLADY"
QString ExampleFirmaImageDir(const QString& kind);
QString NewFirmaImageRootDir();   // AccountingImageDir + "NOVA"
QString NewFirmaCommonImageDir(); // NewFirmaImageRootDir + "SPOLECNE"
QString NewFirmaImageDir(const QString& kind);
QString NewFirmaYearImageDir(const QString& kind, int year);
// The folder names by kind of bookkeeping (the kind compared as the whole
// text, with case): "J" JU/SPOLECNE, "C" JUNev, "P" PU, "N" PUNev, "R" and "V"
// PURozPri, anything else DU.
QString ExampleFolderOfKind(const QString& kind);
QString NewFirmaFolderOfKind(const QString& kind);

// Work log: a plain text file in the work folder that conversions and
// maintenance steps append to.
void SetWorkLogFile(const QString& name);
void ClearWorkLogFile();
QString WorkLogFileName();
// Appends the text and a line end to the log when one is set; otherwise
// nothing. False when the log is set but cannot be written.
bool WriteWorkLogLine(const QString& text);

// A company folder name ("Adresar") is one non-empty path component: no
// separator, not "." or "..", no forbidden character. Names that are not can
// never reach a path the program builds or deletes.
bool IsValidFirmaFolderName(const QString& name);

}  // namespace pelorn::data
