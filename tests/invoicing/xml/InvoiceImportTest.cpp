// Received invoices imported from XML packs on both engines: the whole file
// read before anything is written, each invoice one unit of work, a failing
// invoice listed with its reason and nothing of it stored, and the round
// trip of an issued invoice written by the program's own writer.
#include "invoicing/orderxml/SInvoiceImport.h"
#include "invoicing/xml/QXmlValues.h"
#include "XmlTestSupport.h"

#include "warehouse/data/WarehouseTestSupport.h"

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

#include <gtest/gtest.h>

namespace pelorn::invoicing::xml {
namespace {

using namespace Qt::Literals::StringLiterals;
using test::ExpectedDocument;
using test::ExpectedPack;
using test::PackBytes;
using test::TValues;

// The warehouse company as a VAT payer in CZK with the received-invoice
// series "FP" (next number 0001), the kind "NM" and the payables.
class InvoiceImport : public warehouse::test::WarehouseTest {
protected:
    // The payables the stored invoices write.
    QString MoreSharedTablesKey() const override { return WarehouseTest::MoreSharedTablesKey() + u"+C"_s; }
    // Adds to the base class's tables instead of replacing them, so the base call has to stay.
    void MakeMoreSharedTables(db::Database& shared) override
    {
        WarehouseTest::MakeMoreSharedTables(shared);
        QStringList failures;
        // A failed ASSERT_TRUE leaves just this function. SetUp learns of it through
        // HasFatalFailure, and the collected messages say which tables could not be made.
        ASSERT_TRUE(tables::MakeTablesC(shared, {}, &failures)) << failures.join(u'\n').toStdString();
    }
    QString MoreProgramDataKey() const override { return u"registers"_s; }
    // Loads the shared part of the shipped registers. The local part is opened separately in SetUp
    // as m_general, and the two are then registered as a pair.
    void MakeMoreProgramData(db::Database& shared) override
    {
        data::LoadShippedRegisters(shared, data::TShippedPart::Shared);
    }
    // The order matters: base fixture first, then the general databases, then the rows, then the
    // company object and the data sets that read those rows. A step moved up would work on
    // something not there yet.
    void SetUp() override
    {
        WarehouseTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so without
        // this check the lines below would run on a half-built fixture. GoogleTest still calls
        // TearDown after this return, when m_general and m_firma are null.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_general =
            data::test::OpenGeneralLocalWithRegisters(db::storageFile(db::StoragePart::ProgramLocal, m_dir.path()));
        ASSERT_NE(m_general, nullptr);
        // The shared program tables come with the installation of the base fixture: made again here,
        // their indexes would be rebuilt, and a server schema whose indexes changed is built anew for
        // the next test instead of being lent to it.
        data::SetGeneralDatabases(m_general.get(), &programDb());
        // The final "N" is the value the first test expects in ZpusobUctovani of the imported
        // header. Neither the pack nor the import options supply one.
        SetFirma({u"Mena"_s, u"DPHZaokMist"_s, u"ZaokCelkem"_s, u"ImplZpusobUctovani"_s}, {u"CZK"_s, 0, -2, u"N"_s});
        Insert(u"LMENY.DB"_s, {u"Mena"_s, u"Nazev"_s, u"Kurz"_s, u"Mnozstvi"_s}, {u"CZK"_s, u"Koruna"_s, 1.0, 1.0});
        // "NM" is the kind that Options passes to the import. It refers to the tax type "PD",
        // which the next insert defines, so the two rows belong together.
        Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"TypDPH"_s, u"SmerPlatby"_s}, {u"NM"_s, u"PD"_s, u"V"_s});
        Insert(u"LSDPH.DB"_s, {u"TypDPH"_s, u"Plneni"_s}, {u"PD"_s, u"P"_s});
        AddSeries(u"FP"_s, u"0001"_s, u"PF"_s);
        // Sets TypDokladu on the row AddSeries has just made. Run before AddSeries, the update
        // would match no row and change nothing.
        m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"LDOKLADY.DB"_s), {u"TypDokladu"_s}, {u"F"_s},
                                              db::SqlBuilder::equals({u"Rada"_s}, {u"FP"_s})));
        // The fixture owns this object and SetCurrentFirma gets a plain pointer to it. A test can
        // therefore switch the current company to a non-payer through m_firma, and the next test
        // starts again with a new payer.
        m_firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
        m_firma->SetPlatDPH(true);
        // The round trip test expects this name back as the supplier, because the company that
        // issued the invoice is the supplier of the received one.
        m_firma->SetNazev(u"Pelorn Obchod s.r.o."_s);
        data::SetCurrentFirma(m_firma.get());
        // The series row was changed by SQL on m_shared, past this data set, so it is reread
        // before an import looks up the series.
        m_ledger->taDoklRady.Refresh();
        m_ledger->taDruhy.Refresh();
        // The handler is global to the program. The previous one is kept so that TearDown can put
        // it back before m_boxes is destroyed with the fixture.
        m_previousBoxes = SetMsgBoxHandler(&m_boxes);
        S().SetTableConfirmations(false, false);
        for (TFTable* t : {&S().taPrijateFaktH, &S().taPrijateFaktP})
            if (!t->Active())
                t->Open();
    }
    // Undoes SetUp in a fixed order: the global pointers are cleared first, the base fixture is
    // taken down next, and the objects they pointed to are destroyed last. Resetting m_firma or
    // m_general earlier would leave the globals pointing at freed memory.
    void TearDown() override
    {
        SetMsgBoxHandler(m_previousBoxes);
        data::SetGeneralDatabases(nullptr, nullptr);
        data::SetCurrentFirma(nullptr);
        WarehouseTest::TearDown();
        m_firma.reset();
        m_general.reset();
    }

    TdmS& S() { return *m_sklad; }
    // Looks the invoice up by the series "FP" and its number in that series, such as "0001", not
    // by the supplier's own number, which ends up in VarSym and Text.
    QVariant Header(const QString& field, const QString& cislo)
    {
        return Value(u"SPFH.DB"_s, field, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"FP"_s, cislo});
    }
    qint64 Count(const QString& table, const QStringList& keys = {}, const QVariantList& values = {})
    {
        // Keys and values pair by position. Without keys the condition is an empty builder and the
        // whole table is counted.
        return m_shared->rowCount(m_shared->requireTable(table),
                                  keys.isEmpty() ? db::SqlBuilder() : db::SqlBuilder::equals(keys, values));
    }
    // The items of an imported invoice as "warehouse|item|text|unit|quantity|price|rate|base".
    QStringList Items(const QString& cislo)
    {
        db::SqlBuilder q;
        q.raw(u"select "_s)
            .identList({u"Sklad"_s, u"PolozkaSkladu"_s, u"Text"_s, u"Jednotka"_s, u"Mnozstvi"_s, u"JednCena"_s,
                        u"SazbaDPH"_s, u"ZakladDPH"_s})
            .raw(u" from "_s)
            .ident(m_shared->requireTable(u"SPFP.DB"_s))
            .where(db::SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {u"FP"_s, cislo}));
        // SQL promises no row order without this clause, and the tests compare the whole list, so
        // the items are put in the order of their key.
        q.raw(u" order by "_s).ident(u"Klic"_s);
        db::Statement st = m_shared->prepare(q);
        QStringList rows;
        // The numbers print in their shortest form: 100.0 gives "100" and 4.5 gives "4.5". The
        // first line of the sample invoice becomes "00001|A1|Šroub|ks|2|100|21|200".
        while (st.next())
            rows << u"%1|%2|%3|%4|%5|%6|%7|%8"_s.arg(st.text(0), st.text(1), st.text(2), st.text(3))
                        .arg(st.real(4))
                        .arg(st.real(5))
                        .arg(st.real(6))
                        .arg(st.real(7));
        return rows;
    }
    // Every row of the tables an import writes, for comparing before and after.
    QStringList Snapshot()
    {
        QStringList rows;
        // LDOKLADY.DB is included because it holds the next number of the series, so a number used
        // up by a refused file would show as a difference even with no invoice stored.
        for (const QString& table : {u"SPFH.DB"_s, u"SPFP.DB"_s, u"LDOKLADY.DB"_s, u"CPZ.DB"_s}) {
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
        // The queries have no order, so two reads of unchanged tables could list the rows
        // differently. Sorting makes the comparison depend on content alone, and the table name in
        // front keeps rows of different tables apart.
        rows.sort();
        return rows;
    }

    // An invoice as a supplier's program writes it: 2 × 100 at 21 % and
    // 1 × 50 at 9 %.
    static TValues Document(const QString& id, const QString& varSym)
    {
        // The amounts agree with each other: 200 + 42 + 50 + 4.5 = 296.5, and the rounding of 0.5
        // gives the total 297. IssueDate carries a time and DueDate does not; both must be read as
        // plain dates. There is no partner code and no separate tax date, which is why the first
        // test expects an empty Firma and the issue date in DatumDPH.
        return {{u"DocumentHeader/DocumentID"_s, id},
                {u"DocumentHeader/TypeOfDocument"_s, u"Invoice"_s},
                {u"DocumentHeader/DocumentCaption"_s, u"Faktura"_s},
                {u"Suplier/Person/FirstName"_s, u"Karel"_s},
                {u"Suplier/Person/LastName"_s, u"Dvořák"_s},
                {u"Suplier/Address/Street"_s, u"Masarykova"_s},
                {u"Suplier/Address/City"_s, u"Brno"_s},
                {u"Suplier/Address/PostalCode"_s, u"602 00"_s},
                {u"Suplier/Company/Company"_s, u"Dodavatel O'Brien s.r.o."_s},
                {u"Suplier/Company/CompanyRegistrationNo"_s, u"25512345"_s},
                {u"Suplier/Company/CompanyTaxRegistrationNo"_s, u"CZ25512345"_s},
                {u"Issue/IssueDate"_s, u"2008-11-10T00:00:00"_s},
                {u"Payment/CurrencyCode"_s, u"CZK"_s},
                {u"Payment/BankAccount"_s, u"123456789"_s},
                {u"Payment/BankCode"_s, u"0800"_s},
                {u"Payment/VariableSymbol"_s, varSym},
                {u"Payment/DueDate"_s, u"2008-11-24"_s},
                {u"VatInfo/VatSource"_s, u"TaxableValue"_s},
                {u"VATTableRow1/VATRate"_s, u"21"_s},
                {u"VATTableRow1/TotalTaxableAtRate"_s, u"200"_s},
                {u"VATTableRow1/VATAtRate"_s, u"42"_s},
                {u"VATTableRow2/VATRate"_s, u"9"_s},
                {u"VATTableRow2/TotalTaxableAtRate"_s, u"50"_s},
                {u"VATTableRow2/VATAtRate"_s, u"4.5"_s},
                {u"DocumentTotals/NetPaymentTotalRounding"_s, u"0.5"_s},
                {u"DocumentTotals/NetPaymentTotalRounded"_s, u"297"_s},
                {u"DocumentTotals/NumberOfLines"_s, u"2"_s}};
    }
    static std::vector<TValues> Lines(const QString& quantity = u"2"_s)
    {
        // The quantity goes into the first line alone, while LineNet stays at 200. With the
        // default "2" the lines match the VAT table of Document: 2 × 100 with VAT 42, and 1 × 50
        // with VAT 4.5.
        return {{{u"WareHouse"_s, u"00001"_s},
                 {u"ItemID"_s, u"A1"_s},
                 {u"LineText"_s, u"Šroub"_s},
                 {u"Quantity"_s, quantity},
                 {u"UnitOfMeasure"_s, u"ks"_s},
                 {u"UnitPrice"_s, u"100"_s},
                 {u"LineNet"_s, u"200"_s},
                 {u"LineVATRate"_s, u"21"_s},
                 {u"LineVAT"_s, u"42"_s}},
                {{u"WareHouse"_s, u"00001"_s},
                 {u"ItemID"_s, u"L3"_s},
                 {u"LineText"_s, u"Montáž"_s},
                 {u"Quantity"_s, u"1"_s},
                 {u"UnitOfMeasure"_s, u"hod"_s},
                 {u"UnitPrice"_s, u"50"_s},
                 {u"LineNet"_s, u"50"_s},
                 {u"LineVATRate"_s, u"9"_s},
                 {u"LineVAT"_s, u"4.5"_s}}};
    }
    QString WritePack(const QString& name, std::vector<test::TNode> documents)
    {
        return test::WriteFile(m_dir.path(), name,
                               PackBytes(ExpectedPack(u"V"_s, u"P"_s, u"1"_s, std::move(documents))));
    }
    // Three invoices: the second has a variable symbol that is no number,
    // the third a quantity that does not convert.
    QString ThreeInvoices()
    {
        // The pack holds four documents, and the last is valid again. It shows that the import
        // goes on after two failures and that neither of them kept a number.
        return WritePack(u"tri.xml"_s, {ExpectedDocument(Document(u"2008071"_s, u"2008071"_s), Lines()),
                                        ExpectedDocument(Document(u"2008072"_s, u"72A"_s), Lines()),
                                        ExpectedDocument(Document(u"2008073"_s, u"2008073"_s), Lines(u"dva"_s)),
                                        ExpectedDocument(Document(u"2008074"_s, u"2008074"_s), Lines())});
    }
    // The default warehouse "00002" differs on purpose from the "00001" in the lines, so a stored
    // item shows whether its warehouse came from the file or from the options.
    TInvoiceImportOptions Options(bool importSklad)
    {
        TInvoiceImportOptions o;
        o.Rada = u"FP"_s;
        o.ImportSkladAPolozku = importSklad;
        o.DefaultSklad = u"00002"_s;
        o.Druh = u"NM"_s;
        return o;
    }

    std::unique_ptr<db::Database> m_general;
    std::unique_ptr<data::TBoFirma> m_firma;
    warehouse::test::ScriptedBoxes m_boxes;
    TMsgBoxHandler* m_previousBoxes = nullptr;
};
// Instantiates the fixture's TEST_P tests for the two database engines; a parameterized test
// without an instantiation is not run.
PELORN_DATA_BOTH_ENGINES(InvoiceImport);

// A pack whose second invoice fails the header check and whose third holds
// a quantity that does not convert imports the first and the fourth with
// consecutive numbers; the two others are listed with their reasons and
// nothing of them is stored. The imported values follow the file.
TEST_P(InvoiceImport, EachInvoiceOneUnitOfWork)
{
    // Reading does not throw here although one quantity is "dva". The faulty documents are
    // returned with the others, and their errors come out one by one during the import, unlike a
    // file whose XML itself is refused.
    const std::vector<TInvoiceImportDocument> docs = ReadInvoiceImportFile(ThreeInvoices());
    ASSERT_EQ(docs.size(), 4u);
    // The caption joins DocumentCaption and DocumentID with " : ". The failure list puts it in
    // front of each reason, so the user can tell which invoice was left out.
    EXPECT_EQ(docs[0].Caption, u"Faktura : 2008071"_s);
    const QStringList failed = ImportInvoiceDocuments(S(), docs, Options(true));
    ASSERT_EQ(failed.size(), 2) << failed.join(u'\n').toStdString();
    EXPECT_TRUE(failed[0].startsWith(u"Faktura : 2008072 - Chyba při vytvoření dokladu XML"_s))
        << failed[0].toStdString();
    EXPECT_TRUE(failed[1].startsWith(u"Faktura : 2008073 - "_s)) << failed[1].toStdString();
    EXPECT_TRUE(failed[1].contains(u"dva"_s)) << failed[1].toStdString();

    EXPECT_EQ(Count(u"SPFH.DB"_s), 2);
    EXPECT_EQ(Header(u"VarSym"_s, u"0001"_s).toString(), u"2008071"_s);
    // The fourth document gets 0002 directly after the first. Had a failed invoice used up a
    // number, this one would be 0003 or 0004 and the series would not stand at 0003 below.
    EXPECT_EQ(Header(u"VarSym"_s, u"0002"_s).toString(), u"2008074"_s);
    EXPECT_EQ(Value(u"LDOKLADY.DB"_s, u"PristiCislo"_s, {u"Rada"_s}, {u"FP"_s}).toString(), u"0003"_s);
    EXPECT_EQ(Count(u"SPFP.DB"_s), 4);

    // The type of the expected value selects the comparison in the loop below. The text is built
    // from the document number and the issue date. DatumDPH and KdyUskutUP follow the issue date
    // as well, while KdyVyhotUD is the day of the import.
    struct Case {
        const char* field;
        QVariant expected;
    } cases[] = {
        {"Text", u"Došlá faktura č. 2008071 ze 10.11.2008"_s},
        {"FirmaNazev", u"Dodavatel O'Brien s.r.o."_s},
        {"FirmaJmeno", u"Karel Dvořák"_s},
        {"FirmaMisto", u"Brno"_s},
        {"FirmaICO", u"25512345"_s},
        {"Firma", QString()},
        {"BaUcet", u"123456789"_s},
        {"KodBanky", u"0800"_s},
        {"Mena", u"CZK"_s},
        {"Druh", u"NM"_s},
        {"ZpusobUctovani", u"N"_s},
        {"DatumSpl", QDate(2008, 11, 24)},
        {"DatumDPH", QDate(2008, 11, 10)},
        {"KdyUskutUP", QDate(2008, 11, 10)},
        {"KdyVyhotUD", QDate::currentDate()},
        {"SazbaDPHz", 21.0},
        {"SazbaDPHs", 9.0},
        {"ZaklDPHz", 200.0},
        {"DPHz", 42.0},
        {"ZaklDPHs", 50.0},
        {"DPHs", 4.5},
        {"PocetPolozek", 2},
    };
    for (const Case& c : cases) {
        const QVariant got = Header(QString::fromLatin1(c.field), u"0001"_s);
        // Doubles are compared with a small tolerance and dates as dates, so the form in which an
        // engine returns them does not matter. Everything else, the integer PocetPolozek included,
        // is compared as text.
        if (c.expected.typeId() == QMetaType::Double)
            EXPECT_DOUBLE_EQ(got.toDouble(), c.expected.toDouble()) << c.field;
        else if (c.expected.typeId() == QMetaType::QDate)
            EXPECT_EQ(got.toDate(), c.expected.toDate()) << c.field;
        else
            EXPECT_EQ(got.toString(), c.expected.toString()) << c.field;
    }
    EXPECT_FALSE(Header(u"CenySDPH"_s, u"0001"_s).toBool());
    EXPECT_EQ(Items(u"0001"_s), (QStringList{u"00001|A1|Šroub|ks|2|100|21|200"_s, u"00001|L3|Montáž|hod|1|50|9|50"_s}));
}

// Without "Importovat sklad a číslo položky" every item takes the default
// warehouse and no item number; a company that is no VAT payer gets no VAT
// rates in the header and its items.
TEST_P(InvoiceImport, WithoutWarehouseAndForANonPayer)
{
    const QString file = WritePack(u"jedna.xml"_s, {ExpectedDocument(Document(u"5"_s, u"5"_s), Lines())});
    // Changes the object already registered as the current company, so the import sees a
    // non-payer. The pack still carries the rates 21 and 9 and their VAT, which must not reach the
    // stored invoice.
    m_firma->SetPlatDPH(false);
    const std::vector<TInvoiceImportDocument> docs = ReadInvoiceImportFile(file);
    QString reason;
    // Imports a single document and reports failure through its result and the reason, where
    // ImportInvoiceDocuments collects a list. The series is fresh, so the invoice is number 0001.
    ASSERT_TRUE(ImportInvoiceDocument(S(), docs[0], Options(false), reason)) << reason.toStdString();
    // An item starting with "00002||" has the default warehouse and an empty item number, even
    // though the file names "00001" with "A1" and "L3".
    for (const QString& item : Items(u"0001"_s))
        EXPECT_TRUE(item.startsWith(u"00002||"_s)) << item.toStdString();
    EXPECT_TRUE(Header(u"SazbaDPHz"_s, u"0001"_s).isNull() || Header(u"SazbaDPHz"_s, u"0001"_s).toDouble() == 0);
    EXPECT_TRUE(Header(u"SazbaDPHs"_s, u"0001"_s).isNull() || Header(u"SazbaDPHs"_s, u"0001"_s).toDouble() == 0);
    // The items carry no rate, and the recount from them gives the whole
    // amount without VAT.
    for (const QString& item : Items(u"0001"_s))
        EXPECT_EQ(item.section(u'|', 6, 6), u"0"_s) << item.toStdString();
    const auto amount = [this](const char* field) { return Header(QString::fromLatin1(field), u"0001"_s).toDouble(); };
    // 2 × 100 + 1 × 50 = 250. The three base fields are added up, so the test fixes the total but
    // not which of them holds it. The file's VAT of 42 and 4.5 must be gone in the next check.
    EXPECT_DOUBLE_EQ(amount("ZaklDPHz") + amount("ZaklDPHs") + amount("BezDane"), 250.0);
    EXPECT_DOUBLE_EQ(amount("DPHz") + amount("DPHs"), 0.0);
}

// A malformed or hostile file imports nothing and uses no number: it is
// refused while it is read, before anything is written.
TEST_P(InvoiceImport, BadFilesImportNothing)
{
    // The bad files are all derived from this valid pack, so each is refused for its one change
    // and not for some other error.
    const QByteArray good =
        PackBytes(ExpectedPack(u"V"_s, u"P"_s, u"1"_s, {ExpectedDocument(Document(u"9"_s, u"9"_s), Lines())}));
    QByteArray entity = good;
    // The replacement needs the exact spelling of the declaration that PackBytes writes. If that
    // changed, the bytes would stay valid, nothing would be thrown and the test would fail
    // visibly. The DOCTYPE is placed after the declaration because XML requires the declaration to
    // come first.
    entity.replace("<?xml version=\"1.0\" encoding=\"utf-8\"?>",
                   "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<!DOCTYPE DocumentPack [<!ENTITY x SYSTEM "
                   "\"file:///etc/passwd\">]>");
    QByteArray latin = good;
    // Changes just the declared encoding and leaves the bytes alone, so it is the declaration that
    // has to be refused.
    latin.replace("encoding=\"utf-8\"", "encoding=\"windows-1250\"");
    const std::pair<const char*, QByteArray> files[] = {
        {"truncated", good.left(good.size() / 2)},
        {"doctype with an external entity", entity},
        {"another encoding", latin},
    };
    const QStringList before = Snapshot();
    for (const auto& [name, bytes] : files) {
        const QString path = test::WriteFile(m_dir.path(), u"spatny.xml"_s, bytes);
        EXPECT_THROW(ReadInvoiceImportFile(path), EXmlDocumentError) << name;
    }
    // One comparison covers the three files, including the next number of the series.
    EXPECT_EQ(Snapshot(), before);
}

// An issued invoice written by the program's writer comes back as a
// received invoice with the same header, VAT table and items.
TEST_P(InvoiceImport, WrittenIssuedInvoiceImportsAsReceived)
{
    // Names and values pair by position. The amounts agree: 200 + 42 + 300 + 27 = 569. DokladS is
    // the series and number joined, "FV" and "2008001", and is used below to find the invoice.
    Insert(u"SVFH.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s,      u"Agenda"_s,        u"TypDokladu"_s,   u"KdyVyhotUD"_s,
            u"DatumSpl"_s,  u"DatumDPH"_s,   u"VarSym"_s,       u"Mena"_s,          u"BaUcet"_s,       u"KodBanky"_s,
            u"CenySDPH"_s,  u"SazbaDPHz"_s,  u"SazbaDPHs"_s,    u"ZaklDPHz"_s,      u"DPHz"_s,         u"ZaklDPHs"_s,
            u"DPHs"_s,      u"BezDane"_s,    u"Zaokrouhleni"_s, u"CelkemVlastni"_s, u"PocetPolozek"_s, u"DPHZaokMist"_s,
            u"Firma"_s,     u"FirmaNazev"_s},
           {u"FV"_s,
            u"2008001"_s,
            u"FV2008001"_s,
            u"VF"_s,
            u"F"_s,
            QDate(2008, 11, 19),
            QDate(2008, 12, 3),
            QDate(2008, 11, 19),
            u"2008001"_s,
            u"CZK"_s,
            u"123456789"_s,
            u"0800"_s,
            false,
            21.0,
            9.0,
            200.0,
            42.0,
            300.0,
            27.0,
            0.0,
            0.0,
            569.0,
            2,
            -2,
            u"P1"_s,
            u"Alfa s.r.o."_s});
    const QStringList lineFields = {u"DoklSRada"_s,     u"DoklSCislo"_s, u"Klic"_s,     u"Sklad"_s,
                                    u"PolozkaSkladu"_s, u"Text"_s,       u"Mnozstvi"_s, u"Jednotka"_s,
                                    u"JednCena"_s,      u"ZakladDPH"_s,  u"SazbaDPH"_s, u"CelkemDPH"_s};
    // The two lines add up to the VAT table of the header: 2 × 100 at 21 % gives 200 and 42, and
    // the next one, 3 × 100 at 9 %, gives 300 and 27.
    Insert(u"SVFP.DB"_s, lineFields,
           {u"FV"_s, u"2008001"_s, 1, u"00001"_s, u"A1"_s, u"Šroub pozinkovaný M8"_s, 2.0, u"ks"_s, 100.0, 200.0, 21.0,
            42.0});
    Insert(
        u"SVFP.DB"_s, lineFields,
        {u"FV"_s, u"2008001"_s, 2, u"00001"_s, u"L3"_s, u"Montáž a doprava"_s, 3.0, u"hod"_s, 100.0, 300.0, 9.0, 27.0});
    for (TFTable* t : {&S().taVydaneFaktH, &S().taVydaneFaktP})
        t->Active() ? t->Refresh() : t->Open();
    // The casts give the braced list a single element type, as the two tables are declared with
    // different classes.
    for (dataset::TTable* t :
         {static_cast<dataset::TTable*>(&m_ledger->taFirmaUct), static_cast<dataset::TTable*>(&m_ledger->taFirma)})
        t->Active() ? t->Refresh() : t->Open();
    // AddDocument takes no argument and works from the current record of the header table, so the
    // invoice has to be located before the writer is used.
    ASSERT_TRUE(S().taVydaneFaktH.Locate(u"DokladS"_s, u"FV2008001"_s));
    const QString path = m_dir.filePath(u"Faktura.xml"_s);
    {
        auto writer = TInvoiceXMLWriter::Create(XmlWriterSourcesOf(S().taVydaneFaktH, S().taVydaneFaktP, *m_ledger,
                                                                   m_firma.get(), *m_lsys, *m_shared, nullptr));
        writer->AddDocument();
        writer->SaveToFile(path);
    }
    const std::vector<TInvoiceImportDocument> docs = ReadInvoiceImportFile(path);
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_TRUE(ImportInvoiceDocuments(S(), docs, Options(true)).isEmpty());
    EXPECT_EQ(Header(u"Text"_s, u"0001"_s).toString(), u"Došlá faktura č. 2008001 ze 19.11.2008"_s);
    // The roles turn round: the name is that of the issuing company from SetUp, not the buyer
    // "Alfa s.r.o." of the issued invoice.
    EXPECT_EQ(Header(u"FirmaNazev"_s, u"0001"_s).toString(), u"Pelorn Obchod s.r.o."_s);
    EXPECT_EQ(Header(u"VarSym"_s, u"0001"_s).toString(), u"2008001"_s);
    EXPECT_EQ(Header(u"DatumSpl"_s, u"0001"_s).toDate(), QDate(2008, 12, 3));
    EXPECT_EQ(Header(u"DatumDPH"_s, u"0001"_s).toDate(), QDate(2008, 11, 19));
    const std::pair<const char*, double> amounts[] = {{"SazbaDPHz", 21}, {"SazbaDPHs", 9},  {"ZaklDPHz", 200},
                                                      {"DPHz", 42},      {"ZaklDPHs", 300}, {"DPHs", 27}};
    for (const auto& [field, value] : amounts)
        EXPECT_DOUBLE_EQ(Header(QString::fromLatin1(field), u"0001"_s).toDouble(), value) << field;
    // The warehouse is "00001" from the file because Options(true) keeps the warehouse and item
    // number; the default would have given "00002".
    EXPECT_EQ(Items(u"0001"_s), (QStringList{u"00001|A1|Šroub pozinkovaný M8|ks|2|100|21|200"_s,
                                             u"00001|L3|Montáž a doprava|hod|3|100|9|300"_s}));
}

}  // namespace
}  // namespace pelorn::invoicing::xml
