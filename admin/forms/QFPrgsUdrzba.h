#pragma once

#include "admin/data/QGUdrzbaItem.h"
#include "admin/data/QGUdrzbaProtocol.h"
#include "framework/QFAbs.h"

#include <functional>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QTreeWidget;

namespace pelorn::admin {

// Runs data maintenance over the items: refused without the right to run
// it (entity 7040) and while another program or station has the data of a
// ticked company open ("Data jsou sdílena. ..."); otherwise the open
// company is closed, the progress window runs the items modally and the
// company that was open is opened again. Answers whether the run took place.
bool RunMaintenance(TUdrzbaItems& items, const TUdrzbaOptions& options, bool autoClose, int left, int top);

// The progress and protocol window "Údržba dat": runs the items one after
// another, shows the current table or step, lists the items with their
// results, writes each item's protocol (saved as RTF in the work folder) and
// lets the user print it, save it elsewhere or mail it. Settings in the
// user's INI, section "PrgsUdrz".
class TfmPrgsUdrzba : public shell::TfmAbs {
    Q_OBJECT
public:
    TfmPrgsUdrzba(TUdrzbaItems& items, const TUdrzbaOptions& options, bool autoClose, QWidget* parent = nullptr);
    ~TfmPrgsUdrzba() override;

    // Shows the window modally; the run starts once it is visible.
    void ShowModal();
    // Runs every item (the posted start calls it once).
    void RunItems();
    bool Running() const { return m_running; }
    bool Finished() const { return m_finished; }
    // The Storno/OK button: while running asks whether to stop.
    void btStornoOKClick();
    void btUlozitClick();
    void btTiskClick();
    void btMailToClick();
    // Loads the selected row's saved protocol into the protocol page.
    void lbObsahClick();

    // The row the protocol file is chosen for by "&Uložit" (tests answer it).
    std::function<QString(const QString& suggested)> OnAskSaveFileName;
    // Whether to stop the run ("Opravdu chcete ukončit zpracování?").
    std::function<bool()> OnAskCancel;

    const TUdrzbaProtocol& Protocol() const { return m_protocol; }
    bool ReportWarnings() const;

    QTabWidget* PageControl1;
    QTreeWidget* lbObsah;
    QTextEdit* rePrubeh;
    QLabel* laJobTitle;
    QLabel* laJobSubtitle1;
    QLabel* laJobSubtitle2;
    QProgressBar* pbJob;
    QLabel* laUdrzbaStatus1;
    QLabel* laUdrzbaStatus2;
    QPushButton* btStornoOK;
    QPushButton* btMailTo;
    QPushButton* btTisk;
    QPushButton* btUlozit;

protected:
    QString GetIniSection() override { return QStringLiteral("PrgsUdrz"); }
    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool CanCloseByEscape() override { return !m_running; }

private:
    void Bind(TUdrzbaItem& item);
    void AppendLine(const TProtocolLine& line);
    void SyncProtocol();
    void ShowProgress(bool visible);
    void ClearProgress();
    void UpdateRow(int row);
    void Summary();
    int RowOf(const TUdrzbaItem& item) const;

    TUdrzbaItems& m_items;  // not owned
    TUdrzbaOptions m_options;
    bool m_autoClose;
    bool m_running = false;
    bool m_cancel = false;
    bool m_started = false;
    bool m_finished = false;
    TUdrzbaProtocol m_protocol;
    TUdrzbaProtocolWriter m_writer;
    std::size_t m_shownLines = 0;
};

}  // namespace pelorn::admin
