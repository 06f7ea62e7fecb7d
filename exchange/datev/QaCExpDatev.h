#pragma once

#include "foundation/FErrors.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace pelorn::dataset {
class TDataSet;
}
namespace pelorn::data {
class TBoFirma;
}
namespace pelorn::ledger {
class TdmL;
}

// The journal export in the DATEV file structure for tax advisers: the
// control file "import.ini", the chart of accounts "KBuctroz.txt", the
// opening balances "EBpocst.txt" and the journal lines "BWucveta.txt", all
// windows-1250 bytes with CR LF line ends, values separated by ";" and
// never quoted. It only reads: nothing in the company's tables changes.
//
// Each file is written under a temporary name in the folder and takes its
// name only when complete, so a failed export leaves every file either
// whole or as it was. A ";" or a line break inside a text value would
// shift the following values of its line: a ";" is written as "," and a
// line break as a blank.
namespace pelorn::exchange::datev {

inline const QString kDatevImportIni = QStringLiteral("import.ini");
inline const QString kDatevAccounts = QStringLiteral("KBuctroz.txt");
inline const QString kDatevOpeningBalances = QStringLiteral("EBpocst.txt");
inline const QString kDatevJournal = QStringLiteral("BWucveta.txt");

// A step of the export failed; the message says why.
class EDatevError : public Exception {
public:
    using Exception::Exception;
};

// The account followed by "000", cut to 6 characters (311 gives 311000,
// 31 gives 31000); blanks around the account are removed first.
QString DatevAccount(const QString& account);
// The amount times 100 in whole hundredths ("123456" for 1234,56); a
// smaller fraction is written with a decimal comma, up to 15 significant
// digits; zero is "0".
QString DatevAmount(double amount);
// A text value with ";" replaced by "," and line breaks by blanks.
QString DatevText(const QString& text);

// What the export reads: the journal as its window has filtered it, the
// chart of accounts and the company's ledger settings of the open company,
// and the company itself.
struct TDatevSources {
    dataset::TDataSet* Journal = nullptr;   // CDENIK; not owned
    dataset::TDataSet* Accounts = nullptr;  // LROZVRH; not owned
    dataset::TDataSet* Settings = nullptr;  // LFIRMA; not owned
    const data::TBoFirma* Firma = nullptr;  // null: no open company
    // The name of an account in the chart, whatever its filter (empty
    // when there is none).
    std::function<QString(const QString& account)> AccountName;
    QString VersionText3;  // major.minor.release of the program
    QDate Today;
    // The warning of an account with a non-digit (through MsgBoxWarning
    // unless set).
    std::function<void(const QString& text)> Warn;
};

// The sources of the open company: the ledger's chart and settings, the
// program's version, today and the message boxes.
TDatevSources DatevSourcesOf(dataset::TDataSet& journal, ledger::TdmL& ledger, const data::TBoFirma* firma);

// The bytes of "import.ini" with Keys (section, key, value) set in their
// order and every other line of Existing kept; Existing is read as UTF-8
// or windows-1250, the result is windows-1250 with CR LF line ends.
QByteArray MergeDatevIniKeys(const QByteArray& existing, const QList<QStringList>& keys);

// "import.ini": the listed keys set, every other key of an existing file
// kept. Raises EDatevError "Firma neni aktivni" without a company.
void WriteDatevImportIni(const QString& folder, const TDatevSources& sources);
void WriteDatevAccounts(const QString& folder, const TDatevSources& sources);
void WriteDatevOpeningBalances(const QString& folder, const TDatevSources& sources);
void WriteDatevJournal(const QString& folder, const TDatevSources& sources);

// The whole export in the order above under the wait cursor; after all four
// files the information "Proveden export účetních dat ve strukturě DATEV do
// adresáře <folder>". A failure goes to the caller, which shows it in
// "Chyba při exportu do formátu DATEV (%s)"; the later steps do not run.
void RunDatevExport(const QString& folder, const TDatevSources& sources);
// The caller's error box text.
QString DatevErrorText(const QString& message);

}  // namespace pelorn::exchange::datev
