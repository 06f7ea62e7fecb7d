/*
 * Fills database tables from CSV files built into the program as Qt resources. A load walks the
 * list of registers, reads each chosen file into rows of cells, matches the header with the
 * table's fields, converts the cells by field type and queues inserts. Rows whose primary key is
 * already stored are kept, except that a field description may receive a missing pick list. Bad
 * data raises an exception before the commit of the surrounding transaction is reached, and the
 * counts returned are of inserted rows only.
 */
#include "data/QGShippedRegisters.h"

#include "data/tables/MakeTables.h"
#include "platform/dataset/StorageValues.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Transaction.h"

#include <QDate>
#include <QFile>
#include <QTextStream>

#include <stdexcept>

// The resources live in this static library; they are registered before
// their first use, outside any namespace as Qt requires.
static void InitRegisterResources()
{
    Q_INIT_RESOURCE(registers);
    Q_INIT_RESOURCE(descriptions);
}

namespace pelorn::data {

using db::FieldType;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// The structure of a described table (compared without case): a program
// table, or a ledger, accounting-documents, office, fixed-assets or
// invoicing and warehouse table of a company.
const db::TableDef* ProgramTableDef(const QString& tableName)
{
    // The lists are searched in this order and the first match wins. The pointer leads into the
    // list, not to a copy.
    for (const auto* list : {&tables::TablesG1(), &tables::TablesG2(), &tables::TablesL(), &tables::TablesC(),
                             &tables::TablesK(), &tables::TablesJ(), &tables::TablesS(), &tables::TablesM()})
        for (const auto& def : *list)
            if (def.name.compare(tableName, Qt::CaseInsensitive) == 0)
                return &def;
    return nullptr;
}

// A value of the file as the field stores it; an empty cell is NULL.
QVariant CellValue(const db::FieldDef& field, const QString& cell, const QString& file, int line)
{
    // DataFileCellValue only reports failure through ok; here it becomes an exception that names
    // the value, field, file and row.
    bool ok = true;
    QVariant value = DataFileCellValue(field, cell, ok);
    if (!ok)
        throw std::runtime_error(QStringLiteral("Chybná hodnota \"%1\" pole %2 v souboru %3, řádek %4.")
                                     .arg(cell, field.name, file)
                                     .arg(line)
                                     .toStdString());
    return value;
}

// A stored field description without a pick list gets the one the file
// gives it; the rest of the row (a caption the users changed) stays, and a
// pick list already stored is kept.
void GivePickList(db::Database& database, const QString& stored, const QStringList& keyFields, const QVariantList& key,
                  const QStringList& names, const QVariantList& values)
{
    // Nothing is done unless the file has both columns and a form for this row, so an empty cell
    // does not touch the stored description.
    const auto form = names.indexOf(u"LKForm"_s);
    const auto fields = names.indexOf(u"LKFields"_s);
    if (form < 0 || fields < 0 || values[form].toString().isEmpty())
        return;
    SqlBuilder condition = SqlBuilder::equals(keyFields, key);
    // The brackets matter: "and" binds tighter than "or", so without them the update would reach
    // rows of other keys whose LKForm is empty. With the test inside the condition, a stored pick
    // list is kept without first reading the row.
    condition.raw(u" and ("_s).ident(u"LKForm"_s).raw(u" is null or "_s).ident(u"LKForm"_s).raw(u" = '')"_s);
    database.queue(SqlBuilder::update(stored, {u"LKForm"_s, u"LKFields"_s}, {values[form], values[fields]}, condition));
}

// Fills FieldType and Length of a field description from the described
// table's structure when the file leaves them out.
void CompleteFieldDescription(QStringList& names, QVariantList& values)
{
    // names and values run in parallel, so whatever is added to one must be added to the other at
    // the same position.
    const auto tableIt = names.indexOf(u"TableName"_s);
    const auto fieldIt = names.indexOf(u"FieldName"_s);
    if (tableIt < 0 || fieldIt < 0)
        return;
    // A calculated field is no field of the stored table: it has no
    // structure to take.
    if (const auto calculated = names.indexOf(u"Calculated"_s); calculated >= 0 && values[calculated].toBool())
        return;
    const db::TableDef* def = ProgramTableDef(values[tableIt].toString());
    const db::FieldDef* field = def ? FindFieldDef(*def, values[fieldIt].toString()) : nullptr;
    // A description that fits no field stops the load, which reveals a file that no longer agrees
    // with the table definitions.
    if (!field)
        throw std::runtime_error(QStringLiteral("Popis pole %1 tabulky %2 neodpovídá žádnému poli.")
                                     .arg(values[fieldIt].toString(), values[tableIt].toString())
                                     .toStdString());
    // The test is for the column, not the cell: if the file has a FieldType column, its value
    // stands even when empty. Length below works the same way.
    if (!names.contains(u"FieldType"_s)) {
        names << u"FieldType"_s;
        values << static_cast<qlonglong>(dataset::DataSetFieldType(field->type));
    }
    if (!names.contains(u"Length"_s)) {
        names << u"Length"_s;
        values << static_cast<qlonglong>(field->size);
    }
}

// Resolves the whole header before the first row, so an unknown column fails before anything from
// this file is queued. Runs inside the caller's transaction and does not commit.
int LoadRegister(db::Database& database, const TShippedRegister& reg)
{
    const auto rows = ReadShippedRegister(reg.file);
    const QString stored = database.requireTable(reg.tableName);
    const db::TableDef def = database.tableDef(stored);
    const db::IndexDef* pk = def.primaryKey();
    // There is a first row to take, since ReadShippedRegister throws when it finds none.
    const QStringList header = rows.front();
    // One entry for each column of the file, in the file's order. The entries point into def,
    // which must outlive them.
    std::vector<const db::FieldDef*> fields;
    for (const auto& name : header) {
        const db::FieldDef* f = FindFieldDef(def, name);
        if (!f)
            throw std::runtime_error(
                QStringLiteral("Soubor %1 uvádí neznámé pole %2.").arg(reg.file, name).toStdString());
        fields.push_back(f);
    }
    const bool describesFields = reg.tableName.compare(u"GZFIELDS.DB"_s, Qt::CaseInsensitive) == 0;
    // An empty table takes every row without a look-up per row (the register
    // of municipalities has thousands); a key repeated inside the file then
    // fails as any other stored duplicate would.
    const bool keepStored = pk && database.rowCount(stored) > 0;
    int inserted = 0;
    // Row 0 is the header. Messages give r + 1, so the first data row is reported as 2; blank
    // lines were dropped on reading and are not counted.
    for (size_t r = 1; r < rows.size(); ++r) {
        const QStringList& cells = rows[r];
        // Besides catching a broken line, this keeps fields[c] below within its bounds.
        if (cells.size() != header.size())
            throw std::runtime_error(QStringLiteral("Soubor %1, řádek %2: počet hodnot neodpovídá záhlaví.")
                                         .arg(reg.file)
                                         .arg(r + 1)
                                         .toStdString());
        QStringList names;
        QVariantList values;
        for (qsizetype c = 0; c < cells.size(); ++c) {
            // The table's spelling of the name is used, not the header's. The header is matched
            // without case, but the later look-ups by name, including those for the key, are
            // case-sensitive.
            names << fields[c]->name;
            values << CellValue(*fields[c], cells[c], reg.file, int(r + 1));
        }
        if (describesFields)
            CompleteFieldDescription(names, values);
        if (keepStored) {
            QVariantList key;
            // The key is put together in the order of the index's fields; one that the file does
            // not have goes in as null.
            for (const auto& k : pk->fields) {
                const auto at = names.indexOf(k);
                key << (at >= 0 ? values[at] : QVariant());
            }
            // The stored row wins over the file, so changes made by users survive a repeated load.
            // Such a row does not add to the count.
            if (database.rowCount(stored, SqlBuilder::equals(pk->fields, key)) > 0) {
                if (describesFields)
                    GivePickList(database, stored, pk->fields, key, names, values);
                continue;
            }
        }
        database.queue(SqlBuilder::insert(stored, names, values));
        ++inserted;
    }
    return inserted;
}

}  // namespace

// Compares without case. The pointer leads into def and is valid only as long as def is; null
// means no such field.
const db::FieldDef* FindFieldDef(const db::TableDef& def, const QString& name)
{
    for (const auto& f : def.fields)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// An empty cell is a valid null for every type, so ok stays true. Otherwise ok tells whether the
// text fits the type, and the value is to be used only when it does.
QVariant DataFileCellValue(const db::FieldDef& field, const QString& cell, bool& ok)
{
    ok = true;
    if (cell.isEmpty())
        return {};
    QVariant value;
    switch (field.type) {
        case FieldType::Bool:
            // Only "0" and "1" are accepted; "true" is an error, not false.
            ok = cell == u"0"_s || cell == u"1"_s;
            value = cell == u"1"_s;
            break;
        case FieldType::Int16:
        case FieldType::Int32:
            value = cell.toLongLong(&ok);
            break;
        case FieldType::Float:
        case FieldType::Money:
            value = cell.toDouble(&ok);
            break;
        case FieldType::Date: {
            const QDate d = QDate::fromString(cell, Qt::ISODate);
            ok = d.isValid();
            value = d;
            break;
        }
        default:
            // Text longer than the field is refused, not cut. Types without a case above also end
            // here and fail for any cell that is not empty.
            ok = field.type == FieldType::String && cell.size() <= field.size;
            value = cell;
            break;
    }
    return value;
}

const std::vector<TShippedRegister>& ShippedRegisters()
{
    // The order is the order of loading. Two files may fill the same table, as GZTables.csv and
    // LZTables.csv do, and the part decides which database an entry goes to.
    static const std::vector<TShippedRegister> registers{
        {u"GSvatky.csv"_s, u"GSVATKY.DB"_s, TShippedPart::Local},
        {u"Gbanky.csv"_s, u"GBANKY.DB"_s, TShippedPart::Local},
        {u"GPravFrm.csv"_s, u"GPRAVFRM.DB"_s, TShippedPart::Local},
        {u"GFinUrad.csv"_s, u"GFINURAD.DB"_s, TShippedPart::Local},
        {u"Gobce.csv"_s, u"GOBCE.DB"_s, TShippedPart::Local},
        {u"GZTables.csv"_s, u"GZTABLES.DB"_s, TShippedPart::Local},
        {u"GZFields.csv"_s, u"GZFIELDS.DB"_s, TShippedPart::Local},
        {u"LZTables.csv"_s, u"GZTABLES.DB"_s, TShippedPart::Local},
        {u"LZFields.csv"_s, u"GZFIELDS.DB"_s, TShippedPart::Local},
        {u"Gdph.csv"_s, u"GDPH.DB"_s, TShippedPart::Shared},
        {u"Gparrok.csv"_s, u"GPARROK.DB"_s, TShippedPart::Shared},
        {u"GZaldan.csv"_s, u"GZALDAN.DB"_s, TShippedPart::Shared},
        {u"GOdpSaz.csv"_s, u"GODPSAZ.DB"_s, TShippedPart::Shared},
    };
    return registers;
}

QStringList SplitCsvLine(const QString& line)
{
    QStringList cells;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar ch = line[i];
        if (quoted) {
            if (ch == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
                cell += u'"';
                // Steps over the second quote of the pair, which would otherwise be taken as the
                // closing one.
                ++i;
            } else if (ch == u'"') {
                quoted = false;
            } else {
                cell += ch;
            }
        } else if (ch == u'"') {
            quoted = true;
        } else if (ch == u',') {
            cells << cell;
            cell.clear();
        } else {
            cell += ch;
        }
    }
    // The last cell has no comma after it and is added here, so a trailing comma gives an empty
    // cell and even an empty line gives one cell.
    cells << cell;
    return cells;
}

std::vector<QStringList> ReadShippedRegister(const QString& file)
{
    InitRegisterResources();
    QFile f(u":/registers/"_s + file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error(QStringLiteral("Chybí data registru %1.").arg(file).toStdString());
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    std::vector<QStringList> rows;
    while (!in.atEnd()) {
        // The file is split into lines before quotes are looked at, so a quoted cell cannot
        // contain a line break.
        const QString line = in.readLine();
        if (!line.trimmed().isEmpty())
            rows.push_back(SplitCsvLine(line));
    }
    if (rows.empty())
        throw std::runtime_error(QStringLiteral("Chybí data registru %1.").arg(file).toStdString());
    return rows;
}

int LoadShippedRegisters(db::Database& database, TShippedPart part)
{
    int inserted = 0;
    // One transaction covers all registers of the part: an exception in any of them leaves before
    // the commit.
    auto tx = database.begin();
    for (const auto& reg : ShippedRegisters())
        if (reg.part == part)
            inserted += LoadRegister(database, reg);
    tx.commit();
    return inserted;
}

int LoadShippedDescriptions(db::Database& local)
{
    int inserted = 0;
    auto tx = local.begin();
    // Chosen by table, not by part, which picks the four description files. This comparison is
    // case-sensitive and relies on the spelling used in ShippedRegisters.
    for (const auto& reg : ShippedRegisters())
        if (reg.tableName == u"GZTABLES.DB"_s || reg.tableName == u"GZFIELDS.DB"_s)
            inserted += LoadRegister(local, reg);
    tx.commit();
    return inserted;
}

int LoadShippedRegisters(db::Database& local, db::Database& shared)
{
    // The two databases have separate transactions. The local one is already committed when the
    // shared load begins, so a failure there does not undo it.
    const int inserted = LoadShippedRegisters(local, TShippedPart::Local);
    return inserted + LoadShippedRegisters(shared, TShippedPart::Shared);
}

}  // namespace pelorn::data
