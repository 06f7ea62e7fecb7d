#pragma once

#include "data/DAbsS.h"
#include "data/QAccessEntities.h"
#include "documents/data/QCJournalAmounts.h"
#include "documents/data/QCMaintRecount.h"
#include "documents/data/QCRefusals.h"
#include "documents/data/QCTurnovers.h"
#include "foundation/FDBTable.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TDataSource.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace pelorn::db {
class Transaction;
class ExclusiveUse;
class RecordLocks;
}  // namespace pelorn::db
namespace pelorn::admin {
class TUdrzbaItem;
}
namespace pelorn::data {
class TNotifyEvents;
struct TCheckList;
}  // namespace pelorn::data

namespace pelorn::documents {

// One document (or one item of it) to be written into the journal, or the
// line to be removed: the identification it was posted under before, the
// new identification, the document's data, amounts, accounts and VAT, and
// how to write it.
struct TJournalPosting {
    // Identification of the lines to remove (as last posted).
    QString OldDoklRada, OldDoklCislo;
    int OldKlic = 0;
    // Identification of the new lines.
    QString DoklRada, DoklCislo;
    int Klic = 0;
    // Document data copied into every line.
    QDate KdyUcPripad;
    QString Agenda, Doklad, DokladS, TypDokladuS, DoklSRada, DoklSCislo, VarSym, ParZnak, Text, Druh, SmerPlatby, Firma,
        Stredisko, Vykon, Zakazka, Poznamka;
    // Amounts: the total including VAT and the VAT at each rate it holds.
    double Celkem = 0.0;
    bool WithVatLines = false;
    QString UcetMD, UcetD, TypDPH;
    double DPHz = 0.0, DPHs = 0.0;
    // The single-entry line: its column and the VAT it holds.
    QString Sloupec;
    double DPH = 0.0;
    // The caller owns the unit of work (maintenance re-posting, stock
    // posting): no refusal, a failure goes to the caller.
    bool BatchMode = false;
    // True: remove every line of the old identification, split lines
    // included; false: only the line Poradi.
    bool DeleteAllLines = true;
    int Poradi = 0;       // the base line; VAT lines take Poradi + 1 and + 2
    bool Uhrada = false;  // the lines pay DoklSRada, DoklSCislo
    // The record's key was just handed out by its generator: no line can
    // carry it, so there are no earlier lines to look for or remove.
    bool KeyIsNew = false;
};

// What a writing operation of the posting core answers.
enum class TPostResult {
    Written,  // the journal and every total it moves are stored
    Refused,  // the journal holds an unsaved record; nothing written
    // The writing failed and the user chose to store the document anyway
    // (kDecisionStoreUnposted, offered only inside a TStoreUnpostedOffer):
    // nothing written, the caller stores its record unposted.
    Unposted
};
// Writing that fails (an account not in the chart, a row another station
// holds, an engine error) writes nothing and raises the refusal
// data::kRefusalRelatedNotUpdated "Nelze aktualizovat údaje v tabulce
// <table>. <reason>" (or the holder's RecordLocked): the source record is
// not stored without the lines it should have.

// The amounts of a receivable or payable its payment-state text reads.
struct TPZState {
    QString TypDokladu, Mena;
    bool Stornovano = false, UhrazenoVse = false;
    double Celkem = 0.0, Uhrazeno = 0.0, Zalohy = 0.0, UhrazenoDrive = 0.0;
    double CelkemVlastni = 0.0, UhrazVlastni = 0.0, ZalohyVlastni = 0.0, UhrazenoDriveVlastni = 0.0;
    QDate DatumSpl;
};
// The payment-state text of a receivable or payable ("Bez úhrad", "Částečně
// uhrazeno, zbývá 600,00 CZK", ...), Mena is its currency and HomeCurrency the
// company's; Today decides whether it is overdue.
QString PaymentStateText(const TPZState& pz, const QString& homeCurrency, const QDate& today);

// The accounting documents data module of the open company: cash
// documents and their items, bank statements and their items, internal
// documents and their items, payment orders, receivables and payables with
// their work table, closing operations, opening subledger balances and the
// journal, on the company's shared engine database. Every module writes its
// journal lines through its posting core.
//
// With no company open every table is closed; the core writes nothing and
// the checks find nothing.
// The part of another module in the year-end closing (the warehouse's
// closing of its stock at the closing date): Run works inside the closing's
// unit of work after the routines of the ledger and the documents, and its
// false (with the reason) rolls the whole closing back; Refresh runs after
// the unit, whether it committed or not, so that the module's datasets show
// what is stored.
struct TYearEndModule {
    std::function<bool(const QDate& d, QString& errorText)> Run;
    std::function<void()> Refresh;
    // The caption of the part's step in the closing's progress.
    QString Caption;
};
// The step of the year-end closing about to run: its caption, its number
// (from 1) and the number of the closing's steps.
using TYearEndProgress = std::function<void(const QString& caption, int step, int count)>;

class TCCashBook;
class TCInternalDocs;
class TCPayOrders;

class TdmC : public data::TdmAbsS {
    // The agendas with rules and save state of their own (TCAgendaRules);
    // made before the tables' rules are attached, gone after the tables.
    friend class TCCashBook;
    friend class TCInternalDocs;
    friend class TCPayOrders;
    std::unique_ptr<TCCashBook> m_cashBook;
    std::unique_ptr<TCInternalDocs> m_internalDocs;
    std::unique_ptr<TCPayOrders> m_payOrders;

public:
    TdmC();
    ~TdmC() override;

    QString ClassName() const override { return QStringLiteral("TdmC"); }
    QString DatabaseNameS() const override { return QStringLiteral("PelornCS"); }
    QString ModuleFolder() const override { return QStringLiteral("CDATA"); }
    void OpenTables() override;
    void CloseData() override;
    void HookTables() override;

    bool IsFirmaOpen() const;

    // --- the module's flags ----------------------------------------------------------
    // Field rules show messages and ask questions only while these are set;
    // batch fills clear them through a TQuietScope.
    bool Interactive = true;
    bool AskOnFieldChange = true;
    bool PaidDocChosenByVarSym = false;
    bool TakeAllPaidDocValues = false;
    // While set, a stored or deleted statement item leaves its statement's
    // totals and the payment dates of the documents it pays alone, and the
    // statement stays locked for its items; the caller recounts each
    // statement once (RecalcBankaFromItems, which also refreshes those
    // payment dates) before it leaves it, inside the same unit of work.
    bool DeferBankRecount = false;
    // While set as well, the statement's recount leaves those payment dates
    // to RefreshDeferredPaidDates: an import of many statements refreshes
    // each paid document once, at the end of its unit of work, instead of
    // reading the paying tables again for every statement.
    bool DeferPaidDatesRefresh = false;
    // The payment dates and state of the documents the deferred items paid,
    // refreshed now (inside the caller's unit of work).
    void RefreshDeferredPaidDates();
    // Clears Interactive and AskOnFieldChange for its lifetime and puts the
    // previous values back, also when the work ends by an exception.
    class TQuietScope {
    public:
        explicit TQuietScope(TdmC& module);
        TQuietScope(const TQuietScope&) = delete;
        TQuietScope& operator=(const TQuietScope&) = delete;
        ~TQuietScope();

    private:
        TdmC& m_module;
        bool m_interactive, m_ask;
    };
    // The journal rules of hand changes apply (off while the core writes).
    bool DenikUserEdit() const { return m_denikUserEdit; }
    // While on, payment lines move no paid document (posting of the
    // receivables and payables themselves, year-end routines).
    bool SkipPaidDocuments() const { return m_skipPaidDocuments; }
    // While alive, a posting whose writing fails inside a save offers to
    // store the save's record unposted (TPostResult::Unposted) instead of
    // refusing it: the postings of the module's own paying documents.
    class TStoreUnpostedOffer {
    public:
        explicit TStoreUnpostedOffer(TdmC& module)
            : m_module(module), m_previous(std::exchange(module.m_offerStoreUnposted, true))
        {
        }
        TStoreUnpostedOffer(const TStoreUnpostedOffer&) = delete;
        TStoreUnpostedOffer& operator=(const TStoreUnpostedOffer&) = delete;
        ~TStoreUnpostedOffer() { m_module.m_offerStoreUnposted = m_previous; }

    private:
        TdmC& m_module;
        bool m_previous;
    };
    class TSkipPaidScope {
    public:
        explicit TSkipPaidScope(TdmC& module);
        TSkipPaidScope(const TSkipPaidScope&) = delete;
        TSkipPaidScope& operator=(const TSkipPaidScope&) = delete;
        ~TSkipPaidScope();

    private:
        TdmC& m_module;
        bool m_previous;
    };

    // --- settings the journal depends on ---------------------------------------------
    TJournalSettings JournalSettings() const;
    // The direction and currency of a receivable or payable: from its row
    // of CPZZ, else from CPZ; false (both empty) when neither has it.
    bool GetPZDirectionAndCurrency(const QString& doklSRada, const QString& doklSCislo, QString& smerPlatby,
                                   QString& mena);
    // The contributions of a stored or buffered journal line.
    TJournalLineAmounts ComputeJournalLineAmounts(const TJournalLine& line);

    // --- the posting core -------------------------------------------------------------
    // Removes the document's earlier lines and writes the base line and, for
    // a VAT payer with WithVatLines, its VAT lines; every turnover moves in
    // the same unit of work (the save under way, or one of the core's own).
    TPostResult PostDocumentToJournal(const TJournalPosting& posting);
    // Posts many documents one after the other as PostDocumentToJournal
    // does, with the same lines and turnovers. Inside a journal unit
    // (TJournalUnit) the earlier lines of a group of documents are read
    // before the group's rows are written, a hundred documents a statement
    // (on a server the group waits once for the rows on their way, not once
    // a document); a document whose earlier lines an earlier document of its
    // group writes or removes starts a new group. Without a unit each
    // document is posted alone.
    // Answers Written when every document was, else the first other answer
    // (the documents after it are not posted).
    TPostResult PostDocumentsToJournal(const std::vector<TJournalPosting>& postings);
    // Writes or replaces the one line 0 of a single-entry document (column
    // and VAT carried on the line), removing its split lines.
    TPostResult PostSingleLineToJournal(const TJournalPosting& posting);
    // Removes all lines of (DoklRada, DoklCislo, Klic) or the line Poradi.
    TPostResult UnpostDocumentFromJournal(const QString& doklRada, const QString& doklCislo, int klic,
                                          bool deleteAllLines, int poradi);
    // Why the last posting or unposting answered Refused (no company's
    // documents open, or the journal holding an unsaved record); empty
    // after any other answer.
    const QString& LastPostRefusal() const { return m_postRefusal; }
    // A unit of work of many postings (re-posting, a bulk import): the
    // postings inside it write their rows at once and collect their
    // turnovers, which Commit writes once per touched row before the
    // commit. A failure reaches the caller; nothing is kept unless Commit
    // ran.
    class TInternalDocumentBulk;
    class TJournalUnit {
    public:
        explicit TJournalUnit(TdmC& module);
        TJournalUnit(const TJournalUnit&) = delete;
        TJournalUnit& operator=(const TJournalUnit&) = delete;
        ~TJournalUnit();
        void Commit();

    private:
        TdmC& m_module;
        std::unique_ptr<db::Transaction> m_tx;
        TJournalTurnovers m_turnovers;
        // The accounts of every VAT type the unit's postings looked up
        // (UcetDPHz, UcetDPHs, UcetProtiDPHz, UcetProtiDPHs, Plneni): the
        // register does not change while the unit runs.
        QHash<QString, QStringList> m_vatTypes;
        // The journal table's stored name, found once per unit (on a server
        // every look-up is a round trip that also flushes queued rows).
        QString m_journalTable;
        QString m_journalInsert;  // the text of the insert of a journal row
        // The journal rows the unit has written, and the count at which the
        // journal's statistics are next renewed (a server never analyses a
        // table that grows inside an open unit; its look-ups would read the
        // whole series of every document).
        int m_journalRows = 0;
        int m_nextStatistics = 1000;
        // The change stamp of the unit's rows, taken again once a second (the
        // local time costs a look at the time zone file each time).
        QDateTime m_stamp;
        QElapsedTimer m_stampAge;
        // The record locks of the paid documents a bank items batch moved
        // that no station held when it moved them: taken together (and
        // given back) before the unit commits, so that a station that
        // took one meanwhile refuses the unit.
        db::RecordLocks* m_paidLocks = nullptr;
        QString m_paidLocksTable;
        QStringList m_paidLocksPending;
        friend class TdmC;
        friend class TInternalDocumentBulk;
    };
    // A test hook: runs between the journal rows and the turnover writes of
    // each unit of the core.
    static void SetBetweenJournalAndTurnoversHook(std::function<void()> hook);

    // --- the journal rules (DataModCJournal.cpp) ---------------------------------------
    // Attaches the rules of hand changes to a table over the journal: the
    // module's taDenik, and the posting page of a document window.
    void AttachJournalRules(TFTable& journal);
    bool CheckDenikErrors(data::TCheckList& errors, dataset::TField* field);
    bool CheckDenikWarnings(data::TCheckList& warnings, dataset::TField* field);
    // The same checks of the current row of Record, a dataset with the
    // fields of CDENIK that the caller owns (a check run over its own
    // cursor leaves taDenik where the window has it).
    bool CheckDenikErrors(data::TCheckList& errors, dataset::TDataSet& record, dataset::TField* field);
    bool CheckDenikWarnings(data::TCheckList& warnings, dataset::TDataSet& record, dataset::TField* field);
    // Clears the program's check lists and runs the checks of the whole
    // current row of Journal into them; true when any found something.
    bool RunDenikChecks(dataset::TDataSet& journal);
    // The default the journal window offers for a field.
    QVariant GetJournalFieldDefault(const QString& fieldName);
    // Inserts a split row with the journal rules off for the insert itself;
    // the window fills it from the current line.
    void InsertJournalSplitRow();
    // The next free line number of (DoklRada, DoklCislo, Klic).
    int NextJournalPoradi(const QString& doklRada, const QString& doklCislo, int klic);
    // Locks the source document of a journal line for the unit under way
    // (another station holding it refuses, data::kRefusalRelatedNotUpdated),
    // marks it posted ("R" or "N") and releases it. A mark that cannot be
    // written leaves the journal change stored and warns once the save has
    // committed (false).
    void LockSourceDocument(const QString& agenda, const QString& doklRada, int klic, const QString& doklCislo);
    bool MarkSourceDocumentPosted(const QString& uctovano, const QString& agenda);
    void ReleaseSourceDocument();
    // The balance of an account up to a date: its opening balance (PSMD -
    // PSD) plus the journal lines up to the date that the opening balance
    // does not hold already, debit minus credit.
    double AccountBalanceToDate(const QString& ucet, const QDate& date);

    // A hand change of a journal line of cash ("P"), bank ("B") or internal
    // documents ("ID") while that agenda's table holds a record being
    // edited (the cash documents, the bank items, the internal documents):
    // code "SourceDocumentBusy", "Nelze aktualizovat záznam v prvotní
    // evidenci. V agendě … je rozpracovaný a neuložený záznam. …". No
    // refusal while the core writes or for any other agenda.
    dataset::TRefusal SourceDocumentBusyRefusal(const QString& agenda) const;
    // Hooks the journal window installs: the split command and the focus of
    // its designation editor.
    struct TJournalWindowHooks {
        std::function<void()> SplitJournalLine;
        std::function<void()> FocusDesignation;
    };
    static void SetJournalWindowHooks(TJournalWindowHooks hooks);
    // Opens an invoice window on the invoice ("PF", "VF"); set by the
    // invoice windows. Without it the receivables rules do not offer it.
    using TShowInvoiceHook = std::function<bool(const QString& agenda, const QString& dokladS)>;
    static void SetShowSInvoiceByDokladHook(TShowInvoiceHook hook);

    // --- receivables and payables (DataModCPZ.cpp) --------------------------------------
    bool UpdatePZZRecord(const QString& doklSRada, const QString& doklSCislo, const QString& smerPlatby,
                         const QString& mena);
    bool DeletePZZRecord(const QString& doklSRada, const QString& doklSCislo);
    // The number of receivables and payables with the variable symbol, and
    // their designation when there is exactly one.
    int CountPZByVarSym(const QString& varSym, QString& dokladS);
    // A receivable's or payable's row as the paying records' rules read it:
    // the values they take over, its amounts (a null counts 0) and its VAT.
    struct TPaidRow {
        bool Found = false;
        QString DoklSRada, DoklSCislo, TypDokladu, SmerPlatby, Mena, Druh, ParZnak, Text, Firma, Stredisko, Vykon,
            Zakazka, UcetMD, UcetD, DokladS, Agenda, TypDPH;
        bool Stornovano = false;
        double Celkem = 0.0, Uhrazeno = 0.0, Zalohy = 0.0, UhrazenoDrive = 0.0, CelkemVlastni = 0.0, UhrazVlastni = 0.0,
               ZalohyVlastni = 0.0, UhrazenoDriveVlastni = 0.0, BezDane = 0.0, ZaklDPHz = 0.0, DPHz = 0.0,
               ZaklDPHs = 0.0, DPHs = 0.0;
        QDate DatumDPH;  // invalid when the row has none
        // The row's CPZZ direction and currency, read with it where the
        // row names its series (PzzKnown); PzzFound false when it has none.
        bool PzzKnown = false, PzzFound = false;
        QString PzzSmerPlatby, PzzMena;
    };
    // The row of the receivable or payable (Found false when there is
    // none). While a bank items batch fills an item, the row its variable
    // symbol found is read once for the item's fill and store.
    TPaidRow PaidRow(const QString& doklSRada, const QString& doklSCislo);
    // The payment-state text of the current record of taPZ.
    QString PZPaymentStateText();
    // The series chosen in the receivables window (the series taPZ is
    // linked to); empty without one.
    QString ChosenPZSeries();
    // The posting decision of the current record: its lines written,
    // replaced or removed by its mode. A record posted before the data
    // closing ("M") keeps its lines, with a warning once the save is done.
    // A refusal of the journal raises TRefusal "PostingFailed" (BatchMode:
    // false is answered instead).
    bool PostPZToJournal(bool batchMode);
    // The default the receivables window offers for a field of the current
    // record (without an open company, or when no rule gives one, the
    // field's value); in double-entry books the accounts of the series and
    // kind are set as well when exactly one kind gives them.
    QVariant GetPZDefaultValue(dataset::TField* field);
    bool CheckPZErrors(data::TCheckList& errors, dataset::TField* field, bool full);
    bool CheckPZWarnings(data::TCheckList& warnings, dataset::TField* field, bool full);
    // The same checks of the current row of Record, a dataset with the
    // fields of CPZ that the caller owns (a check run over its own cursor
    // leaves taPZ where the window has it). The series chosen in the
    // receivables window is checked only for taPZ itself.
    bool CheckPZErrors(data::TCheckList& errors, dataset::TDataSet& record, dataset::TField* field, bool full);
    bool CheckPZWarnings(data::TCheckList& warnings, dataset::TDataSet& record, dataset::TField* field, bool full);
    bool IsPZIncoming();

    // --- display companions of the document tables (DataModCDisplay.cpp) ----------------
    // Adds the named display fields (read-only calculated fields, each with
    // its own type and width) to a table; a name that is no display field
    // is skipped.
    static void AddDisplayFields(dataset::TDataSet& ds, const QStringList& names);
    // Fills every display field the row carries: CaFirmaNazev (the
    // partner's name kept in the record, or from the address book by
    // Firma: name or surname, "/ " and the place), CaFirmaJmeno/Misto/ICO/
    // DIC, CaNazevDruhu, CaNazevSloupce, CaStrediskoNazev, CaVykonNazev,
    // CaZakazkaNazev (register names), CaNazevAgendy and CaNazevTypuDPH
    // (with a blank on each side), CaZpusUctNazev, CaOznDPHz/s (rates as
    // percent, empty for 0), CaOznDPH0 "--", CaCelkemV (null when every VAT
    // amount is null), CaDatumUskutDPH (DatumUskutDPH or DatumDPH),
    // CaKurzTxt and CaKurzMnTxt. The names read from the registers are
    // left as they are without an open company or when WithRegisters is
    // false.
    void CalcDisplayFields(dataset::TDataSet& ds, bool withRegisters = true);
    // "Ano" (A), "Ručně" (R), "Položky" for a composite document's mode
    // "S", "Ne" (N), "Dříve" (M); empty otherwise.
    static QString UctovanoText(const QString& uctovano, const QString& zpusobUctovani);
    // The pick list (F12) of a coded field of the documents: one line per
    // code the field's checks accept, the code padded to the field's width,
    // " ... " and its name. SmerPlatby (for receivables and payables of a
    // company with books "Pohledávka"/"Závazek", elsewhere "Příjem"/"Výdej"),
    // TypDokladu of the receivables, ZpusobUctovani ("S" only in the cash and
    // internal-document headers, which may be summary documents) and the
    // closing operation's TypUzavOp. Value: the line of the field's present
    // code, -1 when none. False for any other field.
    bool FillFieldCodeList(dataset::TField* field, QStringList& items, int& value) override;

    // --- closing operations and opening subledger balances (DataModCRules.cpp) ----------
    // "Příjmy", "Odpisy HIM", "Odpisy NIM", "Jiné výdaje", "Položky upravující
    // základ daně" for P, H, N, V, Z; empty for any other code.
    static QString GetUzavOpTypeName(const QString& typ);
    // The money-journal column of a closing operation of the type: income
    // ("P") "11", every other type "16". What a change of TypUzavOp or
    // KodProPriznani sets in Sloupec.
    static QString UzavOpColumn(const QString& typUzavOp);
    bool CheckUzavOpErrors(data::TCheckList& errors, dataset::TField* field);
    bool CheckUzavOpWarnings(data::TCheckList& warnings, dataset::TField* field);
    // The same checks of the current row of Record, a dataset with the
    // fields of CUZAVOP that the caller owns. The series chosen in the
    // closing operations' window is checked only for taUzavOp itself.
    bool CheckUzavOpErrors(data::TCheckList& errors, dataset::TDataSet& record, dataset::TField* field);
    bool CheckUzavOpWarnings(data::TCheckList& warnings, dataset::TDataSet& record, dataset::TField* field);
    bool CheckPSSaldoErrors(data::TCheckList& errors, dataset::TField* field);

    // --- moving document items (DataModCRules.cpp) ----------------------------------------
    // Swaps the key of the current item of a summary cash document, a bank
    // statement or an internal document with its neighbour's (Up: the
    // previous one), in the items and their journal lines, in one unit of
    // work; no rule of the items or of the journal runs.
    void MoveDocumentItem(TFTable& items, bool up);

    // --- the date of the accounting case (DataModCRules.cpp) -----------------------------
    // Offers the rate of the record's currency and the VAT date for a new
    // KdyUcPripad of a cash document or item, bank item, internal document
    // or item, or receivable or payable (the handler of each table's field).
    // Once the VAT-date question was asked, the window's FocusEditor hook
    // puts the focus back on the date's editor and on past it.
    void OfferRateAndVatDate(dataset::TDataSet& ds);

    // The VAT of a paying record taken from the receivable or payable it pays.
    struct TVatBreakdown {
        QString TypDPH;
        QDate DatumDPH;
        bool ZpracovatDPH = false;
        double BezDane = 0.0, ZaklDPHz = 0.0, DPHz = 0.0, ZaklDPHs = 0.0, DPHs = 0.0;
    };
    // The VAT a payment of the paid record carries, when the record has a
    // VAT date: for an advance or pro-forma invoice ("Z", "P") its VAT type
    // and breakdown with the VAT flag and the VAT date KdyUcPripad (the tax
    // falls due with the payment); in single-entry books, for any other
    // document, its VAT type and breakdown under its own VAT date without
    // the flag (the money journal shows the VAT a payment holds, the
    // document itself is in the VAT return). The breakdown is prorated to
    // the paid own-currency amount when the payment is partial (each part
    // rounded to hundredths). In double-entry books a payment of any other
    // document carries no VAT: its VAT is the document's, posted with it.
    // False (Vat untouched) when the record is not found, has no VAT date
    // or its payment carries no VAT.
    bool TakeVatFromPaidDocument(const QString& doklSRada, const QString& doklSCislo, double castkaVlastni,
                                 const QDate& kdyUcPripad, TVatBreakdown& vat);
    // How a record pays a receivable or payable in double-entry books: the
    // kind it pays with and the account of the receivable or payable that
    // the payment settles (its debit account for a receipt document, its
    // credit account for an expense one; empty when the row names none).
    // The kind is the company's kind for paying documents of the row's
    // agenda and type (LFIRMA.DruhFAV, DruhFAP, ... as
    // TdmL::GetDefaultDruhForDocument gives it) when that kind's account
    // opposite cash or bank is the settled account; otherwise the first kind
    // of the row's direction whose opposite account is (one without a VAT
    // type before one with it); otherwise the company's kind, or with none
    // set the row's own kind. Such a kind's own account opposite cash or
    // bank (the document's revenue or cost) is not what the payment posts:
    // the paid-document rule puts the settled account there.
    struct TSettlement {
        QString Druh;
        QString SettledAccount;
    };
    TSettlement SettlementOf(const TPaidRow& row);

    // --- the fields' text entry ------------------------------------------------------------
    // What the user types into a date field: a partial entry completed
    // against today, blank text empty; an entry that is no date raises the
    // conversion error and the field keeps its value.
    static void DatumSetText(dataset::TField& field, const QString& text);
    // Codes are kept in upper case.
    static void UpCaseText(dataset::TField& field, const QString& text);
    // Amounts: blank text empty, a number rounded to hundredths; text that
    // is no number raises the conversion error.
    static void FloatSetText(dataset::TField& field, const QString& text);
    // Binds the three to the fields of an open table of the module: every
    // date, every amount (rates keep their decimals) and the code fields.
    static void BindTextHandlers(dataset::TDataSet& ds);

    // --- misc ------------------------------------------------------------------------
    // A register of the ledger or taPZ holds an unsaved record (after the
    // message): for the before-save phase and commands outside a save.
    bool HasUnsavedDependencies();
    // The same as a refusal for the rules inside a save's unit: code
    // kRefusalUnsavedDependencies, "Požadovanou operaci nelze provést,
    // protože potřebné seznamy nebo agendy [names] obsahují rozpracované a
    // neuložené záznamy. …"; no refusal otherwise.
    dataset::TRefusal UnsavedDependenciesRefusal();
    // The journal holds a record being edited: code "JournalBusy", "Není
    // povoleno provádět změny, protože v deníku je rozpracovaný a neuložený
    // záznam. …"; no refusal otherwise.
    dataset::TRefusal JournalBusyRefusal() const;
    // The posting core meets a journal record being edited: code
    // kRefusalJournalUnsaved, "Nelze provést zaúčtování, protože v deníku je
    // rozpracovaný a neuložený záznam. …"; no refusal otherwise.
    dataset::TRefusal JournalUnsavedRefusal() const;
    // Moves the series of the record being stored past its number (the
    // fields RadaField and CisloField of the stored record), in the record's
    // unit of work; a series that cannot be moved on refuses the save
    // (ledger::kSeriesNotAdvanced). Called from AfterPostInUnit, while the
    // record's fields still hold what was stored.
    void AdvanceSeriesOfStored(dataset::TDataSet& ds, const QString& radaField, const QString& cisloField);

    // --- tables --------------------------------------------------------------------------
    TFTable taPokladna, taPokladnaSD, taBanka, taBankaP, taIntDokl, taIntDoklSD, taPrevPrik, taPrevPrikP, taPZ, taPZZ,
        taUzavOp, taPSSaldo, taDenik, taDenikZO;
    dataset::TDataSource dsPokladna, dsPokladnaSD, dsBanka, dsBankaP, dsIntDokl, dsIntDoklSD, dsPrevPrik, dsPrevPrikP,
        dsPZ, dsPZZ, dsUzavOp, dsPSSaldo, dsDenik, dsDenikZO;
    data::TNotifyEvents* IntDoklNotify() const { return m_intDoklNotify.get(); }
    data::TNotifyEvents* IntDoklSDNotify() const { return m_intDoklSDNotify.get(); }
    data::TNotifyEvents* DenikNotify() const { return m_denikNotify.get(); }
    data::TNotifyEvents* UzavOpNotify() const { return m_uzavOpNotify.get(); }

private:
    friend class TCoreUnit;
    void SetUpComponents();
    // LFIRMA.DatumCasZmenyDeniku := now, by a bound update in the unit
    // under way (what the journal's readers watch for a change).
    void StampJournalChanged();
    dataset::TDataSet* m_checkedJournal = nullptr;  // not owned; the journal table a check reads
    // The display names last read for a record being edited, by table and
    // field: the code they were read for and the text. A record typed into
    // calculates its fields at every change; its names are read again only
    // when their code changes.
    QHash<QString, std::pair<QString, QVariant>> m_displayNames;
    void AttachPZRules();
    void PZDokladSChanged(dataset::TField& field);
    void AttachOtherRules();
    // The answer of each document table whether its current record lies in
    // the processed period (TFTable::OnIsInDTInterval): the base refuses
    // to edit, store or delete a record outside it, and the agendas' rules
    // ask the same answer before they check, move totals or post.
    void AttachPeriodAnswers();
    // The answer of the record's table (true for a dataset that is no
    // program table).
    static bool IsRecordInPeriod(dataset::TDataSet& ds);
    // Uhrazeno, UhrazVlastni and the payment dates of the record in taPZ
    // from the payment lines of the journal that point at its designation.
    void RecomputePaidFromPayments(dataset::TDataSet& ds);
    db::Database& SharedDb() const;
    TTurnoverCaptions Captions() const;
    // Reads the stored lines of an item (or one line) with their contributions.
    struct TStoredLine {
        int Poradi = 0;
        TJournalLine Line;
    };
    std::vector<TStoredLine> ReadJournalLines(const QString& doklRada, const QString& doklCislo, int klic,
                                              std::optional<int> poradi, bool splitOnly);
    // Takes the contributions of the selected lines off and deletes them by
    // key. Earlier: the selected lines as read ahead by the caller (then they
    // are not read again).
    void RemoveJournalLines(TJournalTurnovers& turnovers, const QString& doklRada, const QString& doklCislo, int klic,
                            std::optional<int> poradi, bool splitOnly,
                            const std::vector<TStoredLine>* earlier = nullptr);
    // The earlier lines of the documents' old identifications (all of a
    // document's lines, whatever its DeleteAllLines), read by one statement;
    // one entry per posting, in their order.
    std::vector<std::vector<TStoredLine>> ReadEarlierLines(const std::vector<const TJournalPosting*>& postings);
    // The removal and the lines of one document (rounded amounts), the
    // earlier lines read ahead when Earlier is given.
    void WriteDocumentLines(TJournalTurnovers& turnovers, QString& updated, const TJournalPosting& p,
                            const std::vector<TStoredLine>* earlier);
    void InsertJournalRow(TJournalTurnovers& turnovers, const TJournalPosting& p, int poradi, const QString& ucetMD,
                          const QString& ucetD, bool isVatLine, double amount, const QString& sloupec,
                          std::optional<double> dph);
    // The VAT type's UcetDPHz, UcetDPHs, UcetProtiDPHz, UcetProtiDPHs and
    // Plneni (all empty for a type missing from the register), read once
    // per journal unit.
    QStringList VatTypeAccounts(const QString& typDPH);
    // The stored name of CDENIK, once per journal unit.
    QString JournalTable();
    // The change stamp of a journal row: now, or inside a journal unit the
    // unit's stamp of this second.
    QDateTime JournalRowStamp();
    TJournalLine LineOf(dataset::TDataSet& denik) const;
    TJournalLine LineOfOldValues(dataset::TDataSet& denik, const QVariantList& old) const;
    // The journal holds an unsaved record (JournalUnsavedRefusal): raised
    // inside a save's unit; outside one (a command) the error box and true.
    bool JournalHoldsUnsavedRecord();
    // Runs Write inside the unit of the save under way or a unit of the
    // core's own; a failure writes nothing and refuses (RefuseRelatedUpdate
    // with the caption of the table Write was updating).
    TPostResult RunCoreUnit(bool batchMode, const std::function<void(TJournalTurnovers&, QString&)>& write);
    void RefreshAfterCore();
    QString AgendaName(const QString& agenda);
    QString SourceCaption(const QString& agenda) const;
    // The base line of a split document keeps the document's amount less
    // its split lines; a base line that cannot be written refuses the save
    // (data::kRefusalRelatedNotUpdated, "Nelze aktualizovat záznam, který
    // byl původně rozúčtován. <journal>: <reason>").
    void AdjustBaseLineForSplitChange(TJournalTurnovers& turnovers, const QString& doklRada, const QString& doklCislo,
                                      int klic, int poradi, const QString& oldSmer, double oldCelkem, double oldDph,
                                      const QString& newSmer, double newCelkem, double newDph, bool deleting);
    void AdjustBaseLine(TJournalTurnovers& turnovers, const QString& doklRada, const QString& doklCislo, int klic,
                        const QString& oldSmer, double oldCelkem, double oldDph, const QString& newSmer,
                        double newCelkem, double newDph, bool deleting);

    bool m_denikUserEdit = true;
    bool m_skipPaidDocuments = false;
    // The postings of a save's own document may offer kDecisionStoreUnposted
    // when their writing fails (TStoreUnpostedOffer).
    bool m_offerStoreUnposted = false;
    // The journal line as its edit began (rules of hand changes).
    QVariantList m_oldDenikValues;
    QString m_denikEditStartRada, m_denikEditStartCislo;
    // The source document locked for a hand change.
    struct TSourceLock {
        QString Table;      // the stored table
        QString Key;        // the lock key
        QString Condition;  // unused marker
        QStringList KeyFields;
        QVariantList KeyValues;
        bool Held = false;
    };
    std::optional<TSourceLock> m_source;
    // The journal turnovers of the hand change under way.
    std::unique_ptr<TJournalTurnovers> m_pendingTurnovers;
    QVariantList m_oldPZValues;
    QString m_pzEditStartRada, m_pzEditStartCislo;

    TJournalUnit* m_journalUnit = nullptr;  // not owned
    QString m_postRefusal;
    // The deferrals of refreshes alive, and whether a refresh of the
    // core's tables or of the internal documents was left for their end.
    int m_refreshDeferrals = 0;
    bool m_coreRefreshDue = false, m_intDoklRefreshDue = false;
    void RefreshInternalDocumentTables();
    std::unique_ptr<data::TNotifyEvents> m_intDoklNotify, m_intDoklSDNotify, m_denikNotify, m_uzavOpNotify;

    // ======== cash documents, the shared paid-document rules and the payment checks ========
    // (DataModCPaidCascade.cpp, DataModCAgendaShared.cpp; the cash book QCCashBook.cpp)
public:
    // The records that pay a receivable or payable and share its rules.
    enum class TPaidMember { CashHeader, CashItem, BankItem, IntHeader, IntItem };
    // What the members do differently in the shared rules.
    struct TPaidMemberTraits {
        bool StopOnOppositeDirection = true;  // nothing taken from a document paid the other way
        bool HouseholdWording = false;        // "plánované příjmy a výdaje" when not found
        bool OneMatchFillWhenQuiet = false;   // with Interactive off one match fills DokladS
        bool FocusVarSymAfterInfo = false;    // the "not in the list" info box hands the focus back to VarSym
        bool KindOwnAccounts = false;         // the kind's own accounts, empty for an empty kind
        bool KindNameIntoText = false;        // the opening-balance kind's name into Text
        int Entity = data::EntityPokladna;    // access entity of the agenda
    };
    static TPaidMemberTraits PaidMemberTraits(TPaidMember member);
    // The windows' parts of the rules: the selection of the paid document
    // by variable symbol (true when a row was confirmed; TakeAll, the
    // chosen designation) and by designation (true: take over its values;
    // BankMode: the data taken over are the partner's bank data, not the
    // centre, activity and job, as for a payment-order item),
    // the focus of a field's editor, and the paired transfer the cash book
    // offers after a cash document is stored.
    struct TPaidDocHooks {
        std::function<bool(const QString& varSym, bool amountIsZero, bool& takeAll, QString& dokladS)> SelectPZByVarSym;
        std::function<bool(const QString& dokladS, bool amountIsZero, bool bankMode, bool& takeAll)> SelectPZByDokladS;
        // The editor of Field in its window, when the window's active
        // control is a detail editor; MoveOn: the focus then goes on to the
        // next control.
        std::function<void(dataset::TField* field, bool moveOn)> FocusEditor;
        std::function<void()> OfferPairedTransfer;
    };
    static void SetPaidDocHooks(TPaidDocHooks hooks);
    static const TPaidDocHooks& PaidDocHooks();
    // The shared field rules of a paying record; Attach binds them to its fields.
    void AttachPaidFieldRules(TPaidMember member, dataset::TDataSet& ds);
    void PaidVarSymChanged(TPaidMember member, dataset::TDataSet& ds);
    void PaidDokladSChanged(TPaidMember member, dataset::TDataSet& ds);
    void PaidKindChanged(TPaidMember member, dataset::TDataSet& ds);
    void PaidOwnAmountChanged(TPaidMember member, dataset::TDataSet& ds);
    // CaCastkaZn and CaCastkaVlastniZn of a paying record: its amounts signed
    // for the paid document (0 when none is found; the document-currency one
    // 0 when the currencies differ).
    void CalcPaidAmounts(dataset::TDataSet& ds, const QString& documentCurrency);
    // The checks every paying record shares (kind, direction, accounts,
    // column, posting mode, VAT date and VAT amounts); Header: an empty mode
    // is an error and "S" a valid mode.
    bool CheckPaymentErrors(TPaidMember member, data::TCheckList& errors, dataset::TField* field, bool full);
    bool CheckPaymentWarnings(TPaidMember member, data::TCheckList& warnings, dataset::TField* field, bool full);
    // The same over the current row of Record in place of the member's table.
    bool CheckPaymentErrors(TPaidMember member, data::TCheckList& errors, dataset::TDataSet& record,
                            dataset::TField* field, bool full);
    bool CheckPaymentWarnings(TPaidMember member, data::TCheckList& warnings, dataset::TDataSet& record,
                              dataset::TField* field, bool full);
    dataset::TDataSet& PaidMemberTable(TPaidMember member);

    // --- cash documents (the agenda TCCashBook, QCCashBook.h) ----------------------------
    bool CheckPokladnaErrors(data::TCheckList& errors, dataset::TField* field, bool full);
    bool CheckPokladnaWarnings(data::TCheckList& warnings, dataset::TField* field, bool full);
    // The same over the current row of a caller's dataset with the fields
    // of CPOKL.
    bool CheckPokladnaErrors(data::TCheckList& errors, dataset::TDataSet& record, dataset::TField* field, bool full);
    bool CheckPokladnaWarnings(data::TCheckList& warnings, dataset::TDataSet& record, dataset::TField* field,
                               bool full);
    bool CheckPokladnaSDErrors(data::TCheckList& errors, dataset::TField* field, bool full);
    bool CheckPokladnaSDWarnings(data::TCheckList& warnings, dataset::TField* field, bool full);
    // Clears the program's check lists and runs the item's checks for the field (null: the whole item).
    bool RunPokladnaSDChecks(dataset::TField* field);
    QVariant GetPokladnaDefaultValue(dataset::TField* field);
    bool PostPokladnaToJournal(bool batchMode);
    bool PostPokladnaSDToJournal(bool batchMode);
    // The header's amounts, VAT sums, SlozenyDokl and PocetPolozek from its
    // items; the header is stored (inside the item's save when one runs).
    void RecalcPokladnaFromItems();
    // Makes the items a detail of the headers; true when they were not linked before.
    bool LinkPokladnaItems();
    void UnlinkPokladnaItems();
    // The text of the paired cash record a transfer creates: the counter-
    // kind's name, then the source series (its blanks removed) in brackets;
    // a kind without a name leaves the brackets alone.
    QString PairedTransferText(const QString& protiDruh, const QString& doklRada);
    // Receipts less expenses of the series up to the date.
    double CashBalanceToDate(const QString& doklRada, const QDate& date);
    // Of the statement items (FromItems) or of the statements' totals.
    double BankBalanceToDate(const QString& doklRada, bool fromItems, const QDate& date);

    // The company's accounts of VAT on received and on given advances.
    QString AdvanceVatAccountReceived() const;
    QString AdvanceVatAccountGiven() const;

    // --- bank statements ---------------------------------------------------------------
    bool CheckBankaErrors(data::TCheckList& errors, dataset::TField* field, bool full);
    bool CheckBankaWarnings(data::TCheckList& warnings, dataset::TField* field, bool full);
    bool CheckBankaPErrors(data::TCheckList& errors, dataset::TField* field, bool full);
    bool CheckBankaPWarnings(data::TCheckList& warnings, dataset::TField* field, bool full);
    // The same checks of the current row of Record, a dataset with the
    // fields of CBANKA or CBANKAP that the caller owns (a check run over its
    // own cursor leaves the window's tables where they are).
    bool CheckBankaErrors(data::TCheckList& errors, dataset::TDataSet& record, dataset::TField* field, bool full);
    bool CheckBankaPErrors(data::TCheckList& errors, dataset::TDataSet& record, dataset::TField* field, bool full);
    bool CheckBankaPWarnings(data::TCheckList& warnings, dataset::TDataSet& record, dataset::TField* field, bool full);
    bool RunBankaPChecks(dataset::TField* field);
    QVariant GetBankaPDefaultValue(dataset::TField* field);
    // The default the statements window offers for a header field: the
    // rate of the series' currency on KdyVystaveno for Kurz, its units for
    // KurzMn, any other field its own value.
    QVariant GetBankaDefaultValue(dataset::TField* field);
    bool PostBankaPToJournal(bool batchMode);
    // The statement's totals from its items; the header is stored.
    void RecalcBankaFromItems();
    // The totals of a statement counted from its stored items.
    struct TBankaItemTotals {
        int Count = 0;
        std::int64_t Kredit = 0, Debet = 0;  // hundredths
        bool ZaznamPS = false;
    };
    TBankaItemTotals BankaItemTotals(const QString& doklRada, const QString& doklCislo);
    // CastkaVlastni of the current item from Castka at its rate; false
    // (the message in ErrorText) when the conversion failed.
    bool ConvertBankaPAmount(QString* errorText = nullptr);
    // "Přepočítat kurz a částky": every item of the current statement kept
    // in a foreign currency takes the statement's rate, its amount in the
    // home currency is converted again and the item is stored and posted
    // again, all in one unit of work. False with the reason in ErrorText
    // (nothing changed) when refused or failed.
    bool RecalcBankaRateAndAmounts(QString& errorText);
    // "Zaktualizovat BÚ v adresáři": the partner of the current statement
    // item and the account to be written into its address-book record.
    struct TAdresyAccount {
        QString Firma, BaUcet, KodBanky;
    };
    // The current item's partner and account, or false with the reason in
    // ErrorText: no item, no partner, no account, a partner missing from the
    // address book, or no right to change the address book.
    bool BankaPAccountForAdresy(TAdresyAccount& account, QString& errorText);
    // The question that names the partner and the account.
    static QString AdresyAccountQuestion(const TAdresyAccount& account);
    // Writes the account into the partner's address-book record through the
    // address book's rules (one save); false with the reason in ErrorText.
    bool StoreAdresyAccount(const TAdresyAccount& account, QString& errorText);
    // The calculated fields of an item written with its events held (the
    // statement imports).
    void taBankaPCalcFields(dataset::TDataSet& ds);
    bool LinkBankaItems();
    bool UnlinkBankaItems();
    // The batch form of the statement items (a statement import, a bulk
    // store of many items). While one lives, an item filled in taBankaP
    // through its field rules is stored by Store() in place of Post(), by
    // the rules of the item's save and with the rows Post() writes: the
    // calculated fields, the key, the checks (when Interactive), the paid
    // document's amounts and the posting. The item row and the paid
    // amounts go by statements prepared once for the batch, the journal
    // lines by the core's; the statement's totals and the payment dates of
    // the paid documents wait for RecalcBankaFromItems (DeferBankRecount is
    // on for the batch's lifetime). It works inside the caller's journal
    // unit (TJournalUnit), which it requires: a refused item raises, and
    // the unit then stores nothing of the batch. The record lock of the
    // receivable or payable an item pays is looked up at its update:
    // another station's edit refuses the item as it refuses Post(). A
    // receivable no station holds is locked, with the others of the unit,
    // in one step before the unit commits (the update holds the row until
    // the unit ends anyway); a station that took it meanwhile refuses the
    // commit. The item keys are taken from the generator in blocks. At its
    // end the items' and the receivables' tables are read anew once.
    class TBankItemsBatch {
    public:
        explicit TBankItemsBatch(TdmC& module);
        TBankItemsBatch(const TBankItemsBatch&) = delete;
        TBankItemsBatch& operator=(const TBankItemsBatch&) = delete;
        ~TBankItemsBatch();
        // Stores the item being inserted in taBankaP (without the post's
        // confirmation question); an item being edited goes through Post().
        void Store();
        // Reads at once the receivables and payables that the variable
        // symbols of the items about to be stored carry (a few statements
        // for any number of symbols), so that the fill of an item with one
        // of them finds what its own read would find: the count and the one
        // row. A row whose paid amounts an item moves is read again by the
        // next item paying it, and all of them after an edited item's
        // save or the statement's recount; symbols not given are read by
        // their items. The symbols of the previous call are forgotten. The
        // rows are those of the moment of the read: on a server a change
        // another station commits to one meanwhile is not seen by the
        // fill (the paid amounts still move relative to the stored ones).
        void LookAhead(const QStringList& varSyms);
        struct TState;  // the batch's statements and locks

    private:
        TdmC& m_module;
        std::unique_ptr<TState> m_state;
    };
    // The batch form of the statements a statement import writes into one
    // series, inside the caller's journal unit (which it requires). Each
    // statement is stored with the rows, the series' next number, totals
    // and stamps that the statement's save and its recount give: the
    // header row as the statement's Append and Post fill it, the next
    // number advanced past it, its totals from its items and the series'
    // totals moved by them. The first statement of the batch goes through
    // the statement's own rules, which refuse what the user may not do
    // (rights, unsaved registers, the series' agenda) and ask what they
    // ask; a statement whose designation, period, next number or rate
    // would make those rules say or ask anything goes through them too.
    // The others are written by a few statements each, taBanka left on
    // the stored statement for its items. Finish writes the series' totals
    // and must run before the unit commits.
    class TBankHeadersBatch {
    public:
        TBankHeadersBatch(TdmC& module, const QString& series);
        TBankHeadersBatch(const TBankHeadersBatch&) = delete;
        TBankHeadersBatch& operator=(const TBankHeadersBatch&) = delete;
        ~TBankHeadersBatch();
        // A new statement of the series numbered Cislo, dated Date, with
        // the note Poznamka. StoredNext: the series' next number as stored
        // (PristiCislo) when the statement is written. The caller has
        // refused a number the series uses already.
        void Append(const QString& cislo, const QString& storedNext, const QDate& date, const QString& poznamka);
        // The current statement's totals from its stored items.
        void Recount();
        // The series' totals of the statements recounted in batch form.
        void Finish();
        // The statements stored in batch form so far.
        int Batched() const { return m_batched; }

    private:
        bool BatchFits(const QString& cislo, const QString& storedNext, const QDate& date);
        void AdvanceNumber(const QString& cislo, const QString& storedNext);

        TdmC& m_module;
        QString m_series;
        QString m_headersTable;
        QStringList m_seriesCodes;
        bool m_homeRate = false;       // the statements' rate is 1 (the series keeps the company's currency)
        bool m_rulesProven = false;    // a statement went through the rules
        bool m_currentByRules = true;  // the current statement was stored by the rules
        std::int64_t m_prijem = 0, m_vydej = 0, m_ps = 0;  // hundredths for the series' totals
        bool m_finished = false;
        int m_batched = 0;
    };
    QVariantList OldBankaValues, OldBankaPValues;
    QString BankaEditStartRada, BankaEditStartCislo;

    // --- internal documents (the agenda TCInternalDocs, QCInternalDocs.h) ----------------
    bool CheckIntDoklErrors(data::TCheckList& errors, dataset::TField* field, bool full);
    bool CheckIntDoklWarnings(data::TCheckList& warnings, dataset::TField* field, bool full);
    // The same over the current row of a caller's dataset with the fields
    // of CINTDOKL (the series of the window is checked only for taIntDokl).
    bool CheckIntDoklErrors(data::TCheckList& errors, dataset::TDataSet& record, dataset::TField* field, bool full);
    bool CheckIntDoklWarnings(data::TCheckList& warnings, dataset::TDataSet& record, dataset::TField* field, bool full);
    bool CheckIntDoklSDErrors(data::TCheckList& errors, dataset::TField* field, bool full);
    bool CheckIntDoklSDWarnings(data::TCheckList& warnings, dataset::TField* field, bool full);
    bool PostIntDoklToJournal(bool batchMode);
    bool PostIntDoklSDToJournal(bool batchMode);
    // The header's sums, VAT and composite flag from its items; the header
    // is stored with its own rules inside the item's save.
    void SumIntDoklItemsIntoHeader();
    // The default the internal-documents window offers for a field of a
    // document or of its item (an item's accounts, partner, centre,
    // activity, job and rate those of its document, its date that of its
    // document or today; the rest by the rules the two share, each with its
    // own fields and kind); null without an open company.
    QVariant GetIntDoklDefaultValue(dataset::TField* field);
    bool LinkIntDoklItems();
    bool UnlinkIntDoklItems();

    // --- payment orders (the agenda TCPayOrders, QCPayOrders.h) --------------------------
    bool CheckPrevPrikErrors(data::TCheckList& errors, dataset::TField* field, bool full);
    bool CheckPrevPrikWarnings(data::TCheckList& warnings, dataset::TField* field, bool full);
    bool CheckPrevPrikPErrors(data::TCheckList& errors, dataset::TField* field, bool full);
    bool CheckPrevPrikPWarnings(data::TCheckList& warnings, dataset::TField* field, bool full);
    // The same over the current row of a caller's dataset with the fields
    // of CPREPR or CPREPRP.
    bool CheckPrevPrikErrors(data::TCheckList& errors, dataset::TDataSet& record, dataset::TField* field, bool full);
    bool CheckPrevPrikWarnings(data::TCheckList& warnings, dataset::TDataSet& record, dataset::TField* field,
                               bool full);
    bool CheckPrevPrikPErrors(data::TCheckList& errors, dataset::TDataSet& record, dataset::TField* field, bool full);
    bool CheckPrevPrikPWarnings(data::TCheckList& warnings, dataset::TDataSet& record, dataset::TField* field,
                                bool full);
    void SumPrevPrikItemsIntoHeader();
    // The items as the detail of the current order (true when they were
    // not linked before), and the pair's other half: the items of every
    // order (true when they were linked), so that a caller restores what
    // it found.
    bool LinkPrevPrikItems();
    bool UnlinkPrevPrikItems();
    // The default the payment-orders window offers for a field: the
    // header's Datum the proposed date (ProposedDocumentDate), DatumSpl the
    // first working day on or after Datum, Mena the company's currency; an
    // item's KonSym the company's default constant symbol; any other field
    // its own value.
    QVariant GetPrevPrikDefaultValue(dataset::TField* field);
    // A new own account name of the order (NazevUctu): BaUcet, KodBanky and
    // SpecSym of the company's own account of that name (LFIRMAUC), Banka
    // the name of its bank code in the register of banks; each empty when
    // not found. Nothing for an empty name. Runs as the field's change rule;
    // the receivables' payment order calls it too.
    void PrevPrikNazevUctuChanged(dataset::TDataSet& ds);
    // The designation of an order already paying the document (bound), or empty.
    QString PaymentOrderOfDocument(const QString& dokladS);

    // --- services ----------------------------------------------------------------------
    // What another module hands over to make an internal document.
    struct TInternalDocumentData {
        QString Rada, DoklSRada, DoklSCislo, TypDokladuS, ParZnak;
        QDate Date;
        QString Druh, SmerPlatby, Firma, UcetMD, UcetD;
        double Amount = 0.0, ZaklDPHz = 0.0, DPHz = 0.0, ZaklDPHs = 0.0, DPHs = 0.0, BezDane = 0.0;
        QDate DatumDPH;
        QString TypDPH;
        bool ZpracovatDPH = false;
        double ESazbaDPHz = 0.0, ESazbaDPHs = 0.0;
        QString Text, Poznamka, Stredisko, Vykon, Zakazka;
        bool PostAutomatically = false;
        // Written when given: the variable symbol, the creator's user ID,
        // and the posting mode when it is not the one PostAutomatically
        // gives ("P": to be posted, the journal refused it).
        QString VarSym;
        int UID = 0;
        QString ZpusobUctovani;
    };
    // Checks the data, stores the document under the first free number of
    // its series, posts it when asked and advances the series, all in one
    // unit: true with Message = Doklad = the designation; false with the
    // reason in Message and nothing stored.
    bool CreateInternalDocument(const TInternalDocumentData& data, QString& message, QString& doklad);
    // The stored row of an internal document numbered cislo in currency
    // mena, and the journal posting of its header; both ways of making
    // internal documents write the same row and post the same lines. The
    // row's change stamp is Stamp, or the time now when it is not given.
    static void InternalDocumentRow(const TInternalDocumentData& d, const QString& cislo, const QString& mena,
                                    QStringList& fields, QVariantList& values, const QDateTime& stamp = {});
    static TJournalPosting InternalDocumentPosting(const TInternalDocumentData& d, const QString& cislo);
    // What the checks of an internal document look up: whether a register
    // (the series, the kinds, the centres, activities and contracts) has a
    // row of that value, and an account's number of analytic sub-accounts
    // (-1 when the chart has no such account). This one asks the database
    // each time, as one document does; a bulk run keeps the answers.
    class TInternalDocumentLookup {
    public:
        explicit TInternalDocumentLookup(TdmC& module) : m_module(module) {}
        TInternalDocumentLookup(const TInternalDocumentLookup&) = delete;
        TInternalDocumentLookup& operator=(const TInternalDocumentLookup&) = delete;
        virtual ~TInternalDocumentLookup() = default;
        virtual bool Exists(const QString& table, const QString& field, const QString& value);
        virtual int PocetAU(const QString& ucet);

    protected:
        TdmC& m_module;
    };
    // Every check of an internal document before its first write, for both
    // ways of making one: true when it may be made, false with the reason.
    bool CheckInternalDocument(const TInternalDocumentData& d, TInternalDocumentLookup& lookup, QString& message);
    // Internal documents made in bulk inside the caller's unit of work (a
    // run that makes thousands of them), each as CreateInternalDocument
    // makes it: the same checks, the first free number of the series, the
    // document, its journal lines and their turnovers. The series, the
    // accounts and the registers are read once for the run; the used
    // numbers are looked up a few at a time from the series' next number
    // on, never the whole series. The series is held from its first
    // document to the commit, so what the run learned of its numbers stays
    // true; a number taken meanwhile by a writer that does not hold the
    // series fails the document's insert on its key. The documents and
    // journal lines go in by prepared statements with their values queued,
    // and the turnovers, the series' next numbers and the journal's change
    // stamp are written once, by Finish. A caller that undoes a part of the
    // run alone (a savepoint of its own) puts the run back with Restore to
    // the Mark taken before that part.
    class TInternalDocumentBulk {
    public:
        explicit TInternalDocumentBulk(TdmC& module);
        TInternalDocumentBulk(const TInternalDocumentBulk&) = delete;
        TInternalDocumentBulk& operator=(const TInternalDocumentBulk&) = delete;
        ~TInternalDocumentBulk();
        // True with Message = Doklad = the designation; false with the
        // reason and nothing written.
        bool Create(const TInternalDocumentData& data, QString& message, QString& doklad);
        struct TSeriesMark {
            QString Pristi;
            bool Dirty = false;
            std::size_t Added = 0;
        };
        struct TMark {
            std::uint64_t Generation = 0;
            std::map<QString, TSeriesMark> Series;
        };
        // Marks do not nest: Restore takes back the documents made since
        // the last Mark, which must be the one given. Both cost what the
        // documents made since the mark before touched, not what the run
        // collected: the turnovers of the documents before a mark are set
        // apart, those after it are dropped by Restore.
        TMark Mark();
        void Restore(const TMark& mark);
        // Writes what the run collected; inside the caller's unit, before
        // its commit.
        void Finish();

    private:
        struct TSeries {
            QString Pristi;
            bool Dirty = false;
            // What the run knows of the numbers from the series' next number
            // on: taken (by the run, or found stored) or found free. A number
            // it does not know is looked up together with those after it.
            QSet<QString> Used, Free;
            std::vector<QString> Added;
        };
        // Looks up From and the numbers after it that the run does not know.
        void LookUpNumbers(TSeries& series, const QString& rada, const QString& from);
        // The lookups of the checks, each answer kept for the run.
        class TKeptLookup final : public TInternalDocumentLookup {
        public:
            using TInternalDocumentLookup::TInternalDocumentLookup;
            bool Exists(const QString& table, const QString& field, const QString& value) override;
            int PocetAU(const QString& ucet) override;

        private:
            QHash<QString, bool> m_known;
            QHash<QString, int> m_pocetAU;  // -1: not in the chart
        };
        TdmC& m_module;
        TKeptLookup m_lookup{m_module};
        std::unique_ptr<TJournalUnit> m_unit;
        // The turnovers of the documents made before the last mark; the
        // unit's own collect those made since.
        TJournalTurnovers m_kept;
        std::uint64_t m_generation = 0;  // of the last mark
        std::map<QString, TSeries> m_series;
        QString m_table;                          // the documents' stored name
        QHash<qsizetype, QString> m_insertTexts;  // by the number of fields
        bool m_previousUserEdit = true;
        bool m_finished = false;
        QString m_mena;
    };
    // While one lives, the internal documents and postings made leave the
    // module's open tables (documents, journal, series, chart and the
    // rest the core refreshes) as they are; when the last one ends, each
    // of them that was due is refreshed once. A run that makes thousands
    // of documents in its own transaction holds one around the run, so
    // that no table is read again per document. Errors of the final
    // refresh go to the error boundary.
    class TRefreshDeferral {
    public:
        explicit TRefreshDeferral(TdmC& module);
        TRefreshDeferral(const TRefreshDeferral&) = delete;
        TRefreshDeferral& operator=(const TRefreshDeferral&) = delete;
        ~TRefreshDeferral();

    private:
        TdmC& m_module;
    };
    // --- receivables and payables made by other modules (DataModCOutsidePZ.cpp) ----------
    // What another module (the leasing instalments, the payroll) hands over
    // to make one record of the receivables and payables agenda. The amounts
    // are in the company's currency; an empty Cislo takes the first free
    // number of the series from its next number on.
    struct TOutsidePZData {
        QString Rada, Cislo;
        QString VarSym, KonSym, SpecSym, BaUcet, KodBanky;
        QString Druh, SmerPlatby = QStringLiteral("V"), Firma;
        QDate KdyUcPripad, KdyVystaveno, DatumSpl;
        double Celkem = 0.0;
        QString UcetMD, UcetD;
        double ZaklDPHz = 0.0, DPHz = 0.0, ZaklDPHs = 0.0, DPHs = 0.0, BezDane = 0.0;
        double ESazbaDPHz = 0.0, ESazbaDPHs = 0.0;
        QDate DatumDPH;
        QString TypDPH;
        bool ZpracovatDPH = false;
        QString Text, Poznamka, Stredisko, Vykon, Zakazka;
        bool PostAutomatically = false;
        // The pairing symbol; empty: the record's own designation.
        QString ParZnak;
        // The partner's name and address as the record shows them, written
        // when given.
        struct TPartner {
            QString Nazev, Oddeleni, Jmeno, Ulice, PSC, Misto, Stat, ICO, DIC;
        };
        std::optional<TPartner> Partner;
    };
    // Makes one receivable or payable with its payments row (CPZZ), posted
    // into the journal when asked (ZpusobUctovani and Uctovano "A"), else
    // stored unposted ("N"), and moves the series past its number. The checks
    // of an internal document come first (the series, the date in the
    // processed period, the kind, the centre, activity and job; the accounts
    // when the record is posted now or names them) and the right to append
    // to the agenda; a refusal writes nothing. Runs inside the caller's unit
    // of work when one is open (under a savepoint of its own, so that its
    // failure leaves the caller's writes as they were), else in a unit of
    // its own. True with Message = Doklad = the designation; false with the
    // reason in Message and nothing written.
    bool PostOutsidePZ(const TOutsidePZData& data, QString& message, QString& doklad);
    // While one lives inside the caller's unit of work, the records
    // PostOutsidePZ makes in that unit take their numbers from the series'
    // next number read (and its row locked) once a series, kept here and
    // moved past each number used; Finish, before the unit commits, moves
    // each series past the last number used once, as the record-by-record
    // advance would have left it. Without Finish the series rows are not
    // moved (the unit is then to be rolled back).
    class TOutsidePZSeries {
    public:
        explicit TOutsidePZSeries(TdmC& module);
        TOutsidePZSeries(const TOutsidePZSeries&) = delete;
        TOutsidePZSeries& operator=(const TOutsidePZSeries&) = delete;
        ~TOutsidePZSeries();
        // Raises the refusal of a series that cannot be moved.
        void Finish();

    private:
        friend class TdmC;
        struct TSeries {
            QString Pristi;  // the next number to try
            QString Last;    // the highest number used, empty for none
        };
        TdmC& m_module;
        std::map<QString, TSeries> m_series;
    };

private:
    TOutsidePZSeries* m_outsidePZSeries = nullptr;  // the run under way, not owned

public:
    // Writes the pairing mark into the paying record ("P", "ID", "B" with
    // its key) and its journal lines in one unit; a failure (another
    // station's lock among them) is shown in an error box and answers false.
    bool SetPairingMarkOfPayment(const QString& agenda, const QString& doklad, int klic, const QString& parZnak);
    // Renumber the documents of the series from the current one on, in the
    // order of their dates and numbers, after the questions; the items and
    // journal lines follow. The protocol goes to the protocol hook; the
    // answer is the number of documents renumbered.
    int RenumberCashDocs(const QString& doklRada, const QString& doklCislo, const QDate& kdyUcPripad);
    int RenumberInternalDocs(const QString& doklRada, const QString& doklCislo, const QDate& fromDate);
    using TProtocolHook = std::function<void(const QString& caption, const QString& text)>;
    static void SetProtocolHook(TProtocolHook hook);

private:
    bool RunPaymentChecks(TPaidMember member, dataset::TField* field);
    // The accounts a kind gives a paying record of the series Rada: the
    // kind's own (an internal document's header; empty for an empty kind)
    // or its posting accounts with the series' account on the cash or bank
    // side, swapped for a paid credit note. False when the kind gives none.
    bool KindAccountsFor(TPaidMember member, const QString& rada, const QString& druh, bool credit, QString& ucetMD,
                         QString& ucetD);
    // The accounts the kind rule last wrote into a paying record, by its
    // dataset, with the record they went to (PayingRecordKey): an account
    // still holding its value was not typed by hand.
    struct TKindGivenAccounts {
        QString Record, UcetMD, UcetD;
    };
    std::map<const dataset::TDataSet*, TKindGivenAccounts> m_kindGivenAccounts;
    static QString PayingRecordKey(dataset::TDataSet& ds);
    // Whether the account (UcetMD or UcetD of DS) holds what a kind gave the
    // record: empty, the kind rule's last value for it, or the account of
    // the kind the record was stored with.
    bool AccountGivenByKind(TPaidMember member, dataset::TDataSet& ds, dataset::TField* account);
    // The first kind of the direction whose account opposite cash or bank
    // has the synthetic part of Account (those without a VAT type first).
    QString SettlingKind(const QString& smer, const QString& account);
    // A payment's account opposite cash or bank (UcetD of a receipt, UcetMD
    // of an expense) made the settled account, unless it already is on its
    // synthetic account or was typed by hand.
    void SettleWithAccount(TPaidMember member, dataset::TDataSet& ds, const QString& settled, const QString& smer);
    // The defaults a bank item and an internal document's header share
    // (pairing mark, text, VAT type and amounts, own amount, direction and
    // column of the kind); false when Field has none of them.
    bool PaymentFieldDefault(dataset::TField* field, QVariant& value);
    // The validation of a table's fields as the user types them: while the
    // record is edited or inserted (and While, when given, holds) and the
    // new value is not empty, Check runs for that field alone; its errors
    // are shown in the discrepancy list under Caption and the value is
    // refused (silent abort). Warnings are not shown here.
    using TFieldCheck = std::function<bool(data::TCheckList& errors, dataset::TField* field)>;
    static void AttachFieldValidation(dataset::TDataSet& ds, const QStringList& fields, const QString& caption,
                                      TFieldCheck check, std::function<bool()> whileTrue = {});
    // The same with a caption that follows the open company's books (the
    // journal's and the receivables' captions differ by the kind of
    // bookkeeping): it is read when a value is refused, not when the table
    // opens.
    static void AttachFieldValidation(dataset::TDataSet& ds, const QStringList& fields,
                                      std::function<QString()> caption, TFieldCheck check,
                                      std::function<bool()> whileTrue = {});
    // Links (or unlinks) an items table to its header's data source; true when that changed it.
    bool LinkItemsToHeader(TFTable& items, dataset::TDataSource& header, bool link);
    // The header's amounts, VAT sums, SlozenyDokl and PocetPolozek from its stored items.
    void SumItemsIntoHeaderFields(dataset::TDataSet& header, const QString& itemsTable);
    // Klic of a new item from the table's key generator, taken back when the save fails.
    void AssignItemKey(dataset::TDataSet& ds, const QString& table);
    // Whether the series and number of the record are taken in the table.
    bool DocumentNumberUsed(dataset::TDataSet& ds, const QString& table);
    // Before the save's unit: a new document whose typed series and number
    // are taken gets the question of the next number (Doklad set to it on
    // yes), and the store is abandoned either way. The proposed number is
    // left to the unit.
    void OfferNextNumberIfUsed(dataset::TDataSet& ds, const QString& table, const QString& caption);
    // Inside the unit: a new document's number is taken for good (Doklad,
    // DoklRada, DoklCislo; TdmL::TakeDocumentNumber): the proposed number
    // another station took meanwhile gives way to the next free one, a
    // typed one is refused with the offer of it ("DocumentNumberUsed").
    void TakeDocumentNumber(dataset::TDataSet& ds, const QString& table);
    int RenumberDocuments(const QString& agenda, const QString& doklRada, const QString& doklCislo,
                          const QDate& fromDate);
    void AttachBankRules();
    // Puts the header of an item into edit (its record lock); another
    // station's lock refuses, code kRefusalHeaderLocked, "Nelze uzamknout
    // hlavičku dokladu. Záznam je blokován uživatelem <holder>. …".
    void LockHeaderForItem(dataset::TDataSet& header, bool& lockedByItem);
    // Before a header's items are deleted with it: another station editing
    // one of them (its record lock) refuses the delete, code "ItemsLocked",
    // "Chyba při mazání položek (Záznam uzamčen uživatelem …). Otevřte
    // záložku Položky …"; the items' locks are then held until the delete
    // ends.
    void RefuseItemsLockedElsewhere(TFTable& header, const QString& itemsTable, const QString& rada,
                                    const QString& cislo);
    // Adds an amount to a total of a series row (LDOKLADY) in whole hundredths.
    void AddToSeriesField(const QString& rada, const QString& field, double amount);
    // Moves the items of a document and their journal lines to a new
    // designation by bound updates in the save under way.
    void MoveItemsToDesignation(const QString& itemsTable, const QString& oldRada, const QString& oldCislo,
                                const QString& rada, const QString& cislo, const QString& doklad);
    bool m_bankHeaderLockedByItem = false;
    bool m_bankRateChange = false;
    TBankItemsBatch* m_bankItemsBatch = nullptr;  // not owned; the batch alive
    // Set while a batch posts an item whose key it just took from the
    // generator (TJournalPosting::KeyIsNew).
    bool m_postingNewKey = false;
    // The paid amounts of a batch item (TBankItemsBatch): false after the
    // user chose to store the item without them.
    bool BatchPaidDocument(TBankItemsBatch::TState& batch, dataset::TDataSet& ds);
    // The paid documents' locks the unit's batches left to its end (see
    // TJournalUnit): raises the refusal when another station holds one.
    void TakePendingPaidLocks(TJournalUnit& unit);
    // The paid document's row read for the batch item being filled; gone
    // when the next fill begins and when the item's paid amounts move.
    std::optional<TPaidRow> m_batchPaidRow;
    // The text of the paid row's select (PaidRow, CountPZByVarSym) while a
    // batch lives; made by its first item.
    QString m_batchPaidRowSelect;
    // The receivables and payables of the variable symbols a batch read
    // ahead (TBankItemsBatch::LookAhead), by the symbol: how many carry it
    // and the row when one does. A symbol whose row an item pays is gone.
    struct TVarSymRows {
        int Count = 0;
        std::optional<TPaidRow> Only;
    };
    QHash<QString, TVarSymRows> m_batchVarSyms;
    void ReadVarSymsAhead(const QStringList& varSyms);
    // Forgets the symbols read ahead whose row is the paid document.
    void ForgetVarSymsOf(const QString& doklSRada, const QString& doklSCislo);
    // A register's value as TDataSet::Lookup gives it (the kinds, the
    // series' currency and type, the chart, the VAT types, the currencies,
    // the columns). While a bank items batch lives each value is read once
    // for the batch, at its first use, as the posting unit keeps the VAT
    // types: on a file the unit holds the shared data's write lock, so no
    // other station changes a register until it ends; on a server a change
    // another station commits meanwhile counts from the next batch (one
    // file reads one state of the registers). The batch itself writes none
    // of the values read this way (never a series' next number or totals).
    // Outside a batch every call reads anew.
    QVariant RegisterValue(dataset::TDataSet& reg, const QString& keyField, const QVariant& key, const QString& field);
    // TdmL::GetPostingAccounts, read once per series and kind for a batch.
    bool PostingAccountsOf(const QString& rada, const QString& druh, QString& ucetD, QString& ucetMD);
    // TdmL::LookupDoklRadyAgenda, read once per series for a batch.
    QString SeriesAgendaOf(const QString& rada);
    // TdmL::SplitDocumentNumberToFields; a batch reads the series codes
    // once (a designation of no series is refused by TdmL as always).
    void SplitPaidDesignation(dataset::TField* designation, const QString& caption, dataset::TField* numberField,
                              dataset::TField* seriesField);
    QHash<QString, QVariant> m_batchRegisters;
    std::optional<QStringList> m_batchSeriesCodes;
    struct TPostingAccounts {
        bool Found = false;
        QString UcetD, UcetMD;
    };
    QHash<QString, TPostingAccounts> m_batchPostingAccounts;
    // The currency of the series a bank item is filled under, read once
    // while the item is being filled (its calculated fields are worked out
    // again for every value it is given; the series do not change
    // meanwhile) and forgotten when the next fill begins.
    QString BankItemSeriesCurrency(const QString& rada);
    // Likewise the direction and currency of the document a bank item
    // pays (its calculated amounts need them); other records read them.
    bool PaidDocDirectionAndCurrency(const dataset::TDataSet& ds, const QString& doklSRada, const QString& doklSCislo,
                                     QString& smerPlatby, QString& mena);
    // GetPZDirectionAndCurrency from the CPZZ row alone; from the tables given, in their order.
    bool PZZDirectionAndCurrency(const QString& doklSRada, const QString& doklSCislo, QString& smerPlatby,
                                 QString& mena);
    bool PZDirectionAndCurrencyFrom(std::initializer_list<QString> tables, const QString& doklSRada,
                                    const QString& doklSCislo, QString& smerPlatby, QString& mena);
    struct TSeriesCurrency {
        bool Filling = false;
        QHash<QString, QString> MenaOf;  // series -> its currency
        bool PaidKnown = false, PaidFound = false;
        QString PaidRada, PaidCislo, PaidSmer, PaidMena;
    } m_bankItemSeriesCurrency;
    // While a header is edited its items stay under the designation they
    // are stored with (the edit-start one) until the header's store moves
    // them: the items table follows the calculated CaItemsRada and
    // CaItemsCislo of the header, and new items take them.
    struct TItemsDesignation {
        bool Pinned = false;
        const QString* StartRada = nullptr;
        const QString* StartCislo = nullptr;
        const bool* LockedByItem = nullptr;  // the header is stored by an item's save
    };
    std::map<const dataset::TDataSet*, TItemsDesignation> m_itemsDesignation;
    static void AddItemsDesignationFields(TFTable& header);
    void FollowItemsDesignation(TFTable& header, TFTable& items, const QString* startRada, const QString* startCislo,
                                const bool* lockedByItem);
    // The series and number the header's items stand under.
    static QString ItemsRadaOf(dataset::TDataSet& header);
    static QString ItemsCisloOf(dataset::TDataSet& header);

public:
    QString BankaItemsRada() { return ItemsRadaOf(taBanka); }
    QString BankaItemsCislo() { return ItemsCisloOf(taBanka); }
    QString IntDoklItemsRada() { return ItemsRadaOf(taIntDokl); }
    QString IntDoklItemsCislo() { return ItemsCisloOf(taIntDokl); }
    QString PrevPrikItemsRada() { return ItemsRadaOf(taPrevPrik); }
    QString PrevPrikItemsCislo() { return ItemsCisloOf(taPrevPrik); }

private:
    // Moves the paid amounts of a paying record (Old: its edit-start
    // values) in the save under way; a paid document that cannot be written
    // refuses the save (data::RefuseRelatedUpdate), one another station
    // holds with its holder's name. True once moved.
    bool UpdatePaidDocument(dataset::TDataSet& ds, const QVariantList& old, bool deleting, const QString& caption);
    // The payment dates and state of a receivable or payable from every
    // record paying it (run after the paying record is written).
    void RefreshPZPaymentDates(const QString& doklSRada, const QString& doklSCislo);
    // The same for many documents ("series\tnumber"), each paying table read
    // once per series and group of numbers.
    void RefreshPZPaymentDates(const QStringList& docs);
    // Writes the payment dates and the payment state of one document.
    void StorePZPaymentState(const QString& doklSRada, const QString& doklSCislo, const QDate& first,
                             const QDate& last);
    // Adds signed amounts to Uhrazeno and UhrazVlastni of a receivable or
    // payable by bound updates in the unit under way.
    void MovePaidAmounts(const QString& doklSRada, const QString& doklSCislo, double zn, double vlastniZn);
    // Posts one paying record through the core: the advance VAT lines, self-assessed VAT, the plain split.
    // A failure refuses the save (kRefusalPostingFailed) or, when the
    // writing itself failed, asks kDecisionStoreUnposted: on "yes" the
    // record is stored with Uctovano "N" and none of its lines. Batch mode
    // answers false instead of refusing.
    bool PostPaymentRecord(dataset::TDataSet& ds, const QVariantList& old, const QString& agenda,
                           const QString& caption, const QString& doklad, bool batchMode, int klic,
                           bool internalHeader = false);
    // Whether a document whose lines were changed by hand (Uctovano "R") is
    // posted again (Decision kDecisionRePost) or its posting removed
    // (kDecisionUnpost): inside a save the answer the save path asked for
    // (TRefusal::Choose raised until it holds one), in batch mode the box.
    bool HandPostingDecision(dataset::TDataSet& ds, bool batchMode, const QString& decision, const QString& question,
                             const QString& caption);
    QStringList m_paidDocsToRefresh;
    // Documents paid by statement items stored while DeferBankRecount is
    // set; their payment dates are refreshed with the statement's recount.
    QStringList m_deferredPaidDocs;

public:
    // --- accounting maintenance (DataModCMaint.cpp) ------------------------------------------
    // The data phase of the accounting module in a maintenance run: the
    // item the run set (nothing without one).
    void RunMaintenance() override;
    // The turnovers recounted once more after every module's data phase
    // (other modules' re-posting writes journal lines).
    void RunMaintenanceAfterModules() override;
    // The steps of the data phase, reported through Item.
    void Maintain(admin::TUdrzbaItem* item);
    // The preparation of a maintenance (step "Inicializace údržby
    // účetnictví"): the tables of the run open for batch work (no rule of a
    // data module runs while the maintenance writes) and the processed-period
    // check off. False when a table could not be opened for batch; with an
    // item the reason is a line of the step's errors.
    bool InitAccountingMaintenance(admin::TUdrzbaItem* item);
    // Undoes exactly what the preparation did (step "Dokončení údržby
    // účetnictví").
    void FinishAccountingMaintenance(admin::TUdrzbaItem* item);
    // The preparation for its lifetime: the finish runs on every path.
    class TMaintenanceScope {
    public:
        TMaintenanceScope(TdmC& module, admin::TUdrzbaItem* item);
        TMaintenanceScope(const TMaintenanceScope&) = delete;
        TMaintenanceScope& operator=(const TMaintenanceScope&) = delete;
        ~TMaintenanceScope();
        bool Prepared() const { return m_prepared; }
        // The finish now (once).
        void Finish();

    private:
        TdmC& m_module;
        admin::TUdrzbaItem* m_item;
        bool m_prepared = false;
        bool m_finished = false;
    };
    // Zeroes and rebuilds from the journal, in one unit of work, the
    // turnovers of kinds and columns, of the chart of accounts with its
    // synthetic rows, the journal's payments of receivables and payables
    // and every line's month and year (step with the journal's caption).
    // Settings carry the monitored period. False when cancelled (nothing
    // changed).
    bool RecalcJournalTotals(admin::TUdrzbaItem* item, const TJournalSettings& settings,
                             const TRecountScope& scope = {});
    // Every column's budget from its kinds, in one unit of work.
    void RecalcColumnBudgets(admin::TUdrzbaItem* item);
    // The document side, each step one unit of work rebuilding what it
    // touches: receivables and payables of missing invoices removed, the
    // invoices copied into them, the header totals of cash documents,
    // statements (with the dates of their items), internal documents and
    // payment orders, and the totals of the document series.
    void RemoveOrphanInvoicePZ(admin::TUdrzbaItem* item);
    void UpdatePZFromInvoices(admin::TUdrzbaItem* item);
    void MaintainPokladna(admin::TUdrzbaItem* item);
    void MaintainBankaItems(admin::TUdrzbaItem* item);
    void MaintainBankaHeaders(admin::TUdrzbaItem* item);
    void MaintainIntDokl(admin::TUdrzbaItem* item);
    void MaintainPrevPrik(admin::TUdrzbaItem* item);
    void ResetSeriesTotals(admin::TUdrzbaItem* item);
    // The paid amounts of receivables and payables cleared, with their
    // posted states repaired and re-posted under the re-post option of a
    // double-entry company.
    void ResetPZPayments(admin::TUdrzbaItem* item);
    // The journal's side, each a step of one unit of work: the turnovers of
    // kinds and columns zeroed; the chart of accounts' opening balances,
    // turnovers and counts zeroed with SU and AU set; the synthetic accounts
    // rolled up from their analytic ones.
    void ResetKindAndColumnTurnovers(admin::TUdrzbaItem* item);
    void ResetChartOfAccountsTurnovers(admin::TUdrzbaItem* item);
    void RecalcAccountTurnovers(admin::TUdrzbaItem* item);
    // Whether the posted states of the documents are repaired: with the
    // re-post option in a company, and always in a household.
    bool RepairsPostedStates(const admin::TUdrzbaItem* item) const;
    // The journal before the re-posting, in one unit of work: the lines of
    // cash, bank, internal documents and own receivables and payables go
    // unless their document keeps them as changed by hand ("R"); for a
    // household (Household) every line goes. Lines of documents that the
    // run posts again stay until their document's own unit replaces them.
    void PrepareRepostJournal(admin::TUdrzbaItem* item, bool household);
    // Every document of the tables posted automatically and not "R" or "M":
    // its lines removed and written again by its posting routine in batch
    // mode, inside the unit under way; a header's (and a receivable's)
    // Uctovano then follows the journal.
    enum class TRepostTables { Cash, Bank, Internal, PZ };
    void RepostDocuments(db::Database& database, TRepostTables tables);
    // The consistency checks of the receivables and payables and of the
    // journal: every record's errors and warnings into the step's lists,
    // each with the record's designation in front; no data change.
    void CheckAllPokladna(admin::TUdrzbaItem* item);
    void CheckAllBanka(admin::TUdrzbaItem* item);
    void CheckAllIntDokl(admin::TUdrzbaItem* item);
    void CheckAllPrevPrik(admin::TUdrzbaItem* item);
    void CheckAllPZ(admin::TUdrzbaItem* item);
    void CheckAllDenik(admin::TUdrzbaItem* item);
    // The work table of receivables and payables emptied and written anew
    // from CPZ, and every payment state, in one unit of work.
    void UpdatePZSettlements(admin::TUdrzbaItem* item);

    // What a maintenance service answers.
    enum class TMaintResult { Done, Refused, Cancelled };
    // The monitored-period dialog's "Nastavit": with the right to change the
    // company settings and the company's data in exclusive use, stores the
    // period (a null date: no bound) and recounts every turnover under it,
    // in one unit of work. Refused: ErrorText says why, nothing changed.
    TMaintResult StoreSledovaneObdobi(const QDate& od, const QDate& doDate, QString& errorText,
                                      const TRecountProgress& progress = {});
    // The company settings' "Přepočet obratů účtů": the account turnovers
    // recounted from the journal under the same conditions.
    TMaintResult RecountAccountTurnovers(QString& errorText, const TRecountProgress& progress = {});
    // The year-end closing of the accounts as at D (the last day of the
    // closed period), in one unit of work: for a double-entry company the
    // chart as at D, the closing journal CDENIKZO and the opening internal
    // documents of series Series dated D + 1; for any company the journal's
    // payments up to D moved to the earlier-period fields and the internal
    // documents of the closed period removed. Refused, with nothing written,
    // when a company account the closing needs is not set or the closing of
    // D was already done; the company's book-opening date becomes D + 1
    // after the commit.
    TMaintResult YearEndAccounts(const QString& series, const QDate& d, QString& errorText);
    // The whole year-end closing as at D in one unit of work, in the
    // wizard's order: the closing operations up to D removed (single entry)
    // or the opening subledger balances rebuilt (double entry); the closing
    // of the accounts (not for a household); the cash documents and bank
    // statements of the closed period carried into opening documents, the
    // payment orders up to D removed, and the settled receivables and
    // payables removed with their invoices, the others' payments moved and
    // those posted in the closed period marked "M"; then the other
    // modules' parts, in their order. Refused as YearEndAccounts is.
    // Progress, when given, is told each step before it runs.
    TMaintResult YearEndClosing(const QString& series, const QDate& d, QString& errorText,
                                const std::vector<TYearEndModule>& otherModules, const TYearEndProgress& progress = {});
    TMaintResult YearEndClosing(const QString& series, const QDate& d, QString& errorText);
    // The routines of the closing, each inside the unit under way.
    void YearEndClosingOperations(db::Database& database, const QDate& d);
    // Why the closing operations up to D may not be removed: the user's
    // missing right to delete them (none when there are none).
    static dataset::TRefusal YearEndClosingOperationsRefusal(db::Database& database, const QDate& d);
    // False when the preparation of the open items was stopped (nothing written).
    bool YearEndSubledgerBalances(db::Database& database, const QDate& d);
    void YearEndCash(db::Database& database, const QDate& d, const TJournalSettings& settings);
    void YearEndBank(db::Database& database, const QDate& d, const TJournalSettings& settings);
    void YearEndPaymentOrders(db::Database& database, const QDate& d);
    void YearEndPZ(db::Database& database, const QDate& d, const TJournalSettings& settings);
    // A test hook called at named points of the maintenance (after a
    // recount's reset, between re-posted documents, between the routines of
    // the closing) while the unit is open.
    static void SetMaintenanceTestHook(std::function<void(const char* point)> hook);
    static void MaintenanceTestPoint(const char* point);
    // The first number of the series that CPOKL, CBANKA or CINTDOKL does
    // not use for an opening document ("0000", then "0000a", "0000b" ... for
    // cash and bank, "0001", "0002" ... for internal documents); empty for
    // any other table.
    static QString FindFreeOpeningNumber(db::Database& database, const QString& table, const QString& series);
    // Texts of the services.
    static QString SharedDataText();
    static QString PreparationFailedText();
    // The year-end closing's text when its tables cannot be prepared.
    static QString YearEndPreparationFailedText();
    static QString MaintenanceStoppedText();

private:
    // The tables of the run in the order of their preparation; the flags of
    // those that were opened for batch, and the saved period check.
    std::vector<TFTable*> MaintenanceTables();
    std::vector<TFTable*> m_batchTables;
    std::vector<TFTable*> m_openedTables;  // opened by the preparation, closed by the finish
    bool m_savedCheckPeriod = false;
    bool m_checkPeriodSaved = false;
    // The company accounts the closing of the accounts writes with.
    struct TYearEndAccounts {
        QString KonecnyRozvazny, PocatecniRozvazny, ZiskuAZtrat, HV;
    };
    TMaintResult RunYearEnd(const QString& series, const QDate& d, QString& errorText, bool accountsOnly,
                            const std::vector<TYearEndModule>& otherModules = {},
                            const TYearEndProgress& progress = {});
    void YearEndAccountsIn(db::Database& database, const TJournalSettings& settings, const TYearEndAccounts& accounts,
                           const QString& series, const QDate& d);
    // Right, exclusive use and preparation of a service; runs Work.
    TMaintResult RunMaintenanceService(QString& errorText, const std::function<bool()>& work);
    // The same with PreparationFailed the text of a preparation that failed.
    TMaintResult RunMaintenanceService(QString& errorText, const QString& preparationFailed,
                                       const std::function<bool()>& work);
    // A table a check step walks: its records' designation (items are
    // named by their document and position) and its two checks.
    struct TCheckedTable {
        TFTable* Table = nullptr;
        dataset::TDataSource* HeaderSource = nullptr;  // items: their header's source
        QString DesignationField;
        std::function<bool(data::TCheckList&)> Errors, Warnings;
    };
    // A check step over every record of Headers and, with Items, every item
    // of each header after it.
    void CheckAllRecords(admin::TUdrzbaItem* item, const QString& caption, const TCheckedTable& headers,
                         const TCheckedTable* items = nullptr);
    // A step of one unit of work over the shared database.
    void RunUnitStep(admin::TUdrzbaItem* item, const QString& caption, const std::function<void(db::Database&)>& work);

public:
    // --- what the document windows read and create (DataModCWindows.cpp) ---------------------
    // The document agendas whose windows show a balance and keep record templates.
    enum class TWindowDocument { Cash, Bank, Internal, PayOrder };
    // The agendas whose new documents are proposed a date.
    enum class TDatedAgenda { Cash, Bank, Internal, PZ, PayOrder };
    static TDatedAgenda DatedAgendaOf(TWindowDocument document);
    // The date proposed for a new document of the agenda (its date of issue,
    // a payment order's date): Wanted, the date the window remembers (today
    // when it is not valid), when it lies inside the company's periods: the
    // processed period and the monitored period, each bound where it is set
    // (the processed one alone when the two do not meet). Otherwise the
    // latest date the agenda's documents carry inside them, otherwise the
    // bound of the periods nearest to Wanted: a company whose books are
    // 2008 is never proposed a date of another year. Without an open
    // company Wanted (or today).
    QDate ProposedDocumentDate(TDatedAgenda agenda, const QDate& wanted = QDate());
    // Receipts less expenses of the cash documents (Cash) or the statement
    // items (Bank): of one series in its currency (Castka), or with an
    // empty series of all of them in the home currency (CastkaVlastni).
    // Bound values only; the sums are added in whole hundredths.
    double DocumentsBalance(TWindowDocument document, const QString& doklRada);
    // The query of the paid-document selection: the sixteen columns of the
    // receivables and payables (the fourteenth ParZnak in double-entry
    // books, Druh otherwise) whose KeyField equals the parameter :Klic.
    QString PaidDocumentSelectSql(const QString& keyField, bool doubleEntry);
    // The template text of the current document with its stored items:
    // "Recs=n", the document's "name=value" lines, then each item's lines
    // with "@k" in front of the name, joined by CR.
    QString DocumentTemplateText(TWindowDocument document);
    // "@#13" and the current item's "name=value" lines, joined by CR.
    QString ItemTemplateText(TWindowDocument document);
    // Creates a document (in the series its table is linked to) and its
    // items from a template text in one unit of work: the document dated
    // as a new one of its agenda is proposed (ProposedDocumentDate of
    // today), each item a new record with a fresh key, every record stored
    // through its rules (checks, paid documents, posting, the header's
    // totals from its items). A refused record leaves nothing: false.
    bool ApplyDocumentTemplate(TWindowDocument document, const QString& text);
    // Appends one item to the current document from an item template, with
    // a fresh key, stored through the item rules; false when refused.
    bool ApplyItemTemplate(TWindowDocument document, const QString& text);

private:
    struct TDocumentTables {
        TFTable* Header;
        TFTable* Items;
        QString ItemsTable;
    };
    TDocumentTables TablesOf(TWindowDocument document);
    dataset::TDataSource* HeaderSourceOf(TWindowDocument document);
};

// The accounting documents data module of the program (null until created).
extern TdmC* dmC;

// Makes the module's posting core the journal the invoice posting writes
// (DataModCInvoiceJournal.cpp), or takes it back.
void InstallInvoiceJournal(TdmC& module, bool install);

}  // namespace pelorn::documents
