/*
 * Builds the SQL pieces that the document reports put together into their queries, and copies
 * query results into the run's work table. Many pieces begin with a space or a comma, so they are
 * meant to be appended to a statement already begun. Names are quoted as identifiers, while dates,
 * flags and the carry-forward mark are bound as values. The aliases t1 and t2 set by the series
 * join are what callers use to qualify their columns.
 */
#include "reports/data/documents/QRepDocumentsCommon.h"

#include "platform/dataset/DataSetTypes.h"
#include "platform/db/Database.h"
#include "foundation/FDBTable.h"
#include "foundation/FRecordLocate.h"
#include "reports/data/QRepHelpers.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "reports/data/QRepRun.h"
#include "ledger/data/DataModL.h"
#include "reports/data/ledger/QRepLedgerCommon.h"

namespace pelorn::reports::documents {

using namespace Qt::Literals::StringLiterals;

QString Col(const char* alias, const QString& field)
{
    return QLatin1String(alias) + u"."_s + db::quoteIdentifier(field);
}

// Selection and series conditions are built apart and then joined with "and", the series first;
// the series step also receives the run's description to extend.
db::SqlBuilder WindowSeriesAndSelection(TrppInfo& info, dataset::TDataSet* query, const QString& windowName,
                                        const QString& seriesField)
{
    db::SqlBuilder selection;
    ApplyReportSelection(info, query, selection);
    db::SqlBuilder series;
    AddNavigSeriesCondition(FindWindowNavig(windowName), series, info.Description, seriesField,
                            u"Dokladová řada %s "_s);
    return db::SqlBuilder::combine(series, u"and"_s, selection);
}

QDate CarryForwardDate() { return QDate(1000, 1, 1); }

db::SqlBuilder CarryForwardHead(const db::Database& company, const QString& dateField)
{
    db::SqlBuilder q(u"select "_s);
    if (company.isServer())
        q.raw(u"cast("_s).value(CarryForwardDate()).raw(u" as date)"_s);
    else
        q.value(CarryForwardDate());
    q.raw(u" as "_s).ident(dateField);
    return q;
}

db::SqlBuilder CarryForwardMark()
{
    db::SqlBuilder q(u", cast("_s);
    q.value(QString::fromUtf8(kCarryForwardMark)).raw(u" as varchar(10)) as "_s).ident(u"Prevod"_s);
    return q;
}

// Has the same name and varchar(10) type as CarryForwardMark, so carried-forward rows and document
// rows can stand in one union.
QString NoMark() { return u", cast('' as varchar(10)) as "_s + db::quoteIdentifier(u"Prevod"_s); }

QString EmptyText(const QString& table, const QString& field)
{
    return u"cast('' as varchar(%1)) as "_s.arg(DocumentsFieldSize(table, field)) + db::quoteIdentifier(field);
}

// The outer join keeps documents whose series has no row in LDOKLADY; their t2 columns are then
// null.
db::SqlBuilder WithSeries(db::Database& company, const QString& table)
{
    db::SqlBuilder q(u" from "_s);
    q.ident(company.requireTable(table)).raw(u" t1 left outer join "_s);
    q.ident(company.requireTable(u"LDOKLADY.DB"_s)).raw(u" t2 on (t1."_s).ident(u"DoklRada"_s);
    q.raw(u" = t2."_s).ident(u"Rada"_s).raw(u")"_s);
    return q;
}

// The list must not be empty, or a bare "order by" is left in the statement.
QString OrderBy(const QStringList& fields)
{
    QStringList quoted;
    for (const QString& f : fields)
        quoted << db::quoteIdentifier(f);
    return u" order by "_s + quoted.join(u", "_s);
}

QString OrderAsWindowTable(const QString& tableName, const char* alias)
{
    TFTable* table = FindTableByName(tableName);
    if (!table)
        return {};
    QStringList fields;
    // Index fields come separated by semicolons: "DoklRada;DoklCislo" with alias t1 sorts by
    // t1."DoklRada", t1."DoklCislo".
    for (const QString& f : ActiveIndexFields(*table).split(u';', Qt::SkipEmptyParts))
        fields << Col(alias, f.trimmed());
    return fields.isEmpty() ? QString() : u" order by "_s + fields.join(u", "_s);
}

// Taken grows with each call, so the table passed first keeps the plain names. With Rada and Text
// taken, prefix L and key Rada, a table of Rada, Text and Nazev gives Text as LText and a plain
// Nazev; Rada is left out.
QString OtherColumns(const db::TableDef& def, const char* alias, QStringList& taken, const QString& prefix,
                     const QString& key)
{
    QString out;
    for (const db::FieldDef& f : def.fields) {
        if (!taken.contains(f.name, Qt::CaseInsensitive)) {
            taken << f.name;
            out += u", "_s + Col(alias, f.name);
        } else if (!prefix.isEmpty() && f.name.compare(key, Qt::CaseInsensitive) != 0 &&
                   !taken.contains(prefix + f.name, Qt::CaseInsensitive)) {
            taken << prefix + f.name;
            out += u", "_s + Col(alias, f.name) + u" as "_s + db::quoteIdentifier(prefix + f.name);
        }
    }
    return out;
}

void InsertRowsIntoWorkTable(db::Database& company, const QString& table, const QStringList& names,
                             const db::SqlBuilder& rows)
{
    db::Database& work = ReportWorkDatabase();
    // A single statement can reach both databases only if they are the same or the work schema is
    // attached to the company's connection.
    if (&company == &work || company.attachedSchemas().contains(ReportWorkSchema())) {
        db::SqlBuilder q(u"insert into "_s + ledger::WorkTableRef(company, table) + u" ("_s);
        q.identList(names).raw(u") "_s).append(rows);
        company.exec(q);
        return;
    }
    // The work database is not joined to the company.
    db::Statement st = company.prepare(rows);
    auto tx = work.begin();
    while (st.next()) {
        QVariantList values;
        for (int i = 0; i < st.columnCount(); ++i)
            values << st.value(i);
        work.queue(db::SqlBuilder::insert(table, names, values));
    }
    tx.commit();
}

// A null flag counts as false, and the outer parentheses let the condition be combined with
// others.
db::SqlBuilder FlagNotSet(const QString& field)
{
    db::SqlBuilder b(u"(coalesce("_s);
    b.ident(field).raw(u", "_s).value(false).raw(u") = "_s).value(false).raw(u")"_s);
    return b;
}

// The result refers into tables, so that vector has to outlive it.
const db::TableDef& DocumentsTableDef(const std::vector<db::TableDef>& tables, const QString& name)
{
    for (const db::TableDef& def : tables)
        if (def.storedName().compare(name, Qt::CaseInsensitive) == 0)
            return def;
    throw dataset::EDatabaseError(u"Tabulka '%1' nenalezena"_s.arg(name));
}

QString CompanyBookKind()
{
    // Double-entry is settled first; otherwise the first letter of FirmaKind decides, with C
    // reported as J. Without dmL the letter is empty, and so is the result.
    if (CompanyKeepsDoubleEntryBooks())
        return u"P"_s;
    const QString kind = pelorn::ledger::dmL ? pelorn::ledger::dmL->FirmaKind().left(1) : QString();
    if (kind == u"J"_s || kind == u"C"_s)
        return u"J"_s;
    return kind == u"H"_s ? kind : QString();
}

}  // namespace pelorn::reports::documents
