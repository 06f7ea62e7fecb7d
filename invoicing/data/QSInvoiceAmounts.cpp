/*
 * Turns invoice values into line amounts, header sums and a payment state, keeping nothing between
 * calls. The line functions supply the VAT of single amounts; RecapitulateInvoice uses the same
 * VAT function on whole sums per rate. It first collects the items, then derives VAT, splits gross
 * sums, rounds the total and fits the rates to it. That order matters, because each stage reads
 * sums the earlier ones left behind. The cash predicates build on one another and depend on
 * CaCelkemTabDPH, which RecapitulateInvoice fills from its own sums.
 */
#include "invoicing/data/QSInvoiceAmounts.h"

#include "data/DataModUtils.h"
#include "foundation/FRounding.h"
#include "foundation/QGGenUtils.h"

#include <cmath>

namespace pelorn::invoicing {

using namespace Qt::Literals::StringLiterals;

// Both branches take the same rounding switches and differ only in the formula. For a gross 121 at
// rate 21 the coefficient is 0.1736, so the VAT before rounding is 21.0056 and not exactly 21.
double LineVat(const TVatRounding& r, double rate, double amount)
{
    return r.PricesWithVat ? VatFromGrossRounded(r.RoundUp, r.ToTenths, false, rate, amount, r.Order)
                           : VatFromBaseRounded(r.RoundUp, r.ToTenths, false, rate, amount, r.Order);
}

double LineVatBase(const TVatRounding& r, double rate, double amount)
{
    // Subtracting the rounded VAT, rather than computing the base on its own, makes base and VAT
    // add up to the gross amount again.
    return r.PricesWithVat ? amount - LineVat(r, rate, amount) : amount;
}

TItemAmounts InvoiceItemAmounts(bool received, const TVatRounding& r, const TItemValues& v)
{
    TItemAmounts a;
    // Serves the own and the foreign price alike. A received line always yields a total and leaves
    // the discounted price empty; an issued line without a price leaves both empty.
    const auto total = [&](const std::optional<double>& price, std::optional<double>& discountedOut) {
        if (received)
            return std::optional<double>(data::InvoiceLineTotal(price.value_or(0.0), v.Mnozstvi));
        if (!price)
            return std::optional<double>();
        const double discounted = data::PriceAfterDiscount(*price, v.ProcSlevy);
        discountedOut = discounted;
        // With a discounted price of 90, quantity 3, RecyklPopl 2 and AOdmenyN 1 this gives 6 +
        // 270 + 3 = 279.
        const long double sum = static_cast<long double>(v.RecyklPopl) * v.Mnozstvi +
                                data::InvoiceLineTotal(discounted, v.Mnozstvi) +
                                static_cast<long double>(v.AOdmenyN) * v.Mnozstvi;
        return std::optional<double>(static_cast<double>(sum));
    };
    a.CaCelkem = total(v.JednCena, a.CaJednCenaSL);
    a.CaCelkemC = total(v.JednCenaC, a.CaJednCenaSlC);
    // The VAT is based on the own-currency total only; an empty total counts as 0.
    a.CaDPH = LineVat(r, v.SazbaDPH, a.CaCelkem.value_or(0.0));
    return a;
}

int AmountHundredths(double amount)
{
    // Taken from the amount rounded to hundredths: a sum that lies a hair
    // below x.50 in binary still has 50 hundredths.
    const double cents = std::fabs(RoundEx(-2, amount)) * 100.0;
    // llround brings a product such as 123449.99999999999 back to 123450, whose remainder is 50; a
    // bare cast would cut it to 49.
    return static_cast<int>(std::llround(cents) % 100);
}

bool IsVydaneFaktCashPayment(const TCashInvoice& c)
{
    return (c.ZpusobUhrady == u"H"_s || c.ZpusobUhrady == u"P"_s || c.ZpusobUhrady == u"D"_s) && !c.Slovak;
}

bool VydaneFaktCashRoundsToUnits(const TCashInvoice& c)
{
    return IsVydaneFaktCashPayment(c) && c.KdyVyhotUD.isValid() && c.KdyVyhotUD >= kCashWholeUnitsFrom;
}

bool VydaneFaktCashNeedsUnitRounding(const TCashInvoice& c)
{
    // CaCelkemTabDPH must be filled in beforehand: 1234.40 needs the spreading, 1234.00 does not.
    return VydaneFaktCashRoundsToUnits(c) && AmountHundredths(c.CaCelkemTabDPH) != 0;
}

bool VydaneFaktCashRoundingWithVat(const TCashInvoice& c) { return IsVydaneFaktCashPayment(c) && c.RozpocetDPHZaok; }

// Tests no date: the caller has to compare KdyVyhotUD with kCashHalfRoundingFrom itself, as
// RecapitulateInvoice does.
bool VydaneFaktCashNeedsHalfRounding(const TCashInvoice& c)
{
    if (!VydaneFaktCashRoundingWithVat(c))
        return false;
    const int hundredths = AmountHundredths(c.CaCelkemTabDPH);
    return hundredths != 0 && hundredths != 50;
}

int VydaneFaktTotalRoundingOrder(const TCashInvoice& c, bool foreign, int firmaZaokCelkem)
{
    if (foreign)
        return firmaZaokCelkem;
    // Tested before the halves, because a date from 2008 on satisfies both date limits and whole
    // crowns must win.
    if (VydaneFaktCashRoundsToUnits(c))
        return 0;
    if (VydaneFaktCashRoundingWithVat(c) && c.KdyVyhotUD.isValid() && c.KdyVyhotUD >= kCashHalfRoundingFrom)
        return RoundHalves;
    return firmaZaokCelkem;
}

namespace {

// A header amount being summed: empty until the run writes it, summed in
// extended precision and stored as a double.
class TSum {
public:
    // The flag decides whether a sum that no step writes is stored as 0 or left empty.
    explicit TSum(bool set) : m_set(set) {}
    void Add(long double x)
    {
        m_value += x;
        m_set = true;
    }
    void Set(long double x)
    {
        m_value = x;
        m_set = true;
    }
    // Steps that read a sum through Value work with the double that would be stored, not with the
    // extended precision behind it.
    double Value() const { return static_cast<double>(m_value); }
    std::optional<double> Stored() const { return m_set ? std::optional<double>(Value()) : std::nullopt; }

private:
    long double m_value = 0;
    bool m_set;
};

}  // namespace

// Items must carry exactly one of the header's rates, 0 or no rate. The result is filled in even
// when ItemsOutsideRates has entries, so the caller must look at that list before storing.
TRecapResult RecapitulateInvoice(const TRecapHeader& h, const std::vector<TRecapItem>& items)
{
    const bool received = h.Received;
    const bool mode9 = h.Vat.Order == 9;
    const bool vatFromItems = h.HasVatDate && h.VatFromItems;
    TVatRounding vat = h.Vat;
    vat.PricesWithVat = h.CenySDPH;
    // Used to split the cash corrections, which include VAT even on a document whose prices do
    // not.
    TVatRounding gross = h.Vat;
    gross.PricesWithVat = true;

    // For example, dphZ of a received invoice with no VAT date and an order other than 9 is
    // written by no step and stays empty.
    TSum zaklZ(h.HasVatDate), dphZ(h.HasVatDate), zaklS(h.HasVatDate), dphS(h.HasVatDate), bezDane(h.HasVatDate);
    TSum zJ(h.HasVatDate), dphZJ(h.HasVatDate), sJ(h.HasVatDate), dphSJ(h.HasVatDate), bezJ(h.HasVatDate);
    TSum celkem(h.HasVatDate || !received), celkemVlastni(h.HasVatDate || !received);
    TSum bezOzn(h.HasVatDate || !received), bezOznC(!received);
    long double zalohy = 0, zalohyVlastni = 0, rozpustit = 0, odepsat = 0;
    long double advZ = 0, advS = 0, adv0 = 0, advDphZ = 0, advDphS = 0;
    long double grossWithVat = 0, foreignSum = 0, foreignVat = 0;
    int writeOffCount = 0;

    TRecapResult r;
    int position = 0;
    for (const TRecapItem& item : items) {
        const bool rateNull = !item.SazbaDPH.has_value();
        const double rate = item.SazbaDPH.value_or(0);
        // Adds one item to the sums of its rate. Advances are held apart in adv, since mode 9 must
        // keep them out of the rounding. The J sums collect the ZpracovatDPH part for now and are
        // turned round near the end.
        const auto rateCase = [&](TSum& zakl, TSum& dph, TSum& zaklJ, TSum& dphJ, long double& adv,
                                  long double& advDph) {
            if (item.Zaloha) {
                adv += item.CaCelkem;
                // The advance's VAT as the advance states it: beside the sums
                // (mode 9), or with the items' VAT it lowers.
                if (mode9)
                    advDph += item.CelkemDPH;
                else if (vatFromItems)
                    dph.Add(item.CelkemDPH);
            } else if (h.SouhrnyDoklad) {
                zakl.Add(item.ZakladDPH);
                dph.Add(item.CelkemDPH);
                if (item.ZpracovatDPH) {
                    zaklJ.Add(item.ZakladDPH);
                    dphJ.Add(item.CelkemDPH);
                }
            } else {
                zakl.Add(item.CaCelkem);
                if (vatFromItems)
                    dph.Add(item.CaDPH);
                if (item.ZpracovatDPH) {
                    zaklJ.Add(item.CaCelkem);
                    dphJ.Add(item.CaDPH);
                }
            }
        };
        // The rates are compared exactly, and z comes first: if both header rates are equal, the
        // items land in the z sums.
        if (h.HasVatDate && rate == h.SazbaDPHz) {
            rateCase(zaklZ, dphZ, zJ, dphZJ, advZ, advDphZ);
        } else if (h.HasVatDate && rate == h.SazbaDPHs) {
            rateCase(zaklS, dphS, sJ, dphSJ, advS, advDphS);
        } else if (h.HasVatDate && rate == 0 && !item.Zaloha && !rateNull) {
            // An advance at zero rate skips this branch and is collected in adv0 below.
            const double amount = h.SouhrnyDoklad ? item.ZakladDPH : item.CaCelkem;
            bezDane.Add(amount);
            if (item.ZpracovatDPH)
                bezJ.Add(amount);
        } else if (h.HasVatDate && !rateNull && rate != 0) {
            r.ItemsOutsideRates.push_back(position);
        }
        if (item.Zaloha && rate == 0 && !rateNull)
            adv0 += item.CaCelkem;
        // Items without a rate stay outside the VAT table but still count in the total through
        // bezOzn.
        if (!item.Zaloha && rateNull) {
            bezOzn.Add(item.CaCelkem);
            if (!received)
                bezOznC.Add(item.CaCelkemC);
        }
        // With base 100 and VAT 21 this adds 121, or 100 under CenyBezDPH.
        if (received && item.Rozpustit)
            rozpustit += item.ZakladDPH + (h.CenyBezDPH ? 0.0 : item.CelkemDPH);
        if (item.Odepsat) {
            if (received)
                odepsat += item.ZakladDPH + (h.CenyBezDPH ? 0.0 : item.CelkemDPH);
            else
                ++writeOffCount;
        }
        // In own currency both advance sums are kept equal; in a foreign one only the foreign sum
        // grows and the own amount is left to the caller's conversion.
        if (item.Zaloha && rateNull) {
            if (h.Foreign) {
                zalohy += item.CaCelkemC;
            } else {
                zalohyVlastni += item.CaCelkem;
                zalohy = zalohyVlastni;
            }
        }
        if (h.CenySDPH && !item.Zaloha)
            grossWithVat += item.CaCelkem;
        if (!item.Zaloha && h.Foreign) {
            foreignSum += item.CaCelkemC;
            if (received)
                foreignVat += item.CelkemDPHC;
        }
        if (!received)
            foreignVat += item.CelkemDPHC;
        ++position;
    }

    // In prices with VAT an advance line's amount is gross like every other
    // line's: it joins the gross sums of its rate and the gross total, and
    // what goes into the recapitulation after its VAT (mode 9) is its base.
    if (h.CenySDPH && !mode9)
        grossWithVat += advZ + advS + adv0;
    if (h.CenySDPH && mode9) {
        advZ -= advDphZ;
        advS -= advDphS;
    }
    // Taken after the advances were reduced to their bases, so the VAT is not counted twice: a
    // gross advance of 121 with VAT 21 enters as 100 + 21.
    const long double advTotal = advZ + advS + advDphZ + advDphS + adv0;
    // Outside mode 9 the advances join the bases before the VAT is derived, so that VAT covers
    // them too.
    if (!mode9) {
        zaklS.Add(advS);
        zaklZ.Add(advZ);
        bezDane.Add(adv0);
    }
    r.PocetPolozek = position;
    r.CelkemRozpustit = static_cast<double>(rozpustit);
    // For an issued invoice this field carries the number of written-off items, not an amount.
    r.CelkemOdepsat = received ? static_cast<double>(odepsat) : writeOffCount;

    // Reads the sums as they stand at the moment of the call, so its result changes as the
    // corrections below proceed. Items without a rate are not in it.
    const auto tableTotal = [&] {
        return zaklZ.Value() + zaklS.Value() + dphZ.Value() + dphS.Value() + bezDane.Value();
    };
    if (h.HasVatDate) {
        // The VAT is computed once from the whole sum of a rate, replacing anything collected so
        // far. With CenySDPH that sum is still gross here.
        if (!vatFromItems && !h.SouhrnyDoklad) {
            dphS.Set(LineVat(vat, h.SazbaDPHs, zaklS.Value()));
            dphZ.Set(LineVat(vat, h.SazbaDPHz, zaklZ.Value()));
        }
        // Added before the split below: on a gross document an adjustment of 0.10 raises the VAT
        // and lowers the base by the same 0.10, leaving the gross unchanged.
        if (received) {
            dphS.Add(h.UpravDPHs);
            dphZ.Add(h.UpravDPHz);
        }
        // Turns gross sums into bases: 121 with VAT 21 leaves 100. It has to wait until the VAT is
        // final. A SouhrnyDoklad is left out because its items already supplied ZakladDPH.
        if (!h.SouhrnyDoklad && h.CenySDPH) {
            zaklZ.Add(-static_cast<long double>(dphZ.Value()));
            zaklS.Add(-static_cast<long double>(dphS.Value()));
            zJ.Add(-static_cast<long double>(dphZJ.Value()));
            sJ.Add(-static_cast<long double>(dphSJ.Value()));
        }
    }
    if (!received) {
        // The adjustments stay out of the VAT table and the gross correction.
        dphS.Add(h.UpravDPHs);
        dphZ.Add(h.UpravDPHz);
    }

    double zalohyResult = static_cast<double>(zalohy);
    double zalohyVlastniResult = static_cast<double>(zalohyVlastni);
    if (received) {
        if (h.Foreign) {
            const long double base = h.TypDPHIsEU && h.CenySDPH ? foreignSum - foreignVat
                                     : h.TypDPHIsEU             ? foreignSum
                                                                : foreignSum + foreignVat;
            // Zaokrouhleni is an amount that is simply added, unlike ZaokCelkem of issued
            // invoices, which is an order for RoundEx.
            celkem.Set(h.Zaokrouhleni + base);
            r.ConvertZalohy = zalohy != 0;
            if (!r.ConvertZalohy)
                zalohyVlastniResult = 0;
        } else {
            long double total;
            // For a self-assessed type the VAT sums stay out of the total.
            if (h.CenySDPH)
                total = h.TypDPHSelfAssessed ? zaklZ.Value() + zaklS.Value() + bezDane.Value() : grossWithVat;
            else if (h.TypDPHSelfAssessed)
                total = zaklZ.Value() + zaklS.Value() + bezDane.Value() + bezOzn.Value();
            else
                total = bezOzn.Value() + static_cast<long double>(tableTotal());
            celkemVlastni.Set(h.Zaokrouhleni + total);
        }
    } else if (!h.Foreign) {
        const long double sum =
            h.CenySDPH ? grossWithVat
                       : bezOzn.Value() + zaklZ.Value() + zaklS.Value() + dphZ.Value() + dphS.Value() + bezDane.Value();
        // The cash corrections below treat this rounded total as fixed and move the rates towards
        // it.
        celkemVlastni.Set(RoundEx(h.ZaokCelkem, static_cast<double>(sum)));
        TCashInvoice cash = h.Cash;
        cash.CaCelkemTabDPH = tableTotal();
        const double total = celkemVlastni.Value();
        // One rate absorbs the whole difference, s whenever it has VAT, otherwise z. If z stands
        // alone at 120.79 and the total was rounded to 121, rest is 121; its VAT is taken anew and
        // the base is what remains.
        if (cash.KdyVyhotUD.isValid() && cash.KdyVyhotUD >= kCashHalfRoundingFrom &&
            VydaneFaktCashNeedsHalfRounding(cash)) {
            if (dphS.Value() == 0 && dphZ.Value() != 0) {
                const double rest = total - bezOzn.Value() - zaklS.Value() - dphS.Value() - bezDane.Value();
                dphZ.Set(LineVat(gross, h.SazbaDPHz, rest));
                zaklZ.Set(rest - dphZ.Value());
            } else if (dphS.Value() != 0) {
                const double rest = total - bezOzn.Value() - zaklZ.Value() - dphZ.Value() - bezDane.Value();
                dphS.Set(LineVat(gross, h.SazbaDPHs, rest));
                zaklS.Set(rest - dphS.Value());
            }
        }
        // The test still uses the table total from before the half correction, so both blocks can
        // be entered; diff is measured afresh and shows what is left to spread.
        if (VydaneFaktCashNeedsUnitRounding(cash)) {
            const double tab = tableTotal();
            const double diff = total - bezOzn.Value() - tab;
            // The second condition keeps the division below from a zero divisor when the table
            // holds only untaxed amounts.
            if (diff != 0 && tab - bezDane.Value() != 0) {
                // Shares the difference by the gross weight of the rates. With 300.30 at z, 100.10
                // at s and a total of 400, diff is -0.40 and ratio 0.75, so z takes -0.30 and s
                // -0.10. The s part is the remainder, so nothing is lost to rounding.
                const double ratio = RoundEx(-6, (zaklZ.Value() + dphZ.Value()) / (tab - bezDane.Value()));
                const double partZ = RoundEx(-2, ratio * diff);
                const double partS = diff - partZ;
                const double vatZ = LineVat(gross, h.SazbaDPHz, partZ);
                const double vatS = LineVat(gross, h.SazbaDPHs, partS);
                dphS.Add(vatS);
                zaklS.Add(RoundEx(-6, partS - vatS));
                dphZ.Add(vatZ);
                zaklZ.Add(RoundEx(-6, partZ - vatZ));
            }
        }
    } else {
        // VAT is added only when the prices exclude it and the type is not EU.
        const long double sum = h.TypDPHIsEU || h.CenySDPH ? foreignSum : foreignSum + foreignVat;
        celkem.Set(RoundEx(h.ZaokCelkem, static_cast<double>(sum)));
    }

    // Advances join only now, so neither the rounding of the total nor the cash corrections have
    // touched them. For a received foreign invoice the total in own currency is not known yet, so
    // they are handed to the caller.
    if (mode9) {
        if (!h.Foreign)
            celkemVlastni.Add(advTotal);
        else if (received)
            r.CelkemVlastniAdvances = static_cast<double>(advTotal);
        zaklZ.Add(advZ);
        zaklS.Add(advS);
        dphZ.Add(advDphZ);
        dphS.Add(advDphS);
        bezDane.Add(adv0);
    }
    // Turns each J sum into the part without ZpracovatDPH: a base of 1000 with 300 flagged leaves
    // 700. Done after every correction, so adjustments and advances fall into this remainder.
    zJ.Set(zaklZ.Value() - zJ.Value());
    dphZJ.Set(dphZ.Value() - dphZJ.Value());
    sJ.Set(zaklS.Value() - sJ.Value());
    dphSJ.Set(dphS.Value() - dphSJ.Value());
    bezJ.Set(bezDane.Value() - bezJ.Value());

    // Built from the own-currency sums, which by now include the mode 9 advances.
    if (!received && h.Foreign) {
        r.ConvertZalohy = true;
        celkemVlastni.Set(RoundEx(h.ZaokCelkem, bezOzn.Value() + zaklZ.Value() + zaklS.Value() + dphZ.Value() +
                                                    dphS.Value() + bezDane.Value()));
    }
    // Has to come after the last change to celkemVlastni, or Celkem would miss the mode 9
    // advances.
    if (!h.Foreign && celkemVlastni.Stored()) {
        // In own currency the document's amounts are the own ones.
        celkem.Set(celkemVlastni.Value());
        zalohyResult = zalohyVlastniResult;
    }

    r.ZaklDPHz = zaklZ.Stored();
    r.DPHz = dphZ.Stored();
    r.ZaklDPHs = zaklS.Stored();
    r.DPHs = dphS.Stored();
    r.BezDane = bezDane.Stored();
    r.ZakladDPHzJ = zJ.Stored();
    r.DPHzJ = dphZJ.Stored();
    r.ZakladDPHsJ = sJ.Stored();
    r.DPHsJ = dphSJ.Stored();
    r.BezDaneJ = bezJ.Stored();
    r.Celkem = celkem.Stored();
    r.CelkemVlastni = celkemVlastni.Stored();
    r.CelkemBezOzn = bezOzn.Stored();
    r.CelkemBezOznC = bezOznC.Stored();
    r.Zalohy = zalohyResult;
    r.ZalohyVlastni = zalohyVlastniResult;
    return r;
}

QString PZPaymentState(const QString& typDokladu, double celkem, double zalohy, double uhrazeno, double uhrazenoDrive,
                       bool uhrazenoVse)
{
    const double paid = zalohy + uhrazeno + uhrazenoDrive;
    const double rest = RoundEx(-2, celkem - paid);
    // Tested before uhrazenoVse, so a document with no payment is N even when that flag is set.
    if (RoundEx(-2, paid) == 0)
        return u"N"_s;
    // The flag settles a document whatever difference remains.
    if (rest == 0 || uhrazenoVse)
        return u"U"_s;
    // A credit note of -1000 with -400 paid leaves -600 and is C; an ordinary 1000 with 1200 paid
    // leaves -200 and is V.
    if (typDokladu == u"D"_s)
        return rest < 0 ? u"C"_s : u"V"_s;
    return rest > 0 ? u"C"_s : u"V"_s;
}

}  // namespace pelorn::invoicing
