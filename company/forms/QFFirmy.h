#pragma once

#include "framework/QFAbsSpravce.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

class QCheckBox;

namespace pelorn::company {

// "Firmy": the companies of this station, the place where a company is
// opened. "&Nová ..." runs the new-company wizard, "&Připojit ..." lists on
// this station a networked company another station created, "Sm&azat"
// removes the selected company from this station (its rows and, when the
// user agrees, its data go with the last station), "&Otevřít" opens it and
// stores the time of its last use.
//
// The window checks the companies manager's entity (110) itself at every
// change: a new or connected company needs right 100, deleting right 103.
// The open company is never deleted (its databases are in use); a company
// whose row has vanished or whose folder name is not one plain folder name
// is refused before anything changes.
class TfmFirmy : public shell::TfmAbsSpravce {
    Q_OBJECT
public:
    explicit TfmFirmy(QWidget* parent = nullptr);
    ~TfmFirmy() override;

    void DoNew() override;
    // Connects a networked company of another station.
    void DoCopy() override;
    void DoDelete() override;
    void DoUse() override;
    void UpdateButtons() override;
    void ReloadList() override;
    void InitList() override;
    void InitAccessEntity() override;
    // Reloads the list, keeping the selected company selected.
    void RefreshData() override;
    // The open company changed: the list and the buttons follow.
    void FirmaChanged() override { RefreshData(); }

    // "Aut. otevřít": after a company was created, connected, opened or
    // deleted here, the client management opens too. Kept in the window's
    // settings ("AutOtevrit").
    QCheckBox* cbAutOtevrit = nullptr;
    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;

    // Chooses one of the companies that can be connected (designations);
    // false when the user declined. The default asks in a list dialog.
    using TConnectChooser = std::function<bool(const QStringList& oznaceni, int& index)>;
    static void SetConnectChooser(TConnectChooser chooser);

private:
    void SelectId(int id);
    void AfterFirmyChanged(int selectId);
    // The client management follows the companies (FirmyChanged) and opens
    // with "Aut. otevřít".
    void NotifyClients();
};

// The one companies manager while it is open.
extern QPointer<TfmFirmy> fmFirmy;

// Brings the companies manager to front or creates it; true when it existed.
bool ShowFirmyForm();
// The companies manager for a window dispatcher: for the class name
// "TfmFirmy" the open window, or with Open a new one; null otherwise.
shell::TfmAbs* FindFirmyForm(const QString& className, bool open);
// Reloads an open companies manager; nothing when none is open.
void RefreshFirmyForm();

// The networked companies that this station does not list yet (designation
// and ID, by ID): the companies "&Připojit ..." offers.
std::vector<std::pair<QString, int>> ListFirmyToConnect();

// Empty when the logged-on user holds the right of the companies manager
// (110: 100 create and connect, 103 delete), otherwise the refusal text.
QString FirmyRightRefusal(int rightId);

}  // namespace pelorn::company
