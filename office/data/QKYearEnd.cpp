/*
 * Bundles the office closings, the refresh of their tables and a caption into the module handed to
 * the year-end closing.
 */
#include "office/data/QKYearEnd.h"

#include "ledger/data/DataModL.h"
#include "office/data/DataModK.h"

namespace pelorn::office {

documents::TYearEndModule OfficeYearEndModule(TdmK& office)
{
    documents::TYearEndModule module;
    module.Run = [&office](const QDate& d, QString& errorText) {
        if (!office.CloseVehicleLogYear(d, errorText))
            return false;
        // Outside a household the vehicle log alone decides the result.
        return !office.Ledger().IsHousehold() || office.CloseConsumptionYear(d, errorText);
    };
    module.Refresh = [&office] {
        // A table being edited or closed is left alone.
        for (TFTable* t : {&office.taAuta, &office.taJizdy, &office.taTypySP, &office.taSpotreby})
            if (t->Active() && t->State() == dataset::TDataSetState::dsBrowse)
                t->Refresh();
    };
    module.Caption = QStringLiteral("Kancelář");
    return module;
}

}  // namespace pelorn::office
