/*
 * Turns the item lines of invoices and stock documents into Intrastat records, checks those
 * records over a period, and prints their sums as the text lines of the statement's form sheets.
 * The record table in the shared database links the stages: generation replaces one document's
 * records, and the check and the statement later read them back by date. The check writes its
 * messages to a table in the work database and to a text protocol, from which the HTML report is
 * made. The statement does not ask how the check ended, so the order check first, then sheets, is
 * the caller's to keep.
 */
#include "invoicing/data/QSIntrastat.h"

#include "data/DataModLsys.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "invoicing/data/DataModS.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TTable.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/TableDef.h"
#include "platform/db/Transaction.h"

#include <QDateTime>
#include <QDir>
#include <QSaveFile>

#include <cmath>
#include <exception>

namespace pelorn::invoicing {

using namespace Qt::Literals::StringLiterals;
using db::SqlBuilder;

namespace {

// The function-local static exists from its first use, whatever the order of static initialisation
// elsewhere. The setter, the generation loop and the check loop share this one instance.
std::function<void(int)>& TestHook()
{
    static std::function<void(int)> hook;
    return hook;
}

// An empty hook converts to false and nothing is called. Both callers run it inside their try
// block with a unit of work open, so a std::exception thrown by the hook takes the same path as a
// database failure at that record.
void RunTestHook(int index)
{
    if (const auto& hook = TestHook())
        hook(index);
}

const QString kIntraTable = u"SIntrastat.DB"_s;

// The record fields generation writes, in the insert's order.
const QStringList& GeneratedFields()
{
    // The value list in CreateIntrastatRecords is matched to these 28 names by position alone. A
    // field added, dropped or moved here needs the same change there, or values land in the wrong
    // columns.
    static const QStringList fields = {
        u"Klic"_s,        u"Source"_s,     u"DovozVyvoz"_s,  u"Datum"_s,       u"Doklad"_s,      u"IDPolozky"_s,
        u"Sklad"_s,       u"PolozkaSkl"_s, u"NazevPolSkl"_s, u"KodPol"_s,      u"NazevZbozi"_s,  u"StatZnak"_s,
        u"ZemeOdPrij"_s,  u"ZemePuvodu"_s, u"KrajOdPrij"_s,  u"DruhObchodu"_s, u"Transakce"_s,   u"DodPodminky"_s,
        u"DruhDopravy"_s, u"ZvlPohyb"_s,   u"MnozstviMJ"_s,  u"VlHmotnost"_s,  u"HodnotaFakt"_s, u"HodnotaStat"_s,
        u"UID"_s,         u"Zmeneno"_s,    u"DoklSRada"_s,   u"DoklSCislo"_s};
    return fields;
}

// A text cut to the size of its field in the stored table, as the dataset
// would cut it.
class TFieldSizes {
public:
    // The definition is kept by value for the life of the object, so the cuts made for each line
    // do not ask the database again.
    TFieldSizes(db::Database& database, const QString& table) : m_def(database.tableDef(table)) {}
    // An empty text becomes a null value, not an empty string. A field the table does not have, or
    // one with no size, leaves the text at full length.
    QVariant Cut(const QString& field, const QString& text) const
    {
        const db::FieldDef* def = m_def.field(field);
        if (text.isEmpty())
            return QVariant();
        // With a size of 2, "ABC" is stored as "AB" and "AB" stays as it is.
        return def && def->size > 0 && text.size() > def->size ? text.left(def->size) : text;
    }

private:
    db::TableDef m_def;
};

// Datum is left out on purpose of the key: records made before the document's date was changed are
// still found and replaced. FindIntrastatRecords is narrower and compares the date too.
SqlBuilder DocumentRecordsCondition(const TIntrastatDocument& document)
{
    return SqlBuilder::equals({u"Doklad"_s, u"Source"_s}, {document.Doklad, document.Source});
}

}  // namespace

// Passing an empty function removes the hook.
void SetIntrastatTestHook(std::function<void(int)> hook) { TestHook() = std::move(hook); }

// The answer has three states. An optional holding false still tests as true, so a caller must
// first ask whether there is a value and only then read it; "R" gives false, an unlisted type
// gives no value.
std::optional<bool> SklOperIntrastatArrival(const QString& typDokladu)
{
    if (typDokladu == u"N"_s)
        return true;
    if (typDokladu == u"R"_s)
        return false;
    return std::nullopt;
}

// Example: quantity 10, 2 base units in a unit, coefficient 0.5 and mass 3 give 0.5 * 2 * 10 = 10
// supplementary units and 2 * 0.5 * 3 * 10 = 30 of mass. The mass factor is thus taken per
// supplementary unit.
TIntrastatLineAmounts IntrastatLineAmounts(double mnozstvi, double zaklJednVJedn, double intraKoefMJ,
                                           double intraVlHmMJ)
{
    TIntrastatLineAmounts amounts;
    amounts.MnozstviMJ = intraKoefMJ * zaklJednVJedn * mnozstvi;
    // A coefficient of 0 means the goods have no supplementary unit, so the mass is then taken per
    // base unit. In the example above that gives 0 units but a mass of 2 * 1 * 3 * 10 = 60;
    // without this line the mass would be 0 as well.
    const double k = intraKoefMJ == 0 ? 1.0 : intraKoefMJ;
    amounts.VlHmotnost = zaklJednVJedn * k * intraVlHmMJ * mnozstvi;
    return amounts;
}

// Replaces all records of one document in a single unit of work. Failures come back as Failed with
// errorText filled and count 0, not as a std::exception, so the caller needs no try block of its
// own.
TIntrastatCreateResult CreateIntrastatRecords(db::Database& shared, const TIntrastatDocument& document,
                                              const TIntrastatTransfer& transfer, int& count, QString& errorText)
{
    count = 0;
    errorText.clear();
    // A received invoice counts as an invoice too: "invoice" picks the value column the two
    // invoice tables share, "received" picks between those tables. A source other than "PF" and
    // "VF" is read from the stock documents.
    const bool received = document.Source == u"PF"_s;
    const bool invoice = received || document.Source == u"VF"_s;
    // The right asked for is that of appending to the agenda the document comes from. A refusal
    // returns before the database is touched, so the existing records stay.
    if (data::CurrentUser) {
        const dataset::TRefusal refusal = data::CurrentUser->AppendRefusal(received  ? kEntityPrijateFaktury
                                                                           : invoice ? kEntityVydaneFaktury
                                                                                     : kEntitySkladoveDoklady);
        if (refusal) {
            errorText = refusal.Message();
            return TIntrastatCreateResult::Failed;
        }
    }
    try {
        const QString intra = shared.requireTable(kIntraTable);
        const QString lines = shared.requireTable(received ? u"SPFP.DB"_s : invoice ? u"SVFP.DB"_s : u"SKLOPERP.DB"_s);
        const QString cenik = shared.requireTable(u"SCENIK.DB"_s);
        const QString kody = shared.requireTable(u"SKodyKN.DB"_s);
        const TFieldSizes sizes(shared, intra);

        // The loop below reads this select by column number: 0 Sklad, 1 PolozkaSkladu, 2 Text, 3
        // Mnozstvi, 4 IntraStatZnak, 5 the value, 6 IntraVlHmMJ, 7 IntraKod, 8 Popis, 9
        // ZaklJednVJedn, 10 IntraKoefMJ. A column put in the middle shifts all the reads after it.
        SqlBuilder select;
        select.raw(u"select p."_s).ident(u"Sklad"_s).raw(u", p."_s).ident(u"PolozkaSkladu"_s);
        select.raw(u", p."_s).ident(u"Text"_s).raw(u", p."_s).ident(u"Mnozstvi"_s);
        select.raw(u", c."_s).ident(u"IntraStatZnak"_s).raw(u", p."_s).ident(invoice ? u"ZakladDPH"_s : u"Celkem"_s);
        select.raw(u", c."_s).ident(u"IntraVlHmMJ"_s).raw(u", c."_s).ident(u"IntraKod"_s);
        select.raw(u", k."_s).ident(u"Popis"_s).raw(u", p."_s).ident(u"ZaklJednVJedn"_s);
        select.raw(u", c."_s).ident(u"IntraKoefMJ"_s);
        // Outer joins keep a line whose stock item is not in the price list, or whose goods code
        // is not in the code list. It still gives a record, just with nothing from the joined
        // table; an inner join would drop it silently.
        select.raw(u" from "_s).ident(lines).raw(u" p left outer join "_s).ident(cenik);
        select.raw(u" c on (p."_s).ident(u"Sklad"_s).raw(u" = c."_s).ident(u"Sklad"_s);
        select.raw(u" and p."_s).ident(u"PolozkaSkladu"_s).raw(u" = c."_s).ident(u"PolozkaSkladu"_s);
        select.raw(u") left outer join "_s).ident(kody).raw(u" k on (c."_s).ident(u"IntraKod"_s);
        select.raw(u" = k."_s).ident(u"KodKN"_s).raw(u")"_s);
        // Lines without a stock item, such as free text, give no record. A null item is dropped
        // too, because in SQL a comparison with null is not true.
        select.raw(u" where p."_s).ident(u"PolozkaSkladu"_s).raw(u" <> ''"_s);
        select.raw(u" and p."_s).ident(u"DoklSRada"_s).raw(u" = "_s).value(document.Rada);
        select.raw(u" and p."_s).ident(u"DoklSCislo"_s).raw(u" = "_s).value(document.Cislo);
        // Keys are drawn while the lines are read, so this order makes the records follow the
        // lines of the document.
        select.raw(u" order by p."_s).ident(u"Klic"_s);

        const QVariant uid = data::CurrentUser ? QVariant(data::CurrentUser->ID()) : QVariant();
        const QDateTime now = QDateTime::currentDateTime();
        // Built once for its SQL text. The empty values only fix the number of parameters; each
        // line passes its own.
        const SqlBuilder insert = SqlBuilder::insert(intra, GeneratedFields(), QVariantList(GeneratedFields().size()));

        // The exception is caught at the end of this same function, so it reaches the user as the
        // error text of a Failed result.
        if (!data::dmLsys)
            throw std::logic_error("Intrastat: no key generators");
        {
            // The generator of the records' keys, made or moved past the
            // stored keys before the unit begins (it never goes back).
            dataset::TTable served;
            served.SetDatabase(&shared);
            served.SetTableName(kIntraTable);
            data::dmLsys->SyncKeyGenerator(&served);
        }

        // The removal of the old records and all the inserts belong to this one unit, and its
        // commit is reached only when every line has been written.
        auto tx = shared.begin();
        shared.exec(SqlBuilder::remove(intra, DocumentRecordsCondition(document)));
        db::Statement st = shared.prepare(select);
        while (st.next()) {
            // The hook receives the number of records already written, so 0 means the old records
            // are removed and no new one exists yet.
            RunTestHook(count);
            const int klic = data::dmLsys->KeyGenNext(kIntraTable);
            const TIntrastatLineAmounts amounts = IntrastatLineAmounts(st.real(3), st.real(9), st.real(10), st.real(6));
            const double value = st.real(5);
            // Positions follow GeneratedFields. The 1 or 2 for the direction is what
            // BuildIntrastatSheets later selects by. On dispatch ZemeOdPrij stays null and the
            // partner country travels in ZemePuvodu, which AppendRow prints as the country of
            // destination. The invoiced and the statistical value start out equal.
            shared.exec(insert.sql(), {klic,
                                       document.Source,
                                       document.Arrival ? 1 : 2,
                                       document.Datum,
                                       sizes.Cut(u"Doklad"_s, document.Doklad),
                                       -1,
                                       sizes.Cut(u"Sklad"_s, st.text(0)),
                                       sizes.Cut(u"PolozkaSkl"_s, st.text(1)),
                                       sizes.Cut(u"NazevPolSkl"_s, st.text(2)),
                                       sizes.Cut(u"KodPol"_s, st.text(7)),
                                       sizes.Cut(u"NazevZbozi"_s, st.text(8)),
                                       sizes.Cut(u"StatZnak"_s, st.text(4)),
                                       document.Arrival ? sizes.Cut(u"ZemeOdPrij"_s, transfer.ZemeOdPrij) : QVariant(),
                                       sizes.Cut(u"ZemePuvodu"_s, transfer.ZemePuvodu),
                                       sizes.Cut(u"KrajOdPrij"_s, transfer.KrajOdPrij),
                                       QVariant(),
                                       sizes.Cut(u"Transakce"_s, transfer.Transakce),
                                       sizes.Cut(u"DodPodminky"_s, transfer.DodPodminky),
                                       sizes.Cut(u"DruhDopravy"_s, transfer.DruhDopravy),
                                       sizes.Cut(u"ZvlPohyb"_s, transfer.ZvlPohyb),
                                       amounts.MnozstviMJ,
                                       amounts.VlHmotnost,
                                       value,
                                       value,
                                       uid,
                                       now,
                                       sizes.Cut(u"DoklSRada"_s, document.Rada),
                                       sizes.Cut(u"DoklSCislo"_s, document.Cislo)});
            ++count;
        }
        // Also reached when no line had a stock item. The old records are then removed for good
        // and the answer is NoLines, so that result does not mean the table was left alone.
        tx.commit();
    } catch (const dataset::EAbort&) {
        // The records counted so far were not committed, so the count must not report them. An
        // abort gets a fixed sentence in place of its own message.
        count = 0;
        errorText = u"Záznamy Intrastatu nebyly vytvořeny."_s;
        return TIntrastatCreateResult::Failed;
    } catch (const std::exception& e) {
        count = 0;
        errorText = QString::fromUtf8(e.what());
        return TIntrastatCreateResult::Failed;
    }
    return count > 0 ? TIntrastatCreateResult::Created : TIntrastatCreateResult::NoLines;
}

// Gives the keys in their order, empty when nothing matches. Exceptions pass through to the
// caller; RunFindIntrastatCommand is the variant that shows them to the user.
std::vector<int> FindIntrastatRecords(db::Database& shared, const TIntrastatDocument& document)
{
    SqlBuilder q;
    q.raw(u"select "_s).ident(u"Klic"_s).raw(u" from "_s).ident(shared.requireTable(kIntraTable));
    q.where(
        SqlBuilder::equals({u"Doklad"_s, u"Source"_s, u"Datum"_s}, {document.Doklad, document.Source, document.Datum}));
    q.append(SqlBuilder::orderBy({u"Klic"_s}, {false}));
    std::vector<int> keys;
    db::Statement st = shared.prepare(q);
    while (st.next())
        keys.push_back(st.integer(0));
    return keys;
}

// Asks for the transfer data first and for consent to overwrite second; nothing is written before
// both are given. True means that new records were stored, so false covers cancelling, a document
// without usable lines and failure alike.
bool RunCreateIntrastatCommand(db::Database& shared, const TIntrastatDocument& document,
                               const TAskIntrastatTransfer& askTransfer)
{
    const QString caption = u"Generování záznamů"_s;
    TIntrastatTransfer transfer;
    // A missing callback is treated like a cancelled dialog, since calling an empty std::function
    // would throw.
    if (!askTransfer || !askTransfer(document.Arrival, transfer)) {
        MsgBoxInfo(caption, u"Nebyly vygenerovány záznamy Intrastatu"_s);
        return false;
    }
    if (MsgBoxInfo(caption, u"Chcete z dokladu vytvořit záznamy do Intrastatu. Původní záznamy budou přepsány"_s,
                   MB_YESNO) != IDYES)
        return false;
    int count = 0;
    QString errorText;
    switch (CreateIntrastatRecords(shared, document, transfer, count, errorText)) {
        case TIntrastatCreateResult::Created:
            MsgBoxInfo(caption, u"Záznamy Intrastatu byly úspěšně vytvořeny"_s);
            return true;
        case TIntrastatCreateResult::NoLines:
            MsgBoxInfo(caption, u"Nejsou žádné záznamy k zápisu do Intrastatu"_s);
            return false;
        // Leaves the switch for the error box below, which shows the text CreateIntrastatRecords
        // filled in.
        case TIntrastatCreateResult::Failed:
            break;
    }
    MsgBoxError(caption, errorText);
    return false;
}

// An empty result stands for both a failure and no match. The user has been told which by then, so
// the caller should not add a message.
std::vector<int> RunFindIntrastatCommand(db::Database& shared, const TIntrastatDocument& document)
{
    std::vector<int> keys;
    try {
        keys = FindIntrastatRecords(shared, document);
    } catch (const std::exception& e) {
        MsgBoxError(u"Intrastat"_s, QString::fromUtf8(e.what()));
        return {};
    }
    if (keys.empty())
        MsgBoxInfo(u"Intrastat"_s, u"Záznamy Intrastatu pro doklad nebyly nalezeny"_s);
    return keys;
}

// --- record checks ----------------------------------------------------------------------

const QStringList& IntrastatStatSignCodes()
{
    // The goods codes that need a statistical sign. They are compared as whole texts, so a code
    // written with inner spaces or with another length does not match.
    static const QStringList codes = {u"27101121"_s, u"27101125"_s, u"27101141"_s, u"27101190"_s, u"27101929"_s,
                                      u"27101941"_s, u"27101945"_s, u"27101949"_s, u"27101961"_s, u"27101963"_s,
                                      u"27101965"_s, u"27101969"_s, u"27101981"_s, u"27101983"_s, u"27101985"_s,
                                      u"27101987"_s, u"27101991"_s, u"27101993"_s, u"27101999"_s, u"27132000"_s,
                                      u"27150000"_s, u"29091900"_s, u"34031991"_s, u"34039910"_s, u"38249099"_s};
    return codes;
}

// Appends to the list without clearing it, and the result tells whether this call added something.
// A caller that counts messages per record has to empty the list between records.
bool CheckIntrastatRecordErrors(const TIntrastatRecord& record, QStringList& errors)
{
    const qsizetype before = errors.size();
    // With KodPol "27101941" a StatZnak of blanks is an error, while any filled sign passes: its
    // content is not examined. A code outside the list may leave the sign empty.
    if (record.StatZnak.trimmed().isEmpty() && IntrastatStatSignCodes().contains(record.KodPol.trimmed()))
        errors << u"Statistický znak musí být u zadaného druhu zboží vyplněn"_s;
    return errors.size() > before;
}

// One warning covers the record, however many of the four numbers are negative; zero passes. It
// stays a warning because negative amounts are simply added into the group sums of the statement.
bool CheckIntrastatRecordWarnings(const TIntrastatRecord& record, QStringList& warnings)
{
    const qsizetype before = warnings.size();
    if (record.HodnotaFakt < 0 || record.HodnotaStat < 0 || record.VlHmotnost < 0 || record.MnozstviMJ < 0)
        warnings << u"Záznam má zápornou hodnotu, hmotnost nebo množství; výkaz je sečte s ostatními záznamy."_s;
    return warnings.size() > before;
}

// --- the check walk ---------------------------------------------------------------------

QString TIntrastatCheckResult::OutcomeText() const
{
    // The order of the tests matters. Errors found before an interruption are still reported as
    // errors, and an interrupted walk is caught before the warning count is read, so a check that
    // stopped early cannot be announced as faultless.
    if (Errors >= 1)
        return u"Kontrolované záznamy Intrastatu obsahují chyby.\nUkončete průvodce zpracováním Intrastatu a chyby "
               u"opravte."_s;
    if (Interrupted)
        return InterruptReason.isEmpty() ? u"Kontrola záznamů Intrastatu byla přerušena."_s
                                         : u"Kontrola záznamů Intrastatu byla přerušena.\n"_s + InterruptReason;
    if (Warnings == 0)
        return u"Kontrolované záznamy Intrastatu jsou bez chyby.\nMůžete pokračovat tlačítkem Další."_s;
    return u"Kontrolované záznamy Intrastatu obsahují varování.\nMůžete pokračovat tlačítkem Další."_s;
}

// Warnings alone are not an error, in line with the texts above that let the user continue.
bool TIntrastatCheckResult::OutcomeIsError() const { return Errors >= 1 || Interrupted; }

namespace {

// The insert in CheckIntrastatPeriod takes its columns from this list in this order and cuts its
// texts to these sizes with literal numbers, so both places must change together.
db::TableDef MsgIntraDef()
{
    using enum db::FieldType;
    db::TableDef def;
    def.name = QString::fromLatin1(kMsgIntraTable);
    def.fields = {{u"Doklad"_s, String, 12},      {u"Datum"_s, Date, 0},         {u"Agenda"_s, String, 2},
                  {u"KodPol"_s, String, 8},       {u"Sklad"_s, String, 5},       {u"PolozkaSkl"_s, String, 20},
                  {u"NazevPolSkl"_s, String, 50}, {u"StatZnak"_s, String, 2},    {u"MnozstviMJ"_s, Float, 0},
                  {u"HodnotaStat"_s, Float, 0},   {u"DruhDopravy"_s, String, 1}, {u"DodaciPodminky"_s, String, 3},
                  {u"TypChyby"_s, String, 2},     {u"Hlaseni"_s, String, 255}};
    return def;
}

// RecordOf reads these columns by index, 0 for Klic to 15 for HodnotaStat. Add new ones at the
// end, or renumber the reads.
const QStringList kCheckedFields = {u"Klic"_s,       u"Source"_s,     u"Doklad"_s,      u"Datum"_s,
                                    u"DovozVyvoz"_s, u"Sklad"_s,      u"PolozkaSkl"_s,  u"NazevPolSkl"_s,
                                    u"KodPol"_s,     u"StatZnak"_s,   u"DruhDopravy"_s, u"DodPodminky"_s,
                                    u"VlHmotnost"_s, u"MnozstviMJ"_s, u"HodnotaFakt"_s, u"HodnotaStat"_s};

TIntrastatRecord RecordOf(db::Statement& st)
{
    TIntrastatRecord r;
    r.Klic = st.integer(0);
    r.Source = st.text(1);
    r.Doklad = st.text(2);
    r.Datum = st.value(3).toDate();
    r.DovozVyvoz = st.integer(4);
    r.Sklad = st.text(5);
    r.PolozkaSkl = st.text(6);
    r.NazevPolSkl = st.text(7);
    r.KodPol = st.text(8);
    r.StatZnak = st.text(9);
    r.DruhDopravy = st.text(10);
    r.DodPodminky = st.text(11);
    r.VlHmotnost = st.real(12);
    r.MnozstviMJ = st.real(13);
    r.HodnotaFakt = st.real(14);
    r.HodnotaStat = st.real(15);
    return r;
}

// Both ends belong to the period, and a record without a date falls outside it. The check and the
// statement share this condition, so for the same dates they cover the same records.
SqlBuilder PeriodCondition(const QDate& from, const QDate& to)
{
    SqlBuilder c;
    c.ident(u"Datum"_s).raw(u" >= "_s).value(from).raw(u" and "_s).ident(u"Datum"_s).raw(u" <= "_s).value(to);
    return c;
}

QString ShortDate(const QDate& date) { return date.toString(u"dd.MM.yyyy"_s); }

}  // namespace

// Reads the shared database and writes only to the work one. A std::exception does not leave the
// function: it ends the walk, and the result carries what was counted up to then with Interrupted
// set.
TIntrastatCheckResult CheckIntrastatPeriod(db::Database& shared, db::Database& work, const QDate& from, const QDate& to,
                                           const TIntrastatProgress& progress)
{
    TIntrastatCheckResult result;
    result.Protocol << u"Kontrola záznamů Intrastatu"_s
                    << u"Kontrolované období od %1 do %2"_s.arg(ShortDate(from), ShortDate(to));
    try {
        const db::TableDef def = MsgIntraDef();
        {
            // The message table is rebuilt in a unit of its own, committed before the walk starts.
            // Messages of an earlier check are therefore gone even if this one fails later, and
            // the report cannot mix two runs.
            auto tx = work.begin();
            if (work.tableExists(def.name))
                work.dropTable(def.name);
            work.createTable(def);
            tx.commit();
        }
        QStringList msgFields;
        for (const db::FieldDef& f : def.fields)
            msgFields << f.name;
        const SqlBuilder insertMsg =
            SqlBuilder::insert(work.requireTable(def.name), msgFields, QVariantList(msgFields.size()));

        const QString intra = shared.requireTable(kIntraTable);
        const int total = int(shared.rowCount(intra, PeriodCondition(from, to)));
        // Progress is reported about a hundred times. 350 records give a step of 3; for fewer than
        // 100 the division gives 0, and the lower bound of 1 keeps the modulo below from dividing
        // by zero.
        const int step = std::max(1, total / 100);
        SqlBuilder q;
        q.raw(u"select "_s).identList(kCheckedFields).raw(u" from "_s).ident(intra);
        q.where(PeriodCondition(from, to));
        q.append(SqlBuilder::orderBy({u"Datum"_s, u"Klic"_s}, {false, false}));

        // All messages of the walk belong to this unit, and they are committed only after the last
        // record.
        auto tx = work.begin();
        db::Statement st = shared.prepare(q);
        QStringList errors, warnings;
        int done = 0;
        while (st.next()) {
            RunTestHook(done);
            const TIntrastatRecord r = RecordOf(st);
            ++result.Records;
            CheckIntrastatRecordErrors(r, errors);
            CheckIntrastatRecordWarnings(r, warnings);
            // The sizes count this record alone, because the lists are emptied below whenever they
            // hold something. Without that clearing, later records would count and write the
            // earlier messages again.
            result.Errors += int(errors.size());
            result.Warnings += int(warnings.size());
            if (!errors.isEmpty() || !warnings.isEmpty()) {
                result.Protocol << QString(60, u'-');
                result.Protocol << r.Source + u'\t' + r.Doklad + u",\t"_s + ShortDate(r.Datum) + u",\t"_s +
                                       r.PolozkaSkl + u",\t"_s + r.NazevPolSkl;
                // Each message goes to two places: as a row of the message table, marked "Ch" or
                // "V", and as a line of the protocol. The row is cut to the table's sizes, while
                // the protocol keeps the full text.
                const auto writeRows = [&](const QStringList& messages, const QString& kind, const QString& prefix) {
                    for (const QString& message : messages) {
                        work.queue(
                            insertMsg.sql(),
                            {r.Doklad.left(12), r.Datum, r.Source.left(2), r.KodPol.left(8), r.Sklad.left(5),
                             r.PolozkaSkl.left(20), r.NazevPolSkl.left(50), r.StatZnak.left(2), r.MnozstviMJ,
                             r.HodnotaStat, r.DruhDopravy.left(1), r.DodPodminky.left(3), kind, message.left(255)});
                        result.Protocol << prefix + message;
                    }
                };
                writeRows(errors, u"Ch"_s, u"Chyba: "_s);
                writeRows(warnings, u"V"_s, u"Upozornění: "_s);
                errors.clear();
                warnings.clear();
            }
            ++done;
            // The second test makes sure the end is reported: with 350 records and a step of 3 the
            // last regular report is at 348, and the final one at 350.
            if (progress && (done % step == 0 || done == total))
                progress(done, total);
        }
        tx.commit();
    } catch (const std::exception& e) {
        // The protocol and the counts gathered so far stay in the result, though the messages of
        // this walk were not committed to the table. The protocol can thus tell more than the
        // table does.
        result.Interrupted = true;
        result.InterruptReason = QString::fromUtf8(e.what());
    }
    return result;
}

bool SaveIntrastatProtocol(const QStringList& protocol, const QString& folder, QString& error)
{
    error.clear();
    const QString path = QDir(folder).filePath(QString::fromLatin1(kIntrastatProtocolFile));
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // write leaves an earlier protocol as it was.
    QSaveFile file(path);
    // The folder has to exist before the file is opened, because the temporary file is created in
    // it.
    bool ok = QDir().mkpath(folder) && file.open(QIODevice::WriteOnly | QIODevice::Text);
    if (ok) {
        // After the first failed write the rest is skipped, the commit included, and the
        // unfinished file is discarded.
        for (const QString& line : protocol)
            ok = ok && file.write((line + u'\n').toUtf8()) >= 0;
        ok = ok && file.commit();
    }
    if (!ok)
        error = u"Chyba při zápisu do souboru %1"_s.arg(QDir::toNativeSeparators(path));
    return ok;
}

// The period appears only in the heading; the rows are whatever the last check left in the message
// table. Pass the dates and the protocol of that same check.
QString IntrastatErrorReportHtml(db::Database& work, const QDate& from, const QDate& to, const QStringList& protocol)
{
    QString html =
        u"<html><body><h3>"_s +
        u"Chyby a varování záznamů Intrastatu %1 až %2"_s.arg(ShortDate(from), ShortDate(to)).toHtmlEscaped() +
        u"</h3><table border=\"1\" cellspacing=\"0\" cellpadding=\"2\"><tr>"_s;
    for (const QString& head : {u"Doklad"_s, u"Datum"_s, u"Agenda"_s, u"Kód zboží"_s, u"Sklad"_s, u"Položka"_s,
                                u"Název"_s, u"Typ"_s, u"Hlášení"_s})
        html += u"<th>"_s + head + u"</th>"_s;
    html += u"</tr>"_s;
    // Before any check the table may not exist. The report then has the column heads and the
    // protocol but no rows.
    const QString table = work.findTable(QString::fromLatin1(kMsgIntraTable));
    if (!table.isEmpty()) {
        SqlBuilder q;
        q.raw(u"select "_s)
            .identList({u"Doklad"_s, u"Datum"_s, u"Agenda"_s, u"KodPol"_s, u"Sklad"_s, u"PolozkaSkl"_s,
                        u"NazevPolSkl"_s, u"TypChyby"_s, u"Hlaseni"_s});
        q.raw(u" from "_s).ident(table);
        db::Statement st = work.prepare(q);
        while (st.next()) {
            html += u"<tr>"_s;
            for (int i = 0; i < 9; ++i) {
                // Column 1 is the date and gets the format of the protocol. Every value is
                // escaped, since names of goods may contain "<" or "&".
                const QString value = i == 1 ? ShortDate(st.value(1).toDate()) : st.text(i);
                html += u"<td>"_s + value.toHtmlEscaped() + u"</td>"_s;
            }
            html += u"</tr>"_s;
        }
    }
    html += u"</table><pre>"_s + protocol.join(u'\n').toHtmlEscaped() + u"</pre></body></html>"_s;
    return html;
}

// --- the statement ----------------------------------------------------------------------

double IntrastatValueRounded(double sum) { return RoundUpEx(0, sum); }

// Applied to the sum of a group, not to single records: two records of 0.3 kg in one row add up to
// 0.6 and print as 1, not 2. A sum of 0 or below goes through ordinary rounding.
double IntrastatMassRounded(double sum)
{
    // Whole kilograms; goods that weigh anything weigh at least 1 kg on the form.
    if (sum > 0 && sum < 1)
        return 1;
    return RoundEx(0, sum);
}

double IntrastatUnitsRounded(double sum) { return RoundEx(0, sum); }

namespace {

// One row of the form: the nine texts that records must share to be added together, and the sums
// of their amounts.
struct TGroupedRow {
    QString KodPol, ZemeOdPrij, ZemePuvodu, KrajOdPrij, Transakce, DodPodminky, DruhDopravy, StatZnak, ZvlPohyb;
    double HodnotaFakt = 0, HodnotaStat = 0, VlHmotnost = 0, MnozstviMJ = 0;
};

// Used for the columns, the grouping and the order alike. Records that differ in just one of these
// fields become separate rows, and the sums follow at indexes 9 to 12.
const QStringList kGroupFields = {u"KodPol"_s,      u"ZemeOdPrij"_s,  u"ZemePuvodu"_s, u"KrajOdPrij"_s, u"Transakce"_s,
                                  u"DodPodminky"_s, u"DruhDopravy"_s, u"StatZnak"_s,   u"ZvlPohyb"_s};

std::vector<TGroupedRow> GroupedRows(db::Database& shared, int direction, const QDate& from, const QDate& to)
{
    SqlBuilder q;
    q.raw(u"select "_s).identList(kGroupFields);
    for (const QString& f : {u"HodnotaFakt"_s, u"HodnotaStat"_s, u"VlHmotnost"_s, u"MnozstviMJ"_s})
        q.raw(u", sum("_s).ident(f).raw(u")"_s);
    q.raw(u" from "_s).ident(shared.requireTable(kIntraTable));
    SqlBuilder c = SqlBuilder::equals({u"DovozVyvoz"_s}, {direction});
    q.where(SqlBuilder::combine(c, u"and"_s, PeriodCondition(from, to)));
    q.raw(u" group by "_s).identList(kGroupFields);
    q.append(SqlBuilder::orderBy(kGroupFields, std::vector<bool>(kGroupFields.size(), false)));
    std::vector<TGroupedRow> rows;
    db::Statement st = shared.prepare(q);
    while (st.next()) {
        TGroupedRow r;
        // Trimmed because AppendRow looks it up among the unit codes, which are trimmed too; a
        // padded code would miss its supplementary unit.
        r.KodPol = st.text(0).trimmed();
        r.ZemeOdPrij = st.text(1);
        r.ZemePuvodu = st.text(2);
        r.KrajOdPrij = st.text(3);
        r.Transakce = st.text(4);
        r.DodPodminky = st.text(5);
        r.DruhDopravy = st.text(6);
        r.StatZnak = st.text(7);
        r.ZvlPohyb = st.text(8);
        r.HodnotaFakt = st.real(9);
        r.HodnotaStat = st.real(10);
        r.VlHmotnost = st.real(11);
        r.MnozstviMJ = st.real(12);
        rows.push_back(r);
    }
    return rows;
}

// The goods codes of the list that carry a supplementary unit.
QStringList CodesWithSupplementaryUnit(db::Database& shared)
{
    // Read once per statement and passed down to the rows. Codes whose unit is null are left out
    // along with the empty ones.
    SqlBuilder q;
    q.raw(u"select "_s).ident(u"KodKN"_s).raw(u" from "_s).ident(shared.requireTable(u"SKodyKN.DB"_s));
    q.raw(u" where "_s).ident(u"DoplnJedn"_s).raw(u" <> ''"_s);
    QStringList codes;
    db::Statement st = shared.prepare(q);
    while (st.next())
        codes << st.text(0).trimmed();
    return codes;
}

// Goes through an integer because QString::number on a double keeps six digits by default: 1234567
// would print as "1.23457e+06".
QString Whole(double value) { return QString::number(static_cast<long long>(std::llround(value))); }

QString JoinNames(const QString& a, const QString& b) { return a + u' ' + b; }

}  // namespace

// "Dlouhá", "12", "3", "110 00" and "Praha" give "Dlouhá 12/3, 110 00 Praha". The comma appears
// only when both halves have text, and without a street the number stands alone.
QString IntrastatAddress(const TIntrastatReporter& r)
{
    QString number = r.CisloPopisne.trimmed();
    if (!r.CisloOrientacni.trimmed().isEmpty())
        number += u'/' + r.CisloOrientacni.trimmed();
    const QString street = (r.Ulice.trimmed() + u' ' + number).trimmed();
    const QString town = (r.PSC.trimmed() + u' ' + r.Misto.trimmed()).trimmed();
    if (street.isEmpty())
        return town;
    return town.isEmpty() ? street : street + u", "_s + town;
}

namespace {

// "rows" is the number of rows on this sheet and decides whether it is a negative report;
// "totalRows" is that of the whole direction and is repeated on each of its sheets.
QStringList SheetHeader(bool arrival, bool forms2005, const QDate& from, int rows, int totalRows, int sheet, int sheets,
                        const TIntrastatReporter& r, const QDate& today)
{
    QStringList lines;
    lines << u"[FormHead]"_s;
    lines << u"DefID=%1%2"_s.arg(forms2005 ? u"ni_05"_s : u"ni_04"_s,
                                 arrival ? u"IntrastatPrijeti"_s : u"IntrastatOdesl"_s);
    lines << u"Group=Statistika"_s << u"[Values]"_s;
    // Only the first day of the period decides the year and month printed, so a longer period is
    // reported under its first month.
    lines << u"Rok=%1"_s.arg(from.year()) << u"Mesic=%1"_s.arg(from.month());
    // The number of filled rows on every sheet of the statement.
    lines << u"PocRadku=%1"_s.arg(totalRows);
    lines << u"List=%1"_s.arg(sheet) << u"ZListu=%1"_s.arg(sheets);
    // A number without a country prefix gets "CZ": "12345678" becomes "CZ12345678". One that
    // already starts with two letters is kept, and an empty one stays empty instead of turning
    // into a bare prefix.
    QString dic = r.DIC.trimmed();
    if (!dic.isEmpty() && !(dic.size() >= 2 && dic.at(0).isLetter() && dic.at(1).isLetter()))
        dic = u"CZ"_s + dic;
    lines << u"DIC="_s + dic;
    lines << u"SpecPrah="_s + (r.FullIntrastat ? u"TRUE"_s : u"FALSE"_s);
    lines << u"NegativHl="_s + (rows == 0 ? u"TRUE"_s : u"FALSE"_s);
    const QString jmenoPrijmeni = JoinNames(r.Jmeno, r.Prijmeni);
    lines << u"Nazev="_s + (r.PravnickaOsoba ? r.ObchJmeno : jmenoPrijmeni);
    lines << u"Adresa="_s + IntrastatAddress(r);
    lines << u"Telefon="_s + r.Telefon << u"Email="_s + r.Email << u"Fax="_s + r.Fax;
    lines << u"EmailTretiStr="_s << u"TelefonTretiStr="_s << u"FaxTretiStr="_s << u"DICTretiStr="_s;
    lines << u"JmenoPrijmeni="_s + jmenoPrijmeni;
    // The surname decides whether there is a representative. Without one the firm's own person is
    // the contact and the line KontaktOsobaTretiStr is not written at all.
    if (!r.ZastupcePrijmeni.isEmpty()) {
        const QString zastupce = JoinNames(r.ZastupceJmeno, r.ZastupcePrijmeni);
        lines << u"KontaktOsoba="_s + zastupce << u"KontaktOsobaTretiStr="_s + zastupce;
    } else
        lines << u"KontaktOsoba="_s + jmenoPrijmeni;
    lines << u"Datum="_s + ShortDate(today);
    return lines;
}

// "n" is the row's number on its own sheet, counted from 1, and becomes the suffix of each key:
// "KodZb1", "MJ1" and so on.
void AppendRow(QStringList& lines, bool arrival, bool forms2005, int n, const TGroupedRow& row,
               const QStringList& unitCodes)
{
    const QString k = QString::number(n);
    lines << u"KodZb"_s + k + u'=' + row.KodPol;
    // An arrival prints two countries, a dispatch one. The dispatch takes it from ZemePuvodu,
    // where generation put the partner country, and ZemeOdPrij is ignored.
    if (arrival) {
        lines << u"StatOdesl"_s + k + u'=' + row.ZemeOdPrij;
        lines << u"StatPuv"_s + k + u'=' + row.ZemePuvodu;
    } else
        lines << u"StatUrc"_s + k + u'=' + row.ZemePuvodu;
    lines << (arrival ? u"KrajUrc"_s : u"KrajPuv"_s) + k + u'=' + row.KrajOdPrij;
    lines << u"FakturHodn"_s + k + u'=' + Whole(IntrastatValueRounded(row.HodnotaFakt));
    // The statistical value has a line only in the older form.
    if (!forms2005)
        lines << u"StatisHodn"_s + k + u'=' + Whole(IntrastatValueRounded(row.HodnotaStat));
    lines << u"VlastHmot"_s + k + u'=' + Whole(IntrastatMassRounded(row.VlHmotnost));
    // Supplementary units only for the goods codes that carry one.
    lines << u"MJ"_s + k + u'=' +
                 (unitCodes.contains(row.KodPol) ? Whole(IntrastatUnitsRounded(row.MnozstviMJ)) : QString());
    lines << u"Transakce"_s + k + u'=' + row.Transakce;
    lines << u"DodPodm"_s + k + u'=' + row.DodPodminky;
    lines << u"DruhDopr"_s + k + u'=' + row.DruhDopravy;
    lines << u"StatZnak"_s + k + u'=' + row.StatZnak;
    lines << u"ZvlPohyb"_s + k + u'=' + row.ZvlPohyb;
}

}  // namespace

// Gives the arrival sheets first, then the dispatch ones. Each direction yields at least one
// sheet, so the result is not empty even for a period without records.
std::vector<TIntrastatSheet> BuildIntrastatSheets(db::Database& shared, const QDate& from, const QDate& to,
                                                  const TIntrastatReporter& reporter, const QDate& today)
{
    // The form version follows the start of the reported period, not today's date, so a late
    // statement for an old month still uses the old form.
    const bool forms2005 = from >= kIntrastatForms2005From;
    const QStringList unitCodes = CodesWithSupplementaryUnit(shared);
    std::vector<TIntrastatSheet> sheets;
    for (const bool arrival : {true, false}) {
        const std::vector<TGroupedRow> rows = GroupedRows(shared, arrival ? 1 : 2, from, to);
        const QString kind = arrival ? u"dovoz"_s : u"vývoz"_s;
        if (rows.empty()) {
            // A direction without records still has to be reported, as a single sheet with no rows
            // marked negative.
            TIntrastatSheet sheet;
            sheet.Arrival = arrival;
            sheet.Caption = u"Intrastat negativní %1 %2 z %3"_s.arg(kind).arg(1).arg(1);
            sheet.Lines = SheetHeader(arrival, forms2005, from, 0, 0, 1, 1, reporter, today);
            sheets.push_back(sheet);
            continue;
        }
        const int total = int(rows.size());
        // Division rounded up. If a sheet held 10 rows, 25 rows would give (25 + 9) / 10 = 3
        // sheets, the last one with 5; an exact multiple adds no empty sheet.
        const int count = (total + kIntrastatRowsPerSheet - 1) / kIntrastatRowsPerSheet;
        for (int s = 0; s < count; ++s) {
            const int first = s * kIntrastatRowsPerSheet;
            const int onSheet = std::min(kIntrastatRowsPerSheet, total - first);
            TIntrastatSheet sheet;
            sheet.Arrival = arrival;
            sheet.Caption = u"Intrastat %1 %2 z %3"_s.arg(kind).arg(s + 1).arg(count);
            sheet.Lines = SheetHeader(arrival, forms2005, from, onSheet, total, s + 1, count, reporter, today);
            // Row numbers start again at 1 on each sheet, while "first" moves on through the
            // grouped rows.
            for (int i = 0; i < onSheet; ++i)
                AppendRow(sheet.Lines, arrival, forms2005, i + 1, rows[size_t(first + i)], unitCodes);
            sheets.push_back(sheet);
        }
    }
    return sheets;
}

// Either source may be null or, for the settings, closed or empty; its fields then keep their
// defaults. The object is a copy, so later changes to the firm do not reach it.
TIntrastatReporter IntrastatReporterOf(const data::TBoFirma* firma, dataset::TDataSet* settings)
{
    TIntrastatReporter r;
    if (firma) {
        r.DIC = firma->DIC();
        r.PravnickaOsoba = firma->PravnickaOsoba();
        r.ObchJmeno = firma->ObchJmeno();
        r.Jmeno = firma->Jmeno();
        r.Prijmeni = firma->Prijmeni();
        r.Ulice = firma->Ulice();
        r.CisloPopisne = firma->CisloPopisne();
        r.CisloOrientacni = firma->CisloOrientacni();
        r.PSC = firma->PSC();
        r.Misto = firma->Misto();
        r.Telefon = firma->Telefon();
        r.Email = firma->Email();
        r.Fax = firma->Fax();
    }
    if (settings && settings->Active() && !settings->IsEmpty()) {
        const auto text = [settings](const QString& name) {
            // A settings table that lacks the column gives an empty text instead of a failure.
            const dataset::TField* f = settings->FindField(name);
            return f ? f->AsString() : QString();
        };
        r.ZastupceJmeno = text(u"ZastupceJmeno"_s);
        r.ZastupcePrijmeni = text(u"ZastupcePrijmeni"_s);
        if (const dataset::TField* f = settings->FindField(u"FullIntrastat"_s))
            r.FullIntrastat = f->AsBoolean();
    }
    return r;
}

// The whole month before "today": 15 January 2024 gives 1 to 31 December 2023. From 31 March Qt
// steps back to the last day of February, which does no harm because only the year and month are
// used.
std::pair<QDate, QDate> IntrastatDefaultPeriod(const QDate& today)
{
    const QDate month = today.addMonths(-1);
    const QDate first(month.year(), month.month(), 1);
    return {first, first.addMonths(1).addDays(-1)};
}

// The number of the month, 1 to 12, when the dates span exactly one calendar month, else 0. 1 to
// 28 February 2023 gives 2; 1 February to 31 March gives 0, as does an invalid date.
int IntrastatWholeMonth(const QDate& from, const QDate& to)
{
    if (!from.isValid() || !to.isValid() || from.day() != 1)
        return 0;
    const QDate last = from.addMonths(1).addDays(-1);
    return to == last ? from.month() : 0;
}

}  // namespace pelorn::invoicing
