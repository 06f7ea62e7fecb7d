#pragma once

#include "ledger/forms/QFLRegister.h"

#include <QPointer>

class QPushButton;

namespace pelorn::ledger {

// The VAT types ("Typy DPH", LSDPH): the kind of supply, the VAT accounts and the
// lines of the VAT return each amount of the type goes to.
class TfmLSDph : public TfmLRegister {
    Q_OBJECT
public:
    explicit TfmLSDph(QWidget* parent = nullptr);
    ~TfmLSDph() override;

    // "&Skupiny záznamní povinnosti": the register of the VAT record groups
    // of the returns from May 2004 (ShowLSkupZazPvForm).
    QPushButton* btSkupinyZazPv;

protected:
    void FormCreate() override;
};

// The one window of the class; empty while it is closed.
extern QPointer<TfmLSDph> fmLSDph;
// Brings the window to front (true) or creates it (false) under the wait cursor.
bool ShowLSDphForm();

}  // namespace pelorn::ledger
