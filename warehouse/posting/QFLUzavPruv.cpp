/*
 * Asks for the inputs of a year-end closing and runs it from one modal dialog. The constructor
 * builds the form and decides once whether the warehouse part applies; btProvestClick then checks
 * the inputs, gathers a module for each data module that takes part, asks for confirmation and
 * hands the list to YearEndClosing. Progress comes back through a callback that paints the bar and
 * the label. After a closing that was done, a maintenance routine runs if SetYearEndMaintenance
 * has installed one.
 */
#include "warehouse/posting/QFLUzavPruv.h"

#include "documents/data/DataModC.h"
#include "foundation/FMsgBoxes.h"
#include "ledger/data/DataModL.h"
#include "office/data/DataModK.h"
#include "office/data/QKYearEnd.h"
#include "payroll/data/DataModM.h"
#include "payroll/data/QMYearEnd.h"
#include "platform/db/Database.h"
#include "warehouse/data/DataModSSklad.h"
#include "warehouse/commands/QSYearEnd.h"

#include <QApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace pelorn::warehouse {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kUzavPruvCaption = u"Průvodce datovou uzávěrkou"_s;

// Restores the cursor however the closing ends.
struct TUzavWaitCursor {
    TUzavWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TUzavWaitCursor() { QApplication::restoreOverrideCursor(); }
    // Each destructor takes one cursor off Qt's stack of override cursors, so a copy would take
    // off one that it never put there.
    TUzavWaitCursor(const TUzavWaitCursor&) = delete;
    TUzavWaitCursor& operator=(const TUzavWaitCursor&) = delete;
};

}  // namespace

// The documents module is kept as a reference and the two pointers are not owned, so what they
// refer to must outlive the dialog. With either pointer null the warehouse part is left out.
TfmLUzavPruv::TfmLUzavPruv(documents::TdmC& documents, TdmSSklad* sklad, db::Database* work, QWidget* parent)
    : QDialog(parent), m_documents(documents), m_sklad(sklad), m_work(work)
{
    setObjectName(u"fmLUzavPruv"_s);
    setWindowTitle(kUzavPruvCaption);
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        u"Datová uzávěrka uzavře účetní období k zadanému datu: doklady do tohoto data "
        u"budou odstraněny a zůstatky převedeny do počátečních stavů následujícího dne."_s,
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* form = new QFormLayout;
    feDatum = new QDateEdit(this);
    feDatum->setObjectName(u"feDatum"_s);
    feDatum->setCalendarPopup(true);
    feDatum->setDisplayFormat(u"d.M.yyyy"_s);
    // The end of the company's processed period; without one the last
    // year end before today.
    const QDate periodEnd =
        ledger::dmL && ledger::dmL->IsFirmaOpen() ? ledger::dmL->FirmaDate(u"ZpracovavaneObdobiDo"_s) : QDate();
    // With no company open, or no valid end of period, a dialog opened on 10 March 2025 proposes
    // 31.12.2024.
    feDatum->setDate(periodEnd.isValid() ? periodEnd : QDate(QDate::currentDate().year() - 1, 12, 31));
    form->addRow(u"&Datum uzávěrky:"_s, feDatum);
    edRadaID = new QLineEdit(this);
    edRadaID->setObjectName(u"edRadaID"_s);
    form->addRow(u"Řada &interních dokladů pro počáteční stavy:"_s, edRadaID);
    layout->addLayout(form);

    gbSklad = new QGroupBox(u"Sklad"_s, this);
    gbSklad->setObjectName(u"gbSklad"_s);
    auto* skladForm = new QFormLayout(gbSklad);
    edRadaPrijemek = new QLineEdit(gbSklad);
    edRadaPrijemek->setObjectName(u"edRadaPrijemek"_s);
    skladForm->addRow(u"Řada &příjemek počátečního stavu:"_s, edRadaPrijemek);
    edTypPohybu = new QLineEdit(gbSklad);
    edTypPohybu->setObjectName(u"edTypPohybu"_s);
    skladForm->addRow(u"&Typ pohybu počátečního stavu:"_s, edTypPohybu);
    layout->addWidget(gbSklad);
    // The warehouse part is offered only to a company with stock tables.
    m_warehouse = m_sklad && m_work && m_sklad->IsOpen() && m_sklad->dbS() &&
                  m_sklad->dbS()->tableExists(m_sklad->taSklOperH.TableName());
    // btProvestClick tests the same flag before it dereferences m_sklad and m_work, so the edits
    // of a hidden group are neither checked nor used.
    gbSklad->setVisible(m_warehouse);

    laStav = new QLabel(this);
    laStav->setObjectName(u"laStav"_s);
    layout->addWidget(laStav);
    pbPrubeh = new QProgressBar(this);
    pbPrubeh->setObjectName(u"pbPrubeh"_s);
    pbPrubeh->setVisible(false);
    layout->addWidget(pbPrubeh);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btProvest = new QPushButton(u"&Provést"_s, this);
    btProvest->setObjectName(u"btProvest"_s);
    btProvest->setDefault(true);
    btStorno = new QPushButton(u"&Storno"_s, this);
    btStorno->setObjectName(u"btStorno"_s);
    buttons->addWidget(btProvest);
    buttons->addWidget(btStorno);
    layout->addLayout(buttons);
    // The dialog closes only on true. After a wrong input, a declined question or a failed closing
    // it stays open with the entered values, so the user can correct them and try again.
    connect(btProvest, &QPushButton::clicked, this, [this] {
        if (btProvestClick())
            accept();
    });
    connect(btStorno, &QPushButton::clicked, this, &QDialog::reject);
}

namespace {

// A static inside the function is created at the first call, so the routine can be installed at
// any point of the start-up without depending on the order in which global objects are built. It
// starts out empty.
std::function<void()>& YearEndMaintenance()
{
    static std::function<void()> maintenance;
    return maintenance;
}

}  // namespace

// The order matters: the inputs are checked and the question is asked before YearEndClosing is
// called, so a wrong input or a declined question returns before the closing has begun.
bool TfmLUzavPruv::btProvestClick()
{
    const QDate datum = feDatum->date();
    const QString radaID = edRadaID->text().trimmed();
    const QString radaPrijemek = edRadaPrijemek->text().trimmed();
    const QString typPohybu = edTypPohybu->text().trimmed();
    std::vector<documents::TYearEndModule> modules;
    if (m_warehouse) {
        // The warehouse inputs are checked before anything runs.
        QString message;
        const TdmSSklad::TYearEndInput wrong = m_sklad->CheckYearEndInputs(radaPrijemek, typPohybu, message);
        if (wrong != TdmSSklad::TYearEndInput::None) {
            MsgBoxWarning(kUzavPruvCaption, message);
            (wrong == TdmSSklad::TYearEndInput::Rada ? edRadaPrijemek : edTypPohybu)->setFocus();
            return false;
        }
        modules.push_back(WarehouseYearEndModule(*m_sklad, *m_work, radaPrijemek, typPohybu));
    }
    // The wages are archived, and the vehicle log and the consumption
    // records closed, in the same unit.
    if (payroll::dmM && payroll::dmM->IsFirmaOpen())
        modules.push_back(payroll::PayrollYearEndModule(*payroll::dmM));
    if (office::dmK && office::dmK->IsFirmaOpen())
        modules.push_back(office::OfficeYearEndModule(*office::dmK));
    const QString datumText = datum.toString(u"d.M.yyyy"_s);
    if (MsgBoxQuestion(kUzavPruvCaption,
                       u"Opravdu provést datovou uzávěrku k %1? Doklady do tohoto data budou odstraněny."_s.arg(
                           datumText)) != IDYES)
        return false;
    laStav->setText(u"Probíhá datová uzávěrka ..."_s);
    // This method does not return to the event loop before the closing ends, so an ordinary update
    // would be drawn too late; repaint draws at once.
    laStav->repaint();
    pbPrubeh->setValue(0);
    pbPrubeh->setVisible(true);
    // Each step of the closing is shown as it begins.
    const documents::TYearEndProgress progress = [this](const QString& caption, int step, int count) {
        pbPrubeh->setMaximum(count);
        // The bar counts finished steps: when step 3 of 5 begins it stands at 2.
        pbPrubeh->setValue(step - 1);
        laStav->setText(caption);
        pbPrubeh->repaint();
        laStav->repaint();
    };
    QString error;
    documents::TdmC::TMaintResult result = documents::TdmC::TMaintResult::Refused;
    try {
        // The guard lives only inside the try block, so the normal cursor is back before the
        // handler or a message box below runs.
        TUzavWaitCursor wait;
        result = m_documents.YearEndClosing(radaID, datum, error, modules, progress);
    } catch (const std::exception& e) {
        // The closing's unit was rolled back; what the routine raised is shown.
        error = u"Datová uzávěrka nebyla provedena: %1"_s.arg(QString::fromUtf8(e.what()));
        result = documents::TdmC::TMaintResult::Refused;
    }
    laStav->clear();
    pbPrubeh->setVisible(false);
    if (result != documents::TdmC::TMaintResult::Done) {
        // Tables that could not be prepared are the maintenance's matter.
        const bool unprepared = error == documents::TdmC::YearEndPreparationFailedText();
        MsgBoxError(unprepared ? u"Údržba aditivních změn"_s : kUzavPruvCaption,
                    error.isEmpty() ? u"Datová uzávěrka nebyla provedena."_s : error);
        return false;
    }
    MsgBoxInfo(kUzavPruvCaption, u"Datová uzávěrka k %1 byla provedena."_s.arg(datumText));
    // The totals, turnovers and payment states the closing leaves are
    // rebuilt by the maintenance with re-posting.
    if (YearEndMaintenance())
        YearEndMaintenance()();
    return true;
}

// The new routine replaces the earlier one; an empty function switches the step off.
void SetYearEndMaintenance(std::function<void()> maintenance) { YearEndMaintenance() = std::move(maintenance); }

// exec returns only when the dialog is closed, so the dialog can live on the stack and the
// arguments need to stay valid just for this call.
void ShowLUzavPruvForm(documents::TdmC& documents, TdmSSklad* sklad, db::Database* work)
{
    TfmLUzavPruv dialog(documents, sklad, work, QApplication::activeWindow());
    dialog.exec();
}

}  // namespace pelorn::warehouse
