#pragma once

#include "forms-official/data/QTskpFiller.h"
#include "forms-official/data/QTskpForm.h"
#include "forms-official/data/QTskpStatement.h"
#include "forms-official/forms/QTskpMainLink.h"
#include "framework/QFAbsMdiData.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QSplitter;
class QTextEdit;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QPushButton;
class QPrinter;

namespace pelorn::forms_official {

// One entry of the page map: a section's node in the navigator, the page
// that shows it and the control to focus when it is chosen.
struct TItemT2P {
    QTreeWidgetItem* Node = nullptr;
    int Page = 0;  // index in the window's page stack
    QWidget* Focus = nullptr;
    QWidget* Section = nullptr;  // the section's box on its page
};

// The window's entries in page order, and the current one.
class TMapT2P {
public:
    void Add(const TItemT2P& item) { m_items.push_back(item); }
    int Count() const { return int(m_items.size()); }
    const TItemT2P& Item(int index) const { return m_items[size_t(index)]; }
    // The entry of a node, -1 when it has none.
    int IndexOfNode(const QTreeWidgetItem* node) const;
    // The first entry of the page after that of Index, the last entry of the
    // page before it; -1 at the end.
    int NextPageEntry(int index) const;
    int PriorPageEntry(int index) const;
    void Clear() { m_items.clear(); }

private:
    std::vector<TItemT2P> m_items;
};

// The form window built from a form definition: the sections in the
// navigator `twNavig`, one page per page of the definition with its fields
// as edits (Tag 0 input, 10 input amount, 1 calculated, 11 calculated amount)
// and check boxes, the filing-kind boxes on the first page, the section
// "Ostatní údaje" for the values the definition does not name, then the
// two pages of rich text "Textová příloha" and "Poznámky". The user's
// note `fedPoznamka` sits under the navigator. The user's commands reach
// the store through the filler's events.
//
// Keys: PageUp/PageDown the previous and next page, with Ctrl the first and
// last; F9 and Ctrl+S save; Ctrl+F9 switches the calculation; F1 shows the
// focused field's help; F12, Ctrl+Up and Ctrl+F5 open the field's aid (the
// calculator for an amount, the calendar for a date, the texts register for
// a text). Enter in a text edit adds its text to the texts register, and a
// text edit is completed from it.
//
// It is an MDI data window: the main window sends it the colour of
// calculated values (SetColorCalc), routes its calculator command to it,
// closes it on a change of company and reads CloseAccepted; the calculation
// switch and the navigator's width are kept in the user's settings.
class TfmKDefTskp : public shell::TfmAbsMdiData, public TFormFiller {
    Q_OBJECT
public:
    // FormsDir: the folder of the installed definitions. Built by
    // shell::CreateForm.
    explicit TfmKDefTskp(const QString& formsDir, const TTskpLook& look = {}, QWidget* parent = nullptr);
    ~TfmKDefTskp() override;

    // The answer of the last close query: true when the window agreed to close.
    bool CloseAccepted() const { return m_closeAccepted; }

    // The colour of calculated values, whatever the window's own colours.
    void SetColorCalc(TColor color) override;
    bool GetDefaultUseRootColors() const override { return false; }
    QString GetIniSection() override;
    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;
    // The focused amount's calculator; false when the focus is elsewhere.
    bool OpenCalculator() override;
    // Unsaved changes: the save button is enabled.
    bool IsEditing() override;
    // The field aid of the focused edit; false when it has none.
    bool OpenFieldLookup() override;

    bool OpenForm(const TFormFillerRequest& request, QString& errorText) override;
    // Fills a new empty form with the company data its definition names
    // (TskpCompanyData); nothing for a stored form.
    void PrefillNewForm(const QHash<QString, QString>& company);
    // Hands the window's Apply, Save and Cancel to the store of Session (the
    // window keeps it). A change made at another station since the form was
    // read is overwritten only when the user answers the question with yes.
    void AttachSession(std::unique_ptr<TTskpFillSession> session);

    const TTskpForm& Form() const { return m_form; }
    const TMapT2P& PageMap() const { return m_map; }
    // The edit or check box of a field, nullptr when the window has none.
    QWidget* FieldControl(const QString& name) const { return m_controls.value(name); }
    // Shows the section of the page-map entry Index.
    void ShowEntry(int index);
    int CurrentEntry() const { return m_current; }

    // "Uložit (F9)": stores and closes; "&Storno" closes without storing.
    // Apply stores and keeps the window open. A refused store shows its
    // message and keeps the window and the values.
    bool Apply();
    bool Save();
    void Cancel();

    // Values given as "name=value" lines (an import, a statement): the form
    // takes them, recalculated, and shows them.
    void ImportValues(const QStringList& lines);

    // The window shows the stored form of that key.
    bool IsFormOf(int klic) const { return klic > 0 && Klic() == klic; }
    int Klic() const;
    bool ReadOnly() const { return m_request.Locked; }
    // A field, the note or one of the two texts differs from what was read
    // or last stored.
    bool IsModified() const;
    // The attachment and the notes as they are stored: the text read while
    // unedited (an older RTF text stays RTF), HTML once edited.
    QString PrilohaText() const;
    QString PoznamkaText() const;

    // "&Export" and "&Import" (rights 251 and 250): this form as the forms
    // XML; an import applies the values of the file's first form. False
    // with the reason.
    bool ExportToXml(const QString& fileName, QString& errorText);
    bool ImportFromXml(const QString& fileName, QString& errorText);
    // "&Načíst z výkazu": the statement of the definition for the form's
    // year, the period asked first; the values fill the fields of their
    // names. False when cancelled or failed (the failure is shown).
    bool LoadFromStatement();
    // "I&nformace o čase": the box's text.
    QString TimeInfoText() const;

    // Printing: one printed page per page of the definition (the section
    // "Ostatní údaje" included), headed by the form's title, the company,
    // the period and the filing kind, then the page's sections with their
    // labels and printed values (calculated values marked "*"), and
    // "Strana n z m" at the foot.
    int PageCount() const;
    // The printed text of a field: a flag "ano" or "ne", an amount as the
    // window shows it, any other value as it stands.
    QString FieldPrintText(const QString& name) const;
    // Prints Pages (numbers from 1; empty for all) on Printer. False with
    // the reason when the printer cannot be drawn on.
    bool PrintPages(QPrinter& printer, const QList<int>& pageNumbers, QString& errorText) const;
    // "&Tisk" (right 301): the print dialog of the forms, then the pages on
    // the chosen printer; the preview of the dialog shows them first.
    void PrintDefaultReport() override;
    void PreviewDefaultReport() override;
    bool HasDefaultReport() override { return true; }

    // The period dialog of "&Načíst z výkazu" and the file dialogs of the
    // export and import; tests put their own.
    static void SetStatementPeriodDialog(TAskStatementPeriod ask);
    static void SetXmlFileDialog(std::function<QString(bool save, const QString& proposed)> dialog);

    QTreeWidget* twNavig;
    QLabel* laHeader;
    QToolButton* sbtPrior;
    QToolButton* sbtNext;
    QToolButton* sbtSave;
    QToolButton* sbtCalculateEnabled;
    QPushButton* btFunkce;
    QPushButton* btTisk;
    QPushButton* btApply;
    QPushButton* btStorno;
    QStackedWidget* pages;
    QLineEdit* fedPoznamka;
    QLabel* imZamek;
    QTextEdit* rePrilohy = nullptr;
    QTextEdit* rePoznamky = nullptr;
    QPushButton* btTiskPrilohy = nullptr;
    QPushButton* btTiskPoznamky = nullptr;
    QAction* miPokyny;
    QAction* miInformace;
    QAction* miVykaz;
    QAction* miExport;
    QAction* miImport;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void FormKeyDown(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Back from the texts register: its chosen text goes into the edit that
    // asked, when the form and the edit are editable.
    void FormActivate() override;

private:
    void BuildPages();
    void AddTextPages();
    void UpdatePopupMenu();
    bool HandleKey(QKeyEvent* event);
    void ShowFieldHelp();
    // The calculator, the calendar or the texts register of the focused
    // edit; false when none opened. AmountsOnly: the calculator alone.
    bool OpenFieldAid(bool amountsOnly = false);
    void PrintText(QTextEdit* edit);
    double EditingDays() const;
    QWidget* NewFieldControl(const TTskpFieldDef& field, QWidget* parent);
    void FieldChanged(const QString& name);
    void ShowValues();
    void UpdateSaveState();
    bool Store(bool close);
    void CloseWindow();

    QString m_formsDir;
    TTskpLook m_look;
    TFormFillerRequest m_request;
    TTskpDefinition m_definition;  // as installed, without the fallback section
    bool m_haveDefinition = false;
    TTskpForm m_form;
    TMapT2P m_map;
    int m_current = -1;
    QHash<QString, QWidget*> m_controls;
    std::unique_ptr<TTskpFillSession> m_session;
    bool m_filling = false;
    bool m_savedOnce = false;
    bool m_closing = false;  // closed by Save or Cancel: no question
    bool m_closeAccepted = false;
    QSplitter* m_splitter = nullptr;
    QPointer<QLineEdit> m_lookupTarget;  // the edit that asked the texts register
    QPointer<shell::TfmAbsMdiData> m_textsWindow;
    bool m_closeTextsWindow = false;  // opened for the lookup: closed after it
    // The note and the two texts as read or last stored.
    QString m_storedPoznamka;
    QString m_storedPriloha;
    QString m_storedNotes;
    // The times: opened (or last stored), editing since, edited so far and
    // already handed to the store (days).
    QDateTime m_openedAt;
    QDateTime m_editStartedAt;
    double m_editDays = 0;
    double m_editDaysStored = 0;
    double m_openDaysStored = 0;
};

// Opens a form in a form window of the main window's work area, its Apply
// and Save stored in the company's forms table of Shared (not owned). A
// form that cannot be shown is reported in an error box; nullptr then. The
// window frees itself when closed.
TfmKDefTskp* OpenTskpDefWindow(db::Database& shared, const QString& formsDir, const TFormFillerRequest& request);
// Opens the stored form Klic of Shared the same way; the row's lock makes
// it read-only. Nullptr when the row is missing or the form cannot be shown.
TfmKDefTskp* OpenStoredTskpForm(db::Database& shared, const QString& formsDir, int klic);

// "&Nový ..." of the forms manager: the definitions of FormsDir valid today
// offered in a list; the chosen one opens as a new empty form. Nullptr when
// there is none or the user chose none.
TfmKDefTskp* OpenNewTskpForm(db::Database& shared, const QString& formsDir);

}  // namespace pelorn::forms_official
