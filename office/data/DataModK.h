#pragma once

#include "data/DAbsS.h"
#include "foundation/FDBTable.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TDataSource.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pelorn::data {
class TNotifyEvents;
struct TCheckList;
}  // namespace pelorn::data
namespace pelorn::db {
class Database;
}
namespace pelorn::ledger {
class TdmL;
}
namespace pelorn::admin {
class TUdrzbaItem;
}

namespace pelorn::office {

// The office agenda's data module of the open company: the vehicles and
// their vehicle log, the register of repeated routes, the consumption types
// and their records, the mail book with its mail types and consignment
// kinds, and the table of the official forms the company created, all on
// the company's shared engine database (folder "KDATA"). Windows bind to
// its data sources and never own data.
//
// Every post and delete is one unit of work: a trip with the four totals
// of its vehicle, a mail record with the advance of its type's next number.
// Refusals are raised as dataset::TRefusal values and shown by the window
// that started the change; the check lists are shown before the unit
// begins. With no company open every table is closed.
class TdmK : public data::TdmAbsS {
public:
    explicit TdmK(ledger::TdmL& ledger);
    ~TdmK() override;

    QString ClassName() const override { return QStringLiteral("TdmK"); }
    QString DatabaseNameS() const override { return QStringLiteral("PelornKS"); }
    QString ModuleFolder() const override { return QStringLiteral("KDATA"); }
    // Opens the nine tables (the official forms last) and brings the key
    // generators of the official forms, the trips and the mail book after
    // their stored keys.
    void OpenTables() override;
    void CloseData() override;
    // The ask-before-post and ask-before-delete flags of the vehicles, trips,
    // routes, consumption types and records; the mail-book tables and the
    // official forms keep their own.
    void SetTableConfirmations(bool confirmPost, bool confirmDelete) override;
    // The code lists of Kategorie (vehicles) and DruhPosty (mail and mail
    // types): "<code padded to the field's size> ... <name>"; the index of
    // the line beginning with the field's current value padded the same way
    // (an empty value finds none). False for any other field.
    bool FillFieldCodeList(dataset::TField* field, QStringList& items, int& value) override;

    // The module's data phase of the maintenance under the item being run.
    void RunMaintenance() override;
    // The steps, in this order: "Inicializace údržby kanceláře" (the tables
    // taken for batch work, the ledger's processed-period check switched
    // off), then while the item may go on "Inicializace tabulek knihy
    // spotřeby" and "Inicializace tabulek knihy jízd" (the totals reset),
    // "Přepočet spotřeb" (each type's last readings and totals from its
    // records, one unit a type) and, when records are checked, "Kontrola
    // spotřeb", "Přepočet knihy jízd" (each vehicle's odometer chain in the
    // order of date and departure, its totals and its trips' keys renumbered
    // in that order from the generator, one unit a vehicle) and "Kontrola
    // knihy jízd", "Tiskopisy" (memo keys that point to no text cleared),
    // and on every path "Ukončení údržby kanceláře" (batch work ended, the
    // period check restored). An error of a step becomes a line of its
    // critical errors. Nothing without an item or an open company.
    void MaintainData(admin::TUdrzbaItem* item);

    // --- year-end closing ------------------------------------------------------------------
    // The vehicle log closed at D, inside the unit under way (the closing's):
    // each vehicle's kilometres of its trips up to D added to its first
    // reading, which becomes its last reading too; its fuel drawn becomes
    // the tank's start; its kilometres and amount start from nothing, and
    // then take the distance, fuel and amount of every trip up to D (its
    // last reading keeps the new first reading until the next maintenance);
    // those trips deleted. False with the reason on an engine failure.
    bool CloseVehicleLogYear(const QDate& d, QString& errorText);
    // Consumption closed at D, inside the unit under way: each type's last
    // readings of its records up to D become a new record dated the day
    // after ("Počáteční stav k <D>", its key from the generator), a type
    // without such records gets none; those records deleted.
    bool CloseConsumptionYear(const QDate& d, QString& errorText);

    bool IsFirmaOpen() const;
    ledger::TdmL& Ledger() const { return m_ledger; }
    // The company's shared database; raises when no company is open.
    db::Database& SharedDb() const;

    // --- text entry ------------------------------------------------------------------------
    // A number typed with a decimal comma or point, rounded to 2 places;
    // blank text stores Null; an integer field then holds the integer.
    static void FloatSetText(dataset::TField& field, const QString& text);
    // A date typed in the program's short entry syntax, completed against
    // today; blank text stores Null.
    static void DatumSetText(dataset::TField& field, const QString& text);
    static void UpCaseText(dataset::TField& field, const QString& text);
    // In edit or insert: every Null float and integer field 0, every Null
    // boolean False; strings and dates stay Null.
    static void ZeroNullFields(dataset::TDataSet& ds);

    // --- registers in edit ----------------------------------------------------------------
    // The refusal "Požadovanou operaci nelze provést, ..." naming the tables
    // in brackets while a vehicle, route or address (HasUnsavedJizdy...), a
    // mail type, consignment kind or address (HasUnsavedPosta...) is being
    // edited; empty otherwise.
    dataset::TRefusal UnsavedJizdyDependencies();
    dataset::TRefusal UnsavedPostaDependencies();
    // The same while a consumption type is being edited.
    dataset::TRefusal UnsavedSpotrebyDependencies();
    static inline const QString kRefusalUnsavedDependencies = QStringLiteral("OfficeUnsavedDependencies");

    // --- "is it used?" ------------------------------------------------------------------------
    // "Nelze smazat položku, protože existují záznamy v souboru <Label>" when
    // a row of Table has Field equal to Code (one bound EXISTS statement); a
    // statement that fails counts as used and names its error. Empty when
    // the code may go.
    dataset::TRefusal UsedInRefusal(const QString& table, const QString& field, const QString& code,
                                    const QString& label);
    static inline const QString kRefusalUsed = QStringLiteral("OfficeCodeInUse");

    // --- vehicles and routes ----------------------------------------------------------------------
    // The checks of the current vehicle, of one field (Field) or of the
    // whole record (null), each line with the field it is about. The
    // warnings are looked for only when no error was found. True when a
    // line was added.
    bool CheckAutaErrors(data::TCheckList& list, dataset::TField* field);
    bool CheckAutaWarnings(data::TCheckList& list, dataset::TField* field);
    bool CheckAuta(data::TCheckList& errors, data::TCheckList& warnings, dataset::TField* field);
    bool CheckCestyErrors(data::TCheckList& list, dataset::TField* field);
    // The name of a vehicle category; empty for an unknown letter.
    static QString KategorieNazev(const QString& kategorie);

    // --- the vehicle log -------------------------------------------------------------------------
    // The value a field of the current trip takes on the user's default
    // command: the end reading from the start and the distance, the texts
    // and the round-trip flag of its route, the vehicle's rate, the
    // vehicle's last or first reading, the distance from the readings.
    QVariant JizdyFieldDefault(dataset::TField* field);
    bool CheckJizdyErrors(data::TCheckList& list, dataset::TField* field);
    bool CheckJizdyWarnings(data::TCheckList& list, dataset::TField* field);
    bool CheckJizdy(data::TCheckList& errors, data::TCheckList& warnings, dataset::TField* field);
    // The same checks of the current row of Record (a cursor over KJIZDY
    // that the caller owns), so that a report walks the trips without
    // moving the window's table. The rule that a trip's vehicle be the one
    // selected in the window's tree holds for the module's own table only
    // (the table the window links to its vehicles).
    bool CheckJizdyErrors(data::TCheckList& list, dataset::TDataSet& record, dataset::TField* field);
    bool CheckJizdyWarnings(data::TCheckList& list, dataset::TDataSet& record, dataset::TField* field);
    // 0 for a private trip, else distance × rate + fuel compensation +
    // meal allowance + other costs, unrounded.
    static double CalcCelkemNahrady(bool soukrome, double naklady, double stravne, double nakladyPHM, double nahradyKm,
                                    double vzdalenost);
    // The length of a trip as "%4.0f" hours, the time separator and two
    // digits of minutes; empty while any of the three values is missing.
    static QString ZobrDoba(const QDate& datum, const QTime& odjezd, const QDate& datumPrij, const QTime& prijezd);
    // The vehicle's last odometer reading as its remaining trips give it:
    // the end reading of the latest trip by date and departure time, else
    // the vehicle's first reading. Read in the unit under way.
    int LastVehicleReading(const QString& vozidlo);
    // The code of the question asked when a trip's vehicle totals cannot be
    // moved (the vehicle held by another station, an engine error): yes
    // stores the trip alone, no stores nothing.
    static inline const QString kDecisionSaveWithoutVehicleTotals = QStringLiteral("TripWithoutVehicleTotals");

    // --- recurring copies of a trip --------------------------------------------------------------
    // Whether copies can be made of the current trip; each refusal is shown
    // under "Kniha jízd" and answers false: a trip not stored (the trips not
    // in browse state, or none), trips not limited to a selected vehicle, a
    // trip with errors (the first one named).
    bool CheckRecurringTrip();
    // Asks whether the copies on Dates are to be made and refuses (its
    // message shown) when any date lies outside the ledger's processed
    // period. True when the run may begin.
    bool ConfirmRecurringTrips(const QList<QDate>& dates);
    // Stores a copy of the current trip for each date, in the order of
    // Dates: every field but the key copied (the trip's checks and its
    // fields' handlers stay out of it), departure and arrival dated that
    // day, the start reading the greater of the vehicle's last and first
    // reading as the previous copy left them, the end reading the start plus
    // the distance; each copy one unit of work with its vehicle's totals and
    // last reading, then marked. A copy that fails is cancelled and the run
    // goes on. Step is told after each copy (how many were tried of how
    // many) and answers false to stop the run, which the information box
    // then tells. The number of copies stored.
    int CreateRecurringTrips(const QList<QDate>& dates, const std::function<bool(int done, int total)>& step);

    // --- the mail book ---------------------------------------------------------------------------
    QVariant PostaFieldDefault(dataset::TField* field);
    bool CheckPostaErrors(data::TCheckList& list, dataset::TField* field);
    bool CheckPostaWarnings(data::TCheckList& list, dataset::TField* field);
    bool CheckPosta(data::TCheckList& errors, data::TCheckList& warnings, dataset::TField* field);
    // The same checks of the current row of Record (a cursor over KPOSTA
    // that the caller owns); the rules tied to the mail type selected in
    // the window's tree hold for the module's own table only.
    bool CheckPostaErrors(data::TCheckList& list, dataset::TDataSet& record, dataset::TField* field);
    bool CheckPostaWarnings(data::TCheckList& list, dataset::TDataSet& record, dataset::TField* field);
    bool CheckTypyPosErrors(data::TCheckList& list, dataset::TField* field);
    // After a mail record of the type used the number Cislo: the type's
    // PristiCislo becomes IncAlphaNum(Cislo) unless it is greater already
    // (the ledger's number order: by length, then as text). Runs in the unit
    // under way (the mail record's save) or in one of its own; the type row
    // is held before it is read. A failure writes nothing and answers the
    // warning that names the reason (another station's hold names the
    // holder) and says that the next number was not moved.
    dataset::TRefusal AdvancePostaNumber(const QString& typ, const QString& cislo);
    static inline const QString kRefusalPostaNumberNotAdvanced = QStringLiteral("MailNumberNotAdvanced");
    // A record template fills every field of a new mail record but the
    // key, these and the stamps; FinishPostaFromTemplate then dates it today
    // and leaves its handling deadline empty when that has passed (or was
    // none). Nothing unless the record is being inserted.
    static QStringList PostaTemplateKeptFields();
    void FinishPostaFromTemplate();
    static QString PostaKindCaption(const QString& druhPosty);
    static QString PostaPartyLabel(const QString& druhPosty);
    // The name of a mail type and of a consignment kind; empty when not found.
    QString PostaTypNazev(const QString& typ);
    QString ZasilkaNazev(const QString& zasilka);

    // --- consumption ------------------------------------------------------------------------
    // The value a field of the current consumption record takes on the
    // user's default command: today, the type's prices, fee, advance and
    // centre, its last readings as the start readings, the start readings as
    // the end readings.
    QVariant SpotrebyFieldDefault(dataset::TField* field);
    // The only fields of a new consumption record a record template fills;
    // the rest comes from the new record and its type.
    static QStringList SpotrebyTemplateFields();
    // The errors of the current consumption record (records have no warnings).
    bool CheckSpotrebyErrors(data::TCheckList& list, dataset::TField* field);
    // The type's last readings raised to the record's end readings (never
    // lowered) and its five totals recounted from its records of the
    // tracked period, in the unit under way; the type row is held (another
    // station's hold refuses with the holder's name) and must exist. A type
    // without records is set to 0.
    void UpdateSpotrebaType(const QString& spotreba, const QVariant& konStav, const QVariant& konStavSnizena);
    static inline const QString kDecisionSaveWithoutTypeTotals = QStringLiteral("ConsumptionWithoutTypeTotals");

    // --- official forms --------------------------------------------------------------------
    // Positions taTskp on the form of that key; false (the table where it
    // was) when there is none or no company is open.
    bool LocateTskp(int klic);
    // Deletes the form of that key with its two memo texts in one unit of
    // work; false when there is no such form. A memo text already missing
    // does not keep the form (its message follows the commit); any other
    // failure keeps every row and raises.
    bool DeleteTskp(int klic);

    TFTable taAuta, taJizdy, taCesty, taTypySP, taSpotreby, taPosta, taTypyPos, taZasilky, taTskp;
    dataset::TDataSource dsAuta, dsJizdy, dsCesty, dsTypySP, dsSpotreby, dsPosta, dsTypyPos, dsZasilky, dsTskp;

    // The multiplexer of one of the module's data sources (every one but dsTskp).
    data::TNotifyEvents& Notify(const dataset::TDataSource& source) const;

private:
    void SetUpComponents();
    void BindTextHandlers(dataset::TDataSet& ds);
    void InstallRegisterRules();
    void InstallTripRules();
    void InstallMailRules();
    // The discrepancy dialog of a post, before its unit: errors (or a
    // warning the user picked) abort silently, unless a master total is
    // being written.
    static void ShowBeforePost(const QString& caption, const data::TCheckList& errors,
                               const data::TCheckList& warnings);
    // Whether a row of the address book has the code.
    bool AdresaExists(const QString& firma);
    QString AdresaJmeno(const QString& firma);
    // A field of the row of Table whose Key equals Code, read without
    // moving any table; Null when none.
    QVariant LookupValue(const QString& table, const QString& key, const QString& code, const QString& field);

    // Trips.
    void TripNewRecord(dataset::TDataSet& ds);
    void TripVozidloChange(dataset::TField& field);
    void TripCestaChange(dataset::TField& field);
    void TripVzdalenostChange(dataset::TField& field);
    void TripTamZpetChange(dataset::TField& field);
    void CalcJizdyFields(dataset::TDataSet& ds);
    void MoveVehicleTotals(dataset::TDataSet& trip, bool removing);
    // Consumption.
    void SpotrebyNewRecord(dataset::TDataSet& ds);
    void SpotrebySpotrebaChange(dataset::TField& field);
    void SpotrebyValidate(dataset::TField& field);
    void CalcSpotrebyFields(dataset::TDataSet& ds);
    void MoveTypeTotals(dataset::TDataSet& record, bool removing);
    // A consumption type's records read once: the highest end readings of
    // them all, and the advances, amounts and quantities of those of the
    // tracked period.
    struct TSpotrebaSums {
        bool Any = false;
        double MaxKonStav = 0, MaxKonStavSniz = 0;
        double Zalohy = 0, Celkem = 0, Snizena = 0, Odebrano = 0, OdebranoSniz = 0;
    };
    TSpotrebaSums SumSpotrebaRecords(const QString& spotreba);
    void InstallConsumptionRules();
    // Maintenance.
    void ResetOfficeTotals(admin::TUdrzbaItem* item);
    void RecalcSpotreby(admin::TUdrzbaItem* item);
    void CheckSpotrebyRecords(admin::TUdrzbaItem* item);
    void RecalcJizdy(admin::TUdrzbaItem* item);
    void CheckJizdyRecords(admin::TUdrzbaItem* item);
    void MaintainTskpMemoKeys(admin::TUdrzbaItem* item);
    // Official forms.
    void InstallTskpRules();
    void DeleteTskpMemoTexts(dataset::TDataSet& ds);
    // Mail.
    void PostaNewRecord(dataset::TDataSet& ds);
    void PostaFirmaChange(dataset::TField& field);
    void CalcPostaFields(dataset::TDataSet& ds);
    // The warning box once the save under way has committed (at once
    // outside a save): the record was stored, something beside it was not.
    static void WarnAfterCommit(const QString& caption, const QString& text);

    ledger::TdmL& m_ledger;
    std::vector<std::unique_ptr<data::TNotifyEvents>> m_notify;
    // The round-trip flag as the trip's edit began, moved by each switch of
    // the flag so that switching back and forth works from the last state.
    std::optional<bool> m_tamZpetPrevious;
    // Set while the recurring copies of a trip are stored: the trip's checks
    // before its post are left out (the source was checked once).
    bool m_copyingTrips = false;
    // The consumption type of the record as its edit began.
    QString m_spotrebaAtEdit;
};

// The one module of the running program (set by the first one created).
extern TdmK* dmK;

}  // namespace pelorn::office
