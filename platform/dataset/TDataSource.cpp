/*
 * Passes a dataset's notifications on to the attached links first and then to the source's own
 * handlers. What they share is the cached m_state: TDataLink::Active and Editing read it instead
 * of asking the dataset, so their answers change when UpdateState runs. A disabled source, or one
 * without a dataset, counts as dsInactive and drops all events but deUpdateState. None of the
 * pointers own, so source and links each sign off from the other when destroyed.
 */
#include "platform/dataset/TDataSource.h"

#include "platform/dataset/TDataSet.h"

#include <algorithm>

namespace pelorn::dataset {

namespace {
bool editing(TDataSetState s) { return s == TDataSetState::dsEdit || s == TDataSetState::dsInsert; }
}  // namespace

TDataSource::TDataSource(TDataSet* dataSet) { SetDataSet(dataSet); }

TDataSource::~TDataSource()
{
    // The owners of the handlers may be gone: a source going away tells no one.
    OnDataChange = nullptr;
    OnStateChange = nullptr;
    OnUpdateData = nullptr;
    // The links are still attached, so an active one hears ActiveChanged here. In the loop below
    // the source is already inactive and detaching raises no second call.
    SetDataSet(nullptr);
    // A copy, because SetDataSource(nullptr) comes back through RemoveDataLink and erases from
    // m_links.
    for (TDataLink* link : std::vector<TDataLink*>(m_links))
        link->SetDataSource(nullptr);
}

void TDataSource::SetDataSet(TDataSet* dataSet)
{
    if (m_dataSet == dataSet)
        return;
    if (m_dataSet)
        m_dataSet->DetachDataSource(this);
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->AttachDataSource(this);
    UpdateState();
}

void TDataSource::DataSetDestroyed()
{
    // Cleared first, so that UpdateState settles on dsInactive without asking the dying dataset
    // for its state.
    m_dataSet = nullptr;
    UpdateState();
}

void TDataSource::SetEnabled(bool value)
{
    if (m_enabled == value)
        return;
    m_enabled = value;
    UpdateState();
}

bool TDataSource::Edit()
{
    if (m_dataSet && m_dataSet->State() == TDataSetState::dsBrowse)
        m_dataSet->Edit();
    // Asked again because the dataset may still be browsing after Edit; one already in dsInsert
    // gives true without that call.
    return m_dataSet && editing(m_dataSet->State());
}

void TDataSource::UpdateState()
{
    const TDataSetState now = (m_enabled && m_dataSet) ? m_dataSet->State() : TDataSetState::dsInactive;
    if (now == m_state)
        return;
    const TDataSetState was = m_state;
    // Stored before anyone is told, since the links read Active and Editing from it.
    m_state = now;
    const std::vector<TDataLink*> links(m_links);
    // Browse to inactive calls ActiveChanged, browse to edit calls EditingChanged; edit to insert
    // calls neither and leaves just OnStateChange.
    if (was == TDataSetState::dsInactive || now == TDataSetState::dsInactive) {
        for (TDataLink* link : links)
            link->ActiveChanged();
    } else if (editing(was) != editing(now)) {
        for (TDataLink* link : links)
            link->EditingChanged();
    }
    if (OnStateChange)
        OnStateChange(*this);
}

void TDataSource::AddDataLink(TDataLink* link)
{
    if (std::find(m_links.begin(), m_links.end(), link) == m_links.end())
        m_links.push_back(link);
}

void TDataSource::RemoveDataLink(TDataLink* link)
{
    m_links.erase(std::remove(m_links.begin(), m_links.end(), link), m_links.end());
}

void TDataSource::DataEvent(TDataEvent event, TField* field, int info)
{
    // Has to come before the inactive test, or a source could not learn that its dataset has
    // opened.
    if (event == TDataEvent::deUpdateState) {
        UpdateState();
        return;
    }
    if (m_state == TDataSetState::dsInactive)
        return;
    const std::vector<TDataLink*> links(m_links);
    for (TDataLink* link : links) {
        switch (event) {
            case TDataEvent::deFieldChange:
                link->RecordChanged(field);
                break;
            case TDataEvent::deRecordChange:
                link->RecordChanged(nullptr);
                break;
            case TDataEvent::deDataSetChange:
                link->DataSetChanged();
                break;
            case TDataEvent::deDataSetScroll:
                link->DataSetScrolled(info);
                break;
            case TDataEvent::deLayoutChange:
                link->LayoutChanged();
                break;
            case TDataEvent::deUpdateRecord:
                // While the flag is up, an UpdateRecord made from inside UpdateData returns at
                // once instead of recursing. An exception lowers it and travels on, so later links
                // and OnUpdateData are not reached.
                link->m_updating = true;
                try {
                    link->UpdateData();
                } catch (...) {
                    link->m_updating = false;
                    throw;
                }
                link->m_updating = false;
                break;
            case TDataEvent::deCheckBrowseMode:
                link->CheckBrowseMode();
                break;
            case TDataEvent::deFocusControl:
                link->FocusControl(field);
                break;
            case TDataEvent::deUpdateState:
                break;
        }
    }
    switch (event) {
        case TDataEvent::deFieldChange:
        case TDataEvent::deRecordChange:
        case TDataEvent::deDataSetChange:
        case TDataEvent::deDataSetScroll:
        case TDataEvent::deLayoutChange:
            if (OnDataChange)
                OnDataChange(*this, event == TDataEvent::deFieldChange ? field : nullptr);
            break;
        case TDataEvent::deUpdateRecord:
            if (OnUpdateData)
                OnUpdateData(*this);
            break;
        default:
            break;
    }
}

// The derived part is already gone, so an ActiveChanged raised here reaches the empty base
// version, not an override.
TDataLink::~TDataLink() { SetDataSource(nullptr); }

void TDataLink::SetDataSource(TDataSource* source)
{
    if (m_dataSource == source)
        return;
    const bool wasActive = Active();
    if (m_dataSource)
        m_dataSource->RemoveDataLink(this);
    m_dataSource = source;
    if (m_dataSource)
        m_dataSource->AddDataLink(this);
    if (wasActive != Active())
        ActiveChanged();
}

TDataSet* TDataLink::DataSet() const { return m_dataSource ? m_dataSource->DataSet() : nullptr; }

bool TDataLink::Active() const { return m_dataSource && m_dataSource->State() != TDataSetState::dsInactive; }

bool TDataLink::Editing() const { return m_dataSource && editing(m_dataSource->State()); }

bool TDataLink::Edit() { return m_dataSource && m_dataSource->Edit(); }

// Runs UpdateData of this link alone; neither the dataset nor the other links take part.
void TDataLink::UpdateRecord()
{
    if (m_updating)
        return;
    m_updating = true;
    try {
        UpdateData();
    } catch (...) {
        m_updating = false;
        throw;
    }
    m_updating = false;
}

}  // namespace pelorn::dataset
