#pragma once

#include "foundation/FDBTable.h"
#include "framework/QFAbsPruv.h"
#include "platform/dataset/TDataSource.h"

#include <QDate>
#include <QPointer>
#include <QStringList>

#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace pelorn {
class TFDBGrid;
class TFDBRadioGroup;
}  // namespace pelorn

namespace pelorn::payroll {

// The two averages wizards: the page "Obdobi" asks for the period, Next
// computes the averages into the work table, the page "Vyber" shows the
// stored and the new values side by side with rows marked by F8, and
// Finish transfers the new averages of the marked rows (all rows when none
// is marked). The computation and the transfer are the data module's
// (QMAverages.h); the window only asks and shows.
class TfmMPrumerBase : public shell::TfmAbsMdiPruv {
    Q_OBJECT
public:
    explicit TfmMPrumerBase(QWidget* parent = nullptr);
    ~TfmMPrumerBase() override;

    // The page "Obdobi"; the period stays as it is.
    void StartWizard() override;
    bool NextPage() override;
    void UpdateButtons() override;
    void ShowCurrentPage() override;
    void CloseWizard(bool finished) override;

    QDate DatumOd() const;
    QDate DatumDo() const;
    void SetPeriod(const QDate& from, const QDate& to);
    // "&Tisk" and "Opis podkladů": the grid's rows.
    void btnOpisClick();

    QStackedWidget* nbPages;
    QWidget *Obdobi, *Vyber;
    QLineEdit *feDatumOd, *feDatumDo;
    QLabel* laVyber;
    QPushButton* btnOpis;
    TFDBGrid* grid;
    TFTable taWork;
    dataset::TDataSource dsWork;

protected:
    virtual QString WorkTable() const = 0;
    // Computes into the work table; false when refused (shown).
    virtual bool Compute() = 0;
    // Transfers the chosen rows; false when refused (shown).
    virtual bool Transfer(const QStringList& chosen) = 0;
    // The grid's columns and labels.
    virtual void SetColumns() = 0;
    QStringList ChosenRows();
    // Shows the columns in their order with their labels, the averages
    // with hundredths and the Wholes in whole crowns.
    void ShowColumns(const std::vector<std::pair<QString, QString>>& columns, const QStringList& averages,
                     const QStringList& wholes);

private:
    bool OpenWork();
};

// "Zpracování průměrného výdělku" (entity 5030).
class TfmMPrumVydelek : public TfmMPrumerBase {
    Q_OBJECT
public:
    explicit TfmMPrumVydelek(QWidget* parent = nullptr);
    void StartWizard() override;
    TFDBRadioGroup* rgZaokrouhleni;

protected:
    void InitAccessEntity() override;
    QString WorkTable() const override;
    bool Compute() override;
    bool Transfer(const QStringList& chosen) override;
    void SetColumns() override;
    int Rad() const;
};

// "Zpracování průměrů pro nemocenské dávky" (entity 5035); the period is
// kept in the window's settings section ("MPrumNem", keys "feDatumOd" and
// "feDatumDo"), and moved one month on by a transfer.
class TfmMPrumNem : public TfmMPrumerBase {
    Q_OBJECT
public:
    explicit TfmMPrumNem(QWidget* parent = nullptr);

protected:
    void InitAccessEntity() override;
    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;
    QString WorkTable() const override;
    bool Compute() override;
    bool Transfer(const QStringList& chosen) override;
    void SetColumns() override;
};

extern QPointer<TfmMPrumVydelek> fmMPrumVydelek;
extern QPointer<TfmMPrumNem> fmMPrumNem;

}  // namespace pelorn::payroll
