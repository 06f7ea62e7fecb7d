/*
 * Lets the user arrange dataset fields into filter, row, column and data areas and shows the
 * computed cross table. A drop or a menu command changes m_layout and then calls Reload, which
 * computes the result and refills the area lists and the grid. Folding a group needs no new
 * computation and calls FillGrid alone. FillGrid also stores which result items are shown and how
 * many heading lines there are; the click, menu and detail handlers use these to turn a grid cell
 * back into a result item. Export and preview work from the last computed result.
 */
#include "office/forms/EfmPivotGrid.h"

#include "data/QBoPrgParam.h"
#include "data/QDataGlobals.h"
#include "data/QGRegisters.h"
#include "foundation/FMsgBoxes.h"
#include "ledger/data/DataModL.h"
#include "office/forms/EFmSetupPivotField.h"
#include "office/forms/EfmDetailHodnoty.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TMemTable.h"
#include "platform/dataset/TTable.h"
#include "reports/data/QRepPrint.h"
#include "framework/QFAbsDb.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace pelorn::office {

namespace {

// The drag type the area lists offer and accept; a drag without it is ignored, so text or files
// dropped on a list change nothing.
const char* const kPivotFieldMime = "application/x-pelorn-pivot-field";
const QString kPivotCaption = QStringLiteral("Analytická mřížka");

}  // namespace

// --- the area lists ----------------------------------------------------------------

TPivotAreaList::TPivotAreaList(TfmKPivotGrid* owner, int area, QWidget* parent)
    : QListWidget(parent), m_owner(owner), m_area(area)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setContextMenuPolicy(Qt::CustomContextMenu);
}

QStringList TPivotAreaList::mimeTypes() const { return {QString::fromLatin1(kPivotFieldMime)}; }

// Carries the field's index in the layout as decimal text, so field 7 travels as "7". Only the
// first item counts. A null result tells the view that there is nothing to drag.
QMimeData* TPivotAreaList::mimeData(const QList<QListWidgetItem*>& items) const
{
    if (items.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kPivotFieldMime), QByteArray::number(items.first()->data(Qt::UserRole).toInt()));
    return data;
}

// Both this and dragMoveEvent must accept the type: Qt asks on entry and again while the pointer
// moves, and a refusal in either prevents the drop.
void TPivotAreaList::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(QString::fromLatin1(kPivotFieldMime)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TPivotAreaList::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasFormat(QString::fromLatin1(kPivotFieldMime)))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Reads the field and the target position, then leaves the change to the owner. The position is
// the row of the item under the pointer, or -1 when the drop hits no item.
void TPivotAreaList::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasFormat(QString::fromLatin1(kPivotFieldMime))) {
        event->ignore();
        return;
    }
    const int field = event->mimeData()->data(QString::fromLatin1(kPivotFieldMime)).toInt();
    const QListWidgetItem* at = itemAt(event->position().toPoint());
    const int position = at ? row(at) : -1;
    // The lists are refilled by the owner: the view moves nothing itself.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // This call comes last because a successful move refills the lists and deletes their items,
    // the one found above included.
    m_owner->MoveFieldToArea(field, m_area, position);
}

// --- the window ---------------------------------------------------------------------

TfmKPivotGrid::TfmKPivotGrid(dataset::TDataSet& dataSet, const QSet<QString>& offered, QWidget* parent)
    : QDialog(parent), m_dataSet(dataSet), m_layout(dataSet, offered)
{
    setObjectName(QStringLiteral("fmKPivotGrid"));
    setWindowTitle(kPivotCaption);
    auto* layout = new QVBoxLayout(this);
    tbMain = new QToolBar(this);
    tbMain->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto action = [this](const QString& text, const QString& hint) {
        QAction* a = tbMain->addAction(text);
        a->setToolTip(hint);
        a->setStatusTip(hint);
        return a;
    };
    acPreview = action(QStringLiteral("Náhled"), QStringLiteral("Náhled mřížky před tiskem"));
    acExport = action(QStringLiteral("Export"), QStringLiteral("Export mřížky do souboru"));
    acFieldChooser = action(QStringLiteral("Výběr polí"), QStringLiteral("Zobrazení výběru sloupců v do mřížky"));
    acFieldChooser->setCheckable(true);
    acBestFit = action(QStringLiteral("Optimální šířka"), QStringLiteral("Optimální šířka sloupců"));
    acRefresh = action(QStringLiteral("Refresh"), QStringLiteral("Obnovení obsahu mřížky"));
    layout->addWidget(tbMain);
    connect(acPreview, &QAction::triggered, this, &TfmKPivotGrid::PreviewGrid);
    connect(acExport, &QAction::triggered, this, &TfmKPivotGrid::ExportGrid);
    connect(acFieldChooser, &QAction::toggled, this, &TfmKPivotGrid::ShowFieldChooser);
    connect(acBestFit, &QAction::triggered, this, [this] { tgGrid->resizeColumnsToContents(); });
    connect(acRefresh, &QAction::triggered, this, &TfmKPivotGrid::Reload);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    auto* main = new QWidget(splitter);
    auto* mainLayout = new QVBoxLayout(main);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    // Makes a titled box with an area list inside and wires the list's context menu. The pair lets
    // the caller place the box in a layout and keep the list. The area number given here is what a
    // drop on the list later passes to MoveFieldToArea.
    auto areaBox = [this](const QString& title, int area, QWidget* parent) {
        auto* box = new QGroupBox(title, parent);
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(2, 2, 2, 2);
        auto* list = new TPivotAreaList(this, area, box);
        l->addWidget(list);
        connect(list, &QListWidget::customContextMenuRequested, this,
                [this, list](const QPoint& pos) { FieldMenuRequested(list, pos); });
        return std::make_pair(box, list);
    };
    auto [gbFilter, filter] = areaBox(QStringLiteral("Filtr"), paFilter, main);
    lwFilter = filter;
    // The item's user data is the field index set by FillAreas, which stays right whatever the
    // order of the list.
    connect(lwFilter, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { EditFilterValues(item->data(Qt::UserRole).toInt()); });
    lwFilter->setFlow(QListView::LeftToRight);
    lwFilter->setMaximumHeight(48);
    mainLayout->addWidget(gbFilter);
    auto* middle = new QHBoxLayout;
    auto [gbData, data] = areaBox(QStringLiteral("Data"), paData, main);
    auto [gbColumns, columns] = areaBox(QStringLiteral("Sloupce"), paColumn, main);
    lwData = data;
    lwColumns = columns;
    for (QListWidget* l : {lwData, lwColumns}) {
        l->setFlow(QListView::LeftToRight);
        l->setMaximumHeight(48);
    }
    middle->addWidget(gbData);
    middle->addWidget(gbColumns, 2);
    mainLayout->addLayout(middle);
    auto* bottom = new QHBoxLayout;
    auto [gbRows, rows] = areaBox(QStringLiteral("Řádky"), paRow, main);
    lwRows = rows;
    gbRows->setMaximumWidth(180);
    bottom->addWidget(gbRows);
    tgGrid = new QTableWidget(main);
    tgGrid->setObjectName(QStringLiteral("tgGrid"));
    tgGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tgGrid->horizontalHeader()->hide();
    tgGrid->verticalHeader()->hide();
    connect(tgGrid, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int column) { ShowCellDetail(row, column); });
    // Clicks on data cells arrive here as well; ToggleGroupAt answers false for them and leaves
    // the grid as it is.
    connect(tgGrid, &QTableWidget::cellClicked, this, [this](int row, int column) { ToggleGroupAt(row, column); });
    // The headings and captions of the grid have the field menu too.
    tgGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The field is worked out from the cell before the menu opens; a click beside the cells gives
    // -1, which shows the menu with its field commands disabled.
    connect(tgGrid, &QTableWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex at = tgGrid->indexAt(pos);
        PrepareFieldMenu(at.isValid() ? FieldAtCell(at.row(), at.column()) : -1);
        pmField->popup(tgGrid->viewport()->mapToGlobal(pos));
    });
    bottom->addWidget(tgGrid, 1);
    mainLayout->addLayout(bottom, 1);

    pnChooser = new QWidget(splitter);
    auto* chooserLayout = new QVBoxLayout(pnChooser);
    chooserLayout->setContentsMargins(0, 0, 0, 0);
    auto [gbChooser, chooser] = areaBox(QStringLiteral("Výběr polí"), paNone, pnChooser);
    lwChooser = chooser;
    chooserLayout->addWidget(gbChooser);
    splitter->setStretchFactor(0, 1);
    layout->addWidget(splitter, 1);
    pnChooser->hide();

    pmField = new QMenu(this);
    miSkrytPole = pmField->addAction(QStringLiteral("Skrýt pole"));
    QMenu* order = pmField->addMenu(QStringLiteral("Změna pořadí"));
    miZmenaPoradi = order->menuAction();
    miNaPocatek = order->addAction(QStringLiteral("Přesun na počátek"));
    miNaKonec = order->addAction(QStringLiteral("Přesun na konec"));
    miVlevo = order->addAction(QStringLiteral("Přesun vlevo"));
    miVpravo = order->addAction(QStringLiteral("Přesun vpravo"));
    miSeparator = pmField->addSeparator();
    miNastaveni = pmField->addAction(QStringLiteral("Nastavení údaje ()"));
    // Wires a menu entry to a layout method taken as a member pointer. The field is read from
    // m_menuField when the entry is triggered, so PrepareFieldMenu must have run for the menu
    // being shown; -1 means no field and does nothing.
    auto onField = [this](QAction* a, void (TPivotLayout::*move)(int)) {
        connect(a, &QAction::triggered, this, [this, move] {
            if (m_menuField < 0)
                return;
            (m_layout.*move)(m_menuField);
            Reload();
        });
    };
    onField(miSkrytPole, &TPivotLayout::Hide);
    onField(miNaPocatek, &TPivotLayout::MoveFirst);
    onField(miNaKonec, &TPivotLayout::MoveLast);
    onField(miVlevo, &TPivotLayout::MoveLeft);
    onField(miVpravo, &TPivotLayout::MoveRight);
    connect(miNastaveni, &QAction::triggered, this, [this] {
        if (m_menuField >= 0)
            EditPivotFieldSettings(m_menuField);
    });

    resize(980, 640);
    // Computes the first result here, since filling the grid, exporting and previewing read it.
    Reload();
}

TfmKPivotGrid::~TfmKPivotGrid() = default;

// Returns a reference to the one stored function, so a caller can put another in its place and
// thereby change how the name is asked for from then on. An empty answer means the user gave up.
std::function<QString(QWidget*, const QString&)>& TfmKPivotGrid::AskExportFileName()
{
    static std::function<QString(QWidget*, const QString&)> ask = [](QWidget* parent, const QString& suggested) {
        QFileDialog dialog(parent, QStringLiteral("Export analytické tabulky do souboru"),
                           QFileInfo(suggested).absolutePath());
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters({QStringLiteral("Sešit aplikace Excel (*.xlsx)"), QStringLiteral("Soubor XML (*.xml)"),
                               QStringLiteral("Stránka HTML (*.html)"), QStringLiteral("Textový soubor (*.txt)")});
        dialog.selectFile(QFileInfo(suggested).fileName());
        // The overwrite question is the window's own.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        QString name = dialog.selectedFiles().first();
        if (QFileInfo(name).suffix().isEmpty()) {
            // The filter chosen gives a name without an extension its extension.
            const QString filter = dialog.selectedNameFilter();
            // Takes the extension out of the filter's text: for "Soubor XML (*.xml)" the part
            // after the star is ".xml)", and dropping the last character leaves ".xml", so
            // "prehled" becomes "prehled.xml". This relies on a filter naming one pattern with the
            // bracket at its end.
            const int dot = filter.indexOf(QStringLiteral("*."));
            if (dot >= 0)
                name += filter.mid(dot + 1).chopped(1);
        }
        return name;
    };
    return ask;
}

// A replaceable function like AskExportFileName. The answer says whether the opening program could
// be started, not whether it managed to show the file, because the process runs detached.
std::function<bool(const QString&)>& TfmKPivotGrid::OpenExportedFile()
{
    static std::function<bool(const QString&)> open = [](const QString& fileName) {
        return QProcess::startDetached(QStringLiteral("xdg-open"), {fileName});
    };
    return open;
}

void TfmKPivotGrid::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The field chooser opens at once.
    acFieldChooser->setChecked(true);
}

// Keeps the panel and the toolbar button in step whichever of them starts the change. Setting the
// button fires toggled and calls this method once more, but by then the states agree and it ends
// there.
void TfmKPivotGrid::ShowFieldChooser(bool show)
{
    pnChooser->setVisible(show);
    if (acFieldChooser->isChecked() != show)
        acFieldChooser->setChecked(show);
}

// Area paNone stands for the field chooser, so a drop there hides the field. An index out of range
// or a refusal by PutInArea returns false without a reload, leaving lists and grid as they were.
bool TfmKPivotGrid::MoveFieldToArea(int field, int area, int position)
{
    if (field < 0 || field >= int(m_layout.Fields().size()))
        return false;
    if (area == paNone)
        m_layout.Hide(field);
    else if (!m_layout.PutInArea(field, area, position))
        return false;
    Reload();
    return true;
}

// Refills the five lists from the layout. Each item stores its field's index into Fields(), not
// its place in the list; dragging, the field menu and the filter dialog rely on that number.
void TfmKPivotGrid::FillAreas()
{
    const std::pair<TPivotAreaList*, std::vector<int>> lists[] = {
        {lwChooser, m_layout.Chooser()},  {lwFilter, m_layout.InArea(paFilter)}, {lwColumns, m_layout.InArea(paColumn)},
        {lwRows, m_layout.InArea(paRow)}, {lwData, m_layout.InArea(paData)},
    };
    for (const auto& [list, fields] : lists) {
        list->clear();
        for (int f : fields) {
            auto* item = new QListWidgetItem(m_layout.Fields()[size_t(f)].caption, list);
            item->setData(Qt::UserRole, f);
        }
    }
}

// Needed after a change to the layout or when the data should be read again. The computation comes
// first because FillGrid reads its result.
void TfmKPivotGrid::Reload()
{
    BeginWaitCursor();
    m_layout.Compute(m_dataSet);
    EndWaitCursor();
    FillAreas();
    FillGrid();
}

// Rebuilds the whole table from the last result and the folds, and renews the members that
// describe the shown cells. Whoever changes m_rowFolds or m_columnFolds must call it afterwards,
// or a click would be matched to the wrong item.
void TfmKPivotGrid::FillGrid()
{
    const TPivotResult& result = *m_layout.Result();
    // Folds belong to the fields they were made over.
    QStringList fields;
    // Builds a signature of both axes, with an empty string closing each. With interval 0, fields
    // A and B both in rows give "A/0", "B/0", "", "", while A in rows and B in columns gives
    // "A/0", "", "B/0", "". Moving a field across therefore counts as a change and drops the
    // folds, whereas a plain refresh keeps them.
    for (const auto* axis : {&result.RowFields(), &result.ColumnFields()}) {
        for (const TPivotField& f : *axis)
            fields << f.fieldName + QLatin1Char('/') + QString::number(f.groupInterval);
        fields << QString();
    }
    if (fields != m_foldedFields) {
        m_rowFolds.clear();
        m_columnFolds.clear();
        m_foldedFields = fields;
    }
    // These lists map a position in the grid to an index in the result's items; folded groups make
    // the two differ.
    m_shownRows = PivotShownItems(result.Rows(), m_rowFolds);
    m_shownColumns = PivotShownItems(result.Columns(), m_columnFolds);
    // The headings of the groups that fold carry their marks.
    const auto table = PivotShownTable(result, m_rowFolds, m_columnFolds);
    // One heading line for each column field and one line of captions below them: two column
    // fields give three heading rows.
    m_headerRows = int(result.ColumnFields().size()) + 1;
    // One heading column remains even when no field lies in the rows.
    m_headColumns = std::max<int>(1, int(result.RowFields().size()));
    m_dataCount = int(result.DataFields().size());
    // Lines may differ in length, so the longest sets the column count and the shorter ones leave
    // their last cells without an item.
    int width = 0;
    for (const auto& line : table)
        width = std::max(width, int(line.size()));
    tgGrid->clear();
    tgGrid->setRowCount(int(table.size()));
    tgGrid->setColumnCount(width);
    QFont bold = tgGrid->font();
    bold.setBold(true);
    for (int r = 0; r < int(table.size()); ++r)
        for (int c = 0; c < int(table[size_t(r)].size()); ++c) {
            auto* item = new QTableWidgetItem(table[size_t(r)][c]);
            const bool head = r < m_headerRows || c < m_headColumns;
            if (head) {
                item->setFont(bold);
                item->setBackground(palette().button());
            } else {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            tgGrid->setItem(r, c, item);
        }
}

// Folds or unfolds the group whose heading was clicked and answers whether anything changed. Row
// headings lie below the heading lines, column headings above the caption line; the caption line,
// the corner and the data cells belong to no group here.
bool TfmKPivotGrid::ToggleGroupAt(int gridRow, int gridColumn)
{
    const TPivotResult* result = m_layout.Result();
    if (!result || gridRow < 0 || gridColumn < 0)
        return false;
    QVariantList path;
    if (gridRow >= m_headerRows && gridColumn < m_headColumns) {
        // With three heading rows, grid row 5 is entry 2 of the shown rows, which in turn names
        // the item in the result.
        const size_t i = size_t(gridRow - m_headerRows);
        if (i >= m_shownRows.size() || !PivotGroupOfHeading(result->Rows()[size_t(m_shownRows[i])], gridColumn,
                                                            int(result->RowFields().size()), &path))
            return false;
        PivotToggleFold(m_rowFolds, path);
    } else if (gridRow < m_headerRows - 1 && gridColumn >= m_headColumns) {
        // A column item is as many grid columns wide as there are data fields. With one heading
        // column and two data fields, columns 1 and 2 belong to entry 0 and columns 3 and 4 to
        // entry 1. The lower bound of 1 avoids a division by zero when no data field is placed.
        const size_t i = size_t((gridColumn - m_headColumns) / std::max(1, m_dataCount));
        if (i >= m_shownColumns.size() || !PivotGroupOfHeading(result->Columns()[size_t(m_shownColumns[i])], gridRow,
                                                               int(result->ColumnFields().size()), &path))
            return false;
        PivotToggleFold(m_columnFolds, path);
    } else {
        return false;
    }
    FillGrid();
    return true;
}

// Finds the field whose menu a right click on a heading should open, or -1 for data cells, totals'
// captions and places outside the table. The line or column of the heading is at the same time the
// level of the field in its axis.
int TfmKPivotGrid::FieldAtCell(int gridRow, int gridColumn) const
{
    const TPivotResult* result = m_layout.Result();
    if (!result || gridRow < 0 || gridColumn < 0)
        return -1;
    const auto& rowFields = result->RowFields();
    const auto& columnFields = result->ColumnFields();
    // A heading of an item at a level shows that level's group or an outer
    // one; a total's own caption and the grand total's belong to no field.
    const auto heading = [](const TPivotItem& item, int level) {
        // An ordinary item at level 1 shows groups at levels 0 and 1; a total at level 1 shows
        // only the group at level 0, because its own level holds the total's caption.
        return item.kind != TPivotItem::GrandTotal && level <= item.level &&
               !(item.kind == TPivotItem::Total && level == item.level);
    };
    const TPivotField* field = nullptr;
    // Without a column item at this place the index is set to the list's size, so the range check
    // below fails and only column 0, where the field's caption stands, can still match.
    if (gridRow < m_headerRows - 1) {
        // A line of column headings: its field's caption first, then its groups.
        const size_t i = gridColumn >= m_headColumns ? size_t((gridColumn - m_headColumns) / std::max(1, m_dataCount))
                                                     : m_shownColumns.size();
        if (gridColumn == 0 ||
            (i < m_shownColumns.size() && heading(result->Columns()[size_t(m_shownColumns[i])], gridRow)))
            field = &columnFields.at(size_t(gridRow));
    } else if (gridRow == m_headerRows - 1) {
        // The captions: the row fields', then the data fields' over each column item.
        if (gridColumn < m_headColumns && gridColumn < int(rowFields.size()))
            field = &rowFields[size_t(gridColumn)];
        else if (gridColumn >= m_headColumns && m_dataCount > 0)
            field = &result->DataFields().at(size_t((gridColumn - m_headColumns) % m_dataCount));
    } else if (gridColumn < m_headColumns && gridColumn < int(rowFields.size())) {
        // A row heading: the value of its level's field, not a total's caption.
        const size_t i = size_t(gridRow - m_headerRows);
        if (i < m_shownRows.size()) {
            if (heading(result->Rows()[size_t(m_shownRows[i])], gridColumn))
                field = &rowFields[size_t(gridColumn)];
        }
    }
    return field ? m_layout.IndexOf(field->fieldName) : -1;
}

// Turns a grid cell into the indexes of its row and column items in the result, and leaves both
// outputs untouched when it answers false. The test for zero data fields must stay ahead of the
// division below.
bool TfmKPivotGrid::DataCellAt(int gridRow, int gridColumn, int& rowItem, int& columnItem) const
{
    const TPivotResult* result = m_layout.Result();
    if (!result || m_dataCount == 0 || gridRow < m_headerRows || gridColumn < m_headColumns)
        return false;
    const size_t row = size_t(gridRow - m_headerRows);
    const size_t column = size_t((gridColumn - m_headColumns) / m_dataCount);
    if (row >= m_shownRows.size() || column >= m_shownColumns.size())
        return false;
    rowItem = m_shownRows[row];
    columnItem = m_shownColumns[column];
    return true;
}

// Opens the source rows behind a data cell; headings and cells without detail answer false and
// open nothing. The rows are copied into the dialog's own table, which is set up completely under
// the wait cursor before the dialog runs.
bool TfmKPivotGrid::ShowCellDetail(int gridRow, int gridColumn)
{
    int rowItem = 0, columnItem = 0;
    if (!DataCellAt(gridRow, gridColumn, rowItem, columnItem))
        return false;
    TfmKDetailHodnoty detail(this);
    BeginWaitCursor();
    const bool filled = m_layout.CellDetail(m_dataSet, rowItem, columnItem, detail.Data);
    if (filled) {
        // The columns follow the pivot's fields: captions and offered fields.
        for (const auto& f : m_layout.Fields())
            if (dataset::TField* field = detail.Data.FindField(f.fieldName)) {
                // Captions and visibility must be set before Bind, which makes the grid's columns
                // and the fields' tooltips from them.
                field->SetDisplayLabel(PivotBaseCaption(f.caption));
                field->SetVisible(f.offered);
            }
        detail.Bind();
        // The fields in an area show; the other offered ones wait in the
        // menu of the column titles.
        for (int c = 0; c < detail.grDetail->ColumnCount(); ++c) {
            const dataset::TField* field = detail.grDetail->ColumnField(c);
            const int f = field ? m_layout.IndexOf(field->FieldName()) : -1;
            detail.SetColumnShown(c, f >= 0 && m_layout.Fields()[size_t(f)].area != paNone);
        }
    }
    EndWaitCursor();
    if (!filled)
        return false;
    detail.exec();
    return true;
}

// An item in the field chooser counts as no field: it lies in no area, so there is nothing to hide
// or move.
void TfmKPivotGrid::FieldMenuRequested(TPivotAreaList* list, const QPoint& pos)
{
    const QListWidgetItem* item = list->itemAt(pos);
    PrepareFieldMenu(item && list->Area() != paNone ? item->data(Qt::UserRole).toInt() : -1);
    pmField->popup(list->viewport()->mapToGlobal(pos));
}

// Sets the field the menu entries will act on and adapts the menu to it. It must run before each
// popup, since the entries read m_menuField only when triggered.
void TfmKPivotGrid::PrepareFieldMenu(int field)
{
    m_menuField = field;
    // With no field the entries stay visible but disabled, except the settings entry and its
    // separator, which disappear.
    if (field < 0) {
        for (QAction* a : {miSkrytPole, miNaPocatek, miNaKonec, miVlevo, miVpravo})
            a->setEnabled(false);
        miNastaveni->setText(QStringLiteral("Nastavení údaje ()"));
        miNastaveni->setVisible(false);
        miSeparator->setVisible(false);
        return;
    }
    // The layout decides which moves make sense for the field, so an entry that could not change
    // anything can be disabled.
    const TPivotFieldMenuState s = m_layout.MenuState(field);
    miSkrytPole->setEnabled(true);
    miNaPocatek->setEnabled(s.moveFirst);
    miNaKonec->setEnabled(s.moveLast);
    miVlevo->setEnabled(s.moveLeft);
    miVpravo->setEnabled(s.moveRight);
    miNastaveni->setText(QStringLiteral("Nastavení údaje (") + m_layout.Fields()[size_t(field)].caption +
                         QStringLiteral(")"));
    miNastaveni->setVisible(s.settingsVisible);
    miSeparator->setVisible(s.settingsVisible);
}

// Edits the settings of one field. They are written to it only after OK and a Yes to the reload
// question, whose default button is No; otherwise the field keeps its former settings and false is
// returned.
bool TfmKPivotGrid::EditPivotFieldSettings(int field)
{
    TPivotLayoutField& f = m_layout.Fields().at(size_t(field));
    TfmSetupPivotField setup(f, this);
    bool applied = false;
    if (setup.exec() == QDialog::Accepted &&
        MsgBoxQuestion(kPivotCaption,
                       QStringLiteral("Pokud jste provedli změnu nastavení údaje je nutné provést obnovení mřížky.") +
                           QStringLiteral("\r\n") +
                           QStringLiteral("Chcete provést znovu načtení dat. Operace může trvat delší dobu"),
                       MB_YESNO | MB_DEFBUTTON2) == IDYES) {
        setup.ApplyToField();
        setup.LoadFromField();
        applied = true;
    }
    // Opening the dialog has normalised the caption either way.
    if (applied)
        Reload();
    else
        FillAreas();
    return applied;
}

// Lets the user tick which values of a filter field count. A field in another area is refused. The
// list rows follow the order of values, so row i of the list and values[i] belong together when
// the ticks are read back.
bool TfmKPivotGrid::EditFilterValues(int field)
{
    TPivotLayoutField& f = m_layout.Fields().at(size_t(field));
    if (f.area != paFilter)
        return false;
    BeginWaitCursor();
    const auto values = m_layout.GroupValues(m_dataSet, field);
    EndWaitCursor();
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("fmPivotFilterValues"));
    dialog.setWindowTitle(PivotBaseCaption(f.caption));
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("lwValues"));
    for (const auto& [value, caption] : values) {
        auto* item = new QListWidgetItem(caption, list);
        // An empty list of filter values means no restriction, so the boxes then start ticked.
        bool kept = f.filterValues.isEmpty();
        for (const QVariant& v : f.filterValues)
            kept = kept || v == value;
        item->setCheckState(kept ? Qt::Checked : Qt::Unchecked);
    }
    layout->addWidget(list);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setObjectName(QStringLiteral("btOK"));
    auto* cancel = new QPushButton(QStringLiteral("Zrušit"), &dialog);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // A filter keeps one value at least.
    connect(list, &QListWidget::itemChanged, &dialog, [list, ok] {
        // Connected after the boxes got their first state, so filling the list does not run it;
        // from then on, unticking the last value disables OK.
        bool any = false;
        for (int i = 0; i < list->count(); ++i)
            any = any || list->item(i)->checkState() == Qt::Checked;
        ok->setEnabled(any);
    });
    connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // With values A, B and C and only B unticked, the filter becomes A and C; with the three
    // ticked, it becomes the empty list that stands for no restriction.
    QVariantList kept;
    bool all = true;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->checkState() == Qt::Checked)
            kept << values[size_t(i)].first;
        else
            all = false;
    }
    // Every value kept is no filter at all.
    f.filterValues = all ? QVariantList() : kept;
    Reload();
    return true;
}

// Writes the computed result to a file whose extension picks the format. It takes the result
// itself and not the shown table, so folds on the screen do not shorten the export, unlike in
// PreviewGrid. Giving up the name or refusing to replace the file ends it without writing.
void TfmKPivotGrid::ExportGrid()
{
    // The home folder serves when no program parameters are loaded. The folder is created before
    // the question so that the dialog can start in it.
    const QString dir = data::PrgParam ? data::PrgParam->ExportsDir() : QDir::homePath();
    QDir().mkpath(dir);
    const QString fileName = AskExportFileName()(this, QDir(dir).filePath(QStringLiteral("Pelorn_AT")));
    if (fileName.isEmpty())
        return;
    if (QFileInfo::exists(fileName) &&
        MsgBoxWarning(QStringLiteral("Uložit jako"),
                      QStringLiteral("Soubor %1 již existuje.").arg(fileName) + QStringLiteral("\r\n") +
                          QStringLiteral("Chcete soubor nahradit?"),
                      MB_YESNO) != IDYES)
        return;
    const TPivotResult& result = *m_layout.Result();
    const TPivotExportFormat format = PivotExportFormatOf(fileName);
    bool written = false;
    if (format == TPivotExportFormat::Workbook) {
        written = PivotToWorkbook(result, fileName);
    } else {
        const QByteArray bytes = format == TPivotExportFormat::Html  ? PivotToHtml(result, kPivotCaption)
                                 : format == TPivotExportFormat::Xml ? PivotToXml(result)
                                                                     : PivotToText(result);
        QFile file(fileName);
        // A partial write counts as failure too: the number of bytes written must equal the size,
        // and the flush must succeed.
        written =
            file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush();
    }
    if (!written) {
        MsgBoxError(kPivotCaption, QStringLiteral("Chyba při uložení souboru: %1").arg(fileName));
        return;
    }
    // The file is opened only after a Yes, and the error appears only when opening was tried and
    // failed.
    if (MsgBoxInfo(QStringLiteral("Potvrzení uložení souboru"), QStringLiteral("Otevřít soubor %1?").arg(fileName),
                   MB_YESNO) == IDYES &&
        !OpenExportedFile()(fileName))
        MsgBoxError(kPivotCaption, QStringLiteral("Chyba při otevření souboru: %1").arg(fileName));
}

void TfmKPivotGrid::PreviewGrid()
{
    // The filter fields, then the grid as it shows: folded groups by their
    // totals alone.
    BeginWaitCursor();
    // The filter lines come first, the shown table follows, and together they become one temporary
    // table for the report.
    std::vector<QStringList> lines = PivotFilterLines(m_layout, m_dataSet);
    for (QStringList& line : PivotShownTable(*m_layout.Result(), m_rowFolds, m_columnFolds))
        lines.push_back(std::move(line));
    dataset::TMemTable table;
    PivotTableToDataSet(lines, table);
    EndWaitCursor();
    reports::PrintGridAutoReport(table, kPivotCaption, QStringLiteral("Žádná data k zobrazení"), true, {},
                                 PivotPreviewPage(QStringLiteral("Náhled mřížky")));
}

// --- the entry --------------------------------------------------------------------------

void OpenPivotForDataSet(QWidget* parent, dataset::TDataSource* source, const QString& letter)
{
    // A form without an open data source has nothing to analyse, so the command ends without a
    // message.
    if (!source || !source->DataSet())
        return;
    // The list of offered fields is looked up by table name, which needs a TTable; another kind of
    // dataset is turned away with a message.
    auto* table = dynamic_cast<dataset::TTable*>(source->DataSet());
    if (!table) {
        MsgBoxError(kPivotCaption, QStringLiteral("Analytickou mřížku lze otevřít jen nad tabulkou."));
        return;
    }
    QSet<QString> offered;
    try {
        offered = PivotOfferedFields(data::GeneralLocalDb(), table->TableName(), letter);
    } catch (const std::exception&) {
        // Descriptions that cannot be read offer no field.
        offered.clear();
    }
    // The window holds a reference to the table; exec returns only when the window closes, so the
    // table must stay alive until then.
    TfmKPivotGrid window(*table, offered, parent);
    window.exec();
}

// Registers the command with the general data window, which then calls it for whichever form asks.
// The company kind is read at each call and not at installation, so a change of company takes
// effect at once; without a ledger module an empty kind is passed.
void InstallPivotGridCommand()
{
    shell::TfmAbsDb::SetPivotGridCommand([](shell::TfmAbsDb& form) {
        OpenPivotForDataSet(&form, form.GetActiveDataSource(),
                            PivotBookkeepingLetter(ledger::dmL ? ledger::dmL->FirmaKind() : QString()));
    });
}

}  // namespace pelorn::office
