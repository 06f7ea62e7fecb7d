#pragma once

#include "ledger/forms/QFLRegister.h"

#include <QPointer>

namespace pelorn::ledger {

// The texts register ("Texty", LTEXTY): the texts offered when a text is typed. As
// a register its current Text is the chosen text.
class TfmLTexty : public TfmLRegister {
    Q_OBJECT
public:
    explicit TfmLTexty(QWidget* parent = nullptr);
    ~TfmLTexty() override;

protected:
    void FormCreate() override;
};

// The one window of the class; empty while it is closed.
extern QPointer<TfmLTexty> fmLTexty;
// Brings the window to front (true) or creates it (false).
bool ShowLTextyForm();

}  // namespace pelorn::ledger
