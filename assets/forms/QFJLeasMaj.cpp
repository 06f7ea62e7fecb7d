/*
 * Puts three grids, for the leased assets, their payment calendar and their tax costs, in one
 * place and lets ShowTab leave one of them visible, attaching or detaching the two detail tables
 * to suit. The constructor builds the widgets and menu commands, FormCreate registers the sources
 * and picks the first tab, and FormDestroy attaches the details again. The two generating commands
 * check, ask and report here, while the rows are made by the data module. One event filter serves
 * two ends: it has an edited asset posted when a detail grid is entered, and it takes the window's
 * keys while a repetition runs.
 */
#include "assets/forms/QFJLeasMaj.h"

#include "assets/data/DataModJ.h"
#include "assets/data/QJAgendas.h"
#include "assets/forms/QJAssetWindowParts.h"
#include "data/DataModUtils.h"
#include "exchange/forms/QCsvCommands.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "framework/QFAbsDbMenu.h"
#include "framework/QFAbsDbStatus.h"
#include "framework/QFAbsDbTabs.h"
#include "framework/QFColors.h"
#include "ledger/forms/QFAskRecurrence.h"
#include "ledger/forms/QLWindowHelpers.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

namespace pelorn::assets {

using dataset::TDataSetState;
using dataset::TField;
using namespace Qt::Literals::StringLiterals;

QPointer<TfmJLeasMaj> fmJLeasMaj;

namespace {

// The height the link panel takes below its corner.
constexpr int kLeasingPanelLine = 22;

// The values follow the order in which the constructor adds the tab captions. ShowTab,
// GetActiveDataSource, GetTabImageIndex and UpdateCommands all compare with them, so captions and
// values must change together.
constexpr int kTabSeznam = 0;
constexpr int kTabSplatKal = 1;
constexpr int kTabDanNakl = 2;
const QString kRepeatCaption = u"Leasingový majetek - splátkový kalendář"_s;

// Tells whether the row may hold changes that are not stored yet; both callers use it to decide
// whether the leased asset has to be posted first.
bool InEditOrInsert(const dataset::TDataSet& ds)
{
    return ds.State() == TDataSetState::dsEdit || ds.State() == TDataSetState::dsInsert;
}

}  // namespace

TfmJLeasMaj::TfmJLeasMaj(QWidget* parent) : TfmLRegister(AssetAgenda("TfmJLeasMaj"), parent)
{
    setObjectName(u"fmJLeasMaj"_s);
    setWindowTitle(u"Leasingový majetek"_s);
    resize(780, 580);
    // The qualified name states which version runs: inside a constructor a virtual call would not
    // reach an override of a further derived class either.
    SetColorForm(TfmJLeasMaj::GetDefaultColorForm());
    BuildDetail();
    m_gridSplatKal = AddDetailGrid(u"FDBGridSplatKal"_s, &dmJ->dsSplatKal, m_fiSplatKal);
    m_fiSplatKal.SetName(u"fiSplatKal"_s);
    m_gridDanNakl = AddDetailGrid(u"FDBGridDanNakl"_s, &dmJ->dsDanNakl, m_fiDanNakl);
    m_fiDanNakl.SetName(u"fiDanNakl"_s);
    for (const QString& caption : {u"&Seznam"_s, u"S&plátkový kalendář"_s, u"&Daňové náklady"_s})
        TabSet1()->addTab(caption);
    TabSet1()->show();
    SetGridColumns(FDBGrid1(), {{u"InvCislo"_s, 100},
                                {u"Nazev"_s, 220},
                                {u"DatumZarazeni"_s, 80},
                                {u"CenaCelkem"_s, 100},
                                {u"Poznamka"_s, 220}});
    // The order of this array is the order of the columns handed to the grid, and each gets 0
    // where the other two grids give a width. The names pass through fromLatin1, so a name with
    // characters outside that set would no longer match its field.
    TColumns calendar;
    for (const char* field : {"PorCislo",
                              "Datum",
                              "Castka",
                              "SazbaDPH",
                              "DPH",
                              "Druh",
                              "UcetMD",
                              "UcetDal",
                              "CastkaFinCin",
                              "SazbaDPHFinCin",
                              "DPHFinCin",
                              "CastkaPojisteni",
                              "CastkaMimoDPH",
                              "caSplatkaCelkem",
                              "ZpracovatDPH",
                              "TypDPH",
                              "DatumUct",
                              "DokladUct",
                              "CastkaZaloha",
                              "DruhZaloha",
                              "UcetMDZaloha",
                              "UcetDalZaloha",
                              "DokladUctZaloha",
                              "caKUhrade",
                              "DatumPZ",
                              "DokladPZ",
                              "Text"})
        calendar.emplace_back(QString::fromLatin1(field), 0);
    SetGridColumns(m_gridSplatKal, std::move(calendar));
    SetGridColumns(m_gridDanNakl, {{u"Datum"_s, 80},
                                   {u"Castka"_s, 100},
                                   {u"DatumUplatneni"_s, 80},
                                   {u"Druh"_s, 60},
                                   {u"UcetMD"_s, 70},
                                   {u"UcetDal"_s, 70},
                                   {u"DokladUct"_s, 100}});

    m_miOpakovani = pmEditor()->FunctionsMenu()->addAction(u"&Opakování záznamu splátkového kalendáře"_s);
    m_miOpakovani->setObjectName(u"miOpakovani"_s);
    m_miOpakovani->setStatusTip(u"Otevře dialog pro vytvoření opakované kopie aktuálního záznamu"_s);
    connect(m_miOpakovani, &QAction::triggered, this, [this] { RepeatSplatKal(); });
    m_miDanNaklady = pmEditor()->FunctionsMenu()->addAction(u"&Vytvořit daňové náklady"_s);
    m_miDanNaklady->setObjectName(u"miVytvoritDanNaklady"_s);
    m_miDanNaklady->setStatusTip(
        u"Vygeneruje záznamy daňových nákladů. Pokud existují nějaké záznamy v záložce Daňové náklady,\r\nje třeba "
        u"je nejprve smazat."_s);
    connect(m_miDanNaklady, &QAction::triggered, this, [this] { CreateDanNakl(); });
    // Both menus refresh the commands as they open, so the functions menu has the right entries
    // even when it is opened on its own.
    connect(pmEditor(), &QMenu::aboutToShow, this, &TfmJLeasMaj::UpdateCommands);
    connect(pmEditor()->FunctionsMenu(), &QMenu::aboutToShow, this, &TfmJLeasMaj::UpdateCommands);
}

TfmJLeasMaj::~TfmJLeasMaj()
{
    if (m_repeating)
        qApp->removeEventFilter(this);
    // Both field infos are members of this class and die before the base destructor runs. They are
    // released here, while they still exist, because AddDetailGrid registered them with the base.
    ReleaseFieldsInfo(m_fiSplatKal);
    ReleaseFieldsInfo(m_fiDanNakl);
}

TColor TfmJLeasMaj::GetDefaultColorForm() const { return AssetWindowColor(TfmLRegister::GetDefaultColorForm()); }

// The helper shared by the asset windows is asked first and the base gets what it does not know. A
// null field skips the helper, which takes a reference.
bool TfmJLeasMaj::GetLookupForField(TField* field, QString& formClass, QString& fields)
{
    if (field && AssetFieldLookup(*field, formClass, fields))
        return true;
    return TfmLRegister::GetLookupForField(field, formClass, fields);
}

// Each call inserts right behind the list's grid, so a later grid lands ahead of an earlier one:
// with the list at 0, the calendar goes to 1 and is pushed to 2 by the tax costs. This is not
// seen, as ShowTab leaves one grid visible. The event filter set here reports focus entering the
// grid, and the layout of paGrid must be a QVBoxLayout for the cast to hold.
TFDBGrid* TfmJLeasMaj::AddDetailGrid(const QString& name, dataset::TDataSource* source, TFFieldsInfo& info)
{
    auto* layout = static_cast<QVBoxLayout*>(paGrid()->layout());
    auto* grid = new TFDBGrid(paGrid());
    grid->setObjectName(name);
    // Between the list's grid and the tab set.
    layout->insertWidget(layout->indexOf(FDBGrid1()) + 1, grid, 1);
    info.SetDataSource(source);
    AddFieldsInfo(&info);
    grid->SetDataSource(source);
    grid->SetFieldsInfo(&info);
    grid->installEventFilter(this);
    grid->hide();
    return grid;
}

// A read-only edit gets no filter of its own, so passing through it does not clear the
// m_detailEntry mark that an editable edit left before it.
TFDBEdit* TfmJLeasMaj::AddGridEdit(QGridLayout* layout, int row, int column, const QString& field, const QString& label,
                                   int span, bool readOnly)
{
    TFDBEdit* edit = AddAssetGridEdit(layout, &dmJ->dsLeasing, row, column, field, label, span, readOnly);
    if (!readOnly)
        edit->installEventFilter(this);
    return edit;
}

void TfmJLeasMaj::BuildDetail()
{
    // The helper receives AddGridEdit as a callback, so the edits it makes through it are bound to
    // the leased assets and watched for focus just like those added below.
    const auto [columns, left] = AddDetailColumns(
        DetailPanel(),
        [this](QGridLayout* layout, int row, int column, const QString& field, const QString& label, int span,
               bool readOnly) { return AddGridEdit(layout, row, column, field, label, span, readOnly); });
    AddGridEdit(left, 5, 0, u"CenaCelkem"_s, u"Cena"_s);
    AddGridEdit(left, 5, 2, u"DokladPorizeni"_s, u"Doklad"_s);
    AddGridEdit(left, 6, 0, u"Firma"_s, u"Firma"_s);
    AddGridEdit(left, 6, 2, u"caFirmaNazev"_s, QString(), 1, true);
    AddGridEdit(left, 7, 0, u"OdecetZCenyProc"_s, u"Odečíst %"_s);
    AddGridEdit(left, 7, 2, u"OdecetZCenyVRoce"_s, u"v roce"_s);
    AddGridEdit(left, 8, 0, u"Poznamka"_s, u"Poznámka"_s, 3);

    m_paZarazeni = new QWidget(DetailPanel());
    m_paZarazeni->setObjectName(u"paZarazeni"_s);
    auto* rightLayout = new QVBoxLayout(m_paZarazeni);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto* zarazeni = new QGroupBox(u" Zařazení "_s, m_paZarazeni);
    zarazeni->setObjectName(u"gbZarazeni"_s);
    auto* z = new QGridLayout(zarazeni);
    z->setVerticalSpacing(2);
    z->setContentsMargins(4, 2, 4, 2);
    AddGridEdit(z, 0, 0, u"Pracoviste"_s, u"Pracoviště"_s);
    AddGridEdit(z, 0, 2, u"caPracovisteNazev"_s, QString(), 1, true);
    AddGridEdit(z, 1, 0, u"DatumZarazeni"_s, u"Datum zař."_s);
    AddGridEdit(z, 1, 2, u"DatumUkonceni"_s, u"Dat. ukonč."_s);
    auto* cleneni = new QHBoxLayout;
    // These three edits share one cell of the grid layout and are therefore made by hand. They
    // need the same source, the same "ed" name and the same filter as the others: Edit finds them
    // by name, and leaving one must mark the asset as edited.
    for (const QString& field : {u"Stredisko"_s, u"Vykon"_s, u"Zakazka"_s}) {
        auto* edit = new TFDBEdit(zarazeni);
        edit->setObjectName(u"ed"_s + field);
        edit->SetDataSource(&dmJ->dsLeasing);
        edit->SetDataField(field);
        edit->installEventFilter(this);
        cleneni->addWidget(edit);
    }
    auto* laCleneni = new QLabel(u"Členění"_s, zarazeni);
    laCleneni->setBuddy(zarazeni->findChild<TFDBEdit*>(u"edStredisko"_s));
    z->addWidget(laCleneni, 2, 0);
    z->addLayout(cleneni, 2, 1, 1, 3);
    AddGridEdit(z, 3, 0, u"PocMesicuLeasingu"_s, u"Doba leas. (měs)"_s);
    AddGridEdit(z, 3, 2, u"CelkoveNajemne"_s, u"Daň.nák."_s);
    rightLayout->addWidget(zarazeni);

    auto* splatky = new QGroupBox(u" Splátky "_s, m_paZarazeni);
    splatky->setObjectName(u"gbSplatky"_s);
    auto* s = new QGridLayout(splatky);
    s->setVerticalSpacing(2);
    s->setContentsMargins(4, 2, 4, 2);
    AddGridEdit(s, 0, 0, u"SmlouvaVarSym"_s, u"Smlouva"_s, 3);
    AddGridEdit(s, 1, 0, u"SplatkyCelkem"_s, u"Celkem"_s, 1, true);
    TFDBEdit* zauctovano = AddGridEdit(s, 2, 0, u"ZauctovanoCelkem"_s, u"Zaúčtováno"_s, 1, true);
    TFDBEdit* zauctovanoProc = AddGridEdit(s, 2, 2, u"caZauctovanoCelkemProc"_s, u"%"_s, 1, true);
    AddGridEdit(s, 3, 0, u"PrenesenoDoPZCelkem"_s, u"Přen. do PZ"_s, 1, true);
    AddGridEdit(s, 3, 2, u"caPrenesenoDoPZCelProc"_s, u"%"_s, 1, true);
    // The labels are looked up by name, "la" followed by the field, so they are hidden together
    // with their edits. A label that is not found is stored as null, which
    // ShowPostedTotalsForFirma skips.
    m_zauctovano = {zauctovano, zauctovanoProc, splatky->findChild<QLabel*>(u"laZauctovanoCelkem"_s),
                    splatky->findChild<QLabel*>(u"lacaZauctovanoCelkemProc"_s)};
    rightLayout->addWidget(splatky);
    // The room of the link panel below the instalments.
    rightLayout->addSpacing(kLeasingPanelLine);
    rightLayout->addStretch(1);
    // The top alignment keeps the panel at the height of its content instead of stretching it with
    // the row. GetFunctionPanelPos measures from that bottom edge, so the room reserved under the
    // instalments is where its point falls.
    columns->addWidget(m_paZarazeni, 2, Qt::AlignTop);

    TFDBEdit* poznamka = Edit(u"Poznamka"_s);
    // textEdited comes from the user's typing alone. A text set by the program, as when another
    // record is shown, does not start the completion.
    connect(poznamka, &QLineEdit::textEdited, poznamka, [poznamka] { ledger::AutoCompleteEditFromTexty(poznamka); });
    poznamka->OnKeyEnterPress = [poznamka](QWidget*, QWidget*&) { ledger::AddEditTextToTexty(poznamka); };
}

// Depends on the naming rule "ed" plus field: "Firma" finds edFirma. A field without an edit gives
// nullptr, so callers have to test the result.
TFDBEdit* TfmJLeasMaj::Edit(const QString& field) const { return findChild<TFDBEdit*>(u"ed"_s + field); }

void TfmJLeasMaj::FormCreate()
{
    m_detailEntry = false;
    m_repeating = false;
    m_abortRequested = false;
    AddDataSource(&dmJ->dsLeasing);
    AddDataSource(&dmJ->dsSplatKal);
    AddDataSource(&dmJ->dsDanNakl);
    // The detail is seen whole above the grid where the window has room.
    DetailPanel()->adjustSize();
    // The height wanted is the detail's own plus the scroll box frame above and below: a hint of
    // 240 with a frame of 1 asks for 242.
    SetTopPanelFit(DetailPanel()->sizeHint().height() + 2 * ScrollBox1()->frameWidth());
    TfmLRegister::FormCreate();
    // One handler serves the three grids and the five edits named below. The field it is given
    // tells FillDefault which table to change, so nothing here depends on the tab shown.
    const auto fill = [this](QObject*, dataset::TDataSet*, TField* field) { FillDefault(field); };
    for (TFDBGrid* grid : {FDBGrid1(), m_gridSplatKal, m_gridDanNakl})
        grid->OnDefaultDBValue = fill;
    for (const QString& name :
         {u"Typ"_s, u"DatumZarazeni"_s, u"DatumUkonceni"_s, u"PocMesicuLeasingu"_s, u"CelkoveNajemne"_s})
        if (TFDBEdit* edit = Edit(name))
            edit->OnDefaultDBValue = fill;
    dmJ->DetachLeasingDetails();
    ShowPostedTotalsForFirma();
    ShowTab(kTabSeznam);
}

// A window closed on the list tab leaves the details detached, which is why they are attached here
// whatever tab was current. The base finishes its own closing first.
void TfmJLeasMaj::FormDestroy()
{
    TfmLRegister::FormDestroy();
    if (dmJ)
        dmJ->AttachLeasingDetails();
}

// Fields that cannot be modified are turned away before Edit, so a request on them does not open
// the row. A browsed row is put into edit first because a value can be set only there, while a row
// already being edited or inserted keeps its state.
void TfmJLeasMaj::FillDefault(TField* field)
{
    if (!field || !field->CanModify() || !dmJ)
        return;
    dataset::TDataSet* ds = field->DataSet();
    if (ds->State() == TDataSetState::dsBrowse)
        ds->Edit();
    field->SetValue(dmJ->GetLeasingDefaultValue(field));
}

// With no company open the tab stays as it is, and ShowPostedTotalsForFirma returns by the same
// test, leaving the visibility of the totals unchanged.
void TfmJLeasMaj::FirmaChanged()
{
    TfmLRegister::FirmaChanged();
    ShowPostedTotalsForFirma();
    if (dmJ && dmJ->IsFirmaOpen())
        ShowTab(kTabSeznam);
}

void TfmJLeasMaj::ShowPostedTotalsForFirma()
{
    if (!dmJ || !dmJ->IsFirmaOpen())
        return;
    for (QWidget* w : m_zauctovano)
        if (w)
            w->setVisible(dmJ->IsPU());
}

// The detail tables are attached or detached before the grids are switched, so a grid appears with
// the rows that belong to its tab. May be called from the program or from a click on a tab: both
// ways end in the same state, with grid, tab and commands in agreement.
void TfmJLeasMaj::ShowTab(int index)
{
    if (!dmJ)
        return;
    TFDBGrid* shown = index == kTabSplatKal ? m_gridSplatKal : index == kTabDanNakl ? m_gridDanNakl : FDBGrid1();
    if (index == kTabSeznam)
        dmJ->DetachLeasingDetails();
    else
        dmJ->AttachLeasingDetails();
    for (TFDBGrid* grid : {FDBGrid1(), m_gridSplatKal, m_gridDanNakl})
        grid->setVisible(grid == shown);
    // The tab set's change comes back here and finds the grid shown.
    if (TabSet1()->currentIndex() != index)
        TabSet1()->setCurrentIndex(index);
    // The focus moves only in a visible window that has finished loading; otherwise the grid is
    // switched and the focus is left alone.
    if (!IsLoadingOrDestroying() && isVisible())
        shown->setFocus(Qt::OtherFocusReason);
    UpdateCommands();
}

// Tab changes during loading are ignored because FormCreate chooses the first tab itself once the
// sources are registered.
void TfmJLeasMaj::TabSet1Change(int newTab, bool& allowChange)
{
    if (IsLoadingOrDestroying())
        return;
    ShowTab(newTab);
    TfmLRegister::TabSet1Change(newTab, allowChange);
}

// Reads the row counts held in the leased asset's own record: a PocRecSplatKal of 12 gives the
// "on" image, 0 the "off" one. The detail tables could not answer this, as they do not follow the
// asset while the list tab is shown. A closed or empty asset table gives "off" for both tabs, and
// the list tab gets -1.
int TfmJLeasMaj::GetTabImageIndex(int index)
{
    if (!dmJ || (index != kTabSplatKal && index != kTabDanNakl))
        return -1;
    const TFTable& leasing = dmJ->taLeasing;
    if (!leasing.Active() || leasing.IsEmpty())
        return shell::kStateImageZalPolozkyOff;
    const QString count = index == kTabSplatKal ? u"PocRecSplatKal"_s : u"PocRecDanNakl"_s;
    return leasing.FieldByName(count)->AsInteger() > 0 ? shell::kStateImageZalPolozkyOn
                                                       : shell::kStateImageZalPolozkyOff;
}

// The tab images depend on the current asset's counts, so the tab set is repainted after the base
// has handled the change and GetTabImageIndex reads the new values.
void TfmJLeasMaj::DataChange(dataset::TDataSource* source, TField* field)
{
    TfmLRegister::DataChange(source, field);
    TabSet1()->update();
}

void TfmJLeasMaj::DataSetChanged(dataset::TDataSet* dataSet)
{
    TfmLRegister::DataSetChanged(dataSet);
    TabSet1()->update();
}

// The CSV commands take their table from here, so it has to agree with the grid ShowTab leaves
// visible. The default branch also covers a tab set with no current tab.
dataset::TDataSource* TfmJLeasMaj::GetActiveDataSource()
{
    if (!dmJ)
        return TfmLRegister::GetActiveDataSource();
    switch (TabSet1()->currentIndex()) {
        case kTabSplatKal:
            return &dmJ->dsSplatKal;
        case kTabDanNakl:
            return &dmJ->dsDanNakl;
        default:
            return &dmJ->dsLeasing;
    }
}

// Gives the point in this window's coordinates: a panel 360 wide and 250 high yields its inner
// point (360, 228), 22 above the bottom, and a panel lower than 22 is held at 0. While the panel
// is missing or hidden the result is false and the point (0, 0).
bool TfmJLeasMaj::GetFunctionPanelPos(QPoint& pos)
{
    if (!m_paZarazeni || !m_paZarazeni->isVisible()) {
        pos = QPoint(0, 0);
        return false;
    }
    // The panel hangs below its corner: it is set one line above the bottom.
    pos = m_paZarazeni->mapTo(this,
                              QPoint(m_paZarazeni->width(), std::max(0, m_paZarazeni->height() - kLeasingPanelLine)));
    return true;
}

// Repeating needs a current calendar row, so its command is offered on that tab alone. The
// tax-cost command works on the leased asset and stays visible on each tab.
void TfmJLeasMaj::UpdateCommands()
{
    if (m_miOpakovani)
        m_miOpakovani->setVisible(TabSet1()->currentIndex() == kTabSplatKal);
}

bool TfmJLeasMaj::eventFilter(QObject* watched, QEvent* event)
{
    // While a repetition runs the window takes no key; Esc asks it to stop.
    if (m_repeating) {
        // The filter sits on the whole application during a repetition and sees keys meant for
        // other windows too. isAncestorOf stops at window borders, so the keys of a separate
        // dialog pass. The cast leaves out watched objects that are not widgets.
        const QEvent::Type type = event->type();
        auto* widget = qobject_cast<QWidget*>(watched);
        if ((type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride) && widget &&
            (widget == this || isAncestorOf(widget))) {
            // Only a flag is set here; the progress callback reads it at its next call. The key's
            // release and shortcut events are swallowed without setting it.
            if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                m_abortRequested = true;
            return true;
        }
    }
    // Qt sends FocusOut to the old widget before FocusIn to the new one, so the mark is already
    // set when a detail grid asks for it. It also outlasts a stop at the list's grid, which this
    // class does not watch.
    if (event->type() == QEvent::FocusOut) {
        // Leaving an editable edit of the leased asset: entering a detail
        // grid next stores the leased asset first.
        if (auto* edit = qobject_cast<TFDBEdit*>(watched); edit && dmJ && edit->DataSource() == &dmJ->dsLeasing)
            m_detailEntry = !edit->isReadOnly();
    } else if (event->type() == QEvent::FocusIn) {
        if (watched == m_gridSplatKal || watched == m_gridDanNakl)
            EnteringDetailGrid(static_cast<TFDBGrid*>(watched));
    }
    return TfmLRegister::eventFilter(watched, event);
}

// The mark is cleared before posting, so leaving the edits once leads to one attempt.
// m_enteringGrid holds off focus events that arrive while the post is still running, for instance
// around its error message.
void TfmJLeasMaj::EnteringDetailGrid(TFDBGrid* grid)
{
    if (!m_detailEntry || m_enteringGrid || !dmJ)
        return;
    m_detailEntry = false;
    if (InEditOrInsert(dmJ->taLeasing)) {
        m_enteringGrid = true;
        const bool posted = data::PostWithErrorMessage(dmJ->taLeasing);
        m_enteringGrid = false;
        if (!posted) {
            // A refused post leaves the asset's changes unstored, so the focus goes back to the
            // first control, where they can be corrected.
            if (QWidget* first = GetFirstTabControl())
                first->setFocus(Qt::OtherFocusReason);
        }
    }
    grid->viewport()->update();
}

// --- repeating a calendar row ------------------------------------------------------------------------

void TfmJLeasMaj::RepeatSplatKal()
{
    // A second start is turned away because the running one processes events between its copies,
    // and a menu can still be used with the mouse while the keys are blocked.
    if (!dmJ || m_repeating)
        return;
    TFTable& kalendar = dmJ->taSplatKal;
    // The row itself first: stored, and without errors.
    if (const dataset::TRefusal refusal = dmJ->SplatKalRepeatRefusal({})) {
        if (refusal.Code() == TdmJ::kRefusalRepeatNotBrowsed)
            MsgBoxWarning(kRepeatCaption, refusal.Message());
        else
            MsgBoxError(kRepeatCaption, refusal.Message());
        return;
    }
    QStringList texts;
    // The current row's date is the starting point of the recurrence, and cancelling the dialog
    // ends the command with nothing changed.
    if (!ledger::AskRecurrenceDates(texts, kalendar.FieldByName(u"Datum"_s)->AsDate()))
        return;
    QList<QDate> dates;
    // The texts are read day first, so 05.03. is 5 March. A text of another form would become an
    // invalid QDate and still be in the list that is checked below.
    for (const QString& text : texts)
        dates << QDate::fromString(text, u"dd.MM.yyyy"_s);
    if (MsgBoxQuestion(
            kRepeatCaption,
            u"Vytvořit nové záznamy (%1) podle aktuálního záznamu a zadaného opakovaní?"_s.arg(dates.size())) != IDYES)
        return;
    // The first check passed an empty list and so concerned the row alone. Now the chosen dates
    // are checked with it, so a refusal here comes before the first copy is made.
    if (const dataset::TRefusal refusal = dmJ->SplatKalRepeatRefusal(dates)) {
        MsgBoxError(kRepeatCaption, refusal.Message());
        return;
    }
    QProgressBar* bar = ProgressBar1();
    // One step per copy: 12 dates give a range of 0 to 12, and each call of the progress callback
    // adds 1.
    bar->setRange(0, static_cast<int>(dates.size()));
    bar->setValue(0);
    bar->show();
    // Puts the window back on every way out of the function, an exception included: the filter
    // goes, both flags are cleared, the bar is hidden and the status text returns. The old text is
    // read when this object is initialised, so it must be declared before the status panel gets
    // its new message.
    struct TEnd {
        TfmJLeasMaj* Form;
        QString Text;
        ~TEnd()
        {
            qApp->removeEventFilter(Form);
            Form->m_repeating = false;
            Form->m_abortRequested = false;
            Form->ProgressBar1()->hide();
            Form->StatusBar1()->SetLastPanelText(Text);
        }
    } end{this, StatusBar1()->LastPanelText()};
    StatusBar1()->SetLastPanelText(u"Probíhá vytváření opakovaných záznamů. Lze přerušit klávesou Esc."_s);
    m_repeating = true;
    m_abortRequested = false;
    // Key events go straight to the focused child, so a filter on the window alone would miss
    // them; the application's filter sees each one first.
    qApp->installEventFilter(this);
    bool stopped = false;
    dataset::TRefusal refusal;
    {
        TWaitCursorScope wait;
        dmJ->RepeatSplatKal(
            dates,
            [this, bar, &stopped](int made) {
                bar->setValue(bar->value() + 1);
                (void)made;
                // Delivers waiting input and repaints the bar. Without it an Esc would not reach
                // the event filter until the last copy was done. If it is pressed before the
                // second call handles events, that call returns false and the bar stays at 2.
                QCoreApplication::processEvents();
                stopped = m_abortRequested;
                return !stopped;
            },
            refusal);
    }
    // The wait cursor is already gone here, while the guard above runs only when the function
    // ends, so bar and status text remain during the message. A refusal takes precedence over a
    // stop, so one message at most appears.
    if (refusal)
        MsgBoxError(kRepeatCaption, refusal.Message());
    else if (stopped)
        MsgBoxInfo(kRepeatCaption, u"Vytváření opakovaných záznamů bylo přerušeno uživatelem"_s);
}

// --- the tax costs -----------------------------------------------------------------------------------------

void TfmJLeasMaj::CreateDanNakl()
{
    if (!dmJ)
        return;
    const QString caption = windowTitle();
    if (MsgBoxQuestion(caption, u"Chcete vygenerovat daňové náklady?"_s) != IDYES)
        return;
    TFTable& leasing = dmJ->taLeasing;
    // The question comes up only for a row being edited or inserted. Whatever the answer, the data
    // module has the last word: GenerateDanNakl is called next and its refusal is reported.
    if (InEditOrInsert(leasing) &&
        MsgBoxQuestion(caption,
                       u"Před vytvořením daňových nákladů je třeba uložit záznam leasingového majetku. "
                       u"Chcete jej uložit?"_s) == IDYES)
        data::PostWithErrorMessage(leasing);
    dataset::TRefusal refusal;
    {
        // The inner block ends the wait cursor before the messages below are shown.
        TWaitCursorScope wait;
        refusal = dmJ->GenerateDanNakl();
    }
    // Two messages follow each other: the data module's reason, then what the user can do before
    // trying again.
    if (refusal) {
        MsgBoxWarning(caption, refusal.Message());
        MsgBoxWarning(caption,
                      u"Generování daňových nákladů nebylo možné dokončit. Zkontrolujte záznamy v záložce "
                      u"Daňové náklady, zavřete a znovu otevřete formulář leasingového majetku a zkuste "
                      u"vytvořit daňové náklady znovu."_s);
        return;
    }
    // New rows can change the count behind the tax-cost tab's image, so the tabs are repainted.
    TabSet1()->update();
    MsgBoxInfo(caption,
               u"Generování daňových nákladů bylo dokončeno, můžete je zkontrolovat v záložce Daňové náklady."_s);
}

// --- CSV ------------------------------------------------------------------------------------------------

void TfmJLeasMaj::DataExport()
{
    if (!pmEditor()->MayExport() || !dmJ)
        return;
    dataset::TDataSource* source = GetActiveDataSource();
    exchange::forms::TExportCsvOptions options;
    // The choice between all assets and the current one makes sense only for the two detail
    // tables; the list is exported with the default options.
    if (source == &dmJ->dsSplatKal || source == &dmJ->dsDanNakl) {
        options.MasterVisible = true;
        options.MasterCaption = source == &dmJ->dsSplatKal ? u"Splátkový kalendář leasingového majetku"_s
                                                           : u"Daňové náklady leasingového majetku"_s;
        // By its hint, ticking this box means the rows of all assets, while in DataImport the same
        // option means the current asset only. The default is true in both, so hint and meaning
        // must be kept in step in each place.
        options.MasterDefault = true;
        options.MasterHint =
            u"Zaškrtnutím umožníte exportovat záznamy ze všech předmětů leasingového majetku, "
            u"jinak pouze z aktuálního předmětu"_s;
    }
    exchange::forms::RunCsvExportCommand(*this, source, options);
}

void TfmJLeasMaj::DataImport()
{
    if (!pmEditor()->MayImport() || !dmJ)
        return;
    dataset::TDataSource* source = GetActiveDataSource();
    // The import command needs the table itself, so a source over another kind of dataset, or a
    // closed table, ends the command without a message.
    auto* table = source ? dynamic_cast<TFTable*>(source->DataSet()) : nullptr;
    if (!table || !table->Active())
        return;
    exchange::forms::TImportCsvOptions options;
    if (table == &dmJ->taSplatKal || table == &dmJ->taDanNakl) {
        options.MasterVisible = true;
        options.MasterCaption = table == &dmJ->taSplatKal
                                    ? u"Splátkový kalendář k aktuálnímu předmětu leasingového majetku"_s
                                    : u"Daňové náklady k aktuálnímu předmětu leasingového majetku"_s;
        options.MasterDefault = true;
        options.MasterHint =
            u"Zaškrtnutím umožníte importovat záznamy pouze k aktuálnímu předmětu majetku, jinak "
            u"proběhne import do všech předmětů"_s;
        // A calendar row of the same key is kept or overwritten, never made anew.
        options.AllowCreateNew = table != &dmJ->taSplatKal;
    }
    exchange::forms::RunCsvImportCommand(this, *table, options);
}

bool ShowJLeasMajForm() { return dmJ && ledger::ShowLRegisterForm(fmJLeasMaj); }

}  // namespace pelorn::assets
