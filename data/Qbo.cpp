/*
 * Implements lazily loaded lists of business objects: an entry starts as an ID, and GetBo builds
 * and loads its object when first asked. Searches go through GetBo, so looking for an ID loads
 * every object before the match. Adding and removing entries ends in Changed, which calls the
 * observer.
 */
#include "data/Qbo.h"

#include "data/QDb.h"

namespace pelorn::data {

std::unique_ptr<TBo> TBo::Clone() const
{
    auto copy = std::make_unique<TBo>(m_db);
    // The qualified call bypasses overrides, which might expect a derived object on the other
    // side.
    copy->TBo::Assign(*this);
    return copy;
}

void TBo::Delete()
{
    if (m_db)
        m_db->Delete(m_id);
}

TBoList::TBoList(TBoFactory itemClass, TDbList* dbList, TDb* db)
    : m_itemClass(std::move(itemClass)), m_dbList(dbList), m_db(db)
{
}

TBoList::~TBoList()
{
    // Destruction tells no one: the observers may already be gone.
    m_onChange = nullptr;
    m_items.clear();
}

void TBoList::Clear()
{
    while (!m_items.empty())
        DeleteItem(0);
}

void TBoList::DeleteItem(int index)
{
    m_items.erase(m_items.begin() + index);
    Changed();
}

void TBoList::AddId(int id, std::unique_ptr<TBo> bo)
{
    m_items.push_back(TBoListItem{id, std::move(bo)});
    Changed();
}

TBo* TBoList::GetBo(int index)
{
    TBoListItem& item = m_items.at(static_cast<size_t>(index));
    if (!item.Bo) {
        std::unique_ptr<TBo> bo = m_itemClass(m_db);
        bo->SetID(item.ID);
        bo->Load();
        // Stored only after Load succeeds: if it throws, the entry stays empty and the next access
        // tries again.
        item.Bo = std::move(bo);
    }
    return item.Bo.get();
}

void TBoList::LoadAll()
{
    if (m_db)
        m_db->BeginLoad();
    try {
        for (int i = 0; i < Count(); ++i)
            GetBo(i);
    } catch (...) {
        if (m_db)
            m_db->EndLoad();
        throw;
    }
    if (m_db)
        m_db->EndLoad();
}

TBo* TBoList::FindById(int id)
{
    for (int i = 0; i < Count(); ++i) {
        TBo* bo = GetBo(i);
        if (bo->ID() == id)
            return bo;
    }
    return nullptr;
}

void TBoList::RemoveById(int id)
{
    for (int i = 0; i < Count(); ++i) {
        if (GetBo(i)->ID() == id) {
            DeleteItem(i);
            return;
        }
    }
}

void TBoList::DeleteBo(TBo* bo)
{
    // The ID is taken first; removing the entry destroys the object it owns, so bo may dangle
    // afterwards.
    const int id = bo->ID();
    bo->Delete();
    RemoveById(id);
}

void TBoList::Changed()
{
    if (m_onChange)
        m_onChange();
}

}  // namespace pelorn::data
