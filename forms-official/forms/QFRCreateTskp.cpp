/*
 * Shows the rows of a master query in a grid and, on "&Vytvořit", passes the queries to a
 * procedure that makes the form. The window works on its own copies of up to two detail queries
 * besides the master, so the caller's queries are only read while it is being opened. A kind
 * number decides how many details there are, which of them follow the current master row, and
 * which columns show. All openers go through OpenKind, which keeps at most one such window
 * registered. InstallPayrollFormWindows connects this to the payroll forms.
 */
#include "forms-official/forms/QFRCreateTskp.h"

#include "data/QAccessEntities.h"
#include "data/QboAccessRights.h"
#include "foundation/forms/FDBGrids.h"
#include "forms-official/forms/QFKTiskopisy.h"
#include "foundation/forms/FSysUtils.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TQuery.h"
#include "reports/data/payroll-forms/QRepMTskp.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelorn::forms_official {

using namespace Qt::Literals::StringLiterals;
using dataset::TQuery;

namespace {

// The QPointer becomes null by itself when the window is destroyed, so closing it needs no
// clean-up here.
QPointer<TfmRCreateTskp>& OpenWindow()
{
    static QPointer<TfmRCreateTskp> window;
    return window;
}

// A copy of the statement of Source with its bound values, on its database.
void CopyStatement(TQuery& source, TQuery& copy)
{
    copy.SetDatabase(source.Database());
    copy.SetSQL(source.SQL());
    // Values are matched by parameter name, so the copy must have its SQL before they are set.
    for (int i = 0; i < source.ParamCount(); ++i)
        copy.ParamByName(source.Params(i).Name()).SetValue(source.Params(i).Value());
}

// The member pointer says which of Proc, DetailProc and DetailsProc to fill, so one body serves
// all three signatures. The result tells whether an earlier window was replaced, not whether
// opening succeeded; a failure comes as an exception.
template <class TProc>
bool OpenKind(int kind, TQuery& master, TQuery* detail, TQuery* detail2, TProc proc, const reports::TrppInfo& info,
              TProc TfmRCreateTskp::*slot)
{
    const bool existed = !OpenWindow().isNull();
    if (existed)
        shell::FreeForm(OpenWindow());
    TfmRCreateTskp* window = shell::CreateForm<TfmRCreateTskp>();
    window->*slot = std::move(proc);
    try {
        window->Init(kind, master, detail, detail2, info);
    } catch (...) {
        // A window whose statements fail to open is freed before the error goes on. It has not
        // been registered yet, so OpenWindow stays null.
        shell::FreeForm(window);
        throw;
    }
    OpenWindow() = window;
    window->ShowAndActivate();
    return existed;
}

}  // namespace

// The values are positional and four of them are bools, so a swapped pair would still compile. The
// second value is the number of details and must match the procedure that the opener fills.
// Numbers without a case, such as 1, 12, 14 and 16, get no details and no flags.
TCreateTskpKind CreateTskpKind(int kind)
{
    switch (kind) {
        case 2:
            return {2, 1, true, false, false, false};
        case 3:
            return {3, 0, false, false, false, true};
        case 13:
            return {13, 0, false, false, true, false};
        case 15:
            return {15, 2, true, true, false, false};
        case 17:
            return {17, 2, false, true, false, false};
        default:
            return {kind, 0, false, false, false, false};
    }
}

TfmRCreateTskp::TfmRCreateTskp(QWidget* parent) : TfmAbsMdi(parent)
{
    setObjectName(u"fmRCreateTskp"_s);
    SetCaptionText(u"Vytvoření formuláře"_s);
    m_master = std::make_unique<TQuery>();
    m_detail = std::make_unique<TQuery>();
    m_detail2 = std::make_unique<TQuery>();
    m_dsMaster = std::make_unique<dataset::TDataSource>();
    m_dsMaster->SetDataSet(m_master.get());

    FDBGrid1 = new TFDBGrid(this);
    FDBGrid1->setObjectName(u"FDBGrid1"_s);
    FDBGrid1->SetReadOnly(true);
    FDBGrid1->SetDataSource(m_dsMaster.get());
    btnCreate = new QPushButton(u"&Vytvořit"_s, this);
    btnCreate->setObjectName(u"btnCreate"_s);
    // Stays off until Init has found at least one master row.
    btnCreate->setEnabled(false);
    Button2 = new QPushButton(u"&Zavřít"_s, this);
    Button2->setObjectName(u"Button2"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCreate);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FDBGrid1, 1);
    layout->addLayout(buttons);
    resize(460, 320);

    connect(btnCreate, &QPushButton::clicked, this, [this] { btnCreateClick(); });
    connect(Button2, &QPushButton::clicked, this, [this] { FormWindow()->close(); });
    // Only a notice without a particular field rebinds the details; a change to a single field is
    // ignored.
    m_dsMaster->OnDataChange = [this](dataset::TDataSource&, dataset::TField* field) {
        if (!field)
            BindDetails();
    };
}

TfmRCreateTskp::~TfmRCreateTskp()
{
    // The queries and the data source are members and are destroyed before the child widgets, so
    // the grid must let go of them first. The handler is cleared before the data set is detached,
    // so that BindDetails cannot run on a window being torn down.
    FDBGrid1->SetDataSource(nullptr);
    m_dsMaster->OnDataChange = nullptr;
    m_dsMaster->SetDataSet(nullptr);
}

void TfmRCreateTskp::InitAccessEntity() { m_accessEntity = data::FindAccessEntity(data::EntityMesicniMzdy); }

void TfmRCreateTskp::Init(int kind, TQuery& master, TQuery* detail, TQuery* detail2, const reports::TrppInfo& info)
{
    m_kind = CreateTskpKind(kind);
    m_info = info;
    m_master->Close();
    CopyStatement(master, *m_master);
    // The kind decides whether a detail is used. One that is needed but passed as null keeps an
    // empty statement, which BindDetails skips.
    if (m_kind.Details >= 1 && detail)
        CopyStatement(*detail, *m_detail);
    if (m_kind.Details >= 2 && detail2)
        CopyStatement(*detail2, *m_detail2);
    // The master must be open before the next two steps, as they read its current row and its
    // fields.
    m_master->Open();
    BindDetails();
    SetUpColumns();
    // Labels and visibility were changed after the master was opened, so the layout change has to
    // be announced.
    m_master->DataEvent(dataset::TDataEvent::deLayoutChange);
    btnCreate->setEnabled(!m_master->IsEmpty());
}

void TfmRCreateTskp::BindDetails()
{
    // Data change notices can arrive while the master is not open, when there is no row to bind
    // to.
    if (!m_master->Active())
        return;
    const auto bind = [this](TQuery& query, bool bound) {
        if (query.SQL().isEmpty())
            return;
        // A bound detail is closed and reopened for every master row. Parameters named like a
        // master field take that field's value; the others keep the value copied from the caller.
        if (bound) {
            query.Close();
            for (int i = 0; i < query.ParamCount(); ++i) {
                dataset::TParam& param = query.Params(i);
                // With an empty master the parameter gets a null value instead of keeping an old
                // one.
                if (dataset::TField* field = m_master->FindField(param.Name()))
                    param.SetValue(m_master->IsEmpty() ? QVariant() : field->Value());
            }
        }
        // An unbound detail is opened once and then left alone. For kind 17 one detail stays open
        // while the user moves through the rows and the other is reloaded each time.
        if (!query.Active())
            query.Open();
    };
    if (m_kind.Details >= 1)
        bind(*m_detail, m_kind.DetailBound);
    if (m_kind.Details >= 2)
        bind(*m_detail2, m_kind.Detail2Bound);
}

void TfmRCreateTskp::SetUpColumns()
{
    if (m_kind.InsurerColumns) {
        const std::pair<const char*, const char*> captions[] = {
            {"Mesic", "Měsíc"},           {"Pojistovna", "Pojišťovna"}, {"Nazev", "Název pojišťovny"},
            {"KodZP", "Kód zdrav. poj."}, {"ZaklZP", "Základ"},         {"Pojistne", "Pojistné"},
        };
        // The second test accepts only a field whose name matches to the letter, even if the
        // lookup is more lenient.
        for (const auto& [name, caption] : captions)
            if (dataset::TField* field = m_master->FindField(QString::fromUtf8(name));
                field && field->FieldName() == QString::fromUtf8(name))
                field->SetDisplayLabel(QString::fromUtf8(caption));
        // Leaves before the loop below, so with insurer columns no field is hidden.
        return;
    }
    const std::pair<QString, QString> shown[] = {
        {u"Prac"_s, u"Pracovník"_s}, {u"KrestniJmeno"_s, u"Křestní jméno"_s}, {u"Prijmeni"_s, u"Příjmení"_s}};
    // Every field not listed is hidden. For kind 3 a master with Prac, Prijmeni, Rok and a further
    // field shows the first three, and Rok keeps its own label.
    for (int i = 0; i < m_master->FieldCount(); ++i) {
        dataset::TField* field = m_master->Fields(i);
        bool visible = m_kind.WithRok && field->FieldName() == u"Rok"_s;
        for (const auto& [name, caption] : shown) {
            if (field->FieldName() == name) {
                visible = true;
                field->SetDisplayLabel(caption);
            }
        }
        field->SetVisible(visible);
    }
}

void TfmRCreateTskp::btnCreateClick()
{
    // Guards direct calls, which do not pass through the button's disabled state.
    if (!btnCreate->isEnabled())
        return;
    ReportedCall([this] {
        // The number of details picks the procedure, and its slot must have been filled by the
        // matching opener; with an empty slot nothing happens. The details are passed as
        // BindDetails left them for the current master row.
        if (m_kind.Details == 0 && Proc)
            Proc(*m_master, m_info);
        else if (m_kind.Details == 1 && DetailProc)
            DetailProc(*m_master, *m_detail, m_info);
        else if (m_kind.Details == 2 && DetailsProc)
            DetailsProc(*m_master, *m_detail, *m_detail2, m_info);
    });
}

// Null when no window has been opened or the last one is gone.
TfmRCreateTskp* CreateTskpWindow() { return OpenWindow(); }

bool OpenCreateTskpWindowKind1(TQuery& master, TCreateTskpProc proc, const reports::TrppInfo& info)
{
    return OpenKind(1, master, nullptr, nullptr, std::move(proc), info, &TfmRCreateTskp::Proc);
}

bool OpenCreateTskpWindowKind3(TQuery& master, TCreateTskpProc proc, const reports::TrppInfo& info)
{
    return OpenKind(3, master, nullptr, nullptr, std::move(proc), info, &TfmRCreateTskp::Proc);
}

bool OpenCreateTskpWindowKind12(TQuery& master, TCreateTskpProc proc, const reports::TrppInfo& info)
{
    return OpenKind(12, master, nullptr, nullptr, std::move(proc), info, &TfmRCreateTskp::Proc);
}

bool OpenCreateTskpWindowKind13(TQuery& master, TCreateTskpProc proc, const reports::TrppInfo& info)
{
    return OpenKind(13, master, nullptr, nullptr, std::move(proc), info, &TfmRCreateTskp::Proc);
}

bool OpenCreateTskpWindowKind14(TQuery& master, TCreateTskpProc proc, const reports::TrppInfo& info)
{
    return OpenKind(14, master, nullptr, nullptr, std::move(proc), info, &TfmRCreateTskp::Proc);
}

// Kind 16, which has the same columns and no details, just as kinds 1, 12 and 14.
bool OpenCreateTskpWindow(TQuery& master, TCreateTskpProc proc, const reports::TrppInfo& info)
{
    return OpenKind(16, master, nullptr, nullptr, std::move(proc), info, &TfmRCreateTskp::Proc);
}

bool OpenCreateTskpWindowKind2(TQuery& master, TQuery& detail, TCreateTskpDetailProc proc,
                               const reports::TrppInfo& info)
{
    return OpenKind(2, master, &detail, nullptr, std::move(proc), info, &TfmRCreateTskp::DetailProc);
}

bool OpenCreateTskpWindowKind15(TQuery& master, TQuery& detail, TQuery& detail2, TCreateTskpDetailsProc proc,
                                const reports::TrppInfo& info)
{
    return OpenKind(15, master, &detail, &detail2, std::move(proc), info, &TfmRCreateTskp::DetailsProc);
}

bool OpenCreateTskpWindowKind17(TQuery& master, TQuery& detail, TQuery& detail2, TCreateTskpDetailsProc proc,
                                const reports::TrppInfo& info)
{
    return OpenKind(17, master, &detail, &detail2, std::move(proc), info, &TfmRCreateTskp::DetailsProc);
}

void InstallPayrollFormWindows()
{
    using namespace reports::payroll_forms;
    // The sink reports success only when a form was actually opened with the data.
    SetPayrollFormSink([](const QString& text) { return OpenTskpWithData(text) != nullptr; });
    SetPayrollFormWindowOpener([](TPayrollFormWindow window, dataset::TQuery& master, dataset::TQuery* detail,
                                  dataset::TQuery* detail2, TPayrollFormProc proc, const reports::TrppInfo& info) {
        using enum TPayrollFormWindow;
        // The three adapters fit the one general procedure to the windows' signatures, with null
        // for the details a window does not have. They capture it by value, because the window
        // calls it long after this opener has returned.
        const auto one = [proc](dataset::TDataSet& m, const reports::TrppInfo& i) { proc(m, nullptr, nullptr, i); };
        const auto two = [proc](dataset::TDataSet& m, dataset::TDataSet& d, const reports::TrppInfo& i) {
            proc(m, &d, nullptr, i);
        };
        const auto three = [proc](dataset::TDataSet& m, dataset::TDataSet& d, dataset::TDataSet& d2,
                                  const reports::TrppInfo& i) { proc(m, &d, &d2, i); };
        // A window kind whose detail queries are missing falls through to the last branch. Detail
        // without a detail query, for example, opens the plain window, and the procedure then gets
        // null for both details.
        if (window == Year)
            OpenCreateTskpWindowKind3(master, one, info);
        else if (window == Insurers)
            OpenCreateTskpWindowKind13(master, one, info);
        else if (window == Detail && detail)
            OpenCreateTskpWindowKind2(master, *detail, two, info);
        else if (window == Details && detail && detail2)
            OpenCreateTskpWindowKind15(master, *detail, *detail2, three, info);
        else if (window == Lookup && detail && detail2)
            OpenCreateTskpWindowKind17(master, *detail, *detail2, three, info);
        else
            OpenCreateTskpWindow(master, one, info);
    });
}

void RemovePayrollFormWindows()
{
    // Empty functions take the place of the hooks. A window that is already open keeps its own
    // copy of the procedure.
    reports::payroll_forms::SetPayrollFormSink({});
    reports::payroll_forms::SetPayrollFormWindowOpener({});
}

}  // namespace pelorn::forms_official
