// The payroll processing parameters stored from the company settings.
#include "payroll/data/DataModM.h"

#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"

namespace pelorn::payroll {

using dataset::TDataSetState;
using dataset::TRefusal;
using namespace Qt::Literals::StringLiterals;

const QString kRefusalParZpr = u"PayrollParZprNotStored"_s;

// Writes the named values into the single settings row in one edit and post. An empty refusal
// means they were stored; a missing field name ends in one of the handlers below.
TRefusal TdmM::StoreParZprValues(const std::vector<std::pair<QString, QVariant>>& values)
{
    if (!IsFirmaOpen())
        return TRefusal(kRefusalParZpr, u"Není otevřena žádná firma."_s);
    // The failure may come before Edit, for instance in Refresh, so the state is tested before the
    // cancel.
    const auto cancel = [this] {
        if (dataset::IsEditOrInsert(taMParZpr.State()))
            taMParZpr.Cancel();
    };
    try {
        taMParZpr.CheckBrowseMode();
        taMParZpr.Refresh();
        taMParZpr.First();
        if (taMParZpr.IsEmpty())
            KeepSingleParZprRow();
        taMParZpr.Edit();
        for (const auto& [name, value] : values)
            taMParZpr.FieldByName(name)->SetValue(value);
        taMParZpr.Post();
    } catch (const dataset::ERefused& e) {
        cancel();
        return e.Refusal();
    } catch (const dataset::EAbort&) {
        // The row's check showed why.
        cancel();
        return TRefusal(kRefusalParZpr, u"Parametry zpracování mezd nebyly uloženy."_s);
    } catch (...) {
        // Other exceptions go on to the caller, but only after the row has left its edit with the
        // half-set values.
        cancel();
        throw;
    }
    return {};
}

}  // namespace pelorn::payroll
