#pragma once

#include "ledger/forms/QFLRegister.h"

#include <QPointer>
#include <QStringList>

#include <functional>

namespace pelorn::ledger {

// The rows of the financial statements ("Algoritmy výkazů", LALGORIT) of a
// company keeping double-entry books, by statement and row: texts and
// formulas are edited here, the current value is the computation's, the
// previous period's value may be typed. A formula that does not parse is
// refused on save with the parser's message. The command "Načíst výkaz
// dodávaný s programem" adds a shipped statement the company lacks.
class TfmLAlgoritmy : public TfmLRegister {
    Q_OBJECT
public:
    explicit TfmLAlgoritmy(QWidget* parent = nullptr);
    ~TfmLAlgoritmy() override;

    // Offers the shipped statements the company lacks and loads the one
    // chosen; false when nothing was loaded.
    bool LoadShippedVykaz();
    // The choice among the statement ids (empty: cancelled); tests answer it.
    static inline std::function<QString(const QStringList& ids)> ChooseVykazHook;

protected:
    void FormCreate() override;
};

// The one window of the class; empty while it is closed.
extern QPointer<TfmLAlgoritmy> fmLAlgoritmy;
// Brings the window to front (true) or creates it (false) under the wait cursor.
bool ShowLAlgoritmyForm();

}  // namespace pelorn::ledger
