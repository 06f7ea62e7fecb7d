/*
 * Runs the client window: a client list with a detail panel, and a payment calendar on a second
 * tab. The constructor builds the widgets, FormCreate binds the grids, opens both tables and
 * subscribes to their changes, and FormDestroy or the destructor undoes the subscription. Clients
 * mirror the companies register, so creating or deleting a company changes the register first, and
 * SyncClientsWithFirmy then brings the rows into line. A client's Id is also the company's ID,
 * which is how the selected row, the open company and the bold row are matched. Long operations
 * hold a QPointer to the window and stop once it is gone.
 */
#include "office/forms/EGPoplatnici.h"

#include "company/forms/QFFirmaPruvA.h"
#include "company/forms/QFFirmy.h"
#include "company/forms/QFirmaEnvironment.h"
#include "data/DataModG.h"
#include "data/DataModUtils.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QGNotify.h"
#include "data/QboAccessRights.h"
#include "foundation/FDBTable.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "ledger/forms/QLWindowHelpers.h"
#include "platform/dataset/ErrorBoundary.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "framework/QFAbsDbMenu.h"
#include "framework/QFMainLink.h"
#include "framework/QMailClient.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QVBoxLayout>

#include <stdexcept>

namespace pelorn::office {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TDataSource;
using dataset::TField;

// Filled by ShowGPoplatniciForm. A QPointer clears itself when the window is deleted, so a
// non-null value means the window exists.
QPointer<TfmGPoplatnici> fmGPoplatnici;

namespace {

constexpr int kEntityPoplatnici = data::EntityAdresar;
// Data change, state change, after scroll, after insert.
constexpr unsigned kClientHooks = data::nkDataChange | data::nkStateChange | data::nkAfterScroll | data::nkAfterInsert;
// The window's own background: light green.
constexpr TColor kClientColor = 14678746;

// The static is made on the first call, so the setter and the readers share one object whichever
// runs first. Its callbacks may be empty; each use in this window tests them before calling.
TGPoplatniciHost& Host()
{
    static TGPoplatniciHost host;
    return host;
}

// For code that can't go on without the module: BuildDetailPanel and FormCreate. Methods that may
// run after the module is gone test data::dmG themselves and return quietly.
data::TdmG& Module()
{
    if (!data::dmG)
        throw std::logic_error("TfmGPoplatnici: chybí datový modul obecných číselníků");
    return *data::dmG;
}

// The processed returns: the check box of the flag and the state field.
struct TTiskopis {
    // The two field names are read as Latin-1 and also form the widgets' object names, while the
    // caption is read as UTF-8, so only the caption may hold accented letters.
    const char* zprac;
    const char* caption;
    const char* stav;
};
// The order here is the order of the check boxes and state edits in the detail panel, and of the
// flag columns in the client grid.
const TTiskopis kTiskopisy[] = {
    {"ZpracDPFOA", "DPFO A", "StavDPFOA"},
    {"ZpracDPFOB", "DPFO B", "StavDPFOB"},
    {"ZpracDPFOZC", "DPFO závislá činnost", "StavDPFOZC"},
    {"ZpracDPPO", "DPPO", "StavDPPO"},
    {"ZpracDPH", "DPH", "StavDPH"},
    {"ZpracDS", "daň silniční", "StavDS"},
    {"ZpracSD", "spotřební daň", "StavSD"},
};

// The value of a field in a row of the grid's view.
QVariant RowFieldValue(TFDBGrid* grid, int row, const QString& fieldName)
{
    // An invalid QVariant stands for "not known": no open dataset, no such field, or a row that
    // can't be read now. The callers then leave the cell as the grid draws it.
    TDataSet* ds = grid->DataSet();
    if (!ds || !ds->Active() || !grid->DataSetModel())
        return {};
    TField* field = ds->FindField(fieldName);
    if (!field)
        return {};
    // The current row is read from the field itself, so a value changed but not yet posted counts
    // as well.
    if (row == grid->DataSetModel()->CurrentRow())
        return field->Value();
    // Other rows are read by pointing the fields at a peeked record, which is done only while
    // browsing. During an edit or insert these rows therefore lose their bold and silver until the
    // grid is painted again in browse state.
    if (ds->State() != TDataSetState::dsBrowse)
        return {};
    QVariant value;
    // One record is peeked at the row's position, and the field reads from that buffer only inside
    // WithRecord, so the cursor needn't move. If no record comes back, the value stays invalid.
    dataset::GuardedCall([&] {
        std::vector<dataset::TRecordBuffer> rec;
        ds->PeekRecords(row, 1, rec);
        if (!rec.empty())
            ds->WithRecord(rec.front(), [&] { value = field->Value(); });
    });
    return value;
}

}  // namespace

void SetGPoplatniciHost(TGPoplatniciHost host) { Host() = std::move(host); }
const TGPoplatniciHost& GPoplatniciHost() { return Host(); }

// Returns the text to open, or an empty string when the address is refused. A blank address gives
// "mailto:" alone, which passes and lets the user write without a recipient; a scheme already
// typed, in any letter case, is not added twice.
QString ClientMailtoText(const QString& email)
{
    QString text = email.trimmed();
    if (text.left(7).toLower() != QLatin1String("mailto:"))
        text.prepend(QStringLiteral("mailto:"));
    // 7 is the length of "mailto:", the same count as in the test above, so what remains is the
    // bare address.
    const QString address = text.mid(7);
    // A mailto: text may carry parameters a mail program acts on (files to
    // attach among them): only a plain mailbox address goes on.
    if (!address.isEmpty() && !shell::IsPlainMailAddress(address))
        return {};
    return text;
}

// BuildDetailPanel binds its controls to the client source at once, so the data module must exist
// before the window is made; otherwise Module() throws. The grids get their sources later, in
// FormCreate.
TfmGPoplatnici::TfmGPoplatnici(QWidget* parent)
    : TfmAbsDb(parent), m_notify(std::make_unique<data::TFormNotifyAdapter<TfmGPoplatnici>>(*this))
{
    setObjectName(QStringLiteral("fmGPoplatnici"));
    setWindowTitle(QStringLiteral("Správa klientů"));
    resize(700, 520);
    // The window's own light-green background, kept instead of the main
    // window's colours.
    SetColorForm(TfmGPoplatnici::GetDefaultColorForm());
    SetTopPanelHeight(250);
    m_fiDK.SetName(QStringLiteral("fiDK"));
    BuildDetailPanel();

    // The tabs above the grids: the list of clients, the payment calendar.
    auto* gridLayout = qobject_cast<QVBoxLayout*>(paGrid()->layout());
    m_tabs = new QTabBar(paGrid());
    m_tabs->setObjectName(QStringLiteral("tcSeznam"));
    m_tabs->addTab(QStringLiteral("&Seznam"));
    m_tabs->addTab(QStringLiteral("Platební &kalendář"));
    m_tabs->setDrawBase(false);
    gridLayout->insertWidget(0, m_tabs);
    // Both grids share the layout below the tabs and only one is visible at a time, so the visible
    // one takes the whole space.
    m_gridDK = new TFDBGrid(paGrid());
    m_gridDK->setObjectName(QStringLiteral("FDBGridDK"));
    gridLayout->addWidget(m_gridDK);
    m_gridDK->hide();
    // Connected after both tabs are in, because adding the first tab already changes the current
    // index. While the window is loading or being destroyed the tab may move, but the grids are
    // not switched.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (!IsLoadingOrDestroying())
            SetActivePage(index);
    });

    // The list gives both the choice and the order of the columns; ApplyColumns hides whatever is
    // not named here and skips names the table doesn't have.
    m_clientColumns = {QStringLiteral("Oznaceni"), QStringLiteral("Kod"), QStringLiteral("Aktivni")};
    for (const TTiskopis& t : kTiskopisy)
        m_clientColumns << QString::fromLatin1(t.zprac);
    // Written out instead of taken from kTiskopisy, because the order differs: here StavDS comes
    // before StavDPH, there after it.
    for (const char* stav : {"StavDPFOA", "StavDPFOB", "StavDPFOZC", "StavDPPO", "StavDS", "StavDPH", "StavSD"})
        m_clientColumns << QString::fromLatin1(stav);
    m_clientColumns << QStringLiteral("Nazev") << QStringLiteral("Prijmeni") << QStringLiteral("ICO")
                    << QStringLiteral("DIC") << QStringLiteral("Telefon") << QStringLiteral("Mobil")
                    << QStringLiteral("Email") << QStringLiteral("AdresarDokum") << QStringLiteral("Poznamka")
                    << QStringLiteral("ZpracUC");
    // Adds ZpracU1 to ZpracU5, and the next loop StavU1 to StavU5, so the five flags stand
    // together before the five states.
    for (int i = 1; i <= 5; ++i)
        m_clientColumns << QStringLiteral("ZpracU%1").arg(i);
    for (int i = 1; i <= 5; ++i)
        m_clientColumns << QStringLiteral("StavU%1").arg(i);
    m_paymentColumns = {QStringLiteral("Datum"), QStringLiteral("Zkratka"), QStringLiteral("Text"),
                        QStringLiteral("Castka"), QStringLiteral("Uhrazeno")};

    // The client grid: inactive clients on silver, the open company in bold.
    TFDBGrid* grid = FDBGrid1();
    // PaintClientCell takes the highlight flag by value, so it can change the background but not
    // the grid's own idea of what is highlighted.
    grid->OnCalcCellColor = [this](TFDBGrid*, int column, int row, bool& highlighted, bool, QColor& background) {
        PaintClientCell(column, row, highlighted, background);
    };
    grid->OnCalcCellFont = [this](TFDBGrid*, int, int row, QFont& font) {
        if (IsOpenFirmaRow(row))
            font.setBold(true);
    };
    // Clients are never inserted by hand; on a check-box column the key
    // would only start a refused insert.
    grid->OnKeyDown = [](TFDBGrid* sender, int& key, Qt::KeyboardModifiers) {
        TField* field = sender->SelectedField();
        if (key == Qt::Key_Insert && field && field->DataType() == dataset::TFieldType::ftBoolean)
            key = 0;
    };

    // The local menu: no import and no templates (a client is made only
    // from a company), and the e-mail to the client. The menu's own update
    // runs first and shows them again each time.
    shell::TAbsDbMenu* menu = pmEditor();
    // This takes the action off the window's own action list only; the menu entries themselves are
    // hidden each time the menu opens.
    if (QAction* vzory = menu->Item(QStringLiteral("miVzoryNovy")))
        removeAction(vzory);
    connect(menu, &QMenu::aboutToShow, this, [menu] {
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String("miVzory") || a->objectName() == QLatin1String("miDataImport"))
                a->setVisible(false);
    });
    QAction* email = menu->addAction(QStringLiteral("&Napsat e-mail"));
    email->setObjectName(QStringLiteral("miNapsatEmail"));
    connect(email, &QAction::triggered, this, [this] { WriteEmail(); });
}

TfmGPoplatnici::~TfmGPoplatnici()
{
    // The signal comes from the application object, which outlives the window. Qt would cut the
    // connection only in the QObject destructor, when this class's members are already gone.
    QObject::disconnect(m_focusConnection);
    // A window deleted without FormDestroy must not stay subscribed.
    Subscribe(false);
    // The fields info is a member and is destroyed before the child grid, which the QWidget
    // destructor deletes later. The grid must let go of the pointer first.
    if (m_gridDK && m_gridDK->FieldsInfo() == &m_fiDK)
        m_gridDK->SetFieldsInfo(nullptr);
}

void TfmGPoplatnici::BuildDetailPanel()
{
    data::TdmG& g = Module();
    TDataSource* source = &g.dsPoplatnici;
    // Makes an edit bound to one client field and names it "ed" plus the field name, such as
    // edICO; the buddy lookup below finds it by that name. Fields with fromFirma false stay open
    // for typing.
    auto edit = [&](QWidget* parent, const char* field, bool fromFirma) {
        auto* e = new TFDBEdit(parent);
        e->setObjectName(QStringLiteral("ed") + QString::fromLatin1(field));
        e->SetDataSource(source);
        e->SetDataField(QString::fromLatin1(field));
        if (fromFirma) {
            // Taken from the companies register at every refresh: shown
            // only. The edit follows its field's own read-only state as the
            // record moves, so it is disabled outright.
            e->setEnabled(false);
            e->setFocusPolicy(Qt::NoFocus);
            QPalette pal = e->palette();
            // setColor without a colour group sets the role for all groups, so the button colour
            // also shows in the disabled state this edit is in.
            pal.setColor(QPalette::Base, pal.color(QPalette::Button));
            e->setPalette(pal);
        }
        return e;
    };
    auto* columns = new QHBoxLayout(DetailPanel());
    columns->setObjectName(QStringLiteral("loDetail"));

    auto* gbKlient = new QGroupBox(QStringLiteral(" Klient "), DetailPanel());
    gbKlient->setObjectName(QStringLiteral("gbKlient"));
    auto* klient = new QFormLayout(gbKlient);
    klient->addRow(QStringLiteral("&Označení"), edit(gbKlient, "Oznaceni", true));
    klient->addRow(QStringLiteral("Ná&zev"), edit(gbKlient, "Nazev", true));
    auto pair = [&](const char* a, const char* b) {
        auto* row = new QHBoxLayout;
        row->addWidget(edit(gbKlient, a, true));
        row->addWidget(edit(gbKlient, b, true));
        return row;
    };
    klient->addRow(QStringLiteral("Tel./mob."), pair("Telefon", "Mobil"));
    QHBoxLayout* icoDic = pair("ICO", "DIC");
    klient->addRow(QStringLiteral("&IČO/DIČ"), icoDic);
    // QFormLayout gives no buddy to a label whose field is a layout, so the shortcut letter in the
    // caption would lead nowhere. The first edit of the pair is set by hand.
    if (auto* label = qobject_cast<QLabel*>(klient->labelForField(icoDic)))
        label->setBuddy(gbKlient->findChild<TFDBEdit*>(QStringLiteral("edICO")));
    // The href only turns the text into a link. A QLabel doesn't open links by default but emits
    // linkActivated, so the click ends in WriteEmail with the address of the current record.
    m_lbEmail = new QLabel(QStringLiteral("<a href=\"mailto\">E-mail</a>"), gbKlient);
    m_lbEmail->setObjectName(QStringLiteral("lbEmail"));
    m_lbEmail->setToolTip(QStringLiteral("Napsat e-mail klientovi"));
    connect(m_lbEmail, &QLabel::linkActivated, this, [this] { WriteEmail(); });
    klient->addRow(m_lbEmail, edit(gbKlient, "Email", true));
    klient->addRow(QStringLiteral("Kód"), edit(gbKlient, "Kod", false));
    TFDBEdit* poznamka = edit(gbKlient, "Poznamka", false);
    klient->addRow(QStringLiteral("Pozn."), poznamka);
    // The note completes from the texts register, Enter adds a new text.
    connect(poznamka, &QLineEdit::textEdited, this, [poznamka] { ledger::AutoCompleteEditFromTexty(poznamka); });
    connect(poznamka, &QLineEdit::returnPressed, this, [poznamka] { ledger::AddEditTextToTexty(poznamka); });
    auto* aktivni = new TFDBCheckBox(gbKlient);
    aktivni->setObjectName(QStringLiteral("cbAktivni"));
    aktivni->setText(QStringLiteral("Aktivní"));
    aktivni->SetDataSource(source);
    aktivni->SetDataField(QStringLiteral("Aktivni"));
    klient->addRow(QString(), aktivni);
    columns->addWidget(gbKlient, 3);

    auto* gbTiskopisy = new QGroupBox(QStringLiteral(" Zpracovávané tiskopisy "), DetailPanel());
    gbTiskopisy->setObjectName(QStringLiteral("gbTiskopisy"));
    auto* tiskopisy = new QVBoxLayout(gbTiskopisy);
    auto* gbStav = new QGroupBox(QStringLiteral(" Stav "), DetailPanel());
    gbStav->setObjectName(QStringLiteral("gbStav"));
    auto* stavy = new QVBoxLayout(gbStav);
    // Each pass adds a check box to one group and its state edit to the other, so both groups keep
    // the same order. The first row gives cbZpracDPFOA with the caption "DPFO A" and edStavDPFOA
    // beside it.
    for (const TTiskopis& t : kTiskopisy) {
        auto* box = new TFDBCheckBox(gbTiskopisy);
        box->setObjectName(QStringLiteral("cb") + QString::fromLatin1(t.zprac));
        box->setText(QString::fromUtf8(t.caption));
        box->SetDataSource(source);
        box->SetDataField(QString::fromLatin1(t.zprac));
        tiskopisy->addWidget(box);
        TFDBEdit* stav = edit(gbStav, t.stav, false);
        stav->setMaximumWidth(40);
        stavy->addWidget(stav);
    }
    tiskopisy->addStretch();
    stavy->addStretch();
    columns->addWidget(gbTiskopisy, 2);
    columns->addWidget(gbStav, 0);

    auto* buttons = new QVBoxLayout;
    auto button = [&](const char* name, const QString& caption, const QString& hint) {
        auto* b = new QPushButton(caption, DetailPanel());
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        b->setStatusTip(hint);
        buttons->addWidget(b);
        return b;
    };
    m_btNovy = button("btNovy", QStringLiteral("&Nový"), QStringLiteral("Vytvořit novou firmu"));
    m_btSmazat = button("btSmazat", QStringLiteral("S&mazat"), QStringLiteral("Smazat označenou firmu"));
    m_btPouzit =
        button("btPouzit", QStringLiteral("&Použít"), QStringLiteral("Nastavit jako aktuální označenou firmu"));
    buttons->addStretch();
    columns->addLayout(buttons);
    connect(m_btNovy, &QPushButton::clicked, this, [this] { NewFirma(); });
    connect(m_btSmazat, &QPushButton::clicked, this, [this] { DeleteSelectedFirma(); });
    connect(m_btPouzit, &QPushButton::clicked, this, [this] { UseSelectedFirma(); });
}

void TfmGPoplatnici::InitAccessEntity() { m_accessEntity = data::FindAccessEntity(kEntityPoplatnici); }

// With 8 bits per pixel or fewer the plain button face replaces the light green. When there is no
// screen to ask, the light green is used.
TColor TfmGPoplatnici::GetDefaultColorForm() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen && screen->depth() <= 8 ? shell::clBtnFace : kClientColor;
}

// Places the window just right of the companies window: with that one at left 10 and 400 wide,
// this gives 411. When the host's SpravaKlientu answers true, or no companies window is open, the
// window starts at 1.
int TfmGPoplatnici::GetDefaultLeft()
{
    if (Host().SpravaKlientu && Host().SpravaKlientu())
        return 1;
    if (company::fmFirmy)
        return company::fmFirmy->Left() + company::fmFirmy->Width() + 1;
    return 1;
}

void TfmGPoplatnici::FormCreate()
{
    data::TdmG& g = Module();
    AddDataSource(&g.dsPoplatnici);
    AddDataSource(&g.dsPoplatniciDK);
    fiMaster().SetDataSource(&g.dsPoplatnici);
    FDBGrid1()->SetDataSource(&g.dsPoplatnici);
    FDBGrid1()->SetFieldsInfo(&fiMaster());
    m_fiDK.SetDataSource(&g.dsPoplatniciDK);
    m_gridDK->SetDataSource(&g.dsPoplatniciDK);
    m_gridDK->SetFieldsInfo(&m_fiDK);
    // The qualified call runs the base class's handling only. This window's own override would
    // also open the selected client's company, which a double click on a payment must not do.
    connect(m_gridDK, &QAbstractItemView::doubleClicked, this, [this] { TfmAbsDb::GridDoubleClicked(); });
    // The tables are opened before ApplyColumns, which works on the columns the grids have at that
    // moment. A table that is already open is left as it is.
    for (TFTable* t : {&g.taPoplatnici, &g.taPoplatniciDK})
        if (!t->Active())
            t->Open();
    ApplyColumns(FDBGrid1(), m_clientColumns);
    ApplyColumns(m_gridDK, m_paymentColumns);
    // The fields the companies register gives are not typed over in the grid.
    for (const char* name : {"Oznaceni", "Nazev", "Prijmeni", "ICO", "DIC", "Telefon", "Mobil", "Email"})
        FDBGrid1()->SetColumnReadOnly(QString::fromLatin1(name), true);
    TfmAbsDb::FormCreate();
    Subscribe(true);
    // The client list shows, the payment calendar waits on its tab.
    FDBGrid1()->show();
    m_gridDK->hide();
    // The signal covers the whole application. A null now means that the focus left the program,
    // which is no move into the grid; a child of the grid, such as a cell editor, counts as the
    // grid.
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (!now || IsLoadingOrDestroying())
            return;
        if (now == m_gridDK || m_gridDK->isAncestorOf(now))
            EnteringPaymentGrid(old);
    });
    // Runs last, since it ends with UpdateButtons and a repaint, which read the tables opened
    // above.
    SyncClientsWithFirmy();
}

void TfmGPoplatnici::FormDestroy()
{
    // Both steps come before the base class takes the form down. The destructor repeats them,
    // which has no effect then: the connection is already cut and Subscribe returns early.
    QObject::disconnect(m_focusConnection);
    Subscribe(false);
    TfmAbsDb::FormDestroy();
}

// m_subscribed keeps adding and removing in balance, so a repeated call does nothing. Adding and
// removing must use the same adapter and the same kClientHooks mask. A table without an event
// object is skipped.
void TfmGPoplatnici::Subscribe(bool on)
{
    if (on == m_subscribed || !data::dmG)
        return;
    for (const char* table : {"GKLIENTI.DB", "GKLIENTIDK.DB"}) {
        if (data::TNotifyEvents* events = data::dmG->NotifyEvents(QString::fromLatin1(table))) {
            if (on)
                events->AddHooks(m_notify.get(), kClientHooks);
            else
                events->RemoveHooks(m_notify.get(), kClientHooks);
        }
    }
    m_subscribed = on;
}

// Hides all columns, then shows the named ones and moves each to the next visual place. Names
// match in any letter case, and a missing one leaves no gap: for Datum, Zkratka, Text without a
// Zkratka column, Datum lands at 0 and Text at 1.
void TfmGPoplatnici::ApplyColumns(TFDBGrid* grid, const QStringList& fields)
{
    QHeaderView* header = grid->horizontalHeader();
    const int count = grid->ColumnCount();
    for (int c = 0; c < count; ++c)
        grid->setColumnHidden(c, true);
    int visual = 0;
    for (const QString& name : fields) {
        for (int c = 0; c < count; ++c) {
            TField* field = grid->ColumnField(c);
            if (!field || field->FieldName().compare(name, Qt::CaseInsensitive) != 0)
                continue;
            grid->setColumnHidden(c, false);
            // The visual index is asked for afresh each time because earlier moves shift the other
            // sections; the logical index c stays the same throughout.
            header->moveSection(header->visualIndex(c), visual++);
            break;
        }
    }
}

// Walks the header by visual position, so the names come in the order seen on screen, including
// columns the user has dragged, and in the form ApplyColumns accepts.
QStringList TfmGPoplatnici::VisibleColumnFields(TFDBGrid* grid)
{
    QStringList out;
    QHeaderView* header = grid->horizontalHeader();
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (header->isSectionHidden(logical))
            continue;
        if (TField* field = grid->ColumnField(logical))
            out << field->FieldName();
    }
    return out;
}

// Answers -1 when no company is open. Callers treat every value up to 0 as none, so this can't
// match a selected client by chance.
int TfmGPoplatnici::OpenFirmaId()
{
    const data::TBoFirma* firma = company::OpenedFirma();
    return firma ? firma->ID() : -1;
}

int TfmGPoplatnici::SelectedId() const
{
    const TFTable& t = data::dmG->taPoplatnici;
    if (!t.Active() || t.IsEmpty())
        return -1;
    return t.FieldByName(QStringLiteral("Id"))->AsInteger();
}

QString TfmGPoplatnici::SelectedOznaceni() const
{
    const TFTable& t = data::dmG->taPoplatnici;
    if (!t.Active() || t.IsEmpty())
        return {};
    return t.FieldByName(QStringLiteral("Oznaceni"))->AsString();
}

// Without an open company no record is peeked, which spares a read for each painted cell.
bool TfmGPoplatnici::IsOpenFirmaRow(int row) const
{
    const int openId = OpenFirmaId();
    if (openId <= 0)
        return false;
    const QVariant id = RowFieldValue(FDBGrid1(), row, QStringLiteral("Id"));
    return id.isValid() && !id.isNull() && id.toInt() == openId;
}

void TfmGPoplatnici::PaintClientCell(int column, int row, bool highlighted, QColor& background)
{
    TFDBGrid* grid = FDBGrid1();
    const bool selectedCell = highlighted || (grid->DataSetModel() && row == grid->DataSetModel()->CurrentRow() &&
                                              column == grid->SelectedIndex());
    // The selected cell keeps its selection colours, also when its client is inactive. It is
    // recognised by the grid's flag or by being in both the current row and the selected column.
    if (selectedCell)
        return;
    const QVariant aktivni = RowFieldValue(grid, row, QStringLiteral("Aktivni"));
    if (aktivni.isValid() && !aktivni.toBool())
        background = QColor(0xC0, 0xC0, 0xC0);
}

// --- the companies ----------------------------------------------------------------------

void TfmGPoplatnici::RefreshData() { SyncClientsWithFirmy(); }

void TfmGPoplatnici::SyncClientsWithFirmy()
{
    if (QCoreApplication::closingDown() || m_syncing || !data::dmG)
        return;
    if (const shell::TMainFormLink* main = shell::MainFormLink(); main && main->IsMainDestroying())
        return;
    // Blocks a second synchronisation while one runs, also while an error box below is open and
    // further refresh requests arrive. The caught errors all lead to the line that clears the
    // flag.
    m_syncing = true;
    try {
        data::dmG->SyncClientsWithFirmy();
    } catch (const dataset::EAbort&) {
        // The refusal was shown.
    } catch (const dataset::EDatabaseError& e) {
        MsgBoxError(windowTitle(), e.message());
    } catch (const std::exception& e) {
        MsgBoxError(windowTitle(), QString::fromUtf8(e.what()));
    }
    m_syncing = false;
    // Done after a caught error too, so the buttons and the row colours match whatever the tables
    // hold now.
    UpdateButtons();
    FDBGrid1()->viewport()->update();
}

// With no company open the cursor stays where it is.
void TfmGPoplatnici::LocateCurrentFirma()
{
    const int id = OpenFirmaId();
    if (id > 0 && data::dmG)
        data::dmG->LocateClient(id);
}

void TfmGPoplatnici::FirmaChanged()
{
    TfmAbsDb::FirmaChanged();
    UpdateButtons();
    // The bold row is worked out during painting from the open company's ID, so it moves to
    // another row only when the grid is repainted.
    FDBGrid1()->viewport()->update();
}

void TfmGPoplatnici::CloseIfNoAccess()
{
    // The base class may close and delete this window; the pointer is then null and the buttons
    // are left alone.
    QPointer<TfmGPoplatnici> self(this);
    TfmAbsDb::CloseIfNoAccess();
    if (self && !IsDestroying())
        UpdateButtons();
}

void TfmGPoplatnici::UpdateButtons()
{
    // BuildDetailPanel makes the three buttons together, so testing one of them is enough.
    if (!data::dmG || !m_btNovy)
        return;
    TFTable& t = data::dmG->taPoplatnici;
    const int id = SelectedId();
    // The rows the table holds, whatever its filter shows.
    bool rows = false;
    if (t.Active()) {
        rows = !t.IsEmpty();
        // An empty view under a filter doesn't mean an empty table, so the database is asked. With
        // 12 clients and a filter that matches none, rows is still true. The click handlers then
        // do nothing, because SelectedId answers -1.
        if (!rows && t.Filtered() && t.Database())
            rows = t.Database()->rowCount(t.Database()->requireTable(t.TableName())) > 0;
    }
    const bool novy = company::FirmyRightRefusal(data::RightZalozit).isEmpty();
    const bool smazat = company::FirmyRightRefusal(data::RightSmazat).isEmpty();
    data::TBoUser* user = data::CurrentUser;
    // A user without access to all companies needs access to the selected one, so this button can
    // come and go as the cursor moves. That is why DataSetChanged runs this method for the client
    // table.
    const bool pouzit =
        user && user->LoggedOn() && (user->HasAccessToAllFirmy() || (id > 0 && user->HasFirmaAccess(id)));
    m_btNovy->setVisible(novy);
    m_btNovy->setEnabled(novy);
    m_btSmazat->setVisible(smazat);
    m_btSmazat->setEnabled(smazat && rows);
    m_btPouzit->setVisible(pouzit);
    m_btPouzit->setEnabled(pouzit && rows);
}

void TfmGPoplatnici::DataSetChanged(TDataSet* dataSet)
{
    TfmAbsDb::DataSetChanged(dataSet);
    if (data::dmG && dataSet == &data::dmG->taPoplatnici)
        UpdateButtons();
}

void TfmGPoplatnici::UseSelectedFirma()
{
    const int id = SelectedId();
    // Opening the company that is already open would gain nothing, so this case ends here, as does
    // a list without a selected client.
    if (id <= 0 || id == OpenFirmaId())
        return;
    company::TFirmaEnvironment& env = company::FirmaEnvironment();
    if (!env.OpenFirma)
        return;
    std::unique_ptr<data::TBoFirma> firma;
    try {
        firma = data::TdmG::FindFirma(id);
    } catch (const std::exception& e) {
        MsgBoxError(windowTitle(), QString::fromUtf8(e.what()));
        return;
    }
    // The client row can be older than the register. If the company is gone from there, the user
    // is told and the synchronisation brings the list into line.
    if (!firma) {
        MsgBoxError(windowTitle(), QStringLiteral("Firma %1 již neexistuje.").arg(SelectedOznaceni()));
        SyncClientsWithFirmy();
        return;
    }
    QPointer<TfmGPoplatnici> self(this);
    QString error;
    // The company object is handed over to OpenFirma. A failure with an empty error text brings no
    // message box.
    if (!env.OpenFirma(std::move(firma), error) && !error.isEmpty())
        MsgBoxError(windowTitle(), error);
    if (!self)
        return;
    UpdateButtons();
    FDBGrid1()->viewport()->update();
    RefreshFirmyWindow();
}

void TfmGPoplatnici::GridDoubleClicked()
{
    QPointer<TfmGPoplatnici> self(this);
    TfmAbsDb::GridDoubleClicked();
    // In lookup mode the double click is left to the base class and the open company doesn't
    // change. The pointer test comes first because the base class may have closed the window.
    if (self && !shell::LookupMode())
        UseSelectedFirma();
}

void TfmGPoplatnici::RefreshFirmyWindow() { company::RefreshFirmyForm(); }

void TfmGPoplatnici::NewFirma()
{
    // The right is tested again although the button is hidden without it, since it may have
    // changed after UpdateButtons last ran.
    if (const QString refusal = company::FirmyRightRefusal(data::RightZalozit); !refusal.isEmpty()) {
        MsgBoxError(windowTitle(), refusal);
        return;
    }
    QPointer<TfmGPoplatnici> self(this);
    company::ShowNewFirmaWizard();
    if (!self)
        return;
    // A filter could hide the new client's row, so it is switched off first. The synchronisation
    // then adds the row, and only after that can LocateCurrentFirma move to the open company.
    if (data::dmG && data::dmG->taPoplatnici.Filtered())
        data::dmG->taPoplatnici.SetFiltered(false);
    SyncClientsWithFirmy();
    LocateCurrentFirma();
    RefreshFirmyWindow();
}

void TfmGPoplatnici::DeleteSelectedFirma()
{
    const int id = SelectedId();
    if (id <= 0)
        return;
    if (const QString refusal = company::FirmyRightRefusal(data::RightSmazat); !refusal.isEmpty()) {
        MsgBoxError(windowTitle(), refusal);
        return;
    }
    // The id and the label are read once at the start, so the questions and the deletion concern
    // the same company even if the client cursor moves meanwhile.
    const QString oznaceni = SelectedOznaceni();
    QPointer<TfmGPoplatnici> self(this);
    bool remove = false;
    if (id == OpenFirmaId()) {
        const TGPoplatniciHost& host = Host();
        // For the open company the data windows must close first; a refusal ends the deletion
        // before any question. Without the callback this step is passed over.
        if (host.CloseDataForms && !host.CloseDataForms(QStringLiteral("Nelze smazat %1.").arg(oznaceni)))
            return;
        remove = MsgBoxWarning(windowTitle(),
                               QStringLiteral("Tato firma je nyní aktivní.\nOpravdu chcete smazat ") + oznaceni +
                                   QStringLiteral("?"),
                               MB_YESNO) == IDYES;
        if (remove) {
            company::TFirmaEnvironment& env = company::FirmaEnvironment();
            // The company's databases stay in use while it is open.
            remove = env.CloseFirma && env.CloseFirma();
        }
    } else {
        remove =
            MsgBoxQuestion(windowTitle(), QStringLiteral("Opravdu chcete smazat ") + oznaceni + QStringLiteral("?"),
                           MB_YESNO) == IDYES;
    }
    if (remove) {
        try {
            data::TBoFirmy firmy;
            firmy.DeleteFirmaById(id);
        } catch (const std::exception& e) {
            MsgBoxError(windowTitle(), QString::fromUtf8(e.what()));
        }
    }
    if (!self)
        return;
    // Reached also after a No or a failed deletion, so the client list and the companies window
    // are refreshed in either case.
    SyncClientsWithFirmy();
    RefreshFirmyWindow();
}

void TfmGPoplatnici::WriteEmail()
{
    QString email;
    if (data::dmG && data::dmG->taPoplatnici.Active() && !data::dmG->taPoplatnici.IsEmpty())
        email = data::dmG->taPoplatnici.FieldByName(QStringLiteral("Email"))->AsString();
    // The question comes only for a blank address. Yes goes on with an empty recipient, any other
    // answer ends here.
    if (email.trimmed().isEmpty() &&
        MsgBoxQuestion(windowTitle(), QStringLiteral("E-mailová adresa není zadána, chcete přesto psát e-mail?"),
                       MB_YESNO) != IDYES)
        return;
    const QString text = ClientMailtoText(email);
    const QUrl url(text);
    bool opened = false;
    // A refused address, an invalid URL and a failed launch all leave opened false and end in the
    // same message. The host's OpenUrl, when set, takes the place of the desktop service.
    if (!text.isEmpty() && url.isValid())
        opened = Host().OpenUrl ? Host().OpenUrl(url) : QDesktopServices::openUrl(url);
    if (!opened)
        MsgBoxError(windowTitle(), QStringLiteral("Adresu %1 nelze otevřít.").arg(email));
}

// --- tabs and the payment calendar ---------------------------------------------------------

int TfmGPoplatnici::ActivePage() const { return m_tabs->currentIndex(); }

// Works in two passes when the tab changes. From page 0, SetActivePage(1) only moves the tab; its
// signal calls this method again with 1, the indexes now agree and the grids are swapped. A call
// with the current index applies the page again, and QTabBar ignores an index without a tab.
void TfmGPoplatnici::SetActivePage(int index)
{
    if (m_tabs->currentIndex() != index) {
        // The tab's signal comes back here.
        m_tabs->setCurrentIndex(index);
        return;
    }
    if (index == 1) {
        FDBGrid1()->hide();
        m_gridDK->show();
        // Giving the focus also sets off the focusChanged handler, through which
        // EnteringPaymentGrid can post a client edit left in the detail panel.
        m_gridDK->setFocus();
    } else {
        m_gridDK->hide();
        FDBGrid1()->show();
        FDBGrid1()->setFocus();
        // Needed here because DataStateChanged ignores the payment calendar once its page is left,
        // so a lock set during a payment edit would otherwise stay.
        UnlockDetailEditors();
    }
    UpdateStatusBar();
}

// Posts a pending client edit when the focus passes from the detail panel to the payment grid.
// Coming from anywhere else, it does nothing.
void TfmGPoplatnici::EnteringPaymentGrid(QWidget* previous)
{
    if (!data::dmG || !previous || !DetailPanel()->isAncestorOf(previous))
        return;
    // Only a control that accepts input counts; leaving a button or a disabled edit doesn't post
    // the record.
    bool editable = false;
    if (auto* e = qobject_cast<TFDBEdit*>(previous))
        editable = !e->isReadOnly() && e->isEnabled();
    else if (auto* b = qobject_cast<TFDBCheckBox*>(previous))
        editable = b->isEnabled();
    TFTable& t = data::dmG->taPoplatnici;
    if (editable && IsEditMode(t.State()) && !data::PostWithErrorMessage(t)) {
        // The client's edit stays; the detail panel takes the focus back.
        if (QWidget* first = FirstDetailControl())
            first->setFocus(Qt::OtherFocusReason);
    }
    m_gridDK->viewport()->update();
}

// Prefers the form's first tab control when it lies in the panel. Otherwise it follows Qt's focus
// chain, a ring through the whole window, skips what is outside the panel and stops on coming
// round to it. The result is null when no control can take the focus.
QWidget* TfmGPoplatnici::FirstDetailControl()
{
    if (QWidget* first = GetFirstTabControl(); first && DetailPanel()->isAncestorOf(first))
        return first;
    // The panel's controls in tab order: the first one that takes the focus.
    for (QWidget* w = DetailPanel()->nextInFocusChain(); w && w != DetailPanel(); w = w->nextInFocusChain())
        if (DetailPanel()->isAncestorOf(w) && w->isVisibleTo(DetailPanel()) && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus))
            return w;
    return nullptr;
}

void TfmGPoplatnici::DataStateChanged(TDataSource* source)
{
    TfmAbsDb::DataStateChanged(source);
    if (!data::dmG || source != &data::dmG->dsPoplatniciDK || ActivePage() != 1 || IsLoadingOrDestroying())
        return;
    // While a payment is being edited or inserted, the client's editors are locked so that the
    // client can't be changed from the panel at the same time; any other state frees them.
    TDataSet* ds = source->DataSet();
    if (ds && IsEditMode(ds->State()))
        LockDetailEditors();
    else
        UnlockDetailEditors();
}

// --- openers ----------------------------------------------------------------------------------

bool ShowGPoplatniciForm()
{
    // True means only that the window was already open. False covers a newly opened window as well
    // as a refused one, so a caller who needs to know must look at fmGPoplatnici.
    if (fmGPoplatnici) {
        fmGPoplatnici->ShowAndActivate();
        return true;
    }
    if (!data::dmG)
        return false;
    TWaitCursorScope wait;
    try {
        fmGPoplatnici = shell::CreateForm<TfmGPoplatnici>();
    } catch (const dataset::EAbort&) {
        // The refusal was shown.
    }
    return false;
}

void RefreshGPoplatniciForm()
{
    if (!fmGPoplatnici)
        return;
    // Synchronising comes first so that a company added since the last time has its row before the
    // cursor is moved to it.
    fmGPoplatnici->SyncClientsWithFirmy();
    fmGPoplatnici->LocateCurrentFirma();
}

}  // namespace pelorn::office
