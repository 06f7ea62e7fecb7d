/*
 * Carries a stock state forward one movement at a time: StockStep turns the line price into a
 * base-unit price with PricePerBaseUnit, values the movement, updates the latest purchase or sale
 * and adds the quantity last. The caller passes the same state from movement to movement, so the
 * result depends on the order in which they are fed.
 */
#include "warehouse/data/QStockValuation.h"

#include "foundation/FRounding.h"

namespace pelorn::warehouse {

double PricePerBaseUnit(double jednotkovaCena, double zaklJednVJedn)
{
    return zaklJednVJedn != 0.0 ? jednotkovaCena / zaklJednVJedn : 0.0;
}

TStockStepResult StockStep(TStockState& state, const TStockMovement& m, bool oceneni)
{
    TStockStepResult result;
    state.SupplierChanged = false;
    const bool priced = m.JednotkovaCena != 0.0;
    const double unitPrice = PricePerBaseUnit(m.JednotkovaCena, m.ZaklJednVJedn);
    if (m.Prijem) {
        result.SkladovaCena = priced ? unitPrice : state.SkladovaCena;
        if (oceneni) {
            const double after = state.Mnozstvi + m.AditMnozstvi;
            // With 10 units at 5.0 and a receipt of 10 at 7.0 the price becomes (50 + 70) / 20 =
            // 6.0. Mnozstvi must still be the quantity before the receipt here.
            state.SkladovaCena =
                after != 0.0 ? (state.Mnozstvi * state.SkladovaCena + m.AditMnozstvi * result.SkladovaCena) / after
                             : result.SkladovaCena;
        }
        // An equal date counts as latest, so of two receipts on one day the one processed second
        // wins.
        const bool latest = !state.DatPosNakupu.isValid() || state.DatPosNakupu <= m.Datum;
        if (latest && priced && !m.Prevod) {
            state.PosNakcena = unitPrice;
            if (!m.Firma.isEmpty() || !m.FirmaNazev.isEmpty()) {
                state.Dodavatel = m.Firma;
                state.NazevDodavatele = m.FirmaNazev;
                state.SupplierChanged = true;
            }
        }
        if (latest)
            state.DatPosNakupu = m.Datum;
    } else {
        result.SkladovaCena = state.SkladovaCena;
        const bool latest = !state.DatPosProdeje.isValid() || state.DatPosProdeje <= m.Datum;
        if (latest && priced && !m.Prevod)
            state.PosProdCena = unitPrice;
        if (latest)
            state.DatPosProdeje = m.Datum;
    }
    state.Mnozstvi += m.AditMnozstvi;
    result.AktStavSkl = RoundEx(-6, state.Mnozstvi);
    return result;
}

}  // namespace pelorn::warehouse
