#pragma once

#include "office/forms/EKNavigator.h"

#include <QPointer>
#include <QString>

namespace pelorn {
class TFDBEdit;
}

namespace pelorn::office {

// "Spotřeby": the meter readings of the open company (KSPOTREB.DB), guarded
// by access entity 6040. The navigator lists the consumption types; a type
// shows its records only and gives a new record its prices and start
// readings, the root shows all of them. Unlike the other navigator windows
// the marks of the records stay as they are over a switch, and a rebuild
// with no type remembered selects no node. The navigator's command opens
// the consumption types.
class TfmKSpotreby : public TfmKNavigatorForm {
    Q_OBJECT
public:
    explicit TfmKSpotreby(QWidget* parent = nullptr);
    ~TfmKSpotreby() override;

    void InitAccessEntity() override;
    QString GetReportGroup() override { return QStringLiteral("Spotreby"); }
    // The designed light green, the button face on a display of 8 bits per
    // pixel or fewer; the main window's colours are not taken by default.
    bool GetDefaultUseRootColors() const override { return false; }
    TColor GetDefaultColorForm() const override;
    // The consumption types' register.
    void NavigatorAction() override;
    // From a detail editor, the focus goes to the type editor and on by one.
    void FocusTypeEditor() override;

    // A new record whose note and cost centre only come from the template.
    void ApplyTemplateText(const QString& text) override;

    void DataStateChanged(dataset::TDataSource* source) override;

    // The editor of a field of the detail panel; null when there is none.
    TFDBEdit* Editor(const QString& field) const;

protected:
    void FormCreate() override;
    void FormActivate() override;

private:
    void BuildDetailPanel();
    void FillDefault(dataset::TField* field);
};

// The one window of the class while it is open.
extern QPointer<TfmKSpotreby> fmKSpotreby;

// Brings the window to the front (true) or opens it (false).
bool ShowKSpotrebyForm();

}  // namespace pelorn::office
