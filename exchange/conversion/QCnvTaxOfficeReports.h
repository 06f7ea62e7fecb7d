#pragma once

#include <QString>
#include <QStringList>

// The tax-office reports of the 2007 edition: the folder trees
// "Sestavy/DanovaKancelar" and "Sestavy/JazykoveVerze" of the old
// installation taken into the program's reports folder after the loop over
// its companies.
namespace pelorn::exchange::conversion {

// The template whose presence in "DanovaKancelar/Predlohy" of the reports
// folder says that the tax-office reports are installed.
inline constexpr char16_t kTaxOfficeMarkerTemplate[] = u"K99VZP4.QR2";

// When the reports folder ReportsDir (the program's writable "Sestavy")
// has no "DanovaKancelar/Predlohy/K99VZP4.QR2", copies the two trees of
// OldRoot's "Sestavy" into it. Names are found without regard to case on
// both sides: a folder the program already has under another case takes
// the old folder's files. Nothing that exists is overwritten (a file of the
// same name under any case is left as it is). Every entry must be one safe
// name (no separator of either system, no "." or ".."); a link is followed
// only to a file inside the old tree, never to a folder, and the program's
// side is never written through a link. A template (".QR2") that the
// report engine cannot open is copied and listed with the reason. Answers
// the protocol lines (empty when the templates are installed already or
// the old installation has neither tree).
QStringList InstallTaxOfficeReports(const QString& oldRoot, const QString& reportsDir);

}  // namespace pelorn::exchange::conversion
