#pragma once

#include <QString>

namespace pelorn::reports {

// What one seeding of the reports root did.
struct TSeedResult {
    int added = 0;     // shipped files that were missing
    int replaced = 0;  // untouched shipped reports and templates brought up to date
    int kept = 0;      // files left as the user has them
};

// Lays the shipped reports (the read-only tree ShippedDir, installed with
// the program) into the reports root ReportsDir, at start and after an
// update:
// - a missing file is added (a description file counts as present when the
//   folder holds one of the same base, kind letter and title under any
//   state or default flags, since those change the name);
// - a description file of state S is replaced by the shipped one under its
//   present name, keeping the print keys [Nastaveni] Kopii,
//   PouzitVychoziTiskarnu and Tiskarna that the user set;
// - a description file of state R, K, X or U is never touched;
// - a template is replaced only when no ".qro" backup lies beside it (the
//   backup is made before the user's first edit);
// - other files (config.ini markers) are only added.
// Raises EInOutError when a file cannot be written.
TSeedResult SeedShippedReports(const QString& shippedDir, const QString& reportsDir);

// The shipped reports of the installation (InstallDir + "Sestavy").
QString ShippedReportsDir();

}  // namespace pelorn::reports
