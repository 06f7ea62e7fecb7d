#pragma once

#include "ledger/forms/QFLRegister.h"

#include <QPointer>

namespace pelorn::ledger {

// The document series register ("Dokladové řady", LDOKLADY): the series of every agenda with their next
// number. It is the register of the document-number fields: a lookup from a field
// Doklad<X> whose record has Dokl<X>Rada locates the series and returns its
// next document number CaDoklad.
class TfmLDoklRady : public TfmLRegister {
    Q_OBJECT
public:
    explicit TfmLDoklRady(QWidget* parent = nullptr);
    ~TfmLDoklRady() override;

protected:
    void FormCreate() override;
};

// The one window of the class; empty while it is closed.
extern QPointer<TfmLDoklRady> fmLDoklRady;
// Brings the window to front (true) or creates it (false) under the wait cursor.
bool ShowLDoklRadyForm();

}  // namespace pelorn::ledger
