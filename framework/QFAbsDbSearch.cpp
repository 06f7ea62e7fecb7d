/*
 * Searches an agenda window's data set while the user types, switches its filter, and loads, edits
 * and saves its views. FastSearchValue parses the typed text by field type, and FastSearchLocate
 * moves the cursor to a matching record. TAgendaSearch keeps the state of one search between
 * StartFastSearch and EndFastSearch: the source, field, start bookmark and the control that gets
 * the focus back. Events of its edit box drive the search and end it, either where the cursor
 * stands or back at the bookmark. The filter and view functions keep no state and work on the
 * window passed in.
 */
#include "framework/QFAbsDbSearch.h"

#include "data/QDbFirma.h"
#include "foundation/FDBTable.h"
#include "foundation/FDateUtils.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRecordLocate.h"
#include "foundation/FStrUtils.h"
#include "foundation/forms/FDBGrids.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TTable.h"
#include "framework/QFAbsDb.h"
#include "framework/QFAbsDbStatus.h"
#include "framework/QFViewEditor.h"
#include "framework/QGHledani.h"
#include "framework/QSavedFilters.h"

#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <cmath>

namespace pelorn::shell {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;
using dataset::TFieldType;

namespace {

// The text without blanks of any kind (a typed "1 000" or "1 000").
QString WithoutBlanks(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // Qt's isSpace also covers the no-break space, which often separates thousands in formatted
    // numbers.
    for (const QChar c : text)
        if (!c.isSpace())
            out += c;
    return out;
}

// Numbers are compared at a fixed precision, well below the smallest unit
// any amount or quantity keeps, so that a stored 0.1 + 0.2 equals a typed 0.3.
qint64 RoundedForCompare(double value) { return std::llround(value * 1e6); }

}  // namespace

TFastSearchValue FastSearchValue(TFieldType type, const QString& text)
{
    // Starts out not valid and stays so for empty or unreadable text, which callers take as
    // nothing to search for. The type of Value depends on the field type, so FastSearchMatches
    // must be given a field of the same type.
    TFastSearchValue out;
    if (text.isEmpty())
        return out;
    switch (type) {
        case TFieldType::ftDate:
        case TFieldType::ftDateTime: {
            QDate date;
            // Text that either check refuses leaves the value not valid, so a date still being
            // typed does not move the cursor until it reads as one.
            if (IsDateStr(text) && TryStrToDate(text.trimmed(), date)) {
                out.Valid = true;
                out.Value = date;
            }
            return out;
        }
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency: {
            // Blanks and thousand separators go; a comma or a dot is the decimal
            // separator. Anything else is not a number and searches nothing.
            QString number = WithoutBlanks(text);
            // "1 234,5" becomes "1234.5" and is valid. "1.234,5" becomes "1.234.5", which does not
            // convert, because only blanks are taken out as separators.
            number.replace(QLatin1Char(','), QLatin1Char('.'));
            bool ok = false;
            const double value = number.toDouble(&ok);
            if (ok && std::isfinite(value)) {
                out.Valid = true;
                out.Value = value;
            }
            return out;
        }
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftLargeint: {
            bool ok = false;
            // "1 000" gives 1000, while "12,5" or a number too large for 64 bits fails to convert
            // and searches nothing.
            const qlonglong value = WithoutBlanks(text).toLongLong(&ok);
            if (ok) {
                out.Valid = true;
                out.Value = value;
            }
            return out;
        }
        case TFieldType::ftBoolean: {
            // The added T decides only when the text held nothing but blanks, which then means
            // true. "a" becomes "AT" and is true, "n" becomes "NT" and is false.
            const QString upper = WithoutBlanks(text).toUpper() + QLatin1Char('T');
            out.Valid = true;
            out.Value = upper.startsWith(QLatin1Char('T')) || upper.startsWith(QLatin1Char('A'));
            return out;
        }
        default: {
            QString value = text;
            // A leading asterisk asks for the text anywhere in the field: "*abc" looks for "abc"
            // at any place, "abc" only at the start. A lone asterisk leaves an empty text, which
            // matches every record.
            if (value.startsWith(QLatin1Char('*'))) {
                value.remove(0, 1);
                out.Contains = true;
            }
            out.Valid = true;
            out.Value = value;
            return out;
        }
    }
}

bool FastSearchMatches(const TField& field, const TFastSearchValue& value)
{
    if (!value.Valid)
        return false;
    switch (field.DataType()) {
        case TFieldType::ftDate:
        case TFieldType::ftDateTime:
            // Only the day counts: a field holding 14:30 on a day matches that day typed without a
            // time. Here and in the number and boolean cases a null field never matches.
            return !field.IsNull() && field.AsDateTime().date() == value.Value.toDate();
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency:
            // In doubles 0.1 + 0.2 is 0.30000000000000004; multiplied by a million and rounded, it
            // gives 300000, the same as 0.3.
            return !field.IsNull() && RoundedForCompare(field.AsFloat()) == RoundedForCompare(value.Value.toDouble());
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftLargeint:
            return !field.IsNull() && field.Value().toLongLong() == value.Value.toLongLong();
        case TFieldType::ftBoolean:
            return !field.IsNull() && field.AsBoolean() == value.Value.toBool();
        default: {
            const QString wanted = value.Value.toString();
            const QString text = field.AsString();
            return value.Contains ? text.contains(wanted, Qt::CaseInsensitive)
                                  : text.startsWith(wanted, Qt::CaseInsensitive);
        }
    }
}

bool FastSearchLocate(TDataSet& dataSet, const QString& fieldName, const TFastSearchValue& value)
{
    if (!value.Valid || !dataSet.Active() || dataSet.IsEmpty())
        return false;
    TField* field = dataSet.FindField(fieldName);
    if (!field)
        return false;
    // Marks the record to return to when the scan below runs to the end without a match.
    const dataset::TBookmark start = dataSet.GetBookmark();
    bool found = false;
    BeginWaitCursor();
    // Keeps the grid and editors from following every step of the scan. Each way out of this
    // function, the exception path included, must enable the controls and end the wait cursor
    // again.
    dataSet.DisableControls();
    try {
        const bool text = field->DataType() == TFieldType::ftString || field->DataType() == TFieldType::ftMemo;
        // A search for text anywhere in the field cannot use a prefix lookup, so it goes through
        // the records one by one like the other types.
        if (text && !value.Contains) {
            // A prefix: the data set finds it through the field's index.
            found = dataSet.LocatePrefixFrom(fieldName, value.Value.toString());
            dataSet.EnableControls();
            EndWaitCursor();
            return found;
        }
        for (;;) {
            // The current record is tested before the first move, so a match already under the
            // cursor keeps its place as more characters are typed.
            if (FastSearchMatches(*field, value)) {
                found = true;
                break;
            }
            dataSet.Next();
            if (dataSet.Eof())
                break;
        }
        // A failed scan leaves the cursor at the end of the data, so it goes back to where it
        // started.
        if (!found)
            dataSet.GotoBookmark(start);
    } catch (...) {
        // Without this the controls would stay disabled and the wait cursor would stay on after an
        // error.
        dataSet.EnableControls();
        EndWaitCursor();
        throw;
    }
    dataSet.EnableControls();
    EndWaitCursor();
    return found;
}

QString SearchHistoryName(TfmAbsDb* window, dataset::TDataSource* source)
{
    // The history is kept under the window's section and the data set's name. An unnamed data set
    // is known by the position of its source in the window, such as "ds0" for the first, or "ds-1"
    // when the window does not list it.
    QString name = source && source->DataSet() ? source->DataSet()->Name() : QString();
    if (name.isEmpty()) {
        const auto& sources = window->DataSources();
        const auto it = std::find(sources.begin(), sources.end(), source);
        name =
            QStringLiteral("ds") + QString::number(it == sources.end() ? -1 : static_cast<int>(it - sources.begin()));
    }
    return window->GetIniSection() + QLatin1Char('.') + name;
}

// --- TAgendaSearch -------------------------------------------------------------------------

TAgendaSearch* TAgendaSearch::Of(TfmAbsDb* window)
{
    // The search object is a direct child of its window, so a repeated call finds the same one and
    // the window deletes it.
    if (auto* existing = window->findChild<TAgendaSearch*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new TAgendaSearch(window);
}

TAgendaSearch::TAgendaSearch(TfmAbsDb* window) : QObject(window), m_window(window)
{
    // The panel sits on the status bar when the window has one, otherwise on the window itself.
    QWidget* host = window->StatusBar1() ? static_cast<QWidget*>(window->StatusBar1()) : static_cast<QWidget*>(window);
    m_panel = new QWidget(host);
    m_panel->setObjectName(QStringLiteral("paFastSearch"));
    m_panel->setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(m_panel);
    layout->setContentsMargins(2, 0, 2, 0);
    m_label = new QLabel(m_panel);
    m_label->setObjectName(QStringLiteral("laSearchFieldName"));
    m_edit = new QLineEdit(m_panel);
    m_edit->setObjectName(QStringLiteral("edFastSearch"));
    layout->addWidget(m_label);
    layout->addWidget(m_edit, 1);
    m_panel->hide();
    // Keys and the loss of focus are caught here before the edit box handles them; see
    // eventFilter.
    m_edit->installEventFilter(this);
    connect(m_edit, &QLineEdit::textChanged, this, &TAgendaSearch::edFastSearchChange);
}

TAgendaSearch::~TAgendaSearch()
{
    // Closing the window ends an open search without keeping the position.
    if (m_searching) {
        m_returnControl = nullptr;
        m_searching = false;
        if (m_hasStartBookmark && m_source && m_source->DataSet()) {
            // An exception that left a destructor would end the program, so a record that can no
            // longer be reached is ignored.
            try {
                TDataSet* ds = m_source->DataSet();
                if (ds->Active() && ds->GetBookmark() != m_startBookmark)
                    ds->GotoBookmark(m_startBookmark);
            } catch (...) {
            }
        }
    }
}

void TAgendaSearch::HidePanel()
{
    if (m_panel)
        m_panel->hide();
}

void TAgendaSearch::ToggleFastSearch()
{
    // A record being edited is posted first, since the search moves the cursor. If Post throws,
    // the search neither starts nor ends.
    if (TDataSet* ds = m_window->GetActiveDataSet()) {
        if (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert)
            ds->Post();
    }
    if (m_searching)
        EndFastSearch(true);
    else
        StartFastSearch(true);
}

void TAgendaSearch::StartFastSearch(bool start)
{
    dataset::TDataSource* source = m_window->GetActiveDataSource();
    TField* field = m_window->GetFocusedField();
    TDataSet* ds = source ? source->DataSet() : nullptr;
    // The field must be a stored, non-blob field of the active source's own data set, because the
    // search later looks it up there by name.
    if (!ds || !field || field->DataSet() != ds || field->FieldKind() != dataset::TFieldKind::fkData ||
        field->IsBlob() || !ds->Active()) {
        if (!start)
            HidePanel();
        return;
    }
    m_searching = start;
    if (!start) {
        HidePanel();
        return;
    }
    m_source = source;
    m_fieldName = field->FieldName();
    m_search = std::make_unique<THledani>(source);
    m_search->SetSingle(m_fieldName, field->AsString());
    // The bookmark and the field's text must be read before First below moves the cursor away from
    // the user's record.
    m_startBookmark = ds->GetBookmark();
    m_hasStartBookmark = true;
    m_label->setText(field->DisplayName() + QStringLiteral(" =  "));
    QWidget* host = m_panel->parentWidget();
    m_panel->setPalette(host->palette());
    // Takes the right half of the host but at least 160 pixels. A host 300 wide gets a panel of
    // 160 starting at 140; one narrower than 160 gets it from its left edge.
    const int width = qMax(host->width() / 2, 160);
    m_panel->setGeometry(qMax(host->width() - width, 0), 0, width, host->height());

    // setText emits textChanged at once, and the search already counts as running. The lock keeps
    // the starting text from being searched.
    ++m_changeLock;
    m_edit->setText(field->DataType() == TFieldType::ftBoolean ? BoolToAnoNe(field->AsBoolean()) : field->AsString());
    --m_changeLock;
    // Read back from the edit box, so that the comparison made on Enter uses the text as the box
    // holds it.
    m_startText = m_edit->text();

    m_panel->show();
    m_panel->raise();
    ds->First();

    const QPoint left = m_edit->mapTo(m_window, QPoint(0, 0));
    // The edit box gets the focus only if it is visible and its left edge lies more than 30 pixels
    // inside the window's right edge. Otherwise the search ends at once, since nobody could type
    // into it.
    if (m_edit->isVisibleTo(m_window) && left.x() + 30 < m_window->width()) {
        m_returnControl = QApplication::focusWidget();
        m_edit->setFocus();
    } else {
        EndFastSearch(true);
    }
}

void TAgendaSearch::edFastSearchChange(const QString& text)
{
    if (!m_searching || m_changeLock > 0 || !m_source || !m_source->DataSet())
        return;
    TDataSet* ds = m_source->DataSet();
    TField* field = ds->FindField(m_fieldName);
    if (!field)
        return;
    // The typed text is recorded for the history even when it cannot be read as a value and moves
    // nothing.
    if (m_search)
        m_search->SetValue(m_fieldName, text);
    const TFastSearchValue value = FastSearchValue(field->DataType(), text);
    if (!value.Valid)
        return;
    FastSearchLocate(*ds, m_fieldName, value);
}

void TAgendaSearch::EndFastSearch(bool keep)
{
    if (!m_searching) {
        HidePanel();
        return;
    }
    // Cleared first: hiding the panel takes the focus from the edit box, and the FocusOut that
    // follows must not end the search a second time.
    m_searching = false;
    try {
        TDataSet* ds = m_source ? m_source->DataSet() : nullptr;
        if (keep) {
            // Only a search that keeps its position goes into the history, and only when the
            // window has a settings file.
            const QString iniFile = m_window->GetIniFileName();
            if (m_search && m_source && !iniFile.isEmpty()) {
                THledaniHist history(m_source, SearchHistoryName(m_window, m_source), iniFile);
                history.Load();
                history.AddSearch(*m_search);
            }
        } else if (ds && ds->Active() && m_hasStartBookmark && ds->GetBookmark() != m_startBookmark) {
            ds->GotoBookmark(m_startBookmark);
        }
    } catch (...) {
        // A record that went away meanwhile, or a settings file that cannot
        // be written: the search ends where it is.
    }
    m_search.reset();
    m_startBookmark.clear();
    m_hasStartBookmark = false;
    m_fieldName.clear();
    m_source = nullptr;
    // Copied before the member is cleared. As a guarded pointer it turns null if the control is
    // deleted meanwhile, and the focus is then left alone.
    QPointer<QWidget> back = m_returnControl;
    m_returnControl = nullptr;
    HidePanel();
    if (back)
        back->setFocus();
}

bool TAgendaSearch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // A key the edit takes is accepted, so that it does not travel on
            // to the window (where Esc would close it).
            switch (key->key()) {
                case Qt::Key_Return:
                case Qt::Key_Enter:
                    // With the text unchanged nothing was searched, but the start has already
                    // moved the cursor to the first record, so Enter returns to the bookmark. With
                    // changed text it stays on the record found.
                    EndFastSearch(m_edit->text() != m_startText);
                    key->accept();
                    return true;
                case Qt::Key_Escape:
                    EndFastSearch(false);
                    key->accept();
                    return true;
                case Qt::Key_PageUp:
                case Qt::Key_Up:
                case Qt::Key_PageDown:
                case Qt::Key_Down:
                    EndFastSearch(true);
                    key->accept();
                    return true;
                case Qt::Key_F3:
                    // Swallowed with no effect, so that the key does not reach the window while
                    // the search is open.
                    key->accept();
                    return true;
                default:
                    break;
            }
        } else if (event->type() == QEvent::FocusOut && m_searching) {
            if (m_window->IsDestroying()) {
                // Closing the window ends the search without keeping the position.
                m_returnControl = nullptr;
                EndFastSearch(false);
                return QObject::eventFilter(watched, event);
            }
            QWidget* now = QApplication::focusWidget();
            // When the user has already moved to another control, forgetting the old one stops
            // EndFastSearch from pulling the focus back. With no control focused, the old one is
            // kept.
            if (now && now != m_returnControl.data())
                m_returnControl = nullptr;
            EndFastSearch(true);
        }
    }
    return QObject::eventFilter(watched, event);
}

// --- filter --------------------------------------------------------------------------------

bool IsFiltered(const TDataSet* dataSet)
{
    // The cast comes first, so a null data set or one that is not a table counts as not filtered.
    return dynamic_cast<const dataset::TTable*>(dataSet) && dataSet->Filtered();
}

bool CanSwitchFilterOn(const TDataSet* dataSet)
{
    const auto* table = dynamic_cast<const TFTable*>(dataSet);
    // The saved filter must turn into a non-empty filter string, the same condition under which
    // ToggleFilter applies it.
    return table && !table->Filtered() && !SavedFilterToFilterStr(*table, table->AdvFilterDfmText()).isEmpty();
}

void ToggleFilter(TfmAbsDb* window)
{
    TDataSet* ds = window->GetActiveDataSet();
    if (!ds)
        return;
    auto* table = dynamic_cast<dataset::TTable*>(ds);
    // The record's key is taken before the filter changes, so the cursor can return to the same
    // record afterwards. An empty or closed data set gives no key, and the position is then left
    // alone.
    const QString key = table && ds->Active() && !ds->IsEmpty() ? RecordKeyToStr(ds) : QString();
    if (IsFiltered(ds)) {
        ds->SetFiltered(false);
    } else if (!ds->Filter().isEmpty()) {
        ds->SetFiltered(true);
    } else if (auto* ft = dynamic_cast<TFTable*>(ds); ft && !ft->AdvFilterDfmText().trimmed().isEmpty()) {
        const QString text = SavedFilterToFilterStr(*ft, ft->AdvFilterDfmText());
        if (!text.isEmpty()) {
            // Once set, the filter string stays in the table, so later switching on takes the
            // branch above and does not convert the saved filter again.
            ft->SetFilter(text);
            ft->SetFiltered(true);
        }
    }
    if (table && !key.isEmpty())
        LocateByKeyStr(*table, key);
    window->UpdateStatusBar();
}

// --- views -----------------------------------------------------------------------------------

void LoadCurrentView(TfmAbsDb* window)
{
    // The last used view comes first, then the default view supplied for the window. With neither,
    // the present layout is written as the last view and loaded from there.
    QString file = LastViewFileName(window);
    if (!QFile::exists(file)) {
        const QString def = DefaultViewFileName(data::SystemViewsDir(), ViewWindowName(window));
        if (QFile::exists(def)) {
            file = def;
        } else {
            QString error;
            QDir().mkpath(QFileInfo(file).absolutePath());
            if (!SaveViewToFile(window, file, error)) {
                MsgBoxError(window->windowTitle(), error);
                return;
            }
        }
    }
    LoadViewFile(window, file);
}

std::vector<TViewFrm> ListWindowViews(const QWidget* window)
{
    std::vector<TViewFrm> list;
    const QString name = ViewWindowName(window);
    // System views come before user views, and ApplyWindowView counts its index in this order.
    ListViews(data::SystemViewsDir(), name, true, false, list);
    ListViews(data::UserViewsDir(), name, false, false, list);
    return list;
}

bool ApplyWindowView(TfmAbsDb* window, int index)
{
    if (!AllGridsBrowsing(CollectViewGrids(window))) {
        MsgBoxInfo(window->windowTitle(),
                   QStringLiteral("Pohled můžete použít pokud jsou všechna data uložena. Nejprve uložte záznamy."));
        return false;
    }
    // The list is read again on each call, so an index fits only while the view files are the same
    // as when the caller listed them.
    const std::vector<TViewFrm> views = ListWindowViews(window);
    if (index < 0 || index >= static_cast<int>(views.size()))
        return false;
    return LoadViewFile(window, views[static_cast<size_t>(index)].FileName);
}

void EditView(TfmAbsDb* window, bool withFilter)
{
    QStringList lines;
    SaveViewToLines(window, lines);
    const QList<TFDBGrid*> grids = CollectViewGrids(window);
    if (!AllGridsBrowsing(grids)) {
        MsgBoxInfo(window->windowTitle(), QStringLiteral("Úpravu pohledů lze provést, pokud jsou všechna data uložena. "
                                                         "Nejprve uložte záznamy a pak upravte formulář."));
        return;
    }
    TFormPtr<TfmViewSet> editor(CreateForm<TfmViewSet>());
    editor->Init(lines, grids, withFilter ? window->GetFocusedField() : nullptr, withFilter ? 1 : -1, window);
    if (editor->ShowModal() == QDialog::Accepted) {
        // The new layout is applied before it is written, so a failed save is reported but the
        // window keeps the change until it is loaded again.
        ApplyViewLines(window, editor->Lines());
        QString error;
        const QString file = LastViewFileName(window);
        QDir().mkpath(QFileInfo(file).absolutePath());
        if (!SaveLinesToFile(file, editor->Lines(), error))
            MsgBoxError(window->windowTitle(), error);
    }
    // Runs after a cancelled dialog as well as an accepted one.
    window->InvalidateStatusBar();
}

bool SaveCurrentView(TfmAbsDb* window)
{
    QString error;
    // Writes over the file that LoadCurrentView tries first, so the saved layout is the one loaded
    // next time.
    const QString file = LastViewFileName(window);
    QDir().mkpath(QFileInfo(file).absolutePath());
    if (SaveViewToFile(window, file, error))
        return true;
    MsgBoxError(window->windowTitle(), error);
    return false;
}

}  // namespace pelorn::shell
