// Concurrent employments: the wage of a secondary employment names the wage
// of the main one (PPSKlicMzdy), and the main wage keeps the sums of its
// secondary wages' gross wage, bases and premiums (the PPS fields). Every
// save and delete of a wage moves its share within its own unit of work;
// the wage of the payroll period's creation and the copies of the recurring
// items are stored with it.
#include "payroll/data/DataModM.h"

#include "data/DMasterTotals.h"
#include "data/DRules.h"
#include "foundation/FErrors.h"
#include "foundation/FMsgBoxes.h"
#include "payroll/data/QMWageCreation.h"
#include "platform/dataset/TField.h"

namespace pelorn::payroll {

using dataset::TDataSet;
using namespace Qt::Literals::StringLiterals;

namespace {

// A field of the secondary wage and the main wage's field it adds to.
const std::pair<const char16_t*, const char16_t*> kSoubehTotals[] = {{u"HrubaMzda", u"PPSHrubaMzda"},
                                                                     {u"ZaklZP", u"PPSZaklZP"},
                                                                     {u"ZPZa", u"PPSZPZa"},
                                                                     {u"ZaklSP", u"PPSZaklSP"},
                                                                     {u"SPZa", u"PPSSPZa"}};

}  // namespace

bool TdmM::UpdateSoubehTotals(int mode)
{
    TFTable& w = taMzdy;
    dataset::TField* link = w.FindField(u"PPSKlicMzdy"_s);
    if (!link || m_soubehHeld)
        return true;
    const bool removing = mode == kSoubehRemoving;
    const QVariantList old = removing ? QVariantList() : data::DetailOldValues(w);
    const int oldLink = old.isEmpty() ? 0 : old.value(link->Index()).toInt();
    // A wage of no concurrent employment, now or before, moves nothing.
    if (link->AsInteger() == 0 && oldLink == 0)
        return true;
    std::vector<data::TMasterTotal> totals;
    for (const auto& [own, main] : kSoubehTotals)
        totals.push_back({w.FieldByName(QString::fromUtf16(own)), QString::fromUtf16(main)});
    try {
        // The main wage is written through a cursor of its own: the wage being
        // saved or deleted keeps its place.
        TFTable work(w.Database());
        work.SetName(u"taMzdyW"_s);
        work.SetTableName(w.TableName());
        work.SetDisplayLabel(w.DisplayLabel());
        work.OnSysBeforeEdit = w.OnSysBeforeEdit;
        work.OnSysBeforePost = w.OnSysBeforePost;
        work.SetRecordLocks(w.RecordLocks());
        work.Open();
        data::UpdateMasterTotals(work, u"Klic"_s, {link->Index()}, totals, old, removing, true, false);
    } catch (const dataset::EAbort&) {
        throw;
    } catch (const std::exception& e) {
        // The update has undone its own writes; the wage alone is stored on Yes.
        return data::AskSaveWithoutMasterUpdate(w, u"Mzdy"_s, w.DisplayLabel(), ErrorText(e));
    }
    return true;
}

void TdmM::InstallSoubehRules()
{
    data::Rules(taMzdy)
        .InUnit(data::TUnitStep::AfterPost, [this](TDataSet&) { UpdateSoubehTotals(kSoubehAdding); })
        .InUnit(data::TUnitStep::BeforeDelete, [this](TDataSet&) { UpdateSoubehTotals(kSoubehRemoving); });
}

void TdmM::InstallWageCreation()
{
    SetWageCopies(
        {[this](const QString& prac, int rok, int mesic, int klicMzdy) {
             CopyOpSrToMzda(*this, prac, rok, mesic, klicMzdy);
         },
         [this](const QString& prac, int rok, int klicMzdy) { CopyOpNezdCToMzda(*this, prac, rok, klicMzdy); },
         [this] { RecalcNezdCTotals(true); },
         // A new wage whose employee changes is refilled with every
         // recurring item of the new employee.
         [this](const QString& prac, int rok, int mesic, int klicMzdy) {
             CopyOpakovaneToMzda(*this, prac, rok, mesic, klicMzdy);
         }});
}

}  // namespace pelorn::payroll
