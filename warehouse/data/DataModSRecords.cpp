/*
 * Reads and writes rows of the warehouse tables by their key, over the shared database. The
 * single-row readers pass a key and a list of names to ReadByKey, which fills a TSRecord;
 * ReadCenikRecords reads many price-list items in larger statements. The writers pass through
 * WriteByKey, which checks the field names, may ask the user, then tests existence, rights and the
 * record lock before it inserts or updates inside a savepoint. The name lists near the top decide
 * what the main readers return and what the writers accept.
 */
#include "warehouse/data/DataModSSklad.h"

#include "data/DataModLsys.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "foundation/FMsgBoxes.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "warehouse/data/QSkladRules.h"

#include <QDateTime>

#include <map>
#include <stdexcept>

namespace pelorn::warehouse {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// The lists are written as adjacent literals that the language joins without a gap, so each piece
// but the last must end with a space, or two names would merge into one.
QStringList Split(const char* names) { return QString::fromLatin1(names).split(u' ', Qt::SkipEmptyParts); }

// The 72 values of a price-list item, in their reading order.
const QStringList& CenikFields()
{
    // The names go into the select as they stand, so each must be a column of the price list. A
    // name added here also becomes writable through CenikWritable.
    static const QStringList fields = Split(
        "TypPolozky CarovyKod Nazev Skupina ObjednCislo Jednotka Jednotka1 MnozstviJ1 Jednotka2 MnozstviJ2 "
        "ESazbaDPHn ESazbaDPHp Dodavatel NazevDodavatele NakupniCena Rabat Marze Prirazka ProdejniCena MC "
        "SkladovaCena Mnozstvi HmotnostKg MinMnozstvi MaxMnozstvi Rezervace Objednano DatumPoslObj Prepocet PDatumU "
        "PMnozstviU PSkladovaCenaU DatPosPohybu DatPosNakupu PosNakcena DatPosProdeje PosProdCena Poznamka PoznKlic "
        "DatumPocSt MnozstviPocSt CenaPocSt Ucet GenerovatPohyb VyrobniCisla KodObalu ObvyklaZaruka CisObr KlicPopis "
        "KlicPopisPol Exportovat ZaokrNahoruZ ZaokrNahoruMC PocetMistZ PocetMistMC MarzeD1 CenaD1 MarzeD2 CenaD2 "
        "MarzeD3 CenaD3 MarzeD4 CenaD4 Zmeneno Vyber AktualizacePC AktualizaceNC AktualizaceDC AktualDodav ID UID "
        "Blokace");
    return fields;
}

// The 44 values of a movement, in their reading order.
const QStringList& PohybFields()
{
    // DoklRada, DoklCislo, Agenda and KlicPol are not read back, because the caller supplies them
    // as the key.
    static const QStringList fields = Split(
        "Klic Doklad Datum TypPohybu NazevPohybu SmerToku Prevod PocatecniStav Firma FirmaNazev FirmaJmeno "
        "FirmaOddeleni FirmaUlice FirmaPSC FirmaMisto FirmaStat FirmaICO FirmaDIC Sklad PolozkaSkladu Nazev "
        "Stornovano Mnozstvi Jednotka ZaklJednVJedn AditMnozstvi Celkem SkladovaCena AktStavSkl PorusCasPosl "
        "JednotkovaCena Stredisko Vykon Zakazka Poznamka DokladUct DoklRadaUct DoklCisloUct Zauctovano UcetMD UcetDal "
        "Vyber UID Faktura");
    return fields;
}

const QStringList& PohybWritable()
{
    // Klic and Zmeneno are missing on purpose of the write path: WriteByKey fills them itself, and
    // a caller that passes either gets an exception. UID is accepted but replaced by the current
    // user.
    static const QStringList fields = Split(
        "DoklRada DoklCislo Agenda KlicPol Doklad Datum TypPohybu NazevPohybu SmerToku Prevod PocatecniStav Firma "
        "FirmaNazev FirmaJmeno FirmaOddeleni FirmaUlice FirmaPSC FirmaMisto FirmaStat FirmaICO FirmaDIC Sklad "
        "PolozkaSkladu Nazev Stornovano Mnozstvi Jednotka ZaklJednVJedn AditMnozstvi Celkem SkladovaCena AktStavSkl "
        "PorusCasPosl JednotkovaCena Stredisko Vykon Zakazka Poznamka DokladUct DoklRadaUct DoklCisloUct Zauctovano "
        "UcetMD UcetDal Vyber Faktura UID");
    return fields;
}

const QStringList& CenikWritable()
{
    static const QStringList fields = [] {
        // The two key fields come on top of the reading list, which does not contain them. Zmeneno
        // is dropped because WriteByKey stamps it.
        QStringList f = Split("Sklad PolozkaSkladu");
        for (const QString& name : CenikFields())
            if (name != u"Zmeneno"_s)
                f.append(name);
        return f;
    }();
    return fields;
}

const QStringList& CenikRFields()
{
    static const QStringList fields = Split(
        "Klic Sklad PolozkaSkladu DatumRezervace Mnozstvi Jednotka ZaklJednVJedn JednCena SmerToku AditMnozstvi "
        "FirmaNazev Poznamka Vyber Typ");
    return fields;
}

const QStringList& CenikRWritable()
{
    // The document key is not in this list, so a caller must not repeat it in the values;
    // WriteByKey adds it to a new row from its key arguments.
    static const QStringList fields = Split(
        "Sklad PolozkaSkladu DatumRezervace JednCena Mnozstvi Jednotka ZaklJednVJedn SmerToku AditMnozstvi FirmaNazev "
        "Poznamka Vyber Typ UID");
    return fields;
}

// Callers give the key values in this same order, as names and values are paired by position.
const QStringList kDokladKey = {u"DoklRada"_s, u"DoklCislo"_s, u"Agenda"_s, u"KlicPol"_s};

// The condition of a row by its key. Movements and reservations are found by
// their document and line through an index built without case.
SqlBuilder KeyCondition(const QStringList& keyFields, const QVariantList& keyValues)
{
    // Whole lists are compared, so the same names in another order would get the plain equality.
    return keyFields == kDokladKey ? IndexedEquals(keyFields, keyValues) : SqlBuilder::equals(keyFields, keyValues);
}

const QString kExists = u"Nelze vytvořit nový záznam, záznam již existuje"_s;
const QString kMissing = u"Požadovaný záznam nelze aktualizovat. Záznam neexistuje."_s;

// The record-lock key of a row, as the datasets form it: the key values
// joined by a tab.
QString LockKeyOf(const QVariantList& keyValues)
{
    // A movement key FV, 12, S, 3 becomes those four texts with tabs between them. With any other
    // form, this writer and an open dataset could lock the same row side by side.
    QStringList parts;
    for (const QVariant& v : keyValues)
        parts << v.toString();
    return parts.join(u'\t');
}

}  // namespace

bool TdmSSklad::ReadByKey(TFTable& table, const QStringList& keyFields, const QVariantList& keyValues,
                          const QStringList& fields, TSRecord& values)
{
    db::Database& database = SharedDb();
    const QString stored = database.requireTable(table.TableName());
    // Define comes before the read, so the record knows its fields even when no row is found;
    // GetCenikSazbaDPH reads a field without looking at the result first.
    values.Define(database, stored, fields);
    SqlBuilder q;
    q.raw(u"select "_s).identList(fields).raw(u" from "_s).ident(stored);
    q.where(KeyCondition(keyFields, keyValues));
    return ReadFirstRow(q, values);
}

bool TdmSSklad::ReadCenikRecord(const QString& sklad, const QString& polozkaSkladu, TSRecord& values)
{
    return ReadByKey(taCenik, {u"Sklad"_s, u"PolozkaSkladu"_s}, {sklad, polozkaSkladu}, CenikFields(), values);
}

// Calls found once for each row read; an item that does not exist gets no call. The calls come
// warehouse by warehouse, not in the order of items, and a key listed twice is read once. The
// record is reused for the next row, so a callback that keeps values must copy them.
void TdmSSklad::ReadCenikRecords(const std::vector<std::pair<QString, QString>>& items,
                                 const std::function<void(const std::pair<QString, QString>&, const TSRecord&)>& found,
                                 const QStringList& fields)
{
    const QStringList& read = fields.isEmpty() ? CenikFields() : fields;
    db::Database& database = SharedDb();
    const QString stored = database.requireTable(taCenik.TableName());
    // The items of each warehouse, a few hundred a statement.
    std::map<QString, QStringList> bySklad;
    for (const auto& [sklad, polozka] : items)
        bySklad[sklad] << polozka;
    constexpr qsizetype kChunk = 400;
    TSRecord values;
    values.Define(database, stored, read);
    for (auto& [sklad, polozky] : bySklad) {
        polozky.removeDuplicates();
        // An item list of 900 in one warehouse is read as 400, 400 and 100.
        for (qsizetype from = 0; from < polozky.size(); from += kChunk) {
            const QStringList chunk = polozky.mid(from, kChunk);
            SqlBuilder q;
            q.raw(u"select "_s).ident(u"PolozkaSkladu"_s).raw(u", "_s).identList(read);
            q.raw(u" from "_s).ident(stored).raw(u" where "_s).ident(u"Sklad"_s).raw(u" = "_s).value(sklad);
            q.raw(u" and "_s).ident(u"PolozkaSkladu"_s).raw(u" in ("_s);
            for (qsizetype i = 0; i < chunk.size(); ++i) {
                if (i > 0)
                    q.raw(u", "_s);
                q.value(chunk.at(i));
            }
            q.raw(u")"_s);
            db::Statement st = database.prepare(q);
            while (st.next()) {
                values.Reset();
                // PolozkaSkladu is selected ahead of the fields to identify the row, so field i
                // sits in column i + 1.
                for (int i = 0; i < read.size(); ++i)
                    values.Assign(i, st.isNull(i + 1) ? QVariant() : st.value(i + 1));
                found({sklad, st.text(0)}, values);
            }
        }
    }
}

bool TdmSSklad::ReadSkladRecord(const QString& sklad, TSRecord& values)
{
    return ReadByKey(taSklady, {u"Sklad"_s}, {sklad}, Split("Nazev Uctovat PristiCislo Vyber UID"), values);
}

bool TdmSSklad::ReadTypPohybuRecord(const QString& typPohybu, TSRecord& values)
{
    return ReadByKey(taTypyPoh, {u"TypPohybu"_s}, {typPohybu}, Split("Nazev Ucet PocStav Prijem Prevod Vyber UID"),
                     values);
}

bool TdmSSklad::ReadPohybRecordByDoklad(const QString& doklRada, const QString& doklCislo, const QString& agenda,
                                        int klicPol, TSRecord& values)
{
    return ReadByKey(taPohyby, kDokladKey, {doklRada, doklCislo, agenda, klicPol}, PohybFields(), values);
}

bool TdmSSklad::ReadCenikRRecord(const QString& doklRada, const QString& doklCislo, const QString& agenda, int klicPol,
                                 TSRecord& values)
{
    return ReadByKey(taCenikR, kDokladKey, {doklRada, doklCislo, agenda, klicPol}, CenikRFields(), values);
}

bool TdmSSklad::GetTypPohybuInfo(const QString& typPohybu, TSRecord& values)
{
    return ReadByKey(taTypyPoh, {u"TypPohybu"_s}, {typPohybu}, Split("Nazev Prijem Prevod PocStav Ucet"), values);
}

bool TdmSSklad::GetCenikNakupInfo(const QString& sklad, const QString& polozkaSkladu, TSRecord& values)
{
    return ReadByKey(taCenik, {u"Sklad"_s, u"PolozkaSkladu"_s}, {sklad, polozkaSkladu},
                     Split("Nazev TypPolozky NakupniCena ProdejniCena Jednotka ESazbaDPHn ObjednCislo GenerovatPohyb "
                           "Ucet SkladovaCena"),
                     values);
}

bool TdmSSklad::GetCenikProdejInfo(const QString& sklad, const QString& polozkaSkladu, TSRecord& values)
{
    return ReadByKey(taCenik, {u"Sklad"_s, u"PolozkaSkladu"_s}, {sklad, polozkaSkladu},
                     Split("Nazev Jednotka CenaD1 CenaD2 CenaD3 CenaD4 ProdejniCena MC TypPolozky GenerovatPohyb "
                           "ESazbaDPHp PocetMistMC ZaokrNahoruMC Ucet"),
                     values);
}

bool TdmSSklad::GetCenikJednotky(const QString& sklad, const QString& polozkaSkladu, TSRecord& values)
{
    return ReadByKey(taCenik, {u"Sklad"_s, u"PolozkaSkladu"_s}, {sklad, polozkaSkladu},
                     Split("Jednotka Jednotka1 Jednotka2 MnozstviJ1 MnozstviJ2"), values);
}

// sazba is assigned whether or not the item exists, so only the return value tells a real rate
// from a missing item.
bool TdmSSklad::GetCenikSazbaDPH(const QString& sklad, const QString& polozkaSkladu, bool forPurchase, double& sazba)
{
    TSRecord values;
    const QString field = forPurchase ? u"ESazbaDPHn"_s : u"ESazbaDPHp"_s;
    const bool found = ReadByKey(taCenik, {u"Sklad"_s, u"PolozkaSkladu"_s}, {sklad, polozkaSkladu}, {field}, values);
    sazba = values.Float(field);
    return found;
}

// The answer of the read is not passed on. A caller that must know whether the warehouse exists
// needs ReadSkladRecord, which returns it.
QString TdmSSklad::GetSkladyNazev(const QString& sklad)
{
    TSRecord values;
    ReadByKey(taSklady, {u"Sklad"_s}, {sklad}, {u"Nazev"_s}, values);
    return values.Text(u"Nazev"_s);
}

QString TdmSSklad::GetCenikNazev(const QString& sklad, const QString& polozkaSkladu)
{
    TSRecord values;
    ReadByKey(taCenik, {u"Sklad"_s, u"PolozkaSkladu"_s}, {sklad, polozkaSkladu}, {u"Nazev"_s}, values);
    return values.Text(u"Nazev"_s);
}

QString TdmSSklad::GetTypyPohNazev(const QString& typPohybu)
{
    TSRecord values;
    ReadByKey(taTypyPoh, {u"TypPohybu"_s}, {typPohybu}, {u"Nazev"_s}, values);
    return values.Text(u"Nazev"_s);
}

// --- writers -------------------------------------------------------------------------------

dataset::TRefusal TdmSSklad::WriteRightsRefusal(const TFTable& table, bool isNew, const QString& stored,
                                                const SqlBuilder& key)
{
    const int entity = AccessEntity(table);
    dataset::TRefusal refused = EntryRightsRefusal(entity, isNew);
    // The refusal is final for a new row, without a current user, or for a user lacking
    // RightEditOwn. Only the remaining case costs a query for the row's UID.
    if (!refused || isNew || !data::CurrentUser || !data::CurrentUser->HasRight(entity, data::RightEditOwn))
        return refused;
    // A row the user created himself: his right to edit his own.
    SqlBuilder q;
    q.raw(u"select "_s).ident(u"UID"_s).raw(u" from "_s).ident(stored).where(key);
    const QVariant uid = SharedDb().scalar(q);
    // A row without a UID belongs to nobody, so the refusal stands. WriteByKey stamps UID on
    // updates as well, so the user compared here is the one who last wrote the row through it.
    if (!uid.isNull() && uid.toInt() == data::CurrentUser->ID())
        return {};
    return refused;
}

// Returns true once the insert or update has gone through. When the user declines the question it
// returns false with errorText empty; other refusals and engine errors put their reason there.
// Mistakes of the calling code, such as a field outside the writable list, are thrown instead of
// returned.
bool TdmSSklad::WriteByKey(TFTable& table, const QStringList& keyFields, const QVariantList& keyValues,
                           const QStringList& writable, const TSFieldValues& values, bool isNew, bool askUser,
                           const QString& keyGenerator, QString& errorText)
{
    errorText.clear();
    // Checked before the question and any database work, so a wrong name changes nothing.
    for (const auto& [name, value] : values)
        if (!writable.contains(name, Qt::CaseInsensitive))
            throw std::invalid_argument("TdmS: field " + name.toStdString() + " is not written by this writer");
    db::Database& database = SharedDb();
    // The confirmation is asked only by a write of its own: a write inside
    // a unit under way (a rule of a save, whose own question came before
    // its unit) asks nothing while the company's data are locked.
    if (askUser && table.ConfirmUsrPost() && database.transactionDepth() == 0 &&
        MsgBoxQuestion(QString(),
                       u"Chcete uložit rozpracovaný záznam?\n\nAno - uložit záznam\nNe - pokračovat v "
                       u"editaci"_s) != IDYES)
        return false;

    QString stored;
    // Resolved before the transaction begins, so a missing table can return at once with nothing
    // to undo.
    try {
        stored = database.requireTable(table.TableName());
    } catch (const db::EngineError& e) {
        errorText = e.message();
        return false;
    }
    const SqlBuilder key = KeyCondition(keyFields, keyValues);
    const QString lockKey = LockKeyOf(keyValues);
    // May be null, in which case the row is written without a record lock.
    db::RecordLocks* locks = table.RecordLocks();
    bool lockTaken = false;
    bool ok = false;
    // The caller's unit, when there is one, is joined; a refusal undoes
    // only this write and leaves the caller's unit usable.
    auto tx = database.begin();
    try {
        db::Savepoint part(database);
        const bool exists = database.rowCount(stored, key) > 0;
        if (isNew && exists) {
            errorText = kExists;
        } else if (!isNew && !exists) {
            errorText = kMissing;
        } else if (const dataset::TRefusal refused = WriteRightsRefusal(table, isNew, stored, key)) {
            errorText = refused.Message();
        } else {
            // A new row needs no lock. One already held, for instance by a form editing this row,
            // is used as it is and left in place; lockTaken marks a lock that this call must
            // release.
            if (!isNew && locks && !locks->holds(stored, lockKey)) {
                db::LockInfo holder;
                if (!locks->tryAcquire(stored, lockKey, &holder))
                    errorText = RecordLockedText(holder.user);
                else
                    lockTaken = true;
            }
            if (errorText.isEmpty()) {
                QStringList fields;
                QVariantList row;
                for (const auto& [name, value] : values) {
                    // The stamps are the system's, whatever the caller passed.
                    if (name.compare(u"UID"_s, Qt::CaseInsensitive) == 0)
                        continue;
                    fields.append(name);
                    row.append(value);
                }
                // The loop above has no skip for Zmeneno because none of the writable lists
                // contains it; adding it to one would name the column twice in the statement.
                fields << u"UID"_s << u"Zmeneno"_s;
                row << (data::CurrentUser ? QVariant(data::CurrentUser->ID()) : QVariant())
                    << QDateTime::currentDateTime();
                if (isNew) {
                    // A key column the caller already gave in values keeps that value and is not
                    // added again.
                    for (int i = 0; i < keyFields.size(); ++i)
                        if (!fields.contains(keyFields.at(i), Qt::CaseInsensitive)) {
                            fields.append(keyFields.at(i));
                            row.append(keyValues.at(i));
                        }
                    // Movements and reservations pass a generator name, other tables an empty one.
                    // The number is drawn after the existence and rights checks, so a write they
                    // refuse uses none up.
                    if (!keyGenerator.isEmpty()) {
                        if (!data::dmLsys)
                            throw std::logic_error("TdmS: no key generators");
                        fields.append(u"Klic"_s);
                        row.append(data::dmLsys->KeyGenNext(keyGenerator));
                    }
                    database.exec(SqlBuilder::insert(stored, fields, row));
                } else {
                    // The key is used only in the condition here, so a Sklad passed among the
                    // values of a price-list item moves the row to a new key.
                    database.exec(SqlBuilder::update(stored, fields, row, key));
                }
                ok = true;
            }
        }
        if (ok)
            part.release();
        else
            part.rollback();
    } catch (const db::EngineError& e) {
        QString holder;
        // A conflict with a known user reads the same as a refused record lock; otherwise the
        // engine's own message is shown.
        errorText = e.isLockConflict(&holder) && !holder.isEmpty() ? RecordLockedText(holder) : e.message();
        ok = false;
    }
    if (lockTaken)
        locks->release(stored, lockKey);
    // Reached after a refusal too: the savepoint has undone this write by then, so the commit
    // carries nothing of it.
    tx.commit();
    return ok;
}

// Sklad is not in the writable list: a new row takes it from the key argument, and an existing
// warehouse cannot be renamed through here.
bool TdmSSklad::WriteSkladRecord(const QString& sklad, const TSFieldValues& values, QString& errorText, bool isNew,
                                 bool askUser)
{
    return WriteByKey(taSklady, {u"Sklad"_s}, {sklad}, Split("Nazev PristiCislo Vyber Uctovat UID ID"), values, isNew,
                      askUser, {}, errorText);
}

bool TdmSSklad::WritePohybyRecord(const QString& doklRada, const QString& doklCislo, const QString& agenda, int klicPol,
                                  const TSFieldValues& values, bool isNew, bool askUser, QString& errorText)
{
    return WriteByKey(taPohyby, kDokladKey, {doklRada, doklCislo, agenda, klicPol}, PohybWritable(), values, isNew,
                      askUser, u"SPOHYBY.DB"_s, errorText);
}

bool TdmSSklad::WriteCenikRecord(const QString& sklad, const QString& polozkaSkladu, const TSFieldValues& values,
                                 bool isNew, bool askUser, QString& errorText)
{
    return WriteByKey(taCenik, {u"Sklad"_s, u"PolozkaSkladu"_s}, {sklad, polozkaSkladu}, CenikWritable(), values, isNew,
                      askUser, {}, errorText);
}

bool TdmSSklad::WriteCenikRRecord(const QString& doklRada, const QString& doklCislo, const QString& agenda, int klicPol,
                                  const TSFieldValues& values, bool isNew, bool askUser, QString& errorText)
{
    return WriteByKey(taCenikR, kDokladKey, {doklRada, doklCislo, agenda, klicPol}, CenikRWritable(), values, isNew,
                      askUser, u"SREZERV.DB"_s, errorText);
}

// Updates an existing item only. prepocet counts only with setPrepocet true; otherwise the stored
// flag is left as it is.
bool TdmSSklad::SetCenikMnozstvi(const QString& sklad, const QString& polozkaSkladu, bool prepocet, double mnozstvi,
                                 bool setPrepocet, QString& errorText, bool askUser)
{
    TSFieldValues values{{u"Mnozstvi"_s, mnozstvi}};
    if (setPrepocet)
        values.emplace_back(u"Prepocet"_s, prepocet);
    return WriteCenikRecord(sklad, polozkaSkladu, values, false, askUser, errorText);
}

// The names produced by CenikStockUpdateValues have to be in CenikWritable, or WriteByKey throws.
bool TdmSSklad::WriteCenikStockUpdate(const QString& sklad, const QString& polozkaSkladu, const TCenikStockUpdate& v,
                                      QString& errorText, bool askUser)
{
    return WriteCenikRecord(sklad, polozkaSkladu, CenikStockUpdateValues(v), false, askUser, errorText);
}

// The three amounts replace the stored ones and are not added to them, so the caller must pass new
// totals.
bool TdmSSklad::SetCenikRezervace(const QString& sklad, const QString& polozkaSkladu, QString& errorText,
                                  double objednano, double rezervace, double blokace)
{
    return WriteCenikRecord(sklad, polozkaSkladu,
                            {{u"Objednano"_s, objednano}, {u"Rezervace"_s, rezervace}, {u"Blokace"_s, blokace}}, false,
                            false, errorText);
}

}  // namespace pelorn::warehouse
