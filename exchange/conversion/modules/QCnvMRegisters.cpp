// The payroll parameters and the seven registers of the DOS edition: steps
// 1 to 9 of the payroll's conversion.
#include "exchange/conversion/modules/QCnvMImport.h"

#include "exchange/conversion/modules/QCnvMShared.h"
#include "foundation/fand/QGFandData.h"
#include "foundation/FDBTable.h"
#include "foundation/FErrors.h"
#include "payroll/data/DataModM.h"
#include "payroll/data/QMImport.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <QDate>

#include <cmath>
#include <map>
#include <memory>

namespace pelorn::exchange::conversion {

using db::SqlBuilder;
using payroll::TdmM;
using namespace Qt::Literals::StringLiterals;

namespace {

// The one row of the payroll parameters: its key, or none.
std::optional<std::pair<int, int>> ParZprRow(db::Database& database, TdmM& m)
{
    // Sorting by year and then month makes the earliest period the answer if the table holds more
    // than one row: of (2007, 12) and (2008, 1) the pair is (2007, 12).
    SqlBuilder q;
    q.raw(u"select "_s).identList({u"Rok"_s, u"Mesic"_s}).raw(u" from "_s);
    q.ident(database.requireTable(m.taMParZpr.TableName())).raw(u" order by 1, 2"_s);
    db::Statement st = database.prepare(q);
    // An empty table is not an error here. StoreParZpr takes the missing key as the sign to insert
    // a row instead of updating one.
    if (!st.next())
        return std::nullopt;
    return std::make_pair(st.value(0).toInt(), st.value(1).toInt());
}

// Sets the values on the parameters row; an empty table gets a row with
// the period a new parameters row has and these values.
void StoreParZpr(db::Database& database, TdmM& m, TMValues values)
{
    // The key just read is the condition of the update, so repeated calls keep writing to the same
    // row. That is how the settings step and the working-time step, which pass different columns,
    // both end up in one parameters row.
    if (const auto key = ParZprRow(database, m)) {
        UpdatePayrollRows(database, m.taMParZpr, values, {u"Rok"_s, u"Mesic"_s}, {key->first, key->second});
        return;
    }
    // Only the year and month are taken from the defaults; any other default is left out, so the
    // new row holds just the key and the caller's values. The period comes from today's date, not
    // from the period of the old record. The values are received by copy, so adding to them does
    // not touch the caller's list.
    for (const auto& [name, value] : TdmM::ParZprDefaults(QDate::currentDate()))
        if (name == u"Rok"_s || name == u"Mesic"_s)
            values.emplace_back(name, value);
    InsertPayrollRow(database, m.taMParZpr, values);
}

// Spaces around the number are accepted, so " 15 " gives 15, while an empty text or "15,5" throws
// with the caption and the trimmed text in the message. Zero and negative numbers pass, as no
// range is checked here.
int WholeNumberOfText(const QString& raw, const QString& caption)
{
    bool ok = false;
    const int value = raw.trimmed().toInt(&ok);
    if (!ok)
        throw Exception(u"%1 \"%2\" není celé číslo."_s.arg(caption, raw.trimmed()));
    return value;
}

// A register of code and texts: emptied after its fields are found, then
// one row of each old record, a code the table holds refused before it is
// written.
struct TRegisterColumn {
    // Old names the column of the DOS file and Target the column of the payroll table. With Number
    // set the value is read as a floating-point number, otherwise as text through OldText.
    QString Old, Target;
    bool Number = false;
};
// The column list must not be empty and its order matters. The first column is the key that is
// checked for repeats and reported as the first identifier; the second, when it is text, becomes
// the second identifier.
bool ImportRegister(TMStepCourse& c, TFTable& table, const QString& heading,
                    const std::vector<TRegisterColumn>& columns)
{
    // The guard lives until the function returns, so it spans both the emptying of the table and
    // the inserts. When it is not held, the step ends before the heading and before anything is
    // deleted.
    TMBatchGroup hold(c.Run, {&table});
    if (!hold.Held())
        return false;
    c.Heading(heading);
    // The pointers are kept in the order of the columns, because the loop over a record pairs
    // fields[i] with columns[i].
    std::vector<exchange::TFandField*> fields;
    for (const TRegisterColumn& col : columns)
        fields.push_back(c.Field(col.Old));
    c.RequireFields();
    c.Database.exec(SqlBuilder::remove(c.Database.requireTable(table.TableName())));
    const bool ended = c.Records([&](QString& id1, QString& id2) {
        TMValues values;
        for (size_t i = 0; i < columns.size(); ++i)
            values.emplace_back(columns[i].Target,
                                columns[i].Number ? QVariant(fields[i]->AsFloat()) : QVariant(OldText(fields[i])));
        // The identifiers are handed out before the key check and the insert, so they are already
        // set if either of these throws. A register with a single column, or with a number in the
        // second, has an empty second identifier.
        id1 = values.front().second.toString();
        id2 = values.size() > 1 && !columns[1].Number ? values[1].second.toString() : QString();
        // The table was emptied above, so a code found here comes from an earlier record of the
        // same old file. The first record with the code stays and the later one is refused.
        RefuseStoredKey(c.Database, table, {columns.front().Target}, {values.front().second}, u"Záznam"_s);
        InsertPayrollRow(c.Database, table, values);
    });
    if (!ended)
        return false;
    c.CountLine();
    return true;
}

}  // namespace

// Nothing is deleted in this step: each record is written over the one parameters row, so with
// several records the last one stored wins.
bool ImportPelornDosPayrollSettings(TdmM& module, data::TConversionRun& run, exchange::TFandData& file,
                                    const data::TImportProgressFunc& progress, int& errors, int interval)
{
    TMStepCourse c(module, run, file, progress, errors, interval);
    TMBatchGroup hold(c.Run, {&module.taMParZpr});
    if (!hold.Held())
        return false;
    c.Heading(u"Import parametrů zpracování mezd"_s);
    exchange::TFandField* obdobi = c.Field(u"MzdovéObd"_s);
    exchange::TFandField* zaokr = c.Field(u"ZaokrPrům"_s);
    exchange::TFandField* den = c.Field(u"DenVýplaty"_s);
    exchange::TFandField* saldoMzdy = c.Field(u"Saldo_Mzdy"_s);
    exchange::TFandField* saldo331 = c.Field(u"Saldo331"_s);
    exchange::TFandField* saldo366 = c.Field(u"Saldo366"_s);
    exchange::TFandField* radaU = c.Field(u"PrefDoklÚč"_s);
    exchange::TFandField* radaP = c.Field(u"PrefDoklPZ"_s);
    // No value is taken from this column; it is only looked up together with the others ahead of
    // RequireFields.
    c.Field(u"ZakPojZam"_s);
    c.RequireFields();
    std::optional<int> year;
    // ZaokrPrumNahr gets the old value cut to a whole number towards zero and with its sign
    // turned: 2 is stored as -2, and -1.5 as 1. A payment day that is not a whole number throws
    // while the list of values is being built, so StoreParZpr is not called for that record.
    const bool ended = c.Records([&](QString&, QString&) {
        const QDateTime period = OldDate(obdobi);
        StoreParZpr(c.Database, module,
                    {{u"ZaokrPrumNahr"_s, -static_cast<int>(std::trunc(zaokr->AsFloat()))},
                     {u"DenVyplaty"_s, WholeNumberOfText(den->AsRawString(), u"Den výplaty"_s)},
                     {u"UctovatZaPrac"_s, saldoMzdy->AsBoolean()},
                     {u"Saldo331"_s, saldo331->AsBoolean()},
                     {u"Saldo366"_s, saldo366->AsBoolean()},
                     {u"DoklRadaU"_s, OldText(radaU)},
                     {u"DoklRadaP"_s, OldText(radaP)}});
        // This is reached only when the parameters were stored without an exception. A stored
        // record without a valid period clears the year an earlier record may have left.
        year = period.isValid() ? std::optional<int>(period.date().year()) : std::nullopt;
    });
    // The year of the old period counts only with the parameters stored.
    if (c.Transferred > 0 && year)
        run.MzOb = year;
    // The year has been handed to the run before this test, so a course that ended early can still
    // have set it. Only the count line is left out then.
    if (!ended)
        return false;
    c.CountLine();
    return true;
}

// This is the second half of the parameters. It writes its columns to the row left by
// ImportPelornDosPayrollSettings and leaves that step's columns alone; without such a row
// StoreParZpr inserts one.
bool ImportPelornDosWorkingTime(TdmM& module, data::TConversionRun& run, exchange::TFandData& file,
                                const data::TImportProgressFunc& progress, int& errors, int interval)
{
    TMStepCourse c(module, run, file, progress, errors, interval);
    TMBatchGroup hold(c.Run, {&module.taMParZpr});
    if (!hold.Held())
        return false;
    c.Heading(u"Import parametrů zpracování mezd, 2.část"_s);
    // Each pair gives the old column and the column of the parameters that takes its number. The
    // values are copied as floating-point numbers with no conversion, so a new column of this sort
    // needs only another pair.
    const struct {
        const char16_t *old, *target;
    } columns[] = {{u"ÚvazekDnů", u"TydUvazDnu"}, {u"ÚvazekHod", u"TydUvazHod"}, {u"Přesčas", u"Prescas"},
                   {u"Svátek", u"Svatek"},        {u"Prostředí", u"Prostredi"},  {u"Noc", u"Noc"}};
    std::vector<std::pair<QString, exchange::TFandField*>> fields;
    for (const auto& col : columns)
        fields.emplace_back(QString::fromUtf16(col.target), c.Field(QString::fromUtf16(col.old)));
    c.RequireFields();
    const bool ended = c.Records([&](QString&, QString&) {
        // ZaklDovol has no source in the old file: it is set to 20 with each record, replacing
        // whatever the row held.
        TMValues values{{u"ZaklDovol"_s, 20.0}};
        for (const auto& [target, field] : fields)
            values.emplace_back(target, field->AsFloat());
        StoreParZpr(c.Database, module, values);
    });
    if (!ended)
        return false;
    c.CountLine();
    return true;
}

bool ImportPelornDosFunctions(TdmM& module, data::TConversionRun& run, exchange::TFandData& file,
                              const data::TImportProgressFunc& progress, int& errors, int interval)
{
    TMStepCourse c(module, run, file, progress, errors, interval);
    return ImportRegister(c, module.taFunkce, u"Import seznamu funkcí"_s,
                          {{u"Funkce"_s, u"Funkce"_s}, {u"Název"_s, u"Nazev"_s}});
}

bool ImportPelornDosContributionCategories(TdmM& module, data::TConversionRun& run, exchange::TFandData& file,
                                           const data::TImportProgressFunc& progress, int& errors, int interval)
{
    TMStepCourse c(module, run, file, progress, errors, interval);
    // The sickness insurance of the categories the starting data know.
    std::map<QString, QString> nem;
    {
        // The map is filled before the payroll table is held or emptied, so a failure to open or
        // read the image leaves the categories untouched. The block ends the statement first and
        // then closes the image, before the import begins.
        const std::unique_ptr<db::Database> image = payroll::OpenPayrollStartingImage();
        SqlBuilder q;
        q.raw(u"select "_s).identList({u"Odvod"_s, u"Nem"_s}).raw(u" from "_s);
        q.ident(image->requireTable(module.taOdvody.TableName()));
        db::Statement st = image->prepare(q);
        // If the image gave the same code twice, emplace would keep the first value.
        while (st.next())
            nem.emplace(st.text(0), st.text(1));
    }
    TMBatchGroup hold(c.Run, {&module.taOdvody});
    if (!hold.Held())
        return false;
    c.Heading(u"Import seznamu kategorií"_s);
    exchange::TFandField* odvod = c.Field(u"Odvod"_s);
    exchange::TFandField* nazev = c.Field(u"Název"_s);
    exchange::TFandField* zdrav = c.Field(u"ZdravPoj"_s);
    exchange::TFandField* soc = c.Field(u"SocPojišť"_s);
    exchange::TFandField* ossz = c.Field(u"OSSZ"_s, false);
    c.RequireFields();
    c.Database.exec(SqlBuilder::remove(c.Database.requireTable(module.taOdvody.TableName())));
    // The sign "%" becomes "P" and a blank value becomes "R". Anything else is passed on as it is,
    // since the trimming serves only the test for blank.
    const auto code = [](QString value) {
        if (value == u"%"_s)
            return u"P"_s;
        return value.trimmed().isEmpty() ? u"R"_s : value;
    };
    // A record with a blank code is stored under OST. Only one row can have that code, so a second
    // blank record, or a blank one after a real OST, is refused as a repeat.
    const bool ended = c.Records([&](QString& id1, QString& id2) {
        QString kod = OldText(odvod);
        if (kod.trimmed().isEmpty())
            kod = u"OST"_s;
        id1 = kod;
        id2 = OldText(nazev);
        RefuseStoredKey(c.Database, module.taOdvody, {u"Odvod"_s}, {kod}, u"Kategorie"_s);
        // The code is trimmed for this lookup only and stored as it was read. A category the image
        // does not know gets an empty Nem.
        const auto found = nem.find(kod.trimmed());
        InsertPayrollRow(c.Database, module.taOdvody,
                         {{u"Odvod"_s, kod},
                          {u"Nazev"_s, id2},
                          {u"ZdrPoj"_s, code(OldText(zdrav))},
                          {u"SocPoj"_s, code(OldText(soc))},
                          {u"OSSZ"_s, OldText(ossz)},
                          {u"Nem"_s, found == nem.end() ? QString() : found->second}});
    });
    if (!ended)
        return false;
    c.CountLine();
    return true;
}

bool ImportPelornDosCashDenominations(TdmM& module, data::TConversionRun& run, exchange::TFandData& file,
                                      const data::TImportProgressFunc& progress, int& errors, int interval)
{
    TMStepCourse c(module, run, file, progress, errors, interval);
    // The amount is both the only column and the key, so repeats are judged by number, and the
    // records carry no second identifier.
    return ImportRegister(c, module.taPlatidl, u"Import seznamu platidel"_s, {{u"Částka"_s, u"Castka"_s, true}});
}

bool ImportPelornDosInsurers(TdmM& module, data::TConversionRun& run, exchange::TFandData& file,
                             const data::TImportProgressFunc& progress, int& errors, int interval)
{
    TMStepCourse c(module, run, file, progress, errors, interval);
    TMBatchGroup hold(c.Run, {&module.taPojist});
    if (!hold.Held())
        return false;
    c.Heading(u"Import seznamu zdravotních pojišťoven"_s);
    exchange::TFandField* pojistovna = c.Field(u"Pojišťovna"_s);
    exchange::TFandField* au = c.Field(u"AU"_s);
    exchange::TFandField* symb = c.Field(u"Symb"_s);
    exchange::TFandField* klient = c.Field(u"Klient"_s, false);
    c.RequireFields();
    // The prefixes are read once for all records, and before the delete, so a failure to read them
    // leaves the insurers in place.
    const TMSymbolPrefixes prefixes = ReadPayrollSymbolPrefixes();
    c.Database.exec(SqlBuilder::remove(c.Database.requireTable(module.taPojist.TableName())));
    // The code is reported before the repeat check, but the name is known only after the partner's
    // values are read. A refused repeat is therefore identified by its code alone.
    const bool ended = c.Records([&](QString& id1, QString& id2) {
        const QString kod = OldText(pojistovna);
        id1 = kod;
        RefuseStoredKey(c.Database, module.taPojist, {u"Pojistovna"_s}, {kod}, u"Pojišťovna"_s);
        TMValues values{{u"Pojistovna"_s, kod}};
        // These values go into the row as they come. The name is also picked out of them as the
        // second identifier, which is left unset when they hold no Nazev.
        for (const auto& [name, value] : module.InsurerValuesOfPartner(kod)) {
            values.emplace_back(name, value);
            if (name == u"Nazev"_s)
                id2 = value.toString();
        }
        // Only the VarSym part of the split symbol is used, and every slash is dropped from it:
        // 123/456 is stored as 123456.
        QString varSym = SplitPayrollSymbol(OldText(symb), prefixes).VarSym;
        varSym.remove(u'/');
        values.emplace_back(u"AU"_s, OldText(au));
        values.emplace_back(u"VarSym"_s, varSym);
        values.emplace_back(u"Klient"_s, OldText(klient));
        InsertPayrollRow(c.Database, module.taPojist, values);
    });
    if (!ended)
        return false;
    c.CountLine();
    return true;
}

bool ImportPelornDosWorks(TdmM& module, data::TConversionRun& run, exchange::TFandData& file,
                          const data::TImportProgressFunc& progress, int& errors, int interval)
{
    TMStepCourse c(module, run, file, progress, errors, interval);
    // Sazba is the one numeric column here. The name stays second in the list because the shared
    // routine reports the second column beside the code.
    return ImportRegister(c, module.taPrace, u"Import seznamu prací"_s,
                          {{u"Práce"_s, u"Prace"_s},
                           {u"Název"_s, u"Nazev"_s},
                           {u"Jednotka"_s, u"Jednotka"_s},
                           {u"Sazba"_s, u"Sazba"_s, true}});
}

bool ImportPelornDosWorkplaces(TdmM& module, data::TConversionRun& run, exchange::TFandData& file,
                               const data::TImportProgressFunc& progress, int& errors, int interval)
{
    TMStepCourse c(module, run, file, progress, errors, interval);
    return ImportRegister(
        c, module.taPracov, u"Import seznamu pracovišť"_s,
        {{u"Pracoviště"_s, u"Pracoviste"_s}, {u"Název"_s, u"Nazev"_s}, {u"Středisko"_s, u"Stredisko"_s}});
}

bool ImportPelornDosEducation(TdmM& module, data::TConversionRun& run, exchange::TFandData& file,
                              const data::TImportProgressFunc& progress, int& errors, int interval)
{
    TMStepCourse c(module, run, file, progress, errors, interval);
    return ImportRegister(c, module.taVzdel, u"Import seznamu vzdělání"_s,
                          {{u"Vzdělání"_s, u"Vzdelani"_s}, {u"Název"_s, u"Nazev"_s}});
}

void InstallPelornDosPayrollSteps()
{
    payroll::TPelornDosSteps steps;
    // The position in this list is the step number less one: the settings at index 0 are step 1
    // and the employees at index 9 are step 10. Order matters, because the supplements (step 11)
    // empty the table to which the bonuses (12) and benefits (15) add, and the tax settings and
    // deductions update employee rows that must exist by then. The wages stand at both step 16 and
    // step 17.
    const payroll::TPelornDosStep registers[] = {ImportPelornDosPayrollSettings,
                                                 ImportPelornDosWorkingTime,
                                                 ImportPelornDosFunctions,
                                                 ImportPelornDosContributionCategories,
                                                 ImportPelornDosCashDenominations,
                                                 ImportPelornDosInsurers,
                                                 ImportPelornDosWorks,
                                                 ImportPelornDosWorkplaces,
                                                 ImportPelornDosEducation,
                                                 ImportPelornDosEmployees,
                                                 ImportPelornDosRepeatedSupplements,
                                                 ImportPelornDosRepeatedBonuses,
                                                 ImportPelornDosTaxSettings,
                                                 ImportPelornDosRepeatedDeductions,
                                                 ImportPelornDosRepeatedBenefits,
                                                 ImportPelornDosWages,
                                                 ImportPelornDosWages};
    // Each function goes to the slot of its own index, so inserting one in the middle of the list
    // renumbers all the steps after it.
    for (size_t i = 0; i < std::size(registers); ++i)
        steps.at(i) = registers[i];
    payroll::SetPelornDosSteps(std::move(steps));
}

}  // namespace pelorn::exchange::conversion
