#pragma once

#include "foundation/FFieldsInfo.h"
#include "data/QGNotify.h"
#include "framework/QFAbsDb.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTabBar;

namespace pelorn {
class TFDBCheckBox;
class TFDBEdit;
class TFDBGrid;
}  // namespace pelorn

namespace pelorn::office {

// What the client window needs of the main window; the program installs it
// at start-up. An empty member answers as a program without a main window
// would: the option off, the data windows closed, the address not opened.
struct TGPoplatniciHost {
    // The main window's option "SpravaKlientu" (client-management mode).
    std::function<bool()> SpravaKlientu;
    // Closes every data window but the client window; when one still holds
    // an unsaved record, shows Text followed by "\nUložte nejprve všechny
    // rozpracované záznamy." and answers false.
    std::function<bool(const QString& text)> CloseDataForms;
    // Hands a mailto: address to the desktop's mail program; false when it
    // could not be handed over. Empty: the desktop's default handler.
    std::function<bool(const QUrl& url)> OpenUrl;
};
void SetGPoplatniciHost(TGPoplatniciHost host);
const TGPoplatniciHost& GPoplatniciHost();

// The address handed to the mail program for a client's e-mail: the text
// with "mailto:" in front unless it starts with it (compared without regard
// to case). Only "mailto:" followed by nothing or by one plain mailbox
// address is offered to the desktop; anything else (parameters, several
// addresses) answers an empty text.
QString ClientMailtoText(const QString& email);

// "Správa klientů": every company of the installation as a client of a tax
// adviser, over GKLIENTI of the general data module, with the client's
// payment calendar of fees (GKLIENTIDK) on the second tab. The client rows
// follow the companies (TdmG::SyncClientsWithFirmy at every refresh); the
// adviser keeps his code, note, processed returns with their states and the
// fees. From here companies are opened ("&Použít", a double click),
// created ("&Nový", the new-company wizard) and deleted ("S&mazat").
// Guarded by access entity 6020; the company functions by entity 110 of the
// companies manager (100 new, 103 delete) and the user's access to the
// company.
class TfmGPoplatnici : public shell::TfmAbsDb {
    Q_OBJECT
public:
    explicit TfmGPoplatnici(QWidget* parent = nullptr);
    ~TfmGPoplatnici() override;

    void InitAccessEntity() override;
    // The window keeps its own background, light green (the button face on
    // a display of 256 colours or fewer).
    bool GetDefaultUseRootColors() const override { return false; }
    TColor GetDefaultColorForm() const override;
    int GetDefaultTop() override { return 1; }
    // 1 in client-management mode; otherwise right of the companies window
    // when it is open, else 1.
    int GetDefaultLeft() override;
    QString GetReportGroup() override { return QStringLiteral("SpravaKlientu"); }
    // SyncClientsWithFirmy.
    void RefreshData() override;
    // The access check, then UpdateButtons.
    void CloseIfNoAccess() override;
    // The row of the open company is painted anew, the buttons follow.
    void FirmaChanged() override;
    // The framework's double click, then UseSelectedFirma.
    void GridDoubleClicked() override;
    void DataStateChanged(dataset::TDataSource* source) override;
    // After scrolling the client list the buttons follow the client.
    void DataSetChanged(dataset::TDataSet* dataSet) override;

    // Moves the client list to the open company's row (nothing without an
    // open company).
    void LocateCurrentFirma();
    // Rebuilds the client rows from the companies (skipped while the
    // program ends), then UpdateButtons. A failure is shown.
    void SyncClientsWithFirmy();
    // Opens the selected client's company; nothing when it is the open one.
    void UseSelectedFirma();
    // Shows and enables "&Nový", "S&mazat" and "&Použít" by the rights.
    void UpdateButtons();
    // "&Nový": the new-company wizard, then the list and the companies window.
    void NewFirma();
    // "S&mazat": deletes the selected client's company after asking.
    void DeleteSelectedFirma();
    // "E-mail" and "&Napsat e-mail": the client's address to the mail program.
    void WriteEmail();
    // The tabs: 0 the client list, 1 the payment calendar.
    void SetActivePage(int index);
    int ActivePage() const;

    QPushButton* btNovy() const { return m_btNovy; }
    QPushButton* btSmazat() const { return m_btSmazat; }
    QPushButton* btPouzit() const { return m_btPouzit; }
    QTabBar* tcSeznam() const { return m_tabs; }
    QLabel* lbEmail() const { return m_lbEmail; }
    TFDBGrid* FDBGridDK() const { return m_gridDK; }
    TFFieldsInfo& fiDK() { return m_fiDK; }
    // The fields shown as columns of a grid, in their visual order.
    static QStringList VisibleColumnFields(TFDBGrid* grid);
    // The open company's ID, -1 with none.
    static int OpenFirmaId();

protected:
    void FormCreate() override;
    void FormDestroy() override;

private:
    friend class data::TFormNotifyAdapter<TfmGPoplatnici>;
    void BuildDetailPanel();
    void ApplyColumns(TFDBGrid* grid, const QStringList& fields);
    void PaintClientCell(int column, int row, bool highlighted, QColor& background);
    bool IsOpenFirmaRow(int row) const;
    void EnteringPaymentGrid(QWidget* previous);
    // The first control of the detail panel in tab order.
    QWidget* FirstDetailControl();
    void RefreshFirmyWindow();
    int SelectedId() const;
    QString SelectedOznaceni() const;
    void Subscribe(bool on);

    QTabBar* m_tabs = nullptr;
    TFDBGrid* m_gridDK = nullptr;
    TFFieldsInfo m_fiDK;
    QPushButton* m_btNovy = nullptr;
    QPushButton* m_btSmazat = nullptr;
    QPushButton* m_btPouzit = nullptr;
    QLabel* m_lbEmail = nullptr;
    QStringList m_clientColumns;
    QStringList m_paymentColumns;
    std::unique_ptr<data::TFormNotifyAdapter<TfmGPoplatnici>> m_notify;
    bool m_subscribed = false;
    bool m_syncing = false;
    QMetaObject::Connection m_focusConnection;
};

// The one window of the class while it is open.
extern QPointer<TfmGPoplatnici> fmGPoplatnici;

// Brings the client window to front (true) or creates it (false) under the
// wait cursor; a window refused for the user's rights leaves it closed.
bool ShowGPoplatniciForm();
// The companies changed: an open client window rebuilds its list and moves
// to the open company's row; nothing when none is open.
void RefreshGPoplatniciForm();

}  // namespace pelorn::office
