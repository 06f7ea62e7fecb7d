// The e-shop's data: the CSV form of the exchanged files, the storing of
// received customers and orders (updated when known, one unit of work), the
// files sent back, the state synchronisation with the program's orders and
// the series of orders made from shop orders, on both engines.
#include "invoicing/data/QSEShop.h"
#include "invoicing/data/DataModS.h"

#include "warehouse/data/WarehouseTestSupport.h"

#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "foundation/FStrUtils.h"
#include "platform/dataset/Refusal.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QLocale>

#include <gtest/gtest.h>

namespace pelorn::invoicing::eshop {
namespace {

using namespace Qt::Literals::StringLiterals;
using T = TShopCsvType;

// --- the CSV form -------------------------------------------------------------------

TEST(EShopCsv, ValuesWrittenAndReadBack)
{
    struct Case {
        T Type;
        QVariant Value;
        QString Written;
        QVariant ReadBack;
    };
    // An escape is "&#" and four decimal digits with no closing character, so text may follow it
    // directly. A lone & or # stays as it is. Numbers use a decimal point without groups or
    // exponent, and a null value is an empty cell in both directions. The integer is expected back
    // as qlonglong because that is the type the reader returns.
    const QList<Case> cases = {
        {T::Text, u"Dům; zahrada, byt"_s, u"Dům&#0059 zahrada&#0044 byt"_s, u"Dům; zahrada, byt"_s},
        {T::Memo, u"řádek\r\ndalší"_s, u"řádek&#0013&#0010další"_s, u"řádek\r\ndalší"_s},
        {T::Text, u"a & b #1"_s, u"a & b #1"_s, u"a & b #1"_s},
        {T::Float, 12.5, u"12.5"_s, 12.5},
        {T::Float, -1234567.25, u"-1234567.25"_s, -1234567.25},
        {T::Float, 0.00001, u"0.00001"_s, 0.00001},
        {T::Integer, 42, u"42"_s, qlonglong(42)},
        {T::Boolean, true, u"True"_s, true},
        {T::Boolean, false, u"False"_s, false},
        {T::Date, QDate(2008, 3, 5), u"05.03.2008"_s, QDate(2008, 3, 5)},
        // A date-time loses its time and reads back at midnight.
        {T::DateTime, QDateTime(QDate(2008, 3, 5), QTime(14, 30)), u"05.03.2008"_s,
         QDateTime(QDate(2008, 3, 5), QTime(0, 0))},
        {T::Float, QVariant(), QString(), QVariant()},
        {T::Date, QVariant(), QString(), QVariant()},
    };
    // Each case is checked both ways; Value and ReadBack differ where writing loses something, as
    // with the time of day.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Written.toStdString());
        EXPECT_EQ(FormatShopValue(c.Value, c.Type), c.Written);
        EXPECT_EQ(ParseShopValue(c.Written, c.Type), c.ReadBack);
    }
}

TEST(EShopCsv, ReadingFollowsTheFileNotTheLocale)
{
    // Copies the current default locale so that it can be put back after the loop.
    const QLocale previous;
    // One locale has a decimal comma and the other a decimal point; the results have to be the
    // same under both.
    for (const char* locale : {"cs_CZ", "C"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        // The escape is decoded before the number is read: "12&#004450" becomes "12,50" and so
        // 12.5. The next line does the same with an escaped point.
        EXPECT_EQ(ParseShopValue(u"12&#004450"_s, T::Float).toDouble(), 12.5);
        EXPECT_EQ(ParseShopValue(u"12&#004650"_s, T::Float).toDouble(), 12.5);
        EXPECT_EQ(FormatShopValue(1.25, T::Float), u"1.25"_s);
    }
    // The checks in the loop are non-fatal, so a mismatch there does not return before the locale
    // is restored.
    QLocale::setDefault(previous);
    // Any other text than "True" is false; a time may follow a date.
    EXPECT_EQ(ParseShopValue(u"true"_s, T::Boolean), QVariant(false));
    // Day, month and hour may have a single digit.
    EXPECT_EQ(ParseShopValue(u"5.3.2008 7:05:09"_s, T::DateTime),
              QVariant(QDateTime(QDate(2008, 3, 5), QTime(7, 5, 9))));
    // Unreadable values throw instead of turning into zero or null. An unescaped comma in a number
    // is refused too, although the escaped one above is accepted.
    for (const auto& [text, type] : std::initializer_list<std::pair<QString, T>>{
             {u"12,5"_s, T::Float}, {u"1x"_s, T::Integer}, {u"31.02.2008"_s, T::Date}, {u"2008-03-05"_s, T::Date}})
        EXPECT_THROW(ParseShopValue(text, type), EConvertError) << text.toStdString();
}

TEST(EShopCsv, FilesAreWindows1250AndColumnsGoByName)
{
    const QList<TShopCsvColumn> columns{
        {u"OrderNumber"_s, T::Integer}, {u"State"_s, T::Text, 25}, {u"Cancel"_s, T::Boolean}};
    const QByteArray bytes = WriteShopCsv(columns, {{7, u"Vyřizuje se"_s, false}});
    // 0xF8 is "ř" in Windows-1250. The hex escape ends at the "i", which is no hex digit, so the
    // literal can continue without a break. Lines end with a bare line feed.
    EXPECT_EQ(bytes, QByteArray("OrderNumber;State;Cancel\n7;Vy\xf8izuje se;False\n"));
    // Cyrillic letters do not exist in Windows-1250; the write fails instead of replacing them.
    EXPECT_THROW(WriteShopCsv(columns, {{7, u"Жук"_s, false}}), EShopCsvError);

    // Case does not matter, unknown columns are skipped, a UTF-8 file is read as such.
    const TShopCsvData utf8 = ReadShopCsv("STATE;Extra;ordernumber\r\nŽluťoučký;x;9\r\n", columns, u"orders.txt"_s);
    // Present lists the known columns found in the file, and each row follows that list, not the
    // order of the file. Here State comes first in the file, yet OrderNumber is at index 0 in
    // both. Cancel is absent from the file and gets no place at all, so indexes have to be taken
    // from Present.
    ASSERT_EQ(utf8.Present.size(), 2);
    EXPECT_EQ(utf8.Present[0].Name, u"OrderNumber"_s);
    ASSERT_EQ(utf8.Rows.size(), 1);
    EXPECT_EQ(utf8.Rows[0], (QVariantList{qlonglong(9), u"Žluťoučký"_s}));
    const TShopCsvData cp1250 = ReadShopCsv(bytes, columns, u"orders.txt"_s);
    EXPECT_EQ(cp1250.Rows[0][1], QVariant(u"Vyřizuje se"_s));
    try {
        ReadShopCsv("OrderNumber\n1\nx2\n", columns, u"orders.txt"_s);
        // Reached only when the read does not throw.
        ADD_FAILURE() << "a bad number was read";
    } catch (const EShopCsvError& e) {
        EXPECT_EQ(e.message(), u"Soubor orders.txt, řádek 3, sloupec OrderNumber: „x2“ není platné celé číslo."_s);
    }
}

TEST(EShopCsv, ShopNumberIsDigits)
{
    // An empty number stands for shop 0001, and blanks around a number are trimmed. An empty
    // result means refused, as for letters, inner blanks, other characters or the five digits of
    // "00001".
    EXPECT_EQ(NormalizedShopId(QString()), u"0001"_s);
    EXPECT_EQ(NormalizedShopId(u" 0002 "_s), u"0002"_s);
    for (const QString& bad : {u"12a"_s, u"1 x"_s, u"1;rm"_s, u"00001"_s})
        EXPECT_EQ(NormalizedShopId(bad), QString()) << bad.toStdString();
}

// --- storing on both engines -------------------------------------------------------------

class EShopData : public warehouse::test::WarehouseTest {
protected:
    void SetUp() override
    {
        WarehouseTest::SetUp();
        // The base set-up may skip or fail, and a return from it does not stop this method.
        // Nothing below may run in that case.
        if (IsSkipped() || HasFatalFailure())
            return;
        GrantOrders(data::RightFull);
    }
    // The user's right on the orders agenda, which the shop's data feed.
    static void GrantOrders(int right)
    {
        // Every level is written on each call: the chosen one is switched on and the other four
        // off. A later call can therefore lower the right as well as raise it.
        for (int level : {data::RightRead, data::RightAppend, data::RightEditOwn, data::RightEditAll, data::RightFull})
            data::CurrentUser->SetRight(data::FirmaAll, 2015, level == right, level);
    }
    qint64 Count(const QString& table, const QStringList& keys = {}, const QVariantList& values = {})
    {
        // Without keys the builder is empty and the whole table is counted.
        return m_shared->rowCount(table, keys.isEmpty() ? db::SqlBuilder() : db::SqlBuilder::equals(keys, values));
    }
    QVariant Get(const QString& table, const QString& field, const QStringList& keys, const QVariantList& values)
    {
        return Value(table, field, keys, values);
    }
    QVariant Order(const QString& field, int number, int item)
    {
        // Fixed to shop 0001. Item 0 is the row of the order itself; the other item numbers are
        // its goods.
        return Get(u"ORDERS.DB"_s, field, {u"EStore"_s, u"OrderNumber"_s, u"ItemID"_s}, {u"0001"_s, number, item});
    }
    static QByteArray Cp1250(const QString& text) { return EncodeWindows1250(text); }

    // While it lives the engine refuses to store an e-shop order row of the
    // number (a trigger of the test, removed again: a server schema serves
    // the next test too).
    class RefusedOrderNumber {
    public:
        // The failure is produced inside the engine, after the file has been read and accepted, so
        // it tests the undoing of rows already written and not the checks on the file.
        RefusedOrderNumber(EShopData& test, int number) : m_test(test)
        {
            db::Database& d = *test.m_shared;
            const QString table = d.requireTable(u"ORDERS.DB"_s);
            if (test.Server()) {
                // PostgreSQL needs a separate function, created first because the trigger refers
                // to it. Returning new lets the other rows through unchanged.
                d.exec(
                    u"create function eshop_refuse() returns trigger language plpgsql as $$ begin "
                    u"if new.\"OrderNumber\" = %1 then raise exception 'refused'; end if; return new; end $$"_s.arg(
                        number));
                d.exec(
                    u"create trigger eshop_refuse before insert or update on \"%1\" for each row "
                    u"execute function eshop_refuse()"_s.arg(table));
            } else {
                // SQLite takes the condition and the action in the trigger itself; raise(abort)
                // makes the insert fail with an error.
                d.exec(
                    u"create trigger eshop_refuse before insert on \"%1\" when new.\"OrderNumber\" = %2 "
                    u"begin select raise(abort, 'refused'); end"_s.arg(table)
                        .arg(number));
            }
        }
        ~RefusedOrderNumber()
        {
            db::Database& d = *m_test.m_shared;
            if (m_test.Server()) {
                // The trigger goes before the function, since PostgreSQL will not drop a function
                // that a trigger still uses.
                d.exec(u"drop trigger eshop_refuse on \"%1\""_s.arg(d.requireTable(u"ORDERS.DB"_s)));
                d.exec(u"drop function eshop_refuse()"_s);
            } else {
                d.exec(u"drop trigger eshop_refuse"_s);
            }
        }

    private:
        // A reference, so an object of this class has to end before the test it belongs to.
        EShopData& m_test;
    };

    // An order of the shop with two items, as the shop's program writes it.
    static QByteArray OrdersFile(const QString& state = u"Přijatá"_s, int stateId = 0)
    {
        // The adjacent literals are joined before arg runs, so %1 and %2 are filled wherever they
        // stand in the text. All three rows carry order 1001: item 0 is the order, 11 and 12 are
        // goods. The count "12&#004450" stands for 12,50, TaxDocument and Cancel come as 1 and 0
        // instead of True and False, and only item 12 is cancelled.
        return Cp1250(
            u"OrderNumber;DocumentNumber;DateReceived;ItemID;CatalogueNumber;Name;Price;PriceWithVat;VAT;"
            u"Count;CustomerNumber;State;State_ID;PaymentMethod;TaxDocument;SpDiscount;Remark;Cancel;"
            u"MeasurementUnit;DateFulFilment;Properties;GroupOrder;IDES\n"_s
            u"1001;E-1001;05.03.2008;0;;;;;;;7;%1;%2;Dobírka;1;10.5;Zvonit 2&#0044 dvakrát;0;;"
            u"06.03.2008;0;0;\n"
            u"1001;;05.03.2008;11;A1;Šroub M6;100.00;119.00;19;12&#004450;7;;;;;;;0;ks;;3;1;X11\n"
            u"1001;;05.03.2008;12;B2;Matice;2.5;2.98;19;4;7;;;;;;;1;bal;;;;\n"_s.arg(state)
                .arg(stateId));
    }
};

TEST_P(EShopData, CustomersAreStoredByTheirNumber)
{
    // Customer 8 leaves several cells empty, so blank discounts and dates have to be accepted as
    // well.
    const QByteArray first = Cp1250(
        u"CustomerNumber;ID;Password;FirstName;LastName;City;EMail;Dealer;Discount;DateRegistered;Modified\n"
        u"7;jan;tajne;Jan;Černý;Třebíč;jan@example.cz;True;2.5;01.01.2008;05.03.2008 10:00\n"
        u"8;eva;heslo;Eva;Malá;Brno;;False;;;\n"_s);
    const TShopStoreResult stored = StoreShopCustomers(*m_shared, u"0001"_s, first);
    EXPECT_EQ(stored.Added, 2);
    EXPECT_EQ(stored.Updated, 0);
    // The shop belongs to the key: the same customer number in another shop is a separate record.
    const QStringList key{u"EStore"_s, u"CustomerNumber"_s};
    EXPECT_EQ(Get(u"CUSTOMERS.DB"_s, u"LastName"_s, key, {u"0001"_s, 7}).toString(), u"Černý"_s);
    EXPECT_EQ(Get(u"CUSTOMERS.DB"_s, u"City"_s, key, {u"0001"_s, 7}).toString(), u"Třebíč"_s);
    EXPECT_TRUE(Get(u"CUSTOMERS.DB"_s, u"Dealer"_s, key, {u"0001"_s, 7}).toBool());
    EXPECT_DOUBLE_EQ(Get(u"CUSTOMERS.DB"_s, u"Discount"_s, key, {u"0001"_s, 7}).toDouble(), 2.5);
    // The log-on data and the registration date stay with the shop.
    EXPECT_TRUE(Get(u"CUSTOMERS.DB"_s, u"DateRegistered"_s, key, {u"0001"_s, 7}).isNull());

    // This file has only three columns. Those it brings are overwritten and the others keep their
    // stored values, which is why the first name is still "Jan" below.
    const TShopStoreResult again =
        StoreShopCustomers(*m_shared, u"0001"_s, Cp1250(u"CustomerNumber;LastName;City\n7;Černá;Jihlava\n"_s));
    EXPECT_EQ(again.Added, 0);
    EXPECT_EQ(again.Updated, 1);
    EXPECT_EQ(Count(u"CUSTOMERS.DB"_s), 2);
    EXPECT_EQ(Get(u"CUSTOMERS.DB"_s, u"LastName"_s, key, {u"0001"_s, 7}).toString(), u"Černá"_s);
    EXPECT_EQ(Get(u"CUSTOMERS.DB"_s, u"FirstName"_s, key, {u"0001"_s, 7}).toString(), u"Jan"_s);
    // Another shop's customer of the same number is another customer.
    EXPECT_EQ(StoreShopCustomers(*m_shared, u"0002"_s, Cp1250(u"CustomerNumber;LastName\n7;Jiný\n"_s)).Added, 1);
}

TEST_P(EShopData, OrdersReceivedTwiceAreStoredOnceWithEveryColumn)
{
    // The result counts rows, not orders: one order row and two item rows.
    EXPECT_EQ(StoreShopOrders(*m_shared, u"0001"_s, OrdersFile()).Added, 3);
    EXPECT_EQ(Order(u"Remark"_s, 1001, 0).toString(), u"Zvonit 2, dvakrát"_s);
    EXPECT_TRUE(Order(u"TaxDocument"_s, 1001, 0).toBool());
    EXPECT_DOUBLE_EQ(Order(u"SpDiscount"_s, 1001, 0).toDouble(), 10.5);
    // The file's heading is DateFulFilment and the table's field DateFulfilment; the names are
    // matched without regard to case.
    EXPECT_EQ(Order(u"DateFulfilment"_s, 1001, 0).toDateTime().date(), QDate(2008, 3, 6));
    EXPECT_EQ(Order(u"Name"_s, 1001, 11).toString(), u"Šroub M6"_s);
    EXPECT_DOUBLE_EQ(Order(u"Price"_s, 1001, 11).toDouble(), 100.0);
    EXPECT_DOUBLE_EQ(Order(u"PriceWithVat"_s, 1001, 11).toDouble(), 119.0);
    EXPECT_EQ(Order(u"VAT"_s, 1001, 11).toInt(), 19);
    // The escaped comma is decoded first, so "12&#004450" is stored as 12.5.
    EXPECT_DOUBLE_EQ(Order(u"Count"_s, 1001, 11).toDouble(), 12.5);
    // The table's field is spelt MeasurenmentUnit while the file's column is MeasurementUnit.
    // Storing maps one onto the other, so each spelling has to stay on its own side.
    EXPECT_EQ(Order(u"MeasurenmentUnit"_s, 1001, 11).toString(), u"ks"_s);
    EXPECT_EQ(Order(u"Properties"_s, 1001, 11).toInt(), 3);
    EXPECT_EQ(Order(u"GroupOrder"_s, 1001, 11).toInt(), 1);
    EXPECT_EQ(Order(u"IDES"_s, 1001, 11).toString(), u"X11"_s);
    EXPECT_TRUE(Order(u"Cancel"_s, 1001, 12).toBool());

    // The program's order made from it meanwhile.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"ORDERS.DB"_s), {u"DokladS"_s}, {u"eobj0001"_s},
                                          db::SqlBuilder::equals({u"OrderNumber"_s}, {1001})));
    // The same order with a new state. The rows are found by shop, order and item number, so all
    // three are updated and none is added.
    const TShopStoreResult again = StoreShopOrders(*m_shared, u"0001"_s, OrdersFile(u"Vyřizuje se"_s, 1));
    EXPECT_EQ(again.Added, 0);
    EXPECT_EQ(again.Updated, 3);
    EXPECT_EQ(Count(u"ORDERS.DB"_s), 3);
    EXPECT_EQ(Order(u"State_ID"_s, 1001, 0).toInt(), 1);
    // DokladS is no column of the file, so receiving the order again must not wipe the link to the
    // program's order.
    EXPECT_EQ(Order(u"DokladS"_s, 1001, 0).toString(), u"eobj0001"_s);

    // The state update sent back: the order row only.
    const QByteArray sent = ShopOrdersUpdateFile(*m_shared);
    // Items 11 and 12 are left out. The Remark and Cancel cells are empty even though the stored
    // row has a remark. The comparison is made on decoded text so that a difference can be read in
    // the test's output.
    EXPECT_EQ(DecodeWindows1250(sent).toStdString(),
              "OrderNumber;ItemID;State;State_ID;DateDelivered;Remark;Cancel;CancelSubmitted\n"
              "1001;0;Vyřizuje se;1;;;;\n");
    // Decoding and encoding again gives the same bytes, so the decoded comparison above has hidden
    // nothing.
    EXPECT_EQ(sent, Cp1250(DecodeWindows1250(sent)));
}

// No full card number, no expiry and no holder's address are kept of a
// received order; the card's type and the last four digits are.
TEST_P(EShopData, PaymentCardsKeepOnlyTheLastFourDigits)
{
    // The first number is grouped by blanks, and order 2002 has no card at all.
    const QByteArray file = Cp1250(
        u"OrderNumber;ItemID;TypePC;NumberPC;ExpirationPC;AddressPC;TextPC\n"
        u"2001;0;2;4111 1111 1111 1234;31.12.2009;Jan Černý&#0044 Brno;Visa\n"
        u"2002;0;;;;;\n"_s);
    ASSERT_EQ(StoreShopOrders(*m_shared, u"0001"_s, file).Added, 2);
    // The blanks are dropped before masking: 16 digits become 12 asterisks and the last four
    // digits.
    EXPECT_EQ(Order(u"NumberPC"_s, 2001, 0).toString(), u"************1234"_s);
    EXPECT_EQ(Order(u"TypePC"_s, 2001, 0).toInt(), 2);
    EXPECT_EQ(Order(u"TextPC"_s, 2001, 0).toString(), u"Visa"_s);
    EXPECT_TRUE(Order(u"ExpirationPC"_s, 2001, 0).isNull());
    EXPECT_TRUE(Order(u"AddressPC"_s, 2001, 0).toString().isEmpty());
    EXPECT_TRUE(Order(u"NumberPC"_s, 2002, 0).toString().isEmpty());
    // Received again: still masked.
    ASSERT_EQ(StoreShopOrders(*m_shared, u"0001"_s, file).Updated, 2);
    EXPECT_EQ(Order(u"NumberPC"_s, 2001, 0).toString(), u"************1234"_s);

    // Separators do not count as digits. Five digits leave one asterisk and four digits, but a
    // number of just four is masked whole, because its last four would be the entire number. An
    // empty one stays empty.
    const std::pair<QString, QString> masked[] = {{u"4111-1111-1111-1234"_s, u"************1234"_s},
                                                  {u"12345"_s, u"*2345"_s},
                                                  {u"1234"_s, u"****"_s},
                                                  {QString(), QString()}};
    for (const auto& [number, kept] : masked)
        EXPECT_EQ(MaskedCardNumber(number), kept) << number.toStdString();
}

TEST_P(EShopData, AFailedReceiveStoresNothing)
{
    // A bad value in the last row: nothing of the file is stored.
    QByteArray bad = OrdersFile();
    // The searched text occurs only in the third row, so the two rows before it are good and would
    // have been stored if rows were written independently of each other.
    bad.replace("1001;;05.03.2008;12", "1001;;31.02.2008;12");
    EXPECT_THROW(StoreShopOrders(*m_shared, u"0001"_s, bad), EShopCsvError);
    EXPECT_EQ(Count(u"ORDERS.DB"_s), 0);

    // The engine refuses the last row: the rows updated and added before it
    // are as they were.
    EXPECT_EQ(StoreShopOrders(*m_shared, u"0001"_s, OrdersFile()).Added, 3);
    // A copy of the whole order row, to show later that the update made before the failure was
    // undone.
    const QStringList before = Row(u"ORDERS.DB"_s, {u"OrderNumber"_s, u"ItemID"_s}, {1001, 0});
    QByteArray more = OrdersFile(u"Vyřizuje se"_s, 1);
    // Pure ASCII, so it can be appended to the encoded bytes as it stands. It comes last, after
    // three rows that only update.
    more += "1002;;05.03.2008;0;;;;;;;7;;0;;;;;0;;;;;\n";
    {
        // The inner block ends the trigger's life before the same file is stored successfully at
        // the end of the test.
        RefusedOrderNumber refused(*this, 1002);
        EXPECT_ANY_THROW(StoreShopOrders(*m_shared, u"0001"_s, more));
    }
    EXPECT_EQ(Count(u"ORDERS.DB"_s), 3);
    // The failed file carried a new state for this row, so equality with the copy shows the update
    // was rolled back, not only the insert.
    EXPECT_EQ(Row(u"ORDERS.DB"_s, {u"OrderNumber"_s, u"ItemID"_s}, {1001, 0}), before);

    // A user who may only read the orders stores nothing and changes no state.
    GrantOrders(data::RightRead);
    EXPECT_THROW(StoreShopOrders(*m_shared, u"0001"_s, more), dataset::ERefused);
    EXPECT_THROW(StoreShopCustomers(*m_shared, u"0001"_s, Cp1250(u"CustomerNumber;LastName\n7;Černá\n"_s)),
                 dataset::ERefused);
    // None of these orders is linked to a program order, so the refusal comes from the right alone
    // and not from finding something to change.
    EXPECT_THROW(SyncShopOrderStates(*m_shared), dataset::ERefused);
    EXPECT_EQ(Count(u"ORDERS.DB"_s), 3);
    EXPECT_EQ(Count(u"CUSTOMERS.DB"_s), 0);
    GrantOrders(data::RightEditAll);
    // The right to edit all orders is enough here. Order 1002 is the one row added; the rows of
    // 1001 are already stored and count as updated.
    EXPECT_EQ(StoreShopOrders(*m_shared, u"0001"_s, more).Added, 1);
}

TEST_P(EShopData, StatesFollowTheProgramsOrders)
{
    const QString headers = u"SOBJH.DB"_s;
    const QStringList fields{u"DoklSRada"_s,  u"DoklSCislo"_s, u"DokladS"_s,
                             u"TypDokladu"_s, u"Stav"_s,       u"Stornovano"_s};
    // DokladS is the series and the number joined, "OP" and "0001" giving "OP0001"; the shop's
    // rows refer to it. As the expected states below show, Stav C is partly fulfilled, V fulfilled
    // and N neither.
    Insert(headers, fields, {u"OP"_s, u"0001"_s, u"OP0001"_s, u"O"_s, u"C"_s, false});
    Insert(headers, fields, {u"OP"_s, u"0002"_s, u"OP0002"_s, u"O"_s, u"V"_s, false});
    Insert(headers, fields, {u"OP"_s, u"0003"_s, u"OP0003"_s, u"O"_s, u"N"_s, false});
    Insert(headers, fields, {u"OP"_s, u"0004"_s, u"OP0004"_s, u"O"_s, u"N"_s, false});
    const QStringList order{u"Klic"_s, u"EStore"_s, u"OrderNumber"_s, u"ItemID"_s, u"State_ID"_s, u"DokladS"_s};
    Insert(u"ORDERS.DB"_s, order, {1, u"0001"_s, 1, 0, 1, u"OP0001"_s});   // partly fulfilled → 3
    Insert(u"ORDERS.DB"_s, order, {2, u"0001"_s, 2, 0, 1, u"OP0002"_s});   // fulfilled → 2
    Insert(u"ORDERS.DB"_s, order, {3, u"0001"_s, 3, 0, 10, u"OP0003"_s});  // cancelled in the shop
    Insert(u"ORDERS.DB"_s, order, {4, u"0001"_s, 4, 0, 1, QString()});     // no program order
    Insert(u"ORDERS.DB"_s, order, {5, u"0001"_s, 5, 0, 1, u"OP0004"_s});   // not fulfilled: stays
    Insert(u"ORDERS.DB"_s, order, {6, u"0001"_s, 6, 0, 1, u"OP0099"_s});   // order gone: stays

    // Three changes: orders 1 and 2 take a new state from the program, and order 3, cancelled in
    // the shop, cancels the program's order OP0003. The synchronisation therefore runs in both
    // directions.
    EXPECT_EQ(SyncShopOrderStates(*m_shared), 3);
    const auto state = [this](int number) { return Order(u"State_ID"_s, number, 0).toInt(); };
    EXPECT_EQ(state(1), 3);
    EXPECT_EQ(state(2), 2);
    // The shop's cancelled state stays; the change goes to the program's order instead.
    EXPECT_EQ(state(3), 10);
    EXPECT_EQ(state(4), 1);
    EXPECT_EQ(state(5), 1);
    EXPECT_EQ(state(6), 1);
    const QStringList key{u"DoklSRada"_s, u"DoklSCislo"_s};
    EXPECT_TRUE(Get(headers, u"Stornovano"_s, key, {u"OP"_s, u"0003"_s}).toBool());
    // OP0004 has the same Stav as OP0003, but its shop order is not cancelled, so it is left
    // alone.
    EXPECT_FALSE(Get(headers, u"Stornovano"_s, key, {u"OP"_s, u"0004"_s}).toBool());
    // A second run finds nothing to do.
    EXPECT_EQ(SyncShopOrderStates(*m_shared), 0);
}

// --- golden files of the exchange ------------------------------------------------------

// The columns of the exchanged files, in the order the shop's program uses.
const QStringList kCustomersColumns =
    u"CustomerNumber;IDES;ID;Password;Type;FirstName;LastName;Title;CompanyName;"
    u"Address;ZIP;City;State;Country;DeliveringAddress;DeliveringZIP;DeliveringCity;"
    u"DeliveringState;DeliveringCountry;Phone;Fax;EMail;CompanyID;TaxID;Dealer;"
    u"PriceCategory;Discount;CustomerGroup;CustomerGroupActive;OrderedAmount;"
    u"OrderedAmountWithVat;Inform;RequestedPassword;DateSentPassword;IsAddressChange;"
    u"DateAddressChanged;Modified;DateImported;DateRegistered;PartnerID"_s.split(u';');
// These names are compared byte for byte through the files, so spellings such as DateFulFilment
// have to stay as they are.
const QStringList kOrdersColumns =
    u"OrderNumber;DocumentNumber;DateReceived;ItemID;CatalogueNumber;Name;Price;"
    u"PriceWithVat;VAT;Count;CustomerNumber;State;State_ID;DateDelivered;PaymentMethod;"
    u"DeliveryMethod;DeliveryMethodID;TaxDocument;AmountDiscount;ProductDiscount;"
    u"SpDiscount;Shipping;ShippingWithVat;Handling;HandlingWithVat;ShippingVat;"
    u"HandlingVat;PriceSumWithoutVat;PriceSumWithVat;TotalWithVat;Remark;Cancel;"
    u"DateChanged;MeasurementUnit;DateFulFilment;Properties;GroupOrder;OnlinePayment;"
    u"TypePC;NumberPC;ExpirationPC;AddressPC;TextPC;Currency;Rate;PartnerID;IDES"_s.split(u';');
QStringList StoreColumns()
{
    QStringList c =
        u"ItemID;CatalogueNumber;Producer;Name;Description;EnhDescription;Discount;IsNew;Price;"
        u"PriceWithVat;Vat;Added;ValidTo;Picture;BigPicture;PriceA;PriceB;PriceC;PriceD"_s.split(u';');
    // The outer loop runs over the prefixes: MinAmount1 to MinAmount4 come first and AmountPrice1
    // to AmountPrice4 after them. Swapping the loops would interleave them and change the expected
    // file.
    for (const QString& prefix : {u"MinAmount"_s, u"AmountPrice"_s})
        for (int i = 1; i <= 4; ++i)
            c << prefix + QString::number(i);
    c << u"AmountPriceByDealer;Lump;LumpWithVat;LumpA;LumpB;LumpC;LumpD;Properties;NotInStore;Preparing;"
         u"MeasurementUnit;SellingNotAllowed;Hidden;CountInStore;Sale;Weight;WeightOfPacking;CountInPacking;"
         u"SaleAllPacking;Guaranty;Term;SupplyStoreID;OnePerParcel"_s.split(u';');
    // Each prefix has its own number of columns: five for ParStr and three for each of the others,
    // numbered from 1.
    const std::pair<QString, int> numbered[] = {{u"ParStr"_s, 5}, {u"ParDat"_s, 3}, {u"ParNum"_s, 3}, {u"ParLog"_s, 3}};
    for (const auto& [prefix, count] : numbered)
        for (int i = 1; i <= count; ++i)
            c << prefix + QString::number(i);
    c << u"TemplateCatalog;TemplateDetail;IDES;NeverInTopTen;AlwaysInTopTen;SimulateDailySale;NonEnumerable;"
         u"InputFields;HidePrice;StayOnTop"_s.split(u';');
    return c;
}

// One line of a file: the given values in their columns, the others empty.
QString Line(const QStringList& columns, const QHash<QString, QString>& values)
{
    // Goes through the column list and not the hash, whose order is not defined. A key that is not
    // among the columns is dropped without notice, so a misspelt name shows up only as an empty
    // cell.
    QStringList out;
    for (const QString& c : columns)
        out << values.value(c);
    return out.join(u';') + u'\n';
}

// Received files as the shop's program writes them (windows-1250, escapes,
// an order row and two item rows) are stored column by column; the files
// sent back are the expected bytes.
TEST_P(EShopData, GoldenFilesOfTheExchange)
{
    // Columns without a value here, such as State or Phone, become empty cells, so the row also
    // covers missing values between filled ones.
    const QByteArray customers = Cp1250(kCustomersColumns.join(u';') + u'\n' +
                                        Line(kCustomersColumns, {{u"CustomerNumber"_s, u"7"_s},
                                                                 {u"IDES"_s, u"ZAK7"_s},
                                                                 {u"ID"_s, u"jan"_s},
                                                                 {u"Password"_s, u"tajné"_s},
                                                                 {u"Type"_s, u"Firma"_s},
                                                                 {u"FirstName"_s, u"Jan"_s},
                                                                 {u"LastName"_s, u"Černý"_s},
                                                                 {u"Title"_s, u"Ing."_s},
                                                                 {u"CompanyName"_s, u"Šťastný&#0059 s.r.o."_s},
                                                                 {u"Address"_s, u"Náměstí 1&#0044 vchod B"_s},
                                                                 {u"ZIP"_s, u"67401"_s},
                                                                 {u"City"_s, u"Třebíč"_s},
                                                                 {u"Country"_s, u"Česko"_s},
                                                                 {u"DeliveringCity"_s, u"Jihlava"_s},
                                                                 {u"EMail"_s, u"jan@example.cz"_s},
                                                                 {u"CompanyID"_s, u"12345678"_s},
                                                                 {u"TaxID"_s, u"CZ12345678"_s},
                                                                 {u"Dealer"_s, u"True"_s},
                                                                 {u"PriceCategory"_s, u"A"_s},
                                                                 {u"Discount"_s, u"2.5"_s},
                                                                 {u"CustomerGroup"_s, u"3"_s},
                                                                 {u"CustomerGroupActive"_s, u"False"_s},
                                                                 {u"OrderedAmount"_s, u"1500&#004450"_s},
                                                                 {u"Inform"_s, u"True"_s},
                                                                 {u"DateSentPassword"_s, u"01.02.2008"_s},
                                                                 {u"Modified"_s, u"05.03.2008 10:15"_s},
                                                                 {u"DateRegistered"_s, u"01.01.2008"_s},
                                                                 {u"PartnerID"_s, u"P-7"_s}}));
    EXPECT_EQ(StoreShopCustomers(*m_shared, u"0001"_s, customers).Added, 1);
    const QStringList ck{u"EStore"_s, u"CustomerNumber"_s};
    const auto customer = [&](const QString& field) { return Get(u"CUSTOMERS.DB"_s, field, ck, {u"0001"_s, 7}); };
    EXPECT_EQ(customer(u"LastName"_s).toString(), u"Černý"_s);
    // The escaped semicolon comes back as part of the name instead of splitting the cell.
    EXPECT_EQ(customer(u"CompanyName"_s).toString(), u"Šťastný; s.r.o."_s);
    EXPECT_EQ(customer(u"Address"_s).toString(), u"Náměstí 1, vchod B"_s);
    EXPECT_EQ(customer(u"City"_s).toString(), u"Třebíč"_s);
    EXPECT_EQ(customer(u"IDES"_s).toString(), u"ZAK7"_s);
    EXPECT_EQ(customer(u"PartnerID"_s).toString(), u"P-7"_s);
    EXPECT_TRUE(customer(u"Dealer"_s).toBool());
    EXPECT_FALSE(customer(u"CustomerGroupActive"_s).toBool());
    // "1500&#004450" is decoded to "1500,50" before it is read as a number.
    EXPECT_DOUBLE_EQ(customer(u"OrderedAmount"_s).toDouble(), 1500.5);
    EXPECT_EQ(customer(u"DateSentPassword"_s).toDate(), QDate(2008, 2, 1));
    // Modified keeps its time of 10:15, which the receiving side reads although files written here
    // carry the date only.
    EXPECT_EQ(customer(u"Modified"_s).toDateTime(), QDateTime(QDate(2008, 3, 5), QTime(10, 15)));
    // The file does give 01.01.2008 for this column; the value is left out on purpose when the
    // customer is stored.
    EXPECT_TRUE(customer(u"DateRegistered"_s).isNull());

    // The cells that all three rows repeat. Each row below starts as a copy of this hash and adds
    // its own.
    const QHash<QString, QString> common{
        {u"OrderNumber"_s, u"2001"_s}, {u"DateReceived"_s, u"05.03.2008"_s}, {u"CustomerNumber"_s, u"7"_s}};
    QHash<QString, QString> order = common;
    order.insert({{u"DocumentNumber"_s, u"E-2001"_s},
                  {u"ItemID"_s, u"0"_s},
                  {u"State"_s, u"Přijatá"_s},
                  {u"State_ID"_s, u"0"_s},
                  {u"DateDelivered"_s, u"07.03.2008 12:00"_s},
                  {u"PaymentMethod"_s, u"Převodem"_s},
                  {u"DeliveryMethod"_s, u"Česká pošta"_s},
                  {u"DeliveryMethodID"_s, u"2"_s},
                  {u"TaxDocument"_s, u"1"_s},
                  {u"Shipping"_s, u"100"_s},
                  {u"ShippingWithVat"_s, u"119"_s},
                  {u"PriceSumWithoutVat"_s, u"1000&#004650"_s},
                  {u"TotalWithVat"_s, u"1309.6"_s},
                  {u"Remark"_s, u"Po 16 h&#0059 zvonit&#0013&#0010dvakrát"_s},
                  {u"Cancel"_s, u"0"_s},
                  {u"OnlinePayment"_s, u"1"_s},
                  {u"Currency"_s, u"CZK"_s},
                  {u"Rate"_s, u"1"_s},
                  {u"PartnerID"_s, u"P-7"_s}});
    QHash<QString, QString> item1 = common;
    item1.insert({{u"ItemID"_s, u"1"_s},
                  {u"CatalogueNumber"_s, u"A1"_s},
                  {u"Name"_s, u"Šroub M6&#0044 pozink"_s},
                  {u"Price"_s, u"8.5"_s},
                  {u"PriceWithVat"_s, u"10.12"_s},
                  {u"VAT"_s, u"19"_s},
                  {u"Count"_s, u"100"_s},
                  {u"MeasurementUnit"_s, u"ks"_s},
                  {u"IDES"_s, u"00001_A1"_s}});
    QHash<QString, QString> item2 = common;
    item2.insert({{u"ItemID"_s, u"2"_s},
                  {u"CatalogueNumber"_s, u"B2"_s},
                  {u"Name"_s, u"Matice"_s},
                  {u"Price"_s, u"2.5"_s},
                  {u"Count"_s, u"4&#004425"_s},
                  {u"MeasurementUnit"_s, u"bal"_s},
                  {u"Cancel"_s, u"1"_s}});
    const QByteArray orders = Cp1250(kOrdersColumns.join(u';') + u'\n' + Line(kOrdersColumns, order) +
                                     Line(kOrdersColumns, item1) + Line(kOrdersColumns, item2));
    EXPECT_EQ(StoreShopOrders(*m_shared, u"0001"_s, orders).Added, 3);
    EXPECT_EQ(Order(u"DocumentNumber"_s, 2001, 0).toString(), u"E-2001"_s);
    EXPECT_EQ(Order(u"State"_s, 2001, 0).toString(), u"Přijatá"_s);
    EXPECT_EQ(Order(u"DeliveryMethod"_s, 2001, 0).toString(), u"Česká pošta"_s);
    EXPECT_EQ(Order(u"DeliveryMethodID"_s, 2001, 0).toInt(), 2);
    EXPECT_TRUE(Order(u"TaxDocument"_s, 2001, 0).toBool());
    // An escaped point works like an escaped comma: "1000&#004650" is 1000.50.
    EXPECT_DOUBLE_EQ(Order(u"PriceSumWithoutVat"_s, 2001, 0).toDouble(), 1000.5);
    // The escaped line break comes back as a carriage return and a line feed inside the stored
    // remark.
    EXPECT_EQ(Order(u"Remark"_s, 2001, 0).toString(), u"Po 16 h; zvonit\r\ndvakrát"_s);
    EXPECT_EQ(Order(u"DateReceived"_s, 2001, 0).toDate(), QDate(2008, 3, 5));
    EXPECT_EQ(Order(u"Name"_s, 2001, 1).toString(), u"Šroub M6, pozink"_s);
    EXPECT_EQ(Order(u"IDES"_s, 2001, 1).toString(), u"00001_A1"_s);
    EXPECT_EQ(Order(u"MeasurenmentUnit"_s, 2001, 1).toString(), u"ks"_s);
    // "4&#004425" is 4,25.
    EXPECT_DOUBLE_EQ(Order(u"Count"_s, 2001, 2).toDouble(), 4.25);
    EXPECT_TRUE(Order(u"Cancel"_s, 2001, 2).toBool());

    // The state update sent back: the order row, its delivery date without the time.
    EXPECT_EQ(ShopOrdersUpdateFile(*m_shared),
              Cp1250(u"OrderNumber;ItemID;State;State_ID;DateDelivered;Remark;Cancel;CancelSubmitted\n"
                     u"2001;0;Přijatá;0;07.03.2008;;;\n"_s));

    // The catalogue sent: every column in its place, texts escaped.
    Insert(u"STORE.DB"_s,
           {u"ItemID"_s, u"CatalogueNumber"_s, u"Producer"_s, u"Name"_s, u"Description"_s, u"IsNew"_s, u"Price"_s,
            u"Added"_s, u"Hidden"_s, u"IDES"_s},
           {5, u"A1"_s, u"Železárny; a.s."_s, u"Šroub M6, pozink"_s, u"Pozinkovaný\nšroub"_s, true, 8.5,
            QDateTime(QDate(2008, 3, 1), QTime(9, 30)), false, u"00001_A1"_s});
    const QStringList store = StoreColumns();
    // Only the inserted fields are filled. A stored false is written as "False" while a field
    // without a value is an empty cell, so the two stay distinguishable. Added loses its 9:30, and
    // the lone line feed in the description becomes a single escape.
    EXPECT_EQ(ShopStoreFile(*m_shared), Cp1250(store.join(u';') + u'\n' +
                                               Line(store, {{u"ItemID"_s, u"5"_s},
                                                            {u"CatalogueNumber"_s, u"A1"_s},
                                                            {u"Producer"_s, u"Železárny&#0059 a.s."_s},
                                                            {u"Name"_s, u"Šroub M6&#0044 pozink"_s},
                                                            {u"Description"_s, u"Pozinkovaný&#0010šroub"_s},
                                                            {u"IsNew"_s, u"True"_s},
                                                            {u"Price"_s, u"8.5"_s},
                                                            {u"Added"_s, u"01.03.2008"_s},
                                                            {u"Hidden"_s, u"False"_s},
                                                            {u"IDES"_s, u"00001_A1"_s}})));
}

TEST_P(EShopData, TheSeriesOfShopOrdersIsMadeOnce)
{
    QString error;
    // The code used while no parameter has been set.
    EXPECT_EQ(ShopOrderSeriesCode(*m_shared), u"eobj"_s);
    ASSERT_TRUE(EnsureShopOrderSeries(*m_shared, 5, error)) << error.toStdString();
    const QStringList key{u"Rada"_s};
    EXPECT_EQ(Get(u"LDOKLADY.DB"_s, u"Nazev"_s, key, {u"eobj"_s}).toString(), u"Objednávky z Eshopu"_s);
    EXPECT_EQ(Get(u"LDOKLADY.DB"_s, u"PristiCislo"_s, key, {u"eobj"_s}).toString(), u"0001"_s);
    EXPECT_EQ(Get(u"LDOKLADY.DB"_s, u"Agenda"_s, key, {u"eobj"_s}).toString(), u"O"_s);
    EXPECT_EQ(Get(u"LDOKLADY.DB"_s, u"TypDokladu"_s, key, {u"eobj"_s}).toString(), u"O"_s);
    // The number passed as the second argument is recorded with the new series.
    EXPECT_EQ(Get(u"LDOKLADY.DB"_s, u"UID"_s, key, {u"eobj"_s}).toInt(), 5);
    // Counted after the first call, so the second one has to succeed without adding a row.
    const qint64 series = Count(u"LDOKLADY.DB"_s);
    EXPECT_TRUE(EnsureShopOrderSeries(*m_shared, 5, error));
    EXPECT_EQ(Count(u"LDOKLADY.DB"_s), series);

    // The parameter overrides the default code. The next call creates the series for it, although
    // the one under the earlier code already exists.
    SetSklPar({u"EDoklRadaObj"_s}, {u"EO"_s});
    EXPECT_EQ(ShopOrderSeriesCode(*m_shared), u"EO"_s);
    EXPECT_TRUE(EnsureShopOrderSeries(*m_shared, 5, error));
    EXPECT_EQ(Count(u"LDOKLADY.DB"_s, key, {u"EO"_s}), 1);
}

// The datasets of the e-shop data window: the orders with the customer's
// name and town and the state's name, the items with the warehouse and item
// of their IDES; only the state is changed, with the right to change every
// order; an order is deleted with its items and nothing of another shop,
// and a delete that fails in its middle leaves every row.
TEST_P(EShopData, TheWindowsDatasets)
{
    StoreShopCustomers(*m_shared, u"0001"_s,
                       Cp1250(u"CustomerNumber;Title;FirstName;LastName;City\n7;Ing.;Jan;Černý;Třebíč\n"_s));
    // The same order goes to two shops, six rows in all. The second set shows later that a delete
    // keeps within its own shop.
    StoreShopOrders(*m_shared, u"0001"_s, OrdersFile());
    StoreShopOrders(*m_shared, u"0002"_s, OrdersFile());
    Insert(u"STORE.DB"_s, {u"ItemID"_s, u"CatalogueNumber"_s, u"Name"_s, u"IDES"_s},
           {5, u"A1"_s, u"Šroub M6"_s, u"00001_A1"_s});
    TdmS& s = *m_sklad;
    s.OpenShopData();
    // The catalogue is open with the shop's data, for reading only.
    ASSERT_TRUE(s.taStore.Active());
    EXPECT_EQ(s.taStore.RecordCount(), 1);
    EXPECT_EQ(s.taStore.FieldByName(u"CatalogueNumber"_s)->AsString(), u"A1"_s);
    EXPECT_FALSE(s.taStore.CanModify());
    // The list of states is a dataset as well; its codes jump from 4 to 10, so a code is not a
    // position in the list.
    QList<int> states;
    for (s.tmOrderStates.First(); !s.tmOrderStates.Eof(); s.tmOrderStates.Next())
        states << s.tmOrderStates.FieldByName(u"StateID"_s)->AsInteger();
    EXPECT_EQ(states, (QList<int>{0, 1, 2, 3, 4, 10}));

    // Every column the window may show is named in Czech.
    const struct {
        // Held by reference, so a table opened in the loop below is the module's own.
        TFTable& table;
        const char* field;
        QString label;
    } labels[] = {{s.taCustomers, "IDES", u"Označení zákazníka"_s},
                  {s.taCustomers, "PartnerID", u"Identifikace partnera"_s},
                  {s.taCustomers, "Type", u"Zákazník"_s},
                  {s.taCustomers, "DeliveringCity", u"Město dodání"_s},
                  {s.taCustomers, "OrderedAmountWithVat", u"Celkově objednáno s DPH"_s},
                  {s.taCustomers, "DateRegistered", u"Datum registrace"_s},
                  {s.qeOrderHeader, "ExpirationPC", u"Expirace PK"_s},
                  {s.qeOrderDetail, "ShippingVat", u"Sazba DPH poštovné"_s},
                  {s.qeOrderDetail, "TotalWithVat", u"Celkem s DPH"_s}};
    for (const auto& l : labels) {
        // FieldByName needs an open table, and not every table in the list has to be open at this
        // point.
        if (!l.table.Active())
            l.table.Open();
        EXPECT_EQ(l.table.FieldByName(QString::fromLatin1(l.field))->DisplayLabel(), l.label) << l.field;
    }

    TFTable& h = s.qeOrderHeader;
    // One record for each shop's order; the item rows are not counted here.
    EXPECT_EQ(h.RecordCount(), 2);
    // The order number alone would fit both shops, so the shop is part of the search. The position
    // found also decides which items the detail table shows.
    ASSERT_TRUE(h.Locate(u"EStore;OrderNumber"_s, QVariant(QVariantList{u"0001"_s, 1001})));
    EXPECT_EQ(h.FieldByName(u"caOdberatel"_s)->AsString(), u"Ing., Jan Černý"_s);
    EXPECT_EQ(h.FieldByName(u"caOdberatelMesto"_s)->AsString(), u"Třebíč"_s);
    EXPECT_EQ(h.FieldByName(u"LoStav"_s)->AsString(), u"Přijatá"_s);
    TFTable& d = s.qeOrderDetail;
    // The table holds four item rows; only the two of the located order are shown.
    EXPECT_EQ(d.RecordCount(), 2);
    d.First();
    // The item's code X11 names no warehouse, so that column is empty and the whole code appears
    // as the item. The catalogue's 00001_A1 has a different form.
    EXPECT_EQ(d.FieldByName(u"caSklad"_s)->AsString(), QString());
    EXPECT_EQ(d.FieldByName(u"caPolozkaSkladu"_s)->AsString(), u"X11"_s);
    EXPECT_TRUE(d.FieldByName(u"Name"_s)->AsString() == u"Šroub M6"_s);

    // The state: stored with the row, named by the list; an unknown one shows empty.
    h.Edit();
    h.FieldByName(u"State_ID"_s)->SetValue(10);
    h.Post();
    // Read from the database and not from the dataset, so it proves the change was stored.
    EXPECT_EQ(Order(u"State_ID"_s, 1001, 0).toInt(), 10);
    EXPECT_EQ(h.FieldByName(u"LoStav"_s)->AsString(), u"Stornováno"_s);
    h.Edit();
    // 99 is not in the list of states, so the name shows empty while the edit is open. Cancel then
    // drops the value before it is stored.
    h.FieldByName(u"State_ID"_s)->SetValue(99);
    EXPECT_EQ(h.FieldByName(u"LoStav"_s)->AsString(), QString());
    h.Cancel();
    EXPECT_TRUE(h.FieldByName(u"Remark"_s)->ReadOnly());
    // The right is lowered while the dataset stays open and the next call is already refused, so
    // it is checked on each edit and delete and not just on opening.
    GrantOrders(data::RightEditOwn);
    EXPECT_THROW(h.Edit(), dataset::ERefused);
    EXPECT_THROW(h.Delete(), dataset::ERefused);
    GrantOrders(data::RightFull);

    // A delete refused at its second item row keeps them all.
    const QString table = m_shared->requireTable(u"ORDERS.DB"_s);
    if (Server()) {
        // The trigger returns old because a PostgreSQL trigger before a delete that returns null
        // would skip the row silently, and the later successful delete would leave rows behind.
        m_shared->exec(
            u"create function eshop_keep() returns trigger language plpgsql as $$ begin "
            u"if old.\"ItemID\" = 12 then raise exception 'refused'; end if; return old; end $$"_s);
        m_shared->exec(
            u"create trigger eshop_keep before delete on \"%1\" for each row "
            u"execute function eshop_keep()"_s.arg(table));
    } else {
        m_shared->exec(
            u"create trigger eshop_keep before delete on \"%1\" when old.\"ItemID\" = 12 "
            u"begin select raise(abort, 'refused'); end"_s.arg(table));
    }
    EXPECT_ANY_THROW(h.Delete());
    // The trigger is removed before the counts, so the second delete can pass and nothing is left
    // in a server schema used by the next test.
    if (Server()) {
        m_shared->exec(u"drop trigger eshop_keep on \"%1\""_s.arg(table));
        m_shared->exec(u"drop function eshop_keep()"_s);
    } else {
        m_shared->exec(u"drop trigger eshop_keep"_s);
    }
    // Three rows for each shop: the rows deleted before item 12 was refused are back.
    EXPECT_EQ(Count(u"ORDERS.DB"_s), 6);
    // Located again so that the delete below does not depend on where the failed one left the
    // position.
    ASSERT_TRUE(h.Locate(u"EStore;OrderNumber"_s, QVariant(QVariantList{u"0001"_s, 1001})));
    h.Delete();
    EXPECT_EQ(Count(u"ORDERS.DB"_s, {u"EStore"_s}, {u"0001"_s}), 0);
    EXPECT_EQ(Count(u"ORDERS.DB"_s, {u"EStore"_s}, {u"0002"_s}), 3);
    // The order of shop 0002 is the one that remains.
    EXPECT_EQ(h.RecordCount(), 1);
    s.CloseShopData();
    EXPECT_FALSE(s.taStore.Active());
    EXPECT_FALSE(h.Active());
}

PELORN_DATA_BOTH_ENGINES(EShopData);

// The exchange command is a small script of the test: it records its
// arguments and answers with the file the test prepared (or fails).
class EShopExchange : public EShopData {
protected:
    void SetUp() override
    {
        // Prepares the database and the rights first; the folder is made only when that neither
        // skipped nor failed.
        EShopData::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_folder.isValid());
        // Creates Data as well. The scripts copy their answers into this folder and do not create
        // it themselves.
        ASSERT_TRUE(QDir().mkpath(In()));
        m_settings.Folder = m_folder.path();
        m_settings.ShopId = u"0001"_s;
    }
    QString In() const { return m_folder.filePath(u"Data/In"_s); }
    QString Path(const QString& name) const { return m_folder.filePath(name); }
    static void Write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        // A failed assertion returns from this helper only. The failure is recorded, but the
        // calling test goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray Read(const QString& path)
    {
        QFile f(path);
        // A file that cannot be opened reads as empty, so a missing file shows up as a failed
        // comparison.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The command: records its arguments, then runs Body.
    void Script(const QByteArray& body)
    {
        const QString path = Path(u"exchange.sh"_s);
        // The script finds its folder through $0 and so does not depend on the working directory.
        // printf repeats its format for each argument, which puts every argument on a line of its
        // own, and ">" replaces the record of the previous run. Write closes the file on return,
        // so the script is complete before it is started.
        Write(path, "#!/bin/sh\ndir=$(dirname \"$0\")\nprintf '%s\\n' \"$@\" > \"$dir/args.txt\"\n" + body);
        // A newly written file is not executable, so the owner's right to run it is set here.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Replaces any command set before, so a test that wants another one has to assign it after
        // this call.
        m_settings.Command = {path};
    }
    // The folders beside Data/In that received files were moved to.
    QStringList MovedFiles() const
    {
        QStringList files;
        const QDir data(m_folder.filePath(u"Data"_s));
        // Collects bare names from all the In-* folders. Files of the same name in different
        // folders are listed separately, so the size of the list is the number of files moved.
        for (const QString& dir : data.entryList({u"In-*"_s}, QDir::Dirs))
            for (const QString& f : QDir(data.filePath(dir)).entryList(QDir::Files))
                files << f;
        return files;
    }

    QTemporaryDir m_folder;
    TShopExchangeSettings m_settings;
};

TEST_P(EShopExchange, ACommandGetsItsStepAndAnOldFileIsNeverImported)
{
    // Left by an earlier run: order 777.
    Write(In() + u"/orders.txt"_s, "OrderNumber;ItemID\n777;0\n");
    // The file the script will deliver, with order 1001, which differs from the old 777 so that
    // the two can be told apart.
    Write(Path(u"answer.txt"_s), OrdersFile());
    Script("cp \"$dir/answer.txt\" \"$dir/Data/In/orders.txt\"\n");
    const TShopStepResult r = RunShopStep(*m_shared, m_settings, TShopStep::ReceiveOrders, {});
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_TRUE(r.CommandRun);
    EXPECT_EQ(r.Stored.Added, 3);
    // The step's script name comes first, then the shop number, each as a separate argument.
    EXPECT_EQ(Read(Path(u"args.txt"_s)), QByteArray("DownloadOrdersEx.osf\nShopKey=0001\n"));
    EXPECT_EQ(Count(u"ORDERS.DB"_s, {u"OrderNumber"_s}, {777}), 0);
    EXPECT_EQ(Count(u"ORDERS.DB"_s, {u"OrderNumber"_s}, {1001}), 3);
    // Both files lie beside Data/In now; nothing is left to be imported again.
    EXPECT_FALSE(QFile::exists(In() + u"/orders.txt"_s));
    // Two files show that the old one was moved before the command ran. Had it still been there,
    // the script's copy would have overwritten it and only one would have been left to move.
    EXPECT_EQ(MovedFiles().size(), 2);

    // The customers: "vsechny=ano" as an argument of its own, the shop number of the settings.
    m_settings.ShopId = u"0002"_s;
    // 0xE1 is "á" in Windows-1250; the "k" after it is no hex digit and ends the escape.
    Write(Path(u"answer.txt"_s), "CustomerNumber;LastName\n7;Nov\xe1k\n");
    Script("cp \"$dir/answer.txt\" \"$dir/Data/In/customers.txt\"\n");
    ASSERT_TRUE(RunShopStep(*m_shared, m_settings, TShopStep::ReceiveCustomers, {}).Ok);
    EXPECT_EQ(Read(Path(u"args.txt"_s)), QByteArray("DownloadAllCustomers.osf\nShopKey=0002\nvsechny=ano\n"));
    EXPECT_EQ(Get(u"CUSTOMERS.DB"_s, u"LastName"_s, {u"EStore"_s, u"CustomerNumber"_s}, {u"0002"_s, 7}).toString(),
              u"Novák"_s);

    // The order updates: the file sent, then the orders the command brought back.
    Write(Path(u"answer.txt"_s), OrdersFile(u"Vyřizuje se"_s, 1));
    Script("cp \"$dir/answer.txt\" \"$dir/Data/In/orders.txt\"\n");
    // Back to the shop under which order 1001 was stored. Under 0002 its rows would be new and
    // would count as added.
    m_settings.ShopId = u"0001"_s;
    const TShopStepResult update = RunShopStep(*m_shared, m_settings, TShopStep::SendOrderUpdates, {});
    ASSERT_TRUE(update.Ok) << update.Message.toStdString();
    // Sending updates also imports the file that the command brings back, and its three rows are
    // already known.
    EXPECT_EQ(update.Stored.Updated, 3);
    EXPECT_TRUE(Read(m_folder.filePath(u"Data/Out/orders.txt"_s)).startsWith("OrderNumber;ItemID;State;"));
    EXPECT_EQ(Read(Path(u"args.txt"_s)), QByteArray("UpdateOrders.osf\nShopKey=0001\n"));
}

TEST_P(EShopExchange, FailuresAreReportedAndStoreNothing)
{
    struct Case {
        const char* What;
        QStringList Command;  // empty: the script
        // The rest of the script, run after the arguments have been recorded.
        QByteArray Body;
        QString ShopId;
        QString Expected;
    };
    // The first case also checks that what the command printed to its error output reaches the
    // message. The shop number case has to stay last, because the check after the loop looks for
    // the record of that run.
    const QList<Case> cases = {
        {"exit code",
         {},
         "echo 'Spojení s obchodem odmítnuto' >&2\nexit 1\n",
         u"0001"_s,
         u"skončil chybou: Program skončil s kódem 1.\n\nVýstup programu:\nSpojení s obchodem odmítnuto"_s},
        {"no program", {Path(u"chybi/DataExchange"_s)}, {}, u"0001"_s, u"se nepodařilo spustit"_s},
        {"shop number", {}, "exit 0\n", u"1 ; rm"_s, u"Číslo prodejny „1 ; rm“ není platné"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // A valid file waits in Data/In each time, so the zero count below means that a failed
        // step does not import it.
        Write(In() + u"/orders.txt"_s, OrdersFile());
        // Removes the record of the previous run, so that a file found afterwards can only come
        // from the current one.
        QFile::remove(Path(u"args.txt"_s));
        Script(c.Body);
        // Comes after Script, which has just set the command to its own path.
        if (!c.Command.isEmpty())
            m_settings.Command = c.Command;
        m_settings.ShopId = c.ShopId;
        const TShopStepResult r = RunShopStep(*m_shared, m_settings, TShopStep::ReceiveOrders, {});
        EXPECT_FALSE(r.Ok);
        EXPECT_TRUE(r.Message.contains(c.Expected)) << r.Message.toStdString();
        EXPECT_EQ(Count(u"ORDERS.DB"_s), 0);
    }
    // The refused shop number never reached the command.
    EXPECT_FALSE(QFile::exists(Path(u"args.txt"_s)));

    // Without a command: a send only writes its files, a receive imports what
    // an outside job placed in Data/In, once.
    m_settings.Command.clear();
    // An empty shop number is no refusal here, in line with NormalizedShopId, which gives 0001 for
    // it.
    m_settings.ShopId.clear();
    const TShopStepResult sent = RunShopStep(*m_shared, m_settings, TShopStep::SendStore, {});
    ASSERT_TRUE(sent.Ok) << sent.Message.toStdString();
    EXPECT_FALSE(sent.CommandRun);
    EXPECT_TRUE(sent.Message.contains(u"Program pro přenos dat není nastaven"_s));
    // One send step writes three files, even without a program to pass them on.
    for (const char* name : {"store.txt", "levels.txt", "inlevels.txt"})
        EXPECT_TRUE(QFile::exists(m_folder.filePath(u"Data/Out/"_s + QString::fromLatin1(name)))) << name;
    EXPECT_TRUE(Read(m_folder.filePath(u"Data/Out/store.txt"_s)).startsWith("ItemID;CatalogueNumber;Producer;Name;"));
    const TShopStepResult received = RunShopStep(*m_shared, m_settings, TShopStep::ReceiveOrders, {});
    ASSERT_TRUE(received.Ok) << received.Message.toStdString();
    // These are the rows of the file written in the last pass of the loop; the refused shop number
    // left it in Data/In.
    EXPECT_EQ(received.Stored.Added, 3);
    EXPECT_TRUE(received.Message.contains(u"jiná úloha"_s));
    // The import before this moved the file away, so there is nothing left to receive and the step
    // fails instead of reporting an empty success.
    EXPECT_FALSE(RunShopStep(*m_shared, m_settings, TShopStep::ReceiveOrders, {}).Ok);
}

PELORN_DATA_BOTH_ENGINES(EShopExchange);

}  // namespace
}  // namespace pelorn::invoicing::eshop
