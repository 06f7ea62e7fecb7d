#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace pelorn::db {
class Database;
}
namespace pelorn::data {
class TBoFirma;
}

namespace pelorn::shell {

// What a company switch asks of the windows: the main window implements it;
// the switch itself knows no window.
class TFirmaSwitchWindows {
public:
    virtual ~TFirmaSwitchWindows() = default;
    // True when no window holds an unsaved record; otherwise the window's
    // message has been shown.
    virtual bool CheckNoUnsavedAgenda() = 0;
    // Closes the grid data windows; true when none is left.
    virtual bool CloseDataWindows() = 0;
    // The company settings window, when open, is destroyed at once.
    virtual void DestroyFirmaSettingsWindow() = 0;
    virtual bool CloseAllPreviews() = 0;
    virtual bool CloseOfficialFormWindows() = 0;
    virtual void UpdateCaption() = 0;
    // FirmaChanged of every window derived from the root window class.
    virtual void FormsFirmaChanged() = 0;
    virtual void UpdateMenus() = 0;
};

// The two engine databases of an open company: its local part and its
// shared part. Owned by the switch while the company is open.
struct TFirmaDatabases {
    std::unique_ptr<db::Database> Local;
    std::unique_ptr<db::Database> Shared;
    TFirmaDatabases();
    TFirmaDatabases(TFirmaDatabases&&) noexcept;
    TFirmaDatabases& operator=(TFirmaDatabases&&) noexcept;
    ~TFirmaDatabases();
};

// Opens the databases of a company; false with the engine's text in
// errorText when one cannot be opened.
using TFirmaDatabaseOpener =
    std::function<bool(const data::TBoFirma& firma, TFirmaDatabases& databases, QString& errorText)>;

// The company databases of this installation: the local part under
// LocalDataDir ("LDATA/L/Pelorn-L.db"); the shared part in the company's
// schema on the database server when it is networked and the program's
// shared tables are on that server, otherwise under DataDir ("Pelorn-S.db").
// Missing databases are not created: a company whose data are gone is
// refused with the engine's message.
bool OpenFirmaDatabaseFiles(const data::TBoFirma& firma, TFirmaDatabases& databases, QString& errorText);

// The one place where the program's current company changes. It owns the
// current company object and its databases, points the data modules at the
// company's data and tells data modules and windows about the change.
class TFirmaSwitch {
public:
    explicit TFirmaSwitch(TFirmaSwitchWindows& windows);
    ~TFirmaSwitch();
    TFirmaSwitch(const TFirmaSwitch&) = delete;
    TFirmaSwitch& operator=(const TFirmaSwitch&) = delete;

    // Opens, changes or (with none) closes the current company. Takes
    // ownership of the object given: on success it becomes current, on any
    // failure it is freed.
    //
    // Refused, with the current company kept open and nothing changed:
    //  - while a window holds an unsaved record (its message is shown; the
    //    error text stays empty, as nothing more needs to be said);
    //  - when the logged-on user may not open the company (error text
    //    "Nemáte přístupové oprávnění k firmě %s.") or nobody is logged on
    //    ("Není přihlášen žádný uživatel.").
    // A company whose data cannot be connected leaves no company open, every
    // data module closed, and the error text "Chyba při připojování dat
    // %s\n%s" with the company's name and the failure.
    // True when the company given is open now, or none was given and none is
    // open. With storeLastUse the company's time of last use becomes now (and
    // only that field is written).
    bool SetCurrentFirma(std::unique_ptr<data::TBoFirma> firma, QString* errorText, bool storeLastUse);
    void CloseFirma();
    bool IsFirmaOpen() const { return m_firma != nullptr; }
    // The current company (owned here), or null.
    data::TBoFirma* Firma() const { return m_firma.get(); }
    // The current company's databases, or null.
    db::Database* LocalDatabase() const { return m_databases.Local.get(); }
    db::Database* SharedDatabase() const { return m_databases.Shared.get(); }

    // Replaces how the company's databases are opened (tests, servers).
    void SetDatabaseOpener(TFirmaDatabaseOpener opener) { m_opener = std::move(opener); }

private:
    bool Refused(data::TBoFirma* firma, QString* errorText);
    void Finish();

    TFirmaSwitchWindows& m_windows;  // not owned
    std::unique_ptr<data::TBoFirma> m_firma;
    TFirmaDatabases m_databases;
    TFirmaDatabaseOpener m_opener;
};

}  // namespace pelorn::shell
