/*
 * Keeps the list of saved views of one attached data window and runs the commands on it: take a
 * new view, copy, delete, edit and apply. LoadForForm attaches a window, FillList reads its views
 * from the system and the user folder into m_views, and UpdateButtons enables what the selected
 * entry allows. Row i of the list stands for m_views[i]. After adding, copying or deleting, the
 * commands go through LoadForForm again to refresh the list. Asking for a name and editing a view
 * go through replaceable functions, by default modal dialogs.
 */
#include "framework/QFViewAdm.h"

#include "data/QDbFirma.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FStdCtrls.h"
#include "framework/QFAskStr.h"
#include "framework/QFViewEditor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>

namespace pelorn::shell {

TfmViewAdm* fmViewAdm = nullptr;

namespace {

const QString kViewAdmCaption = QStringLiteral("Pohledy");
const QString kAskPrompt = QStringLiteral("Zadejte název pohledu");
const QString kRetrySave = QStringLiteral("Nastala chyba, chcete opakovat uložení pohledu?");
const QColor kNavy(0, 0, 128);

// The text passed in is the initial value; it is left unchanged when the dialog is cancelled.
bool AskWithDialog(const QString& caption, const QString& prompt, QString& text)
{
    TfmAskStr dlg;
    dlg.setWindowTitle(caption);
    dlg.laPopis->setText(prompt);
    dlg.feStr->setText(text);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    text = dlg.feStr->text();
    return true;
}

// The lines are replaced only after OK. The page argument of -1 makes Init keep the current tab
// and propose no filter from a focused field.
bool EditWithEditor(QStringList& lines, const QList<TFDBGrid*>& grids, QWidget* owner)
{
    TFormPtr<TfmViewSet> editor(CreateForm<TfmViewSet>());
    editor->Init(lines, grids, nullptr, -1, owner);
    if (editor->ShowModal() != QDialog::Accepted)
        return false;
    lines = editor->Lines();
    return true;
}

}  // namespace

TfmViewAdm::TfmViewAdm(QWidget* parent) : TfmAbsSpravce(parent)
{
    setObjectName(QStringLiteral("fmViewAdm"));
    SetBaseCaption(QStringLiteral("Správce pohledů"));
    setWindowTitle(QStringLiteral("Správce pohledů"));
    AskName = AskWithDialog;
    EditView = EditWithEditor;
    // The manager base wires the buttons, the list and the keys to the Do*
    // commands; the view manager names its buttons without the ellipses.
    btNovy->setText(QStringLiteral("&Nový"));
    btZkopirovat->setText(QStringLiteral("K&opie"));
    btSmazat->setText(QStringLiteral("Sm&azat"));
    btVlastnosti->setText(QStringLiteral("&Vlastnosti"));
    btPouzit->setText(QStringLiteral("&Použít"));
    btKonec->setText(QStringLiteral("&Konec"));
    fmViewAdm = this;
    UpdateButtons();
}

TfmViewAdm::~TfmViewAdm()
{
    // A second instance may have registered itself meanwhile; its pointer must survive the end of
    // this one.
    if (fmViewAdm == this)
        fmViewAdm = nullptr;
}

// The result points into m_views and is invalid after the next FillList or after UpdateButtons has
// emptied the vector, so it must not be kept across either.
const TViewFrm* TfmViewAdm::SelectedView() const
{
    const int row = lbSeznam->currentRow();
    return row >= 0 && row < static_cast<int>(m_views.size()) ? &m_views[static_cast<size_t>(row)] : nullptr;
}

void TfmViewAdm::FillList()
{
    lbSeznam->clear();
    m_views.clear();
    if (m_form) {
        const QString name = ViewWindowName(m_form);
        ListViews(data::SystemViewsDir(), name, true, false, m_views);
        ListViews(data::UserViewsDir(), name, false, false, m_views);
    }
    // The items follow the order of m_views; sorting or filtering one without the other would make
    // the commands act on the wrong file.
    for (const TViewFrm& v : m_views) {
        auto* item = new QListWidgetItem(v.Title, lbSeznam);
        if (v.IsSystem)
            item->setForeground(kNavy);
    }
    if (lbSeznam->count() > 0)
        lbSeznam->setCurrentRow(0);
}

void TfmViewAdm::LoadForForm(QWidget* dataWindow)
{
    // Without this the end of the previously attached window would still call Detach and drop the
    // new one.
    if (m_form)
        disconnect(m_form, &QObject::destroyed, this, nullptr);
    m_form = dataWindow;
    if (m_form)
        connect(m_form, &QObject::destroyed, this, [this] { Detach(); });
    FillList();
    UpdateButtons();
}

void TfmViewAdm::Detach()
{
    // When the window is being destroyed, the QPointer is already null by the time destroyed() is
    // emitted, so this branch serves a direct call of Detach.
    if (m_form)
        disconnect(m_form, &QObject::destroyed, this, nullptr);
    m_form = nullptr;
    setWindowTitle(kViewAdmCaption);
    UpdateButtons();
}

void TfmViewAdm::UpdateButtons()
{
    // Without a window the rows and m_views are emptied together before the selection is read, so
    // v becomes null and the buttons that depend on it go off.
    if (!m_form && lbSeznam->count() > 0) {
        lbSeznam->clear();
        m_views.clear();
    }
    const TViewFrm* v = SelectedView();
    btNovy->setEnabled(m_form != nullptr);
    lbSeznam->setEnabled(lbSeznam->count() > 0);
    btZkopirovat->setEnabled(v != nullptr);
    btPouzit->setEnabled(v != nullptr);
    btSmazat->setEnabled(v && !v->IsSystem);
    btVlastnosti->setEnabled(v && !v->IsSystem);
}

void TfmViewAdm::NewView()
{
    if (!m_form)
        return;
    // Runs until the view is saved or the user gives up. A blank name asks whether to try again, a
    // title refused by CheckViewTitle leads straight back to the name dialog, and a failed save
    // offers a retry. Each round starts with the default text again.
    for (;;) {
        QString name = kAskPrompt;
        if (!AskName(kViewAdmCaption, kAskPrompt, name))
            break;
        if (name.trimmed().isEmpty()) {
            if (MsgBoxQuestion(kViewAdmCaption,
                               QStringLiteral("Nebyl zadán název pohledu, chcete ho zadat znovu a pohled uložit?"),
                               MB_YESNO) == IDYES)
                continue;
            break;
        }
        QString error;
        if (!CheckViewTitle(name, error)) {
            MsgBoxError(kViewAdmCaption, error);
            continue;
        }
        QDir().mkpath(data::UserViewsDir());
        const QString file = NewViewFileName(data::UserViewsDir(), ViewWindowName(m_form), name);
        if (!file.isEmpty() && SaveViewToFile(m_form, file, error))
            break;
        MsgBoxError(kViewAdmCaption, file.isEmpty()
                                         ? QStringLiteral("Pro pohled %1 nelze najít volný název souboru.").arg(name)
                                         : error);
        if (MsgBoxQuestion(kViewAdmCaption, kRetrySave, MB_YESNO) != IDYES)
            break;
    }
    // If the data window was destroyed while a dialog was open, m_form is null here and the list
    // ends up empty.
    LoadForForm(m_form);
}

void TfmViewAdm::CopyView()
{
    if (!m_form)
        return;
    const TViewFrm* selected = SelectedView();
    if (!selected)
        return;
    // A copy, because the dialogs below run the event loop: if the data window goes away
    // meanwhile, Detach empties m_views and the pointer would dangle.
    const TViewFrm source = *selected;
    for (;;) {
        QString name = source.Title + QStringLiteral(" (kopie)");
        if (!AskName(kViewAdmCaption, kAskPrompt, name))
            break;
        QString error;
        if (!CheckViewTitle(name, error)) {
            MsgBoxError(kViewAdmCaption, error);
            continue;
        }
        const QDir dir(data::UserViewsDir());
        QDir().mkpath(dir.path());
        QString target;
        // Takes the first free number from 00000 to 99999. With 0 and 1 taken for the same name, n
        // = 2 gives a file ending in _00002_name.txt. If none is free, target stays empty and the
        // retry question follows.
        for (int n = 0; n <= 99999 && target.isEmpty(); ++n) {
            const QString path = dir.filePath(ViewWindowName(m_form) + QLatin1Char('_') +
                                              QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0')) + QLatin1Char('_') +
                                              name + QStringLiteral(".txt"));
            // The exists() test follows links, so a link to a missing file reports false;
            // isSymLink makes that name count as taken.
            if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
                target = path;
        }
        // QFile::copy refuses an existing target, so a file made meanwhile is
        // never overwritten.
        if (!target.isEmpty() && PathIsInFolder(target, dir.path()) && QFile::copy(source.FileName, target))
            break;
        if (MsgBoxQuestion(kViewAdmCaption, kRetrySave, MB_YESNO) != IDYES)
            break;
    }
    LoadForForm(m_form);
}

void TfmViewAdm::DeleteView()
{
    const TViewFrm* v = SelectedView();
    if (!v || v->IsSystem)
        return;
    // The second button is the default, so No is preselected.
    if (MsgBoxQuestion(windowTitle(), QStringLiteral("Chcete opravdu smazat pohled %1?").arg(v->Title),
                       MB_YESNO | MB_DEFBUTTON2) != IDYES)
        return;
    // Only a file of the user views folder is ever deleted here.
    if (!PathIsInFolder(v->FileName, data::UserViewsDir()) || !QFile::remove(v->FileName))
        MsgBoxError(kViewAdmCaption, QStringLiteral("Pohled %1 nelze smazat.").arg(v->Title));
    LoadForForm(m_form);
}

void TfmViewAdm::EditViewProperties()
{
    const TViewFrm* v = SelectedView();
    if (!m_form || !v || v->IsSystem)
        return;
    const QList<TFDBGrid*> grids = CollectViewGrids(m_form);
    if (!AllGridsBrowsing(grids)) {
        MsgBoxInfo(kViewAdmCaption,
                   QStringLiteral("Úpravu pohledů lze provést, pokud jsou všechna data uložena. Nejprve "
                                  "uložte záznamy a pak upravte formulář."));
        return;
    }
    // Copied before the editor opens, since v points into m_views, which may be emptied while the
    // editor runs.
    const QString file = v->FileName;
    QStringList lines;
    QString error;
    if (!ReadViewFile(file, lines, error)) {
        MsgBoxError(kViewAdmCaption, error);
        return;
    }
    if (EditView(lines, grids, m_form) && !SaveLinesToFile(file, lines, error))
        MsgBoxError(kViewAdmCaption, error);
}

void TfmViewAdm::UseView()
{
    const TViewFrm* v = SelectedView();
    if (!m_form || !v)
        return;
    if (!AllGridsBrowsing(CollectViewGrids(m_form))) {
        MsgBoxInfo(kViewAdmCaption,
                   QStringLiteral("Pohled můžete použít pokud jsou všechna data uložena. Nejprve uložte záznamy."));
        return;
    }
    LoadViewFile(m_form, v->FileName);
}

void TfmViewAdm::ReloadList() { FillList(); }

void TfmViewAdm::showEvent(QShowEvent* e)
{
    TfmAbsSpravce::showEvent(e);
    lbSeznam->setFocus();
    if (lbSeznam->currentRow() < 0 && lbSeznam->count() > 0)
        lbSeznam->setCurrentRow(0);
    UpdateButtons();
}

TfmViewAdm* ShowViewAdm(QWidget* dataWindow)
{
    if (fmViewAdm)
        fmViewAdm->ShowAndActivate();
    else
        CreateForm<TfmViewAdm>()->show();
    // Either branch leaves fmViewAdm set: the constructor registers the new manager before show()
    // is called.
    fmViewAdm->LoadForForm(dataWindow);
    return fmViewAdm;
}

}  // namespace pelorn::shell
