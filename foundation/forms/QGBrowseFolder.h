#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAbstractButton;
class QFileDialog;
class QLabel;
class QWidget;

namespace pelorn {

enum class TBrowseInfoFlag {
    bfFileSysDirsOnly = 0x1,
    bfDontGoBelowDomain = 0x2,
    bfStatusText = 0x4,
    bfFileSysAncestors = 0x8,
    bfBrowseForComputer = 0x1000,
    bfBrowseForPrinter = 0x2000,
};
using TBrowseInfoFlagSet = unsigned;

inline constexpr TBrowseInfoFlagSet operator|(TBrowseInfoFlag a, TBrowseInfoFlag b)
{
    return static_cast<unsigned>(a) | static_cast<unsigned>(b);
}

// Roots of the folder tree. Those with a Linux counterpart start the dialog
// there (the user's documents, desktop, templates, fonts, the file system
// root); the others, like foDesktopExpanded, give the whole file system.
enum class TSHFolders {
    foDesktop,
    foDesktopExpanded,
    foPrograms,
    foControlPanel,
    foPrinters,
    foPersonal,
    foFavorites,
    foStartup,
    foRecent,
    foSendto,
    foRecycleBin,
    foStartMenu,
    foDesktopDirectory,
    foMyComputer,
    foNetwork,
    foNetworkNeighborhood,
    foFonts,
    foTemplates,
};

enum class TCustomButtonType { btPushButton, btCheckBox };

// Lets the user choose a folder: a folder dialog with a title, a preselected
// folder, a status line with the shortened path of the selection, and an
// optional extra button (push button or check box).
class TBrowseFolder : public QObject {
    Q_OBJECT
public:
    explicit TBrowseFolder(QObject* owner = nullptr);

    QString Directory;
    QString Title;
    TBrowseInfoFlagSet Flags;
    bool ShowPathInStatusArea = false;
    TSHFolders RootFolder = TSHFolders::foDesktopExpanded;
    bool CustomButtonVisible = false;
    bool CustomButtonChecked = false;
    bool SyncCustomButton = false;
    TCustomButtonType CustomButtonType = TCustomButtonType::btPushButton;
    // The window that owns the dialog (not owned); when none, the owning
    // component's window, else the application's active window.
    QPointer<QWidget> OwnerWindow;

    bool CustomButtonEnabled() const { return m_customButtonEnabled; }
    void SetCustomButtonEnabled(bool value);
    QString CustomButtonCaption() const { return m_customButtonCaption; }
    void SetCustomButtonCaption(const QString& value);
    int CustomButtonWidth() const { return m_customButtonWidth; }
    // Values of 0 or less become 75.
    void SetCustomButtonWidth(int value);

    // (Sender, dialog) after the dialog was set up.
    std::function<void(TBrowseFolder*, QFileDialog*)> OnInitialized;
    // (Sender, dialog, path) after every change of the selection.
    std::function<void(TBrowseFolder*, QFileDialog*, const QString&)> OnSelectionChanged;
    // (Sender, dialog) when the custom button is clicked.
    std::function<void(TBrowseFolder*, QFileDialog*)> OnCustomButtonClick;

    // Shows the dialog. True when the user chose a folder (it becomes
    // Directory), False on Cancel.
    bool Execute();

    // The root folder's path, empty for the whole file system.
    static QString RootPath(TSHFolders root);
    // The dialog while it is shown (for tests and the events).
    QFileDialog* Dialog() const { return m_dialog; }
    QAbstractButton* CustomButton() const { return m_customButton; }
    QLabel* StatusLabel() const { return m_status; }

private:
    void SelectionChanged(const QString& path);

    bool m_customButtonEnabled = true;
    QString m_customButtonCaption;
    int m_customButtonWidth = 75;
    QString m_selection;
    QFileDialog* m_dialog = nullptr;            // exists while Execute runs
    QAbstractButton* m_customButton = nullptr;  // owned by the dialog
    QLabel* m_status = nullptr;                 // owned by the dialog
};

// Lets the user choose a folder, preselecting Dir (a trailing "/" dropped
// unless Dir is the root). True with Dir the chosen folder; on Cancel False
// and Dir empty. Form, when given, is brought back to the front afterwards.
bool SelectFolderDlg(const QString& title, QString& dir, bool belowDomain, QWidget* form);

}  // namespace pelorn
