/*
 * Builds the database a stock posting test starts from and lets the test read back what the
 * posting left there. StockPostingTest adds the documents tables, a current company and a
 * TStockPostingA to StockTest, then takes movements through Add, a period through Options, and
 * answers questions about documents, movements and journal rows. YearEndTest continues from that
 * state with unposted receipts and a work database. Both SetUp methods call their base first, and
 * both TearDown methods release their own objects before the base closes its databases.
 */
#pragma once

#include "warehouse/data/StockTestSupport.h"

#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QboAccessRights.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/tables/MakeTables.h"
#include "documents/data/DataModC.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/WorkDatabase.h"
#include "warehouse/commands/QSStockPostingA.h"

#include <gtest/gtest.h>

#include <memory>

namespace pelorn::warehouse::test {

using namespace Qt::Literals::StringLiterals;

// The warehouse company with the documents module open: accounts 504000,
// 132000, 131000 and 112000 (the synthetic 132 has sub-accounts), centres
// S1 and S2, the internal-document series "ID" named "Zaúčtování skladu".
class StockPostingTest : public StockTest {
protected:
    // Adds to the base key instead of replacing it, so the key differs from that of StockTest just
    // as the set of tables made below does.
    QString MoreSharedTablesKey() const override { return StockTest::MoreSharedTablesKey() + u"+C"_s; }
    void MakeMoreSharedTables(db::Database& shared) override
    {
        // The base tables come first. A failed ASSERT leaves only this method, with the collected
        // failures joined into one message.
        StockTest::MakeMoreSharedTables(shared);
        QStringList failures;
        ASSERT_TRUE(tables::MakeTablesC(shared, {}, &failures)) << failures.join(u'\n').toStdString();
    }
    void SetUp() override
    {
        StockTest::SetUp();
        // A failed ASSERT or a skip in the base SetUp only returns from that method, so it has to
        // be asked for here. Without the check the code below would work on databases that may not
        // be open.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_documents = std::make_unique<documents::TdmC>();
        QString error;
        ASSERT_TRUE(m_documents->OpenData(m_local.get(), m_shared.get(), false, error)) << error.toStdString();
        // Only the synthetic 132 gets PocetAU 2, for its sub-accounts 132000 and 131000; the other
        // four accounts get 0.
        for (const char* ucet : {"504000", "132000", "131000", "112000", "132"})
            Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"TypUctu"_s, u"PocetAU"_s},
                   {QString::fromLatin1(ucet), u"A"_s, QString::fromLatin1(ucet) == u"132"_s ? 2 : 0});
        for (const char* s : {"S1", "S2"})
            Insert(u"LSTRED.DB"_s, {u"Stredisko"_s}, {QString::fromLatin1(s)});
        Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s, u"Agenda"_s},
               {u"ID"_s, u"Zaúčtování skladu"_s, u"1"_s, u"ID"_s});
        // Refreshed after the inserts above, so that the ledger sees the new series and accounts.
        m_ledger->taDoklRady.Refresh();
        m_ledger->taRozvrh.Refresh();
        // m_firma owns the company and SetCurrentFirma only receives the bare pointer. This has to
        // precede the loop below, which asks CurrentFirma() for its FirmaId.
        m_firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
        data::SetCurrentFirma(m_firma.get());
        // The posting makes internal documents: the user may append them.
        for (int firma : {data::FirmaAll, data::CurrentFirma()->FirmaId()})
            data::CurrentUser->SetRight(firma, data::EntityInterniDoklady, true, data::RightFull);
        // Built last, because it is given the warehouse module and the documents module opened
        // above.
        m_posting = std::make_unique<TStockPostingA>(*m_sklad, *m_documents);
    }
    void TearDown() override
    {
        // The hook is set through the class, not through m_posting, so one installed by a test
        // would outlive that test if it were not emptied here.
        TStockPostingA::SetGroupHook({});
        m_posting.reset();
        m_documents.reset();
        // The global pointer is cleared before m_firma is destroyed; in the other order it would
        // point to a deleted company for a moment. The resets also hold after a SetUp that stopped
        // early, since resetting an empty unique_ptr does nothing.
        data::SetCurrentFirma(nullptr);
        m_firma.reset();
        StockTest::TearDown();
    }

    // One issue line for Add. With the defaults it is 1 piece of Z1 from warehouse 00001 at 100,
    // debit 504000, credit 132000, no centre, not cancelled.
    struct Move {
        Move(int klic_, const QString& rada, const QString& cislo, int klicPol_, const QDate& datum_,
             const QString& md = QStringLiteral("504000"), const QString& dal = QStringLiteral("132000"),
             double mnozstvi_ = 1.0, double cena_ = 100.0, const QString& stredisko_ = {},
             const QString& sklad_ = QStringLiteral("00001"), const QString& polozka_ = QStringLiteral("Z1"),
             bool stornovano_ = false)
            : klic(klic_),
              doklRada(rada),
              doklCislo(cislo),
              klicPol(klicPol_),
              datum(datum_),
              ucetMD(md),
              ucetDal(dal),
              mnozstvi(mnozstvi_),
              cena(cena_),
              stredisko(stredisko_),
              sklad(sklad_),
              polozka(polozka_),
              stornovano(stornovano_)
        {
        }
        // MoveField finds a movement by this key alone, so a test gives each of its moves a
        // different one.
        int klic;
        QString doklRada, doklCislo;
        // The line within the document: stored as KlicPol in SPOHYBY.DB and as Klic in
        // SKLOPERP.DB, which is how the movement and its item row belong together.
        int klicPol;
        QDate datum;
        QString ucetMD, ucetDal;
        double mnozstvi, cena;
        QString stredisko, sklad, polozka;
        bool stornovano;
    };
    // Writes the rows directly, past SavePohybRow, so the price-list item keeps its quantity and
    // price. The row is an issue not yet posted: SmerToku -1 and Zauctovano false, with the unit
    // factor 1.0, so cena is the price of a base unit.
    void Add(const Move& m)
    {
        Insert(u"SPOHYBY.DB"_s,
               {u"Klic"_s, u"DoklRada"_s, u"DoklCislo"_s, u"KlicPol"_s, u"Doklad"_s, u"Agenda"_s, u"Datum"_s,
                u"Sklad"_s, u"PolozkaSkladu"_s, u"Nazev"_s, u"Stornovano"_s, u"Mnozstvi"_s, u"ZaklJednVJedn"_s,
                u"SkladovaCena"_s, u"UcetMD"_s, u"UcetDal"_s, u"Stredisko"_s, u"Zauctovano"_s, u"SmerToku"_s},
               {m.klic, m.doklRada, m.doklCislo, m.klicPol, m.doklRada + m.doklCislo, u"SO"_s, m.datum, m.sklad,
                m.polozka, u"Hřebík"_s, m.stornovano, m.mnozstvi, 1.0, m.cena, m.ucetMD, m.ucetDal,
                m.stredisko.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(m.stredisko), false, -1});
        if (!m_headers.contains(m.doklRada + m.doklCislo)) {
            m_headers << m.doklRada + m.doklCislo;
            Insert(u"SKLOPERH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"KdyUskutUP"_s, u"Uctovano"_s},
                   {m.doklRada, m.doklCislo, m.datum, u"N"_s});
        }
        Insert(u"SKLOPERP.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Sklad"_s, u"PolozkaSkladu"_s},
               {m.doklRada, m.doklCislo, m.klicPol, m.sklad, m.polozka});
    }
    // The period is the whole of March 2008, both ends included in the options; the two grouping
    // switches are off unless asked for.
    TStockPostingAOptions Options(bool poDokladech = false, bool poSkladech = false)
    {
        TStockPostingAOptions o;
        o.DatumOd = D(1);
        o.DatumDo = D(31);
        o.PoDokladech = poDokladech;
        o.PoSkladech = poSkladech;
        o.Rada = u"ID"_s;
        return o;
    }
    QVariant MoveField(int klic, const QString& field) { return Value(u"SPOHYBY.DB"_s, field, {u"Klic"_s}, {klic}); }
    QVariant ItemField(const QString& rada, const QString& cislo, int klic, const QString& field)
    {
        return Value(u"SKLOPERP.DB"_s, field, {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s}, {rada, cislo, klic});
    }
    QVariant HeaderField(const QString& rada, const QString& cislo, const QString& field)
    {
        return Value(u"SKLOPERH.DB"_s, field, {u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo});
    }
    // The internal documents as "designation amount text [note]".
    QStringList Documents()
    {
        db::SqlBuilder q;
        // The order is by the designation as text, so ID10 comes before ID2.
        q.raw(u"select "_s).identList({u"Doklad"_s, u"Castka"_s, u"Text"_s, u"Poznamka"_s, u"Stredisko"_s});
        q.raw(u" from "_s).ident(m_shared->requireTable(u"CINTDOKL.DB"_s)).raw(u" order by "_s).ident(u"Doklad"_s);
        db::Statement st = m_shared->prepare(q);
        QStringList rows;
        while (st.next())
            rows << u"%1 %2 %3 [%4] %5"_s.arg(st.text(0), QString::number(st.real(1), 'f', 2), st.text(2), st.text(3),
                                              st.text(4));
        return rows;
    }
    // Counts the whole journal table, whichever document a row came from.
    int JournalRows() { return int(m_shared->rowCount(m_shared->requireTable(u"CDENIK.DB"_s))); }

    std::unique_ptr<documents::TdmC> m_documents;
    std::unique_ptr<data::TBoFirma> m_firma;
    std::unique_ptr<TStockPostingA> m_posting;
    // Series and number of the documents whose header Add has already written.
    QStringList m_headers;
};

// The posting company before its year-end closing: full books, the user
// may change the company's settings, the cash series "PK", two receipts
// of series "SP" not posted (SP1 of the 2nd, SP2 of the 20th; the series'
// next number 3), and the closing's work database (the company's server,
// or a file in the test's folder).
class YearEndTest : public StockPostingTest {
protected:
    void SetUp() override
    {
        StockPostingTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_ledger->SetFirmaKind(u"F"_s);
        for (int firmaId : {data::FirmaAll, m_firma->ID()})
            data::CurrentUser->SetRight(firmaId, data::EntityNastaveniFirmy, true, data::RightZmenit);
        Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s, u"Agenda"_s},
               {u"PK"_s, u"Pokladna"_s, u"1"_s, u"P"_s});
        // Headers only, without item rows or movements. DokladS is filled here because
        // StockDocuments reads it; Add leaves it out.
        for (const auto& [cislo, datum] : {std::pair{u"1"_s, D(2)}, std::pair{u"2"_s, D(20)}})
            Insert(u"SKLOPERH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"KdyUskutUP"_s, u"Uctovano"_s},
                   {u"SP"_s, cislo, u"SP"_s + cislo, datum, u"N"_s});
        // The two receipts were inserted directly, so the series' next number is moved past SP2 by
        // hand.
        m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"LDOKLADY.DB"_s), {u"PristiCislo"_s}, {u"3"_s},
                                              db::SqlBuilder::equals({u"Rada"_s}, {u"SP"_s})));
        m_ledger->taDoklRady.Refresh();
        // An empty folder means a server database, and the work database is then built on m_shared
        // itself; otherwise it gets the test's own folder.
        m_work = m_shared->folder().isEmpty() ? std::make_unique<db::WorkDatabase>(*m_shared)
                                              : std::make_unique<db::WorkDatabase>(m_dir.path());
    }
    void TearDown() override
    {
        // On a server the work database was built on m_shared, so it goes before the base lets
        // that go.
        m_work.reset();
        StockPostingTest::TearDown();
    }
    // The stock documents by date as "designation|date", with "|text" when asked.
    QStringList StockDocuments(bool withText = false)
    {
        db::SqlBuilder q;
        q.raw(u"select "_s).identList({u"DokladS"_s, u"KdyUskutUP"_s, u"Text"_s});
        q.raw(u" from "_s).ident(m_shared->requireTable(u"SKLOPERH.DB"_s)).raw(u" order by "_s).ident(u"KdyUskutUP"_s);
        db::Statement st = m_shared->prepare(q);
        QStringList rows;
        while (st.next()) {
            // Only the date of the timestamp is kept: the two receipts read "SP1|2008-03-02" and
            // "SP2|2008-03-20".
            QString row = u"%1|%2"_s.arg(st.text(0), st.timestamp(1).date().toString(Qt::ISODate));
            if (withText)
                row += u'|' + st.text(2);
            rows << row;
        }
        return rows;
    }

    std::unique_ptr<db::WorkDatabase> m_work;
};

}  // namespace pelorn::warehouse::test
