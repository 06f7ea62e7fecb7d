// The computation of a monthly wage in the data module: the calculated
// fields of MMZDY, the follow rule applied to the wage being edited, and
// the results stored with the wage.
#include "payroll/data/DataModM.h"

#include "data/DRules.h"
#include "payroll/data/QMLookups.h"
#include "payroll/data/QMReaders.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TQuery.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"

#include <unordered_map>
#include <utility>
#include <vector>

namespace pelorn::payroll {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;
using dataset::TFieldType;
using namespace Qt::Literals::StringLiterals;

namespace {

bool IsEditing(TDataSetState state) { return state == TDataSetState::dsEdit || state == TDataSetState::dsInsert; }

// The numeric fields that follow a proposal, with their stored field and
// the calculated field that shows the proposal.
struct TSledovane {
    const char16_t* Ulozene;
    const char16_t* Navrh;
    double TMzdaSledovane::*Hodnota;
};
constexpr TSledovane kSledovane[] = {
    {u"OdpracovaneD", u"CaOdpracovaneDPr", &TMzdaSledovane::OdpracovaneD},
    {u"OdpracovaneH", u"CaOdpracovaneHPr", &TMzdaSledovane::OdpracovaneH},
    {u"HodinovaMzdaH", u"CaHodinovaMzdaHPr", &TMzdaSledovane::HodinovaMzdaH},
    {u"MesicniMzdaH", u"CaMesicniMzdaHPr", &TMzdaSledovane::MesicniMzdaH},
    {u"ZaklZP", u"CaZaklZPPr", &TMzdaSledovane::ZaklZP},
    {u"ZPZa", u"CaZPZaPr", &TMzdaSledovane::ZPZa},
    {u"ZaklSP", u"CaZaklSPPr", &TMzdaSledovane::ZaklSP},
    {u"SPZa", u"CaSPZaPr", &TMzdaSledovane::SPZa},
    {u"Dan", u"CaDanPr", &TMzdaSledovane::Dan},
    {u"NVZa", u"CaNVZaPr", &TMzdaSledovane::NVZa},
    {u"NVDny", u"CaNVDnyPr", &TMzdaSledovane::NVDny},
};

// The calculated figures and their values in a pass.
struct TCaCislo {
    const char16_t* Pole;
    double TMzdaVypocet::*Hodnota;
};
constexpr TCaCislo kCaCisla[] = {
    {u"CaMesicniPrumer", &TMzdaVypocet::CaMesicniPrumer},
    {u"CaHodMzda", &TMzdaVypocet::CaHodMzda},
    {u"CaMesMzda", &TMzdaVypocet::CaMesMzda},
    {u"CaUkolMzda", &TMzdaVypocet::CaUkolMzda},
    {u"CaCelMzdaHMU", &TMzdaVypocet::CaCelMzdaHMU},
    {u"CaHrubaMzda", &TMzdaVypocet::CaHrubaMzda},
    {u"CaZPSazbaZa", &TMzdaVypocet::CaZPSazbaZa},
    {u"CaZPSazbaPo", &TMzdaVypocet::CaZPSazbaPo},
    {u"CaZPSazba", &TMzdaVypocet::CaZPSazba},
    {u"CaSPSazbaZa", &TMzdaVypocet::CaSPSazbaZa},
    {u"CaSPSazbaPo", &TMzdaVypocet::CaSPSazbaPo},
    {u"CaNvZaklPr", &TMzdaVypocet::CaNvZaklPr},
    {u"CaZPCelkem", &TMzdaVypocet::CaZPCelkem},
    {u"CaSPPoPr", &TMzdaVypocet::CaSPPoPr},
    {u"CaZakladDane", &TMzdaVypocet::CaZakladDane},
    {u"CaZaklDanSn", &TMzdaVypocet::CaZaklDanSn},
    {u"CaZakladRound", &TMzdaVypocet::CaZakladRound},
    {u"CaDanSlevaDeti", &TMzdaVypocet::CaDanSlevaDeti},
    {u"CaDanBonus", &TMzdaVypocet::CaDanBonus},
    {u"CaCistaMzda", &TMzdaVypocet::CaCistaMzda},
    {u"CaSrazkyCel", &TMzdaVypocet::CaSrazkyCel},
    {u"CaVyplata", &TMzdaVypocet::CaVyplata},
    {u"CaDobirka", &TMzdaVypocet::CaDobirka},
    {u"CaVHotovosti", &TMzdaVypocet::CaVHotovosti},
    {u"CaDluh", &TMzdaVypocet::CaDluh},
};

struct TCaText {
    const char16_t* Pole;
    int Sirka;
    QString TMzdaVypocet::*Hodnota;
};
constexpr TCaText kCaTexty[] = {
    {u"CaNazevDane", 15, &TMzdaVypocet::CaNazevDane},
    {u"CaNesouladNVZa", 1, &TMzdaVypocet::CaNesouladNVZa},
    {u"CaNVDnyNesoulad", 1, &TMzdaVypocet::CaNVDnyNesoulad},
    {u"CaNesouladZaklZPZP", 1, &TMzdaVypocet::CaNesouladZaklZPZP},
    {u"CaNesouladZaklZP", 1, &TMzdaVypocet::CaNesouladZaklZP},
    {u"CaNesouladZP", 1, &TMzdaVypocet::CaNesouladZP},
    {u"CaNesouladZaklSPSP", 1, &TMzdaVypocet::CaNesouladZaklSPSP},
    {u"CaNesouladZaklSP", 1, &TMzdaVypocet::CaNesouladZaklSP},
    {u"CaNesouladSP", 1, &TMzdaVypocet::CaNesouladSP},
    {u"CaNesouladDanTyp", 1, &TMzdaVypocet::CaNesouladDanTyp},
    {u"CaNesouladDan", 1, &TMzdaVypocet::CaNesouladDan},
    {u"CaNesouladTypDane", 1, &TMzdaVypocet::CaNesouladTypDane},
    {u"CaJmeno", 30, &TMzdaVypocet::CaJmeno},
    {u"CaNazevPojist", 30, &TMzdaVypocet::CaNazevPojist},
    {u"CaNazevMesice", 30, &TMzdaVypocet::CaNazevMesice},
    {u"CaNazevOdvodu", 30, &TMzdaVypocet::CaNazevOdvodu},
};

// The copies of stored fields among the calculated ones.
constexpr std::pair<const char16_t*, const char16_t*> kCaKopie[] = {
    {u"CaZPZa", u"ZPZa"}, {u"CaSPZa", u"SPZa"}, {u"CaDan", u"Dan"}};

QString Name(const char16_t* name) { return QString::fromUtf16(name); }

// The field of the dataset of a name of the tables above: its place is
// remembered by the name's text and checked on each use, so that a walk
// over many records finds each field once.
TField& PassField(const TDataSet& ds, const char16_t* name)
{
    thread_local std::unordered_map<const char16_t*, int> places;
    int& place = places.try_emplace(name, -1).first->second;
    if (place >= 0 && place < ds.FieldCount()) {
        TField* f = ds.Fields(place);
        if (f->FieldName() == QStringView(name))
            return *f;
    }
    TField* f = ds.FieldByName(Name(name));
    place = f->Index();
    return *f;
}

// Sets a calculated field, or writes a stored one without its handlers,
// only when the value changes.
void SetIfDiffers(TField& field, const QVariant& value)
{
    if (field.Value() != value)
        field.SetValueQuietly(value);
}

// The guard of a pass: set for the length of a scope, cleared after it
// also when the scope raises.
class TCalcGuard {
public:
    explicit TCalcGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    ~TCalcGuard() { m_flag = false; }
    TCalcGuard(const TCalcGuard&) = delete;
    TCalcGuard& operator=(const TCalcGuard&) = delete;

private:
    bool& m_flag;
};

// The fields AssignCalculated writes, found once for a data set: a walk of
// many records assigns each of them without looking for it.
struct TCalcPlan {
    const TDataSet* Of = nullptr;
    int FieldCount = -1;
    std::vector<TField*> Fields;
    std::vector<int> Places;  // of each field in the data set
    QStringList Names;        // of each field

    bool Holds(const TDataSet& ds) const
    {
        if (Of != &ds || FieldCount != ds.FieldCount())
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

const TCalcPlan& CalcPlan(const TDataSet& ds)
{
    thread_local TCalcPlan plan;
    if (plan.Holds(ds))
        return plan;
    plan = TCalcPlan();
    const auto add = [&ds](const char16_t* name) {
        TField& field = PassField(ds, name);
        plan.Fields.push_back(&field);
        plan.Places.push_back(field.Index());
        plan.Names << field.FieldName();
    };
    for (const TSledovane& f : kSledovane)
        add(f.Navrh);
    add(u"CaTypDanPr");
    for (const TCaCislo& f : kCaCisla)
        add(f.Pole);
    for (const TCaText& f : kCaTexty)
        add(f.Pole);
    for (const auto& [ca, ulozene] : kCaKopie) {
        add(ca);
        add(ulozene);
    }
    add(u"CaOrderPage");
    plan.Of = &ds;
    plan.FieldCount = ds.FieldCount();
    return plan;
}

void AssignCalculated(TDataSet& ds, const TMzdaVypocet& r)
{
    const TCalcPlan& plan = CalcPlan(ds);
    auto next = plan.Fields.begin();
    for (const TSledovane& f : kSledovane)
        (*next++)->SetValue(r.CaNavrhy.*f.Hodnota);
    (*next++)->SetValue(r.CaNavrhy.TypDan);
    for (const TCaCislo& f : kCaCisla)
        (*next++)->SetValue(r.*f.Hodnota);
    for (const TCaText& f : kCaTexty)
        (*next++)->SetValue(r.*f.Hodnota);
    for (std::size_t i = 0; i < std::size(kCaKopie); ++i) {
        TField* ca = *next++;
        TField* ulozene = *next++;
        ca->SetValue(ulozene->Value());
    }
    static const QVariant orderPage(u"»"_s);
    (*next++)->SetValue(orderPage);
}

// The follows of a pass written into the wage's stored fields: the first
// always (so that calculated fields take the pass's figures even when
// nothing follows), the others only where they change.
void WriteFollows(TDataSet& wage, const TMzdaVypocet& pass)
{
    bool first = true;
    for (const TSledovane& f : kSledovane) {
        TField& field = *wage.FieldByName(Name(f.Ulozene));
        if (first)
            field.SetValueQuietly(pass.Ulozene.*f.Hodnota);
        else
            SetIfDiffers(field, pass.Ulozene.*f.Hodnota);
        first = false;
    }
    const QString& typDan = pass.Ulozene.TypDan;
    SetIfDiffers(*wage.FieldByName(u"TypDan"_s), typDan.isEmpty() ? QVariant() : QVariant(typDan));
}

// Runs the module's follow after a field's own change handler.
struct TMzdyFollowChange {
    TdmM* Module;
    dataset::TFieldNotifyEvent Previous;
    void operator()(TField& field) const
    {
        if (Previous)
            Previous(field);
        Module->ApplyMzdyFollow();
    }
};

}  // namespace

TMzdaSledovane TdmM::ShownProposals(const TDataSet& ds) const
{
    TMzdaSledovane p;
    if (!ds.Active() || ds.IsEmpty())
        return p;
    for (const TSledovane& f : kSledovane)
        p.*f.Hodnota = ds.FieldByName(Name(f.Navrh))->AsFloat();
    p.TypDan = ds.FieldByName(u"CaTypDanPr"_s)->AsString();
    return p;
}

void TdmM::ClearMzdaKontext()
{
    m_kontextObdobi.clear();
    m_kontextOdvod.clear();
    m_kontextPojist.clear();
    m_kontextPrac.clear();
    m_kontextPracRoky.clear();
    for (TKontextMzdy& slot : m_kontextMzdy)
        slot.Platny = slot.ObdobiPlatne = false;
    m_kontextZamest.clear();
    m_kontextZamestPosledni = nullptr;
    m_kontextPlanKal.clear();
}

const TMzdyZamest& TdmM::MzdyZamestKontext(const QString& prac)
{
    // The defaults of a wage ask for its employee once a field.
    if (m_kontextZamestPosledni && m_kontextZamestPosledni->first == prac)
        return m_kontextZamestPosledni->second;
    auto found = m_kontextZamest.find(prac);
    if (found == m_kontextZamest.end())
        found = m_kontextZamest.emplace(prac, ReadMzdyZamest(SharedDb(), prac)).first;
    m_kontextZamestPosledni = &*found;
    return found->second;
}

std::pair<double, double> TdmM::PlanKalKontext(int rok, int mesic)
{
    const std::pair<int, int> klic{rok, mesic};
    auto found = m_kontextPlanKal.find(klic);
    if (found == m_kontextPlanKal.end())
        found = m_kontextPlanKal
                    .emplace(klic, std::pair{GetPlanKalPracDny(SharedDb(), rok, mesic),
                                             GetPlanKalSvatek(SharedDb(), rok, mesic)})
                    .first;
    return found->second;
}

const TMzdaKontext& TdmM::MzdaKontext(const TMzdaVstup& v)
{
    for (const TKontextMzdy& slot : m_kontextMzdy)
        if (slot.Platny && slot.Rok == v.Rok && slot.Mesic == v.Mesic && slot.Prac == v.Prac && slot.Odvod == v.Odvod &&
            slot.Pojistovna == v.Pojistovna)
            return slot.Kontext;
    const std::pair<int, int> obdobi{v.Rok, v.Mesic};
    auto period = m_kontextObdobi.find(obdobi);
    if (period == m_kontextObdobi.end())
        period = m_kontextObdobi.emplace(obdobi, ReadMzdaKontextObdobi(SharedDb(), v.Rok, v.Mesic)).first;
    // The category, the insurer and the employee's year are read once each.
    auto odvod = m_kontextOdvod.find(v.Odvod);
    if (odvod == m_kontextOdvod.end())
        odvod = m_kontextOdvod.emplace(v.Odvod, ReadMzdaOdvod(SharedDb(), v.Odvod)).first;
    auto pojist = m_kontextPojist.find(v.Pojistovna);
    if (pojist == m_kontextPojist.end())
        pojist = m_kontextPojist.emplace(v.Pojistovna, GetPojistovnaNazev(SharedDb(), v.Pojistovna)).first;
    // Every employee's part of the year is read at once the first time.
    if (m_kontextPracRoky.insert(v.Rok).second)
        for (auto& [prac, part] : ReadMzdaPracRoku(SharedDb(), v.Rok))
            m_kontextPrac.emplace(std::pair{prac, v.Rok}, std::move(part));
    const std::pair<QString, int> pracRok{v.Prac, v.Rok};
    auto prac = m_kontextPrac.find(pracRok);
    if (prac == m_kontextPrac.end())
        prac = m_kontextPrac.emplace(pracRok, ReadMzdaPrac(SharedDb(), v.Prac, v.Rok)).first;
    // The slot used longest ago takes the new context, its storage reused.
    TKontextMzdy& slot = m_kontextMzdy[m_kontextMzdyDalsi];
    m_kontextMzdyDalsi = (m_kontextMzdyDalsi + 1) % m_kontextMzdy.size();
    slot.Platny = false;
    // The period's part is copied only when the slot holds another period's.
    if (!slot.ObdobiPlatne || slot.Rok != v.Rok || slot.Mesic != v.Mesic) {
        slot.ObdobiPlatne = false;
        slot.Kontext = period->second;
        slot.ObdobiPlatne = true;
    }
    SetMzdaKontextZamest(odvod->second, pojist->second, prac->second, slot.Kontext);
    slot.Rok = v.Rok;
    slot.Mesic = v.Mesic;
    slot.Prac = v.Prac;
    slot.Odvod = v.Odvod;
    slot.Pojistovna = v.Pojistovna;
    slot.Platny = true;
    return slot.Kontext;
}

void TdmM::taMzdyCalcFields(TDataSet& ds)
{
    // The pass of the wage being edited assigns its own figures while it
    // writes the follows into the record.
    if (m_assigningMzdy) {
        if (m_lastPass)
            AssignCalculated(ds, *m_lastPass);
        return;
    }
    if (m_inCalcMzdy)
        return;
    TCalcGuard guard(m_inCalcMzdy);
    // The record as read: a wage browsed, or one another change of the
    // wage being edited is about to compute with its follows.
    const TMzdaVstup vstup = ReadMzdaVstup(ds);
    const TMzdaVypocet pass = ComputeMzda(vstup, MzdaKontext(vstup), m_lastProposals, TMzdaRezim());
    AssignCalculated(ds, pass);
    // Browsing moves the remembered proposals; records read while a wage
    // is edited (a grid's rows) leave that wage's alone.
    if (!m_mzdyEditing)
        m_lastProposals = pass.Navrhy;
}

void TdmM::ApplyMzdyFollow()
{
    if (m_inCalcMzdy || !IsEditing(taMzdy.State()))
        return;
    TCalcGuard guard(m_inCalcMzdy);
    const TMzdaVstup vstup = ReadMzdaVstup(taMzdy);
    TMzdaRezim rezim;
    rezim.Editace = true;
    rezim.EditStartZaklZP = m_editStartZaklZP;
    rezim.EditStartZaklSP = m_editStartZaklSP;
    const TMzdaVypocet pass = ComputeMzda(vstup, MzdaKontext(vstup), m_lastProposals, rezim);
    m_lastPass = pass;
    {
        TCalcGuard assigning(m_assigningMzdy);
        WriteFollows(taMzdy, pass);
    }
    m_lastProposals = pass.Navrhy;
}

TMzdaVypocet TdmM::FollowWage(TDataSet& wage, TMzdaSledovane& last)
{
    const TMzdaVstup vstup = ReadMzdaVstup(wage);
    TMzdaRezim rezim;
    rezim.Editace = true;
    TMzdaVypocet pass = ComputeMzda(vstup, MzdaKontext(vstup), last, rezim);
    WriteFollows(wage, pass);
    last = pass.Navrhy;
    return pass;
}

void TdmM::WriteWageResults(TDataSet& wage, const TMzdaVypocet& r)
{
    for (const auto& [ulozene, hodnota] :
         {std::pair{u"HrubaMzda"_s, r.CaHrubaMzda}, std::pair{u"ZaklDan"_s, r.CaZakladDane},
          std::pair{u"CistaMzda"_s, r.CaCistaMzda}, std::pair{u"FillDbl1"_s, r.CaDanBonus},
          std::pair{u"FillDbl2"_s, r.CaDanSlevaDeti}, std::pair{u"Dluh"_s, r.CaDluh},
          std::pair{u"Dobirka"_s, r.CaDobirka}, std::pair{u"ZaklDanSn"_s, r.CaZaklDanSn}})
        SetIfDiffers(*wage.FieldByName(ulozene), hodnota);
    const QDate mzOb =
        FirstDayOfMzdoveObdobi(wage.FieldByName(u"Rok"_s)->AsInteger(), wage.FieldByName(u"Mesic"_s)->AsInteger());
    SetIfDiffers(*wage.FieldByName(u"MzOb"_s), mzOb.isValid() ? QVariant(mzOb) : QVariant());
}

void TdmM::StoreWageResults()
{
    if (!IsEditing(taMzdy.State()))
        return;
    ApplyMzdyFollow();
    if (!m_lastPass)
        return;
    const TMzdaVypocet& r = *m_lastPass;
    // The copies are no input of the pass: its figures stand.
    TCalcGuard assigning(m_assigningMzdy);
    WriteWageResults(taMzdy, r);
}

TMzdaVstup TdmM::ReadStoredWage(int klic)
{
    db::Database& database = SharedDb();
    dataset::TQuery query(&database);
    query.SetSQL(u"select * from %1 where %2 = :Klic"_s.arg(database.requireTable(taMzdy.TableName()),
                                                            db::quoteIdentifier(u"Klic"_s)));
    query.ParamByName(u"Klic"_s).SetAsInteger(klic);
    query.Open();
    return ReadMzdaVstup(query);
}

void TdmM::StoreWageResultsByKey(int klic, const TMzdaVstup& before)
{
    // The wage as it was stood in browse; its figures now follow as in an
    // edit that began then.
    const TMzdaVypocet drive = ComputeMzda(before, MzdaKontext(before), TMzdaSledovane(), TMzdaRezim());
    const TMzdaVstup now = ReadStoredWage(klic);
    const TMzdaRezim rezim{true, before.Ulozene.ZaklZP, before.Ulozene.ZaklSP};
    const TMzdaVypocet r = ComputeMzda(now, MzdaKontext(now), drive.Navrhy, rezim);
    QStringList fields;
    QVariantList values;
    for (const TSledovane& f : kSledovane) {
        fields << Name(f.Ulozene);
        values << r.Ulozene.*f.Hodnota;
    }
    fields << u"TypDan"_s << u"HrubaMzda"_s << u"ZaklDan"_s << u"CistaMzda"_s << u"FillDbl1"_s << u"FillDbl2"_s
           << u"Dluh"_s << u"Dobirka"_s << u"ZaklDanSn"_s << u"MzOb"_s;
    const QDate mzOb = FirstDayOfMzdoveObdobi(now.Rok, now.Mesic);
    values << (r.Ulozene.TypDan.isEmpty() ? QVariant() : QVariant(r.Ulozene.TypDan)) << r.CaHrubaMzda << r.CaZakladDane
           << r.CaCistaMzda << r.CaDanBonus << r.CaDanSlevaDeti << r.CaDluh << r.CaDobirka << r.CaZaklDanSn
           << (mzOb.isValid() ? QVariant(mzOb) : QVariant());
    db::Database& database = SharedDb();
    database.exec(db::SqlBuilder::update(database.requireTable(taMzdy.TableName()), fields, values,
                                         db::SqlBuilder::equals({u"Klic"_s}, {klic})));
}

void TdmM::InstallWageComputeRules()
{
    for (const TSledovane& f : kSledovane)
        taMzdy.AddCalcField(Name(f.Navrh), TFieldType::ftFloat);
    taMzdy.AddCalcField(u"CaTypDanPr"_s, TFieldType::ftString, 1);
    for (const TCaCislo& f : kCaCisla)
        taMzdy.AddCalcField(Name(f.Pole), TFieldType::ftFloat);
    for (const TCaText& f : kCaTexty)
        taMzdy.AddCalcField(Name(f.Pole), TFieldType::ftString, f.Sirka);
    for (const auto& [ca, ulozene] : kCaKopie)
        taMzdy.AddCalcField(Name(ca), TFieldType::ftFloat);
    taMzdy.AddCalcField(u"CaOrderPage"_s, TFieldType::ftString, 1);

    data::Rules(taMzdy)
        .On(data::TRecordEvent::CalcFields, [this](TDataSet& ds) { taMzdyCalcFields(ds); })
        // Every change of a field the pass reads runs the pass of the wage
        // being edited; after the handlers the fields got. The stamps of
        // a new record run none.
        .On(data::TRecordEvent::AfterOpen,
            [this](TDataSet& ds) {
                ClearMzdaKontext();
                m_mzdyEditing = false;
                for (const QString& name : MzdaVstupPole()) {
                    TField* field = ds.FindField(name);
                    if (field && !field->OnChange.target<TMzdyFollowChange>())
                        field->OnChange = TMzdyFollowChange{this, field->OnChange};
                }
            })
        // An insert starts from the proposals of the record it was inserted
        // from, with no bases of an edit start.
        .On(data::TRecordEvent::BeforeInsert,
            [this](TDataSet& ds) {
                m_lastProposals = ShownProposals(ds);
                m_editStartZaklZP = m_editStartZaklSP = 0;
                m_inCalcMzdy = false;
                m_mzdyEditing = true;
                ClearMzdaKontext();
            })
        // An edit starts from the record's own proposals and bases.
        .On(data::TRecordEvent::BeforeEdit,
            [this](TDataSet& ds) {
                m_editProposals = ShownProposals(ds);
                m_editStartZaklZP = ds.FieldByName(u"ZaklZP"_s)->AsFloat();
                m_editStartZaklSP = ds.FieldByName(u"ZaklSP"_s)->AsFloat();
                m_inCalcMzdy = false;
                m_mzdyEditing = false;
                ClearMzdaKontext();
            })
        .On(data::TRecordEvent::AfterEdit,
            [this](TDataSet&) {
                m_lastProposals = m_editProposals;
                m_mzdyEditing = true;
            })
        .On(data::TRecordEvent::AfterCancel, [this](TDataSet&) { m_mzdyEditing = false; })
        .On(data::TRecordEvent::BeforeRefresh, [this](TDataSet&) { ClearMzdaKontext(); })
        .AfterCommit(data::TSaveOp::Post, [this](TDataSet&) { m_mzdyEditing = false; })
        .InUnit(data::TUnitStep::BeforePost, [this](TDataSet&) { StoreWageResults(); });
    // What the pass reads of the payroll tables may have changed.
    for (TFTable* t : Tables())
        data::Rules(*t)
            .AfterCommit(data::TSaveOp::Post, [this](TDataSet&) { ClearMzdaKontext(); })
            .AfterCommit(data::TSaveOp::Delete, [this](TDataSet&) { ClearMzdaKontext(); });
}

}  // namespace pelorn::payroll
