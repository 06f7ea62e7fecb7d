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

// The manager, then the new form of DataText in a form window; an empty
// text offers the definitions valid today.
TfmKDefTskp* OpenNewTskpInManager(const TTskp& tskp, const QString& dataText)
{
    db::Database* shared = data::dmLsys ? data::dmLsys->dbS() : nullptr;
    if (!shared || !shared->isOpen()) {
        MsgBoxError(kCaption, u"Tiskopis nelze vytvořit, není otevřena žádná firma."_s);
        return nullptr;
    }
    if (const dataset::TRefusal refusal = TskpRightRefusal(kRightTskpNew)) {
        MsgBoxError(kCaption, refusal.Message());
        return nullptr;
    }
    if (!dataText.isEmpty()) {
        TTskpDataText parsed;
        QString errorText;
        if (!ParseTskpDataText(dataText, parsed, errorText)) {
            MsgBoxError(kCaption, u"Tiskopis nelze vytvořit.\n%1"_s.arg(errorText));
            return nullptr;
        }
    }
    // The manager lists the company's forms; the new one gets its row with
    // the first Apply or Save of its window.
    ShowKTiskopisyForm();
    if (tskp.TypeNumber >= 0)
        return nullptr;
    const QString formsDir = admin::TUpdateFolders::FromPrgParam().LocalFormsDir;
    if (dataText.isEmpty())
        return OpenNewTskpForm(*shared, formsDir);
    TFormFillerRequest request;
    request.DataText = dataText;
    return OpenTskpDefWindow(*shared, formsDir, request);
}

}  // namespace

TfmKDefTskp* OpenTskpInManager(const TTskp& tskp, const QStringList* values)
{
    QString data;
    if (values)
        for (const QString& line : *values)
            data += line + u"\r\n"_s;
    return OpenNewTskpInManager(tskp, data);
}

TfmKDefTskp* OpenTskpWithData(const QString& data) { return OpenNewTskpInManager(TTskp{}, data); }

}  // namespace pelorn::forms_official
