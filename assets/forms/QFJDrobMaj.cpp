/*
 * Builds and runs the register window of small assets: the detail edits above a grid, and on the
 * right a tab set that shows one of three panels. The constructor creates the widgets; FormCreate
 * later attaches the data source, the default handlers and the tabs. Edits are found again by
 * their object name, "ed" followed by the field, and Enter handling, defaults and focus all depend
 * on it. AdaptTabs rebuilds the tabs for the open company, and ShowTab keeps tab, panel, heading
 * and focus in step. While code moves the tabs itself, m_syncing keeps the tab hook from
 * answering.
 */
#include "assets/forms/QFJDrobMaj.h"

#include "assets/data/DataModJ.h"
#include "assets/data/QJAgendas.h"
#include "assets/forms/QJAssetWindowParts.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "framework/QFAbsDbTabs.h"
#include "framework/QFColors.h"
#include "ledger/forms/QLWindowHelpers.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace pelorn::assets {

using dataset::TDataSetState;
using dataset::TField;
using namespace Qt::Literals::StringLiterals;

// A QPointer turns null by itself when the window is destroyed, so it never points to a dead
// window.
QPointer<TfmJDrobMaj> fmJDrobMaj;

namespace {

// The height the link panel takes below its corner.
constexpr int kDrobMajPanelLine = 22;

// The fields whose edits fill the data module's default on the user's command.
const QStringList& DefaultedFields()
{
    // Built once and shared. FormCreate gives each of these edits the default handler and passes
    // over a name that has no edit.
    static const QStringList fields{
        u"Typ"_s,           u"DatumPorizeni"_s,  u"DatumZarazeni"_s,  u"DatumUctOdpisu"_s,  u"DatumVyrazeni"_s,
        u"Mnozstvi"_s,      u"CastkaOdpisu"_s,   u"UcetMDZarazeni"_s, u"UcetDalZarazeni"_s, u"UcetMDOdpisu"_s,
        u"UcetDalOdpisu"_s, u"UcetMDVyrazeni"_s, u"UcetDalVyrazeni"_s};
    return fields;
}

}  // namespace

TfmJDrobMaj::TfmJDrobMaj(QWidget* parent) : TfmLRegister(AssetAgenda("TfmJDrobMaj"), parent)
{
    setObjectName(u"fmJDrobMaj"_s);
    setWindowTitle(u"Drobný majetek"_s);
    resize(760, 560);
    SetColorForm(TfmJDrobMaj::GetDefaultColorForm());
    BuildDetail();
    SetGridColumns(FDBGrid1(), {{u"InvCislo"_s, 100},
                                {u"Nazev"_s, 220},
                                {u"DatumPorizeni"_s, 80},
                                {u"JednCena"_s, 90},
                                {u"Mnozstvi"_s, 50},
                                {u"Poznamka"_s, 220}});
}

TfmJDrobMaj::~TfmJDrobMaj()
{
    // The tab set is a child widget, deleted only by the QWidget destructor after this class is
    // gone. It has to be detached here, while the form is still whole.
    if (m_tabSet2)
        m_tabSet2->DetachForm();
}

TColor TfmJDrobMaj::GetDefaultColorForm() const { return AssetWindowColor(TfmLRegister::GetDefaultColorForm()); }

bool TfmJDrobMaj::GetLookupForField(TField* field, QString& formClass, QString& fields)
{
    // The lookups common to the asset windows take precedence; a null field or one they do not
    // know goes to the register's own lookup.
    if (field && AssetFieldLookup(*field, formClass, fields))
        return true;
    return TfmLRegister::GetLookupForField(field, formClass, fields);
}

TFDBEdit* TfmJDrobMaj::AddGridEdit(QGridLayout* layout, int row, int column, const QString& field, const QString& label,
                                   int span, bool readOnly)
{
    // Takes the address of a member of dmJ, so the data module must exist before the window is
    // constructed.
    return AddAssetGridEdit(layout, &dmJ->dsDrobMaj, row, column, field, label, span, readOnly);
}

// Appends a group with three edits to the page; the field names come as Latin-1 text. The parent
// must already have a QVBoxLayout, since the cast below is unchecked, and the page's own grid must
// be added before this call to stand above the group.
QWidget* TfmJDrobMaj::AddPostingPanel(QWidget* parent, const QString& name, const char* druh, const char* ucetMD,
                                      const char* ucetDal)
{
    auto* panel = new QGroupBox(u" Účtování "_s, parent);
    panel->setObjectName(name);
    auto* layout = new QGridLayout(panel);
    layout->setContentsMargins(4, 2, 4, 2);
    AddGridEdit(layout, 0, 0, QString::fromLatin1(druh), u"Druh"_s);
    AddGridEdit(layout, 1, 0, QString::fromLatin1(ucetMD), u"Má dáti"_s);
    AddGridEdit(layout, 2, 0, QString::fromLatin1(ucetDal), u"Dal"_s);
    // The posting panel ends the page: what is left stays below it.
    auto* page = static_cast<QVBoxLayout*>(parent->layout());
    page->addWidget(panel);
    page->addStretch(1);
    return panel;
}

// The order matters: the handlers at the end dereference the result of Edit without a test, so the
// edits they name must have been created by then.
void TfmJDrobMaj::BuildDetail()
{
    // Identification and acquisition.
    const auto [columns, left] = AddDetailColumns(
        DetailPanel(),
        [this](QGridLayout* layout, int row, int column, const QString& field, const QString& label, int span,
               bool readOnly) { return AddGridEdit(layout, row, column, field, label, span, readOnly); });
    AddGridEdit(left, 5, 0, u"JednCena"_s, u"Cena/ks"_s);
    AddGridEdit(left, 5, 2, u"Mnozstvi"_s, u"ks"_s);
    AddGridEdit(left, 6, 0, u"caCelkovaCena"_s, u"Celk."_s, 1, true);
    AddGridEdit(left, 7, 0, u"DatumPorizeni"_s, u"Datum"_s);
    AddGridEdit(left, 7, 2, u"DokladPorizeni"_s, u"Doklad"_s);
    AddGridEdit(left, 8, 0, u"Firma"_s, u"Firma"_s);
    AddGridEdit(left, 8, 2, u"caFirmaNazev"_s, QString(), 1, true);
    AddGridEdit(left, 9, 0, u"Poznamka"_s, u"Poznámka"_s, 3);

    // The right side: the heading, the panel of the chosen tab, the tabs.
    auto* right = new QWidget(DetailPanel());
    right->setObjectName(u"paPravy"_s);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(2);
    m_laPravyPanel = new QLabel(u" Zařazení "_s, right);
    m_laPravyPanel->setObjectName(u"laPravyPanel"_s);
    rightLayout->addWidget(m_laPravyPanel);
    // All three panels share one layout. Qt gives hidden widgets no room, so the panel that is
    // shown gets the whole space.
    const auto panel = [right, rightLayout](const QString& name) {
        auto* p = new QWidget(right);
        p->setObjectName(name);
        auto* layout = new QVBoxLayout(p);
        layout->setContentsMargins(0, 0, 0, 0);
        rightLayout->addWidget(p, 1);
        return p;
    };
    const auto grid = [](QWidget* parent) {
        auto* box = new QWidget(parent);
        auto* layout = new QGridLayout(box);
        layout->setVerticalSpacing(2);
        layout->setContentsMargins(4, 2, 4, 2);
        static_cast<QVBoxLayout*>(parent->layout())->addWidget(box);
        return layout;
    };

    m_paZarazeni = panel(u"paZarazeni"_s);
    QGridLayout* zarazeni = grid(m_paZarazeni);
    AddGridEdit(zarazeni, 0, 0, u"Pracoviste"_s, u"Pracoviště"_s);
    AddGridEdit(zarazeni, 0, 2, u"caPracovisteNazev"_s, QString(), 1, true);
    AddGridEdit(zarazeni, 1, 0, u"Pracovnik"_s, u"Pracovník"_s);
    AddGridEdit(zarazeni, 1, 2, u"caPracovnikNazev"_s, QString(), 1, true);
    AddGridEdit(zarazeni, 2, 0, u"DatumZarazeni"_s, u"Datum"_s);
    AddGridEdit(zarazeni, 2, 2, u"DokladZarazeni"_s, u"Doklad"_s);
    auto* cleneni = new QHBoxLayout;
    // These three edits share one line of the grid and are therefore made by hand. They need the
    // same "ed" name as the others, or Edit would not find them for the label and the Enter
    // handler below.
    for (const QString& field : {u"Stredisko"_s, u"Vykon"_s, u"Zakazka"_s}) {
        auto* edit = new TFDBEdit(m_paZarazeni);
        edit->setObjectName(u"ed"_s + field);
        edit->SetDataSource(&dmJ->dsDrobMaj);
        edit->SetDataField(field);
        cleneni->addWidget(edit);
    }
    auto* laCleneni = new QLabel(u"Členění"_s, m_paZarazeni);
    laCleneni->setBuddy(Edit(u"Stredisko"_s));
    zarazeni->addWidget(laCleneni, 3, 0);
    zarazeni->addLayout(cleneni, 3, 1, 1, 3);
    m_paZarazeniUcet =
        AddPostingPanel(m_paZarazeni, u"paZarazeniUcet"_s, "DruhZarazeni", "UcetMDZarazeni", "UcetDalZarazeni");

    m_paOdpisy = panel(u"paOdpisy"_s);
    QGridLayout* odpisy = grid(m_paOdpisy);
    AddGridEdit(odpisy, 0, 0, u"CastkaOdpisu"_s, u"Odpis"_s);
    AddGridEdit(odpisy, 1, 0, u"DatumUctOdpisu"_s, u"Datum"_s);
    AddGridEdit(odpisy, 2, 0, u"DokladUctOdpisu"_s, u"Doklad"_s);
    AddGridEdit(odpisy, 3, 0, u"caZustatkovaCena"_s, u"Zůst. cena"_s, 1, true);
    m_paOdpisyUcet =
        AddPostingPanel(m_paOdpisy, u"paOdpisyUcet"_s, "DruhUctovaniOdpisu", "UcetMDOdpisu", "UcetDalOdpisu");

    m_paVyrazeni = panel(u"paVyrazeni"_s);
    QGridLayout* vyrazeni = grid(m_paVyrazeni);
    AddGridEdit(vyrazeni, 0, 0, u"ZpusobVyrazeni"_s, u"Způs. vyřaz."_s);
    AddGridEdit(vyrazeni, 1, 0, u"DokladVyrazeni"_s, u"Doklad"_s);
    AddGridEdit(vyrazeni, 2, 0, u"DatumVyrazeni"_s, u"Datum"_s);
    m_paVyrazeniUcet =
        AddPostingPanel(m_paVyrazeni, u"paVyrazeniUcet"_s, "DruhVyrazeni", "UcetMDVyrazeni", "UcetDalVyrazeni");

    m_tabSet2 = new shell::TAbsDbTabSet(this, right);
    m_tabSet2->setObjectName(u"TabSet2"_s);
    m_tabSet2->SetHooks([](int) { return -1; },
                        [this](int newTab, bool&) {
                            // ShowTab may set the current tab itself, which comes back here; the
                            // flag breaks that circle.
                            if (!m_syncing && !IsLoadingOrDestroying())
                                ShowTab(newTab);
                        });
    m_tabSet2->show();
    rightLayout->addWidget(m_tabSet2);
    columns->addWidget(right, 2);

    // Leaves only the first panel visible, in agreement with the heading set above.
    for (QWidget* p : {m_paOdpisy, m_paVyrazeni})
        p->hide();

    // Enter moves on to the next panel where the current one ends.
    const auto toTab = [this](int tab) {
        // Changing the tab runs the hook, which shows the panel before its first edit is handed
        // over as the next one. When the tab does not exist, next stays as it came. With two tabs,
        // toTab(1) leads to retirement and toTab(2) does nothing.
        return [this, tab](QWidget*, QWidget*& next) {
            if (tab >= m_tabSet2->count())
                return;
            m_tabSet2->setCurrentIndex(tab);
            if (TFDBEdit* edit = Edit(FocusFieldOfTab(tab)))
                next = edit;
        };
    };
    Edit(u"Zakazka"_s)->OnKeyEnterPress = [this, toTab](QWidget* sender, QWidget*& next) {
        // Zakazka is the last edit of the panel only while the posting group is hidden; otherwise
        // UcetDalZarazeni makes the jump. isHidden asks about the group's own state, not about
        // whether its parents are on screen.
        if (m_paZarazeniUcet->isHidden())
            toTab(1)(sender, next);
    };
    Edit(u"UcetDalZarazeni"_s)->OnKeyEnterPress = toTab(1);
    Edit(u"UcetDalOdpisu"_s)->OnKeyEnterPress = toTab(2);
    Edit(u"DokladUctOdpisu"_s)->OnKeyEnterPress = [this, toTab](QWidget* sender, QWidget*& next) {
        if (m_paOdpisyUcet->isHidden())
            toTab(2)(sender, next);
    };
    // Notes and the manner of retirement come from the texts register.
    for (const QString& field : {u"Poznamka"_s, u"ZpusobVyrazeni"_s}) {
        TFDBEdit* edit = Edit(field);
        // textEdited comes from the user's typing only, so neither a change of record nor a text
        // set by code starts the completion.
        connect(edit, &QLineEdit::textEdited, edit, [edit] { ledger::AutoCompleteEditFromTexty(edit); });
        edit->OnKeyEnterPress = [edit](QWidget*, QWidget*&) { ledger::AddEditTextToTexty(edit); };
    }
}

// Searches the whole window and returns null for a field without an edit.
TFDBEdit* TfmJDrobMaj::Edit(const QString& field) const { return findChild<TFDBEdit*>(u"ed"_s + field); }

void TfmJDrobMaj::FormCreate()
{
    AddDataSource(&dmJ->dsDrobMaj);
    // The detail is seen whole above the grid where the window has room.
    DetailPanel()->adjustSize();
    // Adds the upper and lower frame of the scroll box to the height of the detail, which would
    // otherwise lack that much room.
    SetTopPanelFit(DetailPanel()->sizeHint().height() + 2 * ScrollBox1()->frameWidth());
    TfmLRegister::FormCreate();
    const auto fill = [this](QObject*, dataset::TDataSet*, TField* field) { FillDefault(field); };
    FDBGrid1()->OnDefaultDBValue = fill;
    for (const QString& name : DefaultedFields())
        if (TFDBEdit* edit = Edit(name))
            edit->OnDefaultDBValue = fill;
    // Without an open company AdaptTabs returns early and there may be no tabs; ShowTab(0) still
    // shows the first panel then.
    AdaptTabs();
    ShowTab(0);
}

void TfmJDrobMaj::FillDefault(TField* field)
{
    if (!field || !field->CanModify() || !dmJ)
        return;
    dataset::TDataSet* ds = field->DataSet();
    // Only a browsed record is switched to editing; one being edited or inserted already accepts
    // the value. This must precede SetValue.
    if (ds->State() == TDataSetState::dsBrowse)
        ds->Edit();
    field->SetValue(dmJ->GetDrobMajDefaultValue(field));
}

void TfmJDrobMaj::FirmaChanged()
{
    TfmLRegister::FirmaChanged();
    AdaptTabs();
}

void TfmJDrobMaj::AdaptTabs()
{
    if (!dmJ || !dmJ->IsFirmaOpen())
        return;
    // Removing and adding tabs changes the current index step by step. The flag keeps the hook
    // from showing panels for a half-built set.
    m_syncing = true;
    const int current = m_tabSet2->currentIndex();
    while (m_tabSet2->count() > 0)
        m_tabSet2->removeTab(m_tabSet2->count() - 1);
    m_tabSet2->addTab(u"&Zařazení"_s);
    // The middle tab exists only when IsPU holds. PanelOfTab recognises this by the number of
    // tabs, so a new tab here needs a change there.
    if (dmJ->IsPU())
        m_tabSet2->addTab(u"&Odpisy"_s);
    m_tabSet2->addTab(u"&Vyřazení"_s);
    // Keeps the former index if it still exists: index 2 of three tabs falls back to 0 when only
    // two remain.
    m_tabSet2->setCurrentIndex(current >= 0 && current < m_tabSet2->count() ? current : 0);
    m_syncing = false;
    // The accounts are the data module's business: shown for no company.
    for (QWidget* p : {m_paZarazeniUcet, m_paOdpisyUcet, m_paVyrazeniUcet})
        p->hide();
    if (!IsLoadingOrDestroying())
        ShowTab(m_tabSet2->currentIndex());
}

// With three tabs the indexes 0, 1 and 2 mean putting into use, depreciation and retirement; with
// two, index 1 is already retirement. An index of -1, when no tab is current, gives the first
// panel.
QWidget* TfmJDrobMaj::PanelOfTab(int index) const
{
    if (index <= 0)
        return m_paZarazeni;
    return index == 1 && m_tabSet2->count() > 2 ? m_paOdpisy : m_paVyrazeni;
}

QString TfmJDrobMaj::FocusFieldOfTab(int index) const
{
    QWidget* panel = PanelOfTab(index);
    return panel == m_paZarazeni ? u"Pracoviste"_s : panel == m_paOdpisy ? u"CastkaOdpisu"_s : u"ZpusobVyrazeni"_s;
}

// Changes visibility and heading only, neither the tab nor the focus, so DataStateChanged can use
// it without moving the user's cursor.
void TfmJDrobMaj::ShowPanel(int index)
{
    QWidget* shown = PanelOfTab(index);
    for (QWidget* p : {m_paZarazeni, m_paOdpisy, m_paVyrazeni})
        p->setVisible(p == shown);
    m_laPravyPanel->setText(shown == m_paZarazeni ? u" Zařazení "_s
                            : shown == m_paOdpisy ? u" Odpisy "_s
                                                  : u" Vyřazení "_s);
}

void TfmJDrobMaj::ShowTab(int index)
{
    if (m_tabSet2->currentIndex() != index && index >= 0 && index < m_tabSet2->count()) {
        m_syncing = true;
        m_tabSet2->setCurrentIndex(index);
        m_syncing = false;
    }
    ShowPanel(index);
    // Focus moves only in a visible window, so preparing the form in FormCreate does not pull the
    // cursor to this edit.
    if (!IsLoadingOrDestroying() && isVisible())
        if (TFDBEdit* edit = Edit(FocusFieldOfTab(index)))
            edit->setFocus(Qt::OtherFocusReason);
}

void TfmJDrobMaj::DataStateChanged(dataset::TDataSource* source)
{
    TfmLRegister::DataStateChanged(source);
    // Only the start of a new record in this register matters here; other sources and states are
    // left to the base class.
    if (!dmJ || source != &dmJ->dsDrobMaj || dmJ->taDrobMaj.State() != TDataSetState::dsInsert)
        return;
    // Both answers are taken before the tab changes, since switching resets the index and hides
    // the panel that may hold the focus.
    const bool laterTab = m_tabSet2->currentIndex() > 0;
    const bool gridFocused = FDBGrid1()->hasFocus();
    m_syncing = true;
    m_tabSet2->setCurrentIndex(0);
    m_syncing = false;
    ShowPanel(0);
    // The cursor goes to InvCislo only if it may have been in a panel now hidden; a user entering
    // the record in the grid stays there.
    if (laterTab && !gridFocused)
        if (TFDBEdit* edit = Edit(u"InvCislo"_s))
            edit->setFocus(Qt::OtherFocusReason);
}

// Gives the position in window coordinates. For a tab set at (300, 500) that is 400 wide, the
// result is (700, 478). An invisible tab set gives false and (0, 0).
bool TfmJDrobMaj::GetFunctionPanelPos(QPoint& pos)
{
    if (!m_tabSet2 || !m_tabSet2->isVisible()) {
        pos = QPoint(0, 0);
        return false;
    }
    // At the right end of the tab set, the panel hanging just above the tabs.
    pos = m_tabSet2->mapTo(this, QPoint(m_tabSet2->width(), -kDrobMajPanelLine));
    return true;
}

// The test of dmJ comes first because building the window already uses the data module; without it
// nothing is opened and false is returned.
bool ShowJDrobMajForm() { return dmJ && ledger::ShowLRegisterForm(fmJDrobMaj); }

}  // namespace pelorn::assets
