/*
 * Builds and runs the window for long-term asset cards: an editing panel above, with its own
 * right-hand tabs, and below it a list of cards that shares its place with four detail grids. The
 * constructor creates the widgets, and FormCreate then binds them to the data sources of the dmJ
 * module, which must exist beforehand. AdaptToFirma reshapes both tab sets to the open company's
 * kind of books, so a tab index on the right has no fixed meaning. The lower tab decides whether
 * the detail tables follow the card, which table CSV import and export work on, and where the
 * focus goes. Edits flow from the bound editors into the card, while the long note takes its own
 * path through LoadNote and NoteEdited. The depreciation plan commands make sure the card is saved
 * before the module generates records.
 */
#include "assets/forms/QFJMajetek.h"
#include "assets/forms/QJAssetWindowParts.h"

#include "assets/data/DataModJ.h"
#include "assets/data/QJAgendas.h"
#include "assets/data/QJPlanQuestions.h"
#include "assets/forms/QJPlanDialogs.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "exchange/forms/QCsvCommands.h"
#include "foundation/FDBTable.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "foundation/forms/FSysUtils.h"
#include "framework/QFAbsDbMenu.h"
#include "framework/QFAbsDbTabs.h"
#include "framework/QFColors.h"
#include "ledger/forms/QLWindowHelpers.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/ErrorBoundary.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"

#include <QAction>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace pelorn::assets {

using dataset::TDataSetState;
using dataset::TField;
using namespace Qt::Literals::StringLiterals;

// A QPointer turns null by itself once the window is deleted. FormDestroy clears it earlier, and
// only if it still points at the window being closed.
QPointer<TfmJMajetek> fmJMajetek;

namespace {

// Dereferences dmJ without testing it. Code that can run when the module is absent must test dmJ
// first, as AdaptToFirma does in a single condition where the test short-circuits the call.
TdmJ& JModule() { return *dmJ; }

const QString kCaption = u"Dlouhodobý majetek"_s;

// The lower tabs' captions and the right-hand tabs' captions.
const QStringList kLowerTabs = {u"&Seznam"_s, u"&Položky"_s, u"&Technické zhodnocení"_s, u"&Daňové odpisy"_s,
                                u"Úč&etní odpisy"_s};
// These captions stand alone, not in a list, because AdaptToFirma composes the right-hand tabs
// from them: four tabs, or three with kTabUcOdpis left out. The ampersand marks the letter used as
// the keyboard shortcut.
const QString kTabZarazeni = u"&Zařazení"_s;
const QString kTabDanOdpis = u"D&aň.odepis."_s;
const QString kTabUcOdpis = u"Úč.&odepis."_s;
const QString kTabVyrazeni = u"&Vyřazení"_s;

// The editors the data module fills: shown, never typed.
bool IsShownOnly(const QString& field)
{
    // The prefix test is case-sensitive, so caFirmaNazev is locked while CenaPorizovaci stays open
    // for typing. A new calculated field without the lower-case "ca" prefix has to be named here,
    // otherwise BuildDetail leaves its editor writable.
    return field.startsWith(u"ca"_s) || field == u"TechZhodnoceni"_s || field == u"DanoveOdepsano"_s ||
           field == u"UcetneOdepsano"_s || field == u"RokOdepisovani"_s || field == u"RokOdepisovaniZeZvCeny"_s;
}

// The titles and option texts of the CSV wizards for a detail table.
struct TDetailCsvTexts {
    // Caption of the wizard's tick box. The import text speaks of records of the current asset and
    // the export text of the table as a whole, because the tick means the opposite in the two
    // directions.
    QString Import;
    QString Export;
};

const QString kImportHint =
    u"Zaškrtnutím umožníte importovat záznamy pouze k aktuálnímu předmětu majetku, jinak proběhne import do všech "
    u"předmětů"_s;
// Ticking widens an export to the records of all assets, whereas ticking narrows an import to the
// current asset. Both boxes start ticked, so the default import touches one card and the default
// export covers them all.
const QString kExportHint =
    u"Zaškrtnutím umožníte exportovat záznamy ze všech předmětů dlouhodobého majetku, jinak pouze z aktuálního "
    u"předmětu"_s;

// Recognises a detail table by its address in the module, not by name. For the card table or a
// null pointer it returns false and leaves texts untouched; the callers then offer no tick box for
// the current asset.
bool DetailCsvTexts(const dataset::TDataSet* table, TDetailCsvTexts& texts)
{
    TdmJ& j = JModule();
    if (table == &j.taPolozkyMaj)
        texts = {u"Položky k aktuálnímu předmětu dlouhodobého majetku"_s, u"Položky dlouhodobého majetku"_s};
    else if (table == &j.taTechZhod)
        texts = {u"Technické zhodnocení k aktuálnímu předmětu dlouhodobého majetku"_s,
                 u"Technické zhodnocení dlouhodobého majetku"_s};
    else if (table == &j.taDanOdpisy)
        texts = {u"Daňové odpisy k aktuálnímu předmětu dlouhodobého majetku"_s,
                 u"Daňové odpisy dlouhodobého majetku"_s};
    else if (table == &j.taUcOdpisy)
        texts = {u"Účetní odpisy k aktuálnímu předmětu dlouhodobého majetku"_s,
                 u"Účetní odpisy dlouhodobého majetku"_s};
    else
        return false;
    return true;
}

QFormLayout* NewForm(QWidget* parent)
{
    auto* form = new QFormLayout(parent);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setVerticalSpacing(2);
    form->setContentsMargins(6, 4, 6, 4);
    return form;
}

}  // namespace

// BuildDetail and BuildGrids already take addresses of the module's data sources, so the window
// must not be constructed before dmJ exists. Column layouts, grid bindings and the company's tab
// layout wait for FormCreate.
TfmJMajetek::TfmJMajetek(QWidget* parent) : TfmLRegister(AssetAgenda("TfmJMajetek"), parent)
{
    setObjectName(u"fmJMajetek"_s);
    setWindowTitle(kCaption);
    resize(860, 620);
    BuildDetail();
    BuildGrids();
}

// The tab set is a child widget, which Qt deletes only in the base destructor, after this class's
// own members are gone. It is therefore detached here, while the window is still whole, and the
// field infos are released before they are destroyed as members.
TfmJMajetek::~TfmJMajetek()
{
    if (m_tabSet2)
        m_tabSet2->DetachForm();
    ReleaseFieldsInfo(m_fiPolozkyMaj);
    ReleaseFieldsInfo(m_fitechZhod);
    ReleaseFieldsInfo(m_fiDanOdpisy);
    ReleaseFieldsInfo(m_fiUcOdpisy);
}

// --- the detail panel ----------------------------------------------------------------------

void TfmJMajetek::BuildDetail()
{
    TdmJ& j = JModule();
    dataset::TDataSource* source = &j.dsMajetek;
    auto* columns = new QHBoxLayout(DetailPanel());
    columns->setContentsMargins(2, 2, 2, 2);

    // An editor of the card, with its calculated companion beside it.
    const auto add = [&](QFormLayout* form, const QString& field, const QString& label,
                         const QString& companion = {}) -> TFDBEdit* {
        // NewForm installs the layout on the widget it is given, so the layout's parent widget is
        // the right owner for the editors of that form.
        QWidget* owner = form->parentWidget();
        auto* edit = new TFDBEdit(owner);
        // The object name is a lookup key: Editor() finds the widget for a field by "ed" plus the
        // field name, and BuildDetail itself dereferences such results further down. InvCislo
        // becomes edInvCislo.
        edit->setObjectName(u"ed"_s + field);
        edit->SetDataSource(source);
        edit->SetDataField(field);
        if (companion.isEmpty()) {
            form->addRow(label, edit);
            return edit;
        }
        // Both editors sit in one row widget with stretch 1 to 2, so 300 free pixels are shared as
        // about 100 for the code and 200 for its name. The zero margins keep the row in line with
        // single editors. Only the first editor is returned to the caller.
        auto* row = new QWidget(owner);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->addWidget(edit, 1);
        auto* other = new TFDBEdit(row);
        other->setObjectName(u"ed"_s + companion);
        other->SetDataSource(source);
        other->SetDataField(companion);
        rowLayout->addWidget(other, 2);
        form->addRow(label, row);
        return edit;
    };

    // The left part: the card's general data and its acquisition.
    auto* left = new QWidget(DetailPanel());
    left->setObjectName(u"paLevy"_s);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto* general = new QWidget(left);
    general->setObjectName(u"paObecne"_s);
    QFormLayout* generalForm = NewForm(general);
    add(generalForm, u"Poznamka"_s, u"Po&známka"_s);
    add(generalForm, u"InvCislo"_s, u"&Inv. číslo"_s);
    add(generalForm, u"Nazev"_s, u"&Název"_s);
    add(generalForm, u"Klasifikace"_s, u"&Klasifikace"_s, u"caKlasifikaceNazev"_s);
    add(generalForm, u"Typ"_s, u"T&yp"_s, u"caTypNazev"_s);
    add(generalForm, u"VyrobniCislo"_s, u"Výrobní čís&lo"_s);
    add(generalForm, u"Zaruka"_s, u"Zá&ruka"_s);
    leftLayout->addWidget(general);
    auto* porizeni = new QGroupBox(u" Pořízení "_s, left);
    porizeni->setObjectName(u"paPorizeni"_s);
    QFormLayout* porizeniForm = NewForm(porizeni);
    add(porizeniForm, u"CenaPorizovaci"_s, u"&Cena"_s);
    add(porizeniForm, u"DatumPorizeni"_s, u"&Datum"_s);
    add(porizeniForm, u"DokladPorizeni"_s, u"Do&klad"_s);
    add(porizeniForm, u"ZpusobPorizeni"_s, u"Způso&b"_s);
    add(porizeniForm, u"Firma"_s, u"&Firma"_s, u"caFirmaNazev"_s);
    leftLayout->addWidget(porizeni);
    auto* noteLabel = new QLabel(u"Dl&ouhá poznámka"_s, left);
    noteLabel->setObjectName(u"laKlicPozn"_s);
    leftLayout->addWidget(noteLabel);
    // This editor is not bound to a data source. The card holds just a key in KlicPozn, and the
    // text itself is read and written through dmLsys by LoadNote and NoteEdited.
    m_meKlicPozn = new QPlainTextEdit(left);
    m_meKlicPozn->setObjectName(u"meKlicPozn"_s);
    // Tab moves on to the next control as it does in the single-line editors, instead of putting a
    // tab character into the note.
    m_meKlicPozn->setTabChangesFocus(true);
    m_meKlicPozn->setMaximumHeight(56);
    noteLabel->setBuddy(m_meKlicPozn);
    leftLayout->addWidget(m_meKlicPozn);
    // Qt emits textChanged for setPlainText as well as for typing. Without the m_loadingNote test,
    // merely showing another card's note would call NoteEdited and put that card into edit.
    connect(m_meKlicPozn, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loadingNote)
            NoteEdited();
    });
    m_laTypNazevProForm = new QLabel(left);
    m_laTypNazevProForm->setObjectName(u"laTypNazevProForm"_s);
    leftLayout->addWidget(m_laTypNazevProForm);
    leftLayout->addStretch(1);
    columns->addWidget(left, 1);

    // The right part: its tabs, the name of the panel shown and the panels.
    auto* right = new QWidget(DetailPanel());
    right->setObjectName(u"paPravy"_s);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    m_tabSet2 = new shell::TAbsDbTabSet(this, right);
    m_tabSet2->setObjectName(u"TabSet2"_s);
    // TabSet2Change works on m_rightPanels, which is created only further down, so the handler
    // must stay idle while the window is loading. It must also stay idle while AdaptToFirma
    // removes and adds tabs, when an index may briefly stand for the wrong panel.
    m_tabSet2->SetHooks([](int) { return -1; },
                        [this](int newTab, bool&) {
                            if (!m_rebuildingTabs && !IsLoadingOrDestroying())
                                TabSet2Change(newTab);
                        });
    for (const QString& caption : {kTabZarazeni, kTabDanOdpis, kTabUcOdpis, kTabVyrazeni})
        m_tabSet2->addTab(caption);
    m_tabSet2->show();
    rightLayout->addWidget(m_tabSet2);
    m_laPravyPanel = new QLabel(right);
    m_laPravyPanel->setObjectName(u"laPravyPanel"_s);
    rightLayout->addWidget(m_laPravyPanel);
    m_rightPanels = new QStackedWidget(right);
    m_rightPanels->setObjectName(u"paPanely"_s);
    rightLayout->addWidget(m_rightPanels, 1);
    columns->addWidget(right, 1);

    const auto newPanel = [this](const QString& name) {
        auto* panel = new QWidget(m_rightPanels);
        panel->setObjectName(name);
        auto* layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        m_rightPanels->addWidget(panel);
        return panel;
    };
    const auto newForm = [](QWidget* panel, const QString& name) {
        auto* box = new QWidget(panel);
        box->setObjectName(name);
        // The unchecked cast relies on newPanel having given the panel a QVBoxLayout. A panel with
        // another kind of layout must not be passed to these helpers.
        static_cast<QVBoxLayout*>(panel->layout())->addWidget(box);
        return NewForm(box);
    };
    const auto newPosting = [](QWidget* panel, const QString& name) {
        auto* box = new QGroupBox(u" Účtování "_s, panel);
        box->setObjectName(name);
        static_cast<QVBoxLayout*>(panel->layout())->addWidget(box);
        return box;
    };

    m_paZarazeni = newPanel(u"paZarazeni"_s);
    QFormLayout* zarazeni = newForm(m_paZarazeni, u"paZarazeniUdaje"_s);
    add(zarazeni, u"Pracoviste"_s, u"&Pracoviště"_s, u"caPracovisteNazev"_s);
    add(zarazeni, u"DokladZarazeni"_s, u"Doklad"_s);
    add(zarazeni, u"DatumZarazeni"_s, u"Datum"_s);
    add(zarazeni, u"TechZhodnoceni"_s, u"Technické zhodnocení"_s);
    add(zarazeni, u"Stredisko"_s, u"Středisko"_s);
    add(zarazeni, u"Vykon"_s, u"Výkon"_s);
    add(zarazeni, u"Zakazka"_s, u"Zakázka"_s);
    // The posting boxes are kept as members because AdaptToFirma hides them when IsPU() is false.
    // Their editors still exist then, so Editor() continues to find them.
    m_paZarazeniUcet = newPosting(m_paZarazeni, u"paZarazeniUcet"_s);
    QFormLayout* zarazeniUcet = NewForm(m_paZarazeniUcet);
    add(zarazeniUcet, u"DruhZarazeni"_s, u"Druh"_s);
    add(zarazeniUcet, u"UcetMDZarazeni"_s, u"Účet MD"_s);
    add(zarazeniUcet, u"UcetDalZarazeni"_s, u"Účet Dal"_s);

    m_paDanOdpis = newPanel(u"paDanOdpis"_s);
    QFormLayout* dan = newForm(m_paDanOdpis, u"paDanOdpisUdaje"_s);
    add(dan, u"DanovaVstupniCena"_s, u"Vstupní cena"_s, u"caDanovaVstupniCenaZvysena"_s);
    add(dan, u"OdpisovaSkupina"_s, u"Odpisová skupina"_s, u"caOdpisovaSkupinaNazev"_s);
    add(dan, u"ZpusobDanOdepisovani"_s, u"Způsob odepisování"_s, u"caZpusobDanOdepisovaniNazev"_s);
    add(dan, u"ZvyseniSazProc"_s, u"Zvýš. odpisu 1.rok"_s);
    add(dan, u"OdecetZCenyProc"_s, u"Odečet z ceny %"_s);
    add(dan, u"OdecetZCenyVRoce"_s, u"Odečet z ceny v roce"_s);
    add(dan, u"DanoveOdepsano"_s, u"Odepsáno"_s, u"caDanoveOdepsanoProcent"_s);
    add(dan, u"caDanovaZustatkovaCena"_s, u"Zůstatková cena"_s, u"caDanovaZustatkovaCenaProcent"_s);
    add(dan, u"RokOdepisovani"_s, u"Rok odepisování"_s);
    add(dan, u"RokOdepisovaniZeZvCeny"_s, u"Rok ze zvýšené ceny"_s);
    m_btGenDanOdpisy = new QPushButton(u"&Vytvořit plán daňových odpisů"_s, m_paDanOdpis);
    m_btGenDanOdpisy->setObjectName(u"btGenDanOdpisy"_s);
    static_cast<QVBoxLayout*>(m_paDanOdpis->layout())->addWidget(m_btGenDanOdpisy, 0, Qt::AlignLeft);

    m_paUcetOdpis = newPanel(u"paUcetOdpis"_s);
    QFormLayout* uc = newForm(m_paUcetOdpis, u"paUcetOdpisUdaje"_s);
    add(uc, u"UcetniVstupniCena"_s, u"Vstupní cena"_s, u"caUcetniVstupniCenaZvysena"_s);
    add(uc, u"UcetneOdepsano"_s, u"Odepsáno"_s, u"caUcetneOdepsanoProcent"_s);
    add(uc, u"caUcetniZustatkovaCena"_s, u"Zůstatková cena"_s, u"caUcetniZustatkovaCenaProcent"_s);
    add(uc, u"ZpusobUcOdepisovani"_s, u"Způsob odepisování"_s, u"caZpusobUcOdepisovaniNazev"_s);
    m_paUcetOdpisUcet = newPosting(m_paUcetOdpis, u"paUcetOdpisUcet"_s);
    QFormLayout* ucUcet = NewForm(m_paUcetOdpisUcet);
    add(ucUcet, u"DruhUctovaniOdpisu"_s, u"Druh"_s);
    add(ucUcet, u"UcetMDOdpisu"_s, u"Účet MD"_s);
    add(ucUcet, u"UcetDalOdpisu"_s, u"Účet Dal"_s);
    m_btGenUcOdpisy = new QPushButton(u"Vytv&ořit plán účetních odpisů"_s, m_paUcetOdpis);
    m_btGenUcOdpisy->setObjectName(u"btGenUcOdpisy"_s);
    static_cast<QVBoxLayout*>(m_paUcetOdpis->layout())->addWidget(m_btGenUcOdpisy, 0, Qt::AlignLeft);

    m_paVyrazeni = newPanel(u"paVyrazeni"_s);
    QFormLayout* vyrazeni = newForm(m_paVyrazeni, u"paVyrazeniUdaje"_s);
    add(vyrazeni, u"ZpusobVyrazeni"_s, u"Způsob"_s);
    add(vyrazeni, u"DokladVyrazeni"_s, u"Doklad"_s);
    add(vyrazeni, u"DatumVyrazeni"_s, u"Datum"_s);
    m_paVyrazeniUcet = newPosting(m_paVyrazeni, u"paVyrazeniUcet"_s);
    QFormLayout* vyrazeniUcet = NewForm(m_paVyrazeniUcet);
    add(vyrazeniUcet, u"DruhVyrazeni"_s, u"Druh"_s);
    add(vyrazeniUcet, u"UcetMDVyrazeni"_s, u"Účet MD"_s);
    add(vyrazeniUcet, u"UcetDalVyrazeni"_s, u"Účet Dal"_s);
    // The stretch goes in last, below the posting boxes and plan buttons, so that spare height
    // collects at the bottom instead of spreading the rows apart.
    for (QWidget* panel : {m_paZarazeni, m_paDanOdpis, m_paUcetOdpis, m_paVyrazeni})
        static_cast<QVBoxLayout*>(panel->layout())->addStretch(1);

    // findChildren sees only what exists at this moment, so the loop has to follow the building of
    // every panel. It takes in the companion editors too, which the add helper does not return.
    for (TFDBEdit* edit : DetailPanel()->findChildren<TFDBEdit*>()) {
        if (IsShownOnly(edit->DataField()))
            ledger::SetEditEditable(edit, false);
        // Leaving an editor tells whether the card may have been changed.
        edit->installEventFilter(this);
        edit->OnDefaultDBValue = [this](QObject*, dataset::TDataSet*, TField* field) { FillMajetekDefault(field); };
    }
    // The texts of the register complete the notes and the ways of
    // acquisition and disposal; Enter adds a new one.
    for (const QString& field : {u"Poznamka"_s, u"ZpusobPorizeni"_s, u"ZpusobVyrazeni"_s}) {
        TFDBEdit* edit = Editor(field);
        connect(edit, &QLineEdit::textEdited, edit, [edit] { ledger::AutoCompleteEditFromTexty(edit); });
        edit->OnKeyEnterPress = [edit](QWidget*, QWidget*&) { ledger::AddEditTextToTexty(edit); };
    }
    // Enter in the last editor of a panel goes on to the next panel.
    Editor(u"Zakazka"_s)->OnKeyEnterPress = [this](QWidget*, QWidget*& next) {
        // With three tabs the posting box under this editor is hidden, which makes Zakazka the
        // last one in the panel. With four tabs UcetDalZarazeni comes last, and this handler
        // leaves next as it is.
        if (m_tabSet2->count() == 3)
            GoToRightTab(1, next);
    };
    Editor(u"UcetDalZarazeni"_s)->OnKeyEnterPress = [this](QWidget*, QWidget*& next) { GoToRightTab(1, next); };
    // The editors below this one are display-only, so typing ends here. Index 2 leads to the
    // accounting depreciation panel when there are four tabs and to the disposal panel when there
    // are three.
    Editor(u"OdecetZCenyVRoce"_s)->OnKeyEnterPress = [this](QWidget*, QWidget*& next) { GoToRightTab(2, next); };
    Editor(u"UcetDalOdpisu"_s)->OnKeyEnterPress = [this](QWidget*, QWidget*& next) { GoToRightTab(3, next); };

    // The plan commands: the panels' buttons and the local menu's items.
    QMenu* functions = pmEditor()->FunctionsMenu();
    m_miGenDanOdpisy = functions->addAction(u"&Vytvořit plán daňových odpisů"_s);
    m_miGenDanOdpisy->setObjectName(u"miGenDanOdpisy"_s);
    m_miGenUcOdpisy = functions->addAction(u"Vytv&ořit plán účetních odpisů"_s);
    m_miGenUcOdpisy->setObjectName(u"miGenUcOdpisy"_s);
    connect(m_miGenDanOdpisy, &QAction::triggered, this, [this] { GenDanOdpisyCommand(); });
    connect(m_miGenUcOdpisy, &QAction::triggered, this, [this] { GenUcOdpisyCommand(); });
    connect(m_btGenDanOdpisy, &QPushButton::clicked, this, [this] { GenDanOdpisyCommand(); });
    connect(m_btGenUcOdpisy, &QPushButton::clicked, this, [this] { GenUcOdpisyCommand(); });
    // AdaptToFirma returns early when no company is open and leaves the item as it was, so the
    // menu decides its visibility anew each time it opens.
    connect(pmEditor(), &QMenu::aboutToShow, this,
            [this] { m_miGenUcOdpisy->setVisible(dmJ && JModule().IsFirmaOpen() && JModule().IsPU()); });
}

void TfmJMajetek::BuildGrids()
{
    TdmJ& j = JModule();
    // The list grid belongs to the base register. It is entered in the array so that tab handling
    // can treat it like the detail grids, but creating, filtering and unbinding below apply to the
    // other four only.
    m_grids[tabSeznam] = FDBGrid1();
    auto* gridLayout = static_cast<QVBoxLayout*>(paGrid()->layout());
    const struct {
        int tab;
        const char* name;
        dataset::TDataSource* source;
        TFFieldsInfo* info;
        const char* infoName;
    } details[] = {
        {tabPolozky, "FDBGridPolozky", &j.dsPolozkyMaj, &m_fiPolozkyMaj, "fiPolozkyMaj"},
        {tabTechZhod, "FDBGridTechZhod", &j.dsTechZhod, &m_fitechZhod, "fitechZhod"},
        {tabDanOdpisy, "FDBGridDanOdpisy", &j.dsDanOdpisy, &m_fiDanOdpisy, "fiDanOdpisy"},
        {tabUcOdpisy, "FDBGridUcOdpisy", &j.dsUcOdpisy, &m_fiUcOdpisy, "fiUcOdpisy"},
    };
    // Insertion starts at position 1, behind the first widget of the layout. As only one grid is
    // visible at a time, the equal stretch gives the visible one the space that is free.
    int at = 1;
    for (const auto& d : details) {
        auto* grid = new TFDBGrid(paGrid());
        grid->setObjectName(QString::fromLatin1(d.name));
        gridLayout->insertWidget(at++, grid, 1);
        grid->hide();
        // The filter reports the focus entering a detail grid, which is when DetailGridEntered
        // posts the card.
        grid->installEventFilter(this);
        d.info->SetName(QString::fromLatin1(d.infoName));
        m_grids[d.tab] = grid;
    }
    // All five tabs are added at first. AdaptToFirma takes the last one away again when the
    // company's books have no accounting depreciation.
    for (const QString& caption : kLowerTabs)
        TabSet1()->addTab(caption);
    TabSet1()->show();
}

void TfmJMajetek::FormCreate()
{
    TdmJ& j = JModule();
    // The position in this list is also the index into m_grids, so the order must agree with the
    // tab constants and with kLowerTabs. A swapped pair would show one table's records under
    // another table's caption.
    const std::pair<dataset::TDataSource*, TFFieldsInfo*> sources[] = {
        {&j.dsMajetek, &fiMaster()},      {&j.dsPolozkyMaj, &m_fiPolozkyMaj}, {&j.dsTechZhod, &m_fitechZhod},
        {&j.dsDanOdpisy, &m_fiDanOdpisy}, {&j.dsUcOdpisy, &m_fiUcOdpisy},
    };
    for (int i = 0; i < 5; ++i) {
        AddDataSource(sources[i].first);
        sources[i].second->SetDataSource(sources[i].first);
        // The entry at index 0 is the base register's own fiMaster(), so only the four infos owned
        // by this class are added.
        if (i > 0)
            AddFieldsInfo(sources[i].second);
        m_grids[i]->SetDataSource(sources[i].first);
        m_grids[i]->SetFieldsInfo(sources[i].second);
    }
    for (TFDBGrid* grid : m_grids)
        grid->OnDefaultDBValue = [this](QObject*, dataset::TDataSet*, TField* field) { FillMajetekDefault(field); };
    SetGridColumns(FDBGrid1(), {{u"InvCislo"_s, 90},
                                {u"Nazev"_s, 220},
                                {u"Typ"_s, 30},
                                {u"Klasifikace"_s, 90},
                                {u"DatumZarazeni"_s, 80},
                                {u"DanovaVstupniCena"_s, 100},
                                {u"DanoveOdepsano"_s, 100},
                                {u"DatumVyrazeni"_s, 80}});
    // The card is seen whole above the list where the window has room for it.
    DetailPanel()->adjustSize();
    // The frame counts twice, at the top and at the bottom: a panel 400 pixels high in a frame 1
    // pixel wide asks for 402. adjustSize comes first so that the panel has settled its layout.
    SetTopPanelFit(DetailPanel()->sizeHint().height() + 2 * ScrollBox1()->frameWidth());
    SetGridColumns(m_grids[tabPolozky], {{u"Nazev"_s, 260}, {u"Cena"_s, 100}, {u"Poznamka"_s, 200}});
    SetGridColumns(m_grids[tabTechZhod], {{u"Datum"_s, 80},
                                          {u"Nazev"_s, 200},
                                          {u"Castka"_s, 100},
                                          {u"ZahrnoutDoCeny"_s, 60},
                                          {u"DatumUplatneni"_s, 80},
                                          {u"DokladUc"_s, 90},
                                          {u"Poznamka"_s, 160}});
    SetGridColumns(
        m_grids[tabDanOdpisy],
        {{u"Datum"_s, 80}, {u"caSazba"_s, 60}, {u"Castka"_s, 100}, {u"DatumUplatneni"_s, 80}, {u"Poznamka"_s, 200}});
    SetGridColumns(
        m_grids[tabUcOdpisy],
        {{u"Datum"_s, 80}, {u"Castka"_s, 100}, {u"DatumUplatneni"_s, 80}, {u"DokladUc"_s, 90}, {u"Poznamka"_s, 200}});
    TfmLRegister::FormCreate();
    m_rightPanels->setCurrentWidget(m_paZarazeni);
    m_laPravyPanel->setText(u" Zařazení "_s);
    // The details follow the card only while one of their grids is shown.
    m_detachedAtCreate = j.DetachMajetekDetails();
    // Comes after the detaching above, because it can reach TabSet1Change, which detaches again.
    // The result of the first call is the one that tells FormDestroy whether to attach the details
    // on closing.
    AdaptToFirma();
}

void TfmJMajetek::FormDestroy()
{
    // The filters go before the base tears the window down, so focus changes during closing no
    // longer lead to DetailGridEntered and an attempt to post the card.
    for (TFDBGrid* grid : m_grids)
        if (grid != FDBGrid1())
            grid->removeEventFilter(this);
    TfmLRegister::FormDestroy();
    for (TFDBGrid* grid : m_grids)
        if (grid != FDBGrid1())
            grid->SetDataSource(nullptr);
    // The module's links are left as the window found them.
    if (dmJ && m_detachedAtCreate)
        dataset::GuardedCall([] { JModule().AttachMajetekDetails(); });
    // The test matters if the pointer already refers to a different window, which must then stay
    // registered.
    if (fmJMajetek == this)
        fmJMajetek = nullptr;
}

// --- the company's kind of books ----------------------------------------------------------------

void TfmJMajetek::FirmaChanged()
{
    TfmLRegister::FirmaChanged();
    AdaptToFirma();
}

// Fits tabs, posting boxes and plan commands to the company's books. Tab counts are tested before
// each change, so calling it again for the same kind of books adds or removes no tab. With no
// company open the window stays as it was.
void TfmJMajetek::AdaptToFirma()
{
    if (!dmJ || !JModule().IsFirmaOpen())
        return;
    const bool pu = JModule().IsPU();
    // While this is set, both tab handlers skip their own work. Removing the current tab makes Qt
    // choose another, and acting on that would show panels and move the focus halfway through.
    m_rebuildingTabs = true;
    if (pu) {
        if (TabSet1()->count() < 5)
            TabSet1()->addTab(kLowerTabs.at(tabUcOdpisy));
        if (m_tabSet2->count() == 3) {
            // The missing tab belongs between the second and the last one. The set is emptied and
            // filled again in order, so three tabs become Zařazení, Daň.odepis., Úč.odepis. and
            // Vyřazení.
            while (m_tabSet2->count() > 0)
                m_tabSet2->removeTab(m_tabSet2->count() - 1);
            for (const QString& caption : {kTabZarazeni, kTabDanOdpis, kTabUcOdpis, kTabVyrazeni})
                m_tabSet2->addTab(caption);
        }
    } else {
        if (TabSet1()->count() == 5)
            TabSet1()->removeTab(tabUcOdpisy);
        if (m_tabSet2->count() == 4) {
            // The higher index goes first, since removing tab 2 would move tab 3 into its place.
            // The disposal tab is then added back and lands at index 2, where TabSet2Change
            // expects it in the three-tab layout.
            m_tabSet2->removeTab(3);
            m_tabSet2->removeTab(2);
            m_tabSet2->addTab(kTabVyrazeni);
        }
    }
    m_tabSet2->setCurrentIndex(0);
    m_rebuildingTabs = false;
    bool allow = true;
    // A tab set signals a change only when the index differs, so on the list tab the handler is
    // called directly. This has to follow the clearing of m_rebuildingTabs, otherwise
    // TabSet1Change would neither switch the grids nor detach the details.
    if (TabSet1()->currentIndex() != tabSeznam)
        TabSet1()->setCurrentIndex(tabSeznam);
    else
        TabSet1Change(tabSeznam, allow);
    // The tab index was set while the handler was muted, so the panel is switched by hand here.
    // The empty field name leaves the focus where it is.
    ShowRightPanel(m_paZarazeni, u" Zařazení "_s, QString());
    for (QWidget* group : {static_cast<QWidget*>(m_paZarazeniUcet), static_cast<QWidget*>(m_paUcetOdpisUcet),
                           static_cast<QWidget*>(m_paVyrazeniUcet)})
        group->setVisible(pu);
    m_btGenUcOdpisy->setVisible(pu);
    m_miGenUcOdpisy->setVisible(pu);
}

// --- the tabs -----------------------------------------------------------------------------------

TFDBGrid* TfmJMajetek::GridOfTab(int tab) const { return tab >= 0 && tab < 5 ? m_grids[tab] : nullptr; }

// Shows one grid, links or unlinks the detail tables, then moves the focus. The order counts:
// focusing a detail grid runs DetailGridEntered, which may post the card, and by then the grid is
// visible and its table attached. The base handler is called in every case, even when this part is
// skipped.
void TfmJMajetek::TabSet1Change(int newTab, bool& allowChange)
{
    if (!IsLoadingOrDestroying() && !m_rebuildingTabs && dmJ && newTab >= 0 && newTab < 5) {
        TdmJ& j = JModule();
        for (int i = 0; i < 5; ++i)
            m_grids[i]->setVisible(i == newTab);
        if (newTab == tabSeznam)
            j.DetachMajetekDetails();
        else
            j.AttachMajetekDetails();
        ledger::TrySetFocus(m_grids[newTab]);
    }
    TfmLRegister::TabSet1Change(newTab, allowChange);
}

// Chooses the mark on a lower tab from counters carried by the card record, so it works while the
// detail tables are detached. PocRecTechZhod with 3 gives the "on" image; 0 or a missing field
// gives "off". The list tab, an index out of range or a closed card table gives -1, and the range
// test also protects the array access.
int TfmJMajetek::GetTabImageIndex(int index)
{
    static const char* const counts[] = {nullptr, "PocRecPolozky", "PocRecTechZhod", "PocRecDanOdpisy",
                                         "PocRecUcOdpisy"};
    if (index < tabPolozky || index > tabUcOdpisy || !dmJ || !JModule().taMajetek.Active())
        return -1;
    const TField* count = JModule().taMajetek.FindField(QString::fromLatin1(counts[index]));
    return count && count->AsInteger() > 0 ? shell::kStateImageZalPolozkyOn : shell::kStateImageZalPolozkyOff;
}

void TfmJMajetek::TabSet2Change(int newTab)
{
    // Index 2 is ambiguous: with three tabs it is the disposal panel, with four the accounting
    // depreciation. Index 3 occurs only in the four-tab layout.
    const bool threeTabs = m_tabSet2->count() == 3;
    switch (newTab) {
        case 0:
            ShowRightPanel(m_paZarazeni, u" Zařazení "_s, u"Pracoviste"_s);
            break;
        case 1:
            ShowRightPanel(m_paDanOdpis, u" Daňové odepisování "_s, u"DanovaVstupniCena"_s);
            break;
        case 2:
            if (threeTabs)
                ShowRightPanel(m_paVyrazeni, u" Vyřazení "_s, u"ZpusobVyrazeni"_s);
            else
                ShowRightPanel(m_paUcetOdpis, u" Účetní odepisování "_s, u"UcetniVstupniCena"_s);
            break;
        case 3:
            ShowRightPanel(m_paVyrazeni, u" Vyřazení "_s, u"ZpusobVyrazeni"_s);
            break;
        default:
            break;
    }
}

void TfmJMajetek::ShowRightPanel(QWidget* panel, const QString& caption, const QString& focusField)
{
    // The panel is brought to the front before its editor is focused, because a widget on a hidden
    // page cannot take the focus.
    m_rightPanels->setCurrentWidget(panel);
    m_laPravyPanel->setText(caption);
    if (!focusField.isEmpty())
        ledger::TrySetFocus(Editor(focusField));
}

// Switches the tab for an Enter press and reports through next where the focus should go. Changing
// the index runs TabSet2Change, which may already have focused the panel's starting editor; the
// loop finds that one and prefers it to the first child. A tab that does not exist, such as index
// 3 with three tabs, leaves next unchanged.
void TfmJMajetek::GoToRightTab(int tab, QWidget*& next)
{
    if (tab >= m_tabSet2->count())
        return;
    m_tabSet2->setCurrentIndex(tab);
    next = CurrentPanel()->findChild<TFDBEdit*>();
    for (TFDBEdit* edit : CurrentPanel()->findChildren<TFDBEdit*>())
        if (edit->hasFocus()) {
            next = edit;
            break;
        }
}

// Looks through the four pages and the three posting boxes by object name and returns null if none
// matches.
QWidget* TfmJMajetek::Panel(const QString& name) const
{
    for (QWidget* panel :
         {m_paZarazeni, m_paDanOdpis, m_paUcetOdpis, m_paVyrazeni, static_cast<QWidget*>(m_paZarazeniUcet),
          static_cast<QWidget*>(m_paUcetOdpisUcet), static_cast<QWidget*>(m_paVyrazeniUcet)})
        if (panel->objectName() == name)
            return panel;
    return nullptr;
}

QWidget* TfmJMajetek::CurrentPanel() const { return m_rightPanels->currentWidget(); }

// Returns null when no editor was built for the field, so only names passed to the add helper in
// BuildDetail may be used without a test.
TFDBEdit* TfmJMajetek::Editor(const QString& field) const
{
    return DetailPanel()->findChild<TFDBEdit*>(u"ed"_s + field);
}

// --- data events ----------------------------------------------------------------------------------

void TfmJMajetek::DataStateChanged(dataset::TDataSource* source)
{
    TfmLRegister::DataStateChanged(source);
    if (!dmJ || IsLoadingOrDestroying())
        return;
    TdmJ& j = JModule();
    // Outside editing the note is read again, so cancelling a change brings back the stored text.
    // During editing it is left alone, as the user may be typing in it.
    if (source == &j.dsMajetek && !dataset::IsEditOrInsert(j.taMajetek.State()))
        LoadNote();
    if (source == &j.dsMajetek && j.taMajetek.State() == TDataSetState::dsInsert) {
        // LoadNote does not read in the insert state, so this empties the note left over from the
        // previous card.
        LoadNote();
        // Has to be noted before the index is reset. Changing the tab puts the focus on Pracoviste
        // through TabSet2Change, and the lines below then move it to InvCislo, unless the list has
        // the focus.
        const bool elsewhere = m_tabSet2->currentIndex() != 0;
        m_tabSet2->setCurrentIndex(0);
        if (elsewhere && !FDBGrid1()->hasFocus())
            ledger::TrySetFocus(Editor(u"InvCislo"_s));
    }
    if (source == &j.dsTechZhod) {
        if (dataset::IsEditOrInsert(j.taTechZhod.State())) {
            m_techZhodEditing = true;
        } else if (m_techZhodEditing) {
            // Cleared before the message, because a modal box keeps processing events and a
            // further state change would otherwise show the reminder twice. The reminder appears
            // on leaving edit or insert, whether the record was posted or cancelled.
            m_techZhodEditing = false;
            MsgBoxInfo(windowTitle(),
                       u"Pokud jste zadali nebo změnili technické zhodnocení vytvořte znovu plány "
                       u"účetních a daňových odpisů."_s);
        }
    }
    // The marks on the tabs are computed while painting from the counters of the card, so a
    // repaint is enough to bring them up to date.
    TabSet1()->update();
}

void TfmJMajetek::DataSetChanged(dataset::TDataSet* dataSet)
{
    TfmLRegister::DataSetChanged(dataSet);
    TabSet1()->update();
}

void TfmJMajetek::DataChange(dataset::TDataSource* source, TField* field)
{
    TfmLRegister::DataChange(source, field);
    if (dmJ && source == &JModule().dsMajetek) {
        // No field means that the notice concerns the record as a whole, for example after moving
        // to another card. A change of one field does not reload the note.
        if (!field && !dataset::IsEditOrInsert(JModule().taMajetek.State()))
            LoadNote();
        TabSet1()->update();
        if (const TField* text =
                JModule().taMajetek.Active() ? JModule().taMajetek.FindField(u"caTypNazevProForm"_s) : nullptr)
            m_laTypNazevProForm->setText(text->AsString());
    }
}

bool TfmJMajetek::GetLookupForField(TField* field, QString& formClass, QString& fields)
{
    if (field && AssetFieldLookup(*field, formClass, fields))
        return true;
    return TfmLRegister::GetLookupForField(field, formClass, fields);
}

dataset::TDataSource* TfmJMajetek::GetActiveDataSource()
{
    // isVisibleTo asks whether the grid would show if the window did, so the answer holds even
    // while the window itself is hidden. TabSet1Change keeps one grid visible, hence the result
    // follows the lower tab; CSV import and export take their table from here.
    for (TFDBGrid* grid : m_grids)
        if (grid->isVisibleTo(this) && grid->isEnabled() && grid->focusPolicy() != Qt::NoFocus)
            return grid->DataSource();
    return TfmLRegister::GetActiveDataSource();
}

bool TfmJMajetek::GetFunctionPanelPos(QPoint& pos)
{
    // The lower right corner of the right-hand tabs in window coordinates: tabs at (430, 4) that
    // measure 420 by 24 give (850, 28).
    pos = m_tabSet2->mapTo(this, QPoint(m_tabSet2->width(), m_tabSet2->height()));
    return true;
}

shell::TColor TfmJMajetek::GetDefaultColorForm() const { return AssetWindowColor(TfmLRegister::GetDefaultColorForm()); }

void TfmJMajetek::SetColorForm(shell::TColor color)
{
    TfmLRegister::SetColorForm(color);
    const QColor c = shell::ColorToQColor(color);
    for (QWidget* tabs : {static_cast<QWidget*>(TabSet1()), static_cast<QWidget*>(m_tabSet2)}) {
        if (!tabs)
            continue;
        QPalette pal = tabs->palette();
        pal.setColor(QPalette::Window, c);
        pal.setColor(QPalette::Button, c);
        tabs->setPalette(pal);
        // Without automatic filling a plain widget need not paint the Window colour of its
        // palette, and the new colour might not show.
        tabs->setAutoFillBackground(true);
    }
}

// The panel's editors and the grids of all five tabs share this handler. A field of a detail table
// therefore arrives here too and keeps its value.
void TfmJMajetek::FillMajetekDefault(TField* field)
{
    // Only the card's fields have defaults of their own.
    if (!dmJ || !field || field->DataSet() != &JModule().taMajetek)
        return;
    field->SetValue(JModule().GetMajetekDefaultValue(field));
}

// --- focus between the card and its details ------------------------------------------------------

bool TfmJMajetek::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        // The editor left last decides: coming from a display-only one resets the flag, so
        // entering a detail grid afterwards does not post the card.
        if (auto* edit = qobject_cast<TFDBEdit*>(watched); edit && DetailPanel()->isAncestorOf(edit))
            m_masterEdited = !edit->isReadOnly();
    } else if (event->type() == QEvent::FocusIn) {
        for (int i = tabPolozky; i <= tabUcOdpisy; ++i)
            if (watched == m_grids[i])
                DetailGridEntered(m_grids[i]);
    }
    // The event is only observed above and is always passed on, so editors and grids keep their
    // normal focus behaviour.
    return TfmLRegister::eventFilter(watched, event);
}

// Posts the card as soon as the user goes from a writable editor of the panel into a detail grid.
// If posting fails, the focus is sent back to the panel so that the card can be corrected.
void TfmJMajetek::DetailGridEntered(TFDBGrid* grid)
{
    if (!dmJ || IsLoadingOrDestroying())
        return;
    if (m_masterEdited && !data::PostWithErrorMessage(JModule().taMajetek)) {
        // The card stays in edit: back to the detail panel, after this focus change.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The first control in tab order may lie outside the detail panel, in which case
                // Poznamka is used. The call is queued with this window as its context, so Qt
                // drops it if the window is deleted first.
                QWidget* first = GetFirstTabControl();
                if (!first || !DetailPanel()->isAncestorOf(first))
                    first = Editor(u"Poznamka"_s);
                ledger::TrySetFocus(first);
            },
            Qt::QueuedConnection);
    }
    grid->viewport()->update();
}

// --- the long note -------------------------------------------------------------------------------

void TfmJMajetek::LoadNote()
{
    // The text stays empty when there is no card, when a card is being inserted or when its key is
    // null, so the note of the previous card never remains on screen.
    QString text;
    TFTable& card = JModule().taMajetek;
    if (data::dmLsys && card.Active() && !card.IsEmpty() && card.State() != TDataSetState::dsInsert)
        if (TField* key = card.FindField(u"KlicPozn"_s); key && !key->IsNull())
            dataset::GuardedCall([&] { data::dmLsys->ReadMemoText(key, text); });
    // Setting the same text again would throw away the cursor position and the undo history, for
    // instance after posting a card whose note was just typed.
    if (m_meKlicPozn->toPlainText() == text)
        return;
    m_loadingNote = true;
    m_meKlicPozn->setPlainText(text);
    m_loadingNote = false;
}

void TfmJMajetek::NoteEdited()
{
    TFTable& card = JModule().taMajetek;
    if (!dmJ || !data::dmLsys || !card.Active())
        return;
    // Runs on every change of the text. A card in browse is first put into edit; one already in
    // edit or insert is written to directly. The result tells whether the whole block went
    // through.
    const bool stored = dataset::GuardedCall([&] {
        if (card.State() == TDataSetState::dsBrowse) {
            // With no record there is nothing to attach a note to. Aborting makes stored false,
            // and since the table is still in browse, the LoadNote call below clears the typed
            // text again.
            if (card.IsEmpty())
                dataset::Abort();
            // The state change this causes finds the card already in edit, so DataStateChanged
            // does not reload the note and the character just typed survives.
            card.Edit();
        }
        data::dmLsys->WriteMemoText(card.FieldByName(u"KlicPozn"_s), m_meKlicPozn->toPlainText());
    });
    // A card that cannot be edited keeps its note as stored.
    if (!stored && !dataset::IsEditOrInsert(card.State()))
        LoadNote();
}

// --- the plan commands ----------------------------------------------------------------------------

bool TfmJMajetek::SaveCardBeforePlan()
{
    // Returns true at once if the card has no edit in progress. Otherwise the user must agree and
    // the posting must succeed; a false result makes both plan commands stop before anything is
    // generated.
    TFTable& card = JModule().taMajetek;
    if (!dataset::IsEditOrInsert(card.State()))
        return true;
    if (MsgBoxQuestion(windowTitle(),
                       u"Před vytvořením plánu odpisů je třeba uložit záznam majetku. Chcete jej "
                       u"uložit?"_s) != IDYES)
        return false;
    return data::PostWithErrorMessage(card);
}

void TfmJMajetek::ReportPlanOutcome(const dataset::TRefusal& refusal, const QString& tabName)
{
    // An empty refusal means that the plan was completed. Otherwise the module's reason is shown
    // first and the general advice second, naming the tab to check.
    if (!refusal) {
        MsgBoxInfo(windowTitle(),
                   u"Generování odpisů bylo dokončeno, můžete je zkontrolovat v záložce %1."_s.arg(tabName));
        return;
    }
    MsgBoxWarning(windowTitle(), refusal.Message());
    MsgBoxWarning(windowTitle(),
                  u"Generování odpisů nebylo možné dokončit.\n\nPokud není záznam majetku uložený, uložte jej (F9), "
                  u"zkontrolujte záznamy v záložce %1, případně zavřete a znovu otevřete formulář majetku a zkuste "
                  u"vytvořit odpisy znovu."_s.arg(tabName));
}

// Returns true only when a plan was made without a refusal. Declined questions, a missing
// depreciation method, a card that cannot be saved and a failed call all give false.
bool TfmJMajetek::GenDanOdpisyCommand()
{
    if (!dmJ || !JModule().IsFirmaOpen() || !JModule().taMajetek.Active() || JModule().taMajetek.IsEmpty())
        return false;
    if (MsgBoxQuestion(windowTitle(), u"Chcete vytvořit plán daňových odpisů?"_s) != IDYES)
        return false;
    TFTable& card = JModule().taMajetek;
    const QString zpusob = card.FieldByName(u"ZpusobDanOdepisovani"_s)->AsString();
    if (zpusob.isEmpty()) {
        MsgBoxWarning(windowTitle(),
                      u"Není zadán způsob odepisování. Nelze vytvořit plán odpisů. Zadejte nejprve "
                      u"způsob odepisování pro daňové odpisy."_s);
        return false;
    }
    // An empty method and "N", the choice not to depreciate, are told apart because the user needs
    // different advice. Both stop the command before the card is saved.
    if (zpusob == u"N"_s) {
        MsgBoxWarning(windowTitle(),
                      u"Je zadán způsob odepisování \"Neodepisovat\". Nelze vytvořit plán odpisů. Pokud se jedná o "
                      u"dlouhodobý majetek (ne drobný), nastavte správně způsob odepisování pro daňové odpisy."_s);
        return false;
    }
    if (!SaveCardBeforePlan())
        return false;
    dataset::TRefusal refusal;
    {
        // The inner block ends the wait cursor before a message box opens. The refusal is declared
        // outside it, so the outcome can still be reported afterwards.
        TWaitCursorScope wait;
        if (!ReportedCall([&] { refusal = JModule().GenDanOdpisy(); }))
            return false;
    }
    ReportPlanOutcome(refusal, u"Daňové odpisy"_s);
    TabSet1()->update();
    return !refusal;
}

// Works like the tax plan command but asks for more: yearly or monthly posting, the split within
// the year and, once the card is saved, the start of the plan. Only an empty depreciation method
// is turned down here.
bool TfmJMajetek::GenUcOdpisyCommand()
{
    if (!dmJ || !JModule().IsFirmaOpen() || !JModule().taMajetek.Active() || JModule().taMajetek.IsEmpty())
        return false;
    if (MsgBoxQuestion(windowTitle(), u"Chcete vytvořit plán účetních odpisů?"_s) != IDYES)
        return false;
    const bool yearly =
        MsgBoxQuestion(windowTitle(),
                       u"Vytvořit odpisy pro účtování 1x ročně? (Ano ... roční, Ne ... měsíční účtování)"_s) == IDYES;
    // Matters only for monthly posting and stays false for yearly. By the wording of the question,
    // a yearly amount of 12,000 over 6 months gives 2,000 a month with Yes, and 1,000, one
    // twelfth, with No.
    bool spread = false;
    if (!yearly)
        spread = MsgBoxQuestion(windowTitle(),
                                u"Rozpočítat celý roční odpis v rámci roku? (Ano ... roční odpis "
                                u"bude podělen počtem měsíců, Ne ... měsíční odpis bude jedna "
                                u"dvanáctina ročního odpisu)"_s) == IDYES;
    TFTable& card = JModule().taMajetek;
    if (card.FieldByName(u"ZpusobUcOdepisovani"_s)->AsString().isEmpty()) {
        MsgBoxWarning(windowTitle(),
                      u"Není zadán způsob odepisování. Nelze vytvořit plán odpisů. Zadejte nejprve "
                      u"způsob odepisování pro účetní odpisy."_s);
        return false;
    }
    if (!SaveCardBeforePlan())
        return false;
    TFormUcPlanQuestions dialogs;
    // If m_questions is set, it answers instead of the dialogs and must stay alive for the whole
    // call. The local dialogs object serves in the other case.
    TUcPlanQuestions& questions = m_questions ? *m_questions : dialogs;
    TUcPlanStart start;
    // Giving up at this point leaves no plan, but the card saved just before stays saved.
    if (!AskUcPlanStart(JModule(), questions, start))
        return false;
    dataset::TRefusal refusal;
    {
        TWaitCursorScope wait;
        if (!ReportedCall([&] { refusal = JModule().GenUcOdpisy(yearly, spread, start.Start, start.PocetDilu); }))
            return false;
    }
    ReportPlanOutcome(refusal, u"Účetní odpisy"_s);
    TabSet1()->update();
    return !refusal;
}

// --- CSV -------------------------------------------------------------------------------------------

void TfmJMajetek::DataImport()
{
    if (!pmEditor()->MayImport() || !dmJ)
        return;
    dataset::TDataSource* source = GetActiveDataSource();
    // Import needs an open TFTable. A missing source, a data set of another class or a closed
    // table ends the command silently.
    auto* table = source ? dynamic_cast<TFTable*>(source->DataSet()) : nullptr;
    if (!table || !table->Active())
        return;
    exchange::forms::TImportCsvOptions options;
    TDetailCsvTexts texts;
    // Only the four detail tables get the tick box that limits the import to the current asset.
    // For the list of cards the wizard keeps its default options.
    if (DetailCsvTexts(table, texts)) {
        options.MasterVisible = true;
        options.MasterCaption = texts.Import;
        options.MasterDefault = true;
        options.MasterHint = kImportHint;
        // An item already there is kept or overwritten, never added again.
        if (table == &JModule().taPolozkyMaj)
            options.AllowCreateNew = false;
    }
    exchange::forms::RunCsvImportCommand(this, *table, options);
}

void TfmJMajetek::DataExport()
{
    if (!pmEditor()->MayExport() || !dmJ)
        return;
    dataset::TDataSource* source = GetActiveDataSource();
    exchange::forms::TExportCsvOptions options;
    TDetailCsvTexts texts;
    // A missing source is passed on as a null table, which matches no detail table, so the options
    // keep their defaults.
    if (DetailCsvTexts(source ? source->DataSet() : nullptr, texts)) {
        options.MasterVisible = true;
        options.MasterCaption = texts.Export;
        options.MasterDefault = true;
        options.MasterHint = kExportHint;
    }
    exchange::forms::RunCsvExportCommand(*this, source, options);
}

// dmJ is tested first because building the window dereferences the module. The result is false
// when the module does not exist.
bool ShowJMajetekForm() { return dmJ && ledger::ShowLRegisterForm(fmJMajetek); }

}  // namespace pelorn::assets
