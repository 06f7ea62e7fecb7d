// The data phase of the payroll maintenance: the tables made ready, the
// recalculations of the wages, the leave and the yearly bases, the record
// check of every payroll table when the item asks for it, and the end of
// the maintenance, each step reported in the item's protocol.
//
// Each recalculation is one unit of work: a cancel or a failure in the
// middle leaves the wages, the leave years and the yearly bases as they
// were before the step. The maintenance holds the company's data for
// itself, so the steps write by bound SQL without the records' rules.
#include "payroll/data/DataModM.h"

#include "admin/data/QGUdrzbaItem.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "foundation/FRounding.h"
#include "payroll/data/QMLookups.h"
#include "payroll/data/QMReaders.h"
#include "payroll/data/QMShared.h"
#include "payroll/data/QMWageCompute.h"
#include "payroll/data/QMWageTotals.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/TableDef.h"
#include "platform/db/Transaction.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>

namespace pelorn::payroll {

using dataset::TDataSetState;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// One step of the protocol: begun when made, ended when it goes; an
// exception of its work becomes a line of its errors. Answers whether the
// work ended without an error.
bool RunStep(admin::TUdrzbaItem* item, const QString& caption, const std::function<void(QStringList& errors)>& work)
{
    QStringList *warnings = nullptr, *errors = nullptr, *critical = nullptr;
    admin::BeginStep(item, caption, warnings, errors, critical);
    QStringList own;
    QStringList& lines = errors ? *errors : own;
    const int before = int(lines.size());
    try {
        work(lines);
    } catch (const std::exception& e) {
        lines.append(admin::OneLine(admin::FailureText(e)));
    }
    const bool ok = lines.size() == before;
    admin::EndStep(item);
    return ok;
}

// The user stopped the maintenance: the step's unit of work is undone.
struct TStepCancelled {};

// The progress of a step over Total records: Count() counts one and raises
// TStepCancelled when the maintenance was cancelled.
class TStepCounter {
public:
    TStepCounter(admin::TUdrzbaItem* item, const QString& caption, int total) : m_item(item), m_caption(caption)
    {
        if (admin::StartStepProgress(item, caption, QString(), total))
            throw TStepCancelled();
    }
    void Count()
    {
        if (admin::StepProgress(m_item, m_caption, QString()))
            throw TStepCancelled();
    }

private:
    admin::TUdrzbaItem* m_item;
    QString m_caption;
};

// Runs Work in one unit of work of the database: committed when it ends,
// undone when it raises or the maintenance is cancelled.
void InOneUnit(db::Database& database, const std::function<void()>& work)
{
    auto unit = database.begin();
    try {
        work();
    } catch (const TStepCancelled&) {
        unit.rollback();
        return;
    }
    unit.commit();
}

// The fields of the wage the maintenance stores from its computation.
const QStringList& WageResultFields()
{
    static const QStringList fields{u"HrubaMzda"_s, u"CistaMzda"_s, u"FillDbl1"_s,  u"FillDbl2"_s,
                                    u"Dluh"_s,      u"Dobirka"_s,   u"ZaklDanSn"_s, u"MzOb"_s};
    return fields;
}

// The concurrent-employment totals of a main wage and the fields of the
// secondary wages they sum.
const std::pair<const char16_t*, const char16_t*> kPPSTotals[] = {{u"PPSHrubaMzda", u"HrubaMzda"},
                                                                  {u"PPSZPZa", u"ZPZa"},
                                                                  {u"PPSSPZa", u"SPZa"},
                                                                  {u"PPSZaklZP", u"ZaklZP"},
                                                                  {u"PPSZaklSP", u"ZaklSP"}};

struct TWageKey {
    int Klic = 0, Rok = 0, Mesic = 0;
    QString Prac;
    int PPSKlicMzdy = 0;
};

std::vector<TWageKey> ReadWageKeys(db::Database& company, const QString& mzdy)
{
    SqlBuilder q;
    q.raw(u"select "_s).identList({u"Klic"_s, u"Rok"_s, u"Mesic"_s, u"Prac"_s, u"PPSKlicMzdy"_s});
    q.raw(u" from "_s).ident(mzdy);
    q.raw(u" order by "_s).ident(u"Klic"_s);
    db::Statement st = company.prepare(q);
    std::vector<TWageKey> keys;
    while (st.next())
        keys.push_back({st.integer(0), st.integer(1), st.integer(2), st.text(3), st.integer(4)});
    return keys;
}

// One row per employee and year of a grouped query: the two sums, and
// whether a row of the year is to exist.
struct TYearSums {
    QString Prac;
    int Rok = 0;
    double A = 0, B = 0;
};

// Sets the two fields of the employee's year rows to the sums, a missing
// row made first by Append; every other row of the table has them 0. One
// prepared update a row: a row it does not find is made and updated then.
void WriteYearSums(db::Database& company, const QString& table, const QString& fieldA, const QString& fieldB,
                   const std::vector<TYearSums>& sums, const std::function<void(const QString&, int)>& append,
                   TStepCounter& progress)
{
    company.exec(SqlBuilder::update(table, {fieldA, fieldB}, {0.0, 0.0}));
    db::Statement update =
        company.prepare(SqlBuilder::update(table, {fieldA, fieldB, u"Zmeneno"_s}, {0.0, 0.0, QDateTime()},
                                           SqlBuilder::equals({u"Prac"_s, u"Rok"_s}, {u"-"_s, 0})));
    const auto write = [&update](const TYearSums& s, const QDateTime& now) {
        update.reset();
        update.bind(1, s.A);
        update.bind(2, s.B);
        update.bind(3, now);
        update.bind(4, s.Prac);
        update.bind(5, s.Rok);
        return update.exec();
    };
    // One stamp for the rows of the step's unit.
    const QDateTime now = QDateTime::currentDateTime();
    for (const TYearSums& s : sums) {
        if (write(s, now) == 0) {
            append(s.Prac, s.Rok);
            write(s, now);
        }
        progress.Count();
    }
}

std::vector<TYearSums> ReadYearSums(db::Database& company, const SqlBuilder& query)
{
    db::Statement st = company.prepare(query);
    std::vector<TYearSums> sums;
    while (st.next())
        sums.push_back({st.text(0), st.integer(1), st.real(2), st.real(3)});
    return sums;
}

}  // namespace

void TdmM::SetMaintenanceSteps(TMaintenanceSteps steps) { m_maintenanceSteps = std::move(steps); }

void TdmM::RunMaintenance() { MaintainData(admin::CurrentUdrzbaItem()); }

void TdmM::MaintainData(admin::TUdrzbaItem* item)
{
    if (!IsFirmaOpen())
        return;
    // Nothing runs while a payroll record waits to be saved.
    const bool ready = RunStep(item, u"Inicializace tabulek mezd"_s, [this](QStringList& errors) {
        QString names;
        for (TFTable* t : Tables())
            data::CollectEditingTable(*t, names);
        if (!names.isEmpty())
            errors.append(u"Tabulky mezd obsahují rozpracované a neuložené záznamy [%1]."_s.arg(names));
    });
    if (!ready)
        return;
    // The module's own recalculations unless others were provided.
    const auto own = [this](std::function<void(admin::TUdrzbaItem*)> given,
                            void (TdmM::*step)(admin::TUdrzbaItem*)) -> std::function<void(admin::TUdrzbaItem*)> {
        if (given)
            return given;
        return [this, step](admin::TUdrzbaItem* i) { (this->*step)(i); };
    };
    const std::pair<QString, std::function<void(admin::TUdrzbaItem*)>> recalcs[] = {
        {u"Přepočet měsíčních mezd"_s, own(m_maintenanceSteps.RecalcWages, &TdmM::MaintRecalcMzdy)},
        {u"Přepočet dovolené"_s, own(m_maintenanceSteps.RecalcLeave, &TdmM::MaintRecalcDovol)},
        {u"Přepočet ročních vyměřovacích základů"_s,
         own(m_maintenanceSteps.RecalcYearlyBases, &TdmM::MaintRecalcRocVz)},
    };
    for (const auto& recalc : recalcs) {
        if (!admin::CanContinueDataSteps(item))
            break;
        const auto& step = recalc.second;
        RunStep(item, recalc.first, [&step, item](QStringList&) { step(item); });
    }
    if (admin::CanContinueDataSteps(item) && item && item->Options.CheckRecords)
        MaintCheckPayroll(item);
    // The end follows every step once the tables were made ready.
    RunStep(item, u"Ukončení údržby mezd"_s, [this](QStringList&) {
        ClearMzdaKontext();
        for (TFTable* t : Tables())
            if (t->Active() && t->State() == TDataSetState::dsBrowse)
                t->Refresh();
    });
}

void TdmM::MaintRecalcMzdy(admin::TUdrzbaItem* item)
{
    db::Database& company = SharedDb();
    const QString mzdy = company.requireTable(taMzdy.TableName());
    const QString caption = u"Přepočet měsíčních mezd"_s;
    ClearMzdaKontext();
    InOneUnit(company, [&] {
        const std::vector<TWageKey> wages = ReadWageKeys(company, mzdy);
        TStepCounter progress(item, caption, int(wages.size()));
        // The totals of every wage's detail rows, each table read once.
        std::vector<TMzdaTotalsOf> of;
        of.reserve(wages.size());
        for (const TWageKey& w : wages)
            of.push_back({w.Klic, w.Rok, w.Prac});
        const std::unordered_map<int, TMzdaTotals> totals = ReadMzdaTotalsAll(company, of);
        // The employees' name parts, read once.
        QHash<QString, QVariantList> names;
        {
            SqlBuilder q;
            q.raw(u"select "_s).identList({u"Prac"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"Titul"_s});
            q.raw(u" from "_s).ident(company.requireTable(taZamest.TableName()));
            db::Statement st = company.prepare(q);
            while (st.next())
                names.insert(st.text(0), {st.text(1), st.text(2), st.text(3)});
        }
        const QStringList nameFields{u"KrestniJmeno"_s, u"Prijmeni"_s, u"Titul"_s};
        // The wages as stored, read a range of keys at a time in key order,
        // and each one's new totals, name and figures by one prepared update.
        SqlBuilder range;
        range.raw(u"select * from "_s).ident(mzdy).raw(u" where "_s).ident(u"Klic"_s).raw(u" >= "_s).value(0);
        range.raw(u" and "_s).ident(u"Klic"_s).raw(u" <= "_s).value(0).raw(u" order by "_s).ident(u"Klic"_s);
        db::Statement stored = company.prepare(range);
        std::optional<TMzdaVstupReader> reader;
        int klicColumn = -1;
        db::Statement update;
        using TGiven = std::vector<std::pair<QString, QVariant>>;
        const auto givenOf = [&](const TWageKey& w) {
            // The totals of the detail rows and the employee's name.
            TGiven given = MzdaTotalValues(totals.at(w.Klic));
            const auto name = names.constFind(w.Prac);
            for (int i = 0; i < nameFields.size(); ++i)
                given.emplace_back(nameFields.at(i), name == names.cend() ? QVariant(QString()) : name->at(i));
            return given;
        };
        const auto store = [&](const TWageKey& w, const TGiven& given, const TMzdaVstup& vstup) {
            // The figures of the wage as its calculated fields show them.
            const TMzdaVypocet r = ComputeMzda(vstup, MzdaKontext(vstup), TMzdaSledovane(), TMzdaRezim());
            const QDate mzOb = FirstDayOfMzdoveObdobi(w.Rok, w.Mesic);
            QStringList fields;
            QVariantList values;
            for (const auto& [field, value] : given) {
                fields << field;
                values << value;
            }
            fields << WageResultFields();
            values << r.CaHrubaMzda << r.CaCistaMzda << r.CaDanBonus << r.CaDanSlevaDeti << r.CaDluh << r.CaDobirka
                   << r.CaZaklDanSn << (mzOb.isValid() ? QVariant(mzOb) : QVariant());
            values << w.Klic;
            if (!update.isValid())
                update = company.prepare(SqlBuilder::update(mzdy, fields, values.mid(0, values.size() - 1),
                                                            SqlBuilder::equals({u"Klic"_s}, {0})));
            update.reset();
            update.bindAll(values);
            update.exec();
        };
        // The wages of a phase (in key order): each range of keys is read to
        // its end before its wages are written; a wage of the other phase in
        // the range is passed over.
        const auto recalcAll = [&](const std::vector<const TWageKey*>& phase) {
            constexpr std::size_t kRange = 256;
            for (std::size_t from = 0; from < phase.size(); from += kRange) {
                const std::size_t to = std::min(phase.size(), from + kRange);
                std::vector<std::tuple<const TWageKey*, TGiven, TMzdaVstup>> read;
                stored.reset();
                stored.bind(1, phase[from]->Klic);
                stored.bind(2, phase[to - 1]->Klic);
                std::size_t next = from;
                while (stored.next()) {
                    if (!reader) {
                        reader.emplace(stored);
                        for (int i = 0; i < stored.columnCount(); ++i)
                            if (stored.columnName(i).compare(u"Klic"_s, Qt::CaseInsensitive) == 0)
                                klicColumn = i;
                    }
                    const int klic = stored.integer(klicColumn);
                    while (next < to && phase[next]->Klic < klic)
                        ++next;
                    if (next == to || phase[next]->Klic != klic)
                        continue;
                    TGiven given = givenOf(*phase[next]);
                    TMzdaVstup vstup = reader->Read(stored, given);
                    read.emplace_back(phase[next], std::move(given), std::move(vstup));
                }
                stored.reset();
                for (const auto& [w, given, vstup] : read) {
                    store(*w, given, vstup);
                    progress.Count();
                }
            }
        };
        // A main wage's figures read the concurrent totals of its secondary
        // wages: the secondary wages are computed first (with the totals
        // their stored figures give), then the totals, then every other
        // wage, so that no wage keeps figures of stale totals.
        std::vector<const TWageKey*> secondary, main;
        for (const TWageKey& w : wages)
            (w.PPSKlicMzdy != 0 ? secondary : main).push_back(&w);
        UpdateAllPPSTotals(company, mzdy);
        recalcAll(secondary);
        UpdateAllPPSTotals(company, mzdy);
        recalcAll(main);
    });
    ClearMzdaKontext();
}

void TdmM::UpdateAllPPSTotals(db::Database& company, const QString& mzdy)
{
    // The sums of the secondary wages by month and main wage, by one
    // grouped query; a wage that no other names keeps 0.
    SqlBuilder q;
    q.raw(u"select "_s).identList({u"Rok"_s, u"Mesic"_s, u"PPSKlicMzdy"_s});
    for (const auto& [total, field] : kPPSTotals)
        q.raw(u", sum("_s).ident(QString::fromUtf16(field)).raw(u")"_s);
    q.raw(u" from "_s).ident(mzdy).raw(u" where "_s).ident(u"PPSKlicMzdy"_s).raw(u" <> 0 group by "_s);
    q.identList({u"Rok"_s, u"Mesic"_s, u"PPSKlicMzdy"_s});
    struct TGroup {
        int Rok, Mesic, Klic;
        QVariantList Sums;
    };
    std::vector<TGroup> groups;
    {
        db::Statement st = company.prepare(q);
        while (st.next()) {
            TGroup g{st.integer(0), st.integer(1), st.integer(2), {}};
            for (int i = 0; i < int(std::size(kPPSTotals)); ++i)
                g.Sums << RoundEx(0, st.real(3 + i));
            groups.push_back(std::move(g));
        }
    }
    QStringList fields;
    QVariantList zeros;
    for (const auto& [total, field] : kPPSTotals) {
        fields << QString::fromUtf16(total);
        zeros << 0.0;
    }
    company.exec(SqlBuilder::update(mzdy, fields, zeros));
    // One prepared update for every main wage.
    db::Statement update = company.prepare(
        SqlBuilder::update(mzdy, fields, zeros, SqlBuilder::equals({u"Klic"_s, u"Rok"_s, u"Mesic"_s}, {0, 0, 0})));
    for (const TGroup& g : groups) {
        update.reset();
        int i = 0;
        for (const QVariant& sum : g.Sums)
            update.bind(++i, sum);
        update.bind(++i, g.Klic);
        update.bind(++i, g.Rok);
        update.bind(++i, g.Mesic);
        update.exec();
    }
}

void TdmM::MaintRecalcRocVz(admin::TUdrzbaItem* item)
{
    db::Database& company = SharedDb();
    const QString mzdy = company.requireTable(taMzdy.TableName());
    const QString rocVz = company.requireTable(taZa2RocVz.TableName());
    InOneUnit(company, [&] {
        // The bases of each employee's year; a year of wages whose bases
        // are all 0 needs no row.
        SqlBuilder q;
        q.raw(u"select "_s).identList({u"Prac"_s, u"Rok"_s}).raw(u", sum("_s).ident(u"ZaklZP"_s);
        q.raw(u"), sum("_s).ident(u"ZaklSP"_s).raw(u") from "_s).ident(mzdy).raw(u" where "_s);
        q.raw(u"coalesce("_s).ident(u"ZaklZP"_s).raw(u", 0) <> 0 or coalesce("_s).ident(u"ZaklSP"_s);
        q.raw(u", 0) <> 0 group by "_s).identList({u"Prac"_s, u"Rok"_s});
        const std::vector<TYearSums> sums = ReadYearSums(company, q);
        TStepCounter progress(item, u"Přepočet ročních vyměřovacích základů"_s, int(sums.size()));
        WriteYearSums(
            company, rocVz, u"ZaklZP"_s, u"ZaklSP"_s, sums,
            [this](const QString& prac, int rok) { AppendRocniZakladyRow(prac, rok); }, progress);
    });
    if (taZa2RocVz.Active() && taZa2RocVz.State() == TDataSetState::dsBrowse)
        taZa2RocVz.Refresh();
}

void TdmM::MaintRecalcDovol(admin::TUdrzbaItem* item)
{
    db::Database& company = SharedDb();
    const QString mzdy = company.requireTable(taMzdy.TableName());
    const QString nahr = company.requireTable(taMz2Nahr.TableName());
    const QString dovol = company.requireTable(taZa2Dovol.TableName());
    InOneUnit(company, [&] {
        // The leave days of the compensations of each employee's year of
        // wages: "D" taken, "P" paid out.
        SqlBuilder q;
        q.raw(u"select w."_s).ident(u"Prac"_s).raw(u", w."_s).ident(u"Rok"_s);
        for (const QString& typ : {u"D"_s, u"P"_s}) {
            q.raw(u", sum(case when trim(n."_s).ident(u"TypSkladby"_s).raw(u") = "_s).value(typ);
            q.raw(u" then coalesce(n."_s).ident(u"Dny"_s).raw(u", 0) else 0 end)"_s);
        }
        q.raw(u" from "_s).ident(mzdy).raw(u" w join "_s).ident(nahr).raw(u" n on n."_s).ident(u"KlicMzdy"_s);
        q.raw(u" = w."_s).ident(u"Klic"_s).raw(u" where coalesce(n."_s).ident(u"Dny"_s).raw(u", 0) <> 0 and trim(n."_s);
        q.ident(u"TypSkladby"_s).raw(u") in ("_s).valueList({u"D"_s, u"P"_s}).raw(u") group by w."_s);
        q.ident(u"Prac"_s).raw(u", w."_s).ident(u"Rok"_s);
        const std::vector<TYearSums> sums = ReadYearSums(company, q);
        TStepCounter progress(item, u"Přepočet dovolené"_s, int(sums.size()));
        WriteYearSums(
            company, dovol, u"Vybrana"_s, u"Proplacena"_s, sums,
            [this](const QString& prac, int rok) { AppendDovolenaRok(prac, rok); }, progress);
    });
    if (taZa2Dovol.Active() && taZa2Dovol.State() == TDataSetState::dsBrowse)
        taZa2Dovol.Refresh();
}

// --- the record check ---------------------------------------------------------------------------

void TdmM::MaintCheckPayroll(admin::TUdrzbaItem* item)
{
    struct TDetail {
        TFTable TdmM::*Table;
        const char16_t* Caption;
    };
    struct TChecked {
        TFTable TdmM::*Table;
        const char16_t* Caption;
        QStringList LabelFields;
        // The field of the detail rows that names the master record, and
        // the master's field it names.
        const char16_t* DetailLink;
        const char16_t* MasterKey;
        std::vector<TDetail> Details;
    };
    const std::vector<TChecked> tables = {
        {&TdmM::taOdvody, u"Kategorie pracovníků", {u"Odvod"_s}, nullptr, nullptr, {}},
        {&TdmM::taSkladby, u"Číselník skladeb", {u"Skladba"_s}, nullptr, nullptr, {}},
        {&TdmM::taPlankal, u"Plánovací kalendář", {u"Rok"_s, u"Mesic"_s}, nullptr, nullptr, {}},
        {&TdmM::taPojist, u"Zdravotní pojišťovny", {u"Pojistovna"_s}, nullptr, nullptr, {}},
        {&TdmM::taPracov, u"Pracoviště", {u"Pracoviste"_s}, nullptr, nullptr, {}},
        {&TdmM::taStav, u"Rodinné stavy", {u"Stav"_s}, nullptr, nullptr, {}},
        {&TdmM::taZamest,
         u"Zaměstnanci",
         {u"Prijmeni"_s, u"KrestniJmeno"_s},
         u"Prac",
         u"Prac",
         {{&TdmM::taZa2Deti, u"Děti"},
          {&TdmM::taZa2OpSloz, u"Opakované složky"},
          {&TdmM::taZa2OpSr, u"Opakované srážky"},
          {&TdmM::taZa2OpNezdC, u"Opakované nezdanitelné části"},
          {&TdmM::taZa2Prijm, u"Příjmení"},
          {&TdmM::taZa2Dovol, u"Dovolená"},
          {&TdmM::taZa2Nesch, u"Pracovní neschopnost"},
          {&TdmM::taZa2ArMz, u"Archiv mezd"}}},
        {&TdmM::taMzdy,
         u"Mzdy",
         {u"Prijmeni"_s, u"KrestniJmeno"_s, u"Rok"_s, u"Mesic"_s},
         u"KlicMzdy",
         u"Klic",
         {{&TdmM::taMz2Srazky, u"Měsíční srážky"},
          {&TdmM::taMz2Neodpr, u"Nepřítomnost"},
          {&TdmM::taMz2Davky, u"Jiné dávky"},
          {&TdmM::taMz2Vykaz, u"Úkolová mzda"},
          {&TdmM::taMz2Pripl, u"Příplatky"},
          {&TdmM::taMz2Nahr, u"Náhrady"},
          {&TdmM::taMz2Slozky, u"Složky mzdy"},
          {&TdmM::taMz2NezdC, u"Nezdanitelné části základu daně"}}},
    };
    for (const TChecked& checked : tables) {
        if (!admin::CanContinueDataSteps(item))
            return;
        TFTable& table = this->*checked.Table;
        const QString caption = QString::fromUtf16(checked.Caption);
        QStringList *warnings = nullptr, *errors = nullptr, *critical = nullptr;
        admin::BeginStep(item, u"%1 - kontrola chyb"_s.arg(caption), warnings, errors, critical);
        QStringList ownWarnings, ownErrors, ownCritical;
        QStringList& warningLines = warnings ? *warnings : ownWarnings;
        QStringList& criticalLines = critical ? *critical : ownCritical;
        QStringList& errorLines = errors ? *errors : ownErrors;
        try {
            std::vector<std::pair<TFTable*, QString>> details;
            for (const TDetail& d : checked.Details)
                details.emplace_back(&(this->*d.Table), QString::fromUtf16(d.Caption));
            CheckPayrollTable(item, table, caption, checked.LabelFields, checked.DetailLink, checked.MasterKey, details,
                              warningLines, criticalLines);
        } catch (const TStepCancelled&) {
        } catch (const std::exception& e) {
            errorLines.append(admin::OneLine(admin::FailureText(e)));
        }
        admin::EndStep(item);
    }
}

void TdmM::CheckPayrollTable(admin::TUdrzbaItem* item, TFTable& table, const QString& caption,
                             const QStringList& labelFields, const char16_t* detailLink, const char16_t* masterKey,
                             const std::vector<std::pair<TFTable*, QString>>& detailTables, QStringList& warnings,
                             QStringList& critical)
{
    const auto checkOf = [this](const TFTable& t) -> const TRecordCheck* {
        const auto it = m_checks.find(&t);
        return it == m_checks.end() || !it->second ? nullptr : &it->second;
    };
    // The rows are read by cursors of the maintenance's own, so that no
    // window's row moves; a detail's cursor holds the rows of one master
    // record at a time, in the order of their link and key.
    const auto cursor = [](const TFTable& t, const QString& link) {
        auto rows = std::make_unique<TFTable>(t.Database());
        rows->SetTableName(t.TableName());
        if (!link.isEmpty()) {
            QStringList order{link};
            for (const db::IndexDef& index : rows->TableDef().indexes)
                if (index.primary())
                    for (const QString& key : index.fields)
                        if (!order.contains(key, Qt::CaseInsensitive))
                            order << key;
            rows->SetIndexFieldNames(order.join(u';'));
        }
        rows->Open();
        return rows;
    };
    // The lines of one row's check under its label.
    const auto report = [&](const TRecordCheck& check, TFTable& rows, const QString& label) {
        data::TCheckList errors, rowWarnings;
        check(rows, errors, rowWarnings);
        for (const QString& line : errors.Lines)
            critical << label + u": "_s + line;
        for (const QString& line : rowWarnings.Lines)
            warnings << label + u": "_s + line;
    };
    struct TDetailRows {
        std::unique_ptr<TFTable> Rows;
        const TRecordCheck* Check;
        QString Caption;
    };
    std::vector<TDetailRows> details;
    for (const auto& [detail, detailCaption] : detailTables)
        if (const TRecordCheck* check = checkOf(*detail); check && detail->Active())
            details.push_back({cursor(*detail, QString::fromUtf16(detailLink)), check, detailCaption});
    const std::unique_ptr<TFTable> rows = cursor(table, {});
    const TRecordCheck* check = checkOf(table);
    TStepCounter progress(item, u"%1 - kontrola chyb"_s.arg(caption), rows->RecordCount());
    for (rows->First(); !rows->Eof(); rows->Next()) {
        QStringList parts;
        for (const QString& field : labelFields)
            parts << rows->FieldByName(field)->AsString().trimmed();
        const QString label = parts.join(u' ').trimmed();
        if (check)
            report(*check, *rows, label);
        for (TDetailRows& detail : details) {
            const QVariant master = rows->FieldByName(QString::fromUtf16(masterKey))->Value();
            detail.Rows->SetRange({master}, {master});
            int number = 0;
            for (detail.Rows->First(); !detail.Rows->Eof(); detail.Rows->Next())
                report(*detail.Check, *detail.Rows, u"%1(%2) %3"_s.arg(label).arg(++number).arg(detail.Caption));
        }
        progress.Count();
    }
}

void TdmM::CheckRecords(QStringList& warnings, QStringList& errors)
{
    // Every row of each table whose record check is attached, by a cursor of
    // the maintenance's own so that no window's row moves.
    for (const auto& [table, check] : m_checks) {
        if (!check || !table->Active())
            continue;
        TFTable rows(table->Database());
        rows.SetTableName(table->TableName());
        rows.Open();
        const QString label = table->DisplayLabel().isEmpty() ? table->TableName() : table->DisplayLabel();
        for (rows.First(); !rows.Eof(); rows.Next()) {
            data::TCheckList rowErrors, rowWarnings;
            check(rows, rowErrors, rowWarnings);
            for (const QString& line : rowErrors.Lines)
                errors << u"%1: %2"_s.arg(label, line);
            for (const QString& line : rowWarnings.Lines)
                warnings << u"%1: %2"_s.arg(label, line);
        }
        rows.Close();
    }
}

}  // namespace pelorn::payroll
