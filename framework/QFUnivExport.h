#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QIODevice;
class QLineEdit;
class QPushButton;

namespace pelorn::dataset {
class TDataSet;
class TField;
}  // namespace pelorn::dataset

// The universal export of an agenda window: the records of the active data
// set written as delimited text, an HTML table or XML, to a file or to the
// clipboard, with the program's Czech data formats.

namespace pelorn::shell {

enum class TExportFormat { Text, Html, Xml, Clipboard };

// The folder export files are proposed in: the main window's folder of
// import and export files (the source installed by the program), or else
// the program's export folder, or else the user's documents folder (by the
// XDG settings), or else the home folder; the first of them that exists.
// Nothing is created.
QString ExportFolder();
// The main window's folder of import and export files (empty: none).
void SetExportFolderSource(std::function<QString()> source);

// The texts of Boolean values in every export of the program, as the CSV
// export writes them and its import reads them back.
inline const QString kExportTrueText = QStringLiteral("PRAVDA");
inline const QString kExportFalseText = QStringLiteral("NEPRAVDA");

// What the export writes. The defaults are the program's: a text file
// "Export.TXT" (in ExportFolder() in the dialog), fields separated by ";",
// records by CR LF, no title row, the Windows code page, dates as
// day.month.year without leading zeros, times with ":", numbers with a
// decimal comma and a non-breaking space between digit groups, Booleans in
// Czech ("PRAVDA", "NEPRAVDA", as the CSV export writes them), zeros
// written out.
struct TExportOptions {
    TExportFormat Format = TExportFormat::Text;
    QString FileName = QStringLiteral("Export.TXT");
    QString Separator = QStringLiteral(";");
    bool TitleRow = false;
    bool Windows1250 = true;  // text and clipboard; HTML and XML are UTF-8
    QString Title;            // HTML caption and XML root name source
};

// The value of a field as the export writes it.
QString ExportFieldText(const dataset::TField& field);

// Writes every record of the data set (from the first, in its current
// filter and order; the current record is kept) to Device. Answers the
// number of records written. Calculated and lookup fields are written like
// data fields; BLOB fields are left out.
int ExportDataSet(dataset::TDataSet& dataSet, const TExportOptions& options, QIODevice& device);

// "Export datového zdroje": the format, the target and the text options;
// on "&Exportovat" the data set is written and the number of records said.
class TfmUnivExport : public QDialog {
    Q_OBJECT
public:
    TfmUnivExport(dataset::TDataSet& dataSet, QWidget* parent = nullptr);

    QComboBox* cbFormat;
    QLineEdit* edFile;
    QPushButton* btFile;
    QLineEdit* edSeparator;
    QCheckBox* chTitleRow;
    QComboBox* cbCodePage;
    QPushButton* btExport;
    QPushButton* btStorno;

    TExportOptions Options() const;
    // Runs the export of the dialog's settings; false (with the error
    // shown) when the file cannot be written.
    bool DoExport();
    int Written() const { return m_written; }

private:
    void FormatChanged();

    dataset::TDataSet& m_dataSet;
    int m_written = -1;
};

// Opens the dialog over the data set; the number of records written, -1
// when nothing was exported.
int RunUniversalExport(dataset::TDataSet& dataSet, QWidget* parent);

}  // namespace pelorn::shell
