#pragma once

#include "framework/QFAbs.h"

class QLabel;
class QPushButton;
class QRadioButton;

namespace pelorn::admin {

// "Obnovit %s": how to restore a company that exists with another data
// location (overwrite it or found a new one; local or shared data).
class TfmAskObnova : public shell::TfmAbs {
    Q_OBJECT
public:
    explicit TfmAskObnova(QWidget* parent = nullptr);

    // The labels and choices for the company Name whose data are shared or local.
    void Prepare(const QString& name, bool isShared);
    // 0 overwrite local, 1 overwrite shared, 2 new local, 3 new shared.
    int Mode() const;
    void UpdateOkButton();
    // Shows the dialog modally; true for OK.
    bool ShowModal();
    void Accept();

    QLabel* laSubjektExistuje1;
    QLabel* laOpravduObnovit;
    QLabel* laSubjektExistuje2;
    QRadioButton* rbJakoLokalni;
    QRadioButton* rbJakoSdilena;
    QRadioButton* rbObnovitData;
    QRadioButton* rbZalozitNovySubjekt;
    QPushButton* btOK;
    QPushButton* btStorno;

private:
    bool m_accepted = false;
};

// The restore mode of Name: 0 to 3 as TfmAskObnova::Mode, 4 when cancelled.
// Left and Top place the dialog unless they are -1.
int AskRestoreMode(const QString& name, bool isShared, int left = -1, int top = -1);

}  // namespace pelorn::admin
