/*
 * Builds the three document windows of the ledger, the cash book, the bank statements and the
 * internal documents, on the shared TfmCDocWindow base. A constructor hands its declaration with
 * the header and item tables to the base, then lays out edits bound to fields by name and
 * registers the commands. AdaptLayout afterwards shows, hides and sizes these controls by the open
 * company's kind and settings. The commands act on the current record of Header() or Items(),
 * while balances, renumbering, default values and posting rules are asked of Module(). Lookups and
 * Enter keys steer the focus through small rules of their own in each window.
 */
#include "documents/forms/QFCDocuments.h"

#include "documents/homebanking/QCHBPostalImport.h"

#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QAccessEntities.h"
#include "documents/data/QCAgendas.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "foundation/forms/FSysUtils.h"
#include "ledger/data/DataModL.h"
#include "ledger/forms/QLNavigator.h"
#include "ledger/forms/QLWindowHelpers.h"
#include "platform/dataset/ErrorBoundary.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "framework/QFAbsDbMenu.h"
#include "framework/QFAbsDbStatus.h"
#include "framework/QFAbsDbTabs.h"
#include "framework/QFAbsMdi.h"
#include "framework/QFRecordList.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidgetItemIterator>

namespace pelorn::documents::forms {

using dataset::TField;
using namespace Qt::Literals::StringLiterals;

// QPointer clears itself when its window is destroyed, so these globals turn null rather than
// dangle. Test them before use, since a window may be closed at some point while the program runs
// on.
QPointer<TfmCPokladna> fmCPokladna;
QPointer<TfmCBanka> fmCBanka;
QPointer<TfmCIntDokl> fmCIntDokl;

namespace {

// The tab captions the cash book and the internal documents share.
const QStringList kItemTabs{u"Polo&žky"_s, u"Deta&il položky"_s, u"Položky v&šech dokladů"_s};

// The cash book posts on two levels: the document through ZauctP.DB and an item of a summary
// document through ZauctPSD.DB. That is why it declares two tab sets and two posting captions, and
// why AddDocumentCommands gives it separate commands for the document and for the item.
TDocWindowDecl CashDecl()
{
    TDocWindowDecl d;
    d.Document = TdmC::TWindowDocument::Cash;
    // CreatePairedTransfer selects the series of this same agenda with the literal P in its query,
    // so the two values must stay equal.
    d.Agenda = u"P"_s;
    d.Entity = DocumentAgenda("TfmCPokladna").Entity;
    d.ReportGroup = u"Pokladna"_s;
    d.ItemsFieldsInfo = u"fiPokladnaSD"_s;
    d.DesignationLookups = true;
    d.PostingTable = u"ZauctP.DB"_s;
    d.ItemPostingTable = u"ZauctPSD.DB"_s;
    d.Tabs1 = {u"&Seznam"_s, u"&Položky souhrnného dokladu"_s};
    d.Tabs2 = kItemTabs;
    d.PostingTab1 = u"&Zaúčtování"_s;
    d.PostingTab2 = u"Za&účtování položky"_s;
    // The constructor gives this object name to its group of totals. Change both together, or the
    // declaration names a control that does not exist.
    d.FunctionPanelBevel = u"bevCelkemDetail"_s;
    d.BalanceHintSeries = u"Konečný zůstatek hotovosti v pokladně - dokladové řadě."_s;
    d.BalanceHintRoot =
        u"Součet zůstatků hotovosti ve všech dokladových řadách, u cizích měn v přepočtu na vlastní měnu."_s;
    return d;
}

// The bank differs from the other two declarations in having a single tab set: all four page
// captions stand in Tabs1 and Tabs2 stays empty. It names one posting table and one posting
// caption, and the bank's posting commands accordingly address the item, not the statement.
TDocWindowDecl BankDecl()
{
    TDocWindowDecl d;
    d.Document = TdmC::TWindowDocument::Bank;
    d.Agenda = u"B"_s;
    d.Entity = DocumentAgenda("TfmCBanka").Entity;
    d.ReportGroup = u"Banka"_s;
    d.ItemsFieldsInfo = u"fiBankaP"_s;
    d.DesignationLookups = true;
    d.PostingTable = u"ZauctB.DB"_s;
    d.SingleTabSet = true;
    d.Tabs1 = {u"&Seznam"_s, u"&Položky"_s, u"&Detail položky"_s, u"Položky v&šech výpisů"_s};
    d.PostingTab1 = u"&Zaúčtování"_s;
    d.TabsHint = u"Záložku lze přepnout také poklepáním myší na tabulku nebo klávesou F7"_s;
    // Here the totals group is called bevCelkem, without the Detail ending used by the other two
    // windows; the name has to match the one set in the TfmCBanka constructor.
    d.FunctionPanelBevel = u"bevCelkem"_s;
    d.BalanceHintSeries = u"Konečný zůstatek finančních prostředků na bankovním účtu - dokladové řadě."_s;
    d.BalanceHintRoot = u"Součet zůstatků na všech bankovních účtech, u cizích měn v přepočtu na vlastní měnu."_s;
    d.TemplateNameField = u"Poznamka"_s;
    return d;
}

// Posting works on two levels as in the cash book, with a table for the document and one for its
// items. No balance hints are set, and the window registers no balance command either. It alone of
// the three declarations names a remembered date field, KdyUcPripad.
TDocWindowDecl InternalDecl()
{
    TDocWindowDecl d;
    d.Document = TdmC::TWindowDocument::Internal;
    d.Agenda = u"ID"_s;
    d.Entity = DocumentAgenda("TfmCIntDokl").Entity;
    d.ReportGroup = u"InterniDoklady"_s;
    d.ItemsFieldsInfo = u"fiIntDoklSD"_s;
    d.DesignationLookups = true;
    d.PostingTable = u"ZauctID.DB"_s;
    d.ItemPostingTable = u"ZauctIDSD.DB"_s;
    d.Tabs1 = {u"&Seznam"_s, u"&Položky souhrnného dokladu"_s};
    d.Tabs2 = kItemTabs;
    d.PostingTab1 = u"&Zaúčtování"_s;
    d.PostingTab2 = u"Za&účtování položky"_s;
    d.RememberedDateField = u"KdyUcPripad"_s;
    d.FunctionPanelBevel = u"bevCelkemDetail"_s;
    return d;
}

// The posting and item commands the cash book and the internal documents share.
void AddDocumentCommands(
    TfmCDocWindow& w,
    const std::function<QAction*(const QString&, const QString&, const QString&, const QKeySequence&)>& add,
    const std::function<void()>& separator)
{
    // The first argument of SetPostingMode chooses the level, false for the document and true for
    // its item; the second is the mode, A to post or update and N to cancel. The lambdas hold w by
    // reference, which is sound because w is also the context object of each connection: Qt drops
    // the connection when the window is destroyed, so no lambda runs afterwards.
    QObject::connect(
        add(u"miZauctovat"_s, u"&Zaúčtovat"_s, u"Zaúčtovat záznam do deníku nebo aktualizovat zaúčtování"_s, {}),
        &QAction::triggered, &w, [&w] { w.SetPostingMode(false, u"A"_s); });
    QObject::connect(add(u"miOpenDenik"_s, u"&Otevřít zaúčtování"_s, u"Otevřít deník se záznamem zaúčtování"_s,
                         QKeySequence(Qt::CTRL | Qt::Key_F7)),
                     &QAction::triggered, &w, [&w] { w.OpenPosting(false); });
    QObject::connect(add(u"miOductovat"_s, u"Z&rušit zaúčtování"_s, u"Zrušit zaúčtování"_s, {}), &QAction::triggered,
                     &w, [&w] { w.SetPostingMode(false, u"N"_s); });
    // The three item commands mirror the three above with true in place of false. They carry an
    // empty key sequence, so Ctrl+F7 opens the posting of the document and not that of the item.
    QObject::connect(add(u"miZauctovatPol"_s, u"Zaúčtovat položku souhrnného dokladu"_s,
                         u"Zaúčtovat záznam položky souhrnného dokladu nebo aktualizovat zaúčtování.\r\nAktivní v "
                         u"položkách u dokladu se způsobem účt. S."_s,
                         {}),
                     &QAction::triggered, &w, [&w] { w.SetPostingMode(true, u"A"_s); });
    QObject::connect(add(u"miOpenDenikPol"_s, u"Otevřít zaúčtování položky souhrnného dokladu"_s,
                         u"Otevřít deník se záznamem zaúčtování položky souhrnného dokladu.\r\nAktivní v položkách u "
                         u"dokladu se způsobem účt. S."_s,
                         {}),
                     &QAction::triggered, &w, [&w] { w.OpenPosting(true); });
    QObject::connect(add(u"miOductovatPol"_s, u"Zrušit zaúčtování položky souhrnného dokladu"_s,
                         u"Zrušit zaúčtování položky souhrnného dokladu.\r\nAktivní v položkách u dokladu se způsobem "
                         u"účt. S."_s,
                         {}),
                     &QAction::triggered, &w, [&w] { w.SetPostingMode(true, u"N"_s); });
    separator();
}

}  // namespace

// --- the cash book ------------------------------------------------------------------------------------

TfmCPokladna::TfmCPokladna(QWidget* parent)
    : TfmCDocWindow(CashDecl(), Module().taPokladna, Module().dsPokladna, Module().taPokladnaSD, Module().dsPokladnaSD,
                    parent)
{
    // No window title is set here, unlike in the other two constructors: the caption comes from
    // AgendaCaption, which depends on the ledger data, and AdaptLayout sets it together with the
    // base caption.
    setObjectName(u"fmCPokladna"_s);
    resize(633, 520);
    // The edits below take the address of a data source in this module and a field name as text.
    // The compiler does not check those names, so a renamed field has to be followed here, in the
    // grid columns and in the FieldByName calls by hand.
    TdmC& dm = Module();
    QGroupBox* doc = AddGroup(HeaderArea(), u" Pokladní doklad "_s, 0, 0, 2, 1);
    SetHeaderDesignation(AddEdit(doc, &dm.dsPokladna, u"Doklad"_s, u"Dok&lad"_s));
    AddEdit(doc, &dm.dsPokladna, u"VarSym"_s, u"V&ar.sym."_s);
    AddEdit(doc, &dm.dsPokladna, u"DokladS"_s, u"Uhrazovan&ý doklad"_s);
    AddEdit(doc, &dm.dsPokladna, u"ParZnak"_s, u"Pár.zn."_s);
    // The kind and its name are kept as members because FocusAfterLookup compares the control just
    // looked up with the first and moves the focus to the second.
    m_fedDruh = AddEdit(doc, &dm.dsPokladna, u"Druh"_s, u"D&ruh"_s);
    m_fedNazevDruhu = AddEdit(doc, &dm.dsPokladna, u"CaNazevDruhu"_s, QString(), 160);
    // The name is a calculated field: it has no change of its own to tell
    // its editor, so a change of the kind shows it again.
    class TKindNameLink : public dataset::TDataLink {
    public:
        // The edit is held through a QPointer, so if the widget goes before the link, the link
        // finds null and writes nothing.
        explicit TKindNameLink(TFDBEdit* edit) : m_edit(edit) {}

    protected:
        // Reacts only to a change of Druh. A call without a field, or for another field, is passed
        // over, and DataSet() is tested because a link need not have a data set behind its source.
        void RecordChanged(TField* field) override
        {
            if (field && field->FieldName() == u"Druh"_s && m_edit && DataSet())
                m_edit->setText(DataSet()->FieldByName(u"CaNazevDruhu"_s)->AsString());
        }

    private:
        QPointer<TFDBEdit> m_edit;
    };
    // The window owns the link through a unique_ptr, as it is no child widget that Qt would
    // delete. It starts to hear of changes only once SetDataSource ties it to the header's source,
    // so that call must follow the creation.
    m_kindNameLink = std::make_unique<TKindNameLink>(m_fedNazevDruhu);
    m_kindNameLink->SetDataSource(&dm.dsPokladna);
    AddEdit(doc, &dm.dsPokladna, u"Text"_s, u"Te&xt"_s, 160);
    AddEdit(doc, &dm.dsPokladna, u"SmerPlatby"_s, u"Směr"_s, 30);
    // The partner with the second line of its name and its address.
    QGroupBox* partner = AddGroup(HeaderArea(), QString(), 0, 1, 2, 1);
    partner->setObjectName(u"gbFirma"_s);
    // The edits of the partner stored in members are the ends or starts of focus jumps in the
    // Enter handlers and in FocusAfterLookup; the ones without a member are only entered in order.
    m_fedFirma = AddEdit(partner, &dm.dsPokladna, u"Firma"_s, u"&Firma"_s);
    m_fedFirmaNazev = AddEdit(partner, &dm.dsPokladna, u"FirmaNazev"_s, u"Název"_s, 160);
    m_fedFirmaJmeno = AddEdit(partner, &dm.dsPokladna, u"FirmaJmeno"_s, u"Jméno"_s, 160);
    m_fedFirmaUlice = AddEdit(partner, &dm.dsPokladna, u"FirmaUlice"_s, u"Ulice"_s, 160);
    AddEdit(partner, &dm.dsPokladna, u"FirmaPSC"_s, u"PSČ"_s, 50);
    AddEdit(partner, &dm.dsPokladna, u"FirmaMisto"_s, u"Místo"_s, 160);
    m_fedFirmaStat = AddEdit(partner, &dm.dsPokladna, u"FirmaStat"_s, u"Stát"_s, 50);
    AddEdit(partner, &dm.dsPokladna, u"FirmaICO"_s, u"IČO"_s);
    AddEdit(partner, &dm.dsPokladna, u"FirmaDIC"_s, u"DIČ"_s);
    QGroupBox* when = AddGroup(HeaderArea(), u" Okamžik "_s, 0, 2);
    AddEdit(when, &dm.dsPokladna, u"KdyVystaveno"_s, u"Vyst."_s);
    AddEdit(when, &dm.dsPokladna, u"KdyUcPripad"_s, u"Plat."_s);
    QGroupBox* post = AddGroup(HeaderArea(), u" Účtování "_s, 1, 2);
    AddCompanionBeside(AddEdit(post, &dm.dsPokladna, u"ZpusobUctovani"_s, u"Zp&ůsob"_s, 30), u"CaZpusUctNazev"_s);
    AddEdit(post, &dm.dsPokladna, u"UcetMD"_s, u"&Má dáti"_s);
    AddEdit(post, &dm.dsPokladna, u"UcetD"_s, u"&Dal"_s);
    AddCompanionBeside(AddEdit(post, &dm.dsPokladna, u"Sloupec"_s, u"Sloupec"_s), u"CaNazevSloupce"_s);
    AddEdit(post, &dm.dsPokladna, u"Stredisko"_s, u"Čl&enění"_s, 50);
    AddEdit(post, &dm.dsPokladna, u"Vykon"_s, u"Výkon"_s, 50);
    AddEdit(post, &dm.dsPokladna, u"Zakazka"_s, u"Zakázka"_s, 50);
    QGroupBox* total = AddGroup(HeaderArea(), u" Celkem "_s, 0, 3);
    total->setObjectName(u"bevCelkemDetail"_s);
    m_fedCastkaVlastni = AddEdit(total, &dm.dsPokladna, u"CastkaVlastni"_s, u"Č&ástka"_s);
    AddHomeCurrencyLabel(m_fedCastkaVlastni);
    TFDBEdit* count = AddEdit(total, &dm.dsPokladna, u"PocetPolozek"_s, u" Položek  "_s, 40);
    // The count is shown, not typed: it refuses the focus, so neither Tab nor a click stops on it.
    // SetItemCountEdit then hands the edit to the base window.
    DisplayOnly(count)->setFocusPolicy(Qt::NoFocus);
    SetItemCountEdit(count);
    // The document's VAT or, with foreign currencies, its currency.
    m_headerPages = AddVatCurrencyPages(HeaderArea(), 1, 3, u"TabSetDPHCizi"_s, u"paDPH"_s, u"paCiziMeny"_s);
    AddVatEdits(m_headerPages.Vat, &dm.dsPokladna, u"Da&tum DPH"_s);
    AddCompanion(m_headerPages.Vat, &dm.dsPokladna, u"CaCelkemV"_s, 80, u"Celkem"_s);
    AddCheck(m_headerPages.Vat, &dm.dsPokladna, u"ZpracovatDPH"_s, u"Zahrnout do zprac."_s);
    AddCheck(m_headerPages.Vat, &dm.dsPokladna, u"ZalohaUct"_s, u"Záloha"_s);
    AddCompanion(m_headerPages.Currency, &dm.dsPokladna, u"CaMena"_s, 40, u"Měna"_s);
    m_fedKurz = AddEdit(m_headerPages.Currency, &dm.dsPokladna, u"Kurz"_s, u"Kurz"_s);
    AddFieldText(m_headerPages.Currency, &dm.dsPokladna, u"CaKurzMnTxt"_s, RowOf(m_fedKurz));
    AddEdit(m_headerPages.Currency, &dm.dsPokladna, u"Castka"_s, u"Částka"_s);
    // AddVatEdits creates the VAT date among several edits and its result is not used here, so the
    // edit is found again by its field. The focus rules need it as the first place to go after the
    // partner.
    for (TFDBEdit* e : m_headerPages.Vat->findChildren<TFDBEdit*>())
        if (e->DataField() == u"DatumDPH"_s)
            m_fedDatumDPH = e;
    // Enter in a partner found in the address book skips its address; so
    // does Enter in an empty second name line under an empty name.
    m_fedFirma->OnKeyEnterPress = [this](QWidget*, QWidget*& next) {
        if (PartnerInAddressBook(Header().FieldByName(u"Firma"_s)->AsString()))
            if (QWidget* target = FirstFocusable({m_fedDatumDPH, m_fedKurz, m_fedFirmaNazev}))
                next = target;
    };
    // Both name lines must be empty for the jump. When neither the VAT date nor the rate can take
    // the focus, the street is the fallback, so only the rest of the name is left behind and the
    // address can still be filled in.
    m_fedFirmaJmeno->OnKeyEnterPress = [this](QWidget*, QWidget*& next) {
        if (Header().FieldByName(u"FirmaNazev"_s)->AsString().isEmpty() &&
            Header().FieldByName(u"FirmaJmeno"_s)->AsString().isEmpty())
            if (QWidget* target = FirstFocusable({m_fedDatumDPH, m_fedKurz, m_fedFirmaUlice}))
                next = target;
    };
    // The last entry is the parent of the VAT page, not the page itself. AdaptLayout switches the
    // visibility of this list as a whole, and with the page in it that loop would interfere with
    // the choice between VAT and currency.
    m_companyPanels = {doc, partner, when, post, total, m_headerPages.Vat->parentWidget()};
    // A household's cash: one panel of its own, with the currency of a
    // foreign-currency series.
    m_householdPanel = AddGroup(HeaderArea(), u" Hotovost "_s, 0, 0, 2, 2);
    m_householdPanel->setObjectName(u"ScrollBoxDU"_s);
    AddEdit(m_householdPanel, &dm.dsPokladna, u"Doklad"_s, u"Dok&lad"_s);
    AddEdit(m_householdPanel, &dm.dsPokladna, u"KdyVystaveno"_s, u"Datum"_s);
    AddEdit(m_householdPanel, &dm.dsPokladna, u"Druh"_s, u"D&ruh"_s);
    AddEdit(m_householdPanel, &dm.dsPokladna, u"Text"_s, u"Te&xt"_s, 160);
    m_fedFirmaDU = AddEdit(m_householdPanel, &dm.dsPokladna, u"Firma"_s, u"&Firma"_s);
    m_fedCastkaVlastniDU = AddEdit(m_householdPanel, &dm.dsPokladna, u"CastkaVlastni"_s, u"Č&ástka"_s);
    TFDBEdit* castkaDU = m_fedCastkaVlastniDU;
    AddEdit(m_householdPanel, &dm.dsPokladna, u"DokladS"_s, u"Uhra&z. doklad"_s);
    TFDBEdit* mistoDU = AddEdit(m_householdPanel, &dm.dsPokladna, u"Stredisko"_s, u"Místo"_s);
    AddEdit(m_householdPanel, &dm.dsPokladna, u"Vykon"_s, u"Činnost"_s);
    AddEdit(m_householdPanel, &dm.dsPokladna, u"Zakazka"_s, u"Osoba"_s);
    AddEdit(m_householdPanel, &dm.dsPokladna, u"Sloupec"_s, u"Skupina"_s);
    // The currency is a group apart from the household panel because it has a stricter condition:
    // it appears for a household that also uses foreign currencies.
    m_paMenaH = AddGroup(HeaderArea(), u" Měna "_s, 0, 2, 2, 1);
    m_paMenaH->setObjectName(u"paMenaH"_s);
    AddEdit(m_paMenaH, &dm.dsPokladna, u"Kurz"_s, u"Kurz"_s);
    AddEdit(m_paMenaH, &dm.dsPokladna, u"Castka"_s, u"Částka"_s);
    // Enter in the partner moves to the amount; Enter in the amount of a
    // document with a kind moves to the place.
    m_fedFirmaDU->OnKeyEnterPress = [this, castkaDU](QWidget*, QWidget*& next) {
        const QString firma = Header().FieldByName(u"Firma"_s)->AsString();
        if (firma.trimmed().isEmpty() || PartnerInAddressBook(firma))
            next = castkaDU;
    };
    // The lambda captures just the place edit and reaches the document through that edit's data
    // source. Source and data set are both checked for null, and a document without a kind keeps
    // the normal order.
    castkaDU->OnKeyEnterPress = [mistoDU](QWidget*, QWidget*& next) {
        dataset::TDataSet* ds = mistoDU->DataSource() ? mistoDU->DataSource()->DataSet() : nullptr;
        if (ds && !ds->FieldByName(u"Druh"_s)->AsString().isEmpty())
            next = mistoDU;
    };
    // From here on the edits are bound to dsPokladnaSD, the items, though many field names are the
    // same as in the header. FocusAfterLookup compares with the header's members, so a lookup in
    // these edits gets no special jump from it.
    QGroupBox* item = AddGroup(ItemDetailArea(), u" Položka pokladního dokladu "_s, 0, 0);
    AddEdit(item, &dm.dsPokladnaSD, u"VarSym"_s, u"V&ar.sym."_s);
    AddEdit(item, &dm.dsPokladnaSD, u"DokladS"_s, u"Uhrazovan&ý doklad"_s);
    AddEdit(item, &dm.dsPokladnaSD, u"ParZnak"_s, u"Pár.zn."_s);
    AddCompanionBeside(AddEdit(item, &dm.dsPokladnaSD, u"Druh"_s, u"D&ruh"_s), u"CaNazevDruhu"_s);
    AddEdit(item, &dm.dsPokladnaSD, u"SmerPlatby"_s, u"Směr"_s, 30);
    AddEdit(item, &dm.dsPokladnaSD, u"Text"_s, u"Te&xt"_s, 160);
    AddCompanionBeside(AddEdit(item, &dm.dsPokladnaSD, u"Firma"_s, u"&Firma"_s), u"CaFirmaNazev"_s);
    AddEdit(item, &dm.dsPokladnaSD, u"KdyUcPripad"_s, u"Okamžik"_s);
    AddHomeCurrencyLabel(AddEdit(item, &dm.dsPokladnaSD, u"CastkaVlastni"_s, u"Č&ástka"_s));
    AddEdit(item, &dm.dsPokladnaSD, u"Poznamka"_s, u"Pozn."_s);
    QGroupBox* itemPost = AddGroup(ItemDetailArea(), u" Účtování "_s, 0, 1);
    AddEdit(itemPost, &dm.dsPokladnaSD, u"Stredisko"_s, u"Čl&enění"_s, 50);
    AddEdit(itemPost, &dm.dsPokladnaSD, u"Vykon"_s, u"Výkon"_s, 50);
    AddEdit(itemPost, &dm.dsPokladnaSD, u"Zakazka"_s, u"Zakázka"_s, 50);
    AddCompanionBeside(AddEdit(itemPost, &dm.dsPokladnaSD, u"ZpusobUctovani"_s, u"Zp&ůsob"_s, 30), u"CaZpusUctNazev"_s);
    AddEdit(itemPost, &dm.dsPokladnaSD, u"UcetMD"_s, u"&Má dáti"_s);
    AddEdit(itemPost, &dm.dsPokladnaSD, u"UcetD"_s, u"&Dal"_s);
    AddCompanionBeside(AddEdit(itemPost, &dm.dsPokladnaSD, u"Sloupec"_s, u"Sloupec"_s), u"CaNazevSloupce"_s);
    // The item's own VAT and currency pages.
    m_itemPages = AddVatCurrencyPages(ItemDetailArea(), 0, 2, u"tabSetDPHCiziPolozka"_s, u"paDPHPolozka"_s,
                                      u"paCiziMenyPolozka"_s);
    AddVatEdits(m_itemPages.Vat, &dm.dsPokladnaSD, u"Da&tum DPH"_s);
    AddCompanion(m_itemPages.Vat, &dm.dsPokladnaSD, u"CaCelkemV"_s, 80, u"Celkem"_s);
    AddCheck(m_itemPages.Vat, &dm.dsPokladnaSD, u"ZpracovatDPH"_s, u"Zahrnout do zprac."_s);
    AddCheck(m_itemPages.Vat, &dm.dsPokladnaSD, u"ZalohaUct"_s, u"Záloha"_s);
    // The item shows its currency without letting it be changed, while its rate and its amount can
    // be entered.
    DisplayOnly(AddEdit(m_itemPages.Currency, &dm.dsPokladnaSD, u"CaMena"_s, u"Měna"_s, 40));
    AddEdit(m_itemPages.Currency, &dm.dsPokladnaSD, u"Kurz"_s, u"Kurz"_s);
    AddEdit(m_itemPages.Currency, &dm.dsPokladnaSD, u"Castka"_s, u"Částka"_s);

    // UpdateCommands finds this action again by the name miPrevod and enables it only for a kind
    // with a counter kind. The name given here and the one asked for there must agree; the same
    // holds for miChangeGrid in AdaptLayout.
    connect(AddCommand(u"miPrevod"_s, u"&Převod do jiné pokladny"_s,
                       u"Vytvoření párového záznamu v jiné pokladně (u druhu který má vyplněn související druh\r\n)"_s),
            &QAction::triggered, this, &TfmCPokladna::OfferPairedTransfer);
    connect(AddCommand(u"miChangeGrid"_s, u"Přepnout &seznam/ položky "_s,
                       u"Přepnout mezi zobrazením seznamu  dokladů a položkami dokladu"_s, QKeySequence(Qt::Key_F7)),
            &QAction::triggered, this, &TfmCDocWindow::ChangeGrid);
    connect(
        AddCommand(u"miZustatekKDatu"_s, u"Zůstatek k &datu "_s, u"Zůstatek hotovosti k datu dle aktuálního záznamu"_s),
        &QAction::triggered, this, &TfmCPokladna::BalanceToDate);
    AddSeparator();
    // AddDocumentCommands is a free function, so it gets this window's AddCommand and AddSeparator
    // wrapped in lambdas. The commands it adds land between the separator above and the
    // renumbering below, in the order of the calls.
    AddDocumentCommands(
        *this,
        [this](const QString& n, const QString& c, const QString& h, const QKeySequence& k) {
            return AddCommand(n, c, h, k);
        },
        [this] { AddSeparator(); });
    connect(AddCommand(u"miPrecislovani"_s, u"Přečíslování dokladů"_s,
                       u"Přečísluje doklady počínaje aktuálním záznamem v pořadí okamžiku uskutečnění platby"_s),
            &QAction::triggered, this, &TfmCPokladna::Renumber);
    AddSeparator();
    connect(AddCommand(u"miPolozkaNahoru"_s, u"Přesunout položku nahoru"_s, {}), &QAction::triggered, this,
            [this] { MoveItem(true); });
    connect(AddCommand(u"miPolozkaDolu"_s, u"Přesunout položku dolů"_s, {}), &QAction::triggered, this,
            [this] { MoveItem(false); });
}

// Without the ledger data module a fixed caption stands in, so the method can be called before
// that module exists or after it is gone.
QString TfmCPokladna::AgendaCaption() { return ledger::dmL ? ledger::dmL->CashCaption() : u"Pokladna"_s; }

// Sets the visibility of the panels from conditions in both directions instead of only hiding
// them, so a further call for another company undoes what the previous one chose. Nothing is
// created or destroyed here; the constructor has to have built the panels before.
void TfmCPokladna::AdaptLayout()
{
    setWindowTitle(AgendaCaption());
    SetBaseCaption(AgendaCaption());
    const bool household = ledger::dmL && ledger::dmL->IsHousehold();
    TabSet1()->setVisible(!household);
    // The household has one low panel, hence 106, while the company's groups stand in two rows and
    // need 256.
    SetTopPanelHeight(household ? 106 : 256);
    for (QWidget* g : m_companyPanels)
        g->setVisible(!household);
    m_householdPanel->setVisible(household);
    // The order of the tests matters: the setting is read only when a company is open. With none
    // open, foreign is false and the currency parts stay hidden.
    const bool foreign = ledger::dmL && ledger::dmL->IsFirmaOpen() && ledger::dmL->FirmaBool(u"PouzitCiziMeny"_s);
    m_paMenaH->setVisible(household && foreign);
    // Without foreign currencies the VAT pages alone, without their tabs;
    // the advance boxes only in double-entry books.
    for (const TVatCurrencyPages* pages : {&m_headerPages, &m_itemPages}) {
        AdaptVatCurrencyPages(*pages, foreign);
        // The boxes are recognised by their field, so one loop serves the header's page and the
        // item's page, whose object names differ.
        for (TFDBCheckBox* box : pages->Vat->findChildren<TFDBCheckBox*>())
            if (box->DataField() == u"ZalohaUct"_s)
                box->setVisible(ledger::dmL && ledger::dmL->IsDoubleEntry());
    }
    // Centres, activities and jobs only where the company keeps them.
    AdaptSplitEdits(HeaderArea()->findChildren<TFDBEdit*>());
    AdaptSplitEdits(ItemDetailArea()->findChildren<TFDBEdit*>());
    // A hidden QAction does not answer its shortcut either, so a household loses F7 together with
    // the menu entry. This goes with the hidden tab set and with ItemsOffered, which denies a
    // household the items.
    if (QAction* a = Command(u"miChangeGrid"_s))
        a->setVisible(!household);
    SetColumns(FDBGrid1(), {u"Doklad"_s, u"KdyVystaveno"_s, u"Druh"_s, u"Text"_s, u"FirmaNazev"_s, u"CastkaVlastni"_s});
    SetColumns(FDBGrid2(), {u"Text"_s, u"CastkaVlastni"_s, u"DatumDPH"_s, u"TypDPH"_s, u"ZaklDPHz"_s, u"DPHz"_s,
                            u"ZaklDPHs"_s, u"DPHs"_s, u"BezDane"_s, u"ZpracovatDPH"_s, u"Poznamka"_s, u"Firma"_s});
    // Only the company's groups and the item area are adapted to the way of posting. The household
    // panel is left out, although its centre, activity and job edits were covered by the call for
    // the whole header area above.
    for (QWidget* g : m_companyPanels)
        AdaptPostingEdits(g);
    AdaptPostingEdits(ItemDetailArea());
}

// The order of the list is the order of preference. Null means that none of them can take the
// focus now, for which the callers keep their normal behaviour.
QWidget* TfmCPokladna::FirstFocusable(std::initializer_list<QWidget*> controls)
{
    for (QWidget* c : controls)
        if (CanTakeFocus(c))
            return c;
    return nullptr;
}

// Maps the control whose lookup has just finished to the one where typing should go on; null means
// no wish of its own. A known partner skips its address, a VAT date left empty leads to the
// amount, and a filled kind leads to its name. A null argument matches no case below as long as
// the member edits exist, and the cast at the end turns it into null too.
QWidget* TfmCPokladna::FocusAfterLookup(QWidget* looked)
{
    TFTable& h = Header();
    if (!h.Active())
        return nullptr;
    // Unlike the Enter handler of the same edit, this list does not fall back to the name: if
    // neither the VAT date nor the rate can take the focus, the decision goes back to the caller.
    if (looked == m_fedFirma && PartnerInAddressBook(h.FieldByName(u"Firma"_s)->AsString()))
        return FirstFocusable({m_fedDatumDPH, m_fedKurz});
    if (looked == m_fedFirmaDU && PartnerInAddressBook(h.FieldByName(u"Firma"_s)->AsString()))
        return FirstFocusable({m_fedCastkaVlastniDU});
    if (looked == m_fedDatumDPH && h.FieldByName(u"DatumDPH"_s)->IsNull())
        return FirstFocusable({m_fedCastkaVlastni});
    if (looked == m_fedDruh && !h.FieldByName(u"Druh"_s)->AsString().trimmed().isEmpty())
        return FirstFocusable({m_fedNazevDruhu});
    // The postcode edit has no member, so it is recognised by its source and field. The focus
    // jumps over the place to the state because MapLookupFields has the municipality register fill
    // postcode and place in one go.
    auto* edit = qobject_cast<TFDBEdit*>(looked);
    if (edit && edit->DataSource() == &Module().dsPokladna && edit->DataField() == u"FirmaPSC"_s &&
        !h.FieldByName(u"FirmaPSC"_s)->AsString().isEmpty())
        return FirstFocusable({m_fedFirmaStat});
    return nullptr;
}

// The control looked up is taken to be the one that has the focus at this moment, so the rule must
// be asked before the focus moves. When it gives a target, the base is not called, as it would
// move the focus again.
void TfmCPokladna::FocusControlField(QWidget* control, TField* field)
{
    if (QWidget* target = FocusAfterLookup(QApplication::focusWidget())) {
        target->setFocus();
        return;
    }
    TfmCDocWindow::FocusControlField(control, field);
}

// An invalid QVariant means that there is no default. The base is asked first and its answer wins;
// the cash rules of the module fill in only where it has none.
QVariant TfmCPokladna::DefaultValue(TField* field)
{
    const QVariant own = TfmCDocWindow::DefaultValue(field);
    return own.isValid() ? own : Module().GetPokladnaDefaultValue(field);
}

// Finds the kind of the current document in taDruhy and returns its ProtiDruh, the kind for the
// other side of a transfer. An empty text covers the cases of no record, no open table, no kind
// and a blank counter kind, so callers need a single test. UpdateCommands and OfferPairedTransfer
// both rely on it.
QString TfmCPokladna::CounterKind()
{
    TFTable& h = Header();
    if (!h.Active() || h.IsEmpty() || !ledger::dmL || !ledger::dmL->taDruhy.Active())
        return QString();
    const QString druh = h.FieldByName(u"Druh"_s)->AsString();
    if (druh.isEmpty())
        return QString();
    return ledger::dmL->taDruhy.Lookup(u"Druh"_s, druh, u"ProtiDruh"_s).toString().trimmed();
}

// The base goes first, so the rule for the transfer has the last word on that one command.
void TfmCPokladna::UpdateCommands()
{
    TfmCDocWindow::UpdateCommands();
    if (QAction* a = Command(u"miPrevod"_s))
        a->setEnabled(!CounterKind().isEmpty());
}

// The first tab tells whether the document has items: a PocetPolozek of 0 gives picture 7, a count
// of 3 gives picture 6. The detail tab has a fixed picture and index 3 is left to the base. Index
// 2, the items of all documents, falls to the default and gets -1, the same as a window without a
// current record.
int TfmCPokladna::GetTab2ImageIndex(int index)
{
    if (!Header().Active() || Header().IsEmpty())
        return -1;
    switch (index) {
        case 0:
            return Header().FieldByName(u"PocetPolozek"_s)->AsInteger() < 1 ? 7 : 6;
        case 1:
            return 8;
        case 3:
            return TfmCDocWindow::GetTab2ImageIndex(index);
        default:
            return -1;
    }
}

// Only an open household company turns the items off. Without the ledger module or without an open
// company the answer is true, so the full window is the default.
bool TfmCPokladna::ItemsOffered() const
{
    return !(ledger::dmL && ledger::dmL->IsFirmaOpen() && ledger::dmL->IsHousehold());
}

// The two lists are matched by position: PSC goes to FirmaPSC and Obec to FirmaMisto, so an entry
// added to one needs its partner in the other. For other fields, other registers or a field of the
// items, both references stay as the caller set them. The class name is compared without regard to
// case.
void TfmCPokladna::MapLookupFields(const QString& formClass, TField* field, QString& registerFields,
                                   QString& callerFields)
{
    // A postcode or a place from the municipalities gives both.
    if (field && field->DataSet() == &Header() &&
        (field->FieldName() == u"FirmaPSC"_s || field->FieldName() == u"FirmaMisto"_s) &&
        formClass.compare(u"TfmGObce"_s, Qt::CaseInsensitive) == 0) {
        registerFields = u"PSC;Obec"_s;
        callerFields = u"FirmaPSC;FirmaMisto"_s;
    }
}

// CounterKind is asked again here even though the command is disabled without one. Its empty
// answer also covers a closed or empty header, so the field reads further down need no check of
// their own.
void TfmCPokladna::OfferPairedTransfer()
{
    TFTable& h = Header();
    const QString protiDruh = CounterKind();
    if (protiDruh.isEmpty())
        return;
    if (MsgBoxQuestion(AgendaCaption(), u"Vytvořit párový záznam pro příjem peněz v jiné dokladové řadě?"_s) != IDYES)
        return;
    const QString text = Module().PairedTransferText(protiDruh, h.FieldByName(u"DoklRada"_s)->AsString());
    // The values are read from the current document and passed on as copies. They must be taken
    // before the call, because CreatePairedTransfer moves the navigator to another series and the
    // header then no longer stands on this document.
    CreatePairedTransfer(h.FieldByName(u"VarSym"_s)->AsString(), h.FieldByName(u"ParZnak"_s)->AsString(),
                         h.FieldByName(u"CastkaVlastni"_s)->AsFloat(), h.FieldByName(u"KurzMn"_s)->AsFloat(),
                         h.FieldByName(u"Kurz"_s)->AsFloat(), h.FieldByName(u"Castka"_s)->AsFloat(), protiDruh, text,
                         h.FieldByName(u"KdyUcPripad"_s)->AsDate(), h.FieldByName(u"KdyVystaveno"_s)->AsDate());
}

// Lets the user choose a cash series, moves the window to it and starts a new document there with
// the values of the first one. The record is only appended, not posted, so it stays open in the
// window for the user to complete and save. Each early return comes before Append and leaves the
// documents unchanged.
void TfmCPokladna::CreatePairedTransfer(const QString& varSym, const QString& parZnak, double castkaVlastni,
                                        double kurzMn, double kurz, double castka, const QString& druh,
                                        const QString& text, const QDate& kdyUcPripad, const QDate& kdyVystaveno)
{
    shell::TRecordListQuery query;
    // The database must be set before the text is built, since the next statement uses it to
    // resolve the table name.
    query.Database = ledger::dmL->taDoklRady.Database();
    // Names of columns and table are quoted and put into the text, while the agenda is passed as a
    // parameter. The four texts go into a single arg call, which replaces the places in one pass,
    // so a percent sign inside one of them is not taken for a further place.
    query.SqlText = u"select %1, %2 from %3 where %4 = :Agenda"_s.arg(
        db::quoteIdentifier(u"Rada"_s), db::quoteIdentifier(u"Nazev"_s),
        db::quoteIdentifier(query.Database->requireTable(u"LDOKLADY.DB"_s)), db::quoteIdentifier(u"Agenda"_s));
    query.Params.insert(u"Agenda"_s, u"P"_s);
    QVariantList values;
    if (!shell::SelectFromRecordList(u"Vyberte dokladovou řadu pro převod do jiné pokladny"_s, query,
                                     {&ledger::dmL->taDoklRady}, false, values) ||
        values.isEmpty())
        return;
    // The first value is Rada because it is the first column of the select. Reordering the columns
    // of the query would make this read the name of the series instead.
    const QString rada = values.at(0).toString();
    // The whole navigator tree is walked and only nodes without children are compared, so a branch
    // that groups several series is not chosen. There is no break: should two leaves carry the
    // same series, the last one is used. No match ends the transfer.
    QTreeWidgetItem* node = nullptr;
    for (QTreeWidgetItemIterator it(twNavig()); *it; ++it)
        if ((*it)->childCount() == 0 && ledger::NodeRada(*it) == rada)
            node = *it;
    if (!node)
        return;
    twNavig()->setCurrentItem(node);
    // Setting the current item need not succeed, for instance when something moves the selection
    // back. Without this check the new document could be appended to the series that is still
    // shown.
    if (ledger::NodeRada(twNavig()->currentItem()) != rada)
        return;
    ShowPage(TDocPage::List);
    TFTable& h = Header();
    h.Append();
    h.FieldByName(u"KdyVystaveno"_s)->SetValue(kdyVystaveno);
    h.FieldByName(u"KdyUcPripad"_s)->SetValue(kdyUcPripad);
    h.FieldByName(u"VarSym"_s)->SetValue(varSym);
    h.FieldByName(u"ParZnak"_s)->SetValue(parZnak);
    h.FieldByName(u"Text"_s)->SetValue(text);
    h.FieldByName(u"Druh"_s)->SetValue(druh);
    // The home-currency amount is set after the foreign amount, the rate and its units. If setting
    // those has recalculated CastkaVlastni, the amount copied from the first document still stands
    // in the end.
    h.FieldByName(u"Castka"_s)->SetValue(castka);
    h.FieldByName(u"Kurz"_s)->SetValue(kurz);
    h.FieldByName(u"KurzMn"_s)->SetValue(kurzMn);
    h.FieldByName(u"CastkaVlastni"_s)->SetValue(castkaVlastni);
}

// Series and date both come from the current document, with KdyUcPripad as the date, so moving to
// another row changes the question asked. The date in the message is the field's own text, the
// amount goes through FormatAmount92n.
void TfmCPokladna::BalanceToDate()
{
    TFTable& h = Header();
    if (!h.Active() || h.IsEmpty())
        return;
    const QString rada = h.FieldByName(u"DoklRada"_s)->AsString();
    const QDate date = h.FieldByName(u"KdyUcPripad"_s)->AsDate();
    const double balance = Module().CashBalanceToDate(rada, date);
    MsgBoxInfo(AgendaCaption(), u"Zůstatek hotovosti v dokladové řadě %1 k %2:\r\n\r\n%3 %4"_s.arg(
                                    rada, h.FieldByName(u"KdyUcPripad"_s)->AsString(), FormatAmount92n(balance),
                                    BalanceCurrency(false)));
}

// The current document is the starting point: its series, number and date of KdyUcPripad are
// handed to the module. The refresh afterwards is needed because the numbers are changed outside
// this window's table, which would go on showing the old ones.
void TfmCPokladna::Renumber()
{
    TFTable& h = Header();
    if (!h.Active() || h.IsEmpty())
        return;
    Module().RenumberCashDocs(h.FieldByName(u"DoklRada"_s)->AsString(), h.FieldByName(u"DoklCislo"_s)->AsString(),
                              h.FieldByName(u"KdyUcPripad"_s)->AsDate());
    h.Refresh();
}

// --- the bank statements ----------------------------------------------------------------------------------

TfmCBanka::TfmCBanka(QWidget* parent)
    : TfmCDocWindow(BankDecl(), Module().taBanka, Module().dsBanka, Module().taBankaP, Module().dsBankaP, parent)
{
    setObjectName(u"fmCBanka"_s);
    setWindowTitle(AgendaCaption());
    // The width of 659 is the one for a window with the currency panel. AdaptLayout uses the same
    // number with foreign currencies and 524 without, so a new designed width has to be changed in
    // both places.
    resize(659, 520);
    TdmC& dm = Module();
    QGroupBox* doc = AddGroup(HeaderArea(), u" Výpis z účtu "_s, 0, 0);
    SetHeaderDesignation(AddEdit(doc, &dm.dsBanka, u"Doklad"_s, u"Dok&lad"_s));
    AddEdit(doc, &dm.dsBanka, u"KdyVystaveno"_s, u"Vys&taven"_s);
    AddEdit(doc, &dm.dsBanka, u"Poznamka"_s, u"Pozn."_s, 160);
    m_btImportHB = new QPushButton(u"&Homebanking"_s, doc);
    m_btImportHB->setObjectName(u"btImportHB"_s);
    m_btImportHB->setToolTip(u"Import výpisu ze souboru přijatého z banky přes homebanking."_s);
    // The cast relies on AddGroup giving its group a QGridLayout; another layout there would make
    // it invalid. rowCount() is the first row not yet used, as rows count from 0: a grid with rows
    // 0 to 3 returns 4, and the button goes below the edits in column 1.
    auto* docLayout = static_cast<QGridLayout*>(doc->layout());
    docLayout->addWidget(m_btImportHB, docLayout->rowCount(), 1);
    connect(m_btImportHB, &QPushButton::clicked, this, &TfmCBanka::ImportHB);
    QGroupBox* total = AddGroup(HeaderArea(), u" Celkem "_s, 0, 1);
    total->setObjectName(u"bevCelkem"_s);
    // Kept as a member because AdaptLayout takes the title away from this group when the currency
    // panel stands beside it.
    m_bevCelkem = total;
    DisplayOnly(AddEdit(total, &dm.dsBanka, u"CelkemDebet"_s, u"Debet"_s));
    DisplayOnly(AddEdit(total, &dm.dsBanka, u"CelkemKredit"_s, u"Kredit"_s));
    DisplayOnly(AddEdit(total, &dm.dsBanka, u"PocetPolozek"_s, u"Počet položek"_s));
    DisplayOnly(AddEdit(total, &dm.dsBanka, u"CaPSText"_s, QString()));
    // The statement's currency and rate, with foreign currencies only.
    m_paCiziMeny2 = AddGroup(HeaderArea(), u"Měna"_s, 0, 2);
    m_paCiziMeny2->setObjectName(u"paCiziMeny2"_s);
    DisplayOnly(AddEdit(m_paCiziMeny2, &dm.dsBanka, u"CaMena"_s, u"Měna"_s, 40));
    // The rate with its caption and its units as the statement gives them.
    TFDBEdit* rate = AddEdit(m_paCiziMeny2, &dm.dsBanka, u"Kurz"_s, QString());
    // The rate edit was created with an empty caption because the caption is itself a field of the
    // statement. It is placed in column 0 of the edit's row, where the other edits have their
    // fixed captions, and the units follow in the same row.
    AddFieldText(m_paCiziMeny2, &dm.dsBanka, u"CaKurzTxt"_s, RowOf(rate), 0);
    AddFieldText(m_paCiziMeny2, &dm.dsBanka, u"CaKurzMnTxt"_s, RowOf(rate));
    QGroupBox* item = AddGroup(ItemDetailArea(), u" Položka výpisu z účtu "_s, 0, 0);
    // This edit is a member because it is one of the navigator's targets in GetNavigatorTarget,
    // after the two grids.
    m_fedVarSym = AddEdit(item, &dm.dsBankaP, u"VarSym"_s, u"V&ar.sym."_s);
    m_fedVarSym->setToolTip(u"Variabilní symbol"_s);
    AddEdit(item, &dm.dsBankaP, u"DokladS"_s, u"Uhrazovan&ý doklad platby"_s);
    AddEdit(item, &dm.dsBankaP, u"ParZnak"_s, u"Pár.zn."_s);
    AddCompanionBeside(AddEdit(item, &dm.dsBankaP, u"Druh"_s, u"D&ruh"_s), u"CaNazevDruhu"_s);
    AddCompanionBeside(AddEdit(item, &dm.dsBankaP, u"SmerPlatby"_s, u"Směr"_s, 30), u"CaSmerPlatbyNazev"_s, 60);
    AddEdit(item, &dm.dsBankaP, u"Text"_s, u"Te&xt"_s, 160);
    AddCompanionBeside(AddEdit(item, &dm.dsBankaP, u"Firma"_s, u"&Firma"_s), u"CaFirmaNazev"_s);
    AddHomeCurrencyLabel(AddEdit(item, &dm.dsBankaP, u"CastkaVlastni"_s, u"Č&ástka"_s));
    AddEdit(item, &dm.dsBankaP, u"KdyUcPripad"_s, u"Okamžik"_s);
    AddEdit(item, &dm.dsBankaP, u"BaUcet"_s, u"B.účet"_s);
    AddEdit(item, &dm.dsBankaP, u"KodBanky"_s, u"Kód banky"_s, 40);
    AddEdit(item, &dm.dsBankaP, u"SpecSym"_s, u"Spec. symbol"_s);
    AddEdit(item, &dm.dsBankaP, u"KonSym"_s, u"Konst. symbol"_s, 40);
    AddEdit(item, &dm.dsBankaP, u"Poznamka"_s, u"Pozn."_s);
    QGroupBox* more = AddGroup(ItemDetailArea(), u" Účtování "_s, 0, 1);
    // The edits are created inside a braced list, which C++ evaluates from left to right, so they
    // appear in the group in the order written. AdaptLayout passes them as a set to
    // AdaptSplitEdits.
    m_itemSplit = {AddEdit(more, &dm.dsBankaP, u"Stredisko"_s, u"Čl&enění"_s, 50),
                   AddEdit(more, &dm.dsBankaP, u"Vykon"_s, u"Výkon"_s, 50),
                   AddEdit(more, &dm.dsBankaP, u"Zakazka"_s, u"Zakázka"_s, 50)};
    AddCompanionBeside(AddEdit(more, &dm.dsBankaP, u"ZpusobUctovani"_s, u"Zp&ůsob"_s, 30), u"CaZpusUctNazev"_s);
    AddCompanionBeside(DisplayOnly(AddEdit(more, &dm.dsBankaP, u"Uctovano"_s, u"Zaúčtováno"_s, 30)),
                       u"CaUctovanoNazev"_s);
    AddEdit(more, &dm.dsBankaP, u"UcetMD"_s, u"&Má dáti"_s);
    AddEdit(more, &dm.dsBankaP, u"UcetD"_s, u"&Dal"_s);
    AddCompanionBeside(AddEdit(more, &dm.dsBankaP, u"Sloupec"_s, u"Sloupec"_s), u"CaNazevSloupce"_s);
    // The item's VAT or, with foreign currencies, its currency: a small tab
    // set switches between the two panels beside the item's groups.
    m_itemPages = AddVatCurrencyPages(ItemDetailArea(), 0, 2, u"TabSetDPHCizi"_s, u"paDPH"_s, u"paCiziMeny"_s);
    AddVatEdits(m_itemPages.Vat, &dm.dsBankaP, u"Da&tum"_s);
    DisplayOnly(AddEdit(m_itemPages.Vat, &dm.dsBankaP, u"CaCelkemV"_s, u"Celkem"_s));
    AddCheck(m_itemPages.Vat, &dm.dsBankaP, u"ZpracovatDPH"_s, u"Zahrnout do zprac."_s);
    AddCheck(m_itemPages.Vat, &dm.dsBankaP, u"ZalohaUct"_s, u"Záloha"_s);
    AddEdit(m_itemPages.Currency, &dm.dsBankaP, u"Castka"_s, u"Částka"_s);
    // The currency and the texts around the rate come from the statement through dsBanka, while
    // the amount and the rate itself belong to the item through dsBankaP. An item is thus always
    // shown in the currency of its statement but can have a rate of its own.
    DisplayOnly(AddEdit(m_itemPages.Currency, &dm.dsBanka, u"CaMena"_s, u"M&ěna"_s, 40));
    TFDBEdit* itemRate = AddEdit(m_itemPages.Currency, &dm.dsBankaP, u"Kurz"_s, QString());
    AddFieldText(m_itemPages.Currency, &dm.dsBanka, u"CaKurzTxt"_s, RowOf(itemRate), 0);
    AddFieldText(m_itemPages.Currency, &dm.dsBanka, u"CaKurzMnTxt"_s, RowOf(itemRate));

    connect(AddCommand(u"miChangeGrid"_s, u"&Přepnout seznam/ položky"_s, {}, QKeySequence(Qt::Key_F7)),
            &QAction::triggered, this, &TfmCDocWindow::ChangeGrid);
    connect(AddCommand(u"miZustatekKDatu"_s, u"Zůstatek k &datu"_s,
                       u"Zobrazit zůstatek na účtu k datu dle aktuálního záznamu"_s),
            &QAction::triggered, this, &TfmCBanka::BalanceToDate);
    AddSeparator();
    // The three posting commands pass true, the item level, since the bank declares no posting of
    // the whole statement. For that reason it does not use AddDocumentCommands, whose plain
    // commands work on the document.
    connect(AddCommand(u"miZauctovat"_s, u"&Zaúčtovat"_s, u"Zaúčtovat záznam do deníku nebo aktualizovat zaúčtování"_s),
            &QAction::triggered, this, [this] { SetPostingMode(true, u"A"_s); });
    connect(AddCommand(u"miOpenDenik"_s, u"&Otevřít zaúčtování"_s, u"Otevřít deník se záznamem zaúčtování"_s,
                       QKeySequence(Qt::CTRL | Qt::Key_F7)),
            &QAction::triggered, this, [this] { OpenPosting(true); });
    connect(AddCommand(u"miOductovat"_s, u"Z&rušit zaúčtování"_s, u"Zrušit zaúčtování"_s), &QAction::triggered, this,
            [this] { SetPostingMode(true, u"N"_s); });
    AddSeparator();
    connect(AddCommand(u"miPolozkaNahoru"_s, u"Přesunout položku nahoru"_s, {},
                       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Up)),
            &QAction::triggered, this, [this] { MoveItem(true); });
    connect(AddCommand(u"miPolozkaDolu"_s, u"Přesunout položku dolů"_s, {},
                       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Down)),
            &QAction::triggered, this, [this] { MoveItem(false); });
    connect(AddCommand(u"miPrepocitatCastky"_s, u"Přepočítat kurz a částky"_s,
                       u"Přepočítat kurzem výpisu částky jeho položek v cizí měně"_s),
            &QAction::triggered, this, &TfmCBanka::RecalcRateAndAmounts);
    connect(AddCommand(u"miAktualizovatAdrBU"_s, u"Zaktualizovat BÚ v adresáři"_s,
                       u"Zapsat bankovní účet položky k její firmě do adresáře"_s),
            &QAction::triggered, this, &TfmCBanka::UpdateAdresyAccount);
    // The imports stand after a separator in the menu itself.
    QAction* importHB = AddCommand(u"miImportHB"_s, u"&Homebanking "_s,
                                   u"Import výpisu ze souboru (GPC) přijatého z banky přes homebanking."_s);
    QAction* importAV = AddCommand(u"miImportAV"_s, u"I&mport poštovních poukázek"_s,
                                   u"Import souboru realizovaných poštovních poukázek A, A-V. Lze spustit pouze z "
                                   u"položek."_s);
    pmEditor()->addSeparator();
    // AddCommand has put both actions into the functions menu; here they are moved to the end of
    // the editor menu, behind the separator. Removing an action from a menu does not delete it, so
    // the pointers stay valid for the connections that follow.
    for (QAction* a : {importHB, importAV}) {
        pmEditor()->FunctionsMenu()->removeAction(a);
        pmEditor()->addAction(a);
    }
    connect(importHB, &QAction::triggered, this, &TfmCBanka::ImportHB);
    connect(importAV, &QAction::triggered, this, &TfmCBanka::ImportPostalOrders);
}

// Returning true tells the caller that the request has been dealt with, so no register is opened.
// That is also the answer for read-only items, after the user has been told why. A variable symbol
// that is empty does not start the search for the paid document but goes on to the base's ordinary
// lookup.
bool TfmCBanka::OpenFieldLookup()
{
    if (ItemsReadOnly()) {
        MsgBoxInfo(AgendaCaption(), u"Navigátor nelze použít pokud není povolen zápis do údaje"_s);
        return true;
    }
    // On the item's variable symbol the paid document is searched for again.
    TField* field = GetFocusedField();
    TFTable& items = Items();
    if (field && field->DataSet() == &items && field->FieldName() == u"VarSym"_s && items.Active() &&
        !items.IsEmpty() && !field->AsString().isEmpty()) {
        // The item is put into edit only from browsing; one already being edited or inserted keeps
        // its state and its unsaved values. EAbort is swallowed for both calls, while other
        // exceptions pass on to the caller. The method still returns true after an abort, so a
        // refused search does not open a register in its place.
        try {
            if (items.State() == dataset::TDataSetState::dsBrowse)
                items.Edit();
            Module().PaidVarSymChanged(TdmC::TPaidMember::BankItem, items);
        } catch (const dataset::EAbort&) {
            // The rules refused and said why.
        }
        return true;
    }
    return TfmCDocWindow::OpenFieldLookup();
}

// The order of the list is the order of preference, and the first control able to take the focus
// wins; the base covers the posting. The casts are needed because a braced list in a range loop
// must have elements of one type.
QWidget* TfmCBanka::GetNavigatorTarget()
{
    // The statements, the items, the item's variable symbol, the posting.
    for (QWidget* w :
         {static_cast<QWidget*>(FDBGrid1()), static_cast<QWidget*>(FDBGrid2()), static_cast<QWidget*>(m_fedVarSym)})
        if (CanTakeFocus(w))
            return w;
    return TfmCDocWindow::GetNavigatorTarget();
}

// Follows the navigator's target, so that the buttons and the focus speak of the same table. The
// base decides when the target is not a data control or has no source.
dataset::TDataSource* TfmCBanka::GetActiveDataSource()
{
    if (QWidget* target = GetNavigatorTarget())
        if (TDataControl* control = DataControlOf(target); control && control->DataControlSource())
            return control->DataControlSource();
    return TfmCDocWindow::GetActiveDataSource();
}

void TfmCBanka::ShowCurrencyPanel(bool showCurrency) { ShowVatCurrencyPage(m_itemPages, showCurrency); }

void TfmCBanka::AdaptLayout()
{
    // Foreign currencies: the statement's rate, and the item's VAT or
    // currency by the small tab set (a household has the currency alone);
    // without them a household sees the currency panel, others the VAT.
    const bool open = ledger::dmL && ledger::dmL->IsFirmaOpen();
    // Both settings begin with open, so the ledger module is not asked about a company when it is
    // missing or none is open. In that case the window takes the form of a company without foreign
    // currencies.
    const bool household = open && ledger::dmL->IsHousehold();
    const bool foreign = open && ledger::dmL->FirmaBool(u"PouzitCiziMeny"_s);
    m_paCiziMeny2->setVisible(foreign);
    // The statement's totals keep their caption only without foreign
    // currencies, where the currency panel does not stand beside them.
    m_bevCelkem->setTitle(open && foreign ? QString() : u" Celkem "_s);
    // The designed width follows the currency panel; a window at its
    // designed size and place takes the new width.
    if (open && DesignedWidth() > 0) {
        // This has to be asked before SetDesignedWidth: the answer compares the window with its
        // designed size, and after the change an untouched window would no longer match. A window
        // the user has moved or resized keeps its size.
        const bool atDefault = shell::IsFormAtDefaultPlacement(this);
        // The designed widths of 659 and 524 are those of this widget, whereas the form window
        // around it may be wider. With a difference of 16, for example, the new designed width is
        // 675 with foreign currencies and 540 without.
        const int frame = FormWindow()->width() - width();
        SetDesignedWidth((foreign ? 659 : 524) + frame);
        if (atDefault)
            FormWindow()->resize(DesignedWidth(), Height());
    }
    AdaptPostingEdits(ItemDetailArea());
    // Centres, activities and jobs only where the company keeps them; the
    // advance box only in double-entry books.
    AdaptSplitEdits(m_itemSplit);
    if (auto* zaloha = m_itemPages.Vat->findChild<TFDBCheckBox*>(u"cbZalohaUctPolozka"_s))
        zaloha->setVisible(open && ledger::dmL->IsDoubleEntry());
    // The tabs are offered only where there is a choice, to a company with foreign currencies. In
    // the other cases the page is fixed: the currency for a household, the VAT for the rest.
    m_itemPages.Tabs->setVisible(foreign && !household);
    // Setting the index would otherwise send the tab set's change signal. The page is chosen by
    // the direct call to ShowCurrencyPanel instead, which also works when the index stays the same
    // and no signal would come. The block lasts to the end of the method, and index 0 stands for
    // the VAT, 1 for the currency.
    const QSignalBlocker block(m_itemPages.Tabs);
    m_itemPages.Tabs->setCurrentIndex(household ? 1 : 0);
    ShowCurrencyPanel(household);
    UpdateImportCommands();
    SetColumns(FDBGrid1(),
               {u"Doklad"_s, u"KdyVystaveno"_s, u"PocetPolozek"_s, u"CelkemKredit"_s, u"CelkemDebet"_s, u"Poznamka"_s});
    SetColumns(FDBGrid2(), {u"VarSym"_s,   u"CastkaVlastni"_s,  u"DokladS"_s,      u"Druh"_s,        u"SmerPlatby"_s,
                            u"Text"_s,     u"Firma"_s,          u"CaFirmaNazev"_s, u"KdyUcPripad"_s, u"DatumDPH"_s,
                            u"TypDPH"_s,   u"ZaklDPHz"_s,       u"DPHz"_s,         u"ZaklDPHs"_s,    u"DPHs"_s,
                            u"BezDane"_s,  u"ZpracovatDPH"_s,   u"BaUcet"_s,       u"KodBanky"_s,    u"SpecSym"_s,
                            u"Poznamka"_s, u"ZpusobUctovani"_s, u"Uctovano"_s});
    // An item to be posted whose kind is missing (or, in double-entry
    // books, an account) is shown in aqua; each row by its own values.
    FDBGrid2()->OnCalcCellColor = [this](TFDBGrid* grid, int, int row, bool& highlighted, bool, QColor& background) {
        TFTable& items = Items();
        // The selected row keeps its highlight. While a new item is being inserted no row is
        // coloured.
        if (highlighted || !items.Active() || items.IsEmpty() || items.State() == dataset::TDataSetState::dsInsert)
            return;
        bool aqua = false;
        // The current row is judged by the live fields, so the colour follows values typed but not
        // yet saved. Other rows are looked up only while browsing; during an edit they simply keep
        // their normal background.
        if (!grid->DataSetModel() || row == grid->DataSetModel()->CurrentRow()) {
            aqua = ItemWantsPosting();
        } else if (items.State() == dataset::TDataSetState::dsBrowse) {
            // ItemWantsPosting reads the fields of the items table, so WithRecord is used to let
            // it see the values of the painted row instead of the current one. The rule therefore
            // exists once for both cases. If the row gives no record, aqua stays false.
            dataset::GuardedCall([&] {
                std::vector<dataset::TRecordBuffer> rec;
                items.PeekRecords(row, 1, rec);
                if (!rec.empty())
                    items.WithRecord(rec.front(), [&] { aqua = ItemWantsPosting(); });
            });
        }
        if (aqua)
            background = QColor(Qt::cyan);
    };
}

// True for an item with an amount, the posting way P and no kind, which in double-entry books must
// also lack at least one account. Take an amount of 100, way P and no kind: in single-entry books
// the item is marked; in double-entry books it is marked with only UcetMD filled, but not once
// UcetD is filled too. An item with a kind, or with a zero amount, is not marked.
bool TfmCBanka::ItemWantsPosting()
{
    TFTable& items = Items();
    const auto s = [&items](const char* n) { return items.FieldByName(QString::fromLatin1(n))->AsString(); };
    if (items.FieldByName(u"Castka"_s)->AsFloat() == 0.0 || s("ZpusobUctovani") != u"P"_s || !s("Druh").isEmpty())
        return false;
    const bool doubleEntry = ledger::dmL && ledger::dmL->IsDoubleEntry();
    return !doubleEntry || s("UcetMD").isEmpty() || s("UcetD").isEmpty();
}

// Visibility follows the user's rights, and being enabled follows the state of the window.
// AdaptLayout, UpdateCommands and CloseIfNoAccess all call this, so a change of company, page or
// access shows in the commands. The button and the menu entry for homebanking are kept in step.
void TfmCBanka::UpdateImportCommands()
{
    const bool open = ledger::dmL && ledger::dmL->IsFirmaOpen();
    const bool household = open && ledger::dmL->IsHousehold();
    // Without a current user the answer is false, which hides both imports. The numbers 200 and
    // 270 are asked for again in ImportHB and ImportPostalOrders and must be changed there as
    // well.
    const auto right = [](int r) { return data::CurrentUser && data::CurrentUser->HasRight(data::EntityBanka, r); };
    const bool homebanking = right(200);
    const bool enabled = HeaderEditorsEnabled();
    m_btImportHB->setVisible(homebanking);
    m_btImportHB->setEnabled(enabled);
    if (QAction* a = Command(u"miImportHB"_s)) {
        a->setVisible(homebanking);
        a->setEnabled(enabled);
    }
    if (QAction* a = Command(u"miImportAV"_s)) {
        a->setVisible(open && !household && right(270));
        a->setEnabled(CurrentPage() == TDocPage::Items);
    }
}

// The module does the work and reports a failure by returning false with the reason in error,
// which is shown as it comes.
void TfmCBanka::RecalcRateAndAmounts()
{
    QString error;
    if (!Module().RecalcBankaRateAndAmounts(error))
        MsgBoxError(AgendaCaption(), error);
}

// Works in three steps: the module collects the account from the item, the user is asked with
// those very values, and only then are they stored. Nothing is written when the first step fails
// or the answer is not yes. The same account object goes through all three, so what is stored is
// what was shown.
void TfmCBanka::UpdateAdresyAccount()
{
    TdmC& dm = Module();
    TdmC::TAdresyAccount account;
    QString error;
    if (!dm.BankaPAccountForAdresy(account, error)) {
        MsgBoxError(AgendaCaption(), error);
        return;
    }
    if (MsgBoxQuestion(AgendaCaption(), TdmC::AdresyAccountQuestion(account)) != IDYES)
        return;
    if (!dm.StoreAdresyAccount(account, error))
        MsgBoxError(AgendaCaption(), error);
}

void TfmCBanka::UpdateCommands()
{
    TfmCDocWindow::UpdateCommands();
    UpdateImportCommands();
}

// The imports depend on the user's rights, so they are set again after the base has handled the
// change of access.
void TfmCBanka::CloseIfNoAccess()
{
    TfmCDocWindow::CloseIfNoAccess();
    UpdateImportCommands();
}

// The folder of the imports is kept in the window's own section under ImportDir; reading and
// writing must use the same section and key. Homebanking and postal orders share this one folder.
void TfmCBanka::ReadSettings(TExIniFile& ini)
{
    TfmCDocWindow::ReadSettings(ini);
    m_importDir = ini.ReadString(GetIniSection(), u"ImportDir"_s, QString());
}

void TfmCBanka::WriteSettings(TExIniFile& ini)
{
    TfmCDocWindow::WriteSettings(ini);
    ini.WriteString(GetIniSection(), u"ImportDir"_s, m_importDir);
}

// Connects an import with this window's status bar. The text returned when the progress begins
// comes back when it ends, which restores the panel. The callbacks hold this, so the returned
// object must not outlive the window; both imports keep it as a local variable.
TWindowHBImportUi TfmCBanka::ImportUi(const QString& dialogFilter)
{
    return TWindowHBImportUi(
        this, AgendaCaption(), dialogFilter, [this](const QString& text) { return BeginStatusProgress(0, text); },
        [this](const QString& previous) { EndStatusProgress(previous); });
}

// The conditions that enable and show the command are tested again here, as both the button and
// the menu entry lead to this method. The statement goes into the series selected in the
// navigator. Header, items and balance are read again after the import whatever its outcome, since
// the records are written outside this window's tables.
void TfmCBanka::ImportHB()
{
    if (!HeaderEditorsEnabled() || !data::CurrentUser || !data::CurrentUser->HasRight(data::EntityBanka, 200))
        return;
    TWindowHBImportUi ui = ImportUi();
    homebanking::THBImport(Module(), ui).ImportHB(ledger::NodeRada(twNavig()->currentItem()), m_importDir);
    Header().Refresh();
    Items().Refresh();
    UpdateBalance();
}

// Repeats the conditions under which UpdateImportCommands shows and enables the command: an open
// company that is no household, the items page and the right 270. Unlike homebanking, which needs
// only a series, this import adds to the current statement, so it also requires a header record
// and passes its series and number.
void TfmCBanka::ImportPostalOrders()
{
    const bool open = ledger::dmL && ledger::dmL->IsFirmaOpen();
    if (!open || ledger::dmL->IsHousehold() || CurrentPage() != TDocPage::Items || !data::CurrentUser ||
        !data::CurrentUser->HasRight(data::EntityBanka, 270))
        return;
    TFTable& h = Header();
    if (!h.Active() || h.IsEmpty())
        return;
    TWindowHBImportUi ui = ImportUi(u"Realizované poštovní poukázky A-V (*)"_s);
    homebanking::THBPostalImport(Module(), ui)
        .ImportPostalOrders(h.FieldByName(u"DoklRada"_s)->AsString(), h.FieldByName(u"DoklCislo"_s)->AsString(),
                            m_importDir);
    h.Refresh();
    Items().Refresh();
    UpdateBalance();
}

void TfmCBanka::BalanceToDate()
{
    TFTable& h = Header();
    if (!h.Active() || h.IsEmpty())
        return;
    const QString rada = h.FieldByName(u"DoklRada"_s)->AsString();
    // The page decides what the balance is made of. On the three item pages it is counted from the
    // items up to the item's KdyUcPripad; elsewhere from the totals of the statements up to the
    // KdyVystaveno of the current one. The two can differ for the same series, so the message ends
    // by naming its source.
    const bool fromItems =
        CurrentPage() == TDocPage::Items || CurrentPage() == TDocPage::Detail || CurrentPage() == TDocPage::AllItems;
    TField* dateField = fromItems ? Items().FieldByName(u"KdyUcPripad"_s) : h.FieldByName(u"KdyVystaveno"_s);
    const double balance = Module().BankBalanceToDate(rada, fromItems, dateField->AsDate());
    MsgBoxInfo(AgendaCaption(), u"Zůstatek na účtu v dokladové řadě %1 k %2:\r\n\r\n%3 %4 %5"_s.arg(
                                    rada, dateField->AsString(), FormatAmount92n(balance), BalanceCurrency(false),
                                    fromItems ? u"(z položek)"_s : u"(ze součtů výpisů)"_s));
}

// Fields of the items go straight to the module and the base is not asked. For the header the base
// comes first and the module fills in where it has no default.
QVariant TfmCBanka::DefaultValue(TField* field)
{
    if (field->DataSet() == &Items())
        return Module().GetBankaPDefaultValue(field);
    const QVariant own = TfmCDocWindow::DefaultValue(field);
    // The condition covers the whole expression before the question mark: a valid default from the
    // base is returned, and so is the base's invalid answer for a field outside the header. Only a
    // header field without a default reaches the module.
    return own.isValid() || field->DataSet() != &Header() ? own : Module().GetBankaDefaultValue(field);
}

// Returns the text that stood in the panel, which the caller must keep and give to
// EndStatusProgress. With maxSteps 0, as ImportUi passes it, the range is 0 to 0 and QProgressBar
// shows a busy indicator without a percentage.
QString TfmCBanka::BeginStatusProgress(int maxSteps, const QString& text)
{
    ProgressBar1()->setRange(0, maxSteps);
    ProgressBar1()->setValue(0);
    ProgressBar1()->setFixedWidth(236);
    ProgressBar1()->show();
    const QString previous = StatusBar1()->LastPanelText();
    StatusBar1()->SetLastPanelText(text);
    // repaint draws at once, whereas an ordinary update would wait for the event loop, which a
    // long import may not reach until it is finished.
    StatusBar1()->repaint();
    return previous;
}

// Expects the text returned by BeginStatusProgress; another text would be left standing in the
// panel after the work is done.
void TfmCBanka::EndStatusProgress(const QString& text)
{
    ProgressBar1()->hide();
    StatusBar1()->SetLastPanelText(text);
}

// --- the internal documents ----------------------------------------------------------------------------------

TfmCIntDokl::TfmCIntDokl(QWidget* parent)
    : TfmCDocWindow(InternalDecl(), Module().taIntDokl, Module().dsIntDokl, Module().taIntDoklSD, Module().dsIntDoklSD,
                    parent)
{
    setObjectName(u"fmCIntDokl"_s);
    setWindowTitle(AgendaCaption());
    resize(633, 520);
    TdmC& dm = Module();
    // From here h is the source of the header and, further down, i that of the items. The two
    // halves of the constructor are nearly alike, so check which of them an added edit uses.
    dataset::TDataSource* h = &dm.dsIntDokl;
    QGroupBox* doc = AddGroup(HeaderArea(), u" Interní doklad "_s, 0, 0, 2, 1);
    SetHeaderDesignation(AddEdit(doc, h, u"Doklad"_s, u"Dok&lad"_s));
    AddEdit(doc, h, u"DokladS"_s, u"Uhrazovan&ý doklad"_s);
    AddEdit(doc, h, u"VarSym"_s, u"V&ar.sym."_s);
    AddEdit(doc, h, u"ParZnak"_s, u"Pár.zn."_s);
    // Kind and name are stored as a pair here and once more for the item below, because
    // FocusAfterLookup treats both pairs by the same rule.
    m_fedDruh = AddEdit(doc, h, u"Druh"_s, u"D&ruh"_s, 50);
    m_fedNazevDruhu = AddCompanion(doc, h, u"CaNazevDruhu"_s);
    AddEdit(doc, h, u"SmerPlatby"_s, u"Směr"_s, 30);
    AddEdit(doc, h, u"Text"_s, u"Te&xt"_s, 160);
    m_fedFirma = AddEdit(doc, h, u"Firma"_s, u"&Firma"_s);
    AddCompanion(doc, h, u"CaFirmaNazev"_s);
    AddCompanion(doc, h, u"CaFirmaMisto"_s, 160, u"Místo"_s);
    AddCompanionBeside(AddCompanion(doc, h, u"CaFirmaICO"_s, 80, u"IČO,DIČ"_s), u"CaFirmaDIC"_s, 100);
    QGroupBox* when = AddGroup(HeaderArea(), u" Okamžik "_s, 0, 1);
    AddEdit(when, h, u"KdyVystaveno"_s, u"Vyst."_s);
    AddEdit(when, h, u"KdyUcPripad"_s, u"Usk."_s);
    QGroupBox* post = AddGroup(HeaderArea(), u" Účtování "_s, 1, 1);
    AddCompanionBeside(AddEdit(post, h, u"ZpusobUctovani"_s, u"Zp&ůsob"_s, 30), u"CaZpusUctNazev"_s);
    AddCompanion(post, h, u"CaUctovanoNazev"_s, 120);
    AddEdit(post, h, u"UcetMD"_s, u"&Má dáti"_s);
    AddEdit(post, h, u"UcetD"_s, u"&Dal"_s);
    AddCompanionBeside(AddEdit(post, h, u"Sloupec"_s, u"Sloupec"_s, 50), u"CaNazevSloupce"_s);
    AddEdit(post, h, u"Stredisko"_s, u"Čl&enění"_s, 50);
    AddEdit(post, h, u"Vykon"_s, u"Výkon"_s, 50);
    AddEdit(post, h, u"Zakazka"_s, u"Zakázka"_s, 50);
    QGroupBox* total = AddGroup(HeaderArea(), u" Celkem "_s, 0, 2);
    // InternalDecl refers to the group of totals by this name.
    total->setObjectName(u"bevCelkemDetail"_s);
    AddHomeCurrencyLabel(AddEdit(total, h, u"CastkaVlastni"_s, u"Č&ástka"_s));
    TFDBEdit* count = AddEdit(total, h, u"PocetPolozek"_s, u" Položek  "_s, 40);
    DisplayOnly(count)->setFocusPolicy(Qt::NoFocus);
    SetItemCountEdit(count);
    // The document's VAT or, with foreign currencies, its currency.
    m_headerPages = AddVatCurrencyPages(HeaderArea(), 1, 2, u"TabSetDPHCizi"_s, u"paDPH"_s, u"paCiziMeny"_s);
    AddVatEdits(m_headerPages.Vat, h, u"Da&tum"_s);
    // Found by the object name of the edit, where the cash book searches by the field. The result
    // is the target of the jump after a partner has been chosen.
    m_fedDatumDPH = m_headerPages.Vat->findChild<TFDBEdit*>(u"fedDatumDPH"_s);
    AddCompanion(m_headerPages.Vat, h, u"CaCelkemV"_s, 80, u"Celkem"_s);
    AddCheck(m_headerPages.Vat, h, u"ZpracovatDPH"_s, u"Zahrnout do zprac."_s);
    AddCheck(m_headerPages.Vat, h, u"ZalohaUct"_s, u"Záloha"_s);
    AddEdit(m_headerPages.Currency, h, u"Castka"_s, u"Částka"_s);
    // The currency can be entered here, bound to Mena itself, whereas the cash book and the bank
    // only display CaMena. The item has its own editable currency in the same way.
    AddEdit(m_headerPages.Currency, h, u"Mena"_s, u"Mě&na"_s, 40);
    TFDBEdit* rate = AddEdit(m_headerPages.Currency, h, u"Kurz"_s, u"Kurz"_s);
    AddFieldText(m_headerPages.Currency, h, u"CaKurzMnTxt"_s, RowOf(rate));

    // The line: the same fields, its own VAT and currency.
    dataset::TDataSource* i = &dm.dsIntDoklSD;
    QGroupBox* item = AddGroup(ItemDetailArea(), u" Položka interního dokladu "_s, 0, 0);
    AddEdit(item, i, u"VarSym"_s, u"V&ar.sym."_s);
    AddEdit(item, i, u"DokladS"_s, u"Uhrazovan&ý doklad"_s);
    AddEdit(item, i, u"ParZnak"_s, u"Pár.zn."_s);
    m_fedDruhPolozka = AddEdit(item, i, u"Druh"_s, u"D&ruh"_s, 50);
    m_fedNazevDruhuPolozka = AddCompanion(item, i, u"CaNazevDruhu"_s);
    AddEdit(item, i, u"SmerPlatby"_s, u"Směr"_s, 30);
    AddEdit(item, i, u"Text"_s, u"Te&xt"_s, 160);
    AddEdit(item, i, u"Firma"_s, u"&Firma"_s);
    AddCompanion(item, i, u"CaFirmaNazev"_s);
    AddEdit(item, i, u"KdyUcPripad"_s, u"Okamžik uskutečnění"_s);
    AddHomeCurrencyLabel(AddEdit(item, i, u"CastkaVlastni"_s, u"Č&ástka"_s));
    AddEdit(item, i, u"Poznamka"_s, u"Pozn."_s, 160);
    QGroupBox* itemPost = AddGroup(ItemDetailArea(), u" Účtování "_s, 0, 1);
    AddEdit(itemPost, i, u"Stredisko"_s, u"Čl&enění"_s, 50);
    AddEdit(itemPost, i, u"Vykon"_s, u"Výkon"_s, 50);
    AddEdit(itemPost, i, u"Zakazka"_s, u"Zakázka"_s, 50);
    AddCompanionBeside(AddEdit(itemPost, i, u"ZpusobUctovani"_s, u"Zp&ůsob"_s, 30), u"CaZpusUctNazev"_s);
    AddCompanion(itemPost, i, u"CaUctovanoNazev"_s, 120);
    AddEdit(itemPost, i, u"UcetMD"_s, u"&Má dáti"_s);
    AddEdit(itemPost, i, u"UcetD"_s, u"&Dal"_s);
    AddCompanionBeside(AddEdit(itemPost, i, u"Sloupec"_s, u"Sloupec"_s, 50), u"CaNazevSloupce"_s);
    m_itemPages = AddVatCurrencyPages(ItemDetailArea(), 0, 2, u"tabSetDPHCiziPolozka"_s, u"paDPHPolozka"_s,
                                      u"paCiziMenyPolozka"_s);
    AddVatEdits(m_itemPages.Vat, i, u"Da&tum"_s);
    AddCompanion(m_itemPages.Vat, i, u"CaCelkemV"_s, 80, u"Celkem"_s);
    AddCheck(m_itemPages.Vat, i, u"ZpracovatDPH"_s, u"Zahrnout do zprac."_s);
    AddCheck(m_itemPages.Vat, i, u"ZalohaUct"_s, u"Záloha"_s);
    AddEdit(m_itemPages.Currency, i, u"Castka"_s, u"Částka"_s);
    AddEdit(m_itemPages.Currency, i, u"Mena"_s, u"Mě&na"_s, 40);
    TFDBEdit* itemRate = AddEdit(m_itemPages.Currency, i, u"Kurz"_s, u"Kurz"_s);
    AddFieldText(m_itemPages.Currency, i, u"CaKurzMnTxt"_s, RowOf(itemRate));

    connect(AddCommand(u"miChangeGrid"_s, u"Přepnout &seznam/ položky"_s,
                       u"Přepnout mezi zobrazením seznamu  dokladů a položkami dokladu"_s, QKeySequence(Qt::Key_F7)),
            &QAction::triggered, this, &TfmCDocWindow::ChangeGrid);
    AddSeparator();
    // Inside the lambda h is the hint text, which hides the data source h declared above. The
    // commands are the same as in the cash book; this window adds neither a paired transfer nor a
    // balance to date.
    AddDocumentCommands(
        *this,
        [this](const QString& n, const QString& c, const QString& h, const QKeySequence& k) {
            return AddCommand(n, c, h, k);
        },
        [this] { AddSeparator(); });
    connect(AddCommand(u"miPrecislovani"_s, u"Přečíslování dokladů"_s,
                       u"Přečísluje doklady počínaje aktuálním záznamem v pořadí okamžiku uskutečnění účetního "
                       u"případu"_s),
            &QAction::triggered, this, &TfmCIntDokl::Renumber);
    AddSeparator();
    connect(AddCommand(u"miPolozkaNahoru"_s, u"Přesunout položku nahoru"_s, {}), &QAction::triggered, this,
            [this] { MoveItem(true); });
    connect(AddCommand(u"miPolozkaDolu"_s, u"Přesunout položku dolů"_s, {}), &QAction::triggered, this,
            [this] { MoveItem(false); });
}

// There is one height and no household variant, because FirmaChanged closes this window for a
// household.
void TfmCIntDokl::AdaptLayout()
{
    SetTopPanelHeight(256);
    const bool open = ledger::dmL && ledger::dmL->IsFirmaOpen();
    // Requires an open company, so with none open the direction is hidden just as in double-entry
    // books.
    const bool singleEntry = open && !ledger::dmL->IsDoubleEntry();
    const bool foreign = open && ledger::dmL->FirmaBool(u"PouzitCiziMeny"_s);
    // Double entry: the accounts and the pairing mark; single entry: the
    // direction and the column; the same for the line.
    for (QWidget* area : {HeaderArea(), ItemDetailArea()}) {
        // The general adaptation of the posting edits comes first and the row of the direction is
        // set after it, so the rule for SmerPlatby holds whatever the first call did with that
        // row.
        AdaptPostingEdits(area);
        for (TFDBEdit* e : area->findChildren<TFDBEdit*>())
            if (e->DataField() == u"SmerPlatby"_s)
                SetEditRowVisible(e, singleEntry);
        AdaptSplitEdits(area->findChildren<TFDBEdit*>());
    }
    // The VAT pages alone without foreign currencies; an internal document
    // is no advance, so neither of its advance boxes is shown.
    for (const TVatCurrencyPages* pages : {&m_headerPages, &m_itemPages}) {
        AdaptVatCurrencyPages(*pages, foreign);
        for (TFDBCheckBox* box : pages->Vat->findChildren<TFDBCheckBox*>())
            if (box->DataField() == u"ZalohaUct"_s)
                box->setVisible(false);
    }
    SetColumns(FDBGrid1(), {u"Doklad"_s, u"KdyVystaveno"_s, u"Druh"_s, u"Text"_s, u"CastkaVlastni"_s, u"UcetMD"_s,
                            u"UcetD"_s, u"Poznamka"_s});
    SetColumns(FDBGrid2(),
               {u"Text"_s, u"CastkaVlastni"_s, u"DatumDPH"_s, u"TypDPH"_s, u"ZaklDPHz"_s, u"DPHz"_s, u"ZaklDPHs"_s,
                u"DPHs"_s, u"BezDane"_s, u"ZpracovatDPH"_s, u"UcetMD"_s, u"UcetD"_s, u"Stredisko"_s, u"Vykon"_s,
                u"Zakazka"_s, u"ZpusobUctovani"_s, u"Uctovano"_s, u"Poznamka"_s});
}

// Two rules: a partner from the address book leads to the VAT date, and a chosen kind leads to its
// name. Null leaves the choice to the caller. The header has to be open even for a lookup in an
// item, since that is tested first for both.
QWidget* TfmCIntDokl::FocusAfterLookup(QWidget* looked)
{
    TFTable& h = Header();
    if (!h.Active() || !looked)
        return nullptr;
    if (looked == m_fedFirma && PartnerInAddressBook(h.FieldByName(u"Firma"_s)->AsString()))
        return CanTakeFocus(m_fedDatumDPH) ? m_fedDatumDPH : nullptr;
    // A kind chosen: its name beside it, else the text.
    const auto kindName = [](TFDBEdit* name, TFDBEdit* kind) -> QWidget* {
        // The kind is read from the data set of the edit itself, so the same lambda serves the
        // header and the item. A kind of blanks counts as none, and a name that is not visible is
        // no target.
        if (kind->DataSet() && !kind->DataSet()->FieldByName(u"Druh"_s)->AsString().trimmed().isEmpty() &&
            name->isVisible())
            return name;
        return nullptr;
    };
    if (looked == m_fedDruh)
        return kindName(m_fedNazevDruhu, m_fedDruh);
    if (looked == m_fedDruhPolozka && Items().Active())
        return kindName(m_fedNazevDruhuPolozka, m_fedDruhPolozka);
    return nullptr;
}

// Unlike the cash book, which sets the focus itself, this window answers through the references:
// control becomes the new target, and field is cleared so that it no longer points to the edit
// just left. Without a target both stay as they came.
void TfmCIntDokl::AfterLookupAccepted(QWidget*& control, TField*& field)
{
    if (QWidget* target = FocusAfterLookup(QApplication::focusWidget())) {
        control = target;
        field = nullptr;
    }
}

// A household has no internal documents, so the window closes itself when such a company is
// opened. The return keeps the base from setting up a window that is about to go.
void TfmCIntDokl::FirmaChanged()
{
    if (ledger::dmL && ledger::dmL->IsFirmaOpen() && ledger::dmL->IsHousehold()) {
        FormWindow()->close();
        return;
    }
    TfmCDocWindow::FirmaChanged();
}

// The same expression as for the bank's header: the base's default wins, and the module is asked
// only for header fields. Fields of the items get what the base gives, even if that is no default.
QVariant TfmCIntDokl::DefaultValue(TField* field)
{
    const QVariant own = TfmCDocWindow::DefaultValue(field);
    return own.isValid() || field->DataSet() != &Header() ? own : Module().GetIntDoklDefaultValue(field);
}

// Starts from the current document, as in the cash book, but calls the module's renumbering for
// internal documents. The refresh shows the new numbers, which are written past this table.
void TfmCIntDokl::Renumber()
{
    TFTable& h = Header();
    if (!h.Active() || h.IsEmpty())
        return;
    Module().RenumberInternalDocs(h.FieldByName(u"DoklRada"_s)->AsString(), h.FieldByName(u"DoklCislo"_s)->AsString(),
                                  h.FieldByName(u"KdyUcPripad"_s)->AsDate());
    h.Refresh();
}

}  // namespace pelorn::documents::forms
