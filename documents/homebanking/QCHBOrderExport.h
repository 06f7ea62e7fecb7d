#pragma once

#include "documents/bankfiles/HBOrderFiles.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace pelorn::documents {
class TdmC;
}

// The export of a payment order into the home-banking file of its own
// account's bank (the payment-orders window's "&Homebanking"): the
// refusals and questions, the writer of the account's format, the file
// written beside its target and renamed over it, and the communication
// program started when its path names an executable file. Everything the
// user is asked or told goes through THBOrderExportUi.
namespace pelorn::documents::homebanking {

class THBOrderExportUi {
public:
    virtual ~THBOrderExportUi() = default;
    virtual void Info(const QString& text) = 0;
    virtual void Error(const QString& text) = 0;
    // A question with Yes and No; true: Yes.
    virtual bool Question(const QString& text) = 0;
    // A number asked (AskValueInt): the value in the field when the dialog
    // closed and whether it was confirmed.
    struct TNumber {
        bool Confirmed = false;
        int Value = 1;
    };
    virtual TNumber AskNumber(const QString& title, const QString& label, int initial) = 0;
    // The save dialog: the chosen file, or empty when cancelled.
    virtual QString ChooseSaveFile(const QString& folder, const QString& fileName, const QString& filter) = 0;
    // Opens the company settings (after the missing-account message).
    virtual void ShowCompanySettings() {}
};

class THBOrderExport {
public:
    THBOrderExport(TdmC& module, THBOrderExportUi& ui);
    // ExportToHomebanking of the stored order (DoklRada, DoklCislo). Now:
    // the present date and time (the due-date questions and the headers);
    // ExportDir: the window's last export folder, set to the folder of the
    // written file. True when the file was written.
    bool ExportToHomebanking(const QString& doklRada, const QString& doklCislo, const QDateTime& now,
                             QString& exportDir);

    // How the communication program is started (a test replaces it); the
    // default starts it detached with no arguments.
    using TStarter = std::function<bool(const QString& program, QString& errorText)>;
    static void SetProgramStarter(TStarter starter);

private:
    TdmC& m_module;
    THBOrderExportUi& m_ui;
};

}  // namespace pelorn::documents::homebanking
