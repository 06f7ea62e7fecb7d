/*
 * Runs the window for stock documents over the header table taSklOperH and the item table
 * taSklOperP of the invoicing data module. The constructor lays out the controls; FirmaChanged
 * fits them to the company, while DataChange and DataSetChanged fit them to the current document
 * and renew the field locks. Entered values are remembered in the SklOperLast record, offered
 * again by DefaultValue and kept per company in the settings file. The commands lead from a
 * document to its invoice, order, serial numbers, Intrastat records and address book.
 * ShowSklOperForm keeps one window, held in fmSklOper.
 */
#include "warehouse/forms/QFSklOper.h"

#include "warehouse/data/QSAgendas.h"
#include "warehouse/forms/QFSInvAsk.h"

#include "data/DataModUtils.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "foundation/FErrors.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRecordLocate.h"
#include "foundation/QGGenUtilsData.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "invoicing/data/DataModS.h"
#include "invoicing/data/QSIntrastat.h"
#include "invoicing/forms/QFSPrijateDokl.h"
#include "invoicing/forms/QFSSetupIntra.h"
#include "invoicing/forms/QFSVydaneDokl.h"
#include "invoicing/forms/QFSelect.h"
#include "invoicing/forms/QSFormServices.h"
#include "invoicing/forms/QSkladPickers.h"
#include "ledger/data/DataModL.h"
#include "ledger/forms/QFLAdresy.h"
#include "ledger/forms/QLNavigator.h"
#include "ledger/forms/QLWindowHelpers.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/ErrorBoundary.h"
#include "platform/dataset/TField.h"
#include "framework/QFAbsDbStatus.h"
#include "framework/QFRecordList.h"
#include "framework/QFShowRTF.h"
#include "framework/QFormServices.h"
#include "framework/QMainCommandRegistry.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTableWidget>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

#include <optional>
#include <utility>

namespace pelorn::warehouse::forms {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;
using documents::forms::TDocWindowDecl;
using invoicing::TdmS;
using namespace Qt::Literals::StringLiterals;

// Becomes null by itself when the window is destroyed, so ShowSklOperForm can tell an open window
// from a gone one.
QPointer<TfmSklOper> fmSklOper;

namespace {

// Dereferences the module without a test, so code that may run without it has to check
// invoicing::dmS first.
TdmS& S() { return *invoicing::dmS; }

bool FirmaOpen() { return ledger::dmL && ledger::dmL->IsFirmaOpen(); }

TDocWindowDecl SklOperDecl()
{
    TDocWindowDecl d;
    d.Agenda = u"SO"_s;
    d.Entity = WarehouseAgenda("TfmSklOper").Entity;
    d.ReportGroup = u"SkladoveOperace"_s;
    d.SingleTabSet = true;
    // Captions and SinglePages go by the same positions. Position 1 is the items page, which
    // GetTabImageIndex relies on, and the marked letters are those handled in FormKeyDown.
    d.Tabs1 = {u"&Seznam"_s, u"&Položky"_s, u"&Detail položky"_s, u"Položky &všech dokladů"_s};
    d.SinglePages = {TDocPage::List, TDocPage::Items, TDocPage::Detail, TDocPage::AllItems};
    d.SeriesField = u"DoklSRada"_s;
    d.NumberField = u"DoklSCislo"_s;
    return d;
}

// The window's own entry of serial numbers: a grid of Count rows with the
// recorded numbers first.
bool SerialNumbersGrid(const QString& caption, int count, std::vector<TdmSSklad::TSSerialEntry>& entries)
{
    // Lives on the stack and owns the grid and the buttons, so the cells can still be read after
    // exec returns.
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(caption);
    auto* layout = new QVBoxLayout(&dialog);
    // The larger of the two numbers: with a count of 3 and 5 recorded numbers the grid has 5 rows,
    // and no recorded number is left out.
    const int rows = std::max<int>(count, static_cast<int>(entries.size()));
    auto* grid = new QTableWidget(rows, 1, &dialog);
    grid->setObjectName(u"StringGrid1"_s);
    grid->setHorizontalHeaderLabels({u"Výrobní číslo"_s});
    grid->horizontalHeader()->setStretchLastSection(true);
    for (int i = 0; i < rows; ++i) {
        auto* cell = new QTableWidgetItem(
            i < static_cast<int>(entries.size()) ? entries[static_cast<size_t>(i)].VyrCislo : QString());
        // The key of the stored record travels with the cell; 0 marks a row that has no record
        // yet.
        cell->setData(Qt::UserRole, i < static_cast<int>(entries.size()) ? entries[static_cast<size_t>(i)].Klic : 0);
        grid->setItem(i, 0, cell);
    }
    layout->addWidget(grid);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    const bool ok = dialog.exec() == QDialog::Accepted;
    std::vector<TdmSSklad::TSSerialEntry> read;
    // Turns false on the first blank row, whether it was left empty or a recorded number was
    // cleared.
    bool filledAll = true;
    for (int i = 0; i < rows; ++i) {
        // Blanks alone count as empty. Such a row is skipped, so a cleared recorded number is
        // missing from the list handed back.
        const QString text = grid->item(i, 0) ? grid->item(i, 0)->text().trimmed() : QString();
        if (text.isEmpty()) {
            filledAll = false;
            continue;
        }
        // A recorded number that was retyped keeps its key, while a text in a fresh row comes with
        // key 0.
        read.push_back({text, grid->item(i, 0)->data(Qt::UserRole).toInt()});
    }
    // The caller's list is replaced before the decision, also when the answer is false. The caller
    // therefore has to go by the return value before using the list.
    entries = read;
    if (ok && filledAll)
        return true;
    // Not confirmed, or not every row filled: a new number is kept only
    // when the user says so.
    const bool hasNew = std::any_of(read.begin(), read.end(), [](const auto& e) { return e.Klic == 0; });
    // With no new number there is no question: for a count of 3 with two recorded numbers and one
    // blank row, OK is accepted and Cancel refused. With a new number among them the user is
    // asked, after Cancel too, and the answer decides.
    if (read.empty() || !hasNew)
        return ok && !read.empty();
    return MsgBoxQuestion(u"Seznam výrobních čísel"_s,
                          u"Zadaný počet výrobních čísel neodpovídá počtu položek.\r\nChcete je přesto uložit do "
                          u"seznamu výrobních čísel"_s,
                          MB_YESNO) == IDYES;
}

TSerialNumbersDialog& SerialDialog()
{
    // Created on first use, so it exists whenever the setter or EnterSerialNumbers reaches for it.
    static TSerialNumbersDialog dialog;
    return dialog;
}

}  // namespace

// Replaces the entry of serial numbers by another dialog. While none is set, EnterSerialNumbers
// falls back to SerialNumbersGrid.
void SetSerialNumbersDialog(TSerialNumbersDialog dialog) { SerialDialog() = std::move(dialog); }

// One record for the whole run of the program: ReadSettings fills it, DataChange updates it,
// DefaultValue offers it for new rows and WriteSettings stores it.
TSklOperLast& SklOperLast()
{
    static TSklOperLast last;
    return last;
}

// Returns labels and formatted prices in turn, and fills values in the same order: row i of the
// list is pairs[2i] with pairs[2i + 1] and has its number in values[i]. PickItemPrice depends on
// this match.
QStringList SklOperPriceList(const TSCenikCeny& ceny, double units, std::vector<double>& values)
{
    const std::pair<QString, double> rows[] = {{u"Skladová"_s, ceny.SkladovaCena}, {u"Nákupní"_s, ceny.NakupniCena},
                                               {u"Prodejní"_s, ceny.ProdejniCena}, {u"Dealerská D1"_s, ceny.CenaD1},
                                               {u"Dealerská D2"_s, ceny.CenaD2},   {u"Dealerská D3"_s, ceny.CenaD3},
                                               {u"Dealerská D4"_s, ceny.CenaD4},   {u"Maloobchodní"_s, ceny.MC}};
    QStringList pairs;
    // Emptied first, so a vector used before does not shift the positions.
    values.clear();
    for (const auto& [label, price] : rows) {
        // The number stays unrounded while the text has two decimals: 1.234 for 3 units gives
        // 3.702 in values and 3.70 in the list.
        values.push_back(price * units);
        pairs << label << QString::asprintf("%6.2f", price * units);
    }
    return pairs;
}

// Strike-out follows the cancellation alone. Red needs a document in progress that is not just
// being inserted, so a new document is not red while it is entered.
TSklOperRowStyle SklOperRowStyle(bool stornovano, bool rozpracovano, bool inserting)
{
    return {stornovano, rozpracovano && !inserting};
}

// The data module is dereferenced already in the base class's arguments, so it must exist before
// the window is created; ShowSklOperForm checks that.
TfmSklOper::TfmSklOper(QWidget* parent)
    : TfmCDocWindow(SklOperDecl(), S().taSklOperH, S().dsSklOperH, S().taSklOperP, S().dsSklOperP, parent)
{
    setObjectName(u"fmSklOper"_s);
    setWindowTitle(AgendaCaption());
    resize(780, 560);
    TdmS& dm = S();
    UseAllItemsView(dm.taSOAllP, dm.dsSOAllP,
                    {u"CaDoklad"_s, u"PolozkaSkladu"_s, u"Text"_s, u"Mnozstvi"_s, u"Pohyb"_s, u"Jednotka"_s,
                     u"JednCena"_s, u"caCelkem"_s});
    dataset::TDataSource* h = &dm.dsSklOperH;
    dataset::TDataSource* p = &dm.dsSklOperP;

    // The header: the document, its firm or (transfer) warehouse, the
    // posting state of method A.
    QGroupBox* doc = AddGroup(HeaderArea(), u" Doklad "_s, 0, 0, 2, 1);
    SetHeaderDesignation(AddEdit(doc, h, u"DokladS"_s, u"Doklad"_s));
    AddEdit(doc, h, u"caNazevOperace"_s, QString(), 120)->setReadOnly(true);
    AddEdit(doc, h, u"KdyUskutUP"_s, u"Datum"_s);
    AddEdit(doc, h, u"Text"_s, u"Te&xt"_s, 160);
    AddEdit(doc, h, u"Objednavka"_s, u"&Objedn."_s);
    AddEdit(doc, h, u"Faktura"_s, u"Faktura"_s);
    AddCheck(doc, h, u"Stornovano"_s, u"Stornováno"_s);
    AddEdit(doc, h, u"Stredisko"_s, u"Členění"_s);
    // Fetches the label of the edit added just above: the last row of the group's grid, column 0.
    // It has to stay directly after that edit, as a further one could add a row and another label
    // would be taken.
    m_laCleneni =
        qobject_cast<QLabel*>(static_cast<QGridLayout*>(doc->layout())
                                  ->itemAtPosition(static_cast<QGridLayout*>(doc->layout())->rowCount() - 1, 0)
                                  ->widget());
    // Without a label of its own, like the next one: the label kept above stands for the three
    // breakdown fields together, and AdaptToFirma shows it when at least one of them is in use.
    AddEdit(doc, h, u"Vykon"_s, QString());
    AddEdit(doc, h, u"Zakazka"_s, QString());
    for (const char* name : {"CelkemVlastni", "PocetPolozek"}) {
        TFDBEdit* e = AddEdit(doc, h, QString::fromLatin1(name),
                              QString::fromLatin1(name) == u"CelkemVlastni"_s ? u"Celkem"_s : u"Počet položek"_s);
        e->setReadOnly(true);
        // Reached by a click, for instance to copy the value, but passed over by the Tab key.
        e->setFocusPolicy(Qt::ClickFocus);
    }

    // Kept in a member because UpdateDocumentPanels shows either this group or the warehouse
    // group, depending on whether the document is a transfer.
    m_paFirma = AddGroup(HeaderArea(), u" Firma "_s, 0, 1);
    m_paFirma->setObjectName(u"paFirma"_s);
    AddEdit(m_paFirma, h, u"Firma"_s, u"&Firma"_s);
    AddEdit(m_paFirma, h, u"FirmaJmeno"_s, u"Jméno"_s, 160);
    AddEdit(m_paFirma, h, u"FirmaNazev"_s, QString(), 160);
    AddEdit(m_paFirma, h, u"FirmaOddeleni"_s, u"Odděl."_s);
    AddEdit(m_paFirma, h, u"FirmaUlice"_s, u"&Ulice"_s, 160);
    AddEdit(m_paFirma, h, u"FirmaPSC"_s, u"Místo"_s, 50);
    AddEdit(m_paFirma, h, u"FirmaMisto"_s, QString());
    AddEdit(m_paFirma, h, u"FirmaStat"_s, QString());

    m_paSklad = AddGroup(HeaderArea(), u" Sklad "_s, 1, 1);
    m_paSklad->setObjectName(u"paSklad"_s);
    AddEdit(m_paSklad, h, u"Sklad"_s, u"Sklad"_s);
    AddEdit(m_paSklad, h, u"NazevSkladu"_s, QString(), 160);

    // Its visibility depends on the company and not on the document, so AdaptToFirma sets it.
    m_paUctovanoA = AddGroup(HeaderArea(), u" Účtováno "_s, 0, 2);
    m_paUctovanoA->setObjectName(u"paUctovanoA"_s);
    AddEdit(m_paUctovanoA, h, u"Uctovano"_s, u"Účtováno"_s, 30);
    AddEdit(m_paUctovanoA, h, u"CaUctovanoA"_s, QString())->setReadOnly(true);
    AddEdit(m_paUctovanoA, h, u"DatumUctA"_s, u"Datum"_s);
    AddEdit(m_paUctovanoA, h, u"DokladUctA"_s, u"Doklad"_s);

    // The item's detail.
    QGroupBox* item = AddGroup(ItemDetailArea(), u" Položka dokladu "_s, 0, 0, 2, 1);
    AddEdit(item, p, u"Sklad"_s, u"Sklad"_s);
    AddEdit(item, p, u"PolozkaSkladu"_s, u"Položka skladu"_s);
    AddEdit(item, p, u"CarovyKod"_s, u"Čárový kód"_s);
    AddEdit(item, p, u"TypPolozky"_s, u"Typ"_s, 30);
    AddEdit(item, p, u"Text"_s, u"Název položky"_s, 200);
    AddEdit(item, p, u"Pohyb"_s, u"Pohyb"_s);
    AddEdit(item, p, u"NazevPohybu"_s, QString());
    AddEdit(item, p, u"Mnozstvi"_s, u"Množství"_s);
    AddEdit(item, p, u"Jednotka"_s, u"Jedn."_s, 40);
    AddEdit(item, p, u"JednCena"_s, u"Cena/jedn."_s);
    AddEdit(item, p, u"caCelkem"_s, u"Celkem"_s)->setReadOnly(true);
    AddCheck(item, p, u"Odepisovat"_s, u"Odepisovat"_s);
    AddEdit(item, p, u"Stredisko"_s, u"Středisko"_s);
    AddEdit(item, p, u"Vykon"_s, u"Výkon"_s);
    AddEdit(item, p, u"Zakazka"_s, u"Zakázka"_s);
    AddEdit(item, p, u"UcetMD"_s, u"Účet MD"_s);
    AddEdit(item, p, u"UcetDal"_s, u"Účet Dal"_s);
    // Enabled by UpdateDocumentPanels for documents of type I.
    m_gbInventura = AddGroup(ItemDetailArea(), u" Inventura "_s, 0, 1);
    m_gbInventura->setObjectName(u"gbInventura"_s);
    AddEdit(m_gbInventura, p, u"PCMnozstvi"_s, u"Stav dle počítače"_s);
    AddEdit(m_gbInventura, p, u"caInvRozdil"_s, u"Skutečnost"_s)->setReadOnly(true);
    // Holds the receiving side of a transfer. Its database fields end in P, and AdaptToFirma finds
    // StrediskoP, VykonP and ZakazkaP by adding that letter.
    m_gbPrevod = AddGroup(ItemDetailArea(), u" Převod příjem "_s, 1, 1);
    m_gbPrevod->setObjectName(u"gbPrevod"_s);
    for (const auto& [field, label] :
         {std::pair{u"StrediskoP"_s, u"Středisko"_s}, std::pair{u"VykonP"_s, u"Výkon"_s},
          std::pair{u"ZakazkaP"_s, u"Zakázka"_s}, std::pair{u"SkladP"_s, u"Sklad P"_s},
          std::pair{u"PolozkaSkladuP"_s, u"Položka skladu P"_s}, std::pair{u"TypPolozkyP"_s, u"Typ"_s},
          std::pair{u"PohybP"_s, u"Pohyb"_s}, std::pair{u"TextP"_s, u"Název položky P"_s},
          std::pair{u"MnozstviP"_s, u"Množství P"_s}, std::pair{u"JednotkaP"_s, u"Jedn."_s},
          std::pair{u"JednCenaP"_s, u"Cena/jedn."_s}, std::pair{u"caCelkemP"_s, u"Celkem"_s}})
        AddEdit(m_gbPrevod, p, field, label);

    // The Functions menu.
    connect(AddCommand(u"miChangeGrid"_s, u"&Přepnout seznam/ položky"_s,
                       u"Přepnout mezi zobrazením seznamu  dokladů a položkami dokladu"_s, QKeySequence(Qt::Key_F7)),
            &QAction::triggered, this, &TfmSklOper::SwitchListItems);
    AddSeparator();
    // The names given to AddCommand are those by which UpdateCommands finds the actions, so a
    // rename has to be made in both places.
    connect(AddCommand(u"miFaktura"_s, u"Otevřít fakturu"_s, {}), &QAction::triggered, this, &TfmSklOper::OpenInvoice);
    connect(AddCommand(u"miOpenObjedn"_s, u"Otevřít objednávku"_s, {}), &QAction::triggered, this,
            &TfmSklOper::OpenOrder);
    connect(AddCommand(u"miZapisFirmu"_s, u"Přenést firmu do adresáře"_s, {}), &QAction::triggered, this,
            &TfmSklOper::CopyFirmToAddressBook);
    connect(AddCommand(u"miVyrCis"_s, u"Zadání výrobních čísel"_s, {}), &QAction::triggered, this,
            &TfmSklOper::EnterSerialNumbers);
    connect(AddCommand(u"miInventura"_s, u"Vytvoření inventury"_s, {}), &QAction::triggered, this,
            [] { ShowInventoryDialog(); });
    AddSeparator();
    connect(AddCommand(u"miAktualizDleFakt"_s, u"Aktualizace pohybů podle faktur"_s, {}), &QAction::triggered, this,
            &TfmSklOper::UpdateMovementsByInvoices);
    AddSeparator();
    connect(AddCommand(u"miFindIntrastat"_s, u"Nalezení záznamů Intrastatu"_s, {}), &QAction::triggered, this,
            &TfmSklOper::FindIntrastatRecords);
    connect(AddCommand(u"miIntrastat"_s, u"Vytvoření záznamů Intrastatu"_s, {}), &QAction::triggered, this,
            &TfmSklOper::CreateIntrastatRecords);

    FDBGrid1()->setObjectName(u"FDBGrid1"_s);
}

// Covers a window destroyed without FormDestroy. After FormDestroy the flag is false, and the
// previous receiver is not set a second time.
TfmSklOper::~TfmSklOper()
{
    if (m_requestsInstalled)
        SetSklOperWindowRequests(m_previousRequests);
}

// Clears the flag while testing it, so a repeated call restores nothing, and gives the requests
// back before the base class takes the window down.
void TfmSklOper::FormDestroy()
{
    if (std::exchange(m_requestsInstalled, false))
        SetSklOperWindowRequests(m_previousRequests);
    TfmCDocWindow::FormDestroy();
}

void TfmSklOper::FocusDesignation()
{
    if (invoicing::dmS)
        FocusField(S().taSklOperH.FieldByName(u"DokladS"_s));
}

void TfmSklOper::FocusDate()
{
    if (invoicing::dmS)
        FocusField(S().taSklOperH.FieldByName(u"KdyUskutUP"_s));
}

// Goes by data source and field name and returns the first match or null. Null is a normal answer
// that callers have to handle.
TFDBEdit* TfmSklOper::HeaderEdit(const QString& field) const
{
    for (TFDBEdit* e : HeaderArea()->findChildren<TFDBEdit*>())
        if (e->DataSource() == &S().dsSklOperH && e->DataField() == field)
            return e;
    return nullptr;
}

// The counterpart for the item's detail. The receiving side is asked for by the name with P, as in
// SkladP.
TFDBEdit* TfmSklOper::ItemEdit(const QString& field) const
{
    for (TFDBEdit* e : ItemDetailArea()->findChildren<TFDBEdit*>())
        if (e->DataSource() == &S().dsSklOperP && e->DataField() == field)
            return e;
    return nullptr;
}

shell::TColor TfmSklOper::GetDefaultColorForm() const
{
    constexpr shell::TColor kSklOperColor = 13688554;
    const shell::TColor shared = TfmCDocWindow::GetDefaultColorForm();
    // The base class's answer decides: the plain button colour is kept as it is, and another one
    // is replaced by this window's own colour.
    return shared == shell::clBtnFace ? shared : kSklOperColor;
}

// The section is the form's name, a hyphen and the company's designation, so the last values are
// kept apart per company.
QString TfmSklOper::GetIniSection()
{
    const auto* firma = dynamic_cast<const data::TBoFirma*>(data::CurrentFirma());
    // The cast also gives null when there is no current company; the section then ends with the
    // hyphen.
    return GetFormIniName() + u'-' + (firma ? firma->Oznaceni() : QString());
}

void TfmSklOper::FormCreate()
{
    TfmCDocWindow::FormCreate();
    // The previous receiver is kept so that FormDestroy or the destructor can put it back.
    m_previousRequests = SetSklOperWindowRequests(this);
    m_requestsInstalled = true;
    // Rows struck out by their own cancellation; red while the document is
    // work in progress. The painted row's values are those the grid's model
    // already read for the row (a read of its own per cell would seek the
    // row's position in the view anew each time).
    const auto rowValues = [](TFDBGrid* grid, TFTable& t, int row, const std::function<void()>& read) {
        // Outside the browse state, or when the grid's model belongs to another table, nothing is
        // read and the row keeps the default style.
        const dataset::TDataSetModel* model = grid->DataSetModel();
        if (t.State() != TDataSetState::dsBrowse || !model || model->DataSet() != &t)
            return;
        // The current row's values are in the table itself and can be read directly. For another
        // row the model's buffered record is presented to the table for the length of the call, so
        // the same reading code serves both.
        if (row == model->CurrentRow()) {
            read();
            return;
        }
        dataset::GuardedCall([&] {
            if (const dataset::TRecordBuffer* rec = model->RowRecord(row))
                t.WithRecord(*rec, read);
        });
    };
    // Chooses the table by the grid's data source, which lets one function serve the three grids.
    const auto styleOf = [rowValues](TFDBGrid* grid, int row) {
        TSklOperRowStyle style;
        if (!invoicing::dmS)
            return style;
        TFTable& h = S().taSklOperH;
        const bool inserting = h.State() == TDataSetState::dsInsert;
        if (grid->DataSource() == &S().dsSOAllP) {
            // The lines of all documents: each by its own cancellation.
            TFTable& all = S().taSOAllP;
            rowValues(grid, all, row,
                      [&] { style = SklOperRowStyle(all.FieldByName(u"Stornovano"_s)->AsBoolean(), false, false); });
        } else if (grid->DataSource() == &S().dsSklOperH) {
            rowValues(grid, h, row, [&] {
                style = SklOperRowStyle(h.FieldByName(u"Stornovano"_s)->AsBoolean(),
                                        h.FieldByName(u"Rozpracovano"_s)->AsBoolean(), inserting);
            });
        } else {
            TFTable& p = S().taSklOperP;
            // The progress mark belongs to the document, so it is read once from the header,
            // outside the item row. The tests before it keep the field from being read without a
            // document.
            const bool rozpracovano = h.Active() && !h.IsEmpty() && h.FieldByName(u"Rozpracovano"_s)->AsBoolean();
            rowValues(grid, p, row, [&] {
                style = SklOperRowStyle(p.FieldByName(u"Stornovano"_s)->AsBoolean(), rozpracovano, inserting);
            });
        }
        return style;
    };
    // The handlers hold copies of styleOf and, through it, of rowValues, because they are called
    // long after this method has ended.
    for (TFDBGrid* grid : {FDBGrid1(), FDBGrid2(), grAllP()}) {
        grid->OnCalcCellColor = [styleOf](TFDBGrid* g, int, int row, bool& highlighted, bool, QColor& background) {
            // A highlighted row keeps its selection colour, and testing that first saves reading
            // the row.
            if (!highlighted && styleOf(g, row).Red)
                background = QColor(0xFF, 0xD0, 0xD0);
        };
        grid->OnCalcCellFont = [styleOf](TFDBGrid* g, int, int row, QFont& font) {
            // Only switches the strike-out on; the rest of the font stays as the grid prepared it.
            if (styleOf(g, row).StrikeOut)
                font.setStrikeOut(true);
        };
    }
    // The way back from the items to the list; GridDoubleClicked leads the other way.
    connect(FDBGrid2(), &QAbstractItemView::doubleClicked, this, [this] {
        if (CurrentPage() == TDocPage::Items)
            ShowPage(TDocPage::List);
    });
    invoicing::forms::SetCsvCommandCaptions(*this);
    // Brings the new window to the state that the later notifications keep up. For a household
    // this call closes the window.
    FirmaChanged();
    UpdateDocumentPanels();
    LockPostingFields();
}

void TfmSklOper::DataImport()
{
    if (!invoicing::dmS)
        return;
    // Header and items are both passed, as the import works on whole documents; the export below
    // needs the items alone.
    invoicing::forms::RunDocumentCsvImport(*this, &S().taSklOperH, &S().taSklOperP);
    UpdateDocumentPanels();
    UpdateCommands();
}

void TfmSklOper::DataExport()
{
    if (invoicing::dmS)
        invoicing::forms::RunDocumentCsvExport(*this, &S().taSklOperP);
}

// Fills two lists whose names match by position: the picked PSC goes to FirmaPSC and Obec to
// FirmaMisto. For other registers or fields both lists stay as they came.
void TfmSklOper::MapLookupFields(const QString& formClass, TField* field, QString& registerFields,
                                 QString& callerFields)
{
    if (!invoicing::dmS || !field)
        return;
    const QString name = field->FieldName();
    if (formClass.compare(u"TfmGObce"_s, Qt::CaseInsensitive) == 0 && field->DataSet() == &S().taSklOperH &&
        name == u"FirmaPSC"_s) {
        registerFields = u"PSC;Obec"_s;
        callerFields = u"FirmaPSC;FirmaMisto"_s;
    } else if (formClass.compare(u"TfmSCenik"_s, Qt::CaseInsensitive) == 0 && field->DataSet() == &S().taSklOperP &&
               name == u"PolozkaSkladu"_s) {
        // The warehouse is taken over together with the item, because an item is looked up by the
        // pair Sklad and PolozkaSkladu, as in PickItemUnit and PickItemPrice.
        registerFields = u"Sklad;PolozkaSkladu"_s;
        callerFields = u"Sklad;PolozkaSkladu"_s;
    }
}

void TfmSklOper::GridDoubleClicked()
{
    // A window picking a value for another closes with it.
    const bool lookup = LookupCaller() != nullptr;
    TfmCDocWindow::GridDoubleClicked();
    // Goes to the items only when the window was opened for its own sake; the answer was taken
    // before the base class handled the click.
    if (!lookup && CurrentPage() == TDocPage::List)
        ShowPage(TDocPage::Items);
}

void TfmSklOper::AdaptLayout()
{
    SetTopPanelHeight(280);
    SetColumns(FDBGrid1(), {u"DokladS"_s, u"TypDokladu"_s, u"Text"_s, u"CelkemVlastni"_s, u"Stredisko"_s, u"Vykon"_s,
                            u"Zakazka"_s});
    SetColumns(FDBGrid2(),
               {u"PolozkaSkladu"_s, u"Text"_s, u"Mnozstvi"_s, u"Pohyb"_s, u"Jednotka"_s, u"JednCena"_s, u"caCelkem"_s});
}

// --- company -------------------------------------------------------------------------------------------

void TfmSklOper::FirmaChanged()
{
    // Without an open company the window is left as it is; there is nothing to adapt it to.
    if (!FirmaOpen())
        return;
    if (ledger::dmL->IsHousehold()) {
        // A household keeps no stock.
        FormWindow()->close();
        // Leaves before the base class and AdaptToFirma would work on a window that is closing.
        return;
    }
    TfmCDocWindow::FirmaChanged();
    AdaptToFirma();
}

// Shows or hides the controls that depend on the company's settings: the three breakdown fields
// and what belongs to stock-keeping method A.
void TfmSklOper::AdaptToFirma()
{
    if (!FirmaOpen() || !invoicing::dmS)
        return;
    const std::pair<const char*, bool> breakdown[] = {
        {"Stredisko", S().GetFirmaStrediska()}, {"Vykon", S().GetFirmaVykony()}, {"Zakazka", S().GetFirmaZakazky()}};
    bool any = false;
    for (const auto& [name, on] : breakdown) {
        const QString field = QString::fromLatin1(name);
        // One breakdown field can have three edits: in the header, in the item and on the
        // receiving side, such as Stredisko, Stredisko and StrediskoP. The null test passes over
        // one that does not exist.
        for (TFDBEdit* e : {HeaderEdit(field), ItemEdit(field), ItemEdit(field + u'P')})
            if (e)
                SetEditRowVisible(e, on);
        any = any || on;
    }
    if (m_laCleneni)
        m_laCleneni->setVisible(any);
    QString metoda;
    S().GetSklParMetodaSkladu(metoda);
    // The two accounts of an item are shown under method A alone.
    for (const char* name : {"UcetMD", "UcetDal"})
        if (TFDBEdit* e = ItemEdit(QString::fromLatin1(name)))
            SetEditRowVisible(e, metoda == u"A"_s);
    // Asks for more than the accounts do: IsPU has to hold as well as method A.
    m_paUctovanoA->setVisible(S().IsPU() && metoda == u"A"_s);
}

// --- panels ------------------------------------------------------------------------------------------------

void TfmSklOper::UpdateDocumentPanels()
{
    if (!invoicing::dmS)
        return;
    TFTable& h = S().taSklOperH;
    // Guards the field reads below. Without a document both flags are false, which shows the
    // firm's group and disables the inventory and transfer groups.
    const bool has = h.Active() && !h.IsEmpty();
    const bool prevod = has && h.FieldByName(u"Prevod"_s)->AsBoolean();
    const bool inventura = has && h.FieldByName(u"TypDokladu"_s)->AsString() == u"I"_s;
    // The two groups exclude each other: a transfer names a warehouse, another document a firm.
    m_paFirma->setVisible(!prevod);
    m_paSklad->setVisible(prevod);
    m_gbInventura->setEnabled(inventura);
    m_gbPrevod->setEnabled(prevod);
    if (!h.Active())
        return;
    // A transfer locks the invoice and the order and frees the warehouse name; another document
    // has it the other way round. The lock covers both the column of the list and the edit, so
    // neither is a way past the other.
    for (const auto& [name, readOnly] :
         {std::pair{u"Faktura"_s, prevod}, std::pair{u"Objednavka"_s, prevod}, std::pair{u"NazevSkladu"_s, !prevod}})
        if (TField* f = h.FindField(name))
            ledger::SetFieldReadOnlyInControls(f, FDBGrid1(), HeaderEdit(name), readOnly);
}

void TfmSklOper::LockPostingFields()
{
    // Sets nothing while the editors as a whole are locked; these are finer locks for the time
    // when writing is allowed.
    if (!AreEditorsUnlocked() || !invoicing::dmS)
        return;
    TFTable& h = S().taSklOperH;
    TFTable& p = S().taSklOperP;
    if (!h.Active())
        return;
    // One item is enough to lock the header's Uctovano. DataChange calls this method when
    // PocetPolozek changes, so the lock follows the first item added and the last one removed.
    const bool hasItems = !h.IsEmpty() && h.FieldByName(u"PocetPolozek"_s)->AsInteger() > 0;
    ledger::SetFieldReadOnlyInControls(h.FieldByName(u"Uctovano"_s), FDBGrid1(), HeaderEdit(u"Uctovano"_s), hasItems);
    for (const char* name : {"DatumUctA", "DokladUctA"})
        ledger::SetFieldReadOnlyInControls(h.FieldByName(QString::fromLatin1(name)), FDBGrid1(),
                                           HeaderEdit(QString::fromLatin1(name)), true);
    // The items show these fields in the grid alone, hence the null in place of an edit.
    if (p.Active())
        for (const char* name : {"Uctovano", "DokladUctA", "DatumUctA"})
            if (TField* f = p.FindField(QString::fromLatin1(name)))
                ledger::SetFieldReadOnlyInControls(f, FDBGrid2(), nullptr, true);
}

// --- framework hooks ----------------------------------------------------------------------------------

int TfmSklOper::GetTabImageIndex(int index)
{
    // Only the items tab, position 1, has a picture, and only with a current document: 6 when it
    // has items, 7 when it has none. The answer -1 means no picture.
    TFTable& h = S().taSklOperH;
    if (index != 1 || !h.Active() || h.IsEmpty())
        return -1;
    return h.FieldByName(u"PocetPolozek"_s)->AsInteger() > 0 ? 6 : 7;
}

void TfmSklOper::ReadSettings(TExIniFile& ini)
{
    TfmCDocWindow::ReadSettings(ini);
    // Depends on the company open at this moment, so the values read are that company's.
    const QString section = GetIniSection();
    TSklOperLast& last = SklOperLast();
    // A company without stored values gets today's date, and further down the warehouse 00000 and
    // empty texts.
    last.Datum = ini.ReadDate(section, u"LastDatum"_s, QDate::currentDate());
    last.Text = ini.ReadString(section, u"LastText"_s, QString());
    last.Stredisko = ini.ReadString(section, u"LastStredisko"_s, QString());
    last.Vykon = ini.ReadString(section, u"LastVykon"_s, QString());
    last.Zakazka = ini.ReadString(section, u"LastZakazka"_s, QString());
    last.Sklad = ini.ReadString(section, u"Sklad"_s, u"00000"_s);
    last.SkladP = ini.ReadString(section, u"SkladP"_s, QString());
}

// Writes the keys that ReadSettings reads; the names have to agree in both. An unset date is
// stored as today's.
void TfmSklOper::WriteSettings(TExIniFile& ini)
{
    TfmCDocWindow::WriteSettings(ini);
    const QString section = GetIniSection();
    const TSklOperLast& last = SklOperLast();
    ini.WriteDate(section, u"LastDatum"_s, last.Datum.isValid() ? last.Datum : QDate::currentDate());
    ini.WriteString(section, u"LastText"_s, last.Text);
    ini.WriteString(section, u"LastStredisko"_s, last.Stredisko);
    ini.WriteString(section, u"LastVykon"_s, last.Vykon);
    ini.WriteString(section, u"LastZakazka"_s, last.Zakazka);
    ini.WriteString(section, u"Sklad"_s, last.Sklad);
    ini.WriteString(section, u"SkladP"_s, last.SkladP);
}

// Header fields that repeat from document to document come from the remembered values, the rest
// from the rules of the data module. An invalid QVariant is the answer for a null field or a field
// of another table.
QVariant TfmSklOper::DefaultValue(TField* field)
{
    if (!field || !invoicing::dmS)
        return QVariant();
    const TSklOperLast& last = SklOperLast();
    const QString name = field->FieldName();
    if (field->DataSet() == &S().taSklOperH) {
        if (name == u"Text"_s)
            return last.Text;
        if (name == u"Vykon"_s)
            return last.Vykon;
        if (name == u"Stredisko"_s)
            return last.Stredisko;
        if (name == u"Zakazka"_s)
            return last.Zakazka;
        // An unset remembered date falls back to today, so a new document gets a valid date.
        if (name == u"KdyUskutUP"_s)
            return last.Datum.isValid() ? last.Datum : QDate::currentDate();
        return S().SklOperHDefaultValue(name);
    }
    if (field->DataSet() == &S().taSklOperP) {
        if (name == u"Sklad"_s) {
            // The only warehouse is always the default one.
            const QString only = S().OnlySklad();
            // An empty answer of OnlySklad means there is no single warehouse to prescribe, so the
            // last one used is offered.
            return only.isEmpty() ? last.Sklad : only;
        }
        return S().SklOperPDefaultValue(name);
    }
    return QVariant();
}

// A null field announces a different record, a given field a changed value. The first renews
// panels and locks, the second stores the value for later documents.
void TfmSklOper::DataChange(dataset::TDataSource* source, TField* field)
{
    TfmCDocWindow::DataChange(source, field);
    // While the window loads or is taken down, changes must neither overwrite the remembered
    // values nor touch half-built controls.
    if (!invoicing::dmS || IsLoadingOrDestroying())
        return;
    if (!field) {
        // Another document (or none): its panels.
        if (source == &S().dsSklOperH) {
            UpdateDocumentPanels();
            LockPostingFields();
        }
        return;
    }
    TSklOperLast& last = SklOperLast();
    const QString name = field->FieldName();
    if (source == &S().dsSklOperH) {
        // A cleared date is not remembered, so the last valid one stays. The texts below are taken
        // over even when empty, and then new documents start with an empty one.
        if (name == u"KdyUskutUP"_s && !field->IsNull())
            last.Datum = field->AsDate();
        else if (name == u"Text"_s)
            last.Text = field->AsString();
        else if (name == u"Stredisko"_s)
            last.Stredisko = field->AsString();
        else if (name == u"Vykon"_s)
            last.Vykon = field->AsString();
        else if (name == u"Zakazka"_s)
            last.Zakazka = field->AsString();
        else if (name == u"PocetPolozek"_s)
            LockPostingFields();
    } else if (source == &S().dsSklOperP && name == u"Sklad"_s) {
        // Offered by DefaultValue as the warehouse of the next item.
        last.Sklad = field->AsString();
    }
}

void TfmSklOper::DataSetChanged(TDataSet* dataSet)
{
    TfmCDocWindow::DataSetChanged(dataSet);
    if (IsLoadingOrDestroying() || !invoicing::dmS)
        return;
    // Depends on the state of the tables as well as on their row, so both are renewed here as in
    // DataChange.
    UpdateDocumentPanels();
    LockPostingFields();
}

// True means the key has been dealt with. A header field is refused with a message while the
// editors are locked; other cases go to the base class.
bool TfmSklOper::EditFieldByCalculator(TField* field)
{
    if (field && field->DataSet() == &S().taSklOperH && !AreEditorsUnlocked()) {
        MsgBoxInfo(QString(), u"Údaj %1 nelze změnit"_s.arg(field->DisplayLabel()));
        return true;
    }
    return TfmCDocWindow::EditFieldByCalculator(field);
}

shell::TfmAbsMdiData* TfmSklOper::OpenRegisterByName(const QString& className, bool& wasOpen, bool& found, bool create)
{
    // The opener fills found and wasOpen. A window that is not of the expected kind comes back as
    // null.
    return dynamic_cast<shell::TfmAbsMdiData*>(
        invoicing::forms::OpenSFormByClassName(className, wasOpen, create, found));
}

void TfmSklOper::FormKeyDown(QKeyEvent* event)
{
    TfmCDocWindow::FormKeyDown(event);
    // Compares the whole set of modifiers, so Ctrl+Alt or Shift+Alt with the same letter passes
    // by.
    if (event->modifiers() != Qt::AltModifier)
        return;
    // The letters are those marked in the tab captions of SklOperDecl.
    const std::pair<int, TDocPage> keys[] = {{Qt::Key_S, TDocPage::List},
                                             {Qt::Key_P, TDocPage::Items},
                                             {Qt::Key_D, TDocPage::Detail},
                                             {Qt::Key_V, TDocPage::AllItems}};
    for (const auto& [key, page] : keys) {
        if (event->key() != key)
            continue;
        // Does not change the page itself. It puts the focus into the page's main control when
        // that page is already shown; otherwise the key is just accepted.
        if (CurrentPage() == page) {
            QWidget* target = page == TDocPage::List       ? static_cast<QWidget*>(FDBGrid1())
                              : page == TDocPage::Detail   ? paDetailPolozky()
                              : page == TDocPage::AllItems ? static_cast<QWidget*>(grAllP())
                                                           : static_cast<QWidget*>(FDBGrid2());
            if (target && target->isVisible())
                target->setFocus();
        }
        event->accept();
        return;
    }
}

// --- commands ------------------------------------------------------------------------------------------------

void TfmSklOper::SwitchListItems() { ShowPage(CurrentPage() == TDocPage::Items ? TDocPage::List : TDocPage::Items); }

void TfmSklOper::UpdateCommands()
{
    if (!FirmaOpen() || !invoicing::dmS)
        return;
    TFTable& h = S().taSklOperH;
    TFTable& p = S().taSklOperP;
    // Text gives an empty string without a document, so the conditions built from it turn false
    // and need no test of their own.
    const bool has = h.Active() && !h.IsEmpty();
    const auto text = [&](const char* name) {
        return has ? h.FieldByName(QString::fromLatin1(name))->AsString() : QString();
    };
    const auto set = [this](const char* name, bool visible, bool enabled) {
        // A command that is not in the menu is skipped.
        if (QAction* a = Command(QString::fromLatin1(name))) {
            a->setVisible(visible);
            a->setEnabled(enabled);
        }
    };
    using invoicing::forms::FindModuleSForm;
    // The jumps are offered once the window they open is part of the program.
    const bool invoiceWindows = FindModuleSForm(u"TfmSPrijateDokl"_s) || FindModuleSForm(u"TfmSVydaneDokl"_s);
    set("miFaktura", invoiceWindows, !text("Faktura").isEmpty());
    set("miOpenObjedn", FindModuleSForm(u"TfmSObjednavky"_s) != nullptr, !text("Objednavka").isEmpty());
    set("miZapisFirmu", true, text("Firma").isEmpty() && !text("FirmaPSC").isEmpty());
    // The serial numbers belong to the item under the cursor, so the command needs the focus in
    // the item grid on the items page.
    const bool itemsFocused = QApplication::focusWidget() == FDBGrid2() && CurrentPage() == TDocPage::Items;
    // In addition the item must have a code and a quantity above zero; without them there is
    // nothing to number.
    const bool item = p.Active() && !p.IsEmpty() && !p.FieldByName(u"PolozkaSkladu"_s)->AsString().isEmpty() &&
                      p.FieldByName(u"Mnozstvi"_s)->AsFloat() > 0;
    set("miVyrCis", true, itemsFocused && item);
    set("miChangeGrid", true, true);
    set("miInventura", true, true);
    set("miAktualizDleFakt", true, true);
    // The Intrastat commands for a company that keeps Intrastat; finding
    // records needs their window.
    const dataset::TField* intrastat =
        ledger::dmL && ledger::dmL->taFirma.Active() ? ledger::dmL->taFirma.FindField(u"Intrastat"_s) : nullptr;
    // Decides whether the two commands are visible at all; having a document decides whether they
    // are enabled.
    const bool keepsIntrastat = intrastat && intrastat->AsBoolean();
    set("miIntrastat", keepsIntrastat, has);
    set("miFindIntrastat", keepsIntrastat && FindModuleSForm(u"TfmIntrastat"_s) != nullptr, has);
}

void TfmSklOper::OpenLinked(const QString& className, const QString& designation)
{
    using invoicing::forms::TSFormEntry;
    // A window class that is not registered ends the command without a message.
    const TSFormEntry* entry = invoicing::forms::FindModuleSForm(className);
    if (!entry)
        return;
    // The window is shown first, since Current can give it only once it exists. A null afterwards
    // means it did not open or is of another kind.
    entry->Show();
    auto* form = dynamic_cast<shell::TfmAbsDbNvg*>(entry->Current ? entry->Current() : nullptr);
    if (!form)
        return;
    // Selects the top of the navigator, so that the list is not narrowed to one of its branches
    // when the document is sought.
    if (QTreeWidgetItem* root = form->twNavig()->topLevelItem(0))
        form->twNavig()->setCurrentItem(root);
    QString rada, cislo;
    auto* table = dynamic_cast<dataset::TTable*>(form->MainDataSet());
    bool found = false;
    if (table && table->Active() && ledger::dmL->SplitDocumentNumber(designation, rada, cislo)) {
        // The search goes past the link to a master row and past a filter, so a document outside
        // the present view is found too.
        TLocateExParams params;
        params.IgnoreMaster = true;
        params.IgnoreFilter = true;
        found = LocateExStart(*table, u"DoklSRada;DoklSCislo"_s, QVariant(QVariantList{rada, cislo}), 0, params);
        // Ends what LocateExStart began, with the same parameters, and runs whether the document
        // was found or not.
        LocateExEnd(*table, params);
    }
    // One message for several causes: the table is not open, the designation cannot be split into
    // series and number, or there is no such document.
    if (!found)
        MsgBoxWarning(AgendaCaption(), u"Odpovídající doklad %1 nebyl nalezen."_s.arg(designation));
}

void TfmSklOper::OpenInvoice()
{
    TFTable& h = S().taSklOperH;
    if (!h.Active() || h.IsEmpty())
        return;
    const QString faktura = h.FieldByName(u"Faktura"_s)->AsString();
    if (faktura.isEmpty())
        return;
    // A receipt refers to a received invoice, another document to an issued one.
    OpenLinked(h.FieldByName(u"Prijem"_s)->AsBoolean() ? u"TfmSPrijateDokl"_s : u"TfmSVydaneDokl"_s, faktura);
}

void TfmSklOper::OpenOrder()
{
    TFTable& h = S().taSklOperH;
    // Without an order number there is nothing to seek, and OpenLinked would end with its warning.
    if (!h.Active() || h.IsEmpty() || h.FieldByName(u"Objednavka"_s)->AsString().isEmpty())
        return;
    OpenLinked(u"TfmSObjednavky"_s, h.FieldByName(u"Objednavka"_s)->AsString());
}

void TfmSklOper::UpdateMovementsByInvoices()
{
    // The invoices' windows are closed first: the stock documents they
    // name change under them. A window that stays open stops the command.
    for (const QString& className : {u"TfmSVydaneDokl"_s, u"TfmSPrijateDokl"_s}) {
        const invoicing::forms::TSFormEntry* entry = invoicing::forms::FindModuleSForm(className);
        // Null when the class is not registered, has no way to give its window or has none open;
        // there is then nothing to close.
        shell::TfmAbs* form = entry && entry->Current ? entry->Current() : nullptr;
        if (form && !form->close())
            return;
    }
    QStringList errors;
    // The callbacks below refer to local variables of this method. That holds because the whole
    // run takes place inside the call further down.
    invoicing::TdmS::TSklOperRefreshProgress progress;
    int total = 0, done = 0;
    // Kept to put the status bar back to its former text at the end.
    const QString previous = StatusBar1()->LastPanelText();
    progress.Start = [this, &total](int count, const QString& caption) {
        total = count;
        ProgressBar1()->setRange(0, count);
        ProgressBar1()->setValue(0);
        ProgressBar1()->show();
        StatusBar1()->SetLastPanelText(caption);
        // Lets the bar and the caption repaint during the run, but holds back keys and clicks, so
        // the user cannot start another command in the middle.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    progress.Step = [this, &done](int count) {
        // Remembers how far the run came; the error branch tells from it whether something has
        // already been renewed.
        done = count;
        ProgressBar1()->setValue(count);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    progress.Finish = [this, previous] {
        ProgressBar1()->hide();
        StatusBar1()->SetLastPanelText(previous);
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        S().RefreshSklOpersFromInvoices(errors, progress);
    } catch (const std::exception& e) {
        // Put back before a message appears, as on the successful path, so the wait cursor does
        // not stay over the box.
        QApplication::restoreOverrideCursor();
        // Each document is renewed in its own unit of work: those done before
        // the failure stay renewed, and the user is told so.
        if (done == 0) {
            MsgBoxError(AgendaCaption(), QString::fromUtf8(e.what()));
            return;
        }
        // The discrepancies collected up to the failure would otherwise be lost, so they are shown
        // before the message about the interruption. With 12 of 40 documents done, that message
        // names both numbers.
        if (!errors.isEmpty())
            shell::ShowRtfText(u"Chyby v generování příjemek a výdejek"_s, errors.join(u'\n'), QString(), 0, QString());
        MsgBoxError(AgendaCaption(),
                    u"Synchronizace s fakturami byla přerušena chybou po %1 z %2 skladových dokladů:\n%3\n\n"
                    u"Doklady zpracované před chybou zůstaly aktualizované. Odstraňte příčinu chyby, spusťte "
                    u"synchronizaci znovu a potom údržbu dat."_s.arg(done)
                        .arg(total)
                        .arg(QString::fromUtf8(e.what())));
        return;
    }
    QApplication::restoreOverrideCursor();
    // Discrepancies do not make the run a failure: they are listed, and the message of completion
    // follows.
    if (!errors.isEmpty())
        shell::ShowRtfText(u"Chyby v generování příjemek a výdejek"_s, errors.join(u'\n'), QString(), 0, QString());
    MsgBoxInfo(AgendaCaption(), u"Synchronizace s fakturami je provedena.\n\nSpusťte údržbu dat."_s);
}

namespace {

// The current stock document as the source of Intrastat records; none for
// a document that is neither a receipt nor an issue.
std::optional<invoicing::TIntrastatDocument> IntrastatDocumentOf(TFTable& h)
{
    if (!h.Active() || h.IsEmpty())
        return std::nullopt;
    // Has three outcomes: true for an arrival, false for a dispatch and no value for a document
    // outside Intrastat. The test below asks whether there is a value, not which one.
    const std::optional<bool> arrival = invoicing::SklOperIntrastatArrival(h.FieldByName(u"TypDokladu"_s)->AsString());
    if (!arrival)
        return std::nullopt;
    invoicing::TIntrastatDocument d;
    // The same agenda code as in SklOperDecl; it marks the stock documents as the source.
    d.Source = u"SO"_s;
    d.Arrival = *arrival;
    d.Doklad = h.FieldByName(u"DokladS"_s)->AsString();
    d.Rada = h.FieldByName(u"DoklSRada"_s)->AsString();
    d.Cislo = h.FieldByName(u"DoklSCislo"_s)->AsString();
    d.Datum = h.FieldByName(u"KdyUskutUP"_s)->AsDate();
    return d;
}

}  // namespace

void TfmSklOper::CreateIntrastatRecords()
{
    const std::optional<invoicing::TIntrastatDocument> document = IntrastatDocumentOf(S().taSklOperH);
    if (!document)
        return;
    // The function passed in asks the user for the values the document does not hold. It picks the
    // receipt or the dispatch dialog by the direction, and false tells the command that the dialog
    // was not confirmed.
    invoicing::RunCreateIntrastatCommand(S().SharedDatabase(), *document,
                                         [](bool arrival, invoicing::TIntrastatTransfer& transfer) {
                                             invoicing::forms::TIntrastatDefaults values;
                                             if ((arrival ? invoicing::forms::SetupIntrastatReceipt(values)
                                                          : invoicing::forms::SetupIntrastatDispatch(values)) != 1)
                                                 return false;
                                             // The country is taken over for an arrival; for a
                                             // dispatch it is left empty.
                                             transfer.ZemeOdPrij = arrival ? values.StatOdesl : QString();
                                             transfer.ZemePuvodu = values.StatPuvodu;
                                             transfer.KrajOdPrij = values.Kraj;
                                             transfer.DodPodminky = values.DodaciPodm;
                                             transfer.DruhDopravy = values.DruhDopr;
                                             transfer.Transakce = values.Transakce;
                                             transfer.ZvlPohyb = values.ZvlPohyb;
                                             return true;
                                         });
    // Shows the new records in an open table, but leaves one that is being edited alone.
    if (S().taIntra.Active() && S().taIntra.State() == dataset::TDataSetState::dsBrowse)
        S().taIntra.Refresh();
}

void TfmSklOper::FindIntrastatRecords()
{
    const std::optional<invoicing::TIntrastatDocument> document = IntrastatDocumentOf(S().taSklOperH);
    if (!document)
        return;
    // The records are sought before the window is opened, so without a result the user stays where
    // they were.
    const std::vector<int> keys = invoicing::RunFindIntrastatCommand(S().SharedDatabase(), *document);
    const invoicing::forms::TSFormEntry* entry = invoicing::forms::FindModuleSForm(u"TfmIntrastat"_s);
    if (keys.empty() || !entry)
        return;
    entry->Show();
    // All records, the document's ones marked.
    if (auto* form = dynamic_cast<shell::TfmAbsDbNvg*>(entry->Current ? entry->Current() : nullptr))
        if (QTreeWidgetItem* root = form->twNavig()->topLevelItem(0))
            form->twNavig()->setCurrentItem(root);
    TFTable& intra = S().taIntra;
    if (!intra.Active())
        return;
    TMarkedRows& marks = intra.MarkedRows();
    // Marks from earlier work are cleared, so that afterwards the marked rows are this document's
    // records. It also lets a single toggle per record below switch the mark on.
    marks.UnmarkAll();
    for (const int key : keys)
        if (intra.Locate(u"Klic"_s, key))
            marks.ToggleMark();
}

void TfmSklOper::CopyFirmToAddressBook()
{
    TFTable& h = S().taSklOperH;
    if (!h.Active() || h.IsEmpty())
        return;
    const auto text = [&h](const char* name) { return h.FieldByName(QString::fromLatin1(name))->AsString(); };
    // One of the two names is enough; without both there is nothing worth a new address.
    if (text("FirmaNazev").isEmpty() && text("FirmaJmeno").isEmpty())
        return;
    // The window is opened first, and a table that is still closed afterwards ends the command.
    ledger::ShowLAdresyForm();
    TFTable& adresy = ledger::dmL->taAdresy;
    if (!adresy.Active())
        return;
    adresy.Append();
    // Pairs of target and source. The address book calls the person's name Prijmeni, while the
    // document keeps it in FirmaJmeno.
    const std::pair<const char*, const char*> fields[] = {
        {"Nazev", "FirmaNazev"}, {"Oddeleni", "FirmaOddeleni"}, {"Prijmeni", "FirmaJmeno"},
        {"Ulice", "FirmaUlice"}, {"PSC", "FirmaPSC"},           {"Misto", "FirmaMisto"},
        {"Stat", "FirmaStat"},   {"ICO", "FirmaICO"},           {"DIC", "FirmaDIC"}};
    // A target the address book does not have is skipped, whereas the sources are read by
    // FieldByName and are expected to exist.
    for (const auto& [target, source] : fields)
        if (TField* f = adresy.FindField(QString::fromLatin1(target)))
            f->SetAsString(text(source));
    // Left unsaved: the user completes the partner's code and stores it.
}

void TfmSklOper::EnterSerialNumbers()
{
    TFTable& h = S().taSklOperH;
    TFTable& p = S().taSklOperP;
    if (!h.Active() || h.IsEmpty() || !p.Active() || p.IsEmpty())
        return;
    const QString typ = h.FieldByName(u"TypDokladu"_s)->AsString();
    // Serial numbers are entered for types N and R alone. N is passed on as a receipt and R as an
    // issue.
    if (typ != u"N"_s && typ != u"R"_s)
        return;
    TdmSSklad::TSSerialItem item;
    item.Receipt = typ == u"N"_s;
    item.DokladS = h.FieldByName(u"DokladS"_s)->AsString();
    item.Agenda = h.FieldByName(u"Agenda"_s)->AsString();
    item.Datum = h.FieldByName(u"KdyUskutUP"_s)->AsDate();
    item.Sklad = p.FieldByName(u"Sklad"_s)->AsString();
    item.PolozkaSkladu = p.FieldByName(u"PolozkaSkladu"_s)->AsString();
    item.KlicPol = p.FieldByName(u"Klic"_s)->AsInteger();
    // The number of base units in the item's unit; a missing or null value counts as 1, so the
    // quantity is then taken as it is.
    const TField* zakl = p.FindField(u"ZaklJednVJedn"_s);
    const int count = TdmSSklad::SerialNumberCount(p.FieldByName(u"Mnozstvi"_s)->AsFloat(),
                                                   zakl && !zakl->IsNull() ? zakl->AsFloat() : 1.0);
    try {
        // Starts from the numbers already recorded. The dialog changes this list in place, keeping
        // the keys of the recorded ones.
        std::vector<TdmSSklad::TSSerialEntry> entries = S().SklOperItemSerialNumbers(item);
        const TSerialNumbersDialog& dialog = SerialDialog();
        // A dialog set by SetSerialNumbersDialog goes first; both take the same caption, count and
        // list and tell whether to store.
        const bool confirmed = dialog ? dialog(u"Zadejte výrobní čísla"_s, count, entries)
                                      : SerialNumbersGrid(u"Zadejte výrobní čísla"_s, count, entries);
        // An empty list is not saved even when confirmed, so clearing the whole grid does not
        // remove the recorded numbers.
        if (!confirmed || entries.empty())
            return;
        QString error;
        if (!S().SaveSklOperSerialNumbers(item, entries, error))
            MsgBoxError(u"Seznam výrobních čísel"_s, u"Výrobní čísla nebyla uložena.\n%1"_s.arg(error));
        // Runs after a failed save as well, so the views show what is really stored.
        S().RefreshSerialNumberViews();
    } catch (const dataset::EAbort&) {
        // The refusal was shown.
    } catch (const std::exception& e) {
        // Reached by failures other than EAbort, which is caught first so that a refusal already
        // shown is not reported twice.
        MsgBoxError(AgendaCaption(), u"Nastala chyba: \n%1"_s.arg(ErrorText(e)));
    }
}

// --- pickers ---------------------------------------------------------------------------------------------------

QString TfmSklOper::PickItemUnit()
{
    // An empty answer means that no unit was found or chosen, and OpenFieldLookup then leaves the
    // item unchanged.
    TFTable& p = S().taSklOperP;
    TSRecord units;
    if (!S().GetCenikJednotky(p.FieldByName(u"Sklad"_s)->AsString(), p.FieldByName(u"PolozkaSkladu"_s)->AsString(),
                              units))
        return QString();
    const invoicing::forms::TUnitChoice c = invoicing::forms::PriceListUnits(
        units.Text(u"Jednotka"_s), units.Text(u"Jednotka1"_s), units.Float(u"MnozstviJ1"_s), units.Text(u"Jednotka2"_s),
        units.Float(u"MnozstviJ2"_s));
    // Units and Pairs belong together by row, so the chosen row is checked against the units
    // before it is used.
    int row = -1;
    if (c.Units.isEmpty() || !invoicing::forms::SelectFromPairList(u"Vyberte jednotku"_s, c.Pairs, row) || row < 0 ||
        row >= c.Units.size())
        return QString();
    return c.Units.at(row);
}

double TfmSklOper::PickItemPrice()
{
    // Zero stands for no choice, so OpenFieldLookup does not store it; a price of zero cannot be
    // taken over this way.
    TFTable& p = S().taSklOperP;
    TSCenikCeny ceny;
    double cenaMC = 0;
    if (!S().GetCenikCeny(p.FieldByName(u"Sklad"_s)->AsString(), p.FieldByName(u"PolozkaSkladu"_s)->AsString(), ceny,
                          cenaMC))
        return 0.0;
    std::vector<double> values;
    const TField* units = p.FindField(u"ZaklJednVJedn"_s);
    // The price list is multiplied by the base units in the item's unit: at 2.50 and a unit of 10
    // the list offers 25.00. A missing or null factor counts as 1.
    const double perUnit = units && !units->IsNull() ? units->AsFloat() : 1.0;
    const QStringList pairs = SklOperPriceList(ceny, perUnit, values);
    int row = -1;
    if (!invoicing::forms::SelectFromPairList(u"Zvolte cenu"_s, pairs, row) || row < 0 ||
        row >= static_cast<int>(values.size()))
        return 0.0;
    return values[static_cast<size_t>(row)];
}

void TfmSklOper::ShowItemStockState()
{
    TFTable& p = S().taSklOperP;
    double mnozstvi = 0, minimum = 0, objednano = 0, rezervace = 0, blokace = 0;
    if (!S().GetCenikStavy(p.FieldByName(u"Sklad"_s)->AsString(), p.FieldByName(u"PolozkaSkladu"_s)->AsString(),
                           mnozstvi, minimum, objednano, rezervace, blokace))
        return;
    // The list wants a place for the chosen row, but this one is for reading and the choice is not
    // used.
    int row = -1;
    invoicing::forms::ShowPairList(
        u"Stav Skladu"_s, invoicing::forms::StockStatePairs(mnozstvi, minimum, objednano, rezervace, blokace), row);
}

bool TfmSklOper::GetLookupForField(TField* field, QString& formClass, QString& fields)
{
    if (!field || !invoicing::dmS || field->DataSet() != &S().taSklOperH || field->FieldName() != u"Faktura"_s)
        return TfmCDocWindow::GetLookupForField(field, formClass, fields);
    // The choice goes by the type of the series selected in the navigator: R leads to issued
    // invoices, another type or no series to received ones. Fields other than the header's invoice
    // are left to the base class.
    dataset::TTable& series = NavigatorTable();
    const TField* typ = series.Active() && !series.IsEmpty() ? series.FindField(u"TypDokladu"_s) : nullptr;
    formClass = typ && typ->AsString() == u"R"_s ? u"TfmSVydaneDokl"_s : u"TfmSPrijateDokl"_s;
    fields = u"DokladS"_s;
    return true;
}

bool TfmSklOper::HeaderLookupIn(const QString& field) const
{
    // A header field can be entered in two places, as the selected column of the list or as an
    // edit in the header; both count.
    QWidget* focus = QApplication::focusWidget();
    if (focus == FDBGrid1()) {
        const TField* f = FDBGrid1()->SelectedField();
        return f && f->FieldName() == field;
    }
    auto* edit = qobject_cast<TFDBEdit*>(focus);
    return edit && edit->DataSource() == &S().dsSklOperH && edit->DataField() == field;
}

// Chooses where the focus goes after a firm was picked. Control and field are output values and
// are changed together; when they stay untouched, the framework's own choice holds.
void TfmSklOper::AfterLookupAccepted(QWidget*& control, TField*& field)
{
    TFDBEdit* firma = HeaderEdit(u"Firma"_s);
    if (!firma || QApplication::focusWidget() != firma || !invoicing::dmS || !ledger::dmL)
        return;
    const QString code = S().taSklOperH.FieldByName(u"Firma"_s)->AsString();
    bool known = false;
    try {
        // Known means a code that is not empty and is found in an open address book. Otherwise the
        // user presumably still has the address to fill in, so the focus is not moved past it.
        known = !code.isEmpty() && ledger::dmL->taAdresy.Active() &&
                RecExists(&ledger::dmL->taAdresy, u"Firma"_s, code, 0, true);
    } catch (const std::exception&) {
        // An address book that cannot be asked leaves the focus to the framework.
    }
    if (!known)
        return;
    TField* storno = S().taSklOperH.FieldByName(u"Stornovano"_s);
    // The first choice is the cancellation check box, if it can be seen and can take the focus;
    // the breakdown edit is the fallback.
    for (TFDBCheckBox* check : HeaderArea()->findChildren<TFDBCheckBox*>())
        if (check->DataSource() == &S().dsSklOperH && check->DataField() == storno->FieldName() &&
            check->isVisibleTo(this) && check->isEnabled() && check->focusPolicy() != Qt::NoFocus) {
            control = check;
            field = storno;
            return;
        }
    if (TFDBEdit* stredisko = HeaderEdit(u"Stredisko"_s)) {
        control = stredisko;
        field = S().taSklOperH.FieldByName(u"Stredisko"_s);
    }
}

// True means the key has been dealt with, even when the user cancelled the choice; that keeps the
// base class from opening a second list.
bool TfmSklOper::OpenFieldLookup()
{
    if (!invoicing::dmS || !S().taSklOperH.Active())
        return TfmCDocWindow::OpenFieldLookup();
    QWidget* focus = QApplication::focusWidget();
    if (CurrentPage() == TDocPage::AllItems && focus && focus == grAllP()) {
        MsgBoxInfo(AgendaCaption(), u"Navigátor nelze použít pokud není povolen zápis do údaje"_s);
        return true;
    }
    TFTable& p = S().taSklOperP;
    // Items can be looked up from the grid on their own page; in other places the code goes on to
    // the header or the base class.
    if (focus == FDBGrid2() && p.Active() && !p.IsEmpty() && CurrentPage() == TDocPage::Items) {
        const TField* column = FDBGrid2()->SelectedField();
        const QString name = column ? column->FieldName() : QString();
        const bool item = !p.FieldByName(u"PolozkaSkladu"_s)->AsString().isEmpty();
        const auto store = [&p](const QString& field, const QVariant& value) {
            // A row at rest has to be put into editing before it takes a value, while one already
            // being edited or inserted goes on. The change is not posted here.
            if (p.State() == TDataSetState::dsBrowse)
                p.Edit();
            p.FieldByName(field)->SetValue(value);
        };
        if (name == u"Jednotka"_s && item) {
            if (const QString unit = PickItemUnit(); !unit.isEmpty())
                store(u"Jednotka"_s, unit);
            return true;
        }
        if (name == u"JednCena"_s && item) {
            if (const double price = PickItemPrice(); price != 0.0)
                store(u"JednCena"_s, price);
            return true;
        }
        // The stock state is shown for items that are written off stock; it changes nothing in the
        // document.
        if (name == u"Mnozstvi"_s && p.FieldByName(u"Odepisovat"_s)->AsBoolean()) {
            ShowItemStockState();
            return true;
        }
    }
    TFTable& h = S().taSklOperH;
    const QString firma = h.FieldByName(u"Firma"_s)->AsString();
    // The further addresses are offered only from the street and only for a document with a firm's
    // code.
    if (firma.isEmpty() || !HeaderLookupIn(u"FirmaUlice"_s))
        return TfmCDocWindow::OpenFieldLookup();
    // The firm's further addresses, through a bound statement.
    QVariantList values;
    std::vector<const TDataSet*> tables{&h};
    try {
        // False means that no address was chosen; the document stays as it was and is not even put
        // into editing.
        if (!shell::SelectFromRecordList(
                u"Upřesněte adresu firmy: "_s + S().PartnerCaption(firma),
                invoicing::RecordListQuery(S().SharedDatabase(), S().PartnerAddressesQuery(firma)), tables, false,
                values))
            return true;
    } catch (const dataset::EAbort&) {
        return true;
    }
    if (h.State() == TDataSetState::dsBrowse)
        h.Edit();
    // Matched by position with the columns the address query returns, so the order here has to
    // follow the query.
    const QStringList targets{u"FirmaUlice"_s, u"FirmaPSC"_s, u"FirmaMisto"_s, u"FirmaOddeleni"_s};
    for (int i = 0; i < targets.size() && i < values.size(); ++i)
        h.FieldByName(targets.at(i))->SetValue(values.at(i));
    // The first edit able to take the focus gets it. The posting edit comes first, but its group
    // is hidden for some companies, and the breakdown edit then follows.
    for (TFDBEdit* e : {HeaderEdit(u"Uctovano"_s), HeaderEdit(u"Stredisko"_s)})
        if (documents::forms::CanTakeFocus(e)) {
            e->setFocus();
            break;
        }
    return true;
}

// --- templates ---------------------------------------------------------------------------------------------

QString TfmSklOper::GetTemplateDefaultName()
{
    if (!invoicing::dmS)
        return QString();
    QWidget* focus = QApplication::focusWidget();
    // An item is meant when the focus is in the item grid or inside the item's detail and the list
    // is not the current page.
    const bool item =
        focus && (focus == FDBGrid2() || paDetailPolozky()->isAncestorOf(focus)) && CurrentPage() != TDocPage::List;
    if (item)
        return u"položka "_s + S().taSklOperP.FieldByName(u"Text"_s)->AsString();
    return S().taSklOperH.FieldByName(u"Text"_s)->AsString();
}

bool TfmSklOper::SaveTemplate(const QString& name, const QString& text)
{
    // The dots set names saved from the item pages apart from those of documents. The page alone
    // decides here, not the focus.
    return TfmCDocWindow::SaveTemplate(CurrentPage() != TDocPage::List ? u"... "_s + name : name, text);
}

QString TfmSklOper::GetRecordAsTemplate()
{
    if (!invoicing::dmS)
        return QString();
    QWidget* focus = QApplication::focusWidget();
    // The same condition as in GetTemplateDefaultName; they have to stay alike, or the offered
    // name and the saved text would speak of different things.
    const bool item =
        CurrentPage() != TDocPage::List && focus && (focus == FDBGrid2() || paDetailPolozky()->isAncestorOf(focus));
    return S().SklOperTemplateText(item);
}

void TfmSklOper::ApplyTemplateText(const QString& text)
{
    if (!invoicing::dmS || text.isEmpty())
        return;
    try {
        // The first character tells the two kinds apart: @ begins a template of an item, which
        // goes into the present document; other text creates a new document.
        if (text.startsWith(u'@')) {
            S().ApplySklOperItemTemplate(text);
            return;
        }
        // The new document needs a series to be numbered in, and the navigator supplies it. A node
        // without one leads to the request to choose a series.
        const QString rada = ledger::NodeRada(twNavig()->currentItem());
        if (rada.isEmpty()) {
            MsgBoxWarning(AgendaCaption(),
                          u"Nový doklad podle vzoru lze uložit pouze do konkrétní řady dokladů. "
                          u"Vyberte řadu v obsahu (Alt+B)."_s);
            return;
        }
        // Begins after the warning above, so that box appears under the normal cursor, and ends by
        // itself on leaving the block, after an exception too.
        TWaitCursorScope wait;
        QString designation, error;
        if (!S().ApplySklOperTemplate(text, rada, designation, error))
            MsgBoxError(AgendaCaption(), u"Doklad podle vzoru nebyl vytvořen.\n%1"_s.arg(error));
    } catch (const dataset::EAbort&) {
        // The rules refused and said why.
    } catch (const std::exception& e) {
        // A refusal through EAbort is caught before this and gets no second message.
        MsgBoxError(AgendaCaption(), u"Nastala chyba: \n%1"_s.arg(ErrorText(e)));
    }
}

// --- opener and registration ----------------------------------------------------------------------------------

bool ShowSklOperForm()
{
    // True tells that the window was already open and has just been brought forward. A newly
    // created window and a failure both give false.
    if (fmSklOper) {
        fmSklOper->ShowAndActivate();
        return true;
    }
    if (!invoicing::dmS || !ledger::dmL)
        return false;
    TWaitCursorScope wait;
    try {
        // When the creation is refused, nothing is assigned and the pointer stays null, so the
        // next call tries again.
        fmSklOper = shell::CreateForm<TfmSklOper>();
    } catch (const dataset::EAbort&) {
        // The refusal was shown.
    }
    return false;
}

void RegisterWarehouseFormsServices()
{
    // Registers the opener together with a way to get the present window, which is null while none
    // is open. Callers that jump between windows, such as OpenLinked, use the same kind of pair.
    invoicing::forms::RegisterModuleSForm(
        u"TfmSklOper"_s, {ShowSklOperForm, [] { return static_cast<shell::TfmAbs*>(fmSklOper.data()); }});
    shell::RegisterAgendaCommand(WarehouseAgenda("TfmSklOper"), [] { ShowSklOperForm(); });
}

// Takes back both registrations in reverse order by putting empty entries under the same names.
void UnregisterWarehouseFormsServices()
{
    shell::RegisterAgendaCommand(WarehouseAgenda("TfmSklOper"), {});
    invoicing::forms::RegisterModuleSForm(u"TfmSklOper"_s, {});
}

}  // namespace pelorn::warehouse::forms
