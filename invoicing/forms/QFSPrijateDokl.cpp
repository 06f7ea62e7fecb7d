/*
 * Runs the window of received invoices over the shared data module's header and item tables.
 * Changes of a record, a field or a state arrive through the data handlers, which recompute what
 * may be edited, the state label and the remembered defaults. Commands that need stored data first
 * post the pending item and header, then call the module and refresh the editors. While it is
 * installed as the invoice rules' hooks, the window answers for received invoices and passes
 * questions about issued ones to the hooks it replaced. The pickers near the end take the table as
 * a parameter, so they are not tied to this window.
 */
#include "invoicing/forms/QFSPrijateDokl.h"

#include "invoicing/forms/QFSIntrastat.h"
#include "invoicing/forms/QFSSetupIntra.h"

#include "data/DataModUtils.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "documents/data/DataModC.h"
#include "documents/forms/QCFormServices.h"
#include "foundation/FErrors.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRecordLocate.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "invoicing/data/DataModS.h"
#include "invoicing/data/QSReceivedCommands.h"
#include "invoicing/orderxml/SInvoiceImport.h"
#include "invoicing/forms/QFSUpravaDPH.h"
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
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "framework/QFAbsDbMenu.h"
#include "framework/QFAbsDbTabs.h"
#include "framework/QFRecordList.h"

#include <functional>

#include <QAction>
#include <QFileDialog>
#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QTabBar>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

#include <algorithm>

namespace pelorn::invoicing::forms {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;
using documents::forms::TDocWindowDecl;
using namespace Qt::Literals::StringLiterals;

QPointer<TfmSPrijateDokl> fmSPrijateDokl;

namespace {

// Dereferences the module pointer without a test, so dmS has to be set at the time of the call;
// many of the handlers below test dmS before they come here.
TdmS& S() { return *dmS; }

TDocWindowDecl PrijateDoklDecl()
{
    TDocWindowDecl d;
    d.Agenda = u"PF"_s;
    d.Entity = kEntityPrijateFaktury;
    d.ReportGroup = u"PrijateFaktury"_s;
    d.PostingTable = u"ZauctPF.DB"_s;
    d.SingleTabSet = true;
    d.Tabs1 = {u"&Seznam"_s, u"&Položky"_s, u"&Detail položky"_s, u"Položky &všech dokladů"_s};
    d.PostingTab1 = u"&Zaúčtování"_s;
    // The pages follow the order of the tab captions, the four of Tabs1 and then the posting tab.
    // Index 1 is therefore Items and index 4 Posting, and GetTabImageIndex depends on these
    // positions.
    d.SinglePages = {TDocPage::List, TDocPage::Items, TDocPage::Detail, TDocPage::AllItems, TDocPage::Posting};
    d.SeriesField = u"DoklSRada"_s;
    d.NumberField = u"DoklSCislo"_s;
    return d;
}

bool FirmaOpen() { return ledger::dmL && ledger::dmL->IsFirmaOpen(); }

// The header totals the items compute; editable only without items.
const QStringList& TotalFields()
{
    // Built at the first call and shared afterwards. UpdateHeaderEditors walks this list to close
    // or open the amounts, so a total added to the header has to be added here to follow the same
    // rule.
    static const QStringList fields{u"ZalohyVlastni"_s, u"Zalohy"_s,   u"Celkem"_s, u"CelkemVlastni"_s, u"ZaklDPHz"_s,
                                    u"DPHz"_s,          u"ZaklDPHs"_s, u"DPHs"_s,   u"BezDane"_s};
    return fields;
}

}  // namespace

// One instance for the whole run. ReadSettings fills it, DataChange updates it while the user
// types, DefaultValue offers it to new records and WriteSettings stores it.
TPrijateDoklLast& PrijateDoklLast()
{
    static TPrijateDoklLast last;
    return last;
}

// The two marks are independent: a cancelled invoice of a stock type that is not ended is both
// struck out and red. An invoice of another type is never red, whatever its ended flag says.
TPrijateDoklRowStyle PrijateDoklRowStyle(bool stornovano, bool ukonceno, const QString& typDokladu, bool inserting)
{
    TPrijateDoklRowStyle style;
    style.StrikeOut = stornovano;
    style.Red = !inserting && !ukonceno && warehouse::TdmSSklad::IsStockDocumentType(typDokladu);
    return style;
}

// Gives no choice at all when the item has no second or third unit, since the base unit alone
// leaves nothing to pick. With base "ks", a first unit "kar" of 12 and no second unit, the pairs
// are "ks" with 1.000 and "kar" with 12.000. A named unit whose count is zero or less is dropped,
// so the base unit may then stand alone.
TUnitChoice PriceListUnits(const QString& base, const QString& unit1, double count1, const QString& unit2,
                           double count2)
{
    TUnitChoice c;
    if (unit1.isEmpty() && unit2.isEmpty())
        return c;
    // Both lists grow together: each call adds two strings to Pairs and one to Units, so row n of
    // the shown list is Units[n]. ChoosePriceListUnitOf reads the chosen unit by that row.
    const auto add = [&c](const QString& unit, double count) {
        c.Pairs << unit << QString::asprintf("%6.3f", count);
        c.Units << unit;
    };
    add(base, 1.0);
    if (!unit1.isEmpty() && count1 > 0)
        add(unit1, count1);
    if (!unit2.isEmpty() && count2 > 0)
        add(unit2, count2);
    return c;
}

// Issued invoices get seven prices starting with the selling price, without the purchase price;
// received ones get eight starting with the purchase price. Each price is multiplied by the number
// of base units in the line's unit: a base price of 10.50 and a unit of 12 give 126.00.
QStringList PriceListPrices(const warehouse::TSCenikCeny& ceny, double units, std::vector<double>& values, bool issued)
{
    const std::vector<std::pair<QString, double>> rows =
        issued ? std::vector<std::pair<QString, double>>{{u"Prodejní"_s, ceny.ProdejniCena},
                                                         {u"Dealerská D1"_s, ceny.CenaD1},
                                                         {u"Dealerská D2"_s, ceny.CenaD2},
                                                         {u"Dealerská D3"_s, ceny.CenaD3},
                                                         {u"Dealerská D4"_s, ceny.CenaD4},
                                                         {u"Maloobchodní"_s, ceny.MC},
                                                         {u"Skladová"_s, ceny.SkladovaCena}}
               : std::vector<std::pair<QString, double>>{
                     {u"Nákupní"_s, ceny.NakupniCena},   {u"Skladová"_s, ceny.SkladovaCena},
                     {u"Prodejní"_s, ceny.ProdejniCena}, {u"Dealerská D1"_s, ceny.CenaD1},
                     {u"Dealerská D2"_s, ceny.CenaD2},   {u"Dealerská D3"_s, ceny.CenaD3},
                     {u"Dealerská D4"_s, ceny.CenaD4},   {u"Maloobchodní"_s, ceny.MC}};
    QStringList pairs;
    values.clear();
    for (const auto& [label, price] : rows) {
        // The value keeps its full precision while the label text is rounded to two decimals:
        // 1.234 is shown as 1.23 but handed over as 1.234. Values and rows share one index, which
        // ChoosePriceListPriceOf uses.
        values.push_back(price * units);
        pairs << label << QString::asprintf("%6.2f", price * units);
    }
    return pairs;
}

// The quantity that can be issued is the stock less the blocked amount and less the minimum: 100
// in stock, 15 blocked and a minimum of 10 give 75. It can come out negative and is shown so.
// Reserved and ordered quantities are listed but do not enter the calculation.
QStringList StockStatePairs(double mnozstvi, double minMnozstvi, double objednano, double rezervace, double blokace)
{
    const auto f = [](double v) { return QString::asprintf("%6.3f", v); };
    return {u"Lze vyskladnit"_s, f(mnozstvi - blokace - minMnozstvi),
            u"Stav skladu"_s,    f(mnozstvi),
            u"Blokováno"_s,      f(blokace),
            u"Minimální stav"_s, f(minMnozstvi),
            u"Rezervováno"_s,    f(rezervace),
            u"Objednáno"_s,      f(objednano)};
}

TfmSPrijateDokl::TfmSPrijateDokl(QWidget* parent)
    : TfmCDocWindow(PrijateDoklDecl(), S().taPrijateFaktH, S().dsPrijateFaktH, S().taPrijateFaktP, S().dsPrijateFaktP,
                    parent)
{
    setObjectName(u"fmSPrijateDokl"_s);
    setWindowTitle(AgendaCaption());
    resize(780, 560);
    TdmS& dm = S();
    dataset::TDataSource* h = &dm.dsPrijateFaktH;
    dataset::TDataSource* p = &dm.dsPrijateFaktP;
    // Adds a check box over both columns in the first row past those in use, so the order of the
    // calls decides the order on the screen. The cast is not checked: the group must already have
    // a grid layout, which is why the groups made by hand below get one before their first field.
    const auto check = [](QGroupBox* group, dataset::TDataSource* source, const QString& field, const QString& text) {
        auto* box = new TFDBCheckBox(group);
        box->setObjectName(u"fdbchk"_s + field);
        box->setText(text);
        box->SetDataSource(source);
        box->SetDataField(field);
        auto* layout = static_cast<QGridLayout*>(group->layout());
        layout->addWidget(box, layout->rowCount(), 0, 1, 2);
        return box;
    };

    // The header: document, supplier, posting, totals, VAT and currency.
    QGroupBox* doc = AddGroup(HeaderArea(), u" Doklad "_s, 0, 0, 2, 1);
    SetHeaderDesignation(AddEdit(doc, h, u"DokladS"_s, u"Dok&lad"_s));
    AddEdit(doc, h, u"TypDokladu"_s, u"Typ"_s, 30);
    AddEdit(doc, h, u"SouvisejiciDoklad"_s, u"Souvis. doklad"_s);
    AddEdit(doc, h, u"DokladSkladu"_s, u"Příjemka"_s);
    AddEdit(doc, h, u"KdyVyhotUD"_s, u"Vystaveno"_s);
    AddEdit(doc, h, u"KdyUskutUP"_s, u"Uskutečněno"_s);
    AddEdit(doc, h, u"DatumSpl"_s, u"Splatnost"_s);
    AddEdit(doc, h, u"VarSym"_s, u"V&ar.sym."_s);
    AddEdit(doc, h, u"Druh"_s, u"D&ruh"_s);
    AddEdit(doc, h, u"Text"_s, u"Te&xt"_s, 160);
    AddEdit(doc, h, u"Objednavka"_s, u"Objednávka"_s);
    m_fdbSouhrny = check(doc, h, u"SouhrnyDoklad"_s, u"Souhrnný doklad"_s);
    m_fdbSouhrny->setObjectName(u"fdbSouhrny"_s);

    QGroupBox* firm = AddGroup(HeaderArea(), u" Dodavatel "_s, 0, 1, 2, 1);
    AddEdit(firm, h, u"Firma"_s, u"&Firma"_s);
    AddEdit(firm, h, u"FirmaNazev"_s, u"Název"_s, 160);
    AddEdit(firm, h, u"FirmaJmeno"_s, u"Jméno"_s, 160);
    AddEdit(firm, h, u"FirmaOddeleni"_s, u"Oddělení"_s);
    AddEdit(firm, h, u"FirmaUlice"_s, u"Ulice"_s, 160);
    AddEdit(firm, h, u"FirmaPSC"_s, u"PSČ"_s, 50);
    AddEdit(firm, h, u"FirmaMisto"_s, u"Místo"_s);
    AddEdit(firm, h, u"FirmaStat"_s, u"Stát"_s);
    AddEdit(firm, h, u"FirmaICO"_s, u"IČ"_s);
    AddEdit(firm, h, u"FirmaDIC"_s, u"DIČ"_s);
    AddEdit(firm, h, u"BaUcet"_s, u"Účet"_s);
    AddEdit(firm, h, u"KodBanky"_s, u"Kód banky"_s, 40);
    AddEdit(firm, h, u"SpecSym"_s, u"Spec.sym."_s);
    AddEdit(firm, h, u"KonSym"_s, u"Konst.sym."_s);

    // The totals stand above the posting: the price mode beside the amounts
    // is in sight without scrolling the header.
    QGroupBox* post = AddGroup(HeaderArea(), u" Účtování "_s, 1, 2);
    AddEdit(post, h, u"UcetMD"_s, u"&Má dáti"_s);
    AddEdit(post, h, u"UcetDal"_s, u"&Dal"_s);
    AddEdit(post, h, u"ZpusobUctovani"_s, u"Zp&ůsob"_s, 30);
    AddEdit(post, h, u"Uctovano"_s, u"Zaúčtováno"_s, 30)->setReadOnly(true);
    AddEdit(post, h, u"CaUctovanoNazev"_s, QString())->setReadOnly(true);
    AddEdit(post, h, u"Stredisko"_s, u"Středisko"_s);
    AddEdit(post, h, u"Vykon"_s, u"Výkon"_s);
    AddEdit(post, h, u"Zakazka"_s, u"Zakázka"_s);

    QGroupBox* total = AddGroup(HeaderArea(), u" Celkem "_s, 0, 2);
    AddEdit(total, h, u"CaSumZakladDPH"_s, u"Základ"_s)->setReadOnly(true);
    AddEdit(total, h, u"Zaokrouhleni"_s, u"Zaokrouhlení"_s);
    AddEdit(total, h, u"CelkemVlastni"_s, u"Celkem"_s);
    AddEdit(total, h, u"ZalohyVlastni"_s, u"Zálohy"_s);
    AddEdit(total, h, u"CaKUhradeVlastni"_s, u"K úhradě"_s);
    m_fdbchkCenySD = check(total, h, u"CenySDPH"_s, u"v cenách s DPH"_s);
    m_fdbchkCenySD->setObjectName(u"fdbchkCenySD"_s);
    // Enter on the price mode of a new invoice starts the next one.
    m_fdbchkCenySD->installEventFilter(this);
    check(total, h, u"Stornovano"_s, u"Stornováno"_s);
    m_laUkonceno = new QLabel(total);
    m_laUkonceno->setObjectName(u"laUkonceno"_s);
    m_laUkonceno->setToolTip(
        u"Ukončením dokladu vytvoříte skladovou příjemku a provede se automatické přijetí na sklad."_s);
    // Row 20 lies below the rows filled above, so the label stays at the bottom of the group when
    // a few fields are added; unused grid rows take no height. The correction link on the VAT page
    // uses row 30 in the same way.
    static_cast<QGridLayout*>(total->layout())->addWidget(m_laUkonceno, 20, 0, 1, 2);

    // The VAT page and the currency page in one place, chosen by their tabs.
    auto* vatArea = new QWidget(HeaderArea());
    auto* vatLayout = new QVBoxLayout(vatArea);
    vatLayout->setContentsMargins(0, 0, 0, 0);
    static_cast<QGridLayout*>(HeaderArea()->layout())->addWidget(vatArea, 0, 3, 2, 1);
    m_tabSet2 = new QTabBar(vatArea);
    m_tabSet2->setObjectName(u"TabSet2"_s);
    m_tabSet2->addTab(u"&DPH"_s);
    m_tabSet2->addTab(u"&Měna"_s);
    vatLayout->addWidget(m_tabSet2);
    auto* vat = new QGroupBox(vatArea);
    vat->setObjectName(u"paDPH"_s);
    // Given the group as its parent, the layout installs itself there and is owned by it. It has
    // to exist before the fields are added, because the check box helper casts the group's layout.
    new QGridLayout(vat);
    vatLayout->addWidget(vat);
    m_paDPH = vat;
    AddEdit(vat, h, u"DatumDPH"_s, u"Datum DPH"_s);
    AddEdit(vat, h, u"TypDPH"_s, u"T&yp"_s, 40);
    AddEdit(vat, h, u"SazbaDPHz"_s, u"Sazba z"_s, 40);
    AddEdit(vat, h, u"SazbaDPHs"_s, u"Sazba s"_s, 40);
    AddEdit(vat, h, u"ZaklDPHz"_s, u"Základ z"_s);
    AddEdit(vat, h, u"DPHz"_s, u"DPH z"_s);
    AddEdit(vat, h, u"ZaklDPHs"_s, u"Základ s"_s);
    AddEdit(vat, h, u"DPHs"_s, u"DPH s"_s);
    AddEdit(vat, h, u"BezDane"_s, u"Bez daně"_s);
    AddEdit(vat, h, u"CaCelkemTabDPH"_s, u"Celkem"_s)->setReadOnly(true);
    m_zpracovatDPH = check(vat, h, u"ZpracovatDPH"_s, u"Zahrnout do zpracování"_s);
    m_laKorekce = new QLabel(u"<a href=\"korekce\">Korekce</a>"_s, vat);
    m_laKorekce->setObjectName(u"laKorekce"_s);
    connect(m_laKorekce, &QLabel::linkActivated, this, [this] { CorrectVatTable(); });
    static_cast<QGridLayout*>(vat->layout())->addWidget(m_laKorekce, 30, 0, 1, 2);
    auto* mena = new QGroupBox(vatArea);
    mena->setObjectName(u"paMena"_s);
    new QGridLayout(mena);
    vatLayout->addWidget(mena);
    m_paMena = mena;
    AddEdit(mena, h, u"Mena"_s, u"Měna"_s, 40);
    AddEdit(mena, h, u"Kurz"_s, u"Kurz"_s);
    AddEdit(mena, h, u"KurzDPH"_s, u"Kurz DPH"_s);
    AddEdit(mena, h, u"Celkem"_s, u"Celkem"_s);
    AddEdit(mena, h, u"Zalohy"_s, u"Zálohy"_s);
    AddEdit(mena, h, u"CaKUhradeCizi"_s, u"K úhradě"_s);
    // Connected after both tabs and both panels exist: adding the first tab already makes it
    // current and emits this signal, and the handler uses the two panels. A company without
    // foreign currencies is sent to page 0 whatever tab was asked for.
    connect(m_tabSet2, &QTabBar::currentChanged, this,
            [this](int page) { ShowVatOrCurrencyPage(S().GetFirmaPouzitCiziMeny() ? page : 0); });
    // These amounts are shown, not typed. Click focus takes them out of the Tab order while the
    // mouse can still put the cursor in them.
    for (const char* name : {"Zalohy", "CaKUhradeCizi", "CaKUhradeVlastni", "ZalohyVlastni", "CelkemVlastni"})
        if (TFDBEdit* e = HeaderEdit(QString::fromLatin1(name))) {
            e->setReadOnly(true);
            e->setFocusPolicy(Qt::ClickFocus);
        }

    // Enter: a known partner skips the address the rules fill in; a
    // partner without a name skips to the accounts; no VAT date skips the
    // VAT table.
    const auto firstFocusable = [](std::initializer_list<TFDBEdit*> edits) -> QWidget* {
        // isHidden() tells whether the edit itself was hidden, not whether it is on the screen
        // now. When no edit qualifies the result is null and the caller leaves the usual next
        // control in place.
        for (TFDBEdit* e : edits)
            if (e && !e->isHidden() && e->isEnabled() && !e->isReadOnly())
                return e;
        return nullptr;
    };
    // The jump depends on the code typed into the current record. With an unknown partner, or when
    // the target cannot take the focus, next stays untouched and Enter goes through the address
    // fields.
    HeaderEdit(u"Firma"_s)->OnKeyEnterPress = [this, firstFocusable](QWidget*, QWidget*& next) {
        if (S().PartnerExists(S().taPrijateFaktH.FieldByName(u"Firma"_s)->AsString()))
            if (QWidget* w = firstFocusable({HeaderEdit(u"Stredisko"_s)}))
                next = w;
    };
    HeaderEdit(u"FirmaJmeno"_s)->OnKeyEnterPress = [this, firstFocusable](QWidget*, QWidget*& next) {
        TFTable& hh = S().taPrijateFaktH;
        if (!hh.FieldByName(u"FirmaNazev"_s)->AsString().isEmpty() ||
            !hh.FieldByName(u"FirmaJmeno"_s)->AsString().isEmpty())
            return;
        // The candidates are tried in this order because the company decides which exist: single
        // entry hides the account rows, and the company's settings hide the centre, activity and
        // job rows. With all of those hidden, the VAT date is left.
        if (QWidget* w = firstFocusable({HeaderEdit(u"UcetMD"_s), HeaderEdit(u"Stredisko"_s), HeaderEdit(u"Vykon"_s),
                                         HeaderEdit(u"Zakazka"_s), HeaderEdit(u"DatumDPH"_s)}))
            next = w;
    };
    HeaderEdit(u"DatumDPH"_s)->OnKeyEnterPress = [this](QWidget*, QWidget*& next) {
        if (S().taPrijateFaktH.FieldByName(u"DatumDPH"_s)->IsNull())
            next = HeaderEdit(u"CelkemVlastni"_s);
    };

    // The item's detail.
    QGroupBox* item = AddGroup(ItemDetailArea(), u" Položka dokladu "_s, 0, 0);
    AddEdit(item, p, u"Sklad"_s, u"Sklad"_s);
    AddEdit(item, p, u"PolozkaSkladu"_s, u"Položka"_s);
    AddEdit(item, p, u"TypPolozky"_s, u"Typ"_s, 30);
    AddEdit(item, p, u"Text"_s, u"Te&xt"_s, 200);
    AddEdit(item, p, u"Mnozstvi"_s, u"Množství"_s);
    AddEdit(item, p, u"Jednotka"_s, u"Jednotka"_s, 40);
    AddEdit(item, p, u"JednCena"_s, u"Jedn. cena"_s);
    AddEdit(item, p, u"SazbaDPH"_s, u"Sazba DPH"_s, 40);
    AddEdit(item, p, u"CaCelkem"_s, u"Celkem"_s)->setReadOnly(true);
    QGroupBox* itemMore = AddGroup(ItemDetailArea(), u" Další údaje "_s, 0, 1);
    AddEdit(itemMore, p, u"ZakladDPH"_s, u"Základ DPH"_s);
    AddEdit(itemMore, p, u"CelkemDPH"_s, u"DPH"_s);
    AddEdit(itemMore, p, u"DatumDPH"_s, u"Datum DPH"_s);
    AddEdit(itemMore, p, u"Druh"_s, u"D&ruh"_s);
    AddEdit(itemMore, p, u"UcetMD"_s, u"&Má dáti"_s);
    AddEdit(itemMore, p, u"UcetDal"_s, u"&Dal"_s);
    AddEdit(itemMore, p, u"Stredisko"_s, u"Středisko"_s);
    AddEdit(itemMore, p, u"Vykon"_s, u"Výkon"_s);
    AddEdit(itemMore, p, u"Zakazka"_s, u"Zakázka"_s);
    QGroupBox* itemCurrency = AddGroup(ItemDetailArea(), u" Cizí měna "_s, 0, 2);
    itemCurrency->setObjectName(u"paPolozkaMena"_s);
    for (const auto& [field, label] :
         {std::pair{u"Mena"_s, u"Měna"_s}, std::pair{u"Kurz"_s, u"Kurz"_s}, std::pair{u"JednCenaC"_s, u"Jedn. cena"_s},
          std::pair{u"CaCelkemC"_s, u"Celkem"_s}})
        AddEdit(itemCurrency, p, field, label);
    // Remembered so that UpdateItemDetailEditors can show or hide the whole currency group
    // according to the invoice's currency.
    m_itemCurrencyWidgets << itemCurrency;
    if (TFDBEdit* e = ItemEdit(u"CaCelkemC"_s))
        e->setReadOnly(true);
    check(itemMore, p, u"Zaloha"_s, u"Záloha"_s);
    check(itemMore, p, u"Odepsat"_s, u"Aktualizovat stav skladu"_s);

    // The Functions menu.
    connect(AddCommand(u"miChangeGrid"_s, u"&Přepnout seznam/ položky"_s,
                       u"Přepnout mezi zobrazením seznamu  dokladů a položkami dokladu"_s, QKeySequence(Qt::Key_F7)),
            &QAction::triggered, this, &TfmSPrijateDokl::ChangeGrid);
    AddSeparator();
    // Posting and its cancelling are the same call and differ in the mode letter. UpdateCommands
    // shows one or the other according to the invoice's posting state.
    connect(
        AddCommand(u"miZauctovat"_s, u"Zaúčtovat"_s, u"Provede zaúčtování dokladu včetně automatického rozúčtování"_s),
        &QAction::triggered, this, [this] { SetPostingMode(false, u"A"_s); });
    connect(AddCommand(u"miZrusitZauct"_s, u"Zrušit zaúčtování"_s, u"Zruší zaúčtování dokladu včetně rozúčtování"_s),
            &QAction::triggered, this, [this] { SetPostingMode(false, u"N"_s); });
    connect(AddCommand(u"miOtevritZauct"_s, u"Otevřít zaúčtování"_s, {}, QKeySequence(u"Ctrl+F7"_s)),
            &QAction::triggered, this, [this] { OpenPosting(false); });
    connect(AddCommand(u"miOtevriPZ"_s, u"Otevřít závazky a pohledávky"_s, {}, QKeySequence(u"Shift+Ctrl+F7"_s)),
            &QAction::triggered, this, &TfmSPrijateDokl::OpenPZ);
    AddSeparator();
    connect(AddCommand(u"miUpravSazby"_s, u"Korekce tabulky DPH"_s, {}), &QAction::triggered, this,
            &TfmSPrijateDokl::CorrectVatTable);
    connect(AddCommand(u"miPrijemka"_s, u"Otevřít skladovou příjemku"_s, {}), &QAction::triggered, this,
            [this] { OpenLinked(u"TfmSklOper"_s, u"DokladSkladu"_s); });
    connect(AddCommand(u"miUkonceni"_s, u"Ukončit doklad"_s,
                       u"Vygeneruje nebo aktualizuje skladovou příjemku a označí doklad za ukončený"_s,
                       QKeySequence(u"Ctrl+F9"_s)),
            &QAction::triggered, this, &TfmSPrijateDokl::EndInvoice);
    connect(AddCommand(u"miOpenObjedn"_s, u"Otevřít objednávku"_s, {}), &QAction::triggered, this,
            [this] { OpenLinked(u"TfmSObjednavky"_s, u"Objednavka"_s); });
    connect(AddCommand(u"miPrenosCenik"_s, u"Přenést do ceníku"_s,
                       u"Vytvoří skladovou položku v ceníku. Pro správnou funkci je třeba vyplnit údaje:\r\nSklad, "
                       u"Položka skladu, Název, Typ položky"_s,
                       QKeySequence(u"Ctrl+D"_s)),
            &QAction::triggered, this, &TfmSPrijateDokl::TransferItemToCenik);
    connect(AddCommand(u"miPrenosFirmy"_s, u"Přenést firmu do adresáře"_s, u"Přenese zadanou firmu do adresáře"_s),
            &QAction::triggered, this, &TfmSPrijateDokl::TransferSupplier);
    connect(AddCommand(u"miVyrCis"_s, u"&Zadání výrobních čísel"_s, {}), &QAction::triggered, this,
            &TfmSPrijateDokl::EnterSerialNumbers);
    connect(AddCommand(u"miImportXMLFakt"_s, u"Import faktury (XML)"_s, u"Importuje fakturu/y z XML souboru"_s),
            &QAction::triggered, this, &TfmSPrijateDokl::ImportXmlInvoices);
    // Kept in a member so that UpdateCommands can switch it together with the command that follows
    // it.
    m_advancesSeparator = pmEditor()->FunctionsMenu()->addSeparator();
    connect(AddCommand(u"miVybratZalohy"_s, u"Vybrat uhrazené zálohy"_s,
                       u"Vybere uhrazené zálohy a doplní je do položek dokladu"_s),
            &QAction::triggered, this, &TfmSPrijateDokl::SelectPaidAdvances);
    m_intrastatSeparator = pmEditor()->FunctionsMenu()->addSeparator();
    connect(AddCommand(u"miFindIntrastat"_s, u"Nalezení záznamů Intrastatu"_s, {}), &QAction::triggered, this,
            &TfmSPrijateDokl::FindIntrastat);
    connect(AddCommand(u"miGenIntrastat"_s, u"Vytvoření záznamů Intrastatu"_s, {}), &QAction::triggered, this,
            &TfmSPrijateDokl::GenerateIntrastat);

    SetCsvCommandCaptions(*this);
    FDBGrid1()->setObjectName(u"FDBGrid1"_s);
}

TfmSPrijateDokl::~TfmSPrijateDokl()
{
    // Never leave the rules a window that is gone.
    RemoveHooks();
}

// Returns the first edit bound to the header source and to this exact field name, or null. The
// source has to match too, because names such as Text, Druh and DatumDPH exist in both the header
// and the items. The search walks all edits of the area at each call, and callers using optional
// fields test the result.
TFDBEdit* TfmSPrijateDokl::HeaderEdit(const QString& field) const
{
    for (TFDBEdit* e : HeaderArea()->findChildren<TFDBEdit*>())
        if (e->DataSource() == &S().dsPrijateFaktH && e->DataField() == field)
            return e;
    return nullptr;
}

// The counterpart of HeaderEdit for the item detail: it searches another area and asks for the
// item source, so the same field name gives a different edit. It returns null when the detail has
// no such field.
TFDBEdit* TfmSPrijateDokl::ItemEdit(const QString& field) const
{
    for (TFDBEdit* e : ItemDetailArea()->findChildren<TFDBEdit*>())
        if (e->DataSource() == &S().dsPrijateFaktP && e->DataField() == field)
            return e;
    return nullptr;
}

// The form's name and the company's designation joined by a hyphen, which keeps the settings of
// companies apart. Without a company, or with one of another class, the name ends with the hyphen
// alone.
QString TfmSPrijateDokl::GetIniSection()
{
    const auto* firma = dynamic_cast<const data::TBoFirma*>(data::CurrentFirma());
    const QString oznaceni = firma ? firma->Oznaceni() : QString();
    return GetFormIniName() + u'-' + oznaceni;
}

// --- creation ---------------------------------------------------------------------------------------

void TfmSPrijateDokl::FormCreate()
{
    m_editorsLocked = false;
    TfmCDocWindow::FormCreate();
    // The list: the text struck out when cancelled, red when a stock-linked
    // invoice is not finished (not while an invoice is being inserted). The
    // painted row is read from the view.
    const auto styleOf = [](TFDBGrid* grid, int row) {
        TPrijateDoklRowStyle style;
        if (!dmS)
            return style;
        TFTable& t = dmS->taPrijateFaktH;
        // Outside browse every row gets the plain style, so nothing turns red or struck out during
        // an insert or an edit. That is also why the call below can pass false for inserting.
        if (t.State() != TDataSetState::dsBrowse || !grid->DataSetModel())
            return style;
        // Reads through the table's fields, so it serves both cases: directly for the current row,
        // and inside WithRecord for another row, whose record then stands behind the same fields.
        const auto read = [&] {
            style = PrijateDoklRowStyle(t.FieldByName(u"Stornovano"_s)->AsBoolean(),
                                        t.FieldByName(u"Ukonceno"_s)->AsBoolean(),
                                        t.FieldByName(u"TypDokladu"_s)->AsString(), false);
        };
        if (row == grid->DataSetModel()->CurrentRow()) {
            read();
        } else {
            // The row as the grid shows it, from the blocks it read for
            // painting: a read per painted cell would cost a look-up
            // through the whole list up to the row.
            dataset::GuardedCall([&] {
                // When the grid has no record for the row, the pointer is null and the row keeps
                // the plain style.
                if (const dataset::TRecordBuffer* rec = grid->DataSetModel()->RowRecord(row))
                    t.WithRecord(*rec, read);
            });
        }
        return style;
    };
    FDBGrid1()->OnCalcCellFont = [styleOf](TFDBGrid* grid, int, int row, QFont& font) {
        if (styleOf(grid, row).StrikeOut)
            font.setStrikeOut(true);
    };
    // Returning without a change leaves the colour the grid has chosen, so rows that are not red
    // keep their normal appearance.
    FDBGrid1()->OnCalcCellTextColor = [styleOf](TFDBGrid* grid, int, int row, QColor& color) {
        if (styleOf(grid, row).Red)
            color = QColor(Qt::red);
    };
    // Called once here because the company may be open before the window exists. It hides the rows
    // the company does not use and ends in AdaptToFirma; for a household it asks the window to
    // close.
    FirmaChanged();
    ShowVatOrCurrencyPage(0);
    m_fdbchkCenySD->setEnabled(true);
    m_fdbSouhrny->setEnabled(true);
    UpdateHeaderEditors();
    // From now on the invoice rules see the window.
    if (!m_hooksInstalled) {
        // Done last, so that the rules do not call a window that is still being set up. The flag
        // keeps a second creation from installing the window again: it would then remember itself
        // as its predecessor and forward the issued-invoice calls to itself without end.
        m_previousHooks = SetInvoiceWindowHooks(this);
        m_hooksInstalled = true;
    }
}

void TfmSPrijateDokl::FormDestroy()
{
    // Taken out before the base class tears the window down, so the rules cannot call into it
    // halfway through.
    RemoveHooks();
    TfmCDocWindow::FormDestroy();
}

void TfmSPrijateDokl::RemoveHooks()
{
    // Both FormDestroy and the destructor come here. The flag lets the second call pass without
    // touching hooks that someone else may have installed in the meantime.
    if (!m_hooksInstalled)
        return;
    m_hooksInstalled = false;
    // Whoever installed hooks over these takes them out himself.
    if (InvoiceWindowHooks() == this)
        SetInvoiceWindowHooks(m_previousHooks.Get());
    m_previousHooks = nullptr;
}

// --- the invoice rules' window hooks ------------------------------------------------------------------

TDataSet* TfmSPrijateDokl::SeriesTable(bool received)
{
    // The hooks serve two kinds of invoices, and this window knows the received ones. The other
    // kind goes to the hooks found at installation, and without them the answer is null.
    if (!received)
        return m_previousHooks ? m_previousHooks->SeriesTable(false) : nullptr;
    // The navigator's table is the series table only while the header table is linked to this
    // window's navigator. With another master, the series selected in the tree says nothing about
    // the current invoice, so the answer is null.
    if (!dmS || S().taPrijateFaktH.MasterSource() != &NavigatorSource())
        return nullptr;
    return &NavigatorTable();
}

void TfmSPrijateDokl::FocusEditor(bool received, const QString& editorName)
{
    if (!received) {
        if (m_previousHooks)
            m_previousHooks->FocusEditor(false, editorName);
        return;
    }
    // Only while the user works in a data-aware edit of the window.
    QWidget* active = focusWidget();
    // focusWidget() is the window's own focused child, which can differ from the focus of the
    // application. If it is a grid, a check box or nothing, the rules' wish is ignored and the
    // cursor stays where it is.
    if (!qobject_cast<TFDBEdit*>(active) || !isAncestorOf(active))
        return;
    // The name given is the edit's object name, not its field. The source is checked as well, so
    // an edit of the same name bound to other data is passed over.
    for (TFDBEdit* e : HeaderArea()->findChildren<TFDBEdit*>(editorName))
        if (e->DataSource() == &S().dsPrijateFaktH) {
            TfmCDocWindow::FocusEditor(e, true);
            return;
        }
}

QString TfmSPrijateDokl::DuplicateVarSymText(const std::vector<TVarSymRow>& rows)
{
    QStringList lines;
    lines << u"Doklad; Datum; Celkem; Firma"_s << QString(48, u'-');
    // All four texts are filled in by one arg() call, so a percent sign and digit inside a company
    // name is not taken for another placeholder. An invoice without a valid date keeps its column,
    // left empty.
    for (const TVarSymRow& r : rows)
        lines << u"%1; %2; %3; %4"_s.arg(r.DokladS, r.Datum.isValid() ? r.Datum.toString(u"dd.MM.yyyy"_s) : QString(),
                                         QString::asprintf("%8.2f", r.Celkem), r.Firma);
    return lines.join(u'\n');
}

bool TfmSPrijateDokl::ConfirmDuplicateVarSym(bool received)
{
    // True means that the work may go on. With no hooks to ask about an issued invoice nothing
    // stands against it, so the answer is true.
    if (!received)
        return !m_previousHooks || m_previousHooks->ConfirmDuplicateVarSym(false);
    if (!dmS)
        return true;
    TFTable& h = S().taPrijateFaktH;
    const QString varSym = h.FieldByName(u"VarSym"_s)->AsString();
    // An empty symbol is not compared, since many invoices may have none.
    if (varSym.isEmpty())
        return true;
    std::vector<TVarSymRow> rows;
    db::Statement st =
        S().SharedDatabase().prepare(S().DuplicateVarSymQuery(true, varSym, h.FieldByName(u"DokladS"_s)->AsString()));
    // The columns are read by position: designation, date, total and company. DuplicateVarSymQuery
    // has to select them in this order.
    while (st.next())
        rows.push_back({st.value(0).toString(), st.date(1), st.real(2), st.value(3).toString()});
    if (rows.empty())
        return true;
    return ShowTextIgnoreDialog(u"Duplicity variabilního symbolu"_s, DuplicateVarSymText(rows));
}

void TfmSPrijateDokl::RefreshAfterPost(bool received)
{
    // A stored received invoice may have changed its posting, so the posting page is read again;
    // for an issued one the call is passed on when there is someone to take it.
    if (received)
        RefreshPostingPage();
    else if (m_previousHooks)
        m_previousHooks->RefreshAfterPost(false);
}

void TfmSPrijateDokl::FormActivate()
{
    TfmCDocWindow::FormActivate();
    // Set at each activation and not just at creation, so the header checks are on again when the
    // user returns to this window, even if they were switched off meanwhile.
    if (dmS)
        dmS->InvoiceCheckSwitches.PFHChecksOn = true;
}

void TfmSPrijateDokl::AdaptLayout()
{
    SetTopPanelHeight(300);
    SetColumns(FDBGrid1(), {u"DokladS"_s, u"KdyUskutUP"_s, u"Druh"_s, u"Text"_s, u"CelkemVlastni"_s, u"Poznamka"_s});
    SetColumns(FDBGrid2(), {u"PolozkaSkladu"_s, u"Text"_s, u"Mnozstvi"_s, u"Jednotka"_s, u"JednCena"_s, u"SazbaDPH"_s,
                            u"CaCelkem"_s, u"Zaloha"_s, u"Druh"_s});
}

// --- company -----------------------------------------------------------------------------------------

void TfmSPrijateDokl::FirmaChanged()
{
    if (!FirmaOpen())
        return;
    // Tested before the base class adapts anything: after the request to close there is no point
    // in setting up rows for this company, so the method ends here.
    if (ledger::dmL->IsHousehold()) {
        // A household keeps no invoices.
        FormWindow()->close();
        return;
    }
    TfmCDocWindow::FirmaChanged();
    // Accounts and posting exist for double entry alone, so a single-entry company has these rows
    // hidden in the header and in the item detail. They are set in both directions, because the
    // next company opened may need them back.
    const bool singleEntry = !ledger::dmL->IsDoubleEntry();
    for (const char* name : {"UcetMD", "UcetDal", "ZpusobUctovani", "Uctovano", "CaUctovanoNazev"})
        if (TFDBEdit* e = HeaderEdit(QString::fromLatin1(name)))
            SetEditRowVisible(e, !singleEntry);
    for (const char* name : {"UcetMD", "UcetDal"})
        if (TFDBEdit* e = ItemEdit(QString::fromLatin1(name)))
            SetEditRowVisible(e, !singleEntry);
    AdaptToFirma();
}

void TfmSPrijateDokl::AdaptToFirma()
{
    if (!FirmaOpen() || !dmS)
        return;
    const bool currencies = S().GetFirmaPouzitCiziMeny();
    // Without foreign currencies the tabs disappear and the VAT page has to be shown, or the user
    // could be left on the currency page with no way back.
    m_tabSet2->setVisible(currencies);
    m_tabSet2->setCurrentIndex(0);
    // Called directly as well, because setCurrentIndex emits nothing when tab 0 is already current
    // and the panels would then keep their old visibility.
    ShowVatOrCurrencyPage(0);
    // Each setting governs the field of the same name in both places, the header and the item
    // detail, so that an item cannot ask for a breakdown the header does not show.
    const std::pair<const char*, bool> breakdown[] = {
        {"Stredisko", S().GetFirmaStrediska()}, {"Vykon", S().GetFirmaVykony()}, {"Zakazka", S().GetFirmaZakazky()}};
    for (const auto& [name, on] : breakdown) {
        if (TFDBEdit* e = HeaderEdit(QString::fromLatin1(name)))
            SetEditRowVisible(e, on);
        if (TFDBEdit* e = ItemEdit(QString::fromLatin1(name)))
            SetEditRowVisible(e, on);
    }
    if (m_laUkonceno && S().taPrijateFaktH.Active())
        m_laUkonceno->setVisible(
            warehouse::TdmSSklad::IsStockDocumentType(S().taPrijateFaktH.FieldByName(u"TypDokladu"_s)->AsString()));
}

void TfmSPrijateDokl::ShowVatOrCurrencyPage(int page)
{
    // Other numbers are ignored, such as the -1 that a tab bar reports when it has no current tab.
    if (page != 0 && page != 1)
        return;
    // Taken before the panels are switched: hiding the panel that holds the focused edit moves the
    // focus away, and the tests below would no longer know where the user was.
    QWidget* focus = QApplication::focusWidget();
    const auto focusedOn = [&](std::initializer_list<const char*> fields) {
        auto* edit = qobject_cast<TFDBEdit*>(focus);
        if (!edit || edit->DataSource() != &S().dsPrijateFaktH)
            return false;
        for (const char* f : fields)
            if (edit->DataField() == QLatin1String(f))
                return true;
        return false;
    };
    m_paDPH->setVisible(page == 0);
    m_paMena->setVisible(page == 1);
    if (m_tabSet2->currentIndex() != page) {
        // Without the block the tab change would emit currentChanged and enter this method a
        // second time.
        const QSignalBlocker block(m_tabSet2);
        m_tabSet2->setCurrentIndex(page);
    }
    // The cursor is moved when it stood on a field of the page being hidden or on one of the
    // totals beside it; from anywhere else it stays. Showing the VAT page leads to the VAT date,
    // showing the currency page to the currency.
    if (page == 0 && focusedOn({"Kurz", "Mena", "CelkemVlastni", "ZalohyVlastni", "CaKUhradeVlastni"})) {
        if (TFDBEdit* e = HeaderEdit(u"DatumDPH"_s))
            e->setFocus();
    } else if (page == 1 &&
               focusedOn({"CelkemVlastni", "TypDPH", "DatumDPH", "ZaklDPHz", "DPHz", "ZaklDPHs", "DPHs", "BezDane"})) {
        if (TFDBEdit* e = HeaderEdit(u"Mena"_s))
            e->setFocus();
    }
}

// --- header and item editors ---------------------------------------------------------------------------

void TfmSPrijateDokl::UpdateHeaderEditors()
{
    // Nothing is opened while the header is locked for work on the items. ApplyItemLock calls this
    // method again once the lock ends, so the skipped update is not lost.
    if (!AreEditorsUnlocked() || !dmS)
        return;
    TFTable& h = S().taPrijateFaktH;
    if (!h.Active())
        return;
    // The module decides whether the amounts come from the items. If so, the totals are closed to
    // typing and the price mode and summary flag are disabled, since changing them would
    // contradict the items already stored. An invoice without items has them open.
    const bool hasItems = S().HeaderAmountsFollowItems(true);
    m_laKorekce->setEnabled(hasItems && !h.FieldByName(u"DatumDPH"_s)->IsNull());
    // The VAT fields stay editable with or without items, so they are opened explicitly each time
    // this runs.
    for (const char* name : {"DatumDPH", "TypDPH", "ZpracovatDPH", "SazbaDPHs", "SazbaDPHz"})
        if (TField* f = h.FindField(QString::fromLatin1(name)))
            ledger::SetFieldReadOnlyInControls(f, FDBGrid1(), HeaderEdit(f->FieldName()), false);
    m_zpracovatDPH->setEnabled(true);
    for (const QString& name : TotalFields())
        if (TField* f = h.FindField(name)) {
            TFDBEdit* edit = HeaderEdit(name);
            // The always read-only ones stay so.
            if (name == u"ZalohyVlastni"_s || name == u"Zalohy"_s || name == u"CelkemVlastni"_s)
                edit = nullptr;
            ledger::SetFieldReadOnlyInControls(f, FDBGrid1(), edit, hasItems);
        }
    // Both switches say how the item amounts are to be understood, so they can be chosen just
    // until the first item exists.
    m_fdbchkCenySD->setEnabled(!hasItems);
    m_fdbSouhrny->setEnabled(!hasItems);
    UpdateItemDetailEditors();
}

void TfmSPrijateDokl::UpdateItemDetailEditors()
{
    if (!dmS || !S().taPrijateFaktH.Active())
        return;
    TFTable& h = S().taPrijateFaktH;
    TFTable& p = S().taPrijateFaktP;
    // An invoice is in foreign currency when its currency is filled in and differs from the
    // company's. An empty currency counts as the home one, and so does an empty list or a closed
    // company.
    const bool foreign = FirmaOpen() && !h.IsEmpty() && h.FieldByName(u"Mena"_s)->AsString() != S().GetFirmaMena() &&
                         !h.FieldByName(u"Mena"_s)->AsString().isEmpty();
    if (p.Active()) {
        // Exactly one of the two unit prices accepts typing. On a foreign invoice it is JednCenaC
        // and JednCena is closed; on a home invoice it is the other way round.
        if (TField* f = p.FindField(u"JednCena"_s))
            ledger::SetFieldReadOnlyInControls(f, FDBGrid2(), ItemEdit(u"JednCena"_s), foreign);
        if (TField* f = p.FindField(u"JednCenaC"_s))
            ledger::SetFieldReadOnlyInControls(f, FDBGrid2(), ItemEdit(u"JednCenaC"_s), !foreign);
    }
    for (QWidget* w : m_itemCurrencyWidgets)
        w->setVisible(foreign);
    // A summary invoice carries a VAT base, VAT amount and VAT date of its own on each item. On
    // other invoices these three fields are visible but disabled.
    const bool summary = !h.IsEmpty() && h.FieldByName(u"SouhrnyDoklad"_s)->AsBoolean();
    for (const char* name : {"ZakladDPH", "CelkemDPH", "DatumDPH"})
        if (TFDBEdit* e = ItemEdit(QString::fromLatin1(name)))
            e->setEnabled(summary);
}

bool TfmSPrijateDokl::HeaderLockedOn(TDocPage page) const
{
    // The pages on which the header is locked regardless of editing. The Items page is not among
    // them: there the lock depends on the state of the item table, which ApplyItemLock tests
    // itself.
    return page == TDocPage::AllItems || page == TDocPage::Detail;
}

void TfmSPrijateDokl::SetEditorsLocked(bool locked)
{
    m_editorsLocked = locked;
    HeaderBox()->setEnabled(!locked);
    // The tree is locked together with the header, because selecting another series would move the
    // window to other invoices in the middle of the work on an item.
    twNavig()->setEnabled(!locked);
}

void TfmSPrijateDokl::ApplyItemLock()
{
    if (!dmS)
        return;
    const TDocPage page = CurrentPage();
    // An insert counts as editing, as does any state other than browse and inactive. A closed item
    // table therefore does not lock the header.
    const bool itemEdited = S().taPrijateFaktP.State() != TDataSetState::dsBrowse &&
                            S().taPrijateFaktP.State() != TDataSetState::dsInactive;
    // Example: on the Items page the header is free while the grid is browsed, locks when an item
    // goes into edit, and is free again after the post or cancel. On the detail page and the page
    // of all items it stays locked even in browse.
    const bool locked =
        page == TDocPage::Detail || page == TDocPage::AllItems || (page == TDocPage::Items && itemEdited);
    // Remembered before the change so that the step from locked to free can be recognised below.
    const bool wasLocked = m_editorsLocked;
    SetEditorsLocked(locked);
    // The header comes back after the items' work: what it allows follows
    // the items stored meanwhile.
    if (wasLocked && !m_editorsLocked)
        UpdateHeaderEditors();
}

// --- framework hooks -----------------------------------------------------------------------------------

int TfmSPrijateDokl::GetTabImageIndex(int index)
{
    TFTable& h = S().taPrijateFaktH;
    if (!h.Active() || h.IsEmpty())
        return -1;
    // Position 1 is the Items page and 4 the posting page, as laid out in PrijateDoklDecl. A
    // changed order of pages there has to be carried over here, or the pictures land on the wrong
    // tabs.
    if (index == 1)
        return h.FieldByName(u"PocetPolozek"_s)->AsInteger() < 1 ? 7 : 6;
    if (index == 4) {
        const QString uctovano = h.FieldByName(u"Uctovano"_s)->AsString();
        // The picture follows the posting letter: A and R each have their own, and any other
        // value, an empty one included, shares the third.
        return uctovano == u"A"_s ? 15 : uctovano == u"R"_s ? 11 : 12;
    }
    return -1;
}

void TfmSPrijateDokl::ReadSettings(TExIniFile& ini)
{
    TfmCDocWindow::ReadSettings(ini);
    // The section name contains the company, so the memory shared by the run is overwritten with
    // this company's values. A key that is not stored gives the fallback: today's date, an empty
    // text, false, or warehouse "00000".
    const QString section = GetIniSection();
    TPrijateDoklLast& last = PrijateDoklLast();
    last.Datum = ini.ReadDate(section, u"LastDatum"_s, QDate::currentDate());
    last.Druh = ini.ReadString(section, u"LastDruh"_s, QString());
    last.Uhrada = ini.ReadString(section, u"LastUhrada"_s, QString());
    last.Text = ini.ReadString(section, u"LastText"_s, QString());
    last.Stredisko = ini.ReadString(section, u"LastStredisko"_s, QString());
    last.Vykon = ini.ReadString(section, u"LastVykon"_s, QString());
    last.Zakazka = ini.ReadString(section, u"LastZakazka"_s, QString());
    last.Dovoz = ini.ReadBool(section, u"LastDovoz"_s, false);
    last.CenySDPH = ini.ReadBool(section, u"LastCenySDPH"_s, false);
    // This key has no "Last" in front, unlike the others. WriteSettings uses the same name, and
    // both have to change together.
    last.Sklad = ini.ReadString(section, u"Sklad"_s, u"00000"_s);
}

void TfmSPrijateDokl::WriteSettings(TExIniFile& ini)
{
    TfmCDocWindow::WriteSettings(ini);
    const QString section = GetIniSection();
    const TPrijateDoklLast& last = PrijateDoklLast();
    // An invalid date is replaced by today's, so a readable date is stored even if none was
    // remembered.
    ini.WriteDate(section, u"LastDatum"_s, last.Datum.isValid() ? last.Datum : QDate::currentDate());
    ini.WriteString(section, u"LastDruh"_s, last.Druh);
    ini.WriteString(section, u"LastUhrada"_s, last.Uhrada);
    ini.WriteString(section, u"LastText"_s, last.Text);
    ini.WriteString(section, u"LastStredisko"_s, last.Stredisko);
    ini.WriteString(section, u"LastVykon"_s, last.Vykon);
    ini.WriteString(section, u"LastZakazka"_s, last.Zakazka);
    ini.WriteBool(section, u"LastDovoz"_s, last.Dovoz);
    ini.WriteBool(section, u"LastCenySDPH"_s, last.CenySDPH);
    ini.WriteString(section, u"Sklad"_s, last.Sklad);
}

QVariant TfmSPrijateDokl::DefaultValue(TField* field)
{
    if (!field || !dmS)
        return QVariant();
    const TPrijateDoklLast& last = PrijateDoklLast();
    const QString name = field->FieldName();
    // The table is compared first because Druh, Text and the breakdown fields exist in the items
    // too. An item's Text gets no remembered value here; of the item fields only the warehouse
    // does.
    if (field->DataSet() == &S().taPrijateFaktH) {
        if (name == u"Druh"_s)
            return last.Druh;
        if (name == u"ZpusobUhrady"_s)
            return last.Uhrada;
        if (name == u"Text"_s)
            return last.Text;
        if (name == u"Vykon"_s)
            return last.Vykon;
        if (name == u"Stredisko"_s)
            return last.Stredisko;
        if (name == u"Zakazka"_s)
            return last.Zakazka;
        // The issue date of the previous invoice is offered again, which suits entering a pile of
        // invoices of one day. Until a date is remembered it is today's.
        if (name == u"KdyVyhotUD"_s)
            return last.Datum.isValid() ? last.Datum : QDate::currentDate();
        return QVariant();
    }
    if (field->DataSet() == &S().taPrijateFaktP && name == u"Sklad"_s) {
        // The only warehouse is always the default one.
        const QString only = S().OnlySklad();
        return only.isEmpty() ? last.Sklad : only;
    }
    return QVariant();
}

void TfmSPrijateDokl::DataChange(dataset::TDataSource* source, TField* field)
{
    // The base class handles the change first, so the label and editors below are computed after
    // its part is done.
    TfmCDocWindow::DataChange(source, field);
    // A re-read header (the ending of the invoice refreshes it in place) or
    // a changed state or type tells its state at once.
    if (dmS && !IsLoadingOrDestroying() && source == &S().dsPrijateFaktH &&
        (!field || field->FieldName() == u"Ukonceno"_s || field->FieldName() == u"TypDokladu"_s))
        UpdateStateLabel();
    // Another invoice, or the same read again: its price mode, summary flag
    // and totals are open to typing exactly while it has no items.
    if (dmS && !IsLoadingOrDestroying() && source == &S().dsPrijateFaktH && !field)
        UpdateHeaderEditors();
    // A null field reports a whole record read anew. Leaving here keeps the remembered values from
    // being overwritten when the user just moves through the list; they change when a single field
    // does.
    if (!field || !dmS)
        return;
    TPrijateDoklLast& last = PrijateDoklLast();
    const QString name = field->FieldName();
    if (source == &S().dsPrijateFaktH) {
        // A cleared date is not remembered, so the last real one is still offered. The texts below
        // are taken over even when empty, which makes clearing a field the way to stop it from
        // being offered.
        if (name == u"KdyVyhotUD"_s && !field->IsNull())
            last.Datum = field->AsDate();
        else if (name == u"Druh"_s)
            last.Druh = field->AsString();
        else if (name == u"ZpusobUhrady"_s)
            last.Uhrada = field->AsString();
        else if (name == u"Text"_s)
            last.Text = field->AsString();
        else if (name == u"Stredisko"_s)
            last.Stredisko = field->AsString();
        else if (name == u"Vykon"_s)
            last.Vykon = field->AsString();
        else if (name == u"Zakazka"_s)
            last.Zakazka = field->AsString();
        else if (name == u"DovozVyvoz"_s)
            last.Dovoz = field->AsBoolean();
        else if (name == u"CenySDPH"_s)
            last.CenySDPH = field->AsBoolean();
        // A changed number of items decides whether the totals may be typed, and a changed
        // currency decides which unit price of the item is open; UpdateHeaderEditors ends by
        // setting the item detail too.
        if (name == u"PocetPolozek"_s || name == u"Mena"_s)
            UpdateHeaderEditors();
    } else if (source == &S().dsPrijateFaktP && name == u"Sklad"_s) {
        // Remembered for the next item, though DefaultValue prefers the single warehouse when the
        // company has just one.
        last.Sklad = field->AsString();
    }
}

void TfmSPrijateDokl::DataStateChanged(dataset::TDataSource* source)
{
    TfmCDocWindow::DataStateChanged(source);
    if (IsLoadingOrDestroying() || !dmS)
        return;
    // Asked at a change of the header's state, which is when a new invoice begins. The remembered
    // date is passed along with a way to ask the module for its default of a field.
    if (source == &S().dsPrijateFaktH)
        ProposeNewInvoiceDates(S().taPrijateFaktH, PrijateDoklLast().Datum, [](const QString& name, QVariant& value) {
            return dmS->PrijateFaktHDefaultValue(name, value);
        });
    // Each change of state comes through here, so the header locks when an item starts to be
    // edited and is released when the item is posted or cancelled, without the commands having to
    // do it.
    ApplyItemLock();
    if (CurrentPage() == TDocPage::Detail)
        UpdateItemDetailEditors();
}

void TfmSPrijateDokl::DataSetChanged(dataset::TDataSet* dataSet)
{
    TfmCDocWindow::DataSetChanged(dataSet);
    if (IsLoadingOrDestroying() || !dmS)
        return;
    // The header goes first because its items and currency govern the editors. The item detail is
    // then set once more when its page is in front, and that also happens if the header is locked
    // and its own update did nothing.
    UpdateHeaderEditors();
    if (CurrentPage() == TDocPage::Detail)
        UpdateItemDetailEditors();
    UpdateStateLabel();
}

void TfmSPrijateDokl::UpdateStateLabel()
{
    TFTable& h = S().taPrijateFaktH;
    if (!m_laUkonceno || !h.Active())
        return;
    // The label belongs to stock document types alone. With an empty list its last text is kept,
    // because there is no invoice to read a state from.
    m_laUkonceno->setVisible(warehouse::TdmSSklad::IsStockDocumentType(h.FieldByName(u"TypDokladu"_s)->AsString()));
    if (!h.IsEmpty())
        m_laUkonceno->setText(h.FieldByName(u"CaUkonceno"_s)->AsString());
}

shell::TfmAbsMdiData* TfmSPrijateDokl::OpenRegisterByName(const QString& className, bool& wasOpen, bool& found,
                                                          bool create)
{
    // The opener takes create before found, the reverse of this method's order, so the two
    // arguments are swapped here. An opened window of another kind gives null.
    return dynamic_cast<shell::TfmAbsMdiData*>(OpenSFormByClassName(className, wasOpen, create, found));
}

void TfmSPrijateDokl::AfterLookupAccepted(QWidget*& control, TField*& field)
{
    if (!dmS)
        return;
    TFTable& h = S().taPrijateFaktH;
    if (!h.Active() || h.IsEmpty())
        return;
    const auto canTakeFocus = [this](TFDBEdit* e) {
        // isVisibleTo() asks whether the edit would be visible with this window shown, so a window
        // that is hidden at the moment does not rule out the jump.
        return e && e->isVisibleTo(this) && e->isEnabled() && e->focusPolicy() != Qt::NoFocus;
    };
    QWidget* focus = QApplication::focusWidget();
    TFDBEdit* next = nullptr;
    // A partner picked from the register gets the same shortcut as one typed and confirmed with
    // Enter: its address comes from the partner's record, so the next stop is the centre.
    if (focus && focus == HeaderEdit(u"Firma"_s)) {
        const QString code = h.FieldByName(u"Firma"_s)->AsString();
        if (!code.isEmpty() && S().PartnerExists(code) && canTakeFocus(HeaderEdit(u"Stredisko"_s)))
            next = HeaderEdit(u"Stredisko"_s);
    } else if (focus && focus == HeaderEdit(u"DatumDPH"_s) && h.FieldByName(u"DatumDPH"_s)->IsNull()) {
        if (canTakeFocus(HeaderEdit(u"Celkem"_s)))
            next = HeaderEdit(u"Celkem"_s);
    }
    if (!next)
        return;
    // The two results change together, so the caller does not end up with the control of one field
    // and the data of another. When no jump applies both keep what the caller passed in.
    control = next;
    field = h.FieldByName(next->DataField());
}

bool TfmSPrijateDokl::eventFilter(QObject* watched, QEvent* event)
{
    // Enter on "v cenách s DPH" while an invoice is being added: the focus
    // goes to the designation, where the next invoice starts.
    if (watched == m_fdbchkCenySD && event->type() == QEvent::KeyPress && dmS) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Ctrl+Enter is left to the base class, and so is Enter on an invoice that is not being
        // inserted. Both the main and the keypad Enter count.
        if (enter && !(key->modifiers() & Qt::ControlModifier) && S().taPrijateFaktH.State() == TDataSetState::dsInsert)
            if (TFDBEdit* designation = HeaderEdit(u"DokladS"_s); designation && designation->isEnabled()) {
                designation->setFocus(Qt::OtherFocusReason);
                // Consumed, so that the check box and the usual step to the next control do not
                // act on the same key after the focus has moved.
                return true;
            }
    }
    return TfmCDocWindow::eventFilter(watched, event);
}

void TfmSPrijateDokl::FormKeyDown(QKeyEvent* event)
{
    TfmCDocWindow::FormKeyDown(event);
    // Alt and a page's letter: the focus into the page when it is current;
    // the key is consumed either way (the tab set's own accelerator
    // switches the pages).
    if (event->modifiers() != Qt::AltModifier)
        return;
    // The letters are those marked in the tab captions. The modifiers were compared as a whole, so
    // Alt together with Shift or Ctrl does not get here.
    const std::pair<int, TDocPage> keys[] = {{Qt::Key_S, TDocPage::List},
                                             {Qt::Key_P, TDocPage::Items},
                                             {Qt::Key_D, TDocPage::Detail},
                                             {Qt::Key_V, TDocPage::AllItems},
                                             {Qt::Key_Z, TDocPage::Posting}};
    for (const auto& [key, page] : keys) {
        if (event->key() != key)
            continue;
        if (CurrentPage() == page) {
            // The page with the invoice's items and the page of all items share the second grid.
            // The posting page gets no focus from here, though its key is still consumed.
            QWidget* target = page == TDocPage::List      ? static_cast<QWidget*>(FDBGrid1())
                              : page == TDocPage::Detail  ? paDetailPolozky()
                              : page == TDocPage::Posting ? paZauctovani()
                                                          : static_cast<QWidget*>(FDBGrid2());
            if (page != TDocPage::Posting && target && target->isVisible())
                target->setFocus();
        }
        event->accept();
        return;
    }
}

// --- commands ---------------------------------------------------------------------------------------------

void TfmSPrijateDokl::UpdateCommands()
{
    if (!FirmaOpen() || !dmS)
        return;
    TFTable& h = S().taPrijateFaktH;
    const bool has = h.Active() && !h.IsEmpty();
    // Gives an empty text when there is no current invoice, so the conditions built on it come out
    // false by themselves and need no further test.
    const auto text = [&](const char* name) {
        return has ? h.FieldByName(QString::fromLatin1(name))->AsString() : QString();
    };
    const bool doubleEntry = ledger::dmL->IsDoubleEntry();
    const bool fOrD = text("TypDokladu") == u"F"_s || text("TypDokladu") == u"D"_s;
    // For a double-entry company and type F or D, an unposted invoice offers posting, and one
    // marked A or R offers cancelling and opening the posting instead. Any other type, or single
    // entry, shows none of the three.
    const bool posted = text("Uctovano") == u"A"_s || text("Uctovano") == u"R"_s;
    const int items = has ? h.FieldByName(u"PocetPolozek"_s)->AsInteger() : 0;
    const bool vatDate = has && !h.FieldByName(u"DatumDPH"_s)->IsNull();
    const auto set = [this](const char* name, bool visible, bool enabled) {
        // A command that was not added to this window's menu gives null and is passed over.
        if (QAction* a = Command(QString::fromLatin1(name))) {
            a->setVisible(visible);
            a->setEnabled(enabled);
        }
    };
    set("miZauctovat", doubleEntry && fOrD && !posted, true);
    set("miZrusitZauct", doubleEntry && fOrD && posted, true);
    set("miOtevritZauct", doubleEntry && fOrD && posted, true);
    set("miUpravSazby", true, items > 0 && vatDate);
    // The jumps are offered once the window they open is part of the program.
    set("miPrijemka", FindModuleSForm(u"TfmSklOper"_s) != nullptr, !text("DokladSkladu").isEmpty());
    set("miOpenObjedn", FindModuleSForm(u"TfmSObjednavky"_s) != nullptr, !text("Objednavka").isEmpty());
    set("miChangeGrid", true, true);
    set("miOtevriPZ", true, true);
    TFTable& p = S().taPrijateFaktP;
    // An item still being edited does not count: the commands for the price list and serial
    // numbers stay disabled until it is posted.
    const bool item = p.Active() && !p.IsEmpty() && p.State() == TDataSetState::dsBrowse;
    // Called after item in the condition below, so the fields are read just when there is a
    // current item. TransferItemToCenik tests the same four fields again, because the item can
    // change after the menu was set.
    const auto itemFilled = [&] {
        for (const char* name : {"Sklad", "PolozkaSkladu", "TypPolozky", "Text"})
            if (p.FieldByName(QString::fromLatin1(name))->AsString().isEmpty())
                return false;
        return true;
    };
    set("miPrenosCenik", true, item && CurrentPage() == TDocPage::Items && itemFilled());
    set("miPrenosFirmy", true, true);
    const bool stockItem = item && CurrentPage() == TDocPage::Items &&
                           !p.FieldByName(u"PolozkaSkladu"_s)->AsString().isEmpty() &&
                           p.FieldByName(u"Mnozstvi"_s)->AsFloat() > 0;
    set("miVyrCis", true, stockItem);
    set("miImportXMLFakt", true, true);
    set("miVybratZalohy", true, fOrD && items > 0);
    if (m_advancesSeparator)
        m_advancesSeparator->setEnabled(fOrD && items > 0);
    // Ending is visible for stock document types and enabled until the invoice is ended. An ended
    // one still shows the command, greyed.
    const bool stockType = has && TdmS::IsStockDocumentType(text("TypDokladu"));
    set("miUkonceni", stockType, stockType && !h.FieldByName(u"Ukonceno"_s)->AsBoolean());
    // The Intrastat commands for a company that keeps Intrastat.
    const bool intrastat = KeepsIntrastat();
    set("miFindIntrastat", intrastat, has);
    set("miGenIntrastat", intrastat, has);
    if (m_intrastatSeparator)
        m_intrastatSeparator->setVisible(intrastat);
}

bool TfmSPrijateDokl::KeepsIntrastat() const
{
    // The module pointer is used without a test, so the callers have to make sure that a company
    // is open. A company table without this field, or without a row, counts as not keeping
    // Intrastat.
    TFTable& firma = ledger::dmL->taFirma;
    if (!firma.Active() || firma.IsEmpty())
        return false;
    const dataset::TField* field = firma.FindField(u"Intrastat"_s);
    return field && field->AsBoolean();
}

TIntrastatDocument TfmSPrijateDokl::IntrastatDocument()
{
    // Describes the current invoice, so there has to be one; both Intrastat commands call
    // StoreBeforeCommand first. That also makes the designation and date read here the stored
    // ones.
    TFTable& h = S().taPrijateFaktH;
    TIntrastatDocument document;
    document.Source = u"PF"_s;
    document.Arrival = true;
    document.Doklad = h.FieldByName(u"DokladS"_s)->AsString();
    document.Rada = h.FieldByName(u"DoklSRada"_s)->AsString();
    document.Cislo = h.FieldByName(u"DoklSCislo"_s)->AsString();
    document.Datum = h.FieldByName(u"KdyUskutUP"_s)->AsDate();
    return document;
}

bool TfmSPrijateDokl::StoreBeforeCommandOrEmpty()
{
    // The item is posted before the header, whose totals are computed from the items. The first
    // post that fails ends the command with false, and the record stays open for the user to
    // correct.
    for (TFTable* t : {&S().taPrijateFaktP, &S().taPrijateFaktH})
        if ((t->State() == TDataSetState::dsEdit || t->State() == TDataSetState::dsInsert) &&
            !data::PostWithErrorMessage(*t))
            return false;
    // An open table is enough here, even without a single invoice: the XML import has to work in a
    // series that is still empty.
    return S().taPrijateFaktH.Active();
}

bool TfmSPrijateDokl::StoreBeforeCommand()
{
    for (TFTable* t : {&S().taPrijateFaktP, &S().taPrijateFaktH})
        if ((t->State() == TDataSetState::dsEdit || t->State() == TDataSetState::dsInsert) &&
            !data::PostWithErrorMessage(*t))
            return false;
    TFTable& h = S().taPrijateFaktH;
    // In contrast to the variant above there has to be a current invoice, because the callers go
    // on to read its fields.
    return h.Active() && !h.IsEmpty();
}

void TfmSPrijateDokl::TransferSupplier()
{
    TFTable& h = S().taPrijateFaktH;
    if (!dmS || !h.Active() || h.IsEmpty() || !ledger::dmL)
        return;
    const auto value = [&](const char* name) { return h.FieldByName(QString::fromLatin1(name))->AsString(); };
    // Without a company name and a person's name there would be nothing to file the record under,
    // so no empty row is started in the address book.
    if (value("FirmaNazev").isEmpty() && value("FirmaJmeno").isEmpty())
        return;
    // The values are copied before the address book opens, so nothing that happens to the invoice
    // while that window comes up can alter them. The field names on the left are those of the
    // address book, and they differ from the invoice's.
    const std::pair<const char*, QString> fields[] = {
        {"Nazev", value("FirmaNazev")}, {"Oddeleni", value("FirmaOddeleni")}, {"Prijmeni", value("FirmaJmeno")},
        {"Ulice", value("FirmaUlice")}, {"PSC", value("FirmaPSC")},           {"Misto", value("FirmaMisto")},
        {"Stat", value("FirmaStat")},   {"ICO", value("FirmaICO")},           {"DIC", value("FirmaDIC")},
        {"BaUcet", value("BaUcet")},    {"KodBanky", value("KodBanky")},      {"SpecSym", value("SpecSym")}};
    ledger::ShowLAdresyForm();
    TFTable& adresy = ledger::dmL->taAdresy;
    // The new row stays in insert in the address book for the user to finish.
    dataset::GuardedCall([&] {
        if (!adresy.Active())
            adresy.Open();
        adresy.Append();
        for (const auto& [name, text] : fields)
            adresy.FieldByName(QString::fromLatin1(name))->SetAsString(text);
    });
}

void TfmSPrijateDokl::TransferItemToCenik()
{
    if (!dmS)
        return;
    TFTable& h = S().taPrijateFaktH;
    TFTable& p = S().taPrijateFaktP;
    if (!h.Active() || h.IsEmpty() || !p.Active() || p.IsEmpty())
        return;
    const auto item = [&](const char* name) { return p.FieldByName(QString::fromLatin1(name)); };
    const QString caption = u"Přijaté faktury"_s;
    const QString sklad = item("Sklad")->AsString(), polozka = item("PolozkaSkladu")->AsString();
    // The four fields are tested again although the menu command depends on them, and here the
    // user is told what is missing.
    if (sklad.isEmpty() || polozka.isEmpty() || item("Text")->AsString().isEmpty() ||
        item("TypPolozky")->AsString().isEmpty()) {
        MsgBoxError(caption, u"Nejsou vyplněny potřebné údaje pro zápis do ceníku."_s);
        return;
    }
    warehouse::TSRecord existing;
    // The warehouse and the item code form the key together, so the same code in another warehouse
    // is no obstacle. An existing record is not overwritten.
    if (S().ReadCenikRecord(sklad, polozka, existing)) {
        MsgBoxInfo(caption, u"Položka již existuje v ceníku, změňte označení skladové položky."_s);
        return;
    }
    // Starts as false and is set by a finished insert alone, so an insert broken off by an error
    // leads to the message about creating the item by hand.
    bool written = false;
    dataset::GuardedCall([&] {
        written = S().InsertCenikFromInvoiceItem(
            h.FieldByName(u"Agenda"_s)->AsString(), sklad, polozka, item("CarovyKod")->AsString(),
            item("Text")->AsString(), item("TypPolozky")->AsString(), item("JednCena")->AsFloat(), 0,
            item("Jednotka")->AsString(), item("SazbaDPH")->AsFloat(), item("SazbaDPH")->AsFloat(),
            h.FieldByName(u"Firma"_s)->AsString(), h.FieldByName(u"FirmaNazev"_s)->AsString());
    });
    if (written)
        MsgBoxInfo(caption, u"Položka byla vytvořena v ceníku"_s);
    else
        MsgBoxError(caption, u"Nepodařilo se zapsat do ceníku. Vytvořte skladovou položku ručně."_s);
}

void TfmSPrijateDokl::EndInvoice()
{
    // The module ends the invoice from its stored data, so an item or header still in edit is
    // posted first. If that fails, the ending is not attempted.
    if (!dmS || !StoreBeforeCommand())
        return;
    TFTable& h = S().taPrijateFaktH;
    // Tested after the post and not just in the menu: the stored type and state decide, and an
    // invoice already ended is not ended a second time.
    if (!TdmS::IsStockDocumentType(h.FieldByName(u"TypDokladu"_s)->AsString()) ||
        h.FieldByName(u"Ukonceno"_s)->AsBoolean())
        return;
    // After a successful ending the header is read again in place, which passes through DataChange
    // with no field and so updates the state label and the editors.
    if (S().EndPrijateFakt())
        dataset::GuardedCall([&] {
            if (h.State() == TDataSetState::dsBrowse)
                h.Refresh();
        });
    UpdateCommands();
}

void TfmSPrijateDokl::FindIntrastat()
{
    if (!dmS || !StoreBeforeCommand())
        return;
    const std::vector<int> keys = RunFindIntrastatCommand(S().SharedDatabase(), IntrastatDocument());
    // No records leaves the user in this window; the list of records is not opened for nothing.
    if (keys.empty())
        return;
    ShowIntrastatForm();
    if (!fmIntrastat)
        return;
    // All records are listed before the marking, so that the found ones are in the list whatever
    // node was selected there before.
    fmIntrastat->SelectAllNode();
    fmIntrastat->MarkRecords(keys);
}

void TfmSPrijateDokl::GenerateIntrastat()
{
    if (!dmS || !StoreBeforeCommand())
        return;
    const bool created =
        RunCreateIntrastatCommand(S().SharedDatabase(), IntrastatDocument(), [](bool, TIntrastatTransfer& transfer) {
            TIntrastatDefaults codes;
            // Asked from inside the creation, once the command needs the codes. Any result but 1
            // is a refusal and returns false, with the transfer left unfilled.
            if (SetupIntrastatReceipt(codes) != 1)
                return false;
            transfer.ZemeOdPrij = codes.StatOdesl;
            transfer.ZemePuvodu = codes.StatPuvodu;
            transfer.KrajOdPrij = codes.Kraj;
            transfer.DodPodminky = codes.DodaciPodm;
            transfer.DruhDopravy = codes.DruhDopr;
            transfer.Transakce = codes.Transakce;
            transfer.ZvlPohyb = codes.ZvlPohyb;
            return true;
        });
    // The records window shows what was replaced (also after "no lines",
    // which removed the old records).
    Q_UNUSED(created);
    TFTable& intra = S().taIntra;
    dataset::GuardedCall([&] {
        // Refreshed in browse alone, so that a record being edited in the other window is not
        // disturbed.
        if (intra.Active() && intra.State() == TDataSetState::dsBrowse)
            intra.Refresh();
    });
}

void TfmSPrijateDokl::CorrectVatTable()
{
    if (!dmS)
        return;
    const TdmS::TVatCorrection c = S().PrijateFaktVatCorrection();
    if (!c.Applies)
        return;
    // The dialog starts from the VAT amounts the module reports and hands the user's amounts back
    // through these two variables. Until it is accepted nothing is written to the invoice.
    double actualZ = c.VatZ, actualS = c.VatS;
    if (!EditVatCorrection(c.VatZ, c.VatS, c.CorrectionZ, c.CorrectionS, actualZ, actualS))
        return;
    // The handler for EAbort stands before the general one, so a refusal that the rules have
    // already explained is not reported again.
    try {
        S().CorrectPrijateFaktVat(actualZ, actualS);
    } catch (const dataset::EAbort&) {
        // The rules refused and said why.
    } catch (const std::exception& e) {
        MsgBoxError(AgendaCaption(), u"Nastala chyba: \n%1"_s.arg(ErrorText(e)));
    }
    // Runs after a refusal or an error too, so the editors match whatever state the invoice ended
    // in.
    UpdateHeaderEditors();
}

void TfmSPrijateDokl::SelectPaidAdvances()
{
    if (!dmS || !documents::dmC || !ledger::dmL || !StoreBeforeCommand())
        return;
    // The invoice is stored by now, which the deduction needs: its series and number are used as
    // the key under which the new items are added.
    TFTable& h = S().taPrijateFaktH;
    const bool doubleEntry = ledger::dmL->IsDoubleEntry();
    const QString account = ledger::dmL->FirmaString(u"UcetZalohyPoskytnute"_s);
    // Checked before any query, because the account takes part in finding the payments.
    if (!TSReceivedAdvances::CheckAdvanceAccount(doubleEntry, account))
        return;
    const TIssuedKey invoice{h.FieldByName(u"DoklSRada"_s)->AsString(), h.FieldByName(u"DoklSCislo"_s)->AsString()};
    const QString firma = h.FieldByName(u"Firma"_s)->AsString();
    TSReceivedAdvances advances(S());
    QVariantList values;
    std::vector<TAdvancePayment> payments;
    try {
        // The payments are read twice with the same conditions, once as records to work with and
        // once as the query shown in the list. The chosen row is matched back to its record below.
        payments = advances.Payments(firma, doubleEntry, account);
        // The columns named as in the cash book, the bank statements' items
        // and the internal documents.
        const std::vector<const dataset::TDataSet*> labels{&documents::dmC->taPokladna, &documents::dmC->taBankaP,
                                                           &documents::dmC->taIntDokl};
        if (!shell::SelectFromRecordList(
                u"Úhrady"_s, RecordListQuery(S().SharedDatabase(), advances.PaymentsQuery(firma, doubleEntry, account)),
                labels, false, values))
            return;
    } catch (const std::exception& e) {
        MsgBoxError(AgendaCaption(), u"Nastala chyba: \n%1"_s.arg(ErrorText(e)));
        return;
    }
    // At least two values are needed, because the agenda and the key are taken from the end of the
    // row.
    if (values.size() < 2)
        return;
    // The chosen row by its designation, agenda and key (its last columns).
    const QString doklad = values.front().toString();
    // Counted from the end, so columns added in the middle of the query do no harm. In a row of
    // five values the designation is value 0, the agenda value 3 and the key value 4.
    const QString agenda = values.at(values.size() - 2).toString();
    const int klic = values.back().toInt();
    const auto chosen = std::find_if(payments.begin(), payments.end(), [&](const TAdvancePayment& p) {
        return p.Doklad == doklad && p.Agenda == agenda && p.Klic == klic;
    });
    // No match means that the two reads differed, for instance because the payment changed between
    // them, and nothing is deducted.
    if (chosen == payments.end())
        return;
    // The deduction items are shown among the invoice's items.
    if (!ShowPage(TDocPage::Items))
        return;
    // Lets the deduction set the pairing mark of a payment through the documents module, without
    // the class itself having to know that module.
    const auto pair = [](const QString& a, const QString& d, int k, const QString& parZnak) {
        return documents::dmC->SetPairingMarkOfPayment(a, d, k, parZnak);
    };
    // A refusal returned as text and an exception end in the same message. Not added with an empty
    // text means that there is nothing to report, so the window stays quiet.
    QString error;
    bool added = false;
    try {
        added = advances.AddDeduction(invoice, *chosen, pair, error);
    } catch (const std::exception& e) {
        error = ErrorText(e);
    }
    if (!added && !error.isEmpty())
        MsgBoxError(AgendaCaption(), error);
    UpdateHeaderEditors();
    UpdateCommands();
}

void TfmSPrijateDokl::EnterSerialNumbers()
{
    if (!dmS || !StoreBeforeCommand())
        return;
    TFTable& h = S().taPrijateFaktH;
    TFTable& p = S().taPrijateFaktP;
    // Serial numbers belong to stock items received in a positive quantity, so a text item or a
    // returned quantity ends here.
    if (!p.Active() || p.IsEmpty() || p.FieldByName(u"PolozkaSkladu"_s)->AsString().isEmpty() ||
        p.FieldByName(u"Mnozstvi"_s)->AsFloat() <= 0)
        return;
    TdmS::TSSerialItem item;
    item.Receipt = true;
    item.DokladS = h.FieldByName(u"DokladS"_s)->AsString();
    // The agenda written in the invoice is used, and "PF" stands in when the field is empty.
    item.Agenda = h.FieldByName(u"Agenda"_s)->AsString().isEmpty() ? u"PF"_s : h.FieldByName(u"Agenda"_s)->AsString();
    item.Datum = h.FieldByName(u"KdyVyhotUD"_s)->AsDate();
    item.Sklad = p.FieldByName(u"Sklad"_s)->AsString();
    item.PolozkaSkladu = p.FieldByName(u"PolozkaSkladu"_s)->AsString();
    item.KlicPol = p.FieldByName(u"Klic"_s)->AsInteger();
    item.Entity = kEntityPrijateFaktury;
    // The number of base units in the item's unit; a missing field or an empty value counts as 1.
    // For 3 units of 12 pieces the count is derived from 3 and 12, for a plain item from its
    // quantity and 1.
    const TField* zakl = p.FindField(u"ZaklJednVJedn"_s);
    const int count =
        SerialNumberCount(p.FieldByName(u"Mnozstvi"_s)->AsFloat(), zakl && !zakl->IsNull() ? zakl->AsFloat() : 1.0);
    try {
        std::vector<TSerialNumber> numbers;
        // The numbers stored earlier are offered for editing along with their keys. The keys
        // travel through the dialog and back, so the module can tell which stored record an entry
        // belongs to.
        for (const TdmS::TSSerialEntry& entry : S().SklOperItemSerialNumbers(item))
            numbers.push_back({entry.VyrCislo, entry.Klic});
        const int result = EnterSerialNumbersDialog(u"Zadejte výrobní čísla"_s, count, numbers,
                                                    {true, item.DokladS, item.Sklad, item.PolozkaSkladu, item.KlicPol});
        if (!SerialNumbersConfirmed(result, numbers))
            return;
        std::vector<TdmS::TSSerialEntry> entries;
        for (const TSerialNumber& n : numbers)
            entries.push_back({n.VyrCislo, n.Klic});
        QString error;
        bool stored = false;
        {
            // The inner block ends the wait cursor before the message about a failure is shown.
            TWaitCursorScope wait;
            stored = S().SaveSklOperSerialNumbers(item, entries, error);
        }
        if (!stored)
            MsgBoxError(u"Seznam výrobních čísel"_s, u"Výrobní čísla nebyla uložena.\n%1"_s.arg(error));
    } catch (const dataset::EAbort&) {
        // The refusal was shown.
    } catch (const std::exception& e) {
        MsgBoxError(AgendaCaption(), u"Nastala chyba: \n%1"_s.arg(ErrorText(e)));
    }
}

void TfmSPrijateDokl::DataImport()
{
    if (!dmS)
        return;
    // Both tables are handed over because the import can bring headers as well as items; the
    // export below passes the items.
    RunDocumentCsvImport(*this, &dmS->taPrijateFaktH, &dmS->taPrijateFaktP);
    // The import may have added the first items or another invoice, so the editors and commands
    // are set again.
    UpdateHeaderEditors();
    UpdateCommands();
}

void TfmSPrijateDokl::DataExport()
{
    if (dmS)
        RunDocumentCsvExport(*this, &dmS->taPrijateFaktP);
}

void TfmSPrijateDokl::ImportXmlInvoices()
{
    const QString file =
        QFileDialog::getOpenFileName(this, u"Vyberte XML soubor pro import"_s, QString(), u"XML soubor (*.xml)"_s);
    if (file.isEmpty())
        return;
    // The work is separate from the file dialog, so it can be called with a known file name.
    ImportXmlInvoicesFromFile(file);
}

void TfmSPrijateDokl::ImportXmlInvoicesFromFile(const QString& fileName)
{
    if (!dmS || !StoreBeforeCommandOrEmpty())
        return;
    const QString rada = ledger::NodeRada(twNavig()->currentItem());
    // The root of the tree has no series, and the new invoices need one to be numbered in, so the
    // import stops before the file is read.
    if (rada.isEmpty()) {
        MsgBoxWarning(AgendaCaption(),
                      u"Faktury lze importovat pouze do konkrétní řady dokladů. Vyberte řadu v "
                      u"obsahu (Alt+B)."_s);
        return;
    }
    std::vector<xml::TInvoiceImportDocument> docs;
    try {
        // The whole file is read before anything is offered or written, so an unreadable file
        // leaves the data as it was.
        docs = xml::ReadInvoiceImportFile(fileName);
    } catch (const std::exception& e) {
        MsgBoxError(AgendaCaption(), u"Soubor %1 nelze importovat:\n%2"_s.arg(fileName, ErrorText(e)));
        return;
    }
    // One choice per document in the same order; the loop after the dialog pairs them by index.
    std::vector<TImportChoice> choices;
    for (const xml::TInvoiceImportDocument& d : docs)
        choices.push_back({d.Caption, true});
    // The warehouse and item option is offered ticked.
    int importWarehouse = 1;
    if (!SelectDocumentsToImport(u"Vyberte dokument/y pro import"_s, choices, importWarehouse, true))
        return;
    std::vector<xml::TInvoiceImportDocument> chosen;
    for (size_t i = 0; i < docs.size(); ++i)
        if (choices[i].Selected)
            chosen.push_back(docs[i]);
    // Confirming with nothing ticked is treated like a cancel: no import runs and no message about
    // success appears.
    if (chosen.empty())
        return;
    xml::TInvoiceImportOptions options;
    options.Rada = rada;
    options.ImportSkladAPolozku = importWarehouse == 1;
    // The warehouse for the imported items: the only one of the company if there is just one,
    // otherwise the one last used in this window.
    options.DefaultSklad = S().OnlySklad();
    if (options.DefaultSklad.isEmpty())
        options.DefaultSklad = PrijateDoklLast().Sklad;
    options.Druh = PrijateDoklLast().Druh;
    QStringList failed;
    {
        // The wait cursor covers the import alone and is gone before the result is shown.
        TWaitCursorScope wait;
        failed = xml::ImportInvoiceDocuments(S(), chosen, options);
    }
    UpdateHeaderEditors();
    UpdateCommands();
    // The import returns one text per failure and the list is shown whole. Documents that passed
    // are not listed, and the message about success needs an empty list.
    if (!failed.isEmpty())
        ShowTextDialog(u"Chyby v importu faktur"_s, failed.join(u'\n'));
    else
        MsgBoxInfo(AgendaCaption(), u"Import faktur proběhl bez chyb."_s);
}

void TfmSPrijateDokl::OpenPZ()
{
    TFTable& h = S().taPrijateFaktH;
    if (!h.Active() || h.IsEmpty() || !documents::dmC)
        return;
    // The key is read before the other window is opened, so it belongs to the invoice from which
    // the command was called.
    const QVariantList key{h.FieldByName(u"DoklSRada"_s)->AsString(), h.FieldByName(u"DoklSCislo"_s)->AsString()};
    documents::forms::ShowCPZForm();
    auto* form = dynamic_cast<shell::TfmAbsDbNvg*>(documents::forms::OpenCFormByClassName(u"TfmCPZ"_s, false));
    // The root of the tree lists all the records, so the one found is not hidden by a series that
    // was selected there earlier.
    if (form)
        if (QTreeWidgetItem* root = form->twNavig()->topLevelItem(0))
            form->twNavig()->setCurrentItem(root);
    TFTable& pz = documents::dmC->taPZ;
    TLocateExParams params;
    // The search looks past the linked series and the filter, either of which could hide the
    // record although it exists.
    params.IgnoreMaster = true;
    params.IgnoreFilter = true;
    bool found = false;
    if (pz.Active()) {
        found = LocateExStart(pz, u"DoklSRada;DoklSCislo"_s, QVariant(key), 0, params);
        LocateExEnd(pz, params);
    }
    // A closed table and a record that does not exist end in the same message; the window stays
    // open in both cases.
    if (!found)
        MsgBoxWarning(AgendaCaption(), u"V agendě %1 není odpovídající záznam"_s.arg(u"Pohledávky a závazky"_s));
}

void TfmSPrijateDokl::OpenLinked(const QString& className, const QString& field)
{
    TFTable& h = S().taPrijateFaktH;
    if (!h.Active() || h.IsEmpty())
        return;
    const QString designation = h.FieldByName(field)->AsString();
    const TSFormEntry* entry = FindModuleSForm(className);
    // A window that is not registered ends the command without a message; UpdateCommands hides the
    // jump in that case.
    if (!entry)
        return;
    entry->Show();
    auto* form = dynamic_cast<shell::TfmAbsDbNvg*>(entry->Current ? entry->Current() : nullptr);
    if (!form)
        return;
    if (QTreeWidgetItem* root = form->twNavig()->topLevelItem(0))
        form->twNavig()->setCurrentItem(root);
    QString rada, cislo;
    auto* table = dynamic_cast<dataset::TTable*>(form->MainDataSet());
    bool found = false;
    // The designation is split into series and number, the two fields the target table is searched
    // by. One that cannot be split is reported as not found, without a search.
    if (table && table->Active() && ledger::dmL->SplitDocumentNumber(designation, rada, cislo)) {
        TLocateExParams params;
        params.IgnoreMaster = true;
        params.IgnoreFilter = true;
        found = LocateExStart(*table, u"DoklSRada;DoklSCislo"_s, QVariant(QVariantList{rada, cislo}), 0, params);
        LocateExEnd(*table, params);
    }
    if (!found)
        MsgBoxWarning(AgendaCaption(), u"Odpovídající doklad %1 nebyl nalezen."_s.arg(designation));
}

// --- templates ----------------------------------------------------------------------------------------------

QString TfmSPrijateDokl::GetRecordAsTemplate()
{
    if (!dmS)
        return QString();
    QWidget* focus = QApplication::focusWidget();
    // The focus decides what becomes the template: the items' grid or the detail panel gives the
    // item, anything else the whole invoice. On the list and posting pages it is the invoice in
    // any case.
    const bool item = CurrentPage() != TDocPage::List && CurrentPage() != TDocPage::Posting && focus &&
                      (focus == FDBGrid2() || paDetailPolozky()->isAncestorOf(focus));
    return S().PrijateFaktTemplateText(item);
}

void TfmSPrijateDokl::ApplyTemplateText(const QString& text)
{
    if (!dmS || text.isEmpty())
        return;
    try {
        // A leading "@" marks the template of an item. It is tested before the series, because an
        // item is applied without one, while a new invoice has to be stored in a particular
        // series.
        if (text.startsWith(u'@')) {
            S().ApplyPrijateFaktItemTemplate(text);
            return;
        }
        const QString rada = ledger::NodeRada(twNavig()->currentItem());
        if (rada.isEmpty()) {
            MsgBoxWarning(AgendaCaption(),
                          u"Nový doklad podle vzoru lze uložit pouze do konkrétní řady dokladů. "
                          u"Vyberte řadu v obsahu (Alt+B)."_s);
            return;
        }
        // Lives until the end of the try block, so the cursor is already restored when one of the
        // handlers shows a message.
        TWaitCursorScope wait;
        S().ApplyPrijateFaktTemplate(text, rada);
    } catch (const dataset::EAbort&) {
        // The rules refused and said why.
    } catch (const std::exception& e) {
        MsgBoxError(AgendaCaption(), u"Nastala chyba: \n%1"_s.arg(ErrorText(e)));
    }
}

// --- lookups ------------------------------------------------------------------------------------------------

QString ChoosePriceListUnitOf(TFTable& p)
{
    warehouse::TSRecord units;
    if (!dmS || !dmS->GetCenikJednotky(p.FieldByName(u"Sklad"_s)->AsString(),
                                       p.FieldByName(u"PolozkaSkladu"_s)->AsString(), units))
        return QString();
    const TUnitChoice c =
        PriceListUnits(units.Text(u"Jednotka"_s), units.Text(u"Jednotka1"_s), units.Float(u"MnozstviJ1"_s),
                       units.Text(u"Jednotka2"_s), units.Float(u"MnozstviJ2"_s));
    int row = -1;
    // An empty result covers every way of not choosing: no units to offer, a cancelled list or a
    // row out of range. The caller then leaves the item as it is.
    if (c.Units.isEmpty() || !SelectFromPairList(u"Vyberte jednotku"_s, c.Pairs, row) || row < 0 ||
        row >= c.Units.size())
        return QString();
    return c.Units.at(row);
}

// Returns the price for the item's own unit, not for the base one. Zero means that nothing was
// chosen, so a price that is itself zero cannot be told from a cancel and is not stored by
// OpenFieldLookup.
double ChoosePriceListPriceOf(TFTable& p, bool issued)
{
    warehouse::TSCenikCeny ceny;
    double cenaMC = 0;
    if (!dmS || !dmS->GetCenikCeny(p.FieldByName(u"Sklad"_s)->AsString(), p.FieldByName(u"PolozkaSkladu"_s)->AsString(),
                                   ceny, cenaMC))
        return 0.0;
    std::vector<double> values;
    const TField* units = p.FindField(u"ZaklJednVJedn"_s);
    // An item without the conversion field, or with it empty, is priced per base unit.
    const double perUnit = units && !units->IsNull() ? units->AsFloat() : 1.0;
    const QStringList pairs = PriceListPrices(ceny, perUnit, values, issued);
    int row = -1;
    if (!SelectFromPairList(u"Zvolte cenu"_s, pairs, row) || row < 0 || row >= static_cast<int>(values.size()))
        return 0.0;
    return values[static_cast<size_t>(row)];
}

void ShowItemStockStateOf(TFTable& p)
{
    double mnozstvi = 0, minimum = 0, objednano = 0, rezervace = 0, blokace = 0;
    if (!dmS ||
        !dmS->GetCenikStavy(p.FieldByName(u"Sklad"_s)->AsString(), p.FieldByName(u"PolozkaSkladu"_s)->AsString(),
                            mnozstvi, minimum, objednano, rezervace, blokace))
        return;
    // The list requires a row variable, but nothing is done with it: this is a view of the stock
    // state and changes no field.
    int row = -1;
    ShowPairList(u"Stav Skladu"_s, StockStatePairs(mnozstvi, minimum, objednano, rezervace, blokace), row);
}

namespace {

// The record of the query picked into the fields Targets of the header,
// the columns labelled as the fields of Tables.
bool SelectRecordIntoHeaderLabelled(TFTable& h, const QString& caption, const db::SqlBuilder& query,
                                    const QStringList& targets, const std::vector<const TDataSet*>& tables)
{
    QVariantList values;
    if (!dmS ||
        !shell::SelectFromRecordList(caption, RecordListQuery(dmS->SharedDatabase(), query), tables, false, values))
        return false;
    // Opened for editing after the choice, so a cancelled list leaves the header in browse. A
    // header already in edit or insert is used as it is.
    if (h.State() == TDataSetState::dsBrowse)
        h.Edit();
    // Column and target are paired by position. With the targets BaUcet, KodBanky and SpecSym the
    // first three columns of the query go into them, and further columns are shown in the list but
    // not stored.
    for (int i = 0; i < targets.size() && i < values.size(); ++i)
        h.FieldByName(targets.at(i))->SetValue(values.at(i));
    return true;
}

}  // namespace

bool SelectRecordIntoHeader(TFTable& h, const QString& caption, const db::SqlBuilder& query, const QStringList& targets,
                            bool useHeaderLabels)
{
    std::vector<const TDataSet*> tables;
    // With the header's labels the columns are captioned like its fields; otherwise no table is
    // given for them.
    if (useHeaderLabels)
        tables.push_back(&h);
    return SelectRecordIntoHeaderLabelled(h, caption, query, targets, tables);
}

QString TfmSPrijateDokl::ChoosePriceListUnit() { return ChoosePriceListUnitOf(S().taPrijateFaktP); }

double TfmSPrijateDokl::ChoosePriceListPrice() { return ChoosePriceListPriceOf(S().taPrijateFaktP); }

void TfmSPrijateDokl::ShowItemStockState() { ShowItemStockStateOf(S().taPrijateFaktP); }

bool TfmSPrijateDokl::LookupIn(const QString& field) const
{
    QWidget* focus = QApplication::focusWidget();
    // In the list the selected column counts, elsewhere the focused edit. The same lookup
    // therefore opens from either place, and an item's edit of the same name is ruled out by its
    // source.
    if (focus == FDBGrid1()) {
        const TField* f = FDBGrid1()->SelectedField();
        return f && f->FieldName() == field;
    }
    auto* edit = qobject_cast<TFDBEdit*>(focus);
    return edit && edit->DataSource() == &S().dsPrijateFaktH && edit->DataField() == field;
}

bool TfmSPrijateDokl::SelectRecordInto(const QString& caption, const db::SqlBuilder& query, const QStringList& targets,
                                       const dataset::TDataSet* labels)
{
    std::vector<const TDataSet*> tables;
    if (labels)
        tables.push_back(labels);
    return SelectRecordIntoHeaderLabelled(S().taPrijateFaktH, caption, query, targets, tables);
}

bool TfmSPrijateDokl::GetLookupForField(TField* field, QString& formClass, QString& fields)
{
    // The base class is asked first, so its answer wins. The table is then tested because the
    // register is chosen by field name alone, and the same name in another table may mean
    // something else.
    if (TfmCDocWindow::GetLookupForField(field, formClass, fields))
        return true;
    // The invoice's coded fields open their registers.
    const bool own =
        field && dmS && (field->DataSet() == &S().taPrijateFaktH || field->DataSet() == &S().taPrijateFaktP);
    return own && InvoiceFieldRegister(field->FieldName(), formClass, fields);
}

bool TfmSPrijateDokl::OpenFieldLookup()
{
    if (!dmS || !S().taPrijateFaktH.Active())
        return TfmCDocWindow::OpenFieldLookup();
    QWidget* focus = QApplication::focusWidget();
    // The items of all invoices are just for reading here, so a picked value could not be stored.
    // The key counts as handled and no register opens.
    if (CurrentPage() == TDocPage::AllItems && focus == FDBGrid2()) {
        MsgBoxInfo(AgendaCaption(), u"Navigátor nelze použít pokud není povolen zápis do údaje"_s);
        return true;
    }
    // The items' grid: the unit, the price and the stock state of a
    // price-list item.
    TFTable& p = S().taPrijateFaktP;
    if (focus == FDBGrid2() && p.Active() && !p.IsEmpty() && CurrentPage() == TDocPage::Items) {
        const TField* column = FDBGrid2()->SelectedField();
        const QString name = column ? column->FieldName() : QString();
        const bool item = !p.FieldByName(u"PolozkaSkladu"_s)->AsString().isEmpty();
        // Puts the item into edit when there is a value to store, so a cancelled choice does not
        // open it and thereby lock the header.
        const auto store = [&p](const QString& field, const QVariant& value) {
            if (p.State() == TDataSetState::dsBrowse)
                p.Edit();
            p.FieldByName(field)->SetValue(value);
        };
        if (name == u"Jednotka"_s && item) {
            if (const QString unit = ChoosePriceListUnit(); !unit.isEmpty())
                store(u"Jednotka"_s, unit);
            // Handled even when nothing was chosen; otherwise the general lookup would open
            // straight after the cancelled list.
            return true;
        }
        if (name == u"JednCena"_s && item) {
            if (const double price = ChoosePriceListPrice(); price != 0.0)
                store(u"JednCena"_s, price);
            return true;
        }
        // The quantity gets a look at the stock instead of a choice, and that for items that
        // update the stock.
        if (name == u"Mnozstvi"_s && p.FieldByName(u"Odepsat"_s)->AsBoolean()) {
            ShowItemStockState();
            return true;
        }
    }
    TFTable& h = S().taPrijateFaktH;
    const QString firma = h.FieldByName(u"Firma"_s)->AsString();
    const auto focusFirst = [](std::initializer_list<TFDBEdit*> edits) {
        for (TFDBEdit* e : edits)
            if (e && e->isVisible() && e->isEnabled() && !e->isReadOnly()) {
                e->setFocus();
                return;
            }
    };
    try {
        // Related documents are searched by partner, so without one this falls through to the
        // general lookup.
        if (LookupIn(u"SouvisejiciDoklad"_s) && !firma.isEmpty()) {
            SelectRecordInto(u"Související pohledávky a závazky"_s,
                             S().RelatedPZQuery(firma, h.FieldByName(u"DokladS"_s)->AsString()),
                             {u"SouvisejiciDoklad"_s}, documents::dmC ? &documents::dmC->taPZ : nullptr);
            return true;
        }
        if (LookupIn(u"BaUcet"_s) && h.FieldByName(u"TypDokladu"_s)->AsString() != u"D"_s) {
            // The account, the bank code and the specific symbol are filled in together, so after
            // a choice the cursor skips them and goes to the constant symbol.
            if (SelectRecordInto(u"Vyberte účet firmy"_s + S().PartnerCaption(firma), S().PartnerAccountsQuery(firma),
                                 {u"BaUcet"_s, u"KodBanky"_s, u"SpecSym"_s}, &h))
                focusFirst({HeaderEdit(u"KonSym"_s)});
            return true;
        }
        // The address lookup needs a partner, so without one the general lookup takes over here.
        if (firma.isEmpty())
            return TfmCDocWindow::OpenFieldLookup();
        if (LookupIn(u"FirmaUlice"_s)) {
            // The choice replaces the street, post code, place and department at once, and the
            // cursor goes on to the centre. After a cancel it stays in the street.
            if (SelectRecordInto(u"Upřesněte adresu firmy: "_s + S().PartnerCaption(firma),
                                 S().PartnerAddressesQuery(firma),
                                 {u"FirmaUlice"_s, u"FirmaPSC"_s, u"FirmaMisto"_s, u"FirmaOddeleni"_s}, &h))
                focusFirst({HeaderEdit(u"Stredisko"_s)});
            return true;
        }
    } catch (const dataset::EAbort&) {
        // An aborted operation counts as handled, so that no second lookup opens after it.
        return true;
    }
    return TfmCDocWindow::OpenFieldLookup();
}

void TfmSPrijateDokl::MapLookupFields(const QString& formClass, TField* field, QString& registerFields,
                                      QString& callerFields)
{
    if (!dmS || !field)
        return;
    const QString name = field->FieldName();
    const bool header = field->DataSet() == &S().taPrijateFaktH;
    const bool item = field->DataSet() == &S().taPrijateFaktP;
    // Class names are compared without regard to case, so differently written registrations of a
    // form still match.
    const auto is = [&formClass](const char* cls) {
        return formClass.compare(QString::fromLatin1(cls), Qt::CaseInsensitive) == 0;
    };
    // The two lists are paired by position, as Obec with FirmaMisto for a post code. A combination
    // not named here leaves both lists as the caller gave them.
    if (is("TfmLFirmaUct") && header && name == u"BaUcet"_s) {
        registerFields = u"BaUcet;KodBanky;SpecSym"_s;
        callerFields = u"BaUcet;KodBanky;SpecSym"_s;
    } else if (is("TfmGObce") && header && name == u"FirmaPSC"_s) {
        registerFields = u"PSC;Obec"_s;
        callerFields = u"FirmaPSC;FirmaMisto"_s;
    } else if (is("TfmSCenik") && item && name == u"PolozkaSkladu"_s) {
        // The warehouse is taken over with the item code, because the code identifies a price-list
        // record only together with its warehouse.
        registerFields = u"Sklad;PolozkaSkladu"_s;
        callerFields = u"Sklad;PolozkaSkladu"_s;
    }
}

}  // namespace pelorn::invoicing::forms
