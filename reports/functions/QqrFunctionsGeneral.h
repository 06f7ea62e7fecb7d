#pragma once

#include "reports/engine/QqrExpr.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <vector>

// What the general report functions share: reading the arguments the
// engine hands over and the functions over the company's registers, which
// the general unit registers among its own.
namespace pelorn::reports::functions::general {

using qr::TQrEvalContext;
using qr::TQrKind;
using qr::TQrValue;
using TArgs = std::vector<TQrValue>;

inline bool IsText(const TQrValue& v) { return v.Kind == TQrKind::Text; }
inline bool IsInteger(const TQrValue& v) { return v.Kind == TQrKind::Integer; }
inline bool IsFloating(const TQrValue& v) { return v.Kind == TQrKind::Floating; }
inline bool IsLogical(const TQrValue& v) { return v.Kind == TQrKind::Logical; }
bool AllText(const TArgs& args);

// A date as a template passes it: the Czech text "d.m.yyyy", a time may
// follow. EConvertError for a text that is not one.
QDateTime ReadDateText(const QString& text);
// A date result: "d.m.yyyy".
TQrValue DateResult(const QDate& date);

// Registers the unit's functions in their order.
void RegisterAll();

// The functions over the company's registers, each checking its own
// arguments.
TQrValue NazevTridy(const TArgs& a, TQrEvalContext& c);
TQrValue TypUctuRVZ(const TArgs& a, TQrEvalContext& c);
TQrValue NazevTypuUctu(const TArgs& a, TQrEvalContext& c);
TQrValue RozvrhNazevTypuUctu(const TArgs& a, TQrEvalContext& c);
TQrValue UDZnamPredv(const TArgs& a, TQrEvalContext& c);
TQrValue UDZnamOb(const TArgs& a, TQrEvalContext& c);
TQrValue NazevTypuUzavOp(const TArgs& a, TQrEvalContext& c);
TQrValue NazevTypuSloupce(const TArgs& a, TQrEvalContext& c);
TQrValue GetSloupceNazev(const TArgs& a, TQrEvalContext& c);
TQrValue RozvrhNazev(const TArgs& a, TQrEvalContext& c);
TQrValue GetStredNazev(const TArgs& a, TQrEvalContext& c);
TQrValue GetZakazkyNazev(const TArgs& a, TQrEvalContext& c);
TQrValue GetVykonyNazev(const TArgs& a, TQrEvalContext& c);
TQrValue OznDPH(const TArgs& a, TQrEvalContext& c);
TQrValue OznDPHSaz(const TArgs& a, TQrEvalContext& c);
TQrValue OznDPH0(const TArgs& a, TQrEvalContext& c);
TQrValue DatSplatByDokl(const TArgs& a, TQrEvalContext& c);
TQrValue VarSymByDokl(const TArgs& a, TQrEvalContext& c);
TQrValue IsJednoduche(const TArgs& a, TQrEvalContext& c);
TQrValue IsDomaci(const TArgs& a, TQrEvalContext& c);
TQrValue IsPodvojne(const TArgs& a, TQrEvalContext& c);
TQrValue CapSloupec(const TArgs& a, TQrEvalContext& c);
TQrValue CapStredisko(const TArgs& a, TQrEvalContext& c);
TQrValue CapVykon(const TArgs& a, TQrEvalContext& c);
TQrValue CapZakazka(const TArgs& a, TQrEvalContext& c);
TQrValue CaptionFirmy(const TArgs& a, TQrEvalContext& c);
TQrValue CalcFullBaUcet(const TArgs& a, TQrEvalContext& c);
TQrValue NormBaUcet(const TArgs& a, TQrEvalContext& c);
TQrValue MistoBanky(const TArgs& a, TQrEvalContext& c);
TQrValue NazevFirmy(const TArgs& a, TQrEvalContext& c);
TQrValue GetAdresyNazevInformativni(const TArgs& a, TQrEvalContext& c);
TQrValue GetAdresyUlice(const TArgs& a, TQrEvalContext& c);
TQrValue GetAdresyPSC(const TArgs& a, TQrEvalContext& c);
TQrValue GetAdresyMisto(const TArgs& a, TQrEvalContext& c);
TQrValue GetAdresyTelefon(const TArgs& a, TQrEvalContext& c);
TQrValue GetAdresyMobil(const TArgs& a, TQrEvalContext& c);
TQrValue GetAdresyEmail(const TArgs& a, TQrEvalContext& c);
TQrValue GetAdresyFax(const TArgs& a, TQrEvalContext& c);
TQrValue GetAdresySplatnost(const TArgs& a, TQrEvalContext& c);
TQrValue GetAdresyBaUcet(const TArgs& a, TQrEvalContext& c);
TQrValue GetAdresyKodBanky(const TArgs& a, TQrEvalContext& c);

}  // namespace pelorn::reports::functions::general
