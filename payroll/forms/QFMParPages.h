#pragma once

#include "company/forms/QFFirmaNastaveni.h"

#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

class QGridLayout;

namespace pelorn {
class TFDBGrid;
}

namespace pelorn::payroll {

// "Zpracování mezd": the payroll processing parameters of the open company
// (the one MPARZPR row) on a page of the company settings: the processed
// period, the pay day, the premium bases, the document series, the working
// week, the basic leave, the default supplement rates and the statutory
// insurance. Saving stores the row through the payroll data module, whose
// rules check the right to change the company settings and run the row's
// check; a page left as it was stores nothing.
class TfmMParZprPage : public company::TfmFirmaAbsPage {
    Q_OBJECT
public:
    explicit TfmMParZprPage(QWidget* parent = nullptr);

    QString PageCaption() const override { return QStringLiteral("Zpracování mezd"); }
    void LoadPage() override;
    bool CheckPage(QString& reason) override;
    bool SavePage(QString& reason) override;

    // The control of a field of the row, or null.
    QWidget* Control(const QString& fieldName) const;
    // The page's values for its fields.
    std::vector<std::pair<QString, QVariant>> Values() const;

private:
    enum class TKind { Text, Bool, Int, Float };
    struct TBinding {
        QString Field;
        TKind Kind;
        QWidget* Control;
    };
    QWidget* NewControl(const QString& field, TKind kind, int size, const QString& caption = {});
    void AddRow(QGridLayout* grid, int& row, const QString& label, const QString& field, TKind kind, int size = 0);

    std::vector<TBinding> m_bindings;
    std::vector<std::pair<QString, QVariant>> m_loaded;
};

// A page of the posting rows of one group (MPARUCT, 1 employees, 2
// partners, 3 payables and payments): a grid over the posting rows that
// shows the group's rows while the page is current. The grid edits the
// rows directly; the payroll data module refuses a change without the right
// to change the company settings, and never adds or deletes a row.
class TfmMParUctPage : public company::TfmFirmaAbsPage {
    Q_OBJECT
public:
    TfmMParUctPage(int typPar, QWidget* parent = nullptr);

    QString PageCaption() const override;
    void LoadPage() override;
    bool SavePage(QString& reason) override;
    bool SavesItself() const override { return true; }
    dataset::TDataSource* PageDataSource() override;
    void SetEditable(bool editable) override;

    int TypPar() const { return m_typPar; }
    // Shows the group's rows; false (nothing changed) while a row is being
    // edited.
    bool ShowGroup();

    TFDBGrid* FDBGridUct;

protected:
    void showEvent(QShowEvent* event) override;

private:
    int m_typPar;
};

// Adds (removes) the payroll pages to the company settings.
void RegisterPayrollSettingsPages();
void UnregisterPayrollSettingsPages();

}  // namespace pelorn::payroll
