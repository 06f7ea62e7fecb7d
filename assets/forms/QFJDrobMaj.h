#pragma once

#include "ledger/forms/QFLRegister.h"

#include <QPointer>

class QGridLayout;
class QLabel;

namespace pelorn {
class TFDBEdit;
}
namespace pelorn::shell {
class TAbsDbTabSet;
}

namespace pelorn::assets {

// "Drobný majetek": the register of small assets (JDROBMAJ), one row an
// item's whole life. The detail shows the acquisition on the left and, on
// the tabs of TabSet2, its entry into use, its write-off (double-entry
// books only) and its retirement. The posting accounts of the three events
// stay hidden for every company; their cascades and checks are the data
// module's and apply to rows written by other means. Guarded by entity 8020.
class TfmJDrobMaj : public ledger::TfmLRegister {
    Q_OBJECT
public:
    explicit TfmJDrobMaj(QWidget* parent = nullptr);
    ~TfmJDrobMaj() override;

    QString GetReportGroup() override { return QStringLiteral("Drobny"); }
    // The button face on a display of 256 colours or fewer, else the
    // inherited colour; the main window's colours are not taken.
    TColor GetDefaultColorForm() const override;
    bool GetDefaultUseRootColors() const override { return false; }
    // The classification and the workplace are picked in their registers.
    bool GetLookupForField(dataset::TField* field, QString& formClass, QString& fields) override;
    // The right end and bottom of TabSet2.
    bool GetFunctionPanelPos(QPoint& pos) override;
    // Three tabs in double-entry books, two ("&Zařazení", "&Vyřazení") else;
    // the posting panels hidden.
    void FirmaChanged() override;
    // A new record shows the first tab again.
    void DataStateChanged(dataset::TDataSource* source) override;

    shell::TAbsDbTabSet* TabSet2() const { return m_tabSet2; }
    QWidget* paZarazeni() const { return m_paZarazeni; }
    QWidget* paOdpisy() const { return m_paOdpisy; }
    QWidget* paVyrazeni() const { return m_paVyrazeni; }
    QWidget* paZarazeniUcet() const { return m_paZarazeniUcet; }
    QWidget* paOdpisyUcet() const { return m_paOdpisyUcet; }
    QWidget* paVyrazeniUcet() const { return m_paVyrazeniUcet; }
    QLabel* laPravyPanel() const { return m_laPravyPanel; }
    // The detail edit of a field, or nullptr.
    TFDBEdit* Edit(const QString& field) const;
    // Shows the panel of tab Index of TabSet2 and focuses its first edit.
    void ShowTab(int index);

protected:
    void FormCreate() override;

private:
    void BuildDetail();
    TFDBEdit* AddGridEdit(QGridLayout* layout, int row, int column, const QString& field, const QString& label,
                          int span = 1, bool readOnly = false);
    QWidget* AddPostingPanel(QWidget* parent, const QString& name, const char* druh, const char* ucetMD,
                             const char* ucetDal);
    void AdaptTabs();
    // The panel tab Index shows (the second tab is the retirement with two
    // tabs), the field its first edit shows, and the panel with its heading.
    QWidget* PanelOfTab(int index) const;
    QString FocusFieldOfTab(int index) const;
    void ShowPanel(int index);
    void FillDefault(dataset::TField* field);

    shell::TAbsDbTabSet* m_tabSet2 = nullptr;
    QLabel* m_laPravyPanel = nullptr;
    QWidget* m_paZarazeni = nullptr;
    QWidget* m_paOdpisy = nullptr;
    QWidget* m_paVyrazeni = nullptr;
    QWidget* m_paZarazeniUcet = nullptr;
    QWidget* m_paOdpisyUcet = nullptr;
    QWidget* m_paVyrazeniUcet = nullptr;
    bool m_syncing = false;
};

// The one window of the class; empty while it is closed.
extern QPointer<TfmJDrobMaj> fmJDrobMaj;
// Brings the window to front (true) or creates it (false) under the wait cursor.
bool ShowJDrobMajForm();

}  // namespace pelorn::assets
