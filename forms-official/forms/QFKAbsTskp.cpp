#include "forms-official/forms/QFKAbsTskp.h"

#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "foundation/FFileUtils.h"
#include "foundation/FMsgBoxes.h"
#include "platform/db/Database.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTextDocument>
#include <QVBoxLayout>

#include <exception>

namespace pelorn::forms_official {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kFilterData = u"Data tiskopisu (*.frm)"_s;
const QString kFilterPdf = u"Dokument PDF (*.pdf)"_s;

bool UserMay(int right) { return !data::CurrentUser || data::CurrentUser->HasRight(kEntityTiskopisy, right); }

}  // namespace

TfmKAbsTskp::TfmKAbsTskp(QWidget* parent) : TfmAbsMdiData(parent)
{
    setObjectName(u"fmKAbsTskp"_s);
    SetCaptionText(u"Tiskopis"_s);
    resize(640, 520);

    laHeader = new QLabel(this);
    laHeader->setObjectName(u"laHeader"_s);
    laHeader->setTextInteractionFlags(Qt::TextSelectableByMouse);
    imZamek = new QLabel(u"Tiskopis lze pouze prohlížet."_s, this);
    imZamek->setObjectName(u"imZamek"_s);
    imZamek->setToolTip(u"Tiskopis lze pouze prohlížet."_s);
    imZamek->setStyleSheet(u"color: maroon"_s);

    tbHodnoty = new QTableWidget(0, 2, this);
    tbHodnoty->setObjectName(u"tbHodnoty"_s);
    tbHodnoty->setHorizontalHeaderLabels({u"Údaj"_s, u"Hodnota"_s});
    tbHodnoty->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tbHodnoty->setSelectionBehavior(QAbstractItemView::SelectRows);
    tbHodnoty->verticalHeader()->setVisible(false);
    tbHodnoty->horizontalHeader()->setStretchLastSection(true);
    tbHodnoty->setColumnWidth(0, 200);

    btUlozit = new QPushButton(u"&Uložit"_s, this);
    btUlozit->setObjectName(u"btUlozit"_s);
    btUlozit->setToolTip(u"Uloží tiskopis do souboru (data tiskopisu nebo PDF)."_s);
    btNahled = new QPushButton(u"&Náhled"_s, this);
    btNahled->setObjectName(u"btNahled"_s);
    btTisk = new QPushButton(u"&Tisk"_s, this);
    btTisk->setObjectName(u"btTisk"_s);
    btKonec = new QPushButton(u"Za&vřít"_s, this);
    btKonec->setObjectName(u"btKonec"_s);

    laHeader->setWordWrap(true);
    auto* header = new QHBoxLayout;
    header->addWidget(laHeader, 1);
    header->addWidget(imZamek, 0, Qt::AlignTop);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {btUlozit, btNahled, btTisk, btKonec})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(tbHodnoty, 1);
    layout->addLayout(buttons);

    connect(btUlozit, &QPushButton::clicked, this, [this] { btUlozitClick(); });
    connect(btNahled, &QPushButton::clicked, this, [this] { PreviewDefaultReport(); });
    connect(btTisk, &QPushButton::clicked, this, [this] { PrintDefaultReport(); });
    connect(btKonec, &QPushButton::clicked, this, [this] { close(); });
}

TfmKAbsTskp::~TfmKAbsTskp() = default;

void TfmKAbsTskp::FormCreate()
{
    TfmAbsMdiData::FormCreate();
    UpdateButtons();
}

void TfmKAbsTskp::UpdateButtons()
{
    btTisk->setVisible(UserMay(kRightTskpPrint));
    btNahled->setVisible(UserMay(kRightTskpPrint));
    btUlozit->setVisible(UserMay(kRightTskpExport));
    const bool loaded = m_row.Klic != 0;
    btTisk->setEnabled(loaded);
    btNahled->setEnabled(loaded);
    btUlozit->setEnabled(loaded);
    imZamek->setVisible(m_readOnly);
}

bool TfmKAbsTskp::OpenForm(db::Database* shared, bool isNew, bool readOnly, const QString& caption, int klic)
{
    m_shared = shared;
    m_isNew = isNew;
    m_readOnly = readOnly;
    m_klic = klic;
    SetCaptionText(caption);
    const bool loaded = LoadForm();
    UpdateButtons();
    return loaded;
}

bool TfmKAbsTskp::LoadForm()
{
    m_row = {};
    m_data = {};
    TWaitCursorScope wait;
    bool found = false;
    try {
        found = m_shared && LoadTskpRow(*m_shared, m_klic, m_row);
    } catch (const std::exception& e) {
        MsgBoxError(QString(), u"Chyba čtení údajů tiskopisu\n%1"_s.arg(QString::fromUtf8(e.what())));
    }
    if (found) {
        QString errorText;
        if (!ParseTskpDataText(m_row.Body, m_data, errorText)) {
            MsgBoxError(QString(), u"Chyba čtení údajů tiskopisu\n%1"_s.arg(errorText));
            m_row = {};
            found = false;
        }
    }
    if (found && !m_row.Caption.isEmpty())
        SetCaptionText(m_row.Caption);
    ShowValues();
    UpdateButtons();
    return found;
}

void TfmKAbsTskp::ShowValues()
{
    tbHodnoty->setRowCount(0);
    if (m_row.Klic == 0) {
        laHeader->clear();
        return;
    }
    QString header = u"Tiskopis: %1"_s.arg(m_row.DefID);
    if (!m_row.DefGroup.isEmpty())
        header += u", skupina: %1"_s.arg(m_row.DefGroup);
    header += u", pořízeno: %1"_s.arg(m_row.Porizeno.toString(u"dd.MM.yyyy hh:mm"_s));
    laHeader->setText(header);
    tbHodnoty->setRowCount(int(m_data.Values.size()));
    for (int r = 0; r < int(m_data.Values.size()); ++r) {
        const TTskpValue& v = m_data.Values[r];
        for (int c = 0; c < 2; ++c) {
            auto* item = new QTableWidgetItem(c == 0 ? v.Name : v.Value);
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            tbHodnoty->setItem(r, c, item);
        }
    }
}

QString TfmKAbsTskp::PrintHtml() const
{
    QString html =
        u"<html><body><h2>%1</h2><p>%2</p>"_s.arg(windowTitle().toHtmlEscaped(), laHeader->text().toHtmlEscaped());
    html +=
        u"<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">"
        u"<tr><th align=\"left\">Údaj</th><th align=\"left\">Hodnota</th></tr>"_s;
    for (const TTskpValue& v : m_data.Values)
        html += u"<tr><td>%1</td><td>%2</td></tr>"_s.arg(v.Name.toHtmlEscaped(), v.Value.toHtmlEscaped());
    html += u"</table></body></html>"_s;
    return html;
}

void TfmKAbsTskp::PrintContent(QPrinter& printer) const
{
    printer.setDocName(windowTitle());
    QTextDocument document;
    document.setHtml(PrintHtml());
    document.print(&printer);
}

bool TfmKAbsTskp::ExportToPdf(const QString& fileName, QString& errorText)
{
    errorText.clear();
    // Written beside the target first, so that a failed print leaves an
    // existing file as it was.
    const QString part = fileName + u".part"_s;
    QFile::remove(part);
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(part);
        PrintContent(printer);
    }
    if (QFileInfo(part).size() <= 0) {
        QFile::remove(part);
        errorText = u"Dokument PDF se nepodařilo vytvořit."_s;
        return false;
    }
    QFile::remove(fileName);
    if (!QFile::rename(part, fileName)) {
        QFile::remove(part);
        errorText = u"Soubor nelze zapsat."_s;
        return false;
    }
    return true;
}

bool TfmKAbsTskp::SaveToFile(const QString& fileName, QString& errorText)
{
    errorText.clear();
    if (m_row.Klic == 0) {
        errorText = u"Tiskopis není načten."_s;
        return false;
    }
    if (fileName.endsWith(u".pdf"_s, Qt::CaseInsensitive))
        return ExportToPdf(fileName, errorText);
    QByteArray bytes;
    if (!EncodeTskpDataText(m_data.Text(), bytes, errorText))
        return false;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        errorText = file.errorString();
        return false;
    }
    return true;
}

void TfmKAbsTskp::btUlozitClick()
{
    QFileDialog dialog(this, u"Uložit jako"_s, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                       QStringList{kFilterPdf, kFilterData}.join(u";;"_s));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectNameFilter(kFilterPdf);
    dialog.selectFile(EncodeFileNameChars(windowTitle()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString fileName = dialog.selectedFiles().constFirst();
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix != u"pdf"_s && suffix != u"frm"_s)
        fileName += dialog.selectedNameFilter() == kFilterData ? u".frm"_s : u".pdf"_s;
    QString errorText;
    if (!SaveToFile(fileName, errorText))
        MsgBoxError(QString(), u"Soubor %1 nelze uložit: %2"_s.arg(fileName, errorText));
}

void TfmKAbsTskp::PreviewDefaultReport()
{
    if (m_row.Klic == 0 || !UserMay(kRightTskpPrint))
        return;
    QPrintPreviewDialog preview(this);
    preview.setWindowTitle(u"Náhled - %1"_s.arg(windowTitle()));
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* printer) { PrintContent(*printer); });
    preview.exec();
}

void TfmKAbsTskp::PrintDefaultReport()
{
    if (m_row.Klic == 0 || !UserMay(kRightTskpPrint))
        return;
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        MsgBoxError(QString(), u"Není nainstalována žádná tiskárna."_s);
        return;
    }
    QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(u"Tisk - %1"_s.arg(windowTitle()));
    if (dialog.exec() != QDialog::Accepted)
        return;
    PrintContent(printer);
}

}  // namespace pelorn::forms_official
