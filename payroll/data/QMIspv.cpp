// The earnings survey: the period, the employee and employer records, the
// code lists, the kept codes and the survey's XML file.
#include "payroll/data/QMIspv.h"

#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QGUpdateTables.h"
#include "data/QboAccessRights.h"
#include "payroll/data/QMEldp.h"
#include "payroll/data/QMLookups.h"
#include "payroll/data/QMShared.h"
#include "payroll/data/QMWageDays.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TMemTable.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cmath>
#include <iterator>
#include <vector>

namespace pelorn::payroll {

using dataset::TFieldType;
using dataset::TMemTable;
using dataset::TRefusal;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

const QString kRefusalIspvPostalCode = u"IspvPostalCode"_s;
const QString kRefusalIspvFile = u"IspvFile"_s;

namespace {

// A column of a survey table. Size is the width of a text column and 0 for numbers.
struct TColumn {
    const char16_t* Name;
    TFieldType Type;
    int Size;
};

constexpr TFieldType S = TFieldType::ftString;
constexpr TFieldType I = TFieldType::ftLargeint;
constexpr TFieldType F = TFieldType::ftFloat;

// The order is part of the output: BuildIspvXml writes the columns from the third on as elements
// in this order, named by the lower-case column name. ICO and KODLJ must therefore stay first, and
// a renamed column renames its element.
const TColumn kPracColumns[] = {
    {u"ICO", S, 8},      {u"KODLJ", S, 10},    {u"IDZAM", S, 10},   {u"ROKNAR", I, 0},  {u"POHLAVI", S, 1},
    {u"STOBC", S, 2},    {u"VZDELANI", S, 1},  {u"CZICSE", S, 4},   {u"MISTOVP", S, 6}, {u"ZAMEST", S, 5},
    {u"VEDOUCI", S, 1},  {u"POVOLANI", S, 10}, {u"EVIDDNY", I, 0},  {u"KONECEP", I, 0}, {u"FONDSTA", F, 0},
    {u"FONDSJE", F, 0},  {u"DOBAZAM", F, 0},   {u"ODPRACD", F, 0},  {u"PRESCAS", F, 0}, {u"ABSCELK", F, 0},
    {u"ABSNEMOC", F, 0}, {u"ABSPLAC", F, 0},   {u"ABSDOVOL", F, 0}, {u"MZDA", I, 0},    {u"POPRAV", I, 0},
    {u"PONEPRAV", I, 0}, {u"PRIPPCAS", I, 0},  {u"PRIPLAT", I, 0},  {u"NAHRADY", I, 0}, {u"POHOTOV", I, 0},
    {u"CISTMZDA", I, 0}, {u"PRUMVYD", F, 0},
};

// Follows the same rule as kPracColumns: ICO and KODLJ lead, and the order of the rest is the
// order of the elements in the file.
const TColumn kFirmaColumns[] = {
    {u"ICO", S, 8},   {u"KODLJ", S, 10}, {u"NAZEV", S, 45},  {u"ULICECP", S, 37}, {u"MISTO", S, 30}, {u"PSC", I, 0},
    {u"NUTS4", S, 6}, {u"OKEC", S, 5},   {u"FINKONT", S, 1}, {u"KSMLOUVA", S, 1}, {u"POCFYZ", I, 0}, {u"POCFYZP", I, 0},
};

// The codes kept per employee, the first three identifying the row.
const QStringList kExtColumns{u"ICO"_s,    u"KODLJ"_s,   u"IDZAM"_s,  u"STOBC"_s,   u"VZDELANI"_s,
                              u"CZICSE"_s, u"MISTOVP"_s, u"ZAMEST"_s, u"VEDOUCI"_s, u"POVOLANI"_s};

// Adds the fields and opens the table. With a list in "only", just those columns are taken, still
// in the order of the column table; an empty list takes them all.
template <std::size_t N>
void Define(TMemTable& table, const TColumn (&columns)[N], const QStringList& only = {})
{
    for (const TColumn& c : columns) {
        const QString name = QString::fromUtf16(c.Name);
        if (only.isEmpty() || only.contains(name))
            table.AddFieldDef(name, c.Type, c.Size);
    }
    table.Open();
}

// An empty refusal means the run may go on. With no user signed in, the right counts as missing.
TRefusal RunRightMissing()
{
    if (data::CurrentUser && data::CurrentUser->HasRight(data::EntityZakonnePojisteni, data::RightPouzit))
        return {};
    return data::TBoUser::RightRefusal(data::RightPouzit, data::EntityZakonnePojisteni);
}

// The period condition of the wages, on the columns of table alias W.
SqlBuilder WagesInPeriod(const TIspvPeriod& period)
{
    // Both ends are included. The query that takes this condition has to name the wages table "w".
    SqlBuilder q;
    q.raw(u"w."_s).ident(u"MzOb"_s).raw(u" >= "_s).value(period.From);
    q.raw(u" and w."_s).ident(u"MzOb"_s).raw(u" <= "_s).value(period.To);
    return q;
}

// The selected detail columns of the wages' rows of a detail table in the
// period, with the wage's personal number first, ordered by the wage.
db::Statement DetailRows(db::Database& company, const QString& table, const QStringList& fields,
                         const TIspvPeriod& period)
{
    SqlBuilder q;
    // The personal number is column 0, so the first of the requested fields is read as column 1,
    // the second as column 2, and so on.
    q.raw(u"select w."_s).ident(u"Prac"_s);
    for (const QString& f : fields)
        q.raw(u", d."_s).ident(f);
    q.raw(u" from "_s).ident(company.requireTable(table)).raw(u" d join "_s);
    // One join serves all wages of the period. A wage without rows in the detail table yields
    // nothing here.
    q.ident(company.requireTable(u"MMzdy.DB"_s)).raw(u" w on w."_s).ident(u"Klic"_s).raw(u" = d."_s);
    q.ident(u"KlicMzdy"_s).raw(u" where "_s).append(WagesInPeriod(period));
    // Keeps the rows of one wage together; the reader in GatherIspvData relies on this to look an
    // employee up once per run of rows.
    q.raw(u" order by d."_s).ident(u"KlicMzdy"_s).raw(u", d."_s).ident(u"Klic"_s);
    return company.prepare(q);
}

QString Escape(const QString& text)
{
    // The ampersand has to be replaced first: done second, it would escape again the ampersand
    // that the other replacement inserts.
    QString out = text;
    return out.replace(u'&', u"&amp;"_s).replace(u'<', u"&lt;"_s);
}

QString ValueText(const dataset::TField* f)
{
    // A null gives an empty element, which keeps it apart from a stored 0.
    if (f->IsNull())
        return {};
    switch (f->DataType()) {
        case TFieldType::ftLargeint:
        case TFieldType::ftInteger:
        case TFieldType::ftSmallint:
            return QString::number(f->AsLargeInt());
        case TFieldType::ftFloat:
            // Fifteen significant digits hide binary rounding, so 0.1 + 0.2 is written as 0.3. The
            // decimal sign is a point in any locale, as the file's header declares.
            return QString::number(f->AsFloat(), 'g', 15);
        default:
            return Escape(f->AsString());
    }
}

}  // namespace

// The period starts on 1 January whatever the quarter, so the figures are cumulative. Quarter 2 of
// 2024 takes 1 June, adds 30 - 1 days and ends on 30 June. A quarter outside 1 to 4 gives a
// default period.
TIspvPeriod IspvPeriod(int rok, int ctvrtleti)
{
    if (ctvrtleti < 1 || ctvrtleti > 4)
        return {};
    const QDate lastMonth(rok, ctvrtleti * 3, 1);
    return {QDate(rok, 1, 1), lastMonth.addDays(lastMonth.daysInMonth() - 1)};
}

void DefineIspvPracTable(TMemTable& table) { Define(table, kPracColumns); }
void DefineIspvFirmaTable(TMemTable& table) { Define(table, kFirmaColumns); }
// Takes its fields from the employee columns, so the kept codes have the same types and widths as
// the columns they are copied to and from.
void DefineIspvPracExtTable(TMemTable& table) { Define(table, kPracColumns, kExtColumns); }

const std::vector<TIspvCodeList>& IspvCodeLists()
{
    // Built at the first call and kept, so the returned reference stays valid. Each entry pairs a
    // file name with a column name, and the two may differ, as POSTAVENI.txt and CZICSE do.
    static const std::vector<TIspvCodeList> lists{
        {u"nuts.txt"_s, u"NUTS4"_s},       {u"OKEC.txt"_s, u"OKEC"_s},         {u"KSMLOUVA.txt"_s, u"KSmlouva"_s},
        {u"FINKONT.txt"_s, u"FINKONT"_s},  {u"VZDELANI.txt"_s, u"VZDELANI"_s}, {u"STOBC.txt"_s, u"STOBC"_s},
        {u"POSTAVENI.txt"_s, u"CZICSE"_s}, {u"ZAMEST.txt"_s, u"ZAMEST"_s},
    };
    return lists;
}

QString IspvCodeListDir() { return QDir(data::ResourceDir()).filePath(u"stats"_s); }

bool LoadIspvCodeList(TMemTable& table, const QString& fileName)
{
    // Emptied before the file is looked for, so a missing file leaves an empty list and not the
    // entries loaded before.
    if (table.Active())
        table.EmptyTable();
    if (!QFileInfo(fileName).isFile())
        return false;
    data::TMemTableCSVFormat(true, false).LoadFromFile(table, fileName);
    return true;
}

QString IspvPracExtFile()
{
    const QString dir = PayrollOtherDir();
    // Without a payroll folder the name is empty; LoadIspvPracExt then loads nothing and
    // SaveIspvPracExt answers false.
    return dir.isEmpty() ? QString() : QDir(dir).filePath(u"mtPracExt.csv"_s);
}

void LoadIspvPracExt(TMemTable& ext, const QString& fileName)
{
    ext.EmptyTable();
    // A missing file is no error: the table just stays empty and no codes are carried over.
    if (!fileName.isEmpty() && QFileInfo(fileName).isFile())
        data::TMemTableCSVFormat(false, false).LoadFromFile(ext, fileName);
}

bool SaveIspvPracExt(TMemTable& prac, TMemTable& ext, const QString& fileName)
{
    // With no employees the file is left untouched, so an empty run does not wipe the codes kept
    // earlier.
    if (prac.RecordCount() == 0)
        return true;
    // Creates the folder if needed. A false answer at this point leaves the ext table unchanged.
    if (fileName.isEmpty() || !QDir().mkpath(QFileInfo(fileName).absolutePath()))
        return false;
    // The table is rebuilt from the employee rows, not merged with its earlier content.
    ext.EmptyTable();
    prac.First();
    while (!prac.Eof()) {
        ext.Append();
        for (const QString& name : kExtColumns)
            ext.FieldByName(name)->SetValue(prac.FieldByName(name)->Value());
        ext.Post();
        prac.Next();
    }
    // Puts the caller's table back on its first record after the walk to the end.
    prac.First();
    try {
        // A failed write becomes a false answer instead of an exception. By then ext already holds
        // the new rows.
        data::TMemTableCSVFormat(false, false).SaveToFile(ext, fileName);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Works in two stages: the wages and the detail tables are summed in memory by employee, then one
// row per employee is written to prac. A refusal is returned with prac empty, while a failed read
// empties prac and raises the error again. The codes come from ext, which must be loaded
// beforehand if they are to be carried over.
TRefusal GatherIspvData(db::Database& company, const TIspvPeriod& period, const QString& ico, const QString& kodlj,
                        TMemTable& ext, TMemTable& prac, QStringList* noBirthNumber)
{
    // Cleared ahead of the rights check, so a refused run does not leave the rows of an earlier
    // one on show.
    prac.EmptyTable();
    if (noBirthNumber)
        noBirthNumber->clear();
    if (TRefusal refusal = RunRightMissing())
        return refusal;
    try {
        // The employee's figures are summed here and written into Prac once,
        // a row per employee in the order his first wage is met.
        struct TFigures {
            QString Id;
            double Fondsta = 0, Odpracd = 0, Prescas = 0, Abscelk = 0, Absnemoc = 0, Absplac = 0, Absdovol = 0;
            // Money is kept in whole units, while hours stay fractional.
            qint64 Mzda = 0, Poneprav = 0, Prippcas = 0, Priplat = 0, Nahrady = 0, Cistmzda = 0;
            double DailyHours = 0;
        };
        std::vector<TFigures> figures;
        // Maps a personal number to a position in the vector. A position stays right while the
        // vector grows; a pointer would not.
        QHash<QString, qsizetype> index;
        // Rounds a single row before it is added, so 10.4 and 10.4 make 20, not 21. In the default
        // rounding mode halves go to the even number: 2.5 gives 2 and 3.5 gives 4.
        const auto whole = [](double value) { return static_cast<qint64>(std::nearbyint(value)); };

        // The wages of the period in the order of their keys.
        SqlBuilder q;
        q.raw(u"select w."_s).ident(u"Prac"_s);
        for (const QString& f : {u"HodVMes"_s, u"OdpracovaneH"_s, u"HrubaMzda"_s, u"CistaMzda"_s})
            q.raw(u", w."_s).ident(f);
        q.raw(u" from "_s).ident(company.requireTable(u"MMzdy.DB"_s)).raw(u" w where "_s).append(WagesInPeriod(period));
        // This order decides the order of the employees in the result, since an employee is added
        // at the first wage met.
        q.raw(u" order by w."_s).ident(u"Klic"_s);
        for (db::Statement wages = company.prepare(q); wages.next();) {
            const QString id = wages.value(0).toString();
            auto found = index.constFind(id);
            if (found == index.constEnd()) {
                // The size before the append is the position the new entry will get, so the insert
                // has to come first.
                found = index.insert(id, qsizetype(figures.size()));
                figures.push_back({});
                figures.back().Id = id;
            }
            TFigures& f = figures[size_t(found.value())];
            f.Fondsta += wages.value(1).toDouble();
            f.Odpracd += wages.value(2).toDouble();
            f.Mzda += whole(wages.value(3).toDouble());
            f.Cistmzda += whole(wages.value(4).toDouble());
        }

        // What the rows show of each employee, read once for all of them.
        struct TEmployee {
            QDate Narozeni, Nastup, Konec;
            QString RC;
            double PrumVydelek = 0, TydUvazDnu = 0, TydUvazHod = 0;
        };
        QHash<QString, TEmployee> employees;
        {
            SqlBuilder e;
            e.raw(u"select "_s)
                .identList({u"Prac"_s, u"Narozeni"_s, u"RC"_s, u"DatumNastupu"_s, u"DatumUkonceni"_s, u"PrumVydelek"_s,
                            u"TydUvazDnu"_s, u"TydUvazHod"_s});
            e.raw(u" from "_s).ident(company.requireTable(u"MZAMEST.DB"_s));
            for (db::Statement st = company.prepare(e); st.next();) {
                const QString id = st.text(0);
                // Passes over employees without a wage in the period. If a personal number occurs
                // twice, the first row counts.
                if (id.isEmpty() || !index.contains(id) || employees.contains(id))
                    continue;
                // The struct is filled by position and its order differs from the query's: both
                // employment dates come before the birth number, which is column 2.
                employees.insert(id, {st.date(1), st.date(3), st.date(4), st.isNull(2) ? QString() : st.text(2),
                                      st.real(5), st.real(6), st.real(7)});
            }
        }
        for (TFigures& f : figures) {
            const TEmployee e = employees.value(f.Id);
            // Weekly hours over weekly days, for example 40 / 5 = 8. Without weekly days, or
            // without an employee row, it is 0. This must be set before the absence rows are read,
            // which turn days into hours with it.
            f.DailyHours = e.TydUvazDnu <= 0 ? 0 : e.TydUvazHod / e.TydUvazDnu;
        }

        // Each detail table once, its rows in the order of their wages.
        const auto each = [&](const QString& table, const QStringList& fields, const auto& add) {
            // The rows of one wage follow one another: the employee is
            // looked up when the personal number changes.
            TFigures* current = nullptr;
            // Holds the number as UTF-8 bytes, so that a run of rows for one employee is compared
            // without building a string per row.
            QByteArray currentId;
            bool positioned = false;
            for (db::Statement st = DetailRows(company, table, fields, period); st.next();) {
                const char* data = nullptr;
                int bytes = 0;
                const bool utf8 = st.textUtf8(0, data, bytes);
                // A new lookup is needed at the first row, when the number changes, and when the
                // bytes could not be had.
                if (!positioned || !utf8 || QByteArrayView(data, bytes) != currentId) {
                    positioned = true;
                    const QString id = st.text(0);
                    // A copy is kept because the comparison takes place after the statement has
                    // moved to another row.
                    currentId = utf8 ? QByteArray(data, bytes) : QByteArray();
                    if (!utf8)
                        positioned = false;  // compared again by the next row
                    const auto found = index.constFind(id);
                    // The pointer stays good because no employee is added to the vector after the
                    // wages are read. A number without figures gives null and its rows are
                    // skipped.
                    current = found == index.constEnd() ? nullptr : &figures[size_t(found.value())];
                }
                if (current)
                    add(*current, st);
            }
        };
        each(u"MPripl.DB"_s, {u"Skladba"_s, u"TypSkladby"_s, u"PrumVydelek"_s, u"Sazba"_s, u"Hod"_s},
             [&whole](TFigures& f, db::Statement& st) {
                 const double hod = st.real(5);
                 // The amount is computed here from the type, hours, rate and average earnings
                 // instead of being read from a stored total.
                 const double amount = ComputePriplatek(st.text(2), hod, st.real(4), st.real(3));
                 // Column 1 is the component itself, not its type. "PRES" goes to the overtime
                 // hours and money; other components add only money, to Priplat.
                 if (st.text(1) == u"PRES"_s) {
                     f.Prescas += hod;
                     f.Prippcas += whole(amount);
                 } else {
                     f.Priplat += whole(amount);
                 }
             });
        each(u"MSlozky.DB"_s, {u"Celkem"_s},
             [&whole](TFigures& f, db::Statement& st) { f.Poneprav += whole(st.real(1)); });
        each(u"MNAHR.DB"_s, {u"Celkem"_s, u"TypSkladby"_s, u"Hod"_s}, [&whole](TFigures& f, db::Statement& st) {
            f.Nahrady += whole(st.real(1));
            const QString typ = st.text(2);
            const double hod = st.real(3);
            // Eight hours of type "D" add 8 to leave, to paid absence and to total absence; type
            // "S" adds to the last two. Other types add no hours, though their money is already in
            // Nahrady.
            if (typ == u"D"_s)
                f.Absdovol += hod;
            if (typ == u"D"_s || typ == u"S"_s) {
                f.Absplac += hod;
                f.Abscelk += hod;
            }
        });
        each(u"MNeodpr.DB"_s, {u"TypSkladby"_s, u"DnyPrac"_s}, [](TFigures& f, db::Statement& st) {
            // These rows are kept in days: 3 days at 8 daily hours count as 24. They all enter the
            // total absence, and type "N" enters Absnemoc as well.
            const double hours = f.DailyHours * st.real(2);
            f.Abscelk += hours;
            if (st.text(1) == u"N"_s)
                f.Absnemoc += hours;
        });

        // The codes kept from the last export, by employee (the first row
        // of an employee counts).
        QHash<QString, QVariantList> kept;
        if (ext.Active())
            for (ext.First(); !ext.Eof(); ext.Next()) {
                // Codes kept for another ICO or KODLJ do not apply to this run.
                if (ext.FieldByName(u"ICO"_s)->AsString() != ico || ext.FieldByName(u"KODLJ"_s)->AsString() != kodlj)
                    continue;
                const QString id = ext.FieldByName(u"IDZAM"_s)->AsString();
                if (kept.contains(id))
                    continue;
                QVariantList codes;
                // The first three columns identify the row, so the codes start at 3 and land in
                // the list at i - 3. The loop that writes them back uses the same shift.
                for (qsizetype i = 3; i < kExtColumns.size(); ++i)
                    codes << ext.FieldByName(kExtColumns[i])->Value();
                kept.insert(id, codes);
            }

        const auto field = [&prac](const char16_t* name) { return prac.FieldByName(QString::fromUtf16(name)); };
        // The fields are found once, ahead of the loop. This list and the values below belong
        // together by position, so a change to one needs the same change in the other.
        dataset::TField* const fields[] = {
            field(u"ICO"),      field(u"KODLJ"),   field(u"IDZAM"),    field(u"ROKNAR"),   field(u"POHLAVI"),
            field(u"EVIDDNY"),  field(u"KONECEP"), field(u"PRUMVYD"),  field(u"FONDSTA"),  field(u"FONDSJE"),
            field(u"ODPRACD"),  field(u"PRESCAS"), field(u"ABSCELK"),  field(u"ABSNEMOC"), field(u"ABSPLAC"),
            field(u"ABSDOVOL"), field(u"MZDA"),    field(u"PONEPRAV"), field(u"PRIPPCAS"), field(u"PRIPLAT"),
            field(u"NAHRADY"),  field(u"CISTMZDA")};
        for (const TFigures& f : figures) {
            const TEmployee e = employees.value(f.Id);
            prac.Append();
            // Cuts the employment to the period; both end days count. A start on 15 March in a
            // period ending 30 June gives 107 + 1 = 108 days.
            const QDate to = e.Konec.isValid() && e.Konec < period.To ? e.Konec : period.To;
            const QDate from = e.Nastup.isValid() && e.Nastup > period.From ? e.Nastup : period.From;
            // Any answer other than "M" is written as "Z". The end of employment is a number in
            // year, month, day order, so 31 May 2024 becomes 20240531; it is 0 when there is no
            // end or it falls after the period. FONDSTA and FONDSJE take the same sum.
            const QVariant values[] = {ico,
                                       kodlj,
                                       f.Id,
                                       e.Narozeni.isValid() ? QVariant(e.Narozeni.year()) : QVariant(),
                                       PohlaviZRodnehoCisla(e.RC) != u"M"_s ? u"Z"_s : u"M"_s,
                                       from.daysTo(to) + 1,
                                       e.Konec.isValid() && e.Konec <= period.To
                                           ? QVariant(e.Konec.year() * 10000LL + e.Konec.month() * 100 + e.Konec.day())
                                           : QVariant(0),
                                       e.PrumVydelek,
                                       f.Fondsta,
                                       f.Fondsta,
                                       f.Odpracd,
                                       f.Prescas,
                                       f.Abscelk,
                                       f.Absnemoc,
                                       f.Absplac,
                                       f.Absdovol,
                                       f.Mzda,
                                       f.Poneprav,
                                       f.Prippcas,
                                       f.Priplat,
                                       f.Nahrady,
                                       f.Cistmzda};
            for (std::size_t i = 0; i < std::size(fields); ++i)
                fields[i]->SetValue(values[i]);
            // An employee without kept codes has these columns left unset, to be filled in later.
            if (const auto k = kept.constFind(f.Id); k != kept.constEnd())
                for (qsizetype i = 3; i < kExtColumns.size(); ++i)
                    prac.FieldByName(kExtColumns[i])->SetValue(k.value().at(i - 3));
            // The employee is still exported; the list only tells the caller whose birth number is
            // blank. Pass null if it is not wanted.
            if (e.RC.trimmed().isEmpty() && noBirthNumber)
                *noBirthNumber << f.Id;
            prac.Post();
        }
        prac.First();
    } catch (...) {
        // An error can strike in the middle of a row, so the open row is cancelled before the
        // table is emptied. The caller then sees the error and no partial survey.
        if (dataset::IsEditOrInsert(prac.State()))
            prac.Cancel();
        prac.EmptyTable();
        throw;
    }
    return {};
}

TRefusal FillIspvFirma(TMemTable& firma, const TIspvCompany& company, const QString& kodlj, const QString& nuts4,
                       const QString& okec, const QString& finkont, const QString& ksmlouva, const QString& pocFyz,
                       const QString& pocFyzP)
{
    // Blanks inside the code are allowed: "110 00" becomes 11000. An empty code passes and is
    // stored as null, while anything else that is not five digits is refused. The message quotes
    // the code as the user typed it.
    QString psc = company.PSC;
    psc.remove(QRegularExpression(u"\\s"_s));
    static const QRegularExpression fiveDigits(u"^[0-9]{5}$"_s);
    if (!psc.isEmpty() && !fiveDigits.match(psc).hasMatch())
        return {kRefusalIspvPostalCode,
                u"PSČ firmy „%1“ není pětimístné číslo.\nOpravte je v nastavení firmy (pole PSČ) a spusťte export "
                u"znovu."_s.arg(company.PSC)};
    // Blank text gives null and so an empty element, "12" gives 12, and text that is not a whole
    // number gives 0.
    const auto count = [](const QString& text) -> QVariant {
        if (text.trimmed().isEmpty())
            return {};
        bool ok = false;
        const int value = text.trimmed().toInt(&ok);
        return ok ? value : 0;
    };
    // Touched only after the postal code has passed, so a refusal keeps the record that was there.
    // The table always ends up with this single row.
    firma.EmptyTable();
    firma.Append();
    const auto set = [&firma](const char16_t* name, const QVariant& v) {
        firma.FieldByName(QString::fromUtf16(name))->SetValue(v);
    };
    set(u"ICO", company.ICO);
    set(u"KODLJ", kodlj);
    set(u"NAZEV", company.Nazev);
    set(u"ULICECP", (company.Ulice + u' ' + company.CisloDomu).trimmed());
    set(u"MISTO", company.Misto);
    set(u"PSC", psc.isEmpty() ? QVariant() : QVariant(psc.toInt()));
    set(u"NUTS4", nuts4);
    set(u"OKEC", okec);
    set(u"FINKONT", finkont);
    set(u"KSMLOUVA", ksmlouva);
    set(u"POCFYZ", count(pocFyz));
    set(u"POCFYZP", count(pocFyzP));
    firma.Post();
    return {};
}

QString IspvNamespace() { return u"http://www.ispv.cz/ispv2006/schema/1"_s; }

// Assembles the file line by line from the first employer record and all employee records, in the
// tables' current order. An empty employer table still gives a complete frame, with an empty ico
// and no elements inside.
QString BuildIspvXml(TMemTable& firma, TMemTable& prac)
{
    QStringList lines;
    const QString ns = IspvNamespace();
    // The encoding named here is a promise about the saved bytes: the text itself is still
    // Unicode, and SaveIspvFile does the conversion.
    lines << u"<?xml version=\"1.0\" encoding=\"windows-1250\" ?> "_s << u"<ispv "_s << u"struktura=\"2006\" "_s
          << u"verze=\"1\" "_s << u"podverze=\"1\" "_s << u"xmlns=\"%1\" "_s.arg(ns)
          << u"xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "_s << u"xsi:schemaLocation=\"%1 "_s.arg(ns)
          << u" %1/schema1.xsd\" "_s.arg(ns) << u"> "_s;
    // Declares the point as decimal sign, which has to agree with how ValueText writes fractions.
    lines << u"   <parametry>"_s << u"     <desTeckaCarka>.</desTeckaCarka>"_s << u"   </parametry>"_s;
    lines << u"   <odesilatel>"_s << u"   </odesilatel>"_s;
    // The elements of a record's stored columns after ICO and KODLJ (the
    // names a window shows beside the codes are no columns of the survey).
    const auto elements = [&lines](TMemTable& t) {
        for (int i = 2; i < t.FieldCount(); ++i) {
            const dataset::TField* f = t.Fields(i);
            if (f->FieldKind() != dataset::TFieldKind::fkData)
                continue;
            const QString name = f->FieldName().toLower();
            lines << u"      <%1>%2</%1>"_s.arg(name, ValueText(f));
        }
    };
    firma.First();
    const QString ico = Escape(firma.Eof() ? QString() : firma.FieldByName(u"ICO"_s)->AsString());
    lines << u"   <zamestnavatel ico=\"%1\">"_s.arg(ico) << u"    <ekonomickySubjekt>"_s;
    if (!firma.Eof())
        elements(firma);
    lines << u"    </ekonomickySubjekt>"_s << u"   </zamestnavatel>"_s;
    lines << u"   <zamestnanci ico=\"%1\">"_s.arg(ico);
    prac.First();
    while (!prac.Eof()) {
        lines << u"     <zamestnanec>"_s;
        elements(prac);
        lines << u"     </zamestnanec>"_s;
        prac.Next();
    }
    prac.First();
    lines << u"   </zamestnanci>"_s << u"  </ispv> "_s;
    // Lines end in carriage return and line feed, the last one included.
    return lines.join(u"\r\n"_s) + u"\r\n"_s;
}

QString IspvFilePath(const QString& stored)
{
    // The stored path is kept when its folder exists, even if the file itself does not yet. A
    // blank path or a vanished folder falls back to the user's documents folder.
    if (!stored.trimmed().isEmpty() && QFileInfo(QFileInfo(stored).absolutePath()).isDir())
        return stored;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(u"ISPVData.xml"_s);
}

TRefusal SaveIspvFile(const QString& xml, const QString& fileName)
{
    // Checked again here, because the text can be saved by a call that does not go through
    // GatherIspvData.
    if (TRefusal refusal = RunRightMissing())
        return refusal;
    // A blank name and a failed write give the same refusal, with the name shown in the platform's
    // own path form.
    if (fileName.trimmed().isEmpty() || !SaveBytesToFile(fileName, EncodeXmlWindows1250(xml)))
        return {kRefusalIspvFile, u"Chyba při zápisu do souboru %1"_s.arg(QDir::toNativeSeparators(fileName))};
    return {};
}

}  // namespace pelorn::payroll
