/*
 * Asks for a payroll period and creates the monthly wages of that period. CreateMesMzdyCommand
 * does the pre-check and the confirmation, AskAndCreateMesMzdy gets the period from AskMzOb and
 * warns about the planning calendar, and RunCreateMesMzdy steps a TMzCreateRun inside the progress
 * window. The number of wages made is handed back along the same path.
 */
#include "payroll/forms/EMObdobi.h"

#include "data/QBoUser.h"
#include "data/QFirmaIdentity.h"
#include "data/QReportsIni.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FStdCtrls.h"
#include "framework/QFProgress.h"
#include "payroll/data/DataModM.h"
#include "payroll/data/QMWageCreation.h"

#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelorn::payroll {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kObdobiCaption = u"Měsíční mzdy"_s;

// The text must stay a plain whole number, hence the zero decimals: AskMzOb reads it with toInt,
// which gives 0 for a text such as "3.5".
TFEdit* NumberEdit(QWidget* parent, const QString& name)
{
    auto* edit = new TFEdit(parent);
    edit->setObjectName(name);
    edit->SetEditValueType(TEditValueType::evtFloat);
    edit->SetDisplayFormat(u"0"_s);
    edit->SetDecimalPlaces(0);
    return edit;
}

}  // namespace

TfmAskMzOb::TfmAskMzOb(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"fmAskMzOb"_s);
    setWindowTitle(u"Mzdové období"_s);
    laPopis = new QLabel(u"Zadejte mzdové období"_s, this);
    laPopis->setObjectName(u"laPopis"_s);
    laPopis->setWordWrap(true);
    feMes = NumberEdit(this, u"feMes"_s);
    feRok = NumberEdit(this, u"feRok"_s);
    auto* laMes = new QLabel(u"měsíc:"_s, this);
    laMes->setBuddy(feMes);
    auto* laRok = new QLabel(u"rok:"_s, this);
    laRok->setBuddy(feRok);
    btOK = new QPushButton(u"&OK"_s, this);
    btOK->setObjectName(u"btOK"_s);
    btOK->setDefault(true);
    btCancel = new QPushButton(u"&Storno"_s, this);
    btCancel->setObjectName(u"btCancel"_s);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(feMes, &QLineEdit::textChanged, this, &TfmAskMzOb::UpdateOkButton);
    connect(feRok, &QLineEdit::textChanged, this, &TfmAskMzOb::UpdateOkButton);

    auto* period = new QGridLayout;
    period->addWidget(laMes, 0, 0);
    period->addWidget(feMes, 0, 1);
    period->addWidget(laRok, 0, 2);
    period->addWidget(feRok, 0, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(laPopis);
    layout->addLayout(period);
    layout->addLayout(buttons);
    setTabOrder(feMes, feRok);
    setTabOrder(feRok, btOK);
    setTabOrder(btOK, btCancel);
    resize(300, 140);
    // The empty edits have sent no textChanged yet, so the first state of OK is set here.
    UpdateOkButton();
}

// This is the one check of the entry, as AskMzOb converts the texts without testing them again. A
// disabled default button also stops Enter from accepting the dialog.
void TfmAskMzOb::UpdateOkButton() { btOK->setEnabled(IsMzObEntryValid(feMes->text(), feRok->text())); }

// The incoming values of mesic and rok are not used, and on Storno both stay as they were.
bool AskMzOb(const QString& prompt, const QString& section, bool storeFollowing, int& mesic, int& rok)
{
    TExIniFile ini(data::ReportsIniFileName());
    const QDate today = QDate::currentDate();
    TfmAskMzOb dialog;
    if (!prompt.isEmpty())
        dialog.laPopis->setText(prompt);
    // Year and month fall back to today's separately, so a section with one of the two keys still
    // gives a complete period.
    dialog.feRok->setText(QString::number(ini.ReadInteger(section, u"feRok"_s, today.year())));
    dialog.feMes->setText(QString::number(ini.ReadInteger(section, u"feMes"_s, today.month())));
    dialog.UpdateOkButton();
    dialog.feMes->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    mesic = dialog.feMes->text().trimmed().toInt();
    rok = dialog.feRok->text().trimmed().toInt();
    int nextMesic = mesic, nextRok = rok;
    // The output keeps the period entered and only the stored copy moves on: 12/2018 is returned
    // as such while 1/2019 is remembered. This happens on OK, before any wage exists, so stopping
    // the creation later does not bring the old period back.
    if (storeFollowing)
        IncMzOb(nextMesic, nextRok);
    // A settings file that cannot be written costs only the remembered period.
    try {
        ini.WriteInteger(section, u"feRok"_s, nextRok);
        ini.WriteInteger(section, u"feMes"_s, nextMesic);
        ini.UpdateFile();
    } catch (const std::exception&) {
    }
    return true;
}

// Each company remembers its own period; a company with ID 12 uses "AskMzObVM-12", and without an
// open company the ID is 0.
QString AskMzObSectionVM()
{
    const data::TFirmaIdentity* firma = data::CurrentFirma();
    return u"AskMzObVM-"_s + QString::number(firma ? firma->FirmaId() : 0);
}

int RunCreateMesMzdy(TdmM& module, int rok, int mesic)
{
    // The run is declared before the form because the callback below holds a reference to it and
    // must not outlive it.
    TMzCreateRun run(module, rok, mesic);
    shell::TfmProgress form;
    form.Prepare(
        u"Příprava dat"_s, u"Vytvoření měsíčních mezd v období %1.%2"_s.arg(mesic).arg(rok), run.EmployeeCount(),
        [&run](int&, int&, shell::TfmProgress&, void*) {
            QString error;
            run.Step(error);
            // Each failed wage is told at once; the run goes on.
            if (!error.isEmpty())
                MsgBoxError(QString(), error);
            return true;
        },
        nullptr, 100);
    const bool done = form.exec() == IDOK;
    // The run is finished after a stop as well as after a full pass, and before its count is read,
    // so a stopped run still answers with its count.
    run.Finish();
    if (!done)
        MsgBoxInfo(kObdobiCaption, u"Přerušeno vytvoření měsíčních mezd."_s);
    return run.State().Pocet;
}

// On false count is left untouched, but rok and mesic may already hold the new period when the
// clerk declined the calendar warning.
bool AskAndCreateMesMzdy(TdmM& module, int& rok, int& mesic, int& count)
{
    if (!AskMzOb(u"Zadejte mzdové období pro vytvoření měsíčních mezd pracovníkům v pracovním poměru."_s,
                 AskMzObSectionVM(), true, mesic, rok))
        return false;
    // A month the planning calendar does not give would leave every new
    // wage without its fund: the clerk decides.
    if (const dataset::TRefusal missing = CheckPlanKalMzOb(module, rok, mesic))
        if (MsgBoxQuestion(kObdobiCaption, missing.Message() + u"\nChcete přesto mzdy vytvořit?"_s,
                           MB_YESNO | MB_DEFBUTTON2) != IDYES)
            return false;
    // The scope begins after the questions are answered and lasts until the return.
    TWaitCursorScope wait;
    count = RunCreateMesMzdy(module, rok, mesic);
    return true;
}

int CreateMesMzdyCommand(TdmM& module)
{
    if (const dataset::TRefusal refused = CanCreateMesMzdy(module)) {
        if (refused.Code() == kRefusalNoEmployees)
            MsgBoxError(QString(), refused.Message());
        else
            MsgBoxInfo(QString(), refused.Message());
        return 0;
    }
    // "No" is the default button, so a stray Enter does not start a creation for all employees.
    if (MsgBoxQuestion(kObdobiCaption,
                       u"Opravdu vytvořit měsíční mzdy všem pracovníkům, kteří jsou v pracovním poměru a nemají "
                       "vytvořenou měsíční mzdu?"_s,
                       MB_YESNO | MB_DEFBUTTON2) != IDYES)
        return 0;
    int mesic = 0, rok = 0, count = 0;
    // A cancelled period answers 0, the same as a run that made no wage, but without the closing
    // message.
    if (!AskAndCreateMesMzdy(module, rok, mesic, count))
        return 0;
    if (count <= 0)
        MsgBoxInfo(kObdobiCaption,
                   u"Ve mzdovém období %1.%2 nebyly vytvořeny žádné měsíční mzdy. Mzdy všem zaměstnancům za "
                   "toto mzdové období jsou již vytvořené."_s.arg(mesic)
                       .arg(rok));
    else
        MsgBoxInfo(kObdobiCaption,
                   u"Počet vytvořených měsíčních mezd ve mzdovém období %1.%2: %3"_s.arg(mesic).arg(rok).arg(count));
    return count;
}

}  // namespace pelorn::payroll
