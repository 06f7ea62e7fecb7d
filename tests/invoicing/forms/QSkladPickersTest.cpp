/*
 * Answers the warehouse module's picker calls in real modal windows and checks which rows are
 * offered and which value comes back. SetUp installs m_pickers and fills the order table; Choose
 * then arranges the answer to the next modal window, and the following call on m_sklad opens that
 * window. The arrangement has to come first, because the call returns only after the window is
 * closed. What the window showed is left in caption and rows. The last test opens no window and
 * checks the conversion of a built query into SQL text with named parameters.
 */
#include "invoicing/forms/QSkladPickers.h"

#include "warehouse/forms/WarehouseWindowTestSupport.h"

#include "framework/FrameworkTestSupport.h"
#include "framework/QFAskTestSupport.h"
#include "framework/QFMsgList.h"
#include "framework/QFRecordList.h"

#include "platform/dataset/TField.h"
#include "platform/dataset/TQuery.h"
#include "platform/db/SqlBuilder.h"

#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace pelorn;
using namespace Qt::Literals::StringLiterals;

namespace {

// The warehouse rules' pickers shown in the program's own windows. The
// company is the one of the invoice window suites (ctest runs this suite in
// one process with one of them), so that the process builds its shared part
// and program data once instead of twice.
class SkladPickerWindows : public warehouse::test::WarehouseWindowTest {
protected:
    void SetUp() override
    {
        shell::test::EnsureApp();
        WarehouseWindowTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be asked for here before the tables are used.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_previous = warehouse::SetSkladPickers(&m_pickers);
        const QStringList fields = {u"DoklSRada"_s,  u"DoklSCislo"_s, u"DokladS"_s, u"Firma"_s,
                                    u"FirmaNazev"_s, u"Datum"_s,      u"Stav"_s,    u"TypDokladu"_s};
        const auto order = [&](const char* cislo, const char* firma, const char* nazev, QDate datum, const char* stav,
                               const char* typ) {
            Insert(u"SOBJH.DB"_s, fields,
                   {u"OB"_s, QString::fromUtf8(cislo), u"OB"_s + QString::fromUtf8(cislo), QString::fromUtf8(firma),
                    QString::fromUtf8(nazev), datum, QString::fromUtf8(stav), QString::fromUtf8(typ)});
        };
        // The rows are entered in an order that differs from the expected one: by name and then
        // newest first gives 3, 2, 1, 6.
        order("1", "P2", "Beta", QDate(2008, 1, 5), "N", "O");
        order("2", "P1", "Alfa", QDate(2008, 1, 7), "N", "O");
        order("3", "P1", "Alfa", QDate(2008, 2, 1), "C", "O");
        order("4", "P1", "Alfa", QDate(2008, 3, 1), "V", "O");  // settled
        order("5", "P1", "Alfa", QDate(2008, 3, 2), "N", "V");  // an issued order
        order("6", "O'NEIL", "O'Neil", QDate(2008, 1, 1), "N", "O");
    }
    void TearDown() override
    {
        // m_pickers belongs to this fixture, so the previous pickers go back before it is
        // destroyed.
        warehouse::SetSkladPickers(m_previous);
        WarehouseWindowTest::TearDown();
    }
    // Answers the record list: reads its rows' first column, then chooses
    // row Row (or closes it for -1).
    void Choose(int row)
    {
        // The answer runs after Choose has returned, hence row is captured by value while the
        // results go to members.
        shell::test::WhenModal([this, row](QWidget* modal) {
            auto* form = qobject_cast<shell::TfmRecordList*>(modal);
            if (!form) {
                modal->close();
                return;
            }
            caption = form->windowTitle();
            rows.clear();
            dataset::TQuery& q = form->Q();
            q.First();
            while (!q.Eof()) {
                rows << q.Fields(0)->AsString();
                q.Next();
            }
            if (row < 0) {
                form->btCancel->click();
                return;
            }
            // Reading the rows left the query at its end; the count to the chosen row starts again
            // from the first, so row 1 is the second one.
            q.First();
            for (int i = 0; i < row; ++i)
                q.Next();
            form->btOK->click();
        });
    }

    invoicing::TSkladPickersQt m_pickers;
    warehouse::TSkladPickers* m_previous = nullptr;
    QString caption;
    QStringList rows;
};
PELORN_DATA_BOTH_ENGINES(SkladPickerWindows);

}  // namespace

TEST_P(SkladPickerWindows, OpenOrdersWithoutPartnerByNameThenNewest)
{
    QString chosen;
    Choose(1);
    ASSERT_TRUE(m_sklad->SelectOpenObjednavka(u"Otevřené objednávky"_s, QString(), chosen));
    EXPECT_EQ(caption, u"Otevřené objednávky"_s);
    EXPECT_EQ(rows, (QStringList{u"OB3"_s, u"OB2"_s, u"OB1"_s, u"OB6"_s}));
    EXPECT_EQ(chosen, u"OB2"_s);

    Choose(0);
    ASSERT_TRUE(m_sklad->SelectOpenObjednavka(u"Objednávky"_s, u"O'NEIL"_s, chosen));
    EXPECT_EQ(rows, QStringList{u"OB6"_s});
    EXPECT_EQ(chosen, u"OB6"_s);

    // chosen still holds OB6 from the call before, so the check below shows that a cancelled
    // choice empties it.
    Choose(-1);
    EXPECT_FALSE(m_sklad->SelectOpenObjednavka(u"Objednávky"_s, u"P1"_s, chosen));
    EXPECT_EQ(rows, (QStringList{u"OB3"_s, u"OB2"_s}));
    EXPECT_TRUE(chosen.isEmpty());
}

TEST_P(SkladPickerWindows, OtherWarehouseAndSeriesOfAnAgenda)
{
    Insert(u"SSKLADY.DB"_s, {u"Sklad"_s, u"Nazev"_s}, {u"00003"_s, u"Výrobky"_s});
    QString chosen;
    Choose(1);
    // The warehouse passed in, 00002, is left out of the offer, which makes 00003 the second row.
    ASSERT_TRUE(m_sklad->SelectOtherSklad(u"Převod na sklad"_s, u"00002"_s, chosen));
    EXPECT_EQ(rows, (QStringList{u"00001"_s, u"00003"_s}));
    EXPECT_EQ(chosen, u"00003"_s);

    QStringList lines;
    shell::test::WhenModal([&lines](QWidget* modal) {
        auto* list = qobject_cast<shell::TfmMsgList*>(modal);
        if (!list) {
            modal->close();
            return;
        }
        lines = list->Messages();
        list->lbMsgs->setCurrentRow(1);
        list->btOpravit->click();
    });
    m_sklad->SelectDoklRadaOfAgenda(u"Řady skladových dokladů"_s, u"SO"_s, chosen);
    EXPECT_EQ(lines, (QStringList{u"SP    ... Řada SP"_s, u"SV    ... Řada SV"_s}));
    EXPECT_EQ(chosen, u"SV"_s);
}

TEST(SkladPickerQuery, BoundValuesBecomeNamedParameters)
{
    db::SqlBuilder q;
    // The question mark inside the identifier must survive as text: the two bound values alone
    // become p1 and p2, numbered in the order they were added.
    q.raw(u"select "_s).ident(u"A?"_s).raw(u" from T where x = "_s).value(u"O'Neil"_s).raw(u" and y <> "_s).value(5);
    db::Database database;
    const shell::TRecordListQuery list = invoicing::RecordListQuery(database, q);
    EXPECT_EQ(list.SqlText, u"select \"A?\" from T where x = :p1 and y <> :p2"_s);
    EXPECT_EQ(list.Params.value(u"p1"_s).toString(), u"O'Neil"_s);
    EXPECT_EQ(list.Params.value(u"p2"_s).toInt(), 5);
}
