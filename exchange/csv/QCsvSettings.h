#pragma once

#include "exchange/csv/QCsvLines.h"

#include <QMap>
#include <QString>

namespace pelorn {
class TExIniFile;
}

// The options the CSV wizards remember per user and table, in a settings
// file of their own beside the user's settings file: its base name
// followed by "ex.ini". A table's section is "CsvEi." + the table's
// component name, shared by import and export, so the format characters
// one wizard stored are the other's defaults; the export's field choice
// has the section + ".Udaje". Keys are named by the wizard controls.
// The master options are read, never written.
namespace pelorn::exchange::csv {

// "/data/Pelornjan.ini" gives "/data/Pelornjanex.ini"; empty for an empty
// name.
QString CsvSettingsFileName(const QString& userIniFileName);
QString CsvSettingsSection(const QString& tableComponentName);
QString CsvFieldsSection(const QString& tableComponentName);

inline const QString kDefaultDelimiterText = QStringLiteral("\"");

struct TCsvImportOptions {
    bool ScopeAll = true;
    bool ScopeFirst = false;
    int ScopeFirstCount = 10;
    bool KeepOld = true;
    bool Overwrite = false;
    bool CreateNew = false;
    QString Separator = QString(kListSeparator);
    QString Delimiter = kDefaultDelimiterText;
    bool WithMaster = false;

    // Reads the section; WithMaster defaults to MasterDefault.
    void Read(const TExIniFile& ini, const QString& section, bool masterDefault);
    void Write(TExIniFile& ini, const QString& section) const;
};

struct TCsvExportOptions {
    QString FileName;
    bool ShowVypoctene = false;
    bool ShowSystemove = false;
    QString Separator = QString(kListSeparator);
    QString Delimiter = kDefaultDelimiterText;
    TCsvCodePage CodePage = TCsvCodePage::Windows1250;
    bool DelimNone = false;
    bool DelimOnText = false;
    bool DelimAll = false;
    bool Oznacene = false;
    bool PodleFiltru = false;
    bool Vsechny = false;
    bool DisconnectMaster = false;

    // Reads the section; FileName defaults to DefaultFileName and the
    // master option to MasterDefault. The radio groups are made
    // consistent: nothing stored gives "nepoužívat" and "Všechny".
    void Read(const TExIniFile& ini, const QString& section, const QString& defaultFileName, bool masterDefault);
    void Write(TExIniFile& ini, const QString& section) const;
    TCsvDelimiterMode DelimiterMode() const;
};

// Whether a field is ticked for export: its key in the field section,
// Default when the section has none.
bool ReadExportFieldChecked(const TExIniFile& ini, const QString& fieldsSection, const QString& fieldName,
                            bool defaultChecked);
void WriteExportFieldChecked(TExIniFile& ini, const QString& fieldsSection, const QString& fieldName, bool checked);

// The two presets of the "Formát" group: the separator box's text each
// sets (the delimiter box gets the double quote).
// "&Excel": ";" when the decimal separator equals the list separator,
// otherwise the list separator; with the program's fixed forms (decimal
// comma, list separator ";") that is ";".
QString ExcelPresetSeparator();
// "O&utlook Express": "," for the mail program of major version 4,
// otherwise the list separator.
QString OutlookPresetSeparator();
// The major version of the default mail program; Linux keeps no such
// registration, so it is never found and the answer is 0.
int MailClientMajorVersion();

}  // namespace pelorn::exchange::csv
