#include "forms-official/forms/QFKTiskopisy.h"

#include "data/DataModLsys.h"
#include "forms-official/data/QTskpData.h"
#include "forms-official/data/QTskpDb.h"
#include "forms-official/forms/QFKAbsTskp.h"
#include "foundation/FMsgBoxes.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/db/Database.h"

#include <exception>

namespace pelorn::forms_official {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kCaption = u"Tiskopisy"_s;

}  // namespace

TfmKAbsTskp* OpenTskpWithData(const QString& data)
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
    TWaitCursorScope wait;
    int klic = 0;
    try {
        const dataset::TRefusal refusal = DoOpenNovyTskp(*shared, text, klic);
        if (refusal) {
            MsgBoxError(kCaption, refusal.Message());
            return nullptr;
        }
    } catch (const dataset::EAbort&) {
        return nullptr;  // the reason was shown
    } catch (const std::exception& e) {
        MsgBoxError(kCaption, u"Systémová chyba DoOpenNovyTskp\nChyba při vytváření tiskopisu.\n%1"_s.arg(
                                  QString::fromUtf8(e.what())));
        return nullptr;
    }
    TfmKAbsTskp* form = nullptr;
    try {
        form = shell::CreateForm<TfmKAbsTskp>();
    } catch (const dataset::EAbort&) {
        return nullptr;
    }
    form->OpenForm(shared, false, true, TskpCaptionOfDefinition(text.DefID()), klic);
    form->ShowAndActivate();
    return form;
}

}  // namespace pelorn::forms_official
