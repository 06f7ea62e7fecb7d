/*
 * Shows a register of the office database as a tree and narrows a window's records to the row
 * chosen in it. The link is a master-detail one: the selected node positions the register's
 * cursor, and linked records follow that cursor. A move by the user passes through
 * CurrentNodeChanged, which first lets NavigatorChanging store a pending record and set the link,
 * then NavigatorChanged moves the cursor. A rebuild runs with NavigatorUpdating set, so those
 * handlers stay silent and FollowSelectedNode has to bring link and cursor into step afterwards.
 * From creation to teardown each window is also entered in a shared map through which the office
 * rules ask for its selected code.
 */
#include "office/forms/EKNavigator.h"

#include "data/QGNotify.h"
#include "foundation/FDBTable.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FRecordLocate.h"
#include "foundation/forms/FSysUtils.h"
#include "office/data/DataModK.h"
#include "office/forms/QKFormsCommands.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/ErrorBoundary.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TTable.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "framework/QGridViews.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTreeWidgetItem>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

namespace pelorn::office {

using dataset::TDataSetState;
using namespace Qt::Literals::StringLiterals;

namespace {

// Keeps NavigatorUpdating set and the tree's redrawing suspended for the
// length of a rebuild.
class TBuildingScope {
public:
    // The earlier values are read before the body overwrites them and are put back as they were,
    // so a scope opened inside another one does not switch the handlers or the redrawing on too
    // early.
    explicit TBuildingScope(shell::TfmAbsDbNvg* form)
        : m_form(form), m_was(form->NavigatorUpdating), m_updates(form->twNavig()->updatesEnabled())
    {
        form->NavigatorUpdating = true;
        form->twNavig()->setUpdatesEnabled(false);
    }
    ~TBuildingScope()
    {
        m_form->twNavig()->setUpdatesEnabled(m_updates);
        m_form->NavigatorUpdating = m_was;
    }
    TBuildingScope(const TBuildingScope&) = delete;
    TBuildingScope& operator=(const TBuildingScope&) = delete;

private:
    shell::TfmAbsDbNvg* m_form;
    bool m_was;
    bool m_updates;
};

// The validation handlers of a table's fields taken off for a while and
// put back in every case.
class TDetachedValidation {
public:
    // Plain field pointers are kept, so the data set must not rebuild its field list while this
    // object lives.
    explicit TDetachedValidation(dataset::TDataSet& ds)
    {
        for (int i = 0; i < ds.FieldCount(); ++i) {
            dataset::TField* field = ds.Fields(i);
            m_saved.emplace_back(field, field->OnValidate);
            field->OnValidate = nullptr;
        }
    }
    ~TDetachedValidation()
    {
        for (auto& [field, handler] : m_saved)
            field->OnValidate = handler;
    }
    TDetachedValidation(const TDetachedValidation&) = delete;
    TDetachedValidation& operator=(const TDetachedValidation&) = delete;

private:
    std::vector<std::pair<dataset::TField*, dataset::TFieldNotifyEvent>> m_saved;
};

// The one answer to the office rules' questions about the open navigator
// windows, installed while at least one of them exists.
class TNavigatorWindowHooks : public TOfficeWindowHooks {
public:
    // The hooks found at the first registration are remembered for the last removal. A later form
    // for the same window replaces the earlier one in the map.
    static void Add(TOfficeWindow window, TfmKNavigatorForm* form)
    {
        TNavigatorWindowHooks& hooks = Instance();
        if (hooks.m_forms.empty())
            hooks.m_previous = SetOfficeWindowHooks(&hooks);
        hooks.m_forms[window] = form;
    }
    // The form must match the entry, so a closing window cannot take out a newer one registered
    // for the same kind. A second call for the same form finds nothing and does nothing, which
    // lets both FormDestroy and the destructor call it.
    static void Remove(TOfficeWindow window, TfmKNavigatorForm* form)
    {
        TNavigatorWindowHooks& hooks = Instance();
        auto it = hooks.m_forms.find(window);
        if (it == hooks.m_forms.end() || it->second != form)
            return;
        hooks.m_forms.erase(it);
        // The previous hooks come back only if this object is still the installed one; hooks set
        // over it by others stay in place.
        if (hooks.m_forms.empty() && OfficeWindowHooks() == &hooks) {
            SetOfficeWindowHooks(hooks.m_previous);
            hooks.m_previous = nullptr;
        }
    }

    bool WindowExists(TOfficeWindow window) override { return Form(window) != nullptr; }
    QString SelectedCode(TOfficeWindow window) override
    {
        TfmKNavigatorForm* form = Form(window);
        return form ? form->SelectedCode() : QString();
    }
    void FocusTypeEditor(TOfficeWindow window) override
    {
        if (TfmKNavigatorForm* form = Form(window))
            form->FocusTypeEditor();
    }

private:
    static TNavigatorWindowHooks& Instance()
    {
        static TNavigatorWindowHooks hooks;
        return hooks;
    }
    TfmKNavigatorForm* Form(TOfficeWindow window) const
    {
        auto it = m_forms.find(window);
        return it == m_forms.end() ? nullptr : it->second;
    }

    // The forms are not owned here; each has to remove itself before it is destroyed.
    std::map<TOfficeWindow, TfmKNavigatorForm*> m_forms;
    TOfficeWindowHooks* m_previous = nullptr;
};

// The register the window's tree lists, opened on the module's database
// when the window has not opened it yet; null without an open company.
dataset::TTable* RegisterCursor(shell::TfmAbsDbNvg* form, const TKNavigatorDef& def)
{
    // A cursor that is already open is returned as it stands, without looking at the company, so a
    // change of company must close it first.
    dataset::TTable& cursor = form->NavigatorTable();
    if (cursor.Active())
        return &cursor;
    if (!dmK || !dmK->IsFirmaOpen())
        return nullptr;
    // Database and table name are filled in only when unset. All three registers take the database
    // of taAuta, as they belong to the same module.
    if (!cursor.Database())
        cursor.SetDatabase(dmK->taAuta.Database());
    if (cursor.TableName().isEmpty())
        cursor.SetTableName(QString::fromLatin1(def.TableName));
    cursor.Open();
    return &cursor;
}

}  // namespace

const TKNavigatorDef& JizdyNavigatorDef()
{
    // The static object lives until the program ends, which matters because each window keeps a
    // reference to its definition and not a copy.
    static const TKNavigatorDef def{TOfficeWindow::Jizdy, "KAUTA.DB", "Vozidlo", "Nazev", true};
    return def;
}

const TKNavigatorDef& PostaNavigatorDef()
{
    static const TKNavigatorDef def{TOfficeWindow::Posta, "KTYPYPOS.DB", "Typ", "Nazev", true};
    return def;
}

const TKNavigatorDef& SpotrebyNavigatorDef()
{
    static const TKNavigatorDef def{TOfficeWindow::Spotreby, "KTYPYSP.DB", "Spotreba", "Nazev", false};
    return def;
}

// A register node reads as its code, as the window framework asks the
// selected node for the code the reports narrow their data by.
static void RegisterNodeTextConversion()
{
    // The static initialiser runs once, however many trees are built; Qt refuses a second
    // converter for the same pair of types.
    static const bool registered =
        QMetaType::registerConverter<TAuxKeyString, QString>([](const TAuxKeyString& node) { return node.Key; });
    Q_UNUSED(registered);
}

QString NavigatorNodeCode(const QTreeWidgetItem* node)
{
    if (!node)
        return {};
    // The root is built without user data, so the conversion test fails for it and the code comes
    // back empty.
    const QVariant data = node->data(0, Qt::UserRole);
    return data.canConvert<TAuxKeyString>() ? data.value<TAuxKeyString>().Key : QString();
}

// The selection is carried over by code, not by node, since every node is made anew. The scope
// object stays alive to the end, so even the final selection passes without the change handlers; a
// caller that wants the records to follow must do that itself.
void BuildKNavigator(shell::TfmAbsDbNvg* form, const TKNavigatorDef& def)
{
    RegisterNodeTextConversion();
    TBuildingScope building(form);
    QTreeWidget* tree = form->twNavig();
    QTreeWidgetItem* current = tree->currentItem();
    // Only a register node is remembered; the root and no node are not.
    const QString remembered = current && current->parent() ? NavigatorNodeCode(current) : QString();
    form->ClearNavigator();
    auto* root = new QTreeWidgetItem(tree, QStringList(QString::fromUtf8(kNavigatorRootText)));
    // The fallback is set first and replaced when the remembered code turns up. For vehicles that
    // is the root, for consumption types it is null.
    QTreeWidgetItem* selected = def.RootWhenLost ? root : nullptr;
    if (dmK && dmK->IsFirmaOpen()) {
        db::Database& database = dmK->SharedDb();
        const QString code = QString::fromLatin1(def.CodeField);
        db::SqlBuilder q(u"select "_s);
        q.identList({code, QString::fromLatin1(def.NameField)})
            .raw(u" from "_s)
            .ident(database.requireTable(QString::fromLatin1(def.TableName)));
        q.append(db::SqlBuilder::orderBy({code}, {false}));
        db::Statement st = database.prepare(q);
        while (st.next()) {
            const QString key = st.value(0).toString();
            auto* node = new QTreeWidgetItem(root, QStringList(u"%1 ... %2"_s.arg(key, st.value(1).toString())));
            node->setData(0, Qt::UserRole, QVariant::fromValue(TAuxKeyString{key}));
            // A match is taken only while the choice is still the root or nothing, so with two
            // rows of the same code the first one wins.
            if (!remembered.isEmpty() && key == remembered && selected != node && (!selected || !selected->parent()))
                selected = node;
        }
    }
    root->setExpanded(true);
    tree->setCurrentItem(selected);
    if (!selected)
        tree->clearSelection();
}

void BuildJizdyNavigator(shell::TfmAbsDbNvg* form) { BuildKNavigator(form, JizdyNavigatorDef()); }

void BuildPostaNavigator(shell::TfmAbsDbNvg* form) { BuildKNavigator(form, PostaNavigatorDef()); }

void BuildSpotrebyNavigator(shell::TfmAbsDbNvg* form) { BuildKNavigator(form, SpotrebyNavigatorDef()); }

// --- the window -----------------------------------------------------------------------------

TfmKNavigatorForm::TfmKNavigatorForm(const TKNavigatorDef& def, TFTable& records, dataset::TDataSource& source,
                                     const QString& masterField, unsigned hooks, bool keepMarks, QWidget* parent)
    : TfmAbsDbNvg(parent),
      m_def(def),
      m_records(records),
      m_source(source),
      m_masterField(masterField),
      m_hooks(hooks),
      m_keepMarks(keepMarks),
      m_notify(std::make_unique<data::TFormNotifyAdapter<shell::TfmAbsDb>>(*this))
{
}

// Repeats the clean-up of FormDestroy for a window destroyed without it. The unsubscribing has to
// happen here in the body, while the m_notify adapter still exists.
TfmKNavigatorForm::~TfmKNavigatorForm()
{
    Unsubscribe();
    TNavigatorWindowHooks::Remove(m_def.Window, this);
}

QString TfmKNavigatorForm::SelectedCode() const
{
    // While the selection is about to move, the pending record is still the
    // one of the node it was entered under.
    if (m_changing)
        return NavigatorNodeCode(m_changingFrom);
    return NavigatorNodeCode(twNavig()->currentItem());
}

bool TfmKNavigatorForm::RecordsLinked() const { return m_records.MasterSource() == &NavigatorSource(); }

// The order matters: the register's cursor is opened before the tree is built, and the window is
// in the hook map by then. The selection signal is already connected during the build but is
// ignored, so FollowSelectedNode sets the first link. Notifications are subscribed last, when the
// window is ready to receive them.
void TfmKNavigatorForm::FormCreate()
{
    AddDataSource(&m_source);
    fiMaster().SetDataSource(&m_source);
    FDBGrid1()->SetDataSource(&m_source);
    FDBGrid1()->SetFieldsInfo(&fiMaster());
    if (!m_records.Active() && dmK && dmK->IsFirmaOpen())
        m_records.Open();
    if (!m_columns.isEmpty())
        shell::ShowGridColumns(FDBGrid1(), m_columns);
    RegisterCursor(this, m_def);
    connect(twNavig(), &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) { CurrentNodeChanged(current, previous); });
    TNavigatorWindowHooks::Add(m_def.Window, this);
    BuildKNavigator(this, m_def);
    FollowSelectedNode();
    TfmAbsDbNvg::FormCreate();
    Subscribe();
}

void TfmKNavigatorForm::FormDestroy()
{
    // Set and not reset, so selection changes during the teardown no longer reach the records.
    NavigatorUpdating = true;
    Unsubscribe();
    TNavigatorWindowHooks::Remove(m_def.Window, this);
    // The link to the window's own register goes with the window: the
    // records must not follow a data source that no longer exists.
    if (RecordsLinked())
        dataset::GuardedCall([this] {
            // A record still being edited is dropped, not stored, before its link is taken away.
            if (m_records.State() == TDataSetState::dsEdit || m_records.State() == TDataSetState::dsInsert)
                m_records.Cancel();
            m_records.SetMasterSource(nullptr);
            m_records.SetMasterFields(QString());
            if (m_records.Active())
                m_records.Refresh();
        });
    TfmAbsDbNvg::FormDestroy();
}

shell::TfmAbsMdiData* TfmKNavigatorForm::OpenRegisterByName(const QString& className, bool& wasOpen, bool& found,
                                                            bool create)
{
    // A form that is not a TfmAbsMdiData comes back as null, even if one was opened.
    return dynamic_cast<shell::TfmAbsMdiData*>(OpenKFormByClassName(className, wasOpen, create, found));
}

shell::TColor TfmKNavigatorForm::DesignedColor(shell::TColor designed)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The depth is in bits, and 8 bits make 256 colours: a depth of 8 gives the button face, 24
    // the designed colour. Without a primary screen the designed colour is kept.
    return screen && screen->depth() <= 8 ? shell::clBtnFace : designed;
}

void TfmKNavigatorForm::DataStateChanged(dataset::TDataSource* source)
{
    TfmAbsDbNvg::DataStateChanged(source);
    if (!IsLoadingOrDestroying() && source == &m_source && m_records.State() == TDataSetState::dsBrowse)
        UpdateStatusBar();
}

void TfmKNavigatorForm::RefreshData()
{
    TfmAbsDbNvg::RefreshData();
    UpdateStatusBar();
}

void TfmKNavigatorForm::FormActivate()
{
    TfmAbsDbNvg::FormActivate();
    UpdateStatusBar();
}

void TfmKNavigatorForm::Subscribe()
{
    // With no hook bits the window follows nothing. The flag records that the hooks were really
    // added, so Unsubscribe removes them once and not without a matching call.
    if (m_hooks && dmK) {
        dmK->Notify(m_source).AddHooks(m_notify.get(), m_hooks);
        m_subscribed = true;
    }
}

void TfmKNavigatorForm::Unsubscribe()
{
    if (m_subscribed && dmK)
        dmK->Notify(m_source).RemoveHooks(m_notify.get(), m_hooks);
    m_subscribed = false;
}

// Qt reports the change after the tree has already moved, so the old node is passed along as
// m_changingFrom and a refusal has to be undone by selecting it again. Changes made by a rebuild,
// by that undoing or during destruction are ignored.
void TfmKNavigatorForm::CurrentNodeChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    if (NavigatorUpdating || m_syncing || IsDestroying())
        return;
    bool allow = true;
    {
        // The destructor clears the state even when NavigatorChanging throws. The block ends
        // before NavigatorChanged runs, so from there on SelectedCode gives the new node.
        struct TChanging {
            TfmKNavigatorForm* form;
            ~TChanging()
            {
                form->m_changing = false;
                form->m_changingFrom = nullptr;
            }
        } changing{this};
        m_changing = true;
        m_changingFrom = previous;
        NavigatorChanging(current, allow);
    }
    if (!allow) {
        // Selecting the old node raises the signal again; the flag stops this second pass from
        // storing and linking once more.
        m_syncing = true;
        twNavig()->setCurrentItem(previous);
        m_syncing = false;
        return;
    }
    NavigatorChanged(current);
}

// Gives true when nothing is pending, so a false result means that a record could not be stored.
// The handlers are back in place on return, whatever the outcome.
bool TfmKNavigatorForm::PostPendingRecord()
{
    if (m_records.State() != TDataSetState::dsEdit && m_records.State() != TDataSetState::dsInsert)
        return true;
    TDetachedValidation detached(m_records);
    return FlushDataSetReported(&m_records);
}

void TfmKNavigatorForm::NavigatorChanging(QTreeWidgetItem* node, bool& allow)
{
    if (!dmK || !dmK->IsFirmaOpen())
        return;
    // The record is stored first, while the link still belongs to the node it was entered under.
    if (!PostPendingRecord()) {
        allow = false;
        return;
    }
    // The register is read again so that the search in NavigatorChanged works on current rows; a
    // cursor in another state than browse is left alone.
    if (dataset::TTable* cursor = RegisterCursor(this, m_def))
        if (cursor->State() == TDataSetState::dsBrowse)
            cursor->Refresh();
    // From the root to a vehicle the link is made, and back at the root it is removed. From one
    // vehicle to another it stays, and moving the cursor is enough. With no node at all the link
    // is left as it is.
    const bool toRegisterNode = node && node->parent();
    if (toRegisterNode && !RecordsLinked())
        LinkRecords(true);
    else if (!toRegisterNode && node && m_records.MasterSource())
        LinkRecords(false);
}

void TfmKNavigatorForm::NavigatorChanged(QTreeWidgetItem* node)
{
    // The root has no code, so the cursor stays on its last row; the records are not linked then
    // and do not follow it.
    const QString code = NavigatorNodeCode(node);
    if (!code.isEmpty())
        if (dataset::TTable* cursor = RegisterCursor(this, m_def))
            cursor->Locate(QString::fromLatin1(m_def.CodeField), code);
    UpdateStatusBar();
}

// Marks are turned into keys before anything changes and turned back before the final refresh. If
// there are none, or the keys cannot be had, the old marks are still cleared.
void TfmKNavigatorForm::LinkRecords(bool linked)
{
    TFTable& t = m_records;
    QStringList marks;
    const bool keepMarks = m_keepMarks && t.Active() && t.State() == TDataSetState::dsBrowse &&
                           t.MarkedRows().Count() > 0 && MarkedRowsToKeyList(t, marks);
    if (m_keepMarks && t.Active())
        t.MarkedRows().Clear();
    t.SetIndexName(QString());
    if (linked) {
        // The fields are set before the source, and on unlinking the source goes first, so the
        // source is not attached while the fields are blank.
        t.SetMasterFields(m_masterField);
        t.SetMasterSource(&NavigatorSource());
    } else {
        t.SetMasterSource(nullptr);
        t.SetMasterFields(QString());
    }
    if (keepMarks)
        KeyListToMarkedRows(t, marks);
    if (t.Active() && t.State() == TDataSetState::dsBrowse)
        t.Refresh();
}

void TfmKNavigatorForm::FollowSelectedNode()
{
    // The rebuild chose the node without the change handlers; the records
    // follow it now. A record still in edit keeps its link until it is
    // stored or cancelled.
    if (!dmK || !dmK->IsFirmaOpen() || !m_records.Active() || m_records.State() != TDataSetState::dsBrowse)
        return;
    // Here the cursor is placed before the link is made, so a new link starts on the right row.
    // Unlike in NavigatorChanging, having no node also removes the link, as after a rebuild that
    // selects nothing.
    QTreeWidgetItem* node = twNavig()->currentItem();
    const bool toRegisterNode = node && node->parent();
    if (toRegisterNode) {
        NavigatorChanged(node);
        if (!RecordsLinked())
            LinkRecords(true);
    } else if (m_records.MasterSource()) {
        LinkRecords(false);
    }
    UpdateStatusBar();
}

void TfmKNavigatorForm::RebuildNavigator()
{
    BuildKNavigator(this, m_def);
    FollowSelectedNode();
}

void TfmKNavigatorForm::RefreshNavigatorFor(TFTable* table)
{
    // Letter case is ignored, so "kauta.db" also matches "KAUTA.DB".
    if (table && table->TableName().compare(QString::fromLatin1(m_def.TableName), Qt::CaseInsensitive) == 0)
        RebuildNavigator();
}

void TfmKNavigatorForm::FirmaChanged()
{
    // RegisterCursor would hand back an open cursor unchanged, so it is closed first. Without an
    // open company it stays closed, and the rebuild lists the root alone.
    NavigatorTable().Close();
    RegisterCursor(this, m_def);
    RebuildNavigator();
}

QList<QTreeWidgetItem*> TfmKNavigatorForm::NavigatorNodes() const
{
    QList<QTreeWidgetItem*> out;
    // Each node comes before its children, so with three vehicles the root is 0 and the vehicles
    // are 1 to 3.
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
        out << item;
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i));
    };
    for (int i = 0; i < twNavig()->topLevelItemCount(); ++i)
        walk(twNavig()->topLevelItem(i));
    return out;
}

void TfmKNavigatorForm::SelectNavigatorNode(int index)
{
    const QList<QTreeWidgetItem*> nodes = NavigatorNodes();
    if (nodes.isEmpty())
        return;
    // With four nodes a saved index of 9 selects node 3, and a negative one selects the root. The
    // selection goes through the change handlers like a user's own, so a record that cannot be
    // stored may refuse it.
    twNavig()->setCurrentItem(nodes.at(std::clamp(index, 0, int(nodes.size()) - 1)));
}

int TfmKNavigatorForm::SelectedNavigatorIndex() const
{
    QTreeWidgetItem* current = twNavig()->currentItem();
    return current ? int(NavigatorNodes().indexOf(current)) : -1;
}

void TfmKNavigatorForm::ReadSettings(TExIniFile& ini)
{
    TfmAbsDbNvg::ReadSettings(ini);
    // The default of 1 is the first register row; in a tree with the root alone it is bounded to
    // 0. The tree must already be built, as an empty one ignores the call.
    SelectNavigatorNode(ini.ReadInteger(GetIniSection(), u"SelectedNode"_s, 1));
    // The width is only kept here until SetViewMode applies it; -1 means there is none to apply.
    m_splitbarPos = ini.ReadInteger(GetIniSection(), u"SplitbarPos"_s, -1);
}

void TfmKNavigatorForm::WriteSettings(TExIniFile& ini)
{
    TfmAbsDbNvg::WriteSettings(ini);
    // With nothing selected the index is -1 and is not written, so the value saved earlier
    // remains.
    const int selected = SelectedNavigatorIndex();
    if (selected >= 0)
        ini.WriteInteger(GetIniSection(), u"SelectedNode"_s, selected);
    ini.WriteInteger(GetIniSection(), u"SplitbarPos"_s, NavigatorWidth());
}

void TfmKNavigatorForm::SetViewMode(int mode)
{
    TfmAbsDbNvg::SetViewMode(mode);
    // The navigator's width of the window's own setting comes over the
    // frame's.
    if (m_splitbarPos >= 0) {
        SetNavigatorWidth(m_splitbarPos);
        // The saved width is used once; later changes of the view mode leave the width to the
        // frame.
        m_splitbarPos = -1;
    }
}

}  // namespace pelorn::office
