/*
 * Shows the accounting journal in a window with a tree of document series, a grid and a detail
 * panel, all working on the journal table behind dmC->dsDenik. The constructor builds a company
 * and a household detail layout and the menu commands; FormCreate binds the data, and FirmaChanged
 * then fits layout, columns and tree to the open company. Selecting a tree node passes its series
 * to the journal's data source, while NavigatorUpdating silences that path when the code itself
 * changes the tree. ReadSettings needs a filled tree and has to run before FormCreate ends,
 * because the stored panel height is applied there.
 */
#include "documents/forms/QFCDenik.h"

#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "documents/data/DataModC.h"
#include "documents/forms/QCFormServices.h"
#include "documents/forms/QFCDocWindow.h"
#include "documents/data/QCAgendas.h"
#include "exchange/datev/QaCExpDatev.h"
#include "foundation/FErrors.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "ledger/data/DataModL.h"
#include "ledger/forms/QFLDoklRady.h"
#include "ledger/forms/QLNavigator.h"
#include "ledger/forms/QLWindowHelpers.h"
#include "platform/dataset/TField.h"
#include "framework/QFAbsDbMenu.h"
#include "framework/QFColors.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHash>
#include <QHBoxLayout>
#include <QMenu>
#include <QTreeWidgetItemIterator>

#include <utility>

namespace pelorn::documents::forms {

using dataset::TDataSetState;
using namespace Qt::Literals::StringLiterals;

// A QPointer turns null by itself when the window is deleted, so a test of it is enough to learn
// whether the journal is open.
QPointer<TfmCDenik> fmCDenik;

namespace {
// 15790320 is 0xF0F0F0, that is 240 in all three channels, so the byte order of red and blue makes
// no difference.
constexpr TColor kShade = 15790320;  // light grey

// The names shown beside the codes of a journal line.
const QHash<QString, QString> kNames = {{QStringLiteral("Druh"), QStringLiteral("CaNazevDruhu")},
                                        {QStringLiteral("Firma"), QStringLiteral("CaFirmaNazev")},
                                        {QStringLiteral("SmerPlatby"), QStringLiteral("CaSmerPlatbyNazev")},
                                        {QStringLiteral("Sloupec"), QStringLiteral("CaNazevSloupce")}};
}  // namespace

// dmC has to exist before the window is constructed, since the editors take the address of its
// dsDenik here.
TfmCDenik::TfmCDenik(QWidget* parent) : TfmAbsDbNvg(parent)
{
    setObjectName(u"fmCDenik"_s);
    resize(635, 480);
    twNavig()->setToolTip(u"Výběr dokladové řady, poklepáním otevřete seznam"_s);
    // The company layout and the household's, whose editors are read-only.
    auto* detailLayout = new QHBoxLayout(DetailPanel());
    detailLayout->setContentsMargins(2, 2, 2, 2);
    // Builds one group box from pairs of field name and label. The rows follow the order of the
    // list, and an empty label gives a row without a caption.
    const auto panel = [&](const QString& name, const QString& caption, const QList<QPair<QString, QString>>& fields,
                           bool readOnly) {
        auto* box = new QGroupBox(caption, DetailPanel());
        box->setObjectName(name);
        auto* form = new QFormLayout(box);
        // Both layouts hold editors of the same object name, for example fedDoklad, so a search by
        // name or field has to start from one of the group boxes rather than from the window.
        const auto newEdit = [&](QWidget* parent, const QString& field) {
            auto* edit = new TFDBEdit(parent);
            edit->setObjectName(u"fed"_s + field);
            edit->SetDataSource(&dmC->dsDenik);
            edit->SetDataField(field);
            if (readOnly)
                ledger::SetEditEditable(edit, false);
            return edit;
        };
        for (const auto& [field, label] : fields) {
            // A code with its name beside it shares the row with it.
            const QString name = kNames.value(field);
            // A field missing from kNames, such as Text, is its own form row. Druh is in it, so it
            // gets the panel paDruh holding fedDruh and fedCaNazevDruhu; FirmaChanged tells the
            // two cases apart by the editor's parent.
            if (name.isEmpty()) {
                form->addRow(label, newEdit(box, field));
                continue;
            }
            auto* row = new QWidget(box);
            row->setObjectName(u"pa"_s + field);
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            rowLayout->addWidget(newEdit(row, field));
            // The name is derived from the code, so it cannot be edited, and ClickFocus keeps it
            // out of the Tab order while its text can still be selected with the mouse.
            TFDBEdit* companion = newEdit(row, name);
            ledger::SetEditEditable(companion, false);
            companion->setFocusPolicy(Qt::ClickFocus);
            rowLayout->addWidget(companion, 2);
            m_companions << companion;
            form->addRow(label, row);
        }
        detailLayout->addWidget(box);
        return box;
    };
    m_companyLayout = panel(u"FScrollBox1"_s, u" Účetní záznam "_s,
                            {{u"Doklad"_s, u"Dok&lad"_s},
                             {u"CaNazevAgendy"_s, QString()},
                             {u"Text"_s, u"Te&xt"_s},
                             {u"Druh"_s, u"D&ruh"_s},
                             {u"Firma"_s, u"&Firma"_s},
                             {u"VarSym"_s, u"V&ar.sym."_s},
                             {u"ParZnak"_s, u"Pár.zn."_s},
                             {u"DokladS"_s, u"Uhrazovan&ý doklad"_s},
                             {u"KdyUcPripad"_s, u"Usk."_s},
                             {u"SmerPlatby"_s, u"Směr platby"_s},
                             {u"Stredisko"_s, u"Středisko"_s},
                             {u"Vykon"_s, u"Výkon"_s},
                             {u"Zakazka"_s, u"Čl&enění"_s},
                             {u"UcetMD"_s, u"&Má dáti"_s},
                             {u"UcetD"_s, u"&Dal"_s},
                             {u"Sloupec"_s, u"Sloupec"_s},
                             {u"Celkem"_s, u"&Celkem"_s},
                             {u"CaCastka"_s, u"Č&ástka"_s},
                             {u"DPH"_s, u"DP&H"_s}},
                            false);
    m_householdLayout = panel(u"FScrollBoxDU"_s, u" Hotovost "_s,
                              {{u"Doklad"_s, u"Doklad"_s},
                               {u"CaNazevAgendy"_s, QString()},
                               {u"Text"_s, u"Text"_s},
                               {u"Druh"_s, u"Druh"_s},
                               {u"Firma"_s, u"Firma"_s},
                               {u"Celkem"_s, u"Celkem"_s},
                               {u"Stredisko"_s, u"Místo"_s},
                               {u"Vykon"_s, u"Činnost"_s},
                               {u"Zakazka"_s, u"Osoba"_s},
                               {u"Sloupec"_s, u"Skupina"_s},
                               {u"KdyUcPripad"_s, u"Da&tum"_s},
                               {u"SmerPlatby"_s, u"Směr platby"_s}},
                              true);
    // Hidden until FirmaChanged knows which kind of company is open and shows one of the two
    // layouts.
    m_householdLayout->hide();
    // Catches the calculated fields that stand in a row of their own, CaNazevAgendy and CaCastka.
    // They join m_companions so that FirmaChanged checks their existence too; the contains test
    // keeps the names added above from being listed twice.
    for (TFDBEdit* e : findChildren<TFDBEdit*>())
        if (e->DataField().startsWith(u"Ca"_s) && !m_companions.contains(e)) {
            ledger::SetEditEditable(e, false);
            e->setFocusPolicy(Qt::ClickFocus);
            m_companions << e;
        }
    // The line's text: completion from the texts register while typing,
    // Enter adds it there; its default and the date's come from the window.
    for (TFDBEdit* e : m_companyLayout->findChildren<TFDBEdit*>()) {
        if (e->DataField() == u"Text"_s) {
            // The editor is also the connection's context object, so the captured pointer cannot
            // be used after the editor is gone.
            connect(e, &QLineEdit::textEdited, e, [e] { ledger::AutoCompleteEditFromTexty(e); });
            e->OnKeyEnterPress = [e](QWidget*, QWidget*&) { ledger::AddEditTextToTexty(e); };
        }
    }
    QMenu* functions = pmEditor()->FunctionsMenu();
    // Creates an action owned by the window, with the object name under which Command() finds it
    // later.
    const auto add = [this](QMenu* menu, const QString& name, const QString& caption, const QString& hint,
                            const QKeySequence& key) {
        auto* a = new QAction(caption, this);
        a->setObjectName(name);
        a->setStatusTip(hint);
        // A WidgetWithChildrenShortcut works while the focus is in a widget holding the action or
        // in one of its children. The window therefore gets the action as well as the menu, which
        // lets the key work from the grid and the editors.
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(a);
        }
        menu->addAction(a);
        return a;
    };
    connect(
        add(functions, u"miProvotniDoklad"_s, u"&Prvotní doklad"_s,
            u"Otevřít doklad v prvotní evidenci (lze i poklepáním na tabulku)"_s, QKeySequence(Qt::CTRL | Qt::Key_F7)),
        &QAction::triggered, this, &TfmCDenik::OpenSourceDocument);
    connect(add(functions, u"miRozuctovani"_s, u"&Rozúčtovat"_s, u"Vytvořit nový záznam pro rozúčtování dokladu"_s, {}),
            &QAction::triggered, this, [this] {
                // The same condition under which UpdateCommands shows the item: a household has no
                // accounts to split a line between.
                if (ledger::dmL && ledger::dmL->IsFirmaOpen() && !ledger::dmL->IsHousehold())
                    SplitJournalLine();
            });
    connect(add(functions, u"miZustatekKDatu"_s, u"Zůstatek účtů k datu"_s,
                u"Zobrazit zůstatek na účtech MD a Dal k datu aktuálního záznamu"_s, {}),
            &QAction::triggered, this, &TfmCDenik::AccountBalancesToDate);
    connect(add(pmEditor(), u"miExportDatev"_s, u"Export ve formátu &DATEV"_s,
                u"Export účetních dat ve formátu DATEV pro výměnu v rámci Komory daňových poradců"_s, {}),
            &QAction::triggered, this, [this] {
                const QString file =
                    QFileDialog::getSaveFileName(this, QString(), u"*.*"_s, u"Datové soubory formátu DATEV (*.*)"_s);
                // The export needs a folder, so the file name itself is dropped: choosing
                // /data/out/a.txt exports to /data/out. A cancelled dialog returns an empty string
                // and nothing happens.
                if (!file.isEmpty())
                    ExportDatev(QFileInfo(file).absolutePath());
            });
    // Visibility is worked out at each opening of the menu, so the commands need no refresh when
    // the company changes.
    connect(pmEditor(), &QMenu::aboutToShow, this, &TfmCDenik::UpdateCommands);
    connect(twNavig(), &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
                // Changes made while the tree is being refilled or the window is loading or
                // closing must not reach the journal; FormCreate applies the selected node itself
                // once loading has got that far.
                if (NavigatorUpdating || IsLoadingOrDestroying() || !dmC)
                    return;
                // A false result means the series was not changed, so the tree goes back to the
                // previous node to keep matching the grid. The flag stops that step from entering
                // this handler again.
                if (!ledger::NavigatorDoklRadyChange(this, current, &dmC->dsDenik)) {
                    NavigatorUpdating = true;
                    twNavig()->setCurrentItem(previous);
                    NavigatorUpdating = false;
                }
                InvalidateStatusBar();
            });
    // One handler serves the grid and the two editors below, so a default is the same wherever it
    // is asked for. The household editors are left out because they are read-only.
    const auto fillDefault = [this](QObject*, dataset::TDataSet*, dataset::TField* field) { FillDefault(field); };
    FDBGrid1()->OnDefaultDBValue = fillDefault;
    for (TFDBEdit* e : m_companyLayout->findChildren<TFDBEdit*>())
        if (e->DataField() == u"Text"_s || e->DataField() == u"KdyUcPripad"_s)
            e->OnDefaultDBValue = fillDefault;
    // A highlighted cell keeps its colour. RowShaded gets no row number and reads the current
    // record of taDenik, so the shading relies on the dataset standing on the row being painted.
    FDBGrid1()->OnCalcCellColor = [this](TFDBGrid*, int, int, bool& highlighted, bool, QColor& background) {
        if (!highlighted && RowShaded())
            background = shell::ColorToQColor(kShade);
    };
    connect(FDBGrid1(), &QAbstractItemView::doubleClicked, this, [this] { OpenSourceDocument(); });
}

TfmCDenik::~TfmCDenik() = default;

// The last used date, kept by DataChange or read from the settings, goes before the data module's
// default, so a run of lines can be entered under one date. An invalid QVariant means there is no
// default.
QVariant TfmCDenik::DefaultValue(const QString& field) const
{
    if (field == u"KdyUcPripad"_s && m_date.isValid())
        return m_date;
    return dmC ? dmC->GetJournalFieldDefault(field) : QVariant();
}

void TfmCDenik::FillDefault(dataset::TField* field)
{
    if (!field || !field->CanModify())
        return;
    const QVariant value = DefaultValue(field->FieldName());
    // Tested before Edit(), so that asking for a default that does not exist leaves a browsed
    // record out of edit state.
    if (!value.isValid())
        return;
    dataset::TDataSet* ds = field->DataSet();
    // A record already being inserted or edited is written to as it is; a second Edit() is needed
    // only from browsing.
    if (ds->State() == TDataSetState::dsBrowse)
        ds->Edit();
    field->SetValue(value);
}

void TfmCDenik::AdaptToFirma()
{
    TfmAbsDbNvg::AdaptToFirma();
    if (!ledger::dmL || !ledger::dmL->IsFirmaOpen() || ledger::dmL->IsHousehold())
        return;
    // Centres, activities and jobs only where the company keeps them.
    TfmCDocWindow::AdaptSplitEdits(m_companyLayout->findChildren<TFDBEdit*>());
}

// The base class has the first word; the register for undescribed fields is consulted only for
// fields of taDenik itself. formClass and fields carry the answer when the result is true.
bool TfmCDenik::GetLookupForField(dataset::TField* field, QString& formClass, QString& fields)
{
    if (TfmAbsDbNvg::GetLookupForField(field, formClass, fields))
        return true;
    return field && dmC && field->DataSet() == &dmC->taDenik &&
           UndescribedFieldRegister(field, false, formClass, fields);
}

// control and field are in-out: setting control to the Text editor and field to null redirects the
// focus that would follow the lookup. Nothing changes unless the focus is in the company layout's
// Druh editor and a kind is filled in, or if Text cannot take the focus.
void TfmCDenik::AfterLookupAccepted(QWidget*& control, dataset::TField*& field)
{
    // A kind chosen: on to the text.
    QWidget* focus = QApplication::focusWidget();
    auto* edit = qobject_cast<TFDBEdit*>(focus);
    if (!edit || edit->DataField() != u"Druh"_s || !m_companyLayout->isAncestorOf(edit) || !dmC ||
        dmC->taDenik.FieldByName(u"Druh"_s)->AsString().trimmed().isEmpty())
        return;
    for (TFDBEdit* e : m_companyLayout->findChildren<TFDBEdit*>())
        if (e->DataField() == u"Text"_s && CanTakeFocus(e)) {
            control = e;
            field = nullptr;
        }
}

QString TfmCDenik::Caption() const { return ledger::dmL ? ledger::dmL->JournalCaption() : u"Účetní deník"_s; }

// The name must equal an object name given in the constructor, because UpdateCommands uses the
// result directly and an unknown name yields nullptr.
QAction* TfmCDenik::Command(const QString& name) const { return findChild<QAction*>(name); }

void TfmCDenik::InitAccessEntity() { m_accessEntity = data::FindAccessEntity(DocumentAgenda("TfmCDenik").Entity); }

void TfmCDenik::FormCreate()
{
    AddDataSource(&dmC->dsDenik);
    FDBGrid1()->SetDataSource(&dmC->dsDenik);
    fiMaster().SetDataSource(&dmC->dsDenik);
    NavigatorTable().SetDatabase(ledger::dmL ? ledger::dmL->taDoklRady.Database() : nullptr);
    NavigatorTable().SetTableName(u"LDOKLADY.DB"_s);
    // The tree is filled before the settings are applied, since ReadSettings selects a node by its
    // position in the tree.
    FillSeriesTree();
    TfmAbsDbNvg::FormCreate();
    // The node the settings selected shows its series.
    if (ledger::dmL && ledger::dmL->IsFirmaOpen())
        ledger::NavigatorDoklRadyChange(this, twNavig()->currentItem(), &dmC->dsDenik);
    // The hooks let the data module start a split or move the focus without knowing the window
    // class. They capture this, so they may live only as long as the window does.
    TdmC::SetJournalWindowHooks({[this] { SplitJournalLine(); }, [this] { FocusDesignation(); }});
    FirmaChanged();
    // The detail's height the user left, over the one the layout designs.
    if (const int height = std::exchange(m_storedBoxHeight, -1); height > 0)
        SetTopPanelHeight(height);
}

void TfmCDenik::FormDestroy()
{
    // Replaces the hooks with empty ones before the window goes, so the data module holds no
    // callback into a deleted object.
    TdmC::SetJournalWindowHooks({});
    TfmAbsDbNvg::FormDestroy();
}

void TfmCDenik::FocusDesignation()
{
    if (dmC)
        FocusField(dmC->taDenik.FieldByName(u"Doklad"_s));
}

void TfmCDenik::FillSeriesTree()
{
    if (!ledger::dmL || !ledger::dmL->IsFirmaOpen())
        return;
    QStringList agendas{u"P"_s, u"B"_s, u"ID"_s};
    // Only double entry adds the series of PF, VF and PZ, which is why FirmaChanged has to refill
    // the tree.
    if (ledger::dmL->IsDoubleEntry())
        agendas << u"PF"_s << u"VF"_s << u"PZ"_s;
    // Refilling moves the tree's current item, and without the flag the selection handler would
    // switch the journal's series on the way.
    NavigatorUpdating = true;
    ledger::FillNavigatorWithDoklRady(this, agendas);
    NavigatorUpdating = false;
}

// Also run by FormCreate. With no company open it ends after AdaptToFirma and leaves the layouts
// and columns as they were.
void TfmCDenik::FirmaChanged()
{
    AdaptToFirma();
    if (!ledger::dmL || !ledger::dmL->IsFirmaOpen())
        return;
    setWindowTitle(Caption());
    SetBaseCaption(Caption());
    const bool household = ledger::dmL->IsHousehold();
    // This resets the height to the designed value on every change of company; a height the user
    // stored is applied afterwards, and once only, at the end of FormCreate.
    SetTopPanelHeight(household ? 105 : 172);
    m_companyLayout->setVisible(!household);
    m_householdLayout->setVisible(household);
    // Double entry: the accounts and the pairing mark; single entry: the
    // column, the VAT and the direction of the payment.
    const bool doubleEntry = ledger::dmL->IsDoubleEntry();
    auto* form = static_cast<QFormLayout*>(m_companyLayout->layout());
    for (TFDBEdit* e : m_companyLayout->findChildren<TFDBEdit*>()) {
        const QString f = e->DataField();
        // A code sharing its row with its name: the row is their panel.
        QWidget* row = e->parentWidget() == m_companyLayout ? static_cast<QWidget*>(e) : e->parentWidget();
        // Hiding the form row takes the label along. For Sloupec the row is the panel paSloupec,
        // so code and name vanish together; for UcetMD it is the editor itself.
        const auto show = [&](bool visible) {
            form->setRowVisible(row, visible);
            e->setVisible(visible);
        };
        if (f == u"UcetMD"_s || f == u"UcetD"_s || f == u"ParZnak"_s)
            show(doubleEntry);
        if (f == u"Sloupec"_s || f == u"DPH"_s || f == u"SmerPlatby"_s || f == u"CaCastka"_s)
            show(!doubleEntry);
        if (f == u"SmerPlatby"_s)
            ledger::SetEditEditable(e, false);
    }
    // A name is shown only where the journal reckons it.
    for (TFDBEdit* e : m_companions) {
        // A parent with a form layout means the editor has its own row, which is hidden with its
        // label; otherwise just the name goes and the code beside it stays. The isRowVisible test
        // keeps CaCastka hidden in double entry even when the field exists, so this loop has to
        // follow the one above.
        const bool known = dmC->taDenik.FindField(e->DataField()) != nullptr;
        auto* box = e->parentWidget();
        if (auto* rowForm = qobject_cast<QFormLayout*>(box->layout()))
            rowForm->setRowVisible(e, known && rowForm->isRowVisible(e));
        else
            e->setVisible(known);
    }
    m_helpContext = ledger::dmL->IsDoubleEntry() ? -20502040 : -20501010;
    FillSeriesTree();
    // The designed columns; the money-journal column only where there is
    // no double entry.
    QStringList columns{u"Doklad"_s, u"KdyUcPripad"_s, u"Druh"_s,    u"Text"_s,  u"UcetMD"_s,
                        u"UcetD"_s,  u"Celkem"_s,      u"DokladS"_s, u"Firma"_s, u"CaFirmaNazev"_s};
    if (!doubleEntry)
        columns << u"Sloupec"_s;
    // Columns with no field behind them are skipped and keep their state.
    for (int c = 0; c < FDBGrid1()->ColumnCount(); ++c)
        if (dataset::TField* f = FDBGrid1()->ColumnField(c))
            FDBGrid1()->setColumnHidden(c, !columns.contains(f->FieldName()));
}

void TfmCDenik::UpdateCommands()
{
    const bool open = ledger::dmL && ledger::dmL->IsFirmaOpen();
    if (!open)
        return;
    Command(u"miRozuctovani"_s)->setVisible(!ledger::dmL->IsHousehold());
    Command(u"miZustatekKDatu"_s)->setVisible(ledger::dmL->IsDoubleEntry());
    Command(u"miExportDatev"_s)->setVisible(ledger::dmL->IsDoubleEntry());
}

// Only a change in the ledger's own series table alters the tree; other tables are ignored.
void TfmCDenik::RefreshNavigatorFor(TFTable* table)
{
    if (table && ledger::dmL && table == &ledger::dmL->taDoklRady)
        FillSeriesTree();
}

void TfmCDenik::NavigatorAction() { ledger::ShowLDoklRadyForm(); }

void TfmCDenik::DataChange(dataset::TDataSource* source, dataset::TField* field)
{
    TfmAbsDbNvg::DataChange(source, field);
    // Remembers the date for DefaultValue and for the settings. A notification without a field, or
    // an emptied date, leaves the remembered one in place.
    if (field && field->FieldName() == u"KdyUcPripad"_s && !field->IsNull())
        m_date = field->AsDate();
}

// Double entry shades by document: the last character of DoklCislo decides, so all lines of one
// document look alike and consecutive numbers alternate. For 0017 the character 7 has code 55, odd
// and shaded; for 0018 it is 56 and plain. Without double entry the lines with Poradi 0 are shaded
// instead.
bool TfmCDenik::RowShaded()
{
    TFTable& d = dmC->taDenik;
    if (!d.Active() || d.IsEmpty() || d.State() == TDataSetState::dsInsert ||
        d.FieldByName(u"DoklRada"_s)->AsString().isEmpty())
        return false;
    if (ledger::dmL && ledger::dmL->IsFirmaOpen() && ledger::dmL->IsDoubleEntry()) {
        const QString cislo = d.FieldByName(u"DoklCislo"_s)->AsString();
        return !cislo.isEmpty() && (cislo.back().unicode() % 2) == 1;
    }
    return d.FieldByName(u"Poradi"_s)->AsInteger() == 0;
}

void TfmCDenik::OpenSourceDocument()
{
    TFTable& d = dmC->taDenik;
    if (!d.Active() || d.IsEmpty())
        return;
    // The key values are copied before another window is opened, so the search does not depend on
    // the journal staying on this line.
    const QString agenda = d.FieldByName(u"Agenda"_s)->AsString();
    const QString doklad = d.FieldByName(u"Doklad"_s)->AsString();
    const QString rada = d.FieldByName(u"DoklRada"_s)->AsString();
    const QString cislo = d.FieldByName(u"DoklCislo"_s)->AsString();
    const int klic = d.FieldByName(u"Klic"_s)->AsInteger();
    QString agendaName;
    // Found needs no message, as the opened document is the answer; the other two results explain
    // why there is none to show.
    const TSourceResult result = OpenJournalSource(agenda, doklad, rada, cislo, klic, agendaName);
    if (result == TSourceResult::NotFound)
        MsgBoxWarning(Caption(), u"V agendě %1 není odpovídající záznam"_s.arg(agendaName));
    else if (result == TSourceResult::Direct)
        MsgBoxWarning(Caption(), u"Záznam byl pořízen přímo do deníku, nemá odpovídající záznam v prvotní evidenci"_s);
}

void TfmCDenik::SplitJournalLine()
{
    TFTable& d = dmC->taDenik;
    // The new row takes its values from the stored line, so unsaved changes must be posted first.
    if (d.State() != TDataSetState::dsBrowse) {
        MsgBoxWarning(Caption(),
                      u"Záznam není uložen. Před rozúčtováním dokladu nejprve uložte změny v "
                      u"rozpracovaném záznamu."_s);
        return;
    }
    if (d.IsEmpty())
        return;
    // The order matters: positions 0, 1 and 6 (DoklRada, DoklCislo, Klic) are read by index below,
    // so a further name belongs at the end. Text, accounts and amount are not in the list and are
    // not carried over.
    const QStringList names{u"DoklRada"_s, u"DoklCislo"_s,  u"Doklad"_s, u"Agenda"_s,
                            u"Druh"_s,     u"SmerPlatby"_s, u"Klic"_s,   u"KdyUcPripad"_s};
    // Read now, because after the insert the field objects refer to the new row.
    QVariantList values;
    for (const QString& n : names)
        values << d.FieldValue(n);
    // The number first: a line number that cannot be found is not guessed.
    int poradi = 0;
    try {
        // Runs before the insert, so a failure leaves the journal without a half-filled row.
        poradi = dmC->NextJournalPoradi(values.at(0).toString(), values.at(1).toString(), values.at(6).toInt());
    } catch (const std::exception& e) {
        MsgBoxError(Caption(), ErrorText(e));
        return;
    }
    dmC->InsertJournalSplitRow();
    for (int i = 0; i < names.size(); ++i)
        d.FieldByName(names.at(i))->SetValue(values.at(i));
    // The row is left unposted here, so the user can complete it or cancel it.
    d.FieldByName(u"Poradi"_s)->SetValue(poradi);
}

QString TfmCDenik::AccountBalancesText()
{
    TFTable& d = dmC->taDenik;
    const QDate date = d.FieldByName(u"KdyUcPripad"_s)->AsDate();
    const QString md = d.FieldByName(u"UcetMD"_s)->AsString();
    const QString dal = d.FieldByName(u"UcetD"_s)->AsString();
    // Padding lines up short accounts: 211 becomes 211 and three spaces, while 211100 stays as it
    // is and anything longer is cut to six characters in the text. The balance is asked for with
    // the full account. Passing all values in one arg() call keeps a percent sign in a value from
    // being taken for a placeholder.
    return u"Zůstatek na účtech k %1:\r\n\r\n%2 ... %3\r\n%4 ... %5"_s.arg(
        d.FieldByName(u"KdyUcPripad"_s)->AsString(), (md + u"   "_s).left(6),
        FormatAmount92n(dmC->AccountBalanceToDate(md, date)), (dal + u"   "_s).left(6),
        FormatAmount92n(dmC->AccountBalanceToDate(dal, date)));
}

void TfmCDenik::AccountBalancesToDate()
{
    // An unsaved record in the chart of accounts stops the command before any balance is reckoned.
    const dataset::TDataSetState chart = ledger::dmL->taRozvrh.State();
    if (chart == TDataSetState::dsEdit || chart == TDataSetState::dsInsert) {
        MsgBoxError(Caption(),
                    u"Operaci nelze provést, v účtovém rozvrhu je neuložený záznam. Uložte nejprve "
                    u"rozpracovaný záznam v účtovém rozvrhu."_s);
        return;
    }
    if (!dmC->taDenik.Active() || dmC->taDenik.IsEmpty())
        return;
    TWaitCursorScope wait;
    const QString text = AccountBalancesText();
    MsgBoxInfo(Caption(), text);
}

void TfmCDenik::ExportDatev(const QString& folder)
{
    try {
        // The cast gives nullptr when the current company is not a TBoFirma, and the export
        // sources receive it in that form.
        const auto* firma = dynamic_cast<const data::TBoFirma*>(data::CurrentFirma());
        exchange::datev::RunDatevExport(folder, exchange::datev::DatevSourcesOf(dmC->taDenik, *ledger::dmL, firma));
    } catch (const std::exception& e) {
        MsgBoxError(Caption(), exchange::datev::DatevErrorText(ErrorText(e)));
    }
}

void TfmCDenik::ApplyTemplateText(const QString& text)
{
    // A journal line from a template keeps its own designation and date. It
    // is a direct line: the journal's rules refuse it and offer a split.
    try {
        // The four listed fields keep the line's own values. EAbort ends the operation silently
        // here, while other exceptions go on to the caller.
        ApplyTemplateTextKeeping(text, {u"Doklad"_s, u"KdyUcPripad"_s, u"DoklRada"_s, u"DoklCislo"_s});
    } catch (const dataset::EAbort&) {
    }
}

void TfmCDenik::ReadSettings(TExIniFile& ini)
{
    TfmAbsDbNvg::ReadSettings(ini);
    const QString section = GetIniSection();
    m_date = ini.ReadDate(section, u"Datum"_s, QDate::currentDate());
    QList<QTreeWidgetItem*> nodes;
    for (QTreeWidgetItemIterator it(twNavig()); *it; ++it)
        nodes << *it;
    // The check is required: with no nodes the upper bound would be -1, below the lower one, and
    // std::clamp is undefined then. With 5 nodes a stored 9 selects index 4 and a stored -1 index
    // 0; with nothing stored the second node is taken.
    if (!nodes.isEmpty())
        twNavig()->setCurrentItem(nodes.at(
            std::clamp(ini.ReadInteger(section, u"SelectedRada"_s, 1), 0, static_cast<int>(nodes.size()) - 1)));
    SetNavigatorWidth(ini.ReadInteger(section, u"SplitbarPos"_s, NavigatorWidth()));
    // -1 stands for no stored height, and FormCreate then keeps the designed one.
    m_storedBoxHeight = ini.ReadInteger(section, u"DefBoxHeight"_s, -1);
}

bool TfmCDenik::GetFunctionPanelPos(QPoint& pos)
{
    // isVisibleTo(this) tells which layout is chosen even while the window itself is not shown,
    // where isVisible() would be false for both.
    const QWidget* detail =
        m_householdLayout && m_householdLayout->isVisibleTo(this) ? m_householdLayout : m_companyLayout;
    return BevelCorner(this, detail, pos);
}

void TfmCDenik::WriteSettings(TExIniFile& ini)
{
    TfmAbsDbNvg::WriteSettings(ini);
    const QString section = GetIniSection();
    ini.WriteDate(section, u"Datum"_s, m_date.isValid() ? m_date : QDate::currentDate());
    ini.WriteInteger(section, u"DefBoxHeight"_s, paTop()->height());
    // Counts nodes in the same iterator order as ReadSettings, children included, so the index
    // finds the same node as long as the tree is unchanged. With no current node the previously
    // stored value stays.
    int index = 0;
    for (QTreeWidgetItemIterator it(twNavig()); *it; ++it, ++index)
        if (*it == twNavig()->currentItem())
            ini.WriteInteger(section, u"SelectedRada"_s, index);
    ini.WriteInteger(section, u"SplitbarPos"_s, NavigatorWidth());
}

}  // namespace pelorn::documents::forms
