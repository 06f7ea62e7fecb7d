#pragma once

#include "data/DAbsS.h"
#include "data/QGOlderEditionCopy.h"
#include "foundation/FDBTable.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TDataSource.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace pelorn {
class TExIniFile;
}
namespace pelorn::db {
class Database;
}
namespace pelorn::data {
class TNotifyEvents;
struct TCheckList;
}  // namespace pelorn::data
namespace pelorn::ledger {
class TdmL;
}
namespace pelorn::admin {
class TUdrzbaItem;
}
namespace pelorn::exchange {
class TFandData;
}

namespace pelorn::assets {

class TPlanData;
enum class TAssetWindow;

// How the posting runs of TdmJ go.
struct TAssetPostingOptions {
    // The events a unit of work holds at most.
    int UnitSize = 500;
    // Called after each source row (the wizard keeps its window painted).
    std::function<void()> AfterRow;
};

// The fixed-assets data module of the open company: the asset cards with
// their items, technical appreciation and tax and accounting depreciation,
// the small assets, the leased assets with their payment calendar and tax
// costs, the classification register and the module's parameters (one row
// of JPARAMMAJ), all on the company's shared engine database (folder
// "JDATA"). Windows bind to its data sources and never own data.
//
// Every detail row of an asset is saved in one unit of work with the
// asset's stored totals: the row, the recount of the totals by one
// aggregate statement per detail table, and the quiet store of the asset.
// While a detail row is inserted, edited or deleted the asset row is held
// in edit, which holds the engine's record lock on it.
//
// With no company open every table is closed and the lookups answer empty.
class TdmJ : public data::TdmAbsS {
public:
    explicit TdmJ(ledger::TdmL& ledger);
    ~TdmJ() override;

    QString ClassName() const override { return QStringLiteral("TdmJ"); }
    QString DatabaseNameS() const override { return QStringLiteral("PelornJS"); }
    QString ModuleFolder() const override { return QStringLiteral("JDATA"); }
    // Opens the eleven tables in the order parameters, classification,
    // assets and their four details, small assets, leased assets and their
    // two details; the details follow their master. JPARAMMAJ gets its one
    // row (appended with its defaults when the table is empty), and the key
    // generators of JPOLOZKY and JTECHZHOD stand after their stored keys.
    void OpenTables() override;
    void CloseData() override;
    // The six master/detail rules of the module: the four details of
    // JMAJETEK and the two of JLEASING, each on InvCislo.
    void WriteCheckRules(TExIniFile& iniFile) override;
    // The code lists of Typ, ZpusobDanOdepisovani, ZpusobUcOdepisovani and
    // the VAT-rate fields of the payment calendar, only while a company is
    // open; the index of the line of the field's current value.
    bool FillFieldCodeList(dataset::TField* field, QStringList& items, int& value) override;
    // The module's data phase of the maintenance under the item being run.
    void RunMaintenance() override;
    // The steps "Inicializace údržby majetku" (the eight tables of cards,
    // leased assets and their rows opened for exclusive batch work), then,
    // while the item may go on, "Dlouhodobý majetek" and "Leasingový
    // majetek" (every card's stored totals rebuilt from its rows, one unit a
    // card, so that a cancel leaves each card recounted or as it was), and
    // "Dokončení údržby majetku" on every path. An error of a step becomes
    // a line of its errors. Nothing without an item or an open company.
    void MaintainData(admin::TUdrzbaItem* item);

    bool IsFirmaOpen() const;
    // The company keeps double-entry books.
    bool IsPU() const;
    ledger::TdmL& Ledger() const { return m_ledger; }
    // The company's shared database; raises when no company is open.
    db::Database& SharedDb() const;

    // --- module parameters (JPARAMMAJ) -------------------------------------------------
    // A value of the parameters row: Null with no company open.
    QVariant ParamValue(const QString& fieldName) const;
    QString ParamString(const QString& fieldName) const { return ParamValue(fieldName).toString(); }
    // Appends the one row with its defaults when the table has none, in one
    // statement, so that two stations opening an empty table append one row.
    void EnsureParamRow();

    // The checks of the parameters row: a series missing from the
    // document series, and in double-entry books an account missing from
    // the chart or a synthetic account with analytics.
    bool CheckParamMajErrors(data::TCheckList& list);
    // Stores the values of the settings page into the one row (appended when
    // missing). Refused, with nothing stored, while no company is open, when
    // a check fails (its lines), and without the right to change the
    // company's settings (right 102 of 7010).
    dataset::TRefusal StoreParamMajValues(const std::vector<std::pair<QString, QVariant>>& values);
    static inline const QString kRefusalParamMaj = QStringLiteral("AssetParamsRefused");
    // The series the posting wizard posts with (DoklRadaUcMaj), checked
    // before its run: in single-entry books it passes (each document checks
    // its series), otherwise it must be a series of internal documents.
    // Empty when it passes, else the line to show.
    QString PostingSeriesError() const;

    // --- text entry ----------------------------------------------------------------------
    // The typed text upper-cased (the one-letter and kind codes).
    static void UpCaseText(dataset::TField& field, const QString& text);
    // A date typed in the program's short entry syntax, completed against
    // today; blank text stores Null; an unreadable text raises the
    // conversion error.
    static void DatumSetText(dataset::TField& field, const QString& text);

    // --- the asset card and its details -----------------------------------------------
    // Recounts the stored totals of the current asset from its detail rows
    // (one aggregate statement a detail table) and stores the asset quietly,
    // inside the save under way or in a unit of its own: PocRecPolozky;
    // TechZhodnoceni (appreciation included in the price) and PocRecTechZhod;
    // DanoveOdepsano (applied tax rows), RokOdepisovani = 1 + their number,
    // PocRecDanOdpisy; UcetneOdepsano (posted accounting rows), PocRecUcOdpisy.
    void RecalcMajetek();
    // Writes the asset's tax (IsTax) or accounting plan in one unit of work:
    // deletes its rows not yet applied or posted, appends the plan's rows
    // (none in a year that has an applied or posted row) stamped with UID
    // and Zmeneno, and recounts the asset; all of it or nothing. Yearly,
    // Spread and Start (the date the accounting rows start from; the placing
    // date when null) and PocetDilu (method D) as the card's command asked.
    // Refused, with nothing written, while the asset is edited ("Před
    // vytvořením plánu odpisů je třeba uložit záznam majetku. ..."), when the
    // plan is refused, when a row would fall on the date of a kept row (the
    // key-violation message) and when another station holds the asset.
    dataset::TRefusal GenDanOdpisy();
    dataset::TRefusal GenUcOdpisy(bool yearly, bool spread, const QDate& start, int pocetDilu);
    // The code of a refused generation while the asset is edited.
    static inline const QString kRefusalMajetekEdited = QStringLiteral("AssetEdited");

    // --- card rules -------------------------------------------------------------------------
    // The value a field of the current card takes on the user's default
    // command: Typ "H", DatumPorizeni today, DatumZarazeni the acquisition
    // date, the methods by Typ (D: tax "N", accounting "D"; else tax "Z" and
    // accounting the tax method), group "1", the tax price the acquisition
    // price and the accounting price the tax price, the six accounts the
    // JPARAMMAJ accounts of the card's kind; any other field its value.
    QVariant GetMajetekDefaultValue(dataset::TField* field) const;
    // The checks of the current card, of one field (Field) or of the whole
    // record (null), with the field each line is about. True when a line was
    // added. Only while a company is open; the account checks only in
    // double-entry books.
    bool CheckMajetekErrors(data::TCheckList& list, dataset::TField* field);
    bool CheckMajetekWarnings(data::TCheckList& list, dataset::TField* field);
    bool CheckMajetek(data::TCheckList& errors, data::TCheckList& warnings, dataset::TField* field);
    // The checks of the current detail row: a date is required, and a
    // depreciation row is not dated before the card's placing date; a tax
    // row on a small asset is an error.
    bool CheckTechZhodErrors(data::TCheckList& list, dataset::TField* field);
    bool CheckDanOdpisyErrors(data::TCheckList& list, dataset::TField* field);
    bool CheckUcOdpisyErrors(data::TCheckList& list, dataset::TField* field);

    // A classification that a long-term, small or leased asset uses is not
    // deleted: "Nelze smazat položku, protože existují záznamy v souboru
    // <table>" (the first such table); empty when it may go.
    dataset::TRefusal KlasifikaceDeleteRefusal(const QString& klasifikace);
    static inline const QString kRefusalKlasifikaceUsed = QStringLiteral("ClassificationInUse");

    // The master links of one family's detail tables (the card's items,
    // appreciation, tax and accounting depreciation; the leased asset's
    // payment calendar and tax costs). Detach removes them and is true when
    // they were set, so the caller attaches them again afterwards; Attach
    // sets them and is true when they had been removed, so the caller
    // detaches them again afterwards. A window keeps them removed while its
    // detail grids are hidden, and batch runs work without them.
    bool DetachMajetekDetails();
    bool AttachMajetekDetails();
    bool DetachLeasingDetails();
    bool AttachLeasingDetails();

    // While one lives, the calculated fields of the assets take each name
    // of a register (depreciation group, classification, workplace,
    // partner) once for each value instead of once an asset: a walk over
    // every asset that reads nothing the registers could change meanwhile.
    class TCalcNamesScope {
    public:
        explicit TCalcNamesScope(TdmJ& module);
        ~TCalcNamesScope();
        TCalcNamesScope(const TCalcNamesScope&) = delete;
        TCalcNamesScope& operator=(const TCalcNamesScope&) = delete;

    private:
        TdmJ& m_module;
        QHash<QString, QString>* m_outer;
        QHash<QString, QString> m_names;
    };

    // --- posting into internal documents and transfer into payables (QJPosting.cpp) -------
    // The events of the period (both dates included) made into internal
    // documents posted into the journal at once: placings, technical
    // appreciation, accounting depreciation and disposals of the asset
    // cards; placings, write-offs and disposals of small assets with both
    // accounts of the event; leasing instalments with their VAT, the
    // settlement of their advances and the leases' tax costs. Each event is
    // its document with its journal lines, its source row's marker fields
    // (the designation, and the date the event names) and, for accounting
    // depreciation, the asset's recounted totals, all of it or nothing of
    // it; the events go in units of work of TPostingOptions::UnitSize, so
    // that a failure or a kill leaves every event complete or untouched. A
    // marked row is never taken again; an advance whose marker is filled is
    // passed over. The run takes each source row's record lock (and the
    // asset's for depreciation) before it writes: a row another station or
    // an open window holds fails with the holder's name. Protocol: the
    // lines of every event made or failed and the totals. Count: the events
    // taken, made or not. False when an event failed, and when the run is
    // refused (no company open, no right to run it (8040, right 101) or to
    // append internal documents): the reason is the protocol's line.
    // Errors of the engine propagate after the units committed so far.
    using TPostingOptions = TAssetPostingOptions;
    bool PostAssetsToJournal(const QString& seriesMajetek, const QString& seriesDrobMaj, const QString& seriesLeasing,
                             const QDate& datumOd, const QDate& datumDo, QStringList& protocol, int& count,
                             const TPostingOptions& options = {});
    // The runs of one family each, adding to the three counters; false when
    // one of their events failed. The frame of PostAssetsToJournal (rights,
    // the protocol's head and totals) is not theirs.
    bool PostMajetekToJournal(const QString& series, QStringList& protocol, int& count, int& posted, int& errors,
                              const QDate& datumOd, const QDate& datumDo, const TPostingOptions& options = {});
    bool PostDrobMajToJournal(const QString& series, QStringList& protocol, int& count, int& posted, int& errors,
                              const QDate& datumOd, const QDate& datumDo, const TPostingOptions& options = {});
    bool PostLeasingToJournal(const QString& series, QStringList& protocol, int& count, int& posted, int& errors,
                              const QDate& datumOd, const QDate& datumDo, const TPostingOptions& options = {});
    // The instalments of the period (not yet transferred, of a leased asset
    // that exists) made into unposted payables of the series by the
    // documents engine (TdmC::PostOutsidePZ), due LeadDays before the
    // instalment, each with its marker (DokladPZ, DatumPZ) in one part of a
    // unit of work as above. Refused without the right 101 of 8050. Count:
    // the rows taken. False when a row failed or the run was refused.
    bool TransferLeasingToPZ(const QString& series, int leadDays, QStringList& protocol, int& count,
                             const QDate& datumOd, const QDate& datumDo, const TPostingOptions& options = {});

    // The VAT of an instalment by the rate abbreviations valid on its date:
    // each of the three amounts with its VAT goes to the zero-rate base
    // (the zero abbreviation), the reduced base and VAT (the reduced one) or,
    // for any other abbreviation that is not empty, the basic base and VAT;
    // the rate of a base used is the rate of the date, 22 for the
    // abbreviation "22". A VAT row without abbreviations has those of its
    // rates written as numbers ("19", "9", "0").
    struct TLeasingVatPart {
        double Castka = 0.0, DPH = 0.0;
        QString Sazba;
    };
    struct TLeasingVat {
        double ZaklDPHz = 0.0, DPHz = 0.0, ZaklDPHs = 0.0, DPHs = 0.0, BezDane = 0.0;
        double SazbaDPHz = 0.0, SazbaDPHs = 0.0;
    };
    static TLeasingVat SplitLeasingVat(const QDate& datum, const std::vector<TLeasingVatPart>& parts);
    // The abbreviations of the basic, reduced and zero rate valid on the date.
    static void LeasingVatAbbreviations(const QDate& datum, QString& basic, QString& reduced, QString& zero);

    // The time the runs stamp their markers with: the clock set, else now.
    static void SetPostingClock(std::function<QDateTime()> clock);
    static QDateTime PostingNow();
    // Called with each event's number from 1 inside its part of the unit,
    // after its writes; a test fails an event or holds a station there.
    static void SetPostingEventHook(std::function<void(int event)> hook);

    // --- multiplexers of the data sources, in the table order --------------------------
    data::TNotifyEvents& Notify(const dataset::TDataSource& source) const;

    // --- the tables ------------------------------------------------------------------------
    TFTable taParamMaj, taKlasifikace, taMajetek, taPolozkyMaj, taTechZhod, taDanOdpisy, taUcOdpisy, taDrobMaj,
        taLeasing, taSplatKal, taDanNakl;
    dataset::TDataSource dsParamMaj, dsKlasifikace, dsMajetek, dsPolozkyMaj, dsTechZhod, dsDanOdpisy, dsUcOdpisy,
        dsDrobMaj, dsLeasing, dsSplatKal, dsDanNakl;

private:
    using TDetailCheck = bool (TdmJ::*)(data::TCheckList&, dataset::TField*);

    void SetUpComponents();
    bool RecalcAllMajetek(admin::TUdrzbaItem* item);
    bool RecalcAllLeasing(admin::TUdrzbaItem* item);
    // The card's stored totals and their values recounted from its rows.
    static QStringList MajetekTotalsFields();
    static QVariantList MajetekTotalsValues(db::Database& db, const QString& invCislo);
    void InstallAssetCardChecks();
    void CalcMajetekFields(dataset::TDataSet& ds);
    void CalcOdpisyFields(dataset::TDataSet& ds);
    // The kind's debit and credit accounts into the card's two fields, the
    // empty ones left out; only in double-entry books and for a known kind.
    void CascadeDruhAccounts(dataset::TDataSet& ds, const QString& druh, const QString& ucetMDField,
                             const QString& ucetDField);
    // A kind field and the two account fields its change fills.
    struct TDruhCascade {
        const char* druh;
        const char* ucetMD;
        const char* ucetD;
    };
    // The kinds of placing, retirement and depreciation of an asset card and
    // of a small asset.
    static const std::vector<TDruhCascade>& CardDruhCascades();
    void AttachDruhCascades(dataset::TDataSet& ds, const std::vector<TDruhCascade>& cascades);
    bool CheckOdpisyErrors(bool isTax, data::TCheckList& list, dataset::TField* field);
    // A typed value the check refuses: the list shown, then the silent abort.
    void ValidateTypedValue(dataset::TField& field, const TDetailCheck& check);
    // The record's lists before its post: shown in the asset window's
    // dialog while that window is open, refusing the post when it says so.
    void ShowBeforePost(const data::TCheckList& errors, const data::TCheckList& warnings);
    void BindTextHandlers(dataset::TDataSet& ds);
    void InstallAssetCardRules();
    // Puts the asset into edit for a detail change, which takes its record
    // lock; another station's lock refuses with the holder's name.
    void LockMajetekMaster();
    void StoreMajetekTotals();
    void DeleteMajetekDetails();
    // The record's long note (KlicPozn) deleted in the record's delete unit;
    // a note already missing is told by the memo service and keeps nothing.
    static void DeleteLongNote(dataset::TDataSet& ds);
    dataset::TRefusal GenOdpisy(bool isTax, bool yearly, bool spread, const QDate& start, int pocetDilu);

    // The units of work of the posting runs (QJPosting.cpp).
    class TPostingUnits;
    struct TPostingEvent;
    void RefreshAfterPosting(std::initializer_list<TFTable*> tables);

    bool m_masterEditedByDetail = false;
    bool m_deletingMajetek = false;

    ledger::TdmL& m_ledger;
    std::vector<std::unique_ptr<data::TNotifyEvents>> m_notify;

    // === small assets, leased assets and their calendar ===================================
public:
    // --- small assets (JDROBMAJ) ---
    // The value a field of the current small asset takes on the user's
    // default command: Typ "H", DatumPorizeni today, DatumZarazeni the
    // acquisition date, DatumUctOdpisu the entry date, Mnozstvi 1,
    // CastkaOdpisu the JPARAMMAJ percent OdpisDrobMajPriZarazeni of the
    // total price rounded to hundredths; any other field its value.
    QVariant GetDrobMajDefaultValue(dataset::TField* field) const;
    // The checks of the current small asset, of one field or of the whole
    // record (null), only while a company is open: InvCislo required, Typ
    // "H" or "N", in double-entry books the six posting accounts in the
    // chart and analytic; warnings: the entry and acquisition dates.
    bool CheckDrobMajErrors(data::TCheckList& list, dataset::TField* field);
    bool CheckDrobMajWarnings(data::TCheckList& list, dataset::TField* field);
    bool CheckDrobMaj(data::TCheckList& errors, data::TCheckList& warnings, dataset::TField* field);

    // --- leased assets (JLEASING, JSPLKAL, JDANNAKL) ---
    // The default of a field of the leased asset, of its calendar row or of
    // its tax-cost row (the table is the field's). A leased asset: Typ "H",
    // DatumZarazeni today, CelkoveNajemne the tax-deductible rent. A
    // calendar row: PorCislo after the asset's highest, ZpracovatDPH the
    // company's VAT-payer flag, the accounts of JPARAMMAJ, the basic,
    // reduced and zero rate abbreviations valid today, the VAT of each part
    // at its rate and the row's date rounded by the company's rules (none
    // without a base), TypDPH "P". A tax-cost row: the accounts of
    // JPARAMMAJ. Any other field its value.
    QVariant GetLeasingDefaultValue(dataset::TField* field) const;
    // The tax-deductible rent of the leased asset: the sums of its calendar
    // rows, without the VAT parts when the first row (by PorCislo) processes
    // its VAT; 0 without rows. Two bound statements; an engine error goes to
    // the caller, it is not an answer of 0.
    double CalcLeasingCelkoveNajemne() const;
    static double CalcLeasingCelkoveNajemne(db::Database& db, const QString& invCislo);
    // The VAT rate of a calendar row's rate abbreviation at its date: the
    // basic rate for that date's basic abbreviation, the reduced one for the
    // reduced abbreviation, 22 for "22" (the basic rate of older data), else 0.
    static double LeasingVatRate(const QString& sazba, const QDate& datum);
    bool CheckLeasingErrors(data::TCheckList& list, dataset::TField* field);
    bool CheckLeasingWarnings(data::TCheckList& list, dataset::TField* field);
    bool CheckLeasing(data::TCheckList& errors, data::TCheckList& warnings, dataset::TField* field);
    bool CheckSplatKalErrors(data::TCheckList& list, dataset::TField* field);
    bool CheckDanNaklErrors(data::TCheckList& list, dataset::TField* field);
    // Recounts the stored totals of the current leased asset from its rows
    // (calendar: PocRecSplatKal, SplatkyCelkem, ZauctovanoCelkem,
    // PrenesenoDoPZCelkem; tax costs: PocRecDanNakl) and stores it quietly,
    // in the save under way or in a unit of its own.
    void RecalcSplatKal();
    void RecalcDanNakl();

    // Repeating the current calendar row on Dates. Refused before anything
    // is made while the calendar is not browsed, when the row has an error
    // (the first one in the message), when a date lies outside the
    // processed period (while its check is on) or, for a dated row, outside
    // the company's VAT period.
    dataset::TRefusal SplatKalRepeatRefusal(const QList<QDate>& dates);
    // Makes the copies: each in a unit of its own with the leased asset's
    // recount, numbered after the highest PorCislo, dated from Dates and
    // marked; a copy that cannot be stored is left out. GoOn is asked after
    // each copy (with the copies made so far); false stops the run there.
    // Answers the number of copies made, or the refusal above with none.
    int RepeatSplatKal(const QList<QDate>& dates, const std::function<bool(int made)>& goOn,
                       dataset::TRefusal& refusal);
    static inline const QString kRefusalRepeatNotBrowsed = QStringLiteral("LeasingRepeatNotBrowsed");
    static inline const QString kRefusalRepeatRowInvalid = QStringLiteral("LeasingRepeatRowInvalid");
    static inline const QString kRefusalRepeatOutsidePeriod = QStringLiteral("LeasingRepeatOutsidePeriod");
    static inline const QString kRefusalRepeatOutsideVatPeriod = QStringLiteral("LeasingRepeatOutsideVatPeriod");

    // Writes the yearly tax costs of the current leased asset in one unit:
    // its rows not yet applied deleted, a row on 31 December of every year
    // of the plan that has no applied row, the recount. Refused, with
    // nothing written, while the leased asset is edited, when CelkoveNajemne
    // or PocMesicuLeasingu is not above 0, and when the plan is refused or
    // another station holds the leased asset.
    dataset::TRefusal GenerateDanNakl();
    static inline const QString kRefusalDanNaklEdited = QStringLiteral("LeasingEdited");
    static inline const QString kRefusalDanNaklNoRent = QStringLiteral("LeasingNoRent");
    static inline const QString kRefusalDanNaklNoMonths = QStringLiteral("LeasingNoMonths");
    static inline const QString kRefusalLeasingLocked = QStringLiteral("LeasingMasterLocked");

    // --- the import of older data ---
    // The assets of the older version of this program (the run's catalog
    // folder and version, 5 to 13, 0 read as 13; its folders Root,
    // CompanyDir and DataDir): long-term assets with their appreciation,
    // tax and accounting depreciation and small assets, and from version 9
    // on the leased assets and their calendar; older data hold no leasing,
    // so the company's leasing tables stay as they are. Steps announces 5
    // or 7 steps (a table progress of 0). When the company has long-term assets or appreciation rows
    // the user is asked first whether they are to be replaced (No: nothing
    // is imported). Each step is one unit of work: its tables emptied and
    // filled together; a record that cannot be stored is counted and left
    // out; a cancel of Progress or an error of the step leaves its tables as
    // they were. The key generators of the items and the appreciation
    // follow the rows afterwards.
    void ImportPelorn5xData(data::TConversionRun& run) override;
    // One step of the import over an open file of the source version (Kind
    // a TJFandFile of assets/fand/QJFandRows.h): true when it reached the
    // end of the file and committed; Errors counts the records left out.
    // Raises EFandDataError for a field the version needs and the layout
    // lacks (nothing written).
    bool ImportJFandFile(exchange::TFandData& file, int kind, int version, int& errors,
                         const data::TImportProgressFunc& progress, int interval);
    // The eleven tables of a company of the older edition, from its folder
    // "JDATA/S" (classification, parameters, assets and their items,
    // appreciation, tax and accounting depreciation, small assets, leased
    // assets, their calendar and tax costs), each announced by StepProgress
    // with its caption and copied whole or not at all. Answers the number
    // of tables that failed.
    int CopyOldAssetTables(const QString& oldCompanyDir, int& counter, int total,
                           const data::TOlderRecordProgress& recordProgress,
                           const data::TOlderStepProgress& stepProgress);

private:
    void InstallDrobMajRules();
    void InstallLeasingRules();
    void CalcDrobMajFields(dataset::TDataSet& ds);
    void CalcLeasingFields(dataset::TDataSet& ds);
    void CalcSplatKalFields(dataset::TDataSet& ds);
    // The account checks of a double-entry company over the given fields.
    void CheckPostingAccounts(data::TCheckList& list, dataset::TDataSet& ds, const QStringList& fields,
                              dataset::TField* field);
    // The record's lists before its post, in the family's window while it is open.
    void ShowFamilyBeforePost(TAssetWindow window, const QString& caption, const data::TCheckList& errors,
                              const data::TCheckList& warnings);
    void ValidateFamilyValue(dataset::TField& field, const QString& caption, const TDetailCheck& check);
    void LockLeasingMaster();
    void StoreLeasingTotals();
    void DeleteLeasingDetails();

    // The names of the registers remembered by a TCalcNamesScope, else null.
    QHash<QString, QString>* m_calcNames = nullptr;
    bool m_leasingEditedByDetail = false;
    bool m_deletingLeasing = false;
    bool m_repeatingSplatKal = false;
    // The leased asset of the calendar or tax-cost row being stored.
    QString m_leasingDetailInv;
};

// The module of the running program; null until it is created.
extern TdmJ* dmJ;

}  // namespace pelorn::assets
