#pragma once

#include "data/DAbsSL.h"
#include "foundation/FDBTable.h"
#include "payroll/data/QMDefaults.h"
#include "payroll/data/QMWageCompute.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TDataSource.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <unordered_map>
#include <vector>

namespace pelorn::admin {
class TUdrzbaItem;
}
namespace pelorn::data {
class TNotifyEvents;
struct TCheckList;
}  // namespace pelorn::data
namespace pelorn::db {
class Database;
class RecordLocks;
class SqlBuilder;
}  // namespace pelorn::db
namespace pelorn::ledger {
class TdmL;
}
namespace pelorn::documents {
class TdmC;
struct TSettlementQuery;
}  // namespace pelorn::documents

namespace pelorn::payroll {

struct TNemDavkyVystup;

// The payroll data module of the open company: the payroll and posting
// parameters, the registers (job functions, employee categories, planning
// calendar, notes and coins, health insurers, kinds of piece work,
// workplaces, family states, tariff classes, education levels, wage
// component types, attendance), the employees with their detail tables and
// the monthly wages with theirs, all on the company's shared engine database
// (folder "MDATA"). Windows bind to its data sources and never own data.
//
// Opening the company opens every table, brings the key generators after
// the stored keys, keeps exactly one payroll parameter row and adds the
// fixed posting rows a company lacks; without a company every table is
// closed. Every post and delete is one unit of work; refusals are raised as
// dataset::TRefusal values and shown by the window that started the change.
class TdmM : public data::TdmAbsSL {
public:
    explicit TdmM(ledger::TdmL& ledger);
    ~TdmM() override;

    QString ClassName() const override { return QStringLiteral("TdmM"); }
    QString DatabaseNameS() const override { return QStringLiteral("PelornMS"); }
    QString DatabaseNameL() const override { return QStringLiteral("PelornML"); }
    QString ModuleFolder() const override { return QStringLiteral("MDATA"); }
    // Opens the tables (the parameters first, then the registers, the
    // component types, the employees and their nine detail tables, the
    // attendance, the monthly wages and their eight detail tables), syncs
    // the key generators of the keyed tables, keeps one parameter row and
    // adds the missing posting rows, and clears NewWagePending.
    void OpenTables() override;
    // Closes the wage details, the wages, the attendance, the employee
    // details, the employees, the registers and the parameters last.
    void CloseData() override;
    // Payroll writes no master/detail rules of its own.
    void WriteCheckRules(TExIniFile&) override {}
    void SetTableConfirmations(bool confirmPost, bool confirmDelete) override;
    // The code list of a coded payroll field: items "<code padded to the
    // field's size> ... <text>", the index of the first item that begins
    // with the current value padded the same way (else -1); false (the list
    // empty) for any other field.
    bool FillFieldCodeList(dataset::TField* field, QStringList& items, int& value) override;

    // The data phase of the payroll maintenance, reported to the running
    // maintenance item: "Inicializace tabulek mezd" (refused while a payroll
    // record waits to be saved, and then nothing else runs), the
    // recalculations of the wages, the leave and the yearly bases (those
    // provided, each only while the item may go on), the record check of
    // the payroll tables when the item asks for it, and "Ukončení údržby
    // mezd" after all of them.
    void RunMaintenance() override;
    void MaintainData(admin::TUdrzbaItem* item);
    // The recalculations of the maintenance, which the payroll maintenance
    // provides.
    struct TMaintenanceSteps {
        std::function<void(admin::TUdrzbaItem*)> RecalcWages, RecalcLeave, RecalcYearlyBases;
    };
    void SetMaintenanceSteps(TMaintenanceSteps steps);
    // The module's own steps, each one unit of work that a cancel or a
    // failure undoes whole. The wages: every wage's detail totals, the
    // employee's name and the figures of its computation (gross and net
    // wage, bonus, child credit, debt, pay-out, withholding base and the
    // period's first day) stored, then the concurrent-employment totals of
    // every main wage from one grouped query (whole crowns; 0 for a wage no
    // other wage names). The leave and the yearly bases: the days taken and
    // paid out of the compensations ("D", "P") and the bases ZaklZP and
    // ZaklSP summed per employee and year of the wages, every other year 0,
    // a missing year made (the leave year with Narok 20).
    void MaintRecalcMzdy(admin::TUdrzbaItem* item);
    void MaintRecalcDovol(admin::TUdrzbaItem* item);
    void MaintRecalcRocVz(admin::TUdrzbaItem* item);
    // The concurrent-employment totals of every wage of the wages table
    // Mzdy (its name in Company) from one grouped query, in the caller's
    // unit of work: part of the wage step.
    void UpdateAllPPSTotals(db::Database& company, const QString& mzdy);
    // The record checks of the payroll registers, the employees and the
    // wages, each table a step "<caption> - kontrola chyb": a row's errors
    // go to the step's critical errors and its warnings to the warnings,
    // each led by the row's label (its label fields joined by blanks); a
    // detail row's lines by the master's label, "(<number>)", a blank and
    // the detail's caption.
    void MaintCheckPayroll(admin::TUdrzbaItem* item);
    // Every row of each table whose record check is attached, checked by a
    // cursor of its own: its errors and warnings, each line led by the
    // table's label.
    void CheckRecords(QStringList& warnings, QStringList& errors) override;
    // The payroll of the DOS edition taken over: 19 steps announced for a
    // source of version 8 or more (else 14), then the 17 old payroll files
    // in their order, each through the routine the conversion installed for
    // it (SetPelornDosSteps, payroll/data/QMImport.h); a file without one is
    // skipped. A false answer to the announcement imports nothing.
    void ImportPelorn5xData(data::TConversionRun& run) override;

    bool IsFirmaOpen() const;
    ledger::TdmL& Ledger() const { return m_ledger; }
    // The company's shared database; raises when no company is open.
    db::Database& SharedDb() const;

    // --- module flags -------------------------------------------------------------------------
    // Concurrent employments are offered (the program setting "SoubehMezd",
    // read when the module is created).
    bool SoubehEnabled() const { return m_soubehEnabled; }
    // A new monthly wage row is being entered and may take over the
    // employee's data; cleared by every opening.
    bool NewWagePending() const { return m_newWagePending; }
    void SetNewWageFlag(bool value) { m_newWagePending = value; }
    // Deleting a monthly wage asks first (on from creation).
    bool ConfirmWageDelete() const { return m_confirmWageDelete; }
    void SetConfirmWageDelete(bool value) { m_confirmWageDelete = value; }

    // --- pending edits ------------------------------------------------------------------------
    // The labels of the employee tables (MZAMEST, MDOVOL, MROCVZ, MOPSR,
    // MOPSLOZ, MOPNEZDC, MNESCH, MARMZ, MDETI) or wage tables (MMZDY and its
    // eight detail tables) in edit or insert, comma-separated; true when
    // any. False at once when no company is open.
    bool CollectEmployeeEditingTables(QString& names);
    bool CollectWageEditingTables(QString& names);
    // The error box "Požadovanou operaci nelze provést, ..." naming the
    // tables in edit, and true; false when none is (or no company is open).
    bool CheckEmployeeEditsPending();
    bool CheckWageEditsPending();

    // --- parameters ---------------------------------------------------------------------------
    // The values of a new payroll parameter row; the period is the month
    // before Today.
    static std::vector<std::pair<QString, QVariant>> ParZprDefaults(const QDate& today);
    // Exactly one MPARZPR row in one transaction: an empty table gets one
    // with ParZprDefaults, of several rows the first by period stays.
    void KeepSingleParZprRow();
    // Stores the values into the one parameter row, as the company
    // settings do: the rules of the row run (the right to change the
    // company settings, its check). The refusal, with the row as stored,
    // when it is not stored (kRefusalParZpr after the check's errors).
    dataset::TRefusal StoreParZprValues(const std::vector<std::pair<QString, QVariant>>& values);
    // The fixed posting rows of MPARUCT that the table lacks, added in one
    // transaction (the company's existing rows keep their values). Answers
    // the rows added.
    int MergeMissingPostingRows();
    // The posting rows of one group (1 employees, 2 partners, 3 payables and
    // payments) shown in taMParUct; false and nothing changed while a row is
    // being edited or inserted.
    bool FilterPostingParams(int typPar);
    // The description of a posting row; empty for an unknown ID or group.
    static QString PostingRowCaption(int typPar, int id);
    // Whether typing into the field of the posting row stores a string of
    // dashes as long as the field instead of the text.
    static bool IsPostingFieldNotApplicable(int id, const QString& fieldName);

    // The 2008 planning calendar: each month of 2008 MPLANKAL lacks is
    // added in one transaction; months present keep their values. Answers
    // the months added.
    int SeedPlanKal2008();

    // --- commands of the register windows ---------------------------------------------------
    // The employee categories (MODVODY by Odvod) and the wage component
    // types (MSKLADBY by Skladba) that the starting data of new companies
    // hold (the shared database of the common new-company image) and the
    // company lacks, added with their values in one transaction; the rows the
    // company has keep theirs. Refused, with nothing added, while a record of
    // the register is being edited (kTextSaveRecordFirst), without the right
    // to add rows to the register, while another station holds a row of the
    // register (the message names the holder), or when the image cannot be
    // read. Added answers the rows added.
    dataset::TRefusal FillMissingOdvody(int& added);
    dataset::TRefusal FillMissingSkladby(int& added);
    // The planning calendar of 2008 (SeedPlanKal2008) on the same terms, a
    // month of 2008 held by another station refusing it.
    dataset::TRefusal FillPlanKal2008(int& added);
    // The bank accounts of a firm of the address book: its own (LADRESY)
    // and its further ones (LADRUCT), each BaUcet, KodBanky and SpecSym; the
    // code is bound, never pasted into the text.
    documents::TSettlementQuery FirmAccountsQuery(const QString& firma) const;
    // The full name of a firm of the address book (its name, or the name of
    // the person for a firm without one); empty for an unknown code.
    QString FirmFullName(const QString& firma) const;
    // The address the e-mail link of an insurer opens: the text with
    // "mailto:" in front, unless it begins with it in any case.
    static QString MailLinkAddress(const QString& email);
    // The values an insurer row takes from the address book's partner of its
    // code (name, address, registration and tax numbers, bank connection and
    // contacts), each cut to the insurer's field; empty for an unknown code.
    std::vector<std::pair<QString, QVariant>> InsurerValuesOfPartner(const QString& pojistovna);
    // The values an employee row takes from the address book's partner of
    // its personal number: the name fields, the contacts, the bank
    // connection and the address; empty for an unknown number.
    std::vector<std::pair<QString, QVariant>> EmployeeValuesOfPartner(const QString& prac);

    // --- services over several tables -------------------------------------------------------
    // Moves every row of the employee OldPrac (the eleven tables that hold a
    // personal number, wages and compensations included; the other wage
    // details follow by KlicMzdy) to NewPrac in one unit that joins the one
    // under way (the employee's save, which calls it when the personal
    // number of a stored employee changed). Refused (dataset::ERefused),
    // with nothing moved, when a table keyed by the personal number and a
    // second field already holds a row of NewPrac under the same key
    // (kRefusalPracCollision), or when another station edits one of the
    // employee's wages (kRefusalPracLocked, naming the holder).
    void RenamePracEverywhere(const QString& oldPrac, const QString& newPrac);
    // The usual items of a new employee in one unit: the non-taxable parts
    // of the current year when asked (WithNonTaxable), the 24 recurring
    // wage components, the 4 recurring deductions and the leave row of the
    // current year with Narok 20 (kept when the employee has one). A
    // failure leaves none of them.
    void CreateZamestDefaults(const QString& prac, bool withNonTaxable);
    // The compensation rows of the wage (KlicMzdy) take the wage's new
    // personal number and year.
    void MoveMzdaNahr(const QString& newPrac, int newRok, int klicMzdy);
    // Locks or unlocks the wage with the key.
    void SetMzdaUkonceno(int klic, bool ukonceno);
    // The current wage has no link to a main employment (PPSKlicMzdy 0).
    bool HasNoPPSLink() const;
    // Clears the current wage's link (stored by an ordinary post unless the
    // wage was in edit already); false when it had none.
    bool ClearPPSLink();
    // The payroll parameters' period and the dates up to which the averages
    // and the statutory insurance were last computed.
    struct TPeriodState {
        int Rok = 0, Mesic = 0;
        bool MalaOrg = false;
        QDate LastPrumNem, LastPrumVyd, LastZakPoj;
    };
    // The text reminding what to compute before wages of the period Rok,
    // Mesic are entered: "Před zahájením pořizování měsíčních mezd v novém
    // období vypočtěte " and the phrases due; empty when none is (or either
    // period is no valid one).
    static QString PeriodComputationsReminder(const TPeriodState& state, int rok, int mesic);
    // Shows that reminder for the stored parameters (caption "Měsíční
    // mzdy"); true when it was shown.
    bool RemindPeriodComputations(int rok, int mesic);

    // --- the wage record and its employee ----------------------------------------------------
    // The current wage record (in edit or insert) takes the employee's
    // tariffs, insurer, category, tax data, centre, activity and contract;
    // the advance only when the employee's is above 0, the amount paid to
    // an account only when above 0 and the employee is paid to an account.
    void FillMzdaFromZamest(const QString& prac);
    // Every compensation row of the current wage (in edit or insert) whose
    // year differs takes the wage's year, by one bound statement whatever
    // the window filters; true when a row changed.
    bool SyncNahrRok();
    // The copies of the employee's recurring rows into a wage and the
    // totals they move, which the creation of monthly wages provides; a
    // recopy does nothing while its copy is missing.
    struct TWageCopies {
        std::function<void(const QString& prac, int rok, int mesic, int klicMzdy)> CopyOpSr;
        std::function<void(const QString& prac, int rok, int klicMzdy)> CopyOpNezdC;
        std::function<void()> RecalcNezdC;
        // Every recurring item of the employee into the wage (the refill of
        // a new wage when its employee changes).
        std::function<void(const QString& prac, int rok, int mesic, int klicMzdy)> CopyOpakovane;
    };
    void SetWageCopies(TWageCopies copies);
    // The tax reliefs of the wage (MNEZDC by KlicMzdy) replaced by the
    // employee's recurring ones of the year, in one transaction, then the
    // relief totals recounted; false when nothing ran.
    bool RecopyOpNezdCToMzda(const QString& prac, int rok, int klic);
    // Only while a wage is being inserted with its personal number, year and
    // month: its deductions (MSRAZKY) replaced by the employee's recurring
    // ones valid in the month, in one transaction, and Srazky set to their
    // sum; false when nothing ran.
    bool RecopyOpSrOnPeriodChange(const QString& prac, int rok, int mesic, int klic);
    // What a change of the current wage's year (YearChanged) or month does:
    // the reminder of the period's computations, then for a year the
    // compensations' year and, for a new wage, its tax reliefs; then the
    // deductions of a new wage.
    void WagePeriodChanged(bool yearChanged);
    // The monthly wages window cannot open while a new wage is being
    // entered: the information box "Nelze otevřít formulář mezd, ..." and
    // true.
    bool RefuseMzdyFormWhileInserting();
    // Moves Query to the absence row of the employee that ends on the last
    // day of Date's month and is not closed (Prac, DatumDo, Ukonceno).
    static bool LocateOpenNeodpr(dataset::TDataSet& query, const QString& prac, const QDate& date);

    // --- what the monthly wages window asks ----------------------------------------------------
    // How much a detail table of the current wage holds: no row, rows
    // whose total is 0, or a total above 0 (the wage's stored sum of the
    // table; of the tax reliefs NezdCastky, DanZvyh or DanSleva).
    enum class TWageDetailFill { None, Rows, Amount };
    TWageDetailFill WageDetailFill(const TFTable& detail) const;
    // How the wage list marks a wage: locked (unless Inserting), a
    // secondary wage of a concurrent employment (PPSKlicMzdy above 0), a
    // main wage paying the taxes of secondary ones (PPSHrubaMzda above 0).
    enum class TWageListMark { None, Locked, Secondary, Main };
    static TWageListMark WageListMark(const dataset::TDataSet& wage, bool inserting);
    // Whether the wages of the employees may be created now: refused
    // without any employee (kRefusalNoEmployees) and while an employee or
    // wage table holds an unsaved record (kRefusalUnsavedRecord, naming
    // the table).
    dataset::TRefusal CheckWageCreationReady();
    // The current wage may become a secondary wage of a concurrent
    // employment unless it pays the taxes of others already
    // (kRefusalWageCarriesTaxes).
    dataset::TRefusal CanBecomeSecondaryWage() const;
    // The current wage becomes a secondary wage of MainKlic: put into edit
    // (left there for the user to store), linked, its tax fields cleared
    // (ZdanitPrijem 0, TypDan "N", ZaklDanZv 0, Dan 0).
    void LinkToMainWage(int mainKlic);
    // Moves the wages to the main wage of the current one; false when it
    // has none or it is gone.
    bool LocateMainWage();
    // The wages of the period the wage Klic may be attached to (not itself,
    // no secondary wage; with PPSPrac only the employee's of that number):
    // the query text with named parameters and their values.
    struct TMainWageQuery {
        QString Sql;
        QVariantMap Params;
    };
    TMainWageQuery MainWageCandidates(int rok, int mesic, int klic, const QString& ppsPrac) const;
    // Locks or unlocks one wage, in one transaction, the wages refreshed
    // when browsing. Needs the right to edit the wages; refused with nothing
    // changed while another station holds the wage (kRefusalWagesLocked,
    // naming the holder).
    dataset::TRefusal SetWageLock(int klic, bool lock);
    // The form-filling report files of the official forms printed from the
    // wages window: the pension-insurance record sheets, the income
    // confirmation and the tax computation, found in their folders under
    // ReportsDir without regard to case; empty when the file is missing.
    enum class TWageForm { ELDP, PotvrzeniOPrij, VypDane };
    static QString WageFormReportFile(TWageForm form, const QString& reportsDir);
    // --- the life of employee and wage records ---------------------------------------------------
    // A new employee row is being entered: its save offers the usual items.
    bool NewEmployeePending() const { return m_newEmployeePending; }
    // The rows of the employee in the detail tables (MDETI, MDOVOL, MROCVZ,
    // MOPSR, MPRIJM, MOPSLOZ, MOPNEZDC, MNESCH, MARMZ, in this order), by
    // bound deletes in the unit under way (else in one transaction): a
    // failing delete raises and none of them is gone.
    void DeleteEmployeeDetails(const QString& prac);
    // The employee's names (KrestniJmeno, Prijmeni, Titul) into the current
    // wage being edited or inserted.
    void CopyZamestJmeno(const QString& prac);
    // Every detail row of the wage in one unit (the one under way, else a
    // transaction of its own): the compensations take their leave days off
    // the employee's leave years first. With ZeroTotals the wage's detail
    // totals become 0 (the current wage in its buffer, stored unless it is
    // being inserted; another wage by its key).
    void DeleteWageDetails(int klicMzdy, bool zeroTotals = true);
    // The rows of one wage detail table whose KlicMzdy is the key.
    void DeleteWageDetailRows(const TFTable& table, int klicMzdy);
    // A yearly-bases row (MROCVZ) and a leave year (MDOVOL, Narok 20) of the
    // employee, appended in the unit under way.
    void AppendRocniZakladyRow(const QString& prac, int rok);
    void AppendDovolenaRok(const QString& prac, int rok);
    // MROCVZ of the employee and year holds the sums of ZaklZP and ZaklSP of
    // the employee's wages of the year (the row added when missing).
    void RefreshRocniZaklady(const QString& prac, int rok);
    // The leave days of the current compensation row (type "D" into Vybrana,
    // "P" into Proplacena) moved in the leave year of its employee and year,
    // inside the row's unit: the old values off, the new ones on (Removing:
    // only off). The leave year is created with Narok 20 when missing. A
    // leave year another station holds refuses the row's save.
    void UpdateDovolenaFromNahrady(bool removing);
    // The period of a new wage: that of the payroll parameters when set,
    // else the month before Today.
    static void NewWagePeriod(int parRok, int parMesic, const QDate& today, int& rok, int& mesic);
    // The refusal of a change of a locked wage or of its detail rows; an
    // empty one when the wage is not locked.
    dataset::TRefusal WageLockedRefusal(int klicMzdy);

    // --- stored totals of the wage -------------------------------------------------------------
    // Each save or delete of a wage detail row writes the sums of the
    // wage's detail rows into the wage (the current wage through its
    // dataset, stored without its rules unless it is being inserted; any
    // other wage by its key) inside the row's unit: a row is never stored
    // without its wage's totals. Each sum is one bound query over the rows
    // of the wage (KlicMzdy).
    // The sum of DetailField of the detail table into the wage's MzdyField.
    void StoreDetailSum(TFTable& detail, const QString& detailField, const QString& mzdyField, bool updatePPS);
    // The absence sums; a typed OmluvAbsence (VylouceneDoby) that differs
    // from the old sum stays, an untouched one follows the new sum.
    void RecalcNeodprTotals();
    void RecalcNahrTotals();
    void RecalcNezdCTotals(bool updatePPS);
    // Every total of the current wage, left in edit for the caller (the
    // typed OmluvAbsence and VylouceneDoby untouched).
    void RecalcMzdaTotals();

    // --- the computation of the wage ----------------------------------------------------------
    // The calculated fields of MMZDY (QMWageCompute.h): computed for every
    // wage the dataset reads and after each change of the wage being edited
    // or inserted, whose stored fields follow their proposals until the
    // clerk types over them. The period's and the employee's facts are read
    // once and kept until a payroll table is saved, the wages are refreshed
    // or an edit begins.
    void taMzdyCalcFields(dataset::TDataSet& ds);
    // The pass of the wage being edited or inserted: its stored fields
    // follow their proposals and its calculated fields show the figures.
    // Each change of a field runs it (a value set without the field's
    // handlers waits for the next change or the save).
    void ApplyMzdyFollow();
    // Only while the wage is edited or inserted: the follows written, then
    // HrubaMzda, ZaklDan, CistaMzda, FillDbl1 (bonus), FillDbl2 (child
    // credit), Dluh, Dobirka, ZaklDanSn from the pass and MzOb the first
    // day of the period.
    void StoreWageResults();
    // The pass of a wage written through another cursor over MMZDY (a wage
    // the creation of a period makes): its stored fields follow from Last,
    // which then holds this pass's proposals.
    TMzdaVypocet FollowWage(dataset::TDataSet& wage, TMzdaSledovane& last);
    // The results of a pass in the wage's stored fields, and MzOb.
    static void WriteWageResults(dataset::TDataSet& wage, const TMzdaVypocet& pass);
    // What the wage's defaults read of the employee and of the month's
    // planning calendar (working days, holidays), kept with the pass's
    // facts and dropped with them.
    const TMzdyZamest& MzdyZamestKontext(const QString& prac);
    std::pair<double, double> PlanKalKontext(int rok, int mesic);
    bool InCalcMzdy() const { return m_inCalcMzdy; }
    void SetInCalcMzdy(bool value) { m_inCalcMzdy = value; }
    const TMzdaSledovane& LastProposals() const { return m_lastProposals; }
    // Forgets the period's and employees' facts the pass keeps.
    void ClearMzdaKontext();
    // --- concurrent employments --------------------------------------------------------------
    // The current wage's gross wage, bases and premiums (HrubaMzda, ZaklZP,
    // ZPZa, ZaklSP, SPZa) moved into the PPS totals of the main wage it
    // names by PPSKlicMzdy, inside the wage's unit: adding (its save) takes
    // the old values off the old main wage and adds the new ones to the new
    // one; removing (its delete) takes them off. When the main wage cannot
    // be written (another station holds it) the update leaves nothing and
    // AskSaveWithoutMasterUpdate asks: Yes stores the wage alone, No leaves
    // it in edit with nothing stored. Runs on every save and delete of
    // taMzdy, the totals' stores of the detail rows included unless they
    // say otherwise (UpdatePPS).
    static constexpr int kSoubehAdding = 0;
    static constexpr int kSoubehRemoving = 1;
    bool UpdateSoubehTotals(int mode);

    // --- detail links ----------------------------------------------------------------------------
    // A detail table with neither an index name nor index fields is linked
    // to the employees by Prac (to the wages by Klic = KlicMzdy); true when
    // it was.
    bool EnsureZamestDetailLink(TFTable& table);
    bool EnsureMzdaDetailLink(TFTable& table);
    // Links the wage detail table to the wages (master Klic, index fields
    // KlicMzdy) whatever it had; RelinkMzdaDetails does so for all eight.
    void LinkMzdaDetail(TFTable& table);
    void RelinkMzdaDetails();

    // The twelve account fields of the payroll tables, appended in the
    // order of the account re-assignment: MPARUCT, MOPSR, MSRAZKY, MOPSLOZ,
    // MDAVKY and MNEODPR, each UcetMD then UcetD (fields of open tables).
    void ListAccountFields(std::vector<dataset::TField*>& fields);

    // The year-end archive up to D, in one unit that joins the one under
    // way (the year-end closing's): the absences of the wages of the year
    // before D into the absence history (MNESCH), the history rows that
    // ended a year before D dropped, every wage whose month begins not after
    // D into the wage archive (MARMZ) and deleted with its detail rows, and
    // the archive rows of no valid month or of a month a year before D
    // dropped. False with the reason, and nothing changed, when another
    // station edits one of those wages or detail rows (kRefusalWagesLocked)
    // or a write fails.
    bool ArchiveWagesUpTo(const QDate& d, QString& errorText);

    // The payable of the employer's statutory accident insurance: one
    // unposted payable of the series DoklRadaZ with the values of the posting
    // row 3090, issued Today, due at the end of Today's month, "V", in the
    // company's currency, with its payments row and the series advanced
    // (documents::TdmC::PostOutsidePZ, in one unit). Nothing is written when
    // Today is outside the ledger's processed period (a message says so),
    // when the line check finds errors (shown with the warnings), or when the
    // documents refuse it (the reason shown); the message with the number
    // and the amount tells the success.
    bool TransferZakPojToPZ(documents::TdmC& documents, double premium, const QDate& today);

    // --- hooks for the record checks ---------------------------------------------------------
    // A record check of a table before its post: fills errors and warnings.
    using TRecordCheck =
        std::function<void(dataset::TDataSet& ds, data::TCheckList& errors, data::TCheckList& warnings)>;
    // Attaches the record check of a table whose post shows its
    // discrepancies (MPARZPR, MPARUCT, MODVODY, MPLANKAL, MPOJIST, MPRACOV,
    // MSTAV, MSKLADBY); an empty function takes it off. With a caption the
    // check is attached to any table of the module, its discrepancies shown
    // under that caption.
    void SetRecordCheck(TFTable& table, TRecordCheck check);
    void SetRecordCheck(TFTable& table, const QString& caption, TRecordCheck check);
    // A field check of a table, run when a field's value is being changed:
    // it fills the errors of the field's new value and answers the caption
    // of their list (empty: the field is not checked). Errors are shown
    // alone and refuse the change silently; the field keeps its old value.
    // An empty function takes it off.
    using TFieldCheck = std::function<QString(dataset::TField& field, data::TCheckList& errors)>;
    void SetFieldCheck(TFTable& table, TFieldCheck check);
    // The caption the discrepancy window of the table's post shows; empty
    // for a table posted without checks.
    QString RecordCheckCaptionOf(const TFTable& table) const;
    // Shows the discrepancies of a table's post and answers whether the post
    // is refused. Without one installed the program's list shows them; the
    // windows install one that brings the table's agenda window to front
    // with the focus on the picked line's field.
    using TDiscrepancyView = std::function<bool(TFTable& table, const QString& caption, const data::TCheckList& errors,
                                                const data::TCheckList& warnings)>;
    static void SetDiscrepancyView(TDiscrepancyView view);

    // --- text entry ---------------------------------------------------------------------------
    // A number typed in Czech notation (decimal comma, "." accepted). With a
    // display format the value is rounded to its decimals (the "0" digits
    // after its "."), halves away from zero, and blank text stores Null;
    // without one blank text stores 0. Text that is no number raises
    // EConvertError and the field keeps its value.
    static void FloatSetText(dataset::TField& field, const QString& text);
    static void UpCaseText(dataset::TField& field, const QString& text);
    // A date typed in the program's short entry syntax, completed from
    // today; blank text stores Null.
    static void DatumSetText(dataset::TField& field, const QString& text);

    // The multiplexer of one of the module's data sources (each but dsZa2RocVz).
    data::TNotifyEvents& Notify(const dataset::TDataSource& source) const;

    TFTable taMParZpr, taMParUct, taFunkce, taOdvody, taPlankal, taPlatidl, taPojist, taPrace, taPracov, taStav,
        taPlTridy, taVzdel, taSkladby, taZamest, taZa2Deti, taZa2Dovol, taZa2Prijm, taZa2OpSloz, taZa2OpSr,
        taZa2OpNezdC, taZa2Nesch, taZa2ArMz, taZa2RocVz, taDoch, taMzdy, taMz2Neodpr, taMz2Davky, taMz2Vykaz,
        taMz2Srazky, taMz2Pripl, taMz2Nahr, taMz2Slozky, taMz2NezdC;
    dataset::TDataSource dsMParZpr, dsMParUct, dsFunkce, dsOdvody, dsPlankal, dsPlatidl, dsPojist, dsPrace, dsPracov,
        dsStav, dsPlTridy, dsVzdel, dsSkladby, dsZamest, dsZa2Deti, dsZa2Dovol, dsZa2Prijm, dsZa2OpSloz, dsZa2OpSr,
        dsZa2OpNezdC, dsZa2Nesch, dsZa2ArMz, dsZa2RocVz, dsDoch, dsMzdy, dsMz2Neodpr, dsMz2Davky, dsMz2Vykaz,
        dsMz2Srazky, dsMz2Pripl, dsMz2Nahr, dsMz2Slozky, dsMz2NezdC;

    // The employee detail tables (linked to dsZamest by Prac) and the wage
    // detail tables (linked to dsMzdy by KlicMzdy) in their opening order.
    std::vector<TFTable*> EmployeeDetailTables();
    std::vector<TFTable*> WageDetailTables();

private:
    void SetUpComponents();
    void BindFieldHandlers(dataset::TDataSet& ds);
    void InstallParameterRules();
    void InstallRegisterRules();
    void InstallEmployeeRules();
    void InstallWageTotalRules();
    void InstallWageComputeRules();
    // The facts of the wage's period and employee, kept between passes.
    const TMzdaKontext& MzdaKontext(const TMzdaVstup& vstup);
    // The stored wage of the key, and the results of a stored wage that is
    // not the current one after its totals changed from Before: the
    // follows and results written by its key in the unit under way.
    TMzdaVstup ReadStoredWage(int klic);
    void StoreWageResultsByKey(int klic, const TMzdaVstup& before);
    // The check of one table of the maintenance with its detail tables.
    void CheckPayrollTable(admin::TUdrzbaItem* item, TFTable& table, const QString& caption,
                           const QStringList& labelFields, const char16_t* detailLink, const char16_t* masterKey,
                           const std::vector<std::pair<TFTable*, QString>>& details, QStringList& warnings,
                           QStringList& critical);
    // The proposals the record's calculated fields show.
    TMzdaSledovane ShownProposals(const dataset::TDataSet& ds) const;
    void InstallZamestRecordRules();
    void InstallWageRecordRules();
    void InstallWageDetailRules();
    void InstallNeodprRules();
    // The sickness figures of the absence row and its amount's proposal
    // (none for a small organisation); the follow rule of Castka while the
    // row is edited.
    TNemDavkyVystup NeodprFigures(dataset::TDataSet& ds);
    void FollowNeodprProposal(dataset::TDataSet& ds);
    void ZamestPracChange(dataset::TField& field);
    // Adds (else takes off) leave days to the employee's leave year, made
    // with Narok 20 when missing, in the unit under way; refused, naming
    // the holder, when another station holds the leave year.
    void AddLeaveDays(const QString& prac, int rok, double vybrana, double proplacena, bool add);
    void MzdyPracChange(dataset::TField& field);
    void InstallSoubehRules();
    void InstallWageCreation();
    using TWageValues = std::vector<std::pair<QString, QVariant>>;
    bool IsCurrentWage(int klicMzdy) const;
    // The wage of the detail's current row.
    int DetailWageKey(const TFTable& detail) const;
    // A field of the wage: the edit buffer of the current wage, else stored.
    QVariant WageValue(int klicMzdy, const QString& field);
    void WriteWageTotals(int klicMzdy, const TWageValues& values, bool updatePPS);
    double DetailSum(TFTable& detail, const QString& detailField, int klicMzdy);
    TWageValues NeodprTotalValues(int klicMzdy, bool followTyped);
    TWageValues NahrTotalValues(int klicMzdy);
    TWageValues NezdCTotalValues(int klicMzdy);
    // Takes the record locks of the rows of Table whose keys KeyQuery reads
    // (those not held already); refused with RefusalCode and RefusalText,
    // its "%2" replaced by the holder, when another station holds one.
    // Answers the keys taken.
    static QStringList TakeRecordLocks(db::Database& database, db::RecordLocks* locks, const QString& table,
                                       const db::SqlBuilder& keyQuery, const QString& refusalCode,
                                       const QString& refusalText);
    // Gives the record locks back when the save under way ends, committed
    // or not (at once outside a save).
    static void ReleaseWhenSaveEnds(db::RecordLocks* locks, const QString& table, const QStringList& keys);
    // The record check of the table, if one is attached, shown before the
    // unit of its post; errors or a warning the user picks abort silently.
    void RunRecordCheck(TFTable& table);
    // The field check of the table, if one is attached, for the field whose
    // value is being changed.
    void RunFieldCheck(const TFTable& table, dataset::TField& field);
    // Insurers: the address book's partner of the new code, and the town of
    // the postal code.
    void PojistovnaChange(dataset::TField& field);
    void PojistPscChange(dataset::TField& field);
    void CheckEditsPendingBox(const QString& names);
    // The rows of the starting data's table that Table lacks by KeyField.
    dataset::TRefusal FillMissingFromImage(TFTable& table, const QString& keyField, int& added);

    ledger::TdmL& m_ledger;
    std::vector<std::unique_ptr<data::TNotifyEvents>> m_notify;
    std::map<const TFTable*, TRecordCheck> m_checks;
    std::map<const TFTable*, TFieldCheck> m_fieldChecks;
    std::map<const TFTable*, QString> m_checkCaptions;
    bool m_soubehEnabled = false;
    bool m_newWagePending = false;
    bool m_confirmWageDelete = true;
    bool m_soubehHeld = false;  // the totals' stores that move no concurrent totals
    TWageCopies m_wageCopies;
    TMaintenanceSteps m_maintenanceSteps;
    // The computation of the wage: the guard of a pass, the writes of the
    // pass of the wage being edited, whether one is, the proposals of the
    // previous pass, the bases the wage had when its edit began and the
    // last pass of the wage being edited.
    bool m_inCalcMzdy = false, m_assigningMzdy = false, m_mzdyEditing = false;
    TMzdaSledovane m_lastProposals, m_editProposals;
    double m_editStartZaklZP = 0, m_editStartZaklSP = 0;
    std::optional<TMzdaVypocet> m_lastPass;
    // The context of a period, of a category, an insurer and an employee's
    // year, each read once; the context of a wage put together from them,
    // the last two kept (a pass may compare the record before and after a
    // change).
    struct TKontextMzdy {
        bool Platny = false;
        bool ObdobiPlatne = false;  // the period's part of Kontext is that of Rok and Mesic
        int Rok = 0, Mesic = 0;
        QString Prac, Odvod, Pojistovna;
        TMzdaKontext Kontext;
    };
    std::map<std::pair<int, int>, TMzdaKontext> m_kontextObdobi;
    std::array<TKontextMzdy, 2> m_kontextMzdy;
    std::size_t m_kontextMzdyDalsi = 0;  // the slot the next new context takes
    std::map<QString, TMzdaOdvod> m_kontextOdvod;
    std::map<QString, QString> m_kontextPojist;
    // By employee and year, hashed: a walk of many wages looks one up a wage.
    struct TPracRokHash {
        std::size_t operator()(const std::pair<QString, int>& k) const noexcept
        {
            return qHash(k.first) ^ (std::size_t(k.second) * 0x9e3779b97f4a7c15ULL);
        }
    };
    std::unordered_map<std::pair<QString, int>, TMzdaPrac, TPracRokHash> m_kontextPrac;
    std::set<int> m_kontextPracRoky;  // the years whose employees are read
    std::map<QString, TMzdyZamest> m_kontextZamest;
    const std::pair<const QString, TMzdyZamest>* m_kontextZamestPosledni = nullptr;  // the one asked for last
    std::map<std::pair<int, int>, std::pair<double, double>> m_kontextPlanKal;
    // The employee's and the wage's record life.
    bool m_newEmployeePending = false;
    bool m_pracChanged = false;
    QString m_oldPrac;
    QString m_lastPrac;
    int m_lastRok = 0, m_lastMesic = 0;
    bool m_inCalcNeodpr = false;
    double m_lastCastkaPr = 0;
};

// The values of a receivable or payable row the payroll hands over that
// its line check reads.
struct TBatchPZRow {
    QString Druh, VarSym, SpecSym, KonSym, BaUcet, KodBanky;
};
// "Chybný nenumerický znak. ..." unless the symbol is digits only (an empty
// one passes).
void CheckSymbolDigits(const QString& symbol, data::TCheckList& errors);
// "Chybný druh účtování %s. ..." for a kind the ledger's kinds do not hold.
void CheckKindExists(db::Database& company, const QString& druh, data::TCheckList& errors);
// The line check of the row: without double entry a kind must be given
// (DruhLabel names the field), the symbols digits only, the kind known
// (errors); a "/" in the bank account, an account failing the modulo-11
// test of its prefix and number, and a bank code the register of banks
// does not hold (warnings).
// A run over many rows gives its own answers whether a kind and a bank
// code are known (read once each); without them each row asks the
// registers.
struct TBatchPZLookups {
    std::function<bool(const QString& druh)> KindKnown;
    std::function<bool(const QString& kodBanky)> BankKnown;
};
void CheckBatchPZRow(db::Database& company, bool doubleEntry, const QString& druhLabel, const TBatchPZRow& row,
                     data::TCheckList& errors, data::TCheckList& warnings, const TBatchPZLookups* lookups = nullptr);

// The refusal codes of a personal number that cannot be renamed.
extern const QString kRefusalPracCollision;
extern const QString kRefusalPracLocked;
// The refusal code of parameters the company settings could not store.
extern const QString kRefusalParZpr;
// The refusal code of a year-end archive whose wages another station edits.
extern const QString kRefusalWagesLocked;
// "Před použitím funkce nejprve uložte záznam.": a command of a register
// window refused while a record of the register is being edited.
extern const QString kTextSaveRecordFirst;
// The refusal codes of the monthly wages window's commands.
extern const QString kRefusalNoEmployees;
extern const QString kRefusalUnsavedRecord;
extern const QString kRefusalWageCarriesTaxes;
// The refusal code of a change of a locked wage or of its detail rows, and
// an employee's delete refused because the employee has wages.
extern const QString kRefusalWageLocked;
extern const QString kRefusalZamestHasWages;

// The one module of the running program (set by the first one created).
extern TdmM* dmM;

}  // namespace pelorn::payroll
