#pragma once

#include "forms-official/data/QDphRadky.h"
#include "forms-official/data/QDphSkupiny.h"
#include "forms-official/data/QDphZaznamy.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace pelorn::db {
class Database;
}
namespace pelorn::dataset {
class TDataSet;
}
namespace pelorn::ledger {
enum class TObdobiDPHResult;
}

// The rules of the VAT return wizard that need no window: its periods, the
// texts of its refusals and questions, and the computation of one period
// (the VAT records, the return's line sums and the record groups' counts).
namespace pelorn::forms_official {

struct TVatPeriod {
    QDate From, To;
    bool operator==(const TVatPeriod&) const = default;
};

// The period the wizard proposes on Today: for a quarterly payer the
// calendar quarter before Today's (the fourth quarter of the year before
// in the first quarter), otherwise the calendar month before Today's.
TVatPeriod GetDefaultVatPeriod(const QDate& today, bool quarterly);

// The VAT period after the processed one ending on To: from the next day to
// the end of its quarter (quarterly payer) or month, but no later than
// ObdobiDPHOd, the start of the company's open VAT period, when that lies
// after the new start.
TVatPeriod GetNextVatPeriod(const QDate& to, bool quarterly, const QDate& obdobiDphOd);

// The error box's text when the VAT period could not be locked:
// "Chyba při zamykání období pro zpracování DPH." and the reason.
QString VatLockErrorText(ledger::TObdobiDPHResult result);

// The question of step 0 when the VAT period is locked already; Info names
// the lock's holder and time.
QString VatLockedQuestionText(const QString& info);
// What a user without the right to change the company's settings is told
// instead: the lock stays and the wizard stays on the period.
QString VatLockedRefusalText(const QString& info);

// The question before a return is made while amounts of the VAT records lie
// on lines the version does not hold (DescribeUnknownLines).
QString UnknownLinesQuestionText(const TReturnLines& lines);

// Why "&Vytvořit" and "&Otevřít" are disabled after a computation that did
// not run to its end.
inline constexpr const char16_t* kVatComputationIncomplete =
    u"Výpočet DPH nebyl dokončen. Přiznání a souhrnné hlášení lze vytvořit až po úplném výpočtu.";

// The messages of the computation page.
inline constexpr const char16_t* kVatGenerationInterrupted =
    u"Generování bylo přerušeno. Vypočtené údaje mohou být nepřesné.";
inline constexpr const char16_t* kVatPreparingRecords = u"Probíhá příprava tabulky záznamní povinnosti.";
inline constexpr const char16_t* kVatSummingRecords = u"Probíhá zpracování vytvořených záznamů. Prosím vyčkejte.";
inline constexpr const char16_t* kVatComputationDone =
    u"Zpracování DPH bylo dokončeno, můžete pokračovat tlačítkem Další.";

// The agenda's caption of a pass code ("PF" "Přijaté faktury", "VF", "PZ",
// "P", "B", "ID"); empty for another code.
QString VatAgendaCaption(const QString& agenda);

// What the window follows while the computation runs; each answers false
// to stop it.
struct TVatComputationObserver {
    // A slice of the generation written: the pass's agenda code, its
    // documents written and its count (position 0: the pass begins).
    std::function<bool(const QString& agenda, std::int64_t position, std::int64_t count)> Generating;
    // The sums and the counting: position of count (the groups + 2).
    std::function<bool(int position, int count)> Summing;
};

struct TVatComputation {
    // Every pass of the generation, the line sums and the counting ran to
    // their end without an error: only then may the return and the EC sales
    // list be made from the records.
    bool Complete = false;
    bool Stopped = false;  // the observer asked to stop
    QString Failure;       // the message of an error that ended it
    TReturnLines Lines;    // the return's lines of the version
    std::unique_ptr<TSkZazPvList> Groups;
    TGroupCount GroupCount;  // the counting's result (a faulty condition)
};

// Computes the period Run.From..Run.To: makes the work table ZazPvDPH anew
// in Work and fills it from Company in slices of SliceDocuments documents,
// sums the records into the lines of Run.Version and counts the records of
// the groups read from Definitions (none when null). A stop or an error
// keeps what was written and leaves Complete false; an error's message is
// in Failure.
TVatComputation ComputeVatPeriod(db::Database& company, db::Database& work, const TVatRecordsRun& run,
                                 dataset::TDataSet* definitions, const TVatComputationObserver& observer = {},
                                 std::int64_t sliceDocuments = 200);

}  // namespace pelorn::forms_official
