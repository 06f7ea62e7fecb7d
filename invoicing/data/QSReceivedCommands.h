#pragma once

#include "invoicing/data/QSIssuedCommands.h"

#include <QDate>
#include <QString>

#include <functional>
#include <vector>

namespace pelorn::invoicing {

class TdmS;

// The commands of the received-invoices window that work on the data: each
// writes in one unit of work of its own and shows nothing but the message
// boxes (TMsgBoxHandler).

// --- paid advances deducted on a received invoice ----------------------------------

// The deduction item of one part of a payment: its own-currency price, its
// price in the foreign currency (Foreign), its VAT and its rate.
struct TReceivedAdvanceLine {
    QString Text;
    double JednCena = 0, JednCenaC = 0, SazbaDPH = 0, ZakladDPH = 0, CelkemDPH = 0;
    bool Foreign = false;
};

// What the deduction needs of the invoice it goes on.
struct TReceivedAdvanceInvoice {
    QString Mena;  // the invoice's currency (the company's when empty)
    double Kurz = 1, KurzMn = 1;
    double SazbaDPHz = 0, SazbaDPHs = 0;
    bool CenySDPH = false;  // the invoice keeps its prices with VAT
};

class TSReceivedAdvances {
public:
    explicit TSReceivedAdvances(TdmS& s);

    // The payments the invoice's supplier may have been paid an advance
    // with: cash documents, bank lines and internal documents of the
    // supplier or of no partner, not paired; in double-entry books booked
    // to an account of the synthetic account of AdvanceAccount (the
    // company's account of advances given), in single-entry books processed
    // for VAT; by the date of the accounting case. Every value bound.
    db::SqlBuilder PaymentsQuery(const QString& firma, bool doubleEntry, const QString& advanceAccount);
    std::vector<TAdvancePayment> Payments(const QString& firma, bool doubleEntry, const QString& advanceAccount);
    // Double-entry books need the company's account of advances given:
    // without it the error box "V nastavení firmy není zadán účet pro
    // zúčtování záloh." and false.
    static bool CheckAdvanceAccount(bool doubleEntry, const QString& advanceAccount);

    // The deduction items of a payment, in the order basic rate, reduced
    // rate, exempt: each part's base and VAT negated, with the invoice's
    // rate of that part; on an invoice in prices with VAT the price is the
    // part's base and VAT together. A payment in a foreign currency spreads its paid
    // amount over the parts at its own rate; an own-currency payment on a
    // foreign-currency invoice at the invoice's rate: the first parts get
    // their base converted, the last the rest, so that the foreign prices
    // add up to the paid amount. A payment in one foreign currency for an
    // invoice in another is refused (false, ErrorText): no rate between two
    // foreign currencies is known here.
    bool DeductionLines(const TAdvancePayment& payment, const TReceivedAdvanceInvoice& invoice,
                        std::vector<TReceivedAdvanceLine>& lines, QString& errorText);

    // Appends the deduction items of the payment to the received invoice
    // (advance flag, type "L", the header's kind and VAT type, no
    // warehouse), pairs the payment with the invoice through Pair (so it is
    // no longer offered) and recounts the invoice, all in one unit of work.
    // A payment paired meanwhile is refused naming its document. False with
    // the reason in ErrorText and nothing changed.
    using TPairPayment = TSIssuedAdvances::TPairPayment;
    bool AddDeduction(const TIssuedKey& invoice, const TAdvancePayment& payment, const TPairPayment& pair,
                      QString& errorText);

    // A hook the tests install: runs before each deduction item is stored.
    static void SetLineHook(std::function<void(int)> hook);

private:
    TdmS& m_s;
};

}  // namespace pelorn::invoicing
