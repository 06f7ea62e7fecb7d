/*
 * Shows and edits the trip records in a navigator window: a panel of data-bound editors, defaults
 * for a new trip, record templates and recurring copies. The constructor builds the panel, and
 * FormCreate then measures it and gives the editors their default handler. The dates last entered
 * are noted in DataChange, kept in the settings and offered again by JizdyDefaultValue. While
 * recurring copies are made, m_creating holds back closing, status updates and a second start, and
 * an application-wide event filter turns Esc into m_stop.
 */
#include "office/forms/EKJizdy.h"

#include "data/QGNotify.h"
#include "data/QboAccessRights.h"
#include "foundation/FDBTable.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FFileUtils.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRecordValues.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "ledger/forms/QFAskRecurrence.h"
#include "ledger/forms/QLWindowHelpers.h"
#include "office/data/DataModK.h"
#include "office/data/QKAgendas.h"
#include "office/forms/EKAuta.h"
#include "office/forms/EKRegister.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/TField.h"
#include "framework/QFAbsDbMenu.h"
#include "framework/QFAbsDbStatus.h"
#include "framework/QGridViews.h"

#include <QAction>
#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QProgressBar>

namespace pelorn::office {

using dataset::TDataSetState;
using dataset::TField;
using namespace Qt::Literals::StringLiterals;

QPointer<TfmKJizdy> fmKJizdy;

namespace {

const QString kCaption = u"Kniha jízd"_s;

// The designed light blue (R D5, G D5, B FF).
constexpr TColor kJizdyColor = 0xFFD5D5u;

// The fields a record template leaves at the new trip's own values.
const QStringList& TemplateKeptFields()
{
    // Names left out here, such as "Vzdalenost", are not protected from the template. The two
    // dates are kept from it too, but ApplyTemplateText sets them to today on a new record.
    static const QStringList fields{
        u"PocStavTachometru"_s, u"KonStavTachometru"_s, u"Datum"_s, u"DatumPrij"_s, u"CasPrijezdu"_s,
        u"CasOdjezdu"_s,        u"CisloVyuctovani"_s,   u"PHM"_s,   u"PlacenoPHM"_s};
    return fields;
}

}  // namespace

TfmKJizdy::TfmKJizdy(QWidget* parent)
    : TfmKNavigatorForm(JizdyNavigatorDef(), OfficeModule().taJizdy, OfficeModule().dsJizdy, u"Vozidlo"_s,
                        data::nkDataChange | data::nkStateChange | data::nkAfterScroll | data::nkAfterInsert, true,
                        parent)
{
    setObjectName(u"fmKJizdy"_s);
    setWindowTitle(kCaption);
    SetColorForm(TfmKJizdy::GetDefaultColorForm());
    const QDateTime now = QDateTime::currentDateTime();
    // Both dates start from the same moment, so the arrival is not before the departure and
    // JizdyDefaultValue can offer it. ReadSettings replaces them with the stored ones.
    m_lastDatumOdjezdu = now;
    m_lastDatumPrijezdu = now;
    BuildDetailPanel();
    m_miOpakovaneZaznamy = pmEditor()->FunctionsMenu()->addAction(u"&Opakování záznamu"_s);
    m_miOpakovaneZaznamy->setObjectName(u"miOpakovaneZaznamy"_s);
    m_miOpakovaneZaznamy->setStatusTip(u"Otevře dialog pro vytvoření opakované kopie aktuálního záznamu"_s);
    m_miOpakovaneZaznamy->setToolTip(m_miOpakovaneZaznamy->statusTip());
    connect(m_miOpakovaneZaznamy, &QAction::triggered, this, [this] { miOpakovaneZaznamyClick(); });
}

TfmKJizdy::~TfmKJizdy()
{
    // Qt ignores the request when the filter is not installed, so this needs no check of
    // m_creating.
    qApp->removeEventFilter(this);
    if (fmKJizdy == this)
        fmKJizdy = nullptr;
}

// Builds the panel from small helpers: makeEdit binds one edit to a field, row puts several edits
// on one form line, check adds a check box, and group adds a titled box to the grid. Each edit
// also goes into m_edits, through which Editor finds it and FormCreate sets its default handler;
// an edit made any other way would miss both.
void TfmKJizdy::BuildDetailPanel()
{
    dataset::TDataSource* source = &RecordsSource();
    const auto makeEdit = [this, source](const QString& field, QWidget* parent, bool readOnly) {
        auto* edit = new TFDBEdit(parent);
        edit->setObjectName(u"ed"_s + field);
        edit->SetDataSource(source);
        edit->SetDataField(field);
        // Used for fields that are only displayed. Without a focus policy the Tab key passes over
        // them.
        if (readOnly) {
            edit->setEnabled(false);
            edit->setFocusPolicy(Qt::NoFocus);
        }
        m_edits << edit;
        return edit;
    };
    struct TItem {
        QString Field;
        bool ReadOnly = false;
        int Stretch = 1;
    };
    const auto row = [makeEdit](QFormLayout* form, const QString& label, const QList<TItem>& items) {
        auto* line = new QWidget(form->parentWidget());
        auto* box = new QHBoxLayout(line);
        box->setContentsMargins(0, 0, 0, 0);
        // Stretch shares out the width of the line: with "Vozidlo" at 1 and "CaNazevAuta" at 2,
        // the name gets about two thirds.
        for (const TItem& item : items)
            box->addWidget(makeEdit(item.Field, line, item.ReadOnly), item.Stretch);
        form->addRow(label, line);
    };
    const auto check = [source](QFormLayout* form, const QString& field, const QString& caption) {
        auto* box = new TFDBCheckBox(form->parentWidget());
        box->setObjectName(u"cb"_s + field);
        box->setText(caption);
        box->SetDataSource(source);
        box->SetDataField(field);
        // The empty label puts the box in the column of the edits, not under the labels.
        form->addRow(QString(), box);
        return box;
    };
    auto* layout = new QGridLayout(DetailPanel());
    layout->setContentsMargins(4, 4, 4, 4);
    const auto group = [this, layout](const QString& name, const QString& title, int r, int c, int rowSpan = 1) {
        auto* box = new QGroupBox(title, DetailPanel());
        box->setObjectName(name);
        auto* form = new QFormLayout(box);
        layout->addWidget(box, r, c, rowSpan, 1);
        return form;
    };

    // The trip group takes all three grid rows of the first column; the other two columns hold
    // three groups each.
    QFormLayout* jizda = group(u"gbJizda"_s, u" Jízda "_s, 0, 0, 3);
    // The form layout was installed on the group box, so its parent widget is that box.
    // GetFunctionPanelPos needs it later.
    m_gbJizda = jizda->parentWidget();
    row(jizda, u"Odjezd"_s, {{u"Datum"_s}, {u"CasOdjezdu"_s}});
    row(jizda, u"Příjezd"_s, {{u"DatumPrij"_s}, {u"CasPrijezdu"_s}, {u"caZobrDoba"_s, true}});
    m_cbTamZpet = check(jizda, u"TamZpet"_s, u"Zpáteční"_s);
    row(jizda, u"Vozidlo"_s, {{u"Vozidlo"_s}, {u"CaNazevAuta"_s, true, 2}});
    check(jizda, u"Prives"_s, u"Přívěs"_s);
    row(jizda, u"Řidič"_s, {{u"Ridic"_s}, {u"CaJmenoRidice"_s, true, 2}});
    check(jizda, u"Soukrome"_s, u"Soukromě"_s);

    QFormLayout* cesta = group(u"gbCesta"_s, u" Cesta "_s, 0, 1);
    row(cesta, u"Cesta"_s, {{u"Cesta"_s}});
    row(cesta, u" Účel "_s, {{u"Ucel"_s}});
    row(cesta, u"Trasa"_s, {{u"Odkud"_s}, {u"Pres"_s}, {u"Kam"_s}});
    QFormLayout* vzdalenosti = group(u"gbVzdalenosti"_s, u" Vzdálenosti "_s, 1, 1);
    row(vzdalenosti, u"Počátek"_s, {{u"PocStavTachometru"_s}});
    row(vzdalenosti, u"Konec"_s, {{u"KonStavTachometru"_s}});
    row(vzdalenosti, u"Vzdálenost"_s, {{u"Vzdalenost"_s}});
    QFormLayout* poznamka = group(u"gbPoznamka"_s, u" Poznámka "_s, 2, 1);
    row(poznamka, QString(), {{u"Poznamka"_s}});

    QFormLayout* phm = group(u"gbPHM"_s, u" PHM "_s, 0, 2);
    row(phm, u"Doklad"_s, {{u"CisloVyuctovani"_s}});
    row(phm, u"Čerpáno PHM"_s, {{u"PHM"_s}});
    row(phm, u"Placeno PHM"_s, {{u"PlacenoPHM"_s}});
    row(phm, u"Cena litru PHM"_s, {{u"caCenaPaliva"_s, true}});
    QFormLayout* nahrady = group(u"gbNahrady"_s, u" Náhrady "_s, 1, 2);
    row(nahrady, u"Sazba za km"_s, {{u"NahradyKm"_s}});
    row(nahrady, u"Náhrada PHM"_s, {{u"NakladyPHM"_s}});
    row(nahrady, u"Stravné"_s, {{u"Stravne"_s}});
    row(nahrady, u"Další náklady"_s, {{u"Naklady"_s}});
    row(nahrady, u"Celkem"_s, {{u"caCelkemNahrady"_s, true}});
    QFormLayout* teoreticke = group(u"gbTeoreticke"_s, u" Teoretické hodnoty PHM "_s, 2, 2);
    row(teoreticke, u"Spotřeba"_s, {{u"CaSpotreba"_s, true}});
    layout->setColumnStretch(0, 3);
    layout->setColumnStretch(1, 3);
    layout->setColumnStretch(2, 2);

    // Enter on an empty departure time skips the arrival.
    Editor(u"CasOdjezdu"_s)->OnKeyEnterPress = [this](QWidget* sender, QWidget*& next) {
        auto* edit = qobject_cast<QLineEdit*>(sender);
        // A time of blanks alone counts as empty. The next control is replaced only when the
        // round-trip box can take the focus; otherwise the choice already in next stands.
        if (edit && edit->text().trimmed().isEmpty() && m_cbTamZpet->isEnabled() && m_cbTamZpet->isVisible() &&
            m_cbTamZpet->focusPolicy() != Qt::NoFocus)
            next = m_cbTamZpet;
    };
    // The note completes from the company's texts and adds to them.
    TFDBEdit* note = Editor(u"Poznamka"_s);
    // textEdited comes from the user's typing and not from setText, so a text set by code does not
    // start the completion. With the note as context, the connection ends together with the edit.
    connect(note, &QLineEdit::textEdited, note, [note] { ledger::AutoCompleteEditFromTexty(note); });
    note->OnKeyEnterPress = [note](QWidget*, QWidget*&) { ledger::AddEditTextToTexty(note); };
}

// Compares without regard to letter case and gives null for a field that has no edit.
// BuildDetailPanel uses the result unchecked, which holds only because the rows of those fields
// are made before the calls.
TFDBEdit* TfmKJizdy::Editor(const QString& field) const
{
    for (TFDBEdit* edit : m_edits)
        if (edit->DataField().compare(field, Qt::CaseInsensitive) == 0)
            return edit;
    return nullptr;
}

void TfmKJizdy::InitAccessEntity() { m_accessEntity = data::FindAccessEntity(OfficeAgenda("TfmKJizdy").Entity); }

TColor TfmKJizdy::GetDefaultColorForm() const { return DesignedColor(kJizdyColor); }

void TfmKJizdy::ShowNavigatorRegister() { ShowKAutaForm(); }

bool TfmKJizdy::GetFunctionPanelPos(QPoint& pos)
{
    // A missing or hidden trip group gives a null point and false, so there is no position to use.
    if (!m_gbJizda || !m_gbJizda->isVisible()) {
        pos = QPoint();
        return false;
    }
    // The trip group reaches down to the grid: the panel stands inside its
    // lower right corner, never over the grid's header.
    const int panelHeight = fontMetrics().height() + 8;
    // The point is in this window's coordinates. With a font height of 16 the panel height is 24,
    // and in a group 300 high the point lies 276 below the group's top.
    pos = m_gbJizda->mapTo(this, QPoint(m_gbJizda->width(), m_gbJizda->height() - panelHeight));
    return true;
}

void TfmKJizdy::FormCreate()
{
    // The detail is seen whole above the grid where the window has room.
    DetailPanel()->adjustSize();
    // The height wanted is that of the panel plus the scroll box's frame at top and bottom: 300
    // with a frame of 1 gives 302. It is set before the base's FormCreate runs.
    SetTopPanelFit(DetailPanel()->sizeHint().height() + 2 * ScrollBox1()->frameWidth());
    TfmKNavigatorForm::FormCreate();
    shell::ShowGridColumns(FDBGrid1(),
                           {u"Datum"_s, u"Vozidlo"_s, u"Ucel"_s, u"Ridic"_s, u"Cesta"_s, u"Soukrome"_s, u"TamZpet"_s,
                            u"Prives"_s, u"Vzdalenost"_s, u"PocStavTachometru"_s, u"KonStavTachometru"_s});
    // Gives the purpose column at least 200 pixels: 150 becomes 200, while 260 stays. Columns
    // without a field are skipped.
    for (int c = 0; c < FDBGrid1()->ColumnCount(); ++c)
        if (TField* f = FDBGrid1()->ColumnField(c); f && f->FieldName() == u"Ucel"_s)
            FDBGrid1()->setColumnWidth(c, std::max(FDBGrid1()->columnWidth(c), 200));
    // One handler serves the grid, the edits and the check boxes. It needs only the field, since
    // JizdyDefaultValue gets the dataset from it.
    const auto fill = [this](QObject*, dataset::TDataSet*, TField* field) { JizdyDefaultValue(field); };
    FDBGrid1()->OnDefaultDBValue = fill;
    for (TFDBEdit* edit : m_edits)
        edit->OnDefaultDBValue = fill;
    for (TFDBCheckBox* box : DetailPanel()->findChildren<TFDBCheckBox*>())
        box->OnDefaultDBValue = fill;
    m_creating = false;
    m_stop = false;
}

void TfmKJizdy::FormDestroy()
{
    TfmKNavigatorForm::FormDestroy();
    // Cleared only when it still points to this window, so the pointer to another window would be
    // left alone.
    if (fmKJizdy == this)
        fmKJizdy = nullptr;
}

void TfmKJizdy::ReadSettings(TExIniFile& ini)
{
    TfmKNavigatorForm::ReadSettings(ini);
    // One reading of the clock is the fallback for both dates, so with nothing stored they are
    // equal.
    const QDateTime now = QDateTime::currentDateTime();
    m_lastDatumOdjezdu = ini.ReadDateTime(GetIniSection(), u"LastDatumOdjezdu"_s, now);
    m_lastDatumPrijezdu = ini.ReadDateTime(GetIniSection(), u"LastDatumPrijezdu"_s, now);
}

void TfmKJizdy::WriteSettings(TExIniFile& ini)
{
    TfmKNavigatorForm::WriteSettings(ini);
    ini.WriteDateTime(GetIniSection(), u"LastDatumOdjezdu"_s, m_lastDatumOdjezdu);
    ini.WriteDateTime(GetIniSection(), u"LastDatumPrijezdu"_s, m_lastDatumPrijezdu);
}

// Remembers the dates entered for the next trip's defaults. A notice without a field, from another
// source or with an emptied field changes nothing, so clearing a date does not lose the one
// remembered.
void TfmKJizdy::DataChange(dataset::TDataSource* source, TField* field)
{
    TfmKNavigatorForm::DataChange(source, field);
    if (!field || source != &RecordsSource() || field->IsNull())
        return;
    if (field->FieldName() == u"Datum"_s)
        m_lastDatumOdjezdu = field->Value().toDateTime();
    else if (field->FieldName() == u"DatumPrij"_s)
        m_lastDatumPrijezdu = field->Value().toDateTime();
}

void TfmKJizdy::UpdateStatusBar()
{
    // During the copying the bar carries the progress message, so the base does not fill it; it is
    // only invalidated.
    if (m_creating) {
        InvalidateStatusBar();
        return;
    }
    TfmKNavigatorForm::UpdateStatusBar();
}

// The copying handles events between records, so a request to close can arrive in the middle of
// it. It is refused, because the running loop still uses this window.
bool TfmKJizdy::FormCloseQuery() { return !m_creating && TfmKNavigatorForm::FormCloseQuery(); }

void TfmKJizdy::JizdyDefaultValue(TField* field)
{
    if (!field || !field->CanModify() || !dmK)
        return;
    dataset::TDataSet* ds = field->DataSet();
    // A record being only viewed is switched to editing first; one already being edited or
    // inserted keeps its state.
    if (ds->State() == TDataSetState::dsBrowse)
        ds->Edit();
    if (field->FieldName() == u"Datum"_s) {
        field->SetValue(m_lastDatumOdjezdu.date());
    } else if (field->FieldName() == u"DatumPrij"_s) {
        // An arrival remembered from before the departure would not fit the trip. With a departure
        // on the 12th and an arrival remembered from the 10th, the field is left empty.
        if (m_lastDatumPrijezdu < m_lastDatumOdjezdu)
            field->Clear();
        else
            field->SetValue(m_lastDatumPrijezdu.date());
    } else {
        field->SetValue(dmK->JizdyFieldDefault(field));
    }
}

QString TfmKJizdy::GetTemplateDefaultName()
{
    // The purpose is free text and may hold characters that a file name cannot.
    return RemoveInvalidFileChars(Records().FieldByName(u"Ucel"_s)->AsString());
}

void TfmKJizdy::ApplyTemplateText(const QString& text)
{
    ApplyTemplateTextKeeping(text, TemplateKeptFields());
    TFTable& t = Records();
    // The rest is for a new trip only; an existing record keeps its own dates.
    if (t.State() != TDataSetState::dsInsert)
        return;
    // The round-trip flag comes after the distance and halves or doubles it
    // as it switches; the trip of the template has the template's distance.
    const QHash<QString, QString> values = TemplateValues(text);
    // The key is in capitals because the lookup is exact. If the template says 120 and switching
    // the flag made it 240, 120 is written back; a template without a distance leaves the field as
    // it is.
    if (const auto it = values.constFind(u"VZDALENOST"_s); it != values.constEnd())
        t.FieldByName(u"Vzdalenost"_s)->SetAsString(*it);
    const QDate today = QDate::currentDate();
    t.FieldByName(u"Datum"_s)->SetValue(today);
    t.FieldByName(u"DatumPrij"_s)->SetValue(today);
}

// --- recurring copies ---------------------------------------------------------------------------

void TfmKJizdy::miOpakovaneZaznamyClick()
{
    // Also stops a second start: the menu can be used while the copying handles events. Nothing is
    // changed before the last question is confirmed, so each early return leaves the window as it
    // was.
    if (m_creating || !dmK || !dmK->IsFirmaOpen())
        return;
    TdmK& k = *dmK;
    if (!k.CheckRecurringTrip())
        return;
    QStringList texts;
    if (!ledger::AskRecurrenceDates(texts, Records().FieldByName(u"Datum"_s)->AsDate()))
        return;
    QList<QDate> dates;
    // The texts must have exactly this form; any other gives an invalid date in the list.
    for (const QString& text : texts)
        dates << QDate::fromString(text, u"dd.MM.yyyy"_s);
    if (!k.ConfirmRecurringTrips(dates))
        return;
    // The progress in the status bar; Esc stops after the copy under way,
    // other keys of the window are swallowed meanwhile.
    QProgressBar* bar = ProgressBar1();
    bar->setRange(0, int(dates.size()));
    bar->setValue(0);
    bar->show();
    // Puts the window back on every way out, also when the copying throws. It takes the old status
    // text when it is created, so it must stand before the line that overwrites that text.
    struct TEnd {
        TfmKJizdy* Form;
        QString Text;
        ~TEnd()
        {
            qApp->removeEventFilter(Form);
            Form->m_creating = false;
            Form->m_stop = false;
            Form->ProgressBar1()->hide();
            Form->StatusBar1()->SetLastPanelText(Text);
        }
    } end{this, StatusBar1()->LastPanelText()};
    StatusBar1()->SetLastPanelText(u"Probíhá vytváření opakovaných záznamů. Lze přerušit klávesou Esc."_s);
    m_creating = true;
    m_stop = false;
    // Installed on the application, since the key events go to whichever child has the focus and a
    // filter on the window alone would not see them.
    qApp->installEventFilter(this);
    TWaitCursorScope wait;
    k.CreateRecurringTrips(dates, [this, bar](int done, int) {
        bar->setValue(done);
        // Delivers the waiting key presses and repaints the bar. It must come before m_stop is
        // read: an Esc pressed during the third of five copies then ends the run after that copy,
        // not after the fourth.
        QCoreApplication::processEvents();
        return !m_stop;
    });
}

bool TfmKJizdy::eventFilter(QObject* watched, QEvent* event)
{
    if (m_creating) {
        const QEvent::Type type = event->type();
        auto* widget = qobject_cast<QWidget*>(watched);
        // Only keys aimed at this window or its children are held back; mouse events and keys for
        // other windows pass. Objects that are not widgets pass too, and the key is caught when it
        // reaches the widget.
        if ((type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride) && widget &&
            (widget == this || isAncestorOf(widget))) {
            if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                m_stop = true;
            // Esc is swallowed as well, so besides setting m_stop it has no effect on the control
            // in focus.
            return true;
        }
    }
    return TfmKNavigatorForm::eventFilter(watched, event);
}

// Works through fmKJizdy, which the window itself clears in FormDestroy and again in its
// destructor.
bool ShowKJizdyForm() { return ShowKForm(fmKJizdy); }

}  // namespace pelorn::office
