// The payable of the statutory accident insurance made in the receivables
// and payables, and the line check of the rows payroll hands over.
#include "data/DataModLsys.h"
#include "data/QAccessEntities.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "data/tables/MakeTables.h"
#include "documents/data/DataModC.h"
#include "payroll/PayrollTestSupport.h"
#include "payroll/data/QMZakPoj.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"

#include <QDate>
#include <QDateTime>

#include <gtest/gtest.h>

namespace pelorn::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using db::SqlBuilder;

// Fixture for the tests of the transfer: it prepares the data for the insurance payable on top of
// the documents fixture and reads back the payable that a test has made.
class PayrollTransfer : public PayrollDocumentsTest {
protected:
    void SetUp() override
    {
        PayrollDocumentsTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function only, so it has
        // to be asked for here before more data is prepared.
        if (IsSkipped() || HasFatalFailure())
            return;
        PrepareInsurancePayable();
    }
    // Reads one column of the payable zm2, the document number the first transfer of a test
    // receives. The column name is put into the statement as a quoted identifier, since it cannot
    // be bound like the number.
    QVariant Payable(const QString& field)
    {
        return Scalar(u"select %1 from %2 where \"DokladS\" = ?"_s.arg(db::quoteIdentifier(field),
                                                                       m_shared->requireTable(u"CPZ.DB"_s)),
                      {u"zm2"_s});
    }
    // No call is handed this object, yet the errors of a refused transfer are read from it.
    TPayrollDiscrepancies m_discrepancies;
};

TEST_P(PayrollTransfer, ThePayableOfTheInsurance)
{
    // The company's own currency is set first: the payable takes it over with a rate of 1, so
    // Celkem and CelkemVlastni are equal.
    SetFirma({u"Mena"_s}, {u"Kč"_s});
    ASSERT_TRUE(m_payroll->TransferZakPojToPZ(*m_documents, 1234, QDate(2008, 3, 15)))
        << m_boxes.texts.join(u'\n').toStdString();
    // One payable exists before the transfer, so a successful one makes two.
    EXPECT_EQ(CountRows(u"CPZ.DB"_s), 2);
    // The date passed in is used both for the issue and for the accounting event, while the due
    // date is a different one, 31 March.
    EXPECT_EQ(Payable(u"KdyVystaveno"_s).toDate(), QDate(2008, 3, 15));
    EXPECT_EQ(Payable(u"KdyUcPripad"_s).toDate(), QDate(2008, 3, 15));
    EXPECT_EQ(Payable(u"DatumSpl"_s).toDate(), QDate(2008, 3, 31));
    EXPECT_EQ(Payable(u"SmerPlatby"_s).toString(), u"V"_s);
    EXPECT_DOUBLE_EQ(Payable(u"Celkem"_s).toDouble(), 1234);
    EXPECT_DOUBLE_EQ(Payable(u"CelkemVlastni"_s).toDouble(), 1234);
    EXPECT_EQ(Payable(u"Uctovano"_s).toString(), u"N"_s);
    EXPECT_EQ(Payable(u"Firma"_s).toString(), u"KOOP"_s);
    EXPECT_EQ(Payable(u"VarSym"_s).toString(), u"123456"_s);
    EXPECT_EQ(Payable(u"Druh"_s).toString(), u"ZP"_s);
    EXPECT_EQ(Payable(u"Mena"_s).toString(), u"Kč"_s);
    EXPECT_DOUBLE_EQ(Payable(u"Kurz"_s).toDouble(), 1);
    // The payments table keeps the series and the number apart, "zm" and "2", where the payable
    // has them joined as zm2.
    EXPECT_EQ(CountRows(u"CPZZ.DB"_s, u"\"DoklSRada\" = ? and \"DoklSCislo\" = ?"_s, {u"zm"_s, u"2"_s}), 1);
    // The series must have moved on, so that the next document gets 3 and not the number just
    // used.
    EXPECT_EQ(
        Scalar(u"select \"PristiCislo\" from %1 where \"Rada\" = ?"_s.arg(m_shared->requireTable(u"LDOKLADY.DB"_s)),
               {u"zm"_s})
            .toString(),
        u"3"_s);
    // last() must not be called on an empty list, so this check has to stop the test.
    ASSERT_FALSE(m_boxes.texts.isEmpty());
    EXPECT_EQ(m_boxes.texts.last(), u"V pohledávkách a závazcích byl vytvořen doklad zm2 s částkou 1\u00a0234,00"_s);
}

TEST_P(PayrollTransfer, NothingIsWrittenOutsideThePeriodOrWithAnError)
{
    // The period ends on 29 February and the payable is dated 15 March, so the transfer is refused
    // with a message before anything is written.
    m_ledger->SetPeriod(QDateTime(QDate(2008, 1, 1), QTime()), QDateTime(QDate(2008, 2, 29), QTime()));
    EXPECT_FALSE(m_payroll->TransferZakPojToPZ(*m_documents, 1234, QDate(2008, 3, 15)));
    ASSERT_EQ(m_boxes.texts.size(), 1);
    EXPECT_TRUE(m_boxes.texts.value(0).startsWith(u"Okamžik vystavení nebo Okamžik uskutečnění není"_s));
    EXPECT_EQ(CountRows(u"CPZ.DB"_s), 1);

    // The period is widened again so that the second refusal can come only from the symbol.
    m_ledger->SetPeriod(QDateTime(QDate(2008, 1, 1), QTime()), QDateTime(QDate(2008, 12, 31), QTime()));
    // The letter in the variable symbol makes the line check report an error, and an error stops
    // the transfer.
    m_shared->exec(SqlBuilder::update(m_shared->requireTable(u"MPARUCT.DB"_s), {u"VarSym"_s}, {u"12A"_s},
                                      SqlBuilder::equals({u"ID"_s}, {3090})));
    EXPECT_FALSE(m_payroll->TransferZakPojToPZ(*m_documents, 1234, QDate(2008, 3, 15)));
    ASSERT_EQ(m_discrepancies.Errors.size(), 1);
    EXPECT_EQ(m_discrepancies.Errors.value(0), u"Chybný nenumerický znak. Zadejte pouze číslice (0..9)."_s);
    EXPECT_EQ(CountRows(u"CPZ.DB"_s), 1);
    // The payments table is checked as well, since a row there without its payable would belong to
    // nothing.
    EXPECT_EQ(CountRows(u"CPZZ.DB"_s), 0);
}

// The payments row cannot be written (its table is gone within the
// caller's unit): the payable written before it goes too, and the series
// keeps its number.
TEST_P(PayrollTransfer, AFailureAfterThePayableLeavesNeitherRowNorNumber)
{
    // Reads the series' next number afresh on each call, so the values before and after the
    // failure can be compared.
    const auto next = [this] {
        return Scalar(
                   u"select \"PristiCislo\" from %1 where \"Rada\" = ?"_s.arg(m_shared->requireTable(u"LDOKLADY.DB"_s)),
                   {u"zm"_s})
            .toString();
    };
    const QString before = next();
    // The table is dropped inside this unit so that the rollback at the end brings it back.
    auto unit = m_shared->begin();
    m_shared->exec(u"drop table %1"_s.arg(db::quoteIdentifier(m_shared->requireTable(u"CPZZ.DB"_s))));
    EXPECT_FALSE(m_payroll->TransferZakPojToPZ(*m_documents, 1234, QDate(2008, 3, 15)));
    // Counted before the outer rollback: the transfer itself must have taken its payable back, as
    // the caller's unit is still open here.
    EXPECT_EQ(CountRows(u"CPZ.DB"_s), 1);
    EXPECT_EQ(next(), before);
    ASSERT_FALSE(m_boxes.captions.isEmpty());
    EXPECT_EQ(m_boxes.captions.last(), u"Zákonné pojištění"_s);
    // The engine's error names the payments table, written after the payable.
    EXPECT_TRUE(m_boxes.texts.last().contains(u"cpzz"_s, Qt::CaseInsensitive)) << m_boxes.texts.last().toStdString();
    unit.rollback();
}

// The boxes answered Yes.
class YesBoxes : public TMsgBoxHandler {
public:
    // Installs itself and remembers the handler it replaces, which the destructor puts back. Such
    // objects must therefore end in the reverse order of their creation.
    YesBoxes() { m_previous = SetMsgBoxHandler(this); }
    ~YesBoxes() override { SetMsgBoxHandler(m_previous); }
    // A copy would put the old handler back in its own destructor while the original is still in
    // use.
    YesBoxes(const YesBoxes&) = delete;
    YesBoxes& operator=(const YesBoxes&) = delete;
    int Show(const QString&, const QString& text, int flags) override
    {
        texts << text;
        // The flags are kept so that a test can check which button is the default.
        flags_ << flags;
        return IDYES;
    }
    void BringToFront() override {}
    QStringList texts;
    QList<int> flags_;

private:
    TMsgBoxHandler* m_previous = nullptr;
};

// A period handed over before asks before another payable: No, the
// default, writes nothing; Yes makes it. Finishing stores the period's end.
TEST_P(PayrollTransfer, ASecondPayableOfAPeriodAsksFirst)
{
    SetFirma({u"Mena"_s}, {u"Kč"_s});
    // Grants both rights on the insurance for all companies and for the current one, which the
    // transfers below are run with.
    for (int right : {data::RightFull, data::RightPouzit})
        for (int firmaId : {data::FirmaAll, m_firma->ID()})
            data::CurrentUser->SetRight(firmaId, data::EntityZakonnePojisteni, true, right);
    TZakPojVypocet v;
    v.Od = QDate(2008, 1, 1);
    v.Do = QDate(2008, 3, 31);
    v.Pojistne = 6173;
    const QString question = ZakPojRepeatQuestion(v.Od, v.Do);
    EXPECT_EQ(question,
              u"Zákonné pojištění za období 1.1.2008 až 31.3.2008 již bylo převedeno do pohledávek a "
              "závazků. Chcete vytvořit další závazek?"_s);
    // The false says that this window has not made a payable yet. With no stored end of period
    // either, nothing is asked.
    ASSERT_TRUE(TransferZakPoj(*m_payroll, *m_documents, v, false, QDate(2008, 4, 10)))
        << m_boxes.texts.join(u'\n').toStdString();
    EXPECT_FALSE(m_boxes.texts.contains(question));
    EXPECT_EQ(CountRows(u"CPZ.DB"_s), 2);

    // This window made it: the question, answered by its default (No).
    EXPECT_FALSE(TransferZakPoj(*m_payroll, *m_documents, v, true, QDate(2008, 4, 10)));
    EXPECT_EQ(m_boxes.texts.last(), question);
    EXPECT_EQ(CountRows(u"CPZ.DB"_s), 2);

    // Another run stored the period's end: asked again, Yes makes a payable.
    StoreLastZakPoj(*m_payroll, v.Do);
    EXPECT_EQ(Scalar(u"select \"LastZakPoj\" from %1"_s.arg(m_shared->requireTable(u"MPARZPR.DB"_s))).toDate(), v.Do);
    {
        YesBoxes yes;
        EXPECT_TRUE(TransferZakPoj(*m_payroll, *m_documents, v, false, QDate(2008, 4, 10)));
        ASSERT_FALSE(yes.texts.isEmpty());
        EXPECT_EQ(yes.texts.first(), question);
        // The second button must be the default, so that a hasty confirmation does not make a
        // second payable.
        EXPECT_EQ(yes.flags_.first() & MB_DEFMASK, MB_DEFBUTTON2);
    }
    EXPECT_EQ(CountRows(u"CPZ.DB"_s), 3);

    // The next quarter asks nothing.
    v.Od = QDate(2008, 4, 1);
    v.Do = QDate(2008, 6, 30);
    // Boxes shown so far are skipped, so that the check covers the messages of this transfer
    // alone.
    const qsizetype shown = m_boxes.texts.size();
    EXPECT_TRUE(TransferZakPoj(*m_payroll, *m_documents, v, false, QDate(2008, 7, 10)));
    EXPECT_FALSE(m_boxes.texts.mid(shown).contains(ZakPojRepeatQuestion(v.Od, v.Do)));
    EXPECT_EQ(CountRows(u"CPZ.DB"_s), 4);
}

// Fills the kind and the three symbols; the bank account and the bank code stay empty, so they
// give no warnings.
TBatchPZRow Row(const QString& druh = {}, const QString& varSym = {}, const QString& specSym = {},
                const QString& konSym = {})
{
    return {druh, varSym, specSym, konSym, QString(), QString()};
}

TEST_P(PayrollTransfer, TheLineCheckOfARow)
{
    m_generalLocal->exec(SqlBuilder::insert(m_generalLocal->requireTable(u"GBANKY.DB"_s), {u"Kod"_s, u"Nazev"_s},
                                            {u"0800"_s, u"Česká spořitelna"_s}));
    // A missing kind is an error in single entry and accepted in double entry. Each wrong symbol
    // gives a line of its own: "12 3" and "x" make two, and "0558" passes. Bank data give
    // warnings, not errors, and one row can collect several: the slash, the failed modulo 11 check
    // and the unknown code 9999 make three.
    const struct {
        const char* name;
        bool doubleEntry;
        TBatchPZRow row;
        QStringList errors, warnings;
    } cases[] = {
        {"clean", true, {u"ZP"_s, u"123"_s, QString(), u"0558"_s, u"19-2000145399"_s, u"0800"_s}, {}, {}},
        {"no kind in double entry", true, Row(), {}, {}},
        {"no kind in single entry",
         false,
         Row(),
         {u"Nezadaná hodnota údaje Druh účtování. Údaj musí obsahovat nějakou hodnotu, zadejte ji."_s},
         {}},
        {"symbols",
         true,
         Row(QString(), u"12 3"_s, u"x"_s, u"0558"_s),
         {u"Chybný nenumerický znak. Zadejte pouze číslice (0..9)."_s,
          u"Chybný nenumerický znak. Zadejte pouze číslice (0..9)."_s},
         {}},
        {"unknown kind",
         true,
         Row(u"QQ"_s),
         {u"Chybný druh účtování QQ. Opravte druh nebo jej doplňte do seznamu druhů."_s},
         {}},
        {"bank data",
         true,
         {QString(), QString(), QString(), QString(), u"19-2000145398/0800"_s, u"9999"_s},
         {},
         {u"Nepovolený znak (/) v čísle účtu. Odtraňte lomítko z čísla účtu, kód banky zadejte do samostatného "
          u"údaje."_s,
          u"Chybný bankovní účet, není splněna kontrola na modulo 11. Zkontrolujte bankovní účet."_s,
          u"Neznámý kód banky 9999. Opravte kód banky, nebo jej doplňte do seznamu bank."_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New lists for every case, so that lines from one row cannot appear among those of the
        // next.
        data::TCheckList errors, warnings;
        CheckBatchPZRow(*m_shared, c.doubleEntry, u"Druh účtování"_s, c.row, errors, warnings);
        // Whole lists are compared, so an extra message or a different order fails as well.
        EXPECT_EQ(errors.Lines, c.errors);
        EXPECT_EQ(warnings.Lines, c.warnings);
    }
}

PELORN_DATA_BOTH_ENGINES(PayrollTransfer);

}  // namespace
}  // namespace pelorn::payroll::test
