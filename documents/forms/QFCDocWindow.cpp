/*
 * Builds and runs the two-level document window: a header table above or in a list, and an items
 * table shown through pages. The page choice drives everything else: ShowPage stores pending
 * edits, ApplyPage relinks the items to the header, the series tree or nothing, and SyncTabs
 * brings the tabs back into line. m_syncing keeps tab and tree changes made by the code from being
 * taken for the user's. Derived windows add their editors through the Add helpers, and FormCreate
 * then adapts them to the open company before the first page is applied.
 */
#include "documents/forms/QFCDocWindow.h"

#include "data/DataModG.h"
#include "data/DataModUtils.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "documents/forms/QCFormServices.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRecordLocate.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "ledger/data/DataModL.h"
#include "ledger/forms/QFLDoklRady.h"
#include "ledger/forms/QFZauctovani.h"
#include "ledger/forms/QLNavigator.h"
#include "ledger/forms/QLWindowHelpers.h"
#include "platform/dataset/TField.h"
#include "framework/QFAbsDbMenu.h"
#include "framework/QFAbsDbStatus.h"
#include "framework/QFAbsDbTabs.h"
#include "framework/QFKalkulacka.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace pelorn::documents::forms {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;
using namespace Qt::Literals::StringLiterals;

namespace {

// PostingAllowed asks for this right on the window's entity; a user without it gets no posting
// tabs, even in a double-entry company.
constexpr int kPostingRight = 260;
// The designed colour of the document windows.
constexpr TColor kDesignedColor = 16771317;

// One list serves two places: ApplySummaryLock locks these fields in the grid and the editors, and
// EditFieldByCalculator refuses them. A name added here is therefore covered in both, and a name
// the header table does not have is skipped by the lock.
const QStringList& SummaryFields()
{
    static const QStringList fields{u"Castka"_s,   u"CastkaVlastni"_s, u"DatumDPH"_s,  u"TypDPH"_s,
                                    u"ZaklDPHz"_s, u"DPHz"_s,          u"ZaklDPHs"_s,  u"DPHs"_s,
                                    u"BezDane"_s,  u"ESazbaDPHz"_s,    u"ESazbaDPHs"_s};
    return fields;
}

// "A" gives image 15 and "R" gives 11; any other value, an empty one included, gives 12. The same
// two letters count as posted in UpdateCommands and OpenPosting, so a new posting state has to be
// added in those places too.
int PostedImage(const QString& uctovano)
{
    if (uctovano == u"A"_s)
        return 15;
    return uctovano == u"R"_s ? 11 : 12;
}

// These four pages share m_itemsArea, so ApplyPage shows that area for them and picks one of its
// children. They are also the pages whose current item is noted before a change of links.
bool IsItemPage(TDocPage page)
{
    return page == TDocPage::Items || page == TDocPage::Detail || page == TDocPage::ItemPosting ||
           page == TDocPage::AllItems;
}

}  // namespace

// The default number options keep the thousands separator. The text is padded on the left to nine
// characters and never cut: 5.5 gives "5,50" after five spaces, 12345.6 gives "12 345,60" with no
// padding, and a longer amount simply runs wider.
QString FormatAmount92n(double value)
{
    QLocale czech(QLocale::Czech, QLocale::CzechRepublic);
    czech.setNumberOptions(QLocale::DefaultNumberOptions);
    return czech.toString(value, 'f', 2).rightJustified(9);
}

TdmC& TfmCDocWindow::Module() { return *dmC; }

// Builds only widgets and connections. The fields infos, the series tree and the posting pages
// wait for FormCreate, so a derived constructor can add its editors to the header area and the
// item detail in between.
TfmCDocWindow::TfmCDocWindow(const TDocWindowDecl& decl, TFTable& header, dataset::TDataSource& dsHeader,
                             TFTable& items, dataset::TDataSource& dsItems, QWidget* parent)
    : TfmAbsDbNvg(parent), m_decl(decl), m_header(header), m_dsHeader(dsHeader), m_items(items), m_dsItems(dsItems)
{
    twNavig()->setToolTip(u"Výběr dokladové řady, poklepáním otevřete seznam"_s);
    // The header's editors above, the items' detail in the grid area.
    auto* headerLayout = new QGridLayout(DetailPanel());
    headerLayout->setContentsMargins(2, 2, 2, 2);
    m_headerArea = new QWidget(DetailPanel());
    m_headerBox = m_headerArea;
    headerLayout->addWidget(m_headerArea, 0, 0);
    // AddGroup places its box by casting the parent's layout to a grid layout, so the header area
    // must have one before a derived window adds a group.
    new QGridLayout(m_headerArea);
    BuildPages();
    m_balanceLabel = new QLabel(StatusBar1());
    m_balanceLabel->setObjectName(u"laZustatek"_s);
    m_balanceLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* statusLayout = new QHBoxLayout(StatusBar1());
    statusLayout->setContentsMargins(0, 0, 4, 0);
    statusLayout->addStretch(1);
    statusLayout->addWidget(m_balanceLabel);
    m_balanceLabel->setHidden(m_decl.BalanceHintRoot.isEmpty());
    // The commands are worked out again just before either menu opens, so a menu shows the state
    // of the current record even where no data event announced the change.
    connect(pmEditor(), &QMenu::aboutToShow, this, &TfmCDocWindow::UpdateCommands);
    connect(pmEditor()->FunctionsMenu(), &QMenu::aboutToShow, this, &TfmCDocWindow::UpdateCommands);
    connect(twNavig(), &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
        // The tree also changes its current node while it is being filled, while the window loads
        // or closes, and when a refused node is put back below. In these cases the documents must
        // not be moved.
        if (NavigatorUpdating || IsLoadingOrDestroying() || m_syncing)
            return;
        bool allow = true;
        NavigatorChanging(current, allow);
        // The tree has already moved when the change is refused, so the old node is made current
        // again. m_syncing is up for that moment, otherwise putting it back would run this handler
        // a second time.
        if (!allow) {
            m_syncing = true;
            twNavig()->setCurrentItem(m_previousNode);
            m_syncing = false;
            return;
        }
        // Noted only after the change was accepted, so it stays the node to return to when the
        // next one is refused.
        m_previousNode = current;
        NavigatorChanged();
    });
}

// AddFieldsInfo was given the address of the member m_fiItems in FormCreate; it is released here
// before the member itself ceases to exist.
TfmCDocWindow::~TfmCDocWindow() { ReleaseFieldsInfo(m_fiItems); }

// The list grid, the items area, the posting panel and the texts panel share one vertical layout,
// the three added here with equal stretch. ApplyPage keeps one of them visible, which then takes
// the whole space. Inside the items area the grid, the detail and the item posting take turns in
// the same way.
void TfmCDocWindow::BuildPages()
{
    auto* gridLayout = static_cast<QVBoxLayout*>(paGrid()->layout());
    m_itemsArea = new QWidget(paGrid());
    m_itemsArea->setObjectName(u"paPolozky"_s);
    auto* itemsLayout = new QVBoxLayout(m_itemsArea);
    itemsLayout->setContentsMargins(0, 0, 0, 0);
    itemsLayout->setSpacing(0);
    m_grid2 = new TFDBGrid(m_itemsArea);
    m_grid2->setObjectName(u"FDBGrid2"_s);
    itemsLayout->addWidget(m_grid2, 1);
    // The item's detail scrolls: at the designed size its lower editors
    // lie below the items' area.
    m_itemDetailScroll = new QScrollArea(m_itemsArea);
    m_itemDetailScroll->setObjectName(u"FScrollBox1"_s);
    m_itemDetailScroll->setWidgetResizable(true);
    m_itemDetailScroll->setFrameShape(QFrame::NoFrame);
    m_itemDetail = new QWidget(m_itemDetailScroll);
    m_itemDetail->setObjectName(u"paDetailPolozky"_s);
    new QGridLayout(m_itemDetail);
    m_itemDetailScroll->setWidget(m_itemDetail);
    itemsLayout->addWidget(m_itemDetailScroll, 1);
    m_paZauctovaniPolozky = new QWidget(m_itemsArea);
    m_paZauctovaniPolozky->setObjectName(u"paZauctovaniPolozky"_s);
    new QVBoxLayout(m_paZauctovaniPolozky);
    itemsLayout->addWidget(m_paZauctovaniPolozky, 1);
    // With a single tab set m_tabSet2 is never created, so code that touches it has to test it for
    // null first.
    if (!m_decl.SingleTabSet) {
        m_tabSet2 = new shell::TAbsDbTabSet(this, m_itemsArea);
        m_tabSet2->setObjectName(u"TabSet2"_s);
        for (const QString& caption : m_decl.Tabs2)
            m_tabSet2->addTab(caption);
        m_tabSet2->SetHooks([this](int index) { return GetTab2ImageIndex(index); },
                            [this](int newTab, bool& allow) {
                                // Leaves the answer as it came, so that SyncTabs can move this tab
                                // set without a page change being started again.
                                if (m_syncing || IsLoadingOrDestroying())
                                    return;
                                // The items tab of the first set has index 1, so a click in the
                                // second set always means a page under it; newTab 1, for example,
                                // leads to the detail.
                                allow = ShowPage(PageOfTabs(1, newTab));
                            });
        m_tabSet2->show();
        itemsLayout->addWidget(m_tabSet2);
    }
    gridLayout->insertWidget(1, m_itemsArea, 1);
    m_paZauctovani = new QWidget(paGrid());
    m_paZauctovani->setObjectName(u"paZauctovani"_s);
    new QVBoxLayout(m_paZauctovani);
    gridLayout->insertWidget(2, m_paZauctovani, 1);
    m_paTexty = new QWidget(paGrid());
    m_paTexty->setObjectName(u"paTexty"_s);
    new QVBoxLayout(m_paTexty);
    gridLayout->insertWidget(3, m_paTexty, 1);
    m_paTexty->hide();
    for (const QString& caption : m_decl.Tabs1)
        TabSet1()->addTab(caption);
    if (!m_decl.TabsHint.isEmpty())
        TabSet1()->setToolTip(m_decl.TabsHint);
    TabSet1()->show();
    m_itemsArea->hide();
    m_paZauctovani->hide();
    m_itemDetailScroll->hide();
    m_paZauctovaniPolozky->hide();
    // The item's detail belongs to the items' page; its editors tell the
    // window that the focus came from the header.
    m_grid2->installEventFilter(this);
    m_grid2->SetDataSource(&m_dsItems);
    // A double click goes back from the items to the list; GridDoubleClicked does the opposite way
    // from the list.
    connect(m_grid2, &QAbstractItemView::doubleClicked, this, [this] {
        if (!IsLoadingOrDestroying())
            ShowPage(TDocPage::List);
    });
    // The window starts on the list page, where the items grid is hidden; ApplyPage wakes the grid
    // when an items page is shown.
    SuspendHiddenItemsGrid(true);
    FDBGrid1()->OnCalcCellColor = nullptr;
}

namespace {

// The parent must already have a grid layout, since the cast is not checked. The box gets a grid
// layout of its own, which AddEdit, AddCheck and the helpers placing widgets beside an editor rely
// on in turn.
QGroupBox* NewGroup(QWidget* parent, const QString& caption, int row, int column, int rowSpan, int columnSpan)
{
    auto* group = new QGroupBox(caption, parent);
    auto* layout = new QGridLayout(group);
    layout->setVerticalSpacing(2);
    layout->setContentsMargins(4, 2, 4, 2);
    // The groups keep their own height at the top of their cells.
    static_cast<QGridLayout*>(parent->layout())->addWidget(group, row, column, rowSpan, columnSpan, Qt::AlignTop);
    return group;
}

}  // namespace

QGroupBox* TfmCDocWindow::AddGroup(QWidget* parent, const QString& caption, int row, int column, int rowSpan,
                                   int columnSpan)
{
    return NewGroup(parent, caption, row, column, rowSpan, columnSpan);
}

// Puts the label in column 0 and the editor in column 1 of a new row below those already there, so
// the order of calls is the order on the screen. The object name tells the two tables apart: Text
// becomes fedText for the header and fedTextPolozka for the items.
TFDBEdit* TfmCDocWindow::AddEdit(QGroupBox* group, dataset::TDataSource* source, const QString& field,
                                 const QString& label, int width)
{
    auto* layout = static_cast<QGridLayout*>(group->layout());
    const int row = layout->rowCount();
    auto* edit = new TFDBEdit(group);
    edit->setObjectName(u"fed"_s + field + (source == &m_dsItems ? u"Polozka"_s : QString()));
    edit->SetDataSource(source);
    edit->SetDataField(field);
    edit->setMinimumWidth(width);
    if (!label.isEmpty()) {
        auto* caption = new QLabel(label, group);
        caption->setBuddy(edit);
        layout->addWidget(caption, row, 0);
    }
    layout->addWidget(edit, row, 1);
    // The event filter is what notices the focus passing from the header to the items; an editor
    // without it would not lead to the header being stored.
    edit->installEventFilter(this);
    // FormCreate later gives FillDefault to the editors that exist by then. One created after that
    // stays without a default until it is set by hand.
    edit->OnDefaultDBValue = nullptr;
    // Texts: completion from the texts register while typing, Enter adds
    // the text there.
    if (field == u"Text"_s || field == u"Poznamka"_s || field == u"ProVnitPotreby"_s) {
        connect(edit, &QLineEdit::textEdited, edit, [edit] { ledger::AutoCompleteEditFromTexty(edit); });
        edit->OnKeyEnterPress = [edit](QWidget*, QWidget*&) { ledger::AddEditTextToTexty(edit); };
    }
    // Enter in a filled kind moves to the text of the same group.
    if (field == u"Druh"_s) {
        // An empty kind leaves next as it was, so Enter goes on in the normal order. The same
        // happens when the group has no text editor.
        edit->OnKeyEnterPress = [source, group](QWidget*, QWidget*& next) {
            TDataSet* ds = source->DataSet();
            if (!ds || ds->FieldByName(u"Druh"_s)->AsString().trimmed().isEmpty())
                return;
            for (TFDBEdit* e : group->findChildren<TFDBEdit*>())
                if (e->DataField() == u"Text"_s)
                    next = e;
        };
    }
    if (field == u"DatumDPH"_s) {
        // Enter on an empty VAT date skips the VAT fields.
        edit->OnKeyEnterPress = [this, source](QWidget*, QWidget*& next) {
            TDataSet* ds = source->DataSet();
            if (!ds || !ds->FieldByName(u"DatumDPH"_s)->IsNull())
                return;
            // The whole window is searched because the target may stand in another group.
            // Comparing the source keeps a header date from jumping into the items' editor of the
            // same field, and the reverse.
            for (TFDBEdit* e : findChildren<TFDBEdit*>())
                if (e->DataSource() == source && e->DataField() == u"CastkaVlastni"_s)
                    next = e;
        };
    }
    return edit;
}

// The box goes to column 1, under the editors, and carries its own caption, so column 0 stays
// empty. It shares the rows with AddEdit: the order of calls decides the place.
TFDBCheckBox* TfmCDocWindow::AddCheck(QGroupBox* group, dataset::TDataSource* source, const QString& field,
                                      const QString& caption)
{
    auto* layout = static_cast<QGridLayout*>(group->layout());
    auto* box = new TFDBCheckBox(group);
    box->setObjectName(u"cb"_s + field + (source == &m_dsItems ? u"Polozka"_s : QString()));
    box->setText(caption);
    box->SetDataSource(source);
    box->SetDataField(field);
    layout->addWidget(box, layout->rowCount(), 1);
    box->installEventFilter(this);
    return box;
}

TVatCurrencyPages TfmCDocWindow::AddVatCurrencyPages(QWidget* parent, int row, int column, const QString& tabsName,
                                                     const QString& vatName, const QString& currencyName)
{
    return MakeVatCurrencyPages(parent, row, column, tabsName, vatName, currencyName);
}

// Two groups lie in rows 1 and 2 of one frame and the tab bar shows one of them at a time. The
// struct holds just pointers, so the copy kept by the connection works on the same widgets; the
// connection ends with the tab bar. The parent must have a grid layout.
TVatCurrencyPages MakeVatCurrencyPages(QWidget* parent, int row, int column, const QString& tabsName,
                                       const QString& vatName, const QString& currencyName)
{
    auto* frame = new QWidget(parent);
    auto* layout = new QGridLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    static_cast<QGridLayout*>(parent->layout())->addWidget(frame, row, column);
    TVatCurrencyPages pages;
    pages.Tabs = new QTabBar(frame);
    pages.Tabs->setObjectName(tabsName);
    pages.Tabs->addTab(u"DP&H"_s);
    pages.Tabs->addTab(u"M&ěna"_s);
    layout->addWidget(pages.Tabs, 0, 0);
    pages.Vat = NewGroup(frame, u" DPH "_s, 1, 0, 1, 1);
    pages.Vat->setObjectName(vatName);
    pages.Currency = NewGroup(frame, u" Měna "_s, 2, 0, 1, 1);
    pages.Currency->setObjectName(currencyName);
    pages.Currency->hide();
    // The empty row 3 takes the spare height, so the visible group stays directly under the tabs
    // whichever of the two it is.
    layout->setRowStretch(3, 1);
    QObject::connect(pages.Tabs, &QTabBar::currentChanged, pages.Tabs,
                     [pages](int tab) { ShowVatCurrencyPage(pages, tab == 1); });
    return pages;
}

// With foreign currency the tabs appear and the page stays as chosen. Without it the tabs vanish,
// so the VAT page has to be brought back first; otherwise the currency group could stay open with
// no tab to leave it.
void AdaptVatCurrencyPages(const TVatCurrencyPages& pages, bool foreign)
{
    pages.Tabs->setVisible(foreign);
    if (!foreign) {
        // The tab's signal would already turn the page when the index really changes, but not when
        // it is 0 already. It is silenced and the page set directly, so the turn is made exactly
        // once either way.
        const QSignalBlocker block(pages.Tabs);
        pages.Tabs->setCurrentIndex(0);
        ShowVatCurrencyPage(pages, false);
    }
}

// When the focus was in the group now hidden, it moves to the exchange rate or to the VAT date of
// the other group. A focus elsewhere is left alone, so turning the page from code does not pull
// the user away.
void ShowVatCurrencyPage(const TVatCurrencyPages& pages, bool currency)
{
    pages.Currency->setVisible(currency);
    pages.Vat->setVisible(!currency);
    QWidget* focused = QApplication::focusWidget();
    QGroupBox* hidden = currency ? pages.Vat : pages.Currency;
    QGroupBox* shown = currency ? pages.Currency : pages.Vat;
    if (!focused || !hidden->isAncestorOf(focused))
        return;
    const QString target = currency ? u"Kurz"_s : u"DatumDPH"_s;
    for (TFDBEdit* e : shown->findChildren<TFDBEdit*>())
        if (e->DataField() == target) {
            e->setFocus();
            return;
        }
}

bool IsVatCalculatorField(const TField* field)
{
    static const QStringList vatFields{u"ZaklDPHz"_s, u"DPHz"_s, u"ZaklDPHs"_s, u"DPHs"_s};
    return field && vatFields.contains(field->FieldName());
}

// Returns false when nothing was written: another field, a cancelled calculator, a field that
// cannot change or a refused edit. On success both the base and the tax of one rate are written,
// but the record is not posted; it stays in edit for the user.
bool EditVatFieldByCalculator(TField* field, const QString& dateField)
{
    if (!IsVatCalculatorField(field))
        return false;
    TDataSet* ds = field->DataSet();
    // The last letter of the name chooses the pair: from DPHs or ZaklDPHs the result goes to
    // ZaklDPHs and DPHs, from the names ending in z to the other two.
    bool reduced = field->FieldName().endsWith(u's');
    double amount = 0.0;
    bool accepted = false;
    double base = 0.0, vat = 0.0;
    // The calculator is given the date of the record, and today when the record has none.
    QDate date = ds->FieldByName(dateField)->AsDate();
    if (!date.isValid())
        date = QDate::currentDate();
    if (!shell::ShowVatCalculator(reduced, amount, accepted, date, field->IsNull() ? 0.0 : field->AsFloat(), base,
                                  vat) ||
        !accepted)
        return false;
    // Whether the fields can be changed is asked of the fields and the data
    // set, not of the record's state: a stored record in browse is put in
    // edit below rather than refused.
    const auto refuse = [](const TField* f) {
        MsgBoxInfo(QString(), u"Údaj %1 nelze změnit"_s.arg(f->DisplayLabel()));
        return false;
    };
    // The four fields are tested before the first write, so a refusal never leaves a base without
    // its tax. One locked field of the other rate is enough to refuse the result.
    for (const QString& name : {u"ZaklDPHs"_s, u"DPHs"_s, u"ZaklDPHz"_s, u"DPHz"_s}) {
        TField* f = ds->FieldByName(name);
        if (f->ReadOnly() || f->FieldKind() != dataset::TFieldKind::fkData || !ds->Active() || !ds->CanModify() ||
            (data::dmG && data::dmG->FieldIsReadOnly(*f)))
            return refuse(f);
    }
    if (ds->State() == TDataSetState::dsBrowse) {
        // An empty table has no record to put in edit, so it is refused like a locked field.
        if (ds->IsEmpty())
            return refuse(field);
        // The rules may refuse the edit (rights, period, a lock); they have
        // said why, and the result is given up with nothing written.
        try {
            ds->Edit();
        } catch (const dataset::EAbort&) {
            return false;
        }
    }
    if (ds->State() != TDataSetState::dsEdit && ds->State() != TDataSetState::dsInsert)
        return false;
    ds->FieldByName(reduced ? u"ZaklDPHs"_s : u"ZaklDPHz"_s)->SetValue(base);
    ds->FieldByName(reduced ? u"DPHs"_s : u"DPHz"_s)->SetValue(vat);
    return true;
}

// An empty or blank name is answered without asking the address book, and so is a call made before
// the ledger module exists.
bool PartnerInAddressBook(const QString& firma)
{
    return !firma.trimmed().isEmpty() && ledger::dmL && !ledger::dmL->LookupAdresyField(firma, u"Firma"_s).isEmpty();
}

bool CanTakeFocus(const QWidget* control)
{
    return control && control->isVisible() && control->isEnabled() && control->focusPolicy() != Qt::NoFocus;
}

// Answers the bevel's bottom-right corner in the window's coordinates. A bevel of 300 by 200 at
// (10, 20) gives (310, 220). If a scroll area on the way up ends at y = 200 in the window, 220
// lies beyond it, so the answer is false and pos is (0, 0), as it is for a missing or hidden
// bevel.
bool BevelCorner(const QWidget* window, const QWidget* bevel, QPoint& pos)
{
    if (!window || !bevel || !bevel->isVisibleTo(window)) {
        pos = QPoint(0, 0);
        return false;
    }
    pos = bevel->mapTo(window, QPoint(bevel->width(), bevel->height()));
    // Only while the detail's scroll box shows the corner: a panel hanging
    // from a corner scrolled away would stand outside the window or over
    // another part of it.
    for (const QWidget* w = bevel->parentWidget(); w && w != window; w = w->parentWidget()) {
        // The walk goes on to the window itself because scroll areas may be nested, and the corner
        // has to lie inside the right and bottom edge of each.
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(w)) {
            const QWidget* viewport = area->viewport();
            const QPoint sight = viewport->mapTo(window, QPoint(viewport->width(), viewport->height()));
            if (pos.x() > sight.x() || pos.y() > sight.y()) {
                pos = QPoint(0, 0);
                return false;
            }
        }
    }
    return true;
}

TFDBEdit* TfmCDocWindow::DisplayOnly(TFDBEdit* edit)
{
    ledger::SetEditEditable(edit, false);
    // Out of the tab order; a click still selects its text.
    edit->setFocusPolicy(Qt::ClickFocus);
    return edit;
}

// The label is found as the one whose buddy is the editor, so this works only for labels that were
// tied to it with setBuddy. Without the label a bare caption would remain in the row.
void TfmCDocWindow::SetEditRowVisible(TFDBEdit* edit, bool visible)
{
    edit->setVisible(visible);
    for (QLabel* label : edit->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (label->buddy() == edit)
            label->setVisible(visible);
}

// Double-entry books show the two accounts and the pairing symbol. Other books that are not a
// household show the column instead, and a household shows none of these nor the posting mode and
// state. Other fields in the group keep their visibility, and nothing changes while no company is
// open.
void TfmCDocWindow::AdaptPostingEdits(QWidget* group)
{
    if (!ledger::dmL || !ledger::dmL->IsFirmaOpen())
        return;
    const bool household = ledger::dmL->IsHousehold();
    const bool doubleEntry = ledger::dmL->IsDoubleEntry();
    for (TFDBEdit* e : group->findChildren<TFDBEdit*>()) {
        const QString f = e->DataField();
        if (f == u"UcetMD"_s || f == u"UcetD"_s || f == u"ParZnak"_s)
            SetEditRowVisible(e, doubleEntry);
        else if (f == u"Sloupec"_s)
            SetEditRowVisible(e, !doubleEntry && !household);
        else if (f == u"ZpusobUctovani"_s || f == u"Uctovano"_s)
            SetEditRowVisible(e, !household);
    }
}

// The three fields stay visible and only their editing is switched, by the company setting of the
// matching plural name: Stredisko follows Strediska, Vykon follows Vykony and Zakazka follows
// Zakazky. With no company open they cannot be edited.
void TfmCDocWindow::AdaptSplitEdits(const QList<TFDBEdit*>& edits)
{
    for (TFDBEdit* e : edits) {
        const QString f = e->DataField();
        if (f == u"Stredisko"_s || f == u"Vykon"_s || f == u"Zakazka"_s)
            ledger::SetEditEditable(e, ledger::dmL && ledger::dmL->IsFirmaOpen() &&
                                           ledger::dmL->FirmaBool(f == u"Stredisko"_s ? u"Strediska"_s
                                                                  : f == u"Vykon"_s   ? u"Vykony"_s
                                                                                      : u"Zakazky"_s));
    }
}

// The calls run in the order of the rows, each rate standing beside the base it belongs to.
// withoutTax adds one more row for the amount without tax and its mark.
void TfmCDocWindow::AddVatEdits(QGroupBox* group, dataset::TDataSource* source, const QString& dateLabel,
                                bool withoutTax)
{
    AddEdit(group, source, u"DatumDPH"_s, dateLabel);
    AddEdit(group, source, u"TypDPH"_s, u"T&yp"_s, 40);
    AddCompanion(group, source, u"CaNazevTypuDPH"_s, 120);
    AddEditBeside(AddEdit(group, source, u"ZaklDPHz"_s, u"Základ z"_s), u"ESazbaDPHz"_s, u"%"_s, 30);
    AddEdit(group, source, u"DPHz"_s, u"DPH z"_s);
    AddEditBeside(AddEdit(group, source, u"ZaklDPHs"_s, u"Základ s"_s), u"ESazbaDPHs"_s, u"%"_s, 30);
    AddEdit(group, source, u"DPHs"_s, u"DPH s"_s);
    if (withoutTax)
        AddCompanionBeside(AddEdit(group, source, u"BezDane"_s, u"Bez daně"_s), u"CaOznDPH0"_s, 60);
}

// Gives -1 when the parent has no grid layout or the widget is not in it. Callers place their own
// widget in the returned row without a test, so the anchor must have been added to its group's
// grid before.
int TfmCDocWindow::RowOf(QWidget* widget)
{
    auto* layout = qobject_cast<QGridLayout*>(widget->parentWidget()->layout());
    const int index = layout ? layout->indexOf(widget) : -1;
    if (index < 0)
        return -1;
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    layout->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    return row;
}

namespace {

// The first free column of a row of the group's grid, right of column 1.
int FreeColumnOf(QGridLayout* layout, int row)
{
    // Columns 0 and 1 belong to the label and the editor. In a row that already holds a rate in
    // column 2 and its "%" in column 3, the answer is 4.
    int column = 2;
    while (layout->itemAtPosition(row, column))
        ++column;
    return column;
}

}  // namespace

// Takes the row and the data source from the anchor, so the new editor always shows the same
// record. The width is held within 20 pixels above the given one, which keeps a short field such
// as a rate from being stretched.
TFDBEdit* TfmCDocWindow::AddEditBeside(TFDBEdit* anchor, const QString& field, const QString& after, int width)
{
    auto* group = anchor->parentWidget();
    auto* layout = static_cast<QGridLayout*>(group->layout());
    const int row = RowOf(anchor);
    auto* edit = new TFDBEdit(group);
    edit->setObjectName(u"fed"_s + field + (anchor->DataSource() == &m_dsItems ? u"Polozka"_s : QString()));
    edit->SetDataSource(anchor->DataSource());
    edit->SetDataField(field);
    edit->setMinimumWidth(width);
    edit->setMaximumWidth(width + 20);
    edit->installEventFilter(this);
    edit->OnDefaultDBValue = nullptr;
    const int column = FreeColumnOf(layout, row);
    layout->addWidget(edit, row, column);
    if (!after.isEmpty()) {
        auto* text = new QLabel(after, group);
        text->setBuddy(edit);
        layout->addWidget(text, row, column + 1);
    }
    return edit;
}

// A companion on a row of its own is kept without an anchor, so AdaptCompanions shows it whenever
// its field exists in the open table.
TFDBEdit* TfmCDocWindow::AddCompanion(QGroupBox* group, dataset::TDataSource* source, const QString& field, int width,
                                      const QString& label)
{
    TFDBEdit* edit = DisplayOnly(AddEdit(group, source, field, label, width));
    m_companions.push_back({edit, nullptr});
    return edit;
}

TFDBEdit* TfmCDocWindow::AddCompanionBeside(TFDBEdit* anchor, const QString& field, int width)
{
    TFDBEdit* edit = DisplayOnly(AddEditBeside(anchor, field, QString(), width));
    // Lifts the limit AddEditBeside has just set: a name shown here may need more room than a
    // rate.
    edit->setMaximumWidth(QWIDGETSIZE_MAX);
    // The anchor is kept with it, so the companion disappears together with the editor it
    // explains.
    m_companions.push_back({edit, anchor});
    return edit;
}

namespace {

// A label showing the text of a field of the current record.
class TFieldText : public QLabel {
public:
    TFieldText(QWidget* parent, dataset::TDataSource* source, const QString& field)
        : QLabel(parent), m_link(*this, field)
    {
        // The text is also loaded by hand, so the label is right from the start even if the source
        // was already open and reports no change.
        m_link.SetDataSource(source);
        Reload();
    }
    void Reload()
    {
        // A closed or empty table, or one without the field, gives an empty text instead of the
        // last record's value.
        TDataSet* ds = m_link.DataSet();
        TField* f = ds && ds->Active() && !ds->IsEmpty() ? ds->FindField(m_link.Field) : nullptr;
        setText(f ? f->AsString() : QString());
    }

private:
    class TLink : public dataset::TDataLink {
    public:
        // The owner is kept by reference and the link is its member, so both live equally long.
        // The field is kept by name and looked up at each reload, which lets the table be closed
        // and opened again without a stale pointer to the field.
        TLink(TFieldText& owner, QString field) : Field(std::move(field)), m_owner(owner) {}
        QString Field;

    protected:
        void ActiveChanged() override { m_owner.Reload(); }
        void RecordChanged(TField*) override { m_owner.Reload(); }
        void EditingChanged() override { m_owner.Reload(); }

    private:
        TFieldText& m_owner;
    } m_link;
};

}  // namespace

// A negative column means the next free one in the row; a given column is used as it is, even if
// something stands there.
QLabel* TfmCDocWindow::AddFieldText(QGroupBox* group, dataset::TDataSource* source, const QString& field, int row,
                                    int column)
{
    auto* layout = static_cast<QGridLayout*>(group->layout());
    auto* text = new TFieldText(group, source, field);
    text->setObjectName(u"la"_s + field + (source == &m_dsItems ? u"Polozka"_s : QString()));
    layout->addWidget(text, row, column < 0 ? FreeColumnOf(layout, row) : column);
    return text;
}

QLabel* TfmCDocWindow::AddHomeCurrencyLabel(TFDBEdit* anchor)
{
    auto* group = anchor->parentWidget();
    auto* layout = static_cast<QGridLayout*>(group->layout());
    const int row = RowOf(anchor);
    auto* label = new QLabel(group);
    label->setObjectName(u"laMenaVlastni"_s + (anchor->DataSource() == &m_dsItems ? u"Polozka"_s : QString()));
    layout->addWidget(label, row, FreeColumnOf(layout, row));
    // The label has no text yet. AdaptCompanions fills in the company's currency and decides
    // whether it is seen, so one change of company reaches every label in this list.
    m_homeCurrencyLabels << label;
    return label;
}

// Has to run after AdaptLayout, as FormCreate and FirmaChanged do, because it reads whether the
// anchor is hidden. isHidden is asked rather than isVisible, since before the window is shown
// nothing in it counts as visible and the companions would all vanish.
void TfmCDocWindow::AdaptCompanions()
{
    const bool open = ledger::dmL && ledger::dmL->IsFirmaOpen();
    for (const auto& [e, anchor] : m_companions) {
        TDataSet* ds = e->DataSet();
        SetEditRowVisible(e, ds && ds->Active() && ds->FindField(e->DataField()) && (!anchor || !anchor->isHidden()));
    }
    // The home currency is worth naming only where other currencies are kept as well.
    const bool foreign = open && ledger::dmL->FirmaBool(u"PouzitCiziMeny"_s);
    for (QLabel* label : m_homeCurrencyLabels) {
        label->setText(open ? ledger::dmL->FirmaString(u"Mena"_s) : QString());
        label->setVisible(foreign);
    }
}

// The count is shown from one item up; for a document without items, or no document, its row is
// hidden instead of showing 0.
void TfmCDocWindow::UpdateItemCount()
{
    if (!m_itemCountEdit)
        return;
    const bool any =
        m_header.Active() && !m_header.IsEmpty() && m_header.FieldByName(u"PocetPolozek"_s)->AsInteger() > 0;
    SetEditRowVisible(m_itemCountEdit, any);
}

// An action with a key is also added to the window, because its shortcut context covers the widget
// the action belongs to and its children. Without that the key would not work while an editor or a
// grid of the window has the focus.
QAction* NewFunctionCommand(QWidget* window, QMenu* functions, const QString& name, const QString& caption,
                            const QString& hint, const QKeySequence& key)
{
    auto* action = new QAction(caption, window);
    action->setObjectName(name);
    action->setStatusTip(hint);
    action->setToolTip(hint);
    if (!key.isEmpty()) {
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        window->addAction(action);
    }
    functions->addAction(action);
    return action;
}

QAction* TfmCDocWindow::AddCommand(const QString& name, const QString& caption, const QString& hint,
                                   const QKeySequence& key)
{
    QAction* action = NewFunctionCommand(this, pmEditor()->FunctionsMenu(), name, caption, hint, key);
    // The name is the key Command searches by. Adding a second command of the same name replaces
    // the first in the map, while both stay in the menu.
    m_commands[name] = action;
    return action;
}

void TfmCDocWindow::AddSeparator() { pmEditor()->FunctionsMenu()->addSeparator(); }

// An unknown name gives null, which UpdateCommands relies on: a window that did not add a command
// is simply passed over.
QAction* TfmCDocWindow::Command(const QString& name) const
{
    const auto it = m_commands.find(name);
    return it == m_commands.end() ? nullptr : it->second;
}

// Shows exactly the named columns in the named order. It needs an open table, as the columns come
// from its fields, and does nothing otherwise. A name without a column is skipped and leaves no
// gap.
void TfmCDocWindow::SetColumns(TFDBGrid* grid, const QStringList& fields)
{
    TDataSet* ds = grid->DataSet();
    if (!ds || !ds->Active())
        return;
    // The titles are measured and the grid laid out once, at the end.
    struct TLayoutScope {
        TFDBGrid* Grid;
        explicit TLayoutScope(TFDBGrid* grid) : Grid(grid) { Grid->BeginLayout(); }
        ~TLayoutScope() { Grid->EndLayout(); }
        TLayoutScope(const TLayoutScope&) = delete;
        TLayoutScope& operator=(const TLayoutScope&) = delete;
    } layout(grid);
    for (int c = 0; c < grid->ColumnCount(); ++c)
        if (TField* f = grid->ColumnField(c))
            grid->setColumnHidden(c, !fields.contains(f->FieldName()));
    // The declared order.
    auto* header = grid->horizontalHeader();
    // The target counts only the columns found. For A, X, B with no column X, A moves to place 0
    // and B to place 1; the hidden columns end up behind them.
    int target = 0;
    for (const QString& name : fields)
        for (int c = 0; c < grid->ColumnCount(); ++c)
            if (TField* f = grid->ColumnField(c); f && f->FieldName() == name) {
                // moveSection works with places on the screen, not with model columns, and earlier
                // moves shift those places. The current place is therefore asked again for every
                // column.
                header->moveSection(header->visualIndex(c), target++);
                break;
            }
}

// --- creation ---------------------------------------------------------------------------------

void TfmCDocWindow::FormCreate()
{
    // The items are shown by the pages; the navigator's series cursor is the
    // ledger's register of document series.
    UnlinkItems();
    // The items may have been left read-only by a view of all items; a new window starts with them
    // writable.
    m_items.SetReadOnly(false);
    AddDataSource(&m_dsHeader);
    AddDataSource(&m_dsItems);
    FDBGrid1()->SetDataSource(&m_dsHeader);
    fiMaster().SetDataSource(&m_dsHeader);
    m_fiItems.SetName(m_decl.ItemsFieldsInfo);
    m_fiItems.SetDataSource(&m_dsItems);
    AddFieldsInfo(&m_fiItems);
    // The tree reads the series through a table of its own on the ledger's database, so moving in
    // it does not move the ledger's shared register.
    NavigatorTable().SetDatabase(ledger::dmL ? ledger::dmL->taDoklRady.Database() : nullptr);
    NavigatorTable().SetTableName(u"LDOKLADY.DB"_s);
    if (ledger::dmL && ledger::dmL->IsFirmaOpen())
        ledger::FillNavigatorWithAgendaDoklRady(this, m_decl.Agenda);
    m_previousNode = twNavig()->currentItem();
    // The posting pages exist only in double-entry books and are created once, before the tabs are
    // decided. Whether the user may reach them is settled separately by PostingAllowed.
    if (ledger::dmL && ledger::dmL->IsFirmaOpen() && ledger::dmL->IsDoubleEntry() && !m_decl.PostingTable.isEmpty()) {
        ledger::TZauctovaniFields headerFields;
        headerFields.DoklRada = m_decl.SeriesField;
        headerFields.DoklCislo = m_decl.NumberField;
        // The item's page uses the same series and number plus the item's key, so it narrows the
        // document's lines to those of one item.
        ledger::TZauctovaniFields itemFields = headerFields;
        itemFields.Klic = u"Klic"_s;
        const bool headerPageOnly = std::find(m_decl.SinglePages.begin(), m_decl.SinglePages.end(),
                                              TDocPage::Posting) != m_decl.SinglePages.end();
        if (m_decl.SingleTabSet && headerPageOnly) {
            // One tab set whose posting tab is the document's.
            m_postingPage =
                ledger::CreateZauctovaniPage(this, nullptr, m_paZauctovani, headerFields, m_decl.Agenda, &m_dsHeader);
        } else if (m_decl.SingleTabSet) {
            m_postingPage = ledger::CreateZauctovaniPage(this, nullptr, m_paZauctovaniPolozky, itemFields,
                                                         m_decl.Agenda, &m_dsItems);
        } else {
            m_postingPage =
                ledger::CreateZauctovaniPage(this, nullptr, m_paZauctovani, headerFields, m_decl.Agenda, &m_dsHeader);
            m_itemPostingPage = ledger::CreateZauctovaniPage(this, nullptr, m_paZauctovaniPolozky, itemFields,
                                                             m_decl.Agenda, &m_dsItems);
        }
    }
    TfmAbsDbNvg::FormCreate();
    // One function serves the grids and the editors, so a default offered in the list and in the
    // editor of the same field cannot differ.
    const auto fill = [this](QObject*, TDataSet*, TField* field) { FillDefault(field); };
    FDBGrid1()->OnDefaultDBValue = fill;
    m_grid2->OnDefaultDBValue = fill;
    for (TFDBEdit* e : findChildren<TFDBEdit*>())
        e->OnDefaultDBValue = fill;
    AdaptLayout();
    // The detail's height the user left, over the one the layout designs.
    if (const int height = std::exchange(m_storedBoxHeight, -1); height > 0)
        SetTopPanelHeight(height);
    AdaptCompanions();
    UpdatePostingTabs();
    m_page = TDocPage::List;
    SyncTabs();
    // From and to are the same here: the call is made to set links, visibility and read-only
    // states for the first time. ShowPage would return at once, since the page is already the
    // list.
    ApplyPage(TDocPage::List, TDocPage::List);
    // The node the settings selected shows its series.
    bool allow = true;
    // The two steps the tree's handler takes are called directly, because the node is already
    // current and no change would announce it. The answer in allow is not used, as there is no
    // earlier node to return to.
    NavigatorChanging(twNavig()->currentItem(), allow);
    m_previousNode = twNavig()->currentItem();
    NavigatorChanged();
    ApplySummaryLock();
    UpdateItemCount();
}

void TfmCDocWindow::FormDestroy()
{
    // The module's resting state: the items are the detail of their
    // documents and writable.
    m_items.SetReadOnly(false);
    // The tables belong to the module and are used after this window too, so the links to the
    // window's series tree must not remain in them.
    LinkItemsToHeader();
    TfmAbsDbNvg::FormDestroy();
    if (m_postingPage) {
        ledger::TfmZauctovani* page = m_postingPage.data();
        ledger::FreeZauctovaniPage(page);
    }
    if (m_itemPostingPage) {
        ledger::TfmZauctovani* page = m_itemPostingPage.data();
        ledger::FreeZauctovaniPage(page);
    }
}

void TfmCDocWindow::FormActivate()
{
    TfmAbsDbNvg::FormActivate();
    UpdateBalance();
}

void TfmCDocWindow::InitAccessEntity() { m_accessEntity = data::FindAccessEntity(m_decl.Entity); }

void TfmCDocWindow::CloseIfNoAccess()
{
    TfmAbsDbNvg::CloseIfNoAccess();
    UpdatePostingTabs();
}

// With no company open only AdaptToFirma runs, because the rest reads the company's settings and
// series. Otherwise the tabs and the layout come first, then the companions that depend on the
// layout, and last the series, the data and the locks.
void TfmCDocWindow::FirmaChanged()
{
    AdaptToFirma();
    if (!ledger::dmL || !ledger::dmL->IsFirmaOpen())
        return;
    UpdatePostingTabs();
    AdaptLayout();
    AdaptCompanions();
    // Filling the tree makes nodes current one after another; the flag keeps its handler quiet
    // meanwhile. NavigatorChanged is then called once for the final node.
    NavigatorUpdating = true;
    ledger::FillNavigatorWithAgendaDoklRady(this, m_decl.Agenda);
    NavigatorUpdating = false;
    LoadCurrentView();
    NavigatorChanged();
    ApplySummaryLock();
}

// Asked again at each change of company or rights, so the conditions are tested from the cheapest:
// a window without a posting table never reaches the user's rights.
bool TfmCDocWindow::PostingAllowed()
{
    return !m_decl.PostingTable.isEmpty() && ledger::dmL && ledger::dmL->IsFirmaOpen() &&
           ledger::dmL->IsDoubleEntry() && data::CurrentUser &&
           data::CurrentUser->HasRight(m_decl.Entity, kPostingRight);
}

// The declared tabs are fixed, so one more than declared means that the posting tab is there. A
// tab added to the first set in any other way would be mistaken for it.
bool TfmCDocWindow::HasPostingTabs() const { return TabSet1()->count() > m_decl.Tabs1.size(); }

// The posting tab is always the last one. In a single tab set its page in SinglePages must
// therefore stand at the index right behind the declared tabs, or PageOfTabs would open another
// page.
void TfmCDocWindow::UpdatePostingTabs()
{
    m_syncing = true;
    if (PostingAllowed()) {
        if (!HasPostingTabs()) {
            TabSet1()->addTab(m_decl.PostingTab1);
            if (m_tabSet2)
                m_tabSet2->addTab(m_decl.PostingTab2);
        }
    } else if (HasPostingTabs()) {
        // The window leaves the posting page before its tab is removed, otherwise m_page would
        // name a page without a tab. m_syncing is raised again afterwards, because SyncTabs inside
        // ShowPage lowers it and the removal itself moves the current tab.
        if (m_page == TDocPage::Posting || m_page == TDocPage::ItemPosting) {
            m_syncing = false;
            ShowPage(TDocPage::List);
            m_syncing = true;
        }
        TabSet1()->removeTab(TabSet1()->count() - 1);
        if (m_tabSet2 && m_tabSet2->count() > m_decl.Tabs2.size())
            m_tabSet2->removeTab(m_tabSet2->count() - 1);
    }
    m_syncing = false;
    RefreshPostingState();
}

// --- pages --------------------------------------------------------------------------------------

int TfmCDocWindow::ItemsPageCount() const { return m_tabSet2 ? m_tabSet2->count() : 0; }

// With two sets the first one decides between the list (0), the document's posting (2) and the
// items, where the second set picks the page: tabs 1 and 2 give all items. A single set uses the
// window's own order or the standard five. An index out of range falls back to the list, or to the
// items in the second set.
TDocPage TfmCDocWindow::PageOfTabs(int tab1, int tab2) const
{
    if (m_decl.SingleTabSet) {
        if (!m_decl.SinglePages.empty())
            return tab1 >= 0 && tab1 < static_cast<int>(m_decl.SinglePages.size()) ? m_decl.SinglePages[tab1]
                                                                                   : TDocPage::List;
        static const TDocPage pages[] = {TDocPage::List, TDocPage::Items, TDocPage::Detail, TDocPage::AllItems,
                                         TDocPage::ItemPosting};
        return tab1 >= 0 && tab1 < 5 ? pages[tab1] : TDocPage::List;
    }
    if (tab1 == 0)
        return TDocPage::List;
    if (tab1 == 2)
        return TDocPage::Posting;
    static const TDocPage items[] = {TDocPage::Items, TDocPage::Detail, TDocPage::AllItems, TDocPage::ItemPosting};
    return tab2 >= 0 && tab2 < 4 ? items[tab2] : TDocPage::Items;
}

// The reverse of PageOfTabs; the two have to be changed together. With two sets both posting page
// and list leave the second set on its first tab, so the way back to the items starts at their
// grid.
void TfmCDocWindow::SyncTabs()
{
    m_syncing = true;
    if (m_decl.SingleTabSet && !m_decl.SinglePages.empty()) {
        const auto it = std::find(m_decl.SinglePages.begin(), m_decl.SinglePages.end(), m_page);
        TabSet1()->setCurrentIndex(it == m_decl.SinglePages.end() ? 0
                                                                  : static_cast<int>(it - m_decl.SinglePages.begin()));
    } else if (m_decl.SingleTabSet) {
        const int index = m_page == TDocPage::List       ? 0
                          : m_page == TDocPage::Items    ? 1
                          : m_page == TDocPage::Detail   ? 2
                          : m_page == TDocPage::AllItems ? 3
                                                         : 4;
        TabSet1()->setCurrentIndex(index);
    } else {
        TabSet1()->setCurrentIndex(m_page == TDocPage::List ? 0 : m_page == TDocPage::Posting ? 2 : 1);
        const int index = m_page == TDocPage::Detail        ? 1
                          : m_page == TDocPage::AllItems    ? 2
                          : m_page == TDocPage::ItemPosting ? 3
                                                            : 0;
        m_tabSet2->setCurrentIndex(index);
    }
    m_syncing = false;
}

void TfmCDocWindow::TabSet1Change(int newTab, bool& allowChange)
{
    if (m_syncing || IsLoadingOrDestroying())
        return;
    // The page decides whether the tab may move. When storing the record fails the answer is
    // false, the tab stays and the base class is not told of a change.
    allowChange = ShowPage(PageOfTabs(newTab, m_tabSet2 ? m_tabSet2->currentIndex() : 0));
    if (allowChange)
        TfmAbsDbNvg::TabSet1Change(newTab, allowChange);
}

// Moves between pages that show the same record let it stay in edit: the items and their detail,
// the list and the texts. Any other move stores the record of the page being left, the header or
// the item, and false stops the move. From the view of all items nothing is stored here.
bool TfmCDocWindow::PostPending(TDocPage from, TDocPage to)
{
    const bool itemPair =
        (from == TDocPage::Items || from == TDocPage::Detail) && (to == TDocPage::Items || to == TDocPage::Detail);
    if (itemPair)
        return true;
    // The list and the texts both show the document.
    const bool headerPair =
        (from == TDocPage::List || from == TDocPage::Texts) && (to == TDocPage::List || to == TDocPage::Texts);
    if (headerPair)
        return true;
    if (from == TDocPage::List || from == TDocPage::Posting || from == TDocPage::Texts)
        return data::PostWithErrorMessage(m_header);
    if (from == TDocPage::Items || from == TDocPage::Detail || from == TDocPage::ItemPosting)
        return data::PostWithErrorMessage(m_items);
    return true;
}

// The one way to change the page: tabs, double clicks and commands all come through here. False
// means the old page still stands, with the record still in edit if it could not be stored.
bool TfmCDocWindow::ShowPage(TDocPage page)
{
    if (page == m_page)
        return true;
    if ((page == TDocPage::Posting || page == TDocPage::ItemPosting) && !HasPostingTabs())
        return false;
    if (!PostPending(m_page, page))
        return false;
    const TDocPage from = m_page;
    // Set before ApplyPage, because the commands and tab images refreshed there already read
    // m_page. The tabs follow last, so they never show a page that was refused.
    m_page = page;
    ApplyPage(from, page);
    SyncTabs();
    return true;
}

// After this the items are those of the current header record, matched by series and number. An
// existing link is left alone, which spares the items a needless reading and keeps the current
// one.
void TfmCDocWindow::LinkItemsToHeader()
{
    if (m_items.MasterSource() == &m_dsHeader)
        return;
    // The old source is taken off before the fields change. Otherwise the items would for a moment
    // be matched to the series tree through the document's key fields.
    m_items.SetMasterSource(nullptr);
    m_items.SetMasterFields(KeyFields());
    m_items.SetMasterSource(&m_dsHeader);
}

// Without a master the table holds the items of all documents, which is why the items grid is
// suspended on pages that do not show it.
void TfmCDocWindow::UnlinkItems()
{
    if (!m_items.MasterSource())
        return;
    m_items.SetMasterSource(nullptr);
    m_items.SetMasterFields(QString());
}

// Gives the page of all items its own table and grid, so the items table can stay with the current
// document. To be called by a derived window before that page is first shown. The columns are only
// noted here, since the table may still be closed, and are set by LinkAllItemsView.
void TfmCDocWindow::UseAllItemsView(TFTable& table, dataset::TDataSource& source, const QStringList& columns)
{
    m_allItems = &table;
    m_allItemsColumns = columns;
    m_grAllP = new TFDBGrid(m_itemsArea);
    m_grAllP->setObjectName(u"grAllP"_s);
    static_cast<QVBoxLayout*>(m_itemsArea->layout())->insertWidget(1, m_grAllP, 1);
    m_grAllP->SetDataSource(&source);
    m_grAllP->SetReadOnly(true);
    QPalette palette = m_grAllP->palette();
    // The disabled text colour tells the user that this grid cannot be written to, while selecting
    // and scrolling still work.
    palette.setColor(QPalette::Text, QApplication::palette().color(QPalette::Disabled, QPalette::Text));
    m_grAllP->setPalette(palette);
    m_grAllP->hide();
    if (dataset::TDataSetModel* model = m_grAllP->DataSetModel())
        model->SetSuspended(true);
}

void TfmCDocWindow::LinkAllItemsView()
{
    if (!m_allItems)
        return;
    const QString rada = SeriesOfNode();
    // At the root there is no series, so the table is left without a master and holds the items of
    // every series. Below the root it follows the tree's current series.
    m_allItems->SetMasterSource(nullptr);
    m_allItems->SetMasterFields(rada.isEmpty() ? QString() : u"Rada"_s);
    if (!rada.isEmpty())
        m_allItems->SetMasterSource(&NavigatorSource());
    if (m_allItems->Active())
        m_allItems->Refresh();
    else
        m_allItems->Open();
    // The columns are arranged on the first opening only: the list is emptied as it is used, so an
    // order the user has set later is not undone by the next change of series.
    if (!m_allItemsColumns.isEmpty() && m_allItems->Active())
        SetColumns(m_grAllP, std::exchange(m_allItemsColumns, {}));
}

// The header has to be found first: where the items are linked to it, they can only be found once
// their document is current. An item that is gone, or a note that was not taken, leaves the tables
// where they are.
void TfmCDocWindow::LocateNoted()
{
    if (!m_note.Valid)
        return;
    if (m_header.Active())
        m_header.Locate(KeyFields(), QVariantList{m_note.Rada, m_note.Cislo});
    if (m_items.Active())
        m_items.Locate(KeyFields() + u";Klic"_s, QVariantList{m_note.Rada, m_note.Cislo, m_note.Klic});
}

// The table and the grid are switched together, and the text colour shows the state. The table's
// own flag matters too, because the item detail and the commands write to it without the grid.
void TfmCDocWindow::SetItemsWritable(bool writable)
{
    m_items.SetReadOnly(!writable);
    m_grid2->SetReadOnly(!writable);
    QPalette palette = m_grid2->palette();
    palette.setColor(QPalette::Text, writable ? QApplication::palette().color(QPalette::Text)
                                              : QApplication::palette().color(QPalette::Disabled, QPalette::Text));
    m_grid2->setPalette(palette);
}

// The header is locked in the view of all items, where the current item need not belong to it.
// With two tab sets it is locked beside the item's detail and posting as well.
bool TfmCDocWindow::HeaderLockedOn(TDocPage page) const
{
    return page == TDocPage::AllItems ||
           (!m_decl.SingleTabSet && (page == TDocPage::Detail || page == TDocPage::ItemPosting));
}

QString TfmCDocWindow::KeyFields() const { return m_decl.SeriesField + u';' + m_decl.NumberField; }

void TfmCDocWindow::SetHeaderEditors(bool enabled) { m_headerBox->setEnabled(enabled); }

bool TfmCDocWindow::HeaderEditorsEnabled() const { return m_headerBox->isEnabled(); }

void TfmCDocWindow::SuspendHiddenItemsGrid(bool hidden)
{
    if (dataset::TDataSetModel* model = m_grid2->DataSetModel())
        model->SetSuspended(hidden);
}

// The order matters: the hidden grid is suspended, the current item noted, the links changed, the
// item found again, and only then are the panels shown and the grid woken. Showing first would
// make the grid draw the items through a link about to be replaced.
void TfmCDocWindow::ApplyPage(TDocPage from, TDocPage to)
{
    // The items' grid reads the items only while it is shown: unlinked on
    // the list page they are every item of the book.
    const bool ownView = m_allItems != nullptr;
    const bool itemsGrid = to == TDocPage::Items || (to == TDocPage::AllItems && !ownView);
    if (!itemsGrid)
        SuspendHiddenItemsGrid(true);
    // The item current now, to be found again after the links change; from
    // a view of all items, its current item.
    m_note = {};
    if (ownView && from == TDocPage::AllItems) {
        if (m_allItems->Active() && !m_allItems->IsEmpty()) {
            m_note.Rada = m_allItems->FieldByName(m_decl.SeriesField)->AsString();
            m_note.Cislo = m_allItems->FieldByName(m_decl.NumberField)->AsString();
            m_note.Klic = m_allItems->FieldByName(u"Klic"_s)->AsInteger();
            m_note.Valid = true;
        }
    } else if (m_items.Active() && !m_items.IsEmpty() && IsItemPage(from)) {
        // Taken only when leaving an items page. On the other pages the items are unlinked, so
        // their current record says nothing about what the user was looking at.
        m_note.Rada = m_items.FieldByName(m_decl.SeriesField)->AsString();
        m_note.Cislo = m_items.FieldByName(m_decl.NumberField)->AsString();
        m_note.Klic = m_items.FieldByName(u"Klic"_s)->AsInteger();
        m_note.Valid = true;
    }
    switch (to) {
        case TDocPage::List:
        case TDocPage::Posting:
        case TDocPage::Texts:
            UnlinkItems();
            // Coming back from all items, the list moves to the document of the item that was
            // current there, so the user stays with the same document.
            if (from == TDocPage::AllItems && m_note.Valid)
                m_header.Locate(KeyFields(), QVariantList{m_note.Rada, m_note.Cislo});
            break;
        case TDocPage::Items:
        case TDocPage::Detail:
        case TDocPage::ItemPosting:
            if (from == TDocPage::AllItems) {
                // The items are freed first, so that moving the header to the noted document does
                // not pull them through a link on the way. Only then are they linked to the
                // document found.
                UnlinkItems();
                if (m_note.Valid)
                    m_header.Locate(KeyFields(), QVariantList{m_note.Rada, m_note.Cislo});
            }
            LinkItemsToHeader();
            // Between the items and their detail the current item stays as it
            // is, edited or not.
            if (!((from == TDocPage::Items || from == TDocPage::Detail) &&
                  (to == TDocPage::Items || to == TDocPage::Detail)))
                LocateNoted();
            break;
        case TDocPage::AllItems:
            if (ownView) {
                // The items stay those of the current document.
                LinkItemsToHeader();
                LinkAllItemsView();
                if (m_note.Valid && m_allItems->Active())
                    m_allItems->Locate(KeyFields() + u";Klic"_s, QVariantList{m_note.Rada, m_note.Cislo, m_note.Klic});
                break;
            }
            // Without a table of its own this view uses the items table itself: free at the root,
            // or tied to the tree's series below it. That is also why it is read-only here and why
            // the next page must link the items again.
            UnlinkItems();
            if (!SeriesOfNode().isEmpty()) {
                m_items.SetMasterFields(u"Rada"_s);
                m_items.SetMasterSource(&NavigatorSource());
            }
            LocateNoted();
            break;
    }
    if (ownView) {
        if (to != TDocPage::AllItems) {
            if (dataset::TDataSetModel* model = m_grAllP->DataSetModel())
                model->SetSuspended(true);
        } else if (dataset::TDataSetModel* model = m_grAllP->DataSetModel()) {
            model->SetSuspended(false);
        }
        m_grAllP->setVisible(to == TDocPage::AllItems);
    }
    // With its own view the items table is not on show and stays writable for the current
    // document.
    SetItemsWritable(to != TDocPage::AllItems || ownView);
    SetHeaderEditors(!HeaderLockedOn(to));
    FDBGrid1()->setVisible(to == TDocPage::List);
    m_itemsArea->setVisible(IsItemPage(to));
    m_grid2->setVisible(itemsGrid);
    if (itemsGrid)
        SuspendHiddenItemsGrid(false);
    m_itemDetailScroll->setVisible(to == TDocPage::Detail);
    m_paZauctovaniPolozky->setVisible(to == TDocPage::ItemPosting);
    m_paZauctovani->setVisible(to == TDocPage::Posting);
    m_paTexty->setVisible(to == TDocPage::Texts);
    if (to == TDocPage::Posting && m_postingPage)
        m_postingPage->RefreshData();
    if (to == TDocPage::ItemPosting) {
        if (m_decl.SingleTabSet && m_postingPage)
            m_postingPage->RefreshData();
        else if (m_itemPostingPage)
            m_itemPostingPage->RefreshData();
    }
    // The focus is moved only once the window is complete; during creation it would fire the
    // filters and handlers of a half-built form. A target that is not visible is left alone.
    if (IsCreated()) {
        QWidget* focus = to == TDocPage::List                   ? static_cast<QWidget*>(FDBGrid1())
                         : to == TDocPage::Detail               ? m_itemDetail
                         : to == TDocPage::AllItems && m_grAllP ? static_cast<QWidget*>(m_grAllP)
                                                                : static_cast<QWidget*>(m_grid2);
        if (to == TDocPage::Posting && m_postingPage)
            focus = m_postingPage->FDBGridZauctovani();
        if (focus && focus->isVisible())
            focus->setFocus();
    }
    // The derived window is told when the links and the visibility are final, but before the locks
    // and commands, so what it changes there is still taken into account.
    PageShown(from, to);
    ApplySummaryLock();
    UpdateCommands();
    TabSet1()->update();
    if (m_tabSet2)
        m_tabSet2->update();
}

void TfmCDocWindow::GridDoubleClicked()
{
    TfmAbsDbNvg::GridDoubleClicked();
    // ItemsOffered lets a window keep its list from opening items; the double click then does only
    // what the base class does.
    if (!IsLoadingOrDestroying() && m_page == TDocPage::List && ItemsOffered())
        ShowPage(TDocPage::Items);
}

// Brings the user to a field's column, for example after its value was refused. It may change the
// page, which stores pending edits, so it gives up when that fails. A field of neither table is
// ignored.
void TfmCDocWindow::FocusGridField(dataset::TField* field)
{
    if (!field)
        return;
    TFDBGrid* grid = nullptr;
    if (field->DataSet() == &m_header) {
        if (m_page != TDocPage::List && !ShowPage(TDocPage::List))
            return;
        grid = FDBGrid1();
    } else if (field->DataSet() == &m_items) {
        if (m_page != TDocPage::Items && !ShowPage(TDocPage::Items))
            return;
        grid = m_grid2;
    } else {
        return;
    }
    if (!grid->isVisible() || !grid->isEnabled())
        return;
    grid->setFocus();
    for (int c = 0; c < grid->ColumnCount(); ++c)
        if (grid->ColumnField(c) == field) {
            grid->SetSelectedIndex(c);
            break;
        }
}

// A single command that goes both ways. In a single tab set the detail returns to the items, with
// two sets it returns to the list; the document's posting page leads to the items.
void TfmCDocWindow::ChangeGrid()
{
    if (m_decl.SingleTabSet)
        ShowPage(m_page == TDocPage::List || m_page == TDocPage::Detail ? TDocPage::Items : TDocPage::List);
    else
        ShowPage(m_page == TDocPage::List || m_page == TDocPage::Posting ? TDocPage::Items : TDocPage::List);
}

// No document means no images. A single tab set counts the items, so 0 gives 7 for the items and 9
// for the detail, and one or more give 6 and 8. With two sets the first one shows whether the
// document is a summary one and how it is posted.
int TfmCDocWindow::GetTabImageIndex(int index)
{
    if (!m_header.Active() || m_header.IsEmpty())
        return -1;
    const int count = m_header.FieldByName(u"PocetPolozek"_s)->AsInteger();
    if (m_decl.SingleTabSet) {
        // By the page the tab shows: the windows order their pages differently.
        if (index <= 0 || index >= TabSet1()->count())
            return -1;
        switch (PageOfTabs(index, 0)) {
            case TDocPage::Items:
                return count < 1 ? 7 : 6;
            case TDocPage::Detail:
                return count < 1 ? 9 : 8;
            case TDocPage::AllItems:
                return 10;
            case TDocPage::ItemPosting:
                // On the list page the items are not tied to the document, so their current record
                // must not decide the image; the one for not posted is shown instead.
                return m_page != TDocPage::List && m_items.Active() && !m_items.IsEmpty()
                           ? PostedImage(m_items.FieldByName(u"Uctovano"_s)->AsString())
                           : 12;
            default:
                return -1;
        }
    }
    if (index == 1)
        return m_header.FieldByName(u"SlozenyDokl"_s)->AsBoolean() ? 6 : 7;
    if (index == 2)
        return PostedImage(m_header.FieldByName(u"Uctovano"_s)->AsString());
    return -1;
}

int TfmCDocWindow::GetTab2ImageIndex(int index)
{
    if (!m_header.Active() || m_header.IsEmpty())
        return -1;
    switch (index) {
        case 1:
            return m_header.FieldByName(u"PocetPolozek"_s)->AsInteger() < 1 ? 9 : 8;
        case 2:
            return 10;
        case 3:
            return m_items.Active() && !m_items.IsEmpty() ? PostedImage(m_items.FieldByName(u"Uctovano"_s)->AsString())
                                                          : 12;
        default:
            return -1;
    }
}

// --- navigator ------------------------------------------------------------------------------------

QString TfmCDocWindow::SeriesOfNode() const { return ledger::NodeRada(twNavig()->currentItem()); }

void TfmCDocWindow::NavigatorChanging(QTreeWidgetItem* node, bool& allow)
{
    if (!ledger::dmL || !ledger::dmL->IsFirmaOpen())
        return;
    // In the view of all items the change of series replaces the items shown, so an item still in
    // edit is stored first. If that fails the tree goes back to the old node.
    if (m_page == TDocPage::AllItems && !data::PostWithErrorMessage(m_items)) {
        allow = false;
        return;
    }
    // The user's marks survive the change of link between the root and a
    // series: kept by the documents' keys and marked again.
    const bool relink = ledger::NodeRada(node).isEmpty() == (m_header.MasterSource() == &NavigatorSource());
    QStringList marks;
    const bool keepMarks = relink && m_header.Active() && m_header.State() == TDataSetState::dsBrowse &&
                           m_header.MarkedRows().Count() > 0 && MarkedRowsToKeyList(m_header, marks);
    allow = ledger::NavigatorDoklRadyChange(this, node, &m_dsHeader);
    // The marks are set again only if the change went through and nothing is in edit. The refresh
    // comes last, so the grid is drawn once with the marks in place.
    if (keepMarks && allow && m_header.State() == TDataSetState::dsBrowse) {
        m_header.MarkedRows().Clear();
        KeyListToMarkedRows(m_header, marks);
        m_header.Refresh();
    }
}

void TfmCDocWindow::NavigatorChanged()
{
    if (m_page == TDocPage::AllItems && m_allItems) {
        LinkAllItemsView();
    } else if (m_page == TDocPage::AllItems) {
        // The items of the new series (or of all at the root).
        UnlinkItems();
        // At the root the items stay unlinked and so cover every series.
        if (!SeriesOfNode().isEmpty()) {
            m_items.SetMasterFields(u"Rada"_s);
            m_items.SetMasterSource(&NavigatorSource());
        }
    }
    UpdateBalance();
    UpdateCommands();
    InvalidateStatusBar();
    // The series shows another document: a summary one's sums are locked.
    ApplySummaryLock();
    NavigatorChangeDone();
}

// Counts the nodes in the order they stand in the tree, parents before their children: the first
// node is 0 and its first child 1. Gives -1 when no node is current. SelectNodeIndex counts the
// same way.
int TfmCDocWindow::SelectedNodeIndex() const
{
    QTreeWidgetItem* current = twNavig()->currentItem();
    if (!current)
        return -1;
    int index = 0;
    for (QTreeWidgetItemIterator it(twNavig()); *it; ++it, ++index)
        if (*it == current)
            return index;
    return -1;
}

void TfmCDocWindow::SelectNodeIndex(int index)
{
    QList<QTreeWidgetItem*> nodes;
    for (QTreeWidgetItemIterator it(twNavig()); *it; ++it)
        nodes << *it;
    if (nodes.isEmpty())
        return;
    // The stored place may lie beyond the tree when series were removed or another company is
    // open. With five nodes, 9 selects the last one (4) and a negative number the first.
    twNavig()->setCurrentItem(nodes.at(std::clamp(index, 0, static_cast<int>(nodes.size()) - 1)));
}

void TfmCDocWindow::RefreshNavigatorFor(TFTable* table)
{
    if (table && ledger::dmL && table == &ledger::dmL->taDoklRady) {
        // Reacts to a change in the register of series only. The nodes are created anew, so the
        // node kept for a refused change has to be replaced at once by a current one; the old
        // pointer no longer leads to a node of the tree.
        NavigatorUpdating = true;
        ledger::FillNavigatorWithAgendaDoklRady(this, m_decl.Agenda);
        NavigatorUpdating = false;
        m_previousNode = twNavig()->currentItem();
    }
}

void TfmCDocWindow::NavigatorAction() { ledger::ShowLDoklRadyForm(); }

// The navigator works on the first grid that can be seen and used. When none is, the document's
// posting grid takes its place, and null means there is nothing to move in.
QWidget* TfmCDocWindow::GetNavigatorTarget()
{
    for (QWidget* w :
         {static_cast<QWidget*>(FDBGrid1()), static_cast<QWidget*>(m_grid2), static_cast<QWidget*>(m_grAllP)})
        if (w && w->isVisible() && w->isEnabled())
            return w;
    if (m_postingPage && m_postingPage->isVisible())
        return m_postingPage->FDBGridZauctovani();
    return nullptr;
}

bool TfmCDocWindow::GetLookupForField(TField* field, QString& formClass, QString& fields)
{
    if (TfmAbsDbNvg::GetLookupForField(field, formClass, fields))
        return true;
    if (!field || (field->DataSet() != &m_header && field->DataSet() != &m_items))
        return false;
    const QString name = field->FieldName();
    // In a window that does not offer registers for designations these two fields have none, even
    // though the general table below knows one.
    if (!m_decl.DesignationLookups && (name == u"Doklad"_s || name == u"DokladS"_s))
        return false;
    return UndescribedFieldRegister(field, false, formClass, fields);
}

// The output strings are cleared at the start, so a false answer never leaves a register from an
// earlier call in them.
bool UndescribedFieldRegister(const dataset::TField* field, bool receivables, QString& formClass, QString& fields)
{
    formClass.clear();
    fields.clear();
    if (!field)
        return false;
    // A designation's register is the window's: the series located by the
    // record's series and answering with its next number, or the record of
    // the receivables paid; no description names it.
    const QString name = field->FieldName();
    const bool designation = name == u"Doklad"_s || name == u"DokladS"_s;
    QString describedForm, describedFields;
    // A field with a description of its own is left to that description; the table of names is
    // meant for the rest.
    if (!designation && data::dmG && data::dmG->FieldLookupInfo(*field, describedForm, describedFields))
        return false;
    return DocumentFieldRegister(name, receivables, formClass, fields);
}

QVariant TfmCDocWindow::DefaultValue(TField* field)
{
    // The date last issued in the window, when the company's periods hold it.
    if (field->DataSet() == &m_header && field->FieldName() == u"KdyVystaveno"_s)
        return Module().ProposedDocumentDate(TdmC::DatedAgendaOf(m_decl.Document), m_lastIssueDate);
    return QVariant();
}

// An invalid value means that there is no default, and then the record is not even put in edit.
// Otherwise a record in browse goes to edit first, because a value cannot be set in it.
void TfmCDocWindow::FillDefault(TField* field)
{
    if (!field || !field->CanModify())
        return;
    const QVariant value = DefaultValue(field);
    if (!value.isValid())
        return;
    TDataSet* ds = field->DataSet();
    if (ds->State() == TDataSetState::dsBrowse)
        ds->Edit();
    field->SetValue(value);
}

// Gives the register's window class and the field it answers with. UcetMD, for example, opens
// TfmLRozvrh and takes Ucet from it. DokladS and BaUcet are settled before the table, as their
// answer depends on receivables.
bool DocumentFieldRegister(const QString& fieldName, bool receivables, QString& formClass, QString& fields)
{
    formClass.clear();
    fields.clear();
    struct TRegister {
        const char16_t* Field;
        const char16_t* FormClass;
        const char16_t* Key;
    };
    static const TRegister registers[] = {
        {u"Druh", u"TfmLDruhy", u"Druh"},
        {u"TypDPH", u"TfmLSDph", u"TypDPH"},
        {u"Mena", u"TfmLMeny", u"Mena"},
        {u"Firma", u"TfmLAdresy", u"Firma"},
        {u"UcetMD", u"TfmLRozvrh", u"Ucet"},
        {u"UcetD", u"TfmLRozvrh", u"Ucet"},
        {u"UcetDal", u"TfmLRozvrh", u"Ucet"},
        {u"Sloupec", u"TfmLSloupce", u"Sloupec"},
        {u"Stredisko", u"TfmLStred", u"Stredisko"},
        {u"Vykon", u"TfmLVykony", u"Vykon"},
        {u"Zakazka", u"TfmLZakazky", u"Zakazka"},
        {u"Doklad", u"TfmLDoklRady", u"CaDoklad"},
    };
    // The receivables' own designation is that of their series; elsewhere
    // it names the receivable or payable paid. The bank account of a
    // receivable is one of the company's own (a document's or an order
    // item's is the partner's, which has no register).
    if (fieldName == u"DokladS"_s) {
        formClass = receivables ? u"TfmLDoklRady"_s : u"TfmCPZ"_s;
        fields = receivables ? u"CaDoklad"_s : u"DokladS"_s;
        return true;
    }
    if (fieldName == u"BaUcet"_s) {
        if (!receivables)
            return false;
        formClass = u"TfmLFirmaUct"_s;
        fields = u"BaUcet"_s;
        return true;
    }
    for (const TRegister& r : registers)
        if (fieldName == QStringView(r.Field)) {
            formClass = QString::fromUtf16(r.FormClass);
            fields = QString::fromUtf16(r.Key);
            return true;
        }
    return false;
}

// --- balance ---------------------------------------------------------------------------------------

QString TfmCDocWindow::BalanceCurrency(bool root)
{
    // The computed currency is tried before the stored one, and an empty value passes to the next.
    // At the root the documents may differ in currency, so the company's own is used, as it is for
    // a series without documents.
    if (!root && m_header.Active() && !m_header.IsEmpty())
        for (const char* name : {"CaMena", "Mena"})
            if (TField* f = m_header.FindField(QString::fromLatin1(name)); f && !f->AsString().isEmpty())
                return f->AsString();
    return ledger::dmL ? ledger::dmL->FirmaString(u"Mena"_s) : QString();
}

// A window that declares no hint for the root has no balance, and its label was hidden in the
// constructor for the same reason. The sum is asked of the module for the tree's series, an empty
// one at the root.
void TfmCDocWindow::UpdateBalance()
{
    if (m_decl.BalanceHintRoot.isEmpty() || !ledger::dmL || !ledger::dmL->IsFirmaOpen() || !twNavig()->currentItem())
        return;
    TWaitCursorScope wait;
    const QString rada = SeriesOfNode();
    const double balance = Module().DocumentsBalance(m_decl.Document, rada);
    m_balanceText = u"Zůstatek "_s + FormatAmount92n(balance) + u' ' + BalanceCurrency(rada.isEmpty());
    m_balanceLabel->setText(m_balanceText);
    // The width follows the new text with 8 pixels to spare, so a longer amount is not cut off
    // before the status bar is laid out again.
    m_balanceLabel->setMinimumWidth(m_balanceLabel->fontMetrics().horizontalAdvance(m_balanceText) + 8);
    m_balanceLabel->setToolTip(BalanceHint());
    StatusBar1()->update();
}

QString TfmCDocWindow::BalanceHint() const
{
    return SeriesOfNode().isEmpty() ? m_decl.BalanceHintRoot : m_decl.BalanceHintSeries;
}

// --- framework hooks ----------------------------------------------------------------------------------

void TfmCDocWindow::DataChange(dataset::TDataSource* source, dataset::TField* field)
{
    TfmAbsDbNvg::DataChange(source, field);
    // Another document or item is current (moved to, found or re-read): the
    // commands, and so their shortcuts, are those of the one now current.
    if (!field && (source == &m_dsHeader || source == &m_dsItems) && !IsLoadingOrDestroying())
        UpdateCommands();
    // Only a real value is remembered: clearing the date does not wipe the one to be offered for
    // the next document.
    if (source == &m_dsHeader && field && field->FieldName() == m_decl.RememberedDateField && !field->IsNull())
        m_lastIssueDate = field->AsDate();
}

void TfmCDocWindow::DataStateChanged(dataset::TDataSource* source)
{
    TfmAbsDbNvg::DataStateChanged(source);
    if (source == &m_dsItems && !IsLoadingOrDestroying()) {
        // Back in browse the header is free again, wherever the focus went;
        // an item being edited from its grid or detail locks the header.
        if (!m_items.Active() || m_items.State() == TDataSetState::dsBrowse) {
            UnlockDetailEditors();
        } else {
            // The focus may be in another window or nowhere, for instance while a message box is
            // open. The window's last active data control is then taken as the place the edit
            // started from.
            QWidget* focus = QApplication::focusWidget();
            if (!focus || !isAncestorOf(focus))
                focus = ActiveDataControl();
            if (focus && (focus == m_grid2 || m_itemDetail->isAncestorOf(focus)))
                LockDetailEditors();
        }
    }
    // Back in browse means the document was stored or its edit given up, so what was reckoned from
    // it is shown anew.
    if (source == &m_dsHeader && m_header.State() == TDataSetState::dsBrowse) {
        UpdateBalance();
        RefreshPostingState();
        ApplySummaryLock();
    }
}

void TfmCDocWindow::DataSetChanged(dataset::TDataSet* dataSet)
{
    TfmAbsDbNvg::DataSetChanged(dataSet);
    UpdateItemCount();
    // The posting pages are read again only while one of them is on show; on the others ApplyPage
    // does it on arrival.
    if ((m_page == TDocPage::Posting || m_page == TDocPage::ItemPosting))
        RefreshPostingState();
    TabSet1()->update();
    if (m_tabSet2)
        m_tabSet2->update();
    ApplySummaryLock();
}

void TfmCDocWindow::RefreshDependentForms(dataset::TDataSet* dataSet)
{
    TfmAbsDbNvg::RefreshDependentForms(dataSet);
    UpdateBalance();
}

void TfmCDocWindow::RefreshPostingState()
{
    if (m_postingPage)
        m_postingPage->RefreshData();
    if (m_itemPostingPage)
        m_itemPostingPage->RefreshData();
    TabSet1()->update();
    if (m_tabSet2)
        m_tabSet2->update();
}

// Works only where the header can be edited as a whole and no item is being entered. In other
// states the last lock stays as it was, and the calls on a page change, a stored record or a moved
// series apply it later. An empty table counts as not locked.
void TfmCDocWindow::ApplySummaryLock()
{
    if (m_decl.SingleTabSet || !m_header.Active() || m_items.State() != TDataSetState::dsBrowse ||
        !m_headerBox->isEnabled())
        return;
    const bool locked = !m_header.IsEmpty() && m_header.FieldByName(u"SlozenyDokl"_s)->AsBoolean();
    m_summaryLocked = locked;
    for (const QString& name : SummaryFields()) {
        TField* field = m_header.FindField(name);
        if (!field)
            continue;
        QLineEdit* edit = nullptr;
        for (TFDBEdit* e : m_headerArea->findChildren<TFDBEdit*>())
            if (e->DataSource() == &m_dsHeader && e->DataField() == name)
                edit = e;
        // The field is locked in both places it can be typed into, the list's column and its
        // editor. When the layout has no editor for it, the pointer is null and the column
        // remains.
        ledger::SetFieldReadOnlyInControls(field, FDBGrid1(), edit, locked);
    }
    for (TFDBCheckBox* box : m_headerArea->findChildren<TFDBCheckBox*>())
        if (box->DataField() == u"ZpracovatDPH"_s || box->DataField() == u"ZalohaUct"_s)
            box->setEnabled(!locked);
}

// A window that declares no bevel, or whose bevel is not found by its name, answers false, and so
// the panel is given no place here.
bool TfmCDocWindow::GetFunctionPanelPos(QPoint& pos)
{
    const QWidget* bevel =
        m_decl.FunctionPanelBevel.isEmpty() ? nullptr : findChild<QWidget*>(m_decl.FunctionPanelBevel);
    return BevelCorner(this, bevel, pos);
}

// A screen of up to 8 bits gets the system's button colour, as its palette may not hold the
// designed one. At 24 or 32 bits the designed colour is used.
TColor DocumentWindowColor(int screenDepth) { return screenDepth <= 8 ? shell::clBtnFace : kDesignedColor; }

TColor DocumentWindowColor()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return DocumentWindowColor(screen ? screen->depth() : 32);
}

TColor TfmCDocWindow::GetDefaultColorForm() const { return DocumentWindowColor(); }

bool TfmCDocWindow::EditFieldByCalculator(dataset::TField* field)
{
    if (!field)
        return false;
    TDataSet* ds = field->DataSet();
    // A summary document's amounts and VAT are its items' sums: the
    // calculator is refused on them as their editors are.
    if (ds == &m_header &&
        (!AreEditorsUnlocked() || (m_summaryLocked && SummaryFields().contains(field->FieldName())))) {
        MsgBoxInfo(QString(), u"Údaj %1 nelze změnit"_s.arg(field->DisplayLabel()));
        return false;
    }
    // Fields that are not VAT amounts of this window's two tables go to the ordinary calculator of
    // the base class.
    if (!IsVatCalculatorField(field) || (ds != &m_header && ds != &m_items))
        return TfmAbsDbNvg::EditFieldByCalculator(field);
    return EditVatFieldByCalculator(field);
}

// --- the header stored before the items ----------------------------------------------------------

bool TfmCDocWindow::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    // Notes whether the editor just left could be written to, not whether anything was typed. The
    // check boxes have no such question and leave the note as it was.
    if (widget && event->type() == QEvent::FocusOut && m_headerArea->isAncestorOf(widget)) {
        if (auto* edit = qobject_cast<TFDBEdit*>(widget))
            m_headerEdited = !edit->isReadOnly();
    } else if (widget && event->type() == QEvent::FocusIn &&
               (widget == m_grid2 || m_itemDetail->isAncestorOf(widget))) {
        // An item being entered has the header in edit for its totals; the
        // header is stored with that item, not on its own before it.
        if (m_headerEdited && dataset::IsEditMode(m_items.State())) {
            m_headerEdited = false;
        } else if (m_headerEdited) {
            m_headerEdited = false;
            bool stored = false;
            try {
                stored = data::PostWithErrorMessage(m_header);
            } catch (const dataset::EAbort&) {
                stored = false;
            }
            // A header that could not be stored gets the focus back at its designation, so no item
            // is started under a document that is not in the table. The event itself still goes on
            // to the widget.
            if (!stored && m_fedDoklad) {
                m_fedDoklad->setFocus();
                return false;
            }
        }
        widget->update();
    }
    return TfmAbsDbNvg::eventFilter(watched, event);
}

// --- commands ------------------------------------------------------------------------------------------

void TfmCDocWindow::UpdateCommands()
{
    // Works out from the current page and records which commands are shown and which can be used.
    // It is called after each move, page change and posting, so a shortcut cannot act on a state
    // that belonged to another record.
    const bool open = ledger::dmL && ledger::dmL->IsFirmaOpen();
    const bool household = open && ledger::dmL->IsHousehold();
    const bool hasHeader = m_header.Active() && !m_header.IsEmpty();
    const bool hasItem = m_items.Active() && !m_items.IsEmpty();
    // A document without a posting state (an order) is never posted.
    const auto uctovano = [](TFTable& t) {
        const dataset::TField* f = t.FindField(u"Uctovano"_s);
        return f ? f->AsString() : QString();
    };
    const auto posted = [&](TFTable& t, bool has) { return has && (uctovano(t) == u"A"_s || uctovano(t) == u"R"_s); };
    const auto set = [this](const char* name, bool visible, bool enabled) {
        if (QAction* a = Command(QString::fromLatin1(name))) {
            a->setVisible(visible);
            a->setEnabled(enabled);
        }
    };
    if (m_decl.SingleTabSet) {
        const bool itemPage = m_page == TDocPage::Items || m_page == TDocPage::Detail;
        // On the list page the items are not those of the document, so the posting state of
        // whichever one is current is not used there.
        const bool itemPosted = posted(m_items, hasItem && m_page != TDocPage::List);
        set("miZauctovat", !household, open && itemPage && hasItem);
        set("miOductovat", !household, open && itemPage && itemPosted);
        set("miOpenDenik", true, open && m_page != TDocPage::List && itemPosted);
    } else {
        const bool headerPosted = posted(m_header, hasHeader);
        set("miZauctovat", !household, open && hasHeader);
        set("miOpenDenik", true, open && headerPosted);
        set("miOductovat", !household, open && headerPosted);
        // Items can be posted singly only when the document's posting mode is "S". In the view of
        // all items the current item may belong to another document, so that page is left out.
        const bool itemsOfModeS = open && IsItemPage(m_page) && m_page != TDocPage::AllItems && hasHeader &&
                                  m_header.FieldByName(u"ZpusobUctovani"_s)->AsString() == u"S"_s;
        const bool itemPosted = itemsOfModeS && posted(m_items, hasItem);
        set("miZauctovatPol", !household, itemsOfModeS && hasItem);
        set("miOpenDenikPol", true, itemPosted);
        set("miOductovatPol", !household, itemPosted);
        set("miChangeGrid", !household, true);
    }
    // Moving items: on the items' grid of a document with items.
    const bool onItems =
        m_page == TDocPage::Items && hasHeader && m_header.FieldByName(u"PocetPolozek"_s)->AsInteger() > 0 && hasItem;
    // Record numbers start at 1: on the first of three items only the move down is offered, on the
    // last only the move up. With a filter on, the number among the shown rows does not decide and
    // both stay enabled.
    const int recNo = onItems ? m_items.RecNo() : 0;
    const int recCount = onItems ? m_items.RecordCount() : 0;
    set("miPolozkaNahoru", true, onItems && (recNo > 1 || m_items.Filtered()));
    set("miPolozkaDolu", true, onItems && (recNo < recCount || m_items.Filtered()));
    set("miPrecislovani", true, hasHeader);
}

// Changes the mode of the current document or item and stores it at once, together with anything
// else still in edit in that record. The images and commands are refreshed even after a refusal,
// as the record may have stayed in edit.
void TfmCDocWindow::SetPostingMode(bool item, const QString& mode)
{
    TFTable& table = item ? m_items : m_header;
    if (!table.Active() || table.IsEmpty())
        return;
    try {
        if (table.State() == TDataSetState::dsBrowse)
            table.Edit();
        table.FieldByName(u"ZpusobUctovani"_s)->SetValue(mode);
        table.Post();
    } catch (const dataset::EAbort&) {
        // The rules refused and said why; the record stays as they left it.
    }
    RefreshPostingState();
    UpdateCommands();
}

void TfmCDocWindow::OpenPosting(bool item)
{
    // In one tab set the items are posted, unless its posting tab is the
    // document's (the invoices): then the document's lines are opened.
    const bool documentPosted = m_decl.SingleTabSet && std::find(m_decl.SinglePages.begin(), m_decl.SinglePages.end(),
                                                                 TDocPage::Posting) != m_decl.SinglePages.end();
    // With two tab sets the argument decides alone. In a single set the items are taken even when
    // item is false, except where its posting tab is the document's.
    TFTable& table = item || (m_decl.SingleTabSet && !documentPosted) ? m_items : m_header;
    if (!table.Active() || table.IsEmpty())
        return;
    const QString uctovano = table.FieldByName(u"Uctovano"_s)->AsString();
    if (uctovano != u"A"_s && uctovano != u"R"_s) {
        MsgBoxWarning(AgendaCaption(), u"Nelze otevřít zaúčtování. Doklad nebyl dosud zaúčtován."_s);
        return;
    }
    // The key 0 stands for the whole document; an item passes its own key, so the journal can be
    // opened at that item's lines.
    const int klic = &table == &m_items ? table.FieldByName(u"Klic"_s)->AsInteger() : 0;
    ShowDocumentInJournal(AgendaCaption(), table.FieldByName(m_decl.SeriesField)->AsString(),
                          table.FieldByName(m_decl.NumberField)->AsString(), klic);
}

// A refusal ends the move without a further message here. The commands are refreshed in both
// cases, since an item moved to the first or last place loses one of the two directions.
void TfmCDocWindow::MoveItem(bool up)
{
    try {
        Module().MoveDocumentItem(m_items, up);
    } catch (const dataset::EAbort&) {
    }
    UpdateCommands();
}

// --- templates -----------------------------------------------------------------------------------------

QString TfmCDocWindow::GetRecordAsTemplate()
{
    QWidget* focus = QApplication::focusWidget();
    // The focus decides what the template is made of: in the items grid or detail it is the item,
    // anywhere else the whole document, even while an items page is shown.
    const bool item = IsItemPage(m_page) && focus && (focus == m_grid2 || m_itemDetail->isAncestorOf(focus));
    return item ? Module().ItemTemplateText(m_decl.Document) : Module().DocumentTemplateText(m_decl.Document);
}

void TfmCDocWindow::ApplyTemplateText(const QString& text)
{
    // A text starting with "@" is an item's template and goes to the current document. Any other
    // text makes a new document and therefore needs a series, which the root of the tree cannot
    // give.
    if (text.startsWith(u'@')) {
        Module().ApplyItemTemplate(m_decl.Document, text);
        return;
    }
    if (SeriesOfNode().isEmpty()) {
        MsgBoxWarning(AgendaCaption(),
                      u"Nový výpis podle vzoru lze uložit pouze do konkrétní řady dokladů. Vyberte "
                      u"řadu v obsahu (Alt+B)."_s);
        return;
    }
    TWaitCursorScope wait;
    Module().ApplyDocumentTemplate(m_decl.Document, text);
    UpdateBalance();
}

bool TfmCDocWindow::SaveTemplate(const QString& name, const QString& text)
{
    // A template saved away from the list page gets "... " before its name, so that it can be told
    // from the documents' templates in the list.
    return TfmAbsDbNvg::SaveTemplate(m_page == TDocPage::List ? name : u"... "_s + name, text);
}

QString TfmCDocWindow::GetTemplateDefaultName()
{
    QWidget* focus = QApplication::focusWidget();
    // The same test as in GetRecordAsTemplate, so the proposed name always describes the record
    // the template is made of. Without a record the name is empty.
    const bool item = IsItemPage(m_page) && focus && (focus == m_grid2 || m_itemDetail->isAncestorOf(focus));
    if (item && m_items.Active() && !m_items.IsEmpty())
        return u"položka "_s + m_items.FieldByName(u"Text"_s)->AsString();
    if (m_header.Active() && !m_header.IsEmpty())
        return m_header.FieldByName(m_decl.TemplateNameField)->AsString();
    return QString();
}

// --- settings --------------------------------------------------------------------------------------------

void TfmCDocWindow::ReadSettings(TExIniFile& ini)
{
    TfmAbsDbNvg::ReadSettings(ini);
    const QString section = GetIniSection();
    // Read before any document is entered, so the first new one is offered the date last used, or
    // today when none was stored.
    m_lastIssueDate = ini.ReadDate(section, u"Datum"_s, QDate::currentDate());
    // Without a stored place the second node in the tree's order is chosen, and the first when the
    // tree has just one. The tree must be filled by now, or the choice has no effect.
    SelectNodeIndex(ini.ReadInteger(section, u"SelectedRada"_s, 1));
    m_previousNode = twNavig()->currentItem();
    SetNavigatorWidth(ini.ReadInteger(section, u"SplitbarPos"_s, NavigatorWidth()));
    // Only noted here: FormCreate applies it after AdaptLayout, which would otherwise set the
    // height over it.
    m_storedBoxHeight = ini.ReadInteger(section, u"DefBoxHeight"_s, -1);
}

void TfmCDocWindow::WriteSettings(TExIniFile& ini)
{
    TfmAbsDbNvg::WriteSettings(ini);
    const QString section = GetIniSection();
    // A window where no date was given stores today's, so the key always holds a valid date for
    // the next reading.
    ini.WriteDate(section, u"Datum"_s, m_lastIssueDate.isValid() ? m_lastIssueDate : QDate::currentDate());
    // With no node current the earlier stored place is kept instead of being overwritten by -1.
    if (SelectedNodeIndex() >= 0)
        ini.WriteInteger(section, u"SelectedRada"_s, SelectedNodeIndex());
    ini.WriteInteger(section, u"SplitbarPos"_s, NavigatorWidth());
    ini.WriteInteger(section, u"DefBoxHeight"_s, paTop()->height());
}

}  // namespace pelorn::documents::forms
