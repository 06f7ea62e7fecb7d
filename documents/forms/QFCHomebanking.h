#pragma once

#include "documents/homebanking/QCHBImport.h"
#include "documents/homebanking/QCHBOrderExport.h"

#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

// The windows' side of the home-banking files: the file dialogs, the
// questions and the messages of the statement import, the postal-order
// import and the payment-order export, with the progress in the bank
// statements window's status bar. The drivers in documents/homebanking do
// the work.
namespace pelorn::documents::forms {

// The statement and postal-order imports asked and told through boxes
// with the window's caption; the files chosen in Qt's own dialog
// (several allowed, titled "Importovat").
class TWindowHBImportUi : public homebanking::THBImportUi {
public:
    // Progress: the window's status-bar progress, started with a text and
    // ended with the text it returned (empty when the window has none).
    using TBeginProgress = std::function<QString(const QString& text)>;
    using TEndProgress = std::function<void(const QString& previous)>;

    TWindowHBImportUi(QWidget* parent, QString caption, QString dialogFilter = {}, TBeginProgress begin = {},
                      TEndProgress end = {});

    QStringList ChooseFiles(const QString& folder, const QString& filter) override;
    // The default answer is not to import again.
    bool ConfirmReimport(const QString& text) override;
    // The default answer is not to import a file whose figures disagree.
    bool ConfirmUnreconciled(const QString& text) override;
    void Error(const QString& text) override;
    void Info(const QString& text) override;
    void Status(const QString& text) override;

private:
    QPointer<QWidget> m_parent;
    QString m_caption;
    QString m_dialogFilter;
    TBeginProgress m_begin;
    TEndProgress m_end;
    QString m_previous;
    bool m_running = false;
};

// The payment-order export asked and told through boxes with the
// window's caption; the file chosen in Qt's save dialog (the export asks
// the overwrite question itself); numbers asked through AskValueInt; the
// company settings opened after the missing-account message.
class TWindowHBOrderExportUi : public homebanking::THBOrderExportUi {
public:
    TWindowHBOrderExportUi(QWidget* parent, QString caption);

    void Info(const QString& text) override;
    void Error(const QString& text) override;
    bool Question(const QString& text) override;
    TNumber AskNumber(const QString& title, const QString& label, int initial) override;
    QString ChooseSaveFile(const QString& folder, const QString& fileName, const QString& filter) override;
    void ShowCompanySettings() override;

private:
    QPointer<QWidget> m_parent;
    QString m_caption;
};

// "&Homebanking" of the payment-orders window for its current order
// (DoklRada, DoklCislo), with the window's last export folder: true when a
// file was written.
bool ExportOrderToHomebanking(QWidget* window, const QString& caption, const QString& doklRada,
                              const QString& doklCislo, QString& exportDir);

}  // namespace pelorn::documents::forms
