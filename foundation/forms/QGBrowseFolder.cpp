/*
 * Builds a modal Qt folder dialog on the stack, adds a status line and an optional extra button to
 * its grid layout, runs it and copies the accepted folder back into Directory. The members
 * pointing to the dialog, button and label are set only while Execute runs. Signals of the dialog
 * lead to SelectionChanged, which refreshes the label and the buttons and then informs the caller.
 * SelectFolderDlg wraps all this for a single call with a string that goes in and comes out.
 */
#include "foundation/forms/QGBrowseFolder.h"

#include "foundation/QGGenUtils.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>

namespace pelorn {

TBrowseFolder::TBrowseFolder(QObject* owner)
    : QObject(owner), Flags(TBrowseInfoFlag::bfFileSysDirsOnly | TBrowseInfoFlag::bfStatusText)
{
}

void TBrowseFolder::SetCustomButtonEnabled(bool value)
{
    // The value is kept for the next Execute and applied at once when a button is on screen.
    m_customButtonEnabled = value;
    if (m_customButton)
        m_customButton->setEnabled(value);
}

void TBrowseFolder::SetCustomButtonCaption(const QString& value)
{
    m_customButtonCaption = value;
    if (m_customButton)
        m_customButton->setText(value);
}

void TBrowseFolder::SetCustomButtonWidth(int value) { m_customButtonWidth = value <= 0 ? 75 : value; }

QString TBrowseFolder::RootPath(TSHFolders root)
{
    switch (root) {
        case TSHFolders::foDesktop:
        case TSHFolders::foDesktopDirectory:
            return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        case TSHFolders::foPersonal:
            return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        case TSHFolders::foFonts:
            return QStandardPaths::writableLocation(QStandardPaths::FontsLocation);
        case TSHFolders::foTemplates:
            return QStandardPaths::writableLocation(QStandardPaths::HomeLocation) + QStringLiteral("/Templates");
        case TSHFolders::foMyComputer:
            return QStringLiteral("/");
        default:
            return QString();
    }
}

bool TBrowseFolder::Execute()
{
    QWidget* owner = OwnerWindow;
    if (!owner)
        if (auto* widget = qobject_cast<QWidget*>(parent()))
            owner = widget->window();
    if (!owner)
        owner = QApplication::activeWindow();

    QFileDialog dialog(owner, Title);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // Qt's own dialog is required: the layout extended below and the button box searched in
    // SelectionChanged do not exist in a native one.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const QString root = RootPath(RootFolder);
    // Directory wins over the root folder, which is only a starting point and does not limit where
    // the user may go.
    if (!Directory.isEmpty())
        dialog.setDirectory(Directory);
    else if (!root.isEmpty())
        dialog.setDirectory(root);
    m_dialog = &dialog;
    m_selection = Directory;

    // Without a grid layout the cast gives null, and the dialog runs without status line and extra
    // button.
    auto* layout = qobject_cast<QGridLayout*>(dialog.layout());
    if ((Flags & static_cast<unsigned>(TBrowseInfoFlag::bfStatusText)) && layout) {
        m_status = new QLabel(&dialog);
        m_status->setObjectName(QStringLiteral("statusText"));
        // rowCount() is the index of the first free row, so the label gets a new bottom row and
        // the button, added later, the one below.
        layout->addWidget(m_status, layout->rowCount(), 0, 1, layout->columnCount());
    }
    if (CustomButtonVisible && layout) {
        if (CustomButtonType == TCustomButtonType::btCheckBox) {
            auto* check = new QCheckBox(m_customButtonCaption, &dialog);
            check->setChecked(CustomButtonChecked);
            m_customButton = check;
        } else {
            m_customButton = new QPushButton(m_customButtonCaption, &dialog);
        }
        m_customButton->setObjectName(QStringLiteral("customButton"));
        m_customButton->setFixedSize(m_customButtonWidth, 23);
        m_customButton->setEnabled(m_customButtonEnabled);
        layout->addWidget(m_customButton, layout->rowCount(), 0);
        connect(m_customButton, &QAbstractButton::clicked, this, [this] {
            if (OnCustomButtonClick)
                OnCustomButtonClick(this, m_dialog);
        });
    }
    connect(&dialog, &QFileDialog::currentChanged, this, &TBrowseFolder::SelectionChanged);
    connect(&dialog, &QFileDialog::directoryEntered, this, &TBrowseFolder::SelectionChanged);
    // The signals were connected after the start folder was set, so the first state is produced by
    // hand. OnSelectionChanged therefore runs once before OnInitialized.
    if (!Directory.isEmpty())
        SelectionChanged(Directory);
    if (OnInitialized)
        OnInitialized(this, &dialog);

    // Accepting with no selected path counts as Cancel.
    const bool accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    if (accepted) {
        Directory = dialog.selectedFiles().front();
        m_selection = Directory;
        // The cast gives null for a push button or no button. After Cancel, CustomButtonChecked
        // keeps its old value.
        if (auto* check = qobject_cast<QCheckBox*>(m_customButton))
            CustomButtonChecked = check->isChecked();
    }
    // Cleared before the local dialog is destroyed on return and takes its button and label with
    // it.
    m_dialog = nullptr;
    m_customButton = nullptr;
    m_status = nullptr;
    return accepted;
}

void TBrowseFolder::SelectionChanged(const QString& path)
{
    m_selection = path;
    // False for a file or a path that does not exist; the Open button is then disabled, as is the
    // custom button when SyncCustomButton is set.
    const bool isFolder = QFileInfo(path).isDir();
    if (ShowPathInStatusArea && m_status)
        m_status->setText(ShortenPath(path, QStringLiteral("/"), QStringLiteral("..."), 35));
    if (m_dialog) {
        if (auto* buttons = m_dialog->findChild<QDialogButtonBox*>())
            if (QPushButton* ok = buttons->button(QDialogButtonBox::Open))
                ok->setEnabled(isFolder);
    }
    if (SyncCustomButton && m_customButton)
        m_customButton->setEnabled(isFolder);
    if (OnSelectionChanged)
        OnSelectionChanged(this, m_dialog, path);
}

bool SelectFolderDlg(const QString& title, QString& dir, bool belowDomain, QWidget* form)
{
    TBrowseFolder browse;
    QString start = dir;
    if (start.endsWith(QLatin1Char('/')) && start.size() > 1)
        start.chop(1);
    // The start folder was copied first because dir is emptied before the dialog opens, which
    // leaves it empty on Cancel.
    browse.Directory = start;
    dir.clear();
    browse.Flags = TBrowseInfoFlag::bfFileSysDirsOnly | TBrowseInfoFlag::bfStatusText;
    if (!belowDomain)
        browse.Flags |= static_cast<unsigned>(TBrowseInfoFlag::bfDontGoBelowDomain);
    browse.RootFolder = TSHFolders::foDesktopExpanded;
    browse.ShowPathInStatusArea = true;
    browse.CustomButtonVisible = false;
    browse.Title = title;
    const bool chosen = browse.Execute();
    if (chosen)
        dir = browse.Directory;
    if (form) {
        form->raise();
        form->activateWindow();
    }
    return chosen;
}

}  // namespace pelorn
