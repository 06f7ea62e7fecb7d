#include "assets/forms/QJFormCommands.h"

#include "assets/data/QJAgendas.h"
#include "assets/forms/QFJKlasifikace.h"
#include "assets/forms/QFJOdpSazby.h"
#include "assets/forms/QFJParametry.h"
#include "shell/framework/QMainCommandRegistry.h"

namespace pelorn::assets {

void RegisterAssetFormCommands()
{
    shell::RegisterAgendaCommand(AssetAgenda("TfmJKlasifikace"), [] { ShowJKlasifikaceForm(); });
    shell::RegisterAgendaCommand(OdpSazbyAgenda(), [] { ShowJOdpSazbyForm(); });
    RegisterJParametryPage();
}

}  // namespace pelorn::assets
