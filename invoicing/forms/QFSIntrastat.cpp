/*
 * Shows the Intrastat records with a tree for all of them or for one direction, 1 or 2. A small
 * table in memory, m_obsah, holds the two directions and becomes the master of dmS->taIntra when a
 * direction node is chosen. NavigatorChanging stores a pending edit and switches that link, then
 * NavigatorChanged moves the master's row and the records follow. The same row gives new records
 * their direction through a provider. The records' table outlives the window, so FormDestroy has
 * to undo the link, the provider and the notifier's hooks.
 */
#include "invoicing/forms/QFSIntrastat.h"

#include "data/DataModUtils.h"
#include "data/QGNotify.h"
#include "data/QboAccessRights.h"
#include "foundation/FDBTable.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRecordLocate.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "invoicing/data/DataModS.h"
#include "invoicing/data/QSAgendas.h"
#include "invoicing/data/QSIntrastat.h"
#include "invoicing/forms/QSFormServices.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/ErrorBoundary.h"
#include "platform/dataset/TField.h"
#include "framework/QMainCommandRegistry.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidgetItem>

namespace pelorn::invoicing::forms {

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSetState;

// The one window; null while none exists.
QPointer<TfmIntrastat> fmIntrastat;

namespace {

// Each direction node stores its number under this role. The root has none, which is why the
// parent is tested before the number is read.
constexpr int kDirectionRole = Qt::UserRole + 1;

// The window takes every event of the records' notifier. Changes and
// scrolls reach it already through its own link to the records' data
// source, so only an inserted or deleted record is passed on here: the
// editors follow the direction of the record the window now shows.
class TIntrastatNotify : public data::TNotifyTarget {
public:
    explicit TIntrastatNotify(TfmIntrastat& form) : m_form(form) {}
    QString Name() const override { return m_form.objectName(); }
    void DataChange(dataset::TDataSource& /*source*/, dataset::TField* /*field*/) override {}
    void DataStateChanged(dataset::TDataSource& /*source*/) override {}
    void DataSetChanged(dataset::TDataSet& /*dataSet*/) override {}
    void AfterNewRecord(dataset::TDataSet& /*dataSet*/) override { Follow(); }
    void RefreshDependentForms(dataset::TDataSet& /*dataSet*/) override { Follow(); }

private:
    void Follow()
    {
        // An event may arrive while the window is being built or taken down, when its editors are
        // not to be touched.
        if (!m_form.IsLoadingOrDestroying())
            m_form.UpdateEditors();
    }
    TfmIntrastat& m_form;
};

// The grid's columns in their order.
const QStringList& IntrastatColumns()
{
    static const QStringList columns = {
        u"Doklad"_s,      u"Datum"_s,       u"Source"_s,     u"Sklad"_s,      u"PolozkaSkl"_s, u"NazevPolSkl"_s,
        u"KodPol"_s,      u"NazevZbozi"_s,  u"ZemeOdPrij"_s, u"KrajOdPrij"_s, u"ZemePuvodu"_s, u"DruhObchodu"_s,
        u"DruhDopravy"_s, u"DodPodminky"_s, u"ZvlPohyb"_s,   u"StatZnak"_s,   u"VlHmotnost"_s, u"MnozstviMJ"_s,
        u"HodnotaFakt"_s, u"HodnotaStat"_s, u"Transakce"_s,  u"CaDovoz"_s};
    return columns;
}

// The detail editors: field and label, in two columns of the panel.
struct TIntrastatEditor {
    const char16_t* Field;
    const char16_t* Label;
};
// The order here is the order on the panel, filled down the first column and then the second.
constexpr TIntrastatEditor kIntrastatEditors[] = {
    {u"KodPol", u"Kód zboží"},
    {u"ZemeOdPrij", u"Stát odesl."},
    {u"ZemePuvodu", u"Stát původu/určení"},
    {u"KrajOdPrij", u"Kraj určení/původu"},
    {u"HodnotaFakt", u"Fakturovaná hodnota"},
    {u"HodnotaStat", u"Statistická hodnota"},
    {u"VlHmotnost", u"Vlastní hmotnost v kg"},
    {u"MnozstviMJ", u"Množství v doplňkové MJ"},
    {u"Transakce", u"Transakce"},
    {u"DodPodminky", u"Dodací podmínky"},
    {u"DruhDopravy", u"Druh dopravy"},
    {u"StatZnak", u"Statistický znak"},
    {u"ZvlPohyb", u"Zvláštní pohyb"},
};

}  // namespace

TfmIntrastat::TfmIntrastat(QWidget* parent) : TfmAbsDbNvg(parent)
{
    setObjectName(u"fmIntrastat"_s);
    setWindowTitle(u"Záznamy Intrastatu"_s);
    m_obsah.SetName(u"mtObsah"_s);
    m_obsah.AddFieldDef(u"DovozVyvoz"_s, dataset::TFieldType::ftInteger);
    // Five characters are just enough for either text, "Dovoz" or "Vývoz".
    m_obsah.AddFieldDef(u"Text"_s, dataset::TFieldType::ftString, 5);
    m_obsah.SetIndexFieldNames(u"DovozVyvoz"_s);
    m_dsObsah.SetDataSet(&m_obsah);

    auto* layout = new QGridLayout(DetailPanel());
    layout->setContentsMargins(6, 6, 6, 6);
    // Rounds up, so an odd count puts the extra editor in the first column: 13 editors give (13 +
    // 1) / 2 = 7 rows.
    const int perColumn = (static_cast<int>(std::size(kIntrastatEditors)) + 1) / 2;
    int index = 0;
    for (const TIntrastatEditor& e : kIntrastatEditors) {
        const QString field = QString::fromUtf16(e.Field);
        auto* edit = new TFDBEdit(DetailPanel());
        edit->setObjectName(u"fed"_s + field);
        edit->SetDataField(field);
        auto* label = new QLabel(QString::fromUtf16(e.Label), DetailPanel());
        label->setObjectName(u"la"_s + field);
        label->setBuddy(edit);
        // Each editor takes two grid columns, label and field. Index 8 (Transakce) gives row 8 % 7
        // = 1 and column 8 / 7 * 2 = 2, so its label is in column 2 and its field in column 3.
        const int row = index % perColumn, column = index / perColumn * 2;
        layout->addWidget(label, row, column);
        layout->addWidget(edit, row, column + 1);
        m_edits.push_back(edit);
        ++index;
    }
    layout->setColumnStretch(1, 1);
    layout->setColumnStretch(3, 1);
}

TfmIntrastat::~TfmIntrastat()
{
    // The one instance: new records no longer ask a window that is gone,
    // also when its creation was refused.
    SetIntrastatDirectionProvider({});
    // FormDestroy clears m_subscribed, so the hooks are removed here only when it did not run.
    // They must not outlast m_notify, which dies with this object.
    if (m_subscribed && dmS && dmS->IntraNotify())
        dmS->IntraNotify()->RemoveHooks(m_notify.get(), data::nkAll);
    if (fmIntrastat == this)
        fmIntrastat = nullptr;
}

void TfmIntrastat::InitAccessEntity() { m_accessEntity = data::FindAccessEntity(kEntityZaznamyIntrastatu); }

void TfmIntrastat::FormCreate()
{
    TdmS& s = *dmS;
    m_obsah.Open();
    for (const auto& [direction, text] : {std::pair{1, u"Dovoz"_s}, std::pair{2, u"Vývoz"_s}}) {
        m_obsah.Append();
        m_obsah.FieldByName(u"DovozVyvoz"_s)->SetValue(direction);
        m_obsah.FieldByName(u"Text"_s)->SetValue(text);
        m_obsah.Post();
    }
    // Leaves the master on direction 1, so there is a valid direction before any node is chosen.
    m_obsah.First();
    AddDataSource(&s.dsIntra);
    fiMaster().SetDataSource(&s.dsIntra);
    FDBGrid1()->SetDataSource(&s.dsIntra);
    FDBGrid1()->SetFieldsInfo(&fiMaster());
    for (TFDBEdit* edit : m_edits)
        edit->SetDataSource(&s.dsIntra);
    if (!s.taIntra.Active())
        s.taIntra.Open();
    TfmAbsDbNvg::FormCreate();
    // New records take the direction the window shows.
    SetIntrastatDirectionProvider([this] { return CurrentDirection(); });
    ApplyGridColumns();
    connect(twNavig(), &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
        // Changes made by code that handles the node itself are passed over, as is the step back
        // to the old node below.
        if (NavigatorUpdating || IsLoadingOrDestroying() || m_syncing)
            return;
        bool allow = true;
        // The tree has already moved when this signal comes, so a refusal can only be carried out
        // by going back to the remembered node. That raises the signal again, and m_syncing keeps
        // it from being treated as a new choice.
        NavigatorChanging(current, allow);
        if (!allow) {
            m_syncing = true;
            twNavig()->setCurrentItem(m_previousNode);
            m_syncing = false;
            return;
        }
        m_previousNode = current;
        NavigatorChanged();
    });
    // Chooses the first node and sets the records' link to match, which is why the handler above
    // need not have seen any change yet.
    RebuildNavigator();
    if (data::TNotifyEvents* events = s.IntraNotify()) {
        m_notify = std::make_unique<TIntrastatNotify>(*this);
        events->AddHooks(m_notify.get(), data::nkAll);
        m_subscribed = true;
    }
    UpdateEditors();
}

void TfmIntrastat::FormDestroy()
{
    // Keeps the tree's handler from relinking the records while the window is taken down.
    NavigatorUpdating = true;
    SetIntrastatDirectionProvider({});
    if (m_subscribed && dmS && dmS->IntraNotify())
        dmS->IntraNotify()->RemoveHooks(m_notify.get(), data::nkAll);
    m_subscribed = false;
    if (dmS) {
        TFTable& t = dmS->taIntra;
        dataset::GuardedCall([&] {
            // The master source is a member of this window, while the table stays in dmS. The link
            // is therefore cut here, or the table would point at a destroyed object.
            if (t.MasterSource() == &m_dsObsah) {
                // An edit still open at this point is dropped, not stored, so that the table can
                // change its link.
                if (t.State() == TDataSetState::dsEdit || t.State() == TDataSetState::dsInsert)
                    t.Cancel();
                t.SetMasterSource(nullptr);
                t.SetMasterFields(QString());
                t.SetIndexName(QString());
                // Read again without the link, so the table no longer shows just one direction.
                if (t.Active())
                    t.Refresh();
            }
        });
    }
    FDBGrid1()->SetFieldsInfo(nullptr);
    TfmAbsDbNvg::FormDestroy();
}

void TfmIntrastat::ApplyGridColumns()
{
    TFDBGrid* grid = FDBGrid1();
    QHeaderView* header = grid->horizontalHeader();
    const int count = grid->ColumnCount();
    // Everything is hidden first; the loop below brings back the wanted columns one at a time.
    for (int c = 0; c < count; ++c)
        grid->setColumnHidden(c, true);
    int visual = 0;
    for (const QString& name : IntrastatColumns())
        for (int c = 0; c < count; ++c) {
            dataset::TField* field = grid->ColumnField(c);
            if (!field || field->FieldName().compare(name, Qt::CaseInsensitive) != 0)
                continue;
            grid->setColumnHidden(c, false);
            // The position counts up only for a field that was found, so a missing one leaves no
            // gap. With columns A, B, C and the wanted order C, A, moving C to 0 gives C, A, B,
            // and A is then already at 1.
            header->moveSection(header->visualIndex(c), visual++);
            break;
        }
}

QStringList TfmIntrastat::VisibleColumnFields() const
{
    QStringList out;
    TFDBGrid* grid = FDBGrid1();
    QHeaderView* header = grid->horizontalHeader();
    // Walks the header by visual position, so the names come out as the user sees them from left
    // to right, moved columns included.
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (header->isSectionHidden(logical))
            continue;
        if (dataset::TField* field = grid->ColumnField(logical))
            out << field->FieldName();
    }
    return out;
}

void TfmIntrastat::RebuildNavigator()
{
    NavigatorUpdating = true;
    // Read before the tree is cleared, since the direction is taken from the current node.
    const int remembered = SelectedDirection();
    ClearNavigator();
    auto* root = new QTreeWidgetItem(twNavig(), {u"Vše"_s});
    const dataset::TBookmark mark = m_obsah.GetBookmark();
    // Bound controls do not follow the walk through the directions, and the bookmark returns the
    // master to its row before they are switched on again.
    m_obsah.DisableControls();
    m_obsah.First();
    while (!m_obsah.Eof()) {
        auto* node = new QTreeWidgetItem(root, {m_obsah.FieldByName(u"Text"_s)->AsString()});
        node->setData(0, kDirectionRole, m_obsah.FieldByName(u"DovozVyvoz"_s)->AsInteger());
        m_obsah.Next();
    }
    m_obsah.GotoBookmark(mark);
    m_obsah.EnableControls();
    root->setExpanded(true);
    QTreeWidgetItem* target = root;
    // With 0 remembered, meaning the root or no node, the loop does not run and the root stays the
    // target.
    for (int i = 0; remembered != 0 && i < root->childCount(); ++i)
        if (root->child(i)->data(0, kDirectionRole).toInt() == remembered)
            target = root->child(i);
    twNavig()->setCurrentItem(target);
    NavigatorUpdating = false;
    // The records follow the chosen node.
    bool allow = true;
    // The old nodes are gone, so the pointer must not be kept. Null also tells NavigatorChanging
    // that this is a first choice, which makes it call ShowAllRecords for the root even when no
    // link is set.
    m_previousNode = nullptr;
    // The tree's handler was silent during the rebuild, so its two steps are done here by hand, in
    // the same order.
    NavigatorChanging(target, allow);
    m_previousNode = target;
    NavigatorChanged();
}

int TfmIntrastat::SelectedDirection() const
{
    const QTreeWidgetItem* item = twNavig()->currentItem();
    // Gives 0 for the root and for no node, otherwise the direction stored on the node.
    return item && item->parent() ? item->data(0, kDirectionRole).toInt() : 0;
}

int TfmIntrastat::CurrentDirection() const
{
    // The answer comes from the master's row, not from the tree. The root does not move that row,
    // so after "Vývoz" and then "Vše" new records still get direction 2. Without a row the answer
    // is 0.
    if (!m_obsah.Active() || m_obsah.IsEmpty())
        return 0;
    return m_obsah.FieldByName(u"DovozVyvoz"_s)->AsInteger();
}

void TfmIntrastat::SelectAllNode()
{
    if (QTreeWidgetItem* root = twNavig()->topLevelItem(0))
        twNavig()->setCurrentItem(root);
}

void TfmIntrastat::SelectDirection(int direction)
{
    QTreeWidgetItem* root = twNavig()->topLevelItem(0);
    // A direction without a node leaves the choice as it is.
    for (int i = 0; root && i < root->childCount(); ++i)
        if (root->child(i)->data(0, kDirectionRole).toInt() == direction)
            twNavig()->setCurrentItem(root->child(i));
}

void TfmIntrastat::NavigatorChanging(QTreeWidgetItem* node, bool& allow)
{
    // Without an open company or a node there is nothing to switch, and the change is allowed.
    if (!ledger::dmL || !ledger::dmL->IsFirmaOpen() || !dmS || !node)
        return;
    TFTable& t = dmS->taIntra;
    // An unsaved record is stored first; when it cannot be, the tree stays.
    if ((t.State() == TDataSetState::dsEdit || t.State() == TDataSetState::dsInsert) &&
        !data::PostWithErrorMessage(t)) {
        allow = false;
        return;
    }
    const bool toDirection = node->parent() != nullptr;
    const bool linked = t.MasterSource() == &m_dsObsah;
    // The link is changed only between the root and a direction. From one direction to the other
    // the table is already linked, and NavigatorChanged just moves the master's row.
    if (toDirection && !linked)
        FilterByDirection();
    else if (!toDirection && (linked || !m_previousNode))
        ShowAllRecords();
}

void TfmIntrastat::NavigatorChanged()
{
    const QTreeWidgetItem* node = twNavig()->currentItem();
    // Moving the master makes the linked records follow. For the root the row stays, and
    // CurrentDirection keeps its last value.
    if (node && node->parent() && m_obsah.Active())
        m_obsah.Locate(u"DovozVyvoz"_s, node->data(0, kDirectionRole).toInt());
    UpdateEditors();
}

void TfmIntrastat::FilterByDirection() { Relink(true); }

void TfmIntrastat::ShowAllRecords() { Relink(false); }

void TfmIntrastat::Relink(bool byDirection)
{
    TFTable& t = dmS->taIntra;
    // The user's marks are kept by the records' keys over the new link.
    QStringList marks;
    // The marks are carried over only from an open table that is not being edited, and only when
    // their keys could be read.
    const bool keepMarks = t.Active() && t.State() == TDataSetState::dsBrowse && t.MarkedRows().Count() > 0 &&
                           MarkedRowsToKeyList(t, marks);
    // The old marks are removed before index and link change; KeyListToMarkedRows sets them anew
    // from the keys afterwards.
    if (t.Active())
        t.MarkedRows().Clear();
    // The source is attached last, when index and fields already fit it, and detached first on the
    // way back, so the table is never linked with settings that do not match.
    if (byDirection) {
        t.SetIndexName(u"ixDovozVyvoz"_s);
        t.SetMasterFields(u"DovozVyvoz"_s);
        t.SetMasterSource(&m_dsObsah);
    } else {
        t.SetMasterSource(nullptr);
        t.SetMasterFields(QString());
        t.SetIndexName(QString());
    }
    if (keepMarks)
        KeyListToMarkedRows(t, marks);
    // Done last, so one read shows the records of the new link together with their marks.
    if (t.Active() && t.State() == TDataSetState::dsBrowse)
        t.Refresh();
}

void TfmIntrastat::MarkRecords(const std::vector<int>& keys)
{
    TFTable& t = dmS->taIntra;
    if (!t.Active() || t.State() != TDataSetState::dsBrowse)
        return;
    // The given keys replace the marks set before, so an empty list just removes them.
    if (t.MarkedRows().Count() > 0)
        t.MarkedRows().Clear();
    QStringList list;
    for (int key : keys)
        list << QString::number(key);
    KeyListToMarkedRows(t, list);
    // The first key becomes the current record: keys 12 and 15 mark both records and move to 12.
    if (!keys.empty())
        t.Locate(u"Klic"_s, keys.front());
    t.Refresh();
}

void TfmIntrastat::UpdateEditors()
{
    if (!dmS)
        return;
    TFTable& t = dmS->taIntra;
    // Direction 2 is the one labelled "Vývoz". With a closed or empty table the result is false,
    // and the field stays open for input.
    const bool dispatch = t.Active() && !t.IsEmpty() && t.FieldByName(u"DovozVyvoz"_s)->AsInteger() == 2;
    // The column and the detail editor show the same field, so both are locked together. Without
    // focus the locked editor is also left out of the tab order.
    FDBGrid1()->SetColumnReadOnly(u"ZemeOdPrij"_s, dispatch);
    if (TFDBEdit* edit = DetailEdit(u"ZemeOdPrij"_s)) {
        edit->setReadOnly(dispatch);
        edit->setFocusPolicy(dispatch ? Qt::NoFocus : Qt::StrongFocus);
    }
}

TFDBEdit* TfmIntrastat::DetailEdit(const QString& field) const
{
    // Field names are compared without regard to case; the caller has to expect null for a field
    // that has no editor.
    for (TFDBEdit* edit : m_edits)
        if (edit->DataField().compare(field, Qt::CaseInsensitive) == 0)
            return edit;
    return nullptr;
}

void TfmIntrastat::DataChange(dataset::TDataSource* source, dataset::TField* field)
{
    TfmAbsDbNvg::DataChange(source, field);
    // Events of other sources leave the editors alone; for the records, each one may mean another
    // direction in the current row.
    if (!IsLoadingOrDestroying() && dmS && source == &dmS->dsIntra)
        UpdateEditors();
}

void TfmIntrastat::DataSetChanged(dataset::TDataSet* dataSet)
{
    TfmAbsDbNvg::DataSetChanged(dataSet);
    // The row shown may differ after the dataset changed, so the lock on ZemeOdPrij is worked out
    // again.
    if (!IsLoadingOrDestroying())
        UpdateEditors();
}

shell::TfmAbsMdiData* TfmIntrastat::OpenRegisterByName(const QString& className, bool& wasOpen, bool& found,
                                                       bool create)
{
    // The cast gives null when no window came back or when it is not a data window, so the caller
    // has to test the result.
    return dynamic_cast<shell::TfmAbsMdiData*>(OpenSFormByClassName(className, wasOpen, create, found));
}

bool ShowIntrastatForm()
{
    // True tells the caller that the window was already there; a newly made one returns false, as
    // does a refusal.
    if (fmIntrastat) {
        fmIntrastat->ShowAndActivate();
        return true;
    }
    if (!dmS || !ledger::dmL)
        return false;
    TWaitCursorScope wait;
    try {
        // When creation is refused the assignment is not reached, so the pointer stays null and a
        // later call can try again.
        fmIntrastat = shell::CreateForm<TfmIntrastat>();
    } catch (const dataset::EAbort&) {
        // The refusal was shown.
    }
    return false;
}

void RegisterIntrastatForm()
{
    // Registers how to open the window and how to find the existing one; the second function gives
    // null while there is none.
    RegisterModuleSForm(u"TfmIntrastat"_s,
                        {ShowIntrastatForm, [] { return static_cast<shell::TfmAbs*>(fmIntrastat.data()); }});
    shell::RegisterAgendaCommand(InvoicingAgenda("TfmIntrastat"), [] { ShowIntrastatForm(); });
}

void UnregisterIntrastatForm()
{
    // Empty entries under the same names take both registrations back.
    RegisterModuleSForm(u"TfmIntrastat"_s, {});
    shell::RegisterAgendaCommand(InvoicingAgenda("TfmIntrastat"), {});
}

}  // namespace pelorn::invoicing::forms
