/*
 * Runs a modal dialog in which the user picks one wage from a query. SelectMainWage creates the
 * dialog, calls Init to fill it, runs it and reads the key of the row the grid stands on. Init
 * takes the SQL and its parameters from the payroll data module, and the dialog owns the query and
 * the data source that feed the grid. Init must come before exec, since the constructor only lays
 * out the widgets.
 */
#include "payroll/forms/EMSelMz.h"

#include "foundation/forms/FDBGrids.h"
#include "framework/QFRecordList.h"
#include "framework/QGridViews.h"
#include "payroll/data/DataModM.h"
#include "payroll/forms/EMRegister.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TQuery.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelorn::payroll {

using namespace Qt::Literals::StringLiterals;

// The source is built on the query's pointer, so m_query has to stay declared before m_source in
// the class.
TfmMSelMz::TfmMSelMz(QWidget* parent)
    : QDialog(parent),
      m_query(std::make_unique<dataset::TQuery>()),
      m_source(std::make_unique<dataset::TDataSource>(m_query.get()))
{
    setObjectName(u"fmMSelMz"_s);
    setWindowTitle(u"Vyberte mzdu"_s);
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    laInfo = new QLabel(
        u"Vyberte mzdu hlavního pracovního poměru, ve které dojde k odvodu daně.\nDoporučujeme vést pro každý "
        u"pracovní poměr zvláštní osobní kartu pracovníka a v kartě vedlejšího pracovního poměru vyplnit osobní "
        u"číslo hlavního pracovního poměru."_s,
        this);
    laInfo->setObjectName(u"laInfo"_s);
    laInfo->setWordWrap(true);
    dbgMzdy = new TFDBGrid(this);
    dbgMzdy->setObjectName(u"dbgMzdy"_s);
    dbgMzdy->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Lets eventFilter see the Tab key before the grid uses it to move between cells.
    dbgMzdy->installEventFilter(this);
    btPripojit = new QPushButton(u"&Připojit"_s, this);
    btPripojit->setObjectName(u"btPripojit"_s);
    btPripojit->setDefault(true);
    btStorno = new QPushButton(u"&Storno"_s, this);
    btStorno->setObjectName(u"btStorno"_s);
    connect(btPripojit, &QPushButton::clicked, this, &QDialog::accept);
    connect(btStorno, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btPripojit);
    buttons->addWidget(btStorno);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(laInfo);
    layout->addWidget(dbgMzdy, 1);
    layout->addLayout(buttons);
    resize(620, 320);
}

TfmMSelMz::~TfmMSelMz()
{
    // The grid is a child widget and is deleted by the QWidget base after m_source and m_query are
    // gone, so it must let go of the source first.
    dbgMzdy->SetDataSource(nullptr);
    if (m_query->Active())
        m_query->Close();
}

// The SQL is set before the values because the parameters are looked up by name in it. The grid
// gets its source last, when the query is open and the display widths are set.
void TfmMSelMz::Init(int rok, int mesic, int klic, const QString& ppsPrac)
{
    TdmM& m = PayrollModule();
    const TdmM::TMainWageQuery query = m.MainWageCandidates(rok, mesic, klic, ppsPrac);
    m_query->SetDatabase(&m.SharedDb());
    m_query->SetSQL(query.Sql);
    for (auto it = query.Params.cbegin(); it != query.Params.cend(); ++it)
        m_query->ParamByName(it.key()).SetValue(it.value());
    m_query->Open();
    // The columns are labelled as the wages are.
    shell::CopyFieldDisplay(m.taMzdy, *m_query);
    if (dataset::TField* name = m_query->FindField(u"KrestniJmeno"_s))
        name->SetDisplayWidth(15);
    if (dataset::TField* surname = m_query->FindField(u"Prijmeni"_s))
        surname->SetDisplayWidth(20);
    dbgMzdy->SetDataSource(m_source.get());
    dbgMzdy->SetReadOnly(true);
    // With no candidate the dialog still opens, but can only be cancelled.
    btPripojit->setEnabled(!m_query->IsEmpty());
    dbgMzdy->setFocus();
}

// Returns 0 when the query is closed, is empty or has no Klic field, so 0 stands for "no wage".
int TfmMSelMz::ChosenKlic() const
{
    const dataset::TField* klic = m_query->Active() ? m_query->FindField(u"Klic"_s) : nullptr;
    return klic && !m_query->IsEmpty() ? klic->AsInteger() : 0;
}

bool TfmMSelMz::eventFilter(QObject* watched, QEvent* event)
{
    // Tab confirms like "Připojit".
    if (watched == dbgMzdy && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab) {
        // Tab is swallowed even while the button is disabled, so it never moves the focus out of
        // the grid.
        if (btPripojit->isEnabled())
            btPripojit->click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Cancelling leaves chosen untouched. After accepting, chosen is written and the result still
// depends on it: key 57 gives true, key 0 gives false.
bool SelectMainWage(int rok, int mesic, int klic, const QString& ppsPrac, int& chosen)
{
    TfmMSelMz dialog;
    dialog.Init(rok, mesic, klic, ppsPrac);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    chosen = dialog.ChosenKlic();
    return chosen > 0;
}

}  // namespace pelorn::payroll
