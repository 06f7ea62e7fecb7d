/*
 * Builds one widget arrangement for two kinds of wizard window and runs their page stepping. The
 * layout struct is only a temporary carrier: each constructor copies its pointers, while the form
 * owns the widgets. In the modal wizard the click handlers change PageIndex and call the hooks,
 * and ShowModal spins a local event loop until closeEvent records the end. In the MDI wizard
 * NextPage and PriorPage call the hooks themselves, and closing goes through the frame window.
 * StartWizard sets LastPage to 0 in both, so a descendant has to set its real last page in a hook
 * or after that call.
 */
#include "framework/QFAbsPruv.h"

#include "foundation/FMsgBoxes.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelorn::shell {

namespace {
const QString kNext = QStringLiteral("&Další >>");
const QString kFinish = QStringLiteral("&Dokončit");

QPushButton* NewButton(const QString& name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setFixedSize(75, 25);
    button->setAutoDefault(false);
    return button;
}
}  // namespace

void TWizardLayout::Build(QWidget* form)
{
    Image1 = new QLabel(form);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(121, 227);
    auto* left = new QFrame(form);
    left->setObjectName(QStringLiteral("paImage"));
    left->setFixedWidth(140);
    left->setFrameShape(QFrame::StyledPanel);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->addWidget(Image1);
    leftLayout->addStretch();
    // Hidden until a picture is given.
    left->hide();
    paImage = left;
    paMain = new QWidget(form);
    paMain->setObjectName(QStringLiteral("paMain"));

    paButtons = new QWidget(form);
    paButtons->setObjectName(QStringLiteral("paButtons"));
    paButtons->setFixedSize(361, 41);
    bibZpet = NewButton(QStringLiteral("bibZpet"), QStringLiteral("<< &Zpět"), paButtons);
    bibDalsi = NewButton(QStringLiteral("bibDalsi"), kNext, paButtons);
    bibStorno = NewButton(QStringLiteral("bibStorno"), QStringLiteral("&Storno"), paButtons);
    // The buttons are placed by hand in the 361 pixel strip: each is 75 wide, so 104, 192 and 280
    // leave gaps of 13 and a margin of 6 at the right (280 + 75 = 355).
    bibZpet->move(104, 8);
    bibDalsi->move(192, 8);
    bibStorno->move(280, 8);

    auto* top = new QHBoxLayout;
    top->addWidget(left);
    top->addWidget(paMain, 1);
    auto* line = new QFrame(form);
    line->setFrameShape(QFrame::HLine);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(paButtons);
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top, 1);
    layout->addWidget(line);
    layout->addLayout(bottom);
}

void TWizardLayout::SetPicture(QLabel* image, QWidget* column, const QPixmap& picture)
{
    image->setPixmap(picture);
    column->setVisible(!picture.isNull());
}

// --- modal wizard ---------------------------------------------------------------

TfmAbsPruv::TfmAbsPruv(QWidget* parent) : TfmAbs(parent)
{
    TWizardLayout layout;
    layout.Build(this);
    paButtons = layout.paButtons;
    bibZpet = layout.bibZpet;
    bibDalsi = layout.bibDalsi;
    bibStorno = layout.bibStorno;
    Image1 = layout.Image1;
    paImage = layout.paImage;
    paMain = layout.paMain;
    // Qt::Dialog makes this a window of its own even when it has a parent.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    resize(493, 279);
    connect(bibDalsi, &QPushButton::clicked, this, &TfmAbsPruv::bibDalsiClick);
    connect(bibZpet, &QPushButton::clicked, this, &TfmAbsPruv::bibZpetClick);
    connect(bibStorno, &QPushButton::clicked, this, &TfmAbsPruv::bibStornoClick);
}

void TfmAbsPruv::SetWizardPicture(const QPixmap& picture) { TWizardLayout::SetPicture(Image1, paImage, picture); }

void TfmAbsPruv::NextPage()
{
    ++PageIndex;
    if (PageIndex > LastPage) {
        // With LastPage 2, Next on page 2 raises the index to 3, and it is put back to 2 before
        // closing. If the close is refused, the wizard still stands on a valid page.
        PageIndex = LastPage;
        CloseWithResult(IDOK);
    }
}

// On page 0 the index stays 0, and bibZpetClick then simply shows page 0 again.
void TfmAbsPruv::PriorPage() { PageIndex = std::max(0, PageIndex - 1); }

void TfmAbsPruv::CancelWizard() { CloseWithResult(IDCANCEL); }

void TfmAbsPruv::SetNextCaption(bool isLast) { bibDalsi->setText(isLast ? kFinish : kNext); }

void TfmAbsPruv::StartWizard()
{
    PageIndex = 0;
    LastPage = 0;
    UpdateWizardButtons();
    ShowPage();
}

void TfmAbsPruv::bibDalsiClick()
{
    // NextPage may close the window, and closing may lead to its deletion. The pointer is tested
    // before m_closed because the member can be read only while the object lives.
    QPointer<TfmAbsPruv> self(this);
    NextPage();
    if (!self || m_closed)
        return;
    UpdateWizardButtons();
    ShowPage();
}

void TfmAbsPruv::bibZpetClick()
{
    PriorPage();
    // The hooks run in the opposite order to bibDalsiClick, so ShowPage must not count on the
    // buttons having been refreshed for the new page.
    ShowPage();
    UpdateWizardButtons();
}

void TfmAbsPruv::CloseWithResult(int result)
{
    // Stored before close(), because closeEvent runs inside that call and turns a result of 0 into
    // IDCANCEL.
    m_modalResult = result;
    close();
}

void TfmAbsPruv::closeEvent(QCloseEvent* event)
{
    TfmAbs::closeEvent(event);
    // The base may refuse the close. m_closed then stays false and the loop in ShowModal goes on.
    if (!event->isAccepted())
        return;
    if (m_modalResult == 0)
        m_modalResult = IDCANCEL;
    m_closed = true;
}

void TfmAbsPruv::FormKeyDown(QKeyEvent* event)
{
    // Only a bare Esc cancels; with a modifier such as Shift the key goes to the base.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        bibStornoClick();
        return;
    }
    TfmAbs::FormKeyDown(event);
}

int TfmAbsPruv::ShowModal()
{
    // Both are reset so that the same wizard object can be shown again after an earlier run.
    m_modalResult = 0;
    m_closed = false;
    // Has to be set before show(), since Qt does not apply a new modality to a window that is
    // already visible.
    setWindowModality(Qt::ApplicationModal);
    show();
    QEventLoop loop;
    QPointer<TfmAbsPruv> self(this);
    // Each round sleeps until events arrive and then tests again. The pointer comes first, as the
    // wizard may have been deleted by an event. The visibility test ends the loop when the window
    // was hidden without a closeEvent; the result may then still be 0 and becomes IDCANCEL below.
    while (self && !m_closed && isVisible())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    if (!self)
        return IDCANCEL;
    if (m_modalResult == 0)
        m_modalResult = IDCANCEL;
    return m_modalResult;
}

// --- MDI wizard -----------------------------------------------------------------

TfmAbsMdiPruv::TfmAbsMdiPruv(QWidget* parent) : TfmAbsMdi(parent)
{
    TWizardLayout layout;
    layout.Build(this);
    bibZpet = layout.bibZpet;
    bibDalsi = layout.bibDalsi;
    bibStorno = layout.bibStorno;
    Image1 = layout.Image1;
    paImage = layout.paImage;
    paMain = layout.paMain;
    resize(496, 276);
    connect(bibDalsi, &QPushButton::clicked, this, &TfmAbsMdiPruv::bibDalsiClick);
    connect(bibZpet, &QPushButton::clicked, this, &TfmAbsMdiPruv::bibZpetClick);
    connect(bibStorno, &QPushButton::clicked, this, &TfmAbsMdiPruv::bibStornoClick);
}

void TfmAbsMdiPruv::SetWizardPicture(const QPixmap& picture) { TWizardLayout::SetPicture(Image1, paImage, picture); }

bool TfmAbsMdiPruv::NextPage()
{
    // Runs before the index moves, so PageIndex still names the page being left. It also runs when
    // Next on the last page finishes the wizard.
    LeavePage();
    ++PageIndex;
    if (PageIndex > LastPage) {
        // Unlike in the modal wizard, the index is past the end while CloseWizard runs: with
        // LastPage 3 it is 4. The guard is needed because the window may be gone when the call
        // returns.
        QPointer<TfmAbsMdiPruv> self(this);
        CloseWizard(true);
        // A descendant that could not finish keeps the window open: the
        // wizard stays on its last page.
        if (self && !m_closed)
            PageIndex = LastPage;
        return false;
    }
    ShowCurrentPage();
    UpdateButtons();
    AfterPageChange();
    return true;
}

bool TfmAbsMdiPruv::PriorPage()
{
    // On the first page nothing happens at all: no hook runs, not even LeavePage.
    if (PageIndex <= 0)
        return false;
    LeavePage();
    --PageIndex;
    ShowCurrentPage();
    UpdateButtons();
    AfterPageChange();
    return true;
}

// The flag makes no difference here; an override can use it to tell finishing from cancelling.
void TfmAbsMdiPruv::CloseWizard(bool /*finished*/) { CloseForm(); }

void TfmAbsMdiPruv::CloseForm()
{
    // A refused close returns false and leaves m_closed unset, which is how NextPage learns that
    // it must restore the index.
    if (FormWindow()->close())
        m_closed = true;
}

void TfmAbsMdiPruv::UpdateButtons()
{
    bibDalsi->setEnabled(LastPage >= PageIndex);
    bibZpet->setEnabled(PageIndex > 0);
    SetNextCaption(PageIndex == LastPage);
}

void TfmAbsMdiPruv::StartWizard()
{
    // ShowCurrentPage runs before UpdateButtons, so a LastPage set there already counts. If it
    // stays 0, Back is disabled and Next reads "&Dokončit", as 0 == 0 marks the last page.
    PageIndex = 0;
    LastPage = 0;
    ShowCurrentPage();
    UpdateButtons();
    AfterPageChange();
}

void TfmAbsMdiPruv::SetNextCaption(bool isLast) { bibDalsi->setText(isLast ? kFinish : kNext); }

void TfmAbsMdiPruv::FormKeyDown(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        bibStornoClick();
        return;
    }
    TfmAbsMdi::FormKeyDown(event);
}

void TfmAbsMdiPruv::FormDestroy()
{
    // The descendant's closing work comes before the base's own teardown.
    DoneWizard();
    TfmAbsMdi::FormDestroy();
}

}  // namespace pelorn::shell
