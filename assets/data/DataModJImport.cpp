// The fixed assets' part of the conversion of older data: the files of the
// older version of this program read through its catalog into the J tables,
// each file one unit of work, and the tables of a company of the older
// edition copied table by table.
#include "assets/data/DataModJ.h"

#include "assets/fand/QJFandRows.h"
#include "data/DataModLsys.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QGOlderInst.h"
#include "foundation/fand/QGFandCatalog.h"
#include "foundation/fand/QGFandData.h"
#include "foundation/FErrors.h"
#include "foundation/FMsgBoxes.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "warehouse/fand/QSFandRows.h"

#include <QDateTime>

#include <climits>
#include <map>

namespace pelorn::assets {

using db::SqlBuilder;
using exchange::TFandData;
using namespace Qt::Literals::StringLiterals;

namespace {

// The two exception types that carry their own QString message are tried first, and other
// exceptions fall back to what(), read as UTF-8. The casts are made on pointers, so a type that
// does not match gives null and the next test follows instead of a bad_cast.
QString MessageOf(const std::exception& e)
{
    if (const auto* own = dynamic_cast<const pelorn::Exception*>(&e))
        return own->message();
    if (const auto* engine = dynamic_cast<const db::EngineError*>(&e))
        return engine->message();
    return QString::fromUtf8(e.what());
}

// Without a logged-on user the value is a null QVariant, so the UID column is bound as null and
// not as 0.
QVariant CurrentUid() { return data::CurrentUser ? QVariant(data::CurrentUser->ID()) : QVariant(); }

// Empties the whole table, without a condition. It opens no transaction of its own:
// ImportJFandFile calls it inside its unit, so the old rows come back when that unit is not
// committed.
void DeleteAll(db::Database& database, const QString& table)
{
    SqlBuilder q;
    q.raw(u"delete from "_s).ident(table);
    database.exec(q);
}

// The target tables of a step held for exclusive batch work from its first
// record to its last; when one cannot be held, those taken are given back
// and the step does nothing.
class THeldTargets {
public:
    // The tables are taken in the given order, all or none. With the two targets of the assets, a
    // refusal by taTechZhod gives taMajetek back, and m_ok stays false because the constructor
    // returns before setting it.
    explicit THeldTargets(const std::vector<TFTable*>& tables)
    {
        for (TFTable* t : tables) {
            if (!t->OpenForBatch(true)) {
                Release();
                return;
            }
            m_held.push_back(t);
        }
        m_ok = true;
    }
    THeldTargets(const THeldTargets&) = delete;
    THeldTargets& operator=(const THeldTargets&) = delete;
    // Covers the exits by exception and by a stopped progress. ImportJFandFile declares its holder
    // before the transaction, so on such an exit the transaction ends first and the tables are
    // given back after it.
    ~THeldTargets() { Release(); }
    bool Held() const { return m_ok; }
    // Gives the tables back in the reverse of the order they were taken. The list is emptied at
    // the end, so the destructor finds nothing left after an explicit call. No std::exception may
    // leave the loop, because the destructor runs this too and one escaping there would end the
    // program. Held() goes on telling whether the taking succeeded, not whether the tables are
    // still held.
    void Release()
    {
        for (auto it = m_held.rbegin(); it != m_held.rend(); ++it)
            try {
                (*it)->CloseForBatch();
            } catch (const std::exception&) {
                // The table keeps the state the failed restore left.
            }
        m_held.clear();
    }

private:
    std::vector<TFTable*> m_held;
    bool m_ok = false;
};

// Ties a kind of file to its name in the catalog and to its work log heading. The headings hold
// accented letters and are read as UTF-8, the file names as Latin-1.
struct TStep {
    TJFandFile kind;
    const char* file;
    const char* heading;
};

// The order here is the order in which ImportPelorn5xData runs the steps. The callbacks there keep
// references to these entries, which the static lifetime of the array allows.
const TStep kSteps[] = {
    {TJFandFile::Majetek, "JMAJETEK", "Import dlouhodobého majetku"},
    {TJFandFile::Odpisy, "JODPISY", "Import daňových odpisů"},
    {TJFandFile::Odplan, "JODPLAN", "Import účetních odpisů"},
    {TJFandFile::DrobMaj, "JDROBMAJ", "Import drobného majetku"},
    {TJFandFile::LeasMaj, "JLEASMAJ", "Import leasingového majetku"},
    {TJFandFile::LeasKal, "JLEASKAL", "Import splátkového kalendáře"},
};

// A kind that is not in the table gets the first entry, so a valid reference is returned in that
// case too.
const TStep& StepOf(TJFandFile kind)
{
    for (const TStep& s : kSteps)
        if (s.kind == kind)
            return s;
    return kSteps[0];
}

// A row of the import with its stamps, by bound SQL.
void InsertRow(db::Database& database, const QString& table, TJImportRow row)
{
    // The row came by value, so the stamps go into this function's copy. The caller's row stays as
    // it was read, and ImportJFandFile still takes InvCislo from it afterwards.
    row.Set(u"UID"_s, CurrentUid());
    row.Set(u"Zmeneno"_s, QDateTime::currentDateTime());
    database.exec(SqlBuilder::insert(table, row.Fields, row.Values));
}

}  // namespace

// Returns false when the targets cannot be held or the progress callback stops the run, and true
// otherwise, even if single records failed. Those are added to errors, which is not reset here and
// so can run on over several files. An exception from the readers' constructors or from the
// emptying is not caught and reaches the caller.
bool TdmJ::ImportJFandFile(TFandData& file, int kindIndex, int version, int& errors,
                           const data::TImportProgressFunc& progress, int interval)
{
    // kindIndex must be a value of TJFandFile: the switch below fills the targets from it, and
    // targets.front() needs at least one.
    const auto kind = static_cast<TJFandFile>(kindIndex);
    db::Database& database = SharedDb();
    std::vector<TFTable*> targets;
    // The first table of each list receives the file's own records. Only the assets have a second
    // one, filled from the memo of each asset, and it is listed so that it is held and emptied
    // together with the first.
    switch (kind) {
        case TJFandFile::Majetek:
            targets = {&taMajetek, &taTechZhod};
            break;
        case TJFandFile::Odpisy:
            targets = {&taDanOdpisy};
            break;
        case TJFandFile::Odplan:
            targets = {&taUcOdpisy};
            break;
        case TJFandFile::DrobMaj:
            targets = {&taDrobMaj};
            break;
        case TJFandFile::LeasMaj:
            targets = {&taLeasing};
            break;
        case TJFandFile::LeasKal:
            targets = {&taSplatKal};
            break;
    }
    THeldTargets held(targets);
    if (!held.Held())
        return false;
    data::WriteWorkLogLine(QString::fromUtf8(StepOf(kind).heading));
    // The layout is checked before anything is emptied.
    std::unique_ptr<TJFandReader> reader;
    // Exactly one of the two readers is made. The loop below tells the calendar from the other
    // files by testing kalReader.
    std::unique_ptr<TJLeasKalReader> kalReader;
    if (kind == TJFandFile::LeasKal)
        kalReader = std::make_unique<TJLeasKalReader>(file);
    else
        reader = std::make_unique<TJFandReader>(file, kind, version);

    const QString target = database.requireTable(targets.front()->TableName());
    const QString techZhod = database.requireTable(taTechZhod.TableName());
    int transferred = 0, failed = 0;
    // The calendar rows made so far, by asset and day, and the running
    // order number over the whole file.
    std::map<std::pair<QString, QDate>, TJSplatKalRow> calendar;
    int porCislo = 0;
    // The appreciation keys start again at 1 and run over all the assets, which works because the
    // table is emptied in the same unit. A number once taken is not given back: if a memo fails at
    // its third line after taking 7, 8 and 9, its rows are undone and the next asset goes on with
    // 10.
    int klic = 0;
    {
        // The emptying and all the inserts form one unit. Leaving the block before the commit, by
        // return or by exception, brings the old rows back.
        auto tx = database.begin();
        // A re-import replaces the assets with their appreciation, never
        // adding the appreciation rows a second time.
        for (const TFTable* t : targets)
            DeleteAll(database, database.requireTable(t->TableName()));
        // The try stands inside the loop, so a record that cannot be read or stored is logged and
        // counted and the next one follows.
        for (file.First(); !file.Eof(); file.Next()) {
            try {
                if (kalReader) {
                    const TJLeasKalLine line = kalReader->Read();
                    const auto key = std::make_pair(line.InvCislo, line.Datum);
                    auto found = calendar.find(key);
                    TJSplatKalRow row;
                    // Lines of one asset and one day are gathered into a single row. The row is
                    // worked on as a copy, so a line that fails leaves the stored row and the
                    // map's row alike, both without that line's amounts.
                    if (found != calendar.end()) {
                        row = found->second;
                    } else {
                        row.InvCislo = line.InvCislo;
                        row.Datum = line.Datum;
                        row.Text = line.Text;
                        // The number runs on over the assets: two days of one asset take 1 and 2,
                        // the first day of the next asset takes 3. It is used up even when the
                        // insert fails, and as the map then has no entry, a later line of that
                        // asset and day starts a new row with the next number.
                        row.PorCislo = ++porCislo;
                    }
                    AddLeasKalLine(row, line);
                    // Empty texts are stored as null.
                    const auto text = [](const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); };
                    // The names and the values below are matched by position. The first three,
                    // InvCislo, PorCislo and Datum, must stay in front, because the update skips
                    // them with mid(3).
                    const QStringList fields{
                        u"InvCislo"_s,        u"PorCislo"_s,     u"Datum"_s,          u"Text"_s,      u"Castka"_s,
                        u"SazbaDPH"_s,        u"DPH"_s,          u"TypDPH"_s,         u"DokladUct"_s, u"UcetMD"_s,
                        u"UcetDal"_s,         u"CastkaFinCin"_s, u"SazbaDPHFinCin"_s, u"DPHFinCin"_s, u"CastkaZaloha"_s,
                        u"DokladUctZaloha"_s, u"UcetMDZaloha"_s, u"UcetDalZaloha"_s,  u"UID"_s,       u"Zmeneno"_s};
                    const QVariantList values{row.InvCislo,
                                              row.PorCislo,
                                              row.Datum.isValid() ? QVariant(row.Datum) : QVariant(),
                                              text(row.Text),
                                              row.Castka,
                                              text(row.SazbaDPH),
                                              row.DPH,
                                              text(row.TypDPH),
                                              text(row.DokladUct),
                                              text(row.UcetMD),
                                              text(row.UcetDal),
                                              row.CastkaFinCin,
                                              text(row.SazbaDPHFinCin),
                                              row.DPHFinCin,
                                              row.CastkaZaloha,
                                              text(row.DokladUctZaloha),
                                              text(row.UcetMDZaloha),
                                              text(row.UcetDalZaloha),
                                              CurrentUid(),
                                              QDateTime::currentDateTime()};
                    // The savepoint confines a failed statement to this one line, while the rows
                    // stored earlier in the transaction stay.
                    db::Savepoint part(database);
                    if (found != calendar.end())
                        database.exec(SqlBuilder::update(
                            target, fields.mid(3), values.mid(3),
                            SqlBuilder::equals({u"InvCislo"_s, u"PorCislo"_s}, {row.InvCislo, row.PorCislo})));
                    else
                        database.exec(SqlBuilder::insert(target, fields, values));
                    part.release();
                    // Remembered only after the database took the row, so the next line of the
                    // same day adds to amounts that are really stored.
                    calendar[key] = row;
                } else {
                    const TJImportRow row = reader->Read();
                    {
                        db::Savepoint part(database);
                        InsertRow(database, target, row);
                        part.release();
                    }
                    // The asset's own savepoint is already released here, so nothing that goes
                    // wrong with the memo can undo the asset.
                    if (kind == TJFandFile::Majetek && reader->Memo()) {
                        // A memo that cannot be read or stored counts an
                        // error of the asset, whose row stays.
                        try {
                            const QString inv = row.Value(u"InvCislo"_s).toString();
                            // The whole memo is parsed before the savepoint opens and its lines
                            // are stored under one savepoint, so an asset gets all of its
                            // appreciation rows or none.
                            const std::vector<TTechZhodLine> lines = ParseTechZhodMemo(reader->Memo()->AsRawString());
                            db::Savepoint part(database);
                            for (const TTechZhodLine& l : lines) {
                                TJImportRow z;
                                z.Set(u"InvCislo"_s, inv);
                                z.Set(u"Klic"_s, ++klic);
                                z.Set(u"Datum"_s, l.Datum.isValid() ? QVariant(l.Datum) : QVariant());
                                z.Set(u"Nazev"_s, l.Nazev.isEmpty() ? QVariant() : QVariant(l.Nazev));
                                z.Set(u"Castka"_s, l.Castka);
                                z.Set(u"ZahrnoutDoCeny"_s, l.ZahrnoutDoCeny);
                                InsertRow(database, techZhod, z);
                            }
                            part.release();
                        } catch (const std::exception& e) {
                            // The record still reaches the count of transferred ones below: one
                            // asset with a bad memo gives 1 transferred and 1 failed.
                            ++failed;
                            ++errors;
                            data::WriteWorkLogLine(MessageOf(e));
                        }
                    }
                }
                // Counts the records of the file, not the rows made. Three calendar lines merged
                // into one row count as three.
                ++transferred;
            } catch (const std::exception& e) {
                ++failed;
                ++errors;
                data::WriteWorkLogLine(MessageOf(e));
            }
            // Failed records get here too, so the progress keeps its pace. With an interval of 50
            // the callback is asked at records 50, 100 and so on. The interval is tested before
            // the remainder is taken, as a zero would divide by zero, and the 64-bit numbers are
            // capped because the callback takes int.
            const qint64 recNo = file.RecNo();
            if (progress && interval > 0 && recNo % interval == 0 &&
                !progress(int(qMin<qint64>(recNo, INT_MAX)), int(qMin<qint64>(file.RecordCount(), INT_MAX)),
                          file.FileName()))
                return false;  // the unit rolls back: the step's tables stay as they were
        }
        tx.commit();
    }
    // Released here and not left to the destructor, so that the tables are out of batch work
    // before they are refreshed below.
    held.Release();
    data::WriteWorkLogLine(warehouse::FormatTransferCounts(transferred, failed, failed));
    // The rows were written by SQL past the datasets, so a table that is open has to read them
    // again.
    for (TFTable* t : targets)
        if (t->Active())
            t->Refresh();
    return true;
}

void TdmJ::ImportPelorn5xData(data::TConversionRun& run)
{
    // A run without a version number is taken as version 13 and so gets all six steps. Version 8
    // would get four, without LeasMaj and LeasKal.
    const int version = run.Version > 0 ? run.Version : 13;
    // The steps announced are those run: older data hold no leasing, and
    // the company's leasing stays as it is.
    std::vector<const TStep*> planned;
    for (const TStep& s : kSteps)
        if (version >= 9 || (s.kind != TJFandFile::LeasMaj && s.kind != TJFandFile::LeasKal))
            planned.push_back(&s);
    const int stepCount = static_cast<int>(planned.size());
    if (!run.Table(0, stepCount, QString()))
        return;
    // A company that holds assets is asked before they are replaced.
    {
        db::Database& database = SharedDb();
        // Counts just the two tables that the step of the assets empties. Any answer other than
        // Yes leaves before the catalog is opened and before anything is deleted.
        const qint64 held = database.rowCount(database.requireTable(taMajetek.TableName())) +
                            database.rowCount(database.requireTable(taTechZhod.TableName()));
        if (held > 0 &&
            MsgBoxQuestion(u"Import majetku"_s,
                           u"Firma již obsahuje dlouhodobý majetek. Importem budou dosavadní karty majetku včetně "
                           u"technického zhodnocení nahrazeny. Pokračovat?"_s) != IDYES)
            return;
    }
    exchange::TPelorn5xCatalog catalog(run.CatalogFolder(), version);
    catalog.SetActive(true);
    int number = 0;
    for (const TStep* step : planned) {
        const TStep& s = *step;
        ++number;
        // The callback turns the bool of ImportJFandFile into 1 or 0 and hands the error count
        // through. A step that gives 0 does not end this loop.
        data::RunPelorn5xCatalogImport(
            run, catalog, QString::fromLatin1(s.file), number, stepCount,
            [this, &s, version](TFandData& file, exchange::TFandCatalog&, quint8, int,
                                const data::TImportProgressEvent& onProgress, int& errors, int progressStep) {
                return ImportJFandFile(file, static_cast<int>(s.kind), version, errors, onProgress, progressStep) ? 1
                                                                                                                  : 0;
            });
    }
    // The import numbered the appreciation rows itself, from 1, so the key generator has to be
    // brought up to them before new rows are entered. This waits until all the steps are done.
    if (data::dmLsys) {
        data::dmLsys->SyncKeyGenerator(&taPolozkyMaj);
        data::dmLsys->SyncKeyGenerator(&taTechZhod);
    }
}

// --- the older edition's tables ----------------------------------------------------------------

int TdmJ::CopyOldAssetTables(const QString& oldCompanyDir, int& counter, int total,
                             const data::TOlderRecordProgress& recordProgress,
                             const data::TOlderStepProgress& stepProgress)
{
    // The tables are copied in this order, and one that fails does not stop those after it. The
    // result is the number of tables that failed, 0 when all were copied. The counter and the
    // total are only handed on to stepProgress, and this loop does not raise the counter itself.
    const struct {
        TFTable* table;
        const char* caption;
    } tables[] = {
        {&taKlasifikace, "Seznam klasifikací"},
        {&taParamMaj, "Parametry majetku"},
        {&taMajetek, "Dlouhodobý majetek"},
        {&taPolozkyMaj, "Dlouhodobý majetek - položky"},
        {&taTechZhod, "Dlouhodobý majetek - tech. zhodnocení"},
        {&taDanOdpisy, "Dlouhodobý majetek - daňové odpisy"},
        {&taUcOdpisy, "Dlouhodobý majetek - účetní odpisy"},
        {&taDrobMaj, "Drobný dlouhodobý hmotný majetek"},
        {&taLeasing, "Leasingový majetek"},
        {&taSplatKal, "Leasingový majetek - splátkový kalendář"},
        {&taDanNakl, "Leasingový majetek - daňové náklady"},
    };
    int failed = 0;
    for (const auto& t : tables) {
        const QString caption = QString::fromUtf8(t.caption);
        // The last argument tells the receiver whether progress by records will follow for this
        // table.
        if (stepProgress)
            stepProgress(counter, total, caption, static_cast<bool>(recordProgress));
        data::WriteWorkLogLine(caption);
        data::TOlderCopyCounts counts;
        // A failed table adds its error text to the log under the table's name, if there is one.
        // The line of counts below is written in both cases.
        if (!data::CopyOlderEditionTable(oldCompanyDir, u"JDATA/S"_s, *t.table, {}, recordProgress, &counts)) {
            ++failed;
            if (!counts.ErrorText.isEmpty())
                data::WriteWorkLogLine(t.table->TableName() + u": "_s + counts.ErrorText);
        }
        data::WriteWorkLogLine(
            warehouse::FormatTransferCounts(counts.Transferred, counts.Errors, counts.NotTransferred));
    }
    // An older company without its parameters row gets the one row again.
    EnsureParamRow();
    // The item and appreciation keys continue after the rows copied.
    if (data::dmLsys) {
        data::dmLsys->SyncKeyGenerator(&taPolozkyMaj);
        data::dmLsys->SyncKeyGenerator(&taTechZhod);
    }
    return failed;
}

}  // namespace pelorn::assets
