/*
 * Edits a request made of a one-line subject and a longer body, and keeps both between uses.
 * AskRequestText loads the subject from an ini file and the body from a text file, runs the
 * dialog, and writes both back after OK. Inside the dialog the body can also be cleared, loaded
 * from or saved to a file of the user's choice; those actions leave the remembered request alone
 * until OK.
 */
#include "framework/QFAskStrAndMemo.h"

#include "foundation/FExIniFiles.h"
#include "foundation/FFileUtils.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FStrUtils.h"
#include "foundation/forms/FStdCtrls.h"
#include "framework/QFAskInteger.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace pelorn::shell {

namespace {
// Returns a reference to one static string, so the setter assigns through it and the getter sees
// the change. An empty string means no override, so setting one brings the default path back.
QString& RequestFileOverride()
{
    static QString fileName;
    return fileName;
}
const QString kAskTextSection = QStringLiteral("AskText");
const QString kAskTextKey = QStringLiteral("Zadost");
const QString kFilter = QStringLiteral("Textové dokumenty (*.txt)");
const QString kAskTextCaption = QStringLiteral("Žádost");
}  // namespace

QString RequestTextFileName()
{
    if (!RequestFileOverride().isEmpty())
        return RequestFileOverride();
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("zadost.txt"));
}

void SetRequestTextFileName(const QString& fileName) { RequestFileOverride() = fileName; }

TfmAskStrAndMemo::TfmAskStrAndMemo(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmAskStrAndMemo"));
    setWindowTitle(kAskTextCaption);
    auto* laVec = new QLabel(QStringLiteral("Věc:"), this);
    feStr = new TFEdit(this);
    feStr->setObjectName(QStringLiteral("feStr"));
    auto* laObsah = new QLabel(QStringLiteral("Obsah věci:"), this);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // In a dialog a focused auto-default button would take Enter for itself. With this off,
        // Enter in the subject edit goes to btOK; in Memo it stays a line break.
        b->setAutoDefault(false);
        return b;
    };
    btSmazat = button("btSmazat", QStringLiteral("Smazat"));
    btLoad = button("btLoad", QStringLiteral("Načíst"));
    btSave = button("btSave", QStringLiteral("&Uložit"));
    btOK = button("btOK", QStringLiteral("&OK"));
    btOK->setDefault(true);
    btCancel = button("btCancel", QStringLiteral("&Storno"));
    connect(btSmazat, &QPushButton::clicked, this, [this] { btSmazatClick(); });
    connect(btLoad, &QPushButton::clicked, this, [this] { btLoadClick(); });
    connect(btSave, &QPushButton::clicked, this, [this] { btSaveClick(); });
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btSmazat);
    buttons->addWidget(btLoad);
    buttons->addWidget(btSave);
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(laVec);
    layout->addWidget(feStr);
    layout->addWidget(laObsah);
    layout->addWidget(Memo, 1);
    layout->addLayout(buttons);
    resize(598, 347);
}

bool TfmAskStrAndMemo::LoadFromFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        MsgBoxError(kAskTextCaption, QStringLiteral("Soubor %1 nelze načíst.").arg(fileName));
        return false;
    }
    const QByteArray bytes = file.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The conversion to QString is what runs the decoder, so hasError() has a meaning only after
    // this line. For example, a windows-1250 "á" is the byte E1, which in UTF-8 must be followed
    // by two continuation bytes; an ASCII letter after it is an error and the whole file is
    // decoded again.
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = DecodeWindows1250(bytes);
    // Reached only after a successful open, so a failed load keeps the old body.
    Memo->setPlainText(text);
    return true;
}

bool TfmAskStrAndMemo::SaveToFile(const QString& fileName)
{
    QSaveFile file(fileName);
    // QSaveFile creates its temporary file next to the target, so the folder must exist before
    // open().
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    // The target is replaced only by commit(); when a step before it fails, the old file stays as
    // it was. An empty body writes 0 bytes, which is not an error, and gives an empty file.
    if (!file.open(QIODevice::WriteOnly) || file.write(Memo->toPlainText().toUtf8()) < 0 || !file.commit()) {
        MsgBoxError(kAskTextCaption, QStringLiteral("Soubor %1 nelze uložit.").arg(fileName));
        return false;
    }
    return true;
}

void TfmAskStrAndMemo::btSmazatClick()
{
    if (Memo->toPlainText().isEmpty())
        return;
    // Only the body is cleared, the subject stays. clear() also drops the undo history.
    Memo->clear();
    Memo->setFocus();
}

void TfmAskStrAndMemo::btLoadClick()
{
    const QString fileName = QFileDialog::getOpenFileName(
        this, QString(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), kFilter);
    // A cancelled file dialog returns an empty name.
    if (!fileName.isEmpty())
        LoadFromFile(fileName);
}

void TfmAskStrAndMemo::btSaveClick()
{
    // The subject becomes the proposed name: "/" would be a folder there.
    const QString proposed = EncodeFileNameChars(feStr->text().trimmed());
    QFileDialog dialog(this, QString(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), kFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The suffix is added when the entered name has none: "dopis" is saved as "dopis.txt".
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.selectFile(proposed);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        SaveToFile(dialog.selectedFiles().constFirst());
}

bool AskRequestText()
{
    TfmAskStrAndMemo dialog;
    {
        TExIniFile ini(ReportsIniFileName());
        dialog.feStr->setText(ini.ReadString(kAskTextSection, kAskTextKey, QString()));
    }
    if (!dialog.feStr->text().isEmpty())
        dialog.Memo->setFocus();
    // On first use there is no file yet; without this check LoadFromFile would show its error box.
    if (QFileInfo::exists(RequestTextFileName()))
        dialog.LoadFromFile(RequestTextFileName());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // UpdateFile() is called inside the try, so an exception from it ends as an error box and
    // false, before the body is written.
    try {
        TExIniFile ini(ReportsIniFileName());
        ini.WriteString(kAskTextSection, kAskTextKey, dialog.feStr->text());
        ini.UpdateFile();
    } catch (const std::exception& e) {
        MsgBoxError(kAskTextCaption, QString::fromUtf8(e.what()));
        return false;
    }
    // The subject is already stored here, so false from this line concerns the body alone.
    return dialog.SaveToFile(RequestTextFileName());
}

}  // namespace pelorn::shell
