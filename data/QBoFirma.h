#pragma once

#include "data/Qbo.h"
#include "data/QDbFirma.h"
#include "data/QFirmaIdentity.h"
#include "platform/dataset/Refusal.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace pelorn {
class TExIniFile;
}

// A company ("firma") of the installation and the list of the companies a
// station sees, with the operations that create a company with its data,
// connect a station to an existing company and delete a company.
namespace pelorn::data {

// The refusal of an operation on a company the user may not open.
inline const QString kRefusalFirmaAccess = QStringLiteral("FirmaAccess");
// The refusal of an opening date whose year has no starting data.
inline const QString kRefusalNoStartingData = QStringLiteral("NoStartingData");

// One company: its row of the companies table with its station list, its
// kind of bookkeeping (which decides the behaviour of every module) and its
// folders. The open company is one such object held by the company switch.
class TBoFirma : public TBo, public TFirmaIdentity {
public:
    explicit TBoFirma(TDbFirma* db);

    TDbFirma* FirmaDb() const { return static_cast<TDbFirma*>(Db()); }

    // --- storage ---------------------------------------------------------------
    // Reads the row of ID (fields cleared first; a missing row leaves them
    // empty and Exists false). UTO is never read back.
    void Load() override;
    // Stores the row and the stations; the ID written becomes ID and is
    // returned. A failed save leaves ID -1 and LastError telling why.
    int Save() override;
    // ID, Oznaceni, Nazev, Adresar, SitovaData, the stations and the kind,
    // then CopyDataFrom. Other must be a TBoFirma.
    void Assign(const TBo& other) override;
    // Sets the time of last use and stores that field alone (opening a
    // company); false with LastError when it could not be stored.
    bool StoreKdyPouziti(const QDateTime& when);
    // The row existed at the last Load.
    bool Exists() const { return m_exists; }
    const QString& LastError() const { return m_lastError; }

    // --- the rights' view of the company ----------------------------------------
    int FirmaId() const override { return ID(); }
    int RightsKind() const override { return BookkeepingClass(); }

    // --- fields ----------------------------------------------------------------
    const TFirmaRow& Row() const { return m_row; }
    const QString& Oznaceni() const { return m_row.Oznaceni; }
    void SetOznaceni(const QString& value) { m_row.Oznaceni = value; }
    const QString& Nazev() const { return m_row.Nazev; }
    void SetNazev(const QString& value) { m_row.Nazev = value; }
    const QString& TypOrganizace() const { return m_row.TypOrganizace; }
    void SetTypOrganizace(const QString& value) { m_row.TypOrganizace = value; }
    const QDate& DatumOtevUcetKnih() const { return m_row.DatumOtevUcetKnih; }
    void SetDatumOtevUcetKnih(const QDate& value) { m_row.DatumOtevUcetKnih = value; }
    const QString& Adresar() const { return m_row.Adresar; }
    void SetAdresar(const QString& value) { m_row.Adresar = value; }
    const QDateTime& KdyPouziti() const { return m_row.KdyPouziti; }
    void SetKdyPouziti(const QDateTime& value) { m_row.KdyPouziti = value; }
    const QDateTime& KdyZaloha() const { return m_row.KdyZaloha; }
    void SetKdyZaloha(const QDateTime& value) { m_row.KdyZaloha = value; }
    bool SitovaData() const { return m_row.SitovaData; }
    void SetSitovaData(bool value) { m_row.SitovaData = value; }
    const QString& ObchJmeno() const { return m_row.ObchJmeno; }
    void SetObchJmeno(const QString& value) { m_row.ObchJmeno = value; }
    const QString& DodatekObJmena() const { return m_row.DodatekObJmena; }
    void SetDodatekObJmena(const QString& value) { m_row.DodatekObJmena = value; }
    const QString& Oddeleni() const { return m_row.Oddeleni; }
    void SetOddeleni(const QString& value) { m_row.Oddeleni = value; }
    const QString& Jmeno() const { return m_row.Jmeno; }
    void SetJmeno(const QString& value) { m_row.Jmeno = value; }
    const QString& Prijmeni() const { return m_row.Prijmeni; }
    void SetPrijmeni(const QString& value) { m_row.Prijmeni = value; }
    const QString& RodnePrijmeni() const { return m_row.RodnePrijmeni; }
    void SetRodnePrijmeni(const QString& value) { m_row.RodnePrijmeni = value; }
    const QString& Titul() const { return m_row.Titul; }
    void SetTitul(const QString& value) { m_row.Titul = value; }
    const QString& RodneCislo() const { return m_row.RodneCislo; }
    void SetRodneCislo(const QString& value) { m_row.RodneCislo = value; }
    const QString& CisloOP() const { return m_row.CisloOP; }
    void SetCisloOP(const QString& value) { m_row.CisloOP = value; }
    const QString& StatniPrislusnost() const { return m_row.StatniPrislusnost; }
    void SetStatniPrislusnost(const QString& value) { m_row.StatniPrislusnost = value; }
    const QString& Ulice() const { return m_row.Ulice; }
    void SetUlice(const QString& value) { m_row.Ulice = value; }
    const QString& CisloPopisne() const { return m_row.CisloPopisne; }
    void SetCisloPopisne(const QString& value) { m_row.CisloPopisne = value; }
    const QString& CisloOrientacni() const { return m_row.CisloOrientacni; }
    void SetCisloOrientacni(const QString& value) { m_row.CisloOrientacni = value; }
    const QString& POBox() const { return m_row.POBox; }
    void SetPOBox(const QString& value) { m_row.POBox = value; }
    const QString& PSC() const { return m_row.PSC; }
    void SetPSC(const QString& value) { m_row.PSC = value; }
    const QString& Misto() const { return m_row.Misto; }
    void SetMisto(const QString& value) { m_row.Misto = value; }
    const QString& Okres() const { return m_row.Okres; }
    void SetOkres(const QString& value) { m_row.Okres = value; }
    const QString& Stat() const { return m_row.Stat; }
    void SetStat(const QString& value) { m_row.Stat = value; }
    const QString& ICO() const { return m_row.ICO; }
    void SetICO(const QString& value) { m_row.ICO = value; }
    const QString& DIC() const { return m_row.DIC; }
    void SetDIC(const QString& value) { m_row.DIC = value; }
    const QString& UTO() const { return m_row.UTO; }
    void SetUTO(const QString& value) { m_row.UTO = value; }
    const QString& Telefon() const { return m_row.Telefon; }
    void SetTelefon(const QString& value) { m_row.Telefon = value; }
    const QString& Fax() const { return m_row.Fax; }
    void SetFax(const QString& value) { m_row.Fax = value; }
    const QString& Mobil() const { return m_row.Mobil; }
    void SetMobil(const QString& value) { m_row.Mobil = value; }
    const QString& Email() const { return m_row.Email; }
    void SetEmail(const QString& value) { m_row.Email = value; }
    const QString& WWW() const { return m_row.WWW; }
    void SetWWW(const QString& value) { m_row.WWW = value; }
    const QString& KodBanky() const { return m_row.KodBanky; }
    void SetKodBanky(const QString& value) { m_row.KodBanky = value; }
    const QString& BaUcet() const { return m_row.BaUcet; }
    void SetBaUcet(const QString& value) { m_row.BaUcet = value; }
    const QString& SpecSym() const { return m_row.SpecSym; }
    void SetSpecSym(const QString& value) { m_row.SpecSym = value; }
    const QString& NazevBaUctu() const { return m_row.NazevBaUctu; }
    void SetNazevBaUctu(const QString& value) { m_row.NazevBaUctu = value; }
    const QString& MistoBaUctu() const { return m_row.MistoBaUctu; }
    void SetMistoBaUctu(const QString& value) { m_row.MistoBaUctu = value; }
    bool PlatDPH() const { return m_row.PlatDPH; }
    void SetPlatDPH(bool value) { m_row.PlatDPH = value; }
    bool CtvrtletniPlatceDPH() const { return m_row.CtvrtletniPlatceDPH; }
    void SetCtvrtletniPlatceDPH(bool value) { m_row.CtvrtletniPlatceDPH = value; }
    bool AktualJazVer() const { return m_row.AktualJazVer; }
    void SetAktualJazVer(bool value) { m_row.AktualJazVer = value; }
    bool PravnickaOsoba() const { return m_row.PravnickaOsoba; }
    void SetPravnickaOsoba(bool value) { m_row.PravnickaOsoba = value; }
    const QString& Poznamka() const { return m_row.Poznamka; }
    void SetPoznamka(const QString& value) { m_row.Poznamka = value; }
    const QStringList& Stations() const { return m_stations; }
    QStringList& Stations() { return m_stations; }
    void SetStations(const QStringList& stations) { m_stations = stations; }

    // --- kind of bookkeeping ----------------------------------------------------
    // The caption of the kind (by its first character): "Daňová evidence pro
    // podnikatele" ... "Domácí účetnictví", otherwise "Neznámý typ účetnictví".
    QString KindCaption() const;
    static QString KindCaptionOf(const QString& kind);
    // The whole kind compared with the upper-case letters.
    bool IsTypJ() const;
    bool IsTypC() const;
    bool IsTypP() const;
    bool IsTypN() const;
    bool IsTypR() const;
    bool IsTypV() const;
    bool IsJU() const;         // single-entry: J, C
    bool IsPU() const;         // double-entry: P, N, R, V
    bool IsDomacnost() const;  // household: H
    // 2 household, 0 single-entry, 1 every other kind.
    int BookkeepingClass() const;

    // --- folders (empty while Adresar is not a valid folder name) --------------
    QString LocalDataDir() const;  // LocalCompaniesDir + Adresar
    QString DataDir() const;       // SharedCompaniesDir + Adresar when SitovaData, else LocalDataDir
    // The schema of the shared part on the database server: a networked
    // company's while the program's shared tables (its row) are on a server;
    // empty otherwise, the shared part then being the file under DataDir.
    // Raises EngineError when the program's shared tables cannot be reached.
    QString SharedSchema() const;
    // Opens the shared part (the schema or the file); raises EngineError.
    std::unique_ptr<db::Database> OpenSharedDatabase(bool readOnly) const;
    QString TemplatesDir() const;        // DataDir + "Vzory"
    QString LogoFileName() const;        // DataDir + "logo.bmp"
    QString ExampleCfgFileName() const;  // ExampleFirmaImageDir of the kind + "Firma.cfg"
    bool HasLedgerData() const;

    // --- other facts -------------------------------------------------------------
    int OpeningYear() const;
    bool IsSlovak() const;
    // The stations hold this station's ID.
    bool IsOnThisStation() const;
    bool IsConnectedOnStation() const { return IsOnThisStation(); }
    void RemoveStation(const QString& stationId);
    // The backup interval of the parameters object plus KdyZaloha lies
    // before KdyPouziti.
    bool NeedsBackup() const;
    // The number of the company's main bank account as the ledger keeps it;
    // empty unless exactly one account is marked main.
    QString LedgerBankAccount() const;

    // Copies the dates, names, address, contacts and bank fields, the four
    // logical fields and the note; BaUcet becomes Other's LedgerBankAccount.
    void CopyDataFrom(const TBoFirma& other);
    bool SameAs(const TBoFirma& other) const;
    std::unique_ptr<TBoFirma> CloneFirma() const;

    // When DataDir or LocalDataDir exists, Adresar gets the digits 2, 3, ...
    // appended until neither exists (within the folder name's size).
    void MakeUniqueFolder();
    // Asks whether an existing data folder with files is to be overwritten
    // (Yes: overwrite, No: keep, Cancel: false, nothing done).
    bool AskOverwrite(bool& overwrite, bool checkShared, bool checkLocal) const;
    // The company's files to be backed up, appended in the backup's order.
    void CollectDataFiles(QStringList& list, bool allFiles) const;
    // The multi-line description for prints and mails (lines joined by CR LF).
    QString Description() const;

    // --- description in an INI file ------------------------------------------------
    void WriteSection(int number, TExIniFile& iniFile) const;
    void ReadSection(int number, const TExIniFile& iniFile, bool dataOnly);
    void WriteToIni(TExIniFile& iniFile) const { WriteSection(ID(), iniFile); }
    // Section 0 of ExampleCfgFileName; loading reads the data fields only.
    void SaveToExampleCfg() const;
    void LoadFromExampleCfg();

private:
    TFirmaRow m_row;
    QStringList m_stations;
    bool m_exists = false;
    QString m_lastError;
};

// The list of the companies a station sees (local, networked or both), in
// the order of their IDs unless LoadAllSorted sorted them.
class TBoFirmy : public TBoList {
public:
    // The access objects default to the program-wide ones (not owned).
    explicit TBoFirmy(TdbFirmy* dbList = nullptr, TDbFirma* db = nullptr);

    TdbFirmy* FirmyDb() const { return static_cast<TdbFirmy*>(DbList()); }
    TDbFirma* FirmaDb() const { return static_cast<TDbFirma*>(Db()); }

    bool Local() const { return m_local; }
    bool Network() const { return m_network; }
    const QString& StationId() const { return m_stationId; }
    void SetFilterAndLoad(bool local, bool network, bool loadAll, const QString& stationId);
    void LoadForThisStation();
    void Reload(bool loadAll);
    // Designations with IDs of this station's companies.
    std::vector<std::pair<QString, int>> FillOznaceniList(bool local, bool network);
    // The same list narrowed to the companies the user at work may open
    // (none without a user): what the companies manager and the wizard's
    // copy from another company offer.
    std::vector<std::pair<QString, int>> FillAccessibleOznaceniList(bool local, bool network);

    TBoFirma* GetFirma(int index);
    // A new loaded object of the ID (empty fields when there is no such row).
    std::unique_ptr<TBoFirma> LoadFirma(int id);
    TBoFirma* FindByOznaceni(const QString& text);
    TBoFirma* FindByOznaceniIgnoreCase(const QString& text);
    // Text, or Text followed by " v2", " v3", ... while a company of the list
    // has that designation (without case); the result fits the designation's
    // 50 characters.
    QString MakeUniqueOznaceni(const QString& text);
    QStringList GetOznaceniList();
    void LoadAllSorted();
    // One of this station's companies needs a backup.
    bool AnyNeedsBackup();

    // --- creating, connecting, deleting ------------------------------------------------
    // The rights these operations need of the user at work on the companies
    // manager (entity 110): right 100 ("Založit") to create or connect a
    // company, 103 ("Smazat") to delete one. Empty when the user at work
    // (CurrentUser) holds it; without a user object everything is refused.
    // Code kRefusalRightMissing.
    static dataset::TRefusal RightRefusal(int rightId);
    // Empty when the user at work may open the company (he is given it, or
    // every company is open to him), otherwise code kRefusalFirmaAccess with
    // "Nemáte přístup k firmě <designation>.".
    static dataset::TRefusal AccessRefusal(const TBoFirma& firma);
    // The refusal that stopped the last create, connect or delete; empty
    // when it was not refused for a right.
    const dataset::TRefusal& LastRefusal() const;

    // Each returns the new company's ID, or -1 with message set to the
    // operation's failure text (and the reason after a space); never raises.
    // Without right 100 nothing is made: -1, LastRefusal() and message the
    // refusal's text.
    int CreateFirmaWithNewData(const QString& oznaceni, const QString& nazev, bool makeUniqueFolder,
                               const TFirmaProgress& progress, QString& message, bool askBeforeOverwrite,
                               bool sitovaData, const QDate& openingDate, const QString& kind, const QString& folder);
    int CreateFirmaFromExample(const QString& oznaceni, const QString& nazev, bool makeUniqueFolder,
                               const TFirmaProgress& progress, QString& message, bool askBeforeOverwrite,
                               bool sitovaData, const QString& kind, const QString& folder);
    int CreateFirmaFromOther(const QString& oznaceni, const QString& nazev, bool makeUniqueFolder,
                             const TFirmaProgress& progress, QString& message, bool askBeforeOverwrite,
                             const QStringList& tableList, const TBoFirma& source, bool sitovaData, const QString& kind,
                             const QString& folder);
    int CreateFirmaFromOtherById(const QString& oznaceni, const QString& nazev, bool makeUniqueFolder,
                                 const TFirmaProgress& progress, QString& message, bool askBeforeOverwrite,
                                 const QStringList& tableList, int sourceId, bool sitovaData, const QString& kind,
                                 const QString& folder);
    // Lists an existing company on this station, with its local part made.
    int ConnectFirma(TBoFirma& firma, QString& message);
    int ConnectFirmaById(int id, QString& message);

    // Whether the companies made from now on pay VAT; unset, each takes the
    // default of its kind (NewFirmaObject).
    void SetNewFirmaPlatDPH(std::optional<bool> value) { m_newPlatDPH = value; }
    // The years whose starting data a new company of the kind can take, in
    // ascending order (the year folders of its new-company image).
    static QList<int> StartingDataYears(const QString& kind);
    // Empty when a company of the kind may open its books on the date (its
    // year has starting data, or the kind has none at all), otherwise code
    // kRefusalNoStartingData with
    // "Pro rok <year> nejsou k dispozici počáteční data. Zvolte datum
    // otevření účetních knih v roce <years>.".
    static dataset::TRefusal OpeningDateRefusal(const QString& kind, const QDate& date);

    std::unique_ptr<TBoFirma> NewFirmaObject(const QString& oznaceni, const QString& nazev, bool sitovaData,
                                             const QDate& openingDate, const QString& kind, const QString& folder);
    std::unique_ptr<TBoFirma> NewFirmaObjectBasic(const QString& oznaceni, const QString& folder, bool sitovaData);

    // Removes the company from this station; its rows go when it is local or
    // no station lists it any more, its folders when the user agrees (the
    // local part of a networked company always), and with them the schema of
    // a networked company's shared part on the database server
    // (TDbFirma::DropFirmaSchema; a refusal is shown and the result is false). A folder outside the
    // companies folder or an invalid folder name is refused with an error
    // box and nothing of it is deleted; the result is then false. Without
    // right 103, or for a company the user may not open, nothing changes:
    // false and LastRefusal(). With askFiles false the files go without the
    // question (a company a conversion made and could not fill).
    bool DeleteFirma(TBoFirma& firma, bool askFiles = true);
    bool DeleteFirmaById(int id, bool askFiles = true);
    bool AskDeleteFiles(const TBoFirma& firma);
    // Takes the company from the current user's companies and deletes its
    // rows and its entry (an object of this list is freed).
    void RemoveFirma(TBoFirma& firma);

private:
    enum class TCreationSource { NewData, Example, Other };
    int CreateFirma(TCreationSource source, const QString& oznaceni, const QString& nazev, bool makeUniqueFolder,
                    const TFirmaProgress& progress, QString& message, bool askBeforeOverwrite, bool sitovaData,
                    const QDate& openingDate, const QString& kind, const QString& folder, const QStringList& tableList,
                    const TBoFirma* sourceFirma);
    void GrantToCurrentUser(int id, QString& message);
    bool DeleteFolder(const TBoFirma& firma, bool shared);

    bool m_local = true;
    bool m_network = true;
    dataset::TRefusal m_lastRefusal;
    QString m_stationId;
    std::optional<bool> m_newPlatDPH;
};

// Words for the accounting subject by Czech grammatical case 1..7 (any other
// number: empty): the household words while a household is open, otherwise
// the company words; the general form always the company words.
QString SubjectNounByCase(int grammaticalCase);
QString SubjectNounByCaseGeneral(int grammaticalCase);
QString SubjectNounPluralByCase(int grammaticalCase);

}  // namespace pelorn::data
