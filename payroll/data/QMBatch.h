#pragma once

// The monthly wages handed over in batches: the transfer into the
// receivables and payables (payables to the insurers, the tax office, the
// employees and the creditors, receivables from the employees) and the
// posting into internal documents. Both build their document lines from the
// wages of one period, check every line, group the lines into the batch the
// wizard shows and, on Finish, write one document per batch row, all in one
// unit of work.

#include "documents/data/DataModC.h"
#include "platform/db/TableDef.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace pelorn::db {
class Database;
}  // namespace pelorn::db
namespace pelorn::reports {
class TReportRec;
}

namespace pelorn::payroll {

class TdmM;

// "200811": the year as four digits and the month as two.
QString PayrollPeriodCode(int rok, int mesic);
// The text alone for an empty note, else the text + " (" + the note with
// its ASCII letters in lower case + ")".
QString TextWithParamNote(const QString& text, const QString& note);
// The variable-symbol pattern of a period: upper-cased, then MM, M, YYYY,
// YY, Y, RRRR, RR and R replaced in this order (the month with and without
// its leading zero, the year as four digits or all its digits). Other
// characters stay.
QString ResolveSymbolPattern(int rok, int mesic, const QString& pattern);
bool IsMonthNumber(int mesic);
// "P" for the series of the payroll's receivables (DoklRadaP), "V" for that
// of its payables (DoklRadaZ), empty otherwise or for an empty series.
QString PZDirectionOfSeries(db::Database& company, const QString& series);

// The two ways the wages are handed over.
enum class TBatchKind { TransferPZ, Posting };

// Where the run's work stands: the progress bar of the wizard.
class TBatchProgress {
public:
    virtual ~TBatchProgress() = default;
    virtual void Start(int total) = 0;
    virtual void Step(int position) = 0;
    virtual void Finish() = 0;
};

// What a run is asked to do.
struct TBatchOptions {
    int Rok = 0, Mesic = 0;
    bool Stred = false, Vykony = false, Zakaz = false;  // grouping by centre, activity, contract
    bool SumMzHot = false;                              // the cash wages as one payable (transfer only)
};

// The outcome of stages 1 and 2.
struct TBatchRun {
    bool Built = false;  // false: refused before any line (Refusal says why)
    QStringList Refusal;
    int Warnings = 0, Errors = 0;
    int BatchRows = 0;
};

// An earlier handing over of the same period: its first and last document.
struct TBatchEarlierRun {
    bool Found = false;
    QString First, Last;
};

// The outcome of stage 3.
struct TBatchFinish {
    bool Ok = false;
    int Count = 0;
    int Unposted = 0;  // internal documents the journal refused, stored unposted
    QString First, Last;
    QStringList Documents;  // the designations written, in their order
    QString Message;        // the closing message, or why nothing was written
};

class TPayrollBatch {
public:
    TPayrollBatch(TdmM& payroll, documents::TdmC& documents, db::Database& work, TBatchKind kind);

    // The work tables of the run in the work database, made anew by each run.
    static const QString kErrorTable;  // "MsgDavka"
    static const QString kLineTable;
    static const QString kBatchTable;
    static const QString kErrorReport;  // "Mzdy/ChybyDavka.QR2" under the reports folder

    TBatchKind Kind() const { return m_kind; }
    QString Caption() const;
    int RightsEntity() const;

    // The series test of page 1: empty when the series of the member are in
    // the ledger's list of series, else the member's message.
    QString SeriesSettingsError();
    // The payday test of page 1: empty when the payday is a day of the
    // period's month and of the following one.
    QString PaydayError(int rok, int mesic);

    // Stages 1 and 2: the lines of every wage of the period into the line
    // table, their problems into the error table, grouped into the batch
    // table. Refused (nothing built) without the right to run, or when a
    // series is missing.
    bool Run(const TBatchOptions& options, TBatchRun& result, TBatchProgress* progress = nullptr);

    // An earlier handing over of the period.
    TBatchEarlierRun EarlierRun(int rok, int mesic);
    // Asks whether the period already handed over goes again (No the
    // default); true when there was none or the user said Yes.
    bool ConfirmRepeat(int rok, int mesic);

    // Stage 3: one document per batch row, the period stamped, all in one
    // unit of work; a failure leaves nothing and Result.Message says why.
    // Asks first when the period was handed over already.
    bool Finish(const TBatchOptions& options, TBatchFinish& result);

    // The error report ("Chyby v dávce") over the error table: the shipped
    // template of the reports folder and one query over the table.
    static QString ErrorReportTemplate();
    void PrepareErrorReport(reports::TReportRec& report);

    // Called before each document of Finish is written (its number from 1,
    // and whether it is posted); a test makes a document fail with it.
    static void SetDocumentHook(std::function<void(int document, bool posted)> hook);

    // The chart's answer for an account: its number of analytic accounts,
    // -1 when the chart has no such account (kept for the run).
    int PocetAU(const QString& ucet);

private:
    struct TLine;
    struct TContext;
    void MakeWorkTables();
    void WriteLine(TContext& c, TLine line);
    void AddError(const TLine& line, const QString& kind, const QString& message);
    void RunTransfer(TContext& c, const TBatchOptions& options, TBatchProgress* progress);
    void RunPosting(TContext& c, const TBatchOptions& options, TBatchProgress* progress);
    void Group(const TBatchOptions& options);
    bool WriteTransfer(const TBatchOptions& options, TBatchFinish& result);
    bool WritePosting(const TBatchOptions& options, TBatchFinish& result);
    db::Database& Company();

    TdmM& m_payroll;
    documents::TdmC& m_documents;
    db::Database& m_work;
    TBatchKind m_kind;
    TBatchRun* m_run = nullptr;
    std::vector<db::FieldDef> m_lineColumns;
    QHash<QString, int> m_pocetAU;
    QHash<QString, bool> m_kinds;
    QHash<QString, bool> m_banks;  // the bank codes of the run's lines, known or not
};

}  // namespace pelorn::payroll
