/*
 * Carries old payroll records into the new tables by steps that share one course. A step builds a
 * TMStepCourse, looks up its old fields through Field or TMFields, and lets Records walk the old
 * file with a savepoint around each record; Item puts a nested savepoint around a single row. Old
 * values become name/value lists, which InsertPayrollRow and UpdatePayrollRows trim, cut and stamp
 * before binding them. EConversionFailed passes through both Records and Item, while other
 * standard exceptions are counted in the error counter shared with the caller. Table groups and
 * key generators have to be ready before the walk draws its first key.
 */
#include "exchange/conversion/modules/QCnvMShared.h"

#include "data/DataModLsys.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "exchange/conversion/QCnvHelpers.h"
#include "foundation/fand/QGFandData.h"
#include "foundation/FDBTable.h"
#include "foundation/FErrors.h"
#include "ledger/data/DataModL.h"
#include "payroll/data/DataModM.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Transaction.h"
#include "warehouse/fand/QSFandRows.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>

#include <climits>

namespace pelorn::exchange::conversion {

using db::SqlBuilder;
using payroll::TdmM;
using namespace Qt::Literals::StringLiterals;

namespace {

// Spaces and NUL characters go from the end only; leading blanks and tabs stay. A text of nothing
// but blanks comes out empty.
QString WithoutTrailingBlanks(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && (text.at(end - 1) == u' ' || text.at(end - 1) == QChar(0)))
        --end;
    return text.left(end);
}

// The values as the table stores them, with the change stamps.
void StoredValues(TFTable& table, const TMValues& values, QStringList& fields, QVariantList& stored)
{
    // Both output lists grow together, so fields[i] always names stored[i]; the SQL builder relies
    // on that pairing.
    for (const auto& [name, value] : values) {
        const dataset::TField* field = table.FindField(name);
        QVariant v = value;
        // Values of other types, and names the table lacks, pass unchanged. Blanks are dropped
        // before the cut, so "ABCDEF  " in a field of size 4 is stored as "ABCD"; a size of 0
        // means no cut.
        if (field && value.typeId() == QMetaType::QString) {
            QString text = WithoutTrailingBlanks(value.toString());
            if (field->Size() > 0)
                text = text.left(field->Size());
            // A text is stored empty, never as none.
            v = text.isNull() ? u""_s : text;
        }
        fields << name;
        stored << v;
    }
    // A stamp is added only when the caller gave no value of its own, so an explicit Zmeneno or
    // UID wins and no column is named twice.
    if (table.FindField(u"Zmeneno"_s) && !fields.contains(u"Zmeneno"_s)) {
        fields << u"Zmeneno"_s;
        stored << QDateTime::currentDateTime();
    }
    if (table.FindField(u"UID"_s) && !fields.contains(u"UID"_s)) {
        fields << u"UID"_s;
        stored << data::CurrentUserId();
    }
}

}  // namespace

// --- symbols and the import year -------------------------------------------------------

TMSymbolPrefixes ReadPayrollSymbolPrefixes()
{
    const TConversionPrefixes read = ReadConversionPrefixes(data::ProgramDataDir(), data::UtilsDir());
    return {read.PrefVS, read.PrefKS};
}

TMSymbols SplitPayrollSymbol(const QString& text, const TMSymbolPrefixes& prefixes)
{
    // Works on a copy, and the slashes go before the prefixes are looked for, so 12/34 is seen as
    // 1234 by both extractions.
    QString rest = text;
    rest.remove(u'/');
    TMSymbols symbols;
    symbols.VarSym = ExtractPrefixedValue(prefixes.PrefVS, rest);
    symbols.KonSym = ExtractPrefixedValue(prefixes.PrefKS, rest);
    return symbols;
}

int ImportedPayrollYear(data::TConversionRun& run)
{
    if (run.MzOb)
        return *run.MzOb;
    // The fallback year is written back into the run. Later calls then return the same year, even
    // across New Year, and the protocol line appears once.
    const int year = QDate::currentDate().year();
    run.MzOb = year;
    run.Report(QString(), u"Mzdové období starých dat nebylo převedeno, mzdy se převádějí do roku %1."_s.arg(year));
    return year;
}

// --- table groups ----------------------------------------------------------------------

TMBatchGroup::TMBatchGroup(const data::TConversionRun& run, const std::vector<TFTable*>& tables)
{
    for (TFTable* t : tables) {
        // A table joins m_taken only after it has opened, so on a refusal Release closes the
        // earlier ones and leaves the refused table alone.
        if (!t->OpenForBatch(run.Unit == nullptr)) {
            Release();
            return;
        }
        m_taken.push_back(t);
    }
    m_held = true;
}

TMBatchGroup::~TMBatchGroup() { Release(); }

// May be called repeatedly: after the first call the list is empty, so the destructor finds
// nothing left to do. Exceptions stop here because one leaving the destructor would end the
// program, and the remaining tables must still be closed.
void TMBatchGroup::Release()
{
    for (auto it = m_taken.rbegin(); it != m_taken.rend(); ++it)
        try {
            (*it)->CloseForBatch();
        } catch (const std::exception&) {
            // The table keeps the state the failed restore left.
        }
    m_taken.clear();
    m_held = false;
}

std::vector<TFTable*> EmployeeTableGroup(TdmM& m)
{
    std::vector<TFTable*> group{&m.Ledger().taAdresy, &m.taZamest,   &m.taZa2Deti,  &m.taZa2Prijm,  &m.taZa2OpSloz,
                                &m.taZa2OpSr,         &m.taZa2Dovol, &m.taZa2RocVz, &m.taZa2OpNezdC};
    // Without the system module the group goes without taKlice. Being last in the list, it is
    // taken last and given back first.
    if (data::dmLsys)
        group.push_back(&data::dmLsys->taKlice);
    return group;
}

// taKlice is not in this group, so a step that draws wage keys holds the employee group beside it,
// as ImportPelornDosWages does.
std::vector<TFTable*> WageTableGroup(TdmM& m)
{
    return {&m.taMzdy,     &m.taMz2Srazky, &m.taMz2Davky,  &m.taMz2Neodpr, &m.taMz2Vykaz,
            &m.taMz2Pripl, &m.taMz2Nahr,   &m.taMz2Slozky, &m.taMz2NezdC};
}

namespace {

void DeleteRows(db::Database& database, const std::vector<TFTable*>& tables)
{
    for (TFTable* t : tables)
        database.exec(SqlBuilder::remove(database.requireTable(t->TableName())));
}

void SyncGenerators(const std::vector<TFTable*>& tables)
{
    // Does nothing without the system module; its absence then shows at the first NextPayrollKey,
    // which throws.
    if (!data::dmLsys)
        return;
    for (TFTable* t : tables)
        data::dmLsys->SyncKeyGenerator(t);
}

}  // namespace

void EmptyEmployeeTables(TdmM& m)
{
    // The employee group holds more than is emptied here: taAdresy, taZa2OpNezdC and taKlice keep
    // their rows.
    DeleteRows(m.SharedDb(),
               {&m.taZamest, &m.taZa2Deti, &m.taZa2Prijm, &m.taZa2OpSloz, &m.taZa2OpSr, &m.taZa2Dovol, &m.taZa2RocVz});
}

void EmptyWageTables(TdmM& m)
{
    DeleteRows(m.SharedDb(), {&m.taMzdy, &m.taMz2Srazky, &m.taMz2Davky, &m.taMz2Neodpr, &m.taMz2Vykaz, &m.taMz2Pripl,
                              &m.taMz2Nahr, &m.taMz2Slozky});
}

void SyncRepeatedItemKeyGenerators(TdmM& m) { SyncGenerators({&m.taZa2OpNezdC, &m.taZa2OpSloz, &m.taZa2OpSr}); }

void SyncWageKeyGenerators(TdmM& m)
{
    SyncGenerators({&m.taMzdy, &m.taMz2Vykaz, &m.taMz2Neodpr, &m.taMz2NezdC, &m.taMz2Nahr, &m.taMz2Pripl,
                    &m.taMz2Slozky, &m.taMz2Davky, &m.taMz2Srazky});
}

// --- rows --------------------------------------------------------------------------------

void InsertPayrollRow(db::Database& database, TFTable& table, const TMValues& values)
{
    QStringList fields;
    QVariantList stored;
    StoredValues(table, values, fields, stored);
    database.exec(SqlBuilder::insert(database.requireTable(table.TableName()), fields, stored));
}

void UpdatePayrollRows(db::Database& database, TFTable& table, const TMValues& values, const QStringList& keys,
                       const QVariantList& keyValues)
{
    // Only the new values go through StoredValues. The key values are compared as given, so a text
    // key must already have its stored form.
    QStringList fields;
    QVariantList stored;
    StoredValues(table, values, fields, stored);
    database.exec(SqlBuilder::update(database.requireTable(table.TableName()), fields, stored,
                                     SqlBuilder::equals(keys, keyValues)));
}

QString OldText(const exchange::TFandField* field)
{
    // A field the layout lacks reads as an empty text, not as none.
    return field ? WithoutTrailingBlanks(field->AsRawString()) : u""_s;
}

QDateTime OldDate(const exchange::TFandField* field)
{
    // The cast gives null both for a null pointer and for a field of another type, so callers need
    // only test the returned date for validity.
    const auto* date = dynamic_cast<const exchange::TFandFieldD*>(field);
    return date ? date->AsDateTime() : QDateTime();
}

void RefuseStoredKey(db::Database& database, TFTable& table, const QStringList& keys, const QVariantList& values,
                     const QString& caption)
{
    // The two lists pair key names with values by position. Values 5 and 2024 with caption "X"
    // give the message "X 5 2024 již existuje.".
    if (database.rowCount(database.requireTable(table.TableName()), SqlBuilder::equals(keys, values)) > 0) {
        QStringList shown;
        for (const QVariant& v : values)
            shown << v.toString();
        throw Exception(u"%1 %2 již existuje."_s.arg(caption, shown.join(u' ')));
    }
}

int NextPayrollKey(TFTable& table)
{
    // Throws instead of returning a made-up key, so no row is written under a number the generator
    // did not issue.
    if (!data::dmLsys)
        throw Exception(u"Generátor klíčů tabulky %1 není dostupný."_s.arg(table.TableName()));
    return data::dmLsys->KeyGenNext(table.TableName());
}

QStringList LetteredNames(const QString& pattern, const QString& letters)
{
    QStringList names;
    // The names follow the order of the letters: "Odm%1" with "ABC" gives OdmA, OdmB, OdmC.
    for (const QChar l : letters)
        names << pattern.arg(l);
    return names;
}

std::vector<TMDeductionColumns> PayrollDeductionColumns()
{
    std::vector<TMDeductionColumns> columns{
        {u"Spoření"_s, u"Spoření"_s, u"FirmaSpoř"_s, u"SpořÚčet"_s, u"BÚSpoř"_s, u"SymbSpoř"_s, u"SpSymSpoř"_s},
        {u"Pojištění"_s, u"Pojištění"_s, u"FirmaPoj"_s, u"PojÚčet"_s, u"BÚPoj"_s, u"SymbPoj"_s, u"SpSymPoj"_s},
        {u"Výživné"_s, u"Výživné"_s, u"FirmaVýživ"_s, u"VýživÚčet"_s, u"BÚVýživ"_s, u"SymbVýživ"_s, u"SpSymVýživ"_s}};
    // Letter A gives the name field "SrážkyAT" and the amount field "SrážkyA". Because these two
    // differ, the name is read from the old record, unlike the three fixed sets above.
    for (const QChar l : u"ABCDEF"_s)
        columns.push_back({u"Srážky%1T"_s.arg(l), u"Srážky%1"_s.arg(l), u"FirmaSr%1"_s.arg(l), u"Sráž%1Účet"_s.arg(l),
                           u"BÚSráž%1"_s.arg(l), u"SymbSráž%1"_s.arg(l), u"SpSym%1"_s.arg(l)});
    return columns;
}

QStringList DeductionFieldNames(const std::vector<TMDeductionColumns>& columns)
{
    QStringList names;
    for (const TMDeductionColumns& d : columns) {
        // A fixed set has no name field, and adding Nazev would list its amount twice. Three fixed
        // sets of 6 names and six lettered sets of 7 make 60 names.
        if (d.Nazev != d.Castka)
            names << d.Nazev;
        names << d.Castka << d.Firma << d.Ucet << d.BaUcet << d.Symb << d.SpecSym;
    }
    return names;
}

TMValues DeductionValues(const TMFields& f, const TMDeductionColumns& d, const TMSymbolPrefixes& prefixes)
{
    const QString ucet = f.Text(d.BaUcet);
    const TMSymbols symbols = SplitPayrollSymbol(f.Text(d.Symb), prefixes);
    // Nazev has to stay the first pair, because TWage::Deductions takes the label of the row from
    // the front of this list.
    return {{u"Nazev"_s, d.Nazev == d.Castka ? d.Nazev : f.Text(d.Nazev)},
            {u"Castka"_s, f.Number(d.Castka)},
            {u"Firma"_s, f.Text(d.Firma)},
            {u"UcetMD"_s, u""_s},
            {u"UcetD"_s, f.Text(d.Ucet)},
            {u"BaUcet"_s, AccountNumberPart(ucet)},
            {u"KodBanky"_s, BankCodePart(ucet)},
            {u"VarSym"_s, symbols.VarSym},
            {u"KonSym"_s, symbols.KonSym},
            {u"SpecSym"_s, f.Text(d.SpecSym)},
            {u"Druh"_s, u""_s}};
}

QString FailureText(const std::exception& e) { return ErrorText(e); }

// --- the common course of a step -------------------------------------------------------

TMStepCourse::TMStepCourse(TdmM& module, data::TConversionRun& run, exchange::TFandData& file,
                           const data::TImportProgressFunc& progress, int& errors, int interval)
    : Module(module),
      Run(run),
      File(file),
      Database(run.Unit ? *run.Unit : module.SharedDb()),
      Interval(qMax(1, interval)),
      m_progress(progress),
      m_errors(errors)
{
}

exchange::TFandField* TMStepCourse::Field(const QString& name, bool required)
{
    exchange::TFandField* field = File.Fields().FindField(name);
    // A missing required name is collected, not raised at once, so RequireFields can list them
    // together. The null returned for an optional field is accepted by OldText and OldDate.
    if (!field) {
        if (required)
            m_missing << name;
        else
            Run.Report(File.FileName(), u"Údaj %1 ve starých datech chybí, převádí se jako prázdný."_s.arg(name));
    }
    return field;
}

void TMStepCourse::RequireFields() const
{
    if (!m_missing.isEmpty())
        throw exchange::EFandDataError(u"Nebyly nalezeny definice údajů pro %1"_s.arg(
            QFileInfo(File.FileName()).fileName() + u" ("_s + m_missing.join(u", "_s) + u')'));
}

TMFields::TMFields(TMStepCourse& c, const QStringList& names)
{
    // Looks up the whole list before checking, so one exception names everything that is missing.
    // After construction no pointer in m_fields is null, which Number and Flag depend on.
    for (const QString& name : names)
        m_fields.insert(name, c.Field(name));
    c.RequireFields();
}

void TMStepCourse::Heading(const QString& text) const { data::WriteWorkLogLine(text); }

bool TMStepCourse::Records(const std::function<void(QString& id1, QString& id2)>& record, bool logged)
{
    for (File.First(); !File.Eof(); File.Next()) {
        // Passed by reference and filled as the record learns them, so a failure halfway still
        // logs what was known by then.
        QString id1, id2;
        try {
            db::Savepoint unit(Database);
            record(id1, id2);
            unit.release();
            // Counted after the release, so a record whose release fails counts as failed and not
            // as transferred.
            ++Transferred;
        } catch (const data::EConversionFailed&) {
            // Must stay ahead of the general handler: this exception ends the conversion and is
            // not the failure of one record.
            throw;
        } catch (const std::exception& e) {
            ++Failed;
            ++m_errors;
            if (logged) {
                data::WriteWorkLogLine(id1 + u' ' + id2);
                data::WriteWorkLogLine(u"  chyba: "_s + FailureText(e));
            }
        }
        // Interval is at least 1, so the remainder is always defined. With 50 the progress is
        // called at 50, 100 and so on, failed records included, and a shorter file never calls it.
        // Large counts are capped at INT_MAX before narrowing.
        const qint64 recNo = File.RecNo() + 1;
        if (m_progress && recNo % Interval == 0 &&
            !m_progress(int(qMin<qint64>(recNo, INT_MAX)), int(qMin<qint64>(File.RecordCount(), INT_MAX)),
                        File.FileName()))
            return false;
    }
    return true;
}

void TMStepCourse::CountLine() const
{
    data::WriteWorkLogLine(warehouse::FormatTransferCounts(Transferred, 0, Failed));
}

void TMStepCourse::Item(const std::function<void()>& write, const QString& label)
{
    try {
        db::Savepoint unit(Database);
        write();
        unit.release();
    } catch (const data::EConversionFailed&) {
        throw;
    } catch (const std::exception& e) {
        // Raises the shared counter but not Failed, and returns normally, so the surrounding
        // record carries on and can still count as transferred. With an empty label the failure is
        // counted without a log line.
        ++m_errors;
        if (!label.isEmpty()) {
            data::WriteWorkLogLine(label);
            data::WriteWorkLogLine(u"  chyba: "_s + FailureText(e));
        }
    }
}

}  // namespace pelorn::exchange::conversion
