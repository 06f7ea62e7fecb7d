#include "QRepFunctions.h"
#include "QqrArguments.h"

#include "data/DataModUtils.h"
#include "invoicing/data/DataModS.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "reports/engine/QqrExpr.h"
#include "warehouse/data/DataModSSklad.h"

#include <stdexcept>

// The functions of the invoicing and warehouse reports: payment methods,
// document and line totals, the kind of a document, the names of
// price-list items, warehouses and movement types read by key (no
// window's row moves), the warehouse parameters and the kind of an order.
// Text arguments must be texts and amounts numbers; the two functions of
// the parameters take no argument at all. What is read from the tables is
// kept for the run by the call's arguments.
namespace pelorn::reports::functions {

namespace qqrs {

using namespace Qt::Literals::StringLiterals;
using fnargs::TArgs;
using qr::TQrEvalContext;
using qr::TQrKind;
using qr::TQrValue;

const QString kCategorySklad = u"Funkce skladu"_s;

warehouse::TdmSSklad& Sklad()
{
    if (!invoicing::dmS)
        throw std::runtime_error("warehouse data module missing");
    return *invoicing::dmS;
}

// The author's fee text of the warehouse parameters' row; raises while no
// company is open.
QString TextAOPoplatku()
{
    warehouse::TdmSSklad& sklad = Sklad();
    db::Database* database = sklad.dbS();
    if (!database || !database->isOpen())
        throw std::runtime_error("warehouse data closed");
    db::SqlBuilder q;
    q.raw(u"select "_s).ident(u"TextAOPoplatku"_s).raw(u" from "_s);
    q.ident(database->requireTable(sklad.taSklPar.TableName()));
    db::Statement st = database->prepare(q);
    return st.next() ? st.text(0) : QString();
}

using fnargs::TReads;

// An entry taking as many arguments as its signature has letters.
void RegisterS(const QString& name, const QString& signature, const QString& description, TQrKind kind,
               std::function<TQrValue(const TArgs&)> function, TReads reads = TReads::Nothing)
{
    fnargs::RegisterUnitFunction(name, signature, description, kind, kCategorySklad, std::move(function), reads);
}

QString S(const TArgs& a, size_t i) { return fnargs::Text(a, i); }
double N(const TArgs& a, size_t i) { return fnargs::Number(a, i); }

void Register()
{
    RegisterS(u"ZpUhrady"_s, u"7S"_s, u"ZpUhrady(<S>)|Způsob úhrady"_s, TQrKind::Text,
              [](const TArgs& a) { return TQrValue::String(warehouse::TdmSSklad::ZpusobUhradyText(S(a, 0))); });
    RegisterS(u"CalcCenikRDoklad"_s, u"7SS"_s,
              u"CalcCenikRDoklad(<AsDoklRada>, <AsDoklCislo>)|Výpočet složeniny dokladu"_s, TQrKind::Text,
              [](const TArgs& a) { return TQrValue::String(data::ConcatTrimmed(S(a, 0), S(a, 1))); });
    RegisterS(u"CalcCenikRCelkem"_s, u"7NN"_s, u"CalcCenikRCelkem(<AdJednCena>, <AdMnozstvi>)|Výpočet částky celkem"_s,
              TQrKind::Floating,
              [](const TArgs& a) { return TQrValue::Floating(data::PriceQuantityProduct(N(a, 0), N(a, 1))); });
    RegisterS(u"CalcAgendaName"_s, u"7S"_s, u"CalcAgendaName(<ZkratkaAgendy>)|Název agendy"_s, TQrKind::Text,
              [](const TArgs& a) { return TQrValue::String(data::DokladKindText(S(a, 0))); });
    RegisterS(u"CalcObjPCelkem"_s, u"7NN"_s,
              u"CalcObjPCelkem(<Množství>,<Jednotková cena>)|Celková částka objednávky položky"_s, TQrKind::Floating,
              [](const TArgs& a) {
                  const double mnozstvi = N(a, 0), jednotkovaCena = N(a, 1);
                  return TQrValue::Floating(data::InvoiceLineTotal(jednotkovaCena, mnozstvi));
              });
    RegisterS(
        u"GetSklParCenybezDPH"_s, u"7"_s, u"GetSklParCenybezDPH|Vrací vedení skladu v cenách bez DPH"_s,
        TQrKind::Logical, [](const TArgs&) { return TQrValue::Logical(Sklad().GetSklParCenyBezDPH()); }, TReads::Data);
    RegisterS(
        u"TextAOPoplatku"_s, u"7"_s, u"TextAOPoplatku|Vrací popis autorského poplatku"_s, TQrKind::Text,
        [](const TArgs&) { return TQrValue::String(TextAOPoplatku()); }, TReads::Data);
    RegisterS(
        u"GetCenikNazev"_s, u"7SS"_s, u"GetCenikNazev(<ASklad>,<APolozkaSkladu>)|Vrací název z ceníkové karty"_s,
        TQrKind::Text, [](const TArgs& a) { return TQrValue::String(Sklad().GetCenikNazev(S(a, 0), S(a, 1))); },
        TReads::Data);
    RegisterS(u"CalcCenikStavSkladu"_s, u"7NN"_s,
              u"CalcCenikStavSkladu(<AMnozstvi na sklade>,<APocatecni stav>)|Vypočte celkový stav zásob na skladě"_s,
              TQrKind::Floating, [](const TArgs& a) { return TQrValue::Floating(N(a, 0) + N(a, 1)); });
    RegisterS(
        u"GetSkladyNazev"_s, u"7S"_s, u"GetSkladyNazev(<ASklad>)|Vrací název skladu"_s, TQrKind::Text,
        [](const TArgs& a) { return TQrValue::String(Sklad().GetSkladyNazev(S(a, 0))); }, TReads::Data);
    RegisterS(
        u"GetTypyPohNazev"_s, u"7S"_s, u"GetTypyPohNazev(<ASklad>)|Vrací název typu pohybu"_s, TQrKind::Text,
        [](const TArgs& a) { return TQrValue::String(Sklad().GetTypyPohNazev(S(a, 0))); }, TReads::Data);
    // A received order is the capital letter O alone.
    RegisterS(u"OBJIsPrijata"_s, u"7S"_s, u"OBJIsPrijata(<TypObjednavky>)|Je objednávka přijatá"_s, TQrKind::Logical,
              [](const TArgs& a) { return TQrValue::Logical(S(a, 0) == u"O"_s); });
}

}  // namespace qqrs

void RegisterQqrSFunctions() { qqrs::Register(); }

}  // namespace pelorn::reports::functions
