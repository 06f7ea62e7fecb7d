/*
 * Builds the page shared by the backup and restore wizards and keeps its check list. A tree row
 * and its entry in m_rows have the same index, and the ticking, counting and searching functions
 * all work through that index. Changes made by code raise m_updating, so that only a user's tick
 * reaches RowTickChanged. The list of archive names comes from a history that is read and written
 * with the window's settings. The callbacks into the main window are held here once for the whole
 * program.
 */
#include "admin/forms/QFAbsZalohy.h"

#include "data/QBoFirma.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FFileUtils.h"

#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace pelorn::admin {

namespace {

TZalohyHost& HostStorage()
{
    // Created on first use, so the host can be installed at any moment of the start; until then
    // its functions are empty and have to be tested before a call.
    static TZalohyHost host;
    return host;
}

}  // namespace

// Replaces all callbacks at once. A reference obtained earlier from ZalohyHost stays valid and
// shows the new ones.
void SetZalohyHost(TZalohyHost host) { HostStorage() = std::move(host); }

const TZalohyHost& ZalohyHost() { return HostStorage(); }

TfmAbsZalohy::TfmAbsZalohy(QWidget* parent) : TfmAbsPruv(parent), m_history(QStringLiteral("THistZipName"))
{
    m_history.SetOnlyExistingFiles(true);
    m_history.SetMaxCount(15);
    // With a single page there is nothing to go back to, and the button for the next step serves
    // as OK.
    bibZpet->hide();
    bibDalsi->setText(QStringLiteral("&OK"));
    bibStorno->setText(QStringLiteral("&Storno"));

    auto* layout = new QVBoxLayout(paMain);
    layout->setContentsMargins(0, 0, 0, 0);
    paName = new QWidget(paMain);
    auto* nameLayout = new QHBoxLayout(paName);
    nameLayout->setContentsMargins(0, 0, 0, 0);
    laZipFileNameOrDir = new QLabel(QStringLiteral("U&místění zálohy"), paName);
    cbZipName = new QComboBox(paName);
    cbZipName->setObjectName(QStringLiteral("cbZipName"));
    cbZipName->setEditable(true);
    // Confirming a typed name does not add it to the list, whose entries come only from the
    // history through FillNameList.
    cbZipName->setInsertPolicy(QComboBox::NoInsert);
    // Room for a whole path, whatever the history holds.
    cbZipName->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbZipName->setMinimumContentsLength(40);
    cbZipName->setMinimumWidth(260);
    laZipFileNameOrDir->setBuddy(cbZipName);
    btProchazet = new QPushButton(QStringLiteral("&Procházet ..."), paName);
    btProchazet->setObjectName(QStringLiteral("btProchazet"));
    btProchazet->setToolTip(QStringLiteral("Otevřít dialog pro výběr souboru se zálohou"));
    nameLayout->addWidget(laZipFileNameOrDir);
    nameLayout->addWidget(cbZipName, 1);
    nameLayout->addWidget(btProchazet);
    layout->addWidget(paName);

    PageControl1 = new QTabWidget(paMain);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    tsObsah = new QWidget(PageControl1);
    auto* obsahLayout = new QVBoxLayout(tsObsah);
    cklbZaloha = new QTreeWidget(tsObsah);
    cklbZaloha->setObjectName(QStringLiteral("cklbZaloha"));
    cklbZaloha->setRootIsDecorated(false);
    cklbZaloha->setHeaderHidden(true);
    obsahLayout->addWidget(cklbZaloha);
    fckVsechnyFirmy = new QCheckBox(tsObsah);
    fckVsechnyFirmy->setObjectName(QStringLiteral("fckVsechnyFirmy"));
    obsahLayout->addWidget(fckVsechnyFirmy);
    PageControl1->addTab(tsObsah, QStringLiteral("O&bsah"));
    tsInfo = new QWidget(PageControl1);
    auto* infoLayout = new QVBoxLayout(tsInfo);
    meZipComment = new QPlainTextEdit(tsInfo);
    meZipComment->setObjectName(QStringLiteral("meZipComment"));
    meZipComment->setReadOnly(true);
    infoLayout->addWidget(meZipComment);
    PageControl1->addTab(tsInfo, QStringLiteral("&Informace"));
    layout->addWidget(PageControl1, 1);

    paPrubeh = new QWidget(paMain);
    paPrubeh->setObjectName(QStringLiteral("paPrubeh"));
    paPrubeh->hide();
    layout->addWidget(paPrubeh);
    resize(640, 480);

    // The signal comes for changes of text and colour as well as of ticks, and also for changes
    // made by code, hence the m_updating guard in the functions that touch rows.
    connect(cklbZaloha, &QTreeWidget::itemChanged, this, &TfmAbsZalohy::ItemChanged);
    // Uses clicked, which only a user's action emits, so ShowPage can set the box without starting
    // the mass ticking.
    connect(fckVsechnyFirmy, &QCheckBox::clicked, this, [this] {
        if (!m_updating)
            fckVsechnyFirmyClick();
    });
}

TfmAbsZalohy::~TfmAbsZalohy() = default;

void TfmAbsZalohy::FormCreate()
{
    TfmAbsPruv::FormCreate();
    // Started here and not in the constructor, where a virtual call would not reach the override
    // of a derived wizard.
    StartWizard();
}

void TfmAbsZalohy::ReadSettings(TExIniFile& ini)
{
    TfmAbsPruv::ReadSettings(ini);
    m_history.LoadFromIni(ini);
}

void TfmAbsZalohy::WriteSettings(TExIniFile& ini)
{
    TfmAbsPruv::WriteSettings(ini);
    m_history.SaveToIni(ini);
}

void TfmAbsZalohy::StartWizard()
{
    fckVsechnyFirmy->setText(QStringLiteral("vš&echny %1").arg(data::SubjectNounPluralByCase(4)));
    fckVsechnyFirmy->setToolTip(
        QStringLiteral("Označí/zruší označení všech %1.").arg(data::SubjectNounPluralByCase(2)));
    TfmAbsPruv::StartWizard();
    FillNameList();
}

void TfmAbsZalohy::FillNameList()
{
    // Clearing the box empties its edit, and adding entries to an empty box selects the first one,
    // so the typed text is kept and put back. Signals are blocked so that nobody reacts to the
    // states between.
    const QString current = cbZipName->currentText();
    const QSignalBlocker block(cbZipName);
    cbZipName->clear();
    cbZipName->addItems(m_history.History());
    cbZipName->setEditText(current);
}

QString TfmAbsZalohy::BrowseArchive(bool mustExist)
{
    const QFileInfo current(cbZipName->currentText());
    // Only the file name passes through RemoveInvalidFileChars; the folder keeps its separators.
    const QString start = current.absolutePath() + QLatin1Char('/') + RemoveInvalidFileChars(current.fileName());
    // The backslash between the question marks prevents the trigraph that two question marks and a
    // closing bracket would form; the mask itself reads *.0 followed by two characters.
    const QString filter = QStringLiteral("Zip soubory (*.zip);;Dělené zip soubory (*.0?\?);;Všechny soubory (*)");
    QString chosen = mustExist ? QFileDialog::getOpenFileName(this, windowTitle(), start, filter)
                               : QFileDialog::getSaveFileName(this, windowTitle(), start, filter);
    // A name without a suffix gets one: "zaloha" becomes "zaloha.zip", while "zaloha.001" stays as
    // chosen.
    if (!chosen.isEmpty() && QFileInfo(chosen).suffix().isEmpty())
        chosen += QStringLiteral(".zip");
    return chosen;
}

void TfmAbsZalohy::SetBusyBase(bool busy)
{
    // The Storno button is not touched here, so it keeps its state while the work runs.
    m_busy = busy;
    paName->setEnabled(!busy);
    cklbZaloha->setEnabled(!busy);
    fckVsechnyFirmy->setEnabled(!busy);
    bibDalsi->setVisible(!busy);
    paPrubeh->setVisible(busy);
}

// --- rows ----------------------------------------------------------------------------

void TfmAbsZalohy::AddRow(std::unique_ptr<TZalohaItem> item, const QStringList& columns)
{
    // The plain pointer stays valid after the move, because moving a unique_ptr does not move the
    // object it owns.
    AddRowRef(item.get(), columns);
    m_owned.push_back(std::move(item));
}

void TfmAbsZalohy::AddRowRef(TZalohaItem* item, const QStringList& columns)
{
    // Setting up the row would raise itemChanged before m_rows has its entry, and a handler asking
    // for Row of that index would fail.
    const QScopedValueRollback<bool> guard(m_updating, true);
    auto* row = new QTreeWidgetItem(cklbZaloha, columns);
    row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    // The check box is drawn only once a check state has been set; the flag alone does not show
    // it.
    row->setCheckState(0, Qt::Unchecked);
    if (item->IsGroup())
        row->setForeground(0, QColor(Qt::darkBlue));
    // Appended in step with the tree row, which keeps both indexes equal; rows must not be sorted
    // or removed on one side only.
    m_rows.push_back(item);
}

// The index must lie between 0 and RowCount() - 1, since topLevelItem gives null outside that
// range.
bool TfmAbsZalohy::IsTicked(int index) const { return cklbZaloha->topLevelItem(index)->checkState(0) == Qt::Checked; }

void TfmAbsZalohy::SetTicked(int index, bool value)
{
    // The guard puts back the former value and not simply false, so a call made inside another
    // guarded block does not lift the outer guard.
    const QScopedValueRollback<bool> guard(m_updating, true);
    cklbZaloha->topLevelItem(index)->setCheckState(0, value ? Qt::Checked : Qt::Unchecked);
}

void TfmAbsZalohy::SetRowText(int index, int column, const QString& text, const QColor& color)
{
    const QScopedValueRollback<bool> guard(m_updating, true);
    QTreeWidgetItem* row = cklbZaloha->topLevelItem(index);
    row->setText(column, text);
    // Without a colour the normal text colour is set explicitly, which also clears a colour left
    // by an earlier call.
    row->setForeground(column, color.isValid() ? QBrush(color) : palette().text());
}

void TfmAbsZalohy::ItemChanged(QTreeWidgetItem* item)
{
    if (m_updating)
        return;
    RowTickChanged(cklbZaloha->indexOfTopLevelItem(item));
}

void TfmAbsZalohy::ClearItems()
{
    // The tree, the pointers and the saved ticks share one index and have to go together. Rows
    // added by AddRowRef are only forgotten here; their objects belong to somebody else.
    const QScopedValueRollback<bool> guard(m_updating, true);
    cklbZaloha->clear();
    m_rows.clear();
    m_owned.clear();
    m_savedStates.clear();
}

// Ticks the first row with the ID and returns its index, or -1 when there is none. Ticks of other
// rows stay as they were.
int TfmAbsZalohy::TickFirmaById(int id)
{
    for (int i = 0; i < RowCount(); ++i)
        if (Row(i)->HasId(id)) {
            SetTicked(i, true);
            return i;
        }
    return -1;
}

int TfmAbsZalohy::TickFirmaByName(const QString& name)
{
    for (int i = 0; i < RowCount(); ++i)
        if (Row(i)->IsFirma() && Row(i)->Caption == name) {
            SetTicked(i, true);
            return i;
        }
    return -1;
}

// Sets each row with the code, while GroupTickState answers from the first such row only.
void TfmAbsZalohy::SetGroupTicked(int code, bool value)
{
    for (int i = 0; i < RowCount(); ++i)
        if (Row(i)->HasCode(code))
            SetTicked(i, value);
}

bool TfmAbsZalohy::GroupTickState(int code) const
{
    for (int i = 0; i < RowCount(); ++i)
        if (Row(i)->HasCode(code))
            return IsTicked(i);
    return false;
}

int TfmAbsZalohy::TickedFirmaCount() const
{
    int n = 0;
    // The condition adds 1 when it holds and 0 otherwise.
    for (int i = 0; i < RowCount(); ++i)
        n += Row(i)->IsFirma() && IsTicked(i);
    return n;
}

int TfmAbsZalohy::TickedGroupCount() const
{
    int n = 0;
    for (int i = 0; i < RowCount(); ++i)
        n += Row(i)->IsGroup() && IsTicked(i);
    return n;
}

int TfmAbsZalohy::FirmaCount() const
{
    int n = 0;
    for (int i = 0; i < RowCount(); ++i)
        n += Row(i)->IsFirma();
    return n;
}

void TfmAbsZalohy::SetAllTicked(bool value)
{
    for (int i = 0; i < RowCount(); ++i)
        SetTicked(i, value);
}

void TfmAbsZalohy::SetAllFirmyTicked(bool value)
{
    for (int i = 0; i < RowCount(); ++i)
        if (Row(i)->IsFirma())
            SetTicked(i, value);
}

// An empty list does not count as fully ticked. With 3 companies and 2 groups, all 5 ticks are
// needed.
bool TfmAbsZalohy::AllTicked() const { return RowCount() > 0 && TickedFirmaCount() + TickedGroupCount() == RowCount(); }

bool TfmAbsZalohy::AnyTicked() const { return TickedFirmaCount() + TickedGroupCount() > 0; }

bool TfmAbsZalohy::AnyFirmaTicked() const { return TickedFirmaCount() > 0; }

// Also true for a list without companies (0 equals 0), which is why ShowPage tests FirmaCount as
// well.
bool TfmAbsZalohy::AllFirmyTicked() const { return TickedFirmaCount() == FirmaCount(); }

// Every row that is no company counts as a group here: 5 rows with 3 companies leave 2 to be
// ticked.
bool TfmAbsZalohy::AllGroupsTicked() const { return TickedGroupCount() == RowCount() - FirmaCount(); }

// Requires one tick in the whole list, and that on a company. The index is written only on success
// and may be null when the caller needs just the answer.
bool TfmAbsZalohy::SingleTickedFirma(int* index) const
{
    if (TickedFirmaCount() + TickedGroupCount() != 1)
        return false;
    for (int i = 0; i < RowCount(); ++i)
        if (IsTicked(i) && Row(i)->IsFirma()) {
            if (index)
                *index = i;
            return true;
        }
    return false;
}

// Unlike SingleTickedFirma, it ignores ticked companies: one group beside three companies still
// gives true.
bool TfmAbsZalohy::SingleTickedGroup(int* index) const
{
    if (TickedGroupCount() != 1)
        return false;
    for (int i = 0; i < RowCount(); ++i)
        if (IsTicked(i) && Row(i)->IsGroup()) {
            if (index)
                *index = i;
            return true;
        }
    return false;
}

bool TfmAbsZalohy::OnlyFirmyTicked() const { return TickedFirmaCount() > 0 && TickedGroupCount() == 0; }

bool TfmAbsZalohy::OnlyGroupsTicked() const { return TickedGroupCount() > 0 && TickedFirmaCount() == 0; }

void TfmAbsZalohy::fckVsechnyFirmyClick()
{
    if (fckVsechnyFirmy->isChecked()) {
        // The ticks are saved before all companies are ticked, so that clearing the box brings
        // back the former selection: yes, no becomes yes, yes and then yes, no again.
        m_savedStates.assign(size_t(RowCount()), false);
        for (int i = 0; i < RowCount(); ++i)
            m_savedStates[size_t(i)] = IsTicked(i);
        SetAllFirmyTicked(true);
    } else {
        // The size test covers rows without a saved state, such as those added since; they keep
        // their present tick.
        for (int i = 0; i < RowCount() && size_t(i) < m_savedStates.size(); ++i)
            if (Row(i)->IsFirma())
                SetTicked(i, m_savedStates[size_t(i)]);
    }
    ShowPage();
}

void TfmAbsZalohy::ShowPage()
{
    const QScopedValueRollback<bool> guard(m_updating, true);
    // The box follows the rows, so it also becomes checked when the user has ticked the last
    // company by hand.
    fckVsechnyFirmy->setChecked(FirmaCount() > 0 && AllFirmyTicked());
}

}  // namespace pelorn::admin
