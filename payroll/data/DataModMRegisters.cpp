// The payroll parameters, the fixed posting rows and the rules of the
// payroll registers.
#include "payroll/data/DataModM.h"

#include "data/DMasterTotals.h"
#include "data/DRules.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QAccessEntities.h"
#include "data/QBoFirma.h"
#include "data/QDataGlobals.h"
#include "data/QGRegisters.h"
#include "data/QboAccessRights.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/QLStartingData.h"
#include "payroll/data/QMDefaults.h"
#include "payroll/data/QMReaders.h"
#include "platform/dataset/SaveUnit.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <iterator>

namespace pelorn::payroll {

using dataset::TDataSet;
using dataset::TField;
using dataset::TFieldType;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// Supplies the starting contents of the payroll parameter, posting and calendar tables and
// installs the rules their datasets follow. Seeding goes straight to the database with inserts
// that skip rows already present, then refreshes the matching dataset if it is open. The rules run
// as dataset events: they fill new records, compute display fields and stop unwanted inserts.
// Record checks, field checks and captions sit in maps keyed by the table's address, so a
// registered table must stay in place while its entry is used. A reported discrepancy ends in
// dataset::Abort.
struct TPostingRow {
    int id;
    const char* caption;
};

// Rows of posting type 1. The id is what PostingRowCaption searches for and
// IsPostingFieldNotApplicable lists, so a changed id has to change there and in the stored rows
// too.
const TPostingRow kEmployeeRows[] = {{1000, "Hrubá mzda (z)"},      {1005, "Úkolová mzda (s)"},
                                     {1010, "Zdr.poj.zaměstnance"}, {1020, "Zdr.poj.zaměstnavatel (z)"},
                                     {1030, "Soc.poj.zaměstnance"}, {1040, "Soc.poj.zaměstnavatel (z)"},
                                     {1050, "Záloha na daň (z)"},   {1060, "Srážková daň (z)"},
                                     {1070, "Dávky (z)"},           {1080, "Neodpr. (z)"},
                                     {1090, "Pohledávky (z)"},      {1095, "Záloha na mzdu (z)"},
                                     {1100, "Srážky (z)"}};
// Rows of posting type 2, numbered exactly 1000 above their counterparts of type 1: 1050 and 2050
// are both the tax advance.
const TPostingRow kPartnerRows[] = {{2000, "Hrubá mzda (s)"},     {2005, "Úkolová mzda (s)"},
                                    {2010, "Zdr.poj.společníka"}, {2020, "Zdr.poj.zaměstnavatel (s)"},
                                    {2030, "Soc.poj.společníka"}, {2040, "Soc.poj.zaměstnavatel (s)"},
                                    {2050, "Záloha na daň (s)"},  {2060, "Srážková daň (s)"},
                                    {2070, "Dávky (s)"},          {2080, "Neodpr. (s)"},
                                    {2090, "Pohledávky (s)"},     {2095, "Záloha na mzdu (s)"},
                                    {2100, "Srážky (s)"}};
// Rows of posting type 3, with ids from 3000 that overlap neither of the other two ranges.
const TPostingRow kPayableRows[] = {
    {3000, "Zdr.poj."},         {3010, "Soc.poj."},         {3020, "Záloha na daň"},
    {3030, "Srážka daně"},      {3040, "Záloha na mzdu"},   {3050, "Srážky"},
    {3060, "Mzda na účet"},     {3070, "Mzda v hotovosti"}, {3080, "Pohledávky za prac."},
    {3090, "Zákonné pojištění"}};

// The 2008 planning calendar: calendar days, working days, holidays.
struct TPlanMonth {
    int kalDny, pracDny, svatek;
};
// Indexed by month minus one. Holidays are already taken out of the working days: January 2008 has
// 23 weekdays, entered as 22 working days and 1 holiday.
const TPlanMonth kPlan2008[12] = {{31, 22, 1}, {29, 21, 0}, {31, 20, 1}, {30, 22, 0}, {31, 20, 2}, {30, 21, 0},
                                  {31, 23, 0}, {31, 21, 0}, {30, 22, 0}, {31, 22, 1}, {30, 19, 1}, {31, 20, 3}};

}  // namespace

// --- parameters ---------------------------------------------------------------------------------

std::vector<std::pair<QString, QVariant>> TdmM::ParZprDefaults(const QDate& today)
{
    // The default period is the month before today, and the year follows it: 15 January 2024 gives
    // Rok 2023 and Mesic 12. Only year and month are used, so a day shortened by addMonths does
    // not matter.
    const QDate before = today.addMonths(-1);
    return {{u"Rok"_s, before.year()},   {u"Mesic"_s, before.month()}, {u"MalaOrg"_s, false},
            {u"RocZucMinCast"_s, 50.0},  {u"ZaklPremHodM"_s, false},   {u"ZaklPremMesM"_s, false},
            {u"ZaklPremUkolM"_s, false}, {u"ZaklPremPripl"_s, false},  {u"NVOdvZa"_s, true},
            {u"DenVyplaty"_s, 8},        {u"ZaokrPrumNahr"_s, -2},     {u"UctovatZaPrac"_s, false},
            {u"Saldo331"_s, true},       {u"Saldo366"_s, true},        {u"DoklRadaU"_s, u"um"_s},
            {u"DoklRadaP"_s, u"pm"_s},   {u"DoklRadaZ"_s, u"zm"_s},    {u"TydUvazDnu"_s, 5.0},
            {u"TydUvazHod"_s, 40.0},     {u"ZaklDovol"_s, 20.0},       {u"Prescas"_s, 25.0},
            {u"Svatek"_s, 100.0},        {u"Prostredi"_s, 4.81},       {u"Noc"_s, 10.0},
            {u"ZakPojZaok"_s, 0},        {u"ZakPojZpZaok"_s, 0},       {u"ZakPojSazba"_s, 5.6}};
}

// Leaves the parameter table with the row of one period: an empty table gets the defaults, and
// rows of other periods are deleted. The insert, the choice of the row and the delete share one
// transaction, so others do not see a half-finished state once it commits.
void TdmM::KeepSingleParZprRow()
{
    db::Database& database = SharedDb();
    const QString table = database.requireTable(taMParZpr.TableName());
    QStringList fields;
    QVariantList values;
    for (const auto& [name, value] : ParZprDefaults(QDate::currentDate())) {
        fields << name;
        values << value;
    }
    // The stamp of time and user is added here because ParZprDefaults also serves the new-record
    // rule, which sets only the parameters themselves.
    fields << u"Zmeneno"_s << u"UID"_s;
    values << QDateTime::currentDateTime() << data::CurrentUserId();
    auto tx = database.begin();
    // One statement decides and appends, so two stations opening an empty
    // table at once do not both append a row.
    SqlBuilder insert;
    insert.raw(u"insert into "_s).ident(table).raw(u" ("_s).identList(fields).raw(u") select "_s).valueList(values);
    insert.raw(u" where not exists (select 1 from "_s).ident(table).raw(u")"_s);
    // Counts 1 when the default row was appended and 0 when the table already had a row; the
    // delete below adds to it, so any change leads to the refresh.
    std::int64_t changed = database.exec(insert);
    // Of several rows the first by period stays.
    SqlBuilder first;
    first.raw(u"select "_s).identList({u"Rok"_s, u"Mesic"_s}).raw(u" from "_s).ident(table);
    first.raw(u" order by "_s).ident(u"Rok"_s).raw(u", "_s).ident(u"Mesic"_s);
    int rok = 0;
    int mesic = 0;
    {
        // The block ends the reading statement before the delete runs on the same table.
        db::Statement st = database.prepare(first);
        if (st.next()) {
            rok = st.integer(0);
            mesic = st.integer(1);
        }
    }
    SqlBuilder others;
    // The two conditions are joined by "or" because a row must match in both year and month to
    // stay. With 2023/12 kept, 2024/12 goes by its year and 2023/11 by its month.
    others.raw(u"delete from "_s).ident(table).raw(u" where "_s).ident(u"Rok"_s).raw(u" <> "_s).value(rok);
    others.raw(u" or "_s).ident(u"Mesic"_s).raw(u" <> "_s).value(mesic);
    changed += database.exec(others);
    tx.commit();
    if (changed > 0 && taMParZpr.Active())
        taMParZpr.Refresh();
    // The cursor is put on the remaining row even when nothing changed, as it may have stood
    // elsewhere.
    if (taMParZpr.Active())
        taMParZpr.First();
}

// Adds the posting rows of the starting data whose ID the table lacks and returns how many were
// added. Rows already there are not touched, so accounts the user has set survive, and a second
// run returns 0.
int TdmM::MergeMissingPostingRows()
{
    db::Database& database = SharedDb();
    const QString table = database.requireTable(taMParUct.TableName());
    std::vector<ledger::TStartingRow> rows;
    // The starting data covers several tables and depends on the kind of company; only the rows
    // meant for taMParUct are taken out. When no table name matches, rows stays empty and nothing
    // is inserted.
    for (ledger::TStartingTable& t : ledger::StartingData(m_ledger.FirmaKind(), 0))
        if (t.tableName.compare(taMParUct.TableName(), Qt::CaseInsensitive) == 0)
            rows = std::move(t.rows);
    const QDateTime now = QDateTime::currentDateTime();
    const int uid = data::CurrentUserId();
    int added = 0;
    auto tx = database.begin();
    for (const ledger::TStartingRow& row : rows) {
        // The ID is found by its field name, since the position of the column is set by the
        // starting data and not here.
        const QVariant id = row.values.value(row.fields.indexOf(u"ID"_s));
        SqlBuilder q;
        q.raw(u"insert into "_s)
            .ident(table)
            .raw(u" ("_s)
            .identList(QStringList(row.fields) << u"Zmeneno"_s << u"UID"_s);
        q.raw(u") select "_s).valueList(QVariantList(row.values) << now << uid);
        q.raw(u" where not exists (select 1 from "_s).ident(table).raw(u" where "_s).ident(u"ID"_s).raw(u" = "_s);
        q.value(id).raw(u")"_s);
        // Each statement inserts one row or none, so the sum is the number of rows that were
        // missing.
        added += int(database.exec(q));
    }
    tx.commit();
    if (added > 0 && taMParUct.Active())
        taMParUct.Refresh();
    return added;
}

// Narrows the posting table to one type, for example "TypPar=2". While a record is being edited or
// inserted it returns false and leaves the former filter in place, so the caller must finish the
// edit first.
bool TdmM::FilterPostingParams(int typPar)
{
    if (dataset::IsEditOrInsert(taMParUct.State()))
        return false;
    taMParUct.SetFilter(u"TypPar="_s + QString::number(typPar));
    taMParUct.SetFiltered(true);
    return true;
}

// Finds the caption by type and id together: type 2 with id 2010 gives a caption, type 2 with id
// 1010 gives an empty string. The CaPopis rule calls this for its record, so an unknown pair shows
// as blank instead of failing.
QString TdmM::PostingRowCaption(int typPar, int id)
{
    const auto find = [id](const TPostingRow* rows, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            if (rows[i].id == id)
                return QString::fromUtf8(rows[i].caption);
        return QString();
    };
    switch (typPar) {
        case 1:
            return find(kEmployeeRows, std::size(kEmployeeRows));
        case 2:
            return find(kPartnerRows, std::size(kPartnerRows));
        case 3:
            return find(kPayableRows, std::size(kPayableRows));
        default:
            return {};
    }
}

// Returns true when the field has no meaning for the posting row. For id 3000 the bank account and
// the symbols do not apply; for id 3040 the account does not apply but the symbols do. Fields
// other than those named here always give false, meaning applicable.
bool TdmM::IsPostingFieldNotApplicable(int id, const QString& fieldName)
{
    static const QList<int> noFirma{1000, 1010, 1020, 1070, 1080, 1090, 1095, 1100, 2000, 2010, 2020,
                                    2070, 2080, 2090, 2095, 2100, 3000, 3040, 3050, 3060, 3070, 3080};
    static const QList<int> noBank{3000, 3040, 3050, 3060, 3070, 3080};
    static const QList<int> noSymbols{3000, 3050};
    if (fieldName == u"Firma"_s)
        return noFirma.contains(id);
    if (fieldName == u"BaUcet"_s || fieldName == u"KodBanky"_s)
        return noBank.contains(id);
    if (fieldName == u"VarSym"_s || fieldName == u"KonSym"_s || fieldName == u"SpecSym"_s)
        return noSymbols.contains(id);
    return false;
}

void TdmM::InstallParameterRules()
{
    // The text is built when the refusal is shown, not when the rule is installed, because it is
    // passed on as a function.
    const auto refusalText = [] {
        return u"Nemáte přístupové oprávnění pro změnu nastavení %1."_s.arg(data::SubjectNounByCase(2));
    };
    SetAccessRight(taMParZpr, data::EntityNastaveniFirmy, data::RightZmenit, refusalText);
    SetAccessRight(taMParUct, data::EntityNastaveniFirmy, data::RightZmenit, refusalText);
    // The parameter row is never deleted; a second one is never begun.
    taMParZpr.SetExMode(pelorn::emNoDelete);
    // The posting rows are a fixed set: users may edit them but neither add nor delete. New ones
    // arrive through MergeMissingPostingRows, which writes by SQL and so does not pass through
    // this mode.
    taMParUct.SetExMode(pelorn::emNoInsert | pelorn::emNoDelete);
    taMParUct.SetConfirmUsrDelete(false);
    data::Rules(taMParZpr)
        .On(data::TRecordEvent::BeforeInsert,
            [this](TDataSet&) {
                db::Database& database = SharedDb();
                SqlBuilder q;
                q.raw(u"select count(*) from "_s).ident(database.requireTable(taMParZpr.TableName()));
                // The count is taken from the database, not from the open dataset, so a row
                // appended by another station also stops the insert.
                if (database.scalar(q).toLongLong() > 0)
                    dataset::Abort();
            })
        .On(data::TRecordEvent::NewRecord, [](TDataSet& ds) {
            // Fills a new row from the same list KeepSingleParZprRow uses. Each name must be a
            // field of taMParZpr, or the lookup has nothing to set.
            for (const auto& [name, value] : ParZprDefaults(QDate::currentDate()))
                ds.FieldByName(name)->SetValue(value);
        });
    data::Rules(taMParUct).On(data::TRecordEvent::CalcFields, [](TDataSet& ds) {
        // CaPopis is computed and not stored; it depends on TypPar and ID alone.
        ds.FieldByName(u"CaPopis"_s)
            ->SetValue(
                PostingRowCaption(ds.FieldByName(u"TypPar"_s)->AsInteger(), ds.FieldByName(u"ID"_s)->AsInteger()));
    });
    taMParUct.AddCalcField(u"CaPopis"_s, TFieldType::ftString, 40);
    m_checkCaptions[&taMParZpr] = u"Parametry zpracování mezd"_s;
    m_checkCaptions[&taMParUct] = u"Parametry účtování mezd"_s;
}

// --- record checks ------------------------------------------------------------------------------

void TdmM::SetRecordCheck(TFTable& table, TRecordCheck check)
{
    if (check)
        m_checks[&table] = std::move(check);
    else
        m_checks.erase(&table);
}

void TdmM::SetRecordCheck(TFTable& table, const QString& caption, TRecordCheck check)
{
    m_checkCaptions[&table] = caption;
    SetRecordCheck(table, std::move(check));
}

void TdmM::SetFieldCheck(TFTable& table, TFieldCheck check)
{
    if (check)
        m_fieldChecks[&table] = std::move(check);
    else
        m_fieldChecks.erase(&table);
}

// Runs the field's check, if the table has one, and stops the change when the error list is not
// empty. The check itself returns the caption of the message; a caption without errors shows
// nothing.
void TdmM::RunFieldCheck(const TFTable& table, TField& field)
{
    const auto it = m_fieldChecks.find(&table);
    if (it == m_fieldChecks.end())
        return;
    data::TCheckList errors;
    const QString caption = it->second(field, errors);
    if (errors.IsEmpty())
        return;
    data::ShowDiscrepancyList(caption, errors.Lines);
    dataset::Abort();
}

QString TdmM::RecordCheckCaptionOf(const TFTable& table) const
{
    const auto it = m_checkCaptions.find(&table);
    // A table without a caption gives an empty string, and the lookup adds no entry to the map.
    return it == m_checkCaptions.end() ? QString() : it->second;
}

namespace {
TdmM::TDiscrepancyView& DiscrepancyView()
{
    // One view shared by the whole program, not one per module. As a local static it exists from
    // its first use, so it can be set at any time before a check runs.
    static TdmM::TDiscrepancyView view;
    return view;
}
}  // namespace

// Replaces the way discrepancies are shown; an empty view brings back data::ShowDiscrepancies.
void TdmM::SetDiscrepancyView(TDiscrepancyView view) { DiscrepancyView() = std::move(view); }

void TdmM::RunRecordCheck(TFTable& table)
{
    const auto it = m_checks.find(&table);
    if (it == m_checks.end())
        return;
    data::TCheckList errors;
    data::TCheckList warnings;
    // The check runs before the test of MasterSumUpdateIdle, so anything it does to the record
    // happens in both cases. While a sum update is under way its findings are neither shown nor
    // allowed to stop the save.
    it->second(table, errors, warnings);
    if (!data::MasterSumUpdateIdle())
        return;
    const QString caption = RecordCheckCaptionOf(table);
    const TDiscrepancyView& view = DiscrepancyView();
    // A true result, from the installed view or from the standard message, means the save must
    // stop; otherwise it goes on, warnings or not.
    if (view ? view(table, caption, errors, warnings) : data::ShowDiscrepancies(caption, errors, warnings))
        dataset::Abort();
}

// --- registers ----------------------------------------------------------------------------------

void TdmM::InstallRegisterRules()
{
    // The registers whose post shows their record check.
    const std::pair<TFTable*, const char*> checked[] = {
        {&taOdvody, "Kategorie pracovníků"}, {&taPlankal, "Plánovací kalendář"}, {&taPojist, "Zdravotní pojišťovny"},
        {&taPracov, "Pracoviště"},           {&taStav, "Rodinné stavy"},         {&taSkladby, "Číselník skladeb"}};
    // Only the captions are stored here. The checks themselves come through SetRecordCheck, and a
    // table without one is saved unchecked whatever its caption.
    for (const auto& [table, caption] : checked)
        m_checkCaptions[table] = QString::fromUtf8(caption);
    taPracov.AddCalcField(u"CaNazevStrediska"_s, TFieldType::ftString, 30);
    data::Rules(taPracov).On(data::TRecordEvent::CalcFields, [this](TDataSet& ds) {
        const QString stredisko = ds.FieldByName(u"Stredisko"_s)->AsString();
        // The ledger is asked for the name only when a code is filled in and a company is open;
        // otherwise the field is blank.
        ds.FieldByName(u"CaNazevStrediska"_s)
            ->SetValue(stredisko.isEmpty() || !m_ledger.IsFirmaOpen() ? QString()
                                                                      : m_ledger.LookupStrediskoNazev(stredisko));
    });
    data::Rules(taSkladby).On(data::TRecordEvent::NewRecord, [](TDataSet& ds) {
        // The three flags start as false, so a new component does not carry nulls in them.
        for (const QString& name : {u"OmluvAbs"_s, u"VyloucDoby"_s, u"ZapList"_s})
            ds.FieldByName(name)->SetValue(false);
    });
    // The names of the component's kind and type and the unit of its rate
    // (a percentage, or the company's currency).
    taSkladby.AddCalcField(u"CaNazevDruhu"_s, TFieldType::ftString, 30);
    taSkladby.AddCalcField(u"CaNazevTypu"_s, TFieldType::ftString, 30);
    taSkladby.AddCalcField(u"CaTypSazby"_s, TFieldType::ftString, 5);
    data::Rules(taSkladby).On(data::TRecordEvent::CalcFields, [this](TDataSet& ds) {
        QString caption, unit, typeText;
        // The last three arguments are filled by the call, with the unit before the type text. The
        // currency is passed empty when no company is open.
        SkladbaTypTexty(ds.FieldByName(u"DruhSkladby"_s)->AsString(), ds.FieldByName(u"TypSkladby"_s)->AsString(),
                        m_ledger.IsFirmaOpen() ? m_ledger.FirmaString(u"Mena"_s) : QString(), caption, unit, typeText);
        ds.FieldByName(u"CaNazevDruhu"_s)->SetValue(caption);
        ds.FieldByName(u"CaNazevTypu"_s)->SetValue(typeText);
        ds.FieldByName(u"CaTypSazby"_s)->SetValue(unit);
    });
    // An attendance row takes its key in the unit of its save; a refused
    // save gives it back.
    data::Rules(taDoch).InUnit(data::TUnitStep::BeforePost, [](TDataSet& ds) {
        TField* klic = ds.FieldByName(u"Klic"_s);
        // A key already assigned is kept, so saving an existing row again takes no new number.
        // Both null and 0 count as not assigned.
        if (!klic->IsNull() && klic->AsInteger() != 0)
            return;
        const QVariant before = klic->Value();
        klic->SetValue(data::dmLsys->KeyGenNext(u"MDOCH.DB"_s));
        // Puts back the null or 0 found before, so the next attempt passes the test above and
        // draws a fresh key.
        ds.SaveUnit()->OnRollback([klic, before] { klic->SetValue(before); });
    });
}

// Reads the partner's address, identification, bank and contact data for the insurer form, as
// pairs of field name and value. An unknown partner gives an empty list, so PojistovnaChange then
// leaves the record as it was.
std::vector<std::pair<QString, QVariant>> TdmM::InsurerValuesOfPartner(const QString& pojistovna)
{
    db::Database& database = SharedDb();
    // One list names both the columns read from LADRESY.DB and the fields filled in taPojist, so a
    // name added here must exist in both.
    static const QStringList taken{u"Nazev"_s,   u"Ulice"_s, u"PSC"_s,    u"Misto"_s,    u"Stat"_s,
                                   u"ICO"_s,     u"DIC"_s,   u"BaUcet"_s, u"KodBanky"_s, u"SpecSym"_s,
                                   u"Telefon"_s, u"Mobil"_s, u"Fax"_s,    u"Email"_s,    u"WWW"_s};
    SqlBuilder q;
    q.raw(u"select "_s).identList(taken).raw(u" from "_s).ident(database.requireTable(u"LADRESY.DB"_s));
    q.where(SqlBuilder::equals({u"Firma"_s}, {pojistovna}));
    db::Statement st = database.prepare(q);
    std::vector<std::pair<QString, QVariant>> values;
    if (!st.next())
        return values;
    for (int i = 0; i < taken.size(); ++i) {
        const TField* target = taPojist.FieldByName(taken.at(i));
        const QString value = st.text(i);
        // Text longer than the insurer's field is cut to fit: 50 characters for a field of size 40
        // become the first 40. A null stays null and does not turn into empty text.
        values.emplace_back(taken.at(i), value.isNull()
                                             ? QVariant()
                                             : QVariant(target->Size() > 0 ? value.left(target->Size()) : value));
    }
    return values;
}

void TdmM::PojistovnaChange(TField& field)
{
    if (field.IsNull() || !m_ledger.IsFirmaOpen())
        return;
    TDataSet& ds = *field.DataSet();
    // Values copied from the partner, not typed: the field checks do not run
    // for them (the record's save checks them all).
    for (const auto& [name, value] : InsurerValuesOfPartner(field.AsString()))
        ds.FieldByName(name)->SetValueQuietly(value);
}

// Fills the town from the postal code. A blank code leaves the town alone, while a code for which
// no default is found clears it, so the old town does not stay beside a new code.
void TdmM::PojistPscChange(TField& field)
{
    if (field.AsString().trimmed().isEmpty())
        return;
    TField* misto = field.DataSet()->FieldByName(u"Misto"_s);
    const QVariant obec = PojistDefaultValue(*this, misto);
    misto->SetValue(obec.isNull() ? QVariant() : QVariant(obec.toString().left(misto->Size())));
}

// --- the 2008 planning calendar -----------------------------------------------------------------

int TdmM::SeedPlanKal2008()
{
    db::Database& database = SharedDb();
    const QString table = database.requireTable(taPlankal.TableName());
    // The locale is fixed so that month names are stored in Czech whatever the station's settings.
    // The standalone form gives the name as used alone, "leden" and not "ledna".
    const QLocale czech(QLocale::Czech, QLocale::CzechRepublic);
    const QDateTime now = QDateTime::currentDateTime();
    auto tx = database.begin();
    int added = 0;
    for (int mesic = 1; mesic <= 12; ++mesic) {
        const TPlanMonth& m = kPlan2008[mesic - 1];
        SqlBuilder q;
        q.raw(u"insert into "_s).ident(table).raw(u" ("_s);
        q.identList({u"Mesic"_s, u"Rok"_s, u"Nazev"_s, u"KalDny"_s, u"PracDny"_s, u"Svatek"_s, u"Poznamka"_s,
                     u"Zmeneno"_s, u"UID"_s});
        q.raw(u") select "_s)
            .valueList({mesic, 2008, czech.standaloneMonthName(mesic, QLocale::LongFormat), double(m.kalDny),
                        double(m.pracDny), double(m.svatek), QString(), now, data::CurrentUserId()});
        q.raw(u" where not exists (select 1 from "_s).ident(table).raw(u" where "_s);
        // The guard compares year and month together, so a row for January of another year does
        // not block January 2008.
        q.append(SqlBuilder::equals({u"Rok"_s, u"Mesic"_s}, {2008, mesic})).raw(u")"_s);
        added += int(database.exec(q));
    }
    tx.commit();
    if (added > 0 && taPlankal.Active())
        taPlankal.Refresh();
    return added;
}

}  // namespace pelorn::payroll
