// Kinds, accounts, VAT checks, turnovers, currencies, the address book, the
// own bank accounts and the texts register.

#include "ledger/data/DataModL.h"

#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QGRegisters.h"
#include "foundation/FRounding.h"
#include "ledger/data/QaLUtils.h"
#include "platform/dataset/SaveUnit.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TTable.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Transaction.h"

#include <cmath>

namespace pelorn::ledger {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;
using dataset::TTable;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// The first row of a query as texts (empty list when none).
QStringList FirstRowTexts(db::Database& database, const SqlBuilder& q, int columns)
{
    db::Statement st = database.prepare(q);
    QStringList row;
    // Only the first match is read and later ones are ignored. No match gives an empty list, while
    // a match with blank columns gives a list of blank texts; callers that must tell the two apart
    // test isEmpty().
    if (st.next())
        for (int i = 0; i < columns; ++i)
            row.append(st.text(i));
    return row;
}

// Table and field names go in through ident and only the key through value, so callers must take
// the names from known tables and fields, never from typed text.
SqlBuilder SelectWhere(const QStringList& fields, const QString& table, const QString& keyField, const QVariant& key)
{
    SqlBuilder q;
    q.raw(u"select "_s).identList(fields).raw(u" from "_s).ident(table);
    q.raw(u" where "_s).ident(keyField).raw(u" = "_s).value(key);
    return q;
}

// A closed table, or one in the middle of an edit or insert, is left as it is and keeps showing
// its old rows.
void RefreshIfBrowsing(TTable& table)
{
    if (table.Active() && table.State() == TDataSetState::dsBrowse)
        table.Refresh();
}

}  // namespace

// Inside a save unit the refresh waits for the commit, so the table does not reread rows that are
// not final yet. The callback holds a reference, so the table must outlive the unit; its state is
// tested when the callback runs, not when it is queued.
void TdmL::RefreshAfterSave(TTable& table)
{
    if (dataset::TSaveUnit* unit = dataset::TSaveUnit::Current()) {
        unit->AfterCommit([&table] { RefreshIfBrowsing(table); });
        return;
    }
    RefreshIfBrowsing(table);
}

// Setting a field to its own value changes no data, but as a write it makes the database lock the
// matching rows. Call it within an open transaction and before reading what the new values are
// computed from; without a transaction the lock would end with the statement.
void TdmL::LockRowsForUpdate(db::Database& database, const QString& table, const QString& field,
                             const SqlBuilder& condition)
{
    SqlBuilder lock;
    lock.raw(u"update "_s).ident(table).raw(u" set "_s).ident(field).raw(u" = "_s).ident(field);
    lock.where(condition);
    database.exec(lock);
}

// --- kinds and accounts -----------------------------------------------------------------------

bool TdmL::GetPostingAccounts(const QString& rada, const QString& druh, QString& ucetD, QString& ucetMD)
{
    ucetD.clear();
    ucetMD.clear();
    db::Database& database = SharedDb();
    const QString druhy = database.requireTable(taDruhy.TableName());
    SqlBuilder q = SelectWhere({u"UcetMD"_s, u"UcetD"_s, u"SmerPlatby"_s}, druhy, u"Druh"_s, druh);
    db::Statement st = database.prepare(q);
    int rows = 0;
    QString smer;
    // Reading goes on to a second row only to learn whether the kind is unique. An ambiguous kind
    // counts as not found, just like a missing one.
    while (st.next()) {
        if (++rows > 1)
            break;
        ucetMD = st.text(0);
        ucetD = st.text(1);
        smer = st.text(2);
    }
    if (rows != 1) {
        // With two rows the outputs already hold the accounts of the first, so they are emptied
        // again before the failure is returned.
        ucetD.clear();
        ucetMD.clear();
        return false;
    }
    const QStringList series = FirstRowTexts(
        database, SelectWhere({u"Ucet"_s}, database.requireTable(taDoklRady.TableName()), u"Rada"_s, rada), 1);
    const QString seriesUcet = series.isEmpty() ? QString() : series.first().trimmed();
    // The account of the document series replaces one side only, chosen by SmerPlatby. With kind
    // accounts MD 311 and D 602 and series account 221, "P" gives MD 221 and D 602, "V" gives MD
    // 311 and D 221, and other values leave both as they were. A blank series account changes
    // nothing.
    if (!seriesUcet.isEmpty()) {
        if (smer == u"P"_s)
            ucetMD = seriesUcet;
        else if (smer == u"V"_s)
            ucetD = seriesUcet;
    }
    return true;
}

// The accounts as stored with the kind, without the series account that GetPostingAccounts puts
// in. The outputs come here as MD then D, the reverse of GetPostingAccounts; both are plain
// strings, so the compiler will not notice a swap. Duplicate kinds are not refused: the first row
// wins.
bool TdmL::LookupDruhAccounts(const QString& druh, QString& ucetMD, QString& ucetD)
{
    db::Database& database = SharedDb();
    const QStringList row = FirstRowTexts(
        database, SelectWhere({u"UcetMD"_s, u"UcetD"_s}, database.requireTable(taDruhy.TableName()), u"Druh"_s, druh),
        2);
    ucetMD = row.value(0);
    ucetD = row.value(1);
    return !row.isEmpty();
}

QString TdmL::LookupDruhSloupec(const QString& druh)
{
    db::Database& database = SharedDb();
    return FirstRowTexts(database,
                         SelectWhere({u"Sloupec"_s}, database.requireTable(taDruhy.TableName()), u"Druh"_s, druh), 1)
        .value(0);
}

// The agenda decides first, and the direction counts only when the agenda is neither "PF" nor
// "VF". The kinds come from the company settings, with defaultKind standing in for a blank setting
// or an unmatched combination.
QString TdmL::GetDefaultDruhForDocument(const QString& agenda, const QString& typDokladu, const QString& defaultKind,
                                        const QString& direction)
{
    // Advance invoices ("Z") are paid under the advance kinds; invoices,
    // credit notes and the other documents under the invoice kinds.
    const bool advance = typDokladu == u"Z"_s;
    QString kind;
    if (agenda == u"PF"_s)
        kind = FirmaString(advance ? u"DruhZFAP"_s : u"DruhFAP"_s);
    else if (agenda == u"VF"_s)
        kind = FirmaString(advance ? u"DruhZFAV"_s : u"DruhFAV"_s);
    else if (direction == u"P"_s)
        kind = FirmaString(u"DruhOstatniPohl"_s);
    else if (direction == u"V"_s)
        kind = FirmaString(u"DruhOstatniZav"_s);
    return kind.trimmed().isEmpty() ? defaultKind : kind;
}

// True means a mismatch, with the text for the user in message. A false result also covers the
// cases where nothing could be compared: no open company, a blank kind or a kind not in the table.
bool TdmL::CheckDruhMatchesVat(const QString& druh, bool processVat, const QDate& datumDPH, QString& message)
{
    Q_UNUSED(datumDPH);
    message.clear();
    if (!IsFirmaOpen() || druh.trimmed().isEmpty())
        return false;
    db::Database& database = SharedDb();
    const QStringList row = FirstRowTexts(
        database, SelectWhere({u"TypDPH"_s}, database.requireTable(taDruhy.TableName()), u"Druh"_s, druh), 1);
    if (row.isEmpty())
        return false;
    // A kind counts as one with VAT as soon as its TypDPH is not blank; the value itself does not
    // matter here.
    const bool kindHasVat = !row.first().trimmed().isEmpty();
    if (kindHasVat && !processVat)
        message =
            u"Použitý druh účtování %1 je nastaven pro doklad s DPH. Zkontrolujte, zda se skutečně jedná o "
            u"doklad bez DPH nebo použijte jiný druh účtování."_s.arg(druh);
    else if (!kindHasVat && processVat)
        message =
            u"Použitý druh účtování %1 není nastaven pro doklad s DPH. Zkontrolujte, zda se jedná o doklad s "
            u"DPH nebo použijte jiný druh účtování."_s.arg(druh);
    return !message.isEmpty();
}

bool TdmL::IsVatAmountOutOfTolerance(bool isBasicRate, double reducedRate, double basicRate, double vat,
                                     double base) const
{
    // With no base and no VAT there is nothing to compare. A zero base with nonzero VAT still goes
    // through the check.
    if (base == 0.0 && vat == 0.0)
        return false;
    const double rate = isBasicRate ? basicRate : reducedRate;
    const int order = FirmaInt(u"DPHZaokMist"_s);
    const double fromBase = data::FirmaVatAmount(rate, base, order);
    const double fromGross = data::FirmaVatInGross(rate, base + vat, order);
    // The rounding of a split gross amount explains a difference up to
    // |fromBase − fromGross|; half a crown more is tolerated.
    const double difference = RoundEx(-2, std::fabs(fromBase - vat));
    // Both sides are rounded to two places, so that binary noise does not decide, and the limit
    // itself still passes. If fromBase and fromGross agree, the tolerance is 0.51: a difference of
    // 0.51 is accepted and 0.52 reported. If they differ by 0.17, the limit grows to 0.68.
    const double tolerance = RoundEx(-2, std::fabs(fromBase - fromGross) + 0.51);
    return difference > tolerance;
}

bool TdmL::ListAmountsWithoutVatReturnLine(const QString& typDPH, double zaklDPHz, double dphz, double zaklDPHs,
                                           double dphs, double bezDane, const QDate& date, QStringList& list)
{
    list.clear();
    // The line columns of the VAT-return layout in force at the date: before
    // 2001, before 1 May 2004, and from then (a missing date: the newest).
    QString prefix = u"ERadek"_s;
    // The limits are exclusive: 31 December 2000 still takes "Radek", 1 January 2001 takes
    // "RadekV11", and so does 30 April 2004, while 1 May 2004 takes "ERadek".
    if (date.isValid() && date < QDate(2001, 1, 1))
        prefix = u"Radek"_s;
    else if (date.isValid() && date < QDate(2004, 5, 1))
        prefix = u"RadekV11"_s;
    struct Amount {
        double value;
        const char* column;
        const char* label;
    };
    const Amount amounts[] = {
        {zaklDPHz, "ZakladZ", "základ daně v základní sazbě"}, {dphz, "DanZ", "daň v základní sazbě"},
        {zaklDPHs, "ZakladS", "základ daně ve snížené sazbě"}, {dphs, "DanS", "daň ve snížené sazbě"},
        {bezDane, "Zaklad0", "nezdanitelné plnění"},
    };
    // The columns are built in the order of amounts, so index i means the same item in amounts,
    // columns and lines. From 1 May 2004 the first one is ERadekZakladZ.
    QStringList columns;
    for (const Amount& a : amounts)
        columns.append(prefix + QString::fromUtf8(a.column));
    db::Database& database = SharedDb();
    const QStringList lines =
        FirstRowTexts(database, SelectWhere(columns, database.requireTable(taSDph.TableName()), u"TypDPH"_s, typDPH),
                      static_cast<int>(columns.size()));
    for (int i = 0; i < static_cast<int>(std::size(amounts)); ++i) {
        // An amount that rounds to zero at two places, such as 0.004, needs no line.
        if (RoundEx(-2, amounts[i].value) == 0.0)
            continue;
        // An unknown VAT type yields an empty lines list, and value(i) then returns a blank, so
        // each nonzero amount is reported.
        if (lines.value(i).trimmed().isEmpty())
            list.append(QString::fromUtf8(amounts[i].label));
    }
    return !list.isEmpty();
}

double TdmL::VatTypeAmountOrZero(const QString& typDPH, double amount)
{
    db::Database& database = SharedDb();
    const QStringList lines =
        FirstRowTexts(database,
                      SelectWhere({u"ERadekDanZ"_s, u"ERadekDanS"_s, u"ERadekDanZx"_s, u"ERadekDanSx"_s},
                                  database.requireTable(taSDph.TableName()), u"TypDPH"_s, typDPH),
                      4);
    // One filled column in a pair is enough for that pair. A type with ERadekDanZ and ERadekDanSx
    // filled therefore gives zero, while a type with lines in one pair only, or an unknown type,
    // returns the amount unchanged.
    const bool main = !lines.value(0).trimmed().isEmpty() || !lines.value(1).trimmed().isEmpty();
    const bool secondary = !lines.value(2).trimmed().isEmpty() || !lines.value(3).trimmed().isEmpty();
    return main && secondary ? 0.0 : amount;
}

// Recomputes the sums of the synthetic account from the stored analytic rows instead of adding a
// difference, so repeating the call does no harm. With excluding set, the row of ucet itself is
// left out of the sums and the count.
void TdmL::RollUpSyntheticAccount(const QString& ucet, bool excluding)
{
    // Only an analytic account has something to roll up: "311100" leads to the synthetic "311",
    // while "311" and "311" followed by blanks return at once.
    if (ucet.size() <= 3 || ucet.mid(3).trimmed().isEmpty())
        return;
    db::Database& database = SharedDb();
    const QString table = database.requireTable(taRozvrh.TableName());
    const QString su = ucet.left(3);
    // The synthetic row is stored as the three characters, with or without
    // the three trailing blanks of older data.
    SqlBuilder synthetic;
    synthetic.raw(u"("_s).ident(u"Ucet"_s).raw(u" = "_s).value(su).raw(u" or "_s).ident(u"Ucet"_s).raw(u" = "_s);
    synthetic.value(su + u"   "_s).raw(u")"_s);
    // The keys are read back exactly as stored, since the record locks below are taken by key and
    // the row may be written with or without the blanks.
    const QStringList syntheticKeys = [&]() {
        SqlBuilder q;
        q.raw(u"select "_s).ident(u"Ucet"_s).raw(u" from "_s).ident(table).where(synthetic);
        QStringList keys;
        db::Statement st = database.prepare(q);
        while (st.next())
            keys.append(st.text(0));
        return keys;
    }();
    // A missing synthetic row is not created here.
    if (syntheticKeys.isEmpty())
        return;
    // Inside one unit from the lock of the synthetic row to its new sums, so
    // that two stations rolling up one account never both write a sum that
    // misses the other's analytic row.
    auto tx = database.begin();
    LockRowsForUpdate(database, table, u"PocetAU"_s, synthetic);
    // Another user editing the synthetic row holds its lock.
    db::RecordLocks* locks = taRozvrh.RecordLocks();
    QStringList taken;
    // Frees only the locks taken by this call. Locks held before it are not in taken and stay with
    // their owner.
    const auto release = [&]() {
        for (const QString& key : taken)
            locks->release(table, key);
    };
    if (locks) {
        for (const QString& key : syntheticKeys) {
            if (locks->holds(table, key))
                continue;
            db::LockInfo holder;
            // On a refusal the locks already gained for the other spelling of the key are given
            // back before the error, which names the holder and the station, is thrown. No sums
            // have been written by then.
            if (!locks->tryAcquire(table, key, &holder)) {
                release();
                throw db::EngineError::recordLocked(holder.user, table, key).withHolderStation(holder.station);
            }
            taken.append(key);
        }
    }
    try {
        SqlBuilder analytic;
        analytic.raw(u"substr("_s).ident(u"Ucet"_s).raw(u", 1, 3) = "_s).value(su);
        // The synthetic row begins with the same three characters, so it must be kept out by its
        // trimmed length; otherwise its old sums would be added into its new ones.
        analytic.raw(u" and length(rtrim("_s).ident(u"Ucet"_s).raw(u")) > 3"_s);
        if (excluding)
            analytic.raw(u" and "_s).ident(u"Ucet"_s).raw(u" <> "_s).value(ucet);
        SqlBuilder sums;
        sums.raw(u"select coalesce(sum("_s).ident(u"PSMD"_s).raw(u"), 0), coalesce(sum("_s).ident(u"PSD"_s);
        sums.raw(u"), 0), coalesce(sum("_s).ident(u"ObratMD"_s).raw(u"), 0), coalesce(sum("_s).ident(u"ObratD"_s);
        sums.raw(u"), 0), count(*) from "_s).ident(table).where(analytic);
        db::Statement st = database.prepare(sums);
        QVariantList values;
        // The order of the values must match the field list of the update below. An aggregate
        // without grouping gives a row even when no analytic account is left, and coalesce turns
        // its empty sums into zeros, so the synthetic row falls to zero with a count of 0.
        if (st.next())
            values = {RoundEx(-2, st.value(0).toDouble()), RoundEx(-2, st.value(1).toDouble()),
                      RoundEx(-2, st.value(2).toDouble()), RoundEx(-2, st.value(3).toDouble()), st.value(4).toInt()};
        // Drops the finished query before the update writes to the same table.
        st = db::Statement();
        database.exec(SqlBuilder::update(table, {u"PSMD"_s, u"PSD"_s, u"ObratMD"_s, u"ObratD"_s, u"PocetAU"_s}, values,
                                         synthetic));
        // The commit comes before the record locks are released, so another user cannot start
        // editing the synthetic row while its new sums are still uncommitted.
        tx.commit();
    } catch (...) {
        if (locks)
            release();
        throw;
    }
    if (locks)
        release();
    RefreshAfterSave(taRozvrh);
}

void TdmL::UpdateSloupecRozpocet(const QString& sloupec)
{
    db::Database& database = SharedDb();
    const QString druhy = database.requireTable(taDruhy.TableName());
    const QString sloupce = database.requireTable(taSloupce.TableName());
    const SqlBuilder column = SqlBuilder::equals({u"Sloupec"_s}, {sloupec});
    auto tx = database.begin();
    // The column's row is this unit's before its kinds are summed (see
    // UpdateAdresyCounts).
    LockRowsForUpdate(database, sloupce, u"Rozpocet"_s, column);
    // The sum must be read after the lock. Read earlier, it could miss a kind that another station
    // has just saved and overwrite that station's newer total.
    const double sum = database.sum(druhy, u"Rozpocet"_s, SqlBuilder::equals({u"Sloupec"_s}, {sloupec}));
    database.exec(SqlBuilder::update(sloupce, {u"Rozpocet"_s}, {RoundEx(-2, sum)}, column));
    tx.commit();
    RefreshAfterSave(taSloupce);
}

// --- currencies ---------------------------------------------------------------------------------

bool TdmL::ConvertCurrencyAmount(const QString& mena, double kurzMn, double kurz, double amount, double& result,
                                 QString& errorText) const
{
    errorText.clear();
    // Without a currency, or with foreign currencies switched off, the amount passes through as it
    // is, without the rounding to six places.
    if (mena.trimmed().isEmpty() || !FirmaBool(u"PouzitCiziMeny"_s)) {
        result = amount;
        return true;
    }
    // The rate is quoted for kurzMn units of the currency, and a zero count is taken as one. With
    // a rate of 6.5 per 100 units, 2000 becomes 2000 * 6.5 / 100 = 130.
    const double units = kurzMn == 0.0 ? 1.0 : kurzMn;
    const double value = amount * kurz / units;
    try {
        // An infinite or undefined value is thrown to the handler below, so it ends like a failed
        // rounding: a zero result, an error text and false.
        if (!std::isfinite(value))
            throw std::range_error("overflow");
        result = RoundEx(-6, value);
        return true;
    } catch (const std::exception&) {
        result = 0.0;
        errorText = u"Nelze provést přepočet měny %1, došlo k chybě při přepočtu, zkontrolujte seznam měn."_s.arg(mena);
        return false;
    }
}

// Looks for a dated rate first and falls back to the one kept with the currency. fromTable tells
// which of the two was returned and may be null.
double TdmL::GetCurrencyRateForDate(const QString& mena, const QDate& date, bool* fromTable)
{
    if (fromTable)
        *fromTable = false;
    db::Database& database = SharedDb();
    const QString kurzy = database.requireTable(taMenyKurzy.TableName());
    if (date.isValid()) {
        QDate day = date;
        // Tries the date itself and at most ten days before it. For a Sunday with no weekend rates
        // the search passes Saturday and returns Friday's rate; if Friday is a working day without
        // a rate, it stops there.
        for (int step = 0; step <= 10; ++step) {
            SqlBuilder q;
            q.raw(u"select "_s).ident(u"Kurz"_s).raw(u" from "_s).ident(kurzy);
            q.where(SqlBuilder::equals({u"Mena"_s, u"Datum"_s}, {mena, day}));
            const QVariant rate = database.scalar(q);
            if (!rate.isNull()) {
                if (fromTable)
                    *fromTable = true;
                return rate.toDouble();
            }
            // The rate of a weekend or holiday is that of the last working day
            // before it; a working day without a rate of its own has none.
            const bool nonWorking =
                data::GeneralDatabasesSet() ? data::IsNonWorkingDay(day) : day.dayOfWeek() >= Qt::Saturday;
            if (!nonWorking)
                break;
            day = day.addDays(-1);
        }
    }
    // Reached with an invalid date, or when no dated rate was found. An unknown currency gives
    // 0.0, so callers should not divide by the result unchecked.
    const QStringList row = FirstRowTexts(
        database, SelectWhere({u"Kurz"_s}, database.requireTable(taMeny.TableName()), u"Mena"_s, mena), 1);
    return row.isEmpty() ? 0.0 : row.first().toDouble();
}

// --- address book --------------------------------------------------------------------------------

QString TdmL::StoredAdresyField(db::Database& database, const QString& table, const QString& fieldName)
{
    const QString name = fieldName.toUpper();
    // The remembered names hold for one database and one table only. Opening another database or
    // using another table name must not reuse them.
    if (m_adresyFieldsOf == &database && m_adresyFieldsTable == table) {
        if (const auto it = m_adresyFields.constFind(name); it != m_adresyFields.constEnd())
            return *it;
    }
    // A name not found in the cache also causes a full reload, so a field added to the table later
    // is found. A name the table lacks reads the definition on each call and returns an empty
    // text.
    m_adresyFields.clear();
    for (const db::FieldDef& f : database.tableDef(table).fields)
        m_adresyFields.insert(f.name.toUpper(), f.name);
    m_adresyFieldsOf = &database;
    m_adresyFieldsTable = table;
    return m_adresyFields.value(name);
}

QString TdmL::LookupAdresyField(const QString& firma, const QString& fieldName)
{
    db::Database& database = SharedDb();
    const QString table = database.requireTable(taAdresy.TableName());
    // Only a field of the table, as the table spells it: the name becomes an
    // identifier of the query.
    const QString field = StoredAdresyField(database, table, fieldName);
    // An unknown field gives the same empty text as an unknown company, so the caller cannot tell
    // them apart.
    if (field.isEmpty())
        return {};
    return FirstRowTexts(database, SelectWhere({field}, table, u"Firma"_s, firma), 1).value(0);
}

QString TdmL::LookupAdresyNazevInformativni(const QString& firma)
{
    db::Database& database = SharedDb();
    const QStringList row = FirstRowTexts(database,
                                          SelectWhere({u"Nazev"_s, u"Prijmeni"_s, u"Misto"_s},
                                                      database.requireTable(taAdresy.TableName()), u"Firma"_s, firma),
                                          3);
    return row.isEmpty() ? QString() : FormatNazevInformativni(row[0], row[1], row[2]);
}

// The macro argument serves both as the end of the method name and as the column name, so a new
// lookup must be named after its column. Letter case may differ, because StoredAdresyField
// compares in upper case.
#define PELORN_LOOKUP_ADRESY(Name) \
    QString TdmL::LookupAdresy##Name(const QString& firma) { return LookupAdresyField(firma, QStringLiteral(#Name)); }
PELORN_LOOKUP_ADRESY(BaUcet)
PELORN_LOOKUP_ADRESY(KodBanky)
PELORN_LOOKUP_ADRESY(SpecSym)
PELORN_LOOKUP_ADRESY(Titul)
PELORN_LOOKUP_ADRESY(KrestniJmeno)
PELORN_LOOKUP_ADRESY(Prijmeni)
PELORN_LOOKUP_ADRESY(ZaPrijmenim)
PELORN_LOOKUP_ADRESY(Telefon)
PELORN_LOOKUP_ADRESY(Mobil)
PELORN_LOOKUP_ADRESY(Email)
PELORN_LOOKUP_ADRESY(Ulice)
PELORN_LOOKUP_ADRESY(POBox)
PELORN_LOOKUP_ADRESY(PSC)
PELORN_LOOKUP_ADRESY(Misto)
#undef PELORN_LOOKUP_ADRESY

namespace {

// Shared by the registers whose name column is Nazev. An unknown code and a blank name both give
// an empty text.
QString LookupNazev(db::Database& database, const QString& tableName, const QString& keyField, const QString& key)
{
    return FirstRowTexts(database, SelectWhere({u"Nazev"_s}, database.requireTable(tableName), keyField, key), 1)
        .value(0);
}

}  // namespace

QString TdmL::LookupStrediskoNazev(const QString& kod)
{
    return LookupNazev(SharedDb(), taStred.TableName(), u"Stredisko"_s, kod);
}

QString TdmL::LookupZakazkaNazev(const QString& kod)
{
    return LookupNazev(SharedDb(), taZakazky.TableName(), u"Zakazka"_s, kod);
}

QString TdmL::LookupVykonNazev(const QString& kod)
{
    return LookupNazev(SharedDb(), taVykony.TableName(), u"Vykon"_s, kod);
}

QString TdmL::LookupUcetNazev(const QString& ucet)
{
    return LookupNazev(SharedDb(), taRozvrh.TableName(), u"Ucet"_s, ucet);
}

bool TdmL::CheckAddressErrors(data::TCheckList& list, TField* field)
{
    if (!taAdresy.Active())
        return false;
    return CheckAddressErrors(list, taAdresy, field);
}

// Without a field the whole record is checked, with one only that field. The result compares
// counts, so messages that were in the list before the call do not make it true.
bool TdmL::CheckAddressErrors(data::TCheckList& list, dataset::TDataSet& record, TField* field)
{
    const int before = list.Count();
    if (!record.Active())
        return false;
    const auto checks = [field](const QString& name) {
        return !field || field->FieldName().compare(name, Qt::CaseInsensitive) == 0;
    };
    if (checks(u"Firma"_s)) {
        TField* firma = record.FieldByName(u"Firma"_s);
        const QString code = firma->AsString();
        // The blank test must come first, since at(0) on an empty code would be out of range. The
        // code is tested untrimmed on purpose of the second rule: " ABC" is not blank but starts
        // with a space and gets L021.
        if (code.trimmed().isEmpty())
            list.Add(u"L020 Nezadaný kód firmy, vyplňte údaj Firma."_s, firma);
        else if (code.at(0).isSpace())
            list.Add(u"L021 Kód firmy %1 nesmí začínat mezerou."_s.arg(code), firma);
    }
    if (checks(u"SpecSym"_s)) {
        TField* specSym = record.FieldByName(u"SpecSym"_s);
        const QString s = specSym->AsString().trimmed();
        bool digits = true;
        // Only the characters 0 to 9 pass, so "12 34" is refused for its inner blank. An empty
        // symbol passes, as the loop never runs.
        for (QChar c : s)
            digits = digits && c >= u'0' && c <= u'9';
        if (!digits)
            list.Add(u"L022 Specifický symbol %1 smí obsahovat pouze číslice."_s.arg(s), specSym);
    }
    return list.Count() > before;
}

bool TdmL::CheckAddressWarnings(data::TCheckList& list, TField* field)
{
    if (!taAdresy.Active())
        return false;
    return CheckAddressWarnings(list, taAdresy, field);
}

// Works like CheckAddressErrors, with the same meaning of field and result, but reports under the
// L03x codes. Blank values are skipped, so a missing number never brings a warning.
bool TdmL::CheckAddressWarnings(data::TCheckList& list, dataset::TDataSet& record, TField* field)
{
    const int before = list.Count();
    if (!record.Active())
        return false;
    const auto checks = [field](const QString& name) {
        return !field || field->FieldName().compare(name, Qt::CaseInsensitive) == 0;
    };
    if (checks(u"ICO"_s)) {
        TField* ico = record.FieldByName(u"ICO"_s);
        const QString s = ico->AsString().trimmed();
        if (!s.isEmpty() && !IsValidIco(s))
            list.Add(u"L030 IČO %1 neodpovídá kontrole modulo 11."_s.arg(s), ico);
    }
    if (checks(u"BaUcet"_s)) {
        TField* baUcet = record.FieldByName(u"BaUcet"_s);
        const QString s = baUcet->AsString().trimmed();
        if (!s.isEmpty() && !IsValidBankAccount(s))
            list.Add(u"L031 Číslo účtu %1 neodpovídá kontrole modulo 11."_s.arg(s), baUcet);
    }
    // The bank code can be looked up only when the general databases are set; without them the
    // check is left out and no warning is given.
    if (checks(u"KodBanky"_s) && data::GeneralDatabasesSet()) {
        TField* kod = record.FieldByName(u"KodBanky"_s);
        const QString s = kod->AsString().trimmed();
        if (!s.isEmpty() && !data::BankCodeExists(s))
            list.Add(u"L032 Kód banky %1 není v číselníku bank."_s.arg(s), kod);
    }
    return list.Count() > before;
}

// --- own bank accounts -------------------------------------------------------------------------------

bool TdmL::ReadMainFirmaUct(TFirmaUctData& data)
{
    // Emptied first, so that a false return with no open database does not leave the data of an
    // earlier call behind.
    data = TFirmaUctData();
    if (!dbS() || !dbS()->isOpen())
        return false;
    ReadMainBankAccount(*dbS(), data);
    // A blank account name counts as no main account, even if other fields were filled.
    return !data.NazevUctu.isEmpty();
}

bool TdmL::GetMainFirmaUctData(TFirmaUctData& data) { return ReadMainFirmaUct(data); }

// Each of these getters reads the account again and ignores whether it was found; with no open
// database it returns the field's default. For several fields, one call of GetMainFirmaUctData
// saves the repeated reads.
#define PELORN_MAIN_FIRMA_UCT(Name)       \
    QString TdmL::GetMainFirmaUct##Name() \
    {                                     \
        TFirmaUctData data;               \
        ReadMainFirmaUct(data);           \
        return data.Name;                 \
    }
PELORN_MAIN_FIRMA_UCT(NazevUctu)
PELORN_MAIN_FIRMA_UCT(BaUcet)
PELORN_MAIN_FIRMA_UCT(KodBanky)
PELORN_MAIN_FIRMA_UCT(SpecSym)
PELORN_MAIN_FIRMA_UCT(IBAN)
PELORN_MAIN_FIRMA_UCT(SWIFT)
PELORN_MAIN_FIRMA_UCT(AdresaBanky)
PELORN_MAIN_FIRMA_UCT(Misto)
#undef PELORN_MAIN_FIRMA_UCT

// --- texts register --------------------------------------------------------------------------------

QString TdmL::CompleteFromTexty(const QString& typed)
{
    if (typed.isEmpty() || !FirmaBool(u"DoplnovatText"_s))
        return {};
    db::Database& database = SharedDb();
    SqlBuilder q;
    q.raw(u"select "_s).ident(u"Text"_s).raw(u" from "_s).ident(database.requireTable(taTexty.TableName()));
    // Comparing a prefix of the typed length, rather than using LIKE, keeps a typed % or _ an
    // ordinary character. For "Fakt" the first 4 characters are compared, and the ordering makes
    // the first matching text in sort order the one offered.
    q.raw(u" where substr("_s).ident(u"Text"_s).raw(u", 1, "_s).value(static_cast<int>(typed.size()));
    q.raw(u") = "_s).value(typed).raw(u" order by "_s).ident(u"Text"_s);
    return FirstRowTexts(database, q, 1).value(0);
}

bool TdmL::AddTextToTexty(const QString& text)
{
    if (text.trimmed().isEmpty() || !FirmaBool(u"PridavatTextyDoSez"_s))
        return false;
    db::Database& database = SharedDb();
    const QString table = database.requireTable(taTexty.TableName());
    // The comparison is with the whole text as given, untrimmed. A text already in the register is
    // not an error; false only says that no row was added.
    if (database.rowCount(table, SqlBuilder::equals({u"Text"_s}, {text})) > 0)
        return false;
    // The key comes from the shared generator when the system module exists, otherwise it is one
    // above the highest key in the table, which gives 1 for an empty register.
    const int klic =
        data::dmLsys ? data::dmLsys->KeyGenNext(u"LTEXTY.DB"_s) : database.maxValue(table, u"Klic"_s).toInt() + 1;
    auto tx = database.begin();
    database.exec(SqlBuilder::insert(table, {u"Klic"_s, u"Text"_s}, {klic, text}));
    tx.commit();
    RefreshAfterSave(taTexty);
    return true;
}

}  // namespace pelorn::ledger
