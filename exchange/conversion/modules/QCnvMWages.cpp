// The monthly wages of the DOS edition: steps 16 ("MZDY") and 17 ("MZDYar")
// of the payroll's conversion. Every old record becomes one wage row with
// the detail rows of its non-empty columns, all in the record's unit: a
// wage that fails leaves none of its details. A detail row that fails is
// cancelled alone, counted and logged; its wage stays.
#include "exchange/conversion/modules/QCnvMImport.h"

#include "exchange/conversion/modules/QCnvMShared.h"
#include "foundation/fand/QGFandData.h"
#include "foundation/FDBTable.h"
#include "foundation/FErrors.h"
#include "foundation/FRounding.h"
#include "payroll/data/DataModM.h"
#include "payroll/data/QMFormulasDb.h"
#include "payroll/data/QMLookups.h"
#include "payroll/data/QMReaders.h"
#include "payroll/data/QMWageDays.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"

#include <QFileInfo>

#include <utility>

namespace pelorn::exchange::conversion {

using payroll::TdmM;
using namespace Qt::Literals::StringLiterals;

// Goes together with MonthlyRewardAmount, which makes the "-" type negative; other types, an empty
// one included, get ODM.
QString MonthlyRewardComponentCode(const QString& typ) { return typ == u"-"_s ? u"SAN"_s : u"ODM"_s; }

// The type decides how the old amount turns into the total. "-" turns 500 into -500, "P" shares it
// by hours, "D" pays it per day worked, so 50 for 20 days gives 1000, and an unknown or empty type
// keeps the amount as it is.
double MonthlyRewardAmount(const QString& typ, double amount, double daysWorked, double hoursInMonth,
                           double hoursWorked)
{
    if (typ == u"-"_s)
        return -amount;
    if (typ == u"P"_s) {
        // Old records of a month without its hours cannot share the reward.
        if (hoursInMonth == 0)
            throw Exception(u"Odměnu typu P nelze spočítat: počet hodin v měsíci je 0."_s);
        // The share of the hours worked, unrounded: 1000 with 120 of 160 hours gives 1000 * 120 /
        // 160 = 750.
        return amount * hoursWorked / hoursInMonth;
    }
    if (typ == u"D"_s)
        return amount * daysWorked;
    return amount;
}

namespace {

// Every old field the wage reads; all must be in the layout.
QStringList WageFieldNames(const std::vector<TMDeductionColumns>& deductions)
{
    // A field that TWage starts to read must be added here as well. Number and Flag use the
    // looked-up pointer without a check, while Text would quietly return an empty text. Spelling
    // and accents have to match the names TWage asks for.
    QStringList names{
        u"Číslo"_s,      u"Měsíc"_s,      u"HodinTarif"_s, u"MěsTarif"_s,   u"OdpracDny"_s, u"OdpracHod"_s,
        u"HodMzdaHod"_s, u"MěsMzdaHod"_s, u"ÚkolMzda"_s,   u"ZdanPříjT"_s,  u"ZdanPříj"_s,  u"Pojišťovna"_s,
        u"Odvod"_s,      u"ZáklZP"_s,     u"ZdrPojKč"_s,   u"ZáklSP"_s,     u"SocPojKč"_s,  u"NVDZPDnyP"_s,
        u"ZPZamDnyK"_s,  u"Prohlášení"_s, u"ZvýšDaňZák"_s, u"TypDaň"_s,     u"Daň"_s,       u"DaňSleva"_s,
        u"DaňBonus"_s,   u"Záloha"_s,     u"OmlAbs"_s,     u"VylDobyKal"_s, u"Poznámka"_s,  u"Středisko"_s,
        u"Výkon"_s,      u"Zakázka"_s,    u"NezdMin"_s,    u"VyživDítě"_s,  u"ČásInvD"_s,   u"InvalDůch"_s,
        u"ZTP_P"_s,      u"Studenti"_s,   u"JinéOdpMČ"_s,  u"JinéOdpMČT"_s, u"HypoÚrok"_s,  u"PrůmNáhrad"_s,
        u"PřesčasH"_s,   u"PřesčasP"_s,   u"SvátekH"_s,    u"SvátekP"_s,    u"PřípAT"_s,    u"PřípAH"_s,
        u"PřípAP"_s,     u"ProstředíH"_s, u"ProstředíČ"_s, u"NocH"_s,       u"NocČ"_s,      u"PřípBT"_s,
        u"PřípBH"_s,     u"PřípBČ"_s,     u"NADovDnyP"_s,  u"NADovHod"_s,   u"NASvDnyK"_s,  u"NASvHod"_s,
        u"NaHrTxt"_s,    u"NaHrDnyP"_s,   u"NaHrHod"_s,    u"NaHr"_s,       u"NaZVSDnyK"_s, u"NaZVSHod"_s,
        u"NaHrTxt60"_s,  u"NaHrDnyP60"_s, u"NaHrHod60"_s,  u"PrémieZákl"_s, u"PrémieP"_s,   u"HodVMěsíci"_s,
        u"NDNemDnyK"_s,  u"NDNem"_s,      u"NDNemSymb"_s,  u"NDODnyK"_s,    u"NDO"_s,       u"NDOSymb"_s,
        u"NDMDnyK"_s,    u"NDM"_s,        u"NDMSymb"_s,    u"NDJTxt"_s,     u"NDJDnyK"_s,   u"NDJ"_s,
        u"NDJSymb"_s};
    // The same letters are walked in Bonuses and Benefits, so the sets must change together. They
    // add 5 * 3 = 15 reward names and 4 * 2 = 8 benefit names, followed by the deduction fields.
    const QString rewards = u"ABCDE"_s, benefits = u"ABCD"_s;
    names << LetteredNames(u"OdmTyp%1"_s, rewards) << LetteredNames(u"Odměny%1T"_s, rewards)
          << LetteredNames(u"Odm%1"_s, rewards) << LetteredNames(u"Dávky%1T"_s, benefits)
          << LetteredNames(u"Dávky%1"_s, benefits) << DeductionFieldNames(deductions);
    return names;
}

// The course of one old wage record: its wage row, then its detail rows.
class TWage {
public:
    // Keeps references, so the course, fields, prefixes and deduction columns must outlive this
    // object. One object serves the whole file, and Append overwrites the state of the previous
    // record.
    TWage(TMStepCourse& c, const TMFields& f, const TMSymbolPrefixes& prefixes,
          const std::vector<TMDeductionColumns>& deductions)
        : c(c),
          f(f),
          m(c.Module),
          m_prefixes(prefixes),
          m_deductions(deductions),
          m_archive(QFileInfo(c.File.FileName()).completeBaseName().compare(u"MZDYar"_s, Qt::CaseInsensitive) == 0)
    {
    }

    // Writes the wage row first and its details after it. An exception thrown here undoes the
    // whole record in Records, whereas a failing detail is stopped inside Item. The two parameters
    // name the record in the log and are filled as soon as they are known.
    void Append(QString& period, QString& prijmeni)
    {
        // Drawn up front and kept in the object, because each detail row stores it as KlicMzdy.
        m_klic = NextPayrollKey(m.taMzdy);
        m_datum = f.Date(u"Měsíc"_s).date();
        m_prac = f.Text(u"Číslo"_s);
        const int rok = m_datum.year(), mesic = m_datum.month();
        // An invalid date gives 0 for year and month, so this must come before either is used.
        // Period and surname are still empty at this point, which is why the message itself
        // carries the employee's number.
        if (!m_datum.isValid())
            throw Exception(u"Mzdové období pracovníka %1 není zadáno."_s.arg(m_prac));
        m_label = payroll::FormatMzdoveObdobi(rok, mesic);
        // Copied before the surname is appended below: the record's log line prints period and
        // surname as two values, while detail errors are headed by both in m_label.
        period = m_label;
        QString krestniJmeno, titul, zaPrijmenim;
        // Read through c.Database, so employees written earlier in the run's open unit are found.
        // Of the name parts fetched here, zaPrijmenim is not stored in the wage row.
        payroll::GetZamestNameParts(c.Database, m_prac, krestniJmeno, prijmeni, titul, zaPrijmenim);
        m_label += u' ' + prijmeni;
        // The archive holds the older periods; a wage that the current
        // wages hold too would count its month twice in every yearly sum.
        if (m_archive &&
            c.Database.rowCount(c.Database.requireTable(m.taMzdy.TableName()),
                                db::SqlBuilder::equals({u"Prac"_s, u"Rok"_s, u"Mesic"_s}, {m_prac, rok, mesic})) > 0)
            throw Exception(
                u"Mzda pracovníka %1 za %2 je již převedena ze souboru MZDY, kopie z archivu se nepřevádí."_s.arg(
                    m_prac, period));
        const double mesTarif = f.Number(u"MěsTarif"_s);
        // Days and hours of the month are computed anew and not taken from the old record: 21 days
        // at 8 daily hours give HodVMes 168. The old HodVMěsíci serves only to share rewards of
        // type P.
        const double dnyVMes = payroll::ComputeFondDny(c.Database, rok, mesic, mesTarif);
        // Feeds two columns. NVOdvZa is true when this count is 0, and NVDny adds ZPZamDnyK to it:
        // 0 and 3 store true and 3, while 2 and 3 store false and 5.
        const double nvDny = f.Number(u"NVDZPDnyP"_s);
        // Must succeed before the details are tried, as they refer to its key. Odvod is stored in
        // upper case, RocniVyuct starts at 0, and Ukonceno is set on each converted wage.
        InsertPayrollRow(c.Database, m.taMzdy,
                         {{u"Klic"_s, m_klic},
                          {u"Rok"_s, rok},
                          {u"Mesic"_s, mesic},
                          {u"MzOb"_s, payroll::FirstDayOfMzdoveObdobi(rok, mesic)},
                          {u"Prac"_s, m_prac},
                          {u"KrestniJmeno"_s, krestniJmeno},
                          {u"Prijmeni"_s, prijmeni},
                          {u"Titul"_s, titul},
                          {u"HodTarif"_s, f.Number(u"HodinTarif"_s)},
                          {u"MesTarif"_s, mesTarif},
                          {u"DnyVMes"_s, dnyVMes},
                          {u"HodVMes"_s, dnyVMes * payroll::GetZamestDailyHours(c.Database, m_prac)},
                          {u"OdpracovaneD"_s, f.Number(u"OdpracDny"_s)},
                          {u"OdpracovaneH"_s, f.Number(u"OdpracHod"_s)},
                          {u"HodinovaMzdaH"_s, f.Number(u"HodMzdaHod"_s)},
                          {u"MesicniMzdaH"_s, f.Number(u"MěsMzdaHod"_s)},
                          {u"UkolovaMzda"_s, f.Number(u"ÚkolMzda"_s)},
                          {u"ZdanitPrijemT"_s, f.Text(u"ZdanPříjT"_s)},
                          {u"ZdanitPrijem"_s, f.Number(u"ZdanPříj"_s)},
                          {u"Pojistovna"_s, f.Text(u"Pojišťovna"_s)},
                          {u"Odvod"_s, f.Text(u"Odvod"_s).toUpper()},
                          {u"ZaklZP"_s, f.Number(u"ZáklZP"_s)},
                          {u"ZPZa"_s, f.Number(u"ZdrPojKč"_s)},
                          {u"ZaklSP"_s, f.Number(u"ZáklSP"_s)},
                          {u"SPZa"_s, f.Number(u"SocPojKč"_s)},
                          {u"NVOdvZa"_s, nvDny == 0},
                          {u"NVDny"_s, nvDny + f.Number(u"ZPZamDnyK"_s)},
                          {u"Prohlaseni"_s, f.Flag(u"Prohlášení"_s)},
                          {u"ZaklDanZv"_s, f.Number(u"ZvýšDaňZák"_s)},
                          {u"TypDan"_s, f.Text(u"TypDaň"_s)},
                          {u"Dan"_s, f.Number(u"Daň"_s)},
                          {u"RocniVyuct"_s, 0.0},
                          {u"Zaloha"_s, f.Number(u"Záloha"_s)},
                          {u"OmluvAbsence"_s, f.Number(u"OmlAbs"_s)},
                          {u"VylouceneDoby"_s, f.Number(u"VylDobyKal"_s)},
                          {u"Poznamka"_s, f.Text(u"Poznámka"_s)},
                          {u"Stredisko"_s, f.Text(u"Středisko"_s)},
                          {u"Vykon"_s, f.Text(u"Výkon"_s)},
                          {u"Zakazka"_s, f.Text(u"Zakázka"_s)},
                          {u"Ukonceno"_s, true}});
        // Both parts go into one row of type D: 1000 and 200 become 1200. They are tested
        // separately, so amounts that cancel out still leave a row. NonTaxables may add another D
        // row from VyživDítě.
        const double sleva = f.Number(u"DaňSleva"_s), bonus = f.Number(u"DaňBonus"_s);
        if (sleva != 0 || bonus != 0)
            NonTaxable(u"D"_s, u"Vyživované dítě"_s, sleva + bonus);
        // Row failures end inside Item, so a group with a bad row does not keep the following
        // groups from being written.
        PieceWork();
        NonTaxables();
        Supplements();
        Compensations();
        Bonuses();
        Deductions();
        Absences();
        Benefits();
    }

private:
    // A detail row of the wage in a unit of its own.
    void Detail(TFTable& table, const QString& what, TMValues values)
    {
        c.Item(
            [&] {
                // The key is drawn inside the unit, so a generator failure counts against this row
                // alone. The values are a copy owned by this call, which lets the lambda put the
                // two keys in front; Item runs it before returning, so the captured references
                // stay valid.
                values.insert(values.begin(), {{u"Klic"_s, NextPayrollKey(table)}, {u"KlicMzdy"_s, m_klic}});
                InsertPayrollRow(c.Database, table, values);
            },
            m_label + u": "_s + what);
    }
    void PieceWork()
    {
        // The old record has just a sum, so it is stored as quantity 1 at that rate: 3500 becomes
        // 1 * 3500. The wage row holds the same sum in UkolovaMzda.
        const double sazba = f.Number(u"ÚkolMzda"_s);
        if (sazba != 0)
            Detail(m.taMz2Vykaz, u"úkolová práce"_s,
                   {{u"Datum"_s, m_datum}, {u"Prace"_s, u""_s}, {u"Sazba"_s, sazba}, {u"Mnozstvi"_s, 1.0}});
    }
    void NonTaxable(const QString& typ, const QString& nazev, double castka)
    {
        Detail(m.taMz2NezdC, nazev, {{u"Typ"_s, typ}, {u"Nazev"_s, nazev}, {u"Castka"_s, castka}});
    }
    void NonTaxables()
    {
        // Exactly one of nazev and nazevOld is set in each line: a fixed name, or the old field
        // that holds the name. A new line must keep this, because a null nazev sends the code to
        // nazevOld.
        const struct {
            const char16_t *old, *typ, *nazev, *nazevOld;
        } rows[] = {{u"NezdMin", u"Z", u"Základní sleva na poplatníka", nullptr},
                    {u"VyživDítě", u"D", u"Vyživované dítě", nullptr},
                    {u"ČásInvD", u"C", u"Částečná invalidita", nullptr},
                    {u"InvalDůch", u"P", u"Plná invalidita", nullptr},
                    {u"ZTP_P", u"T", u"Držitel průkazu ZTP-P", nullptr},
                    {u"Studenti", u"S", u"Sleva na studenta", nullptr},
                    {u"JinéOdpMČ", u"M", nullptr, u"JinéOdpMČT"},
                    {u"HypoÚrok", u"M", u"Úroky z úvěru (odpočet)", nullptr}};
        for (const auto& r : rows) {
            const double castka = f.Number(QString::fromUtf16(r.old));
            // A zero amount leaves no row; a negative one is kept.
            if (castka != 0)
                NonTaxable(QString::fromUtf16(r.typ),
                           r.nazev ? QString::fromUtf16(r.nazev) : f.Text(QString::fromUtf16(r.nazevOld)), castka);
        }
    }
    void Supplements()
    {
        // The type goes with the field the rate is read from: the P lines read a field ending in
        // P, the C lines one ending in Č. As above, a null nazev means the name comes from
        // nazevOld.
        const struct {
            const char16_t *skladba, *typ, *nazev, *nazevOld, *hod, *sazba;
        } rows[] = {{u"PRES", u"P", u"Přesčas", nullptr, u"PřesčasH", u"PřesčasP"},
                    {u"SV", u"P", u"Svátek", nullptr, u"SvátekH", u"SvátekP"},
                    {u"JPP", u"P", nullptr, u"PřípAT", u"PřípAH", u"PřípAP"},
                    {u"PROS", u"C", u"Prostředí", nullptr, u"ProstředíH", u"ProstředíČ"},
                    {u"NOC", u"C", u"Noc", nullptr, u"NocH", u"NocČ"},
                    {u"JPC", u"C", nullptr, u"PřípBT", u"PřípBH", u"PřípBČ"}};
        for (const auto& r : rows) {
            const double hod = f.Number(QString::fromUtf16(r.hod));
            // Hours alone decide: a rate without hours leaves no row, while hours with a zero rate
            // are still written.
            if (hod == 0)
                continue;
            const QString nazev = r.nazev ? QString::fromUtf16(r.nazev) : f.Text(QString::fromUtf16(r.nazevOld));
            Detail(m.taMz2Pripl, nazev,
                   {{u"Skladba"_s, QString::fromUtf16(r.skladba)},
                    {u"TypSkladby"_s, QString::fromUtf16(r.typ)},
                    {u"Nazev"_s, nazev},
                    {u"Hod"_s, hod},
                    {u"Sazba"_s, f.Number(QString::fromUtf16(r.sazba))},
                    {u"PrumVydelek"_s, f.Number(u"PrůmNáhrad"_s)}});
        }
    }
    void Compensations()
    {
        // Says where a line's total comes from: Nahrada is calculated from hours and average,
        // OldAmount is taken over from the old NaHr, and Sixty is 60 percent of hours times
        // average.
        enum class TCelkem { Nahrada, OldAmount, Sixty };
        const struct {
            const char16_t *skladba, *typ, *nazev, *nazevOld, *dny, *hod;
            TCelkem celkem;
        } rows[] = {{u"DOV", u"D", u"Dovolená", nullptr, u"NADovDnyP", u"NADovHod", TCelkem::Nahrada},
                    {u"SVN", u"S", u"Svátek", nullptr, u"NASvDnyK", u"NASvHod", TCelkem::Nahrada},
                    {u"JN", u"O", nullptr, u"NaHrTxt", u"NaHrDnyP", u"NaHrHod", TCelkem::OldAmount},
                    {u"JN", u"O", u"Začátek ZVS", nullptr, u"NaZVSDnyK", u"NaZVSHod", TCelkem::Nahrada},
                    {u"JN", u"O", nullptr, u"NaHrTxt60", u"NaHrDnyP60", u"NaHrHod60", TCelkem::Sixty}};
        const double prumer = f.Number(u"PrůmNáhrad"_s);
        for (const auto& r : rows) {
            const double dny = f.Number(QString::fromUtf16(r.dny)), hod = f.Number(QString::fromUtf16(r.hod));
            // Days or hours alone are enough for a row, so a line can be written with a total of
            // 0.
            if (dny == 0 && hod == 0)
                continue;
            // For Sixty, 16 hours at an average of 100.5 give 16 * 100.5 * 60 / 100 = 964.8,
            // stored as 965. OldAmount ignores the average, although the row still records it in
            // PrumVydelek.
            const double celkem = r.celkem == TCelkem::OldAmount ? f.Number(u"NaHr"_s)
                                  : r.celkem == TCelkem::Sixty   ? RoundToWhole(hod * prumer * 60 / 100)
                                                                 : payroll::ComputeNahrada(hod, prumer);
            const QString nazev = r.nazev ? QString::fromUtf16(r.nazev) : f.Text(QString::fromUtf16(r.nazevOld));
            Detail(m.taMz2Nahr, nazev,
                   {{u"Prac"_s, m_prac},
                    {u"Rok"_s, m_datum.year()},
                    {u"Skladba"_s, QString::fromUtf16(r.skladba)},
                    {u"TypSkladby"_s, QString::fromUtf16(r.typ)},
                    {u"Nazev"_s, nazev},
                    {u"PrumVydelek"_s, prumer},
                    {u"Dny"_s, dny},
                    {u"Hod"_s, hod},
                    {u"Celkem"_s, celkem},
                    {u"VlivNaOdpracD"_s, true}});
        }
    }
    void Component(const QString& skladba, const QString& typ, const QString& nazev, double zaklad, double sazba,
                   double celkem)
    {
        // The total decides, so a premium with a base but a zero rate leaves no row.
        if (celkem == 0)
            return;
        Detail(m.taMz2Slozky, nazev,
               {{u"Skladba"_s, skladba},
                {u"TypSkladby"_s, typ},
                {u"Nazev"_s, nazev},
                {u"Zaklad"_s, zaklad},
                {u"Sazba"_s, sazba},
                {u"Celkem"_s, celkem}});
    }
    void Bonuses()
    {
        const double zaklad = f.Number(u"PrémieZákl"_s), sazba = f.Number(u"PrémieP"_s);
        // The premium's total is calculated from base and rate, since the old record is read for
        // just these two.
        Component(u"PREM"_s, u"P"_s, u"Prémie"_s, zaklad, sazba, payroll::ComputeSlozkaCastka(u"P"_s, zaklad, sazba));
        for (const QChar l : u"ABCDE"_s) {
            const double odm = f.Number(u"Odm%1"_s.arg(l));
            // Skipped before the calculation, so an unused letter of type P in a month without
            // hours raises no error.
            if (odm == 0)
                continue;
            const QString typ = f.Text(u"OdmTyp%1"_s.arg(l)), nazev = f.Text(u"Odměny%1T"_s.arg(l));
            // A reward that cannot be computed fails alone, with its reason.
            c.Item(
                [&] {
                    // Runs inside Item because type P may throw. Component opens a further unit
                    // through Detail, which handles its own failure, so one bad reward is counted
                    // once and not twice.
                    const double celkem = MonthlyRewardAmount(typ, odm, f.Number(u"OdpracDny"_s),
                                                              f.Number(u"HodVMěsíci"_s), f.Number(u"OdpracHod"_s));
                    // The untouched old amount goes into Zaklad and the result into Celkem: a "-"
                    // reward of 500 is stored as SAN with Zaklad 500 and Celkem -500.
                    Component(MonthlyRewardComponentCode(typ), u"O"_s, nazev, odm, 0.0, celkem);
                },
                m_label + u": "_s + nazev);
        }
    }
    void Deductions()
    {
        // These must be the same columns that were given to WageFieldNames, otherwise their fields
        // were never looked up.
        for (const TMDeductionColumns& d : m_deductions)
            if (f.Number(d.Castka) != 0) {
                TMValues values = DeductionValues(f, d, m_prefixes);
                // Has to be read before the list is moved into Detail; the text is a copy and
                // stays valid afterwards.
                const QString nazev = values.front().second.toString();
                Detail(m.taMz2Srazky, nazev, std::move(values));
            }
    }
    void Absences()
    {
        // The last line shares code NEM and type N with sickness and differs by taking its name
        // from the old text NDJTxt.
        const struct {
            const char16_t *skladba, *typ, *nazev, *nazevOld, *dny, *castka, *symb;
        } rows[] = {{u"NEM", u"N", u"Nemoc", nullptr, u"NDNemDnyK", u"NDNem", u"NDNemSymb"},
                    {u"OCR", u"O", u"OČR", nullptr, u"NDODnyK", u"NDO", u"NDOSymb"},
                    {u"PPM", u"P", u"Mateřská", nullptr, u"NDMDnyK", u"NDM", u"NDMSymb"},
                    {u"NEM", u"N", nullptr, u"NDJTxt", u"NDJDnyK", u"NDJ", u"NDJSymb"}};
        for (const auto& r : rows) {
            const double castka = f.Number(QString::fromUtf16(r.castka));
            // The amount decides here, unlike in Compensations: days without an amount leave no
            // row.
            if (castka == 0)
                continue;
            const QString nazev = r.nazev ? QString::fromUtf16(r.nazev) : f.Text(QString::fromUtf16(r.nazevOld));
            // The old record has one symbol text per absence, from which both the variable and the
            // constant symbol are cut; SpecSym is therefore stored empty.
            const TMSymbols symbols = SplitPayrollSymbol(f.Text(QString::fromUtf16(r.symb)), m_prefixes);
            Detail(m.taMz2Neodpr, nazev,
                   {{u"Skladba"_s, QString::fromUtf16(r.skladba)},
                    {u"TypSkladby"_s, QString::fromUtf16(r.typ)},
                    {u"Nazev"_s, nazev},
                    {u"Dny"_s, f.Number(QString::fromUtf16(r.dny))},
                    {u"Castka"_s, castka},
                    {u"VarSym"_s, symbols.VarSym},
                    {u"KonSym"_s, symbols.KonSym},
                    {u"SpecSym"_s, u""_s}});
        }
    }
    void Benefits()
    {
        for (const QChar l : u"ABCD"_s) {
            const double castka = f.Number(u"Dávky%1"_s.arg(l));
            if (castka == 0)
                continue;
            // The name is free text from the old record and may be empty; it serves both as the
            // stored name and as the label in the log.
            const QString nazev = f.Text(u"Dávky%1T"_s.arg(l));
            Detail(m.taMz2Davky, nazev, {{u"Nazev"_s, nazev}, {u"Castka"_s, castka}});
        }
    }

    TMStepCourse& c;
    // The field pointers are looked up once, and reading through them gives the record the file
    // stands on, so Append must finish before the walk moves on.
    const TMFields& f;
    TdmM& m;
    const TMSymbolPrefixes& m_prefixes;
    const std::vector<TMDeductionColumns>& m_deductions;
    // True when the file's name without its extension is MZDYar in any letter case. Append then
    // refuses a wage whose employee, year and month are already in taMzdy, so the MZDY file has to
    // be converted before the archive.
    const bool m_archive;
    // This and the members below belong to the current record. Append sets them before the first
    // detail is written, and the detail methods only read them.
    int m_klic = 0;
    QDate m_datum;
    QString m_prac, m_label;
};

}  // namespace

// False means either that a table group could not be held, with nothing converted, or that the
// progress callback stopped the walk, in which case the records already transferred are not undone
// here.
bool ImportPelornDosWages(TdmM& module, data::TConversionRun& run, exchange::TFandData& file,
                          const data::TImportProgressFunc& progress, int& errors, int interval)
{
    TMStepCourse c(module, run, file, progress, errors, interval);
    // Needed although no employee is written: names and daily hours are read from the employee
    // data, and the group includes the key generators' table. Declared before the wage group, it
    // is released after it.
    TMBatchGroup employees(run, EmployeeTableGroup(module));
    if (!employees.Held())
        return false;
    TMBatchGroup wages(run, WageTableGroup(module));
    if (!wages.Held())
        return false;
    // Done once both groups are held and before the first key is drawn, so new keys do not collide
    // with wage rows already in the tables.
    SyncWageKeyGenerators(module);
    c.Heading(u"Import měsíčních mezd"_s);
    const std::vector<TMDeductionColumns> deductions = PayrollDeductionColumns();
    // Throws when the old layout lacks a field, before the first record is read; the two groups
    // are then released by their destructors.
    const TMFields f(c, WageFieldNames(deductions));
    const TMSymbolPrefixes prefixes = ReadPayrollSymbolPrefixes();
    TWage wage(c, f, prefixes, deductions);
    const bool ended = c.Records([&](QString& period, QString& prijmeni) { wage.Append(period, prijmeni); });
    // A stopped walk gets no count line, since its numbers would cover just part of the file.
    if (ended)
        c.CountLine();
    return ended;
}

}  // namespace pelorn::exchange::conversion
