// A bookkeeper's month on the program's real windows, on a fresh
// installation: a double-entry VAT payer of 2008 made by the wizard, a
// partner, issued and received invoices at both rates (prices with and
// without VAT, one changed after saving, a credit note, an advance invoice
// and its final invoice), cash documents settling invoices, a bank
// statement file imported and paired by variable symbol, an internal
// document and the maintenance's recount. After every step the books are
// checked by plain SQL on the company database (BooksAudit), so that a
// failure names the step, the document, the account and the amounts. Runs
// on SQLite files and with the shared data on the PostgreSQL test server.

#include "BooksAudit.h"

#include "data/QDbFirma.h"
#include "shell/StartUpTestSupport.h"

#include "admin/forms/QFPrgsUdrzba.h"
#include "admin/forms/QFUdrzba.h"
#include "company/forms/QFFirmaNastaveni.h"
#include "company/forms/QFFirmaPruvA.h"
#include "company/forms/QFLFirmaUct.h"
#include "company/forms/QFFirmy.h"
#include "data/DataTestSupport.h"
#include "data/QBoFirma.h"
#include "documents/forms/QFCDocWindow.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "invoicing/forms/QFSPrijateDokl.h"
#include "invoicing/forms/QFSVydaneDokl.h"
#include "ledger/forms/QLNavigator.h"
#include "ledger/forms/QFLAdresy.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "shell/QMainCommandsBars.h"
#include "framework/FrameworkTestSupport.h"
#include "documents/forms/QFCDocuments.h"
#include "framework/QFMsgList.h"
#include "framework/QFRecordList.h"
#include "framework/QMainCommandRegistry.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace pelorn::scenario::test {
namespace {

using data::test::Engine;
using documents::forms::TDocPage;
using documents::forms::TfmCDocWindow;
using shell::TfmMain;
using shell::test::Flush;
using shell::test::SaveScreenshot;
using namespace Qt::Literals::StringLiterals;

constexpr int kYear = 2008;
// The company's account at its bank (a number the modulo-11 check accepts).
const QString kAccount = u"2000145399"_s;

// The main window's command by its menu item, run as a click would.
void Command(const QString& name)
{
    const shell::TMainCommandHandler handler = shell::FindMainCommand(name);
    ASSERT_TRUE(handler) << name.toStdString();
    handler();
    Flush();
}

// The record toolbar's button (nbInsert, nbPost, ...) of the main window.
QAction* RecordButton(TfmMain* main, const char* name)
{
    QToolBar* bar = main->CommandBars()->Toolbar(u"barManagerBar4"_s);
    return bar ? bar->findChild<QAction*>(QString::fromLatin1(name)) : nullptr;
}

// The shown data edit of the window bound to Field of Table.
TFDBEdit* EditOf(QWidget* window, dataset::TDataSet& table, const QString& field)
{
    for (TFDBEdit* edit : window->findChildren<TFDBEdit*>())
        if (edit->DataSet() == &table && edit->DataField() == field && edit->isVisibleTo(window))
            return edit;
    return nullptr;
}
TFDBCheckBox* CheckOf(QWidget* window, dataset::TDataSet& table, const QString& field)
{
    for (TFDBCheckBox* box : window->findChildren<TFDBCheckBox*>())
        if (box->DataSet() == &table && box->DataField() == field && box->isVisibleTo(window))
            return box;
    return nullptr;
}

// The text's keys sent one by one with their text (letters with
// diacritics have no key code).
void TypeKeys(QWidget* widget, const QString& text)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}

// Types the text into the edit as a user does: click, select all, type key
// by key (letters with diacritics have no key code), leave with Tab.
void TypeInto(QLineEdit* edit, const QString& text)
{
    // A dialog that closed may leave the main window inactive: the user
    // clicks into it again.
    if (QWidget* top = edit->window(); !top->isActiveWindow()) {
        top->activateWindow();
        (void)QTest::qWaitForWindowActive(top);
    }
    edit->setFocus();
    edit->selectAll();
    TypeKeys(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
    Flush();
}

// While it lives, the first modal dialog of type T that shows is handed to
// Act (polled from the dialog's own event loop); Seen tells whether one was.
template <typename T>
class TWhenModal {
public:
    explicit TWhenModal(std::function<void(T*)> act) : m_act(std::move(act))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
                m_timer.stop();
                m_seen = true;
                m_act(dialog);
            }
        });
        m_timer.start(10);
    }
    bool Seen() const { return m_seen; }

private:
    std::function<void(T*)> m_act;
    QTimer m_timer;
    bool m_seen = false;
};

// One line of an invoice as typed: text, quantity, unit price, VAT rate.
struct TLine {
    QString Text;
    QString Mnozstvi;
    QString Cena;
    QString Sazba;
};

// An invoice as the bookkeeper types it.
struct TInvoice {
    QString Series;
    QString Druh;
    QString Date;  // issued, taxable supply and VAT date
    QString Firma;
    QString Text;
    bool PricesWithVat = false;
    std::vector<TLine> Lines;
    QString VarSym;
    QString TypDPH;  // typed when the kind gives none (an advance invoice)
};

// The month's company on one engine: a fresh installation in the test's
// folder, the program's shared tables and the company's on the server for
// the PostgreSQL run.
class BookkeepersMonth : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        shell::test::EnsureApp();
        ASSERT_TRUE(m_dir.isValid());
        if (GetParam() == Engine::Postgres) {
            if (qEnvironmentVariable("PELORN_TEST_PG").isEmpty()) {
                if (qEnvironmentVariable("CI") == "true"_L1)
                    FAIL() << "PELORN_TEST_PG is not set: the PostgreSQL tests need a server in CI";
                GTEST_SKIP() << "PELORN_TEST_PG is not set";
            }
        }
        // The start-up refuses a program folder in the system's temporary
        // folder: a folder of the test's own stands for that.
        m_previousTmp = qgetenv("TMPDIR");
        ASSERT_TRUE(QDir().mkpath(path(u"systmp"_s)));
        qputenv("TMPDIR", path(u"systmp"_s).toLocal8Bit());
        m_previousName = QCoreApplication::applicationName();
        m_previousSuspended = shell::MenuUpdateSuspended;
        m_previousBoxes = SetMsgBoxHandler(&m_boxes);
        data::InitProgramDir({u"pelorn"_s, path(u"prog"_s)});
        data::SetInstallDir(path(u"install"_s));
        QDir().mkpath(path(u"install"_s));
        data::CreateDataGlobals();
        data::TDisplayHooks hooks;
        hooks.ColorDepth = [] { return 32; };
        data::SetDisplayHooks(std::move(hooks));
        if (GetParam() == Engine::Postgres) {
            m_schema = u"pelorn_mesic_%1"_s.arg(QCoreApplication::applicationPid());
            m_server = std::make_unique<db::Database>(u"PelornGS"_s);
            db::DatabaseOptions options = db::Database::defaultOptions();
            options.create = true;
            m_server->setOptions(options);
            m_server->setServer(qEnvironmentVariable("PELORN_TEST_PG"), m_schema);
            m_server->open();
            data::SetProgramSharedDatabase(m_server.get());
        }
    }
    void TearDown() override
    {
        m_books.reset();
        data::SetDisplayHooks({});
        data::SetProgramSharedDatabase(nullptr);
        data::CloseProgramSharedDatabase();
        data::FreeDataGlobals();
        m_server.reset();
        data::SetProgramDir({});
        data::SetInstallDir({});
        SetMsgBoxHandler(m_previousBoxes);
        QCoreApplication::setApplicationName(m_previousName);
        shell::MenuUpdateSuspended = m_previousSuspended;
        if (m_previousTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_previousTmp);
        if (!m_schema.isEmpty()) {
            db::Database admin;
            admin.setServer(qEnvironmentVariable("PELORN_TEST_PG"), u"public"_s);
            admin.open();
            for (const QString& schema : {m_schema, m_firmaSchema})
                if (!schema.isEmpty())
                    admin.exec(u"drop schema if exists "_s + db::quoteIdentifier(schema) + u" cascade"_s);
        }
    }

    // The installation's folder: the test's own, or the folder that
    // PELORN_SCENARIO_DIR names (a month to look at afterwards in the
    // program itself; it is kept).
    QString path(const QString& relative) const
    {
        const QString kept = qEnvironmentVariable("PELORN_SCENARIO_DIR");
        return QDir(kept.isEmpty() ? m_dir.path() : kept).filePath(relative);
    }
    QString Boxes() const { return m_boxes.texts.join(u'|'); }

    // The whole run: the start-up on the fresh installation, the month in
    // its message loop, the end of the program.
    void RunMonth(const std::function<void(TfmMain*)>& month)
    {
        shell::test::UseBuiltReferenceDatabase(m_previousTmp.isEmpty() ? QDir::tempPath()
                                                                       : QString::fromLocal8Bit(m_previousTmp));
        ASSERT_FALSE(HasFatalFailure());
        shell::TStartUp start;
        start.SetPrinterCheck([] { return true; });
        start.SetLogonPrompt(&m_prompt);
        start.SetMessageLoop([&] {
            TfmMain* main = start.MainForm();
            month(main);
            m_books.reset();
            // Leaving, the program recommends a backup: not now.
            m_boxes.answers.clear();
            m_boxes.answers.push_back(IDNO);
            main->close();
        });
        ASSERT_EQ(start.Start(), shell::TStartUpResult::LoggedOn) << Boxes().toStdString();
        // A dialog the month did not expect would wait for a user forever:
        // after a few seconds it is pictured, named as a failure and closed.
        QTimer guard;
        QPointer<QWidget> seen;
        int ticks = 0;
        QObject::connect(&guard, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal != seen || m_longRun) {
                seen = modal;
                ticks = 0;
                return;
            }
            if (++ticks < 3)
                return;
            SaveScreenshot(modal, u"MesicNecekanyDialog"_s);
            QStringList shown;
            if (auto* list = qobject_cast<shell::TfmMsgList*>(modal))
                shown = list->Messages();
            for (QLabel* label : modal->findChildren<QLabel*>())
                if (label->isVisible() && !label->text().isEmpty())
                    shown << label->text();
            ADD_FAILURE() << "an unexpected dialog stayed open: " << modal->metaObject()->className() << " \""
                          << modal->windowTitle().toStdString() << "\": " << shown.join(u" | "_s).toStdString()
                          << "; boxes: " << Boxes().toStdString();
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
            ticks = 0;
        });
        guard.start(2000);
        start.Run();
        start.Shutdown();
    }

    // The books checked after a step: every broken rule not seen after an
    // earlier step is a failure naming this step.
    void Audit(const QString& step)
    {
        ASSERT_NE(m_books, nullptr);
        TBooksAudit audit(*m_books, kYear);
        for (const TBooksFinding& f : audit.Run()) {
            const QString text = f.Text();
            if (m_reported.contains(text))
                continue;
            m_reported.insert(text);
            ADD_FAILURE() << "after " << step.toStdString() << ": " << text.toStdString();
        }
    }

    // --- the steps --------------------------------------------------------------------------

    // "Soubor > Firmy", the wizard: double-entry books opened on 1.1.2008,
    // a VAT payer, its data shared on the server in the PostgreSQL run; the
    // company opened.
    void CreateCompany(TfmMain* main)
    {
        Command(u"miSFirmy"_s);
        ASSERT_NE(company::fmFirmy, nullptr);
        bool seen = false;
        pelorn::test::WhenModalShown<company::TfmFirmaPruvA>([&](company::TfmFirmaPruvA* wizard) {
            seen = true;
            wizard->SetKind(u"P"_s);
            wizard->bibDalsi->click();
            EXPECT_EQ(wizard->deOtevreni->date(), QDate(kYear, 1, 1));
            wizard->leOznaceni->setText(u"Měsíc"_s);
            wizard->leNazev->setText(u"Účetní měsíc s.r.o."_s);
            wizard->cbPlatceDPH->setChecked(true);
            wizard->cbSitovaData->setChecked(GetParam() == Engine::Postgres);
            for (int i = 0; i < 6 && !wizard->IsClosed(); ++i)
                wizard->bibDalsi->click();
            if (!wizard->IsClosed())
                wizard->bibStorno->click();
        });
        m_boxes.answers.push_back(IDYES);  // "Chcete ji otevřít?"
        // The wizard works for a while creating the tables (longer on a
        // real display): its progress is not a dialog left waiting.
        m_longRun = true;
        company::fmFirmy->btNovy->click();
        Flush();
        m_longRun = false;
        ASSERT_TRUE(seen);
        ASSERT_TRUE(main->IsFirmaOpen()) << Boxes().toStdString();
        shell::FreeForm(company::fmFirmy);
        Flush();
        data::TBoFirma* firma = main->Firma();
        ASSERT_TRUE(firma->IsPU());
        ASSERT_TRUE(firma->PlatDPH());
        m_firmaSchema = firma->SharedSchema();
        ASSERT_EQ(m_firmaSchema.isEmpty(), GetParam() == Engine::Sqlite) << "the company's data on the server";
        m_books = firma->OpenSharedDatabase(true);
        ASSERT_NE(m_books, nullptr);
        SaveScreenshot(main, u"Mesic01Firma"_s);
    }

    // The address book: a new partner typed and stored, with its bank
    // account on the page "Platby" when it has one.
    void AddPartner(TfmMain* main, const QString& code, const QString& name, const QString& baUcet = {},
                    const QString& kodBanky = {})
    {
        Command(u"miKAdresy"_s);
        ledger::TfmLAdresy* adresy = ledger::fmLAdresy;
        ASSERT_NE(adresy, nullptr) << Boxes().toStdString();
        Activate(main, adresy);
        dataset::TDataSet* table = adresy->MainDataSet();
        RecordButton(main, "nbInsert")->trigger();
        Flush();
        ASSERT_EQ(table->State(), dataset::TDataSetState::dsInsert) << Boxes().toStdString();
        TypeInto(adresy->findChild<QLineEdit*>(u"edFirma"_s), code);
        TypeInto(adresy->findChild<QLineEdit*>(u"edNazev"_s), name);
        if (!baUcet.isEmpty()) {
            QWidget* payments = adresy->findChild<QWidget*>(u"tsPlatby"_s);
            ASSERT_NE(payments, nullptr);
            for (QTabWidget* pages : adresy->findChildren<QTabWidget*>())
                if (pages->indexOf(payments) >= 0)
                    pages->setCurrentWidget(payments);
            Flush();
            Type(adresy, *table, u"BaUcet"_s, baUcet);
            Type(adresy, *table, u"KodBanky"_s, kodBanky);
        }
        RecordButton(main, "nbPost")->trigger();
        Flush();
        EXPECT_EQ(table->State(), dataset::TDataSetState::dsBrowse) << Boxes().toStdString();
        SaveScreenshot(main, u"Mesic02Adresar"_s);
        shell::FreeForm(adresy);
        Flush();
    }

    // --- driving a document window ---------------------------------------------------------

    // The data window made the active one of the active main window, so
    // that the focus, Tab and the record toolbar work as for a user.
    static void Activate(TfmMain* main, shell::TfmAbsMdi* window)
    {
        if (!main->isActiveWindow()) {
            main->activateWindow();
            (void)QTest::qWaitForWindowActive(main);
        }
        main->MdiArea()->setActiveSubWindow(window->SubWindow());
        Flush();
        main->UpdateMenus();
    }
    static void SelectSeries(shell::TfmAbsDbNvg& form, const QString& rada)
    {
        for (QTreeWidgetItemIterator it(form.twNavig()); *it; ++it)
            if (ledger::NodeRada(*it) == rada)
                form.twNavig()->setCurrentItem(*it);
        Flush();
    }
    // Types into the window's edit of the field; a missing edit fails the test.
    void Type(QWidget* window, dataset::TDataSet& table, const QString& field, const QString& text)
    {
        TFDBEdit* edit = EditOf(window, table, field);
        ASSERT_NE(edit, nullptr) << "no edit of " << field.toStdString();
        ASSERT_TRUE(edit->isEnabled() && !edit->isReadOnly()) << field.toStdString() << " cannot be typed into";
        TypeInto(edit, text);
    }
    // F9 in the window's edit of the field: the record stored.
    void SaveFrom(QWidget* window, dataset::TDataSet& table, const QString& field)
    {
        QWidget* control = EditOf(window, table, field);
        if (!control)
            control = CheckOf(window, table, field);
        ASSERT_NE(control, nullptr) << "no control of " << field.toStdString();
        control->setFocus();
        QTest::keyClick(control, Qt::Key_F9);
        Flush();
    }
    // A new record of the page's table from the record toolbar.
    void Insert(TfmMain* main, QWidget* grid)
    {
        grid->setFocus();
        Flush();
        main->UpdateMenus();
        QAction* insert = RecordButton(main, "nbInsert");
        ASSERT_NE(insert, nullptr);
        ASSERT_TRUE(insert->isEnabled()) << "Vložit is not offered";
        insert->trigger();
        Flush();
    }
    static bool Editing(dataset::TDataSet& table)
    {
        return table.State() == dataset::TDataSetState::dsInsert || table.State() == dataset::TDataSetState::dsEdit;
    }

    // The invoice typed into its window: the header on the list page, each
    // line inserted on the items page and typed on the item's detail.
    void TypeInvoice(TfmMain* main, TfmCDocWindow& w, const TInvoice& invoice)
    {
        Activate(main, &w);
        SelectSeries(w, invoice.Series);
        ASSERT_TRUE(w.ShowPage(TDocPage::List));
        Insert(main, w.FDBGrid1());
        ASSERT_EQ(w.Header().State(), dataset::TDataSetState::dsInsert) << Boxes().toStdString();
        TFTable& h = w.Header();
        Type(&w, h, u"Druh"_s, invoice.Druh);
        Type(&w, h, u"KdyVyhotUD"_s, invoice.Date);
        Type(&w, h, u"KdyUskutUP"_s, invoice.Date);
        Type(&w, h, u"Firma"_s, invoice.Firma);
        if (!invoice.VarSym.isEmpty())
            Type(&w, h, u"VarSym"_s, invoice.VarSym);
        if (!invoice.Text.isEmpty())
            Type(&w, h, u"Text"_s, invoice.Text);
        if (!invoice.TypDPH.isEmpty())
            Type(&w, h, u"TypDPH"_s, invoice.TypDPH);
        Type(&w, h, u"DatumDPH"_s, invoice.Date);
        if (TFDBCheckBox* prices = CheckOf(&w, h, u"CenySDPH"_s);
            prices && prices->isChecked() != invoice.PricesWithVat)
            prices->click();
        Flush();
        for (const TLine& line : invoice.Lines) {
            const QStringList refused = ShowPageStoring(w, TDocPage::Items);
            ASSERT_EQ(w.CurrentPage(), TDocPage::Items)
                << "the header of the invoice was not stored: " << refused.join(u" | "_s).toStdString();
            Insert(main, w.FDBGrid2());
            ASSERT_EQ(w.Items().State(), dataset::TDataSetState::dsInsert) << Boxes().toStdString();
            ASSERT_TRUE(w.ShowPage(TDocPage::Detail));
            TFTable& p = w.Items();
            Type(&w, p, u"Text"_s, line.Text);
            Type(&w, p, u"Mnozstvi"_s, line.Mnozstvi);
            if (!line.Sazba.isEmpty())
                Type(&w, p, u"SazbaDPH"_s, line.Sazba);
            Type(&w, p, u"JednCena"_s, line.Cena);
            const QStringList lineRefused = Store(&w, p, u"JednCena"_s);
            ASSERT_FALSE(Editing(p)) << "the line " << line.Text.toStdString()
                                     << " was not stored: " << lineRefused.join(u" | "_s).toStdString();
        }
        const QStringList refused = ShowPageStoring(w, TDocPage::List);
        ASSERT_EQ(w.CurrentPage(), TDocPage::List) << refused.join(u" | "_s).toStdString();
    }
    void IssueInvoice(TfmMain* main, const TInvoice& invoice, const QString& picture)
    {
        Command(u"miLVystaveneFaktury"_s);
        invoicing::forms::TfmSVydaneDokl* w = invoicing::forms::fmSVydaneDokl;
        ASSERT_NE(w, nullptr) << Boxes().toStdString();
        TypeInvoice(main, *w, invoice);
        SaveScreenshot(main, picture);
    }
    void ReceiveInvoice(TfmMain* main, const TInvoice& invoice, const QString& picture)
    {
        Command(u"miLPrijateFaktury"_s);
        invoicing::forms::TfmSPrijateDokl* w = invoicing::forms::fmSPrijateDokl;
        ASSERT_NE(w, nullptr) << Boxes().toStdString();
        TypeInvoice(main, *w, invoice);
        SaveScreenshot(main, picture);
    }

    // The stored invoice FV.. has items, so its price mode is locked: the
    // "v cenách s DPH" box stays disabled when the invoice is shown again after
    // its save, and Space on it changes nothing in the database.
    void PriceModeStaysLockedWithItems(TfmMain* main, const QString& doklad)
    {
        invoicing::forms::TfmSVydaneDokl* w = invoicing::forms::fmSVydaneDokl;
        ASSERT_NE(w, nullptr);
        Activate(main, w);
        ASSERT_TRUE(w->ShowPage(TDocPage::List));
        TFTable& h = w->Header();
        ASSERT_TRUE(h.Locate(u"DokladS"_s, doklad)) << doklad.toStdString();
        Flush();
        TFDBCheckBox* prices = CheckOf(w, h, u"CenySDPH"_s);
        ASSERT_NE(prices, nullptr);
        EXPECT_TRUE(prices->isChecked());
        EXPECT_FALSE(prices->isEnabled()) << "the price mode of an invoice with items can be changed";
        QTest::keyClick(prices, Qt::Key_Space);
        Flush();
        db::SqlBuilder q(u"select "_s);
        q.ident(u"CenySDPH"_s).raw(u" from "_s).ident(m_books->requireTable(u"Svfh.DB"_s)).raw(u" where "_s);
        q.append(db::SqlBuilder::equals({u"DokladS"_s}, {doklad}));
        EXPECT_FALSE(Editing(h)) << Boxes().toStdString();
        EXPECT_EQ(m_books->scalar(q).toInt(), 1) << "the price mode of an invoice with items changed";
        SaveScreenshot(main, u"Mesic04bBezDPH"_s);
    }

    // F9 in the field's edit; when the checks refuse, the messages of the
    // discrepancy window are answered with "Opravit" (back to the record)
    // and returned.
    QStringList Store(QWidget* window, dataset::TDataSet& table, const QString& field)
    {
        QStringList shown;
        TWhenModal<shell::TfmMsgList> refusal([&](shell::TfmMsgList* list) {
            shown = list->Messages();
            SaveScreenshot(list, u"MesicNesrovnalosti"_s);
            list->btOpravit->click();
        });
        SaveFrom(window, table, field);
        return shown;
    }
    // Another page of the document window: what is pending on the page left
    // is stored; the checks' refusal is answered as Store does and returned.
    QStringList ShowPageStoring(TfmCDocWindow& w, TDocPage page)
    {
        QStringList shown;
        TWhenModal<shell::TfmMsgList> refusal([&](shell::TfmMsgList* list) {
            shown = list->Messages();
            list->btOpravit->click();
        });
        w.ShowPage(page);
        Flush();
        return shown;
    }
    // Esc on the record: the new or changed record given up.
    void GiveUp(TfmMain* main, dataset::TDataSet& table)
    {
        main->UpdateMenus();
        if (QAction* cancel = RecordButton(main, "nbCancel"); cancel && cancel->isEnabled())
            cancel->trigger();
        else
            table.Cancel();
        Flush();
    }

    // A cash document of the series PO paying an invoice: a new document,
    // its proposed date checked, the date and the kind typed, the paid
    // document typed into "Uhrazovaný doklad" and all its data taken with
    // "Převzít údaje", stored with F9. When the checks refuse what was taken
    // over, the user gives the document up and types it again declining the
    // take-over ("Storno"), then the kind, text and amount.
    void PayInCash(TfmMain* main, const QString& druh, const QString& date, const QString& paid, const QString& text,
                   const QString& amount, const QString& picture)
    {
        Command(u"miLPokladna"_s);
        documents::forms::TfmCPokladna* w = documents::forms::fmCPokladna;
        ASSERT_NE(w, nullptr) << Boxes().toStdString();
        Activate(main, w);
        SelectSeries(*w, u"PO"_s);
        ASSERT_TRUE(w->ShowPage(TDocPage::List));
        TFTable& h = w->Header();
        const auto start = [&] {
            Insert(main, w->FDBGrid1());
            ASSERT_EQ(h.State(), dataset::TDataSetState::dsInsert) << Boxes().toStdString();
        };
        start();
        ASSERT_FALSE(HasFatalFailure());
        const QDate proposed = h.FieldByName(u"KdyVystaveno"_s)->AsDate();
        EXPECT_EQ(proposed.year(), kYear)
            << "a new cash document proposes " << proposed.toString(u"d.M.yyyy"_s).toStdString()
            << ", outside the books of " << kYear;
        Type(w, h, u"KdyVystaveno"_s, date);
        Type(w, h, u"KdyUcPripad"_s, date);
        Type(w, h, u"Druh"_s, druh);
        {
            TWhenModal<shell::TfmRecordList> takeOver([](shell::TfmRecordList* list) {
                SaveScreenshot(list, u"Mesic07PrevzitUdaje"_s);
                EXPECT_EQ(list->btOK->text(), u"&Převzít údaje"_s);
                list->btOK->click();
            });
            Type(w, h, u"DokladS"_s, paid);
            EXPECT_TRUE(takeOver.Seen()) << "no choice of taking over the data of " << paid.toStdString();
        }
        EXPECT_EQ(h.FieldByName(u"Druh"_s)->AsString().toStdString(), druh.toStdString())
            << "taking over the data of " << paid.toStdString() << " replaced the kind of the payment";
        SaveScreenshot(main, picture);
        const QStringList refused = Store(w, h, u"Text"_s);
        if (!Editing(h))
            return;
        ADD_FAILURE() << "the cash document paying " << paid.toStdString()
                      << " with the data taken over cannot be stored: " << refused.join(u" | "_s).toStdString();
        GiveUp(main, h);
        start();
        ASSERT_FALSE(HasFatalFailure());
        Type(w, h, u"KdyVystaveno"_s, date);
        Type(w, h, u"KdyUcPripad"_s, date);
        {
            // "Storno": nothing of the paid document is taken over.
            TWhenModal<shell::TfmRecordList> designation([](shell::TfmRecordList* list) { list->btCancel->click(); });
            Type(w, h, u"DokladS"_s, paid);
            EXPECT_TRUE(designation.Seen());
        }
        Type(w, h, u"Druh"_s, druh);
        Type(w, h, u"Text"_s, text);
        Type(w, h, u"CastkaVlastni"_s, amount);
        const QStringList again = Store(w, h, u"Text"_s);
        EXPECT_FALSE(Editing(h)) << "the cash document paying " << paid.toStdString()
                                 << " cannot be stored with its designation alone: "
                                 << again.join(u" | "_s).toStdString();
        if (Editing(h))
            GiveUp(main, h);
    }

    // Types the text into the grid's cell of the field in its current row:
    // the column chosen, Space opens the cell's editor, the text typed, Tab.
    void TypeInGrid(TFDBGrid* grid, const QString& field, const QString& text)
    {
        int column = -1;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (grid->ColumnField(c) && grid->ColumnField(c)->FieldName() == field)
                column = c;
        ASSERT_GE(column, 0) << "no column " << field.toStdString();
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(grid->currentIndex().row(), column));
        QTest::keyClick(grid, Qt::Key_Space);
        QLineEdit* editor = nullptr;
        for (QLineEdit* e : grid->findChildren<QLineEdit*>())
            if (e->isVisible())
                editor = e;
        ASSERT_NE(editor, nullptr) << "no cell editor of " << field.toStdString();
        editor->selectAll();
        TypeKeys(editor, text);
        QTest::keyClick(editor, Qt::Key_Tab);
        Flush();
    }

    // "Nastavení firmy", "Bankovní účty": the company's account at its bank,
    // the bank series BV and the home-banking format of its statements.
    void AddBankAccount(TfmMain* main)
    {
        Command(u"miYNastaveniFirmy"_s);
        company::TfmFirmaNastaveni* settings = company::fmFirmaNastaveni;
        ASSERT_NE(settings, nullptr) << Boxes().toStdString();
        Activate(main, settings);
        auto* page = static_cast<company::TfmLFirmaUct*>(settings->PageByCaption(u"Bankovní účty"_s));
        ASSERT_NE(page, nullptr);
        settings->pcStranky->setCurrentWidget(page);
        Flush();
        page->btNovy->click();
        Flush();
        dataset::TDataSet& ucty = *page->FDBGridUcty->DataSet();
        ASSERT_EQ(ucty.State(), dataset::TDataSetState::dsInsert) << Boxes().toStdString();
        TypeInGrid(page->FDBGridUcty, u"NazevUctu"_s, u"Běžný účet"_s);
        TypeInGrid(page->FDBGridUcty, u"BaUcet"_s, kAccount);
        TypeInGrid(page->FDBGridUcty, u"KodBanky"_s, u"0800"_s);
        TypeInGrid(page->FDBGridUcty, u"DoklRada"_s, u"BV"_s);
        // The format is chosen from the list of the formats the import reads.
        const int abo = page->cbFormatHB->findData(u"ABO"_s);
        ASSERT_GT(abo, 0) << "ABO is not offered";
        page->cbFormatHB->setCurrentIndex(abo);
        emit page->cbFormatHB->activated(abo);
        Flush();
        // The in-place check boxes of the grid are drawn, not widgets a key
        // reaches offscreen: the flags are set on the row the grid edits. The
        // account is the company's main one (issued invoices name it) and
        // its statements come by home banking.
        ucty.FieldByName(u"Hlavni"_s)->SetAsBoolean(true);
        ucty.FieldByName(u"PouzivaHB"_s)->SetAsBoolean(true);
        SaveScreenshot(settings, u"Mesic10BankovniUcet"_s);
        page->btUlozit->click();
        Flush();
        EXPECT_EQ(ucty.State(), dataset::TDataSetState::dsBrowse) << Boxes().toStdString();
        shell::FreeForm(settings);
        Flush();
    }

    // The statement file of the bank: the layout of a real ABO export (its
    // header and item records), the company's account, the statement of
    // 14.3.2008 and its credit items paying the documents by their variable
    // symbols; windows-1250, CR LF. The real file's header carries an account
    // name two columns longer than its field, so every field of the header,
    // the signs of the balances and turnovers included, is put in its column.
    QString WriteStatementFile(const std::vector<std::pair<QString, double>>& credits)
    {
        QFile real(QStringLiteral(PELORN_SCENARIO_BANKFILES "/spojenet_basic_format.abo"));
        EXPECT_TRUE(real.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = real.readAll().split('\n');
        QByteArray head = lines.value(0).trimmed().leftJustified(128, ' ', true);
        const QByteArray itemLayout = lines.value(1).trimmed().leftJustified(128, ' ');
        const auto put = [](QByteArray& line, int from, int width, const QByteArray& value, char fill) {
            line.replace(from - 1, width, value.rightJustified(width, fill, true));
        };
        const auto haler = [](double amount) { return QByteArray::number(qRound64(amount * 100)); };
        double total = 0;
        for (const auto& credit : credits)
            total += credit.second;
        put(head, 4, 16, kAccount.toLatin1(), '0');
        put(head, 20, 20, QByteArray("Ucetni mesic s.r.o.").leftJustified(20, ' '), ' ');
        put(head, 40, 6, "290208", '0');
        put(head, 46, 14, "0", '0');
        put(head, 61, 14, haler(total), '0');
        put(head, 76, 14, "0", '0');
        put(head, 91, 14, haler(total), '0');
        put(head, 106, 3, "001", '0');
        put(head, 109, 6, "140308", '0');
        for (const int sign : {60, 75, 90, 105})
            put(head, sign, 1, "+", '+');
        put(head, 115, 14, QByteArray(14, ' '), ' ');
        QByteArray file = head + "\r\n";
        int number = 1;
        for (const auto& [varSym, amount] : credits) {
            QByteArray item = itemLayout;
            put(item, 4, 16, kAccount.toLatin1(), '0');
            put(item, 20, 16, "190000987618", '0');  // the buyer's 19-987618
            put(item, 36, 13, QByteArray::number(number++), '0');
            put(item, 49, 12, haler(amount), '0');
            put(item, 61, 1, "2", '0');  // a credit item
            put(item, 62, 10, varSym.toLatin1(), '0');
            put(item, 72, 10, "0100000308", '0');  // the buyer's bank, constant symbol 0308
            put(item, 92, 6, "140308", '0');
            put(item, 98, 20, QByteArray("Odberatel a.s.").leftJustified(20, ' '), ' ');
            put(item, 119, 4, "0203", '0');  // CZK
            put(item, 123, 6, "140308", '0');
            file += item + "\r\n";
        }
        const QString path = this->path(u"vypisy/14030801.gpc"_s);
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file);
        return path;
    }

    // The bank statements window: the series BV chosen, "Import" of the
    // statement file chosen in the file dialog.
    void ImportStatement(TfmMain* main, const QString& file)
    {
        Command(u"miLBanka"_s);
        documents::forms::TfmCBanka* w = documents::forms::fmCBanka;
        ASSERT_NE(w, nullptr) << Boxes().toStdString();
        Activate(main, w);
        SelectSeries(*w, u"BV"_s);
        m_boxes.texts.clear();
        TWhenModal<QFileDialog> choose([&](QFileDialog* dialog) {
            dialog->selectFile(file);
            static_cast<QDialog*>(dialog)->accept();
        });
        w->btImportHB()->click();
        Flush();
        EXPECT_TRUE(choose.Seen()) << "no file dialog; " << Boxes().toStdString();
        EXPECT_TRUE(m_boxes.texts.contains(u"Import ukončen, souborů: vybráno 1, zpracováno 1"_s))
            << Boxes().toStdString();
        w->ShowPage(TDocPage::Items);
        SaveScreenshot(main, u"Mesic12Banka"_s);
        w->ShowPage(TDocPage::List);
    }

    // The final invoice of the delivery: its line typed, then "Vybrat
    // uhrazené zálohy" of its Functions menu deducts the buyer's advance paid
    // by the bank, chosen in the list of payments.
    void FinalInvoice(TfmMain* main, const TInvoice& invoice)
    {
        IssueInvoice(main, invoice, u"Mesic13Vyuctovani"_s);
        if (HasFatalFailure())
            return;
        invoicing::forms::TfmSVydaneDokl* w = invoicing::forms::fmSVydaneDokl;
        QAction* deduct = w->Command(u"miVybratZalohy"_s);
        ASSERT_NE(deduct, nullptr);
        w->UpdateCommands();
        ASSERT_TRUE(deduct->isEnabled()) << "Vybrat uhrazené zálohy is not offered";
        TWhenModal<shell::TfmRecordList> payments([](shell::TfmRecordList* list) {
            SaveScreenshot(list, u"Mesic13aUhradyZaloh"_s);
            list->btOK->click();
        });
        deduct->trigger();
        Flush();
        EXPECT_TRUE(payments.Seen()) << "no list of paid advances; " << Boxes().toStdString();
        EXPECT_GT(w->Items().RecordCount(), int(invoice.Lines.size()))
            << "no deduction of the advance; " << Boxes().toStdString();
        w->ShowPage(TDocPage::Items);
        SaveScreenshot(main, u"Mesic13bOdpocetZalohy"_s);
        EXPECT_TRUE(w->ShowPage(TDocPage::List)) << Boxes().toStdString();
        EXPECT_FALSE(Editing(w->Header())) << Boxes().toStdString();
    }

    // An internal document: the accounts typed, then the kind chosen for the
    // document's statistics; the document keeps the typed accounts.
    void InternalDocument(TfmMain* main)
    {
        Command(u"miLInterniDoklady"_s);
        documents::forms::TfmCIntDokl* w = documents::forms::fmCIntDokl;
        ASSERT_NE(w, nullptr) << Boxes().toStdString();
        Activate(main, w);
        SelectSeries(*w, u"ID"_s);
        ASSERT_TRUE(w->ShowPage(TDocPage::List));
        Insert(main, w->FDBGrid1());
        TFTable& h = w->Header();
        ASSERT_EQ(h.State(), dataset::TDataSetState::dsInsert) << Boxes().toStdString();
        Type(w, h, u"KdyVystaveno"_s, u"31.3.2008"_s);
        Type(w, h, u"KdyUcPripad"_s, u"31.3.2008"_s);
        Type(w, h, u"Text"_s, u"Nájemné za březen, předpis"_s);
        Type(w, h, u"UcetMD"_s, u"518"_s);
        Type(w, h, u"UcetD"_s, u"379"_s);
        // The kind's accounts differ from those typed: the program asks
        // before replacing them, and the user keeps his own.
        m_boxes.texts.clear();
        m_boxes.answers.clear();
        m_boxes.answers.push_back(IDNO);
        Type(w, h, u"Druh"_s, u"OZAV"_s);
        EXPECT_TRUE(m_boxes.texts.contains(u"Nastavit účty podle druhu účtování?"_s)) << Boxes().toStdString();
        m_boxes.answers.clear();
        Type(w, h, u"CastkaVlastni"_s, u"4500"_s);
        SaveScreenshot(main, u"Mesic14InterniDoklad"_s);
        const QStringList refused = Store(w, h, u"Text"_s);
        EXPECT_FALSE(Editing(h)) << "the internal document was not stored: " << refused.join(u" | "_s).toStdString();
        if (Editing(h))
            GiveUp(main, h);
        db::SqlBuilder q(u"select "_s);
        q.identList({u"UcetMD"_s, u"UcetD"_s}).raw(u" from "_s).ident(m_books->requireTable(u"CIntdokl.DB"_s));
        db::Statement st = m_books->prepare(q);
        ASSERT_TRUE(st.next()) << "no internal document stored";
        EXPECT_EQ((st.text(0).trimmed() + u'/' + st.text(1).trimmed()).toStdString(), "518/379")
            << "choosing the kind replaced the accounts typed on the internal document";
    }

    // "Údržba dat" of the open company with its recount: the data windows
    // closed, the company's item ticked, OK; the protocol closed.
    void Maintenance(TfmMain* main)
    {
        bool ran = false;
        TWhenModal<admin::TfmUdrzba> options([&](admin::TfmUdrzba* window) {
            SaveScreenshot(window, u"Mesic15Udrzba"_s);
            int companies = 0;
            for (int row = 1; row < window->cklbObsah->count(); ++row)
                if (window->cklbObsah->item(row)->checkState() == Qt::Checked)
                    ++companies;
            EXPECT_EQ(companies, 1) << "the open company is the one ticked";
            EXPECT_TRUE(window->fckVypoctyKontrolaZaznamu->isChecked());
            ran = true;
            window->btOK->click();
        });
        // The audit's own connection would be another station using the
        // data, which the maintenance rightly waits for: it is closed.
        m_books.reset();
        m_boxes.texts.clear();
        m_longRun = true;
        // The run's window with its protocol, closed by the user at the end.
        QString protocol;
        QTimer finished;
        TWhenModal<admin::TfmPrgsUdrzba> progress([&](admin::TfmPrgsUdrzba* window) {
            QObject::connect(&finished, &QTimer::timeout, window, [&finished, &protocol, window] {
                if (!window->Finished())
                    return;
                finished.stop();
                protocol = window->laUdrzbaStatus1->text() + u'\n' + window->laUdrzbaStatus2->text() + u'\n' +
                           window->rePrubeh->toPlainText();
                SaveScreenshot(window, u"Mesic15aProtokol"_s);
                window->btStornoOK->click();
            });
            finished.start(50);
        });
        Command(u"miYUdrzbaDat"_s);
        m_longRun = false;
        EXPECT_TRUE(ran) << Boxes().toStdString();
        EXPECT_TRUE(progress.Seen());
        // The run checked every table and record of the books and found
        // them sound.
        EXPECT_FALSE(protocol.contains(u"Nemohu"_s)) << protocol.toStdString();
        EXPECT_FALSE(protocol.contains(u"chyby:"_s) || protocol.contains(u"varování:"_s)) << protocol.toStdString();
        ASSERT_TRUE(main->IsFirmaOpen()) << Boxes().toStdString();
        m_books = main->Firma()->OpenSharedDatabase(true);
        SaveScreenshot(main, u"Mesic16PoUdrzbe"_s);
        EXPECT_TRUE(main->IsFirmaOpen()) << Boxes().toStdString();
    }

    QTemporaryDir m_dir{QDir::tempPath() + u"/mesic-XXXXXX"_s};
    shell::test::ScriptedBoxes m_boxes;
    TMsgBoxHandler* m_previousBoxes = nullptr;
    shell::test::TestPrompt m_prompt;
    QString m_previousName;
    QByteArray m_previousTmp;
    bool m_previousSuspended = false;
    std::unique_ptr<db::Database> m_server;
    QString m_schema, m_firmaSchema;
    std::unique_ptr<db::Database> m_books;  // the company's shared database, read by the audit
    QSet<QString> m_reported;
    bool m_longRun = false;  // a window that works for a while is open (the maintenance's run)
};

TEST_P(BookkeepersMonth, BooksFollowTheDocumentsThroughTheMonth)
{
    RunMonth([&](TfmMain* main) {
        CreateCompany(main);
        if (HasFatalFailure())
            return;
        Audit(u"the new company"_s);
        // The buyer's account: a credit note names it for the money returned.
        AddPartner(main, u"ODBER"_s, u"Odběratel a.s."_s, u"19-987618"_s, u"0100"_s);
        Audit(u"the partner"_s);
        AddPartner(main, u"DODAV"_s, u"Dodavatel s.r.o."_s);
        Audit(u"the supplier"_s);
        // The company's account at its bank before the first invoice: an
        // issued invoice paid by transfer names it.
        AddBankAccount(main);
        Audit(u"the company's bank account"_s);
        // Prices without VAT: 1 000 + 190 at 19 %, 500 + 45 at 9 %.
        IssueInvoice(main,
                     {u"FV"_s,
                      u"FAV"_s,
                      u"3.3.2008"_s,
                      u"ODBER"_s,
                      u"Prodej zboží a služeb"_s,
                      false,
                      {{u"Zboží A"_s, u"10"_s, u"100"_s, u"19"_s}, {u"Služba B"_s, u"2"_s, u"250"_s, u"9"_s}},
                      u"2008001"_s,
                      {}},
                     u"Mesic03FakturaVydana"_s);
        Audit(u"the issued invoice FV0001"_s);
        // Prices with VAT, no text of its own: 1 190 and 109.
        IssueInvoice(main,
                     {u"FV"_s,
                      u"FAV"_s,
                      u"5.3.2008"_s,
                      u"ODBER"_s,
                      {},
                      true,
                      {{u"Zboží C"_s, u"1"_s, u"1190"_s, u"19"_s}, {u"Služba D"_s, u"1"_s, u"109"_s, u"9"_s}},
                      u"2008002"_s,
                      {}},
                     u"Mesic04FakturaSDPH"_s);
        Audit(u"the issued invoice FV0002 with prices with VAT"_s);
        PriceModeStaysLockedWithItems(main, u"FV0002"_s);
        Audit(u"FV0002 after the locked price mode"_s);
        ReceiveInvoice(main,
                       {u"FP"_s,
                        u"FAP"_s,
                        u"4.3.2008"_s,
                        u"DODAV"_s,
                        u"Nákup materiálu a služeb"_s,
                        false,
                        {{u"Materiál E"_s, u"4"_s, u"200"_s, u"19"_s}, {u"Služba F"_s, u"1"_s, u"300"_s, u"9"_s}},
                        u"7700123"_s,
                        {}},
                       u"Mesic05FakturaPrijata"_s);
        Audit(u"the received invoice FP0001"_s);
        // Two pieces of Zboží A returned: a credit note of -200 - 38.
        IssueInvoice(main,
                     {u"DV"_s,
                      u"FAV"_s,
                      u"7.3.2008"_s,
                      u"ODBER"_s,
                      u"Dobropis k FV0001"_s,
                      false,
                      {{u"Vrácené zboží A"_s, u"-2"_s, u"100"_s, u"19"_s}},
                      u"2008201"_s,
                      {}},
                     u"Mesic06Dobropis"_s);
        Audit(u"the credit note DV0001"_s);
        PayInCash(main, u"UHV"_s, u"10.3.2008"_s, u"FV0001"_s, u"Úhrada FV0001"_s, u"1735"_s,
                  u"Mesic08PokladnaPrijem"_s);
        Audit(u"the cash receipt paying FV0001"_s);
        PayInCash(main, u"UHP"_s, u"11.3.2008"_s, u"FP0001"_s, u"Úhrada FP0001"_s, u"1279"_s,
                  u"Mesic09PokladnaVydej"_s);
        Audit(u"the cash payment of FP0001"_s);
        // An advance invoice of 5 000 + 950 VAT (a received advance is taxed
        // when paid), paid by the bank.
        IssueInvoice(main,
                     {u"ZV"_s,
                      u"ZFAV"_s,
                      u"12.3.2008"_s,
                      u"ODBER"_s,
                      u"Záloha na dodávku"_s,
                      false,
                      {{u"Záloha na dodávku"_s, u"1"_s, u"5000"_s, u"19"_s}},
                      u"2008101"_s,
                      u"UT"_s},
                     u"Mesic11Zalohova"_s);
        Audit(u"the advance invoice ZV0001"_s);
        // FV0002 in full (1 534.91 rounded to whole crowns), the advance ZV0001.
        ImportStatement(main, WriteStatementFile({{u"2008002"_s, 1535.0}, {u"2008101"_s, 5950.0}}));
        Audit(u"the bank statement paying FV0002 and ZV0001"_s);
        FinalInvoice(main, {u"FV"_s,
                            u"FAV"_s,
                            u"17.3.2008"_s,
                            u"ODBER"_s,
                            u"Dodávka zboží"_s,
                            false,
                            {{u"Dodávka zboží"_s, u"1"_s, u"10000"_s, u"19"_s}},
                            u"2008003"_s,
                            {}});
        Audit(u"the final invoice FV0003 with the advance deducted"_s);
        InternalDocument(main);
        Audit(u"the internal document"_s);
        Maintenance(main);
        Audit(u"the maintenance's recount"_s);
    });
}

PELORN_DATA_BOTH_ENGINES(BookkeepersMonth);

}  // namespace
}  // namespace pelorn::scenario::test
