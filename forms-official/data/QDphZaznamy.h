#pragma once

#include "forms-official/data/QDphTabulky.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace pelorn::db {
class Database;
}

namespace pelorn::forms_official {

// Asked by the passes with the agenda code, the position and the count of
// the pass; answers false to stop the computation.
using TVatProgress = std::function<bool(const QString& agenda, std::int64_t position, std::int64_t count)>;

struct TVatRecordsRun {
    QDate From, To;
    // GetFormVersion(From): picks the VAT types' line columns.
    QString Version;
    // The company keeps Slovak VAT: documents recorded under an own VAT
    // number count when it begins with "SK" instead of "CZ".
    bool DphSlovensko = false;
    TVatProgress Progress;  // may be empty
};

// Turns the documents of the period that are marked for VAT processing
// into VAT records of the work table (made by CreateVatWorkTable), in eight
// passes over the company's shared part: received invoices "PF", issued
// invoices "VF", receivables and payables "PZ", cash documents "P", the
// items of cash summary documents "P", bank statement items "B", internal
// documents "ID" and the items of internal summary documents "ID".
//
// A document counts when it is marked ZpracovatDPH, its VAT date lies in
// From..To and its own VAT number is empty or of the company's country; its
// VAT type names the return line of each amount for the version. Each
// amount pair (tax-free base; base and VAT at the basic rate; at the
// reduced rate; for versions 13 and 14 again on the second set of lines)
// whose type names a line gives one record, unless both amounts are zero.
// Amounts are written as the documents store them. A document whose VAT
// type is not in the register gives nothing. Invoices give their header's
// own amounts and then every item that is not cancelled and whose own VAT
// date is empty or in the period, each by its own VAT type.
//
// Answers true when every pass ran to its end, false when Progress asked to
// stop: the records written so far stay, the remaining passes are skipped.
// An engine error passes on.
bool GenerateVatRecords(db::Database& company, db::Database& work, const TVatRecordsRun& run);

class TLoadedPass;
class TRecordWriter;

// The same generation in slices, for a caller that runs it step by step
// (the wizard's step runner) without a nested event loop:
//
//   while (g.BeginPass()) {
//       while (g.Position() < g.Count())
//           g.WriteDocuments(500);
//       g.EndPass();
//   }
//
// BeginPass reads the next pass's documents (false after the eighth);
// WriteDocuments writes the records of the next documents in one unit of
// work. A caller that stops keeps what was written.
class TVatRecordsGeneration {
public:
    TVatRecordsGeneration(db::Database& company, db::Database& work, TVatRecordsRun run);
    ~TVatRecordsGeneration();
    TVatRecordsGeneration(const TVatRecordsGeneration&) = delete;
    TVatRecordsGeneration& operator=(const TVatRecordsGeneration&) = delete;

    bool BeginPass();
    void WriteDocuments(std::int64_t count);
    void EndPass();
    bool Finished() const;
    // The pass under way: its agenda code, the documents written and read.
    QString Agenda() const;
    std::int64_t Position() const { return m_position; }
    std::int64_t Count() const;

private:
    static constexpr int kPasses = 8;
    db::Database& m_company;
    db::Database& m_work;
    TVatRecordsRun m_run;
    int m_pass = 0;
    std::int64_t m_position = 0;
    std::unique_ptr<TLoadedPass> m_loaded;
    std::unique_ptr<TRecordWriter> m_writer;
};

// Whether a document recorded under its own VAT number OwnDic counts for a
// company of that country (empty counts; otherwise the first two
// characters, upper-cased, are "CZ", or "SK" with DphSlovensko).
bool AcceptsOwnDic(const QString& ownDic, bool dphSlovensko);

}  // namespace pelorn::forms_official
