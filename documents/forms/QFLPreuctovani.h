#pragma once

#include "company/forms/QFFirmaNastaveni.h"

class QLabel;
class QPushButton;

namespace pelorn::documents {

// The page of the company settings that recounts the turnovers of the
// accounts from the journal ("Přepočet obratů účtů ..."), with the right to
// change the company settings and no other station using the company.
class TfmLPreuctovani : public company::TfmFirmaAbsPage {
    Q_OBJECT
public:
    explicit TfmLPreuctovani(QWidget* parent = nullptr);

    QString PageCaption() const override;
    void LoadPage() override;
    bool SavePage(QString& reason) override;
    bool SavesItself() const override { return true; }
    void SetEditable(bool editable) override;

    // The page's command: true when the turnovers were recounted; a
    // refusal is shown in a box.
    bool btPrepocetClick();

    QPushButton* btPrepocet;
    QLabel* laStav;
};

}  // namespace pelorn::documents
