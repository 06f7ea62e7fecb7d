/*
 * Shows and edits the receivables and payables in dmC->taPZ as a list, a company or household
 * detail and a posting page, with commands that settle, post and copy records. The constructor
 * builds the editors and commands, FormCreate binds data and handlers, and FirmaChanged fits them
 * to the open company, each relying on the step before. The settlement commands go through
 * RunSettlement into TPZSettlements, which asks and reports through TSettlementDialogs. The
 * methods share the position of taPZ, so those that walk its marked rows return to the starting
 * record. dmC must exist before the window is built.
 */
#include "documents/forms/QFCPZ.h"

#include "data/DAbs.h"
#include "data/DataModUtils.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "documents/forms/QCFormServices.h"
#include "documents/forms/QFCDocWindow.h"
#include "documents/data/QCAgendas.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "ledger/data/DataModL.h"
#include "ledger/forms/QFLDoklRady.h"
#include "ledger/forms/QFZauctovani.h"
#include "ledger/forms/QFAskRecurrence.h"
#include "ledger/forms/QLNavigator.h"
#include "ledger/forms/QLWindowHelpers.h"
#include "platform/dataset/ErrorBoundary.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "framework/QFAbsDbMenu.h"
#include "framework/QFAbsDbStatus.h"
#include "framework/QFAbsDbTabs.h"
#include "framework/QFAskValue.h"
#include "framework/QFRecordList.h"
#include "framework/QFShowRTF.h"
#include "framework/QFormServices.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QProgressBar>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace pelorn::documents::forms {

using dataset::TDataSet;
using dataset::TField;
using namespace Qt::Literals::StringLiterals;

// A QPointer turns null by itself when the window is deleted, so a test of it tells whether the
// window still exists.
QPointer<TfmCPZ> fmCPZ;

// --- the dialogs of the settlements -----------------------------------------------------------

bool TSettlementDialogs::SelectSeries(const QString& caption, const QString& agenda, QString& rada)
{
    // Without the ledger module the answer is false, the same as a choice not made, and rada stays
    // as the caller passed it.
    return ledger::dmL && ledger::dmL->SelectDoklRada(caption, agenda, rada);
}

void TSettlementDialogs::AskDate(const QString& title, const QString& prompt, QDate& value)
{
    // OK is the only button and also the cancel answer, so this question cannot be refused; the
    // caller gets its date back in value, which also supplies the initial one.
    shell::AskValueDate(title, {shell::TDlgButton::OK}, shell::TDlgButton::OK, shell::TDlgButton::OK, prompt, value);
}

bool TSettlementDialogs::AskDatePair(const QString& title, const QString& prompt1, const QString& prompt2, QDate& from,
                                     QDate& to)
{
    // Unlike AskDate this one can be refused: from and to are to be used only when the result is
    // true.
    return shell::AskValueDatePair(title, {shell::TDlgButton::OK, shell::TDlgButton::Cancel}, shell::TDlgButton::OK,
                                   shell::TDlgButton::Cancel, prompt1, from, prompt2,
                                   to) == shell::TDlgButtonResult(shell::TDlgButton::OK);
}

void TSettlementDialogs::AskInt(const QString& title, const QString& prompt, int& value)
{
    shell::AskValueInt(title, {shell::TDlgButton::OK}, shell::TDlgButton::OK, shell::TDlgButton::OK, prompt, value);
}

bool TSettlementDialogs::SelectRecord(const QString& title, const TSettlementQuery& query, QVariantList& row)
{
    // The list is read from the database of taPZ, so without the data module there is nothing to
    // choose from and the answer is false.
    if (!dmC)
        return false;
    shell::TRecordListQuery q;
    q.Database = dmC->taPZ.Database();
    q.SqlText = query.SqlText;
    q.Params = query.Params;
    return shell::SelectFromRecordList(title, q, {&dmC->taDenik, &dmC->taPZ}, false, row);
}

void TSettlementDialogs::ShowProtocol(const QString& title, const QString& text)
{
    shell::ShowRtfText(title, text, {}, 0, {});
}

void TSettlementDialogs::SetCaption(const QString& caption) { m_form.setWindowTitle(caption); }

void TSettlementDialogs::ShowStatus(const QString& text)
{
    // The text is dropped when the form is not a TfmAbsDb or has no status bar; a settlement goes
    // on without it.
    if (auto* form = dynamic_cast<shell::TfmAbsDb*>(&m_form); form && form->StatusBar1())
        form->StatusBar1()->SetLastPanelText(text);
}

// --- the window -------------------------------------------------------------------------------

namespace {

// The parent must already have a QGridLayout, because the cast below is not checked; the inner
// widget made by ScrollBox has one. The group gets its own grid in turn, which Edit and Check rely
// on in the same way.
QGroupBox* Group(QWidget* parent, const QString& caption, int row, int column)
{
    auto* group = new QGroupBox(caption, parent);
    new QGridLayout(group);
    static_cast<QGridLayout*>(parent->layout())->addWidget(group, row, column);
    return group;
}

// Adds one row with a label and an editor bound to a field of dsPZ. The object name is the key by
// which Editor finds the control later: the field "Firma" with the suffix "H" becomes "fedFirmaH".
// The suffix keeps the editors of the household detail apart from those of the company detail,
// which show many of the same fields. dmC is used unchecked, so it has to exist by then.
TFDBEdit* Edit(QGroupBox* group, const QString& field, const QString& label, const QString& suffix = {})
{
    auto* layout = static_cast<QGridLayout*>(group->layout());
    // Read once, before anything is added: placing the label makes the grid one row taller, and a
    // second call would put the editor a row below its label.
    const int row = layout->rowCount();
    auto* edit = new TFDBEdit(group);
    edit->setObjectName(u"fed"_s + field + suffix);
    edit->SetDataSource(&dmC->dsPZ);
    edit->SetDataField(field);
    auto* caption = new QLabel(label, group);
    // The buddy makes the label's & shortcut move the focus to the editor, and FirmaChanged uses
    // it to find the label that belongs to the pairing mark.
    caption->setBuddy(edit);
    layout->addWidget(caption, row, 0);
    layout->addWidget(edit, row, 1);
    return edit;
}

// The box carries its own caption, so column 0 stays empty and the box lines up with the editors
// above it.
TFDBCheckBox* Check(QGroupBox* group, const QString& field, const QString& caption)
{
    auto* layout = static_cast<QGridLayout*>(group->layout());
    auto* box = new TFDBCheckBox(group);
    box->setObjectName(u"cb"_s + field);
    box->setText(caption);
    box->SetDataSource(&dmC->dsPZ);
    box->SetDataField(field);
    layout->addWidget(box, layout->rowCount(), 1);
    return box;
}

// Returns a scroll area whose inner widget already has the grid that Group needs. The parent must
// have a layout, since the area is added to it without a check.
QScrollArea* ScrollBox(QWidget* parent, const QString& name)
{
    auto* box = new QScrollArea(parent);
    box->setObjectName(name);
    box->setWidgetResizable(true);
    auto* inner = new QWidget(box);
    new QGridLayout(inner);
    box->setWidget(inner);
    parent->layout()->addWidget(box);
    return box;
}

}  // namespace

TfmCPZ::TfmCPZ(QWidget* parent) : TfmAbsDbNvg(parent), m_dialogs(std::make_unique<TSettlementDialogs>(*this))
{
    setObjectName(u"fmCPZ"_s);
    setWindowTitle(ledger::dmL ? ledger::dmL->PZCaption() : u"Pohledávky a závazky"_s);
    resize(760, 560);
    twNavig()->setToolTip(u"Výběr dokladové řady, poklepáním otevřete seznam"_s);
    // ScrollBox adds to this panel's layout, so one has to be there before the first call.
    if (!DetailPanel()->layout())
        new QVBoxLayout(DetailPanel());
    // The company detail.
    m_scrollBox1 = ScrollBox(DetailPanel(), u"ScrollBox1"_s);
    QWidget* area = m_scrollBox1->widget();
    QGroupBox* doc = Group(area, {}, 0, 0);
    Edit(doc, u"DokladS"_s, u"Dok&lad"_s);
    Edit(doc, u"Text"_s, u"Te&xt"_s);
    Edit(doc, u"Druh"_s, u"D&ruh"_s);
    Edit(doc, u"VarSym"_s, u"V&ar.sym."_s);
    Edit(doc, u"DatumSpl"_s, u"Dat. splat."_s);
    Edit(doc, u"BaUcet"_s, u"B.účet"_s);
    Edit(doc, u"KodBanky"_s, u"Kód banky"_s);
    Edit(doc, u"SpecSym"_s, u"Spec. symbol"_s);
    Edit(doc, u"KonSym"_s, u"Konst. symbol"_s);
    QGroupBox* firm = Group(area, {}, 0, 1);
    Edit(firm, u"Firma"_s, u"&Firma"_s);
    Edit(firm, u"FirmaNazev"_s, u"Název"_s);
    Edit(firm, u"FirmaJmeno"_s, u"Jméno"_s);
    Edit(firm, u"FirmaUlice"_s, u"Ulice"_s);
    Edit(firm, u"FirmaPSC"_s, u"PSČ"_s);
    Edit(firm, u"FirmaMisto"_s, u"Místo"_s);
    Edit(firm, u"FirmaStat"_s, u"Stát"_s);
    Edit(firm, u"FirmaICO"_s, u"IČO,DIČ"_s);
    Edit(firm, u"FirmaDIC"_s, u"DIČ"_s);
    QGroupBox* total = Group(area, u" Celkem "_s, 1, 0);
    Edit(total, u"CelkemVlastni"_s, u"Č&ástka"_s);
    Edit(total, u"UhrazVlastni"_s, u"Uhrazeno"_s);
    Edit(total, u"SouvisejiciDoklad"_s, u"Souv&isející doklad"_s);
    Edit(total, u"ParZnak"_s, u"Pár. zn."_s);
    QGroupBox* when = Group(area, u" Okamžik "_s, 1, 1);
    Edit(when, u"KdyVystaveno"_s, u"Vyst."_s);
    Edit(when, u"KdyUcPripad"_s, u"Usk."_s);
    Edit(when, u"SmerPlatby"_s, u"Směr"_s);
    Check(when, u"Stornovano"_s, u"Stornováno"_s);
    // The VAT and currency pages share their place, switched by their tabs.
    m_vatPages = MakeVatCurrencyPages(area, 2, 0, u"TabSetDPHCizi"_s, u"paDPH"_s, u"paCiziMeny"_s);
    QGroupBox* vat = m_vatPages.Vat;
    Edit(vat, u"DatumDPH"_s, u"Datum"_s);
    Edit(vat, u"TypDPH"_s, u"T&yp"_s);
    Edit(vat, u"ZaklDPHz"_s, u"Základ z"_s);
    Edit(vat, u"DPHz"_s, u"DPH z"_s);
    Edit(vat, u"ZaklDPHs"_s, u"Základ s"_s);
    Edit(vat, u"DPHs"_s, u"DPH s"_s);
    Edit(vat, u"BezDane"_s, u"Bez daně"_s);
    Check(vat, u"ZpracovatDPH"_s, u"Zahrnout do zpracování"_s);
    QGroupBox* currency = m_vatPages.Currency;
    Edit(currency, u"Celkem"_s, u"Částka"_s);
    Edit(currency, u"Mena"_s, u"M&ěna"_s);
    Edit(currency, u"Kurz"_s, u"Kurz"_s);
    Edit(currency, u"CaVyrovnano"_s, u"Uhrazeno"_s, u"C"_s);
    QGroupBox* pu = Group(area, {}, 3, 0);
    pu->setObjectName(u"paPU"_s);
    m_paPU = pu;
    Edit(pu, u"UcetMD"_s, u"&Má dáti"_s);
    Edit(pu, u"UcetD"_s, u"&Dal"_s);
    Edit(pu, u"ZpusobUctovani"_s, u"Zp&ůsob"_s);
    QGroupBox* split = Group(area, u"Čl&enění"_s, 3, 1);
    // GetFunctionPanelPos looks this group up by its name to place the function panel at its
    // corner.
    split->setObjectName(u"bevUctovani"_s);
    Edit(split, u"Stredisko"_s, u"Středisko"_s);
    Edit(split, u"Vykon"_s, u"Výkon"_s);
    Edit(split, u"Zakazka"_s, u"Zakázka"_s);
    // The household detail.
    m_scrollBoxDU = ScrollBox(DetailPanel(), u"ScrollBoxDU"_s);
    QWidget* du = m_scrollBoxDU->widget();
    QGroupBox* hh = Group(du, {}, 0, 0);
    Edit(hh, u"DokladS"_s, u"Dok&lad"_s, u"H"_s);
    Edit(hh, u"VarSym"_s, u"Var.sym."_s, u"H"_s);
    Edit(hh, u"KdyVystaveno"_s, u"Da&tum zápisu"_s, u"H"_s);
    Edit(hh, u"DatumSpl"_s, u"Datum splatnosti"_s, u"H"_s);
    Edit(hh, u"Text"_s, u"Te&xt"_s, u"H"_s);
    Edit(hh, u"Druh"_s, u"D&ruh"_s, u"H"_s);
    Edit(hh, u"Firma"_s, u"&Firma"_s, u"H"_s);
    QGroupBox* hhTotal = Group(du, u" Celkem "_s, 0, 1);
    Edit(hhTotal, u"CelkemVlastni"_s, u"Č&ástka "_s, u"H"_s);
    Edit(hhTotal, u"UhrazVlastni"_s, u"Uhrazeno"_s, u"H"_s);
    Edit(hhTotal, u"Stredisko"_s, u"Místo"_s, u"H"_s);
    Edit(hhTotal, u"Vykon"_s, u"Činnost"_s, u"H"_s);
    Edit(hhTotal, u"Zakazka"_s, u"Osoba"_s, u"H"_s);
    Edit(hhTotal, u"SmerPlatby"_s, u"Směr"_s, u"H"_s);
    // The household's currency, shown with foreign currencies only.
    m_paMena2 = Group(du, u" Měna "_s, 0, 2);
    m_paMena2->setObjectName(u"paMena2"_s);
    Edit(m_paMena2, u"Mena"_s, u"Měna"_s, u"H"_s);
    Edit(m_paMena2, u"Kurz"_s, u"Kurz"_s, u"H"_s);
    Edit(m_paMena2, u"KurzMn"_s, u"Množství"_s, u"H"_s);
    Edit(m_paMena2, u"Celkem"_s, u"Částka"_s, u"H"_s);
    Edit(m_paMena2, u"CaVyrovnano"_s, u"Uhrazeno"_s, u"H"_s);
    // Both details sit in the same panel. The company one is shown until FirmaChanged learns which
    // kind of books is open.
    m_scrollBoxDU->hide();
    // Has to come after the last Edit call: it looks the editors up by name and uses the results
    // without a null check.
    SetEditingAids();

    // The functions.
    const auto bind = [this](const QString& name, const QString& caption, const QString& hint, const QKeySequence& key,
                             void (TfmCPZ::*slot)()) {
        // Serves the commands whose handler takes no argument; the two posting commands below are
        // connected separately because they pass a mode.
        connect(AddCommand(name, caption, hint, key), &QAction::triggered, this, slot);
    };
    bind(u"miZobrazitPlatby"_s, u"&Provedené úhrady"_s, u"Zobrazí úhrady vybraného dokladu"_s, QKeySequence(Qt::Key_F7),
         &TfmCPZ::ShowPayments);
    bind(u"miSouvisejiciPZ"_s, u"&Související pohledávky a závazky"_s,
         u"Zobrazí záznamy se stejným souvisejícím dokladem"_s, {}, &TfmCPZ::ShowRelatedRecords);
    bind(u"miOpakovaneZaznamy"_s, u"Op&akování záznamu"_s,
         u"Otevře dialog pro vytvoření opakované kopie aktuálního záznamu"_s, {}, &TfmCPZ::CreateRecurringCopies);
    bind(u"miPrvotniDokladFaktura"_s, u"&Otevřít prvotní doklad (fakturu)"_s,
         u"Otevře agendu přijatých nebo vydaných faktur a vyhledá odpovídající doklad (jen u dokladových řad "
         "přijatých a vydaných faktur)"_s,
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F7), &TfmCPZ::OpenInvoice);
    pmEditor()->FunctionsMenu()->addSeparator()->setObjectName(u"N1"_s);
    bind(u"miZuctovatZalohysDPH"_s, u"Zúčto&vat zálohu s DPH"_s,
         u"Otevře dialog pro výběr záloh zaplacených po 1.5.2004, na které byl vystaven daňový doklad, k jejich "
         "zúčtování (funkce je aktivní pouze u typu dokladu F faktura, není aktivní u dobropisů, proforma a "
         "zálohových faktur)"_s,
         {}, &TfmCPZ::SettleAdvanceWithVat);
    bind(u"miZuctovatZalohyBezDPH"_s, u"Z&účtovat zálohu bez DPH"_s,
         u"Otevře dialog pro výběr záloh zaplacených do 1.5.2004 k jejich zúčtování (funkce je aktivní pouze u "
         "typu dokladu F faktura, není aktivní u dobropisů, proforma a zálohových faktur)"_s,
         {}, &TfmCPZ::SettleAdvanceWithoutVat);
    bind(u"miZuctovatRozdilyPlateb"_s, u"Zúčtovat roz&díly plateb a kurzové rozdíly"_s,
         u"Provede zúčtování kurzových rozdílů a haléřového vyrovnání u všech pohledávek a závazků, které mají "
         "nedoplatek, resp. přeplatek menší než určená hodnota"_s,
         {}, &TfmCPZ::SettlePaymentDifferences);
    bind(u"miZuctKurzVyrovnani"_s, u"Zúčtovat &kurzové rozdíly k rozvahovému dni"_s, {}, {},
         &TfmCPZ::SettleExchangeDifferences);
    bind(u"miVzajemnyZapocet"_s, u"Zúčtovat vzájemný zápočet"_s, {}, {}, &TfmCPZ::SettleMutualOffset);
    bind(u"miPrenestDoPrevPrik"_s, u"Vytvoři&t příkaz k úhradě"_s, {}, {}, &TfmCPZ::CreatePaymentOrder);
    pmEditor()->FunctionsMenu()->addSeparator()->setObjectName(u"N2"_s);
    connect(AddCommand(u"miZauctovani"_s, u"&Zaúčtovat"_s, u"Zaúčtovat záznam do deníku nebo aktualizovat zaúčtování"_s,
                       {}),
            &QAction::triggered, this, [this] { SetPostingMode(u"A"_s); });
    bind(u"miOpenDenik"_s, u"O&tevřít zaúčtování"_s, u"Otevřít deník se záznamem zaúčtování"_s,
         QKeySequence(Qt::CTRL | Qt::Key_F7), &TfmCPZ::OpenPosting);
    connect(AddCommand(u"miOductovat"_s, u"Z&rušit zaúčtování"_s, u"Zrušit zaúčtování"_s, {}), &QAction::triggered,
            this, [this] { SetPostingMode(u"N"_s); });
    // Ctrl+F8 is no item of the menu: the shortcut alone runs it.
    auto* markInvoices = new QAction(u"&Přenést označení záznamů do fakturace"_s, this);
    markInvoices->setObjectName(u"miPrenestOznaceniDoFak"_s);
    markInvoices->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F8));
    markInvoices->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // A shortcut limited to a widget and its children works only once the action belongs to that
    // widget, so without this line the key would do nothing.
    addAction(markInvoices);
    // This action does not go through AddCommand, so it is entered by hand for Command to find it
    // by name.
    m_commands[markInvoices->objectName()] = markInvoices;
    connect(markInvoices, &QAction::triggered, this, &TfmCPZ::MarkIssuedInvoices);
    // What is enabled depends on the current record and is worked out afresh as the menu opens,
    // not at each move in the list. A shortcut can start a command between two openings, and so
    // handlers such as OpenInvoice and OpenPosting test the record again themselves.
    connect(pmEditor()->FunctionsMenu(), &QMenu::aboutToShow, this, &TfmCPZ::UpdateCommands);
    connect(twNavig(), &QTreeWidget::currentItemChanged, this, &TfmCPZ::NavigatorChanged);
}

TfmCPZ::~TfmCPZ() = default;

// Keeps the action under its name in m_commands; the name is the only link between the menu built
// here and the states set in UpdateCommands.
QAction* TfmCPZ::AddCommand(const QString& name, const QString& caption, const QString& hint, const QKeySequence& key)
{
    QAction* action = NewFunctionCommand(this, pmEditor()->FunctionsMenu(), name, caption, hint, key);
    m_commands[name] = action;
    return action;
}

// An unknown name gives null. UpdateCommands uses the result without a check, so a command renamed
// in the constructor has to be renamed there too.
QAction* TfmCPZ::Command(const QString& name) const
{
    const auto it = m_commands.find(name);
    return it == m_commands.end() ? nullptr : it->second;
}

void TfmCPZ::InitAccessEntity() { m_accessEntity = data::FindAccessEntity(DocumentAgenda("TfmCPZ").Entity); }

void TfmCPZ::CloseIfNoAccess()
{
    // The posting tab depends on a right of the current user, so it is decided again whenever the
    // access is checked.
    TfmAbsDbNvg::CloseIfNoAccess();
    UpdatePostingTab();
}

// Binds the window to dmC, which must exist, and to the ledger module, which may be absent. The
// order matters: the posting panel and the tabs are made before the base method runs and before
// FirmaChanged decides what to show, and the columns are arranged last, once the grid has its data
// source.
void TfmCPZ::FormCreate()
{
    TdmC& dm = *dmC;
    AddDataSource(&dm.dsPZ);
    FDBGrid1()->SetDataSource(&dm.dsPZ);
    fiMaster().SetDataSource(&dm.dsPZ);
    NavigatorTable().SetDatabase(ledger::dmL ? ledger::dmL->taDoklRady.Database() : nullptr);
    NavigatorTable().SetTableName(u"LDOKLADY.DB"_s);
    if (ledger::dmL && ledger::dmL->IsFirmaOpen())
        ledger::FillNavigatorWithDoklRady(this, {u"PZ"_s, u"PF"_s, u"VF"_s});
    m_paZauctovani = new QWidget(paGrid());
    m_paZauctovani->setObjectName(u"paZauctovani"_s);
    new QVBoxLayout(m_paZauctovani);
    // The posting panel shares the layout of the grid, and TabSet1Change shows one of the two at a
    // time; that is why it starts hidden.
    static_cast<QVBoxLayout*>(paGrid()->layout())->insertWidget(1, m_paZauctovani, 1);
    m_paZauctovani->hide();
    // The page exists only if a company with double-entry books is open at this moment. Otherwise
    // m_postingPage stays null, which each of its users has to test.
    if (ledger::dmL && ledger::dmL->IsFirmaOpen() && ledger::dmL->IsDoubleEntry()) {
        ledger::TZauctovaniFields fields;
        fields.DoklRada = u"DoklSRada"_s;
        fields.DoklCislo = u"DoklSCislo"_s;
        m_postingPage = ledger::CreateZauctovaniPage(this, nullptr, m_paZauctovani, fields, u"PZ"_s, &dm.dsPZ);
    }
    // The positions are fixed: TabSet1Change, GetTabImageIndex and UpdatePostingTab take 0 for the
    // list and 1 for the posting.
    TabSet1()->addTab(u"&Seznam"_s);
    TabSet1()->addTab(u"&Zaúčtování"_s);
    // What is settled counts the advances and the earlier payments where
    // the data module reckons that sum.
    if (dm.taPZ.FindField(u"CaVyrovnanoVlastni"_s))
        Editor(u"UhrazVlastni"_s)->SetDataField(u"CaVyrovnanoVlastni"_s);
    TfmAbsDbNvg::FormCreate();
    const auto fill = [this](QObject*, TDataSet*, TField* field) { FillDefault(field); };
    FDBGrid1()->OnDefaultDBValue = fill;
    // The handler is given to the editors that exist now; an editor added after this loop would
    // have no default value.
    for (TFDBEdit* e : findChildren<TFDBEdit*>())
        e->OnDefaultDBValue = fill;
    FDBGrid1()->OnCalcCellColor = [this](TFDBGrid* grid, int, int row, bool& highlighted, bool, QColor& background) {
        // The highlighted row keeps its own colour. For the others silver wins over light grey,
        // although RowColours sets no more than one of them.
        if (highlighted)
            return;
        bool silver = false, grey = false, strike = false;
        RowColoursOfRow(grid, row, silver, grey, strike);
        if (silver)
            background = QColor(0xC0, 0xC0, 0xC0);
        else if (grey)
            background = QColor(0xF0, 0xF0, 0xF0);
    };
    // A cancelled record's text is struck out.
    FDBGrid1()->OnCalcCellFont = [this](TFDBGrid* grid, int, int row, QFont& font) {
        bool silver = false, grey = false, strike = false;
        RowColoursOfRow(grid, row, silver, grey, strike);
        font.setStrikeOut(strike);
    };
    // NavigatorChanged ignores selections made while the form is loading, so the node that is
    // current now is applied to dsPZ here.
    if (ledger::dmL && ledger::dmL->IsFirmaOpen())
        ledger::NavigatorDoklRadyChange(this, twNavig()->currentItem(), &dm.dsPZ, u"Rada"_s);
    // FirmaChanged sets the panel height itself, so the stored height has to be applied after it.
    // ReadSettings leaves -1 when none is stored, and the exchange below uses a stored height up,
    // so that it is applied once.
    FirmaChanged();
    // The detail's height the user left, over the one the layout designs.
    if (const int height = std::exchange(m_storedBoxHeight, -1); height > 0)
        SetTopPanelHeight(height);
    // The list's columns in their order; the rest hidden.
    const QStringList columns{u"DokladS"_s,       u"KdyVystaveno"_s, u"Text"_s,        u"Firma"_s,
                              u"CelkemVlastni"_s, u"CaKUhrade"_s,    u"CaStavUhrad"_s, u"DatumSpl"_s,
                              u"VarSym"_s,        u"Mena"_s,         u"Celkem"_s};
    TFDBGrid* grid = FDBGrid1();
    for (int c = 0; c < grid->ColumnCount(); ++c)
        if (TField* f = grid->ColumnField(c))
            grid->setColumnHidden(c, !columns.contains(f->FieldName()));
    // The target position moves on only for a column that is found, so a column missing from the
    // grid leaves no gap in the order.
    int target = 0;
    for (const QString& name : columns)
        for (int c = 0; c < grid->ColumnCount(); ++c)
            if (TField* f = grid->ColumnField(c); f && f->FieldName() == name) {
                // moveSection counts by the position on the screen, while c is the column's index
                // in the model. Each move shifts others: if "Text" has index 0 and "DokladS" index
                // 1, moving "DokladS" to the front puts "Text" at position 1, and visualIndex(0)
                // then gives that 1.
                grid->horizontalHeader()->moveSection(grid->horizontalHeader()->visualIndex(c), target++);
                break;
            }
}

void TfmCPZ::FormDestroy()
{
    TfmAbsDbNvg::FormDestroy();
    // taPZ belongs to the data module, not to the window, so the link would otherwise stay on the
    // table after the window is closed. The module itself may already be gone.
    if (dmC)
        dmC->taPZ.SetMasterSource(nullptr);
}

// Works out the colours for any row of the grid by lending RowColours the right record. The
// current row is read as it stands, with edits not yet posted. Another row is peeked from the
// table and made the record for the length of the call, without moving the position. That is done
// in the browse state only, so during an edit or insert the other rows come back without colours.
void TfmCPZ::RowColoursOfRow(TFDBGrid* grid, int row, bool& silver, bool& lightGrey, bool& strikeOut)
{
    silver = lightGrey = strikeOut = false;
    TFTable& t = dmC->taPZ;
    if (!grid->DataSetModel() || row == grid->DataSetModel()->CurrentRow()) {
        RowColours(silver, lightGrey, strikeOut);
    } else if (t.State() == dataset::TDataSetState::dsBrowse) {
        dataset::GuardedCall([&] {
            std::vector<dataset::TRecordBuffer> rec;
            t.PeekRecords(row, 1, rec);
            if (!rec.empty())
                t.WithRecord(rec.front(), [&] { RowColours(silver, lightGrey, strikeOut); });
        });
    }
}

// Judges the record that taPZ shows at the moment; RowColoursOfRow chooses which one that is.
// Silver means settled or cancelled, light grey an unsettled record that comes from the invoice
// agendas PF or VF. A cancelled record is struck out as well, whatever its colour.
void TfmCPZ::RowColours(bool& silver, bool& lightGrey, bool& strikeOut)
{
    silver = lightGrey = strikeOut = false;
    TFTable& t = dmC->taPZ;
    if (!t.Active() || t.IsEmpty())
        return;
    const bool inserting = t.State() == dataset::TDataSetState::dsInsert;
    const bool filled = !t.FieldByName(u"DokladS"_s)->AsString().isEmpty();
    strikeOut = t.FieldByName(u"Stornovano"_s)->AsBoolean();
    // What is left to pay takes in the advances and the earlier payments: 1000 in total with 600
    // paid, 300 in advances and 100 paid earlier leaves 0, and the row is silver.
    const double rest = t.FieldByName(u"Celkem"_s)->AsFloat() - t.FieldByName(u"Uhrazeno"_s)->AsFloat() -
                        t.FieldByName(u"Zalohy"_s)->AsFloat() - t.FieldByName(u"UhrazenoDrive"_s)->AsFloat();
    // The rest is rounded first because subtracting doubles can leave a trace: 0.3 - 0.1 - 0.2 is
    // not exactly 0. A new record has no amounts yet and its rest is 0 too, so records being
    // inserted or without a number are kept from looking settled here.
    if (!inserting && filled && RoundEx(-2, rest) == 0.0)
        silver = true;
    else if (strikeOut || t.FieldByName(u"UhrazenoVse"_s)->AsBoolean())
        silver = true;
    else if (!inserting && filled)
        lightGrey =
            t.FieldByName(u"Agenda"_s)->AsString() == u"PF"_s || t.FieldByName(u"Agenda"_s)->AsString() == u"VF"_s;
}

// Fits the window to the open company: title, posting tab, the detail in use, the fields of
// double-entry books and the series in the navigator. Without an open company it leaves everything
// as it was. FormCreate ends its set-up with it, and it can be run again because each state is set
// both ways, not just switched on.
void TfmCPZ::FirmaChanged()
{
    if (!ledger::dmL || !ledger::dmL->IsFirmaOpen())
        return;
    AdaptToFirma();
    setWindowTitle(ledger::dmL->PZCaption());
    UpdatePostingTab();
    const bool household = ledger::dmL->IsHousehold();
    const bool doubleEntry = ledger::dmL->IsDoubleEntry();
    m_scrollBox1->setVisible(!household);
    m_scrollBoxDU->setVisible(household);
    m_paPU->setVisible(doubleEntry);
    // The direction is chosen only in double-entry books; the pairing mark
    // is theirs alone.
    ledger::SetEditEditable(Editor(u"SmerPlatby"_s), doubleEntry);
    // The household detail shows the direction but does not let it be changed, whatever the books
    // are.
    ledger::SetEditEditable(Editor(u"SmerPlatby"_s, true), false);
    TFDBEdit* parZnak = Editor(u"ParZnak"_s);
    parZnak->setVisible(doubleEntry);
    // Edit gives its labels no object name, so the one belonging to this editor is recognised by
    // its buddy. It has to be hidden with the editor, or a caption without a field would remain.
    for (QLabel* label : parZnak->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (label->buddy() == parZnak)
            label->setVisible(doubleEntry);
    // The household detail has fewer rows and needs less height. This replaces a height set by the
    // user; only FormCreate puts the stored one back afterwards.
    SetTopPanelHeight(household ? 129 : 281);
    ledger::FillNavigatorWithDoklRady(this, {u"PZ"_s, u"PF"_s, u"VF"_s});
    UpdateCommands();
}

void TfmCPZ::AdaptToFirma()
{
    if (!ledger::dmL || !ledger::dmL->IsFirmaOpen())
        return;
    // One setting of the company governs the currency part of both details, so both are switched
    // here, even though only one of them is visible.
    const bool foreign = ledger::dmL->FirmaBool(u"PouzitCiziMeny"_s);
    AdaptVatCurrencyPages(m_vatPages, foreign);
    m_paMena2->setVisible(foreign);
    // Centres, activities and jobs only where the company keeps them.
    TfmCDocWindow::AdaptSplitEdits(findChildren<TFDBEdit*>());
}

void TfmCPZ::MapLookupFields(const QString& formClass, TField* field, QString& registerFields, QString& callerFields)
{
    // The company's own account gives its bank code and specific symbol too.
    if (field && dmC && field->DataSet() == &dmC->taPZ && field->FieldName() == u"BaUcet"_s &&
        formClass.compare(u"TfmLFirmaUct"_s, Qt::CaseInsensitive) == 0) {
        // Only for this pair of field and register are the lists filled in; in other cases they
        // stay as the caller passed them.
        registerFields = u"BaUcet;KodBanky;SpecSym"_s;
        callerFields = u"BaUcet;KodBanky;SpecSym"_s;
    }
}

bool TfmCPZ::PostingTabShown() const { return TabSet1()->isVisible(); }

// Shows the tabs only for an open company with double-entry books and a current user who has the
// right asked for below.
void TfmCPZ::UpdatePostingTab()
{
    bool allow = false;
    if (ledger::dmL && ledger::dmL->IsFirmaOpen() && ledger::dmL->IsDoubleEntry() && data::CurrentUser)
        allow = data::CurrentUser->HasRight(data::EntityPohledavkyZavazky, 260);
    bool change = true;
    // The list is brought back before the tabs may be hidden. Otherwise the posting page could
    // stay on the screen with no tab left to leave it by.
    if (TabSet1()->currentIndex() != 0)
        TabSet1Change(0, change);
    TabSet1()->setCurrentIndex(0);
    TabSet1()->setVisible(allow);
}

// Swaps the grid and the posting panel, which share one place. The posting page is reloaded each
// time it is shown, because RefreshPostingState leaves it alone while it is hidden.
void TfmCPZ::TabSet1Change(int newTab, bool& allowChange)
{
    if (IsLoadingOrDestroying())
        return;
    const bool posting = newTab == 1;
    FDBGrid1()->setVisible(!posting);
    m_paZauctovani->setVisible(posting);
    if (posting && m_postingPage)
        m_postingPage->RefreshData();
    TfmAbsDbNvg::TabSet1Change(newTab, allowChange);
}

// Gives a picture to the posting tab alone, chosen by Uctovano of the current record: "A" gives
// 15, "R" gives 11 and anything else 12. The list tab gets -1, and so does the posting tab when
// there is no record to judge.
int TfmCPZ::GetTabImageIndex(int index)
{
    if (index != 1 || !dmC || !dmC->taPZ.Active() || dmC->taPZ.IsEmpty())
        return -1;
    const QString uctovano = dmC->taPZ.FieldByName(u"Uctovano"_s)->AsString();
    return uctovano == u"A"_s ? 15 : uctovano == u"R"_s ? 11 : 12;
}

void TfmCPZ::RefreshPostingState()
{
    // A hidden page needs no reload, since TabSet1Change does it when the page is shown.
    if (m_postingPage && m_paZauctovani->isVisible())
        m_postingPage->RefreshData();
    // Repaints the tabs, so that the picture from GetTabImageIndex follows the new state of the
    // record.
    TabSet1()->update();
}

// The navigator buttons act on whichever of the two is on the screen. The result is null when the
// grid is hidden and no posting page was made.
QWidget* TfmCPZ::GetNavigatorTarget()
{
    if (FDBGrid1()->isVisible())
        return FDBGrid1();
    return m_postingPage ? static_cast<QWidget*>(m_postingPage.data()) : nullptr;
}

// The tables are compared by address: only a change in the ledger's own table of series rebuilds
// the navigator.
void TfmCPZ::RefreshNavigatorFor(TFTable* table)
{
    if (table && ledger::dmL && table == &ledger::dmL->taDoklRady)
        ledger::FillNavigatorWithDoklRady(this, {u"PZ"_s, u"PF"_s, u"VF"_s});
}

void TfmCPZ::NavigatorAction() { ledger::ShowLDoklRadyForm(); }

void TfmCPZ::NavigatorChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    if (NavigatorUpdating || IsLoadingOrDestroying() || !dmC)
        return;
    // The change of series can be refused, and the tree has by then already moved to the new node.
    // The old node is selected again so that the tree and the records agree.
    if (!ledger::NavigatorDoklRadyChange(this, current, &dmC->dsPZ, u"Rada"_s)) {
        // Selecting the old node raises the same signal again. The flag makes that second call
        // return at once; without it the old series would be applied anew.
        NavigatorUpdating = true;
        twNavig()->setCurrentItem(previous);
        NavigatorUpdating = false;
    }
    InvalidateStatusBar();
}

void TfmCPZ::DataChange(dataset::TDataSource* source, dataset::TField* field)
{
    TfmAbsDbNvg::DataChange(source, field);
    // The last issue date entered is remembered as a base for the next record's proposal in
    // DefaultValue, and WriteSettings keeps it for the next start. Clearing the field does not
    // wipe it.
    if (field && field->FieldName() == u"KdyVystaveno"_s && !field->IsNull())
        m_rememberedIssueDate = field->AsDate();
}

// The issue date is proposed from the date last used; other fields take their default from the
// data module. Without the module the result is an invalid QVariant, which FillDefault reads as no
// default.
QVariant TfmCPZ::DefaultValue(TField* field)
{
    if (!dmC)
        return QVariant();
    if (field->DataSet() == &dmC->taPZ && field->FieldName() == u"KdyVystaveno"_s)
        return dmC->ProposedDocumentDate(TdmC::TDatedAgenda::PZ, m_rememberedIssueDate);
    return dmC->GetPZDefaultValue(field);
}

// Serves the grid and the editors alike. A field that cannot be modified or has no default is left
// as it is, and the record is then not put into editing for nothing.
void TfmCPZ::FillDefault(TField* field)
{
    if (!field || !field->CanModify())
        return;
    const QVariant value = DefaultValue(field);
    if (!value.isValid())
        return;
    TDataSet* ds = field->DataSet();
    // A value can be set only in a record being edited. A record already being inserted or edited
    // must not be switched again.
    if (ds->State() == dataset::TDataSetState::dsBrowse)
        ds->Edit();
    field->SetValue(value);
}

void TfmCPZ::DataStateChanged(dataset::TDataSource* source)
{
    TfmAbsDbNvg::DataStateChanged(source);
    // Each return to browsing, after a post as well as after a cancel, may mean another posting
    // state, so the page and the tab's picture are brought up to date.
    if (dmC && dmC->taPZ.State() == dataset::TDataSetState::dsBrowse)
        RefreshPostingState();
}

// Counts the nodes in the iterator's order, parent before children: the root is 0, its first child
// 1. Without a current node the result is -1, which WriteSettings does not store.
int TfmCPZ::SelectedNodeIndex() const
{
    int index = 0;
    for (QTreeWidgetItemIterator it(twNavig()); *it; ++it, ++index)
        if (*it == twNavig()->currentItem())
            return index;
    return -1;
}

// The counterpart of SelectedNodeIndex, counting in the same order. The series may have changed
// since the index was stored, so it is clamped: with 4 nodes an index of 9 selects the last one,
// 3, and a negative one selects the root. An empty tree is left alone.
void TfmCPZ::SelectNodeIndex(int index)
{
    QList<QTreeWidgetItem*> nodes;
    for (QTreeWidgetItemIterator it(twNavig()); *it; ++it)
        nodes << *it;
    if (!nodes.isEmpty())
        twNavig()->setCurrentItem(nodes.at(std::clamp(index, 0, static_cast<int>(nodes.size()) - 1)));
}

void TfmCPZ::ReadSettings(TExIniFile& ini)
{
    TfmAbsDbNvg::ReadSettings(ini);
    m_rememberedIssueDate = ini.ReadDate(GetIniSection(), u"Datum"_s, QDate::currentDate());
    // Without a stored choice the second node in the tree's order is selected, or the only one if
    // there is just one.
    SelectNodeIndex(ini.ReadInteger(GetIniSection(), u"SelectedRada"_s, 1));
    SetNavigatorWidth(ini.ReadInteger(GetIniSection(), u"SplitbarPos"_s, NavigatorWidth()));
    // The height is only put aside here, because FirmaChanged would overwrite it; FormCreate
    // applies it afterwards.
    m_storedBoxHeight = ini.ReadInteger(GetIniSection(), u"DefBoxHeight"_s, -1);
}

void TfmCPZ::WriteSettings(TExIniFile& ini)
{
    TfmAbsDbNvg::WriteSettings(ini);
    ini.WriteDate(GetIniSection(), u"Datum"_s, m_rememberedIssueDate);
    // With nothing selected the index stored earlier stays in the settings.
    if (const int index = SelectedNodeIndex(); index >= 0)
        ini.WriteInteger(GetIniSection(), u"SelectedRada"_s, index);
    ini.WriteInteger(GetIniSection(), u"SplitbarPos"_s, NavigatorWidth());
    ini.WriteInteger(GetIniSection(), u"DefBoxHeight"_s, paTop()->height());
}

// The kind of books decides which commands are visible, the current record which of them are
// enabled. Without a record the three texts below are empty and match none of the codes, so the
// commands that need a certain agenda, type or posting state are disabled.
void TfmCPZ::UpdateCommands()
{
    if (!ledger::dmL || !ledger::dmL->IsFirmaOpen() || !dmC)
        return;
    const bool doubleEntry = ledger::dmL->IsDoubleEntry();
    const bool household = ledger::dmL->IsHousehold();
    TFTable& t = dmC->taPZ;
    const bool has = t.Active() && !t.IsEmpty();
    const QString agenda = has ? t.FieldByName(u"Agenda"_s)->AsString() : QString();
    const QString typ = has ? t.FieldByName(u"TypDokladu"_s)->AsString() : QString();
    const QString uctovano = has ? t.FieldByName(u"Uctovano"_s)->AsString() : QString();
    Command(u"miSouvisejiciPZ"_s)->setVisible(!household);
    Command(u"miPrvotniDokladFaktura"_s)->setVisible(!household);
    Command(u"miPrvotniDokladFaktura"_s)->setEnabled(agenda == u"PF"_s || agenda == u"VF"_s);
    Command(u"miOpakovaneZaznamy"_s)->setEnabled(agenda != u"PF"_s && agenda != u"VF"_s);
    for (const char* name : {"miZuctovatZalohysDPH", "miZuctovatZalohyBezDPH", "miZuctovatRozdilyPlateb",
                             "miZuctKurzVyrovnani", "miVzajemnyZapocet", "miZauctovani", "miOpenDenik", "miOductovat"})
        Command(QString::fromLatin1(name))->setVisible(doubleEntry);
    // Separators are not kept in m_commands, so they are found among the menu's actions by name.
    // They are hidden with the commands they set off.
    for (const char* name : {"N1", "N2"})
        for (QAction* a : pmEditor()->FunctionsMenu()->actions())
            if (a->objectName() == QLatin1String(name))
                a->setVisible(doubleEntry);
    Command(u"miZuctovatZalohysDPH"_s)->setEnabled(typ == u"F"_s);
    Command(u"miZuctovatZalohyBezDPH"_s)->setEnabled(typ == u"F"_s);
    const bool posted = uctovano == u"A"_s || uctovano == u"R"_s;
    Command(u"miOpenDenik"_s)->setEnabled(posted);
    Command(u"miOductovat"_s)->setEnabled(posted);
}

// --- the lists ---------------------------------------------------------------------------------

TSettlementQuery TfmCPZ::PaymentsQuery() const
{
    // Collects the payments of the current record from the bank, the cash desk, the internal
    // documents and the journal. The callers rely on the column order: ShowPayments takes the
    // document number from column 2 and the item's key from column 3. requireTable turns the table
    // names into those of the database, and these are quoted because they go straight into the SQL
    // text.
    db::Database& database = *dmC->taPZ.Database();
    const auto name = [&](const QString& t) { return db::quoteIdentifier(database.requireTable(t)); };
    TSettlementQuery q;
    // UNION ALL keeps two payments equal in date, amount and document apart; a plain UNION would
    // show them as one. Cash and internal documents are read twice, once by header and once by
    // item, since either can name the paid record; a header has no item key and gives 0. ORDER BY
    // 1 sorts the whole union by date. The names are filled in by one call of arg, which allows %3
    // and %5 to be used twice.
    q.SqlText =
        u"SELECT i.\"KdyUcPripad\", i.\"Castka\", h.\"Doklad\", i.\"Klic\" FROM %1 i JOIN %2 h ON h.\"DoklRada\" = "
        "i.\"DoklRada\" AND h.\"DoklCislo\" = i.\"DoklCislo\" WHERE i.\"DokladS\" = :DokladS\r\nUNION ALL\r\n"
        "SELECT \"KdyUcPripad\", \"Castka\", \"Doklad\", 0 FROM %3 WHERE \"DokladS\" = :DokladS\r\nUNION ALL\r\n"
        "SELECT i.\"KdyUcPripad\", i.\"Castka\", h.\"Doklad\", i.\"Klic\" FROM %4 i JOIN %3 h ON h.\"DoklRada\" = "
        "i.\"DoklRada\" AND h.\"DoklCislo\" = i.\"DoklCislo\" WHERE i.\"DokladS\" = :DokladS\r\nUNION ALL\r\n"
        "SELECT \"KdyUcPripad\", \"Castka\", \"Doklad\", 0 FROM %5 WHERE \"DokladS\" = :DokladS\r\nUNION ALL\r\n"
        "SELECT i.\"KdyUcPripad\", i.\"Castka\", h.\"Doklad\", i.\"Klic\" FROM %6 i JOIN %5 h ON h.\"DoklRada\" = "
        "i.\"DoklRada\" AND h.\"DoklCislo\" = i.\"DoklCislo\" WHERE i.\"DokladS\" = :DokladS\r\nUNION ALL\r\n"
        "SELECT \"KdyUcPripad\", \"Celkem\", \"Doklad\", \"Klic\" FROM %7 WHERE \"DokladS\" = :DokladS AND "
        "\"Uhrada\" = :Uhrada\r\nORDER BY 1"_s.arg(name(u"CBANKAP.DB"_s), name(u"CBANKA.DB"_s), name(u"CPOKL.DB"_s),
                                                   name(u"CPOKLSD.DB"_s), name(u"CINTDOKL.DB"_s),
                                                   name(u"CINTDOKLSD.DB"_s), name(u"CDENIK.DB"_s));
    q.Params = {{u"DokladS"_s, dmC->taPZ.FieldByName(u"DokladS"_s)->AsString()}, {u"Uhrada"_s, true}};
    return q;
}

// Finds the other records tied to the current one in three ways. If B is current and names A as
// its related document, the list holds A itself, each record that names B, and each other record
// that names A. The third way applies only when the current record names a related document, or
// else all records without one would count as related. B itself is left out.
TSettlementQuery TfmCPZ::RelatedQuery() const
{
    db::Database& database = *dmC->taPZ.Database();
    TSettlementQuery q;
    q.SqlText =
        u"SELECT \"DokladS\", \"KdyVystaveno\", \"CelkemVlastni\", \"Text\" FROM %1 WHERE \"DokladS\" <> "
        ":DokladS AND (\"DokladS\" = :Souvisejici OR \"SouvisejiciDoklad\" = :DokladS OR (:Souvisejici <> '' "
        "AND \"SouvisejiciDoklad\" = :Souvisejici)) ORDER BY \"KdyVystaveno\""_s.arg(
            db::quoteIdentifier(database.requireTable(u"CPZ.DB"_s)));
    q.Params = {{u"DokladS"_s, dmC->taPZ.FieldByName(u"DokladS"_s)->AsString()},
                {u"Souvisejici"_s, dmC->taPZ.FieldByName(u"SouvisejiciDoklad"_s)->AsString()}};
    return q;
}

void TfmCPZ::ShowPayments()
{
    if (!dmC || !dmC->taPZ.Active() || dmC->taPZ.IsEmpty())
        return;
    const TSettlementQuery query = PaymentsQuery();
    shell::TRecordListQuery q{dmC->taPZ.Database(), query.SqlText, query.Params};
    QVariantList row;
    if (!shell::SelectFromRecordList(u"Úhrady"_s, q, {&dmC->taBankaP, &dmC->taPokladna, &dmC->taDenik}, true, row))
        return;
    QString rada, cislo;
    // The row carries the full number, while OpenJournalSource also wants its series and number;
    // the series then tells which agenda the payment comes from.
    ledger::dmL->SplitDocumentNumber(row.value(2).toString(), rada, cislo);
    const QString agenda = ledger::dmL->LookupDoklRadyAgenda(rada);
    // Payments from the cash desk, the bank and the internal documents have a window to open here;
    // a row of another agenda is shown in the list only.
    if (agenda != u"P"_s && agenda != u"B"_s && agenda != u"ID"_s)
        return;
    QString agendaName;
    OpenJournalSource(agenda, row.value(2).toString(), rada, cislo, row.value(3).toInt(), agendaName);
}

void TfmCPZ::ShowRelatedRecords()
{
    if (!dmC || !dmC->taPZ.Active() || dmC->taPZ.IsEmpty())
        return;
    const TSettlementQuery query = RelatedQuery();
    shell::TRecordListQuery q{dmC->taPZ.Database(), query.SqlText, query.Params};
    QVariantList row;
    if (!shell::SelectFromRecordList(u"Související pohledávky a závazky"_s, q, {&dmC->taPZ}, true, row))
        return;
    // A series chosen in the navigator can keep the record out of the table. The root node is then
    // selected, which runs NavigatorChanged, and the search is repeated.
    if (!dmC->taPZ.Locate(u"DokladS"_s, row.value(0))) {
        if (QTreeWidgetItem* root = twNavig()->topLevelItem(0))
            twNavig()->setCurrentItem(root);
        dmC->taPZ.Locate(u"DokladS"_s, row.value(0));
    }
}

void TfmCPZ::OpenInvoice()
{
    if (!dmC || !dmC->taPZ.Active() || dmC->taPZ.IsEmpty())
        return;
    const QString agenda = dmC->taPZ.FieldByName(u"Agenda"_s)->AsString();
    // The shortcut can run this for any record, also when the menu item is not enabled, so the
    // agenda is tested here too.
    if (agenda != u"PF"_s && agenda != u"VF"_s)
        return;
    const QString className = agenda == u"PF"_s ? u"TfmSPrijateDokl"_s : u"TfmSVydaneDokl"_s;
    // The invoice windows belong to modules the program may not have, so the user is told instead
    // of the command ending without a sign.
    if (!shell::FindModuleFormByClassName(className, true)) {
        MsgBoxInfo(windowTitle(), u"Agenda %1 není v programu k dispozici."_s.arg(
                                      agenda == u"PF"_s ? u"přijatých faktur"_s : u"vydaných faktur"_s));
        return;
    }
    QString agendaName;
    const QString dokladS = dmC->taPZ.FieldByName(u"DokladS"_s)->AsString();
    OpenJournalSource(agenda, dokladS, dmC->taPZ.FieldByName(u"DoklSRada"_s)->AsString(),
                      dmC->taPZ.FieldByName(u"DoklSCislo"_s)->AsString(), 0, agendaName);
}

// --- settlements ---------------------------------------------------------------------------------

TMarkedRows& TfmCPZ::Marks() { return dmC->taPZ.MarkedRows(); }

// Returns the series and number of each marked record, or an empty list without marks. The keys
// are copies, so they hold good however the table moves while a settlement works.
std::vector<TPZKey> TfmCPZ::MarkedKeys()
{
    std::vector<TPZKey> keys;
    TFTable& t = dmC->taPZ;
    TMarkedRows& marks = Marks();
    if (marks.Count() == 0)
        return keys;
    // Walking the marks moves the table itself, as the field values read in the loop show. The
    // bookmark brings the user back to the record they were on.
    const dataset::TBookmark position = t.GetBookmark();
    for (bool on = marks.First(); on; on = marks.Next())
        keys.push_back({t.FieldByName(u"DoklSRada"_s)->AsString(), t.FieldByName(u"DoklSCislo"_s)->AsString()});
    t.GotoBookmark(position);
    return keys;
}

// Without a record the key is empty.
TPZKey TfmCPZ::CurrentKey() const
{
    TFTable& t = dmC->taPZ;
    if (!t.Active() || t.IsEmpty())
        return {};
    return {t.FieldByName(u"DoklSRada"_s)->AsString(), t.FieldByName(u"DoklSCislo"_s)->AsString()};
}

// The common frame of the settlement commands. The lambdas read CurrentKey and MarkedKeys only
// when called here, after the pending edits are posted, so they see the stored record. An
// exception is passed on once the window is back in order.
void TfmCPZ::RunSettlement(const std::function<void(TPZSettlements&)>& run)
{
    if (!dmC || !ledger::dmL || !ledger::dmL->IsFirmaOpen())
        return;
    // A settlement must not start over an unposted record. If the post fails, the user has already
    // had the message and nothing else happens.
    if (!data::PostWithErrorMessage(dmC->taPZ))
        return;
    TPZSettlements settlements(*dmC, *m_dialogs);
    TWaitCursorScope wait;
    try {
        run(settlements);
    } catch (...) {
        // A settlement may have put its own text in the title through
        // TSettlementDialogs::SetCaption, so the title is restored on failure as well as on
        // success.
        setWindowTitle(ledger::dmL->PZCaption());
        throw;
    }
    setWindowTitle(ledger::dmL->PZCaption());
}

void TfmCPZ::SettleAdvanceWithoutVat()
{
    RunSettlement([this](TPZSettlements& s) { s.SettleAdvanceWithoutVat(CurrentKey()); });
}

void TfmCPZ::SettleAdvanceWithVat()
{
    RunSettlement([this](TPZSettlements& s) { s.SettleAdvanceWithVat(CurrentKey()); });
}

void TfmCPZ::SettlePaymentDifferences()
{
    RunSettlement([](TPZSettlements& s) { s.SettlePaymentDifferences(); });
}

void TfmCPZ::SettleExchangeDifferences()
{
    RunSettlement([](TPZSettlements& s) { s.SettleExchangeDifferences(); });
}

void TfmCPZ::SettleMutualOffset()
{
    RunSettlement([this](TPZSettlements& s) { s.SettleMutualOffset(MarkedKeys()); });
}

void TfmCPZ::CreatePaymentOrder()
{
    RunSettlement([this](TPZSettlements& s) {
        // Both the marked records and the current one are handed over. An empty document number
        // means that no order was made, and the orders window is then not opened.
        const QString doklad = s.CreatePaymentOrder(MarkedKeys(), CurrentKey());
        if (doklad.isEmpty())
            return;
        ShowCPrevPrikForm();
        if (auto* orders = dynamic_cast<shell::TfmAbsDbNvg*>(OpenCFormByClassName(u"TfmCPrevPrik"_s, false))) {
            // As in ShowRelatedRecords, the root node is chosen first, so that a series selected
            // in that window does not hide the new order from Locate.
            if (QTreeWidgetItem* root = orders->twNavig()->topLevelItem(0))
                orders->twNavig()->setCurrentItem(root);
            ShowPaymentOrderList();
            dmC->taPrevPrik.Locate(u"Doklad"_s, doklad);
        }
    });
}

// Writes the mode, "A" for posting and "N" for its removal, into ZpusobUctovani and posts the
// record; no journal entry is touched in this method itself. When the post is refused, the display
// is not refreshed.
void TfmCPZ::SetPostingMode(const QString& mode)
{
    if (!dmC || !dmC->taPZ.Active() || dmC->taPZ.IsEmpty())
        return;
    TFTable& t = dmC->taPZ;
    t.Edit();
    t.FieldByName(u"ZpusobUctovani"_s)->SetValue(mode);
    if (!data::PostWithErrorMessage(t))
        return;
    RefreshPostingState();
}

void TfmCPZ::OpenPosting()
{
    if (!dmC || !dmC->taPZ.Active() || dmC->taPZ.IsEmpty())
        return;
    TFTable& t = dmC->taPZ;
    const QString uctovano = t.FieldByName(u"Uctovano"_s)->AsString();
    // The same two states that enable the command in UpdateCommands. The shortcut can get here
    // without the menu, hence the test and the message.
    if (uctovano != u"A"_s && uctovano != u"R"_s) {
        MsgBoxWarning(windowTitle(), u"Nelze otevřít zaúčtování. Doklad nebyl dosud zaúčtován."_s);
        return;
    }
    ShowDocumentInJournal(windowTitle(), t.FieldByName(u"DoklSRada"_s)->AsString(),
                          t.FieldByName(u"DoklSCislo"_s)->AsString(), 0);
}

// --- editing aids --------------------------------------------------------------------------------

namespace {

// The order of the controls is their priority. Callers name an editor of the VAT page and one of
// the currency page, and the one that can take the focus is used; null means that the focus should
// stay with its usual course.
QWidget* FirstFocusable(std::initializer_list<QWidget*> controls)
{
    for (QWidget* c : controls)
        if (CanTakeFocus(c))
            return c;
    return nullptr;
}

// Reads the current record without a check, so dmC must exist and taPZ must be open.
QString PZString(const QString& field) { return dmC->taPZ.FieldByName(field)->AsString(); }

// The issued-invoice headers of the invoicing module, when the program has it.
TFTable* IssuedInvoiceHeaders()
{
    // The table is found by its name among the loaded modules, so this code does not need the
    // invoicing module to be built in.
    for (data::TdmAbs* module : data::TdmAbs::Modules())
        for (dataset::TDataSet* ds : module->DataSets())
            if (ds->Name() == u"taVydaneFaktH"_s)
                return dynamic_cast<TFTable*>(ds);
    return nullptr;
}

}  // namespace

bool TfmCPZ::GetFunctionPanelPos(QPoint& pos) { return BevelCorner(this, findChild<QWidget*>(u"bevUctovani"_s), pos); }

// Any field leads to the document number, in the household or the company detail, whichever the
// open books use; without a field the first control in the tab order is taken.
QWidget* TfmCPZ::FindControlByTag(TField* field)
{
    if (!field)
        return GetFirstTabControl();
    const bool household = ledger::dmL && ledger::dmL->IsFirmaOpen() && ledger::dmL->IsHousehold();
    return Editor(u"DokladS"_s, household);
}

// Rebuilds the name given by Edit: the field "Text" gives "fedText", or "fedTextH" for the
// household. The result is null for a field that the detail does not have.
TFDBEdit* TfmCPZ::Editor(const QString& field, bool household) const
{
    return findChild<TFDBEdit*>(u"fed"_s + field + (household ? u"H"_s : QString()));
}

// Sets what Enter does in the editors of both details. A handler changes the next control only
// when it has a better one; otherwise it leaves next alone and the usual order holds.
// FocusAfterLookup makes similar jumps after a lookup, so the two should be changed together.
void TfmCPZ::SetEditingAids()
{
    for (const bool household : {false, true}) {
        // Texts: completion from the texts register, Enter adds the text there.
        TFDBEdit* text = Editor(u"Text"_s, household);
        // The editor is also the context of the connection, which therefore ends with it and
        // cannot call a deleted editor.
        connect(text, &QLineEdit::textEdited, text, [text] { ledger::AutoCompleteEditFromTexty(text); });
        text->OnKeyEnterPress = [text](QWidget*, QWidget*&) { ledger::AddEditTextToTexty(text); };
        // A kind filled: on to the text.
        Editor(u"Druh"_s, household)->OnKeyEnterPress = [text](QWidget*, QWidget*& next) {
            if (!PZString(u"Druh"_s).trimmed().isEmpty())
                next = text;
        };
    }
    // A partner found in the address book skips its address.
    Editor(u"Firma"_s)->OnKeyEnterPress = [this](QWidget*, QWidget*& next) {
        if (PartnerInAddressBook(PZString(u"Firma"_s)))
            if (QWidget* target = FirstFocusable({Editor(u"DatumDPH"_s), Editor(u"Kurz"_s)}))
                next = target;
    };
    Editor(u"Firma"_s, true)->OnKeyEnterPress = [this](QWidget*, QWidget*& next) {
        if (PartnerInAddressBook(PZString(u"Firma"_s)))
            next = Editor(u"CelkemVlastni"_s, true);
    };
    // No name and no second line: on past the address.
    Editor(u"FirmaJmeno"_s)->OnKeyEnterPress = [this](QWidget*, QWidget*& next) {
        // Both lines of the name must be empty. The street comes last in the list, as the place to
        // go when neither the VAT date nor the rate can take the focus.
        if (PZString(u"FirmaNazev"_s).isEmpty() && PZString(u"FirmaJmeno"_s).isEmpty())
            if (QWidget* target = FirstFocusable({Editor(u"DatumDPH"_s), Editor(u"Kurz"_s), Editor(u"FirmaUlice"_s)}))
                next = target;
    };
    // No VAT date: the VAT fields are skipped.
    Editor(u"DatumDPH"_s)->OnKeyEnterPress = [this](QWidget*, QWidget*& next) {
        if (dmC->taPZ.FieldByName(u"DatumDPH"_s)->IsNull())
            next = Editor(u"CelkemVlastni"_s);
    };
}

// Tells where to go once a lookup has filled the given editor: past the partner's address, or past
// the bank code and specific symbol that came with the account. Null means no special target, and
// FocusControlField then leaves it to the base class.
QWidget* TfmCPZ::FocusAfterLookup(QWidget* looked)
{
    if (!dmC || !looked || !dmC->taPZ.Active())
        return nullptr;
    if (looked == Editor(u"Firma"_s) && PartnerInAddressBook(PZString(u"Firma"_s)))
        return FirstFocusable({Editor(u"DatumDPH"_s), Editor(u"Kurz"_s)});
    if (looked == Editor(u"Firma"_s, true) && PartnerInAddressBook(PZString(u"Firma"_s)))
        return FirstFocusable({Editor(u"CelkemVlastni"_s, true)});
    if (looked == Editor(u"BaUcet"_s) && !PZString(u"BaUcet"_s).isEmpty())
        return FirstFocusable({Editor(u"KonSym"_s)});
    return nullptr;
}

void TfmCPZ::FocusControlField(QWidget* control, TField* field)
{
    // What counts is the editor that has the focus now, that is the one the lookup was opened
    // from, not the control passed in.
    if (QWidget* target = FocusAfterLookup(QApplication::focusWidget())) {
        target->setFocus();
        return;
    }
    TfmAbsDbNvg::FocusControlField(control, field);
}

// --- lookups, calculator, templates ----------------------------------------------------------------

TSettlementQuery TfmCPZ::PartnerAccountsQuery() const
{
    return TPZSettlements::PartnerAccountsQuery(*dmC->taPZ.Database(), PZString(u"Firma"_s));
}

// Lists the partner's other records. The current one is left out, so it cannot be chosen as its
// own related document.
TSettlementQuery TfmCPZ::PartnerRecordsQuery() const
{
    db::Database& database = *dmC->taPZ.Database();
    TSettlementQuery q;
    q.SqlText =
        u"SELECT \"DokladS\", \"KdyVystaveno\", \"Text\", \"CelkemVlastni\" FROM %1 WHERE \"Firma\" = :Firma "
        "AND \"DokladS\" <> :DokladS ORDER BY \"KdyVystaveno\""_s.arg(
            db::quoteIdentifier(database.requireTable(u"CPZ.DB"_s)));
    q.Params = {{u"Firma"_s, PZString(u"Firma"_s)}, {u"DokladS"_s, PZString(u"DokladS"_s)}};
    return q;
}

// Handles the two fields with a chooser of their own. True means that the lookup was dealt with,
// also when the user cancelled it; on false OpenFieldLookup goes on to the general registers.
bool TfmCPZ::LookupField(TField* field)
{
    if (!field || !dmC || field->DataSet() != &dmC->taPZ)
        return false;
    TFTable& t = dmC->taPZ;
    const QString name = field->FieldName();
    const auto choose = [&t](const QString& title, const TSettlementQuery& query, QVariantList& row) {
        shell::TRecordListQuery q{t.Database(), query.SqlText, query.Params};
        return shell::SelectFromRecordList(title, q, {&t}, false, row);
    };
    const auto focus = [this](const QString& editor) {
        if (QWidget* target = FirstFocusable({Editor(editor)}))
            target->setFocus();
    };
    if (name == u"BaUcet"_s) {
        // The partner's accounts for what the firm pays: a payable that is
        // no credit note, or a credit note of a receivable.
        const QString smer = PZString(u"SmerPlatby"_s);
        const bool creditNote = PZString(u"TypDokladu"_s) == u"D"_s;
        // An outgoing direction "V" with the type "F" offers the partner's accounts, and so does
        // "P" with the credit note type "D". "V" with "D" or "P" with "F" returns false, and the
        // general lookup follows, where MapLookupFields covers the firm's own accounts.
        if (!((smer == u"V"_s && !creditNote) || (smer == u"P"_s && creditNote)))
            return false;
        const QString firma = PZString(u"Firma"_s);
        QVariantList row;
        if (!choose(u"Vyberte účet firmy %1 %2"_s.arg(
                        firma, ledger::dmL ? ledger::dmL->LookupAdresyNazevInformativni(firma) : QString()),
                    PartnerAccountsQuery(), row))
            return true;
        // The record is put into editing only after a choice is made, so a cancelled chooser
        // leaves it untouched.
        if (t.State() == dataset::TDataSetState::dsBrowse)
            t.Edit();
        // The columns are taken by position, so PartnerAccountsQuery has to return the account,
        // the bank code and the specific symbol in this order.
        t.FieldByName(u"BaUcet"_s)->SetValue(row.value(0));
        t.FieldByName(u"KodBanky"_s)->SetValue(row.value(1));
        t.FieldByName(u"SpecSym"_s)->SetValue(row.value(2));
        focus(u"KonSym"_s);
        return true;
    }
    if (name == u"SouvisejiciDoklad"_s) {
        QVariantList row;
        if (!choose(u"Pohledávky a závazky k firmě %1"_s.arg(PZString(u"FirmaNazev"_s)), PartnerRecordsQuery(), row))
            return true;
        if (t.State() == dataset::TDataSetState::dsBrowse)
            t.Edit();
        t.FieldByName(u"SouvisejiciDoklad"_s)->SetValue(row.value(0));
        focus(u"KdyVystaveno"_s);
        return true;
    }
    return false;
}

bool TfmCPZ::GetLookupForField(TField* field, QString& formClass, QString& fields)
{
    // A register known to the base class comes first; only fields of taPZ it does not know are
    // tried further.
    if (TfmAbsDbNvg::GetLookupForField(field, formClass, fields))
        return true;
    return field && dmC && field->DataSet() == &dmC->taPZ && UndescribedFieldRegister(field, true, formClass, fields);
}

bool TfmCPZ::OpenFieldLookup()
{
    // The choosers of this window go first, since the base method would open a general register
    // for the same field.
    if (LookupField(GetFocusedField()))
        return true;
    return TfmAbsDbNvg::OpenFieldLookup();
}

bool TfmCPZ::EditFieldByCalculator(TField* field)
{
    if (!field || !dmC)
        return false;
    if (field->DataSet() == &dmC->taPZ) {
        // The calculator would write into the field past the locked editors, so the lock is tested
        // here, before either way of calculating is taken.
        if (!AreEditorsUnlocked()) {
            MsgBoxInfo(QString(), u"Údaj %1 nelze změnit"_s.arg(field->DisplayLabel()));
            return false;
        }
        if (IsVatCalculatorField(field))
            return EditVatFieldByCalculator(field);
    }
    return TfmAbsDbNvg::EditFieldByCalculator(field);
}

void TfmCPZ::ApplyTemplateText(const QString& text)
{
    // The fields named here belong to one document alone: its number, dates and symbols, and how
    // far it is paid, posted or cancelled. A template holds values to be used again, which these
    // are not.
    ApplyTemplateTextKeeping(text, {u"DokladS"_s, u"DoklSRada"_s, u"DoklSCislo"_s, u"KdyVystaveno"_s, u"KdyUcPripad"_s,
                                    u"DatumSpl"_s, u"VarSym"_s, u"ParZnak"_s, u"Uhrazeno"_s, u"UhrazVlastni"_s,
                                    u"UhrazenoDrive"_s, u"UhrazenoDriveVlastni"_s, u"UhrazenoVse"_s,
                                    u"DatumPoslUhrady"_s, u"DatumPrvniUhrady"_s, u"Uctovano"_s, u"Stornovano"_s});
}

// --- recurring copies ----------------------------------------------------------------------------------

void TfmCPZ::CreateRecurringCopies()
{
    // The progress step below lets events through, so the command could be started a second time
    // while copies are being made; the flag turns that call away.
    if (!dmC || !ledger::dmL || !ledger::dmL->IsFirmaOpen() || m_creatingCopies)
        return;
    TPZSettlements settlements(*dmC, *m_dialogs);
    // The source record is checked before the user is asked for dates, so that nobody fills in a
    // dialog for a record that cannot be copied.
    if (!settlements.CheckRecurringSource())
        return;
    QStringList texts;
    if (!ledger::AskRecurrenceDates(texts, dmC->taPZ.FieldByName(u"KdyVystaveno"_s)->AsDate()))
        return;
    QList<QDate> dates;
    // The dialog returns its dates as text, day first: "05.03.2024" is the 5th of March. The
    // format has to match the one the dialog uses, or the date becomes invalid.
    for (const QString& text : texts)
        dates << QDate::fromString(text, u"dd.MM.yyyy"_s);
    // The progress in the status bar; Esc stops after the copy under way,
    // other keys of the window are ignored meanwhile.
    QProgressBar* bar = ProgressBar1();
    bar->setRange(0, static_cast<int>(dates.size()));
    bar->setValue(0);
    bar->show();
    // Puts the window back in order on each way out, also by an exception: without it the filter
    // would go on swallowing keys and the flag would block the command for good. The old panel
    // text is read when the object is made, which has to happen before the new text is set.
    struct TEnd {
        TfmCPZ* Form;
        QString Text;
        ~TEnd()
        {
            qApp->removeEventFilter(Form);
            Form->m_creatingCopies = false;
            Form->m_copiesInterrupted = false;
            Form->ProgressBar1()->hide();
            Form->StatusBar1()->SetLastPanelText(Text);
        }
    } end{this, StatusBar1()->LastPanelText()};
    StatusBar1()->SetLastPanelText(u"Probíhá vytváření opakovaných záznamů. Lze přerušit klávesou Esc."_s);
    m_creatingCopies = true;
    m_copiesInterrupted = false;
    // The filter sits on the application because a key goes to the control with the focus, not to
    // the window; eventFilter then picks out the controls of this window.
    qApp->installEventFilter(this);
    TWaitCursorScope wait;
    QStringList refused;
    settlements.CreateRecurringCopies(
        dates,
        [this, bar](int done, int) {
            bar->setValue(done);
            // Lets the Esc key reach eventFilter while the copies are being made; without it the
            // key would wait until the end. The returned false then ends the run.
            QCoreApplication::processEvents();
            return !m_copiesInterrupted;
        },
        refused);
}

// Works only while copies are being made. Key events for this window and its children are
// swallowed, so no record can be edited and no shortcut started in between; a press of Esc also
// sets the flag that the progress step reads. Events of other kinds, and keys of other windows, go
// on to the base class.
bool TfmCPZ::eventFilter(QObject* watched, QEvent* event)
{
    if (m_creatingCopies) {
        const QEvent::Type type = event->type();
        auto* widget = qobject_cast<QWidget*>(watched);
        if ((type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride) && widget &&
            (widget == this || isAncestorOf(widget))) {
            if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                m_copiesInterrupted = true;
            return true;
        }
    }
    return TfmAbsDbNvg::eventFilter(watched, event);
}

// --- marks to the issued invoices ------------------------------------------------------------------------

void TfmCPZ::MarkIssuedInvoices()
{
    if (!dmC || !dmC->taPZ.Active())
        return;
    TFTable& t = dmC->taPZ;
    TMarkedRows& marks = Marks();
    // Without marks there is nothing to carry over, and the marks already set in the invoices stay
    // as they are.
    if (marks.Count() == 0)
        return;
    TFTable* invoices = IssuedInvoiceHeaders();
    if (!invoices) {
        MsgBoxInfo(windowTitle(), u"Agenda vydaných faktur není v programu k dispozici."_s);
        return;
    }
    TWaitCursorScope wait;
    // The loop moves taPZ from mark to mark. The destructor returns it to the starting record on
    // each way out, also after the break for an invoice not found.
    struct TBack {
        TFTable& Table;
        dataset::TBookmark Position;
        ~TBack()
        {
            dataset::GuardedCall([this] { Table.GotoBookmark(Position); });
        }
    } back{t, t.GetBookmark()};
    if (!invoices->Active())
        invoices->Open();
    // A filter on the invoices could hide the one being looked for. The old marks go too, so that
    // afterwards just the invoices matching this window's marks are marked.
    invoices->SetFiltered(false);
    invoices->MarkedRows().Clear();
    for (bool on = marks.First(); on; on = marks.Next()) {
        // marks.Next has moved taPZ to the next marked record, so these two values belong to it.
        const QString rada = PZString(u"DoklSRada"_s), cislo = PZString(u"DoklSCislo"_s);
        if (!invoices->Locate(u"DoklSRada;DoklSCislo"_s, QVariantList{rada, cislo})) {
            MsgBoxWarning(windowTitle(),
                          u"Nelze najít fakturu "_s + rada + cislo + u". Nastav ve fakturaci Vše a spusť znovu."_s);
            // The transfer ends at the first invoice not found. Those marked before it stay
            // marked, and a new run starts again from cleared marks.
            break;
        }
        // Locate has made the invoice current, and toggling marks it because the marks were
        // cleared above; an invoice marked already would lose its mark here.
        invoices->MarkedRows().ToggleMark();
    }
}

}  // namespace pelorn::documents::forms
