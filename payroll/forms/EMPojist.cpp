/*
 * Builds the window of the health insurers on the common register frame. The constructor hands the
 * table, its source and the grid columns to the base class and adds the detail editors, which the
 * base connects to the default values in FormCreate. The window adds its own bank account lookup,
 * a mapping for the municipalities register, and links that reach OpenAddressHook through
 * OpenLink.
 */
#include "payroll/forms/EMPojist.h"

#include "foundation/FExtPrograms.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FSysUtils.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "ledger/data/DataModL.h"
#include "payroll/data/QMAgendas.h"
#include "payroll/data/QMDefaults.h"
#include "payroll/forms/QMFirmAccount.h"
#include "platform/dataset/TField.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>

namespace pelorn::payroll {

using namespace Qt::Literals::StringLiterals;

QPointer<TfmMPojist> fmMPojist;

// The hook is static, so a replacement applies to every window of the class. It must hold a
// callable, because OpenLink calls it without testing and an empty std::function throws.
std::function<bool(const QString&)> TfmMPojist::OpenAddressHook = [](const QString& address) {
    return OpenWebPage(address);
};

namespace {

const QString kPojistCaption = u"Zdravotní pojišťovny"_s;

QLabel* LinkLabel(const QString& name, const QString& text, QWidget* parent)
{
    // The "#" is just a target that makes the text clickable. QLabel does not open links by itself
    // by default, so the click arrives as linkActivated and the address is read from the current
    // row at that moment.
    auto* label = new QLabel(u"<a href=\"#\">%1</a>"_s.arg(text), parent);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    return label;
}

}  // namespace

TfmMPojist::TfmMPojist(QWidget* parent)
    : TfmMRegisterBase(PayrollAgenda("TfmMPojist"), PayrollModule().taPojist, PayrollModule().dsPojist,
                       {u"Pojistovna"_s, u"Nazev"_s, u"Misto"_s}, parent)
{
    setObjectName(u"fmMPojist"_s);
    setWindowTitle(u"Pojišťovny"_s);
    // The provider and the editors have to be in place before FormCreate: WireDefaults does
    // nothing without a provider and reaches just the editors that exist by then.
    SetDefaultProvider(&PojistDefaultValue);
    AddEdit(u"Pojistovna"_s, u"Zkratka"_s);
    AddEdit(u"Nazev"_s, u"Název"_s);
    AddEdit(u"Ulice"_s, u"Ulice"_s);
    AddEdit(u"PSC"_s, u"PSČ"_s);
    AddEdit(u"Misto"_s, u"Místo"_s);
    AddEdit(u"Stat"_s, u"Stát"_s);
    AddEdit(u"ICO"_s, u"IČO"_s);
    AddEdit(u"DIC"_s, u"DIČ"_s);
    AddEdit(u"Telefon"_s, u"Telefon"_s);
    AddEdit(u"Fax"_s, u"Fax"_s);
    AddEdit(u"Mobil"_s, u"Mobil"_s);
    // The labels of the addresses open them.
    laEmail = LinkLabel(u"laEmail"_s, u"E-mail"_s, DetailPanel());
    AddEdit(u"Email"_s, laEmail);
    laWWW = LinkLabel(u"laWWW"_s, u"WWW"_s, DetailPanel());
    AddEdit(u"WWW"_s, laWWW);
    connect(laEmail, &QLabel::linkActivated, this, [this] { OpenEmail(); });
    connect(laWWW, &QLabel::linkActivated, this, [this] { OpenWeb(); });
    AddEdit(u"BaUcet"_s, u"Bankovní účet"_s);
    AddEdit(u"KodBanky"_s, u"Kód banky"_s);
    AddEdit(u"SpecSym"_s, u"Specifický symbol"_s);
    AddEdit(u"KonSym"_s, u"Konstantní symbol"_s);
    AddEdit(u"VarSym"_s, u"Variabilní symbol"_s);
    AddEdit(u"Klient"_s, u"Klient"_s);
    AddEdit(u"KodZP"_s, u"Kód pojišťovny"_s);
    edAU = AddEdit(u"AU"_s, u"AÚ"_s);
    // The form layout made this label from the text, so it is fetched back to be hidden together
    // with its editor.
    laAU = qobject_cast<QLabel*>(DetailForm()->labelForField(edAU));
    AddEdit(u"OrgJednotka"_s, u"Org.jednotka"_s);
    AddEdit(u"Poznamka"_s, u"Poznámka"_s);
}

void TfmMPojist::FormCreate()
{
    TfmMRegisterBase::FormCreate();
    // Fits the AU field to the company that is already open when the window is created.
    FirmaChanged();
}

void TfmMPojist::FirmaChanged()
{
    TfmMRegisterBase::FirmaChanged();
    const ledger::TdmL& ledger = PayrollModule().Ledger();
    // The analytic account is hidden when a company is open and its ledger is neither double-entry
    // nor a household; with no company open it stays visible.
    const bool singleEntry = PayrollModule().IsFirmaOpen() && !ledger.IsDoubleEntry() && !ledger.IsHousehold();
    edAU->setVisible(!singleEntry);
    if (laAU)
        laAU->setVisible(!singleEntry);
}

bool TfmMPojist::OpenFieldLookup()
{
    TFTable& pojist = PayrollModule().taPojist;
    // The read-only test comes first, so it also covers the columns that would otherwise go to the
    // framework's lookup.
    if (pojist.ReadOnly())
        return PickFirmAccount(kPojistCaption, pojist, QString());
    const dataset::TField* column = FDBGrid1()->SelectedField();
    const QWidget* focus = QApplication::focusWidget();
    // The focus may sit in a child widget of the grid, such as a cell editor. The grid keeps its
    // selected column while the clerk is in the detail panel, so the column alone would not tell
    // where the lookup was asked for.
    const bool gridFocused = focus && (focus == FDBGrid1() || FDBGrid1()->isAncestorOf(focus));
    if (gridFocused && column && column->FieldName() == u"BaUcet"_s)
        return PickBankAccount();
    return TfmMRegisterBase::OpenFieldLookup();
}

bool TfmMPojist::PickBankAccount()
{
    TFTable& pojist = PayrollModule().taPojist;
    return PickFirmAccount(kPojistCaption, pojist, pojist.FieldByName(u"Pojistovna"_s)->AsString());
}

void TfmMPojist::MapLookupFields(const QString& formClass, dataset::TField* field, QString& registerFields,
                                 QString& callerFields)
{
    if (!field || field->DataSet() != &PayrollModule().taPojist ||
        formClass.compare(u"TfmGObce"_s, Qt::CaseInsensitive) != 0)
        return;
    if (field->FieldName() != u"PSC"_s && field->FieldName() != u"Misto"_s)
        return;
    // The two lists pair by position, PSC with PSC and Obec with Misto. Asking from either field
    // maps both, so postcode and town come from the same municipality.
    registerFields = u"PSC;Obec"_s;
    callerFields = u"PSC;Misto"_s;
}

bool TfmMPojist::OpenEmail()
{
    return OpenLink(u"Email"_s, u"E-mailová adresa není zadána, chcete přesto psát e-mail?"_s, true);
}

bool TfmMPojist::OpenWeb()
{
    return OpenLink(u"WWW"_s, u"Adresa není zadána, chcete přesto jít na Internet?"_s, false);
}

// With an empty field the clerk may still answer yes, and the opener is then called without an
// address. False means that the clerk declined or that the opener reported failure.
bool TfmMPojist::OpenLink(const QString& field, const QString& emptyQuestion, bool mail)
{
    const QString text = PayrollModule().taPojist.FieldByName(field)->AsString();
    if (text.isEmpty() && MsgBoxQuestion(windowTitle(), emptyQuestion) != IDYES)
        return false;
    // A web address without its scheme gets "http://" from the opener; one
    // with "https://" keeps it.
    return OpenAddressHook(mail ? TdmM::MailLinkAddress(text) : text);
}

}  // namespace pelorn::payroll
