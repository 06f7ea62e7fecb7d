#pragma once

#include <QString>

namespace pelorn::forms_official {

class TfmKAbsTskp;

// Hands a new official form to the forms of the open company: the form
// data text is read (ParseTskpDataText), stored as a new form of the
// company's forms table in one unit of work (DoOpenNovyTskp) and shown in an
// official-form window for viewing, saving and printing. A text that is not
// a form data text, a missing right (entity 6010, right 100) or a failed
// store is shown in an error box and opens nothing; nothing is stored then.
// Returns the window (it belongs to the main window's MDI area and frees
// itself when closed), or nullptr.
TfmKAbsTskp* OpenTskpWithData(const QString& data);

}  // namespace pelorn::forms_official
