/*
 * Prepares the asset lists from a table of descriptions instead of one routine per report.
 * AssetLists states each type's base, discard variant, own condition, question and order, and
 * RegisterAssetReportTypes binds each description to RunAssetList. When a report runs,
 * RunAssetList asks its question, builds the conditions and order, and leaves the select, the
 * run's selection and the opening to OpenAssetReportQuery. AssetNumberColumn supplies the
 * definition of the asset number for work tables.
 */
#include "reports/data/assets/QRepAssetLists.h"

#include "assets/data/DataModJ.h"
#include "foundation/FDBTable.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/assets/QRepAssetChecks.h"
#include "reports/data/assets/QRepDepreciationPlan.h"
#include "reports/data/QRepQuestions.h"
#include "reports/data/QRepRun.h"

#include <optional>

namespace pelorn::reports::assets {

using namespace Qt::Literals::StringLiterals;

namespace {

QString Id(const QString& name) { return db::quoteIdentifier(name); }

// The discard variants of a list.
enum class TDiscard { All, InUse, Discarded };

// The question a list asks first.
enum class TQuestion {
    None,
    StoredYear,  // "Rok uplatnění odpisů", for the templates only
    Year,        // the year Y of the deduction from the price
    Date,        // the date D the small assets are in use on
};

// The condition a list adds to its discard variant.
enum class TOwn { None, DeductionInYear, PutIntoUse, InUseOnDate };

// One report type as data. The entries are filled by position, so a new field belongs at the end
// with a default, like Plan.
struct TAssetList {
    int Type;
    TAssetBase Base;
    TDiscard Discard;
    TOwn Own;
    TQuestion Question;
    QStringList Order;  // named fields first
    bool CurrentOrder;  // then the current order of the base's window table
    bool Plan = false;  // each asset's depreciation plan as the detail
};

// "Table alias" of a company table.
QString Table(db::Database& company, const QString& logicalName, const QString& alias)
{
    // The alias goes in unquoted, so it has to be a plain identifier.
    return Id(company.requireTable(logicalName)) + u" "_s + alias;
}

// The select list and the FROM part of a base.
QString BaseSelect(db::Database& company, TAssetBase base)
{
    struct TShape {
        const char* First;
        const char* FirstAlias;
        const char* Joined;  // null: none
        const char* JoinedAlias;
    };
    // For depreciation, instalments and tax costs the detail table comes first and its asset is
    // joined, which gives one report row per detail row.
    const TShape shape = [base]() -> TShape {
        switch (base) {
            case TAssetBase::Assets:
                return {"JMAJETEK.DB", "tM", nullptr, nullptr};
            case TAssetBase::TaxDepr:
                return {"JDANODPISY.DB", "tD", "JMAJETEK.DB", "tM"};
            case TAssetBase::AccDepr:
                return {"JUCODPISY.DB", "tD", "JMAJETEK.DB", "tM"};
            case TAssetBase::SmallAssets:
                return {"JDROBMAJ.DB", "tM", nullptr, nullptr};
            case TAssetBase::Leasing:
                return {"JLEASING.DB", "tM", nullptr, nullptr};
            case TAssetBase::LeasingInstal:
                return {"JSPLKAL.DB", "tS", "JLEASING.DB", "tL"};
            case TAssetBase::LeasingTaxCost:
                return {"JDANNAKL.DB", "tS", "JLEASING.DB", "tL"};
        }
        // Reached only by a value outside the enumeration, which is treated as the long-term
        // assets.
        return {"JMAJETEK.DB", "tM", nullptr, nullptr};
    }();
    const QString first = QString::fromLatin1(shape.First), firstAlias = QString::fromLatin1(shape.FirstAlias);
    TSelectList list(company);
    list.AllOf(first, firstAlias);
    QString from = Table(company, first, firstAlias);
    if (shape.Joined) {
        const QString joined = QString::fromLatin1(shape.Joined), joinedAlias = QString::fromLatin1(shape.JoinedAlias);
        list.AllOf(joined, joinedAlias);
        // The left join keeps a detail row whose asset record is missing, with null asset columns.
        from += u" left outer join "_s + Table(company, joined, joinedAlias) + u" on ("_s + joinedAlias + u"."_s +
                Id(u"InvCislo"_s) + u" = "_s + firstAlias + u"."_s + Id(u"InvCislo"_s) + u")"_s;
    }
    return u"select "_s + list.Sql() + u" from "_s + from;
}

// The data module's table whose index is a base's current order.
TFTable* WindowTable(TAssetBase base)
{
    using pelorn::assets::dmJ;
    if (!dmJ)
        return nullptr;
    // Detail bases follow the window of their asset, so tax depreciation rows take the order of
    // taMajetek.
    switch (base) {
        case TAssetBase::Assets:
        case TAssetBase::TaxDepr:
        case TAssetBase::AccDepr:
            return &dmJ->taMajetek;
        case TAssetBase::SmallAssets:
            return &dmJ->taDrobMaj;
        case TAssetBase::Leasing:
        case TAssetBase::LeasingInstal:
        case TAssetBase::LeasingTaxCost:
            return &dmJ->taLeasing;
    }
    return nullptr;
}

// The outer brackets keep the test whole when it is combined with others.
db::SqlBuilder IsNull(const QString& field, bool null)
{
    db::SqlBuilder b;
    b.raw(u"("_s).ident(field).raw(null ? u" is null)"_s : u" is not null)"_s);
    return b;
}

// The operator is pasted into the statement, so it must be a fixed literal; the value goes through
// the builder.
db::SqlBuilder Compare(const QString& field, const char* op, const QVariant& value)
{
    db::SqlBuilder b;
    b.raw(u"("_s).ident(field).raw(u" "_s + QString::fromLatin1(op) + u" "_s).value(value).raw(u")"_s);
    return b;
}

// A question that returns false ends the run before any query is made. The dataset is in info by
// the time a plan is added.
bool RunAssetList(TrppInfo& info, const TAssetList& list)
{
    int year = 0;
    QDateTime date;
    switch (list.Question) {
        case TQuestion::None:
            break;
        case TQuestion::StoredYear:
            // This year takes no part in the conditions below, so it does not change which rows
            // are listed.
            if (!AskReportYear(year, u"Rok uplatnění odpisů"_s))
                return false;
            break;
        case TQuestion::Year:
            if (!AskReportYear(year, QString()))
                return false;
            break;
        case TQuestion::Date:
            if (!AskReportDate(u"Datum"_s, date))
                return false;
            break;
    }
    db::SqlBuilder own;
    switch (list.Own) {
        case TOwn::None:
            break;
        case TOwn::DeductionInYear:
            // For 2023 this takes assets with that year and a percentage other than zero. A null
            // percentage fails the comparison too, so such an asset is left out.
            own = db::SqlBuilder::combine(Compare(u"OdecetZCenyVRoce"_s, "=", year), u"and"_s,
                                          Compare(u"OdecetZCenyProc"_s, "<>", 0.0));
            break;
        case TOwn::PutIntoUse:
            own = IsNull(u"DatumZarazeni"_s, false);
            break;
        case TOwn::InUseOnDate: {
            const QDate d = date.date();
            db::SqlBuilder later =
                db::SqlBuilder::combine(Compare(u"DatumVyrazeni"_s, ">", d), u"or"_s, IsNull(u"DatumVyrazeni"_s, true));
            // For 30 June, an asset put into use that day counts, and one discarded that day does
            // not. One discarded on 1 July or never discarded counts.
            own = db::SqlBuilder::combine(Compare(u"DatumZarazeni"_s, "<=", d), u"and"_s, later);
            break;
        }
    }
    db::SqlBuilder discard;
    // Only the presence of a discard date matters here: an asset with a future date already counts
    // as discarded. All adds no condition.
    if (list.Discard != TDiscard::All)
        discard = IsNull(u"DatumVyrazeni"_s, list.Discard == TDiscard::InUse);
    QStringList order;
    for (const QString& f : list.Order)
        order << Id(f);
    // Appended after the named fields, so it only settles ties among them. Type 5101 sorts by
    // Stredisko and, within it, by the window's order. The text is already fit for an order by and
    // is not quoted again.
    if (list.CurrentOrder)
        if (TFTable* table = WindowTable(list.Base))
            if (const QString current = IndexFieldsForOrderBy(*table); !current.isEmpty())
                order << current;
    // Type 5000 leaves both conditions empty, so combine has to accept empty parts.
    if (!OpenAssetReportQuery(info, list.Base, db::SqlBuilder::combine(own, u"and"_s, discard), order.join(u", "_s)))
        return false;
    return !list.Plan || AddDepreciationPlan(info, *info.DataSet);
}

std::vector<TAssetList> AssetLists()
{
    using enum TAssetBase;
    using enum TDiscard;
    std::vector<TAssetList> lists;
    // Adds the three discard variants of one list, which differ in nothing but number and
    // condition. A zero number leaves its variant out.
    const auto three = [&lists](int all, int inUse, int discarded, TAssetBase base, TOwn own, TQuestion question,
                                const QStringList& order, bool current) {
        for (const auto& [type, discard] :
             {std::pair{all, All}, std::pair{inUse, InUse}, std::pair{discarded, Discarded}})
            if (type)
                lists.push_back({type, base, discard, own, question, order, current});
    };
    three(5000, 5001, 5002, Assets, TOwn::None, TQuestion::None, {}, true);
    three(5021, 5022, 5023, Assets, TOwn::None, TQuestion::StoredYear, {}, true);
    three(5018, 5019, 5020, Assets, TOwn::None, TQuestion::None, {}, true);
    // Marks the last three entries, so this loop must stay directly after the call for 5018 to
    // 5020. A call put between them would move the plan to other types.
    for (std::size_t i = lists.size() - 3; i < lists.size(); ++i)
        lists[i].Plan = true;
    three(5003, 5004, 5005, Assets, TOwn::None, TQuestion::None, {u"Stredisko"_s, u"InvCislo"_s}, false);
    three(5006, 5007, 5008, Assets, TOwn::DeductionInYear, TQuestion::Year, {u"OdecetZCenyVRoce"_s, u"InvCislo"_s},
          false);
    three(5009, 5010, 5011, Assets, TOwn::None, TQuestion::StoredYear, {u"Typ"_s, u"InvCislo"_s}, false);
    three(5012, 5013, 5014, Assets, TOwn::None, TQuestion::StoredYear, {u"OdpisovaSkupina"_s, u"InvCislo"_s}, false);
    three(5015, 5016, 5017, Assets, TOwn::PutIntoUse, TQuestion::None, {u"UcetMDZarazeni"_s, u"InvCislo"_s}, false);
    three(5051, 5052, 5053, TaxDepr, TOwn::None, TQuestion::None, {u"Datum"_s, u"InvCislo"_s}, false);
    three(5061, 5062, 5063, AccDepr, TOwn::None, TQuestion::None, {u"Datum"_s, u"InvCislo"_s}, false);
    // The same rows as 5061 to 5063, but grouped by asset and then by date.
    three(5064, 5065, 5066, AccDepr, TOwn::None, TQuestion::None, {u"InvCislo"_s, u"Datum"_s}, false);
    three(5100, 5120, 5140, SmallAssets, TOwn::None, TQuestion::None, {}, true);
    const char* smallOrders[] = {"Stredisko", "Vykon", "Zakazka", "UcetMDZarazeni", "Pracovnik", "Pracoviste"};
    // The position in smallOrders sets the number: index 2 gives 5103, 5123 and 5143 sorted by
    // Zakazka. The bound must match the length of the array.
    for (int i = 0; i < 6; ++i)
        three(5101 + i, 5121 + i, 5141 + i, SmallAssets, TOwn::None, TQuestion::None,
              {QString::fromLatin1(smallOrders[i])}, true);
    // The variant is All because the own condition handles the discard date. InUse would drop
    // assets discarded after the chosen day, which were still in use on it.
    lists.push_back({5110, SmallAssets, All, TOwn::InUseOnDate, TQuestion::Date, {}, true});
    lists.push_back({5200, Leasing, All, TOwn::None, TQuestion::None, {}, true});
    lists.push_back({5210, LeasingInstal, All, TOwn::None, TQuestion::None, {u"Datum"_s}, true});
    lists.push_back({5211, LeasingInstal, All, TOwn::None, TQuestion::None, {u"Datum"_s}, true});
    lists.push_back({5220, LeasingTaxCost, All, TOwn::None, TQuestion::None, {}, true});
    lists.push_back({5221, LeasingTaxCost, All, TOwn::None, TQuestion::None, {u"Datum"_s}, true});
    return lists;
}

}  // namespace

// The filter and order must name columns as the joined select returns them, without table aliases.
// The order is inserted as SQL text, so the caller quotes its names.
bool OpenAssetReportQuery(TrppInfo& info, TAssetBase base, const db::SqlBuilder& filter, const QString& order)
{
    db::Database* company = info.Report ? FindReportDatabase(QString()) : nullptr;
    if (!company)
        return false;
    TReportRec& report = *info.Report;
    db::SqlBuilder selection;
    TAuxQuery* query = CreateRunReportQuery(info, *company, selection);
    if (!query)
        return false;
    // The joined rows under their names, which the selection and the
    // conditions use.
    db::SqlBuilder statement;
    statement.raw(u"select * from ("_s + BaseSelect(*company, base) + u") q"_s);
    statement.where(db::SqlBuilder::combine(selection, u"and"_s, filter));
    if (!order.isEmpty())
        statement.raw(u" order by "_s + order);
    SetReportQueryStatement(*query, statement);
    const bool opened = query->OpenChecked();
    // Set even when opening failed, so callers must go by the return value and not by the presence
    // of a dataset.
    info.DataSet = query;
    if (!info.DataSetNames.contains(query->Name()))
        info.DataSetNames << query->Name();
    if (opened)
        report.CopyFieldFormats(*query);
    report.Run().AfterLoadHook = TemplateHooks().LogoAndLabels;
    return opened;
}

// Without the data module or the field it falls back to a string of 12, so work tables can still
// be created. The definition comes from the long-term assets whichever kind the caller handles.
db::FieldDef AssetNumberColumn()
{
    using pelorn::assets::dmJ;
    if (dmJ)
        if (const dataset::TField* f = dmJ->taMajetek.FindField(u"InvCislo"_s))
            return SqlColumnDef(*f);
    return {u"InvCislo"_s, db::FieldType::String, 12};
}

void RegisterAssetReportTypes()
{
    TReportTypes& types = TReportTypes::Instance();
    // Type 5000 stands for the whole set: once it is registered, a further call adds nothing.
    if (types.Find(5000))
        return;
    // Each routine captures its own copy of the description, because the vector is gone after the
    // loop while the registry keeps the routine.
    for (const TAssetList& list : AssetLists())
        types.Add(list.Type, [list](TrppInfo& info) { return RunAssetList(info, list); });
    types.Add(kAssetCheckType, PrepareAssetCheck);
    types.Add(kSmallAssetCheckType, PrepareSmallAssetCheck);
    types.Add(kLeasingCheckType, PrepareLeasingCheck);
}

}  // namespace pelorn::reports::assets
