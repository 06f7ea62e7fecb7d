#include "forms-official/forms/QTskpMainLink.h"

#include "admin/update/QGUpdCatalog.h"
#include "data/QDataGlobals.h"
#include "forms-official/data/QTskpDef.h"

#include <QDebug>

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

void InstallTskpDefinitions()
{
    if (!data::PrgParam)
        return;
    const TTskpSeedResult result = SeedTskpDefinitions(admin::TUpdateFolders::FromPrgParam().LocalFormsDir);
    for (const QString& error : result.Errors)
        qWarning().noquote() << error;
}

}  // namespace pelorn::forms_official
