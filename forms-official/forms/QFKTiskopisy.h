#pragma once

#include <QString>

namespace pelorn::forms_official {

class TfmKDefTskp;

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
