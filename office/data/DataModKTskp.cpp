// The company's table of official forms: the caption of a form, the locate
// and delete by key, and the memo texts that go with a deleted form.
#include "office/data/DataModK.h"

#include "data/DAbs.h"
#include "data/DRules.h"
#include "data/DataModLsys.h"
#include "foundation/FMsgBoxes.h"
#include "forms-official/data/QTskpCodes.h"
#include "platform/dataset/SaveUnit.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"

namespace pelorn::office {

using dataset::TDataSet;
using dataset::TField;
using dataset::TFieldType;
using namespace Qt::Literals::StringLiterals;

bool TdmK::LocateTskp(int klic)
{
    if (!taTskp.Active())
        return false;
    return taTskp.Locate(u"Klic"_s, klic);
}

bool TdmK::DeleteTskp(int klic)
{
    if (!LocateTskp(klic))
        return false;
    taTskp.Delete();
    return true;
}

void TdmK::DeleteTskpMemoTexts(TDataSet& ds)
{
    TFTable& memo = data::dmLsys->taMemo;
    db::Database* memoDb = memo.Database();
    if (!memoDb || !memoDb->isOpen())
        return;
    data::TdmAbs::JoinSaveUnit(ds, *memoDb);
    const QString table = memoDb->requireTable(memo.TableName());
    QStringList missing;
    for (const QString& name : {u"PoznKlic"_s, u"PoznamkaKlic"_s}) {
        TField* key = ds.FieldByName(name);
        if (key->IsNull() || key->AsInteger() == 0)
            continue;
        // An engine error leaves the unit to roll back: the form keeps its texts.
        if (memoDb->exec(db::SqlBuilder::remove(table, db::SqlBuilder::equals({u"Klic"_s}, {key->AsInteger()}))) == 0)
            missing << u"Systémová chyba: mazání textu.\nKlíč %1 nebyl nalezen."_s.arg(data::TdmLsys::FieldDesc(key));
    }
    if (missing.isEmpty())
        return;
    // A text that is gone already keeps no form: the message follows the delete.
    if (dataset::TSaveUnit* unit = ds.SaveUnit())
        unit->AfterCommit([missing] {
            for (const QString& text : missing)
                MsgBoxError(QString(), text);
        });
}

void TdmK::InstallTskpRules()
{
    taTskp.AddCalcField(u"CaTskpCaption"_s, TFieldType::ftString, 255)->SetDisplayLabel(u"CaNazev"_s);
    data::Rules(taTskp)
        .On(data::TRecordEvent::CalcFields,
            [](TDataSet& ds) {
                const auto text = [&ds](const QString& name) { return ds.FieldByName(name)->AsString(); };
                const int code = ds.FieldByName(u"Tskp"_s)->AsInteger();
                ds.FieldByName(u"CaTskpCaption"_s)
                    ->SetValue(code <= forms_official::kTskpDefinitionCode
                                   ? forms_official::TskpDefinitionCaption(text(u"Caption"_s), text(u"Period"_s),
                                                                           text(u"SysPozn"_s), text(u"UsrPozn"_s))
                                   : forms_official::TskpCaption(code, text(u"SysPozn"_s), text(u"UsrPozn"_s)));
            })
        .InUnit(data::TUnitStep::BeforeDelete, [this](TDataSet& ds) { DeleteTskpMemoTexts(ds); });
}

}  // namespace pelorn::office
