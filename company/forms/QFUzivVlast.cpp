/*
 * Runs the modal dialog that edits one user object in place: names, password, the companies he may
 * open and the rights per company. ShowUzivVlast builds the dialog, Init binds the user, decides
 * on read-only and fills the controls, and accept hands the object to StoreUser. Ticks in lwFirmy
 * reach the object at once, so Storno stores nothing but leaves such changes on the caller's
 * object. m_filling keeps signals raised while the lists are being filled from being taken for the
 * user's own actions.
 */
#include "company/forms/QFUzivVlast.h"

#include "company/forms/QFRightsEditor.h"
#include "company/forms/QFZmenaHesla.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbUser.h"
#include "data/QboAccessRights.h"
#include "foundation/FMsgBoxes.h"
#include "platform/db/EngineError.h"
#include "framework/QFAbsDbStatus.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelorn::company {

namespace {

// Item data role that holds the company ID in lwFirmy: FillFirmy writes it and FirmaToggled reads
// it back.
constexpr int kFirmaRole = Qt::UserRole;

// Whether the user at work may change this user (ChangeUserRefusal).
bool MayChange(const data::TBoUser& edited)
{
    // The null and log-on tests come first, so with nobody logged on every user is shown
    // read-only.
    return data::CurrentUser && data::CurrentUser->LoggedOn() && data::CurrentUser->ChangeUserRefusal(edited).isEmpty();
}

}  // namespace

TfmUzivVlast::TfmUzivVlast(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmUzivVlast"));
    setWindowTitle(QStringLiteral("Vlastnosti uživatele"));
    setModal(true);
    resize(620, 560);

    feUserName = new QLineEdit(this);
    feUserName->setObjectName(QStringLiteral("feUserName"));
    feUserName->setMaxLength(data::kUserNameSize);
    feDisplayName = new QLineEdit(this);
    feDisplayName->setObjectName(QStringLiteral("feDisplayName"));
    feDisplayName->setMaxLength(data::kDisplayNameSize);
    laHeslo = new QLabel(this);
    laHeslo->setObjectName(QStringLiteral("laHeslo"));
    btHeslo = new QPushButton(QStringLiteral("&Heslo ..."), this);
    btHeslo->setObjectName(QStringLiteral("btHeslo"));
    lwFirmy = new QListWidget(this);
    lwFirmy->setObjectName(QStringLiteral("lwFirmy"));
    cbFirma = new QComboBox(this);
    cbFirma->setObjectName(QStringLiteral("cbFirma"));
    Prava = new TRightsEditor(this);
    Prava->setObjectName(QStringLiteral("Prava"));

    auto* names = new QFormLayout;
    names->addRow(QStringLiteral("&Jméno uživatele:"), feUserName);
    names->addRow(QStringLiteral("&Celé jméno:"), feDisplayName);
    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(laHeslo, 1);
    passwordRow->addWidget(btHeslo);
    names->addRow(QStringLiteral("Heslo:"), passwordRow);

    auto* firmyBox = new QGroupBox(QStringLiteral("Přístup k &firmám"), this);
    auto* firmyLayout = new QVBoxLayout(firmyBox);
    firmyLayout->addWidget(lwFirmy);

    auto* rightsBox = new QGroupBox(QStringLiteral("&Práva"), this);
    auto* rightsLayout = new QVBoxLayout(rightsBox);
    auto* firmaRow = new QHBoxLayout;
    firmaRow->addWidget(new QLabel(QStringLiteral("Práva pro:"), rightsBox));
    firmaRow->addWidget(cbFirma, 1);
    rightsLayout->addLayout(firmaRow);
    rightsLayout->addWidget(Prava, 1);

    auto* middle = new QHBoxLayout;
    middle->addWidget(firmyBox, 2);
    middle->addWidget(rightsBox, 3);

    auto* buttons = new QDialogButtonBox(this);
    btOK = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    btStorno = buttons->addButton(QStringLiteral("&Storno"), QDialogButtonBox::RejectRole);
    btOK->setObjectName(QStringLiteral("btOK"));
    btStorno->setObjectName(QStringLiteral("btStorno"));
    btOK->setDefault(true);
    // QDialog::accept is virtual, so this connection runs the override below, which stores the
    // user before the dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(names);
    layout->addLayout(middle, 1);
    layout->addWidget(buttons);

    connect(btHeslo, &QPushButton::clicked, this, &TfmUzivVlast::SetPassword);
    connect(lwFirmy, &QListWidget::itemChanged, this, &TfmUzivVlast::FirmaToggled);
    // Connected after cbFirma and Prava exist, because FirmaChosen uses both.
    connect(cbFirma, qOverload<int>(&QComboBox::currentIndexChanged), this, &TfmUzivVlast::FirmaChosen);
}

TfmUzivVlast::~TfmUzivVlast() = default;

// m_user and m_readOnly must be set before the fill calls below, which read them for the check
// marks, the item flags and the password text. A null user gives empty, read-only controls.
void TfmUzivVlast::Init(data::TBoUser* user, const data::TAccessEntity* entity, bool readOnly)
{
    m_user = user;
    m_readOnly = readOnly || !user || !MayChange(*user);
    feUserName->setText(user ? user->UserName() : QString());
    feDisplayName->setText(user ? user->DisplayName() : QString());
    feUserName->setReadOnly(m_readOnly);
    feDisplayName->setReadOnly(m_readOnly);
    btHeslo->setEnabled(!m_readOnly);
    btOK->setVisible(!m_readOnly);
    btStorno->setText(m_readOnly ? QStringLiteral("&Zavřít") : QStringLiteral("&Storno"));
    ShowPassword();
    Prava->SetReadOnly(m_readOnly);
    FillFirmy();
    // The rights shown first are those of the open company when the user
    // may open it, else those of all companies.
    const data::TFirmaIdentity* open = data::CurrentFirma();
    // findData gives -1 for a company the combo does not list; std::max below turns that into 0,
    // the entry for all companies.
    int index = open && user && user->HasFirmaAccess(open->FirmaId()) ? cbFirma->findData(open->FirmaId()) : 0;
    cbFirma->setCurrentIndex(std::max(index, 0));
    // Called directly because setCurrentIndex sends no signal when the index stays the same: with
    // entry 0 already current, Prava would otherwise never get the new user. Selecting the entity
    // has to wait until this has filled the tree.
    FirmaChosen(cbFirma->currentIndex());
    if (entity)
        Prava->SelectEntity(entity->ID());
}

// A linear search through the list built by FillFirmy; a company not in it counts as kind 0.
int TfmUzivVlast::KindOf(int firmaId)
{
    for (const TFirmaItem& f : m_firmy)
        if (f.Id == firmaId)
            return f.Kind;
    return 0;
}

// Gathers the companies in m_firmy first (listed ones, then the user's remaining ones, then each
// one's kind) and builds the visible items from it afterwards.
void TfmUzivVlast::FillFirmy()
{
    m_filling = true;
    m_firmy.clear();
    lwFirmy->clear();
    try {
        data::TBoFirmy firmy;
        for (const auto& [oznaceni, id] : firmy.FillOznaceniList(true, true))
            m_firmy.append({id, oznaceni, 0});
        // A company the user may open that this station does not list stays
        // listed too, so that saving never drops it unseen.
        if (m_user)
            for (int id : m_user->CompanyIds().Ids()) {
                // Prevents duplicates: with 3 and 5 listed and a user who may open 5 and 9, only 9
                // is appended, shown as "Firma 9".
                bool known = false;
                for (const TFirmaItem& f : m_firmy)
                    known = known || f.Id == id;
                if (!known)
                    m_firmy.append({id, QStringLiteral("Firma %1").arg(id), 0});
            }
        // The kind stays 0 when the company cannot be loaded or its Oznaceni is empty.
        for (TFirmaItem& f : m_firmy) {
            const std::unique_ptr<data::TBoFirma> firma = firmy.LoadFirma(f.Id);
            if (firma && !firma->Oznaceni().isEmpty())
                f.Kind = firma->RightsKind();
        }
    } catch (const db::EngineError& e) {
        // An engine error ends the gathering, but the entries collected so far are still shown
        // below, with kind 0 for those whose company was not reached.
        MsgBoxError(QString(), e.message());
    }
    for (const TFirmaItem& f : m_firmy) {
        auto* item = new QListWidgetItem(f.Oznaceni, lwFirmy);
        item->setData(kFirmaRole, f.Id);
        // Without ItemIsUserCheckable the check mark is still drawn but cannot be clicked, which
        // is how a read-only dialog shows the access.
        item->setFlags(m_readOnly ? Qt::ItemIsEnabled : (Qt::ItemIsEnabled | Qt::ItemIsUserCheckable));
        item->setCheckState(m_user && m_user->HasFirmaAccess(f.Id) ? Qt::Checked : Qt::Unchecked);
    }
    // Cleared before the combo is filled, since FillFirmaCombo sets and clears the same flag
    // itself.
    m_filling = false;
    FillFirmaCombo();
}

// Rebuilds the combo from the companies the user may open now, keeping the chosen one if it is
// still among them. An empty combo, as on the first fill, has no valid data and falls back to
// FirmaAll.
void TfmUzivVlast::FillFirmaCombo()
{
    const int current = cbFirma->currentData().isValid() ? cbFirma->currentData().toInt() : data::FirmaAll;
    m_filling = true;
    cbFirma->clear();
    cbFirma->addItem(QStringLiteral("Všechny firmy a společné agendy"), data::FirmaAll);
    for (const TFirmaItem& f : m_firmy)
        if (m_user && m_user->HasFirmaAccess(f.Id))
            cbFirma->addItem(f.Oznaceni, f.Id);
    const int index = cbFirma->findData(current);
    cbFirma->setCurrentIndex(index < 0 ? 0 : index);
    m_filling = false;
    // The chosen company is gone, so the rights editor must move to entry 0. If company 5 was
    // shown and its access is withdrawn, findData(5) gives -1. The call comes after m_filling is
    // cleared, because FirmaChosen returns at once while it is set.
    if (index < 0)
        FirmaChosen(0);
}

void TfmUzivVlast::FirmaToggled(QListWidgetItem* item)
{
    if (m_filling || m_readOnly || !m_user)
        return;
    const int id = item->data(kFirmaRole).toInt();
    const bool grant = item->checkState() == Qt::Checked;
    // itemChanged is sent for any change of an item's data, so a tick that already matches the
    // user's access is ignored and does not set his rights again.
    if (grant == m_user->HasFirmaAccess(id))
        return;
    // A company given to the user starts with the rights he holds for all
    // companies.
    m_user->SetFirmaAccess(id, grant, grant ? &m_user->CompanyRights(data::FirmaAll) : nullptr);
    FillFirmaCombo();
}

// Points the rights editor at the chosen company. An index below 0 means the combo has no current
// entry. The entry for all companies has no kind of its own and passes 0.
void TfmUzivVlast::FirmaChosen(int index)
{
    if (m_filling || index < 0)
        return;
    const int firmaId = cbFirma->itemData(index).toInt();
    Prava->SetUser(m_user, firmaId, firmaId == data::FirmaAll ? 0 : KindOf(firmaId));
}

void TfmUzivVlast::ShowPassword()
{
    laHeslo->setText(m_user && m_user->HasPassword() ? QStringLiteral("nastaveno") : QStringLiteral("bez hesla"));
}

void TfmUzivVlast::SetPassword()
{
    if (m_readOnly || !m_user)
        return;
    // The password dialog names the user as typed here, also a new one
    // whose name is not stored yet.
    m_user->SetUserName(feUserName->text().trimmed());
    if (AskNewPassword(*m_user, this))
        ShowPassword();
}

void TfmUzivVlast::accept()
{
    // An accept that reaches a read-only dialog ends as a rejection, so ShowUzivVlast returns
    // false and its caller does not take the user as stored.
    if (m_readOnly || !m_user || !data::CurrentUser) {
        QDialog::reject();
        return;
    }
    m_user->SetUserName(feUserName->text().trimmed());
    m_user->SetDisplayName(feDisplayName->text().trimmed());
    const QString error = data::CurrentUser->StoreUser(*m_user);
    // StoreUser answers with an empty text on success. Returning without QDialog::accept keeps the
    // dialog open with everything typed still in it.
    if (!error.isEmpty()) {
        MsgBoxError(QString(), error);
        return;
    }
    QDialog::accept();
}

bool ShowUzivVlast(data::TBoUser& user, const data::TAccessEntity* entity, bool readOnly, QWidget* parent)
{
    // The dialog lives on the stack and exec blocks, so the user object has to outlive only this
    // call.
    TfmUzivVlast dialog(parent);
    dialog.Init(&user, entity, readOnly);
    return dialog.exec() == QDialog::Accepted;
}

void InstallUserPropertiesDialog()
{
    // The lambda captures nothing, so it stays valid for as long as the shell keeps it; these
    // dialogs have no parent window.
    shell::SetUserPropertiesDialog([](data::TBoUser& user, const data::TAccessEntity* entity, bool readOnly) {
        return ShowUzivVlast(user, entity, readOnly);
    });
}

}  // namespace pelorn::company
