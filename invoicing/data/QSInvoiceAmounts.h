#pragma once

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

// The arithmetic of invoices without any dataset: the VAT of a line, the
// cash-payment rules of an issued invoice, the VAT recapitulation of a
// header from its items and the payment state of its receivable or payable.
// The data module reads the records into these structures and writes the
// answers back; benchmarks and batch recounts call them directly.
namespace pelorn::invoicing {

// The coinage: from this day the 0.50 coin is the smallest one and a cash
// total may be rounded to halves of a crown...
inline const QDate kCashHalfRoundingFrom{2003, 11, 1};
// ...and from this day (the 0.50 coin withdrawn) cash totals are whole crowns.
inline const QDate kCashWholeUnitsFrom{2008, 9, 1};

// How the VAT of one amount is taken and rounded on a document.
struct TVatRounding {
    bool PricesWithVat = false;  // CenySDPH: the amount includes its VAT
    bool RoundUp = false;        // ZaokrDPHUp
    bool ToTenths = false;       // the company's Slovak VAT rules
    int Order = 0;               // DPHZaokMist (0 and 9: the statutory rounding)
};

// The VAT of an amount at a rate: from the base, or contained in a gross
// amount by the prescribed coefficient RoundEx(-4, rate / (rate + 100)).
double LineVat(const TVatRounding& r, double rate, double amount);
// The amount less its VAT when it is gross, else the amount.
double LineVatBase(const TVatRounding& r, double rate, double amount);

// The stored values of an invoice item that its calculated amounts come from.
struct TItemValues {
    std::optional<double> JednCena, JednCenaC;  // null: no price
    double Mnozstvi = 0, ProcSlevy = 0, RecyklPopl = 0, AOdmenyN = 0, SazbaDPH = 0;
};
// The calculated amounts of an item (CaCelkem, CaCelkemC, CaDPH and the
// issued discounted prices CaJednCenaSL, CaJednCenaSlC).
struct TItemAmounts {
    std::optional<double> CaCelkem, CaCelkemC, CaJednCenaSL, CaJednCenaSlC;
    double CaDPH = 0;
};
// Received: quantity times price rounded to hundredths (a missing price
// counts 0; the supplier's discount is not applied). Issued: the price
// after its discount times the quantity, the recycling and author fees per
// unit added in extended precision; nothing without a price. The VAT is
// the line's VAT of CaCelkem at the item's rate.
TItemAmounts InvoiceItemAmounts(bool received, const TVatRounding& r, const TItemValues& v);

// The hundredths of an amount rounded to hundredths, without the sign:
// 1234.50 and -1234.50 both give 50 whatever binary neighbour the sum hit.
int AmountHundredths(double amount);

// What the cash rules of an issued invoice read from its header.
struct TCashInvoice {
    QString ZpusobUhrady;
    QDate KdyVyhotUD;
    bool RozpocetDPHZaok = false;
    double CaCelkemTabDPH = 0;
    bool Slovak = false;  // the company keeps VAT by the Slovak rules
};
// "H", "P" or "D" outside the Slovak rules.
bool IsVydaneFaktCashPayment(const TCashInvoice& c);
// Cash and issued from 1 September 2008: the total is whole crowns.
bool VydaneFaktCashRoundsToUnits(const TCashInvoice& c);
// ...and the VAT table has hundredths: the rounding must be spread.
bool VydaneFaktCashNeedsUnitRounding(const TCashInvoice& c);
// Cash with the rounding spread into the VAT (RozpocetDPHZaok).
bool VydaneFaktCashRoundingWithVat(const TCashInvoice& c);
// ...and the VAT table's hundredths are neither 0 nor 50.
bool VydaneFaktCashNeedsHalfRounding(const TCashInvoice& c);
// The rounding order of an issued total that its payment method gives:
// whole crowns for cash from 1 September 2008 (also with RozpocetDPHZaok,
// whose rounding then still goes into the VAT), halves for cash with
// RozpocetDPHZaok from 1 November 2003, the company's default otherwise
// and always in a foreign currency.
int VydaneFaktTotalRoundingOrder(const TCashInvoice& c, bool foreign, int firmaZaokCelkem);

// One item as the recapitulation reads it.
struct TRecapItem {
    std::optional<double> SazbaDPH;  // null: outside the recapitulation
    bool Zaloha = false;
    bool ZpracovatDPH = false;
    bool Rozpustit = false;  // received only
    bool Odepsat = false;
    double ZakladDPH = 0, CelkemDPH = 0, CelkemDPHC = 0;
    double CaCelkem = 0, CaDPH = 0, CaCelkemC = 0;
};

// The header values the recapitulation reads.
struct TRecapHeader {
    bool Received = true;
    bool HasVatDate = false;
    bool VatFromItems = false;  // the company's PocitatDPHZPol (with a VAT date)
    bool Foreign = false;
    double SazbaDPHz = 0, SazbaDPHs = 0;
    bool SouhrnyDoklad = false;
    bool CenySDPH = false;
    TVatRounding Vat;  // PricesWithVat is taken from CenySDPH
    double UpravDPHz = 0, UpravDPHs = 0;
    double Zaokrouhleni = 0;  // received
    int ZaokCelkem = -2;      // issued
    bool TypDPHIsEU = false;
    bool TypDPHSelfAssessed = false;
    bool CenyBezDPH = false;  // warehouse parameter, received
    TCashInvoice Cash;        // issued; CaCelkemTabDPH is computed
};

// The header fields the recapitulation writes; a field without a value
// stays (or becomes) empty.
struct TRecapResult {
    std::optional<double> ZaklDPHz, DPHz, ZaklDPHs, DPHs, BezDane;
    std::optional<double> ZakladDPHzJ, DPHzJ, ZakladDPHsJ, DPHsJ, BezDaneJ;
    std::optional<double> Celkem, CelkemVlastni, CelkemBezOzn, CelkemBezOznC;
    double Zalohy = 0, ZalohyVlastni = 0;
    double CelkemRozpustit = 0, CelkemOdepsat = 0;
    int PocetPolozek = 0;
    // The foreign-currency advances to convert into ZalohyVlastni (the
    // caller converts at the header's rate; a failure keeps the old value).
    bool ConvertZalohy = false;
    // Received in a foreign currency with DPHZaokMist 9: the advances to add
    // to CelkemVlastni once Celkem has been converted into it.
    double CelkemVlastniAdvances = 0;
    // Items whose rate is neither header rate nor 0: their amounts are in
    // no rate of the recapitulation, so the header must not be stored.
    std::vector<int> ItemsOutsideRates;  // 0-based positions
};

// The VAT recapitulation and totals of a received or issued invoice.
TRecapResult RecapitulateInvoice(const TRecapHeader& h, const std::vector<TRecapItem>& items);

// The payment state of a receivable or payable: "N" nothing paid, "U"
// paid, "C" partly paid, "V" overpaid (credit notes, "D", read negatively).
QString PZPaymentState(const QString& typDokladu, double celkem, double zalohy, double uhrazeno, double uhrazenoDrive,
                       bool uhrazenoVse);

}  // namespace pelorn::invoicing
