#pragma once

#include "documents/bankfiles/HBStatementRows.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace pelorn::documents {
class TdmC;
}

// The import of home-banking statement files into the bank statements of
// a series: the settings of the series' own account, each file read by its
// format's reader, checked and written through the statement and item
// rules of the accounting documents data module, one unit of work per
// file, and the file moved after the commit. Everything the user is asked
// or told goes through THBImportUi, so the import runs without a display.
namespace pelorn::documents::homebanking {

// The home-banking settings of a series (its row of LFIRMAUC). With
// PouzivaHB off the format, the move flag and the move folder are empty.
struct THBSeriesSettings {
    QString Series;
    QString Account;          // BaUcet as stored
    QString BankCode;         // KodBanky of the own account
    QString Format;           // FormatHB
    QString StatementFolder;  // CestaKVypisu, "/" for "\"
    bool Move = false;        // PresunoutVypisPoZprac
    QString MoveFolder;       // CestaProPresunVypisu, "/" for "\"
};

// What the import asks of its user and tells them.
class THBImportUi {
public:
    virtual ~THBImportUi() = default;
    // The files to import, several allowed; empty when the user cancelled.
    virtual QStringList ChooseFiles(const QString& folder, const QString& filter) = 0;
    // A file that seems imported before: true imports it again.
    virtual bool ConfirmReimport(const QString& text) = 0;
    // A file whose statements' own figures (balances, turnovers) do not
    // agree with their items, each named with both figures: true imports
    // it as it is. The default answer is not to import it.
    virtual bool ConfirmUnreconciled(const QString& text);
    virtual void Error(const QString& text) = 0;
    virtual void Info(const QString& text) = 0;
    // The status of the file under way (empty: done).
    virtual void Status(const QString&) {}
};

// The whole import of a series' statement files (the window's
// "&Homebanking"). Series: the series chosen in the window's tree (empty
// for the root "Vše"); ImportDir: the window's last import folder, set to
// the folder of the first chosen file. Today: the date the import takes as
// today (the statement date checks do not depend on it).
class THBImport {
public:
    THBImport(TdmC& module, THBImportUi& ui);

    // ImportHB: refusals before the dialog, the dialog, each file, the summary.
    void ImportHB(const QString& series, QString& importDir);

    // The series' settings; false when the series has no account with a
    // known format.
    bool GetRadaHBSettings(const QString& series, THBSeriesSettings& settings);
    // One file: read, checked, written and moved; true when its statements
    // were written. Message: the reason of a failure, or what the summary
    // shows of a written file (several lines possible).
    bool ImportHBFile(const QString& path, const THBSeriesSettings& settings, QString& message);
    // The file's bytes read, checked and written (no move).
    bool ProcessHBFile(const QByteArray& bytes, const QString& fileName, const THBSeriesSettings& settings,
                       QString& message);
    // The statement date against the processed period.
    bool CheckHBStatementDate(const QDate& date, QString& message);
    // The currency the file names for the items of the series' account:
    // one the currency register holds, and the series' own currency.
    bool CheckHBCurrencies(const bankfiles::THBParseResult& parsed, const THBSeriesSettings& settings,
                           QString& message);
    // The statements of the series' account whose figures do not agree
    // with their items shown to the user, who decides; false (with the
    // reason in Message) when the file is not to be imported.
    bool ConfirmHBDiscrepancies(const bankfiles::THBParseResult& parsed, const QString& fileName,
                                const THBSeriesSettings& settings, QString& message);
    // The rows written as statements of the series in one unit of work.
    bool WriteHBToStatements(const bankfiles::THBParseResult& parsed, const QString& fileName,
                             const THBSeriesSettings& settings, QString& message);

    // Files chosen and files processed by the last ImportHB.
    int Selected() const { return m_selected; }
    int Processed() const { return m_processed; }
    // Statements of the last written file stored in the statements' batch
    // form (the others went through the statement's rules).
    int BatchedStatements() const { return m_batchedStatements; }

    // A test hook: runs before each item of a file is stored (its 1-based
    // number in the file); whatever it raises fails the file.
    static void SetBeforeItemHook(std::function<void(int item)> hook);

private:
    // A statement of the file that the series already holds (same date,
    // same items by amount, direction and variable symbol): its
    // designation, or empty.
    QString FindImportedStatement(const std::vector<bankfiles::THBRow>& rows, size_t header, const QString& series);
    bool MoveImportedFile(const QString& path, const QString& folder, QString& message);

    TdmC& m_module;
    THBImportUi& m_ui;
    int m_selected = 0;
    int m_processed = 0;
    int m_batchedStatements = 0;
};

// A folder written by older data ("\" separators, any case) found on the
// disk; empty when it does not exist.
QString FindSettingsFolder(const QString& stored);

}  // namespace pelorn::documents::homebanking
