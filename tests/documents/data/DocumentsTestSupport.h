/*
 * Sets up a company with its ledger and documents modules open, and gives tests the means to post
 * documents, answer questions and read back what was stored. DocumentsTest builds on LedgerTest:
 * it adds the documents' tables, opens TdmC on the same local and shared databases, then inserts
 * lookup rows and reloads the tables that show them. Expected values are read by SQL from the
 * shared database, so they reflect what was stored and not what a dataset buffers.
 * ExpectTotalsEqualRecount ties it together by rebuilding the running totals from the journal rows
 * and comparing them with the stored ones. Setup and teardown run in opposite order, since the
 * documents module and the current company lean on what the base fixture holds.
 */
#pragma once

#include "documents/data/DataModC.h"

#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QboAccessRights.h"
#include "data/tables/MakeTables.h"
#include "documents/data/QCJournalAmounts.h"
#include "foundation/FMsgBoxes.h"
#include "ledger/data/LedgerTestSupport.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>

namespace pelorn::documents::test {

using namespace Qt::Literals::StringLiterals;

// The refusal Op raised (dataset::ERefused): its code, then its text, or
// "not refused" when it went through. A silent abort or any other error
// reaches the test.
inline QStringList RefusalOf(const std::function<void()>& op)
{
    // Only ERefused is caught, so an EAbort raised by op passes through and fails the test instead
    // of looking like a refusal.
    try {
        op();
    } catch (const dataset::ERefused& e) {
        // Code first, then message: callers compare the whole list with a two-element QStringList,
        // so the order matters.
        return {e.Refusal().Code(), e.Refusal().Message()};
    }
    // A single element can't equal a code and text pair, so an operation that unexpectedly goes
    // through fails such a comparison and shows this text.
    return {u"not refused"_s};
}

// Answers the questions in order (the default button once they run out)
// and records every box.
class AnsweringMsgBoxes : public TMsgBoxHandler {
public:
    int Show(const QString&, const QString& text, int flags) override
    {
        // Recorded before an answer is chosen, so a box counts as shown even when it takes the
        // default button.
        texts.append(text);
        // Depths gets an entry only while watched is set; its indexes match those of texts only if
        // watched was set before the first box.
        if (watched)
            depths.append(watched->transactionDepth());
        if (answers.empty())
            return MsgBoxDefaultButton(flags);
        // Copied out before pop_front, which destroys the element.
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void BringToFront() override {}
    // Answers left over stay queued for later boxes, so a test assigns a whole new queue right
    // before the step that asks.
    std::deque<int> answers;
    QStringList texts;
    // When set, the transaction depth of Watched as each box was shown: a
    // question inside a save's unit shows a depth above 0.
    db::Database* watched = nullptr;
    QList<int> depths;
};

// A company of each kind with the ledger and the documents modules open:
// a small chart of accounts, a VAT type, kinds and columns.
class DocumentsTest : public ledger::test::LedgerTest {
protected:
    // The documents' tables, made with the company's shared part.
    QString MoreSharedTablesKey() const override { return u"C"_s; }
    void MakeMoreSharedTables(db::Database& shared) override
    {
        // The base makes its own additional tables first; the documents' tables are added to the
        // same database.
        LedgerTest::MakeMoreSharedTables(shared);
        QStringList failures;
        // A fatal assertion leaves only this function, so SetUp has to look at HasFatalFailure
        // before it goes on.
        ASSERT_TRUE(tables::MakeTablesC(shared, {}, &failures)) << failures.join(u'\n').toStdString();
    }
    void SetUp() override
    {
        LedgerTest::SetUp();
        // A skip or fatal failure in the base returns from the base's SetUp only. Without this
        // check the code below would go on to use databases that may not be open.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_documents = std::make_unique<TdmC>();
        QString error;
        ASSERT_TRUE(m_documents->OpenData(m_local.get(), m_shared.get(), false, error)) << error.toStdString();
        // Six analytic accounts and one synthetic: 311 gets PocetAU 1, for its one analytic
        // account 311001, and the others get 0. There is no row for 211, which the recount below
        // has to allow for.
        for (const char* ucet : {"311", "311001", "604000", "343100", "343200", "211000", "431000"})
            Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"TypUctu"_s, u"PocetAU"_s},
                   {QString::fromLatin1(ucet), u"A"_s, QString::fromLatin1(ucet) == u"311"_s ? 1 : 0});
        // U22 keeps its two VAT amounts apart, on 343100 and 343200.
        Insert(u"LSDPH.DB"_s, {u"TypDPH"_s, u"Plneni"_s, u"UcetDPHz"_s, u"UcetDPHs"_s},
               {u"U22"_s, u"U"_s, u"343100"_s, u"343200"_s});
        // U23 sends both VAT amounts to 343100, the case where two amounts of one document meet on
        // a single account.
        Insert(u"LSDPH.DB"_s, {u"TypDPH"_s, u"Plneni"_s, u"UcetDPHz"_s, u"UcetDPHs"_s},
               {u"U23"_s, u"U"_s, u"343100"_s, u"343100"_s});
        // Both kinds have direction P and column 11, so a test that wants the opposite direction
        // or another column must set it itself.
        for (const char* druh : {"PR", "PS"})
            Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"SmerPlatby"_s, u"Sloupec"_s},
                   {QString::fromLatin1(druh), u"P"_s, u"11"_s});
        for (const char* sloupec : {"11", "18", "25"})
            Insert(u"LSLOUPCE.DB"_s, {u"Sloupec"_s, u"Typ"_s}, {QString::fromLatin1(sloupec), u"P"_s});
        AddSeries(u"P"_s, u"100"_s);
        // Reloaded after AddSeries so that the new series is visible to lookups through the ledger
        // module.
        m_ledger->taDoklRady.Refresh();
        m_ledger->SetFirmaKind(u"P"_s);
        SetFirma({u"DruhPS"_s}, {u"PS"_s});
        m_firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
        m_firma->SetPlatDPH(true);
        // The global keeps a plain pointer to the object m_firma owns, so it has to be cleared
        // before m_firma is released.
        data::SetCurrentFirma(m_firma.get());
        data::CurrentUser->SetFirmaAccess(m_firma->ID(), true);
        // Each right is granted twice, for all companies and for this one, so a check at either
        // level finds it: two levels times four entities make eight grants.
        for (int firmaId : {data::FirmaAll, m_firma->ID()})
            for (int entity : {1050, 1070, 1160, 1010})
                data::CurrentUser->SetRight(firmaId, entity, true, data::RightFull);
        // Automatic posting of receivables and payables.
        for (int firmaId : {data::FirmaAll, m_firma->ID()})
            data::CurrentUser->SetRight(firmaId, 1050, true, 260);
        // The rows above were inserted past these tables, so they are reloaded once all inserts
        // are done.
        for (TFTable* t : {&m_ledger->taRozvrh, &m_ledger->taDruhy, &m_ledger->taSDph, &m_ledger->taSloupce})
            t->Refresh();
    }
    void TearDown() override
    {
        // Released before the base teardown, because the module was opened on m_local and
        // m_shared. After a skipped setup the pointer is null and reset does nothing.
        m_documents.reset();
        // Cleared before m_firma goes, or the global would point to a destroyed object.
        data::SetCurrentFirma(nullptr);
        m_firma.reset();
        LedgerTest::TearDown();
    }

    // Builds a posting without storing it. Sale("001", 1190, 190) describes document P001 of 10
    // March 2008 with total 1190 and DPHz 190, on 311001/604000 with VAT type U22; dphs is 0
    // unless given.
    TJournalPosting Sale(const QString& cislo, double celkem, double dphz, double dphs = 0.0)
    {
        TJournalPosting p;
        // Old and new series and number are equal, which describes a document that was not
        // renamed. A test of a rename changes one side afterwards.
        p.OldDoklRada = p.DoklRada = u"P"_s;
        p.OldDoklCislo = p.DoklCislo = cislo;
        p.KdyUcPripad = QDate(2008, 3, 10);
        p.Agenda = u"P"_s;
        p.Doklad = u"P"_s + cislo;
        p.Text = u"Prodej"_s;
        p.Druh = u"PR"_s;
        p.SmerPlatby = u"P"_s;
        p.Celkem = celkem;
        p.WithVatLines = true;
        p.UcetMD = u"311001"_s;
        p.UcetD = u"604000"_s;
        p.TypDPH = u"U22"_s;
        p.DPHz = dphz;
        p.DPHs = dphs;
        return p;
    }
    double Account(const QString& ucet, const QString& field)
    {
        // Column and table names can't be bound as parameters, so they are quoted into the text;
        // the account is bound. A null result reads as 0.0.
        return Scalar(u"select %1 from %2 where \"Ucet\" = ?"_s.arg(
                          db::quoteIdentifier(field), db::quoteIdentifier(m_shared->requireTable(u"LROZVRH.DB"_s))),
                      {ucet})
            .toDouble();
    }
    double PZ(const QString& field)
    {
        // Reads the document numbered 001 whatever its series, so a test using it should hold just
        // one with that number.
        return Scalar(u"select %1 from %2 where \"DoklSCislo\" = ?"_s.arg(
                          db::quoteIdentifier(field), db::quoteIdentifier(m_shared->requireTable(u"CPZ.DB"_s))),
                      {u"001"_s})
            .toDouble();
    }
    QVariant PZValue(const QString& field)
    {
        // The same row as PZ reads, but as the raw variant, so a null can be told from a stored
        // zero.
        return Scalar(u"select %1 from %2 where \"DoklSCislo\" = ?"_s.arg(
                          db::quoteIdentifier(field), db::quoteIdentifier(m_shared->requireTable(u"CPZ.DB"_s))),
                      {u"001"_s});
    }
    // The journal's lines of a document: Poradi, accounts, amount, text.
    QStringList Lines(const QString& cislo)
    {
        QStringList out;
        // Filtered by number alone: documents of different series that share a number come out
        // mixed together.
        db::Statement st = m_shared->prepare(
            u"select \"Poradi\", \"UcetMD\", \"UcetD\", \"Celkem\", \"Text\" from %1 where \"DoklCislo\" = ? "
            "order by \"Poradi\""_s.arg(db::quoteIdentifier(m_shared->requireTable(u"CDENIK.DB"_s))));
        st.bind(1, cislo);
        // One string per row, such as "0 311001/604000 1190.00 Prodej". Amounts have two fixed
        // decimals, so expected strings must be written with them.
        while (st.next())
            out << u"%1 %2/%3 %4 %5"_s.arg(st.integer(0))
                       .arg(st.text(1), st.text(2))
                       .arg(st.real(3), 0, 'f', 2)
                       .arg(st.text(4));
        return out;
    }

    // The journal's lines with the fields their contributions read, in the
    // order ReadJournalLine takes them; Where narrows them (bound values
    // follow by the caller).
    QString JournalLineSelect(const QString& where = {})
    {
        // The column order is a contract with ReadJournalLine, which reads by index 0 to 11. Where
        // is inserted as it stands, so its values should be placeholders that the caller binds.
        return u"select \"UcetMD\", \"UcetD\", \"Sloupec\", \"Druh\", \"SmerPlatby\", \"TypDokladuS\", "
               "\"DoklSRada\", \"DoklSCislo\", \"KdyUcPripad\", \"Uhrada\", \"Celkem\", \"DPH\" from %1%2"_s.arg(
                   db::quoteIdentifier(m_shared->requireTable(u"CDENIK.DB"_s)),
                   where.isEmpty() ? QString() : u" where "_s + where);
    }
    // Reads the row the statement stands on and does not advance it, so st.next() must have
    // returned true first.
    static TJournalLine ReadJournalLine(db::Statement& st)
    {
        TJournalLine l;
        l.UcetMD = st.text(0);
        l.UcetD = st.text(1);
        l.Sloupec = st.text(2);
        l.Druh = st.text(3);
        l.SmerPlatby = st.text(4);
        l.TypDokladuS = st.text(5);
        l.DoklSRada = st.text(6);
        l.DoklSCislo = st.text(7);
        l.KdyUcPripad = st.date(8);
        l.Uhrada = st.boolean(9);
        l.Celkem = st.real(10);
        // A null DPH leaves the member as TJournalLine initialised it, rather than assigning
        // whatever a null reads as.
        if (!st.isNull(11))
            l.DPH = st.real(11);
        return l;
    }
    // Receivables and payables FV1 to FV4 of 1000 each: income in CZK, income
    // in EUR, expense in CZK, expense in EUR; Extra fields with their values
    // are stored with each.
    void AddFourPZ(const QStringList& extraFields = {}, const QVariantList& extraValues = {})
    {
        int n = 0;
        for (const char* smer : {"P", "V"})
            for (const char* mena : {"CZK", "EUR"}) {
                // Currency is the inner loop, so 1 is P/CZK, 2 is P/EUR, 3 is V/CZK and 4 is
                // V/EUR. ExtraFields and extraValues must match in length and order, because both
                // are appended to the fixed lists.
                ++n;
                Insert(u"CPZ.DB"_s,
                       QStringList{u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"SmerPlatby"_s,
                                   u"Mena"_s, u"Celkem"_s, u"Uhrazeno"_s, u"UhrazVlastni"_s} +
                           extraFields,
                       QVariantList{u"FV"_s, QString::number(n), u"FV"_s + QString::number(n), u"PZ"_s,
                                    QString::fromLatin1(smer), QString::fromLatin1(mena), 1000.0, 0.0, 0.0} +
                           extraValues);
            }
    }

    // Every total the journal moves equals its recount from the journal rows
    // with the one contribution function: accounts (analytic and synthetic),
    // columns, kinds, paid amounts and payment dates of FV1 to FV4.
    void ExpectTotalsEqualRecount()
    {
        const TJournalSettings settings = m_documents->JournalSettings();
        // Slots per account: 0 opening debit, 1 opening credit, 2 turnover debit, 3 turnover
        // credit. Sums are kept in whole hundredths, so 1190.00 is 119000 and comparisons are
        // exact.
        std::map<QString, std::array<std::int64_t, 4>> accounts;
        std::map<QString, std::int64_t> columns, kinds;
        std::map<QString, std::array<std::int64_t, 2>> paid;
        std::map<QString, std::pair<QDate, QDate>> dates;
        db::Statement st = m_shared->prepare(JournalLineSelect());
        while (st.next()) {
            const TJournalLine l = ReadJournalLine(st);
            TPaidDocument doc;
            // Fills direction and currency of the paid document; Found stays false for lines that
            // are not payments.
            if (l.Uhrada)
                doc.Found = m_documents->GetPZDirectionAndCurrency(l.DoklSRada, l.DoklSCislo, doc.SmerPlatby, doc.Mena);
            const TJournalLineAmounts a = ComputeJournalLineAmounts(l, settings, doc);
            if (settings.IsDoubleEntry()) {
                for (const auto& [ucet, debit] : {std::pair{l.UcetMD, true}, std::pair{l.UcetD, false}}) {
                    // Each side counts for its analytic account and for the first three
                    // characters: a debit on 311001 adds to 311001 and to 311.
                    for (const QString& key : {ucet, ucet.left(3)}) {
                        auto& row = accounts[key];
                        row[debit ? 0 : 1] += a.CastkaPS;
                        row[debit ? 2 : 3] += a.CastkaObrat;
                    }
                }
            } else {
                // Outside double entry the column gets the amount without VAT; in single entry the
                // VAT goes to a column of its own, named by SloupecDPH.
                columns[l.Sloupec] += a.CastkaMinusDPH;
                if (settings.IsSingleEntry())
                    columns[a.SloupecDPH] += a.CastkaDPH;
            }
            kinds[l.Druh] += a.CastkaObrat;
            if (l.Uhrada && doc.Found) {
                auto& p = paid[l.DoklSCislo];
                p[0] += a.CastkaZn;
                p[1] += a.CastkaVlastniZn;
                auto& d = dates[l.DoklSCislo];
                // An invalid date means no payment seen so far; after that the pair keeps the
                // earliest and the latest date, whatever order the rows come in.
                if (!d.first.isValid() || l.KdyUcPripad < d.first)
                    d.first = l.KdyUcPripad;
                if (!d.second.isValid() || l.KdyUcPripad > d.second)
                    d.second = l.KdyUcPripad;
            }
        }
        // Reads a stored total and converts it to hundredths, the unit of the recount.
        const auto stored = [this](const QString& table, const QString& field, const QString& keyField,
                                   const QString& key) {
            return Hundredths(Scalar(u"select %1 from %2 where %3 = ?"_s.arg(
                                         db::quoteIdentifier(field), db::quoteIdentifier(m_shared->requireTable(table)),
                                         db::quoteIdentifier(keyField)),
                                     {key})
                                  .toDouble());
        };
        for (const char* ucet : {"311001", "311", "604000", "343100", "343200", "211000", "211"}) {
            const QString u = QString::fromLatin1(ucet);
            if (u == u"211"_s)
                continue;  // no synthetic row of its own in the chart
            // Indexing creates a zero row for an account without lines, so an untouched account is
            // expected to hold zeros. Outside double entry that applies to all of them.
            const auto& row = accounts[u];
            EXPECT_EQ(stored(u"LROZVRH.DB"_s, u"PSMD"_s, u"Ucet"_s, u), row[0]) << ucet;
            EXPECT_EQ(stored(u"LROZVRH.DB"_s, u"PSD"_s, u"Ucet"_s, u), row[1]) << ucet;
            EXPECT_EQ(stored(u"LROZVRH.DB"_s, u"ObratMD"_s, u"Ucet"_s, u), row[2]) << ucet;
            EXPECT_EQ(stored(u"LROZVRH.DB"_s, u"ObratD"_s, u"Ucet"_s, u), row[3]) << ucet;
        }
        for (const char* sloupec : {"11", "18", "25"})
            EXPECT_EQ(stored(u"LSLOUPCE.DB"_s, u"Obrat"_s, u"Sloupec"_s, QString::fromLatin1(sloupec)),
                      columns[QString::fromLatin1(sloupec)])
                << sloupec;
        for (const char* druh : {"PR", "PS"})
            EXPECT_EQ(stored(u"LDRUHY.DB"_s, u"Obrat"_s, u"Druh"_s, QString::fromLatin1(druh)),
                      kinds[QString::fromLatin1(druh)])
                << druh;
        for (int n = 1; n <= 4; ++n) {
            const QString cislo = QString::number(n);
            EXPECT_EQ(stored(u"CPZ.DB"_s, u"Uhrazeno"_s, u"DoklSCislo"_s, cislo), paid[cislo][0]) << n;
            EXPECT_EQ(stored(u"CPZ.DB"_s, u"UhrazVlastni"_s, u"DoklSCislo"_s, cislo), paid[cislo][1]) << n;
            // Read as raw variants, since a null date is a meaningful result here: no payment.
            const QVariant last = Scalar(u"select \"DatumPoslUhrady\" from %1 where \"DoklSCislo\" = ?"_s.arg(
                                             db::quoteIdentifier(m_shared->requireTable(u"CPZ.DB"_s))),
                                         {cislo});
            const QVariant first = Scalar(u"select \"DatumPrvniUhrady\" from %1 where \"DoklSCislo\" = ?"_s.arg(
                                              db::quoteIdentifier(m_shared->requireTable(u"CPZ.DB"_s))),
                                          {cislo});
            // The first ten characters are the ISO date, so "2008-03-10T00:00:00" compares as 10
            // March 2008. Null becomes an invalid QDate, equal to the default pair of a document
            // without payments.
            EXPECT_EQ(last.isNull() ? QDate() : QDate::fromString(last.toString().left(10), Qt::ISODate),
                      dates[cislo].second)
                << n;
            EXPECT_EQ(first.isNull() ? QDate() : QDate::fromString(first.toString().left(10), Qt::ISODate),
                      dates[cislo].first)
                << n;
        }
    }

    // Members are destroyed in reverse order, so m_documents goes before m_firma even where
    // TearDown did not release them.
    std::unique_ptr<data::TBoFirma> m_firma;
    std::unique_ptr<TdmC> m_documents;
};

}  // namespace pelorn::documents::test
