#pragma once

#include <QString>
#include <QStringList>

// The choice of a document series from a list, for the operations that
// create documents in a series the user picks.
namespace pelorn::ledger {

// Shows the series (codes Rady with their names Nazvy) in the message list
// titled Title with the buttons "&OK" and "&Storno", one line per series:
// the code padded to the longest code, " ... " and the name; the first line
// is selected. True with the chosen code in Rada after OK; false with Rada
// empty when the user cancels.
bool ShowSelectDoklRadaList(const QString& title, const QStringList& rady, const QStringList& nazvy, QString& rada);

// Makes that list the ledger data module's chooser of a series
// (TdmL::SelectDoklRada); called once at start-up.
void InstallSelectDoklRada();

}  // namespace pelorn::ledger
