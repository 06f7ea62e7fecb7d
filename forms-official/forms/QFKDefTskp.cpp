/*
 * Runs a window for filling in an official form whose sections, pages and fields come from a
 * definition loaded at run time. The values live in m_form and the controls only mirror them: an
 * edit goes to SetValue, then FieldChanged recalculates if that is switched on, and ShowValues
 * copies the results back under the m_filling flag. Storing passes a result to a handler and, on
 * success, reloads the form from the stored text, which becomes the new baseline for changes.
 * Printing, preview and PDF output share one description of the form, PrintInput.
 * OpenTskpDefWindow shows the order of calls: create, OpenForm, AttachSession, prefill, show.
 */
#include "forms-official/forms/QFKDefTskp.h"

#include "data/QBoFirma.h"
#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "forms-official/data/QXmlTskp.h"
#include "forms-official/forms/QFKTskpManager.h"
#include "forms-official/forms/QFPrintTskpDlg.h"
#include "forms-official/print/QTskpPdf.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FFileUtils.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FStdCtrls.h"
#include "framework/QFCalendar.h"
#include "framework/QFColors.h"
#include "framework/QFKalkulacka.h"
#include "framework/QFMainLink.h"
#include "framework/QFMsgList.h"
#include "framework/QMailClient.h"
#include "framework/QMainOptions.h"
#include "framework/QRtfText.h"
#include "ledger/data/DataModL.h"
#include "ledger/forms/QFPrepareUcRozvrh.h"
#include "ledger/forms/QLFormServices.h"
#include "ledger/forms/QLWindowHelpers.h"
#include "reports/forms/QFPreview.h"
#include "reports/forms/QqrOutput.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"

#include <QAction>
#include <QCloseEvent>
#include <QDebug>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <utility>

namespace pelorn::forms_official {

using namespace Qt::Literals::StringLiterals;

namespace {

// ShowValues reads this property back from check boxes: 0 is a plain yes or no flag, 1 is one of
// the filing kinds, which are struck out instead of being relabelled.
const char* const kTagProperty = "Tag";
const char* const kFieldProperty = "TskpField";

// The Tag of a field's edit: 0 input, 10 input amount, 1 calculated, 11
// calculated amount.
int TagOf(const TTskpFieldDef& field)
{
    const int amount = field.Kind == TTskpFieldKind::Amount ? 10 : 0;
    return amount + (field.Calculated() ? 1 : 0);
}

const QString kFormsCaption = u"Tiskopisy"_s;
const QString kXmlFilter = u"XML soubory (*.xml *.XML);;Všechny soubory (*)"_s;
// With no current user every right is granted; otherwise the user's rights for the forms entity
// decide.
bool TskpUserMay(int right) { return !data::CurrentUser || data::CurrentUser->HasRight(kEntityTiskopisy, right); }

// One instance is shared by all windows. While it is empty, LoadFromStatement falls back to
// AskPeriodInDialog.
TAskStatementPeriod& StatementPeriodDialog()
{
    static TAskStatementPeriod ask;
    return ask;
}

// A replacement for the file dialogs of export and import, shared by all windows. Its first
// argument is true for saving and false for opening, the second is the proposed file or the
// starting folder, and an empty result cancels the command.
std::function<QString(bool, const QString&)>& XmlFileDialog()
{
    static std::function<QString(bool, const QString&)> dialog;
    return dialog;
}

// The period of "&Načíst z výkazu": two dates, "&OK" and "&Storno".
bool AskPeriodInDialog(QDate& from, QDate& to, QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(u"Období výkazu"_s);
    auto* form = new QFormLayout(&dialog);
    auto* od = new TFEdit(&dialog);
    od->SetEditValueType(TEditValueType::evtDate);
    od->SetAsDate(from);
    auto* doDne = new TFEdit(&dialog);
    doDne->SetEditValueType(TEditValueType::evtDate);
    doDne->SetAsDate(to);
    form->addRow(u"Období &od"_s, od);
    form->addRow(u"&do"_s, doDne);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(u"&OK"_s);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"&Storno"_s);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // An invalid date counts as a cancelled dialog. The caller's from and to are written only
    // after both dates have passed, so a false result leaves them as they were.
    if (dialog.exec() != QDialog::Accepted || !od->AsDate().isValid() || !doDne->AsDate().isValid())
        return false;
    from = od->AsDate();
    to = doDne->AsDate();
    return true;
}

}  // namespace

// formsDir is only kept here; the definition is looked up in OpenForm. The menu handlers read
// m_form at the time they are triggered, so they can be connected before any form is loaded.
TfmKDefTskp::TfmKDefTskp(const QString& formsDir, const TTskpLook& look, QWidget* parent)
    : TfmKAbsTskp(look, parent), m_formsDir(formsDir)
{
    setObjectName(u"fmKDefTskp"_s);
    connect(miPokyny, &QAction::triggered, this,
            [this] { MsgBoxInfo(m_form.Definition().Title, m_form.Definition().Instructions); });
    connect(miInformace, &QAction::triggered, this, [this] { MsgBoxInfo(m_form.Definition().Title, TimeInfoText()); });
    connect(miVykaz, &QAction::triggered, this, [this] { LoadFromStatement(); });
    connect(miExport, &QAction::triggered, this, [this] {
        const QString folder = ExistingDir(DirExport());
        // With a remembered folder that still exists the proposal is a full path: a folder
        // /tmp/out and a DefID of ABC give /tmp/out/ABC.xml. Without one it is just ABC.xml.
        const QString proposed =
            folder.isEmpty() ? m_form.DefID() + u".xml"_s : QDir(folder).filePath(m_form.DefID() + u".xml"_s);
        const QString file = XmlFileDialog() ? XmlFileDialog()(true, proposed)
                                             : QFileDialog::getSaveFileName(this, u"Export"_s, proposed, kXmlFilter);
        if (file.isEmpty())
            return;
        // The folder is remembered before the export runs, so the next proposal starts there even
        // when this export fails.
        SetDirExport(QFileInfo(file).absolutePath());
        QString errorText;
        if (!ExportToXml(file, errorText))
            MsgBoxError(m_form.Definition().Title, errorText);
    });
    connect(miImport, &QAction::triggered, this, [this] {
        const QString folder = ExistingDir(DirImport());
        const QString file = XmlFileDialog() ? XmlFileDialog()(false, folder)
                                             : QFileDialog::getOpenFileName(this, u"Import"_s, folder, kXmlFilter);
        if (file.isEmpty())
            return;
        SetDirImport(QFileInfo(file).absolutePath());
        QString errorText;
        if (!ImportFromXml(file, errorText))
            MsgBoxError(m_form.Definition().Title, errorText);
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btApply = new QPushButton(u"&Použít"_s, pages->parentWidget());
    btApply->setObjectName(u"btApply"_s);
    btStorno = new QPushButton(u"&Storno"_s, pages->parentWidget());
    btStorno->setObjectName(u"btStorno"_s);
    buttons->addWidget(btApply);
    buttons->addWidget(btStorno);
    if (auto* column = qobject_cast<QVBoxLayout*>(pages->parentWidget()->layout()))
        column->addLayout(buttons);
    connect(btApply, &QPushButton::clicked, this, [this] { Apply(); });
    connect(btStorno, &QPushButton::clicked, this, [this] { Cancel(); });
    resize(760, 540);
}

TfmKDefTskp::~TfmKDefTskp() = default;

void TfmKDefTskp::SetStatementPeriodDialog(TAskStatementPeriod ask) { StatementPeriodDialog() = std::move(ask); }

void TfmKDefTskp::SetXmlFileDialog(std::function<QString(bool, const QString&)> dialog)
{
    XmlFileDialog() = std::move(dialog);
}

// Loads the request into an already created window. Returns false with errorText set by the
// failing step, before any page is built, when the text can't be parsed or loaded; a missing
// definition is no failure. The caller then has to free the window, as OpenTskpDefWindow does.
bool TfmKDefTskp::OpenForm(const TFormFillerRequest& request, QString& errorText)
{
    // Kept first because the later steps depend on it: NewFieldControl reads the lock from
    // m_request when it creates the controls.
    m_request = request;
    const bool dataText = !request.ValueLines;
    QString defId = request.DefID;
    if (dataText) {
        TTskpDataText data;
        if (!ParseTskpDataText(request.DataText, data, errorText))
            return false;
        // The code inside the data text replaces the request's DefID. With ValueLines set the text
        // isn't parsed for a code and the request's own DefID stands.
        defId = data.DefID();
    }
    QString loadError;  // without its definition the form shows its values in the fallback section
    // m_haveDefinition is remembered as well as used here, because Store loads the form again and
    // has to make the same choice.
    m_haveDefinition = !defId.isEmpty() && LoadTskpDefinition(m_formsDir, defId, m_definition, loadError);
    if (!m_form.Load(request.DataText, dataText, m_haveDefinition ? &m_definition : nullptr, errorText))
        return false;
    m_savedOnce = false;
    // The definition's title; without one the row's name.
    QString title = m_haveDefinition ? m_form.Definition().Title : request.Caption;
    // The title falls back step by step: the definition or the request's caption, then the name
    // belonging to the form code, then whatever title m_form carries, and finally the general
    // caption.
    if (title.isEmpty() && !defId.isEmpty())
        title = TskpCaptionOfDefinition(defId);  // the name of the form code
    if (title.isEmpty())
        title = m_form.Definition().Title.isEmpty() ? kFormsCaption : m_form.Definition().Title;
    SetCaptionText(title);
    m_readOnly = request.Locked;
    BuildPages();
    SetReadOnly(request.Locked);
    LoadTexts(request.UsrPozn, request.Priloha, request.Poznamka);
    ShowValues();
    miPokyny->setVisible(!m_form.Definition().Instructions.trimmed().isEmpty());
    btApply->setEnabled(!m_request.Locked);
    StartTimes(request.DobaOtevreni, request.DobaUprav);
    UpdateSaveState();
    UpdatePopupMenu();
    ShowEntry(0);
    return true;
}

// Fills company data into a form that is new and hasn't been stored from this window yet, so a
// later call can't overwrite what the user has already saved. It needs the definition, so OpenForm
// must come first.
void TfmKDefTskp::PrefillNewForm(const QHash<QString, QString>& company)
{
    if (!m_request.IsNew() || m_savedOnce)
        return;
    const QStringList lines = TskpPrefillLines(m_form.Definition(), company);
    if (!lines.isEmpty())
        ImportValues(lines);
}

// Creates the control for one field and wires it to m_form. The field's name becomes the object
// name, by which ShowFieldHelp, OpenFieldAid and FormActivate find the field again, so it must not
// be changed. The handlers do nothing while m_filling is set, which keeps ShowValues from being
// taken for user input.
QWidget* TfmKDefTskp::NewFieldControl(const TTskpFieldDef& field, QWidget* parent)
{
    if (field.Kind == TTskpFieldKind::Flag) {
        auto* box = new TFCheckBox(field.Label, parent);
        box->setObjectName(field.Name);
        // Nonzero marks one of the filing kinds, which exclude each other and go through
        // SetFilingKind; zero is an independent flag stored as TRUE or FALSE.
        const int kind = m_form.FilingKindOf(field.Name);
        box->setProperty(kTagProperty, kind != 0 ? 1 : 0);
        box->setEnabled(!m_request.Locked);
        box->setToolTip(field.Help);
        // The handler keeps its own copy of the name, because Store loads m_form again and a
        // reference into the definition's fields might not survive that. The clicked signal comes
        // from the user and not from setChecked, so resetting the box below doesn't call the
        // handler again.
        connect(box, &QCheckBox::clicked, this, [this, name = field.Name, box, kind](bool on) {
            if (m_filling)
                return;
            if (kind != 0) {
                // A refused change puts the box back to its former state, so that it doesn't show
                // a kind the form hasn't accepted.
                if (!m_form.SetFilingKind(kind))
                    box->setChecked(!on);
                ShowValues();  // the other two are cleared and struck out
            } else {
                m_form.SetValue(name, on ? u"TRUE"_s : u"FALSE"_s);
                box->setText(on ? u"ano"_s : u"ne"_s);
            }
            FieldChanged(name);
        });
        return box;
    }
    auto* edit = new TFEdit(parent);
    edit->setObjectName(field.Name);
    const int tag = TagOf(field);
    edit->setProperty(kTagProperty, tag);
    // A field without a positive length limit gets 300 characters.
    edit->setMaxLength(field.MaxLength > 0 ? field.MaxLength : 300);
    edit->SetNegNumberColor(Qt::red);
    if (field.Kind == TTskpFieldKind::Amount) {
        edit->SetEditValueType(TEditValueType::evtFloat);
        // With two decimals and thousands mode the format becomes ",0.00"; with neither it is "0".
        QString format = m_look.TwoDecimals ? u"0.00"_s : u"0"_s;
        if (m_look.ThousandsMode)
            format.prepend(u',');
        edit->SetDisplayFormat(format);
        edit->SetDecimalPlaces(m_look.TwoDecimals ? 2 : 0);
    }
    // Calculated fields are read-only and take the focus by click alone. Tab passes over them, yet
    // a click still lets the user ask for the field's help.
    if (tag == 1 || tag == 11) {
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, QColor(Qt::lightGray));
        palette.setColor(QPalette::Text, m_look.CalcColour);
        edit->setPalette(palette);
        edit->setFocusPolicy(Qt::ClickFocus);
        edit->setReadOnly(true);
        edit->setToolTip(
            u"Vypočtený údaj na základě jiných údajů.\r\nNápovědu k obsahu údaje zobrazíte klávesou F1."_s);
    } else {
        edit->setToolTip(field.Help.isEmpty() ? u"Zadejte hodnotu.\r\nPokyny k vyplnění zobrazíte klávesou F1."_s
                                              : field.Help);
    }
    if (m_request.Locked)
        edit->setReadOnly(true);
    const bool text = field.Kind == TTskpFieldKind::Text;
    // QLineEdit emits textEdited for typing but not for setText. Code that sets the text itself
    // must therefore call SetValue and FieldChanged on its own, as OpenFieldAid and FormActivate
    // do.
    connect(edit, &QLineEdit::textEdited, this, [this, edit, text, name = field.Name] {
        if (m_filling)
            return;
        // Completion runs before the text is read, so that a completed text is what reaches the
        // form and not just the typed beginning.
        if (text)
            ledger::AutoCompleteEditFromTexty(edit);
        m_form.SetValue(name, edit->text());
        FieldChanged(name);
    });
    if (text)
        edit->OnKeyEnterPress = [edit](QWidget*, QWidget*&) { ledger::AddEditTextToTexty(edit); };
    return edit;
}

// Builds the navigation tree first and the pages second, because each page item needs the tree
// node of its section. m_controls starts empty and ends up with one control per placed field,
// keyed by the field's name.
void TfmKDefTskp::CreatePages()
{
    m_controls.clear();
    const TTskpDefinition& def = m_form.Definition();
    QHash<QString, QTreeWidgetItem*> nodes;
    for (const TTskpSectionDef& section : def.Sections) {
        // A section must be listed after its parent. If the parent isn't in the table yet, the
        // lookup gives null and the section becomes a top-level node.
        QTreeWidgetItem* parent = nodes.value(section.Parent);
        auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(twNavig);
        node->setText(0, section.Title);
        nodes.insert(section.Id, node);
    }

    for (const TTskpPageDef& pageDef : def.Pages) {
        auto* scroll = new QScrollArea(pages);
        scroll->setObjectName(u"FScrollBox%1"_s.arg(pageDef.Number));
        scroll->setWidgetResizable(true);
        scroll->installEventFilter(this);
        auto* body = new QWidget(scroll);
        auto* layout = new QVBoxLayout(body);
        const int pageIndex = pages->addWidget(scroll);
        // These boxes enter m_controls before the sections are laid out, so the section loop below
        // skips them and the same field doesn't get a second control.
        if (pageIndex == 0 && def.HasFilingKinds()) {
            // The filing kind heads the first page.
            auto* kinds = new QGroupBox(u"Typ přiznání"_s, body);
            auto* row = new QHBoxLayout(kinds);
            for (const QString& name : {def.FilingRegular, def.FilingSupplementary, def.FilingCorrective}) {
                if (const TTskpFieldDef* field = def.Field(name)) {
                    QWidget* control = NewFieldControl(*field, kinds);
                    row->addWidget(control);
                    m_controls.insert(name, control);
                }
            }
            row->addStretch(1);
            layout->addWidget(kinds);
        }
        // A section id without a definition still gets a group box, titled with the id itself.
        for (const QString& sectionId : pageDef.Sections) {
            const TTskpSectionDef* section = def.Section(sectionId);
            auto* box = new QGroupBox(section ? section->Title : sectionId, body);
            auto* form = new QFormLayout(box);
            QWidget* first = nullptr;
            for (const TTskpFieldDef& field : def.Fields) {
                // The whole field list is scanned for each section, which keeps the fields in
                // definition order. A field that already has a control is skipped, so a section
                // listed on two pages shows its fields on the first of them.
                if (field.Section != sectionId || m_controls.contains(field.Name))
                    continue;
                QWidget* control = NewFieldControl(field, box);
                control->setProperty(kFieldProperty, field.Name);
                m_controls.insert(field.Name, control);
                form->addRow(field.Label.isEmpty() ? field.Name : field.Label, control);
                // Finds the first control that Tab can reach. The bit test lets StrongFocus
                // through, since it contains TabFocus, and rejects the ClickFocus of calculated
                // fields. It stays null when a section has no such control.
                if (!first && control->focusPolicy() & Qt::TabFocus)
                    first = control;
            }
            layout->addWidget(box);
            AddPageItem({nodes.value(sectionId), pageIndex, first, box});
        }
        layout->addStretch(1);
        scroll->setWidget(body);
    }
}

// Takes ownership of the session; one attached earlier is destroyed before the new one is
// attached. Null is allowed and leaves the window without a session.
void TfmKDefTskp::AttachSession(std::unique_ptr<TTskpFillSession> session)
{
    m_session = std::move(session);
    if (m_session)
        m_session->Attach(*this);
}

// Once a session is attached its state is the source of the key. The request's key is used only
// without one.
int TfmKDefTskp::Klic() const { return m_session ? m_session->State().Klic : m_request.Klic; }

// Copies the values of m_form into the controls, never the other way round. It is called after
// anything that may change more than the edited field, such as a calculation, an import or a
// change of the filing kind.
void TfmKDefTskp::ShowValues()
{
    // The former state is restored at the end instead of plain false, so a call made while another
    // filling is under way doesn't end that one early.
    const bool filling = m_filling;
    m_filling = true;
    const int kind = m_form.FilingKind();
    for (auto it = m_controls.cbegin(); it != m_controls.cend(); ++it) {
        const QString text = m_form.Value(it.key());
        if (auto* box = qobject_cast<QCheckBox*>(it.value())) {
            const bool on = TskpFlagTicked(text);
            box->setChecked(on);
            if (box->property(kTagProperty).toInt() == 0) {
                box->setText(on ? u"ano"_s : u"ne"_s);
            } else {
                // The filing kinds not chosen are struck out.
                QFont font = box->font();
                // While no kind is chosen, FilingKind is 0 and nothing is struck out. Once one is
                // chosen, the unticked boxes are.
                font.setStrikeOut(kind != 0 && !on);
                box->setFont(font);
            }
        } else if (auto* edit = qobject_cast<TFEdit*>(it.value())) {
            // Unchanged texts are left alone because setText moves the cursor to the end and drops
            // the selection. This method also runs after keystrokes, so the edit being typed in
            // would otherwise lose its cursor position.
            if (edit->text() != text)
                edit->setText(text);
        }
    }
    m_filling = filling;
}

// The common last step of an edit, to be called after the value is in m_form. With calculation
// switched off the other fields keep their results until Recalculate is called.
void TfmKDefTskp::FieldChanged(const QString& name)
{
    Q_UNUSED(name);
    if (sbtCalculateEnabled->isChecked())
        Recalculate();
    UpdateSaveState();
}

bool TfmKDefTskp::IsModified() const { return m_form.IsChanged() || TfmKAbsTskp::IsModified(); }

// The statement command is shown only for definitions that name a statement, and it is disabled in
// a locked form.
void TfmKDefTskp::UpdatePopupMenu()
{
    miVykaz->setVisible(!m_form.Definition().StatementId.isEmpty());
    miVykaz->setEnabled(!m_request.Locked);
    TfmKAbsTskp::UpdatePopupMenu();
}

void TfmKDefTskp::Recalculate()
{
    m_form.Recalculate();
    ShowValues();
}

// Shared by the prefill, the XML import and the statement. The values change only in this window
// and count as unsaved until the form is stored.
void TfmKDefTskp::ImportValues(const QStringList& lines)
{
    m_form.ApplyValues(lines, sbtCalculateEnabled->isChecked());
    ShowValues();
    UpdateSaveState();
}

// Exports what the window holds now, unsaved changes and texts included, and stores nothing. The
// right is checked here as well, so a caller can't bypass it by skipping the menu.
bool TfmKDefTskp::ExportToXml(const QString& fileName, QString& errorText)
{
    if (!TskpUserMay(kRightTskpExport)) {
        errorText = data::TBoUser::RightRefusal(kRightTskpExport, kEntityTiskopisy).Message();
        return false;
    }
    TTskpBody body = m_form.ValueLinesBody();
    const TTskpResult result = m_form.Result();
    body.Klic = Klic();
    // A form opened from value lines is exported with type 0; otherwise the type follows from the
    // form code.
    body.Tskp = m_request.ValueLines ? 0 : TskpTypeOfDefinition(m_form.DefID());
    body.Nazev = m_form.Definition().Title;
    body.UsrLock = m_request.Locked;
    body.RokZdanovaciObdobi = result.PeriodYear;
    body.AuxSubTskp = result.AuxSubTskp;
    body.UsrPozn = fedPoznamka->text();
    body.Priloha = rePrilohy->toPlainText();
    body.Poznamka = rePoznamky->toPlainText();
    // This is the moment of the export, not the time the form was last stored.
    body.Zmeneno = QDateTime::currentDateTime();
    return ExportTskpBodiesToXml(fileName, {&body}, errorText);
}

// The lock is tested before the user's right, so a locked form gives the same answer to everyone.
// Nothing in the form changes until the file has been read and found to hold at least one form.
bool TfmKDefTskp::ImportFromXml(const QString& fileName, QString& errorText)
{
    if (m_request.Locked) {
        errorText = u"Tiskopis lze pouze prohlížet."_s;
        return false;
    }
    if (!TskpUserMay(kRightTskpImport)) {
        errorText = data::TBoUser::RightRefusal(kRightTskpImport, kEntityTiskopisy).Message();
        return false;
    }
    std::vector<TTskpBody> bodies;
    if (!ImportTskpBodiesFromXml(fileName, bodies, errorText))
        return false;
    if (bodies.empty()) {
        errorText = u"Soubor %1 neobsahuje žádný tiskopis."_s.arg(fileName);
        return false;
    }
    // Only the first form in the file is taken; further ones are ignored. Its DefID isn't compared
    // with this form's code here.
    ImportValues(TskpImportLines(bodies.front()));
    return true;
}

// Returns true only when values were taken over. A locked form or a definition without a statement
// ends quietly, and a missing company is reported.
bool TfmKDefTskp::LoadFromStatement()
{
    const TTskpDefinition& def = m_form.Definition();
    if (m_request.Locked || def.StatementId.isEmpty())
        return false;
    const ledger::TUcRozvrhSource source = ledger::LedgerUcRozvrhSource();
    if (!source.Company || !source.Work) {
        MsgBoxError(def.Title, u"Není otevřena žádná firma."_s);
        return false;
    }
    TTskpStatementRequest request;
    request.VykazId = def.StatementId;
    bool ok = false;
    const int year = m_form.Value(def.YearValue).trimmed().toInt(&ok);
    // A year field holding 2023 gives "31.12.2023". Text that isn't a number, and zero or a
    // negative number, give the end of the current year.
    request.ObdobiDo = u"31.12.%1"_s.arg(ok && year > 0 ? year : QDate::currentDate().year());
    const TAskStatementPeriod ask =
        StatementPeriodDialog()
            ? StatementPeriodDialog()
            : TAskStatementPeriod([this](QDate& from, QDate& to) { return AskPeriodInDialog(from, to, this); });
    QStringList lines;
    QString errorText;
    bool done = false;
    // done stays false unless the request runs to its end, so an interrupted call can't pass for a
    // finished one.
    ReportedCall(
        [&] { done = RunTskpStatementRequest(*source.Company, *source.Work, request, ask, lines, errorText); });
    if (!done) {
        // An unsuccessful request without an error text ends silently.
        if (!errorText.isEmpty())
            MsgBoxError(def.Title, errorText);
        return false;
    }
    ImportValues(lines);
    return true;
}

// Works from the object name of the focused widget. A widget that isn't a field finds no
// definition and the call does nothing. Since nothing is changed, locked and calculated fields get
// help too.
void TfmKDefTskp::ShowFieldHelp()
{
    QWidget* focus = focusWidget();
    const QString name = focus ? focus->objectName() : QString();
    const TTskpFieldDef* field = m_form.Definition().Field(name);
    if (!field)
        return;
    const QString help = field->Help.isEmpty() ? u"K údaji nejsou k dispozici žádné pokyny."_s : field->Help;
    MsgBoxInfo(field->Label.isEmpty() ? field->Name : field->Label, help);
}

// Opens the aid that suits the focused field: calculator, calendar or register of texts. True
// means the request was dealt with, even if the user cancelled the aid; false means that no aid
// applies and nothing was changed.
bool TfmKDefTskp::OpenFieldAid(bool amountsOnly)
{
    auto* edit = qobject_cast<TFEdit*>(focusWidget());
    const TTskpFieldDef* field = edit ? m_form.Definition().Field(edit->objectName()) : nullptr;
    if (!field || m_request.Locked || edit->isReadOnly() || !edit->isEnabled())
        return false;
    if (amountsOnly && field->Kind != TTskpFieldKind::Amount)
        return false;
    QString typed;
    if (field->Kind == TTskpFieldKind::Amount) {
        double value = 0;
        // The calculator starts from the number in the edit, or from 0 when the text can't be read
        // as one.
        if (!shell::ShowCalculator(value, TskpNumberOf(edit->text()).value_or(0.0)))
            return true;
        typed = TskpAmountText(value);
    } else if (field->Kind == TTskpFieldKind::Date) {
        // The text must match day, month and year as in 5.3.2024; anything else starts the
        // calendar at today's date.
        QDate date = QDate::fromString(edit->text().trimmed(), u"d.M.yyyy"_s);
        if (!date.isValid())
            date = QDate::currentDate();
        if (!shell::ShowCalendarDialog(date, u"Datum"_s, edit->mapToGlobal(QPoint(0, edit->height()))))
            return true;
        typed = date.toString(u"d.M.yyyy"_s);
    } else if (field->Kind == TTskpFieldKind::Text) {
        // The texts register, positioned on the edit's text; the chosen
        // text comes back through FormActivate.
        bool wasOpen = false;
        bool found = false;
        shell::TfmAbsMdiData* texts = OpenRegisterByName(u"TfmLTexty"_s, wasOpen, found, true);
        if (!texts)
            return false;
        // The register doesn't return its result here. These members carry the request over to
        // FormActivate, which finishes it when the user comes back to this window.
        m_lookupTarget = edit;
        m_textsWindow = texts;
        // A register that was already open belongs to the user's work and is left open afterwards.
        m_closeTextsWindow = !wasOpen;
        texts->SetLookupCaller(this);
        texts->LocateLookupValue(u"Text"_s, edit->text());
        return true;
    } else {
        return false;
    }
    // setText doesn't emit textEdited, so the value and its follow-up are passed on by hand.
    edit->setText(typed);
    m_form.SetValue(field->Name, typed);
    FieldChanged(field->Name);
    return true;
}

// Completes the lookup begun in OpenFieldAid. The result has to be read from the register before
// its lookup state is cleared, and the base class is called last, also when no lookup is pending.
void TfmKDefTskp::FormActivate()
{
    // The caller is compared because another window may have taken over the same register
    // meanwhile; its lookup must not be answered here.
    if (QPointer<shell::TfmAbsMdiData> texts = m_textsWindow; texts && texts->LookupCaller() == this) {
        // The register returns to this window: an accepted text goes into
        // the edit that asked.
        const bool accepted = LookupAccepted();
        // Taking the target out clears the member at once, so a later activation can't insert the
        // text a second time. The form may have been locked or the edit may be gone by now, hence
        // the checks below.
        QPointer<QLineEdit> target = std::exchange(m_lookupTarget, nullptr);
        m_textsWindow = nullptr;
        dataset::TDataSet* table = texts->MainDataSet();
        if (accepted && target && !m_request.Locked && !target->isReadOnly() && table && table->Active() &&
            !table->IsEmpty()) {
            if (dataset::TField* text = table->FindField(u"Text"_s)) {
                // The text is cut to the edit's limit, and the form receives what the edit really
                // holds, so the two can't differ.
                target->setText(text->AsString().left(target->maxLength()));
                m_form.SetValue(target->objectName(), target->text());
                FieldChanged(target->objectName());
            }
        }
        texts->ClearLookupState();
        // The flag is reset as it is read. The register is also the context object of the queued
        // call, so Qt drops the call if the register is destroyed first.
        if (std::exchange(m_closeTextsWindow, false)) {
            // Closed once this activation is complete, so that the area
            // does not activate another window in this one's place.
            QMetaObject::invokeMethod(
                texts,
                [texts] {
                    if (QMdiSubWindow* sub = texts->SubWindow())
                        sub->close();
                    else
                        texts->close();
                },
                Qt::QueuedConnection);
        }
        if (target)
            target->setFocus(Qt::OtherFocusReason);
    }
    shell::TfmAbsMdiData::FormActivate();
}

namespace {

// When set, this runs in place of the print dialog's ShowModal. It is shared by all windows.
std::function<TfmPrintTskpDlg::TResult(TfmPrintTskpDlg&)>& PrintDialogRun()
{
    static std::function<TfmPrintTskpDlg::TResult(TfmPrintTskpDlg&)> run;
    return run;
}

// The print resolution of a blank PDF's pages.
constexpr double kBlankPdfDpi = 150;

std::function<bool(const QString&)>& PdfOpener()
{
    static std::function<bool(const QString&)> open;
    // An empty function is replaced by the default on the next use, so passing an empty one to
    // SetPdfOpener restores it. startDetached tells whether the program was started, not whether
    // the document opened.
    if (!open)
        open = [](const QString& fileName) { return QProcess::startDetached(u"xdg-open"_s, {fileName}); };
    return open;
}

// The pointer isn't owned here, so whoever sets a target must keep it alive while printing can
// happen. Null means the real printer.
reports::qr::TQrPrintTarget*& PrintTargetHook()
{
    static reports::qr::TQrPrintTarget* target = nullptr;
    return target;
}

const QString kPrintEmptyKey = u"PrnEmpty"_s;

// "PrnEmpty" of the main window's settings.
bool PrintEmptyForm()
{
    // The file is read on each call, so a choice that PreviewDefaultReport has just written takes
    // effect in the same run. Without a settings file the form prints with its values.
    const QString file = TskpMainIniFile();
    if (file.isEmpty())
        return false;
    TExIniFile ini(file);
    return ini.ReadBool(QString::fromLatin1(shell::kMainSection), kPrintEmptyKey, false);
}

}  // namespace

void TfmKDefTskp::SetPrintDialogRun(std::function<TfmPrintTskpDlg::TResult(TfmPrintTskpDlg&)> run)
{
    PrintDialogRun() = std::move(run);
}

void TfmKDefTskp::SetPrintTarget(reports::qr::TQrPrintTarget* target) { PrintTargetHook() = target; }

// Gathers what page printing and PDF filling both need, so the two outputs agree. The company
// stays empty when the current firm isn't a TBoFirma.
TTskpPrintInput TfmKDefTskp::PrintInput() const
{
    const TTskpDefinition& def = m_form.Definition();
    TTskpPrintInput input;
    input.Title = def.Title.isEmpty() ? m_form.DefID() : def.Title;
    if (const auto* firma = dynamic_cast<const data::TBoFirma*>(data::CurrentFirma()))
        input.Company = firma->Nazev();
    input.Period = m_form.Result().Period;
    input.FilingKindText = TskpFilingKindText(m_form.FilingKind());
    input.Empty = PrintEmptyForm();
    input.Items.FilingKind = m_form.FilingKind();
    input.Items.ItemTexts = m_look.ItemTexts;
    input.Items.DashForEmpty = m_look.EmptyAsDashes;
    // Both functions capture this window and read its values when called, so the input must not
    // outlive the window. FieldText gives the text as printed, FieldValue the raw value.
    input.FieldText = [this](const QString& name) { return FieldPrintText(name); };
    input.FieldValue = [this](const QString& name) { return m_form.Value(name); };
    return input;
}

// Returns nothing when the definition names a blank PDF that can't be used, rather than a printer
// that would print without the blank. errorText may be null for callers that don't report the
// reason.
std::optional<TTskpPagePrinter> TfmKDefTskp::PagePrinter(QString* errorText) const
{
    const TTskpDefinition& def = m_form.Definition();
    TTskpPrintInput input = PrintInput();
    if (!def.Print.BlankPdf.isEmpty()) {
        QString error;
        // An empty path means the blank's name isn't acceptable as a file name. In that case no
        // file is opened.
        const QString path = TskpBlankPdfPath(def.Print.BlankPdf);
        TTskpBlankPdf blank;
        if (path.isEmpty())
            error = u"Předloha PDF %1 nemá platný název souboru."_s.arg(def.Print.BlankPdf);
        else if (blank.Load(path, error))
            blank.PrintPages(def, kBlankPdfDpi, input.Blank, error);
        if (!error.isEmpty()) {
            if (errorText)
                *errorText = error;
            return std::nullopt;
        }
    }
    return TTskpPagePrinter(def, input, reports::qr::ReportMeasurer());
}

// An unusable blank gives 0 pages and its reason is dropped here.
int TfmKDefTskp::PageCount() const
{
    const std::optional<TTskpPagePrinter> printer = PagePrinter();
    return printer ? printer->PageCount() : 0;
}

// The order of the tests matters. Flags are settled first, so an unticked one prints as "ne" and
// never as dashes; calculated zeros come next, then empty values, and ordinary amounts last.
QString TfmKDefTskp::FieldPrintText(const QString& name) const
{
    const TTskpFieldDef* field = m_form.Definition().Field(name);
    const QString value = m_form.Value(name);
    if (field && field->Kind == TTskpFieldKind::Flag)
        return TskpFlagTicked(value) ? u"ano"_s : u"ne"_s;
    // Text that isn't a number becomes 1.0 and therefore doesn't count as zero. An empty amount is
    // thus left to the next test, which has its own setting.
    if (m_look.ZeroAsDashes && field && field->Kind == TTskpFieldKind::Amount && field->Calculated() &&
        TskpNumberOf(value).value_or(1.0) == 0.0)
        return u"---"_s;
    if (m_look.EmptyAsDashes && value.trimmed().isEmpty())
        return u"---"_s;
    // An amount is taken from its edit, so paper follows the format on the screen. A field without
    // a control falls back to the stored value.
    if (field && field->Kind == TTskpFieldKind::Amount)
        if (auto* edit = qobject_cast<QLineEdit*>(m_controls.value(name)))
            return edit->text();
    return value;
}

// Prints on a printer the caller has already set up. An empty list means the whole form, unlike in
// PrintPageList.
bool TfmKDefTskp::PrintPages(QPrinter& printer, const QList<int>& pageNumbers, QString& errorText) const
{
    const std::optional<TTskpPagePrinter> pagePrinter = PagePrinter(&errorText);
    if (!pagePrinter)
        return false;
    std::vector<reports::qr::TQrPage> pages;
    if (pageNumbers.isEmpty())
        pagePrinter->AddReports(pages);
    for (int number : pageNumbers)
        pagePrinter->PrintPage(number, pages);
    if (pages.empty() || !reports::qr::PrintOnPrinter(pages, printer, 0, 0)) {
        errorText = u"Tiskopis nelze vytisknout, tiskárna není dostupná."_s;
        return false;
    }
    return true;
}

bool TfmKDefTskp::PrintPageList(const std::optional<QList<int>>& pageList, int copies, const QString& printerName,
                                QString& errorText)
{
    errorText.clear();
    // Fewer than one copy is nothing to do and counts as success.
    if (copies < 1)
        return true;
    const std::optional<TTskpPagePrinter> pagePrinter = PagePrinter(&errorText);
    if (!pagePrinter)
        return false;
    // One copy of the selection: every page until the page printer ends,
    // or the pages of the list in its order.
    std::vector<reports::qr::TQrPage> pages;
    // No list at all means all pages. A list that is present but empty selects nothing, and the
    // function then returns true without printing.
    if (!pageList) {
        // PrintPage both appends the page and reports whether it exists, so the loop needs no body
        // and ends at the first number past the last page.
        for (int page = 1; pagePrinter->PrintPage(page, pages); ++page) {
        }
    } else {
        for (int page : *pageList)
            pagePrinter->PrintPage(page, pages);
    }
    if (pages.empty())
        return true;
    reports::qr::TQrPrintJob job;
    job.Printer = printerName.isEmpty() ? TskpCurrentPrinterName() : printerName;
    job.Copies = copies;
    job.Title = windowTitle();
    // Declared here and not inside the choice below, because target may refer to it until the
    // printing is over.
    reports::qr::TQrPrinterTarget printer;
    reports::qr::TQrPrintTarget& target = PrintTargetHook() ? *PrintTargetHook() : printer;
    // A printer that makes copies gets one job of them all; any other
    // one job per copy, the selection in its order.
    const QScopedValueRollback printing(m_printing, true);
    // m_printing stays set until this function returns, whichever way it does. Meanwhile
    // closeEvent refuses to close the window and the two print commands return at once.
    if (!reports::qr::PrintReportPages(pages, job, TskpPrinterMakesCopies(job.Printer), target)) {
        errorText = u"Tiskopis nelze vytisknout, tiskárna není dostupná."_s;
        return false;
    }
    return true;
}

// Returns null, after a message, when the blank can't be used. The pages are produced before the
// preview is shown, so later edits don't alter an open preview.
reports::TfmPreview* TfmKDefTskp::PreviewForm()
{
    QString errorText;
    const std::optional<TTskpPagePrinter> pagePrinter = PagePrinter(&errorText);
    if (!pagePrinter) {
        MsgBoxError(windowTitle(), errorText);
        return nullptr;
    }
    auto composite = std::make_shared<reports::TPreviewComposite>();
    composite->Title = windowTitle();
    pagePrinter->AddReports(composite->Pages);
    // The whole form is a single part: three pages give the list {3}.
    composite->PartPageCounts = {int(composite->Pages.size())};
    reports::SetPreviewTarget(composite, this, windowTitle());
    return reports::ShowPendingPreview();
}

// Adds the blank and the name of the output file to what the base class sets. A code that needs no
// encoding, such as ABC, gives ABC.pdf.
void TfmKDefTskp::ResetPageObject(QStringList& templates, QString& workFileName) const
{
    TfmKAbsTskp::ResetPageObject(templates, workFileName);
    const TTskpDefinition& def = m_form.Definition();
    if (def.Print.BlankPdf.isEmpty())
        return;
    templates.append(def.Print.BlankPdf);
    workFileName = EncodeFileNameChars(m_form.DefID()) + u".pdf"_s;
}

// Without a template the base class does the work. Otherwise the first path is the blank and the
// filled copy goes to workFile.
bool TfmKDefTskp::FillPdfTemplates(const QStringList& templatePaths, const QString& workFile, QString& errorText)
{
    // A form has one blank.
    if (templatePaths.isEmpty())
        return TfmKAbsTskp::FillPdfTemplates(templatePaths, workFile, errorText);
    TTskpBlankPdf blank;
    if (!blank.Load(templatePaths.first(), errorText))
        return false;
    return blank.WriteFilled(m_form.Definition(), PrintInput(), reports::qr::ReportMeasurer(), workFile, errorText);
}

// Produces the PDF for OpenPdf and SendPdfByMail. An empty result means there is no file and the
// caller must stop; it needs no message of its own, as failures with a text are reported here.
QString TfmKDefTskp::WritePdfWorkFile()
{
    // Cleared first so that a failed run doesn't leave the path of an earlier file behind.
    m_pdfWorkFile.clear();
    const QString caption = m_form.Definition().Title.isEmpty() ? m_form.DefID() : m_form.Definition().Title;
    if (!TskpUserMay(kRightTskpPrint))
        return {};
    // Unsaved changes are stored first, as for printing.
    if (!m_request.Locked && IsModified() && !Apply())
        return {};
    QStringList templates;
    QString fileName;
    ResetPageObject(templates, fileName);
    if (fileName.isEmpty())
        return {};
    QString errorText;
    QString workFile;
    ReportedCall([&] { workFile = ExportToPdf(templates, fileName, errorText); });
    if (workFile.isEmpty()) {
        if (!errorText.isEmpty())
            MsgBoxError(caption, errorText);
        return {};
    }
    m_pdfWorkFile = workFile;
    return workFile;
}

void TfmKDefTskp::OpenPdf()
{
    const QString workFile = WritePdfWorkFile();
    if (workFile.isEmpty())
        return;
    // False means the viewing program couldn't be started. The PDF has been written by then, so
    // the message names its path.
    if (!PdfOpener()(workFile))
        MsgBoxError(windowTitle(),
                    u"Soubor %1 nelze otevřít.\nV systému chybí program, který otevírá dokumenty PDF."_s.arg(
                        QDir::toNativeSeparators(workFile)));
}

// Hands the message to the mail client instead of sending it. A client that can't take attachments
// still gets the message, and the user is shown the returned text.
void TfmKDefTskp::SendPdfByMail()
{
    const QString workFile = WritePdfWorkFile();
    if (workFile.isEmpty())
        return;
    shell::TMailMessage message;
    message.Subject = m_form.Definition().Title.isEmpty() ? m_form.DefID() : m_form.Definition().Title;
    message.Attachments = {workFile};
    QString text;
    switch (shell::HandMailToClient(message, text)) {
        case shell::TMailHandOver::Handed:
            break;
        case shell::TMailHandOver::HandedWithoutAttachments:
            MsgBoxInfo(windowTitle(), text);
            break;
        case shell::TMailHandOver::Failed:
            MsgBoxError(windowTitle(), text);
            break;
    }
}

void TfmKDefTskp::SetPdfOpener(std::function<bool(const QString&)> open) { PdfOpener() = std::move(open); }

// Stores pending changes, runs the print dialog and then prints or previews by its result. A call
// made while printing is in progress does nothing.
void TfmKDefTskp::PreviewDefaultReport()
{
    if (!TskpUserMay(kRightTskpPrint) || m_printing)
        return;
    const QString caption = m_form.Definition().Title.isEmpty() ? m_form.DefID() : m_form.Definition().Title;
    btTisk->setEnabled(false);
    // Each return below, including a failed store and a dialog that couldn't be created, must
    // enable the button again; the guard does that.
    const auto enable = qScopeGuard([this] { btTisk->setEnabled(true); });
    // Unsaved changes are stored first.
    if (!m_request.Locked && IsModified() && !Apply())
        return;
    TfmPrintTskpDlg* dialog = nullptr;
    if (!ReportedCall([&] { dialog = shell::CreateForm<TfmPrintTskpDlg>(TskpTypeOfDefinition(m_form.DefID())); }) ||
        !dialog)
        return;
    // Both strings are declared before the guard that refers to them, so they still exist when it
    // runs. It runs as the function ends, after the output has read the setting, so the choice
    // applies to this output.
    const QString mainIni = TskpMainIniFile();
    const QString mainSection = QString::fromLatin1(shell::kMainSection);
    // "PrnEmpty" holds for this run only, whatever ends it.
    const auto resetEmpty = qScopeGuard([&] {
        if (mainIni.isEmpty())
            return;
        TExIniFile ini(mainIni);
        ini.WriteBool(mainSection, kPrintEmptyKey, false);
    });
    dialog->Setup(PageCount(), true, m_copies, false, m_colourPrint, true, false);
    const TfmPrintTskpDlg::TResult result = PrintDialogRun() ? PrintDialogRun()(*dialog) : dialog->ShowModal();
    // The pages and the printer name are copied now because the dialog is freed before the output
    // starts.
    const std::optional<QList<int>> chosen = dialog->GetPageList();
    const QString printerName = dialog->PrinterName();
    // The choices are remembered for a preview as well as for printing; a cancelled dialog changes
    // none of them.
    if (result != TfmPrintTskpDlg::Cancelled) {
        m_copies = dialog->fseKopii->value();
        m_colourPrint = dialog->fckColorPrint->isChecked();
        if (!mainIni.isEmpty()) {
            TExIniFile ini(mainIni);
            ini.WriteInteger(mainSection, u"Kopii"_s, m_copies);
            ini.WriteBool(mainSection, u"ClrPrn"_s, m_colourPrint);
            ini.WriteBool(mainSection, kPrintEmptyKey, dialog->fckPrintEmptyTskp->isChecked());
        }
    }
    shell::FreeForm(dialog);
    QString errorText;
    // The preview shows the whole form; the chosen pages, copies and printer matter only for
    // printing.
    if (result == TfmPrintTskpDlg::Preview) {
        ReportedCall([&] { PreviewForm(); });
    } else if (result == TfmPrintTskpDlg::Print) {
        ReportedCall([&] { PrintPageList(chosen, m_copies, printerName, errorText); });
    }
    if (!errorText.isEmpty())
        MsgBoxError(caption, errorText);
}

// Prints one copy of all pages on the current printer without asking. If pending changes can't be
// stored, nothing is printed.
void TfmKDefTskp::PrintDefaultReport()
{
    if (!TskpUserMay(kRightTskpPrint) || m_printing)
        return;
    if (!m_request.Locked && IsModified() && !Apply())
        return;
    QString errorText;
    ReportedCall([&] { PrintPageList(std::nullopt, 1, TskpCurrentPrinterName(), errorText); });
    if (!errorText.isEmpty())
        MsgBoxError(m_form.Definition().Title.isEmpty() ? m_form.DefID() : m_form.Definition().Title, errorText);
}

// Passes the form to OnSave or OnApply and returns true only when it was stored. On failure the
// window stays open with its values, the added editing time is taken back, and a later call can
// try again.
bool TfmKDefTskp::Store(bool close)
{
    if (m_request.Locked)
        return false;
    // The two handlers are separate, so a caller that sets just one of them supports just that
    // button. Without the matching handler nothing is stored.
    const auto& handler = close ? OnSave : OnApply;
    if (!handler)
        return false;
    // The editing time since the last store goes with the form.
    const double editDays = EditDaysSinceStore();
    const QDateTime now = QDateTime::currentDateTime();
    const double openDays = OpenDaysUntil(now);
    // The time must be added before Result is built, or it would be missing from the stored text.
    // Half a day of editing adds 0.5; if storing fails, the same 0.5 is subtracted below, so a
    // retry doesn't count it twice.
    m_form.AddEditingDays(editDays);
    TTskpResult result = m_form.Result();
    result.Comment = fedPoznamka->text();
    result.SysComment = TskpFilingKindText(result.AuxSubTskp);
    result.Priloha = PrilohaText();
    result.Poznamka = PoznamkaText();
    result.OpenDays = openDays;
    dataset::TRefusal refusal;
    bool stored = false;
    try {
        refusal = handler(result);
        // An empty refusal means success. A decision is a conflict the user may settle; without a
        // session there is no way to overwrite, so it is handled as an ordinary refusal.
        if (refusal.IsDecision() && m_session) {
            // Changed at another station since it was read: overwrite only on yes.
            if (MsgBoxQuestion(refusal.Caption().isEmpty() ? m_form.Definition().Title : refusal.Caption(),
                               refusal.Message()) == IDYES) {
                // The session must be told before the handler runs again. The second attempt uses
                // the same result, and if it is refused too, its message is shown below.
                m_session->OverwriteOthersChange();
                refusal = handler(result);
                stored = !refusal;
            } else {
                // The user has declined, so the refusal is emptied: the form counts as not stored,
                // but no further message appears.
                refusal = {};
            }
        } else {
            stored = !refusal;
        }
    } catch (const dataset::EAbort&) {
        // The reason was shown.
    } catch (const std::exception& e) {
        // Nothing was stored: the window keeps the values for another try.
        MsgBoxError(m_form.Definition().Title, u"Chyba při ukládání tiskopisu.\n%1"_s.arg(QString::fromUtf8(e.what())));
    }
    if (!stored) {
        m_form.AddEditingDays(-editDays);
        if (refusal)
            MsgBoxError(m_form.Definition().Title, refusal.Message());
        return false;
    }
    // The stored text is the form's text from now on.
    MarkTimesStored(editDays, openDays, now);
    TextsStored(result.Comment, result.Priloha, result.Poznamka);
    QString errorText;
    // Loading the stored text makes it the baseline for IsChanged, so closing the window doesn't
    // ask about changes that have just been saved. It uses the same definition choice as OpenForm.
    m_form.Load(result.Body, m_form.IsDataText(), m_haveDefinition ? &m_definition : nullptr, errorText);
    m_savedOnce = true;
    UpdateSaveState();
    if (fmKTiskopisy)
        fmKTiskopisy->RefreshList();
    // Closing comes last, after the form, times and texts are marked as stored, because closeEvent
    // tests for unsaved changes.
    if (close)
        CloseWindow();
    return true;
}

bool TfmKDefTskp::Apply() { return Store(false); }

bool TfmKDefTskp::Save() { return Store(true); }

void TfmKDefTskp::Cancel()
{
    if (OnCancel)
        OnCancel();
    CloseWindow();
}

void TfmKDefTskp::closeEvent(QCloseEvent* event)
{
    // The shared path for a permitted close. m_closing lets a repeated close event through without
    // asking again, and the times are stored while the session still exists.
    const auto accept = [this, event] {
        m_closing = true;
        m_closeAccepted = true;
        StoreWindowTimes();
        shell::TfmAbsMdiData::closeEvent(event);
    };
    if (m_printing) {
        MsgBoxInfo(m_form.Definition().Title, u"Prosím vyčkejte až se dokončí tisk."_s);
        m_closeAccepted = false;
        event->ignore();
        return;
    }
    if (m_closing || m_request.Locked || !IsModified()) {
        accept();
        return;
    }
    const QString caption = m_form.Definition().Title;
    // An existing form can't be saved without this right, so there is nothing to ask: the user is
    // told and the changes are dropped. New forms skip this test.
    if (!m_request.IsNew() && !TskpUserMay(kRightTskpOpenSave)) {
        MsgBoxInfo(caption, u"Nemáte nastaveno právo uložit změny.\nZměny nebyly uloženy."_s);
        accept();
        return;
    }
    const int answer = MsgBoxQuestion(caption,
                                      u"Chcete uložit provedené změny?\n\nAno - uložit změny\nNe - zrušit změny\n"
                                      u"Storno - pokračovat v editaci"_s,
                                      MB_YESNOCANCEL);
    if (answer == IDYES) {
        // Store is told not to close, because the window is closing already. If storing fails the
        // close is refused, so the values aren't lost.
        if (!Store(false)) {
            m_closeAccepted = false;
            event->ignore();
            return;
        }
    } else if (answer == IDNO) {
        if (OnCancel)
            OnCancel();
    } else {
        m_closeAccepted = false;
        event->ignore();
        return;
    }
    accept();
}

// Adds the opening and editing time to the stored row as the window closes, for locked forms too.
// A failure is only logged, so it can't keep the window open.
void TfmKDefTskp::StoreWindowTimes()
{
    // The exchange sets the mark as it tests it, so the times are added at most once per window
    // even if the close event comes again.
    if (!m_session || std::exchange(m_timesStored, true))
        return;
    const double openDays = OpenDaysUntil(QDateTime::currentDateTime());
    // Only the editing time since the last store is added; the earlier part went with the form in
    // Store.
    const double editDays = EditDaysSinceStore();
    // The times are kept when they can be: a row held elsewhere or gone
    // keeps those it had.
    try {
        if (const dataset::TRefusal refusal = m_session->AddWindowTimes(openDays, editDays))
            qWarning().noquote() << u"Časy tiskopisu nebyly uloženy: %1"_s.arg(refusal.Message());
    } catch (const std::exception& e) {
        qWarning().noquote() << u"Časy tiskopisu nebyly uloženy: %1"_s.arg(QString::fromUtf8(e.what()));
    }
}

// Creates, loads and shows a form window, or returns null. Null needs no handling by the caller
// beyond stopping, since a loading error is reported here.
TfmKDefTskp* OpenTskpDefWindow(db::Database& shared, const QString& formsDir, const TFormFillerRequest& request)
{
    TfmKDefTskp* window = nullptr;
    if (!ReportedCall([&] { window = shell::CreateForm<TfmKDefTskp>(formsDir, TskpMainLook()); }) || !window)
        return nullptr;
    if (window->ClosedForNoAccess()) {
        // A user who may not save never keeps a form window.
        shell::FreeForm(window);
        return nullptr;
    }
    QString errorText;
    if (!window->OpenForm(request, errorText)) {
        // The window is freed before the message appears, so no half-loaded window stays behind
        // it. errorText is a local copy and remains valid.
        shell::FreeForm(window);
        MsgBoxError(kFormsCaption, u"Tiskopis nelze otevřít.\n%1"_s.arg(errorText));
        return nullptr;
    }
    // The session can be attached only after the form has loaded, and before the prefill and the
    // display, so the window can already store when the user first sees it.
    window->AttachSession(std::make_unique<TTskpFillSession>(shared, request));
    if (request.IsNew()) {
        // The company data the definition names fill the new form, and its
        // attachment begins with the company's identification.
        if (const auto* firma = dynamic_cast<const data::TBoFirma*>(data::CurrentFirma())) {
            window->AddCompanyIdentification(TskpCompanyIdentificationText(firma));
            const auto setting = [](const QString& column) {
                // Without the ledger module's data the settings come back empty and the prefill
                // goes on with the rest.
                return ledger::dmL ? ledger::dmL->FirmaString(column) : QString();
            };
            const auto& link = TskpMainLink();
            window->PrefillNewForm(
                TskpCompanyData(*firma, setting, link.AdviserData ? link.AdviserData() : QHash<QString, QString>()));
        }
    }
    window->ShowAndActivate();
    return window;
}

TfmKDefTskp* OpenStoredTskpForm(db::Database& shared, const QString& formsDir, int klic)
{
    TFormFillerRequest request;
    bool found = false;
    // A failed read and a missing row are told apart: the first ends without a message here, the
    // second gets its own.
    if (!ReportedCall([&] { found = ReadTskpFillerRequest(shared, klic, request); }))
        return nullptr;
    if (!found) {
        MsgBoxError(kFormsCaption, u"Data tiskopisu nebyla nalezena"_s);
        return nullptr;
    }
    return OpenTskpDefWindow(shared, formsDir, request);
}

TfmKDefTskp* OpenNewTskpForm(db::Database& shared, const QString& formsDir)
{
    // Only definitions valid today are offered, so a form for a period whose definition has
    // expired can't be started here.
    const std::vector<TTskpCatalogueEntry> entries = TskpDefinitionsValidOn(formsDir, QDate::currentDate());
    if (entries.empty()) {
        MsgBoxError(kFormsCaption, u"Není nainstalována žádná platná definice tiskopisu."_s);
        return nullptr;
    }
    QStringList lines;
    // The lines keep the order of entries, so the chosen index leads straight back to its
    // definition. An entry with a group reads "Group - Title".
    for (const TTskpCatalogueEntry& entry : entries)
        lines << (entry.Group.isEmpty() ? entry.Title : entry.Group + u" - "_s + entry.Title);
    int index = 0;
    shell::ShowMsgListOkCancel(u"Nový tiskopis"_s, lines, index);  // Index -1 unless chosen
    if (index < 0 || index >= int(entries.size()))
        return nullptr;
    TFormFillerRequest request;
    // A new form starts from the smallest data text that OpenForm can parse: a head with the form
    // code and an empty value section. The rest of the request keeps its defaults.
    request.DataText = u"[FormHead]\r\nDefID=%1\r\n[Values]\r\n"_s.arg(entries[size_t(index)].DefID);
    return OpenTskpDefWindow(shared, formsDir, request);
}

}  // namespace pelorn::forms_official
