#pragma once

#include "framework/QMainOptions.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace pelorn::company {

// What the program settings need of the main window: its options and the
// setters that apply them (the main window registers an implementation,
// usually TMainWindowSettingsHost of QFNastPrgHost.h).
class TProgramSettingsHost {
public:
    virtual ~TProgramSettingsHost() = default;
    virtual shell::TMainOptions Options() const = 0;
    // Writes every option back through the main window's setters, so that
    // colours reach the open windows and confirmations the data modules.
    virtual void ApplyOptions(const shell::TMainOptions& options) = 0;
    virtual void InvalidateBackground() = 0;
    virtual void ApplyShowHint() = 0;
    virtual void SetEditTimeout(int seconds) = 0;
    // Writes all settings into the user's INI now.
    virtual void SaveSettings() = 0;
};

// Registers the main window's host (owned from now on); null removes it.
void SetProgramSettingsHost(std::unique_ptr<TProgramSettingsHost> host);
TProgramSettingsHost* ProgramSettingsHost();

// Chooses a folder for the shared data, starting at Current; empty when the
// user cancelled. None installed: the desktop's folder dialog.
using TDataFolderChooser = std::function<QString(QWidget* parent, const QString& current)>;
void SetDataFolderChooser(TDataFolderChooser chooser);

// "Nastavení programu": the modal program settings. Pages: tsAdresare
// "S&dílení dat" (the shared data folder, switched at once through the
// parameters object's ChangeDataFolder), tsProstredi "P&rostředí" (backup
// folder cbDirProZalohy, confirmations, keys, time-outs, proxy) and tsVzhled
// "&Vzhled" (background file cbBkgFaceFile and mode, hints, the root
// colours). Load copies the main window's options into the controls; OK
// writes them back through the host's setters, then InvalidateBackground,
// ApplyShowHint and SetEditTimeout, and saves the settings, so that every
// open window follows and the INI holds them at once. Without a host the two
// option pages are disabled.
class TfmNastPrg : public QDialog {
    Q_OBJECT
public:
    explicit TfmNastPrg(QWidget* parent = nullptr);
    ~TfmNastPrg() override;

    // Copies the options of the host into the controls.
    void Load();
    // The options as the controls hold them (those not shown as they were).
    shell::TMainOptions OptionsFromControls() const;
    // Page 0, 1 or 2 (-1: none): selects it and focuses the backup folder on
    // page 1 and the background file on page 2.
    void SelectPage(int page);
    // Chooses a folder and switches the shared data to it; true when the
    // program now works on the new folder.
    bool ChangeDataFolder();

    void accept() override;

    QTabWidget* pcStranky;
    QWidget* tsAdresare;
    QWidget* tsProstredi;
    QWidget* tsVzhled;
    // S&dílení dat
    QLineEdit* feNetFileDir;
    QLabel* laUmisteni;
    QPushButton* btZmenitSlozku;
    // P&rostředí
    QComboBox* cbDirProZalohy;
    QCheckBox* cbConfPost;
    QCheckBox* cbConfDel;
    QCheckBox* cbInsInForm;
    QCheckBox* cbAskDupl;
    QCheckBox* cbDetailOnNewRec;
    QCheckBox* cbHlasitVarovani;
    QCheckBox* cbSpravaKlientu;
    QCheckBox* cbUkladatPohledy;
    QCheckBox* cbSepThousand;
    QCheckBox* cbZipEmail;
    QCheckBox* cbModalPreview;
    QCheckBox* cbV1000;
    QComboBox* cbIM;
    QCheckBox* cbTiEdEn;
    QSpinBox* seTiToEd;
    QSpinBox* seTiToAb;
    QLineEdit* feProxyServer;
    QLineEdit* feProxyPort;
    // &Vzhled
    QComboBox* cbBkgFaceFile;
    QComboBox* cbBkg;
    QCheckBox* cbHints;
    QPushButton* btClRForm;
    QPushButton* btClRGrid;
    QPushButton* btClRCalc;
    QPushButton* btClRLkp;
    QPushButton* btClRSel;
    QPushButton* btOK;
    QPushButton* btStorno;

private:
    QPushButton* ColorButton(QWidget* parent, const char* name, shell::TColor shell::TMainOptions::*field);
    void ShowColor(QPushButton* button, shell::TColor color);
    void ShowDataFolder();

    shell::TMainOptions m_options;
};

// The dialog while it is open.
extern QPointer<TfmNastPrg> fmNastPrg;

// Empty when the user at work may change the program settings (right 102 of
// "Nastavení programu", 7030), otherwise the refusal text.
QString ProgramSettingsRefusal();
// Creates the dialog, loads it from the main window, selects the page and
// shows it modally; refused with its message without the right. True when it
// closed with OK.
bool OpenProgramSettings(int page);

}  // namespace pelorn::company
