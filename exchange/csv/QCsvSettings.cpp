/*
 * Keeps the choices of the CSV import and export wizards in an INI file, under a section for each
 * table. Read replaces every member, taking a default for a missing key, and then makes sure that
 * each radio group has a button set; Write stores the members under the same keys, apart from the
 * master option. The separator and delimiter are kept as box texts, not as characters, and both
 * structs use the same keys for them, so a key renamed in one place must be renamed in all.
 */
#include "exchange/csv/QCsvSettings.h"

#include "foundation/FExIniFiles.h"
#include "platform/dataset/DisplayFormat.h"

#include <QFileInfo>

namespace pelorn::exchange::csv {

QString CsvSettingsFileName(const QString& userIniFileName)
{
    if (userIniFileName.isEmpty())
        return QString();
    // completeBaseName() drops only the last extension, so "a.b.ini" becomes "a.bex.ini".
    const QFileInfo info(userIniFileName);
    const QString folder = info.path();
    const QString name = info.completeBaseName() + QStringLiteral("ex.ini");
    // QFileInfo gives "." as the path of a bare name. Such a name stays bare, "Pelornjan.ini"
    // giving "Pelornjanex.ini", while a "./" that the caller wrote is kept.
    return folder == QLatin1String(".") && !userIniFileName.startsWith(QLatin1String("./"))
               ? name
               : folder + QLatin1Char('/') + name;
}

QString CsvSettingsSection(const QString& tableComponentName) { return QStringLiteral("CsvEi.") + tableComponentName; }

// The field choice uses field names as keys, so it has a section of its own where they cannot
// collide with option keys such as "cbSeparator". For "taFirma" it is "CsvEi.taFirma.Udaje".
QString CsvFieldsSection(const QString& tableComponentName)
{
    return CsvSettingsSection(tableComponentName) + QStringLiteral(".Udaje");
}

void TCsvImportOptions::Read(const TExIniFile& ini, const QString& section, bool masterDefault)
{
    // A fresh instance supplies the defaults, so they are stated once, in the struct, and earlier
    // values of this object do not leak into the result.
    const TCsvImportOptions defaults;
    ScopeAll = ini.ReadBool(section, QStringLiteral("rbScopeAll"), defaults.ScopeAll);
    ScopeFirst = ini.ReadBool(section, QStringLiteral("rbScopeFirst"), defaults.ScopeFirst);
    ScopeFirstCount = ini.ReadInteger(section, QStringLiteral("seScopeFirst"), defaults.ScopeFirstCount);
    KeepOld = ini.ReadBool(section, QStringLiteral("rbKVKeepOld"), defaults.KeepOld);
    Overwrite = ini.ReadBool(section, QStringLiteral("rbKVOverwrite"), defaults.Overwrite);
    CreateNew = ini.ReadBool(section, QStringLiteral("rbKVCreateNew"), defaults.CreateNew);
    Separator = ini.ReadString(section, QStringLiteral("cbSeparator"), defaults.Separator);
    Delimiter = ini.ReadString(section, QStringLiteral("cbDelimiter"), defaults.Delimiter);
    WithMaster = ini.ReadBool(section, QStringLiteral("ckWithMaster"), masterDefault);
    // Reached when the section stores false for both buttons; a group with no button set would
    // leave the scope undecided. The key-handling group below gets the same repair.
    if (!ScopeAll && !ScopeFirst)
        ScopeAll = true;
    if (!KeepOld && !Overwrite && !CreateNew)
        KeepOld = true;
}

void TCsvImportOptions::Write(TExIniFile& ini, const QString& section) const
{
    ini.WriteBool(section, QStringLiteral("rbScopeAll"), ScopeAll);
    ini.WriteBool(section, QStringLiteral("rbScopeFirst"), ScopeFirst);
    ini.WriteInteger(section, QStringLiteral("seScopeFirst"), ScopeFirstCount);
    ini.WriteBool(section, QStringLiteral("rbKVKeepOld"), KeepOld);
    ini.WriteBool(section, QStringLiteral("rbKVOverwrite"), Overwrite);
    ini.WriteBool(section, QStringLiteral("rbKVCreateNew"), CreateNew);
    ini.WriteString(section, QStringLiteral("cbSeparator"), Separator);
    ini.WriteString(section, QStringLiteral("cbDelimiter"), Delimiter);
}

void TCsvExportOptions::Read(const TExIniFile& ini, const QString& section, const QString& defaultFileName,
                             bool masterDefault)
{
    const TCsvExportOptions defaults;
    FileName = ini.ReadString(section, QStringLiteral("Soubor"), defaultFileName);
    ShowVypoctene = ini.ReadBool(section, QStringLiteral("ckShowVypoctene"), false);
    ShowSystemove = ini.ReadBool(section, QStringLiteral("ckShowSystemove"), false);
    Separator = ini.ReadString(section, QStringLiteral("cbSeparator"), defaults.Separator);
    Delimiter = ini.ReadString(section, QStringLiteral("cbDelimiter"), defaults.Delimiter);
    // Any stored number other than 1 reads as windows-1250, so an unknown value cannot produce an
    // invalid enum.
    CodePage =
        ini.ReadInteger(section, QStringLiteral("cbKodovani"), 0) == 1 ? TCsvCodePage::Utf8 : TCsvCodePage::Windows1250;
    DelimNone = ini.ReadBool(section, QStringLiteral("rbDelimNone"), false);
    DelimOnText = ini.ReadBool(section, QStringLiteral("rbDelimOnText"), false);
    DelimAll = ini.ReadBool(section, QStringLiteral("rbDelimAll"), false);
    Oznacene = ini.ReadBool(section, QStringLiteral("rbOznacene"), false);
    PodleFiltru = ini.ReadBool(section, QStringLiteral("rbPodleFiltru"), false);
    Vsechny = ini.ReadBool(section, QStringLiteral("rbVsechny"), false);
    DisconnectMaster = ini.ReadBool(section, QStringLiteral("ckDisconnectMaster"), masterDefault);
    // Nothing stored leaves all three buttons false, and this picks the mildest mode. The record
    // choice below falls back to Vsechny in the same way.
    if (!DelimOnText && !DelimAll)
        DelimNone = true;
    if (!Oznacene && !PodleFiltru)
        Vsechny = true;
}

void TCsvExportOptions::Write(TExIniFile& ini, const QString& section) const
{
    ini.WriteString(section, QStringLiteral("Soubor"), FileName);
    ini.WriteBool(section, QStringLiteral("ckShowVypoctene"), ShowVypoctene);
    ini.WriteBool(section, QStringLiteral("ckShowSystemove"), ShowSystemove);
    ini.WriteString(section, QStringLiteral("cbSeparator"), Separator);
    ini.WriteString(section, QStringLiteral("cbDelimiter"), Delimiter);
    ini.WriteInteger(section, QStringLiteral("cbKodovani"), CodePage == TCsvCodePage::Utf8 ? 1 : 0);
    ini.WriteBool(section, QStringLiteral("rbDelimNone"), DelimNone);
    ini.WriteBool(section, QStringLiteral("rbDelimOnText"), DelimOnText);
    ini.WriteBool(section, QStringLiteral("rbDelimAll"), DelimAll);
    ini.WriteBool(section, QStringLiteral("rbOznacene"), Oznacene);
    ini.WriteBool(section, QStringLiteral("rbPodleFiltru"), PodleFiltru);
    ini.WriteBool(section, QStringLiteral("rbVsechny"), Vsechny);
}

TCsvDelimiterMode TCsvExportOptions::DelimiterMode() const
{
    // DelimNone wins if several buttons are set. Call Read first: in a fresh struct all three are
    // false, which would end in All.
    if (DelimNone)
        return TCsvDelimiterMode::Needed;
    return DelimOnText ? TCsvDelimiterMode::Text : TCsvDelimiterMode::All;
}

// The field name itself is the key, so fieldsSection must be the one WriteExportFieldChecked was
// given. A field not stored yet takes the caller's default.
bool ReadExportFieldChecked(const TExIniFile& ini, const QString& fieldsSection, const QString& fieldName,
                            bool defaultChecked)
{
    return ini.ReadBool(fieldsSection, fieldName, defaultChecked);
}

void WriteExportFieldChecked(TExIniFile& ini, const QString& fieldsSection, const QString& fieldName, bool checked)
{
    ini.WriteBool(fieldsSection, fieldName, checked);
}

QString ExcelPresetSeparator()
{
    return dataset::CzechFormat::decimalSeparator() == kListSeparator ? QStringLiteral(";") : QString(kListSeparator);
}

QString OutlookPresetSeparator()
{
    // MailClientMajorVersion answers 0, so the comparison fails and the preset is ";"; a 4 would
    // give ",".
    return MailClientMajorVersion() == 4 ? QStringLiteral(",") : QString(kListSeparator);
}

int MailClientMajorVersion() { return 0; }

}  // namespace pelorn::exchange::csv
