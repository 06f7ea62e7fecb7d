/*
 * Builds the window of cash journal columns and keeps its status bar current. Besides the editors
 * and the grid, the window owns an adapter that it hooks to the ledger's notifier in FormCreate
 * and unhooks in FormDestroy. Changes of data, state or record in dsSloupce reach the adapter,
 * which only invalidates the status bar.
 */
#include "ledger/forms/QFLSloupce.h"

#include "data/QGNotify.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/QLAgendas.h"

namespace pelorn::ledger {

QPointer<TfmLSloupce> fmLSloupce;

namespace {
// The same mask serves AddHooks and RemoveHooks, so that exactly what was hooked is taken off
// again.
constexpr unsigned kHooks = data::nkDataChange | data::nkStateChange | data::nkAfterScroll;
}

// The window's subscription to the multiplexer of dsSloupce.
class TfmLSloupce::TNotifyAdapter : public data::TNotifyTarget {
public:
    // The adapter is made in the form's initializer list, when the form is not yet fully built; it
    // may only store the reference here.
    explicit TNotifyAdapter(TfmLSloupce& form) : m_form(form) {}
    QString Name() const override { return m_form.objectName(); }
    void DataChange(dataset::TDataSource& /*source*/, dataset::TField* /*field*/) override
    {
        m_form.InvalidateStatusBar();
    }
    void DataStateChanged(dataset::TDataSource& /*source*/) override { m_form.InvalidateStatusBar(); }
    void DataSetChanged(dataset::TDataSet& /*dataSet*/) override { m_form.InvalidateStatusBar(); }
    void AfterNewRecord(dataset::TDataSet& /*dataSet*/) override {}
    void RefreshDependentForms(dataset::TDataSet& /*dataSet*/) override {}

private:
    TfmLSloupce& m_form;
};

TfmLSloupce::TfmLSloupce(QWidget* parent)
    : TfmLRegister(LedgerAgenda("TfmLSloupce"), parent), m_notify(std::make_unique<TNotifyAdapter>(*this))
{
    setObjectName(QStringLiteral("fmLSloupce"));
    TdmL& dm = Module();
    AddEdit(&dm.dsSloupce, QStringLiteral("Sloupec"), QStringLiteral("&Sloupec"));
    AddEdit(&dm.dsSloupce, QStringLiteral("Nazev"), QStringLiteral("&Název"));
    AddEdit(&dm.dsSloupce, QStringLiteral("Typ"), QStringLiteral("&Typ"));
    SetGridColumns(FDBGrid1(), {{QStringLiteral("Sloupec"), 63},
                                {QStringLiteral("Nazev"), 164},
                                {QStringLiteral("Typ"), 25},
                                {QStringLiteral("CaNazevTypu"), 100},
                                {QStringLiteral("Obrat"), 0},
                                {QStringLiteral("Rozpocet"), 0},
                                {QStringLiteral("CaRozdil"), 0}});
}

TfmLSloupce::~TfmLSloupce()
{
    // Covers a window destroyed without FormDestroy, which otherwise has cleared the flag. The
    // notifier was given a bare pointer, so the hooks must go before m_notify frees the adapter.
    if (m_subscribed && Module().SloupceNotify())
        Module().SloupceNotify()->RemoveHooks(m_notify.get(), kHooks);
}

QString TfmLSloupce::RegisterCaption() { return Module().ColumnsCaption(); }

void TfmLSloupce::FormCreate()
{
    AddDataSource(&Module().dsSloupce);
    TfmLRegister::FormCreate();
    // The notifier can be absent; the window then works without these notifications and
    // m_subscribed stays false.
    if (data::TNotifyEvents* events = Module().SloupceNotify()) {
        events->AddHooks(m_notify.get(), kHooks);
        m_subscribed = true;
    }
}

void TfmLSloupce::FormDestroy()
{
    if (m_subscribed && Module().SloupceNotify()) {
        Module().SloupceNotify()->RemoveHooks(m_notify.get(), kHooks);
        // Cleared so that the destructor does not remove the hooks a second time.
        m_subscribed = false;
    }
    TfmLRegister::FormDestroy();
}

bool ShowLSloupceForm() { return ShowLRegisterForm(fmLSloupce); }

}  // namespace pelorn::ledger
