/*
 * Writes the records of a data set as delimited text, HTML or XML, and offers a dialog that
 * collects the settings for it. RunUniversalExport opens the dialog; its export button runs
 * DoExport, which takes a snapshot of the controls through Options, opens a file or a memory
 * buffer and passes it to ExportDataSet. That function walks the records and gets the text of the
 * values from ExportFieldText, so the formats differ in framing and escaping but not in how a date
 * or number looks. The folder source is shared by the whole program and has to be set before a
 * dialog is created to affect the file name it proposes.
 */
#include "framework/QFUnivExport.h"

#include "data/QBoPrgParam.h"
#include "data/QDataGlobals.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FStrUtils.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QDir>
#include <QFileInfo>
#include <QVBoxLayout>
#include <QXmlStreamWriter>

#include <cmath>

namespace pelorn::shell {

using dataset::TDataSet;
using dataset::TField;
using dataset::TFieldType;

namespace {

const QChar kNbsp(0x00A0);

// Holds the one folder source that ExportFolder reads and SetExportFolderSource replaces. As a
// local static it is created on first use, so it can be set from any start-up code regardless of
// initialization order.
std::function<QString()>& ExportFolderSource()
{
    static std::function<QString()> source;
    return source;
}

// Digits grouped by three with a non-breaking space, a decimal comma.
QString CzechNumber(const QString& plain)
{
    QString sign;
    QString digits = plain;
    // The sign is taken off first so that it does not count as a digit: "-123" would otherwise get
    // a space right after the minus.
    if (digits.startsWith(QLatin1Char('-'))) {
        sign = QStringLiteral("-");
        digits.remove(0, 1);
    }
    const int dot = digits.indexOf(QLatin1Char('.'));
    QString whole = dot < 0 ? digits : digits.left(dot);
    const QString fraction = dot < 0 ? QString() : digits.mid(dot + 1);
    // Works from the right, so an insertion does not shift the places still to come: "1234567"
    // gets a space at 4, then at 1, giving "1 234 567". The test i > 0 keeps "123" from starting
    // with a space.
    for (int i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, kNbsp);
    return sign + whole + (fraction.isEmpty() ? QString() : QStringLiteral(",") + fraction);
}

// Counts the "0" and "#" places after the last point of the display format: "#,##0.00" gives 2,
// and in "0.0 Kč" the count ends at the space with 1. A format without a point gives -1, which
// leaves the choice to the caller and differs from 0, meaning no decimals.
int DisplayDecimals(const TField& field)
{
    const QString format = field.DisplayFormat();
    const int dot = format.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return -1;
    int n = 0;
    for (int i = dot + 1; i < format.size() && (format.at(i) == QLatin1Char('0') || format.at(i) == QLatin1Char('#'));
         ++i)
        ++n;
    return n;
}

// Quotes a value that would break the row: one holding the separator, a quote or a line break.
// Quotes inside are doubled, so with ";" the value a;b becomes "a;b" and 5" becomes "5""". Other
// values go out unchanged.
QString TextValue(const QString& value, const QString& separator)
{
    if (value.contains(separator) || value.contains(QLatin1Char('"')) || value.contains(QLatin1Char('\n')) ||
        value.contains(QLatin1Char('\r'))) {
        QString quoted = value;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    return value;
}

// Memo fields are kept although they count as BLOBs, because they hold text. The list is made once
// per export, so the headings and the records have the same columns in the same order.
std::vector<TField*> ExportedFields(TDataSet& ds)
{
    std::vector<TField*> fields;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        TField* f = ds.Fields(i);
        if (!f->IsBlob() || f->DataType() == TFieldType::ftMemo)
            fields.push_back(f);
    }
    return fields;
}

// An XML element name from a field name: letters, digits, "_", "-", ".";
// anything else becomes "_", and a name may not start with a digit.
QString XmlName(const QString& name)
{
    QString out;
    for (const QChar c : name)
        out += (c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.') ? c : QChar(u'_');
    // The start is checked after the replacement, since a name may also come out empty or begin
    // with "-" or ".". For example "2. cena" turns into "2._cena" and then "_2._cena".
    if (out.isEmpty() || out.at(0).isDigit() || out.at(0) == u'-' || out.at(0) == u'.')
        out.prepend(QLatin1Char('_'));
    return out;
}

}  // namespace

QString ExportFolder()
{
    QStringList candidates;
    // The first call fetches the stored function, the second runs it. It is asked again on each
    // call, so a folder changed meanwhile is picked up.
    if (ExportFolderSource())
        candidates << ExportFolderSource()();
    if (data::PrgParam)
        candidates << data::PrgParam->ExportsDir();
    candidates << QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    for (const QString& folder : candidates)
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return QDir::cleanPath(folder);
    return QDir::homePath();
}

void SetExportFolderSource(std::function<QString()> source) { ExportFolderSource() = std::move(source); }

QString ExportFieldText(const TField& field)
{
    // Tested before the type, so a null Boolean gives an empty text and not "NEPRAVDA", and a null
    // number is not written as a zero.
    if (field.IsNull())
        return QString();
    switch (field.DataType()) {
        case TFieldType::ftBoolean:
            return field.AsBoolean() ? kExportTrueText : kExportFalseText;
        case TFieldType::ftDate:
            return field.AsDate().toString(QStringLiteral("d.M.yyyy"));
        case TFieldType::ftTime:
            return field.AsDateTime().time().toString(QStringLiteral("H:mm:ss"));
        case TFieldType::ftDateTime:
            return field.AsDateTime().toString(QStringLiteral("d.M.yyyy H:mm:ss"));
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftLargeint:
            // Whole numbers do not pass through CzechNumber, so they carry no group spaces.
            return field.AsString();
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency: {
            const double v = field.AsFloat();
            // The display format decides the decimals. Without any there, a currency gets two and
            // a float the shortest digits that still give the same value. So a currency of 1234.5
            // becomes "1234.50" and then "1 234,50", while a float of 0.1 becomes "0,1". The 'f'
            // notation keeps exponents out, which CzechNumber could not group.
            int decimals = DisplayDecimals(field);
            if (decimals < 0 && field.DataType() == TFieldType::ftCurrency)
                decimals = 2;
            const QString plain = decimals >= 0 ? QString::number(v, 'f', decimals)
                                                : QString::number(v, 'f', QLocale::FloatingPointShortest);
            return CzechNumber(plain);
        }
        default:
            return field.AsString();
    }
}

// Moves the data set's own cursor through the records, so the caller's position is saved first and
// put back at the end. Results of writing to the device are not returned: the number counts the
// records visited, and the caller has to ask the device about errors.
int ExportDataSet(TDataSet& ds, const TExportOptions& options, QIODevice& device)
{
    const std::vector<TField*> fields = ExportedFields(ds);
    const dataset::TBookmark bookmark = ds.GetBookmark();
    ds.DisableControls();
    int count = 0;
    // Restores the position in a destructor, so it happens on each return and also when reading a
    // field throws. The bookmark is declared before it and therefore still exists when it runs.
    // Exceptions are held back here because one leaving a destructor during unwinding would end
    // the program. Controls are enabled last, so that they come back on the restored record.
    struct TRestore {
        TDataSet& ds;
        const dataset::TBookmark& bookmark;
        ~TRestore()
        {
            try {
                if (ds.BookmarkValid(bookmark))
                    ds.GotoBookmark(bookmark);
            } catch (const std::exception&) {
            }
            ds.EnableControls();
        }
    } restore{ds, bookmark};

    // XML goes straight to the device, while the other formats are gathered in a string first. The
    // root is "export" with the title as an attribute, and each record is a "zaznam". Elements are
    // named after the field name, not the display label, and a null field gives an empty element.
    if (options.Format == TExportFormat::Xml) {
        QXmlStreamWriter xml(&device);
        xml.setAutoFormatting(true);
        xml.writeStartDocument();
        xml.writeStartElement(QStringLiteral("export"));
        if (!options.Title.isEmpty())
            xml.writeAttribute(QStringLiteral("nazev"), options.Title);
        for (ds.First(); !ds.Eof(); ds.Next()) {
            xml.writeStartElement(QStringLiteral("zaznam"));
            for (TField* f : fields)
                xml.writeTextElement(XmlName(f->FieldName()), ExportFieldText(*f));
            xml.writeEndElement();
            ++count;
        }
        xml.writeEndElement();
        xml.writeEndDocument();
        return count;
    }

    QString out;
    // Headings are written whatever TitleRow says. Labels, values and the title are escaped, so a
    // "<" in the data stays text and does not become markup.
    if (options.Format == TExportFormat::Html) {
        out += QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>") +
               options.Title.toHtmlEscaped() + QStringLiteral("</title></head><body>\n<table border=\"1\">\n<tr>");
        for (TField* f : fields)
            out += QStringLiteral("<th>") + f->DisplayLabel().toHtmlEscaped() + QStringLiteral("</th>");
        out += QStringLiteral("</tr>\n");
        for (ds.First(); !ds.Eof(); ds.Next()) {
            out += QStringLiteral("<tr>");
            for (TField* f : fields)
                out += QStringLiteral("<td>") + ExportFieldText(*f).toHtmlEscaped() + QStringLiteral("</td>");
            out += QStringLiteral("</tr>\n");
            ++count;
        }
        out += QStringLiteral("</table>\n</body></html>\n");
        device.write(out.toUtf8());
        return count;
    }

    // Text and clipboard both arrive here; the difference between them lies in the encoding the
    // caller asks for. Headings are quoted by the same rule as values, since a label may contain
    // the separator too.
    const QString crlf = QStringLiteral("\r\n");
    if (options.TitleRow) {
        QStringList titles;
        for (TField* f : fields)
            titles << TextValue(f->DisplayLabel(), options.Separator);
        out += titles.join(options.Separator) + crlf;
    }
    for (ds.First(); !ds.Eof(); ds.Next()) {
        QStringList values;
        for (TField* f : fields)
            values << TextValue(ExportFieldText(*f), options.Separator);
        out += values.join(options.Separator) + crlf;
        ++count;
    }
    // Encoding is left to the end, so quoting and joining work on Unicode text.
    device.write(options.Windows1250 ? EncodeWindows1250(out) : out.toUtf8());
    return count;
}

TfmUnivExport::TfmUnivExport(TDataSet& dataSet, QWidget* parent) : QDialog(parent), m_dataSet(dataSet)
{
    setObjectName(QStringLiteral("SMEWizardDlg"));
    setWindowTitle(QStringLiteral("Export datového zdroje"));
    auto* form = new QFormLayout;
    cbFormat = new QComboBox(this);
    // The order has to match TExportFormat, because FormatChanged and Options cast the index to
    // it. A new format needs the same place in both.
    cbFormat->addItems({QStringLiteral("Text s oddělovači"), QStringLiteral("HTML"), QStringLiteral("XML"),
                        QStringLiteral("Schránka")});
    form->addRow(QStringLiteral("&Formát:"), cbFormat);
    auto* fileRow = new QHBoxLayout;
    edFile = new QLineEdit(QDir(ExportFolder()).filePath(QStringLiteral("Export.TXT")), this);
    btFile = new QPushButton(QStringLiteral("&Procházet…"), this);
    fileRow->addWidget(edFile);
    fileRow->addWidget(btFile);
    // A row of a layout gets no buddy of its own: the label is given one,
    // so that its mnemonic works and the ampersand is not shown.
    auto* laFile = new QLabel(QStringLiteral("&Soubor:"), this);
    laFile->setBuddy(edFile);
    form->addRow(laFile, fileRow);
    edSeparator = new QLineEdit(QStringLiteral(";"), this);
    edSeparator->setMaxLength(3);
    form->addRow(QStringLiteral("&Oddělovač údajů:"), edSeparator);
    chTitleRow = new QCheckBox(QStringLiteral("&Názvy údajů v prvním řádku"), this);
    form->addRow(QString(), chTitleRow);
    cbCodePage = new QComboBox(this);
    // Options reads index 0 as windows-1250, so the order matters here as well.
    cbCodePage->addItems({QStringLiteral("Windows (windows-1250)"), QStringLiteral("UTF-8")});
    form->addRow(QStringLiteral("&Kódování:"), cbCodePage);
    auto* buttons = new QDialogButtonBox(this);
    btExport = buttons->addButton(QStringLiteral("&Exportovat"), QDialogButtonBox::AcceptRole);
    btStorno = buttons->addButton(QStringLiteral("&Storno"), QDialogButtonBox::RejectRole);
    btExport->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Connected after the items were added, so filling the box does not call FormatChanged. The
    // initial state already suits the first format: everything is enabled and the name ends in
    // ".TXT".
    connect(cbFormat, &QComboBox::currentIndexChanged, this, &TfmUnivExport::FormatChanged);
    connect(btFile, &QPushButton::clicked, this, [this] {
        const QString name = QFileDialog::getSaveFileName(this, QStringLiteral("Export do souboru"), edFile->text());
        // A cancelled file dialog gives an empty name; the one entered before is then kept.
        if (!name.isEmpty())
            edFile->setText(name);
    });
    connect(btExport, &QPushButton::clicked, this, [this] {
        // The dialog closes only after a successful export. After an error it stays open with its
        // settings, ready for another attempt.
        if (DoExport())
            accept();
    });
    connect(btStorno, &QPushButton::clicked, this, &QDialog::reject);
}

// Enables the controls that matter for the chosen format and fits the file name to it. For the
// clipboard the name is left alone, so it is still there when a file format is chosen again.
void TfmUnivExport::FormatChanged()
{
    const auto format = static_cast<TExportFormat>(cbFormat->currentIndex());
    const bool toFile = format != TExportFormat::Clipboard;
    const bool text = format == TExportFormat::Text || format == TExportFormat::Clipboard;
    edFile->setEnabled(toFile);
    btFile->setEnabled(toFile);
    edSeparator->setEnabled(text);
    chTitleRow->setEnabled(text);
    cbCodePage->setEnabled(format == TExportFormat::Text);
    if (toFile) {
        const QString suffix = format == TExportFormat::Html  ? QStringLiteral(".html")
                               : format == TExportFormat::Xml ? QStringLiteral(".xml")
                                                              : QStringLiteral(".TXT");
        QFileInfo info(edFile->text());
        // Replaces just the last extension and keeps the folder: "Export.TXT" becomes
        // "Export.html", and "a.b.TXT" becomes "a.b.html".
        edFile->setText(QDir(info.path()).filePath(info.completeBaseName() + suffix));
    }
}

TExportOptions TfmUnivExport::Options() const
{
    TExportOptions options;
    options.Format = static_cast<TExportFormat>(cbFormat->currentIndex());
    options.FileName = edFile->text().trimmed();
    // An empty separator would run the fields of a record together, so the default takes its
    // place.
    options.Separator = edSeparator->text().isEmpty() ? QStringLiteral(";") : edSeparator->text();
    options.TitleRow = chTitleRow->isChecked();
    // The code page box keeps its index while disabled, so the format is checked too.
    options.Windows1250 = cbCodePage->currentIndex() == 0 && options.Format == TExportFormat::Text;
    options.Title = parentWidget() ? parentWidget()->windowTitle() : QString();
    return options;
}

bool TfmUnivExport::DoExport()
{
    const TExportOptions options = Options();
    try {
        if (options.Format == TExportFormat::Clipboard) {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            TExportOptions utf = options;
            // The bytes are decoded as UTF-8 two lines below, so they have to be written that way.
            // This also keeps characters that windows-1250 does not have.
            utf.Windows1250 = false;
            m_written = ExportDataSet(m_dataSet, utf, buffer);
            QApplication::clipboard()->setText(QString::fromUtf8(buffer.data()));
        } else {
            if (options.FileName.isEmpty()) {
                MsgBoxError(windowTitle(), QStringLiteral("Zadejte název souboru."));
                return false;
            }
            // The file is replaced only once the whole export is written.
            QSaveFile file(options.FileName);
            if (!file.open(QIODevice::WriteOnly)) {
                MsgBoxError(windowTitle(),
                            QStringLiteral("Soubor %1 nelze vytvořit: %2").arg(options.FileName, file.errorString()));
                return false;
            }
            // If reading the data throws, the file object is destroyed without a commit. QSaveFile
            // then drops what was written, and an existing file keeps its old content.
            m_written = ExportDataSet(m_dataSet, options, file);
            // QSaveFile remembers a failed write and refuses to commit, so errors from within
            // ExportDataSet, such as a full disk, are reported here.
            if (!file.commit()) {
                MsgBoxError(windowTitle(),
                            QStringLiteral("Soubor %1 nelze uložit: %2").arg(options.FileName, file.errorString()));
                // The records were counted but did not reach the file, so the count goes back to
                // "nothing exported".
                m_written = -1;
                return false;
            }
        }
    } catch (const dataset::EDatabaseError& e) {
        MsgBoxError(windowTitle(), e.message());
        m_written = -1;
        return false;
    }
    MsgBoxInfo(windowTitle(), QStringLiteral("Exportováno záznamů: %1").arg(m_written));
    return true;
}

// An empty data set that was exported gives 0, which differs from the -1 of a cancelled dialog.
// After a failed attempt the user can still correct the settings, so -1 means that the dialog was
// left without a success.
int RunUniversalExport(TDataSet& dataSet, QWidget* parent)
{
    TfmUnivExport dialog(dataSet, parent);
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    return dialog.Written();
}

}  // namespace pelorn::shell
