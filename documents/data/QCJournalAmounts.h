#pragma once

#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>

// What one journal line contributes to the totals that depend on the
// journal: the opening balances and turnovers of the accounts, the
// money-journal columns, the kinds of entries and the paid amounts of the
// receivable or payable it pays. One pure function answers all of it, so
// the incremental posting and a full recount from the journal rows agree to
// the hundredth.
namespace pelorn::documents {

// The company's settings the contributions depend on.
struct TJournalSettings {
    enum class TBooks { DoubleEntry, SingleEntry, Household };
    TBooks Books = TBooks::DoubleEntry;
    bool PlatDPH = false;
    QString DruhPS;     // the opening-balance kind; empty: none
    QDate SledovaneOd;  // the monitored period; null bounds are open
    QDate SledovaneDo;
    QString Mena;  // the home currency

    bool IsDoubleEntry() const { return Books == TBooks::DoubleEntry; }
    bool IsSingleEntry() const { return Books == TBooks::SingleEntry; }
    // No period set counts as inside; otherwise not before its start and,
    // when it has an end, not after it.
    bool IsInSledovaneObdobi(const QDate& date) const;
};

// The fields of a journal line that its contributions read.
struct TJournalLine {
    QString UcetMD, UcetD, Sloupec, Druh, SmerPlatby, TypDokladuS, DoklSRada, DoklSCislo;
    QDate KdyUcPripad;
    bool Uhrada = false;
    double Celkem = 0.0;
    std::optional<double> DPH;  // empty: the line carries no VAT of its own
};

// The direction and currency of the document a payment line pays.
struct TPaidDocument {
    bool Found = false;
    QString SmerPlatby;
    QString Mena;
};

// Every contribution of one line, in whole hundredths.
struct TJournalLineAmounts {
    std::int64_t CastkaPS = 0;           // opening balance of UcetMD (debit) and UcetD (credit)
    std::int64_t CastkaObrat = 0;        // turnover of both accounts and of the kind
    std::int64_t CastkaVlastniZn = 0;    // paid amount in the home currency (UhrazVlastni)
    std::int64_t CastkaZn = 0;           // paid amount in the paid document's currency (Uhrazeno)
    std::int64_t CastkaMinusDPH = 0;     // turnover of the column Sloupec (books other than double entry)
    std::int64_t CastkaDPH = 0;          // turnover of the VAT column (single-entry books)
    std::optional<std::int64_t> Castka;  // the amount without VAT, when the line carries VAT
    QString SloupecDPH;                  // the VAT column of single-entry books: "18" or "25"
    QString SUMD, SUD;                   // the synthetic parts of the accounts
};

// An amount in whole hundredths, rounded halves away from zero.
std::int64_t Hundredths(double amount);
double FromHundredths(std::int64_t hundredths);

// The contributions of a line (the derived amounts of the journal):
//  - CastkaPS: Celkem for a line of the opening-balance kind or dated
//    before a monitored period that has a start; CastkaObrat: Celkem for a
//    line of another kind dated in the monitored period; a line after the
//    period counts nowhere.
//  - CastkaVlastniZn: Celkem signed +1 when the line's direction is that of
//    the paid document, -1 when it differs; 0 for a line that pays nothing
//    or a paid document that is not found. CastkaZn: the same when the paid
//    document is in the home currency (an empty currency is the home
//    currency), else 0.
//  - Books other than double entry: CastkaMinusDPH = Celkem - DPH (for a
//    credit note "D": -Celkem - DPH) in the monitored period; single-entry
//    books also CastkaDPH = DPH in the period and its column SloupecDPH
//    ("18" for an income that is no credit note and an expense credit
//    note, else "25").
TJournalLineAmounts ComputeJournalLineAmounts(const TJournalLine& line, const TJournalSettings& settings,
                                              const TPaidDocument& paid);

}  // namespace pelorn::documents
