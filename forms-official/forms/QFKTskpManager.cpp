/*
 * Runs the window that lists the official forms of the open company, as a tree grouped by year or
 * as a grid, and opens, copies, locks and deletes them. BuildTree walks the forms table itself,
 * while OpenGridQuery reads the same table through a query of the window's own. The current tree
 * node is the selection that the commands act on, even in the grid view, where SyncTreeToGrid
 * first moves it to the grid's row. After a command the list is built anew, and m_currentKlic
 * carries the selected key across. While m_building is set, the handlers of the tree and the combo
 * box don't react to changes made by the code.
 */
#include "forms-official/forms/QFKTskpManager.h"

#include "admin/update/QGUpdCatalog.h"
#include "data/DataModLsys.h"
#include "data/QAccessEntities.h"
#include "data/QGUpdateTables.h"
#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "forms-official/data/QTskpManager.h"
#include "forms-official/forms/QFKAbsTskp.h"
#include "forms-official/forms/QFKDefTskp.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBGrids.h"
#include "foundation/forms/FSysUtils.h"
#include "framework/QFMainLink.h"
#include "framework/QMainCommandRegistry.h"
#include "office/data/DataModK.h"
#include "platform/dataset/DataSetModel.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TQuery.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QToolButton>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

namespace pelorn::forms_official {

using namespace Qt::Literals::StringLiterals;
using dataset::TField;

// The one manager window. The pointer turns null by itself when the window is destroyed, so
// ShowKTiskopisyForm can tell whether to bring it forward or create it.
QPointer<TfmKTiskopisy> fmKTiskopisy;

namespace {

const QString kManagerCaption = u"Tiskopisy"_s;

// The grid's columns and captions, in their order; the key, the
// characteristics and the definition are read but not shown.
struct TColumn {
    // The column name in the forms table; OpenGridQuery uses it both in the select and to find the
    // opened field for its caption, so it must match the table.
    const char* field;
    const char* caption;
};
constexpr TColumn kColumns[] = {
    {"RokZdanovaciObdobi", "Rok"}, {"Caption", "Tiskopis"},    {"SysPozn", "Typ"},          {"Period", "Období"},
    {"UsrPozn", "Poznámka"},       {"Porizeno", "Pořízeno"},   {"Zmeneno", "Změněno"},      {"DobaUprav", "Doba úprav"},
    {"DefGroup", "Skupina"},       {"SubGroup", "Podskupina"}, {"RokPodani", "Rok podání"}, {"UsrLock", "Zamknuto"},
};
// They must stay in the select: Klic ties a grid row to its tree node, Characteristics fills the
// memo and DefID finds the row's colour.
const QStringList kHiddenColumns{u"Klic"_s, u"Characteristics"_s, u"DefID"_s};

// The picture of a node: closed and open group, form, form shown in a
// window, locked form.
QIcon NodeIcon(int image)
{
    QStyle* style = QApplication::style();
    // Number 2, the plain form, has no case of its own and takes the default, as does a number not
    // listed here.
    switch (image) {
        case 0:
            return style->standardIcon(QStyle::SP_DirClosedIcon);
        case 1:
            return style->standardIcon(QStyle::SP_DirOpenIcon);
        case 3:
            return style->standardIcon(QStyle::SP_FileDialogContentsView);
        case 4:
            return style->standardIcon(QStyle::SP_MessageBoxWarning);
        default:
            return style->standardIcon(QStyle::SP_FileIcon);
    }
}

// Keeps the number and the icon of a node in step; the number stays readable under RoleImage,
// which the icon alone would not allow.
void SetImage(QStandardItem* item, int image)
{
    item->setData(image, TfmKTiskopisy::RoleImage);
    item->setIcon(NodeIcon(image));
}

// The layout holding Widget among the layouts of Root.
QBoxLayout* LayoutOf(QLayout* root, QWidget* widget)
{
    // An item that holds a widget or a spacer has no layout, so the recursion below arrives here
    // with null and ends.
    if (!root)
        return nullptr;
    // When the widget sits in a layout that is not a box, the cast gives null and the search goes
    // on as if nothing were found.
    if (root->indexOf(widget) >= 0)
        return qobject_cast<QBoxLayout*>(root);
    for (int i = 0; i < root->count(); ++i)
        if (QBoxLayout* found = LayoutOf(root->itemAt(i)->layout(), widget))
            return found;
    return nullptr;
}

}  // namespace

// Builds the controls and their connections and reads the row colours, but loads no forms: the
// list is first filled by InitList.
TfmKTiskopisy::TfmKTiskopisy(QWidget* parent) : TfmAbsSpravce(parent)
{
    setObjectName(u"fmKTiskopisy"_s);
    SetCaptionText(kManagerCaption);
    setToolTip(u"Správce tiskopisů"_s);
    Label1->setText(u"&Tiskopisy:"_s);

    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    cbSetrideni = new QComboBox(left);
    cbSetrideni->setObjectName(u"cbSetrideni"_s);
    // The order of these texts must be that of TView, because the index is taken as m_view and
    // SetView passes a TView back as the index.
    cbSetrideni->addItems({u"Zobrazení: strom podle zdaňovacího období"_s, u"Zobrazení: strom podle roku podání"_s,
                           u"Zobrazení: tabulka"_s});
    m_model = new QStandardItemModel(this);
    tvTiskopisy = new QTreeView(left);
    tvTiskopisy->setObjectName(u"tvTiskopisy"_s);
    tvTiskopisy->setModel(m_model);
    tvTiskopisy->setHeaderHidden(true);
    tvTiskopisy->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvTiskopisy->setSelectionMode(QAbstractItemView::SingleSelection);
    tvTiskopisy->setExpandsOnDoubleClick(true);
    Label1->setBuddy(tvTiskopisy);

    paGrid = new QWidget(left);
    paGrid->setObjectName(u"paGrid"_s);
    auto* gridLayout = new QVBoxLayout(paGrid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Vertical, paGrid);
    grTiskopisy = new TFDBGrid(splitter);
    grTiskopisy->setObjectName(u"cxGrid1"_s);
    grTiskopisy->SetReadOnly(true);
    auto* memoBox = new QWidget(splitter);
    auto* memoLayout = new QVBoxLayout(memoBox);
    memoLayout->setContentsMargins(0, 0, 0, 0);
    auto* memoLabel = new QLabel(u"Characteristika"_s, memoBox);
    meCharakteristika = new QPlainTextEdit(memoBox);
    meCharakteristika->setObjectName(u"meCharakteristika"_s);
    meCharakteristika->setReadOnly(true);
    memoLabel->setBuddy(meCharakteristika);
    memoLayout->addWidget(memoLabel);
    memoLayout->addWidget(meCharakteristika);
    auto* gridBox = new QWidget(splitter);
    auto* gridColumn = new QVBoxLayout(gridBox);
    gridColumn->setContentsMargins(0, 0, 0, 0);
    gridColumn->addWidget(grTiskopisy, 1);
    auto* navigator = new QHBoxLayout;
    // The sign of rows is the direction and a size above 1 means a whole page. With 10 visible
    // rows, -2 gives -2 * 10 / 2 = -10, while -1 gives -1 * 1 / 1 = -1.
    const auto navButton = [&](const QString& name, const QString& hint, QStyle::StandardPixmap icon, int rows) {
        auto* button = new QToolButton(gridBox);
        button->setObjectName(name);
        button->setToolTip(hint);
        button->setIcon(style()->standardIcon(icon));
        navigator->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, rows] {
            // The inner limit prevents a division by zero, the outer one keeps the page step at
            // one row or more when the grid is lower than a single row.
            const int page = std::max(1, grTiskopisy->viewport()->height() /
                                             std::max(1, grTiskopisy->verticalHeader()->defaultSectionSize()));
            MoveGridBy(rows * (std::abs(rows) > 1 ? page : 1) / std::abs(rows));
        });
        return button;
    };
    nvPriorPage = navButton(u"nvPriorPage"_s, u"Předchozí stránka"_s, QStyle::SP_MediaSeekBackward, -2);
    nvPrior = navButton(u"nvPrior"_s, u"Předchozí"_s, QStyle::SP_ArrowBack, -1);
    nvNext = navButton(u"nvNext"_s, u"Další"_s, QStyle::SP_ArrowForward, 1);
    nvNextPage = navButton(u"nvNextPage"_s, u"Další stránka"_s, QStyle::SP_MediaSeekForward, 2);
    navigator->addStretch(1);
    gridColumn->addLayout(navigator);
    // The header's menu shows and hides the columns.
    pmColumns = new QMenu(grTiskopisy);
    pmColumns->setObjectName(u"pmColumns"_s);
    grTiskopisy->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is filled each time it opens, so it follows the columns the grid has then, and the
    // column number caught by each action is still right when it is used.
    connect(pmColumns, &QMenu::aboutToShow, this, [this] {
        pmColumns->clear();
        QAbstractItemModel* model = grTiskopisy->model();
        const int count = model ? model->columnCount() : 0;
        // The visible columns are counted before the actions are made, because each action needs
        // the total to know whether its column is the last one shown.
        int shown = 0;
        for (int c = 0; c < count; ++c)
            shown += grTiskopisy->isColumnHidden(c) ? 0 : 1;
        for (int c = 0; c < count; ++c) {
            QAction* action = pmColumns->addAction(model->headerData(c, Qt::Horizontal).toString());
            action->setCheckable(true);
            // Set before the toggled signal is connected, so putting the check mark doesn't itself
            // show or hide the column.
            action->setChecked(!grTiskopisy->isColumnHidden(c));
            action->setEnabled(grTiskopisy->isColumnHidden(c) || shown > 1);  // one column stays
            connect(action, &QAction::toggled, this, [this, c](bool on) { grTiskopisy->setColumnHidden(c, !on); });
        }
    });
    connect(grTiskopisy->horizontalHeader(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { pmColumns->popup(grTiskopisy->horizontalHeader()->mapToGlobal(pos)); });
    // addWidget moves a widget that the splitter already holds, so these two calls put the grid
    // above the memo although the memo's box was created first. The stretch factors below go by
    // that order: index 0 is the grid, index 1 the memo.
    splitter->addWidget(gridBox);
    splitter->addWidget(memoBox);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    gridLayout->addWidget(splitter);
    paGrid->hide();

    leftLayout->addWidget(cbSetrideni);
    leftLayout->addWidget(tvTiskopisy, 1);
    leftLayout->addWidget(paGrid, 1);
    // The new panel takes the place of the base's list in its layout; the list itself stays alive,
    // only hidden.
    if (QBoxLayout* body = LayoutOf(layout(), lbSeznam)) {
        body->insertWidget(body->indexOf(lbSeznam), left, 1);
        body->removeWidget(lbSeznam);
    }
    lbSeznam->hide();

    // The buttons: "Nový" in place of the base's hidden one, lock and
    // functions after "Smazat".
    QWidget* columnWidget = btKonec->parentWidget();
    btFA = NewSpravceButton(u"btFA"_s, u"&Nový ..."_s, columnWidget);
    btZamknout = NewSpravceButton(u"btZamknout"_s, u"Za&mknout"_s, columnWidget);
    btFunkce = NewSpravceButton(u"btFunkce"_s, u"&Funkce"_s, columnWidget);
    if (auto* column = qobject_cast<QVBoxLayout*>(columnWidget->layout())) {
        column->insertWidget(column->indexOf(btNovy), btFA);
        // Taken out before it is put back, so that the index of btSmazat on the next line no
        // longer counts it and the button lands directly above.
        column->removeWidget(btVlastnosti);
        column->insertWidget(column->indexOf(btSmazat), btVlastnosti);
        column->insertWidget(column->indexOf(btSmazat) + 1, btZamknout);
        column->insertWidget(column->indexOf(btZamknout) + 1, btFunkce);
    }
    btVlastnosti->setText(u"&Otevřít"_s);
    btKonec->setText(u"Za&vřít"_s);
    for (QPushButton* hidden : {btNovy, btZkopirovat, btPouzit}) {
        hidden->hide();
        hidden->setEnabled(false);
    }

    pmHotKeys = new QMenu(this);
    pmHotKeys->setObjectName(u"pmHotKeys"_s);
    miZkopirovat = pmHotKeys->addAction(u"&Zkopírovat"_s);
    miZkopirovat->setObjectName(u"miZkopirovat"_s);
    // Items of the menu without a command; they stay hidden.
    miNahled = pmHotKeys->addAction(u"&Náhled"_s);
    miExport = pmHotKeys->addAction(u"&Export"_s);
    miExportVsech = pmHotKeys->addAction(u"Export &všech"_s);
    miImport = pmHotKeys->addAction(u"&Import"_s);
    for (QAction* hidden : {miNahled, miExport, miExportVsech, miImport})
        hidden->setVisible(false);
    connect(miZkopirovat, &QAction::triggered, this, [this] {
        if (miZkopirovat->isEnabled())
            DoCopy();
    });
    connect(btFunkce, &QPushButton::clicked, this, [this] {
        // The items are brought up to date with the selection before the menu shows them.
        UpdateButtons();
        pmHotKeys->popup(btFunkce->mapToGlobal(QPoint(0, btFunkce->height())));
    });
    connect(btFA, &QPushButton::clicked, this, [this] {
        if (btFA->isEnabled())
            DoNewForm();
    });
    connect(btZamknout, &QPushButton::clicked, this, [this] { ToggleLock(); });

    // The query feeds the data source and the source feeds the grid; the destructor takes this
    // chain apart again.
    m_taTskpPrac = std::make_unique<dataset::TQuery>();
    m_dsTskpPrac = std::make_unique<dataset::TDataSource>();
    m_dsTskpPrac->SetDataSet(m_taTskpPrac.get());
    grTiskopisy->SetDataSource(m_dsTskpPrac.get());

    // Connected after the combo box has its items: adding the first one moves the index from -1 to
    // 0, which would reload the list before the query is ready.
    connect(cbSetrideni, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_building || index < 0)
            return;
        m_view = index;
        // The key has to be read before ReloadTree, which empties the tree and with it the
        // selection. On a year group it is -1, and the key remembered earlier stays.
        const int klic = SelectedKlic();
        if (klic >= 0)
            m_currentKlic = klic;
        ReloadTree();
        SyncGridToTree();
        if (m_view == vwGrid && grTiskopisy->isVisible())
            grTiskopisy->setFocus();
        else
            tvTiskopisy->setFocus();
    });
    // This selection model goes with the model set above. A later setModel would give the tree a
    // new one and leave this connection behind, which is why BuildTree empties and refills m_model
    // and never replaces it.
    connect(tvTiskopisy->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (m_building)
            return;
        UpdateButtons();
        ShowNodeStatus();
    });
    connect(tvTiskopisy, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        QStandardItem* item = m_model->itemFromIndex(index);
        if (!item)
            return;
        // The picture changes even while m_building is set; only the jump to the first form is
        // held back then, so that SelectNodeByKey can open a group and choose a form of its own.
        SetImage(item, 1);
        if (!m_building && item->rowCount() > 0)
            tvTiskopisy->setCurrentIndex(item->child(0)->index());
    });
    connect(tvTiskopisy, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (QStandardItem* item = m_model->itemFromIndex(index))
            SetImage(item, 0);
    });
    // Only a form has a valid parent. A double click on a year group just opens or closes it,
    // which the tree does itself.
    connect(tvTiskopisy, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.parent().isValid())
            DoProperties();
    });
    connect(grTiskopisy, &QAbstractItemView::doubleClicked, this, [this] { DoProperties(); });
    grTiskopisy->OnKeyDown = [this](TFDBGrid*, int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            key = 0;
            DoProperties();
        }
    };
    grTiskopisy->installEventFilter(this);
    grTiskopisy->OnCalcCellColor = [this](TFDBGrid*, int, int row, bool& highlighted, bool, QColor& background) {
        // A highlighted cell keeps its highlight, otherwise the selected row could not be told
        // from a coloured one.
        if (highlighted)
            return;
        if (const QColor colour = RowColour(row); colour.isValid())
            background = colour;
    };
    LoadLocalFormDefinitions();
    resize(640, 420);
}

void TfmKTiskopisy::LoadLocalFormDefinitions()
{
    // Emptied first, so that each early return below and a failed load leave the rows without
    // colours instead of with old ones.
    m_colours.clear();
    if (!data::PrgParam)
        return;
    const admin::TUpdateFolders folders = admin::TUpdateFolders::FromPrgParam();
    if (!QFile::exists(folders.LocalFormsDir + QString::fromLatin1(admin::kFormsCatalogue)))
        return;
    try {
        data::TGUpdateTables tables;
        admin::LoadLocalFormCatalogue(tables, folders);
        m_colours = TskpCatalogueColours(tables.mtLocalDefs);
    } catch (const std::exception&) {
        // An unreadable catalogue colours nothing.
    }
}

// Finds the colour that the catalogue gives to the definition of the grid row, or an invalid
// colour when there is none; the grid then keeps its own background.
QColor TfmKTiskopisy::RowColour(int row) const
{
    if (m_colours.isEmpty() || !m_taTskpPrac->Active() || !grTiskopisy->DataSetModel())
        return {};
    int colour = 0;
    // Reads whichever record the query stands on, so the same code serves the current row and a
    // record lent through WithRecord. Painting the other rows thus needs no move of the query.
    const auto read = [&] { colour = m_colours.value(m_taTskpPrac->FieldByName(u"DefID"_s)->AsString().trimmed()); };
    if (row == grTiskopisy->DataSetModel()->CurrentRow())
        read();
    else if (const dataset::TRecordBuffer* rec = grTiskopisy->DataSetModel()->RowRecord(row))
        m_taTskpPrac->WithRecord(*rec, read);
    // A definition that the catalogue doesn't colour gives 0 from the hash, so 0 means no colour
    // and can't stand for black.
    if (colour <= 0)
        return {};
    // The lowest byte is red, the next green, the third blue: 0xC0FFE0 gives red 224, green 255
    // and blue 192.
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// The query and the source are members and are destroyed before the base class deletes the child
// widgets. The grid lives longer than both, so it must let go of them here.
TfmKTiskopisy::~TfmKTiskopisy()
{
    grTiskopisy->SetDataSource(nullptr);
    m_dsTskpPrac->SetDataSet(nullptr);
}

void TfmKTiskopisy::InitAccessEntity() { m_accessEntity = data::FindAccessEntity(data::EntityTiskopisy); }

// A true result also means that office::dmK is set; BuildTree and OpenGridQuery use it without a
// test of their own after this check.
bool TfmKTiskopisy::IsFirmaOpen() const { return office::dmK && office::dmK->taTskp.Active(); }

// A refusal counts as true when the right is missing, hence the negation.
bool TfmKTiskopisy::HasRight(int right) const { return !TskpRightRefusal(right); }

void TfmKTiskopisy::ReadSettings(TExIniFile& ini)
{
    TfmAbsSpravce::ReadSettings(ini);
    // With no stored key this is -1, the value for no form, and ReloadTree then settles on the
    // first form of the tree.
    m_currentKlic = ini.ReadInteger(GetIniSection(), u"Klc"_s, -1);
    // The limits keep a number from the settings within the three views: a stored 7 becomes 2, the
    // table.
    m_view = std::clamp(ini.ReadInteger(GetIniSection(), u"Ord"_s, vwByObdobi), 0, 2);
}

void TfmKTiskopisy::WriteSettings(TExIniFile& ini)
{
    TfmAbsSpravce::WriteSettings(ini);
    const int klic = SelectedKlic();
    // On a year group there is no selected key, so the last one known is written and the next
    // start can still return to that form.
    ini.WriteInteger(GetIniSection(), u"Klc"_s, klic >= 0 ? klic : m_currentKlic);
    ini.WriteInteger(GetIniSection(), u"Ord"_s, m_view);
}

void TfmKTiskopisy::InitList()
{
    // The combo box would reload the list only when its index really changes. Its handler is muted
    // here and the list loaded explicitly, so it is loaded exactly once in both cases.
    m_building = true;
    cbSetrideni->setCurrentIndex(m_view);
    m_building = false;
    ReloadTree();
}

void TfmKTiskopisy::CloseIfNoAccess()
{
    // The manager stays open without rights: its buttons follow them.
    RefreshData();
}

TfmKTiskopisy::TView TfmKTiskopisy::View() const { return static_cast<TView>(m_view); }

// Goes through the combo box, whose handler sets m_view and reloads the list; choosing the view
// already shown changes no index and so does nothing.
void TfmKTiskopisy::SetView(TView view) { cbSetrideni->setCurrentIndex(view); }

QStandardItem* TfmKTiskopisy::SelectedItem() const
{
    const QModelIndex index = tvTiskopisy->currentIndex();
    return index.isValid() ? m_model->itemFromIndex(index) : nullptr;
}

int TfmKTiskopisy::SelectedKlic() const
{
    QStandardItem* item = SelectedItem();
    // A year group is a top item without a parent, so both a group and an empty selection give -1.
    // Callers take a key of 0 or more as proof that a form node is selected.
    return item && item->parent() ? item->data(RoleKlic).toInt() : -1;
}

QString TfmKTiskopisy::GetSelectedName()
{
    QStandardItem* item = SelectedItem();
    return item ? item->text() : QString();
}

namespace {

// The window of class T showing the form of the key, or null.
template <class T>
T* FindFormWindow(int klic)
{
    // A form window may stand on its own or lie deep inside the main window, so each top-level
    // widget is tested itself and then searched for children of the class.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // A window on its way out no longer shows its form.
        auto* own = qobject_cast<T*>(top);
        if (own && own->IsFormOf(klic) && !own->IsDestroying())
            return own;
        for (T* form : top->findChildren<T*>())
            if (form->IsFormOf(klic) && !form->IsDestroying())
                return form;
    }
    return nullptr;
}

}  // namespace

// TfmKDefTskp derives from TfmKAbsTskp, so this finds the windows built from a definition too.
TfmKAbsTskp* TfmKTiskopisy::FindOpenWindow(int klic) { return FindFormWindow<TfmKAbsTskp>(klic); }

TfmKDefTskp* TfmKTiskopisy::FindOpenDefWindow(int klic) { return FindFormWindow<TfmKDefTskp>(klic); }

// Fills the tree with one group per year and the forms below it. The table view also needs it,
// because the hidden tree holds the selection; there the groups go by the filing year.
void TfmKTiskopisy::BuildTree()
{
    tvTiskopisy->setVisible(m_view != vwGrid);
    paGrid->setVisible(m_view == vwGrid);
    // Emptying the model changes the current node, and the handlers must not work with a
    // half-built tree.
    m_building = true;
    m_model->clear();
    if (IsFirmaOpen()) {
        TWaitCursorScope wait;
        TFTable& forms = office::dmK->taTskp;
        // The index must sort by the same year that groupField names: a new group starts whenever
        // the year changes, so unsorted rows would give several groups for one year.
        forms.SetIndexName(m_view == vwByObdobi ? u"ixDisplayByObdobi"_s : u"ixDisplayByPodani"_s);
        forms.Refresh();
        const QString groupField = m_view == vwByObdobi ? u"RokZdanovaciObdobi"_s : u"RokPodani"_s;
        QStandardItem* group = nullptr;
        int groupValue = 0;
        for (forms.First(); !forms.Eof(); forms.Next()) {
            const int value = forms.FieldByName(groupField)->AsInteger();
            // The test for a missing group is needed because groupValue starts at 0, and a first
            // form with year 0 would otherwise have no group. Years 2023, 2023, 2022 give two
            // groups, with two forms and one.
            if (!group || value != groupValue) {
                group = new QStandardItem(TskpGroupCaption(value));
                SetImage(group, 0);
                m_model->appendRow(group);
                groupValue = value;
            }
            const int klic = forms.FieldByName(u"Klic"_s)->AsInteger();
            const bool locked = forms.FieldByName(u"UsrLock"_s)->AsBoolean();
            auto* node = new QStandardItem(forms.FieldByName(u"CaTskpCaption"_s)->AsString());
            node->setData(klic, RoleKlic);
            node->setData(value, RoleYear);
            node->setData(locked, RoleLocked);
            node->setData(forms.FieldByName(u"Zmeneno"_s)->Value().toDateTime(), RoleChanged);
            // A form shown in a window gets that picture even when it is locked; the lock is still
            // kept under RoleLocked.
            SetImage(node, IsFormShown(klic) ? 3 : locked ? 4 : 2);
            group->appendRow(node);
        }
    }
    m_building = false;
}

// Selects the form of the key and opens its group. False when the tree has no such form, and the
// selection then stays as it was.
bool TfmKTiskopisy::SelectNodeByKey(int klic)
{
    for (int g = 0; g < m_model->rowCount(); ++g) {
        QStandardItem* group = m_model->item(g);
        for (int i = 0; i < group->rowCount(); ++i) {
            if (group->child(i)->data(RoleKlic).toInt() != klic)
                continue;
            // Muted only for the opening, since the expanded handler would select the group's
            // first form. The selection itself follows unmuted, so the buttons and the status bar
            // are updated.
            m_building = true;
            tvTiskopisy->expand(group->index());
            m_building = false;
            tvTiskopisy->setCurrentIndex(group->child(i)->index());
            tvTiskopisy->scrollTo(group->child(i)->index());
            return true;
        }
    }
    return false;
}

void TfmKTiskopisy::ReloadTree()
{
    BuildTree();
    if (m_model->rowCount() > 0) {
        QStandardItem* first = m_model->item(0);
        // The remembered form may have been deleted or belong to another company; the first form
        // of the first group is taken then.
        if (!SelectNodeByKey(m_currentKlic)) {
            m_building = true;
            tvTiskopisy->expand(first->index());
            m_building = false;
            tvTiskopisy->setCurrentIndex(first->rowCount() > 0 ? first->child(0)->index() : first->index());
        }
    }
    // Needed even though a change of the node does the same: an empty tree selects nothing, and
    // BuildTree ran with the handlers muted.
    UpdateButtons();
    ShowNodeStatus();
    // Comes last because the query is placed on the form selected in the tree.
    OpenGridQuery();
}

void TfmKTiskopisy::RefreshData()
{
    // The list is not loaded again while the application is being taken down.
    if (QCoreApplication::closingDown())
        return;
    const int klic = SelectedKlic();
    if (klic >= 0)
        m_currentKlic = klic;
    ReloadTree();
}

void TfmKTiskopisy::OpenGridQuery()
{
    // Closed before the check for a company, so that without one the grid and the memo are empty
    // instead of showing the rows read last.
    m_taTskpPrac->Close();
    meCharakteristika->clear();
    if (!IsFirmaOpen())
        return;
    db::Database* shared = office::dmK->taTskp.Database();
    QStringList fields;
    for (const TColumn& c : kColumns)
        fields << QString::fromUtf8(c.field);
    fields << kHiddenColumns;
    db::SqlBuilder q;
    q.raw(u"select "_s).identList(fields).raw(u" from "_s).ident(shared->requireTable(office::dmK->taTskp.TableName()));
    q.raw(u" order by "_s).identList({u"RokPodani"_s, u"AuxOrder"_s, u"AuxSubTskp"_s, u"Klic"_s});
    m_taTskpPrac->SetDatabase(shared);
    m_taTskpPrac->SetSQL(q.sql());
    m_taTskpPrac->Open();
    // The captions and the visibility belong to the fields of the opened query, so they are set
    // anew after each Open, and the grid is then told that its layout changed.
    for (const TColumn& c : kColumns)
        m_taTskpPrac->FieldByName(QString::fromUtf8(c.field))->SetDisplayLabel(QString::fromUtf8(c.caption));
    for (const QString& name : kHiddenColumns)
        m_taTskpPrac->FieldByName(name)->SetVisible(false);
    m_taTskpPrac->DataEvent(dataset::TDataEvent::deLayoutChange);
    SyncGridToTree();
    // Each reload would otherwise add one more connection, and the memo would be filled several
    // times for one move of the row.
    disconnect(m_gridRowChanged);
    if (grTiskopisy->selectionModel())
        m_gridRowChanged = connect(grTiskopisy->selectionModel(), &QItemSelectionModel::currentChanged, this,
                                   [this] { ShowCharacteristics(); });
    ShowCharacteristics();
}

bool TfmKTiskopisy::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grTiskopisy && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift is let through, because capital letters are typed with it.
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        // Keys such as Enter or Backspace carry a control character as their text, and isPrint
        // leaves them to the normal handling. A key that the search took goes no further.
        if (plain && !key->text().isEmpty() && key->text().at(0).isPrint() && IncrementalSearch(key->text()))
            return true;
    }
    return TfmAbsSpravce::eventFilter(watched, event);
}

// Looks in the selected column for the text typed so far. False, when there is nothing to search
// or the column is not a text, lets the key go on; true also covers a text that was not found.
bool TfmKTiskopisy::IncrementalSearch(const QString& typed)
{
    if (!m_taTskpPrac->Active() || m_taTskpPrac->IsEmpty())
        return false;
    dataset::TField* field = grTiskopisy->SelectedField();
    if (!field || field->DataType() != dataset::TFieldType::ftString)
        return false;
    // A pause of a second starts a new search.
    if (!m_searchTimer.isValid() || m_searchTimer.elapsed() > 1000)
        m_searchText.clear();
    // Restarted with each key, so the second counts between two keys and not from the first: keys
    // at 0, 800 and 1600 ms still make one text of three letters.
    m_searchTimer.start();
    m_searchText += typed;
    // A letter that finds nothing stays in the text and the row stays where it is; only a pause
    // starts afresh.
    if (m_taTskpPrac->LocatePrefixFrom(field->FieldName(), m_searchText)) {
        SyncTreeToGrid();
        ShowCharacteristics();
    }
    return true;
}

void TfmKTiskopisy::MoveGridBy(int rows)
{
    if (!m_taTskpPrac->Active() || m_taTskpPrac->IsEmpty())
        return;
    m_taTskpPrac->MoveBy(rows);
    // MoveBy moves only the query, so the tree selection and the memo are brought after it.
    SyncTreeToGrid();
    ShowCharacteristics();
}

void TfmKTiskopisy::ShowCharacteristics()
{
    if (!m_taTskpPrac->Active() || m_taTskpPrac->IsEmpty()) {
        meCharakteristika->clear();
        return;
    }
    meCharakteristika->setPlainText(m_taTskpPrac->FieldByName(u"Characteristics"_s)->AsString());
}

void TfmKTiskopisy::SyncGridToTree()
{
    const int klic = SelectedKlic();
    // With a year group selected there is no key to look for, and the grid stays on its row.
    if (klic >= 0 && m_taTskpPrac->Active())
        m_taTskpPrac->Locate(u"Klic"_s, klic);
    ShowCharacteristics();
}

// A click in the grid moves the query but not the tree, from which the commands read their key.
// They call this first; without it they would act on the form selected before. In the tree views
// the tree leads and nothing is done.
void TfmKTiskopisy::SyncTreeToGrid()
{
    if (m_view != vwGrid || !m_taTskpPrac->Active() || m_taTskpPrac->IsEmpty())
        return;
    SelectNodeByKey(m_taTskpPrac->FieldByName(u"Klic"_s)->AsInteger());
}

void TfmKTiskopisy::ShowNodeStatus()
{
    QStandardItem* item = SelectedItem();
    // A group has no time of change, and an invalid time gives an empty text as well; the status
    // bar then shows the caption alone.
    const QString changed = item && item->parent()
                                ? QLocale().toString(item->data(RoleChanged).toDateTime(), u"d.M.yyyy h:mm:ss"_s)
                                : QString();
    const QString text = item ? item->text() : QString();
    StatusBar1->showMessage(changed.isEmpty() ? text : changed + u"   "_s + text);
}

// Sets the buttons from the user's rights, the open company and the selected form. A missing right
// hides a button, an unsuitable selection only disables it.
void TfmKTiskopisy::UpdateButtons()
{
    const bool firma = IsFirmaOpen();
    QStandardItem* item = SelectedItem();
    const int klic = SelectedKlic();
    const bool form = klic >= 0;
    // item is read only when form is true, and a key of 0 or more means that it is not null.
    const bool locked = form && item->data(RoleLocked).toBool();
    const bool shown = form && IsFormShown(klic);

    btFA->setVisible(HasRight(kRightTskpNew));
    // isVisibleTo asks whether the button would show with the window; isVisible would be false,
    // and the button disabled, as long as the window itself is not yet shown.
    btFA->setEnabled(btFA->isVisibleTo(this) && firma);
    btVlastnosti->setVisible(HasRight(kRightTskpOpenSave));
    btVlastnosti->setEnabled(btVlastnosti->isVisibleTo(this) && form);
    btVlastnosti->setText(locked ? u"&Prohlédnout"_s : u"&Otevřít"_s);
    btSmazat->setVisible(HasRight(kRightTskpDelete));
    // A locked form must be unlocked before it can be deleted, and a form shown in a window can be
    // neither deleted nor locked.
    btSmazat->setEnabled(btSmazat->isVisibleTo(this) && form && !locked && !shown);
    btZamknout->setVisible(HasRight(kRightTskpLock));
    btZamknout->setEnabled(btZamknout->isVisibleTo(this) && form && !shown);
    btZamknout->setText(locked ? u"Ode&mknout"_s : u"Za&mknout"_s);
    miZkopirovat->setVisible(firma && HasRight(kRightTskpNew));
    miZkopirovat->setEnabled(form);
    // The copy is the only item made visible here, so this button follows the open company and the
    // right to new forms. On a year group it stays enabled, with the copy greyed in its menu.
    bool anyItem = false;
    for (QAction* action : pmHotKeys->actions())
        anyItem = anyItem || action->isVisible();
    btFunkce->setEnabled(anyItem);

    const bool empty = m_model->rowCount() == 0;
    // With no forms there is nothing to arrange, so the choice of the view is disabled and the
    // button for a new form gets the focus.
    if (empty && btFA->isEnabled()) {
        btFA->setFocus();
        cbSetrideni->setEnabled(false);
    } else {
        cbSetrideni->setEnabled(true);
    }
}

// True means that a message was shown, so a command can stop on it in one line; an empty message
// stands for no refusal.
bool TfmKTiskopisy::ShowRefusal(const QString& message)
{
    if (message.isEmpty())
        return false;
    MsgBoxError(kManagerCaption, message);
    return true;
}

void TfmKTiskopisy::DoNewForm()
{
    SyncTreeToGrid();
    // The button's state dates from the last UpdateButtons, so the right is asked again when the
    // command runs.
    if (ShowRefusal(TskpRightRefusal(kRightTskpNew).Message()))
        return;
    db::Database* shared = data::dmLsys ? data::dmLsys->dbS() : nullptr;
    if (!shared || !data::PrgParam)
        return;
    // The form window refreshes the list once the form is stored.
    OpenNewTskpForm(*shared, admin::TUpdateFolders::FromPrgParam().LocalFormsDir);
}

void TfmKTiskopisy::DoProperties()
{
    // Comes before the test of the button: selecting the node of the grid's row runs
    // UpdateButtons, and only then does the button speak for the right form.
    SyncTreeToGrid();
    if (!btVlastnosti->isEnabled())
        return;
    if (ShowRefusal(TskpRightRefusal(kRightTskpOpenSave).Message()))
        return;
    const int klic = SelectedKlic();
    // A form already shown is brought to the front, so it doesn't get a second window with values
    // of its own.
    if (TfmKAbsTskp* open = FindOpenWindow(klic)) {
        open->ShowAndActivate();
        return;
    }
    if (TfmKDefTskp* open = FindOpenDefWindow(klic)) {
        open->ShowAndActivate();
        return;
    }
    db::Database* shared = office::dmK->taTskp.Database();
    if (!shared || !data::PrgParam)
        return;
    // The form opens in the window of its definition; a locked one read-only.
    OpenStoredTskpForm(*shared, admin::TUpdateFolders::FromPrgParam().LocalFormsDir, klic);
    // Gives the node the picture of a form shown in a window and disables its deleting and
    // locking.
    RefreshData();
}

// Chooses the form to select after the current one is deleted: the next in the group, then the
// previous, then the first of the next group, then the last of the group before, else -1. In a
// group with keys 11, 12 and 13, deleting 12 leads to 13 and deleting 13 leads to 12.
int TfmKTiskopisy::NeighbourKlic() const
{
    QStandardItem* item = SelectedItem();
    if (!item || !item->parent())
        return -1;
    QStandardItem* group = item->parent();
    const int row = item->row();
    if (row + 1 < group->rowCount())
        return group->child(row + 1)->data(RoleKlic).toInt();
    if (row > 0)
        return group->child(row - 1)->data(RoleKlic).toInt();
    if (group->row() + 1 < m_model->rowCount()) {
        QStandardItem* next = m_model->item(group->row() + 1);
        if (next->rowCount() > 0)
            return next->child(0)->data(RoleKlic).toInt();
    }
    if (group->row() > 0) {
        QStandardItem* previous = m_model->item(group->row() - 1);
        if (previous->rowCount() > 0)
            return previous->child(previous->rowCount() - 1)->data(RoleKlic).toInt();
    }
    return -1;
}

void TfmKTiskopisy::DoDelete()
{
    SyncTreeToGrid();
    if (!btSmazat->isEnabled())
        return;
    const int klic = SelectedKlic();
    // Asked again, because the form may have been opened since the button was last updated.
    if (IsFormShown(klic))
        return;
    // The row may be gone from the table although the tree still shows it; the list is then read
    // again and no question is asked.
    if (!office::dmK->LocateTskp(klic)) {
        RefreshData();
        return;
    }
    // The second button is the default, so pressing Enter by habit deletes nothing.
    if (MsgBoxQuestion(kManagerCaption, u"Chcete smazat tiskopis \n%1?"_s.arg(GetSelectedName()),
                       MB_YESNO | MB_DEFBUTTON2) != IDYES)
        return;
    // Must be found before the deleting, while the tree still holds the form and its surroundings.
    const int neighbour = NeighbourKlic();
    TTskpCommandResult result;
    {
        TWaitCursorScope wait;
        ReportedCall([&] {
            result = DeleteTskpForm(office::dmK->taTskp, klic, [](int key) { return office::dmK->DeleteTskp(key); });
        });
    }
    ShowRefusal(result.Refusal.Message());
    if (result.Done && neighbour >= 0)
        m_currentKlic = neighbour;
    // RefreshData would take the key of the deleted form from the old tree and overwrite the
    // neighbour just remembered, so after a success the tree is reloaded directly.
    if (result.Done)
        ReloadTree();
    else
        RefreshData();
}

void TfmKTiskopisy::ToggleLock()
{
    SyncTreeToGrid();
    if (!btZamknout->isEnabled())
        return;
    const int klic = SelectedKlic();
    if (IsFormShown(klic))
        return;
    TTskpCommandResult result;
    ReportedCall([&] { result = ToggleTskpLock(office::dmK->taTskp, klic); });
    ShowRefusal(result.Refusal.Message());
    // Reads the row again, which changes the node's picture and the captions of the open and lock
    // buttons.
    RefreshData();
}

void TfmKTiskopisy::DoCopy()
{
    SyncTreeToGrid();
    const int klic = SelectedKlic();
    if (klic < 0)
        return;
    TTskpCommandResult result;
    ReportedCall([&] { result = CopyTskpForm(office::dmK->taTskp, klic); });
    ShowRefusal(result.Refusal.Message());
    // The tree selection still stands on the source form, so the copy appears in the list while
    // the source stays selected.
    RefreshData();
}

void TfmKTiskopisy::FormActivate()
{
    TfmAbsMdi::FormActivate();
    // The query is closed when the list was last loaded without a company; coming back to the
    // window tries again.
    if (!m_taTskpPrac->Active())
        OpenGridQuery();
    // An empty table is not kept on view: the window returns to the tree by tax period, and the
    // change of the view reloads the list.
    if (m_view != vwByObdobi && (!m_taTskpPrac->Active() || m_taTskpPrac->IsEmpty()))
        SetView(vwByObdobi);
    UpdateButtons();
    if (m_view == vwGrid && grTiskopisy->isVisible())
        grTiskopisy->setFocus();
    else
        tvTiskopisy->setFocus();
}

void TfmKTiskopisy::ShowAndActivate()
{
    TfmAbsSpravce::ShowAndActivate();
    UpdateButtons();
}

void TfmKTiskopisy::FormKeyDown(QKeyEvent* event)
{
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The key counts as used even when its button is disabled, so it doesn't go on to the
            // base class; the same holds for Insert, Delete and F5 below.
            event->accept();
            if (btVlastnosti->isEnabled()) {
                // The open button is disabled on a year group, so there Enter opens or closes the
                // group. A form that the user has no right to open has a parent and is left alone.
                DoProperties();
            } else if (QStandardItem* item = SelectedItem(); item && !item->parent()) {
                tvTiskopisy->setExpanded(item->index(), !tvTiskopisy->isExpanded(item->index()));
            }
            return;
        case Qt::Key_Insert:
            event->accept();
            if (btFA->isEnabled())
                DoNewForm();
            return;
        case Qt::Key_Delete:
            event->accept();
            if (btSmazat->isEnabled())
                DoDelete();
            return;
        case Qt::Key_F5:
            event->accept();
            RefreshData();
            return;
        default:
            TfmAbsSpravce::FormKeyDown(event);
    }
}

// The order of the names decides, not that of the windows: fmFirmy counts only when no
// fmGPoplatnici is open. A window at 10 with a width of 300 puts the manager at 311.
int TfmKTiskopisy::GetDefaultLeft()
{
    // Beside the client management or the companies window when one is open.
    if (QMdiArea* area = shell::MdiArea())
        for (const QString& name : {u"fmGPoplatnici"_s, u"fmFirmy"_s})
            for (QMdiSubWindow* sub : area->subWindowList())
                if (sub->widget() && sub->widget()->objectName() == name)
                    return sub->x() + sub->width() + 1;
    return TfmAbsSpravce::GetDefaultLeft();
}

// Looks for the same window in the same order as GetDefaultLeft, so that the two stand side by
// side with their tops level.
int TfmKTiskopisy::GetDefaultTop()
{
    if (QMdiArea* area = shell::MdiArea())
        for (const QString& name : {u"fmGPoplatnici"_s, u"fmFirmy"_s})
            for (QMdiSubWindow* sub : area->subWindowList())
                if (sub->widget() && sub->widget()->objectName() == name)
                    return sub->y();
    return TfmAbsSpravce::GetDefaultTop();
}

// Returns true only when the window already existed; a window just created gives false, the same
// as a refused one, so the result doesn't tell whether the manager is shown.
bool ShowKTiskopisyForm()
{
    if (fmKTiskopisy) {
        fmKTiskopisy->ShowAndActivate();
        return true;
    }
    try {
        fmKTiskopisy = shell::CreateForm<TfmKTiskopisy>();
        if (fmKTiskopisy)
            fmKTiskopisy->ShowAndActivate();
    } catch (const dataset::EAbort&) {
        // The refusal was shown.
    }
    return false;
}

// Answers only for the class name of this window. With open set it creates a missing window first,
// and the result is still null when that was refused.
shell::TfmAbs* FindKTiskopisyForm(const QString& className, bool open)
{
    if (className != shell::FormClassName(&TfmKTiskopisy::staticMetaObject))
        return nullptr;
    if (!fmKTiskopisy && open)
        ShowKTiskopisyForm();
    return fmKTiskopisy;
}

void RegisterTskpFormsCommands()
{
    shell::RegisterMainCommand(u"miKTiskopisy"_s, [] { ShowKTiskopisyForm(); });
    shell::RegisterMainCommand(u"ShowKTiskopisyForm"_s, [] { ShowKTiskopisyForm(); });
}

// Puts an empty function under both names, so that the registry no longer holds one that opens
// this window.
void UnregisterTskpFormsCommands()
{
    shell::RegisterMainCommand(u"miKTiskopisy"_s, {});
    shell::RegisterMainCommand(u"ShowKTiskopisyForm"_s, {});
}

}  // namespace pelorn::forms_official
