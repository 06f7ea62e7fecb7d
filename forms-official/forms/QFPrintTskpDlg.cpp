/*
 * Builds the print dialog from its widgets and runs it in an event loop of its own until it is
 * hidden. The controls hold the user's choices; the methods only read or preset them. A caller
 * sets the page count and options with Setup, calls ShowModal, and then asks GetPageList and
 * PrinterName what was chosen. Each button ends the dialog through End, which stores the result
 * that ShowModal returns. The printer list, the default printer and the set-up dialog come from
 * replaceable functions shared by all instances.
 */
#include "forms-official/forms/QFPrintTskpDlg.h"

#include "forms-official/data/QTskpPageList.h"
#include "forms-official/forms/QTskpMainLink.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "reports/forms/QqrOutput.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace pelorn::forms_official {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kPrintCaption = u"Tisk"_s;

// Created on first use, so a source can be set before any dialog exists. While it is empty, the
// constructor asks QPrinterInfo instead.
std::function<QStringList()>& Printers()
{
    static std::function<QStringList()> printers;
    return printers;
}

std::function<QString()>& DefaultPrinter()
{
    static std::function<QString()> printer;
    return printer;
}

std::function<void(const QString&, QWidget*)>& PrinterSetup()
{
    // Unlike the two sources above, this one starts with a working default, because the
    // "Vl&astnosti" handler calls it without testing it.
    static std::function<void(const QString&, QWidget*)> setup = [](const QString& name, QWidget* parent) {
        QPrinter printer(QPrinterInfo::printerInfo(name));
        QPrintDialog dialog(&printer, parent);
        dialog.exec();
    };
    return setup;
}

}  // namespace

// The constructor reads both functions once, so a new source affects only dialogs made afterwards.
// Passing empty functions brings QPrinterInfo back.
void TfmPrintTskpDlg::SetPrinterSource(std::function<QStringList()> printers, std::function<QString()> defaultPrinter)
{
    Printers() = std::move(printers);
    DefaultPrinter() = std::move(defaultPrinter);
}

// The function must be callable: calling an empty std::function throws std::bad_function_call when
// the button is clicked.
void TfmPrintTskpDlg::SetPrinterSetup(std::function<void(const QString&, QWidget*)> setup)
{
    PrinterSetup() = std::move(setup);
}

TfmPrintTskpDlg::TfmPrintTskpDlg(int tskp, QWidget* parent) : TfmAbs(parent), m_tskp(tskp)
{
    setObjectName(u"fmPrintTskpDlg"_s);
    setWindowTitle(kPrintCaption);

    auto* frPrinter = new QGroupBox(u" Tiskárna "_s, this);
    cbTiskarny = new QComboBox(frPrinter);
    cbTiskarny->setObjectName(u"cbTiskarny"_s);
    // A long printer name or the several lines of the missing-printer text
    // must not widen the dialog past the screen.
    cbTiskarny->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbTiskarny->setMinimumContentsLength(30);
    auto* laTiskarny = new QLabel(u"Výchozí &tiskárna programu"_s, frPrinter);
    laTiskarny->setBuddy(cbTiskarny);
    btVlastnostiTiskarny = new QPushButton(u"Vl&astnosti"_s, frPrinter);
    btVlastnostiTiskarny->setObjectName(u"btVlastnostiTiskarny"_s);
    // Without auto-default the button does not take the default role from btTisk when it gets the
    // focus.
    btVlastnostiTiskarny->setAutoDefault(false);
    auto* printerLayout = new QGridLayout(frPrinter);
    printerLayout->addWidget(laTiskarny, 0, 0, 1, 2);
    printerLayout->addWidget(cbTiskarny, 1, 0);
    printerLayout->addWidget(btVlastnostiTiskarny, 1, 1);

    // The four radio buttons share this parent, and that alone makes them exclude one another.
    auto* frRange = new QGroupBox(u" Rozsah tisku "_s, this);
    rbVse = new QRadioButton(u"&Všechny strany"_s, frRange);
    rbVse->setObjectName(u"rbVse"_s);
    rbLiche = new QRadioButton(u"Jen &liché"_s, frRange);
    rbLiche->setObjectName(u"rbLiche"_s);
    rbSude = new QRadioButton(u"Jen s&udé"_s, frRange);
    rbSude->setObjectName(u"rbSude"_s);
    rbVybrane = new QRadioButton(u"V&ybrané"_s, frRange);
    rbVybrane->setObjectName(u"rbVybrane"_s);
    edVybrane = new QLineEdit(frRange);
    edVybrane->setObjectName(u"edVybrane"_s);
    edVybrane->setToolTip(u"Zadejte čísla nebo rozsah stran\noddělené čárkou. Např. 1,3,5-12."_s);
    // Lets eventFilter switch to rbVybrane as soon as the field gets the focus.
    edVybrane->installEventFilter(this);
    rbVse->setChecked(true);
    auto* rangeLayout = new QGridLayout(frRange);
    rangeLayout->addWidget(rbVse, 0, 0, 1, 2);
    rangeLayout->addWidget(rbLiche, 1, 0, 1, 2);
    rangeLayout->addWidget(rbSude, 2, 0, 1, 2);
    rangeLayout->addWidget(rbVybrane, 3, 0);
    rangeLayout->addWidget(edVybrane, 3, 1);

    auto* frCopies = new QGroupBox(u" Kopie, parametry"_s, this);
    fseKopii = new QSpinBox(frCopies);
    fseKopii->setObjectName(u"fseKopii"_s);
    // The spin box clamps whatever Setup passes: 0 copies become 1 and 150 become 99.
    fseKopii->setRange(1, 99);
    fseKopii->setValue(1);
    auto* laKopii = new QLabel(u"Počet &kopií"_s, frCopies);
    laKopii->setBuddy(fseKopii);
    fckPrintEmptyTskp = new QCheckBox(u"&Zobrazit jako prázdný tiskopis"_s, frCopies);
    fckPrintEmptyTskp->setObjectName(u"fckPrintEmptyTskp"_s);
    fckPrintEmptyTskp->setToolTip(u"Zobrazí, vytiskne prázdný tiskopis bez vyplněných údajů."_s);
    fckColorPrint = new QCheckBox(u"&Barevný tisk"_s, frCopies);
    fckColorPrint->setObjectName(u"fckColorPrint"_s);
    auto* copiesLayout = new QGridLayout(frCopies);
    copiesLayout->addWidget(laKopii, 0, 0);
    copiesLayout->addWidget(fseKopii, 0, 1);
    copiesLayout->addWidget(fckPrintEmptyTskp, 1, 0, 1, 2);
    copiesLayout->addWidget(fckColorPrint, 2, 0, 1, 2);

    btNahled = new QPushButton(u"&Náhled"_s, this);
    btNahled->setObjectName(u"btNahled"_s);
    btNahled->setToolTip(u"Zobrazí náhled všech stran (F6)."_s);
    btTisk = new QPushButton(u"&Tisk"_s, this);
    btTisk->setObjectName(u"btTisk"_s);
    btTisk->setToolTip(u"Vytiskne vybrané strany."_s);
    btTisk->setDefault(true);
    btStorno = new QPushButton(u"&Storno"_s, this);
    btStorno->setObjectName(u"btStorno"_s);
    for (QPushButton* b : {btNahled, btStorno})
        b->setAutoDefault(false);

    auto* middle = new QHBoxLayout;
    middle->addWidget(frRange, 1);
    middle->addWidget(frCopies, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btNahled);
    buttons->addWidget(btTisk);
    buttons->addWidget(btStorno);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frPrinter);
    layout->addLayout(middle);
    layout->addLayout(buttons);

    const QStringList printers = Printers() ? Printers()() : QPrinterInfo::availablePrinterNames();
    const QString defaultPrinter = DefaultPrinter() ? DefaultPrinter()() : QPrinterInfo::defaultPrinterName();
    m_hasPrinter = !printers.isEmpty();
    if (m_hasPrinter) {
        cbTiskarny->addItems(printers);
        // The program's current printer, else the system's default one.
        const TTskpMainLink& link = TskpMainLink();
        // An index outside the list is ignored. With three printers and a current index of 5, the
        // default printer's position is used; if that name is not listed either, indexOf gives -1
        // and max turns it into 0, the first printer.
        const int current = link.PrinterIndex ? link.PrinterIndex() : -1;
        cbTiskarny->setCurrentIndex(current >= 0 && current < printers.size()
                                        ? current
                                        : std::max(0, static_cast<int>(printers.indexOf(defaultPrinter))));
    } else {
        // The text takes the place of a printer name in the list, so code that reads the combo box
        // must test m_hasPrinter first, as PrinterName does.
        cbTiskarny->addItem(reports::qr::NoPrinterText());
        cbTiskarny->setCurrentIndex(0);
    }
    btVlastnostiTiskarny->setEnabled(m_hasPrinter);
    resize(470, 290);

    // setChecked does not emit clicked, so loading the settings or the event filter never moves
    // the focus through this handler.
    for (QRadioButton* rb : {rbVse, rbLiche, rbSude, rbVybrane})
        connect(rb, &QRadioButton::clicked, this, [this] {
            if (rbVybrane->isChecked())
                edVybrane->setFocus();
        });
    // The printer chosen becomes the program's current printer.
    connect(cbTiskarny, &QComboBox::activated, this, [this](int index) {
        if (m_hasPrinter && TskpMainLink().SetPrinterIndex)
            TskpMainLink().SetPrinterIndex(index);
    });
    connect(btVlastnostiTiskarny, &QPushButton::clicked, this, [this] {
        if (m_hasPrinter)
            PrinterSetup()(cbTiskarny->currentText(), this);
    });
    connect(btNahled, &QPushButton::clicked, this, [this] { btNahledClick(); });
    connect(btTisk, &QPushButton::clicked, this, [this] { btTiskClick(); });
    connect(btStorno, &QPushButton::clicked, this, [this] { End(Cancelled); });
}

QString TfmPrintTskpDlg::GetIniSection() { return TfmAbs::GetIniSection() + QString::number(m_tskp); }

void TfmPrintTskpDlg::ReadSettings(TExIniFile& ini)
{
    TfmAbs::ReadSettings(ini);
    const QString section = GetIniSection();
    // Qt does not let the checked button of an exclusive group be unchecked directly, so a stored
    // false for rbVse has no effect until a later true moves the mark. With only rbLiche stored as
    // true, rbVse stays on for two lines and then goes off. If several are true, the last one read
    // wins; if none is, the earlier choice stays.
    rbVse->setChecked(ini.ReadBool(section, u"rbVse"_s, true));
    rbSude->setChecked(ini.ReadBool(section, u"rbSude"_s, false));
    rbLiche->setChecked(ini.ReadBool(section, u"rbLiche"_s, false));
    rbVybrane->setChecked(ini.ReadBool(section, u"rbVybrane"_s, false));
    edVybrane->setText(ini.ReadString(section, u"edVybrane"_s, QString()));
}

void TfmPrintTskpDlg::WriteSettings(TExIniFile& ini)
{
    TfmAbs::WriteSettings(ini);
    const QString section = GetIniSection();
    // Only the page choice is stored here. The copies and the two options are preset by Setup
    // instead.
    ini.WriteBool(section, u"rbVse"_s, rbVse->isChecked());
    ini.WriteBool(section, u"rbSude"_s, rbSude->isChecked());
    ini.WriteBool(section, u"rbLiche"_s, rbLiche->isChecked());
    ini.WriteBool(section, u"rbVybrane"_s, rbVybrane->isChecked());
    ini.WriteString(section, u"edVybrane"_s, edVybrane->text());
}

void TfmPrintTskpDlg::Setup(int pageCount, bool previewAllowed, int copies, bool colourVisible, bool colourChecked,
                            bool emptyVisible, bool emptyChecked)
{
    // The count also limits the typed page list. With 0 the caption shows no range and GetPageList
    // answers "all pages" whatever radio is on.
    m_pageCount = pageCount;
    rbVse->setText(pageCount > 0 ? u"&Všechny strany 1-%1"_s.arg(pageCount) : u"&Všechny strany"_s);
    // This state also governs F6, since btNahledClick tests it.
    btNahled->setEnabled(previewAllowed);
    fckColorPrint->setVisible(colourVisible);
    fckColorPrint->setChecked(colourChecked);
    fckPrintEmptyTskp->setVisible(emptyVisible);
    fckPrintEmptyTskp->setChecked(emptyChecked);
    fseKopii->setValue(copies);
}

// An empty optional means no restriction, which differs from an empty list, where no page was
// picked.
std::optional<QList<int>> TfmPrintTskpDlg::GetPageList() const
{
    if (rbVse->isChecked() || m_pageCount < 1)
        return std::nullopt;
    if (rbVybrane->isChecked()) {
        QList<int> pages;
        // The return value is not needed after Print, because btTiskClick has already let the same
        // text through. After Preview the text has not been checked.
        ParsePageList(edVybrane->text(), m_pageCount, &pages);
        return pages;
    }
    // Only rbLiche and rbSude are left at this point, so "not odd" means even.
    return OddOrEvenPages(m_pageCount, rbLiche->isChecked());
}

QString TfmPrintTskpDlg::PrinterName() const { return m_hasPrinter ? cbTiskarny->currentText() : QString(); }

void TfmPrintTskpDlg::btTiskClick()
{
    // With a null list the call only tests the text; GetPageList parses it again for the numbers.
    if (rbVybrane->isChecked() && !ParsePageList(edVybrane->text(), m_pageCount, nullptr)) {
        MsgBoxError(kPrintCaption, u"Chyba v seznamu stran."_s);
        return;
    }
    End(Print);
}

void TfmPrintTskpDlg::btNahledClick()
{
    // F6 calls this method directly and would otherwise get past the disabled button.
    if (btNahled->isEnabled())
        End(Preview);
}

void TfmPrintTskpDlg::End(TResult result)
{
    // Stored before close, because hiding the window is what lets ShowModal return.
    m_result = result;
    close();
}

TfmPrintTskpDlg::TResult TfmPrintTskpDlg::ShowModal()
{
    // Closing the window by any way other than End leaves this value, so it counts as cancelled.
    // The reset also keeps the answer of an earlier showing from being returned again.
    m_result = Cancelled;
    // Qt applies a change of modality only while the window is hidden, so this must come before
    // show.
    setWindowModality(Qt::ApplicationModal);
    show();
    if (rbVybrane->isChecked())
        edVybrane->setFocus();
    // The nested loop sleeps until an event arrives and ends once the window is hidden. The object
    // must therefore outlive the loop, as the result is read from it afterwards.
    while (isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return m_result;
}

void TfmPrintTskpDlg::FormKeyDown(QKeyEvent* event)
{
    // Only plain F6 is taken; with Shift, Ctrl or Alt the key goes on to the base class.
    if (event->key() == Qt::Key_F6 && event->modifiers() == Qt::NoModifier) {
        event->accept();
        btNahledClick();
        return;
    }
    TfmAbs::FormKeyDown(event);
}

bool TfmPrintTskpDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Clicking or tabbing into the field is enough to choose the selected pages. The event is
    // still passed on, so the field gets its focus as usual.
    if (watched == edVybrane && event->type() == QEvent::FocusIn)
        rbVybrane->setChecked(true);
    return TfmAbs::eventFilter(watched, event);
}

}  // namespace pelorn::forms_official
