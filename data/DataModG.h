#pragma once

#include "data/DAbsSL.h"
#include "data/QGDescriptions.h"
#include "data/QGKalendar.h"
#include "data/QGOlderInst.h"
#include "data/QGScheduler.h"
#include "data/QGUpdateTables.h"
#include "foundation/FDBTable.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TTable.h"

#include <QDate>
#include <QString>

#include <memory>
#include <vector>

namespace pelorn::exchange {
class TFandData;
class TPelorn5xCatalog;
class TVormCatalog;
}  // namespace pelorn::exchange

namespace pelorn::data {

class TdmG;

// The opener of older data files for the catalog imports (QGOlderInst),
// built on the general data module's OpenFandFile and OpenVormFandFile. It
// installs itself when made and takes itself out again when it goes (the
// general data module has one for as long as it lives). The file keys: for
// the older version of this program {program root, company folder, data
// folder, table name[, file name]}; for the older product {root, address
// folder, company key, table name}; the edition or year is the catalog's
// Version. A key with fewer values opens nothing.
class TdmGFandOpener : public TFandFileOpener {
public:
    explicit TdmGFandOpener(TdmG& g);
    ~TdmGFandOpener() override;
    TdmGFandOpener(const TdmGFandOpener&) = delete;
    TdmGFandOpener& operator=(const TdmGFandOpener&) = delete;

    std::unique_ptr<exchange::TFandData> OpenVormFandFile(exchange::TVormCatalog& catalog,
                                                          const QVariantList& fileKey) override;
    std::unique_ptr<exchange::TFandData> OpenFandFile(exchange::TPelorn5xCatalog& catalog,
                                                      const QVariantList& fileKey) override;

private:
    TdmG& m_g;
    TFandFileOpener* m_previous = nullptr;
};

// Adds the old table's fields to the reader from the import layout of the
// program edition (TdmG::BuildFandLayout); false when there is none.
bool BuildFandLayoutOf(exchange::TFandData& data, const QString& program, const QString& lTable);

class TBoFirma;
class TNotifyEvents;
class TdmLsys;
struct TCheckList;

// The module data modules the general data module fans out to (not owned;
// null for a module that does not exist).
struct TModuleDataModules {
    TdmLsys* Lsys = nullptr;  // accounting system
    TdmAbs* L = nullptr;      // ledger
    TdmAbs* C = nullptr;      // accounting documents
    TdmAbs* S = nullptr;      // invoicing and warehouse
    TdmAbs* M = nullptr;      // payroll
    TdmAbs* J = nullptr;      // fixed assets
    TdmAbs* K = nullptr;      // office agenda
};

// The data module of the general registers: the tables that belong to no
// company and are the same for every company of the installation, over the
// two program databases (the local part "GDATA/L" with the code lists
// delivered with the program, the shared part "GDATA/S" with the data the
// users maintain). Both databases are passed in by the caller; nothing is
// registered machine-wide and no lock or journal file is ever touched.
//
// It is the first data module the program creates and the last alive; it
// governs the processed-period checks and stamps of every module's tables
// (it makes itself the system-events owner of the data-module base) and
// fans program-wide settings and company switches out to the module data
// modules.
class TdmG : public TdmAbsSL {
public:
    TdmG();
    ~TdmG() override;

    QString ClassName() const override { return QStringLiteral("TdmG"); }
    QString DatabaseNameS() const override { return QStringLiteral("PelornGS"); }
    QString DatabaseNameL() const override { return QStringLiteral("PelornGL"); }
    QString ModuleFolder() const override { return QStringLiteral("GDATA"); }

    // The start: connects the program databases and opens the general
    // tables, creates the multiplexers. A failure to open is reported:
    // false with the error text, which the start-up checks show; the
    // program does not go on with general tables missing.
    bool dmGCreate(db::Database* local, db::Database* shared, QString& errorText);
    // Frees the multiplexers (windows must have unsubscribed).
    void dmGDestroy();

    // The base connection, then the general databases are offered to the
    // register lookups (SetGeneralDatabases).
    bool OpenData(db::Database* local, db::Database* shared, bool noTables, QString& errorText) override;
    void CloseData() override;
    // Opens the general tables in their fixed order and brings the
    // generators of GTodo, GSchedule and GDane above their highest keys.
    void OpenTables() override;
    // The base handler for every table; GDane gets its own post-error handler.
    void HookTables() override;
    // Confirmations of the register tables only (calendar, municipalities,
    // banks, legal forms, tax offices, account correspondences).
    void SetTableConfirmations(bool confirmPost, bool confirmDelete) override;
    // Brings every generator of GKLICE above its table's highest key.
    void RunMaintenance() override;

    // --- key generators of the general tables (GKLICE) -------------------------
    // The next key of the generator of the table Name, read and incremented
    // in one write transaction of the shared program database. A missing
    // generator is created from the table's highest key; no key is ever 0.
    int KeyGenNextG(const QString& name);
    // Sets the generator of the table above its highest Klic; false for a
    // table that is not open.
    bool SyncKeyGeneratorG(dataset::TTable& table);
    // RunMaintenance's step: warnings "Byl aktualizován generátor: %s %d -> %d".
    void CheckGlobalKeyGenerators(QStringList& warnings);

    // --- the modules --------------------------------------------------------------
    void SetModules(const TModuleDataModules& modules) { m_modules = modules; }
    const TModuleDataModules& Modules() const { return m_modules; }
    void SetConfirmationsAll(bool confirmPost, bool confirmDelete);
    void SetSepThousandAll(bool value);
    void ReadSettingsAll(pelorn::TExIniFile& iniFile);
    // Opens every module on the company's databases in the order accounting
    // system, ledger, documents, invoicing, payroll, fixed assets, office
    // agenda; the first module that fails stops the walk: false with its
    // error text (the modules before it stay on the new data). When all
    // opened, the free disk space of the folders is checked (a warning
    // only); the result is then true.
    bool ChangeDataPathsAll(db::Database* local, db::Database* shared, bool noTables, QString& errorText);
    void CloseDataAll();
    // Closes every open dataset of every module (office agenda first, the
    // general module last; shared part before local part); ReopenAllDatasets
    // opens them again in the reverse order. Errors of single datasets are
    // swallowed.
    void CloseAllDatasets();
    void ReopenAllDatasets();
    // The first TFTable of the module whose TableName equals the name
    // exactly; null when none.
    static TFTable* FindTableByName(TdmAbs& module, const QString& tableName);

    // --- descriptions of tables and fields --------------------------------------------
    // The kind of bookkeeping of the open company (TypOrganizace); the
    // company switch sets it, CloseFirma clears it.
    void SetFirmaKind(bool firmaOpen, const QString& typOrganizace);
    bool IsFirmaOpen() const { return m_firmaOpen; }
    const QString& FirmaKind() const { return m_firmaKind; }
    // Finds the description of the field for the open company; the row
    // found is FieldInfo() afterwards.
    bool LocateFieldInfo(const QString& tableName, const QString& fieldName);
    const TFieldInfo& FieldInfo() const { return m_fieldInfo; }
    // Whether the current row of taFields applies to the open company.
    bool FieldAppliesToFirma();
    QString FieldDisplayLabel(const dataset::TField& field);
    QString FieldShortHint(const dataset::TField& field);
    bool FieldIsReadOnly(const dataset::TField& field);
    bool ColumnHintAndReadOnly(const dataset::TField& field, bool& readOnly, QString& shortHint);
    bool FieldLookupInfo(const dataset::TField& field, QString& lookupForm, QString& lookupFields);
    QString TableDisplayLabel(const dataset::TTable& table);
    // Every TFTable of the module: its caption, and for every described
    // field its display label and Tag (1 with a pick list, else 0).
    void ApplyDisplayLabels(TdmAbs& module);
    // Ledger, accounting system, documents, fixed assets, office agenda,
    // payroll, invoicing and warehouse, in this order.
    void ApplyDisplayLabelsAll();

    // --- import layouts of older data ---------------------------------------------------
    // Opens GZIETBLS and GZIEFLDS; errors swallowed; true when both are open.
    bool OpenImportMetadata();
    void CloseImportMetadata();
    // (DataModGFand.cpp) Indexed of the GZIETBLS row of the old table: its
    // records carry a delete-flag byte. False when there is no row.
    bool IsFandTableIndexed(const QString& program, const QString& lTable);
    // Adds the old table's fields to the reader's layout in the order of their
    // offsets; false when GZIETBLS has no row for it. A layout row of an
    // unknown kind raises exchange::EFandDataError (the table cannot be read).
    bool BuildFandLayout(exchange::TFandData& data, const QString& program, const QString& lTable);
    // The opened data file of an older edition of this program (version 5 to
    // 13), located through its catalog: the file fileName, or when empty the
    // file of the catalog entry, in the entry's folder for the locating
    // values. Null when it cannot be opened. A table missing from the catalog
    // ("Chybí záznam o %s v katalogu.") or from the metadata ("Chybí popis
    // struktury v metadatech.") and any other error are shown in the error
    // box "Chyba při převodu dat z %s.\n%s" (file name, message) and give null.
    // While a conversion run is active nothing is shown: a table the catalog
    // does not name and a file that does not exist get the run's protocol
    // line and give null; a file that does not open and any other error
    // fail the company (TransferError, data/QGConversionRun.h).
    std::unique_ptr<exchange::TFandData> OpenFandFile(exchange::TPelorn5xCatalog& catalog, int version,
                                                      const QString& programRoot, const QString& companyDir,
                                                      const QString& dataDir, const QString& tableName,
                                                      const QString& fileName = QString());
    // The same for the other product's year (1998 to 2007; 2006 and 2007 read
    // with the layouts of 2005); the path comes from the catalog for the root,
    // the address folder and the company key, and the error box names it.
    std::unique_ptr<exchange::TFandData> OpenVormFandFile(exchange::TVormCatalog& catalog, int year,
                                                          const QString& root, const QString& addressDir,
                                                          const QString& key, const QString& tableName);

    // --- to-do items, calendar -------------------------------------------------------------
    void AddToDo(int resourceId, const QString& description, const QDateTime& dueDate, const QString& detail,
                 bool complete);
    // Finds the item by Klic (nothing happens without one); ResourceID is
    // not changed.
    void UpdateToDo(int klic, int resourceId, const QString& description, const QDateTime& dueDate,
                    const QString& detail, bool complete);
    void DeleteToDo(int klic);
    // The first day the calendar's next generation makes (DataModGKalendar.cpp).
    QDate NextCalendarDateToGenerate();
    // Generates the calendar days up to the end of that day's year
    // (GenerateCalendarDays); an open calendar table is read again and kept
    // on the day it showed. A refusal (the user's right) stores nothing.
    dataset::TRefusal GenerateCalendarYear(TKalendarGeneration& made);

    // --- scheduler --------------------------------------------------------------------------
    // The one resource of the scheduler storage := the current user (name
    // the login name, resource ID the user's ID); created when the storage
    // has none. dmGCreate calls it, and it is to be called again whenever
    // another user becomes the current user. Nothing happens without a
    // current user.
    void SetSchedulerResource();

    // --- companies (DataModGFirma.cpp) --------------------------------------------------------
    // The company of the ID loaded by a temporary company list (fields empty
    // when there is no such row); null for an ID of 0 or less. The caller owns it.
    static std::unique_ptr<TBoFirma> LoadFirmaById(int id);
    // The number of companies this station lists (local and networked),
    // without loading them.
    static int CountFirmy();
    // The company of the ID, or null for an ID of 0 or less or a company
    // that does not exist. The caller owns it.
    static std::unique_ptr<TBoFirma> FindFirma(int id);

    // --- clients of a tax adviser -------------------------------------------------------------
    // While off, rows of GKLIENTI can be neither inserted nor deleted
    // through taPoplatnici (a silent abort); the clients window switches it
    // on while it brings the table into line with the companies. The client
    // rows and their payment calendars are guarded by the entity of the
    // client-management window (6020); while the flag is on, the writes of
    // the client rows are the program's own and need no right.
    bool ClientSyncActive() const { return m_clientSyncActive; }
    void SetClientSyncActive(bool value) { m_clientSyncActive = value; }
    // Deletes every detail row of the client in one transaction (as when the
    // client itself is removed); a failure shows "Chyba při mazání osob. ..."
    // and aborts silently with nothing deleted; without the user's right to
    // delete on the client-management entity it is refused
    // (dataset::ERefused, kRefusalRightMissing) before anything. A single
    // detail row is deleted on its own through taPoplatniciDK.
    void DeleteClientDetailRows(int id);

    // A company as its client row takes it over (its row of GFIRMY).
    struct TKlientFirma {
        int Id = 0;
        QString Oznaceni, Nazev, Prijmeni, ICO, DIC, Telefon, Mobil, Email;
    };
    // (DataModGKlienti.cpp) The companies this station lists, with the
    // fields of their rows, in the order of their IDs; a listed company
    // whose row has vanished is left out.
    static std::vector<TKlientFirma> ListKlientFirmy();
    // Brings GKLIENTI into line with the companies: a pending edit of a
    // client is posted without confirmation (cancelled when that fails); the
    // filter is switched off; ClientSyncActive is on while client rows of
    // vanished companies are deleted (their payment calendars with them, in
    // the same unit of work) and rows of new companies are appended as
    // active clients; the companies' Oznaceni, name, surname, IČO, DIČ,
    // telephone, mobile and e-mail are copied into their rows (a row is
    // written only when one of them differs). The adviser's own fields stay.
    // Afterwards, also after an error (which goes on to the caller), the
    // flag is off, the filter as it was, the client of the same Id current
    // again (else the first) and the controls enabled.
    void SyncClientsWithFirmy(const std::vector<TKlientFirma>& firmy);
    void SyncClientsWithFirmy() { SyncClientsWithFirmy(ListKlientFirmy()); }
    // Moves the client list to the client of the company; false when there
    // is none (also with the filter hiding it).
    bool LocateClient(int firmaId);

    // --- record checks of municipalities -------------------------------------------------------
    // Clears the lists; the one tip check: a name of at most 4 characters.
    // True when a check added a line.
    bool CheckObec(TCheckList& errors, TCheckList& warnings, dataset::TField* field, TCheckList& tips);

    TFTable taObce, taBanky, taPravFrm, taFinUrad, taSouvz;
    dataset::TTable taSvatky, taTables, taFields, taIeTables, taIeFields;
    TFTable taKalendar, taDph, taParRok, taNDPar, taParSD, taZalDan, taOdpSazby, taPoplatnici, taPoplatniciDK, taGKlice;
    dataset::TTable taZalDanR, taScheduler, taDane, taToDo;
    dataset::TDataSource dsObce, dsBanky, dsPravFrm, dsFinUrad, dsSouvz, dsSvatky, dsTables, dsFields, dsIeTables,
        dsIeFields, dsKalendar, dsDph, dsParRok, dsNDPar, dsParSD, dsZalDan, dsZalDanR, dsOdpSazby, dsPoplatnici,
        dsPoplatniciDK, dsGKlice, dsScheduler, dsDane, dsToDo;

    // The multiplexers the register windows subscribe to (exist between
    // dmGCreate and dmGDestroy): GKALEND, GOBCE, GBANKY, GPRAVFRM, GFINURAD,
    // GSOUVZ, GDPH, GPARROK, GPARSD, GZALDAN, GODPSAZ, GKLIENTI, GKLIENTIDK.
    TNotifyEvents* NotifyEvents(const QString& tableName) const;

    // The scheduler storage over dsScheduler (GSchedule.DB).
    TSchedulerStorage cxSchedulerDB;
    // The memory tables of the online update and their CSV stream formats.
    TGUpdateTables UpdateTables;

private:
    void SetUpComponents();
    void AttachHandlers();
    void RefreshObecMessages(dataset::TField* field);
    // The payment-calendar rows of the client being deleted, in that
    // delete's unit of work.
    void DeleteClientDetailRowsInUnit(dataset::TDataSet& client);
    void PrepareToDo();

    TModuleDataModules m_modules;
    bool m_firmaOpen = false;
    QString m_firmaKind;
    TFieldInfo m_fieldInfo;
    bool m_clientSyncActive = false;
    std::vector<std::pair<QString, std::unique_ptr<TNotifyEvents>>> m_notify;
    // The catalog imports open older data files through this module.
    TdmGFandOpener m_fandOpener{*this};
};

// The one general data module of the program (not owned here; the program
// block creates it first and frees it last).
extern TdmG* dmG;

}  // namespace pelorn::data
