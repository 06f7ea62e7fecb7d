#include "forms-official/forms/QFKTiskopisy.h"

#include "data/DataModLsys.h"
#include "forms-official/data/QTskpData.h"
#include "forms-official/data/QTskpDb.h"
#include "admin/update/QGUpdCatalog.h"
#include "forms-official/data/QTskpManager.h"
#include "forms-official/forms/QFKDefTskp.h"
#include "forms-official/forms/QFKTskpManager.h"
#include "foundation/FMsgBoxes.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/db/Database.h"

namespace pelorn::forms_official {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kCaption = u"Tiskopisy"_s;

}  // namespace

TfmKDefTskp* OpenTskpWithData(const QString& data)
{
    TTskpDataText text;
    QString errorText;
    if (!ParseTskpDataText(data, text, errorText)) {
        MsgBoxError(kCaption, u"Tiskopis nelze vytvořit.\n%1"_s.arg(errorText));
        return nullptr;
    }
    db::Database* shared = data::dmLsys ? data::dmLsys->dbS() : nullptr;
    if (!shared || !shared->isOpen()) {
        MsgBoxError(kCaption, u"Tiskopis nelze vytvořit, není otevřena žádná firma."_s);
        return nullptr;
    }
    if (const dataset::TRefusal refusal = TskpRightRefusal(kRightTskpNew)) {
        MsgBoxError(kCaption, refusal.Message());
        return nullptr;
    }
    // The manager lists the company's forms; the new one gets its row with
    // the first Apply or Save of its window.
    ShowKTiskopisyForm();
    TFormFillerRequest request;
    request.DataText = data;
    return OpenTskpDefWindow(*shared, admin::TUpdateFolders::FromPrgParam().LocalFormsDir, request);
}

}  // namespace pelorn::forms_official
