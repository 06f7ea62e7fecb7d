/*
 * Answers payroll questions from the company database and turns stored one-letter codes into the
 * Czech texts shown to the user. Two column tables tell the shared record reader which stored
 * column fills which member, and the code texts come from small static tables searched by one
 * helper. The wage averages go through one private function that builds the condition, runs the
 * average and rounds it. Lookups for report templates start from the registered data modules
 * instead of a passed database and end in the generic lookup. Nothing is cached between calls, so
 * each query sees the rows as stored at that moment.
 */
#include "payroll/data/QMReaders.h"

#include "data/DAbs.h"
#include "foundation/FDateUtils.h"
#include "foundation/FDBTable.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "payroll/data/QMLookups.h"
#include "payroll/data/QMRecordRead.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/db/Database.h"
#include "platform/db/ReadingQuery.h"
#include "platform/db/Statement.h"
#include "platform/db/TableDef.h"
#include "reports/data/QRepHelpers.h"

namespace pelorn::payroll {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// Pairs a stored column name with the member it fills. A member added to the record stays at its
// default in ReadDovolenaRecord until it has an entry here. The keys Prac and Rok are left out
// because the caller already holds them.
const detail::TRecordColumn<TDovolenaRecord> kDovolenaColumns[] = {
    {u"Narok", &TDovolenaRecord::Narok},           {u"Vybrana", &TDovolenaRecord::Vybrana},
    {u"Proplacena", &TDovolenaRecord::Proplacena}, {u"ZMinRoku", &TDovolenaRecord::ZMinRoku},
    {u"Poznamka", &TDovolenaRecord::Poznamka},
};

using P = TPojistovnaRecord;
const detail::TRecordColumn<P> kPojistovnaColumns[] = {
    {u"KodZP", &P::KodZP},     {u"Nazev", &P::Nazev},       {u"Ulice", &P::Ulice},   {u"PSC", &P::PSC},
    {u"Misto", &P::Misto},     {u"Stat", &P::Stat},         {u"ICO", &P::ICO},       {u"DIC", &P::DIC},
    {u"BaUcet", &P::BaUcet},   {u"KodBanky", &P::KodBanky}, {u"VarSym", &P::VarSym}, {u"SpecSym", &P::SpecSym},
    {u"KonSym", &P::KonSym},   {u"Telefon", &P::Telefon},   {u"Fax", &P::Fax},       {u"Mobil", &P::Mobil},
    {u"Email", &P::Email},     {u"WWW", &P::WWW},           {u"AU", &P::AU},         {u"Klient", &P::Klient},
    {u"PlatDPH", &P::PlatDPH}, {u"Poznamka", &P::Poznamka},
};

// One row of a code table. Both pointers refer to zero-terminated UTF-16 literals that live as
// long as the program, so nothing is owned or freed.
struct TCodeText {
    const char16_t* code;
    const char16_t* text;
};

// Compares the whole code, with case, and returns the first match; "ZTP" therefore never picks up
// the entry for "ZTPP". An unknown or empty code gives an empty text, which callers use as the
// sign that the code has no meaning.
QString TextOfCode(std::span<const TCodeText> table, const QString& code)
{
    for (const TCodeText& entry : table)
        if (code == QStringView(entry.code))
            return QString::fromUtf16(entry.text);
    return {};
}

// The first letter of a code ("" for an empty one).
QString FirstLetter(const QString& code) { return code.left(1); }

// Whether a row of the table holds the value in one of the fields.
bool AnyRowHas(db::Database& company, const QString& table, const QStringList& fields, const QString& value)
{
    // The condition grows by one equality per field, joined with "or", so for UcetMD and UcetD a
    // row counts when either side holds the value. The value is the same in each comparison.
    SqlBuilder condition;
    for (const QString& field : fields)
        condition = SqlBuilder::combine(condition, u"or"_s, SqlBuilder::equals({field}, {value}));
    SqlBuilder q;
    q.raw(u"select 1 from "_s).ident(company.requireTable(table)).where(condition);
    db::Statement st = company.prepare(q);
    // The query selects a constant and is stepped once: the first row already settles the answer,
    // so the rest is never fetched.
    return st.next();
}

// The wages' average of the field, in whole crowns.
double WageAverage(db::Database& company, const QString& field, const QString& prac, const QDate& from, const QDate& to)
{
    SqlBuilder condition;
    // An empty personal number adds no employee condition, so the average then runs over the wages
    // of all employees in the period.
    if (!prac.isEmpty())
        condition = SqlBuilder::equals({u"Prac"_s}, {prac});
    condition = SqlBuilder::combine(condition, u"and"_s, SqlRangeCondition(u"MzOb"_s, from, to));
    // Rounding comes last, on the finished average, so the single wages enter it unrounded. For
    // wages of 20000 and 30000 the result is 25000.
    return RoundToWhole(SelectAvg(company, u"MMZDY.DB"_s, field, condition));
}

// The stored spelling of each name among the definition's fields; false
// when one is not a field of it.
bool DefinedFields(const db::TableDef& def, const QString& names, QStringList& spelled)
{
    spelled.clear();
    for (const QString& name : names.split(u';', Qt::SkipEmptyParts)) {
        const db::FieldDef* field = def.field(name.trimmed());
        if (!field)
            return false;
        spelled << field->name;
    }
    return !spelled.isEmpty();
}

}  // namespace

// --- readers ------------------------------------------------------------------------------------

bool ReadDovolenaRecord(db::Database& company, const QString& prac, int rok, TDovolenaRecord& out)
{
    return detail::ReadRecord<TDovolenaRecord>(company, u"MDOVOL.DB"_s, {u"Prac"_s, u"Rok"_s}, {prac, rok},
                                               kDovolenaColumns, out);
}

bool ReadPojistovnaRecord(db::Database& company, const QString& pojistovna, TPojistovnaRecord& out)
{
    return detail::ReadRecord<P>(company, u"MPOJIST.DB"_s, {u"Pojistovna"_s}, {pojistovna}, kPojistovnaColumns, out);
}

bool GetPojistovnaUdaje(db::Database& company, const QString& pojistovna, QString& nazev, QString& ulice, QString& psc,
                        QString& misto, QString& stat, QString& ico, QString& dic)
{
    // The outputs are copied whether or not the insurer is found, so values the caller had in them
    // never survive the call. Check the result before relying on them.
    TPojistovnaRecord r;
    const bool found = ReadPojistovnaRecord(company, pojistovna, r);
    nazev = r.Nazev;
    ulice = r.Ulice;
    psc = r.PSC;
    misto = r.Misto;
    stat = r.Stat;
    ico = r.ICO;
    dic = r.DIC;
    return found;
}

// --- what the ledger asks -------------------------------------------------------------------------

bool UctyPouzitiMzdy(db::Database& company, const QString& ucet, QStringList& where)
{
    where.clear();
    // An empty account is answered before any query; otherwise it would be compared with the
    // account columns and could match rows that hold an empty text.
    if (ucet.isEmpty())
        return false;
    static const std::pair<const char16_t*, const char16_t*> tables[] = {
        {u"MPARUCT.DB", u"Parametry zpracování mezd"},
        {u"MOPSR.DB", u"Opakované srážky"},
        {u"MSRAZKY.DB", u"Měsíční srážky"},
        {u"MOPSLOZ.DB", u"Opakované složky"},
        {u"MDAVKY.DB", u"Jiné dávky"},
        {u"MNEODPR.DB", u"Nepřítomnost"},
    };
    // The loop does not stop at the first hit: the user gets the label of every place that uses
    // the account, in the order of the table above.
    for (const auto& [table, label] : tables)
        if (AnyRowHas(company, QString::fromUtf16(table), {u"UcetMD"_s, u"UcetD"_s}, ucet))
            where << QString::fromUtf16(label);
    return !where.isEmpty();
}

bool DruhPouzitiMzdy(db::Database& company, const QString& druh, QStringList& where)
{
    where.clear();
    // Same rule as for accounts: an empty kind is never searched for.
    if (druh.isEmpty())
        return false;
    if (AnyRowHas(company, u"MPARUCT.DB"_s, {u"Druh"_s}, druh))
        where << u"Parametry zpracování mezd"_s;
    return !where.isEmpty();
}

// --- lookups of report templates ------------------------------------------------------------------

QVariant LookupRepValue(const QString& moduleName, const QString& tableName, const QString& keyFields,
                        const QVariant& keyValues, const QString& resultFields)
{
    for (data::TdmAbs* module : data::TdmAbs::Modules()) {
        // The module's name is its class name without the leading "T".
        if (module->ClassName().mid(1) != moduleName)
            continue;
        // Tables are matched by the component name, not by the stored table name. The stored name
        // is used only for the refusal check and the query.
        for (TFTable* table : module->Tables()) {
            if (table->Name() != tableName)
                continue;
            // The users, their rights, the sessions and the record locks
            // are never read for a report.
            const QString stored = table->TableName().section(u'.', 0, 0);
            // Both names are cut at the first dot and compared without case, so the extension and
            // the spelling make no difference. This check stands before the one for a closed
            // table, so a refused table gives a null value even when it is closed.
            for (const QString& refused : db::tablesReportsMayNotRead())
                if (stored.compare(refused.section(u'.', 0, 0), Qt::CaseInsensitive) == 0)
                    return {};
            if (!table->Active() || !table->Database())
                throw dataset::EDatabaseError(
                    u"Nelze provést hledání nad zavřenou tabulkou (%1)."_s.arg(table->TableName()));
            db::Database& database = *table->Database();
            const db::TableDef def = database.tableDef(table->TableName());
            QStringList keys, results;
            // The names come from a report template, so only fields of the table's definition go
            // on, in the definition's own spelling. LookupWithDefault would leave an unknown field
            // to the engine as an error; here it ends as a null value.
            if (!DefinedFields(def, keyFields, keys) || !DefinedFields(def, resultFields, results))
                return {};
            return LookupWithDefault(database, table->TableName(), keys.join(u';'), keyValues, results.join(u';'),
                                     QVariant());
        }
        return {};
    }
    return {};
}

// --- code texts -----------------------------------------------------------------------------------

QString NazevDaneText(const QString& typDane)
{
    static const TCodeText texts[] = {
        {u"S", u"Srážková daň"}, {u"Z", u"Záloha na daň"}, {u"N", u"Neodvádí tato mzda - souběh pracovních poměrů"}};
    // The whole code is compared, not its first letter: "S" gives a text, a longer code starting
    // with S gives none.
    return TextOfCode(texts, typDane);
}

QString PracPravVzText(const QString& pracPravVztah)
{
    static const TCodeText texts[] = {{u"P", u"Pracovní poměr"}, {u"M", u"Mimopracovní poměr"}};
    // Only the first letter decides, so anything stored after it is ignored.
    return TextOfCode(texts, FirstLetter(pracPravVztah));
}

QString DuchodDruhText(const QString& duchodDruh)
{
    static const TCodeText texts[] = {{u"0", u"Nepobírá"},
                                      {u"1", u"Starobní"},
                                      {u"2", u"Invalidní plný"},
                                      {u"A", u"Cizí charakteru starobního"},
                                      {u"B", u"Cizí charakteru invalidního plného"}};
    return TextOfCode(texts, FirstLetter(duchodDruh));
}

QString ZtpText(const QString& zps)
{
    // These codes share their first letters, so the full code must be compared; cutting it to one
    // letter would lose the difference between ZTP and ZTPP.
    static const TCodeText texts[] = {
        {u"N", u"Není"}, {u"ZTP", u"Zvlášť tělesně postižený"}, {u"ZTPP", u"Zvlášť tělesně postižený s průvodcem"}};
    return TextOfCode(texts, zps);
}

QString SkladbaDruhText(const QString& druhSkladby)
{
    static const TCodeText texts[] = {{u"P", u"Příplatky"},
                                      {u"N", u"Náhrady"},
                                      {u"S", u"Ostatní složky mzdy"},
                                      {u"D", u"Dávky"},
                                      {u"A", u"Nepřítomnost"}};
    return TextOfCode(texts, FirstLetter(druhSkladby));
}

QString SlevaKodText(const QString& typ)
{
    static const TCodeText texts[] = {{u"A", u"Dary (odpočet)"},
                                      {u"C", u"Částečná invalidita"},
                                      {u"D", u"Vyživované dítě"},
                                      {u"E", u"Příspěvky na penzijní připojištění (odpočet)"},
                                      {u"I", u"Pojistné na soukromé životní pojištění (odpočet)"},
                                      {u"L", u"Ostatní roční sleva"},
                                      {u"M", u"Ostatní měsíční odpočet"},
                                      {u"N", u"Odpočet na manželku/manžela"},
                                      {u"O", u"Členské příspěvky člena odborové organizace"},
                                      {u"P", u"Plná invalidita"},
                                      {u"R", u"Ostatní roční odpočet"},
                                      {u"S", u"Sleva na studenta"},
                                      {u"T", u"Držitel průkazu ZTP-P"},
                                      {u"U", u"Úroky z úvěru (odpočet)"},
                                      {u"V", u"Ostatní měsíční sleva"},
                                      {u"Z", u"Základní sleva na poplatníka"}};
    return TextOfCode(texts, FirstLetter(typ));
}

// The meaning of typ depends on druh: "P" is a percentage for a surcharge, paid-out leave for a
// compensation and a bonus for another wage component. An unknown druh leaves all three outputs
// empty. The outputs are cleared first, so they must not be the same strings as the inputs.
void SkladbaTypTexty(const QString& druh, const QString& typ, const QString& mena, QString& caption, QString& unit,
                     QString& typeText)
{
    caption.clear();
    unit.clear();
    typeText.clear();
    const QString percent = u"%"_s;
    if (druh == u"P") {
        caption = u"Příplatek"_s;
        if (typ == u"C") {
            typeText = u"Částkou (paušální)"_s;
            unit = mena;
        } else if (typ == u"P") {
            typeText = u"Procentuální"_s;
            unit = percent;
        }
    } else if (druh == u"N") {
        caption = u"Náhrada"_s;
        static const TCodeText types[] = {
            {u"D", u"Dovolená"}, {u"O", u"Ostatní"}, {u"P", u"Proplacená dovolená"}, {u"S", u"Svátek"}};
        typeText = TextOfCode(types, typ);
    } else if (druh == u"S") {
        caption = u"Mzdová složka"_s;
        static const TCodeText types[] = {{u"O", u"Odměny"}, {u"P", u"Prémie"}, {u"S", u"Sankce"}};
        typeText = TextOfCode(types, typ);
        // The unit is set only for a known type: "P" is in percent, "O" and "S" in the currency.
        // An unknown type leaves it empty, unlike absences, where the unit is percent whatever the
        // type.
        if (!typeText.isEmpty())
            unit = typ == u"P" ? percent : mena;
    } else if (druh == u"A") {
        caption = u"Nepřítomnost (absence)"_s;
        unit = percent;
        static const TCodeText types[] = {{u"C", u"Vojenské cvičení"},
                                          {u"D", u"Ostatní"},
                                          {u"E", u"Neplacené volno"},
                                          {u"M", u"Mateřská"},
                                          {u"N", u"Nemoc"},
                                          {u"O", u"OČR"},
                                          {u"P", u"Peněžitá pomoc v mateřství"},
                                          {u"R", u"Neomluvená nepřítomnost"},
                                          {u"U", u"Pracovní úraz"},
                                          {u"V", u"Vyrovnávací příspěvek v těh. a mat."}};
        typeText = TextOfCode(types, typ);
    } else if (druh == u"D") {
        caption = u"Dávka"_s;
        unit = mena;
    }
}

QString ChybnyDruhMzdyText(db::Database& company, const QString& skladba)
{
    const QString druh = GetSkladbaDruh(company, skladba);
    QString caption, unit, typeText;
    // Only the caption is used from this call, so the currency is passed empty and the unit and
    // type text are dropped.
    SkladbaTypTexty(druh, GetSkladbaTyp(company, skladba), {}, caption, unit, typeText);
    return u"Chybně vybraný druh mzdy. Vámi pořizovaný druh mzdy %1 zadáte na záložce %2."_s.arg(caption,
                                                                                                 SkladbaDruhText(druh));
}

// --- periods ----------------------------------------------------------------------------------------

QDate FirstDayOfMzdoveObdobi(int rok, int mesic)
{
    // A zero year or month stands for no period and gives a null date.
    if (rok == 0 || mesic == 0)
        return {};
    return QDate(rok, mesic, 1);
}

QString FormatMzdoveObdobi(int rok, int mesic) { return u"%1%2%3"_s.arg(mesic).arg(DateSeparator).arg(rok); }

// The month has no leading zero, the year is cut to two digits with one: March 2005 gives 3, the
// separator and 05.
QString FormatObdobiMRR(const QDate& date)
{
    return u"%1%2%3"_s.arg(date.month()).arg(DateSeparator).arg(date.year() % 100, 2, 10, QLatin1Char('0'));
}

// The month always takes at least two digits and the number follows without a separator: number 2
// and month 3 give "mo032", number 0 gives "mo03".
QString MoKodMesice(int number, int mesic)
{
    QString code = u"mo%1"_s.arg(mesic, 2, 10, QLatin1Char('0'));
    if (number > 0)
        code += QString::number(number);
    return code;
}

QString FormatPracovnikID(const QString& a, const QString& b, const QString& c)
{
    // Trimming after the join removes the blank left over when either part is empty. The third
    // part goes into brackets only when it holds more than blanks, so no empty pair appears.
    QString id = (a + u' ' + b).trimmed();
    if (!c.trimmed().isEmpty())
        id += u" ("_s + c.trimmed() + u')';
    return id;
}

// --- aggregates -----------------------------------------------------------------------------------

db::SqlBuilder SqlRangeCondition(const QString& field, const QDate& from, const QDate& to)
{
    SqlBuilder condition;
    reports::AddNumberRangeCondition(field, condition, from, to);
    return condition;
}

double SelectAvg(db::Database& company, const QString& table, const QString& field, const db::SqlBuilder& condition)
{
    SqlBuilder q;
    q.raw(u"select avg("_s).ident(field).raw(u") from "_s).ident(company.requireTable(table)).where(condition);
    // SQL's avg leaves out null values and gives null when nothing is left to average; the
    // conversion turns that null into 0. A result of 0 can therefore also mean that no row
    // matched.
    return company.scalar(q).toDouble();
}

double ComputeMzAVGHrubaMzda(db::Database& company, const QString& prac, const QDate& from, const QDate& to)
{
    return WageAverage(company, u"HrubaMzda"_s, prac, from, to);
}

double ComputeMzAVGCistaMzda(db::Database& company, const QString& prac, const QDate& from, const QDate& to)
{
    return WageAverage(company, u"CistaMzda"_s, prac, from, to);
}

int CountZPPracovnici(db::Database& company, const QString& pojistovna, int rok, int mesic)
{
    // The result adds two row counts: the month's wages with this insurer, and the employees of
    // this insurer with PrehlOSSZ set. The second count does not depend on the year or month.
    const auto wages = company.rowCount(
        u"MMZDY.DB"_s, SqlBuilder::equals({u"Rok"_s, u"Mesic"_s, u"Pojistovna"_s}, {rok, mesic, pojistovna}));
    const auto reported =
        company.rowCount(u"MZAMEST.DB"_s, SqlBuilder::equals({u"PrehlOSSZ"_s, u"Pojistovna"_s}, {true, pojistovna}));
    return int(wages + reported);
}

// --- document series ------------------------------------------------------------------------------

bool CheckDoklRada(db::Database& company, QStringList& list, const QString& rada, const QString& textNoSeries,
                   const QString& textMissing)
{
    // An empty series is reported without a query; otherwise LDOKLADY must hold at least one row
    // of it.
    if (rada.isEmpty())
        list << textNoSeries;
    else if (company.rowCount(u"LDOKLADY.DB"_s, SqlBuilder::equals({u"Rada"_s}, {rada})) == 0)
        list << textMissing;
    // The result covers the whole list, not just this check: messages the caller collected earlier
    // also make it false. Start with an empty list to learn about this series alone.
    return list.isEmpty();
}

bool CheckDoklRadaZobraz(db::Database& company, const QString& rada, const QString& textNoSeries,
                         const QString& textMissing)
{
    // A fresh list makes the result speak for this series only.
    QStringList list;
    const bool ok = CheckDoklRada(company, list, rada, textNoSeries, textMissing);
    MsgBoxErrorList(u"Chyby"_s, list);
    return ok;
}

}  // namespace pelorn::payroll
