/*
 * Packs the warehouse closing, its table refresh and its caption into the callbacks that a
 * year-end closing runs, adding no checks of its own.
 */
#include "warehouse/commands/QSYearEnd.h"

#include "warehouse/data/DataModSSklad.h"

namespace pelorn::warehouse {

documents::TYearEndModule WarehouseYearEndModule(TdmSSklad& sklad, db::Database& work, const QString& rada,
                                                 const QString& typPohybu)
{
    documents::TYearEndModule module;
    // The two strings are captured by copy, because the callback runs after this function has
    // returned.
    module.Run = [&sklad, &work, rada, typPohybu](const QDate& d, QString& errorText) {
        return sklad.CloseWarehouseYear(work, d, rada, typPohybu, errorText);
    };
    module.Refresh = [&sklad] { sklad.RefreshYearEndTables(); };
    module.Caption = QStringLiteral("Sklad");
    return module;
}

}  // namespace pelorn::warehouse
