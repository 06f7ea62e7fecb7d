#pragma once

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include <QLabel>

namespace pelorn::data {
class TAccessEntity;
class TBoUser;
}  // namespace pelorn::data

namespace pelorn::shell {

class TfmAbsDb;

// --- what the program installs for the status bar and the edit time-out --------

// The user-properties dialog for a copy of the logged-on user and the
// agenda's access entity; ReadOnly when the user may not administer users.
// True when the dialog closed with OK (the rights were changed).
using TUserPropertiesDialog =
    std::function<bool(data::TBoUser& user, const data::TAccessEntity* entity, bool readOnly)>;
void SetUserPropertiesDialog(TUserPropertiesDialog dialog);
// Whether the user may change users' rights: the administrator, or right
// 102 of the users' entity.
bool MayAdministerUsers(data::TBoUser& user);

// The edit time-out options of the program settings ("TiEdEn", "TiToEd",
// "TiToAb").
struct TEditTimeOutOptions {
    bool Enabled = true;
    int IdleSeconds = 60;
    int CountdownSeconds = 60;
};
void SetEditTimeOutOptions(const TEditTimeOutOptions& options);
const TEditTimeOutOptions& EditTimeOutOptions();

// The answers of the edit time-out dialog: "&Uložit", "&Zrušit", the
// countdown running out, "&Pokračovat" (also Esc).
enum class TAbortEditResult { Save, Cancel, TimedOut, Continue };
// The modal edit time-out dialog over Form with its caption and countdown.
using TAbortEditDialog = std::function<TAbortEditResult(QWidget* form, const QString& caption, int seconds)>;
void SetAbortEditDialog(TAbortEditDialog dialog);
const TAbortEditDialog& AbortEditDialog();
// How many users work with the shared data now; none installed: the data
// are taken as shared, so that a forgotten edit is always offered to end.
void SetEngineUserCounter(std::function<int()> counter);
int CountEngineUsers();

// The warning shown after the countdown ended a forgotten edit.
QString EditTimeOutCancelledText();

// The status bar of an agenda window: panel 0 the record selection ("Vše"
// or, in red with the filter image, "Výběr") and the number of marked rows;
// panel 1 the user's right on the agenda; panel 2 the short hint of the
// focused field. A click on panel 0 counts the records in a small hint
// window that closes after 3 seconds or on the next click; a double click on
// panel 1 opens the user's properties (read-only unless the user may
// administer users).
class TAbsDbStatusBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPanel0Width = 80;
    static constexpr int kPanel1Width = 21;
    static constexpr int kCountHintMs = 3000;

    explicit TAbsDbStatusBar(TfmAbsDb* form, QWidget* parent);
    ~TAbsDbStatusBar() override;

    // 0, 1 or 2 for a point of the bar; right of all panels: the last.
    int PanelAt(int x) const;
    // Panel 0's text without its padding: "Vše" or "Výběr", and " (n)" with
    // marked rows; empty without an open data set.
    QString SelectionText();
    bool SelectionFiltered();
    // The text of the count window, empty when panel 0 shows no table.
    QString CountText();
    QString GetSelectionHint();
    QString GetRightsHint();
    // The rights image of the user on the agenda; -1 without an entity.
    int RightsImageIndex();

    QString LastPanelText() const { return m_lastPanelText; }
    void SetLastPanelText(const QString& text);
    bool LastPanelTextFits() const;

    // The open count window, or nullptr.
    QLabel* CountHint() const { return m_countHint; }
    void CloseCountHint();

    // The mouse handling, by the point recorded at the mouse-down.
    void StatusClick(const QPoint& point);
    void StatusDblClick(const QPoint& point);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    TfmAbsDb* m_form;  // not owned: the window that holds the bar
    QString m_lastPanelText;
    QPoint m_mouse;
    QPointer<QLabel> m_countHint;
    bool m_doubleClicked = false;
};

}  // namespace pelorn::shell
