#pragma once

#include "foundation/FErrors.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace pelorn::db {
class Database;
}
namespace pelorn::exchange {
class TFandCatalog;
class TPelorn5xCatalog;
class TVormCatalog;
}  // namespace pelorn::exchange

// The context of one company's conversion from older data: what the module
// entries read (the catalog, the folders, the options), the two progress
// callbacks, the unit of work the company's fill runs in, the protocol the
// steps write to and the values one step hands to a later one.
namespace pelorn::data {

class TdmAbs;

// A progress callback: the current and total count and a text; the callee
// goes on only while it answers true. A current count of 0 announces the
// total.
using TImportProgressFunc = std::function<bool(int current, int total, const QString& text)>;

// Where the old data come from: the DOS edition of this program (its FAND
// catalog), the other older product, or the 2007 edition of this program
// (its Paradox tables, one folder per company under the installation's
// "DATA").
enum class TConversionSource { PelornDos, Vorm, Pelorn2007 };

// Ends the company's conversion; its unit of work rolls back and the company
// is removed. The failure is already in the run's protocol.
class EConversionFailed : public pelorn::Exception {
public:
    using Exception::Exception;
};

class TConversionRun {
public:
    TConversionSource Source = TConversionSource::PelornDos;
    // The catalog of the old installation (not owned); its version is the
    // DOS edition's version or the other product's year.
    exchange::TFandCatalog* Catalog = nullptr;
    int Version = 0;
    // The DOS edition: the old program folder, the company folder and the
    // company's data folder (the server path's folder when there is one).
    QString Root, CompanyDir, DataDir;
    // The other product: its folder is Root, then its address-data folder
    // and the company key. The 2007 edition: its folder is Root and Key the
    // company's folder under its "DATA".
    QString AddressDir, Key;
    // The folder of the catalog when it is not Root.
    QString CatalogDir;
    // Passed through to the module entries (the wizard gives 1).
    quint8 Flag = 1;
    // Low byte 1: only unpaid receivables and payables and the lists; high
    // byte 1: the slash removed from document numbers.
    int Option = 0;
    // The table progress (a step of a module) and the record progress.
    TImportProgressFunc TableProgress, RecordProgress;
    // The module under way, by its index (G 0, L 1, C 2, M 3, S 4, J 5, K 6)
    // and caption: announced before its entry runs (Done false) and once it
    // has ended (Done true).
    std::function<void(int index, const QString& caption, bool done)> ModuleProgress;
    // The company's shared database whose unit of work holds the whole fill
    // (null outside a company transfer).
    db::Database* Unit = nullptr;

    // The catalog as the kind of its source (null when it is the other).
    exchange::TPelorn5xCatalog* PelornCatalog() const;
    exchange::TVormCatalog* VormCatalog() const;
    QString CatalogFolder() const { return CatalogDir.isEmpty() ? Root : CatalogDir; }
    bool OnlyUnpaid() const { return (Option & 0xFF) == 1; }
    bool RemoveSlash() const { return ((Option >> 8) & 0xFF) == 1; }

    // --- values carried from one step to a later one of the same company ---
    // The company's own partner code ("ZkrFy") and the year of the payroll's
    // period ("MzOb"); cleared when a company starts.
    QString ZkrFy;
    std::optional<int> MzOb;
    // Work that belongs to the company but to another database (the program's
    // rows that name it): done once the company's unit is committed, in
    // order; a failure there is a protocol line. Cleared when a company
    // starts.
    std::vector<std::function<void()>> AfterCommit;

    // Starts a company: clears the carried values, the failure, the stop and
    // the company's protocol lines.
    void StartCompany();

    // --- progress ------------------------------------------------------------------
    // The step under way (named in a failure's protocol lines).
    void SetStep(const QString& step) { m_step = step; }
    const QString& Step() const { return m_step; }
    // The callbacks; without one the answer is true. A false answer marks the
    // run stopped by the user.
    bool Table(int current, int total, const QString& text);
    bool Record(int current, int total, const QString& text);
    bool Stopped() const { return m_stopped; }
    // Marks the run stopped (the user's Storno seen elsewhere).
    void SetStopped() { m_stopped = true; }
    // With a stop, the user's answer that the whole run ends, not only the
    // company under way.
    bool StopAll = false;

    // --- the protocol ----------------------------------------------------------------
    void AddLine(const QString& line) { m_lines << line; }
    void AddLines(const QStringList& lines) { m_lines << lines; }
    const QStringList& Lines() const { return m_lines; }
    // A file the old installation does not have: one line, and the step is
    // skipped.
    void FileSkipped(const QString& file);
    // An error that does not fail the company (a refused record, an
    // information of a step), with the file it concerns.
    void Report(const QString& file, const QString& text);
    // Records the failure (the step, the file and the reason) and raises
    // EConversionFailed.
    [[noreturn]] void Fail(const QString& file, const QString& reason);
    // Records the failure without raising (a failure caught elsewhere).
    void RecordFailure(const QString& file, const QString& reason);
    bool Failed() const { return m_failed; }
    const QString& FailureReason() const { return m_reason; }

private:
    QString m_step, m_reason;
    QStringList m_lines;
    bool m_stopped = false;
    bool m_failed = false;
};

// The run whose company is being filled (null: none). While one is active,
// the readers and drivers of older data report to it instead of showing a
// box, and a failure to open or read a file fails the company.
TConversionRun* ActiveConversionRun();
class TActiveConversionRun {
public:
    explicit TActiveConversionRun(TConversionRun& run);
    ~TActiveConversionRun();
    TActiveConversionRun(const TActiveConversionRun&) = delete;
    TActiveConversionRun& operator=(const TActiveConversionRun&) = delete;

private:
    TConversionRun* m_previous;
};

// An error met while reading an old file: in an active run the company
// fails with it (EConversionFailed is raised), otherwise the error box
// "Chyba při převodu dat z <file>.\n<error>" is shown.
void TransferError(const QString& file, const std::exception& e);
// A file that the old data do not hold (the catalog does not name it, or
// the named file does not exist): in an active run one protocol line and the
// step is skipped; otherwise the error box as above.
void TransferFileMissing(const QString& file, const std::exception& e);

// --- the module entries' steps ------------------------------------------------------
// A module's steps for one source, installed by the conversion library for
// the module folder ("LDATA", "CDATA", ...); the data module's entry runs
// them. A data module itself does not link the steps.
using TConversionEntry = std::function<void(TdmAbs& module, TConversionRun& run)>;
// Installs (an empty entry: removes) the steps; returns those before.
TConversionEntry InstallConversionEntry(const QString& moduleFolder, TConversionSource source, TConversionEntry entry);
TConversionEntry ConversionEntryOf(const QString& moduleFolder, TConversionSource source);

}  // namespace pelorn::data
