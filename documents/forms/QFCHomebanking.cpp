/*
 * Puts the questions, messages and file choices of the home-banking drivers on the screen. Each
 * driver calls back through an interface class implemented here, and the answer goes back as a
 * plain value: a list of paths, a yes or no, or a number with its confirmation. Both file choosers
 * go through RunFileDialog, where a cancelled dialog becomes an empty list.
 * ExportOrderToHomebanking joins the data module, the boxes and the export driver for one order,
 * so dmC has to exist before it can do anything.
 */
#include "documents/forms/QFCHomebanking.h"

#include "company/forms/QFFirmaNastaveni.h"
#include "documents/data/DataModC.h"
#include "foundation/FMsgBoxes.h"
#include "framework/QFAskValue.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>

namespace pelorn::documents::forms {

using namespace Qt::Literals::StringLiterals;

namespace {

// Qt's own dialog (not the desktop's), so it looks the same everywhere.
QStringList RunFileDialog(QWidget* parent, const QString& title, const QString& folder, const QString& filter,
                          QFileDialog::AcceptMode mode, const QString& fileName = {})
{
    QFileDialog dialog(parent, title, folder);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    if (mode == QFileDialog::AcceptOpen) {
        dialog.setFileMode(QFileDialog::ExistingFiles);
    } else {
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    }
    // Qt's filter text holds several filters in one string, so "A (*.a);;B (*.b)" gives two
    // entries here; a trailing ";;" adds no blank one.
    dialog.setNameFilters(filter.split(u";;"_s, Qt::SkipEmptyParts));
    if (!fileName.isEmpty())
        dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

}  // namespace

// --- the imports --------------------------------------------------------------------------------------

TWindowHBImportUi::TWindowHBImportUi(QWidget* parent, QString caption, QString dialogFilter, TBeginProgress begin,
                                     TEndProgress end)
    : m_parent(parent),
      m_caption(std::move(caption)),
      m_dialogFilter(std::move(dialogFilter)),
      m_begin(std::move(begin)),
      m_end(std::move(end))
{
}

QStringList TWindowHBImportUi::ChooseFiles(const QString& folder, const QString& filter)
{
    // A filter given to the constructor wins over the one the driver proposes.
    return RunFileDialog(m_parent, u"Importovat"_s, folder, m_dialogFilter.isEmpty() ? filter : m_dialogFilter,
                         QFileDialog::AcceptOpen);
}

bool TWindowHBImportUi::ConfirmReimport(const QString& text)
{
    return MsgBoxQuestion(m_caption, text, MB_YESNO | MB_DEFBUTTON2) == IDYES;
}

bool TWindowHBImportUi::ConfirmUnreconciled(const QString& text)
{
    return MsgBoxWarning(m_caption, text, MB_YESNO | MB_DEFBUTTON2) == IDYES;
}

void TWindowHBImportUi::Error(const QString& text) { MsgBoxError(m_caption, text); }

void TWindowHBImportUi::Info(const QString& text) { MsgBoxInfo(m_caption, text); }

void TWindowHBImportUi::Status(const QString& text)
{
    if (!text.isEmpty()) {
        // The begin callback runs for the first text of a run only, so m_previous keeps the text
        // from before the progress. For the calls "a", "b" and an empty text, begin gets "a" once
        // and end gets the remembered text once.
        if (m_begin && !m_running)
            m_previous = m_begin(text);
        // Without a begin callback this stays false, and the end callback is then not called for a
        // progress that was never started.
        m_running = m_running || bool(m_begin);
        return;
    }
    if (m_running && m_end)
        m_end(m_previous);
    m_running = false;
}

// --- the payment-order export ------------------------------------------------------------------------------

TWindowHBOrderExportUi::TWindowHBOrderExportUi(QWidget* parent, QString caption)
    : m_parent(parent), m_caption(std::move(caption))
{
}

void TWindowHBOrderExportUi::Info(const QString& text) { MsgBoxInfo(m_caption, text); }

void TWindowHBOrderExportUi::Error(const QString& text) { MsgBoxError(m_caption, text); }

bool TWindowHBOrderExportUi::Question(const QString& text) { return MsgBoxQuestion(m_caption, text) == IDYES; }

homebanking::THBOrderExportUi::TNumber TWindowHBOrderExportUi::AskNumber(const QString& title, const QString& label,
                                                                         int initial)
{
    TNumber n;
    n.Value = initial;
    const int result = shell::AskValueInt(title, {shell::TDlgButton::OK, shell::TDlgButton::Cancel},
                                          shell::TDlgButton::OK, shell::TDlgButton::Cancel, label, n.Value);
    // n.Value may have been changed in the dialog even when it was cancelled, so callers have to
    // look at Confirmed first.
    n.Confirmed = result == shell::TDlgButtonResult(shell::TDlgButton::OK);
    return n;
}

QString TWindowHBOrderExportUi::ChooseSaveFile(const QString& folder, const QString& fileName, const QString& filter)
{
    const QStringList files =
        RunFileDialog(m_parent, u"Exportovat"_s, folder, filter, QFileDialog::AcceptSave, fileName);
    // An empty path tells the driver that the user cancelled.
    return files.isEmpty() ? QString() : files.first();
}

void TWindowHBOrderExportUi::ShowCompanySettings() { company::ShowFirmaNastaveniForm(); }

bool ExportOrderToHomebanking(QWidget* window, const QString& caption, const QString& doklRada,
                              const QString& doklCislo, QString& exportDir)
{
    // The export driver takes the data module by reference, so without one the answer is simply
    // that no file was written.
    if (!dmC)
        return false;
    TWindowHBOrderExportUi ui(window, caption);
    return homebanking::THBOrderExport(*dmC, ui).ExportToHomebanking(doklRada, doklCislo, QDateTime::currentDateTime(),
                                                                     exportDir);
}

}  // namespace pelorn::documents::forms
