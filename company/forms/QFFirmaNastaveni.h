#pragma once

#include "data/QboAccessRights.h"
#include "framework/QFAbsMdi.h"
#include "framework/QFAbsPage.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QPushButton;
class QTabWidget;

namespace pelorn::dataset {
class TDataSource;
}

namespace pelorn::company {

// The base of the pages of the company settings. A page shows the stored
// settings of the open company (LoadPage), checks what the user typed
// (CheckPage) and stores it (SavePage). The host checks every page before it
// stores any, and the right to change the settings before both.
class TfmFirmaAbsPage : public shell::TfmAbsPage {
    Q_OBJECT
public:
    explicit TfmFirmaAbsPage(QWidget* parent = nullptr);

    // The caption of the page's tab.
    virtual QString PageCaption() const = 0;
    // Fills the controls from the stored settings of the open company.
    virtual void LoadPage() = 0;
    // False with the Czech reason when the typed values cannot be stored.
    virtual bool CheckPage(QString& reason);
    // Stores the values; false with the reason (the page then stored nothing).
    virtual bool SavePage(QString& reason) = 0;
    // The page stores its changes itself (a register) and needs no saving.
    virtual bool SavesItself() const { return false; }
    // The data source the navigator may follow while the page is current.
    virtual dataset::TDataSource* PageDataSource() { return nullptr; }
    // Controls for changes are enabled only with the right to change.
    virtual void SetEditable(bool editable);
};

using TFirmaPageFactory = std::function<TfmFirmaAbsPage*(QWidget* parent)>;

// Adds a page to the company settings of every window opened from now on:
// the pages stand by Order (then by registration); a page of the same Name
// is replaced. Later modules register their pages here.
void RegisterFirmaSettingsPage(const QString& name, int order, TFirmaPageFactory factory);
void UnregisterFirmaSettingsPage(const QString& name);
// The pages' names in the order the window shows them.
QStringList FirmaSettingsPageNames();

// Entity of the company settings: 102 changes them.
inline constexpr int EntityNastaveniFirmy = data::EntityNastaveniFirmy;

// Empty when the logged-on user may change the settings of the open
// company (right 102 of 7010), otherwise the refusal text.
QString FirmaSettingsRefusal();

// "Nastavení firmy": the settings of the open company on pages: the
// company's identity, the ledger's settings row (posting, periods, VAT
// rounding, accounts and kinds) and its own bank accounts, and the pages
// later modules register. "&Uložit" stores every page after checking them
// all; "&Obnovit" shows the stored settings again.
class TfmFirmaNastaveni : public shell::TfmAbsMdi {
    Q_OBJECT
public:
    explicit TfmFirmaNastaveni(QWidget* parent = nullptr);
    ~TfmFirmaNastaveni() override;

    // Checks the right and every page, then stores the pages in order;
    // false (the reason shown) when refused or a page failed.
    bool SaveAll();
    // Every page shows the stored settings again.
    void LoadAll();
    // The data source of the current page; none for the settings row.
    dataset::TDataSource* GetActiveDataSource();
    const std::vector<TfmFirmaAbsPage*>& Pages() const { return m_pages; }
    TfmFirmaAbsPage* PageByCaption(const QString& caption) const;

    void FirmaChanged() override;
    void InitAccessEntity() override;
    void CloseIfNoAccess() override;

    QTabWidget* pcStranky;
    QPushButton* btUlozit;
    QPushButton* btObnovit;
    QPushButton* btZavrit;

private:
    void UpdateEditable();

    std::vector<TfmFirmaAbsPage*> m_pages;  // owned by the tabs
};

// The one settings window while it is open.
extern QPointer<TfmFirmaNastaveni> fmFirmaNastaveni;

// Brings the settings window to front or creates it (a company must be
// open); true when it existed.
bool ShowFirmaNastaveniForm();
shell::TfmAbs* FindFirmaNastaveniForm(const QString& className, bool open);

// Registers the pages of this library (identity, ledger settings, own bank
// accounts); RegisterCompanyFormsCommands calls it.
void RegisterStandardFirmaPages();

}  // namespace pelorn::company
