#include "ledger/data/QLStartingData.h"

#include "data/tables/MakeTables.h"
#include "data/QDbFirma.h"
#include "data/QGShippedRegisters.h"
#include "foundation/FErrors.h"
#include "ledger/data/QLVykazFormula.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Storage.h"
#include "platform/db/TableDef.h"
#include "platform/db/Transaction.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>

#include <map>

// The resources live in this static library; they are registered before
// their first use, outside any namespace as Qt requires.
static void InitStartingResources() { Q_INIT_RESOURCE(starting); }

namespace pelorn::ledger {

using db::FieldType;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

struct TStartingFile {
    const char* file;
    const char* tableName;
    bool local;
};

// The files in writing order (the order of the table creators).
const TStartingFile kFiles[] = {
    {"Lagendy.csv", "Lagendy.DB", true},
    // The financial statements of entrepreneurs in the layouts of 2008: the
    // balance sheet (RP8) and the profit and loss account by nature (VP5),
    // the abridged extent marked by Tisk.
    {"Lalgorit.csv", "LAlgorit.DB", false},
    {"Ldoklady.csv", "Ldoklady.DB", false},
    {"Ldruhy.csv", "Ldruhy.DB", false},
    {"LFirma.csv", "LFirma.DB", false},
    {"Lmeny.csv", "Lmeny.DB", false},
    {"Lrozvrh.csv", "Lrozvrh.DB", false},
    {"Lsdph.csv", "Lsdph.DB", false},
    {"Lsloupce.csv", "LSloupce.DB", false},
    {"Ltridy.csv", "Ltridy.DB", false},
    // The warehouse's standard registers: its three warehouses, the
    // standard movement types (transfers, inventories, the opening state
    // after a closing) and the one row of warehouse parameters naming the
    // transfer and inventory types by item type, as the conversion of
    // older data makes them.
    {"Ssklady.csv", "SSKLADY.DB", false},
    {"Styppoh.csv", "STYPPOH.DB", false},
    {"Sparamskl.csv", "SPARAMSKL.DB", false},
    // The fixed rows of the payroll's posting parameters, one per ID in its
    // group (TypPar): the user fills their accounts and symbols.
    {"Mparuct.csv", "MPARUCT.DB", false},
    // The payroll's employee categories by the kinds of employment of 2008
    // (how health and social insurance are paid, the sickness insurance)
    // and the usual wage component types: the supplements at the rates of
    // the payroll parameters' defaults, the compensations, premiums,
    // rewards and sanctions, and the absences, those of sickness, family
    // care, maternity and military exercise counted as excused and excluded
    // periods. The user adds the missing ones from the register windows.
    {"Modvody.csv", "MODVODY.DB", false},
    {"Mskladby.csv", "MSKLADBY.DB", false},
};

const QString kPro = u"Pro"_s;
const QString kRoky = u"Roky"_s;

[[noreturn]] void Fail(const QString& message) { throw Exception(message); }

std::vector<QStringList> ParseStartingFile(const QString& file)
{
    InitStartingResources();
    QFile f(u":/starting/"_s + file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        Fail(u"Chybí počáteční data %1."_s.arg(file));
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    std::vector<QStringList> rows;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (!line.trimmed().isEmpty())
            rows.push_back(data::SplitCsvLine(line));
    }
    if (rows.empty() || rows.front().size() < 2 || rows.front().at(0) != kPro || rows.front().at(1) != kRoky)
        Fail(u"Počáteční data %1 nemají záhlaví „Pro,Roky,…“."_s.arg(file));
    return rows;
}

// The files are compiled in and never change while the program runs: each
// is parsed once.
const std::vector<QStringList>& ReadStartingFile(const QString& file)
{
    static QMutex mutex;
    static std::map<QString, std::vector<QStringList>> parsed;
    const QMutexLocker lock(&mutex);
    auto it = parsed.find(file);
    if (it == parsed.end())
        it = parsed.emplace(file, ParseStartingFile(file)).first;
    return it->second;
}

const db::TableDef& TableDefOf(const QString& tableName, bool local)
{
    for (const auto& def : local ? tables::TablesLsys() : tables::TablesL())
        if (def.name.compare(tableName, Qt::CaseInsensitive) == 0)
            return def;
    if (!local)
        for (const auto* defs : {&tables::TablesS(), &tables::TablesM()})
            for (const auto& def : *defs)
                if (def.name.compare(tableName, Qt::CaseInsensitive) == 0)
                    return def;
    Fail(u"Tabulka %1 počátečních dat neexistuje."_s.arg(tableName));
}

// A cell as its field stores it; an empty cell is NULL.
QVariant CellValue(const db::FieldDef& field, const QString& cell, const QString& file, int line)
{
    bool ok = true;
    QVariant value = data::DataFileCellValue(field, cell, ok);
    if (!ok)
        Fail(u"Chybná hodnota „%1“ pole %2 v počátečních datech %3, řádek %4."_s.arg(cell, field.name, file).arg(line));
    return value;
}

QString ImageKind(const QString& kind)
{
    static const QStringList known = {u"J"_s, u"C"_s, u"P"_s, u"N"_s, u"R"_s, u"V"_s};
    return known.contains(kind) ? kind : u"H"_s;
}

bool RowIsFor(const QString& pro, const QString& roky, const QString& kind, int dataYear)
{
    if (pro != u"*"_s && !pro.contains(kind))
        return false;
    if (roky.trimmed().isEmpty())
        return true;
    return roky.split(u' ', Qt::SkipEmptyParts).contains(QString::number(dataYear));
}

void SetValue(TStartingRow& row, const QString& field, const QVariant& value)
{
    const auto at = row.fields.indexOf(field);
    if (at >= 0) {
        row.values[at] = value;
        return;
    }
    row.fields << field;
    row.values << value;
}

// What every row of a table gets beside the file's cells: amount fields
// start at 0; chart rows carry their synthetic and analytic parts.
void CompleteRow(TStartingRow& row, const db::TableDef& def)
{
    for (const auto& f : def.fields)
        if ((f.type == FieldType::Float || f.type == FieldType::Money) && !row.fields.contains(f.name))
            SetValue(row, f.name, 0.0);
    if (def.name.compare(u"Lrozvrh.DB"_s, Qt::CaseInsensitive) == 0) {
        const QString ucet = row.values.value(row.fields.indexOf(u"Ucet"_s)).toString();
        SetValue(row, u"SU"_s, ucet.left(3));
        SetValue(row, u"AU"_s, ucet.size() > 3 ? QVariant(ucet.mid(3)) : QVariant());
        SetValue(row, u"PocetAU"_s, 0);
        SetValue(row, u"VykazAU"_s, false);
    }
}

TStartingTable ReadTable(const TStartingFile& file, const QString& kind, int dataYear)
{
    const QString name = QString::fromLatin1(file.file);
    TStartingTable table;
    table.tableName = QString::fromLatin1(file.tableName);
    table.local = file.local;
    const db::TableDef& def = TableDefOf(table.tableName, file.local);
    const auto& rows = ReadStartingFile(name);
    const QStringList& header = rows.front();
    std::vector<const db::FieldDef*> fields;
    for (qsizetype c = 2; c < header.size(); ++c) {
        const db::FieldDef* f = data::FindFieldDef(def, header[c]);
        if (!f)
            Fail(u"Počáteční data %1 uvádějí neznámé pole %2."_s.arg(name, header[c]));
        fields.push_back(f);
    }
    for (size_t r = 1; r < rows.size(); ++r) {
        const QStringList& cells = rows[r];
        if (cells.size() != header.size())
            Fail(u"Počáteční data %1, řádek %2: počet hodnot neodpovídá záhlaví."_s.arg(name).arg(r + 1));
        if (!RowIsFor(cells[0], cells[1], kind, dataYear))
            continue;
        TStartingRow row;
        for (qsizetype c = 2; c < cells.size(); ++c) {
            row.fields << fields[c - 2]->name;
            row.values << CellValue(*fields[c - 2], cells[c], name, int(r + 1));
        }
        CompleteRow(row, def);
        table.rows.push_back(std::move(row));
    }
    return table;
}

// --- reading the data for the checks ------------------------------------------

const TStartingTable& TableOf(const std::vector<TStartingTable>& tables, const QString& name)
{
    for (const auto& t : tables)
        if (t.tableName.compare(name, Qt::CaseInsensitive) == 0)
            return t;
    Fail(u"Tabulka %1 počátečních dat neexistuje."_s.arg(name));
}

QString RowText(const TStartingRow& row, const QString& field)
{
    const auto at = row.fields.indexOf(field);
    return at < 0 ? QString() : row.values.at(at).toString().trimmed();
}

QSet<QString> Keys(const TStartingTable& table, const QString& field)
{
    QSet<QString> keys;
    for (const auto& row : table.rows)
        keys.insert(RowText(row, field));
    return keys;
}

}  // namespace

const QList<int>& StartingDataYears()
{
    static const QList<int> years{2007};
    return years;
}

int StartingDataNewestYear() { return 2008; }

const QStringList& StartingDataKinds()
{
    static const QStringList kinds{u"J"_s, u"C"_s, u"P"_s, u"N"_s, u"R"_s, u"H"_s};
    return kinds;
}

std::vector<TStartingTable> StartingData(const QString& kind, int year)
{
    const int dataYear = StartingDataYears().contains(year) ? year : StartingDataNewestYear();
    std::vector<TStartingTable> tables;
    for (const TStartingFile& file : kFiles)
        tables.push_back(ReadTable(file, ImageKind(kind), dataYear));
    return tables;
}

QStringList VatReturnLines()
{
    const auto& rows = ReadStartingFile(u"RadkyDPH.csv"_s);
    QStringList lines;
    for (size_t r = 1; r < rows.size(); ++r)
        if (rows[r].size() > 2)
            lines << rows[r].at(2).trimmed();
    return lines;
}

QStringList CheckStartingData(const QString& kind, int year)
{
    const std::vector<TStartingTable> tables = StartingData(kind, year);
    const TStartingTable& rozvrh = TableOf(tables, u"Lrozvrh.DB"_s);
    const TStartingTable& tridy = TableOf(tables, u"Ltridy.DB"_s);
    const TStartingTable& druhy = TableOf(tables, u"Ldruhy.DB"_s);
    const TStartingTable& sdph = TableOf(tables, u"Lsdph.DB"_s);
    const TStartingTable& sloupce = TableOf(tables, u"LSloupce.DB"_s);
    const TStartingTable& doklady = TableOf(tables, u"Ldoklady.DB"_s);
    const TStartingTable& meny = TableOf(tables, u"Lmeny.DB"_s);
    const TStartingTable& firma = TableOf(tables, u"LFirma.DB"_s);
    const TStartingTable& agendy = TableOf(tables, u"Lagendy.DB"_s);

    QStringList errors;
    const QString where = u"(%1, %2) "_s.arg(kind).arg(year);
    const auto report = [&](const QString& text) { errors << where + text; };

    const QSet<QString> accounts = Keys(rozvrh, u"Ucet"_s);
    const QSet<QString> classes = Keys(tridy, u"Trida"_s);
    const QSet<QString> kinds = Keys(druhy, u"Druh"_s);
    const QSet<QString> vatTypes = Keys(sdph, u"TypDPH"_s);
    const QSet<QString> columns = Keys(sloupce, u"Sloupec"_s);
    const QSet<QString> currencies = Keys(meny, u"Mena"_s);
    const QSet<QString> agendas = Keys(agendy, u"Agenda"_s);
    const QStringList returnLines = VatReturnLines();
    const QSet<QString> lines(returnLines.cbegin(), returnLines.cend());
    const bool chart = !accounts.isEmpty();

    // An account named anywhere is in the chart; without a chart none is named.
    const auto checkAccount = [&](const QString& what, const QString& ucet) {
        if (ucet.isEmpty())
            return;
        if (!chart)
            report(u"%1 uvádí účet %2, ale firma nemá účtový rozvrh."_s.arg(what, ucet));
        else if (!accounts.contains(ucet))
            report(u"%1 uvádí účet %2, který v účtovém rozvrhu není."_s.arg(what, ucet));
    };

    // Every statement formula parses and reads only accounts of the chart.
    for (const auto& t : tables) {
        if (t.tableName.compare(u"LAlgorit.DB"_s, Qt::CaseInsensitive) != 0)
            continue;
        for (const auto& row : t.rows) {
            const QString fault = CheckVykazFormula(RowText(row, u"Vzorec"_s), accounts);
            if (!fault.isEmpty())
                report(u"Výkaz %1, řádek %2%3: %4."_s.arg(RowText(row, u"VykazId"_s), RowText(row, u"Radek"_s),
                                                          RowText(row, u"Spec"_s), fault));
        }
    }

    static const QStringList accountTypes = {u"A"_s, u"P"_s, u"R"_s, u"N"_s, u"V"_s, u"Z"_s};
    for (const auto& row : rozvrh.rows) {
        const QString ucet = RowText(row, u"Ucet"_s);
        if (ucet.size() != 3 && ucet.size() != 6)
            report(u"Účet %1 nemá 3 ani 6 znaků."_s.arg(ucet));
        if (!accountTypes.contains(RowText(row, u"TypUctu"_s)))
            report(u"Účet %1 má neznámý typ %2."_s.arg(ucet, RowText(row, u"TypUctu"_s)));
        if (!classes.contains(ucet.left(1)))
            report(u"Účet %1 patří do třídy, která v seznamu tříd není."_s.arg(ucet));
    }
    if (rozvrh.rows.size() != static_cast<size_t>(accounts.size()))
        report(u"Účtový rozvrh obsahuje některý účet vícekrát."_s);

    static const QStringList directions = {QString(), u"P"_s, u"V"_s};
    for (const auto& row : druhy.rows) {
        const QString druh = RowText(row, u"Druh"_s);
        const QString what = u"Druh %1"_s.arg(druh);
        checkAccount(what, RowText(row, u"UcetMD"_s));
        checkAccount(what, RowText(row, u"UcetD"_s));
        if (!directions.contains(RowText(row, u"SmerPlatby"_s)))
            report(u"%1 má neznámý směr platby."_s.arg(what));
        const QString typDPH = RowText(row, u"TypDPH"_s);
        if (!typDPH.isEmpty() && !vatTypes.contains(typDPH))
            report(u"%1 uvádí typ DPH %2, který v seznamu typů DPH není."_s.arg(what, typDPH));
        const QString sloupec = RowText(row, u"Sloupec"_s);
        if (!sloupec.isEmpty() && !columns.contains(sloupec))
            report(u"%1 uvádí sloupec %2, který v seznamu sloupců není."_s.arg(what, sloupec));
        if (chart && !sloupec.isEmpty())
            report(u"%1 uvádí sloupec peněžního deníku, ale firma účtuje podvojně."_s.arg(what));
    }
    if (druhy.rows.size() != static_cast<size_t>(kinds.size()))
        report(u"Seznam druhů obsahuje některý druh vícekrát."_s);

    static const QStringList columnTypes = {u"P"_s, u"V"_s, u"OP"_s, u"OV"_s, u"X"_s};
    for (const auto& row : sloupce.rows) {
        const QString sloupec = RowText(row, u"Sloupec"_s);
        bool numeric = false;
        const int number = sloupec.toInt(&numeric);
        // The money journal spreads amounts into the columns 9 to 30.
        if (!numeric || number < 9 || number > 30)
            report(u"Sloupec %1 není číslo od 09 do 30."_s.arg(sloupec));
        if (!columnTypes.contains(RowText(row, u"Typ"_s)))
            report(u"Sloupec %1 má neznámý typ %2."_s.arg(sloupec, RowText(row, u"Typ"_s)));
    }

    static const QStringList lineFields = {
        u"ERadekZakladZ"_s,  u"ERadekDanZ"_s,  u"ERadekZakladS"_s,  u"ERadekDanS"_s,  u"ERadekZaklad0"_s,
        u"ERadekZakladZx"_s, u"ERadekDanZx"_s, u"ERadekZakladSx"_s, u"ERadekDanSx"_s, u"ERadekZaklad0x"_s};
    for (const auto& row : sdph.rows) {
        const QString what = u"Typ DPH %1"_s.arg(RowText(row, u"TypDPH"_s));
        if (RowText(row, u"Plneni"_s) != u"U"_s && RowText(row, u"Plneni"_s) != u"P"_s)
            report(u"%1 nemá plnění „U“ ani „P“."_s.arg(what));
        for (const QString& field : lineFields) {
            const QString line = RowText(row, field);
            if (!line.isEmpty() && !lines.contains(line))
                report(u"%1 uvádí v poli %2 řádek %3, který přiznání k DPH nemá."_s.arg(what, field, line));
        }
        for (const QString& field : {u"UcetDPHz"_s, u"UcetDPHs"_s, u"UcetProtiDPHz"_s, u"UcetProtiDPHs"_s})
            checkAccount(what, RowText(row, field));
        // Tax declared by the recipient is deducted again: such a type names
        // its deduction lines and, with a chart, the counter accounts.
        const bool selfAssessed =
            !RowText(row, u"ERadekDanZx"_s).isEmpty() || !RowText(row, u"ERadekDanSx"_s).isEmpty();
        if (chart && (!RowText(row, u"ERadekDanZ"_s).isEmpty() && RowText(row, u"UcetDPHz"_s).isEmpty()))
            report(u"%1 nemá účet DPH v základní sazbě."_s.arg(what));
        if (chart && (!RowText(row, u"ERadekDanS"_s).isEmpty() && RowText(row, u"UcetDPHs"_s).isEmpty()))
            report(u"%1 nemá účet DPH ve snížené sazbě."_s.arg(what));
        if (chart && selfAssessed &&
            (RowText(row, u"UcetProtiDPHz"_s).isEmpty() || RowText(row, u"UcetProtiDPHs"_s).isEmpty()))
            report(u"%1 nemá protiúčty DPH pro daň přiznanou příjemcem."_s.arg(what));
    }

    for (const auto& row : doklady.rows) {
        const QString what = u"Řada %1"_s.arg(RowText(row, u"Rada"_s));
        checkAccount(what, RowText(row, u"Ucet"_s));
        if (!agendas.contains(RowText(row, u"Agenda"_s)))
            report(u"%1 patří do agendy %2, která v seznamu agend není."_s.arg(what, RowText(row, u"Agenda"_s)));
        if (!currencies.contains(RowText(row, u"Mena"_s)))
            report(u"%1 uvádí měnu %2, která v seznamu měn není."_s.arg(what, RowText(row, u"Mena"_s)));
        if (RowText(row, u"PristiCislo"_s).isEmpty())
            report(u"%1 nemá příští číslo."_s.arg(what));
    }

    if (firma.rows.size() != 1) {
        report(u"Nastavení firmy má %1 řádků místo jednoho."_s.arg(firma.rows.size()));
    } else {
        // Filler1 and Filler2 hold the VAT accounts of received and given advances.
        static const QStringList kFirmaAccountFields = {u"UcetNedoplatkuVynosy"_s,
                                                        u"UcetNedoplatkuNaklady"_s,
                                                        u"UcetKurzRozVynosy"_s,
                                                        u"UcetKurzRozNaklady"_s,
                                                        u"UcetZalohyPrijate"_s,
                                                        u"UcetZalohyPoskytnute"_s,
                                                        u"UcetZiskuAZtrat"_s,
                                                        u"UcetKonecnyRozvazny"_s,
                                                        u"UcetPocatecniRozvazny"_s,
                                                        u"UcetHV"_s,
                                                        u"UcetVnitrniZuctovani"_s,
                                                        u"Filler1"_s,
                                                        u"Filler2"_s};
        const TStartingRow& row = firma.rows.front();
        if (!currencies.contains(RowText(row, u"Mena"_s)))
            report(u"Nastavení firmy uvádí měnu %1, která v seznamu měn není."_s.arg(RowText(row, u"Mena"_s)));
        for (const QString& field : row.fields) {
            const QString value = RowText(row, field);
            if (kFirmaAccountFields.contains(field))
                checkAccount(u"Nastavení firmy (%1)"_s.arg(field), value);
            else if (field.startsWith(u"Druh"_s) && !value.isEmpty() && !kinds.contains(value))
                report(u"Nastavení firmy (%1) uvádí druh %2, který v seznamu druhů není."_s.arg(field, value));
        }
    }
    return errors;
}

int FillStartingData(db::Database& shared, db::Database* local, const QString& kind, int year, bool replace)
{
    const std::vector<TStartingTable> tables = StartingData(kind, year);
    int written = 0;
    for (db::Database* database : {local, &shared}) {
        if (!database)
            continue;
        auto tx = database->begin();
        for (const TStartingTable& table : tables) {
            if (table.local != (database == local))
                continue;
            const QString stored = database->requireTable(table.tableName);
            if (replace)
                database->exec(SqlBuilder::remove(stored, {}));
            else if (database->rowCount(stored) > 0)
                continue;
            for (const TStartingRow& row : table.rows) {
                database->queue(SqlBuilder::insert(stored, row.fields, row.values));
                ++written;
            }
        }
        tx.commit();
    }
    return written;
}

namespace {

std::unique_ptr<db::Database> OpenImageDatabase(const QString& file, bool create)
{
    auto database = std::make_unique<db::Database>(u"ObrazPocatecnichDat"_s);
    db::DatabaseOptions options = db::Database::defaultOptions();
    options.create = create;
    database->setOptions(options);
    database->setPath(file);
    database->open();
    return database;
}

struct TImage {
    QString kind;
    int year;  // 0: the kind's own image
    QString dir;
};

}  // namespace

void BuildStartingDataImages()
{
    QStringList errors;
    for (const QString& kind : StartingDataKinds())
        for (int year : QList<int>{0} + StartingDataYears())
            errors += CheckStartingData(kind, year);
    if (!errors.isEmpty())
        Fail(u"Počáteční data nových firem nelze připravit.\n"_s + errors.join(u'\n'));

    const QString common = data::NewFirmaCommonImageDir();
    const QString commonShared = db::storageFile(db::StoragePart::CompanyShared, common);
    const QString commonLocal = db::storageFile(db::StoragePart::CompanyLocal, common);
    if (!QFileInfo(commonShared).isFile() || !QFileInfo(commonLocal).isFile())
        Fail(u"Počáteční data nových firem nelze připravit.\nChybí obraz dat %1."_s.arg(
            QDir::toNativeSeparators(common)));
    // The common image's committed changes are written from its log into its
    // file before the file is copied.
    OpenImageDatabase(commonShared, false)->flush();

    std::vector<TImage> images;
    for (const QString& kind : StartingDataKinds()) {
        // Single entry's own image is the common one, filled last.
        if (kind != u"J"_s)
            images.push_back({kind, 0, data::NewFirmaImageDir(kind)});
        // Every year a company may open its books in has an image of its
        // own, the newest year too: the new-company wizard offers exactly
        // the years it finds images for.
        for (int year : StartingDataYears() + QList<int>{StartingDataNewestYear()})
            images.push_back({kind, year, data::NewFirmaYearImageDir(kind, year)});
    }
    for (const TImage& image : images) {
        const QString file = db::storageFile(db::StoragePart::CompanyShared, image.dir);
        if (QFileInfo::exists(file)) {
            FillStartingData(*OpenImageDatabase(file, false), nullptr, image.kind, image.year, false);
            continue;
        }
        // A new image is made complete beside its place and only then moved
        // there, so that a failed build never leaves an image that a later
        // build would take for finished. The copy may carry the common
        // image's single-entry rows: its starting tables are replaced whole.
        const QString failed = u"Počáteční data nových firem nelze připravit.\nObraz dat %1 nelze vytvořit."_s.arg(
            QDir::toNativeSeparators(image.dir));
        if (!QDir().mkpath(image.dir))
            Fail(failed);
        QTemporaryDir work(image.dir + u"/.novy-XXXXXX"_s);
        const QString draft = db::storageFile(db::StoragePart::CompanyShared, work.path());
        if (!work.isValid() || !QFile::copy(commonShared, draft))
            Fail(failed);
        FillStartingData(*OpenImageDatabase(draft, false), nullptr, image.kind, image.year, true);
        if (!QFile::rename(draft, file))
            Fail(failed);
    }
    const auto shared = OpenImageDatabase(commonShared, false);
    const auto local = OpenImageDatabase(commonLocal, false);
    FillStartingData(*shared, local.get(), u"J"_s, 0, false);
}

}  // namespace pelorn::ledger
