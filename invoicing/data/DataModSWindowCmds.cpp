// The commands of the invoice windows that change a whole invoice (the
// correction of the VAT table to the amounts the supplier's document
// states) and the statements of their record lists, every value bound.
#include "invoicing/data/DataModS.h"

#include "foundation/FRounding.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

namespace pelorn::invoicing {

using dataset::TDataSetState;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

TdmS::TVatCorrection TdmS::PrijateFaktVatCorrection()
{
    TVatCorrection c;
    TFTable& h = taPrijateFaktH;
    if (!h.Active() || h.IsEmpty())
        return c;
    const auto num = [&h](const QString& name) { return h.FieldByName(name)->AsFloat(); };
    c.VatZ = num(u"DPHz"_s);
    c.VatS = num(u"DPHs"_s);
    c.CorrectionZ = num(u"UpravDPHz"_s);
    c.CorrectionS = num(u"UpravDPHs"_s);
    c.Applies = h.FieldByName(u"PocetPolozek"_s)->AsInteger() != 0 &&
                h.FieldByName(u"Mena"_s)->AsString() == GetFirmaMena();
    return c;
}

bool TdmS::CorrectPrijateFaktVat(double actualZ, double actualS)
{
    const TVatCorrection c = PrijateFaktVatCorrection();
    if (!c.Applies)
        return false;
    const bool changeZ = RoundEx(-2, actualZ) != RoundEx(-2, c.VatZ);
    const bool changeS = RoundEx(-2, actualS) != RoundEx(-2, c.VatS);
    if (!changeZ && !changeS)
        return false;
    TFTable& h = taPrijateFaktH;
    // The header's own field checks would refuse amounts that differ from
    // the items; the recount below keeps the corrections in the totals.
    TCheckSwitchOff off(InvoiceCheckSwitches.PFHChecksOn);
    const bool wasEditing = h.State() == TDataSetState::dsEdit || h.State() == TDataSetState::dsInsert;
    if (!wasEditing)
        h.Edit();
    try {
        // The computed VAT is the current one less the correction stored so far.
        if (changeZ) {
            h.FieldByName(u"UpravDPHz"_s)->SetAsFloat(RoundEx(-2, actualZ - (c.VatZ - c.CorrectionZ)));
            h.FieldByName(u"DPHz"_s)->SetAsFloat(actualZ);
        }
        if (changeS) {
            h.FieldByName(u"UpravDPHs"_s)->SetAsFloat(RoundEx(-2, actualS - (c.VatS - c.CorrectionS)));
            h.FieldByName(u"DPHs"_s)->SetAsFloat(actualS);
        }
        // One save: the totals from the items with the corrections, and the header.
        RecalcPrijateFaktTotals(true);
    } catch (...) {
        if (!wasEditing && h.State() != TDataSetState::dsBrowse)
            h.Cancel();
        throw;
    }
    return true;
}

SqlBuilder TdmS::RelatedPZQuery(const QString& firma, const QString& dokladS)
{
    SqlBuilder q;
    q.raw(u"select "_s)
        .identList({u"DokladS"_s, u"SouvisejiciDoklad"_s, u"KdyVystaveno"_s, u"Text"_s, u"CelkemVlastni"_s,
                    u"UhrazVlastni"_s})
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

SqlBuilder TdmS::PartnerAccountsQuery(const QString& firma)
{
    const QStringList fields = {u"BaUcet"_s, u"KodBanky"_s, u"SpecSym"_s};
    SqlBuilder q;
    const auto part = [&](const QString& table) {
        q.raw(u"select "_s).identList(fields).raw(u" from "_s).ident(SharedDb().requireTable(table));
        q.raw(u" where "_s).ident(u"Firma"_s).raw(u" = "_s).value(firma);
    };
    part(Ledger().taAdresy.TableName());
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
    q.where(SqlBuilder::equals({u"Prijem"_s, u"Prevod"_s, u"PocStav"_s}, {prijem, prevod, pocStav}));
    return q;
}

bool TdmS::PartnerExists(const QString& firma)
{
    if (firma.isEmpty())
        return false;
    SqlBuilder q;
    q.raw(u"select count(*) from "_s).ident(SharedDb().requireTable(Ledger().taAdresy.TableName()));
    q.where(SqlBuilder::equals({u"Firma"_s}, {firma}));
    return SharedDb().scalar(q).toInt() > 0;
}

QString TdmS::OnlySklad()
{
    SqlBuilder q;
    q.raw(u"select "_s).ident(u"Sklad"_s).raw(u" from "_s).ident(SharedDb().requireTable(taSklady.TableName()));
    q.raw(u" limit 2"_s);
    db::Statement st = SharedDb().prepare(q);
    if (!st.next())
        return QString();
    const QString sklad = st.value(0).toString();
    return st.next() ? QString() : sklad;
}

QString TdmS::PartnerCaption(const QString& firma)
{
    const warehouse::TSPartner p = ReadPartnerFromAdresy(firma);
    QString name = p.Nazev.isEmpty() ? p.CeleJmeno : p.Nazev;
    if (name.isEmpty())
        name = QStringList{p.Prijmeni, p.KrestniJmeno}.join(u' ').trimmed();
    return u" %1 %2"_s.arg(firma, name);
}

}  // namespace pelorn::invoicing
