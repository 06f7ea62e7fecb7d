#pragma once

#include "framework/QFAbsDb.h"

#include <QAbstractItemDelegate>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QMenu;

namespace pelorn {
class TExIniFile;
}
namespace pelorn::data {
class TdmLsys;
}
namespace pelorn::dataset {
class TDataSet;
class TField;
}  // namespace pelorn::dataset

namespace pelorn::shell {

class TfmLsysMsg;

// --- the data window the user works in ------------------------------------------

// The data window the user worked in last (never the messages window) and the
// dataset of its first data source (nullptr when none, or after that window
// was destroyed while the messages window was in front).
TfmAbsMdiData* ActiveDataForm();
dataset::TDataSet* ActiveTable();
// Follows the activation of the main window's MDI windows from now on (again
// after the main window's MDI area changed); without a main window nothing.
// The messages window starts it; the start-up may start it earlier so that
// the window knows the last data window when it opens.
void TrackActiveDataForms();
// A data window was activated: it becomes ActiveDataForm (the messages window
// never does) and the messages window is told.
void DataFormActivated(TfmAbsMdiData* form);

// --- the messages window ---------------------------------------------------------

// "Hlášení": the stored check messages of the open company (errors, warnings
// and tips of LMSG), all of them, those of the active data window, or those
// of that window's current record, of the chosen types; a double click or
// Tab on a message leads to the window and record it concerns.
//
// The list is the message table of the accounting-system module, filtered by
// the database: the filter is the window's while it exists and is taken off
// when it closes. Without an open company the table is closed and the list
// is empty.
class TfmLsysMsg : public TfmAbsDb {
    Q_OBJECT
public:
    // Bits of ShownTypes.
    static constexpr int kErrors = 1;    // Typ 0
    static constexpr int kWarnings = 2;  // Typ 1
    static constexpr int kTips = 4;      // Typ 2
    static constexpr int kAllTypes = kErrors | kWarnings | kTips;
    // Message view modes.
    static constexpr int kAllMessages = 0;
    static constexpr int kActiveFormMessages = 1;
    static constexpr int kCurrentRecordMessages = 2;

    // Module: the accounting-system module whose messages are shown (not owned).
    explicit TfmLsysMsg(data::TdmLsys* module = nullptr);
    ~TfmLsysMsg() override;

    data::TdmLsys& Module() const { return *m_module; }

    // 0 all messages, 1 those of the active data window (and those bound to
    // no window), 2 those of its current record. Nothing when unchanged.
    int MsgViewMode() const { return m_msgViewMode; }
    void SetMsgViewMode(int mode);
    int ShownTypes() const { return m_shownTypes; }
    void SetShownTypes(int types);
    // The filter text the list is filtered with (the types and the mode).
    QString MessageFilterText() const;

    TColor ErrorColor() const { return m_errorColor; }
    TColor WarningColor() const { return m_warningColor; }
    TColor TipColor() const { return m_tipColor; }
    TColor InvalidColor() const { return m_invalidColor; }
    void SetErrorColor(TColor color);
    void SetWarningColor(TColor color);
    void SetTipColor(TColor color);
    void SetInvalidColor(TColor color);

    // The data window or its current record changed.
    void ActiveFormChanged() override;
    void ActiveRecordChanged();
    // Leads to the window and record of the current message: the window of
    // its class is found (opened when needed) through the module
    // dispatchers and moved to the message's record with the focus on its
    // field; a window holding an unsaved record is not moved ("Formulář
    // obsahuje neuložený záznam.\nUkončete nejprve editaci."). When the
    // record no longer exists the user is asked whether to delete the
    // message; No keeps it marked invalid.
    void GotoHlaseni();
    // The local menu's functions: the types, the modes and the jump.
    QMenu* FunkceMenu() const { return m_funkce; }
    // Sets the check marks of the functions from the types and the mode.
    void UpdateFunctionChecks();

    int GetDefaultTop() override;
    int GetDefaultLeft() override;
    int GetDefaultViewMode() override { return 2; }
    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;
    // The colour dialog of the message colours when one is installed.
    void ChangeFormColor() override;
    void FirmaChanged() override;
    void GridDoubleClicked() override;
    void FormKeyDown(QKeyEvent* event) override;
    void DataChange(dataset::TDataSource* source, dataset::TField* field) override;

protected:
    void FormCreate() override;
    void FormDestroy() override;

private:
    class TNotifyAdapter;
    void UpdateCaption();
    void Refilter();
    void BindTypeColumn();
    bool ListsMessageSource() const;

    data::TdmLsys* m_module;  // not owned
    std::unique_ptr<TNotifyAdapter> m_notify;
    bool m_subscribed = false;
    int m_msgViewMode = kCurrentRecordMessages;
    int m_shownTypes = kAllTypes;
    TColor m_errorColor = 255;
    TColor m_warningColor = 0xFF0000;
    TColor m_tipColor = 0x8000;
    TColor m_invalidColor = 0;
    QMenu* m_funkce = nullptr;
    QPointer<QAbstractItemDelegate> m_typeDelegate;
    int m_typeColumn = -1;
};

// The one messages window, or null.
extern QPointer<TfmLsysMsg> fmLsysMsg;

// Brings the messages window to front (true) or creates it (false). The main
// window's command "Hlášení" calls it.
bool ShowLsysMsgForm();
// At start-up: the messages window again when it was open at the last exit
// and a company is open.
void RestoreLsysMsgForm(const TExIniFile& ini);

// The dialog that edits the four message colours of the window (modal); the
// colour settings install it. Without one the window's colour dialog is the
// root window's.
using TMsgColorsDialog = std::function<void(TfmLsysMsg& form)>;
void SetMsgColorsDialog(TMsgColorsDialog dialog);

}  // namespace pelorn::shell
