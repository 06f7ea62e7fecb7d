/*
 * Backs up ticked companies and groups of program data into zip files. StartWizard fills the rows
 * and sets the first ticks; the handlers of ticks and names then keep the proposed file name in
 * step and refresh the page through ShowPage. NextPage closes the open company, has CreateBackups
 * check the data and call MakeArchive for each file, and opens the company again.
 * m_nameFollowsDefault tells whether the program may replace the file name. While m_running is
 * set, closing the window only raises m_cancelRequested, which the progress steps look at.
 */
#include "admin/forms/QFZalArchivace.h"

#include "admin/forms/QAdminCommands.h"
#include "data/QboAccessRights.h"
#include "data/QBoFirma.h"
#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "foundation/FAmountWords.h"
#include "foundation/FDateUtils.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FFileUtils.h"
#include "foundation/FMsgBoxes.h"
#include "platform/db/EngineError.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCollator>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace pelorn::admin {

namespace {

constexpr int kEntityBackup = data::EntityZalohovaniDat;

QString Stamp(const QDateTime& when) { return CzechDateTimeText(when); }

// The three forms are the Czech ones for one, for two to four and for five or more: 1 soubor, 3
// soubory, 5 souborů.
QString CountText(qsizetype count)
{
    return QString::number(count) + QLatin1Char(' ') +
           CzechNumeralForm(count, QStringLiteral("soubor"), QStringLiteral("soubory"), QStringLiteral("souborů"));
}

}  // namespace

// The controls made here go into paName, tsInfo and PageControl1, so the base constructor must
// have built those, the first two with their layouts. Today is taken once, so the proposed names
// keep the date on which the window was created even when it stays open past midnight.
TfmZalArchivace::TfmZalArchivace(QWidget* parent) : TfmAbsZalohy(parent), Today(QDate::currentDate())
{
    setObjectName(QStringLiteral("fmZalArchivace"));
    SetBaseCaption(QStringLiteral("Zálohování"));
    setWindowTitle(BaseCaption());
    laZipFileNameOrDir->setText(QStringLiteral("U&místění"));
    cbZipName->setToolTip(QStringLiteral("Výchozí adresář pro zálohy můžete změnit v dialogu Nastavení programu."));
    cklbZaloha->setHeaderHidden(false);
    cklbZaloha->setColumnCount(3);
    cklbZaloha->setHeaderLabels(
        {QStringLiteral("Název"), QStringLiteral("Kdy použito"), QStringLiteral("Kdy zálohováno")});
    cklbZaloha->header()->resizeSection(0, 190);
    cklbZaloha->header()->resizeSection(1, 95);
    cklbZaloha->header()->setMinimumSectionSize(50);
    cklbZaloha->header()->setStretchLastSection(true);

    ckSamostatneSoubory = new QCheckBox(paName);
    ckSamostatneSoubory->setObjectName(QStringLiteral("ckSamostatneSoubory"));
    btOznacitVse = new QPushButton(QStringLiteral("Označit v&še"), paName);
    btOznacitVse->setObjectName(QStringLiteral("btOznacitVse"));
    btOznacitVse->setToolTip(QStringLiteral("Označit/zrušit označení všech"));
    paName->layout()->addWidget(ckSamostatneSoubory);
    paName->layout()->addWidget(btOznacitVse);

    // "Informace": the user's note above the comment.
    meUserComment = new QPlainTextEdit(tsInfo);
    meUserComment->setObjectName(QStringLiteral("meUserComment"));
    // The cast is needed because insertWidget is not part of QLayout; it holds only while the base
    // class gives tsInfo a QVBoxLayout.
    static_cast<QVBoxLayout*>(tsInfo->layout())->insertWidget(0, meUserComment);

    // "Nastavení".
    tsDetaily = new QWidget(PageControl1);
    auto* details = new QVBoxLayout(tsDetaily);
    auto* levelLabel = new QLabel(QStringLiteral("&Komprese"), tsDetaily);
    tbPackLevel = new QSlider(Qt::Horizontal, tsDetaily);
    tbPackLevel->setObjectName(QStringLiteral("tbPackLevel"));
    tbPackLevel->setRange(1, 9);
    tbPackLevel->setValue(9);
    tbPackLevel->setToolTip(
        QStringLiteral("Stupeň komprese, větší stupeň znamená menší soubor zálohy ale delší dobu "
                       "zálohování"));
    levelLabel->setBuddy(tbPackLevel);
    ckVcetneIndexu = new QCheckBox(QStringLiteral("Zálohovat i inde&xové soubory"), tsDetaily);
    ckVcetneIndexu->setObjectName(QStringLiteral("ckVcetneIndexu"));
    ckVcetneIndexu->setToolTip(
        QStringLiteral("Zálohování včetně indexových souborů trvá déle, ale obnova dat proběhne "
                       "rychleji."));
    ckBlocks = new QCheckBox(QStringLiteral("&Rozdělit na bloky"), tsDetaily);
    ckBlocks->setObjectName(QStringLiteral("ckBlocks"));
    edFirstBlock = new QLineEdit(QStringLiteral("1423"), tsDetaily);
    edFirstBlock->setObjectName(QStringLiteral("edFirstBlock"));
    edFirstBlock->setToolTip(QStringLiteral("Velikost první části zálohy v kB"));
    edNextBlock = new QLineEdit(QStringLiteral("1423"), tsDetaily);
    edNextBlock->setObjectName(QStringLiteral("edNextBlock"));
    edNextBlock->setToolTip(QStringLiteral("Velikost druhé a následujících částí zálohy v kB"));
    auto* options = new QVBoxLayout;
    options->addWidget(ckVcetneIndexu);
    options->addWidget(ckBlocks);
    auto* firstRow = new QHBoxLayout;
    auto* firstLabel = new QLabel(QStringLiteral("Pr&vní blok"), tsDetaily);
    firstLabel->setBuddy(edFirstBlock);
    firstRow->addWidget(firstLabel);
    firstRow->addWidget(edFirstBlock);
    firstRow->addWidget(new QLabel(QStringLiteral("kB"), tsDetaily));
    auto* nextRow = new QHBoxLayout;
    auto* nextLabel = new QLabel(QStringLiteral("D&alší blok"), tsDetaily);
    nextLabel->setBuddy(edNextBlock);
    nextRow->addWidget(nextLabel);
    nextRow->addWidget(edNextBlock);
    nextRow->addWidget(new QLabel(QStringLiteral("kB"), tsDetaily));
    options->addLayout(firstRow);
    options->addLayout(nextRow);
    options->addStretch();
    tbPackLevel->setTickPosition(QSlider::TicksBelow);
    tbPackLevel->setTickInterval(1);
    tbPackLevel->setMinimumWidth(180);
    auto* levelRow = new QHBoxLayout;
    levelRow->addWidget(levelLabel);
    levelRow->addWidget(tbPackLevel, 1);
    details->addLayout(levelRow);
    details->addLayout(options, 1);
    PageControl1->addTab(tsDetaily, QStringLiteral("&Nastavení"));

    auto* progress = new QVBoxLayout(paPrubeh);
    laArchiveFile = new QLabel(paPrubeh);
    laArchiveFile->setObjectName(QStringLiteral("laArchiveFile"));
    pbZipping = new QProgressBar(paPrubeh);
    pbZipping->setObjectName(QStringLiteral("pbZipping"));
    progress->addWidget(laArchiveFile);
    progress->addWidget(pbZipping);

    // The clicked signal comes from the user's click and not from setChecked, so ReadSettings and
    // AskRecommendation can set the box without starting a rename here.
    connect(ckSamostatneSoubory, &QCheckBox::clicked, this, [this] {
        RenewArchiveName();
        ShowPage();
    });
    connect(btOznacitVse, &QPushButton::clicked, this, &TfmZalArchivace::OznacitVse);
    connect(btProchazet, &QPushButton::clicked, this, &TfmZalArchivace::Browse);
    // This signal also fires when code sets the text. Code that must not be taken for the user's
    // typing therefore blocks the combo's signals first, as RenewArchiveName does.
    connect(cbZipName, &QComboBox::editTextChanged, this, &TfmZalArchivace::NameEdited);
    connect(tbPackLevel, &QSlider::valueChanged, this, &TfmZalArchivace::UpdateCompressionControls);
    // Unlike clicked, toggled also reports a change made by setChecked, so the two size fields
    // follow a value read from the settings as well.
    connect(ckBlocks, &QCheckBox::toggled, this, &TfmZalArchivace::UpdateCompressionControls);
}

TfmZalArchivace::~TfmZalArchivace() = default;

// Replaces the whole list and takes over the rows. The raw pointer is fetched before the move
// because the same call both gives the row away and reads its texts; the object itself stays where
// it is. Groups get an empty "last used" column.
void TfmZalArchivace::SetRows(std::vector<std::unique_ptr<TArchivaceItem>> rows)
{
    ClearItems();
    for (auto& row : rows) {
        TArchivaceItem* item = row.get();
        AddRow(std::move(row), {item->Caption, item->IsFirma() ? Stamp(item->KdyPouziti) : QString(),
                                item->KdyZaloha.isValid() ? Stamp(item->KdyZaloha) : QStringLiteral("nezálohováno")});
        // The text is read back and written again unchanged, just to give the cell its red colour.
        if (item->NeedsBackup())
            SetRowText(RowCount() - 1, 2, cklbZaloha->topLevelItem(RowCount() - 1)->text(2), QColor(Qt::red));
    }
    // Rows handed in before the start are kept: StartWizard loads companies from the database only
    // while this flag is false.
    m_rowsGiven = true;
}

// The unchecked cast relies on the rows having come in through SetRows, which accepts nothing but
// TArchivaceItem.
TArchivaceItem* TfmZalArchivace::Item(int index) const { return static_cast<TArchivaceItem*>(Row(index)); }

void TfmZalArchivace::ReadSettings(TExIniFile& ini)
{
    TfmAbsZalohy::ReadSettings(ini);
    const QString s = GetIniSection();
    tbPackLevel->setValue(ini.ReadInteger(s, QStringLiteral("Level"), 9));
    ckBlocks->setChecked(ini.ReadBool(s, QStringLiteral("Multi"), false));
    edFirstBlock->setText(ini.ReadString(s, QStringLiteral("First"), QStringLiteral("1423")));
    edNextBlock->setText(ini.ReadString(s, QStringLiteral("Block"), QStringLiteral("1423")));
    ckSamostatneSoubory->setChecked(ini.ReadBool(s, QStringLiteral("ckSamostatneSoubory"), false));
    ckVcetneIndexu->setChecked(ini.ReadBool(s, QStringLiteral("ckVcetneIndexu"), false));
    // The value is only remembered here. StartWizard applies it once the rows exist, because
    // ticking all companies needs them.
    m_savedAllFirmy = ini.ReadBool(s, QStringLiteral("fckVsechnyFirmy"), false);
}

void TfmZalArchivace::WriteSettings(TExIniFile& ini)
{
    TfmAbsZalohy::WriteSettings(ini);
    const QString s = GetIniSection();
    ini.WriteInteger(s, QStringLiteral("Level"), tbPackLevel->value());
    ini.WriteBool(s, QStringLiteral("Multi"), ckBlocks->isChecked());
    ini.WriteString(s, QStringLiteral("First"), edFirstBlock->text());
    ini.WriteString(s, QStringLiteral("Block"), edNextBlock->text());
    ini.WriteBool(s, QStringLiteral("ckSamostatneSoubory"), ckSamostatneSoubory->isChecked());
    ini.WriteBool(s, QStringLiteral("ckVcetneIndexu"), ckVcetneIndexu->isChecked());
    ini.WriteBool(s, QStringLiteral("fckVsechnyFirmy"), fckVsechnyFirmy->isChecked());
}

// The order matters: rows first, then their ticks, then the file name, which is derived from the
// ticks, and at the end the saved "all companies" choice, which changes both.
void TfmZalArchivace::StartWizard()
{
    cklbZaloha->setToolTip(QStringLiteral("Zaškrtněte data, která chcete zálohovat"));
    const QString each = QStringLiteral("každou ") + data::SubjectNounByCaseGeneral(4);
    ckSamostatneSoubory->setText(QStringLiteral("&vytvořit samostatný soubor pro %1").arg(each));
    ckSamostatneSoubory->setToolTip(
        QStringLiteral("Vytvoří soubor zálohy pro %1 \r\na jeden soubor pro zálohovaná data "
                       "programu.")
            .arg(QStringLiteral("každou zálohovanou ") + data::SubjectNounByCaseGeneral(4)));
    TfmAbsZalohy::StartWizard();
    if (!m_rowsGiven) {
        std::vector<std::unique_ptr<TArchivaceItem>> rows;
        data::TBoFirmy firmy;
        firmy.SetFilterAndLoad(true, true, false, data::PrgParam ? data::PrgParam->IdStanice() : QString());
        for (int i = 0; i < firmy.Count(); ++i)
            rows.push_back(std::make_unique<TArchivaceItem>(firmy.LoadFirma(firmy.GetId(i))));
        // Companies are ordered by Czech rules, under which "Ch" comes after "H". The stable sort
        // keeps the loaded order of companies with equal captions.
        QCollator collator{QLocale(QLocale::Czech)};
        std::stable_sort(rows.begin(), rows.end(), [&collator](const auto& a, const auto& b) {
            return collator.compare(a->Caption, b->Caption) < 0;
        });
        // The groups are added after the sort, so they stand below the companies in their own
        // fixed order.
        for (int code : kBackupGroupOrder)
            rows.push_back(std::make_unique<TArchivaceItem>(code));
        SetRows(std::move(rows));
    }
    // At the start exactly the rows that need a backup are ticked. The same states go into
    // m_savedStates, which is indexed by row and so must have one entry for each.
    m_savedStates.assign(size_t(RowCount()), false);
    for (int i = 0; i < RowCount(); ++i) {
        const bool needs = Item(i)->NeedsBackup();
        SetTicked(i, needs);
        m_savedStates[size_t(i)] = needs;
    }
    {
        // With signals blocked NameEdited does not run, so the flag below is set by hand.
        const QSignalBlocker block(cbZipName);
        cbZipName->setEditText(DefaultArchiveName());
    }
    m_nameFollowsDefault = true;
    meUserComment->setPlainText(UserNotePrompt());
    // The prompt is selected as a whole, so the first character typed replaces it.
    meUserComment->selectAll();
    ShowPage();
    // The handler is called directly to tick the companies. As m_nameFollowsDefault is already
    // true, it also renews the file name, and the history below receives the final name instead of
    // the first proposal.
    if (m_savedAllFirmy) {
        fckVsechnyFirmy->setChecked(true);
        fckVsechnyFirmyClick();
    }
    m_history.AddToHistory(cbZipName->currentText());
    UpdateCompressionControls();
    ShowPage();
}

// The checkbox alone is not enough; there must be at least two files to make. Two companies
// qualify, and so does one company with one group. A single company does not, nor do five groups
// without a company, because all groups share one archive.
bool TfmZalArchivace::SeparateFiles() const
{
    return ckSamostatneSoubory->isChecked() &&
           (TickedFirmaCount() >= 2 || (TickedFirmaCount() >= 1 && TickedGroupCount() >= 1));
}

QString TfmZalArchivace::DefaultArchiveName() const
{
    const QString folder = data::VersionBackupDir();
    // With separate files the name is a pattern for the user to read: on 5 March it starts with
    // 0305, followed by the subject noun in angle brackets. CreateBackups then uses only its
    // folder and builds the real names itself.
    if (SeparateFiles())
        return folder + QStringLiteral("/%1%2<%3>.zip")
                            .arg(Today.month(), 2, 10, QLatin1Char('0'))
                            .arg(Today.day(), 2, 10, QLatin1Char('0'))
                            .arg(data::SubjectNounByCaseGeneral(1));
    // The counts and, where just one company or one group is ticked, its caption are all that
    // DefaultArchiveFileName gets besides the date. A caption left empty means that there is no
    // such single row.
    TArchiveNameChoice choice;
    choice.TickedFirmy = TickedFirmaCount();
    choice.AllFirmy = FirmaCount();
    choice.TickedGroups = TickedGroupCount();
    int index = -1;
    if (SingleTickedFirma(&index))
        choice.SingleFirmaCaption = Row(index)->Caption;
    if (SingleTickedGroup(&index))
        choice.SingleGroupCaption = Row(index)->Caption;
    return folder + QLatin1Char('/') + DefaultArchiveFileName(choice, Today);
}

// Swaps the file name and keeps the folder the user has chosen: "D:/Zal/moje.zip" stays in
// "D:/Zal" and gets the default name. An empty field falls back to the default backup folder.
void TfmZalArchivace::RenewArchiveName()
{
    const QString current = cbZipName->currentText();
    const QString folder = current.isEmpty() ? data::VersionBackupDir() : QFileInfo(current).absolutePath();
    const QSignalBlocker block(cbZipName);
    cbZipName->setEditText(folder + QLatin1Char('/') + QFileInfo(DefaultArchiveName()).fileName());
    m_nameFollowsDefault = true;
}

QString TfmZalArchivace::CompanyArchiveName(const QString& folder, const TArchivaceItem& item) const
{
    return folder + QLatin1Char('/') + CompanyArchiveFileName(item.Caption, Today);
}

// Depends on the current ticks, so it must be called before MakeArchive unticks the groups it has
// stored.
QString TfmZalArchivace::ProgramDataArchiveName(const QString& folder) const
{
    int index = -1;
    const QString single = SingleTickedGroup(&index) ? Row(index)->Caption : QString();
    return folder + QLatin1Char('/') + ProgramDataArchiveFileName(TickedGroupCount(), single, Today);
}

void TfmZalArchivace::ShowPage()
{
    TfmAbsZalohy::ShowPage();
    // During a run the "next" button must stay as SetBusy left it, and the comment must not shrink
    // as finished rows lose their ticks.
    if (Busy())
        return;
    // A valid file name is demanded only for a single archive. With separate files the field holds
    // the pattern, which is not the name of any file to be written.
    bibDalsi->setEnabled(AnyTicked() && (SeparateFiles() || IsValidFileName(cbZipName->currentText())));
    btOznacitVse->setText(AllTicked() ? QStringLiteral("Zrušit v&še") : QStringLiteral("Označit v&še"));
    QString comment = CommentHeader();
    for (int i = 0; i < RowCount(); ++i)
        if (IsTicked(i))
            comment += QStringLiteral("\r\n- ") + Row(i)->Caption;
    meZipComment->setPlainText(comment);
}

QString TfmZalArchivace::CommentHeader() const { return BackupCommentHeader(QDateTime::currentDateTime()); }

void TfmZalArchivace::UpdateCompressionControls()
{
    edFirstBlock->setEnabled(ckBlocks->isChecked());
    edNextBlock->setEnabled(ckBlocks->isChecked());
    tbPackLevel->setToolTip(QStringLiteral("Stupeň komprese, větší stupeň znamená menší soubor zálohy ale delší dobu "
                                           "zálohování") +
                            QStringLiteral(" (%1)").arg(tbPackLevel->value()));
}

// Offers one common archive of all companies and sets it up when the user agrees. Applied tells
// the caller whether anything was changed. With fromOk the name is renewed here; RowTickChanged
// passes false because it renews the name itself afterwards.
void TfmZalArchivace::AskRecommendation(bool fromOk, bool* applied)
{
    *applied = false;
    if (MsgBoxQuestion(QString(),
                       QStringLiteral("Doporučujeme zálohovat společně všechny %1 a jejich seznam do jednoho souboru."
                                      "\n\nChcete, aby program nastavil doporučené podmínky zálohování?")
                           .arg(data::SubjectNounPluralByCase(4)),
                       MB_YESNO) != IDYES)
        return;
    ckSamostatneSoubory->setChecked(false);
    SetAllFirmyTicked(true);
    if (fromOk && (m_nameFollowsDefault || SeparateFiles()))
        RenewArchiveName();
    *applied = true;
}

void TfmZalArchivace::RowTickChanged(int)
{
    // The advice concerns the group of system tables and is given once per ticking of that group;
    // unticking it resets the flag. The flag is set before the question, so a tick changed by the
    // answer cannot ask again.
    if (GroupTickState(kGroupSystemoveTabulky)) {
        if (!m_recommendationAsked && (!AllFirmyTicked() || SeparateFiles())) {
            m_recommendationAsked = true;
            bool applied = false;
            AskRecommendation(false, &applied);
        }
    } else {
        m_recommendationAsked = false;
    }
    // A name typed by the user is left alone, except with separate files, where the field always
    // shows the pattern.
    if (m_nameFollowsDefault || SeparateFiles())
        RenewArchiveName();
    ShowPage();
}

void TfmZalArchivace::fckVsechnyFirmyClick()
{
    TfmAbsZalohy::fckVsechnyFirmyClick();
    if (m_nameFollowsDefault || SeparateFiles())
        RenewArchiveName();
    ShowPage();
}

void TfmZalArchivace::OznacitVse()
{
    // With 3 of 5 rows ticked AllTicked is false, so the first click ticks all 5 and only the next
    // one clears them.
    SetAllTicked(!AllTicked());
    if (m_nameFollowsDefault || SeparateFiles())
        RenewArchiveName();
    ShowPage();
}

void TfmZalArchivace::NameEdited()
{
    // Only the file name is compared, without regard to case. Choosing another folder therefore
    // keeps the name following the ticks, a name of the user's own stops that, and typing the
    // default name again resumes it.
    m_nameFollowsDefault = QFileInfo(cbZipName->currentText())
                               .fileName()
                               .compare(QFileInfo(DefaultArchiveName()).fileName(), Qt::CaseInsensitive) == 0;
    ShowPage();
}

void TfmZalArchivace::Browse()
{
    const QString chosen = BrowseArchive(false);
    if (chosen.isEmpty())
        return;
    // Signals are not blocked here on purpose of the flow: NameEdited runs and settles whether the
    // chosen name counts as the default one.
    cbZipName->setEditText(chosen);
    if (SeparateFiles()) {
        // With separate files only the folder of the choice is used; its file name gives way to
        // the pattern, and nothing goes into the history.
        RenewArchiveName();
    } else {
        m_history.AddToHistory(chosen);
        FillNameList();
    }
    ShowPage();
}

// Locks the options for the run, as the archives are built from the live state of the controls.
// NextPage must call it with false on each path that leaves the window open; after a success the
// window closes instead.
void TfmZalArchivace::SetBusy(bool busy)
{
    SetBusyBase(busy);
    ckSamostatneSoubory->setEnabled(!busy);
    btOznacitVse->setEnabled(!busy);
    tsDetaily->setEnabled(!busy);
    if (busy) {
        laArchiveFile->setText(QStringLiteral("Probíhá kontrola dat k zálohování"));
        pbZipping->setValue(0);
    } else {
        PageControl1->setCurrentIndex(0);
    }
}

// Done is a fraction, so 0.25 puts the bar at 250 of 1000. Handling events here is what lets a
// click on cancel arrive during the run; the result false then tells the archiver to stop.
bool TfmZalArchivace::Progress(const QString& label, double done)
{
    laArchiveFile->setText(label);
    pbZipping->setRange(0, 1000);
    pbZipping->setValue(int(done * 1000));
    QCoreApplication::processEvents();
    return !m_cancelRequested;
}

// Looks at every ticked company before the first archive is started, so missing data of the last
// one stops the run while nothing has been written. Groups are skipped. Both failures leave by
// exception and are reported in CreateBackups.
void TfmZalArchivace::CheckData()
{
    // The range is two steps longer than the list, so with 8 rows the bar ends at 8 of 10 and does
    // not look finished before the archiving.
    pbZipping->setRange(0, RowCount() + 2);
    int step = 0;
    for (int i = 0; i < RowCount(); ++i) {
        pbZipping->setValue(++step);
        QCoreApplication::processEvents();
        if (m_cancelRequested)
            throw EUserCancelled();
        if (!IsTicked(i) || !Item(i)->IsFirma())
            continue;
        const data::TBoFirma* firma = Item(i)->Firma();
        // A company without a shared schema is looked up by its data folder, one with a schema by
        // the schema name alone.
        const bool hasData = firma->SharedSchema().isEmpty() ? data::TDbFirma::HasLedgerData(firma->DataDir())
                                                             : data::TDbFirma::HasLedgerData({}, firma->SharedSchema());
        if (!hasData)
            throw Exception(QStringLiteral("Data %1 nebyla nalezena.").arg(Item(i)->Caption));
    }
}

QString TfmZalArchivace::TooManyFilesMessage(const QString& fileName, qsizetype count) const
{
    QString text = QStringLiteral(
                       "Zálohu %1 nelze vytvořit.\n\nZáloha obsahuje %2. \nMaximální počet souborů v záloze "
                       "je %3.")
                       .arg(fileName, CountText(count))
                       .arg(kMaxZipFiles);
    // The empty line is added only when some advice follows. With separate files already on and
    // indexes off there is none left to give.
    if (!(ckSamostatneSoubory->isChecked() && !ckVcetneIndexu->isChecked()))
        text += QStringLiteral("\n");
    // The option is quoted from the control itself, so the message matches the screen; the
    // ampersand that marks the shortcut key is taken out.
    if (!ckSamostatneSoubory->isChecked())
        text += QStringLiteral("\n") +
                QStringLiteral("Zaškrtněte volbu %1.").arg(ckSamostatneSoubory->text().remove(QLatin1Char('&')));
    if (ckVcetneIndexu->isChecked())
        text += QStringLiteral("\n") +
                QStringLiteral("Zrušte zaškrtnutí volby %1 ve složce %2.")
                    .arg(ckVcetneIndexu->text().remove(QLatin1Char('&')),
                         PageControl1->tabText(PageControl1->indexOf(tsDetaily)).remove(QLatin1Char('&')));
    return text;
}

// Makes one archive and returns false when the user keeps an existing file, when there are too
// many files or when the run is cancelled. The last two are reported here; other errors pass on to
// CreateBackups.
bool TfmZalArchivace::MakeArchive(const QString& fileName, const std::vector<const TArchivaceItem*>& items)
{
    laArchiveFile->setText(QStringLiteral("Probíhá příprava seznamu souborů"));
    laArchiveFile->setToolTip(fileName);
    pbZipping->setValue(0);
    if (QFileInfo::exists(fileName) &&
        MsgBoxQuestion(windowTitle(), QStringLiteral("Soubor %1 již existuje.\nChcete jej přepsat?").arg(fileName),
                       MB_YESNO) != IDYES)
        return false;
    TBackupRequest request;
    request.FileName = fileName;
    request.Items = items;
    request.WithIndexes = ckVcetneIndexu->isChecked();
    // The request's scale runs against the slider: 9 on the slider is passed as 1, and 1 as 9.
    request.PackLevel = 10 - tbPackLevel->value();
    // The fields are in kB and the request takes the product with 1024, so 1423 becomes 1457152.
    // Without splitting, both sizes keep the request's own defaults.
    if (ckBlocks->isChecked()) {
        // A size that is not a number counts as 0.
        request.FirstBlock = qint64(edFirstBlock->text().trimmed().toLongLong()) * 1024;
        request.NextBlock = qint64(edNextBlock->text().trimmed().toLongLong()) * 1024;
    }
    request.UserNote = meUserComment->toPlainText();
    request.BeforeUserSettings = ZalohyHost().WriteMainSettings;
    request.Progress = [this](const QString& label, double done) { return Progress(label, done); };
    m_preparing = true;
    m_cancelRequested = false;
    try {
        MakeBackupArchive(request);
    } catch (const ETooManyFilesForZip& e) {
        m_preparing = false;
        MsgBoxError(QString(), TooManyFilesMessage(QFileInfo(fileName).fileName(), e.Count()));
        return false;
    } catch (const EUserCancelled&) {
        m_preparing = false;
        MsgBoxInfo(QString(), QStringLiteral("Uživatel přerušil zálohování.") + QStringLiteral("\n") +
                                  QStringLiteral("Záloha nebyla vytvořena."));
        return false;
    }
    m_preparing = false;
    m_history.AddToHistory(fileName);
    const QDateTime now = QDateTime::currentDateTime();
    // A stored row gets its new backup time and loses its tick. When the second of three companies
    // fails, it alone stays ticked, and pressing the button again repeats just that one. The items
    // are the window's own rows, so casting away const changes nothing foreign.
    for (const TArchivaceItem* item : items) {
        const_cast<TArchivaceItem*>(item)->SetBackupTime(now);
        for (int i = 0; i < RowCount(); ++i)
            if (Row(i) == item) {
                SetTicked(i, false);
                SetRowText(i, 2, Stamp(now));
            }
    }
    return true;
}

// Expected counts the archives attempted and created those finished; the result is true only when
// they agree. If CheckData fails, both stay 0, which NextPage uses to leave out its message about
// an unfinished backup.
bool TfmZalArchivace::CreateBackups(int& expected, int& created)
{
    expected = 0;
    created = 0;
    if (ZalohyHost().CloseAllDataSets)
        ZalohyHost().CloseAllDataSets();
    bool result = false;
    try {
        CheckData();
        if (SeparateFiles()) {
            const QString folder = QFileInfo(cbZipName->currentText()).absolutePath();
            // Groups and companies are collected before anything is archived, because MakeArchive
            // unticks rows as it goes and a later look at the ticks would miss them.
            std::vector<const TArchivaceItem*> groups;
            for (int i = 0; i < RowCount(); ++i)
                if (IsTicked(i) && Item(i)->IsGroup())
                    groups.push_back(Item(i));
            std::vector<const TArchivaceItem*> firmy;
            for (int i = 0; i < RowCount(); ++i)
                if (IsTicked(i) && Item(i)->IsFirma())
                    firmy.push_back(Item(i));
            // All ticked groups share one file and each company gets its own: 2 groups and 3
            // companies give 4 archives.
            if (!groups.empty()) {
                ++expected;
                if (MakeArchive(ProgramDataArchiveName(folder), groups))
                    ++created;
            }
            // A file that the user refuses to overwrite, or one with too many entries, only lowers
            // the count; the loop goes on with the next company.
            for (const TArchivaceItem* firma : firmy) {
                ++expected;
                if (MakeArchive(CompanyArchiveName(folder, *firma), {firma}))
                    ++created;
            }
        } else {
            expected = 1;
            std::vector<const TArchivaceItem*> items;
            for (int i = 0; i < RowCount(); ++i)
                if (IsTicked(i))
                    items.push_back(Item(i));
            if (MakeArchive(cbZipName->currentText(), items))
                ++created;
        }
        result = created == expected;
    } catch (const EUserCancelled&) {
        MsgBoxInfo(QString(), QStringLiteral("Uživatel přerušil zálohování.") + QStringLiteral("\n") +
                                  QStringLiteral("Záloha nebyla vytvořena."));
    } catch (const Exception& e) {
        MsgBoxError(QString(), e.message() + QStringLiteral("\n") + QStringLiteral("Záloha nebyla vytvořena."));
    } catch (const db::EngineError& e) {
        MsgBoxError(QString(), e.message() + QStringLiteral("\n") + QStringLiteral("Záloha nebyla vytvořena."));
    }
    if (ZalohyHost().ReopenDataSets)
        ZalohyHost().ReopenDataSets();
    return result;
}

void TfmZalArchivace::NextPage()
{
    // Asks again just before the run, whatever was answered when the group was ticked. After a yes
    // the page is shown with the changed choice and waits for another press; after a no the backup
    // goes on as it is set.
    if (GroupTickState(kGroupSystemoveTabulky) && !(AllFirmyTicked() && !SeparateFiles())) {
        bool applied = false;
        AskRecommendation(true, &applied);
        if (applied) {
            ShowPage();
            return;
        }
    }
    SetBusy(true);
    m_running = true;
    // A negative id means that no company is open. Otherwise it is closed for the backup and
    // opened again by this id, both after a normal return and before an exception is passed on.
    const int openId = ZalohyHost().OpenFirmaId ? ZalohyHost().OpenFirmaId() : -1;
    if (openId >= 0 && ZalohyHost().CloseFirma)
        ZalohyHost().CloseFirma();
    QCoreApplication::processEvents();
    m_history.AddToHistory(cbZipName->currentText());
    int expected = 0;
    int created = 0;
    bool ok = false;
    try {
        ok = CreateBackups(expected, created);
    } catch (...) {
        if (openId >= 0 && ZalohyHost().OpenFirmaById)
            ZalohyHost().OpenFirmaById(openId);
        m_running = false;
        SetBusy(false);
        throw;
    }
    if (openId >= 0 && ZalohyHost().OpenFirmaById)
        ZalohyHost().OpenFirmaById(openId);
    // Must be cleared before the window is closed below, since closeEvent ignores the close while
    // it is set.
    m_running = false;
    if (ok) {
        // The wizard with its progress goes first and the windows it covered
        // are painted again, so that the message stands alone on a painted
        // screen and not over a window that has stopped drawing.
        CloseWithResult(IDOK);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        MsgBoxInfo(QString(), QStringLiteral("Záloha byla vytvořena."));
        return;
    }
    if (expected > 0 && expected != created)
        MsgBoxWarning(QString(), QStringLiteral("Záloha nebyla dokončena.\n\nMělo být vytvořeno: %1 zálohy.\nBylo "
                                                "vytvořeno: %2 zálohy.")
                                     .arg(CountText(expected), CountText(created)));
    SetBusy(false);
    ShowPage();
}

void TfmZalArchivace::CancelWizard()
{
    // Nothing is closed during a run. The request waits until CheckData or Progress next looks at
    // the flag.
    if (m_running) {
        m_cancelRequested = true;
        return;
    }
    TfmAbsZalohy::CancelWizard();
}

void TfmZalArchivace::closeEvent(QCloseEvent* event)
{
    if (m_running) {
        m_cancelRequested = true;
        // The window has to survive here: the event is handled from inside NextPage, which goes on
        // using the window's members once the archiver returns.
        event->ignore();
        return;
    }
    TfmAbsZalohy::closeEvent(event);
}

// Both refusals, for a missing right and for data windows that stay open, return before closeMain,
// so the main window is then left open too.
void OpenBackupWizard(bool closeAfter, const std::function<void()>& closeMain)
{
    const QString caption = QStringLiteral("Zálohování dat");
    if (!data::CurrentUser || !data::CurrentUser->HasRight(kEntityBackup, data::RightPouzit)) {
        MsgBoxError(caption, QStringLiteral("Nemáte přístupové oprávnění pro %1.").arg(caption));
        return;
    }
    if (!CloseDataWindowsOrWarn(QStringLiteral("Zálohování dat nelze spustit.")))
        return;
    shell::TFormPtr<TfmZalArchivace> window(shell::CreateForm<TfmZalArchivace>());
    window->ShowModal();
    // The wizard is destroyed before the main window may close. The result of ShowModal is not
    // looked at, so with closeAfter the main window closes after a cancelled backup as well.
    window.reset();
    if (closeAfter && closeMain)
        closeMain();
}

}  // namespace pelorn::admin
