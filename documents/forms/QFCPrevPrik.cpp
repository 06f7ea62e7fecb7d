/*
 * Runs the window for payment orders: it declares pages and fields to the document-window base,
 * builds the header editors and adds CSV transfer and the export for homebanking. Module()
 * supplies the tables and data sources, so editors, grids and wizards work on the same records.
 * The account name in m_nazevUctu ties several methods together: it is read from the settings,
 * refreshed when the navigator changes or the field is edited, offered by DefaultValue and written
 * back with the settings. Lookups, defaults and templates without a special rule here go on to
 * TfmCDocWindow.
 */
#include "documents/forms/QFCPrevPrik.h"

#include "data/DataModUtils.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "documents/data/QCSettlements.h"
#include "documents/forms/QFCHomebanking.h"
#include "documents/data/QCAgendas.h"
#include "exchange/forms/QCsvCommands.h"
#include "exchange/forms/QFExportCSVPruv.h"
#include "exchange/forms/QFImportCSVPruv.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "foundation/forms/FSysUtils.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TField.h"
#include "framework/QFAbsDbMenu.h"
#include "framework/QFRecordList.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QGridLayout>
#include <QPushButton>

namespace pelorn::documents::forms {

using dataset::TField;
using namespace Qt::Literals::StringLiterals;

// A QPointer turns null by itself once the window is destroyed, so it has to be tested before use.
QPointer<TfmCPrevPrik> fmCPrevPrik;

namespace {

TDocWindowDecl PayOrderDecl()
{
    TDocWindowDecl d;
    d.Document = TdmC::TWindowDocument::PayOrder;
    d.Agenda = u"PP"_s;
    // The entity is looked up by the class name, and CloseIfNoAccess repeats the lookup with the
    // same string; the two have to stay equal, or the export right would be asked of another
    // entity.
    d.Entity = DocumentAgenda("TfmCPrevPrik").Entity;
    d.ReportGroup = u"PrevodniPrikazy"_s;
    d.ItemsFieldsInfo = u"fiPrevPrikP"_s;
    d.DesignationLookups = true;
    d.SingleTabSet = true;
    // Captions and SinglePages run in parallel: position 0 is the list, 1 the items of one order,
    // 2 the items of all orders. GetTabImageIndex counts on the same positions, so a reordered tab
    // needs a change in all three.
    d.Tabs1 = {u"&Seznam"_s, u"&Položky"_s, u"Položky v&šech příkazů"_s};
    d.SinglePages = {TDocPage::List, TDocPage::Items, TDocPage::AllItems};
    d.TemplateNameField = u"ProVnitPotreby"_s;
    d.TabsHint = u"Záložku lze přepnout také poklepáním myší na tabulku nebo klávesou F7"_s;
    // The constructor gives the totals box this very object name; rename both together.
    d.FunctionPanelBevel = u"bevDPH"_s;
    return d;
}

// The number of the right that CloseIfNoAccess asks of the current user before it shows the
// homebanking export.
constexpr int kExportRight = 200;

}  // namespace

TfmCPrevPrik::TfmCPrevPrik(QWidget* parent)
    : TfmCDocWindow(PayOrderDecl(), Module().taPrevPrik, Module().dsPrevPrik, Module().taPrevPrikP,
                    Module().dsPrevPrikP, parent)
{
    setObjectName(u"fmCPrevPrik"_s);
    setWindowTitle(AgendaCaption());
    resize(700, 520);
    TdmC& dm = Module();
    QGroupBox* order = AddGroup(HeaderArea(), u"Převodní příkaz"_s, 0, 0, 2, 1);
    SetHeaderDesignation(AddEdit(order, &dm.dsPrevPrik, u"Doklad"_s, u"Dok&lad"_s));
    AddEdit(order, &dm.dsPrevPrik, u"ProVnitPotreby"_s, u"Te&xt"_s, 160);
    AddEdit(order, &dm.dsPrevPrik, u"Mena"_s, u"M&ěna"_s, 40);
    QGroupBox* dates = AddGroup(HeaderArea(), u"Datum"_s, 0, 1);
    AddEdit(dates, &dm.dsPrevPrik, u"Datum"_s, u"Vys&tavení"_s);
    AddEdit(dates, &dm.dsPrevPrik, u"DatumSpl"_s, u"Splatnosti"_s);
    QGroupBox* account = AddGroup(HeaderArea(), u"B.účet"_s, 1, 1);
    AddEdit(account, &dm.dsPrevPrik, u"NazevUctu"_s, u"Název"_s);
    AddEdit(account, &dm.dsPrevPrik, u"BaUcet"_s, u"&Číslo"_s);
    AddEdit(account, &dm.dsPrevPrik, u"KodBanky"_s, u"Kód banky"_s, 50);
    AddEdit(account, &dm.dsPrevPrik, u"SpecSym"_s, u"Spec.sym."_s);
    AddEdit(account, &dm.dsPrevPrik, u"Banka"_s, u"Banka"_s);
    QGroupBox* total = AddGroup(HeaderArea(), u"Celkem"_s, 0, 2, 2, 1);
    total->setObjectName(u"bevDPH"_s);
    // The sum and the item count are shown, not typed: both are display-only, and without a focus
    // policy neither Tab nor a click stops on them.
    for (TFDBEdit* e : {AddEdit(total, &dm.dsPrevPrik, u"Celkem"_s, u"Částka"_s),
                        AddEdit(total, &dm.dsPrevPrik, u"PocetPolozek"_s, u"Počet položek"_s)})
        DisplayOnly(e)->setFocusPolicy(Qt::NoFocus);
    auto* inkaso = new TFDBCheckBox(total);
    inkaso->setObjectName(u"FDBCheckBox1"_s);
    inkaso->setText(u"Příkaz k inkasu"_s);
    inkaso->SetDataSource(&dm.dsPrevPrik);
    inkaso->SetDataField(u"Inkaso"_s);
    // The unchecked cast holds only while AddGroup lays the box out in a QGridLayout. The check
    // box and the button below it take rows 3 and 4 across both columns, under the two editors.
    static_cast<QGridLayout*>(total->layout())->addWidget(inkaso, 3, 0, 1, 2);
    m_btExportHB = new QPushButton(u"&Homebanking"_s, total);
    m_btExportHB->setObjectName(u"btExportHB"_s);
    m_btExportHB->setToolTip(u"Export aktuálního příkazu k úhradě do souboru pro homebanking."_s);
    static_cast<QGridLayout*>(total->layout())->addWidget(m_btExportHB, 4, 0, 1, 2);

    connect(AddCommand(u"miChangeGrid"_s, u"&Přepnout seznam/ položky"_s,
                       u"Přepnout mezi zobrazením seznamu  dokladů a položkami dokladu"_s, QKeySequence(Qt::Key_F7)),
            &QAction::triggered, this, &TfmCDocWindow::ChangeGrid);
    AddSeparator();
    QAction* exportHB =
        AddCommand(u"miExportHB"_s, u"&Homebanking"_s, u"Export příkazu k úhradě do souboru (KPC) pro homebanking."_s);
    // The command and the button lead to the same slot, so both save and export alike; the bool it
    // returns is dropped by the signal.
    connect(exportHB, &QAction::triggered, this, &TfmCPrevPrik::ExportHB);
    connect(m_btExportHB, &QPushButton::clicked, this, &TfmCPrevPrik::ExportHB);
}

void TfmCPrevPrik::AdaptLayout()
{
    SetTopPanelHeight(170);
    SetColumns(FDBGrid1(), {u"Doklad"_s, u"Datum"_s, u"DatumSpl"_s, u"PocetPolozek"_s, u"Celkem"_s, u"Poznamka"_s});
    SetColumns(FDBGrid2(), {u"DokladS"_s, u"Firma"_s, u"BaUcet"_s, u"KodBanky"_s, u"Castka"_s, u"VarSym"_s, u"KonSym"_s,
                            u"SpecSym"_s, u"Zprava"_s, u"Poznamka"_s});
}

// Runs the base check first, then hides both ways to the export from a user without the right.
// With no current user the right counts as missing.
void TfmCPrevPrik::CloseIfNoAccess()
{
    TfmCDocWindow::CloseIfNoAccess();
    const bool allowed =
        data::CurrentUser && data::CurrentUser->HasRight(DocumentAgenda("TfmCPrevPrik").Entity, kExportRight);
    m_btExportHB->setVisible(allowed);
    if (QAction* a = Command(u"miExportHB"_s))
        a->setVisible(allowed);
}

void TfmCPrevPrik::UpdateCommands()
{
    // Orders are not posted: only the page decides. The order's editors
    // and the export are off on the items of all orders.
    const bool enabled = CurrentPage() != TDocPage::AllItems;
    HeaderBox()->setEnabled(enabled);
    if (QAction* a = Command(u"miExportHB"_s))
        a->setEnabled(enabled);
    // Switching the grid stays possible on every page, also on the items of all orders, where the
    // export is turned off.
    if (QAction* a = Command(u"miChangeGrid"_s))
        a->setEnabled(true);
}

void TfmCPrevPrik::NavigatorChangeDone()
{
    // A new order proposes the own account of the order shown last.
    TFTable& orders = Header();
    // The order of the tests matters: the field is read only from an open table with a record. An
    // order without an account name leaves the name remembered earlier in place.
    if (orders.Active() && !orders.IsEmpty() && !orders.FieldByName(u"NazevUctu"_s)->IsNull())
        m_nazevUctu = orders.FieldByName(u"NazevUctu"_s)->AsString();
}

// Gives the icon number for a tab position. The items tab tells from the order's own PocetPolozek
// whether there are items, without opening or counting the item table: a count of 3 gives 6, a
// count of 0 or no current order gives 7. The list has no case of its own and gets -1.
int TfmCPrevPrik::GetTabImageIndex(int index)
{
    switch (index) {
        case 1:
            return Header().Active() && !Header().IsEmpty() && Header().FieldByName(u"PocetPolozek"_s)->AsInteger() > 0
                       ? 6
                       : 7;
        case 2:
            return 10;
        default:
            return -1;
    }
}

void TfmCPrevPrik::ReadSettings(TExIniFile& ini)
{
    TfmCDocWindow::ReadSettings(ini);
    // A stored name wins. Without one the company's main account is proposed, but only when the
    // ledger module exists and a company is open; otherwise the name stays empty and DefaultValue
    // skips it.
    m_nazevUctu =
        ini.ReadString(GetIniSection(), u"NazevUctu"_s,
                       ledger::dmL && ledger::dmL->IsFirmaOpen() ? ledger::dmL->GetMainFirmaUctNazevUctu() : QString());
    m_exportDir = ini.ReadString(GetIniSection(), u"ExportDir"_s, QString());
}

void TfmCPrevPrik::WriteSettings(TExIniFile& ini)
{
    TfmCDocWindow::WriteSettings(ini);
    ini.WriteString(GetIniSection(), u"NazevUctu"_s, m_nazevUctu);
    ini.WriteString(GetIniSection(), u"ExportDir"_s, m_exportDir);
}

// Saves the order, then hands its series and number to the export, which is given the designation
// and not the record. Posting comes first because the test for an empty table should see the state
// after it; a failed save or no order ends with false and no export.
bool TfmCPrevPrik::ExportHB()
{
    // The order goes out as stored: an edit in progress is saved first.
    if (!data::PostWithErrorMessage(Header()) || Header().IsEmpty())
        return false;
    return ExportOrderToHomebanking(this, AgendaCaption(), Header().FieldByName(u"DoklRada"_s)->AsString(),
                                    Header().FieldByName(u"DoklCislo"_s)->AsString(), m_exportDir);
}

void TfmCPrevPrik::DataChange(dataset::TDataSource* source, TField* field)
{
    TfmCDocWindow::DataChange(source, field);
    // Picks up an account name as it is edited in the order, so the next new order proposes it
    // even if the navigator has not moved since. Calls without a field, changes in the items and a
    // cleared name leave the remembered one alone.
    if (field && field->DataSet() == &Header() && field->FieldName() == u"NazevUctu"_s && !field->IsNull())
        m_nazevUctu = field->AsString();
}

// Asks three places in turn: the remembered account name, for NazevUctu of an order only, then the
// base window, then the data module. An invalid QVariant from the base means it has no default; an
// empty remembered name also falls through to the other two.
QVariant TfmCPrevPrik::DefaultValue(TField* field)
{
    if (field->DataSet() == &Header() && field->FieldName() == u"NazevUctu"_s && !m_nazevUctu.isEmpty())
        return m_nazevUctu;
    const QVariant own = TfmCDocWindow::DefaultValue(field);
    return own.isValid() ? own : Module().GetPrevPrikDefaultValue(field);
}

bool TfmCPrevPrik::TakePartnerAccount(const QVariantList& row)
{
    if (ItemsReadOnly()) {
        MsgBoxInfo(u"Příkazy k úhradě"_s, u"Navigátor nelze použít pokud není povolen zápis do údaje"_s);
        return false;
    }
    TFTable& items = Items();
    // Only a record being browsed is switched to editing. An item just being inserted keeps its
    // state, and the values go into the new record.
    if (items.State() == dataset::TDataSetState::dsBrowse)
        items.Edit();
    // The positions follow the row of PartnerAccountsQuery: 0 the account, 1 the bank code, 2 the
    // specific symbol. QVariantList::value gives an invalid QVariant for a missing position, so a
    // short row does not read past its end. The item is not posted here.
    items.FieldByName(u"BaUcet"_s)->SetValue(row.value(0));
    items.FieldByName(u"KodBanky"_s)->SetValue(row.value(1));
    items.FieldByName(u"SpecSym"_s)->SetValue(row.value(2));
    return true;
}

// Offers the partner's accounts when the focus is in the account column of the item grid; any
// other field goes to the base lookup. The result is true also after the refusal on read-only
// items and after a list closed without a choice, so it does not say that an account was taken.
bool TfmCPrevPrik::OpenFieldLookup()
{
    if (ItemsReadOnly()) {
        MsgBoxInfo(u"Příkazy k úhradě"_s, u"Navigátor nelze použít pokud není povolen zápis do údaje"_s);
        return true;
    }
    // SelectedField keeps naming a column while the grid lacks the focus, so the focus is tested
    // first; without it the column counts as none.
    TField* column = FDBGrid2()->hasFocus() ? FDBGrid2()->SelectedField() : nullptr;
    if (!column || column->FieldName() != u"BaUcet"_s)
        return TfmCDocWindow::OpenFieldLookup();
    // The firm of the current item selects the accounts and also appears in the list's title, with
    // its name added when the ledger module is there.
    const QString firma = Items().FieldByName(u"Firma"_s)->AsString();
    const TSettlementQuery query = TPZSettlements::PartnerAccountsQuery(*Items().Database(), firma);
    shell::TRecordListQuery q{Items().Database(), query.SqlText, query.Params};
    QVariantList row;
    const QString title =
        u"Vyberte účet firmy"_s +
        u" %1 %2"_s.arg(firma, ledger::dmL ? ledger::dmL->LookupAdresyNazevInformativni(firma) : QString());
    if (shell::SelectFromRecordList(title, q, {&Items()}, false, row))
        TakePartnerAccount(row);
    return true;
}

QString TfmCPrevPrik::GetRecordAsTemplate() { return TfmCDocWindow::GetRecordAsTemplate(); }

void TfmCPrevPrik::ApplyTemplateText(const QString& text)
{
    // An order made from a template needs a series, and the header table has one only while a
    // MasterSource binds it to the contents. Text beginning with '@' is passed on without this
    // test.
    if (!text.startsWith(u'@') && !Header().MasterSource()) {
        MsgBoxWarning(AgendaCaption(),
                      u"Nový příkaz podle vzoru lze uložit pouze do konkrétní řady dokladů. Vyberte "
                      u"řadu v obsahu (Alt+B)."_s);
        return;
    }
    TfmCDocWindow::ApplyTemplateText(text);
}

dataset::TDataSource* TfmCPrevPrik::GetActiveDataSource()
{
    // The data control the navigator points at decides first, if it has a source; only then does
    // the base choose.
    if (QWidget* target = GetNavigatorTarget())
        if (TDataControl* control = DataControlOf(target); control && control->DataControlSource())
            return control->DataControlSource();
    return TfmCDocWindow::GetActiveDataSource();
}

// Proposes a name from the record the user is on. With the focus in the item grid, an item with no
// note and the message "Nájem" gives "položka Nájem"; a filled note takes precedence over the
// message. Elsewhere it is the order's own text, or an empty string when there is no order.
QString TfmCPrevPrik::GetTemplateDefaultName()
{
    QWidget* focus = QApplication::focusWidget();
    if (CurrentPage() != TDocPage::List && focus == FDBGrid2() && Items().Active() && !Items().IsEmpty()) {
        const QString poznamka = Items().FieldByName(u"Poznamka"_s)->AsString();
        const QString zprava = Items().FieldByName(u"Zprava"_s)->AsString();
        return u"položka "_s + (poznamka.isEmpty() && !zprava.isEmpty() ? zprava : poznamka);
    }
    return Header().Active() && !Header().IsEmpty() ? Header().FieldByName(u"ProVnitPotreby"_s)->AsString() : QString();
}

bool TfmCPrevPrik::SaveTemplate(const QString& name, const QString& text)
{
    return TfmCDocWindow::SaveTemplate(name, text);
}

dataset::TDataSource* TfmCPrevPrik::ShownDataSource()
{
    return CurrentPage() == TDocPage::List ? &Module().dsPrevPrik : &Module().dsPrevPrikP;
}

void TfmCPrevPrik::DataExport()
{
    if (!pmEditor()->MayExport())
        return;
    dataset::TDataSource* source = ShownDataSource();
    exchange::forms::TExportCsvOptions options;
    // The choice between all orders and the current one makes sense for items only; the list of
    // orders exports with the plain options.
    if (source && source->DataSet() == &Items()) {
        options.MasterVisible = true;
        options.MasterCaption = u"Položky všech příkazů"_s;
        options.MasterDefault = true;
        options.MasterHint =
            u"Zaškrtnutím umožníte exportovat záznamy ze všech příkazů, jinak pouze z aktuálního příkazu"_s;
    }
    exchange::forms::RunCsvExportCommand(*this, source, options);
}

void TfmCPrevPrik::DataImport()
{
    if (!pmEditor()->MayImport())
        return;
    dataset::TDataSource* source = ShownDataSource();
    auto* table = source ? dynamic_cast<TFTable*>(source->DataSet()) : nullptr;
    // The table has to be open before the required fields are looked up in it by name below.
    if (!table || !table->Active())
        return;
    exchange::forms::TImportCsvOptions options;
    if (table == &Items()) {
        options.MasterVisible = true;
        options.MasterCaption = u"Položky k aktuálnímu příkazu"_s;
        options.MasterDefault = true;
        options.MasterHint =
            u"Zaškrtnutím umožníte importovat záznamy pouze k aktuálnímu příkazu, jinak proběhne "
            u"import do všech příkazů"_s;
    } else {
        // An imported order has to bring its two dates and the bank account; for items no field is
        // made required here.
        for (const QString& name : {u"Datum"_s, u"DatumSpl"_s, u"BaUcet"_s, u"KodBanky"_s})
            options.RequiredFields.push_back(table->FieldByName(name));
    }
    exchange::forms::RunCsvImportCommand(this, *table, options);
}

}  // namespace pelorn::documents::forms
