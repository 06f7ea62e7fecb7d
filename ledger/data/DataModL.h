#pragma once

#include "data/DAbsSL.h"
#include "foundation/FDBTable.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TDataSource.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace pelorn::data {
class TNotifyEvents;
struct TCheckList;
}  // namespace pelorn::data
namespace pelorn::db {
class ExclusiveUse;
class SqlBuilder;
}  // namespace pelorn::db

namespace pelorn::ledger {

// The refusals of an account number the chart cannot hold.
inline const QString kRefusalUcetEmpty = QStringLiteral("UcetEmpty");
inline const QString kRefusalUcetInvalid = QStringLiteral("UcetInvalid");
// A document series, a kind or an account that another module's records
// use is neither deleted nor given another code.
inline const QString kRefusalValueInUse = QStringLiteral("ValueInUse");
// A save whose document series could not be moved on is refused.
inline const QString kSeriesNotAdvanced = QStringLiteral("SeriesNotAdvanced");
// The decision of a save whose typed document number another document has:
// "yes" takes the series' next free number.
inline const QString kDecisionNextFreeNumber = QStringLiteral("DocumentNumberUsed");

// The fields of one of the company's own bank accounts (LFIRMAUC).
struct TFirmaUctData {
    QString NazevUctu;
    QString BaUcet;
    QString KodBanky;
    QString SpecSym;
    QString Misto;
    QString DoklRada;
    QString IBAN;
    QString SWIFT;
    QString AdresaBanky;
};

// What a refused change of the VAT period answers.
enum class TObdobiDPHResult {
    Done,
    AlreadyLocked,  // the period is locked; nothing changed
    NotLocked,      // unlocking a period that is not locked; nothing changed
    InvalidPeriod,  // a bound is missing or the start lies after the end
    NoFirma,        // no company is open
};

// The ledger data module of the open company: the company's settings row
// (LFIRMA), its own bank accounts, the address book, the document series,
// kinds, VAT types, currencies with their rates, the chart of accounts, the
// cash-journal columns and the small registers (centres, activities, jobs,
// texts, account classes, statement algorithms and VAT record groups) on the
// company's shared database (dbS "PelornLS", folder "LDATA\S"), and the
// agendas (LAGENDY) on its local database (dbL "PelornLL", "LDATA\L").
//
// With no company open every table is closed, the settings read as false,
// 0 or empty and the checks answer as for a company with no periods set.
class TdmL : public data::TdmAbsSL {
public:
    TdmL();
    ~TdmL() override;

    QString ClassName() const override { return QStringLiteral("TdmL"); }
    QString DatabaseNameS() const override { return QStringLiteral("PelornLS"); }
    QString DatabaseNameL() const override { return QStringLiteral("PelornLL"); }
    QString ModuleFolder() const override { return QStringLiteral("LDATA"); }

    // --- data-module protocol ---------------------------------------------------
    // Opens every ledger table of the company; LFIRMA gets its one row (one
    // is appended with the defaults "CZK", posting mode "A" and VAT rounded
    // to 2 places, DPHZaokMist -2, when the table is empty) and the
    // processed period is loaded from it.
    void OpenTables() override;
    // Closes every table (pending edits cancelled) and forgets the databases.
    void CloseData() override;
    // Sets the captions of the kind of bookkeeping of the open company (or
    // the company's defaults when none is open) and reloads the periods.
    void FirmaChanged() override;
    void SetTableConfirmations(bool confirmPost, bool confirmDelete) override;
    // LFIRMAUC.FormatHB: the home-banking formats with their descriptions.
    bool FillFieldCodeList(dataset::TField* field, QStringList& items, int& value) override;
    // "Kontrola účtového rozvrhu": each account of the chart that UcetRefusal
    // refuses is an error naming the account, its name and the refusal.
    QString RecordCheckCaption() const override;
    void CheckRecords(QStringList& warnings, QStringList& errors) override;

    // A company is open: the settings row is there.
    bool IsFirmaOpen() const;

    // --- captions of the kind of bookkeeping --------------------------------------
    // Set at every company change: a household keeps cash and planned
    // receipts and expenses; double-entry books keep an accounting journal.
    const QString& CashCaption() const { return m_cashCaption; }
    const QString& PZCaption() const { return m_pzCaption; }
    const QString& JournalCaption() const { return m_journalCaption; }
    const QString& ColumnsCaption() const { return m_columnsCaption; }
    const QString& KindsCaption() const { return m_kindsCaption; }
    const QString& SubjectGenitive() const { return m_subjectGenitive; }
    // The kind of bookkeeping the captions were set for: "J" double entry,
    // "P" single entry, "H" household (empty when no company is open).
    const QString& FirmaKind() const { return m_firmaKind; }
    // Sets the captions for a kind of bookkeeping (TypOrganizace of the
    // company); FirmaChanged calls it with the open company's kind.
    void SetFirmaKind(const QString& typOrganizace);
    bool IsDoubleEntry() const;
    bool IsHousehold() const;

    // --- the settings row (LFIRMA) ------------------------------------------------
    // The settings values; false, 0 or empty with no company open.
    bool FirmaBool(const QString& fieldName) const;
    int FirmaInt(const QString& fieldName) const;
    QString FirmaString(const QString& fieldName) const;
    // A date bound: null for Null and for a date at or before 30.12.1899
    // (the stored zero date), which both mean "no bound".
    QDate FirmaDate(const QString& fieldName) const;
    // Loads the processed period from ZpracovavaneObdobiOd/Do (a Null or 0
    // bound is open); called on opening and after the settings row is saved.
    void LoadZpracovavaneObdobi();

    // --- period checks ----------------------------------------------------------------
    // True when the check is off, or the date is not before the start and,
    // when the end is set, not after it.
    bool IsDateInZpracovavaneObdobi(const QDate& date) const;
    // The same for a date field; true for a Null date.
    bool IsDateFieldInZpracovavaneObdobi(const dataset::TField* field) const;
    // True when the company has no monitored period, or the date lies in it
    // (an end of Null or 0 is open).
    bool IsInSledovaneObdobi(const QDate& date) const;
    // True when either date that is set lies outside the VAT period
    // ObdobiDPHOd..ObdobiDPHDo (a bound of Null or 0 is open).
    bool IsOutsideObdobiDPH(const QDate& date1, const QDate& date2) const;
    // Clears TextNadKlic and TextPodKlic of the settings row (to 0, no key)
    // when their memo text (LMEMO) is missing, and stores the row; true when
    // one was cleared.
    bool CheckFirmaTextKeys();
    // Stamps LFIRMA.DatumCasZmenyDeniku with the present time and stores it.
    void MarkDenikChanged();

    // --- the VAT-period lock ---------------------------------------------------------
    // Whether the VAT period is locked; Info is the lock's text when locked,
    // otherwise the last unlock's text.
    bool IsObdobiDPHLocked(QString& info) const;
    // Locks From..To: the open VAT period becomes the larger part of it left
    // outside From..To (today..yesterday, which no date lies in, when From..To
    // covers all of it), the period before is kept in the Old fields and the
    // lock names the user and time. Refused when already locked.
    TObdobiDPHResult LockObdobiDPH(const QDate& from, const QDate& to);
    // Sets the open VAT period (and the Old fields); refused when locked.
    TObdobiDPHResult SetObdobiDPH(const QDate& from, const QDate& to);
    // Clears the lock and restores the period from the Old fields.
    TObdobiDPHResult UnlockObdobiDPH();

    // --- document series and numbering -----------------------------------------------
    // Document numbers compare by length, then by text: the order IncAlphaNum
    // produces, so "100" follows "99" and "A10" follows "A9". <0, 0, >0.
    static int CompareDocumentNumbers(const QString& a, const QString& b);
    // The series code followed by its PristiCislo; empty for an unknown series.
    QString GetNextDocumentNumber(const QString& rada);
    // The one way a stored document moves its series on: after the number
    // Cislo of the series was used, PristiCislo becomes IncAlphaNum(Cislo)
    // unless it is greater already. The advance is a part of the unit of work
    // under way, the save of the record that uses the number (TSaveUnit) or
    // the caller's own transaction, so the number and the record commit
    // together or not at all; with neither it is a unit of its own. The
    // series row is locked before it is read, so two stations never move it
    // back. A document without a series moves nothing. A failure writes
    // nothing and answers the refusal (code kSeriesNotAdvanced) the caller
    // refuses its save with: the series missing, its row held by another
    // user, a next number too long for the field, an engine error. The
    // series register shows the new number once the unit has committed.
    [[nodiscard]] dataset::TRefusal AdvanceNextDocumentNumber(const QString& rada, const QString& cislo);
    // The series' next number read inside the unit of work under way (the
    // save's, or the caller's transaction) after its row is locked for the
    // unit, so that a station taking a number of the series waits for
    // another one's unit and then reads what that stored. Empty for an
    // unknown series.
    QString LockNextDocumentNumber(const QString& rada);
    // The designation proposed for a new document of the series (the code
    // and its next number), remembered for the dataset: a save of the record
    // with that number still knows that the user kept it (TakeDocumentNumber).
    // An empty series proposes nothing and forgets an earlier proposal.
    QString ProposeDocumentNumber(const dataset::TDataSet& ds, const QString& rada);
    // Whether the new record of the dataset has the series and number
    // proposed for it.
    bool IsProposedDocumentNumber(const dataset::TDataSet& ds, const QString& rada, const QString& cislo) const;
    // The fields of a document's number and the table the numbers are unique in.
    struct TDocumentNumberFields {
        QString table;
        QString designation;  // series and number in one field (Doklad, DokladS)
        QString series;       // DoklRada, DoklSRada
        QString number;       // DoklCislo, DoklSCislo
        // The fields that follow the number besides these (a variable
        // symbol); run after the three are set.
        std::function<void(dataset::TDataSet& ds, const QString& rada, const QString& cislo)> follow;
    };
    // Inside the save's unit of a new document: the number is taken for
    // good. The series is locked first (LockNextDocumentNumber), so two
    // stations numbering in one series take turns. A number that is free
    // stays. A number another document has meanwhile: when it is still the
    // proposed one, the series' next free number replaces it without a
    // question; when the user typed it, the save is refused with the
    // decision kDecisionNextFreeNumber, and on "yes" the retry takes the
    // next free number ("no" leaves the record as typed, unsaved). The
    // fields are set without their cascades (nobody is asked inside the
    // unit) and come back if the unit rolls back. The caller advances the
    // series past the number stored (AdvanceNextDocumentNumber) in the
    // same unit. A record not inserted or without a series is left alone.
    void TakeDocumentNumber(dataset::TDataSet& ds, const TDocumentNumberFields& fields);
    // The first number of the series from its next number on that no row of
    // the table has, read in the unit under way.
    QString NextFreeDocumentNumber(const QString& table, const QString& seriesField, const QString& numberField,
                                   const QString& rada, const QString& from);
    // The longest series of LDOKLADY (compared case-sensitively) that
    // prefixes the designation, and the rest. An empty designation gives
    // true with both empty; no matching series false with both empty.
    bool SplitDocumentNumber(const QString& designation, QString& rada, QString& cislo);
    // The same split against the series codes read before (SeriesCodes), for
    // many designations split while the series list stays as it is.
    static bool SplitDocumentNumber(const QString& designation, const QStringList& seriesCodes, QString& rada,
                                    QString& cislo);
    QStringList SeriesCodes();
    // Stores the split of the designation into the series and number fields.
    // A series not in the list is shown in the discrepancy list
    // "Nesrovnalosti - " + Caption and aborts silently.
    void SplitDocumentNumberToFields(dataset::TField* designationField, const QString& caption,
                                     dataset::TField* numberField, dataset::TField* seriesField);
    // Checks the designation in Field: the series must be in LDOKLADY, the
    // number must not be empty, and in agenda mode the series' agenda must
    // be Agenda ("PZ" also takes "PF" and "VF"); otherwise the series must
    // be the Rada of SeriesTable's current row. Messages go to List with
    // Field as their object; answers the number added.
    int ValidateDocumentNumber(data::TCheckList& list, dataset::TField* field, const QString& agenda, bool agendaMode,
                               dataset::TDataSet* seriesTable);
    // Adds "Označení dokladu %s neodpovídá klíčovým údajům ..." when the
    // designation differs from series + number.
    void CheckDocumentDesignationKeys(dataset::TField* designationField, dataset::TField* seriesField,
                                      dataset::TField* numberField, int& count, data::TCheckList& errors);
    // When another record of the fields' table already has that series and
    // number: asks whether to take the number after the highest one used in
    // the series; true on a duplicate, Proposal empty when declined.
    bool OfferNextFreeDocumentNumber(dataset::TField* seriesField, dataset::TField* numberField, const QString& caption,
                                     QString& proposal);
    // The same, but false at once when series and number both equal their
    // values at the start of the edit or are those proposed for a new record.
    bool OfferNextFreeDocumentNumberOnChange(dataset::TField* seriesField, dataset::TField* numberField,
                                             const QString& editStartSeries, const QString& editStartNumber,
                                             const QString& caption, QString& proposal);
    // The highest number used in the series (CompareDocumentNumbers order)
    // among the stored rows of the table, or empty.
    QString HighestDocumentNumber(dataset::TTable& table, const QString& seriesField, const QString& numberField,
                                  const QString& rada);
    // The series of an agenda (and a document type when given), in code order.
    QStringList DoklRadyOfAgenda(const QString& agenda, const QString& typDokladu = {});
    // The user's choice of a series from a list titled "Vyberte dokladovou
    // řadu " + Caption; the windows install the chooser. False when none.
    using TSelectDoklRadaHandler =
        std::function<bool(const QString& title, const QStringList& rady, const QStringList& nazvy, QString& rada)>;
    static void SetSelectDoklRadaHandler(TSelectDoklRadaHandler handler);
    bool SelectDoklRada(const QString& caption, const QString& agenda, QString& rada, const QString& typDokladu = {});
    // The series exists and its agenda is "ID".
    bool IsRadaOfInternalDocuments(const QString& rada);
    QString LookupDoklRadyAgenda(const QString& rada);
    // When a ledger register holds an unsaved record: the message naming the
    // registers in "[%s]" and true.
    bool WarnUnsavedRegisters();

    // --- kinds, accounts, VAT, turnovers ---------------------------------------------
    // The kind's accounts; the series' Ucet, when set, replaces the debit
    // account of a receipt kind or the credit account of an expense kind.
    // False unless exactly one kind matches.
    bool GetPostingAccounts(const QString& rada, const QString& druh, QString& ucetD, QString& ucetMD);
    bool LookupDruhAccounts(const QString& druh, QString& ucetMD, QString& ucetD);
    QString LookupDruhSloupec(const QString& druh);
    // The default kind for paying a document ("PF", "VF" by document type,
    // other agendas by Direction "P" receipt / "V" expense), else DefaultKind.
    QString GetDefaultDruhForDocument(const QString& agenda, const QString& typDokladu, const QString& defaultKind,
                                      const QString& direction);
    // A kind with a VAT type used without VAT, or the reverse: true with the
    // message. Checked only while a company is open.
    bool CheckDruhMatchesVat(const QString& druh, bool processVat, const QDate& datumDPH, QString& message);
    // False when base and VAT are both 0; otherwise true when the entered VAT
    // differs from the VAT computed from the base by more than the split of
    // (base + VAT) as a gross amount would explain, plus 0.51.
    bool IsVatAmountOutOfTolerance(bool isBasicRate, double reducedRate, double basicRate, double vat,
                                   double base) const;
    // The non-zero amounts whose VAT-return line the VAT type does not set
    // (layout before 1.5.2004 or from then, by Date); true when any.
    bool ListAmountsWithoutVatReturnLine(const QString& typDPH, double zaklDPHz, double dphz, double zaklDPHs,
                                         double dphs, double bezDane, const QDate& date, QStringList& list);
    // 0 when the VAT type sets both a main and a secondary VAT-return line.
    double VatTypeAmountOrZero(const QString& typDPH, double amount);
    // Writes into the synthetic row of an analytic account the sums of its
    // analytic accounts' PSMD, PSD, ObratMD, ObratD and their count in
    // PocetAU (Excluding: the account itself is about to go, left out of the
    // sums and the count). Nothing for a synthetic account. A locked
    // synthetic row raises "Záznam uzamčen uživatelem %s.".
    void RollUpSyntheticAccount(const QString& ucet, bool excluding);
    // LSLOUPCE.Rozpocet := the sum of LDRUHY.Rozpocet of the column's kinds.
    void UpdateSloupecRozpocet(const QString& sloupec);
    // The calculated fields of a chart-of-accounts row (taRozvrh and any
    // table with its fields): CaZustatek, CaZustatekMD, CaZustatekD, CaSign,
    // CaTrida, CaPrevStr, CaTyp, CaPS, CaObrat, CaNazevTypu, CaLzeUctovat.
    static void CalcRozvrhFields(dataset::TDataSet& dataSet);
    // Adds those calculated fields to a table with the fields of LROZVRH.
    static void AddRozvrhCalcFields(dataset::TDataSet& dataSet);
    // Whether an account number may be stored in the chart: it begins with
    // the three digits of its synthetic account, and its analytic part (up
    // to three more characters) holds letters and digits only. Empty when
    // it may; otherwise code kRefusalUcetEmpty ("Účet musí být vyplněn.")
    // or kRefusalUcetInvalid ("Účet <ucet> musí začínat trojmístným číslem
    // syntetického účtu a analytika smí obsahovat jen písmena a číslice.").
    static dataset::TRefusal UcetRefusal(const QString& ucet);

    // --- currencies ---------------------------------------------------------------------
    // Amount in the home currency: unchanged when Mena is empty or the
    // company keeps no foreign currencies; otherwise RoundEx(-6, Amount ×
    // Kurz / KurzMn), KurzMn 0 counting as 1. False, Result 0 and the text
    // on a computing failure.
    bool ConvertCurrencyAmount(const QString& mena, double kurzMn, double kurz, double amount, double& result,
                               QString& errorText) const;
    // The rate of LMENYKURZY for the date, stepping back over non-working
    // days (weekends, Easter Monday and the holidays of the general
    // calendar; at most 10 steps) to the last working day; otherwise the
    // rate stored in LMENY (0 for an unknown currency). FromTable tells
    // whether a dated rate was found, so a caller can warn of the fallback.
    double GetCurrencyRateForDate(const QString& mena, const QDate& date, bool* fromTable = nullptr);

    // --- address book -----------------------------------------------------------------------
    // A field of the LADRESY row of the partner as text; empty when not found.
    QString LookupAdresyField(const QString& firma, const QString& fieldName);
    QString LookupAdresyNazevInformativni(const QString& firma);
    QString LookupAdresyBaUcet(const QString& firma);
    QString LookupAdresyKodBanky(const QString& firma);
    QString LookupAdresySpecSym(const QString& firma);
    QString LookupAdresyTitul(const QString& firma);
    QString LookupAdresyKrestniJmeno(const QString& firma);
    QString LookupAdresyPrijmeni(const QString& firma);
    QString LookupAdresyZaPrijmenim(const QString& firma);
    QString LookupAdresyTelefon(const QString& firma);
    QString LookupAdresyMobil(const QString& firma);
    QString LookupAdresyEmail(const QString& firma);
    QString LookupAdresyUlice(const QString& firma);
    QString LookupAdresyPOBox(const QString& firma);
    QString LookupAdresyPSC(const QString& firma);
    QString LookupAdresyMisto(const QString& firma);
    // The Nazev of a centre, job, activity or account; empty when not found.
    QString LookupStrediskoNazev(const QString& kod);
    QString LookupZakazkaNazev(const QString& kod);
    QString LookupVykonNazev(const QString& kod);
    QString LookupUcetNazev(const QString& ucet);
    // Checks of the current address-book record, or of one field of it
    // (Field null: all). True when a message was added.
    bool CheckAddressErrors(data::TCheckList& list, dataset::TField* field);
    bool CheckAddressWarnings(data::TCheckList& list, dataset::TField* field);
    // The same checks of the current row of Record (a cursor over LADRESY
    // that the caller owns), so that a report walks the address book
    // without moving the window's table.
    bool CheckAddressErrors(data::TCheckList& list, dataset::TDataSet& record, dataset::TField* field);
    bool CheckAddressWarnings(data::TCheckList& list, dataset::TDataSet& record, dataset::TField* field);

    // --- own bank accounts --------------------------------------------------------------------
    // The main account (Hlavni true) of the open company; false when none.
    bool GetMainFirmaUctData(TFirmaUctData& data);
    QString GetMainFirmaUctNazevUctu();
    QString GetMainFirmaUctBaUcet();
    QString GetMainFirmaUctKodBanky();
    QString GetMainFirmaUctSpecSym();
    QString GetMainFirmaUctIBAN();
    QString GetMainFirmaUctSWIFT();
    QString GetMainFirmaUctAdresaBanky();
    QString GetMainFirmaUctMisto();

    // --- texts register -----------------------------------------------------------------------
    // The first text of LTEXTY beginning with Typed (empty when the company
    // does not complete texts or none matches).
    QString CompleteFromTexty(const QString& typed);
    // Appends a non-empty text that is not yet in LTEXTY when the company
    // adds texts; true when appended.
    bool AddTextToTexty(const QString& text);

    // --- exclusive use of the company ------------------------------------------------
    // The company's shared data in exclusive use of this program instance
    // for as long as the returned object lives, so that no other station or
    // instance can open the company until the caller's work is done. Null,
    // with the reason in ErrorText, while another station or instance uses
    // the company, or when no company is open.
    std::unique_ptr<db::ExclusiveUse> LockFirmaExclusively(QString& errorText);

    // --- VAT record groups --------------------------------------------------------------------
    // Points taSkZazPv at "LSkZazPv.DB" or, with V11, at "LSkZPv11.DB"
    // (closed meanwhile, reopened when it was open).
    void SetSkZazPvTable(bool v11);

    // --- register rules (DataModLRegisters.cpp) ----------------------------------------------
    // The rules of the registers hold for every writer, with or without a
    // window; the module installs them once, when it is created. Each save
    // is one unit of work with the writes its rules make (TSaveUnit):
    //  - LSLOUPCE: calculated CaNazevTypu (the column type's name) and
    //    CaRozdil (budget less turnover, to hundredths);
    //  - LDRUHY: a stored or deleted kind sets the budget of its column
    //    (and of the column it left) to the sum of its kinds' budgets;
    //  - LROZVRH: SU and AU follow Ucet (characters 1-3 and 4-6); a stored
    //    or deleted analytic account rolls its synthetic account up (and the
    //    one it left); another station's lock of the synthetic row refuses
    //    the save with the holder's name and station, and nothing is stored;
    //  - LADRESY: a partner is stored only when CheckAddressErrors finds
    //    nothing (the discrepancy list "Nesrovnalosti - Adresář" shows the
    //    errors and warnings, and the post ends silently);
    //    deleting a partner deletes its accounts, addresses and
    //    persons, and a changed partner code moves them along;
    //    PocetUctu and PocetOsob count its accounts and persons;
    //  - LMENY: deleting a currency deletes its dated rates (LMENYKURZY),
    //    and a changed currency code moves them along;
    //  - LTEXTY: a new text takes its Klic from the key generator (given
    //    back to the field when the save is refused).
    // Every change of a register's tables needs the rights of its agenda's
    // entity (LedgerAgendas), and of the company's own bank accounts right
    // 102 of the company settings (7010).
    // The captions of the centres, activities and jobs registers: a
    // household keeps places, activities and persons.
    QString StrediskaCaption() const;
    QString VykonyCaption() const;
    QString ZakazkyCaption() const;
    // The sums of the turnovers and budgets over all kinds (LDRUHY), to
    // hundredths, and the status text the kinds window shows them in.
    struct TDruhyTotals {
        double Obrat = 0.0;
        double Rozpocet = 0.0;
        int Count = 0;
    };
    TDruhyTotals DruhyTotals();
    QString DruhyTotalsText();
    // Recounts the accounts (LADRUCT) and persons (LADROS) of a partner
    // into its PocetUctu and PocetOsob (in the save under way, if any).
    void UpdateAdresyCounts(const QString& firma);

    // --- series, kinds and accounts other modules use --------------------------------------
    // The ledger's values that the records of other modules name.
    enum class TLedgerValue { Series, Kind, Account };
    // A module's answer for a value: the names of its agendas whose records
    // use it, and in Unchecked those it could not look into (they count as
    // using it).
    using TValueUseCheck = std::function<QStringList(TLedgerValue what, const QString& value, QStringList& unchecked)>;
    // A module above the ledger registers its answer while it lives (Owner
    // names it for the unregistering).
    void RegisterValueUse(const void* owner, TValueUseCheck check);
    void UnregisterValueUse(const void* owner);
    // Asks every registered module, in the order they registered. Refused
    // (code kRefusalValueInUse) when a record uses the value or a place
    // could not be checked, e.g. "Dokladovou řadu %1 nelze smazat, protože
    // je použita v agendách:" ("Označení dokladové řady %1 nelze změnit,
    // ..." for a changed code) and one agenda a line, a place not checked
    // followed by " - Nepodařilo se prověřit agendu. Opakujte později".
    // LDOKLADY, LDRUHY and LROZVRH ask it in the unit of a delete and of a
    // save that changes the code.
    dataset::TRefusal ValueInUseRefusal(TLedgerValue what, const QString& value, bool deleting);

    // --- tables --------------------------------------------------------------------------------
    TFTable taFirma, taFirmaUct, taAdresy, taAdrUct, taAdrAdr, taAdrOs, taAlgoritmy, taDoklRady, taDruhy, taMeny,
        taMenyKurzy, taRozvrh, taSDph, taSkZazPv, taSloupce, taStred, taTexty, taTridy, taVykony, taZakazky, taAgendy;
    dataset::TDataSource dsFirma, dsFirmaUct, dsAdresy, dsAdrUct, dsAdrAdr, dsAdrOs, dsAlgoritmy, dsDoklRady, dsDruhy,
        dsMeny, dsMenyKurzy, dsRozvrh, dsSDph, dsSkZazPv, dsSloupce, dsStred, dsTexty, dsTridy, dsVykony, dsZakazky,
        dsAgendy;
    // The multiplexer of dsSloupce the column windows subscribe to.
    data::TNotifyEvents* SloupceNotify() const { return m_sloupceNotify.get(); }

private:
    void SetUpComponents();
    void AttachHandlers();
    void InstallRegisterRules();
    // Refreshes a browsing table once the save under way has committed (at
    // once outside a save), so that it never shows rows a refused save wrote.
    static void RefreshAfterSave(dataset::TTable& table);
    // Makes the rows this unit's before they are read for an update: a
    // write that changes nothing, which holds them on every engine until
    // the unit ends, so that a second station summing the same rows waits
    // and then reads what this one stored.
    static void LockRowsForUpdate(db::Database& database, const QString& table, const QString& field,
                                  const db::SqlBuilder& condition);
    void EnsureFirmaRow();
    db::Database& SharedDb() const;
    QVariant FirmaValue(const QString& fieldName) const;
    // The address book's field of the name (without regard to case) as its
    // stored table spells it; empty when the table has no such field. The
    // field names are read from the catalogue once while the company stays
    // open (a report asks for a partner's field row after row), and again
    // for a name they lack, so that a field added meanwhile is found.
    QString StoredAdresyField(db::Database& database, const QString& table, const QString& fieldName);
    bool ReadMainFirmaUct(TFirmaUctData& data);
    void PostFirma(const std::function<void(dataset::TDataSet&)>& change);

    std::unique_ptr<data::TNotifyEvents> m_sloupceNotify;
    std::vector<std::pair<const void*, TValueUseCheck>> m_valueUses;
    QString m_firmaKind;
    QHash<QString, QString> m_adresyFields;  // upper-cased name -> stored name
    const db::Database* m_adresyFieldsOf = nullptr;
    QString m_adresyFieldsTable;
    // The designation proposed for the new record of each dataset.
    QHash<const dataset::TDataSet*, QString> m_proposedNumbers;
    QString m_cashCaption, m_pzCaption, m_journalCaption, m_columnsCaption, m_kindsCaption, m_subjectGenitive;
};

// The ledger data module of the program (null until created).
extern TdmL* dmL;

}  // namespace pelorn::ledger
