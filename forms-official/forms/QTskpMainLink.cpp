/*
 * Holds one process-wide set of callbacks, filled through SetTskpMainLink, and answers the
 * official forms' questions about look, settings file and printer from it, falling back to a
 * default where a callback is unset.
 */
#include "forms-official/forms/QTskpMainLink.h"

#include "admin/update/QGUpdCatalog.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "forms-official/data/QTskpDef.h"

#include <QDebug>
#include <QPrinterInfo>

namespace pelorn::forms_official {

namespace {

TTskpMainLink& Link()
{
    static TTskpMainLink link;
    return link;
}

}  // namespace

void SetTskpMainLink(TTskpMainLink link) { Link() = std::move(link); }

const TTskpMainLink& TskpMainLink() { return Link(); }

TTskpLook TskpMainLook() { return Link().Look ? Link().Look() : TTskpLook{}; }

QString TskpMainIniFile()
{
    if (Link().MainIniFile)
        return Link().MainIniFile();
    return data::CurrentUser ? data::CurrentUser->GetIniFileName() : QString();
}

QString TskpCurrentPrinterName()
{
    if (Link().PrinterName)
        return Link().PrinterName();
    // An unset callback counts as -1, which gives the empty name; value() also gives an empty name
    // for an index past the end of the installed printers.
    const int index = Link().PrinterIndex ? Link().PrinterIndex() : -1;
    return index < 0 ? QString() : QPrinterInfo::availablePrinterNames().value(index);
}

bool TskpPrinterMakesCopies(const QString& printer)
{
    return Link().PrinterMakesCopies && Link().PrinterMakesCopies(printer);
}

void InstallTskpDefinitions()
{
    // The folders come from the program's parameters, so nothing can be laid out before those
    // exist.
    if (!data::PrgParam)
        return;
    const TTskpSeedResult result = SeedTskpDefinitions(admin::TUpdateFolders::FromPrgParam().LocalFormsDir);
    for (const QString& error : result.Errors)
        qWarning().noquote() << error;
}

}  // namespace pelorn::forms_official
