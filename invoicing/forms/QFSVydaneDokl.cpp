/*
 * Runs the window of issued invoices: it builds the header, item and text editors, keeps them in
 * step with the tables of the invoicing data module and carries out the menu commands. The edits
 * are bound to fields by name, and the data-change methods decide from the record's state and its
 * items what may be typed. The two memo texts are no bound fields, so the window loads them itself
 * and starts a header edit when one is changed. Between FormCreate and FormDestroy it is also
 * registered as the hooks through which the invoice rules reach a window, and it passes questions
 * about received invoices to the hooks installed before it. Values last used are shared through
 * VydaneDoklLast, which supplies the proposals for new records.
 */
#include "invoicing/forms/QFSVydaneDokl.h"

#include "data/DataModLsys.h"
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
#include "invoicing/forms/QFSPoradi.h"
#include "invoicing/forms/QFSUpravaDPH.h"
#include "invoicing/forms/QFSVydaneDoklZaokr.h"
#include "invoicing/forms/QFSelect.h"
#include "invoicing/forms/QSFormServices.h"
#include "ledger/data/DataModL.h"
#include "ledger/forms/QFLAdresy.h"
#include "ledger/forms/QLNavigator.h"
#include "ledger/forms/QLWindowHelpers.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/ErrorBoundary.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/Statement.h"
#include "framework/QFAbsDbTabs.h"
#include "framework/QFormServices.h"

#include <functional>

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QTabBar>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

namespace pelorn::invoicing::forms {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TDataSource;
using dataset::TField;
using documents::forms::TDocWindowDecl;
using namespace Qt::Literals::StringLiterals;

// The QPointer turns null when the window is destroyed, so the opening function can tell an open
// window from a closed one.
QPointer<TfmSVydaneDokl> fmSVydaneDokl;

namespace {

// Dereferences without a test, so dmS has to be set before the call; many methods here check it at
// their start for that reason.
TdmS& DmS() { return *dmS; }

TDocWindowDecl VydaneDoklDecl()
{
    TDocWindowDecl d;
    d.Agenda = u"VF"_s;
    d.Entity = kEntityVydaneFaktury;
    d.ReportGroup = u"VydaneFaktury"_s;
    d.PostingTable = u"ZauctVF.DB"_s;
    d.SingleTabSet = true;
    d.TabsHint = u"Záložku lze přepnout také poklepáním myší na tabulku nebo klávesou F7"_s;
    // These five captions and the posting tab line up with the six entries of SinglePages.
    // GetTabImageIndex relies on the same positions, so a moved tab needs a change there too.
    d.Tabs1 = {u"&Seznam"_s, u"&Položky"_s, u"&Detail položky"_s, u"&Texty"_s, u"Položky &všech dokladů"_s};
    d.PostingTab1 = u"&Zaúčtování"_s;
    d.SinglePages = {TDocPage::List,  TDocPage::Items,    TDocPage::Detail,
                     TDocPage::Texts, TDocPage::AllItems, TDocPage::Posting};
    d.SeriesField = u"DoklSRada"_s;
    d.NumberField = u"DoklSCislo"_s;
    return d;
}

// The module is tested before it is asked, so this can be called while no ledger module exists.
bool VydaneFirmaOpen() { return ledger::dmL && ledger::dmL->IsFirmaOpen(); }

// The header totals the items compute; editable only without items.
const QStringList& VydaneTotalFields()
{
    static const QStringList fields{u"ZalohyVlastni"_s, u"Zalohy"_s,   u"Celkem"_s, u"CelkemVlastni"_s, u"ZaklDPHz"_s,
                                    u"DPHz"_s,          u"ZaklDPHs"_s, u"DPHs"_s,   u"BezDane"_s};
    return fields;
}

// The designed background (red 179, green 223, blue 205) in the framework's
// colour value.
constexpr TColor kVydaneDoklColor = (205 << 16) | (223 << 8) | 179;

// An insert counts as editing as well; a browsing or closed table does not.
bool Editing(const TFTable& t) { return t.State() == TDataSetState::dsEdit || t.State() == TDataSetState::dsInsert; }

}  // namespace

// Lives as long as the program, so the values outlast the window. ReadSettings fills them,
// DataChange updates them, DefaultValue proposes them for new records and WriteSettings stores
// them.
TVydaneDoklLast& VydaneDoklLast()
{
    static TVydaneDoklLast last;
    return last;
}

QString BuyerDebtText(double debt)
{
    // The trim takes off padding from the amount's format, which would leave a gap in the
    // sentence.
    return u"Vybraná firma má dluh %1"_s.arg(documents::forms::FormatAmount92n(debt).trimmed());
}

// A screen with at most 256 colours gets the system's button colour instead of the designed one.
TColor VydaneDoklDefaultColor(int screenDepth) { return screenDepth <= 8 ? shell::clBtnFace : kVydaneDoklColor; }

// True means that an existing window was brought forward. A window created by this call gives
// false, as do missing modules and a refused creation, so the result does not tell whether a
// window is open now.
bool ShowSVydaneDoklForm()
{
    if (fmSVydaneDokl) {
        fmSVydaneDokl->ShowAndActivate();
        return true;
    }
    // The constructor hands tables of the data module to its base class, so the module must exist
    // before the form is created.
    if (!dmS || !ledger::dmL)
        return false;
    TWaitCursorScope wait;
    try {
        fmSVydaneDokl = shell::CreateForm<TfmSVydaneDokl>();
    } catch (const dataset::EAbort&) {
        // The refusal was shown.
    }
    return false;
}

// Builds the widgets and their connections only. What depends on the open company or the current
// record is left to FormCreate and the change methods.
TfmSVydaneDokl::TfmSVydaneDokl(QWidget* parent)
    : TfmCDocWindow(VydaneDoklDecl(), DmS().taVydaneFaktH, DmS().dsVydaneFaktH, DmS().taVydaneFaktP,
                    DmS().dsVydaneFaktP, parent)
{
    setObjectName(u"fmSVydaneDokl"_s);
    setWindowTitle(u"Vystavené faktury"_s);
    resize(800, 580);
    TdmS& dm = DmS();
    // The two data sources separate header edits from item edits. Names such as Text or Stredisko
    // occur in both tables, so the source is part of each edit's identity when HeaderEdit and
    // ItemEdit look for it.
    dataset::TDataSource* h = &dm.dsVydaneFaktH;
    dataset::TDataSource* p = &dm.dsVydaneFaktP;

    // The document.
    QGroupBox* doc = AddGroup(HeaderArea(), u" Doklad "_s, 0, 0, 2, 1);
    SetHeaderDesignation(AddEdit(doc, h, u"DokladS"_s, u"Dok&lad"_s));
    AddEdit(doc, h, u"TypDokladu"_s, u"Typ"_s, 30);
    AddEdit(doc, h, u"Druh"_s, u"D&ruh"_s);
    AddEdit(doc, h, u"KdyVyhotUD"_s, u"Vystaveno"_s);
    AddEdit(doc, h, u"KdyUskutUP"_s, u"Uskutečněno"_s);
    AddEdit(doc, h, u"DatumSpl"_s, u"Splatnost"_s);
    AddEdit(doc, h, u"Objednavka"_s, u"Objedn."_s);
    AddEdit(doc, h, u"DokladSkladu"_s, u"Výdejka"_s);
    AddEdit(doc, h, u"VarSym"_s, u"V&ar.sym."_s);
    AddEdit(doc, h, u"KonSym"_s, u"Konst.sym."_s);
    AddEdit(doc, h, u"SpecSym"_s, u"Spec.sym."_s);
    AddEdit(doc, h, u"BaUcet"_s, u"Účet"_s);
    AddEdit(doc, h, u"KodBanky"_s, u"Kód banky"_s, 40);
    AddEdit(doc, h, u"SouvisejiciDoklad"_s, u"Souvis. doklad"_s);
    AddEdit(doc, h, u"Text"_s, u"Te&xt"_s, 160);
    AddEdit(doc, h, u"ZpusobUhrady"_s, u"Úhrada"_s);
    AddEdit(doc, h, u"Stredisko"_s, u"Středisko"_s);
    AddEdit(doc, h, u"Vykon"_s, u"Výkon"_s);
    AddEdit(doc, h, u"Zakazka"_s, u"Zakázka"_s);
    AddCheck(doc, h, u"Stornovano"_s, u"Stornováno"_s);
    // Kept as a member because UpdateHeaderEditors disables it as soon as the invoice has items.
    m_fdbSouhrny = AddCheck(doc, h, u"SouhrnyDoklad"_s, u"Souhrnný doklad"_s);
    m_fdbSouhrny->setObjectName(u"fdbSouhrny"_s);

    // The buyer and the recipient, one at a time.
    auto* firmArea = new QWidget(HeaderArea());
    auto* firmLayout = new QVBoxLayout(firmArea);
    firmLayout->setContentsMargins(0, 0, 0, 0);
    static_cast<QGridLayout*>(HeaderArea()->layout())->addWidget(firmArea, 0, 1, 2, 1, Qt::AlignTop);
    m_tabSet2 = new QTabBar(firmArea);
    m_tabSet2->setObjectName(u"TabSet2"_s);
    m_tabSet2->addTab(u"&Odběratel"_s);
    m_tabSet2->addTab(u"P&říjemce"_s);
    firmLayout->addWidget(m_tabSet2);
    m_firmFrame = new QGroupBox(u" Odběratel "_s, firmArea);
    auto* frameLayout = new QVBoxLayout(m_firmFrame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    firmLayout->addWidget(m_firmFrame);
    // Both panels go into one frame and one layout. ShowBuyerOrRecipient hides one of them, and
    // the other then takes its space.
    const auto panel = [this, frameLayout](const QString& name) {
        auto* group = new QGroupBox(m_firmFrame);
        group->setObjectName(name);
        group->setFlat(true);
        auto* layout = new QGridLayout(group);
        layout->setVerticalSpacing(2);
        layout->setContentsMargins(4, 2, 4, 2);
        frameLayout->addWidget(group);
        return group;
    };
    QGroupBox* buyer = panel(u"paOdberatel"_s);
    m_paOdberatel = buyer;
    AddEdit(buyer, h, u"Firma"_s, u"&Firma"_s);
    AddEdit(buyer, h, u"TypCeny"_s, u"Typ ceny"_s, 40);
    AddEdit(buyer, h, u"FirmaNazev"_s, u"Název"_s, 160);
    AddEdit(buyer, h, u"FirmaJmeno"_s, u"Jméno"_s, 160);
    AddEdit(buyer, h, u"FirmaUlice"_s, u"Ulice"_s, 160);
    AddEdit(buyer, h, u"FirmaPSC"_s, u"PSČ"_s, 50);
    AddEdit(buyer, h, u"FirmaMisto"_s, u"Místo"_s);
    AddEdit(buyer, h, u"FirmaStat"_s, u"Stát"_s);
    AddEdit(buyer, h, u"FirmaICO"_s, u"IČ"_s);
    AddEdit(buyer, h, u"FirmaDIC"_s, u"DIČ"_s);
    AddEdit(buyer, h, u"FirmaOddeleni"_s, u"Oddělení"_s);
    AddEdit(buyer, h, u"ZpusobDopravy"_s, u"Doprava"_s);
    QGroupBox* recipient = panel(u"paPrijemce"_s);
    m_paPrijemce = recipient;
    AddEdit(recipient, h, u"Prijemce"_s, u"Pří&jemce"_s);
    AddEdit(recipient, h, u"PrijemceNazev"_s, u"Název"_s, 160);
    AddEdit(recipient, h, u"PrijemceJmeno"_s, u"Jméno"_s, 160);
    AddEdit(recipient, h, u"PrijemceUlice"_s, u"Ulice"_s, 160);
    AddEdit(recipient, h, u"PrijemcePSC"_s, u"PSČ"_s, 50);
    AddEdit(recipient, h, u"PrijemceMisto"_s, u"Místo"_s);
    AddEdit(recipient, h, u"PrijemceStat"_s, u"Stát"_s);
    AddEdit(recipient, h, u"PrijemceOddele"_s, u"Oddělení"_s);
    AddEdit(recipient, h, u"ProcPenale"_s, u"Penále %"_s, 40);
    recipient->hide();
    // Connected after the tabs and both panels exist. QTabBar reports a current tab as soon as the
    // first one is added, and the slot uses both panels.
    connect(m_tabSet2, &QTabBar::currentChanged, this, &TfmSVydaneDokl::ShowBuyerOrRecipient);

    // The totals, the posting, then the VAT and the currency pages.
    QGroupBox* total = AddGroup(HeaderArea(), u" Celkem "_s, 0, 2);
    AddEdit(total, h, u"CelkemVlastni"_s, u"Celkem"_s);
    AddEdit(total, h, u"ZalohyVlastni"_s, u"Zálohy"_s);
    AddEdit(total, h, u"CaKUhradeVlastni"_s, u"K úhradě"_s);
    // The price mode decides these amounts: it stands beside them, in sight
    // without scrolling the header.
    m_fdbchkCenySD = AddCheck(total, h, u"CenySDPH"_s, u"v cenách s DPH"_s);
    m_fdbchkCenySD->setObjectName(u"fdbchkCenySD"_s);
    m_laUkonceno = new QLabel(total);
    m_laUkonceno->setObjectName(u"laUkonceno"_s);
    m_laUkonceno->setToolTip(u"Ukončením dokladu vytvoříte skladovou výdejku a provede se automatické vyskladnění."_s);
    // The high row number puts the label below the edits of the group; empty grid rows take no
    // height.
    static_cast<QGridLayout*>(total->layout())->addWidget(m_laUkonceno, 20, 0, 1, 2);
    QGroupBox* post = AddGroup(HeaderArea(), u" Účtování "_s, 1, 2);
    post->setObjectName(u"paPU"_s);
    // FirmaChanged shows this group only for a company with double-entry books.
    m_paPU = post;
    AddEdit(post, h, u"ZpusobUctovani"_s, u"Zp&ůsob"_s, 30);
    AddEdit(post, h, u"CaUctovanoNazev"_s, u"Stav"_s)->setReadOnly(true);
    AddEdit(post, h, u"UcetMD"_s, u"&Má dáti"_s);
    AddEdit(post, h, u"UcetDal"_s, u"&Dal"_s);

    m_vatPages = AddVatCurrencyPages(HeaderArea(), 0, 3, u"TabSet3"_s, u"paDPH"_s, u"paMena"_s);
    QGroupBox* vat = m_vatPages.Vat;
    AddEdit(vat, h, u"TypDPH"_s, u"T&yp"_s, 40);
    AddEdit(vat, h, u"DatumDPH"_s, u"Datum DPH"_s);
    AddEdit(vat, h, u"SazbaDPHz"_s, u"Sazba z"_s, 40);
    AddEdit(vat, h, u"ZaklDPHz"_s, u"Základ z"_s);
    AddEdit(vat, h, u"DPHz"_s, u"DPH z"_s);
    AddEdit(vat, h, u"SazbaDPHs"_s, u"Sazba s"_s, 40);
    AddEdit(vat, h, u"ZaklDPHs"_s, u"Základ s"_s);
    AddEdit(vat, h, u"DPHs"_s, u"DPH s"_s);
    AddEdit(vat, h, u"BezDane"_s, u"Bez daně"_s);
    AddEdit(vat, h, u"CaCelkemTabDPH"_s, u"Celkem"_s)->setReadOnly(true);
    m_zpracovatDPH = AddCheck(vat, h, u"ZpracovatDPH"_s, u"Zahrnout do zpracování"_s);
    // The anchor makes the label emit linkActivated when it is clicked. The menu command for the
    // correction leads to the same method.
    m_laKorekce = new QLabel(u"<a href=\"korekce\">Korekce</a>"_s, vat);
    m_laKorekce->setObjectName(u"laKorekce"_s);
    connect(m_laKorekce, &QLabel::linkActivated, this, [this] { CorrectVatTable(); });
    static_cast<QGridLayout*>(vat->layout())->addWidget(m_laKorekce, 30, 0, 1, 2);
    QGroupBox* mena = m_vatPages.Currency;
    AddEdit(mena, h, u"Mena"_s, u"Měna"_s, 40);
    AddEdit(mena, h, u"Kurz"_s, u"Kurz"_s);
    AddEdit(mena, h, u"Celkem"_s, u"Celkem"_s);
    AddEdit(mena, h, u"Zalohy"_s, u"Zálohy"_s);
    AddEdit(mena, h, u"CaKUhradeCizi"_s, u"K úhradě"_s);
    for (const char* name : {"CaKUhradeCizi", "CaKUhradeVlastni"})
        if (TFDBEdit* e = HeaderEdit(QString::fromLatin1(name))) {
            // These two amounts are for reading. With click focus the Tab key passes them by,
            // while the mouse can still select and copy their text.
            e->setReadOnly(true);
            e->setFocusPolicy(Qt::ClickFocus);
        }

    // Enter: a known buyer skips the address the rules fill in; a buyer
    // without names skips to the payment; no VAT date skips the VAT table.
    const auto toPayment = [this](QWidget*, QWidget*& next) {
        // Read when Enter is pressed, not when the window is built. Either name alone is enough to
        // stay in the usual order, because next is then left as it came.
        TFTable& hh = DmS().taVydaneFaktH;
        if (hh.FieldByName(u"FirmaNazev"_s)->AsString().isEmpty() &&
            hh.FieldByName(u"FirmaJmeno"_s)->AsString().isEmpty())
            next = HeaderEdit(u"ZpusobUhrady"_s);
    };
    HeaderEdit(u"Firma"_s)->OnKeyEnterPress = [this](QWidget*, QWidget*& next) {
        // With a known buyer the cursor goes from the code straight to the payment method; with an
        // unknown code it continues through the address, which then has to be typed.
        if (DmS().PartnerExists(DmS().taVydaneFaktH.FieldByName(u"Firma"_s)->AsString(), true))
            next = HeaderEdit(u"ZpusobUhrady"_s);
    };
    HeaderEdit(u"FirmaJmeno"_s)->OnKeyEnterPress = toPayment;
    HeaderEdit(u"PrijemceOddele"_s)->OnKeyEnterPress = toPayment;
    HeaderEdit(u"DatumDPH"_s)->OnKeyEnterPress = [this](QWidget*, QWidget*& next) {
        // Without a VAT date the rates, bases and VAT amounts that follow are passed over and the
        // focus goes to the total.
        if (DmS().taVydaneFaktH.FieldByName(u"DatumDPH"_s)->IsNull())
            next = HeaderEdit(u"CelkemVlastni"_s);
    };

    // The item's detail.
    QGroupBox* item = AddGroup(ItemDetailArea(), u" Položka dokladu "_s, 0, 0);
    AddEdit(item, p, u"Sklad"_s, u"Sklad"_s);
    AddEdit(item, p, u"PolozkaSkladu"_s, u"Položka"_s);
    AddEdit(item, p, u"CarovyKod"_s, u"Čárový kód"_s);
    AddEdit(item, p, u"Text"_s, u"Te&xt"_s, 200);
    AddEdit(item, p, u"Mnozstvi"_s, u"Množství"_s);
    AddEdit(item, p, u"Jednotka"_s, u"Jednotka"_s, 40);
    AddEdit(item, p, u"JednCena"_s, u"Jedn. cena"_s);
    AddEdit(item, p, u"ProcSlevy"_s, u"Sleva %"_s, 40);
    AddEdit(item, p, u"CaCelkem"_s, u"Celkem"_s)->setReadOnly(true);
    AddEdit(item, p, u"TypPolozky"_s, u"Typ"_s, 30);
    AddEdit(item, p, u"DokladObj"_s, u"Objednávka"_s)->setReadOnly(true);
    QGroupBox* itemMore = AddGroup(ItemDetailArea(), u" Další údaje "_s, 0, 1);
    AddEdit(itemMore, p, u"TypDPH"_s, u"Typ DPH"_s, 40);
    AddEdit(itemMore, p, u"SazbaDPH"_s, u"Sazba DPH"_s, 40);
    AddEdit(itemMore, p, u"DatumDPH"_s, u"Datum DPH"_s);
    AddEdit(itemMore, p, u"ZakladDPH"_s, u"Základ DPH"_s);
    AddEdit(itemMore, p, u"CelkemDPH"_s, u"DPH"_s);
    AddEdit(itemMore, p, u"RecyklPopl"_s, u"Recykl. popl."_s);
    AddEdit(itemMore, p, u"AOdmenyN"_s, u"Autor. odměny"_s);
    AddEdit(itemMore, p, u"Druh"_s, u"D&ruh"_s);
    AddEdit(itemMore, p, u"UcetMD"_s, u"&Má dáti"_s);
    AddEdit(itemMore, p, u"UcetDal"_s, u"&Dal"_s);
    AddEdit(itemMore, p, u"Stredisko"_s, u"Středisko"_s);
    AddEdit(itemMore, p, u"Vykon"_s, u"Výkon"_s);
    AddEdit(itemMore, p, u"Zakazka"_s, u"Zakázka"_s);
    AddCheck(itemMore, p, u"Odepsat"_s, u"Odepsat ze skladu"_s);
    AddCheck(itemMore, p, u"ZpracovatDPH"_s, u"Zpracovat DPH"_s);
    AddCheck(itemMore, p, u"Zaloha"_s, u"Záloha"_s);
    QGroupBox* itemCurrency = AddGroup(ItemDetailArea(), u" Cizí měna "_s, 0, 2);
    itemCurrency->setObjectName(u"paPolozkaMena"_s);
    for (const auto& [field, label] :
         {std::pair{u"Mena"_s, u"Měna/kurz"_s}, std::pair{u"Kurz"_s, u"Kurz"_s},
          std::pair{u"JednCenaC"_s, u"Cena/jedn."_s}, std::pair{u"CaCelkemC"_s, u"Celkem v měně"_s}})
        AddEdit(itemCurrency, p, field, label);
    // UpdateItemDetailEditors shows or hides what is in this list, according to the currency of
    // the invoice.
    m_itemCurrencyWidgets << itemCurrency;
    if (TFDBEdit* e = ItemEdit(u"CaCelkemC"_s))
        e->setReadOnly(true);

    // The texts above and below the items.
    auto* texts = static_cast<QVBoxLayout*>(paTexty()->layout());
    texts->addWidget(new QLabel(u"Text nad položkami /"_s, paTexty()));
    m_meTextNad = new QPlainTextEdit(paTexty());
    m_meTextNad->setObjectName(u"meTextNad"_s);
    texts->addWidget(m_meTextNad, 1);
    texts->addWidget(new QLabel(u"Text pod položkami"_s, paTexty()));
    m_meTextPod = new QPlainTextEdit(paTexty());
    m_meTextPod->setObjectName(u"meTextPod"_s);
    texts->addWidget(m_meTextPod, 1);
    // A plain memo is not tied to a dataset. This connection is what turns typing in it into an
    // edit of the header.
    for (QPlainTextEdit* memo : {m_meTextNad, m_meTextPod}) {
        connect(memo, &QPlainTextEdit::textChanged, this, [this, memo] { MemoChanged(memo); });
    }

    // The Functions menu: the commands of this window's own parts; the
    // others come with their parts.
    connect(AddCommand(u"miUkonceni"_s, u"Ukončit doklad"_s,
                       u"Ukončením dokladu vytvoříte skladovou výdejku a provede se automatické vyskladnění."_s,
                       QKeySequence(u"Ctrl+F9"_s)),
            &QAction::triggered, this, &TfmSVydaneDokl::EndInvoice);
    AddSeparator();
    // The key works from the other pages too; SwitchListItems then goes to the items first.
    connect(AddCommand(u"miChangeGrid"_s, u"&Přepnout seznam/ položky"_s,
                       u"Přepnout mezi zobrazením seznamu  dokladů a položkami dokladu"_s, QKeySequence(Qt::Key_F7)),
            &QAction::triggered, this, &TfmSVydaneDokl::SwitchListItems);
    AddSeparator();
    // Posting and its cancellation share one method of the base class, and the letter picks the
    // direction: A posts, N takes the posting back.
    connect(
        AddCommand(u"miZauctovat"_s, u"&Zaúčtovat"_s, u"Provede zaúčtování dokladu včetně automatického rozúčtování"_s),
        &QAction::triggered, this, [this] { SetPostingMode(false, u"A"_s); });
    connect(AddCommand(u"miZrusZauct"_s, u"Z&rušit zaúčtování"_s, u"Zruší zaúčtování dokladu včetně rozúčtování"_s),
            &QAction::triggered, this, [this] { SetPostingMode(false, u"N"_s); });
    connect(AddCommand(u"miOtevriZauct"_s, u"&Otevřít zaúčtování"_s, {}, QKeySequence(u"Ctrl+F7"_s)),
            &QAction::triggered, this, [this] { OpenPosting(false); });
    connect(AddCommand(u"miOtevriPZ"_s, u"O&tevřít závazky a pohledávky"_s, {}, QKeySequence(u"Shift+Ctrl+F7"_s)),
            &QAction::triggered, this, &TfmSVydaneDokl::OpenPZ);
    connect(AddCommand(u"miVydejka"_s, u"Otevřít skladovou výdejku"_s, {}), &QAction::triggered, this,
            [this] { OpenLinked(u"TfmSklOper"_s, u"DokladSkladu"_s); });
    connect(AddCommand(u"miOpenObjedn"_s, u"Otevřít objednávku"_s, {}), &QAction::triggered, this,
            [this] { OpenLinked(u"TfmSObjednavky"_s, u"Objednavka"_s); });
    connect(AddCommand(u"miOdberatel"_s, u"Př&enést adresu odběratele do adresáře"_s, {}), &QAction::triggered, this,
            [this] { TransferAddress(true); });
    connect(AddCommand(u"miPrijemce"_s, u"Pře&nést adresu příjemce do adresáře"_s, {}), &QAction::triggered, this,
            [this] { TransferAddress(false); });
    AddSeparator();
    connect(AddCommand(u"miKorekceTabulkyDPH"_s, u"Korekce tabulky DPH"_s, {}), &QAction::triggered, this,
            &TfmSVydaneDokl::CorrectVatTable);
    connect(AddCommand(u"miZmenaPoradi"_s, u"Z&měnit pořadí položek"_s, {}), &QAction::triggered, this,
            &TfmSVydaneDokl::ChangeItemsOrder);
    connect(AddCommand(u"miKazenPlateb"_s, u"Platební &kázeň firmy"_s, {}), &QAction::triggered, this,
            &TfmSVydaneDokl::ShowBuyerDebt);
    connect(AddCommand(u"miZaokrouhleni"_s, u"Zaokrouhlit &částky"_s, {}), &QAction::triggered, this,
            &TfmSVydaneDokl::ChangeRounding);
    AddDataCommands();
    SetCsvCommandCaptions(*this);

    FDBGrid1()->setObjectName(u"FDBGrid1"_s);
}

// After a regular close FormDestroy has already removed the hooks, and the flag makes this second
// call return at once. It matters for a window destroyed without that step.
TfmSVydaneDokl::~TfmSVydaneDokl()
{
    // Never leave the rules a window that is gone.
    RemoveHooks();
}

QWidget* TfmSVydaneDokl::paDPH() const { return m_vatPages.Vat; }

QWidget* TfmSVydaneDokl::paMena() const { return m_vatPages.Currency; }

// Searches the header's edits on each call and returns null when no edit shows the field, for
// example after a change of the layout. Callers that dereference the result directly depend on the
// edit being created in the constructor.
TFDBEdit* TfmSVydaneDokl::HeaderEdit(const QString& field) const
{
    for (TFDBEdit* e : HeaderArea()->findChildren<TFDBEdit*>())
        if (e->DataSource() == &DmS().dsVydaneFaktH && e->DataField() == field)
            return e;
    return nullptr;
}

// Works like HeaderEdit but within the item detail and against the item source, so that a field
// name present in both tables finds the right edit.
TFDBEdit* TfmSVydaneDokl::ItemEdit(const QString& field) const
{
    for (TFDBEdit* e : ItemDetailArea()->findChildren<TFDBEdit*>())
        if (e->DataSource() == &DmS().dsVydaneFaktP && e->DataField() == field)
            return e;
    return nullptr;
}

// Settings are kept apart for each company by adding its designation after a dash. With no current
// company of the expected type, the section name ends with the dash.
QString TfmSVydaneDokl::GetIniSection()
{
    const auto* firma = dynamic_cast<const data::TBoFirma*>(data::CurrentFirma());
    const QString oznaceni = firma ? firma->Oznaceni() : QString();
    return GetFormIniName() + u'-' + oznaceni;
}

TColor TfmSVydaneDokl::GetDefaultColorForm() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no screen to ask, a depth of 32 is assumed and the designed colour is used.
    return VydaneDoklDefaultColor(screen ? screen->depth() : 32);
}

// --- creation ---------------------------------------------------------------------------------------

void TfmSVydaneDokl::FormCreate()
{
    // Both flags are set before the base class runs, because its creation can already lead to the
    // change methods, and LoadTexts does nothing while the texts are not ready.
    m_editorsLocked = false;
    m_textsReady = true;
    TfmCDocWindow::FormCreate();
    // The list: struck out when cancelled, red when a stock-linked document
    // is not finished. The painted row is read from the view.
    FDBGrid1()->OnCalcCellColor = [](TFDBGrid* grid, int, int row, bool& highlighted, bool, QColor& background) {
        // A highlighted row keeps its selection colour. The function captures nothing from the
        // window, so it has to test the module for itself.
        if (highlighted || !dmS)
            return;
        TFTable& t = dmS->taVydaneFaktH;
        // During an edit or insert the rows stay in the normal colour; the fields are read for
        // painting only while the table is browsing.
        if (t.State() != TDataSetState::dsBrowse || !grid->DataSetModel())
            return;
        TPrijateDoklRowStyle style;
        // Reads whatever record the fields currently stand on. For the current row that is the
        // record itself, for the others WithRecord puts the grid's buffer under the fields for the
        // length of the call.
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
                if (const dataset::TRecordBuffer* rec = grid->DataSetModel()->RowRecord(row))
                    t.WithRecord(*rec, read);
            });
        }
        // Red comes first, so a row for which both marks were set would show as unfinished and not
        // as cancelled.
        if (style.Red)
            background = QColor(0xFF, 0xD0, 0xD0);
        else if (style.StrikeOut)
            background = QColor(0xE0, 0xE0, 0xE0);
    };
    // The company's features come first, since the page methods and editor states that follow
    // depend on them. The texts are loaded last, when the memos and the record are ready.
    FirmaChanged();
    ShowBuyerOrRecipient(0);
    ShowVatOrCurrencyPage(0);
    m_fdbchkCenySD->setEnabled(true);
    m_fdbSouhrny->setEnabled(true);
    UpdateHeaderEditors();
    LoadTexts();
    // From now on the invoice rules see the window.
    if (!m_hooksInstalled) {
        // The hooks found here are kept because calls about received invoices are passed to them.
        // Installing twice would make the window its own predecessor, and such a call would then
        // never end; the flag prevents that.
        m_previousHooks = SetInvoiceWindowHooks(this);
        m_hooksInstalled = true;
    }
}

void TfmSVydaneDokl::FormDestroy()
{
    // Done before the base class takes the window apart, so the rules cannot call into a
    // half-destroyed one.
    RemoveHooks();
    TfmCDocWindow::FormDestroy();
}

void TfmSVydaneDokl::RemoveHooks()
{
    if (!m_hooksInstalled)
        return;
    // Cleared before anything else, so a later call finds nothing to do.
    m_hooksInstalled = false;
    // Whoever installed hooks over these takes them out himself.
    if (InvoiceWindowHooks() == this)
        SetInvoiceWindowHooks(m_previousHooks.Get());
    m_previousHooks = nullptr;
}

void TfmSVydaneDokl::FormActivate()
{
    TfmCDocWindow::FormActivate();
    // Set again at each activation, so the checks are on whenever the user comes back to this
    // window.
    if (dmS)
        dmS->InvoiceCheckSwitches.VFHChecksOn = true;
}

void TfmSVydaneDokl::AdaptLayout()
{
    SetTopPanelHeight(320);
    SetColumns(FDBGrid1(), {u"DokladS"_s, u"KdyVyhotUD"_s, u"Druh"_s, u"FirmaNazev"_s, u"Text"_s, u"CelkemVlastni"_s,
                            u"Poznamka"_s});
    SetColumns(FDBGrid2(), {u"PolozkaSkladu"_s, u"Text"_s, u"Mnozstvi"_s, u"Jednotka"_s, u"JednCena"_s, u"ProcSlevy"_s,
                            u"SazbaDPH"_s, u"CaCelkem"_s, u"Zaloha"_s, u"Druh"_s});
}

// --- the invoice rules' window hooks ------------------------------------------------------------------

bool TfmSVydaneDokl::WindowExists(bool received)
{
    // For issued invoices the window itself is the answer. For received ones the hooks installed
    // earlier decide, and without them there is no such window.
    return !received || (m_previousHooks && m_previousHooks->WindowExists(true));
}

TDataSet* TfmSVydaneDokl::SeriesTable(bool received)
{
    if (received)
        return m_previousHooks ? m_previousHooks->SeriesTable(true) : nullptr;
    // The navigator tells the series only while the invoice table is linked to it as its master.
    // Otherwise the selected branch need not match the invoices, and null says that no series
    // table applies.
    if (!dmS || DmS().taVydaneFaktH.MasterSource() != &NavigatorSource())
        return nullptr;
    return &NavigatorTable();
}

void TfmSVydaneDokl::FocusEditor(bool received, const QString& editorName)
{
    if (received) {
        if (m_previousHooks)
            m_previousHooks->FocusEditor(true, editorName);
        return;
    }
    // Only while the user works in a data-aware edit of the window.
    QWidget* active = focusWidget();
    // The rules may ask for a focus change while the user is in a grid, a memo or another control.
    // The focus is then left alone, so it does not jump away from work elsewhere.
    if (!qobject_cast<TFDBEdit*>(active) || !isAncestorOf(active))
        return;
    // The search goes by object name, and the source is checked afterwards so that an edit of
    // another table with the same name is not taken.
    for (TFDBEdit* e : HeaderArea()->findChildren<TFDBEdit*>(editorName))
        if (e->DataSource() == &DmS().dsVydaneFaktH) {
            TfmCDocWindow::FocusEditor(e, true);
            return;
        }
}

QString TfmSVydaneDokl::MemoEditorText(bool above) { return (above ? m_meTextNad : m_meTextPod)->toPlainText(); }

void TfmSVydaneDokl::SetMemoEditorText(bool above, const QString& text)
{
    QPlainTextEdit* memo = above ? m_meTextNad : m_meTextPod;
    // Setting the same text again would reset the cursor and the undo history, so it is skipped.
    if (memo->toPlainText() == text)
        return;
    // While the flag is set, MemoChanged ignores the change and no header edit begins. The earlier
    // value is put back instead of false, so that the call also works inside another load.
    const bool loading = std::exchange(m_loadingTexts, true);
    memo->setPlainText(text);
    m_loadingTexts = loading;
}

// True means that the invoice may be stored. It is the answer without a data module, without a
// variable symbol and without duplicates; otherwise the user decides in the dialog.
bool TfmSVydaneDokl::ConfirmDuplicateVarSym(bool received)
{
    if (received)
        return !m_previousHooks || m_previousHooks->ConfirmDuplicateVarSym(true);
    if (!dmS)
        return true;
    TFTable& h = DmS().taVydaneFaktH;
    const QString varSym = h.FieldByName(u"VarSym"_s)->AsString();
    if (varSym.isEmpty())
        return true;
    std::vector<TfmSPrijateDokl::TVarSymRow> rows;
    db::Statement st = DmS().SharedDatabase().prepare(
        DmS().DuplicateVarSymQuery(false, varSym, h.FieldByName(u"DokladS"_s)->AsString()));
    // The columns are taken by position as text, date, amount and text, in the member order of
    // TVarSymRow. A change to the query's column order has to be repeated here.
    while (st.next())
        rows.push_back({st.value(0).toString(), st.date(1), st.real(2), st.value(3).toString()});
    if (rows.empty())
        return true;
    return ShowTextIgnoreDialog(u"Duplicity variabilního symbolu"_s, TfmSPrijateDokl::DuplicateVarSymText(rows));
}

void TfmSVydaneDokl::RefreshAfterPost(bool received)
{
    if (received) {
        if (m_previousHooks)
            m_previousHooks->RefreshAfterPost(true);
        return;
    }
    RefreshPostingState();
}

// --- company -----------------------------------------------------------------------------------------

void TfmSVydaneDokl::FirmaChanged()
{
    // Without an open company there are no features to adapt to, and the ledger module could not
    // be asked.
    if (!VydaneFirmaOpen())
        return;
    if (ledger::dmL->IsHousehold()) {
        // A household issues no invoices.
        FormWindow()->close();
        return;
    }
    TfmCDocWindow::FirmaChanged();
    const bool doubleEntry = ledger::dmL->IsDoubleEntry();
    // The focus is moved before the posting group is hidden. Otherwise Qt would choose a new focus
    // widget by itself when the focused one disappears.
    if (!doubleEntry && m_paPU->isAncestorOf(QApplication::focusWidget()))
        if (TFDBEdit* e = HeaderEdit(u"ZpusobUhrady"_s))
            e->setFocus();
    m_paPU->setVisible(doubleEntry);
    if (TFDBEdit* e = HeaderEdit(u"TypPlneni"_s))
        SetEditRowVisible(e, false);
    AdaptToFirma();
}

void TfmSVydaneDokl::AdaptToFirma()
{
    if (!VydaneFirmaOpen() || !dmS)
        return;
    const bool currencies = DmS().GetFirmaPouzitCiziMeny();
    // A company without foreign currencies gets no tabs, and the call below brings the VAT page
    // forward so the currency page cannot stay open with no tab to leave it.
    m_vatPages.Tabs->setVisible(currencies);
    ShowVatOrCurrencyPage(0);
    // Unused breakdowns stay visible but cannot be typed into, in the header and in the item
    // alike, so codes already stored can still be read.
    const std::pair<const char*, bool> breakdown[] = {{"Stredisko", DmS().GetFirmaStrediska()},
                                                      {"Vykon", DmS().GetFirmaVykony()},
                                                      {"Zakazka", DmS().GetFirmaZakazky()}};
    for (const auto& [name, on] : breakdown) {
        if (TFDBEdit* e = HeaderEdit(QString::fromLatin1(name)))
            e->setReadOnly(!on);
        if (TFDBEdit* e = ItemEdit(QString::fromLatin1(name)))
            e->setReadOnly(!on);
    }
    const bool singleEntry = !ledger::dmL->IsDoubleEntry();
    // Item accounts have a meaning in double-entry books only, so for single entry their rows are
    // hidden and not merely locked.
    for (const char* name : {"UcetMD", "UcetDal"})
        if (TFDBEdit* e = ItemEdit(QString::fromLatin1(name)))
            SetEditRowVisible(e, !singleEntry);
    // The document type can be read only from an open table; while it is closed the label is left
    // as it is.
    if (m_laUkonceno && DmS().taVydaneFaktH.Active())
        m_laUkonceno->setVisible(
            warehouse::TdmSSklad::IsStockDocumentType(DmS().taVydaneFaktH.FieldByName(u"TypDokladu"_s)->AsString()));
}

void TfmSVydaneDokl::ShowVatOrCurrencyPage(int page)
{
    // Other values are ignored. QTabBar, for one, reports -1 when it has no current tab.
    if (page != 0 && page != 1)
        return;
    // Whatever page was asked for, the VAT page is shown when the company does not use foreign
    // currencies or none is open.
    if (!dmS || !VydaneFirmaOpen() || !DmS().GetFirmaPouzitCiziMeny())
        page = 0;
    if (m_vatPages.Tabs->currentIndex() != page) {
        // Setting the tab would emit its change signal and enter this switch again, so the signal
        // is held back for the moment.
        const QSignalBlocker block(m_vatPages.Tabs);
        m_vatPages.Tabs->setCurrentIndex(page);
    }
    documents::forms::ShowVatCurrencyPage(m_vatPages, page == 1);
}

void TfmSVydaneDokl::ShowBuyerOrRecipient(int page)
{
    // This is both the slot of the tab bar and a method called directly, so the page number is
    // checked here.
    if (page != 0 && page != 1)
        return;
    if (m_tabSet2->currentIndex() != page) {
        const QSignalBlocker block(m_tabSet2);
        m_tabSet2->setCurrentIndex(page);
    }
    m_paOdberatel->setVisible(page == 0);
    m_paPrijemce->setVisible(page == 1);
    m_firmFrame->setTitle(page == 0 ? u" Odběratel "_s : u" Příjemce "_s);
    // The first call comes from FormCreate, where the focus should not move yet. Later the first
    // edit of the shown panel takes it, tested for visibility because the window may be hidden.
    if (IsCreated())
        if (TFDBEdit* e = HeaderEdit(page == 0 ? u"Firma"_s : u"Prijemce"_s); e && e->isVisible())
            e->setFocus();
}

// --- header and item editors ---------------------------------------------------------------------------

void TfmSVydaneDokl::UpdateHeaderEditors()
{
    // While the editors are locked for work on an item nothing is changed here; ApplyItemLock
    // calls again when the lock is lifted.
    if (!AreEditorsUnlocked() || !dmS)
        return;
    TFTable& h = DmS().taVydaneFaktH;
    if (!h.Active())
        return;
    // With items the totals are computed from them, and a typed total would contradict the rows.
    // An invoice without items is the case in which they are typed by hand.
    const bool hasItems = DmS().HeaderAmountsFollowItems(false);
    // The correction needs computed VAT, hence items, and a VAT date under which it is reported.
    m_laKorekce->setEnabled(hasItems && !h.FieldByName(u"DatumDPH"_s)->IsNull());
    // These fields stay open with or without items, so they are released explicitly in the grid
    // column as well as in the edit.
    for (const char* name : {"DatumDPH", "TypDPH", "ZpracovatDPH"})
        if (TField* f = h.FindField(QString::fromLatin1(name)))
            ledger::SetFieldReadOnlyInControls(f, FDBGrid1(), HeaderEdit(f->FieldName()), false);
    m_zpracovatDPH->setEnabled(true);
    // The grid column and the edit are locked together, since both write to the same field. When
    // the last item is gone the same loop opens them again.
    for (const QString& name : VydaneTotalFields())
        if (TField* f = h.FindField(name))
            ledger::SetFieldReadOnlyInControls(f, FDBGrid1(), HeaderEdit(name), hasItems);
    // Price mode and summary flag decide how item amounts are understood, so they are fixed once
    // there are items.
    m_fdbchkCenySD->setEnabled(!hasItems);
    m_fdbSouhrny->setEnabled(!hasItems);
    UpdateItemDetailEditors();
}

void TfmSVydaneDokl::UpdateItemDetailEditors()
{
    if (!dmS || !DmS().taVydaneFaktH.Active())
        return;
    TFTable& h = DmS().taVydaneFaktH;
    TFTable& p = DmS().taVydaneFaktP;
    const QString mena = h.IsEmpty() ? QString() : h.FieldByName(u"Mena"_s)->AsString();
    // An empty currency counts as the home currency. In a company that keeps CZK, an invoice in
    // EUR is foreign and one with no currency is not.
    const bool foreign = VydaneFirmaOpen() && !mena.isEmpty() && mena != DmS().GetFirmaMena();
    if (p.Active()) {
        // Only one of the two unit prices is open at a time: the foreign one on a foreign invoice,
        // the home one otherwise. With both open, two typed prices could disagree.
        if (TField* f = p.FindField(u"JednCena"_s))
            ledger::SetFieldReadOnlyInControls(f, FDBGrid2(), ItemEdit(u"JednCena"_s), foreign);
        if (TField* f = p.FindField(u"JednCenaC"_s))
            ledger::SetFieldReadOnlyInControls(f, FDBGrid2(), ItemEdit(u"JednCenaC"_s), !foreign);
    }
    for (QWidget* w : m_itemCurrencyWidgets)
        w->setVisible(foreign);
    // A summary document dates the VAT of each item.
    const bool summary = !h.IsEmpty() && h.FieldByName(u"SouhrnyDoklad"_s)->AsBoolean();
    for (const char* name : {"DatumDPH", "ZakladDPH", "CelkemDPH"})
        if (TFDBEdit* e = ItemEdit(QString::fromLatin1(name))) {
            // The edits are disabled outside a summary document and painted in the button colour,
            // so they look inactive too. Both colours come from the application's palette, which
            // lets the change be undone.
            e->setEnabled(summary);
            QPalette palette = e->palette();
            palette.setColor(QPalette::Base, summary ? QApplication::palette().color(QPalette::Base)
                                                     : QApplication::palette().color(QPalette::Button));
            e->setPalette(palette);
        }
}

bool TfmSVydaneDokl::HeaderLockedOn(TDocPage page) const
{
    // On these two pages the user works on items, so the header stays closed. The Items page is
    // missing here because ApplyItemLock locks it only while a row is being edited.
    return page == TDocPage::AllItems || page == TDocPage::Detail;
}

// The navigator is disabled together with the header: choosing another series would move to other
// invoices while an item is still open.
void TfmSVydaneDokl::SetEditorsLocked(bool locked)
{
    m_editorsLocked = locked;
    HeaderBox()->setEnabled(!locked);
    twNavig()->setEnabled(!locked);
}

void TfmSVydaneDokl::ApplyItemLock()
{
    if (!dmS)
        return;
    const TDocPage page = CurrentPage();
    const TDataSetState state = DmS().taVydaneFaktP.State();
    // Every state other than browsing or closed counts as work on an item, so a new row locks the
    // header like a changed one.
    const bool itemEdited = state != TDataSetState::dsBrowse && state != TDataSetState::dsInactive;
    // The earlier state is kept to recognise the moment of unlocking. Posting an item on the Items
    // page goes from locked to unlocked and refreshes the header once; further calls while
    // unlocked do not.
    const bool wasLocked = m_editorsLocked;
    SetEditorsLocked(page == TDocPage::Detail || page == TDocPage::AllItems || (page == TDocPage::Items && itemEdited));
    // The header comes back after the items' work: what it allows follows
    // the items stored meanwhile (the totals and the price mode of an
    // invoice with items are read-only), so a focused box is never disabled
    // under the user's hands later.
    if (wasLocked && !m_editorsLocked)
        UpdateHeaderEditors();
}

// --- texts above and below the items ----------------------------------------------------------------

void TfmSVydaneDokl::LoadTexts()
{
    // The ready flag is down while MemoChanged starts a header edit; loading at that moment would
    // replace the typed text with the stored one.
    if (!dmS || !data::dmLsys || !m_textsReady)
        return;
    TFTable& h = DmS().taVydaneFaktH;
    // In an insert nothing is loaded, so texts already typed or proposed for a new invoice are not
    // wiped out.
    if (!h.Active() || (h.State() != TDataSetState::dsBrowse && h.State() != TDataSetState::dsEdit))
        return;
    // With no invoice both texts stay empty, which clears what the memos showed for the previous
    // one.
    QString above, below;
    if (!h.IsEmpty()) {
        data::dmLsys->ReadMemoText(h.FieldByName(u"TextNahoruKlic"_s), above);
        data::dmLsys->ReadMemoText(h.FieldByName(u"TextDoluKlic"_s), below);
    }
    // Filling the memos must not look like typing, or looking at an invoice would put it into
    // edit.
    const bool loading = std::exchange(m_loadingTexts, true);
    if (m_meTextNad->toPlainText() != above)
        m_meTextNad->setPlainText(above);
    if (m_meTextPod->toPlainText() != below)
        m_meTextPod->setPlainText(below);
    m_loadingTexts = loading;
    // These copies are what Esc in a memo goes back to, so they hold the stored text and not the
    // typed one.
    m_loadedNad = above;
    m_loadedPod = below;
}

void TfmSVydaneDokl::MemoChanged(QPlainTextEdit* memo)
{
    if (m_loadingTexts || !dmS)
        return;
    TFTable& h = DmS().taVydaneFaktH;
    // When the header is already being edited or inserted the text will go with it, and nothing
    // has to be started.
    if (!h.Active() || h.IsEmpty() || Editing(h))
        return;
    // The header takes the change; the texts are written with it. What was
    // typed is not reloaded over while the edit begins.
    const QTextCursor cursor = memo->textCursor();
    // Beginning the edit changes the table's state, and DataStateChanged answers that by loading
    // the texts. With the flag down that load does nothing and the typed characters survive.
    const bool ready = std::exchange(m_textsReady, false);
    // The guard puts the flag back even when the edit is refused with an exception.
    const auto restore = qScopeGuard([this, ready] { m_textsReady = ready; });
    dataset::GuardedCall([&] {
        h.Edit();
        TField* doprava = h.FieldByName(u"ZpusobDopravy"_s);
        // The memo is no field of the table, so a field gets its own value back. The record then
        // counts as changed although none of its data differ.
        doprava->SetValue(doprava->Value());
    });
    // Puts the cursor back where the user was typing, in case the start of the edit moved it.
    memo->setTextCursor(cursor);
}

void TfmSVydaneDokl::PageShown(TDocPage from, TDocPage to)
{
    Q_UNUSED(from);
    if (to == TDocPage::Texts) {
        // Loaded on arrival, so the page shows the texts of the current invoice even if the memos
        // were left on an older state.
        LoadTexts();
        if (IsCreated())
            m_meTextNad->setFocus();
    }
    if (to == TDocPage::Detail)
        UpdateItemDetailEditors();
    // Called after each page change, because whether the header is locked depends on the page.
    ApplyItemLock();
}

// --- framework hooks -----------------------------------------------------------------------------------

int TfmSVydaneDokl::GetTabImageIndex(int index)
{
    TFTable& h = DmS().taVydaneFaktH;
    // With -1 the tab has no image; without an invoice that goes for every tab.
    if (!h.Active() || h.IsEmpty())
        return -1;
    // The cases are tab positions in the order declared by VydaneDoklDecl: 1 the items, 3 the
    // texts, 5 the posting. Their images tell whether the page holds something before it is
    // opened.
    switch (index) {
        case 1:
            return h.FieldByName(u"PocetPolozek"_s)->AsInteger() > 0 ? 6 : 7;
        case 3:
            return !h.FieldByName(u"TextNahoruKlic"_s)->IsNull() || !h.FieldByName(u"TextDoluKlic"_s)->IsNull() ? 13
                                                                                                                : 14;
        case 5: {
            const QString uctovano = h.FieldByName(u"Uctovano"_s)->AsString();
            // A posting state of A gives image 15, R gives 11 and anything else, an empty state
            // included, gives 12.
            return uctovano == u"A"_s ? 15 : uctovano == u"R"_s ? 11 : 12;
        }
        default:
            return -1;
    }
}

void TfmSVydaneDokl::ReadSettings(TExIniFile& ini)
{
    TfmCDocWindow::ReadSettings(ini);
    const QString section = GetIniSection();
    // A reference to the shared values, so reading the settings changes the proposals at once. The
    // section belongs to the company, and so do the values.
    TVydaneDoklLast& last = VydaneDoklLast();
    last.Datum = ini.ReadDate(section, u"LastDatum"_s, QDate::currentDate());
    last.Druh = ini.ReadString(section, u"LastDruh"_s, QString());
    last.Uhrada = ini.ReadString(section, u"LastUhrada"_s, QString());
    last.Text = ini.ReadString(section, u"LastText"_s, QString());
    last.Stredisko = ini.ReadString(section, u"LastStredisko"_s, QString());
    last.Vykon = ini.ReadString(section, u"LastVykon"_s, QString());
    last.Zakazka = ini.ReadString(section, u"LastZakazka"_s, QString());
    last.Doprava = ini.ReadString(section, u"LastDoprava"_s, QString());
    last.Vystavil = ini.ReadString(section, u"LastVystavil"_s, QString());
    last.Sklad = ini.ReadString(section, u"LastSklad"_s, QString());
    last.Vyvoz = ini.ReadBool(section, u"LastVyvoz"_s, false);
    last.CenySDPH = ini.ReadBool(section, u"LastCenySDPH"_s, false);
}

void TfmSVydaneDokl::WriteSettings(TExIniFile& ini)
{
    TfmCDocWindow::WriteSettings(ini);
    const QString section = GetIniSection();
    const TVydaneDoklLast& last = VydaneDoklLast();
    // An invalid date is never stored; today's takes its place. The key names have to stay equal
    // to those in ReadSettings, or a value would be lost between two runs.
    ini.WriteDate(section, u"LastDatum"_s, last.Datum.isValid() ? last.Datum : QDate::currentDate());
    ini.WriteString(section, u"LastDruh"_s, last.Druh);
    ini.WriteString(section, u"LastUhrada"_s, last.Uhrada);
    ini.WriteString(section, u"LastText"_s, last.Text);
    ini.WriteString(section, u"LastStredisko"_s, last.Stredisko);
    ini.WriteString(section, u"LastVykon"_s, last.Vykon);
    ini.WriteString(section, u"LastZakazka"_s, last.Zakazka);
    ini.WriteString(section, u"LastDoprava"_s, last.Doprava);
    ini.WriteString(section, u"LastVystavil"_s, last.Vystavil);
    ini.WriteString(section, u"LastSklad"_s, last.Sklad);
    ini.WriteBool(section, u"LastVyvoz"_s, last.Vyvoz);
    ini.WriteBool(section, u"LastCenySDPH"_s, last.CenySDPH);
}

QVariant TfmSVydaneDokl::DefaultValue(TField* field)
{
    // An invalid QVariant means that this window has no proposal.
    if (!field || !dmS)
        return QVariant();
    const TVydaneDoklLast& last = VydaneDoklLast();
    const QString name = field->FieldName();
    if (field->DataSet() == &DmS().taVydaneFaktH) {
        // These names pair with those in DataChange, which records what the user enters. A field
        // added to one list only would be remembered without being proposed, or the other way
        // round.
        const std::pair<const char*, const QString*> remembered[] = {{"Druh", &last.Druh},
                                                                     {"ZpusobUhrady", &last.Uhrada},
                                                                     {"Text", &last.Text},
                                                                     {"Stredisko", &last.Stredisko},
                                                                     {"Vykon", &last.Vykon},
                                                                     {"Zakazka", &last.Zakazka},
                                                                     {"ZpusobDopravy", &last.Doprava},
                                                                     {"Vystavil", &last.Vystavil}};
        // A remembered value is returned even when it is empty, so for these fields the data
        // module is not asked.
        for (const auto& [f, value] : remembered)
            if (name == QLatin1String(f))
                return *value;
        // The last issue date is proposed again, which helps when several invoices are entered for
        // one day. Today stands in while none is remembered.
        if (name == u"KdyVyhotUD"_s)
            return last.Datum.isValid() ? last.Datum : QDate::currentDate();
        QVariant value;
        // The rules answer with a bool and fill value, so a field they do not know can be told
        // from one whose proposal is empty.
        if (DmS().VydaneFaktHDefaultValue(name, value))
            return value;
        return QVariant();
    }
    if (field->DataSet() == &DmS().taVydaneFaktP) {
        if (name == u"Sklad"_s) {
            // The only warehouse is always the default one.
            const QString only = DmS().OnlySklad();
            // With exactly one warehouse to use, the last one typed is of no interest; the
            // remembered one serves when the data module names no single warehouse.
            return only.isEmpty() ? last.Sklad : only;
        }
        return DmS().VydaneFaktPDefaultValue(field);
    }
    return QVariant();
}

void TfmSVydaneDokl::DataChange(dataset::TDataSource* source, TField* field)
{
    TfmCDocWindow::DataChange(source, field);
    // A re-read header (the ending of the invoice refreshes it in place) or
    // a changed state or type tells its state at once.
    if (dmS && !IsLoadingOrDestroying() && source == &DmS().dsVydaneFaktH &&
        (!field || field->FieldName() == u"Ukonceno"_s || field->FieldName() == u"TypDokladu"_s))
        UpdateStateLabel();
    // Another invoice, or the same read again: its price mode, summary flag
    // and totals are open to typing exactly while it has no items.
    if (dmS && !IsLoadingOrDestroying() && source == &DmS().dsVydaneFaktH && !field)
        UpdateHeaderEditors();
    // A null field means that the record as a whole changed. What follows concerns a single
    // entered value, so it stops here.
    if (!field || !dmS)
        return;
    TVydaneDoklLast& last = VydaneDoklLast();
    const QString name = field->FieldName();
    if (source == &DmS().dsVydaneFaktH) {
        // Chooses the remembered text that belongs to the field, or null for a field that is not
        // remembered as text. Date and flags have other types and are handled in the branches
        // below.
        QString* remembered = name == u"Druh"_s            ? &last.Druh
                              : name == u"ZpusobUhrady"_s  ? &last.Uhrada
                              : name == u"Text"_s          ? &last.Text
                              : name == u"Stredisko"_s     ? &last.Stredisko
                              : name == u"Vykon"_s         ? &last.Vykon
                              : name == u"Zakazka"_s       ? &last.Zakazka
                              : name == u"ZpusobDopravy"_s ? &last.Doprava
                              : name == u"Vystavil"_s      ? &last.Vystavil
                                                           : nullptr;
        if (remembered)
            *remembered = field->AsString();
        else if (name == u"KdyVyhotUD"_s && !field->IsNull())
            last.Datum = field->AsDate();
        else if (name == u"DovozVyvoz"_s)
            last.Vyvoz = field->AsBoolean();
        else if (name == u"CenySDPH"_s)
            last.CenySDPH = field->AsBoolean();
        // These are the fields on which editor states depend: the item count locks the totals, the
        // currency picks the open unit price and the summary flag opens the VAT of the items.
        if (name == u"PocetPolozek"_s || name == u"Mena"_s || name == u"SouhrnyDoklad"_s)
            UpdateHeaderEditors();
    } else if (source == &DmS().dsVydaneFaktP && name == u"Sklad"_s) {
        last.Sklad = field->AsString();
    }
}

void TfmSVydaneDokl::DataStateChanged(dataset::TDataSource* source)
{
    TfmCDocWindow::DataStateChanged(source);
    if (IsLoadingOrDestroying() || !dmS)
        return;
    // Runs on each change of the header's state. The remembered issue date goes in, and the
    // function passed along lets the dates be filled by the same rules that serve DefaultValue.
    if (source == &DmS().dsVydaneFaktH)
        ProposeNewInvoiceDates(DmS().taVydaneFaktH, VydaneDoklLast().Datum, [](const QString& name, QVariant& value) {
            return dmS->VydaneFaktHDefaultValue(name, value);
        });
    TFTable& h = DmS().taVydaneFaktH;
    // Covers the start of an edit and the return to browsing. After a cancel, the second case puts
    // the stored texts back in place of typed ones; an insert keeps what is in the memos.
    if (source == &DmS().dsVydaneFaktH && (h.State() == TDataSetState::dsEdit || h.State() == TDataSetState::dsBrowse))
        LoadTexts();
    // An item that begins or ends its edit changes the lock on the header, so it is worked out
    // again at each change of state.
    ApplyItemLock();
    if (CurrentPage() == TDocPage::Detail)
        UpdateItemDetailEditors();
}

void TfmSVydaneDokl::DataSetChanged(dataset::TDataSet* dataSet)
{
    TfmCDocWindow::DataSetChanged(dataSet);
    if (IsLoadingOrDestroying() || !dmS)
        return;
    TFTable& h = DmS().taVydaneFaktH;
    if (dataSet == &h) {
        // A new header record ends any earlier hold on the texts, so they may be loaded again.
        // Changes of the items do not come here and leave the memos alone.
        m_textsReady = true;
        LoadTexts();
    }
    // Done for items too, since adding the first item or deleting the last one changes which
    // totals may be typed.
    UpdateHeaderEditors();
    if (CurrentPage() == TDocPage::Detail)
        UpdateItemDetailEditors();
    UpdateStateLabel();
}

void TfmSVydaneDokl::UpdateStateLabel()
{
    TFTable& h = DmS().taVydaneFaktH;
    if (!m_laUkonceno || !h.Active())
        return;
    m_laUkonceno->setVisible(warehouse::TdmSSklad::IsStockDocumentType(h.FieldByName(u"TypDokladu"_s)->AsString()));
    // With an empty list there is no state to read, so the former text stays.
    if (!h.IsEmpty())
        m_laUkonceno->setText(h.FieldByName(u"CaUkonceno"_s)->AsString());
}

shell::TfmAbsMdiData* TfmSVydaneDokl::OpenRegisterByName(const QString& className, bool& wasOpen, bool& found,
                                                         bool create)
{
    // The cast gives null when no form was opened or when the opened one is not of this kind;
    // found and wasOpen are filled by the called function and tell more.
    return dynamic_cast<shell::TfmAbsMdiData*>(OpenSFormByClassName(className, wasOpen, create, found));
}

// Decides where the focus goes once a value has been chosen from a register. If no rule applies,
// both references keep what the caller put in.
void TfmSVydaneDokl::AfterLookupAccepted(QWidget*& control, TField*& field)
{
    if (!dmS)
        return;
    TFTable& h = DmS().taVydaneFaktH;
    if (!h.Active() || h.IsEmpty())
        return;
    // Tests visibility towards this window rather than on screen, so an edit counts as reachable
    // even if the window itself is hidden at the moment.
    const auto canTakeFocus = [this](TFDBEdit* e) {
        return e && e->isVisibleTo(this) && e->isEnabled() && e->focusPolicy() != Qt::NoFocus;
    };
    QWidget* focus = QApplication::focusWidget();
    TFDBEdit* next = nullptr;
    if (focus && focus == HeaderEdit(u"Firma"_s)) {
        const QString code = h.FieldByName(u"Firma"_s)->AsString();
        // A buyer known to the registers brings his address along, so the address edits are passed
        // over and the cursor goes to the cost centre. A code that is unknown or empty keeps the
        // usual next control.
        if (!code.isEmpty() && DmS().PartnerExists(code) && canTakeFocus(HeaderEdit(u"Stredisko"_s)))
            next = HeaderEdit(u"Stredisko"_s);
    } else if (focus && focus == HeaderEdit(u"DatumDPH"_s) && h.FieldByName(u"DatumDPH"_s)->IsNull()) {
        if (canTakeFocus(HeaderEdit(u"CelkemVlastni"_s)))
            next = HeaderEdit(u"CelkemVlastni"_s);
    }
    if (!next)
        return;
    // Control and field are changed together, because the caller uses them as a pair.
    control = next;
    field = h.FieldByName(next->DataField());
}

void TfmSVydaneDokl::FormKeyDown(QKeyEvent* event)
{
    // The base class sees the key first; the cases below add what it does not know about, such as
    // the two memos.
    TfmCDocWindow::FormKeyDown(event);
    if (!dmS)
        return;
    TFTable& h = DmS().taVydaneFaktH;
    QWidget* focus = QApplication::focusWidget();
    const bool inMemo = focus && (focus == m_meTextNad || focus == m_meTextPod);
    // F9 in a text stores the edited invoice; Esc there takes back the text
    // typed since it was loaded, then the header's edit.
    if (inMemo && Editing(h) && event->key() == Qt::Key_F9 && event->modifiers() == Qt::NoModifier) {
        // A memo is not bound to the table, so the storing key is handled here. It does nothing
        // special unless the header is already in edit or insert.
        data::PostWithErrorMessage(h);
        event->accept();
        return;
    }
    // Applies to an edited invoice only, not to a new one, for which there is no stored text to
    // return to.
    if (inMemo && h.State() == TDataSetState::dsEdit && event->key() == Qt::Key_Escape) {
        auto* memo = static_cast<QPlainTextEdit*>(focus);
        const QString& loaded = memo == m_meTextNad ? m_loadedNad : m_loadedPod;
        // Esc works in two steps: the first press restores the loaded text of this memo, and a
        // second one, now that nothing differs, cancels the edit of the whole header.
        if (memo->toPlainText() != loaded) {
            SetMemoEditorText(memo == m_meTextNad, loaded);
        } else {
            h.Cancel();
            // Cancelling restores the fields but does not by itself set the memos, so the other
            // text is brought back as well.
            LoadTexts();
        }
        event->accept();
        return;
    }
    // Alt and a page's letter: the focus into the page when it is current;
    // the key is consumed either way (the tab set's own accelerator
    // switches the pages).
    if (event->modifiers() != Qt::AltModifier)
        return;
    // The letters match the accelerators of the tab captions, and the page with the items of all
    // documents has no entry here. A new tab letter has to be entered in both places.
    const std::pair<int, TDocPage> keys[] = {{Qt::Key_S, TDocPage::List},
                                             {Qt::Key_P, TDocPage::Items},
                                             {Qt::Key_D, TDocPage::Detail},
                                             {Qt::Key_T, TDocPage::Texts},
                                             {Qt::Key_Z, TDocPage::Posting}};
    for (const auto& [key, page] : keys) {
        if (event->key() != key)
            continue;
        if (CurrentPage() == page) {
            QWidget* target = page == TDocPage::List      ? static_cast<QWidget*>(FDBGrid1())
                              : page == TDocPage::Detail  ? paDetailPolozky()
                              : page == TDocPage::Texts   ? static_cast<QWidget*>(m_meTextNad)
                              : page == TDocPage::Posting ? paZauctovani()
                                                          : static_cast<QWidget*>(FDBGrid2());
            // A hidden widget cannot take the focus in a useful way, so it is asked for only when
            // the target is on screen.
            if (target && target->isVisible())
                target->setFocus();
        }
        event->accept();
        return;
    }
}

// --- commands ---------------------------------------------------------------------------------------------

void TfmSVydaneDokl::SwitchListItems()
{
    // From any page but Items the command goes to the items, and from there to the list. The Texts
    // page, for example, leads to the items first.
    ShowPage(CurrentPage() == TDocPage::Items ? TDocPage::List : TDocPage::Items);
}

void TfmSVydaneDokl::UpdateCommands()
{
    // The commands depend on the company's kind of books and on its currency, so without a company
    // they keep their last state.
    if (!VydaneFirmaOpen() || !dmS)
        return;
    TFTable& h = DmS().taVydaneFaktH;
    const bool has = h.Active() && !h.IsEmpty();
    // Gives an empty text when there is no record, so the comparisons below fail by themselves and
    // need no test of their own.
    const auto text = [&](const char* name) {
        return has ? h.FieldByName(QString::fromLatin1(name))->AsString() : QString();
    };
    const bool doubleEntry = ledger::dmL->IsDoubleEntry();
    const bool fOrD = text("TypDokladu") == u"F"_s || text("TypDokladu") == u"D"_s;
    // Both letters count as posted. An F document in double-entry books with state R therefore
    // offers cancelling and opening the posting, while the command to post is hidden.
    const bool posted = text("Uctovano") == u"A"_s || text("Uctovano") == u"R"_s;
    const bool items = has && h.FieldByName(u"PocetPolozek"_s)->AsInteger() > 0;
    // Visibility and availability are separate: a command without meaning for this company or
    // document disappears, one that merely lacks data stays greyed. A name with no command is
    // passed over.
    const auto set = [this](const char* name, bool visible, bool enabled) {
        if (QAction* a = Command(QString::fromLatin1(name))) {
            a->setVisible(visible);
            a->setEnabled(enabled);
        }
    };
    set("miZauctovat", doubleEntry && fOrD && !posted, true);
    set("miZrusZauct", doubleEntry && fOrD && posted, true);
    set("miOtevriZauct", doubleEntry && fOrD && posted, true);
    set("miChangeGrid", true, true);
    set("miOtevriPZ", true, true);
    // The jumps are offered once the window they open is part of the program.
    set("miVydejka", FindModuleSForm(u"TfmSklOper"_s) != nullptr, !text("DokladSkladu").isEmpty());
    set("miOpenObjedn", FindModuleSForm(u"TfmSObjednavky"_s) != nullptr, !text("Objednavka").isEmpty());
    set("miOdberatel", true, text("Firma").isEmpty() && !text("FirmaPSC").isEmpty());
    set("miPrijemce", true, text("Prijemce").isEmpty() && !text("PrijemcePSC").isEmpty());
    set("miKorekceTabulkyDPH", true, items);
    set("miZmenaPoradi", true, items);
    set("miKazenPlateb", true, true);
    set("miZaokrouhleni", true, items && text("Mena") == DmS().GetFirmaMena());
    UpdateDataCommands();
}

void TfmSVydaneDokl::CorrectVatTable()
{
    if (!dmS)
        return;
    // Taken as one set before the dialog opens, so the amounts shown and the amounts given to it
    // belong together.
    const TdmS::TVatCorrection c = DmS().InvoiceVatCorrection(false);
    if (!c.Applies)
        return;
    // Start values for the two results. After OK an amount that could not be read arrives here as
    // the current VAT and thus leaves that rate as it was.
    double actualZ = c.VatZ, actualS = c.VatS;
    // The dialog writes its results on a cancel too; leaving here is what discards them.
    if (!EditVatCorrection(c.VatZ, c.VatS, c.CorrectionZ, c.CorrectionS, actualZ, actualS))
        return;
    try {
        DmS().CorrectInvoiceVat(false, actualZ, actualS);
    } catch (const dataset::EAbort&) {
        // The rules refused and said why.
    } catch (const std::exception& e) {
        MsgBoxError(AgendaCaption(), u"Nastala chyba: \n%1"_s.arg(ErrorText(e)));
    }
    // Runs after a refusal as well, so the editors match the invoice in whatever state the attempt
    // left it.
    UpdateHeaderEditors();
}

void TfmSVydaneDokl::ShowBuyerDebt()
{
    if (!dmS)
        return;
    TFTable& h = DmS().taVydaneFaktH;
    const QString firma = h.Active() && !h.IsEmpty() ? h.FieldByName(u"Firma"_s)->AsString() : QString();
    double debt = 0;
    try {
        // Overdue as of today. With no current invoice the code is empty and is passed on like
        // that; an exception is reported and no amount is shown.
        debt = DmS().BuyerOverdueDebt(firma, QDate::currentDate());
    } catch (const std::exception& e) {
        MsgBoxError(windowTitle(), u"Nastala chyba: \n%1"_s.arg(ErrorText(e)));
        return;
    }
    MsgBoxInfo(windowTitle(), BuyerDebtText(debt));
}

void TfmSVydaneDokl::ChangeItemsOrder()
{
    if (!dmS)
        return;
    TFTable& h = DmS().taVydaneFaktH;
    TFTable& p = DmS().taVydaneFaktP;
    // A row still being edited is posted first, because the new order works on stored items. If
    // posting fails its message has been shown and the order stays.
    if (!h.Active() || h.IsEmpty() || !p.Active() || !data::PostWithErrorMessage(p))
        return;
    // The items of the invoice, in their order, by their keys.
    QList<TOrderItem> lines;
    {
        // The walk moves through the whole table, and without this the grid would scroll along.
        // The guard switches the controls on again when the block ends, before the dialog opens,
        // and also after an exception.
        p.DisableControls();
        const auto enable = qScopeGuard([&p] { p.EnableControls(); });
        for (p.First(); !p.Eof(); p.Next())
            lines.push_back({p.FieldByName(u"Text"_s)->AsString(), p.FieldByName(u"Klic"_s)->AsInteger()});
    }
    if (lines.isEmpty())
        return;
    QList<TOrderItem> ordered;
    // Anything but OK, or an empty answer, leaves the items as they are.
    if (ChangeItemOrder(lines, ordered) != shell::TfmMsgList::kResultOk || ordered.isEmpty())
        return;
    QList<int> keys;
    // What is handed over is the full list of keys in their new order. Items with keys 11, 12 and
    // 13, the last one moved to the top, give 13, 11, 12.
    for (const TOrderItem& line : ordered)
        keys << line.Object.toInt();
    try {
        TWaitCursorScope wait;
        DmS().ReorderVydaneFaktItems(keys);
    } catch (const dataset::EAbort&) {
        // The rules refused and said why.
    } catch (const std::exception& e) {
        MsgBoxError(AgendaCaption(), u"Pořadí položek nebylo změněno:\n%1"_s.arg(ErrorText(e)));
    }
}

void TfmSVydaneDokl::ChangeRounding()
{
    if (!dmS)
        return;
    TFTable& h = DmS().taVydaneFaktH;
    if (!h.Active() || h.IsEmpty())
        return;
    const int current = h.FieldByName(u"ZaokCelkem"_s)->AsInteger();
    int value = current;
    // Choosing the value already in use ends here, so the invoice is not put into edit for
    // nothing.
    if (ShowRoundingDialog(current, value) != QDialog::Accepted || value == current)
        return;
    dataset::GuardedCall([&] {
        // An edit or insert in progress is continued. The new value stays part of that edit and is
        // stored when the user posts the invoice.
        if (h.State() == TDataSetState::dsBrowse)
            h.Edit();
        h.FieldByName(u"ZaokCelkem"_s)->SetAsInteger(value);
    });
}

void TfmSVydaneDokl::TransferAddress(bool buyer)
{
    TFTable& h = DmS().taVydaneFaktH;
    if (!h.Active() || h.IsEmpty() || !ledger::dmL)
        return;
    // Buyer and recipient use the same field names after this prefix: Nazev becomes FirmaNazev or
    // PrijemceNazev. The department is the exception, as the recipient's field name ends in
    // Oddele.
    const QString prefix = buyer ? u"Firma"_s : u"Prijemce"_s;
    const auto value = [&](const QString& suffix) { return h.FieldByName(prefix + suffix)->AsString(); };
    // One of the two names is enough; an address without both would give a nameless entry in the
    // register.
    if (value(u"Nazev"_s).isEmpty() && value(u"Jmeno"_s).isEmpty())
        return;
    // The texts are copied before the address window opens, so whatever its opening does to other
    // tables cannot change them.
    const std::pair<const char*, QString> fields[] = {
        {"Nazev", value(u"Nazev"_s)},    {"Oddeleni", value(buyer ? u"Oddeleni"_s : u"Oddele"_s)},
        {"Prijmeni", value(u"Jmeno"_s)}, {"Ulice", value(u"Ulice"_s)},
        {"PSC", value(u"PSC"_s)},        {"Misto", value(u"Misto"_s)},
        {"Stat", value(u"Stat"_s)}};
    const QString ico = buyer ? value(u"ICO"_s) : QString();
    const QString dic = buyer ? value(u"DIC"_s) : QString();
    ledger::ShowLAdresyForm();
    TFTable& adresy = ledger::dmL->taAdresy;
    dataset::GuardedCall([&] {
        if (!adresy.Active())
            adresy.Open();
        // The new record is filled but not posted here. It stays open in the address window, where
        // the user completes and stores it or cancels.
        adresy.Append();
        for (const auto& [name, text] : fields)
            adresy.FieldByName(QString::fromLatin1(name))->SetAsString(text);
        // The registration numbers exist for the buyer only, so a recipient's record leaves them
        // as the table sets them.
        if (buyer) {
            adresy.FieldByName(u"ICO"_s)->SetAsString(ico);
            adresy.FieldByName(u"DIC"_s)->SetAsString(dic);
        }
    });
}

void TfmSVydaneDokl::OpenPZ()
{
    TFTable& h = DmS().taVydaneFaktH;
    if (!h.Active() || h.IsEmpty() || !documents::dmC)
        return;
    // The key is read before the other window opens, while the invoice is certain to be the
    // current one.
    const QVariantList key{h.FieldByName(u"DoklSRada"_s)->AsString(), h.FieldByName(u"DoklSCislo"_s)->AsString()};
    documents::forms::ShowCPZForm();
    auto* form = dynamic_cast<shell::TfmAbsDbNvg*>(documents::forms::OpenCFormByClassName(u"TfmCPZ"_s, false));
    // The root of the navigator stands for all documents, so the record to be found is not shut
    // out by a branch chosen earlier.
    if (form)
        if (QTreeWidgetItem* root = form->twNavig()->topLevelItem(0))
            form->twNavig()->setCurrentItem(root);
    TFTable& pz = documents::dmC->taPZ;
    TLocateExParams params;
    // Master link and filter would both limit the search to the rows now visible, and a record
    // outside them would be reported as missing.
    params.IgnoreMaster = true;
    params.IgnoreFilter = true;
    bool found = false;
    if (pz.Active()) {
        found = LocateExStart(pz, u"DoklSRada;DoklSCislo"_s, QVariant(key), 0, params);
        // Called whether or not the record was found, since it closes what LocateExStart began
        // with the same parameters.
        LocateExEnd(pz, params);
    }
    if (!found)
        MsgBoxWarning(AgendaCaption(), u"V agendě %1 není odpovídající záznam"_s.arg(u"Pohledávky a závazky"_s));
}

// Shared by the jumps to the stock issue and to the order: className names the target window and
// field holds the designation of the document to find there.
void TfmSVydaneDokl::OpenLinked(const QString& className, const QString& field)
{
    TFTable& h = DmS().taVydaneFaktH;
    if (!h.Active() || h.IsEmpty())
        return;
    const QString designation = h.FieldByName(field)->AsString();
    // A window that is not part of the program has no entry, and the jump ends without a message.
    // UpdateCommands hides the commands by the same test.
    const TSFormEntry* entry = FindModuleSForm(className);
    if (!entry)
        return;
    entry->Show();
    // Current is an optional function of the entry, so it is tested before the call. A form of
    // another kind gives null and the search is left out.
    auto* form = dynamic_cast<shell::TfmAbsDbNvg*>(entry->Current ? entry->Current() : nullptr);
    if (!form)
        return;
    if (QTreeWidgetItem* root = form->twNavig()->topLevelItem(0))
        form->twNavig()->setCurrentItem(root);
    QString rada, cislo;
    auto* table = dynamic_cast<dataset::TTable*>(form->MainDataSet());
    bool found = false;
    // The designation is one text, while the table is keyed by series and number, so it has to be
    // split first. If it cannot be split, no search is made and the warning below appears.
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

QString TfmSVydaneDokl::GetRecordAsTemplate()
{
    if (!dmS)
        return QString();
    QWidget* focus = QApplication::focusWidget();
    // An item template is made only when the focus is in the items' grid or detail on a matching
    // page. Anywhere else the whole invoice is taken.
    const bool item = (CurrentPage() == TDocPage::Items || CurrentPage() == TDocPage::Detail) && focus &&
                      (focus == FDBGrid2() || paDetailPolozky()->isAncestorOf(focus));
    // The texts come from the memos and not from the table, so that typed but unstored text goes
    // into the template.
    return DmS().VydaneFaktTemplateText(item, m_meTextNad->toPlainText(), m_meTextPod->toPlainText());
}

QString TfmSVydaneDokl::GetTemplateDefaultName()
{
    if (!dmS)
        return QString();
    QWidget* focus = QApplication::focusWidget();
    const bool item = focus && (focus == FDBGrid2() || paDetailPolozky()->isAncestorOf(focus));
    // An item's name starts with a word that sets it apart from invoice templates in one list.
    // With no item the invoice's own text is used.
    if (item && DmS().taVydaneFaktP.Active() && !DmS().taVydaneFaktP.IsEmpty())
        return u"položka "_s + DmS().taVydaneFaktP.FieldByName(u"Text"_s)->AsString();
    TFTable& h = DmS().taVydaneFaktH;
    return h.Active() && !h.IsEmpty() ? h.FieldByName(u"Text"_s)->AsString() : QString();
}

void TfmSVydaneDokl::ApplyTemplateText(const QString& text)
{
    if (!dmS || text.isEmpty())
        return;
    try {
        // The first character tells the two kinds apart: a text starting with @ fills an item, any
        // other makes a new invoice.
        if (text.startsWith(u'@')) {
            DmS().ApplyVydaneFaktItemTemplate(text);
            return;
        }
        // A new invoice needs a series for its number. When the navigator stands on a branch
        // without one, the user is asked to choose and nothing is created.
        const QString rada = ledger::NodeRada(twNavig()->currentItem());
        if (rada.isEmpty()) {
            MsgBoxWarning(AgendaCaption(),
                          u"Nový doklad podle vzoru lze uložit pouze do konkrétní řady dokladů. "
                          u"Vyberte řadu v obsahu (Alt+B)."_s);
            return;
        }
        TWaitCursorScope wait;
        DmS().ApplyVydaneFaktTemplate(text, rada);
        // The template may bring texts of its own, which are not bound to the memos and have to be
        // fetched.
        LoadTexts();
    } catch (const dataset::EAbort&) {
        // The rules refused and said why.
    } catch (const std::exception& e) {
        MsgBoxError(AgendaCaption(), u"Nastala chyba: \n%1"_s.arg(ErrorText(e)));
    }
}

// --- lookups ------------------------------------------------------------------------------------------------

bool TfmSVydaneDokl::LookupIn(const QString& field) const
{
    QWidget* focus = QApplication::focusWidget();
    // In the list the selected column counts as the place of the cursor, so a lookup works there
    // as in the edit of the same field.
    if (focus == FDBGrid1()) {
        const TField* f = FDBGrid1()->SelectedField();
        return f && f->FieldName() == field;
    }
    auto* edit = qobject_cast<TFDBEdit*>(focus);
    // The source is compared too, because an item edit can carry the same field name as a header
    // edit.
    return edit && edit->DataSource() == &DmS().dsVydaneFaktH && edit->DataField() == field;
}

void TfmSVydaneDokl::GetNextFocusTarget(QWidget*& control, TField*& field)
{
    // The base class proposes first, and its choice stands unless one of the two cases below finds
    // a usable target.
    TfmCDocWindow::GetNextFocusTarget(control, field);
    auto* edit = qobject_cast<TFDBEdit*>(QApplication::focusWidget());
    if (!dmS || !edit || edit->DataSource() != &DmS().dsVydaneFaktH)
        return;
    TFDBEdit* next = nullptr;
    if (edit->DataField() == u"Firma"_s)
        next = HeaderEdit(u"Stredisko"_s);
    else if (edit->DataField() == u"DatumDPH"_s && DmS().taVydaneFaktH.FieldByName(u"DatumDPH"_s)->IsNull())
        next = HeaderEdit(u"CelkemVlastni"_s);
    // A read-only target is refused. Without a VAT date on an invoice with items, the total is
    // computed and locked, so the base class's choice remains.
    if (next && documents::forms::CanTakeFocus(next) && !next->isReadOnly()) {
        control = next;
        field = DmS().taVydaneFaktH.FieldByName(next->DataField());
    }
}

void TfmSVydaneDokl::MapLookupFields(const QString& formClass, TField* field, QString& registerFields,
                                     QString& callerFields)
{
    if (!dmS || !field)
        return;
    // Both results are lists separated by semicolons and matched by position: the first register
    // field fills the first caller field, and so on. If no case fits, they stay as they came.
    const QString name = field->FieldName();
    const bool header = field->DataSet() == &DmS().taVydaneFaktH;
    const bool item = field->DataSet() == &DmS().taVydaneFaktP;
    const auto is = [&formClass](const char* cls) {
        return formClass.compare(QString::fromLatin1(cls), Qt::CaseInsensitive) == 0;
    };
    if (is("TfmLFirmaUct") && header && name == u"BaUcet"_s) {
        registerFields = u"BaUcet;KodBanky;SpecSym;SWIFT;IBAN;AdresaBanky"_s;
        // The last three names differ from the register's, so the two lists must keep the same
        // order and length.
        callerFields = u"BaUcet;KodBanky;SpecSym;DodSWIFT;DodIBAN;DodMistoBanky"_s;
    } else if (is("TfmGObce") && header && (name == u"FirmaPSC"_s || name == u"PrijemcePSC"_s)) {
        // Cutting three characters from "FirmaPSC" leaves "Firma", which gives
        // "FirmaPSC;FirmaMisto" as the target. The recipient's fields come out in the same way.
        const QString prefix = name.chopped(3);
        registerFields = u"PSC;Obec"_s;
        callerFields = prefix + u"PSC;"_s + prefix + u"Misto"_s;
    } else if (is("TfmSCenik") && item && name == u"PolozkaSkladu"_s) {
        registerFields = u"Sklad;PolozkaSkladu"_s;
        callerFields = u"Sklad;PolozkaSkladu"_s;
    } else if (is("TfmSObjednavky")) {
        // Only the designation is taken over, into whichever field the lookup was opened from.
        registerFields = u"DokladS"_s;
        callerFields = name;
    }
}

TDataSource* TfmSVydaneDokl::GetActiveDataSource()
{
    // A disabled grid is passed over like a hidden one. The order of the tests below matters, as
    // the first match is returned.
    const auto shown = [this](const QWidget* w) { return w && w->isVisibleTo(this) && w->isEnabled(); };
    if (shown(FDBGrid1()))
        return FDBGrid1()->DataSource();
    if (shown(paTexty()))
        return dmS ? &DmS().dsVydaneFaktH : nullptr;
    if (shown(FDBGrid2()))
        return FDBGrid2()->DataSource();
    if (shown(paZauctovani()))
        if (auto* grid = paZauctovani()->findChild<TFDBGrid*>(); shown(grid))
            return grid->DataSource();
    return nullptr;
}

bool TfmSVydaneDokl::GetLookupForField(TField* field, QString& formClass, QString& fields)
{
    // The registers known to the base class take precedence; the invoice's own table is asked when
    // it has no answer.
    if (TfmCDocWindow::GetLookupForField(field, formClass, fields))
        return true;
    // The invoice's coded fields open their registers.
    const bool own =
        field && dmS && (field->DataSet() == &DmS().taVydaneFaktH || field->DataSet() == &DmS().taVydaneFaktP);
    return own && InvoiceFieldRegister(field->FieldName(), formClass, fields);
}

// Tries the special choices one after another and returns true once one has dealt with the
// request, even if the user then chose nothing. What none of them takes goes to the base class.
bool TfmSVydaneDokl::OpenFieldLookup()
{
    if (!dmS || !DmS().taVydaneFaktH.Active())
        return TfmCDocWindow::OpenFieldLookup();
    QWidget* focus = QApplication::focusWidget();
    if (CurrentPage() == TDocPage::AllItems && focus == FDBGrid2()) {
        // Reported as handled, so that no register opens whose value could not be written anyway.
        MsgBoxInfo(AgendaCaption(), u"Navigátor nelze použít pokud není povolen zápis do údaje"_s);
        return true;
    }
    // The items' grid: the unit, the price and the stock state of a
    // price-list item.
    TFTable& p = DmS().taVydaneFaktP;
    if (focus == FDBGrid2() && p.Active() && !p.IsEmpty() && CurrentPage() == TDocPage::Items) {
        const TField* column = FDBGrid2()->SelectedField();
        const QString name = column ? column->FieldName() : QString();
        const bool item = !p.FieldByName(u"PolozkaSkladu"_s)->AsString().isEmpty();
        const auto store = [&p](const QString& field, const QVariant& value) {
            // Edit is called from browsing only, so a row already in edit or insert keeps what was
            // typed in it.
            if (p.State() == TDataSetState::dsBrowse)
                p.Edit();
            p.FieldByName(field)->SetValue(value);
        };
        if (name == u"Jednotka"_s && item) {
            // An empty unit means that nothing was chosen, and the row is then not put into edit.
            if (const QString unit = ChoosePriceListUnitOf(p); !unit.isEmpty())
                store(u"Jednotka"_s, unit);
            return true;
        }
        if (name == u"JednCena"_s && item) {
            // Zero stands for no choice here, so the present price stays.
            if (const double price = ChoosePriceListPriceOf(p, true); price != 0.0)
                store(u"JednCena"_s, price);
            return true;
        }
        // The stock state is shown only for an item that is written off from stock; for other
        // items the request goes on to the lookups below.
        if (name == u"Mnozstvi"_s && p.FieldByName(u"Odepsat"_s)->AsBoolean()) {
            ShowItemStockStateOf(p);
            return true;
        }
    }
    TFTable& h = DmS().taVydaneFaktH;
    const QString firma = h.FieldByName(u"Firma"_s)->AsString();
    const QString prijemce = h.FieldByName(u"Prijemce"_s)->AsString();
    // Moves the cursor on after a choice, but only to an edit that can really be typed into.
    const auto focusFirst = [](TFDBEdit* e) {
        if (e && e->isVisible() && e->isEnabled() && !e->isReadOnly())
            e->setFocus();
    };
    try {
        // The list is built from the buyer's records, so without a buyer this choice is skipped
        // and the general lookup gets its turn.
        if (LookupIn(u"SouvisejiciDoklad"_s) && !firma.isEmpty()) {
            SelectRecordIntoHeader(h, u"Související pohledávky a závazky"_s,
                                   DmS().RelatedPZQuery(firma, h.FieldByName(u"DokladS"_s)->AsString()),
                                   {u"SouvisejiciDoklad"_s}, false);
            return true;
        }
        // A credit note is paid to the buyer's account.
        if (LookupIn(u"BaUcet"_s) && h.FieldByName(u"TypDokladu"_s)->AsString() == u"D"_s) {
            // The target fields are listed in an order that goes with the columns of the query.
            // The account alone would not do, so bank code, symbol and foreign payment details
            // come with it.
            if (SelectRecordIntoHeader(
                    h, u"Vyberte účet firmy"_s + DmS().PartnerCaption(firma), DmS().PartnerAccountsQuery(firma, true),
                    {u"BaUcet"_s, u"KodBanky"_s, u"SpecSym"_s, u"DodSWIFT"_s, u"DodIBAN"_s, u"DodMistoBanky"_s}, true))
                focusFirst(HeaderEdit(u"KonSym"_s));
            return true;
        }
        // Offers the other addresses stored for the buyer. For an unknown one-off buyer with no
        // code there is nothing to look up.
        if (!firma.isEmpty() && LookupIn(u"FirmaUlice"_s)) {
            if (SelectRecordIntoHeader(h, u"Upřesněte adresu firmy: "_s + DmS().PartnerCaption(firma),
                                       DmS().PartnerAddressesQuery(firma),
                                       {u"FirmaUlice"_s, u"FirmaPSC"_s, u"FirmaMisto"_s, u"FirmaOddeleni"_s}, true))
                focusFirst(HeaderEdit(u"ZpusobUhrady"_s));
            return true;
        }
        // The choice that follows needs a recipient; without one there is nothing more to try
        // here.
        if (prijemce.isEmpty())
            return TfmCDocWindow::OpenFieldLookup();
        if (LookupIn(u"Prijemce"_s) || LookupIn(u"PrijemceUlice"_s)) {
            if (SelectRecordIntoHeader(h, u"Upřesněte adresu firmy: "_s + DmS().PartnerCaption(prijemce),
                                       DmS().PartnerAddressesQuery(prijemce),
                                       {u"PrijemceUlice"_s, u"PrijemcePSC"_s, u"PrijemceMisto"_s, u"PrijemceOddele"_s},
                                       true))
                focusFirst(HeaderEdit(u"ZpusobUhrady"_s));
            return true;
        }
    } catch (const dataset::EAbort&) {
        // A refusal ends the request. Returning false would let the caller go on as if nobody had
        // taken the key.
        return true;
    }
    return TfmCDocWindow::OpenFieldLookup();
}

}  // namespace pelorn::invoicing::forms
