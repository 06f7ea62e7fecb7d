/*
 * Shows the list of system messages and jumps from a message to the window, record and field it
 * concerns. A tracker remembers the last active data window and follows its first data source; its
 * changes reach the message window through the global fmLsysMsg. There the shown types, the view
 * mode and the tracked window and record are turned into a filter text for the message table,
 * which Refilter applies. That table belongs to the data module and outlives the window, so
 * closing must remove the filter and the event hooks.
 */
#include "framework/ELsysMsg.h"

#include "data/DataModLsys.h"
#include "data/QGNotify.h"
#include "foundation/FDBTable.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FStrUtils.h"
#include "foundation/forms/FDBGrids.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TTable.h"
#include "framework/QFAbsDbMenu.h"
#include "framework/QFMainLink.h"
#include "framework/QFormServices.h"

#include <QActionGroup>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

namespace pelorn::shell {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TDataSource;
using dataset::TField;

// Filled at the end of FormCreate and cleared in FormDestroy; the tracker tests it before each
// call.
QPointer<TfmLsysMsg> fmLsysMsg;

namespace {

const QString kFormClass = QStringLiteral("FormClass");
const QString kTableName = QStringLiteral("TableName");
const QString kBookmark = QStringLiteral("Bookmark");
const QString kFieldName = QStringLiteral("FieldName");

TMsgColorsDialog& ColorsDialog()
{
    // Built on first use, so a dialog can be registered without regard to the order in which
    // static objects are initialised.
    static TMsgColorsDialog dialog;
    return dialog;
}

// A text literal of a filter expression.
QString FilterLiteral(const QString& text)
{
    QString quoted = text;
    // Doubling the quotes keeps the literal closed: a'b becomes 'a''b'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// --- the active data window -------------------------------------------------------------

// Follows the dataset of the active data window's first data source: a
// change of its data or a scroll is a change of the current record.
class TActiveTableLink : public dataset::TDataLink {
protected:
    // All three events end in ActiveRecordChanged, which compares filter texts, so repeated events
    // for the same record cost no new filtering.
    void ActiveChanged() override { Changed(); }
    void DataSetChanged() override { Changed(); }
    void DataSetScrolled(int /*distance*/) override { Changed(); }

private:
    static void Changed()
    {
        if (fmLsysMsg)
            fmLsysMsg->ActiveRecordChanged();
    }
};

class TActiveDataTracker : public QObject {
public:
    using QObject::QObject;

    QPointer<TfmAbsMdiData> Form;
    TActiveTableLink Link;
    // Held as a plain object: a data window destroyed while the main window
    // takes its area down must not treat the half-destroyed area as one.
    QPointer<QObject> Area;
    QMetaObject::Connection Activation;

    void SetActive(TfmAbsMdiData* form, bool withTable)
    {
        // Without withTable the window is remembered but the link stays empty, so ActiveTable
        // gives null and the record mode lists nothing.
        Form = form;
        Link.SetDataSource(form && withTable && !form->DataSources().empty() ? form->DataSources().front() : nullptr);
        // A window can be activated many times; the unique connection makes FormDestroyed run once
        // for it. Connections of windows active earlier remain, so their destruction is reported
        // too.
        if (form)
            connect(form, &QObject::destroyed, this, &TActiveDataTracker::FormDestroyed, Qt::UniqueConnection);
    }

    void SubWindowActivated(QMdiSubWindow* sub)
    {
        // Qt reports null when no sub-window is active; the last data window then stays the
        // tracked one.
        if (!sub)
            return;
        if (auto* form = qobject_cast<TfmAbsMdiData*>(sub->widget()))
            DataFormActivated(form);
    }

    // A data window that was active once is being destroyed.
    void FormDestroyed(QObject* object)
    {
        // Gives null when the area is gone or already reduced to a plain object; no windows are
        // counted then and the tracking is cleared.
        auto* area = qobject_cast<QMdiArea*>(Area.data());
        int others = 0;
        TfmAbsMdiData* firstOther = nullptr;
        bool messagesInFront = false;
        if (area) {
            for (QMdiSubWindow* listed : area->subWindowList()) {
                // A frame being destroyed is no sub-window any more.
                auto* sub = qobject_cast<QMdiSubWindow*>(static_cast<QObject*>(listed));
                QWidget* w = sub ? sub->widget() : nullptr;
                if (!w || w == object)
                    continue;
                // The message window counts here too, but it is never chosen as firstOther.
                ++others;
                auto* data = qobject_cast<TfmAbsMdiData*>(w);
                if (!firstOther && data && !qobject_cast<TfmLsysMsg*>(w))
                    firstOther = data;
            }
            auto* active = qobject_cast<QMdiSubWindow*>(static_cast<QObject*>(area->activeSubWindow()));
            messagesInFront = active && fmLsysMsg && active->widget() == fmLsysMsg.data();
        }
        // With at least two windows left and the messages not in front, the tracker is left as it
        // is. With the messages in front, the first other data window is taken. Example: A, B and
        // the messages are open and A is destroyed behind the messages: two remain and B is
        // tracked, without its table. With one window or none left, nothing is tracked.
        if (others > 1) {
            if (!messagesInFront)
                return;
            SetActive(firstOther, false);
        } else {
            SetActive(nullptr, false);
        }
        if (fmLsysMsg)
            fmLsysMsg->ActiveFormChanged();
    }
};

TActiveDataTracker& Tracker()
{
    // The application owns the tracker. The pointer turns null when the application object goes,
    // and the next call creates a new tracker.
    static QPointer<TActiveDataTracker> tracker;
    if (!tracker)
        tracker = new TActiveDataTracker(qApp);
    return *tracker;
}

// The type column: the icon of the message's type only.
class TMsgTypeDelegate : public QStyledItemDelegate {
public:
    explicit TMsgTypeDelegate(TFDBGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The base colour is painted regardless of the item's state, so a selected row shows no
        // highlight in this column.
        painter->fillRect(option.rect, m_grid->palette().color(QPalette::Base));
        const QVariant value = index.data(Qt::EditRole);
        // Tested before the conversion, because an empty value would convert to 0 and show the
        // critical icon.
        if (value.isNull() || value.toString().isEmpty())
            return;
        // Indexed by the value of Typ: 0 critical, 1 warning, 2 information. The order must follow
        // those values.
        static const QStyle::StandardPixmap icons[] = {QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxWarning,
                                                       QStyle::SP_MessageBoxInformation};
        const int typ = value.toInt();
        if (typ < 0 || typ > 2)
            return;
        // Keeps one pixel free above and below and stays between 1 and 16: a row 14 high gives 12,
        // a row 30 high gives 16.
        const int size = std::max(1, std::min(16, option.rect.height() - 2));
        const QPixmap pixmap = m_grid->style()->standardIcon(icons[typ]).pixmap(size, size);
        painter->drawPixmap(option.rect.topLeft() + QPoint(1, 1), pixmap);
    }

private:
    TFDBGrid* m_grid;  // not owned: the parent
};

}  // namespace

TfmAbsMdiData* ActiveDataForm() { return Tracker().Form; }

// Null when the tracked window is gone as well as when it is tracked without its table.
TDataSet* ActiveTable() { return Tracker().Form ? Tracker().Link.DataSet() : nullptr; }

void TrackActiveDataForms()
{
    TActiveDataTracker& tracker = Tracker();
    QMdiArea* area = MdiArea();
    // Repeated calls for the same area end here, so each opening of the message window may call
    // this.
    if (tracker.Area == area)
        return;
    // The old area must stop reporting before the new one is connected.
    QObject::disconnect(tracker.Activation);
    tracker.Area = area;
    if (!area)
        return;
    tracker.Activation = QObject::connect(area, &QMdiArea::subWindowActivated, &tracker,
                                          [&tracker](QMdiSubWindow* sub) { tracker.SubWindowActivated(sub); });
    // A window already tracked is kept; the history is searched only when there is none.
    if (tracker.Form)
        return;
    // The data window activated last before the tracking began.
    const QList<QMdiSubWindow*> history = area->subWindowList(QMdiArea::ActivationHistoryOrder);
    // The activation history ends with the most recent window, hence the walk from the back.
    for (auto it = history.rbegin(); it != history.rend(); ++it) {
        auto* form = qobject_cast<TfmAbsMdiData*>((*it)->widget());
        if (form && !qobject_cast<TfmLsysMsg*>(form)) {
            tracker.SetActive(form, true);
            break;
        }
    }
}

void DataFormActivated(TfmAbsMdiData* form)
{
    // Activating the message window must not replace the tracked window, or the messages would
    // lose the form and record they are filtered by.
    if (!form || qobject_cast<TfmLsysMsg*>(form) || form->IsDestroying())
        return;
    Tracker().SetActive(form, true);
    if (fmLsysMsg)
        fmLsysMsg->ActiveFormChanged();
}

void SetMsgColorsDialog(TMsgColorsDialog dialog) { ColorsDialog() = std::move(dialog); }

// --- the window ------------------------------------------------------------------------------

// The window's subscription to the message table's event multiplexer.
class TfmLsysMsg::TNotifyAdapter : public data::TNotifyTarget {
public:
    // Keeps a reference to the form, which owns the adapter; the hooks have to be removed before
    // either is destroyed.
    explicit TNotifyAdapter(TfmLsysMsg& form) : m_form(form) {}
    QString Name() const override { return m_form.objectName(); }
    void DataChange(TDataSource& /*source*/, TField* /*field*/) override { m_form.InvalidateStatusBar(); }
    void DataStateChanged(TDataSource& /*source*/) override { m_form.InvalidateStatusBar(); }
    void DataSetChanged(TDataSet& /*dataSet*/) override { m_form.InvalidateStatusBar(); }
    void AfterNewRecord(TDataSet& /*dataSet*/) override {}
    void RefreshDependentForms(TDataSet& /*dataSet*/) override {}

private:
    TfmLsysMsg& m_form;
};

TfmLsysMsg::TfmLsysMsg(data::TdmLsys* module)
    : m_module(module ? module : data::dmLsys), m_notify(std::make_unique<TNotifyAdapter>(*this))
{
    Q_ASSERT_X(m_module, "TfmLsysMsg", "chybi modul hlaseni");
    setObjectName(QStringLiteral("fmLsysMsg"));
    setWindowTitle(QStringLiteral("Hlášení"));
    resize(540, 220);
    FDBGrid1()->setSelectionBehavior(QAbstractItemView::SelectRows);
    FDBGrid1()->SetReadOnly(true);

    m_funkce = new QMenu(QStringLiteral("&Funkce"), pmEditor());
    m_funkce->menuAction()->setObjectName(QStringLiteral("miFunkce"));
    pmEditor()->addSeparator();
    pmEditor()->addMenu(m_funkce);
    const struct {
        const char* name;
        QString caption;
        int bit;
    } types[] = {{"miChyby", QStringLiteral("&Chyby"), kErrors},
                 {"miVarovani", QStringLiteral("V&arování"), kWarnings},
                 {"miTipy", QStringLiteral("&Tipy"), kTips}};
    for (const auto& t : types) {
        QAction* a = m_funkce->addAction(t.caption);
        a->setObjectName(QLatin1String(t.name));
        a->setCheckable(true);
        // A copy for the lambda to capture by value, since the table is local and gone when the
        // action is triggered.
        const int bit = t.bit;
        // triggered comes from the user's choice and not from setChecked, so UpdateFunctionChecks
        // can set the marks without changing the filter.
        connect(a, &QAction::triggered, this,
                [this, bit](bool checked) { SetShownTypes(checked ? (m_shownTypes | bit) : (m_shownTypes & ~bit)); });
    }
    m_funkce->addSeparator();
    // An action group is exclusive by default, so choosing one view mode unchecks the others.
    auto* modes = new QActionGroup(this);
    const struct {
        const char* name;
        QString caption;
        int mode;
    } views[] = {{"miVsechna", QStringLiteral("&Všechna hlášení"), kAllMessages},
                 {"miKFormulari", QStringLiteral("Hlášení k aktivnímu &formuláři"), kActiveFormMessages},
                 {"miKZaznamu", QStringLiteral("Hlášení k aktuálnímu &záznamu"), kCurrentRecordMessages}};
    for (const auto& v : views) {
        QAction* a = m_funkce->addAction(v.caption);
        a->setObjectName(QLatin1String(v.name));
        a->setCheckable(true);
        modes->addAction(a);
        const int mode = v.mode;
        connect(a, &QAction::triggered, this, [this, mode] { SetMsgViewMode(mode); });
    }
    m_funkce->addSeparator();
    QAction* jump = m_funkce->addAction(QStringLiteral("&Otevřít odpovídající formulář"));
    jump->setObjectName(QStringLiteral("miGotoHlaseni"));
    connect(jump, &QAction::triggered, this, [this] { GotoHlaseni(); });
    // The modes and types can also change outside the menu, so the marks are brought up to date
    // each time it opens.
    connect(m_funkce, &QMenu::aboutToShow, this, &TfmLsysMsg::UpdateFunctionChecks);
    UpdateFunctionChecks();
}

TfmLsysMsg::~TfmLsysMsg()
{
    // Covers a window destroyed without FormDestroy. The flag prevents a second removal, and the
    // hooks must go before m_notify is freed with the members.
    if (m_subscribed && m_module->NotifyEvents()) {
        m_module->NotifyEvents()->RemoveHooks(m_notify.get(),
                                              data::nkDataChange | data::nkStateChange | data::nkAfterScroll);
        m_subscribed = false;
    }
}

bool TfmLsysMsg::ListsMessageSource() const
{
    // FirmaChanged asks this so that the message source is not added twice.
    const auto& sources = DataSources();
    return std::find(sources.begin(), sources.end(), &m_module->dsMsg) != sources.end();
}

void TfmLsysMsg::FormCreate()
{
    // Must precede Refilter and UpdateCaption, which both ask for the active data window.
    TrackActiveDataForms();
    // Without an open company the message table is closed and stays so.
    if (m_module->taMsg.Active())
        AddDataSource(&m_module->dsMsg);
    FDBGrid1()->SetDataSource(&m_module->dsMsg);
    TfmAbsDb::FormCreate();
    // Without an event multiplexer m_subscribed stays false and nothing is removed later.
    if (data::TNotifyEvents* events = m_module->NotifyEvents()) {
        events->AddHooks(m_notify.get(), data::nkDataChange | data::nkStateChange | data::nkAfterScroll);
        m_subscribed = true;
    }
    Refilter();
    UpdateCaption();
    BindTypeColumn();
    // Set last, so the tracker does not call into the window through this pointer while it is
    // still being set up.
    fmLsysMsg = this;
}

void TfmLsysMsg::FormDestroy()
{
    if (m_subscribed && m_module->NotifyEvents()) {
        m_module->NotifyEvents()->RemoveHooks(m_notify.get(),
                                              data::nkDataChange | data::nkStateChange | data::nkAfterScroll);
        // Tells the destructor that the hooks are already gone.
        m_subscribed = false;
    }
    TfmAbsDb::FormDestroy();
    // The window's filter must not outlive it.
    TFTable& msg = m_module->taMsg;
    msg.DisableControls();
    msg.SetFilter(QString());
    msg.EnableControls();
    // Another instance may have taken the global in the meantime; its pointer is left alone.
    if (fmLsysMsg == this)
        fmLsysMsg = nullptr;
}

void TfmLsysMsg::FirmaChanged()
{
    TfmAbsDb::FirmaChanged();
    // The table may have been closed when the window was created; its source is added the first
    // time it is found open.
    if (m_module->taMsg.Active() && !ListsMessageSource())
        AddDataSource(&m_module->dsMsg);
    Refilter();
    UpdateCaption();
    BindTypeColumn();
}

// --- types, modes and the filter --------------------------------------------------------------

void TfmLsysMsg::SetMsgViewMode(int mode)
{
    // A mode out of range, for example from the settings, leaves the current mode in force.
    if (mode < kAllMessages || mode > kCurrentRecordMessages || mode == m_msgViewMode)
        return;
    m_msgViewMode = mode;
    UpdateCaption();
    Refilter();
}

void TfmLsysMsg::SetShownTypes(int types)
{
    // Bits outside the known types are dropped before the comparison, so they alone cause no new
    // filtering.
    types &= kAllTypes;
    if (types == m_shownTypes)
        return;
    m_shownTypes = types;
    Refilter();
}

QString TfmLsysMsg::MessageFilterText() const
{
    // Nothing passes: no type shown, or the record mode without a table.
    const QString none = QStringLiteral("Typ = -1");
    // Bit n of m_shownTypes stands for Typ = n: with bits 0 and 2 set the first part becomes "(Typ
    // = 0 or Typ = 2)".
    QStringList typeParts;
    for (int typ = 0; typ < 3; ++typ) {
        if (m_shownTypes & (1 << typ))
            typeParts << QStringLiteral("Typ = %1").arg(typ);
    }
    if (typeParts.isEmpty())
        return none;
    QStringList parts;
    // With all three types shown the type condition is left out, so showing all messages gives an
    // empty filter text.
    if (typeParts.size() < 3)
        parts << QLatin1Char('(') + typeParts.join(QStringLiteral(" or ")) + QLatin1Char(')');
    if (m_msgViewMode == kActiveFormMessages || m_msgViewMode == kCurrentRecordMessages) {
        // Messages bound to no window are always shown.
        TfmAbsMdiData* form = ActiveDataForm();
        if (form) {
            parts << QStringLiteral("(FormClass = %1 or FormClass = NULL)").arg(FilterLiteral(FormClassName(form)));
        } else {
            // Without a data window only the messages bound to no window remain.
            parts << QStringLiteral("FormClass = NULL");
        }
    }
    if (m_msgViewMode == kCurrentRecordMessages) {
        TDataSet* table = ActiveTable();
        if (!table)
            return none;
        // A record is its table and its key: the message of another table
        // with an equal key is not this record's.
        if (auto* t = dynamic_cast<dataset::TTable*>(table))
            parts << QStringLiteral("TableName = %1").arg(FilterLiteral(t->TableName()));
        // A bookmark is binary and is compared in its text form. GotoHlaseni decodes the same
        // column with DecodeBinaryText, so the two encodings must stay a pair.
        parts << QStringLiteral("Bookmark = %1").arg(FilterLiteral(EncodeBinaryText(table->GetBookmark())));
    }
    // Example for the form mode with types 0 and 1 and the class TfmA: "(Typ = 0 or Typ = 1) and
    // (FormClass = 'TfmA' or FormClass = NULL)".
    return parts.join(QStringLiteral(" and "));
}

void TfmLsysMsg::Refilter()
{
    TFTable& msg = m_module->taMsg;
    // Groups the three filter changes, so the bound controls follow only the final state.
    msg.DisableControls();
    try {
        // Exact comparison: a "*" of a bookmark's text is no wildcard.
        msg.SetFilterOptions(dataset::foNoPartialCompare);
        msg.SetFilter(MessageFilterText());
        msg.SetFiltered(true);
    } catch (...) {
        // Each DisableControls needs its EnableControls, also when the filter is refused;
        // otherwise the grid would stay cut off from the table.
        msg.EnableControls();
        throw;
    }
    msg.EnableControls();
}

void TfmLsysMsg::UpdateCaption()
{
    QString caption;
    TfmAbsMdiData* form = ActiveDataForm();
    if (m_msgViewMode == kAllMessages)
        caption = QStringLiteral("Hlášení - všechny tabulky");
    else if (!form)
        caption = QStringLiteral("Hlášení");
    else if (m_msgViewMode == kActiveFormMessages)
        caption = QStringLiteral("Hlášení - ") + form->windowTitle();
    else
        caption = QStringLiteral("Hlášení - ") + form->windowTitle() + QStringLiteral("/aktuální záznam");
    SetCaptionText(caption);
}

void TfmLsysMsg::ActiveFormChanged()
{
    // The list of all messages does not depend on the active window, so that mode needs no update.
    if (!IsCreated() || IsDestroying() || m_msgViewMode == kAllMessages)
        return;
    UpdateCaption();
    // The list is filtered anew only when its filter changes: a focus change
    // inside this window leaves the list and its current message alone.
    if (MessageFilterText() != m_module->taMsg.Filter())
        Refilter();
}

void TfmLsysMsg::ActiveRecordChanged()
{
    if (!IsCreated() || IsDestroying() || m_msgViewMode != kCurrentRecordMessages)
        return;
    // When the tracked window shows the message table itself, filtering would change that table
    // and lead back here.
    if (ActiveTable() == &m_module->taMsg)
        return;
    UpdateCaption();
    if (MessageFilterText() != m_module->taMsg.Filter())
        Refilter();
}

void TfmLsysMsg::UpdateFunctionChecks()
{
    // Finds the item by its object name, so these names must match those given in the constructor.
    auto check = [this](const char* name, bool value) {
        for (QAction* a : m_funkce->actions())
            if (a->objectName() == QLatin1String(name))
                a->setChecked(value);
    };
    check("miChyby", m_shownTypes & kErrors);
    check("miVarovani", m_shownTypes & kWarnings);
    check("miTipy", m_shownTypes & kTips);
    check("miVsechna", m_msgViewMode == kAllMessages);
    check("miKFormulari", m_msgViewMode == kActiveFormMessages);
    check("miKZaznamu", m_msgViewMode == kCurrentRecordMessages);
}

// --- colours ----------------------------------------------------------------------------------

void TfmLsysMsg::SetErrorColor(TColor color)
{
    if (color == m_errorColor)
        return;
    m_errorColor = color;
    // Only a repaint is needed; the rows and the filter do not depend on the colour.
    FDBGrid1()->viewport()->update();
}

void TfmLsysMsg::SetWarningColor(TColor color)
{
    if (color == m_warningColor)
        return;
    m_warningColor = color;
    FDBGrid1()->viewport()->update();
}

void TfmLsysMsg::SetTipColor(TColor color)
{
    if (color == m_tipColor)
        return;
    m_tipColor = color;
    FDBGrid1()->viewport()->update();
}

void TfmLsysMsg::SetInvalidColor(TColor color)
{
    if (color == m_invalidColor)
        return;
    m_invalidColor = color;
    FDBGrid1()->viewport()->update();
}

void TfmLsysMsg::ChangeFormColor()
{
    // A registered dialog replaces the inherited colour choice; it gets the window and can use its
    // colour setters.
    if (const TMsgColorsDialog& dialog = ColorsDialog())
        dialog(*this);
    else
        TfmAbsDb::ChangeFormColor();
}

// --- settings and placement ------------------------------------------------------------------

void TfmLsysMsg::ReadSettings(TExIniFile& ini)
{
    TfmAbsDb::ReadSettings(ini);
    const QString section = GetIniSection();
    int types = 0;
    // A missing key counts as true, so without stored settings all three types are shown.
    if (ini.ReadBool(section, QStringLiteral("MsgSE"), true))
        types |= kErrors;
    if (ini.ReadBool(section, QStringLiteral("MsgSW"), true))
        types |= kWarnings;
    if (ini.ReadBool(section, QStringLiteral("MsgST"), true))
        types |= kTips;
    // The setters check the values and filter anew only on a real change.
    SetShownTypes(types);
    SetMsgViewMode(ini.ReadInteger(section, QStringLiteral("MsgVM"), kCurrentRecordMessages));
    SetErrorColor(static_cast<TColor>(ini.ReadInteger(section, QStringLiteral("clE"), 255)));
    SetWarningColor(static_cast<TColor>(ini.ReadInteger(section, QStringLiteral("clW"), 0xFF0000)));
    SetTipColor(static_cast<TColor>(ini.ReadInteger(section, QStringLiteral("clT"), 0x8000)));
    SetInvalidColor(static_cast<TColor>(ini.ReadInteger(section, QStringLiteral("clI"), 0)));
    // Called explicitly because the setters leave the menu marks alone and return early when
    // nothing changed.
    UpdateFunctionChecks();
    UpdateCaption();
}

void TfmLsysMsg::WriteSettings(TExIniFile& ini)
{
    TfmAbsDb::WriteSettings(ini);
    const QString section = GetIniSection();
    // Any nonzero result of the mask is stored as true, whatever the value of the bit.
    ini.WriteBool(section, QStringLiteral("MsgSE"), m_shownTypes & kErrors);
    ini.WriteBool(section, QStringLiteral("MsgSW"), m_shownTypes & kWarnings);
    ini.WriteBool(section, QStringLiteral("MsgST"), m_shownTypes & kTips);
    ini.WriteInteger(section, QStringLiteral("MsgVM"), m_msgViewMode);
    ini.WriteInteger(section, QStringLiteral("clE"), static_cast<int>(m_errorColor));
    ini.WriteInteger(section, QStringLiteral("clW"), static_cast<int>(m_warningColor));
    ini.WriteInteger(section, QStringLiteral("clT"), static_cast<int>(m_tipColor));
    ini.WriteInteger(section, QStringLiteral("clI"), static_cast<int>(m_invalidColor));
}

int TfmLsysMsg::GetDefaultTop()
{
    const QRect client = MainClientRect(false);
    if (client.isEmpty())
        return TfmAbsDb::GetDefaultTop();
    // Puts the window at the bottom edge with a gap of 4: a client height of 800 and a window
    // height of 220 give 576.
    return client.height() - Height() - 4;
}

int TfmLsysMsg::GetDefaultLeft()
{
    const QRect client = MainClientRect(false);
    if (client.isEmpty())
        return TfmAbsDb::GetDefaultLeft();
    // The same gap at the right edge: a client width of 1200 and a window width of 540 give 656.
    return client.width() - Width() - 4;
}

// --- the grid ---------------------------------------------------------------------------------

void TfmLsysMsg::BindTypeColumn()
{
    TFDBGrid* grid = FDBGrid1();
    int column = -1;
    // The first column bound to Typ ends the search; -1 remains when there is none.
    for (int c = 0; c < grid->ColumnCount() && column < 0; ++c) {
        TField* field = grid->ColumnField(c);
        if (field && field->FieldName() == QLatin1String("Typ"))
            column = c;
    }
    // Nothing to do when the column is unchanged and still carries the delegate. The delegate is
    // compared as well, because the grid may have lost it while the index stayed the same.
    if (column == m_typeColumn && (column < 0 || grid->itemDelegateForColumn(column) == m_typeDelegate))
        return;
    // The former column gets its normal painting back, or another field moved there would be drawn
    // as an icon.
    if (m_typeColumn >= 0)
        grid->setItemDelegateForColumn(m_typeColumn, nullptr);
    m_typeColumn = column;
    if (column < 0)
        return;
    // Created once and owned by the grid, then reused when the column moves.
    if (!m_typeDelegate)
        m_typeDelegate = new TMsgTypeDelegate(grid);
    grid->setItemDelegateForColumn(column, m_typeDelegate);
    grid->setColumnWidth(column, 24);
}

void TfmLsysMsg::DataChange(TDataSource* source, TField* field)
{
    TfmAbsDb::DataChange(source, field);
    // Only a change without a particular field leads to a new search for the column; edits of
    // single fields skip it.
    if (!field && IsCreated() && !IsDestroying())
        BindTypeColumn();
}

void TfmLsysMsg::GridDoubleClicked()
{
    TfmAbsDb::GridDoubleClicked();
    GotoHlaseni();
}

void TfmLsysMsg::FormKeyDown(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // A plain Tab in the grid jumps to the message's window instead of moving the focus. Tab with
    // Shift, Ctrl or Alt goes to the base class.
    if (event->key() == Qt::Key_Tab && mods == Qt::NoModifier && FDBGrid1()->hasFocus()) {
        event->accept();
        GotoHlaseni();
        return;
    }
    TfmAbsDb::FormKeyDown(event);
}

// --- the jump ---------------------------------------------------------------------------------

void TfmLsysMsg::GotoHlaseni()
{
    TFTable& msg = m_module->taMsg;
    if (!msg.Active() || msg.IsEmpty() || IsEditMode(msg.State()))
        return;
    // Everything needed is read before the target opens: activating it can filter the messages
    // anew and move the current one.
    const dataset::TBookmark message = msg.GetBookmark();
    const QString formClass = msg.FieldByName(kFormClass)->AsString();
    const QString tableName = msg.FieldByName(kTableName)->AsString();
    const QString fieldName = msg.FieldByName(kFieldName)->AsString();
    const dataset::TBookmark record = DecodeBinaryText(msg.FieldByName(kBookmark)->AsString());
    const QString caption = windowTitle();
    try {
        // A message bound to no window, or a class that yields no window, ends the jump silently.
        TfmAbs* target = formClass.isEmpty() ? nullptr : FindModuleFormByClassName(formClass, true);
        if (!target)
            return;
        if (auto* data = qobject_cast<TfmAbsMdiData*>(target)) {
            // The data source of the message's table, else the window's first.
            TDataSource* source = nullptr;
            for (TDataSource* s : data->DataSources()) {
                auto* t = dynamic_cast<dataset::TTable*>(s->DataSet());
                if (t && !tableName.isEmpty() && t->TableName().compare(tableName, Qt::CaseInsensitive) == 0) {
                    source = s;
                    break;
                }
            }
            // Also taken when the message names no table.
            if (!source && !data->DataSources().empty())
                source = data->DataSources().front();
            if (TDataSet* ds = source ? source->DataSet() : nullptr) {
                // Moving the dataset would disturb the unsaved record. The user is told so, and
                // the window still comes to the front.
                if (IsEditMode(ds->State())) {
                    MsgBoxInfo(caption,
                               QStringLiteral("Formulář obsahuje neuložený záznam.\nUkončete nejprve editaci."));
                } else {
                    // An exception from here on leads to the question about the invalid message
                    // below.
                    ds->GotoBookmark(record);
                    // A missing or unknown field name skips the focus; the record is still shown.
                    if (TField* field = fieldName.isEmpty() ? nullptr : ds->FindField(fieldName))
                        data->FocusField(field);
                }
            }
        }
        target->ShowAndActivate();
    } catch (const dataset::EAbort&) {
        // A refusal was shown already (no rights to the window).
    } catch (const std::exception&) {
        // Yes deletes the message, No keeps it and marks it as not valid.
        const int answer = MsgBoxQuestion(
            caption, QStringLiteral("Záznam odpovídající hlášení nenalezen.\nChcete zrušit neplatné hlášení?"),
            MB_YESNO);
        try {
            // The current message may have changed during the jump, so the table returns to the
            // one the question was about.
            msg.GotoBookmark(message);
            if (answer == IDYES) {
                msg.Delete();
            } else {
                msg.Edit();
                msg.FieldByName(QStringLiteral("Valid"))->SetAsBoolean(false);
                msg.Post();
            }
        } catch (const dataset::EAbort&) {
        } catch (const std::exception& e) {
            // Leaves no half-finished edit behind, since a table in edit mode would make every
            // later jump return at once.
            if (IsEditMode(msg.State()))
                msg.Cancel();
            MsgBoxError(caption, QString::fromUtf8(e.what()));
        }
    }
}

// --- openers ----------------------------------------------------------------------------------

bool ShowLsysMsgForm()
{
    // True means that the window existed already and was only brought forward; a newly created one
    // gives false, as does a missing module.
    if (fmLsysMsg) {
        fmLsysMsg->ShowAndActivate();
        return true;
    }
    // Without the accounting-system module there are no messages to show.
    if (!data::dmLsys)
        return false;
    fmLsysMsg = CreateForm<TfmLsysMsg>();
    return false;
}

void RestoreLsysMsgForm(const TExIniFile& ini) { RestoreStartupForm(ini, fmLsysMsg, true); }

}  // namespace pelorn::shell
