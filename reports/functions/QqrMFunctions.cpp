/*
 * Binds report function names to payroll routines: each registration stores a lambda that reads
 * its arguments, calls one routine and wraps the result as a report value. The small helpers
 * differ in the result's kind, in whether the company database is passed, and in whether the
 * function is marked as reading data. Texts looked up by a register's key take a path of their
 * own, which moves from single rows to one read of the whole column when a run asks for many keys.
 * That path keeps its state in the run's evaluation context, so nothing read there outlives the
 * run. Registration itself opens no table; the database is asked for only when a function is
 * called.
 */
#include "QRepFunctions.h"
#include "QqrArguments.h"

#include "data/QGRegisters.h"
#include "foundation/FDateUtils.h"
#include "foundation/QGGenUtils.h"
#include "payroll/data/DataModM.h"
#include "payroll/data/QMFormulas.h"
#include "payroll/data/QMFormulasDb.h"
#include "payroll/data/QMLookups.h"
#include "payroll/data/QMReaders.h"
#include "payroll/data/QMShared.h"
#include "payroll/data/QMWageDays.h"
#include "reports/data/payroll/QRepEldp.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/TableDef.h"
#include "reports/engine/QqrExpr.h"

#include <QHash>

#include <cmath>
#include <memory>
#include <stdexcept>

// The functions of the payroll reports: the payroll parameters, the health
// insurers and the other registers, the planning calendar, the employee
// card, the insurance rates of the yearly parameters, and the payroll's own
// computations of wages, premiums, tax bases, averages, leave and day
// counts. Each checks its arguments and hands them to the payroll's
// routine, so a template prints what the payroll computes. A year or month
// the function takes as integer must be an integer (a month from 1 to 12);
// dates are Czech date texts, an empty text being no date; a date result of
// no date is an empty text. Anything else is the error result. The values
// read from the tables are kept for the run by their arguments.
namespace pelorn::reports::functions {

namespace qqrm {

using namespace Qt::Literals::StringLiterals;
using fnargs::TArgs;
using fnargs::TReads;
using qr::TQrKind;
using qr::TQrValue;

// The one group under which this unit's functions appear, whichever helper registers them.
const QString kCategoryMzdy = u"Funkce mezd"_s;

// The company's payroll tables; raises while no company is open.
db::Database& Db()
{
    // Checked on each call and not at registration, so the functions can be registered before a
    // company is open. A call made too early raises here instead of dereferencing a null module.
    if (!payroll::dmM)
        throw std::runtime_error("payroll data module missing");
    return payroll::dmM->SharedDb();
}

// The readers of the arguments.
QString S(const TArgs& a, size_t i) { return fnargs::Text(a, i); }
// The index counts from 0 and follows the letters after the leading 7 of the signature: 7SNN goes
// with S(a, 0), I(a, 1) and Month(a, 2). The letter alone does not settle the reader, as N stands
// both for amounts read here and for years read by I.
double N(const TArgs& a, size_t i) { return fnargs::Number(a, i); }
int I(const TArgs& a, size_t i) { return fnargs::Integer(a, i); }
// Used for arguments declared with D and also for some declared with S, such as those of
// CalcPocetKalDnu, where the date comes as text.
QDate D(const TArgs& a, size_t i) { return fnargs::Date(a, i); }
// A month taken as integer: from 1 to 12.
int Month(const TArgs& a, size_t i)
{
    // Read as an integer first, so the range is tested on a whole number.
    const int mesic = I(a, i);
    // Months 0 and 13 raise here, so the payroll routine behind the function gets only 1 to 12.
    if (mesic < 1 || mesic > 12)
        throw fnargs::EArgument("měsíc mimo 1 až 12");
    return mesic;
}
// A logical value read without checking its kind: a number counts when not 0.
bool AnyLogical(const TArgs& a, size_t i)
{
    // A logical argument is returned as it is. The index is tested first, so a short argument list
    // is not read past its end but goes on to AnyNumber.
    if (i < a.size() && a[i].Kind == TQrKind::Logical)
        return a[i].Bool;
    // Both 1 and -1 count as true here, and 0 as false.
    return fnargs::AnyNumber(a, i) != 0;
}

// The common way in for all functions but those of RegisterRegisterText. The reads default to
// Nothing, so a function that calls Db() must pass TReads::Data itself, as DosazenZPZakl does.
void Register(const QString& name, const QString& signature, const QString& description, TQrKind kind,
              std::function<TQrValue(const TArgs&)> function, TReads reads = TReads::Nothing)
{
    fnargs::RegisterUnitFunction(name, signature, description, kind, kCategoryMzdy, std::move(function), reads);
}

// Wraps a routine that returns a plain QString. The default here is TReads::Data, the opposite of
// Register and RegisterAmount, because many of the texts come from tables; a text built from its
// arguments alone has to pass TReads::Nothing, as MzOb does.
void RegisterText(const QString& name, const QString& signature, const QString& description,
                  std::function<QString(const TArgs&)> text, TReads reads = TReads::Data)
{
    // The callable is moved into the stored lambda, which lives on after this helper has returned.
    Register(
        name, signature, description, TQrKind::Text,
        [text = std::move(text)](const TArgs& a) { return TQrValue::String(text(a)); }, reads);
}

// Wraps a routine that returns a double. Unlike RegisterText it defaults to TReads::Nothing, which
// suits the pure wage computations; each amount that takes Db() or a yearly rate states
// TReads::Data.
void RegisterAmount(const QString& name, const QString& signature, const QString& description,
                    std::function<double(const TArgs&)> amount, TReads reads = TReads::Nothing)
{
    Register(
        name, signature, description, TQrKind::Floating,
        [amount = std::move(amount)](const TArgs& a) { return TQrValue::Floating(amount(a)); }, reads);
}

// A text read from the company by one text argument.
void RegisterLookup(const QString& name, const QString& description, QString (*lookup)(db::Database&, const QString&))
{
    // Only the function pointer is captured. Db() is called inside the lambda, so each call works
    // with the company open at that time and no database reference is kept from registration.
    RegisterText(name, u"7S"_s, description, [lookup](const TArgs& a) { return lookup(Db(), S(a, 0)); });
}

// A text column of a payroll register read by the register's one-field
// primary key, as the rows of a list ask for it. The first keys of a run
// are read a row each (Lookup); once a run has asked for kWholeColumnAfter
// distinct keys of the column, the whole column is read by one query and
// the later keys are answered from it. The key compares exactly on both
// engines, so either way gives the same text; an empty key and a key the
// column lacks go to Lookup, which gives its empty text.
constexpr int kWholeColumnAfter = 64;

// What one run knows of a single register column. It begins by counting keys with Values empty,
// and changes at most once to answering from Values.
struct TRegisterColumn {
    int Keys = 0;  // distinct keys read a row each
    // Set once the whole read has been tried, even if it was refused or failed. With Values empty
    // it means that the later keys simply go on to the lookup.
    bool Whole = false;
    QHash<QString, QString> Values;  // by key; a null value as a null text
};

// The columns of the run by table and field.
struct TRegisterColumns {
    // The key joins both names, as in "MPOJIST.DB|Nazev" and "MODVODY.DB|Nazev", so equal field
    // names of two registers stay apart.
    QHash<QString, TRegisterColumn> Columns;
};

// Reads the column by its key when the key is the table's primary key.
bool ReadWholeColumn(db::Database& company, const QString& table, const QString& key, const QString& field,
                     QHash<QString, QString>& values)
{
    // The table name given at registration is resolved once, and both the definition and the query
    // use the resolved name.
    const QString stored = company.requireTable(table);
    const db::TableDef def = company.tableDef(stored);
    // The key must be the whole primary key, compared by name without regard to case. With a key
    // of two fields, one value could stand on several rows, and the hash would keep just the last
    // one read. On false nothing has been read, and the caller stays with single lookups.
    if (!def.primaryKey() || def.primaryKey()->fields.size() != 1 ||
        def.primaryKey()->fields.front().compare(key, Qt::CaseInsensitive) != 0)
        return false;
    // Table and field names go in through ident, and only fixed SQL words through raw. There is no
    // condition, so the query reads every row of the register, which pays off only after many
    // keys.
    db::SqlBuilder q;
    q.raw(u"select "_s).ident(key).raw(u", "_s).ident(field).raw(u" from "_s).ident(stored);
    db::Statement st = company.prepare(q);
    // A null value is stored under its key as a null text, so the key counts as found and is
    // answered without another lookup.
    while (st.next())
        values.insert(st.text(0), st.isNull(1) ? QString() : st.text(1));
    // An empty table also ends in true; its keys are then missing from the hash and go to the
    // lookup.
    return true;
}

// Registers a text that is read by single rows at first and by the whole column later. The lookup
// must return exactly the given field of the given table for the given key; if they disagreed, the
// printed text would change once a run passed its 64th key.
void RegisterRegisterText(const QString& name, const QString& description,
                          QString (*lookup)(db::Database&, const QString&), const QString& table, const QString& key,
                          const QString& field)
{
    // Captures by value, since the strings are references to the caller's temporaries and the
    // lambda outlives them. It takes the evaluation context, which the callables of Register do
    // not get, and so it is registered directly.
    qr::TQrPlainFunction text = [=](const TArgs& a, qr::TQrEvalContext& context) {
        const QString value = S(a, 0);
        // One state object serves all register texts of the run. The name must be used for
        // TRegisterColumns only, because the pointer is untyped and the cast below does not check
        // it.
        std::shared_ptr<void>& state = context.RunState(u"qqrm.registers"_s);
        // Created at the first register text of the run. The shared pointer to void still
        // remembers how to destroy the real type.
        if (!state)
            state = std::make_shared<TRegisterColumns>();
        // Indexing creates the entry with a zero count on first use. The reference stays valid
        // through the call, as nothing below adds another column to the hash.
        TRegisterColumn& column = static_cast<TRegisterColumns*>(state.get())->Columns[table + u'|' + field];
        // Keys 1 to 64 leave the count at most 64 and go to the lookup. The 65th makes it 65,
        // reads the column and is already answered from it. Once Whole is set the count is no
        // longer raised.
        if (!column.Whole && ++column.Keys > kWholeColumnAfter) {
            // Set before the read, so a read that raises or is refused is not tried again for each
            // further key of the run.
            column.Whole = true;
            if (!ReadWholeColumn(Db(), table, key, field, column.Values))
                column.Values.clear();
        }
        // An empty key skips the hash even if the register holds a row with an empty key, so it
        // gives the same text before and after the whole read.
        if (column.Whole && !value.isEmpty()) {
            // constFind tells a missing key from one stored with a null text: the latter is
            // returned, and only the former falls through.
            if (const auto found = column.Values.constFind(value); found != column.Values.constEnd())
                return TQrValue::String(*found);
        }
        // Reached by the first 64 keys, by empty keys, by keys the column lacks, and by all keys
        // when the whole read was refused.
        return TQrValue::String(lookup(Db(), value));
    };
    // The per-run cache has to stay on the outside. It answers a repeated key before the lambda
    // runs, and only so does the counter count distinct keys: a list with 500 rows of 10 employees
    // counts 10 and never reads the whole column.
    qr::RegisterReportFunction(name, description, u"7S"_s, qr::CachedPerRun(name, std::move(text)), {1}, TQrKind::Text,
                               kCategoryMzdy);
}

// A text of the employee card.
void RegisterZamestText(const QString& name, const QString& description,
                        QString (*lookup)(db::Database&, const QString&), const QString& field)
{
    // All card texts share the table and the key Prac, but each field is its own column with its
    // own count. A list printing RC and Misto for 100 employees therefore makes two whole reads,
    // one for each field.
    RegisterRegisterText(name, description, lookup, u"MZAMEST.DB"_s, u"Prac"_s, field);
}

// A text of a code.
void RegisterCodeText(const QString& name, const QString& description, QString (*text)(const QString&))
{
    // The text follows from the code alone, so TReads::Nothing replaces the default of
    // RegisterText.
    RegisterText(
        name, u"7S"_s, description, [text](const TArgs& a) { return text(S(a, 0)); }, TReads::Nothing);
}

// A planning-calendar value of a month.
void RegisterPlanKal(const QString& name, const QString& description, double (*value)(db::Database&, int, int))
{
    // Year and month are checked before the calendar routine is called. Data is stated because
    // RegisterAmount would otherwise take the function as reading nothing.
    RegisterAmount(
        name, u"7NN"_s, description, [value](const TArgs& a) { return value(Db(), I(a, 0), Month(a, 1)); },
        TReads::Data);
}

// A rate of the yearly parameters of a month.
void RegisterRate(const QString& name, const QString& description, double (*rate)(int, int))
{
    // The rate routines take no database argument, yet their values come from stored yearly
    // parameters, so the function is still marked as reading data.
    RegisterAmount(
        name, u"7NN"_s, description, [rate](const TArgs& a) { return rate(I(a, 0), Month(a, 1)); }, TReads::Data);
}

// The result is registered as a text and not as a date. It is in the form that D reads, so a
// template can hand it on to functions such as CalcPocetKalDnu.
void RegisterZamestDate(const QString& name, const QString& description, QDate (*date)(db::Database&, const QString&))
{
    RegisterText(name, u"7S"_s, description, [date](const TArgs& a) { return CzechDateText(date(Db(), S(a, 0))); });
}

// Amounts of the card use a single lookup per employee, as the whole-column path holds texts only.
void RegisterZamestAmount(const QString& name, const QString& description,
                          double (*amount)(db::Database&, const QString&))
{
    RegisterAmount(
        name, u"7S"_s, description, [amount](const TArgs& a) { return amount(Db(), S(a, 0)); }, TReads::Data);
}

// Fills the function list. In each description the part before the bar shows the call and the part
// after it is the explanation; argument checks happen later, inside the lambdas.
void RegisterPayroll()
{
    using namespace payroll;

    // The lookup reads only a table its module registers and a report may
    // read, by fields of that table, the key bound; several result fields
    // are joined by ";".
    RegisterText(u"LookupRep"_s, u"7SSSSS"_s,
                 u"LookupRep(ADataModulName,ATable:string;AKeyFields:string,AKeyValues: Variant;AResultFields:string): "
                 u"variant|Univerzální lookup"_s,
                 [](const TArgs& a) {
                     // The five texts are passed in the order of the signature; Db() is not used,
                     // since the data module is named by the first argument.
                     const QVariant value = LookupRepValue(S(a, 0), S(a, 1), S(a, 2), S(a, 3), S(a, 4));
                     // A list needs its own branch, because toString on a QVariantList gives an
                     // empty text. A single value is converted directly, an invalid one to an
                     // empty text.
                     if (value.typeId() != QMetaType::QVariantList)
                         return value.toString();
                     QStringList texts;
                     for (const QVariant& v : value.toList())
                         texts << v.toString();
                     // Each field keeps its place: values A, null and B give "A;;B", so a template
                     // can split the text by position.
                     return texts.join(u';');
                 });
    RegisterText(u"OSSZFirma"_s, u"7"_s, u"OSSZFirma|Vrací zkratku OSSZ"_s,
                 [](const TArgs&) { return GetOSSZFirma(Db()); });
    RegisterText(u"OSSZMisto"_s, u"7"_s, u"OSSZMisto|Vrací sídlo OSSZ"_s,
                 [](const TArgs&) { return GetOSSZMisto(Db()); });
    RegisterText(u"OSSZVarSym"_s, u"7"_s, u"OSSZVarSym|Vrací variabilní symbol přidělený OSSZ podniku"_s,
                 [](const TArgs&) { return GetOSSZVarSym(Db()); });
    RegisterText(u"DenVyplaty"_s, u"7"_s, u"DenVyplaty|Vrací den výplaty ve dvou znacích"_s,
                 [](const TArgs&) { return GetDenVyplaty(Db()); });
    // The template gets a logical value, not the words ANO or NE of the description. It follows
    // from the number given, so no data is marked as read.
    Register(u"IsZena"_s, u"7S"_s, u"IsZena(<ARC>)|Vrací ANO-pokud je podle rodného čísla žena, NE-v opačném případě"_s,
             TQrKind::Logical, [](const TArgs& a) { return TQrValue::Logical(IsRodneCisloZena(S(a, 0))); });
    // Of the insurer functions only the name takes the whole-column path; the ones below ask their
    // lookup for each key.
    RegisterRegisterText(u"NazevPojistovny"_s,
                         u"NazevPojistovny(<AZkratka>)|Vrací název pojišťovny ze seznamu zdravotních pojišťoven"_s,
                         &GetPojistovnaNazev, u"MPOJIST.DB"_s, u"Pojistovna"_s, u"Nazev"_s);
    RegisterLookup(u"KodPojistovny"_s,
                   u"KodPojistovny(<AZkratka>)|Vrací kód zdravotní pojišťovny ze seznamu pojišťoven"_s,
                   &GetPojistovnaKodZP);
    RegisterLookup(u"PojistovnaOrgJedn"_s,
                   u"PojistovnaOrgJedn(<AZkratka>)|Vrací kód organizační jednotky přidělený zdravotní pojišťovnou"_s,
                   &GetPojistovnaOrgJednotka);
    RegisterLookup(u"PojistovnaMisto"_s,
                   u"PojistovnaMisto(<AZkratka>)|Vrací město-sídlo pojišťovny ze seznamu zdravotních pojišťoven"_s,
                   &GetPojistovnaMisto);
    RegisterLookup(u"PojistovnaKlient"_s,
                   u"PojistovnaKlient(<AZkratka>)|Vrací přidělené číslo klienta zdravotní pojišťovnou"_s,
                   &GetPojistovnaKlient);
    RegisterLookup(u"PojistovnaVarSym"_s, u"PojistovnaVarSym(<AZkratka>)|Vrací variabilní zdravotní pojišťovny"_s,
                   &GetPojistovnaVarSym);
    RegisterText(u"PlanKalNazev"_s, u"7NN"_s,
                 u"PlanKalNazev(<ARok>, <AMes>)|Vrací název měsíce z plánovacího kalendáře"_s,
                 [](const TArgs& a) { return GetPlanKalNazev(Db(), I(a, 0), Month(a, 1)); });
    RegisterPlanKal(u"PlanKalKalDny"_s,
                    u"PlanKalKalDny(<ARok>, <AMes>)|Vrací počet kalendářních dnů z plánovacího kalendáře"_s,
                    &GetPlanKalKalDny);
    RegisterPlanKal(u"PlanKalPracDny"_s,
                    u"PlanKalPracDny(<ARok>, <AMes>)|Vrací počet pracovních dnů z plánovacího kalendáře"_s,
                    &GetPlanKalPracDny);
    RegisterPlanKal(u"PlanKalSvatek"_s,
                    u"PlanKalSvatek(<ARok>, <AMes>)|Vrací počet dnů svátku z plánovacího kalendáře"_s,
                    &GetPlanKalSvatek);
    RegisterText(
        u"MzOb"_s, u"7NN"_s, u"MzOb(<Rok>,<Mesic>)|Zobrazí mzdové období"_s,
        [](const TArgs& a) { return FormatMzdoveObdobi(I(a, 0), Month(a, 1)); }, TReads::Nothing);
    RegisterText(
        u"PracovnikID"_s, u"7SSS"_s,
        u"PracovnikID(<Příjmení>,<Křestní jméno>,<Zkratka>)|Zobrazí příjmení, jméno a identifikační zkratku "
        u"pracovníka"_s,
        [](const TArgs& a) { return FormatPracovnikID(S(a, 0), S(a, 1), S(a, 2)); }, TReads::Nothing);

    RegisterAmount(u"UkolMzda"_s, u"7N"_s, u"UkolMzda(<AUkolovaMzda>)|Výpočet(zaokrouhlení) úkolové mzdy"_s,
                   [](const TArgs& a) { return ComputeUkolMzda(N(a, 0)); });
    RegisterAmount(u"MesMzda"_s, u"7NNN"_s, u"MesMzda(<AMesTarif>,<AHodMesMzdy>,<AHodVMesici>)|Výpočet měsíční mzdy"_s,
                   [](const TArgs& a) { return ComputeMesMzda(N(a, 0), N(a, 1), N(a, 2)); });
    RegisterAmount(u"HodMzda"_s, u"7NN"_s, u"HodMzda(<AHodTarif>,<AHodin>)|Výpočet hodinové mzdy"_s,
                   [](const TArgs& a) { return ComputeHodMzda(N(a, 0), N(a, 1)); });
    RegisterAmount(u"CalcMesPrumer"_s, u"7NN"_s, u"CalcMesPrumer(<AHodVMes>,<AMesTarif>)|Výpočet měsíčního průměru"_s,
                   [](const TArgs& a) { return DivideRound2(N(a, 0), N(a, 1)); });
    RegisterAmount(u"CalcDobVHot"_s, u"7NN"_s,
                   u"CalcDobVHot(<ADobirka>,<AMzdaNaUcet>)|Výpočet dobírky v hotovosti pracovníka"_s,
                   [](const TArgs& a) { return ComputeDobVHot(N(a, 0), N(a, 1)); });
    RegisterAmount(
        u"CalcMzAVGHrubaMzda"_s, u"7SDD"_s,
        u"CalcMzAVGHrubaMzda(<APrac>,<ADatumOd>,<ADatumDo>)|Výpočet hrubé mzdy pracovníka za období"_s,
        [](const TArgs& a) { return ComputeMzAVGHrubaMzda(Db(), S(a, 0), D(a, 1), D(a, 2)); }, TReads::Data);
    // An empty date text reaches the routine as a null QDate, as for the gross wage above.
    RegisterAmount(
        u"CalcMzAVGCistaMzda"_s, u"7SDD"_s,
        u"CalcMzAVGCistaMzda(<APrac>,<ADatumOd>,<ADatumDo>)|Výpočet čisté mzdy pracovníka za období"_s,
        [](const TArgs& a) { return ComputeMzAVGCistaMzda(Db(), S(a, 0), D(a, 1), D(a, 2)); }, TReads::Data);
    RegisterAmount(
        u"CalcPrumCistVydel"_s, u"7SNN"_s,
        u"CalcPrumCistVydel(<APrac>,<ARok>,<AMesic>)|Výpočet průměrného měsíčního výdělku"_s,
        [](const TArgs& a) {
            return ComputePrumCistVydel(Db(), S(a, 0), fnargs::Whole(a, 1), fnargs::Whole(a, 2)).CistyVydelek;
        },
        TReads::Data);
    RegisterAmount(
        u"CalcPrumCistVydelDanBonus"_s, u"7SNN"_s,
        u"CalcPrumCistVydelDanBonus(<APrac>,<ARok>,<AMesic>)|Výpočet daňového bonusu, který vzniká při výpočtu "
        u"průměrného měsíčního výdělku"_s,
        [](const TArgs& a) {
            // Reads year and month the same way as CalcPrumCistVydel, so both functions accept the
            // same arguments.
            return ComputePrumCistVydelDanBonus(Db(), S(a, 0), fnargs::Whole(a, 1), fnargs::Whole(a, 2));
        },
        TReads::Data);
    RegisterAmount(
        u"ZustatekDovolene"_s, u"7SNN"_s, u"ZustatekDovolene(<APrac>,<ARok>,<AMesic>)|Výpočet zůstatku dovolené"_s,
        [](const TArgs& a) { return ComputeZustatekDovolene(Db(), S(a, 0), I(a, 1), Month(a, 2)); }, TReads::Data);
    RegisterAmount(
        u"CalcELDPKalDny"_s, u"7SNNN"_s,
        u"CalcELDPKalDny(<APrac>,<ARok>,<AMesic>,<AKalDny>)|Výpočet kalendářních dnů se zohledněním data "
        u"nástupu a ukoncění"_s,
        [](const TArgs& a) { return CalcELDPKalDny(Db(), S(a, 0), I(a, 1), Month(a, 2), N(a, 3)); }, TReads::Data);

    // The date is declared as S and read by D. The result is again a date text, so it can be given
    // to CalcMzELPDDny as its first argument.
    RegisterText(
        u"CalcMzELPDDatumOd"_s, u"7SNN"_s,
        u"CalcMzELPDDatumOd(<ADatumNastupu>,<ARok>,<AMesicOd>)|Výpočet datumu od pro ELDP"_s,
        [](const TArgs& a) { return CzechDateText(reports::ELDPDatumOd(D(a, 0), I(a, 1), Month(a, 2))); },
        TReads::Nothing);
    RegisterText(
        u"CalcMzELPDDatumDo"_s, u"7SNN"_s,
        u"CalcMzELPDDatumDo(<ADatumUkonceni>,<ARok>,<AMesicDo>)|Výpočet datumu do pro ELDP"_s,
        [](const TArgs& a) { return CzechDateText(reports::ELDPDatumDo(D(a, 0), I(a, 1), Month(a, 2))); },
        TReads::Nothing);
    Register(u"CalcMzELPDDny"_s, u"7SS"_s, u"CalcMzELPDDny(<ADatumOd>,<ADatumDo>)|Výpočet dnu pro ELDP"_s,
             TQrKind::Integer, [](const TArgs& a) { return TQrValue::Integer(reports::ELDPDny(D(a, 0), D(a, 1))); });
    RegisterRate(u"ParSPPod"_s, u"ParSPPod(<ARok>,<AMesic>)|Sazba sociálního pojištění podnikatele"_s,
                 &data::ParSPPodForMonth);
    RegisterRate(u"ParZPPod"_s, u"ParZPPod(<ARok>,<AMesic>)|Sazba zdravotního pojištění podnikatele"_s,
                 &data::ParZPPodForMonth);
    RegisterRate(u"ParSPPrac"_s, u"ParSPPrac(<ARok>,<AMesic>)|Sazba sociálního pojištění pracovníka"_s,
                 &data::ParSPPracForMonth);
    RegisterRate(u"ParZPPrac"_s, u"ParZPPrac(<ARok>,<AMesic>)|Sazba zdravotního pojištění pracovníka"_s,
                 &data::ParZPPracForMonth);
    RegisterAmount(
        u"NVZakl"_s, u"7NNN"_s,
        u"NVZakl(<ARok>,<AMesic>,<ANVDny>)|Zvýšení zdravotního pojistného pro neplacené volno"_s,
        [](const TArgs& a) { return ComputeNVZakl(Db(), I(a, 0), Month(a, 1), N(a, 2)); }, TReads::Data);
    Register(
        u"DosazenZPZakl"_s, u"7SNN"_s, u"DosazenZPZakl(<APrac>,<ARok>,<AMesic>)|Dosažen maximální vyměřovací základ"_s,
        TQrKind::Logical,
        [](const TArgs& a) { return TQrValue::Logical(DosazenZPZakl(Db(), S(a, 0), I(a, 1), Month(a, 2))); },
        TReads::Data);
    Register(
        u"DosazenSPZakl"_s, u"7SNN"_s, u"DosazenSPZakl(<APrac>,<ARok>,<AMesic>)|Dosažen maximální vyměřovací základ"_s,
        TQrKind::Logical,
        [](const TArgs& a) { return TQrValue::Logical(DosazenSPZakl(Db(), S(a, 0), I(a, 1), Month(a, 2))); },
        TReads::Data);
    // No database is passed, but the computation depends on year and month, and it is marked as
    // reading data like the rates.
    RegisterAmount(
        u"ZPPodnik"_s, u"7NNNN"_s,
        u"ZPPodnik(<ARok>,<AMesic>,<AZakladZP>,<AZPZa>)|Výpočet zdravotního pojištění za podnik"_s,
        [](const TArgs& a) { return ComputeZPPodnik(I(a, 0), Month(a, 1), N(a, 2), N(a, 3)); }, TReads::Data);
    RegisterAmount(
        u"SPPodnik"_s, u"7NNN"_s,
        u"SPPodnik(<ARok>,<AMesic>,<ASUMZakladSP>)|Výpočet celkoveho socialniho pojištění za podnik"_s,
        [](const TArgs& a) { return ComputeSPPodnik(I(a, 0), Month(a, 1), N(a, 2)); }, TReads::Data);
    RegisterAmount(
        u"ZPCelkem"_s, u"7NNN"_s, u"ZPCelkem(<ARok>,<AMesic>,<AZakladZP>)|Výpočet celkového zdravotního pojištění"_s,
        [](const TArgs& a) { return ComputeZPCelkem(I(a, 0), Month(a, 1), N(a, 2)); }, TReads::Data);
    Register(
        u"CalcZPPocetPrac"_s, u"7SNN"_s,
        u"CalcZPPocetPrac(<APojistovna>,<ARok>,<AMesic>)|Výpočet počtu pracovníků pojištěných u APojistovna pro "
        u"sestavu Přehled o platbě pojistného na zdravotní pojištění zaměstnavatele"_s,
        TQrKind::Integer,
        [](const TArgs& a) { return TQrValue::Integer(CountZPPracovnici(Db(), S(a, 0), I(a, 1), Month(a, 2))); },
        TReads::Data);
    RegisterCodeText(u"GetNazevDane"_s, u"GetNazevDane(<ATypDane>)|Název daně"_s, &NazevDaneText);
    // The amount is read by AnyNumber instead of N, so its kind is not checked as strictly as in
    // the other wage computations.
    RegisterAmount(u"CalcZaklDaneRound"_s, u"7SN"_s,
                   u"CalcZaklDaneRound(<TypDane>,<Snizeni zaklad dane>)|Vypočet zaokrouhleného daňového základu"_s,
                   [](const TArgs& a) { return ComputeZaklDaneRound(S(a, 0), fnargs::AnyNumber(a, 1)); });
    // The third argument, whether holidays count, is a logical value.
    Register(
        u"CalcPocetPracDnu"_s, u"7SSB"_s,
        u"CalcPocetPracDnu(<DatumOd>,<DatumDo>, <AAddSvatky>)|Vypočte počet pracovních dnů"_s, TQrKind::Integer,
        [](const TArgs& a) { return TQrValue::Integer(int(ComputePocetPracDnu(AnyLogical(a, 2), D(a, 0), D(a, 1)))); });
    Register(u"CalcPocetKalDnu"_s, u"7SS"_s, u"CalcPocetKalDnu(<DatumOd>,<DatumDo>)|Vypočte počet kalendářních dnů"_s,
             TQrKind::Integer,
             [](const TArgs& a) { return TQrValue::Integer(int(ComputePocetKalDnu(D(a, 0), D(a, 1)))); });
    // The routine takes five parts. The fourth is left empty and the template's fourth argument,
    // the part after the surname, goes in as the fifth.
    RegisterText(
        u"CalcFullNamePrac"_s, u"7SSSS"_s,
        u"CalcFullNamePrac(<ATitul>,<AKrestniJmeno>,<APrijmeni>,<AZaPrijmenim>)|Celé jméno"_s,
        [](const TArgs& a) { return FormatPersonName(S(a, 0), S(a, 1), S(a, 2), {}, S(a, 3)); }, TReads::Nothing);
    RegisterText(
        u"CalcPrijJmTitHod"_s, u"7SSSS"_s,
        u"CalcPrijJmTitHod(<ATitul>,<AKrestniJmeno>,<APrijmeni>,<AZaPrijmenim>)|Celé jméno ve tvaru Přijmení "
        u"Křestní jméno, Titul, Za přijmením"_s,
        [](const TArgs& a) { return FormatNameSurnameFirst(S(a, 0), S(a, 1), S(a, 2), S(a, 3)); }, TReads::Nothing);
    // Takes the employee's key and reads the name parts from the card, while the two functions
    // above only join the parts they are given.
    RegisterLookup(u"GetFullNamePrac"_s, u"GetFullNamePrac(<AZkratka>)|Celé jméno z personální karty pracovníka"_s,
                   &GetZamestFullName);
    RegisterLookup(u"GetNazevStavu"_s, u"GetNazevStavu(<AZkratkaStavu>)|Název rodinného stavu"_s, &GetStavNazev);
    RegisterLookup(u"GetPracovisteNazev"_s, u"GetPracovisteNazev(<AZkratkaPracoviste>)|Název pracoviště"_s,
                   &GetPracovisteNazev);
    RegisterLookup(u"GetSkladbaNazev"_s, u"GetSkladbaNazev(<AZkratkaSkladby>)|Název skladby"_s, &GetSkladbaNazev);
    RegisterCodeText(u"GetNazevPracPravVz"_s, u"GetNazevPracPravVz(<AZkratkaStavu>)|Název pracovněprávního vztahu"_s,
                     &PracPravVzText);
    RegisterLookup(u"GetOdvodyDruh"_s, u"GetOdvodyDruh(<AZkratkaOdvodu>)|Druh činnosti kategorie pracovníka / odvodu"_s,
                   &GetOdvodyDruh);
    RegisterCodeText(u"CalcNazevDuchodDruh"_s, u"CalcNazevDuchodDruh(<ADruhDuchodu>)|Název důchodu"_s, &DuchodDruhText);
    // The field is called Nazev as for the insurers, but the table name in the column key keeps
    // the two sets of values apart.
    RegisterRegisterText(u"GetNazevOdvodu"_s, u"GetNazevOdvodu(<AZkratkaOdvodu>)|Název kategorie pracovníka / odvodu"_s,
                         &GetOdvodyNazev, u"MODVODY.DB"_s, u"Odvod"_s, u"Nazev"_s);
    RegisterLookup(u"GetNazevFunkce"_s, u"GetNazevFunkce(<AZkratkaFunkce>)|Název funkce pracovníka"_s, &GetFunkceNazev);
    // For each card text the field name at the end must be the one its lookup returns, here RC for
    // GetZamestRC; the compiler cannot check that the two belong together.
    RegisterZamestText(u"GetZamestRC"_s,
                       u"GetZamestRC(<AZkratkaPracovnika>)|Rodné číslo pracovníka z personální karty pracovníka"_s,
                       &GetZamestRC, u"RC"_s);
    RegisterLookup(u"GetZamestKodBanky"_s,
                   u"GetZamestKodBanky(<AZkratkaPracovnika>)|Kód banky pracovníka z personální karty pracovníka"_s,
                   &GetZamestKodBanky);
    RegisterLookup(u"GetZamestBaUcet"_s,
                   u"GetZamestBaUcet(<AZkratkaPracovnika>)|Bankovní účet pracovníka z personální karty pracovníka"_s,
                   &GetZamestBaUcet);
    RegisterZamestAmount(
        u"GetZamestPrumVydelek"_s,
        u"GetZamestPrumVydelek(<AZkratkaPracovnika>)|Průměrný výdělek pracovníka z personální karty pracovníka"_s,
        &GetZamestPrumVydelek);
    RegisterZamestAmount(
        u"GetZamestPrumerNemoc"_s,
        u"GetZamestPrumerNemoc(<AZkratkaPracovnika>)|Průměr pro nemoc pracovníka z personální karty pracovníka"_s,
        &GetZamestPrumerNemoc);
    RegisterZamestDate(
        u"GetZamestDatumNastupu"_s,
        u"GetZamestDatumNastupu(<AZkratkaPracovnika>)|Datum nástupu pracovníka z personální karty pracovníka"_s,
        &GetZamestDatumNastupu);
    RegisterZamestDate(
        u"GetZamestDatumUkonceni"_s,
        u"GetZamestDatumUkonceni(<AZkratkaPracovnika>)|Datum ukončení pracovníka z personální karty pracovníka"_s,
        &GetZamestDatumUkonceni);
    RegisterZamestDate(
        u"GetZamestNarozeni"_s,
        u"GetZamestNarozeni(<AZkratkaPracovnika>)|Datum narození pracovníka z personální karty pracovníka"_s,
        &GetZamestNarozeni);
    RegisterZamestText(u"GetZamestMisto"_s,
                       u"GetZamestMisto(<AZkratkaPracovnika>)|Místo pracovníka z personální karty pracovníka"_s,
                       &GetZamestMisto, u"Misto"_s);
    RegisterZamestText(u"GetZamestUlice"_s,
                       u"GetZamestUlice(<AZkratkaPracovnika>)|Ulici pracovníka z personální karty pracovníka"_s,
                       &GetZamestUlice, u"Ulice"_s);
    RegisterZamestText(u"GetZamestPSC"_s,
                       u"GetZamestPSC(<AZkratkaPracovnika>)|PSČ pracovníka z personální karty pracovníka"_s,
                       &GetZamestPSC, u"PSC"_s);
    RegisterZamestText(
        u"GetZamestRodnePrijmeni"_s,
        u"GetZamestRodnePrijmeni(<AZkratkaPracovnika>)|Rodné příjmení pracovníka z personální karty pracovníka"_s,
        &GetZamestRodnePrijmeni, u"RodnePrijmeni"_s);
    RegisterZamestText(u"GetZamestPrijmeni"_s,
                       u"GetZamestPrijmeni(<AZkratkaPracovnika>)|Příjmení pracovníka z personální karty pracovníka"_s,
                       &GetZamestPrijmeni, u"Prijmeni"_s);
    RegisterZamestText(u"GetZamestTitul"_s,
                       u"GetZamestTitul(<AZkratkaPracovnika>)|Titul pracovníka z personální karty pracovníka"_s,
                       &GetZamestTitul, u"Titul"_s);
    RegisterZamestText(u"GetZamestKrestniJmeno"_s,
                       u"GetZamestKrestniJmeno(<AZkratkaPracovnika>)|Jméno pracovníka z personální karty pracovníka"_s,
                       &GetZamestKrestniJmeno, u"KrestniJmeno"_s);
    // Returns the card's short category code; GetNazevOdvodu reads its register by a key field of
    // the same name.
    RegisterZamestText(u"GetZamestOdvod"_s,
                       u"GetZamestOdvod(<AZkratkaPracovnika>)|Kategorie pracovníka z personální karty pracovníka"_s,
                       &GetZamestOdvod, u"Odvod"_s);
    RegisterZamestText(u"GetZamestMistoNarozeni"_s,
                       u"GetZamestMistoNarozeni(<AZkratkaPracovnika>)|místo narození z personální karty pracovníka"_s,
                       &GetZamestMistoNarozeni, u"MistoNarozeni"_s);
    RegisterLookup(u"NazevPrace"_s, u"NazevPrace(<Zkratka>)|Vrací název ukolové práce z číselníku prací"_s,
                   &GetPraceNazev);
    RegisterAmount(u"CalcPriplatek"_s, u"7SNNN"_s,
                   u"CalcPriplatek(<TypPriplatku>,<AHodin>,<ASazba>,<APrumVydelek>|Vrací vypočtený příplatek"_s,
                   [](const TArgs& a) { return ComputePriplatek(S(a, 0), N(a, 1), N(a, 2), N(a, 3)); });
    // The template gives the average first and the hours second, but the routine takes them the
    // other way round: CalcNahrada(150, 8) calls ComputeNahrada(8, 150).
    RegisterAmount(u"CalcNahrada"_s, u"7NN"_s, u"CalcNahrada(<PrumVydelek>,<AHodin>)|Výpočet náhrady mzdy"_s,
                   [](const TArgs& a) { return ComputeNahrada(N(a, 1), N(a, 0)); });
    // Swapped in the same way: a rate of 20 and a quantity of 3 arrive as ComputeUkolPrace(3, 20).
    RegisterAmount(u"CalcUkolPrace"_s, u"7NN"_s, u"CalcUkolPrace(<Sazba>,<Mnozstvi>)|Výpočet úkolové práce"_s,
                   [](const TArgs& a) { return ComputeUkolPrace(N(a, 1), N(a, 0)); });
}

}  // namespace qqrm

// The only entry from outside the inner namespace; the helpers stay behind it, so names such as S,
// N or Register do not meet those of other function units.
void RegisterQqrMFunctions() { qqrm::RegisterPayroll(); }

}  // namespace pelorn::reports::functions
