// The editors of the document windows and what the windows do with them:
// the internal documents' header and line by the books, the bank item's
// editors and its variable-symbol search, the header locked while an item
// is edited, the double clicks between the list and the items, the cash
// book's transfer command and lookups, the journal's and the closing
// operations' editors and templates.
#include "documents/forms/DocumentWindowsTestSupport.h"

#include "foundation/FExIniFiles.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "ledger/data/DataModL.h"
#include "ledger/forms/QFLDoklRady.h"
#include "platform/dataset/TField.h"
#include "framework/QFAbsDbTabs.h"
#include "framework/QFMsgList.h"
#include "framework/QFAskTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace pelorn::documents::forms {
namespace {

using namespace Qt::Literals::StringLiterals;
using shell::test::Flush;

class DocumentWindowEditors : public DocumentWindowsFixture {};

// The internal document's header and line carry their full detail, laid
// out by the books: the accounts and the pairing mark in double entry, the
// direction and the column in single entry; the VAT page with its rates,
// the currency page with the foreign currencies, the centres as the company
// keeps them; an internal document is never an advance.
TEST_P(DocumentWindowEditors, InternalDocumentsDetailFollowsTheBooks)
{
    struct TCase {
        const char* Kind;
        bool Foreign;
        bool Strediska;
    };
    for (const TCase& c : {TCase{"P", false, true}, TCase{"J", true, false}}) {
        SCOPED_TRACE(c.Kind);
        const bool doubleEntry = QString::fromLatin1(c.Kind) == u"P"_s;
        m_ledger->SetFirmaKind(QString::fromLatin1(c.Kind));
        SetFirma({u"PouzitCiziMeny"_s, u"Strediska"_s, u"Vykony"_s, u"Zakazky"_s},
                 {c.Foreign, c.Strediska, !c.Strediska, c.Strediska});
        TfmCIntDokl& w = OpenInternal();
        TdmC& dm = *m_documents;
        for (auto [area, source] :
             {std::pair{w.HeaderBox(), &dm.dsIntDokl}, std::pair{w.paDetailPolozky(), &dm.dsIntDoklSD}}) {
            const bool header = source == &dm.dsIntDokl;
            SCOPED_TRACE(header ? "header" : "line");
            for (const char* field :
                 {"SmerPlatby", "Stredisko", "Vykon",      "Zakazka", "ZpusobUctovani", "DatumDPH",
                  "TypDPH",     "ZaklDPHz",  "ESazbaDPHz", "DPHz",    "ZaklDPHs",       "ESazbaDPHs",
                  "DPHs",       "BezDane",   "Castka",     "Mena",    "Kurz",           "ParZnak",
                  "UcetMD",     "UcetD",     "Sloupec",    "Firma",   "Druh",           "Text"})
                EXPECT_NE(EditIn(area, source, QString::fromLatin1(field)), nullptr) << field;
            if (!header) {
                EXPECT_NE(EditIn(area, source, u"Poznamka"_s), nullptr);
            }
            for (const char* field : {"ParZnak", "UcetMD", "UcetD"})
                EXPECT_EQ(EditIn(area, source, QString::fromLatin1(field))->isHidden(), !doubleEntry) << field;
            for (const char* field : {"SmerPlatby", "Sloupec"})
                EXPECT_EQ(EditIn(area, source, QString::fromLatin1(field))->isHidden(), doubleEntry) << field;
            EXPECT_EQ(EditIn(area, source, u"Stredisko"_s)->isReadOnly(), !c.Strediska);
            EXPECT_EQ(EditIn(area, source, u"Vykon"_s)->isReadOnly(), c.Strediska);
            ASSERT_NE(CheckIn(area, source, u"ZpracovatDPH"_s), nullptr);
            EXPECT_EQ(CheckIn(area, source, u"ZpracovatDPH"_s)->text(), u"Zahrnout do zprac."_s);
            ASSERT_NE(CheckIn(area, source, u"ZalohaUct"_s), nullptr);
            EXPECT_TRUE(CheckIn(area, source, u"ZalohaUct"_s)->isHidden());
            const TVatCurrencyPages& pages = header ? w.HeaderPages() : w.ItemPages();
            EXPECT_EQ(!pages.Tabs->isHidden(), c.Foreign);
            EXPECT_TRUE(pages.Vat->isAncestorOf(EditIn(area, source, u"ESazbaDPHz"_s)));
            EXPECT_TRUE(pages.Currency->isAncestorOf(EditIn(area, source, u"Kurz"_s)));
            // The home currency beside the own amount, with foreign currencies.
            auto* home = area->findChild<QLabel*>(header ? u"laMenaVlastni"_s : u"laMenaVlastniPolozka"_s);
            ASSERT_NE(home, nullptr);
            EXPECT_EQ(home->text(), u"CZK"_s);
            EXPECT_EQ(!home->isHidden(), c.Foreign);
        }
        if (c.Foreign) {
            // The currency of a document is entered in its detail.
            w.HeaderPages().Tabs->setCurrentIndex(1);
            EXPECT_FALSE(w.HeaderPages().Currency->isHidden());
            EXPECT_TRUE(w.HeaderPages().Vat->isHidden());
        }
        SelectSeries(w, u"ID"_s);
        ASSERT_TRUE(w.ShowPage(TDocPage::Detail));
        shell::test::SaveScreenshot(&w,
                                    doubleEntry ? u"internal-line-double-entry"_s : u"internal-line-single-entry"_s);
        ASSERT_TRUE(w.ShowPage(TDocPage::List));
        shell::test::SaveScreenshot(
            &w, doubleEntry ? u"internal-header-double-entry"_s : u"internal-header-single-entry"_s);
        shell::FreeForm(fmCIntDokl);
        Flush();
    }
}

// After a register returned a partner of the address book into the
// document's partner, the VAT date follows; the number of lines shows only
// with lines; the date of the accounting case is the one the window offers
// next as the date of issue.
TEST_P(DocumentWindowEditors, InternalDocumentLookupsCountAndRememberedDate)
{
    TfmCIntDokl& w = OpenInternal();
    SelectSeries(w, u"ID"_s);
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s}, {u"DOMOV"_s, u"Domov s.r.o."_s});
    TFTable& h = m_documents->taIntDokl;
    h.Append();
    TFDBEdit* firma = EditIn(w.HeaderBox(), &m_documents->dsIntDokl, u"Firma"_s);
    TFDBEdit* datumDPH = EditIn(w.HeaderBox(), &m_documents->dsIntDokl, u"DatumDPH"_s);
    TFDBEdit* count = EditIn(w.HeaderBox(), &m_documents->dsIntDokl, u"PocetPolozek"_s);
    ASSERT_TRUE(firma && datumDPH && count);
    for (const auto& [partner, next] : {std::pair{u"DOMOV"_s, static_cast<QWidget*>(datumDPH)},
                                        std::pair{u"NIKDO"_s, static_cast<QWidget*>(nullptr)}}) {
        h.FieldByName(u"Firma"_s)->SetValue(partner);
        EXPECT_EQ(w.FocusAfterLookup(firma), next) << partner.toStdString();
    }
    h.FieldByName(u"KdyUcPripad"_s)->SetValue(QDate(2008, 4, 15));
    h.FieldByName(u"KdyVystaveno"_s)->Clear();
    w.FDBGrid1()->OnDefaultDBValue(nullptr, &h, h.FieldByName(u"KdyVystaveno"_s));
    EXPECT_EQ(h.FieldByName(u"KdyVystaveno"_s)->AsDate(), QDate(2008, 4, 15));
    h.Cancel();
    // " Položek  " and the count only for a document with lines.
    Insert(u"CINTDOKL.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"PocetPolozek"_s},
           {u"ID"_s, u"1"_s, u"ID1"_s, 0});
    Insert(u"CINTDOKL.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"PocetPolozek"_s},
           {u"ID"_s, u"2"_s, u"ID2"_s, 3});
    h.Refresh();
    for (const auto& [cislo, shown] : {std::pair{u"1"_s, false}, std::pair{u"2"_s, true}}) {
        ASSERT_TRUE(h.Locate(u"DoklCislo"_s, cislo));
        w.DataSetChanged(&h);
        EXPECT_EQ(!count->isHidden(), shown) << cislo.toStdString();
        EXPECT_TRUE(count->isReadOnly());
    }
}

// While an item is being edited from the items' grid or detail, the
// header's editors and the navigator are locked; back in browse they are
// free again, even when the focus went elsewhere meanwhile.
TEST_P(DocumentWindowEditors, HeaderEditorsLockWhileAnItemIsEdited)
{
    StoreCash(u"PR"_s, 0.0);
    AddStatement();
    struct TCase {
        const char* Window;
        TDocPage Page;
    };
    for (const TCase& c : {TCase{"cash", TDocPage::Items}, TCase{"bank", TDocPage::Detail}}) {
        SCOPED_TRACE(c.Window);
        const bool cash = QString::fromLatin1(c.Window) == u"cash"_s;
        TfmCDocWindow* w = nullptr;
        if (cash) {
            w = &OpenCash();
            SelectSeries(*w, u"PK"_s);
        } else {
            ShowCBankaForm();
            Flush();
            ASSERT_TRUE(fmCBanka);
            w = fmCBanka;
            SelectSeries(*w, u"BU"_s);
        }
        w->show();
        ASSERT_TRUE(w->ShowPage(c.Page));
        TFTable& items = w->Items();
        TFDBEdit* headerEdit = EditIn(w->HeaderBox(), cash ? &m_documents->dsPokladna : &m_documents->dsBanka,
                                      cash ? u"Text"_s : u"Poznamka"_s);
        ASSERT_NE(headerEdit, nullptr);
        EXPECT_FALSE(headerEdit->isReadOnly());
        QWidget* itemControl = cash ? static_cast<QWidget*>(w->FDBGrid2())
                                    : EditIn(w->paDetailPolozky(), &m_documents->dsBankaP, u"Text"_s);
        ASSERT_NE(itemControl, nullptr);
        QApplication::setActiveWindow(w);
        itemControl->setFocus();
        Flush();
        if (cash)
            items.Append();
        else
            items.Edit();
        EXPECT_TRUE(headerEdit->isReadOnly());
        EXPECT_FALSE(w->twNavig()->isEnabled());
        EXPECT_GT(w->LockedControlCount(), 0);
        // The focus leaves the items before the item is put back.
        w->twNavig()->setFocus();
        items.Cancel();
        EXPECT_FALSE(headerEdit->isReadOnly());
        EXPECT_TRUE(w->twNavig()->isEnabled());
        EXPECT_EQ(w->LockedControlCount(), 0);
        // Editing the header itself locks nothing.
        w->Header().Edit();
        EXPECT_FALSE(headerEdit->isReadOnly());
        w->Header().Cancel();
        shell::FreeForm(cash ? static_cast<shell::TfmAbs*>(fmCPokladna.data())
                             : static_cast<shell::TfmAbs*>(fmCBanka.data()));
        Flush();
    }
}

// A double click on a document opens its items, one on an item the list;
// a household's cash book has no items and stays on its list.
TEST_P(DocumentWindowEditors, DoubleClicksSwitchTheListAndTheItems)
{
    StoreCash(u"PR"_s, 0.0);
    AddStatement();
    struct TCase {
        const char* Window;
        const char* Kind;
        bool ToItems;
    };
    for (const TCase& c : {TCase{"cash", "P", true}, TCase{"bank", "P", true}, TCase{"cash", "H", false}}) {
        SCOPED_TRACE(std::string(c.Window) + " " + c.Kind);
        m_ledger->SetFirmaKind(QString::fromLatin1(c.Kind));
        const bool cash = QString::fromLatin1(c.Window) == u"cash"_s;
        TfmCDocWindow* w = nullptr;
        if (cash) {
            w = &OpenCash();
            SelectSeries(*w, u"PK"_s);
        } else {
            ShowCBankaForm();
            Flush();
            w = fmCBanka;
            SelectSeries(*w, u"BU"_s);
        }
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->CurrentPage(), TDocPage::List);
        emit w->FDBGrid1()->doubleClicked(w->FDBGrid1()->model()->index(0, 0));
        EXPECT_EQ(w->CurrentPage(), c.ToItems ? TDocPage::Items : TDocPage::List);
        if (c.ToItems) {
            emit w->FDBGrid2()->doubleClicked(w->FDBGrid2()->model()->index(0, 0));
            EXPECT_EQ(w->CurrentPage(), TDocPage::List);
        }
        shell::FreeForm(cash ? static_cast<shell::TfmAbs*>(fmCPokladna.data())
                             : static_cast<shell::TfmAbs*>(fmCBanka.data()));
        Flush();
    }
}

// "&Převod do jiné pokladny" is offered only for a kind with a counter-kind;
// a postcode or a place looked up in the municipalities gives both.
TEST_P(DocumentWindowEditors, CashTransferCommandAndMunicipalityLookup)
{
    Execute(u"update %1 set \"ProtiDruh\" = ? where \"Druh\" = ?"_s.arg(
                db::quoteIdentifier(m_shared->requireTable(u"LDRUHY.DB"_s))),
            {u"VY"_s, u"PR"_s});
    m_ledger->taDruhy.Refresh();
    StoreCash(u"PR"_s, 100.0);
    StoreCash(u"VY"_s, 50.0);
    TfmCPokladna& w = OpenCash();
    SelectSeries(w, u"PK"_s);
    TFTable& h = m_documents->taPokladna;
    for (const auto& [druh, enabled] : {std::pair{u"PR"_s, true}, std::pair{u"VY"_s, false}}) {
        ASSERT_TRUE(h.Locate(u"Druh"_s, druh));
        w.UpdateCommands();
        EXPECT_EQ(w.Command(u"miPrevod"_s)->isEnabled(), enabled) << druh.toStdString();
    }
    struct TCase {
        const char* Class;
        const char* Field;
        QString Register, Caller;
    };
    for (const TCase& c : {TCase{"TfmGObce", "FirmaPSC", u"PSC;Obec"_s, u"FirmaPSC;FirmaMisto"_s},
                           TCase{"TfmGObce", "FirmaMisto", u"PSC;Obec"_s, u"FirmaPSC;FirmaMisto"_s},
                           TCase{"TfmLAdresy", "Firma", u"Firma"_s, u"Firma"_s}}) {
        dataset::TField* field = h.FieldByName(QString::fromLatin1(c.Field));
        QString registerFields = field->FieldName(), callerFields = field->FieldName();
        w.MapLookupFields(QString::fromLatin1(c.Class), field, registerFields, callerFields);
        EXPECT_EQ(registerFields, c.Register) << c.Class << ' ' << c.Field;
        EXPECT_EQ(callerFields, c.Caller) << c.Class << ' ' << c.Field;
    }
}

// The bank item's detail: its direction, the VAT rates beside the bases,
// the statement's rate caption and units beside the rates; Ctrl+Tab on the
// variable symbol searches the paid document again, refused on the items
// of all statements.
TEST_P(DocumentWindowEditors, BankItemDirectionRatesAndVariableSymbolSearch)
{
    SetFirma({u"PouzitCiziMeny"_s}, {true});
    AddStatement();
    ShowCBankaForm();
    Flush();
    ASSERT_TRUE(fmCBanka);
    TfmCBanka& w = *fmCBanka;
    SelectSeries(w, u"BU"_s);
    ASSERT_TRUE(w.ShowPage(TDocPage::Detail));
    TdmC& dm = *m_documents;
    TFDBEdit* smer = EditIn(w.paDetailPolozky(), &dm.dsBankaP, u"SmerPlatby"_s);
    ASSERT_NE(smer, nullptr);
    EXPECT_FALSE(smer->isHidden());
    EXPECT_EQ(smer->text(), u"P"_s);
    for (const char* field : {"ESazbaDPHz", "ESazbaDPHs"})
        EXPECT_TRUE(w.paDPH()->isAncestorOf(EditIn(w.paDetailPolozky(), &dm.dsBankaP, QString::fromLatin1(field))))
            << field;
    // The statement's units (per 100) beside its rate and the item's.
    for (QWidget* panel : {w.paCiziMeny2(), w.paCiziMeny()}) {
        auto* caption = panel->findChild<QLabel*>(u"laCaKurzTxt"_s);
        auto* units = panel->findChild<QLabel*>(u"laCaKurzMnTxt"_s);
        ASSERT_TRUE(caption && units) << panel->objectName().toStdString();
        EXPECT_EQ(caption->text(), u"Kurz"_s);
        EXPECT_EQ(units->text(), u"/100"_s);
    }
    w.TabSetDPHCizi()->setCurrentIndex(1);
    shell::test::SaveScreenshot(&w, u"bank-item-rates"_s);
    w.TabSetDPHCizi()->setCurrentIndex(0);

    // The search on the item's variable symbol.
    TFTable& items = w.Items();
    TFDBEdit* varSym = EditIn(w.paDetailPolozky(), &dm.dsBankaP, u"VarSym"_s);
    ASSERT_NE(varSym, nullptr);
    w.show();
    QApplication::setActiveWindow(&w);
    // Who may open the receivables is told so; others where to look.
    for (const auto& [mayOpen, text] :
         {std::pair{true, u"V seznamu pohledávek a závazků není variabilní symbol 7777."_s},
          std::pair{false,
                    u"V pohledávkách a závazcích neexistuje variabilní symbol 7777.\r\nPokud chcete "
                    u"pohledávky a závazky otevřít, použijte Navigátor (F12) z údaje Uhrazovaný doklad."_s}}) {
        for (int firmaId : {data::FirmaAll, m_firma->ID()})
            data::CurrentUser->SetRight(firmaId, 1050, mayOpen, 10);
        items.Edit();
        items.FieldByName(u"VarSym"_s)->SetValue(u"7777"_s);
        varSym->setFocus();
        Flush();
        m_answers.texts.clear();
        EXPECT_TRUE(w.OpenFieldLookup());
        ASSERT_EQ(m_answers.texts.size(), 1) << mayOpen;
        EXPECT_EQ(QString(m_answers.texts.first()).replace(u"\r\n"_s, u"\n"_s),
                  QString(text).replace(u"\r\n"_s, u"\n"_s))
            << mayOpen;
        items.Cancel();
    }
    ASSERT_TRUE(w.ShowPage(TDocPage::AllItems));
    m_answers.texts.clear();
    EXPECT_TRUE(w.OpenFieldLookup());
    EXPECT_EQ(m_answers.texts, QStringList{u"Navigátor nelze použít pokud není povolen zápis do údaje"_s});
}

// The journal's line: completion of its text from the texts register, the
// centres as the company keeps them, the text after a kind was looked up,
// the date last given offered by the editors, the household's direction.
TEST_P(DocumentWindowEditors, JournalLineEditors)
{
    SetFirma({u"Strediska"_s, u"Vykony"_s, u"Zakazky"_s, u"DoplnovatText"_s}, {true, false, false, true});
    Insert(u"LTEXTY.DB"_s, {u"Klic"_s, u"Text"_s}, {1, u"Převod mezi účty"_s});
    m_ledger->taTexty.Refresh();
    TJournalPosting p = Sale(u"001"_s, 1210.0, 210.0);
    ASSERT_EQ(m_documents->PostDocumentToJournal(p), TPostResult::Written);
    Insert(u"CDENIK.DB"_s,
           {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"Doklad"_s, u"Agenda"_s, u"KdyUcPripad"_s},
           {u"P"_s, u"001"_s, 0, 5, u"P001"_s, u"P"_s, QDate(2008, 5, 20)});
    m_documents->taDenik.Refresh();
    ShowCDenikForm();
    Flush();
    ASSERT_TRUE(fmCDenik);
    TfmCDenik& w = *fmCDenik;
    w.twNavig()->setCurrentItem(w.twNavig()->topLevelItem(0));
    TFTable& d = m_documents->taDenik;
    ASSERT_TRUE(d.Locate(u"DoklRada;DoklCislo;Poradi"_s, QVariantList{u"P"_s, u"001"_s, 5}));
    const auto edit = [&w](const QString& field) {
        for (TFDBEdit* e : w.CompanyLayout()->findChildren<TFDBEdit*>())
            if (e->DataField() == field)
                return e;
        return static_cast<TFDBEdit*>(nullptr);
    };
    EXPECT_FALSE(edit(u"Stredisko"_s)->isReadOnly());
    EXPECT_TRUE(edit(u"Vykon"_s)->isReadOnly());
    EXPECT_TRUE(edit(u"Zakazka"_s)->isReadOnly());
    w.show();
    QApplication::setActiveWindow(&w);
    TFDBEdit* text = edit(u"Text"_s);
    text->setFocus();
    text->selectAll();
    QTest::keyClicks(text, u"P"_s);
    EXPECT_EQ(text->text(), u"Převod mezi účty"_s);
    d.Cancel();
    // A kind looked up: on to the text.
    d.Edit();
    d.FieldByName(u"Druh"_s)->SetValue(u"PR"_s);
    edit(u"Druh"_s)->setFocus();
    Flush();
    QWidget* control = nullptr;
    dataset::TField* field = nullptr;
    w.AfterLookupAccepted(control, field);
    EXPECT_EQ(control, text);
    // The date last given, offered by the date's editor.
    d.FieldByName(u"KdyUcPripad"_s)->SetValue(QDate(2008, 6, 3));
    d.FieldByName(u"KdyUcPripad"_s)->Clear();
    TFDBEdit* date = edit(u"KdyUcPripad"_s);
    ASSERT_TRUE(date->OnDefaultDBValue);
    date->OnDefaultDBValue(date, &d, d.FieldByName(u"KdyUcPripad"_s));
    EXPECT_EQ(d.FieldByName(u"KdyUcPripad"_s)->AsDate(), QDate(2008, 6, 3));
    d.Cancel();
    // The household sees the direction of each line.
    m_ledger->SetFirmaKind(u"H"_s);
    w.FirmaChanged();
    bool direction = false;
    for (TFDBEdit* e : w.HouseholdLayout()->findChildren<TFDBEdit*>())
        if (e->DataField() == u"SmerPlatby"_s)
            direction = !e->isHidden() && e->isReadOnly();
    EXPECT_TRUE(direction);
}

// A closing operation made from a template keeps its own designation and
// date; the window lists its designed columns, hides the tax-return code
// and opens the series register on a double click in its tree; the opening
// balances list theirs.
TEST_P(DocumentWindowEditors, ClosingOperationsTemplateColumnsAndTree)
{
    m_ledger->SetFirmaKind(u"J"_s);
    AddSeries(u"UO"_s, u"1"_s, u"UO"_s);
    m_ledger->taDoklRady.Refresh();
    for (int firmaId : {data::FirmaAll, m_firma->ID()})
        data::CurrentUser->SetRight(firmaId, 1160, true, data::RightFull);
    ShowCUzavOpForm();
    Flush();
    ASSERT_TRUE(fmCUzavOp);
    TfmCUzavOp& w = *fmCUzavOp;
    SelectSeries(w, u"UO"_s);
    TFTable& op = m_documents->taUzavOp;
    w.ApplyTemplateText(u"Doklad=UO99\rKdyUcPripad=01.01.2007\rText=Převod zůstatku\rCastka=150"_s);
    ASSERT_EQ(op.State(), dataset::TDataSetState::dsInsert);
    EXPECT_EQ(op.FieldByName(u"Text"_s)->AsString(), u"Převod zůstatku"_s);
    EXPECT_DOUBLE_EQ(op.FieldByName(u"Castka"_s)->AsFloat(), 150.0);
    EXPECT_NE(op.FieldByName(u"Doklad"_s)->AsString(), u"UO99"_s);
    EXPECT_NE(op.FieldByName(u"KdyUcPripad"_s)->AsDate(), QDate(2007, 1, 1));
    op.Cancel();
    const auto shownColumns = [](TFDBGrid* grid) {
        QStringList shown;
        for (int v = 0; v < grid->ColumnCount(); ++v) {
            const int c = grid->horizontalHeader()->logicalIndex(v);
            if (dataset::TField* f = grid->ColumnField(c); f && !grid->isColumnHidden(c))
                shown << f->FieldName();
        }
        return shown;
    };
    EXPECT_EQ(shownColumns(w.FDBGrid1()),
              (QStringList{u"Doklad"_s, u"KdyUcPripad"_s, u"Text"_s, u"TypUzavOp"_s, u"Castka"_s}));
    auto* code = w.findChild<TFDBEdit*>(u"fedKodProPriznani"_s);
    ASSERT_NE(code, nullptr);
    EXPECT_TRUE(code->isHidden());
    emit w.twNavig()->itemDoubleClicked(w.twNavig()->currentItem(), 0);
    Flush();
    EXPECT_TRUE(ledger::fmLDoklRady);
    shell::FreeForm(ledger::fmLDoklRady);
    ShowCPSSaldoForm();
    Flush();
    ASSERT_TRUE(fmCPSSaldo);
    EXPECT_EQ(shownColumns(fmCPSSaldo->FDBGrid1()), (QStringList{u"KdyUcPripad"_s, u"Doklad"_s, u"ParZnak"_s, u"Text"_s,
                                                                 u"Ucet"_s, u"Strana"_s, u"Castka"_s, u"Firma"_s}));
}

// The names and other reckoned values beside the editors: each is shown
// only where its data set reckons the field (and, beside an editor, only
// with that editor), read-only and out of the tab order; the home currency
// beside the own amounts with foreign currencies.
TEST_P(DocumentWindowEditors, CompanionsShowWhereTheDataReckonsThem)
{
    SetFirma({u"PouzitCiziMeny"_s}, {true});
    m_ledger->SetFirmaKind(u"J"_s);
    AddStatement();
    const auto check = [](QWidget* window, const QList<TFDBEdit*>& edits) {
        int shown = 0;
        for (TFDBEdit* e : edits) {
            if (!e->DataField().startsWith(u"Ca"_s) || !e->isReadOnly())
                continue;
            SCOPED_TRACE(e->objectName().toStdString());
            dataset::TDataSet* ds = e->DataSet();
            EXPECT_NE(ds, nullptr);
            const bool known = ds && ds->FindField(e->DataField()) != nullptr;
            if (!known) {
                EXPECT_FALSE(e->isVisibleTo(window));
            }
            if (e->isVisibleTo(window)) {
                ++shown;
                EXPECT_FALSE(e->focusPolicy() & Qt::TabFocus);
            }
        }
        return shown;
    };
    // The bank item: the statement's and the item's reckoned values.
    ShowCBankaForm();
    Flush();
    ASSERT_TRUE(fmCBanka);
    TfmCBanka& bank = *fmCBanka;
    SelectSeries(bank, u"BU"_s);
    ASSERT_TRUE(bank.ShowPage(TDocPage::Detail));
    EXPECT_GT(check(&bank, bank.findChildren<TFDBEdit*>()), 0);
    for (const char* name : {"CaSmerPlatbyNazev", "CaUctovanoNazev"}) {
        TFDBEdit* e = EditIn(bank.paDetailPolozky(), &m_documents->dsBankaP, QString::fromLatin1(name));
        ASSERT_NE(e, nullptr) << name;
        EXPECT_TRUE(e->isVisibleTo(&bank)) << name;
        EXPECT_EQ(e->text(), m_documents->taBankaP.FieldByName(QString::fromLatin1(name))->AsString()) << name;
    }
    EXPECT_EQ(EditIn(bank.paDetailPolozky(), &m_documents->dsBankaP, u"CaSmerPlatbyNazev"_s)->text(), u"příjem"_s);
    auto* home = bank.paDetailPolozky()->findChild<QLabel*>(u"laMenaVlastniPolozka"_s);
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->text(), u"CZK"_s);
    EXPECT_TRUE(home->isVisibleTo(&bank));
    // Single entry: no accounts, so the column's name goes with the column.
    TFDBEdit* column = EditIn(bank.paDetailPolozky(), &m_documents->dsBankaP, u"Sloupec"_s);
    TFDBEdit* columnName = EditIn(bank.paDetailPolozky(), &m_documents->dsBankaP, u"CaNazevSloupce"_s);
    ASSERT_TRUE(column && columnName);
    EXPECT_TRUE(column->isVisibleTo(&bank));
    shell::FreeForm(fmCBanka);
    Flush();
    m_ledger->SetFirmaKind(u"P"_s);
    ShowCBankaForm();
    Flush();
    columnName = EditIn(fmCBanka->paDetailPolozky(), &m_documents->dsBankaP, u"CaNazevSloupce"_s);
    ASSERT_NE(columnName, nullptr);
    EXPECT_FALSE(columnName->isVisibleTo(fmCBanka));
    shell::FreeForm(fmCBanka);
    Flush();
    // The journal of single entry names the direction of each line.
    m_ledger->SetFirmaKind(u"J"_s);
    Insert(u"CDENIK.DB"_s,
           {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"Doklad"_s, u"Agenda"_s, u"KdyUcPripad"_s,
            u"SmerPlatby"_s},
           {u"P"_s, u"001"_s, 0, 1, u"P001"_s, u"P"_s, QDate(2008, 5, 20), u"V"_s});
    m_documents->taDenik.Refresh();
    ShowCDenikForm();
    Flush();
    ASSERT_TRUE(fmCDenik);
    TfmCDenik& journal = *fmCDenik;
    journal.twNavig()->setCurrentItem(journal.twNavig()->topLevelItem(0));
    ASSERT_TRUE(m_documents->taDenik.Locate(u"Doklad"_s, u"P001"_s));
    EXPECT_GT(check(&journal, journal.CompanyLayout()->findChildren<TFDBEdit*>()), 0);
    check(&journal, journal.HouseholdLayout()->findChildren<TFDBEdit*>());
    auto* direction = journal.CompanyLayout()->findChild<TFDBEdit*>(u"fedCaSmerPlatbyNazev"_s);
    ASSERT_NE(direction, nullptr);
    EXPECT_TRUE(direction->isVisibleTo(&journal));
    EXPECT_FALSE(direction->text().isEmpty());
    EXPECT_EQ(direction->text(), m_documents->taDenik.FieldByName(u"CaSmerPlatbyNazev"_s)->AsString());
    // Double entry has no direction.
    m_ledger->SetFirmaKind(u"P"_s);
    journal.FirmaChanged();
    EXPECT_FALSE(direction->isVisibleTo(&journal));
    shell::FreeForm(fmCDenik);
    Flush();
    // The internal documents.
    m_ledger->SetFirmaKind(u"J"_s);
    TfmCIntDokl& internal = OpenInternal();
    check(&internal, internal.findChildren<TFDBEdit*>());
}

// The item's posting commands of a summary document run from the menu:
// posted, opened, unposted; the item commands are off for a document
// posted as a whole.
TEST_P(DocumentWindowEditors, ItemPostingThroughTheMenu)
{
    StoreCash(u"PR"_s, 100.0);
    const QString other = m_documents->taPokladna.FieldByName(u"DoklCislo"_s)->AsString();
    NewDocument(QString(), 0.0, u"S"_s);
    m_documents->taPokladna.FieldByName(u"DoklRada"_s)->SetValue(u"PK"_s);
    m_documents->taPokladna.FieldByName(u"SmerPlatby"_s)->SetValue(u"P"_s);
    m_documents->taPokladna.Post();
    const QString cislo = m_documents->taPokladna.FieldByName(u"DoklCislo"_s)->AsString();
    AddSummaryItems(*m_documents, {u"Tržba"_s});
    TfmCPokladna& w = OpenCash();
    SelectSeries(w, u"PK"_s);
    ASSERT_TRUE(m_documents->taPokladna.Locate(u"DoklCislo"_s, cislo));
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    TFTable& items = m_documents->taPokladnaSD;
    const QString klic = items.FieldByName(u"Klic"_s)->AsString() + u'.';
    const auto itemLines = [&] {
        int n = 0;
        for (const QString& l : CashLines(cislo))
            n += l.startsWith(klic) ? 1 : 0;
        return n;
    };
    w.UpdateCommands();
    EXPECT_TRUE(w.Command(u"miZauctovatPol"_s)->isEnabled());
    EXPECT_FALSE(w.Command(u"miOpenDenikPol"_s)->isEnabled());
    EXPECT_EQ(itemLines(), 0);
    w.Command(u"miZauctovatPol"_s)->trigger();
    EXPECT_EQ(items.FieldByName(u"Uctovano"_s)->AsString(), u"A"_s);
    EXPECT_GT(itemLines(), 0);
    w.UpdateCommands();
    EXPECT_TRUE(w.Command(u"miOpenDenikPol"_s)->isEnabled());
    EXPECT_TRUE(w.Command(u"miOductovatPol"_s)->isEnabled());
    w.Command(u"miOductovatPol"_s)->trigger();
    EXPECT_EQ(items.FieldByName(u"Uctovano"_s)->AsString(), u"N"_s);
    EXPECT_EQ(itemLines(), 0);
    // A document of another mode offers no item commands.
    ASSERT_TRUE(w.ShowPage(TDocPage::List));
    ASSERT_TRUE(m_documents->taPokladna.Locate(u"DoklCislo"_s, other));
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    w.UpdateCommands();
    EXPECT_FALSE(w.Command(u"miZauctovatPol"_s)->isEnabled());
}

// "Zůstatek k &datu ": the cash of the series up to the document's date, and
// the bank account's from the items or from the statements' totals.
TEST_P(DocumentWindowEditors, BalanceToDateMessages)
{
    StoreCash(u"PR"_s, 1500.0);
    StoreCash(u"VY"_s, 300.25);
    TfmCPokladna& cash = OpenCash();
    SelectSeries(cash, u"PK"_s);
    m_answers.texts.clear();
    cash.Command(u"miZustatekKDatu"_s)->trigger();
    EXPECT_EQ(m_answers.texts, QStringList{u"Zůstatek hotovosti v dokladové řadě PK k 10.3.2008:\r\n\r\n"_s +
                                           FormatAmount92n(1199.75) + u" CZK"_s});
    AddStatement();
    ShowCBankaForm();
    Flush();
    ASSERT_TRUE(fmCBanka);
    TfmCBanka& bank = *fmCBanka;
    SelectSeries(bank, u"BU"_s);
    for (const auto& [page, amount, source] : {std::tuple{TDocPage::List, 0.0, u"(ze součtů výpisů)"_s},
                                               std::tuple{TDocPage::Items, 100.0, u"(z položek)"_s}}) {
        ASSERT_TRUE(bank.ShowPage(page));
        m_answers.texts.clear();
        bank.Command(u"miZustatekKDatu"_s)->trigger();
        EXPECT_EQ(m_answers.texts, QStringList{u"Zůstatek na účtu v dokladové řadě BU k 10.3.2008:\r\n\r\n"_s +
                                               FormatAmount92n(amount) + u" CZK "_s + source});
    }
}

// Moving an item from the menu: off on the first item upwards and on the
// last downwards; a move swaps the item with its neighbour.
TEST_P(DocumentWindowEditors, MovingItemsThroughTheMenu)
{
    NewDocument(QString(), 0.0, u"S"_s);
    m_documents->taPokladna.FieldByName(u"DoklRada"_s)->SetValue(u"PK"_s);
    m_documents->taPokladna.FieldByName(u"SmerPlatby"_s)->SetValue(u"P"_s);
    m_documents->taPokladna.Post();
    AddSummaryItems(*m_documents, {u"A"_s, u"B"_s, u"C"_s});
    TfmCPokladna& w = OpenCash();
    SelectSeries(w, u"PK"_s);
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    TFTable& items = m_documents->taPokladnaSD;
    const auto texts = [&] {
        QStringList out;
        items.First();
        while (!items.Eof()) {
            out << items.FieldByName(u"Text"_s)->AsString();
            items.Next();
        }
        return out;
    };
    ASSERT_EQ(texts(), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
    items.First();
    w.UpdateCommands();
    EXPECT_FALSE(w.Command(u"miPolozkaNahoru"_s)->isEnabled());
    EXPECT_TRUE(w.Command(u"miPolozkaDolu"_s)->isEnabled());
    w.Command(u"miPolozkaDolu"_s)->trigger();
    EXPECT_EQ(items.FieldByName(u"Text"_s)->AsString(), u"A"_s);
    EXPECT_EQ(texts(), (QStringList{u"B"_s, u"A"_s, u"C"_s}));
    items.Last();
    w.UpdateCommands();
    EXPECT_TRUE(w.Command(u"miPolozkaNahoru"_s)->isEnabled());
    EXPECT_FALSE(w.Command(u"miPolozkaDolu"_s)->isEnabled());
    // Off on the item's detail.
    ASSERT_TRUE(w.ShowPage(TDocPage::Detail));
    w.UpdateCommands();
    EXPECT_FALSE(w.Command(u"miPolozkaNahoru"_s)->isEnabled());
}

// "Přečíslování dokladů" from the current document on, in the order of the
// dates of payment.
TEST_P(DocumentWindowEditors, RenumberingThroughTheMenu)
{
    Insert(u"CPOKL.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyUcPripad"_s},
           {u"PK"_s, u"1"_s, u"PK1"_s, QDate(2008, 3, 12)});
    Insert(u"CPOKL.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyUcPripad"_s},
           {u"PK"_s, u"2"_s, u"PK2"_s, QDate(2008, 3, 11)});
    m_documents->taPokladna.Refresh();
    TfmCPokladna& w = OpenCash();
    SelectSeries(w, u"PK"_s);
    ASSERT_TRUE(m_documents->taPokladna.Locate(u"Doklad"_s, u"PK2"_s));
    QString protocol;
    TdmC::SetProtocolHook([&protocol](const QString&, const QString& text) { protocol = text; });
    m_answers.answers = {IDYES, IDYES};
    w.UpdateCommands();
    ASSERT_TRUE(w.Command(u"miPrecislovani"_s)->isEnabled());
    w.Command(u"miPrecislovani"_s)->trigger();
    TdmC::SetProtocolHook({});
    EXPECT_TRUE(protocol.contains(u"PK1 -> PK3"_s)) << protocol.toStdString();
    EXPECT_EQ(Scalar(u"select \"Doklad\" from %1 where \"KdyUcPripad\" = ?"_s.arg(
                         db::quoteIdentifier(m_shared->requireTable(u"CPOKL.DB"_s))),
                     {QDate(2008, 3, 12)})
                  .toString(),
              u"PK3"_s);
    // The window shows the new numbers.
    EXPECT_TRUE(m_documents->taPokladna.Locate(u"Doklad"_s, u"PK3"_s));
}

// A rule's box takes the focus; the data module then hands it back to the
// editor of the field it names, in the window showing that field, and only
// while a detail editor of that window was active (a grid keeps the focus).
// With move-on the focus goes on past that editor.
TEST_P(DocumentWindowEditors, ARulesBoxHandsTheFocusBackToTheFieldsEditor)
{
    RegisterDocumentFormsServices();
    struct Unregister {
        ~Unregister() { UnregisterDocumentFormsServices(); }
    } unregister;
    ASSERT_TRUE(TdmC::PaidDocHooks().FocusEditor);
    const auto nextTabStop = [](QWidget* from) -> QWidget* {
        for (QWidget* w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain())
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled())
                return w;
        return nullptr;
    };
    AddStatement();
    ShowCBankaForm();
    Flush();
    ASSERT_TRUE(fmCBanka);
    TfmCBanka& w = *fmCBanka;
    SelectSeries(w, u"BU"_s);
    ASSERT_TRUE(w.ShowPage(TDocPage::Detail));
    w.show();
    QApplication::setActiveWindow(&w);
    TdmC& dm = *m_documents;
    TFDBEdit* varSym = EditIn(w.paDetailPolozky(), &dm.dsBankaP, u"VarSym"_s);
    TFDBEdit* text = EditIn(w.paDetailPolozky(), &dm.dsBankaP, u"Text"_s);
    TFDBEdit* druh = EditIn(w.paDetailPolozky(), &dm.dsBankaP, u"Druh"_s);
    ASSERT_TRUE(varSym && text && druh);

    // The whole way: a variable symbol that no receivable carries is told
    // (the box comes back to the text editor here), then the focus goes to
    // the symbol's editor and on.
    for (int firmaId : {data::FirmaAll, m_firma->ID()})
        data::CurrentUser->SetRight(firmaId, 1050, true, 10);
    TFTable& items = w.Items();
    text->setFocus();
    Flush();
    items.Edit();
    m_answers.texts.clear();
    items.FieldByName(u"VarSym"_s)->SetValue(u"7777"_s);
    Flush();
    EXPECT_EQ(m_answers.texts, QStringList{u"V seznamu pohledávek a závazků není variabilní symbol 7777."_s});
    EXPECT_EQ(QApplication::focusWidget(), nextTabStop(varSym))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");

    // Without move-on the editor keeps it.
    text->setFocus();
    Flush();
    TdmC::PaidDocHooks().FocusEditor(items.FieldByName(u"Druh"_s), false);
    Flush();
    EXPECT_EQ(QApplication::focusWidget(), druh);
    items.Cancel();

    // With the focus in a grid nothing moves.
    ASSERT_TRUE(w.ShowPage(TDocPage::List));
    Flush();
    QWidget* grid = QApplication::focusWidget();
    ASSERT_NE(grid, nullptr);
    ASSERT_FALSE(dynamic_cast<TFDBFieldControl*>(grid));
    TdmC::PaidDocHooks().FocusEditor(dm.taBanka.FieldByName(u"Doklad"_s), false);
    Flush();
    EXPECT_EQ(QApplication::focusWidget(), grid);

    // The internal document's header, in its own window.
    TfmCIntDokl& internal = OpenInternal();
    internal.show();
    QApplication::setActiveWindow(&internal);
    TFDBEdit* intText = EditIn(internal.HeaderBox(), &dm.dsIntDokl, u"Text"_s);
    TFDBEdit* intVarSym = EditIn(internal.HeaderBox(), &dm.dsIntDokl, u"VarSym"_s);
    ASSERT_TRUE(intText && intVarSym);
    intText->setFocus();
    Flush();
    TdmC::PaidDocHooks().FocusEditor(dm.taIntDokl.FieldByName(u"VarSym"_s), false);
    Flush();
    EXPECT_EQ(QApplication::focusWidget(), intVarSym);
    internal.close();
    Flush();
}

// A designation changed in the journal is refused: the box tells where to
// change it, the line keeps its designation and the focus goes back to the
// designation's editor, wherever it was.
TEST_P(DocumentWindowEditors, JournalRefusedDesignationTakesTheFocusBack)
{
    TJournalPosting p = Sale(u"001"_s, 1210.0, 210.0);
    ASSERT_EQ(m_documents->PostDocumentToJournal(p), TPostResult::Written);
    m_documents->taDenik.Refresh();
    ShowCDenikForm();
    Flush();
    ASSERT_TRUE(fmCDenik);
    TfmCDenik& w = *fmCDenik;
    w.twNavig()->setCurrentItem(w.twNavig()->topLevelItem(0));
    TFTable& d = m_documents->taDenik;
    ASSERT_FALSE(d.IsEmpty());
    const QString designation = d.FieldByName(u"Doklad"_s)->AsString();
    const auto edit = [&w](const QString& field) {
        for (TFDBEdit* e : w.CompanyLayout()->findChildren<TFDBEdit*>())
            if (e->DataField() == field)
                return e;
        return static_cast<TFDBEdit*>(nullptr);
    };
    TFDBEdit* doklad = edit(u"Doklad"_s);
    TFDBEdit* text = edit(u"Text"_s);
    ASSERT_TRUE(doklad && text);
    w.show();
    QApplication::setActiveWindow(&w);
    text->setFocus();
    Flush();
    ASSERT_EQ(QApplication::focusWidget(), text);
    m_answers.texts.clear();
    d.Edit();
    d.FieldByName(u"Doklad"_s)->SetValue(u"X999"_s);
    Flush();
    ASSERT_FALSE(m_answers.texts.isEmpty());
    EXPECT_TRUE(m_answers.texts.last().startsWith(u"V deníku nelze změnit označení dokladu."_s))
        << m_answers.texts.join(u'\n').toStdString();
    EXPECT_EQ(d.FieldByName(u"Doklad"_s)->AsString(), designation);
    EXPECT_EQ(QApplication::focusWidget(), doklad)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    d.Cancel();
}

// F12 on a coded field without a register offers its codes with their
// names, the present code selected, and puts the chosen one in the field:
// the direction and the posting mode of a bank item, the cash document's
// mode, which alone may be a summary document's "S".
TEST_P(DocumentWindowEditors, F12OnACodedFieldPicksTheCodeFromItsList)
{
    AddStatement();
    ShowCBankaForm();
    Flush();
    ASSERT_TRUE(fmCBanka);
    TfmCBanka& bank = *fmCBanka;
    SelectSeries(bank, u"BU"_s);
    ASSERT_TRUE(bank.ShowPage(TDocPage::Detail));
    bank.show();
    QApplication::setActiveWindow(&bank);
    TdmC& dm = *m_documents;
    struct Case {
        const char* field;
        QStringList lines;
        int selected;  // the line of the present code
        int chosen;
        const char* value;
    };
    const Case cases[] = {
        {"SmerPlatby", {u"P ... Příjem"_s, u"V ... Výdej"_s}, 0, 1, "V"},
        {"ZpusobUctovani",
         {u"A ... Automaticky"_s, u"N ... Neúčtovat"_s, u"P ... Později"_s, u"? ... Nevím"_s},
         1,
         2,
         "P"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        TFDBEdit* editor = EditIn(bank.paDetailPolozky(), &dm.dsBankaP, QString::fromLatin1(c.field));
        ASSERT_NE(editor, nullptr);
        QApplication::setActiveWindow(&bank);
        editor->setFocus();
        Flush();
        ASSERT_EQ(QApplication::focusWidget(), editor);
        QStringList lines;
        int selected = -2;
        shell::test::WhenModal([&](QWidget* modal) {
            auto* list = qobject_cast<shell::TfmMsgList*>(modal);
            if (!list) {
                modal->close();
                return;
            }
            lines = list->Messages();
            selected = list->lbMsgs->currentRow();
            list->lbMsgs->setCurrentRow(c.chosen);
            list->accept();
        });
        EXPECT_TRUE(bank.OpenFieldLookup());
        Flush();
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(bank.Items().FieldByName(QString::fromLatin1(c.field))->AsString(), QString::fromLatin1(c.value));
        bank.Items().Cancel();
    }

    // The cash document's header may be a summary document.
    StoreCash(u"PR"_s, 100.0);
    TfmCPokladna& cash = OpenCash();
    SelectSeries(cash, u"PK"_s);
    cash.show();
    QApplication::setActiveWindow(&cash);
    ASSERT_FALSE(dm.taPokladna.IsEmpty());
    TFDBEdit* mode = EditIn(cash.HeaderBox(), &dm.dsPokladna, u"ZpusobUctovani"_s);
    ASSERT_NE(mode, nullptr);
    mode->setFocus();
    Flush();
    QStringList lines;
    shell::test::WhenModal([&](QWidget* modal) {
        auto* list = qobject_cast<shell::TfmMsgList*>(modal);
        if (!list) {
            modal->close();
            return;
        }
        lines = list->Messages();
        list->lbMsgs->setCurrentRow(2);
        list->accept();
    });
    EXPECT_TRUE(cash.OpenFieldLookup());
    Flush();
    ASSERT_EQ(lines.size(), 5) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.value(4), u"S ... V položkách souhrnného dokladu"_s);
    EXPECT_EQ(dm.taPokladna.FieldByName(u"ZpusobUctovani"_s)->AsString(), u"P"_s);
    dm.taPokladna.Cancel();
}

// F12 on a coded field opens its register: the kind of posting of a cash
// document and of its item, and the other coded fields of the documents;
// the designation its series, the paid document the receivables; a field
// without a register has none.
TEST_P(DocumentWindowEditors, CodedFieldsOpenTheirRegisters)
{
    TfmCPokladna& w = OpenCash();
    TdmC& dm = *m_documents;
    struct Case {
        TFTable* table;
        const char* field;
        const char* formClass;  // empty: no register
        const char* key;
    };
    const Case cases[] = {
        {&dm.taPokladna, "Druh", "TfmLDruhy", "Druh"},
        {&dm.taPokladnaSD, "Druh", "TfmLDruhy", "Druh"},
        {&dm.taPokladna, "TypDPH", "TfmLSDph", "TypDPH"},
        {&dm.taPokladna, "Firma", "TfmLAdresy", "Firma"},
        {&dm.taPokladna, "UcetMD", "TfmLRozvrh", "Ucet"},
        {&dm.taPokladnaSD, "UcetD", "TfmLRozvrh", "Ucet"},
        {&dm.taPokladna, "Stredisko", "TfmLStred", "Stredisko"},
        {&dm.taPokladna, "Doklad", "TfmLDoklRady", "CaDoklad"},
        {&dm.taPokladna, "DokladS", "TfmCPZ", "DokladS"},
        {&dm.taPokladnaSD, "DokladS", "TfmCPZ", "DokladS"},
        {&dm.taPokladna, "Text", "", ""},
        {&dm.taBankaP, "Druh", "", ""},  // another window's table
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + ' ' + c.table->TableName().toStdString());
        QString formClass, fields;
        const bool found = static_cast<shell::TfmAbsMdiData&>(w).GetLookupForField(
            c.table->FieldByName(QString::fromLatin1(c.field)), formClass, fields);
        EXPECT_EQ(found, *c.formClass != 0);
        EXPECT_EQ(formClass, QString::fromLatin1(c.formClass));
        EXPECT_EQ(fields, QString::fromLatin1(c.key));
    }
}

PELORN_DATA_BOTH_ENGINES(DocumentWindowEditors);

}  // namespace
}  // namespace pelorn::documents::forms
