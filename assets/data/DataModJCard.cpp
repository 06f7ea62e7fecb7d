// The asset card and its four detail tables: the card held in edit while a
// detail row is worked on (the engine's record lock on the card), the
// card's stored totals recounted from the stored detail rows and stored in
// the detail row's own unit of work, the details and the long note deleted with their card,
// and the depreciation plans written in one unit.
#include "assets/data/DataModJ.h"

#include "assets/data/QJCalc.h"
#include "assets/data/QJPlans.h"
#include "data/DMasterTotals.h"
#include "data/DRules.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QGRegisters.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

namespace pelorn::assets {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TRefusal;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kLockedMasterCode = u"AssetMasterLocked"_s;
const QString kKeyViolationText =
    u"Hodnota klíčového údaje je již použitá v jiném záznamu. Zadejte jinou hodnotu klíčového údaje."_s;

TRefusal LockedMaster(const QString& user)
{
    return TRefusal(kLockedMasterCode,
                    u"Nelze uzamknout nadřízený záznam o majetku. Je blokován uživatelem %1. Záznam můžete editovat "
                    u"až bude nadřízený záznam o majetku uvolněn."_s.arg(user));
}

// The stored totals of one asset, read from its detail rows.
struct TMajetekTotals {
    int PocRecPolozky = 0, PocRecTechZhod = 0, PocRecDanOdpisy = 0, PocRecUcOdpisy = 0, RokOdepisovani = 1;
    double TechZhodnoceni = 0, DanoveOdepsano = 0, UcetneOdepsano = 0;
};

TMajetekTotals CountTotals(db::Database& db, const QString& invCislo)
{
    TMajetekTotals t;
    const SqlBuilder ofAsset = SqlBuilder::equals({u"InvCislo"_s}, {invCislo});
    {
        SqlBuilder q;
        q.raw(u"select count(*) from "_s).ident(db.requireTable(u"JPOLOZKY.DB"_s)).where(ofAsset);
        t.PocRecPolozky = db.scalar(q).toInt();
    }
    {
        SqlBuilder q;
        q.raw(u"select count(*), coalesce(sum(case when "_s).ident(u"ZahrnoutDoCeny"_s).raw(u" = "_s).value(true);
        q.raw(u" then "_s).ident(u"Castka"_s).raw(u" else 0 end), 0) from "_s);
        q.ident(db.requireTable(u"JTECHZHOD.DB"_s)).where(ofAsset);
        db::Statement st = db.prepare(q);
        if (st.next()) {
            t.PocRecTechZhod = st.integer(0);
            t.TechZhodnoceni = st.real(1);
        }
    }
    for (const bool tax : {true, false}) {
        SqlBuilder q;
        q.raw(u"select count(*), count("_s).ident(u"DatumUplatneni"_s).raw(u"), coalesce(sum(case when "_s);
        q.ident(u"DatumUplatneni"_s).raw(u" is not null then "_s).ident(u"Castka"_s).raw(u" else 0 end), 0) from "_s);
        q.ident(db.requireTable(tax ? u"JDANODPISY.DB"_s : u"JUCODPISY.DB"_s)).where(ofAsset);
        db::Statement st = db.prepare(q);
        if (!st.next())
            continue;
        if (tax) {
            t.PocRecDanOdpisy = st.integer(0);
            t.RokOdepisovani = 1 + st.integer(1);
            t.DanoveOdepsano = st.real(2);
        } else {
            t.PocRecUcOdpisy = st.integer(0);
            t.UcetneOdepsano = st.real(2);
        }
    }
    return t;
}

}  // namespace

QStringList TdmJ::MajetekTotalsFields()
{
    return {u"PocRecPolozky"_s,  u"PocRecTechZhod"_s, u"TechZhodnoceni"_s, u"PocRecDanOdpisy"_s,
            u"DanoveOdepsano"_s, u"RokOdepisovani"_s, u"PocRecUcOdpisy"_s, u"UcetneOdepsano"_s};
}

QVariantList TdmJ::MajetekTotalsValues(db::Database& db, const QString& invCislo)
{
    const TMajetekTotals t = CountTotals(db, invCislo);
    return {t.PocRecPolozky,  t.PocRecTechZhod, t.TechZhodnoceni, t.PocRecDanOdpisy,
            t.DanoveOdepsano, t.RokOdepisovani, t.PocRecUcOdpisy, t.UcetneOdepsano};
}

namespace {

void ApplyTotals(TFTable& majetek, const TMajetekTotals& t)
{
    // The card's calculated fields (a rate lookup among them) are worked
    // out once, with the last total, not after each.
    const bool autoCalc = majetek.AutoCalcFields();
    majetek.SetAutoCalcFields(false);
    struct TRestore {
        TFTable& table;
        bool autoCalc;
        ~TRestore() { table.SetAutoCalcFields(autoCalc); }
    } restore{majetek, autoCalc};
    majetek.FieldByName(u"PocRecPolozky"_s)->SetAsInteger(t.PocRecPolozky);
    majetek.FieldByName(u"PocRecTechZhod"_s)->SetAsInteger(t.PocRecTechZhod);
    majetek.FieldByName(u"TechZhodnoceni"_s)->SetAsFloat(t.TechZhodnoceni);
    majetek.FieldByName(u"PocRecDanOdpisy"_s)->SetAsInteger(t.PocRecDanOdpisy);
    majetek.FieldByName(u"DanoveOdepsano"_s)->SetAsFloat(t.DanoveOdepsano);
    majetek.FieldByName(u"RokOdepisovani"_s)->SetAsInteger(t.RokOdepisovani);
    majetek.FieldByName(u"PocRecUcOdpisy"_s)->SetAsInteger(t.PocRecUcOdpisy);
    majetek.SetAutoCalcFields(autoCalc);
    majetek.FieldByName(u"UcetneOdepsano"_s)->SetAsFloat(t.UcetneOdepsano);
}

// The card stored for its totals: its before-post rules and the user's
// save confirmation stand aside (no dialog inside the unit of work).
void PostTotalsQuietly(TFTable& majetek)
{
    data::BeginMasterUpdate();
    struct TEnd {
        ~TEnd() { data::EndMasterUpdate(); }
    } end;
    data::PostWithoutConfirmation(majetek);
}

// A row of the rate register: valid from DatumOd.
struct TOdpSazbyRow {
    QDate DatumOd;
    data::TOdpSazby Sazby;
};

// The rate rows of a group and an increase in the order of DatumOd, as
// GetOdpSazby chooses among them.
std::vector<TOdpSazbyRow> OdpSazbyRows(const QString& skupina, int zvyseni)
{
    db::Database& db = data::GeneralSharedDb();
    SqlBuilder q;
    q.raw(u"select "_s)
        .identList({u"DatumOd"_s, u"Nazev"_s, u"DobaOdepisovani"_s, u"SazbaPrvniRok"_s, u"SazbaDalsiRoky"_s,
                    u"SazbaZvysenaCena"_s, u"KoefPrvniRok"_s, u"KoefDalsiRoky"_s, u"KoefZvysCena"_s});
    q.raw(u" from "_s).ident(db.requireTable(u"GODPSAZ.DB"_s));
    q.where(SqlBuilder::equals({u"OdpSkupina"_s, u"ZvyseniSazProc"_s}, {skupina, zvyseni}));
    q.raw(u" order by "_s).ident(u"DatumOd"_s);
    std::vector<TOdpSazbyRow> rows;
    db::Statement st = db.prepare(q);
    while (st.next()) {
        TOdpSazbyRow row;
        row.DatumOd = st.date(0);
        if (!row.DatumOd.isValid())
            continue;
        row.Sazby.Nazev = st.text(1);
        row.Sazby.DobaOdepisovani = st.integer(2);
        row.Sazby.SazbaPrvniRok = st.real(3);
        row.Sazby.SazbaDalsiRoky = st.real(4);
        row.Sazby.SazbaZvysenaCena = st.real(5);
        row.Sazby.KoefPrvniRok = st.real(6);
        row.Sazby.KoefDalsiRoky = st.real(7);
        row.Sazby.KoefZvysCena = st.real(8);
        rows.push_back(std::move(row));
    }
    return rows;
}

// What a plan reads from the company's data for one asset, each read once
// for the whole plan: the rate rows of the asset's group and increase, the
// appreciation rows included in the price and the applied (tax) or posted
// (accounting) rows, summed by calendar year; the answers are those of
// GetOdpSazby and of the yearly sums, without a query for every year.
class TStoredPlanData : public TPlanData {
public:
    TStoredPlanData(db::Database& db, const QString& invCislo, bool isTax)
    {
        ReadYearSums(db, u"JTECHZHOD.DB"_s, invCislo, u"ZahrnoutDoCeny"_s, m_techZhod, nullptr);
        ReadYearSums(db, isTax ? u"JDANODPISY.DB"_s : u"JUCODPISY.DB"_s, invCislo, u"DatumUplatneni"_s, m_applied,
                     &m_appliedRows);
    }
    bool Rates(const QString& skupina, int zvyseni, const QDate& datum, data::TOdpSazby& out) override
    {
        out = data::TOdpSazby();
        if (!datum.isValid())
            return false;
        if (!m_ratesRead || skupina != m_skupina || zvyseni != m_zvyseni) {
            m_rates = OdpSazbyRows(skupina, zvyseni);
            m_skupina = skupina;
            m_zvyseni = zvyseni;
            m_ratesRead = true;
        }
        // The rows come in the order of DatumOd: the last not after the date.
        const TOdpSazbyRow* found = nullptr;
        for (const TOdpSazbyRow& row : m_rates)
            if (row.DatumOd <= datum)
                found = &row;
        if (!found)
            return false;
        out = found->Sazby;
        return true;
    }
    double TechZhodVRoce(int rok) override { return m_techZhod.value(rok, 0.0); }
    double OdpisyVRoce(int rok) override { return m_applied.value(rok, 0.0); }
    // The year has an applied (tax) or posted (accounting) row.
    bool HasAppliedRow(int rok) const { return m_appliedRows.contains(rok); }

private:
    // The rows of the asset in Table whose Condition field is set (a date
    // given, or true), summed by the calendar year of their Datum.
    static void ReadYearSums(db::Database& db, const QString& table, const QString& invCislo, const QString& condition,
                             QHash<int, double>& sums, QSet<int>* years)
    {
        SqlBuilder q;
        q.raw(u"select "_s).identList({u"Datum"_s, u"Castka"_s}).raw(u" from "_s).ident(db.requireTable(table));
        q.where(SqlBuilder::equals({u"InvCislo"_s}, {invCislo}));
        if (condition == u"ZahrnoutDoCeny"_s)
            q.raw(u" and "_s).ident(condition).raw(u" = "_s).value(true);
        else
            q.raw(u" and "_s).ident(condition).raw(u" is not null"_s);
        q.raw(u" order by "_s).identList({u"Datum"_s});
        db::Statement st = db.prepare(q);
        while (st.next()) {
            const QDate datum = st.date(0);
            if (!datum.isValid())
                continue;
            sums[datum.year()] += st.real(1);
            if (years)
                years->insert(datum.year());
        }
    }

    QHash<int, double> m_techZhod, m_applied;
    QSet<int> m_appliedRows;
    std::vector<TOdpSazbyRow> m_rates;
    QString m_skupina;
    int m_zvyseni = 0;
    bool m_ratesRead = false;
};

}  // namespace

void TdmJ::InstallAssetCardRules()
{
    for (TFTable* detail : {&taPolozkyMaj, &taTechZhod, &taDanOdpisy, &taUcOdpisy}) {
        const auto lockMaster = [this](TDataSet&) { LockMajetekMaster(); };
        const auto storeTotals = [this](TDataSet&) { StoreMajetekTotals(); };
        const auto detailDone = [this](TDataSet&) { m_masterEditedByDetail = false; };
        data::Rules(*detail)
            .On(data::TRecordEvent::BeforeInsert, lockMaster)
            .On(data::TRecordEvent::BeforeEdit, lockMaster)
            .InUnit(data::TUnitStep::BeforeDelete, lockMaster)
            .InUnit(data::TUnitStep::AfterPost, storeTotals)
            .InUnit(data::TUnitStep::AfterDelete, storeTotals)
            // A cancelled detail row leaves the card as it was before the
            // detail work put it into edit, and releases its lock.
            .On(data::TRecordEvent::AfterCancel,
                [this](TDataSet&) {
                    if (m_masterEditedByDetail && taMajetek.State() == TDataSetState::dsEdit)
                        taMajetek.Cancel();
                    m_masterEditedByDetail = false;
                })
            .AfterCommit(data::TSaveOp::Post, detailDone)
            .AfterCommit(data::TSaveOp::Delete, detailDone);
    }
    data::Rules(taPolozkyMaj).On(data::TRecordEvent::NewRecord, [](TDataSet& ds) {
        if (data::dmLsys)
            ds.FieldByName(u"Klic"_s)->SetAsInteger(data::dmLsys->KeyGenNext(u"JPOLOZKY.DB"_s));
    });
    data::Rules(taTechZhod).On(data::TRecordEvent::NewRecord, [](TDataSet& ds) {
        ds.FieldByName(u"ZahrnoutDoCeny"_s)->SetAsBoolean(true);
        if (data::dmLsys)
            ds.FieldByName(u"Klic"_s)->SetAsInteger(data::dmLsys->KeyGenNext(u"JTECHZHOD.DB"_s));
    });
    data::Rules(taMajetek)
        .On(data::TRecordEvent::NewRecord,
            [](TDataSet& ds) {
                ds.FieldByName(u"RokOdepisovani"_s)->SetAsInteger(1);
                ds.FieldByName(u"ZvyseniSazProc"_s)->SetAsInteger(0);
            })
        .InUnit(data::TUnitStep::BeforeDelete, [this](TDataSet& ds) {
            DeleteMajetekDetails();
            DeleteLongNote(ds);
        });
}

void TdmJ::DeleteLongNote(TDataSet& ds)
{
    if (dataset::TField* note = ds.FindField(u"KlicPozn"_s); note && !note->IsNull() && data::dmLsys)
        data::dmLsys->DeleteMemoText(note, true);
}

void TdmJ::LockMajetekMaster()
{
    if (m_deletingMajetek || taMajetek.State() != TDataSetState::dsBrowse)
        return;
    if (taMajetek.IsEmpty())
        return;
    try {
        taMajetek.Edit();
    } catch (const db::EngineError& e) {
        QString user;
        if (e.isLockConflict(&user))
            LockedMaster(user).Raise();
        throw;
    }
    m_masterEditedByDetail = true;
}

void TdmJ::StoreMajetekTotals()
{
    if (m_deletingMajetek || !taMajetek.Active() || taMajetek.IsEmpty())
        return;
    const TMajetekTotals totals = CountTotals(SharedDb(), taMajetek.FieldByName(u"InvCislo"_s)->AsString());
    if (taMajetek.State() == TDataSetState::dsBrowse)
        LockMajetekMaster();
    ApplyTotals(taMajetek, totals);
    // The card's store joins the detail row's unit: a card that cannot be
    // stored takes the row back with it.
    PostTotalsQuietly(taMajetek);
}

void TdmJ::RecalcMajetek()
{
    if (!taMajetek.Active() || taMajetek.IsEmpty())
        return;
    StoreMajetekTotals();
    m_masterEditedByDetail = false;
}

void TdmJ::DeleteMajetekDetails()
{
    struct TDetail {
        TFTable* table;
        const char* message;
    };
    const TDetail details[] = {
        {&taPolozkyMaj, "Chyba při mazání položek majetku. Otevřte záložku Položky a zrušte nejprve všechny položky."},
        {&taTechZhod,
         "Chyba při mazání záznamů technického zhodnocení. Otevřte záložku Technické zhodnocení a "
         "zrušte nejprve všechny záznamy."},
        {&taDanOdpisy,
         "Chyba při mazání záznamů daňových odpisů. Otevřte záložku Daňové odpisy a zrušte nejprve "
         "všechny záznamy."},
        {&taUcOdpisy,
         "Chyba při mazání záznamů účetních odpisů. Otevřte záložku Účetní odpisy a zrušte nejprve "
         "všechny záznamy."},
    };
    struct TFlag {
        bool& flag;
        ~TFlag() { flag = false; }
    } deleting{m_deletingMajetek};
    m_deletingMajetek = true;
    for (const TDetail& d : details) {
        TFTable& t = *d.table;
        if (!t.Active())
            continue;
        try {
            t.First();
            while (!t.IsEmpty())
                t.Delete();
        } catch (const db::EngineError& e) {
            if (!e.isLockConflict())
                throw;
            TRefusal(kLockedMasterCode, QString::fromUtf8(d.message)).Raise();
        } catch (const dataset::ERefused& e) {
            if (e.Refusal().Code() != dataset::kRefusalRecordLocked)
                throw;
            TRefusal(kLockedMasterCode, QString::fromUtf8(d.message)).Raise();
        }
    }
}

// --- depreciation plans ------------------------------------------------------------------

TRefusal TdmJ::GenDanOdpisy() { return GenOdpisy(true, true, false, {}, 0); }

TRefusal TdmJ::GenUcOdpisy(bool yearly, bool spread, const QDate& start, int pocetDilu)
{
    return GenOdpisy(false, yearly, spread, start, pocetDilu);
}

TRefusal TdmJ::GenOdpisy(bool isTax, bool yearly, bool spread, const QDate& start, int pocetDilu)
{
    if (taMajetek.State() == TDataSetState::dsEdit || taMajetek.State() == TDataSetState::dsInsert)
        return TRefusal(kRefusalMajetekEdited,
                        u"Před vytvořením plánu odpisů je třeba uložit záznam majetku. Uložte záznam a pak spusťte "
                        u"vytvoření plánu odpisů znovu."_s);
    if (!taMajetek.Active() || taMajetek.IsEmpty())
        return {};
    const auto field = [this](const char* name) { return taMajetek.FieldByName(QString::fromLatin1(name)); };
    TPlanInput input;
    input.InvCislo = field("InvCislo")->AsString();
    input.OdpisovaSkupina = field("OdpisovaSkupina")->AsString();
    input.Zpusob = field(isTax ? "ZpusobDanOdepisovani" : "ZpusobUcOdepisovani")->AsString();
    input.VstupniCena = field(isTax ? "DanovaVstupniCena" : "UcetniVstupniCena")->AsFloat();
    input.DatumZarazeni = field("DatumZarazeni")->AsDate();
    input.DatumVyrazeni = field("DatumVyrazeni")->AsDate();
    input.ZvyseniSazProc = field("ZvyseniSazProc")->AsInteger();
    input.IsTax = isTax;
    input.PocetDilu = pocetDilu;

    db::Database& db = SharedDb();
    TStoredPlanData data(db, input.InvCislo, isTax);
    const TPlanResult plan = CalcPlanOdpisu(input, data);
    if (plan.Refusal)
        return plan.Refusal;
    const QString table = db.requireTable(isTax ? u"JDANODPISY.DB"_s : u"JUCODPISY.DB"_s);
    const QDate from = isTax || !start.isValid() ? input.DatumZarazeni : start;
    const std::vector<TPlanRow> rows =
        PlanRows(plan.Amounts, from, isTax || yearly, spread, [&](int year) { return data.HasAppliedRow(year); });
    TFTable& detail = isTax ? taDanOdpisy : taUcOdpisy;
    try {
        auto tx = db.begin();
        // The card's lock first: another station working on it refuses the plan.
        LockMajetekMaster();
        SqlBuilder remove = SqlBuilder::remove(table, SqlBuilder::equals({u"InvCislo"_s}, {input.InvCislo}));
        remove.raw(u" and "_s).ident(u"DatumUplatneni"_s).raw(u" is null"_s);
        db.exec(remove);
        const QDateTime now = QDateTime::currentDateTime();
        const int uid = data::CurrentUser ? data::CurrentUser->ID() : 0;
        for (const TPlanRow& row : rows)
            db.exec(SqlBuilder::insert(table, {u"InvCislo"_s, u"Datum"_s, u"Castka"_s, u"Zmeneno"_s, u"UID"_s},
                                       {input.InvCislo, row.Datum, row.Castka, now, uid}));
        ApplyTotals(taMajetek, CountTotals(db, input.InvCislo));
        PostTotalsQuietly(taMajetek);
        tx.commit();
    } catch (const db::EngineError& e) {
        if (taMajetek.State() != TDataSetState::dsBrowse)
            taMajetek.Cancel();
        m_masterEditedByDetail = false;
        taMajetek.Refresh();
        QString user;
        if (e.isLockConflict(&user))
            return LockedMaster(user);
        if (e.isKeyViolation())
            return TRefusal(u"KeyViolation"_s, kKeyViolationText);
        throw;
    } catch (const dataset::ERefused& e) {
        if (taMajetek.State() != TDataSetState::dsBrowse)
            taMajetek.Cancel();
        m_masterEditedByDetail = false;
        taMajetek.Refresh();
        return e.Refusal();
    } catch (...) {
        if (taMajetek.State() != TDataSetState::dsBrowse)
            taMajetek.Cancel();
        m_masterEditedByDetail = false;
        taMajetek.Refresh();
        throw;
    }
    m_masterEditedByDetail = false;
    if (detail.Active())
        detail.Refresh();
    return {};
}

}  // namespace pelorn::assets
