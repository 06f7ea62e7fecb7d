/*
 * Finds records in a table while keeping its state, and turns record keys into text and back. A
 * search takes off the master link and filter as asked, remembers the position and puts all back
 * afterwards: LocateExStart and LocateExEnd do this in two calls that share a TLocateExParams,
 * while LookupEx and the marked-row functions use TSuspendedTable. RecordKeyToStr writes the
 * primary key as escaped text, and LocateByKeyStr splits such text and seeks the record; the
 * settings-file and marked-row functions are built on this text. The remaining functions answer
 * questions about a table's indexes.
 */
#include "foundation/FRecordLocate.h"

#include "foundation/FDBTable.h"
#include "foundation/FExIniFiles.h"

#include "platform/dataset/ErrorBoundary.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TTable.h"
#include "platform/db/TableDef.h"

#include <memory>

namespace pelorn {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;
using dataset::TFieldType;
using dataset::TTable;

namespace {

// In these states LocateExStart refuses to search and LookupEx works through a second table.
// dsSetKey counts too, not just a record in edit.
bool isEditingState(TDataSetState s)
{
    return s == TDataSetState::dsEdit || s == TDataSetState::dsInsert || s == TDataSetState::dsSetKey;
}

// The field of an index entry: a field number (counted from 1) or a name.
TField* indexEntryField(TDataSet* dataSet, const QString& entry)
{
    bool isNumber = false;
    const int number = entry.trimmed().toInt(&isNumber);
    // Entry "2" gives Fields(1); a number outside 1 to FieldCount gives null and is not tried as a
    // name.
    if (isNumber)
        return number >= 1 && number <= dataSet->FieldCount() ? dataSet->Fields(number - 1) : nullptr;
    return dataSet->FindField(entry.trimmed());
}

// Keeps the order of the entries. One entry without a field fails the whole call with the text in
// missing, so a returned list has one field for each entry.
std::vector<TField*> indexFields(TDataSet* dataSet, const QStringList& entries, const QString& missing)
{
    std::vector<TField*> out;
    for (const QString& e : entries) {
        TField* f = indexEntryField(dataSet, e);
        if (!f)
            throw EAssertionFailed(missing);
        out.push_back(f);
    }
    return out;
}

// The table name without folder and extension, used in section names: "data/orders.db" gives
// "orders" and "a.b.db" gives "a.b". A dot at position 0 does not start an extension.
QString tableSectionName(const TTable& table)
{
    QString name = table.TableName();
    const int slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0)
        name = name.mid(slash + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

QString withLine(const QString& head, const QString& message) { return head + QLatin1Char('\n') + message; }

// The state a search suspends on a browsing table: its master link, its
// filter, its position and (when asked) its controls. Restore() puts all
// back; the destructor does it when an error left it undone, so the table
// never stays without its link or filter.
class TSuspendedTable {
public:
    TSuspendedTable(TTable& table, bool ignoreMaster, bool ignoreFilter, bool keepPosition, bool disableControls)
        : m_table(table)
    {
        // The destructor does not run for an object whose constructor throws, so a suspension that
        // fails halfway is undone here.
        try {
            Suspend(ignoreMaster, ignoreFilter, keepPosition, disableControls);
        } catch (...) {
            Restore();
            throw;
        }
    }
    TSuspendedTable(const TSuspendedTable&) = delete;
    TSuspendedTable& operator=(const TSuspendedTable&) = delete;
    ~TSuspendedTable()
    {
        if (m_done)
            return;
        try {
            Restore();
        } catch (const std::exception&) {
            // The error that ends the search is the one the caller sees; the
            // restore went as far as it could.
        }
    }
    // Undoes the steps that Suspend recorded. Callers use it directly after a successful search,
    // so that its errors reach them; the destructor would swallow them.
    void Restore()
    {
        // Set before the work, so that the destructor does not repeat a failed restore and enable
        // the controls twice.
        m_done = true;
        struct TEnable {
            TTable& t;
            bool on;
            ~TEnable()
            {
                if (on)
                    t.EnableControls();
            }
        } enable{m_table, m_disable};
        if (m_masterTaken)
            m_table.SetMasterSource(m_master);
        if (m_filtered)
            m_table.SetFiltered(true);
        // The position comes after link and filter, since these decide which records the table
        // offers.
        if (!m_bookmark.isEmpty() && m_table.BookmarkValid(m_bookmark))
            m_table.GotoBookmark(m_bookmark);
    }

private:
    void Suspend(bool ignoreMaster, bool ignoreFilter, bool keepPosition, bool disableControls)
    {
        if (disableControls) {
            m_table.DisableControls();
            m_disable = true;
        }
        if (keepPosition)
            m_bookmark = m_table.GetBookmark();
        if (ignoreMaster && m_table.MasterSource()) {
            m_master = m_table.MasterSource();
            // The flags for link and filter are set before the change, so that a change that
            // throws is still reversed. m_disable is set after its call, so controls that were not
            // disabled are not enabled.
            m_masterTaken = true;
            m_table.SetMasterSource(nullptr);
        }
        if (ignoreFilter && m_table.Filtered()) {
            m_filtered = true;
            m_table.SetFiltered(false);
        }
    }

    TTable& m_table;
    bool m_disable = false;
    bool m_done = false;
    dataset::TBookmark m_bookmark;
    dataset::TDataSource* m_master = nullptr;  // not owned
    bool m_masterTaken = false;
    bool m_filtered = false;
};

}  // namespace

// Leaves LocateExEnd nothing to undo, as it tests these flags before its steps; a caller may
// therefore call it even after LocateExStart refused to search.
void ClearLocateExFlags(TLocateExParams& params)
{
    params.IgnoreMaster = false;
    params.IgnoreFilter = false;
    params.DisableControls = false;
    params.KeepPosition = false;
}

// Suspends what the flags in params ask for, records the old state there and searches. The table
// stays suspended whether Locate finds a record, finds none or throws, so LocateExEnd has to
// follow, once for each start, because it enables the controls on each call.
bool LocateExStart(TTable& table, const QString& keyFields, const QVariant& keyValues, dataset::TLocateOptions options,
                   TLocateExParams& params)
{
    if (!table.Active()) {
        ClearLocateExFlags(params);
        throw ELocateEx(QStringLiteral("Nelze provést hledání nad zavřenou tabulkou (%1).").arg(table.Name()));
    }
    if (isEditingState(table.State())) {
        ClearLocateExFlags(params);
        throw ELocateEx(QStringLiteral("Nelze provést hledání nad rozeditovanou tabulkou (%1).").arg(table.Name()));
    }
    params.SavedBookmark = params.KeepPosition ? table.GetBookmark() : dataset::TBookmark();
    params.SavedMasterSource = nullptr;
    if (params.IgnoreMaster && table.MasterSource()) {
        params.SavedMasterSource = table.MasterSource();
        table.SetMasterSource(nullptr);
    }
    params.WasFiltered = false;
    if (params.IgnoreFilter && table.Filtered()) {
        params.WasFiltered = true;
        table.SetFiltered(false);
    }
    if (params.DisableControls)
        table.DisableControls();
    try {
        return table.Locate(keyFields, keyValues, options);
    } catch (const dataset::EAbort&) {
        // Passed on unwrapped, so that a caller can still tell an abort from a failed search.
        throw;
    } catch (const std::exception&) {
        throw ELocateEx(withLine(QStringLiteral("LocateExStart on ") + keyFields, dataset::CurrentExceptionMessage()));
    }
}

// Puts back link, filter and position in this order. TEnable enables the controls last, also when
// a step throws.
void LocateExEnd(TTable& table, TLocateExParams& params)
{
    struct TEnable {
        TTable& t;
        bool on;
        ~TEnable()
        {
            if (on)
                t.EnableControls();
        }
    } enable{table, params.DisableControls};
    if (params.IgnoreMaster && params.SavedMasterSource) {
        table.SetMasterSource(params.SavedMasterSource);
        params.SavedMasterSource = nullptr;
    }
    if (params.IgnoreFilter && params.WasFiltered) {
        table.SetFiltered(true);
        params.WasFiltered = false;
    }
    if (params.KeepPosition && !params.SavedBookmark.isEmpty() && table.BookmarkValid(params.SavedBookmark)) {
        table.GotoBookmark(params.SavedBookmark);
    }
}

// Returns what the lookup gives for resultFields, or defaultValue when that is null. In an editing
// state a second table does the search; otherwise the table itself is suspended for it and then
// restored to its old position.
QVariant LookupEx(TTable& table, const QString& keyFields, const QVariant& keyValues, const QString& resultFields,
                  const QVariant& defaultValue, bool ignoreMaster, bool ignoreFilter)
{
    QVariant result = defaultValue;
    if (!table.Active()) {
        throw ELookupEx(QStringLiteral("Nelze provést hledání nad zavřenou tabulkou (%1).").arg(table.Name()));
    }
    // Turns an error of the lookup into ELookupEx with the key fields and the original message;
    // EAbort passes as it is.
    const auto wrapped = [&](const std::function<QVariant()>& lookup) -> QVariant {
        try {
            return lookup();
        } catch (const dataset::EAbort&) {
            throw;
        } catch (const std::exception&) {
            throw ELookupEx(withLine(QStringLiteral("LookupEx on ") + keyFields, dataset::CurrentExceptionMessage()));
        }
    };
    if (isEditingState(table.State())) {
        // The second table below gets the filter handler but none for calculated fields, so a
        // calculated result could not be computed there.
        if (TField* f = table.FindField(resultFields); f && f->Calculated()) {
            throw ELookupEx(QStringLiteral("Nelze provést hledání %1 nad tabulkou (%2) se změněným záznamem.")
                                .arg(resultFields, table.Name()));
        }
        // A second table object on the same stored table: the record in
        // edit, its lock and its position stay as they are.
        const QVariant found = wrapped([&] {
            TTable second(table.Database());
            second.SetName(table.Name());
            second.SetTableName(table.TableName());
            // The order is copied along with the link because master fields are matched with the
            // fields of the active index, as in MasterLinkFields.
            if (!ignoreMaster && table.MasterSource()) {
                if (!table.IndexFieldNames().isEmpty())
                    second.SetIndexFieldNames(table.IndexFieldNames());
                else
                    second.SetIndexName(table.IndexName());
                second.SetMasterFields(table.MasterFields());
                second.SetMasterSource(table.MasterSource());
            }
            if (!ignoreFilter) {
                second.SetOnFilterRecord(table.OnFilterRecord());
                second.SetFilter(table.Filter());
                second.SetFilterOptions(table.FilterOptions());
                second.SetFiltered(table.Filtered());
            }
            second.Open();
            return second.Lookup(keyFields, keyValues, resultFields);
        });
        return found.isNull() ? result : found;
    }
    // Browse state: calculated fields are not computed while the link and
    // the filter change (they would be computed for records nobody reads).
    std::unique_ptr<TSuspendedTable> suspended;
    {
        const dataset::THeldEvents noCalc(table, dataset::heCalcFields);
        suspended = std::make_unique<TSuspendedTable>(table, ignoreMaster, ignoreFilter, true, true);
    }
    const QVariant found = wrapped([&] { return table.Lookup(keyFields, keyValues, resultFields); });
    suspended->Restore();
    return found.isNull() ? result : found;
}

// ---------------------------------------------------------------- record keys

QString EscapeKeyValue(const QString& value)
{
    // Both the separator and the escape character are marked, so that UnescapeKeyList can split
    // the text again: A;B\C becomes A\;B\\C.
    QString out;
    out.reserve(value.size() + 4);
    for (const QChar c : value) {
        if (c == QLatin1Char('\\') || c == QLatin1Char(';'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// Splits a key text into values and removes the escapes. A ";" closes a value, even an empty one,
// so "1;;" gives "1" and an empty value. Text after the last ";" counts when it is not empty, so
// "1;2" and "1;2;" give the same list.
QStringList UnescapeKeyList(const QString& keyText)
{
    QStringList out;
    QString current;
    for (int i = 0; i < keyText.size(); ++i) {
        const QChar c = keyText.at(i);
        if (c == QLatin1Char('\\')) {
            if (i + 1 < keyText.size()) {
                const QChar n = keyText.at(i + 1);
                if (n == QLatin1Char('\\') || n == QLatin1Char(';'))
                    current += n;
                ++i;
            }
        } else if (c == QLatin1Char(';')) {
            out << current;
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        out << current;
    return out;
}

// The text form of a field in a record key; null gives an empty text. The formats are fixed
// because the text may be kept in a settings file, and SetFieldText has to parse the same ones: a
// change here needs the same change there.
QString FieldKeyText(const TField& field)
{
    if (field.IsNull())
        return QString();
    switch (field.DataType()) {
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftLargeint:
            return QString::number(field.AsLargeInt());
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency:
            return QString::number(field.AsFloat(), 'g', 15);
        case TFieldType::ftBoolean:
            return field.AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
        case TFieldType::ftDate:
            return field.AsDate().toString(QStringLiteral("MM.dd.yyyy"));
        case TFieldType::ftTime:
            return field.AsTime().toString(QStringLiteral("hh:mm:ss"));
        case TFieldType::ftDateTime:
            return field.AsDateTime().toString(QStringLiteral("MM.dd.yyyy hh:mm:ss"));
        default:
            return field.AsString();
    }
}

// Counterpart of FieldKeyText: parses text by the field's type. Empty text clears the field, so an
// empty string and null are the same in a key. A number, date or time that does not parse raises
// EConvertError before the field is set.
void SetFieldText(TField& field, const QString& text)
{
    if (text.isEmpty()) {
        field.Clear();
        return;
    }
    const auto bad = [&]() -> EConvertError {
        return EConvertError(QStringLiteral("'%1' není platná hodnota položky %2").arg(text, field.DisplayName()));
    };
    bool ok = true;
    switch (field.DataType()) {
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftLargeint: {
            const qint64 v = text.toLongLong(&ok);
            if (!ok)
                throw bad();
            field.SetValue(v);
            return;
        }
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency: {
            const double v = text.toDouble(&ok);
            if (!ok)
                throw bad();
            field.SetValue(v);
            return;
        }
        case TFieldType::ftBoolean:
            // Text other than "True", in whatever letter case, counts as false without an error.
            field.SetValue(text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0);
            return;
        case TFieldType::ftDate: {
            const QDate d = QDate::fromString(text, QStringLiteral("MM.dd.yyyy"));
            if (!d.isValid())
                throw bad();
            field.SetValue(d);
            return;
        }
        case TFieldType::ftTime: {
            const QTime t = QTime::fromString(text, QStringLiteral("hh:mm:ss"));
            if (!t.isValid())
                throw bad();
            field.SetValue(t);
            return;
        }
        case TFieldType::ftDateTime: {
            const QDateTime d = QDateTime::fromString(text, QStringLiteral("MM.dd.yyyy hh:mm:ss"));
            if (!d.isValid())
                throw bad();
            field.SetValue(d);
            return;
        }
        default:
            field.SetValue(text);
            return;
    }
}

// Builds the key of the current record with a ";" after each value: 1 and A;B give 1;A\;B; as
// text. The closing ";" keeps a null last field visible to UnescapeKeyList. Without a primary key
// the text is empty.
QString RecordKeyToStr(TDataSet* dataSet)
{
    const db::IndexDef* pk = FindPrimaryIndexDef(dataSet);
    if (!pk)
        return QString();
    QString out;
    for (TField* f : indexFields(dataSet, pk->fields, QStringLiteral("fld je nil"))) {
        out += EscapeKeyValue(FieldKeyText(*f)) + QLatin1Char(';');
    }
    return out;
}

namespace {

// Seeks the record whose key Fields hold Values (as key texts) in the
// table's current order; the fields outside that order are left out.
bool GotoKeyValues(TTable& table, const std::vector<TField*>& fields, const QStringList& values)
{
    // Both callers have checked that there is one value for each field, and both call Cancel if
    // dsSetKey is still on after a miss or an error.
    const QStringList current = table.IndexFieldList().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // Has to come first: the field writes below then fill the search key and not the current
    // record.
    table.SetKey();
    for (size_t i = 0; i < fields.size(); ++i) {
        const bool inIndex = std::any_of(current.begin(), current.end(), [&](const QString& n) {
            return n.trimmed().compare(fields[i]->FieldName(), Qt::CaseInsensitive) == 0;
        });
        if (inIndex)
            SetFieldText(*fields[i], values.at(static_cast<int>(i)));
    }
    return table.GotoKey();
}

}  // namespace

// Moves the table to the record with this primary key and returns whether it was found. If another
// index is set, index and master link are taken off for the seek and TRestore puts them back.
// Without a primary key, or when the text has another number of values than the key has fields,
// the result is false before the table is touched.
bool LocateByKeyStr(TTable& table, const QString& keyText)
{
    if (table.State() != TDataSetState::dsBrowse)
        throw EAssertionFailed(QStringLiteral("ATable.State<>dsBrowse"));
    const db::IndexDef* pk = FindPrimaryIndexDef(&table);
    if (!pk)
        return false;
    const std::vector<TField*> fields = indexFields(&table, pk->fields, QStringLiteral("fld je nil"));
    const QStringList values = UnescapeKeyList(keyText);
    if (values.size() != static_cast<int>(fields.size()))
        return false;

    table.DisableControls();
    const QString indexName = table.IndexName();
    const QString indexFieldNames = table.IndexFieldNames();
    dataset::TDataSource* master = table.MasterSource();
    // With both names empty the table is already in primary-key order, and neither order nor link
    // is changed.
    const bool reordered = !indexName.isEmpty() || !indexFieldNames.isEmpty();
    bool found = false;
    dataset::TBookmark foundAt;
    // Puts the order, then the master link back, returns to the found record
    // (a master link starts its records anew) and enables the controls,
    // also after an error.
    struct TRestore {
        TTable& t;
        bool reordered;
        const QString& indexName;
        const QString& indexFieldNames;
        dataset::TDataSource* master;
        // A reference, since the bookmark is filled in after this object is created; it stays
        // empty if nothing was found.
        const dataset::TBookmark& foundAt;
        ~TRestore()
        {
            try {
                // The key entry has to end before the order is changed.
                if (t.State() == TDataSetState::dsSetKey)
                    t.Cancel();
                if (reordered) {
                    if (!indexFieldNames.isEmpty())
                        t.SetIndexFieldNames(indexFieldNames);
                    else
                        t.SetIndexName(indexName);
                    t.SetMasterSource(master);
                }
                if (!foundAt.isEmpty() && t.GetBookmark() != foundAt && t.BookmarkValid(foundAt))
                    t.GotoBookmark(foundAt);
            } catch (const std::exception&) {
                // The order and link are put back as far as the engine lets them.
            }
            // Outside the try block, so that the controls come back even if order or link could
            // not be restored.
            t.EnableControls();
        }
    } restore{table, reordered, indexName, indexFieldNames, master, foundAt};
    if (reordered) {
        table.SetMasterSource(nullptr);
        table.SetIndexName(QString());
    }
    found = GotoKeyValues(table, fields, values);
    if (found)
        foundAt = table.GetBookmark();
    return found;
}

// Collects the keys of the marked rows in the order of MarkedRows. An abort or another error
// clears both the marks and the list and gives false; the destructor of suspended then restores
// the table.
bool MarkedRowsToKeyList(TFTable& table, QStringList& list)
{
    if (table.State() != TDataSetState::dsBrowse)
        throw EAssertionFailed(QStringLiteral("ATable.State<>dsBrowse"));
    list.clear();
    // A marked row may lie outside the current link or filter, so both are taken off for the
    // visits.
    TSuspendedTable suspended(table, true, true, true, true);
    try {
        TMarkedRows& marks = table.MarkedRows();
        for (int i = 0; i < marks.Count(); ++i) {
            table.GotoBookmark(marks.GetItem(i));
            list << RecordKeyToStr(&table);
        }
    } catch (const dataset::EAbort&) {
        table.MarkedRows().Clear();
        list.clear();
        return false;
    } catch (const std::exception&) {
        table.MarkedRows().Clear();
        list.clear();
        return false;
    }
    suspended.Restore();
    return true;
}

// Marks the rows whose keys are in list, in addition to the marks already there. Returns the
// number of keys found, so a row marked before counts and a key listed twice counts twice. Keys
// without a record or with a wrong number of values are skipped.
int KeyListToMarkedRows(TFTable& table, const QStringList& list)
{
    if (table.State() != TDataSetState::dsBrowse)
        throw EAssertionFailed(QStringLiteral("ATable.State<>dsBrowse"));
    TSuspendedTable suspended(table, true, true, true, true);
    const db::IndexDef* pk = FindPrimaryIndexDef(&table);
    if (!pk || list.isEmpty()) {
        suspended.Restore();
        return 0;
    }
    const std::vector<TField*> fields = indexFields(&table, pk->fields, QStringLiteral("fld je nil"));
    // The primary order is taken once for the whole list: a change of the
    // order opens the table's cursor anew, which once a key made marking
    // ten thousand rows take seconds.
    const QString indexName = table.IndexName();
    const QString indexFieldNames = table.IndexFieldNames();
    const bool reordered = !indexName.isEmpty() || !indexFieldNames.isEmpty();
    // Puts the order back when the inner block ends, also after an error. This has to come before
    // suspended.Restore(), because the master link is matched with the fields of the active index.
    struct TOrderBack {
        TTable& t;
        bool reordered;
        const QString& indexName;
        const QString& indexFieldNames;
        ~TOrderBack()
        {
            try {
                if (t.State() == TDataSetState::dsSetKey)
                    t.Cancel();
                if (!reordered)
                    return;
                if (!indexFieldNames.isEmpty())
                    t.SetIndexFieldNames(indexFieldNames);
                else
                    t.SetIndexName(indexName);
            } catch (const std::exception&) {
                // The order is put back as far as the engine lets it.
            }
        }
    };
    int found = 0;
    {
        const TOrderBack back{table, reordered, indexName, indexFieldNames};
        if (reordered)
            table.SetIndexName(QString());
        for (const QString& key : list) {
            const QStringList values = UnescapeKeyList(key);
            if (values.size() != static_cast<int>(fields.size()))
                continue;
            const bool at = GotoKeyValues(table, fields, values);
            // Returns the table to browsing before the row is marked or the next key is tried.
            if (table.State() == TDataSetState::dsSetKey)
                table.Cancel();
            if (!at)
                continue;
            ++found;
            if (!table.MarkedRows().IsMarked())
                table.MarkedRows().SetMarked(true);
        }
    }
    suspended.Restore();
    return found;
}

// Stores the key of the current record as PK in a section named by prefix and table. UpdateFile is
// not called here.
void SaveRecordKeyToIni(TTable& table, TExIniFile& ini, const QString& sectionPrefix)
{
    if (table.State() != TDataSetState::dsBrowse)
        throw EAssertionFailed(QStringLiteral("ADataSet.State<>dsBrowse"));
    const QString section = sectionPrefix + tableSectionName(table);
    const QString key = RecordKeyToStr(&table);
    // Erased first, so that no older key remains when the new one is not written.
    ini.EraseSection(section);
    // A settings line cannot hold a line break: such a key (a text key typed
    // with one) is not kept, and the record is simply not found next time.
    if (key.contains(QLatin1Char('\n')) || key.contains(QLatin1Char('\r')))
        return;
    ini.WriteString(section, QStringLiteral("PK"), key);
}

// Goes to the record stored by SaveRecordKeyToIni. Without a stored key the text holds no values
// to match the primary key, so the result is false. The table has to be in dsBrowse, or
// LocateByKeyStr raises its error.
bool LoadRecordKeyFromIni(TTable& table, TExIniFile& ini, const QString& sectionPrefix)
{
    const QString key = ini.ReadString(sectionPrefix + tableSectionName(table), QStringLiteral("PK"), QString());
    return LocateByKeyStr(table, key);
}

// ---------------------------------------------------------------- indexes

const db::IndexDef* FindPrimaryIndexDef(TDataSet* dataSet)
{
    // The cast gives null for a null dataSet too, so callers need just one test of the result.
    auto* table = dynamic_cast<TTable*>(dataSet);
    if (!table)
        return nullptr;
    return table->TableDef().primaryKey();
}

std::vector<TField*> PrimaryKeyFields(TDataSet* dataSet)
{
    const db::IndexDef* pk = FindPrimaryIndexDef(dataSet);
    if (!pk)
        return {};
    return indexFields(dataSet, pk->fields, QStringLiteral("field je nil"));
}

// Joins the fields of the unique indexes one after another, so a field used in two of them appears
// twice. An entry without a matching field is left out, where PrimaryKeyFields raises an error.
std::vector<TField*> UniqueIndexFields(TTable& table)
{
    std::vector<TField*> out;
    for (const db::IndexDef& ix : table.TableDef().indexes) {
        if (!ix.unique())
            continue;
        for (const QString& name : ix.fields) {
            if (TField* f = indexEntryField(&table, name))
                out.push_back(f);
        }
    }
    return out;
}

QString ActiveIndexFields(TTable& table) { return table.IndexFieldList(); }

// The table's own fields that are tied to its master. The n-th master field belongs to the n-th
// field of the active index, so one master field with the index "CustNo;OrderNo" gives CustNo
// alone. Without a master source the list is empty.
std::vector<TField*> MasterLinkFields(TTable& table)
{
    std::vector<TField*> out;
    if (!table.MasterSource())
        return out;
    const int n = static_cast<int>(table.MasterFields().split(QLatin1Char(';'), Qt::SkipEmptyParts).size());
    const QStringList index = ActiveIndexFields(table).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (int i = 0; i < n && i < index.size(); ++i) {
        TField* f = table.FindField(index[i].trimmed());
        if (!f)
            throw EAssertionFailed(QStringLiteral("Udaj ") + index[i] + QStringLiteral(" nenalezen"));
        out.push_back(f);
    }
    return out;
}

// Looks for an index on this field alone; an index on several fields does not count, even if
// fieldName comes first in it. With caseSensitive true the index must not be case-insensitive,
// with false it must be. The name itself is compared with case.
bool HasIndexOnField(TTable& table, const QString& fieldName, bool caseSensitive)
{
    for (const db::IndexDef& ix : table.TableDef().indexes) {
        if (ix.fields.size() == 1 && ix.fields.first() == fieldName && ix.caseInsensitive() != caseSensitive)
            return true;
    }
    return false;
}

}  // namespace pelorn
