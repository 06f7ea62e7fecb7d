#pragma once

#include "forms-official/data/QTskpData.h"
#include "forms-official/data/QTskpDb.h"
#include "framework/QFAbsMdiData.h"

#include <QPointer>

class QLabel;
class QPrinter;
class QPushButton;
class QTableWidget;

namespace pelorn::db {
class Database;
}

namespace pelorn::forms_official {

// The official-form window: one stored form of the company's forms table
// (KTSKP), its values listed in the order of its data text, opened for
// viewing only. "&Uložit" writes the form to a file (its data text, or a
// PDF document), "&Náhled" and "&Tisk" preview and print it on the desktop's
// printers. Printing needs right 301 of the official forms (entity 6010),
// writing a file right 251.
class TfmKAbsTskp : public shell::TfmAbsMdiData {
    Q_OBJECT
public:
    explicit TfmKAbsTskp(QWidget* parent = nullptr);
    ~TfmKAbsTskp() override;

    // Binds the window to the stored form Klic of Shared (not owned; it
    // outlives the window) and loads it; Caption names the window until the
    // form's own name is read. False when the row is missing or its text is
    // not a form data text (the window then shows nothing).
    bool OpenForm(db::Database* shared, bool isNew, bool readOnly, const QString& caption, int klic);
    // Reads the row of Klic again and fills the values; an unreadable body
    // shows "Chyba čtení údajů tiskopisu" with the reason.
    bool LoadForm();
    // The form of this key is shown here.
    bool IsFormOf(int klic) const { return m_klic == klic; }
    int Klic() const { return m_klic; }
    bool ReadOnly() const { return m_readOnly; }
    const TTskpRow& Row() const { return m_row; }
    const TTskpDataText& Data() const { return m_data; }

    // Writes the form to FileName: a name ending in ".pdf" gives the printed
    // form as a PDF document, any other the form data text (windows-1250,
    // lines ended by CR LF). An existing file is replaced only once the new
    // one is complete. False with a Czech ErrorText on failure.
    bool SaveToFile(const QString& fileName, QString& errorText);
    bool ExportToPdf(const QString& fileName, QString& errorText);
    // The printed form: its name, the header and the values, on Printer.
    void PrintContent(QPrinter& printer) const;
    // The printed form as HTML (what PrintContent lays out).
    QString PrintHtml() const;

    // "&Uložit": the save dialog (data text or PDF) proposes the form's name.
    void btUlozitClick();
    // "&Náhled" and the main window's preview: Qt's print preview.
    void PreviewDefaultReport() override;
    // "&Tisk" and the main window's print: the print dialog, then the print;
    // without any printer the error box "Není nainstalována žádná tiskárna.".
    void PrintDefaultReport() override;
    bool HasDefaultReport() override { return true; }

    QLabel* laHeader;
    QLabel* imZamek;
    QTableWidget* tbHodnoty;
    QPushButton* btUlozit;
    QPushButton* btNahled;
    QPushButton* btTisk;
    QPushButton* btKonec;

protected:
    void FormCreate() override;

private:
    void ShowValues();
    void UpdateButtons();

    db::Database* m_shared = nullptr;  // not owned
    int m_klic = 0;
    bool m_isNew = false;
    bool m_readOnly = true;
    TTskpRow m_row;
    TTskpDataText m_data;
};

}  // namespace pelorn::forms_official
