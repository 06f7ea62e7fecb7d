// The old personnel cards: step 10 of the payroll's conversion from the DOS
// edition, with the leave of the import year, the children, the previous
// surnames and the yearly tax credits of every employee.
#include "exchange/conversion/modules/QCnvMImport.h"

#include "data/DataModLsys.h"
#include "exchange/conversion/QCnvHelpers.h"
#include "exchange/conversion/modules/QCnvMShared.h"
#include "foundation/fand/QGFandData.h"
#include "foundation/FDBTable.h"
#include "foundation/FDateUtils.h"
#include "foundation/FErrors.h"
#include "foundation/FRounding.h"
#include "payroll/data/DataModM.h"
#include "payroll/data/QMFormulasDb.h"
#include "payroll/data/QMShared.h"
#include "platform/db/Database.h"
#include "platform/db/Transaction.h"

#include <cmath>
#include <map>

namespace pelorn::exchange::conversion {

using payroll::TdmM;
using namespace Qt::Literals::StringLiterals;

// --- the old texts -----------------------------------------------------------------------

QString MaritalStatusCode(const QString& status, const QString& maidenName)
{
    // Five letters are needed to tell "vdova" from "vdovec": the first gives "vdova", the second
    // "vdove". Lowering comes after the cut, so "Rozvedená" becomes "rozve", and with a maiden
    // name the answer is "ra". The maiden name decides only for the divorced and the single; the
    // other words settle the code by themselves.
    const QString start = status.left(5).toLower();
    const bool woman = !maidenName.trimmed().isEmpty();
    if (start == u"rozve"_s)
        return woman ? u"ra"_s : u"ry"_s;
    if (start == u"svobo"_s)
        return woman ? u"sva"_s : u"svy"_s;
    if (start == u"vdaná"_s)
        return u"vd"_s;
    if (start == u"vdova"_s)
        return u"vda"_s;
    if (start == u"vdove"_s)
        return u"vdc"_s;
    if (start == u"ženat"_s)
        return u"ze"_s;
    return {};
}

namespace {

// The lines of a memo, each without its CR LF; the text after the last one
// is the last line.
QStringList MemoLines(const QString& memo)
{
    // A blank memo gives no lines at all. Otherwise the split yields at least one element, so
    // last() below has something to look at.
    if (memo.trimmed().isEmpty())
        return {};
    QStringList lines = memo.split(u"\r\n"_s);
    // A closing CR LF leaves an empty string after it: "A", CR LF, "B", CR LF splits into "A", "B"
    // and "", and only that last one is dropped. Empty lines in the middle stay and are skipped by
    // the callers.
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Columns From to To of a line, counted from 1.
QString Columns(const QString& line, int from, int to) { return line.mid(from - 1, to - from + 1); }

// A child's birth date written "d.m.yy" or "d.m.yyyy"; a two-digit year by
// the program's window. Anything else is no date.
QDate ChildBirthDate(const QString& text)
{
    const QStringList parts = text.trimmed().split(u'.');
    if (parts.size() != 3)
        return {};
    // Each part must be a number of its own, so "1.5." fails on its empty third part although it
    // splits into three.
    for (const QString& p : parts) {
        bool ok = false;
        p.trimmed().toInt(&ok);
        if (!ok)
            return {};
    }
    // The length of the year is checked on the text, before parsing: "1.5.98" and "1.5.1998" go
    // on, "1.5.998" is refused here.
    const qsizetype yearDigits = parts.at(2).trimmed().size();
    if (yearDigits != 2 && yearDigits != 4)
        return {};
    QDate date;
    // The parser has the last word on whether the text is a date; its refusal gives the same
    // invalid date as the checks above.
    return TryStrToDate(text.trimmed(), date) ? date : QDate();
}

}  // namespace

std::vector<TMOldChild> ChildrenOfMemo(const QString& memo)
{
    std::vector<TMOldChild> children;
    // The memo is a fixed-column text, so fields are cut by position and not by a separator.
    // Columns 1 to 30 become mid(0, 30), and columns 32 to 39 become mid(31, 8).
    for (const QString& line : MemoLines(memo)) {
        TMOldChild child;
        child.Jmeno = Columns(line, 1, 30).trimmed();
        if (child.Jmeno.isEmpty())
            continue;
        // A line that ends early gives empty texts for the columns past its end, so a child with
        // only a name is still kept, with an invalid date and no note or birth number.
        child.Narozeni = ChildBirthDate(Columns(line, 32, 39));
        child.Poznamka = Columns(line, 42, 71).trimmed();
        child.RC = Columns(line, 72, 82).trimmed();
        children.push_back(child);
    }
    return children;
}

QStringList SurnamesOfMemo(const QString& memo)
{
    QStringList surnames;
    // Repeated surnames are kept in their order; the step gives them distinct keys when it stores
    // them.
    for (const QString& line : MemoLines(memo))
        if (!line.trimmed().isEmpty())
            surnames << line.trimmed();
    return surnames;
}

// --- the step ----------------------------------------------------------------------------

namespace {

// The yearly non-taxable parts and tax credits of the card.
struct TCreditColumn {
    // The card's field name. It must also stand in the list that ImportPelornDosEmployees gives to
    // TCard, or the lookup throws.
    const char16_t* old;
    const char16_t* typ;
    const char16_t* nazev;
    // How the old value turns into a yearly amount: Flag takes twelve months of the monthly
    // credit, Months takes that credit times the number of months in the card, Yearly takes the
    // card's amount itself.
    enum { Flag, Months, Yearly } kind;
};
// Two columns share the type "R", so an employee can get two rows of one type in the same year;
// they are told apart by the generated "Klic".
const TCreditColumn kCredits[] = {
    {u"NezdMin", u"Z", u"Základní sleva na poplatníka", TCreditColumn::Flag},
    {u"ManželMěs", u"N", u"Odpočet na manželku/manžela", TCreditColumn::Months},
    {u"VyžDítěMěs", u"D", u"Vyživované dítě", TCreditColumn::Months},
    {u"ČásInvDMěs", u"C", u"Částečná invalidita", TCreditColumn::Months},
    {u"InvDMěs", u"P", u"Plná invalidita", TCreditColumn::Months},
    {u"ZTP_PMěs", u"T", u"Držitel průkazu ZTP-P", TCreditColumn::Months},
    {u"StudentMěs", u"S", u"Sleva na studenta", TCreditColumn::Months},
    {u"JinéOdpRČ", u"R", u"Ostatní roční odpočet", TCreditColumn::Yearly},
    {u"HypoÚrokRČ", u"R", u"Ostatní roční odpočet", TCreditColumn::Yearly},
    {u"DaryRČ", u"A", u"Dary (odpočet)", TCreditColumn::Yearly},
};

// The old fields of the card, by their names.
class TCard {
public:
    // Looks up every field once and keeps the pointers. Values are read through them at the time
    // of the call, so one card built before the loop serves each record in turn. A name that was
    // not listed here makes at() throw instead of reading something else.
    TCard(TMStepCourse& c, std::initializer_list<const char16_t*> names)
    {
        for (const char16_t* name : names)
            m_fields.emplace(QString::fromUtf16(name), c.Field(QString::fromUtf16(name)));
    }
    exchange::TFandField* operator[](const char16_t* name) const { return m_fields.at(QString::fromUtf16(name)); }
    QString Text(const char16_t* name) const { return OldText((*this)[name]); }
    double Number(const char16_t* name) const { return (*this)[name]->AsFloat(); }
    bool Flag(const char16_t* name) const { return (*this)[name]->AsBoolean(); }
    QVariant Date(const char16_t* name) const
    {
        // An invalid old date becomes a null value, so the column is stored empty and not with a
        // made-up day.
        const QDateTime d = OldDate((*this)[name]);
        return d.isValid() ? QVariant(d.date()) : QVariant();
    }

private:
    std::map<QString, exchange::TFandField*> m_fields;
};

// The name with the first free suffix of the key (none, then 2 to 99), the
// whole key within the field's size; refused after the 99th.
QString FreeNumberedKey(db::Database& database, TFTable& table, const QString& prac, const QString& field,
                        const QString& name, int size)
{
    // The name is shortened to make room for the suffix, so the key never outgrows the field. With
    // a size of 10, "Alexandrina" is tried as "Alexandrin", then "Alexandri2", and from the tenth
    // try as "Alexandr10". Only rows of the same employee count as taken, so two employees may use
    // the same name.
    for (int n = 1; n <= 99; ++n) {
        const QString suffix = n == 1 ? QString() : QString::number(n);
        const QString key = name.left(size - suffix.size()) + suffix;
        if (database.rowCount(database.requireTable(table.TableName()),
                              db::SqlBuilder::equals({u"Prac"_s, field}, {prac, key})) == 0)
            return key;
    }
    // Called from inside an Item of its own for each row, so this refusal costs one child or
    // surname and not the employee.
    throw Exception(u"Pro %1 nebyl nalezen volný klíč (zkoušeno 99 pořadových čísel)."_s.arg(name));
}

}  // namespace

bool ImportPelornDosEmployees(TdmM& module, data::TConversionRun& run, exchange::TFandData& file,
                              const data::TImportProgressFunc& progress, int& errors, int)
{
    // The progress step is worked out from the number of records and the caller's interval is
    // ignored. The count is capped at INT_MAX before the cast, since a larger one would not fit an
    // int.
    TMStepCourse c(module, run, file, progress, errors,
                   payroll::ProgressStep(int(qMin<qint64>(file.RecordCount(), INT_MAX))));
    // Both table groups must be held before anything is emptied; answering false at either check
    // leaves the employees and wages as they were.
    TMBatchGroup employees(c.Run, EmployeeTableGroup(module));
    if (!employees.Held())
        return false;
    TMBatchGroup wages(c.Run, WageTableGroup(module));
    if (!wages.Held())
        return false;
    // Done before the loop, because the credit rows below take their keys from a generator.
    SyncRepeatedItemKeyGenerators(module);
    c.Heading(u"Import personálních karet"_s);
    // Every card field used further down, the credit columns included, has to be named here. A new
    // field read in the loop must be added to this list first.
    const TCard card(
        c, {u"Číslo",      u"Narození",   u"MístoNar",   u"RodnéPříjm", u"RČ",         u"OP",         u"RodinStav",
            u"Pojišťovna", u"Funkce",     u"Pracoviště", u"Třída",      u"HodinTarif", u"MěsTarif",   u"Vzdělání",
            u"Středisko",  u"Výkon",      u"Zakázka",    u"Zaměstnan",  u"AU",         u"Odvod",      u"DatNástup",
            u"DatUkonč",   u"Vyřazen",    u"MzdaBÚ",     u"ZapočRoky",  u"ZapočDny",   u"BÚčet",      u"SpecSym",
            u"TýdÚvazDnů", u"TýdÚvazHod", u"Prohlášení", u"ZákladDaně", u"OdvedÚhrn",  u"Důchod",     u"PrůmNáhrad",
            u"PrůmNemoc",  u"ZvýšZákl",   u"ZVS",        u"NezdMin",    u"ManželMěs",  u"VyžDítěMěs", u"ČásInvDMěs",
            u"InvDMěs",    u"ZTP_PMěs",   u"StudentMěs", u"JinéOdpRČ",  u"HypoÚrokRČ", u"DaryRČ",     u"NováDovol",
            u"StaráDovol", u"Děti",       u"PředešláJm"});
    // Stands ahead of the emptying, so a file refused for its fields costs the company no rows.
    c.RequireFields();
    // The wage tables are cleared together with the employees. The wage steps later only append,
    // so a repeated import relies on this to avoid doubling the wages.
    EmptyEmployeeTables(module);
    EmptyWageTables(module);
    // One year for the whole file: it selects the monthly credit amounts and dates both the credit
    // and the leave rows.
    const int year = ImportedPayrollYear(run);
    db::Database& database = c.Database;
    // The callback runs once per card and hands the number and surname back through its
    // references. They are filled first, before anything in the record can fail on its values.
    const bool ended = c.Records([&](QString& prac, QString& prijmeni) {
        prac = card.Text(u"Číslo");
        TMValues values{{u"Prac"_s, prac}};
        // The partner's values are put in first, and the card's fields set below replace those of
        // the same name. The surname comes only from here, as the card's own fields hold none.
        for (const auto& [name, value] : module.EmployeeValuesOfPartner(prac)) {
            values.emplace_back(name, value);
            if (name == u"Prijmeni"_s)
                prijmeni = value.toString();
        }
        // Replaces a value already present or appends a new one, so a column that both the partner
        // and the card supply appears once in the insert, with the card's value.
        const auto set = [&values](const QString& name, const QVariant& value) {
            for (auto& [n, v] : values)
                if (n == name) {
                    v = value;
                    return;
                }
            values.emplace_back(name, value);
        };
        // Kept in variables because they are stored and also decide "PracPravVztah": one valid
        // date of the two is enough for "P", none gives "M".
        const QVariant nastup = card.Date(u"DatNástup"), ukonceni = card.Date(u"DatUkonč");
        set(u"Narozeni"_s, card.Date(u"Narození"));
        set(u"MistoNarozeni"_s, card.Text(u"MístoNar"));
        set(u"RodnePrijmeni"_s, card.Text(u"RodnéPříjm"));
        set(u"RC"_s, card.Text(u"RČ"));
        set(u"OP"_s, card.Text(u"OP"));
        set(u"RodinnyStav"_s, MaritalStatusCode(card.Text(u"RodinStav"), card.Text(u"RodnéPříjm")));
        set(u"Pojistovna"_s, card.Text(u"Pojišťovna"));
        set(u"Funkce"_s, card.Text(u"Funkce"));
        set(u"Pracoviste"_s, card.Text(u"Pracoviště"));
        set(u"Trida"_s, card.Text(u"Třída"));
        set(u"HodTarif"_s, card.Number(u"HodinTarif"));
        set(u"MesTarif"_s, card.Number(u"MěsTarif"));
        set(u"Vzdelani"_s, card.Text(u"Vzdělání"));
        set(u"Stredisko"_s, card.Text(u"Středisko"));
        set(u"Vykon"_s, card.Text(u"Výkon"));
        set(u"Zakazka"_s, card.Text(u"Zakázka"));
        set(u"Zamestnanec"_s, card.Flag(u"Zaměstnan"));
        set(u"AU"_s, card.Text(u"AU"));
        // A blank text is stored as "OST". A little further down "MzdaBÚ" is used twice, as the
        // number in "NaUcet" and, when it is not zero, as true in "MzdaNaUcet".
        const QString odvod = card.Text(u"Odvod");
        set(u"Odvod"_s, odvod.trimmed().isEmpty() ? u"OST"_s : odvod);
        set(u"PracPravVztah"_s, nastup.isValid() || ukonceni.isValid() ? u"P"_s : u"M"_s);
        set(u"Vyrazen"_s, card.Flag(u"Vyřazen"));
        set(u"NaUcet"_s, card.Number(u"MzdaBÚ"));
        set(u"OdpracRoky"_s, card.Number(u"ZapočRoky"));
        set(u"OdpracDny"_s, card.Number(u"ZapočDny"));
        // Without an account in the card the account, bank code and specific symbol are not
        // touched here, so whatever the partner's values brought for them remains.
        const QString ucet = card[u"BÚčet"]->AsRawString();
        if (!ucet.isEmpty()) {
            set(u"BaUcet"_s, AccountNumberPart(ucet).trimmed());
            set(u"KodBanky"_s, BankCodePart(ucet));
            set(u"SpecSym"_s, card.Text(u"SpecSym"));
        }
        set(u"DatumUkonceni"_s, ukonceni);
        set(u"DatumNastupu"_s, nastup);
        set(u"TydUvazDnu"_s, card.Number(u"TýdÚvazDnů"));
        set(u"TydUvazHod"_s, card.Number(u"TýdÚvazHod"));
        set(u"MzdaNaUcet"_s, card.Number(u"MzdaBÚ") != 0);
        set(u"Prohlaseni"_s, card.Flag(u"Prohlášení"));
        set(u"ZakladDane"_s, card.Number(u"ZákladDaně"));
        set(u"OdvedUhrn"_s, card.Number(u"OdvedÚhrn"));
        set(u"Duchod"_s, card.Number(u"Důchod"));
        set(u"PrumVydelek"_s, card.Number(u"PrůmNáhrad"));
        set(u"ZaklPrVyd"_s, 0.0);
        set(u"PrumerNemoc"_s, card.Number(u"PrůmNemoc"));
        set(u"ZaklDanZv"_s, card.Number(u"ZvýšZákl"));
        set(u"PrehlOSSZ"_s, card.Flag(u"ZVS"));
        // The employee tables were emptied above, so a number already stored means that an earlier
        // card of this file had it; the later card is refused.
        RefuseStoredKey(database, module.taZamest, {u"Prac"_s}, {prac}, u"Pracovník"_s);
        // The employee's row goes in before the credits, leave, children and surnames, which all
        // refer to it by "Prac".
        InsertPayrollRow(database, module.taZamest, values);

        // The yearly credits: in the employee's unit, each row alone.
        const QString label = prac + u' ' + prijmeni;
        for (const TCreditColumn& col : kCredits) {
            const QString typ = QString::fromUtf16(col.typ);
            double rocni = 0;
            const double old = card.Number(col.old);
            if (col.kind == TCreditColumn::Flag) {
                if (!card.Flag(col.old))
                    continue;
                // With a monthly credit of 100 the flag is worth 1200 for the year; a card without
                // the flag gets no row.
                rocni = payroll::MonthlyTaxCreditAmount(typ, year) * 12;
            } else {
                // Fractions are cut off, not rounded: 2.9 months count as 2, and 0.9 leaves
                // nothing and adds no row.
                const double whole = std::trunc(old);
                // A negative number of months is skipped, while a negative yearly amount passes
                // and is stored as it is.
                if (whole == 0 || (col.kind == TCreditColumn::Months && whole < 0))
                    continue;
                // With a monthly credit of 100, three months give 300, whereas a yearly 1500.70
                // gives 1500 without looking at the monthly credit.
                rocni = col.kind == TCreditColumn::Yearly ? whole : payroll::MonthlyTaxCreditAmount(typ, year) * whole;
            }
            c.Item(
                [&] {
                    // The whole amount goes to the yearly column and the monthly one stays zero.
                    // The key is drawn inside the item, so skipped columns use none.
                    InsertPayrollRow(database, module.taZa2OpNezdC,
                                     {{u"Klic"_s, data::dmLsys->KeyGenNext(module.taZa2OpNezdC.TableName())},
                                      {u"Prac"_s, prac},
                                      {u"Rok"_s, year},
                                      {u"Typ"_s, typ},
                                      {u"Nazev"_s, QString::fromUtf16(col.nazev)},
                                      {u"MesCastka"_s, 0.0},
                                      {u"RocCastka"_s, RoundToWhole(rocni)}});
                },
                label);
        }
        c.Item(
            [&] {
                // Every employee gets one leave row for the import year, even when both old
                // figures are zero. Leave taken starts at zero, and the old remainder is entered
                // as brought over from the year before.
                InsertPayrollRow(database, module.taZa2Dovol,
                                 {{u"Prac"_s, prac},
                                  {u"Rok"_s, year},
                                  {u"Narok"_s, card.Number(u"NováDovol")},
                                  {u"Vybrana"_s, 0.0},
                                  {u"ZMinRoku"_s, card.Number(u"StaráDovol")}});
            },
            label);
        // The limit comes from the table's own field, so the numbered names follow it if the
        // column is ever resized.
        const int jmenoSize = module.taZa2Deti.FieldByName(u"Jmeno"_s)->Size();
        // The memo is passed on as raw text because ChildrenOfMemo counts columns from the start
        // of each line.
        for (const TMOldChild& child : ChildrenOfMemo(card[u"Děti"]->AsRawString()))
            c.Item(
                [&] {
                    // The free name is looked for after the earlier children were stored, so two
                    // children called "Jan" become "Jan" and "Jan2". An unreadable birth date is
                    // stored as null and the child is kept.
                    InsertPayrollRow(database, module.taZa2Deti,
                                     {{u"Prac"_s, prac},
                                      {u"Jmeno"_s, FreeNumberedKey(database, module.taZa2Deti, prac, u"Jmeno"_s,
                                                                   child.Jmeno, jmenoSize)},
                                      {u"Narozeni"_s, child.Narozeni.isValid() ? QVariant(child.Narozeni) : QVariant()},
                                      {u"Poznamka"_s, child.Poznamka},
                                      {u"UplatnitNezdC"_s, true},
                                      {u"RC"_s, child.RC}});
                },
                label);
        const int prijmeniSize = module.taZa2Prijm.FieldByName(u"Prijmeni"_s)->Size();
        // The same numbering as for the children: a surname listed twice is stored the second time
        // with a 2 at its end.
        for (const QString& surname : SurnamesOfMemo(card[u"PředešláJm"]->AsRawString()))
            c.Item(
                [&] {
                    InsertPayrollRow(database, module.taZa2Prijm,
                                     {{u"Prac"_s, prac},
                                      {u"Prijmeni"_s, FreeNumberedKey(database, module.taZa2Prijm, prac, u"Prijmeni"_s,
                                                                      surname, prijmeniSize)}});
                },
                label);
    });
    // A reading that did not reach the end answers false and writes no count line, so that line in
    // the log stands for a file read through.
    if (!ended)
        return false;
    c.CountLine();
    return true;
}

}  // namespace pelorn::exchange::conversion
