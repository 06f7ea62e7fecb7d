#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QTreeWidget;
class QTreeWidgetItem;

namespace pelorn::data {
class TAccessEntity;
class TBoUser;
}  // namespace pelorn::data

namespace pelorn::company {

// The rights of one user in one company as the tree of access entities: each
// entity shows the image of its rights summary, a group also its state as a
// check box (checked: every right below it, unchecked: none, partly checked:
// its children differ). The level of the selected entity is chosen in
// cbUroven, its function rights are checked in lwFunkce. Every change goes
// to the user object through its rights rules at once (the user is stored
// by the caller); entities not available for the company's kind are not
// shown.
class TRightsEditor : public QWidget {
    Q_OBJECT
public:
    explicit TRightsEditor(QWidget* parent = nullptr);
    ~TRightsEditor() override;

    // The user whose rights are shown (not owned; null shows nothing) and the
    // company: 1 for the rights of all companies, else the company's ID and
    // its rights kind (0 single-entry, 1 double-entry, 2 household).
    void SetUser(data::TBoUser* user, int firmaId = 1, int kind = 0);
    int FirmaId() const { return m_firmaId; }
    // Read-only: everything is shown, nothing can be changed.
    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const { return m_readOnly; }
    // Selects the entity's item (and opens its parents); false when the tree
    // does not show it.
    bool SelectEntity(int entityId);
    // The item of an entity, or null when it is not shown.
    QTreeWidgetItem* ItemOf(int entityId) const;
    // The entity of an item.
    const data::TAccessEntity* EntityOf(const QTreeWidgetItem* item) const;
    // The image index an item shows.
    static int ImageIndexOf(const QTreeWidgetItem* item);

    QTreeWidget* tvPrava;
    QComboBox* cbUroven;
    QListWidget* lwFunkce;
    QLabel* laPopis;

signals:
    // A right of the user was changed.
    void Changed();

private:
    void Rebuild();
    void AddChildren(QTreeWidgetItem* parent, const data::TAccessEntity& entity);
    void RefreshStates();
    void ShowSelected();
    void LevelChosen(int index);
    void FunctionToggled(QListWidgetItem* item);
    void ItemToggled(QTreeWidgetItem* item, int column);

    data::TBoUser* m_user = nullptr;  // not owned
    int m_firmaId = 1;
    int m_kind = 0;
    bool m_readOnly = false;
    bool m_updating = false;
};

}  // namespace pelorn::company
