/*
 * Builds the window over the e-shop tables of dmS and runs its two menu commands. The constructor
 * opens the shop data, binds three grids to it and lays them out on two pages; FormDestroy closes
 * the data again. Tab changes, row changes in the order grid and the opening of the menu lead to
 * UpdateActions, which derives the commands' states from the tab and the current order. The free
 * functions keep one window in fmEData and lead from a shop order to its document in the orders
 * window.
 */
#include "invoicing/forms/QFEData.h"

#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRecordLocate.h"
#include "foundation/forms/FDBGrids.h"
#include "invoicing/data/DataModS.h"
#include "invoicing/forms/QFSObjednavky.h"
#include "invoicing/forms/QSFormServices.h"
#include "invoicing/orderxml/SShopOrders.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/DataSetModel.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/ErrorBoundary.h"
#include "platform/dataset/TField.h"
#include "framework/QFAbsDbNvg.h"
#include "framework/QFormServices.h"
#include "framework/QGridViews.h"
#include "framework/QMainCommandRegistry.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

namespace pelorn::invoicing::forms {

using namespace Qt::Literals::StringLiterals;

// The one window; the QPointer turns null by itself when the window is destroyed, so a test of it
// tells whether the window exists.
QPointer<TfmEData> fmEData;

namespace {

constexpr int kEntityObjednavky = data::EntityObjednavky;

// Shows the fields' columns in the order given and hides the others; laid
// out again when the grid's fields are made anew.
void ShowColumns(TFDBGrid* grid, const QStringList& fields)
{
    const auto apply = [grid, fields] { shell::ShowGridColumns(grid, fields); };
    apply();
    // The new layout is queued, so it runs from the event loop after the direct handlers of the
    // reset have finished. The grid is the context object, so nothing runs once it is gone.
    if (QAbstractItemModel* model = grid->model())
        QObject::connect(model, &QAbstractItemModel::modelReset, grid,
                         [grid, apply] { QMetaObject::invokeMethod(grid, apply, Qt::QueuedConnection); });
}

TFDBGrid* NewGrid(QWidget* parent, const QString& name, dataset::TDataSource& source)
{
    auto* grid = new TFDBGrid(parent);
    grid->setObjectName(name);
    grid->SetDataSource(&source);
    return grid;
}

}  // namespace

QColor TfmEData::OrderCellColor(int stateId, bool stateColumn)
{
    // The column is tested before the state: a cell of LoStav in an order with state 2 gets the
    // info colour, while the other cells of that order turn green.
    if (stateColumn)
        return QColor(255, 255, 225);  // the info colour
    if (stateId == 2)
        return QColor(152, 231, 156);
    if (stateId == 10)
        return QColor(255, 128, 128);
    return {};
}

TfmEData::TfmEData(QWidget* parent) : TfmAbsMdi(parent)
{
    setObjectName(u"fmEData"_s);
    SetCaptionText(u"Data elektronického obchodu"_s);
    // The shop data is opened before the grids are bound to it and their columns are laid out;
    // FormDestroy is the counterpart.
    dmS->OpenShopData();

    TabSet1 = new QTabBar(this);
    TabSet1->setObjectName(u"TabSet1"_s);
    TabSet1->addTab(u"Objednávky"_s);
    TabSet1->addTab(u"Adresy"_s);
    m_pages = new QStackedWidget(this);
    auto* orders = new QSplitter(Qt::Vertical, m_pages);
    grMain = NewGrid(orders, u"grMain"_s, dmS->dsOrderHeader);
    grItems = NewGrid(orders, u"grItems"_s, dmS->dsOrderDetail);
    orders->addWidget(grMain);
    orders->addWidget(grItems);
    // Extra height is shared 3 to 2 between the orders and their items.
    orders->setStretchFactor(0, 3);
    orders->setStretchFactor(1, 2);
    grCustomers = NewGrid(m_pages, u"grCustomers"_s, dmS->dsCustomers);
    // The pages are added in the order of the tabs, because SelectTab uses one index for both.
    m_pages->addWidget(orders);
    m_pages->addWidget(grCustomers);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages, 1);
    layout->addWidget(TabSet1);

    ShowColumns(grMain, {u"LoStav"_s, u"OrderNumber"_s, u"DokladS"_s, u"DateReceived"_s, u"caOdberatel"_s,
                         u"caOdberatelMesto"_s, u"TaxDocument"_s, u"AmountDiscount"_s, u"PriceSumWithoutVat"_s,
                         u"PriceSumWithVat"_s, u"TotalWithVat"_s, u"Remark"_s, u"OnlinePayment"_s, u"TypePC"_s});
    ShowColumns(grItems, {u"CatalogueNumber"_s, u"caSklad"_s, u"caPolozkaSkladu"_s, u"Name"_s, u"Count"_s,
                          u"MeasurenmentUnit"_s, u"Price"_s, u"PriceWithVat"_s, u"VAT"_s});
    ShowColumns(grCustomers, {u"Type"_s, u"caOdberatel"_s, u"City"_s, u"EMail"_s, u"Phone"_s});
    grItems->SetReadOnly(true);
    grCustomers->SetReadOnly(true);
    grMain->OnCalcCellColor = [](TFDBGrid* grid, int dataCol, int dataRow, bool& highlighted, bool,
                                 QColor& background) {
        // A highlighted cell keeps its own colours. The dataset is compared as well, since the
        // code below reads State_ID from qeOrderHeader whatever the grid shows.
        if (highlighted || !dmS || !grid->DataSetModel() || grid->DataSetModel()->DataSet() != &dmS->qeOrderHeader)
            return;
        TFTable& t = dmS->qeOrderHeader;
        QVariant stateId;
        const auto read = [&] { stateId = t.FieldByName(u"State_ID"_s)->Value(); };
        // The current row is read from the dataset itself. For other rows the dataset reads from
        // the record buffer of the grid's model for the length of one call, so painting does not
        // move the current record.
        if (dataRow == grid->DataSetModel()->CurrentRow()) {
            read();
        } else {
            // The row as the grid's model read it for painting.
            dataset::GuardedCall([&] {
                if (const dataset::TRecordBuffer* rec = grid->DataSetModel()->RowRecord(dataRow))
                    t.WithRecord(*rec, read);
            });
        }
        dataset::TField* field = grid->ColumnField(dataCol);
        const bool stateColumn = field && field->FieldName() == u"LoStav"_s;
        // A missing state becomes -1, which matches neither 2 nor 10, so only the state column is
        // coloured in such a row.
        const QColor color = OrderCellColor(stateId.isNull() ? -1 : stateId.toInt(), stateColumn);
        if (color.isValid())
            background = color;
    };

    pmForm = new QMenu(this);
    pmForm->setObjectName(u"pmForm"_s);
    actUpdateOrders = pmForm->addAction(u"Aktualizace objednávek skladu"_s);
    actUpdateOrders->setObjectName(u"actUpdateOrders"_s);
    actOpenObjedn = pmForm->addAction(u"Otevřít objednávku"_s);
    actOpenObjedn->setObjectName(u"actOpenObjedn"_s);
    connect(actUpdateOrders, &QAction::triggered, this, [this] { dataset::GuardedCall([this] { UpdateOrders(); }); });
    connect(actOpenObjedn, &QAction::triggered, this,
            [this] { dataset::GuardedCall([this] { OpenOrderDocument(); }); });
    // The states are worked out again each time the menu opens, so changes that moved no row in
    // the grid are covered too.
    connect(pmForm, &QMenu::aboutToShow, this, [this] { UpdateActions(); });
    for (TFDBGrid* grid : {grMain, grItems, grCustomers})
        grid->SetPopupMenu(pmForm);
    connect(TabSet1, &QTabBar::currentChanged, this, [this](int index) {
        if (!IsLoadingOrDestroying())
            SelectTab(index);
    });
    if (QItemSelectionModel* selection = grMain->selectionModel())
        connect(selection, &QItemSelectionModel::currentRowChanged, this, [this] { UpdateActions(); });
    resize(900, 560);
    // Besides choosing the page, this first call sets the enabled states of the commands.
    SelectTab(0);
}

TfmEData::~TfmEData() = default;

void TfmEData::InitAccessEntity() { m_accessEntity = data::FindAccessEntity(kEntityObjednavky); }

void TfmEData::FormDestroy()
{
    // The base class finishes first, while the shop tables are still open; only then are they
    // closed.
    TfmAbsMdi::FormDestroy();
    if (dmS)
        dataset::GuardedCall([] { dmS->CloseShopData(); });
}

void TfmEData::SelectTab(int index)
{
    // A call from code has to move the tab too. The signals are blocked meanwhile, because
    // currentChanged would call SelectTab a second time. When the user clicks a tab the index
    // already matches and this step is skipped.
    if (TabSet1->currentIndex() != index) {
        const QSignalBlocker quiet(TabSet1);
        TabSet1->setCurrentIndex(index);
    }
    m_pages->setCurrentIndex(index);
    UpdateActions();
}

void TfmEData::UpdateActions()
{
    const bool orders = TabSet1->currentIndex() == 0;
    actUpdateOrders->setEnabled(orders);
    TFTable& h = dmS->qeOrderHeader;
    // The order can be opened when it has a document, and a DokladS of blanks counts as none. The
    // dataset is tested for being open and not empty before its field is read.
    actOpenObjedn->setEnabled(orders && h.Active() && !h.IsEmpty() &&
                              !h.FieldByName(u"DokladS"_s)->AsString().trimmed().isEmpty());
}

void TfmEData::UpdateOrders()
{
    TFTable& h = dmS->qeOrderHeader;
    // A state still being edited in the grid is settled first, so that the update and the later
    // Refresh do not meet an open edit.
    h.CheckBrowseMode();
    xml::TShopOrdersUpdate result;
    {
        // The inner block ends the wait cursor before a message box opens. Without a signed-in
        // user the update gets 0 as the user's number.
        TWaitCursorScope wait;
        result = xml::UpdateShopOrders(*dmS, data::CurrentUser ? data::CurrentUser->ID() : 0);
    }
    // Without a ready series the method leaves with the error text, and the grids are not read
    // again.
    if (!result.SeriesReady) {
        MsgBoxInfo(u"Import skladu"_s, result.Error);
        return;
    }
    // The update works on the shop orders outside the grids' datasets, so those that are open are
    // read again, the orders before their items.
    for (TFTable* t : {&h, &dmS->qeOrderDetail})
        if (t->Active())
            t->Refresh();
    QString text = u"Změněné stavy objednávek: %1\nNové objednávky: %2"_s.arg(result.StatesChanged)
                       .arg(result.Created.isEmpty() ? u"žádné"_s : result.Created.join(u", "_s));
    // Orders that failed do not hide the rest of the outcome: the counts stay in the text, the
    // failures are added one to a line, and the message becomes a warning.
    if (!result.Failed.isEmpty()) {
        text += u"\n\nNepřevzaté objednávky:\n"_s + result.Failed.join(u'\n');
        MsgBoxWarning(u"Aktualizace objednávek"_s, text);
    } else {
        MsgBoxInfo(u"Aktualizace objednávek"_s, text);
    }
    UpdateActions();
}

bool TfmEData::OpenOrderDocument()
{
    TFTable& h = dmS->qeOrderHeader;
    const QString dokladS = h.FieldByName(u"DokladS"_s)->AsString().trimmed();
    if (dokladS.isEmpty())
        return false;
    // The search uses the series and the number from their own fields; the combined DokladS serves
    // the blank test and the warning.
    const QString rada = h.FieldByName(u"DoklSRada"_s)->AsString();
    const QString cislo = h.FieldByName(u"DoklSCislo"_s)->AsString();
    if (ShowSObjednavkaByDoklad(rada, cislo))
        return true;
    MsgBoxWarning(u"Objednávky"_s, u"Neexistuje objednávka (%1)"_s.arg(dokladS));
    return false;
}

bool ShowSObjednavkaByDoklad(const QString& rada, const QString& cislo)
{
    if (!dmS)
        return false;
    ShowSObjednavkyForm();
    // The window may not have been made, so its pointer is tested again before use.
    if (!fmSObjednavky)
        return false;
    if (QTreeWidgetItem* root = fmSObjednavky->twNavig()->topLevelItem(0))
        fmSObjednavky->twNavig()->setCurrentItem(root);
    TLocateExParams params;
    // The search covers the orders beyond the current master link and filter, so the order is
    // found whatever the window was showing.
    params.IgnoreMaster = true;
    params.IgnoreFilter = true;
    bool found = false;
    // LocateExStart and LocateExEnd form a pair. The end has to run also when the search throws,
    // or the table would stay in its search setup; the exception then goes on to the caller.
    try {
        found = LocateExStart(dmS->taObjH, u"DoklSRada;DoklSCislo"_s, QVariant(QVariantList{rada, cislo}), {}, params);
    } catch (...) {
        LocateExEnd(dmS->taObjH, params);
        throw;
    }
    // Changed after the search, so it governs LocateExEnd alone, and just on the path without an
    // exception.
    params.KeepPosition = false;
    LocateExEnd(dmS->taObjH, params);
    return found;
}

bool ShowEDataForm()
{
    if (fmEData) {
        fmEData->ShowAndActivate();
        return true;
    }
    // The window needs both data modules; without either nothing is created.
    if (!dmS || !ledger::dmL)
        return false;
    TWaitCursorScope wait;
    try {
        // A refused creation throws before the assignment, so fmEData stays null and the next call
        // tries again. Other exceptions pass to the caller.
        fmEData = shell::CreateForm<TfmEData>();
    } catch (const dataset::EAbort&) {
        // The refusal was shown.
    }
    return false;
}

void RegisterEDataForm()
{
    shell::RegisterMainCommand(u"miShowEData"_s, [] { ShowEDataForm(); });
}

// Registering an empty handler under the same name takes the command back.
void UnregisterEDataForm() { shell::RegisterMainCommand(u"miShowEData"_s, {}); }

}  // namespace pelorn::invoicing::forms
