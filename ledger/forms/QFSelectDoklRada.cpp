/*
 * Turns parallel lists of series codes and names into aligned text lines, lets the user pick one
 * and maps the picked row back to its code.
 */
#include "ledger/forms/QFSelectDoklRada.h"

#include "ledger/data/DataModL.h"
#include "framework/QFMsgList.h"

#include <algorithm>

namespace pelorn::ledger {

bool ShowSelectDoklRadaList(const QString& title, const QStringList& rady, const QStringList& nazvy, QString& rada)
{
    rada.clear();
    qsizetype width = 0;
    for (const QString& code : rady)
        width = std::max(width, code.size());
    QStringList lines;
    lines.reserve(rady.size());
    // A name list shorter than the codes gives empty names, and codes "A" and "ABC" both take
    // three characters before the dots.
    for (qsizetype i = 0; i < rady.size(); ++i)
        lines << rady.at(i).leftJustified(width) + QStringLiteral(" ... ") + nazvy.value(i);
    int index = -1;
    if (shell::ShowMsgListOkCancel(title, lines, index) != shell::TfmMsgList::kResultOk)
        return false;
    if (index < 0 || index >= rady.size())
        return false;
    rada = rady.at(index);
    return true;
}

void InstallSelectDoklRada() { TdmL::SetSelectDoklRadaHandler(&ShowSelectDoklRadaList); }

}  // namespace pelorn::ledger
