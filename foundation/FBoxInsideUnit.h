#pragma once

#include <QString>

namespace pelorn {

// A box shown while a save's unit of work is open holds the company's data
// locked for writing as long as the user takes to answer: rules ask before
// the unit begins (the before-save phase) or refuse with a decision code.
// Such a box is still shown, and its text is handed to the reporter (by
// default the diagnostic output; the tests make it a failure). Returns the
// reporter installed before; nullptr puts the default back.
using TBoxInsideUnitReporter = void (*)(const QString& text);
TBoxInsideUnitReporter SetBoxInsideUnitReporter(TBoxInsideUnitReporter reporter);

}  // namespace pelorn
