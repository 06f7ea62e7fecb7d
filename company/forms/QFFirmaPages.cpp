/*
 * The standard pages of the company settings window and their registration. The identity page
 * edits the company record through a table of getters and setters; the other pages built here edit
 * fields of the ledger's settings row through bindings that pair a field with a control. In both
 * cases one list drives building, loading and saving, so a field is added in one place. The
 * periods page adds the VAT period, which has a lock and is stored by its own call instead of the
 * common post.
 */
#include "company/forms/QFFirmaPages.h"

#include "company/forms/QFLFirmaUct.h"
#include "company/forms/QFirmaEnvironment.h"
#include "data/QBoFirma.h"
#include "foundation/FDateUtils.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/QaLUtils.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>

namespace pelorn::company {

namespace {

using TGetText = const QString& (data::TBoFirma::*)() const;
using TSetText = void (data::TBoFirma::*)(const QString&);
using TGetBool = bool (data::TBoFirma::*)() const;
using TSetBool = void (data::TBoFirma::*)(bool);

// One text of the identity page. Field names the control ("le" plus Field), Size limits its
// length, and the member pointers move the value from and to TBoFirma. The "ICO" row, for example,
// becomes the edit "leICO" with at most 8 characters.
struct TIdentText {
    const char* Field;
    const char* Label;
    int Size;
    TGetText Get;
    TSetText Set;
};

// One check box of the identity page, found again under "cb" plus Field.
struct TIdentBool {
    const char* Field;
    const char* Label;
    TGetBool Get;
    TSetBool Set;
};

using F = data::TBoFirma;
// The order here is the order of the rows on the page. The "Oznaceni" row has to stay, since
// CheckPage and ApplyTo refer to it by name.
const TIdentText kIdentTexts[] = {
    {"Oznaceni", "&Označení:", data::kOznaceniSize, &F::Oznaceni, &F::SetOznaceni},
    {"Nazev", "&Název:", 255, &F::Nazev, &F::SetNazev},
    {"ObchJmeno", "Obchodní jméno:", 50, &F::ObchJmeno, &F::SetObchJmeno},
    {"DodatekObJmena", "Dodatek obch. jména:", 30, &F::DodatekObJmena, &F::SetDodatekObJmena},
    {"Oddeleni", "Oddělení:", 30, &F::Oddeleni, &F::SetOddeleni},
    {"Titul", "Titul:", 20, &F::Titul, &F::SetTitul},
    {"Jmeno", "Jméno:", 20, &F::Jmeno, &F::SetJmeno},
    {"Prijmeni", "Příjmení:", 25, &F::Prijmeni, &F::SetPrijmeni},
    {"RodnePrijmeni", "Rodné příjmení:", 25, &F::RodnePrijmeni, &F::SetRodnePrijmeni},
    {"RodneCislo", "Rodné číslo:", 11, &F::RodneCislo, &F::SetRodneCislo},
    {"CisloOP", "Číslo OP:", 12, &F::CisloOP, &F::SetCisloOP},
    {"StatniPrislusnost", "Státní příslušnost:", 10, &F::StatniPrislusnost, &F::SetStatniPrislusnost},
    {"Ulice", "Ulice:", 40, &F::Ulice, &F::SetUlice},
    {"CisloPopisne", "Číslo popisné:", 10, &F::CisloPopisne, &F::SetCisloPopisne},
    {"CisloOrientacni", "Číslo orientační:", 10, &F::CisloOrientacni, &F::SetCisloOrientacni},
    {"POBox", "P.O.Box:", 15, &F::POBox, &F::SetPOBox},
    {"PSC", "PSČ:", 10, &F::PSC, &F::SetPSC},
    {"Misto", "Místo:", 30, &F::Misto, &F::SetMisto},
    {"Okres", "Okres:", 20, &F::Okres, &F::SetOkres},
    {"Stat", "Stát:", 20, &F::Stat, &F::SetStat},
    {"ICO", "IČO:", 8, &F::ICO, &F::SetICO},
    {"DIC", "DIČ:", 14, &F::DIC, &F::SetDIC},
    {"Telefon", "Telefon:", 25, &F::Telefon, &F::SetTelefon},
    {"Fax", "Fax:", 25, &F::Fax, &F::SetFax},
    {"Mobil", "Mobil:", 25, &F::Mobil, &F::SetMobil},
    {"Email", "E-mail:", 35, &F::Email, &F::SetEmail},
    {"WWW", "WWW:", 35, &F::WWW, &F::SetWWW},
};
const TIdentBool kIdentBools[] = {
    {"PlatDPH", "Plátce &DPH", &F::PlatDPH, &F::SetPlatDPH},
    {"CtvrtletniPlatceDPH", "Čtvrtletní plátce DPH", &F::CtvrtletniPlatceDPH, &F::SetCtvrtletniPlatceDPH},
    {"PravnickaOsoba", "Právnická osoba", &F::PravnickaOsoba, &F::SetPravnickaOsoba},
};

QString NoLedgerText() { return QStringLiteral("Nastavení účetnictví firmy není otevřeno."); }

// Everything below that dereferences dmL relies on this test having passed first.
bool LedgerOpen() { return ledger::dmL && ledger::dmL->IsFirmaOpen(); }

// Days and months have no leading zeros: 5 March 2024 gives "5.3.2024". The longest text with a
// four-digit year, such as "31.12.2024", has 10 characters, which is the limit AddDate sets on its
// edits. An invalid date gives an empty text.
QString DateText(const QDate& date) { return date.isValid() ? date.toString(QStringLiteral("d.M.yyyy")) : QString(); }

// Stores the values in the settings row in one post; the row is left in
// browse mode in every case.
void PostFirmaValues(const std::vector<QPair<QString, QVariant>>& values)
{
    dataset::TDataSet& table = ledger::dmL->taFirma;
    table.Edit();
    try {
        for (const auto& [field, value] : values)
            table.FieldByName(field)->SetValue(value);
        table.Post();
    } catch (...) {
        if (table.State() != dataset::TDataSetState::dsBrowse)
            table.Cancel();
        throw;
    }
}

}  // namespace

// --- identity -----------------------------------------------------------------------------

TfmFirmaIdentPage::TfmFirmaIdentPage(QWidget* parent) : TfmFirmaAbsPage(parent)
{
    auto* form = new QFormLayout(PageArea());
    for (const TIdentText& text : kIdentTexts) {
        auto* edit = new QLineEdit(PageArea());
        edit->setObjectName(QStringLiteral("le") + QLatin1String(text.Field));
        // The limit applies to typing and also cuts a text set by LoadPage, so Size has to cover
        // the longest value the record can hold.
        edit->setMaxLength(text.Size);
        form->addRow(QString::fromUtf8(text.Label), edit);
    }
    for (const TIdentBool& flag : kIdentBools) {
        auto* box = new QCheckBox(QString::fromUtf8(flag.Label), PageArea());
        box->setObjectName(QStringLiteral("cb") + QLatin1String(flag.Field));
        form->addRow(QString(), box);
    }
}

// Gives null for a name that is not in kIdentTexts. The callers use the result unchecked, so they
// may pass only names from that table.
QLineEdit* TfmFirmaIdentPage::Edit(const QString& fieldName) const
{
    return PageArea()->findChild<QLineEdit*>(QStringLiteral("le") + fieldName);
}

// Without an open company the edits are emptied and the boxes cleared, so no values of a closed
// company stay on the page.
void TfmFirmaIdentPage::LoadPage()
{
    const data::TBoFirma* firma = OpenedFirma();
    for (const TIdentText& text : kIdentTexts)
        Edit(QLatin1String(text.Field))->setText(firma ? (firma->*text.Get)() : QString());
    for (const TIdentBool& flag : kIdentBools)
        PageArea()
            ->findChild<QCheckBox*>(QStringLiteral("cb") + QLatin1String(flag.Field))
            ->setChecked(firma && (firma->*flag.Get)());
}

// The company code is the one mandatory text. It is trimmed before the test, so a code of spaces
// alone is refused as well.
bool TfmFirmaIdentPage::CheckPage(QString& reason)
{
    reason.clear();
    if (Edit(QStringLiteral("Oznaceni"))->text().trimmed().isEmpty())
        reason = QStringLiteral("Označení firmy nesmí být prázdné.");
    return reason.isEmpty();
}

// Only the company code is trimmed, in line with the test in CheckPage: " ABC " is stored as
// "ABC". Every other text goes to the record as typed.
void TfmFirmaIdentPage::ApplyTo(data::TBoFirma& firma) const
{
    for (const TIdentText& text : kIdentTexts) {
        const QString value = Edit(QLatin1String(text.Field))->text();
        (firma.*text.Set)(qstrcmp(text.Field, "Oznaceni") == 0 ? value.trimmed() : value);
    }
    for (const TIdentBool& flag : kIdentBools)
        (firma.*
         flag.Set)(PageArea()->findChild<QCheckBox*>(QStringLiteral("cb") + QLatin1String(flag.Field))->isChecked());
}

// Works on a copy loaded anew by the ID of the open company, not on the open object itself. Values
// this page does not show are thus taken from the database, and a failed save leaves the open
// object as it was.
bool TfmFirmaIdentPage::SavePage(QString& reason)
{
    data::TBoFirma* open = OpenedFirma();
    if (!open) {
        reason = QStringLiteral("Není otevřena žádná firma.");
        return false;
    }
    data::TBoFirmy firmy;
    const std::unique_ptr<data::TBoFirma> stored = firmy.LoadFirma(open->ID());
    if (!stored->Exists()) {
        reason = QStringLiteral("Firma již neexistuje.");
        return false;
    }
    ApplyTo(*stored);
    // A result of zero or less means failure; LastError then gives the text the host shows.
    if (stored->Save() <= 0) {
        reason = stored->LastError();
        return false;
    }
    // The open object takes over the values before the callback runs, so whoever reacts to
    // FirmaDataChanged already reads the new ones. The callback is optional.
    open->Assign(*stored);
    if (FirmaEnvironment().FirmaDataChanged)
        FirmaEnvironment().FirmaDataChanged();
    return true;
}

// --- fields of the settings row ------------------------------------------------------------------

TfmLFirmaFieldsPage::TfmLFirmaFieldsPage(const QString& caption, QWidget* parent)
    : TfmFirmaAbsPage(parent), m_caption(caption)
{
    m_form = new QFormLayout(PageArea());
}

void TfmLFirmaFieldsPage::AddRow(const QString& label, QWidget* control) { m_form->addRow(label, control); }

// Each Add method creates the control, binds it to its field and appends a row, so the order of
// the calls is the order on the page. The kind in the binding must match the class of the control,
// because loading and collecting cast by it without a check.
void TfmLFirmaFieldsPage::AddText(const QString& field, const QString& label, int size)
{
    auto* edit = new QLineEdit(PageArea());
    edit->setObjectName(QStringLiteral("le") + field);
    edit->setMaxLength(size);
    m_bindings.push_back({field, label, TKind::Text, edit});
    AddRow(label, edit);
}

void TfmLFirmaFieldsPage::AddBool(const QString& field, const QString& label)
{
    auto* box = new QCheckBox(label, PageArea());
    box->setObjectName(QStringLiteral("cb") + field);
    m_bindings.push_back({field, label, TKind::Bool, box});
    // The caption is on the box itself, so the label column stays empty.
    AddRow(QString(), box);
}

void TfmLFirmaFieldsPage::AddInt(const QString& field, const QString& label, int minimum, int maximum)
{
    auto* spin = new QSpinBox(PageArea());
    spin->setObjectName(QStringLiteral("se") + field);
    // A spin box clamps what it is given: with a range of 0 to 9999 a value of 12000 would be
    // shown, and later collected, as 9999. The range should also contain 0, which LoadPage sets
    // while no ledger is open.
    spin->setRange(minimum, maximum);
    m_bindings.push_back({field, label, TKind::Int, spin});
    AddRow(label, spin);
}

// A plain line edit is used because a date may be missing: a blank text stands for no date. What
// is typed is checked later by TypedDate.
void TfmLFirmaFieldsPage::AddDate(const QString& field, const QString& label)
{
    auto* edit = new QLineEdit(PageArea());
    edit->setObjectName(QStringLiteral("le") + field);
    edit->setPlaceholderText(QStringLiteral("d.m.rrrr"));
    edit->setMaxLength(10);
    m_bindings.push_back({field, label, TKind::Date, edit});
    AddRow(label, edit);
}

void TfmLFirmaFieldsPage::AddChoice(const QString& field, const QString& label,
                                    const QList<QPair<QString, QString>>& items)
{
    auto* combo = new QComboBox(PageArea());
    combo->setObjectName(QStringLiteral("cb") + field);
    for (const auto& [code, text] : items)
        combo->addItem(text, code);
    m_bindings.push_back({field, label, TKind::Choice, combo});
    AddRow(label, combo);
}

// Searches the bindings, not the object names, so a control added with AddRow alone, such as the
// VAT period edits, is not found here. An unknown field gives null.
QWidget* TfmLFirmaFieldsPage::Control(const QString& fieldName) const
{
    for (const TBinding& binding : m_bindings)
        if (binding.Field == fieldName)
            return binding.Control;
    return nullptr;
}

// Separates three cases. A blank text gives a null date with valid true, a readable date gives
// that date, and anything else gives a null date with valid false. A caller that must tell missing
// from malformed has to look at valid. The control must be a QLineEdit.
QDate TfmLFirmaFieldsPage::TypedDate(const QWidget* control, bool& valid)
{
    const QString text = static_cast<const QLineEdit*>(control)->text().trimmed();
    valid = true;
    if (text.isEmpty())
        return {};
    QDate date;
    valid = TryStrToDate(text, date) && date.isValid();
    return valid ? date : QDate();
}

// Sets every bound control on each call, so a reload discards what was typed. While no ledger is
// open, texts and dates become empty, boxes unchecked and numbers 0.
void TfmLFirmaFieldsPage::LoadPage()
{
    const bool open = LedgerOpen();
    for (const TBinding& b : m_bindings) {
        switch (b.Kind) {
            case TKind::Text:
                static_cast<QLineEdit*>(b.Control)->setText(open ? ledger::dmL->FirmaString(b.Field) : QString());
                break;
            case TKind::Bool:
                static_cast<QCheckBox*>(b.Control)->setChecked(open && ledger::dmL->FirmaBool(b.Field));
                break;
            case TKind::Int:
                static_cast<QSpinBox*>(b.Control)->setValue(open ? ledger::dmL->FirmaInt(b.Field) : 0);
                break;
            case TKind::Date:
                static_cast<QLineEdit*>(b.Control)->setText(open ? DateText(ledger::dmL->FirmaDate(b.Field))
                                                                 : QString());
                break;
            case TKind::Choice: {
                auto* combo = static_cast<QComboBox*>(b.Control);
                // findData gives -1 for a code that is not among the items, and index -1 leaves
                // the combo without a selection instead of showing the wrong mode. CollectValues
                // turns that state into an empty string.
                const int index = combo->findData(open ? ledger::dmL->FirmaString(b.Field) : QString());
                combo->setCurrentIndex(index);
                break;
            }
        }
    }
}

// Turns the controls into field values for one post. CheckPage and SavePage both use it, so what
// passes the check is converted the same way when it is stored. When it returns false, the list
// holds only the fields before the bad date and must not be posted.
bool TfmLFirmaFieldsPage::CollectValues(std::vector<QPair<QString, QVariant>>& values, QString& reason) const
{
    values.clear();
    for (const TBinding& b : m_bindings) {
        QVariant value;
        switch (b.Kind) {
            case TKind::Text:
                value = static_cast<QLineEdit*>(b.Control)->text();
                break;
            case TKind::Bool:
                value = static_cast<QCheckBox*>(b.Control)->isChecked();
                break;
            case TKind::Int:
                value = static_cast<QSpinBox*>(b.Control)->value();
                break;
            // The continue for a read-only date belongs to the loop, not to the switch: the field
            // gets no entry in the list, and the post leaves it untouched.
            case TKind::Date: {
                // A date shown read-only is changed elsewhere and not stored here.
                if (static_cast<QLineEdit*>(b.Control)->isReadOnly())
                    continue;
                bool valid = true;
                const QDate date = TypedDate(b.Control, valid);
                if (!valid) {
                    // The label is cleaned for the message: "Zpracovávané období &od:" becomes
                    // "Zpracovávané období od".
                    QString label = b.Label;
                    label.remove(QLatin1Char('&')).remove(QLatin1Char(':'));
                    reason = QStringLiteral("%1: „%2“ není platné datum.")
                                 .arg(label, static_cast<QLineEdit*>(b.Control)->text());
                    return false;
                }
                // A blank date becomes a null value, which clears the field in the row.
                value = date.isValid() ? QVariant(date) : QVariant();
                break;
            }
            case TKind::Choice: {
                auto* combo = static_cast<QComboBox*>(b.Control);
                value = combo->currentIndex() >= 0 ? combo->currentData().toString() : QString();
                break;
            }
        }
        values.emplace_back(b.Field, value);
    }
    return true;
}

bool TfmLFirmaFieldsPage::CheckPage(QString& reason)
{
    reason.clear();
    if (!LedgerOpen()) {
        reason = NoLedgerText();
        return false;
    }
    std::vector<QPair<QString, QVariant>> values;
    // The collected values are dropped; only the verdict on the dates matters here. A page without
    // dates can therefore fail just because the ledger is closed.
    return CollectValues(values, reason);
}

// Reads the controls again instead of keeping the list from CheckPage. An exception from the post
// is not turned into a reason here but left to SaveAll.
bool TfmLFirmaFieldsPage::SavePage(QString& reason)
{
    if (!LedgerOpen()) {
        reason = NoLedgerText();
        return false;
    }
    std::vector<QPair<QString, QVariant>> values;
    if (!CollectValues(values, reason))
        return false;
    PostFirmaValues(values);
    return true;
}

// --- periods ------------------------------------------------------------------------------------

TfmLFirmaObdobiPage::TfmLFirmaObdobiPage(QWidget* parent) : TfmLFirmaFieldsPage(QStringLiteral("Období"), parent)
{
    AddDate(QStringLiteral("ZpracovavaneObdobiOd"), QStringLiteral("Zpracovávané období &od:"));
    AddDate(QStringLiteral("ZpracovavaneObdobiDo"), QStringLiteral("Zpracovávané období d&o:"));
    AddDate(QStringLiteral("SledovaneObdobiOd"), QStringLiteral("Sledované období od:"));
    AddDate(QStringLiteral("SledovaneObdobiDo"), QStringLiteral("Sledované období do:"));
    // The monitored period is stored together with the recount of every
    // turnover under it (the dialog "Sledované období"): shown here only.
    for (const char* field : {"SledovaneObdobiOd", "SledovaneObdobiDo"}) {
        // Control finds these edits only because AddDate bound them above. The read-only flag does
        // more than block typing: CollectValues tests it and leaves both fields out of the post.
        auto* edit = static_cast<QLineEdit*>(Control(QString::fromLatin1(field)));
        edit->setReadOnly(true);
        edit->setToolTip(QStringLiteral("Sledované období se nastavuje v okně Druhy, funkcí Sledované období."));
    }
    AddDate(QStringLiteral("ZdanovaciObdobiOd"), QStringLiteral("Zdaňovací období od:"));
    AddDate(QStringLiteral("ZdanovaciObdobiDo"), QStringLiteral("Zdaňovací období do:"));
    // The two VAT edits are created without a binding, so the common load and post pass them by.
    // This class loads, checks and stores them itself, because their change has to go through
    // SetObdobiDPH.
    leObdobiDPHOd = new QLineEdit(PageArea());
    leObdobiDPHOd->setObjectName(QStringLiteral("leObdobiDPHOd"));
    leObdobiDPHOd->setPlaceholderText(QStringLiteral("d.m.rrrr"));
    leObdobiDPHDo = new QLineEdit(PageArea());
    leObdobiDPHDo->setObjectName(QStringLiteral("leObdobiDPHDo"));
    leObdobiDPHDo->setPlaceholderText(QStringLiteral("d.m.rrrr"));
    lbZamek = new QLabel(PageArea());
    lbZamek->setObjectName(QStringLiteral("lbZamek"));
    lbZamek->setWordWrap(true);
    AddRow(QStringLiteral("Období DPH od:"), leObdobiDPHOd);
    AddRow(QStringLiteral("Období DPH do:"), leObdobiDPHDo);
    AddRow(QString(), lbZamek);
}

void TfmLFirmaObdobiPage::LoadPage()
{
    TfmLFirmaFieldsPage::LoadPage();
    const bool open = LedgerOpen();
    leObdobiDPHOd->setText(open ? DateText(ledger::dmL->FirmaDate(QStringLiteral("ObdobiDPHOd"))) : QString());
    leObdobiDPHDo->setText(open ? DateText(ledger::dmL->FirmaDate(QStringLiteral("ObdobiDPHDo"))) : QString());
    QString info;
    const bool locked = open && ledger::dmL->IsObdobiDPHLocked(info);
    // Set on every load in both directions, so the edits can be typed in again once a reload finds
    // the period unlocked.
    leObdobiDPHOd->setReadOnly(locked);
    leObdobiDPHDo->setReadOnly(locked);
    lbZamek->setText(locked ? QStringLiteral("Období DPH je uzamčeno: %1").arg(info) : QString());
}

// Tells whether the VAT edits differ from the stored period. With 1.1.2024 to 31.3.2024 stored,
// the same dates typed again give false. Text that is no date counts as a change, so the caller
// goes on to look at valid instead of passing over it. With the ledger closed nothing counts as
// changed.
bool TfmLFirmaObdobiPage::VatPeriodChanged(QDate& from, QDate& to, bool& valid) const
{
    bool fromValid = true;
    bool toValid = true;
    from = TypedDate(leObdobiDPHOd, fromValid);
    to = TypedDate(leObdobiDPHDo, toValid);
    valid = fromValid && toValid;
    if (!LedgerOpen())
        return false;
    return !valid || from != ledger::dmL->FirmaDate(QStringLiteral("ObdobiDPHOd")) ||
           to != ledger::dmL->FirmaDate(QStringLiteral("ObdobiDPHDo"));
}

// The base runs first: it makes sure that the ledger is open and the editable dates can be read.
// Then come the order of the three plain periods and, last, the VAT period.
bool TfmLFirmaObdobiPage::CheckPage(QString& reason)
{
    if (!TfmLFirmaFieldsPage::CheckPage(reason))
        return false;
    for (const auto& [from, to] :
         {QPair<QString, QString>{QStringLiteral("ZpracovavaneObdobiOd"), QStringLiteral("ZpracovavaneObdobiDo")},
          {QStringLiteral("SledovaneObdobiOd"), QStringLiteral("SledovaneObdobiDo")},
          {QStringLiteral("ZdanovaciObdobiOd"), QStringLiteral("ZdanovaciObdobiDo")}}) {
        bool valid = true;
        const QDate first = TypedDate(Control(from), valid);
        const QDate last = TypedDate(Control(to), valid);
        // A period open at one end is accepted, since the order is compared only when both dates
        // are given. A single day passes too, while 1.4.2024 to 31.3.2024 is refused.
        if (first.isValid() && last.isValid() && first > last) {
            reason =
                QStringLiteral("Začátek období leží po jeho konci (%1 – %2).").arg(DateText(first), DateText(last));
            return false;
        }
    }
    QDate from, to;
    bool valid = true;
    // An unchanged VAT period ends the check here, so the other dates on the page can be saved
    // while the VAT period is locked.
    if (!VatPeriodChanged(from, to, valid))
        return true;
    QString info;
    if (ledger::dmL->IsObdobiDPHLocked(info)) {
        reason = QStringLiteral("Období DPH je uzamčeno (%1). Změnu nelze uložit.").arg(info);
        return false;
    }
    // Once changed, the VAT period is held to a stricter rule than the others: both ends are
    // required. Equal dates are allowed.
    if (!valid || !from.isValid() || !to.isValid() || from > to) {
        reason = QStringLiteral("Období DPH musí mít platný začátek i konec a začátek nesmí ležet po konci.");
        return false;
    }
    return true;
}

// The bound fields go first, in the common post. SetObdobiDPH is called only for a VAT period that
// differs from the stored one.
bool TfmLFirmaObdobiPage::SavePage(QString& reason)
{
    if (!TfmLFirmaFieldsPage::SavePage(reason))
        return false;
    QDate from, to;
    bool valid = true;
    if (!VatPeriodChanged(from, to, valid))
        return true;
    switch (ledger::dmL->SetObdobiDPH(from, to)) {
        case ledger::TObdobiDPHResult::Done:
            return true;
        // The lock is reported here as well as in CheckPage, because SetObdobiDPH gives its own
        // answer at the moment of storing.
        case ledger::TObdobiDPHResult::AlreadyLocked:
            reason = QStringLiteral("Období DPH je uzamčeno. Změnu nelze uložit.");
            return false;
        case ledger::TObdobiDPHResult::NoFirma:
            reason = NoLedgerText();
            return false;
        // Any remaining result is reported with the same text CheckPage uses for a bad VAT period.
        default:
            reason = QStringLiteral("Období DPH musí mít platný začátek i konec a začátek nesmí ležet po konci.");
            return false;
    }
}

// --- the other pages of the settings row --------------------------------------------------------

TfmLFirmaFieldsPage* NewLFirmaUctovaniPage(QWidget* parent)
{
    auto* page = new TfmLFirmaFieldsPage(QStringLiteral("Účtování"), parent);
    page->AddText(QStringLiteral("Mena"), QStringLiteral("Domácí &měna:"), 3);
    page->AddBool(QStringLiteral("PouzitCiziMeny"), QStringLiteral("Používat cizí měny"));
    page->AddBool(QStringLiteral("PrepMenyPomerem"), QStringLiteral("Přepočítávat měny poměrem"));
    QList<QPair<QString, QString>> modes;
    // The list fixes which codes can be chosen and in what order; the wording comes from the
    // ledger, and the code itself is stored in the row.
    for (const char* code : {"A", "N", "P", "?", "S"})
        modes.append({QString::fromLatin1(code), ledger::ZpusobUctovaniText(QString::fromLatin1(code))});
    page->AddChoice(QStringLiteral("ImplZpusobUctovani"), QStringLiteral("Implicitní způsob &účtování:"), modes);
    page->AddText(QStringLiteral("ImplKonSym"), QStringLiteral("Implicitní konstantní symbol:"), 4);
    page->AddInt(QStringLiteral("SplatnostPohl"), QStringLiteral("Splatnost pohledávek (dny):"), 0, 9999);
    page->AddInt(QStringLiteral("BlizkaSplat"), QStringLiteral("Blízká splatnost (dny):"), 0, 9999);
    page->AddText(QStringLiteral("DruhPS"), QStringLiteral("Druh počátečních stavů:"), 5);
    page->AddBool(QStringLiteral("Strediska"), QStringLiteral("Střediska"));
    page->AddBool(QStringLiteral("Vykony"), QStringLiteral("Výkony"));
    page->AddBool(QStringLiteral("Zakazky"), QStringLiteral("Zakázky"));
    page->AddBool(QStringLiteral("CheckVS"), QStringLiteral("Kontrolovat variabilní symbol"));
    page->AddBool(QStringLiteral("Intrastat"), QStringLiteral("Intrastat"));
    page->AddBool(QStringLiteral("FullIntrastat"), QStringLiteral("Úplný Intrastat"));
    page->AddBool(QStringLiteral("DoplnovatText"), QStringLiteral("Doplňovat texty"));
    page->AddBool(QStringLiteral("PridavatTextyDoSez"), QStringLiteral("Přidávat texty do seznamu"));
    return page;
}

TfmLFirmaFieldsPage* NewLFirmaDphPage(QWidget* parent)
{
    auto* page = new TfmLFirmaFieldsPage(QStringLiteral("DPH"), parent);
    // Both rounding fields accept negative numbers of places, down to -6.
    page->AddInt(QStringLiteral("DPHZaokMist"), QStringLiteral("Zaokrouhlení DPH (míst):"), -6, 6);
    page->AddBool(QStringLiteral("ZaokDPHNahoru"), QStringLiteral("Zaokrouhlovat DPH nahoru"));
    page->AddInt(QStringLiteral("ZaokCelkem"), QStringLiteral("Zaokrouhlení celkové částky (míst):"), -6, 6);
    page->AddBool(QStringLiteral("PocitatDPHZPol"), QStringLiteral("Počítat DPH z položek"));
    page->AddBool(QStringLiteral("DPHSlovensko"), QStringLiteral("DPH podle slovenských předpisů"));
    return page;
}

TfmLFirmaFieldsPage* NewLFirmaUctyPage(QWidget* parent)
{
    auto* page = new TfmLFirmaFieldsPage(QStringLiteral("Účty a druhy"), parent);
    // Account fields share one length, 6 characters. The labels go through fromUtf8 because they
    // contain Czech letters, while the field names are plain ASCII.
    const auto account = [page](const char* field, const char* label) {
        page->AddText(QString::fromLatin1(field), QString::fromUtf8(label), 6);
    };
    account("UcetZalohyPrijate", "Účet přijatých záloh:");
    account("UcetZalohyPoskytnute", "Účet poskytnutých záloh:");
    // The settings row keeps the VAT accounts of advances in two spare fields.
    account("Filler1", "Účet DPH přijatých záloh:");
    account("Filler2", "Účet DPH poskytnutých záloh:");
    account("UcetNedoplatkuNaklady", "Účet nedoplatků (náklady):");
    account("UcetNedoplatkuVynosy", "Účet nedoplatků (výnosy):");
    account("UcetKurzRozNaklady", "Účet kurzových rozdílů (náklady):");
    account("UcetKurzRozVynosy", "Účet kurzových rozdílů (výnosy):");
    account("UcetVnitrniZuctovani", "Účet vnitřního zúčtování:");
    account("UcetKonecnyRozvazny", "Konečný účet rozvažný:");
    account("UcetPocatecniRozvazny", "Počáteční účet rozvažný:");
    account("UcetZiskuAZtrat", "Účet zisků a ztrát:");
    account("UcetHV", "Účet hospodářského výsledku:");
    // Kind codes are limited to 5 characters, the same as "DruhPS" on the posting page.
    const auto kind = [page](const char* field, const char* label) {
        page->AddText(QString::fromLatin1(field), QString::fromUtf8(label), 5);
    };
    kind("DruhProPostPoplatky", "Druh pro poštovní poplatky:");
    kind("DruhFAP", "Druh úhrady přijatých faktur:");
    kind("DruhFAV", "Druh úhrady vydaných faktur:");
    kind("DruhZFAP", "Druh úhrady přijatých zálohových faktur:");
    kind("DruhZFAV", "Druh úhrady vydaných zálohových faktur:");
    kind("DruhOstatniPohl", "Druh úhrady ostatních pohledávek:");
    kind("DruhOstatniZav", "Druh úhrady ostatních závazků:");
    return page;
}

}  // namespace pelorn::company

// --- registration ------------------------------------------------------------------------------

namespace pelorn::company {

// The orders leave gaps of 100, so another module can place a page in between: order 250 would
// stand after "tsUctovani" and before "tsObdobi". A second call replaces the entries of the same
// names and does not double the pages. Each name also becomes the object name of its page.
void RegisterStandardFirmaPages()
{
    RegisterFirmaSettingsPage(QStringLiteral("tsFirma"), 100,
                              [](QWidget* parent) { return new TfmFirmaIdentPage(parent); });
    RegisterFirmaSettingsPage(QStringLiteral("tsUctovani"), 200,
                              [](QWidget* parent) { return NewLFirmaUctovaniPage(parent); });
    RegisterFirmaSettingsPage(QStringLiteral("tsObdobi"), 300,
                              [](QWidget* parent) { return new TfmLFirmaObdobiPage(parent); });
    RegisterFirmaSettingsPage(QStringLiteral("tsDph"), 400, [](QWidget* parent) { return NewLFirmaDphPage(parent); });
    RegisterFirmaSettingsPage(QStringLiteral("tsUcty"), 500, [](QWidget* parent) { return NewLFirmaUctyPage(parent); });
    RegisterFirmaSettingsPage(QStringLiteral("tsBankovniUcty"), 600,
                              [](QWidget* parent) { return new TfmLFirmaUct(parent); });
}

}  // namespace pelorn::company
