// Paid advances deducted on a received invoice: the payments to the
// supplier that can be advances, the deduction items of the one chosen
// (with their foreign prices), and their storing with the pairing of the
// payment in one unit of work.
#include "invoicing/data/QSReceivedCommands.h"

#include "data/DataModUtils.h"
#include "foundation/FErrors.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "invoicing/data/DataModS.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/ErrorBoundary.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Transaction.h"

#include <stdexcept>

namespace pelorn::invoicing {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// One hook for the whole process, not one per object: the reference handed out is what SetLineHook
// assigns and AddDeduction calls. While the function is empty, nothing is called.
std::function<void(int)>& ReceivedLineHook()
{
    static std::function<void(int)> hook;
    return hook;
}

double RoundCents(double value) { return RoundEx(-2, value); }

// The paid amount B spread over the present parts: the first parts their
// base at the rate Q, the last part the rest.
void SpreadForeign(double b, double q, bool z, bool s, bool e, double tz, double ts, double& mz, double& ms, double& me)
{
    mz = ms = me = 0;
    const int present = int(z) + int(s) + int(e);
    if (present == 0)
        return;
    // A single part takes the whole amount as it is, with no conversion and no rounding.
    if (present == 1) {
        (z ? mz : s ? ms : me) = b;
        return;
    }
    if (z)
        mz = RoundCents(tz / q);
    // The last present part is a remainder instead of a conversion of its own, which keeps the sum
    // equal to b. With b = 100, q = 25, tz = 1000 and ts = 500 the three parts get 40, 20 and 100
    // - 20 - 40 = 40.
    if (s && z && e) {
        ms = RoundCents(ts / q);
        me = b - ms - mz;
    } else if (z && s) {
        ms = b - mz;
    } else if (z && e) {
        me = b - mz;
    } else {  // reduced and exempt
        ms = RoundCents(ts / q);
        me = b - ms;
    }
}

}  // namespace

TSReceivedAdvances::TSReceivedAdvances(TdmS& s) : m_s(s) {}

void TSReceivedAdvances::SetLineHook(std::function<void(int)> hook) { ReceivedLineHook() = std::move(hook); }

SqlBuilder TSReceivedAdvances::PaymentsQuery(const QString& firma, bool doubleEntry, const QString& advanceAccount)
{
    // The payments are listed alike for both kinds of invoices; only the
    // account differs, which the caller gives.
    return TSIssuedAdvances(m_s).PaymentsQuery(firma, doubleEntry, advanceAccount);
}

std::vector<TAdvancePayment> TSReceivedAdvances::Payments(const QString& firma, bool doubleEntry,
                                                          const QString& advanceAccount)
{
    return TSIssuedAdvances(m_s).Payments(firma, doubleEntry, advanceAccount);
}

bool TSReceivedAdvances::CheckAdvanceAccount(bool doubleEntry, const QString& advanceAccount)
{
    // Single-entry books pass without an account; an account made of spaces alone counts as none.
    if (!doubleEntry || !advanceAccount.trimmed().isEmpty())
        return true;
    MsgBoxError(u"Přijaté faktury"_s, u"V nastavení firmy není zadán účet pro zúčtování záloh."_s);
    return false;
}

bool TSReceivedAdvances::DeductionLines(const TAdvancePayment& payment, const TReceivedAdvanceInvoice& invoice,
                                        std::vector<TReceivedAdvanceLine>& lines, QString& errorText)
{
    lines.clear();
    errorText.clear();
    const QString home = m_s.GetFirmaMena();
    const QString paymentMena = payment.Mena.isEmpty() ? home : payment.Mena;
    const QString invoiceMena = invoice.Mena.isEmpty() ? home : invoice.Mena;
    // An empty currency has been read as the company's own above, so only two different foreign
    // currencies are refused. Foreign against home goes on, in either direction.
    if (paymentMena != home && invoiceMena != home && paymentMena != invoiceMena) {
        errorText = u"Úhrada %1 je v měně %2 a doklad v měně %3; zálohu v jiné cizí měně nelze odečíst."_s.arg(
            payment.Doklad, paymentMena, invoiceMena);
        return false;
    }
    // A taxed part counts only when both its base and its VAT are nonzero. A payment with none of
    // the three parts gives true with an empty list, which AddDeduction leaves unpaired.
    const bool z = payment.DPHz != 0 && payment.ZaklDPHz != 0;
    const bool s = payment.DPHs != 0 && payment.ZaklDPHs != 0;
    const bool e = payment.BezDane != 0;
    const double tz = z ? RoundCents(payment.ZaklDPHz) : 0, vz = z ? RoundCents(payment.DPHz) : 0;
    const double ts = s ? RoundCents(payment.ZaklDPHs) : 0, vs = s ? RoundCents(payment.DPHs) : 0;
    const double te = e ? RoundCents(payment.BezDane) : 0;
    double mz = 0, ms = 0, me = 0;
    const bool foreign = !(paymentMena == home && invoiceMena == home);
    if (foreign) {
        // A rate or quantity of 0 is read as 1, so that no division below is by zero. Kurz is the
        // price of KurzMn units: 50 for 100 units makes r / u = 0.5.
        double r = payment.Kurz == 0 ? 1 : payment.Kurz;
        double u = payment.KurzMn == 0 ? 1 : payment.KurzMn;
        double b = payment.Castka;
        if (paymentMena != home)
            SpreadForeign(b, r / u, z, s, e, tz, ts, mz, ms, me);
        if (invoiceMena != home && paymentMena == home) {
            r = invoice.Kurz == 0 ? 1 : invoice.Kurz;
            u = invoice.KurzMn == 0 ? 1 : invoice.KurzMn;
            // Castka is in the company's currency in this branch, so it is converted first: 2500
            // at 25 for 1 unit becomes 100, and that is the sum spread over the parts. A payment
            // in a foreign currency is spread above without this step.
            b = RoundCents(b / (r / u));
            SpreadForeign(b, r / u, z, s, e, tz, ts, mz, ms, me);
        }
    }
    const QString text = payment.Doklad + u","_s + payment.KdyUcPripad.toString(u"d.M.yyyy"_s);
    const auto add = [&](double base, double vat, double rate, double foreignPrice) {
        TReceivedAdvanceLine l;
        l.Text = text;
        l.ZakladDPH = -base;
        l.CelkemDPH = -vat;
        // For a base of 1000 and VAT of 210 the price is -1210 on an invoice with VAT in its
        // prices and -1000 otherwise; ZakladDPH and CelkemDPH are -1000 and -210 in both cases.
        l.JednCena = invoice.CenySDPH ? l.ZakladDPH + l.CelkemDPH : l.ZakladDPH;
        l.SazbaDPH = rate;
        l.Foreign = foreign;
        l.JednCenaC = foreign ? -RoundCents(foreignPrice) : 0;
        lines.push_back(l);
    };
    if (z)
        add(tz, vz, invoice.SazbaDPHz, mz);
    if (s)
        add(ts, vs, invoice.SazbaDPHs, ms);
    if (e)
        add(te, 0, 0, me);
    return true;
}

bool TSReceivedAdvances::AddDeduction(const TIssuedKey& invoice, const TAdvancePayment& payment,
                                      const TPairPayment& pair, QString& errorText)
{
    errorText.clear();
    TFTable& h = m_s.taPrijateFaktH;
    TFTable& p = m_s.taPrijateFaktP;
    // Locate and Append below work on the shared tables and would disturb an unfinished edit in
    // either, so the call ends before touching them.
    if (h.State() != dataset::TDataSetState::dsBrowse || p.State() != dataset::TDataSetState::dsBrowse) {
        errorText = u"Nejprve uložte rozpracovaný doklad."_s;
        return false;
    }
    // Besides finding the invoice, this makes it the current header record, from which the
    // currency, the rates and the pairing mark are read next.
    if (!h.Locate(u"DoklSRada;DoklSCislo"_s, QVariant(QVariantList{invoice.Rada, invoice.Cislo}))) {
        errorText = u"Doklad %1 nebyl nalezen."_s.arg(invoice.Rada + invoice.Cislo);
        return false;
    }
    const auto text = [&h](const char* name) { return h.FieldByName(QString::fromLatin1(name))->AsString(); };
    const auto number = [&h](const char* name) { return h.FieldByName(QString::fromLatin1(name))->AsFloat(); };
    TReceivedAdvanceInvoice target;
    target.Mena = text("Mena");
    target.Kurz = number("Kurz");
    target.KurzMn = number("KurzMn");
    target.SazbaDPHz = number("SazbaDPHz");
    target.SazbaDPHs = number("SazbaDPHs");
    target.CenySDPH = h.FieldByName(u"CenySDPH"_s)->AsBoolean();
    std::vector<TReceivedAdvanceLine> lines;
    if (!DeductionLines(payment, target, lines, errorText))
        return false;
    // The payment is paired under the invoice's ParZnak, or under its document number when ParZnak
    // is blank.
    const QString parZnak = text("ParZnak").trimmed().isEmpty() ? text("DokladS").trimmed() : text("ParZnak").trimmed();
    const QString druh = text("Druh"), typDPH = text("TypDPH");
    db::Database& database = m_s.SharedDatabase();
    bool ok = false;
    try {
        // No rollback is called by name: a throw below leaves this block with unit uncommitted,
        // which undoes the items, the pairing and the recount together.
        db::Transaction unit(database.begin());
        // The payment as stored now: another invoice may have taken it meanwhile.
        {
            const QString table = payment.Agenda == u"B"_s    ? u"CBANKAP.DB"_s
                                  : payment.Agenda == u"ID"_s ? u"CINTDOKL.DB"_s
                                                              : u"CPOKL.DB"_s;
            QString rada, cislo;
            m_s.Ledger().SplitDocumentNumber(payment.Doklad, rada, cislo);
            QStringList keyFields{u"DoklRada"_s, u"DoklCislo"_s};
            QVariantList keyValues{rada, cislo};
            // A bank payment is one line of a document, so its number alone does not identify it;
            // Klic makes the check read the mark of this very line.
            if (payment.Agenda == u"B"_s) {
                keyFields << u"Klic"_s;
                keyValues << payment.Klic;
            }
            SqlBuilder q;
            q.raw(u"select "_s).ident(u"ParZnak"_s).raw(u" from "_s).ident(database.requireTable(table));
            q.where(SqlBuilder::equals(keyFields, keyValues));
            const QString paired = database.scalar(q).toString().trimmed();
            if (!paired.isEmpty())
                throw Exception(u"Úhrada %1 je již spárována s dokladem %2, zálohu nelze odečíst podruhé."_s.arg(
                    payment.Doklad, paired));
        }
        {
            // The item rules stay off while the deduction items go in; the
            // totals are recounted from all items below.
            TdmS::TCheckSwitchOff checks(m_s.InvoiceCheckSwitches.PFPChecksOn);
            // The switch-off is scoped to this block, so it is over before the pairing and the
            // recount.
            int index = 0;
            for (const TReceivedAdvanceLine& line : lines) {
                p.Append();
                // The invoice's key is set here rather than left to the
                // master link: a window may show its list with the items unlinked.
                p.FieldByName(u"DoklSRada"_s)->SetAsString(invoice.Rada);
                p.FieldByName(u"DoklSCislo"_s)->SetAsString(invoice.Cislo);
                p.FieldByName(u"Sklad"_s)->Clear();
                p.FieldByName(u"Text"_s)->SetAsString(line.Text);
                // With a quantity of 1 the unit price is the whole amount of the part.
                p.FieldByName(u"Mnozstvi"_s)->SetAsFloat(1);
                p.FieldByName(u"ZaklJednVJedn"_s)->SetAsFloat(1);
                if (line.Foreign)
                    p.FieldByName(u"JednCenaC"_s)->SetAsFloat(line.JednCenaC);
                p.FieldByName(u"JednCena"_s)->SetAsFloat(line.JednCena);
                p.FieldByName(u"SazbaDPH"_s)->SetAsFloat(line.SazbaDPH);
                // The payment's base and VAT as they stand (the base first,
                // which on a summary document would compute the VAT).
                p.FieldByName(u"ZakladDPH"_s)->SetAsFloat(line.ZakladDPH);
                p.FieldByName(u"CelkemDPH"_s)->SetAsFloat(line.CelkemDPH);
                p.FieldByName(u"Zaloha"_s)->SetAsBoolean(true);
                p.FieldByName(u"TypPolozky"_s)->SetAsString(u"L"_s);
                p.FieldByName(u"Druh"_s)->SetAsString(druh);
                p.FieldByName(u"TypDPH"_s)->SetAsString(typDPH);
                // Called once the fields are set and before the post, with the item's index
                // counted from 0. An exception from it fails the whole deduction, items already
                // posted included.
                if (ReceivedLineHook())
                    ReceivedLineHook()(index);
                // One unit of work: no question while it runs.
                data::PostWithoutConfirmation(p);
                ++index;
            }
        }
        // A payment without a VAT part or an exempt amount deducts nothing:
        // it stays unpaired, to be offered again once its amounts are known.
        if (!lines.empty() && !pair(payment.Agenda, payment.Doklad, payment.Klic, parZnak))
            throw Exception(u"Úhradu %1 se nepodařilo spárovat s dokladem."_s.arg(payment.Doklad));
        m_s.RecalcPrijateFaktTotals(true);
        unit.commit();
        // Set only after the commit has returned, so a failing commit is reported as false too.
        ok = true;
    } catch (const dataset::EAbort&) {
        // The first matching handler is taken, so the general one stands last. An abort gets a
        // general text here unless a reason has already been set.
        if (errorText.isEmpty())
            errorText = u"Zálohu se nepodařilo odečíst."_s;
    } catch (const db::EngineError& e) {
        errorText = e.message();
    } catch (const std::exception& e) {
        errorText = ErrorText(e);
    }
    if (!ok) {
        // The item is cancelled before its header, each in a GuardedCall of its own.
        for (TFTable* t : {&p, &h})
            if (t->State() != dataset::TDataSetState::dsBrowse)
                dataset::GuardedCall([t] { t->Cancel(); });
    }
    // Runs after success and failure alike, so that the tables show what is stored. The invoice is
    // located again after the refresh and before its items are reread.
    dataset::GuardedCall([&] {
        h.Refresh();
        h.Locate(u"DoklSRada;DoklSCislo"_s, QVariant(QVariantList{invoice.Rada, invoice.Cislo}));
        p.Refresh();
    });
    return ok;
}

}  // namespace pelorn::invoicing
