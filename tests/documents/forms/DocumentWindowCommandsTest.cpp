// The commands the cash, bank and internal-documents windows share, on
// stored records: the VAT calculator, and what only the bank window does
// (its aqua items, its width by the currencies, its navigator target);
// the item detail that scrolls to its lowest editors.
#include "documents/forms/DocumentWindowsTestSupport.h"

#include "foundation/forms/FDBGrids.h"
#include "platform/dataset/TField.h"
#include "framework/QFAskTestSupport.h"
#include "framework/QFKalkulacka.h"
#include "data/QAccessEntities.h"
#include "data/QboAccessRights.h"
#include "reports/data/QRepHelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace pelorn::documents::forms {
namespace {

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSetState;
using shell::test::Flush;

class DocumentWindowCommands : public DocumentWindowsFixture {
protected:
    // What the calculator answered: whether it opened, and the base and VAT
    // of the row it was closed on. Shared with the answering action, which
    // may outlive the test when no calculator opens.
    struct TCalculatorAnswer {
        bool Opened = false;
        shell::TVatRowValues Chosen;
    };
    // The next VAT calculator gets 1 190 and is closed with OK on the row
    // it opened at.
    static std::shared_ptr<TCalculatorAnswer> AnswerCalculator()
    {
        auto answer = std::make_shared<TCalculatorAnswer>();
        shell::test::WhenModal([answer](QWidget*) {
            shell::TfmKalkulacka* calculator = shell::fmKalkulacka;
            if (!calculator)
                return;
            answer->Opened = true;
            calculator->cbValue->setEditText(u"1190"_s);
            calculator->VatCompute();
            answer->Chosen = calculator->SelectedValues();
            calculator->AcceptValue();
        });
        return answer;
    }
    // The bank statements' window on the series BU.
    TfmCBanka& OpenBank()
    {
        ShowCBankaForm();
        Flush();
        EXPECT_TRUE(fmCBanka);
        SelectSeries(*fmCBanka, u"BU"_s);
        return *fmCBanka;
    }
    // An internal document ID/1 without VAT, stored as the rules leave it.
    void AddInternalDocument()
    {
        if (!m_ledger->taDoklRady.Locate(u"Rada"_s, u"ID"_s)) {
            AddSeries(u"ID"_s, u"1"_s, u"ID"_s);
            m_ledger->taDoklRady.Refresh();
        }
        Insert(
            u"CINTDOKL.DB"_s,
            {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyVystaveno"_s, u"KdyUcPripad"_s, u"Text"_s,
             u"CastkaVlastni"_s, u"ZpusobUctovani"_s, u"Kurz"_s, u"KurzMn"_s},
            {u"ID"_s, u"1"_s, u"ID1"_s, QDate(2008, 3, 10), QDate(2008, 3, 10), u"Přeúčtování"_s, 0.0, u"N"_s, 1.0, 1});
        m_documents->taIntDokl.Refresh();
    }
    // The grid row whose column Field shows Text (-1 when none does).
    static int RowOf(TFDBGrid* grid, const QString& field, const QString& text)
    {
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (grid->ColumnField(c) && grid->ColumnField(c)->FieldName() == field)
                for (int r = 0; r < grid->model()->rowCount(); ++r)
                    if (grid->model()->index(r, c).data().toString().trimmed() == text)
                        return r;
        return -1;
    }
};

// The calculator opened on a stored record (in browse) puts the record in
// edit and writes the returned base and VAT; nothing is refused and nothing
// of the result is lost. The same for the cash document, the bank item and
// the internal document.
TEST_P(DocumentWindowCommands, VatCalculatorPutsAStoredRecordInEdit)
{
    struct TCase {
        const char* Window;
        std::function<TfmCDocWindow&()> Open;
        std::function<TFTable&()> Record;
    };
    const TCase cases[] = {
        {"cash",
         [this]() -> TfmCDocWindow& {
             StoreCash(u"PR"_s, 1190.0);
             TfmCPokladna& w = OpenCash();
             SelectSeries(w, u"PK"_s);
             return w;
         },
         [this]() -> TFTable& { return m_documents->taPokladna; }},
        {"bank",
         [this]() -> TfmCDocWindow& {
             AddStatement();
             TfmCBanka& w = OpenBank();
             EXPECT_TRUE(w.ShowPage(TDocPage::Detail));
             return w;
         },
         [this]() -> TFTable& { return m_documents->taBankaP; }},
        {"internal",
         [this]() -> TfmCDocWindow& {
             AddInternalDocument();
             TfmCIntDokl& w = OpenInternal();
             SelectSeries(w, u"ID"_s);
             return w;
         },
         [this]() -> TFTable& { return m_documents->taIntDokl; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Window);
        TfmCDocWindow& w = c.Open();
        TFTable& t = c.Record();
        ASSERT_FALSE(t.IsEmpty());
        ASSERT_EQ(t.State(), TDataSetState::dsBrowse);
        m_answers.texts.clear();
        const auto answer = AnswerCalculator();
        EXPECT_TRUE(w.EditFieldByCalculator(t.FieldByName(u"DPHz"_s)));
        EXPECT_TRUE(answer->Opened);
        EXPECT_TRUE(m_answers.texts.isEmpty()) << m_answers.texts.join(u" | "_s).toStdString();
        EXPECT_EQ(t.State(), TDataSetState::dsEdit);
        EXPECT_GT(answer->Chosen.Base, 0.0);
        EXPECT_DOUBLE_EQ(t.FieldByName(u"ZaklDPHz"_s)->AsFloat(), answer->Chosen.Base);
        EXPECT_DOUBLE_EQ(t.FieldByName(u"DPHz"_s)->AsFloat(), answer->Chosen.Vat);
        t.Cancel();
        shell::FreeForm(&w);
        Flush();
    }
}

// Where the fields cannot be changed the calculator says so and writes
// nothing: a summary document's VAT (its items' sums) is refused before the
// calculator opens; the items of every statement are read-only.
// The reports ask each open window for its own series by the window's name;
// a closed window gives no series, and the windows still open keep theirs.
TEST_P(DocumentWindowCommands, EveryOpenWindowAnswersTheReportsWithItsOwnSeries)
{
    TfmCPokladna& cash = OpenCash();
    SelectSeries(cash, u"PK"_s);
    OpenBank();
    const reports::TNavigSelection* cashNavig = reports::FindWindowNavig(u"fmCPokladna"_s);
    const reports::TNavigSelection* bankNavig = reports::FindWindowNavig(u"fmCBanka"_s);
    ASSERT_NE(cashNavig, nullptr);
    ASSERT_NE(bankNavig, nullptr);
    EXPECT_EQ(cashNavig->SelectedValue(), u"PK"_s);
    EXPECT_EQ(bankNavig->SelectedValue(), u"BU"_s);
    EXPECT_EQ(reports::FindWindowNavig(u"fmCIntDokl"_s), nullptr);
    // The root stands for no series.
    cash.twNavig()->setCurrentItem(cash.twNavig()->topLevelItem(0));
    EXPECT_FALSE(cashNavig->HasSelection());
    EXPECT_TRUE(bankNavig->HasSelection());
    shell::FreeForm(fmCBanka);
    Flush();
    EXPECT_EQ(reports::FindWindowNavig(u"fmCBanka"_s), nullptr);
    SelectSeries(cash, u"PK"_s);
    ASSERT_EQ(reports::FindWindowNavig(u"fmCPokladna"_s), cashNavig);
    EXPECT_EQ(cashNavig->SelectedValue(), u"PK"_s);
}

TEST_P(DocumentWindowCommands, VatCalculatorRefusesFieldsThatCannotChange)
{
    NewDocument(QString(), 0.0, u"S"_s);
    m_documents->taPokladna.FieldByName(u"DoklRada"_s)->SetValue(u"PK"_s);
    m_documents->taPokladna.FieldByName(u"SmerPlatby"_s)->SetValue(u"P"_s);
    m_documents->taPokladna.Post();
    AddSummaryItems(*m_documents, {u"Tržba"_s});
    TfmCPokladna& cash = OpenCash();
    SelectSeries(cash, u"PK"_s);
    ASSERT_TRUE(cash.ShowPage(TDocPage::List));
    ASSERT_TRUE(m_documents->taPokladna.FieldByName(u"SlozenyDokl"_s)->AsBoolean());
    // Locked as soon as its series shows it.
    ASSERT_TRUE(cash.SummaryLocked());
    const QVariant vat = m_documents->taPokladna.FieldByName(u"DPHz"_s)->Value();
    // One answer for both windows: the cash document's calculator must not
    // open, the bank item's does.
    const auto answer = AnswerCalculator();
    m_answers.texts.clear();
    EXPECT_FALSE(cash.EditFieldByCalculator(m_documents->taPokladna.FieldByName(u"DPHz"_s)));
    EXPECT_FALSE(answer->Opened);
    ASSERT_EQ(m_answers.texts.size(), 1);
    EXPECT_TRUE(m_answers.texts.first().startsWith(u"Údaj "_s)) << m_answers.texts.first().toStdString();
    EXPECT_TRUE(m_answers.texts.first().endsWith(u" nelze změnit"_s));
    EXPECT_EQ(m_documents->taPokladna.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(m_documents->taPokladna.FieldByName(u"DPHz"_s)->Value(), vat);
    // Its editors are locked alike; a plain document's are not.
    EXPECT_TRUE(EditIn(cash.HeaderBox(), &m_documents->dsPokladna, u"DPHz"_s)->isReadOnly());
    EXPECT_FALSE(CheckIn(cash.HeaderBox(), &m_documents->dsPokladna, u"ZpracovatDPH"_s)->isEnabled());
    StoreCash(u"PR"_s, 100.0);
    cash.ApplySummaryLock();
    EXPECT_FALSE(cash.SummaryLocked());
    EXPECT_FALSE(EditIn(cash.HeaderBox(), &m_documents->dsPokladna, u"DPHz"_s)->isReadOnly());

    AddStatement();
    TfmCBanka& bank = OpenBank();
    ASSERT_TRUE(bank.ShowPage(TDocPage::AllItems));
    ASSERT_TRUE(bank.ItemsReadOnly());
    m_answers.texts.clear();
    EXPECT_FALSE(bank.EditFieldByCalculator(m_documents->taBankaP.FieldByName(u"ZaklDPHz"_s)));
    EXPECT_TRUE(answer->Opened);
    ASSERT_EQ(m_answers.texts.size(), 1);
    EXPECT_TRUE(m_answers.texts.first().endsWith(u" nelze změnit"_s)) << m_answers.texts.first().toStdString();
    EXPECT_EQ(m_documents->taBankaP.State(), TDataSetState::dsBrowse);
    EXPECT_DOUBLE_EQ(m_documents->taBankaP.FieldByName(u"ZaklDPHz"_s)->AsFloat(), 0.0);
}

// An item to be posted ("P") without a kind is painted aqua, each row by its
// own values whichever item is current; in double-entry books an item with
// its kind and both accounts is not.
TEST_P(DocumentWindowCommands, BankItemsInAquaEachByItsOwnValues)
{
    Insert(u"CBANKA.DB"_s,
           {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyVystaveno"_s, u"PocetPolozek"_s, u"KurzMn"_s},
           {u"BU"_s, u"1"_s, u"BU1"_s, QDate(2008, 3, 10), 3, 1});
    const QStringList fields{u"DoklRada"_s,       u"DoklCislo"_s, u"Klic"_s,          u"Text"_s,
                             u"SmerPlatby"_s,     u"Castka"_s,    u"CastkaVlastni"_s, u"KdyUcPripad"_s,
                             u"ZpusobUctovani"_s, u"Druh"_s,      u"UcetMD"_s,        u"UcetD"_s};
    struct TItem {
        const char* Text;
        double Castka;
        const char *Druh, *MD, *D;
        bool Aqua;
    };
    const TItem items[] = {{"Bez druhu", 100.0, "", "", "", true},
                           {"S druhem", 50.0, "PR", "221000", "604000", false},
                           {"Nula", 0.0, "", "", "", false}};
    int klic = 0;
    for (const TItem& i : items)
        Insert(u"CBANKAP.DB"_s, fields,
               {u"BU"_s, u"1"_s, ++klic, QString::fromUtf8(i.Text), u"P"_s, i.Castka, i.Castka, QDate(2008, 3, 10),
                u"P"_s, QString::fromLatin1(i.Druh), QString::fromLatin1(i.MD), QString::fromLatin1(i.D)});
    m_documents->taBanka.Refresh();
    TfmCBanka& w = OpenBank();
    w.show();
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    TFDBGrid* grid = w.FDBGrid2();
    ASSERT_TRUE(grid->OnCalcCellColor);
    for (const TItem& current : items) {
        SCOPED_TRACE(current.Text);
        ASSERT_TRUE(m_documents->taBankaP.Locate(u"Text"_s, QString::fromUtf8(current.Text)));
        for (const TItem& painted : items) {
            SCOPED_TRACE(painted.Text);
            const int row = RowOf(grid, u"Text"_s, QString::fromUtf8(painted.Text));
            ASSERT_GE(row, 0);
            QColor background(Qt::white);
            bool highlighted = false;
            grid->OnCalcCellColor(grid, 0, row, highlighted, false, background);
            EXPECT_EQ(background == QColor(Qt::cyan), painted.Aqua);
        }
    }
    shell::test::SaveScreenshot(&w, u"bank-aqua-items"_s);
}

// The bank window's designed width follows the foreign currencies (659
// with them, 524 without) and a window at its designed size takes it; the
// statement totals lose their caption beside the currency panel; the
// navigator looks up into the list, the items or the item's variable symbol.
TEST_P(DocumentWindowCommands, BankWindowWidthTotalsCaptionAndNavigatorTarget)
{
    AddStatement();
    TfmCBanka& w = OpenBank();
    const auto frame = [&w] { return w.FormWindow()->width() - w.width(); };
    for (const bool foreign : {false, true, false}) {
        SCOPED_TRACE(foreign);
        SetFirma({u"PouzitCiziMeny"_s}, {foreign});
        w.FirmaChanged();
        EXPECT_EQ(w.DesignedWidth() - frame(), foreign ? 659 : 524);
        EXPECT_EQ(w.Width(), w.DesignedWidth());
        EXPECT_EQ(w.bevCelkem()->title(), foreign ? QString() : u" Celkem "_s);
        EXPECT_EQ(!w.paCiziMeny2()->isHidden(), foreign);
    }
    w.show();
    Flush();
    struct TCase {
        TDocPage Page;
        const char* Target;
    };
    for (const TCase& c : {TCase{TDocPage::List, "FDBGrid1"}, TCase{TDocPage::Items, "FDBGrid2"},
                           TCase{TDocPage::Detail, "fedVarSymPolozka"}}) {
        SCOPED_TRACE(c.Target);
        ASSERT_TRUE(w.ShowPage(c.Page));
        QWidget* target = w.GetNavigatorTarget();
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->objectName(), QString::fromLatin1(c.Target));
    }
}

// The tabs' pictures: the cash book's items tab whether the document has
// items and its summary tab whether it is a summary document, the posting
// tabs the posted state; the bank statements' single tab set by the page
// each tab shows; the internal documents' detail tab by their lines.
TEST_P(DocumentWindowCommands, TabImagesFollowThePostedStateAndTheItems)
{
    const auto images = [](TfmCDocWindow& w, bool items) {
        std::vector<int> result;
        const int count = items ? 4 : 5;
        for (int i = 0; i < count; ++i)
            result.push_back(items ? w.GetTab2ImageIndex(i) : w.GetTabImageIndex(i));
        return result;
    };
    StoreCash(u"PR"_s, 100.0);
    const QString plain = m_documents->taPokladna.FieldByName(u"DoklCislo"_s)->AsString();
    NewDocument(QString(), 0.0, u"S"_s);
    m_documents->taPokladna.FieldByName(u"DoklRada"_s)->SetValue(u"PK"_s);
    m_documents->taPokladna.FieldByName(u"SmerPlatby"_s)->SetValue(u"P"_s);
    m_documents->taPokladna.Post();
    const QString summary = m_documents->taPokladna.FieldByName(u"DoklCislo"_s)->AsString();
    AddSummaryItems(*m_documents, {u"Tržba"_s});
    TfmCPokladna& cash = OpenCash();
    SelectSeries(cash, u"PK"_s);
    // A plain document: no items, not posted; then posted.
    ASSERT_TRUE(m_documents->taPokladna.Locate(u"DoklCislo"_s, plain));
    EXPECT_EQ(images(cash, false), (std::vector<int>{-1, 7, 12, -1, -1}));
    EXPECT_EQ(images(cash, true), (std::vector<int>{7, 8, -1, 12}));
    cash.SetPostingMode(false, u"A"_s);
    EXPECT_EQ(images(cash, false)[2], 15);
    // A summary document with its item.
    ASSERT_TRUE(m_documents->taPokladna.Locate(u"DoklCislo"_s, summary));
    ASSERT_TRUE(cash.ShowPage(TDocPage::Items));
    EXPECT_EQ(images(cash, false)[1], 6);
    EXPECT_EQ(images(cash, true), (std::vector<int>{6, 8, -1, 12}));

    // The statement's one item: the items and the detail with items, the
    // items of all statements, the item's posting on the items' pages only.
    for (int firmaId : {data::FirmaAll, m_firma->ID()})
        data::CurrentUser->SetRight(firmaId, 1020, true, 260);
    AddStatement();
    TfmCBanka& bank = OpenBank();
    ASSERT_EQ(bank.TabSet1()->count(), 5);
    EXPECT_EQ(images(bank, false), (std::vector<int>{-1, 6, 8, 10, 12}));
    ASSERT_TRUE(bank.ShowPage(TDocPage::Items));
    for (const auto& [uctovano, image] : {std::pair{"A", 15}, std::pair{"R", 11}}) {
        SCOPED_TRACE(uctovano);
        Execute(u"update %1 set \"Uctovano\" = ?"_s.arg(db::quoteIdentifier(m_shared->requireTable(u"CBANKAP.DB"_s))),
                {QString::fromLatin1(uctovano)});
        m_documents->taBankaP.Refresh();
        EXPECT_EQ(images(bank, false)[4], image);
    }
    ASSERT_TRUE(bank.ShowPage(TDocPage::List));
    EXPECT_EQ(images(bank, false)[4], 12);

    // An internal document without lines.
    AddInternalDocument();
    TfmCIntDokl& internal = OpenInternal();
    SelectSeries(internal, u"ID"_s);
    EXPECT_EQ(images(internal, true), (std::vector<int>{-1, 9, 10, 12}));
}

// Each document window puts its function panel (views, reports,
// functions) under its own bevel, in single-entry books as in double entry;
// where the books hide the bevel (a household's cash book has another
// header) there is no panel.
TEST_P(DocumentWindowCommands, FunctionPanelStandsUnderItsBevel)
{
    for (int firmaId : {data::FirmaAll, m_firma->ID()})
        data::CurrentUser->SetRight(firmaId, 1160, true, data::RightFull);
    struct TCase {
        const char* Kind;
        std::function<shell::TfmAbsDb*()> Open;
        const char* Bevel;
    };
    const TCase cases[] = {
        {"P", [this] { return static_cast<shell::TfmAbsDb*>(&OpenCash()); }, "bevCelkemDetail"},
        {"P", [this] { return static_cast<shell::TfmAbsDb*>(&OpenBank()); }, "bevCelkem"},
        {"P", [this] { return static_cast<shell::TfmAbsDb*>(&OpenInternal()); }, "bevCelkemDetail"},
        {"P",
         [] {
             ShowCDenikForm();
             Flush();
             return static_cast<shell::TfmAbsDb*>(fmCDenik.data());
         },
         "FScrollBox1"},
        {"J", [this] { return static_cast<shell::TfmAbsDb*>(&OpenCash()); }, "bevCelkemDetail"},
        {"J",
         [] {
             ShowCUzavOpForm();
             Flush();
             return static_cast<shell::TfmAbsDb*>(fmCUzavOp.data());
         },
         "bevDPH"},
        {"H",
         [] {
             ShowCDenikForm();
             Flush();
             return static_cast<shell::TfmAbsDb*>(fmCDenik.data());
         },
         "FScrollBoxDU"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Kind) + " " + c.Bevel);
        m_ledger->SetFirmaKind(QString::fromLatin1(c.Kind));
        shell::TfmAbsDb* w = c.Open();
        ASSERT_NE(w, nullptr);
        w->FirmaChanged();
        ExpectFunctionPanelUnder(*w, QString::fromLatin1(c.Bevel));
        shell::FreeForm(w);
        Flush();
    }
    // At its designed size the cash book's header is scrolled so that its
    // totals are out of sight: no panel hangs from them.
    {
        m_ledger->SetFirmaKind(u"P"_s);
        TfmCPokladna& cash = OpenCash();
        cash.show();
        cash.RestoreDefaultSize();
        Flush();
        const QWidget* total = cash.findChild<QWidget*>(u"bevCelkemDetail"_s);
        ASSERT_NE(total, nullptr);
        const QAbstractScrollArea* box = nullptr;
        for (const QWidget* p = total->parentWidget(); p && !box; p = p->parentWidget())
            box = qobject_cast<const QAbstractScrollArea*>(p);
        ASSERT_NE(box, nullptr);
        ASSERT_GT(total->mapTo(box->viewport(), QPoint(total->width(), 0)).x(), box->viewport()->width());
        QPoint corner;
        EXPECT_FALSE(cash.GetFunctionPanelPos(corner));
        shell::TAbsDbFunctionPanel::Of(&cash)->UpdateFunctionPanel();
        EXPECT_FALSE(shell::TAbsDbFunctionPanel::Of(&cash)->isVisibleTo(&cash));
        shell::FreeForm(fmCPokladna);
        Flush();
    }
    // A household's cash book: its header has no such bevel.
    m_ledger->SetFirmaKind(u"H"_s);
    TfmCPokladna& cash = OpenCash();
    cash.show();
    Flush();
    QPoint corner;
    EXPECT_FALSE(cash.GetFunctionPanelPos(corner));
    shell::TAbsDbFunctionPanel::Of(&cash)->UpdateFunctionPanel();
    EXPECT_FALSE(shell::TAbsDbFunctionPanel::Of(&cash)->isVisibleTo(&cash));
}

// At the designed size the internal document line's lowest editors lie
// below the items' area: the detail scrolls so that Tab reaches them in
// sight.
TEST_P(DocumentWindowCommands, InternalLineDetailScrollsToItsLowestEditors)
{
    AddInternalDocument();
    TfmCIntDokl& w = OpenInternal();
    SelectSeries(w, u"ID"_s);
    w.show();
    w.RestoreDefaultSize();
    ASSERT_TRUE(w.ShowPage(TDocPage::Detail));
    QApplication::setActiveWindow(&w);
    Flush();
    QWidget* detail = w.paDetailPolozky();
    ASSERT_NE(w.FScrollBox1(), nullptr);
    ASSERT_TRUE(w.FScrollBox1()->isAncestorOf(detail));
    // The lowest editor that takes the focus, and the first.
    TFDBEdit* lowest = nullptr;
    TFDBEdit* first = nullptr;
    const auto bottom = [detail](QWidget* e) { return e->mapTo(detail, QPoint(0, e->height())).y(); };
    const auto top = [detail](QWidget* e) { return e->mapTo(detail, QPoint(0, 0)).y(); };
    for (TFDBEdit* e : detail->findChildren<TFDBEdit*>()) {
        if (!CanTakeFocus(e) || e->isReadOnly())
            continue;
        if (!lowest || bottom(e) > bottom(lowest))
            lowest = e;
        if (!first || top(e) < top(first))
            first = e;
    }
    ASSERT_NE(lowest, nullptr);
    QWidget* viewport = w.FScrollBox1()->viewport();
    ASSERT_GT(bottom(lowest), viewport->height()) << "the detail fits: nothing to scroll";
    first->setFocus();
    for (int i = 0; i < 80 && QApplication::focusWidget() != lowest; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), lowest);
    const QRect shown(lowest->mapTo(viewport, QPoint(0, 0)), lowest->size());
    EXPECT_TRUE(viewport->rect().contains(shown)) << shown.y() << " of " << viewport->height();
    shell::test::SaveScreenshot(&w, u"internal-line-scrolled"_s);
}

// The statement's two menu commands: "Přepočítat kurz a částky" shows the
// refusal of a statement in the home currency; "Zaktualizovat BÚ v
// adresáři" asks with the partner and the account named, writes nothing on
// No and the item's account on Yes.
TEST_P(DocumentWindowCommands, BankMenuRecalculatesAndWritesTheAddressBook)
{
    for (int firmaId : {data::FirmaAll, m_firma->ID()})
        data::CurrentUser->SetRight(firmaId, data::EntityAdresar, true, data::RightFull);
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s}, {u"ALFA"_s, u"Alfa s.r.o."_s});
    AddStatement();
    Execute(u"update %1 set \"Firma\" = 'ALFA', \"BaUcet\" = '35-123457', \"KodBanky\" = '0100'"_s.arg(
                db::quoteIdentifier(m_shared->requireTable(u"CBANKAP.DB"_s))),
            {});
    TfmCBanka& w = OpenBank();
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    QAction* recalc = w.Command(u"miPrepocitatCastky"_s);
    QAction* address = w.Command(u"miAktualizovatAdrBU"_s);
    ASSERT_TRUE(recalc && address);
    EXPECT_EQ(recalc->text(), u"Přepočítat kurz a částky"_s);
    EXPECT_EQ(address->text(), u"Zaktualizovat BÚ v adresáři"_s);
    const auto stored = [&] {
        return Scalar(u"select coalesce(\"BaUcet\", '') || '/' || coalesce(\"KodBanky\", '') from %1"_s.arg(
                          db::quoteIdentifier(m_shared->requireTable(u"LADRESY.DB"_s))))
            .toString();
    };
    m_answers.texts.clear();
    recalc->trigger();
    EXPECT_EQ(m_answers.texts, QStringList{u"Výpis je veden v domácí měně, kurz ani částky není třeba přepočítat."_s});
    const QString question = u"Zapsat firmě ALFA do adresáře bankovní účet 35-123457/0100?"_s;
    for (const int answer : {IDNO, IDYES}) {
        m_answers.texts.clear();
        m_answers.answers = {answer};
        address->trigger();
        EXPECT_EQ(m_answers.texts, QStringList{question});
        EXPECT_EQ(stored(), answer == IDYES ? u"35-123457/0100"_s : u"/"_s);
    }
}

PELORN_DATA_BOTH_ENGINES(DocumentWindowCommands);

}  // namespace
}  // namespace pelorn::documents::forms
