#include "payroll/forms/QMFirmAccount.h"

#include "documents/data/QCSettlements.h"
#include "foundation/FDBTable.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FSysUtils.h"
#include "framework/QFRecordList.h"
#include "ledger/data/DataModL.h"
#include "payroll/forms/EMRegister.h"
#include "platform/dataset/TField.h"

namespace pelorn::payroll {

using namespace Qt::Literals::StringLiterals;

bool PickFirmAccount(const QString& caption, TFTable& table, const QString& firma)
{
    if (table.ReadOnly()) {
        MsgBoxInfo(caption, u"Navigátor nelze použít pokud není povolen zápis do údaje"_s);
        return false;
    }
    TdmM& module = PayrollModule();
    const documents::TSettlementQuery q = module.FirmAccountsQuery(firma);
    const shell::TRecordListQuery query{&module.SharedDb(), q.SqlText, q.Params};
    QVariantList row;
    if (!shell::SelectFromRecordList(u"Vyberte účet firmy %1 %2"_s.arg(firma, module.FirmFullName(firma)), query,
                                     {&module.Ledger().taAdresy}, false, row) ||
        row.size() < 3)
        return false;
    return ReportedCall([&] {
        if (table.State() == dataset::TDataSetState::dsBrowse)
            table.Edit();
        // The values come together from the address book: the field checks
        // of a typed value (an account without its bank code yet) stand
        // aside; the save checks the row as ever.
        const QStringList fields{u"BaUcet"_s, u"KodBanky"_s, u"SpecSym"_s};
        for (int i = 0; i < fields.size(); ++i)
            table.FieldByName(fields.at(i))->SetValueQuietly(row.at(i).toString());
    });
}

}  // namespace pelorn::payroll
