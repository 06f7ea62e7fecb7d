/*
 * Runs the window of issued and received orders on top of the common document window, over the
 * header table taObjH and the line table taObjP of the warehouse data module. The constructor
 * builds the editors, tabs, memos and commands; FormCreate then adds the row colours, installs the
 * window as the order rules' hooks and loads the texts. The two order texts live outside the
 * header record, which holds just their keys, so loading, storing and editing them is steered by
 * the flags m_followMemos, m_textsLoadAllowed and m_holdStore. Values last entered are kept in one
 * shared TObjednavkyLast, saved per company and offered as defaults for new records. Import,
 * templates and the recalculation of states change flags or table links for their run and must put
 * them back on failure too.
 */
#include "invoicing/forms/QFSObjednavky.h"
#include "invoicing/forms/QFSVydaneDokl.h"

#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDbFirma.h"
#include "data/QGRegisters.h"
#include "foundation/FErrors.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRecordLocate.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "invoicing/data/QSOrderCommands.h"
#include "invoicing/forms/QFSPrijateDokl.h"
#include "invoicing/forms/QFSelect.h"
#include "invoicing/forms/QFVyberMnozinu.h"
#include "invoicing/forms/QSFormServices.h"
#include "invoicing/forms/QSkladPickers.h"
#include "invoicing/orderxml/SOrderExchange.h"
#include "ledger/data/DataModL.h"
#include "ledger/forms/QFLAdresy.h"
#include "ledger/forms/QLNavigator.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/ErrorBoundary.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "framework/QFAbsDbTabs.h"
#include "framework/QFRecordList.h"
#include "framework/QFormServices.h"
#include "framework/QMailClient.h"
#include "framework/QMainCommandRegistry.h"
#include "warehouse/data/QSAgendas.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabBar>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

namespace pelorn::invoicing::forms {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;
using documents::forms::TDocWindowDecl;
using namespace Qt::Literals::StringLiterals;

// The QPointer turns null by itself when the window is destroyed, so ShowSObjednavkyForm can tell
// a living window from a closed one without being told.
QPointer<TfmSObjednavky> fmSObjednavky;

namespace {

// Dereferences dmS without a test. Code that can run while the data module is gone has to check
// dmS before it calls this.
TdmS& ObjDm() { return *dmS; }

// False also when the ledger module itself does not exist, so callers need no separate null test
// before asking about the company.
bool ObjFirmaOpen() { return ledger::dmL && ledger::dmL->IsFirmaOpen(); }

// Counts dsSetKey as editing as well as dsEdit and dsInsert, so a true result does not by itself
// mean that a record is being changed.
bool ObjEditing(const TDataSet& ds)
{
    const TDataSetState s = ds.State();
    return s == TDataSetState::dsEdit || s == TDataSetState::dsInsert || s == TDataSetState::dsSetKey;
}

// Describes the window to the common base class. Tabs1 and SinglePages are read by position: the
// fourth caption, "&Texty", belongs to the fourth page, TDocPage::Detail. A tab added to one list
// needs its page at the same place in the other, and GetTabImageIndex and FormKeyDown depend on
// this order and on the letters after the ampersands.
TDocWindowDecl ObjednavkyDecl()
{
    TDocWindowDecl d;
    d.Agenda = u"O"_s;
    d.Entity = warehouse::WarehouseAgenda("TfmSObjednavky").Entity;
    d.ReportGroup = u"Objednavky"_s;
    d.SingleTabSet = true;
    d.Tabs1 = {u"&Seznam"_s, u"&Položky"_s, u"Položky &všech dokladů"_s, u"&Texty"_s};
    // The texts take the page of an item's detail, which orders do not have.
    d.SinglePages = {TDocPage::List, TDocPage::Items, TDocPage::AllItems, TDocPage::Detail};
    // The series and the number together identify an order; the same two fields link the lines to
    // the header in RecalcOrderStates and form the key in SendOrdersAsXml.
    d.SeriesField = u"DoklSRada"_s;
    d.NumberField = u"DoklSCislo"_s;
    return d;
}

}  // namespace

// One instance for the whole process, created on the first call. ReadSettings fills it, DataChange
// updates it, and DefaultValue and the XML import read it, so the values outlive the window
// itself.
TObjednavkyLast& ObjednavkyLast()
{
    static TObjednavkyLast last;
    return last;
}

// Builds the price choice for one line. The result is a flat list of label and text in turn, while
// values holds the bare numbers, so row i of the choice is pairs[2*i], pairs[2*i+1] and values[i].
// With a price of 12.5 and units of 10 the row shows "125.00" and values gets 125.0. The number is
// returned apart from the text so that the caller stores the unrounded product.
QStringList ObjLinePrices(const warehouse::TSCenikCeny& ceny, double units, std::vector<double>& values)
{
    const std::pair<QString, double> rows[] = {{u"Prodejní"_s, ceny.ProdejniCena}, {u"Dealerská  D1"_s, ceny.CenaD1},
                                               {u"Dealerská  D2"_s, ceny.CenaD2},  {u"Dealerská  D3"_s, ceny.CenaD3},
                                               {u"Dealerská  D4"_s, ceny.CenaD4},  {u"Maloobchodní"_s, ceny.MC},
                                               {u"Nákupní"_s, ceny.NakupniCena},   {u"Skladová"_s, ceny.SkladovaCena}};
    QStringList pairs;
    // The caller's vector may hold an earlier choice; without clearing, its indexes would no
    // longer match the rows.
    values.clear();
    for (const auto& [label, price] : rows) {
        values.push_back(price * units);
        pairs << label << QString::asprintf("%6.2f", price * units);
    }
    return pairs;
}

// An invalid QColor means "leave the grid's own colour"; the painting code in FormCreate tests
// isValid() before it overrides anything.
QColor ObjRowTextColor(bool rozpracovano, bool inserting)
{
    return rozpracovano && !inserting ? QColor(Qt::red) : QColor();
}

// Judges by the first letter alone, so a longer state beginning with V or C is coloured the same
// way. Every other state, the empty one included, gives an invalid colour and the row keeps its
// normal background.
QColor ObjStavBackground(const QString& stav)
{
    if (stav.startsWith(u'V'))
        return QColor(Qt::lightGray);
    if (stav.startsWith(u'C'))
        return QColor(0xF0, 0xF0, 0xF0);
    return QColor();
}

// Builds the controls but loads no data into the memos and installs no hooks; that waits for
// FormCreate. The base class gets references to the data module's tables, so the module must exist
// before the window is constructed, which ShowSObjednavkyForm checks.
TfmSObjednavky::TfmSObjednavky(QWidget* parent)
    : TfmCDocWindow(ObjednavkyDecl(), ObjDm().taObjH, ObjDm().dsObjH, ObjDm().taObjP, ObjDm().dsObjP, parent)
{
    setObjectName(u"fmSObjednavky"_s);
    setWindowTitle(u"Vystavené a přijaté objednávky"_s);
    resize(800, 580);
    dataset::TDataSource* h = &ObjDm().dsObjH;

    QGroupBox* doc = AddGroup(HeaderArea(), u" Doklad "_s, 0, 0, 2, 1);
    // The editor of the order's designation is also handed to the base class as the header's
    // designation, so it is more than one field among the others.
    SetHeaderDesignation(AddEdit(doc, h, u"DokladS"_s, u"Doklad"_s));
    AddEdit(doc, h, u"CaNazevDokladu"_s, QString(), 120)->setReadOnly(true);
    AddEdit(doc, h, u"CaPocetPolozek"_s, u"Položek"_s, 40)->setReadOnly(true);
    AddEdit(doc, h, u"Datum"_s, u"Vyst."_s);
    AddEdit(doc, h, u"DatumDodani"_s, u"Dodání"_s);
    AddEdit(doc, h, u"Text"_s, u"Te&xt"_s, 160);
    AddEdit(doc, h, u"Stredisko"_s, u"Čl&enění"_s);
    AddEdit(doc, h, u"Vykon"_s, QString());
    AddEdit(doc, h, u"Zakazka"_s, QString());
    AddEdit(doc, h, u"Stav"_s, u"Stav"_s, 30);
    AddEdit(doc, h, u"CaStavNazev"_s, QString())->setReadOnly(true);
    AddEdit(doc, h, u"Faktura"_s, u"Faktura"_s);
    AddEdit(doc, h, u"VarSym"_s, u"Var.sym"_s);
    AddEdit(doc, h, u"ZpusobDopravy"_s, u"Doprava"_s);
    AddEdit(doc, h, u"ZpusobUhrady"_s, u"Zp.úhr."_s, 30);
    AddEdit(doc, h, u"CaNazevZpUhrady"_s, QString())->setReadOnly(true);
    AddEdit(doc, h, u"caSourceName"_s, u"Zdroj dokladu"_s)->setReadOnly(true);
    AddCheck(doc, h, u"CenySDPH"_s, u"v cenách s DPH"_s);
    AddCheck(doc, h, u"Rezervovat"_s, u"Aktualizovat ceník"_s);
    AddCheck(doc, h, u"Rozpracovano"_s, u"Rozpracováno"_s);

    // The partner and the recipient, chosen by their tabs.
    auto* addrArea = new QWidget(HeaderArea());
    auto* addrLayout = new QVBoxLayout(addrArea);
    addrLayout->setContentsMargins(0, 0, 0, 0);
    // The area takes column 1 of the header grid across two rows, beside the " Doklad " group in
    // column 0. The VAT area below does the same in column 2, leaving row 2 of that column for the
    // totals.
    static_cast<QGridLayout*>(HeaderArea()->layout())->addWidget(addrArea, 0, 1, 2, 1);
    m_tabSetAdresa = new QTabBar(addrArea);
    m_tabSetAdresa->setObjectName(u"TabSetAdresa"_s);
    m_tabSetAdresa->addTab(u"Firma"_s);
    m_tabSetAdresa->addTab(u"Příjemce"_s);
    addrLayout->addWidget(m_tabSetAdresa);
    auto* firma = new QGroupBox(addrArea);
    firma->setObjectName(u"paFirma"_s);
    new QGridLayout(firma);
    addrLayout->addWidget(firma);
    m_paFirma = firma;
    // The panel is filled from pairs of field and label. HeaderEdit later finds these editors by
    // their field name, so renaming a field here also affects the Enter handling, the focus moves
    // and the address lookup.
    for (const auto& [field, label] : {std::pair{u"Firma"_s, u"&Firma"_s}, std::pair{u"FirmaOddeleni"_s, u"Oddělení"_s},
                                       std::pair{u"FirmaNazev"_s, u"Název"_s}, std::pair{u"FirmaJmeno"_s, u"Jméno"_s},
                                       std::pair{u"FirmaUlice"_s, u"Ulice"_s}, std::pair{u"FirmaPSC"_s, u"PSČ"_s},
                                       std::pair{u"FirmaMisto"_s, u"Místo"_s}, std::pair{u"FirmaStat"_s, u"Stát"_s},
                                       std::pair{u"FirmaICO"_s, u"IČ"_s}, std::pair{u"FirmaDIC"_s, u"DIČ"_s}})
        AddEdit(firma, h, field, label, 140);
    auto* prijemce = new QGroupBox(addrArea);
    prijemce->setObjectName(u"paPrijemce"_s);
    new QGridLayout(prijemce);
    addrLayout->addWidget(prijemce);
    m_paPrijemce = prijemce;
    for (const auto& [field, label] :
         {std::pair{u"Prijemce"_s, u"&Příjemce"_s}, std::pair{u"PrijemceOddeleni"_s, u"Oddělení"_s},
          std::pair{u"PrijemceNazev"_s, u"Název"_s}, std::pair{u"PrijemceJmeno"_s, u"Jméno"_s},
          std::pair{u"PrijemceUlice"_s, u"Ulice"_s}, std::pair{u"PrijemcePSC"_s, u"PSČ"_s},
          std::pair{u"PrijemceMisto"_s, u"Místo"_s}, std::pair{u"PrijemceStat"_s, u"Stát"_s},
          std::pair{u"TypCeny"_s, u"Sleva"_s}})
        AddEdit(prijemce, h, field, label, 140);
    // Connected once both group boxes exist, because ShowAddressPage uses both pointers. QTabBar
    // reports a current page as soon as its first tab is added, which would be too early.
    connect(m_tabSetAdresa, &QTabBar::currentChanged, this, [this](int page) { ShowAddressPage(page); });

    // The VAT page and the currency page, chosen by their tabs.
    auto* vatArea = new QWidget(HeaderArea());
    auto* vatLayout = new QVBoxLayout(vatArea);
    vatLayout->setContentsMargins(0, 0, 0, 0);
    static_cast<QGridLayout*>(HeaderArea()->layout())->addWidget(vatArea, 0, 2, 2, 1);
    m_tabSet2 = new QTabBar(vatArea);
    m_tabSet2->setObjectName(u"TabSet2"_s);
    m_tabSet2->addTab(u"&DPH"_s);
    m_tabSet2->addTab(u"&Měna"_s);
    vatLayout->addWidget(m_tabSet2);
    auto* vat = new QGroupBox(vatArea);
    vat->setObjectName(u"paDPH"_s);
    new QGridLayout(vat);
    vatLayout->addWidget(vat);
    m_paDPH = vat;
    for (const auto& [field, label] :
         {std::pair{u"SazbaDPHz"_s, u"Sazba z"_s}, std::pair{u"ZaklDPHz"_s, u"Základ z"_s},
          std::pair{u"DPHz"_s, u"DPH z"_s}, std::pair{u"SazbaDPHs"_s, u"Sazba s"_s},
          std::pair{u"ZaklDPHs"_s, u"Základ s"_s}, std::pair{u"DPHs"_s, u"DPH s"_s},
          std::pair{u"BezDane"_s, u"Bez daně"_s}, std::pair{u"CaCelkemTabDPH"_s, u"Celkem"_s}})
        AddEdit(vat, h, field, label);
    // The editor was created by the loop just above, which is why the result is used without a
    // null test. Taking the field out of that list would make this line dereference null.
    HeaderEdit(u"CaCelkemTabDPH"_s)->setReadOnly(true);
    auto* mena = new QGroupBox(vatArea);
    mena->setObjectName(u"paMena"_s);
    new QGridLayout(mena);
    vatLayout->addWidget(mena);
    m_paMena = mena;
    AddEdit(mena, h, u"Mena"_s, u"Měna"_s, 40);
    AddEdit(mena, h, u"Kurz"_s, u"Kurz"_s);
    AddEdit(mena, h, u"Celkem"_s, u"Celkem"_s);
    AddEdit(mena, h, u"CaKurzMnTxt"_s, QString())->setReadOnly(true);
    // Where the company keeps no foreign currencies, any page asked for becomes 0, so the currency
    // panel cannot appear even if its tab is somehow chosen. The company is asked at each change,
    // not once at construction.
    connect(m_tabSet2, &QTabBar::currentChanged, this,
            [this](int page) { ShowVatOrCurrencyPage(ObjDm().GetFirmaPouzitCiziMeny() ? page : 0); });
    QGroupBox* total = AddGroup(HeaderArea(), u" Celkem "_s, 2, 2);
    AddEdit(total, h, u"CelkemVlastni"_s, u"Celkem"_s);
    AddEdit(total, h, u"CaSumZakladDPH"_s, u"bez daně"_s)->setReadOnly(true);
    if (TFDBEdit* e = HeaderEdit(u"CelkemVlastni"_s)) {
        e->setReadOnly(true);
        // With ClickFocus the total can still be clicked, for instance to copy it, but the Tab key
        // passes it by.
        e->setFocusPolicy(Qt::ClickFocus);
    }

    // Enter in the partner: a known partner skips its address; a nameless
    // one skips to the state or the breakdown.
    const auto firstFocusable = [this](const QStringList& fields) -> QWidget* {
        // Returns the first of the named editors that can take the focus at this moment, so the
        // order of the list is the order of preference. Null means that none can, and the callers
        // then leave the usual next control alone.
        for (const QString& f : fields)
            if (TFDBEdit* e = HeaderEdit(f); e && documents::forms::CanTakeFocus(e))
                return e;
        return nullptr;
    };
    // Changes next just when the partner is found; for an unknown code Enter goes on to the
    // following editor, so that the address can be typed in.
    HeaderEdit(u"Firma"_s)->OnKeyEnterPress = [firstFocusable](QWidget*, QWidget*& next) {
        if (ObjDm().PartnerExists(ObjDm().taObjH.FieldByName(u"Firma"_s)->AsString()))
            if (QWidget* w = firstFocusable({u"Stav"_s, u"Stredisko"_s}))
                next = w;
    };
    HeaderEdit(u"FirmaJmeno"_s)->OnKeyEnterPress = [firstFocusable](QWidget*, QWidget*& next) {
        TFTable& hh = ObjDm().taObjH;
        // One filled name is enough to stay with the usual order and go on through the address.
        // With both the name and the person empty there is no address to fill in, so the focus
        // jumps ahead.
        if (!hh.FieldByName(u"FirmaNazev"_s)->AsString().isEmpty() ||
            !hh.FieldByName(u"FirmaJmeno"_s)->AsString().isEmpty())
            return;
        if (QWidget* w = firstFocusable({u"Stav"_s, u"Stredisko"_s, u"Vykon"_s, u"Zakazka"_s}))
            next = w;
    };

    // The texts above and below the lines, on the page of their tab.
    auto* texts = new QWidget(ItemDetailArea());
    texts->setObjectName(u"paTexty"_s);
    auto* textsLayout = new QVBoxLayout(texts);
    textsLayout->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(u"Text nad položkami / text pod položkami"_s, texts);
    textsLayout->addWidget(caption);
    auto* splitter = new QSplitter(Qt::Vertical, texts);
    m_meTextNad = new QPlainTextEdit(splitter);
    m_meTextNad->setObjectName(u"meTextNad"_s);
    m_meTextPod = new QPlainTextEdit(splitter);
    m_meTextPod->setObjectName(u"meTextPod"_s);
    textsLayout->addWidget(splitter, 1);
    // The texts share the area the base class uses for an item's detail. They are shown through
    // TDocPage::Detail, the page that ObjednavkyDecl gives to the "&Texty" tab.
    static_cast<QGridLayout*>(ItemDetailArea()->layout())->addWidget(texts, 0, 0);
    for (QPlainTextEdit* memo : {m_meTextNad, m_meTextPod}) {
        memo->installEventFilter(this);
        // textChanged is also emitted when code fills a memo, not just when the user types. Code
        // that sets the text therefore turns m_followMemos off first, or MemoEdited would put the
        // order into edit state.
        connect(memo, &QPlainTextEdit::textChanged, this, [this, memo] { MemoEdited(memo); });
    }

    // The Functions menu.
    connect(AddCommand(u"miChangeGrid"_s, u"&Přepnout seznam/ položky"_s,
                       u"Přepnout mezi zobrazením seznamu  dokladů a položkami dokladu"_s, QKeySequence(Qt::Key_F7)),
            &QAction::triggered, this, &TfmSObjednavky::ChangeGrid);
    AddSeparator();
    connect(AddCommand(u"miPrenosFirmy"_s, u"Přenést firmu do adresáře"_s, {}), &QAction::triggered, this,
            &TfmSObjednavky::TransferFirmToAddressBook);
    connect(AddCommand(u"miStavObj"_s, u"Přepočet stavu objednávky"_s, {}), &QAction::triggered, this,
            &TfmSObjednavky::RecalcOrderStates);
    connect(AddCommand(u"miTestVyrizeni"_s, u"Zobrazit chybějící skladové položky"_s, {}), &QAction::triggered, this,
            &TfmSObjednavky::ShowMissingStockItems);
    connect(AddCommand(u"miSeznamFaktur"_s, u"Seznam faktur s položkami objednávky"_s, {}), &QAction::triggered, this,
            &TfmSObjednavky::ShowInvoicesOfOrderLines);
    AddSeparator();
    connect(AddCommand(u"miObjOdeslat"_s, u"Odeslání objednávky (XML)"_s, {}), &QAction::triggered, this,
            &TfmSObjednavky::SendOrdersAsXml);
    connect(AddCommand(u"miImportObjednavky"_s, u"Import objednávky (XML)"_s, {}), &QAction::triggered, this,
            &TfmSObjednavky::ImportOrdersFromXml);
    connect(AddCommand(u"miOtevriFakt"_s, u"Otevřít fakturu"_s, {}), &QAction::triggered, this,
            &TfmSObjednavky::OpenOrderInvoice);

    SetCsvCommandCaptions(*this);
    FDBGrid1()->setObjectName(u"FDBGrid1"_s);
}

// FormDestroy removes the hooks as well; this call covers a window destroyed without it, and
// RemoveHooks does nothing the second time.
TfmSObjednavky::~TfmSObjednavky() { RemoveHooks(); }

// Searches the header's children anew on each call and returns the first editor that matches both
// the data source and the field. The result is null when the field has no editor, so most callers
// test it.
TFDBEdit* TfmSObjednavky::HeaderEdit(const QString& field) const
{
    for (TFDBEdit* e : HeaderArea()->findChildren<TFDBEdit*>())
        if (e->DataSource() == &ObjDm().dsObjH && e->DataField() == field)
            return e;
    return nullptr;
}

// Settings are kept per company: the form's name, a hyphen and the company's mark. Form "F" with
// company "01" gives the section "F-01"; without a company the section is "F-". ReadSettings and
// WriteSettings both take the section from here and so stay in step.
QString TfmSObjednavky::GetIniSection()
{
    const auto* firma = dynamic_cast<const data::TBoFirma*>(data::CurrentFirma());
    return GetFormIniName() + u'-' + (firma ? firma->Oznaceni() : QString());
}

// Gives the document type of the series chosen in the tree, or an empty string when no series is
// chosen, the table is closed or the series is not found. Callers must accept the empty result as
// "neither type".
QString TfmSObjednavky::SelectedSeriesType() const
{
    const QString rada = ledger::NodeRada(twNavig()->currentItem());
    dataset::TTable& series = NavigatorTable();
    if (rada.isEmpty() || !series.Active() || !series.FindField(u"TypDokladu"_s))
        return QString();
    // Locate runs just when the table stands on another series, because it moves the table's
    // current row. The method is const for the window, yet the navigator's table may have moved
    // after the call.
    if (series.FieldByName(u"Rada"_s)->AsString() != rada && !series.Locate(u"Rada"_s, rada))
        return QString();
    return series.FieldByName(u"TypDokladu"_s)->AsString();
}

// --- creation -------------------------------------------------------------------------------------------------

void TfmSObjednavky::FormCreate()
{
    // Following is off before the base class creates the window, since its work may already load
    // records and fill the memos; those changes must not start an edit.
    m_textsLoadAllowed = true;
    m_followMemos = false;
    TfmCDocWindow::FormCreate();
    // The states' colours in both grids. The painted row's values are those
    // the grid's model already read for the row (a read of its own per cell
    // would seek the row's position in the view anew each time).
    const auto rowValue = [](TFDBGrid* grid, TFTable& t, int row, const std::function<void()>& read) {
        const dataset::TDataSetModel* model = grid->DataSetModel();
        // Rows are coloured just while the table is browsed and the grid's model really shows this
        // table. In any other state read is not called, the colour stays invalid and the row is
        // painted as usual.
        if (t.State() != TDataSetState::dsBrowse || !model || model->DataSet() != &t)
            return;
        // The current row is read straight from the table's fields. The other rows are read from
        // the buffer the model holds for them, with the table's fields pointed at that buffer for
        // the duration of read, so painting does not move the table.
        if (row == model->CurrentRow()) {
            read();
            return;
        }
        dataset::GuardedCall([&] {
            if (const dataset::TRecordBuffer* rec = model->RowRecord(row))
                t.WithRecord(*rec, read);
        });
    };
    for (TFDBGrid* grid : {FDBGrid1(), FDBGrid2()}) {
        // The handler serves both grids and picks the table by the grid that calls it. Highlighted
        // cells keep their selection colour, and the test of dmS covers painting after the data
        // module is gone.
        grid->OnCalcCellColor = [this, rowValue](TFDBGrid* g, int, int row, bool& highlighted, bool,
                                                 QColor& background) {
            if (highlighted || !dmS)
                return;
            TFTable& t = g == FDBGrid1() ? dmS->taObjH : dmS->taObjP;
            QColor colour;
            rowValue(g, t, row, [&] { colour = ObjStavBackground(t.FieldByName(u"Stav"_s)->AsString()); });
            if (colour.isValid())
                background = colour;
        };
    }
    // An order still being worked on in red, except while it is inserted.
    FDBGrid1()->OnCalcCellTextColor = [rowValue](TFDBGrid* g, int, int row, QColor& color) {
        if (!dmS)
            return;
        TFTable& t = dmS->taObjH;
        QColor red;
        rowValue(g, t, row, [&] {
            red = ObjRowTextColor(t.FieldByName(u"Rozpracovano"_s)->AsBoolean(), t.State() == TDataSetState::dsInsert);
        });
        if (red.isValid())
            color = red;
    };
    // The company's layout is applied before the hooks go in, and the two pages are then set
    // explicitly, because a tab bar that already stands on page 0 sends no signal.
    FirmaChanged();
    ShowVatOrCurrencyPage(0);
    ShowAddressPage(0);
    // The earlier hooks are remembered for RemoveHooks. The flag prevents a second installation,
    // which would record this window as its own predecessor and lose the real one.
    if (!m_hooksInstalled) {
        m_previousHooks = warehouse::SetObjWindowHooks(this);
        m_hooksInstalled = true;
    }
    // From here on typing in a memo edits the order. The texts are loaded as the last step;
    // LoadOrderTexts suspends following by itself while it fills the memos.
    m_followMemos = true;
    LoadOrderTexts();
}

void TfmSObjednavky::FormDestroy()
{
    // The hooks go first, so that the order rules cannot call into a window the base class has
    // begun to take down.
    RemoveHooks();
    TfmCDocWindow::FormDestroy();
}

void TfmSObjednavky::RemoveHooks()
{
    if (!m_hooksInstalled)
        return;
    // The flag is cleared first, which makes repeated calls harmless. The earlier hooks are put
    // back only while this window is still the installed one; if another object has taken over in
    // the meantime, its hooks stay.
    m_hooksInstalled = false;
    if (warehouse::ObjWindowHooks() == this)
        warehouse::SetObjWindowHooks(m_previousHooks);
    m_previousHooks = nullptr;
}

void TfmSObjednavky::FormActivate()
{
    TfmCDocWindow::FormActivate();
    // The order-header checks and the question before a line of a posted
    // stock document is changed (the line rules of stock documents) are on
    // again whenever the window comes to the front, whatever work left them off.
    if (dmS) {
        dmS->ObjHeaderRules = true;
        dmS->SOItemRules = true;
    }
}

void TfmSObjednavky::AdaptLayout()
{
    SetTopPanelHeight(300);
    SetColumns(FDBGrid1(), {u"DokladS"_s, u"Datum"_s, u"Text"_s, u"Firma"_s, u"FirmaNazev"_s, u"FirmaUlice"_s,
                            u"Prijemce"_s, u"Stav"_s, u"CelkemVlastni"_s});
    SetColumns(FDBGrid2(), {u"PolozkaSkladu"_s, u"Text"_s, u"Mnozstvi"_s, u"Jednotka"_s, u"JednCena"_s, u"CaCelkem"_s,
                            u"SazbaDPH"_s, u"Dodano"_s, u"Stav"_s, u"CaStavNazev"_s});
}

// --- the order rules' window hooks --------------------------------------------------------------------------

TDataSet* TfmSObjednavky::SeriesTable()
{
    // The series table is offered just while the headers are linked to the navigator. Otherwise
    // its current row says nothing about the orders shown, so null is returned and the caller has
    // to cope without a series.
    if (!dmS || ObjDm().taObjH.MasterSource() != &NavigatorSource())
        return nullptr;
    return &NavigatorTable();
}

// Empties both memos and then offers the company's default texts. The loaded copies stay empty
// even when a default is filled in, so the default counts as a change: the first Escape in that
// memo takes it away, and only the next one cancels the record.
void TfmSObjednavky::ResetTexts()
{
    const bool follow = std::exchange(m_followMemos, false);
    m_meTextNad->clear();
    m_meTextPod->clear();
    m_loadedNad.clear();
    m_loadedPod.clear();
    m_followMemos = follow;
    SetDefaultOrderTexts();
}

// Writes the memos to the text store and keeps the header's keys up to date. It acts only while
// the header is edited and no import or template holds storing back, because then the memos show
// another order's texts.
void TfmSObjednavky::StoreTexts(TDataSet& header)
{
    if (!data::dmLsys || !ObjEditing(header) || m_holdStore)
        return;
    const bool inserting = header.State() == TDataSetState::dsInsert;
    const std::pair<QPlainTextEdit*, const QString*> memos[] = {{m_meTextNad, &m_loadedNad},
                                                                {m_meTextPod, &m_loadedPod}};
    const QString keys[] = {u"TextNahoruKlic"_s, u"TextDoluKlic"_s};
    for (int i = 0; i < 2; ++i) {
        const QString text = memos[i].first->toPlainText();
        TField* key = header.FieldByName(keys[i]);
        // In an edit just the changed texts are written: loaded "A" and memo "A" is skipped, while
        // loaded "A" and an emptied memo is written as empty. A new record has no earlier text to
        // compare with, so there an empty memo is skipped only if its key is null too.
        if (!inserting && text == *memos[i].second)
            continue;
        if (inserting && text.isEmpty() && key->IsNull())
            continue;
        // A false result leaves no stored text to point to, so the key is cleared instead of
        // keeping its old value.
        if (!data::dmLsys->WriteMemoText(key, text))
            key->Clear();
    }
    // The stored texts become the new point of comparison, so another store within the same edit
    // finds nothing changed, and Escape returns to these texts.
    m_loadedNad = m_meTextNad->toPlainText();
    m_loadedPod = m_meTextPod->toPlainText();
}

bool TfmSObjednavky::ActiveControlIsEdit()
{
    QWidget* focus = QApplication::focusWidget();
    // The ancestor test limits the answer to this window; a data editor focused in another window
    // gives false. Having no focus at all is covered too, as qobject_cast of null is null.
    return qobject_cast<TFDBEdit*>(focus) && isAncestorOf(focus);
}

void TfmSObjednavky::FocusEditor(const QString& fieldName)
{
    // A field without an editor, or one whose editor cannot take the focus now, is passed over
    // silently, so the rules may name any field.
    if (TFDBEdit* e = HeaderEdit(fieldName); e && documents::forms::CanTakeFocus(e))
        TfmCDocWindow::FocusEditor(e, true);
}

// --- texts -----------------------------------------------------------------------------------------------------------

void TfmSObjednavky::LoadOrderTexts()
{
    // Loading is barred while MemoEdited starts an edit and while an import or a template runs.
    // Without the bar, the change of state would reach this method and overwrite what the user has
    // just typed.
    if (!m_textsLoadAllowed || !dmS || !data::dmLsys)
        return;
    TFTable& h = ObjDm().taObjH;
    // A record being inserted is left out: its memos hold the defaults from ResetTexts and must
    // not be replaced by texts read through keys that are not set yet.
    if (!h.Active() || (h.State() != TDataSetState::dsBrowse && h.State() != TDataSetState::dsEdit))
        return;
    const bool follow = std::exchange(m_followMemos, false);
    QString nad, pod;
    // With no order in the list both strings stay empty, so the memos are cleared rather than left
    // showing the previous order's texts.
    if (!h.IsEmpty()) {
        data::dmLsys->ReadMemoText(h.FieldByName(u"TextNahoruKlic"_s), nad);
        data::dmLsys->ReadMemoText(h.FieldByName(u"TextDoluKlic"_s), pod);
    }
    // setPlainText throws away the cursor position and the undo history, so an unchanged text is
    // left alone.
    if (m_meTextNad->toPlainText() != nad)
        m_meTextNad->setPlainText(nad);
    if (m_meTextPod->toPlainText() != pod)
        m_meTextPod->setPlainText(pod);
    m_loadedNad = nad;
    m_loadedPod = pod;
    m_followMemos = follow;
}

void TfmSObjednavky::StoreOrderTexts()
{
    if (dmS && ObjEditing(ObjDm().taObjH))
        StoreTexts(ObjDm().taObjH);
}

// Fills in the company's standard texts, and just into memos that are empty, so it never replaces
// something already there. A closed company table, a missing field or a null key leaves the memo
// empty.
void TfmSObjednavky::SetDefaultOrderTexts()
{
    if (!data::dmLsys || !ledger::dmL || !ObjFirmaOpen())
        return;
    const bool follow = std::exchange(m_followMemos, false);
    TFTable& firma = ledger::dmL->taFirma;
    const std::pair<QPlainTextEdit*, const char*> memos[] = {{m_meTextNad, "ObjTextNadKlic"},
                                                             {m_meTextPod, "ObjTextPodKlic"}};
    for (const auto& [memo, key] : memos) {
        TField* f = firma.Active() ? firma.FindField(QString::fromLatin1(key)) : nullptr;
        QString text;
        if (memo->toPlainText().isEmpty() && f && !f->IsNull() && data::dmLsys->ReadMemoText(f, text))
            memo->setPlainText(text);
    }
    m_followMemos = follow;
}

void TfmSObjednavky::MemoEdited(QPlainTextEdit* memo)
{
    Q_UNUSED(memo);
    if (!m_followMemos || !dmS)
        return;
    TFTable& h = ObjDm().taObjH;
    // Only the first keystroke on a browsed order needs work; once the record is in edit or insert
    // state, the memo changes are picked up by StoreTexts. With no order shown there is nothing to
    // edit.
    if (!h.Active() || h.IsEmpty() || h.State() != TDataSetState::dsBrowse)
        return;
    // Typing in a memo edits the order; the memos keep what was typed.
    m_textsLoadAllowed = false;
    try {
        // Edit changes the table's state, and DataStateChanged answers dsEdit by loading the
        // texts; loading has been switched off above for that reason. Typing touches no header
        // field, so ZpusobDopravy is then written back with its own value, giving the record a
        // field write without altering what it holds.
        h.Edit();
        TField* f = h.FieldByName(u"ZpusobDopravy"_s);
        f->SetValue(f->Value());
    } catch (const dataset::EAbort&) {
        // The edit was refused. Loading must be allowed again before the call, or LoadOrderTexts
        // would return at once and the typed characters would stay in the memo of an order that is
        // not being edited.
        m_textsLoadAllowed = true;
        LoadOrderTexts();
        return;
    } catch (...) {
        m_textsLoadAllowed = true;
        throw;
    }
    m_textsLoadAllowed = true;
}

// Gives the memos the keys of a data editor while the order is edited: F9 posts it and Escape goes
// back in two steps. Returning true consumes the key, so the memo and the base class do not see
// it; everything else goes on to the base class.
bool TfmSObjednavky::eventFilter(QObject* watched, QEvent* event)
{
    auto* memo = qobject_cast<QPlainTextEdit*>(watched);
    if (memo && (memo == m_meTextNad || memo == m_meTextPod) && event->type() == QEvent::KeyPress && dmS) {
        auto* key = static_cast<QKeyEvent*>(event);
        TFTable& h = ObjDm().taObjH;
        if (ObjEditing(h) && key->key() == Qt::Key_F9 && key->modifiers() == Qt::NoModifier) {
            data::PostWithErrorMessage(h);
            return true;
        }
        if (ObjEditing(h) && key->key() == Qt::Key_Escape) {
            const QString& loaded = memo == m_meTextNad ? m_loadedNad : m_loadedPod;
            // The first Escape restores just this memo to its loaded text and selects it. With "A"
            // loaded and "AB" typed, one Escape gives "A" and a second one, finding no difference,
            // cancels the whole edit.
            if (memo->toPlainText() != loaded) {
                const bool follow = std::exchange(m_followMemos, false);
                memo->setPlainText(loaded);
                memo->selectAll();
                m_followMemos = follow;
            } else {
                h.Cancel();
                // Cancelling also has to undo the other memo, whose text is not part of the
                // cancelled record, so both are read again.
                LoadOrderTexts();
            }
            return true;
        }
    }
    return TfmCDocWindow::eventFilter(watched, event);
}

// --- company ---------------------------------------------------------------------------------------------------------

void TfmSObjednavky::FirmaChanged()
{
    if (!ObjFirmaOpen())
        return;
    // The cast gives null when the current company is of another kind or there is none; such a
    // case is not taken for a household and goes on.
    const auto* firma = dynamic_cast<const data::TBoFirma*>(data::CurrentFirma());
    if (firma && firma->IsDomacnost()) {
        // A household keeps no orders.
        FormWindow()->close();
        return;
    }
    TfmCDocWindow::FirmaChanged();
    AdaptToFirma();
}

void TfmSObjednavky::AdaptToFirma()
{
    // FirmaChanged has checked the company already; the test is repeated so that the method can
    // also be called by itself.
    if (!ObjFirmaOpen() || !dmS)
        return;
    const bool currencies = ObjDm().GetFirmaPouzitCiziMeny();
    m_tabSet2->setTabVisible(1, currencies);
    // The window returns to the VAT page on each change of company, so it is not left on a
    // currency tab that has just been hidden. The page is also shown by a direct call, because
    // setCurrentIndex sends no signal when the index stays the same.
    m_tabSet2->setCurrentIndex(0);
    ShowVatOrCurrencyPage(0);
    if (TFDBEdit* kurz = HeaderEdit(u"Kurz"_s))
        for (QLabel* label : kurz->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (label->buddy() == kurz)
                label->setText(ObjDm().GetFirmaPrepMenyPomerem() ? u"Kurz"_s : u"Kurz Eura"_s);
    AdaptSplitEdits({HeaderEdit(u"Stredisko"_s), HeaderEdit(u"Vykon"_s), HeaderEdit(u"Zakazka"_s)});
}

void TfmSObjednavky::ShowAddressPage(int page)
{
    m_paFirma->setVisible(page == 0);
    m_paPrijemce->setVisible(page == 1);
    if (m_tabSetAdresa->currentIndex() != page) {
        // The tab may differ when the page is set from code. Its signal is blocked because it
        // would call this method again for the same page.
        const QSignalBlocker block(m_tabSetAdresa);
        m_tabSetAdresa->setCurrentIndex(page);
    }
    // During creation the page is only prepared; the focus is moved just in a finished window.
    if (!IsCreated())
        return;
    if (TFDBEdit* e = HeaderEdit(page == 0 ? u"Firma"_s : u"Prijemce"_s); e && documents::forms::CanTakeFocus(e))
        e->setFocus();
}

void TfmSObjednavky::ShowVatOrCurrencyPage(int page)
{
    // QTabBar reports -1 when it has no current tab; such a value must not hide both panels.
    if (page != 0 && page != 1)
        return;
    // The focused widget is taken before the panels change, because hiding a panel makes Qt move
    // the focus off its editors, and the later tests would then look at the wrong widget.
    QWidget* focus = QApplication::focusWidget();
    const auto focusedOn = [&](std::initializer_list<const char*> fields) {
        auto* edit = qobject_cast<TFDBEdit*>(focus);
        if (!edit || edit->DataSource() != &ObjDm().dsObjH)
            return false;
        for (const char* f : fields)
            if (edit->DataField() == QLatin1String(f))
                return true;
        return false;
    };
    m_paDPH->setVisible(page == 0);
    m_paMena->setVisible(page == 1);
    if (m_tabSet2->currentIndex() != page) {
        const QSignalBlocker block(m_tabSet2);
        m_tabSet2->setCurrentIndex(page);
    }
    if (page == 0 && focusedOn({"Mena", "Kurz", "Celkem"})) {
        if (TFDBEdit* e = HeaderEdit(u"ZaklDPHz"_s))
            e->setFocus();
    } else if (page == 1 && focusedOn({"SazbaDPHz", "ZaklDPHz", "DPHz", "SazbaDPHs", "ZaklDPHs", "DPHs", "BezDane",
                                       "CelkemVlastni"})) {
        if (TFDBEdit* e = HeaderEdit(u"Mena"_s))
            e->setFocus();
    }
}

// --- framework hooks -----------------------------------------------------------------------------------------------

int TfmSObjednavky::GetTabImageIndex(int index)
{
    // The index follows the captions in ObjednavkyDecl: 1 is the order's lines, 3 its texts. Tabs
    // 0 and 2 get -1, and so does every tab when there is no order.
    TFTable& h = ObjDm().taObjH;
    if (!h.Active() || h.IsEmpty())
        return -1;
    if (index == 1)
        return h.FieldByName(u"PocetPolozek"_s)->AsInteger() > 0 ? 6 : 7;
    if (index == 3) {
        // The texts are read from the store, not from the memos, so the picture shows the saved
        // state: a text typed but not yet stored does not change it. One non-empty text of the two
        // is enough for 13.
        QString nad, pod;
        if (data::dmLsys) {
            data::dmLsys->ReadMemoText(h.FieldByName(u"TextNahoruKlic"_s), nad);
            data::dmLsys->ReadMemoText(h.FieldByName(u"TextDoluKlic"_s), pod);
        }
        return !nad.isEmpty() || !pod.isEmpty() ? 13 : 14;
    }
    return -1;
}

// Loads the last values for the current company. ZpusobUhrady is neither read here nor written in
// WriteSettings; it is remembered just while the program runs and carries over a change of
// company.
void TfmSObjednavky::ReadSettings(TExIniFile& ini)
{
    TfmCDocWindow::ReadSettings(ini);
    const QString section = GetIniSection();
    TObjednavkyLast& last = ObjednavkyLast();
    last.Datum = ini.ReadDate(section, u"LastDatum"_s, QDate::currentDate());
    last.Text = ini.ReadString(section, u"LastText"_s, QString());
    last.Stredisko = ini.ReadString(section, u"LastStredisko"_s, QString());
    last.Vykon = ini.ReadString(section, u"LastVykon"_s, QString());
    last.Zakazka = ini.ReadString(section, u"LastZakazka"_s, QString());
    last.Dovoz = ini.ReadBool(section, u"LastDovoz"_s, false);
    last.Sklad = ini.ReadString(section, u"Sklad"_s, u"00000"_s);
}

void TfmSObjednavky::WriteSettings(TExIniFile& ini)
{
    TfmCDocWindow::WriteSettings(ini);
    const QString section = GetIniSection();
    const TObjednavkyLast& last = ObjednavkyLast();
    // The date may be invalid if it was never set; today is written then, the same fallback that
    // ReadSettings and DefaultValue use.
    ini.WriteDate(section, u"LastDatum"_s, last.Datum.isValid() ? last.Datum : QDate::currentDate());
    ini.WriteString(section, u"LastText"_s, last.Text);
    ini.WriteString(section, u"LastStredisko"_s, last.Stredisko);
    ini.WriteString(section, u"LastVykon"_s, last.Vykon);
    ini.WriteString(section, u"LastZakazka"_s, last.Zakazka);
    ini.WriteBool(section, u"LastDovoz"_s, last.Dovoz);
    ini.WriteString(section, u"Sklad"_s, last.Sklad);
}

// Offers the last entered values for a few header fields and the line's warehouse, and leaves the
// rest to the data module. An invalid QVariant, meaning no default, is returned for a field of
// another table.
QVariant TfmSObjednavky::DefaultValue(TField* field)
{
    if (!field || !dmS)
        return QVariant();
    const TObjednavkyLast& last = ObjednavkyLast();
    const QString name = field->FieldName();
    if (field->DataSet() == &ObjDm().taObjH) {
        if (name == u"ZpusobUhrady"_s)
            return last.ZpusobUhrady;
        if (name == u"Text"_s)
            return last.Text;
        if (name == u"Vykon"_s)
            return last.Vykon;
        if (name == u"Stredisko"_s)
            return last.Stredisko;
        if (name == u"Zakazka"_s)
            return last.Zakazka;
        if (name == u"Datum"_s)
            return last.Datum.isValid() ? last.Datum : QDate::currentDate();
        return ObjDm().GetObjHFieldDefault(name);
    }
    if (field->DataSet() == &ObjDm().taObjP) {
        if (name == u"Sklad"_s) {
            // The only warehouse is always the default one.
            const QString only = ObjDm().OnlySklad();
            return only.isEmpty() ? last.Sklad : only;
        }
        return ObjDm().GetObjPFieldDefault(name);
    }
    return QVariant();
}

// Remembers what was last entered so that DefaultValue can offer it: an order dated 5 March makes
// the next new one start with 5 March. A null field reports no particular field as changed, so
// there is nothing to remember.
void TfmSObjednavky::DataChange(dataset::TDataSource* source, TField* field)
{
    TfmCDocWindow::DataChange(source, field);
    if (!field || !dmS)
        return;
    TObjednavkyLast& last = ObjednavkyLast();
    const QString name = field->FieldName();
    if (source == &ObjDm().dsObjH) {
        // A cleared date is not remembered, because a new order needs a usable one. The other
        // fields are remembered even when emptied, so a cleared text leads to an empty default.
        if (name == u"Datum"_s && !field->IsNull())
            last.Datum = field->AsDate();
        else if (name == u"Text"_s)
            last.Text = field->AsString();
        else if (name == u"Stredisko"_s)
            last.Stredisko = field->AsString();
        else if (name == u"Vykon"_s)
            last.Vykon = field->AsString();
        else if (name == u"Zakazka"_s)
            last.Zakazka = field->AsString();
        else if (name == u"ZpusobUhrady"_s)
            last.ZpusobUhrady = field->AsString();
    } else if (source == &ObjDm().dsObjP && name == u"Sklad"_s) {
        last.Sklad = field->AsString();
    }
}

void TfmSObjednavky::DataStateChanged(dataset::TDataSource* source)
{
    TfmCDocWindow::DataStateChanged(source);
    if (IsLoadingOrDestroying() || !dmS || source != &ObjDm().dsObjH)
        return;
    const TDataSetState state = ObjDm().taObjH.State();
    // An insert is passed over on purpose of the text rules: its memos are filled by ResetTexts,
    // and loading by the record's keys would not suit it.
    if (state == TDataSetState::dsBrowse)
        RefreshPostingState();
    else if (state == TDataSetState::dsEdit)
        LoadOrderTexts();
}

void TfmSObjednavky::DataSetChanged(TDataSet* dataSet)
{
    TfmCDocWindow::DataSetChanged(dataSet);
    if (IsLoadingOrDestroying() || !dmS)
        return;
    // The tab pictures depend on the current order through GetTabImageIndex, so the tabs are
    // repainted when the data change.
    TabSet1()->update();
    if (dataSet == &ObjDm().taObjH)
        LoadOrderTexts();
}

shell::TfmAbsMdiData* TfmSObjednavky::OpenRegisterByName(const QString& className, bool& wasOpen, bool& found,
                                                         bool create)
{
    return dynamic_cast<shell::TfmAbsMdiData*>(OpenSFormByClassName(className, wasOpen, create, found));
}

// Handles Alt+S, Alt+P and Alt+V, the letters marked in the tab captions. When the page is already
// shown, the key moves the focus into its grid. Alt has to be the sole modifier, so Ctrl+Alt
// combinations pass through.
void TfmSObjednavky::FormKeyDown(QKeyEvent* event)
{
    TfmCDocWindow::FormKeyDown(event);
    if (event->modifiers() != Qt::AltModifier)
        return;
    const std::pair<int, TDocPage> keys[] = {
        {Qt::Key_S, TDocPage::List}, {Qt::Key_P, TDocPage::Items}, {Qt::Key_V, TDocPage::AllItems}};
    for (const auto& [key, page] : keys) {
        if (event->key() != key)
            continue;
        if (CurrentPage() == page) {
            QWidget* target = page == TDocPage::List ? static_cast<QWidget*>(FDBGrid1()) : FDBGrid2();
            if (target->isVisible())
                target->setFocus();
        }
        event->accept();
        return;
    }
}

// --- commands -----------------------------------------------------------------------------------------------------

void TfmSObjednavky::UpdateCommands()
{
    TfmCDocWindow::UpdateCommands();
    if (!ObjFirmaOpen() || !dmS)
        return;
    TFTable& h = ObjDm().taObjH;
    const bool has = h.Active() && !h.IsEmpty();
    const auto text = [&](const char* name) {
        // Gives an empty string when there is no order, so the conditions below need no test of
        // their own: without an order received is false and Faktura counts as empty.
        return has ? h.FieldByName(QString::fromLatin1(name))->AsString() : QString();
    };
    // These commands follow the type of the current order, whereas sending and importing below
    // follow the series chosen in the tree, since an import needs a series even when it has no
    // orders yet.
    const bool received = text("TypDokladu") == u"O"_s;
    const QString stav = text("Stav");
    const auto set = [this](const char* name, bool visible, bool enabled) {
        if (QAction* a = Command(QString::fromLatin1(name))) {
            a->setVisible(visible);
            a->setEnabled(enabled);
        }
    };
    set("miChangeGrid", true, true);
    set("miStavObj", true, received);
    set("miSeznamFaktur", true, received && stav != u"N"_s);
    set("miTestVyrizeni", true, received && stav != u"V"_s);
    set("miOtevriFakt", true, !text("Faktura").isEmpty());
    set("miPrenosFirmy", has && text("Firma").isEmpty() && !text("FirmaPSC").isEmpty(), true);
    // With no series chosen the type is empty, which is not "O": sending is then enabled and
    // importing is not.
    const bool seriesReceived = SelectedSeriesType() == u"O"_s;
    set("miObjOdeslat", true, !seriesReceived);
    set("miImportObjednavky", true, seriesReceived);
}

// Recalculates the states of all orders or the current one. For the current one the line table may
// have to be linked to the header for the run, so its link and row are saved first and put back
// whatever the outcome.
void TfmSObjednavky::RecalcOrderStates()
{
    const int answer = MsgBoxQuestion(
        AgendaCaption(),
        u"Přepočet stavu objednávky.\nChcete aktualizovat všechny objednávky nebo jen aktuální objednávku?\n\n"
        u"Ano, budou aktualizovány všechny objednávky\nNe, bude aktualizována aktuální objednávka\n"
        u"Storno, operace bude přerušena"_s,
        MB_YESNOCANCEL);
    if (answer != IDYES && answer != IDNO) {
        MsgBoxError(AgendaCaption(), u"Operace byla přerušena uživatelem"_s);
        return;
    }
    bool ok = false;
    TFTable& p = ObjDm().taObjP;
    // The current order's state comes from its own lines: the lines follow
    // the order for the run (on the list they are not linked), and the
    // line that was current is found again afterwards.
    dataset::TDataSource* master = p.MasterSource();
    const QString masterFields = p.MasterFields();
    // Klic 0 stands for "no current line"; the search after the run is skipped then.
    const int klic = p.Active() && !p.IsEmpty() ? p.FieldByName(u"Klic"_s)->AsInteger() : 0;
    // When the lines already follow the header, or all orders are recalculated, the link is left
    // as it is.
    const bool relink = answer == IDNO && master != &ObjDm().dsObjH;
    try {
        TWaitCursorScope wait;
        if (relink) {
            p.DisableControls();
            // The source is detached before the link fields change and attached last, so the table
            // is never linked by a mixture of old and new settings. The restoring block below
            // keeps the same order.
            p.SetMasterSource(nullptr);
            p.SetMasterFields(u"DoklSRada;DoklSCislo"_s);
            p.SetMasterSource(&ObjDm().dsObjH);
        }
        ok = ObjDm().RecalcObjStav(answer == IDYES, true);
    } catch (const dataset::EAbort&) {
        ok = false;
    } catch (const std::exception&) {
        ok = false;
    }
    if (relink) {
        // Runs after a failure as well, since the handlers above only clear ok. EnableControls
        // stands outside the guarded block and pairs with the DisableControls made for the same
        // relink condition.
        dataset::GuardedCall([&] {
            p.SetMasterSource(nullptr);
            p.SetMasterFields(masterFields);
            p.SetMasterSource(master);
            if (klic != 0)
                p.Locate(u"Klic"_s, klic);
        });
        p.EnableControls();
    }
    if (ok)
        MsgBoxInfo(AgendaCaption(), u"Přepočet stavu objednávek proběhl úspěšně"_s);
    else
        MsgBoxError(AgendaCaption(), u"Přepočet stavu objednávek skončil s chybou. Opakujte později."_s);
}

void TfmSObjednavky::ShowMissingStockItems()
{
    TFTable& h = ObjDm().taObjH;
    if (!h.Active() || h.IsEmpty())
        return;
    QVariantList values;
    const QString caption =
        u"Položky přijaté objednávky %1, které nejsou aktuálně skladem"_s.arg(h.FieldByName(u"DokladS"_s)->AsString());
    try {
        if (!shell::SelectFromRecordList(
                caption,
                RecordListQuery(ObjDm().SharedDatabase(),
                                MissingStockQuery(ObjDm(), h.FieldByName(u"DoklSRada"_s)->AsString(),
                                                  h.FieldByName(u"DoklSCislo"_s)->AsString())),
                {&ObjDm().taCenik}, true, values) ||
            values.size() < 2)
            return;
    } catch (const dataset::EAbort&) {
        return;
    }
    // The price list on the chosen item, also when it was closed.
    ShowModuleSForm(u"TfmSCenik"_s);
    const TSFormEntry* entry = FindModuleSForm(u"TfmSCenik"_s);
    // The entry may be missing or have no window open; the cast of null then yields null and the
    // tree is simply left alone.
    if (auto* form = dynamic_cast<shell::TfmAbsDbNvg*>(entry && entry->Current ? entry->Current() : nullptr))
        if (QTreeWidgetItem* root = form->twNavig()->topLevelItem(0))
            form->twNavig()->setCurrentItem(root);
    TFTable& cenik = ObjDm().taCenik;
    if (!cenik.Active())
        return;
    TLocateExParams params;
    // The item is looked for regardless of the price list's link and filter, which could otherwise
    // keep the chosen item out of the search.
    params.IgnoreMaster = true;
    params.IgnoreFilter = true;
    LocateExStart(cenik, u"Sklad;PolozkaSkladu"_s, QVariant(QVariantList{values.at(0), values.at(1)}), 0, params);
    params.KeepPosition = false;
    LocateExEnd(cenik, params);
}

void TfmSObjednavky::ShowInvoicesOfOrderLines()
{
    TFTable& h = ObjDm().taObjH;
    if (!h.Active() || h.IsEmpty())
        return;
    // Shows the invoices that contain lines of this order. The chosen key comes as series and
    // number joined by a semicolon, and the callback strips it to get a designation: "AB;00012"
    // becomes "AB00012".
    SelectRecordSet(
        u"Vytvořené faktury k objednávce"_s,
        RecordListQuery(ObjDm().SharedDatabase(),
                        InvoicesOfOrderQuery(ObjDm(), h.FieldByName(u"DokladS"_s)->AsString())),
        [this](const QString& key) { OpenIssuedInvoiceOfOrder(QString(key).remove(u';')); }, u"DoklSCislo"_s,
        u"DoklSRada;DoklSCislo"_s, ObjDm().taVydaneFaktP.TableName());
}

void TfmSObjednavky::OpenIssuedInvoiceOfOrder(const QString& designation)
{
    // Stops silently when the window class is not registered; the warning below is meant for an
    // invoice that was looked for and not found.
    if (!FindModuleSForm(u"TfmSVydaneDokl"_s))
        return;
    if (!ShowSInvoiceByDoklad(u"VF"_s, designation))
        MsgBoxWarning(AgendaCaption(), u"Odpovídající doklad %1 nebyl nalezen."_s.arg(designation));
}

void TfmSObjednavky::OpenOrderInvoice()
{
    TFTable& h = ObjDm().taObjH;
    if (!h.Active() || h.IsEmpty())
        return;
    const QString faktura = h.FieldByName(u"Faktura"_s)->AsString();
    if (faktura.isEmpty())
        return;
    // A received order was invoiced by an issued invoice, an issued order
    // by a received one.
    const QString agenda = h.FieldByName(u"TypDokladu"_s)->AsString() == u"V"_s ? u"PF"_s : u"VF"_s;
    // The window asked for must match the agenda chosen above: PF belongs to TfmSPrijateDokl and
    // VF to TfmSVydaneDokl.
    if (!FindModuleSForm(agenda == u"PF"_s ? u"TfmSPrijateDokl"_s : u"TfmSVydaneDokl"_s))
        return;
    if (!ShowSInvoiceByDoklad(agenda, faktura))
        MsgBoxWarning(AgendaCaption(), u"Odpovídající doklad %1 nebyl nalezen."_s.arg(faktura));
}

// Starts a new address record from the partner typed into the order. It is left unposted, so the
// user can complete it in the address window or cancel it.
void TfmSObjednavky::TransferFirmToAddressBook()
{
    TFTable& h = ObjDm().taObjH;
    if (!h.Active() || h.IsEmpty() || !ledger::dmL)
        return;
    const auto text = [&h](const char* name) { return h.FieldByName(QString::fromLatin1(name))->AsString(); };
    if (text("FirmaNazev").isEmpty() && text("FirmaJmeno").isEmpty())
        return;
    ledger::ShowLAdresyForm();
    TFTable& a = ledger::dmL->taAdresy;
    // The table is opened here if showing the window has not done so, as Append needs an open
    // table.
    if (!a.Active())
        a.Open();
    a.Append();
    const std::pair<const char*, const char*> fields[] = {
        {"Nazev", "FirmaNazev"}, {"Oddeleni", "FirmaOddeleni"}, {"Prijmeni", "FirmaJmeno"},
        {"Ulice", "FirmaUlice"}, {"PSC", "FirmaPSC"},           {"Misto", "FirmaMisto"},
        {"Stat", "FirmaStat"},   {"ICO", "FirmaICO"},           {"DIC", "FirmaDIC"}};
    // The pairs run from target to source. The names differ in places: FirmaJmeno goes to
    // Prijmeni, so the two sides cannot be derived from one another by dropping the prefix.
    for (const auto& [target, source] : fields)
        a.FieldByName(QString::fromLatin1(target))->SetAsString(text(source));
}

// Sends the marked orders, or the current one when none is marked. The work has two phases: all
// messages are prepared first, and only then are they handed to the mail client one by one.
void TfmSObjednavky::SendOrdersAsXml()
{
    TFTable& h = ObjDm().taObjH;
    if (!h.Active() || h.IsEmpty() || !ledger::dmL || !data::dmLsys)
        return;
    std::vector<xml::TOrderKey> keys;
    const auto keyOf = [&h] {
        return xml::TOrderKey{h.FieldByName(u"DoklSRada"_s)->AsString(), h.FieldByName(u"DoklSCislo"_s)->AsString()};
    };
    if (h.MarkedRows().Count() == 0) {
        keys.push_back(keyOf());
    } else {
        // Walking through the marks moves the table's current row, so the position is saved and
        // restored, provided the bookmark is still valid.
        const dataset::TBookmark position = h.GetBookmark();
        for (bool on = h.MarkedRows().First(); on; on = h.MarkedRows().Next())
            keys.push_back(keyOf());
        if (h.BookmarkValid(position))
            h.GotoBookmark(position);
    }
    std::vector<xml::TOrderSendMessage> messages;
    try {
        TWaitCursorScope wait;
        const auto* firma = dynamic_cast<const data::TBoFirma*>(data::CurrentFirma());
        messages = xml::PrepareOrderSend(
            ObjDm(), keys,
            xml::XmlWriterSourcesOf(h, ObjDm().taObjP, *ledger::dmL, firma, *data::dmLsys, ObjDm().SharedDatabase(),
                                    data::GeneralDatabasesSet() ? &data::GeneralLocalDb() : nullptr),
            data::CurrentWorkDir(), data::XmlSchemaFileName());
    } catch (const dataset::EAbort&) {
        return;
    } catch (const std::exception& e) {
        MsgBoxError(AgendaCaption(), u"Objednávky se nepodařilo připravit k odeslání:\n%1"_s.arg(ErrorText(e)));
        return;
    }
    QStringList notes;
    // One message may carry several orders, listed in Numbers. A failure does not stop the loop;
    // remarks are collected and shown together at the end.
    for (const xml::TOrderSendMessage& m : messages) {
        const QString partner = m.Firma.isEmpty() ? m.FirmaNazev : m.Firma;
        QString messageText;
        const shell::TMailHandOver result =
            shell::HandMailToClient({m.Address, QString(), m.Body, {m.ZipFile}}, messageText);
        if (result == shell::TMailHandOver::Failed) {
            notes << u"Zprávu s objednávkami %1 (%2) se nepodařilo předat poštovnímu programu: %3"_s.arg(
                m.Numbers.join(u", "_s), partner, messageText);
            continue;
        }
        if (result == shell::TMailHandOver::HandedWithoutAttachments)
            notes << messageText;
        // A message without an address is still handed over, and the user is told to fill in the
        // recipient. After a failed hand-over this remark is skipped by the continue above.
        if (m.Address.isEmpty())
            notes << u"Firma %1 nemá v adresáři e-mailovou adresu. Doplňte adresáta ve zprávě s objednávkami %2."_s.arg(
                partner, m.Numbers.join(u", "_s));
    }
    if (!notes.isEmpty())
        MsgBoxWarning(AgendaCaption(), notes.join(u"\n"_s));
}

void TfmSObjednavky::ImportOrdersFromXml()
{
    const QString file = QFileDialog::getOpenFileName(this, u"Výběr importované objednávky"_s, QString(),
                                                      u"Importní XML soubor (*.xml)"_s);
    if (file.isEmpty())
        return;
    ImportOrdersFromFile(file);
}

// Does the import apart from choosing the file. It requires a series of received orders chosen in
// the tree, since the imported orders are put into that series, and does nothing otherwise.
void TfmSObjednavky::ImportOrdersFromFile(const QString& fileName)
{
    const QString rada = ledger::NodeRada(twNavig()->currentItem());
    if (rada.isEmpty() || SelectedSeriesType() != u"O"_s)
        return;
    std::vector<xml::TOrderImportDocument> docs;
    try {
        docs = xml::ReadOrderImportFile(fileName);
    } catch (const std::exception& e) {
        MsgBoxError(AgendaCaption(), u"Soubor %1 nelze importovat:\n%2"_s.arg(fileName, ErrorText(e)));
        return;
    }
    // choices is built in the order of docs, so choices[i] decides about docs[i]. All documents
    // start out selected.
    std::vector<TImportChoice> choices;
    for (const xml::TOrderImportDocument& d : docs)
        choices.push_back({d.Caption, true});
    int importWarehouse = 1;
    if (!SelectDocumentsToImport(u"Vyberte dokument/y pro import"_s, choices, importWarehouse))
        return;
    std::vector<xml::TOrderImportDocument> chosen;
    for (size_t i = 0; i < docs.size(); ++i)
        if (choices[i].Selected)
            chosen.push_back(docs[i]);
    if (chosen.empty())
        return;
    xml::TOrderImportOptions options;
    options.Rada = rada;
    options.ImportSkladAPolozku = importWarehouse == 1;
    const QString only = ObjDm().OnlySklad();
    // Follows the same rule as the default in DefaultValue: the sole warehouse if there is just
    // one, else the one last used.
    options.DefaultSklad = only.isEmpty() ? ObjednavkyLast().Sklad : only;
    QStringList failed;
    {
        TWaitCursorScope wait;
        // During the import the memos still show the order that was current before. Holding the
        // store keeps their texts out of the imported orders, and barring the load keeps the memos
        // from being refilled for each record. The previous values are restored on both ways out.
        const bool held = std::exchange(m_holdStore, true);
        const bool load = std::exchange(m_textsLoadAllowed, false);
        try {
            failed = xml::ImportOrderDocuments(ObjDm(), chosen, options);
        } catch (...) {
            m_holdStore = held;
            m_textsLoadAllowed = load;
            throw;
        }
        m_holdStore = held;
        m_textsLoadAllowed = load;
    }
    // Loading was barred throughout the import, so the memos are brought to the now current order
    // once, after the flag is back.
    LoadOrderTexts();
    if (!failed.isEmpty())
        ShowTextDialog(u"Chyby v importu objednávek"_s, failed.join(u'\n'));
    else
        MsgBoxInfo(AgendaCaption(), u"Import objednávek proběhl bez chyb."_s);
}

// --- templates -------------------------------------------------------------------------------------------------------

QString TfmSObjednavky::GetRecordAsTemplate()
{
    if (!dmS)
        return QString();
    QWidget* focus = QApplication::focusWidget();
    // A line template is made only when the line grid of the items page has the focus; anywhere
    // else the whole order is meant. GetTemplateDefaultName uses the same test, so the name
    // offered fits the content.
    const bool line = CurrentPage() == TDocPage::Items && focus == FDBGrid2();
    return ObjTemplateText(ObjDm(), line, m_meTextNad->toPlainText(), m_meTextPod->toPlainText());
}

QString TfmSObjednavky::GetTemplateDefaultName()
{
    QWidget* focus = QApplication::focusWidget();
    if (CurrentPage() == TDocPage::Items && focus == FDBGrid2() && ObjDm().taObjP.Active())
        return u"položka "_s + ObjDm().taObjP.FieldByName(u"Text"_s)->AsString();
    return ObjDm().taObjH.Active() ? ObjDm().taObjH.FieldByName(u"Text"_s)->AsString() : QString();
}

void TfmSObjednavky::ApplyTemplateText(const QString& text)
{
    if (!dmS || text.isEmpty())
        return;
    try {
        // A leading "@" marks the template of a line, which is added to the current order and
        // needs no series. Any other text describes a whole order.
        if (text.startsWith(u'@')) {
            ApplyObjItemTemplate(ObjDm(), text);
            return;
        }
        const QString rada = ledger::NodeRada(twNavig()->currentItem());
        if (rada.isEmpty()) {
            MsgBoxWarning(AgendaCaption(),
                          u"Nový doklad podle vzoru lze uložit pouze do konkrétní řady dokladů. "
                          u"Vyberte řadu v obsahu (Alt+B)."_s);
            return;
        }
        TWaitCursorScope wait;
        // As in the import, the memos belong to the order shown before, so they are neither stored
        // into the new order nor reloaded until it is complete. Both flags are also reset in each
        // handler; left as they are, later texts would no longer load or be saved.
        m_textsLoadAllowed = false;
        m_holdStore = true;
        ApplyObjTemplate(ObjDm(), text, rada);
        m_holdStore = false;
        m_textsLoadAllowed = true;
        LoadOrderTexts();
    } catch (const dataset::EAbort&) {
        m_holdStore = false;
        m_textsLoadAllowed = true;
    } catch (const std::exception& e) {
        m_holdStore = false;
        m_textsLoadAllowed = true;
        MsgBoxError(AgendaCaption(), u"Nastala chyba: \n%1"_s.arg(ErrorText(e)));
    }
}

// --- lookups
// -----------------------------------------------------------------------------------------------------------

QString TfmSObjednavky::ChooseLineUnit()
{
    TFTable& p = ObjDm().taObjP;
    warehouse::TSRecord units;
    if (!ObjDm().GetCenikJednotky(p.FieldByName(u"Sklad"_s)->AsString(), p.FieldByName(u"PolozkaSkladu"_s)->AsString(),
                                  units))
        return QString();
    const TUnitChoice c =
        PriceListUnits(units.Text(u"Jednotka"_s), units.Text(u"Jednotka1"_s), units.Float(u"MnozstviJ1"_s),
                       units.Text(u"Jednotka2"_s), units.Float(u"MnozstviJ2"_s));
    int row = -1;
    // The rows offered in Pairs are matched to Units by position. The row starts at -1 and is
    // checked against both ends before it is used as an index.
    if (c.Units.isEmpty() || !SelectFromPairList(u"Vyberte jednotku"_s, c.Pairs, row) || row < 0 ||
        row >= c.Units.size())
        return QString();
    return c.Units.at(row);
}

// Returns 0.0 for "nothing chosen". The caller tests for exactly that, so choosing a price that is
// itself zero leaves the line unchanged too.
double TfmSObjednavky::ChooseLinePrice()
{
    TFTable& p = ObjDm().taObjP;
    warehouse::TSCenikCeny ceny;
    double cenaMC = 0;
    if (!ObjDm().GetCenikCeny(p.FieldByName(u"Sklad"_s)->AsString(), p.FieldByName(u"PolozkaSkladu"_s)->AsString(),
                              ceny, cenaMC))
        return 0.0;
    const TField* units = p.FindField(u"ZaklJednVJedn"_s);
    // The listed prices are multiplied by the number of base units in the line's unit. With 12
    // pieces in a box and a price of 5.00, the box is offered at 60.00. A missing or null count
    // stands for 1, so the price is offered as it is.
    const double perUnit = units && !units->IsNull() ? units->AsFloat() : 1.0;
    std::vector<double> values;
    const QStringList pairs = ObjLinePrices(ceny, perUnit, values);
    int row = -1;
    if (!SelectFromPairList(u"Zvolte cenu"_s, pairs, row) || row < 0 || row >= static_cast<int>(values.size()))
        return 0.0;
    return values[static_cast<size_t>(row)];
}

void TfmSObjednavky::ShowLineStockInfo()
{
    TFTable& p = ObjDm().taObjP;
    double mnozstvi = 0, minimum = 0, objednano = 0, rezervace = 0, blokace = 0;
    if (!ObjDm().GetCenikStavy(p.FieldByName(u"Sklad"_s)->AsString(), p.FieldByName(u"PolozkaSkladu"_s)->AsString(),
                               mnozstvi, minimum, objednano, rezervace, blokace))
        return;
    int row = -1;
    ShowPairList(u"Stav Skladu"_s, StockStatePairs(mnozstvi, minimum, objednano, rezervace, blokace), row);
}

// Tells whether the lookup was called on the given header field, either in the list grid's
// selected column or in the header editor that has the focus. An editor bound to another data
// source does not count, even with the same field name.
bool TfmSObjednavky::LookupIn(const QString& field) const
{
    QWidget* focus = QApplication::focusWidget();
    if (focus == FDBGrid1()) {
        const TField* f = FDBGrid1()->SelectedField();
        return f && f->FieldName() == field;
    }
    auto* edit = qobject_cast<TFDBEdit*>(focus);
    return edit && edit->DataSource() == &ObjDm().dsObjH && edit->DataField() == field;
}

// Lets the user pick one of the partner's addresses and copies it into the order. Returns false,
// with the order untouched, when nothing is chosen. A refused edit leaves as EAbort, which
// OpenFieldLookup catches.
bool TfmSObjednavky::RefineAddress(const QString& firma, const QStringList& targets)
{
    QVariantList values;
    if (!shell::SelectFromRecordList(u"Upřesněte adresu firmy: "_s + ObjDm().PartnerCaption(firma),
                                     RecordListQuery(ObjDm().SharedDatabase(), ObjDm().PartnerAddressesQuery(firma)),
                                     {&ObjDm().taObjH}, false, values))
        return false;
    TFTable& h = ObjDm().taObjH;
    if (h.State() == TDataSetState::dsBrowse)
        h.Edit();
    // Values go to the targets by position, so the target lists in OpenFieldLookup must keep the
    // order of the columns of PartnerAddressesQuery. The shorter of the two lists sets how many
    // are copied.
    for (int i = 0; i < targets.size() && i < values.size(); ++i)
        h.FieldByName(targets.at(i))->SetValue(values.at(i));
    if (TFDBEdit* e = HeaderEdit(u"Stav"_s); e && documents::forms::CanTakeFocus(e))
        e->setFocus();
    return true;
}

void TfmSObjednavky::DataImport()
{
    if (dmS)
        RunDocumentCsvImport(*this, &ObjDm().taObjH, &ObjDm().taObjP);
}

void TfmSObjednavky::DataExport()
{
    if (dmS)
        RunDocumentCsvExport(*this, &ObjDm().taObjP);
}

// Pairs the fields of a register with those of the order by position: for a postcode, PSC goes
// with FirmaPSC and Obec with FirmaMisto, so choosing a place fills both. For any other
// combination the two strings stay as the caller passed them.
void TfmSObjednavky::MapLookupFields(const QString& formClass, TField* field, QString& registerFields,
                                     QString& callerFields)
{
    if (!dmS || !field)
        return;
    const QString name = field->FieldName();
    if (formClass.compare(u"TfmGObce"_s, Qt::CaseInsensitive) == 0 && field->DataSet() == &ObjDm().taObjH &&
        name == u"FirmaPSC"_s) {
        registerFields = u"PSC;Obec"_s;
        callerFields = u"FirmaPSC;FirmaMisto"_s;
    } else if (formClass.compare(u"TfmSCenik"_s, Qt::CaseInsensitive) == 0 && field->DataSet() == &ObjDm().taObjP &&
               name == u"PolozkaSkladu"_s) {
        registerFields = u"Sklad;PolozkaSkladu"_s;
        callerFields = u"Sklad;PolozkaSkladu"_s;
    }
}

bool TfmSObjednavky::EditFieldByCalculator(TField* field)
{
    // A locked header and every other field go the common way.
    TFTable& h = ObjDm().taObjH;
    if (!field || !dmS || field->DataSet() != &h || !AreEditorsUnlocked() || h.IsEmpty() ||
        !documents::forms::IsVatCalculatorField(field))
        return TfmCDocWindow::EditFieldByCalculator(field);
    // The fields can be changed only while the order is edited: the edit
    // starts first (with its rights and period checks) and is given up
    // again when the calculator writes nothing.
    const bool started = h.State() == TDataSetState::dsBrowse;
    if (started)
        h.Edit();
    const bool written = documents::forms::EditVatFieldByCalculator(field, u"Datum"_s);
    // Only an edit begun here is cancelled. If the user was already editing the order, it stays
    // open with the other changes in it.
    if (!written && started && h.State() == TDataSetState::dsEdit)
        h.Cancel();
    return written;
}

// Tries the lookups from the most specific to the common one: the columns of a line, then the
// addresses of the partner and the recipient, and finally the base class. True means that the key
// was dealt with, even if the user chose nothing; otherwise a second lookup would open after a
// cancelled one.
bool TfmSObjednavky::OpenFieldLookup()
{
    if (!dmS || !ObjDm().taObjH.Active())
        return TfmCDocWindow::OpenFieldLookup();
    QWidget* focus = QApplication::focusWidget();
    if (CurrentPage() == TDocPage::AllItems && focus == FDBGrid2()) {
        MsgBoxInfo(AgendaCaption(), u"Navigátor nelze použít pokud není povolen zápis do údaje"_s);
        return true;
    }
    TFTable& p = ObjDm().taObjP;
    // A line without a stock item has no units, prices or stock to offer, so it skips this block.
    if (focus == FDBGrid2() && p.Active() && !p.IsEmpty() && CurrentPage() == TDocPage::Items &&
        !p.FieldByName(u"PolozkaSkladu"_s)->AsString().isEmpty()) {
        const TField* column = FDBGrid2()->SelectedField();
        const QString name = column ? column->FieldName() : QString();
        const auto store = [&p](const QString& field, const QVariant& value) {
            // The edit starts only once a value has been chosen, so a cancelled choice leaves the
            // line in its browse state.
            if (!ObjEditing(p))
                p.Edit();
            p.FieldByName(field)->SetValue(value);
        };
        if (name == u"Jednotka"_s) {
            if (const QString unit = ChooseLineUnit(); !unit.isEmpty())
                store(u"Jednotka"_s, unit);
            return true;
        }
        if (name == u"JednCena"_s) {
            if (const double price = ChooseLinePrice(); price != 0.0)
                store(u"JednCena"_s, price);
            return true;
        }
        if (name == u"Mnozstvi"_s) {
            ShowLineStockInfo();
            return true;
        }
    }
    TFTable& h = ObjDm().taObjH;
    const QString firma = h.FieldByName(u"Firma"_s)->AsString();
    const QString prijemce = h.FieldByName(u"Prijemce"_s)->AsString();
    try {
        if (!firma.isEmpty() && LookupIn(u"FirmaUlice"_s)) {
            RefineAddress(firma, {u"FirmaUlice"_s, u"FirmaPSC"_s, u"FirmaMisto"_s, u"FirmaOddeleni"_s});
            return true;
        }
        // The recipient is refined from the Prijemce column in the list but from the PrijemceUlice
        // editor in the header. The partner above uses FirmaUlice in both places.
        const bool onPrijemce = focus == FDBGrid1() ? LookupIn(u"Prijemce"_s) : LookupIn(u"PrijemceUlice"_s);
        if (!prijemce.isEmpty() && onPrijemce) {
            RefineAddress(prijemce, {u"PrijemceUlice"_s, u"PrijemcePSC"_s, u"PrijemceMisto"_s, u"PrijemceOddeleni"_s});
            return true;
        }
    } catch (const dataset::EAbort&) {
        return true;
    }
    return TfmCDocWindow::OpenFieldLookup();
}

// --- opening
// ----------------------------------------------------------------------------------------------------------

bool ShowSObjednavkyForm()
{
    // True means that the window already existed and was brought to front. False covers both a
    // window just created and one that could not be, so the result does not tell whether creation
    // succeeded.
    if (fmSObjednavky) {
        fmSObjednavky->ShowAndActivate();
        return true;
    }
    // The constructor and the window's methods use both modules directly, so no window is created
    // without them.
    if (!dmS || !ledger::dmL)
        return false;
    TWaitCursorScope wait;
    try {
        fmSObjednavky = shell::CreateForm<TfmSObjednavky>();
    } catch (const dataset::EAbort&) {
        // The refusal was shown.
    }
    return false;
}

// Makes the window reachable by its class name and through the agenda's command. The second
// function reads fmSObjednavky at each call, so the table of windows sees the current window, or
// null when there is none.
void RegisterObjednavkyForm()
{
    RegisterModuleSForm(u"TfmSObjednavky"_s,
                        {ShowSObjednavkyForm, [] { return static_cast<shell::TfmAbs*>(fmSObjednavky.data()); }});
    shell::RegisterAgendaCommand(warehouse::WarehouseAgenda("TfmSObjednavky"), [] { ShowSObjednavkyForm(); });
}

// Replaces both registrations with empty ones under the same keys, so the names here must stay the
// same as in RegisterObjednavkyForm.
void UnregisterObjednavkyForm()
{
    shell::RegisterAgendaCommand(warehouse::WarehouseAgenda("TfmSObjednavky"), {});
    RegisterModuleSForm(u"TfmSObjednavky"_s, {});
}

}  // namespace pelorn::invoicing::forms
