// The rules every record paying a receivable or payable shares (cash
// documents and their items, bank-statement items, internal documents and
// their items): the variable symbol, the paid document, the kind, the own
// amount, the signed amounts of the paid document and the payment checks.
// One implementation; the members differ only by their traits.
#include "documents/data/DataModC.h"
#include "documents/data/QCPaymentRules.h"

#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QboAccessRights.h"
#include "data/QDataGlobals.h"
#include "data/QGRegisters.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/QaLUtils.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <cmath>
#include <functional>
#include <optional>

namespace pelorn::documents {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;
using payments::SeriesCurrency;

namespace {

// One set of hooks serves the whole process, not one per TdmC. The rules test a hook before
// calling it, so an empty one skips its dialog or its focus step instead of failing.
TdmC::TPaidDocHooks s_paidHooks;

// The receivable or payable a record pays, as its rules read it.
struct TPaidDoc {
    // While this is false the other members hold only their defaults, so PaidDokladSChanged leaves
    // before it reads them.
    bool Found = false;
    QString TypDokladu, SmerPlatby, Mena, Druh, ParZnak, Text, Firma, Stredisko, Vykon, Zakazka, UcetMD, UcetD, DokladS,
        Agenda;
    bool Stornovano = false;
    // KUhrade is what is left in the document's own currency, KUhradeVlastni the same in the
    // company's. Both can go below zero, for an overpaid document or for an open credit note.
    double CelkemVlastni = 0.0, KUhrade = 0.0, KUhradeVlastni = 0.0;
};

// Copies the row and works out the two remaining amounts, so that the rules below do not repeat
// the subtraction. A row that was not found gives an empty result with Found false.
TPaidDoc PaidDocOf(const TdmC::TPaidRow& r)
{
    TPaidDoc d;
    if (!r.Found)
        return d;
    d.Found = true;
    d.TypDokladu = r.TypDokladu;
    d.SmerPlatby = r.SmerPlatby;
    d.Mena = r.Mena;
    d.Druh = r.Druh;
    d.ParZnak = r.ParZnak;
    d.Text = r.Text;
    d.Firma = r.Firma;
    d.Stredisko = r.Stredisko;
    d.Vykon = r.Vykon;
    d.Zakazka = r.Zakazka;
    d.UcetMD = r.UcetMD;
    d.UcetD = r.UcetD;
    d.DokladS = r.DokladS;
    d.Agenda = r.Agenda;
    d.Stornovano = r.Stornovano;
    // Payments, advances and earlier payments all lower the rest: 1000 in total with 300 paid and
    // 200 in advances leaves 500. Nothing stops at zero, so an overpayment shows as a negative
    // rest.
    d.KUhrade = r.Celkem - r.Uhrazeno - r.Zalohy - r.UhrazenoDrive;
    d.CelkemVlastni = r.CelkemVlastni;
    d.KUhradeVlastni = r.CelkemVlastni - r.UhrazVlastni - r.ZalohyVlastni - r.UhrazenoDriveVlastni;
    return d;
}

// Paid: a document counts as paid when nothing is left to pay in its
// direction (a credit note the other way round); a zero document when its
// remaining amount is exactly zero.
bool IsPaid(const TPaidDoc& d)
{
    // Rounded to two decimals first, so a tiny residue of the floating-point subtraction does not
    // keep a settled document open.
    const double rest = RoundEx(-2, d.KUhrade);
    // A "D" document with a rest of -50 is still open and with 0 or 10 is paid; for the other
    // types 50 is open and 0 or -10 is paid.
    if (d.CelkemVlastni > 0.0)
        return d.TypDokladu == u"D"_s ? rest >= 0.0 : rest <= 0.0;
    // A negative total also ends here, not just a zero one, so for it any rest other than zero
    // means unpaid.
    return rest == 0.0;
}

// The context of a member: captions, the currency of its document, the
// rate it converts with and the series of its document.
struct TPaidContext {
    QString Caption;
    QString Mena;
    QString Rada;
    // ContextOf overwrites both rate values for each of the listed members, so the defaults of 1
    // matter only for a context it has not filled.
    double Kurz = 1.0;
    double KurzMn = 1.0;
};

// Both values come from one dataset, so the pair later handed to ConvertCurrencyAmount belongs
// together.
void RateOf(TDataSet& ds, double& kurz, double& kurzMn)
{
    kurz = ds.FieldByName(u"Kurz"_s)->AsFloat();
    kurzMn = ds.FieldByName(u"KurzMn"_s)->AsFloat();
}

}  // namespace

// Starts from the default traits and sets only where a member departs from them, so a change of a
// default reaches each member that does not name that trait here.
TdmC::TPaidMemberTraits TdmC::PaidMemberTraits(TPaidMember member)
{
    TPaidMemberTraits t;
    switch (member) {
        case TPaidMember::CashHeader:
        case TPaidMember::CashItem:
            break;
        case TPaidMember::BankItem:
            t.HouseholdWording = true;
            // Read by PaidVarSymChanged when Interactive is off: the bank item then takes a
            // document by itself if exactly one carries the symbol.
            t.OneMatchFillWhenQuiet = true;
            t.FocusVarSymAfterInfo = true;
            t.Entity = data::EntityBanka;
            break;
        case TPaidMember::IntHeader:
            // The internal document's header only warns about an opposite direction and then goes
            // on taking values from the paid document.
            t.StopOnOppositeDirection = false;
            t.HouseholdWording = true;
            t.FocusVarSymAfterInfo = true;
            // Makes KindAccountsFor read the accounts from the kind itself instead of from the
            // posting of the series. It also lets an empty kind count as found, with two empty
            // accounts.
            t.KindOwnAccounts = true;
            t.KindNameIntoText = true;
            t.Entity = data::EntityInterniDoklady;
            break;
        case TPaidMember::IntItem:
            t.Entity = data::EntityInterniDoklady;
            break;
    }
    return t;
}

// Replaces the whole set at once; a hook left empty in the new set is switched off even if the old
// set had it.
void TdmC::SetPaidDocHooks(TPaidDocHooks hooks) { s_paidHooks = std::move(hooks); }

// Returns a reference to the live set, so a caller that keeps it sees the hooks of a later
// SetPaidDocHooks.
const TdmC::TPaidDocHooks& TdmC::PaidDocHooks() { return s_paidHooks; }

namespace {

// bankSeriesCurrency gives the currency of a bank item's series (read once
// while the item is filled).
TPaidContext ContextOf(TdmC& module, TdmC::TPaidMember member, TDataSet& ds,
                       const std::function<QString(const QString&)>& bankSeriesCurrency)
{
    TPaidContext c;
    // Dereferenced before any case is chosen, so the ledger module must exist. The rules that call
    // this test IsFirmaOpen first.
    ledger::TdmL& l = *ledger::dmL;
    switch (member) {
        case TdmC::TPaidMember::CashHeader:
            c.Caption = l.CashCaption();
            c.Rada = ds.FieldByName(u"DoklRada"_s)->AsString();
            // Cash documents take their currency from the series, not from a field of the record,
            // so the series must be filled before the context is asked for.
            c.Mena = SeriesCurrency(c.Rada);
            RateOf(ds, c.Kurz, c.KurzMn);
            break;
        case TdmC::TPaidMember::CashItem:
            c.Caption = l.CashCaption();
            c.Rada = ds.FieldByName(u"DoklRada"_s)->AsString();
            c.Mena = SeriesCurrency(c.Rada);
            // The items convert at their header's rate.
            RateOf(module.taPokladna, c.Kurz, c.KurzMn);
            break;
        case TdmC::TPaidMember::BankItem:
            c.Caption = u"Bankovní výpisy"_s;
            c.Rada = ds.FieldByName(u"DoklRada"_s)->AsString();
            c.Mena = bankSeriesCurrency(c.Rada);
            RateOf(ds, c.Kurz, c.KurzMn);
            // An item without a rate of its own uses that of its statement. Both values are
            // replaced together, and with the statement table closed the zero stays.
            if (c.Kurz == 0.0 && module.taBanka.Active())
                RateOf(module.taBanka, c.Kurz, c.KurzMn);
            break;
        case TdmC::TPaidMember::IntHeader:
        case TdmC::TPaidMember::IntItem:
            c.Caption = u"Interní doklady"_s;
            c.Rada = ds.FieldByName(u"DoklRada"_s)->AsString();
            // Internal documents carry the currency in the record; an empty one means the
            // company's own currency.
            c.Mena = ds.FieldByName(u"Mena"_s)->AsString();
            if (c.Mena.isEmpty())
                c.Mena = l.FirmaString(u"Mena"_s);
            RateOf(ds, c.Kurz, c.KurzMn);
            break;
    }
    return c;
}

// Runs the rule with AskOnFieldChange off and puts it back.
class TAskOff {
public:
    // The old value is saved in the initializer list, before the body switches the flag off.
    explicit TAskOff(bool& flag) : m_flag(flag), m_previous(flag) { flag = false; }
    // Puts back the saved value, not simply true, so a guard inside another guard leaves the
    // questions off until the outer one ends.
    ~TAskOff() { m_flag = m_previous; }
    // A copy would put the flag back a second time, at the end of its own life, so copying is
    // forbidden.
    TAskOff(const TAskOff&) = delete;
    TAskOff& operator=(const TAskOff&) = delete;

private:
    // The guard holds a reference, so the flag must outlive it; here it guards a member of the
    // module from a local variable.
    bool& m_flag;
    bool m_previous;
};

// The VAT taken from the paid document into the paying record: the VAT
// date first (where its own rule fills empty amounts, the rates of the
// date and a flag of its own), then the type, the breakdown and the flag.
// Advance: the payment of an advance in double-entry books, posted with
// its VAT lines apart (ZalohaUct).
void ApplyVat(TDataSet& ds, const TdmC::TVatBreakdown& vat, bool advance)
{
    const auto f = [&ds](const QString& name) { return ds.FieldByName(name); };
    // An invalid date is not written, so the VAT date already in the record stays.
    if (vat.DatumDPH.isValid())
        f(u"DatumDPH"_s)->SetAsDate(vat.DatumDPH);
    f(u"TypDPH"_s)->SetValue(vat.TypDPH);
    f(u"ZaklDPHz"_s)->SetValue(vat.ZaklDPHz);
    f(u"DPHz"_s)->SetValue(vat.DPHz);
    f(u"ZaklDPHs"_s)->SetValue(vat.ZaklDPHs);
    f(u"DPHs"_s)->SetValue(vat.DPHs);
    f(u"BezDane"_s)->SetValue(vat.BezDane);
    f(u"ZpracovatDPH"_s)->SetValue(vat.ZpracovatDPH);
    // Looked up with FindField because the field may be missing in a table. The mark is only ever
    // raised here; ClearVat is what takes it away.
    if (TField* zaloha = ds.FindField(u"ZalohaUct"_s); zaloha && advance && vat.ZpracovatDPH)
        zaloha->SetValue(true);
}

// No VAT on the paying record: the VAT date, type, breakdown and flag
// cleared (and the advance mark, which only VAT of an advance sets).
void ClearVat(TDataSet& ds)
{
    const auto f = [&ds](const QString& name) { return ds.FieldByName(name); };
    // The date goes first here too, so whatever its own rule fills in is wiped by the lines that
    // follow. Fields that are already empty are not written at all.
    if (!f(u"DatumDPH"_s)->IsNull())
        f(u"DatumDPH"_s)->Clear();
    for (const QString& name : {u"TypDPH"_s, u"ZaklDPHz"_s, u"DPHz"_s, u"ZaklDPHs"_s, u"DPHs"_s, u"BezDane"_s})
        if (!f(name)->IsNull())
            f(name)->Clear();
    // The flag is lowered to false rather than cleared, and only when it is set, so a null flag
    // stays null.
    if (f(u"ZpracovatDPH"_s)->AsBoolean())
        f(u"ZpracovatDPH"_s)->SetValue(false);
    if (TField* zaloha = ds.FindField(u"ZalohaUct"_s); zaloha && zaloha->AsBoolean())
        zaloha->SetValue(false);
}

// Passes false as the second argument, unlike PaidVarSymChanged, which passes true after its
// message. Without the hook nothing happens.
void Focus(TField* field)
{
    if (s_paidHooks.FocusEditor)
        s_paidHooks.FocusEditor(field, false);
}

}  // namespace

// Ties the four rules to the fields of a member's table. They chain: PaidVarSymChanged writes
// DokladS, PaidDokladSChanged writes Druh and CastkaVlastni, and those writes start the next rule.
// Any earlier OnChange of these fields is replaced, and the handlers hold this module, so it must
// outlive them.
void TdmC::AttachPaidFieldRules(TPaidMember m, TDataSet& ds)
{
    ds.FieldByName(u"VarSym"_s)->OnChange = [this, m](TField& fl) { PaidVarSymChanged(m, *fl.DataSet()); };
    ds.FieldByName(u"DokladS"_s)->OnChange = [this, m](TField& fl) { PaidDokladSChanged(m, *fl.DataSet()); };
    ds.FieldByName(u"Druh"_s)->OnChange = [this, m](TField& fl) { PaidKindChanged(m, *fl.DataSet()); };
    ds.FieldByName(u"CastkaVlastni"_s)->OnChange = [this, m](TField& fl) { PaidOwnAmountChanged(m, *fl.DataSet()); };
}

// Turns a variable symbol into a paid document. It counts the receivables and payables with that
// symbol, tells the user when there are none, otherwise lets the user choose one, and hands over
// to PaidDokladSChanged by writing DokladS.
void TdmC::PaidVarSymChanged(TPaidMember member, TDataSet& ds)
{
    if (!IsFirmaOpen())
        return;
    const QString varSym = ds.FieldByName(u"VarSym"_s)->AsString();
    // Clearing the symbol does not clear a paid document chosen before.
    if (varSym.isEmpty())
        return;
    const TPaidMemberTraits traits = PaidMemberTraits(member);
    const TPaidContext c =
        ContextOf(*this, member, ds, [this](const QString& rada) { return BankItemSeriesCurrency(rada); });
    QString dokladS;
    // Besides the count this yields a designation in dokladS, which is used only when the count is
    // exactly one.
    const int count = CountPZByVarSym(varSym, dokladS);
    // With no user to ask, no match or several matches leave DokladS as it was, and no message is
    // shown.
    if (!Interactive) {
        // A batch fill takes the one document that carries the symbol.
        if (traits.OneMatchFillWhenQuiet && count == 1)
            ds.FieldByName(u"DokladS"_s)->SetValue(dokladS);
        return;
    }
    if (count == 0) {
        // A user whose right to the list is RightNone gets a message without the advice to open
        // it.
        if (data::CurrentUser && data::CurrentUser->HasRight(data::EntityPohledavkyZavazky, data::RightNone)) {
            MsgBoxInfo(c.Caption, u"V seznamu pohledávek a závazků není variabilní symbol %1."_s.arg(varSym));
            if (traits.FocusVarSymAfterInfo && s_paidHooks.FocusEditor)
                s_paidHooks.FocusEditor(ds.FieldByName(u"VarSym"_s), true);
        } else if (traits.HouseholdWording && ledger::dmL->IsHousehold()) {
            MsgBoxWarning(c.Caption,
                          u"V plánovaných příjmech a výdajích neexistuje variabilní symbol %1.\r\nPokud "
                          "chcete plánované příjmy a výdaje otevřít, použijte Navigátor (F12) z údaje "
                          "Uhrazovaný doklad."_s.arg(varSym));
        } else {
            MsgBoxWarning(c.Caption,
                          u"V pohledávkách a závazcích neexistuje variabilní symbol %1.\r\nPokud chcete "
                          "pohledávky a závazky otevřít, použijte Navigátor (F12) z údaje Uhrazovaný "
                          "doklad."_s.arg(varSym));
        }
        return;
    }
    if (!s_paidHooks.SelectPZByVarSym)
        return;
    bool takeAll = false;
    QString chosen;
    // The second argument says whether the amount is still zero to two decimals. A false result
    // leaves the record untouched, and takeAll and chosen are then not read.
    if (!s_paidHooks.SelectPZByVarSym(varSym, RoundEx(-2, ds.FieldByName(u"Castka"_s)->AsFloat()) == 0.0, takeAll,
                                      chosen))
        return;
    // Both flags must be set before DokladS is written: that write runs PaidDokladSChanged, which
    // reads them in place of asking the user a second time.
    PaidDocChosenByVarSym = true;
    TakeAllPaidDocValues = takeAll;
    ds.FieldByName(u"DokladS"_s)->SetValue(chosen);
}

// Fills the paying record from the document it pays. Kind, pairing mark and accounts come first
// and do not wait for consent; text, centres, amount and VAT follow only if all values are to be
// taken. The order matters, because later steps read fields that earlier ones wrote.
void TdmC::PaidDokladSChanged(TPaidMember member, TDataSet& ds)
{
    if (!IsFirmaOpen())
        return;
    ledger::TdmL& l = *ledger::dmL;
    const TPaidMemberTraits traits = PaidMemberTraits(member);
    const TPaidContext c =
        ContextOf(*this, member, ds, [this](const QString& rada) { return BankItemSeriesCurrency(rada); });
    const auto f = [&ds](const QString& name) { return ds.FieldByName(name); };
    TField* dokladSField = f(u"DokladS"_s);
    const QString dokladS = dokladSField->AsString();
    // The flag is on only for a record with a VAT date and no paid document. This runs before the
    // return for an empty DokladS, so removing the document switches the flag back on when a date
    // is present.
    f(u"ZpracovatDPH"_s)->SetValue(!f(u"DatumDPH"_s)->IsNull() && dokladS.isEmpty());
    // Runs for an empty designation too, so that the number and series parts follow it. It must
    // come before PaidRow and the taking of VAT, which search by these two parts.
    SplitPaidDesignation(dokladSField, c.Caption, f(u"DoklSCislo"_s), f(u"DoklSRada"_s));
    if (dokladS.isEmpty())
        return;
    // Writing Druh below runs PaidKindChanged, which would otherwise ask about accounts and the
    // VAT type in the middle of this fill. The guard lasts to the end of the method.
    TAskOff askOff(AskOnFieldChange);
    const TPaidRow row = PaidRow(f(u"DoklSRada"_s)->AsString(), f(u"DoklSCislo"_s)->AsString());
    const TPaidDoc d = PaidDocOf(row);
    // An unknown document is no error here: the designation and its two parts stay and nothing
    // else is taken.
    if (!d.Found)
        return;
    const QString smer = f(u"SmerPlatby"_s)->AsString();
    const bool credit = d.TypDokladu == u"D"_s;
    // A credit note is exempt because it is paid against its own direction. An empty direction has
    // nothing to conflict with; a payment "V" for a document "P" does.
    if (!smer.isEmpty() && !credit && d.SmerPlatby != smer) {
        if (Interactive)
            MsgBoxWarning(c.Caption,
                          u"Uhrazovaný doklad %1 má opačný směr platby, nepřevezmou se hodnoty dalších "
                          "údajů. Zkontrolujte správnost použití uhrazovaného dokladu."_s.arg(d.DokladS));
        if (traits.StopOnOppositeDirection)
            return;
    }
    // This warning and the next only inform; the fill continues. A paid document later gets no
    // amount filled in.
    if (Interactive && d.Stornovano)
        MsgBoxWarning(c.Caption, u"Upozornění: uhrazovaný doklad %1 je stornován."_s.arg(d.DokladS));
    const bool paid = IsPaid(d);
    if (Interactive && paid)
        MsgBoxWarning(c.Caption, u"Upozornění: uhrazovaný doklad %1 je již uhrazen."_s.arg(d.DokladS));
    // Must be written before Druh, because PaidKindChanged reads it to turn the direction and swap
    // the accounts for a credit note.
    f(u"TypDokladuS"_s)->SetValue(d.TypDokladu);
    // The "P" here is a type of document, not the direction "P" that SmerPlatby holds.
    const bool advance = d.TypDokladu == u"P"_s || d.TypDokladu == u"Z"_s;
    if (l.IsDoubleEntry()) {
        // The payment's kind and the account it settles: the receivable's
        // account against cash or bank, never the document's own revenue
        // or cost again.
        const TSettlement settlement = SettlementOf(row);
        // This write runs PaidKindChanged, which sets the direction and the accounts of the kind.
        // The steps below build on that result.
        f(u"Druh"_s)->SetValue(settlement.Druh);
        // The paid document's own mark is preferred and its designation stands in when that is
        // empty. Advances are left out, so their mark is not overwritten.
        if (!advance)
            f(u"ParZnak"_s)->SetValue(d.ParZnak.isEmpty() ? dokladS : d.ParZnak);
        // Read again rather than reusing smer from above, since the kind may have just filled it
        // in.
        QString paymentSmer = f(u"SmerPlatby"_s)->AsString();
        // If the kind gave no direction, it follows the paid document, reversed for a credit note:
        // a "D" document with "P" is paid as "V".
        if (paymentSmer.isEmpty())
            paymentSmer = credit ? (d.SmerPlatby == u"P"_s ? u"V"_s : u"P"_s) : d.SmerPlatby;
        // Comes after the kind so that it can correct the account the kind gave to the one the
        // document was really posted on.
        SettleWithAccount(member, ds, settlement.SettledAccount, paymentSmer);
    } else {
        f(u"Druh"_s)->SetValue(d.Druh);
    }
    // Taken before the dialog and before any amount is written, as it decides both what the dialog
    // is told and whether the amount may be filled.
    const bool amountIsZero = RoundEx(-2, f(u"Castka"_s)->AsFloat()) == 0.0;
    bool takeAll = true;
    // A quiet fill takes everything. With a user, the answer given in the choice by symbol is
    // reused; otherwise the dialog decides, and a missing hook or a cancelled dialog counts as no.
    if (Interactive) {
        if (PaidDocChosenByVarSym)
            takeAll = TakeAllPaidDocValues;
        else
            takeAll = s_paidHooks.SelectPZByDokladS &&
                      s_paidHooks.SelectPZByDokladS(dokladS, amountIsZero, false, takeAll) && takeAll;
    }
    // Declining does not undo the type, kind, pairing mark and account set above; it only stops
    // the rest.
    if (!takeAll)
        return;
    // Empty values are copied as well, so centres entered before are lost when the paid document
    // has none.
    const auto takeCentres = [&]() {
        f(u"Stredisko"_s)->SetValue(d.Stredisko);
        f(u"Vykon"_s)->SetValue(d.Vykon);
        f(u"Zakazka"_s)->SetValue(d.Zakazka);
    };
    const auto takeAccounts = [&]() {
        // At most one account is completed by the paid document's analytic part.
        TField* md = f(u"UcetMD"_s);
        TField* dal = f(u"UcetD"_s);
        // Both accounts are read before either is changed, so the two conditions below judge the
        // same state.
        const QString ucetMD = md->AsString(), ucetD = dal->AsString();
        // An account the paid document completes follows the next kind as
        // the kind's own would, unless it was typed by hand.
        const auto complete = [&](TField* account, const QString& value) {
            // Must be asked before the write: afterwards the account no longer equals the
            // remembered value and would look typed by hand.
            const bool given = AccountGivenByKind(member, ds, account);
            account->SetValue(value);
            if (!given)
                return;
            TKindGivenAccounts& memo = m_kindGivenAccounts[&ds];
            // The memory belongs to a dataset that moves between records, so an entry for another
            // record is replaced and not extended.
            if (memo.Record != PayingRecordKey(ds))
                memo = {PayingRecordKey(ds), QString(), QString()};
            (account == md ? memo.UcetMD : memo.UcetD) = value;
        };
        // The payment's debit side is completed from the document's credit side. With "321" here
        // and "321100" there the account becomes "321100"; an account that already has more than
        // three characters is left alone.
        if (d.UcetD.size() > 3 && ucetMD.size() <= 3 && ucetMD.left(3) == d.UcetD.left(3) && !ucetMD.isEmpty())
            complete(md, ucetMD.left(3) + d.UcetD.mid(3, 3));
        else if (d.UcetMD.size() > 3 && ucetD.size() <= 3 && ucetD.left(3) == d.UcetMD.left(3) && !ucetD.isEmpty())
            complete(dal, ucetD.left(3) + d.UcetMD.mid(3, 3));
    };
    f(u"Text"_s)->SetValue(d.Text);
    f(u"Firma"_s)->SetValue(d.Firma);
    takeCentres();
    takeAccounts();
    // The remaining amount is in the paid document's currency and can be used directly only when
    // the payment is in the same one.
    if (c.Mena == d.Mena) {
        // An amount already entered is never overwritten here, and neither a quiet fill nor a paid
        // document gets one.
        if (amountIsZero && Interactive && !paid) {
            if (credit) {
                // The rest of an open credit note is negative, so it is negated: -500 left to pay
                // becomes a payment of 500.
                f(u"Castka"_s)->SetValue(-d.KUhrade);
                f(u"CastkaVlastni"_s)->SetValue(-d.KUhradeVlastni);
            } else {
                f(u"Castka"_s)->SetValue(d.KUhrade);
                // In the company's currency the stored rest is taken as it is. In a foreign one
                // the own amount is converted at the paying record's rate, so it can differ from
                // the rest the document carries.
                if (c.Mena == l.FirmaString(u"Mena"_s)) {
                    f(u"CastkaVlastni"_s)->SetValue(d.KUhradeVlastni);
                } else {
                    double vlastni = 0.0;
                    QString error;
                    // If the conversion fails the user sees its error and the own amount keeps its
                    // old value, while the foreign amount above is already filled.
                    if (l.ConvertCurrencyAmount(c.Mena, c.KurzMn, c.Kurz, d.KUhrade, vlastni, error))
                        f(u"CastkaVlastni"_s)->SetValue(RoundEx(-2, vlastni));
                    else
                        MsgBoxWarning(c.Caption, error);
                }
            }
        }
    } else if (Interactive) {
        // No amount is converted between two different currencies; the user is asked to enter
        // both.
        MsgBoxWarning(c.Caption,
                      u"Měna pohledávky/závazku je jiná než je měna v dokladu úhrady, doplňte "
                      "uhrazovanou částku ručně (ve vlastní měně i v měně pohledávky/závazku)."_s);
    }
    TVatBreakdown vat;
    // Placed after the amounts, because the VAT is taken with regard to CastkaVlastni as it now
    // stands.
    if (TakeVatFromPaidDocument(f(u"DoklSRada"_s)->AsString(), f(u"DoklSCislo"_s)->AsString(),
                                f(u"CastkaVlastni"_s)->AsFloat(), f(u"KdyUcPripad"_s)->AsDate(), vat)) {
        // The advance mark is requested only in double-entry books. In other books, when no VAT
        // can be taken, the VAT already in the record stays, as the clearing below applies to
        // double entry alone.
        ApplyVat(ds, vat, advance && l.IsDoubleEntry());
    } else if (l.IsDoubleEntry()) {
        // The payment of a document whose VAT is its own carries none.
        ClearVat(ds);
    }
    Focus(dokladSField);
}

// Spreads a new kind into the record: direction, then accounts or journal column, then for one
// kind the text, and last the VAT type. PaidDokladSChanged also reaches it by writing Druh, with
// the questions switched off.
void TdmC::PaidKindChanged(TPaidMember member, TDataSet& ds)
{
    if (!IsFirmaOpen())
        return;
    ledger::TdmL& l = *ledger::dmL;
    const TPaidMemberTraits traits = PaidMemberTraits(member);
    const TPaidContext c =
        ContextOf(*this, member, ds, [this](const QString& rada) { return BankItemSeriesCurrency(rada); });
    const auto f = [&ds](const QString& name) { return ds.FieldByName(name); };
    const QString druh = f(u"Druh"_s)->AsString();
    // Taken from the record, so the type of the paid document must already be there when the kind
    // is written.
    const bool credit = f(u"TypDokladuS"_s)->AsString() == u"D"_s;
    if (!druh.isEmpty()) {
        QString smer = RegisterValue(l.taDruhy, u"Druh"_s, druh, u"SmerPlatby"_s).toString();
        // A credit note is settled the other way, so a kind with "P" gives "V" and a kind with "V"
        // gives "P".
        if (credit)
            smer = smer == u"P"_s ? u"V"_s : u"P"_s;
        f(u"SmerPlatby"_s)->SetValue(smer);
    }
    if (l.IsDoubleEntry()) {
        QString ucetMD, ucetD;
        // When nothing is found, both the accounts and the memory of them stay. An internal
        // document's header with an empty kind does count as found, so accounts a former kind gave
        // are emptied.
        if (KindAccountsFor(member, c.Rada, druh, credit, ucetMD, ucetD)) {
            // The kind fills the accounts that are empty or that a kind gave;
            // one typed by hand is replaced only when the user says so.
            TField* md = f(u"UcetMD"_s);
            TField* dal = f(u"UcetD"_s);
            // Both accounts are judged before either is written and before the memory is replaced
            // below, because the judgement depends on the old state.
            const bool mdFollows = AccountGivenByKind(member, ds, md);
            const bool dFollows = AccountGivenByKind(member, ds, dal);
            // Only a hand-typed account that the kind would really change calls for the question:
            // "501100" against "518" does, "518" against "518" or against an empty value does not.
            const auto typedDiffers = [](bool follows, const TField* account, const QString& kindValue) {
                return !follows && !kindValue.isEmpty() && account->AsString() != kindValue;
            };
            // One answer covers both accounts. Without a user or with AskOnFieldChange off there
            // is no question, and typed accounts stay.
            bool replaceTyped = false;
            if ((typedDiffers(mdFollows, md, ucetMD) || typedDiffers(dFollows, dal, ucetD)) && Interactive &&
                AskOnFieldChange)
                replaceTyped = MsgBoxQuestion(c.Caption, u"Nastavit účty podle druhu účtování?"_s) == IDYES;
            if (mdFollows || replaceTyped)
                md->SetValueQuietly(ucetMD);
            if (dFollows || replaceTyped)
                dal->SetValueQuietly(ucetD);
            // Stores what the kind offers even for an account that was kept. That does no harm, as
            // AccountGivenByKind compares the actual value with it.
            m_kindGivenAccounts[&ds] = {PayingRecordKey(ds), ucetMD, ucetD};
        }
    } else if (!druh.isEmpty()) {
        // Books other than double entry have a journal column in place of accounts; an empty kind
        // leaves the column as it was.
        f(u"Sloupec"_s)->SetValue(l.LookupDruhSloupec(druh));
    }
    if (traits.KindNameIntoText && !druh.isEmpty() && druh == l.FirmaString(u"DruhPS"_s))
        f(u"Text"_s)->SetValue(RegisterValue(l.taDruhy, u"Druh"_s, druh, u"Nazev"_s).toString());
    // Everything below concerns the VAT type of a record that is being edited; a new record and
    // household books end here.
    if (ds.State() != TDataSetState::dsEdit || l.IsHousehold())
        return;
    // The cast may yield null, which counts as no. Either the journal settings or the company is
    // enough to go on.
    const auto* firma = dynamic_cast<const data::TBoFirma*>(data::CurrentFirma());
    if (!JournalSettings().PlatDPH && !(firma && firma->PlatDPH()))
        return;
    const QString kindVat =
        druh.isEmpty() ? QString() : RegisterValue(l.taDruhy, u"Druh"_s, druh, u"TypDPH"_s).toString();
    // An equal type ends the rule, so the user is not asked to confirm a change that would do
    // nothing.
    if (kindVat == f(u"TypDPH"_s)->AsString())
        return;
    // With AskOnFieldChange off the type is set without asking, whereas the accounts above are
    // then kept. In a fill from a paid document ApplyVat may replace this type afterwards.
    if (AskOnFieldChange && MsgBoxQuestion(c.Caption, u"Nastavit typ DPH podle druhu účtování?"_s) != IDYES)
        return;
    f(u"TypDPH"_s)->SetValue(kindVat);
    Focus(f(u"Druh"_s));
}

// Keeps the two amounts together in the company's currency and, for a new record outside double
// entry, takes the VAT again when the amount has become too small for it.
void TdmC::PaidOwnAmountChanged(TPaidMember member, TDataSet& ds)
{
    if (!IsFirmaOpen())
        return;
    ledger::TdmL& l = *ledger::dmL;
    const TPaidContext c =
        ContextOf(*this, member, ds, [this](const QString& rada) { return BankItemSeriesCurrency(rada); });
    const auto f = [&ds](const QString& name) { return ds.FieldByName(name); };
    // Copies the raw value, so an empty own amount also empties the other one. In a foreign
    // currency the two are independent and Castka stays.
    if (c.Mena == l.FirmaString(u"Mena"_s))
        f(u"Castka"_s)->SetValue(f(u"CastkaVlastni"_s)->Value());
    if (ds.State() != TDataSetState::dsInsert || l.IsDoubleEntry() || f(u"DatumDPH"_s)->IsNull())
        return;
    const double vlastni = f(u"CastkaVlastni"_s)->AsFloat();
    // With VAT of 210 an amount of 1210 leaves the VAT alone, but 100 cannot contain it, so it is
    // taken again for that amount. Absolute values make the test work for negative amounts too.
    if (std::abs(vlastni) >= std::abs(f(u"DPHz"_s)->AsFloat()) + std::abs(f(u"DPHs"_s)->AsFloat()))
        return;
    TAskOff askOff(AskOnFieldChange);
    TVatBreakdown vat;
    // When no VAT can be taken from the paid document, the present figures stay.
    if (TakeVatFromPaidDocument(f(u"DoklSRada"_s)->AsString(), f(u"DoklSCislo"_s)->AsString(), vlastni,
                                f(u"KdyUcPripad"_s)->AsDate(), vat)) {
        // Double entry has already returned above, so the mark of an advance cannot apply here.
        ApplyVat(ds, vat, false);
    }
    Focus(f(u"CastkaVlastni"_s));
}

// --- the settlement of the paid document ------------------------------------------------------

bool TdmC::KindAccountsFor(TPaidMember member, const QString& rada, const QString& druh, bool credit, QString& ucetMD,
                           QString& ucetD)
{
    // Cleared first, so the path for an empty kind can report success with two empty accounts.
    ucetMD.clear();
    ucetD.clear();
    bool found = false;
    // Mind the order of arguments: LookupDruhAccounts takes the debit account first,
    // PostingAccountsOf the credit one.
    if (PaidMemberTraits(member).KindOwnAccounts)
        found = druh.isEmpty() || ledger::dmL->LookupDruhAccounts(druh, ucetMD, ucetD);
    else
        found = !druh.isEmpty() && PostingAccountsOf(rada, druh, ucetD, ucetMD);
    // A credit note is posted the other way round: a kind with debit "211" and credit "311" gives
    // debit "311" and credit "211".
    if (found && credit)
        std::swap(ucetMD, ucetD);
    return found;
}

// Identifies a record within its dataset, so that remembered accounts are not applied to a
// neighbour. If the number or the series changes, the key changes and the memory no longer fits.
QString TdmC::PayingRecordKey(TDataSet& ds)
{
    QString key;
    // A field the table does not have is skipped, so one method serves headers and items. The
    // separator keeps "1" with "12" apart from "11" with "2".
    for (const QString& name : {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s})
        if (const TField* field = ds.FindField(name))
            key += field->AsString() + u'\x1f';
    return key;
}

// Decides whether an account may be replaced without asking. It may if it is empty, if it equals
// what was remembered for this very record, or if the stored kind of an edited record gives it;
// otherwise it counts as typed by hand.
bool TdmC::AccountGivenByKind(TPaidMember member, TDataSet& ds, TField* account)
{
    const QString value = account->AsString();
    if (value.trimmed().isEmpty())
        return true;
    const bool debit = account->FieldName() == u"UcetMD"_s;
    // The key is compared as well as the value, since the map is indexed by dataset and the
    // dataset may have moved on to another record.
    if (const auto given = m_kindGivenAccounts.find(&ds); given != m_kindGivenAccounts.end() &&
                                                          given->second.Record == PayingRecordKey(ds) &&
                                                          value == (debit ? given->second.UcetMD : given->second.UcetD))
        return true;
    // A stored record's account that its stored kind gives.
    if (ds.State() != TDataSetState::dsEdit)
        return false;
    // The old values are used because Druh already holds the new kind when PaidKindChanged asks,
    // while the account still comes from the former one. The same goes for the paid document's
    // type and the series.
    const QString stored = ds.FieldByName(u"Druh"_s)->OldValue().toString();
    if (stored.isEmpty())
        return false;
    QString ucetMD, ucetD;
    const bool credit = ds.FieldByName(u"TypDokladuS"_s)->OldValue().toString() == u"D"_s;
    // The match is exact: if the kind gives "518" and the record holds "518100", the account
    // counts as typed.
    return KindAccountsFor(member, ds.FieldByName(u"DoklRada"_s)->OldValue().toString(), stored, credit, ucetMD,
                           ucetD) &&
           value == (debit ? ucetMD : ucetD);
}

// Searches the kinds of one direction for one whose opposite account has the same first three
// characters as the given account. A kind without a VAT type wins over one with it; among equals
// the first in order of Druh is taken.
QString TdmC::SettlingKind(const QString& smer, const QString& account)
{
    const QString synthetic = account.left(3);
    // The fixed prefix and the separators keep these keys distinct from others in the same map.
    const QString id = u"settling\x1f"_s + smer + u'\x1f' + synthetic;
    // Results are kept only during a batch of bank items, so outside it a change in the kinds is
    // seen at once. An empty result is kept too and spares a repeated search.
    if (m_bankItemsBatch)
        if (const auto found = m_batchRegisters.constFind(id); found != m_batchRegisters.constEnd())
            return found->toString();
    db::Database& database = SharedDb();
    SqlBuilder q;
    q.raw(u"select "_s).identList({u"Druh"_s, u"UcetMD"_s, u"UcetD"_s, u"TypDPH"_s}).raw(u" from "_s);
    q.ident(database.requireTable(ledger::dmL->taDruhy.TableName())).raw(u" where "_s);
    q.append(SqlBuilder::equals({u"SmerPlatby"_s}, {smer})).raw(u" order by "_s).ident(u"Druh"_s);
    db::Statement st = database.prepare(q);
    QString withoutVat, withVat;
    // Stops once a kind without VAT is found. If "A" with a VAT type and "B" without one both fit,
    // the result is "B"; if only "A" fits, it is "A".
    while (st.next() && withoutVat.isEmpty()) {
        // A receipt kind settles on its credit account, an expense kind on its debit one.
        const QString opposite = st.text(smer == u"P"_s ? 2 : 1).trimmed();
        if (opposite.left(3) != synthetic)
            continue;
        if (st.text(3).trimmed().isEmpty())
            withoutVat = st.text(0);
        else if (withVat.isEmpty())
            withVat = st.text(0);
    }
    const QString kind = withoutVat.isEmpty() ? withVat : withoutVat;
    if (m_bankItemsBatch)
        m_batchRegisters.insert(id, kind);
    return kind;
}

// Finds the kind for paying a document and the account the payment settles. The configured kind is
// tried first, then a kind that fits the account, and at the end the configured or the document's
// own kind whether it fits or not.
TdmC::TSettlement TdmC::SettlementOf(const TPaidRow& row)
{
    TSettlement s;
    if (!row.Found || !IsFirmaOpen())
        return s;
    ledger::TdmL& l = *ledger::dmL;
    // Outside double entry the document's own kind is used and SettledAccount stays empty.
    if (!l.IsDoubleEntry()) {
        s.Druh = row.Druh;
        return s;
    }
    const QString configured =
        l.GetDefaultDruhForDocument(SeriesAgendaOf(row.DoklSRada), row.TypDokladu, QString(), row.SmerPlatby).trimmed();
    // A receivable stands on its debit account and a payable on its credit one, so "P" with debit
    // "311001" settles "311001". Any other direction leaves the account empty.
    if (row.SmerPlatby == u"P"_s || row.SmerPlatby == u"V"_s)
        s.SettledAccount = (row.SmerPlatby == u"P"_s ? row.UcetMD : row.UcetD).trimmed();
    // Without an account there is nothing to compare a kind with, so the configured one is taken
    // as it is.
    if (s.SettledAccount.isEmpty()) {
        s.Druh = configured.isEmpty() ? row.Druh : configured;
        return s;
    }
    if (!configured.isEmpty()) {
        const QString smer = RegisterValue(l.taDruhy, u"Druh"_s, configured, u"SmerPlatby"_s).toString();
        const QString opposite =
            RegisterValue(l.taDruhy, u"Druh"_s, configured, smer == u"P"_s ? u"UcetD"_s : u"UcetMD"_s).toString();
        // The configured kind must have the same direction and meet the same first three
        // characters: for "311001" a receipt kind with credit "311" is accepted, one with "602" is
        // not and the search goes on.
        if (smer == row.SmerPlatby && opposite.left(3) == s.SettledAccount.left(3)) {
            s.Druh = configured;
            return s;
        }
    }
    s.Druh = SettlingKind(row.SmerPlatby, s.SettledAccount);
    if (s.Druh.isEmpty())
        s.Druh = configured.isEmpty() ? row.Druh : configured;
    return s;
}

// Puts the settled account on the side facing cash or bank and remembers it as given by the kind,
// so that a later change of kind may replace it.
void TdmC::SettleWithAccount(TPaidMember member, TDataSet& ds, const QString& settled, const QString& smer)
{
    if (settled.isEmpty() || (smer != u"P"_s && smer != u"V"_s))
        return;
    // A receipt credits the account it settles, an expense debits it.
    TField* opposite = ds.FieldByName(smer == u"P"_s ? u"UcetD"_s : u"UcetMD"_s);
    // An account with the same first three characters stays even if the rest differs, so "311002"
    // is not changed to "311001". One typed by hand stays too.
    if (opposite->AsString().left(3) == settled.left(3) || !AccountGivenByKind(member, ds, opposite))
        return;
    opposite->SetValueQuietly(settled);
    TKindGivenAccounts& given = m_kindGivenAccounts[&ds];
    // Only one side is remembered below, so an entry of another record is emptied first; otherwise
    // its other account would be taken for this record's.
    if (given.Record != PayingRecordKey(ds))
        given = {PayingRecordKey(ds), QString(), QString()};
    (smer == u"P"_s ? given.UcetD : given.UcetMD) = settled;
}

// Computes the payment as seen from the paid document: positive when it runs in the document's
// direction, negative when against it.
void TdmC::CalcPaidAmounts(TDataSet& ds, const QString& documentCurrency)
{
    // Zero is the answer when the document is missing or cannot be found. Both results are written
    // at the end in every case, so no value of a previous record stays behind.
    double zn = 0.0, vlastniZn = 0.0;
    db::Database* database = dbS();
    const QString rada = ds.FieldByName(u"DoklSRada"_s)->AsString();
    const QString cislo = ds.FieldByName(u"DoklSCislo"_s)->AsString();
    if (database && database->isOpen() && !cislo.isEmpty()) {
        QString smer, mena;
        if (PaidDocDirectionAndCurrency(ds, rada, cislo, smer, mena)) {
            // For a document with "P", a payment of 300 with "P" counts as 300 and one with "V" as
            // -300.
            const double sign = smer == ds.FieldByName(u"SmerPlatby"_s)->AsString() ? 1.0 : -1.0;
            vlastniZn = sign * ds.FieldByName(u"CastkaVlastni"_s)->AsFloat();
            // The amount must be in the paid document's currency: Castka if the paying document
            // shares it, CastkaCizi if that is the second currency. If neither fits it stays zero,
            // while the own amount is still given.
            if (mena == documentCurrency)
                zn = sign * ds.FieldByName(u"Castka"_s)->AsFloat();
            else if (TField* cizi = ds.FindField(u"MenaCizi"_s); cizi && !mena.isEmpty() && cizi->AsString() == mena)
                zn = sign * ds.FieldByName(u"CastkaCizi"_s)->AsFloat();
        }
    }
    ds.FieldByName(u"CaCastkaZn"_s)->SetValue(zn);
    ds.FieldByName(u"CaCastkaVlastniZn"_s)->SetValue(vlastniZn);
}

// --- defaults ---------------------------------------------------------------------------------

bool TdmC::PaymentFieldDefault(TField* field, QVariant& value)
{
    ledger::TdmL& l = *ledger::dmL;
    TDataSet& ds = *field->DataSet();
    const auto f = [&ds](const QString& name) { return ds.FieldByName(name); };
    const QString name = field->FieldName();
    const QString druh = f(u"Druh"_s)->AsString();
    // Without a kind this gives a null value, which the callers below turn into an empty text or
    // pass on.
    const auto kind = [this, &l, &druh](const QString& fieldName) {
        return druh.isEmpty() ? QVariant() : RegisterValue(l.taDruhy, u"Druh"_s, druh, fieldName);
    };
    if (name == u"ParZnak"_s) {
        // Advances keep their pairing mark.
        value = f(u"DokladS"_s)->Value();
        const QString prijate = l.FirmaString(u"UcetZalohyPrijate"_s).left(3);
        const QString poskytnute = l.FirmaString(u"UcetZalohyPoskytnute"_s).left(3);
        // If either account begins like one of the two advance accounts, the present mark is
        // returned in place of the designation. The test for empty keeps a missing account from
        // matching a setting that is not filled in.
        for (const QString& ucet : {f(u"UcetMD"_s)->AsString().left(3), f(u"UcetD"_s)->AsString().left(3)})
            if (!ucet.isEmpty() && (ucet == prijate || ucet == poskytnute))
                value = field->Value();
    } else if (name == u"Text"_s) {
        value = kind(u"Nazev"_s).toString();
    } else if (name == u"TypDPH"_s) {
        value = f(u"DatumDPH"_s)->IsNull() ? QString() : kind(u"TypDPH"_s).toString();
    } else if (name == u"DPHz"_s || name == u"DPHs"_s) {
        // The last letter of the field name picks the matching base and rate: DPHz reads ZaklDPHz
        // and ESazbaDPHz.
        const QString rate = name.right(1);
        const double base = f(u"ZaklDPH"_s + rate)->AsFloat();
        // With no base there is nothing to compute from, so the present amount is returned and a
        // tax entered by hand is kept.
        value = base == 0.0 ? field->Value()
                            : QVariant(data::FirmaVatAmount(f(u"ESazbaDPH"_s + rate)->AsFloat(), base,
                                                            l.FirmaInt(u"DPHZaokMist"_s)));
    } else if (name == u"CastkaVlastni"_s) {
        // The sum of the VAT data; nothing when none is filled in.
        std::int64_t sum = 0;
        // Tells fields that are all null, which give a null amount, from fields filled with zeros,
        // which give zero.
        bool any = false;
        // Adds whole hundredths to avoid floating-point drift: 100.10 and 21.02 become 10010 and
        // 2102, together 12112, which is 121.12.
        for (const QString& n : {u"ZaklDPHz"_s, u"DPHz"_s, u"ZaklDPHs"_s, u"DPHs"_s, u"BezDane"_s}) {
            any = any || !f(n)->IsNull();
            sum += Hundredths(f(n)->AsFloat());
        }
        value = any ? QVariant(FromHundredths(sum)) : QVariant();
    } else if (name == u"SmerPlatby"_s || name == u"Sloupec"_s) {
        // Works because the register of kinds uses the same column names as the record.
        value = kind(name);
    } else {
        return false;
    }
    return true;
}

// --- the payment checks ----------------------------------------------------------------------

TDataSet& TdmC::PaidMemberTable(TPaidMember member)
{
    switch (member) {
        case TPaidMember::CashHeader:
            return taPokladna;
        case TPaidMember::CashItem:
            return taPokladnaSD;
        case TPaidMember::BankItem:
            return taBankaP;
        case TPaidMember::IntHeader:
            return taIntDokl;
        // Stands for the internal document's item; a member added to TPaidMember without its own
        // case would land here too.
        default:
            return taIntDoklSD;
    }
}

// Checks the current record of the member's own table; the overload below takes any record with
// the same fields.
bool TdmC::CheckPaymentErrors(TPaidMember member, data::TCheckList& errors, TField* field, bool full)
{
    return CheckPaymentErrors(member, errors, PaidMemberTable(member), field, full);
}

// Adds errors to the list and returns true if it added at least one. A null field means the whole
// record, otherwise just the checks of that field run. Without full only the VAT part remains, and
// that part runs for a whole record alone.
bool TdmC::CheckPaymentErrors(TPaidMember member, data::TCheckList& errors, TDataSet& record, TField* field, bool full)
{
    if (!IsFirmaOpen())
        return false;
    ledger::TdmL& l = *ledger::dmL;
    const TPaidMemberTraits traits = PaidMemberTraits(member);
    const bool header = member == TPaidMember::CashHeader || member == TPaidMember::IntHeader;
    TDataSet& ds = record;
    const auto f = [&ds](const QString& name) { return ds.FindField(name); };
    // A null field matches every name, so one condition serves both the whole record and a single
    // field.
    const auto is = [field, &f](const QString& name) { return !field || field == f(name); };
    // The list may already hold errors from other checks, so the result is judged by growth and
    // not by whether it is empty.
    const int before = errors.Count();
    const QString druh = f(u"Druh"_s)->AsString();
    const QString smer = f(u"SmerPlatby"_s)->AsString();
    const QString mode = f(u"ZpusobUctovani"_s)->AsString();
    const bool credit = f(u"TypDokladuS"_s)->AsString() == u"D"_s;
    // Internal documents: the header may leave the direction empty and
    // ties it to the kind only in books other than double entry; an item
    // is judged by its document's direction and paid document type in its
    // VAT part, and its column is checked only with it.
    const bool internal = member == TPaidMember::IntHeader || member == TPaidMember::IntItem;
    const bool intItem = member == TPaidMember::IntItem;
    const bool doubleEntry = l.IsDoubleEntry();
    QString vatSmer = smer;
    bool vatCredit = credit;
    // If the header's table is closed or empty, the item is judged by its own direction and type.
    if (intItem && taIntDokl.Active() && !taIntDokl.IsEmpty()) {
        vatSmer = taIntDokl.FieldByName(u"SmerPlatby"_s)->AsString();
        vatCredit = taIntDokl.FieldByName(u"TypDokladuS"_s)->AsString() == u"D"_s;
    }
    // The kind is looked up only by the checks that need it (a field's
    // validation mostly does not).
    std::optional<bool> druhKnown;
    const auto druhFound = [&]() {
        if (!druhKnown)
            druhKnown = !druh.isEmpty() && !RegisterValue(l.taDruhy, u"Druh"_s, druh, u"Druh"_s).isNull();
        return *druhKnown;
    };
    if (full) {
        int count = 0;
        // An internal document asks for a missing value in full words.
        const bool shortRequired = !internal;
        if (!field) {
            // An internal document needs its kind only in books other than
            // double entry; an item its kind never and its date only when
            // it posts itself.
            if (!internal || (!intItem && !doubleEntry))
                ledger::CheckRequiredField(f(u"Druh"_s), errors, count, shortRequired);
            if (!intItem || mode == u"A"_s)
                ledger::CheckRequiredField(f(u"KdyUcPripad"_s), errors, count, shortRequired);
        }
        // The right to post is asked only when a record is being changed, so browsing older
        // records does not report it. The entity comes from the member's traits.
        if (!field && ds.State() != TDataSetState::dsBrowse && mode == u"A"_s && data::CurrentUser &&
            !data::CurrentUser->HasRight(traits.Entity, 260))
            errors.Add(
                u"Nemáte právo automaticky zaúčtovat do deníku. Změňte způsob účtování nebo upravte "
                "uživatelská práva."_s,
                f(u"ZpusobUctovani"_s));
        for (const QString& name : {u"VarSym"_s, u"SpecSym"_s, u"KonSym"_s}) {
            TField* sym = f(name);
            if (!sym || !is(name))
                continue;
            // Stops at the first wrong character, so each symbol gives one error at most; an empty
            // symbol passes.
            for (const QChar ch : sym->AsString())
                if (ch < u'0' || ch > u'9') {
                    errors.Add(u"Chybný nenumerický znak. Zadejte pouze číslice (0..9)."_s, sym);
                    break;
                }
        }
        // An empty kind is left to the check of required values above, so it is not reported
        // twice.
        if (is(u"Druh"_s) && !druh.isEmpty() && !druhFound())
            errors.Add(u"Chybný druh účtování %1. Opravte druh nebo jej doplňte do seznamu druhů."_s.arg(druh),
                       f(u"Druh"_s));
        if (is(u"SmerPlatby"_s) && smer != u"P"_s && smer != u"V"_s && !(internal && smer.isEmpty()))
            errors.Add(u"Chybný směr platby %1 (seznam možných hodnot zobrazíte klávesou F12)."_s.arg(smer),
                       f(u"SmerPlatby"_s));
        // Credit notes are left out, since PaidKindChanged reverses their direction against the
        // kind. An unknown kind is left out as well, having its own error.
        if (is(u"SmerPlatby"_s) && (!internal || !doubleEntry) && druhFound() && !credit &&
            RegisterValue(l.taDruhy, u"Druh"_s, druh, u"SmerPlatby"_s).toString() != smer)
            errors.Add(
                u"Směr platby neodpovídá zadanému druhu. Opravte směr platby nebo zkontrolujte směr platby v "
                "seznamu druhů."_s,
                f(u"SmerPlatby"_s));
        if (doubleEntry) {
            // Accounts are required only when the record posts itself in mode "A" and the whole
            // record is checked; otherwise they may be empty, but not wrong.
            if (!field && mode == u"A"_s) {
                ledger::CheckRequiredField(f(u"UcetMD"_s), errors, count, shortRequired);
                ledger::CheckRequiredField(f(u"UcetD"_s), errors, count, shortRequired);
            }
            for (const QString& name : {u"UcetMD"_s, u"UcetD"_s}) {
                const QString ucet = f(name)->AsString();
                if (!is(name) || ucet.isEmpty())
                    continue;
                // An account missing from the chart gives just that error; the test for analytic
                // accounts makes sense only for one that exists.
                if (RegisterValue(l.taRozvrh, u"Ucet"_s, ucet, u"Ucet"_s).isNull())
                    errors.Add(
                        u"Účet %1 není v účtovém rozvrhu. Opravte účet nebo jej doplňte do účtového "
                        "rozvrhu."_s.arg(ucet),
                        f(name));
                else if (RegisterValue(l.taRozvrh, u"Ucet"_s, ucet, u"PocetAU"_s).toInt() != 0)
                    errors.Add(
                        u"Použitý syntetický účet %1 bez analytiky. U účtů, které mají v účtovém rozvrhu "
                        "analytické účty, použijte analytický účet."_s.arg(ucet),
                        f(name));
            }
        } else if (is(u"Sloupec"_s) || member == TPaidMember::IntHeader) {
            // An internal document's unknown column is told whatever field
            // is checked.
            const QString sloupec = f(u"Sloupec"_s)->AsString();
            const bool household = l.IsHousehold();
            // An unknown kind has no column to compare with, so this is skipped for it and only
            // the column's own existence is tested.
            if (is(u"Sloupec"_s) && druhFound() && l.LookupDruhSloupec(druh) != sloupec)
                errors.Add(household ? u"Skupina příjmů a výdajů neodpovídá zadanému druhu. Zadejte znovu druh příjmů "
                                       "a výdajů, skupina se nastaví automaticky."_s
                                     : u"Sloupec deníku neodpovídá zadanému druhu. Zkontrolujte sloupec v seznamu "
                                       "druhů, zadejte znovu druh účtování. Sloupec se nastaví automaticky."_s,
                           f(u"Sloupec"_s));
            if (!sloupec.isEmpty() && RegisterValue(l.taSloupce, u"Sloupec"_s, sloupec, u"Sloupec"_s).isNull())
                errors.Add(household ? u"Skupina není v seznamu skupin příjmů a výdajů. Opravte skupinu nebo ji "
                                       "doplňte do seznamu skupin."_s
                                     : u"Chybný sloupec peněžního deníku %1. Opravte sloupec nebo jej vyberte "
                                       "ze seznamu."_s.arg(sloupec),
                           f(u"Sloupec"_s));
        }
        if (is(u"ZpusobUctovani"_s)) {
            // A header carries "S" for its items and must name a mode; an item may leave it empty.
            const QString modes = header ? u"ANP?S"_s : u"ANP?"_s;
            // The length is tested because contains finds any substring: "NP" is part of "ANP?"
            // and would pass without it.
            if (mode.isEmpty() ? header : (mode.size() != 1 || !modes.contains(mode)))
                errors.Add(u"Chybný způsob účtování %1 (seznam možných hodnot zobrazíte klávesou F12)."_s.arg(mode),
                           f(u"ZpusobUctovani"_s));
        }
    }
    if (!field) {
        const bool hasDate = !f(u"DatumDPH"_s)->IsNull();
        const QString typ = f(u"TypDPH"_s)->AsString();
        double amounts = 0.0;
        // Absolute values keep a base of 100 and another of -100 from cancelling out and looking
        // like no VAT data.
        for (const QString& name : {u"ZaklDPHz"_s, u"DPHz"_s, u"ZaklDPHs"_s, u"DPHs"_s, u"BezDane"_s})
            amounts += std::abs(RoundEx(-2, f(name)->AsFloat()));
        if (hasDate && typ.isEmpty())
            errors.Add(
                u"Zadané datum DPH a nevyplněný typ DPH. Zadejte typ DPH (seznam možných hodnot zobrazíte "
                "klávesou F12)."_s,
                f(u"TypDPH"_s));
        else if (hasDate && RegisterValue(l.taSDph, u"TypDPH"_s, typ, u"TypDPH"_s).isNull())
            errors.Add(
                u"Typ DPH %1 není v seznamu typů DPH. Opravte typ DPH nebo jej doplňte do seznamu typů DPH."_s.arg(typ),
                f(u"TypDPH"_s));
        if (!hasDate && amounts != 0.0)
            errors.Add(
                u"Nezadané datum DPH a vyplněné informace o DPH. U zdanitelného plnění doplňte datum DPH, u "
                "nezdanitelného plnění smažte informace o DPH."_s,
                f(u"DatumDPH"_s));
        if (hasDate && amounts == 0.0)
            errors.Add(
                u"Zadané datum DPH a nevyplněné informace o DPH. U zdanitelného plnění doplňte informace o "
                "DPH, u nezdanitelného plnění smažte datum DPH."_s,
                f(u"DatumDPH"_s));
        // A paid credit note reverses the direction, so the kind of supply cannot be judged by it
        // and the check is skipped.
        if (hasDate && !typ.isEmpty() && !vatCredit) {
            const QString plneni = RegisterValue(l.taSDph, u"TypDPH"_s, typ, u"Plneni"_s).toString();
            // A receipt needs "U", an expense anything starting with "P" or "V". An empty
            // direction, which an internal document may have, fits any type.
            const bool fits = vatSmer == u"P"_s   ? plneni == u"U"_s
                              : vatSmer == u"V"_s ? plneni.startsWith(u'P') || plneni.startsWith(u'V')
                                                  : true;
            if (!fits)
                errors.Add(
                    u"Typ DPH neodpovídá zadanému druhu (resp. typ plnění neodpovídá směru platby). Uveďte typ "
                    "DPH do souladu s druhem (resp. směrem platby)- u příjmu má být uskutečněné plnění, u "
                    "výdeje přijaté plnění nebo vrácení daně cizincům."_s,
                    f(u"TypDPH"_s));
        }
    }
    return errors.Count() > before;
}

// Works on the current record of the member's own table, like the matching overload for errors.
bool TdmC::CheckPaymentWarnings(TPaidMember member, data::TCheckList& warnings, TField* field, bool full)
{
    return CheckPaymentWarnings(member, warnings, PaidMemberTable(member), field, full);
}

// Looks for things that are allowed but suspicious, and returns true if it added one. It judges
// only the record as a whole, so a call for a single field returns false at once.
bool TdmC::CheckPaymentWarnings(TPaidMember member, data::TCheckList& warnings, TDataSet& record, TField* field,
                                bool full)
{
    if (field || !IsFirmaOpen())
        return false;
    ledger::TdmL& l = *ledger::dmL;
    TDataSet& ds = record;
    const auto f = [&ds](const QString& name) { return ds.FindField(name); };
    const auto amount = [&f](const QString& name) { return RoundEx(-2, f(name)->AsFloat()); };
    const int before = warnings.Count();
    const QDate datumDPH = f(u"DatumDPH"_s)->AsDate();
    const bool hasDate = datumDPH.isValid();
    const QString typ = f(u"TypDPH"_s)->AsString();
    const bool zpracovat = f(u"ZpracovatDPH"_s)->AsBoolean();
    const QString dokladS = f(u"DokladS"_s)->AsString();
    QString paidType;
    // The type is read from the register and not from TypDokladuS in the record. A designation
    // that is not found gives an empty type and so is not an advance.
    if (!dokladS.isEmpty()) {
        db::Database& database = SharedDb();
        SqlBuilder q;
        q.raw(u"select "_s).ident(u"TypDokladu"_s).raw(u" from "_s).ident(database.requireTable(u"CPZ.DB"_s));
        q.raw(u" where "_s).append(SqlBuilder::equals({u"DokladS"_s}, {dokladS}));
        paidType = database.scalar(q).toString();
    }
    const bool advance = paidType == u"P"_s || paidType == u"Z"_s;
    double basic = 0.0, reduced = 0.0;
    // The legal rates come from the general registers.
    if (hasDate && data::GeneralDatabasesSet() && data::GetVatRatesAtDate(datumDPH, basic, reduced)) {
        // Both rates are rounded to two decimals before the comparison, and a table without the
        // rate field is passed over.
        if (TField* e = f(u"ESazbaDPHz"_s); e && RoundEx(-2, e->AsFloat()) != RoundEx(-2, basic))
            warnings.Add(u"Základní sazba DPH je rozdílná od sazby zadané v legislativních parametrech."_s, e);
        if (TField* e = f(u"ESazbaDPHs"_s); e && RoundEx(-2, e->AsFloat()) != RoundEx(-2, reduced))
            warnings.Add(u"Snížená sazba DPH je rozdílná od sazby zadané v legislativních parametrech."_s, e);
    }
    // For the payment of an advance the kind is not compared with the VAT; for any other payment
    // and for records without a paid document it is.
    if (dokladS.isEmpty() || !advance) {
        QString message;
        if (l.CheckDruhMatchesVat(f(u"Druh"_s)->AsString(), zpracovat, datumDPH, message))
            warnings.Add(message, f(u"DatumDPH"_s));
    }
    if (zpracovat) {
        // The marks only complete the texts below; without the general registers they stay empty
        // and the tax is still compared.
        QString oznZ, oznS, ozn0;
        if (data::GeneralDatabasesSet())
            data::GetVatMarksAtDate(datumDPH, oznZ, oznS, ozn0);
        if (l.IsVatAmountOutOfTolerance(true, reduced, basic, amount(u"DPHz"_s), amount(u"ZaklDPHz"_s)))
            warnings.Add(
                u"Daň neodpovídá základu daně v sazbě %1 (větší rozdíl, než jaký vzniká výpočtem z ceny s "
                "daní a zaokrouhlením)."_s.arg(oznZ),
                f(u"DPHz"_s));
        if (l.IsVatAmountOutOfTolerance(false, reduced, basic, amount(u"DPHs"_s), amount(u"ZaklDPHs"_s)))
            warnings.Add(
                u"Daň neodpovídá základu daně v sazbě %1 (větší rozdíl, než jaký vzniká výpočtem z ceny s "
                "daní a zaokrouhlením)."_s.arg(oznS),
                f(u"DPHs"_s));
    }
    // The call also names the amounts that do not belong to the VAT type, and the message lists
    // them separated by commas.
    if (hasDate) {
        QStringList list;
        if (l.ListAmountsWithoutVatReturnLine(typ, amount(u"ZaklDPHz"_s), amount(u"DPHz"_s), amount(u"ZaklDPHs"_s),
                                              amount(u"DPHs"_s), amount(u"BezDane"_s), datumDPH, list))
            warnings.Add(
                u"Vyplnění údajů DPH neodpovídá zadanému typu DPH. U typu %1 se nezadává %2. Vyplňte jen "
                "údaje, které mají uveden řádek přiznání v seznamu typů DPH."_s.arg(typ, list.join(u", "_s)),
                f(u"TypDPH"_s));
    }
    const TPaidContext c =
        ContextOf(*this, member, ds, [this](const QString& rada) { return BankItemSeriesCurrency(rada); });
    const bool internal = member == TPaidMember::IntHeader || member == TPaidMember::IntItem;
    // In a foreign currency PaidOwnAmountChanged does not fill Castka from the own amount, so it
    // is easily left at zero.
    if (c.Mena != l.FirmaString(u"Mena"_s) && amount(u"Castka"_s) == 0.0)
        warnings.Add(internal ? u"Nezadaná částka v cizí měně. U dokladové řady s cizí měnou zadejte částku v cizí "
                                "měně (v záložce Měna)."_s
                              : u"Nezadaná částka v cizí měně. U dokladové řady s cizí měnou zadejte částku v cizí "
                                "měně (pokud není viditelná, vyberte pohled s cizí měnou nebo upravte pohled F5)."_s,
                     f(u"Castka"_s));
    // Advances are left out because their payment carries the VAT itself.
    if (!dokladS.isEmpty() && zpracovat && !advance)
        warnings.Add(
            u"Nastaven příznak \"Zahrnout do zpracování DPH\" u úhrady pohledávky nebo závazku. Zkontrolujte, "
            "zda není příznak zpracování DPH nastaven v uhrazovaném dokladu v záznamu pohledávek a závazků "
            "nebo vystavených či přijatých faktur."_s,
            f(u"ZpracovatDPH"_s));
    // A composite internal document takes its VAT from its items.
    const bool composite = member == TPaidMember::IntHeader &&
                           (f(u"SlozenyDokl"_s)->AsBoolean() || f(u"ZpusobUctovani"_s)->AsString() == u"S"_s);
    // The same rule by which PaidDokladSChanged sets the flag when no document is paid: the flag
    // and the VAT date go together.
    if (dokladS.isEmpty() && zpracovat != hasDate && !composite)
        warnings.Add(
            u"Příznak \"Zahrnout do zpracování DPH\" neodpovídá nastavení data DPH. U zdanitelných plnění "
            "příznak nastavte, u záznamů bez DPH zrušte."_s,
            f(u"ZpracovatDPH"_s));
    const double vlastni = amount(u"CastkaVlastni"_s);
    if (full) {
        const bool foreignType = RegisterValue(l.taSDph, u"TypDPH"_s, typ, u"Zahranicni"_s).toBool();
        const double celkemV = amount(u"ZaklDPHz"_s) + amount(u"DPHz"_s) + amount(u"ZaklDPHs"_s) + amount(u"DPHs"_s) +
                               amount(u"BezDane"_s);
        // A difference below 1 passes as rounding: parts adding up to 1210 accept 1210.40 and warn
        // at 1211. Signs are ignored, and a foreign VAT type is not compared.
        if (hasDate && (amount(u"ZaklDPHz"_s) != 0.0 || amount(u"ZaklDPHs"_s) != 0.0) && !foreignType &&
            std::abs(std::abs(celkemV) - std::abs(amount(u"Castka"_s))) >= 1.0)
            warnings.Add(
                u"Celková částka neodpovídá součtu základů daně, DPH a nezdanitelného plnění. Zkontrolujte "
                "zda chcete záznam takto ponechat."_s,
                f(u"CastkaVlastni"_s));
        // An internal document's header is not asked: a composite one
        // takes its amount from its lines, none while it has none.
        if (member != TPaidMember::IntHeader && ds.State() != TDataSetState::dsBrowse && amount(u"Castka"_s) == 0.0)
            warnings.Add(u"Nulová částka."_s, f(u"CastkaVlastni"_s));
        // Only the item is asked, and only while its header is at hand; mode "A" in both would
        // have the document posted from two places.
        if (member == TPaidMember::IntItem && f(u"ZpusobUctovani"_s)->AsString() == u"A"_s && taIntDokl.Active() &&
            !taIntDokl.IsEmpty() && taIntDokl.FieldByName(u"ZpusobUctovani"_s)->AsString() == u"A"_s)
            warnings.Add(
                u"Nastaven automatický způsob účtování v položce i v hlavičce souhrnného dokladu. Účtování "
                "by se mělo provádět buď jen z hlavičky nebo jen z položek."_s,
                f(u"ZpusobUctovani"_s));
    }
    // Runs without full too. VAT of 210 in an amount of 200 is reported, in 210 or more it is not.
    if (hasDate && std::abs(vlastni) < std::abs(amount(u"DPHz"_s)) + std::abs(amount(u"DPHs"_s)))
        warnings.Add(u"Celková částka je menší než DPH. Zkontrolujte."_s, f(u"CastkaVlastni"_s));
    return warnings.Count() > before;
}

}  // namespace pelorn::documents
