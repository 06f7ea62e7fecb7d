#pragma once

#include "office/forms/EKNavigator.h"

#include <QPointer>
#include <QString>

class QGroupBox;

namespace pelorn {
class TFDBEdit;
}

namespace pelorn::office {

// "Kniha pošty": the mail book of the open company (KPOSTA.DB), guarded by
// access entity 6060. The navigator lists the mail types; a type shows its
// mail only and numbers the new records from its next number with its
// direction, the root shows all the mail and takes no new record. The
// first group is captioned by the record's direction, the partner's group
// by the partner's role. The navigator's command opens the mail types.
class TfmKPosta : public TfmKNavigatorForm {
    Q_OBJECT
public:
    explicit TfmKPosta(QWidget* parent = nullptr);
    ~TfmKPosta() override;

    void InitAccessEntity() override;
    QString GetReportGroup() override { return QStringLiteral("Posta"); }
    // The designed light peach, the button face on a display of 8 bits per
    // pixel or fewer; the main window's colours are not taken by default.
    bool GetDefaultUseRootColors() const override { return false; }
    TColor GetDefaultColorForm() const override;
    // Below the first group, at its right edge.
    bool GetFunctionPanelPos(QPoint& pos) override;
    // The mail types' register.
    void NavigatorAction() override;

    // A new record of the selected type filled from the template, except its
    // dates; dated today, with a deadline only when it is still ahead.
    void ApplyTemplateText(const QString& text) override;
    // The record's subject.
    QString GetTemplateDefaultName() override;

    void DataChange(dataset::TDataSource* source, dataset::TField* field) override;
    void DataStateChanged(dataset::TDataSource* source) override;
    void DataSetChanged(dataset::TDataSet* dataSet) override;

    // The editor of a field of the detail panel; null when there is none.
    TFDBEdit* Editor(const QString& field) const;
    QGroupBox* MailGroup() const { return m_gbPosta; }
    QGroupBox* PartyGroup() const { return m_gbAdresa; }

protected:
    void FormCreate() override;
    void FormActivate() override;

private:
    void BuildDetailPanel();
    // The two group captions follow the record's direction.
    void UpdateGroupCaptions();
    void FillDefault(dataset::TField* field);

    QGroupBox* m_gbPosta = nullptr;
    QGroupBox* m_gbAdresa = nullptr;
};

// The one window of the class while it is open.
extern QPointer<TfmKPosta> fmKPosta;

// Brings the window to the front (true) or opens it under the wait cursor (false).
bool ShowKPostaForm();

}  // namespace pelorn::office
