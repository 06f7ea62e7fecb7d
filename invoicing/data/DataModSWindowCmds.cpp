// The commands of the invoice windows that change a whole invoice (the
// correction of the VAT table to the amounts the document states, the new
// order of an issued invoice's items), the buyer's overdue debt and the
// statements of their record lists, every value bound.
#include "invoicing/data/DataModS.h"

#include "foundation/FRounding.h"
#include "data/DataModLsys.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QDate>

namespace pelorn::invoicing {

using dataset::TDataSetState;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

// Collects the stored VAT of both rates and the corrections already contained in it, without
// changing anything. CorrectInvoiceVat reads it first and computes from these values.
TdmS::TVatCorrection TdmS::InvoiceVatCorrection(bool received)
{
    TVatCorrection c;
    TFTable& h = received ? taPrijateFaktH : taVydaneFaktH;
    if (!h.Active() || h.IsEmpty())
        return c;
    const auto num = [&h](const QString& name) { return h.FieldByName(name)->AsFloat(); };
    c.VatZ = num(u"DPHz"_s);
    c.VatS = num(u"DPHs"_s);
    c.CorrectionZ = num(u"UpravDPHz"_s);
    c.CorrectionS = num(u"UpravDPHs"_s);
    // The correction is for invoices that have items and are in the company's own currency.
    c.Applies =
        h.FieldByName(u"PocetPolozek"_s)->AsInteger() != 0 && h.FieldByName(u"Mena"_s)->AsString() == GetFirmaMena();
    return c;
}

bool TdmS::CorrectInvoiceVat(bool received, double actualZ, double actualS)
{
    const TVatCorrection c = InvoiceVatCorrection(received);
    if (!c.Applies)
        return false;
    // Compared in hundredths, so a difference that would vanish in rounding, such as 21.004
    // against 21.00, does not start an edit.
    const bool changeZ = RoundEx(-2, actualZ) != RoundEx(-2, c.VatZ);
    const bool changeS = RoundEx(-2, actualS) != RoundEx(-2, c.VatS);
    if (!changeZ && !changeS)
        return false;
    TFTable& h = received ? taPrijateFaktH : taVydaneFaktH;
    // The header's own field checks would refuse amounts that differ from
    // the items; the recount below keeps the corrections in the totals.
    TCheckSwitchOff off(received ? InvoiceCheckSwitches.PFHChecksOn : InvoiceCheckSwitches.VFHChecksOn);
    // An edit the user had already begun stays open after an error; only one opened here is
    // cancelled.
    const bool wasEditing = h.State() == TDataSetState::dsEdit || h.State() == TDataSetState::dsInsert;
    if (!wasEditing)
        h.Edit();
    try {
        // The computed VAT is the current one less the correction stored so far.
        if (changeZ) {
            // The new correction replaces the old one instead of adding to it. With VAT 21.05 of
            // which 0.05 is a correction, the computed VAT is 21.00; a stated 21.10 therefore
            // stores 0.10. The values in c were read before any write, so the order of the two
            // fields does not disturb this.
            h.FieldByName(u"UpravDPHz"_s)->SetAsFloat(RoundEx(-2, actualZ - (c.VatZ - c.CorrectionZ)));
            h.FieldByName(u"DPHz"_s)->SetAsFloat(actualZ);
        }
        if (changeS) {
            h.FieldByName(u"UpravDPHs"_s)->SetAsFloat(RoundEx(-2, actualS - (c.VatS - c.CorrectionS)));
            h.FieldByName(u"DPHs"_s)->SetAsFloat(actualS);
        }
        // One save: the totals from the items with the corrections, and the header.
        if (received)
            RecalcPrijateFaktTotals(true);
        else
            RecalcVydaneFaktTotals(true);
    } catch (...) {
        if (!wasEditing && h.State() != TDataSetState::dsBrowse)
            h.Cancel();
        throw;
    }
    return true;
}

double TdmS::BuyerOverdueDebt(const QString& firma, const QDate& today)
{
    if (firma.isEmpty())
        return 0.0;
    SqlBuilder q;
    // What remains of an entry is its total less payments and advances: 1000 - 400 - 100 adds 500.
    // An overpaid entry lowers the sum. The comparison with the date is strict, so an amount due
    // today is not overdue yet.
    q.raw(u"select sum("_s)
        .ident(u"Celkem"_s)
        .raw(u" - "_s)
        .ident(u"Uhrazeno"_s)
        .raw(u" - "_s)
        .ident(u"Zalohy"_s)
        .raw(u") from "_s)
        .ident(SharedDb().requireTable(u"CPZ.DB"_s))
        .raw(u" where "_s)
        .ident(u"Firma"_s)
        .raw(u" = "_s)
        .value(firma)
        .raw(u" and "_s)
        .ident(u"SmerPlatby"_s)
        .raw(u" = "_s)
        .value(u"P"_s)
        .raw(u" and "_s)
        .ident(u"DatumSpl"_s)
        .raw(u" < "_s)
        .value(today);
    // A sum over no rows is Null in SQL, which here means no debt.
    const QVariant sum = SharedDb().scalar(q);
    return sum.isNull() ? 0.0 : RoundEx(-2, sum.toDouble());
}

// The list holds the item keys in the wanted order. Keys 7, 5, 6 may become 20, 21, 22, and
// sorting by key then shows that order. An item missing from the list keeps its old, lower key and
// so comes before the renumbered ones.
bool TdmS::ReorderVydaneFaktItems(const QList<int>& oldKeys)
{
    TFTable& h = taVydaneFaktH;
    if (!h.Active() || h.IsEmpty() || !data::dmLsys)
        return false;
    const QString rada = h.FieldByName(u"DoklSRada"_s)->AsString();
    const QString cislo = h.FieldByName(u"DoklSCislo"_s)->AsString();
    const QString items = SharedDb().requireTable(taVydaneFaktP.TableName());
    const QString serials = SharedDb().requireTable(u"SVYRCIS.DB"_s);
    TFTable& p = taVydaneFaktP;
    // An unsaved change of an item is dropped, because the key of its record is about to change in
    // the table.
    if (p.Active() && p.State() != TDataSetState::dsBrowse)
        p.Cancel();
    {
        db::Transaction unit(SharedDb().begin());
        for (const int oldKey : oldKeys) {
            // Fresh, increasing keys give the new order; the key the user
            // sees as the item's own (KlicPol) follows.
            const int newKey = data::dmLsys->KeyGenNext(taVydaneFaktP.TableName());
            const std::int64_t moved = SharedDb().exec(SqlBuilder::update(
                items, {u"Klic"_s, u"KlicPol"_s}, {newKey, newKey},
                SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s}, {rada, cislo, oldKey})));
            // A key that is not in this invoice moves nothing, and its serial numbers are not
            // touched. The number drawn for it is simply left unused.
            if (moved == 0)
                continue;
            // The serial numbers refer to the item by its key, so they must follow in the same
            // transaction or they would lose their item.
            SharedDb().exec(SqlBuilder::update(
                serials, {u"KlicPolV"_s}, {newKey},
                SqlBuilder::equals({u"DoklRadaV"_s, u"DoklCisloV"_s, u"KlicPolV"_s}, {rada, cislo, oldKey})));
        }
        unit.commit();
    }
    // The keys changed under the open table, so it has to be read again after the commit to show
    // the new order.
    if (p.Active())
        p.Refresh();
    return true;
}

SqlBuilder TdmS::RelatedPZQuery(const QString& firma, const QString& dokladS)
{
    SqlBuilder q;
    // The invoice's own entry is excluded, so it cannot be offered as related to itself.
    q.raw(u"select "_s)
        .identList(
            {u"DokladS"_s, u"SouvisejiciDoklad"_s, u"KdyVystaveno"_s, u"Text"_s, u"CelkemVlastni"_s, u"UhrazVlastni"_s})
        .raw(u" from "_s)
        .ident(SharedDb().requireTable(u"CPZ.DB"_s))
        .raw(u" where "_s)
        .ident(u"Firma"_s)
        .raw(u" = "_s)
        .value(firma)
        .raw(u" and "_s)
        .ident(u"DokladS"_s)
        .raw(u" <> "_s)
        .value(dokladS);
    q.append(SqlBuilder::orderBy({u"KdyVystaveno"_s}, {false}));
    return q;
}

SqlBuilder TdmS::PartnerAccountsQuery(const QString& firma, bool foreign)
{
    // Both halves of the union take their columns from this one list, since a union needs the same
    // number of columns in the same order.
    QStringList fields = {u"BaUcet"_s, u"KodBanky"_s, u"SpecSym"_s};
    if (foreign)
        fields << u"SWIFT"_s << u"IBAN"_s << u"AdresaBanky"_s;
    SqlBuilder q;
    const auto part = [&](const QString& table) {
        q.raw(u"select "_s).identList(fields).raw(u" from "_s).ident(SharedDb().requireTable(table));
        q.raw(u" where "_s).ident(u"Firma"_s).raw(u" = "_s).value(firma);
    };
    part(Ledger().taAdresy.TableName());
    // Duplicates are kept: an account present in both the partner's address record and the
    // accounts table is listed twice.
    q.raw(u" union all "_s);
    part(Ledger().taAdrUct.TableName());
    return q;
}

SqlBuilder TdmS::PartnerAddressesQuery(const QString& firma)
{
    SqlBuilder q;
    q.raw(u"select "_s)
        .identList({u"Ulice"_s, u"PSC"_s, u"Misto"_s, u"Oddeleni"_s})
        .raw(u" from "_s)
        .ident(SharedDb().requireTable(Ledger().taAdrAdr.TableName()));
    q.where(SqlBuilder::equals({u"Firma"_s}, {firma}));
    return q;
}

SqlBuilder TdmS::DuplicateVarSymQuery(bool received, const QString& varSym, const QString& dokladS)
{
    SqlBuilder q;
    // The document being checked is left out by its number; otherwise a stored invoice would be
    // reported as its own duplicate.
    q.raw(u"select "_s)
        .identList({u"DokladS"_s, u"KdyVyhotUD"_s, u"CelkemVlastni"_s, u"FirmaNazev"_s})
        .raw(u" from "_s)
        .ident(SharedDb().requireTable(received ? taPrijateFaktH.TableName() : taVydaneFaktH.TableName()))
        .raw(u" where "_s)
        .ident(u"VarSym"_s)
        .raw(u" = "_s)
        .value(varSym)
        .raw(u" and "_s)
        .ident(u"DokladS"_s)
        .raw(u" <> "_s)
        .value(dokladS);
    q.append(SqlBuilder::orderBy({u"DokladS"_s}, {false}));
    return q;
}

SqlBuilder TdmS::StockMovementTypesQuery(bool prijem, bool prevod, bool pocStav)
{
    SqlBuilder q;
    q.raw(u"select "_s)
        .identList({u"TypPohybu"_s, u"Nazev"_s})
        .raw(u" from "_s)
        .ident(SharedDb().requireTable(taTypyPoh.TableName()));
    // All three flags must match, false ones included: a call with prijem alone leaves out the
    // receipts marked as transfers or opening states.
    q.where(SqlBuilder::equals({u"Prijem"_s, u"Prevod"_s, u"PocStav"_s}, {prijem, prevod, pocStav}));
    return q;
}

bool TdmS::PartnerExists(const QString& firma, bool ignoreCase)
{
    // An empty code counts as no partner, without a query.
    if (firma.isEmpty())
        return false;
    SqlBuilder q;
    q.raw(u"select count(*) from "_s).ident(SharedDb().requireTable(Ledger().taAdresy.TableName()));
    if (ignoreCase)
        // Neither before nor after the code in the case-insensitive order.
        q.where(SqlBuilder::combine(SqlBuilder::keysetCondition({u"Firma"_s}, {false}, {firma}, true, true, true),
                                    u"and"_s,
                                    SqlBuilder::keysetCondition({u"Firma"_s}, {false}, {firma}, false, true, true)));
    else
        q.where(SqlBuilder::equals({u"Firma"_s}, {firma}));
    return SharedDb().scalar(q).toInt() > 0;
}

QString TdmS::OnlySklad()
{
    SqlBuilder q;
    q.raw(u"select "_s).ident(u"Sklad"_s).raw(u" from "_s).ident(SharedDb().requireTable(taSklady.TableName()));
    // Two rows are enough to tell one warehouse from several, so the rest need not be read.
    q.raw(u" limit 2"_s);
    db::Statement st = SharedDb().prepare(q);
    if (!st.next())
        return QString();
    // The code is taken before the next step, which moves the statement off this row. An empty
    // result means either no warehouse or more than one.
    const QString sklad = st.value(0).toString();
    return st.next() ? QString() : sklad;
}

QString TdmS::PartnerCaption(const QString& firma)
{
    const warehouse::TSPartner p = ReadPartnerFromAdresy(firma);
    // The company name comes first, then the full name, and last the surname with the first name.
    // Trimming removes the space left when one of those two is missing.
    QString name = p.Nazev.isEmpty() ? p.CeleJmeno : p.Nazev;
    if (name.isEmpty())
        name = QStringList{p.Prijmeni, p.KrestniJmeno}.join(u' ').trimmed();
    // Both values are put in by one call, so a percent sign with a digit inside the code is not
    // taken for a place to fill. The caption starts with a space.
    return u" %1 %2"_s.arg(firma, name);
}

}  // namespace pelorn::invoicing
