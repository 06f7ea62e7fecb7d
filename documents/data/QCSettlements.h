#pragma once

#include "documents/data/DataModC.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace pelorn::db {
class Database;
}

namespace pelorn::documents {

// A query of a record list: the text names every outside value as a
// :parameter and Params gives the values, so a partner code with an
// apostrophe is only a value.
struct TSettlementQuery {
    QString SqlText;
    QVariantMap Params;
};

// What the settlements ask and show. The receivables and payables window
// answers with its dialogs; the operations know no window. Questions and
// messages go through the message boxes of the foundation.
class TSettlementUi {
public:
    virtual ~TSettlementUi() = default;
    // A series of the agenda chosen from the list "Vyberte dokladovou řadu
    // " + Caption; false when none was chosen.
    virtual bool SelectSeries(const QString& caption, const QString& agenda, QString& rada) = 0;
    // One date (OK only); Value holds the default.
    virtual void AskDate(const QString& title, const QString& prompt, QDate& value) = 0;
    // Two dates (OK and Cancel); false when cancelled.
    virtual bool AskDatePair(const QString& title, const QString& prompt1, const QString& prompt2, QDate& from,
                             QDate& to) = 0;
    // One whole number (OK only); Value holds the default.
    virtual void AskInt(const QString& title, const QString& prompt, int& value) = 0;
    // A row chosen from the query's rows (the button "Vybrat"); Row holds
    // its values in column order. False when cancelled.
    virtual bool SelectRecord(const QString& title, const TSettlementQuery& query, QVariantList& row) = 0;
    // The protocol in the text viewer.
    virtual void ShowProtocol(const QString& title, const QString& text) = 0;
    // The caption of the window while an operation names its documents
    // after it; the operation puts the agenda caption back at its end.
    virtual void SetCaption(const QString& caption) = 0;
    // The progress text of the status bar.
    virtual void ShowStatus(const QString& text) = 0;
};

// A receivable or payable identified by its series and number.
struct TPZKey {
    QString DoklSRada, DoklSCislo;
};

// One payment of a receivable or payable up to a date.
struct TPZPayment {
    QString SmerPlatby, Mena, MenaCizi;
    double Uhrazeno = 0.0, UhrazenoVlastni = 0.0, UhrazenoCizi = 0.0;
    QDate Datum;
};
// The payments of every paid document, keyed by series + TAB + number.
using TPZPayments = std::unordered_map<QString, std::vector<TPZPayment>>;

// The month and year-end settlements of receivables and payables, the
// payment order made from them and the revaluation at a balance-sheet date.
// Each settled record is one unit of work: its internal documents with
// their journal lines, the pairing mark and the adjustment of its paid
// amounts commit together or not at all; a record another station holds is
// named in the protocol with the holder and not counted.
class TPZSettlements {
public:
    TPZSettlements(TdmC& module, TSettlementUi& ui);

    // The day the operations take as today (tests set it).
    QDate Today;

    // The settlement of an advance paid up to 1 May 2004 through the
    // journal, for the record Key; false when nothing was written.
    bool SettleAdvanceWithoutVat(const TPZKey& key);
    // The settlement of an advance with a tax document: the base document,
    // the VAT document and the pairing mark, all or nothing.
    bool SettleAdvanceWithVat(const TPZKey& key);
    // The rounding remainders and the exchange-rate remainders of every
    // record; the number of records settled.
    int SettlePaymentDifferences();
    // The mutual offset of a receivable against a payable of one partner
    // (the marked records, in mark order); the number of records settled.
    int SettleMutualOffset(const std::vector<TPZKey>& marked);
    // The revaluation of the open foreign-currency records at a date; the
    // number of records settled.
    int SettleExchangeDifferences();
    // What the revaluation finds for a record: the open amounts at the
    // date's rate, or the error of the conversion.
    struct TRevaluation {
        TPZKey Key;
        double Rate = 0.0, Revalued = 0.0, OpenHome = 0.0;
        QString Error;
    };
    // The records to revalue at Date (books opened at Start), in the
    // table's order; the candidates and the sums of their payments are read
    // by one statement. Nothing is written.
    std::vector<TRevaluation> ComputeRevaluations(const QDate& start, const QDate& date);
    // Every payment of every receivable and payable dated From to To (both
    // included) from the five payment sources, in one pass per source.
    TPZPayments CollectPaymentsToDate(const QDate& from, const QDate& to);

    // One payment order with an item for each marked record that still has
    // something to pay (the current record alone when none is marked), the
    // ordered amounts booked into the records; one unit of work. The new
    // order's designation, empty when nothing was made.
    QString CreatePaymentOrder(const std::vector<TPZKey>& marked, const TPZKey& current);

    // Recurring copies of the current record of taPZ. CheckRecurringSource
    // refuses (with its message) an unsaved or empty record, a table not
    // limited to one series and a record with errors. CreateRecurringCopies
    // asks once, refuses dates outside the processed or the VAT period,
    // and stores a copy for each date through the table's rules (checks,
    // used number, posting, work row, the series' next number), each copy
    // one unit of work and marked. Step is told after each copy and answers
    // false to stop (Esc). Copies refused by the rules are named in Refused.
    bool CheckRecurringSource();
    int CreateRecurringCopies(const QList<QDate>& dates, const std::function<bool(int done, int total)>& step,
                              QStringList& refused);

    // The queries of the record lists the settlements offer, and the
    // partner's bank accounts (LADRESY, then LADRUCT).
    TSettlementQuery AdvanceJournalLinesQuery(const QString& firma, const QString& advanceAccount);
    TSettlementQuery AdvancePaymentsQuery(const QString& firma, const QString& advanceAccount);
    static TSettlementQuery PartnerAccountsQuery(db::Database& database, const QString& firma);

    // A test hook run inside each record's unit between its documents and
    // the adjustment of the record; throwing fails the record.
    static void SetBeforeAdjustHook(std::function<void()> hook);

    // The protocol of the last run.
    const QStringList& Protocol() const { return m_protocol; }

    // The texts of the operations.
    static QString NoSeriesText();
    static QString LockText();

    // A receivable or payable as the settlements read it.
    struct TRecord {
        QString DoklSRada, DoklSCislo, DokladS, TypDokladu, SmerPlatby, Mena, Firma, ParZnak, UcetMD, UcetD, Stredisko,
            Vykon, Zakazka, Text, BaUcet, KodBanky, SpecSym, VarSym, KonSym;
        double Celkem = 0.0, Uhrazeno = 0.0, Zalohy = 0.0, UhrazenoDrive = 0.0;
        double CelkemVlastni = 0.0, UhrazVlastni = 0.0, ZalohyVlastni = 0.0, UhrazenoDriveVlastni = 0.0;
        double Kurz = 0.0, KurzMn = 0.0, UhrazenoPrevPrik = 0.0;
        bool Stornovano = false, UhrazenoVse = false;
        QDate KdyUcPripad, DatumPoslUhrady;
        QString Designation() const { return DoklSRada + DoklSCislo; }
        // What is still owed (positive) or overpaid (negative).
        double HomeRemainder() const { return CelkemVlastni - UhrazVlastni - ZalohyVlastni - UhrazenoDriveVlastni; }
        double DocumentRemainder() const { return Celkem - Uhrazeno - Zalohy - UhrazenoDrive; }
    };
    static QString OffsetPartiesText();

private:
    enum class TUnitResult { Settled, Locked, DocumentFailed, Failed };
    struct TUnitOutcome {
        TUnitResult Result = TUnitResult::Failed;
        QString Text;           // the lock's holder or the error text
        QStringList Documents;  // the designations made
    };
    using TDocument = TdmC::TInternalDocumentData;
    std::vector<TRecord> ReadRecords(const std::vector<TPZKey>& keys);
    std::vector<TRecord> ReadAllRecords();
    // The records the revaluation at Date may concern, in the table's order:
    // in a currency other than Home, with an accounting date from Start to
    // Date, no advance; each with
    // the sums of its payments from Start to Date in whole hundredths, in
    // the record's own direction (a payment the other way counts negative):
    // in home currency, and in the record's currency.
    struct TCandidate {
        TRecord Record;
        std::int64_t PaidHome = 0, PaidCurrency = 0;
    };
    std::vector<TCandidate> ReadRevaluationCandidates(const QString& home, const QDate& start, const QDate& date);
    std::vector<TRevaluation> ComputeRevaluations(const QDate& start, const QDate& date,
                                                  std::vector<TRecord>* candidates);
    // The documents and the adjustment of one record in one unit of work.
    TUnitOutcome SettleRecord(const TRecord& record, const std::vector<TDocument>& documents, double uhrazeno,
                              double uhrazVlastni, const QString& pairAgenda = {}, const QString& pairDoklad = {},
                              int pairKlic = 0, const QString& pairMark = {});
    QString Caption() const;
    void Finish(const QString& series, int count, const QString& doneQuestion, const QString& noneInfo, bool askAlways);
    void RefreshTables();
    bool SettleAdvance(const TPZKey& key, bool withVat);
    void FillRecordDocument(TDocument& d, const TRecord& r, const QString& series, const QDate& date, double amount,
                            const QString& text);
    // An error text to stand inside a message's sentence: without its own
    // closing full stop.
    static QString ErrorInSentence(const QString& text);
    // The protocol line of a record not settled; true when it was.
    bool AddOutcomeLine(const TRecord& r, const TUnitOutcome& outcome);
    QDate BooksOpeningDate() const;
    static void BeforeAdjust();
    // Adds the amounts to Uhrazeno and UhrazVlastni of the record and sets
    // its payment state, inside the unit under way.
    static void AdjustPaidAmounts(db::Database& database, const TRecord& r, double uhrazeno, double uhrazVlastni);

    TdmC& m_module;
    TSettlementUi& m_ui;
    QStringList m_protocol;
};

}  // namespace pelorn::documents
