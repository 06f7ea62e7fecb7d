/*
 * Builds the mail book window over the mail table of the office data module. The constructor hands
 * the table, its data source and the notification kinds to the navigator base and then creates the
 * editors; FormCreate sizes the top panel, lets the base set itself up and attaches the
 * default-value callback. After that the notifications drive the window: each override calls the
 * base first, then recaptions the two groups from DruhPosty or refreshes the status bar. Defaults
 * and template rules are asked of the data module, not held here.
 */
#include "office/forms/EKPosta.h"

#include "data/QGNotify.h"
#include "data/QboAccessRights.h"
#include "foundation/FFileUtils.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "ledger/forms/QLWindowHelpers.h"
#include "office/data/DataModK.h"
#include "office/data/QKAgendas.h"
#include "office/forms/EKRegister.h"
#include "office/forms/EKTypyPosty.h"
#include "platform/dataset/TField.h"
#include "framework/QFColors.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace pelorn::office {

using dataset::TDataSetState;
using dataset::TField;
using namespace Qt::Literals::StringLiterals;

// QPointer turns null by itself when the window is destroyed, and ShowKForm relies on that to
// choose between raising the window and creating it.
QPointer<TfmKPosta> fmKPosta;

namespace {

// The designed light peach (0x00BBGGRR).
constexpr TColor kPostaColor = 0x00D5E3FF;

// An edit of a field of the mail; a value the window only shows is
// disabled and takes no focus.
TFDBEdit* MakePostaEdit(const QString& field, QWidget* parent, bool readOnly = false)
{
    auto* edit = new TFDBEdit(parent);
    // Editor() finds an edit by this name, so the prefix must stay the same in both places and a
    // field may have only one edit on the panel.
    edit->setObjectName(u"ed"_s + field);
    edit->SetDataSource(&dmK->dsPosta);
    edit->SetDataField(field);
    if (readOnly) {
        edit->setEnabled(false);
        edit->setFocusPolicy(Qt::NoFocus);
    }
    return edit;
}

// Edits on one row of a form under one label, with their stretch factors.
void AddPostaRow(QFormLayout* form, const QString& label, std::initializer_list<std::pair<TFDBEdit*, int>> edits)
{
    auto* row = new QWidget(form->parentWidget());
    auto* box = new QHBoxLayout(row);
    box->setContentsMargins(0, 0, 0, 0);
    for (const auto& [edit, stretch] : edits) {
        // The edits were created with the group as parent; they move under the row widget here.
        // Editor() still finds them, because findChild searches the whole tree below the window.
        edit->setParent(row);
        box->addWidget(edit, stretch);
    }
    form->addRow(label, row);
}

// Hands back two things: the group as the result, and through the reference the layout that its
// rows go into. The caller's null pointer is overwritten before use.
QGroupBox* AddPostaGroup(QWidget* parent, const QString& name, const QString& title, QFormLayout*& form)
{
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(name);
    form = new QFormLayout(box);
    return box;
}

}  // namespace

// OfficeModule() raises a logic error when there is no data module, and it runs while the base
// arguments are evaluated. The body, where MakePostaEdit dereferences dmK unchecked, is therefore
// reached only with a module.
TfmKPosta::TfmKPosta(QWidget* parent)
    : TfmKNavigatorForm(PostaNavigatorDef(), OfficeModule().taPosta, OfficeModule().dsPosta, u"Typ"_s,
                        data::nkDataChange | data::nkStateChange | data::nkAfterScroll | data::nkAfterInsert, true,
                        parent)
{
    setObjectName(u"fmKPosta"_s);
    setWindowTitle(u"Kniha pošty"_s);
    SetColorForm(TfmKPosta::GetDefaultColorForm());
    // Only stored at this point; the register base applies the list in its FormCreate, so it has
    // to be set before then. Fields left out are hidden, because othersFollow keeps its default of
    // false.
    SetGridColumns({u"Typ"_s, u"DruhZasilky"_s, u"EvidencniCislo"_s, u"Datum"_s, u"Firma"_s, u"FirmaNazev"_s,
                    u"FirmaJmeno"_s, u"FirmaUlice"_s, u"FirmaPSC"_s, u"FirmaMisto"_s, u"FirmaStat"_s, u"Vec"_s,
                    u"Pracovnik"_s, u"Vyrizuje"_s, u"TerminVyrizeni"_s, u"DatumVyrizeni"_s, u"Poznamka"_s});
    BuildDetailPanel();
    // The frame focuses the detail first.
}

TfmKPosta::~TfmKPosta() = default;

void TfmKPosta::BuildDetailPanel()
{
    QWidget* panel = DetailPanel();
    auto* outer = new QVBoxLayout(panel);
    outer->setObjectName(u"loDetail"_s);
    auto* columns = new QHBoxLayout();
    outer->addLayout(columns);
    auto* left = new QVBoxLayout();
    columns->addLayout(left, 3);

    QFormLayout* posta = nullptr;
    // No record is known yet, so both groups start with the captions for an empty direction until
    // UpdateGroupCaptions reads a real one.
    m_gbPosta = AddPostaGroup(panel, u"gbPosta"_s, TdmK::PostaKindCaption({}), posta);
    posta->addRow(u"Ev. číslo"_s, MakePostaEdit(u"EvidencniCislo"_s, m_gbPosta));
    posta->addRow(u" Datum "_s, MakePostaEdit(u"Datum"_s, m_gbPosta));
    AddPostaRow(posta, u"Typ"_s,
                {{MakePostaEdit(u"Typ"_s, m_gbPosta), 1},
                 {MakePostaEdit(u"caTypNazev"_s, m_gbPosta, true), 3},
                 {MakePostaEdit(u"DruhPosty"_s, m_gbPosta), 1}});
    AddPostaRow(
        posta, u"Druh zás."_s,
        {{MakePostaEdit(u"DruhZasilky"_s, m_gbPosta), 1}, {MakePostaEdit(u"caZasilkaNazev"_s, m_gbPosta, true), 4}});
    posta->addRow(u"Věc"_s, MakePostaEdit(u"Vec"_s, m_gbPosta));
    left->addWidget(m_gbPosta);

    QFormLayout* adresa = nullptr;
    m_gbAdresa = AddPostaGroup(panel, u"gbAdresa"_s, TdmK::PostaPartyLabel({}), adresa);
    AddPostaRow(adresa, u"Firma"_s,
                {{MakePostaEdit(u"Firma"_s, m_gbAdresa), 1}, {MakePostaEdit(u"FirmaNazev"_s, m_gbAdresa), 4}});
    adresa->addRow(u"Jméno"_s, MakePostaEdit(u"FirmaJmeno"_s, m_gbAdresa));
    adresa->addRow(u"Ulice"_s, MakePostaEdit(u"FirmaUlice"_s, m_gbAdresa));
    AddPostaRow(adresa, u"Místo"_s,
                {{MakePostaEdit(u"FirmaPSC"_s, m_gbAdresa), 1},
                 {MakePostaEdit(u"FirmaMisto"_s, m_gbAdresa), 3},
                 {MakePostaEdit(u"FirmaStat"_s, m_gbAdresa), 1}});
    left->addWidget(m_gbAdresa);

    auto* rightPanel = new QWidget(panel);
    rightPanel->setObjectName(u"paVyrizeni"_s);
    auto* right = new QFormLayout(rightPanel);
    AddPostaRow(
        right, u"Převzal"_s,
        {{MakePostaEdit(u"Pracovnik"_s, rightPanel), 1}, {MakePostaEdit(u"caPracovnikJmeno"_s, rightPanel, true), 3}});
    AddPostaRow(
        right, u"Vyřizuje"_s,
        {{MakePostaEdit(u"Vyrizuje"_s, rightPanel), 1}, {MakePostaEdit(u"caVyrizujeJmeno"_s, rightPanel, true), 3}});
    right->addRow(u"Termín vyřízení"_s, MakePostaEdit(u"TerminVyrizeni"_s, rightPanel));
    right->addRow(u"Vyřízeno dne"_s, MakePostaEdit(u"DatumVyrizeni"_s, rightPanel));
    columns->addWidget(rightPanel, 2, Qt::AlignTop);

    QFormLayout* poznamka = nullptr;
    QGroupBox* gbPoznamka = AddPostaGroup(panel, u"gbPoznamka"_s, u" Poznámka "_s, poznamka);
    poznamka->addRow(MakePostaEdit(u"Poznamka"_s, gbPoznamka));
    outer->addWidget(gbPoznamka);

    // The subject and the note are completed from the company's texts.
    for (const QString& field : {u"Vec"_s, u"Poznamka"_s}) {
        // The lookup works only after the edits above exist, and its result is used without a null
        // test: a name added to this list needs an edit on the panel.
        TFDBEdit* edit = Editor(field);
        // textEdited fires for the user's typing but not for setText, so text set by the program
        // does not start a completion. With the edit as context, the connection ends with it.
        connect(edit, &QLineEdit::textEdited, edit, [edit] { ledger::AutoCompleteEditFromTexty(edit); });
        edit->OnKeyEnterPress = [edit](QWidget*, QWidget*&) { ledger::AddEditTextToTexty(edit); };
    }
}

TFDBEdit* TfmKPosta::Editor(const QString& field) const { return findChild<TFDBEdit*>(u"ed"_s + field); }

void TfmKPosta::InitAccessEntity() { m_accessEntity = data::FindAccessEntity(OfficeAgenda("TfmKPosta").Entity); }

TColor TfmKPosta::GetDefaultColorForm() const
{
    // A depth of 8 gives the button face, a depth of 24 the peach; without a primary screen the
    // peach is used too.
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen && screen->depth() <= 8 ? shell::clBtnFace : kPostaColor;
}

bool TfmKPosta::GetFunctionPanelPos(QPoint& pos)
{
    // isVisible() is also false while a parent is hidden, so a hidden detail panel gives (0, 0)
    // and false.
    if (!m_gbPosta || !m_gbPosta->isVisible()) {
        pos = QPoint();
        return false;
    }
    // The group's lower right corner in window coordinates: a group 300 wide and 150 high whose
    // corner lies at (10, 20) in the window gives (310, 170).
    pos = m_gbPosta->mapTo(this, QPoint(m_gbPosta->width(), m_gbPosta->height()));
    return true;
}

void TfmKPosta::NavigatorAction() { ShowKTypyPostyForm(); }

void TfmKPosta::FormCreate()
{
    // The detail is seen whole above the grid where the window has room.
    DetailPanel()->adjustSize();
    // The frame is counted for the top and the bottom edge: a hint of 200 with a frame of 1 asks
    // for 202.
    SetTopPanelFit(DetailPanel()->sizeHint().height() + 2 * ScrollBox1()->frameWidth());
    TfmKNavigatorForm::FormCreate();
    // The grid asks the mail rules for a field's default.
    FDBGrid1()->OnDefaultDBValue = [this](QObject*, dataset::TDataSet*, TField* field) { FillDefault(field); };
    UpdateGroupCaptions();
}

void TfmKPosta::FormActivate()
{
    TfmKNavigatorForm::FormActivate();
    UpdateStatusBar();
}

// Puts the data module's default into one field. A field that is missing or can't be modified is
// left alone. The value can be set only in an editing state, so a browsing table goes into edit
// first; a running insert or edit just continues. The record is not posted here.
void TfmKPosta::FillDefault(TField* field)
{
    if (!field || !field->CanModify() || !dmK)
        return;
    dataset::TDataSet* ds = field->DataSet();
    if (ds->State() == TDataSetState::dsBrowse)
        ds->Edit();
    field->SetValue(dmK->PostaFieldDefault(field));
}

void TfmKPosta::ApplyTemplateText(const QString& text)
{
    ApplyTemplateTextKeeping(text, TdmK::PostaTemplateKeptFields());
    // Has to come last: it completes the record that the line above filled from the template.
    dmK->FinishPostaFromTemplate();
}

QString TfmKPosta::GetTemplateDefaultName()
{
    // With the table closed there is no subject to read, so the name is made from an empty string.
    return RemoveInvalidFileChars(Records().Active() ? Records().FieldByName(u"Vec"_s)->AsString() : QString());
}

void TfmKPosta::DataChange(dataset::TDataSource* source, TField* field)
{
    TfmKNavigatorForm::DataChange(source, field);
    // Runs for a change of any field, not just the direction, so the captions can't lag behind the
    // record.
    UpdateGroupCaptions();
}

void TfmKPosta::DataSetChanged(dataset::TDataSet* dataSet)
{
    TfmKNavigatorForm::DataSetChanged(dataSet);
    UpdateGroupCaptions();
}

void TfmKPosta::DataStateChanged(dataset::TDataSource* source)
{
    TfmKNavigatorForm::DataStateChanged(source);
    // Browse is the state after a post or a cancel; while a record is still being edited the
    // status bar is left as it is.
    if (Records().State() == TDataSetState::dsBrowse)
        UpdateStatusBar();
}

void TfmKPosta::UpdateGroupCaptions()
{
    // A closed table counts as an empty direction, which gives the same captions as at
    // construction. The groups are used without a null test, so BuildDetailPanel must have run.
    const QString druh = Records().Active() ? Records().FieldByName(u"DruhPosty"_s)->AsString() : QString();
    m_gbPosta->setTitle(TdmK::PostaKindCaption(druh));
    m_gbAdresa->setTitle(TdmK::PostaPartyLabel(druh));
}

// False does not prove that a window was opened: ShowKForm also returns it without the data module
// and when the creation was refused.
bool ShowKPostaForm() { return ShowKForm(fmKPosta); }

}  // namespace pelorn::office
