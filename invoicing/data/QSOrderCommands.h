#pragma once

#include "platform/db/SqlBuilder.h"

#include <QString>

namespace pelorn::invoicing {

class TdmS;

// The statements of the orders window's commands, every outside value bound.

// The lines of the order that the stock cannot cover: Sklad, PolozkaSkladu,
// Text, "Chybí" (the stock less the blocked quantity less the minimum less
// the undelivered quantity in base units, negative) and Jednotka.
db::SqlBuilder MissingStockQuery(TdmS& dm, const QString& rada, const QString& cislo);

// The issued-invoice lines made from the order (DokladObj): DoklSRada,
// DoklSCislo, PolozkaSkladu, Text, Mnozstvi, Zmeneno.
db::SqlBuilder InvoicesOfOrderQuery(TdmS& dm, const QString& dokladS);

}  // namespace pelorn::invoicing

namespace pelorn::invoicing {

// The record templates of orders. A line: "@#13" and one "Field=value" a
// line per field of the lines (calculated ones too), lines ended by CR. An
// order: "Recs=n", one line per header field, the texts above and below
// ("meTextNadLines=k", "meTextNad0=…", the same for meTextPod) and "@i"
// before every field line of its i-th stored line.
QString ObjTemplateText(TdmS& dm, bool line, const QString& textNad, const QString& textPod);
// A line template appended to the current order: fresh keys, state "N",
// nothing delivered; stored with the order's totals.
void ApplyObjItemTemplate(TdmS& dm, const QString& text);
// A new order of the series from an order template, dated today, with the
// template's texts and lines, stored in one unit of work (nothing stays on
// a failure, which is raised). Never taken from the template: the number,
// the dates, the keys of the texts, the cancellation, the work-in-progress
// mark and the state.
void ApplyObjTemplate(TdmS& dm, const QString& text, const QString& rada);

}  // namespace pelorn::invoicing
