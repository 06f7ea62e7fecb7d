// The audit of the month's books on a small consistent book of its own: an
// issued invoice with its item, its receivable and its journal lines, paid
// in cash, with the turnovers of the accounts and kinds. Sound, it finds
// nothing; each case breaks one thing the way a faulty rule would, and the
// audit names the rule, the document or the account.

#include "BooksAudit.h"

#include "data/DataTestSupport.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Storage.h"
#include "platform/db/Transaction.h"

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelorn::scenario::test {
namespace {

using data::test::Engine;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

// Builds one month of double-entry books with raw inserts and lets TBooksAudit read it back, once
// per database engine. SetUp makes the tables, opens the shared database and calls FillBook; the
// tests then audit through m_db, and TearDown closes it. The amounts of the book depend on one
// another and are quoted in the expected findings, so a changed amount must be followed through
// the documents, the journal, the turnovers and those texts.
class BooksAuditBook : public ::testing::TestWithParam<Engine> {
protected:
    // GoogleTest skips the test body after a fatal failure or a skip here but still calls
    // TearDown, which therefore has to cope with a null m_db and an empty m_schema.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // An empty m_schema stands for the file-based engine from here on. It is filled only once
        // the server variable is known to be set, so a skipped test leaves TearDown no schema to
        // release.
        if (GetParam() == Engine::Postgres) {
            if (qEnvironmentVariable("PELORN_TEST_PG").isEmpty()) {
                // A skip in CI would let the run pass with the PostgreSQL half untested, hence a
                // failure there and a skip elsewhere.
                if (qEnvironmentVariable("CI") == "true"_L1)
                    FAIL() << "PELORN_TEST_PG is not set: the PostgreSQL tests need a server in CI";
                GTEST_SKIP() << "PELORN_TEST_PG is not set";
            }
            // The process id keeps test processes running at the same time on one server apart.
            // Tests within one process share the name, so each depends on the previous TearDown
            // having released it.
            m_schema = u"pelorn_kniha_%1"_s.arg(QCoreApplication::applicationPid());
        }
        ASSERT_TRUE(
            data::test::MakeFirmaTablesForTest(m_dir.filePath(u"local"_s), m_dir.filePath(u"shared"_s), m_schema));
        m_db = std::make_unique<db::Database>();
        // The connection must point to the place where the tables were just made: the same shared
        // directory, or the same schema.
        if (m_schema.isEmpty())
            m_db->setPath(db::storageFile(db::StoragePart::CompanyShared, m_dir.filePath(u"shared"_s)));
        else
            m_db->setServer(qEnvironmentVariable("PELORN_TEST_PG"), m_schema);
        m_db->open();
        FillBook();
    }
    void TearDown() override
    {
        // The fixture's own connection goes first, so that it is no longer using the schema when
        // that is released.
        m_db.reset();
        if (!m_schema.isEmpty())
            data::test::ReleaseServerSchema(m_schema);
    }

    // Takes the table name without its ".DB" suffix. Fields and values are paired by position, so
    // both lists need the same length and order.
    void Insert(const QString& table, const QStringList& fields, const QVariantList& values)
    {
        m_db->exec(SqlBuilder::insert(m_db->requireTable(table + u".DB"_s), fields, values));
    }
    void Update(const QString& table, const QStringList& fields, const QVariantList& values,
                const QStringList& keyFields, const QVariantList& keys)
    {
        m_db->exec(SqlBuilder::update(m_db->requireTable(table + u".DB"_s), fields, values,
                                      SqlBuilder::equals(keyFields, keys)));
    }

    // FV0001 of 1 000 + 190 VAT at 19 % for ODBER, posted 311/602 and
    // 311/343; PO0001 receives 1 190 in cash paying it, posted 211/311.
    void FillBook()
    {
        // Both dates lie in 2008, the year the tests pass to TBooksAudit; a date outside it would
        // itself be a finding.
        const QDate issued(2008, 3, 3), paid(2008, 3, 10);
        // No advances occur in this book, so accounts 324 and 314 named here stand in the chart
        // below with zero turnovers.
        Insert(u"LFirma"_s,
               {u"DruhPS"_s, u"SledovaneObdobiOd"_s, u"SledovaneObdobiDo"_s, u"UcetZalohyPrijate"_s,
                u"UcetZalohyPoskytnute"_s},
               {u"PS"_s, QDate(2008, 1, 1), QDate(2008, 12, 31), u"324"_s, u"314"_s});
        Insert(u"Lsdph"_s, {u"TypDPH"_s, u"Plneni"_s, u"UcetDPHz"_s, u"UcetDPHs"_s},
               {u"UT"_s, u"U"_s, u"343"_s, u"343"_s});
        // The series account is the one every line of its documents must carry: 311 on the debit
        // side for FV, 211 on the debit side for PO.
        Insert(u"Ldoklady"_s, {u"Rada"_s, u"Agenda"_s, u"Ucet"_s}, {u"FV"_s, u"VF"_s, u"311"_s});
        Insert(u"Ldoklady"_s, {u"Rada"_s, u"Agenda"_s, u"Ucet"_s}, {u"PO"_s, u"P"_s, u"211"_s});
        // Turnovers summed by hand from the three journal lines below: 311 is debited 1000 + 190 =
        // 1190 by the invoice and credited 1190 by the payment, 211 is debited 1190, 343 credited
        // 190 and 602 credited 1000. Debits and credits both come to 2380.
        const struct {
            const char* Ucet;
            double ObratMD, ObratD;
        } chart[] = {{"211", 1190, 0}, {"311", 1190, 1190}, {"314", 0, 0},
                     {"324", 0, 0},    {"343", 0, 190},     {"602", 0, 1000}};
        // Ucet and SU get the same value, so each account is its own synthetic account and the
        // roll-up adds nothing; the opening sides are zero.
        for (const auto& a : chart)
            Insert(u"Lrozvrh"_s, {u"Ucet"_s, u"SU"_s, u"ObratMD"_s, u"ObratD"_s, u"PSMD"_s, u"PSD"_s},
                   {QString::fromLatin1(a.Ucet), QString::fromLatin1(a.Ucet), a.ObratMD, a.ObratD, 0.0, 0.0});
        // Kind FAV collects both invoice lines, 1000 + 190 = 1190; UHV below collects the single
        // payment line of 1190.
        Insert(u"Ldruhy"_s, {u"Druh"_s, u"Obrat"_s}, {u"FAV"_s, 1190.0});
        Insert(u"Ldruhy"_s, {u"Druh"_s, u"Obrat"_s}, {u"UHV"_s, 1190.0});
        // These fields go into both the invoice header Svfh and its receivable Cpz, so the two
        // agree by construction until a case changes one of them. The values that follow are
        // matched by position.
        const QStringList invoice = {u"DoklSRada"_s,      u"DoklSCislo"_s,   u"DokladS"_s,       u"Agenda"_s,
                                     u"TypDokladu"_s,     u"VarSym"_s,       u"Firma"_s,         u"SmerPlatby"_s,
                                     u"UcetMD"_s,         u"Celkem"_s,       u"CelkemVlastni"_s, u"Zalohy"_s,
                                     u"ZaklDPHz"_s,       u"DPHz"_s,         u"ZaklDPHs"_s,      u"DPHs"_s,
                                     u"BezDane"_s,        u"Zaokrouhleni"_s, u"ZpracovatDPH"_s,  u"DatumDPH"_s,
                                     u"ZpusobUctovani"_s, u"Uctovano"_s};
        const QVariantList invoiceValues = {u"FV"_s,    u"0001"_s, u"FV0001"_s, u"VF"_s, u"F"_s, u"2008001"_s,
                                            u"ODBER"_s, u"P"_s,    u"311"_s,    1190.0,  1190.0, 0.0,
                                            1000.0,     190.0,     0.0,         0.0,     0.0,    0.0,
                                            true,       issued,    u"A"_s,      u"A"_s};
        // The extra names and values are appended in the same order to the common lists.
        // PocetPolozek is 1 for the single item inserted next.
        Insert(u"Svfh"_s,
               invoice + QStringList{u"UcetDal"_s, u"KdyVyhotUD"_s, u"KdyUskutUP"_s, u"PocetPolozek"_s, u"SazbaDPHz"_s,
                                     u"SazbaDPHs"_s, u"Text"_s},
               invoiceValues + QVariantList{u"602"_s, issued, issued, 1, 19.0, 9.0, u"Prodej"_s});
        // The item carries the whole invoice: 19 % of 1000 is 190, equal to ZaklDPHz and DPHz of
        // the header.
        Insert(u"Svfp"_s,
               {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Text"_s, u"SazbaDPH"_s, u"ZakladDPH"_s, u"CelkemDPH"_s,
                u"Zaloha"_s},
               {u"FV"_s, u"0001"_s, 1, u"Zboží"_s, 19.0, 1000.0, 190.0, false});
        // The paid amount of 1190 is the cash document below and equals the total, so nothing
        // remains unpaid and StavUhrad is U.
        Insert(u"Cpz"_s,
               invoice + QStringList{u"UcetD"_s, u"KdyVystaveno"_s, u"KdyUcPripad"_s, u"Uhrazeno"_s, u"UhrazVlastni"_s,
                                     u"UhrazenoDrive"_s, u"StavUhrad"_s},
               invoiceValues + QVariantList{u"602"_s, issued, issued, 1190.0, 1190.0, 0.0, u"U"_s});
        // DoklSRada and DoklSCislo name the invoice being paid, which is how this amount counts
        // towards its receivable. ZpracovatDPH is false because the VAT was already processed by
        // the invoice.
        Insert(u"CPokl"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"DokladS"_s, u"DoklSRada"_s, u"DoklSCislo"_s,
                u"KdyVystaveno"_s, u"KdyUcPripad"_s, u"SmerPlatby"_s, u"Castka"_s, u"CastkaVlastni"_s,
                u"ZpracovatDPH"_s, u"ZpusobUctovani"_s, u"Uctovano"_s, u"UcetMD"_s, u"UcetD"_s},
               {u"PO"_s, u"0001"_s, u"PO0001"_s, u"FV0001"_s, u"FV"_s, u"0001"_s, paid, paid, u"P"_s, 1190.0, 1190.0,
                false, u"A"_s, u"A"_s, u"211"_s, u"311"_s});
        const QStringList line = {u"DoklRada"_s,  u"DoklCislo"_s,  u"Klic"_s,       u"Poradi"_s, u"Agenda"_s,
                                  u"DoklSRada"_s, u"DoklSCislo"_s, u"UcetMD"_s,     u"UcetD"_s,  u"Celkem"_s,
                                  u"Druh"_s,      u"Text"_s,       u"KdyUcPripad"_s};
        // Lines are tied to their document by series, number and Klic, with 0 for a document as a
        // whole. This one and the next sum to the invoice total of 1190; they pay nothing, so the
        // paid document stays empty.
        Insert(u"Cdenik"_s, line,
               {u"FV"_s, u"0001"_s, 0, 0, u"VF"_s, QString(), QString(), u"311"_s, u"602"_s, 1000.0, u"FAV"_s,
                u"Prodej"_s, issued});
        Insert(u"Cdenik"_s, line,
               {u"FV"_s, u"0001"_s, 0, 1, u"VF"_s, QString(), QString(), u"311"_s, u"343"_s, 190.0, u"FAV"_s,
                u"DPH Prodej"_s, issued});
        // Naming FV 0001 as the paid document is what permits this line to credit the receivable
        // account 311, which brings its balance to zero.
        Insert(u"Cdenik"_s, line,
               {u"PO"_s, u"0001"_s, 0, 0, u"P"_s, u"FV"_s, u"0001"_s, u"211"_s, u"311"_s, 1190.0, u"UHV"_s,
                u"Úhrada FV0001"_s, paid});
    }

    static QStringList Texts(const std::vector<TBooksFinding>& findings)
    {
        QStringList texts;
        for (const TBooksFinding& f : findings)
            texts << f.Text();
        return texts;
    }

    // Holds both the local and the shared directory, and is removed only with the fixture, after
    // TearDown has destroyed m_db.
    QTemporaryDir m_dir;
    QString m_schema;
    std::unique_ptr<db::Database> m_db;
};

// The baseline for the cases below: a finding here would mean that the book or a rule is wrong
// before anything is broken.
TEST_P(BooksAuditBook, SoundBooksHaveNoFindings)
{
    const std::vector<TBooksFinding> findings = TBooksAudit(*m_db, 2008).Run();
    EXPECT_TRUE(findings.empty()) << Texts(findings).join(u'\n').toStdString();
}

// One broken thing of the book, and the finding the audit must report for it.
struct TBreak {
    const char* What;
    std::function<void(BooksAuditBook&, db::Database&)> Break;
    const char* Finding;  // the whole text of one finding
};

// Each case damages the sound book, audits it and looks for one exact text. Further findings are
// allowed, since one change can break several rules: without its VAT line the invoice's journal
// sums to 1000 instead of 1190 as well.
TEST_P(BooksAuditBook, EachBrokenRuleIsNamedWithItsDocumentAccountAndAmounts)
{
    const auto exec = [](db::Database& db, const QString& sql, const QVariantList& values) {
        // [Field] and {Table} as the audit writes them.
        QString text = sql;
        // Only the tables listed here are replaced; a case using another one must add it, or its
        // braces reach the database unchanged.
        for (const char* table : {"Lrozvrh", "Ldruhy", "Cdenik", "Cpz", "Svfp", "Svfh", "CPokl"})
            text.replace(u'{' + QString::fromLatin1(table) + u'}',
                         db::quoteIdentifier(db.requireTable(QString::fromLatin1(table) + u".DB"_s)));
        // Matches letters only, so a field name with a digit or an underscore would keep its
        // brackets.
        static const QRegularExpression field(u"\\[([A-Za-z]+)\\]"_s);
        QString quoted;
        // Marks the end of the text already copied. For "set [ObratD] = ?" the loop copies "set "
        // and the quoted name, then moves to " = ?", which is appended after the loop.
        qsizetype from = 0;
        for (auto it = field.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            quoted += text.mid(from, m.capturedStart() - from) + db::quoteIdentifier(m.captured(1));
            from = m.capturedEnd();
        }
        db.exec(quoted + text.mid(from), values);
    };
    // Statements without a where clause are enough where the table holds a single row, as Svfh,
    // Svfp, Cpz and CPokl do.
    const std::vector<TBreak> cases = {
        {"a turnover moved by a wrong amount",
         [&](BooksAuditBook&, db::Database& db) {
             exec(db, u"update {Lrozvrh} set [ObratD] = ? where [Ucet] = ?"_s, {999.0, u"602"_s});
         },
         "credit turnover of an account is the journal's: account 602: expected 1000.00, found 999.00"},
        {"a kind's turnover not moved",
         [&](BooksAuditBook&, db::Database& db) {
             exec(db, u"update {Ldruhy} set [Obrat] = ? where [Druh] = ?"_s, {0.0, u"FAV"_s});
         },
         "turnover of a kind is the journal's: account druh FAV: expected 1190.00, found 0.00"},
        {"the VAT line of an invoice missing",
         [&](BooksAuditBook&, db::Database& db) {
             // Poradi 1 is the VAT line; the revenue line with Poradi 0 stays.
             exec(db, u"delete from {Cdenik} where [DoklRada] = ? and [Poradi] = ?"_s, {u"FV"_s, 1});
         },
         "VAT lines of a document equal its VAT: document FV0001, account 343: expected 190.00, found 0.00"},
        {"an item's base not in its invoice's totals",
         [&](BooksAuditBook&, db::Database& db) { exec(db, u"update {Svfp} set [ZakladDPH] = ?"_s, {900.0}); },
         "VAT base of an invoice is the sum of its items: document FV0001, account sazba 19 %: expected 900.00, "
         "found 1000.00"},
        {"a receivable that does not carry its invoice's total",
         [&](BooksAuditBook&, db::Database& db) { exec(db, u"update {Cpz} set [CelkemVlastni] = ?"_s, {1000.0}); },
         "receivable or payable carries the invoice's amount: document FV0001, account CelkemVlastni: expected "
         "1190.00, found 1000.00"},
        {"a payment not counted in the receivable",
         [&](BooksAuditBook&, db::Database& db) { exec(db, u"update {Cpz} set [UhrazVlastni] = ?"_s, {0.0}); },
         "paid amount of a receivable or payable is the sum of its payments: document FV0001, account UhrazVlastni: "
         "expected 1190.00, found 0.00"},
        {"a payment state not following the payments",
         [&](BooksAuditBook&, db::Database& db) { exec(db, u"update {Cpz} set [StavUhrad] = ?"_s, {u"N"_s}); },
         "payment state of a receivable or payable: document FV0001, account StavUhrad: expected U, found N"},
        {"a payment posted to revenue instead of the receivable",
         [&](BooksAuditBook&, db::Database& db) {
             // The line keeps agenda P while crediting 602, and the finding compares agendas, not
             // amounts.
             exec(db, u"update {Cdenik} set [UcetD] = ? where [DoklRada] = ?"_s, {u"602"_s, u"PO"_s});
         },
         "revenue is posted by issued invoices only: document PO0001, account 602: expected agenda VF, found agenda P"},
        {"the payment of an invoice processing VAT again",
         [&](BooksAuditBook&, db::Database& db) {
             exec(db, u"update {CPokl} set [ZpracovatDPH] = ?, [DPHz] = ?"_s, {true, 190.0});
         },
         "payment of an invoice carries no VAT of its own: document CPokl PO0001 → FV0001, account 343: expected "
         "0.00, found 190.00"},
        {"a journal line dated today instead of in the books' year",
         [&](BooksAuditBook&, db::Database& db) {
             exec(db, u"update {Cdenik} set [KdyUcPripad] = ? where [DoklRada] = ?"_s, {QDate(2026, 12, 16), u"PO"_s});
         },
         "journal line lies in the year of the books: document PO0001 řádek 0, account KdyUcPripad: expected 2008, "
         "found 16.12.2026"},
        {"a journal text of a comma",
         [&](BooksAuditBook&, db::Database& db) {
             // Once "DPH" is set aside only a comma is left, so the text has no words.
             exec(db, u"update {Cdenik} set [Text] = ? where [Poradi] = ? and [DoklRada] = ?"_s,
                  {u"DPH ,"_s, 1, u"FV"_s});
         },
         "journal line has a text of its own: document FV0001 řádek 1, account Text: expected text dokladu, found "
         "\"DPH ,\""},
        {"a journal line of no document",
         [&](BooksAuditBook&, db::Database& db) { exec(db, u"update {Svfh} set [ZpusobUctovani] = ?"_s, {u"N"_s}); },
         "journal lines belong to a posted document: document FV0001, account 311/343 311/602: expected 0.00, "
         "found 1190.00"},
        {"a posted invoice not marked posted",
         [&](BooksAuditBook&, db::Database& db) { exec(db, u"update {Svfh} set [Uctovano] = ?"_s, {u"N"_s}); },
         "posted state of a document posted automatically: document Svfh FV0001, account Uctovano: expected A, "
         "found N"},
        {"revenue short of the bases of the invoice's items",
         [&](BooksAuditBook&, db::Database& db) {
             exec(db, u"update {Cdenik} set [Celkem] = ? where [DoklRada] = ? and [Poradi] = ?"_s, {500.0, u"FV"_s, 0});
         },
         "revenue of an issued invoice is the bases of its items: document FV0001, account 6xx: expected 1000.00, "
         "found 500.00"},
    };
    for (const TBreak& c : cases) {
        // Nothing commits this transaction, and every case counts on the sound book: the change
        // has to be gone when tx ends with the iteration, or later cases would report earlier
        // damage too.
        db::Transaction tx = m_db->begin();
        c.Break(*this, *m_db);
        // The audit reads through the same database object as the change, inside the open
        // transaction. A new TBooksAudit for each case starts with an empty list of findings.
        const QStringList found = Texts(TBooksAudit(*m_db, 2008).Run());
        EXPECT_TRUE(found.contains(QString::fromUtf8(c.Finding)))
            << c.What << "\nexpected: " << c.Finding << "\nfound:\n"
            << found.join(u'\n').toStdString();
    }
}

// A TEST_P suite runs only for the parameters it is instantiated with; they are what GetParam
// returns in SetUp.
PELORN_DATA_BOTH_ENGINES(BooksAuditBook);

}  // namespace
}  // namespace pelorn::scenario::test
