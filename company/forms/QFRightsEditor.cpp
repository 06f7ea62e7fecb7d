/*
 * Shows the rights of one user in one company as a tree of agendas with a level box, a function
 * list and a description, and writes a change into the user object at once. SetUser and
 * SetReadOnly go through Rebuild, which fills the tree and has RefreshStates set images, ticks and
 * tool tips from the user's rights summaries. The three handlers for level, function and group box
 * share one path: write to the user, refresh the tree, emit Changed. m_updating is raised while
 * the code fills the widgets, so that the signals this causes are not taken for the user's clicks.
 */
#include "company/forms/QFRightsEditor.h"

#include "company/forms/QRightsImages.h"
#include "data/QBoUser.h"
#include "data/QboAccessRights.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace pelorn::company {

namespace {

using data::TAccessEntity;

// kEntityRole and kRightRole may share a number because one is used on tree items and the other on
// list items; kImageRole sits on the same tree item as kEntityRole and must differ from it.
constexpr int kEntityRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kRightRole = Qt::UserRole;
// RefreshStates turns image 0 into an empty box and 5 into a ticked one; any other index, such as
// 3, gives the partial state.
constexpr int kEmptyImage = 0;
constexpr int kFullImage = 5;

// The company the summaries are computed for.
class TFirmaRef : public data::TFirmaIdentity {
public:
    TFirmaRef(int id, int kind) : m_id(id), m_kind(kind) {}
    int FirmaId() const override { return m_id; }
    int RightsKind() const override { return m_kind; }

private:
    int m_id;
    int m_kind;
};

// Decides in AddChildren, RefreshStates and ItemToggled alike whether an item has a box; a group
// without children has none.
bool IsGroupWithChildren(const TAccessEntity& entity)
{
    return entity.HasOnlyGroupLevels() && entity.Children().Count() > 0;
}

}  // namespace

TRightsEditor::TRightsEditor(QWidget* parent) : QWidget(parent)
{
    tvPrava = new QTreeWidget(this);
    tvPrava->setObjectName(QStringLiteral("tvPrava"));
    tvPrava->setHeaderLabels({QStringLiteral("Agenda")});
    tvPrava->header()->setStretchLastSection(true);
    cbUroven = new QComboBox(this);
    cbUroven->setObjectName(QStringLiteral("cbUroven"));
    cbUroven->setPlaceholderText(QStringLiteral("kombinace práv"));
    lwFunkce = new QListWidget(this);
    lwFunkce->setObjectName(QStringLiteral("lwFunkce"));
    lwFunkce->setMaximumHeight(110);
    laPopis = new QLabel(this);
    laPopis->setObjectName(QStringLiteral("laPopis"));
    laPopis->setWordWrap(true);
    // Room for a description of two lines, also when the tree above takes
    // every pixel the dialog can give.
    laPopis->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    laPopis->setMinimumHeight(2 * laPopis->fontMetrics().lineSpacing() + 4);

    auto* levelRow = new QHBoxLayout;
    auto* levelLabel = new QLabel(QStringLiteral("Ú&roveň práv:"), this);
    levelLabel->setBuddy(cbUroven);
    levelRow->addWidget(levelLabel);
    levelRow->addWidget(cbUroven, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tvPrava, 1);
    layout->addLayout(levelRow);
    auto* functionsLabel = new QLabel(QStringLiteral("&Funkce:"), this);
    functionsLabel->setBuddy(lwFunkce);
    layout->addWidget(functionsLabel);
    layout->addWidget(lwFunkce);
    layout->addWidget(laPopis);

    connect(tvPrava, &QTreeWidget::currentItemChanged, this, [this] { ShowSelected(); });
    // itemChanged also fires for icons, tool tips and flags, not only for ticks, which is why the
    // filling code must hold m_updating.
    connect(tvPrava, &QTreeWidget::itemChanged, this, &TRightsEditor::ItemToggled);
    // activated comes only from the user's choice, so setting the index in ShowSelected does not
    // call LevelChosen.
    connect(cbUroven, qOverload<int>(&QComboBox::activated), this, &TRightsEditor::LevelChosen);
    connect(lwFunkce, &QListWidget::itemChanged, this, &TRightsEditor::FunctionToggled);
}

TRightsEditor::~TRightsEditor() = default;

// Null empties the editor. In read-only mode the stored group states are left untouched, so
// SetReadOnly(true) belongs before this call when nothing may be written.
void TRightsEditor::SetUser(data::TBoUser* user, int firmaId, int kind)
{
    m_user = user;
    m_firmaId = firmaId;
    m_kind = kind;
    // The stored group states are brought in line with their children, so
    // that what is stored says what the tree shows.
    if (m_user && !m_readOnly)
        m_user->UpdateGroupStates(m_firmaId);
    Rebuild();
}

void TRightsEditor::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    // The flags that make boxes clickable are set only when items are created, so the tree is
    // built again.
    Rebuild();
}

QTreeWidgetItem* TRightsEditor::ItemOf(int entityId) const
{
    for (QTreeWidgetItemIterator it(tvPrava); *it; ++it)
        if ((*it)->data(0, kEntityRole).toInt() == entityId)
            return *it;
    return nullptr;
}

const TAccessEntity* TRightsEditor::EntityOf(const QTreeWidgetItem* item) const
{
    return item ? data::FindAccessEntity(item->data(0, kEntityRole).toInt()) : nullptr;
}

int TRightsEditor::ImageIndexOf(const QTreeWidgetItem* item) { return item ? item->data(0, kImageRole).toInt() : -1; }

// Returns false and keeps the selection when the entity has no item, for example because it is not
// available for this company.
bool TRightsEditor::SelectEntity(int entityId)
{
    QTreeWidgetItem* item = ItemOf(entityId);
    if (!item)
        return false;
    for (QTreeWidgetItem* p = item->parent(); p; p = p->parent())
        p->setExpanded(true);
    tvPrava->setCurrentItem(item);
    return true;
}

void TRightsEditor::Rebuild()
{
    // Remembered as an ID, since clear deletes the items; 0 stands for no selection.
    const int selected = tvPrava->currentItem() ? tvPrava->currentItem()->data(0, kEntityRole).toInt() : 0;
    m_updating = true;
    tvPrava->clear();
    if (m_user) {
        const TAccessEntity& root = data::AccessEntityRoot();
        AddChildren(tvPrava->invisibleRootItem(), root);
    }
    m_updating = false;
    // Called after the flag is lowered: RefreshStates ends by setting m_updating to false, so
    // calling it inside a guarded stretch would lift the guard too early.
    RefreshStates();
    if (!(selected && SelectEntity(selected)) && tvPrava->topLevelItemCount() > 0)
        tvPrava->setCurrentItem(tvPrava->topLevelItem(0));
    // Needed for an empty tree, where no change of the current item would clear the panels.
    ShowSelected();
}

void TRightsEditor::AddChildren(QTreeWidgetItem* parent, const TAccessEntity& entity)
{
    for (int i = 0; i < entity.Children().Count(); ++i) {
        const TAccessEntity& child = *entity.Children().Items(i);
        // Skips the whole branch, because the recursion below is not reached for an unavailable
        // entity.
        if (!child.IsAvailable(m_firmaId, m_kind))
            continue;
        auto* item = new QTreeWidgetItem(parent, {child.Caption()});
        item->setData(0, kEntityRole, child.ID());
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // When read-only, the box still appears through the check state set in RefreshStates, but
        // a click does not change it.
        if (IsGroupWithChildren(child) && !m_readOnly)
            flags |= Qt::ItemIsUserCheckable;
        item->setFlags(flags);
        AddChildren(item, child);
    }
}

void TRightsEditor::RefreshStates()
{
    if (!m_user)
        return;
    const TFirmaRef firma(m_firmaId, m_kind);
    // For FirmaAll the summary is asked for with a null identity instead of a company.
    const data::TFirmaIdentity* identity = m_firmaId == data::FirmaAll ? nullptr : &firma;
    m_updating = true;
    // Walks the whole tree, since a change in one entity can alter the summary of the groups above
    // it.
    for (QTreeWidgetItemIterator it(tvPrava); *it; ++it) {
        const TAccessEntity* entity = EntityOf(*it);
        if (!entity)
            continue;
        const data::TRightsSummary summary = m_user->GetRightsSummary(identity, *entity);
        (*it)->setData(0, kImageRole, summary.ImageIndex);
        (*it)->setIcon(0, RightsImage(summary.ImageIndex));
        (*it)->setToolTip(0, summary.Text);
        // A group's box follows what its children hold, as its image does.
        if (IsGroupWithChildren(*entity))
            (*it)->setCheckState(0, summary.ImageIndex == kFullImage    ? Qt::Checked
                                    : summary.ImageIndex == kEmptyImage ? Qt::Unchecked
                                                                        : Qt::PartiallyChecked);
    }
    m_updating = false;
}

void TRightsEditor::ShowSelected()
{
    if (m_updating)
        return;
    m_updating = true;
    cbUroven->clear();
    lwFunkce->clear();
    laPopis->clear();
    const TAccessEntity* entity = EntityOf(tvPrava->currentItem());
    if (m_user && entity) {
        const data::TAccessRights& levels = entity->LevelRights();
        for (int i = 0; i < levels.Count(); ++i)
            cbUroven->addItem(levels.Items(i)->Caption(), levels.Items(i)->ID);
        const int level = m_user->EntityLevel(m_firmaId, *entity);
        // A level not in the list gives -1, and the box then shows its placeholder "kombinace
        // práv".
        cbUroven->setCurrentIndex(cbUroven->findData(level));
        const data::TAccessRights& functions = entity->FunctionRights();
        for (int i = 0; i < functions.Count(); ++i) {
            const data::TAccessRight* right = functions.Items(i);
            auto* item = new QListWidgetItem(right->Caption(), lwFunkce);
            item->setData(kRightRole, right->ID);
            item->setToolTip(right->Hint);
            item->setFlags(m_readOnly ? Qt::ItemIsEnabled : (Qt::ItemIsEnabled | Qt::ItemIsUserCheckable));
            // State 0 is the ticked one; any other value leaves the box empty.
            item->setCheckState(m_user->GetRightState(m_firmaId, entity->ID(), right->ID) == 0 ? Qt::Checked
                                                                                               : Qt::Unchecked);
        }
        // Reuses the tool tip, so RefreshStates must have run before.
        laPopis->setText(tvPrava->currentItem()->toolTip(0));
    }
    cbUroven->setEnabled(!m_readOnly && cbUroven->count() > 0);
    m_updating = false;
}

void TRightsEditor::LevelChosen(int index)
{
    const TAccessEntity* entity = EntityOf(tvPrava->currentItem());
    if (m_updating || m_readOnly || !m_user || !entity || index < 0)
        return;
    m_user->SetEntityLevel(m_firmaId, *entity, cbUroven->itemData(index).toInt());
    RefreshStates();
    // The function list is read again because the new level may have changed the function rights.
    ShowSelected();
    emit Changed();
}

void TRightsEditor::FunctionToggled(QListWidgetItem* item)
{
    const TAccessEntity* entity = EntityOf(tvPrava->currentItem());
    if (m_updating || m_readOnly || !m_user || !entity)
        return;
    m_user->SetEntityFunction(m_firmaId, *entity, item->data(kRightRole).toInt(), item->checkState() == Qt::Checked);
    RefreshStates();
    // Only the description is renewed: ShowSelected would clear the list and delete the very item
    // whose signal is being handled.
    laPopis->setText(tvPrava->currentItem()->toolTip(0));
    emit Changed();
}

void TRightsEditor::ItemToggled(QTreeWidgetItem* item, int column)
{
    const TAccessEntity* entity = EntityOf(item);
    if (m_updating || m_readOnly || !m_user || !entity || column != 0 || !IsGroupWithChildren(*entity))
        return;
    // A click on a partial box arrives here as ticked, so it gives the whole group; the next click
    // takes it away.
    const bool all = item->checkState(0) == Qt::Checked;
    m_user->SetEntityLevel(m_firmaId, *entity, all ? data::RightGroupAll : data::RightGroupNone);
    RefreshStates();
    ShowSelected();
    emit Changed();
}

}  // namespace pelorn::company
