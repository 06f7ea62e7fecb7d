#pragma once

#include "shell/QMainCommands.h"
#include "framework/QFAbsMdi.h"

#include <QHash>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <vector>

class QLabel;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace pelorn::shell {

class TfmGrMapa;

// When an item of the map may be opened. All conditions given must hold;
// rights are granted levels or granted rights (fail closed).
struct TGrMapaRule {
    const char* Menu = nullptr;      // the main window's command is shown and enabled
    const char* MenuElse = nullptr;  // ... or this one is
    bool Company = false;            // a company is open
    bool Books = false;              // the open company keeps single- or double-entry books
    TMainKind Kind = TMainKind::Any;
    int Granted = 0;      // a granted level on this entity
    int RightEntity = 0;  // right Right on this entity
    int Right = 0;
    bool Never = false;
};

// One picture of a sheet.
struct TGrMapaItemDef {
    const char* Sheet;    // the sheet id ("IdNakup")
    const char* Name;     // "NakupDodavatele"
    const char* Caption;  // "\r\n" breaks the line; nullptr: no caption shown
    QRect Area;           // the hot spot on the sheet
    const char* Opener;   // the registered command that opens it; nullptr: a decoration
    TGrMapaRule Rule;
    const char* Hint;  // the description shown while the mouse is over it
};

// The six sheets and their items, in the order of the tree and of UpdatePage.
struct TGrMapaSheetDef {
    const char* Id;
    const char* Caption;
    const char* Hint;
};
const std::vector<TGrMapaSheetDef>& GrMapaSheetDefs();
const std::vector<TGrMapaItemDef>& GrMapaItemDefs();

// Whether an item may be opened in a context, given the states of the main
// window's commands in the same context.
bool GrMapaItemEnabled(const TGrMapaItemDef& item, const TMainMenuContext& context,
                       const QHash<QString, TMainCommandState>& menuStates);

// One item as the sheet shows it.
struct TGrMapaItem {
    const TGrMapaItemDef* Def = nullptr;
    bool Visible = false;  // its opener is registered (or it is a decoration)
    int Tag = 0;           // 1 while it may be opened
    QString Caption;
    QLabel* Label = nullptr;  // the caption label, owned by the sheet
};

// One sheet: a drawing of its items as coloured tiles with their captions,
// a grey veil over the items that may not be opened, and the hit areas of
// the items. The mouse over an item or over the background is reported to
// the map.
class TGrMapaSheet : public QWidget {
    Q_OBJECT
public:
    TGrMapaSheet(TfmGrMapa& map, const TGrMapaSheetDef& def, QWidget* parent);

    const TGrMapaSheetDef& Def() const { return m_def; }
    std::vector<TGrMapaItem>& Items() { return m_items; }
    TGrMapaItem* Item(const QString& name);
    // The visible item whose area holds the point (the last drawn first).
    TGrMapaItem* ItemAt(const QPoint& pos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    TfmGrMapa& m_map;
    const TGrMapaSheetDef& m_def;
    std::vector<TGrMapaItem> m_items;
};

// The selection frame: moved over the item under the mouse; white while the
// item may be opened (hand cursor), invisible with the forbidden cursor
// otherwise. A click opens the enabled item under it.
class TGrMapaFrame : public QWidget {
    Q_OBJECT
public:
    TGrMapaFrame(TfmGrMapa& map, QWidget* parent);
    int Tag = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TfmGrMapa& m_map;
};

// The program map "Mapa programu": the main agendas as pictures on six
// sheets. An item opens its agenda window, wizard or main-window command
// when clicked; items the user or the open company cannot use are greyed and
// ignore clicks; items whose module is not part of the program are absent.
// A panel beside the sheet describes whatever the mouse is over. At most
// one instance exists (OpenProgramMap). The shown sheet is kept in the key
// "Slozka" of the window's section ("GrMapa"), "IdSprava" by default.
class TfmGrMapa : public TfmAbsMdi {
    Q_OBJECT
public:
    explicit TfmGrMapa(QWidget* parent = nullptr);
    ~TfmGrMapa() override;

    // Rebuilds the tree of sheets and selects the sheet shown before.
    void RefreshData() override;
    // The id of the selected sheet, "" when none is selected.
    QString GetCurrentPageId() const;
    // Selects the sheet with the id; true when one matched.
    bool SelectPage(const QString& id);
    // Sets the state and captions of every item of the sheet. Every item is
    // evaluated; an item whose rule cannot be evaluated stays closed.
    void UpdatePage(const QString& id);

    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;
    int GetDefaultTop() override { return 1; }
    int GetDefaultLeft() override { return 1; }
    bool IsDesignedWithThemeCaption() override { return true; }
    void CloseIfNoAccess() override { RefreshData(); }
    void FirmaChanged() override { RefreshData(); }
    void ReloadContents() override { RefreshData(); }
    void AdaptToFirma() override { UpdatePage(GetCurrentPageId()); }

    // --- parts ------------------------------------------------------------------
    QTreeWidget* twNavig() const { return m_tree; }
    QLabel* laPopis() const { return m_popis; }
    QStackedWidget* Notebook1() const { return m_notebook; }
    TGrMapaFrame* pbimSelectionRect() const { return m_frame; }
    TGrMapaSheet* Sheet(const QString& id) const;
    // The item of that name on any sheet, or nullptr.
    TGrMapaItem* FindItem(const QString& name) const;

    // --- reactions of the sheets and the frame -------------------------------------
    // The mouse over an item: the frame moves over it, the panel describes it.
    void OnMapaMouseMove(TGrMapaSheet* sheet, TGrMapaItem* item);
    // The mouse over a sheet's background: the frame hides, the panel
    // describes the sheet.
    void PlochaMouseMove(TGrMapaSheet* sheet);
    // A click on the frame: opens the enabled item under it.
    void pbimSelectionRectClick();

protected:
    void FormCreate() override;
    void FormDestroy() override;

private:
    void twNavigChange(QTreeWidgetItem* node);
    void SetItemState(TGrMapaItem& item, bool visible, bool enabled);
    void ZobrazHint(const void* source, const QString& hint);
    void ZobrazSelectionRect(TGrMapaSheet* sheet, const TGrMapaItem& item);
    TGrMapaItem* FindEnabledImageAt() const;

    QTreeWidget* m_tree = nullptr;
    QLabel* m_popis = nullptr;
    QStackedWidget* m_notebook = nullptr;
    TGrMapaFrame* m_frame = nullptr;
    QHash<QString, TGrMapaSheet*> m_sheets;
    const void* m_shownHint = nullptr;  // the item or sheet the panel describes
};

// The one program map, or nullptr.
extern QPointer<TfmGrMapa> fmGrMapa;
// Brings the program map to front, or creates it; true when it existed.
bool OpenProgramMap();

}  // namespace pelorn::shell
