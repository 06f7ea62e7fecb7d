/*
 * Shows a modal calculator with a VAT page, an adding machine and a classic keypad, and hands the
 * accepted number back to the caller. The pages share one amount, m_value: it is read from the
 * page being left or accepted and written back to all three by SetAllValues. The entry functions
 * create the window, prepare it with one of the init methods, run ShowModal and read the results
 * before the window is destroyed. VAT rows are computed by m_vat and tape lines by m_tape, while
 * the window moves text, focus and keys between them. The tape is printed by free functions that
 * need no window.
 */
#include "framework/QFKalkulacka.h"

#include "data/DataModUtils.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QGRegisters.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "framework/QKalkExpr.h"
#include "framework/QKalkKeypad.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace pelorn::shell {

// Points to the calculator while an entry function runs it and is null otherwise. It does not own
// the window; the TFormPtr in the entry function does.
TfmKalkulacka* fmKalkulacka = nullptr;

namespace {

const QString kCalculatorCaption = QStringLiteral("Kalkulačka");
// Pixel widths of the four VAT grid columns, used when the grid is built and again as defaults
// when the settings hold no width.
const int kDesignedColumnWidths[4] = {177, 58, 44, 70};

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    if (!hint.isEmpty())
        button->setToolTip(hint);
    // An auto-default button in a dialog is pressed by Enter, which would compete with the
    // handling of Enter in FormKeyDown.
    button->setAutoDefault(false);
    return button;
}

// Makes a percent field from 0 to 100 with two decimals. The range is set before the value because
// a spin box clamps to its current range, and Qt's default one ends at 99.99.
QDoubleSpinBox* MakeRateEdit(QWidget* parent, const char* name, const QString& hint, double value)
{
    auto* edit = new QDoubleSpinBox(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setToolTip(hint);
    edit->setDecimals(2);
    edit->setRange(0, 100);
    edit->setValue(value);
    return edit;
}

}  // namespace

TfmKalkulacka::TfmKalkulacka(bool vatOnly, QWidget* parent) : TfmAbs(parent), m_vatOnly(vatOnly)
{
    setObjectName(QStringLiteral("fmKalkulacka"));
    setWindowFlags(Qt::Dialog);
    setWindowTitle(kCalculatorCaption);
    SetBaseCaption(kCalculatorCaption);
    setMinimumSize(380, 113);

    btOK = MakeButton(this, "btOK", QStringLiteral("&OK"), QStringLiteral("Převezme hodnotu nebo výpočet DPH"));
    btStorno = MakeButton(this, "btStorno", QStringLiteral("&Storno"), QStringLiteral("Konec bez převzetí hodnoty"));
    connect(btOK, &QPushButton::clicked, this, [this] { AcceptValue(); });
    connect(btStorno, &QPushButton::clicked, this, [this] { CancelWindow(); });

    cxPageControl1 = new QTabWidget(this);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    cxPageControl1->setTabPosition(QTabWidget::South);
    BuildVatPage();
    BuildAdderPage();
    BuildClassicPage();
    // TPage values serve directly as tab indexes in ActivePage and SetActivePage, so the order of
    // these calls must match the order of the enum.
    cxPageControl1->addTab(cxTabSheetDPH, QStringLiteral("&DPH"));
    cxPageControl1->addTab(cxTabSheetAdder, QStringLiteral("Sčítačk&a"));
    cxPageControl1->addTab(cxTabSheetClassic, QStringLiteral("&Klasická"));
    // The pages are hidden, not removed. They are still built, so SetAllValues can write to them
    // and the tab indexes stay the same.
    if (m_vatOnly) {
        cxPageControl1->setTabVisible(pgAdder, false);
        cxPageControl1->setTabVisible(pgClassic, false);
    }
    // Connected after the tabs are added, because adding the first tab already emits
    // currentChanged and would run PageChanged during construction.
    connect(cxPageControl1, &QTabWidget::currentChanged, this, &TfmKalkulacka::PageChanged);

    auto* column = new QVBoxLayout;
    column->addWidget(btOK);
    column->addWidget(btStorno);
    column->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(cxPageControl1, 1);
    layout->addLayout(column);
    resize(489, 301);
}

TfmKalkulacka::~TfmKalkulacka()
{
    // Clears the global pointer if the window is destroyed while still registered. The comparison
    // keeps a pointer to another calculator intact.
    if (fmKalkulacka == this)
        fmKalkulacka = nullptr;
}

void TfmKalkulacka::BuildVatPage()
{
    cxTabSheetDPH = new QWidget(this);
    cxTabSheetDPH->setObjectName(QStringLiteral("cxTabSheetDPH"));
    auto* laCastka = new QLabel(QStringLiteral("Částka"), cxTabSheetDPH);
    cbValue = new QComboBox(cxTabSheetDPH);
    cbValue->setObjectName(QStringLiteral("cbValue"));
    cbValue->setEditable(true);
    // Qt must not add typed text to the list by itself; PutTextOnTop keeps the history, newest
    // first and without duplicates.
    cbValue->setInsertPolicy(QComboBox::NoInsert);
    cbValue->setMaxVisibleItems(20);
    laCastka->setBuddy(cbValue);
    cxButton1 = MakeButton(cxTabSheetDPH, "cxButton1", QStringLiteral("S&mazat"), QStringLiteral("Esc"));
    cxButton4 = MakeButton(cxTabSheetDPH, "cxButton4", QStringLiteral("Vy&počítat"), QStringLiteral("Enter"));
    connect(cxButton1, &QPushButton::clicked, this, [this] { VatClear(); });
    connect(cxButton4, &QPushButton::clicked, this, [this] { VatCompute(); });
    laKeDni = new QLabel(QStringLiteral("Ke dni"), cxTabSheetDPH);
    laKeDni->hide();
    cxDPHDate = new QDateEdit(cxTabSheetDPH);
    cxDPHDate->setObjectName(QStringLiteral("cxDPHDate"));
    cxDPHDate->hide();

    sgDPH = new QTableWidget(cxTabSheetDPH);
    sgDPH->setObjectName(QStringLiteral("sgDPH"));
    sgDPH->setColumnCount(4);
    sgDPH->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgDPH->setSelectionMode(QAbstractItemView::SingleSelection);
    sgDPH->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgDPH->verticalHeader()->hide();
    sgDPH->setBackgroundRole(QPalette::Button);
    for (int c = 0; c < 4; ++c) {
        sgDPH->setHorizontalHeaderItem(c, new QTableWidgetItem(TKalkVat::HeadingText(c)));
        sgDPH->setColumnWidth(c, kDesignedColumnWidths[c]);
    }
    connect(sgDPH, &QTableWidget::cellDoubleClicked, this, [this](int, int) { AcceptValue(); });

    auto* laSazby = new QLabel(QStringLiteral("Sazby:"), cxTabSheetDPH);
    auto* laS = new QLabel(QStringLiteral("snížená "), cxTabSheetDPH);
    seSazbaS = MakeRateEdit(cxTabSheetDPH, "seSazbaS", QStringLiteral("Snížená sazba"), 5);
    auto* laZ = new QLabel(QStringLiteral("základní"), cxTabSheetDPH);
    seSazbaZ = MakeRateEdit(cxTabSheetDPH, "seSazbaZ", QStringLiteral("Základní sazba"), 19);
    // Connected after MakeRateEdit has set the starting values, so building the page does not
    // trigger a recalculation.
    connect(seSazbaS, &QDoubleSpinBox::valueChanged, this, [this] { RatesChanged(); });
    connect(seSazbaZ, &QDoubleSpinBox::valueChanged, this, [this] { RatesChanged(); });

    auto* top = new QHBoxLayout;
    top->addWidget(laCastka);
    top->addWidget(cbValue, 1);
    top->addWidget(cxButton1);
    top->addWidget(cxButton4);
    top->addWidget(laKeDni);
    top->addWidget(cxDPHDate);
    auto* rates = new QHBoxLayout;
    rates->addWidget(laSazby);
    rates->addWidget(laS);
    rates->addWidget(seSazbaS);
    rates->addWidget(new QLabel(QStringLiteral("%"), cxTabSheetDPH));
    rates->addWidget(laZ);
    rates->addWidget(seSazbaZ);
    rates->addWidget(new QLabel(QStringLiteral("%"), cxTabSheetDPH));
    rates->addStretch();
    auto* page = new QVBoxLayout(cxTabSheetDPH);
    page->addLayout(top);
    page->addWidget(sgDPH, 1);
    page->addLayout(rates);
}

void TfmKalkulacka::BuildAdderPage()
{
    cxTabSheetAdder = new QWidget(this);
    cxTabSheetAdder->setObjectName(QStringLiteral("cxTabSheetAdder"));
    ceSumCastka = new QLineEdit(cxTabSheetAdder);
    ceSumCastka->setObjectName(QStringLiteral("ceSumCastka"));
    ceSumCastka->setAlignment(Qt::AlignRight);
    // An amount: digits in groups, a sign and one decimal separator.
    ceSumCastka->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^-?[0-9 \u00A0\u202F]{0,18}([.,][0-9]{0,6})?$")), ceSumCastka));
    cxMemo = new QPlainTextEdit(cxTabSheetAdder);
    cxMemo->setObjectName(QStringLiteral("cxMemo"));
    cxMemo->setReadOnly(true);
    cxMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(13);
    cxMemo->setFont(fixed);
    // The tab stop distance is in pixels, so it is derived from the font: twelve digit widths. A
    // change of font above carries over to it.
    cxMemo->setTabStopDistance(QFontMetrics(fixed).horizontalAdvance(QLatin1Char('0')) * 12);
    cxButton6 = MakeButton(cxTabSheetAdder, "cxButton6", QStringLiteral("Vy&počítat"), QString());
    cxButton2 = MakeButton(cxTabSheetAdder, "cxButton2", QStringLiteral("+"), QString());
    cxButton3 = MakeButton(cxTabSheetAdder, "cxButton3", QStringLiteral("-"), QString());
    cxButton7 = MakeButton(cxTabSheetAdder, "cxButton7", QStringLiteral("S&mazat"), QStringLiteral("Esc"));
    cxButton8 = MakeButton(cxTabSheetAdder, "cxButton8", QStringLiteral("Vy&tisknout"), QString());
    connect(cxButton6, &QPushButton::clicked, this, [this] { TapeTotal(); });
    connect(cxButton2, &QPushButton::clicked, this, [this] { TapeAdd(); });
    connect(cxButton3, &QPushButton::clicked, this, [this] { TapeSubtract(); });
    connect(cxButton7, &QPushButton::clicked, this, [this] { TapeClear(); });
    connect(cxButton8, &QPushButton::clicked, this, [this] { TapePrint(); });

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cxButton6);
    buttons->addWidget(cxButton2);
    buttons->addWidget(cxButton3);
    buttons->addWidget(cxButton7);
    buttons->addWidget(cxButton8);
    buttons->addStretch();
    auto* left = new QVBoxLayout;
    left->addWidget(ceSumCastka);
    left->addWidget(cxMemo, 1);
    auto* page = new QHBoxLayout(cxTabSheetAdder);
    page->addLayout(left, 1);
    page->addLayout(buttons);
}

void TfmKalkulacka::BuildClassicPage()
{
    cxTabSheetClassic = new QWidget(this);
    cxTabSheetClassic->setObjectName(QStringLiteral("cxTabSheetClassic"));
    edDisplay = new QLineEdit(QStringLiteral("0"), cxTabSheetClassic);
    edDisplay->setObjectName(QStringLiteral("edDisplay"));
    edDisplay->setReadOnly(true);
    edDisplay->setAlignment(Qt::AlignRight);
    dxCalculator = new TKalkKeypad(cxTabSheetClassic);
    dxCalculator->setObjectName(QStringLiteral("dxCalculator"));
    dxCalculator->SetDisplay(edDisplay);
    // The display never keeps the focus: the keypad takes the keys.
    edDisplay->setFocusPolicy(Qt::NoFocus);
    auto* page = new QVBoxLayout(cxTabSheetClassic);
    page->addWidget(edDisplay);
    page->addWidget(dxCalculator, 1);
}

// --- entry preparation ----------------------------------------------------------------------

void TfmKalkulacka::InitCalculator(double initialValue)
{
    // The order matters: the amount comes first because filling the grid computes from it, then
    // the rates of the date, and last SetupVatGrid, which selects a row and so needs the rows to
    // exist.
    m_value = initialValue;
    SetAllValues(m_value);
    SetVatDate(QDate::currentDate());
    SetupVatGrid(false, data::FirmaVatFlags().ZaokDPHNahoru, true);
}

void TfmKalkulacka::InitVatCalculator(bool reduced, const QDate& vatDate, double initialAmount, bool slovak)
{
    // The mode is set before anything else asks m_vat for rates, row count or labels. An invalid
    // date falls back to today, and reduced only influences which row is selected at first.
    m_vat.SetSlovakMode(slovak);
    m_value = initialAmount;
    SetAllValues(m_value);
    SetVatDate(vatDate.isValid() ? vatDate : QDate::currentDate());
    SetupVatGrid(reduced, data::FirmaVatFlags().ZaokDPHNahoru, true);
}

int TfmKalkulacka::ShowModal()
{
    // Zero equals QDialog::Rejected, so a window closed by its frame, without CloseWith, counts as
    // cancelled.
    m_result = 0;
    setWindowModality(Qt::ApplicationModal);
    show();
    // The window closes itself (OK, Storno, the keys); the application's
    // events run here until then.
    QPointer<TfmKalkulacka> self(this);
    // Visibility ends the loop, and WaitForMoreEvents sleeps between events instead of spinning.
    // The guarded pointer is tested first because a handled event may delete the window, after
    // which no member may be read.
    while (self && isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!self)
        return 0;
    return m_result;
}

void TfmKalkulacka::CloseWith(int result)
{
    // The result is stored before close, since hiding the window is what lets ShowModal return it.
    m_result = result;
    close();
}

void TfmKalkulacka::showEvent(QShowEvent* event)
{
    // Each show starts with an empty tape and the focus in the entry of the active page.
    TfmAbs::showEvent(event);
    ResetPage();
}

// --- pages ----------------------------------------------------------------------------------------

TfmKalkulacka::TPage TfmKalkulacka::ActivePage() const { return static_cast<TPage>(cxPageControl1->currentIndex()); }

void TfmKalkulacka::SetActivePage(TPage page)
{
    // A VAT-only window refuses the hidden pages. Otherwise a real change of index emits
    // currentChanged, so PageChanged carries the value over.
    if (m_vatOnly && page != pgDPH)
        return;
    cxPageControl1->setCurrentIndex(page);
}

void TfmKalkulacka::PageChanged(int index)
{
    // The value travels with the user from the page left to the new one.
    double value = m_value;
    // The tab widget already reports the new page here, so the page left is known only from
    // m_currentPage. If its text cannot be read, for example an unfinished "2*(", the last good
    // m_value is carried over without a message.
    QString error;
    if (ReadPageValue(m_currentPage, value, error))
        m_value = value;
    m_currentPage = index;
    SetAllValues(m_value);
    // An Enter pressed on the old page must not pair with the first Enter on the new one and close
    // the window.
    m_enterPending = false;
    ResetPage();
}

bool TfmKalkulacka::ReadPageValue(int page, double& value, QString& error) const
{
    // Reads one page without changing the window. On failure it returns false with the reason in
    // error and leaves value as the caller set it. The caller decides whether to show the error,
    // as AcceptValue does, or to ignore it, as PageChanged does.
    switch (page) {
        case pgClassic: {
            bool ok = false;
            const double v = dxCalculator->Value(&ok);
            if (!ok) {
                error = dxCalculator->DisplayText();
                return false;
            }
            value = v;
            return true;
        }
        case pgAdder:
            // The adding machine has no failing case here: whatever StrToFloatLoose makes of the
            // field is taken as the amount.
            value = AdderAmount();
            return true;
        default: {
            const QString text = cbValue->currentText().trimmed();
            // An empty entry counts as zero, not as an error.
            if (text.isEmpty()) {
                value = 0;
                return true;
            }
            bool ok = false;
            // A plain number is tried first and only other text goes to the expression evaluator,
            // so "100" is taken directly and "100*2" is computed to 200.
            const double number = StrToFloatLoose(text, &ok);
            if (ok) {
                value = number;
                return true;
            }
            const TExprResult r = EvaluateArithmetic(text);
            if (!r.Ok) {
                error = r.Error;
                return false;
            }
            value = r.Value;
            return true;
        }
    }
}

bool TfmKalkulacka::ReadValue()
{
    // The silent counterpart of AcceptValue: when the active page cannot be read, m_value keeps
    // its previous amount and no message appears.
    double value = m_value;
    QString error;
    if (!ReadPageValue(ActivePage(), value, error))
        return false;
    m_value = value;
    return true;
}

void TfmKalkulacka::SetAllValues(double x)
{
    // Writes the amount to the three pages at once, so whichever is opened next already shows it.
    // The VAT grid is not refilled here; VatCompute and the init methods do that afterwards.
    m_value = x;
    dxCalculator->SetValue(x);
    ShowAdderAmount(x);
    cbValue->setEditText(CalcFloatToStr(x));
}

// The adding machine keeps its amount only as the text of the field, so this reads back either
// what the user typed or what ShowAdderAmount formatted.
double TfmKalkulacka::AdderAmount() const { return StrToFloatLoose(ceSumCastka->text()); }

void TfmKalkulacka::ShowAdderAmount(double value) { ceSumCastka->setText(FormatAmountN(value)); }

void TfmKalkulacka::ResetPage()
{
    // The tape does not survive a page change or a new show of the window, whichever page is
    // active. The entry text is selected so that the first typed digit replaces it.
    m_tape.Clear();
    ShowTape();
    switch (ActivePage()) {
        case pgClassic:
            dxCalculator->setFocus();
            break;
        case pgAdder:
            ceSumCastka->selectAll();
            ceSumCastka->setFocus();
            break;
        default:
            if (cbValue->lineEdit())
                cbValue->lineEdit()->selectAll();
            cbValue->setFocus();
            break;
    }
}

// --- VAT page --------------------------------------------------------------------------------------

void TfmKalkulacka::SetVatDate(const QDate& date)
{
    // The present rates of m_vat are the fallback. They are replaced only when the databases are
    // set and the lookup for the date succeeds; otherwise the rates stay and the marks are empty.
    m_vatDate = date;
    cxDPHDate->setDate(date);
    double basic = m_vat.BasicRate();
    double reduced = m_vat.ReducedRate();
    QString markZ, markS, mark0;
    if (data::GeneralDatabasesSet()) {
        double z = 0, s = 0;
        if (data::GetVatRatesAndMarksAtDate(date, z, s, markZ, markS, mark0)) {
            basic = z;
            reduced = s;
        }
    }
    // setValue emits valueChanged, and RatesChanged would then pass on a half-updated pair, the
    // new reduced rate with the old basic one. The lock holds it back until both fields are set.
    ++m_rateLock;
    seSazbaS->setValue(reduced);
    seSazbaZ->setValue(basic);
    --m_rateLock;
    // The rates come from the local values, not from the spin boxes, which round to two decimals,
    // and only this call passes the marks.
    m_vat.SetRates(reduced, basic, markS, markZ);
    FillVatGrid(true);
}

void TfmKalkulacka::SetupVatGrid(bool reduced, bool roundUp, bool fromTotal)
{
    // Rows are created and sized before the selection, because the initial row can be selected
    // only once it exists.
    sgDPH->setRowCount(m_vat.LastRow());
    const int height = QFontMetrics(sgDPH->font()).height() + 4;
    for (int r = 0; r < sgDPH->rowCount(); ++r)
        sgDPH->setRowHeight(r, height);
    for (int c = 0; c < 4; ++c)
        sgDPH->horizontalHeaderItem(c)->setText(TKalkVat::HeadingText(c));
    FillVatGrid(true);
    SelectVatRow(m_vat.InitialRow(reduced, roundUp, fromTotal));
}

QString TfmKalkulacka::VatCellText(int column, int row) const
{
    // Rows are counted as in m_vat: row 0 is the heading and data starts at 1. Column 0 holds
    // labels, the other columns formatted amounts.
    if (row == 0)
        return TKalkVat::HeadingText(column);
    if (column == 0)
        return m_vat.RowLabel(row);
    return FormatAmountN(VatCellValue(column, row));
}

void TfmKalkulacka::FillVatGrid(bool withLabels)
{
    // Without labels, column 0 is skipped, which suits a change of amount alone. New rows need a
    // fill with labels, or their first cell has no item.
    if (sgDPH->rowCount() != m_vat.LastRow())
        sgDPH->setRowCount(m_vat.LastRow());
    for (int row = 1; row <= m_vat.LastRow(); ++row) {
        for (int column = withLabels ? 0 : 1; column < 4; ++column) {
            // The table counts rows from 0 and m_vat from 1, so m_vat row 1 goes to table row 0.
            // Items are created once, then owned by the table and reused.
            QTableWidgetItem* item = sgDPH->item(row - 1, column);
            if (!item) {
                item = new QTableWidgetItem;
                item->setTextAlignment(column == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                                   : Qt::AlignRight | Qt::AlignVCenter);
                sgDPH->setItem(row - 1, column, item);
            }
            item->setText(VatCellText(column, row));
        }
    }
}

int TfmKalkulacka::SelectedVatRow() const
{
    // Converts to the numbering of m_vat: table row 2 gives 3. With no current row Qt reports -1
    // and the result is 0, which is not a data row.
    const int row = sgDPH->currentRow();
    return row < 0 ? 0 : row + 1;
}

void TfmKalkulacka::SelectVatRow(int row)
{
    // A row out of range leaves the selection unchanged.
    if (row < 1 || row > m_vat.LastRow())
        return;
    // The current cell is what SelectedVatRow reads back; selectRow highlights the whole line.
    sgDPH->setCurrentCell(row - 1, 0);
    sgDPH->selectRow(row - 1);
}

// Computes from m_value and the selected row instead of parsing the formatted cells, so it also
// works after the window has closed.
TVatRowValues TfmKalkulacka::SelectedValues() const { return m_vat.RowValues(SelectedVatRow(), m_value); }

bool TfmKalkulacka::EvaluateExpression()
{
    // Reports a faulty expression to the user and leaves m_value as it was, so the grid can still
    // be filled from the last good amount.
    QString text = cbValue->currentText();
    const TExprResult r = EvaluateArithmetic(text);
    if (!r.Ok) {
        MsgBoxError(windowTitle(), QStringLiteral("Chyba ve výrazu: ") + r.Error);
        return false;
    }
    m_value = r.Value;
    return true;
}

void TfmKalkulacka::PutTextOnTop(const QString& text)
{
    // Removing the older equal entry first keeps the list free of duplicates and moves a repeated
    // expression to the top.
    const int existing = cbValue->findText(text, Qt::MatchExactly);
    if (existing >= 0)
        cbValue->removeItem(existing);
    cbValue->insertItem(0, text);
    // Index -1 also empties the edit field, so the caller has to put a text back afterwards, as
    // VatCompute does in both branches.
    cbValue->setCurrentIndex(-1);
}

void TfmKalkulacka::VatCompute()
{
    QString text = cbValue->currentText().trimmed();
    if (text.isEmpty())
        return;
    // A decimal comma becomes a dot before evaluation: "1,5*2" is evaluated and remembered as
    // "1.5*2", and the entry then shows the result 3.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    cbValue->setEditText(text);
    // Evaluated before PutTextOnTop, because EvaluateExpression reads the edit field and
    // PutTextOnTop empties it. A faulty expression is remembered too and returned to the field for
    // correction.
    const bool ok = EvaluateExpression();
    PutTextOnTop(text);
    if (ok)
        SetAllValues(m_value);
    else
        cbValue->setEditText(text);
    FillVatGrid(false);
    if (cbValue->lineEdit())
        cbValue->lineEdit()->selectAll();
    cbValue->setFocus();
}

void TfmKalkulacka::VatClear()
{
    // Only the entry is emptied. The grid and m_value keep the old amount until the entry is read
    // again, when empty counts as zero.
    cbValue->setEditText(QString());
    cbValue->setFocus();
}

void TfmKalkulacka::RatesChanged()
{
    // Set while SetVatDate writes both fields; it passes the rates to m_vat itself.
    if (m_rateLock > 0)
        return;
    m_vat.SetRates(seSazbaS->value(), seSazbaZ->value());
    RecalculateVat();
}

void TfmKalkulacka::RecalculateVat()
{
    // The result is ignored on purpose: with unreadable text the grid is filled from the previous
    // amount. Labels are refilled as well because this also runs after a change of rates.
    ReadValue();
    FillVatGrid(true);
}

// --- adding machine ------------------------------------------------------------------------------

void TfmKalkulacka::ShowTape()
{
    cxMemo->setPlainText(m_tape.Lines().join(QLatin1Char('\n')));
    // setPlainText puts the cursor back at the start, so it is moved to the end to keep the newest
    // line in view.
    cxMemo->moveCursor(QTextCursor::End);
}

// The tape does the arithmetic: it takes the amount from the field and returns the number to show
// in its place. The field is then selected, so the next typed amount replaces that number.
void TfmKalkulacka::TapeAdd()
{
    cxMemo->setFocus();
    ShowAdderAmount(m_tape.Add(AdderAmount()));
    ShowTape();
    ceSumCastka->setFocus();
    ceSumCastka->selectAll();
}

void TfmKalkulacka::TapeSubtract()
{
    cxMemo->setFocus();
    ShowAdderAmount(m_tape.Subtract(AdderAmount()));
    ShowTape();
    ceSumCastka->setFocus();
    ceSumCastka->selectAll();
}

void TfmKalkulacka::TapeTotal()
{
    ShowAdderAmount(m_tape.Total(AdderAmount()));
    ShowTape();
    ceSumCastka->setFocus();
    ceSumCastka->selectAll();
}

void TfmKalkulacka::TapeClear()
{
    ceSumCastka->clear();
    m_tape.Clear();
    ShowTape();
    ceSumCastka->setFocus();
}

void TfmKalkulacka::TapePrint()
{
    // Printing counts for the tape as a key other than its own, like the unhandled keys in
    // FormKeyDown, even if the user then answers no.
    m_tape.OtherKey();
    if (MsgBoxQuestion(windowTitle(), QStringLiteral("Chcete vytisknout obsah pásky sčítačky"), MB_YESNO) != IDYES)
        return;
    if (m_tape.Lines().isEmpty())
        return;
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        MsgBoxWarning(windowTitle(), QStringLiteral("Pásku nelze vytisknout, není nainstalována žádná tiskárna."));
        return;
    }
    BeginWaitCursor();
    // The wait cursor has to be ended on both ways out, so an exception passes through here before
    // it travels on.
    try {
        PrintTape(m_tape.Lines(), cxMemo->font());
    } catch (...) {
        EndWaitCursor();
        throw;
    }
    EndWaitCursor();
}

// --- OK, Storno and keys ----------------------------------------------------------------------------

bool TfmKalkulacka::AcceptValue()
{
    double value = m_value;
    QString error;
    // On an error the window stays open with the entry unchanged. On success m_value is set before
    // closing, since the entry functions read it through Value once ShowModal returns.
    if (!ReadPageValue(ActivePage(), value, error)) {
        MsgBoxError(windowTitle(), QStringLiteral("Chyba ve výrazu: ") + error);
        if (ActivePage() == pgDPH)
            cbValue->setFocus();
        return false;
    }
    m_value = value;
    CloseWith(QDialog::Accepted);
    return true;
}

void TfmKalkulacka::CancelWindow() { CloseWith(QDialog::Rejected); }

void TfmKalkulacka::FormKeyDown(QKeyEvent* event)
{
    const int key = event->key();
    const bool esc = key == Qt::Key_Escape && event->modifiers() == Qt::NoModifier;
    // Enter on the numeric keypad carries KeypadModifier, so that modifier is masked out; with
    // Ctrl, Alt or Shift the key does not count as Enter.
    const bool enter =
        (key == Qt::Key_Return || key == Qt::Key_Enter) && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // The flags remember whether the previous key was Esc or Enter, so they are saved before this
    // key overwrites them. Two in a row close the window: Esc then Esc cancels, Enter then Enter
    // accepts. Another key in between resets both, so Enter, 5, Enter does not accept through this
    // rule.
    const bool wasEsc = m_escPending;
    const bool wasEnter = m_enterPending;
    m_escPending = esc;
    m_enterPending = enter;
    if (esc && wasEsc) {
        event->accept();
        m_value = 0;
        m_escPending = false;
        CancelWindow();
        return;
    }
    if (enter && wasEnter) {
        event->accept();
        m_enterPending = false;
        AcceptValue();
        return;
    }
    const QString text = event->text();
    switch (ActivePage()) {
        case pgClassic:
            if (!dxCalculator->hasFocus() && dxCalculator->isEnabled())
                dxCalculator->setFocus();
            // Shift is allowed because some layouts need it for operators. Combinations with Ctrl
            // or Alt skip the keypad and go to the base class.
            if ((event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) == Qt::NoModifier &&
                dxCalculator->HandleKey(key, text)) {
                event->accept();
                return;
            }
            break;
        case pgAdder:
            if (enter) {
                event->accept();
                TapeTotal();
                return;
            }
            if (esc) {
                event->accept();
                TapeClear();
                return;
            }
            // The typed text is compared, not the key code, so plus works from the main keys and
            // from the numeric keypad alike.
            if (text == QStringLiteral("+")) {
                event->accept();
                TapeAdd();
                return;
            }
            if (text == QStringLiteral("-")) {
                event->accept();
                TapeSubtract();
                return;
            }
            // The tape is told about other keys too, and the key still goes on to the base class.
            m_tape.OtherKey();
            break;
        default:
            if (enter) {
                event->accept();
                // Enter in the grid takes its row; elsewhere it computes.
                if (sgDPH->hasFocus()) {
                    AcceptValue();
                    return;
                }
                VatCompute();
                // VatCompute returns early on an empty entry, so this call is what reads it as
                // zero and refills the grid. The grid gets the focus last, because VatCompute puts
                // it in the entry.
                RecalculateVat();
                sgDPH->setFocus();
                return;
            }
            if (esc) {
                event->accept();
                // The first Esc sets the amount to zero and recalculates, unlike the button, which
                // only empties the entry.
                cbValue->setEditText(QStringLiteral("0"));
                RecalculateVat();
                cbValue->setFocus();
                return;
            }
            break;
    }
    TfmAbs::FormKeyDown(event);
}

// --- settings -----------------------------------------------------------------------------------------

void TfmKalkulacka::ReadSettings(TExIniFile& ini)
{
    TfmAbs::ReadSettings(ini);
    // The height is always the designed one.
    SetBounds(Left(), Top(), Width(), DesignedHeight() > 0 ? DesignedHeight() : Height());
    const QString section = GetIniSection();
    if (!m_vatOnly) {
        const int page = ini.ReadInteger(section, QStringLiteral("ACTPAGE"), 0);
        if (page >= 0 && page < cxPageControl1->count())
            cxPageControl1->setCurrentIndex(page);
        // PageChanged sets this only when the index really changes, so the page is also recorded
        // here for a stored page that is already active.
        m_currentPage = cxPageControl1->currentIndex();
    }
    for (int c = 0; c < 4; ++c) {
        const int width = ini.ReadInteger(section, QStringLiteral("W") + QString::number(c), kDesignedColumnWidths[c]);
        // Zero, negative or very large stored widths are ignored and the column keeps its present
        // width.
        if (width > 0 && width < 2000)
            sgDPH->setColumnWidth(c, width);
    }
    const int row = ini.ReadInteger(section, QStringLiteral("AR"), SelectedVatRow());
    // The stored row is forced into the present range: 0, written when nothing was selected,
    // selects row 1, and a number beyond the last row selects the last one.
    SelectVatRow(qBound(1, row, m_vat.LastRow()));
}

void TfmKalkulacka::WriteSettings(TExIniFile& ini)
{
    TfmAbs::WriteSettings(ini);
    const QString section = GetIniSection();
    for (int c = 0; c < 4; ++c)
        ini.WriteInteger(section, QStringLiteral("W") + QString::number(c), sgDPH->columnWidth(c));
    ini.WriteInteger(section, QStringLiteral("AR"), SelectedVatRow());
    // Matches ReadSettings: a VAT-only window neither reads nor stores the active page.
    if (!m_vatOnly)
        ini.WriteInteger(section, QStringLiteral("ACTPAGE"), cxPageControl1->currentIndex());
}

// --- entry functions -------------------------------------------------------------------------------------

bool ShowCalculator(double& value, double initialValue)
{
    TFormPtr<TfmKalkulacka> form(CreateForm<TfmKalkulacka>(false));
    fmKalkulacka = form.get();
    form->InitCalculator(initialValue);
    const bool ok = form->ShowModal() == QDialog::Accepted;
    fmKalkulacka = nullptr;
    // After a cancel the caller's value stays untouched.
    if (ok)
        value = form->Value();
    return ok;
}

// On input reduced chooses the starting row; on OK it returns the kind of the selected row. After
// a cancel no output is written. accepted is only ever set to true here, so the caller has to
// initialise it.
bool ShowVatCalculator(bool& reduced, double& amount, bool& accepted, const QDate& vatDate, double initialAmount,
                       double& base, double& vat)
{
    bool slovak = false;
    // The cast gives null when there is no current firm or it is of another type, and the
    // calculation then stays in the non-Slovak mode.
    if (const auto* firma = dynamic_cast<const data::TBoFirma*>(data::CurrentFirma()))
        slovak = firma->IsSlovak();
    TFormPtr<TfmKalkulacka> form(CreateForm<TfmKalkulacka>(true));
    fmKalkulacka = form.get();
    form->InitVatCalculator(reduced, vatDate, initialAmount, slovak);
    const bool ok = form->ShowModal() == QDialog::Accepted;
    fmKalkulacka = nullptr;
    if (!ok)
        return false;
    // Amount, base and VAT come from one computation of the accepted amount.
    const TVatRowValues values = form->SelectedValues();
    accepted = true;
    amount = form->Value();
    reduced = form->IsReducedRateSelected();
    base = values.Base;
    vat = values.Vat;
    return true;
}

// --- printing --------------------------------------------------------------------------------------------------

int PrintTapeTo(QPagedPaintDevice& device, const QStringList& lines, const QFont& font)
{
    // Returns the number of pages printed, 0 when there are no lines or the device cannot be
    // opened for painting.
    if (lines.isEmpty())
        return 0;
    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    QFont printFont(font);
    painter.setFont(QFont(printFont, &device));
    // The metrics are taken from the painter after its font is set, so the steps fit the output
    // device and not the screen.
    const QFontMetrics metrics = painter.fontMetrics();
    const int lineStep = metrics.height() + 3;
    const int charStep = metrics.horizontalAdvance(QLatin1Char('0')) + 3;
    const int pageHeight = device.height();
    // With a line step of 18 and a page height of 800, 44 lines fit, and 100 lines make 3 pages,
    // the last with 12. At least one line per page avoids a division by zero on a very low page.
    const int perPage = qMax(1, pageHeight / lineStep);
    const int count = static_cast<int>(lines.size());
    const int pages = count / perPage + (count % perPage ? 1 : 0);
    for (int page = 0; page < pages; ++page) {
        // Painting starts on the first page already, so a new one is requested only before the
        // second and later pages.
        if (page > 0)
            device.newPage();
        for (int i = 0; i < perPage; ++i) {
            const int index = page * perPage + i;
            if (index >= count)
                break;
            const QString& line = lines.at(index);
            // drawText takes the baseline, not the top of the line; without the ascent the first
            // line would be cut off at the page edge.
            const int baseline = lineStep * i + metrics.ascent();
            // Characters are drawn one by one at fixed steps, so the columns stay aligned even if
            // the printer substitutes a proportional font.
            for (int c = 0; c < line.size(); ++c)
                painter.drawText(charStep * c, baseline, QString(line.at(c)));
        }
    }
    painter.end();
    return pages;
}

bool PrintTape(const QStringList& lines, const QFont& font)
{
    // Prints to the default printer without a dialog. False means nothing was printed: no lines,
    // no printer, no default printer, or painting could not begin.
    if (lines.isEmpty() || QPrinterInfo::availablePrinters().isEmpty())
        return false;
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return false;
    QPrinter printer(info);
    printer.setDocName(QStringLiteral("Pelorn - sčítačka"));
    return PrintTapeTo(printer, lines, font) > 0;
}

}  // namespace pelorn::shell
