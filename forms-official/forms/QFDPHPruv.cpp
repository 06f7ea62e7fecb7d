/*
 * Drives a wizard of steps 0 to 5 that checks the documents of a VAT period, generates and sums
 * its records, and prepares the return and the EC sales list. NextPage and PriorPage change
 * PageIndex and then call ShowStepPage, UpdateButtons and AfterPageChange in that order. Leaving
 * step 1 runs the checks unless they are skipped, and entering step 3 runs the computation, whose
 * result in m_computation feeds the group tree, the reports and the form page. Long steps process
 * window events while they run, so m_work and m_stop make closeEvent stop the step instead of
 * closing. The period lock is held from leaving step 1 until step 3 is left.
 */
#include "forms-official/forms/QFDPHPruv.h"

#include "data/DataModLsys.h"
#include "data/QAccessEntities.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QboAccessRights.h"
#include "documents/data/DataModC.h"
#include "forms-official/data/QDphSestavy.h"
#include "forms-official/data/QDphTabulky.h"
#include "forms-official/data/QDphVersion.h"
#include "forms-official/forms/QFKTiskopisy.h"
#include "foundation/FDateUtils.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "framework/QFormServices.h"
#include "framework/QMainCommandRegistry.h"
#include "invoicing/data/DataModS.h"
#include "ledger/data/DataModL.h"
#include "ledger/forms/QFLSkupZazPv.h"
#include "platform/dataset/DataSetTypes.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepPrint.h"
#include "reports/data/QRepRun.h"
#include "reports/functions/QRepFunctionState.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <vector>

namespace pelorn::forms_official {

using namespace Qt::Literals::StringLiterals;

namespace {

// The one open wizard, set by the constructor and given up in DoneWizard. A QPointer also turns
// null when the window is destroyed, so Instance() cannot return a dangling pointer.
QPointer<TfmDPHPruv> s_instance;

const char16_t* const kMonths[] = {u"leden",    u"únor",  u"březen", u"duben", u"květen",   u"červen",
                                   u"červenec", u"srpen", u"září",   u"říjen", u"listopad", u"prosinec"};
const char16_t* const kQuarters[] = {u"I.", u"II.", u"III.", u"IV."};
const char16_t* const kAgendas[] = {u"Přijaté faktury", u"Vydané faktury",  u"Pohledávky a závazky",
                                    u"Pokladna",        u"Bankovní výpisy", u"Interní doklady"};
// Stands in the same order as kAgendas: ComputeVatReturn uses the position of a code here as the
// row of its label and tick on the computation page. A new agenda needs an entry in both arrays
// and a change of the bounds 6 and 7 used with them.
const char16_t* const kAgendaCodes[] = {u"PF", u"VF", u"PZ", u"P", u"B", u"ID"};
constexpr int kReturnRow = 6;  // "Daňové přiznání k DPH" on the computation page

// The minimum date doubles as "no date": at 1.1.1900 Qt shows the special text, so the field looks
// blank. That text is one space because Qt takes an empty one as no special text and would show
// the date.
QDateEdit* DateEdit(QWidget* parent)
{
    auto* e = new QDateEdit(parent);
    e->setDisplayFormat(u"d.M.yyyy"_s);
    e->setCalendarPopup(true);
    e->setSpecialValueText(u" "_s);
    e->setMinimumDate(QDate(1900, 1, 1));
    return e;
}

// An invalid date is stored as the minimum, which DateOf turns back into an invalid QDate. Dates
// of these fields should go through this pair, otherwise a blank field reads as 1.1.1900.
void SetDate(QDateEdit* e, const QDate& date) { e->setDate(date.isValid() ? date : e->minimumDate()); }

QDate DateOf(const QDateEdit* e) { return e->date() == e->minimumDate() ? QDate() : e->date(); }

// A page of the notebook: its name, its grid and the introduction over
// Span columns of the first row.
QGridLayout* Page(QStackedWidget* book, QWidget*& page, const QString& name, const QString& intro, int span)
{
    // The page is handed back through the reference at once, because the callers use it as the
    // parent of the widgets they add to the returned grid.
    page = new QWidget(book);
    page->setObjectName(name);
    auto* l = new QGridLayout(page);
    // With an empty introduction row 0 stays free for the page's own widgets and the span is not
    // used; steps 4 and 5 pass 0 for it.
    if (!intro.isEmpty())
        l->addWidget(new QLabel(intro, page), 0, 0, 1, span);
    book->addWidget(page);
    return l;
}

QLabel* Tick(QWidget* parent)
{
    auto* l = new QLabel(u"✓"_s, parent);
    l->setVisible(false);
    return l;
}

// The long steps' walks under the wizard: its own bar, the window's
// messages between steps, and a close request as the stop.
class TWizardStepRunner : public reports::TStepRunner {
public:
    // Keeps a reference to the stop flag, not a copy, so that a close request arriving during
    // processEvents is seen by the running walk. Both the bar and the flag must outlive the
    // runner.
    TWizardStepRunner(QProgressBar* bar, const bool& stop) : m_bar(bar), m_stop(stop) {}
    bool Run(reports::TStepWalk& walk) override
    {
        // The bar counts in int and the walk in 64 bits, so maximum and position are both cut at 1
        // << 30, that is 1073741824. A longer walk shows a full bar from that count on and still
        // runs to its end.
        m_bar->setMaximum(int(std::min<std::int64_t>(walk.Maximum, 1 << 30)));
        while (walk.Counter < walk.Maximum) {
            if (m_stop)
                return false;
            if (!walk.Step(walk))
                return false;
            // The bound is tested again because Step gets the walk itself and may have moved the
            // counter to the end; an unconditional increment would then pass the maximum.
            if (walk.Counter < walk.Maximum)
                ++walk.Counter;
            // Events are handled after every 16th count and at the end, which keeps the cost per
            // step low. A close request is therefore noticed with a delay: one made during step 17
            // is delivered when the counter reaches 32 and stops the walk before the next step.
            if (walk.Counter % 16 == 0 || walk.Counter == walk.Maximum) {
                m_bar->setValue(int(std::min<std::int64_t>(walk.Counter, 1 << 30)));
                QApplication::processEvents();
            }
        }
        // A stop that arrives with the last processEvents still makes the walk count as
        // interrupted, although its steps have all run. A walk with nothing to do skips the loop
        // and returns by the flag alone.
        return !m_stop;
    }

private:
    QProgressBar* m_bar;
    const bool& m_stop;
};

// The group reports' records: a preview keeps its run while it shows the
// pages, so the records live as long as the program (those no preview
// holds any more are freed when the next one is made).
std::vector<std::unique_ptr<reports::TReportRec>>& ReportRecords()
{
    static std::vector<std::unique_ptr<reports::TReportRec>> records;
    return records;
}

reports::TReportRec& KeepReportRecord(std::unique_ptr<reports::TReportRec> record)
{
    auto& records = ReportRecords();
    // The sweep comes before the push, so the new record cannot be removed by its own
    // registration. The reference returned below survives growth of the vector, as the vector
    // holds pointers, but a later call frees the record unless it is Preparing() by then.
    std::erase_if(records, [](const auto& r) { return !r->Preparing(); });
    records.push_back(std::move(record));
    return *records.back();
}

}  // namespace

TfmDPHPruv* TfmDPHPruv::Instance() { return s_instance.data(); }

// Builds the pages of all steps once and connects them; moving through the wizard afterwards only
// switches, fills and enables what is made here.
TfmDPHPruv::TfmDPHPruv(QWidget* parent) : TfmAbsMdiPruv(parent)
{
    setObjectName(u"fmDPHPruv"_s);
    setWindowTitle(u"Průvodce zpracováním DPH"_s);
    s_instance = this;
    // Both the return and the EC sales list are opened through this callable, so assigning another
    // one redirects the two of them together.
    OpenFormData = [](const QString& data) { OpenTskpWithData(data); };
    auto* main = new QVBoxLayout(paMain);
    nbPages = new QStackedWidget(paMain);
    main->addWidget(nbPages);
    ProgressBar1 = new QProgressBar(paMain);
    ProgressBar1->setVisible(false);
    main->addWidget(ProgressBar1);

    // Step 0: the period.
    {
        QGridLayout* l = Page(nbPages, paObdobi, u"Obdobi"_s,
                              u"Průvodce zpracuje DPH zadaného období: zkontroluje doklady, vytvoří záznamy "
                              u"záznamní povinnosti,\nsečte řádky přiznání a připraví přiznání k DPH a souhrnné "
                              u"hlášení."_s,
                              5);
        l->addWidget(new QLabel(u"měsíc"_s, paObdobi), 1, 0);
        for (int m = 0; m < 12; ++m) {
            rbMesic[m] = new QRadioButton(QString::fromUtf16(kMonths[m]), paObdobi);
            // The months and quarters share one parent, and Qt would treat them as one exclusive
            // group in which the checked button cannot be unchecked in code. SyncPeriodButtons has
            // to be able to clear them all, for example for the period 1.1. to 15.1.
            rbMesic[m]->setAutoExclusive(false);
            // Six months to a column: March (m = 2) goes to row 4, column 1 and September (m = 8)
            // to row 4, column 2.
            l->addWidget(rbMesic[m], 2 + m % 6, 1 + m / 6);
            // Connected to clicked and not to toggled, because SyncPeriodButtons checks the
            // buttons in code; toggled would then call back here and rewrite the dates.
            connect(rbMesic[m], &QRadioButton::clicked, this, [this, m] { rbMesicClick(m + 1); });
        }
        l->addWidget(new QLabel(u"čtvrtletí"_s, paObdobi), 1, 3);
        for (int q = 0; q < 4; ++q) {
            rbCtvrtleti[q] = new QRadioButton(QString::fromUtf16(kQuarters[q]), paObdobi);
            rbCtvrtleti[q]->setAutoExclusive(false);
            l->addWidget(rbCtvrtleti[q], 2 + q, 3);
            connect(rbCtvrtleti[q], &QRadioButton::clicked, this, [this, q] { rbCtvrtletiClick(q + 1); });
        }
        l->addWidget(new QLabel(u"&Období zpracování DPH"_s, paObdobi), 8, 0);
        feDatumOd = DateEdit(paObdobi);
        feDatumDo = DateEdit(paObdobi);
        l->addWidget(feDatumOd, 8, 1);
        l->addWidget(new QLabel(u"-"_s, paObdobi), 8, 2);
        l->addWidget(feDatumDo, 8, 3);
        for (QDateEdit* e : {feDatumOd, feDatumDo})
            connect(e, &QDateEdit::dateChanged, this, [this] { SyncPeriodButtons(); });
    }

    // Steps 1 and 2: the checks.
    {
        QGridLayout* l =
            Page(nbPages, paKontroly, u"Kontroly"_s,
                 u"Kontrola prověří doklady zpracovávaného období, které vstupují do přiznání k DPH."_s, 6);
        l->addWidget(new QLabel(u"Kontrolovaná agenda"_s, paKontroly), 1, 0);
        l->addWidget(new QLabel(u"záznamů"_s, paKontroly), 1, 2);
        l->addWidget(new QLabel(u"chyby"_s, paKontroly), 1, 3);
        l->addWidget(new QLabel(u"varování"_s, paKontroly), 1, 4);
        // RunChecks casts TVatCheckAgenda to this index, so the order of kAgendas has to follow
        // the values of that enumeration.
        for (int a = 0; a < 6; ++a) {
            laAgenda[a] = new QLabel(QString::fromUtf16(kAgendas[a]), paKontroly);
            imAgenda[a] = Tick(paKontroly);
            laPocet[a] = new QLabel(u"..."_s, paKontroly);
            laChyby[a] = new QLabel(u"..."_s, paKontroly);
            laVarovani[a] = new QLabel(u"..."_s, paKontroly);
            l->addWidget(laAgenda[a], 2 + a, 0);
            l->addWidget(imAgenda[a], 2 + a, 1);
            l->addWidget(laPocet[a], 2 + a, 2);
            l->addWidget(laChyby[a], 2 + a, 3);
            l->addWidget(laVarovani[a], 2 + a, 4);
        }
        laVysledek = new QLabel(paKontroly);
        laVysledek->setWordWrap(true);
        l->addWidget(laVysledek, 8, 0, 1, 5);
        btKontrolaReport = new QPushButton(u"Z&obrazit"_s, paKontroly);
        l->addWidget(btKontrolaReport, 8, 5);
        connect(btKontrolaReport, &QPushButton::clicked, this, &TfmDPHPruv::btKontrolaReportClick);
        ckSkipChk = new QCheckBox(u"&vynechat kontrolu"_s, paKontroly);
        l->addWidget(ckSkipChk, 9, 0, 1, 3);
    }

    // Step 3: the computation.
    {
        QGridLayout* l =
            Page(nbPages, paVypocetDPH, u"VypocetDPH"_s,
                 u"Z dokladů období se vytvoří záznamy záznamní povinnosti a sečtou se řádky přiznání."_s, 2);
        for (int a = 0; a < 7; ++a) {
            // kAgendas has six entries, so the seventh row, kReturnRow, must take its text from
            // here and not index the array.
            laVypAgenda[a] = new QLabel(a == kReturnRow ? u"Daňové přiznání k DPH"_s : QString::fromUtf16(kAgendas[a]),
                                        paVypocetDPH);
            imVypAgenda[a] = Tick(paVypocetDPH);
            l->addWidget(laVypAgenda[a], 1 + a, 0);
            l->addWidget(imVypAgenda[a], 1 + a, 1);
        }
        laInfo1 = new QLabel(paVypocetDPH);
        laInfo1->setStyleSheet(u"color: red"_s);
        laInfo2 = new QLabel(paVypocetDPH);
        laNeznameRadky = new QLabel(paVypocetDPH);
        laNeznameRadky->setWordWrap(true);
        laNeznameRadky->setStyleSheet(u"color: red"_s);
        l->addWidget(laInfo1, 8, 0, 1, 2);
        l->addWidget(laInfo2, 9, 0, 1, 2);
        l->addWidget(laNeznameRadky, 10, 0, 1, 2);
    }

    // Step 4: the record groups.
    {
        QGridLayout* l = Page(nbPages, paPlneni, u"Plneni"_s, QString(), 0);
        twSkZazPv = new QTreeWidget(paPlneni);
        twSkZazPv->setHeaderHidden(true);
        twSkZazPv->setContextMenuPolicy(Qt::CustomContextMenu);
        l->addWidget(twSkZazPv, 0, 0, 1, 4);
        l->addWidget(new QLabel(u"řadit podle"_s, paPlneni), 1, 0);
        rbDatumDPH = new QRadioButton(u"d&atum DPH"_s, paPlneni);
        rbDoklad = new QRadioButton(u"d&oklad"_s, paPlneni);
        rbDatumDPH->setChecked(true);
        l->addWidget(rbDatumDPH, 1, 1);
        l->addWidget(rbDoklad, 1, 2);
        btNahled = new QPushButton(u"&Náhled"_s, paPlneni);
        btPrint = new QPushButton(u"&Vytiskout"_s, paPlneni);
        btPrintAll = new QPushButton(u"V&ytiskout vše"_s, paPlneni);
        auto* buttons = new QHBoxLayout;
        for (QPushButton* b : {btNahled, btPrint, btPrintAll})
            buttons->addWidget(b);
        l->addLayout(buttons, 2, 0, 1, 4);
        connect(btNahled, &QPushButton::clicked, this, &TfmDPHPruv::PreviewGroup);
        connect(btPrint, &QPushButton::clicked, this, &TfmDPHPruv::PrintGroup);
        connect(btPrintAll, &QPushButton::clicked, this, [this] { PrintAll(false); });
        // The print and preview buttons depend on the selected group, so each change of selection
        // evaluates them again. While the tree is filled during step 3 the call has no effect, as
        // AfterPageChange returns outside step 4.
        connect(twSkZazPv, &QTreeWidget::currentItemChanged, this, [this] { AfterPageChange(); });
        // A double click and Enter preview the group after the event.
        connect(twSkZazPv, &QTreeWidget::itemActivated, this,
                [this] { QTimer::singleShot(0, this, &TfmDPHPruv::PreviewGroup); });
        pmZazPv = new QMenu(this);
        // The menu acts on the current item of the tree; the point only places the popup. Without
        // a current item no menu is shown.
        connect(twSkZazPv, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
            TSkZazPv* group = SelectedGroup();
            if (!group)
                return;
            // One menu object serves all groups and is filled anew each time, as the enabled
            // actions and the caption of the print mark depend on the group.
            pmZazPv->clear();
            // The same two conditions under which RunGroupReport does any work; for other groups
            // it would return without a message.
            const bool runs = !group->Sestava.isEmpty() && group->MaZaznamy;
            pmZazPv->addAction(u"&Náhled"_s, this, &TfmDPHPruv::PreviewGroup)->setEnabled(runs);
            pmZazPv->addAction(u"&Tisk"_s, this, &TfmDPHPruv::PrintGroup)->setEnabled(runs);
            pmZazPv->addAction(u"N&áhled všeho"_s, this, [this] { PrintAll(true); });
            pmZazPv->addAction(group->Tisknout ? u"Zrušit &příznak vytisknout pro 'Vytisknout vše'"_s
                                               : u"Nastavit &příznak vytisknout pro 'Vytisknout vše'"_s,
                               this, &TfmDPHPruv::TogglePrintMark);
            pmZazPv->addAction(u"&Upravit definici záznamní povinnosti"_s, this, &TfmDPHPruv::miUpravitSkZazPvClick);
            // The requested position of a scroll area is in viewport coordinates, hence the
            // mapping through the viewport and not through the tree itself.
            pmZazPv->popup(twSkZazPv->viewport()->mapToGlobal(at));
        });
    }

    // Step 5: the forms.
    {
        QGridLayout* l = Page(nbPages, paTiskopis, u"Tiskopis"_s, QString(), 0);
        l->addWidget(new QLabel(u"Přiznání k DPH"_s, paTiskopis), 0, 0);
        lbVzoryDPH = new QListWidget(paTiskopis);
        l->addWidget(lbVzoryDPH, 1, 0, 1, 3);
        btCreateTskpDPH = new QPushButton(u"&Vytvořit"_s, paTiskopis);
        l->addWidget(btCreateTskpDPH, 1, 3, Qt::AlignTop);
        l->addWidget(new QLabel(u"Souhrnné hlášení"_s, paTiskopis), 2, 0);
        dbgrSH = new QTableWidget(0, 5, paTiskopis);
        dbgrSH->setHorizontalHeaderLabels({u"Kód"_s, u"DIČ"_s, u"Kód plnění"_s, u"Počet"_s, u"Částka"_s});
        dbgrSH->setEditTriggers(QAbstractItemView::NoEditTriggers);
        dbgrSH->verticalHeader()->setVisible(false);
        l->addWidget(dbgrSH, 3, 0, 1, 3);
        Button1 = new QPushButton(u"&Otevřít"_s, paTiskopis);
        l->addWidget(Button1, 3, 3, Qt::AlignTop);
        laNeuplny = new QLabel(QString::fromUtf16(kVatComputationIncomplete), paTiskopis);
        laNeuplny->setWordWrap(true);
        laNeuplny->setStyleSheet(u"color: red"_s);
        l->addWidget(laNeuplny, 4, 0, 1, 4);
        ckSetObd = new QCheckBox(u"&Použít nové období pro zpracování DPH v Nastavení firmy "_s, paTiskopis);
        l->addWidget(ckSetObd, 5, 0, 1, 4);
        feNoveDatumDPHOd = DateEdit(paTiskopis);
        feNoveDatumDPHDo = DateEdit(paTiskopis);
        l->addWidget(feNoveDatumDPHOd, 6, 0);
        l->addWidget(new QLabel(u"-"_s, paTiskopis), 6, 1);
        l->addWidget(feNoveDatumDPHDo, 6, 2);
        connect(btCreateTskpDPH, &QPushButton::clicked, this, [this] { CreateReturnForm(); });
        connect(lbVzoryDPH, &QListWidget::itemDoubleClicked, this, [this] { CreateReturnForm(); });
        connect(Button1, &QPushButton::clicked, this, [this] { OpenEcList(); });
        connect(dbgrSH, &QTableWidget::cellDoubleClicked, this, [this] { OpenEcList(); });
    }
    resize(640, 460);
    // Has to stay the last call: it runs UpdateButtons, which touches widgets of later pages too,
    // such as btPrint of step 4.
    StartWizard();
}

TfmDPHPruv::~TfmDPHPruv() = default;

// Releases the wizard's own lock and gives up the instance, after which OpenVatReturnWizard makes
// a new window. The comparison keeps a newer wizard registered if one has already taken the place.
void TfmDPHPruv::DoneWizard()
{
    UnlockPeriod();
    if (s_instance == this)
        s_instance = nullptr;
}

QDate TfmDPHPruv::DatumOd() const { return DateOf(feDatumOd); }
QDate TfmDPHPruv::DatumDo() const { return DateOf(feDatumDo); }
// The version follows the first day of the period alone. It decides which definitions of groups
// are used, which form model is offered and whether CreateReturnForm works, so a change of
// feDatumOd can change all three.
QString TfmDPHPruv::Version() const { return GetFormVersion(DatumOd()); }
QString TfmDPHPruv::FromText() const { return CzechDateText(DatumOd()); }
QString TfmDPHPruv::ToText() const { return CzechDateText(DatumDo()); }

// Proposes a period from today's date and from whether the company pays quarterly; without a
// usable company the quarterly flag is false. It then shows step 0 with the same three calls that
// NextPage makes.
void TfmDPHPruv::StartWizard()
{
    PageIndex = 0;
    LastPage = 5;
    const auto* firma = dynamic_cast<const data::TBoFirma*>(data::CurrentFirma());
    const TVatPeriod period = GetDefaultVatPeriod(QDate::currentDate(), firma && firma->CtvrtletniPlatceDPH());
    // Each SetDate can fire dateChanged. Without the flag the buttons would be evaluated between
    // the two calls, with a new first day and an old last day; one explicit sync follows when both
    // dates are in place.
    m_syncing = true;
    SetDate(feDatumOd, period.From);
    SetDate(feDatumDo, period.To);
    m_syncing = false;
    SyncPeriodButtons();
    ShowStepPage();
    UpdateButtons();
    AfterPageChange();
}

// Adds the two check boxes to the settings of the base class, both off when no value is stored.
// The period is not among them here, as StartWizard works it out from the current date.
void TfmDPHPruv::ReadSettings(TExIniFile& ini)
{
    TfmAbsMdiPruv::ReadSettings(ini);
    ckSkipChk->setChecked(ini.ReadBool(GetIniSection(), u"ckSkipChk"_s, false));
    ckSetObd->setChecked(ini.ReadBool(GetIniSection(), u"ckSetObd"_s, false));
    SyncPeriodButtons();
}

void TfmDPHPruv::WriteSettings(TExIniFile& ini)
{
    TfmAbsMdiPruv::WriteSettings(ini);
    ini.WriteBool(GetIniSection(), u"ckSkipChk"_s, ckSkipChk->isChecked());
    ini.WriteBool(GetIniSection(), u"ckSetObd"_s, ckSetObd->isChecked());
}

// Keeps the year of the current first day and falls back to this year when that field is blank.
// With 1.10.2023 in the field, a click on month 2 gives 1.2.2023 to 28.2.2023.
void TfmDPHPruv::rbMesicClick(int month)
{
    const QDate from = DatumOd();
    const int year = from.isValid() ? from.year() : QDate::currentDate().year();
    m_syncing = true;
    SetDate(feDatumOd, QDate(year, month, 1));
    SetDate(feDatumDo, LastDayOfMonth(QDate(year, month, 1)));
    m_syncing = false;
    // Also repairs the clicked button: the buttons are not exclusive, so a click on a month
    // already checked unchecks it, and the sync checks it again from the dates.
    SyncPeriodButtons();
}

// Works like rbMesicClick, with the year taken from the first day: quarter 2 with a first day in
// 2024 gives 1.4.2024 to 30.6.2024.
void TfmDPHPruv::rbCtvrtletiClick(int quarter)
{
    const QDate from = DatumOd();
    const int year = from.isValid() ? from.year() : QDate::currentDate().year();
    m_syncing = true;
    SetDate(feDatumOd, QuarterFirstDay(year, quarter));
    SetDate(feDatumDo, QuarterLastDay(year, quarter));
    m_syncing = false;
    SyncPeriodButtons();
}

// The two dates are the truth and the buttons only reflect them. For 1.1. to 31.3. the first
// quarter is checked and no month; for a range that is neither a whole month nor a whole quarter
// nothing is checked. The flag makes calls during a pair of date changes return at once.
void TfmDPHPruv::SyncPeriodButtons()
{
    if (m_syncing)
        return;
    m_syncing = true;
    const QDate from = DatumOd(), to = DatumDo();
    for (int m = 0; m < 12; ++m)
        rbMesic[m]->setChecked(IsWholeMonth(m + 1, from, to));
    for (int q = 0; q < 4; ++q)
        rbCtvrtleti[q]->setChecked(IsWholeQuarter(q + 1, from, to));
    m_syncing = false;
    // The dates decide about the next button on step 0 only; on other steps its state belongs to
    // UpdateButtons and the running work. A period of a single day is allowed, a reversed or half
    // blank one is not.
    if (PageIndex == 0)
        bibDalsi->setEnabled(from.isValid() && to.isValid() && to >= from);
}

void TfmDPHPruv::ShowStepPage()
{
    // Indexed by PageIndex. Steps 1 and 2 are before and after the checks on one page, so the
    // counts stay in view when the step changes; the clamp keeps the index inside the array.
    QWidget* pages[] = {paObdobi, paKontroly, paKontroly, paVypocetDPH, paPlneni, paTiskopis};
    nbPages->setCurrentWidget(pages[std::clamp(PageIndex, 0, 5)]);
}

void TfmDPHPruv::SetBold(QLabel* label, bool bold)
{
    QFont f = label->font();
    f.setBold(bold);
    label->setFont(f);
}

// Sets the buttons and the page widgets for the step just entered. It relies on PageIndex being
// changed already, and on step 2 also on ErrorsFound being set by RunChecks.
void TfmDPHPruv::UpdateButtons()
{
    SetNextCaption(PageIndex == 5);
    bibStorno->setVisible(PageIndex < 5);
    // A starting value that the cases may take back: step 0 disables the button again for an
    // unusable period and step 2 after errors.
    bibDalsi->setEnabled(true);
    switch (PageIndex) {
        case 0:
            bibZpet->setVisible(false);
            bibDalsi->setDefault(false);
            SyncPeriodButtons();
            break;
        case 1:
            bibZpet->setVisible(true);
            bibZpet->setEnabled(true);
            bibDalsi->setDefault(true);
            // Step 1 is entered again when the user comes back, so the counts, bold names and
            // ticks of the previous check are cleared here.
            for (int a = 0; a < 6; ++a) {
                for (QLabel* l : {laPocet[a], laChyby[a], laVarovani[a]})
                    l->setText(u"..."_s);
                SetBold(laAgenda[a], false);
                imAgenda[a]->setVisible(false);
            }
            laVysledek->setVisible(false);
            ProgressBar1->setVisible(false);
            btKontrolaReport->setVisible(false);
            ckSkipChk->setVisible(true);
            break;
        case 2:
            bibZpet->setVisible(true);
            bibZpet->setEnabled(true);
            // After errors the way forward is closed and cancel becomes the default button; going
            // back stays possible, and a new check can then clear the state.
            bibDalsi->setEnabled(!ErrorsFound);
            (ErrorsFound ? bibStorno : bibDalsi)->setDefault(true);
            ckSkipChk->setVisible(false);
            break;
        case 3:
            bibZpet->setVisible(true);
            for (QLabel* tick : imVypAgenda)
                tick->setVisible(false);
            ProgressBar1->setValue(0);
            ProgressBar1->setVisible(true);
            break;
        case 4:
            bibZpet->setEnabled(true);
            bibDalsi->setDefault(false);
            ProgressBar1->setVisible(false);
            twSkZazPv->setFocus();
            break;
        case 5:
            bibDalsi->setDefault(false);
            // Runs at every entry to step 5, so the proposed new period is computed afresh and
            // replaces dates typed there before going back to step 4.
            FillFormPage();
            lbVzoryDPH->setFocus();
            break;
        default:
            break;
    }
    btPrint->setVisible(PageIndex == 4);
    btPrintAll->setVisible(PageIndex == 4);
}

void TfmDPHPruv::AfterPageChange()
{
    if (PageIndex != 4)
        return;
    const TSkZazPv* group = SelectedGroup();
    const bool runs = group && group->MaZaznamy;
    btPrint->setEnabled(runs);
    btNahled->setEnabled(runs);
    // Needs records in at least one group and no running work. PrintAll therefore calls this
    // method after setting m_work back to None; the other way round the button would stay
    // disabled.
    btPrintAll->setEnabled(m_computation.GroupCount.AnyRecords && m_work == TWork::None);
}

// Decides at the end of step 0 whether the wizard may go on. The wizard holds no lock of its own
// at that point, so one found here comes from elsewhere. True means no lock is in the way, not
// that one was taken; LockPeriod does that when step 1 is left.
bool TfmDPHPruv::HandleExistingLock()
{
    if (!ledger::dmL)
        return true;
    QString info;
    if (!ledger::dmL->IsObdobiDPHLocked(info))
        return true;
    // Breaking another user's lock is for those who may change the
    // company's settings, where the lock is kept.
    if (!data::CurrentUser || !data::CurrentUser->HasRight(data::EntityNastaveniFirmy, data::RightZmenit)) {
        MsgBoxError(windowTitle(), VatLockedRefusalText(info));
        return false;
    }
    // The second button is the default, so a bare Enter keeps the existing lock.
    if (MsgBoxQuestion(windowTitle(), VatLockedQuestionText(info), MB_YESNO | MB_DEFBUTTON2) != IDYES)
        return false;
    ledger::dmL->UnlockObdobiDPH();
    return true;
}

// Takes the lock for the chosen dates and remembers it in m_locked, the only ground on which
// UnlockPeriod releases it. Without the ledger module it reports success with nothing locked; on
// failure it shows the reason and the wizard stays on step 1.
bool TfmDPHPruv::LockPeriod()
{
    if (!ledger::dmL)
        return true;
    const ledger::TObdobiDPHResult r = ledger::dmL->LockObdobiDPH(DatumOd(), DatumDo());
    if (r == ledger::TObdobiDPHResult::Done) {
        m_locked = true;
        return true;
    }
    MsgBoxError(windowTitle(), VatLockErrorText(r));
    return false;
}

void TfmDPHPruv::UnlockPeriod()
{
    // Only the wizard's own lock: one taken by another user stays.
    if (m_locked && ledger::dmL)
        ledger::dmL->UnlockObdobiDPH();
    // Makes the call repeatable: closeEvent and DoneWizard may both come here after a step change
    // has already released the lock.
    m_locked = false;
}

// Runs the checks of all agendas inside the click on the next button and leaves the outcome in
// ErrorsFound and m_checkResult. NextPage moves to step 2 only afterwards, where UpdateButtons
// reads ErrorsFound.
void TfmDPHPruv::RunChecks()
{
    // Has to be set before the first processEvents, since from then on a close request can arrive
    // in the middle of the checks and closeEvent decides by this value.
    m_work = TWork::Checking;
    m_stop = false;
    ckSkipChk->setVisible(false);
    // Events are processed during the checks, so a click on an enabled button would enter NextPage
    // or PriorPage while this call is still running.
    bibDalsi->setEnabled(false);
    bibZpet->setEnabled(false);
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The runner is a local object installed for the whole program, so the one used before is
    // remembered and must be put back before this function ends.
    TWizardStepRunner runner(ProgressBar1, m_stop);
    reports::TStepRunner* previous = &reports::StepRunner();
    reports::SetStepRunner(&runner);
    TVatCheckObserver observer;
    observer.PassStarted = [this](TVatCheckAgenda agenda) {
        SetBold(laAgenda[int(agenda)], true);
        QApplication::processEvents();
    };
    observer.PassFinished = [this](TVatCheckAgenda agenda, const TVatCheckCounts& counts) {
        const int a = int(agenda);
        SetBold(laAgenda[a], false);
        laPocet[a]->setText(QString::number(counts.Records));
        laChyby[a]->setText(QString::number(counts.Errors));
        laVarovani[a]->setText(QString::number(counts.Warnings));
        imAgenda[a]->setVisible(true);
    };
    m_checkResult = {};
    try {
        // Without the invoicing or documents module nothing is checked, and that counts as errors,
        // so the wizard does not go on with unchecked documents. The result then stays as emptied
        // above.
        ErrorsFound = !(invoicing::dmS && documents::dmC) ||
                      !RunVatChecks(*invoicing::dmS, *documents::dmC, DatumOd(), DatumDo(),
                                    reports::ReportWorkDatabase(), data::CurrentWorkDir(), m_checkResult, observer);
    } catch (const std::exception& e) {
        // A failure is turned into an interrupted result and shown on the page with the other
        // outcomes. The handler does not return, because the runner and the cursor below have to
        // be restored on this path too.
        ErrorsFound = true;
        m_checkResult.Interrupted = true;
        m_checkResult.FailureText = QString::fromUtf8(e.what());
    }
    reports::SetStepRunner(previous == &runner ? nullptr : previous);
    QApplication::restoreOverrideCursor();
    bool alarm = false;
    laVysledek->setText(VatCheckResultText(m_checkResult, &alarm));
    laVysledek->setStyleSheet(alarm ? u"color: red"_s : QString());
    laVysledek->setVisible(true);
    // The report lists errors and warnings together, so the button appears as soon as there is one
    // of either.
    btKontrolaReport->setVisible(m_checkResult.Errors + m_checkResult.Warnings > 0);
    ProgressBar1->setVisible(false);
    m_work = TWork::None;
}

// Does the work that belongs to leaving the current step, then shows the next one. False means
// that the page did not change: the lock was refused or could not be taken, or the wizard is
// closing.
bool TfmDPHPruv::NextPage()
{
    switch (PageIndex) {
        case 0:
            if (!HandleExistingLock())
                return false;
            PageIndex = 1;
            break;
        case 1:
            if (!LockPeriod())
                return false;
            // Skipping the checks leads straight to step 3, but the lock above is taken either
            // way, because the computation needs it as well.
            if (ckSkipChk->isChecked()) {
                PageIndex = 3;
            } else {
                ErrorsFound = false;
                RunChecks();
                PageIndex = 2;
            }
            break;
        case 2:
            PageIndex = 3;
            break;
        case 3:
            // The records are generated by now, so steps 4 and 5 work without the lock and other
            // users need not wait for them.
            UnlockPeriod();
            PageIndex = 4;
            break;
        case 4:
            PageIndex = 5;
            break;
        // On step 5 the next button is the finishing one; only this path passes true and may store
        // the new period.
        default:
            CloseWizard(true);
            return false;
    }
    ShowStepPage();
    UpdateButtons();
    AfterPageChange();
    // Comes after the page change because the computation shows its progress on the page of step
    // 3, and after UpdateButtons, which has cleared the ticks. Each entry to step 3 computes
    // again.
    if (PageIndex == 3)
        ComputeVatReturn();
    return true;
}

// Going back does not retrace every step. Step 2 returns to 0, and steps 3 and 4 both return to 1,
// since results and computation are reached only by running their work again through NextPage.
// Steps 2 and 3 hold the lock and release it here; by step 4 it is gone.
bool TfmDPHPruv::PriorPage()
{
    switch (PageIndex) {
        case 1:
            PageIndex = 0;
            break;
        case 2:
            UnlockPeriod();
            PageIndex = 0;
            break;
        case 3:
            UnlockPeriod();
            PageIndex = 1;
            break;
        case 4:
            PageIndex = 1;
            break;
        case 5:
            PageIndex = 4;
            break;
        default:
            return false;
    }
    ShowStepPage();
    UpdateButtons();
    AfterPageChange();
    return true;
}

// The new period is stored only when the wizard was finished and the box is checked. A failure is
// reported, yet the window closes all the same.
void TfmDPHPruv::CloseWizard(bool finished)
{
    if (finished && ckSetObd->isChecked() && ledger::dmL) {
        const ledger::TObdobiDPHResult r =
            ledger::dmL->SetObdobiDPH(DateOf(feNoveDatumDPHOd), DateOf(feNoveDatumDPHDo));
        if (r != ledger::TObdobiDPHResult::Done)
            MsgBoxError(windowTitle(), u"Nové období pro zpracování DPH se nepodařilo nastavit."_s);
    }
    CloseForm();
}

// Long steps process events, so a close can arrive while their code is still on the stack and
// using this window. The request is then only noted in m_stop, and the user has to close again
// once the step has ended.
void TfmDPHPruv::closeEvent(QCloseEvent* event)
{
    if (m_work != TWork::None) {
        // A running step stops instead; the window stays.
        m_stop = true;
        event->ignore();
        return;
    }
    TfmAbsMdiPruv::closeEvent(event);
    // The base class may refuse the close. Unlocking before its answer would leave an open wizard
    // working on a period that others can change.
    if (event->isAccepted())
        UnlockPeriod();
}

// Generates the records of the period, sums them into the lines of the return and keeps everything
// in m_computation. It then rebuilds the group tree and the EC sales list from that result. An
// interrupted or failed run still enables the next button; step 5 refuses to create forms from it.
void TfmDPHPruv::ComputeVatReturn()
{
    bibDalsi->setEnabled(false);
    bibZpet->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    laInfo1->setVisible(false);
    laNeznameRadky->clear();
    laInfo2->setText(QString::fromUtf16(kVatPreparingRecords));
    m_work = TWork::Generating;
    m_stop = false;
    const auto* firma = dynamic_cast<const data::TBoFirma*>(data::CurrentFirma());
    TVatRecordsRun run;
    run.From = DatumOd();
    run.To = DatumDo();
    run.Version = Version();
    run.DphSlovensko = ledger::dmL && ledger::dmL->FirmaBool(u"DPHSlovensko"_s);
    TVatComputationObserver observer;
    QString currentAgenda;
    observer.Generating = [&](const QString& agenda, std::int64_t position, std::int64_t count) {
        // The position in kAgendaCodes is the row: "B" gives 4. An unknown code gives 6, the end
        // of the array, which is also kReturnRow; the test below keeps it from touching that
        // label, while the signal is still sent.
        const int row = int(std::find_if(std::begin(kAgendaCodes), std::end(kAgendaCodes),
                                         [&](const char16_t* c) { return agenda == QStringView(c); }) -
                            std::begin(kAgendaCodes));
        if (row < 6) {
            // On a change of agenda the previous name loses its bold type here as well, in case
            // that agenda never reported its last position.
            if (agenda != currentAgenda) {
                if (!currentAgenda.isEmpty())
                    for (int a = 0; a < 6; ++a)
                        if (currentAgenda == QStringView(kAgendaCodes[a]))
                            SetBold(laVypAgenda[a], false);
                currentAgenda = agenda;
                SetBold(laVypAgenda[row], true);
            }
            // With minimum and maximum both 0 a Qt progress bar turns into an endless busy
            // indicator, so an agenda without records gets a maximum of 1.
            ProgressBar1->setMaximum(int(std::max<std::int64_t>(1, count)));
            ProgressBar1->setValue(int(position));
            // A report of 0 out of 0 also satisfies this, so an agenda without records is ticked
            // and not left looking unfinished.
            if (position == count) {
                imVypAgenda[row]->setVisible(true);
                SetBold(laVypAgenda[row], false);
            }
        }
        emit generationProgressed(agenda, position, count);
        QApplication::processEvents();
        if (m_stop)
            return false;
        return true;
    };
    observer.Summing = [&](int position, int count) {
        // True at the first call only, as m_work changes right here; the text and the bold return
        // line are switched once and the later calls just move the bar.
        if (m_work != TWork::Summing) {
            m_work = TWork::Summing;
            laInfo2->setText(QString::fromUtf16(kVatSummingRecords));
            SetBold(laVypAgenda[kReturnRow], true);
        }
        ProgressBar1->setMaximum(count);
        ProgressBar1->setValue(position);
        QApplication::processEvents();
        return !m_stop;
    };
    // Chooses the table of group definitions for the version before taSkZazPv is passed on as the
    // definitions. With the order reversed the computation could read the groups of the other
    // version.
    if (ledger::dmL)
        ledger::dmL->SetSkZazPvTable(IsEVersion(run.Version));
    dataset::TDataSet* definitions = ledger::dmL ? &ledger::dmL->taSkZazPv : nullptr;
    db::Database* company = reports::FindReportDatabase(QString());
    if (company) {
        m_computation = ComputeVatPeriod(*company, reports::ReportWorkDatabase(), run, definitions, observer);
    } else {
        m_computation = {};
        m_computation.Failure = u"Není otevřena žádná firma."_s;
    }
    m_work = TWork::None;
    if (!m_computation.GroupCount.ErrorText.isEmpty())
        MsgBoxError(windowTitle(), m_computation.GroupCount.ErrorText);
    if (!m_computation.Complete) {
        laInfo1->setText(QString::fromUtf16(kVatGenerationInterrupted));
        laInfo1->setVisible(true);
    }
    if (!m_computation.Failure.isEmpty())
        MsgBoxError(windowTitle(), m_computation.Failure);
    // Amounts on lines the return does not have are listed but do not stop the wizard;
    // CreateReturnForm asks about them again before it leaves them behind.
    if (!m_computation.Lines.Unknown.empty())
        laNeznameRadky->setText(u"Částky na řádcích, které přiznání neobsahuje:\n"_s +
                                DescribeUnknownLines(m_computation.Lines).join(u'\n'));
    // The tree items hold plain pointers into m_computation.Groups, so the tree has to be rebuilt
    // whenever m_computation is replaced, also after a failure.
    FillGroupTree();
    SetBold(laVypAgenda[kReturnRow], false);
    imVypAgenda[kReturnRow]->setVisible(m_computation.Complete);
    // The EC sales list of a complete computation only.
    m_ecSalesList = std::make_unique<TEcSalesList>();
    // An incomplete run leaves the newly made list unbuilt, so sums of partial records cannot
    // reach the sales list, and the list of an earlier run is gone as well.
    if (m_computation.Complete && firma && ledger::dmL) {
        try {
            m_ecSalesList->Build(
                reports::ReportWorkDatabase(), QString::fromLatin1(kZazPvDphTable),
                EcSalesListCompany(*firma, ledger::dmL->taFirma, reports::functions::StateAdviser().Prijmeni),
                DatumOd(), QDate::currentDate());
        } catch (const std::exception& e) {
            MsgBoxError(windowTitle(), QString::fromUtf8(e.what()));
        }
    }
    laInfo2->setText(QString::fromUtf16(kVatComputationDone));
    ProgressBar1->setVisible(false);
    QApplication::restoreOverrideCursor();
    bibDalsi->setEnabled(true);
    bibZpet->setEnabled(true);
    m_stop = false;
}

void TfmDPHPruv::FillGroupTree()
{
    twSkZazPv->setUpdatesEnabled(false);
    twSkZazPv->clear();
    TSkZazPvList* groups = m_computation.Groups.get();
    // Finds a group's item by Skupina. A second group with the same Skupina gets the existing item
    // and no line of its own.
    QHash<QString, QTreeWidgetItem*> nodes;
    QTreeWidgetItem* selected = nullptr;
    // Creates the item of a group after that of its parent, whatever their order in the list. If a
    // child comes first, the call for its parent makes the parent's item, and the loop later finds
    // that one in nodes. The std::function is there so that the lambda can call itself.
    std::function<QTreeWidgetItem*(TSkZazPv&)> node = [&](TSkZazPv& g) -> QTreeWidgetItem* {
        if (QTreeWidgetItem* existing = nodes.value(g.Skupina))
            return existing;
        QTreeWidgetItem* item = nullptr;
        if (g.NadrizenaSkupina)
            item = new QTreeWidgetItem(node(const_cast<TSkZazPv&>(*g.NadrizenaSkupina)));
        else
            item = new QTreeWidgetItem(twSkZazPv);
        item->setText(0, GetNodeCaption(g));
        // Stored as void* and has to be read back as void*, since QVariant::value gives null for
        // another pointer type it cannot convert to. The item does not own the group.
        item->setData(0, Qt::UserRole, QVariant::fromValue<void*>(&g));
        // The mark shows the print mark; it changes through the popup menu only.
        item->setCheckState(0, g.Tisknout ? Qt::Checked : Qt::Unchecked);
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        // Groups without records are only greyed; they can still be selected, so their print mark
        // and definition stay within reach of the menu.
        if (!g.MaZaznamy)
            item->setForeground(0, palette().brush(QPalette::Disabled, QPalette::Text));
        nodes.insert(g.Skupina, item);
        return item;
    };
    if (groups)
        for (int i = 0; i < groups->Count(); ++i)
            node((*groups)[i]);
    for (QTreeWidgetItem* item : nodes) {
        const auto* g = static_cast<TSkZazPv*>(item->data(0, Qt::UserRole).value<void*>());
        const bool runs = !g->Sestava.isEmpty() && g->MaZaznamy;
        item->setExpanded(runs);
    }
    // Goes through the list again and not through the hash, whose order is arbitrary, so that the
    // first suitable group in list order is selected. It needs the finished tree, because
    // childCount() is 0 for any item whose children are not yet added.
    if (groups)
        for (int i = 0; i < groups->Count() && !selected; ++i) {
            const TSkZazPv& g = (*groups)[i];
            QTreeWidgetItem* item = nodes.value(g.Skupina);
            if (item && !g.Sestava.isEmpty() && g.MaZaznamy && item->childCount() == 0)
                selected = item;
        }
    twSkZazPv->setUpdatesEnabled(true);
    if (selected)
        twSkZazPv->setCurrentItem(selected);
    // Selecting an item may scroll the tree down to it; this brings the start of the tree back
    // into view.
    if (twSkZazPv->topLevelItemCount() > 0)
        twSkZazPv->scrollToItem(twSkZazPv->topLevelItem(0));
}

// The pointer belongs to m_computation and is good only until the next computation. It is null
// when no item is current.
TSkZazPv* TfmDPHPruv::SelectedGroup() const
{
    QTreeWidgetItem* item = twSkZazPv->currentItem();
    return item ? static_cast<TSkZazPv*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

// Previews or prints the records of one group. A group without a report or without records is
// passed over silently, so the callers need no test of their own.
void TfmDPHPruv::RunGroupReport(const TSkZazPv& group, bool preview)
{
    if (group.Sestava.isEmpty() || !group.MaZaznamy)
        return;
    auto record = std::make_unique<TReportRecZazPv>(group.Sestava);
    record->Titulek = GetReportTitle(group);
    record->PodminkaZaznamu = GetFullCondition(group);
    // The second field orders records that agree in the first: by date, documents of the same day
    // follow one another by Doklad.
    record->Razeni = rbDatumDPH->isChecked() ? u"DatumDPH,Doklad"_s : u"Doklad,DatumDPH"_s;
    // The record is handed to the program-wide list before the run, because a preview may go on
    // using it after this function has returned. The cast holds since the record was made as
    // TReportRecZazPv just above.
    auto& report = static_cast<TReportRecZazPv&>(KeepReportRecord(std::move(record)));
    db::Database* company = reports::FindReportDatabase(QString());
    if (!company)
        return;
    const QString from = FromText(), to = ToText();
    try {
        reports::RunFilledReport(report, preview, [&](reports::TReportRec&) {
            QString error;
            if (report.PrepareRecords(*company, reports::ReportWorkSchema(), from, to, error))
                return true;
            MsgBoxError(windowTitle(), error);
            return false;
        });
    } catch (const std::exception& e) {
        MsgBoxError(windowTitle(), QString::fromUtf8(e.what()));
    }
}

void TfmDPHPruv::PreviewGroup()
{
    if (const TSkZazPv* g = SelectedGroup())
        RunGroupReport(*g, true);
}

void TfmDPHPruv::PrintGroup()
{
    if (const TSkZazPv* g = SelectedGroup())
        RunGroupReport(*g, false);
}

// Runs the reports of the groups from PrintableGroups one after another, as previews or as prints.
// The step buttons and the tree are disabled for that time, as the events processed between
// reports could otherwise change the step or the selection.
void TfmDPHPruv::PrintAll(bool preview)
{
    if (!m_computation.Groups)
        return;
    bibZpet->setEnabled(false);
    bibDalsi->setEnabled(false);
    twSkZazPv->setEnabled(false);
    ProgressBar1->setValue(0);
    // Keeps the maximum above 0 when no group is marked, as 0 would show the busy indicator.
    ProgressBar1->setMaximum(std::max(1, m_computation.Groups->MarkedCount()));
    ProgressBar1->setVisible(true);
    m_work = TWork::Printing;
    m_stop = false;
    int position = 0;
    for (TSkZazPv* g : m_computation.Groups->PrintableGroups()) {
        RunGroupReport(*g, preview);
        ProgressBar1->setValue(++position);
        QApplication::processEvents();
        // After No the request stays: the question comes again after the
        // next report.
        if (m_stop && MsgBoxQuestion(windowTitle(), u"Opravdu chcete přerušit tisk?"_s) == IDYES)
            break;
    }
    m_work = TWork::None;
    // Taken before the flag is reset below. The closing message appears only if no stop was
    // requested during the run, whatever the user answered to the question.
    const bool stopped = m_stop;
    m_stop = false;
    if (!stopped)
        MsgBoxInfo(windowTitle(), preview ? u"Náhled byl dokončen."_s : u"Tisk byl dokončen."_s);
    ProgressBar1->setVisible(false);
    twSkZazPv->setEnabled(true);
    bibZpet->setEnabled(true);
    bibDalsi->setEnabled(true);
    AfterPageChange();
}

void TfmDPHPruv::TogglePrintMark()
{
    TSkZazPv* group = SelectedGroup();
    if (!group || !ledger::dmL)
        return;
    try {
        ToggleGroupPrintMark(ledger::dmL->taSkZazPv, *group);
    } catch (const std::exception& e) {
        MsgBoxError(windowTitle(), QString::fromUtf8(e.what()));
    }
    // Reads the mark back from the group after the handler too, so the tree shows the state the
    // group really has even when the change failed.
    if (QTreeWidgetItem* item = twSkZazPv->currentItem())
        item->setCheckState(0, group->Tisknout ? Qt::Checked : Qt::Unchecked);
}

// Returns to step 1 and opens the register of groups at the selected one. As the way forward leads
// through step 3 again, an edited definition takes effect in a new computation.
void TfmDPHPruv::miUpravitSkZazPvClick()
{
    const TSkZazPv* group = SelectedGroup();
    // 0 stands for no selected group; the register is then opened without looking up a row.
    const int poradi = group ? group->Poradi : 0;
    const bool v11 = IsEVersion(Version());
    PriorPage();
    ledger::ShowLSkupZazPvForm();
    // The register opens on the groups of the returns from May 2004; an
    // older period edits its own.
    if (ledger::dmL) {
        ledger::dmL->SetSkZazPvTable(v11);
        if (poradi)
            ledger::dmL->taSkZazPv.Locate(u"Poradi"_s, poradi);
    }
}

void TfmDPHPruv::btKontrolaReportClick()
{
    auto& report = KeepReportRecord(std::make_unique<reports::TReportRec>(u"ChybyDPH.QR2"_s, nullptr));
    db::Database* company = reports::FindReportDatabase(QString());
    if (!company)
        return;
    const QString from = FromText(), to = ToText();
    try {
        reports::RunFilledReport(report, true, [&](reports::TReportRec& r) {
            // Preparing this report gives no result to test, so the lambda returns true and a
            // failure can come only as an exception, reported below.
            PrepareVatErrorReport(r, *company, reports::ReportWorkSchema(), from, to);
            return true;
        });
    } catch (const std::exception& e) {
        MsgBoxError(windowTitle(), QString::fromUtf8(e.what()));
    }
}

void TfmDPHPruv::FillFormPage()
{
    const auto* firma = dynamic_cast<const data::TBoFirma*>(data::CurrentFirma());
    // The proposal continues from the last day of the processed period, by quarters for a
    // quarterly payer. Without the ledger an invalid date stands in for the stored start of the
    // period.
    const TVatPeriod next = GetNextVatPeriod(DatumDo(), firma && firma->CtvrtletniPlatceDPH(),
                                             ledger::dmL ? ledger::dmL->FirmaDate(u"ObdobiDPHOd"_s) : QDate());
    SetDate(feNoveDatumDPHOd, next.From);
    SetDate(feNoveDatumDPHDo, next.To);
    const QString model = ReturnModelName(Version());
    if (!model.isEmpty()) {
        lbVzoryDPH->clear();
        lbVzoryDPH->addItem(model);
        lbVzoryDPH->setCurrentRow(0);
    }
    // After an incomplete computation both buttons are off and the warning is shown, but the page
    // can still be used to set the new period.
    const bool complete = m_computation.Complete;
    btCreateTskpDPH->setEnabled(complete && lbVzoryDPH->count() > 0);
    Button1->setEnabled(complete);
    laNeuplny->setVisible(!complete);
    FillEcGrid();
}

void TfmDPHPruv::FillEcGrid()
{
    dbgrSH->setRowCount(0);
    // m_ecSalesList is made in ComputeVatReturn whether or not the run succeeds, and step 5 is
    // reached only through that step, so the pointer is set here.
    dataset::TMemTable& t = m_ecSalesList->mtSHdet;
    if (!t.Active() || t.IsEmpty())
        return;
    t.First();
    while (!t.Eof()) {
        const int row = dbgrSH->rowCount();
        dbgrSH->insertRow(row);
        int column = 0;
        // The order of the fields has to match the header labels given to dbgrSH in the
        // constructor.
        for (const char16_t* f : {u"Kod", u"DIC", u"KodPln", u"Pocet", u"Castka"})
            dbgrSH->setItem(row, column++, new QTableWidgetItem(t.FieldByName(QString::fromUtf16(f))->AsString()));
        t.Next();
    }
}

// Builds the data of the return and hands it to OpenFormData; false means that nothing was opened.
// A double click in the list of models also ends here, past the disabled button, so the conditions
// are tested again.
bool TfmDPHPruv::CreateReturnForm()
{
    if (!m_computation.Complete) {
        MsgBoxError(windowTitle(), QString::fromUtf16(kVatComputationIncomplete));
        return false;
    }
    const QString version = Version();
    if (!IsEVersion(version) || lbVzoryDPH->count() == 0)
        return false;
    // Amounts on unknown lines need an explicit yes; No is the default button, so a bare Enter
    // does not create the form.
    if (!m_computation.Lines.Unknown.empty() &&
        MsgBoxQuestion(windowTitle(), UnknownLinesQuestionText(m_computation.Lines), MB_YESNO | MB_DEFBUTTON2) != IDYES)
        return false;
    const auto* firma = dynamic_cast<const data::TBoFirma*>(data::CurrentFirma());
    if (!firma || !ledger::dmL)
        return false;
    TVatReturnHead head;
    head.From = DatumOd();
    head.To = DatumDo();
    head.Datum = QDate::currentDate();
    head.Sestavil = ReturnCompiledBy(reports::functions::StateAdviser().Prijmeni,
                                     data::CurrentUser ? data::CurrentUser->DisplayName() : QString());
    head.Firma = ReadVatReturnCompany(*firma, *ledger::dmL);
    OpenFormData(BuildReturnFormData(head, m_computation.Lines).join(u"\r\n"_s));
    return true;
}

// A double click in the grid reaches this even while the button is disabled, hence the test of the
// computation here.
bool TfmDPHPruv::OpenEcList()
{
    if (!m_computation.Complete) {
        MsgBoxError(windowTitle(), QString::fromUtf16(kVatComputationIncomplete));
        return false;
    }
    return OpenEcSalesList(*m_ecSalesList, windowTitle(), OpenFormData);
}

// Shows the wizard already open, or makes one if no agenda below has an unsaved record. The result
// is null when an unsaved record is found, after its window was brought forward, or when the
// creation is aborted.
TfmDPHPruv* OpenVatReturnWizard()
{
    if (TfmDPHPruv* form = TfmDPHPruv::Instance()) {
        form->ShowAndActivate();
        return form;
    }
    for (const QString& className : {u"TfmCPZ"_s, u"TfmCBanka"_s, u"TfmCPokladna"_s, u"TfmCIntDokl"_s}) {
        // The search ends at the first form with an unsaved record; further ones come up at the
        // next attempt, after that record is saved.
        shell::TfmAbs* form = shell::FindModuleFormByClassName(className, false);
        if (!form || !shell::HasUnsavedRecord(*form))
            continue;
        form->ShowAndActivate();
        MsgBoxError(QString(),
                    u"Agenda %1 obsahuje neuložený záznam\nUložte rozpracovaný záznam a potom spusťte "
                    u"průvodce zpracováním DPH"_s.arg(form->windowTitle()));
        return nullptr;
    }
    TfmDPHPruv* form = nullptr;
    try {
        form = shell::CreateForm<TfmDPHPruv>();
    } catch (const dataset::EAbort&) {
        return nullptr;
    }
    form->ShowAndActivate();
    return form;
}

void RegisterVatReturnWizardCommands()
{
    shell::RegisterMainCommand(u"miLDPH"_s, [] { OpenVatReturnWizard(); });
}

// Registers an empty handler under the same name, so the command no longer leads to the wizard.
void UnregisterVatReturnWizardCommands() { shell::RegisterMainCommand(u"miLDPH"_s, {}); }

}  // namespace pelorn::forms_official
