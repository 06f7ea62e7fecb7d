#pragma once

#include "data/DAbsSL.h"
#include "foundation/FDBTable.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TDataSource.h"
#include "warehouse/data/QSRecord.h"

#include <QDateTime>
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace pelorn::ledger {
class TdmL;
}  // namespace pelorn::ledger
namespace pelorn::db {
class Database;
class SqlBuilder;
}  // namespace pelorn::db
namespace pelorn::data {
struct TCheckList;
}  // namespace pelorn::data

namespace pelorn::dataset {
class TSaveUnit;
}  // namespace pelorn::dataset
namespace pelorn::exchange {
class TFandCatalog;
class TFandData;
}  // namespace pelorn::exchange
namespace pelorn::admin {
class TUdrzbaItem;
}  // namespace pelorn::admin

namespace pelorn::warehouse {

struct TSklOperHeaderValues;
struct TSklOperLineValues;
struct TSCenikImport;
struct TSklOperMovements;
class TCenikItemLocks;

// The requests of the stock-document rules to the window of stock
// documents (it installs them; without one nothing moves).
class TSklOperWindowRequests {
public:
    virtual ~TSklOperWindowRequests() = default;
    // The focus returns to the designation editor of the header.
    virtual void FocusDesignation() = 0;
    // The focus returns to the date editor of the header.
    virtual void FocusDate() = 0;
};
TSklOperWindowRequests* SetSklOperWindowRequests(TSklOperWindowRequests* requests);  // not owned; the previous one

// What the warehouse rules ask of the module's windows while they are open
// (the windows install it; without one every window counts as closed).
class TSkladWindowHooks {
public:
    virtual ~TSkladWindowHooks() = default;
    // Whether the window of the class ("TfmSkupiny", "TfmSVydaneDokl") exists.
    virtual bool WindowExists(const QString& className) = 0;
    // Moves the focus of the window to the editor of the field.
    virtual void FocusEditor(const QString& className, const QString& fieldName) = 0;
    // Whether the named control of the window ("grVyrCis" of "TfmSCenik")
    // holds the input focus; false while the window is closed.
    virtual bool ControlHasFocus(const QString& className, const QString& controlName);
};
TSkladWindowHooks* SetSkladWindowHooks(TSkladWindowHooks* hooks);  // not owned; answers the previous one
TSkladWindowHooks* SkladWindowHooks();

// The pickers the module's windows install: a list of the rows of a
// statement to choose one from, and a list of lines with OK and Cancel.
class TSkladPickers {
public:
    virtual ~TSkladPickers() = default;
    // The value of the first column of the chosen row; false when the user
    // cancelled or the statement found no row.
    virtual bool SelectFromRecordList(const QString& caption, db::Database& database, const db::SqlBuilder& query,
                                      QString& value) = 0;
    // The index of the chosen line; false on Cancel.
    virtual bool ShowMsgListOkCancel(const QString& caption, const QStringList& lines, int& index) = 0;
};
TSkladPickers* SetSkladPickers(TSkladPickers* pickers);  // not owned; answers the previous one
TSkladPickers* SkladPickers();

// A table whose saves and deletes run a step before their unit of work
// begins: the lines of stock documents take there the record locks of the
// items they move, so that another station's save meets the holder's name
// instead of a database busy with this station's unit.
class TSBeforeUnitTable : public TFTable {
public:
    using TFTable::TFTable;
    std::function<void()> BeforeUnit;

protected:
    void InternalBeginSave(dataset::TSaveUnit& unit) override;
};

// A partner of the address book as documents copy it.
struct TSPartner {
    QString Nazev, Oddeleni, Titul, KrestniJmeno, Prijmeni, ZaPrijmenim, CeleJmeno, Ulice, PSC, Misto, Stat, ICO, DIC,
        TypCeny;
    double UrokZProdleni = 0.0;
    int Splatnost = -1;  // -1: no partner, or no due period stored
    QString BaUcet, KodBanky, SpecSym;
    bool PlatDPH = false;
};

// The prices of a price-list item shown beside a document line.
struct TSCenikCeny {
    double NakupniCena = 0.0, ProdejniCena = 0.0, CenaD1 = 0.0, CenaD2 = 0.0, CenaD3 = 0.0, CenaD4 = 0.0,
           SkladovaCena = 0.0, MC = 0.0;
};

// The first movement type of a kind.
struct TSTypPohybu {
    QString TypPohybu, Nazev, Ucet;
    bool Prijem = false, PocStav = false, Prevod = false;
};

// A kind of movement type asked for by FindTypPohybuByKind.
struct TSTypPohybuKind {
    bool Receipt = false, Issue = false, OpeningState = false, Transfer = false;
};

// The values of a new stock document (CreateSklOperHeader).
struct TSSklOperHeader {
    QString Rada, Faktura, Objednavka;
    QDate Datum;
    QString Text, Firma, FirmaNazev, FirmaJmeno, FirmaOddeleni, FirmaUlice, FirmaPSC, FirmaMisto, FirmaStat, Stredisko,
        Vykon, Zakazka;
};

// The stock movement of one document line, as the stock generation hands
// it to SavePohybRow.
struct TSPohybRow {
    bool Prijem = false;  // a receipt (stock in); false for an issue
    QString DoklRada, DoklCislo;
    int KlicPol = 0;
    QString Doklad, Agenda;
    QDate Datum;
    QString TypPohybu, Sklad, PolozkaSkladu, Nazev;
    bool Stornovano = false;
    double Mnozstvi = 0.0;
    QString Jednotka;
    double JednotkovaCena = 0.0;
    QString Stredisko, NazevPohybu, UcetMD, UcetDal, Vykon, Zakazka, Poznamka;
    double ZaklJednVJedn = 1.0;
    bool Prevod = false, PocatecniStav = false;
    QString Firma, FirmaNazev, FirmaOddeleni, FirmaJmeno, FirmaUlice, FirmaPSC, FirmaMisto, FirmaStat, FirmaICO,
        FirmaDIC;
    int SmerToku = 1;
    double AditMnozstvi = 0.0;
    QString Faktura;
};

// The change of one movement that ApplyPohybToCenik carries into the price
// list: the item before and after, and the movement's values.
struct TSPohybChange {
    QString Sklad, OldSklad, PolozkaSkladu, OldPolozkaSkladu;
    QString Firma, FirmaNazev;
    double JednotkovaCena = 0.0, ZaklJednVJedn = 1.0;
    QDate Datum, OldDatum;
    double SkladovaCena = 0.0;  // the movement's stock price
    bool Prijem = false, Prevod = false;
    double AditMnozstvi = 0.0, OldAditMnozstvi = 0.0;
    // The stored row's valuation changed in a way a running average cannot
    // take back (its price, unit or date): the item is marked.
    bool Revalued = false;
};

// The reservation row of a document line as SaveRezervaceRow stores it:
// an order item ("O") or an issued-invoice item ("VF"), keyed by the
// document and the line's stock key.
struct TSRezervaceRow {
    QString DoklRada, DoklCislo;
    int KlicPol = 0;
    QString Agenda, Sklad, PolozkaSkladu;
    QDate DatumRezervace;
    double Mnozstvi = 0.0;
    QString Jednotka;
    double ZaklJednVJedn = 1.0, JednCena = 0.0;
    int SmerToku = -1;
    double AditMnozstvi = 0.0;  // base units, no sign
    QString FirmaNazev, Poznamka, Vyber, Typ;
};

// What the order rules ask of the orders window while it is open (the
// window installs it; without one the window counts as closed).
class TObjWindowHooks {
public:
    virtual ~TObjWindowHooks() = default;
    // The window's list of series (the master of the order headers), or null.
    virtual dataset::TDataSet* SeriesTable() = 0;
    // A new header: the memo editors of the texts above and below the items
    // are emptied and filled with the company's default texts.
    virtual void ResetTexts() = 0;
    // The header being stored takes the two texts (TextNahoruKlic, TextDoluKlic).
    virtual void StoreTexts(dataset::TDataSet& header) = 0;
    // Whether the window's active control is an edit box.
    virtual bool ActiveControlIsEdit() = 0;
    // Moves the focus to the editor of the header field ("DokladS", "Celkem", "Kurz").
    virtual void FocusEditor(const QString& fieldName) = 0;
};
TObjWindowHooks* SetObjWindowHooks(TObjWindowHooks* hooks);  // not owned; the previous one
TObjWindowHooks* ObjWindowHooks();

// One result row and one error row of the stock to a date.
struct TSStockRow {
    QString Sklad, PolozkaSkladu, Nazev, Jednotka, Ucet, TypPolozky;
    double SkladovaCena = 0.0, Mnozstvi = 0.0, CelkemSkl = 0.0;
};
struct TSStockError {
    QDate Datum;
    QString Sklad, PolozkaSkladu, Nazev;
    double Mnozstvi = 0.0;
};

// The warehouse half of the invoicing and warehouse data module: the price
// list (SCENIK), warehouses, movement types, stock groups, the warehouse
// parameters, stock movements, reservations, stock documents, orders and
// serial numbers of the open company, on its shared database, and the
// services through which the stock, invoice and order rules and the reports
// read and change one record by its key.
//
// Readers and writers never touch a dataset a window shows: each runs its
// own bound statement. A reader resets every output and answers whether the
// key was found; an engine failure reaches the caller as the engine's
// exception. A writer writes exactly the flagged fields, stamps UID with the
// logged-on user and Zmeneno with the present time, joins the caller's unit
// of work, and answers false with the reason:
//   "Nelze vytvořit nový záznam, záznam již existuje" (a new record whose key exists),
//   "Požadovaný záznam nelze aktualizovat. Záznam neexistuje." (a change of a missing key),
//   "Záznam je blokován uživatelem : %s. Operaci nelze provést." (a record another user holds),
// or the engine's message.
class TdmSSklad : public data::TdmAbsSL {
public:
    explicit TdmSSklad(ledger::TdmL& ledger);
    ~TdmSSklad() override;

    QString ModuleFolder() const override { return QStringLiteral("SDATA"); }
    void OpenTables() override;
    // The indexes the module's table definitions name that a company's
    // tables lack (a company made before the definition had them) are made
    // here, before the tables open: such a table gets its indexes made
    // anew, its records kept. A table the engine refuses to index keeps the
    // indexes it had and is tried again at the next opening; the company
    // opens either way. Answers the tables whose indexes were made.
    QStringList AddMissingIndexes();
    void CloseData() override;
    // Closes the warehouse tables, in the order of the module's close.
    virtual void CloseWarehouseTables();
    // The master/detail rules of stock documents and orders.
    void WriteCheckRules(TExIniFile& iniFile) override;

    ledger::TdmL& Ledger() const { return m_ledger; }

    // --- record layer -------------------------------------------------------------
    // The 72 values of a price-list item, in the reading order of the price list.
    bool ReadCenikRecord(const QString& sklad, const QString& polozkaSkladu, TSRecord& values);
    // The same values of many items (Sklad, PolozkaSkladu) in a few
    // statements, or only the Fields named; Found is called for each item
    // that exists.
    void ReadCenikRecords(const std::vector<std::pair<QString, QString>>& items,
                          const std::function<void(const std::pair<QString, QString>&, const TSRecord&)>& found,
                          const QStringList& fields = {});
    // Nazev, Uctovat, PristiCislo, Vyber, UID of a warehouse.
    bool ReadSkladRecord(const QString& sklad, TSRecord& values);
    // Nazev, Ucet, PocStav, Prijem, Prevod, Vyber, UID of a movement type.
    bool ReadTypPohybuRecord(const QString& typPohybu, TSRecord& values);
    // The 44 values of the movement of a document line.
    bool ReadPohybRecordByDoklad(const QString& doklRada, const QString& doklCislo, const QString& agenda, int klicPol,
                                 TSRecord& values);
    // The reservation row of a document line.
    bool ReadCenikRRecord(const QString& doklRada, const QString& doklCislo, const QString& agenda, int klicPol,
                          TSRecord& values);
    // Short forms: Nazev, Prijem, Prevod, PocStav, Ucet of a movement type.
    bool GetTypPohybuInfo(const QString& typPohybu, TSRecord& values);
    bool GetCenikNakupInfo(const QString& sklad, const QString& polozkaSkladu, TSRecord& values);
    bool GetCenikProdejInfo(const QString& sklad, const QString& polozkaSkladu, TSRecord& values);
    bool GetCenikJednotky(const QString& sklad, const QString& polozkaSkladu, TSRecord& values);
    // ESazbaDPHn for a purchase, else ESazbaDPHp; 0 when not found.
    bool GetCenikSazbaDPH(const QString& sklad, const QString& polozkaSkladu, bool forPurchase, double& sazba);
    // Names; empty when the key is missing.
    QString GetSkladyNazev(const QString& sklad);
    QString GetCenikNazev(const QString& sklad, const QString& polozkaSkladu);
    QString GetTypyPohNazev(const QString& typPohybu);

    // Writers (see the class comment). AskUser asks the save confirmation
    // first when no unit of work is under way (inside one, a save's rule,
    // nothing is asked); No fails the write with an empty text.
    bool WriteSkladRecord(const QString& sklad, const TSFieldValues& values, QString& errorText, bool isNew,
                          bool askUser);
    bool WritePohybyRecord(const QString& doklRada, const QString& doklCislo, const QString& agenda, int klicPol,
                           const TSFieldValues& values, bool isNew, bool askUser, QString& errorText);
    bool WriteCenikRecord(const QString& sklad, const QString& polozkaSkladu, const TSFieldValues& values, bool isNew,
                          bool askUser, QString& errorText);
    bool WriteCenikRRecord(const QString& doklRada, const QString& doklCislo, const QString& agenda, int klicPol,
                           const TSFieldValues& values, bool isNew, bool askUser, QString& errorText);
    // Mnozstvi (and Prepocet when SetPrepocet) of an existing item.
    bool SetCenikMnozstvi(const QString& sklad, const QString& polozkaSkladu, bool prepocet, double mnozstvi,
                          bool setPrepocet, QString& errorText, bool askUser);
    // The sixteen stock, price and supplier values of an existing item that
    // a movement moves (not MC, not the margins).
    struct TCenikStockUpdate {
        bool Prepocet = false;
        double Mnozstvi = 0.0, SkladovaCena = 0.0, NakupniCena = 0.0, ProdejniCena = 0.0, CenaD1 = 0.0, CenaD2 = 0.0,
               CenaD3 = 0.0, CenaD4 = 0.0;
        QString Dodavatel, NazevDodavatele;
        QDate DatPosNakupu, DatPosProdeje, DatPosPohybu;
        double PosNakcena = 0.0, PosProdCena = 0.0;
    };
    bool WriteCenikStockUpdate(const QString& sklad, const QString& polozkaSkladu, const TCenikStockUpdate& values,
                               QString& errorText, bool askUser);
    // Objednano, Rezervace and Blokace of an existing item.
    bool SetCenikRezervace(const QString& sklad, const QString& polozkaSkladu, QString& errorText, double objednano,
                           double rezervace, double blokace);

    // --- warehouse parameters -----------------------------------------------------
    // The one parameter row, in the reading order; true with empty values
    // when there is none.
    bool ReadSklParRecord(TSRecord& values);
    // The values of the parameter row (field, value) stored through the
    // row's dataset and so through every check before it is stored; a
    // company without its row gets it now. Codes typed as text go through
    // the fields' text rules (upper case). A refusal (errors, a warning the
    // user chose to correct, another station's lock) leaves the stored row
    // as it was and the dataset browsing, and reaches the caller.
    void StoreSklParValues(const std::vector<std::pair<QString, QVariant>>& values);
    bool GetSklParCenikDefaults(TSRecord& values);
    // The eight movement types of a group, in the order Z V M P O L S N.
    bool GetSklParTypyPohybu(bool isReceipt, bool isTransfer, bool isInventory, QStringList& types);
    bool GetSklParPTypyPohybu(QStringList& types);
    bool GetSklParVTypyPohybu(QStringList& types);
    bool GetSklParSPTypyPohybu(QStringList& types);
    bool GetSklParSVTypyPohybu(QStringList& types);
    bool GetSklParIPTypyPohybu(QStringList& types);
    bool GetSklParIVTypyPohybu(QStringList& types);
    // The movement type of an item type in the group: Z V M P O L S their
    // own, every other type (Q, N, empty, unknown) the N type.
    bool SklParTypPohybu(bool isReceipt, const QString& typPolozky, bool isTransfer, bool isInventory, QString& typ);
    // The nine kinds Z V M P O L S N Q of received or issued invoice items.
    bool GetSklParInvoiceDruhy(bool isReceived, QStringList& druhy);
    bool GetSklParInvoiceTexty(bool isReceived, QString& textUD, QStringList& texty);
    // The kind of an invoice item: DefaultDruh without parameters or when
    // the type's kind is empty.
    QString SklParInvoiceItemDruh(bool isReceived, bool useParameters, const QString& typPolozky,
                                  const QString& defaultDruh);
    QString SklParInvoiceItemText(bool isReceived, const QString& typPolozky);
    // "B" and false with no company open, "B" for a single-entry company.
    bool GetSklParMetodaSkladu(QString& metoda);
    bool GetSklParCenyBezDPH();
    bool GetSklParOceneniSkladu();
    QString GetSklParOznDealerCeny();

    // --- company settings and partners -------------------------------------------
    QString GetFirmaMena() const;
    bool GetFirmaDPHSlovensko() const;
    QString GetFirmaImplZpusobUctovani() const;
    QString GetFirmaImplKonSym() const;
    bool GetFirmaZaokDPHNahoru() const;
    bool GetFirmaPrepMenyPomerem() const;
    int GetFirmaSplatnostPohl() const;
    bool GetFirmaPocitatDPHZPol() const;
    int GetFirmaZaokCelkem() const;
    bool GetFirmaStrediska() const;
    bool GetFirmaVykony() const;
    bool GetFirmaZakazky() const;
    bool GetFirmaPouzitCiziMeny() const;
    QDate GetFirmaObdobiDPHOd() const;
    QDate GetFirmaObdobiDPHDo() const;
    // The company keeps double-entry books.
    bool IsPU() const;
    static QString ZpusobUhradyText(const QString& zpusob);
    // The partner's row, read once.
    TSPartner ReadPartnerFromAdresy(const QString& firma);

    // --- lookups ---------------------------------------------------------------------
    // The retail price is MC, or ProdejniCena with its VAT when prices are
    // kept without VAT, rounded as the item says.
    bool GetCenikCeny(const QString& sklad, const QString& polozkaSkladu, TSCenikCeny& ceny, double& cenaMC);
    bool GetCenikStavy(const QString& sklad, const QString& polozkaSkladu, double& mnozstvi, double& minMnozstvi,
                       double& objednano, double& rezervace, double& blokace);
    bool GetCenikZakazRozpoctu(const QString& sklad, const QString& polozkaSkladu);
    double GetCenikCenaRecykl(const QString& sklad, const QString& polozkaSkladu);
    double GetCenikAOdmeny(const QString& sklad, const QString& polozkaSkladu);
    // The number of matching types; the first one in Found.
    int FindTypPohybuByKind(const TSTypPohybuKind& kind, TSTypPohybu& found);
    // A type that does not exist has all three flags false.
    bool TypPohybuMatches(const QString& typPohybu, bool prevod, bool prijem, bool pocStav);
    bool IsRadaTypDokladuI(const QString& rada);
    bool IsRadaTypDokladuS(const QString& rada);
    bool IsTypDPHZahranicni(const QString& typDPH);
    bool IsTypDPHEU(const QString& typDPH);
    bool IsTypDPHTaxed(const QString& typDPH);
    static QString ZdrojObjednavkyText(const QString& zdroj);
    // Invoice types that move stock: F, D and J.
    static bool IsStockDocumentType(const QString& typDokladu);

    // --- pickers ---------------------------------------------------------------------
    bool SelectOtherSklad(const QString& caption, const QString& sklad, QString& chosen);
    void SelectDoklRadaOfAgenda(const QString& caption, const QString& agenda, QString& chosen);
    bool SelectPrijataFaktura(const QString& caption, const QString& rada, QString& chosen);
    bool SelectOpenObjednavka(const QString& caption, const QString& firma, QString& chosen);

    // --- stock documents: lookup, numbering and creation ----------------------------
    // Leaves taSklOperH on the found header.
    bool LocateSklOperByDoklad(const QString& designation, QString& rada, QString& cislo);
    // The invoice header of the agenda ("VF", "PF") by designation; false
    // for any other agenda. The invoicing half locates it.
    virtual bool LocateFakturaByDoklad(const QString& agenda, const QString& designation, QString& rada,
                                       QString& cislo);
    // The invoice (Faktura) of a stock document, and whether it exists in the agenda.
    bool SklOperLinkedInvoice(const QString& agenda, const QString& rada, const QString& cislo, QString& faktura);
    // Leaves taObjH on the found order.
    bool LocateObjByDoklad(const QString& designation, QString& rada, QString& cislo, QString& typDokladu);
    // The series of the stock documents of a document type: their number,
    // the first (in code order) in Rada.
    int FindSklOperDoklRada(const QString& typDokladu, QString& rada);
    // The highest number of the series and type, in the ledger's number order.
    bool FindMaxSklOperCislo(const QString& rada, const QString& typDokladu, QString& cislo);
    // Appends and stores a stock document with the next number of its
    // series, in one unit of work that joins the caller's; a number another
    // station took meanwhile is followed once by the one after the highest
    // of the series. A failure stores nothing.
    bool CreateSklOperHeader(const TSSklOperHeader& header, QString& designation, QString& errorText);

    // --- stock documents: rules of headers and lines ------------------------------------
    // The switches of the rules: while SOHeaderRules (SOItemRules) is off the
    // header (line) checks and questions are skipped; SklOperHRecalcRunning
    // is on while the header totals are recomputed; OpeningStockMode lets the
    // opening stock through the processed-period tests. Change them through
    // TSwitchGuard, which puts the value back on every way out.
    bool SOHeaderRules = true, SOItemRules = true, SklOperHRecalcRunning = false, OpeningStockMode = false;
    class TSwitchGuard {
    public:
        TSwitchGuard(bool& flag, bool value) : m_flag(flag), m_saved(flag) { m_flag = value; }
        TSwitchGuard(const TSwitchGuard&) = delete;
        TSwitchGuard& operator=(const TSwitchGuard&) = delete;
        ~TSwitchGuard() { m_flag = m_saved; }

    private:
        bool& m_flag;
        bool m_saved;
    };
    // The designation the lines of the current header carry.
    QString SklOperHLinesRada() const { return m_linesRada; }
    QString SklOperHLinesCislo() const { return m_linesCislo; }

    // Recomputes totals and posted state of the current header from its
    // stored lines; Post stores it.
    void RecalcSklOperHeader(bool post);
    // Whether an issue of NewQuantity base units (the line took OldQuantity
    // before) may go out of the item: refused with the error box, below the
    // minimum asked Yes/No; true without a test when sales below zero are
    // allowed.
    bool CheckStockAvailability(const QString& sklad, const QString& polozkaSkladu, double oldQuantity,
                                double newQuantity);
    // The same test as a value, for a save's unit: a refusal of the missing
    // quantity (kRefusalStockShortage), the decision kDecisionBelowMinimum
    // below the minimum, or none.
    dataset::TRefusal StockAvailability(const QString& sklad, const QString& polozkaSkladu, double oldQuantity,
                                        double newQuantity);
    // The record checks of 10.112 style: errors, warnings; true when
    // anything was found.
    bool CheckSklOperHErrors(data::TCheckList& errors);
    bool CheckSklOperHWarnings(data::TCheckList& warnings);
    bool CheckSklOperPErrors(data::TCheckList& errors);
    bool CheckSklOperPWarnings(data::TCheckList& warnings);
    bool CheckSklOperH(data::TCheckList& errors, data::TCheckList& warnings);
    bool CheckSklOperP(data::TCheckList& errors, data::TCheckList& warnings);
    // The default values the window's grids ask for.
    QVariant SklOperHDefaultValue(const QString& field);
    QVariant SklOperPDefaultValue(const QString& field);

    // The movements of a line (the one builder of the line's save and of
    // the rebuild); false with the reason when a movement type is missing.
    bool SklOperLineMovements(const TSklOperHeaderValues& header, const TSklOperLineValues& line,
                              TSklOperMovements& movements, QString& errorText);
    // Writes the movements of the current line under the current header
    // (or of the given values) through the movement writer, in one unit of
    // work that joins the caller's; a transfer whose receipt fails leaves
    // no issue. True with nothing done for another agenda than "SO".
    bool WriteSklOperPohyby(const QString& agenda, QString& errorText, QString& warningText);
    bool WriteSklOperLinePohyby(const TSklOperHeaderValues& header, const TSklOperLineValues& line, QString& errorText,
                                QString& warningText);
    // The rebuild of the maintenance: appends the movements of the current
    // line straight into the movements table (no stock effect; the stock
    // price is left to the recalculation when the valuation is on).
    bool GenerateOperationItemPohyby(const QString& agenda);
    bool AppendSklOperLinePohyby(const TSklOperHeaderValues& header, const TSklOperLineValues& line);
    // A bulk writer of movements (the rebuild of every movement): while it
    // lives, AppendSklOperLinePohyby reads the parameters once, counts the
    // movement keys on from the first it takes from their generator and
    // writes every row by one prepared statement. Finish, inside the
    // caller's unit of work, brings the generator after the last key.
    class TPohybBulk {
    public:
        explicit TPohybBulk(TdmSSklad& owner);
        TPohybBulk(const TPohybBulk&) = delete;
        TPohybBulk& operator=(const TPohybBulk&) = delete;
        ~TPohybBulk();
        void Finish();

    private:
        TdmSSklad& m_owner;
    };
    // Every movement of the stock documents rebuilt from their lines, in one
    // unit of work; false with nothing changed when any line failed.
    bool RebuildSklOperPohyby(QString& errorText);

    // Moves lines and movements of a document to a new designation; sets
    // the cancellation of its lines or movements (bound, in the caller's unit).
    bool RenumberSklOperLines(const QString& oldRada, const QString& oldCislo, const QString& newRada,
                              const QString& newCislo);
    bool RenumberSklOperPohyby(const QString& oldRada, const QString& oldCislo, const QString& newRada,
                               const QString& newCislo);
    bool SetItemsStornovano(TFTable& lines, const QString& rada, bool stornovano, const QString& cislo);
    bool SetPohybyStornovano(const QString& rada, const QString& cislo, bool stornovano);

    // Releases the serial numbers that name the document (of one item of
    // it); engine errors reach the caller, inside its unit of work.
    void ReleaseDokladVyrCisla(const QString& rada, const QString& cislo);
    void ReleaseDokladPolozkaVyrCisla(const QString& rada, const QString& cislo, const QString& polozkaSkladu,
                                      const QString& sklad);

    // Inventory documents of one warehouse or all at the date, one per
    // warehouse when Split; all in one unit of work. False when refused or
    // failed (nothing made); the designations made in Created.
    bool CreateInventory(const QString& sklad, const QString& rada, const QDate& datum, bool splitByWarehouse,
                         bool allWarehouses, QStringList* created = nullptr);

    // A hook the tests install: runs inside a line's save, after the
    // availability check and before the movements are written.
    static void SetSklOperLinePostHook(std::function<void()> hook);
    // A hook the tests install: runs after each line the inventory appends.
    static void SetInventoryLineHook(std::function<void()> hook);

    // --- commands of the stock documents' window (DataModSSklOperCommands.cpp) --------------
    // The serial numbers an item asks for: its quantity and its base units
    // per unit, each taken to the nearest whole number (halves to the even
    // one), multiplied.
    static int SerialNumberCount(double mnozstvi, double zaklJednVJedn);
    // The warranty end of a serial number taken on the date: a warranty
    // text read as a number (leading blanks, signs and brackets tolerated)
    // whose whole part is a positive number of months gives the date that
    // many months later (the day clipped to the month) as dd.MM.yyyy; any
    // other text stays as it is ("0" included); an empty text stays empty.
    static QString SerialWarrantyEnd(const QString& warranty, const QDate& datum);
    // One serial number of an item: its text and the key of its record in
    // the register (0: not recorded yet).
    struct TSSerialEntry {
        QString VyrCislo;
        int Klic = 0;
    };
    // The document item whose serial numbers are entered: a receipt takes
    // the register's receiving side, an issue its issuing side.
    struct TSSerialItem {
        bool Receipt = true;
        QString DokladS, Agenda, Sklad, PolozkaSkladu;
        QDate Datum;
        int KlicPol = 0;
        // The access entity whose right the entry needs; 0: the stock documents'.
        int Entity = 0;
    };
    // The serial numbers recorded for the item on its side, in key order.
    std::vector<TSSerialEntry> SklOperItemSerialNumbers(const TSSerialItem& item);
    // Records the serial numbers of the item, all in one unit of work: an
    // entry with a key takes the item's side (document, agenda, date, item
    // key), a new one is added with the warehouse, the item and its number;
    // each gets the warranty end of the side from the price list. False
    // with the reason and nothing written when any record fails.
    bool SaveSklOperSerialNumbers(const TSSerialItem& item, const std::vector<TSSerialEntry>& entries,
                                  QString& errorText);
    // A hook the tests install: runs after each serial-number record written.
    static void SetSerialNumberWriteHook(std::function<void()> hook);
    // The template text of the current stock document with its items
    // ("Recs=n", the header's lines, "@k" before the lines of item k) or,
    // with Item, of the current item alone ("@#13" before its lines).
    QString SklOperTemplateText(bool item);
    // A new stock document of the series from a document template: today's
    // dates, the series' next number and type, no invoice or order link, no
    // cancellation or posting, fresh item keys; its items with their
    // movements, and its totals, all in one unit of work. False with the
    // reason and nothing stored when any part fails.
    bool ApplySklOperTemplate(const QString& text, const QString& rada, QString& designation, QString& errorText);
    // An item template appended to the current document through the line
    // rules (which store it with its movements in its own unit).
    void ApplySklOperItemTemplate(const QString& text);

    // --- is a series, kind or account in use -----------------------------------------
    // Each clears List and Unchecked and adds to List the places that use
    // the value. A place whose check fails counts as using it and its
    // caption goes to Unchecked; nothing is shown here (the ledger asks
    // inside the unit of a delete of a series, kind or account, and names
    // the unchecked places in its refusal).
    bool IsDoklRadaUsedInS(const QString& rada, QStringList& list, QStringList& unchecked);
    bool IsDruhUsedInS(const QString& druh, QStringList& list, QStringList& unchecked);
    bool IsUcetUsedInS(const QString& ucet, QStringList& list, QStringList& unchecked);
    // Code kRefusalPlaceNotChecked, "Nepodařilo se prověřit agendu. Opakujte
    // později".
    static dataset::TRefusal PlaceNotCheckedRefusal();

    // --- stock movements and the stock state ------------------------------------------
    // A line unit must hold a positive number of base units.
    static QString ZaklJednVJednError();
    // Stores the movement of a document line and carries its change into
    // the price-list item (and takes it off the old item when the line moved
    // to another one), in one unit of work that joins the caller's, after
    // taking the record locks of the items in key order. False, with nothing
    // written, when the row or an item could not be written: the row
    // writer's message in PohybError, the price list's in CenikError. A line
    // unit of no or negative base units is refused the same way.
    bool SavePohybRow(const TSPohybRow& row, QString& pohybError, QString& cenikError);
    // The price-list part of SavePohybRow (inside its unit); true when both
    // item writes succeeded, a missing item counting as success. Item: the
    // movement's item as read in this unit and not written since (null: it
    // is read here).
    bool ApplyPohybToCenik(const TSPohybChange& change, QString& errorText, const TSRecord* item = nullptr);
    // What a movement is valued at on the item's stored state (its stock
    // price, the stock after it, and whether it breaks the item's time
    // order), the movement moving AditMnozstvi base units.
    struct TPohybValuation {
        double SkladovaCena = 0.0, AktStavSkl = 0.0;
        bool PorusCasPosl = false;
    };
    static TPohybValuation PohybValuationOf(const TSRecord& item, const TSPohybRow& row, double aditMnozstvi);
    // The item's stock, prices and supplier after the change (its old
    // quantity OldAditMnozstvi taken back on the same item), with the stock
    // valuation on or off: what ApplyPohybToCenik writes.
    static TCenikStockUpdate CenikStockUpdateOf(const TSRecord& item, const TSPohybChange& change, bool oceneni);
    // The movement row's own fields with their values, as every writer of
    // a line's movement stores them (not the key, the valuation, the stamps).
    static TSFieldValues PohybRowValues(const TSPohybRow& row);
    // The valuation fields of a movement row with their values.
    static TSFieldValues PohybValuationValues(const TPohybValuation& valuation);
    // The change a movement row valued at SkladovaCena makes in the price
    // list; Old: the stored row it replaces (null for a new row).
    static TSPohybChange PohybChangeOf(const TSPohybRow& row, double skladovaCena, const TSRecord* old);
    // The fields of the update with their values, as they are stored.
    static TSFieldValues CenikStockUpdateValues(const TCenikStockUpdate& update);
    // Takes a quantity off an item (marking it when the movement lay before
    // its last one and CheckDate); false with "Nebyla nalezena ceníková
    // položka číslo: %s. Operaci nelze provést." when the item is missing.
    bool CancelCenikMnozstvi(const QString& sklad, const QString& polozkaSkladu, double mnozstvi, const QDate& datum,
                             bool checkDate, QString& message);
    // Removes the movement row (both rows of a transfer) of a document line
    // and takes its quantity back from the item (both items), in one unit of
    // work after taking the items' locks; a refusal leaves every row and
    // item as it was. A missing item sets NotFound and does not stop the
    // removal.
    bool DeletePohybyOfDokladItem(const QString& sklad, const QString& polozkaSkladu, const QString& doklRada,
                                  const QString& doklCislo, const QString& agenda, const QDate& datum, int klicPol,
                                  double mnozstvi, bool isTransfer, int klicPol2, const QString& sklad2, bool& notFound,
                                  QString& message);
    // Whether a row of the table holds Value1 in FieldName1 (and Value2 in
    // FieldName2 when that is given). False, with Exists true, when the
    // question could not be asked (a field the table does not have, an
    // engine error), so that a guard relying on it refuses.
    bool ExistRowsWhere(TFTable& table, const QString& fieldName1, const QString& fieldName2, const QVariant& value1,
                        const QVariant& value2, bool& exists);
    // Recomputes the stored quantity of items from their movements (0 for
    // an item without movements): the current price-list item (OneItem),
    // else every item of the warehouse Sklad, else (All) every item. The most
    // specific shape asked for runs; none asked runs nothing and answers
    // true. False when the statement failed or the warehouse is unknown.
    bool UpdateCenikMnozstviBySql(bool oneItem, const QString& sklad, bool all);
    // Rebuilds quantity, stock price, last prices, supplier and the mark of
    // the current price-list item, or of every item the price list shows,
    // and the stock price, stock after and time-order mark of their
    // movements, from the movements in date order; one unit of work per
    // item, writing only what changed. False when any item failed; their
    // keys ("warehouse/item") in FailedItems.
    bool RecalcCenikFromPohyby(bool wholeSet, QStringList* failedItems = nullptr);
    // The same for the listed items (warehouse, item).
    bool RecalcCenikItems(const std::vector<std::pair<QString, QString>>& items, QStringList* failedItems = nullptr);
    // The stock of every item with a movement up to the date (of one
    // warehouse, or all): a row per item, zero quantities included, and an
    // error row per movement after which the stock fell below zero, dated
    // as that movement. True when there is no error row.
    bool StockToDate(const QString& sklad, bool allWarehouses, const QDate& datum, std::vector<TSStockRow>& rows,
                     std::vector<TSStockError>& errors);
    // The stock check of the year-end closing: the work tables SKONTRSKL
    // (the result, whose name comes back in SkontrTable) and SERRTAB (the
    // errors) in the work database, filled by StockToDate for all
    // warehouses; true when the stock never fell below zero.
    bool CheckStockToDate(db::Database& work, QString& skontrTable, const QDate& datum);
    // The stock state at the date written into two existing tables of the
    // work database: StateTable (Sklad, PolozkaSkladu, Nazev, SkladovaCena,
    // Mnozstvi, Jednotka, Ucet, TypPolozky, CELKEMSKL) a row per item of
    // StockToDate, ErrorTable (Datum, Sklad, PolozkaSkladu, Nazev, Mnozstvi)
    // its error rows; one unit of work. True when there is no error row.
    bool ComputeStockStateAtDate(const QString& sklad, bool allWarehouses, db::Database& work,
                                 const QString& errorTable, const QString& stateTable, const QDate& datum);
    // The rules of the movement views, told whether the movements window is
    // the active form (its window sets this).
    static void SetPohybyWindowActive(bool active);

    // --- price-list commands and document-item queries --------------------------------
    // Selling and dealer prices from margins over every item the price list
    // shows (AllItems, one unit of work: a failure changes no row and names
    // the row in ErrorText) or the current item.
    bool RecalcCenikPricesFromMargins(bool allItems, bool add, double marze, double marzeD1, double marzeD2,
                                      double marzeD3, double marzeD4, QString* errorText = nullptr);
    // The stock price from the purchase price, alike.
    bool FillCenikSkladovaCena(bool allItems, QString* errorText = nullptr);
    // What the margins (base, D1 to D4; 0 leaves one alone, Add adds to the
    // row's) change in a price-list row read with CenikMarginFields.
    static TSFieldValues CenikMarginChange(const TSRecord& row, bool add, const double margins[5]);
    static const QStringList& CenikMarginFields();
    bool SumSklOperPolozky(const QString& doklSRada, const QString& doklSCislo, double& total, int& count);
    bool HasLaterCenikMovements(const QString& agenda, const QString& doklSRada, const QString& doklSCislo,
                                const QDate& datum);
    bool InsertCenikFromInvoiceItem(const QString& agenda, const QString& sklad, const QString& polozkaSkladu,
                                    const QString& carovyKod, const QString& nazev, const QString& typPolozky,
                                    double nakupniCena, double prodejniCena, const QString& jednotka, double eSazbaDPHn,
                                    double eSazbaDPHp, const QString& dodavatel, const QString& nazevDodavatele);
    bool CopyCenikItemToSklad(const QString& sourceSklad, const QString& targetSklad, const QString& polozkaSkladu,
                              QStringList& messages);
    // The movement-type checks: false when nothing was found.
    bool CheckTypyPohErrors(data::TCheckList& errors);

    // --- register rules ----------------------------------------------------------------
    // The registers holding an unsaved record: parameters, price list,
    // warehouses, stock groups, movement types, joined by ", ".
    bool HasUnsavedSklRegisters(QString& names);
    // The error box naming them; true when the operation must not go on.
    bool WarnUnsavedSklRegisters();
    // The module's account fields for the ledger's account replacement.
    virtual void GetAccountFields(std::vector<dataset::TField*>& fields);
    // A warehouse needs its code; false when nothing was found.
    bool CheckSkladyRecord(data::TCheckList& errors, data::TCheckList& warnings, data::TCheckList& hints,
                           dataset::TField* field);

    // --- reservations, blocked and ordered quantities (DataModSRezervace.cpp) -----------
    // The price-list counter of a reservation row: Blokace for an issued
    // invoice ("VF"), else Rezervace going out (SmerToku < 0), else Objednano.
    static QString RezervaceCounterField(const QString& agenda, int smerToku);
    // Stores the reservation row of a document line and moves its base
    // quantity in the counter of its item (off the old item when the line
    // moved), in one unit of work that joins the caller's, after taking the
    // items' record locks. An item another station holds, or a counter that
    // cannot be written, refuses with nothing stored (data::
    // kRefusalRelatedNotUpdated, "Nelze aktualizovat údaje v tabulce Ceník.
    // <reason>", raised as ERefused). False with nothing stored and the
    // writer's message in RowError when the row cannot be written.
    bool SaveRezervaceRow(const TSRezervaceRow& row, QString& rowError, QString& cenikError);
    // The counter part of SaveRezervaceRow (in the caller's unit): Adit off
    // the old item and on the new one; a missing item counts as success.
    bool ApplyRezervaceToCenik(const QString& sklad, const QString& oldSklad, const QString& polozkaSkladu,
                               const QString& oldPolozkaSkladu, const QString& agenda, double aditMnozstvi,
                               int smerToku, double oldAditMnozstvi, QString& errorText);
    // Deletes the reservation row of one line (KlicPol) or of the whole
    // document with its counters, all or nothing in one unit that joins the
    // caller's; the first row that cannot go (an item another station
    // holds, an engine error) stops it with nothing deleted and the reason
    // in DeleteError.
    bool DeleteDokladRezervace(const QString& doklRada, const QString& doklCislo, const QString& agenda, int klicPol,
                               bool wholeDocument, QString& cenikError, QString& deleteError);
    // The rows of a document of the agenda renamed, or re-dated (bound, in
    // the caller's unit); false with the engine's message.
    bool UpdateRezervaceDoklad(const QString& agenda, const QString& newRada, const QString& oldRada,
                               const QString& newCislo, const QString& oldCislo, QString& errorText);
    bool UpdateRezervaceDatum(const QString& agenda, const QString& rada, const QString& cislo, const QDate& datum,
                              QString& errorText);
    // The rules of the reservation dataset: the current row's quantity moved
    // in its item's counter in the row's own unit of work; a failure refuses
    // the row's save with the reason (AskOnFailure, data::RefuseRelatedUpdate)
    // or answers false.
    bool UpdateCenikReservationSums(bool deleting, bool askOnFailure);
    // The reservation row of the current order item ("O"); the invoicing
    // half adds the issued-invoice item ("VF"). True doing nothing for any
    // other agenda.
    virtual bool ReserveDocumentItem(const QString& agenda, QString& errorText, QString& warningText);
    // The rows of every reserving, undelivered item of the order being
    // stored (read by the key its items carry); a row that cannot be written
    // refuses the store with its reason (kRefusalReservationsNotMoved).
    void ReserveOrderItems();
    // The state of an order item from its delivered quantity: "N" nothing,
    // "V" all, "C" part; more than ordered (or less than none) keeps Previous.
    static QString ObjItemStavFromDodano(double mnozstvi, double dodano, const QString& previous);

    // --- orders (DataModSObj.cpp, DataModSObjTotals.cpp) ------------------------------
    // The switches of the order rules (see SOHeaderRules): the header and
    // item checks, the totals recomputation under way, the loading of an
    // order into a stock document.
    bool ObjHeaderRules = true, ObjItemRules = true, ObjTotalsRecalcRunning = false, SOObjednavkaLink = true;
    // On while RecountObjednavka stores the items as they stand: the item
    // rules (questions, checks, reservations, the header's totals, the
    // state from the delivered quantity) stand aside; the rights stay.
    bool ObjItemsRecountRunning = false;
    // The defaults the window's grids offer.
    QVariant GetObjHFieldDefault(const QString& field);
    QVariant GetObjPFieldDefault(const QString& field);
    // The current item's VAT, and its completion before it is stored.
    void RecalcObjPItemVat();
    void CompleteObjPItem();
    // The record checks of orders; each true when it added a message.
    bool CheckObjHErrors(data::TCheckList& errors, dataset::TField* field);
    bool CheckObjHWarnings(data::TCheckList& warnings, dataset::TField* field);
    bool CheckObjH(data::TCheckList& errors, data::TCheckList& warnings, dataset::TField* field);
    bool RunObjHChecks(data::TCheckList& errors, data::TCheckList& warnings, dataset::TField* field);
    bool CheckObjPErrors(data::TCheckList& errors, dataset::TField* field);
    bool CheckObjPWarnings(data::TCheckList& warnings, dataset::TField* field);
    bool CheckObjP(data::TCheckList& errors, data::TCheckList& warnings, dataset::TField* field);
    bool RunObjPChecks(data::TCheckList& errors, data::TCheckList& warnings, dataset::TField* field);
    // Recomputes the VAT table, item count and totals of the current order
    // from its stored items; Post stores the header.
    void RecalcObjTotals(bool post);
    // Maintenance form of the same for the current order, its header in
    // edit (the caller stores it): every item's currency VAT computed
    // afresh, its reservation row written when it reserves, its empty flags
    // filled and the item stored again, then the header's totals; the items
    // in one unit of work.
    void RecountObjednavka();
    // The header state from the item states: all "N" (or none) "N", all "V"
    // "V", else "C".
    static QString ObjStavFromStates(const QStringList& states);
    static QString ObjStavFromItems(dataset::TDataSet& items, const QString& stavField = QStringLiteral("Stav"));
    // The state of every order the header dataset selects (one grouped
    // query, one unit of work), or of the current one (Post stores it).
    bool RecalcObjStav(bool all, bool post);
    // The state of the order of the designation from its stored items.
    bool UpdateObjednavkaStav(const QString& designation);
    // Appends the stock items of the order to the current stock document;
    // false with the reason and nothing appended when one cannot be stored.
    // An issue below an item's minimum needs BelowMinimum, the answer to
    // kDecisionBelowMinimum: without it nothing is appended, the answer is
    // false and Decision (when given) receives the question, to be asked
    // outside any unit before loading again with the answer.
    bool LoadObjednavkaItems(const QString& rada, const QString& cislo, QString& reason,
                             std::optional<bool> belowMinimum = {}, dataset::TRefusal* decision = nullptr);
    // The offer of the items of the order Value (a designation) to the
    // current stock document: the unsaved-records refusals, the question,
    // the loading (and, once its unit has rolled back, the question of
    // issues below the minimum, after which it loads again). False when the
    // loading failed (reported).
    bool OfferObjednavkaItems(const QString& value);
    // The first store of a new stock document in the processed period, in
    // its unit after its own write: the order named in Objednavka is offered.
    void OfferObjednavkaItemsAtFirstStore();
    // The key the items of the edited order carry (they follow the header
    // only when it is stored).
    QString ObjPKeyRada() const { return m_objPKeyRada; }
    QString ObjPKeyCislo() const { return m_objPKeyCislo; }
    // An item unit must hold a positive number of base units.
    static QString ObjZaklJednVJednError();
    // --- checks of the warehouse parameters (DataModSParamsCheck.cpp) ---------------------
    // The errors (warnings) of the current parameter row, of every field or
    // the one given; true when one was added. Nothing while no company is open.
    bool CheckSklParErrors(data::TCheckList& errors, dataset::TField* field = nullptr);
    bool CheckSklParWarnings(data::TCheckList& warnings, dataset::TField* field = nullptr);
    // The warnings only when there is no error; true when anything was found.
    bool CheckSklPar(data::TCheckList& errors, data::TCheckList& warnings, dataset::TField* field = nullptr);
    // The three lists emptied, then CheckSklPar.
    bool ValidateSklPar(data::TCheckList& errors, data::TCheckList& warnings, dataset::TField* field,
                        data::TCheckList& hints);

    // --- data maintenance (DataModSMaintenance.cpp) ------------------------------------
    // The rebuild of the warehouse's derived state from its documents, as
    // steps of the item's protocol, in one unit of work: the movements
    // emptied and written again from the stock documents, the blocking rows
    // of open issued invoices and the reservation rows of orders written
    // again, the committed sums zeroed and recounted, the document headers
    // recounted, the stock quantities, dates and prices recounted from the
    // movements. A cancel or a failure leaves every table as it was and
    // answers false. With the item's check-records option the recount of
    // the stock also checks every price-list item by CheckCenik, each
    // finding prefixed with the item's warehouse and number.
    bool RebuildWarehouseState(admin::TUdrzbaItem* item);
    // The record checks of the current price-list row (the invoicing half
    // holds them; the warehouse half alone has none and answers false).
    virtual bool CheckCenik(data::TCheckList& errors, data::TCheckList& warnings, dataset::TField* field);
    // The three committed sums of every price-list item from the
    // reservation rows (Blokace: "VF"; Rezervace: other agendas going out;
    // Objednano: other agendas coming in), in the caller's unit.
    void RecountCenikReservationSums();
    // Quantity and the dates of the last receipt, issue and movement of
    // every price-list item from its movements (dates up to 1 January 1990
    // count as none), in the caller's unit.
    void RecountCenikStockFromPohyby();
    // The record checks of the maintenance: every stock document checked
    // and stored again through its rules, one unit each; every movement
    // after which the stock fell below zero listed.
    void CheckSklOperDocuments(admin::TUdrzbaItem* item);
    void CheckObjDocuments(admin::TUdrzbaItem* item);
    void CheckNegativeMovements(admin::TUdrzbaItem* item);
    // One check step over the documents of an agenda: every header, then
    // each of its items, edited, checked by the given check (the findings
    // prefixed with the document, for an item with its ordinal within the
    // document) and stored again through its before-post rules. A record
    // they refuse ends the step with a critical error.
    using TDocumentCheck = std::function<void(data::TCheckList& errors, data::TCheckList& warnings)>;
    void CheckDocuments(admin::TUdrzbaItem* item, const QString& caption, TFTable& h, TFTable& p,
                        const TDocumentCheck& checkH, const TDocumentCheck& checkP);
    // The posted state of a stock document from the posting documents of
    // its posted lines in line order (method A): one document "A" with it,
    // more "P", none "N".
    struct TSPostedState {
        QString Uctovano = QStringLiteral("N"), DokladUctA;
        QDate DatumUctA;
    };
    static TSPostedState SklOperPostedState(const std::vector<std::pair<QString, QDate>>& postedLines);

    // --- the year-end closing (DataModSClosing.cpp) -------------------------------------
    // The series is a receipt series of stock documents ("N").
    bool IsReceiptSeries(const QString& rada);
    // The movement type is an opening-state type.
    bool IsOpeningMovementType(const QString& typPohybu);
    // The closing's two warehouse inputs checked before anything runs: the
    // receipt series, then the opening movement type, each required and of
    // its kind. The first that fails is answered with its message.
    enum class TYearEndInput { None, Rada, TypPohybu };
    TYearEndInput CheckYearEndInputs(const QString& rada, const QString& typPohybu, QString& errorText);
    // Stock documents and orders up to the date with their lines, and the
    // reservation rows of orders up to it (those of invoices stay), in the
    // caller's unit; engine errors reach the caller.
    void DeleteSklDocumentsToDate(const QDate& datum);
    void DeleteMovementsToDate(const QDate& datum);
    // The opening receipt "Počáteční stav k: <date>" in the series, dated
    // Datum, one line per row of the stock table with its movements, in the
    // caller's unit; false with the reason.
    bool CreateOpeningStockOperation(db::Database& work, const QString& skontrTable, const QString& rada,
                                     const QString& typPohybu, const QDate& datum, QString& designation,
                                     QString& errorText);
    // The warehouse part of the year-end closing at Datum in one unit of
    // work: the stock at the date taken into the work database, the opening
    // receipt made at the next day, then the documents, orders, reservations
    // and movements up to the date deleted, the stock, prices and committed
    // sums recounted. Any failure leaves everything as it was; false with
    // the reason.
    bool CloseWarehouseYear(db::Database& work, const QDate& datum, const QString& rada, const QString& typPohybu,
                            QString& errorText);
    // The tables the closing changes, read again (those being edited stay).
    void RefreshYearEndTables();

    // --- conversion of older data (DataModSImport.cpp) -------------------------------------
    // The layout key of an older source's version index: 5 to 13 "Pelorn5"
    // to "Pelorn13", 14 "Vorm98", 15 "Vorm99", 16 "Vorm2K", 17 to 20
    // "Vorm2001" to "Vorm2004", 21 to 23 "Vorm2005"; empty for any other.
    static QString FandLayoutKey(int versionIndex);
    // The old data file of the catalog entry CatalogFileName (FileName, or
    // the entry's own file) with the layout of the version, not yet open.
    // A missing entry ("Chybí záznam o %s v katalogu."), a missing layout
    // ("Chybí popis struktury v metadatech.") or another error shows the box
    // "Chyba při převodu dat z %s.\n%s" and gives null.
    std::unique_ptr<exchange::TFandData> OpenFandFile(exchange::TFandCatalog& catalog, int versionIndex,
                                                      const QString& fileName, const QString& programRoot,
                                                      const QString& companyDir, const QString& dataDir,
                                                      const QString& catalogFileName);
    // The default registers made before old data are taken over, each in
    // one unit of work: the transfer and inventory movement types of the
    // parameter row (a row made when there is none), the standard movement
    // types (a code that exists keeps its values), the warehouses "00001"
    // "Zboží", "00002" "Materiál" and "00003" "Výrobky" (replacing the
    // register), the series of stock documents and orders (one that exists
    // is named in an information box) and of inventories and transfers.
    // Each holds its table for exclusive batch work while it writes; when
    // the table cannot be held (another station uses it and the user
    // cancelled the retry question) it raises the silent abort, which ends
    // the module's entry with nothing of the step written.
    void CreateDefaultSklPar();
    void CreateDefaultTypyPohybu();
    void CreateDefaultSklady();
    void CreateDefaultSklOperRady();
    void CreateDefaultInvPrevRady();
    // The import steps over one old file each, every file in one unit of
    // work; a record that cannot be taken over is counted, logged and
    // skipped. False when the progress stopped the step (the records read
    // before stay) or, for a stock file, when it holds no record. Kind: 0
    // goods, 1 material, 2 products.
    bool ImportVormStockFile(exchange::TFandData& file, int kind, const data::TImportProgressFunc& progress, int step);
    bool ImportPelornDosMovementTypes(exchange::TFandData& file, int& errors, const data::TImportProgressFunc& progress,
                                      int step);
    bool ImportPelornDosWarehouses(exchange::TFandData& file, int& errors, const data::TImportProgressFunc& progress,
                                   int step);
    // The price list of every warehouse from "S" + its code + "/SCENIK.000"
    // in the old data folder; rows whose key exists are skipped.
    bool ImportPelornDosPriceLists(exchange::TFandData& file, const QString& dataFolder, int& errors,
                                   const data::TImportProgressFunc& progress);
    // One receipt in the first receipt series, dated today, with a line per
    // item of the warehouse (all warehouses when empty) holding stock, at its
    // stock price, and the movements of the lines written without moving
    // the stock again; one unit of work. False with the reason (logged).
    bool CreateOpeningStock(const QString& sklad, const QString& text, QString& errorText);
    // Appends the movement type "PSPR" of the opening stock after a
    // conversion; false when it cannot be stored.
    bool CreateOpeningStockMovementType(TSTypPohybu& typ);
    // The module's entries of the conversion.
    void ImportVormData(data::TConversionRun& run) override;
    void ImportPelorn5xData(data::TConversionRun& run) override;

    // Both views of the serial numbers read again after statements changed
    // them (a view being edited stays as it is).
    void RefreshSerialNumberViews();

    // --- tables ----------------------------------------------------------------------------
    // The module's table registered under that component name ("taCenik");
    // a name not registered is a programming error.
    TFTable& ComponentTable(const char* name);
    TFTable taCenik, taSklady, taTypyPoh, taSkupiny, taSklPar, taPohyby, taCenikR, taSklOperH;
    // The lines of stock documents, whose saves take the items' locks first.
    TSBeforeUnitTable taSklOperLines;
    TFTable& taSklOperP = taSklOperLines;
    TFTable taObjH, taObjP, taVyrCis;
    // The movements of the current price-list item, read-only.
    TFTable taCenikP;
    // The lines of every stock document, read-only, with the lines' own
    // calculated fields and CaDoklad (series and number); opened by the
    // code that shows them.
    TFTable taSOAllP;
    // The serial numbers of the current price-list item (SVYRCIS on
    // ixPolozka), which the price list shows without letting them change
    // there; the list of serial numbers keeps taVyrCis to itself.
    TFTable taCenikV;
    // Details of the current price-list item: the components of an assembly
    // (SCENIKPOL by SkladZ, PolozkaSkladuZ) and its named price levels
    // (SCENIKCENY on ixCenyPol); the named price levels of the whole price
    // list (SGLOBALCENY) and the recycling fees (SCISRECYKL). They carry no
    // rules of their own.
    TFTable taCenikPol, taCenikCeny, taGlobalCeny, taCisRecykl;
    dataset::TDataSource dsCenik, dsSklady, dsTypyPoh, dsSkupiny, dsSklPar, dsPohyby, dsCenikR, dsSklOperH, dsSklOperP,
        dsObjH, dsObjP, dsVyrCis, dsCenikP, dsSOAllP, dsCenikV, dsCenikPol, dsCenikCeny, dsGlobalCeny, dsCisRecykl;

    // The price-list bulk commands walk the view and write through the
    // module's readers and writers.
    friend class TCenikBulk;
    friend class TSklOperLineBulk;

protected:
    db::Database& SharedDb() const;
    // The stored lines of a document, in key order.
    std::vector<TSklOperLineValues> ReadSklOperLines(const QString& rada, const QString& cislo);
    // Removes the movements of a line and takes their quantity back from
    // the items, in the caller's unit; false with the reason.
    bool DeleteSklOperLineMovements(const TSklOperHeaderValues& header, const TSklOperLineValues& line,
                                    QString& errorText);
    // Appends a price-list row taken over from older data (bound, in the
    // caller's unit).
    void InsertImportedCenikRow(const TSCenikImport& row);
    // The rows of the query read into Values; true when a row was there.
    bool ReadFirstRow(const db::SqlBuilder& query, TSRecord& values);

private:
    void SetUpComponents();
    void InstallRules();
    void InstallCalcFields();
    void InstallMovementRules();
    void InstallRegisterRules();
    // The defaults of a new serial number in either view: the next key of
    // SVYRCIS and the only warehouse when there is one.
    void VyrCisNewRecord(dataset::TDataSet& ds);
    // The valuation of one item in memory (RecalcCenikItems).
    bool RecalcOneItem(const QString& sklad, const QString& polozkaSkladu, bool oceneni, QString& errorText);
    // Walks the items the price list shows, or the current one.
    std::vector<std::pair<QString, QString>> CenikItemsInView(bool wholeSet);
    // Runs Change on each item in one unit of work.
    bool ChangeCenikRows(bool allItems, const std::function<TSFieldValues(const TSRecord&)>& change,
                         const QStringList& fields, QString* errorText);
    bool ReadByKey(TFTable& table, const QStringList& keyFields, const QVariantList& keyValues,
                   const QStringList& fields, TSRecord& values);
    // The rights of a write of WriteByKey (EntryRightsRefusal on the
    // table's entity; a row the user created takes his right to edit his
    // own).
    dataset::TRefusal WriteRightsRefusal(const TFTable& table, bool isNew, const QString& stored,
                                         const db::SqlBuilder& key);
    // The one writer: finds the key, refuses an existing (IsNew) or missing
    // key or a right the user lacks (WriteRightsRefusal), holds the row's
    // record lock, writes the flagged fields, stamps and stores, all inside
    // a unit that joins the caller's.
    bool WriteByKey(TFTable& table, const QStringList& keyFields, const QVariantList& keyValues,
                    const QStringList& writable, const TSFieldValues& values, bool isNew, bool askUser,
                    const QString& keyGenerator, QString& errorText);
    // Whether the statement Query builds finds a row; a statement that
    // cannot be built or run counts as found and adds Caption to Unchecked.
    bool PlaceUsesValue(const std::function<db::SqlBuilder()>& query, const QString& caption, QStringList& unchecked);
    // The steps of CreateSklOperHeader inside its unit; false with the reason.
    bool InsertSklOperHeader(const TSSklOperHeader& header, const QString& stored, QString& designation,
                             QString& errorText);

    // The rules of stock documents (header and lines).
    void InstallSklOperRules();
    void SklOperHNewRecord();
    void SklOperHBeforeEdit();
    // The rules of a header's save: the questions and check lists before
    // the unit (Ask*), the refusals and writes inside it.
    void SklOperHFillFlags();
    void SklOperHAskBeforePost();
    void SklOperHBeforePost();
    void SklOperHAfterPostInUnit();
    void SklOperHAskBeforeDelete();
    void SklOperHBeforeDelete();
    void SklOperHDokladSChange(dataset::TField& field);
    void SklOperHKdyUskutUPChange(dataset::TField& field);
    void SklOperPBeforeInsert();
    void SklOperPNewRecord();
    void SklOperPBeforeEdit();
    // Takes the record locks of the price-list items the line being edited
    // moves (and moved when its edit began), outside any unit of work so
    // that other stations see the holder; false with the holder named.
    bool SklOperPLockItems(QString& errorText);
    void SklOperPReleaseItems();
    // The fields a line's save derives (flags, totals, base quantity).
    void SklOperPCompleteLine();
    void SklOperPAskBeforePost();
    void SklOperPBeforePost();
    void SklOperPAfterInUnit();
    void SklOperPAskBeforeDelete();
    void SklOperPBeforeDelete();
    void SklOperPItemChange();
    void SklOperPUnitChange();
    void SklOperPQuantityChange();
    // The header's totals and posted state written by the designation the
    // lines carry (inside the unit of the line's save), and into the header
    // buffer when it is being edited.
    void WriteSklOperHeaderTotals();
    // The totals and posted state of a stored document from its stored
    // lines, written into its stored header (bound, in the caller's unit):
    // the values of SklOperHeaderTotalFields.
    static const QStringList& SklOperHeaderTotalFields();
    QVariantList StoreSklOperHeaderTotals(const QString& rada, const QString& cislo, bool methodA);
    // The header's view reads the stored totals again once the outermost
    // unit of work has committed.
    void RefreshSklOperHeaderAfterUnit();
    // The answers of the stock documents and of the order items whether
    // their record lies in the processed period (TFTable::OnIsInDTInterval):
    // the base refuses to edit, store or delete one outside it.
    void AttachPeriodAnswers();
    // The stock document's answer: its KdyUskutUP; always inside while the
    // opening stock is filled (OpeningStockMode).
    bool IsSklOperInPeriod();
    // Double-entry books kept by stock method "A": lines carry accounts.
    bool SklOperMethodA();

    // The rules of orders.
    void InstallObjRules();
    void ObjHNewRecord();
    void ObjHBeforeEdit();
    void ObjHDokladSChange(dataset::TField& field);
    void ObjHFillFlags();
    void ObjHAskBeforePost();
    void ObjHBeforePost();
    void ObjHAfterPostInUnit();
    void ObjHBeforeDelete();
    void ObjPNewRecord();
    void ObjPBeforeChange(bool inserting);
    void ObjPAskBeforePost();
    void ObjPBeforePost();
    void ObjPAfterPostInUnit();
    void ObjPBeforeDelete();
    void ObjPItemChange();
    void ObjPUnitChange();
    // Deletes the order's reservation rows with the messages of the header
    // or item rules (Caption); a failure aborts.
    void DeleteObjRezervace(const QString& caption, int klicPol, bool wholeDocument);
    // The order's answer, which its items give: the header's Datum.
    bool IsObjInPeriod() const;
    bool IsObjForeign() const;
    void ObjHConvertTotal(bool focusRate, bool focusTotal);
    // The totals of the order's stored items written into the header
    // (buffer, and the stored row when WriteStored).
    void ApplyObjTotals(const QString& rada, const QString& cislo, bool writeStored);
    QVariantList m_objHOld, m_objPOld;
    QString m_objHOrigRada, m_objHOrigCislo, m_objPKeyRada, m_objPKeyCislo, m_objHPostedRada, m_objHPostedCislo;
    QVariantList m_cenikROld;

    ledger::TdmL& m_ledger;
    QVariantList m_sklOperHOld, m_sklOperPOld;
    QString m_editRada, m_editCislo, m_linesRada, m_linesCislo, m_postedRada, m_postedCislo;
    bool m_unitCheck = true;
    QString m_lastJednotka;  // the line unit a refused change of unit returns to
    std::unique_ptr<TCenikItemLocks> m_lineLocks;
    // The transaction whose end reads the document header again for its view
    // (0: none): the lines stored in one unit of work ask for it once.
    std::uint64_t m_headerRefreshSerial = 0;
    // The parameter row as the transaction under way read it first: a
    // line's save and its cascades ask for it several times, and the lines
    // a program fills in one unit many times more; the writers of the row
    // forget it.
    std::unique_ptr<TSRecord> m_sklParOfUnit;
    std::uint64_t m_sklParSerial = 0;  // the transaction it was read in
    // The state of a bulk writer of movements under way (TPohybBulk).
    struct TPohybBulkState {
        bool Oceneni = false, MethodA = false;
        int NextKey = 0;  // the next movement key; 0 before the first
        QString InsertSql;
        QDateTime Zmeneno;  // one stamp for the rows of the run
    };
    std::unique_ptr<TPohybBulkState> m_pohybBulk;
    int NextPohybKey();
    void ForgetSklParOfUnit();
};

}  // namespace pelorn::warehouse
