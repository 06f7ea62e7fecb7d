/*
 * Writes the rows of a dataset to a CSV file, one encoded line at a time. ExportCsvRows drives the
 * work: it sets the dataset up for the chosen rows, writes a header of field labels, then builds,
 * encodes and writes a line per record. The dataset's master link and filter are put back whether
 * the export ends, is stopped or fails. The target file is replaced only by the final commit, so a
 * stopped or failed export leaves an earlier file as it was.
 */
#include "exchange/csv/QCsvExport.h"

#include "exchange/csv/QCsvImportRun.h"
#include "exchange/csv/QCsvValues.h"
#include "foundation/FDBTable.h"
#include "foundation/FRecordLocate.h"
#include "foundation/FRecordValues.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TTable.h"

#include <QFileInfo>
#include <QSaveFile>

namespace pelorn::exchange::csv {

using dataset::TField;

// Returns the message to show, or an empty string when the two characters can be used together.
// The empty test must come first, because the comparison reads the delimiter's first character.
QString CsvExportFormatRefusal(const QString& separatorText, const QString& delimiterText)
{
    if (delimiterText.isEmpty())
        return QStringLiteral("Zadejte jiný znak jako omezovač hodnot.");
    if (ExportSeparatorFromText(separatorText) == delimiterText.at(0))
        return QStringLiteral("Zadejte různé znaky pro omezovač a oddělovač hodnot.");
    return {};
}

QString BuildCsvHeaderLine(const std::vector<TField*>& fields, QChar separator, QChar delimiter)
{
    QStringList values;
    // Labels are quoted in the Needed mode, whatever mode is chosen for the data lines.
    for (const TField* field : fields)
        values << QuoteCsvValue(field->DisplayLabel(), field->DataType() == dataset::TFieldType::ftString,
                                TCsvDelimiterMode::Needed, separator, delimiter);
    return values.join(separator) + kLineEnd;
}

QString BuildCsvDataLine(const std::vector<TField*>& fields, TCsvDelimiterMode mode, QChar separator, QChar delimiter)
{
    QString line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += separator;
        const TField* field = fields[i];
        // Memo fields count as text here, just like string fields.
        const bool isString =
            field->DataType() == dataset::TFieldType::ftString || field->DataType() == dataset::TFieldType::ftMemo;
        line += QuoteCsvValue(FieldExportText(field), isString, mode, separator, delimiter);
    }
    return line + kLineEnd;
}

// Link fields come first, then the primary index fields not yet in the list. With a link on A and
// a primary index on A and B the result is A, B, so no index field is repeated.
std::vector<TField*> MasterLinkExportFields(dataset::TTable& table)
{
    std::vector<TField*> fields = MasterLinkFields(table);
    for (TField* field : PrimaryIndexFields(table))
        if (std::find(fields.begin(), fields.end(), field) == fields.end())
            fields.push_back(field);
    return fields;
}

QString DefaultCsvFileName(dataset::TDataSet& dataSet)
{
    // A label that is empty or merely repeats the table name is no use as a file name, so the
    // table name is tried next.
    if (auto* program = dynamic_cast<TFTable*>(&dataSet))
        if (!program->DisplayLabel().isEmpty() && program->DisplayLabel() != program->TableName())
            return program->DisplayLabel() + QStringLiteral(".csv");
    // Drops the folder and the last extension: "data/list.old.db" gives "list.old.csv". A dataset
    // that is no table gets a mask instead of a name.
    if (auto* table = dynamic_cast<dataset::TTable*>(&dataSet))
        return QFileInfo(table->TableName()).completeBaseName() + QStringLiteral(".csv");
    return QStringLiteral("*.csv");
}

namespace {

QByteArray EncodeLine(const QString& line, const std::vector<TField*>& fields, const TCsvExportFormat& format,
                      bool atFileStart, int recordNo)
{
    // The whole line is tested first, so the fields are searched one by one only when a character
    // cannot be written. Record number 0 stands for the header, where labels are examined instead
    // of values.
    if (format.CodePage == TCsvCodePage::Windows1250 && FirstCharWithoutWindows1250(line) >= 0) {
        // Name the first value that cannot be written.
        for (const TField* field : fields) {
            const QString text = recordNo == 0 ? field->DisplayLabel() : FieldExportText(field);
            const qsizetype at = FirstCharWithoutWindows1250(text);
            if (at < 0)
                continue;
            const QString where =
                recordNo == 0 ? QStringLiteral("v záhlaví souboru") : QStringLiteral("v záznamu %1").arg(recordNo);
            // A character outside the basic plane takes two UTF-16 units, so both are quoted:
            // U+1F600 needs two, a Greek letter one.
            throw ECsvExportError(
                QStringLiteral("Znak \"%1\" údaje %2 %3 nelze zapsat v kódování windows-1250.\n"
                               "Zvolte kódování UTF-8.")
                    .arg(text.mid(at, text.at(at).isHighSurrogate() ? 2 : 1), field->DisplayLabel(), where));
        }
    }
    return EncodeCsvText(line, format.CodePage, atFileStart);
}

}  // namespace

// Returns the number of records written without the header, or -1 when onStop ended the export;
// failures leave as exceptions.
int ExportCsvRows(dataset::TDataSet& dataSet, const std::vector<TField*>& fields, const TCsvExportFormat& format,
                  const QString& fileName, const std::function<void(int)>& onRecord,
                  const std::function<bool()>& onStop)
{
    auto* table = dynamic_cast<dataset::TTable*>(&dataSet);
    auto* program = dynamic_cast<TFTable*>(&dataSet);
    // Marked rows exist only for a TFTable; another dataset is walked from First to Eof even when
    // Marked is chosen.
    const bool marked = program && format.Records == TCsvRecordChoice::Marked;
    dataset::TDataSource* master = table ? table->MasterSource() : nullptr;
    const bool filtered = dataSet.Filtered();
    dataSet.DisableControls();
    // Touches only what differs from the remembered state, and enables the controls last, so that
    // they see the dataset with its own link and filter again.
    const auto restore = [&] {
        if (table && table->MasterSource() != master)
            table->SetMasterSource(master);
        if (dataSet.Filtered() != filtered)
            dataSet.SetFiltered(filtered);
        dataSet.EnableControls();
    };
    int written = 0;
    try {
        if (format.DisconnectMaster && master)
            table->SetMasterSource(nullptr);
        if (format.Records == TCsvRecordChoice::All && filtered)
            dataSet.SetFiltered(false);
        // QSaveFile writes to a temporary file; if an exception destroys it before the commit, the
        // target stays untouched.
        QSaveFile file(fileName);
        if (!file.open(QIODevice::WriteOnly))
            throw ECsvExportError(QStringLiteral("Soubor %1 nelze vytvořit: %2").arg(fileName, file.errorString()));
        const auto write = [&](const QByteArray& bytes) {
            if (file.write(bytes) != bytes.size())
                throw ECsvExportError(
                    QStringLiteral("Chyba při zápisu do souboru %1: %2").arg(fileName, file.errorString()));
        };
        write(EncodeLine(BuildCsvHeaderLine(fields, format.Separator, format.Delimiter), fields, format, true, 0));
        if (marked)
            program->FirstMarked();
        else
            dataSet.First();
        while (marked ? !program->EofMarked() : !dataSet.Eof()) {
            // Raised before the line is encoded, so an error names the record counted from 1, with
            // 0 kept for the header.
            ++written;
            write(EncodeLine(BuildCsvDataLine(fields, format.Mode, format.Separator, format.Delimiter), fields, format,
                             false, written));
            if (marked)
                program->NextMarked();
            else
                dataSet.Next();
            if (onRecord)
                onRecord(written);
            // Asked after the record is written and reported, so a stop at the last record still
            // discards the file and returns -1.
            if (onStop && onStop()) {
                file.cancelWriting();
                restore();
                return -1;
            }
        }
        if (!file.commit())
            throw ECsvExportError(
                QStringLiteral("Chyba při zápisu do souboru %1: %2").arg(fileName, file.errorString()));
    } catch (...) {
        // The save file is already destroyed here, so only the dataset is left to put back before
        // the error goes on to the caller.
        restore();
        throw;
    }
    restore();
    return written;
}

}  // namespace pelorn::exchange::csv
