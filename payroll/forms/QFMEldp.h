#pragma once

#include "framework/QFAbsMdi.h"

#include <functional>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace pelorn {
class TFDBGrid;
class TFTable;
}  // namespace pelorn
namespace pelorn::dataset {
class TDataSource;
}

namespace pelorn::payroll {

// "Elektronické podání evidenčních listů důchodového pojištění": the
// record sheets of the company's forms table; "Odeslat" turns the current
// sheet, or the sheets marked with F8, into one RELDP document shown in
// the memo, and "Uložit" saves it in windows-1250 into a file the user
// chooses. Access as the monthly wages (entity 5020). One window at most.
class TfmMELDP : public shell::TfmAbsMdi {
    Q_OBJECT
public:
    explicit TfmMELDP(QWidget* parent = nullptr);
    ~TfmMELDP() override;

    void InitAccessEntity() override;
    // Opens the record sheets of the company's forms table.
    void OpenForms();
    // "Odeslat": the document of the marked sheets (or the current one) in
    // the memo; refusals shown, the memo then empty. True when built.
    bool Button1Click();
    // The document last built (empty after a refusal).
    const QString& Document() const { return m_document; }
    // "Uložit": the document (built first when there is none) saved
    // into the file ChooseFile answers (empty: nothing saved).
    void ButtonSaveClick();

    // Asks for the file to save into, offered the proposed name; empty when
    // the user cancels. A save dialog unless replaced (tests).
    std::function<QString(const QString& proposed)> ChooseFile;

    TFTable& taTskp() { return *m_table; }
    TFDBGrid* FDBGrid1 = nullptr;
    QPlainTextEdit* mmBody = nullptr;
    QPlainTextEdit* mmResult = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* Button2 = nullptr;

private:
    void ShowBody();
    QString m_document;  // the memo's document as built, its line ends CR LF
    std::unique_ptr<TFTable> m_table;
    std::unique_ptr<dataset::TDataSource> m_ds;
};

// Opens the window or brings it to the front; true when it existed.
// Nothing without the payroll data module and an open company.
bool ShowMELDPForm();
// The report type 4262 that opens the window, registered with the report
// types at start-up (once).
void RegisterMELDPReportType();

}  // namespace pelorn::payroll
