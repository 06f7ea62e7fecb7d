#pragma once

#include "framework/QFAbsMdi.h"
#include "reports/data/QRepTypes.h"

#include <QPointer>

#include <functional>
#include <memory>

class QPushButton;

namespace pelorn {
class TFDBGrid;
}

namespace pelorn::dataset {
class TDataSet;
class TDataSource;
class TQuery;
}  // namespace pelorn::dataset

namespace pelorn::forms_official {

// The per-row procedures of the report routines that make official forms:
// the master query on the row the user chose, the detail queries of the
// window's kind, and the routine's info record.
using TCreateTskpProc = std::function<void(dataset::TDataSet& master, const reports::TrppInfo& info)>;
using TCreateTskpDetailProc =
    std::function<void(dataset::TDataSet& master, dataset::TDataSet& detail, const reports::TrppInfo& info)>;
using TCreateTskpDetailsProc = std::function<void(dataset::TDataSet& master, dataset::TDataSet& detail,
                                                  dataset::TDataSet& detail2, const reports::TrppInfo& info)>;

// What a kind of the window opens and shows: the detail queries, whether
// each is bound to the master's row (its parameters named as master
// columns take the values of the master's current row), the insurer
// columns (every column, six captions) or the employee columns (Prac,
// KrestniJmeno, Prijmeni, and Rok with kind 3).
struct TCreateTskpKind {
    int Kind = 0;
    int Details = 0;
    bool DetailBound = false;
    bool Detail2Bound = false;
    bool InsurerColumns = false;
    bool WithRok = false;
};
// The kind's description; kinds 1, 12, 14 and 16 behave alike.
TCreateTskpKind CreateTskpKind(int kind);

// "Vytvoření formuláře": the rows of a payroll report's query, from which
// "&Vytvořit" makes an official form for the chosen row through the
// routine's procedure (the window stays open for further rows). The
// window copies the report query's statement with its bound values (and
// those of the detail queries) into queries of its own on the same
// database. Access as the monthly wages (entity 5020). At most one such
// window is open: an opener closes the one before.
class TfmRCreateTskp : public shell::TfmAbsMdi {
    Q_OBJECT
public:
    explicit TfmRCreateTskp(QWidget* parent = nullptr);
    ~TfmRCreateTskp() override;

    void InitAccessEntity() override;
    // Copies the queries and opens them for the kind; a query that cannot
    // be opened raises its error.
    void Init(int kind, dataset::TQuery& master, dataset::TQuery* detail, dataset::TQuery* detail2,
              const reports::TrppInfo& info);
    // "&Vytvořit": the procedure of the kind on the current row.
    void btnCreateClick();

    int Kind() const { return m_kind.Kind; }
    const reports::TrppInfo& Info() const { return m_info; }
    dataset::TQuery& qMaster() { return *m_master; }
    dataset::TQuery& qDetail() { return *m_detail; }
    dataset::TQuery& qDetail2() { return *m_detail2; }

    TCreateTskpProc Proc;
    TCreateTskpDetailProc DetailProc;
    TCreateTskpDetailsProc DetailsProc;

    TFDBGrid* FDBGrid1;
    QPushButton* btnCreate;
    QPushButton* Button2;

private:
    void BindDetails();
    void SetUpColumns();

    TCreateTskpKind m_kind;
    reports::TrppInfo m_info;
    std::unique_ptr<dataset::TQuery> m_master, m_detail, m_detail2;
    std::unique_ptr<dataset::TDataSource> m_dsMaster;
};

// The openers of the report routines; each closes the window that is open,
// opens a new one for its kind and answers whether one had been open. The
// routine then tells the report run that nothing was prepared.
bool OpenCreateTskpWindowKind1(dataset::TQuery& master, TCreateTskpProc proc, const reports::TrppInfo& info);
bool OpenCreateTskpWindowKind3(dataset::TQuery& master, TCreateTskpProc proc, const reports::TrppInfo& info);
bool OpenCreateTskpWindowKind12(dataset::TQuery& master, TCreateTskpProc proc, const reports::TrppInfo& info);
bool OpenCreateTskpWindowKind13(dataset::TQuery& master, TCreateTskpProc proc, const reports::TrppInfo& info);
bool OpenCreateTskpWindowKind14(dataset::TQuery& master, TCreateTskpProc proc, const reports::TrppInfo& info);
bool OpenCreateTskpWindow(dataset::TQuery& master, TCreateTskpProc proc, const reports::TrppInfo& info);
bool OpenCreateTskpWindowKind2(dataset::TQuery& master, dataset::TQuery& detail, TCreateTskpDetailProc proc,
                               const reports::TrppInfo& info);
bool OpenCreateTskpWindowKind15(dataset::TQuery& master, dataset::TQuery& detail, dataset::TQuery& detail2,
                                TCreateTskpDetailsProc proc, const reports::TrppInfo& info);
bool OpenCreateTskpWindowKind17(dataset::TQuery& master, dataset::TQuery& detail, dataset::TQuery& detail2,
                                TCreateTskpDetailsProc proc, const reports::TrppInfo& info);

// The window open now, or null.
TfmRCreateTskp* CreateTskpWindow();

// The payroll's forms: their rows offered in this window (the variant of
// each entry) and the forms made handed to the forms of the open company
// (OpenTskpWithData). Set at start; Remove undoes it at exit.
void InstallPayrollFormWindows();
void RemovePayrollFormWindows();

}  // namespace pelorn::forms_official
