#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QListWidget;
class QPushButton;

namespace pelorn::shell {

// A small modal list of messages (the errors and warnings of a record
// check, names to pick for deletion) from which the user picks one line.
//
// Results of exec(): 1 (OK: "&Opravit" or what an entry function calls it),
// 5 (Ignore: "&Ignorovat", the cancel button, also reached by Esc while it
// is shown and enabled) and 2 (closed otherwise). The OK button is enabled
// only while a line is selected, so the window never closes with OK and no
// line; a double click on a line presses OK.
//
// Lines are drawn word-wrapped behind a small arrow, and lines of kind 1
// (errors) in bold while ErrorsBold is set; a window in the standard style
// draws one plain line per item.
class TfmMsgList : public QDialog {
    Q_OBJECT
public:
    static constexpr int kResultOk = 1;
    static constexpr int kResultCancel = 2;
    static constexpr int kResultIgnore = 5;
    // The kind of a line that is an error (drawn bold while ErrorsBold).
    static constexpr int kErrorLine = 1;

    explicit TfmMsgList(QWidget* parent = nullptr);
    ~TfmMsgList() override;

    QListWidget* lbMsgs;
    QPushButton* btOpravit;
    QPushButton* btIgnorovat;

    // Shows Lines (Kinds gives each line's kind; missing kinds count as 0),
    // then selects the line at Index: an index below 0 selects the first
    // line, an index at or past the count leaves none selected.
    void SetMessages(const QStringList& lines, int index, const QList<int>& kinds = {});
    // Errors bold, Ignore enabled as asked, the first line selected.
    void LoadErrorList(const QStringList& lines, const QList<int>& kinds, bool enableIgnore);
    // Refills the list from the kept lines, keeping the selected line.
    void ReloadItems();
    // One plain line per item, without arrow and wrapping.
    void SetStandardStyle(bool standard);
    bool StandardStyle() const { return m_standardStyle; }
    bool ErrorsBold() const { return m_errorsBold; }
    void SetErrorsBold(bool bold);
    // The selected line, -1 when none.
    int SelectedIndex() const;
    const QStringList& Messages() const { return m_lines; }
    int LineKind(int index) const { return index >= 0 && index < m_kinds.size() ? m_kinds.at(index) : 0; }

    void reject() override;
    // The size and place the user gave the window last ("W", "H", "L",
    // "T" of its section in the settings file) are kept when it closes and
    // taken again when it is first shown; without a settings file it keeps
    // its designed size.
    void done(int result) override;
    // The section of the settings: the window's name without its "fm"
    // (at most eight letters), "MsgList" for this one, as every window's.
    QString IniSection() const;
    // The settings file: the logged-on user's, none without one.
    virtual QString GetIniFileName() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void UpdateButtons();
    void ReadGeometry();
    void WriteGeometry();

    QStringList m_lines;
    QList<int> m_kinds;
    bool m_errorsBold = false;
    bool m_standardStyle = false;
    bool m_closingByBox = false;
    bool m_geometryRead = false;
};

// The main window's option "HlasitVarovani" (report warnings) as the
// error-and-warning list reads it; the main window installs the source,
// without one warnings are reported (the option's default).
void SetReportWarningsSource(std::function<bool()> source);
bool ReportWarnings();

// Each entry function creates the window, shows it modally, reads the answer
// and frees it; the lists stay the caller's.

// Buttons "&OK" and "&Storno"; Index selects the first shown line (see
// SetMessages). Returns the modal result; Index := the chosen line after OK,
// else -1.
int ShowMsgListOkCancel(const QString& caption, const QStringList& messages, int& index);
// Buttons "S&mazat" and "&Storno", standard list style, the first line
// selected. Returns the modal result; Index := the chosen line after OK,
// else -1.
int ShowMsgListDelete(const QString& caption, const QStringList& names, int& index);
// Without the Ignore button. Returns the modal result; Index := the selected
// line whatever the result (-1 when none).
int ShowMsgListNoIgnore(const QString& caption, const QStringList& messages, int& index);
// The errors (bold) and, when warnings are reported, the warnings of a record
// check in one list; Ignore is enabled only without errors. Nothing is shown
// and 0 returned when there is no line to show. After OK, Index is the
// chosen line's position within its own list and IsWarning tells which list;
// otherwise Index is -1 and IsWarning false. Returns the modal result.
int ShowErrorWarningList(const QString& caption, const QStringList* errors, const QStringList* warnings, int& index,
                         bool& isWarning);

// Installs the message list as the data layer's list window of errors and
// warnings (ShowDiscrepancies and its kin show it from now on); the main
// window calls it at start.
void InstallErrorWarningListView();

}  // namespace pelorn::shell
