#pragma once

#include "forms-official/data/QTskpData.h"

#include <QString>
#include <QStringList>

namespace pelorn::forms_official {

class TfmKDefTskp;

// Shows the forms manager (or brings it to front) and opens a new form of
// the type Tskp in a form window: for a type number below 0 the form data
// text of the lines Values (each ended by CR LF), or with no lines the
// choice of the definitions valid today ("&Nový ..."). A type number of 0
// or more opens nothing. Nothing is stored until the window's first Apply
// or Save. No open company, a missing right (entity 6010, right 100) or
// lines that are not a form data text are shown in an error box and open
// nothing. Returns the window, or nullptr.
TfmKDefTskp* OpenTskpInManager(const TTskp& tskp, const QStringList* values);

// Hands a new official form to the forms of the open company: the form
// data text is read (ParseTskpDataText), the forms manager is shown and the
// form opens in a form window as a new form. Nothing is stored until the
// window's first Apply or Save; Cancel stores nothing. A text that is not a
// form data text, no open company or a missing right (entity 6010, right
// 100) is shown in an error box and opens nothing. Returns the window (it
// belongs to the main window's MDI area and frees itself when closed), or
// nullptr.
TfmKDefTskp* OpenTskpWithData(const QString& data);

}  // namespace pelorn::forms_official
