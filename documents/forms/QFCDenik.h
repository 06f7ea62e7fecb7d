#pragma once

#include "documents/forms/QFCDocWindow.h"
#include "framework/QFAbsDbNvg.h"

#include <QDate>
#include <QPointer>

namespace pelorn::documents::forms {

// The journal ("Účetní deník" in double-entry books, "Peněžní deník"
// otherwise): every posted line by document series, the way from a line to
// its document, the split of a line, the balances of its accounts at its
// date and the DATEV export. Lines are never entered here.
class TfmCDenik : public shell::TfmAbsDbNvg {
    Q_OBJECT
public:
    explicit TfmCDenik(QWidget* parent = nullptr);
    ~TfmCDenik() override;

    QString Caption() const;
    // "&Prvotní doklad": the document of the current line in its window.
    void OpenSourceDocument();
    // "&Rozúčtovat": a new line of the current line's document, numbered
    // after its last line and left for the user to complete.
    void SplitJournalLine();
    // The focus back on the line's designation: its editor, else its column
    // in the grid (after the rules refused a changed designation).
    void FocusDesignation();
    // "Zůstatek účtů k datu".
    void AccountBalancesToDate();
    // The text of that box.
    QString AccountBalancesText();
    void ExportDatev(const QString& folder);
    // Whether the row of the current line is shaded.
    bool RowShaded();

    void InitAccessEntity() override;
    void FirmaChanged() override;
    // Centres, activities and jobs editable only where the company keeps them.
    void AdaptToFirma() override;
    // After a kind was taken from the register the text follows.
    void AfterLookupAccepted(QWidget*& control, dataset::TField*& field) override;
    // The registers of the line's coded fields (F12): the designation's
    // series, the paid receivable or payable, the kind, VAT type, currency,
    // partner, accounts, column, centre, activity and job.
    bool GetLookupForField(dataset::TField* field, QString& formClass, QString& fields) override;
    // The default the grid and the line's text and date offer: the date
    // last given in the window, else the data module's.
    QVariant DefaultValue(const QString& field) const;
    void FillDefault(dataset::TField* field);
    QString GetReportGroup() override { return QStringLiteral("Denik"); }
    // The journal keeps its own colours, not the main window's.
    bool GetDefaultUseRootColors() const override { return false; }
    shell::TColor GetDefaultColorForm() const override { return DocumentWindowColor(); }
    void RefreshNavigatorFor(TFTable* table) override;
    void NavigatorAction() override;
    void DataChange(dataset::TDataSource* source, dataset::TField* field) override;
    void ApplyTemplateText(const QString& text) override;
    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;
    // Under the bottom-right corner of the line's detail, as the books lay it out.
    bool GetFunctionPanelPos(QPoint& pos) override;
    int HelpContext() const { return m_helpContext; }
    QWidget* CompanyLayout() const { return m_companyLayout; }
    QWidget* HouseholdLayout() const { return m_householdLayout; }
    QAction* Command(const QString& name) const;
    void UpdateCommands();

protected:
    void FormCreate() override;
    void FormDestroy() override;

private:
    void FillSeriesTree();
    QWidget* m_companyLayout = nullptr;
    QWidget* m_householdLayout = nullptr;
    // The read-only names and amounts the journal reckons for its lines.
    QList<TFDBEdit*> m_companions;
    // The detail's height read from the settings, until the window applied it.
    int m_storedBoxHeight = -1;
    int m_helpContext = 0;
    QDate m_date;
};

extern QPointer<TfmCDenik> fmCDenik;

}  // namespace pelorn::documents::forms
