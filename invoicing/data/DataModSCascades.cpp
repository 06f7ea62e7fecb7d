// The header cascades of invoices that identify the document and its
// partner: the designation, the document type, the kind of posting, the
// partner and the recipient, the postcodes and the due date; the text entry
// of the module's fields; and the values the windows are offered for one
// header field.
#include "invoicing/data/DataModS.h"

#include "data/DRules.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QGRegisters.h"
#include "foundation/FDateUtils.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "foundation/FStrUtils.h"
#include "invoicing/data/QSInvoiceWindowHooks.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"

namespace pelorn::invoicing {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;
using dataset::TFieldType;
using namespace Qt::Literals::StringLiterals;

namespace {

QString Text(TDataSet& ds, const QString& name) { return ds.FieldByName(name)->AsString(); }

// The codes of the headers and items, stored in upper case.
const QStringList kCodeFields = {u"Druh"_s, u"TypDokladu"_s, u"TypDPH"_s, u"ZpusobUhrady"_s, u"ZpusobUctovani"_s};
// The amounts of a header typed with two decimals (and its integer settings).
const QStringList kHeaderAmountFields = {u"Celkem"_s,   u"CelkemVlastni"_s, u"Zalohy"_s,       u"ZalohyVlastni"_s,
                                         u"ZaklDPHz"_s, u"ZaklDPHs"_s,      u"DPHz"_s,         u"DPHs"_s,
                                         u"BezDane"_s,  u"Zaokrouhleni"_s,  u"UpravDPHz"_s,    u"UpravDPHs"_s,
                                         u"KurzMn"_s,   u"ZaokCelkem"_s,    u"PocetPolozek"_s, u"CelkemOdepsat"_s};

}  // namespace

// Drops the leading zeros first and then everything that is not a digit, so "0024/017" becomes
// "24017". The order matters: only zeros at the very start of the number go, while zeros behind a
// prefix such as a letter stay. A number without digits gives an empty string.
QString TdmS::VarSymOfNumber(const QString& cislo)
{
    QString digits;
    for (const QChar c : ReplaceLeadingChars(u'0', cislo, QChar()))
        if (c.isDigit())
            digits += c;
    return digits;
}

// ---- text entry -------------------------------------------------------------------------------

void TdmS::DatumSetText(TField& field, const QString& text)
{
    field.SetValue(DateEntryToVariant(text, QDate::currentDate()));
}

// Stores the code in upper case whatever the user typed, because the cascades compare codes such
// as "P", "Z", "D" and "J" case-sensitively.
void TdmS::UpCaseText(TField& field, const QString& text) { field.SetValue(text.toUpper()); }

void TdmS::FloatSetText(TField& field, const QString& text)
{
    // Text for which the parser returns null clears the field to null and does not store 0.
    // Otherwise the amount is rounded to two decimals before it is stored.
    const QVariant value = ParseAmountText(text);
    field.SetValue(value.isNull() ? QVariant() : QVariant(RoundEx(-2, value.toDouble())));
}

// Gives the data fields of an opened dataset their parsing of typed text. The header flag switches
// on the amount rule, so item amounts get no handler here even where a name matches the list.
void TdmS::InstallTextEntry(TDataSet& ds, bool header)
{
    for (int i = 0; i < ds.FieldCount(); ++i) {
        TField* f = ds.Fields(i);
        // Fields that are not stored data are passed over, and a handler that is already present
        // wins. A field needing its own text entry must therefore have it set before this runs.
        if (f->FieldKind() != dataset::TFieldKind::fkData || f->OnSetText)
            continue;
        // The type is tested before the name lists, so a date field gets the date handler even if
        // its name were listed as a code or an amount.
        if (f->DataType() == TFieldType::ftDate || f->DataType() == TFieldType::ftDateTime)
            f->OnSetText = &TdmS::DatumSetText;
        else if (kCodeFields.contains(f->FieldName()))
            f->OnSetText = &TdmS::UpCaseText;
        else if (header && kHeaderAmountFields.contains(f->FieldName()))
            f->OnSetText = &TdmS::FloatSetText;
    }
}

// ---- cascades -----------------------------------------------------------------------------------

void TdmS::InstallInvoiceCascadeRules()
{
    // Both sides get the same rules, and the lambdas capture the side by value because they run
    // long after this loop has ended. Rules for the recipient and for the due date exist on the
    // issued side alone.
    for (const bool received : {true, false}) {
        TFTable& header = Side(received).header;
        // The OnChange handlers are attached to field objects once the dataset is open, and are
        // assigned anew at each opening. A handler put on one of these fields earlier is replaced,
        // unlike the text entry handlers, which InstallTextEntry leaves in place.
        data::Rules(header).On(data::TRecordEvent::AfterOpen, [this, received](TDataSet& ds) {
            ds.FieldByName(u"DokladS"_s)->OnChange = [this, received](TField& f) { DesignationChanged(received, f); };
            // Types P and Z switch VAT processing off and set the posting method to N. Changing to
            // another type does not switch either back; the user or another cascade has to do
            // that.
            ds.FieldByName(u"TypDokladu"_s)->OnChange = [](TField& f) {
                const QString typ = f.AsString();
                if (typ != u"P"_s && typ != u"Z"_s)
                    return;
                f.DataSet()->FieldByName(u"ZpracovatDPH"_s)->SetAsBoolean(false);
                f.DataSet()->FieldByName(u"ZpusobUctovani"_s)->SetAsString(u"N"_s);
            };
            ds.FieldByName(u"Druh"_s)->OnChange = [this, received](TField&) { KindChanged(received); };
            // Emptying the partner code runs nothing, so the name, address and bank data already
            // copied into the header stay there.
            ds.FieldByName(u"Firma"_s)->OnChange = [this, received](TField& f) {
                if (!f.AsString().isEmpty())
                    PartnerChanged(received);
            };
            // Builds the handler for one postcode field. The town is captured by value, since the
            // handler outlives this call. It asks the same default-value method that serves the
            // windows, which reads the postcode back from the header, so the lookup rule for towns
            // lives in one place. When that method has nothing to offer, the town is cleared; an
            // emptied postcode leaves the town alone.
            const auto postcode = [this, received](const QString& town) {
                return [this, received, town](TField& f) {
                    if (f.AsString().isEmpty())
                        return;
                    QVariant value;
                    if (!(received ? PrijateFaktHDefaultValue(town, value) : VydaneFaktHDefaultValue(town, value)))
                        value = QVariant();
                    f.DataSet()->FieldByName(town)->SetValue(value);
                };
            };
            ds.FieldByName(u"FirmaPSC"_s)->OnChange = postcode(u"FirmaMisto"_s);
            if (!received) {
                ds.FieldByName(u"PrijemcePSC"_s)->OnChange = postcode(u"PrijemceMisto"_s);
                ds.FieldByName(u"Prijemce"_s)->OnChange = [this](TField& f) {
                    if (f.AsString().isEmpty())
                        return;
                    const warehouse::TSPartner p = ReadPartnerFromAdresy(f.AsString());
                    TDataSet& h = *f.DataSet();
                    // The order counts here: storing PrijemcePSC runs the postcode handler, which
                    // sets PrijemceMisto, and the address book's town must then overwrite it.
                    // Moving the town before the postcode would lose it.
                    const std::pair<const char*, QString> values[] = {
                        {"PrijemceNazev", p.Nazev}, {"PrijemceOddele", p.Oddeleni}, {"PrijemceJmeno", p.CeleJmeno},
                        {"PrijemceUlice", p.Ulice}, {"PrijemcePSC", p.PSC},         {"PrijemceMisto", p.Misto},
                        {"PrijemceStat", p.Stat}};
                    for (const auto& [name, value] : values)
                        h.FieldByName(QString::fromLatin1(name))->SetAsString(value);
                };
                ds.FieldByName(u"DatumSpl"_s)->OnChange = [](TField& f) {
                    TDataSet& h = *f.DataSet();
                    const QVariant issued = h.FieldByName(u"KdyVyhotUD"_s)->Value();
                    // A due date equal to the issue date selects payment method H, and anything
                    // else selects B, including a missing date on either side. Issued 3 March and
                    // due 3 March gives H; due 17 March gives B. A method chosen by hand is
                    // overwritten whenever the due date changes.
                    const bool cash = !f.IsNull() && !issued.isNull() && f.AsDate() == issued.toDate();
                    h.FieldByName(u"ZpusobUhrady"_s)->SetAsString(cash ? u"H"_s : u"B"_s);
                };
            }
            InstallTextEntry(ds, true);
        });
        TFTable& items = Side(received).items;
        data::Rules(items).On(data::TRecordEvent::AfterOpen, [this](TDataSet& ds) { InstallTextEntry(ds, false); });
    }
}

// Splits the typed designation into series and number, settles conflicts with the user, and then
// fills what depends on the series. The conflict steps come first because each may replace the
// designation. The replacement is stored through the field, which starts this method again from
// the top, so the outer call must return straight after restore or it would go on with outdated
// values.
void TdmS::DesignationChanged(bool received, TField& field)
{
    if (!Ledger().IsFirmaOpen())
        return;
    TSide side = Side(received);
    TFTable& h = side.header;
    TField* rada = h.FieldByName(u"DoklSRada"_s);
    TField* cislo = h.FieldByName(u"DoklSCislo"_s);
    // A designation of no series is shown and the rest does not run.
    Ledger().SplitDocumentNumberToFields(&field, side.caption, cislo, rada);
    const auto restore = [&](const QString& designation) {
        field.SetAsString(designation);  // runs this cascade again for it
        FocusInvoiceEditor(received, u"fedDokladS"_s);
    };
    // A designation used by another invoice: the next free number, or the
    // designation this record began with (a new record's own).
    QString proposal;
    if (Ledger().OfferNextFreeDocumentNumberOnChange(rada, cislo, side.editRada, side.editCislo, side.caption,
                                                     proposal)) {
        // An empty proposal means going back to the designation held in editRada and editCislo.
        // Otherwise the proposal is only the number part and the current series is put before it:
        // series "FV" with proposal "0013" gives "FV0013".
        restore(proposal.isEmpty() ? side.editRada + side.editCislo : rada->AsString() + proposal);
        return;
    }
    // This runs before the user confirms a changed designation. If the change is declined, the
    // restored designation runs the cascade again and derives the symbol from the old number.
    if (!received)
        h.FieldByName(u"VarSym"_s)->SetAsString(VarSymOfNumber(cislo->AsString()));
    // Only an existing invoice whose series or number really differs from the one it began with
    // needs confirmation. That condition also ends the recursion: after a refusal the nested run
    // finds the original designation again and skips this block.
    if (h.State() == TDataSetState::dsEdit &&
        (rada->AsString() != side.editRada || cislo->AsString() != side.editCislo)) {
        if (MsgBoxWarning(side.caption,
                          u"Změnil(a) jste označení dokladu, což není obvyklý úkon. Uložit změněné označení dokladu?"_s,
                          MB_YESNO) != IDYES) {
            restore(side.editRada + side.editCislo);
            return;
        }
        if (Ledger().OfferNextFreeDocumentNumber(rada, cislo, side.caption, proposal)) {
            restore(proposal.isEmpty() ? side.editRada + side.editCislo : rada->AsString() + proposal);
            return;
        }
    }
    // The series gives the document type, the agenda and a new header's currency.
    TFTable& rady = Ledger().taDoklRady;
    const QString radaCode = rada->AsString();
    // An empty series yields null without a lookup, so the document type and agenda below are
    // cleared and not left over from the previous series.
    const auto series = [&rady, &radaCode](const QString& name) {
        return radaCode.isEmpty() ? QVariant() : rady.Lookup(u"Rada"_s, radaCode, name);
    };
    // Storing the type runs its own OnChange, which for P and Z also switches VAT processing off
    // and changes the posting method. The type is read back from the header afterwards and steers
    // the rest of this method.
    h.FieldByName(u"TypDokladu"_s)->SetValue(series(u"TypDokladu"_s));
    h.FieldByName(u"Agenda"_s)->SetValue(series(u"Agenda"_s));
    const QString typ = Text(h, u"TypDokladu"_s);
    if (typ == u"P"_s)
        h.FieldByName(u"ZpracovatDPH"_s)->SetAsBoolean(false);
    // Paid in full is set for type J and reset for every other type, so changing the designation
    // overwrites whatever this field held before.
    if (!received)
        h.FieldByName(u"UhrazenoVse"_s)->SetAsBoolean(typ == u"J"_s);
    // A saved invoice that already has a currency keeps it even when moved to a series with
    // another one, because its amounts were entered in that currency.
    if (h.State() == TDataSetState::dsInsert || Text(h, u"Mena"_s).isEmpty()) {
        // A series without a currency of its own keeps the company's.
        QString mena = series(u"Mena"_s).toString();
        if (mena.isEmpty())
            mena = GetFirmaMena();
        TField* menaField = h.FieldByName(u"Mena"_s);
        if (menaField->AsString() != mena) {
            menaField->SetAsString(mena);  // its cascade sets the rate
        } else {
            // When the currency stays the same it is not stored again, so the currency cascade
            // does not run and the rate has to be set here. A received invoice also takes that
            // rate as its VAT rate of exchange.
            ApplyRateRule(received);
            if (received)
                h.FieldByName(u"KurzDPH"_s)->SetValue(h.FieldByName(u"Kurz"_s)->Value());
        }
    }
    if (IsPU()) {
        // Types P and Z keep their accounts untouched. For the others the series supplies one side
        // and the kind of posting the opposite one: a received invoice credits the series account,
        // an issued one debits it. The column in taDruhy is UcetD, while the header field is
        // UcetDal.
        if (typ != u"P"_s && typ != u"Z"_s) {
            const QString druh = Text(h, u"Druh"_s);
            const auto kind = [this, &druh](const QString& name) {
                return druh.isEmpty() ? QVariant() : Ledger().taDruhy.Lookup(u"Druh"_s, druh, name);
            };
            if (received) {
                h.FieldByName(u"UcetDal"_s)->SetValue(series(u"Ucet"_s));
                h.FieldByName(u"UcetMD"_s)->SetValue(kind(u"UcetMD"_s));
            } else {
                h.FieldByName(u"UcetMD"_s)->SetValue(series(u"Ucet"_s));
                h.FieldByName(u"UcetDal"_s)->SetValue(kind(u"UcetD"_s));
            }
        }
        h.FieldByName(u"ParZnak"_s)->SetValue(field.Value());
    }
    // The items stay under ItemsRada/ItemsCislo while the edit lasts; the
    // save moves them to the stored designation inside its unit of work.
}

// Applies the kind of posting to the VAT type, the VAT date, the payment direction and one
// account. The first three change only when the company is a VAT payer, the account only in the
// IsPU mode. An empty kind yields null for each looked-up value and so clears what is set from it.
void TdmS::KindChanged(bool received)
{
    if (!Ledger().IsFirmaOpen())
        return;
    TSide side = Side(received);
    TFTable& h = side.header;
    const QString druh = Text(h, u"Druh"_s);
    const auto kind = [this, &druh](const QString& name) {
        return druh.isEmpty() ? QVariant() : Ledger().taDruhy.Lookup(u"Druh"_s, druh, name);
    };
    const QString kindTyp = kind(u"TypDPH"_s).toString();
    const QString typ = Text(h, u"TypDokladu"_s);
    if (FirmaPlatDPH()) {
        if (h.State() == TDataSetState::dsEdit) {
            // For an existing invoice the VAT type is replaced only with the user's consent, and
            // no question appears when the kind already agrees with it. The payment direction
            // below follows the kind whatever the answer.
            if (kindTyp != Text(h, u"TypDPH"_s) &&
                MsgBoxQuestion(side.caption, u"Nastavit typ DPH podle druhu účtování?"_s) == IDYES && typ != u"Z"_s)
                h.FieldByName(u"TypDPH"_s)->SetAsString(kindTyp);
            h.FieldByName(u"SmerPlatby"_s)->SetValue(kind(u"SmerPlatby"_s));
            FocusInvoiceEditor(received, u"fedDruh"_s);
        } else if (h.State() == TDataSetState::dsInsert) {
            // A new received invoice in foreign currency starts without VAT type and VAT date.
            // Issued invoices do not take this path and get the kind's VAT type even in foreign
            // currency.
            if (received && IsForeign(h)) {
                h.FieldByName(u"TypDPH"_s)->Clear();
                h.FieldByName(u"DatumDPH"_s)->Clear();
            } else {
                if (!received || typ != u"Z"_s)
                    h.FieldByName(u"TypDPH"_s)->SetAsString(kindTyp);
                // The type is read from the header and not from the kind, because a received
                // invoice of type Z keeps the type it had. The VAT date then exists exactly when
                // there is a VAT type, so the type must be settled first.
                if (!Text(h, u"TypDPH"_s).isEmpty())
                    h.FieldByName(u"DatumDPH"_s)->SetValue(h.FieldByName(u"KdyUskutUP"_s)->Value());
                else
                    h.FieldByName(u"DatumDPH"_s)->Clear();
            }
            h.FieldByName(u"SmerPlatby"_s)->SetValue(kind(u"SmerPlatby"_s));
        }
    }
    // Sets only the side of the posting that the kind determines. The opposite account comes from
    // the series in DesignationChanged and is left as it is.
    if (IsPU() && typ != u"P"_s && typ != u"Z"_s) {
        if (received)
            h.FieldByName(u"UcetMD"_s)->SetValue(kind(u"UcetMD"_s));
        else
            h.FieldByName(u"UcetDal"_s)->SetValue(kind(u"UcetD"_s));
    }
}

// Copies the partner's address book data into the header, then treats the sides differently:
// received invoices settle VAT processing, issued ones the due period. Callers pass a header whose
// partner code is filled in.
void TdmS::PartnerChanged(bool received)
{
    TSide side = Side(received);
    TFTable& h = side.header;
    const warehouse::TSPartner p = ReadPartnerFromAdresy(Text(h, u"Firma"_s));
    // The postcode before the town: the address book's town wins over the
    // one the postcode's cascade has just set.
    const std::pair<const char*, QString> values[] = {
        {"FirmaNazev", p.Nazev}, {"FirmaOddeleni", p.Oddeleni}, {"FirmaJmeno", p.CeleJmeno}, {"FirmaUlice", p.Ulice},
        {"FirmaPSC", p.PSC},     {"FirmaMisto", p.Misto},       {"FirmaStat", p.Stat},       {"FirmaICO", p.ICO},
        {"FirmaDIC", p.DIC},     {"TypCeny", p.TypCeny}};
    for (const auto& [name, value] : values)
        h.FieldByName(QString::fromLatin1(name))->SetAsString(value);
    h.FieldByName(u"ProcPenale"_s)->SetAsFloat(p.UrokZProdleni);
    const auto bank = [&h](const QString& baUcet, const QString& kodBanky, const QString& specSym) {
        h.FieldByName(u"BaUcet"_s)->SetAsString(baUcet);
        h.FieldByName(u"KodBanky"_s)->SetAsString(kodBanky);
        h.FieldByName(u"SpecSym"_s)->SetAsString(specSym);
    };
    const QString typ = Text(h, u"TypDokladu"_s);
    if (received) {
        bank(p.BaUcet, p.KodBanky, p.SpecSym);
        // When both the partner and the company pay VAT, processing follows the type and is off
        // only for P, with no question asked. In the remaining cases VAT is removed: silently from
        // a new invoice, but from an existing one only after consent. A refusal leaves both the
        // flag and the VAT date as they were.
        if (typ != u"Z"_s && p.PlatDPH && FirmaPlatDPH()) {
            h.FieldByName(u"ZpracovatDPH"_s)->SetAsBoolean(typ != u"P"_s);
        } else if (h.State() == TDataSetState::dsInsert ||
                   MsgBoxQuestion(side.caption,
                                  u"Změna v dokladu způsobí odstranění datumu DPH\r\nChcete odstranit "
                                  u"datum DPH z dokladu"_s) == IDYES) {
            h.FieldByName(u"ZpracovatDPH"_s)->SetAsBoolean(false);
            h.FieldByName(u"DatumDPH"_s)->Clear();  // its cascade empties the VAT fields
        }
        return;
    }
    // Issued: the partner's due period, when the user takes it. The address
    // book stores a due period left empty as 0 days: such a partner has none
    // and is not asked about.
    const QVariant issued = h.FieldByName(u"KdyVyhotUD"_s)->Value();
    // The question needs an open window and is suppressed while SkipVydaneObjednavkaChange is set.
    if (InvoiceWindowExists(false) && !SkipVydaneObjednavkaChange && p.Splatnost > 0) {
        const QVariant due = h.FieldByName(u"DatumSpl"_s)->Value();
        // Compares the period the invoice has now with the partner's. Issued 3 March and due 17
        // March is 14 days, so a partner with 14 days raises no question. A missing date counts as
        // different.
        const bool same = !due.isNull() && !issued.isNull() && issued.toDate().daysTo(due.toDate()) == p.Splatnost;
        if (!same && MsgBoxQuestion(side.caption, u"Vybraná firma má splatnost %1 dnů. Použít tuto splatnost?"_s.arg(
                                                      p.Splatnost)) == IDYES) {
            // Storing the due date runs its cascade. The period is above zero here, so the due
            // date cannot equal the issue date and the payment method becomes B. Without an issue
            // date the due date is emptied.
            h.FieldByName(u"DatumSpl"_s)
                ->SetValue(issued.isNull() ? QVariant() : QVariant(issued.toDate().addDays(p.Splatnost)));
            FocusInvoiceEditor(false, u"fedFirma"_s);
        }
    }
    // Type D carries the partner's bank account; the other issued types carry the company's main
    // account.
    if (typ == u"D"_s)
        bank(p.BaUcet, p.KodBanky, p.SpecSym);
    else
        bank(Ledger().GetMainFirmaUctBaUcet(), Ledger().GetMainFirmaUctKodBanky(), Ledger().GetMainFirmaUctSpecSym());
}

// ---- offered values -----------------------------------------------------------------------------

bool TdmS::HeaderVatOfBase(TFTable& h, bool basic, QVariant& value)
{
    // Without a VAT date the header carries no VAT, so zero is offered as a real value and the
    // call counts as successful.
    if (h.FieldByName(u"DatumDPH"_s)->IsNull()) {
        value = 0.0;
        return true;
    }
    TVatRounding r = HeaderVatRounding(h);
    // The amounts passed below are tax bases, so the calculation must treat them as prices without
    // VAT whatever the header's own setting says.
    r.PricesWithVat = false;
    value = LineVat(r, h.FieldByName(basic ? u"SazbaDPHz"_s : u"SazbaDPHs"_s)->AsFloat(),
                    h.FieldByName(basic ? u"ZaklDPHz"_s : u"ZaklDPHs"_s)->AsFloat());
    return true;
}

// Converts a header amount to the company's currency. On failure the user sees the reason and
// value stays as the caller left it, which is null for both default-value methods.
bool TdmS::HeaderOwnAmount(TFTable& h, const QString& foreignField, QVariant& value)
{
    double own = 0;
    QString error;
    if (!ConvertForHeader(h, h.FieldByName(foreignField)->AsFloat(), own, error)) {
        MsgBoxWarning(QString(), error);
        return false;
    }
    value = own;
    return true;
}

bool TdmS::HeaderRateOfDate(TFTable& h, QVariant& value)
{
    // The VAT date decides the rate, and the issue date stands in only while there is no VAT date.
    const QVariant date = h.FieldByName(u"DatumDPH"_s)->IsNull() ? h.FieldByName(u"KdyVyhotUD"_s)->Value()
                                                                 : h.FieldByName(u"DatumDPH"_s)->Value();
    value = Ledger().GetCurrencyRateForDate(Text(h, u"Mena"_s), date.toDate());
    return true;
}

bool TdmS::HeaderVatRate(TFTable& h, bool basic, QVariant& value)
{
    // No rate is offered without a VAT date, for a foreign currency invoice, or while the general
    // databases are not set, since the rates are looked up by date.
    if (h.FieldByName(u"DatumDPH"_s)->IsNull() || IsForeign(h) || !data::GeneralDatabasesSet())
        return false;
    double z = 0, s = 0;
    if (!data::GetVatRatesAtDate(h.FieldByName(u"DatumDPH"_s)->AsDate(), z, s))
        return false;
    value = basic ? z : s;
    return true;
}

// Works out the value offered for one field of the received header, reading the other fields as
// they stand now. False means there is nothing to offer. Names without a rule of their own fall
// through to the end and get their current value back, so a new rule must be placed before that
// fallback.
bool TdmS::PrijateFaktHDefaultValue(const QString& fieldName, QVariant& value)
{
    value = QVariant();
    if (!Ledger().IsFirmaOpen())
        return false;
    TFTable& h = taPrijateFaktH;
    const QString druh = Text(h, u"Druh"_s);
    const QString kindTyp =
        druh.isEmpty() ? QString() : Ledger().taDruhy.Lookup(u"Druh"_s, druh, u"TypDPH"_s).toString();
    const QString firma = Text(h, u"Firma"_s);
    const warehouse::TSPartner partner = firma.isEmpty() ? warehouse::TSPartner() : ReadPartnerFromAdresy(firma);
    const bool vatDateCondition = FirmaPlatDPH() && !kindTyp.isEmpty() && partner.PlatDPH;
    const bool hasVatDate = !h.FieldByName(u"DatumDPH"_s)->IsNull();
    if (fieldName == u"SazbaDPHz"_s || fieldName == u"SazbaDPHs"_s)
        return HeaderVatRate(h, fieldName == u"SazbaDPHz"_s, value);
    if (fieldName == u"KdyVyhotUD"_s) {
        value = QDate::currentDate();
        return true;
    }
    if (fieldName == u"DatumSpl"_s) {
        const QVariant issued = h.FieldByName(u"KdyVyhotUD"_s)->Value();
        if (issued.isNull())
            return false;
        value = issued.toDate().addDays(partner.Splatnost >= 0 ? partner.Splatnost : GetFirmaSplatnostPohl());
        return true;
    }
    if (fieldName == u"DatumDPH"_s) {
        // When the conditions for a VAT date are not met, the present value is offered back, so
        // accepting the offer changes nothing.
        value = vatDateCondition && Text(h, u"TypDokladu"_s) != u"Z"_s ? h.FieldByName(u"KdyUskutUP"_s)->Value()
                                                                       : h.FieldByName(fieldName)->Value();
        return true;
    }
    if (fieldName == u"BaUcet"_s || fieldName == u"KodBanky"_s || fieldName == u"SpecSym"_s) {
        value = fieldName == u"BaUcet"_s     ? partner.BaUcet
                : fieldName == u"KodBanky"_s ? partner.KodBanky
                                             : partner.SpecSym;
        return true;
    }
    if (fieldName == u"TypDPH"_s) {
        value = hasVatDate ? QVariant(kindTyp) : h.FieldByName(fieldName)->Value();
        return true;
    }
    if (fieldName == u"FirmaMisto"_s) {
        value = data::GeneralDatabasesSet() ? data::ObecByPSC(Text(h, u"FirmaPSC"_s)) : QString();
        return true;
    }
    if (fieldName == u"Kurz"_s || fieldName == u"KurzDPH"_s)
        return HeaderRateOfDate(h, value);
    if (fieldName == u"DPHs"_s || fieldName == u"DPHz"_s)
        return HeaderVatOfBase(h, fieldName == u"DPHz"_s, value);
    if (fieldName == u"CelkemVlastni"_s) {
        if (IsForeign(h))
            return HeaderOwnAmount(h, u"Celkem"_s, value);
        const auto num = [&h](const QString& name) { return h.FieldByName(name)->AsFloat(); };
        // For EU VAT types the VAT is left out and the total is the sum of the bases and the
        // untaxed amount: 1000, 500 and 20 give 1520. Otherwise the calculated table total plus
        // the rounding is used. Foreign currency was handled above by conversion.
        value = IsTypDPHEU(Text(h, u"TypDPH"_s)) ? num(u"ZaklDPHz"_s) + num(u"ZaklDPHs"_s) + num(u"BezDane"_s)
                                                 : num(u"CaCelkemTabDPH"_s) + num(u"Zaokrouhleni"_s);
        return true;
    }
    // In domestic currency there is nothing to convert, so no value is offered.
    if (fieldName == u"ZalohyVlastni"_s)
        return IsForeign(h) && HeaderOwnAmount(h, u"Zalohy"_s, value);
    // FindField is used because the name comes from the caller: an unknown one ends in false here.
    TField* field = h.FindField(fieldName);
    if (!field)
        return false;
    value = field->Value();
    return true;
}

// The counterpart for the issued header, with the same meaning of the result and the same
// fallback. The postcode cascade also calls it for both the partner's and the recipient's town.
bool TdmS::VydaneFaktHDefaultValue(const QString& fieldName, QVariant& value)
{
    value = QVariant();
    if (!Ledger().IsFirmaOpen())
        return false;
    TFTable& h = taVydaneFaktH;
    const QString druh = Text(h, u"Druh"_s);
    const QString kindTyp =
        druh.isEmpty() ? QString() : Ledger().taDruhy.Lookup(u"Druh"_s, druh, u"TypDPH"_s).toString();
    const bool hasVatDate = !h.FieldByName(u"DatumDPH"_s)->IsNull();
    const QString typ = Text(h, u"TypDokladu"_s);
    if (fieldName == u"DatumSpl"_s) {
        const QVariant issued = h.FieldByName(u"KdyVyhotUD"_s)->Value();
        if (issued.isNull())
            return false;
        // Counts with the company's general period. The partner's own period is offered separately
        // in PartnerChanged, with a question.
        value = issued.toDate().addDays(GetFirmaSplatnostPohl());
        return true;
    }
    if (fieldName == u"DatumDPH"_s) {
        value = FirmaPlatDPH() && typ != u"Z"_s && !kindTyp.isEmpty() ? h.FieldByName(u"KdyUskutUP"_s)->Value()
                                                                      : h.FieldByName(fieldName)->Value();
        return true;
    }
    if (fieldName == u"VarSym"_s) {
        value = ReplaceLeadingChars(u'0', Text(h, u"DoklSCislo"_s), QChar());
        return true;
    }
    if (fieldName == u"TypDPH"_s) {
        value = hasVatDate ? QVariant(kindTyp) : h.FieldByName(fieldName)->Value();
        return true;
    }
    if (fieldName == u"SazbaDPHz"_s || fieldName == u"SazbaDPHs"_s)
        return HeaderVatRate(h, fieldName == u"SazbaDPHz"_s, value);
    if (fieldName == u"FirmaMisto"_s || fieldName == u"PrijemceMisto"_s) {
        const QString psc = Text(h, fieldName == u"FirmaMisto"_s ? u"FirmaPSC"_s : u"PrijemcePSC"_s);
        value = data::GeneralDatabasesSet() ? data::ObecByPSC(psc) : QString();
        return true;
    }
    if (fieldName == u"Kurz"_s)
        return HeaderRateOfDate(h, value);
    if (fieldName == u"BaUcet"_s || fieldName == u"KodBanky"_s || fieldName == u"SpecSym"_s) {
        const bool outgoing = Text(h, u"SmerPlatby"_s) == u"P"_s;
        const bool creditNote = typ == u"D"_s;
        // The partner's account is offered when both conditions hold or neither does, and the
        // company's when just one holds. A type D invoice with direction P gets the partner's, and
        // any other type with direction P gets the company's.
        if (outgoing == creditNote) {
            const QString firma = Text(h, u"Firma"_s);
            const warehouse::TSPartner p = firma.isEmpty() ? warehouse::TSPartner() : ReadPartnerFromAdresy(firma);
            value = fieldName == u"BaUcet"_s ? p.BaUcet : fieldName == u"KodBanky"_s ? p.KodBanky : p.SpecSym;
        } else {
            // The company's own bank data are those of its main bank account.
            value = fieldName == u"BaUcet"_s     ? Ledger().GetMainFirmaUctBaUcet()
                    : fieldName == u"KodBanky"_s ? Ledger().GetMainFirmaUctKodBanky()
                                                 : Ledger().GetMainFirmaUctSpecSym();
        }
        return true;
    }
    if (fieldName == u"DPHs"_s || fieldName == u"DPHz"_s)
        return HeaderVatOfBase(h, fieldName == u"DPHz"_s, value);
    if (fieldName == u"CelkemVlastni"_s) {
        if (IsForeign(h)) {
            if (!HeaderOwnAmount(h, u"Celkem"_s, value))
                return false;
            value = RoundEx(-2, value.toDouble());
            return true;
        }
        // ZaokCelkem sets the rounding place on the same scale as the -2 above, which stands for
        // two decimals. Converted foreign totals ignore this setting and are rounded to two
        // decimals.
        value = RoundEx(h.FieldByName(u"ZaokCelkem"_s)->AsInteger(), h.FieldByName(u"CaCelkemTabDPH"_s)->AsFloat());
        return true;
    }
    if (fieldName == u"TypCeny"_s) {
        const QString firma = Text(h, u"Firma"_s);
        if (firma.isEmpty())
            return false;
        value = ReadPartnerFromAdresy(firma).TypCeny;
        return true;
    }
    if (fieldName == u"ZalohyVlastni"_s)
        return HeaderOwnAmount(h, u"Zalohy"_s, value);
    TField* field = h.FindField(fieldName);
    if (!field)
        return false;
    value = field->Value();
    return true;
}

}  // namespace pelorn::invoicing
