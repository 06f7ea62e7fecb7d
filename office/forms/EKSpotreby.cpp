/*
 * Builds the window of meter readings over the consumption table of the office data module. The
 * constructor passes the table, its data source and the notification kinds to the navigator base
 * and lays out the detail panel, with readings on the left and rates and sums on the right.
 * FormCreate opens the types table if needed, lets the base set itself up, and then gives the grid
 * and the edits one shared callback for default values. Enter handlers shorten the path through
 * the editors during an insert, while defaults and the list of template fields come from the data
 * module.
 */
#include "office/forms/EKSpotreby.h"

#include "data/QGNotify.h"
#include "data/QboAccessRights.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "foundation/forms/FSysUtils.h"
#include "ledger/forms/QLWindowHelpers.h"
#include "office/data/DataModK.h"
#include "office/data/QKAgendas.h"
#include "office/forms/EKRegister.h"
#include "office/forms/EKTypySpotreb.h"
#include "platform/dataset/TField.h"
#include "framework/QFColors.h"

#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace pelorn::office {

using dataset::TDataSetState;
using dataset::TField;
using namespace Qt::Literals::StringLiterals;

// Becomes null by itself when the window is destroyed, so the next ShowKSpotrebyForm creates a new
// one.
QPointer<TfmKSpotreby> fmKSpotreby;

namespace {

// The designed light green (0x00BBGGRR).
constexpr TColor kSpotrebyColor = 0x00D2F0EB;

// Binds an edit to one field and names it "ed" plus the field name, the key that Editor() searches
// by. A read-only edit is disabled and refuses the focus, so Tab passes over it.
TFDBEdit* MakeSpotrebyEdit(const QString& field, QWidget* parent, bool readOnly = false)
{
    auto* edit = new TFDBEdit(parent);
    edit->setObjectName(u"ed"_s + field);
    edit->SetDataSource(&dmK->dsSpotreby);
    edit->SetDataField(field);
    if (readOnly) {
        edit->setEnabled(false);
        edit->setFocusPolicy(Qt::NoFocus);
    }
    return edit;
}

}  // namespace

TfmKSpotreby::TfmKSpotreby(QWidget* parent)
    : TfmKNavigatorForm(
          SpotrebyNavigatorDef(), OfficeModule().taSpotreby, OfficeModule().dsSpotreby, u"Spotreba"_s,
          data::nkDataChange | data::nkStateChange | data::nkAfterScroll | data::nkAfterInsert | data::nkAfterDelete,
          false, parent)
{
    setObjectName(u"fmKSpotreby"_s);
    setWindowTitle(u"Spotřeby"_s);
    SetColorForm(TfmKSpotreby::GetDefaultColorForm());
    // Must be set before FormCreate, where the register base applies it. Fields not named here,
    // the start readings among them, stay hidden in the grid and are seen only in the detail.
    SetGridColumns(
        {u"Spotreba"_s, u"Datum"_s, u"KonStav"_s, u"KonStavSnizena"_s, u"caCelkemSpotrebovano"_s, u"caRozdil"_s});
    BuildDetailPanel();
}

TfmKSpotreby::~TfmKSpotreby() = default;

void TfmKSpotreby::BuildDetailPanel()
{
    QWidget* panel = DetailPanel();
    auto* outer = new QHBoxLayout(panel);
    outer->setObjectName(u"loDetail"_s);

    auto* readings = new QWidget(panel);
    readings->setObjectName(u"paStavy"_s);
    auto* grid = new QGridLayout(readings);
    // The call that places the last cell of a line raises the counter, the others leave it alone.
    // The type is thus on row 0, the date on 1, the rate headings on 2, the start readings on 3,
    // the end readings on 4, the consumed amounts on 5 and the note on 6.
    int row = 0;
    const auto label = [&](const QString& text, int r, int c) { grid->addWidget(new QLabel(text, readings), r, c); };
    label(u"Spotřeba"_s, row, 0);
    grid->addWidget(MakeSpotrebyEdit(u"Spotreba"_s, readings), row++, 1);
    label(u"Datum"_s, row, 0);
    grid->addWidget(MakeSpotrebyEdit(u"Datum"_s, readings), row++, 1);
    label(u"v základní sazbě"_s, row, 1);
    label(u"ve snížené sazbě"_s, row++, 2);
    label(u"Poč.stav"_s, row, 0);
    grid->addWidget(MakeSpotrebyEdit(u"PocStav"_s, readings), row, 1);
    grid->addWidget(MakeSpotrebyEdit(u"PocStavSnizena"_s, readings), row++, 2);
    label(u"Kon.stav"_s, row, 0);
    grid->addWidget(MakeSpotrebyEdit(u"KonStav"_s, readings), row, 1);
    grid->addWidget(MakeSpotrebyEdit(u"KonStavSnizena"_s, readings), row++, 2);
    label(u"Odebráno"_s, row, 0);
    grid->addWidget(MakeSpotrebyEdit(u"caSpotrebovano"_s, readings, true), row, 1);
    grid->addWidget(MakeSpotrebyEdit(u"caSpotrebovanoSnizena"_s, readings, true), row, 2);
    // The unit holds up to five characters; the layout alone would squeeze it.
    TFDBEdit* unit = MakeSpotrebyEdit(u"caJednotka"_s, readings, true);
    // Five average characters plus 12 pixels for the edit's border and margins: at 7 pixels a
    // character the minimum is 47.
    unit->setMinimumWidth(unit->fontMetrics().averageCharWidth() * 5 + 12);
    grid->addWidget(unit, row++, 3);
    label(u"Poznámka"_s, row, 0);
    // The note spans columns 1 and 2, under both rate columns, which leaves column 3 for the cost
    // centre below the unit.
    grid->addWidget(MakeSpotrebyEdit(u"Poznamka"_s, readings), row, 1, 1, 2);
    grid->addWidget(MakeSpotrebyEdit(u"Stredisko"_s, readings), row++, 3);
    outer->addWidget(readings, 3, Qt::AlignTop);

    auto* right = new QVBoxLayout();
    auto* sazby = new QGroupBox(u" Sazby "_s, panel);
    sazby->setObjectName(u"gbSazby"_s);
    auto* sazbyForm = new QFormLayout(sazby);
    sazbyForm->addRow(u"Základní"_s, MakeSpotrebyEdit(u"Sazba"_s, sazby));
    sazbyForm->addRow(u"Snížená"_s, MakeSpotrebyEdit(u"SazbaSnizena"_s, sazby));
    sazbyForm->addRow(u"Paušál"_s, MakeSpotrebyEdit(u"Pausal"_s, sazby));
    right->addWidget(sazby);
    auto* sums = new QWidget(panel);
    sums->setObjectName(u"paCastky"_s);
    auto* sumsForm = new QFormLayout(sums);
    sumsForm->addRow(u"Celkem"_s, MakeSpotrebyEdit(u"caCelkovaCastka"_s, sums, true));
    sumsForm->addRow(u"Záloha"_s, MakeSpotrebyEdit(u"Zaloha"_s, sums));
    sumsForm->addRow(u"Rozdíl"_s, MakeSpotrebyEdit(u"caRozdil"_s, sums, true));
    right->addWidget(sums);
    // Takes up the spare height, so that the rates and the sums stay together at the top.
    right->addStretch();
    outer->addLayout(right, 2);

    // During an insert Enter goes from the type to the date and from the
    // date to the end reading: the start readings and the prices come from
    // the type.
    Editor(u"Spotreba"_s)->OnKeyEnterPress = [this](QWidget*, QWidget*& next) {
        // The target is changed through the reference only during an insert; in other states the
        // control passed in stays the next one.
        if (Records().State() == TDataSetState::dsInsert)
            next = Editor(u"Datum"_s);
    };
    Editor(u"Datum"_s)->OnKeyEnterPress = [this](QWidget*, QWidget*& next) {
        // Jumps over PocStav and PocStavSnizena, which lie between the date and the end reading in
        // the grid.
        if (Records().State() == TDataSetState::dsInsert)
            next = Editor(u"KonStav"_s);
    };
    // The note is completed from the company's texts.
    TFDBEdit* poznamka = Editor(u"Poznamka"_s);
    // Reacts to the user's typing only: setText, unlike typing, does not emit textEdited.
    connect(poznamka, &QLineEdit::textEdited, poznamka, [poznamka] { ledger::AutoCompleteEditFromTexty(poznamka); });
    // Stores the finished note among the texts offered for completion. The next control is not
    // touched, so Enter moves on as usual.
    poznamka->OnKeyEnterPress = [poznamka](QWidget*, QWidget*&) { ledger::AddEditTextToTexty(poznamka); };
}

// Searches the whole tree below the window, so nesting in groups does not matter; an unknown field
// gives null.
TFDBEdit* TfmKSpotreby::Editor(const QString& field) const { return findChild<TFDBEdit*>(u"ed"_s + field); }

void TfmKSpotreby::InitAccessEntity() { m_accessEntity = data::FindAccessEntity(OfficeAgenda("TfmKSpotreby").Entity); }

TColor TfmKSpotreby::GetDefaultColorForm() const
{
    // The light green is also the answer when there is no primary screen; only a known depth of 8
    // or less selects the button face.
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen && screen->depth() <= 8 ? shell::clBtnFace : kSpotrebyColor;
}

void TfmKSpotreby::NavigatorAction() { ShowKTypySpotrebForm(); }

void TfmKSpotreby::FocusTypeEditor()
{
    QWidget* focused = QApplication::focusWidget();
    TFDBEdit* type = Editor(u"Spotreba"_s);
    // Nothing happens while the focus is outside the detail, for example in the grid, so the user
    // is not pulled out of it.
    if (!focused || !type || !DetailPanel()->isAncestorOf(focused))
        return;
    // The type editor takes the focus first, because the step to the next control is counted from
    // it.
    type->setFocus(Qt::TabFocusReason);
    FocusControl(type, fmNext);
}

void TfmKSpotreby::FormCreate()
{
    // The detail is seen whole above the grid where the window has room.
    DetailPanel()->adjustSize();
    SetTopPanelFit(DetailPanel()->sizeHint().height() + 2 * ScrollBox1()->frameWidth());
    // Opened only for an open company and only when not yet active. It stands before the base
    // FormCreate, so that the base already finds the table open.
    if (dmK && dmK->IsFirmaOpen() && !dmK->taTypySP.Active())
        dmK->taTypySP.Open();
    TfmKNavigatorForm::FormCreate();
    // The grid and the detail ask the consumption rules for a field's default.
    const auto fill = [this](QObject*, dataset::TDataSet*, TField* field) { FillDefault(field); };
    // The grid and each edit keep their own copy of the same callback. The edits are collected
    // once, here, so one added to the panel later would have no default.
    FDBGrid1()->OnDefaultDBValue = fill;
    for (TFDBEdit* edit : DetailPanel()->findChildren<TFDBEdit*>())
        edit->OnDefaultDBValue = fill;
}

void TfmKSpotreby::FormActivate()
{
    TfmKNavigatorForm::FormActivate();
    UpdateStatusBar();
}

// Sets the field to the default worked out by the data module. A browsing table is put into edit
// first, since a value can be set only in an editing state; an insert or edit under way is not
// disturbed. Posting is left to the user.
void TfmKSpotreby::FillDefault(TField* field)
{
    if (!field || !field->CanModify() || !dmK)
        return;
    dataset::TDataSet* ds = field->DataSet();
    if (ds->State() == TDataSetState::dsBrowse)
        ds->Edit();
    field->SetValue(dmK->SpotrebyFieldDefault(field));
}

void TfmKSpotreby::ApplyTemplateText(const QString& text)
{
    // The base wants the fields to keep, while the data module names those to fill, so the list is
    // turned round. If the table had Spotreba, Datum and Poznamka and only Poznamka were to be
    // filled, kept would hold Spotreba and Datum. A new field of the table is therefore kept
    // unless the data module lists it.
    QStringList kept;
    const QStringList filled = TdmK::SpotrebyTemplateFields();
    for (int i = 0; i < Records().FieldCount(); ++i) {
        const QString name = Records().Fields(i)->FieldName();
        if (!filled.contains(name, Qt::CaseInsensitive))
            kept << name;
    }
    ApplyTemplateTextKeeping(text, kept);
}

void TfmKSpotreby::DataStateChanged(dataset::TDataSource* source)
{
    TfmKNavigatorForm::DataStateChanged(source);
    // Refreshes the status bar once a post or a cancel has brought the table back to browsing, not
    // during the edit.
    if (Records().State() == TDataSetState::dsBrowse)
        UpdateStatusBar();
}

// False turns off the wait cursor that ShowKForm shows by default.
bool ShowKSpotrebyForm() { return ShowKForm(fmKSpotreby, false); }

}  // namespace pelorn::office
