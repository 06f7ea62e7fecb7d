// The orders window's data commands on both engines: received XML orders
// into the order tables (the whole file checked first, each order one unit
// of work), issued orders into XML files for the supplier's mail, the
// statements of the missing stock and of the invoices made from an order,
// and the order templates.
#include "invoicing/orderxml/SOrderExchange.h"
#include "invoicing/orderxml/SShopOrders.h"
#include "data/QboAccessRights.h"
#include "invoicing/data/QSEShop.h"
#include "foundation/FStrUtils.h"
#include "invoicing/data/QSOrderCommands.h"
#include "invoicing/xml/QXmlValues.h"
#include "XmlTestSupport.h"

#include "warehouse/data/WarehouseTestSupport.h"

#include "data/DataModLsys.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QGRegisters.h"
#include "data/QGShippedRegisters.h"
#include "data/tables/MakeTables.h"
#include "foundation/FMsgBoxes.h"
#include "invoicing/data/DataModS.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace pelorn::invoicing::xml {
namespace {

using namespace Qt::Literals::StringLiterals;
using dataset::TField;
using test::ExpectedDocument;
using test::ExpectedPack;
using test::PackBytes;
using test::TValues;
using warehouse::test::RecordingDiscrepancies;
using warehouse::test::ScriptedBoxes;
using warehouse::test::WarehouseTest;

// The warehouse company as a VAT payer of 2008 with the general registers
// open and the order tables open; "P1" has an e-mail address, "P2" none.
class OrderExchange : public WarehouseTest {
protected:
    // The shipped registers of the shared program data.
    QString MoreProgramDataKey() const override { return u"registers"_s; }
    void MakeMoreProgramData(db::Database& shared) override
    {
        data::LoadShippedRegisters(shared, data::TShippedPart::Shared);
    }
    void SetUp() override
    {
        WarehouseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_general =
            data::test::OpenGeneralLocalWithRegisters(db::storageFile(db::StoragePart::ProgramLocal, m_dir.path()));
        ASSERT_NE(m_general, nullptr);
        data::SetGeneralDatabases(m_general.get(), &programDb());
        SetFirma({u"Mena"_s, u"DPHZaokMist"_s, u"ZaokCelkem"_s}, {u"CZK"_s, -2, 0});
        Insert(u"LMENY.DB"_s, {u"Mena"_s, u"Nazev"_s, u"Kurz"_s, u"Mnozstvi"_s}, {u"CZK"_s, u"Koruna"_s, 1.0, 1.0});
        m_firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
        m_firma->SetPlatDPH(true);
        data::SetCurrentFirma(m_firma.get());
        m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"LADRESY.DB"_s), {u"Email"_s},
                                              {u"nakup@alfa.cz"_s}, db::SqlBuilder::equals({u"Firma"_s}, {u"P1"_s})));
        m_ledger->taDoklRady.Refresh();
        m_previousBoxes = SetMsgBoxHandler(&m_boxes);
        m_previousView = data::SetErrorWarningListView(&m_discrepancies);
        S().SetTableConfirmations(false, false);
        for (TFTable* t : {&S().taObjH, &S().taObjP})
            if (!t->Active())
                t->Open();
    }
    void TearDown() override
    {
        SetMsgBoxHandler(m_previousBoxes);
        data::SetErrorWarningListView(m_previousView);
        data::SetGeneralDatabases(nullptr, nullptr);
        data::SetCurrentFirma(nullptr);
        WarehouseTest::TearDown();
        m_firma.reset();
        m_general.reset();
    }

    TdmS& S() { return *m_sklad; }
    TFTable& H() { return S().taObjH; }
    TFTable& P() { return S().taObjP; }
    static TField* F(TFTable& t, const QString& name) { return t.FieldByName(name); }

    void NewOrder(const QString& dokladS, const QString& firma = u"P1"_s)
    {
        H().Insert();
        F(H(), u"DokladS"_s)->SetAsString(dokladS);
        F(H(), u"Datum"_s)->SetValue(QDate(2008, 3, 10));
        F(H(), u"Firma"_s)->SetAsString(firma);
        H().Post();
    }
    void AddItem(const QString& polozka, double mnozstvi, const QString& text = {})
    {
        P().Insert();
        F(P(), u"Sklad"_s)->SetAsString(u"00001"_s);
        if (!polozka.isEmpty())
            F(P(), u"PolozkaSkladu"_s)->SetAsString(polozka);
        else
            F(P(), u"Text"_s)->SetAsString(text);
        F(P(), u"Mnozstvi"_s)->SetAsFloat(mnozstvi);
        P().Post();
    }
    qint64 Count(const QString& table, const QStringList& keys = {}, const QVariantList& values = {})
    {
        db::SqlBuilder q;
        q.raw(u"select count(*) from "_s).ident(m_shared->requireTable(table));
        if (!keys.isEmpty())
            q.where(db::SqlBuilder::equals(keys, values));
        return m_shared->scalar(q).toLongLong();
    }
    QVariant Header(const QString& field, const QString& cislo, const QString& rada = u"OP"_s)
    {
        return Value(u"SOBJH.DB"_s, field, {u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo});
    }
    QString Memo(const QString& keyField, const QString& cislo)
    {
        EXPECT_TRUE(H().Locate(u"DoklSRada;DoklSCislo"_s, QVariant(QVariantList{u"OP"_s, cislo})));
        QString text;
        data::dmLsys->ReadMemoText(F(H(), keyField), text);
        return text;
    }
    QString Memo2(const QString& cislo)
    {
        EXPECT_TRUE(H().Locate(u"DoklSRada;DoklSCislo"_s, QVariant(QVariantList{u"eobj"_s, cislo})));
        QString text;
        data::dmLsys->ReadMemoText(F(H(), u"TextNahoruKlic"_s), text);
        return text;
    }
    // All rows of the order tables as text, for comparing before and after.
    QStringList Snapshot()
    {
        QStringList rows;
        for (const QString& table : {u"SOBJH.DB"_s, u"SOBJP.DB"_s, u"SCENIK.DB"_s, u"LDOKLADY.DB"_s}) {
            db::SqlBuilder q;
            q.raw(u"select * from "_s).ident(m_shared->requireTable(table));
            db::Statement st = m_shared->prepare(q);
            while (st.next()) {
                QStringList row;
                for (int i = 0; i < st.columnCount(); ++i)
                    row << st.value(i).toString();
                rows << table + u": "_s + row.join(u'|');
            }
        }
        rows.sort();
        return rows;
    }

    // An order document as a partner's program writes it.
    static TValues Document(const QString& id, const QString& paymentType, const QString& issueDate)
    {
        return {{u"DocumentHeader/DocumentID"_s, id},
                {u"DocumentHeader/TypeOfDocument"_s, u"Order"_s},
                {u"DocumentHeader/DocumentCaption"_s, u"Objednávka"_s},
                {u"Buyer/Person/FirstName"_s, u"Karel"_s},
                {u"Buyer/Person/LastName"_s, u"Dvořák"_s},
                {u"Buyer/Address/Street"_s, u"Masarykova"_s},
                {u"Buyer/Address/StreetNo"_s, u"12"_s},
                {u"Buyer/Address/City"_s, u"Brno"_s},
                {u"Buyer/Address/PostalCode"_s, u"602 00"_s},
                {u"Buyer/Company/Company"_s, u"Obchod O'Brien s.r.o."_s},
                {u"Buyer/Company/CompanyRegistrationNo"_s, u"25512345"_s},
                {u"Buyer/Company/VATPayer"_s, u"true"_s},
                {u"DeliveryTo/Person/LastName"_s, u"Sklad"_s},
                {u"DeliveryTo/Address/AddressLine"_s, u"Obchod sklad"_s},
                {u"DeliveryTo/Address/Street"_s, u"Skladová"_s},
                {u"DeliveryTo/Address/City"_s, u"Brno"_s},
                {u"Issue/IssuePerson"_s, u"Jana Nákupčí"_s},
                {u"Issue/IssueDate"_s, issueDate},
                {u"Payment/PaymentType"_s, paymentType},
                {u"Payment/CurrencyCode"_s, u"CZK"_s},
                {u"Payment/BankAccount"_s, u"123456789"_s},
                {u"Payment/BankCode"_s, u"0800"_s},
                {u"Payment/VariableSymbol"_s, u"2008"_s + id},
                {u"Payment/DueDate"_s, u"2008-11-17"_s},
                {u"VatInfo/VatSource"_s, u"TaxableValue"_s},
                {u"TextBelow"_s, u"Děkujeme."_s}};
    }
    static TValues Line(const QString& item, const QString& text, const QString& quantity)
    {
        return {{u"WareHouse"_s, u"00001"_s}, {u"ItemID"_s, item},           {u"LineText"_s, text},
                {u"Quantity"_s, quantity},    {u"UnitOfMeasure"_s, u"ks"_s}, {u"UnitPrice"_s, u"100"_s},
                {u"LineNet"_s, u"200"_s},     {u"LineVATRate"_s, u"19"_s},   {u"LineVAT"_s, u"38"_s}};
    }
    QString WritePack(const QString& name, std::vector<test::TNode> documents)
    {
        return test::WriteFile(m_dir.path(), name,
                               PackBytes(ExpectedPack(u"V"_s, u"P"_s, u"1"_s, std::move(documents))));
    }
    // Three orders: the second has a line of an item the price list lacks.
    QString ThreeOrders()
    {
        return WritePack(
            u"tri.xml"_s,
            {ExpectedDocument(Document(u"71"_s, u"Transfer"_s, QString()), {Line(u"A1"_s, u"Šroub"_s, u"2"_s)}),
             ExpectedDocument(Document(u"72"_s, u"Cash"_s, u"2008-11-10T00:00:00"_s),
                              {Line(u"A1"_s, u"Šroub"_s, u"1"_s), Line(u"ZZ9"_s, u"Neznámé"_s, u"1"_s)}),
             ExpectedDocument(Document(u"73"_s, u"Cash"_s, u"2008-11-10T00:00:00"_s),
                              {Line(u"A1"_s, u"Šroub"_s, u"3"_s), Line(u"L3"_s, u"Montáž"_s, u"1"_s)})});
    }
    TOrderImportOptions Options(bool importSklad)
    {
        TOrderImportOptions o;
        o.Rada = u"OP"_s;
        o.ImportSkladAPolozku = importSklad;
        o.DefaultSklad = u"00002"_s;
        return o;
    }

    std::unique_ptr<db::Database> m_general;
    std::unique_ptr<data::TBoFirma> m_firma;
    ScriptedBoxes m_boxes;
    RecordingDiscrepancies m_discrepancies;
    TMsgBoxHandler* m_previousBoxes = nullptr;
    data::TErrorWarningListView* m_previousView = nullptr;
};
PELORN_DATA_BOTH_ENGINES(OrderExchange);

// --- import -----------------------------------------------------------------------------------------------------

// A pack whose second order fails in the middle of its lines imports the
// first and the third, and nothing of the second: no header, no line, no
// number taken, no reservation.
TEST_P(OrderExchange, ImportEachDocumentOneUnitOfWork)
{
    const std::vector<TOrderImportDocument> docs = ReadOrderImportFile(ThreeOrders());
    ASSERT_EQ(docs.size(), 3u);
    EXPECT_EQ(docs[0].Caption, u"Objednávka : 71"_s);
    const double reservedBefore =
        Value(u"SCENIK.DB"_s, u"Rezervace"_s, {u"Sklad"_s, u"PolozkaSkladu"_s}, {u"00001"_s, u"A1"_s}).toDouble();

    const QStringList failed = ImportOrderDocuments(S(), docs, Options(true));
    ASSERT_EQ(failed.size(), 1) << failed.join(u'\n').toStdString();
    EXPECT_TRUE(failed[0].startsWith(u"Objednávka : 72 - "_s)) << failed[0].toStdString();

    EXPECT_EQ(Count(u"SOBJH.DB"_s), 2);
    EXPECT_EQ(Header(u"VarSym"_s, u"0001"_s).toString(), u"200871"_s);
    EXPECT_EQ(Header(u"VarSym"_s, u"0002"_s).toString(), u"200873"_s);
    EXPECT_EQ(Count(u"SOBJP.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"OP"_s, u"0001"_s}), 1);
    EXPECT_EQ(Count(u"SOBJP.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"OP"_s, u"0002"_s}), 2);
    EXPECT_EQ(Count(u"SOBJP.DB"_s, {u"Text"_s}, {u"Neznámé"_s}), 0);
    EXPECT_EQ(Value(u"LDOKLADY.DB"_s, u"PristiCislo"_s, {u"Rada"_s}, {u"OP"_s}).toString(), u"0003"_s);
    // Two and three pieces reserved by the stored orders, none by the failed one.
    EXPECT_DOUBLE_EQ(
        Value(u"SCENIK.DB"_s, u"Rezervace"_s, {u"Sklad"_s, u"PolozkaSkladu"_s}, {u"00001"_s, u"A1"_s}).toDouble(),
        reservedBefore + 5.0);
    // The totals follow the stored lines.
    EXPECT_EQ(Header(u"PocetPolozek"_s, u"0002"_s).toInt(), 2);
}

// The header values of an imported order: the payment word "Transfer" is
// no payment method of the table ("N"), a document without issue date is
// dated today in its text and its text above; the partner stays without a
// code, the prices are without VAT, the lines take the file's warehouse and
// item.
TEST_P(OrderExchange, ImportedHeaderValues)
{
    const std::vector<TOrderImportDocument> docs = ReadOrderImportFile(ThreeOrders());
    QString reason;
    ASSERT_TRUE(ImportOrderDocument(S(), docs[0], Options(true), reason)) << reason.toStdString();
    ASSERT_TRUE(ImportOrderDocument(S(), docs[2], Options(true), reason)) << reason.toStdString();
    const QString today = QDate::currentDate().toString(u"d.M.yyyy"_s);
    struct Case {
        const char* field;
        QString cislo, expected;
    } cases[] = {
        {"ZpusobUhrady", u"0001"_s, u"N"_s},
        {"ZpusobUhrady", u"0002"_s, u"H"_s},
        {"Text", u"0001"_s, u"Objednávka č. 71 / "_s + today},
        {"Text", u"0002"_s, u"Objednávka č. 73 / 10.11.2008"_s},
        {"Zdroj", u"0001"_s, u"I"_s},
        {"Firma", u"0001"_s, QString()},
        {"FirmaNazev", u"0001"_s, u"Obchod O'Brien s.r.o."_s},
        {"FirmaJmeno", u"0001"_s, u"Karel Dvořák"_s},
        {"FirmaUlice", u"0001"_s, u"Masarykova 12"_s},
        {"PrijemceNazev", u"0001"_s, u"Obchod sklad"_s},
        {"PrijemceJmeno", u"0001"_s, u" Sklad"_s},
        {"Mena", u"0001"_s, u"CZK"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Header(QString::fromLatin1(c.field), c.cislo).toString(), c.expected)
            << c.field << " " << c.cislo.toStdString();
    EXPECT_FALSE(Header(u"CenySDPH"_s, u"0001"_s).toBool());
    EXPECT_EQ(Header(u"DatumDodani"_s, u"0001"_s).toDate(), QDate(2008, 11, 17));
    EXPECT_EQ(
        Memo(u"TextNahoruKlic"_s, u"0001"_s),
        u"\r\nBanka : 123456789/0800\r\nIBAN : \r\nSWIFT : \r\nObjednal : Jana Nákupčí\r\nVytvořeno : "_s + today);
    EXPECT_EQ(Memo(u"TextDoluKlic"_s, u"0002"_s), u"Děkujeme."_s);
    EXPECT_EQ(Value(u"SOBJP.DB"_s, u"PolozkaSkladu"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"OP"_s, u"0001"_s}),
              u"A1"_s);
}

// Without "Importovat sklad a číslo položky" every line takes the default
// warehouse and no item, whatever the file holds.
TEST_P(OrderExchange, ImportWithoutWarehouseAndItem)
{
    const std::vector<TOrderImportDocument> docs = ReadOrderImportFile(ThreeOrders());
    EXPECT_TRUE(ImportOrderDocuments(S(), docs, Options(false)).isEmpty());
    db::SqlBuilder q;
    q.raw(u"select "_s).identList({u"Sklad"_s, u"PolozkaSkladu"_s}).raw(u" from "_s);
    q.ident(m_shared->requireTable(u"SOBJP.DB"_s));
    db::Statement st = m_shared->prepare(q);
    int lines = 0;
    while (st.next()) {
        ++lines;
        EXPECT_EQ(st.value(0).toString(), u"00002"_s);
        EXPECT_EQ(st.value(1).toString(), QString());
    }
    EXPECT_EQ(lines, 5);
}

// A file with a value that does not convert is refused as a whole before
// anything is written.
TEST_P(OrderExchange, BadFileImportsNothing)
{
    const QString file =
        WritePack(u"spatny.xml"_s,
                  {ExpectedDocument(Document(u"81"_s, u"Cash"_s, QString()), {Line(u"A1"_s, u"A"_s, u"1"_s)}),
                   ExpectedDocument(Document(u"82"_s, u"Cash"_s, QString()), {Line(u"A1"_s, u"B"_s, u"dva"_s)})});
    const QStringList before = Snapshot();
    EXPECT_THROW(ReadOrderImportFile(file), EXmlValueError);
    EXPECT_EQ(Snapshot(), before);
}

// --- send ---------------------------------------------------------------------------------------------------------

// Orders of two partners give one message each: the orders of P1 in one
// "Objednavka.xml" with their numbers in the body and P1's address; P2 has
// none. A second send writes into a folder of its own and leaves the
// first one's files as they were. The header returns to where it was.
TEST_P(OrderExchange, SendOneMessagePerPartner)
{
    NewOrder(u"OV0001"_s, u"P1"_s);
    AddItem(u"A1"_s, 2);
    NewOrder(u"OV0002"_s, u"P2"_s);
    NewOrder(u"OV0003"_s, u"P1"_s);
    AddItem(u"L3"_s, 1);
    ASSERT_TRUE(H().Locate(u"DoklSCislo"_s, u"0002"_s));
    const QString work = m_dir.filePath(u"work"_s);
    QDir().mkpath(work);
    const QString schema = m_dir.filePath(u"XMLDocumentSchema.xsd"_s);
    {
        QFile f(schema);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<schema/>");
    }
    const TXmlWriterSources sources =
        XmlWriterSourcesOf(H(), P(), *m_ledger, m_firma.get(), *data::dmLsys, *m_shared, m_general.get());
    const std::vector<TOrderKey> keys{{u"OV"_s, u"0001"_s}, {u"OV"_s, u"0002"_s}, {u"OV"_s, u"0003"_s}};
    const std::vector<TOrderSendMessage> first = PrepareOrderSend(S(), keys, sources, work, schema);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].Firma, u"P1"_s);
    EXPECT_EQ(first[0].Address, u"nakup@alfa.cz"_s);
    EXPECT_EQ(first[0].Numbers, QStringList({u"0001"_s, u"0003"_s}));
    EXPECT_EQ(first[0].Body, u"Obsah:\r\n0001\r\n0003\r\n"_s);
    EXPECT_EQ(first[1].Firma, u"P2"_s);
    EXPECT_EQ(first[1].Address, QString());
    EXPECT_EQ(F(H(), u"DoklSCislo"_s)->AsString(), u"0002"_s);
    const auto reader = TOrderXMLWriter::CreateFromFile(first[0].XmlFile);
    QList<TDocumentEntry> list;
    reader->ListDocuments(list);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].Caption, u"Objednávka : 0001"_s);
    EXPECT_EQ(list[1].Caption, u"Objednávka : 0003"_s);
    EXPECT_EQ(QFileInfo(first[0].XmlFile).fileName(), u"Objednavka.xml"_s);
    ASSERT_TRUE(QFileInfo::exists(first[0].ZipFile));
    EXPECT_NE(QFileInfo(first[0].ZipFile).absolutePath(), QFileInfo(first[1].ZipFile).absolutePath());

    QFile zip(first[0].ZipFile);
    ASSERT_TRUE(zip.open(QIODevice::ReadOnly));
    const QByteArray zipBytes = zip.readAll();
    zip.close();
    const std::vector<TOrderSendMessage> second = PrepareOrderSend(S(), {{u"OV"_s, u"0002"_s}}, sources, work, schema);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(QFileInfo(second[0].ZipFile).absolutePath(), QFileInfo(first[1].ZipFile).absolutePath());
    ASSERT_TRUE(zip.open(QIODevice::ReadOnly));
    EXPECT_EQ(zip.readAll(), zipBytes);
}

// A schema file that is not there stops the send before any file is written.
TEST_P(OrderExchange, SendWithoutSchemaIsReported)
{
    NewOrder(u"OV0001"_s);
    const TXmlWriterSources sources =
        XmlWriterSourcesOf(H(), P(), *m_ledger, m_firma.get(), *data::dmLsys, *m_shared, m_general.get());
    const QString schema = m_dir.filePath(u"chybi.xsd"_s);
    try {
        PrepareOrderSend(S(), {{u"OV"_s, u"0001"_s}}, sources, m_dir.filePath(u"work"_s), schema);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), u"Soubor schématu %1 nebyl nalezen."_s.arg(schema));
    }
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(u"work/OdeslaneObjednavky"_s)));
}

// --- the commands' statements ---------------------------------------------------------------------------------------

// Only the lines the stock cannot cover: A1 has 10 pieces, 12 ordered of
// which 1 delivered miss 1; B'2 has 4, 3 ordered are covered. An order
// whose lines are all covered gives no row.
TEST_P(OrderExchange, MissingStockLines)
{
    NewOrder(u"OP0001"_s);
    AddItem(u"A1"_s, 12);
    P().Edit();
    F(P(), u"Dodano"_s)->SetAsFloat(1);
    P().Post();
    AddItem(u"B'2"_s, 3);
    NewOrder(u"OP0002"_s);
    AddItem(u"B'2"_s, 1);
    const auto rows = [this](const QString& cislo) {
        QStringList out;
        db::Statement st = m_shared->prepare(MissingStockQuery(S(), u"OP"_s, cislo));
        while (st.next())
            out << st.value(1).toString() + u'=' + QString::number(st.real(3));
        return out;
    };
    EXPECT_EQ(rows(u"0001"_s), QStringList({u"A1=-1"_s}));
    EXPECT_TRUE(rows(u"0002"_s).isEmpty());
}

// The invoice lines made from the order, the designation bound: a
// designation with an apostrophe finds its own lines and no other.
TEST_P(OrderExchange, InvoicesOfOrderLines)
{
    const QString table = m_shared->requireTable(S().taVydaneFaktP.TableName());
    int klic = 900;
    for (const QString& obj : {u"OP0001"_s, u"OP0001"_s, u"OP'1"_s, u"OP0002"_s}) {
        m_shared->exec(db::SqlBuilder::insert(
            table, {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Text"_s, u"Mnozstvi"_s, u"DokladObj"_s},
            {u"FV"_s, QString::number(klic), klic, u"Řádek "_s + obj, 1.0, obj}));
        ++klic;
    }
    const auto count = [this](const QString& dokladS) {
        int n = 0;
        db::Statement st = m_shared->prepare(InvoicesOfOrderQuery(S(), dokladS));
        while (st.next())
            ++n;
        return n;
    };
    EXPECT_EQ(count(u"OP0001"_s), 2);
    EXPECT_EQ(count(u"OP'1"_s), 1);
    EXPECT_EQ(count(u"OP' or '1'='1"_s), 0);
}

// --- templates
// ---------------------------------------------------------------------------------------------------------

// A line template applied to an order gives a line in state "N", nothing
// delivered and fresh keys, whatever the template held.
TEST_P(OrderExchange, LineTemplateFreshLine)
{
    NewOrder(u"OP0001"_s);
    AddItem(u"A1"_s, 2);
    P().Edit();
    F(P(), u"Dodano"_s)->SetAsFloat(2);
    F(P(), u"Stav"_s)->SetAsString(u"V"_s);
    P().Post();
    const int klic = F(P(), u"Klic"_s)->AsInteger();
    const int klicSklad = F(P(), u"KlicSklad"_s)->AsInteger();
    const QString text = ObjTemplateText(S(), true, {}, {});
    ASSERT_TRUE(text.startsWith(u"@#13"_s));
    ApplyObjItemTemplate(S(), text);
    EXPECT_EQ(Count(u"SOBJP.DB"_s), 2);
    EXPECT_NE(F(P(), u"Klic"_s)->AsInteger(), klic);
    EXPECT_NE(F(P(), u"KlicSklad"_s)->AsInteger(), klicSklad);
    EXPECT_EQ(F(P(), u"Stav"_s)->AsString(), u"N"_s);
    EXPECT_DOUBLE_EQ(F(P(), u"Dodano"_s)->AsFloat(), 0.0);
    EXPECT_EQ(F(P(), u"PolozkaSkladu"_s)->AsString(), u"A1"_s);
    EXPECT_DOUBLE_EQ(F(P(), u"Mnozstvi"_s)->AsFloat(), 2.0);
}

// An order template with its lines and texts makes a new order of the
// series dated today; with "Recs=0" only the header.
TEST_P(OrderExchange, OrderTemplate)
{
    NewOrder(u"OP0001"_s);
    AddItem(u"A1"_s, 2);
    AddItem(u"L3"_s, 1);
    ASSERT_TRUE(H().Locate(u"DoklSCislo"_s, u"0001"_s));
    const QString text = ObjTemplateText(S(), false, u"Nahoře\nřádek 2"_s, u"Dole"_s);
    ASSERT_TRUE(text.startsWith(u"Recs=2\r"_s));
    ApplyObjTemplate(S(), text, u"OP"_s);
    EXPECT_EQ(Header(u"Datum"_s, u"0002"_s).toDate(), QDate::currentDate());
    EXPECT_EQ(Header(u"Firma"_s, u"0002"_s).toString(), u"P1"_s);
    EXPECT_EQ(Count(u"SOBJP.DB"_s, {u"DoklSCislo"_s}, {u"0002"_s}), 2);
    EXPECT_EQ(Header(u"PocetPolozek"_s, u"0002"_s).toInt(), 2);
    EXPECT_EQ(Memo(u"TextNahoruKlic"_s, u"0002"_s), u"Nahoře\nřádek 2"_s);
    EXPECT_EQ(Memo(u"TextDoluKlic"_s, u"0002"_s), u"Dole"_s);

    QString headerOnly = text;
    headerOnly.replace(u"Recs=2"_s, u"Recs=0"_s);
    ApplyObjTemplate(S(), headerOnly, u"OP"_s);
    EXPECT_EQ(Header(u"Datum"_s, u"0003"_s).toDate(), QDate::currentDate());
    EXPECT_EQ(Count(u"SOBJP.DB"_s, {u"DoklSCislo"_s}, {u"0003"_s}), 0);
}

// A template whose second line cannot be stored leaves everything as before.
TEST_P(OrderExchange, OrderTemplateFailureLeavesNothing)
{
    NewOrder(u"OP0001"_s);
    AddItem(u"A1"_s, 2);
    AddItem(u"L3"_s, 1);
    ASSERT_TRUE(H().Locate(u"DoklSCislo"_s, u"0001"_s));
    QString text = ObjTemplateText(S(), false, {}, {});
    text.replace(u"@2PolozkaSkladu=L3"_s, u"@2PolozkaSkladu=ZZ9"_s);
    const QStringList before = Snapshot();
    EXPECT_ANY_THROW(ApplyObjTemplate(S(), text, u"OP"_s));
    EXPECT_EQ(Snapshot(), before);
}

// --- orders from the e-shop ---------------------------------------------------------------------------

// Two shop customers (one an address-book partner) and their orders as the
// shop's exchange brings them; the right to change every order.
class ShopOrders : public OrderExchange {
protected:
    void SetUp() override
    {
        OrderExchange::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (int level : {data::RightRead, data::RightAppend, data::RightEditOwn, data::RightEditAll, data::RightFull})
            data::CurrentUser->SetRight(data::FirmaAll, 2015, level == data::RightFull, level);
        eshop::StoreShopCustomers(*m_shared, u"0001"_s,
                                  EncodeWindows1250(u"CustomerNumber;IDES;FirstName;LastName;CompanyName;Address;City\n"
                                                    u"7;P1;Jan;Černý;;Dlouhá 1;Třebíč\n"
                                                    u"8;;Eva;Malá;;Krátká 2;Brno\n"_s));
        eshop::StoreShopOrders(
            *m_shared, u"0001"_s,
            EncodeWindows1250(u"OrderNumber;DateReceived;ItemID;IDES;Name;Price;VAT;Count;MeasurementUnit;"
                              u"CustomerNumber;State_ID;Remark\n"
                              u"1001;05.03.2008;0;;;;;;;7;0;Zvonit dvakrát\n"
                              u"1001;05.03.2008;11;00001_A1;Šroub;100;19;2;ks;7;;\n"
                              u"1001;05.03.2008;12;00001_ZZ9;Dárek;0;19;1;ks;7;;\n"
                              u"1002;06.03.2008;0;;;;;;;8;0;\n"
                              u"1002;06.03.2008;21;00001_A1;Šroub;100;19;1;ks;8;;\n"_s));
    }
    QString Designation(int number, int item)
    {
        return Value(u"ORDERS.DB"_s, u"DokladS"_s, {u"EStore"_s, u"OrderNumber"_s, u"ItemID"_s},
                     {u"0001"_s, number, item})
            .toString();
    }
};
PELORN_DATA_BOTH_ENGINES(ShopOrders);

// "Aktualizace objednávek skladu" makes the series "eobj" and one received
// order per shop order, partner and lines from the shop's rows, and writes
// the designation into every row of the shop order; a second run makes none.
TEST_P(ShopOrders, ShopOrdersBecomeReceivedOrders)
{
    const TShopOrdersUpdate first = UpdateShopOrders(S(), 5);
    ASSERT_TRUE(first.SeriesReady) << first.Error.toStdString();
    EXPECT_TRUE(first.Failed.isEmpty()) << first.Failed.join(u'\n').toStdString();
    EXPECT_EQ(first.Created, (QStringList{u"eobj0001"_s, u"eobj0002"_s}));
    EXPECT_EQ(Value(u"LDOKLADY.DB"_s, u"Nazev"_s, {u"Rada"_s}, {u"eobj"_s}).toString(), u"Objednávky z Eshopu"_s);
    struct Case {
        const char* field;
        QString cislo, expected;
    } cases[] = {
        {"Firma", u"0001"_s, u"P1"_s},
        {"Text", u"0001"_s, u"Objednávka č. 1001 / 5.3.2008"_s},
        {"Firma", u"0002"_s, QString()},
        {"FirmaJmeno", u"0002"_s, u"Eva Malá"_s},
        {"FirmaUlice", u"0002"_s, u"Krátká 2"_s},
        {"FirmaMisto", u"0002"_s, u"Brno"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Header(QString::fromLatin1(c.field), c.cislo, u"eobj"_s).toString(), c.expected)
            << c.field << " " << c.cislo.toStdString();
    EXPECT_EQ(Memo2(u"0001"_s), u"Zvonit dvakrát"_s);
    // A line per item row: the price list's item where it has it, else a text line.
    const QStringList key{u"DoklSRada"_s, u"DoklSCislo"_s, u"PolozkaSkladu"_s};
    EXPECT_EQ(Count(u"SOBJP.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"eobj"_s, u"0001"_s}), 2);
    EXPECT_EQ(Count(u"SOBJP.DB"_s, key, {u"eobj"_s, u"0001"_s, u"A1"_s}), 1);
    EXPECT_DOUBLE_EQ(Value(u"SOBJP.DB"_s, u"Mnozstvi"_s, key, {u"eobj"_s, u"0001"_s, u"A1"_s}).toDouble(), 2.0);
    EXPECT_EQ(Count(u"SOBJP.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"Text"_s}, {u"eobj"_s, u"0001"_s, u"Dárek"_s}),
              1);
    for (int item : {0, 11, 12})
        EXPECT_EQ(Designation(1001, item), u"eobj0001"_s) << item;
    EXPECT_EQ(Designation(1002, 21), u"eobj0002"_s);

    const TShopOrdersUpdate second = UpdateShopOrders(S(), 5);
    EXPECT_TRUE(second.Created.isEmpty());
    EXPECT_EQ(Count(u"SOBJH.DB"_s), 2);
}

// A shop order whose designation cannot be written back keeps nothing of
// its order (no header, no line, no number taken); the others are made.
TEST_P(ShopOrders, AFailedShopOrderStoresNothing)
{
    const QString table = m_shared->requireTable(u"ORDERS.DB"_s);
    if (Server()) {
        m_shared->exec(
            u"create function shop_refuse() returns trigger language plpgsql as $$ begin "
            u"if new.\"OrderNumber\" = 1002 then raise exception 'refused'; end if; return new; end $$"_s);
        m_shared->exec(
            u"create trigger shop_refuse before update on \"%1\" for each row "
            u"execute function shop_refuse()"_s.arg(table));
    } else {
        m_shared->exec(
            u"create trigger shop_refuse before update on \"%1\" when new.\"OrderNumber\" = 1002 "
            u"begin select raise(abort, 'refused'); end"_s.arg(table));
    }
    const TShopOrdersUpdate result = UpdateShopOrders(S(), 5);
    if (Server()) {
        m_shared->exec(u"drop trigger shop_refuse on \"%1\""_s.arg(table));
        m_shared->exec(u"drop function shop_refuse()"_s);
    } else {
        m_shared->exec(u"drop trigger shop_refuse"_s);
    }
    EXPECT_EQ(result.Created, QStringList{u"eobj0001"_s});
    ASSERT_EQ(result.Failed.size(), 1);
    EXPECT_TRUE(result.Failed[0].startsWith(u"Objednávka z obchodu 0001/1002 - "_s)) << result.Failed[0].toStdString();
    EXPECT_EQ(Count(u"SOBJH.DB"_s), 1);
    EXPECT_EQ(Count(u"SOBJP.DB"_s, {u"DoklSCislo"_s}, {u"0002"_s}), 0);
    EXPECT_EQ(Value(u"LDOKLADY.DB"_s, u"PristiCislo"_s, {u"Rada"_s}, {u"eobj"_s}).toString(), u"0002"_s);
    EXPECT_EQ(Designation(1002, 0), QString());
}

}  // namespace
}  // namespace pelorn::invoicing::xml
