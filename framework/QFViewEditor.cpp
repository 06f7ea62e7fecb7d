/*
 * Edits the text of one view, grid by grid, on tabs for columns, filter, sorting, tabulators and
 * duplication. Init splits the text into one chunk per grid, ShowGrid loads a chunk into the
 * controls, and StoreGrid builds it anew from them and joins the chunks into m_lines. Switching
 * grids, applying and accepting therefore store first. The filter table reports edits through
 * FilterChanged, which its m_filling flag holds back during bulk changes. Named filters are kept
 * in separate history files. ShowModal blocks until the window closes, after which the caller
 * reads the lines.
 */
#include "framework/QFViewEditor.h"

#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBGrids.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace pelorn::shell {

// The editor constructed last, or null once that one is destroyed.
TfmViewSet* fmViewSet = nullptr;

namespace {

const QString kEditorCaption = QStringLiteral("Nastavení pohledu");
const QColor kEditorNavy(0, 0, 128);

QPushButton* MakeEditorButton(QWidget* parent, const QString& name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

QListWidget* MakeCheckList(QWidget* parent, const QString& name)
{
    auto* l = new QListWidget(parent);
    l->setObjectName(name);
    return l;
}

void SetAllChecked(QListWidget* list, bool checked)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// Moves the selected entry (with its check mark) one place; it stays selected.
void MoveEntry(QListWidget* list, int delta)
{
    // The current row is -1 with nothing selected. A move past either end is ignored, such as row
    // 0 with delta -1.
    const int row = list->currentRow();
    const int to = row + delta;
    if (row < 0 || to < 0 || to >= list->count())
        return;
    // The same item is taken out and put back, so its check state and field name survive. The
    // target index needs no correction after the removal: moving b down in a, b, c leaves a, c,
    // and inserting at 2 gives a, c, b. Taking the item shifts the selection, so it has to be set
    // again.
    QListWidgetItem* item = list->takeItem(row);
    list->insertItem(to, item);
    list->setCurrentRow(to);
}

// The field name is kept in UserRole; the item's text is only the display label, which the view
// text does not use.
QString EntryField(const QListWidgetItem* item) { return item->data(Qt::UserRole).toString(); }

}  // namespace

// --- the filter box -------------------------------------------------------------------

TViewFilterBox::TViewFilterBox(QWidget* parent) : QTableWidget(0, 4, parent)
{
    setHorizontalHeaderLabels({QStringLiteral("Položka"), QStringLiteral("Podmínka"), QStringLiteral("Hodnota"),
                               QStringLiteral("Hodnota 2")});
    horizontalHeader()->setStretchLastSection(true);
    // Both setItem and typing raise itemChanged; the flag keeps rows built by code from being
    // reported as edits.
    connect(this, &QTableWidget::itemChanged, this, [this] {
        if (!m_filling)
            emit FilterChanged();
    });
}

// Rebuilds the choice of fields for another data set and drops the old conditions, whose fields
// may not exist there. Only fkData fields accepted by ViewFieldShown are offered. With null the
// choice stays empty and AddCondition does nothing.
void TViewFilterBox::SetDataSet(dataset::TDataSet* dataSet)
{
    m_dataSet = dataSet;
    m_fields.clear();
    if (dataSet) {
        for (int i = 0; i < dataSet->FieldCount(); ++i) {
            dataset::TField* f = dataSet->Fields(i);
            if (f->FieldKind() == dataset::TFieldKind::fkData && ViewFieldShown(*dataSet, *f))
                m_fields << f->FieldName();
        }
    }
    ClearConditions();
}

// Offers the conditions that suit the field in the second cell of the row and selects cond, or the
// first one if cond is not among them. For an unknown field the box stays empty with index -1, and
// Filter() then skips the row.
void TViewFilterBox::FillConds(int row, const QString& fieldName, TViewFilterCond cond)
{
    auto* conds = qobject_cast<QComboBox*>(cellWidget(row, 1));
    if (!conds || !m_dataSet)
        return;
    // Saved and restored instead of being reset to false, because AddCondition calls this with the
    // flag already on and has to stay silent until its row is complete.
    const bool filling = m_filling;
    m_filling = true;
    conds->clear();
    if (dataset::TField* f = m_dataSet->FindField(fieldName)) {
        for (TViewFilterCond c : ViewFilterCondsForField(*f))
            conds->addItem(ViewFilterCondName(c), int(c));
    }
    const int at = conds->findData(int(cond));
    conds->setCurrentIndex(at < 0 ? 0 : at);
    m_filling = filling;
}

// Appends one row with a field box, a condition box and two value cells. An empty or unknown field
// name selects the first offered field. The field list is filled only from a data set, so once it
// is known not to be empty, m_dataSet can be used without another test.
void TViewFilterBox::AddCondition(const TViewFilterCondition& condition)
{
    if (m_fields.isEmpty())
        return;
    const int row = rowCount();
    const bool filling = m_filling;
    m_filling = true;
    insertRow(row);
    auto* fields = new QComboBox(this);
    for (const QString& name : m_fields) {
        dataset::TField* f = m_dataSet->FindField(name);
        fields->addItem(f ? f->DisplayLabel() : name, name);
    }
    // MatchFixedString ignores case, so a field written in another case in the view text is still
    // found.
    const int at = fields->findData(condition.Field.isEmpty() ? m_fields.first() : condition.Field, Qt::UserRole,
                                    Qt::MatchFixedString);
    fields->setCurrentIndex(at < 0 ? 0 : at);
    setCellWidget(row, 0, fields);
    auto* conds = new QComboBox(this);
    setCellWidget(row, 1, conds);
    FillConds(row, fields->currentData().toString(), condition.Cond);
    setItem(row, 2, new QTableWidgetItem(condition.Value1));
    setItem(row, 3, new QTableWidgetItem(condition.Value2));
    // The row is looked up by its widget at the time of the change, because removing a row above
    // moves this one: once row 0 is removed, the old row 2 is row 1. The condition starts again at
    // Equal, since the new field may not offer the old one. FillConds is silent, so one change of
    // field emits FilterChanged once.
    connect(fields, &QComboBox::currentIndexChanged, this, [this, fields] {
        for (int r = 0; r < rowCount(); ++r) {
            if (cellWidget(r, 0) == fields)
                FillConds(r, fields->currentData().toString(), TViewFilterCond::Equal);
        }
        if (!m_filling)
            emit FilterChanged();
    });
    connect(conds, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            emit FilterChanged();
    });
    // Restored before the test, so a row added on its own is reported while one added by SetFilter
    // is not.
    m_filling = filling;
    if (!m_filling)
        emit FilterChanged();
}

void TViewFilterBox::RemoveCondition(int row)
{
    // The remove button passes currentRow(), which is -1 when no cell is current.
    if (row < 0 || row >= rowCount())
        return;
    removeRow(row);
    emit FilterChanged();
}

void TViewFilterBox::ClearConditions()
{
    // Read before the rows go, so that clearing an empty table emits nothing.
    const bool had = rowCount() > 0;
    setRowCount(0);
    if (had && !m_filling)
        emit FilterChanged();
}

// Replaces the whole table and emits FilterChanged once at the end, also for an empty filter, so
// three conditions cause one signal and not three. SetDataSet must have run before, otherwise
// there are no fields and no row is added.
void TViewFilterBox::SetFilter(const TViewFilter& filter)
{
    m_filling = true;
    setRowCount(0);
    for (const auto& c : filter.Conditions)
        AddCondition(c);
    m_filling = false;
    emit FilterChanged();
}

// Reads the table back into a filter. Rows without a chosen condition are skipped, and values are
// taken by the number the condition uses: with 0 both texts are ignored, with 1 only column 2 is
// read, so a text left in column 3 stays visible but does not reach the filter.
TViewFilter TViewFilterBox::Filter() const
{
    TViewFilter out;
    for (int r = 0; r < rowCount(); ++r) {
        auto* fields = qobject_cast<QComboBox*>(cellWidget(r, 0));
        auto* conds = qobject_cast<QComboBox*>(cellWidget(r, 1));
        if (!fields || !conds || conds->currentIndex() < 0)
            continue;
        TViewFilterCondition c;
        c.Field = fields->currentData().toString();
        c.Cond = static_cast<TViewFilterCond>(conds->currentData().toInt());
        const int values = ViewFilterCondValueCount(c.Cond);
        // A cell without an item gives null here, and the value then stays empty.
        if (values >= 1 && item(r, 2))
            c.Value1 = item(r, 2)->text();
        if (values == 2 && item(r, 3))
            c.Value2 = item(r, 3)->text();
        out.Conditions.push_back(c);
    }
    return out;
}

// --- the editor -------------------------------------------------------------------------

TfmViewSet::TfmViewSet(QWidget* parent) : TfmAbs(parent)
{
    setObjectName(QStringLiteral("fmViewSet"));
    setWindowFlag(Qt::Dialog);
    SetBaseCaption(kEditorCaption);
    setWindowTitle(kEditorCaption);
    resize(520, 440);

    cbGrids = new QComboBox(this);
    cbGrids->setObjectName(QStringLiteral("cbGrids"));
    auto* laGrids = new QLabel(QStringLiteral("&Část pohledu"), this);
    laGrids->setBuddy(cbGrids);
    pcSets = new QTabWidget(this);
    pcSets->setObjectName(QStringLiteral("pcSets"));

    // "Sloup&ce"
    auto* pgSlpc = new QWidget;
    lbSlpc = MakeCheckList(pgSlpc, QStringLiteral("lbSlpc"));
    edSlpcWidth = new QLineEdit(pgSlpc);
    edSlpcWidth->setObjectName(QStringLiteral("edSlpcWidth"));
    bbtnSlpcCUp = MakeEditorButton(pgSlpc, QStringLiteral("bbtnSlpcCUp"), QStringLiteral("▲"));
    bbtnSlpcCDwn = MakeEditorButton(pgSlpc, QStringLiteral("bbtnSlpcCDwn"), QStringLiteral("▼"));
    btSetSloupceVse = MakeEditorButton(pgSlpc, QStringLiteral("btSetSloupceVse"), QStringLiteral("N&astavit vše"));
    btClearSloupceVse = MakeEditorButton(pgSlpc, QStringLiteral("btClearSloupceVse"), QStringLiteral("&Zrušit vše"));
    {
        auto* g = new QGridLayout(pgSlpc);
        g->addWidget(new QLabel(QStringLiteral("Nastavení sloupců"), pgSlpc), 0, 0);
        g->addWidget(lbSlpc, 1, 0, 5, 1);
        g->addWidget(bbtnSlpcCUp, 1, 1);
        g->addWidget(bbtnSlpcCDwn, 2, 1);
        g->addWidget(btSetSloupceVse, 3, 1);
        g->addWidget(btClearSloupceVse, 4, 1);
        auto* laWidth = new QLabel(QStringLiteral("Šířka sloupc&e"), pgSlpc);
        laWidth->setBuddy(edSlpcWidth);
        g->addWidget(laWidth, 6, 0);
        g->addWidget(edSlpcWidth, 7, 0);
    }
    pcSets->addTab(pgSlpc, QStringLiteral("Sloup&ce"));

    // "Filtr"
    auto* pgFlt = new QWidget;
    PSCFltB = new TViewFilterBox(pgFlt);
    PSCFltB->setObjectName(QStringLiteral("PSCFltB"));
    btFltNew = MakeEditorButton(pgFlt, QStringLiteral("btFltNew"), QStringLiteral("&Nový filtr"));
    btFltAdd = MakeEditorButton(pgFlt, QStringLiteral("btFltAdd"), QStringLiteral("Přidat podmínku"));
    btFltRemove = MakeEditorButton(pgFlt, QStringLiteral("btFltRemove"), QStringLiteral("Odebrat podmínku"));
    cbCaseSens = new QCheckBox(QStringLiteral("m&alá "), pgFlt);
    cbCaseSens->setObjectName(QStringLiteral("cbCaseSens"));
    cbCaseSens->setToolTip(QStringLiteral("Rozlišovat malá a VELKÁ písmena"));
    edFltName = new QLineEdit(pgFlt);
    edFltName->setObjectName(QStringLiteral("edFltName"));
    edFltName->setToolTip(QStringLiteral("Název podmínky pro historii"));
    btFltSave = MakeEditorButton(pgFlt, QStringLiteral("btFltSave"), QStringLiteral("&Uložit"));
    cbHist = new QComboBox(pgFlt);
    cbHist->setObjectName(QStringLiteral("cbHist"));
    cbHist->setMaxVisibleItems(10);
    btFltDel = MakeEditorButton(pgFlt, QStringLiteral("btFltDel"), QStringLiteral("S&mazat"));
    {
        auto* v = new QVBoxLayout(pgFlt);
        v->addWidget(PSCFltB);
        auto* row1 = new QHBoxLayout;
        row1->addWidget(btFltNew);
        row1->addWidget(btFltAdd);
        row1->addWidget(btFltRemove);
        row1->addStretch();
        // The label, the check box and the second label read as one phrase, so their order in the
        // row matters.
        row1->addWidget(new QLabel(QStringLiteral("Rozlišovat"), pgFlt));
        row1->addWidget(cbCaseSens);
        row1->addWidget(new QLabel(QStringLiteral("a VELKÁ"), pgFlt));
        v->addLayout(row1);
        auto* row2 = new QHBoxLayout;
        row2->addWidget(new QLabel(QStringLiteral("Název"), pgFlt));
        row2->addWidget(edFltName, 1);
        row2->addWidget(btFltSave);
        v->addLayout(row2);
        auto* row3 = new QHBoxLayout;
        row3->addWidget(new QLabel(QStringLiteral("Historie"), pgFlt));
        row3->addWidget(cbHist, 1);
        row3->addWidget(btFltDel);
        v->addLayout(row3);
    }
    pcSets->addTab(pgFlt, QStringLiteral("Filtr"));

    // "Třídění"
    auto* pgOrder = new QWidget;
    lbOrder = MakeCheckList(pgOrder, QStringLiteral("lbOrder"));
    bbtnOrderCUp = MakeEditorButton(pgOrder, QStringLiteral("bbtnOrderCUp"), QStringLiteral("▲"));
    bbtnOrderCDwn = MakeEditorButton(pgOrder, QStringLiteral("bbtnOrderCDwn"), QStringLiteral("▼"));
    rbOrderSest = new QRadioButton(QStringLiteral("&klesající"), pgOrder);
    rbOrderSest->setObjectName(QStringLiteral("rbOrderSest"));
    rbOrderVzest = new QRadioButton(QStringLiteral("&rostoucí"), pgOrder);
    rbOrderVzest->setObjectName(QStringLiteral("rbOrderVzest"));
    // The two radio buttons share a parent, which makes them exclude each other; ascending is the
    // initial state.
    rbOrderVzest->setChecked(true);
    {
        auto* g = new QGridLayout(pgOrder);
        g->addWidget(new QLabel(QStringLiteral("Nastavení třídění"), pgOrder), 0, 0);
        g->addWidget(lbOrder, 1, 0, 5, 1);
        g->addWidget(new QLabel(QStringLiteral("Pořadí"), pgOrder), 1, 1);
        g->addWidget(bbtnOrderCUp, 2, 1);
        g->addWidget(bbtnOrderCDwn, 3, 1);
        g->addWidget(rbOrderSest, 4, 1);
        g->addWidget(rbOrderVzest, 5, 1);
    }
    pcSets->addTab(pgOrder, QStringLiteral("Třídění"));

    // Builds a page with a check list and two buttons. The widget pointers are taken by reference,
    // so the calls below set the members themselves; they have to come before the connections,
    // which use these members.
    auto flagPage = [this](const QString& caption, const QString& listName, const QString& label, QListWidget*& list,
                           QPushButton*& all, const QString& allName, QPushButton*& none, const QString& noneName) {
        auto* page = new QWidget;
        list = MakeCheckList(page, listName);
        all = MakeEditorButton(page, allName, QStringLiteral("N&astavit vše"));
        none = MakeEditorButton(page, noneName, QStringLiteral("&Zrušit vše"));
        auto* g = new QGridLayout(page);
        g->addWidget(new QLabel(label, page), 0, 0);
        g->addWidget(list, 1, 0, 3, 1);
        g->addWidget(all, 1, 1);
        g->addWidget(none, 2, 1);
        pcSets->addTab(page, caption);
    };
    flagPage(QStringLiteral("Tabelátory"), QStringLiteral("lbTabs"), QStringLiteral("Nastavení tabelátorů"), lbTabs,
             btnTabsVse, QStringLiteral("btnTabsVse"), btnTabsClear, QStringLiteral("btnTabsClear"));
    flagPage(QStringLiteral("Duplikace"), QStringLiteral("lbDupl"), QStringLiteral("Nastavení duplikace"), lbDupl,
             btnDuplVse, QStringLiteral("btnDuplVse"), btnDuplClear, QStringLiteral("btnDuplClear"));

    btnOK = MakeEditorButton(this, QStringLiteral("btnOK"), QStringLiteral("&OK"));
    btnOK->setToolTip(QStringLiteral("Ctrl+Enter"));
    btnStorno = MakeEditorButton(this, QStringLiteral("btnStorno"), QStringLiteral("&Storno"));
    btPouzitSloupce = MakeEditorButton(this, QStringLiteral("btPouzitSloupce"), QStringLiteral("&Použít"));

    auto* top = new QHBoxLayout;
    top->addWidget(laGrids);
    top->addWidget(cbGrids, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnOK);
    bottom->addWidget(btnStorno);
    bottom->addWidget(btPouzitSloupce);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(pcSets, 1);
    layout->addLayout(bottom);

    for (QListWidget* l : {lbSlpc, lbOrder, lbTabs, lbDupl}) {
        connect(l, &QListWidget::currentRowChanged, this, [this] {
            ShowColumnWidth();
            UpdateButtons();
        });
        connect(l, &QListWidget::itemChanged, this, [this] { UpdateButtons(); });
    }
    connect(lbSlpc, &QListWidget::currentRowChanged, this, [this] { ShowColumnWidth(); });
    // The signal comes with Enter and when the field loses the focus, so a typed width is stored
    // while its column is still the current entry of lbSlpc.
    connect(edSlpcWidth, &QLineEdit::editingFinished, this, [this] { StoreColumnWidth(); });
    connect(bbtnSlpcCUp, &QPushButton::clicked, this, [this] {
        MoveEntry(lbSlpc, -1);
        UpdateButtons();
    });
    connect(bbtnSlpcCDwn, &QPushButton::clicked, this, [this] {
        MoveEntry(lbSlpc, 1);
        UpdateButtons();
    });
    connect(bbtnOrderCUp, &QPushButton::clicked, this, [this] {
        MoveEntry(lbOrder, -1);
        UpdateButtons();
    });
    connect(bbtnOrderCDwn, &QPushButton::clicked, this, [this] {
        MoveEntry(lbOrder, 1);
        UpdateButtons();
    });
    connect(btSetSloupceVse, &QPushButton::clicked, this, [this] { SetAllChecked(lbSlpc, true); });
    connect(btClearSloupceVse, &QPushButton::clicked, this, [this] { SetAllChecked(lbSlpc, false); });
    connect(btnTabsVse, &QPushButton::clicked, this, [this] { SetAllChecked(lbTabs, true); });
    connect(btnTabsClear, &QPushButton::clicked, this, [this] { SetAllChecked(lbTabs, false); });
    connect(btnDuplVse, &QPushButton::clicked, this, [this] { SetAllChecked(lbDupl, true); });
    connect(btnDuplClear, &QPushButton::clicked, this, [this] { SetAllChecked(lbDupl, false); });
    connect(btFltNew, &QPushButton::clicked, this, [this] { PSCFltB->ClearConditions(); });
    connect(btFltAdd, &QPushButton::clicked, this, [this] { PSCFltB->AddCondition(); });
    connect(btFltRemove, &QPushButton::clicked, this, [this] { PSCFltB->RemoveCondition(PSCFltB->currentRow()); });
    connect(PSCFltB, &TViewFilterBox::FilterChanged, this, [this] { FilterChanged(); });
    connect(btFltSave, &QPushButton::clicked, this, [this] { SaveFilterToHistory(); });
    connect(btFltDel, &QPushButton::clicked, this, [this] { DeleteHistoryEntry(); });
    connect(cbHist, &QComboBox::activated, this, [this](int index) { ChooseHistoryEntry(index); });
    connect(cbGrids, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An empty box (-1) and the grid already shown are ignored. Otherwise StoreGrid has to run
        // first: it reads the controls for the grid at m_current, and ShowGrid overwrites both.
        if (index == m_current || index < 0)
            return;
        StoreGrid();
        ShowGrid(index);
    });
    connect(btPouzitSloupce, &QPushButton::clicked, this, [this] { ApplyNow(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { Accept(); });
    connect(btnStorno, &QPushButton::clicked, this, [this] { close(); });
    fmViewSet = this;
}

TfmViewSet::~TfmViewSet()
{
    if (fmViewSet == this)
        fmViewSet = nullptr;
}

// Null while m_current is -1, as after an Init without grids. The other methods use this as their
// test for having something to edit.
TFDBGrid* TfmViewSet::Grid() const
{
    return m_current >= 0 && m_current < m_grids.size() ? m_grids[m_current] : nullptr;
}

QString TfmViewSet::GridKey() const { return Grid() ? GridViewKey(Grid()) : QString(); }

// Compares the key exactly, case included. The result points into m_chunks, so it has to be used
// before that container changes.
QStringList* TfmViewSet::Chunk(const QString& key)
{
    for (auto& c : m_chunks) {
        if (c.first == key)
            return &c.second;
    }
    return nullptr;
}

// Starts an editing session on the given text. The grid that has the focus in the owner is shown
// first, otherwise the first one. A page of 0 or more opens that tab and may propose a filter on
// focusedField; a negative page does neither.
void TfmViewSet::Init(const QStringList& lines, const QList<TFDBGrid*>& grids, dataset::TField* focusedField, int page,
                      QWidget* owner)
{
    m_owner = owner;
    m_lines = lines;
    m_focusFilter = false;
    m_grids = grids;
    m_current = -1;
    int preselected = 0;
    QWidget* focus = owner ? owner->focusWidget() : nullptr;
    {
        // Adding the first item makes it current, which would run ShowGrid before the chunks below
        // are parsed.
        const QSignalBlocker block(cbGrids);
        cbGrids->clear();
        for (int i = 0; i < grids.size(); ++i) {
            cbGrids->addItem(DataSourceCaption(grids[i]->DataSource()));
            if (grids[i] == focus)
                preselected = i;
        }
    }
    cbGrids->setEnabled(grids.size() > 1);
    m_chunks.clear();
    for (const QString& line : lines) {
        // A header such as [*ABC] has 6 characters, so mid(2, 3) cuts out ABC; the header itself
        // stays as the first line of its chunk. Lines ahead of the first header belong to no chunk
        // and are gone from m_lines once StoreGrid has joined the chunks again.
        if (line.startsWith(QLatin1String("[*")) && line.endsWith(QLatin1Char(']'))) {
            m_chunks.emplace_back(line.mid(2, line.size() - 3), QStringList{line});
        } else if (!m_chunks.empty()) {
            m_chunks.back().second << line;
        }
    }
    if (!grids.isEmpty()) {
        // With the signals blocked the switch handler does not run, so ShowGrid is called
        // directly. This also covers a box that already stands at this index.
        const QSignalBlocker block(cbGrids);
        cbGrids->setCurrentIndex(preselected);
        ShowGrid(preselected);
    }
    if (page >= 0) {
        dataset::TDataSet* ds = Grid() ? Grid()->DataSet() : nullptr;
        // Proposes a filter for the current value of the focused field, provided the data set is
        // unfiltered and the field is one the filter table offers; blob and memo fields are left
        // out. The proposal replaces a filter that ShowGrid has just taken from the view text.
        if (ds && !ds->Filtered() && focusedField && focusedField->DataSet() == ds &&
            focusedField->FieldKind() == dataset::TFieldKind::fkData &&
            focusedField->DataType() != dataset::TFieldType::ftBlob &&
            focusedField->DataType() != dataset::TFieldType::ftMemo && ViewFieldShown(*ds, *focusedField)) {
            TViewFilter f;
            f.Conditions.push_back({focusedField->FieldName(), TViewFilterCond::Equal, focusedField->AsString(), {}});
            PSCFltB->SetFilter(f);
            m_focusFilter = true;
        }
        // Limited to the last tab: with five tabs a page of 9 opens index 4.
        pcSets->setCurrentIndex(std::min(page, pcSets->count() - 1));
    }
}

// Fills one list with the fields of the current data set, sorted by label, and then lifts those
// enabled in the given section of the chunk to the top, in the order of their lines. The order of
// the checked entries is thus the order the view describes. Fields of other kinds than fkData
// appear only if includeCalculated is set, and in navy.
void TfmViewSet::FillCheckList(const QStringList& chunk, QListWidget* list, bool includeCalculated, const QString& part)
{
    // Keeps a half-filled list from running the handlers; ShowGrid refreshes the width and the
    // buttons itself once the lists are ready.
    const QSignalBlocker block(list);
    list->clear();
    TFDBGrid* grid = Grid();
    dataset::TDataSet* ds = grid ? grid->DataSet() : nullptr;
    QList<QListWidgetItem*> items;
    if (ds) {
        for (int i = 0; i < ds->FieldCount(); ++i) {
            dataset::TField* f = ds->Fields(i);
            if (!includeCalculated && f->FieldKind() != dataset::TFieldKind::fkData)
                continue;
            if (!ViewFieldShown(*ds, *f))
                continue;
            auto* item = new QListWidgetItem(f->DisplayLabel());
            item->setData(Qt::UserRole, f->FieldName());
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            if (f->FieldKind() != dataset::TFieldKind::fkData)
                item->setForeground(kEditorNavy);
            items << item;
        }
    }
    std::sort(items.begin(), items.end(),
              [](QListWidgetItem* a, QListWidgetItem* b) { return a->text().localeAwareCompare(b->text()) < 0; });
    // Counts the entries already placed. With A, B, C, D sorted and lines for C and then A, C
    // moves to 0, giving C, A, B, D, and A is found at 1 and stays there. The search starts at
    // top, so a repeated line for C finds nothing and moves nothing.
    int top = 0;
    QString current;
    for (const QString& line : chunk) {
        if (line.startsWith(QLatin1Char('['))) {
            // A [*key] header belongs to no section. In [ORDER] the closing bracket is at index 6,
            // so mid(1, 5) gives ORDER.
            current =
                line.startsWith(QLatin1String("[*")) ? QString() : line.mid(1, line.indexOf(QLatin1Char(']')) - 1);
            continue;
        }
        if (current.compare(part, Qt::CaseInsensitive) != 0)
            continue;
        QString name, key, value;
        if (!SplitViewLine(line.trimmed(), name, key, value) ||
            key.compare(QLatin1String("ENABLE"), Qt::CaseInsensitive) != 0)
            continue;
        // In COLUMNS and ORDER the presence of an ENABLE line is enough, whatever its value; in
        // the other sections the value has to be 1.
        if (part != QLatin1String("COLUMNS") && part != QLatin1String("ORDER") && value != QLatin1String("1"))
            continue;
        for (int i = top; i < items.size(); ++i) {
            if (EntryField(items[i]).compare(name, Qt::CaseInsensitive) == 0) {
                items[i]->setCheckState(Qt::Checked);
                items.move(i, top++);
                break;
            }
        }
    }
    // The items were built outside the list so that they could be reordered freely; from here on
    // the list owns them.
    for (QListWidgetItem* item : items)
        list->addItem(item);
    if (list->count() > 0)
        list->setCurrentRow(0);
}

// Loads the text of one grid into the controls. The index is set first, because Grid(), GridKey()
// and FillCheckList depend on it. A grid without a chunk is shown with nothing checked.
void TfmViewSet::ShowGrid(int index)
{
    m_current = index;
    TFDBGrid* grid = Grid();
    const QString key = GridKey();
    const QStringList chunk = Chunk(key) ? *Chunk(key) : QStringList();
    FillCheckList(chunk, lbSlpc, true, QStringLiteral("COLUMNS"));
    FillCheckList(chunk, lbOrder, false, QStringLiteral("ORDER"));
    FillCheckList(chunk, lbTabs, false, QStringLiteral("TABULATORS"));
    FillCheckList(chunk, lbDupl, false, QStringLiteral("DUPLICATORS"));
    QString v;
    cbCaseSens->setChecked(FindViewValue(key, QStringLiteral("FILTEROPTIONS"), QStringLiteral("FILTER"), v, m_lines,
                                         QStringLiteral("CASESENS")) &&
                           v == QLatin1String("1"));
    // The fields have to be known before conditions can be added, and the check box above has to
    // be set already because its state goes into ApplyGridFilter. If that returns false, the table
    // stays empty.
    PSCFltB->SetDataSet(grid ? grid->DataSet() : nullptr);
    TViewFilter filter;
    if (grid && ApplyGridFilter(chunk, grid, filter, cbCaseSens->isChecked(), false, true))
        PSCFltB->SetFilter(filter);
    ShowColumnWidth();
    const bool desc =
        FindViewValue(key, QStringLiteral("ORDER"), QStringLiteral("ORDER"), v, m_lines, QStringLiteral("SORTDIR")) &&
        v == QLatin1String("2");
    // Both calls are needed: Qt does not let the checked button of an exclusive pair be unchecked
    // directly, it goes off when the other one is checked.
    rbOrderSest->setChecked(desc);
    rbOrderVzest->setChecked(!desc);
    FillHistory();
    m_lastAutoName.clear();
    UpdateButtons();
}

// Shows the width recorded in the working text, or the grid's default for the field if there is
// none. Without a current column or a data set the field is emptied.
void TfmViewSet::ShowColumnWidth()
{
    QListWidgetItem* item = lbSlpc->currentItem();
    TFDBGrid* grid = Grid();
    if (!item || !grid || !grid->DataSet()) {
        edSlpcWidth->clear();
        return;
    }
    const QString field = EntryField(item);
    QString v;
    if (FindViewValue(GridKey(), QStringLiteral("COLUMNS"), field, v, m_lines, QStringLiteral("WIDTH")))
        edSlpcWidth->setText(v);
    else
        edSlpcWidth->setText(QString::number(DefaultColumnWidth(grid, grid->DataSet()->FindField(field))));
}

// Checks the width typed for the current column and records it. True can also mean that there was
// nothing to store. False means that the text is no whole number or is below 1; a message was
// shown then and the view text was not touched.
bool TfmViewSet::StoreColumnWidth()
{
    QListWidgetItem* item = lbSlpc->currentItem();
    TFDBGrid* grid = Grid();
    if (!item || !grid || !grid->DataSet())
        return true;
    const QString field = EntryField(item);
    bool ok = false;
    const int width = edSlpcWidth->text().trimmed().toInt(&ok);
    if (!ok) {
        MsgBoxError(kEditorCaption,
                    QStringLiteral("Chyba: ") + QStringLiteral("'%1' není platné celé číslo").arg(edSlpcWidth->text()));
        return false;
    }
    if (width < 1) {
        MsgBoxError(kEditorCaption, QStringLiteral("Šířka sloupce musí být větší jak 0"));
        return false;
    }
    QString v;
    int currentWidth = DefaultColumnWidth(grid, grid->DataSet()->FindField(field));
    if (FindViewValue(GridKey(), QStringLiteral("COLUMNS"), field, v, m_lines, QStringLiteral("WIDTH")))
        currentWidth = v.toInt();
    // Comparing first keeps unchanged columns out of the text: with a default of 80, leaving 80
    // writes nothing, while 120 is recorded.
    if (width != currentWidth) {
        SetViewValue(GridKey(), QStringLiteral("COLUMNS"), field, QString::number(width), m_lines,
                     QStringLiteral("WIDTH"));
        // The chunk of the grid follows the working text.
        if (QStringList* chunk = Chunk(GridKey())) {
            SetViewValue(GridKey(), QStringLiteral("COLUMNS"), field, QString::number(width), *chunk,
                         QStringLiteral("WIDTH"));
        }
    }
    return true;
}

// Writes the controls of the shown grid as a complete chunk; StoreGrid calls it only with a grid
// present. Nothing is merged from the old chunk except the widths, which come from m_lines. The
// order of the lines carries meaning, because FillCheckList restores the order of checked columns
// and sort fields from it.
QStringList TfmViewSet::BuildGridChunk()
{
    TFDBGrid* grid = Grid();
    const QString key = GridKey();
    QStringList out{QStringLiteral("[*") + key + QLatin1Char(']'), QStringLiteral("[COLUMNS]")};
    for (int i = 0; i < lbSlpc->count(); ++i) {
        const QString f = EntryField(lbSlpc->item(i));
        if (lbSlpc->item(i)->checkState() == Qt::Checked)
            out << f + QStringLiteral(".ENABLE=1");
        QString w;
        // Unchecked columns keep their widths too. A width is written only if it is positive and
        // differs from the default, so a text that is no number, read as 0, is left out.
        if (FindViewValue(key, QStringLiteral("COLUMNS"), f, w, m_lines, QStringLiteral("WIDTH")) && w.toInt() > 0 &&
            w.toInt() != DefaultColumnWidth(grid, grid->DataSet() ? grid->DataSet()->FindField(f) : nullptr))
            out << f + QStringLiteral(".WIDTH=") + w;
    }
    out << QStringLiteral("[ORDER]")
        << QStringLiteral("ORDER.SORTDIR=") + (rbOrderSest->isChecked() ? QStringLiteral("2") : QStringLiteral("1"));
    // Counts the checked entries only: if the first and the third of three are checked, they get
    // ORDERNO 0 and 1.
    int n = 0;
    for (int i = 0; i < lbOrder->count(); ++i) {
        if (lbOrder->item(i)->checkState() != Qt::Checked)
            continue;
        const QString f = EntryField(lbOrder->item(i));
        out << f + QStringLiteral(".ENABLE=1") << f + QStringLiteral(".ORDERNO=") + QString::number(n++);
    }
    out << QStringLiteral("[TABULATORS]");
    for (int i = 0; i < lbTabs->count(); ++i) {
        if (lbTabs->item(i)->checkState() == Qt::Checked)
            out << EntryField(lbTabs->item(i)) + QStringLiteral(".ENABLE=1");
    }
    out << QStringLiteral("[DUPLICATORS]");
    for (int i = 0; i < lbDupl->count(); ++i) {
        if (lbDupl->item(i)->checkState() == Qt::Checked)
            out << EntryField(lbDupl->item(i)) + QStringLiteral(".ENABLE=1");
    }
    out << QStringLiteral("[FILTEROPTIONS]")
        << QStringLiteral("FILTER.CASESENS=") + (cbCaseSens->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    // The filter goes into the chunk in two forms: as one filter text in WHERE, if the conversion
    // succeeds, and as condition lines in the FILTER section.
    const TViewFilter filter = PSCFltB->Filter();
    if (grid && grid->DataSet()) {
        QString text, error;
        if (filter.ToFilterText(*grid->DataSet(), text, error))
            out << QStringLiteral("FILTER.WHERE=") + text;
    }
    out << QStringLiteral("[FILTER]");
    if (filter.IsEmpty())
        out << QString();
    else
        out << filter.ToLines();
    return out;
}

// Takes the state of the controls over into m_chunks and m_lines. The typed width goes first,
// because BuildGridChunk reads widths from m_lines and not from the edit field. A grid that had no
// chunk gets one at the end, and m_lines is then rebuilt in the order of the chunks.
void TfmViewSet::StoreGrid()
{
    if (!Grid())
        return;
    StoreColumnWidth();
    const QStringList chunk = BuildGridChunk();
    if (QStringList* existing = Chunk(GridKey()))
        *existing = chunk;
    else
        m_chunks.emplace_back(GridKey(), chunk);
    m_lines.clear();
    for (const auto& c : m_chunks)
        m_lines << c.second;
}

// Applies the current text to the owner and leaves the editor open. The modal result is not
// touched, so closing with Storno afterwards still returns Rejected although the owner has already
// been given the view.
void TfmViewSet::ApplyNow()
{
    StoreGrid();
    if (m_owner)
        ApplyViewLines(m_owner, m_lines);
    m_lastAutoName.clear();
    if (auto* fm = qobject_cast<TfmAbs*>(m_owner.data()))
        fm->setWindowTitle(fm->BaseCaption());
}

// Stores and closes without applying anything to the owner; a caller of ShowModal takes the lines
// when it returns Accepted. The result has to be set before close(), which ends the waiting loop
// there.
void TfmViewSet::Accept()
{
    StoreGrid();
    if (auto* fm = qobject_cast<TfmAbs*>(m_owner.data()))
        fm->setWindowTitle(fm->BaseCaption());
    m_result = QDialog::Accepted;
    close();
}

int TfmViewSet::ShowModal()
{
    // Set anew for each run, so closing by another way than Accept counts as cancelled.
    m_result = QDialog::Rejected;
    setWindowModality(Qt::ApplicationModal);
    show();
    // The editor closes itself ("&OK", "&Storno", Esc); until then the events
    // of the application run here.
    while (isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return m_result;
}

void TfmViewSet::showEvent(QShowEvent* e)
{
    TfmAbs::showEvent(e);
    // When Init has proposed a filter, the first value cell (row 0, column 2) gets the focus so
    // that the value can be changed at once. The flag is then cleared, and a later show leaves the
    // focus alone.
    if (m_focusFilter && PSCFltB->ConditionCount() > 0) {
        PSCFltB->setCurrentCell(0, 2);
        PSCFltB->setFocus();
    }
    m_focusFilter = false;
}

void TfmViewSet::keyPressEvent(QKeyEvent* e)
{
    // Key_Return is the main key and Key_Enter the one on the keypad. Without Ctrl both go on to
    // the base class.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && (e->modifiers() & Qt::ControlModifier)) {
        Accept();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    TfmAbs::keyPressEvent(e);
}

void TfmViewSet::UpdateButtons()
{
    for (auto [list, up, down] :
         {std::tuple{lbSlpc, bbtnSlpcCUp, bbtnSlpcCDwn}, std::tuple{lbOrder, bbtnOrderCUp, bbtnOrderCDwn}}) {
        // Up needs a row above and down a row below, and with -1 both are off. In a list of five,
        // row 4 allows only up.
        const int row = list->currentRow();
        up->setEnabled(row > 0);
        down->setEnabled(row >= 0 && row < list->count() - 1);
    }
    btFltSave->setEnabled(PSCFltB->ConditionCount() > 0);
    btFltDel->setEnabled(cbHist->currentIndex() >= 0 && cbHist->count() > 0);
    cbHist->setEnabled(cbHist->count() > 0);
}

// Joins the window name and the grid key, so that a saved filter is listed for the grid it was
// made for.
QString TfmViewSet::HistoryPrefix() const { return ViewWindowName(m_owner) + QLatin1Char('-') + GridKey(); }

// Reads the saved filters of the current grid again. The vector is sorted before the box is
// filled, because an index in cbHist is used directly as an index into m_history.
void TfmViewSet::FillHistory()
{
    m_history.clear();
    cbHist->clear();
    if (Grid())
        ListViews(FilterHistoryDir(), HistoryPrefix(), false, true, m_history);
    std::sort(m_history.begin(), m_history.end(),
              [](const TViewFrm& a, const TViewFrm& b) { return a.Title.localeAwareCompare(b.Title) < 0; });
    for (const TViewFrm& v : m_history)
        cbHist->addItem(v.Title);
    // The first item added becomes current by itself; -1 leaves nothing chosen and the delete
    // button off. Entries are loaded on activated, which is raised by the user's choice, so
    // changing the index here loads nothing.
    cbHist->setCurrentIndex(-1);
    UpdateButtons();
}

// Keeps a proposed name in step with the conditions until the user types one. The text counts as
// proposed while it is empty or equals m_lastAutoName. Emptying the field by hand therefore brings
// the proposals back with the next change of the filter.
void TfmViewSet::FilterChanged()
{
    if (edFltName->text().isEmpty() || edFltName->text() == m_lastAutoName) {
        m_lastAutoName = PSCFltB->Filter().ToReadableText(Grid() ? Grid()->DataSet() : nullptr);
        edFltName->setText(m_lastAutoName);
    }
    UpdateButtons();
}

void TfmViewSet::SaveFilterToHistory()
{
    TFDBGrid* grid = Grid();
    if (!grid || PSCFltB->ConditionCount() == 0)
        return;
    if (edFltName->text().trimmed().isEmpty()) {
        MsgBoxError(kEditorCaption, QStringLiteral("Zadejte název filtru"));
        edFltName->setFocus();
        return;
    }
    // Cleaned first and checked afterwards, because the cleaned title is what becomes part of the
    // file name.
    const QString title = CleanFileNameText(edFltName->text()).trimmed();
    QString error;
    if (!CheckViewTitle(title, error)) {
        MsgBoxError(kEditorCaption, error);
        edFltName->setFocus();
        return;
    }
    QDir().mkpath(FilterHistoryDir());
    const QString file = NewViewFileName(FilterHistoryDir(), HistoryPrefix(), title);
    if (file.isEmpty()) {
        MsgBoxError(kEditorCaption, QStringLiteral("Pro filtr %1 nelze najít volný název souboru.").arg(title));
        return;
    }
    if (!SaveFilterFile(grid, PSCFltB->Filter(), file, cbCaseSens->isChecked(), error)) {
        MsgBoxError(kEditorCaption, error);
        return;
    }
    // Both are emptied so that the next change of the conditions proposes a fresh name.
    edFltName->clear();
    m_lastAutoName.clear();
    FillHistory();
}

// Brings a saved filter back into the controls, together with its setting for upper and lower
// case. An unreadable file is reported and changes nothing. If ApplyGridFilter returns false, the
// conditions in the table stay as they were.
void TfmViewSet::ChooseHistoryEntry(int index)
{
    if (index < 0 || index >= static_cast<int>(m_history.size()) || !Grid())
        return;
    const TViewFrm entry = m_history[static_cast<size_t>(index)];
    QStringList lines;
    QString error;
    if (!ReadViewFile(entry.FileName, lines, error)) {
        MsgBoxError(kEditorCaption, error);
        return;
    }
    QString v;
    const bool caseSens = FindViewValue(GridKey(), QStringLiteral("FILTEROPTIONS"), QStringLiteral("FILTER"), v, lines,
                                        QStringLiteral("CASESENS")) &&
                          v == QLatin1String("1");
    cbCaseSens->setChecked(caseSens);
    TViewFilter filter;
    if (ApplyGridFilter(lines, Grid(), filter, caseSens, false, true))
        PSCFltB->SetFilter(filter);
    // Has to follow SetFilter, whose FilterChanged could put a proposed name over the title. With
    // m_lastAutoName empty, the title counts as typed and stays during further edits.
    edFltName->setText(entry.Title);
    m_lastAutoName.clear();
    cbHist->setCurrentIndex(index);
    UpdateButtons();
}

void TfmViewSet::DeleteHistoryEntry()
{
    const int index = cbHist->currentIndex();
    if (index >= 0 && index < static_cast<int>(m_history.size())) {
        const TViewFrm entry = m_history[static_cast<size_t>(index)];
        // No is preselected, and a file outside the history folder is left alone even after Yes.
        if (MsgBoxQuestion(kEditorCaption, QStringLiteral("Chcete opravdu filtr %1?").arg(entry.Title),
                           MB_YESNO | MB_DEFBUTTON2) == IDYES &&
            PathIsInFolder(entry.FileName, FilterHistoryDir()))
            QFile::remove(entry.FileName);
    }
    edFltName->clear();
    m_lastAutoName.clear();
    FillHistory();
}

void TfmViewSet::ReadSettings(TExIniFile& ini)
{
    TfmAbs::ReadSettings(ini);
    const int page = ini.ReadInteger(GetIniSection(), QStringLiteral("PCSetsActivePage"), 0);
    // A stored index outside the present tabs opens the first one: with five tabs, both 5 and -1
    // give 0.
    pcSets->setCurrentIndex(page >= 0 && page < pcSets->count() ? page : 0);
}

void TfmViewSet::WriteSettings(TExIniFile& ini)
{
    TfmAbs::WriteSettings(ini);
    ini.WriteInteger(GetIniSection(), QStringLiteral("PCSetsActivePage"), pcSets->currentIndex());
}

}  // namespace pelorn::shell
