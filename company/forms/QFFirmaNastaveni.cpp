/*
 * The settings window of the open company and the registry its pages come from. Modules register
 * page factories by name and order; the window's constructor calls each factory once, so a later
 * registration shows up only in a window created afterwards. LoadAll fills the pages from the
 * stored settings, and SaveAll checks them all, stores them in order and loads them again.
 * FirmaSettingsRefusal decides both what is enabled and whether a save may start. One window
 * exists at a time, tracked by fmFirmaNastaveni.
 */
#include "company/forms/QFFirmaNastaveni.h"

#include "company/forms/QFirmaEnvironment.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "foundation/FMsgBoxes.h"
#include "platform/dataset/DataSetTypes.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace pelorn::company {

// The QPointer turns null by itself when the window is destroyed, so the next
// ShowFirmaNastaveniForm creates a new one.
QPointer<TfmFirmaNastaveni> fmFirmaNastaveni;

namespace {

struct TPageEntry {
    QString Name;
    int Order = 0;
    TFirmaPageFactory Factory;
};

// A local static is built at the first call, so pages can be registered at any point of the
// program's start.
std::vector<TPageEntry>& PageRegistry()
{
    static std::vector<TPageEntry> registry;
    return registry;
}

}  // namespace

// --- pages ---------------------------------------------------------------------------

TfmFirmaAbsPage::TfmFirmaAbsPage(QWidget* parent) : TfmAbsPage(parent) {}

bool TfmFirmaAbsPage::CheckPage(QString& reason)
{
    reason.clear();
    return true;
}

// Disabling the page area disables every control in it, so a page needs no code of its own for
// this.
void TfmFirmaAbsPage::SetEditable(bool editable) { PageArea()->setEnabled(editable); }

void RegisterFirmaSettingsPage(const QString& name, int order, TFirmaPageFactory factory)
{
    UnregisterFirmaSettingsPage(name);
    auto& registry = PageRegistry();
    // upper_bound finds the place behind entries of equal order: with 100, 200 and 300 registered,
    // a second 200 goes between 200 and 300. A page registered again under its name was removed
    // above, so it moves behind its equals.
    const auto at = std::upper_bound(registry.begin(), registry.end(), order,
                                     [](int value, const TPageEntry& entry) { return value < entry.Order; });
    registry.insert(at, TPageEntry{name, order, std::move(factory)});
}

void UnregisterFirmaSettingsPage(const QString& name)
{
    auto& registry = PageRegistry();
    registry.erase(std::remove_if(registry.begin(), registry.end(),
                                  [&name](const TPageEntry& entry) { return entry.Name == name; }),
                   registry.end());
}

QStringList FirmaSettingsPageNames()
{
    QStringList names;
    for (const TPageEntry& entry : PageRegistry())
        names.append(entry.Name);
    return names;
}

// An open company is required first, then a logged-on user with the right; an empty string means
// permission.
QString FirmaSettingsRefusal()
{
    if (!OpenedFirma())
        return QStringLiteral("Není otevřena žádná firma.");
    if (data::CurrentUser && data::CurrentUser->LoggedOn() &&
        data::CurrentUser->HasRight(EntityNastaveniFirmy, data::RightZmenit))
        return {};
    return data::TBoUser::RefusalText(data::RightZmenit, EntityNastaveniFirmy);
}

// --- the window ----------------------------------------------------------------------

TfmFirmaNastaveni::TfmFirmaNastaveni(QWidget* parent) : TfmAbsMdi(parent)
{
    setObjectName(QStringLiteral("fmFirmaNastaveni"));
    SetCaptionText(QStringLiteral("Nastavení firmy"));
    pcStranky = new QTabWidget(this);
    pcStranky->setObjectName(QStringLiteral("pcStranky"));
    btUlozit = new QPushButton(QStringLiteral("&Uložit"), this);
    btUlozit->setObjectName(QStringLiteral("btUlozit"));
    btObnovit = new QPushButton(QStringLiteral("&Obnovit"), this);
    btObnovit->setObjectName(QStringLiteral("btObnovit"));
    btZavrit = new QPushButton(QStringLiteral("&Zavřít"), this);
    btZavrit->setObjectName(QStringLiteral("btZavrit"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btUlozit);
    buttons->addWidget(btObnovit);
    buttons->addWidget(btZavrit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pcStranky, 1);
    layout->addLayout(buttons);

    for (const TPageEntry& entry : PageRegistry()) {
        // The factory must not register or remove pages, as that would invalidate the loop over
        // the registry. It may return null to leave its page out.
        TfmFirmaAbsPage* page = entry.Factory(pcStranky);
        if (!page)
            continue;
        page->setObjectName(entry.Name);
        page->Create();
        pcStranky->addTab(page, page->PageCaption());
        m_pages.push_back(page);
    }
    resize(640, 480);
    connect(btUlozit, &QPushButton::clicked, this, [this] { SaveAll(); });
    connect(btObnovit, &QPushButton::clicked, this, [this] { LoadAll(); });
    // The frame closes, and the window with it: closing the window alone
    // would leave its empty frame in the main window.
    connect(btZavrit, &QPushButton::clicked, this, [this] { FormWindow()->close(); });
    LoadAll();
}

TfmFirmaNastaveni::~TfmFirmaNastaveni() = default;

void TfmFirmaNastaveni::InitAccessEntity() { m_accessEntity = data::FindAccessEntity(EntityNastaveniFirmy); }

void TfmFirmaNastaveni::CloseIfNoAccess()
{
    TfmAbsMdi::CloseIfNoAccess();
    UpdateEditable();
}

void TfmFirmaNastaveni::UpdateEditable()
{
    // Only saving depends on the right; reloading and closing stay enabled.
    const bool editable = FirmaSettingsRefusal().isEmpty();
    for (TfmFirmaAbsPage* page : m_pages)
        page->SetEditable(editable);
    btUlozit->setEnabled(editable);
}

void TfmFirmaNastaveni::LoadAll()
{
    for (TfmFirmaAbsPage* page : m_pages) {
        try {
            // A page that fails to load is reported under its caption, and the remaining pages are
            // still loaded.
            page->LoadPage();
        } catch (const std::exception& e) {
            MsgBoxError(QString(), QStringLiteral("%1: %2").arg(page->PageCaption(), QString::fromUtf8(e.what())));
        }
    }
    UpdateEditable();
}

bool TfmFirmaNastaveni::SaveAll()
{
    // The right at the moment of the change, not only when the window opened.
    if (const QString refusal = FirmaSettingsRefusal(); !refusal.isEmpty()) {
        MsgBoxError(QString(), refusal);
        UpdateEditable();
        return false;
    }
    // This pass stores nothing, so a refused value on the last page stops the save before the
    // first page is written. Pages that save themselves are left out of both passes.
    for (TfmFirmaAbsPage* page : m_pages) {
        if (page->SavesItself())
            continue;
        QString reason;
        if (!page->CheckPage(reason)) {
            pcStranky->setCurrentWidget(page);
            MsgBoxError(QString(), reason);
            return false;
        }
    }
    for (TfmFirmaAbsPage* page : m_pages) {
        if (page->SavesItself())
            continue;
        QString reason;
        bool saved = false;
        try {
            saved = page->SavePage(reason);
        } catch (const dataset::EAbort&) {
            return false;
        } catch (const std::exception& e) {
            reason = QString::fromUtf8(e.what());
        }
        if (!saved) {
            pcStranky->setCurrentWidget(page);
            MsgBoxError(QString(), QStringLiteral("Stránku „%1“ nelze uložit.\n%2").arg(page->PageCaption(), reason));
            return false;
        }
    }
    // Shows what was really stored, for instance a company code whose outer spaces were cut.
    LoadAll();
    return true;
}

dataset::TDataSource* TfmFirmaNastaveni::GetActiveDataSource()
{
    auto* page = qobject_cast<TfmFirmaAbsPage*>(pcStranky->currentWidget());
    return page ? page->PageDataSource() : nullptr;
}

TfmFirmaAbsPage* TfmFirmaNastaveni::PageByCaption(const QString& caption) const
{
    for (TfmFirmaAbsPage* page : m_pages)
        if (page->PageCaption() == caption)
            return page;
    return nullptr;
}

void TfmFirmaNastaveni::FirmaChanged()
{
    if (!OpenedFirma()) {
        close();
        return;
    }
    LoadAll();
}

// False does not mean that no window is open: it also stands for a window just created.
// FindFirmaNastaveniForm therefore looks at the pointer and not at this result.
bool ShowFirmaNastaveniForm()
{
    if (fmFirmaNastaveni) {
        fmFirmaNastaveni->ShowAndActivate();
        return true;
    }
    if (!OpenedFirma()) {
        MsgBoxError(QString(), QStringLiteral("Není otevřena žádná firma."));
        return false;
    }
    try {
        fmFirmaNastaveni = shell::CreateForm<TfmFirmaNastaveni>();
    } catch (const dataset::EAbort&) {
        // The refusal was shown.
    }
    return false;
}

// Null when the class name belongs to another window, when the window is closed and open is false,
// or when opening it was refused.
shell::TfmAbs* FindFirmaNastaveniForm(const QString& className, bool open)
{
    if (className != shell::FormClassName(&TfmFirmaNastaveni::staticMetaObject))
        return nullptr;
    if (!fmFirmaNastaveni && open)
        ShowFirmaNastaveniForm();
    return fmFirmaNastaveni;
}

}  // namespace pelorn::company
