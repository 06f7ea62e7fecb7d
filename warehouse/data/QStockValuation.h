#pragma once

#include <QDate>
#include <QString>

namespace pelorn::warehouse {

// The stock of one price-list item as the movements move it: the quantity
// in base units, the running weighted stock price, the latest purchase and
// sale (date and price per base unit) and the latest supplier.
struct TStockState {
    double Mnozstvi = 0.0;
    double SkladovaCena = 0.0;
    QDate DatPosNakupu, DatPosProdeje;
    double PosNakcena = 0.0, PosProdCena = 0.0;
    QString Dodavatel, NazevDodavatele;
    bool SupplierChanged = false;  // the last step took the movement's partner as the supplier
};

// What of one movement the valuation reads.
struct TStockMovement {
    QDate Datum;
    bool Prijem = false;          // a receipt (SmerToku > 0); everything else leaves the stock
    bool Prevod = false;          // half of a transfer between warehouses: no purchase, no sale
    double JednotkovaCena = 0.0;  // price of one line unit
    double ZaklJednVJedn = 1.0;   // base units in one line unit
    double AditMnozstvi = 0.0;    // signed change of the stock in base units
    QString Firma, FirmaNazev;
};

// What the step gives the movement: its stock price per base unit and the
// stock after it, rounded to 6 decimals as the movements keep it.
struct TStockStepResult {
    double SkladovaCena = 0.0;
    double AktStavSkl = 0.0;
};

// The price of one base unit of a line: 0 for a line unit of no base units.
double PricePerBaseUnit(double jednotkovaCena, double zaklJednVJedn);

// The one valuation step of the warehouse: the movement writer, the stock
// price recalculation, the warehouse maintenance and the stock to a date
// all move an item's state through it, so they value alike.
//  - A receipt with a price enters at its price per base unit; a receipt of
//    price 0 and every issue move at the item's current stock price.
//  - With Oceneni (stock valuation) on, a receipt makes the stock price the
//    weighted average of the stock before it and the receipt (its own price
//    when the stock after it is exactly 0); the average is not rounded. With
//    it off, the stock price never changes.
//  - The quantity is summed exactly.
//  - A receipt or an issue that is not a transfer and carries a price, and
//    is not dated before the latest one of its kind, gives the last purchase
//    or sale price; such a receipt naming a partner gives the supplier.
//    Every receipt and issue moves the date of the latest of its kind.
TStockStepResult StockStep(TStockState& state, const TStockMovement& movement, bool oceneni);

}  // namespace pelorn::warehouse
