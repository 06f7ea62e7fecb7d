/*
 * Computes one monthly wage, from gross pay through insurance and tax to the pay-out, and gathers
 * what that needs. ComputeMzda is the core and takes no database: it works on a TMzdaVstup with
 * the record's fields and a TMzdaKontext with parameters and employee facts. ReadMzdaVstup fills
 * the fields from a data set and TMzdaVstupReader from a query row, both through ReadMzdaVstupBy.
 * The context is built in two halves, period first and employee second, so one period half can
 * serve many employees of the same month.
 */
#include "payroll/data/QMWageCompute.h"

#include "foundation/FRounding.h"
#include "foundation/QGGenUtils.h"
#include "payroll/data/QMFormulasDb.h"
#include "payroll/data/QMLookups.h"
#include "payroll/data/QMReaders.h"
#include "payroll/data/QMWageDays.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <algorithm>

namespace pelorn::payroll {

using namespace Qt::Literals::StringLiterals;

namespace {

// The width of the tax kind's text among the calculated fields.
constexpr int kNazevDaneSirka = 15;

// The follow rule of one field: in edit a stored value equal to the
// remembered proposal takes the new one; the proposal is remembered.
template <typename T>
void Follow(bool editace, T& ulozena, const T& posledni, const T& navrh, T& navrhy)
{
    // A stored 20 with a remembered 20 and a new proposal of 18 becomes 18; a stored 19 was
    // changed by hand and stays. The comparison is exact, and outside edit the stored value is
    // left alone whatever it is.
    if (editace && ulozena == posledni)
        ulozena = navrh;
    navrhy = navrh;
}

QString Mark(bool differs) { return differs ? u"!"_s : QString(); }

// The marks of an insurance: a category whose code says "R" (entered by
// hand) marks the base and premium pair and the premium "R" and leaves the
// base unmarked; otherwise each differing value marks "!" and either marks
// the pair.
void InsuranceMarks(const QString& kod, bool zakladDiffers, bool pojistneDiffers, QString& par, QString& zaklad,
                    QString& pojistne)
{
    // Code "R" replaces the comparison altogether, so the marks show "R" even when both values
    // agree with their proposals.
    if (kod == u"R"_s) {
        par = pojistne = u"R"_s;
        zaklad.clear();
        return;
    }
    zaklad = Mark(zakladDiffers);
    pojistne = Mark(pojistneDiffers);
    par = Mark(zakladDiffers || pojistneDiffers);
}

}  // namespace

TMzdaVypocet ComputeMzda(const TMzdaVstup& v, const TMzdaKontext& k, const TMzdaSledovane& posledni,
                         const TMzdaRezim& rezim)
{
    TMzdaVypocet out;
    // s and p refer into out, so each Follow writes straight into the result. Later steps read s,
    // the value after following, and so build on what the user typed where it differs from the
    // proposal.
    TMzdaSledovane& s = out.Ulozene;
    TMzdaSledovane& p = out.Navrhy;
    s = v.Ulozene;
    // The remembered proposals of the steps a pass without a period skips
    // stay as they were.
    p = posledni;
    const bool e = rezim.Editace;

    // Time, salary and piece work, and the gross wage.
    out.CaMesicniPrumer = DivideRound2(v.HodVMes, v.MesTarif);
    // Days must follow before hours, as the hours are proposed from the stored days: 20 days at 8
    // hours give 160, and days changed by hand to 19 give 152.
    Follow(e, s.OdpracovaneD, posledni.OdpracovaneD, v.DnyVMes - v.FillDbl3 - v.NeodprPracDny, p.OdpracovaneD);
    Follow(e, s.OdpracovaneH, posledni.OdpracovaneH, s.OdpracovaneD * k.HodinyDenne, p.OdpracovaneH);
    // Which tariffs are set decides where the hours go. One tariff alone takes all the worked
    // hours; with both, each kind gets what the other leaves.
    const bool hod = v.HodTarif > 0, mes = v.MesTarif > 0;
    double hodinova = 0;
    if (hod && v.MesTarif == 0)
        hodinova = s.OdpracovaneH;
    else if (hod && mes)
        hodinova = s.OdpracovaneH - s.MesicniMzdaH;
    // With both tariffs this proposal reads the monthly hours before they follow, and the monthly
    // one below reads the hourly hours after. From 160 hours and 100 monthly, 60 hourly are
    // proposed; if the user holds the hourly hours at 40, the monthly proposal becomes 120.
    // Swapping the two steps would change which side gives way.
    Follow(e, s.HodinovaMzdaH, posledni.HodinovaMzdaH, hodinova, p.HodinovaMzdaH);
    double mesicni = 0;
    if (v.HodTarif == 0 && mes)
        mesicni = s.OdpracovaneH;
    else if (hod && mes)
        mesicni = s.OdpracovaneH - s.HodinovaMzdaH;
    Follow(e, s.MesicniMzdaH, posledni.MesicniMzdaH, mesicni, p.MesicniMzdaH);
    out.CaHodMzda = ComputeHodMzda(v.HodTarif, s.HodinovaMzdaH);
    out.CaMesMzda = ComputeMesMzda(v.MesTarif, s.MesicniMzdaH, v.HodVMes);
    out.CaUkolMzda = ComputeUkolMzda(v.UkolovaMzda);
    out.CaCelMzdaHMU = ComputeZakladniMzda(out.CaHodMzda, out.CaMesMzda, out.CaUkolMzda);
    // The rounded gross wage h, not the raw sum, feeds the insurance, tax and pay-out steps below.
    const double h = RoundEx(0, out.CaCelMzdaHMU + v.Priplatky + v.Nahrady + v.Slozky + v.ZdanitPrijem);
    out.CaHrubaMzda = h;

    // Insurance, tax and pay-out need the parameters of a month. Without a period these steps are
    // skipped, and their stored values and remembered proposals stay as they came in.
    if (v.Rok != 0 && v.Mesic != 0) {
        const TParRok& par = k.ParMesice.Par;
        const double zZa = par.ZDRPojistneP, zPo = par.ZDRPodnikatel, sZa = par.SOCPojistneP, sPo = par.SOCPodnikatel,
                     minimum = par.ZDRMinZaklad;
        out.CaZPSazbaZa = zZa;
        out.CaZPSazbaPo = zPo;
        out.CaZPSazba = zZa + zPo;
        out.CaSPSazbaZa = sZa;
        out.CaSPSazbaPo = sPo;

        // Health insurance; the unpaid-leave part reads the days stored
        // before they follow.
        const double nvZakl = ComputeNVZakladDny(s.NVDny, minimum, k.KalDny);
        out.CaNvZaklPr = nvZakl;
        // In edit, from the year kRokSuperhrubeMzdy on, the bases are computed from the EditStart
        // values in rezim. A base that an earlier pass has already moved then does not feed back
        // into its own next proposal.
        const bool capByEditStart = e && v.Rok >= kRokSuperhrubeMzdy;
        const double zpDrive = capByEditStart ? rezim.EditStartZaklZP : s.ZaklZP;
        // The base follows first because the unpaid-leave part and the premium below both read
        // s.ZaklZP.
        Follow(e, s.ZaklZP, posledni.ZaklZP,
               ComputeZPZaklad(par, v.Rok, v.Mesic, k.RocniZP, h, v.ZdanitPrijem, s.NVDny, v.VylouceneDoby,
                               v.NeprKalDny, zpDrive, v.MMzPr, k.Odvod),
               p.ZaklZP);
        double nvZa = 0;
        // For code "M" the unpaid-leave part is the amount by which the base exceeds the month's
        // own income x. With a base of 8000, x of 5000 and nvZakl of 1000 it is 3000 when NVOdvZa
        // is set, else 2000. For other codes it is nvZakl or nothing.
        if (k.Odvod.ZdrPoj == u"M"_s) {
            const double x = std::max(0.0, h - v.ZdanitPrijem + v.MMzPr);
            nvZa = v.NVOdvZa ? std::max(0.0, s.ZaklZP - x) : std::max(0.0, s.ZaklZP - x - nvZakl);
        } else if (v.NVOdvZa) {
            nvZa = nvZakl;
        }
        Follow(e, s.NVZa, posledni.NVZa, nvZa, p.NVZa);
        // NVDny follows only now, since nvZakl and the base above were worked out from the days as
        // stored; moving this up would change both.
        Follow(e, s.NVDny, posledni.NVDny, v.FillDbl4, p.NVDny);
        // Reads the base and the unpaid-leave part after both have followed, so a hand-entered
        // value in either one moves the proposed premium.
        Follow(e, s.ZPZa, posledni.ZPZa, ComputeZPPrac(s.ZaklZP, s.NVZa, zZa, zPo), p.ZPZa);
        const double zpCelkem = ComputeZPSazbami(s.ZaklZP, zZa, zPo);
        const double ppsZPCelkem = ComputeZPSazbami(v.PPSZaklZP, zZa, zPo);
        out.CaZPCelkem = zpCelkem;

        // Social insurance.
        const double spDrive = capByEditStart ? rezim.EditStartZaklSP : s.ZaklSP;
        // The same pattern as for health insurance: the base follows first, then the employee's
        // premium and the employer's part are taken from the stored base.
        Follow(e, s.ZaklSP, posledni.ZaklSP,
               ComputeSPZaklad(par, v.Rok, k.RocniSP, h, v.ZdanitPrijem, spDrive, v.MMzPr, k.Odvod), p.ZaklSP);
        Follow(e, s.SPZa, posledni.SPZa, ComputeSPPrac(s.ZaklSP, sZa), p.SPZa);
        const double spPodnik = ComputePojistneSazbou(s.ZaklSP, sPo);
        const double ppsSPPodnik = ComputePojistneSazbou(v.PPSZaklSP, sPo);
        out.CaSPPoPr = spPodnik;

        // The tax base, the kind of tax and the tax.
        const TPojistneZdaneni mzda{h, s.ZPZa, zpCelkem, s.SPZa, spPodnik};
        // The second set of amounts comes from the record's PPS fields. Its employee premiums are
        // taken as stored, while the health total and the employer's social part are worked out
        // from its bases with this month's rates.
        const TPojistneZdaneni soubeh{v.PPSHrubaMzda, v.PPSZPZa, ppsZPCelkem, v.PPSSPZa, ppsSPPodnik};
        out.CaZakladDane = ComputeZaklDane(v.Rok, v.PPSKlicMzdy, mzda, 0, soubeh, v.ZaklDanZv + v.MMzPr);
        // Three cases in order: no answer in Prohlaseni gives an empty kind, a PPSKlicMzdy above 0
        // gives "N" whatever the income, and otherwise the limit decides on both gross wages
        // together. A declaration answered "no" is not the same as an empty one.
        QString typ;
        if (!v.Prohlaseni.has_value())
            typ.clear();
        else if (v.PPSKlicMzdy > 0)
            typ = u"N"_s;
        else
            typ = TypDaneZLimitu(*v.Prohlaseni, h + v.PPSHrubaMzda, k.SrazkovaDanLedna);
        // The kind must be settled before the rounding and the tax below, which use s.TypDan; a
        // kind chosen by hand therefore also changes the proposed tax.
        Follow(e, s.TypDan, posledni.TypDan, typ, p.TypDan);
        out.CaNazevDane = NazevDaneText(s.TypDan).left(kNazevDaneSirka);
        out.CaZaklDanSn = ComputeZaklDanePoOdpoctu(out.CaZakladDane, v.NezdCastky);
        // The order matters: deductions come off first, the result is rounded by the kind of tax,
        // and the rounded base then selects the tax band.
        out.CaZakladRound = ComputeZaklDaneRound(s.TypDan, out.CaZaklDanSn);
        const double danPred = ComputeZalohaDane(par, MesicniPasmo(k.Pasma, out.CaZakladRound), s.TypDan,
                                                 v.Prohlaseni.value_or(false), h, out.CaZakladRound);
        // The conditions for the tax relief combine the month's working time, the stored hours
        // after following and two minimum bases, the month's own and the one in ZDRMinZakladLedna.
        TBonusPodminka podminka;
        podminka.FondDny = v.DnyVMes;
        podminka.FondHod = v.HodVMes;
        podminka.OdpracHod = s.OdpracovaneH;
        podminka.MinZaklad = minimum;
        podminka.InvalidProc = v.FillInt1;
        podminka.ZDRMinZakladLedna = k.ZDRMinZakladLedna;
        const TDanZvyhodneni slevy = ComputeDanZvyhodneni(v.Rok, podminka, v.DanZvyh, h, danPred, v.DanSleva,
                                                          k.ParMesice.DanZvyhMin, k.ParMesice.DanZvyhMax);
        out.CaDanSlevaDeti = slevy.SlevaUplatnena;
        out.CaDanBonus = slevy.Bonus;
        // Proposes the tax after reliefs. The net wage below uses the stored s.Dan, so a tax
        // entered by hand reaches the pay-out.
        Follow(e, s.Dan, posledni.Dan, ComputeDanPoSlevach(danPred, slevy.Bonus, slevy.SlevaUplatnena, slevy.JineSlevy),
               p.Dan);

        // The pay-out from the stored values after every follow.
        out.CaCistaMzda = ComputeCistaMzda(h, s.ZPZa, s.SPZa, s.Dan, v.RocniVyuct);
        out.CaSrazkyCel = ComputeSrazkyCelkem(v.Srazky, v.Zaloha);
        out.CaVyplata = ComputeVyplataSDavkami(out.CaCistaMzda, v.Srazky, v.Neodpr, v.Davky);
        out.CaDobirka = ComputeKVyplate(out.CaCistaMzda, v.Srazky, v.Zaloha, v.Neodpr, v.Davky, v.NaUcet, out.CaDluh);
        // Needs CaDobirka from the step before, which in turn needs CaCistaMzda; the pay-out lines
        // have to keep this order.
        out.CaVHotovosti = ComputeDobVHot(out.CaDobirka, v.NaUcet);

        // Compares after every follow. In edit, a field that took its new proposal is unmarked and
        // a mark points to a value the user holds; outside edit it shows where the stored record
        // differs from a fresh computation.
        out.CaNesouladNVZa = Mark(s.NVZa != p.NVZa);
        out.CaNVDnyNesoulad = Mark(s.NVDny != p.NVDny);
        InsuranceMarks(k.Odvod.ZdrPoj, s.ZaklZP != p.ZaklZP, s.ZPZa != p.ZPZa, out.CaNesouladZaklZPZP,
                       out.CaNesouladZaklZP, out.CaNesouladZP);
        InsuranceMarks(k.Odvod.SocPoj, s.ZaklSP != p.ZaklSP, s.SPZa != p.SPZa, out.CaNesouladZaklSPSP,
                       out.CaNesouladZaklSP, out.CaNesouladSP);
        out.CaNesouladDan = Mark(s.Dan != p.Dan);
        out.CaNesouladTypDane = Mark(s.TypDan != p.TypDan);
        out.CaNesouladDanTyp = Mark(s.Dan != p.Dan || s.TypDan != p.TypDan);
    }

    out.CaNavrhy = p;
    // Without a period just the four time values were proposed, so CaNavrhy shows those and
    // defaults for the rest. out.Navrhy still carries the remembered ones, which the next pass
    // compares with.
    if (v.Rok == 0 || v.Mesic == 0) {
        TMzdaSledovane bezObdobi;
        bezObdobi.OdpracovaneD = p.OdpracovaneD;
        bezObdobi.OdpracovaneH = p.OdpracovaneH;
        bezObdobi.HodinovaMzdaH = p.HodinovaMzdaH;
        bezObdobi.MesicniMzdaH = p.MesicniMzdaH;
        out.CaNavrhy = bezObdobi;
    }
    out.CaJmeno = FormatPersonName(v.Titul, v.KrestniJmeno, v.Prijmeni, QString(), QString());
    out.CaNazevPojist = k.NazevPojist;
    out.CaNazevMesice = k.NazevMesice;
    out.CaNazevOdvodu = k.NazevOdvodu;
    return out;
}

// --- the inputs ---------------------------------------------------------------------------------

const QStringList& MzdaVstupPole()
{
    // TMzdaVstupReader looks up columns for these names alone. A field added to ReadMzdaVstupBy
    // but not here would read as 0 or empty from a query row unless it is given explicitly.
    static const QStringList pole{
        u"Rok"_s,          u"Mesic"_s,        u"Prac"_s,          u"Titul"_s,         u"KrestniJmeno"_s,
        u"Prijmeni"_s,     u"Pojistovna"_s,   u"Odvod"_s,         u"HodTarif"_s,      u"MesTarif"_s,
        u"DnyVMes"_s,      u"HodVMes"_s,      u"UkolovaMzda"_s,   u"Priplatky"_s,     u"Nahrady"_s,
        u"Slozky"_s,       u"ZdanitPrijem"_s, u"MMzPr"_s,         u"NeodprPracDny"_s, u"FillDbl3"_s,
        u"FillDbl4"_s,     u"NeprKalDny"_s,   u"VylouceneDoby"_s, u"ZaklDanZv"_s,     u"NezdCastky"_s,
        u"DanZvyh"_s,      u"DanSleva"_s,     u"RocniVyuct"_s,    u"Zaloha"_s,        u"Srazky"_s,
        u"Neodpr"_s,       u"Davky"_s,        u"NaUcet"_s,        u"PPSHrubaMzda"_s,  u"PPSZaklZP"_s,
        u"PPSZPZa"_s,      u"PPSZaklSP"_s,    u"PPSSPZa"_s,       u"PPSKlicMzdy"_s,   u"FillInt1"_s,
        u"NVOdvZa"_s,      u"Prohlaseni"_s,   u"OdpracovaneD"_s,  u"OdpracovaneH"_s,  u"HodinovaMzdaH"_s,
        u"MesicniMzdaH"_s, u"ZaklZP"_s,       u"ZPZa"_s,          u"ZaklSP"_s,        u"SPZa"_s,
        u"Dan"_s,          u"NVZa"_s,         u"NVDny"_s,         u"TypDan"_s};
    return pole;
}

namespace {

// The inputs from a source of values by field name: Num, Text and Whole
// read a number, a text and an integer (0 or empty where there is none),
// Flag a yes/no field as a value that is empty when not filled in.
template <typename Num, typename Text, typename Whole, typename Flag>
TMzdaVstup ReadMzdaVstupBy(const Num& num, const Text& text, const Whole& whole, const Flag& flag)
{
    // Asks for every name exactly once and without branches. ReadMzdaVstup relies on this: its
    // remembered fields are handed out by position, so a conditional or repeated read would shift
    // every later field.
    TMzdaVstup v;
    v.Rok = whole(u"Rok"_s);
    v.Mesic = whole(u"Mesic"_s);
    v.Prac = text(u"Prac"_s);
    v.Titul = text(u"Titul"_s);
    v.KrestniJmeno = text(u"KrestniJmeno"_s);
    v.Prijmeni = text(u"Prijmeni"_s);
    v.Pojistovna = text(u"Pojistovna"_s);
    v.Odvod = text(u"Odvod"_s);
    v.HodTarif = num(u"HodTarif"_s);
    v.MesTarif = num(u"MesTarif"_s);
    v.DnyVMes = num(u"DnyVMes"_s);
    v.HodVMes = num(u"HodVMes"_s);
    v.UkolovaMzda = num(u"UkolovaMzda"_s);
    v.Priplatky = num(u"Priplatky"_s);
    v.Nahrady = num(u"Nahrady"_s);
    v.Slozky = num(u"Slozky"_s);
    v.ZdanitPrijem = num(u"ZdanitPrijem"_s);
    v.MMzPr = num(u"MMzPr"_s);
    v.NeodprPracDny = num(u"NeodprPracDny"_s);
    v.FillDbl3 = num(u"FillDbl3"_s);
    v.FillDbl4 = num(u"FillDbl4"_s);
    v.NeprKalDny = num(u"NeprKalDny"_s);
    v.VylouceneDoby = num(u"VylouceneDoby"_s);
    v.ZaklDanZv = num(u"ZaklDanZv"_s);
    v.NezdCastky = num(u"NezdCastky"_s);
    v.DanZvyh = num(u"DanZvyh"_s);
    v.DanSleva = num(u"DanSleva"_s);
    v.RocniVyuct = num(u"RocniVyuct"_s);
    v.Zaloha = num(u"Zaloha"_s);
    v.Srazky = num(u"Srazky"_s);
    v.Neodpr = num(u"Neodpr"_s);
    v.Davky = num(u"Davky"_s);
    v.NaUcet = num(u"NaUcet"_s);
    v.PPSHrubaMzda = num(u"PPSHrubaMzda"_s);
    v.PPSZaklZP = num(u"PPSZaklZP"_s);
    v.PPSZPZa = num(u"PPSZPZa"_s);
    v.PPSZaklSP = num(u"PPSZaklSP"_s);
    v.PPSSPZa = num(u"PPSSPZa"_s);
    v.PPSKlicMzdy = whole(u"PPSKlicMzdy"_s);
    v.FillInt1 = whole(u"FillInt1"_s);
    // An empty NVOdvZa counts as "no", while Prohlaseni keeps its empty state, because ComputeMzda
    // treats an unanswered declaration as a case of its own.
    v.NVOdvZa = flag(u"NVOdvZa"_s).value_or(false);
    v.Prohlaseni = flag(u"Prohlaseni"_s);
    TMzdaSledovane& s = v.Ulozene;
    s.OdpracovaneD = num(u"OdpracovaneD"_s);
    s.OdpracovaneH = num(u"OdpracovaneH"_s);
    s.HodinovaMzdaH = num(u"HodinovaMzdaH"_s);
    s.MesicniMzdaH = num(u"MesicniMzdaH"_s);
    s.ZaklZP = num(u"ZaklZP"_s);
    s.ZPZa = num(u"ZPZa"_s);
    s.ZaklSP = num(u"ZaklSP"_s);
    s.SPZa = num(u"SPZa"_s);
    s.Dan = num(u"Dan"_s);
    s.NVZa = num(u"NVZa"_s);
    s.NVDny = num(u"NVDny"_s);
    s.TypDan = text(u"TypDan"_s);
    return v;
}

}  // namespace

namespace {

// The fields a wage's inputs are read from, found once for a data set in
// the order the reader asks for them: a walk over many records reads each
// without looking for it.
struct TVstupFields {
    // Used just to compare addresses, not to reach the data set, which may be gone by the next
    // call.
    const dataset::TDataSet* Of = nullptr;
    int FieldCount = -1;
    std::vector<const dataset::TField*> Fields;
    std::vector<int> Places;  // of each field found
    QStringList Names;        // of each field found
    // Set after a full read that found every field. Until then the plan is not reused, so a read
    // broken off by an exception is started afresh.
    bool Complete = false;

    bool Holds(const dataset::TDataSet& ds) const
    {
        // Complete is tested first: an incomplete plan holds null fields and places of -1, which
        // the loop below must not touch.
        if (!Complete || Of != &ds || FieldCount != ds.FieldCount())
            return false;
        // Each field found stands at its place still under its name (the
        // field read only once it is the data set's own: another data set
        // made where this one was may have other fields).
        for (std::size_t i = 0; i < Fields.size(); ++i)
            if (ds.Fields(Places[i]) != Fields[i] || Fields[i]->FieldName() != Names.at(qsizetype(i)))
                return false;
        return true;
    }
};

}  // namespace

TMzdaVstup ReadMzdaVstup(const dataset::TDataSet& mzda)
{
    // Each thread has its own plan, so no lock is needed. It remembers one data set; reading two
    // in turn rebuilds it on every change.
    thread_local TVstupFields plan;
    const bool known = plan.Holds(mzda);
    // A plan that no longer fits is dropped whole, so that the lists filled below start empty and
    // positions match the order of reading.
    if (!known) {
        plan = TVstupFields();
        plan.Of = &mzda;
        plan.FieldCount = mzda.FieldCount();
    }
    std::size_t next = 0;
    const auto field = [&](const QString& name) -> const dataset::TField* {
        // The name is ignored here: the n-th request gets the n-th remembered field.
        if (known)
            return plan.Fields[next++];
        const dataset::TField* f = mzda.FindField(name);
        plan.Fields.push_back(f);
        // A field not found is still recorded, with place -1 and an empty name, to keep the three
        // lists the same length.
        plan.Places.push_back(f ? f->Index() : -1);
        plan.Names << (f ? f->FieldName() : QString());
        return f;
    };
    const auto num = [&field](const QString& name) {
        const dataset::TField* f = field(name);
        return f ? f->AsFloat() : 0.0;
    };
    const auto text = [&field](const QString& name) {
        const dataset::TField* f = field(name);
        return f ? f->AsString() : QString();
    };
    const auto whole = [&field](const QString& name) {
        const dataset::TField* f = field(name);
        return f ? f->AsInteger() : 0;
    };
    const auto flag = [&field](const QString& name) -> std::optional<bool> {
        const dataset::TField* f = field(name);
        if (!f || f->IsNull())
            return std::nullopt;
        return f->AsBoolean();
    };
    TMzdaVstup v = ReadMzdaVstupBy(num, text, whole, flag);
    // A data set without some of the fields is looked at afresh each time.
    plan.Complete = std::find(plan.Fields.begin(), plan.Fields.end(), nullptr) == plan.Fields.end();
    return v;
}

TMzdaVstupReader::TMzdaVstupReader(const db::Statement& row)
{
    // The fields the pass reads under their own names (a server may name
    // its columns in another case).
    for (const QString& name : MzdaVstupPole())
        for (int i = 0; i < row.columnCount(); ++i)
            if (row.columnName(i).compare(name, Qt::CaseInsensitive) == 0) {
                // Stored under the name in this code's spelling, so Read can look it up exactly.
                // If several columns match, the first one counts.
                m_columns.insert(name, i);
                break;
            }
}

// The row must have the same column order as the one passed to the constructor, because columns
// are read by the remembered index. Values in given take precedence over the row, which lets a
// caller compute with changed values before they are stored.
TMzdaVstup TMzdaVstupReader::Read(const db::Statement& row,
                                  const std::vector<std::pair<QString, QVariant>>& given) const
{
    // A given value, else the row's column of the name (-1: none).
    QHash<QString, const QVariant*> own;
    own.reserve(qsizetype(given.size()));
    // The table keeps pointers into given and so is valid only during this call. Names must match
    // in case here, unlike column names, and of two entries with one name the later wins.
    for (const auto& [name, value] : given)
        own.insert(name, &value);
    const auto column = [this](const QString& name) { return m_columns.value(name, -1); };
    const auto num = [&](const QString& name) {
        // A given value is used even when it is null; it then reads as 0 and does not fall back to
        // the column.
        if (const QVariant* v = own.value(name))
            return v->toDouble();
        const int c = column(name);
        return c < 0 ? 0.0 : row.real(c);
    };
    const auto text = [&](const QString& name) {
        if (const QVariant* v = own.value(name))
            return v->toString();
        const int c = column(name);
        return c < 0 || row.isNull(c) ? QString() : row.text(c);
    };
    const auto whole = [&](const QString& name) {
        if (const QVariant* v = own.value(name))
            return v->toInt();
        const int c = column(name);
        return c < 0 ? 0 : row.integer(c);
    };
    const auto flag = [&](const QString& name) -> std::optional<bool> {
        // A given null means "not filled in", just like a null or absent column, and stays
        // distinct from false.
        if (const QVariant* v = own.value(name))
            return v->isNull() ? std::nullopt : std::optional<bool>(v->toBool());
        const int c = column(name);
        if (c < 0 || row.isNull(c))
            return std::nullopt;
        return row.boolean(c);
    };
    return ReadMzdaVstupBy(num, text, whole, flag);
}

TMzdaKontext ReadMzdaKontextObdobi(db::Database& company, int rok, int mesic)
{
    TMzdaKontext k;
    // A context without a period keeps its defaults; ComputeMzda skips the steps that would read
    // these parameters in the same case.
    if (rok == 0 || mesic == 0)
        return k;
    k.ParMesice = MzdParametryMesice(rok, mesic);
    k.SrazkovaDanLedna = data::SrazkovaDanForYear(rok);
    k.ZDRMinZakladLedna = MzdParametryLedna(rok).Par.ZDRMinZaklad;
    k.Pasma = ReadZalohaPasma(rok);
    k.KalDny = GetPlanKalKalDny(company, rok, mesic);
    k.NazevMesice = GetPlanKalNazev(company, rok, mesic);
    return k;
}

TMzdaOdvod ReadMzdaOdvod(db::Database& company, const QString& odvod)
{
    return {ReadOdvodKody(company, odvod), GetOdvodyNazev(company, odvod)};
}

TMzdaPrac ReadMzdaPrac(db::Database& company, const QString& prac, int rok)
{
    TMzdaPrac p;
    // A blank employee number asks the database nothing and leaves the defaults.
    if (prac.trimmed().isEmpty())
        return p;
    p.HodinyDenne = GetZamestDailyHours(company, prac);
    p.RocniZP = {true, GetRocVzZaklZP(company, prac, rok)};
    p.RocniSP = {true, GetRocVzZaklSP(company, prac, rok)};
    return p;
}

// Gathers the facts of ReadMzdaPrac for all employees with two queries instead of several for each
// one, for runs over many wages. The employee table must be read first, since the second pass only
// completes entries that exist.
std::map<QString, TMzdaPrac> ReadMzdaPracRoku(db::Database& company, int rok)
{
    std::map<QString, TMzdaPrac> all;
    db::SqlBuilder zamest;
    zamest.raw(u"select "_s).identList({u"Prac"_s, u"TydUvazHod"_s, u"TydUvazDnu"_s}).raw(u" from "_s);
    zamest.ident(company.requireTable(u"MZAMEST.DB"_s));
    db::Statement st = company.prepare(zamest);
    while (st.next()) {
        TMzdaPrac& p = all[st.text(0)];
        const double dnu = st.isNull(2) ? 0 : st.real(2);
        // Weekly hours over weekly days: 40 over 5 gives 8 a day. Missing or zero days give 0,
        // which avoids a division by zero.
        p.HodinyDenne = dnu > 0 ? (st.isNull(1) ? 0 : st.real(1)) / dnu : 0;
        // An employee without a row for the year in MROCVZ keeps this base of 0.
        p.RocniZP = p.RocniSP = {true, 0};
    }
    db::SqlBuilder zaklady;
    zaklady.raw(u"select "_s).identList({u"Prac"_s, u"ZaklZP"_s, u"ZaklSP"_s}).raw(u" from "_s);
    zaklady.ident(company.requireTable(u"MROCVZ.DB"_s)).where(db::SqlBuilder::equals({u"Rok"_s}, {rok}));
    db::Statement bases = company.prepare(zaklady);
    // Uses find and not the index operator, so a yearly row for an employee missing from
    // MZAMEST.DB adds no entry to the map.
    while (bases.next())
        if (const auto found = all.find(bases.text(0)); found != all.end()) {
            found->second.RocniZP.ZakladDosud = bases.isNull(1) ? 0 : bases.real(1);
            found->second.RocniSP.ZakladDosud = bases.isNull(2) ? 0 : bases.real(2);
        }
    return all;
}

// Overwrites all the employee fields and leaves the period fields alone. A loop over employees can
// keep one context for the month without values of the previous employee staying behind.
void SetMzdaKontextZamest(const TMzdaOdvod& odvod, const QString& nazevPojist, const TMzdaPrac& prac, TMzdaKontext& k)
{
    k.Odvod = odvod.Kody;
    k.NazevOdvodu = odvod.Nazev;
    k.NazevPojist = nazevPojist;
    k.HodinyDenne = prac.HodinyDenne;
    k.RocniZP = prac.RocniZP;
    k.RocniSP = prac.RocniSP;
}

// Reads the employee half for a single wage; v.Rok also picks the year of the yearly bases.
void ReadMzdaKontextZamest(db::Database& company, const TMzdaVstup& v, TMzdaKontext& k)
{
    SetMzdaKontextZamest(ReadMzdaOdvod(company, v.Odvod), GetPojistovnaNazev(company, v.Pojistovna),
                         ReadMzdaPrac(company, v.Prac, v.Rok), k);
}

TMzdaKontext ReadMzdaKontext(db::Database& company, const TMzdaVstup& vstup)
{
    // The period half comes first because it creates the context that the employee half then fills
    // in.
    TMzdaKontext k = ReadMzdaKontextObdobi(company, vstup.Rok, vstup.Mesic);
    ReadMzdaKontextZamest(company, vstup, k);
    return k;
}

}  // namespace pelorn::payroll
