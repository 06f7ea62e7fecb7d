#pragma once

#include "framework/QFAbs.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace pelorn::forms_official {

// "Tisk": the printer, the pages, the copies and the options of an
// official form before it is printed or previewed. Made for one form type;
// the page choice is kept per form type (the window's settings section
// followed by the type's number: "rbVse", "rbLiche", "rbSude", "rbVybrane",
// "edVybrane"). A selected page above the form's page count is refused with
// "Chyba v seznamu stran." and the dialog stays open.
class TfmPrintTskpDlg : public shell::TfmAbs {
    Q_OBJECT
public:
    enum TResult { Cancelled, Preview, Print };

    explicit TfmPrintTskpDlg(int tskp, QWidget* parent = nullptr);

    // The page count, whether preview is allowed, the copies and the two
    // options (visible, ticked).
    void Setup(int pageCount, bool previewAllowed, int copies, bool colourVisible, bool colourChecked,
               bool emptyVisible, bool emptyChecked);
    // The pages chosen; nothing for all pages.
    std::optional<QList<int>> GetPageList() const;
    int Tskp() const { return m_tskp; }
    int PageCount() const { return m_pageCount; }
    // The printer chosen; empty without any.
    QString PrinterName() const;
    TResult Result() const { return m_result; }
    // Shows the dialog modally and answers how it ended.
    TResult ShowModal();

    QString GetIniSection() override;
    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;
    void FormKeyDown(QKeyEvent* event) override;

    // "&Tisk": ends with Print unless the selected pages cannot be read.
    void btTiskClick();
    void btNahledClick();

    // The installed printers and the default one; QPrinterInfo by default.
    static void SetPrinterSource(std::function<QStringList()> printers, std::function<QString()> defaultPrinter);
    // "Vl&astnosti": the printer's set-up dialog; Qt's print dialog by default.
    static void SetPrinterSetup(std::function<void(const QString& printer, QWidget* parent)> setup);

    QComboBox* cbTiskarny;
    QPushButton* btVlastnostiTiskarny;
    QRadioButton* rbVse;
    QRadioButton* rbLiche;
    QRadioButton* rbSude;
    QRadioButton* rbVybrane;
    QLineEdit* edVybrane;
    QSpinBox* fseKopii;
    QCheckBox* fckPrintEmptyTskp;
    QCheckBox* fckColorPrint;
    QPushButton* btNahled;
    QPushButton* btTisk;
    QPushButton* btStorno;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void End(TResult result);

    int m_tskp;
    int m_pageCount = 0;
    bool m_hasPrinter = false;
    TResult m_result = Cancelled;
};

}  // namespace pelorn::forms_official
