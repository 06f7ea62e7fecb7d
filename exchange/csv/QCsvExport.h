#pragma once

#include "exchange/csv/QCsvLines.h"
#include "foundation/FErrors.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace pelorn::dataset {
class TDataSet;
class TField;
class TTable;
}  // namespace pelorn::dataset

// The export rows of the CSV export: a header line of the display labels
// (always wrapped only where needed) and one line per record, every line
// ended by CR LF. The file is written under a temporary name in the target
// folder and takes the target's name only when complete, so a stopped or
// failed export leaves either the whole new file or the previous one.
namespace pelorn::exchange::csv {

// The export cannot go on: a character the chosen code page lacks, or a
// file that cannot be written; the message names what.
class ECsvExportError : public Exception {
public:
    using Exception::Exception;
};

// The refusal of the format boxes, empty when they can be used:
// "Zadejte jiný znak jako omezovač hodnot." for an empty delimiter box,
// "Zadejte různé znaky pro omezovač a oddělovač hodnot." when both stand
// for the same character.
QString CsvExportFormatRefusal(const QString& separatorText, const QString& delimiterText);

QString BuildCsvHeaderLine(const std::vector<dataset::TField*>& fields, QChar separator, QChar delimiter);
QString BuildCsvDataLine(const std::vector<dataset::TField*>& fields, TCsvDelimiterMode mode, QChar separator,
                         QChar delimiter);

// Which records go out.
enum class TCsvRecordChoice { Marked, Filtered, All };

struct TCsvExportFormat {
    QChar Separator = kListSeparator;
    QChar Delimiter = QLatin1Char('"');
    TCsvDelimiterMode Mode = TCsvDelimiterMode::Needed;
    TCsvCodePage CodePage = TCsvCodePage::Windows1250;
    TCsvRecordChoice Records = TCsvRecordChoice::All;
    // The detail records of every master record (the master link is cut
    // for the export and restored afterwards).
    bool DisconnectMaster = false;
};

// The link fields a detail table's export should carry with the master
// option: its master link fields, then the fields of its primary index
// not yet among them.
std::vector<dataset::TField*> MasterLinkExportFields(dataset::TTable& table);

// The default file name: a program table whose display label differs from
// its table name gives the label + ".csv", another table its table name
// with ".csv" for its extension, any other dataset "*.csv".
QString DefaultCsvFileName(dataset::TDataSet& dataSet);

// Writes the records of the dataset (from its first record or first
// marked row) into FileName. OnRecord runs after every record; a true
// answer of OnStop ends the export without a file (the previous file
// stays). Answers the number of records written, -1 when stopped. The
// dataset's master link and filter are restored; its position stays where
// the export ended. Raises ECsvExportError when a value cannot be written
// in the code page (the record's position and the field's label named)
// or the file cannot be written.
int ExportCsvRows(dataset::TDataSet& dataSet, const std::vector<dataset::TField*>& fields,
                  const TCsvExportFormat& format, const QString& fileName,
                  const std::function<void(int)>& onRecord = {}, const std::function<bool()>& onStop = {});

}  // namespace pelorn::exchange::csv
