/*
 * Turns the rows of a data set into quoted comma-separated lines and back, and builds the
 * in-memory tables of the online update. Saving passes the value of each data field through
 * ValueText and Quote into UTF-8 bytes; loading decodes the bytes, cuts them into tokens with
 * ParseRecords and converts the tokens with ReadValue by the type of their field. The tables are
 * defined, given their event handlers and opened while their owner is constructed. From then on a
 * post into one of the two offer tables is reported through SelectionChanged, which stays silent
 * while MarkAll walks over the rows.
 */
#include "data/QGUpdateTables.h"

#include "foundation/FErrors.h"
#include "foundation/FStrUtils.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <optional>

namespace pelorn::data {

using dataset::TDataSet;
using dataset::TField;
using dataset::TFieldKind;
using dataset::TFieldType;
using dataset::TMemTable;

namespace {

// LoadFromBytes clears a field of these types when the text read is empty. ftBlob is left out on
// purpose of that rule: a quoted empty blob is handed to the field as an empty byte array, not as
// null.
bool IsTextType(TFieldType type)
{
    return type == TFieldType::ftString || type == TFieldType::ftMemo || type == TFieldType::ftUnknown;
}

// Doubling has to come before the outer quotes are added, otherwise those would be doubled too:
// the text 5" pipe becomes "5"" pipe". ParseRecords undoes both steps.
QString Quote(const QString& value)
{
    QString out = value;
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// The time is added only when asked for and not midnight: 5 March 2024 gives 05/03/2024, the same
// day at half past eight 05/03/2024 08:30:00. ParseDateValue reads both forms and takes a missing
// time as midnight.
QString FormatDateValue(const QDateTime& dt, bool withTime)
{
    QString text = dt.date().toString(QStringLiteral("dd/MM/yyyy"));
    if (withTime && dt.time() != QTime(0, 0))
        text += QLatin1Char(' ') + dt.time().toString(QStringLiteral("hh:mm:ss"));
    return text;
}

// The text of a non-null value, before quoting.
QString ValueText(const TField& field, const QVariant& v)
{
    switch (field.DataType()) {
        case TFieldType::ftBoolean:
            return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftLargeint:
            return QString::number(v.toLongLong());
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency:
            // The shortest digits that read back as the same double, so 0.1 is written as 0.1 and
            // nothing is lost in a save and load. QString::number writes a decimal point in any
            // locale.
            return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
        case TFieldType::ftDate:
            // The time part is suppressed explicitly, because startOfDay need not be 00:00 where
            // the clocks change at midnight.
            return FormatDateValue(v.toDate().startOfDay(), false);
        case TFieldType::ftTime:
            return v.toTime().toString(QStringLiteral("hh:mm:ss"));
        case TFieldType::ftDateTime:
            return FormatDateValue(v.toDateTime(), true);
        // Blob bytes map one to one onto the first 256 characters; the escapes
        // keep the zero byte and line ends out of the line.
        case TFieldType::ftBlob:
            return TMemTableCSVFormat::EscapeText(QString::fromLatin1(v.toByteArray()));
        case TFieldType::ftString:
        case TFieldType::ftMemo:
        case TFieldType::ftUnknown:
            return TMemTableCSVFormat::EscapeText(v.toString());
    }
    // Types without a case above go out unescaped, and ReadValue hands their text back just as
    // untouched.
    return v.toString();
}

// Takes hours and minutes with optional seconds: 8:30 becomes 08:30:00. A lone 8, a part that is
// no whole number or an hour such as 25 gives nullopt, which the callers turn into their own
// error.
std::optional<QTime> ParseTimePart(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    int hms[3] = {0, 0, 0};
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        hms[i] = parts[i].toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    const QTime t(hms[0], hms[1], hms[2]);
    if (!t.isValid())
        return std::nullopt;
    return t;
}

// Splits at the first blank into day and time. For 31/12/2024 08:30 the blank is at 10, the left
// part gives day 31, month 12, year 2024, and the rest goes to ParseTimePart. A day the calendar
// does not have, such as 31/02/2024, is refused and not moved into March.
std::optional<QDateTime> ParseDateValue(const QString& text)
{
    const QString s = text.trimmed();
    const int blank = s.indexOf(QLatin1Char(' '));
    const QStringList dmy = s.left(blank < 0 ? s.size() : blank).split(QLatin1Char('/'));
    if (dmy.size() != 3)
        return std::nullopt;
    bool okD = false, okM = false, okY = false;
    const QDate d(dmy[2].toInt(&okY), dmy[1].toInt(&okM), dmy[0].toInt(&okD));
    if (!okD || !okM || !okY || !d.isValid())
        return std::nullopt;
    QTime t(0, 0);
    // Outer blanks are already trimmed, so a blank found here is followed by more text, and that
    // text must be a time.
    if (blank >= 0) {
        const auto parsed = ParseTimePart(s.mid(blank + 1).trimmed());
        if (!parsed)
            return std::nullopt;
        t = *parsed;
    }
    return QDateTime(d, t);
}

[[noreturn]] void BadValue(const QString& text, const TField& field, const char* what)
{
    // One arg call with three texts replaces the markers together, so a %2 inside the offending
    // value is not mistaken for a marker.
    throw EConvertError(QStringLiteral("'%1' není %2 pole %3.").arg(text, QString::fromUtf8(what), field.FieldName()));
}

// The value of one read token for the field; Quoted tells an empty quoted
// value (empty text) from an empty unquoted one (null).
QVariant ReadValue(const TField& field, const QString& raw, bool quoted)
{
    // Nothing between two delimiters is null for any type. From here on an empty text can only
    // have come from a pair of quotes.
    if (raw.isEmpty() && !quoted)
        return QVariant();
    switch (field.DataType()) {
        case TFieldType::ftBoolean:
            if (raw.isEmpty())
                return QVariant();
            return raw == QLatin1String("True");
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftLargeint: {
            // Quoted blanks count as null for numbers, dates and times and raise no conversion
            // error.
            if (raw.trimmed().isEmpty())
                return QVariant();
            bool ok = false;
            const qint64 n = raw.trimmed().toLongLong(&ok);
            if (!ok)
                BadValue(raw, field, "platné celé číslo");
            return n;
        }
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency: {
            if (raw.trimmed().isEmpty())
                return QVariant();
            bool ok = false;
            const double d = raw.trimmed().toDouble(&ok);
            if (!ok)
                BadValue(raw, field, "platné číslo");
            return d;
        }
        case TFieldType::ftDate:
        case TFieldType::ftDateTime: {
            if (raw.trimmed().isEmpty())
                return QVariant();
            const auto dt = ParseDateValue(raw);
            if (!dt)
                BadValue(raw, field, "platné datum");
            if (field.DataType() == TFieldType::ftDate)
                return dt->date();
            return *dt;
        }
        case TFieldType::ftTime: {
            if (raw.trimmed().isEmpty())
                return QVariant();
            const auto t = ParseTimePart(raw.trimmed());
            if (!t)
                BadValue(raw, field, "platný čas");
            return *t;
        }
        case TFieldType::ftBlob:
            // The reverse of ValueText: the escapes are resolved first, then each character
            // becomes one byte again.
            return TMemTableCSVFormat::UnescapeText(raw).toLatin1();
        case TFieldType::ftString:
        case TFieldType::ftMemo:
        case TFieldType::ftUnknown:
            return TMemTableCSVFormat::UnescapeText(raw);
    }
    return raw;
}

// The quoted flag is needed because the quotes themselves are dropped from the text; without it an
// empty quoted value and a null would look the same.
struct TToken {
    QString text;
    bool quoted = false;
};

// Splits the text into records of tokens. A record ends at CR, LF or CR LF
// outside quotes; a "," right before the line end is the record delimiter,
// not an empty last value. Empty lines hold no record.
std::vector<std::vector<TToken>> ParseRecords(const QString& text)
{
    std::vector<std::vector<TToken>> records;
    std::vector<TToken> record;
    TToken token;
    bool inQuotes = false;
    bool tokenStarted = false;  // something (a value or a delimiter) seen on the line
    bool afterDelimiter = false;
    // Closes the current line and resets the state for the next one. For CR LF it runs twice; the
    // second time nothing has been started, so no extra record appears.
    auto endRecord = [&]() {
        // An unquoted empty token right after a comma is what follows the record delimiter and is
        // dropped. The line "a",, therefore gives two values, a and null, while "a","" keeps its
        // empty last value because that token is quoted.
        if (tokenStarted && !(afterDelimiter && token.text.isEmpty() && !token.quoted))
            record.push_back(token);
        // A line holding a single comma still counts as a record with one null, so a row whose
        // only field is null survives a save and load.
        if (!record.empty())
            records.push_back(std::move(record));
        // The vector may just have been moved from; clear puts it back into a known empty state
        // before it is filled again.
        record.clear();
        token = TToken();
        tokenStarted = false;
        afterDelimiter = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                // Two quotes in a row stand for one quote in the value; the second is skipped so
                // that it does not end the value.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    token.text += c;
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                // Inside quotes commas and line ends are ordinary characters, so a quoted value
                // may run over several lines.
                token.text += c;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            inQuotes = true;
            // Set at the opening quote, so that a value with nothing between its quotes is still
            // recognised as present.
            token.quoted = true;
            tokenStarted = true;
            afterDelimiter = false;
        } else if (c == QLatin1Char(',')) {
            record.push_back(token);
            token = TToken();
            tokenStarted = true;
            afterDelimiter = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            endRecord();
        } else {
            token.text += c;
            tokenStarted = true;
            afterDelimiter = false;
        }
    }
    // The last line may lack a line end; this call stores it. After a proper line end it adds
    // nothing.
    endRecord();
    return records;
}

QString DecodeFile(const QByteArray& bytes)
{
    QByteArray data = bytes;
    // The mark is cut off before either decoding, so it cannot become part of the first column
    // name or value.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(data);
    // The error state is known only after the decoder has run over the bytes. One invalid sequence
    // sends the whole file, not just the bad part, through the windows-1250 decoding.
    if (!utf8.hasError())
        return text;
    return DecodeWindows1250(data);
}

// The stored fields in table order. Calculated fields are left out, so the columns written and the
// columns read by position are the same list.
std::vector<TField*> DataFields(const TDataSet& table)
{
    std::vector<TField*> fields;
    for (int i = 0; i < table.FieldCount(); ++i)
        if (table.Fields(i)->FieldKind() == TFieldKind::fkData)
            fields.push_back(table.Fields(i));
    return fields;
}

}  // namespace

TMemTableCSVFormat::TMemTableCSVFormat(bool headerLine, bool filteredRowsOnly)
    : m_headerLine(headerLine), m_filteredRowsOnly(filteredRowsOnly)
{
}

// Keeps a text value on one line: 5% followed by LF becomes 5%%%n. The percent sign must be
// escaped as well, or a typed %n would come back as a line end.
QString TMemTableCSVFormat::EscapeText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('%'))
            out += QStringLiteral("%%");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("%c");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("%n");
        else if (c.unicode() == 0)
            out += QStringLiteral("%0");
        else
            out += c;
    }
    return out;
}

// Works from left to right and takes an escape as a pair, so %%n gives back the text %n and not a
// percent sign with a line end.
QString TMemTableCSVFormat::UnescapeText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A percent sign at the very end has no partner and is kept as it is.
        if (c != QLatin1Char('%') || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const QChar n = text.at(i + 1);
        if (n == QLatin1Char('%'))
            out += QLatin1Char('%');
        else if (n == QLatin1Char('c'))
            out += QLatin1Char('\r');
        else if (n == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (n == QLatin1Char('0'))
            out += QChar(u'\0');
        else {
            // Only the percent sign is copied; the character after it is handled by the next pass
            // as ordinary text.
            out += c;
            continue;
        }
        ++i;
    }
    return out;
}

QByteArray TMemTableCSVFormat::SaveToBytes(TDataSet& table) const
{
    const std::vector<TField*> fields = DataFields(table);
    QString text;
    // The comma before CR LF is the record delimiter. ParseRecords relies on it to tell a null
    // last value from the end of the line.
    static const QString kLineEnd = QStringLiteral(",\r\n");
    if (m_headerLine) {
        QStringList names;
        for (TField* f : fields)
            names << Quote(f->FieldName());
        text += names.join(QLatin1Char(',')) + kLineEnd;
    }
    // A closed table yields just the header line, or no text at all without one.
    if (table.Active()) {
        const bool wasFiltered = table.Filtered();
        // The position is taken before the filter changes. An empty table has none, and the
        // destructor below then skips the return to it.
        const dataset::TBookmark position = table.IsEmpty() ? dataset::TBookmark() : table.GetBookmark();
        table.DisableControls();
        // A destructor does the restoring, so the filter, the position and the controls also come
        // back when a value raises an error in the middle of the loop.
        struct TRestore {
            TDataSet& table;
            bool filtered;
            bool changeFilter;
            const dataset::TBookmark& position;
            ~TRestore()
            {
                // The filter is put back before the bookmark is tested, so the test applies to the
                // rows the caller will see. The controls are enabled last, when the table is in
                // its old state again.
                if (changeFilter)
                    table.SetFiltered(filtered);
                if (!position.isEmpty() && table.BookmarkValid(position))
                    table.GotoBookmark(position);
                table.EnableControls();
            }
        } restore{table, wasFiltered, !m_filteredRowsOnly && wasFiltered, position};
        if (!m_filteredRowsOnly && wasFiltered)
            table.SetFiltered(false);
        for (table.First(); !table.Eof(); table.Next()) {
            QStringList values;
            for (TField* f : fields) {
                const QVariant v = f->Value();
                // Null stays outside the quotes, whereas an empty text is written as a pair of
                // quotes.
                values << ((v.isNull() || !v.isValid()) ? QString() : Quote(ValueText(*f, v)));
            }
            text += values.join(QLatin1Char(',')) + kLineEnd;
        }
    }
    return text.toUtf8();
}

void TMemTableCSVFormat::SaveToFile(TDataSet& table, const QString& fileName) const
{
    // The text is complete before the file is touched, so an error while reading the table leaves
    // an existing file alone.
    const QByteArray bytes = SaveToBytes(table);
    QSaveFile file(fileName);
    // QSaveFile writes to a temporary file and commit puts it in place. If a step of this chain
    // fails, the temporary file is discarded and the old one stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EInOutError(QStringLiteral("Soubor %1 nelze zapsat.").arg(fileName));
}

void TMemTableCSVFormat::LoadFromBytes(TMemTable& table, const QByteArray& bytes) const
{
    std::vector<std::vector<TToken>> records = ParseRecords(DecodeFile(bytes));
    std::vector<TToken> header;
    if (m_headerLine && !records.empty()) {
        header = std::move(records.front());
        records.erase(records.begin());
        if (table.FieldDefs().empty() && !table.Active()) {
            // A column without a name gets no field but still takes its place in the column list
            // below, so the values after it do not shift.
            for (const TToken& column : header)
                if (!column.text.isEmpty())
                    table.AddFieldDef(column.text, TFieldType::ftString, 255);
        }
    }
    if (!table.Active())
        table.Open();

    // The field of every column: by position, or by the header's names.
    std::vector<TField*> columns;
    if (m_headerLine) {
        // A name the table does not have leaves a null entry, which the loop over the values skips
        // while the position still counts.
        for (const TToken& column : header)
            columns.push_back(table.FindField(column.text));
    } else {
        columns = DataFields(table);
    }
    for (const std::vector<TToken>& record : records) {
        table.Append();
        try {
            // The shorter side decides: a record of 3 values for 5 columns sets three fields, one
            // of 7 values sets five.
            const std::size_t n = std::min(record.size(), columns.size());
            for (std::size_t i = 0; i < n; ++i) {
                TField* field = columns[i];
                if (!field || field->FieldKind() != TFieldKind::fkData)
                    continue;
                const QVariant value = ReadValue(*field, record[i].text, record[i].quoted);
                // Text fields hold null for an empty text, whether it was quoted or not.
                if (IsTextType(field->DataType()) && value.toString().isEmpty()) {
                    field->Clear();
                } else {
                    field->SetValue(value);
                }
            }
            table.Post();
        } catch (...) {
            // A failed conversion leaves the appended row unposted; it is cancelled so that the
            // table is not left in the insert state. The check covers an error raised when the row
            // is no longer being inserted.
            if (table.State() == dataset::TDataSetState::dsInsert)
                table.Cancel();
            throw;
        }
    }
}

void TMemTableCSVFormat::LoadFromFile(TMemTable& table, const QString& fileName) const
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Soubor %1 nelze otevřít.").arg(fileName));
    const QByteArray bytes = file.readAll();
    file.close();
    LoadFromBytes(table, bytes);
}

// --- the memory tables ------------------------------------------------------------

namespace {

using enum TFieldType;

struct TDef {
    const char* name;
    TFieldType type;
    // 0 for the types that have no width of their own
    int size;
    const char* label;  // display label, or null
};

// The definitions come first, then the fields made from them, and only then the labels, because
// FieldByName needs fields that exist. Names are plain Latin-1, labels UTF-8 for their Czech
// letters.
void Define(TMemTable& table, const char* name, std::initializer_list<TDef> defs,
            std::initializer_list<const char*> required = {})
{
    table.SetName(QString::fromLatin1(name));
    for (const TDef& d : defs) {
        bool isRequired = false;
        // The names are compared exactly, with case; a required name that matches no definition
        // has no effect.
        for (const char* r : required)
            isRequired = isRequired || qstrcmp(r, d.name) == 0;
        table.AddFieldDef(QString::fromLatin1(d.name), d.type, d.size, isRequired);
    }
    table.CreateFields();
    for (const TDef& d : defs)
        if (d.label)
            table.FieldByName(QString::fromLatin1(d.name))->SetDisplayLabel(QString::fromUtf8(d.label));
}

// A row posted without ID gets the next number above the highest ID the
// table has held (numbers are not reused, also after a delete). Stored is
// called after every post besides.
void MakeAutoInc(TMemTable& table, std::function<void()> stored = {})
{
    // Both handlers share this counter, and it lives as long as they do. It starts at 0, so the
    // first row without an ID gets 1.
    auto highest = std::make_shared<qint64>(0);
    table.BeforePost = [highest](TDataSet& ds) {
        TField* id = ds.FieldByName(QStringLiteral("ID"));
        // An ID given by the caller is kept. After a row posted with ID 7 the next one without an
        // ID gets 8; if 8 is deleted, the following row gets 9.
        if (id->IsNull())
            id->SetValue(*highest + 1);
    };
    table.AfterPost = [highest, stored = std::move(stored)](TDataSet& ds) {
        const QVariant id = ds.FieldByName(QStringLiteral("ID"))->Value();
        // Raised only after a successful post, so a refused row uses up no number. A lower ID
        // posted later leaves the counter where it is.
        if (!id.isNull())
            *highest = std::max(*highest, id.toLongLong());
        if (stored)
            stored();
    };
}

}  // namespace

TGUpdateTables::TGUpdateTables() { SetUpTables(); }
TGUpdateTables::~TGUpdateTables() = default;

// Defines fields, then handlers, then opens the tables, in that order. For a table loaded without
// a header the order of its definitions is the file format: a column inserted in the middle would
// shift the values of existing files.
void TGUpdateTables::SetUpTables()
{
    const std::initializer_list<TDef> defsCatalogue = {
        {"DefID", ftString, 40, nullptr},
        {"Aktualizovat", ftBoolean, 0, nullptr},
        {"Verze", ftInteger, 0, nullptr},
        {"PlatnostOd", ftDateTime, 0, nullptr},
        {"PlatnostDo", ftDateTime, 0, nullptr},
        {"Skupina", ftString, 40, nullptr},
        {"Podskupina", ftString, 40, nullptr},
        {"Nazev", ftString, 255, nullptr},
        {"PopisZmen", ftString, 255, nullptr},
        {"VariantySestav", ftString, 255, nullptr},
        {"Velikost", ftInteger, 0, nullptr},
        {"BezTisku", ftBoolean, 0, nullptr},
        {"VerzeRep", ftInteger, 0, nullptr},
        {"Barva", ftString, 10, nullptr},
        {"Poradi", ftInteger, 0, nullptr},
        {"VelikostReport", ftInteger, 0, nullptr},
        {"VelikostReportVariants", ftInteger, 0, nullptr},
    };
    // Source and installed catalogue share one definition, so the same lines can be loaded into
    // either.
    Define(mtUpdDefs, "mtUpdDefs", defsCatalogue);
    Define(mtLocalDefs, "mtLocalDefs", defsCatalogue);

    Define(mtSelectDefs, "mtSelectDefs",
           {{"ID", ftInteger, 0, nullptr},
            {"DefID", ftString, 40, "Označení definice"},
            {"Aktualizovat", ftBoolean, 0, nullptr},
            {"Verze", ftInteger, 0, nullptr},
            {"VerzeRepLocal", ftInteger, 0, nullptr},
            {"VerzeRepUpdate", ftInteger, 0, nullptr},
            {"PlatnostOd", ftDateTime, 0, nullptr},
            {"PlatnostDo", ftDateTime, 0, nullptr},
            {"Skupina", ftString, 40, nullptr},
            {"Podskupina", ftString, 40, nullptr},
            {"Nazev", ftString, 255, "Název"},
            {"PopisZmen", ftString, 255, "Popis změn"},
            {"VariantySestav", ftString, 255, nullptr},
            {"Velikost", ftInteger, 0, nullptr},
            {"BezTisku", ftBoolean, 0, nullptr},
            {"Barva", ftString, 10, nullptr},
            {"UploadOK", ftBoolean, 0, nullptr},
            {"OnlyPeriod", ftBoolean, 0, nullptr},
            {"Poradi", ftInteger, 0, nullptr},
            {"VelikostReport", ftInteger, 0, nullptr},
            {"VelikostReportVariants", ftInteger, 0, nullptr}});
    mtSelectDefs.AddCalcField(QStringLiteral("VelikostAll"), ftInteger)->SetDisplayLabel(QStringLiteral("Velikost"));
    // The total is worked out from the three size fields and is no data field, so a save does not
    // write it.
    mtSelectDefs.OnCalcFields = [](TDataSet& ds) {
        const int total = ds.FieldByName(QStringLiteral("Velikost"))->AsInteger() +
                          ds.FieldByName(QStringLiteral("VelikostReport"))->AsInteger() +
                          ds.FieldByName(QStringLiteral("VelikostReportVariants"))->AsInteger();
        ds.FieldByName(QStringLiteral("VelikostAll"))->SetValue(total);
    };

    const std::initializer_list<TDef> programParts = {
        {"UpdateName", ftString, 255, "Program"}, {"ProgramName", ftString, 255, nullptr},
        {"Version", ftString, 10, "Verze"},       {"Size", ftInteger, 0, "Velikost"},
        {"Comment", ftString, 255, "Poznamka"},   {"Path", ftString, 255, nullptr},
        {"TestMinor", ftBoolean, 0, nullptr},
    };
    Define(mtUpdPrgs, "mtUpdPrgs", programParts);
    Define(mtSelectPrgs, "mtSelectPrgs", programParts);
    Define(mtLocalPrgs, "mtLocalPrgs", programParts);

    const std::initializer_list<TDef> listsCatalogue = {
        {"ID", ftInteger, 0, nullptr},        {"Seznam", ftString, 15, nullptr},  {"Caption", ftString, 255, nullptr},
        {"PlatiOd", ftDateTime, 0, nullptr},  {"Version", ftInteger, 0, nullptr}, {"Popis", ftString, 255, nullptr},
        {"DataFile", ftString, 255, nullptr}, {"Size", ftInteger, 0, nullptr},
    };
    Define(mtUpdLists, "mtUpdLists", listsCatalogue);
    // These four fields are marked as required in the installed catalogue only; the source
    // catalogue accepts rows without them.
    Define(mtLocalLists, "mtLocalLists", listsCatalogue, {"Seznam", "Caption", "PlatiOd", "Version"});
    Define(mtSelectLists, "mtSelectLists",
           {{"ID", ftInteger, 0, nullptr},
            {"Aktualizovat", ftBoolean, 0, nullptr},
            {"Seznam", ftString, 15, nullptr},
            {"Caption", ftString, 255, "Název"},
            {"PlatiOd", ftDateTime, 0, "Platný od"},
            {"Version", ftInteger, 0, "Verze"},
            {"Popis", ftString, 255, nullptr},
            {"DataFile", ftString, 255, nullptr},
            {"Size", ftInteger, 0, "Velikost"},
            {"UploadOK", ftBoolean, 0, nullptr}});
    Define(mtLists, "mtLists",
           {{"ID", ftInteger, 0, nullptr},
            {"Seznam", ftString, 15, nullptr},
            {"PlatiOd", ftDateTime, 0, nullptr},
            {"Caption", ftString, 255, nullptr},
            {"DataFile", ftString, 255, nullptr},
            {"InitView", ftBlob, 0, nullptr},
            {"Version", ftInteger, 0, nullptr}});
    for (TMemTable* t : {&mtUpdLists, &mtLocalLists, &mtLists})
        MakeAutoInc(*t);
    // AfterPost holds a single handler, and here the counter needs it. The notification is
    // therefore passed in to run after the counter; setting AfterPost separately would stop the
    // numbering. Capturing this is possible because the owner cannot be copied.
    MakeAutoInc(mtSelectLists, [this] { SelectionChanged(mtSelectLists); });
    mtSelectDefs.AfterPost = [this](TDataSet&) { SelectionChanged(mtSelectDefs); };

    Define(mtSelDefGr, "mtSelDefGr", {{"Group", ftString, 40, "Skupina"}, {"Select", ftBoolean, 0, "Používat"}});
    // Replaces the default handling of typed text, so that an emptied group is stored as null.
    mtSelDefGr.FieldByName(QStringLiteral("Group"))->OnSetText = [](TField& field, const QString& text) {
        field.SetValue(text.isEmpty() ? QVariant() : QVariant(text));
    };

    Define(mtUpdateDane, "mtUpdateDane",
           {{"Datum", ftDate, 0, nullptr},
            {"Popis", ftString, 255, nullptr},
            {"System", ftBoolean, 0, nullptr},
            {"Comment", ftMemo, 0, nullptr}});

    dsSelectDefs.SetDataSet(&mtSelectDefs);
    dsSelectLists.SetDataSet(&mtSelectLists);
    dsSelectPrgs.SetDataSet(&mtSelectPrgs);
    dsSelDefGr.SetDataSet(&mtSelDefGr);

    // A table added to the class has to be added here as well to be open after construction.
    for (TMemTable* t : {&mtUpdDefs, &mtLocalDefs, &mtSelectDefs, &mtUpdPrgs, &mtSelectPrgs, &mtLocalPrgs, &mtUpdLists,
                         &mtLocalLists, &mtSelectLists, &mtLists, &mtSelDefGr, &mtUpdateDane})
        t->Open();
}

// Tables are told apart by address, not by name. The callback is tested too, since none is set
// until the owner of this object assigns one.
void TGUpdateTables::SelectionChanged(const TMemTable& table)
{
    if (!m_marking && OnSelectionChanged && (&table == &mtSelectDefs || &table == &mtSelectLists))
        OnSelectionChanged();
}

void TGUpdateTables::MarkAll(TMemTable& table, const QString& flagField, bool value)
{
    // With no rows there is no position to keep and nothing changes, so the callback is not called
    // either.
    if (table.IsEmpty())
        return;
    const dataset::TBookmark bookmark = table.GetBookmark();
    table.DisableControls();
    // Each Post below runs the table's AfterPost handler; the flag keeps those calls from reaching
    // OnSelectionChanged row by row.
    m_marking = true;
    // Shared by the normal and the error path. An edit still open is cancelled before the move to
    // the bookmark, so that the row that failed is not posted again by leaving it.
    const auto restore = [&] {
        m_marking = false;
        if (table.State() != dataset::TDataSetState::dsBrowse)
            table.Cancel();
        if (table.BookmarkValid(bookmark))
            table.GotoBookmark(bookmark);
        table.EnableControls();
    };
    try {
        for (table.First(); !table.Eof(); table.Next()) {
            table.Edit();
            table.FieldByName(flagField)->SetValue(value);
            table.Post();
        }
    } catch (...) {
        // On an error the rows already marked keep the new value, and the callback is not called.
        restore();
        throw;
    }
    restore();
    // Runs after restore has cleared the flag, otherwise this one call would be swallowed as well.
    // For a table that is not one of the two offers it does nothing.
    SelectionChanged(table);
}

}  // namespace pelorn::data
