/*
 * Walks the user through a two-page computation of the employer's statutory insurance. Leaving the
 * first page posts the pending parameter edits, computes the result into m_result and fills the
 * read-only amounts of the second page. Print, transfer to the payables and the final store all
 * work from that one m_result, so they depend on a successful Compute having run first. The rate
 * and rounding controls are bound to the payroll parameter row, while the two dates live only in
 * the edits. The window is held by one global pointer, which the opener reuses and the form's
 * destruction clears.
 */
#include "payroll/forms/QFMZakPoj.h"

#include "data/DataModUtils.h"
#include "data/QAccessEntities.h"
#include "documents/data/DataModC.h"
#include "documents/forms/QCFormServices.h"
#include "documents/forms/QFCPZ.h"
#include "foundation/FErrors.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FStdCtrls.h"
#include "framework/QFormServices.h"
#include "payroll/data/DataModM.h"
#include "platform/dataset/TField.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepPrint.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace pelorn::payroll {

using namespace Qt::Literals::StringLiterals;

QPointer<TfmMZakPoj> fmMZakPoj;

namespace {

// The function-local static is handed out by reference, so SetToday can replace the clock and
// Today reads the same object. An empty function means that no clock is set.
std::function<QDate()>& TodayClock()
{
    static std::function<QDate()> clock;
    return clock;
}

TFEdit* ZakPojDateEdit(QWidget* parent, const QString& name)
{
    auto* edit = new TFEdit(parent);
    edit->setObjectName(name);
    edit->SetEditValueType(TEditValueType::evtDate);
    edit->setMaxLength(10);
    edit->setFixedWidth(96);
    return edit;
}

// A read-only amount on the grey of the read-only edits.
TFEdit* AmountEdit(QWidget* parent, const QString& name)
{
    auto* edit = new TFEdit(parent);
    edit->setObjectName(name);
    edit->SetEditValueType(TEditValueType::evtFloat);
    edit->SetDisplayFormat(u",0.00"_s);
    edit->SetDisplayAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit->setReadOnly(true);
    // Tab passes over the amount, but a click can still focus it, so its text can be selected and
    // copied.
    edit->setFocusPolicy(Qt::ClickFocus);
    edit->setFixedWidth(120);
    // The edit sets its own palette with every value; the sheet keeps the
    // grey whatever it shows.
    edit->setStyleSheet(u"background-color: palette(button)"_s);
    return edit;
}

// Items and values pair by position: the item is the text shown, the value at the same index is
// what stands for it in the field. Both lists must therefore keep the same length and order.
// Without a payroll module the group is still built, but stays unbound.
TFDBRadioGroup* RadioGroup(QWidget* parent, const QString& name, const QString& caption, const QString& field,
                           const QStringList& items, const QStringList& values)
{
    auto* group = new TFDBRadioGroup(parent);
    group->setObjectName(name);
    group->setTitle(caption);
    group->SetItems(items);
    group->SetValues(values);
    if (dmM) {
        group->SetDataSource(&dmM->dsMParZpr);
        group->SetDataField(field);
    }
    return group;
}

}  // namespace

// Passing an empty function brings back the system date. The clock is shared by all instances of
// the window.
void TfmMZakPoj::SetToday(std::function<QDate()> today) { TodayClock() = std::move(today); }

QDate TfmMZakPoj::Today() const { return TodayClock() ? TodayClock()() : QDate::currentDate(); }

// Builds both pages up front, so the amounts of the second page exist before Compute writes into
// them. The bound controls edit the current row of the payroll parameters; nothing here posts it,
// that is left to Compute.
TfmMZakPoj::TfmMZakPoj(QWidget* parent) : TfmAbsMdiPruv(parent)
{
    setObjectName(u"fmMZakPoj"_s);
    SetCaptionText(u"Zpracování výpočtu zákonného pojištění"_s);
    // Pages count from 0, so 1 means two pages.
    LastPage = 1;
    auto* main = new QVBoxLayout(paMain);
    nbPages = new QStackedWidget(paMain);
    main->addWidget(nbPages);

    // "Obdobi": the period, the rate and the rounding.
    Obdobi = new QWidget(nbPages);
    Obdobi->setObjectName(u"Obdobi"_s);
    {
        auto* layout = new QVBoxLayout(Obdobi);
        auto* title = new QLabel(
            u"Zadejte období, za které chcete vypočítat zákonné pojištění odpovědnosti "
            "zaměstnavatele za škodu při pracovním úrazu nebo nemoci z povolání."_s,
            Obdobi);
        title->setWordWrap(true);
        layout->addWidget(title);
        auto* dates = new QHBoxLayout;
        feDatumOd = ZakPojDateEdit(Obdobi, u"feDatumOd"_s);
        feDatumDo = ZakPojDateEdit(Obdobi, u"feDatumDo"_s);
        auto* laOd = new QLabel(u"Období &od"_s, Obdobi);
        laOd->setBuddy(feDatumOd);
        auto* laDo = new QLabel(u"d&o"_s, Obdobi);
        laDo->setBuddy(feDatumDo);
        dates->addWidget(laOd);
        dates->addWidget(feDatumOd);
        dates->addWidget(laDo);
        dates->addWidget(feDatumDo);
        dates->addStretch();
        layout->addLayout(dates);
        auto* rate = new QHBoxLayout;
        edSazba = new TFDBEdit(Obdobi);
        edSazba->setObjectName(u"edSazba"_s);
        edSazba->setFixedWidth(80);
        if (dmM) {
            edSazba->SetDataSource(&dmM->dsMParZpr);
            edSazba->SetDataField(u"ZakPojSazba"_s);
        }
        auto* laSazba = new QLabel(u"&Sazba v promilích"_s, Obdobi);
        laSazba->setBuddy(edSazba);
        rate->addWidget(laSazba);
        rate->addWidget(edSazba);
        rate->addWidget(new QLabel(u"‰"_s, Obdobi));
        rate->addStretch();
        layout->addLayout(rate);
        auto* groups = new QHBoxLayout;
        // The stored value is the power of ten of the rounding unit: "-2" gives 0,01, "-1" gives
        // 0,1 and "0" gives 1. Compute reads the field back as an integer, so a new choice needs a
        // value that converts to one.
        rgZaokrouhleni = RadioGroup(Obdobi, u"rgZaokrouhleni"_s, u"Zaokrouhlení zákonného pojištění"_s, u"ZakPojZaok"_s,
                                    {u"na setiny (0,01)"_s, u"na desetiny (0,1)"_s, u"na jednotky (1)"_s},
                                    {u"-2"_s, u"-1"_s, u"0"_s});
        rgZpusob = RadioGroup(Obdobi, u"rgZpusob"_s, u"Způsob zaokrouhlení"_s, u"ZakPojZpZaok"_s,
                              {u"nahoru"_s, u"aritmeticky"_s, u"dolů"_s}, {u"0"_s, u"1"_s, u"2"_s});
        groups->addWidget(rgZaokrouhleni);
        groups->addWidget(rgZpusob);
        groups->addStretch();
        layout->addLayout(groups);
        layout->addStretch();
        // Every change of either date re-evaluates the Next button. The signals are connected only
        // after both edits exist, because UpdateButtons reads the two of them together.
        for (TFEdit* edit : {feDatumOd, feDatumDo})
            connect(edit, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    }
    nbPages->addWidget(Obdobi);

    // "Vyber": the result, the print and the payable.
    Vyber = new QWidget(nbPages);
    Vyber->setObjectName(u"Vyber"_s);
    {
        auto* layout = new QVBoxLayout(Vyber);
        auto* grid = new QGridLayout;
        feZaklad = AmountEdit(Vyber, u"feZaklad"_s);
        feSazbaPoj = AmountEdit(Vyber, u"feSazbaPoj"_s);
        fePojistne = AmountEdit(Vyber, u"fePojistne"_s);
        feMinPojistne = AmountEdit(Vyber, u"feMinPojistne"_s);
        const std::pair<const char16_t*, TFEdit*> rows[] = {
            {u"Základ pro výpočet zákonného pojištění", feZaklad},
            {u"Sazba pojistného (promile)", feSazbaPoj},
            {u"Zákonné pojistné", fePojistne},
            {u"Minimální pojistné za kalendářní čtvrtletí", feMinPojistne},
        };
        // The label is placed with the current row and the edit's call then advances it, so the
        // two calls must keep this order for the caption and its amount to share a line.
        int row = 0;
        for (const auto& [caption, edit] : rows) {
            grid->addWidget(new QLabel(QString::fromUtf16(caption), Vyber), row, 0);
            grid->addWidget(edit, row++, 1);
        }
        // The empty third column takes up the spare width, which keeps captions and amounts
        // together on the left.
        grid->setColumnStretch(2, 1);
        layout->addLayout(grid);
        auto* buttons = new QHBoxLayout;
        Button1 = new QPushButton(u"Tisk"_s, Vyber);
        Button1->setObjectName(u"Button1"_s);
        Button2 = new QPushButton(u"Přenos do PZ"_s, Vyber);
        Button2->setObjectName(u"Button2"_s);
        buttons->addWidget(Button1);
        buttons->addWidget(Button2);
        buttons->addStretch();
        layout->addLayout(buttons);
        layout->addStretch();
        connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
        connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    }
    nbPages->addWidget(Vyber);
    resize(560, 340);
}

TfmMZakPoj::~TfmMZakPoj() = default;

void TfmMZakPoj::InitAccessEntity() { m_accessEntity = data::FindAccessEntity(data::EntityZakonnePojisteni); }

// The global pointer is emptied here and not left to the deletion of the object, so an opening
// after this point makes a new window. The comparison keeps a different instance held by the
// pointer untouched.
void TfmMZakPoj::FormDestroy()
{
    TfmAbsMdiPruv::FormDestroy();
    if (fmMZakPoj == this)
        fmMZakPoj = nullptr;
}

// Puts the proposed period into the edits before the base class starts the wizard. The buttons are
// refreshed once more at the end, after LastPage has been set back to 1.
void TfmMZakPoj::StartWizard()
{
    QDate from, to;
    ProposedZakPojPeriod(Today(), from, to);
    feDatumOd->SetAsDate(from);
    feDatumDo->SetAsDate(to);
    TfmAbsMdiPruv::StartWizard();
    // The start counts one page; this wizard has two.
    LastPage = 1;
    UpdateButtons();
}

void TfmMZakPoj::ShowCurrentPage() { nbPages->setCurrentIndex(PageIndex); }

// The base class sets the buttons first and the rules of this wizard then override it. On the
// second page Next keeps the state the base gave it, since the dates matter only on the first.
void TfmMZakPoj::UpdateButtons()
{
    TfmAbsMdiPruv::UpdateButtons();
    // A date counts when the text is not blank, the edit accepts it and it converts to a real
    // QDate. The blank test is separate, so an empty period end keeps Next disabled whatever the
    // edit thinks of an empty text.
    const auto valid = [](const TFEdit* edit) {
        return !edit->text().trimmed().isEmpty() && edit->IsValidDate() && edit->AsDate().isValid();
    };
    if (PageIndex == 0)
        bibDalsi->setEnabled(valid(feDatumOd) && valid(feDatumDo));
    bibStorno->setVisible(PageIndex == 0);
    bibZpet->setVisible(PageIndex > 0);
    bibZpet->setEnabled(PageIndex > 0);
}

// The first page is left only after a successful Compute; on failure the wizard stays there with
// the user's entries. On the last page Next acts as the finish and does not reach the base class.
bool TfmMZakPoj::NextPage()
{
    if (PageIndex == 0 && !Compute())
        return false;
    if (PageIndex == LastPage) {
        Finish();
        return true;
    }
    return TfmAbsMdiPruv::NextPage();
}

// Returns true only when m_result and the amounts of the second page are both new. If the
// computation throws, the assignment does not happen, so m_result keeps its earlier value. An
// EAbort ends quietly, other exceptions are shown in a box.
bool TfmMZakPoj::Compute()
{
    if (!dmM || !dmM->IsFirmaOpen())
        return false;
    TFTable& par = dmM->taMParZpr;
    try {
        // UpdateRecord brings text still being typed in a bound control into the record. It has to
        // come before the state check and the post, otherwise the rate just entered could be
        // missed by the FieldByName reads below.
        par.UpdateRecord();
        if (par.State() == dataset::TDataSetState::dsEdit || par.State() == dataset::TDataSetState::dsInsert)
            data::PostWithoutConfirmation(par);
        m_result = ComputeZakPoj(
            dmM->SharedDb(), feDatumOd->AsDate(), feDatumDo->AsDate(), par.FieldByName(u"ZakPojSazba"_s)->AsFloat(),
            par.FieldByName(u"ZakPojZaok"_s)->AsInteger(), par.FieldByName(u"ZakPojZpZaok"_s)->AsInteger());
    } catch (const dataset::EAbort&) {
        return false;
    } catch (const std::exception& e) {
        MsgBoxError(windowTitle(), ErrorText(e));
        return false;
    }
    feZaklad->SetAsFloat(m_result.Zaklad);
    feSazbaPoj->SetAsFloat(m_result.Sazba);
    fePojistne->SetAsFloat(m_result.Pojistne);
    feMinPojistne->SetAsFloat(m_result.MinPojistne);
    return true;
}

// Stores the end of the computed period, taken from m_result and not from the date edit. The
// window closes only after the store succeeds; an abort or an error leaves it open on the last
// page.
void TfmMZakPoj::Finish()
{
    if (!dmM)
        return;
    try {
        StoreLastZakPoj(*dmM, m_result.Do);
    } catch (const dataset::EAbort&) {
        return;
    } catch (const std::exception& e) {
        MsgBoxError(windowTitle(), ErrorText(e));
        return;
    }
    CloseWizard(true);
}

// Runs in two stages with separate error handling: first the print table is filled from m_result,
// then the report is run over it. The database pointer is declared outside the first block because
// the second stage needs it too.
void TfmMZakPoj::Button1Click()
{
    db::Database* work = nullptr;
    try {
        work = &reports::ReportWorkDatabase();
        FillZakPojTable(*work, m_result);
    } catch (const std::exception& e) {
        // The report of a table that was not made would show another
        // computation's figures.
        MsgBoxError(windowTitle(), u"Tiskovou tabulku zákonného pojištění nelze vytvořit.\n"_s + ErrorText(e));
        return;
    }
    // The assignment destroys the report of the previous print, so this window holds at most one.
    m_report = std::make_unique<reports::TReportRec>(u"ZakPoj.QR2"_s, nullptr);
    try {
        reports::RunFilledReport(*m_report, true, [&](reports::TReportRec& r) {
            PrepareZakPojReport(r, *work, m_result);
            return true;
        });
    } catch (const std::exception& e) {
        MsgBoxError(windowTitle(), ErrorText(e));
    }
}

void TfmMZakPoj::Button2Click()
{
    if (!dmM || !documents::dmC)
        return;
    documents::forms::ShowCPZForm();
    if (documents::forms::fmCPZ) {
        QTreeWidget* tree = documents::forms::fmCPZ->twNavig();
        if (tree && tree->topLevelItemCount() > 0)
            tree->setCurrentItem(tree->topLevelItem(0));
    }
    // The period is the key for recognising a repeat. After a transfer of 1 January to 31 March, a
    // second one passes true for the same pair, while 2 January to 31 March is a different pair
    // and passes false. The pair is remembered only when TransferZakPoj returns true, and the set
    // lasts as long as this window.
    const std::pair<QDate, QDate> period{m_result.Od, m_result.Do};
    if (TransferZakPoj(*dmM, *documents::dmC, m_result, m_transferred.contains(period), Today()))
        m_transferred.insert(period);
}

// A window already open is only brought forward; its page, dates and result stay as they were,
// because StartWizard runs just for a new one. The result false covers both a newly made window
// and none at all, so a caller must look at fmMZakPoj to tell them apart.
bool ShowMZakPojForm()
{
    TWaitCursorScope wait;
    if (TfmMZakPoj* form = fmMZakPoj.data()) {
        form->ShowAndActivate();
        return true;
    }
    if (!dmM || !dmM->IsFirmaOpen())
        return false;
    try {
        fmMZakPoj = shell::CreateForm<TfmMZakPoj>();
    } catch (const dataset::EAbort&) {
        return false;  // the refusal was shown
    }
    fmMZakPoj->ShowAndActivate();
    fmMZakPoj->StartWizard();
    return false;
}

}  // namespace pelorn::payroll
