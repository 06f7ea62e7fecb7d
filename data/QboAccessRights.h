#pragma once

#include "data/QAccessEntities.h"

#include <QString>

#include <functional>
#include <memory>
#include <set>
#include <vector>

// The registry of rights and the tree of access entities (agendas and
// functions) by which rights are granted per user, company and entity.
// Both are built once on first use and never change during a run.
//
// Rights 10..15 are the levels of an agenda (one is held), 0 and 1 the two
// levels of a group, 66 the mixture shown in summaries (never granted), the
// rest function rights. The images named by ImageIndex ("EMPTY", "READ",
// "READAPPEND", "READAPPENDEDITSELF", "READAPPENDEDITALL", "FULL", "SOME",
// indexes 0..6) are drawn by the windows.
namespace pelorn::data {

struct TAccessRight {
    int ID = 0;
    QString Name;  // "&" marks the accelerator
    int ImageIndex = -1;
    QString Hint;
    // Name without any "&".
    QString Caption() const;
};

// A list of rights, owning them or referring to those of the registry.
class TAccessRights {
public:
    explicit TAccessRights(bool owning) : m_owning(owning) {}
    TAccessRights(const TAccessRights&) = delete;
    TAccessRights& operator=(const TAccessRights&) = delete;
    ~TAccessRights();

    // Owning lists only: creates the right.
    const TAccessRight* Add(int id, const QString& name, int imageIndex, const QString& hint);
    // Non-owning lists only: refers to a right of another list.
    void AddRef(const TAccessRight* right);
    int Count() const { return static_cast<int>(m_items.size()); }
    const TAccessRight* Items(int index) const { return m_items.at(static_cast<size_t>(index)); }
    // The first right with that ID, or null.
    const TAccessRight* FindById(int id) const;
    bool Contains(int id) const { return FindById(id) != nullptr; }
    static QString Caption(const TAccessRight& right) { return right.Caption(); }

private:
    bool m_owning;
    std::vector<const TAccessRight*> m_items;
};

// The global rights registry.
const TAccessRights& AccessRights();
inline constexpr int RightGroupNone = 0;
inline constexpr int RightGroupAll = 1;
inline constexpr int RightNone = 10;
inline constexpr int RightRead = 11;
inline constexpr int RightAppend = 12;
inline constexpr int RightEditOwn = 13;
inline constexpr int RightEditAll = 14;
inline constexpr int RightFull = 15;
inline constexpr int RightMixed = 66;
inline constexpr int RightAccessAllFirmy = 666;
// The function rights of the registry.
inline constexpr int RightZalozit = 100;
inline constexpr int RightPouzit = 101;
inline constexpr int RightZmenit = 102;
inline constexpr int RightSmazat = 103;
// The state recorded for a group whose children hold different rights; every
// check treats it as not granted.
inline constexpr int RightStateMixed = 2;
// The rights that stand for all companies and for entities bound to none.
inline constexpr int FirmaAll = 1;

class TAccessEntities;
class TFirmaIdentity;

class TAccessEntity {
public:
    TAccessEntity(int id, bool global, const QString& caption, std::set<int> kinds, std::function<bool()> available);
    ~TAccessEntity();
    TAccessEntity(const TAccessEntity&) = delete;
    TAccessEntity& operator=(const TAccessEntity&) = delete;

    int ID() const { return m_id; }
    bool Global() const { return m_global; }
    const QString& Caption() const { return m_caption; }
    const std::set<int>& Kinds() const { return m_kinds; }
    bool Available() const { return !m_available || m_available(); }
    const TAccessEntities& Children() const { return *m_children; }
    TAccessEntities& Children() { return *m_children; }
    const TAccessRights& LevelRights() const { return m_levelRights; }
    const TAccessRights& FunctionRights() const { return m_functionRights; }
    const TAccessRights& DefaultLevelA() const { return m_defaultLevelA; }
    const TAccessRights& DefaultFunctionA() const { return m_defaultFunctionA; }
    const TAccessRights& DefaultLevelB() const { return m_defaultLevelB; }
    const TAccessRights& DefaultFunctionB() const { return m_defaultFunctionB; }

    // Adds a child (see TAccessEntities::Add) and returns it.
    TAccessEntity* AddChild(int id, bool global, const QString& caption, std::set<int> kinds,
                            std::function<bool()> available, const std::vector<int>& levelRights,
                            const std::vector<int>& defaultLevelB, const std::vector<int>& defaultLevelA,
                            const std::vector<int>& functionRights, const std::vector<int>& defaultFunctionB,
                            const std::vector<int>& defaultFunctionA);
    // This entity or the first match depth-first; null when absent.
    const TAccessEntity* FindById(int id) const;
    // Company 1: true; otherwise false for a kind above 7, a kind not in
    // Kinds or a Global entity; always and-ed with Available.
    bool IsAvailable(int firmaId, int kind) const;
    // IsAvailable for the company's ID and rights kind; for none, company 1.
    bool IsAvailableFor(const TFirmaIdentity* firma) const;
    // LevelRights are exactly 0 and 1 and there are no function rights.
    bool HasOnlyGroupLevels() const;

private:
    friend class TAccessEntities;
    int m_id;
    bool m_global;
    QString m_caption;
    std::set<int> m_kinds;
    std::function<bool()> m_available;
    std::unique_ptr<TAccessEntities> m_children;
    TAccessRights m_levelRights{false};
    TAccessRights m_functionRights{false};
    TAccessRights m_defaultLevelA{false};
    TAccessRights m_defaultFunctionA{false};
    TAccessRights m_defaultLevelB{false};
    TAccessRights m_defaultFunctionB{false};
};

// An owning list of entities in insertion order.
class TAccessEntities {
public:
    TAccessEntities() = default;
    TAccessEntities(const TAccessEntities&) = delete;
    TAccessEntities& operator=(const TAccessEntities&) = delete;
    // Creates an entity, fills its lists from the registry by ID in the order
    // given and appends it.
    TAccessEntity* Add(int id, bool global, const QString& caption, std::set<int> kinds,
                       std::function<bool()> available, const std::vector<int>& levelRights,
                       const std::vector<int>& defaultLevelB, const std::vector<int>& defaultLevelA,
                       const std::vector<int>& functionRights, const std::vector<int>& defaultFunctionB,
                       const std::vector<int>& defaultFunctionA);
    int Count() const { return static_cast<int>(m_items.size()); }
    const TAccessEntity* Items(int index) const { return m_items.at(static_cast<size_t>(index)).get(); }

private:
    std::vector<std::unique_ptr<TAccessEntity>> m_items;
};

// The root of the entity tree (ID 1).
const TAccessEntity& AccessEntityRoot();
// The entity with that ID anywhere in the tree, or null.
const TAccessEntity* FindAccessEntity(int id);

}  // namespace pelorn::data
