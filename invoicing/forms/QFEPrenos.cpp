/*
 * Runs the exchange with the e-shop from a dialog that serves one direction, sending or receiving,
 * fixed when it is made. The controls start from the settings file, Settings reads them back, and
 * RunExchange turns the ticked boxes into an ordered list of steps and gives each to
 * eshop::RunShopStep with a callback that starts the exchange program. Events are handled during
 * the run, so m_busy keeps out a second run and a close, while m_stop carries the user's wish to
 * stop into the callback. Closing stores the settings.
 */
#include "invoicing/forms/QFEPrenos.h"

#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDbFirma.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FExtPrograms.h"
#include "foundation/FMsgBoxes.h"
#include "invoicing/data/DataModS.h"
#include "platform/dataset/ErrorBoundary.h"
#include "framework/QMainCommandRegistry.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace pelorn::invoicing::forms {

using namespace Qt::Literals::StringLiterals;
using eshop::TShopStep;

TfmEPrenos::TfmEPrenos(bool send, const QString& settingsFile, QWidget* parent)
    : TfmAbs(parent), m_send(send), m_settingsFile(settingsFile)
{
    setObjectName(u"fmEPrenos"_s);
    setWindowTitle(u"Přenosy dat elektronického obchodu Marvix"_s);
    // Without a settings file the dialog works on defaults with a preset shop number, and
    // closeEvent stores nothing.
    if (!m_settingsFile.isEmpty()) {
        TExIniFile ini(m_settingsFile);
        m_settings = eshop::ReadShopSettings(ini);
    } else {
        m_settings.Exchange.ShopId = u"0001"_s;
    }

    tsMain = new QTabWidget(this);
    tsMain->setObjectName(u"tsMain"_s);
    auto* page = new QWidget(tsMain);
    auto* box = new QGroupBox(send ? u" Odeslat "_s : u" Přijmout "_s, page);
    auto* boxLayout = new QVBoxLayout(box);
    // Makes one check box and puts it into the group. Only the boxes of the dialog's direction are
    // made; the pointers of the other direction stay null, and code that walks over all of them
    // has to test for that.
    const auto check = [box, boxLayout](const QString& name, const QString& caption, bool value) {
        auto* c = new QCheckBox(caption, box);
        c->setObjectName(name);
        c->setChecked(value);
        boxLayout->addWidget(c);
        return c;
    };
    if (send) {
        cbAktualizaceObj = check(u"cbAktualizaceObj"_s, u"Aktualizace objednávek"_s, m_settings.SendOrders);
        cbZakazniciOdesl = check(u"cbZakazniciOdesl"_s, u"Zákazníky"_s, m_settings.SendCustomers);
        cbKatalog = check(u"cbKatalog"_s, u"Katalog zboží"_s, m_settings.SendStore);
    } else {
        cbObjednavky = check(u"cbObjednavky"_s, u"Objednávky"_s, m_settings.ReceiveOrders);
        cbZakaznici = check(u"cbZakaznici"_s, u"Zákazníky"_s, m_settings.ReceiveCustomers);
    }
    boxLayout->addStretch();
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(box);
    tsMain->addTab(page, send ? u"Odeslání"_s : u"Příjem"_s);

    auto* setup = new QWidget(tsMain);
    auto* form = new QFormLayout(setup);
    edCesta = new QLineEdit(m_settings.Exchange.Folder, setup);
    edCesta->setObjectName(u"edCesta"_s);
    edCesta->setReadOnly(true);
    btCesta = new QToolButton(setup);
    btCesta->setObjectName(u"btCesta"_s);
    btCesta->setText(u"..."_s);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(edCesta, 1);
    pathRow->addWidget(btCesta);
    form->addRow(u"Složka programu pro přenos dat"_s, pathRow);
    // The normalized shop number is shown when there is one; otherwise the stored text stays as it
    // is, so the user sees what was entered instead of an empty field.
    edProdejna = new QLineEdit(eshop::NormalizedShopId(m_settings.Exchange.ShopId).isEmpty()
                                   ? m_settings.Exchange.ShopId
                                   : eshop::NormalizedShopId(m_settings.Exchange.ShopId),
                               setup);
    edProdejna->setObjectName(u"edProdejna"_s);
    form->addRow(u"Číslo prodejny"_s, edProdejna);
    tsMain->addTab(setup, u"Nastavení"_s);

    pbZaznamy = new QProgressBar(this);
    pbZaznamy->setObjectName(u"pbZaznamy"_s);
    pbKroky = new QProgressBar(this);
    pbKroky->setObjectName(u"pbKroky"_s);
    for (QProgressBar* bar : {pbZaznamy, pbKroky}) {
        bar->setRange(0, 100);
        bar->setValue(0);
    }
    meVysledky = new QPlainTextEdit(this);
    meVysledky->setObjectName(u"meVysledky"_s);
    meVysledky->setReadOnly(true);

    btOK = new QPushButton(send ? u"Odeslat"_s : u"Přijmout"_s, this);
    btOK->setObjectName(u"btOK"_s);
    btZastavit = new QPushButton(u"Zastavit"_s, this);
    btZastavit->setObjectName(u"btZastavit"_s);
    // Stopping makes sense just during a run, so SetBusy switches this button opposite to btOK.
    btZastavit->setEnabled(false);
    btZavrit = new QPushButton(u"Zavřít"_s, this);
    btZavrit->setObjectName(u"btZavrit"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btZastavit);
    buttons->addWidget(btZavrit);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tsMain);
    layout->addWidget(pbZaznamy);
    layout->addWidget(pbKroky);
    layout->addWidget(meVysledky, 1);
    layout->addLayout(buttons);
    resize(520, 420);

    connect(btCesta, &QToolButton::clicked, this, [this] { ChooseFolder(); });
    connect(btOK, &QPushButton::clicked, this, [this] { dataset::GuardedCall([this] { RunExchange(); }); });
    connect(btZastavit, &QPushButton::clicked, this, [this] { StopExchange(); });
    connect(btZavrit, &QPushButton::clicked, this, [this] { close(); });
}

TfmEPrenos::~TfmEPrenos() = default;

eshop::TShopDialogSettings TfmEPrenos::Settings() const
{
    // Starts from the settings as read, so values without a control here survive the write on
    // closing. A sending dialog, for example, hands back ReceiveOrders and ReceiveCustomers
    // unchanged, and the time limit stays as it was.
    eshop::TShopDialogSettings s = m_settings;
    s.Exchange.Folder = edCesta->text();
    s.Exchange.ShopId = edProdejna->text().trimmed();
    if (m_send) {
        s.SendOrders = cbAktualizaceObj->isChecked();
        s.SendCustomers = cbZakazniciOdesl->isChecked();
        s.SendStore = cbKatalog->isChecked();
    } else {
        s.ReceiveOrders = cbObjednavky->isChecked();
        s.ReceiveCustomers = cbZakaznici->isChecked();
    }
    return s;
}

void TfmEPrenos::ChooseFolder()
{
    const QString dir =
        QFileDialog::getExistingDirectory(this, u"Vyberte složku programu pro přenos dat"_s, edCesta->text());
    // A cancelled choice gives an empty path, and the old folder stays.
    if (!dir.isEmpty())
        edCesta->setText(QDir::cleanPath(dir));
}

void TfmEPrenos::SetBusy(bool busy)
{
    // The flag and the controls change together. btZavrit is left enabled, as closeEvent itself
    // refuses to close while the flag is set.
    m_busy = busy;
    btOK->setEnabled(!busy);
    btZastavit->setEnabled(busy);
    edCesta->setEnabled(!busy);
    btCesta->setEnabled(!busy);
    edProdejna->setEnabled(!busy);
    // The boxes of the other direction are null and are skipped.
    for (QCheckBox* c : {cbAktualizaceObj, cbZakazniciOdesl, cbKatalog, cbObjednavky, cbZakaznici})
        if (c)
            c->setEnabled(!busy);
}

bool TfmEPrenos::RunExchange()
{
    // Events are handled during a run, so this method can be called again before it has returned;
    // the flag turns such a call away.
    if (m_busy || !dmS)
        return false;
    // The settings are taken once, so the whole run uses the same values.
    const eshop::TShopDialogSettings s = Settings();
    // The steps ticked, in the order of the run; the customers are not sent.
    QList<TShopStep> steps;
    int stepCount = 0;
    if (m_send) {
        // The catalogue goes out before the order updates; on receiving, the customers come in
        // before the orders.
        if (s.SendStore)
            steps << TShopStep::SendStore;
        if (s.SendOrders)
            steps << TShopStep::SendOrderUpdates;
        // The customers count as a step for the progress bar although the list holds none for
        // them. With all three boxes ticked the list has 2 entries and stepCount is 3; the third
        // is made up after the loop.
        stepCount = int(steps.size()) + (s.SendCustomers ? 1 : 0);
    } else {
        if (s.ReceiveCustomers)
            steps << TShopStep::ReceiveCustomers;
        if (s.ReceiveOrders)
            steps << TShopStep::ReceiveOrders;
        stepCount = int(steps.size());
    }
    meVysledky->clear();
    // Nothing ticked is no failure: the method says so and returns true before the busy state is
    // set.
    if (stepCount == 0) {
        meVysledky->appendPlainText(u"Není vybrán žádný přenos."_s);
        return true;
    }
    // The states changed in the e-shop data window go first.
    if (m_send && dmS->qeOrderHeader.Active())
        dmS->qeOrderHeader.CheckBrowseMode();
    SetBusy(true);
    // A stop left over from an earlier run would otherwise end the first program of this one at
    // once.
    m_stop = false;
    pbKroky->setRange(0, stepCount);
    pbKroky->setValue(0);
    pbZaznamy->setRange(0, 0);  // busy while the program runs
    bool ok = true;
    const auto runner = [this, &s](const QString& program, const QStringList& args) {
        // The last argument is asked while the program runs, and false ends it. m_stop is read
        // nowhere else, so a click between two programs takes effect when the next one is started.
        return RunProgramResponsive(program, args, QString(), s.Exchange.TimeoutMs, [this] { return !m_stop; });
    };
    try {
        for (TShopStep step : steps) {
            const eshop::TShopStepResult r = eshop::RunShopStep(dmS->SharedDatabase(), s.Exchange, step, runner);
            meVysledky->appendPlainText(r.Message);
            // The remaining steps are dropped after a failure; messages of the steps already done
            // stay in the list.
            if (!r.Ok) {
                ok = false;
                break;
            }
            pbKroky->setValue(pbKroky->value() + 1);
            // Lets the new message and the progress be painted and a click on the stop button
            // arrive before the next step.
            QCoreApplication::processEvents();
        }
        // Reached only when no step failed. The line in the list tells the user that the tick had
        // no effect, and the bar reaches its end.
        if (ok && m_send && s.SendCustomers) {
            meVysledky->appendPlainText(u"Zákazníci se do obchodu neodesílají."_s);
            pbKroky->setValue(pbKroky->value() + 1);
        }
    } catch (...) {
        // The busy state has to be lifted on an exception as well, or closeEvent would go on
        // refusing and the dialog could not be closed.
        SetBusy(false);
        pbZaznamy->setRange(0, 100);
        throw;
    }
    SetBusy(false);
    pbZaznamy->setRange(0, 100);
    pbZaznamy->setValue(0);
    pbKroky->setValue(0);
    // The tables shown in the e-shop data window are read again also after a failed step, because
    // earlier steps of the same run may have changed them.
    if (dmS->qeOrderHeader.Active())
        dmS->qeOrderHeader.Refresh();
    if (dmS->taCustomers.Active())
        dmS->taCustomers.Refresh();
    return ok;
}

void TfmEPrenos::closeEvent(QCloseEvent* event)
{
    // RunExchange is still on the call stack during a run and uses this object, so the window must
    // not go away beneath it.
    if (m_busy) {
        event->ignore();
        return;
    }
    if (!m_settingsFile.isEmpty())
        dataset::GuardedCall([this] {
            // The settings are stored on closing whether or not a run took place, with the values
            // the controls hold now.
            TExIniFile ini(m_settingsFile);
            eshop::WriteShopSettings(ini, Settings());
            ini.UpdateFile();
        });
    TfmAbs::closeEvent(event);
}

void TfmEPrenos::ShowModal()
{
    setWindowModality(Qt::ApplicationModal);
    show();
    btOK->setFocus();
    // An event loop of its own keeps the caller waiting until the window is hidden.
    // WaitForMoreEvents lets it sleep between events instead of spinning.
    while (isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

bool ShowEPrenosDialog(bool send)
{
    if (!dmS)
        return true;
    QString settingsFile;
    // Without an open company of this type, or with one that has no folder, the file name stays
    // empty and the dialog runs on its defaults.
    if (const auto* firma = dynamic_cast<const data::TBoFirma*>(data::CurrentFirma()))
        if (!firma->Adresar().isEmpty())
            settingsFile = eshop::ShopSettingsFileName(data::LocalCompaniesDir(), firma->Adresar());
    // The dialog belongs to this pointer and is freed on return, which is after ShowModal has seen
    // it close.
    shell::TFormPtr<TfmEPrenos> form(shell::CreateForm<TfmEPrenos>(send, settingsFile));
    form->ShowModal();
    return true;
}

void RegisterEPrenosDialog()
{
    // Both commands open the same dialog class; the flag chooses the direction.
    shell::RegisterMainCommand(u"miEOdeslaniDat"_s, [] { ShowEPrenosDialog(true); });
    shell::RegisterMainCommand(u"miEPrijemDat1"_s, [] { ShowEPrenosDialog(false); });
}

void UnregisterEPrenosDialog()
{
    // Empty handlers take both commands back.
    shell::RegisterMainCommand(u"miEOdeslaniDat"_s, {});
    shell::RegisterMainCommand(u"miEPrijemDat1"_s, {});
}

}  // namespace pelorn::invoicing::forms
