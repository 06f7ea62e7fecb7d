#include "QRepFunctions.h"
#include "QqrArguments.h"

#include "office/data/DataModK.h"
#include "reports/engine/QqrExpr.h"

#include <stdexcept>

// The functions of the mail-book reports: the caption of the other party
// by the direction of the mail, and the names of a mail type and of a
// consignment kind read by key from the office agenda's registers (no
// window's row moves). Each argument must be a text.
namespace pelorn::reports::functions {

namespace qqrk {

using namespace Qt::Literals::StringLiterals;
using fnargs::TArgs;
using qr::TQrEvalContext;
using qr::TQrKind;
using qr::TQrValue;

// The mail book has no group of its own in the function list.
const QString kCategoryPosta = u"Společné funkce programu"_s;

office::TdmK& Office()
{
    if (!office::dmK)
        throw std::runtime_error("office data module missing");
    return *office::dmK;
}

// A function of one text; one that reads a register keeps each distinct
// call's name for the run, as rows of a list call it again and again.
void RegisterText(const QString& name, const QString& description, std::function<QString(const QString&)> text,
                  bool readsRegister)
{
    qr::TQrPlainFunction plain = [text = std::move(text)](const TArgs& a, TQrEvalContext&) {
        return TQrValue::String(text(fnargs::Text(a, 0)));
    };
    if (readsRegister)
        plain = qr::CachedPerRun(name, std::move(plain));
    qr::RegisterReportFunction(name, description, u"7S"_s, std::move(plain), {1}, TQrKind::Text, kCategoryPosta);
}

void Register()
{
    RegisterText(
        u"CalcPostaNazevAdresata"_s, u"CalcPostaNazevAdresata(<S>)|Název adresáta pro poštovní zásilky"_s,
        [](const QString& smer) { return office::TdmK::PostaPartyLabel(smer).trimmed(); }, false);
    RegisterText(
        u"CalcPostaTypNazev"_s, u"CalcPostaTypNazev(<S>)|Název typu pošty"_s,
        [](const QString& typ) { return Office().PostaTypNazev(typ); }, true);
    RegisterText(
        u"CalcZasilkyNazev"_s, u"CalcZasilkyNazev(<S>)|Název zásilky"_s,
        [](const QString& zasilka) { return Office().ZasilkaNazev(zasilka); }, true);
}

}  // namespace qqrk

void RegisterQqrKFunctions() { qqrk::Register(); }

}  // namespace pelorn::reports::functions
