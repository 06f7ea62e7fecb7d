#pragma once

#include "forms-official/forms/QTskpMainLink.h"
#include "framework/QFAbsMdiData.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPrinter;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTextDocument;
class QTextEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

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

// The official-form window: one form of the company's forms table in an MDI
// data window. A tree of the form's sections `twNavig` on the left with the
// user's note `fedPoznamka` under it, a header with the section's title,
// the page buttons, save, the calculation switch, the function menu and
// print, the form's pages, then the two pages of rich text "Textová
// příloha" and "Poznámky". A concrete form builds its pages and page-map
// entries (CreatePages), recalculates its calculated fields, stores the form
// and answers its field aids; everything else lives here.
//
// Keys: PageUp/PageDown the previous and next page, with Ctrl the first and
// last; F9 and Ctrl+S save; Ctrl+F9 switches the calculation; F1 shows the
// focused field's help; F12, Ctrl+Up and Ctrl+F5 open the field's aid.
//
// Rights of the official forms (entity 6010): 301 shows the print buttons,
// 251 the export and 250 the import; a user without right 102 (open and
// save) never keeps the window: it closes at once, without a question, when
// it is made and whenever the main window checks its windows again.
//
// The focused control's hint goes into the main window's status bar. The
// settings keep the calculation switch ("CalcEn"), the navigator's width
// ("paLeft") and, per computer, the folders of the export ("DirExport")
// and the import ("DirImport"), by default the program's export folder.
class TfmKAbsTskp : public shell::TfmAbsMdiData {
    Q_OBJECT
public:
    explicit TfmKAbsTskp(const TTskpLook& look = {}, QWidget* parent = nullptr);
    ~TfmKAbsTskp() override;

    // The key of the form's row; 0 while the form has none.
    virtual int Klic() const = 0;
    // The window shows the stored form of that key.
    bool IsFormOf(int klic) const { return klic > 0 && Klic() == klic; }
    bool ReadOnly() const { return m_readOnly; }
    // The answer of the last close query: true when the window agreed to close.
    bool CloseAccepted() const { return m_closeAccepted; }
    // The note or one of the two texts differs from what was read or last
    // stored; a concrete form adds its fields.
    virtual bool IsModified() const;
    // The attachment and the notes as they are stored: the text read while
    // unedited (an older RTF text stays RTF), HTML once edited.
    QString PrilohaText() const;
    QString PoznamkaText() const;

    const TMapT2P& PageMap() const { return m_map; }
    // Shows the section of the page-map entry Index.
    void ShowEntry(int index);
    int CurrentEntry() const { return m_current; }
    void NextPage();
    void PriorPage();
    void FirstPage();
    void LastPage();

    // "I&nformace o čase": the box's text.
    QString TimeInfoText() const;
    // A new form: the attachment gets Text (the company's identification)
    // as lines of their own, part of the form as read, so that the first
    // store writes it.
    void AddCompanyIdentification(const QString& text);
    // The folders the export and the import dialogs start in.
    QString DirExport() const { return m_dirExport; }
    QString DirImport() const { return m_dirImport; }

    // The printed pages: their count and the pages Pages (numbers from 1;
    // empty for all) on Printer; false with the reason when the printer
    // cannot be drawn on.
    virtual int PageCount() const = 0;
    virtual bool PrintPages(QPrinter& printer, const QList<int>& pageNumbers, QString& errorText) const = 0;
    // The printed form as a PDF document FileName. An existing file is
    // replaced only once the new one is complete. False with the reason.
    bool ExportToPdf(const QString& fileName, QString& errorText) const;

    // The form's official blank PDFs (their names, in order) and the name
    // of the filled copy ("<name>.pdf"); the base has none. "&Zobrazit v
    // PDF" and "&Odeslat e-mailem v PDF" show only with a name.
    virtual void ResetPageObject(QStringList& templates, QString& workFileName) const;
    // The filled copy of the blanks Templates in the work folder: the
    // paths of the blanks in "PredlohyPDF" of the tax adviser's reports
    // folder, the work file FileName numbered ("name(n).pdf", the first n
    // free) and filled (FillPdfTemplates). Empty with the reason when no
    // free name results ("Nelze vytvořit pracovní soubor …") or the filling
    // failed.
    QString ExportToPdf(const QStringList& templates, const QString& fileName, QString& errorText);

    // Amounts with thousands separators or without: the display format of
    // every amount edit gets or loses its leading ",".
    void SetDisplayMode(bool thousands);
    // The main window's "SepThousand" changed.
    void ApplyThousandSeparator() override;
    // The colour of calculated values, whatever the window's own colours.
    void SetColorCalc(TColor color) override;
    bool GetDefaultUseRootColors() const override { return false; }
    QString GetIniSection() override;
    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;
    // The focused control's hint into the main window's status bar.
    void ActiveFormChanged() override;
    // Without right 102 the window closes at once, without a question.
    void CloseIfNoAccess() override;
    // The window closed for want of right 102.
    bool ClosedForNoAccess() const { return m_closedForNoAccess; }
    // Unsaved changes: the save button is enabled.
    bool IsEditing() override;
    // The focused amount's calculator; false when the focus is elsewhere.
    bool OpenCalculator() override;
    // The field aid of the focused edit; false when it has none.
    bool OpenFieldLookup() override;
    bool HasDefaultReport() override { return true; }

    // The copies and the colour choice of the last print dialog, kept in
    // the window's settings ("Kopii", "ClrPrn").
    int Copies() const { return m_copies; }
    bool ColourPrint() const { return m_colourPrint; }
    // "Ti&sk přílohy" and "Ti&sk poznámek": the text of Edit on the
    // program's current printer, without a dialog or a preview. A failure
    // is shown; false then.
    bool PrintText(QTextEdit* edit);
    // Where the texts are printed; null for the printer by name (empty:
    // the system's default) through QTextDocument. Tests record.
    static void SetTextPrinter(std::function<bool(QTextDocument& document, const QString& printer)> print);

    QTreeWidget* twNavig;
    QLabel* laHeader;
    QToolButton* sbtPrior;
    QToolButton* sbtNext;
    QToolButton* sbtSave;
    QToolButton* sbtCalculateEnabled;
    QPushButton* btFunkce;
    QPushButton* btTisk;
    QStackedWidget* pages;
    QLineEdit* fedPoznamka;
    QLabel* imZamek;
    QTextEdit* rePrilohy = nullptr;
    QTextEdit* rePoznamky = nullptr;
    QPushButton* btTiskPrilohy = nullptr;
    QPushButton* btTiskPoznamky = nullptr;
    QMenu* pmHotKeys;
    QAction* miPokyny;
    QAction* miInformace;
    QAction* miTisk;
    QAction* miOpenPDF;
    QAction* miSendViaEmailWithPDF;
    QAction* miVykaz;
    QAction* miExport;
    QAction* miImport;

protected:
    // The form's sections in `twNavig`, its pages in `pages` and one
    // page-map entry per section (AddPageItem), in page order.
    virtual void CreatePages() = 0;
    // Recomputes the calculated fields from the input fields and shows them.
    virtual void Recalculate() {}
    // Stores the form; Close closes the window after a store. False when
    // nothing was stored.
    virtual bool SaveForm(bool close) = 0;
    // The calculator, the calendar or the texts register of the focused
    // edit; false when none opened. AmountsOnly: the calculator alone.
    virtual bool OpenFieldAid(bool amountsOnly) = 0;
    // F1: the focused field's help.
    virtual void ShowFieldHelp() {}
    // The function menu's items before it shows.
    virtual void UpdatePopupMenu();
    // Writes the form's values into the blanks TemplatePaths as the filled
    // copy WorkFile; false with the reason. The base fills nothing.
    virtual bool FillPdfTemplates(const QStringList& templatePaths, const QString& workFile, QString& errorText);
    // "&Zobrazit v PDF" and "&Odeslat e-mailem v PDF"; the base does nothing.
    virtual void OpenPdf() {}
    virtual void SendPdfByMail() {}

    // Builds the pages: CreatePages, then the two text pages.
    void BuildPages();
    void AddPageItem(const TItemT2P& item) { m_map.Add(item); }
    // Read-only: the lock picture, no calculation switch, the note and the
    // texts read-only.
    void SetReadOnly(bool readOnly);
    // The note and the two texts as read (or stored); the times the row
    // was open and edited before (days).
    void LoadTexts(const QString& usrPozn, const QString& priloha, const QString& poznamka);
    void StartTimes(double openDays, double editDays);
    // After a store: the note and the texts are the stored ones; the times
    // handed to the store are remembered.
    void TextsStored(const QString& usrPozn, const QString& priloha, const QString& poznamka);
    // The window's time open until Now since it opened or last stored, and
    // the editing time not yet stored (days); MarkTimesStored after a store
    // that took them.
    double OpenDaysUntil(const QDateTime& now) const;
    double EditDaysSinceStore() const;
    void MarkTimesStored(double editDays, double openDays, const QDateTime& now);
    // The folder of a file chosen for the export or the import: the next
    // dialog starts there.
    void SetDirExport(const QString& folder) { m_dirExport = folder; }
    void SetDirImport(const QString& folder) { m_dirImport = folder; }
    // The dialogs' first folder: Folder when it exists, else none.
    static QString ExistingDir(const QString& folder);
    // The save button and the editing time follow IsModified; a new form
    // not yet stored can always be saved.
    void UpdateSaveState();
    virtual bool IsNewUnsaved() const = 0;
    // Closes the window without the save question.
    void CloseWindow();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void FormKeyDown(QKeyEvent* event) override;
    void FormDestroy() override;

    TTskpLook m_look;
    int m_copies = 1;
    bool m_colourPrint = false;
    bool m_readOnly = false;
    bool m_filling = false;  // controls being filled: their notifications wait
    bool m_closing = false;  // closed by Save, Cancel or a missing right: no question
    bool m_closeAccepted = false;
    bool m_closedForNoAccess = false;

private:
    void AddTextPages();
    bool HandleKey(QKeyEvent* event);
    double EditingDays() const;

    TMapT2P m_map;
    int m_current = -1;
    QSplitter* m_splitter = nullptr;
    // The note and the two texts as read or last stored.
    QString m_storedPoznamka;
    QString m_storedPriloha;
    QString m_storedNotes;
    // The times: opened (or last stored), editing since, edited so far and
    // already handed to the store (days); those of the row before.
    QDateTime m_openedAt;
    QDateTime m_editStartedAt;
    double m_editDays = 0;
    double m_editDaysStored = 0;
    double m_openDaysStored = 0;
    double m_rowOpenDays = 0;
    double m_rowEditDays = 0;
    QString m_dirExport;
    QString m_dirImport;
};

}  // namespace pelorn::forms_official
