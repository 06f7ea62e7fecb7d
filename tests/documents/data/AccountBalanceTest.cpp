// The balance of an account at a date, as the journal window shows it: the
// opening balance of the chart of accounts and the account's journal lines
// up to the date, without the lines the opening balance already holds.
#include "documents/data/DocumentsTestSupport.h"

namespace pelorn::documents {
namespace {

using namespace Qt::Literals::StringLiterals;

class AccountBalance : public test::DocumentsTest {
protected:
    void Line(int klic, const QDate& date, const QString& druh, const QString& md, const QString& dal, double celkem)
    {
        Insert(u"CDENIK.DB"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"KdyUcPripad"_s, u"Druh"_s, u"UcetMD"_s,
                u"UcetD"_s, u"Celkem"_s},
               {u"ID"_s, u"1"_s, klic, 0, date, druh, md, dal, celkem});
    }
};

TEST_P(AccountBalance, OpeningBalanceAndLinesUpToTheDate)
{
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"LROZVRH.DB"_s), {u"PSMD"_s, u"PSD"_s},
                                          {1000.10, 200.05}, db::SqlBuilder::equals({u"Ucet"_s}, {u"311001"_s})));
    Line(1, QDate(2008, 1, 31), u"PR"_s, u"311001"_s, u"604000"_s, 500.15);
    Line(2, QDate(2008, 2, 15), u"PR"_s, u"211000"_s, u"311001"_s, 120.30);
    // Of the opening-balance kind: the chart's opening balance holds it.
    Line(3, QDate(2008, 1, 1), u"PS"_s, u"311001"_s, u"431000"_s, 7777.0);
    // After the dates asked below but one.
    Line(4, QDate(2008, 3, 1), u"PR"_s, u"311001"_s, u"604000"_s, 40.0);
    // Another account.
    Line(5, QDate(2008, 1, 31), u"PR"_s, u"311"_s, u"604000"_s, 999.0);
    // Hundredths summed exactly: three times 0.1 is 0.30.
    for (int k = 6; k <= 8; ++k)
        Line(k, QDate(2008, 2, 20), u"PR"_s, u"311001"_s, u"604000"_s, 0.1);

    struct TCase {
        QString Ucet;
        QDate Date;
        double Expected;
    };
    const std::vector<TCase> cases{
        {u"311001"_s, QDate(2007, 12, 31), 800.05},
        {u"311001"_s, QDate(2008, 1, 31), 1300.20},
        {u"311001"_s, QDate(2008, 2, 15), 1179.90},
        {u"311001"_s, QDate(2008, 2, 20), 1180.20},
        {u"311001"_s, QDate(2008, 3, 1), 1220.20},
        {u"604000"_s, QDate(2008, 3, 1), -1539.45},
        {u"211000"_s, QDate(2008, 3, 1), 120.30},
        // Not in the chart, no lines; an apostrophe is only a value.
        {u"999999"_s, QDate(2008, 3, 1), 0.0},
        {u"31'1"_s, QDate(2008, 3, 1), 0.0},
    };
    for (const TCase& c : cases)
        EXPECT_DOUBLE_EQ(m_documents->AccountBalanceToDate(c.Ucet, c.Date), c.Expected)
            << c.Ucet.toStdString() << ' ' << c.Date.toString(Qt::ISODate).toStdString();

    // With a monitored period, the lines before it are in the opening
    // balance and count no more.
    SetFirma({u"SledovaneObdobiOd"_s}, {QDate(2008, 2, 1)});
    // 1000.10 - 200.05 - 120.30 + 0.30 + 40.00
    EXPECT_DOUBLE_EQ(m_documents->AccountBalanceToDate(u"311001"_s, QDate(2008, 3, 1)), 720.05);
}

PELORN_DATA_BOTH_ENGINES(AccountBalance);

}  // namespace
}  // namespace pelorn::documents
