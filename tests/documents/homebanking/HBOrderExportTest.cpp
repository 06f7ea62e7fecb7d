/*
 * Runs the payment order export on both engines and checks its talk with the user, the bytes of
 * the file and the folder it remembers. The fixture stores an account and an order with two items;
 * Export builds a new exporter over the documents and a scripted user, which logs what it is told
 * and hands out prepared answers. A test alters stored columns by SQL, exports, then compares the
 * log, the folder and the result. The log and the answers live in the fixture, so a test that
 * exports again and compares the whole log has to replace the user object first.
 */
#include "documents/homebanking/QCHBOrderExport.h"

#include "documents/data/PaymentsTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace pelorn::documents::homebanking {
namespace {

using namespace Qt::Literals::StringLiterals;

// The user of the export: its answers and everything it is told.
class ExportUi : public THBOrderExportUi {
public:
    void Info(const QString& text) override { told << u"info: "_s + text; }
    void Error(const QString& text) override { told << u"error: "_s + text; }
    bool Question(const QString& text) override
    {
        // Logged before the answer is looked up, so the question is seen even when no answer was
        // prepared. An empty list answers No, which is how the refusal cases with a question end.
        told << u"question: "_s + text;
        if (answers.empty())
            return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    TNumber AskNumber(const QString&, const QString& label, int initial) override
    {
        told << u"ask: "_s + label;
        // Without a prepared number the suggested one goes back with false in front. That does not
        // stop the export: the overwrite test prepares no number and still reaches the file
        // 25030007.KPC.
        return number ? *number : TNumber{false, initial};
    }
    QString ChooseSaveFile(const QString& folder, const QString& fileName, const QString& filter) override
    {
        told << u"save: "_s + fileName + u" | "_s + filter;
        // An asterisk accepts the offered folder and name, an empty target returns an empty
        // string, and other text is returned as the chosen path.
        return target.isEmpty() ? QString() : (target == u"*"_s ? folder + u'/' + fileName : target);
    }
    void ShowCompanySettings() override { told << u"settings"_s; }
    QStringList told;
    std::deque<bool> answers;
    std::optional<TNumber> number;
    QString target = u"*"_s;
};

// The payment order BU/0007 of the own account 2000145399/0100 with two
// items, the account set for home banking in the ABO format.
class HBOrderExport : public test::PaymentsTest {
protected:
    void SetUp() override
    {
        PaymentsTest::SetUp();
        // A skip or a fatal assertion leaves just the function it is in, so the base SetUp can
        // return without usable data; the inserts must not run then.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_dir.isValid());
        Insert(u"LFIRMAUC.DB"_s,
               {u"NazevUctu"_s, u"BaUcet"_s, u"KodBanky"_s, u"PouzivaHB"_s, u"FormatHB"_s, u"ZkrNazev"_s,
                u"CisloKlienta"_s, u"IntervalOd"_s, u"IntervalDo"_s, u"PevnaCastKlice"_s, u"CisloPobocky"_s,
                u"CestaProPP"_s},
               {u"KB"_s, u"19-2000145399"_s, u"0100"_s, true, u"ABO"_s, u"FIRMA"_s, u"1234567"_s, u"010"_s, u"020"_s,
                u"123456"_s, u"005"_s, m_dir.path() + u"\\PRIKAZY"_s});
        // The account names the folder as \PRIKAZY while the directory on disk is prikazy. The
        // export has to turn the backslash and match the name without regard to case, and the
        // tests expect paths in the lower-case form.
        QDir(m_dir.path()).mkpath(u"prikazy"_s);
        // Due on 26 March 2008, one day after the default time of Export, so a plain export raises
        // no due date question. The total of 1500 is the sum of the items, 1000 and 500.
        Insert(u"CPREPR.DB"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"DatumSpl"_s, u"NazevUctu"_s, u"BaUcet"_s, u"KodBanky"_s,
                u"Celkem"_s, u"Inkaso"_s},
               {u"PU"_s, u"0007"_s, u"PU0007"_s, QDate(2008, 3, 26), u"KB"_s, u"19-2000145399"_s, u"0100"_s, 1500.0,
                false});
        AddItems();
    }
    // The order's two items and its account as the fixture makes them.
    void AddItems()
    {
        Execute(u"delete from %1"_s.arg(db::quoteIdentifier(m_shared->requireTable(u"CPREPRP.DB"_s))), {});
        for (int klic : {1, 2})
            Insert(u"CPREPRP.DB"_s,
                   {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"BaUcet"_s, u"KodBanky"_s, u"Castka"_s, u"VarSym"_s,
                    u"Zprava"_s},
                   {u"PU"_s, u"0007"_s, klic, u"123457"_s, u"0800"_s, klic == 1 ? 1000.0 : 500.0,
                    QString::number(2008000 + klic), u"Žluťoučký|kůň"_s});
    }
    void Reset()
    {
        // Restores the columns and items the refusal cases change; a new case that touches
        // anything else needs its restore here too.
        AddItems();
        SetAccount(u"PouzivaHB"_s, true);
        SetAccount(u"KodBanky"_s, u"0100"_s);
        Execute(
            u"update %1 set \"KodBanky\" = '0100'"_s.arg(db::quoteIdentifier(m_shared->requireTable(u"CPREPR.DB"_s))),
            {});
    }
    bool Export(const QDateTime& now = {QDate(2008, 3, 25), QTime(10, 0)})
    {
        THBOrderExport exporter(*m_documents, m_ui);
        return exporter.ExportToHomebanking(u"PU"_s, u"0007"_s, now, m_exportDir);
    }
    void SetAccount(const QString& field, const QVariant& value)
    {
        // There is no where clause, so the column changes in every account row. The field name
        // goes into the SQL text and is therefore quoted, while the value is bound.
        Execute(u"update %1 set %2 = ?"_s.arg(db::quoteIdentifier(m_shared->requireTable(u"LFIRMAUC.DB"_s)),
                                              db::quoteIdentifier(field)),
                {value});
    }
    QString Folder() const { return m_dir.path() + u"/prikazy"_s; }
    QTemporaryDir m_dir;
    ExportUi m_ui;
    // Handed to the exporter, which replaces it with the folder used once an export succeeds;
    // after a refusal it must still be /tmp.
    QString m_exportDir = u"/tmp"_s;
};

TEST_P(HBOrderExport, WritesTheFileAndKeepsTheFolder)
{
    // The file is expected to carry this 7 together with the CisloPobocky 005 as 007005.
    m_ui.number = THBOrderExportUi::TNumber{true, 7};
    ASSERT_TRUE(Export());
    const QString path = Folder() + u"/25030007.KPC"_s;
    EXPECT_EQ(m_ui.told, (QStringList{u"ask: Číslo účetního souboru (pořadí příkazu k úhradě v rámci dne)"_s,
                                      u"save: 25030007.KPC | Příkazy k úhradě ve formátu ABO (*.KPC *.kpc);;Všechny "
                                      "soubory (*)"_s,
                                      u"info: Export příkazu k úhradě do souboru %1 byl proveden."_s.arg(path)}));
    EXPECT_EQ(m_exportDir, Folder());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("UHL1250308FIRMA"));
    EXPECT_TRUE(bytes.contains("\r\n1 1501 007005 0100\r\n2 000019-2000145399 150000 260308\r\n"));
    // Amounts are in hundredths, so 1000.0 becomes 100000, and the account 123457 is padded to
    // 000000-0000123457. The text is in windows-1250 and has lost the bar that the stored message
    // contains.
    EXPECT_TRUE(bytes.contains("000000-0000123457 100000 2008001 08000000  AV:\x8Elu\x9Dou\xE8k\xFDk\xF9\xF2\r\n"));
    EXPECT_TRUE(bytes.endsWith("3 +\r\n5 +\r\n"));
}

TEST_P(HBOrderExport, Refusals)
{
    const QString dueToday =
        u"question: Příkaz k úhradě s dnešním datem splatnosti již patrně nebude bankou "
        "akceptován. Pokračovat v exportu?"_s;
    // Prepare runs on freshly reset data, and Told has to match the whole log in order, so an
    // extra question fails the case too.
    const struct {
        const char* Name;
        std::function<void()> Prepare;
        QDateTime Now;
        QStringList Told;
    } cases[] = {
        {"no items",
         [this] { Execute(u"delete from %1"_s.arg(db::quoteIdentifier(m_shared->requireTable(u"CPREPRP.DB"_s))), {}); },
         {QDate(2008, 3, 25), QTime(10, 0)},
         {u"info: Příkaz k úhradě neobsahuje žádnou položku, export nelze provést"_s}},
        {"not for home banking",
         [this] { SetAccount(u"PouzivaHB"_s, false); },
         {QDate(2008, 3, 25), QTime(10, 0)},
         {u"info: Není nastaveno použití bankovního účtu KB pro homebanking. Vyplňte parametry pro homebanking v "
          "nastavení %1 a zaškrtněte, že se má účet používat pro homebanking."_s.arg(data::SubjectNounByCase(2))}},
        {"account missing",
         [this] { SetAccount(u"KodBanky"_s, u"0300"_s); },
         {QDate(2008, 3, 25), QTime(10, 0)},
         {u"error: V seznamu bankovních účtů není uveden účet 19-2000145399/0100. Zadejte účet v nastavení %1."_s.arg(
              data::SubjectNounByCase(2)),
          u"settings"_s}},
        {"an item's account fails the check",
         [this] {
             // The number 19 passes the weighted check (1 x 2 + 9 = 11), but the prefix 1 leaves a
             // remainder of 1, so the message must name the prefix.
             Execute(u"update %1 set \"BaUcet\" = '1-19' where \"Klic\" = 2"_s.arg(
                         db::quoteIdentifier(m_shared->requireTable(u"CPREPRP.DB"_s))),
                     {});
         },
         {QDate(2008, 3, 25), QTime(10, 0)},
         {u"ask: Číslo účetního souboru (pořadí příkazu k úhradě v rámci dne)"_s,
          u"info: Chyba při exportu: položka 2 příkazu, účet „1-19“: předčíslí nesplňuje kontrolu modulo 11. Export "
          "nebyl proveden."_s}},
        {"past due date",
         [] {},
         {QDate(2008, 3, 27), QTime(10, 0)},
         {u"question: Datum splatnosti je již prošlé. Pokračovat v exportu?"_s}},
        {"bank 0300 after 18:00",
         [this] {
             // The bank code changes in the account and in the order alike; changing the account
             // alone gives the "account missing" case. The due date equals the day of Now, and
             // 18:00 itself already counts as late.
             SetAccount(u"KodBanky"_s, u"0300"_s);
             Execute(u"update %1 set \"KodBanky\" = '0300'"_s.arg(
                         db::quoteIdentifier(m_shared->requireTable(u"CPREPR.DB"_s))),
                     {});
         },
         {QDate(2008, 3, 26), QTime(18, 0)},
         {dueToday}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        m_ui = ExportUi();
        Reset();
        c.Prepare();
        EXPECT_FALSE(Export(c.Now));
        EXPECT_EQ(m_ui.told, c.Told);
        EXPECT_EQ(m_exportDir, u"/tmp"_s);
        // A refusal leaves no file behind, even when it comes after the file number was asked for.
        EXPECT_TRUE(QDir(Folder()).isEmpty());
    }
    // Bank 0300 before 18:00 asks nothing.
    m_ui = ExportUi();
    // Taken by position, so a case inserted before it would change what is prepared here.
    cases[5].Prepare();
    EXPECT_TRUE(Export({QDate(2008, 3, 26), QTime(17, 59)}));
    EXPECT_FALSE(m_ui.told.contains(dueToday));
}

TEST_P(HBOrderExport, OverwriteQuestionAndTheCommunicationProgram)
{
    const QString path = Folder() + u"/25030007.KPC"_s;
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("puvodni");
    }
    QStringList started;
    // The starter is static and is replaced by one that records and launches nothing. It refers to
    // a local list, so it is removed at the end of the test.
    THBOrderExport::SetProgramStarter([&started](const QString& program, QString&) {
        started << program;
        return true;
    });
    // No keeps the file that was there.
    EXPECT_FALSE(Export());
    EXPECT_TRUE(m_ui.told.contains(u"question: Soubor %1 již existuje, přepsat?"_s.arg(path)));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "puvodni");
    f.close();
    // A program path that names no file starts nothing.
    SetAccount(u"CestaKeKomunikSW"_s, u"/opt/banka/chybi/komunikace"_s);
    m_ui = ExportUi();
    // Answers the overwrite question, as the file from the first part is still there.
    m_ui.answers = {true};
    EXPECT_TRUE(Export());
    EXPECT_TRUE(started.isEmpty());
    // An executable program is named and started.
    const QString program = m_dir.path() + u"/Banka.sh"_s;
    {
        QFile p(program);
        ASSERT_TRUE(p.open(QIODevice::WriteOnly));
        p.write("#!/bin/sh\n");
        p.setPermissions(p.permissions() | QFileDevice::ExeOwner);
    }
    // Stored with a backslash and in capitals, while the file is Banka.sh; the program has to be
    // started under its real name.
    SetAccount(u"CestaKeKomunikSW"_s, m_dir.path() + u"\\BANKA.SH"_s);
    m_ui = ExportUi();
    m_ui.answers = {true};
    EXPECT_TRUE(Export());
    // The list collects over the whole test, so a single entry also shows that the earlier exports
    // started nothing.
    EXPECT_EQ(started, QStringList{program});
    EXPECT_EQ(m_ui.told.last(),
              u"info: Export příkazu k úhradě do souboru %1 byl proveden. Spustí se komunikační "
              "program %2."_s.arg(path, program));
    THBOrderExport::SetProgramStarter({});
}

PELORN_DATA_BOTH_ENGINES(HBOrderExport);

}  // namespace
}  // namespace pelorn::documents::homebanking
