#pragma once

#include "office/forms/EKNavigator.h"

#include <QDateTime>
#include <QList>
#include <QPointer>

class QAction;

namespace pelorn {
class TFDBCheckBox;
class TFDBEdit;
}  // namespace pelorn

namespace pelorn::office {

// The vehicle log "Kniha jízd": the trips of the office data module over a
// navigator of the company's vehicles (the root shows every trip), guarded
// by access entity 6030.
//
// The window remembers the last departure and arrival dates typed
// ("LastDatumOdjezdu", "LastDatumPrijezdu", now when not yet kept) and
// offers them as the defaults of Datum and DatumPrij; the arrival default is
// left empty when it would come before the departure. The other defaults
// are the data module's. Enter on an empty departure time skips the arrival
// and goes to "Zpáteční"; the note completes from the company's texts
// register and adds to it on Enter. A record template leaves out the
// readings, the dates and times, the fuel bill and the fuel, and dates the
// new trip today; the trip keeps the template's distance whatever order the
// round-trip flag comes in.
//
// "&Opakování záznamu" makes copies of the current trip on the dates the
// recurrence dialog gives; the progress shows in the status bar, and while
// the copies are made the window takes no key but Esc, which stops the run
// after the copy under way.
class TfmKJizdy : public TfmKNavigatorForm {
    Q_OBJECT
public:
    explicit TfmKJizdy(QWidget* parent = nullptr);
    ~TfmKJizdy() override;

    void InitAccessEntity() override;
    QString GetReportGroup() override { return QStringLiteral("KnihaJizd"); }
    TColor GetDefaultColorForm() const override;
    void ShowNavigatorRegister() override;
    // The link panel stands at the right edge and the bottom of the first
    // group of the detail (" Jízda ").
    bool GetFunctionPanelPos(QPoint& pos) override;

    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;

    const QDateTime& LastDatumOdjezdu() const { return m_lastDatumOdjezdu; }
    const QDateTime& LastDatumPrijezdu() const { return m_lastDatumPrijezdu; }
    // The default a field of the current trip takes on the user's command
    // (the editors' and the grid's default value).
    void JizdyDefaultValue(dataset::TField* field);

    QString GetTemplateDefaultName() override;
    void ApplyTemplateText(const QString& text) override;

    // "&Opakování záznamu".
    void miOpakovaneZaznamyClick();
    // Whether the recurring copies are being made now.
    bool Creating() const { return m_creating; }
    QAction* miOpakovaneZaznamy() const { return m_miOpakovaneZaznamy; }

    // The detail editor of a field of the trips; null when there is none.
    TFDBEdit* Editor(const QString& field) const;
    TFDBCheckBox* cbTamZpet() const { return m_cbTamZpet; }

    void DataChange(dataset::TDataSource* source, dataset::TField* field) override;
    // While the copies are made the status bar keeps the run's text.
    void UpdateStatusBar() override;
    // The window stays open while the copies are made.
    bool FormCloseQuery() override;

protected:
    void FormCreate() override;
    void FormDestroy() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildDetailPanel();

    QDateTime m_lastDatumOdjezdu;
    QDateTime m_lastDatumPrijezdu;
    bool m_creating = false;
    bool m_stop = false;
    QAction* m_miOpakovaneZaznamy = nullptr;
    TFDBCheckBox* m_cbTamZpet = nullptr;
    QWidget* m_gbJizda = nullptr;
    QList<TFDBEdit*> m_edits;
};

// The one window of the class while it is open.
extern QPointer<TfmKJizdy> fmKJizdy;

// Brings the window to the front (true) or opens it under the wait cursor (false).
bool ShowKJizdyForm();

}  // namespace pelorn::office
