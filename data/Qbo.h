#pragma once

#include <functional>
#include <memory>
#include <vector>

// The business-object side of the program tables: TBo holds one row in
// memory, identified by ID; TBoList holds a list of IDs whose objects are
// loaded on first use.
namespace pelorn::data {

class TDb;
class TDbList;

class TBo {
public:
    // Stores the access object (not owned).
    explicit TBo(TDb* db) : m_db(db) {}
    virtual ~TBo() = default;
    TBo(const TBo&) = delete;
    TBo& operator=(const TBo&) = delete;

    // A new object of the base class over the same access object with this ID.
    virtual std::unique_ptr<TBo> Clone() const;
    // Copies the other object's fields; the base copies the ID.
    virtual void Assign(const TBo& other) { m_id = other.m_id; }
    virtual bool SameId(const TBo& other) const { return other.m_id == m_id; }
    // Stores the object and returns its ID; the base returns -1.
    virtual int Save() { return -1; }
    // Reads the row of the current ID; the base does nothing.
    virtual void Load() {}
    // Deletes the row of ID through the access object.
    virtual void Delete();

    int ID() const { return m_id; }
    void SetID(int value) { m_id = value; }
    bool IsStored() const { return m_id > 0; }
    TDb* Db() const { return m_db; }

private:
    TDb* m_db;  // not owned
    int m_id = 0;
};

// Builds one business object of a list's item class over the list's access object.
using TBoFactory = std::function<std::unique_ptr<TBo>(TDb* db)>;

struct TBoListItem {
    int ID = 0;
    std::unique_ptr<TBo> Bo;  // null until first access
};

class TBoList {
public:
    // The access objects are not owned.
    TBoList(TBoFactory itemClass, TDbList* dbList, TDb* db);
    virtual ~TBoList();
    TBoList(const TBoList&) = delete;
    TBoList& operator=(const TBoList&) = delete;

    int Count() const { return static_cast<int>(m_items.size()); }
    // Deletes the entries one by one from the first (each fires OnChange).
    virtual void Clear();
    void DeleteItem(int index);
    void AddId(int id, std::unique_ptr<TBo> bo = {});
    const TBoListItem& GetItem(int index) const { return m_items.at(static_cast<size_t>(index)); }
    int GetId(int index) const { return GetItem(index).ID; }
    // The entry's object, created and loaded on first access.
    TBo* GetBo(int index);
    // Loads every object between BeginLoad and EndLoad of the access object
    // (EndLoad also when a load raises).
    void LoadAll();
    // The first object with that ID (objects before it are loaded), or null.
    TBo* FindById(int id);
    // Removes the first entry whose object has that ID; the row stays.
    void RemoveById(int id);
    // Deletes the object's row, then its entry.
    virtual void DeleteBo(TBo* bo);
    void SetItemClass(TBoFactory itemClass) { m_itemClass = std::move(itemClass); }
    void SetOnChange(std::function<void()> f) { m_onChange = std::move(f); }
    TDbList* DbList() const { return m_dbList; }
    TDb* Db() const { return m_db; }

protected:
    // Reorders the entries (sorting lists of loaded objects).
    std::vector<TBoListItem>& Entries() { return m_items; }

private:
    void Changed();

    TBoFactory m_itemClass;
    TDbList* m_dbList;  // not owned
    TDb* m_db;          // not owned
    std::vector<TBoListItem> m_items;
    std::function<void()> m_onChange;
};

}  // namespace pelorn::data
