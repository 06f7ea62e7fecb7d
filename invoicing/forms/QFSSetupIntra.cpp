/*
 * Asks the user for the codes that generated Intrastat records are to carry and returns them to
 * the caller. The two public functions share one path: create the form, switch it to the receipt
 * or dispatch variant, lay the caller's non-empty codes over the edits, run it modally and copy
 * the edits back after confirmation. One table in the constructor creates the edits, and its order
 * is also the order in which codes are read and written by index. The value lists come from a
 * provider that is held outside the form.
 */
#include "invoicing/forms/QFSSetupIntra.h"

#include "foundation/FExIniFiles.h"
#include "framework/QFMsgList.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelorn::invoicing::forms {

using namespace Qt::Literals::StringLiterals;

namespace {

// The static inside the function is built on first use, so a provider can be registered whatever
// the initialisation order. Until then it is an empty std::function, which tests as false.
TIntrastatCodeList& CodeList()
{
    static TIntrastatCodeList provider;
    return provider;
}

}  // namespace

void SetIntrastatCodeList(TIntrastatCodeList provider) { CodeList() = std::move(provider); }

TfmSSetupIntra::TfmSSetupIntra(QWidget* parent) : TfmAbs(parent)
{
    setObjectName(u"fmSSetupIntra"_s);
    setWindowTitle(u"Nastavení přenosu položek dokladu do Intrastatu"_s);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    struct TDef {
        const char* Name;
        const char* Label;
        const char* Field;
        int Chars;
        const char* Key;
    };
    // The order of these rows is a contract: Values and SetValues address the edits by position
    // and SetDispatch takes the first one. A moved row would put codes into the wrong members
    // without any compile error.
    const TDef defs[] = {
        {"edStatOdesl", "Stát odeslání", "ZemeOdPrij", 2, "StatOdes"},
        {"edStatPuvodu", "Stát původu/určení", "ZemePuvodu", 2, "StatUrceni"},
        {"edKrajUrc", "Kraj určení/původu", "KrajOdPrij", 2, "Kraj"},
        {"edDodaciPodm", "Dodací podmínky", "DodPodminky", 3, "DodaciPodm"},
        {"edDruhDopr", "Druh dopravy", "DruhDopravy", 1, "Doprava"},
        {"edTransakce", "Transakce", "Transakce", 2, "Transakce"},
        {"edZvlPohyb", "Zvláštní pohyb", "ZvlPohyb", 2, "ZvlPohyb"},
    };
    int row = 0;
    for (const TDef& d : defs) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(d.Name));
        // The same number limits typing here and cuts a chosen list line in PickCodedValue, so
        // both ways of entry keep to the code's length.
        edit->setMaxLength(d.Chars);
        edit->installEventFilter(this);
        auto* label = new QLabel(QString::fromUtf8(d.Label), this);
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        ++row;
        m_edits.push_back({edit, label, QString::fromLatin1(d.Field), QString::fromLatin1(d.Key), d.Chars});
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(u"&Generovat"_s, this);
    btnOK->setObjectName(u"btnOK"_s);
    btnStorno = new QPushButton(u"&Zrušit"_s, this);
    btnStorno->setObjectName(u"btnStorno"_s);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnStorno);
    layout->addLayout(buttons);
    // The flag carries the answer; closing hides the form, which ends the loop in ShowModal.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        m_accepted = true;
        close();
    });
    connect(btnStorno, &QPushButton::clicked, this, [this] {
        m_accepted = false;
        close();
    });
}

QLineEdit* TfmSSetupIntra::EditOf(const QString& field) const
{
    for (const TCodeEdit& e : m_edits)
        if (e.Field == field)
            return e.Edit;
    return nullptr;
}

void TfmSSetupIntra::ReadSettings(TExIniFile& ini)
{
    TfmAbs::ReadSettings(ini);
    const QString section = GetIniSection();
    for (const TCodeEdit& e : m_edits)
        e.Edit->setText(ini.ReadString(section, e.IniKey, QString()));
}

void TfmSSetupIntra::WriteSettings(TExIniFile& ini)
{
    TfmAbs::WriteSettings(ini);
    const QString section = GetIniSection();
    for (const TCodeEdit& e : m_edits)
        ini.WriteString(section, e.IniKey, e.Edit->text());
}

void TfmSSetupIntra::PickCodedValue(QLineEdit* edit)
{
    // A disabled edit must not be filled through its list, or a dispatch would regain a state of
    // dispatch. The provider is tested because calling an empty std::function throws.
    if (!edit || !edit->isEnabled() || !CodeList())
        return;
    for (const TCodeEdit& e : m_edits) {
        if (e.Edit != edit)
            continue;
        const QStringList lines = CodeList()(e.Field);
        if (lines.isEmpty())
            return;
        int index = 0;
        // The index is checked before use. With Chars 2, a line starting "CZ " puts "CZ" into the
        // edit.
        if (shell::ShowMsgListOkCancel(u"Vyberte hodnotu ze seznamu"_s, lines, index) == shell::TfmMsgList::kResultOk &&
            index >= 0 && index < lines.size())
            edit->setText(lines.at(index).left(e.Chars));
        return;
    }
}

bool TfmSSetupIntra::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress)
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
            auto* key = static_cast<QKeyEvent*>(event);
            // The modifiers are compared for equality, so Shift+F12 goes on to the edit as an
            // ordinary key.
            if ((key->key() == Qt::Key_F12 && key->modifiers() == Qt::NoModifier) ||
                (key->key() == Qt::Key_Up && key->modifiers() == Qt::ControlModifier)) {
                PickCodedValue(edit);
                return true;
            }
        }
    return TfmAbs::eventFilter(watched, event);
}

// Call this before SetValues, which passes over disabled edits. Switching back to false enables
// the edit but does not restore its text.
void TfmSSetupIntra::SetDispatch(bool dispatch)
{
    QLineEdit* state = m_edits.front().Edit;
    if (dispatch)
        state->clear();
    state->setEnabled(!dispatch);
    m_edits.front().Label->setEnabled(!dispatch);
}

TIntrastatDefaults TfmSSetupIntra::Values() const
{
    const auto t = [this](int i) { return m_edits[static_cast<size_t>(i)].Edit->text(); };
    return {t(0), t(1), t(2), t(3), t(4), t(5), t(6)};
}

void TfmSSetupIntra::SetValues(const TIntrastatDefaults& v)
{
    const QString values[] = {v.StatOdesl, v.StatPuvodu, v.Kraj, v.DodaciPodm, v.DruhDopr, v.Transakce, v.ZvlPohyb};
    // An empty code leaves the edit as it is, so what was there before stays as the proposal.
    for (size_t i = 0; i < m_edits.size(); ++i)
        if (!values[i].isEmpty() && m_edits[i].Edit->isEnabled())
            m_edits[i].Edit->setText(values[i]);
}

// Waits in a local event loop until the form is hidden. Closing the window without either button
// leaves the flag false and counts as a cancel.
bool TfmSSetupIntra::ShowModal()
{
    m_accepted = false;
    setWindowModality(Qt::ApplicationModal);
    show();
    btnOK->setFocus();
    while (isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return m_accepted;
}

namespace {

int SetupIntrastat(TIntrastatDefaults& values, bool dispatch)
{
    shell::TFormPtr<TfmSSetupIntra> form(shell::CreateForm<TfmSSetupIntra>());
    form->SetDispatch(dispatch);
    form->SetValues(values);
    if (!form->ShowModal())
        return 2;
    const TIntrastatDefaults chosen = form->Values();
    // Reached on confirmation only, so after a cancel the caller's codes are untouched.
    values = chosen;
    if (dispatch)
        values.StatOdesl.clear();
    return 1;
}

}  // namespace

int SetupIntrastatReceipt(TIntrastatDefaults& values) { return SetupIntrastat(values, false); }

int SetupIntrastatDispatch(TIntrastatDefaults& values) { return SetupIntrastat(values, true); }

}  // namespace pelorn::invoicing::forms
