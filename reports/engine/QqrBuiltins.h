#pragma once

#include "reports/engine/QqrExpr.h"

// The engine's own functions beyond IF, SUM, COUNT and the page numbers:
// aggregates, texts, numbers, logic, dates, the run's datasets, run-local
// variables and the two report INI files. Only the function registry
// includes this; it registers them when it is first used.
namespace pelorn::reports::qr {

// The entry of an engine function over a plain callable; its category
// text is the one of its signature's category digit.
TQrFunctionEntry EngineEntry(const QString& name, const QString& description, const QString& signature,
                             TQrPlainFunction function, std::vector<int> argumentCounts, TQrKind resultKind);
// The category the function list shows for a signature's digit: 1 "Datum
// & čas", 2 "Mat & trig", 3 "Statistické", 4 "Databáze", 5 "Logické",
// 6 "Informační", 7 "Jiné".
QString CategoryOfSignature(const QString& signature);

void RegisterEngineBuiltins(TQrFunctionLibrary& library);

}  // namespace pelorn::reports::qr
