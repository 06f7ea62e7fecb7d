#pragma once

#include "admin/data/QGZaloha.h"
#include "data/QGParametry.h"
#include "framework/QFAbsPruv.h"

#include <QColor>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace pelorn::admin {

// What the backup and restore wizards need of the main window: the open
// company (its ID, -1 for none; closing it; opening it again), the data sets
// of the data modules closed and reopened around the work, and the main
// window's settings written into the user's file. The main window installs
// its own; without one nothing is open and nothing needs closing.
struct TZalohyHost {
    std::function<int()> OpenFirmaId;
    std::function<void()> CloseFirma;
    std::function<void(int firmaId)> OpenFirmaById;
    std::function<void()> CloseAllDataSets;
    std::function<void()> ReopenDataSets;
    std::function<void()> WriteMainSettings;
    std::function<void()> ReadMainSettings;
    std::function<void()> RefreshCompanies;
};
void SetZalohyHost(TZalohyHost host);
const TZalohyHost& ZalohyHost();

// The common base of the backup and restore wizards: a one-page wizard with
// the archive name (its history "THistZipName"), the check list of
// companies and program-data groups, the all-companies box and the comment,
// and the operations over the ticked rows.
class TfmAbsZalohy : public shell::TfmAbsPruv {
    Q_OBJECT
public:
    explicit TfmAbsZalohy(QWidget* parent = nullptr);
    ~TfmAbsZalohy() override;

    // --- rows -------------------------------------------------------------------------
    int RowCount() const { return int(m_rows.size()); }
    TZalohaItem* Row(int index) const { return m_rows.at(size_t(index)); }
    bool IsTicked(int index) const;
    void SetTicked(int index, bool value);
    // Shows Text in Column of the row (Color its colour, none: the text
    // colour); like SetTicked, no reaction of a user's tick follows.
    void SetRowText(int index, int column, const QString& text, const QColor& color = {});
    // A row owned by the list, or one owned elsewhere (the restore's content).
    void AddRow(std::unique_ptr<TZalohaItem> item, const QStringList& columns);
    void AddRowRef(TZalohaItem* item, const QStringList& columns);

    int TickFirmaById(int id);
    int TickFirmaByName(const QString& name);
    void SetGroupTicked(int code, bool value);
    bool GroupTickState(int code) const;
    int TickedFirmaCount() const;
    int TickedGroupCount() const;
    int FirmaCount() const;
    void SetAllTicked(bool value);
    void SetAllFirmyTicked(bool value);
    bool AllTicked() const;
    bool AnyTicked() const;
    bool AnyFirmaTicked() const;
    bool AllFirmyTicked() const;
    bool AllGroupsTicked() const;
    bool SingleTickedFirma(int* index) const;
    bool SingleTickedGroup(int* index) const;
    bool HasTickedGroup(int code) const { return GroupTickState(code); }
    bool OnlyFirmyTicked() const;
    bool OnlyGroupsTicked() const;
    void ClearItems();

    QLabel* laZipFileNameOrDir;
    QComboBox* cbZipName;
    QPushButton* btProchazet;
    QTabWidget* PageControl1;
    QWidget* tsObsah;
    QWidget* tsInfo;
    QTreeWidget* cklbZaloha;
    QCheckBox* fckVsechnyFirmy;
    QPlainTextEdit* meZipComment;
    QWidget* paPrubeh;
    QWidget* paName;

    void ShowPage() override;
    void StartWizard() override;

protected:
    void FormCreate() override;
    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;
    // A row's tick was changed by the user.
    virtual void RowTickChanged(int) {}
    virtual void fckVsechnyFirmyClick();
    void FillNameList();
    // The file dialog for the archive; the chosen file, empty when cancelled.
    QString BrowseArchive(bool mustExist);
    // The wizard's buttons and choices while work runs.
    bool Busy() const { return m_busy; }
    void SetBusyBase(bool busy);

    data::TQParametrHist m_history;
    std::vector<bool> m_savedStates;

private:
    void ItemChanged(QTreeWidgetItem* item);

    std::vector<TZalohaItem*> m_rows;  // not owned (m_owned or the restore's content)
    std::vector<std::unique_ptr<TZalohaItem>> m_owned;
    bool m_updating = false;
    bool m_busy = false;
};

}  // namespace pelorn::admin
