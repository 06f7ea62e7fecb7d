#pragma once

#include "foundation/FFieldsInfo.h"
#include "ledger/forms/QFLRegister.h"

#include <QPointer>

#include <array>

class QAction;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace pelorn::shell {
class TAbsDbTabSet;
}

namespace pelorn::assets {

class TUcPlanQuestions;

// "Dlouhodobý majetek": the asset cards (JMAJETEK) with, under the list and
// chosen by the lower tabs, the items, the technical appreciation and the
// tax and accounting depreciation of the current card, and on the detail's
// right the card's placing, tax depreciation, accounting depreciation and
// disposal chosen by the right-hand tabs. Companies with single-entry books
// see neither the accounting depreciation nor the posting accounts.
//
// The rules, totals and plans are the fixed-assets data module's (TdmJ):
// the window shows, asks the plan commands' questions and hands the answers
// over. The detail tables follow the card only while one of their grids is
// shown; otherwise the links are removed and the card list moves alone.
class TfmJMajetek : public ledger::TfmLRegister {
    Q_OBJECT
public:
    // The lower tabs, in their order (the last one only in double-entry books).
    enum TLowerTab { tabSeznam = 0, tabPolozky, tabTechZhod, tabDanOdpisy, tabUcOdpisy };

    explicit TfmJMajetek(QWidget* parent = nullptr);
    ~TfmJMajetek() override;

    QString GetReportGroup() override { return QStringLiteral("Dlouhodoby"); }

    // --- what the window shows -----------------------------------------------------------
    TFDBGrid* FDBGridPolozky() const { return m_grids[tabPolozky]; }
    TFDBGrid* FDBGridTechZhod() const { return m_grids[tabTechZhod]; }
    TFDBGrid* FDBGridDanOdpisy() const { return m_grids[tabDanOdpisy]; }
    TFDBGrid* FDBGridUcOdpisy() const { return m_grids[tabUcOdpisy]; }
    // The grid of a lower tab (FDBGrid1 for the list).
    TFDBGrid* GridOfTab(int tab) const;
    shell::TAbsDbTabSet* TabSet2() const { return m_tabSet2; }
    QLabel* laPravyPanel() const { return m_laPravyPanel; }
    // The right-hand panels "paZarazeni", "paDanOdpis", "paUcetOdpis" and
    // "paVyrazeni" and the posting groups "paZarazeniUcet", "paUcetOdpisUcet"
    // and "paVyrazeniUcet"; null for another name.
    QWidget* Panel(const QString& name) const;
    // The panel of the right-hand tabs shown now.
    QWidget* CurrentPanel() const;
    // The editor of a card field ("ed" + its name); null when there is none.
    TFDBEdit* Editor(const QString& field) const;
    QPushButton* btGenDanOdpisy() const { return m_btGenDanOdpisy; }
    QPushButton* btGenUcOdpisy() const { return m_btGenUcOdpisy; }
    QAction* miGenDanOdpisy() const { return m_miGenDanOdpisy; }
    QAction* miGenUcOdpisy() const { return m_miGenUcOdpisy; }
    // The card's long note (its memo text, keyed by KlicPozn).
    QPlainTextEdit* meKlicPozn() const { return m_meKlicPozn; }

    // --- the plan commands -----------------------------------------------------------------
    // "&Vytvořit plán daňových odpisů": asks whether to, refuses a card
    // without a tax method or with "N", offers to save a card in edit, then
    // has the data module write the plan and tells the outcome. True when
    // the plan was written.
    bool GenDanOdpisyCommand();
    // "Vytv&ořit plán účetních odpisů": asks whether to, yearly or monthly
    // and, for monthly rows, whether the year is spread over its months;
    // refuses a card without an accounting method; for method D asks the
    // start and the years (Questions); then as the tax command.
    bool GenUcOdpisyCommand();
    // The value dialogs of the accounting plan's questions (not owned; null
    // gives back the program's own dialogs).
    void SetUcPlanQuestions(TUcPlanQuestions* questions) { m_questions = questions; }

    // --- framework ----------------------------------------------------------------------------
    void FirmaChanged() override;
    // Tabs, panels and commands for the open company's kind of books (also
    // when the company's settings change).
    void AdaptToFirma() override;
    void TabSet1Change(int newTab, bool& allowChange) override;
    int GetTabImageIndex(int index) override;
    void DataStateChanged(dataset::TDataSource* source) override;
    void DataSetChanged(dataset::TDataSet* dataSet) override;
    void DataChange(dataset::TDataSource* source, dataset::TField* field) override;
    // The classification, the workplace and the depreciation group are
    // picked in their registers; the other fields' registers are those of
    // their descriptions.
    bool GetLookupForField(dataset::TField* field, QString& formClass, QString& fields) override;
    // The source of the first grid shown, in the order of the lower tabs.
    dataset::TDataSource* GetActiveDataSource() override;
    // Right of the right-hand tabs, just below them.
    bool GetFunctionPanelPos(QPoint& pos) override;
    bool GetDefaultUseRootColors() const override { return false; }
    shell::TColor GetDefaultColorForm() const override;
    void SetColorForm(shell::TColor color) override;
    // The CSV wizards of the card list and of the current card's detail
    // tables (with the choice between the current card and all cards).
    void DataImport() override;
    void DataExport() override;

protected:
    void FormCreate() override;
    void FormDestroy() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildDetail();
    void BuildGrids();
    void TabSet2Change(int newTab);
    void ShowRightPanel(QWidget* panel, const QString& caption, const QString& focusField);
    // A detail grid is entered: a card left in edit is saved first; a
    // refused save takes the focus back to the detail panel.
    void DetailGridEntered(TFDBGrid* grid);
    void FillMajetekDefault(dataset::TField* field);
    // The right-hand tab the key Enter in the last editor of a panel goes to.
    void GoToRightTab(int tab, QWidget*& next);
    // Saves a card in edit after asking; false when it stays unsaved.
    bool SaveCardBeforePlan();
    void ReportPlanOutcome(const dataset::TRefusal& refusal, const QString& tabName);
    // The long note of the current card into its editor.
    void LoadNote();
    // Typing the long note edits the card; the text is stored with it.
    void NoteEdited();

    std::array<TFDBGrid*, 5> m_grids{};
    TFFieldsInfo m_fiPolozkyMaj, m_fitechZhod, m_fiDanOdpisy, m_fiUcOdpisy;
    shell::TAbsDbTabSet* m_tabSet2 = nullptr;
    QLabel* m_laPravyPanel = nullptr;
    QLabel* m_laTypNazevProForm = nullptr;
    QStackedWidget* m_rightPanels = nullptr;
    QWidget* m_paZarazeni = nullptr;
    QWidget* m_paDanOdpis = nullptr;
    QWidget* m_paUcetOdpis = nullptr;
    QWidget* m_paVyrazeni = nullptr;
    QGroupBox* m_paZarazeniUcet = nullptr;
    QGroupBox* m_paUcetOdpisUcet = nullptr;
    QGroupBox* m_paVyrazeniUcet = nullptr;
    QPushButton* m_btGenDanOdpisy = nullptr;
    QPushButton* m_btGenUcOdpisy = nullptr;
    QAction* m_miGenDanOdpisy = nullptr;
    QAction* m_miGenUcOdpisy = nullptr;
    QPlainTextEdit* m_meKlicPozn = nullptr;
    // The note is being shown, not typed.
    bool m_loadingNote = false;
    TUcPlanQuestions* m_questions = nullptr;  // not owned
    // The user left an editable editor of the card.
    bool m_masterEdited = false;
    // An appreciation row is being inserted or edited.
    bool m_techZhodEditing = false;
    // The tabs are being rebuilt: their changes show nothing.
    bool m_rebuildingTabs = false;
    // The window removed the card's detail links when it was made.
    bool m_detachedAtCreate = false;
};

// The one window of the class; empty while it is closed.
extern QPointer<TfmJMajetek> fmJMajetek;
// Brings the window to front (true) or creates it (false) under the wait cursor.
bool ShowJMajetekForm();

}  // namespace pelorn::assets
