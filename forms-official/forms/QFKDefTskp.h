#pragma once

#include "forms-official/data/QTskpFiller.h"
#include "forms-official/data/QTskpForm.h"

#include <QColor>
#include <QHash>
#include <QWidget>

#include <memory>
#include <vector>

class QAction;
class QLabel;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QPushButton;

namespace pelorn::forms_official {

// One entry of the page map: a section's node in the navigator, the page
// that shows it and the control to focus when it is chosen.
struct TItemT2P {
    QTreeWidgetItem* Node = nullptr;
    int Page = 0;  // index in the window's page stack
    QWidget* Focus = nullptr;
    QWidget* Section = nullptr;  // the section's box on its page
};

// The window's entries in page order, and the current one.
class TMapT2P {
public:
    void Add(const TItemT2P& item) { m_items.push_back(item); }
    int Count() const { return int(m_items.size()); }
    const TItemT2P& Item(int index) const { return m_items[size_t(index)]; }
    // The entry of a node, -1 when it has none.
    int IndexOfNode(const QTreeWidgetItem* node) const;
    // The first entry of the page after (before) that of Index; -1 at the end.
    int NextPageEntry(int index) const;
    int PriorPageEntry(int index) const;
    void Clear() { m_items.clear(); }

private:
    std::vector<TItemT2P> m_items;
};

// How the window shows amounts and calculated fields (the main window's
// official-form options).
struct TTskpLook {
    bool TwoDecimals = false;    // "U2DD"
    bool ThousandsMode = false;  // "SepThousand"
    QColor CalcColour = Qt::blue;
};

// The form window built from a form definition: the sections in the
// navigator `twNavig`, one page per page of the definition with its fields
// as edits (Tag 0 input, 10 input amount, 1 calculated, 11 calculated amount)
// and check boxes, the filing-kind boxes on the first page, the section
// "Ostatní údaje" for the values the definition does not name. The user's
// commands reach the store through the filler's events.
class TfmKDefTskp : public QWidget, public TFormFiller {
    Q_OBJECT
public:
    // FormsDir: the folder of the installed definitions.
    explicit TfmKDefTskp(const QString& formsDir, const TTskpLook& look = {}, QWidget* parent = nullptr);
    ~TfmKDefTskp() override;

    bool OpenForm(const TFormFillerRequest& request, QString& errorText) override;
    // Hands the window's Apply, Save and Cancel to the store of Session (the
    // window keeps it). A change made at another station since the form was
    // read is overwritten only when the user answers the question with yes.
    void AttachSession(std::unique_ptr<TTskpFillSession> session);

    const TTskpForm& Form() const { return m_form; }
    const TMapT2P& PageMap() const { return m_map; }
    // The edit or check box of a field, nullptr when the window has none.
    QWidget* FieldControl(const QString& name) const { return m_controls.value(name); }
    // Shows the section of the page-map entry Index.
    void ShowEntry(int index);
    int CurrentEntry() const { return m_current; }

    // "Uložit (F9)": stores and closes; "&Storno" closes without storing.
    // Apply stores and keeps the window open. A refused store shows its
    // message and keeps the window and the values.
    bool Apply();
    bool Save();
    void Cancel();

    // Values given as "name=value" lines (an import, a statement): the form
    // takes them, recalculated, and shows them.
    void ImportValues(const QStringList& lines);

    QTreeWidget* twNavig;
    QLabel* laHeader;
    QToolButton* sbtPrior;
    QToolButton* sbtNext;
    QToolButton* sbtSave;
    QToolButton* sbtCalculateEnabled;
    QPushButton* btFunkce;
    QPushButton* btApply;
    QPushButton* btStorno;
    QStackedWidget* pages;
    QAction* miPokyny;

private:
    void BuildPages();
    QWidget* NewFieldControl(const TTskpFieldDef& field, QWidget* parent);
    void FieldChanged(const QString& name);
    void ShowValues();
    void UpdateSaveState();
    bool Store(bool close);
    void CloseWindow();

    QString m_formsDir;
    TTskpLook m_look;
    TFormFillerRequest m_request;
    TTskpDefinition m_definition;  // as installed, without the fallback section
    bool m_haveDefinition = false;
    TTskpForm m_form;
    TMapT2P m_map;
    int m_current = -1;
    QHash<QString, QWidget*> m_controls;
    std::unique_ptr<TTskpFillSession> m_session;
    bool m_filling = false;
    bool m_savedOnce = false;
};

// Opens a form in a form window of the main window's work area, its Apply
// and Save stored in the company's forms table of Shared (not owned). A
// form that cannot be shown is reported in an error box; nullptr then. The
// window frees itself when closed.
TfmKDefTskp* OpenTskpDefWindow(db::Database& shared, const QString& formsDir, const TFormFillerRequest& request);

// "&Nový ..." of the forms manager: the definitions of FormsDir valid today
// offered in a list; the chosen one opens as a new empty form. Nullptr when
// there is none or the user chose none.
TfmKDefTskp* OpenNewTskpForm(db::Database& shared, const QString& formsDir);

}  // namespace pelorn::forms_official
