/*
 * Runs the modal wizard that founds a new company: the user picks a kind of bookkeeping, fills in
 * the identity, chooses where the data come from and confirms a summary. NextPage drives it,
 * checking the current page with ValidatePage and either moving on or, on the last page, calling
 * CreateFirma. The long creation runs on the same thread and reports through Progress, which pumps
 * events so that the user can still ask to stop. The flags m_running and m_stopRequested tie these
 * together: while the first is set, navigation is refused, and cancelling or closing just raises
 * the second. ShowNewFirmaWizard is the entry point and hands back the new company's id, or -1.
 */
#include "company/forms/QFFirmaPruvA.h"

#include "company/forms/QFFirmy.h"
#include "company/forms/QFirmaEnvironment.h"
#include "data/QBoFirma.h"
#include "data/QBoPrgParam.h"
#include "data/QGDescriptions.h"
#include "data/QGRegisters.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "foundation/FMsgBoxes.h"
#include "platform/dataset/DataSetTypes.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>

namespace pelorn::company {

// Guards against a second wizard: it is set while one is shown, and being a QPointer it turns null
// by itself if the form is destroyed.
QPointer<TfmFirmaPruvA> fmFirmaPruvA;

namespace {

// The position in this table is also the id of the radio button in rgKind, so Kind and SetKind
// translate by index. Reordering the entries also changes which kind the constructor preselects.
constexpr const char* kKinds[] = {"J", "C", "P", "N", "R", "V", "H"};
// The page numbers must match the order in which the constructor adds the pages to m_pages,
// because ShowPage uses PageIndex directly as the stack's index.
constexpr int kPageKind = 0;
constexpr int kPageIdentity = 1;
constexpr int kPageSource = 2;
constexpr int kPageFinish = 3;

// Gives an empty id while the program parameters do not exist, rather than dereferencing a null
// pointer.
QString ThisStationId() { return data::PrgParam ? data::PrgParam->IdStanice() : QString(); }

}  // namespace

// Builds the four pages in code and wires the fields that depend on one another. Defaults that
// depend on the kind are left to ShowPage, since the kind is not yet final here.
TfmFirmaPruvA::TfmFirmaPruvA(QWidget* parent) : TfmAbsPruv(parent)
{
    setObjectName(QStringLiteral("fmFirmaPruvA"));
    m_pages = new QStackedWidget(paMain);
    auto* mainLayout = new QVBoxLayout(paMain);
    mainLayout->addWidget(m_pages);

    // Page 0: the kind of bookkeeping.
    auto* kindPage = new QWidget(m_pages);
    auto* kindLayout = new QVBoxLayout(kindPage);
    kindLayout->addWidget(new QLabel(QStringLiteral("Zvolte typ účetnictví:"), kindPage));
    rgKind = new QButtonGroup(this);
    for (int i = 0; i < static_cast<int>(std::size(kKinds)); ++i) {
        const QString kind = QString::fromLatin1(kKinds[i]);
        auto* button = new QRadioButton(data::TBoFirma::KindCaptionOf(kind), kindPage);
        button->setObjectName(QStringLiteral("rbTyp") + kind);
        rgKind->addButton(button, i);
        kindLayout->addWidget(button);
    }
    // Preselects the entry at index 2, which is "P", so that Kind has a value from the start. The
    // signal below is not connected yet, so the caption is set by the explicit call at the
    // constructor's end.
    rgKind->button(2)->setChecked(true);
    kindLayout->addStretch();
    m_pages->addWidget(kindPage);
    // Switching kinds toggles two buttons, the one left and the one chosen. Reacting to the
    // checked one alone updates the caption once, when the new choice is in place.
    connect(rgKind, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            UpdateCaptionForKind();
    });

    // Page 1: designation, name, folder, shared data, opening date.
    auto* identityPage = new QWidget(m_pages);
    auto* identityLayout = new QFormLayout(identityPage);
    leOznaceni = new QLineEdit(identityPage);
    leOznaceni->setObjectName(QStringLiteral("leOznaceni"));
    leOznaceni->setMaxLength(data::kOznaceniSize);
    leNazev = new QLineEdit(identityPage);
    leNazev->setObjectName(QStringLiteral("leNazev"));
    leNazev->setMaxLength(255);
    leAdresar = new QLineEdit(identityPage);
    leAdresar->setObjectName(QStringLiteral("leAdresar"));
    leAdresar->setMaxLength(data::kAdresarSize);
    cbSitovaData = new QCheckBox(QStringLiteral("&Sdílená data (v síti)"), identityPage);
    cbSitovaData->setObjectName(QStringLiteral("cbSitovaData"));
    cbPlatceDPH = new QCheckBox(QStringLiteral("&Plátce DPH"), identityPage);
    cbPlatceDPH->setObjectName(QStringLiteral("cbPlatceDPH"));
    // Starts on 1 January of the current year; SetIdentityDefaults may move it to a year that has
    // starting data.
    deOtevreni = new QDateEdit(QDate(QDate::currentDate().year(), 1, 1), identityPage);
    deOtevreni->setObjectName(QStringLiteral("deOtevreni"));
    deOtevreni->setDisplayFormat(QStringLiteral("d.M.yyyy"));
    deOtevreni->setCalendarPopup(true);
    identityLayout->addRow(QStringLiteral("&Označení:"), leOznaceni);
    identityLayout->addRow(QStringLiteral("&Název:"), leNazev);
    identityLayout->addRow(QStringLiteral("S&ložka dat:"), leAdresar);
    identityLayout->addRow(QString(), cbSitovaData);
    identityLayout->addRow(QString(), cbPlatceDPH);
    identityLayout->addRow(QStringLiteral("&Otevření účetních knih:"), deOtevreni);
    m_pages->addWidget(identityPage);
    // Keeps the proposed folder in step with the designation until the user types a folder. When
    // the designation is cleared, the proposal falls back to the name.
    connect(leOznaceni, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_folderEdited)
            leAdresar->setText(ProposeFolder(text.isEmpty() ? leNazev->text() : text));
    });
    // The name drives the folder just while there is no designation, because the designation takes
    // precedence.
    connect(leNazev, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_folderEdited && leOznaceni->text().isEmpty())
            leAdresar->setText(ProposeFolder(text));
    });
    // textEdited fires for the user's typing but not for setText, so the proposals written by the
    // two handlers above do not count as an edit. With textChanged the first proposal would
    // already stop all later ones.
    connect(leAdresar, &QLineEdit::textEdited, this, [this] { m_folderEdited = true; });
    // userDateChanged also fires when the program sets the date, hence the m_settingDefaults
    // check: without it the default date would pass for the user's own and never be adapted to
    // another kind.
    connect(deOtevreni, &QDateEdit::userDateChanged, this, [this] {
        if (!m_settingDefaults)
            m_dateEdited = true;
    });

    // Page 2: where the data come from.
    auto* sourcePage = new QWidget(m_pages);
    auto* sourceLayout = new QVBoxLayout(sourcePage);
    sourceLayout->addWidget(new QLabel(QStringLiteral("Data nové firmy:"), sourcePage));
    rbNova = new QRadioButton(QStringLiteral("&Nová data (počáteční obraz podle typu a roku)"), sourcePage);
    rbNova->setObjectName(QStringLiteral("rbNova"));
    rbPriklad = new QRadioButton(QStringLiteral("&Příklad podle typu účetnictví"), sourcePage);
    rbPriklad->setObjectName(QStringLiteral("rbPriklad"));
    rbJina = new QRadioButton(QStringLiteral("Podle &jiné firmy:"), sourcePage);
    rbJina->setObjectName(QStringLiteral("rbJina"));
    rbNova->setChecked(true);
    cbZdroj = new QComboBox(sourcePage);
    cbZdroj->setObjectName(QStringLiteral("cbZdroj"));
    leTabulky = new QLineEdit(sourcePage);
    leTabulky->setObjectName(QStringLiteral("leTabulky"));
    leTabulky->setPlaceholderText(QStringLiteral("všechny tabulky"));
    auto* tablesLabel = new QLabel(QStringLiteral("Převzít jen &tabulky (oddělené čárkou):"), sourcePage);
    tablesLabel->setBuddy(leTabulky);
    sourceLayout->addWidget(rbNova);
    sourceLayout->addWidget(rbPriklad);
    sourceLayout->addWidget(rbJina);
    sourceLayout->addWidget(cbZdroj);
    sourceLayout->addWidget(tablesLabel);
    sourceLayout->addWidget(leTabulky);
    sourceLayout->addStretch();
    m_pages->addWidget(sourcePage);
    // The source company and the table list have meaning just for the third choice. The handler is
    // also called once by hand, because the initial state emits no toggled signal after the
    // connection.
    const auto updateSource = [this] {
        cbZdroj->setEnabled(rbJina->isChecked());
        leTabulky->setEnabled(rbJina->isChecked());
    };
    connect(rbJina, &QRadioButton::toggled, this, updateSource);
    updateSource();

    // Page 3: summary and progress.
    auto* finishPage = new QWidget(m_pages);
    auto* finishLayout = new QVBoxLayout(finishPage);
    lbSouhrn = new QLabel(finishPage);
    lbSouhrn->setObjectName(QStringLiteral("lbSouhrn"));
    lbSouhrn->setWordWrap(true);
    lbPrubeh = new QLabel(finishPage);
    lbPrubeh->setObjectName(QStringLiteral("lbPrubeh"));
    pbPrubeh = new QProgressBar(finishPage);
    pbPrubeh->setObjectName(QStringLiteral("pbPrubeh"));
    // A range of 0 to 1 shows an idle bar; with 0 to 0 QProgressBar would show a moving busy
    // indicator.
    pbPrubeh->setRange(0, 1);
    pbPrubeh->setValue(0);
    finishLayout->addWidget(lbSouhrn);
    finishLayout->addStretch();
    finishLayout->addWidget(lbPrubeh);
    finishLayout->addWidget(pbPrubeh);
    m_pages->addWidget(finishPage);

    resize(560, 320);
    UpdateCaptionForKind();
}

TfmFirmaPruvA::~TfmFirmaPruvA() = default;

// Returns an empty string when no button is checked, since checkedId is then -1; ValidatePage
// relies on that to refuse the first page.
QString TfmFirmaPruvA::Kind() const
{
    const int id = rgKind->checkedId();
    return id >= 0 && id < static_cast<int>(std::size(kKinds)) ? QString::fromLatin1(kKinds[id]) : QString();
}

// A kind that is not in the table leaves the present choice as it was.
void TfmFirmaPruvA::SetKind(const QString& kind)
{
    for (int i = 0; i < static_cast<int>(std::size(kKinds)); ++i)
        if (kind == QLatin1String(kKinds[i]))
            rgKind->button(i)->setChecked(true);
}

// The wording differs for a household, kind "H", and the window title follows the base caption.
void TfmFirmaPruvA::UpdateCaptionForKind()
{
    SetBaseCaption(QStringLiteral("Zavedení %1")
                       .arg(Kind() == QLatin1String("H") ? QStringLiteral("domácnosti") : QStringLiteral("firmy")));
    setWindowTitle(BaseCaption());
}

// Turns a designation into a folder name of at most 20 capital ASCII letters and digits.
// Decomposition splits an accented letter into its base letter and a combining mark, and the mark
// is then dropped with the other non-ASCII characters. "Účto Plus s.r.o." thus becomes
// "UCTOPLUSSRO", and a text with nothing usable gives "FIRMA".
QString TfmFirmaPruvA::ProposeFolder(const QString& oznaceni)
{
    const QString plain = oznaceni.normalized(QString::NormalizationForm_D);
    QString folder;
    for (const QChar c : plain) {
        if (c.unicode() < 128 && c.isLetterOrNumber())
            folder.append(c.toUpper());
        if (folder.size() >= 20)
            break;
    }
    return folder.isEmpty() ? QStringLiteral("FIRMA") : folder;
}

// Fills the list of source companies at each start, keeping the company id as the item's data,
// where CreateFirma reads it.
void TfmFirmaPruvA::StartWizard()
{
    TfmAbsPruv::StartWizard();
    LastPage = kPageFinish;
    cbZdroj->clear();
    try {
        data::TBoFirmy firmy;
        for (const auto& [oznaceni, id] : firmy.FillAccessibleOznaceniList(true, true))
            cbZdroj->addItem(oznaceni, id);
    } catch (const std::exception&) {
        // Without the list no other company can be the source.
    }
    // With an empty list the choice of another company is disabled, so it cannot be picked with
    // nothing behind it.
    rbJina->setEnabled(cbZdroj->count() > 0);
    UpdateWizardButtons();
    ShowPage();
}

// Prepares the page's contents before switching to it. The summary is rebuilt on each entry, so it
// reflects changes made after going back.
void TfmFirmaPruvA::ShowPage()
{
    if (PageIndex == kPageIdentity)
        SetIdentityDefaults();
    if (PageIndex == kPageFinish)
        UpdateSummary();
    m_pages->setCurrentIndex(PageIndex);
    // Typing goes on in the page's first field (the designation), not in
    // the button that led there.
    if (PageIndex == kPageIdentity)
        leOznaceni->setFocus();
}

// Applies the defaults once for a kind. Going back and forth with the same kind keeps what the
// user ticked, while choosing a different kind sets the VAT switch anew.
void TfmFirmaPruvA::SetIdentityDefaults()
{
    const QString kind = Kind();
    if (kind == m_defaultsKind)
        return;
    m_defaultsKind = kind;
    // Raised around the setDate call below so that the date handler does not take the program's
    // change for the user's. The signal is delivered synchronously, so clearing the flag at the
    // end is enough.
    m_settingDefaults = true;
    // A household pays no VAT; the other kinds are VAT payers unless told.
    const bool household = kind == QLatin1String("H");
    cbPlatceDPH->setChecked(!household);
    cbPlatceDPH->setEnabled(!household);
    // The books open on 1 January of the latest year with starting data.
    const QList<int> years = data::TBoFirmy::StartingDataYears(kind);
    // A date the user has chosen survives a change of kind; an empty list of years leaves the date
    // alone.
    if (!m_dateEdited && !years.isEmpty())
        deOtevreni->setDate(QDate(years.last(), 1, 1));
    m_settingDefaults = false;
}

// Depends on PageIndex and m_running, so it has to be called again after either changes, as
// CreateFirma does before and after its work.
void TfmFirmaPruvA::UpdateWizardButtons()
{
    bibZpet->setEnabled(PageIndex > 0 && !m_running);
    bibDalsi->setEnabled(!m_running);
    SetNextCaption(PageIndex == LastPage);
}

// Checks one page and reports the first problem found; an empty reason means the page passes. It
// can also change the form, as the identity page replaces a designation that is already taken.
bool TfmFirmaPruvA::ValidatePage(int page, QString& reason)
{
    reason.clear();
    switch (page) {
        case kPageKind:
            if (Kind().isEmpty())
                reason = QStringLiteral("Zvolte typ účetnictví.");
            break;
        case kPageIdentity: {
            const QString oznaceni = leOznaceni->text().trimmed();
            // One of the two is enough: a missing designation is replaced by the name for the
            // uniqueness check below.
            if (oznaceni.isEmpty() && leNazev->text().trimmed().isEmpty()) {
                reason = QStringLiteral("Zadejte označení nebo název firmy.");
                break;
            }
            const QString folder = leAdresar->text().trimmed();
            if (!data::IsValidFirmaFolderName(folder) || folder.size() > data::kAdresarSize) {
                reason = QStringLiteral(
                             "Složka dat „%1“ není platná. Zadejte jeden název složky "
                             "bez lomítek; „.“ ani „..“ nejsou dovoleny.")
                             .arg(folder);
                break;
            }
            if (!deOtevreni->date().isValid()) {
                reason = QStringLiteral("Zadejte datum otevření účetních knih.");
                break;
            }
            // The date is tested here just for new data, which is the initial choice on the next
            // page, so the user learns of an unsuitable date while its field is still in view.
            if (rbNova->isChecked()) {
                if (const dataset::TRefusal refusal = data::TBoFirmy::OpeningDateRefusal(Kind(), deOtevreni->date())) {
                    reason = refusal.Message();
                    break;
                }
            }
            // A taken designation is replaced by a unique one, which the user sees.
            const QString wanted = oznaceni.isEmpty() ? leNazev->text().trimmed() : oznaceni;
            data::TBoFirmy firmy;
            // The list is loaded afresh for each check, so companies added since the wizard opened
            // are taken into account.
            firmy.SetFilterAndLoad(true, true, false, ThisStationId());
            if (firmy.FindByOznaceniIgnoreCase(wanted)) {
                const QString unique = firmy.MakeUniqueOznaceni(wanted);
                // Writing the field also fires its textChanged handler, so an untouched folder
                // proposal follows the new designation. The reason set below keeps the wizard on
                // this page, and the user accepts the proposal by pressing Next again.
                leOznaceni->setText(unique);
                reason =
                    QStringLiteral("Firma s označením „%1“ již existuje. Navrženo označení „%2“.").arg(wanted, unique);
            }
            break;
        }
        // The opening date is tested again because the user may have passed the identity page with
        // another source selected, then come back to new data here, and the kind may have changed
        // too.
        case kPageSource:
            if (rbJina->isChecked() && cbZdroj->currentIndex() < 0)
                reason = QStringLiteral("Zvolte firmu, podle které se mají data připravit.");
            else if (rbNova->isChecked())
                reason = data::TBoFirmy::OpeningDateRefusal(Kind(), deOtevreni->date()).Message();
            break;
        default:
            break;
    }
    return reason.isEmpty();
}

// Shows the trimmed texts, the same form in which CreateFirma passes them on.
void TfmFirmaPruvA::UpdateSummary()
{
    QString source = rbNova->isChecked()      ? QStringLiteral("nová data")
                     : rbPriklad->isChecked() ? QStringLiteral("příklad")
                                              : QStringLiteral("podle firmy %1").arg(cbZdroj->currentText());
    // The opening date is the wizard's only for new data; an example or
    // another company's data bring their own.
    const QString opening = rbNova->isChecked() && deOtevreni->date().isValid()
                                ? QStringLiteral("Otevření účetních knih: %1\n")
                                      .arg(deOtevreni->date().toString(QStringLiteral("d.M.yyyy")))
                                : QString();
    // All values go into a single arg call, which replaces the markers in one pass, so a name
    // containing "%1" is shown as typed. The markers follow the argument order, not the order of
    // the text: %8 is the VAT answer and stands before %7, the source.
    lbSouhrn->setText(QStringLiteral("Typ účetnictví: %1\nOznačení: %2\nNázev: %3\nSložka dat: %4%5\n"
                                     "%6Plátce DPH: %8\nData: %7\n\nTlačítkem Dokončit firmu zavedete.")
                          .arg(data::TBoFirma::KindCaptionOf(Kind()), leOznaceni->text().trimmed(),
                               leNazev->text().trimmed(), leAdresar->text().trimmed(),
                               cbSitovaData->isChecked() ? QStringLiteral(" (sdílená data)") : QString(), opening,
                               source, cbPlatceDPH->isChecked() ? QStringLiteral("ano") : QStringLiteral("ne")));
}

// A press that arrives while Progress pumps events is dropped, otherwise a second creation could
// start inside the first. If CreateFirma fails the wizard stays open with its entries, so the user
// can correct them and try again.
void TfmFirmaPruvA::NextPage()
{
    if (m_running)
        return;
    QString reason;
    if (!ValidatePage(PageIndex, reason)) {
        MsgBoxError(QString(), reason);
        return;
    }
    if (PageIndex < LastPage) {
        TfmAbsPruv::NextPage();
        return;
    }
    if (CreateFirma())
        CloseWithResult(IDOK);
}

// During the work this merely records the wish; the creation learns of it from the return value of
// the next Progress call.
void TfmFirmaPruvA::CancelWizard()
{
    if (m_running) {
        m_stopRequested = true;
        return;
    }
    TfmAbsPruv::CancelWizard();
}

void TfmFirmaPruvA::closeEvent(QCloseEvent* event)
{
    // The work in progress is stopped first; the wizard closes afterwards.
    if (m_running) {
        m_stopRequested = true;
        // Refusing the event keeps the window alive while CreateFirma is still on the call stack
        // using its widgets.
        event->ignore();
        return;
    }
    TfmAbsPruv::closeEvent(event);
}

// Callback of the running creation: shows how far it is and returns false once a stop was
// requested. A negative step leaves the bar alone and an empty table name leaves the label alone,
// so a call can update either one.
bool TfmFirmaPruvA::Progress(int step, int, const QString& tableName, int total)
{
    if (step >= 0) {
        // The maximum is held at 1 or more to avoid the busy indicator, and the value is capped to
        // it: step 3 with total 0 shows 1 of 1.
        pbPrubeh->setRange(0, std::max(1, total));
        pbPrubeh->setValue(std::min(step, std::max(1, total)));
    }
    if (!tableName.isEmpty()) {
        // The table's Czech title when the descriptions know it; never the
        // name of its file.
        QString caption;
        try {
            if (data::GeneralDatabasesSet())
                caption = data::TableDisplayLabelFor(tableName.toUpper(), 0, Kind(), true);
        } catch (const std::exception&) {
            // A description that cannot be read leaves the title out.
        }
        lbPrubeh->setText(caption.isEmpty() ? QStringLiteral("Příprava tabulek ...")
                                            : QStringLiteral("Tabulka: %1").arg(caption));
    }
    // Lets the window repaint and the Cancel and close events arrive, since the work occupies the
    // interface thread. Handlers may therefore run in the middle of a creation, which is why they
    // test m_running.
    QCoreApplication::processEvents();
    return !m_stopRequested;
}

// Creates the company from the chosen source and then offers to open it. Returns true once the
// company exists, even if opening it is declined or fails; false leaves the wizard open.
bool TfmFirmaPruvA::CreateFirma()
{
    if (const QString refusal = FirmyRightRefusal(data::RightZalozit); !refusal.isEmpty()) {
        MsgBoxError(QString(), refusal);
        return false;
    }
    const QString kind = Kind();
    const QString oznaceni = leOznaceni->text().trimmed();
    const QString nazev = leNazev->text().trimmed();
    const QString folder = leAdresar->text().trimmed();
    const bool shared = cbSitovaData->isChecked();
    // Hands the creation a callback into this form, so the form has to outlive the call.
    const data::TFirmaProgress progress = [this](int step, int subStep, const QString& table, int total) {
        return Progress(step, subStep, table, total);
    };
    // Set before the first event can be pumped. Cancel stays enabled, as it is the way to request
    // a stop, while Back and Next are disabled.
    m_running = true;
    m_stopRequested = false;
    lbPrubeh->setText(QStringLiteral("Příprava dat ..."));
    bibStorno->setEnabled(true);
    UpdateWizardButtons();
    QString message;
    int id = -1;
    data::TBoFirmy firmy;
    firmy.SetFilterAndLoad(true, true, false, ThisStationId());
    // The VAT choice is not a parameter of the creation calls, so it is set on the list object
    // beforehand.
    firmy.SetNewFirmaPlatDPH(cbPlatceDPH->isChecked());
    // The three branches differ in the source of data; the opening date goes just to the first.
    // The argument !m_folderEdited tells the call whether the folder is still the wizard's
    // proposal.
    if (rbNova->isChecked()) {
        id = firmy.CreateFirmaWithNewData(oznaceni, nazev, !m_folderEdited, progress, message, true, shared,
                                          deOtevreni->date(), kind, folder);
    } else if (rbPriklad->isChecked()) {
        id = firmy.CreateFirmaFromExample(oznaceni, nazev, !m_folderEdited, progress, message, true, shared, kind,
                                          folder);
    } else {
        // Splits the typed names at commas, semicolons and white space and puts them in capitals:
        // "abc, def;ghi" gives ABC, DEF and GHI. A blank field yields an empty list, which the
        // field's placeholder describes as all tables.
        QStringList tables;
        for (const QString& name :
             leTabulky->text().split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts))
            tables.append(name.toUpper());
        id = firmy.CreateFirmaFromOtherById(oznaceni, nazev, !m_folderEdited, progress, message, true, tables,
                                            cbZdroj->currentData().toInt(), shared, kind, folder);
    }
    // Remembered before the flag is cleared for the next attempt, so the failure branch can tell
    // an interruption from an error.
    const bool stopped = m_stopRequested;
    m_running = false;
    m_stopRequested = false;
    UpdateWizardButtons();
    // An id of zero or less means no company was created. The progress display is reset and the
    // user gets either the interruption notice or the returned message.
    if (id <= 0) {
        lbPrubeh->setText(QString());
        pbPrubeh->setValue(0);
        if (stopped)
            MsgBoxWarning(QString(), QStringLiteral("Zavedení firmy bylo přerušeno. Firma nebyla zavedena."));
        else if (!message.isEmpty())
            MsgBoxError(QString(), message);
        return false;
    }
    m_createdId = id;
    // With a valid id the message does not mean failure, so it is shown as a warning and the work
    // goes on.
    if (!message.isEmpty())
        MsgBoxWarning(QString(), message);
    TFirmaEnvironment& env = FirmaEnvironment();
    // The notification is optional, and it comes before the question about opening, so it is sent
    // whatever the answer is.
    if (env.FirmyChanged)
        env.FirmyChanged();
    const std::unique_ptr<data::TBoFirma> created = firmy.LoadFirma(id);
    const QString name = created->Oznaceni();
    if (env.OpenFirma &&
        MsgBoxQuestion(QString(), QStringLiteral("Firma %1 byla zavedena.\nChcete ji otevřít?").arg(name), MB_YESNO) ==
            IDYES) {
        QString error;
        // The company already exists at this point, so a failed opening is reported but does not
        // change the result.
        if (!env.OpenFirma(firmy.LoadFirma(id), error) && !error.isEmpty())
            MsgBoxError(QString(), error);
    } else if (!env.OpenFirma) {
        // Without a handler for opening there is no question to ask, so a plain notice confirms
        // the creation; a user who answered No has already read that in the question.
        MsgBoxInfo(QString(), QStringLiteral("Firma %1 byla zavedena.").arg(name));
    }
    return true;
}

// Shows the wizard modally and returns the id of the company created, or -1 when there is none. If
// a wizard is already open it is brought to the front and this call returns -1 at once.
int ShowNewFirmaWizard()
{
    if (fmFirmaPruvA) {
        fmFirmaPruvA->ShowAndActivate();
        return -1;
    }
    // Tested before the form is built, so a user without the right does not fill in pages in vain;
    // CreateFirma tests it again at the moment of creation.
    if (const QString refusal = FirmyRightRefusal(data::RightZalozit); !refusal.isEmpty()) {
        MsgBoxError(QString(), refusal);
        return -1;
    }
    int id = -1;
    try {
        shell::TFormPtr<TfmFirmaPruvA> wizard(shell::CreateForm<TfmFirmaPruvA>());
        fmFirmaPruvA = wizard.get();
        wizard->StartWizard();
        // The id is read while the form still exists, and just after IDOK, which NextPage sets
        // once CreateFirma has succeeded.
        if (wizard->ShowModal() == IDOK)
            id = wizard->CreatedId();
        fmFirmaPruvA = nullptr;
    } catch (const dataset::EAbort&) {
        // EAbort ends the wizard without a message, unlike the other exceptions, whose text is
        // shown.
        fmFirmaPruvA = nullptr;
    } catch (const std::exception& e) {
        fmFirmaPruvA = nullptr;
        MsgBoxError(QString(), QString::fromUtf8(e.what()));
    }
    return id;
}

}  // namespace pelorn::company
