#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class QWidget;

namespace pelorn::shell {

// One entry of the open-window list.
struct TWinObj {
    // Not owned; null once the window is gone, so that a destroyed window's
    // entry never matches a later window created at the same address.
    QPointer<QWidget> Window;
    QString ClassName;    // the window's class name, kept for the whole run
    QString Hint;         // hint of the bar item: the window's caption
    int ImageIndex = -1;  // index in the list's image list (ilBar)
    QString Caption;      // caption of the bar item
    bool Shown = true;    // the entry is in the bar
};

// The list of MDI windows behind the window bar, in the order in which the
// windows were first shown. An entry is found by its window's identity; it
// is never removed while the list lives: a destroyed window's entry only loses
// its shown mark. Changed tells the main window (and the bar) that the list
// changed: 1 after a window was entered, 2 after a window was destroyed.
class TAllFormList : public QObject {
    Q_OBJECT
public:
    explicit TAllFormList(QObject* parent = nullptr);
    ~TAllFormList() override;

    // Appends the entry.
    void Add(const TWinObj& entry);
    // Marks the window's entry shown; false when the window has no entry.
    bool ShowForm(const QWidget* window);
    // Sets the entry's shown flag and both its caption and hint; nothing when
    // the window has no entry.
    void UpdateForm(const QWidget* window, bool shown, const QString& text);
    // Clears the shown mark of the window's entry; nothing when absent.
    void HideForm(const QWidget* window);
    // True when a shown entry's window has exactly this class name
    // (case-sensitive, without namespaces).
    bool ContainsFormClass(const QString& className) const;

    int Count() const { return static_cast<int>(m_items.size()); }
    const TWinObj& Items(int index) const { return *m_items.at(static_cast<size_t>(index)); }
    // The entry of the window, or nullptr.
    const TWinObj* Find(const QWidget* window) const;

    // The image list of the bar (ilBar): icons stay for the run.
    int AddImage(const QIcon& icon);
    // Gives the window's entry the icon, an image already in the list when
    // the same icon is there; false when the window has no entry.
    bool SetFormImage(const QWidget* window, const QIcon& icon);
    const QList<QIcon>& Images() const { return m_images; }

    // Tells the main window: 1 a window was entered, 2 a window was destroyed,
    // 3 a shown window's icon changed.
    void Notify(int reason) { emit Changed(reason); }

signals:
    void Changed(int reason);

private:
    TWinObj* FindEntry(const QWidget* window);

    std::vector<std::unique_ptr<TWinObj>> m_items;
    QList<QIcon> m_images;
};

}  // namespace pelorn::shell
