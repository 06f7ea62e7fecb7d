/*
 * Carries an old installation's program-wide data into the program database and answers protocol
 * lines about it. ConvertPelornProgramData drives the run: it asks ProgramDataRefusal, reads the
 * old tables into memory, writes calendar, users, to-do list and schedule in one transaction, and
 * after the commit copies INI entries and grants rights. Old company IDs are translated through
 * CompanyIdMap, which must be built before users are stored. ConvertPelornCalendar serves an old
 * database opened through the engine and shares MergeCalendarRows with the full run. The globals
 * CurrentUser and DbUser supply the row stamp and the user store.
 */
#include "exchange/conversion/QCnvProgramData.h"

#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FErrors.h"
#include "foundation/FIniCopy.h"
#include "data/QBoPrgParam.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Storage.h"
#include "platform/db/TableDef.h"
#include "platform/db/Transaction.h"
#include "platform/paradox/ParadoxTable.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>

#include <initializer_list>

namespace pelorn::exchange::conversion {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// The order counts: ConvertPelornCalendar selects these columns by position and MergeCalendarRows
// pairs its values with them by position. A new yes/no field must also join the tests for
// Upozornit and Svatek in both functions, or it is handled as text.
const QStringList& CalendarFields()
{
    static const QStringList fields = {u"Dan"_s, u"Akce"_s, u"Upozornit"_s, u"Poznamka"_s, u"Jmeno"_s, u"Svatek"_s};
    return fields;
}

// The value of the row's field found without regard to case.
QVariant RowValue(const QVariantMap& row, const QString& name)
{
    // The exact spelling is tried first as a quick map lookup; the walk without regard to case is
    // only the fallback.
    const auto exact = row.constFind(name);
    if (exact != row.cend())
        return exact.value();
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}

// Merges the old days into the program's calendar inside the caller's unit.
int MergeCalendarRows(const std::vector<QVariantMap>& rows, db::Database& program,
                      const data::TOlderRecordProgress& progress)
{
    const QString to = program.requireTable(u"GKALEND.DB"_s);
    const int total = static_cast<int>(rows.size());
    // The stamp is null when no user is at work.
    const QVariant uid = data::CurrentUser ? QVariant(data::CurrentUser->ID()) : QVariant();
    if (progress)
        progress(0, total);
    int position = 0;
    for (const QVariantMap& row : rows) {
        // Reports the rows already finished, before the next one starts. With three rows the calls
        // are 0, 1 and 2 of 3, and the call after the loop gives 3 of 3.
        if (progress && position > 0)
            progress(position, total);
        ++position;
        const QDate day = RowValue(row, u"Datum"_s).toDate();
        // A row without a valid date is skipped, yet it still counts in the total that is
        // answered.
        if (!day.isValid())
            continue;
        QVariantList values;
        for (const QString& field : CalendarFields()) {
            const QVariant value = RowValue(row, field);
            // A null is written as null, so on a day the calendar already has, an old empty field
            // clears the program's value.
            if (value.isNull())
                values << QVariant();
            else if (field == u"Upozornit"_s || field == u"Svatek"_s)
                values << value.toBool();
            else
                values << value.toString();
        }
        QStringList written = CalendarFields();
        written << u"UID"_s;
        values << uid;
        // The check runs for each row inside the same unit, so a day that occurs twice in the old
        // data is inserted once and then updated: the later row wins.
        if (program.rowCount(to, SqlBuilder::equals({u"Datum"_s}, {day})) > 0) {
            program.exec(SqlBuilder::update(to, written, values, SqlBuilder::equals({u"Datum"_s}, {day})));
        } else {
            written.prepend(u"Datum"_s);
            values.prepend(day);
            program.exec(SqlBuilder::insert(to, written, values));
        }
    }
    if (progress)
        progress(total, total);
    return total;
}

}  // namespace

int ConvertPelornCalendar(db::Database& old, db::Database& program, const data::TOlderRecordProgress& progress)
{
    const QString from = old.requireTable(u"GKalend.DB"_s);
    SqlBuilder select;
    select.raw(u"select "_s).ident(u"Datum"_s).raw(u", "_s).identList(CalendarFields()).raw(u" from "_s).ident(from);
    db::Statement st = old.prepare(select);
    // All old rows are gathered before the unit on the program database is opened, so an error
    // while reading leaves nothing to undo.
    std::vector<QVariantMap> rows;
    while (st.next()) {
        QVariantMap row;
        row.insert(u"Datum"_s, st.isNull(0) ? QVariant() : QVariant(st.date(0)));
        // Datum is column 0 of the select, so field i sits in column i + 1: Dan is column 1 and
        // Svatek column 6.
        for (int i = 0; i < CalendarFields().size(); ++i) {
            const QString& field = CalendarFields().at(i);
            if (st.isNull(i + 1))
                row.insert(field, QVariant());
            else if (field == u"Upozornit"_s || field == u"Svatek"_s)
                row.insert(field, st.int64(i + 1) != 0);
            else
                row.insert(field, st.text(i + 1));
        }
        rows.push_back(std::move(row));
    }
    auto unit = program.begin();
    const int total = MergeCalendarRows(rows, program, progress);
    unit.commit();
    return total;
}

QStringList OldUserIniRules()
{
    QStringList rules;
    // These rules name a section and leave the key empty, as in "tbNavigator;;;".
    for (const char* section :
         {"Params.THistExpr", "TUserDefBarvy", "Params.TParDirPelorn2K21xJUDULRoot",
          "Params.TParDirPelorn2K25xJUPULRoot", "Params.TParDirPelorn2K123xDKLRoot", "Params.TParDirPelornDosLRoot",
          "Params.TParDirVormLRoot", "Params.TParDirPelornDosRoot", "tbNavigator", "tbAgendy", "tbFunkce"})
        rules << QString::fromLatin1(section) + u";;;"_s;
    // These rules leave the section empty and name only a key, as in ";MinX;;".
    for (const char* key : {"RootColors", "L",      "T",      "MinX",   "MinY",    "MaxX",        "MaxY",     "WS",
                            "clForm",     "clCalc", "clGrid", "clLkp",  "clSel",   "SepThousand", "CalcEn",   "paLeft",
                            "Kopii",      "ClrPrn", "rbVse",  "rbSude", "rbLiche", "rbVybrane",   "edVybrane"})
        rules << u";"_s + QString::fromLatin1(key) + u";;"_s;
    // Each pair holds a section and its keys separated by commas. The loop below makes one rule
    // per key: "DPHPruv" with "ckSkipChk,ckSetObd" gives "DPHPruv;ckSkipChk;;" and
    // "DPHPruv;ckSetObd;;". A space after a comma would become part of the key.
    const std::pair<const char*, const char*> keys[] = {
        {"Preview", "PgNo,Z2F,Z2W,Z,Clt,File,Cop,Fr,To,Rng"},
        {"DPHPruv", "ckSkipChk,ckSetObd"},
        {"GrMapa", "Slozka"},
        {"Kalkulac", "SplA,W0,W1,W2,W3,AR,More"},
        {"Main",
         "Tiskarna,IntZaloh,clRForm,clRGrid,clRCalc,clRLkp,clRSel,Hints,SepThousand,Bkg,AskDupl,ZipEmail,ConfDel,"
         "ConfPost,IM,TiToEd,TiToAb,TiEdEn,DKUsrFo,DKfoNm,DKfoChS,DKfoPi,DKfoSi,DKfoBo,DKfoIt,DKfoUn,DKfoSt,DKfoCl,"
         "DKEvCislo,DKJmeno,DKPrijmeni,DKTitul,DKRC,DKDIC,DKObec,DKUlice,DKCisloPop,DKPSC,DKTelefon,DKFax,U2DD,"
         "TdoPozic,SL,NP,O0P,V1000,Kopii,ClrPrn,PrnEmpty"},
        {"RozsahTisku", "DatumOd,DatumDo"},
        {"Sestavy", "paPopisSestavy,PageControl1,Aktualni,Oznacene,Vsechny,PodleFiltru"},
        {"ImportPr", "fckDosPrgOdstranitLomitka,fckJenNeuhrazenePZ"},
        {"KJizdy", "LastDatumOdjezdu,LastDatumPrijezdu"},
        {"SCenik", "LastTypPolozky,LastJednotka,LastDPHn,LastPrirazka,LastRada"},
        {"SPrijate",
         "LastDatum,LastDruh,LastUhrada,LastText,LastStredisko,LastVykon,LastZakazka,LastDovoz,LastCenySDPH"},
        {"SVydaneD",
         "LastDruh,LastUhrada,LastText,LastStredisko,LastVykon,LastZakazka,LastDoprava,LastVyvoz,LastCenySDPH,"
         "LastDatum"},
    };
    for (const auto& [section, list] : keys)
        for (const QString& key : QString::fromLatin1(list).split(u','))
            rules << QString::fromLatin1(section) + u';' + key + u";;"_s;
    return rules;
}

QStringList OldSystemIniRules()
{
    QStringList rules;
    for (const char* key : {"Top", "Left", "Right", "Bottom", "UmiKopie", "MensiFormat"})
        rules << u";"_s + QString::fromLatin1(key) + u";;"_s;
    return rules;
}

bool ConvertPelornUserIni(const QString& oldRoot, TExIniFile& destination)
{
    if (!data::CurrentUser)
        return false;
    // Both files go through the same steps into one destination, the user's file before the system
    // file, each with its own rules.
    const auto apply = [&](const QString& relative, const QStringList& rules) {
        const QString file = db::findPathIgnoringCase(oldRoot + u'/' + relative);
        if (file.isEmpty() || !QFileInfo(file).isFile())
            return;
        const TExIniFile source(file);
        CopyIniByRules(source, destination, rules);
    };
    apply(u"PelornUsr00.ini"_s, OldUserIniRules());
    apply(u"DataPrg/PelornSyst.ini"_s, OldSystemIniRules());
    return true;
}

namespace {

// Loads user 1, sets every given right on every given entity for all companies and saves once. An
// empty answer means success; otherwise it is a text for the protocol.
QString Grant(std::initializer_list<int> entities, std::initializer_list<int> rights)
{
    if (!data::DbUser)
        return u"Uživatelé nejsou připojeni."_s;
    data::TBoUser administrator(data::DbUser);
    administrator.SetID(1);
    administrator.Load();
    // An empty user name after loading is taken as the sign that user 1 is not there, so nothing
    // is saved for it.
    if (administrator.UserName().isEmpty())
        return u"Správce programu (uživatel 1) není evidován."_s;
    // Three entities with three rights, as in GrantConversionRights, make nine calls;
    // GrantUpdateRights makes three.
    for (int entity : entities)
        for (int right : rights)
            administrator.SetRight(data::FirmaAll, entity, true, right);
    if (administrator.Save() < 0)
        return administrator.LastError().isEmpty() ? u"Práva nelze uložit."_s : administrator.LastError();
    return {};
}

}  // namespace

// The full level and the two function rights (250, 251) of the entities
// added since.
QString GrantConversionRights()
{
    return Grant({data::EntityKnihaPosty, data::EntityTypyPosty, data::EntityZasilky}, {data::RightFull, 251, 250});
}

QString GrantUpdateRights() { return Grant({data::EntityUzavreniMezd}, {data::RightFull, 251, 250}); }

// --- the program-wide data as a whole ---------------------------------------------

std::optional<std::vector<QVariantMap>> ReadOldProgramTable(const QString& oldRoot, const QString& name)
{
    const QString file = db::findPathIgnoringCase(QDir(oldRoot).filePath(u"DATAPRG/GDATA/S/"_s + name));
    // A missing table answers nullopt, while a table without rows answers an empty vector. Callers
    // depend on the difference: ReplaceTable leaves the program's table alone in the first case
    // and empties it in the second.
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return std::nullopt;
    std::vector<QVariantMap> rows;
    try {
        paradox::TParadoxTable table(file);
        while (table.Next()) {
            QVariantMap row;
            for (size_t i = 0; i < table.Fields().size(); ++i)
                row.insert(table.Fields()[i].Name, table.Value(static_cast<int>(i)));
            rows.push_back(std::move(row));
        }
    } catch (const paradox::EParadoxError& e) {
        throw Exception(e.message());
    }
    return rows;
}

QString ProgramDataRefusal(db::Database& program)
{
    if (!data::CurrentUser || !data::CurrentUser->IsAdministrator())
        return u"Nastavení programu, uživatele a jejich práva může převést jen správce programu."_s;
    // The open sessions of other stations.
    const QString stanice = data::PrgParam ? data::PrgParam->IdStanice() : QString();
    // A session counts as open while its CasOdhlaseni is null. The station's own sessions are
    // excluded, or the user at work would block the conversion.
    SqlBuilder q;
    q.raw(u"select count(*) from "_s)
        .ident(program.requireTable(u"GSESSION.DB"_s))
        .raw(u" where CasOdhlaseni is null and IDStanice <> "_s)
        .value(stanice);
    if (program.scalar(q).toLongLong() > 0)
        return u"K datům programu je přihlášena jiná stanice. Nastavení programu, uživatele a jejich práva lze "
               u"převést, až budou ostatní stanice odhlášeny."_s;
    return {};
}

QString ProgramDataQuestion()
{
    return u"Převodem nastavení programu budou nahrazeni všichni uživatelé kromě správce programu, jejich práva "
           u"a přístup k firmám, úkoly a plánovač událostí; kalendář bude doplněn. Převzatí uživatelé nebudou mít "
           u"použitelné heslo, dokud jim je správce nenastaví.\n\nChcete nastavení programu převést?"_s;
}

namespace {

int IntOf(const QVariantMap& row, const QString& field) { return RowValue(row, field).toInt(); }
QString TextOf(const QVariantMap& row, const QString& field) { return RowValue(row, field).toString().trimmed(); }

// The secret nobody knows: a user taken over cannot log on until the
// administrator sets a password.
QString UnknownSecret()
{
    QByteArray bytes(32, '\0');
    // fillRange counts 32-bit numbers, not bytes, so the 32 bytes are filled by 8 of them. Base64
    // turns them into 44 plain characters that can be passed on as a password.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(bytes.toBase64());
}

// Replaces the table's rows by the old rows, field by name; the stamp UID
// is the converting user's.
void ReplaceTable(db::Database& program, const QString& name, const std::vector<QVariantMap>& rows)
{
    const QString table = program.requireTable(name);
    const db::TableDef def = program.tableDef(table);
    // The whole table is cleared before the first insert, so this must run inside the caller's
    // transaction; with no old rows the table ends up empty.
    program.exec(SqlBuilder::remove(table));
    const QVariant uid = data::CurrentUser ? QVariant(data::CurrentUser->ID()) : QVariant();
    for (const QVariantMap& row : rows) {
        // Only columns that the program's table defines and that hold a value are taken. The old
        // UID is left out because the current user's stamp is added below, and a second UID would
        // name the column twice.
        QStringList fields;
        QVariantList values;
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            if (const db::FieldDef* field = def.field(it.key());
                field && !it.value().isNull() && field->name.compare(u"UID"_s, Qt::CaseInsensitive) != 0) {
                fields << field->name;
                values << it.value();
            }
        if (def.field(u"UID"_s)) {
            fields << u"UID"_s;
            values << uid;
        }
        // A row that shares no filled column with the table, where the table has no UID either,
        // would make an insert without columns.
        if (!fields.isEmpty())
            program.exec(SqlBuilder::insert(table, fields, values));
    }
}

// The old company IDs mapped to the companies of the run; the entry of all
// companies stays.
QHash<int, int> CompanyIdMap(const std::vector<QVariantMap>& oldCompanies, const QHash<QString, int>& converted,
                             QHash<int, QString>& oldKeys)
{
    // Rights given for all companies pass through this entry, so they survive even when no company
    // was converted or the old company table is missing.
    QHash<int, int> map{{data::FirmaAll, data::FirmaAll}};
    for (const QVariantMap& row : oldCompanies) {
        const int oldId = IntOf(row, u"Id"_s);
        const QString key = TextOf(row, u"Adresar"_s);
        // The key is kept for companies that were not converted as well, so that the protocol can
        // name them.
        oldKeys.insert(oldId, key);
        // Keys are compared without regard to case, which a hash lookup cannot do. For example, an
        // old row with Id 3 and Adresar "FIRMA1" and a converted "Firma1" with ID 12 map 3 to 12.
        for (auto it = converted.cbegin(); it != converted.cend(); ++it)
            if (it.key().compare(key, Qt::CaseInsensitive) == 0)
                map.insert(oldId, it.value());
    }
    return map;
}

}  // namespace

QStringList ConvertPelornProgramData(db::Database& program, const TProgramDataConversion& conversion)
{
    QStringList lines{u"Data programu"_s};
    // Adds the reason and the closing line to what the protocol already holds, so notes on missing
    // files stay in the answer.
    const auto failed = [&lines](const QString& reason) {
        lines << u"Chyba: "_s + reason << u"Data nebyla převedena."_s;
        return lines;
    };
    const QString refusal = ProgramDataRefusal(program);
    if (!refusal.isEmpty())
        return failed(refusal);
    if (!data::DbUser)
        return failed(u"Uživatelé nejsou připojeni."_s);

    try {
        // A missing file is noted and its part skipped; the conversion goes on with the others.
        const auto read = [&](const QString& name) {
            std::optional<std::vector<QVariantMap>> rows = ReadOldProgramTable(conversion.OldRoot, name);
            if (!rows)
                lines << u"Soubor %1 nebyl nalezen, převod byl vynechán."_s.arg(name);
            return rows;
        };
        // Every table is read before the transaction begins, so a damaged one ends the run before
        // the program data are touched.
        const auto calendar = read(u"GKalend.DB"_s);
        const auto companies = read(u"GFirmy.db"_s);
        const auto users = read(u"GUSR.DB"_s);
        const auto rights = read(u"GUSRRI.DB"_s);
        const auto access = read(u"GUSRFI.DB"_s);
        const auto todo = read(u"GTodo.DB"_s);
        const auto schedule = read(u"GSchedule.DB"_s);

        QHash<int, QString> oldKeys;
        const QHash<int, int> firmaIds =
            CompanyIdMap(companies ? *companies : std::vector<QVariantMap>{}, conversion.CompanyIds, oldKeys);
        // Falls back to the bare number when the old company table has no row or no folder for the
        // ID.
        const auto companyName = [&oldKeys](int oldId) {
            const QString key = oldKeys.value(oldId);
            return key.isEmpty() ? u"Id %1"_s.arg(oldId) : key;
        };

        // Held back until the commit has succeeded: after a rollback the protocol must not ask for
        // passwords of users who were not stored.
        QStringList passwords, dropped;
        {
            // The block ends the transaction before the settings and the new rights are handled.
            // An exception leaves it without the commit, and all the writes in it are undone.
            db::Transaction unit(program);
            if (calendar)
                MergeCalendarRows(*calendar, program, conversion.RecordProgress);
            // Old rights and access are taken over only within this branch, so without the old
            // user table the program's users, rights and access stay as they are.
            if (users) {
                // Every user but the administrator gives way to the old ones.
                const auto notAdministrator = [](const QString& field) {
                    SqlBuilder c;
                    c.ident(field).raw(u" <> "_s).value(1);
                    return c;
                };
                // The rows that point to a user through UserID go before the user rows themselves.
                // The filter keeps those of user 1 in all three tables.
                for (const char16_t* table : {u"GUSRRI.DB", u"GUSRFI.DB"})
                    program.exec(SqlBuilder::remove(program.requireTable(QString::fromUtf16(table)),
                                                    notAdministrator(u"UserID"_s)));
                program.exec(SqlBuilder::remove(program.requireTable(u"GUSR.DB"_s), notAdministrator(u"ID"_s)));
                for (const QVariantMap& row : *users) {
                    const int oldId = IntOf(row, u"ID"_s);
                    const QString name = TextOf(row, u"UserName"_s);
                    // The program's administrator was kept above, so the old one is not stored
                    // over it, and neither are the old one's rights and access.
                    if (oldId == 1)
                        continue;
                    data::TBoUser user(data::DbUser);
                    // The user keeps the old ID; the access and rights rows below are matched by
                    // it.
                    user.SetID(oldId);
                    user.SetUserName(name);
                    user.SetDisplayName(TextOf(row, u"DisplayName"_s));
                    const QString views = RowValue(row, u"Pohledy"_s).toString();
                    // One view per line: "A\r\nB" gives "A" and "B". The test for empty text is
                    // needed because splitting it would give a list with one empty view.
                    user.SetViews(views.isEmpty() ? QStringList()
                                                  : views.split(u'\n').replaceInStrings(u"\r"_s, QString()));
                    user.SetPassword(UnknownSecret());
                    if (access)
                        for (const QVariantMap& a : *access) {
                            if (IntOf(a, u"UserID"_s) != oldId)
                                continue;
                            const int oldFirma = IntOf(a, u"FirmaID"_s);
                            if (firmaIds.contains(oldFirma))
                                user.SetFirmaAccess(firmaIds.value(oldFirma), true);
                            else
                                dropped << u"Přístup uživatele %1 k firmě %2 nebyl převeden: firma nebyla převedena."_s
                                               .arg(name, companyName(oldFirma));
                        }
                    if (rights) {
                        // A user can have many rights rows for the same company; the set makes the
                        // protocol name that company once for each user.
                        QSet<int> droppedFirmy;
                        for (const QVariantMap& r : *rights) {
                            if (IntOf(r, u"UserID"_s) != oldId)
                                continue;
                            const int oldFirma = IntOf(r, u"FirmaID"_s);
                            if (!firmaIds.contains(oldFirma)) {
                                droppedFirmy.insert(oldFirma);
                                continue;
                            }
                            // The state comes before the right's ID in the arguments, and both are
                            // plain integers, so the compiler would not notice a swap.
                            user.SetRightState(firmaIds.value(oldFirma), IntOf(r, u"EntitaID"_s),
                                               IntOf(r, u"RightState"_s), IntOf(r, u"RightID"_s));
                        }
                        // A QSet has no defined order; sorting by the old ID makes the protocol
                        // lines come out the same each time.
                        QList<int> sorted(droppedFirmy.cbegin(), droppedFirmy.cend());
                        std::sort(sorted.begin(), sorted.end());
                        for (int oldFirma : sorted)
                            dropped << u"Práva uživatele %1 k firmě %2 nebyla převedena: firma nebyla převedena."_s.arg(
                                name, companyName(oldFirma));
                    }
                    // A user the program refuses is left out alone.
                    db::Savepoint one(program);
                    // Only the save lies behind the savepoint. A refused user is undone back to
                    // it, with the reason in the protocol, while the users stored before and the
                    // rest of the unit stay.
                    if (user.Save() < 0) {
                        one.rollback();
                        lines << u"Uživatel %1 nebyl převeden: %2"_s.arg(name, user.LastError());
                        continue;
                    }
                    one.release();
                    passwords << u"Uživatel %1 nemá heslo: nastavte mu je ve Správci uživatelů."_s.arg(name);
                }
            }
            // A missing old table leaves the program's one unchanged; one that exists but has no
            // rows clears it.
            if (todo)
                ReplaceTable(program, u"GTodo.DB"_s, *todo);
            if (schedule)
                ReplaceTable(program, u"GSchedule.DB"_s, *schedule);
            unit.commit();
        }
        lines << passwords << dropped;
    } catch (const std::exception& e) {
        // Notes gathered before the failure stay ahead of the error, including those on users
        // refused one by one.
        return failed(ErrorText(e));
    }

    // After the commit: the settings of the user at work and the rights of
    // the functions added since.
    if (!conversion.UserIni || !ConvertPelornUserIni(conversion.OldRoot, *conversion.UserIni))
        lines << u"Nastavení uživatele nebylo převedeno: není přihlášen žádný uživatel."_s;
    // A failure here adds an error line only; the converted data are already committed, so the
    // closing line still reports success.
    const QString granted = GrantConversionRights();
    if (!granted.isEmpty())
        lines << u"Chyba: "_s + granted;
    lines << u"Data byla převedena."_s;
    return lines;
}

}  // namespace pelorn::exchange::conversion
