// The currency cascades of invoice headers: the rate of a chosen currency,
// the own-currency amounts following the foreign ones at the header's rate,
// the items re-priced from their foreign prices at a new rate, the rounding
// of a received total and the split of an issued cash total; and the
// module's confirmations and check switches.
#include "invoicing/data/DataModS.h"

#include "data/DRules.h"
#include "data/DataModUtils.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TField.h"

namespace pelorn::invoicing {

using data::SumOfFive;
using dataset::TDataSet;
using dataset::TField;
using namespace Qt::Literals::StringLiterals;

namespace {

// Keeps the amounts of an invoice header consistent while its fields change.
// InstallInvoiceCurrencyRules hangs handlers on the fields when a header table opens; a new
// currency writes the rate, and a new rate recalculates the own-currency totals and, where there
// are items, their prices. In a foreign currency amounts flow from the foreign fields to the own
// ones, in the home currency the other way, so the two directions do not chase each other. Scope
// objects hold the temporary states, such as suspended confirmations, so that they end with the
// block.
double FieldNum(TDataSet& ds, const QString& name) { return ds.FieldByName(name)->AsFloat(); }

// The five parts are the bases and VAT amounts of the two rates and the untaxed amount. The
// rounding is not among them, so a caller adds it itself. A result of zero is taken by
// ReceivedRoundingChanged to mean that no VAT table has been entered.
double VatTableTotal(TDataSet& h)
{
    return SumOfFive(FieldNum(h, u"ZaklDPHz"_s), FieldNum(h, u"ZaklDPHs"_s), FieldNum(h, u"DPHz"_s),
                     FieldNum(h, u"DPHs"_s), FieldNum(h, u"BezDane"_s));
}

}  // namespace

// Keeps a reference to the switch, so the switch must outlive the guard. The former value is
// copied before the body turns the switch off.
TdmS::TCheckSwitchOff::TCheckSwitchOff(bool& checkSwitch) : m_switch(checkSwitch), m_previous(checkSwitch)
{
    m_switch = false;
}

// Puts back the value found, not a plain true. Guards can thus be nested: the inner one finds
// false and leaves false, and the outer one brings back the original state.
TdmS::TCheckSwitchOff::~TCheckSwitchOff() { m_switch = m_previous; }

void TdmS::SetTableConfirmations(bool confirmPost, bool confirmDelete)
{
    // Applies one pair of settings to the listed tables. A new table of the module has to be added
    // here, or it keeps its own setting when the rest is switched.
    for (TFTable* t :
         {&taPrijateFaktH, &taPrijateFaktP, &taVydaneFaktH, &taVydaneFaktP, &taSklOperH, &taSklOperP, &taCenik,
          &taSklady, &taSkupiny, &taTypyPoh, &taObjH, &taObjP, &taVyrCis, &taCenikV, &taIntra, &taKodyKN}) {
        t->SetConfirmUsrPost(confirmPost);
        t->SetConfirmUsrDelete(confirmDelete);
    }
}

void TdmS::SetDisplayLabels()
{
    // The inherited labels must come first, as they could otherwise overwrite the four set below.
    TdmSSklad::SetDisplayLabels();
    // The agenda headers are named as their agendas, whatever the general
    // table descriptions call them.
    taVydaneFaktH.SetDisplayLabel(u"Vydané faktury"_s);
    taPrijateFaktH.SetDisplayLabel(u"Přijaté faktury"_s);
    taObjH.SetDisplayLabel(u"Objednávky"_s);
    taSklOperH.SetDisplayLabel(u"Skladové operace"_s);
}

// The result may be used only after true. After false the user has seen the reason, and the
// callers here leave the target field as it was.
bool TdmS::ConvertOrWarn(TFTable& header, double amount, double& result)
{
    QString error;
    if (ConvertForHeader(header, amount, result, error))
        return true;
    MsgBoxWarning(QString(), error);
    return false;
}

void TdmS::ApplyRateRule(bool received)
{
    TFTable& h = Side(received).header;
    const QString mena = h.FieldByName(u"Mena"_s)->AsString();
    // The VAT date decides the rate, and KdyVyhotUD stands in when it is empty.
    const QDate date = h.FieldByName(u"DatumDPH"_s)->IsNull() ? h.FieldByName(u"KdyVyhotUD"_s)->AsDate()
                                                              : h.FieldByName(u"DatumDPH"_s)->AsDate();
    TFTable& meny = Ledger().taMeny;
    const bool emu = meny.Lookup(u"Mena"_s, mena, u"EMU"_s).toBool();
    // For a currency flagged EMU the unit is read from the EUR row, on received invoices in each
    // case and on issued ones only while GetFirmaPrepMenyPomerem() is false. The rate itself is
    // still asked for under the header's own currency.
    const bool emuUnit = emu && (received || !GetFirmaPrepMenyPomerem());
    QVariant unit = meny.Lookup(u"Mena"_s, emuUnit ? u"EUR"_s : mena, u"Mnozstvi"_s);
    h.FieldByName(u"Kurz"_s)->SetAsFloat(Ledger().GetCurrencyRateForDate(mena, date));
    // A unit that is missing or zero is stored as 1, so this method does not put a zero into
    // KurzMn. A unit of 100 is stored as 100.
    h.FieldByName(u"KurzMn"_s)->SetAsFloat(unit.isNull() || unit.toDouble() == 0 ? 1.0 : unit.toDouble());
}

// Walks through the items of the header and gives each a new own-currency price. Agendas other
// than PF and VF are left without any change.
void TdmS::ReconvertInvoiceItems(const QString& agenda)
{
    if (agenda != u"PF"_s && agenda != u"VF"_s)
        return;
    const bool received = agenda == u"PF"_s;
    TSide side = Side(received);
    TFTable& header = side.header;
    TFTable& items = side.items;
    // The items are stored at once: their stored state at the edit's start
    // is kept for a cancel of the header's edit.
    KeepItemsAtEditStart(received);
    // The loop below moves the cursor of the table the user may be looking at, so the current item
    // is remembered first.
    const dataset::TBookmark current = items.GetBookmark();
    // Without this the user could be asked to confirm the saving of each item in the loop. The
    // returned value is what the restoring call needs to bring the former settings back.
    const quint16 confirmations = data::SuspendTableConfirmations(items);
    items.DisableControls();
    // The items' own store rules stay out (the header's edit goes on and
    // stores its totals itself); the amount cascade of the fields runs.
    struct TRestore {
        TFTable& items;
        // Only a reference is kept, which holds because the bookmark is declared before the guard
        // and so is destroyed after it.
        const dataset::TBookmark& bookmark;
        quint16 confirmations;
        // Runs on an exception as well, so the table is not left with its controls disabled. The
        // cursor goes back before the controls are enabled, so they do not show the item where the
        // loop ended.
        ~TRestore()
        {
            data::RestoreTableConfirmations(items, confirmations);
            if (!bookmark.isEmpty() && items.BookmarkValid(bookmark))
                items.GotoBookmark(bookmark);
            items.EnableControls();
        }
    } restore{items, current, confirmations};
    // Declared after the restoring guard and therefore destroyed before it: the held events are
    // released first, and then the cursor returns.
    const dataset::THeldEvents events(items, dataset::heBeforeEdit | dataset::heAskBeforeSave | dataset::heBeforeWrite |
                                                 dataset::heAfterWrite | dataset::heCancel);
    // Each item is priced again from its foreign unit price at the new rate
    // (never its own-currency amount converted a second time); the amount
    // cascade then gives its VAT and base.
    for (items.First(); !items.Eof(); items.Next()) {
        TField* foreignPrice = items.FieldByName(u"JednCenaC"_s);
        // An item without a foreign price has nothing to convert, and one marked Zaloha keeps its
        // price.
        if (foreignPrice->IsNull() || items.FieldByName(u"Zaloha"_s)->AsBoolean())
            continue;
        double price = 0;
        QString error;
        // An item that cannot be converted keeps its old price and the loop goes on. The error
        // text is not shown here, unlike in ConvertOrWarn.
        if (!ConvertForHeader(header, foreignPrice->AsFloat(), price, error))
            continue;
        items.Edit();
        items.FieldByName(u"JednCena"_s)->SetAsFloat(price);
        items.Post();
    }
}

void TdmS::InstallInvoiceCurrencyRules()
{
    for (const bool received : {true, false}) {
        TFTable& header = Side(received).header;
        // The handlers are set after each opening, on the fields the open table then has. They
        // capture the side as a value, because the loop variable is gone by the time they run.
        data::Rules(header).On(data::TRecordEvent::AfterOpen, [this, received](TDataSet& ds) {
            ds.FieldByName(u"Mena"_s)->OnChange = [this, received](TField& f) {
                ApplyRateRule(received);
                TDataSet& h = *f.DataSet();
                if (received) {
                    // Has to follow ApplyRateRule, which has just written the Kurz copied here.
                    h.FieldByName(u"KurzDPH"_s)->SetValue(h.FieldByName(u"Kurz"_s)->Value());
                } else {
                    const bool foreign = IsForeign(taVydaneFaktH);
                    h.FieldByName(u"DovozVyvoz"_s)->SetAsBoolean(foreign);
                    // DovozVyvoz follows the currency both ways, while ZaokCelkem is set only for
                    // a foreign currency and is not set back on a return to the home one.
                    if (foreign)
                        h.FieldByName(u"ZaokCelkem"_s)->SetAsInteger(-2);
                }
            };
            const auto foreignAmount = [this, received](const QString& own) {
                // The inner lambda copies the field name. A reference would point to a temporary
                // string that ends with the line where the handler is assigned.
                return [this, received, own](TField& f) {
                    TFTable& h = Side(received).header;
                    const bool noItems = h.FieldByName(u"PocetPolozek"_s)->AsInteger() == 0;
                    // On an issued invoice with items a change of the foreign total is not
                    // converted here. A received one is converted with or without items, but only
                    // an amount without items goes through RoundEx.
                    if (!IsForeign(h) || (!received && !noItems))
                        return;
                    double value = 0;
                    if (ConvertOrWarn(h, f.AsFloat(), value))
                        h.FieldByName(own)->SetAsFloat(noItems ? RoundEx(-2, value) : value);
                };
            };
            ds.FieldByName(u"Celkem"_s)->OnChange = foreignAmount(u"CelkemVlastni"_s);
            ds.FieldByName(u"Zalohy"_s)->OnChange = foreignAmount(u"ZalohyVlastni"_s);
            const auto rateChanged = [this, received](bool withItems) {
                return [this, received, withItems](TField&) {
                    TFTable& h = Side(received).header;
                    if (!IsForeign(h))
                        return;
                    double celkem = 0, zalohy = 0;
                    // The total and the advances are converted separately, so a failure of one
                    // still lets the other be stored.
                    const bool converted = ConvertOrWarn(h, FieldNum(h, u"Celkem"_s), celkem);
                    if (converted)
                        h.FieldByName(u"CelkemVlastni"_s)->SetAsFloat(celkem);
                    if (ConvertOrWarn(h, FieldNum(h, u"Zalohy"_s), zalohy))
                        h.FieldByName(u"ZalohyVlastni"_s)->SetAsFloat(zalohy);
                    // The items are priced again only after the total was converted, so a rate
                    // that has just failed is not tried on them as well.
                    if (withItems && converted && h.FieldByName(u"PocetPolozek"_s)->AsInteger() > 0)
                        ReconvertInvoiceItems(Side(received).agenda);
                };
            };
            ds.FieldByName(u"Kurz"_s)->OnChange = rateChanged(true);
            ds.FieldByName(u"KurzMn"_s)->OnChange = rateChanged(false);
            // In the home currency the own amount is the source and is copied to the foreign field
            // as a value, so an empty field stays empty. In a foreign currency only the rounding
            // of an issued invoice is refreshed.
            const auto ownAmount = [this, received](const QString& foreignName, bool split) {
                return [this, received, foreignName, split](TField& f) {
                    TFTable& h = Side(received).header;
                    if (IsForeign(h)) {
                        if (split)
                            h.FieldByName(u"Zaokrouhleni"_s)->SetAsFloat(IssuedRounding());
                        return;
                    }
                    h.FieldByName(foreignName)->SetValue(f.Value());
                    if (split) {
                        // The split rewrites the VAT fields from which the rounding is calculated,
                        // so the rounding is read after it.
                        SplitIssuedCashTotal();
                        h.FieldByName(u"Zaokrouhleni"_s)->SetAsFloat(IssuedRounding());
                    }
                };
            };
            ds.FieldByName(u"CelkemVlastni"_s)->OnChange = ownAmount(u"Celkem"_s, !received);
            ds.FieldByName(u"ZalohyVlastni"_s)->OnChange = ownAmount(u"Zalohy"_s, false);
            if (received)
                ds.FieldByName(u"Zaokrouhleni"_s)->OnChange = [this](TField& f) { ReceivedRoundingChanged(f); };
        });
    }
}

double TdmS::IssuedRounding()
{
    // The calculated rounding, current after every change of a stored field.
    return taVydaneFaktH.FieldByName(u"CaZaokrouhleni"_s)->AsFloat();
}

// Recalculates base and VAT from a cash total typed in by hand, for an invoice without items that
// falls under the half-rounding rule. One rate keeps its amounts and the other takes the rest:
// with a total of 900, ZaklDPHz 500 and DPHz 105, the rest of 295 is divided between DPHs and
// ZaklDPHs.
void TdmS::SplitIssuedCashTotal()
{
    TFTable& h = taVydaneFaktH;
    const TCashInvoice cash = VydaneFaktCash();
    if (h.FieldByName(u"PocetPolozek"_s)->AsInteger() != 0 || !cash.KdyVyhotUD.isValid() ||
        cash.KdyVyhotUD < kCashHalfRoundingFrom || !VydaneFaktCashNeedsHalfRounding(cash))
        return;
    TVatRounding r = HeaderVatRounding(h);
    // The rest includes its VAT, so LineVat has to take the tax out of it and not add it on top.
    // The setting is changed in the local copy only.
    r.PricesWithVat = true;
    struct TFlag {
        // Marks that the split is writing the header, and ends with false on every way out, even
        // through an exception. Unlike TCheckSwitchOff it does not restore a former value.
        bool& flag;
        explicit TFlag(bool& f) : flag(f) { flag = true; }
        ~TFlag() { flag = false; }
    } active(VydaneFaktCelkemVlastniActive);
    const double total = FieldNum(h, u"CelkemVlastni"_s) - FieldNum(h, u"CelkemBezOzn"_s) - FieldNum(h, u"BezDane"_s);
    const double z = FieldNum(h, u"SazbaDPHz"_s);
    const double s = FieldNum(h, u"SazbaDPHs"_s);
    // The reduced rate takes the rest whenever its VAT is not zero, otherwise the base rate does.
    // If both VAT amounts are zero, nothing is written.
    if (FieldNum(h, u"DPHs"_s) != 0) {
        const double rest = total - FieldNum(h, u"ZaklDPHz"_s) - FieldNum(h, u"DPHz"_s);
        const double vat = LineVat(r, s, rest);
        h.FieldByName(u"DPHs"_s)->SetAsFloat(vat);
        // The base is the rest less the VAT, not a separately rounded figure, so the two add up to
        // the rest.
        h.FieldByName(u"ZaklDPHs"_s)->SetAsFloat(rest - vat);
    } else if (FieldNum(h, u"DPHz"_s) != 0) {
        const double rest = total - FieldNum(h, u"ZaklDPHs"_s) - FieldNum(h, u"DPHs"_s);
        const double vat = LineVat(r, z, rest);
        h.FieldByName(u"DPHz"_s)->SetAsFloat(vat);
        h.FieldByName(u"ZaklDPHz"_s)->SetAsFloat(rest - vat);
    }
}

void TdmS::ReceivedRoundingChanged(TField& field)
{
    TFTable& h = taPrijateFaktH;
    const int index = field.Index();
    const double oldValue = index < PrijateFaktHOldValues.size() ? PrijateFaktHOldValues.at(index).toDouble() : 0.0;
    const double newValue = field.AsFloat();
    // While the recalculation runs it looks after the totals itself, so here the new value is just
    // remembered.
    if (!PrijateFaktRecalcActive) {
        const bool foreign = IsForeign(h);
        const double table = VatTableTotal(h);
        // With items, or without a VAT table, the total itself is corrected: the old rounding goes
        // out and the new one in. A total of 1000.40 with rounding changed from 0 to -0.40 becomes
        // 1000.00; changed again to 0.60 it becomes 1001.00.
        if (h.FieldByName(u"PocetPolozek"_s)->AsInteger() > 0 || table == 0) {
            const QString total = foreign ? u"Celkem"_s : u"CelkemVlastni"_s;
            h.FieldByName(total)->SetAsFloat(FieldNum(h, total) - oldValue + newValue);
        } else if (foreign) {
            h.FieldByName(u"Celkem"_s)->SetAsFloat(FieldNum(h, u"Celkem"_s) + newValue);
        } else if (IsTypDPHEU(h.FieldByName(u"TypDPH"_s)->AsString())) {
            // For these VAT types the VAT amounts stay out of the total. With a base of 1000 and
            // VAT of 210 the total is 1000 plus rounding, where the branch below gives 1210 plus
            // rounding.
            h.FieldByName(u"CelkemVlastni"_s)
                ->SetAsFloat(FieldNum(h, u"ZaklDPHz"_s) + FieldNum(h, u"ZaklDPHs"_s) + FieldNum(h, u"BezDane"_s) +
                             newValue);
        } else {
            h.FieldByName(u"CelkemVlastni"_s)->SetAsFloat(table + newValue);
        }
    }
    // A further change takes this value back out.
    if (index >= 0) {
        // The list is indexed by the field's position and may be shorter, so it is filled up with
        // empty values, which read as 0.
        while (PrijateFaktHOldValues.size() <= index)
            PrijateFaktHOldValues.append(QVariant());
        PrijateFaktHOldValues[index] = newValue;
    }
}

}  // namespace pelorn::invoicing
