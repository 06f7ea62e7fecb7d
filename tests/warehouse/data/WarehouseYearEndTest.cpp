// The warehouse's part of the ledger's year-end closing: it runs in the
// closing's unit of work, so that a refusal of the warehouse leaves the
// ledger's part undone too, and a closing that succeeds carries the stock
// into its opening receipt together with the ledger's opening documents.
#include "warehouse/data/StockPostingATestSupport.h"

#include "data/DataModLsys.h"
#include "data/QboAccessRights.h"
#include "ledger/data/DataModL.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/WorkDatabase.h"
#include "warehouse/commands/QSYearEnd.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace pelorn::warehouse::test {
namespace {

class WarehouseYearEnd : public YearEndTest {
protected:
    void SetUp() override
    {
        YearEndTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The company's connection has the work database attached, as in the
        // running program, while the warehouse writes its work tables through
        // the work database's own connection inside the closing's unit.
        if (!m_shared->folder().isEmpty())
            m_work->attachTo(*m_shared);
    }
    void TearDown() override
    {
        if (m_shared && m_shared->attachedSchemas().contains(u"work"_s))
            m_shared->detach(u"work"_s);
        YearEndTest::TearDown();
    }
    qint64 CashDocuments() { return m_shared->rowCount(m_shared->requireTable(u"CPOKL.DB"_s)); }
    QDate PeriodStart() { return Value(u"LFIRMA.DB"_s, u"UcetniObdobiOd"_s, {}, {}).toDate(); }
};

PELORN_DATA_BOTH_ENGINES(WarehouseYearEnd);

TEST_P(WarehouseYearEnd, RunsInTheClosingsUnitOfWork)
{
    const QStringList before = StockDocuments(true);
    ASSERT_EQ(before.size(), 2);
    QString error;
    // An issue series for the opening receipt: the warehouse refuses, and
    // the cash series' opening document of the ledger's part goes too.
    EXPECT_EQ(m_documents->YearEndClosing(u"ID"_s, D(10), error,
                                          {WarehouseYearEndModule(*m_sklad, m_work->database(), u"SV"_s, u"PSP"_s)}),
              documents::TdmC::TMaintResult::Refused);
    EXPECT_EQ(error, u"Dokladová řada SV není řadou skladových příjemek. Vyberte řadu příjemek."_s);
    EXPECT_EQ(StockDocuments(true), before);
    EXPECT_EQ(CashDocuments(), 0);
    EXPECT_FALSE(PeriodStart().isValid() && PeriodStart() == D(11));

    QStringList steps;
    int count = 0;
    ASSERT_EQ(m_documents->YearEndClosing(u"ID"_s, D(10), error,
                                          {WarehouseYearEndModule(*m_sklad, m_work->database(), u"SP"_s, u"PSP"_s)},
                                          [&](const QString& caption, int step, int total) {
                                              steps << caption;
                                              EXPECT_EQ(step, steps.size());
                                              count = total;
                                          }),
              documents::TdmC::TMaintResult::Done)
        << error.toStdString();
    // Every step of the closing is told before it runs, the warehouse last.
    EXPECT_EQ(count, steps.size());
    EXPECT_EQ(steps.join(u'|'),
              u"Uzávěrkové operace|Interní doklady|Pokladna|Bankovní výpisy|Příkazy k úhradě|"
              u"Pohledávky a závazky|Sklad"_s);
    const QStringList after = StockDocuments(true);
    ASSERT_EQ(after.size(), 2) << after.join(u'\n').toStdString();
    EXPECT_TRUE(after[0].startsWith(u"SP3|2008-03-11|Počáteční stav k: "_s)) << after[0].toStdString();
    EXPECT_EQ(after[1], u"SP2|2008-03-20|"_s);
    EXPECT_EQ(CashDocuments(), 1);
    EXPECT_EQ(PeriodStart(), D(11));
}

// The opening receipt carries each item's stock at the closing date. Its
// lines take their keys in one block and its movements count theirs on
// from the first: the same keys, one after another, that taking them one
// at a time gives, and the generators stand right after them.
TEST_P(WarehouseYearEnd, OpeningReceiptTakesItsKeysOneAfterAnother)
{
    // At the date: 5 received and 2 issued in 00001, 4 received in 00002.
    for (const Line& l :
         {Line{.cislo = u"1"_s, .klicPol = 1, .prijem = true, .datum = D(2), .mnozstvi = 5, .cena = 100},
          Line{.cislo = u"1"_s, .klicPol = 2, .prijem = false, .datum = D(5), .mnozstvi = 2},
          Line{.cislo = u"1"_s,
          .klicPol = 3,
          .prijem = true,
          .datum = D(3),
          .mnozstvi = 4,
          .cena = 50,
          .sklad = u"00002"_s}})
        ASSERT_TRUE(Save(l)) << m_pohybError.toStdString() << m_cenikError.toStdString();
    const int lineKey = data::dmLsys->KeyGenNext(u"SKLOPERP.DB"_s);
    const int pohybKey = data::dmLsys->KeyGenNext(u"SPOHYBY.DB"_s);
    QString error;
    ASSERT_TRUE(m_sklad->CloseWarehouseYear(m_work->database(), D(10), u"SP"_s, u"PSP"_s, error))
        << error.toStdString();

    db::SqlBuilder q;
    q.raw(u"select "_s)
        .identList({u"Klic"_s, u"KlicSkladP"_s, u"Sklad"_s, u"Mnozstvi"_s, u"Pohyb"_s, u"Prijem"_s, u"PocStav"_s,
                    u"Odepisovat"_s});
    q.raw(u" from "_s).ident(m_shared->requireTable(u"SKLOPERP.DB"_s));
    q.where(db::SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {u"SP"_s, u"3"_s}));
    q.append(db::SqlBuilder::orderBy({u"Sklad"_s, u"PolozkaSkladu"_s}, {false, false}));
    std::vector<int> keys;
    QStringList stock;
    {
        db::Statement st = m_shared->prepare(q);
        while (st.next()) {
            SCOPED_TRACE(st.text(2).toStdString());
            EXPECT_EQ(st.value(0).toInt(), lineKey + 1 + 2 * int(keys.size()));
            EXPECT_EQ(st.value(1).toInt(), st.value(0).toInt() + 1);
            EXPECT_EQ(st.text(4), u"PSP"_s);
            EXPECT_TRUE(st.value(5).toBool());
            EXPECT_TRUE(st.value(6).toBool());
            EXPECT_TRUE(st.value(7).toBool());
            keys.push_back(st.value(0).toInt());
            if (st.real(3) != 0.0)
                stock << st.text(2) + u' ' + QString::number(st.real(3));
        }
    }
    EXPECT_EQ(stock, (QStringList{u"00001 3"_s, u"00002 4"_s}));
    // One movement a line, in the lines' order, its keys one after another.
    db::SqlBuilder m;
    m.raw(u"select "_s).identList({u"Klic"_s, u"KlicPol"_s, u"PocatecniStav"_s}).raw(u" from "_s);
    m.ident(m_shared->requireTable(u"SPOHYBY.DB"_s));
    m.where(db::SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s}, {u"SP"_s, u"3"_s}));
    m.append(db::SqlBuilder::orderBy({u"Klic"_s}, {false}));
    std::size_t n = 0;
    {
        db::Statement st = m_shared->prepare(m);
        for (; st.next(); ++n) {
            ASSERT_LT(n, keys.size());
            EXPECT_EQ(st.value(0).toInt(), pohybKey + 1 + int(n));
            EXPECT_EQ(st.value(1).toInt(), keys[n]);
            EXPECT_TRUE(st.value(2).toBool());
        }
    }
    EXPECT_EQ(n, keys.size());
    EXPECT_EQ(data::dmLsys->KeyGenNext(u"SKLOPERP.DB"_s), lineKey + 1 + 2 * int(keys.size()));
    EXPECT_EQ(data::dmLsys->KeyGenNext(u"SPOHYBY.DB"_s), pohybKey + 1 + int(keys.size()));
    // The stock is the opening receipt's alone.
    EXPECT_DOUBLE_EQ(Item(u"Mnozstvi"_s), 3);
    EXPECT_DOUBLE_EQ(Item(u"Mnozstvi"_s, u"00002"_s), 4);
}

// The closing's warehouse inputs are checked in the data module, the first
// wrong one answered with its message; the window only shows it.
TEST_P(WarehouseYearEnd, InputsAreCheckedBeforeTheClosing)
{
    using Input = TdmSSklad::TYearEndInput;
    const struct {
        const char16_t *rada, *typ;
        Input wrong;
        const char16_t* message;
    } cases[] = {
        {u"", u"PSP", Input::Rada, u"Není zadána řada příjemek počátečního stavu. Vyberte řadu skladových příjemek."},
        {u"SV", u"PSP", Input::Rada, u"Dokladová řada SV není řadou skladových příjemek. Vyberte řadu příjemek."},
        {u"XX", u"", Input::Rada, u"Dokladová řada XX není řadou skladových příjemek. Vyberte řadu příjemek."},
        {u"SP", u"", Input::TypPohybu, u"Není zadán typ pohybu počátečního stavu. Vyberte pohyb počátečního stavu."},
        {u"SP", u"VYD", Input::TypPohybu,
         u"Typ pohybu VYD není pohybem počátečního stavu. Vyberte pohyb počátečního stavu."},
        {u"SP", u"PSP", Input::None, u""},
    };
    for (const auto& c : cases) {
        const QString rada = QString::fromUtf16(c.rada), typ = QString::fromUtf16(c.typ);
        SCOPED_TRACE((rada + u"/"_s + typ).toStdString());
        QString message = u"stará"_s;
        EXPECT_EQ(m_sklad->CheckYearEndInputs(rada, typ, message), c.wrong);
        EXPECT_EQ(message, QString::fromUtf16(c.message));
        // The closing refuses with the same message and changes nothing.
        if (c.wrong != Input::None) {
            QString error;
            EXPECT_FALSE(m_sklad->CloseWarehouseYear(m_work->database(), D(10), rada, typ, error));
            EXPECT_EQ(error, message);
        }
    }
    EXPECT_EQ(StockDocuments().size(), 2);
}

}  // namespace
}  // namespace pelorn::warehouse::test
