// The VAT return wizard's rules without its window: the periods it
// proposes, its texts, and the computation of one period on each engine
// over a small company with invoices and cash documents of several VAT
// types, its sums checked by independent SQL over the source documents.
#include "forms-official/data/QDphPruvodce.h"

#include "forms-official/data/DphTestSupport.h"
#include "forms-official/data/QDphTabulky.h"
#include "ledger/data/DataModL.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <cmath>

#include <gtest/gtest.h>

namespace pelorn::forms_official {
namespace {

using namespace Qt::Literals::StringLiterals;

QDate D(int y, int m, int d) { return QDate(y, m, d); }

TEST(DphWizardPeriods, DefaultAndNextPeriods)
{
    const struct {
        QDate today;
        bool quarterly;
        TVatPeriod expected;
    } defaults[] = {
        {D(2009, 1, 15), true, {D(2008, 10, 1), D(2008, 12, 31)}},
        {D(2009, 1, 15), false, {D(2008, 12, 1), D(2008, 12, 31)}},
        {D(2008, 5, 31), true, {D(2008, 1, 1), D(2008, 3, 31)}},
        {D(2008, 3, 31), false, {D(2008, 2, 1), D(2008, 2, 29)}},
    };
    for (const auto& c : defaults) {
        SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString() + (c.quarterly ? " quarterly" : " monthly"));
        EXPECT_EQ(GetDefaultVatPeriod(c.today, c.quarterly), c.expected);
    }
    const struct {
        QDate to;
        bool quarterly;
        QDate obdobiOd;
        TVatPeriod expected;
    } next[] = {
        {D(2008, 2, 29), false, {}, {D(2008, 3, 1), D(2008, 3, 31)}},
        {D(2008, 3, 31), true, {}, {D(2008, 4, 1), D(2008, 6, 30)}},
        {D(2008, 12, 31), false, D(2008, 10, 1), {D(2009, 1, 1), D(2009, 1, 31)}},
        // An open VAT period that starts later pulls the end out to its start.
        {D(2008, 2, 29), false, D(2008, 5, 1), {D(2008, 3, 1), D(2008, 5, 1)}},
    };
    for (const auto& c : next) {
        SCOPED_TRACE(c.to.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(GetNextVatPeriod(c.to, c.quarterly, c.obdobiOd), c.expected);
    }
}

TEST(DphWizardTexts, RefusalsAndQuestionsNameTheirCause)
{
    EXPECT_EQ(VatLockErrorText(ledger::TObdobiDPHResult::AlreadyLocked),
              u"Chyba při zamykání období pro zpracování DPH.\n\nObdobí zpracování DPH je již zamčeno."_s);
    EXPECT_EQ(VatLockErrorText(ledger::TObdobiDPHResult::NotLocked),
              u"Chyba při zamykání období pro zpracování DPH."_s);
    EXPECT_TRUE(VatLockedQuestionText(u"Novák 1.1.2009 8:00:00"_s)
                    .startsWith(u"Období zpracování DPH bylo již zamčeno uživatelem Novák 1.1.2009 8:00:00.\n"_s));
    TReturnLines lines = CreateReturnLines(u"14"_s);
    lines.Unknown = {{u"1"_s, false, 150025}, {u"1"_s, true, 28505}};
    // The thousands are parted by a no-break space.
    EXPECT_EQ(UnknownLinesQuestionText(lines).replace(QChar(0x00A0), u' '),
              u"Tyto částky záznamů DPH leží na řádcích, které přiznání k DPH vz. 14 nezná, a do přiznání se "
              u"nedostanou:\n\nřádek 1, základ: 1 500,25\nřádek 1, daň: 285,05\n\nChcete přesto přiznání vytvořit?"_s);
    EXPECT_EQ(VatAgendaCaption(u"B"_s), u"Bankovní výpisy"_s);
    EXPECT_TRUE(VatAgendaCaption(u"X"_s).isEmpty());
}

// A quarter of 2008: received and issued invoices with items, a cash and a
// bank document and an internal document, of five VAT types; two groups of
// records, the second under the first.
class DphComputation : public test::DphTest {
protected:
    void SetUp() override
    {
        DphTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        VatType(u"UT"_s, u"U"_s, false, false, {u""_s, u"210"_s, u"210"_s, u"220"_s, u"220"_s});
        VatType(u"UEZ"_s, u"U"_s, true, false, {u"410"_s});
        VatType(u"PT"_s, u"P"_s, false, false, {u""_s, u"310"_s, u"310"_s, u"320"_s, u"320"_s});
        VatType(u"PK"_s, u"P"_s, false, true, {u""_s, u"310"_s, u"310"_s, u"320"_s, u"320"_s});
        // A line the version does not hold.
        VatType(u"XX"_s, u"P"_s, false, false, {u""_s, u"1"_s, u"1"_s});
        Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s, u"DIC"_s}, {u"F1"_s, u"Alfa s.r.o."_s, u"CZ111"_s});
        const QString pf = u"SPFH.DB"_s, pp = u"SPFP.DB"_s, vf = u"SVFH.DB"_s, vp = u"SVFP.DB"_s;
        Header(pf, u"FP"_s, u"0001"_s, u"PT"_s, D(2008, 2, 10), false, u""_s, 100.25, 19.05);
        Item(pp, u"FP"_s, u"0001"_s, 1, u"PK"_s, u"Z"_s, 1000.4, 190.08, 19);
        Item(pp, u"FP"_s, u"0001"_s, 2, u"PT"_s, u"S"_s, 500, 45, 9);
        Header(pf, u"FP"_s, u"0002"_s, u"XX"_s, D(2008, 3, 1), false, u""_s, 40, 7.6);
        Header(vf, u"FV"_s, u"0001"_s, u"UT"_s, D(2008, 1, 15), false, u""_s, 0, 0);
        Item(vp, u"FV"_s, u"0001"_s, 1, u"UT"_s, u"Z"_s, 2000.5, 380.1, 19);
        Item(vp, u"FV"_s, u"0001"_s, 2, u"UT"_s, u"S"_s, 1000, 90, 9);
        Item(vp, u"FV"_s, u"0001"_s, 3, u"UEZ"_s, u"0"_s, 5000, 0, 0);
        Header(vf, u"FV"_s, u"0002"_s, u"UT"_s, D(2008, 4, 1), false, u""_s, 700, 133);  // the next period
        const QStringList cash{u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s};
        Document(u"CPOKL.DB"_s, cash, {u"PO"_s, u"0001"_s, u"PO0001"_s}, u"UT"_s, D(2008, 1, 2), 100, 19);
        const QStringList item{u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s};
        Document(u"CBANKAP.DB"_s, item, {u"BV"_s, u"0001"_s, 1}, u"PT"_s, D(2008, 2, 2), 400, 76, 0, 0, 0, {u"Firma"_s},
                 {u"F1"_s});
        Document(u"CINTDOKL.DB"_s, cash, {u"ID"_s, u"0001"_s, u"ID0001"_s}, u"PK"_s, D(2008, 3, 3), 10, 1.9);
        RecordGroup(1, u"U"_s, u""_s, u""_s, true, 0, u"uskutečněná plnění"_s, u"Plneni = 'U'"_s);
        RecordGroup(2, u"U1"_s, u"U"_s, u"210"_s, true, 1, u"základní sazba"_s, u"RadekZaklad = '210'"_s);
        RecordGroup(3, u"P"_s, u""_s, u"310, 320"_s, false, 0, u"přijatá plnění"_s, u"Plneni = 'P'"_s);
        m_ledger->SetSkZazPvTable(true);
        m_ledger->taSkZazPv.Refresh();
    }
    void TearDown() override
    {
        if (m_work && Work().tableExists(QString::fromLatin1(kZazPvDphTable)))
            Work().dropTable(QString::fromLatin1(kZazPvDphTable));
        DphTest::TearDown();
    }
    TVatRecordsRun Run() const { return {D(2008, 1, 1), D(2008, 3, 31), u"14"_s, false, {}}; }
    // The sum of a field of a shared table in whole hundredths, over the
    // rows with the values of Fields and, for headers and documents, the
    // quarter's VAT dates.
    std::int64_t Sum(const QString& table, const QString& field, const QStringList& fields = {},
                     const QVariantList& values = {}, bool byDate = false)
    {
        db::SqlBuilder q;
        q.raw(u"select sum("_s).ident(field).raw(u") from "_s).ident(m_shared->requireTable(table));
        db::SqlBuilder condition = fields.isEmpty() ? db::SqlBuilder() : db::SqlBuilder::equals(fields, values);
        if (byDate) {
            db::SqlBuilder dates;
            dates.ident(u"DatumDPH"_s).raw(u" between "_s).value(D(2008, 1, 1)).raw(u" and "_s).value(D(2008, 3, 31));
            condition = db::SqlBuilder::combine(condition, u"and"_s, dates);
        }
        q.where(condition);
        return std::llround(m_shared->scalar(q).toDouble() * 100);
    }
    std::int64_t Count(const QString& where)
    {
        return Work().scalar(u"select count(*) from \"ZazPvDPH\" where "_s + where).toLongLong();
    }
};

PELORN_DATA_BOTH_ENGINES(DphComputation);

TEST_P(DphComputation, RecordsLinesAndGroupsOfTheQuarter)
{
    QStringList agendas;
    TVatComputationObserver observer;
    observer.Generating = [&](const QString& agenda, std::int64_t position, std::int64_t) {
        if (position == 0)
            agendas << agenda;
        return true;
    };
    int summingLast = -1, summingCount = 0;
    observer.Summing = [&](int position, int count) {
        summingLast = position;
        summingCount = count;
        return true;
    };
    const TVatComputation c = ComputeVatPeriod(*m_shared, Work(), Run(), &m_ledger->taSkZazPv, observer, 1);
    ASSERT_TRUE(c.Complete) << c.Failure.toStdString();
    EXPECT_FALSE(c.Stopped);
    EXPECT_EQ(agendas, (QStringList{u"PF"_s, u"VF"_s, u"PZ"_s, u"P"_s, u"P"_s, u"B"_s, u"ID"_s, u"ID"_s}));
    EXPECT_EQ(summingCount, 5);
    EXPECT_EQ(summingLast, 5);

    // The bases and the taxes of each line, summed independently from the
    // documents of the quarter by their VAT types.
    const QStringList typ{u"TypDPH"_s}, typSazba{u"TypDPH"_s, u"TypSazby"_s};
    const std::int64_t base210 = Sum(u"SVFP.DB"_s, u"ZakladDPH"_s, typSazba, {u"UT"_s, u"Z"_s}) +
                                 Sum(u"CPOKL.DB"_s, u"ZaklDPHz"_s, {}, {}, true);
    const std::int64_t base310 = Sum(u"SPFH.DB"_s, u"ZakladDPHzJ"_s, typ, {u"PT"_s}, true) +
                                 Sum(u"SPFP.DB"_s, u"ZakladDPH"_s, typSazba, {u"PK"_s, u"Z"_s}) +
                                 Sum(u"CBANKAP.DB"_s, u"ZaklDPHz"_s, typ, {u"PT"_s}) +
                                 Sum(u"CINTDOKL.DB"_s, u"ZaklDPHz"_s, typ, {u"PK"_s});
    const std::int64_t taxKraceni310 =
        Sum(u"SPFP.DB"_s, u"CelkemDPH"_s, typ, {u"PK"_s}) + Sum(u"CINTDOKL.DB"_s, u"DPHz"_s, typ, {u"PK"_s});
    const std::int64_t base410 = Sum(u"SVFP.DB"_s, u"ZakladDPH"_s, typ, {u"UEZ"_s});
    ASSERT_EQ(base210, 210050);
    const auto line = [&](const TRadkyPriznani& list, const char16_t* code) {
        const TRadekPriznani* l = list.FindLine(QString::fromUtf16(code));
        return l ? l->Halere : -1;
    };
    EXPECT_EQ(line(c.Lines.RadkyZaklad, u"210"), base210);
    EXPECT_EQ(line(c.Lines.RadkyZaklad, u"220"), 100000);
    EXPECT_EQ(line(c.Lines.RadkyZaklad, u"310"), base310);
    EXPECT_EQ(line(c.Lines.RadkyDanKraceni, u"310"), taxKraceni310);
    EXPECT_EQ(line(c.Lines.RadkyZaklad, u"410"), base410);
    EXPECT_FALSE(c.Lines.BezCastek);
    // The received invoice of type XX lands on line 1, which vz. 14 lacks.
    EXPECT_EQ(c.Lines.Unknown, (std::vector<TUnknownLine>{{u"1"_s, false, 4000}, {u"1"_s, true, 760}}));

    // The groups counted by their conditions, the child under its parent's.
    ASSERT_EQ(c.Groups->Count(), 3);
    EXPECT_EQ((*c.Groups)[0].PocetZaznamu, QString::number(Count(u"\"Plneni\" = 'U'"_s)));
    EXPECT_EQ((*c.Groups)[1].PocetZaznamu, QString::number(Count(u"\"Plneni\" = 'U' and \"RadekZaklad\" = '210'"_s)));
    EXPECT_EQ((*c.Groups)[1].PocetZaznamu, u"2"_s);
    EXPECT_EQ((*c.Groups)[2].PocetZaznamu, QString::number(Count(u"\"Plneni\" = 'P'"_s)));
    EXPECT_TRUE(c.GroupCount.AnyRecords);
    EXPECT_TRUE(c.GroupCount.ErrorText.isEmpty());
}

// A stop during the bank pass keeps the records written so far and leaves
// the computation incomplete: no sums, no counts.
TEST_P(DphComputation, AStopInTheBankPassLeavesItIncomplete)
{
    TVatComputationObserver observer;
    observer.Generating = [](const QString& agenda, std::int64_t, std::int64_t) { return agenda != u"B"_s; };
    bool summed = false;
    observer.Summing = [&](int, int) {
        summed = true;
        return true;
    };
    const TVatComputation c = ComputeVatPeriod(*m_shared, Work(), Run(), &m_ledger->taSkZazPv, observer);
    EXPECT_FALSE(c.Complete);
    EXPECT_TRUE(c.Stopped);
    EXPECT_TRUE(c.Failure.isEmpty());
    EXPECT_FALSE(summed);
    EXPECT_GT(Count(u"\"Agenda\" = 'PF'"_s), 0);
    EXPECT_GT(Count(u"\"Agenda\" = 'P'"_s), 0);
    EXPECT_EQ(Count(u"\"Agenda\" in ('B', 'ID')"_s), 0);
    ASSERT_TRUE(c.Groups);
    EXPECT_TRUE((*c.Groups)[0].PocetZaznamu.isEmpty());
}

// A stop while the groups are counted is a stop too; a faulty condition is
// not: the computation completes with the message and the group "chyba".
TEST_P(DphComputation, CountingStopsAndFaultyConditions)
{
    TVatComputationObserver observer;
    observer.Summing = [](int position, int) { return position < 3; };
    TVatComputation c = ComputeVatPeriod(*m_shared, Work(), Run(), &m_ledger->taSkZazPv, observer);
    EXPECT_FALSE(c.Complete);
    EXPECT_TRUE(c.Stopped);

    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"LSKZPV11.DB"_s), {u"Podminka"_s},
                                          {u"Plneni = (select 'U')"_s}, db::SqlBuilder::equals({u"Poradi"_s}, {2})));
    m_ledger->taSkZazPv.Refresh();
    c = ComputeVatPeriod(*m_shared, Work(), Run(), &m_ledger->taSkZazPv);
    EXPECT_TRUE(c.Complete);
    EXPECT_EQ((*c.Groups)[1].PocetZaznamu, u"chyba"_s);
    EXPECT_TRUE(c.GroupCount.ErrorText.startsWith(u"Chyba v podmínce"_s)) << c.GroupCount.ErrorText.toStdString();
    EXPECT_TRUE((*c.Groups)[2].PocetZaznamu.isEmpty());
}

}  // namespace
}  // namespace pelorn::forms_official
