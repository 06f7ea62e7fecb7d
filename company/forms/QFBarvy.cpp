/*
 * Modal colour dialogs: TfmBarvy edits the colour of one window, TfmBarvyDb adds the colours of a
 * grid data window, TfmBarvyMsg edits the set of the messages window. Each constructor copies the
 * current colours into members, and a colour button writes its pick through a pointer into such a
 * member, so Storno leaves the window's colours as they were. On OK a window dialog pushes its
 * members into the window through the virtual Apply and, when the user has a settings file, into
 * the INI. The message dialog only hands its copy to a callback.
 */
#include "company/forms/QFBarvy.h"

#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "foundation/FExIniFiles.h"
#include "framework/QFAbs.h"
#include "framework/QFAbsDb.h"
#include "framework/QFormServices.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelorn::company {

using shell::TColor;

namespace {

// Adds the button row at the end of the layout. QDialog::accept is virtual, so connecting the base
// method still runs TfmBarvy::accept, and with it Apply, in the window dialogs.
QPair<QPushButton*, QPushButton*> OkCancel(QDialog* dialog, QVBoxLayout* layout)
{
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("&Storno"), QDialogButtonBox::RejectRole);
    ok->setObjectName(QStringLiteral("btOK"));
    cancel->setObjectName(QStringLiteral("btStorno"));
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return {ok, cancel};
}

// Both Apply methods ask this before they save. CurrentUser is tested first because the later
// conditions dereference it.
bool CanWriteSettings(shell::TfmAbs& form)
{
    return data::CurrentUser && data::CurrentUser->LoggedOn() && !form.GetIniFileName().isEmpty();
}

}  // namespace

// --- TfmBarvy -----------------------------------------------------------------------

TfmBarvy::TfmBarvy(shell::TfmAbs* form, QWidget* parent)
    : QDialog(parent), m_form(form), m_colorForm(form ? form->GetColorForm() : shell::clBtnFace)
{
    setObjectName(QStringLiteral("fmBarvy"));
    setWindowTitle(QStringLiteral("Barva formuláře"));
    setModal(true);
    cbRootColors = new QCheckBox(QStringLiteral("Používat &barvy programu"), this);
    cbRootColors->setObjectName(QStringLiteral("cbRootColors"));
    // Without a form the box starts checked, the colour falls back to clBtnFace and Apply does
    // nothing.
    cbRootColors->setChecked(!form || form->UseRootColors());
    // Must exist before the first AddColorButton, which adds its row here. TfmBarvyDb appends to
    // the same layout, so its rows land above the OK and Storno buttons.
    m_rows = new QFormLayout;
    m_rows->addRow(cbRootColors);
    btColorForm = AddColorButton("btColorForm", QStringLiteral("Barva &formuláře:"), &m_colorForm);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(m_rows);
    const auto [ok, cancel] = OkCancel(this, layout);
    btOK = ok;
    btStorno = cancel;
    // A later toggle reaches the override in TfmBarvyDb. The direct call below runs only this
    // class's version, because the derived part is not constructed yet.
    connect(cbRootColors, &QCheckBox::toggled, this, [this] { UpdateControls(); });
    UpdateControls();
}

TfmBarvy::~TfmBarvy() = default;

bool TfmBarvy::RootColors() const { return cbRootColors->isChecked(); }

// The click handler keeps the pointer for the life of the button, so it has to point to a member
// of the dialog, not to a local variable. The same member seeds the picker, receives the pick and
// feeds the swatch.
QPushButton* TfmBarvy::AddColorButton(const char* name, const QString& caption, TColor* value)
{
    auto* button = new QPushButton(QStringLiteral("Změnit ..."), this);
    button->setObjectName(QString::fromLatin1(name));
    connect(button, &QPushButton::clicked, this, [button, value] {
        *value = shell::PickColorWithCustomColors(*value);
        ShowColor(button, *value);
    });
    ShowColor(button, *value);
    m_rows->addRow(caption, button);
    return button;
}

void TfmBarvy::ShowColor(QPushButton* button, TColor color)
{
    QPixmap swatch(24, 14);
    swatch.fill(shell::ColorToQColor(color));
    button->setIcon(QIcon(swatch));
}

void TfmBarvy::UpdateControls() { btColorForm->setEnabled(!RootColors()); }

void TfmBarvy::Apply()
{
    if (!m_form)
        return;
    if (!CanWriteSettings(*m_form)) {
        // Without a user's settings file only the colour itself can change.
        if (!RootColors())
            m_form->SetColorForm(m_colorForm);
        return;
    }
    // The window's settings are written, the colour keys replaced and the
    // settings read back: the window applies "RootColors" and "clForm" by
    // its own rules and the user's INI holds them at once.
    m_form->SaveFormSettings();
    {
        // UpdateFile and the end of this block both come before LoadFormSettings, so the window
        // reads the file with the new keys in it.
        TExIniFile ini(m_form->GetIniFileName());
        const QString section = m_form->GetIniSection();
        ini.WriteBool(section, QStringLiteral("RootColors"), RootColors());
        ini.WriteInteger(section, QStringLiteral("clForm"), shell::ColorToIni(m_colorForm));
        ini.UpdateFile();
    }
    m_form->LoadFormSettings();
}

// Apply runs before the dialog closes, so the window already has its colours when exec returns to
// ChangeFormColors.
void TfmBarvy::accept()
{
    Apply();
    QDialog::accept();
}

// --- TfmBarvyDb ---------------------------------------------------------------------

TfmBarvyDb::TfmBarvyDb(shell::TfmAbs* form, QWidget* parent)
    : TfmBarvy(form, parent),
      m_colorGrid(form ? form->ColorGrid() : shell::clWindow),
      m_colorCalc(form ? form->ColorCalc() : shell::clNavy),
      m_colorLkp(form ? form->ColorLkp() : shell::clBlue),
      m_colorSel(form ? form->ColorSel() : 0x00FFFFu)
{
    setObjectName(QStringLiteral("fmBarvyDb"));
    setWindowTitle(QStringLiteral("Barvy formuláře"));
    btColorGrid = AddColorButton("btColorGrid", QStringLiteral("Barva &tabulky:"), &m_colorGrid);
    btColorCalc = AddColorButton("btColorCalc", QStringLiteral("Barva &vypočtených položek:"), &m_colorCalc);
    btColorLkp = AddColorButton("btColorLkp", QStringLiteral("Barva &odkazů:"), &m_colorLkp);
    btColorSel = AddColorButton("btColorSel", QStringLiteral("Barva o&značených záznamů:"), &m_colorSel);
    cbHighlight = new QCheckBox(QStringLiteral("Zvýrazňovat &aktuální řádek"), this);
    cbHighlight->setObjectName(QStringLiteral("cbHighlight"));
    cbHighlight->setChecked(form && form->HighlightCurrentRow());
    m_rows->addRow(cbHighlight);
    // Repeats the call of the base constructor, which could not reach the buttons created here.
    UpdateControls();
}

TfmBarvyDb::~TfmBarvyDb() = default;

// Finds the data colour buttons by the object name prefix "btColor", so another colour button
// needs that prefix to follow the check box. The form colour's button is left to the base.
void TfmBarvyDb::UpdateControls()
{
    TfmBarvy::UpdateControls();
    // The base's constructor calls this before the data colours exist.
    for (QPushButton* button : findChildren<QPushButton*>())
        if (button->objectName().startsWith(QStringLiteral("btColor")) && button != btColorForm)
            button->setEnabled(!RootColors());
}

// The base goes first because it reloads the window's settings from the INI; the values set
// afterwards are then the last word, and a second save puts them into the file. Highlighting is
// applied in either case, the four colours only when the window does not use the program's.
void TfmBarvyDb::Apply()
{
    TfmBarvy::Apply();
    if (!m_form)
        return;
    m_form->SetHighlightCurrentRow(cbHighlight->isChecked());
    if (!RootColors()) {
        m_form->SetColorGrid(m_colorGrid);
        m_form->SetColorCalc(m_colorCalc);
        m_form->SetColorLkp(m_colorLkp);
        m_form->SetColorSel(m_colorSel);
    }
    if (CanWriteSettings(*m_form))
        m_form->SaveFormSettings();
}

bool ChangeFormColors(shell::TfmAbs& form)
{
    // A grid window is a TfmAbs too, so the narrower type is tested first.
    if (qobject_cast<shell::TfmAbsDb*>(&form)) {
        TfmBarvyDb dialog(&form);
        return dialog.exec() == QDialog::Accepted;
    }
    TfmBarvy dialog(&form);
    return dialog.exec() == QDialog::Accepted;
}

// --- TfmBarvyMsg ----------------------------------------------------------------------

TfmBarvyMsg::TfmBarvyMsg(const TMessageColors& colors, QWidget* parent) : QDialog(parent), m_colors(colors)
{
    setObjectName(QStringLiteral("fmBarvyMsg"));
    setWindowTitle(QStringLiteral("Změnit barvy"));
    setModal(true);
    auto* rows = new QFormLayout;
    auto add = [&](const char* name, const QString& caption, TColor* value) {
        auto* button = new QPushButton(QStringLiteral("Změnit ..."), this);
        button->setObjectName(QString::fromLatin1(name));
        // The click handler below takes a copy of this lambda, since the local one is gone once
        // add returns. The value pointer stays good because it points into m_colors.
        auto show = [button, value] {
            QPixmap swatch(24, 14);
            swatch.fill(shell::ColorToQColor(*value));
            button->setIcon(QIcon(swatch));
        };
        connect(button, &QPushButton::clicked, this, [value, show] {
            *value = shell::PickColorWithCustomColors(*value);
            show();
        });
        show();
        rows->addRow(caption, button);
        return button;
    };
    btErrorColor = add("btErrorColor", QStringLiteral("&Chyby:"), &m_colors.ErrorColor);
    btWarningColor = add("btWarningColor", QStringLiteral("&Varování:"), &m_colors.WarningColor);
    btTipColor = add("btTipColor", QStringLiteral("&Tipy:"), &m_colors.TipColor);
    btInvalidColor = add("btInvalidColor", QStringLiteral("&Neplatné zprávy:"), &m_colors.InvalidColor);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(rows);
    const auto [ok, cancel] = OkCancel(this, layout);
    btOK = ok;
    btStorno = cancel;
}

TfmBarvyMsg::~TfmBarvyMsg() = default;

// The callback gets a reference into the local dialog, so it has to copy what it wants to keep. An
// empty callback is allowed; the result then still tells that OK was pressed.
bool ChangeMessageColors(const TMessageColors& current, const std::function<void(const TMessageColors&)>& apply)
{
    TfmBarvyMsg dialog(current);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (apply)
        apply(dialog.Colors());
    return true;
}

}  // namespace pelorn::company
