// The warehouse's part of the conversion of older data: the default
// registers made before the old files are read, the stock cards of the other
// older product, the registers and price lists of the older version of this
// program, and the opening stock of the items taken over.
#include "warehouse/data/DataModSSklad.h"

#include "data/DataModG.h"
#include "data/DataModUtils.h"
#include "data/DataModLsys.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QGConversionRun.h"
#include "data/QGImportLayouts.h"
#include "data/QGOlderInst.h"
#include "foundation/fand/QGFandCatalog.h"
#include "foundation/fand/QGFandData.h"
#include "foundation/FErrors.h"
#include "foundation/FMsgBoxes.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/QLStartingData.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Storage.h"
#include "platform/db/Transaction.h"
#include "warehouse/fand/QSFandRows.h"
#include "warehouse/data/QSklOperMovements.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <climits>
#include <optional>
#include <stdexcept>

namespace pelorn::warehouse {

using db::SqlBuilder;
using exchange::TFandCatalog;
using exchange::TFandData;
using namespace Qt::Literals::StringLiterals;

namespace {

// Empties the whole table, since the statement has no condition. Each caller here runs it after
// its own begin(), so the deletion and the rows that take the old ones' place are committed
// together.
void DeleteAll(db::Database& database, const QString& table)
{
    SqlBuilder q;
    q.raw(u"delete from "_s).ident(table);
    database.exec(q);
}

// Gives an empty variant when no user is signed in, so the UID column of the written rows gets no
// value instead of a made-up number.
QVariant CurrentUid() { return data::CurrentUser ? QVariant(data::CurrentUser->ID()) : QVariant(); }

// Picks the richest text an exception carries. The two own kinds hold a QString and are asked
// first; anything else is read from what() as UTF-8, which matches the toStdString() used where
// this module throws a std::runtime_error with a Czech text.
QString MessageOf(const std::exception& e)
{
    if (const auto* own = dynamic_cast<const pelorn::Exception*>(&e))
        return own->message();
    if (const auto* engine = dynamic_cast<const db::EngineError*>(&e))
        return engine->message();
    return QString::fromUtf8(e.what());
}

// Old texts are stored as a fixed-width store keeps them: without the
// trailing blanks and zero bytes of their field.
QString Stored(const QString& text)
{
    // Only the tail is cut: " AB  " becomes " AB", and a text of blanks alone becomes empty. The
    // test end > 0 stands before at(end - 1), so an empty text is never indexed.
    qsizetype end = text.size();
    while (end > 0 && (text.at(end - 1) == u' ' || text.at(end - 1) == QChar(0)))
        --end;
    return text.left(end);
}

// The target tables of an import step held for exclusive batch work from
// its first record to its last, so that no other station or window writes
// them meanwhile. When one cannot be held, those taken are given back and
// the step does nothing.
class TExclusiveTargets {
public:
    // Copying is ruled out because a copy would hold the same table pointers, and both destructors
    // would then call CloseForBatch for one OpenForBatch.
    TExclusiveTargets(const TExclusiveTargets&) = delete;
    TExclusiveTargets& operator=(const TExclusiveTargets&) = delete;
    explicit TExclusiveTargets(std::initializer_list<TFTable*> tables)
    {
        // Tables are taken in the order given. One that refuses is not in m_held yet, so Release
        // closes just those before it: with {A, B} and B refused, A is closed, m_ok stays false
        // and the caller must test Held() before it writes.
        for (TFTable* t : tables) {
            if (!t->OpenForBatch(true)) {
                Release();
                return;
            }
            m_held.push_back(t);
        }
        m_ok = true;
    }
    // The early returns and exceptions of the import steps rely on this to give the tables back.
    // Release lets no std::exception out, as one leaving a destructor would end the program.
    ~TExclusiveTargets() { Release(); }
    // Tells whether the taking succeeded. Release does not reset it, so it is meant to be asked
    // right after construction.
    bool Held() const { return m_ok; }
    void Release()
    {
        // The tables are closed in the reverse order of their taking, and one that fails to close
        // does not keep the rest from being closed.
        for (auto it = m_held.rbegin(); it != m_held.rend(); ++it)
            try {
                (*it)->CloseForBatch();
            } catch (const std::exception&) {
                // The table keeps the state the failed restore left.
            }
        // Emptying the list makes a second call do nothing, so a step may call Release early,
        // before it refreshes its table, and still leave the destructor to run.
        m_held.clear();
    }

private:
    // The tables taken so far, in order. They are not owned, so they must outlive this object;
    // here they are members of the data modules.
    std::vector<TFTable*> m_held;
    bool m_ok = false;
};

// The default registers write their table held for exclusive batch work
// like the import steps; when it cannot be held (the user cancelled the
// retry question) the module's entry ends and nothing of the step is
// written.
void HoldOrEnd(TExclusiveTargets& targets)
{
    // The callers ask this before they begin their transaction, so the exception leaves none of
    // theirs open.
    if (!targets.Held())
        throw dataset::EAbort();
}

// The opening receipt belongs to what a conversion takes over: in a
// conversion under way a receipt that cannot be written fails the company
// (its log line is written already); outside one the step goes on.
void OpeningStockFailed(const QString& table, const QString& errorText)
{
    // Without an active run this does nothing; CreateOpeningStock has already logged the text, and
    // the imported price list stays as committed.
    if (data::TConversionRun* run = data::ActiveConversionRun())
        run->Fail(table, u"Počáteční stav skladu nelze vytvořit: "_s + errorText);
}

// What differs between the three stock files: the warehouse and item type given to their cards,
// the heading in the work log, and the text of the opening receipt. The warehouse code also limits
// which cards that receipt covers.
struct TStockKind {
    QString Sklad, TypPolozky, Heading, ReceiptText;
};

const TStockKind& StockKind(int kind)
{
    static const TStockKind kinds[] = {
        {u"00001"_s, u"Z"_s, u"Import zboží"_s, u"Počáteční stav zboží"_s},
        {u"00002"_s, u"M"_s, u"Import materiálu"_s, u"Počáteční stav materiálu"_s},
        {u"00003"_s, u"V"_s, u"Import výrobků"_s, u"Počáteční stav výrobků"_s},
    };
    // A kind out of range is drawn to the nearest entry instead of reading past the array: -1
    // gives the goods, 7 gives the products.
    return kinds[qBound(0, kind, 2)];
}

}  // namespace

// --- layouts and the opener ---------------------------------------------------------

QString TdmSSklad::FandLayoutKey(int versionIndex)
{
    // Turns the version index into the key under which the file layouts are looked up. 13 gives
    // "Pelorn13" and 16 gives "Vorm2K". An index outside 5 to 23 gives an empty key, which
    // OpenFandFile reports as a missing structure.
    if (versionIndex >= 5 && versionIndex <= 13)
        return u"Pelorn"_s + QString::number(versionIndex);
    switch (versionIndex) {
        case 14:
            return u"Vorm98"_s;
        case 15:
            return u"Vorm99"_s;
        case 16:
            return u"Vorm2K"_s;
        case 17:
        case 18:
        case 19:
        case 20:
            // The year is counted from index 17: 17 gives "Vorm2001" and 20 gives 2001 + 20 - 17,
            // so "Vorm2004". The next three indexes share one layout, which is why they cannot
            // join this formula.
            return u"Vorm%1"_s.arg(2001 + versionIndex - 17);
        case 21:
        case 22:
        case 23:
            return u"Vorm2005"_s;
        default:
            return {};
    }
}

// Finds the file's entry in the catalog, builds the path and attaches the field layout. A failure
// is reported here and comes back as a null pointer, so a caller needs only to test the result and
// must not report it again. The caller owns the returned file.
std::unique_ptr<TFandData> TdmSSklad::OpenFandFile(TFandCatalog& catalog, int versionIndex, const QString& fileName,
                                                   const QString& programRoot, const QString& companyDir,
                                                   const QString& dataDir, const QString& catalogFileName)
{
    // LocateFile has to come first, because EntryFileName and EntryDataDir below speak of the
    // entry the catalog then stands on.
    if (!catalog.LocateFile(catalogFileName)) {
        data::TransferFileMissing(catalogFileName,
                                  exchange::EFandDataError(u"Chybí záznam o %1 v katalogu."_s.arg(catalogFileName)));
        return nullptr;
    }
    // Declared outside the try so that the handler can name the file. It is still empty when the
    // failure came before a name was settled.
    QString shown;
    try {
        // A name given by the caller wins over the one in the catalog entry; an empty one means
        // the entry decides.
        shown = fileName.isEmpty() ? catalog.EntryFileName() : fileName;
        auto file = std::make_unique<TFandData>(catalog.EntryDataDir(programRoot, companyDir, dataDir), shown, true);
        const QString key = FandLayoutKey(versionIndex);
        if (key.isEmpty() || !data::BuildFandLayoutOf(*file, key, catalogFileName))
            throw exchange::EFandDataError(u"Chybí popis struktury v metadatech."_s);
        return file;
    } catch (const std::exception& e) {
        data::TransferError(shown, e);
        return nullptr;
    }
}

// --- default registers ----------------------------------------------------------------

namespace {

// The standard warehouses and movement types are the rows a new company
// that keeps stock starts with.
std::vector<ledger::TStartingRow> StandardRegisterRows(const QString& tableName)
{
    // Table names are compared without regard to case, and the rows are moved out of the matching
    // table, not copied. A table without starting data is an error and not an empty list, as a
    // caller could otherwise empty its register and put nothing back.
    for (ledger::TStartingTable& t : ledger::StartingData(u"P"_s, 0))
        if (t.tableName.compare(tableName, Qt::CaseInsensitive) == 0)
            return std::move(t.rows);
    throw Exception(u"Chybí počáteční data tabulky %1."_s.arg(tableName));
}

}  // namespace

// Sets the default movement types for each item type in the warehouse parameters. For every letter
// four columns are named and filled, so Z gives SPTypPZ = PRP, SVTypPZ = PRV, IPTypPZ = INVPZ and
// IVTypPZ = INVMZ. Eight letters make 32 columns.
void TdmSSklad::CreateDefaultSklPar()
{
    db::Database& database = SharedDb();
    const QString table = database.requireTable(taSklPar.TableName());
    struct Kind {
        const char16_t* letter;
        const char16_t* ip;
        const char16_t* iv;
    };
    // The ip and iv codes are not unique to a letter: L and S take those of V, and N takes those
    // of Z. A change to the codes of V or Z therefore has to be made in the sharing rows too.
    static const Kind kinds[] = {{u"Z", u"INVPZ", u"INVMZ"}, {u"M", u"INVPM", u"INVMM"}, {u"V", u"INVPV", u"INVMV"},
                                 {u"P", u"INVPP", u"INVMP"}, {u"O", u"INVPO", u"INVMO"}, {u"L", u"INVPV", u"INVMV"},
                                 {u"S", u"INVPV", u"INVMV"}, {u"N", u"INVPZ", u"INVMZ"}};
    QStringList fields;
    QVariantList values;
    for (const Kind& k : kinds) {
        const QString letter = QString::fromUtf16(k.letter);
        fields << u"SPTypP"_s + letter << u"SVTypP"_s + letter << u"IPTypP"_s + letter << u"IVTypP"_s + letter;
        values << u"PRP"_s << u"PRV"_s << QString::fromUtf16(k.ip) << QString::fromUtf16(k.iv);
    }
    TExclusiveTargets targets({&taSklPar});
    HoldOrEnd(targets);
    auto tx = database.begin();
    // An empty table gets its first row, with the user's ID. An existing one is only updated in
    // these 32 columns, so its other parameters are kept; the update has no key condition.
    if (database.rowCount(table) == 0) {
        QStringList all = fields;
        QVariantList allValues = values;
        all << u"UID"_s;
        allValues << CurrentUid();
        database.exec(SqlBuilder::insert(table, all, allValues));
    } else {
        database.exec(SqlBuilder::update(table, fields, values));
    }
    ForgetSklParOfUnit();
    tx.commit();
    // The hold is given back after the commit and before the refresh, so an open table leaves
    // batch work first and then reads the committed values. The other default registers end in the
    // same order.
    targets.Release();
    if (taSklPar.Active())
        taSklPar.Refresh();
}

// Adds the standard movement types that are missing. Since nothing is deleted, it can run on an
// empty register and also after ImportPelornDosMovementTypes has filled it with the old company's
// types.
void TdmSSklad::CreateDefaultTypyPohybu()
{
    db::Database& database = SharedDb();
    const QString table = database.requireTable(taTypyPoh.TableName());
    TExclusiveTargets targets({&taTypyPoh});
    HoldOrEnd(targets);
    auto tx = database.begin();
    for (const ledger::TStartingRow& row : StandardRegisterRows(taTypyPoh.TableName())) {
        // A type of the same code keeps its values.
        const QVariant code = row.values.value(row.fields.indexOf(u"TypPohybu"_s));
        // The count is taken inside the transaction, so it also sees the rows this loop has just
        // inserted; a code listed twice among the standard rows would be written once.
        if (database.rowCount(table, SqlBuilder::equals({u"TypPohybu"_s}, {code})) > 0)
            continue;
        database.exec(SqlBuilder::insert(table, row.fields + QStringList{u"UID"_s, u"Zmeneno"_s},
                                         row.values + QVariantList{CurrentUid(), QDateTime::currentDateTime()}));
    }
    tx.commit();
    targets.Release();
    if (taTypyPoh.Active())
        taTypyPoh.Refresh();
}

// Unlike the movement types, the warehouses are replaced as a whole. It must not follow an import
// of the old warehouses, which is why ImportPelorn5xData leaves it out.
void TdmSSklad::CreateDefaultSklady()
{
    db::Database& database = SharedDb();
    const QString table = database.requireTable(taSklady.TableName());
    TExclusiveTargets targets({&taSklady});
    HoldOrEnd(targets);
    auto tx = database.begin();
    DeleteAll(database, table);
    // The standard rows are fetched after the deletion. If they are missing, the exception passes
    // the commit below, so the emptied register is not committed.
    for (const ledger::TStartingRow& row : StandardRegisterRows(taSklady.TableName()))
        database.exec(SqlBuilder::insert(table, row.fields + QStringList{u"UID"_s, u"Zmeneno"_s},
                                         row.values + QVariantList{CurrentUid(), QDateTime::currentDateTime()}));
    tx.commit();
    targets.Release();
    if (taSklady.Active())
        taSklady.Refresh();
}

namespace {

// One document series to be created. The fields go to the columns Rada, Nazev, Agenda, TypDokladu
// and Vydej; the code in rada decides whether the series exists already.
struct TSeries {
    const char16_t *rada, *nazev, *agenda, *typ;
    double vydej;
};

}  // namespace

namespace {

// Creates the listed series that are not there yet, all in one transaction, and leaves existing
// ones untouched with their name and next number. With report set, the user is told of each one
// that was skipped.
void CreateSeries(TFTable& rady, db::Database& database, const QString& mena, std::initializer_list<TSeries> series,
                  bool report)
{
    const QString table = database.requireTable(rady.TableName());
    TExclusiveTargets targets({&rady});
    HoldOrEnd(targets);
    auto tx = database.begin();
    for (const TSeries& s : series) {
        const QString rada = QString::fromUtf16(s.rada);
        // Only the code is compared. An existing series of the same code but another agenda or
        // document type also counts as present.
        if (database.rowCount(table, SqlBuilder::equals({u"Rada"_s}, {rada})) > 0) {
            if (report)
                MsgBoxInfo(u"Import skladu"_s, u"Vytvářený doklad %1 existuje v dokladových řadách."_s.arg(rada));
            continue;
        }
        // A new series starts at number "0001" in the company's currency. PS and Prijem are always
        // 0, and only Vydej comes from the list.
        database.exec(SqlBuilder::insert(
            table,
            {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s, u"Agenda"_s, u"TypDokladu"_s, u"PS"_s, u"Prijem"_s, u"Vydej"_s,
             u"Mena"_s, u"UID"_s, u"Zmeneno"_s},
            {rada, QString::fromUtf16(s.nazev), u"0001"_s, QString::fromUtf16(s.agenda), QString::fromUtf16(s.typ), 0.0,
             0.0, s.vydej, mena, CurrentUid(), QDateTime::currentDateTime()}));
    }
    tx.commit();
    targets.Release();
    if (rady.Active())
        rady.Refresh();
}

}  // namespace

// Must run before any opening stock is made: the receipt needs a series of document type N, which
// "sprij" provides. Series that exist are reported, as report is true.
void TdmSSklad::CreateDefaultSklOperRady()
{
    db::Database& database = SharedDb();
    CreateSeries(m_ledger.taDoklRady, database, GetFirmaMena(),
                 {{u"sprij", u"Příjemka na sklad", u"SO", u"N", 0},
                  {u"svyd", u"Výdejka ze skladu", u"SO", u"R", 0},
                  {u"probj", u"Přijatá objednávka", u"O", u"O", 0},
                  {u"vyobj", u"Vystavená objednávka", u"O", u"V", 0}},
                 true);
}

// The two series here carry 1 in Vydej, unlike the four above, and existing ones are passed over
// without a message.
void TdmSSklad::CreateDefaultInvPrevRady()
{
    db::Database& database = SharedDb();
    CreateSeries(m_ledger.taDoklRady, database, GetFirmaMena(),
                 {{u"inv", u"Inventura", u"SO", u"I", 1}, {u"prev", u"Skladový převod", u"SO", u"S", 1}}, false);
}

// --- price-list rows and the opening stock ------------------------------------------------

void TdmSSklad::InsertImportedCenikRow(const TSCenikImport& r)
{
    // Writes one card of the old data to the price list. Names and values are two lists matched by
    // position, so a column added to one needs its value at the same place in the other. A refused
    // insert throws, and the import loops call this within a savepoint to lose just that row.
    db::Database& database = SharedDb();
    TSRecord par;
    ReadSklParRecord(par);
    QStringList fields = {
        u"Sklad"_s,         u"PolozkaSkladu"_s, u"Nazev"_s,         u"Jednotka"_s,       u"TypPolozky"_s,
        u"Skupina"_s,       u"NakupniCena"_s,   u"ProdejniCena"_s,  u"MinMnozstvi"_s,    u"MC"_s,
        u"Mnozstvi"_s,      u"SkladovaCena"_s,  u"PocetMistZ"_s,    u"PocetMistMC"_s,    u"ZaokrNahoruZ"_s,
        u"ZaokrNahoruMC"_s, u"ESazbaDPHn"_s,    u"ESazbaDPHp"_s,    u"GenerovatPohyb"_s, u"MaxMnozstvi"_s,
        u"PosProdCena"_s,   u"PosNakcena"_s,    u"Rezervace"_s,     u"Objednano"_s,      u"Blokace"_s,
        u"Ucet"_s,          u"AktualizacePC"_s, u"AktualizaceNC"_s, u"AktualizaceDC"_s,  u"AktualDodav"_s,
        u"Exportovat"_s,    u"VyrobniCisla"_s,  u"Prepocet"_s,      u"ZakazRozpoctu"_s,  u"AOdmeny"_s,
        u"CenaRecykl"_s,    u"Zmeneno"_s};
    QVariantList values = {Stored(r.Sklad),
                           Stored(r.PolozkaSkladu),
                           Stored(r.Nazev),
                           Stored(r.Jednotka),
                           Stored(r.TypPolozky),
                           Stored(r.Skupina),
                           r.NakupniCena,
                           r.ProdejniCena,
                           r.MinMnozstvi,
                           r.MC,
                           r.Mnozstvi,
                           r.SkladovaCena,
                           r.PocetMistZ,
                           r.PocetMistMC,
                           r.ZaokrNahoruZ,
                           r.ZaokrNahoruMC,
                           r.ESazbaDPHn,
                           r.ESazbaDPHp,
                           true,
                           0.0,
                           0.0,
                           0.0,
                           0.0,
                           0.0,
                           0.0,
                           QString(),
                           false,
                           false,
                           false,
                           false,
                           false,
                           false,
                           false,
                           false,
                           0.0,
                           0.0,
                           QDateTime::currentDateTime()};
    // The parameter columns are asked for by name and left out when absent, so the insert never
    // names a margin the parameters do not have.
    if (par.Has(u"Marze"_s)) {
        fields << u"Marze"_s;
        values << par.Value(u"Marze"_s);
    }
    // The DOS rows carry more fields, and they also get the user's ID and those of the margins
    // MarzeD1 to MarzeD4 that the parameters know. Other rows get zeros in these four and in
    // CenaD1 to CenaD4 instead.
    if (r.FromDos) {
        fields << u"CarovyKod"_s << u"Dodavatel"_s << u"ObjednCislo"_s << u"ZarukaProdej"_s << u"HmotnostKg"_s
               << u"UID"_s;
        values << Stored(r.CarovyKod) << Stored(r.Dodavatel) << Stored(r.ObjednCislo) << r.ZarukaProdej << r.HmotnostKg
               << CurrentUid();
        for (int i = 1; i <= 4; ++i)
            if (par.Has(u"MarzeD%1"_s.arg(i))) {
                fields << u"MarzeD%1"_s.arg(i);
                values << par.Value(u"MarzeD%1"_s.arg(i));
            }
    } else {
        for (int i = 1; i <= 4; ++i) {
            fields << u"MarzeD%1"_s.arg(i) << u"CenaD%1"_s.arg(i);
            values << 0.0 << 0.0;
        }
    }
    database.exec(SqlBuilder::insert(database.requireTable(taCenik.TableName()), fields, values));
}

// Used by CreateOpeningStock when no receipt type for an opening state exists. The record is
// filled in before the insert, so on success the caller can use it without reading it back; after
// false its contents must not be relied on.
bool TdmSSklad::CreateOpeningStockMovementType(TSTypPohybu& typ)
{
    db::Database& database = SharedDb();
    typ = TSTypPohybu();
    typ.TypPohybu = u"PSPR"_s;
    typ.Nazev = u"Počáteční stav po převodu dat."_s;
    typ.Ucet = u"701"_s;
    typ.Prijem = true;
    typ.PocStav = true;
    typ.Prevod = false;
    try {
        // The savepoint confines a refused insert, for example when the code PSPR is taken by a
        // type of another kind, so the caller gets false and reports it with its own text.
        db::Savepoint part(database);
        database.exec(SqlBuilder::insert(
            database.requireTable(taTypyPoh.TableName()),
            {u"TypPohybu"_s, u"Nazev"_s, u"Prijem"_s, u"PocStav"_s, u"Prevod"_s, u"Ucet"_s, u"UID"_s, u"Zmeneno"_s},
            {typ.TypPohybu, typ.Nazev, true, true, false, typ.Ucet, CurrentUid(), QDateTime::currentDateTime()}));
        part.release();
    } catch (const db::EngineError&) {
        return false;
    }
    return true;
}

bool TdmSSklad::CreateOpeningStock(const QString& sklad, const QString& text, QString& errorText)
{
    // Writes one receipt for the price-list cards that have stock: header, lines, totals and
    // movements. An empty sklad means all warehouses. The result false comes with errorText filled
    // and a line in the work log; the std exceptions raised inside do not reach the caller. The
    // cards must be written before the call, since quantities and prices are read from them.
    errorText.clear();
    TSwitchGuard opening(OpeningStockMode, true);
    db::Database& database = SharedDb();
    const QString headers = database.requireTable(taSklOperH.TableName());
    const QString lines = database.requireTable(taSklOperP.TableName());
    try {
        // The receipt is written whole or not at all: in a unit of work
        // under way (the conversion's company) as one record unit of it,
        // otherwise in a unit of its own.
        std::optional<db::Savepoint> part;
        // Exactly one of the two is filled, and the end of the block tells by part which one to
        // close. On an exception both are destroyed uncommitted before the handler runs, so the
        // log line there is written after the receipt's unit has ended.
        std::optional<db::Transaction> tx;
        if (database.transactionDepth() > 0)
            part.emplace(database);
        else
            tx.emplace(database.begin());
        QString rada;
        if (FindSklOperDoklRada(u"N"_s, rada) == 0)
            throw std::runtime_error("Nebyla nalezena dokladová řada skladových příjemek.");
        TSTypPohybu typ;
        // A type the company already has for opening receipts is preferred; PSPR is created only
        // when the search finds none. Either way typ then holds the code, name and account that
        // the lines below use.
        if (FindTypPohybuByKind({.Receipt = true, .OpeningState = true}, typ) == 0 &&
            !CreateOpeningStockMovementType(typ))
            throw std::runtime_error("Nelze vytvořit typ pohybu počátečního stavu.");

        TSSklOperHeader header;
        header.Rada = rada;
        header.Datum = QDate::currentDate();
        header.Text = text;
        QString designation;
        // The callee may put its own reason into errorText. The handler below fills the text only
        // when it is empty, so that reason is not overwritten.
        if (!CreateSklOperHeader(header, designation, errorText))
            throw std::runtime_error(errorText.toStdString());
        QString hRada, hCislo;
        // The header comes back as one designation, while the lines and the later queries are
        // keyed by series and number, so it is split here.
        m_ledger.SplitDocumentNumber(designation, hRada, hCislo);

        const QStringList fields = {
            u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s,       u"KlicSkladP"_s,    u"Sklad"_s,       u"PolozkaSkladu"_s,
            u"Text"_s,      u"Jednotka"_s,   u"Mnozstvi"_s,   u"ZaklJednVJedn"_s, u"JednCena"_s,    u"AditMnozstvi"_s,
            u"Celkem"_s,    u"Odepisovat"_s, u"TypPolozky"_s, u"Pohyb"_s,         u"NazevPohybu"_s, u"Prijem"_s,
            u"PocStav"_s,   u"Prevod"_s,     u"Inventura"_s,  u"UcetMD"_s,        u"UcetDal"_s,     u"Stornovano"_s,
            u"Uctovano"_s,  u"UID"_s,        u"Zmeneno"_s};
        // Built once with 27 empty values just for its SQL text. The real values are given to
        // queue() for each line, in the order of the fields list above, so the two have to be
        // changed together.
        const SqlBuilder insert = SqlBuilder::insert(lines, fields, QVariantList(fields.size()));
        const QDateTime stamp = QDateTime::currentDateTime();
        SqlBuilder q;
        q.raw(u"select "_s)
            .identList({u"Sklad"_s, u"PolozkaSkladu"_s, u"Nazev"_s, u"SkladovaCena"_s, u"Mnozstvi"_s, u"Jednotka"_s,
                        u"TypPolozky"_s});
        q.raw(u" from "_s).ident(database.requireTable(taCenik.TableName()));
        // Cards with zero or negative stock get no line, as the receipt states only what was on
        // hand.
        q.raw(u" where "_s).ident(u"Mnozstvi"_s).raw(u" > 0"_s);
        if (!sklad.isEmpty())
            q.raw(u" and "_s).append(SqlBuilder::equals({u"Sklad"_s}, {sklad}));
        q.append(SqlBuilder::orderBy({u"Sklad"_s, u"PolozkaSkladu"_s}, {false, false}));
        struct Row {
            QString sklad, polozka, nazev, jednotka, typ;
            double cena, mnozstvi;
        };
        // The cards are read in full before the first line is written. That closes the query
        // before the writing starts, and gives the count needed to reserve the keys in one go.
        std::vector<Row> rows;
        {
            db::Statement st = database.prepare(q);
            // The columns are picked by their place in the select, not in order: 5 and 6 are the
            // unit and item type, 3 and 4 the price and quantity.
            while (st.next())
                rows.push_back({st.text(0), st.text(1), st.text(2), st.text(5), st.text(6), st.real(3), st.real(4)});
        }
        if (!data::dmLsys)
            throw std::logic_error("TdmS: no key generators");
        // The lines' two keys each, taken as one block of the generator.
        int klic = rows.empty() ? 0 : data::dmLsys->KeyGenBlock(taSklOperP.TableName(), int(rows.size()) * 2);
        for (const Row& row : rows) {
            // Each line uses two neighbouring keys. Three cards reserve six: if the block starts
            // at 100, the lines get 100 and 101, 102 and 103, 104 and 105.
            const int klicP = klic + 1;
            // The unit factor is 1.0, as the card's own unit is used, so Mnozstvi and AditMnozstvi
            // are the same number. The account of the movement type goes to UcetMD and UcetDal
            // stays empty.
            database.queue(insert.sql(), {hRada,
                                          hCislo,
                                          klic,
                                          klicP,
                                          row.sklad,
                                          row.polozka,
                                          row.nazev,
                                          row.jednotka,
                                          row.mnozstvi,
                                          1.0,
                                          row.cena,
                                          row.mnozstvi,
                                          data::PohybLineTotal(row.cena, row.mnozstvi),
                                          true,
                                          row.typ,
                                          typ.TypPohybu,
                                          typ.Nazev,
                                          true,
                                          true,
                                          false,
                                          false,
                                          typ.Ucet,
                                          QVariant(),
                                          false,
                                          false,
                                          CurrentUid(),
                                          stamp});
            klic += 2;
        }
        double total = 0.0;
        int count = 0;
        // The total and the number of lines are worked out from the receipt's lines and then put
        // in the header, so the header agrees with them. This has to come before the header is
        // read again for the movements.
        if (!SumSklOperPolozky(hRada, hCislo, total, count))
            throw std::runtime_error("Nepodařilo se provést nápočet do hlavičky příjemky.");
        const SqlBuilder key = SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {hRada, hCislo});
        database.exec(SqlBuilder::update(headers, {u"CelkemVlastni"_s, u"PocetPolozek"_s, u"Uctovano"_s},
                                         {total, count, u"N"_s}, key));
        // The movements of the receipt; the items hold the stock already,
        // so the movements are written without moving it again.
        TSklOperHeaderValues h;
        {
            SqlBuilder hq;
            hq.raw(u"select * from "_s).ident(headers).where(key);
            db::Statement st = database.prepare(hq);
            if (!st.next())
                throw std::runtime_error("Požadovaný záznam nelze aktualizovat. Záznam neexistuje.");
            // The header is read back from the table, so the movements are made from the values as
            // stored, with the totals just written, and not from the few set at the start.
            h = TSklOperHeaderValues::Read([&st](const QString& n) { return st.value(st.columnIndex(n)); });
        }
        // Set by hand to the agenda of the warehouse documents, the same "SO" that the receipt
        // series is created with.
        h.Agenda = u"SO"_s;
        // The movements' keys are counted on from the first and their rows
        // queued by one statement, as the warehouse's bulk writes do.
        TPohybBulk pohyby(*this);
        // One line may call for movements whose type is not in the register. The receipt is then
        // given up as a whole, since lines without movements would leave stock and movements
        // apart.
        for (const TSklOperLineValues& line : ReadSklOperLines(hRada, hCislo))
            if (!AppendSklOperLinePohyby(h, line))
                throw std::runtime_error(u"Typ pohybu %1 neexistuje."_s.arg(line.Pohyb).toStdString());
        // Finish has to come before the release or commit below, so that the queued movements
        // belong to the same unit as the receipt.
        pohyby.Finish();
        if (part)
            part->release();
        else
            tx->commit();
    } catch (const std::exception& e) {
        // A text set by a called method says more than the general one thrown after it, so it is
        // kept.
        if (errorText.isEmpty())
            errorText = MessageOf(e);
        data::WriteWorkLogLine(u"Došlo k chybě (%1) při převodu souboru %2, zkontrolujte převedená data"_s.arg(
            errorText, taCenik.TableName()));
        return false;
    }
    return true;
}

// --- the import steps -----------------------------------------------------------------------

bool TdmSSklad::ImportVormStockFile(TFandData& file, int kind, const data::TImportProgressFunc& progress, int step)
{
    // Reads one old stock file into the price list and then makes its opening receipt. The result
    // is false for an empty file, for a table that cannot be held and for a stop by the user; rows
    // that failed are only counted and still give true. As this test comes first, an empty goods
    // file leaves the price list as it is.
    if (file.RecordCount() == 0)
        return false;
    const TStockKind& k = StockKind(kind);
    db::Database& database = SharedDb();
    const QString cenik = database.requireTable(taCenik.TableName());
    TExclusiveTargets targets({&taCenik});
    if (!targets.Held())
        return false;
    data::WriteWorkLogLine(k.Heading);
    const TSVormStockReader reader(file);
    int transferred = 0, errors = 0, notTransferred = 0;
    bool anyStock = false, stopped = false;
    {
        // The block ends the transaction before the table is released and before
        // CreateOpeningStock is called, which reads the cards and opens a unit of its own.
        auto tx = database.begin();
        // The goods replace the whole price list; material and products add to it.
        if (kind == 0)
            DeleteAll(database, cenik);
        for (file.First(); !file.Eof(); file.Next()) {
            // Reading and writing share one try, so an unreadable record and a refused insert are
            // treated alike: the savepoint drops that row, the reason is logged and the loop goes
            // on. The counter is raised only after release().
            try {
                const TSCenikImport row = reader.Read(k.Sklad, k.TypPolozky);
                db::Savepoint part(database);
                InsertImportedCenikRow(row);
                part.release();
                ++transferred;
                anyStock = anyStock || row.Mnozstvi > 0;
            } catch (const std::exception& e) {
                ++errors;
                ++notTransferred;
                data::WriteWorkLogLine(MessageOf(e));
            }
            const qint64 recNo = file.RecNo();
            // The callback is asked at every step-th record: with step 50 at records 50, 100 and
            // so on. A step of 0 or no callback means no reports and also keeps the remainder from
            // dividing by zero. The numbers are capped at INT_MAX because the callback takes int.
            if (progress && step > 0 && recNo % step == 0 &&
                !progress(int(qMin<qint64>(recNo, INT_MAX)), int(qMin<qint64>(file.RecordCount(), INT_MAX)),
                          file.FileName())) {
                // Leaving by break still reaches the commit, so the rows read so far stay. The
                // step then returns false without a count line or an opening receipt.
                stopped = true;
                break;
            }
        }
        tx.commit();
    }
    targets.Release();
    if (stopped)
        return false;
    data::WriteWorkLogLine(FormatTransferCounts(transferred, errors, notTransferred));
    if (anyStock) {
        QString errorText;
        // The goods have just replaced the price list, so the whole of it may be received.
        // Material and products share it with the goods already received, and the limit to their
        // own warehouse keeps those from getting a second receipt.
        if (!CreateOpeningStock(kind == 0 ? QString() : k.Sklad, k.ReceiptText, errorText))
            OpeningStockFailed(taCenik.TableName(), errorText);
    }
    if (taCenik.Active())
        taCenik.Refresh();
    return true;
}

bool TdmSSklad::ImportPelornDosMovementTypes(TFandData& file, int& errors, const data::TImportProgressFunc& progress,
                                             int step)
{
    // Replaces the register of movement types by the old company's. The errors count belongs to
    // the caller and is only added to, while the other two counts start at zero here.
    db::Database& database = SharedDb();
    const QString table = database.requireTable(taTypyPoh.TableName());
    TExclusiveTargets targets({&taTypyPoh});
    if (!targets.Held())
        return false;
    data::WriteWorkLogLine(u"Číselník pohybů"_s);
    const TSDosTypyPohybuReader reader(file);
    int transferred = 0, notTransferred = 0;
    auto tx = database.begin();
    // The deletion also takes the standard types away; ImportPelorn5xData puts back the missing
    // ones with CreateDefaultTypyPohybu once this step is done.
    DeleteAll(database, table);
    for (file.First(); !file.Eof(); file.Next()) {
        try {
            const TSTypPohybuImport t = reader.Read();
            // Begun after the record was read, so it covers just the insert. A duplicate code
            // fails alone and the first row with it remains.
            db::Savepoint part(database);
            database.exec(SqlBuilder::insert(
                table,
                {u"TypPohybu"_s, u"Nazev"_s, u"Prijem"_s, u"Prevod"_s, u"Ucet"_s, u"PocStav"_s, u"UID"_s, u"Zmeneno"_s},
                {Stored(t.TypPohybu), Stored(t.Nazev), t.Prijem, t.Prevod, Stored(t.Ucet), t.PocStav, CurrentUid(),
                 QDateTime::currentDateTime()}));
            part.release();
            ++transferred;
        } catch (const std::exception& e) {
            ++errors;
            ++notTransferred;
            data::WriteWorkLogLine(MessageOf(e));
        }
        if (progress && step > 0 && file.RecNo() % step == 0 &&
            !progress(int(qMin<qint64>(file.RecNo(), INT_MAX)), int(qMin<qint64>(file.RecordCount(), INT_MAX)),
                      file.FileName())) {
            // On a stop the rows read so far are committed in place of the old register; the count
            // line and the refresh are left out.
            tx.commit();
            return false;
        }
    }
    tx.commit();
    data::WriteWorkLogLine(FormatTransferCounts(transferred, errors, notTransferred));
    if (taTypyPoh.Active())
        taTypyPoh.Refresh();
    return true;
}

bool TdmSSklad::ImportPelornDosWarehouses(TFandData& file, int& errors, const data::TImportProgressFunc& progress,
                                          int step)
{
    // Replaces the warehouses by the old company's, with the same handling of bad rows and of a
    // stop as the movement types. It has to precede ImportPelornDosPriceLists, which finds its
    // files by the codes stored here.
    db::Database& database = SharedDb();
    const QString table = database.requireTable(taSklady.TableName());
    TExclusiveTargets targets({&taSklady});
    if (!targets.Held())
        return false;
    data::WriteWorkLogLine(u"Číselník skladů"_s);
    const TSDosSkladyReader reader(file);
    int transferred = 0, notTransferred = 0;
    auto tx = database.begin();
    DeleteAll(database, table);
    for (file.First(); !file.Eof(); file.Next()) {
        try {
            const TSSkladImport s = reader.Read();
            db::Savepoint part(database);
            database.exec(
                SqlBuilder::insert(table, {u"Sklad"_s, u"Nazev"_s, u"UID"_s, u"Zmeneno"_s},
                                   {Stored(s.Sklad), Stored(s.Nazev), CurrentUid(), QDateTime::currentDateTime()}));
            part.release();
            ++transferred;
        } catch (const std::exception& e) {
            ++errors;
            ++notTransferred;
            data::WriteWorkLogLine(MessageOf(e));
        }
        if (progress && step > 0 && file.RecNo() % step == 0 &&
            !progress(int(qMin<qint64>(file.RecNo(), INT_MAX)), int(qMin<qint64>(file.RecordCount(), INT_MAX)),
                      file.FileName())) {
            tx.commit();
            return false;
        }
    }
    tx.commit();
    data::WriteWorkLogLine(FormatTransferCounts(transferred, errors, notTransferred));
    if (taSklady.Active())
        taSklady.Refresh();
    return true;
}

bool TdmSSklad::ImportPelornDosPriceLists(TFandData& file, const QString& dataFolder, int& errors,
                                          const data::TImportProgressFunc& progress)
{
    // Goes through the warehouses and reads the price list in each one's folder, all with the one
    // file object, which is pointed at the next path each time. A warehouse has its own
    // transaction and its own opening receipt, so what was done for earlier ones stays when a
    // later one fails.
    db::Database& database = SharedDb();
    const TSDosPriceListReader reader(file);
    // The warehouses are held too, though only read, so that their list cannot change while the
    // price lists are taken over by it.
    TExclusiveTargets targets({&taCenik, &taSklady});
    if (!targets.Held())
        return false;
    data::WriteWorkLogLine(u"Ceníky"_s);
    QStringList sklady;
    {
        // All codes are collected first, so the query is closed before the loop starts its
        // transactions.
        SqlBuilder q;
        q.raw(u"select "_s).ident(u"Sklad"_s).raw(u" from "_s).ident(database.requireTable(taSklady.TableName()));
        q.append(SqlBuilder::orderBy({u"Sklad"_s}, {false}));
        db::Statement st = database.prepare(q);
        while (st.next())
            sklady << st.text(0);
    }
    int transferred = 0, notTransferred = 0;
    for (int i = 0; i < sklady.size(); ++i) {
        const QString& sklad = sklady.at(i);
        bool anyStock = false;
        // A code that cannot name a folder of the old data has no price list.
        const QString path =
            IsSafeFolderCode(sklad)
                ? db::findPathIgnoringCase(QDir(dataFolder).filePath(u"S"_s + sklad + u"/SCENIK.000"_s))
                : QString();
        // For warehouse 00001 the path is S00001/SCENIK.000 under the data folder, found in any
        // letter case, as old names need not match on a file system that tells case apart. A
        // warehouse without the file is skipped without an error but still counts in the progress.
        if (!path.isEmpty() && QFileInfo::exists(path)) {
            auto tx = database.begin();
            try {
                file.SetFileName(path);
                file.SetActive(true);
                // SetActive may leave the file closed without throwing, so the state is checked
                // and turned into an error that names the path.
                if (!file.Active())
                    throw exchange::EFandDataError(u"Soubor %1 nelze otevřít."_s.arg(path));
                for (file.First(); !file.Eof(); file.Next()) {
                    // Kept outside the inner try so that the log line can name the item whose
                    // insert was refused.
                    QString polozka;
                    try {
                        const TSCenikImport row = reader.Read(sklad);
                        polozka = Stored(row.PolozkaSkladu);
                        db::Savepoint part(database);
                        InsertImportedCenikRow(row);
                        part.release();
                        ++transferred;
                        anyStock = anyStock || row.Mnozstvi > 0;
                    } catch (const db::EngineError& e) {
                        // A row that cannot be stored (its key exists) is
                        // skipped, counted and listed with its number.
                        ++errors;
                        ++notTransferred;
                        data::WriteWorkLogLine(u"Položka %1 skladu %2 nebyla přenesena: %3"_s.arg(
                            polozka, sklad, e.message().simplified()));
                    }
                }
            } catch (const std::exception& e) {
                // Reached when the file cannot be opened or a record cannot be read. It ends this
                // warehouse's file with one error for the whole of it, the rows stored before are
                // committed below, and the loop goes on to the next warehouse.
                ++errors;
                ++notTransferred;
                data::WriteWorkLogLine(MessageOf(e));
            }
            // Done after success and failure alike, so the file is closed before the next round
            // gives it another name.
            file.SetActive(false);
            tx.commit();
        }
        // Asked after the commit, so the receipt is made from the stored cards, and limited to
        // this warehouse, because the cards of the earlier ones have their receipts already.
        if (anyStock) {
            QString errorText;
            if (!CreateOpeningStock(sklad, u"Počáteční stav zboží"_s, errorText))
                OpeningStockFailed(taCenik.TableName(), errorText);
        }
        // Progress is counted in warehouses, not records: the second of five reports 2 of 5. A
        // stop keeps the warehouses already done.
        if (progress && !progress(i + 1, int(sklady.size()), file.FileName()))
            return false;
    }
    data::WriteWorkLogLine(FormatTransferCounts(transferred, errors, notTransferred));
    if (taCenik.Active())
        taCenik.Refresh();
    return true;
}

// --- the module's entries -------------------------------------------------------------------

void TdmSSklad::ImportVormData(data::TConversionRun& run)
{
    // Entry for the other product's data. The registers come first: the cards take their margins
    // from the parameters, and the opening receipts need a document series and a movement type.
    if (!run.Table(0, 3, QString()))
        return;
    CreateDefaultSklPar();
    CreateDefaultTypyPohybu();
    CreateDefaultSklady();
    CreateDefaultSklOperRady();
    CreateDefaultInvPrevRady();

    // Stands outside the if because catalog may point at it until the end of the method. It is
    // opened only when the run has no catalog of its own to lend.
    exchange::TVormCatalog own(run.CatalogFolder(), run.Version);
    exchange::TVormCatalog* catalog = run.VormCatalog();
    if (!catalog) {
        own.SetActive(true);
        catalog = &own;
    }
    const QStringList files = {u"ZBOZI"_s, u"MATERIAL"_s, u"VYROBKY"_s};
    // The order matters: kind 0 empties the price list, so the goods must come before the material
    // and products, which add to it. The run counts the tables from 1, hence kind + 1 of 3.
    for (int kind = 0; kind < 3; ++kind)
        data::RunVormCatalogImport(run, *catalog, files.at(kind), kind + 1, 3,
                                   [this, kind](TFandData& file, TFandCatalog&, quint8, int,
                                                const data::TImportProgressEvent& onProgress, int&, int progressStep) {
                                       return ImportVormStockFile(file, kind, onProgress, progressStep) ? 1 : 0;
                                   });
}

void TdmSSklad::ImportPelorn5xData(data::TConversionRun& run)
{
    // Entry for the older version's data: movement types, then warehouses, then the price lists
    // that depend on the warehouses. The document series are made first, for the opening receipts.
    if (!run.Table(0, 3, QString()))
        return;
    CreateDefaultSklOperRady();
    CreateDefaultInvPrevRady();

    // The older version's catalog is read as its last edition.
    exchange::TPelorn5xCatalog catalog(run.CatalogFolder(), 13);
    catalog.SetActive(true);
    data::RunPelorn5xCatalogImport(run, catalog, u"SCISPOH"_s, 1, 3,
                                   [this](TFandData& file, TFandCatalog&, quint8, int,
                                          const data::TImportProgressEvent& onProgress, int& errors, int progressStep) {
                                       return ImportPelornDosMovementTypes(file, errors, onProgress, progressStep) ? 1
                                                                                                                   : 0;
                                   });
    data::RunPelorn5xCatalogImport(
        run, catalog, u"SCISSKL"_s, 2, 3,
        [this](TFandData& file, TFandCatalog&, quint8, int, const data::TImportProgressEvent& onProgress, int& errors,
               int progressStep) { return ImportPelornDosWarehouses(file, errors, onProgress, progressStep) ? 1 : 0; });
    // These wait until the old movement types are in, since that import empties the register. Now
    // the old types keep their values and only the missing standard ones are added.
    CreateDefaultSklPar();
    CreateDefaultTypyPohybu();

    // The price lists, one per warehouse folder of the old company.
    std::unique_ptr<TFandData> scenik =
        OpenFandFile(catalog, 13, QString(), run.Root, run.CompanyDir, run.DataDir, u"SCENIK"_s);
    // OpenFandFile has already reported why there is no file, so the entry just ends; the
    // registers taken over before it stay.
    if (!scenik)
        return;
    if (!run.Table(3, 3, scenik->FileName()))
        return;
    int errors = 0;
    try {
        // The run's Record serves as the progress callback, and its false result stops the loop
        // over the warehouses.
        ImportPelornDosPriceLists(*scenik, run.DataDir, errors, [&run](int current, int total, const QString& text) {
            return run.Record(current, total, text);
        });
    } catch (const data::EConversionFailed&) {
        // This handler has to stand before the general one, so that a failure already declared
        // goes on unchanged and is not reported a second time under the file's name.
        throw;
    } catch (const std::exception& e) {
        // Within an active run the error is handed to the run as a failure of this file; the
        // message box below names the same file and reason for the user.
        if (data::ActiveConversionRun())
            run.Fail(scenik->FileName(), u"Chyba při importu "_s + scenik->FileName() + u'\n' + MessageOf(e));
        MsgBoxError(u"Přenos dat"_s, u"Chyba při importu "_s + scenik->FileName() + u'\n' + MessageOf(e));
    }
}

}  // namespace pelorn::warehouse
