/*
 * Shows the stock movements of the invoicing module in a grid with a read-only detail, narrowed by
 * a tree of warehouses. The constructor builds the detail, FormCreate binds the grid, the
 * navigator's table and the tree, and from then on a change of the tree's current node goes
 * through NodeChanged, which links the movements table to the navigator's row or frees it of any
 * link. That table belongs to the data module and not to the window, so FormDestroy takes the link
 * off again. NavigatorUpdating holds NodeChanged back while the tree is rebuilt and once the
 * window is closing.
 */
#include "warehouse/registers/QSPohyb.h"

#include "data/QboAccessRights.h"
#include "foundation/FDBTable.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "invoicing/data/DataModS.h"
#include "ledger/forms/QLWindowHelpers.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/DataSetModel.h"
#include "platform/dataset/ErrorBoundary.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "framework/QFAbsDbMenu.h"
#include "framework/QFAbsDbTabs.h"
#include "framework/QFColors.h"
#include "warehouse/registers/QSRegisters.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTreeWidgetItem>

#include <algorithm>
#include <functional>

namespace pelorn::warehouse::registers {

using namespace Qt::Literals::StringLiterals;

// Null while no window is open; ShowSPohybForm tests it to choose between activating the window
// and creating one.
QPointer<TfmSPohyb> fmSPohyb;

namespace {
// The role under which a node carries its bare warehouse code, since the caption joins the code
// with the name. The root gets no such data, and the empty code read from it stands for all
// warehouses.
constexpr int kSkladRole = Qt::UserRole + 1;
}

TPohybRowStyle PohybRowStyle(bool stornovano, double aktStavSkl, bool porusCasPosl)
{
    // The comparison is strict: a stock of 0 stays in the normal colour, while -2 on a movement
    // that is not cancelled gives {false, true}.
    return {stornovano, aktStavSkl < 0 || porusCasPosl};
}

// The detail is built here and not in FormCreate, which already sets the visibility of the posting
// group and goes through the edits.
TfmSPohyb::TfmSPohyb(QWidget* parent) : TfmAbsDbNvg(parent)
{
    setObjectName(u"fmSPohyb"_s);
    setWindowTitle(u"Pohyby skladových položek"_s);
    BuildDetailPanel();
    // A movement is made by its invoice or stock document, never from a
    // template or an imported file.
    shell::TAbsDbMenu* menu = pmEditor();
    // Taken off the window's own action list, so that its shortcut does not start it from here.
    if (QAction* novy = menu->Item(u"miVzoryNovy"_s))
        removeAction(novy);
    // Done again at each opening of the menu, so that a visibility set in between does not last.
    // The search by object name is recursive and reaches the menu's nested children too.
    connect(menu, &QMenu::aboutToShow, this, [menu] {
        for (const QString& name : {u"miVzory"_s, u"miDataImport"_s})
            for (QAction* a : menu->findChildren<QAction*>())
                if (a->objectName() == name) {
                    a->setVisible(false);
                    a->setEnabled(false);
                }
        if (QMenu* vzory = menu->TemplatesMenu()) {
            vzory->menuAction()->setVisible(false);
            vzory->menuAction()->setEnabled(false);
        }
    });
}

// The movement as the detail shows it: every edit read-only, the posting of
// method A in its own group.
void TfmSPohyb::BuildDetailPanel()
{
    // Without the module there is nothing to bind the edits to: the panel stays empty and
    // m_paUctovanoA null, which is why FormCreate tests the group before using it.
    invoicing::TdmS* s = invoicing::dmS;
    if (!s)
        return;
    auto* grid = new QGridLayout(DetailPanel());
    grid->setObjectName(u"loDetail"_s);
    int row = 0;
    // Adds one row: the caption in column 0, the edits side by side in column 1. A width above 0
    // is a minimum width without stretch, 0 lets the edit share the remaining space, so in the row
    // "Firma" the name takes what the code leaves. The row counter is the caller's, which lets the
    // same lambda fill both the panel and the posting group; the widgets become children of the
    // target's own widget and are hidden together with it.
    const auto line = [&](const QString& caption, std::initializer_list<std::pair<const char*, int>> fields,
                          QGridLayout* target, int& at) {
        auto* label = new QLabel(caption, target->parentWidget());
        target->addWidget(label, at, 0);
        auto* box = new QHBoxLayout;
        for (const auto& [name, width] : fields) {
            auto* edit = new TFDBEdit(target->parentWidget());
            edit->setObjectName(u"ed"_s + QString::fromLatin1(name));
            edit->SetDataSource(&s->dsPohyby);
            edit->SetDataField(QString::fromLatin1(name));
            edit->setReadOnly(true);
            if (width > 0)
                edit->setMinimumWidth(width);
            box->addWidget(edit, width > 0 ? 0 : 1);
            // The buddy is the row's first edit; the later ones leave it as it is.
            if (!label->buddy())
                label->setBuddy(edit);
        }
        target->addLayout(box, at, 1);
        ++at;
    };
    line(u"Pohyb"_s, {{"TypPohybu", 40}, {"NazevPohybu", 0}, {"CaNazevOperace", 0}}, grid, row);
    line(u"Číslo"_s, {{"PolozkaSkladu", 0}}, grid, row);
    line(u"Název"_s, {{"Nazev", 0}}, grid, row);
    line(u"Datum"_s, {{"Datum", 80}, {"caNazevAgendy", 0}}, grid, row);
    line(u"Doklad"_s, {{"Doklad", 0}}, grid, row);
    line(u"Jednotka"_s, {{"Jednotka", 60}}, grid, row);
    line(u"Množství"_s, {{"Mnozstvi", 0}}, grid, row);
    line(u"Firma"_s, {{"Firma", 80}, {"FirmaNazev", 0}}, grid, row);
    line(u"Členění"_s, {{"Stredisko", 0}, {"Vykon", 0}, {"Zakazka", 0}}, grid, row);
    int right = 0;
    auto* prices = new QGridLayout;
    // Added after the rows on the left because the span is their count: row is 9 here, so the
    // prices stand beside all of them.
    grid->addLayout(prices, 0, 2, row, 1);
    prices->setObjectName(u"loCeny"_s);
    // The prices and the stock after the movement beside the movement.
    const auto priceLine = [&](const QString& caption, const char* field) {
        auto* label = new QLabel(caption, DetailPanel());
        prices->addWidget(label, right, 0);
        auto* edit = new TFDBEdit(DetailPanel());
        edit->setObjectName(u"ed"_s + QString::fromLatin1(field));
        edit->SetDataSource(&s->dsPohyby);
        edit->SetDataField(QString::fromLatin1(field));
        edit->setReadOnly(true);
        label->setBuddy(edit);
        prices->addWidget(edit, right, 1);
        ++right;
        return edit;
    };
    priceLine(u"Cena"_s, "JednotkovaCena");
    priceLine(u"Skl. cena"_s, "SkladovaCena");
    priceLine(u"Celkem"_s, "caCelkem");
    priceLine(u"Zisk"_s, "caZisk");
    priceLine(u"Celkem"_s, "caZiskCelkem");
    priceLine(u"Stav skladu"_s, "AktStavSkl");
    // The edit returned by priceLine is needed just here, for the tool tip.
    priceLine(u"Faktura"_s, "Faktura")->setToolTip(u"Zdrojová faktura pohybu"_s);

    m_paUctovanoA = new QGroupBox(u" Účtování metodou A "_s, DetailPanel());
    m_paUctovanoA->setObjectName(u"paUctovanoA"_s);
    auto* a = new QGridLayout(m_paUctovanoA);
    int at = 0;
    line(u"Účtováno"_s, {{"CaUctovanoText", 0}}, a, at);
    line(u"Datum"_s, {{"DatumUctA", 0}}, a, at);
    line(u"Doklad"_s, {{"DokladUct", 0}}, a, at);
    line(u"Účty"_s, {{"UcetMD", 0}, {"UcetDal", 0}}, a, at);
    // After seven price rows right is 7: the group takes row 7 over both columns, and the empty
    // row 8 takes all the stretch, which keeps the rows above it together at the top.
    prices->addWidget(m_paUctovanoA, right, 0, 1, 2);
    prices->setRowStretch(right + 1, 1);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 1);
}

TColor TfmSPohyb::GetDefaultColorForm() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the base's colour applies, as on a display of more than 8 bits.
    if (screen && screen->depth() <= 8)
        return shell::clBtnFace;
    return TfmAbsDbNvg::GetDefaultColorForm();
}

void TfmSPohyb::SetColorForm(TColor color)
{
    TfmAbsDbNvg::SetColorForm(color);
    if (QWidget* tabs = TabSet1()) {
        QPalette pal = tabs->palette();
        pal.setColor(QPalette::Window, shell::ColorToQColor(color));
        pal.setColor(QPalette::Button, shell::ColorToQColor(color));
        tabs->setPalette(pal);
        // Qt fills a child widget's background from its palette only with this flag on; the Window
        // colour set above would otherwise not be painted.
        tabs->setAutoFillBackground(true);
    }
}

// Compares the bound field's name exactly, including case, and returns the first match. A field
// that has only a grid column, such as Zauctovano, gives null.
TFDBEdit* TfmSPohyb::DetailEdit(const QString& field) const
{
    for (TFDBEdit* e : DetailPanel()->findChildren<TFDBEdit*>())
        if (e->DataField() == field)
            return e;
    return nullptr;
}

// Works on the fields of the open table, so it has an effect only after taPohyby was opened and
// while the editors are unlocked; otherwise it returns without a change. A field the table does
// not have is skipped.
void TfmSPohyb::LockPostingFields()
{
    if (!AreEditorsUnlocked() || !invoicing::dmS)
        return;
    TFTable& t = invoicing::dmS->taPohyby;
    if (!t.Active())
        return;
    // The flag has no edit in the detail, hence the null control: only the grid's column is
    // locked.
    if (dataset::TField* f = t.FindField(u"Zauctovano"_s))
        ledger::SetFieldReadOnlyInControls(f, FDBGrid1(), nullptr, true);
    for (const QString& name : {u"DatumUctA"_s, u"DokladUct"_s, u"UcetMD"_s, u"UcetDal"_s})
        if (dataset::TField* f = t.FindField(name))
            ledger::SetFieldReadOnlyInControls(f, FDBGrid1(), DetailEdit(name), true);
}

TfmSPohyb::~TfmSPohyb()
{
    // Runs before the base destructors, so they already find the global pointer empty. A window
    // that is not the registered one leaves it alone.
    if (fmSPohyb == this)
        fmSPohyb = nullptr;
}

void TfmSPohyb::InitAccessEntity() { m_accessEntity = data::FindAccessEntity(kEntitySkladoveSeznamy); }

// The order matters: the sources, the open tables and the default columns come before the base's
// FormCreate, which may replace the columns by a saved view; the colours, the locks and the tree
// follow it. The data module must exist by now.
void TfmSPohyb::FormCreate()
{
    invoicing::TdmS& s = *invoicing::dmS;
    AddDataSource(&s.dsPohyby);
    fiMaster().SetDataSource(&s.dsPohyby);
    FDBGrid1()->SetDataSource(&s.dsPohyby);
    FDBGrid1()->SetFieldsInfo(&fiMaster());
    // The navigator has a table object of its own over the warehouses, so moving it to a chosen
    // warehouse does not move the module's taSklady, which the warehouses' register shows.
    NavigatorTable().SetDatabase(&s.SharedDatabase());
    NavigatorTable().SetTableName(s.taSklady.TableName());
    NavigatorTable().Open();
    if (!s.taPohyby.Active())
        s.taPohyby.Open();
    QString metoda;
    s.GetSklParMetodaSkladu(metoda);
    // The hidden state set here decides further down about the column Zauctovano. It is read there
    // by isHidden, which, unlike isVisible, does not depend on the window being on screen.
    if (m_paUctovanoA)
        m_paUctovanoA->setVisible(s.IsPU() && metoda == u"A"_s);
    // The list's columns (a saved view of the user's replaces them).
    ShowGridColumns(FDBGrid1(), {u"Datum"_s, u"Doklad"_s, u"PolozkaSkladu"_s, u"Nazev"_s, u"Mnozstvi"_s, u"Jednotka"_s,
                                 u"caZiskCelkem"_s, u"caCelkem"_s, u"CaNazevOperace"_s, u"Firma"_s, u"FirmaNazev"_s,
                                 u"caNazevAgendy"_s, u"Zauctovano"_s});
    TfmAbsDbNvg::FormCreate();
    // Struck out when cancelled, red when the stock went below zero or the
    // time order of the item's movements is broken; the painted row's values
    // are those the grid's model already read for the row (a read of its own
    // per cell would seek the row's position in the view anew each time).
    const auto styleOf = [](TFDBGrid* grid, int row) {
        // The plain style is the answer whenever the values cannot be read: outside dsBrowse, so
        // also during an edit, without a model, or for a row the model has no record of.
        TPohybRowStyle style;
        TFTable& t = invoicing::dmS->taPohyby;
        if (t.State() != dataset::TDataSetState::dsBrowse || !grid->DataSetModel())
            return style;
        const auto read = [&] {
            style =
                PohybRowStyle(t.FieldByName(u"Stornovano"_s)->AsBoolean(), t.FieldByName(u"AktStavSkl"_s)->AsFloat(),
                              t.FieldByName(u"PorusCasPosl"_s)->AsBoolean());
        };
        // The current row's values already stand in the table's fields; another row's record has
        // to be lent to them for the time of the reading.
        if (row == grid->DataSetModel()->CurrentRow())
            read();
        else
            dataset::GuardedCall([&] {
                if (const dataset::TRecordBuffer* rec = grid->DataSetModel()->RowRecord(row))
                    t.WithRecord(*rec, read);
            });
        return style;
    };
    FDBGrid1()->OnCalcCellTextColor = [styleOf](TFDBGrid* grid, int, int row, QColor& color) {
        // The colour is touched for red rows alone; the others keep what the grid passed in.
        if (invoicing::dmS && styleOf(grid, row).Red)
            color = QColor(Qt::red);
    };
    FDBGrid1()->OnCalcCellFont = [styleOf](TFDBGrid* grid, int, int row, QFont& font) {
        if (invoicing::dmS) {
            const TPohybRowStyle style = styleOf(grid, row);
            font.setStrikeOut(style.StrikeOut);
        }
    };
    // The posted flag of method A only where the stock is posted by it.
    if (m_paUctovanoA && m_paUctovanoA->isHidden())
        for (int c = 0; c < FDBGrid1()->ColumnCount(); ++c)
            if (dataset::TField* f = FDBGrid1()->ColumnField(c); f && f->FieldName() == u"Zauctovano"_s)
                FDBGrid1()->setColumnHidden(c, true);
    // The movements are the module's: the detail only shows them.
    for (TFDBEdit* e : DetailPanel()->findChildren<TFDBEdit*>())
        ledger::SetEditEditable(e, false);
    LockPostingFields();
    // Connected before the tree is filled: the changes during the filling are held back by
    // NavigatorUpdating, and the selection at its end sets the first view.
    connect(twNavig(), &QTreeWidget::currentItemChanged, this, [this] { NodeChanged(); });
    FillWarehouseNavigator();
}

void TfmSPohyb::NavigatorAction() { ShowSkladyForm(); }

void TfmSPohyb::FormDestroy()
{
    // Never lowered again here, so a node change while the window closes cannot link the table
    // anew.
    NavigatorUpdating = true;
    if (invoicing::dmS) {
        TFTable& t = invoicing::dmS->taPohyby;
        dataset::GuardedCall([&] {
            // Only this window's own link is undone; a link to another source is left alone.
            if (t.MasterSource() == &NavigatorSource()) {
                t.SetMasterSource(nullptr);
                t.SetMasterFields(QString());
                t.SetIndexName(QString());
                if (t.Active())
                    t.Refresh();
            }
        });
    }
    // The base lets the grid go of its source: the field information first.
    FDBGrid1()->SetFieldsInfo(nullptr);
    TfmAbsDbNvg::FormDestroy();
}

void TfmSPohyb::FillWarehouseNavigator()
{
    NavigatorUpdating = true;
    // Read before the tree is cleared, as the code lives only in the current node.
    const QString remembered = SelectedSklad();
    ClearNavigator();
    auto* root = new QTreeWidgetItem(twNavig(), {u"Vše"_s});
    invoicing::TdmS& s = *invoicing::dmS;
    db::Database& database = s.SharedDatabase();
    // The nodes are read by a separate query, which leaves the position of the navigator's table
    // untouched.
    db::SqlBuilder q;
    q.raw(u"select "_s).identList({u"Sklad"_s, u"Nazev"_s}).raw(u" from "_s);
    q.ident(database.requireTable(s.taSklady.TableName()));
    q.append(db::SqlBuilder::orderBy({u"Sklad"_s}, {false}));
    db::Statement st = database.prepare(q);
    while (st.next()) {
        // For the code 01 and the name Praha the caption is "01 ... Praha" and the data "01". Both
        // values go into one arg call, so a percent sign in the code is not taken for a
        // placeholder.
        auto* node = new QTreeWidgetItem(root, {u"%1 ... %2"_s.arg(st.text(0), st.text(1))});
        node->setData(0, kSkladRole, st.text(0));
    }
    root->setExpanded(true);
    // Lowered before the selection: NodeChanged would otherwise return at once and the movements
    // would keep their former view.
    NavigatorUpdating = false;
    SelectSklad(remembered);
}

QString TfmSPohyb::SelectedSklad() const
{
    const QTreeWidgetItem* item = twNavig()->currentItem();
    // The root has no value under the role, and an invalid variant converts to an empty string,
    // the same answer as without a current node.
    return item ? item->data(0, kSkladRole).toString() : QString();
}

void TfmSPohyb::SelectSklad(const QString& sklad)
{
    QTreeWidgetItem* root = twNavig()->topLevelItem(0);
    if (!root)
        return;
    // The root is the fallback, so a code no longer in the tree, such as that of a deleted
    // warehouse, ends in the view of all movements.
    QTreeWidgetItem* target = root;
    for (int i = 0; !sklad.isEmpty() && i < root->childCount(); ++i)
        if (root->child(i)->data(0, kSkladRole).toString() == sklad) {
            target = root->child(i);
            break;
        }
    twNavig()->setCurrentItem(target);
    // Called directly because Qt sends no currentItemChanged when the target already is the
    // current node, and the view has to be applied then too.
    NodeChanged();
}

void TfmSPohyb::NodeChanged()
{
    if (NavigatorUpdating || !invoicing::dmS)
        return;
    dataset::GuardedCall([&] {
        TFTable& t = invoicing::dmS->taPohyby;
        // A record being edited is posted before the view moves under it. When Post throws, the
        // rest of the lambda is skipped and the old view stays.
        if (t.State() == dataset::TDataSetState::dsEdit || t.State() == dataset::TDataSetState::dsInsert)
            t.Post();
        // The marks stay: they are the movements' keys, whatever the view.
        const QString sklad = SelectedSklad();
        if (sklad.isEmpty())
            ShowAllWarehouses();
        else
            ShowWarehouseMovements(sklad);
    });
}

namespace {

// The view's order and master link change in several steps; the grid and
// the detail hear of the new view once, at the end, so that the rows of the
// view are counted once and not after every step.
void ChangePohybView(dataset::TDataSet& t, const std::function<void()>& change)
{
    t.DisableControls();
    try {
        change();
    } catch (...) {
        // The controls are enabled on the failing path too, before the exception goes on;
        // otherwise the grid would stay cut off from the table.
        t.EnableControls();
        throw;
    }
    t.EnableControls();
}

}  // namespace

// Moves the navigator's table to the warehouse first, because the link takes the code from its
// current row: with 02 chosen, the refreshed table holds the movements of 02.
void TfmSPohyb::ShowWarehouseMovements(const QString& sklad)
{
    TFTable& t = invoicing::dmS->taPohyby;
    ChangePohybView(t, [&] {
        NavigatorTable().Locate(u"Sklad"_s, sklad);
        t.SetIndexName(u"ixSklPol"_s);
        t.SetMasterFields(u"Sklad"_s);
        t.SetMasterSource(&NavigatorSource());
        t.Refresh();
    });
}

void TfmSPohyb::ShowAllWarehouses()
{
    TFTable& t = invoicing::dmS->taPohyby;
    // The view the grid was bound to at the opening is already the whole
    // table: it is not read and counted again.
    if (!t.MasterSource() && t.MasterFields().isEmpty() && t.IndexName().isEmpty())
        return;
    ChangePohybView(t, [&] {
        // All three are cleared, as the test above takes the table for whole only when none of
        // them is set.
        t.SetMasterSource(nullptr);
        t.SetMasterFields(QString());
        t.SetIndexName(QString());
        t.Refresh();
    });
}

// Tables are matched by name and not by address, so a change made through another table object
// over the warehouses counts as well. A null or a different table does nothing.
void TfmSPohyb::RefreshNavigatorFor(TFTable* table)
{
    if (table && invoicing::dmS &&
        table->TableName().compare(invoicing::dmS->taSklady.TableName(), Qt::CaseInsensitive) == 0) {
        // Refreshed before the tree is filled, because the selection at the end of the filling may
        // look up the warehouse in this table.
        NavigatorTable().Refresh();
        FillWarehouseNavigator();
    }
}

void TfmSPohyb::ReadSettings(TExIniFile& ini)
{
    TfmAbsDbNvg::ReadSettings(ini);
    // The absolute index of the node ("Vše" 0, the warehouses from 1), kept
    // within the tree: an index past the last warehouse selects the last one.
    const int selected = ini.ReadInteger(GetIniSection(), u"SelectedRada"_s, 1);
    if (QTreeWidgetItem* root = twNavig()->topLevelItem(0)) {
        // With three warehouses a stored 7 becomes 3 and selects child 2, the last; with none the
        // range is 0 to 0 and the root remains. Without a stored value the first warehouse is
        // chosen.
        const int index = std::clamp(selected, 0, root->childCount());
        SelectSklad(index == 0 ? QString() : root->child(index - 1)->data(0, kSkladRole).toString());
    }
    SetNavigatorWidth(ini.ReadInteger(GetIniSection(), u"SplitbarPos"_s, NavigatorWidth()));
}

void TfmSPohyb::WriteSettings(TExIniFile& ini)
{
    TfmAbsDbNvg::WriteSettings(ini);
    int index = 0;
    // The reverse of ReadSettings: the third warehouse is child 2 and is written as 3; the root,
    // or no current node, is written as 0.
    if (QTreeWidgetItem* item = twNavig()->currentItem())
        index = item->parent() ? item->parent()->indexOfChild(item) + 1 : 0;
    ini.WriteInteger(GetIniSection(), u"SelectedRada"_s, index);
    ini.WriteInteger(GetIniSection(), u"SplitbarPos"_s, NavigatorWidth());
}

// True only for a window that was already open. False covers both a new window and a refused one;
// after a refusal the pointer stays null and the next call tries again.
bool ShowSPohybForm()
{
    if (fmSPohyb) {
        fmSPohyb->ShowAndActivate();
        return true;
    }
    TWaitCursorScope wait;
    try {
        fmSPohyb = shell::CreateForm<TfmSPohyb>();
    } catch (const dataset::EAbort&) {
        // The refusal was shown.
    }
    return false;
}

}  // namespace pelorn::warehouse::registers
