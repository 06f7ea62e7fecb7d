/*
 * Runs a three-page wizard that either posts assets to the journal or transfers leasing
 * instalments to receivables and payables, as m_transfer says. Both modes have their panels on the
 * same pages and ShowModePanels shows one set. NextPage and PriorPage move PageIndex and call
 * UpdateButtons, which proposes the period on page 1 and runs the job itself on entering page 2.
 * RunJob reads the entries, calls the data module and gathers the protocol; it processes events
 * between rows, so m_mayClose keeps the window open meanwhile. ShowJZauctPruvForm reuses the one
 * window or makes it, then starts the wizard.
 */
#include "assets/forms/QFJZauctPruv.h"

#include "assets/data/DataModJ.h"
#include "company/forms/QFFirmaNastaveni.h"
#include "data/QAccessEntities.h"
#include "data/QboAccessRights.h"
#include "documents/forms/QCFormServices.h"
#include "foundation/FDateUtils.h"
#include "foundation/FErrors.h"
#include "foundation/FMsgBoxes.h"
#include "framework/QFMsgList.h"
#include "framework/QFShowRTF.h"
#include "platform/dataset/DataSetTypes.h"
#include "reports/forms/QFSestavy.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace pelorn::assets {

using namespace Qt::Literals::StringLiterals;

QPointer<TfmJZauctPruv> fmJZauctPruv;

namespace {

// A static inside a function is built on first use, so the hook can be set without regard to the
// order in which the program's globals are initialised.
std::function<void(TfmJZauctPruv&)>& AfterRowHook()
{
    static std::function<void(TfmJZauctPruv&)> hook;
    return hook;
}

QLabel* Text(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(false);
    return label;
}

QLineEdit* DateEdit(QWidget* parent, const QString& name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    // Ten characters are just the length of a date written as dd.MM.yyyy.
    edit->setMaxLength(10);
    edit->setFixedWidth(96);
    return edit;
}

// A panel of text lines over a row of buttons.
QWidget* TextPanel(QWidget* parent, const QStringList& lines, std::initializer_list<QPushButton*> buttons)
{
    auto* panel = new QWidget(parent);
    auto* layout = new QVBoxLayout(panel);
    for (const QString& line : lines) {
        layout->addWidget(Text(line, panel));
        layout->addSpacing(6);
    }
    auto* row = new QHBoxLayout;
    for (QPushButton* button : buttons) {
        button->setParent(panel);
        row->addWidget(button);
    }
    row->addStretch();
    layout->addLayout(row);
    layout->addStretch();
    return panel;
}

// The button is made without a parent; TextPanel sets one, and elsewhere the layout it is added to
// does.
QPushButton* Button(const QString& name, const QString& caption)
{
    auto* button = new QPushButton(caption);
    button->setObjectName(name);
    return button;
}

// The program's own Exception gives its text directly; for other exceptions the bytes of what()
// are read as UTF-8.
QString MessageOf(const std::exception& e)
{
    if (const auto* own = dynamic_cast<const Exception*>(&e))
        return own->message();
    return QString::fromUtf8(e.what());
}

}  // namespace

// The hook is shared by all windows of the class and runs after each row of a job; an empty
// function turns it off.
void TfmJZauctPruv::SetAfterRowHook(std::function<void(TfmJZauctPruv&)> hook) { AfterRowHook() = std::move(hook); }

// Makes the widgets of both modes at once, so that SetTransfer can turn a living window to the
// other mode by visibility alone. The pages are not started here: StartWizard has to follow.
TfmJZauctPruv::TfmJZauctPruv(bool transfer, QWidget* parent) : TfmAbsMdiPruv(parent), m_transfer(transfer)
{
    setObjectName(u"fmJZauctPruv"_s);
    LastPage = 2;
    auto* main = new QVBoxLayout(paMain);
    nbPages = new QStackedWidget(paMain);
    main->addWidget(nbPages);

    // Page 0: what the wizard does, the check reports and the settings.
    Strana1 = new QWidget(nbPages);
    {
        auto* layout = new QVBoxLayout(Strana1);
        btSestavyKontrol = Button(u"btSestavyKontrol"_s, u"Sestavy &kontrol"_s);
        btPar = Button(u"btPar"_s, u"Nastavení firmy"_s);
        paZauct1 = TextPanel(
            Strana1,
            {u"Než spustíte zaúčtování, zkontrolujte si správné zadání údajů pomocí kontrolních \nsestav ve "
             u"složkách Kontroly pro dlouhodobý majetek, drobný majetek, \nleasingový majetek."_s,
             u"Průvodce zaúčtováním majetku umožní zaúčtovat zařazení, technické zhodnocení, \nodpisy a vyřazení "
             u"dlouhodobého a drobného majetku za požadované období. \nSoučasně se provede zaúčtování splátek a "
             u"daňových nákladů leasingového majetku."_s,
             u"V případě potřeby můžete zkontrolovat nebo upravit dokladové řady pro zaúčtování \nv parametrech pro "
             u"zpracování majetku v Nastavení firmy, část Majetek."_s},
            {btSestavyKontrol, btPar});
        btSestavyKontrolLeas = Button(u"btSestavyKontrolLeas"_s, u"Sestavy &kontrol"_s);
        btParPZ = Button(u"btParPZ"_s, u"Nastavení firmy"_s);
        paPrenos1 = TextPanel(
            Strana1,
            {u"Než spustíte přenos do pohledávek a závazků, zkontrolujte si správné zadání údajů\nv leasingovém "
             u"majetku pomocí kontrolní sestavy ve složce Kontroly."_s,
             u"Průvodce přenosem majetku do pohledávek a závazků umožní vytvořit v pohledávkách \na závazcích "
             u"záznamy splátek leasingu za požadované období. "_s,
             u"V případě potřeby můžete zkontrolovat nebo upravit dokladovou řadu pro přenos do \npohledávek a "
             u"závazků v parametrech pro zpracování majetku v Nastavení firmy, \nčást Majetek."_s},
            {btSestavyKontrolLeas, btParPZ});
        layout->addWidget(paZauct1);
        layout->addWidget(paPrenos1);
        // The buttons of the two modes are separate widgets but share their handlers, which look
        // at m_transfer where the modes differ.
        connect(btSestavyKontrol, &QPushButton::clicked, this, [this] { btSestavyKontrolClick(); });
        connect(btSestavyKontrolLeas, &QPushButton::clicked, this, [this] { btSestavyKontrolClick(); });
        connect(btPar, &QPushButton::clicked, this, [this] { btParClick(); });
        connect(btParPZ, &QPushButton::clicked, this, [this] { btParClick(); });
    }
    nbPages->addWidget(Strana1);

    // Page 1: the period (and the lead days of the due dates).
    Strana2 = new QWidget(nbPages);
    {
        auto* layout = new QVBoxLayout(Strana2);
        auto* dates = new QHBoxLayout;
        laObdobi = new QLabel(Strana2);
        fedDatumOd = DateEdit(Strana2, u"fedDatumOd"_s);
        fedDatumDo = DateEdit(Strana2, u"fedDatumDo"_s);
        // The buddy makes the & key in the label's text, set later by ShowModePanels, move the
        // focus to the first date.
        laObdobi->setBuddy(fedDatumOd);
        dates->addWidget(laObdobi);
        dates->addWidget(fedDatumOd);
        dates->addWidget(new QLabel(u"do"_s, Strana2));
        dates->addWidget(fedDatumDo);
        dates->addStretch();
        layout->addLayout(dates);
        paZauct2 = TextPanel(Strana2,
                             {u"Zaúčtování bude provedeno u majetku, který má datum zařazení, účetního odpisu \nnebo "
                              u"vyřazení v zadaném rozsahu. U leasingového majetku se provede zaúčtování \nsplátek a "
                              u"daňových nákladů s datem v zadaném rozsahu."_s},
                             {});
        paPrenos2 = new QWidget(Strana2);
        {
            auto* l = new QVBoxLayout(paPrenos2);
            auto* lead = new QHBoxLayout;
            auto* label = new QLabel(u"&Datum splatnosti snížit o"_s, paPrenos2);
            fePredstihPZ = new QLineEdit(paPrenos2);
            fePredstihPZ->setObjectName(u"fePredstihPZ"_s);
            fePredstihPZ->setFixedWidth(48);
            label->setBuddy(fePredstihPZ);
            lead->addWidget(label);
            lead->addWidget(fePredstihPZ);
            lead->addWidget(new QLabel(u"dnů oproti splátkovému kalendáři"_s, paPrenos2));
            lead->addStretch();
            l->addLayout(lead);
            l->addWidget(
                Text(u"Přenos do pohledávek a závazků bude proveden u leasingových splátek, které mají "
                     u"\ndatum splátky v zadaném rozsahu. "_s,
                     paPrenos2));
            l->addStretch();
        }
        layout->addWidget(paZauct2);
        layout->addWidget(paPrenos2);
        for (QLineEdit* edit : {fedDatumOd, fedDatumDo})
            connect(edit, &QLineEdit::editingFinished, this, [this, edit] { DateEditExit(edit); });
    }
    nbPages->addWidget(Strana2);

    // Page 2: the run and its result.
    Strana3 = new QWidget(nbPages);
    {
        auto* layout = new QVBoxLayout(Strana3);
        // The members are held by reference, so one loop both creates the widgets of the two modes
        // and fills the member pointers. The connects must stay below the loop, since the buttons
        // do not exist before it has run.
        struct TResultPanel {
            QWidget*& panel;
            const char16_t* title;
            QLabel*& progress;
            const char16_t* progressText;
            QLabel*& result;
            const char16_t* resultText;
            QLabel*& error;
            const char16_t* errorText;
            QLabel*& finish;
            const char16_t* finishText;
            QPushButton*& protocol;
            const char16_t* protocolName;
            QPushButton*& open;
            const char16_t* openName;
            const char16_t* openCaption;
        };
        const TResultPanel panels[] = {
            {paZauct3, u"Zaúčtování majetku", laProbiha, u"Probíhá zaúčtování majetku ...", laVysledek,
             u"Zaúčtování bylo provedeno. Můžete si zobrazit protokol o zaúčtování, případně \nzkontrolovat "
             u"vytvořené záznamy v agendě Interní doklady.",
             laChyba, u"Při zaúčtování se vyskytly chyby!", laDokoncit, u"Tlačítkem \"Dokončit\" ukončíte zaúčtování.",
             btProtokol, u"btProtokol", btOpenID, u"btOpenID", u"&Otevřít interní doklady"},
            {paPrenos3, u"Přenos majetku do pohledávek a závazků", laProbihaPZ,
             u"Probíhá přenos do pohledávek a závazků ...", laVysledekPZ,
             u"Přenos do pohledávek a závazků byl proveden. Můžete si zobrazit protokol o přenosu, \npřípadně "
             u"zkontrolovat vytvořené záznamy v agendě Pohledávky a závazky.",
             laChybaPZ, u"Při přenosu do pohledávek a závazků se vyskytly chyby!", laDokoncitPZ,
             u"Tlačítkem \"Dokončit\" ukončíte přenos do pohledávek a závazků.", btProtokolPZ, u"btProtokolPZ",
             btOpenPZ, u"btOpenPZ", u"&Otevřít pohledávky a závazky"},
        };
        for (const TResultPanel& p : panels) {
            p.panel = new QWidget(Strana3);
            auto* l = new QVBoxLayout(p.panel);
            auto* title = Text(QString::fromUtf16(p.title), p.panel);
            QFont bold = title->font();
            bold.setBold(true);
            title->setFont(bold);
            l->addWidget(title);
            p.progress = Text(QString::fromUtf16(p.progressText), p.panel);
            p.result = Text(QString::fromUtf16(p.resultText), p.panel);
            p.error = Text(QString::fromUtf16(p.errorText), p.panel);
            p.error->setStyleSheet(u"color: red"_s);
            p.finish = Text(QString::fromUtf16(p.finishText), p.panel);
            for (QLabel* label : {p.progress, p.result, p.error, p.finish})
                l->addWidget(label);
            auto* row = new QHBoxLayout;
            p.protocol = Button(QString::fromUtf16(p.protocolName), u"&Zobrazit protokol"_s);
            p.open = Button(QString::fromUtf16(p.openName), QString::fromUtf16(p.openCaption));
            row->addWidget(p.protocol);
            row->addWidget(p.open);
            row->addStretch();
            l->addLayout(row);
            l->addStretch();
            layout->addWidget(p.panel);
        }
        connect(btProtokol, &QPushButton::clicked, this, [this] { btProtokolClick(); });
        connect(btProtokolPZ, &QPushButton::clicked, this, [this] { btProtokolClick(); });
        connect(btOpenID, &QPushButton::clicked, this, [this] { btOpenIDClick(); });
        connect(btOpenPZ, &QPushButton::clicked, this, [this] { btOpenPZClick(); });
    }
    nbPages->addWidget(Strana3);
    resize(640, 360);
    // This has to come last, as it touches the period label and the panels of all three pages.
    ShowModePanels();
}

// A QPointer would empty itself only later, in the base destructors. The test leaves the global
// alone when it already points to another window.
TfmJZauctPruv::~TfmJZauctPruv()
{
    if (fmJZauctPruv == this)
        fmJZauctPruv = nullptr;
}

// Picks the access entity by mode. SetTransfer calls it again, because one window can serve both
// modes and each has its own right.
void TfmJZauctPruv::InitAccessEntity()
{
    m_accessEntity = data::FindAccessEntity(m_transfer ? data::EntityPrenosLeasingu : data::EntityZauctovaniMajetku);
}

// The global is emptied as soon as the form is torn down, so that ShowJZauctPruvForm makes a new
// window instead of bringing this one back to front.
void TfmJZauctPruv::FormDestroy()
{
    TfmAbsMdiPruv::FormDestroy();
    if (fmJZauctPruv == this)
        fmJZauctPruv = nullptr;
}

void TfmJZauctPruv::closeEvent(QCloseEvent* event)
{
    // The job's run holds the data module's tables and units of work.
    if (!m_mayClose) {
        event->ignore();
        return;
    }
    TfmAbsMdiPruv::closeEvent(event);
}

// Turns the window to a mode after checking the right to it. The mode and the entity are set first
// because CheckAccess takes no argument. When it throws EAbort, both are put back, the panels stay
// as they were and false tells the caller not to restart the wizard.
bool TfmJZauctPruv::SetTransfer(bool transfer)
{
    const bool previous = m_transfer;
    m_transfer = transfer;
    InitAccessEntity();
    try {
        CheckAccess();
    } catch (const dataset::EAbort&) {
        m_transfer = previous;
        InitAccessEntity();
        return false;
    }
    ShowModePanels();
    return true;
}

// Has to run whenever m_transfer changes. The window title set here also heads the message boxes
// and the protocol, so they follow the mode.
void TfmJZauctPruv::ShowModePanels()
{
    setWindowTitle(m_transfer ? u"Průvodce přenosem do pohledávek a závazků"_s : u"Průvodce zaúčtováním majetku"_s);
    laObdobi->setText(m_transfer ? u"&Přenést splátky v období od"_s : u"&Zaúčtovat období od"_s);
    for (QWidget* panel : {paZauct1, paZauct2, paZauct3})
        panel->setVisible(!m_transfer);
    for (QWidget* panel : {paPrenos1, paPrenos2, paPrenos3})
        panel->setVisible(m_transfer);
}

// The proposed period and the typed dates go by the same clock, that of the postings.
QDate TfmJZauctPruv::Today() const { return TdmJ::PostingNow().date(); }

// Gives the first day of the previous month. From 31 March, addMonths falls back to the last day
// of February and the day is then set to 1, so the result is 1 February. From 10 January it is 1
// December of the year before.
QDate TfmJZauctPruv::DefaultDatumOd(const QDate& today)
{
    const QDate previous = today.addMonths(-1);
    return QDate(previous.year(), previous.month(), 1);
}

// Gives the last day of the month DefaultDatumOd starts: for 1 April, with 30 days, 29 days are
// added and the result is 30 April. Leap years are covered by daysInMonth.
QDate TfmJZauctPruv::DefaultDatumDo(const QDate& today)
{
    const QDate first = DefaultDatumOd(today);
    return first.addDays(first.daysInMonth() - 1);
}

// Puts the wizard on its first page, both for a new window and for an open one asked for again.
// With no company open it does nothing.
void TfmJZauctPruv::StartWizard()
{
    if (!dmJ || !dmJ->IsFirmaOpen())
        return;
    PageIndex = 0;
    LastPage = 2;
    // No page has been shown yet; the value also makes page 1 propose its period afresh.
    m_lastShown = -1;
    ShowModePanels();
    // The lead days go back to 5 at each start in transfer mode, replacing an earlier entry.
    if (m_transfer)
        fePredstihPZ->setText(u"5"_s);
    ShowCurrentPage();
    UpdateButtons();
    AfterPageChange();
}

void TfmJZauctPruv::ShowCurrentPage()
{
    QWidget* pages[] = {Strana1, Strana2, Strana3};
    nbPages->setCurrentWidget(pages[std::clamp(PageIndex, 0, 2)]);
}

// Leaving page 1 needs valid posting series, and on the last page the same button closes the
// wizard. The new page is shown before UpdateButtons, because entering page 2 runs the job there
// and its progress line must be in view. If that job ends in Back, the wizard is already on page 1
// again when this returns true.
bool TfmJZauctPruv::NextPage()
{
    if (PageIndex == 1 && !CheckSettings())
        return false;
    if (PageIndex >= LastPage) {
        CloseWizard(true);
        return false;
    }
    ++PageIndex;
    ShowCurrentPage();
    UpdateButtons();
    AfterPageChange();
    return true;
}

bool TfmJZauctPruv::PriorPage()
{
    if (PageIndex <= 0)
        return false;
    --PageIndex;
    ShowCurrentPage();
    UpdateButtons();
    AfterPageChange();
    return true;
}

// False keeps NextPage on the page. An empty text from PostingSeriesError means there is nothing
// to report; the test is the same in both modes.
bool TfmJZauctPruv::CheckSettings()
{
    if (!dmJ)
        return false;
    const QString error = dmJ->PostingSeriesError();
    if (error.isEmpty())
        return true;
    // The line names no control: choosing it changes nothing.
    int index = -1;
    shell::ShowMsgListNoIgnore(u"Chyby v nastavení firmy - parametry majetku"_s, {error}, index);
    return false;
}

// Sets the buttons for PageIndex and, for page 2, also does the wizard's work, as the job runs
// inside this call. Until it is updated at the end, m_lastShown holds the page shown before, from
// which page 1 knows how it was reached.
void TfmJZauctPruv::UpdateButtons()
{
    if (!dmJ || !dmJ->IsFirmaOpen())
        return;
    bibDalsi->setText(u"&Další >>"_s);
    bibStorno->setVisible(PageIndex != LastPage);
    switch (PageIndex) {
        case 0:
            bibZpet->setVisible(false);
            bibDalsi->setEnabled(true);
            bibDalsi->setDefault(true);
            break;
        case 1:
            bibZpet->setVisible(true);
            bibZpet->setEnabled(true);
            bibDalsi->setDefault(false);
            // Entered from page 0 or first after a start: the proposed
            // period; back from page 2 the period stays as it was.
            if (m_lastShown <= 0) {
                const QDate today = Today();
                fedDatumOd->setText(DefaultDatumOd(today).toString(u"dd.MM.yyyy"_s));
                fedDatumDo->setText(DefaultDatumDo(today).toString(u"dd.MM.yyyy"_s));
            }
            bibDalsi->setEnabled(!fedDatumOd->text().trimmed().isEmpty() && !fedDatumDo->text().trimmed().isEmpty());
            break;
        case 2: {
            bibDalsi->setText(u"&Dokončit"_s);
            bibDalsi->setDefault(false);
            // Finishing stays off until the job has ended, and the buttons for going back and
            // cancelling are hidden for this page.
            bibDalsi->setEnabled(false);
            bibZpet->setVisible(false);
            bibStorno->setVisible(false);
            for (QLabel* label :
                 {laProbiha, laVysledek, laChyba, laDokoncit, laProbihaPZ, laVysledekPZ, laChybaPZ, laDokoncitPZ})
                label->setVisible(false);
            for (QPushButton* button : {btProtokol, btOpenID, btProtokolPZ, btOpenPZ})
                button->setEnabled(false);
            // RunJob processes events, so the user could close the window in the middle of the
            // job; closeEvent ignores that while this is false.
            m_mayClose = false;
            TJobEnd end = TJobEnd::Failed;
            try {
                end = RunJob();
            } catch (...) {
                // Without this an exception leaving RunJob would leave behind a window that cannot
                // be closed.
                m_mayClose = true;
                throw;
            }
            m_mayClose = true;
            // After a failure the finishing button stays off; the window can still be closed, as
            // m_mayClose is true again.
            if (end != TJobEnd::Failed)
                bibDalsi->setEnabled(true);
            // This must precede PriorPage: page 1 then finds 2 here, keeps the period the user
            // entered and lets it be changed.
            m_lastShown = PageIndex;
            if (end == TJobEnd::Back)
                PriorPage();
            return;
        }
        default:
            break;
    }
    m_lastShown = PageIndex;
}

// Runs the job of the current mode and tells how it ended: Failed for a wrong entry or an
// exception, Back when nothing was found and the user wants another period, otherwise Done. Done
// also covers a run that returned false, whose errors are then shown on the page.
TfmJZauctPruv::TJobEnd TfmJZauctPruv::RunJob()
{
    QLabel* progress = m_transfer ? laProbihaPZ : laProbiha;
    QLabel* result = m_transfer ? laVysledekPZ : laVysledek;
    QLabel* error = m_transfer ? laChybaPZ : laChyba;
    QLabel* finish = m_transfer ? laDokoncitPZ : laDokoncit;
    QPushButton* protocolButton = m_transfer ? btProtokolPZ : btProtokol;
    QPushButton* openButton = m_transfer ? btOpenPZ : btOpenID;
    // The protocol belongs to one run; lines of an earlier one must not mix with it.
    m_protocol.clear();
    progress->setVisible(true);
    // Lets the progress line be painted before the job takes over the thread.
    QCoreApplication::processEvents();

    // What the pages hold, read as the job starts: an entry that is no
    // date or no whole number stops the job before anything is made.
    QDate od, doDne;
    int leadDays = 0;
    try {
        od = ParseDateEntry(fedDatumOd->text(), Today());
        doDne = ParseDateEntry(fedDatumDo->text(), Today());
        if (m_transfer) {
            bool ok = false;
            leadDays = fePredstihPZ->text().trimmed().toInt(&ok);
            // For an empty or wrong text toInt returns 0, which would pass for no lead days; the
            // flag alone tells the two apart.
            if (!ok)
                throw EConvertError(u"'%1' není platné celé číslo"_s.arg(fePredstihPZ->text()));
        }
    } catch (const EConvertError& e) {
        progress->setVisible(false);
        MsgBoxError(windowTitle(), e.message());
        return TJobEnd::Failed;
    }

    TAssetPostingOptions options;
    // The window may be gone after events have been processed, so the callback holds a QPointer
    // and tests it before passing the wizard to the hook.
    QPointer<TfmJZauctPruv> self(this);
    options.AfterRow = [self] {
        // The job runs in the window's own thread; without this the program would not repaint or
        // respond between rows.
        QCoreApplication::processEvents();
        if (self && AfterRowHook())
            AfterRowHook()(*self);
    };
    int count = 0;
    bool ok = false;
    try {
        // Events have been processed since the wizard was started, so the data module is tested
        // again before it is used.
        if (!dmJ)
            throw dataset::EDatabaseError(u"Data majetku nejsou otevřena (není otevřena žádná firma)."_s);
        if (m_transfer) {
            ok = dmJ->TransferLeasingToPZ(dmJ->ParamString(u"DoklRadaPZLeasMaj"_s), leadDays, m_protocol, count, od,
                                          doDne, options);
        } else {
            // One series for all three runs, that of the long-term assets.
            const QString series = dmJ->ParamString(u"DoklRadaUcMaj"_s);
            ok = dmJ->PostAssetsToJournal(series, series, series, od, doDne, m_protocol, count, options);
        }
    } catch (const std::exception& e) {
        // The units committed before the error stay; their lines are in
        // the protocol.
        progress->setVisible(false);
        error->setVisible(true);
        // An error before the first line leaves no protocol to show, and the button then stays
        // off.
        protocolButton->setEnabled(!m_protocol.isEmpty());
        MsgBoxError(windowTitle(), MessageOf(e));
        return TJobEnd::Failed;
    }
    progress->setVisible(false);
    // The question is for a run without errors that found no rows; with errors and a count of 0
    // the error line below is shown instead. Answering no gives Done, which allows finishing but
    // leaves the result line hidden and the protocol button off.
    if (ok && count == 0) {
        const QString question = m_transfer ? u"V zadaném období nejsou žádné záznamy k přenosu. Chcete změnit "
                                              u"období pro přenos?"_s
                                            : u"V zadaném období nejsou žádné záznamy k zaúčtování. Chcete změnit "
                                              u"období pro zaúčtování?"_s;
        return MsgBoxQuestion(windowTitle(), question, MB_YESNO) == IDYES ? TJobEnd::Back : TJobEnd::Done;
    }
    result->setVisible(true);
    // A run can return false without throwing; the result line and the error line are then shown
    // together, and the protocol can be opened.
    error->setVisible(!ok);
    finish->setVisible(true);
    protocolButton->setEnabled(true);
    openButton->setEnabled(true);
    return TJobEnd::Done;
}

// Rewrites a valid entry as dd.MM.yyyy. A wrong one keeps its text, is reported and gets the focus
// back, while an empty field may be left. This does not hold up the wizard, which is why RunJob
// parses both dates again.
void TfmJZauctPruv::DateEditExit(QLineEdit* edit)
{
    if (m_inDateExit || edit->text().trimmed().isEmpty())
        return;
    // The message box and setFocus move the focus while this handler runs, which can bring
    // editingFinished again; the flag stops a nested call from reporting the same entry twice.
    m_inDateExit = true;
    try {
        edit->setText(ParseDateEntry(edit->text(), Today()).toString(u"dd.MM.yyyy"_s));
    } catch (const EConvertError& e) {
        MsgBoxError(windowTitle(), e.message());
        edit->setFocus();
    }
    m_inDateExit = false;
}

void TfmJZauctPruv::btSestavyKontrolClick()
{
    // The manager may be null, and then no group is chosen. The group follows the mode, as both
    // check buttons come here.
    if (reports::TfmSestavy* manager = reports::OpenReportsManager())
        manager->SelectGroup(m_transfer ? u"Leasingovy"_s : u"Dlouhodoby"_s);
}

void TfmJZauctPruv::btParClick() { company::ShowFirmaNastaveniForm(); }

void TfmJZauctPruv::btProtokolClick()
{
    // The lines are joined just for showing; m_protocol keeps them until the next run clears it.
    shell::ShowRtfText(windowTitle(), m_protocol.join(u'\n'), QString(), 0, QString());
}

void TfmJZauctPruv::btOpenIDClick() { documents::forms::ShowCIntDoklForm(); }

void TfmJZauctPruv::btOpenPZClick() { documents::forms::ShowCPZForm(); }

// Returns true when an open window was brought to front, and false both when a window was created
// and when none could be, so false alone does not mean failure. An open window whose user lacks
// the right to the asked mode comes to front in its old mode and on its old page.
bool ShowJZauctPruvForm(bool transfer)
{
    TWaitCursorScope wait;
    if (TfmJZauctPruv* form = fmJZauctPruv.data()) {
        form->ShowAndActivate();
        // A wizard whose job runs is only brought to front.
        if (form->MayClose() && form->SetTransfer(transfer))
            form->StartWizard();
        return true;
    }
    // Tested before the window is made, because StartWizard returns at once with no company open
    // and would leave the pages unprepared.
    if (!dmJ || !dmJ->IsFirmaOpen())
        return false;
    try {
        // A refusal throws before the assignment, so the global stays empty and the next call
        // tries again.
        fmJZauctPruv = shell::CreateForm<TfmJZauctPruv>(transfer);
    } catch (const dataset::EAbort&) {
        return false;  // the refusal was shown
    }
    fmJZauctPruv->ShowAndActivate();
    fmJZauctPruv->StartWizard();
    return false;
}

// Fixes the mode to posting; ShowJPrenosPZForm does the same for the transfer, and both share the
// one window.
bool ShowJZauctovaniForm() { return ShowJZauctPruvForm(false); }

bool ShowJPrenosPZForm() { return ShowJZauctPruvForm(true); }

}  // namespace pelorn::assets
