#include "documents/homebanking/QCHBImport.h"
#include "documents/homebanking/QCHBPostalImport.h"

#include "documents/bankfiles/HBFileLayouts.h"
#include "documents/data/PaymentsTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <optional>

namespace pelorn::documents::homebanking {
namespace {

using namespace Qt::Literals::StringLiterals;
using bankfiles::test::Record;

// The user of the import: the files it chooses, its answer to the
// re-import question and everything it is told.
class TestUi : public THBImportUi {
public:
    QStringList ChooseFiles(const QString& folder, const QString& filter) override
    {
        dialogs << folder + u'|' + filter;
        return files;
    }
    bool ConfirmReimport(const QString& text) override
    {
        questions << text;
        return reimport;
    }
    bool ConfirmUnreconciled(const QString& text) override
    {
        unreconciled << text;
        return importUnreconciled;
    }
    void Error(const QString& text) override { errors << text; }
    void Info(const QString& text) override { infos << text; }
    QStringList files, dialogs, questions, unreconciled, errors, infos;
    bool reimport = false, importUnreconciled = false;
};

// The series "BU" (account 221000 of the chart) is the statement series of
// the own account 1234567890, read as ABO; imported files move to a folder.
class HBImport : public test::PaymentsTest {
protected:
    void SetUp() override
    {
        PaymentsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (int firmaId : {data::FirmaAll, m_firma->ID()}) {
            data::CurrentUser->SetRight(firmaId, 1020, true, data::RightFull);
            data::CurrentUser->SetRight(firmaId, 1020, true, 260);
        }
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(u"vypisy/Presunute"_s);
        Insert(u"LFIRMAUC.DB"_s,
               {u"NazevUctu"_s, u"BaUcet"_s, u"KodBanky"_s, u"PouzivaHB"_s, u"FormatHB"_s, u"DoklRada"_s,
                u"CestaKVypisu"_s, u"PresunoutVypisPoZprac"_s, u"CestaProPresunVypisu"_s},
               {u"BU"_s, u"1234567890"_s, u"0300"_s, true, u"ABO"_s, u"BU"_s, m_dir.path() + u"\\VYPISY"_s, true,
                m_dir.path() + u"\\vypisy\\presunute"_s});
        SetNextNumber(u"08005"_s);
    }
    void SetNextNumber(const QString& next)
    {
        Execute(u"update %1 set \"PristiCislo\" = ? where \"Rada\" = ?"_s.arg(
                    db::quoteIdentifier(m_shared->requireTable(u"LDOKLADY.DB"_s))),
                {next, u"BU"_s});
        m_ledger->taDoklRady.Refresh();
    }
    void SetFormat(const QString& format)
    {
        Execute(u"update %1 set \"FormatHB\" = ? where \"DoklRada\" = ?"_s.arg(
                    db::quoteIdentifier(m_shared->requireTable(u"LFIRMAUC.DB"_s))),
                {format, u"BU"_s});
    }
    // A file in the statement folder.
    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.path() + u"/vypisy/"_s + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // An ABO statement of the account: number, date and its movements
    // (amount, code, variable symbol, text); its balances and turnovers
    // those of its movements from an old balance of 0, unless Figures
    // gives the header's own (old balance, new balance, debit, credit).
    struct TMove {
        double Castka;
        QString Code, VS, Text;
        QString Date = u"240308"_s;  // the movement's date, DDMMYY
        QString Currency = {};       // the ISO number at 119-122
    };
    static QByteArray Abo(const QString& number, const QString& account, const std::vector<TMove>& moves,
                          const QString& date = u"250308"_s, std::optional<std::array<double, 4>> figures = {})
    {
        if (!figures) {
            double debit = 0.0, credit = 0.0;
            for (const TMove& m : moves)
                (m.Code == u"1"_s || m.Code == u"5"_s ? debit : credit) += m.Castka;
            figures = std::array<double, 4>{0.0, credit - debit, debit, credit};
        }
        using bankfiles::test::AboFigure;
        QStringList lines{Record({{1, 3, u"074"_s},
                                  {4, 16, account},
                                  {20, 20, u"Firma"_s},
                                  {40, 6, u"240308"_s},
                                  {46, 15, AboFigure((*figures)[0], false)},
                                  {61, 15, AboFigure((*figures)[1], false)},
                                  {76, 15, AboFigure((*figures)[2], true)},
                                  {91, 15, AboFigure((*figures)[3], true)},
                                  {106, 3, number},
                                  {109, 6, date}})};
        for (const TMove& m : moves)
            lines << Record({{1, 3, u"075"_s},
                             {4, 16, account},
                             {20, 16, u"0000000987654321"_s},
                             {49, 12, bankfiles::test::Hundredths(m.Castka, 12)},
                             {61, 1, m.Code},
                             {62, 10, m.VS, true, u'0'},
                             {74, 4, u"0100"_s},
                             {98, 20, m.Text},
                             {119, 4, m.Currency},
                             {123, 6, m.Date}});
        return bankfiles::test::FileBytes(lines);
    }
    static QString Own() { return u"0000001234567890"_s; }
    // What the company holds that an import moves.
    QString State()
    {
        return u"statements %1, items %2, lines %3, FV1 paid %4, next %5, credit %6"_s.arg(Rows(u"CBANKA.DB"_s))
            .arg(Rows(u"CBANKAP.DB"_s))
            .arg(Rows(u"CDENIK.DB"_s))
            .arg(Paid(u"1"_s, u"Uhrazeno"_s))
            .arg(Scalar(u"select \"PristiCislo\" from %1 where \"Rada\" = 'BU'"_s.arg(
                            db::quoteIdentifier(m_shared->requireTable(u"LDOKLADY.DB"_s))))
                     .toString())
            .arg(Series(u"Prijem"_s, u"BU"_s));
    }
    void Run(const QStringList& files)
    {
        m_ui.files = files;
        THBImport import(*m_documents, m_ui);
        QString importDir = u"/tmp"_s;
        import.ImportHB(u"BU"_s, importDir);
    }
    QString Moved(const QString& name) { return m_dir.path() + u"/vypisy/Presunute/"_s + name; }

    QTemporaryDir m_dir;
    TestUi m_ui;
};

TEST_P(HBImport, WritesStatementsPaymentsPostingsNumberAndTotals)
{
    const QString path =
        WriteFile(u"25030012.GPC"_s,
                  Abo(u"012"_s, Own(),
                      {{1210.0, u"2"_s, u"2008001"_s, u"Žluťoučký kůň"_s}, {300.0, u"1"_s, QString(), u"Nájem"_s}}));
    Run({path});
    EXPECT_TRUE(m_ui.errors.isEmpty()) << m_ui.errors.join(u'\n').toStdString();
    EXPECT_EQ(m_ui.dialogs, QStringList{m_dir.path() + u"/vypisy|Výpisy z účtů ve formátu ABO (*.GPC *.gpc);;Všechny "
                                                       "soubory (*)"_s});
    ASSERT_EQ(m_ui.infos.size(), 1);
    EXPECT_EQ(m_ui.infos.first(),
              u"Import ukončen, souborů: vybráno 1, zpracováno 1\r\n\r\nSoubor 25030012.GPC byl po "
              "importu přesunut do %1."_s.arg(m_dir.path() + u"/vypisy/presunute"_s));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QFile::exists(Moved(u"25030012.GPC"_s)));
    // Next number 08005 and the statement's 012 give 08012; the series moves past it.
    EXPECT_EQ(Rows(u"CBANKA.DB"_s, u"\"Doklad\" = 'BU08012' and \"Poznamka\" = '25030012.GPC'"_s), 1);
    EXPECT_EQ(State(), u"statements 1, items 2, lines %1, FV1 paid 1210, next 08013, credit 1210"_s.arg(
                           Rows(u"CDENIK.DB"_s, u"\"DoklCislo\" = '08012'"_s)));
    EXPECT_GE(Rows(u"CDENIK.DB"_s, u"\"DoklCislo\" = '08012'"_s), 1);
    EXPECT_DOUBLE_EQ(
        Scalar(u"select \"CelkemDebet\" from %1"_s.arg(db::quoteIdentifier(m_shared->requireTable(u"CBANKA.DB"_s))))
            .toDouble(),
        300.0);
    EXPECT_EQ(
        Scalar(u"select \"PocetPolozek\" from %1"_s.arg(db::quoteIdentifier(m_shared->requireTable(u"CBANKA.DB"_s))))
            .toInt(),
        2);
    EXPECT_EQ(Rows(u"CBANKAP.DB"_s, u"\"DokladS\" = 'FV1' and \"VarSym\" = '2008001' and \"ZpusobUctovani\" = 'A'"_s),
              1);
    EXPECT_EQ(Rows(u"CBANKAP.DB"_s, u"\"Text\" = 'Nájem' and \"ZpusobUctovani\" = 'P'"_s), 1);
    EXPECT_TRUE(m_answers.texts.isEmpty()) << m_answers.texts.join(u'\n').toStdString();
}

// A file that fails leaves the company as it was and stays where it is.
TEST_P(HBImport, AFailedFileLeavesNothing)
{
    const std::vector<TMove> moves{{1210.0, u"2"_s, u"2008001"_s, u"Platba"_s},
                                   {300.0, u"1"_s, QString(), u"Nájem"_s},
                                   {10.0, u"2"_s, QString(), u"Úrok"_s}};
    Insert(u"CBANKA.DB"_s, {u"Doklad"_s, u"DoklRada"_s, u"DoklCislo"_s, u"KdyVystaveno"_s},
           {u"BU08044"_s, u"BU"_s, u"08044"_s, QDate(2008, 3, 1)});
    const struct {
        const char* Name;
        QByteArray File;
        int FailAt;
        QString Error;
    } cases[] = {
        {"bad line", Abo(u"012"_s, Own(), moves).replace("0000001210", "00000012x0"), 0,
         u"Chyba při importu výpisu. řádek 2: Chybná částka „00000012x000“\r\n(importovaný soubor:F.GPC)"_s},
        {"failure at the third item", Abo(u"012"_s, Own(), moves), 3,
         u"Chyba při zpracování importovaného výpisu. Chyba při importu : zkouška\r\n(importovaný soubor:F.GPC)"_s},
        {"number in use", Abo(u"044"_s, Own(), moves), 0,
         u"Chyba při zpracování importovaného výpisu. Doklad BU08044 již existuje, zkontrolujte nebo jej nejprve "
         "smažte\r\n(importovaný soubor:F.GPC)"_s},
        {"another account only", Abo(u"012"_s, u"0000000000000555"_s, moves), 0,
         u"Bankovní účet 1234567890, přiřazený vybrané dokladové řadě, neodpovídá číslu účtu 555 v importovaném "
         "výpisu.\r\n(importovaný soubor:F.GPC)"_s},
    };
    const QString before = State();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        m_ui = TestUi();
        const QString path = WriteFile(u"F.GPC"_s, c.File);
        THBImport::SetBeforeItemHook([&c](int item) {
            if (item == c.FailAt)
                throw std::runtime_error("zkouška");
        });
        Run({path});
        THBImport::SetBeforeItemHook({});
        EXPECT_EQ(m_ui.errors, QStringList{c.Error});
        EXPECT_EQ(m_ui.infos, QStringList{u"Import ukončen, souborů: vybráno 1, zpracováno 0"_s});
        EXPECT_EQ(State(), before);
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_EQ(m_documents->taBanka.State(), dataset::TDataSetState::dsBrowse);
    }
    EXPECT_TRUE(m_answers.texts.isEmpty()) << m_answers.texts.join(u'\n').toStdString();
}

TEST_P(HBImport, SeveralFilesOtherAccountsAndTheMoveFolder)
{
    // A file of two accounts: the series' statement is written, the other skipped with its message.
    QByteArray twoAccounts = Abo(u"001"_s, Own(), {{100.0, u"2"_s, QString(), u"A"_s}});
    twoAccounts += Abo(u"002"_s, u"0000000000000555"_s, {{50.0, u"2"_s, QString(), u"B"_s}});
    const QString first = WriteFile(u"A.GPC"_s, twoAccounts);
    const QString second = WriteFile(u"B.GPC"_s, "nic");
    // The move folder missing: the file stays, the summary says so.
    Execute(u"update %1 set \"CestaProPresunVypisu\" = ? where \"DoklRada\" = ?"_s.arg(
                db::quoteIdentifier(m_shared->requireTable(u"LFIRMAUC.DB"_s))),
            {u"/nikde/neni"_s, u"BU"_s});
    Run({first, second});
    EXPECT_EQ(m_ui.errors, QStringList{u"Chyba při importu výpisu. řádek 1: %1\r\n(importovaný soubor:B.GPC)"_s.arg(
                               bankfiles::HBStructureMessage())});
    EXPECT_EQ(m_ui.infos,
              QStringList{u"Import ukončen, souborů: vybráno 2, zpracováno 1\r\n\r\nImportovaný soubor obsahuje ještě "
                          "pohyby dalšího bankovního účtu 555\r\nSoubor A.GPC nebylo možné po importu "
                          "přesunout do /nikde/neni. Přesuňte jej ručně a zkontrolujte cesty v Nastavení %1, "
                          "Homebanking."_s.arg(data::SubjectNounByCase(2))});
    EXPECT_TRUE(QFile::exists(first));
    EXPECT_EQ(Rows(u"CBANKA.DB"_s), 1);
    EXPECT_EQ(Rows(u"CBANKAP.DB"_s), 1);
}

TEST_P(HBImport, RefusesBeforeTheDialog)
{
    THBImport import(*m_documents, m_ui);
    QString dir;
    import.ImportHB(QString(), dir);
    SetFormat(u"ZB"_s);
    import.ImportHB(u"BU"_s, dir);
    import.ImportHB(u"BV"_s, dir);
    EXPECT_TRUE(m_ui.dialogs.isEmpty());
    EXPECT_EQ(
        m_ui.errors,
        (QStringList{u"Import bankovního výpisu nelze provést při výběru Vše. Vyberte konkrétní dokladovou řadu."_s,
                     u"Import výpisů ve formátu ZB není k dispozici. Zvolte v Nastavení %1, v části Homebanking, "
                     "jiný formát výpisů."_s.arg(data::SubjectNounByCase(2)),
                     u"Dokladová řada BV není přiřazena žádnému bankovnímu účtu, nebo nejsou nastaveny parametry "
                     "pro homebanking. V Nastavení %1, v části Homebanking, přiřaďte řadu dokladů a nastavte "
                     "parametry bankovním účtům, u nichž používáte homebanking."_s.arg(data::SubjectNounByCase(2))}));
}

TEST_P(HBImport, DateOutsideTheProcessedPeriod)
{
    SetFirma({u"ZpracovavaneObdobiOd"_s, u"ZpracovavaneObdobiDo"_s}, {QDate(2008, 1, 1), QDate(2008, 2, 29)});
    m_ledger->LoadZpracovavaneObdobi();
    m_ledger->SetCheckPeriod(true);
    Run({WriteFile(u"F.GPC"_s, Abo(u"012"_s, Own(), {{1.0, u"2"_s, QString(), u"A"_s}}))});
    m_ledger->SetCheckPeriod(false);
    EXPECT_EQ(m_ui.errors, QStringList{u"Importovaný výpis ze dne 25.3.2008 je mimo zpracovávané období (1.1.2008 - "
                                       "29.2.2008). Zpracovávané období můžete změnit v Nastavení\r\n(importovaný "
                                       "soubor:F.GPC)"_s});
    EXPECT_EQ(Rows(u"CBANKA.DB"_s), 0);
}

// A receivable paid in several statements of one file: its payment dates
// and state come from all of them, not only from the file's last statement.
TEST_P(HBImport, PaymentDatesFromEveryStatementOfTheFile)
{
    QByteArray file = Abo(u"012"_s, Own(), {{1000.0, u"2"_s, u"2008001"_s, u"Část"_s, u"200308"_s}});
    file += Abo(u"013"_s, Own(), {{210.0, u"2"_s, u"2008001"_s, u"Doplatek"_s, u"260308"_s}}, u"260308"_s);
    Run({WriteFile(u"D.GPC"_s, file)});
    EXPECT_TRUE(m_ui.errors.isEmpty()) << m_ui.errors.join(u'\n').toStdString();
    EXPECT_EQ(Rows(u"CBANKA.DB"_s), 2);
    EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"Uhrazeno"_s), 1210.0);
    EXPECT_EQ(PaidText(u"DatumPrvniUhrady"_s), u"2008-03-20"_s);
    EXPECT_EQ(PaidText(u"DatumPoslUhrady"_s), u"2008-03-26"_s);
    EXPECT_EQ(PaidText(u"StavUhrad"_s), u"U"_s);
}

// The statements of a file after its first are stored in their batch form;
// each is stored as the statement's rules store it alone: the series "BV"
// takes the same statements one file each (every one the first of its file,
// so through the rules), "BU" one file of all of them. Both series hold the
// same statement rows, items, journal lines and series row (next number,
// totals), and the user is told and asked the same.
TEST_P(HBImport, StatementsInBatchFormStoreWhatTheRulesStore)
{
    Insert(u"LFIRMAUC.DB"_s, {u"NazevUctu"_s, u"BaUcet"_s, u"KodBanky"_s, u"PouzivaHB"_s, u"FormatHB"_s, u"DoklRada"_s},
           {u"BV"_s, u"1234567890"_s, u"0300"_s, true, u"ABO"_s, u"BV"_s});
    const std::vector<QByteArray> statements{
        Abo(u"012"_s, Own(), {{1000.0, u"2"_s, u"2008001"_s, u"Část"_s}, {300.0, u"1"_s, QString(), u"Nájem"_s}}),
        Abo(u"014"_s, Own(),
            {{210.0, u"2"_s, u"2008001"_s, u"Doplatek"_s},
             {55.5, u"2"_s, QString(), u"Úrok"_s},
             {12.25, u"1"_s, QString(), u"Poplatek"_s}},
            u"260308"_s),
        Abo(u"015"_s, Own(), {{99.99, u"1"_s, QString(), u"Výběr"_s}}, u"270308"_s),
    };
    const struct {
        const char* Name;
        bool NextNumberTaken;  // a statement numbered as the series' next one after the first
        int Batched;
    } cases[] = {
        {"plain", false, 2},
        // The second statement is offered the taken number first: the rules ask about it.
        {"next number taken", true, 1},
    };
    // Every row of a table for the series, its own designation and the
    // columns that differ by nature left out.
    const auto rows = [this](const QString& table, const QString& seriesField, const QString& series,
                             const QString& order, const QStringList& skipped) {
        db::Statement st = m_shared->prepare(u"select * from %1 where %2 = ? order by %3"_s.arg(
            db::quoteIdentifier(m_shared->requireTable(table)), db::quoteIdentifier(seriesField), order));
        st.bindAll({series});
        QStringList out;
        while (st.next()) {
            QStringList values;
            for (int i = 0; i < st.columnCount(); ++i) {
                const QString name = st.columnName(i).toLower();
                if (name == u"rowid"_s || skipped.contains(name))
                    continue;
                QString value = st.isNull(i) ? u"null"_s : st.value(i).toString();
                if (value.startsWith(series))
                    value = u"<řada>"_s + value.mid(series.size());
                values << name + u'=' + value;
            }
            out << values.join(u';');
        }
        return out;
    };
    const auto state = [&](const QString& series) {
        QStringList all;
        all << rows(u"CBANKA.DB"_s, u"DoklRada"_s, series, u"\"DoklCislo\""_s, {u"doklrada"_s, u"zmeneno"_s});
        all << rows(u"CBANKAP.DB"_s, u"DoklRada"_s, series, u"\"DoklCislo\", \"Klic\""_s,
                    {u"doklrada"_s, u"klic"_s, u"zmeneno"_s});
        all << rows(u"CDENIK.DB"_s, u"DoklRada"_s, series, u"\"DoklCislo\", \"Klic\", \"Poradi\""_s,
                    {u"doklrada"_s, u"klic"_s, u"zmeneno"_s});
        all << rows(u"LDOKLADY.DB"_s, u"Rada"_s, series, u"\"Rada\""_s, {u"rada"_s, u"nazev"_s});
        return all;
    };
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const char* rada : {"BU", "BV"}) {
            const QString series = QString::fromLatin1(rada);
            for (const QString& table : {u"CBANKA.DB"_s, u"CBANKAP.DB"_s, u"CDENIK.DB"_s})
                Execute(
                    u"delete from %1 where \"DoklRada\" = ?"_s.arg(db::quoteIdentifier(m_shared->requireTable(table))),
                    {series});
            Execute(
                u"update %1 set \"PristiCislo\" = '08005', \"Prijem\" = 0, \"Vydej\" = 0, \"PS\" = 0 "
                "where \"Rada\" = ?"_s.arg(db::quoteIdentifier(m_shared->requireTable(u"LDOKLADY.DB"_s))),
                {series});
            if (c.NextNumberTaken)
                Insert(u"CBANKA.DB"_s, {u"Doklad"_s, u"DoklRada"_s, u"DoklCislo"_s, u"KdyVystaveno"_s},
                       {series + u"08013"_s, series, u"08013"_s, QDate(2008, 3, 1)});
        }
        m_ledger->taDoklRady.Refresh();
        THBImport import(*m_documents, m_ui);
        THBSeriesSettings settings;
        QString message;
        // Through the rules: one file a statement.
        m_answers.texts.clear();
        ASSERT_TRUE(import.GetRadaHBSettings(u"BV"_s, settings));
        for (const QByteArray& statement : statements) {
            ASSERT_TRUE(import.ProcessHBFile(statement, u"F.GPC"_s, settings, message)) << message.toStdString();
            EXPECT_EQ(import.BatchedStatements(), 0);
        }
        QStringList rulesTold = m_answers.texts;
        rulesTold.replaceInStrings(u"BV"_s, u"<řada>"_s);
        // In batch form: one file of them all.
        m_answers.texts.clear();
        ASSERT_TRUE(import.GetRadaHBSettings(u"BU"_s, settings));
        ASSERT_TRUE(import.ProcessHBFile(statements[0] + statements[1] + statements[2], u"F.GPC"_s, settings, message))
            << message.toStdString();
        EXPECT_EQ(import.BatchedStatements(), c.Batched);
        QStringList batchTold = m_answers.texts;
        batchTold.replaceInStrings(u"BU"_s, u"<řada>"_s);
        EXPECT_EQ(batchTold, rulesTold);
        // A statement whose proposed number is taken goes to the series'
        // next free number in its save, without a question, either way.
        EXPECT_TRUE(rulesTold.isEmpty()) << rulesTold.join(u'\n').toStdString();
        const QStringList rules = state(u"BV"_s);
        const QStringList batch = state(u"BU"_s);
        EXPECT_EQ(batch, rules);
        EXPECT_EQ(rules.size(), (c.NextNumberTaken ? 4 : 3) + 6 + Rows(u"CDENIK.DB"_s, u"\"DoklRada\" = 'BV'"_s) + 1);
        EXPECT_EQ(Scalar(u"select \"PristiCislo\" from %1 where \"Rada\" = 'BU'"_s.arg(
                             db::quoteIdentifier(m_shared->requireTable(u"LDOKLADY.DB"_s))))
                      .toString(),
                  u"08016"_s);
        EXPECT_DOUBLE_EQ(Series(u"Prijem"_s, u"BU"_s), 1265.5);
        EXPECT_DOUBLE_EQ(Series(u"Vydej"_s, u"BU"_s), 412.24);
        // The statements' stamps are the store's.
        for (const char* rada : {"BU", "BV"}) {
            db::Statement st = m_shared->prepare(
                u"select \"Zmeneno\" from %1 where \"DoklRada\" = ? and "
                "\"DoklCislo\" <> '08013'"_s.arg(db::quoteIdentifier(m_shared->requireTable(u"CBANKA.DB"_s))));
            st.bindAll({QString::fromLatin1(rada)});
            int stamped = 0;
            while (st.next()) {
                EXPECT_GE(st.timestamp(0), before) << rada;
                EXPECT_LE(st.timestamp(0), QDateTime::currentDateTime()) << rada;
                ++stamped;
            }
            EXPECT_EQ(stamped, 3) << rada;
        }
        EXPECT_EQ(m_documents->taBanka.State(), dataset::TDataSetState::dsBrowse);
    }
}

// The items' table grows inside the file's unit, where a server never
// analyses it: the import renews its statistics, so that the look-up of a
// statement's items goes by its key, not through every item of the series.
TEST_P(HBImport, ItemsStatisticsFollowTheGrowingUnit)
{
    if (!m_shared->isServer())
        GTEST_SKIP() << "a file database plans without statistics";
    QByteArray file;
    for (int statement = 0; statement < 5; ++statement) {
        std::vector<TMove> moves;
        for (int i = 0; i < 250; ++i)
            moves.push_back({1.0 + i, u"2"_s, QString(), u"Platba"_s});
        file += Abo(u"%1"_s.arg(12 + statement, 3, 10, QChar(u'0')), Own(), moves,
                    QString::number(20 + statement) + u"0308"_s);
    }
    const QString items = m_shared->requireTable(u"CBANKAP.DB"_s);
    // The server's own spelling of the table.
    const QString relation = items.toLower();
    double rows = -1.0;
    QString plan;
    THBImport::SetBeforeItemHook([&](int item) {
        if (item != 1100)
            return;
        rows = Scalar(
                   u"select c.reltuples from pg_class c join pg_namespace n on n.oid = c.relnamespace where "
                   "c.relname = ? and n.nspname = current_schema()"_s,
                   {relation})
                   .toDouble();
        db::Statement st = m_shared->prepare(
            u"explain select \"Castka\" from %1 where \"DoklRada\" = 'BU' and "
            "\"DoklCislo\" = '08013'"_s.arg(db::quoteIdentifier(items)));
        while (st.next())
            plan += st.text(0) + u'\n';
    });
    Run({WriteFile(u"V.GPC"_s, file)});
    THBImport::SetBeforeItemHook({});
    EXPECT_TRUE(m_ui.errors.isEmpty()) << m_ui.errors.join(u'\n').toStdString();
    EXPECT_EQ(Rows(u"CBANKAP.DB"_s), 1250);
    EXPECT_GE(rows, 1000.0);
    EXPECT_TRUE(plan.contains(relation + u"$pk"_s)) << plan.toStdString();
}

// A file without statement numbers imported again: the user is asked, and No is the default.
// An item paired with an issued invoice by its variable symbol pays it as
// a payment: the kind that settles it, the bank against the receivable's
// account, no VAT; an advance invoice's payment keeps the advance's VAT.
TEST_P(HBImport, PairedItemsSettleTheirDocuments)
{
    AddInvoices();
    ASSERT_FALSE(HasFatalFailure());
    Run({WriteFile(u"P.GPC"_s, Abo(u"012"_s, Own(),
                                   {{690.0, u"2"_s, u"2008101"_s, u"Alfa s.r.o."_s},
                                    {1190.0, u"2"_s, u"2008103"_s, u"Alfa s.r.o."_s}}))});
    EXPECT_TRUE(m_ui.errors.isEmpty()) << m_ui.errors.join(u'\n').toStdString();
    const QString items = db::quoteIdentifier(m_shared->requireTable(u"CBANKAP.DB"_s));
    const auto item = [&](const QString& dokladS) {
        db::Statement st = m_shared->prepare(
            u"select \"Druh\", \"UcetMD\", \"UcetD\", \"DatumDPH\", \"ZpracovatDPH\", \"ZaklDPHz\", \"DPHz\", "
            "\"ZalohaUct\" from %1 where \"DokladS\" = ?"_s.arg(items));
        st.bind(1, dokladS);
        if (!st.next())
            return QString();
        return u"%1 %2/%3 %4 %5 %6 %7 %8"_s
            .arg(st.text(0), st.text(1), st.text(2), st.date(3).toString(Qt::ISODate),
                 !st.isNull(4) && st.boolean(4) ? u"zprac"_s : u"-"_s)
            .arg(st.real(5), 0, 'f', 2)
            .arg(st.real(6), 0, 'f', 2)
            .arg(!st.isNull(7) && st.boolean(7) ? u"záloha"_s : u"-"_s);
    };
    EXPECT_EQ(item(u"FA1"_s), u"UHV 221000/311001  - 0.00 0.00 -"_s);
    EXPECT_EQ(item(u"ZA1"_s), u"UHV 221000/311001 2008-03-24 zprac 1000.00 190.00 záloha"_s);
    EXPECT_EQ(DocumentLines(u"BU"_s, u"08012"_s),
              (QStringList{u"221000/311001 690.00"_s, u"221000/311001 1190.00"_s, u"314000/343100 190.00"_s}));
    // The invoice's revenue once; the receivable's account paid down.
    EXPECT_DOUBLE_EQ(JournalBalance(u"604000"_s), -1000.0);
    EXPECT_DOUBLE_EQ(JournalBalance(u"311001"_s), 1190.0 - 690.0 - 1190.0);
    EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"Uhrazeno"_s, u"FA"_s), 690.0);
    EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"Uhrazeno"_s, u"ZA"_s), 1190.0);
}

// The program's own stores during an import (its statements, their totals,
// its items) never ask the user whether to store a record he is not editing.
TEST_P(HBImport, ImportAsksNothingWithConfirmationsOn)
{
    m_documents->SetTableConfirmations(true, true);
    m_ledger->SetTableConfirmations(true, true);
    QByteArray file =
        Abo(u"012"_s, Own(), {{1000.0, u"2"_s, u"2008001"_s, u"Část"_s}, {300.0, u"1"_s, QString(), u"Nájem"_s}});
    file += Abo(u"013"_s, Own(), {{210.0, u"2"_s, u"2008001"_s, u"Doplatek"_s}}, u"260308"_s);
    Run({WriteFile(u"Q.GPC"_s, file)});
    m_documents->SetTableConfirmations(false, false);
    m_ledger->SetTableConfirmations(false, false);
    EXPECT_TRUE(m_ui.errors.isEmpty()) << m_ui.errors.join(u'\n').toStdString();
    EXPECT_TRUE(m_answers.texts.isEmpty()) << m_answers.texts.join(u'\n').toStdString();
    EXPECT_EQ(Rows(u"CBANKA.DB"_s), 2);
    EXPECT_EQ(Rows(u"CBANKAP.DB"_s), 3);
    EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"Uhrazeno"_s), 1210.0);
}

TEST_P(HBImport, ReimportIsAsked)
{
    SetFormat(u"TXT CSOB"_s);
    const QByteArray file =
        bankfiles::test::FileBytes({u"Pohyby na účtu\u00A0č.: 1234567890"_s, u"Datum zaúčtování: 24.3.2008"_s,
                                    u"Částka: 1210,00"_s, u"VS: 2008001"_s, u"Poznámka: úhrada"_s});
    Run({WriteFile(u"A.TXT"_s, file)});
    EXPECT_EQ(Rows(u"CBANKA.DB"_s, u"\"DoklCislo\" = '08005'"_s), 1);
    m_ui = TestUi();
    Run({WriteFile(u"B.TXT"_s, file)});
    ASSERT_EQ(m_ui.questions.size(), 1);
    EXPECT_TRUE(m_ui.questions.first().contains(u"BU08005"_s));
    EXPECT_EQ(m_ui.infos, QStringList{u"Import ukončen, souborů: vybráno 1, zpracováno 0"_s});
    EXPECT_EQ(Rows(u"CBANKA.DB"_s), 1);
    EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"Uhrazeno"_s), 1210.0);
    m_ui = TestUi();
    m_ui.reimport = true;
    Run({WriteFile(u"C.TXT"_s, file)});
    EXPECT_EQ(Rows(u"CBANKA.DB"_s, u"\"DoklCislo\" = '08006'"_s), 1);
    EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"Uhrazeno"_s), 2420.0);
}

// A series in euros: the statement takes the rate of its date and the
// items' home amounts are converted at it.
TEST_P(HBImport, ForeignCurrencySeriesConvertsTheHomeAmounts)
{
    SetFirma({u"PouzitCiziMeny"_s}, {true});
    Insert(u"LMENY.DB"_s, {u"Mena"_s, u"Kurz"_s, u"Mnozstvi"_s}, {u"EUR"_s, 24.0, 1});
    Insert(u"LMENYKURZY.DB"_s, {u"Mena"_s, u"Datum"_s, u"Kurz"_s}, {u"EUR"_s, QDate(2008, 3, 25), 25.0});
    m_ledger->taMeny.Refresh();
    m_ledger->taMenyKurzy.Refresh();
    Execute(u"update %1 set \"Mena\" = 'EUR' where \"Rada\" = 'BU'"_s.arg(
                db::quoteIdentifier(m_shared->requireTable(u"LDOKLADY.DB"_s))),
            {});
    m_ledger->taDoklRady.Refresh();
    Run({WriteFile(u"E.GPC"_s, Abo(u"012"_s, Own(), {{100.0, u"2"_s, QString(), u"Platba v eurech"_s}}))});
    EXPECT_TRUE(m_ui.errors.isEmpty()) << m_ui.errors.join(u'\n').toStdString();
    EXPECT_DOUBLE_EQ(
        Scalar(u"select \"Kurz\" from %1"_s.arg(db::quoteIdentifier(m_shared->requireTable(u"CBANKA.DB"_s))))
            .toDouble(),
        25.0);
    // The movement's value date (24.3.) has no rate of its own; the statement's is taken.
    EXPECT_EQ(Rows(u"CBANKAP.DB"_s, u"\"Castka\" = 100 and \"CastkaVlastni\" = 2500 and \"Kurz\" = 25"_s), 1);
}

// A statement whose own figures disagree with its items (a file cut after
// its second item): the user is shown the statement and both figures, and
// nothing is stored unless the user confirms it.
TEST_P(HBImport, UnreconciledStatementIsStoredOnlyWhenConfirmed)
{
    const std::vector<TMove> moves{{1210.0, u"2"_s, u"2008001"_s, u"Platba"_s}, {300.0, u"1"_s, QString(), u"Nájem"_s}};
    // The header counts a third item of 10 that the file no longer holds.
    const QByteArray file =
        Abo(u"012"_s, Own(), moves, u"250308"_s, std::array<double, 4>{100.0, 1020.0, 300.0, 1220.0});
    const QString before = State();
    const QString question =
        u"Zůstatky nebo obraty výpisů v souboru F.GPC nesouhlasí s jejich položkami:\r\nVýpis č. 012 ze dne 25.3.2008 "
        "účtu 1234567890 (řádek 1): obrat kredit podle výpisu 1220,00, podle položek 1210,00.\r\nSoubor je patrně "
        "neúplný nebo poškozený. Importovat jej přesto?"_s;
    Run({WriteFile(u"F.GPC"_s, file)});
    EXPECT_EQ(m_ui.unreconciled, QStringList{question});
    EXPECT_EQ(
        m_ui.errors,
        QStringList{u"Zůstatky nebo obraty výpisů nesouhlasí s jejich položkami, soubor nebyl importován.\r\nVýpis "
                    "č. 012 ze dne 25.3.2008 účtu 1234567890 (řádek 1): obrat kredit podle výpisu 1220,00, podle "
                    "položek 1210,00.\r\n(importovaný soubor:F.GPC)"_s});
    EXPECT_EQ(State(), before);
    EXPECT_TRUE(QFile::exists(m_dir.path() + u"/vypisy/F.GPC"_s));
    // Confirmed: imported as it is.
    m_ui = TestUi();
    m_ui.importUnreconciled = true;
    Run({WriteFile(u"F.GPC"_s, file)});
    EXPECT_EQ(m_ui.unreconciled, QStringList{question});
    EXPECT_TRUE(m_ui.errors.isEmpty()) << m_ui.errors.join(u'\n').toStdString();
    EXPECT_EQ(Rows(u"CBANKAP.DB"_s), 2);
    EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"Uhrazeno"_s), 1210.0);
    // Another account's statement that does not reconcile asks nothing: it is not imported.
    m_ui = TestUi();
    QByteArray other = Abo(u"013"_s, Own(), {{5.0, u"2"_s, QString(), u"A"_s}}, u"260308"_s);
    other += Abo(u"001"_s, u"0000000000000555"_s, moves, u"260308"_s, std::array<double, 4>{0.0, 0.0, 0.0, 0.0});
    Run({WriteFile(u"G.GPC"_s, other)});
    EXPECT_TRUE(m_ui.unreconciled.isEmpty());
    EXPECT_TRUE(m_ui.errors.isEmpty()) << m_ui.errors.join(u'\n').toStdString();
    EXPECT_EQ(Rows(u"CBANKAP.DB"_s), 3);
}

// The currency of the items: one the register lacks refuses the file with
// its name; an item in a currency other than the series' is never stored
// as the series' currency; an item of the series' currency is stored with
// it.
TEST_P(HBImport, CurrencyOfTheItems)
{
    SetFirma({u"PouzitCiziMeny"_s}, {true});
    Insert(u"LMENY.DB"_s, {u"Mena"_s, u"Kurz"_s, u"Mnozstvi"_s}, {u"EUR"_s, 25.0, 1});
    m_ledger->taMeny.Refresh();
    const struct {
        const char* Name;
        QString Currency;
        QString Error;  // empty: imported
    } cases[] = {
        {"pounds, not in the register", u"0826"_s,
         u"Položka výpisu ze dne 25.3.2008 na částku 34,11 GBP: měna GBP (britská libra) není v seznamu měn. "
         "Doplňte ji do seznamu měn a spusťte import znovu.\r\n(importovaný soubor:F.GPC)"_s},
        {"euros in a crown series", u"0978"_s,
         u"Položka výpisu ze dne 25.3.2008 na částku 34,11 EUR: dokladová řada BU je vedena v měně CZK. Výpisy účtu v "
         "měně EUR importujte do dokladové řady v této měně.\r\n(importovaný soubor:F.GPC)"_s},
        {"crowns", u"0203"_s, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        m_ui = TestUi();
        const QString before = State();
        Run({WriteFile(u"F.GPC"_s,
                       Abo(u"012"_s, Own(), {{34.11, u"2"_s, QString(), u"Platba"_s, u"240308"_s, c.Currency}}))});
        if (!c.Error.isEmpty()) {
            EXPECT_EQ(m_ui.errors, QStringList{c.Error});
            EXPECT_EQ(State(), before);
            continue;
        }
        EXPECT_TRUE(m_ui.errors.isEmpty()) << m_ui.errors.join(u'\n').toStdString();
        EXPECT_EQ(Rows(u"CBANKAP.DB"_s, u"\"MenaCizi\" = 'CZK' and \"CastkaCizi\" = 34.11 and \"Castka\" = 34.11"_s),
                  1);
    }
}

// In a series kept in euros an item the file states in euros is stored in
// euros.
TEST_P(HBImport, EuroItemsInAEuroSeries)
{
    SetFirma({u"PouzitCiziMeny"_s}, {true});
    Insert(u"LMENY.DB"_s, {u"Mena"_s, u"Kurz"_s, u"Mnozstvi"_s}, {u"EUR"_s, 25.0, 1});
    m_ledger->taMeny.Refresh();
    Execute(u"update %1 set \"Mena\" = 'EUR' where \"Rada\" = 'BU'"_s.arg(
                db::quoteIdentifier(m_shared->requireTable(u"LDOKLADY.DB"_s))),
            {});
    m_ledger->taDoklRady.Refresh();
    Run({WriteFile(u"F.GPC"_s,
                   Abo(u"013"_s, Own(), {{34.11, u"2"_s, QString(), u"Platba"_s, u"240308"_s, u"0978"_s}}))});
    EXPECT_TRUE(m_ui.errors.isEmpty()) << m_ui.errors.join(u'\n').toStdString();
    EXPECT_EQ(Rows(u"CBANKAP.DB"_s,
                   u"\"MenaCizi\" = 'EUR' and \"CastkaCizi\" = 34.11 and \"Castka\" = 34.11 and "
                   "\"CastkaVlastni\" = 852.75"_s),
              1);
}

// The post office's file: a batch whose transfer is not on the statement,
// then the batch of the transfer with two orders.
QByteArray PostalFile(const QString& secondAmount = u"0000100"_s)
{
    const auto summary = [](const QString& vs, const QString& fee) {
        return Record({{1, 1, u"1"_s},
                       {16, 10, vs},
                       {52, 9, u"1310"_s, true, u'0'},
                       {62, 2, u"00"_s},
                       {64, 5, fee, true, u'0'},
                       {70, 2, u"50"_s}});
    };
    const auto order = [](const QString& date, const QString& number, const QString& crowns, const QString& vs) {
        return Record({{1, 1, u"2"_s},
                       {8, 10, date},
                       {18, 5, number},
                       {23, 7, crowns},
                       {31, 2, u"00"_s},
                       {33, 4, u"0308"_s},
                       {37, 10, vs, true, u'0'},
                       {47, 10, QString(), true, u'0'}});
    };
    return bankfiles::test::FileBytes(
        {summary(u"9999999999"_s, u"3"_s), order(u"20.03.2008"_s, u"00122"_s, u"0000050"_s, QString()),
         summary(u"1111111111"_s, u"12"_s), order(u"24.03.2008"_s, u"00123"_s, u"0001210"_s, u"2008001"_s),
         order(u"32.03.2008"_s, u"00124"_s, secondAmount, QString())},
        u"\n"_s);
}

TEST_P(HBImport, PostalOrdersThroughTheItemRules)
{
    SetFirma({u"DruhProPostPoplatky"_s}, {u"VY"_s});
    Run({WriteFile(u"S.GPC"_s, Abo(u"005"_s, Own(), {{1322.5, u"2"_s, u"1111111111"_s, u"Česká pošta"_s}}))});
    ASSERT_EQ(Rows(u"CBANKA.DB"_s, u"\"DoklCislo\" = '08005'"_s), 1);
    m_ui = TestUi();
    m_ui.files = {WriteFile(u"AV.TXT"_s, PostalFile()), WriteFile(u"BAD.TXT"_s, PostalFile(u"00x0100"_s))};
    THBPostalImport postal(*m_documents, m_ui);
    QString dir;
    postal.ImportPostalOrders(u"BU"_s, u"08005"_s, dir);
    EXPECT_EQ(m_ui.errors, QStringList{u"řádek 5: Chybná částka „00x0100,00“\r\n(importovaný soubor:BAD.TXT)"_s});
    EXPECT_EQ(m_ui.infos, QStringList{u"Import ukončen, souborů: vybráno 2, zpracováno 1"_s});
    EXPECT_EQ(dir, m_dir.path() + u"/vypisy"_s);
    // The fee item: its amount, text and kind, and its journal line carries the fee.
    EXPECT_EQ(Rows(u"CBANKAP.DB"_s,
                   u"\"VarSym\" = '1111111111' and \"Castka\" = 12.5 and \"CastkaVlastni\" = 12.5 "
                   "and \"Druh\" = 'VY' and \"Text\" = 'Poplatek za poštovní služby'"_s),
              1);
    EXPECT_EQ(Rows(u"CDENIK.DB"_s, u"\"DoklCislo\" = '08005' and \"Celkem\" = 12.5"_s), 1);
    EXPECT_EQ(Rows(u"CDENIK.DB"_s, u"\"DoklCislo\" = '08005' and \"Celkem\" = 1322.5"_s), 0);
    // The orders: the payment of FV1 and an order without its bad date; the unmatched batch is not imported.
    EXPECT_EQ(Rows(u"CBANKAP.DB"_s, u"\"Poznamka\" = 'Poukázka AV podací číslo 123' and \"DokladS\" = 'FV1'"_s), 1);
    EXPECT_EQ(
        Rows(u"CBANKAP.DB"_s,
             u"\"Poznamka\" = 'Poukázka AV podací číslo 124' and \"DatumOdepsani\" is null and \"Castka\" = 100"_s),
        1);
    EXPECT_EQ(Rows(u"CBANKAP.DB"_s, u"\"Poznamka\" = 'Poukázka AV podací číslo 122'"_s), 0);
    EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"Uhrazeno"_s), 1210.0);
    // The statement's count and totals are recounted.
    const QString header = db::quoteIdentifier(m_shared->requireTable(u"CBANKA.DB"_s));
    EXPECT_EQ(Scalar(u"select \"PocetPolozek\" from %1"_s.arg(header)).toInt(), 3);
    // The fee's kind makes it an expense.
    EXPECT_DOUBLE_EQ(Scalar(u"select \"CelkemKredit\" from %1"_s.arg(header)).toDouble(), 1310.0);
    EXPECT_DOUBLE_EQ(Scalar(u"select \"CelkemDebet\" from %1"_s.arg(header)).toDouble(), 12.5);
    // The same file again: the user is asked, and No leaves the statement as it is.
    const QString before = State();
    m_ui = TestUi();
    m_ui.files = {m_dir.path() + u"/vypisy/AV.TXT"_s};
    postal.ImportPostalOrders(u"BU"_s, u"08005"_s, dir);
    ASSERT_EQ(m_ui.questions.size(), 1);
    EXPECT_EQ(m_ui.infos, QStringList{u"Import ukončen, souborů: vybráno 1, zpracováno 0"_s});
    EXPECT_EQ(State(), before);
    EXPECT_TRUE(m_answers.texts.isEmpty()) << m_answers.texts.join(u'\n').toStdString();
}

PELORN_DATA_BOTH_ENGINES(HBImport);

}  // namespace
}  // namespace pelorn::documents::homebanking
