#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QLabel;
class QPushButton;

namespace pelorn {
class TFDBGrid;
}
namespace pelorn::dataset {
class TDataSource;
class TQuery;
}  // namespace pelorn::dataset

namespace pelorn::payroll {

// "Vyberte mzdu": the main wage of a concurrent employment, in which the
// tax of the current wage is paid, picked among the wages of the same
// period that are no secondary wages themselves (of the employee's main
// employment when its personal number is known). "&Připojit" is enabled
// only when there is a wage to pick; Tab confirms like it.
class TfmMSelMz : public QDialog {
    Q_OBJECT
public:
    explicit TfmMSelMz(QWidget* parent = nullptr);
    ~TfmMSelMz() override;

    // Opens the wages of the period Rok, Mesic the wage Klic may be
    // attached to; PPSPrac (when not blank) keeps those of that employee.
    void Init(int rok, int mesic, int klic, const QString& ppsPrac);
    // The key of the wage picked.
    int ChosenKlic() const;

    dataset::TQuery& qMzdyS() const { return *m_query; }
    TFDBGrid* dbgMzdy;
    QLabel* laInfo;
    QPushButton* btPripojit;
    QPushButton* btStorno;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<dataset::TQuery> m_query;
    std::unique_ptr<dataset::TDataSource> m_source;
};

// Lets the user pick the main wage in "Vyberte mzdu": true with its key
// when the dialog ends with "&Připojit".
bool SelectMainWage(int rok, int mesic, int klic, const QString& ppsPrac, int& chosen);

}  // namespace pelorn::payroll
