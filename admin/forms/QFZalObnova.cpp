/*
 * Drives a restore dialog from the choice of an archive through the ticking of its rows to the run
 * itself. A name typed, browsed or taken from the history ends in LoadArchive, which fills m_obsah
 * and builds rows that point into it. NextPage asks its questions, closes the open company and
 * calls Restore, which hands the ticks and m_obsah to a TObnova. That object reports back through
 * the TObnovaPrompts overrides, which update the step list and the progress bars. m_running guards
 * the window meanwhile, because event processing during the run lets user input in.
 */
#include "admin/forms/QFZalObnova.h"

#include "admin/forms/QAdminCommands.h"
#include "admin/forms/QFASKObnova.h"
#include "data/QboAccessRights.h"
#include "data/QBoFirma.h"
#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "framework/QFAskUlozJako.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace pelorn::admin {

namespace {

constexpr int kEntityRestore = data::EntityObnovaDat;

}  // namespace

TfmZalObnova::TfmZalObnova(QWidget* parent) : TfmAbsZalohy(parent)
{
    setObjectName(QStringLiteral("fmZalObnova"));
    SetBaseCaption(QStringLiteral("Obnova"));
    setWindowTitle(BaseCaption());
    btProchazet->setText(QStringLiteral("P&rocházet ..."));
    btNacist = new QPushButton(QStringLiteral("&Načíst"), paName);
    btNacist->setObjectName(QStringLiteral("btNacist"));
    btNacist->hide();
    paName->layout()->addWidget(btNacist);
    ckNoAskToOverwrite = new QCheckBox(tsObsah);
    ckNoAskToOverwrite->setObjectName(QStringLiteral("ckNoAskToOverwrite"));
    ckObnovitJakoSdilene = new QCheckBox(tsObsah);
    ckObnovitJakoSdilene->setObjectName(QStringLiteral("ckObnovitJakoSdilene"));
    // Both boxes get their text in StartWizard, because it contains the subject noun in the right
    // grammatical case.
    tsObsah->layout()->addWidget(ckNoAskToOverwrite);
    tsObsah->layout()->addWidget(ckObnovitJakoSdilene);

    auto* progress = new QVBoxLayout(paPrubeh);
    auto* pcUnzip = new QTabWidget(paPrubeh);
    pcUnzip->setObjectName(QStringLiteral("pcUnzip"));
    auto* tsPrubeh = new QWidget(pcUnzip);
    auto* prubehLayout = new QVBoxLayout(tsPrubeh);
    lbPrubeh = new QListWidget(tsPrubeh);
    lbPrubeh->setObjectName(QStringLiteral("lbPrubeh"));
    laProbiha = new QLabel(QStringLiteral("Probíhá obnova dat, prosím vyčkejte."), tsPrubeh);
    laUnzippedFile = new QLabel(tsPrubeh);
    laUnzippedFile->setObjectName(QStringLiteral("laUnzippedFile"));
    pbZipping = new QProgressBar(tsPrubeh);
    pbZipping->setObjectName(QStringLiteral("pbZipping"));
    pbMakeDB = new QProgressBar(tsPrubeh);
    pbMakeDB->setObjectName(QStringLiteral("pbMakeDB"));
    // Stays hidden until Progress is called with a negative step, the sign that index files are
    // being generated.
    pbMakeDB->hide();
    // The list type is spelled out because the pointers have different widget classes and no
    // common type could be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{lbPrubeh, laProbiha, laUnzippedFile, pbZipping, pbMakeDB})
        prubehLayout->addWidget(w);
    pcUnzip->addTab(tsPrubeh, QStringLiteral("Průběh"));
    progress->addWidget(pcUnzip);

    connect(cbZipName, &QComboBox::editTextChanged, this, &TfmZalObnova::NameChanged);
    connect(btNacist, &QPushButton::clicked, this, [this] { LoadArchive(true); });
    connect(btProchazet, &QPushButton::clicked, this, &TfmZalObnova::Browse);
}

TfmZalObnova::~TfmZalObnova() = default;

// Just the overwrite choice is kept between sessions here; the sharing box is set anew by
// StartWizard from where the data lies.
void TfmZalObnova::ReadSettings(TExIniFile& ini)
{
    TfmAbsZalohy::ReadSettings(ini);
    ckNoAskToOverwrite->setChecked(ini.ReadBool(GetIniSection(), QStringLiteral("ckNoAskToOverwrite"), false));
}

void TfmZalObnova::WriteSettings(TExIniFile& ini)
{
    TfmAbsZalohy::WriteSettings(ini);
    ini.WriteBool(GetIniSection(), QStringLiteral("ckNoAskToOverwrite"), ckNoAskToOverwrite->isChecked());
}

void TfmZalObnova::StartWizard()
{
    cklbZaloha->setToolTip(QStringLiteral("Zaškrtněte data, která chcete obnovit"));
    TfmAbsZalohy::StartWizard();
    ckNoAskToOverwrite->setText(
        QStringLiteral("p&řepsat stejně pojmenované %1 bez dotazu").arg(data::SubjectNounPluralByCase(4)));
    ckObnovitJakoSdilene->setText(
        QStringLiteral("ob&novit data %1 pro sdílení v síti").arg(data::SubjectNounPluralByCase(2)));
    const bool network = data::PrgParam && data::PrgParam->IsDataOnNetworkDrive();
    // On a local drive the box is unticked as well as hidden, so Restore, which reads its state
    // regardless of visibility, gets Shared = false.
    ckObnovitJakoSdilene->setChecked(network);
    ckObnovitJakoSdilene->setVisible(network);
    if (!m_history.History().isEmpty()) {
        // Without the blocker the new text would reach NameChanged and load the archive before the
        // window is shown; showEvent does that load.
        const QSignalBlocker block(cbZipName);
        cbZipName->setEditText(m_history.History().first());
    }
}

void TfmZalObnova::showEvent(QShowEvent* event)
{
    TfmAbsZalohy::showEvent(event);
    // A window can be shown again during a run, and a reload then would replace the contents of
    // m_obsah that the running TObnova works on.
    if (!m_running && !cbZipName->currentText().isEmpty())
        LoadArchive(true);
}

void TfmZalObnova::NameChanged()
{
    if (m_running)
        return;
    // Every archive lies on a fixed or network drive here; removable media
    // are mounted folders of the same kind.
    btNacist->setVisible(false);
    // Runs at each edit of the name. While a path is half typed, such as "D:/zal.zi", no such file
    // exists and the rows are just cleared without a message; the keystroke that completes
    // "D:/zal.zip" loads the archive.
    LoadArchive(false);
}

void TfmZalObnova::Browse()
{
    const QString chosen = BrowseArchive(true);
    if (!chosen.isEmpty()) {
        // Signals stay blocked while the text is set and the name list refilled, so the archive is
        // read once, by the call after this block.
        const QSignalBlocker block(cbZipName);
        cbZipName->setEditText(chosen);
        m_history.AddToHistory(chosen);
        FillNameList();
    }
    // Also reached when the dialog gave no name; if the named archive is already loaded, the
    // unforced call returns at once and the ticks survive.
    LoadArchive(false);
}

void TfmZalObnova::ResetArchive()
{
    meZipComment->clear();
    // The rows hold plain pointers to items owned by m_obsah, so they have to go before the next
    // Load replaces those items.
    ClearItems();
    // m_obsah itself is not emptied here. The empty name is what tells ShowPage that nothing is
    // loaded, even if CanRestore still answers for the archive before.
    m_loadedName.clear();
    ShowPage();
}

void TfmZalObnova::LoadArchive(bool force)
{
    const QString name = cbZipName->currentText();
    // An empty name is not taken as already loaded, so clearing the box still resets the page.
    if (!force && name == m_loadedName && !name.isEmpty())
        return;
    ResetArchive();
    if (name.isEmpty() || !QFileInfo(name).isFile())
        return;
    try {
        m_obsah.Load(name);
    } catch (const archive::ArchiveError& e) {
        MsgBoxError(QString(), e.message());
        ShowPage();
        return;
    }
    // Set after Load succeeded, so a failed archive is tried again on the next call. A refused one
    // counts as loaded, and its refusal is not repeated for the same name.
    m_loadedName = name;
    m_history.SetValue(name);
    meZipComment->setPlainText(m_obsah.Comment());
    if (m_obsah.CanRestore()) {
        // Two passes put the companies above the groups, whatever their order in the archive.
        for (auto& item : m_obsah.Items())
            if (item->IsFirma())
                AddRowRef(item.get(), {item->Caption});
        for (auto& item : m_obsah.Items())
            if (item->IsGroup())
                AddRowRef(item.get(), {item->Caption});
        // An id of -1 stands for no open company; 0 is a valid id. The open company is ticked in
        // advance by its name, if the archive has a row for it.
        const int openId = ZalohyHost().OpenFirmaId ? ZalohyHost().OpenFirmaId() : -1;
        if (openId >= 0 && data::CurrentFirma()) {
            const int row = TickFirmaByName(static_cast<const data::TBoFirma*>(data::CurrentFirma())->Oznaceni());
            if (row >= 0)
                cklbZaloha->setCurrentItem(cklbZaloha->topLevelItem(row));
        }
        // One entry per row, taken after the open company was ticked so that its tick is part of
        // the saved state.
        m_savedStates.assign(size_t(RowCount()), false);
        for (int i = 0; i < RowCount(); ++i)
            m_savedStates[size_t(i)] = IsTicked(i);
    }
    ShowPage();
    // Shown last, when the page already displays the archive's comment and the disabled next
    // button.
    if (!m_obsah.CanRestore())
        MsgBoxInfo(QString(), m_obsah.RefusalText());
}

void TfmZalObnova::ShowPage()
{
    TfmAbsZalohy::ShowPage();
    bibDalsi->setEnabled(!m_running && m_obsah.CanRestore() && !m_loadedName.isEmpty() && AnyTicked());
}

// Offers to tick all companies once the system tables group is ticked. The question comes once per
// ticking of that group: unticking it clears m_recommendationAsked, and the next ticking may ask
// again.
void TfmZalObnova::RowTickChanged(int)
{
    if (GroupTickState(kGroupSystemoveTabulky)) {
        if (!m_recommendationAsked && !AllFirmyTicked()) {
            // Set before the ticks change below, so a RowTickChanged raised by them does not ask a
            // second time.
            m_recommendationAsked = true;
            const QString plural = data::SubjectNounPluralByCase(4);
            if (MsgBoxQuestion(
                    QString(),
                    QStringLiteral("Doporučujeme obnovit společně všechny %1 i jejich seznam.\nPokud obnovíte "
                                   "pouze některé %2, bude seznam obsahovat neplatné %3 bez dat.\n\nChcete, "
                                   "aby program nastavil doporučené podmínky obnovy dat?")
                        .arg(plural, plural, plural),
                    MB_YESNO) == IDYES)
                SetAllFirmyTicked(true);
        }
    } else {
        m_recommendationAsked = false;
    }
    ShowPage();
}

void TfmZalObnova::MarkStepRunning(int index)
{
    // The captions are fetched again because the run may have added steps since the list was
    // filled; after the run the stored copy serves.
    if (m_run)
        m_stepCaptions = m_run->StepCaptions();
    // Appends just the missing rows: with 3 rows and 5 captions it adds captions 3 and 4. The
    // item's constructor inserts it into the list, so count() grows with each pass and ends the
    // loop.
    while (lbPrubeh->count() < m_stepCaptions.size()) {
        auto* entry = new QListWidgetItem(m_stepCaptions.at(lbPrubeh->count()), lbPrubeh);
        // Enabled but not user-checkable, so the check mark shows the state of the step and a
        // click cannot change it.
        entry->setFlags(Qt::ItemIsEnabled);
        entry->setCheckState(Qt::Unchecked);
    }
    // Index -1 is the way Restore fills the list without marking a step.
    if (index < 0 || index >= lbPrubeh->count())
        return;
    QListWidgetItem* entry = lbPrubeh->item(index);
    QFont font = entry->font();
    font.setBold(true);
    entry->setFont(font);
    entry->setCheckState(Qt::Unchecked);
    lbPrubeh->scrollToItem(entry);
}

void TfmZalObnova::MarkStepDone(int index)
{
    if (index < 0 || index >= lbPrubeh->count())
        return;
    QListWidgetItem* entry = lbPrubeh->item(index);
    QFont font = entry->font();
    font.setBold(false);
    entry->setFont(font);
    entry->setCheckState(Qt::Checked);
}

// A failed step stays unchecked and is struck out, which tells it apart from one that has not run
// yet.
void TfmZalObnova::MarkStepFailed(int index)
{
    if (index < 0 || index >= lbPrubeh->count())
        return;
    QListWidgetItem* entry = lbPrubeh->item(index);
    QFont font = entry->font();
    font.setBold(false);
    font.setStrikeOut(true);
    entry->setFont(font);
    entry->setCheckState(Qt::Unchecked);
}

int TfmZalObnova::AskOverwrite(const QString& text) { return MsgBoxQuestion(QString(), text, MB_YESNOCANCEL); }

int TfmZalObnova::AskRestoreMode(const QString& name, bool isShared)
{
    // The full qualification reaches the free function; the bare name would find this method.
    return ::pelorn::admin::AskRestoreMode(name, isShared, -1, -1);
}

bool TfmZalObnova::AskNewFirmaName(data::TBoFirmy& list, QString& name)
{
    // The unique name replaces the caller's string before the dialog opens, so it stays changed
    // whatever the user answers.
    name = list.MakeUniqueOznaceni(name);
    return shell::AskSaveAsSubjectName(name, list.GetOznaceniList());
}

bool TfmZalObnova::Progress(int step, int subStep, const QString& table, int total)
{
    if (step >= 0) {
        // The maximum is at least 1, because a QProgressBar with the range 0 to 0 shows a busy
        // animation instead of a value.
        pbZipping->setRange(0, std::max(total, 1));
        pbZipping->setValue(subStep);
    } else {
        pbMakeDB->show();
        laUnzippedFile->setText(QStringLiteral("Probíhá generování indexových souborů"));
        pbMakeDB->setRange(0, std::max(total, 1));
        pbMakeDB->setValue(subStep);
        pbMakeDB->setToolTip(table);
    }
    // Lets the window repaint and a click on cancel arrive. The result is always true; a cancel
    // reaches the run through AbortRequested instead.
    QCoreApplication::processEvents();
    return true;
}

void TfmZalObnova::ProcessMessages() { QCoreApplication::processEvents(); }

void TfmZalObnova::CloseAllDataSets()
{
    if (ZalohyHost().CloseAllDataSets)
        ZalohyHost().CloseAllDataSets();
}

void TfmZalObnova::ReopenDataSets()
{
    if (ZalohyHost().ReopenDataSets)
        ZalohyHost().ReopenDataSets();
}

void TfmZalObnova::AfterUserSettings()
{
    if (ZalohyHost().ReadMainSettings)
        ZalohyHost().ReadMainSettings();
    if (ZalohyHost().WriteMainSettings)
        ZalohyHost().WriteMainSettings();
    // Brings the wizard back to the front after the settings were applied.
    raise();
    activateWindow();
}

bool TfmZalObnova::Restore()
{
    // The run reads its choice from the items in m_obsah, so the ticks are copied there first. The
    // cast relies on LoadArchive being the source of the rows.
    for (int i = 0; i < RowCount(); ++i)
        static_cast<TObnovaItem*>(Row(i))->Ticked = IsTicked(i);
    TObnova run(m_obsah, *this);
    run.Shared = ckObnovitJakoSdilene->isChecked();
    run.NoAsk = ckNoAskToOverwrite->isChecked();
    // Points to a local object, so it must be cleared on every way out; otherwise a later
    // MarkStepRunning would use a dead object.
    m_run = &run;
    m_running = true;
    m_abortRequested = false;
    lbPrubeh->clear();
    m_stepCaptions = run.StepCaptions();
    MarkStepRunning(-1);
    bool ok = false;
    try {
        // An exception passes on to the caller, but m_running is reset first, since closeEvent
        // would refuse to close the window while it is set.
        ok = run.Restore();
    } catch (...) {
        m_run = nullptr;
        m_running = false;
        throw;
    }
    m_finalText = run.FinalMessage(ok);
    m_run = nullptr;
    m_running = false;
    return ok;
}

void TfmZalObnova::NextPage()
{
    // Both questions come before anything is changed, so a refusal leaves the page, the ticks and
    // the open company as they were.
    if (GroupTickState(kGroupSystemoveTabulky)) {
        if (MsgBoxQuestion(
                QString(),
                QStringLiteral("Chystáte se obnovit seznam uživatelů.\nPokud měl obnovovaný seznam uživatelů "
                               "zapnuto přihlašování,\nbudete v průběhu obnovy vyzváni k přihlášení do "
                               "programu s původním heslem.\n\nChcete pokračovat v obnově dat?"),
                MB_YESNO) != IDYES)
            return;
        if (!AllFirmyTicked()) {
            const QString plural4 = data::SubjectNounPluralByCase(4);
            if (MsgBoxQuestion(
                    QString(),
                    QStringLiteral("Chystáte se obnovit seznam %1, ale %2 k obnově.\nPokud obnovíte pouze "
                                   "některé, bude seznam obsahovat neplatné %3 bez dat.\nDoporučujeme obnovit "
                                   "společně všechny %4 i jejich seznam.\n\nChcete přesto pokračovat v obnově "
                                   "dat?")
                        .arg(data::SubjectNounPluralByCase(2), QStringLiteral("některé firmy nebyly vybrány"), plural4,
                             plural4),
                    MB_YESNO) != IDYES)
                return;
        }
    }
    lbPrubeh->clear();
    laUnzippedFile->setText(QStringLiteral("Probíhá příprava seznamu souborů."));
    SetBusyBase(true);
    QCoreApplication::processEvents();
    // The id is remembered before the company is closed, because it is needed to open it again
    // after a successful restore.
    const int openId = ZalohyHost().OpenFirmaId ? ZalohyHost().OpenFirmaId() : -1;
    if (openId >= 0 && ZalohyHost().CloseFirma)
        ZalohyHost().CloseFirma();
    const bool ok = Restore();
    laProbiha->clear();
    bibStorno->setEnabled(false);
    if (!data::CurrentUser || !data::CurrentUser->LoggedOn()) {
        // Nobody is logged on after the user list came back: the program ends.
        CloseWithResult(IDCANCEL);
        if (ZalohyHost().RefreshCompanies)
            ZalohyHost().RefreshCompanies();
        return;
    }
    if (ok && openId >= 0 && ZalohyHost().OpenFirmaById)
        ZalohyHost().OpenFirmaById(openId);
    if (ZalohyHost().RefreshCompanies)
        ZalohyHost().RefreshCompanies();
    if (ok)
        MsgBoxInfo(QString(), m_finalText);
    else
        MsgBoxWarning(QString(), m_finalText);
    bibStorno->setEnabled(true);
    CloseWithResult(ok ? IDOK : IDCANCEL);
}

void TfmZalObnova::CancelWizard()
{
    if (m_running) {
        // Just sets a flag that the run polls; the window stays open until Restore returns.
        m_abortRequested = true;
        MsgBoxInfo(QString(),
                   QStringLiteral("Prosím vyčkejte na dokončení obnovy aktuální položky.\nProces obnovy bude "
                                  "poté přerušen."));
        return;
    }
    TfmAbsZalohy::CancelWizard();
}

void TfmZalObnova::closeEvent(QCloseEvent* event)
{
    if (m_running) {
        // Restore and NextPage are still on the call stack and go on using the widgets, so the
        // close is dropped.
        event->ignore();
        return;
    }
    TfmAbsZalohy::closeEvent(event);
}

void OpenRestoreWizard()
{
    const QString caption = QStringLiteral("Obnova dat");
    // No current user counts as no right. The check comes before the data windows are closed, so a
    // refused user keeps them open.
    if (!data::CurrentUser || !data::CurrentUser->HasRight(kEntityRestore, data::RightPouzit)) {
        MsgBoxError(caption, QStringLiteral("Nemáte přístupové oprávnění pro %1.").arg(caption));
        return;
    }
    if (!CloseDataWindowsOrWarn(QStringLiteral("Obnova dat nelze spustit.")))
        return;
    shell::TFormPtr<TfmZalObnova> window(shell::CreateForm<TfmZalObnova>());
    window->ShowModal();
}

}  // namespace pelorn::admin
