/*
 * Runs the commands on issued invoices, advances and credit notes against databases built for the
 * test and checks what they return, store and show. A fixture stores the document series, the
 * company settings and the ledger codes; two fixtures built on it add payments to deduct and a
 * mail desktop that only records its calls. A test puts documents in by plain SQL, refreshes the
 * open datasets where the command reads through them, runs one command and reads the rows back as
 * short texts. Failures are forced through hooks that are static, like the message box handler and
 * the current company, so TearDown has to reset them.
 */
#include "warehouse/data/WarehouseTestSupport.h"

#include "data/DataModUtils.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QGRegisters.h"
#include "data/QGShippedRegisters.h"
#include "data/tables/MakeTables.h"
#include "documents/data/DataModC.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "invoicing/data/QSIssuedCommands.h"
#include "invoicing/data/QSIssuedRows.h"
#include "invoicing/xml/QXmlWriterBase.h"
#include "platform/archive/ZipArchive.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Storage.h"
#include "platform/db/TableDef.h"
#include "platform/db/Transaction.h"
#include "framework/QMailClient.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QVariantMap>

#include <cmath>
#include <optional>
#include <stdexcept>

// Texts in failure messages as the user reads them.
void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

using namespace pelorn;
using namespace Qt::Literals::StringLiterals;
using invoicing::TIssuedKey;

namespace {

// The rows of a table ordered by "Klic", each as its values joined by "|"
// (a null as "null").
QStringList StoredRowTexts(db::Database& database, const QString& table)
{
    // The empty condition reads the whole table, and the fixed key order lets two tables be
    // compared as lists even if their rows went in differently.
    QStringList out;
    for (const invoicing::TIssuedRow& row :
         invoicing::ReadIssuedRows(database, database.requireTable(table), {}, {u"Klic"_s})) {
        QStringList values;
        // An empty text leaves an empty part and a null leaves the word, so "1||0" and "1|null|0"
        // stay different in a comparison.
        for (const QVariant& v : row.Values)
            values << (v.isNull() ? u"null"_s : v.toString());
        out << values.join(u'|');
    }
    return out;
}

// A VAT-paying double-entry company in CZK (the receivables, cash, bank and
// internal documents made with the shared part) with the issued-invoice
// series of the commands: advance invoices "ZF08", invoices "FV08", credit
// notes "DV08", and the cash module open for the pairing of payments.
class IssuedCommands : public warehouse::test::WarehouseTest {
protected:
    // The key grows together with the tables added below, so a database that has them never goes
    // under the same key as the base fixture's. A further group of tables needs a further suffix
    // here.
    QString MoreSharedTablesKey() const override { return WarehouseTest::MoreSharedTablesKey() + u"+C"_s; }
    void MakeMoreSharedTables(db::Database& shared) override
    {
        WarehouseTest::MakeMoreSharedTables(shared);
        QStringList failures;
        // The list of failures is filled by the call and printed with the assertion, so a broken
        // table definition shows by its message and not only as a false result.
        ASSERT_TRUE(tables::MakeTablesC(shared, {}, &failures)) << failures.join(u'\n').toStdString();
    }
    QString MoreProgramDataKey() const override { return u"registers"_s; }
    void MakeMoreProgramData(db::Database& shared) override
    {
        // Only the shared part of the registers is loaded here; the program-local part comes with
        // the general database opened in SetUp.
        data::LoadShippedRegisters(shared, data::TShippedPart::Shared);
    }
    void SetUp() override
    {
        WarehouseTest::SetUp();
        // A skip or a fatal failure in the base SetUp ends only that function, not this one. Going
        // on would use databases that were never opened.
        if (IsSkipped() || HasFatalFailure())
            return;
        // This database is a file in the test's temporary directory, opened anew for each test.
        m_general =
            data::test::OpenGeneralLocalWithRegisters(db::storageFile(db::StoragePart::ProgramLocal, m_dir.path()));
        ASSERT_NE(m_general, nullptr);
        // The data globals take plain pointers and own nothing. TearDown must therefore clear them
        // before m_general is released.
        data::SetGeneralDatabases(m_general.get(), &programDb());
        // The settings go in before the company object is built over the same database below. The
        // account 324000 is also the one the advance tests put on their payments and ask for.
        SetFirma({u"Mena"_s, u"DPHZaokMist"_s, u"ZaokCelkem"_s, u"ImplZpusobUctovani"_s, u"UcetZalohyPrijate"_s},
                 {u"CZK"_s, 0, -2, u"P"_s, u"324000"_s});
        m_firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
        m_firma->SetPlatDPH(true);
        data::SetCurrentFirma(m_firma.get());
        // The third value is the next number of the series. FV08 stands at 0042, so the first
        // invoice generated into it is FV080042; tests that want to count from the start rewrite
        // it to 0001 first.
        Series(u"ZF08"_s, u"Z"_s, u"0008"_s);
        Series(u"PF08"_s, u"P"_s, u"0001"_s);
        Series(u"FV08"_s, u"F"_s, u"0042"_s);
        Series(u"DV08"_s, u"D"_s, u"0001"_s);
        // The only series here with the agenda "PF"; the test that copies the items of a received
        // invoice takes its source from it.
        Series(u"FP"_s, u"F"_s, u"0001"_s, u"PF"_s);
        Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"UcetMD"_s, u"UcetD"_s}, {u"PR"_s, u"311000"_s, u"602000"_s});
        Insert(u"LSDPH.DB"_s, {u"TypDPH"_s, u"Plneni"_s}, {u"UD"_s, u"U"_s});
        // The EU flag is what sets "UE" apart from "UD" in this table. The deduction test expects
        // a single line without VAT for it, where "UD" gives a line per rate.
        Insert(u"LSDPH.DB"_s, {u"TypDPH"_s, u"Plneni"_s, u"EU"_s}, {u"UE"_s, u"U"_s, true});
        // Only P1 gets an address. The mail test counts on P2 having none, to see a message
        // without a recipient and the notice about it.
        m_shared->exec(
            db::SqlBuilder::update(m_shared->requireTable(u"LADRESY.DB"_s), {u"Email"_s}, {u"nakup@alfa.test"_s})
                .where(db::SqlBuilder::equals({u"Firma"_s}, {u"P1"_s})));
        // The rows above went in by SQL, past the ledger's datasets, so the series and the kinds
        // are read again before a command looks for them.
        m_ledger->taDoklRady.Refresh();
        m_ledger->taDruhy.Refresh();
        // The documents module stores the pairing marks of payments. It works on the databases of
        // the base fixture, which is why TearDown releases it before they are closed.
        m_documents = std::make_unique<documents::TdmC>();
        QString error;
        ASSERT_TRUE(m_documents->OpenData(m_local.get(), m_shared.get(), false, error)) << error.toStdString();
        // From here on message boxes go to m_boxes, which records their texts and answers from a
        // script. The handler found here is kept and put back in TearDown.
        m_previousBoxes = SetMsgBoxHandler(&m_boxes);
        // Tests call Refresh and Locate on these tables without opening them, so they must be
        // active by now. One that is already open is left alone.
        for (TFTable* t : {&S().taVydaneFaktH, &S().taVydaneFaktP, &S().taPrijateFaktH, &S().taPrijateFaktP})
            if (!t->Active())
                t->Open();
    }
    void TearDown() override
    {
        // The hooks are static and outlive the test that set them. One left behind would throw in
        // the next test or call a lambda whose captured locals are gone.
        invoicing::TSIssuedDocs::SetGenerateHook({});
        invoicing::TSIssuedDocs::SetNumberHook({});
        invoicing::TSIssuedAdvances::SetLineHook({});
        invoicing::SetSerialNumberHook({});
        invoicing::SetCopyItemsHook({});
        SetMsgBoxHandler(m_previousBoxes);
        // The order matters from here: first the module working on the base fixture's databases,
        // then the globals pointing at the general database and the company, then the base
        // TearDown, and last the two objects the globals pointed at.
        m_documents.reset();
        data::SetGeneralDatabases(nullptr, nullptr);
        data::SetCurrentFirma(nullptr);
        WarehouseTest::TearDown();
        m_firma.reset();
        m_general.reset();
    }
    invoicing::TdmS& S() { return *m_sklad; }

    // The title is built as "Řada " and the code, so DV08 is listed as "DV08  ... Řada DV08", the
    // line the credit note test expects. The default agenda "VF" is that of the documents Header
    // writes.
    void Series(const QString& rada, const QString& typ, const QString& pristi, const QString& agenda = u"VF"_s)
    {
        Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s, u"Agenda"_s, u"TypDokladu"_s, u"Ucet"_s},
               {rada, u"Řada "_s + rada, pristi, agenda, typ, u"311000"_s});
    }
    // An issued document of 1 000 at the basic rate with its VAT (1 210 in all).
    void Header(const QString& rada, const QString& cislo, const QString& typ, const QString& firma = u"P1"_s,
                const QString& souvisejici = {}, const QString& typDPH = u"UD"_s)
    {
        // The header is written directly, with no dataset to compute its totals, so the amounts
        // have to agree by hand with the two items below: 2 x 300 and 1 x 400 give 1000, the VAT
        // is 210, together 1210. An item added later by a test does not change them. An empty
        // related document is stored as null, not as an empty text.
        Insert(u"SVFH.DB"_s, {u"DoklSRada"_s,      u"DoklSCislo"_s,
                              u"DokladS"_s,        u"Agenda"_s,
                              u"TypDokladu"_s,     u"Firma"_s,
                              u"FirmaNazev"_s,     u"KdyVyhotUD"_s,
                              u"KdyUskutUP"_s,     u"DatumDPH"_s,
                              u"DatumSpl"_s,       u"Mena"_s,
                              u"Druh"_s,           u"TypDPH"_s,
                              u"SazbaDPHz"_s,      u"SazbaDPHs"_s,
                              u"ZaklDPHz"_s,       u"DPHz"_s,
                              u"Celkem"_s,         u"CelkemVlastni"_s,
                              u"VarSym"_s,         u"SouvisejiciDoklad"_s,
                              u"ZpusobUctovani"_s, u"Uctovano"_s,
                              u"PocetPolozek"_s,   u"ParZnak"_s,
                              u"ZpracovatDPH"_s,   u"DovozVyvoz"_s,
                              u"Stornovano"_s,     u"CenySDPH"_s,
                              u"UhrazenoVse"_s,    u"Ukonceno"_s,
                              u"ZaokrDPHUp"_s,     u"Rezervovat"_s},
               {rada,
                cislo,
                rada + cislo,
                u"VF"_s,
                typ,
                firma,
                firma + u" s.r.o."_s,
                QDate(2008, 2, 1),
                QDate(2008, 2, 1),
                QDate(2008, 2, 1),
                QDate(2008, 2, 15),
                u"CZK"_s,
                u"PR"_s,
                typDPH,
                21.0,
                9.0,
                1000.0,
                210.0,
                1210.0,
                1210.0,
                cislo,
                souvisejici.isEmpty() ? QVariant() : QVariant(souvisejici),
                u"P"_s,
                u"N"_s,
                2,
                rada + cislo,
                true,
                false,
                false,
                false,
                false,
                false,
                false,
                false});
        // The receivable starts with nothing paid. Paid only updates this row, so it has an effect
        // only after Header has been called for the same document.
        Insert(u"CPZ.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Firma"_s, u"Celkem"_s, u"Uhrazeno"_s},
               {rada, cislo, rada + cislo, firma, 1210.0, 0.0});
        Item(rada, cislo, 1, u"Šroub"_s, 2, 300.0);
        Item(rada, cislo, 2, u"Montáž"_s, 1, 400.0);
    }
    void Item(const QString& rada, const QString& cislo, int klic, const QString& text, double mnozstvi, double cena)
    {
        // The VAT is 21 percent rounded to hellers by hand: multiplying by 21 gives hellers, which
        // are rounded and divided by 100. An amount of 600 gives 12600 and so 126; an amount of 50
        // gives 1050 and so 10.5. The key serves both as Klic and as KlicPol.
        Insert(u"SVFP.DB"_s,
               {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"KlicPol"_s, u"Text"_s, u"Mnozstvi"_s, u"ZaklJednVJedn"_s,
                u"JednCena"_s, u"ZakladDPH"_s, u"SazbaDPH"_s, u"CelkemDPH"_s},
               {rada, cislo, klic, klic, text, mnozstvi, 1.0, cena, mnozstvi * cena, 21.0,
                std::round(mnozstvi * cena * 21.0) / 100.0});
    }
    void Paid(const QString& rada, const QString& cislo, double uhrazeno, const QDate& datum)
    {
        // The payment is recorded on the receivable alone; the document's header keeps its values.
        // The date of the last payment is what a final invoice later takes as its tax date.
        m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"CPZ.DB"_s),
                                              {u"Uhrazeno"_s, u"DatumPoslUhrady"_s}, {uhrazeno, datum})
                           .where(db::SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo})));
    }
    QVariant H(const QString& rada, const QString& cislo, const QString& field)
    {
        // The value comes back in its stored form, so dates read through here are turned by
        // dateFromStored before they are compared.
        return Value(u"SVFH.DB"_s, field, {u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo});
    }
    // The items of a document as "text|quantity|price|base|VAT|advance".
    QStringList Items(const QString& rada, const QString& cislo)
    {
        db::SqlBuilder q;
        q.raw(u"select "_s)
            .identList({u"Text"_s, u"Mnozstvi"_s, u"JednCena"_s, u"ZakladDPH"_s, u"CelkemDPH"_s, u"Zaloha"_s})
            .raw(u" from "_s)
            .ident(m_shared->requireTable(u"SVFP.DB"_s))
            .where(db::SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo}));
        // The order by key is part of what the tests check: lines that a command adds have to come
        // after the document's own.
        q.raw(u" order by "_s).ident(u"Klic"_s);
        db::Statement st = m_shared->prepare(q);
        QStringList rows;
        // Numbers are printed in their shortest form, so 600 stands as "600" and 10.5 as "10.5" in
        // the expected texts. The flag is the last part, 1 for an advance line.
        while (st.next())
            rows << u"%1|%2|%3|%4|%5|%6"_s.arg(st.text(0))
                        .arg(st.real(1))
                        .arg(st.real(2))
                        .arg(st.real(3))
                        .arg(st.real(4))
                        .arg(st.boolean(5) ? 1 : 0);
        return rows;
    }
    qint64 Count(const QString& table, const QStringList& fields = {}, const QVariantList& values = {})
    {
        // Without fields the condition stays empty and the rows of the whole table are counted.
        return m_shared->rowCount(m_shared->requireTable(table),
                                  fields.isEmpty() ? db::SqlBuilder() : db::SqlBuilder::equals(fields, values));
    }
    QString Designations(const std::vector<TIssuedKey>& keys)
    {
        // The order of the keys is kept, so comparing the text checks the sequence of numbers as
        // well as which documents were made.
        QStringList list;
        for (const TIssuedKey& k : keys)
            list << k.Rada + k.Cislo;
        return list.join(u' ');
    }

    // The data globals hold plain pointers to this database and to the company below, so both must
    // live until TearDown has cleared those pointers.
    std::unique_ptr<db::Database> m_general;
    std::unique_ptr<data::TBoFirma> m_firma;
    std::unique_ptr<documents::TdmC> m_documents;
    warehouse::test::ScriptedBoxes m_boxes;
    // The handler that was active before the test, not owned here.
    TMsgBoxHandler* m_previousBoxes = nullptr;
};

// Tests written with TEST_P run only through an instantiation, and one is needed for each fixture
// class. A fixture derived from this one needs a line of its own.
PELORN_DATA_BOTH_ENGINES(IssuedCommands);

// ---- invoices and credit notes from issued documents ------------------------------------

// The worked example: the paid advance ZF080007 into series FV08 whose
// largest number is 0041.
TEST_P(IssuedCommands, FinalInvoiceFromAPaidAdvance)
{
    // This invoice holds the number just before the next one of the series, so the stored
    // documents and the series agree on 0042.
    Header(u"FV08"_s, u"0041"_s, u"F"_s);
    Header(u"ZF08"_s, u"0007"_s, u"Z"_s);
    Paid(u"ZF08"_s, u"0007"_s, 1210.0, QDate(2008, 3, 10));
    invoicing::TSIssuedDocs docs(S());
    // The command takes a list of sources and the code of the target series. It returns the keys
    // of the documents made and the texts of errors instead of throwing.
    const auto result = docs.Generate({{u"ZF08"_s, u"0007"_s}}, u"FV08"_s);
    EXPECT_TRUE(result.Errors.isEmpty()) << result.Errors.join(u'\n').toStdString();
    EXPECT_EQ(Designations(result.Created), u"FV080042"_s);
    const QString r = u"FV08"_s, c = u"0042"_s;
    EXPECT_EQ(H(r, c, u"DokladS"_s).toString(), u"FV080042"_s);
    // The variable symbol is the number without its leading zeros: 0042 gives 42.
    EXPECT_EQ(H(r, c, u"VarSym"_s).toString(), u"42"_s);
    EXPECT_EQ(H(r, c, u"SouvisejiciDoklad"_s).toString(), u"ZF080007"_s);
    EXPECT_EQ(H(r, c, u"ZpusobUctovani"_s).toString(), u"P"_s);
    EXPECT_EQ(H(r, c, u"Uctovano"_s).toString(), u"N"_s);
    EXPECT_EQ(H(r, c, u"TypDokladu"_s).toString(), u"F"_s);
    // The tax date and the VAT date follow the day the advance was paid, not the day of the run
    // and not the source's own 1 February.
    EXPECT_EQ(db::dateFromStored(H(r, c, u"KdyUskutUP"_s).toString()), QDate(2008, 3, 10));
    EXPECT_EQ(db::dateFromStored(H(r, c, u"DatumDPH"_s).toString()), QDate(2008, 3, 10));
    // The issue date is the day of the run, and the due date lies 14 days after it, the same span
    // as between 1 and 15 February on the source.
    EXPECT_EQ(db::dateFromStored(H(r, c, u"KdyVyhotUD"_s).toString()), QDate::currentDate());
    EXPECT_EQ(db::dateFromStored(H(r, c, u"DatumSpl"_s).toString()), QDate::currentDate().addDays(14));
    // The settled advance is held in a field of its own. The total stays 1210, because the
    // settlement line carries a zero base and zero VAT.
    EXPECT_DOUBLE_EQ(H(r, c, u"Zalohy"_s).toDouble(), 1210.0);
    EXPECT_DOUBLE_EQ(H(r, c, u"Celkem"_s).toDouble(), 1210.0);
    EXPECT_EQ(H(r, c, u"UcetMD"_s).toString(), u"311000"_s);
    // The source header was stored without accounts. 602000 stands only in the kind "PR" stored in
    // SetUp, so it was found through the kind copied to the invoice.
    EXPECT_EQ(H(r, c, u"UcetDal"_s).toString(), u"602000"_s);
    // The settlement line comes last with the paid 1210 as its price, no base and no VAT, and the
    // advance flag set. That flag is how it can be told from the invoice's own items.
    EXPECT_EQ(Items(r, c), (QStringList{u"Šroub|2|300|600|126|0"_s, u"Montáž|1|400|400|84|0"_s,
                                        u"Zaplacená záloha (zál. faktura 0007)|1|1210|0|0|1"_s}));
    // The link goes both ways: the invoice names the advance and the advance names the invoice.
    // The search for unsettled advances depends on it.
    EXPECT_EQ(H(u"ZF08"_s, u"0007"_s, u"SouvisejiciDoklad"_s).toString(), u"FV080042"_s);
    // The receivable of the new invoice; the series goes on after it.
    EXPECT_EQ(Count(u"CPZ.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {r, c}), 1);
    // The number used is 0042, so the series has to offer 0043 next.
    EXPECT_EQ(Value(u"LDOKLADY.DB"_s, u"PristiCislo"_s, {u"Rada"_s}, {r}).toString(), u"0043"_s);
}

// The row writer leaves out the nulls of fields without a default and
// keeps those of a field with one: the rows stored are those of an insert
// of every field, whatever nulls each row has.
// Rows read from a table find their fields through the positions the
// reader knows; a row whose names were changed afterwards finds them in its
// own names, and a copy changed by Set leaves its source as it was.
TEST_P(IssuedCommands, ReadRowsFindTheirFieldsByNameBeforeAndAfterTheirNamesChange)
{
    Header(u"ZF08"_s, u"0007"_s, u"Z"_s);
    const QStringList key{u"DoklSRada"_s, u"DoklSCislo"_s};
    const std::vector<invoicing::TIssuedRow> read = invoicing::ReadIssuedRows(
        *m_shared, m_shared->requireTable(u"SVFH.DB"_s), db::SqlBuilder::equals(key, {u"ZF08"_s, u"0007"_s}));
    ASSERT_EQ(read.size(), 1u);
    // This refers to the row inside the vector, which must not change while the test lasts. The
    // later checks on it prove that edits of the copy do not reach back.
    const invoicing::TIssuedRow& source = read.front();
    ASSERT_GT(source.Names.size(), 2);
    // For a row as it was read, the quick lookup has to agree with a plain search through the
    // names, for each field.
    for (const QString& name : source.Names)
        EXPECT_EQ(source.IndexOf(name), source.Names.indexOf(name)) << name.toStdString();
    // Names are matched with their case, so the same letters in lower case are not found. A field
    // that does not exist gives -1 as well.
    EXPECT_EQ(source.IndexOf(u"typdokladu"_s), -1);
    EXPECT_EQ(source.IndexOf(u"NeniTakovePole"_s), -1);

    invoicing::TIssuedRow row = source;
    // Set has to give the copy a value of its own. If the two rows still shared their values, the
    // source would read "F" below.
    row.Set(u"TypDokladu"_s, u"F"_s);
    EXPECT_EQ(row.Text(u"TypDokladu"_s), u"F"_s);
    EXPECT_EQ(source.Text(u"TypDokladu"_s), u"Z"_s);

    // Names swapped in place and one appended: found where they are now.
    const QString first = row.Names.at(0), second = row.Names.at(1);
    // Only the names change places; the values stay where they were. A lookup that still used the
    // positions from the read would answer 0 for the first name, and the right answer is now 1.
    row.Names.swapItemsAt(0, 1);
    EXPECT_EQ(row.IndexOf(first), 1);
    EXPECT_EQ(row.IndexOf(second), 0);
    row.Names << u"Pridane"_s;
    // Names and values are parallel lists, so a field appended by hand needs an entry in both
    // before it is read or set.
    row.Values << 5;
    EXPECT_EQ(row.Value(u"Pridane"_s).toInt(), 5);
    row.Set(u"Pridane"_s, 6);
    EXPECT_EQ(row.Value(u"Pridane"_s).toInt(), 6);
    EXPECT_EQ(source.IndexOf(u"Pridane"_s), -1);
    EXPECT_EQ(source.IndexOf(first), 0);
}

TEST_P(IssuedCommands, TheRowWriterStoresWhatAWholeRowInsertStores)
{
    db::Database& database = *m_shared;
    // Two tables of the same shape: one is filled through the writer kept for all rows, the other
    // by a separate insert of each whole row.
    for (const QString& name : {u"WRTA.DB"_s, u"WRTB.DB"_s}) {
        db::TableDescBuilder b;
        b.NewTableDesc(name, 2048);
        b.AddFieldDesc(u"Klic"_s, db::FieldType::Int32);
        b.AddFieldDesc(u"Nazev"_s, db::FieldType::String, 20);
        b.AddFieldDesc(u"Kod"_s, db::FieldType::String, 5);
        b.AddFieldDesc(u"Castka"_s, db::FieldType::Money);
        b.AddPrimaryKey({u"Klic"_s});
        db::ValCheckDef check;
        // The number counts the fields from 1 in the order they were added above, so a field
        // inserted before Kod would move the default to another one.
        check.fieldNo = 3;  // Kod
        check.defaultValue = QVariant(u"X"_s);
        b.AddValCheckDesc(check);
        database.createTable(b.Finish());
    }
    const QStringList names{u"Klic"_s, u"Nazev"_s, u"Kod"_s, u"Castka"_s};
    // The nulls fall on different fields from row to row: none, then Nazev and Kod, then Kod and
    // Castka, then Nazev and Castka, then Kod alone. A writer that kept the set of fields of an
    // earlier row would store one of them wrongly.
    const std::vector<QVariantList> rows{{1, u"Šroub"_s, u"A"_s, 12.5},
                                         {2, QVariant(), QVariant(), 3.0},
                                         {3, u"Matice"_s, QVariant(), QVariant()},
                                         {4, QVariant(), u"B"_s, QVariant()},
                                         {5, u"Podložka"_s, QVariant(), 1.25}};
    // One writer lives through the whole loop, so anything it keeps from one row to the next is
    // put to the test.
    invoicing::TIssuedRowWriter writer(database, database.requireTable(u"WRTA.DB"_s));
    for (const QVariantList& values : rows) {
        invoicing::TIssuedRow row;
        row.Names = names;
        row.Values = values;
        writer.Insert(row);
        invoicing::InsertIssuedRow(database, database.requireTable(u"WRTB.DB"_s), row);
    }
    const auto stored = [&database](const QString& table) {
        QStringList out;
        db::Statement st = database.prepare(u"select \"Klic\", \"Nazev\", \"Kod\", \"Castka\" from %1 order by 1"_s.arg(
            db::quoteIdentifier(database.requireTable(table))));
        while (st.next())
            out << u"%1|%2|%3|%4"_s.arg(st.integer(0))
                       .arg(st.isNull(1) ? u"null"_s : st.text(1), st.isNull(2) ? u"null"_s : st.text(2),
                            st.isNull(3) ? u"null"_s : QString::number(st.real(3)));
        return out;
    };
    EXPECT_EQ(stored(u"WRTA.DB"_s), stored(u"WRTB.DB"_s));
    // The nulls of Kod stay null although the field has the default "X". Leaving the field out of
    // the insert would have stored "X" in rows 2, 3 and 5, which is why the writer has to name it.
    EXPECT_EQ(stored(u"WRTA.DB"_s), (QStringList{u"1|Šroub|A|12.5"_s, u"2|null|null|3"_s, u"3|Matice|null|null"_s,
                                                 u"4|null|B|null"_s, u"5|Podložka|null|1.25"_s}));
}

// Rows read as a block keep only their values that are not null; read back
// they are the rows a whole-row read gives. A row of the block edited by
// Set and written stores what a copy of the row changed the same way
// stores: its changes (to a value, to null, on a field with a default) and
// its other values as read, the block itself unchanged.
TEST_P(IssuedCommands, AnEditedRowOfABlockStoresWhatAChangedCopyStores)
{
    db::Database& database = *m_shared;
    // The first table is the source, the second takes the changed copies and the third the edited
    // rows. The last two must come out equal.
    for (const QString& name : {u"WRBS.DB"_s, u"WRBA.DB"_s, u"WRBB.DB"_s}) {
        db::TableDescBuilder b;
        b.NewTableDesc(name, 2048);
        b.AddFieldDesc(u"Klic"_s, db::FieldType::Int32);
        b.AddFieldDesc(u"Nazev"_s, db::FieldType::String, 20);
        b.AddFieldDesc(u"Kod"_s, db::FieldType::String, 5);
        b.AddFieldDesc(u"Castka"_s, db::FieldType::Money);
        b.AddFieldDesc(u"Datum"_s, db::FieldType::Date);
        b.AddFieldDesc(u"Zaloha"_s, db::FieldType::Bool);
        b.AddPrimaryKey({u"Klic"_s});
        db::ValCheckDef check;
        // The default sits on Kod, the third field counted from 1. It makes a null given on
        // purpose differ from a field left out of an insert.
        check.fieldNo = 3;  // Kod
        check.defaultValue = QVariant(u"X"_s);
        b.AddValCheckDesc(check);
        database.createTable(b.Finish());
    }
    const QStringList names{u"Klic"_s, u"Nazev"_s, u"Kod"_s, u"Castka"_s, u"Datum"_s, u"Zaloha"_s};
    // From a full row down to one with only its key, so the block has to hold rows with very
    // different numbers of stored values.
    const std::vector<QVariantList> rows{{1, u"Šroub"_s, u"A"_s, 12.5, QDate(2008, 1, 15), true},
                                         {2, QVariant(), QVariant(), 3.0, QVariant(), false},
                                         {3, u"Matice"_s, QVariant(), QVariant(), QDate(2008, 2, 1), QVariant()},
                                         {4, QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}};
    for (const QVariantList& values : rows)
        database.exec(db::SqlBuilder::insert(database.requireTable(u"WRBS.DB"_s), names, values));
    // The same reader gives the rows both ways, so a difference found below comes from the block
    // and not from another condition or order.
    invoicing::TIssuedRowReader reader(database, database.requireTable(u"WRBS.DB"_s));
    const std::vector<invoicing::TIssuedRow> whole = reader.Read({}, {u"Klic"_s});
    const invoicing::TIssuedRowBlock block = reader.ReadBlock({}, {u"Klic"_s});
    ASSERT_EQ(whole.size(), rows.size());
    // The sizes are asserted before the loops, because both results are indexed by the same row
    // number.
    ASSERT_EQ(block.Rows(), qsizetype(whole.size()));
    EXPECT_EQ(block.Names, whole.front().Names);
    for (qsizetype r = 0; r < block.Rows(); ++r)
        for (int i = 0; i < block.Names.size(); ++i)
            EXPECT_EQ(block.At(r, i), whole[size_t(r)].Values.at(i)) << r << " " << block.Names.at(i).toStdString();

    // The changes of each row: a new key, and one row each a value nulled,
    // a null given a value, a defaulted field nulled and given a value.
    const std::vector<std::vector<std::pair<QString, QVariant>>> changes{
        {{u"Nazev"_s, QVariant()}, {u"Castka"_s, -12.5}},
        {{u"Nazev"_s, u"Podložka"_s}, {u"Zaloha"_s, true}, {u"NeniPole"_s, 1}},
        {{u"Kod"_s, u"B"_s}, {u"Datum"_s, QVariant()}},
        {{u"Kod"_s, QVariant()}}};
    // Each way has its own writer and table, and both get the rows in the same order.
    invoicing::TIssuedRowWriter copies(database, database.requireTable(u"WRBA.DB"_s));
    invoicing::TIssuedRowWriter edits(database, database.requireTable(u"WRBB.DB"_s));
    // An edited row cannot exist without a block and a row number, so it is made at the first row
    // and only moved afterwards. This way the test also covers what MoveTo has to forget.
    std::optional<invoicing::TIssuedEditedRow> edited;
    for (qsizetype r = 0; r < block.Rows(); ++r) {
        invoicing::TIssuedRow copy = whole[size_t(r)];
        if (edited)
            edited->MoveTo(r);
        else
            edited.emplace(block, r);
        // The key is changed in each row as well: row 0 becomes 100 and row 3 becomes 103, which
        // shows in the stored texts below.
        copy.Set(u"Klic"_s, int(100 + r));
        edited->Set(u"Klic"_s, int(100 + r));
        for (const auto& [name, value] : changes[size_t(r)]) {
            copy.Set(name, value);
            edited->Set(name, value);
        }
        // The edited row must already read like the copy before anything is stored, both in its
        // changed fields and in those still taken from the block.
        for (const QString& name : names)
            EXPECT_EQ(edited->Value(name), copy.Value(name)) << r << " " << name.toStdString();
        // The second row's changes name this field, which the table does not have. Set passes over
        // it, and reading it gives an invalid value, not an error.
        EXPECT_FALSE(edited->Value(u"NeniPole"_s).isValid());
        copies.Insert(copy);
        edits.Insert(*edited);
    }
    // The changes live in the edited row only. If Set wrote into the block, the values of the
    // former rows would differ here from those of the whole-row read.
    for (qsizetype r = 0; r < block.Rows(); ++r)
        for (int i = 0; i < block.Names.size(); ++i)
            EXPECT_EQ(block.At(r, i), whole[size_t(r)].Values.at(i)) << r;
    const auto stored = [&database](const QString& table) { return StoredRowTexts(database, table); };
    EXPECT_EQ(stored(u"WRBB.DB"_s), stored(u"WRBA.DB"_s));
    // In row 101 Kod was null in the source and was not changed; it stays null and does not turn
    // into the default "X". In row 103 the null was set on purpose, with the same result.
    EXPECT_EQ(stored(u"WRBB.DB"_s),
              (QStringList{u"100|null|A|-12.5|2008-01-15|true"_s, u"101|Podložka|null|3|null|true"_s,
                           u"102|Matice|B|null|null|null"_s, u"103|null|null|null|null|null"_s}));
}

// A block keeps apart what is stored and what is null: an empty text, a
// zero amount and a false flag are values, read and written again as they
// were, as a whole-row read has them; only nulls are left out.
TEST_P(IssuedCommands, ABlockKeepsEmptyTextsZerosAndFalseFlagsApartFromNulls)
{
    db::Database& database = *m_shared;
    // The second table takes the rows written back from the block and is compared with the first.
    for (const QString& name : {u"WREZ.DB"_s, u"WREZC.DB"_s}) {
        db::TableDescBuilder b;
        b.NewTableDesc(name, 2048);
        b.AddFieldDesc(u"Klic"_s, db::FieldType::Int32);
        b.AddFieldDesc(u"Nazev"_s, db::FieldType::String, 20);
        b.AddFieldDesc(u"Castka"_s, db::FieldType::Money);
        b.AddFieldDesc(u"Pocet"_s, db::FieldType::Int32);
        b.AddFieldDesc(u"Zaloha"_s, db::FieldType::Bool);
        b.AddFieldDesc(u"Datum"_s, db::FieldType::Date);
        b.AddPrimaryKey({u"Klic"_s});
        database.createTable(b.Finish());
    }
    const QStringList names{u"Klic"_s, u"Nazev"_s, u"Castka"_s, u"Pocet"_s, u"Zaloha"_s, u"Datum"_s};
    // The first row has an empty text, zeros and false, the second is null except for its key and
    // date, and the third has a single space and a negative count. Values easily taken for null
    // thus stand beside real nulls of the same fields.
    const std::vector<QVariantList> rows{{1, u""_s, 0.0, 0, false, QVariant()},
                                         {2, QVariant(), QVariant(), QVariant(), QVariant(), QDate(2008, 1, 1)},
                                         {3, u" "_s, 0.5, -1, true, QVariant()}};
    for (const QVariantList& values : rows)
        database.exec(db::SqlBuilder::insert(database.requireTable(u"WREZ.DB"_s), names, values));
    invoicing::TIssuedRowReader reader(database, database.requireTable(u"WREZ.DB"_s));
    const std::vector<invoicing::TIssuedRow> whole = reader.Read({}, {u"Klic"_s});
    const invoicing::TIssuedRowBlock block = reader.ReadBlock({}, {u"Klic"_s});
    ASSERT_EQ(block.Rows(), qsizetype(rows.size()));
    ASSERT_EQ(whole.size(), rows.size());
    for (qsizetype r = 0; r < block.Rows(); ++r)
        for (int i = 0; i < block.Names.size(); ++i) {
            // Equality with the whole-row read is not enough, since both readers could lose the
            // same value. The nulls are therefore also compared with the rows that were inserted.
            EXPECT_EQ(block.At(r, i), whole[size_t(r)].Values.at(i)) << r << " " << i;
            EXPECT_EQ(block.At(r, i).isNull(), rows[size_t(r)].at(i).isNull()) << r << " " << i;
        }
    // The expected value is a present but empty text, which is not equal to an invalid value.
    EXPECT_EQ(block.Value(0, u"Nazev"_s), QVariant(u""_s));
    EXPECT_EQ(block.Value(0, u"Zaloha"_s), QVariant(false));
    invoicing::TIssuedRowWriter writer(database, database.requireTable(u"WREZC.DB"_s));
    // An edited row without a change is written as it stands, so this is a plain copy of a row out
    // of the block.
    for (qsizetype r = 0; r < block.Rows(); ++r)
        writer.Insert(invoicing::TIssuedEditedRow(block, r));
    EXPECT_EQ(StoredRowTexts(database, u"WREZC.DB"_s), StoredRowTexts(database, u"WREZ.DB"_s));
    // The expected texts are spelled out as well, because two tables with the same loss would
    // still equal each other.
    EXPECT_EQ(StoredRowTexts(database, u"WREZC.DB"_s),
              (QStringList{u"1||0|0|false|null"_s, u"2|null|null|null|null|2008-01-01"_s, u"3| |0.5|-1|true|null"_s}));
}

// A row of a block changed by the places of its fields reads and stores
// what the same row changed by their names does; a place the row does not
// have (-1) changes nothing.
TEST_P(IssuedCommands, AnEditedRowChangedByPlaceEqualsOneChangedByName)
{
    db::Database& database = *m_shared;
    // One source table, one for the rows changed by name and one for those changed by place.
    for (const QString& name : {u"WRPS.DB"_s, u"WRPA.DB"_s, u"WRPB.DB"_s}) {
        db::TableDescBuilder b;
        b.NewTableDesc(name, 2048);
        b.AddFieldDesc(u"Klic"_s, db::FieldType::Int32);
        b.AddFieldDesc(u"Nazev"_s, db::FieldType::String, 20);
        b.AddFieldDesc(u"Castka"_s, db::FieldType::Money);
        b.AddFieldDesc(u"Zaloha"_s, db::FieldType::Bool);
        b.AddPrimaryKey({u"Klic"_s});
        database.createTable(b.Finish());
    }
    const QStringList names{u"Klic"_s, u"Nazev"_s, u"Castka"_s, u"Zaloha"_s};
    const std::vector<QVariantList> rows{{1, u"Šroub"_s, 12.5, true}, {2, QVariant(), 3.0, QVariant()}};
    for (const QVariantList& values : rows)
        database.exec(db::SqlBuilder::insert(database.requireTable(u"WRPS.DB"_s), names, values));
    invoicing::TIssuedRowReader reader(database, database.requireTable(u"WRPS.DB"_s));
    const invoicing::TIssuedRowBlock block = reader.ReadBlock({}, {u"Klic"_s});
    ASSERT_EQ(block.Rows(), 2);
    // The 0 of the key only holds its place and is replaced by 100 plus the row number in the
    // loop. The last entry names a field that does not exist, so its place is -1.
    const std::vector<std::pair<QString, QVariant>> changes{
        {u"Klic"_s, 0}, {u"Nazev"_s, u"Matice"_s}, {u"Castka"_s, QVariant()}, {u"Zaloha"_s, false}, {u"NeniPole"_s, 7}};
    invoicing::TIssuedRowWriter byName(database, database.requireTable(u"WRPA.DB"_s));
    invoicing::TIssuedRowWriter byPlace(database, database.requireTable(u"WRPB.DB"_s));
    for (qsizetype r = 0; r < block.Rows(); ++r) {
        // Both edited rows look at the same row of the same block, and neither may see the other's
        // changes.
        invoicing::TIssuedEditedRow named(block, r), placed(block, r);
        for (const auto& [name, value] : changes) {
            const QVariant changed = name == u"Klic"_s ? QVariant(int(100 + r)) : value;
            named.Set(name, changed);
            // The place is looked up in the block, and the missing field is passed on as -1
            // without a check. SetAt itself has to ignore it.
            placed.SetAt(block.IndexOf(name), changed);
        }
        for (int i = 0; i < block.Names.size(); ++i)
            EXPECT_EQ(placed.At(i), named.Value(block.Names.at(i))) << r << " " << i;
        // Reading at -1 gives a null even after a value was set there, so nothing was stored on
        // the side.
        EXPECT_TRUE(placed.At(-1).isNull());
        byName.Insert(named);
        byPlace.Insert(placed);
    }
    const auto stored = [&database](const QString& table) { return StoredRowTexts(database, table); };
    EXPECT_EQ(stored(u"WRPB.DB"_s), stored(u"WRPA.DB"_s));
    // The two rows end alike except for their keys, because the changes cover all the other
    // fields, including a null given a value and a value made null.
    EXPECT_EQ(stored(u"WRPB.DB"_s), (QStringList{u"100|Matice|null|false"_s, u"101|Matice|null|false"_s}));
}

// The receivable and payments row a generated invoice gets through the
// run's prepared writers are those a statement of their own writes from
// the invoice's stored header (but the time of the change).
TEST_P(IssuedCommands, TheReceivableOfAGeneratedInvoiceIsTheOneItsStoredHeaderGives)
{
    Header(u"ZF08"_s, u"0007"_s, u"Z"_s);
    Paid(u"ZF08"_s, u"0007"_s, 1210.0, QDate(2008, 3, 10));
    invoicing::TSIssuedDocs docs(S());
    const auto result = docs.Generate({{u"ZF08"_s, u"0007"_s}}, u"FV08"_s);
    ASSERT_EQ(result.Created.size(), 1u);
    const QStringList key{u"DoklSRada"_s, u"DoklSCislo"_s};
    const QVariantList designation{result.Created.front().Rada, result.Created.front().Cislo};
    // The row comes as texts of the form "name=value". The time of the change and the row number
    // are dropped, since a row that is deleted and written again gets new ones; case is ignored
    // because a server gives the names in lower case.
    const auto stored = [&](const QString& table) {
        QStringList row = Row(table, key, designation);
        row.removeIf([](const QString& v) {
            return v.startsWith(u"Zmeneno="_s, Qt::CaseInsensitive) || v.startsWith(u"rowid="_s, Qt::CaseInsensitive);
        });
        return row;
    };
    // Both rows are kept as texts before they are deleted, as the run's result to compare with.
    const QStringList receivable = stored(u"CPZ.DB"_s), payments = stored(u"CPZZ.DB"_s);
    ASSERT_FALSE(receivable.isEmpty());
    ASSERT_FALSE(payments.isEmpty());
    // With the old rows gone, what is read at the end can only come from the single writer called
    // below.
    for (const QString& table : {u"CPZ.DB"_s, u"CPZZ.DB"_s})
        m_shared->exec(db::SqlBuilder::remove(m_shared->requireTable(table), db::SqlBuilder::equals(key, designation)));
    const std::vector<invoicing::TIssuedRow> header = invoicing::ReadIssuedRows(
        *m_shared, m_shared->requireTable(u"SVFH.DB"_s), db::SqlBuilder::equals(key, designation));
    ASSERT_EQ(header.size(), 1u);
    // The writer asks for the header's fields by name through this function. Here they come from
    // the stored row and not from the dataset, so the position of the dataset has no part in the
    // result.
    S().WriteVydaneFaktPZRow([&header](const QString& name) { return header.front().Value(name); }, true);
    EXPECT_EQ(stored(u"CPZ.DB"_s), receivable);
    EXPECT_EQ(stored(u"CPZZ.DB"_s), payments);
}

// The receivables a run writes through its statements prepared once, for
// documents of different kinds, currencies and nulls made one after another,
// are field by field those the receivable writer of a single invoice writes
// from each stored header; the time of the change is the header's own.
TEST_P(IssuedCommands, ReceivablesOfARunEqualThoseOfTheSingleWriterFieldByField)
{
    // The fields and values are parallel lists and may be empty, in which case the source stays as
    // Header wrote it.
    struct TCase {
        const char *rada, *cislo, *typ, *target;
        QStringList fields;  // changed on the source before the run
        QVariantList values;
        const char* stavUhrad;  // of the new receivable
    };
    // The sources in turn: a plain advance, one in euro marked as paid with a total of 2000, a
    // proforma invoice with nulls, and an invoice for a credit note. Those for FV08 must stand
    // before the one for DV08, because the results are later matched to the cases by position.
    const std::vector<TCase> cases{
        {"ZF08", "0001", "Z", "FV08", {}, {}, "U"},
        {"ZF08", "0002", "Z", "FV08", {u"Mena"_s, u"UhrazenoVse"_s, u"Celkem"_s}, {u"EUR"_s, true, 2000.0}, "U"},
        {"PF08",
         "0001",
         "P",
         "FV08",
         {u"SazbaDPHs"_s, u"FirmaNazev"_s, u"Druh"_s},
         {QVariant(), QVariant(), QVariant()},
         "U"},
        {"FV08", "0041", "F", "DV08", {u"SmerPlatby"_s}, {u"P"_s}, "N"},
    };
    const QStringList key{u"DoklSRada"_s, u"DoklSCislo"_s};
    for (const TCase& c : cases) {
        const QString rada = QString::fromLatin1(c.rada), cislo = QString::fromLatin1(c.cislo);
        Header(rada, cislo, QString::fromLatin1(c.typ));
        if (!c.fields.isEmpty())
            m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SVFH.DB"_s), c.fields, c.values)
                               .where(db::SqlBuilder::equals(key, {rada, cislo})));
    }
    Paid(u"ZF08"_s, u"0002"_s, 1210.0, QDate(2008, 3, 10));
    // One object serves both runs, so statements it keeps prepared are used again for documents of
    // another kind.
    invoicing::TSIssuedDocs docs(S());
    std::vector<TIssuedKey> created;
    for (const QString& target : {u"FV08"_s, u"DV08"_s}) {
        std::vector<TIssuedKey> sources;
        // The sources of one target are gathered in the order of the cases, and their documents
        // come back in the same order.
        for (const TCase& c : cases)
            if (QString::fromLatin1(c.target) == target)
                sources.push_back({QString::fromLatin1(c.rada), QString::fromLatin1(c.cislo)});
        const auto result = docs.Generate(sources, target);
        ASSERT_TRUE(result.Errors.isEmpty()) << result.Errors.join(u'\n').toStdString();
        ASSERT_EQ(result.Created.size(), sources.size());
        created.insert(created.end(), result.Created.begin(), result.Created.end());
    }
    // Together with the grouping by target this makes created[i] the document of cases[i]. Without
    // it the expected payment states would be compared with the wrong rows.
    ASSERT_EQ(created.size(), cases.size());
    const auto stored = [&](const QString& table, const QVariantList& designation) {
        QStringList row = Row(table, key, designation);
        row.removeIf([](const QString& v) {
            return v.startsWith(u"Zmeneno="_s, Qt::CaseInsensitive) || v.startsWith(u"rowid="_s, Qt::CaseInsensitive);
        });
        return row;
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const QVariantList designation{created[i].Rada, created[i].Cislo};
        const QStringList receivable = stored(u"CPZ.DB"_s, designation), payments = stored(u"CPZZ.DB"_s, designation);
        ASSERT_FALSE(receivable.isEmpty()) << i;
        ASSERT_FALSE(payments.isEmpty()) << i;
        EXPECT_EQ(Value(u"CPZ.DB"_s, u"StavUhrad"_s, key, designation).toString().trimmed(),
                  QString::fromLatin1(cases[i].stavUhrad))
            << i;
        // The time of the change is compared here on its own, since the texts leave it out. The
        // check below that it is not null keeps two missing times from passing as equal.
        EXPECT_EQ(Value(u"CPZ.DB"_s, u"Zmeneno"_s, key, designation),
                  Value(u"SVFH.DB"_s, u"Zmeneno"_s, key, designation))
            << i;
        EXPECT_FALSE(Value(u"CPZ.DB"_s, u"Zmeneno"_s, key, designation).isNull()) << i;
        // The rows are removed after they were read as texts, so the single writer starts from
        // nothing for each document.
        for (const QString& table : {u"CPZ.DB"_s, u"CPZZ.DB"_s})
            m_shared->exec(
                db::SqlBuilder::remove(m_shared->requireTable(table), db::SqlBuilder::equals(key, designation)));
        const std::vector<invoicing::TIssuedRow> header = invoicing::ReadIssuedRows(
            *m_shared, m_shared->requireTable(u"SVFH.DB"_s), db::SqlBuilder::equals(key, designation));
        ASSERT_EQ(header.size(), 1u);
        S().WriteVydaneFaktPZRow([&header](const QString& name) { return header.front().Value(name); }, true);
        EXPECT_EQ(stored(u"CPZ.DB"_s, designation), receivable) << i;
        EXPECT_EQ(stored(u"CPZZ.DB"_s, designation), payments) << i;
    }
}

// A run stores the same rows whatever its units of work: all documents in
// one unit, each in a unit of its own, and each under a savepoint of its
// own inside the caller's unit give field by field the same new headers,
// items, receivables and payments rows, the same links in the sources and
// the same next number of the series (but the time of the change). The
// sources: one fully paid, a foreign-currency advance partly paid, a
// proforma invoice with nulls in its header and an item without text or
// VAT, and one with an empty text and a zero price on an item.
TEST_P(IssuedCommands, GeneratedRowsAreTheSameWhateverTheUnitsOfWork)
{
    const QStringList key{u"DoklSRada"_s, u"DoklSCislo"_s};
    // A single update by key, with the key fields passed in because headers and items are
    // identified differently.
    const auto change = [&](const QString& table, const QStringList& rowKey, const QVariantList& rowValues,
                            const QStringList& fields, const QVariantList& values) {
        m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(table), fields, values)
                           .where(db::SqlBuilder::equals(rowKey, rowValues)));
    };
    // Counting from 0001 gives the four documents of each run the numbers 0001 to 0004, and the
    // undo step sets the series back to the same value.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"LDOKLADY.DB"_s), {u"PristiCislo"_s}, {u"0001"_s})
                       .where(db::SqlBuilder::equals({u"Rada"_s}, {u"FV08"_s})));
    Header(u"ZF08"_s, u"0001"_s, u"Z"_s);
    Paid(u"ZF08"_s, u"0001"_s, 1210.0, QDate(2008, 3, 10));
    Header(u"ZF08"_s, u"0002"_s, u"Z"_s);
    // The amount in the home currency agrees with the rate: 1210 x 25.5 = 30855.
    change(u"SVFH.DB"_s, key, {u"ZF08"_s, u"0002"_s}, {u"Mena"_s, u"Kurz"_s, u"CelkemVlastni"_s},
           {u"EUR"_s, 25.5, 30855.0});
    Paid(u"ZF08"_s, u"0002"_s, 500.0, QDate(2008, 3, 12));
    Header(u"PF08"_s, u"0001"_s, u"P"_s);
    change(u"SVFH.DB"_s, key, {u"PF08"_s, u"0001"_s}, {u"SazbaDPHs"_s, u"FirmaNazev"_s, u"Druh"_s, u"DatumSpl"_s},
           {QVariant(), QVariant(), QVariant(), QVariant()});
    // The second item loses its text and its VAT, so the copied line has to carry nulls and not an
    // empty text or a zero.
    change(u"SVFP.DB"_s, key + QStringList{u"Klic"_s}, {u"PF08"_s, u"0001"_s, 2}, {u"Text"_s, u"CelkemDPH"_s},
           {QVariant(), QVariant()});
    Header(u"ZF08"_s, u"0003"_s, u"Z"_s);
    // The opposite of the nulls above: an empty text and a zero price are stored values and have
    // to arrive as such.
    Item(u"ZF08"_s, u"0003"_s, 3, u""_s, 1, 0.0);
    Paid(u"ZF08"_s, u"0003"_s, 1210.0, QDate(2008, 3, 14));
    const std::vector<TIssuedKey> sources{
        {u"ZF08"_s, u"0001"_s}, {u"ZF08"_s, u"0002"_s}, {u"PF08"_s, u"0001"_s}, {u"ZF08"_s, u"0003"_s}};

    // Every row of the new documents and of the sources, field by field.
    const auto stored = [&] {
        QStringList out;
        for (const QString& table : {u"SVFH.DB"_s, u"SVFP.DB"_s, u"CPZ.DB"_s, u"CPZZ.DB"_s}) {
            // Items need their own key in the order as well; without it the lines of one document
            // could come in any order and the runs would differ by chance.
            const bool items = table == u"SVFP.DB"_s;
            db::SqlBuilder q;
            q.raw(u"select * from "_s).ident(m_shared->requireTable(table));
            q.raw(u" where "_s).ident(u"DoklSRada"_s).raw(u" in ("_s).valueList({u"FV08"_s, u"ZF08"_s, u"PF08"_s});
            q.raw(u") order by "_s).identList(items ? key + QStringList{u"Klic"_s} : key);
            db::Statement st = m_shared->prepare(q);
            while (st.next()) {
                QStringList row{table};
                for (int i = 0; i < st.columnCount(); ++i) {
                    const QString name = st.columnName(i);
                    // These two fields differ between runs that are otherwise equal, so they are
                    // skipped. Any other field that differs makes the test fail.
                    if (name.compare(u"Zmeneno"_s, Qt::CaseInsensitive) == 0 ||
                        name.compare(u"rowid"_s, Qt::CaseInsensitive) == 0)
                        continue;
                    row << name + u'=' + (st.isNull(i) ? u"<null>"_s : st.value(i).toString());
                }
                out << row.join(u'|');
            }
        }
        // The next number of the series is part of the compared state, so a run that stored the
        // same rows but left the series behind would be noticed.
        out << u"PristiCislo="_s + Value(u"LDOKLADY.DB"_s, u"PristiCislo"_s, {u"Rada"_s}, {u"FV08"_s}).toString();
        return out;
    };
    // The run undone: the new documents removed, the links and the series as before.
    const auto undo = [&] {
        // The source documents have other series and no FV08 document existed before, so deleting
        // by series removes exactly what the run made.
        const auto target = db::SqlBuilder::equals({u"DoklSRada"_s}, {u"FV08"_s});
        for (const QString& table : {u"SVFH.DB"_s, u"SVFP.DB"_s, u"CPZ.DB"_s, u"CPZZ.DB"_s})
            m_shared->exec(db::SqlBuilder::remove(m_shared->requireTable(table), target));
        // The run writes the link into the source's header and into its receivable, so both have
        // to be cleared.
        for (const TIssuedKey& source : sources)
            for (const QString& table : {u"SVFH.DB"_s, u"CPZ.DB"_s})
                change(table, key, {source.Rada, source.Cislo}, {u"SouvisejiciDoklad"_s}, {QVariant()});
        m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"LDOKLADY.DB"_s), {u"PristiCislo"_s}, {u"0001"_s})
                           .where(db::SqlBuilder::equals({u"Rada"_s}, {u"FV08"_s})));
    };
    // The state before the first run. It is compared again after each undo, so each way of working
    // is known to start from the same rows.
    const QStringList before = stored();

    enum class TUnits { OneForAll, OneEach, InTheCallersUnit };
    std::optional<QStringList> first;
    for (const TUnits units : {TUnits::OneForAll, TUnits::OneEach, TUnits::InTheCallersUnit}) {
        SCOPED_TRACE(int(units));
        invoicing::TSIssuedDocs docs(S());
        // With 1 each document is a unit of work of its own; 100 is more than the four sources, so
        // they all fit into one.
        docs.GenerateChunk = units == TUnits::OneEach ? 1 : 100;
        // The transaction exists only in the third case. It is begun before the run and committed
        // before the rows are read, so Generate works inside a unit it does not own.
        std::optional<db::Transaction> callers;
        if (units == TUnits::InTheCallersUnit)
            callers.emplace(m_shared->begin());
        const auto result = docs.Generate(sources, u"FV08"_s);
        if (callers)
            callers->commit();
        EXPECT_TRUE(result.Errors.isEmpty()) << result.Errors.join(u'\n').toStdString();
        EXPECT_EQ(Designations(result.Created), u"FV080001 FV080002 FV080003 FV080004"_s);
        const QStringList rows = stored();
        // A guard against an empty comparison: a run that did nothing would also be the same in
        // all three cases.
        EXPECT_NE(rows, before);
        // The first case sets the pattern and the other two are compared with it.
        if (first)
            EXPECT_EQ(rows, *first);
        else
            first = rows;
        undo();
        EXPECT_EQ(stored(), before);
    }
    // What the rows hold where the sources differ (a server names the fields in lower case).
    ASSERT_TRUE(first);
    // A row that is not found gives an empty text here, so the check below fails and prints
    // nothing after it instead of reading past the list.
    const auto line = [&first](const QString& start) { return first->filter(start, Qt::CaseInsensitive).value(0); };
    // The part texts are closed by bars on both sides, so "|Text=|" matches only an empty text and
    // "|Text=<null>|" only a null. The advance paid with 500 of its 1210 still passes the date of
    // that payment on as the tax date.
    const std::pair<QString, QString> held[] = {
        {u"SVFP.DB|DoklSRada=FV08|DoklSCislo=0002|Klic=3|"_s, u"|JednCenaC=1210|"_s},
        {u"SVFP.DB|DoklSRada=FV08|DoklSCislo=0003|Klic=2|"_s, u"|Text=<null>|"_s},
        {u"SVFP.DB|DoklSRada=FV08|DoklSCislo=0004|Klic=3|"_s, u"|Text=|"_s},
        {u"SVFH.DB|DoklSRada=FV08|DoklSCislo=0003|"_s, u"|Druh=<null>|"_s},
        {u"SVFH.DB|DoklSRada=FV08|DoklSCislo=0002|"_s, u"|KdyUskutUP=2008-03-12|"_s},
        {u"CPZ.DB|DoklSRada=ZF08|DoklSCislo=0002|"_s, u"|SouvisejiciDoklad=FV080002|"_s},
    };
    for (const auto& [start, part] : held)
        EXPECT_TRUE(line(start).contains(part, Qt::CaseInsensitive)) << line(start).toStdString();
}

TEST_P(IssuedCommands, CreditNoteFromAnInvoiceNegatesAmountsWithoutASettlementItem)
{
    Header(u"FV08"_s, u"0041"_s, u"F"_s);
    invoicing::TSIssuedDocs docs(S());
    QStringList codes;
    // The codes are filled in step with the lines shown to the user, so the choice of a line gives
    // the code at the same position. For an invoice the type of target admits only DV08 of the
    // series stored in SetUp.
    EXPECT_EQ(docs.TargetSeriesLines(invoicing::TSIssuedDocs::TargetType(u"F"_s), codes),
              QStringList{u"DV08  ... Řada DV08"_s});
    // The code just offered is used as the target. An empty list would pass an empty code, which
    // the command refuses.
    const auto result = docs.Generate({{u"FV08"_s, u"0041"_s}}, codes.value(0));
    EXPECT_EQ(Designations(result.Created), u"DV080001"_s);
    const QString r = u"DV08"_s, c = u"0001"_s;
    EXPECT_EQ(H(r, c, u"TypDokladu"_s).toString(), u"D"_s);
    EXPECT_DOUBLE_EQ(H(r, c, u"Celkem"_s).toDouble(), -1210.0);
    EXPECT_DOUBLE_EQ(H(r, c, u"CelkemVlastni"_s).toDouble(), -1210.0);
    EXPECT_DOUBLE_EQ(H(r, c, u"ZaklDPHz"_s).toDouble(), -1000.0);
    EXPECT_DOUBLE_EQ(H(r, c, u"DPHz"_s).toDouble(), -210.0);
    EXPECT_EQ(db::dateFromStored(H(r, c, u"KdyUskutUP"_s).toString()), QDate::currentDate());
    // The minus goes to the quantity and the amounts, while the unit price stays positive: -2 x
    // 300 = -600 with a VAT of -126. There are two lines only, with none for a settlement.
    EXPECT_EQ(Items(r, c), (QStringList{u"Šroub|-2|300|-600|-126|0"_s, u"Montáž|-1|400|-400|-84|0"_s}));
    EXPECT_EQ(H(u"FV08"_s, u"0041"_s, u"SouvisejiciDoklad"_s).toString(), u"DV080001"_s);
}

TEST_P(IssuedCommands, ThreeMarkedAdvancesGetConsecutiveNumbers)
{
    SetFirma({u"UcetZalohyPrijate"_s}, {u"324000"_s});
    // The series is set back after SetUp put it at 0042, so the three documents are numbered from
    // 0001.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"LDOKLADY.DB"_s), {u"PristiCislo"_s}, {u"0001"_s})
                       .where(db::SqlBuilder::equals({u"Rada"_s}, {u"FV08"_s})));
    for (const QString& c : {u"0001"_s, u"0002"_s, u"0003"_s})
        Header(u"ZF08"_s, c, u"Z"_s);
    invoicing::TSIssuedDocs docs(S());
    docs.GenerateChunk = 2;  // two units of work: the series follows each
    std::vector<int> steps;
    invoicing::TIssuedProgress progress;
    // Positions count from 1 and go on across the two units of work: 1, 2, 3 and not 1, 2, 1.
    progress.Step = [&steps](int position, int, const QString&) { steps.push_back(position); };
    const auto result =
        docs.Generate({{u"ZF08"_s, u"0003"_s}, {u"ZF08"_s, u"0001"_s}, {u"ZF08"_s, u"0002"_s}}, u"FV08"_s, progress);
    EXPECT_EQ(Designations(result.Created), u"FV080001 FV080002 FV080003"_s);
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(H(u"FV08"_s, u"0001"_s, u"SouvisejiciDoklad"_s).toString(), u"ZF080003"_s);
    EXPECT_EQ(Value(u"LDOKLADY.DB"_s, u"PristiCislo"_s, {u"Rada"_s}, {u"FV08"_s}).toString(), u"0004"_s);
    // An unpaid advance takes today as its tax date.
    EXPECT_EQ(db::dateFromStored(H(u"FV08"_s, u"0002"_s, u"KdyUskutUP"_s).toString()), QDate::currentDate());
}

// The sources are read a series at a time; the documents are still made in
// the order the sources were marked, each from its own source with its own
// items and payment date, and a source that does not exist is left out.
TEST_P(IssuedCommands, SourcesOfTwoSeriesAreMadeInTheOrderMarked)
{
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"LDOKLADY.DB"_s), {u"PristiCislo"_s}, {u"0001"_s})
                       .where(db::SqlBuilder::equals({u"Rada"_s}, {u"FV08"_s})));
    Header(u"ZF08"_s, u"0002"_s, u"Z"_s);
    Header(u"PF08"_s, u"0001"_s, u"P"_s);
    Header(u"ZF08"_s, u"0001"_s, u"Z"_s);
    // A third item in one source only. If the items of sources read together were mixed up, it
    // would turn up in another document or be missing here.
    Item(u"ZF08"_s, u"0001"_s, 3, u"Kladivo"_s, 1, 50.0);
    Paid(u"ZF08"_s, u"0002"_s, 1210.0, QDate(2008, 3, 10));
    Paid(u"PF08"_s, u"0001"_s, 1210.0, QDate(2008, 3, 12));
    invoicing::TSIssuedDocs docs(S());
    // The third key has no document behind it. It gives no error and takes no number, so the
    // fourth source gets 0003.
    const auto result = docs.Generate(
        {{u"ZF08"_s, u"0002"_s}, {u"PF08"_s, u"0001"_s}, {u"ZF08"_s, u"0009"_s}, {u"ZF08"_s, u"0001"_s}}, u"FV08"_s);
    EXPECT_TRUE(result.Errors.isEmpty()) << result.Errors.join(u'\n').toStdString();
    EXPECT_EQ(Designations(result.Created), u"FV080001 FV080002 FV080003"_s);
    const QString sources[] = {u"ZF080002"_s, u"PF080001"_s, u"ZF080001"_s};
    // The first two dates come from the payments of their sources. The third source was not paid
    // and gets the day of the run.
    const QDate taxDates[] = {QDate(2008, 3, 10), QDate(2008, 3, 12), QDate::currentDate()};
    for (int i = 0; i < 3; ++i) {
        const QString cislo = u"000%1"_s.arg(i + 1);
        EXPECT_EQ(H(u"FV08"_s, cislo, u"SouvisejiciDoklad"_s).toString(), sources[i]) << i;
        EXPECT_EQ(db::dateFromStored(H(u"FV08"_s, cislo, u"KdyUskutUP"_s).toString()), taxDates[i]) << i;
    }
    // The text of the settlement line depends on the type of the source: a proforma invoice is
    // named as such, an advance invoice is not.
    EXPECT_EQ(Items(u"FV08"_s, u"0002"_s).last(), u"Zaplacená záloha (proforma faktura 0001)|1|1210|0|0|1"_s);
    // The settlement line carries 1210, the total stored with the source, although the added item
    // raised the sum of the lines. The command does not recount the source.
    EXPECT_EQ(Items(u"FV08"_s, u"0003"_s),
              (QStringList{u"Šroub|2|300|600|126|0"_s, u"Montáž|1|400|400|84|0"_s, u"Kladivo|1|50|50|10.5|0"_s,
                           u"Zaplacená záloha (zál. faktura 0001)|1|1210|0|0|1"_s}));
    EXPECT_EQ(Value(u"LDOKLADY.DB"_s, u"PristiCislo"_s, {u"Rada"_s}, {u"FV08"_s}).toString(), u"0004"_s);
}

// A document that fails in the middle of its unit leaves nothing of its own
// and the source as it was; the run goes on with the next one; a stop asked
// between documents ends the run.
TEST_P(IssuedCommands, AFailedDocumentIsSkippedWholeAndTheRunGoesOn)
{
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"LDOKLADY.DB"_s), {u"PristiCislo"_s}, {u"0001"_s})
                       .where(db::SqlBuilder::equals({u"Rada"_s}, {u"FV08"_s})));
    for (const QString& c : {u"0001"_s, u"0002"_s, u"0003"_s, u"0004"_s})
        Header(u"ZF08"_s, c, u"Z"_s);
    // The whole row is kept as texts, so a link or any other field left changed by the failed
    // document would show.
    const QStringList before = Row(u"SVFH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"ZF08"_s, u"0002"_s});
    // The index counts the sources from 0, so the failure hits ZF080002.
    invoicing::TSIssuedDocs::SetGenerateHook([](int index) {
        if (index == 1)
            throw std::runtime_error("Zápis selhal.");
    });
    invoicing::TSIssuedDocs docs(S());
    int asked = 0;
    invoicing::TIssuedProgress progress;
    // The question comes before each document. It is answered no three times, for the first, the
    // failed and the third source, and yes before the fourth, which is therefore not made.
    progress.Stopped = [&asked] { return ++asked > 3; };
    const auto result =
        docs.Generate({{u"ZF08"_s, u"0001"_s}, {u"ZF08"_s, u"0002"_s}, {u"ZF08"_s, u"0003"_s}, {u"ZF08"_s, u"0004"_s}},
                      u"FV08"_s, progress);
    // The failed document gives its number back: the third source gets 0002, with no gap in the
    // series.
    EXPECT_EQ(Designations(result.Created), u"FV080001 FV080002"_s);
    EXPECT_TRUE(result.Stopped);
    // The error is both returned and shown in a box, where the caption stands before the same
    // text.
    EXPECT_EQ(result.Errors, QStringList{u"Chyba při generování faktur: Zápis selhal."_s});
    EXPECT_EQ(m_boxes.shown, QStringList{u"Vydané faktury: Chyba při generování faktur: Zápis selhal."_s});
    EXPECT_EQ(Row(u"SVFH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"ZF08"_s, u"0002"_s}), before);
    EXPECT_EQ(H(u"FV08"_s, u"0002"_s, u"SouvisejiciDoklad"_s).toString(), u"ZF080003"_s);
    EXPECT_EQ(Count(u"SVFH.DB"_s, {u"DoklSRada"_s}, {u"FV08"_s}), 2);
    // Two invoices with two items and one settlement line each make 6 rows. A line left from the
    // failed document would raise the count.
    EXPECT_EQ(Count(u"SVFP.DB"_s, {u"DoklSRada"_s}, {u"FV08"_s}), 6);
    EXPECT_EQ(Count(u"CPZ.DB"_s, {u"DoklSRada"_s}, {u"FV08"_s}), 2);
    EXPECT_EQ(Value(u"LDOKLADY.DB"_s, u"PristiCislo"_s, {u"Rada"_s}, {u"FV08"_s}).toString(), u"0003"_s);
}

// Another station stores the number this one is about to use: the header
// takes the next one, and both documents keep distinct numbers.
TEST_P(IssuedCommands, TwoStationsGeneratingIntoOneSeriesGetDistinctNumbers)
{
    Header(u"FV08"_s, u"0041"_s, u"F"_s);
    Header(u"ZF08"_s, u"0007"_s, u"Z"_s);
    // Only a server gets a second connection; for a database file the pointer stays empty and the
    // hook uses the test's own.
    std::unique_ptr<db::Database> other = m_shared->isServer() ? OtherStation() : nullptr;
    int calls = 0;
    // The hook gets the series and the number the run is about to store. It captures locals of
    // this test by reference, so it may be used only until the test ends; TearDown removes it.
    invoicing::TSIssuedDocs::SetNumberHook([&](const QString& rada, const QString& cislo) {
        // Only the first number is taken away. The second call leaves 0043 free, or the run would
        // never find a number.
        if (calls++ > 0)
            return;
        // On a server the other station commits on its own connection; a
        // database file lets one writer in at a time, so its row comes
        // through this connection at the same moment.
        db::Database& station = other ? *other : *m_shared;
        station.exec(db::SqlBuilder::insert(station.requireTable(u"SVFH.DB"_s),
                                            {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"TypDokladu"_s},
                                            {rada, cislo, rada + cislo, u"F"_s}));
    });
    invoicing::TSIssuedDocs docs(S());
    const auto result = docs.Generate({{u"ZF08"_s, u"0007"_s}}, u"FV08"_s);
    EXPECT_TRUE(result.Errors.isEmpty()) << result.Errors.join(u'\n').toStdString();
    EXPECT_EQ(Designations(result.Created), u"FV080043"_s);
    // Two calls: 0042 was tried and lost, then 0043 was tried and kept.
    EXPECT_EQ(calls, 2);
    // The row under 0042 is the other station's and names no source. The run must not have written
    // over it.
    EXPECT_EQ(H(u"FV08"_s, u"0042"_s, u"SouvisejiciDoklad"_s).toString(), QString());
    // The variable symbol follows the number really used and not the one first tried.
    EXPECT_EQ(H(u"FV08"_s, u"0043"_s, u"VarSym"_s).toString(), u"43"_s);
    EXPECT_EQ(Value(u"LDOKLADY.DB"_s, u"PristiCislo"_s, {u"Rada"_s}, {u"FV08"_s}).toString(), u"0044"_s);
}

TEST_P(IssuedCommands, NoTargetSeriesRefusesWithNothingMade)
{
    Header(u"ZF08"_s, u"0007"_s, u"Z"_s);
    invoicing::TSIssuedDocs docs(S());
    const auto result = docs.Generate({{u"ZF08"_s, u"0007"_s}}, QString());
    EXPECT_TRUE(result.Created.empty());
    EXPECT_EQ(m_boxes.shown, QStringList{u"Vydané faktury: Nebyla vybrána řada, kam se má doklad přenést. Operace "
                                         u"je přerušena."_s});
    // Only the source itself is there, so the refusal came before anything was stored.
    EXPECT_EQ(Count(u"SVFH.DB"_s), 1);
}

// The search finds the paid advance whose related document is a proforma
// invoice, and not the one a final invoice names, nor one naming a final
// invoice, nor an unpaid one, nor a proforma invoice.
TEST_P(IssuedCommands, SearchMarksOnlyPaidAdvancesWithoutAFinalInvoice)
{
    Header(u"PF08"_s, u"0001"_s, u"P"_s);
    Paid(u"PF08"_s, u"0001"_s, 1210.0, QDate(2008, 3, 1));
    Header(u"ZF08"_s, u"0001"_s, u"Z"_s, u"P1"_s, u"PF080001"_s);  // related to a proforma: unsettled
    Header(u"ZF08"_s, u"0002"_s, u"Z"_s);                          // named by FV080041: settled
    Header(u"ZF08"_s, u"0003"_s, u"Z"_s, u"P1"_s, u"FV080041"_s);  // names a final invoice: settled
    Header(u"ZF08"_s, u"0004"_s, u"Z"_s);                          // unpaid
    Header(u"ZF08"_s, u"0005"_s, u"Z"_s, u"P2"_s);                 // paid, nothing names it
    Header(u"FV08"_s, u"0041"_s, u"F"_s, u"P1"_s, u"ZF080002"_s);
    // ZF080004 is left out on purpose. The payments are 500 out of 1210, so a part payment is
    // enough for an advance to count as paid.
    for (const QString& c : {u"0001"_s, u"0002"_s, u"0003"_s, u"0005"_s})
        Paid(u"ZF08"_s, c, 500.0, QDate(2008, 3, 2));
    invoicing::TSIssuedDocs docs(S());
    std::vector<TIssuedKey> found;
    // The search asks first. After a No it returns false and leaves the list empty.
    m_boxes.answers = {IDNO};
    EXPECT_FALSE(docs.FindUnsettledAdvances(found));
    EXPECT_TRUE(found.empty());
    m_boxes.answers = {IDYES};
    EXPECT_TRUE(docs.FindUnsettledAdvances(found));
    EXPECT_EQ(Designations(found), u"ZF080001 ZF080005"_s);
    // The last box is taken because the questions were recorded before it. The 2 in the text is
    // the number of keys found.
    EXPECT_EQ(m_boxes.shown.back(),
              u"Vydané faktury: Dokončeno hledání zaplacených zálohových faktur bez konečných faktur. Nalezeno a "
              u"označeno záznamů 2. Po označených záznamech se můžete pohybovat Alt+šipka nahoru a dolů."_s);
}

// ---- settlement of paid advances --------------------------------------------------------------

struct DeductionCase {
    // Printed with a failed check, since all the cases run in one loop.
    const char* name;
    const char* typDPH;
    // Base and VAT at the basic rate, base and VAT at the reduced rate, the part without tax, and
    // the whole payment in the home currency.
    double zaklZ, dphZ, zaklS, dphS, bezDane, castkaVlastni;
    std::vector<const char*> lines;  // "price|VAT|rate"
};

TEST_P(IssuedCommands, DeductionLinesOfAPayment)
{
    // For "UD" each part of the payment gives its own negative line, and the part without tax is
    // rounded: 100.004 becomes -100. A base without any VAT gives no line at all. For "UE" one
    // line takes the whole amount with a minus, whatever sign it was stored with, so -1210 also
    // lowers the invoice.
    const DeductionCase cases[] = {
        {"one rate", "UD", 1000, 210, 0, 0, 0, 1210, {"-1000|-210|21"}},
        {"both rates and exempt", "UD", 1000, 210, 500, 45, 100.004, 1855, {"-1000|-210|21", "-500|-45|9", "-100|0|0"}},
        {"no VAT at the basic rate", "UD", 1000, 0, 0, 0, 0, 1000, {}},
        {"EU supply: the whole payment lowers the invoice", "UE", 1000, 210, 0, 0, 0, 1210, {"-1210|0|0"}},
        {"EU supply of a payment stored negative", "UE", 0, 0, 0, 0, 0, -1210, {"-1210|0|0"}},
    };
    invoicing::TSIssuedAdvances advances(S());
    for (const DeductionCase& c : cases) {
        // The payment is filled in by hand and never stored, so this checks the splitting alone.
        invoicing::TAdvancePayment p;
        p.Doklad = u"PP0001"_s;
        p.Text = u"Záloha"_s;
        p.ZaklDPHz = c.zaklZ;
        p.DPHz = c.dphZ;
        p.ZaklDPHs = c.zaklS;
        p.DPHs = c.dphS;
        p.BezDane = c.bezDane;
        p.CastkaVlastni = c.castkaVlastni;
        p.Castka = c.castkaVlastni;
        QStringList got;
        // The two rates come from the call and not from the payment. They only label the lines
        // here, as the amounts of VAT are taken over as they are.
        for (const auto& l : advances.DeductionLines(p, QString::fromLatin1(c.typDPH), 21.0, 9.0, u"CZK"_s)) {
            EXPECT_EQ(l.Text, u"PP0001,Záloha"_s) << c.name;
            got << u"%1|%2|%3"_s.arg(l.JednCena).arg(l.CelkemDPH).arg(l.SazbaDPH);
        }
        // An empty list of expected lines is compared too, so the case without VAT checks that
        // nothing was made.
        QStringList expected;
        for (const char* line : c.lines)
            expected << QString::fromLatin1(line);
        EXPECT_EQ(got, expected) << c.name;
    }
}

// Adds to the fixture the payments that a deduction chooses from, in cash, in the bank and as an
// internal document, and one invoice to deduct them on. Each payment that should be left out
// misses a single condition: it is paired, belongs to another partner or stands on another
// account.
class IssuedAdvances : public IssuedCommands {
protected:
    void SetUp() override
    {
        IssuedCommands::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Series(u"PP"_s, u"P"_s, u"0010"_s, u"P"_s);
        Series(u"BV"_s, u"B"_s, u"0010"_s, u"B"_s);
        Series(u"ID"_s, u"I"_s, u"0010"_s, u"ID"_s);
        // The fields the three kinds of payment have in common. The values below follow this
        // order, so a field added here needs a value in each insert.
        const QStringList f = {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s,  u"KdyUcPripad"_s,   u"Text"_s,
                               u"Firma"_s,    u"UcetMD"_s,    u"UcetD"_s,   u"CastkaVlastni"_s, u"Castka"_s,
                               u"ZaklDPHz"_s, u"DPHz"_s,      u"ParZnak"_s, u"ZpracovatDPH"_s};
        // Cash receipts: the partner's, one without a partner, a paired one, another partner's.
        Insert(u"CPOKL.DB"_s, f,
               {u"PP"_s, u"0001"_s, u"PP0001"_s, QDate(2008, 3, 5), u"Záloha hotově"_s, u"P1"_s, u"211000"_s,
                u"324000"_s, 1210.0, 1210.0, 1000.0, 210.0, QVariant(), true});
        // The earliest payment of all and without a partner. It is offered to whichever partner is
        // asked for.
        Insert(u"CPOKL.DB"_s, f,
               {u"PP"_s, u"0002"_s, u"PP0002"_s, QDate(2008, 3, 1), u"Bez partnera"_s, QVariant(), u"211000"_s,
                u"324000"_s, 121.0, 121.0, 100.0, 21.0, QVariant(), true});
        // The pairing mark names an invoice, so this payment is already used up and must not be
        // offered.
        Insert(u"CPOKL.DB"_s, f,
               {u"PP"_s, u"0003"_s, u"PP0003"_s, QDate(2008, 3, 2), u"Spárovaná"_s, u"P1"_s, u"211000"_s, u"324000"_s,
                121.0, 121.0, 100.0, 21.0, u"FV080001"_s, true});
        Insert(u"CPOKL.DB"_s, f,
               {u"PP"_s, u"0004"_s, u"PP0004"_s, QDate(2008, 3, 3), u"Jiný partner"_s, u"P2"_s, u"211000"_s,
                u"324000"_s, 121.0, 121.0, 100.0, 21.0, QVariant(), true});
        // A cash receipt on another account.
        Insert(u"CPOKL.DB"_s, f,
               {u"PP"_s, u"0005"_s, u"PP0005"_s, QDate(2008, 3, 4), u"Tržba"_s, u"P1"_s, u"211000"_s, u"602000"_s,
                121.0, 121.0, 100.0, 21.0, QVariant(), false});
        // A bank line on an analytic account of the advances' synthetic account.
        Insert(u"CBANKA.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyVystaveno"_s},
               {u"BV"_s, u"0001"_s, u"BV0001"_s, QDate(2008, 3, 7)});
        // A bank line has no designation field filled here and gets a key within its statement
        // instead. It is still offered as BV0001, the designation of its head.
        QStringList bf = f;
        bf.removeAll(u"Doklad"_s);
        bf << u"Klic"_s;
        // The account 324100 begins with the same 324 as the account asked for, and the key is 3
        // and not 1, so a test can see that the key is really carried along.
        Insert(u"CBANKAP.DB"_s, bf,
               {u"BV"_s, u"0001"_s, QDate(2008, 3, 7), u"Záloha převodem"_s, u"P1"_s, u"221000"_s, u"324100"_s, 605.0,
                605.0, 500.0, 105.0, QVariant(), true, 3});
        // Here the advances' account stands on the debit side, while the cash and bank rows have
        // it on the credit side. The payment has to be found all the same.
        Insert(u"CINTDOKL.DB"_s, f + QStringList{u"Mena"_s},
               {u"ID"_s, u"0001"_s, u"ID0001"_s, QDate(2008, 3, 6), u"Zápočet zálohy"_s, u"P1"_s, u"324000"_s,
                u"395000"_s, 242.0, 242.0, 200.0, 42.0, QVariant(), true, u"CZK"_s});
        Header(u"FV08"_s, u"0042"_s, u"F"_s);
        // The invoice was stored by SQL, so the dataset is read again before it is placed on it.
        S().taVydaneFaktH.Refresh();
        ASSERT_TRUE(S().taVydaneFaktH.Locate(u"DoklSRada;DoklSCislo"_s, QVariant(QVariantList{u"FV08"_s, u"0042"_s})));
    }
    std::vector<invoicing::TAdvancePayment> Payments(bool doubleEntry)
    {
        // Each call reads the payments anew, so a test sees the pairing marks as they are stored
        // at that moment.
        invoicing::TSIssuedAdvances advances(S());
        return advances.Payments(u"P1"_s, doubleEntry, u"324000"_s);
    }
    static QString Doklady(const std::vector<invoicing::TAdvancePayment>& list)
    {
        QStringList d;
        for (const auto& p : list)
            d << p.Doklad;
        return d.join(u' ');
    }
    // The deduction works in one module and the pairing marks belong to another, so the step is
    // passed in as a function. Its result goes back to the deduction, which can then undo its
    // lines if the mark was not set.
    invoicing::TSIssuedAdvances::TPairPayment Pair()
    {
        return [this](const QString& agenda, const QString& doklad, int klic, const QString& parZnak) {
            return m_documents->SetPairingMarkOfPayment(agenda, doklad, klic, parZnak);
        };
    }
};

PELORN_DATA_BOTH_ENGINES(IssuedAdvances);

// Double entry: the partner's payments and those without a partner, on an
// account of the synthetic account 324, not paired, by date; single entry:
// those processed for VAT.
TEST_P(IssuedAdvances, PaymentsOfThePartnerByDateOfTheAccountingCase)
{
    // The dates are 1, 5, 6 and 7 March, whatever table the payment comes from. PP0003 is paired,
    // PP0004 belongs to P2 and PP0005 stands on 602000, so they are missing.
    EXPECT_EQ(Doklady(Payments(true)), u"PP0002 PP0001 ID0001 BV0001"_s);
    // Without double entry the account does not decide. PP0005 is left out this time because it is
    // not processed for VAT.
    EXPECT_EQ(Doklady(Payments(false)), u"PP0002 PP0001 ID0001 BV0001"_s);
    // The bank line has the latest date, so it is the last one. Its agenda and key are what the
    // pairing needs to find the line again.
    const auto bank = Payments(true).back();
    EXPECT_EQ(bank.Agenda, u"B"_s);
    EXPECT_EQ(bank.Klic, 3);
    EXPECT_EQ(bank.UcetD, u"324100"_s);
    EXPECT_DOUBLE_EQ(bank.ZaklDPHz, 500.0);
    // Double-entry books need the account of received advances.
    EXPECT_TRUE(invoicing::TSIssuedAdvances::CheckAdvanceAccount(false, QString()));
    EXPECT_TRUE(invoicing::TSIssuedAdvances::CheckAdvanceAccount(true, u"324000"_s));
    EXPECT_TRUE(m_boxes.shown.isEmpty());
    EXPECT_FALSE(invoicing::TSIssuedAdvances::CheckAdvanceAccount(true, QString()));
    EXPECT_EQ(m_boxes.shown, QStringList{u"Vydané faktury: V nastavení firmy není zadán účet pro zúčtování záloh."_s});
    // A partner code with an apostrophe is a value like any other.
    invoicing::TSIssuedAdvances advances(S());
    // The only payment found is PP0002, the one without a partner. Had the code been put into the
    // statement as text, the condition in it would have let the others through.
    EXPECT_TRUE(advances.Payments(u"O'NEIL' OR '1'='1"_s, true, u"324000"_s).size() == 1);
}

// The cash receipt of 1 210: one line of -1 000 with -210 VAT at the
// header's basic rate, the payment paired with the invoice and the totals
// recounted; the same payment is not offered and not taken again.
TEST_P(IssuedAdvances, DeductionPairsThePaymentSoItCannotBeDeductedTwice)
{
    const auto payments = Payments(true);
    // The second by date is the cash receipt; the assertion below stops the test if the order ever
    // changes.
    const auto cash = payments.at(1);
    ASSERT_EQ(cash.Doklad, u"PP0001"_s);
    invoicing::TSIssuedAdvances advances(S());
    QString error;
    // A window showing its list keeps the items unlinked from the header:
    // the lines still belong to the invoice they are deducted on.
    dataset::TDataSource* master = S().taVydaneFaktP.MasterSource();
    S().taVydaneFaktP.SetMasterSource(nullptr);
    // The result is kept and checked only after the master is back in place, because a failed
    // assertion would leave the function before restoring it.
    const bool added = advances.AddDeduction({u"FV08"_s, u"0042"_s}, cash, Pair(), error);
    S().taVydaneFaktP.SetMasterSource(master);
    ASSERT_TRUE(added) << error.toStdString();
    const QStringList items = Items(u"FV08"_s, u"0042"_s);
    ASSERT_EQ(items.size(), 3);
    // The line's text joins the designation and the text of the payment. Price and base are the
    // same because this invoice keeps its prices without VAT.
    EXPECT_EQ(items.at(2), u"PP0001,Záloha hotově|1|-1000|-1000|-210|1"_s);
    EXPECT_EQ(
        Value(u"SVFP.DB"_s, u"SazbaDPH"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s}, {u"FV08"_s, u"0042"_s, 3})
            .toDouble(),
        21.0);
    EXPECT_EQ(Value(u"CPOKL.DB"_s, u"ParZnak"_s, {u"DoklRada"_s, u"DoklCislo"_s}, {u"PP"_s, u"0001"_s}).toString(),
              u"FV080042"_s);
    EXPECT_EQ(Doklady(Payments(true)), u"PP0002 ID0001 BV0001"_s);
    // The payment passed in was read before the first deduction and still has no mark. The refusal
    // therefore has to come from the mark stored in the database and not from this copy.
    EXPECT_FALSE(advances.AddDeduction({u"FV08"_s, u"0042"_s}, cash, Pair(), error));
    EXPECT_EQ(error, u"Úhrada PP0001 je již spárována s dokladem FV080042, zálohu nelze odečíst podruhé."_s);
    EXPECT_EQ(Items(u"FV08"_s, u"0042"_s).size(), 3);
}

// The same invoice of 1 000 + 210 VAT kept in prices without VAT and with
// VAT (prices 363 and 484): the bank advance of 500 + 105 is deducted by a
// line of -500 or -605, each with the advance's base -500 and VAT -105, and
// both invoices are left with 605 to pay; their VAT differs only by the
// coefficient that takes the VAT out of a gross sum.
TEST_P(IssuedAdvances, DeductionInPricesWithVatLeavesTheSameAmountToPay)
{
    Header(u"FV08"_s, u"0043"_s, u"F"_s);
    const QStringList key = {u"DoklSRada"_s, u"DoklSCislo"_s};
    // The second invoice is switched to prices with VAT. Its unit prices are raised to match: 300
    // x 1.21 = 363 and 400 x 1.21 = 484, so 2 x 363 + 484 is again 1210.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SVFH.DB"_s), {u"CenySDPH"_s}, {true})
                       .where(db::SqlBuilder::equals(key, {u"FV08"_s, u"0043"_s})));
    for (const auto& [klic, cena] : {std::pair{1, 363.0}, std::pair{2, 484.0}})
        m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SVFP.DB"_s), {u"JednCena"_s}, {cena})
                           .where(db::SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s},
                                                         {u"FV08"_s, u"0043"_s, klic})));
    // Both tables were changed by SQL while open, and the deduction recounts the invoice through
    // them.
    S().taVydaneFaktH.Refresh();
    S().taVydaneFaktP.Refresh();
    // For the second invoice the VAT is taken out of the gross sum of 1210 - 605 = 605. The factor
    // 21/121 rounded to 0.1736 gives 605 x 0.1736 = 105.03 and leaves a base of 499.97, the two
    // values expected here.
    struct {
        const char* cislo;
        const char* line;
        double zaklz, dphz;
    } cases[] = {{"0042", "BV0001,Záloha převodem|1|-500|-500|-105|1", 500.00, 105.00},
                 {"0043", "BV0001,Záloha převodem|1|-605|-500|-105|1", 499.97, 105.03}};
    invoicing::TSIssuedAdvances advances(S());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cislo);
        const QString cislo = QString::fromLatin1(c.cislo);
        // The one bank advance, offered again for the second invoice.
        m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"CBANKAP.DB"_s), {u"ParZnak"_s}, {QVariant()})
                           .where(db::SqlBuilder::equals({u"Klic"_s}, {3})));
        // Read after the mark was cleared, so the bank line is offered again and is the last by
        // date.
        const auto bank = Payments(true).back();
        ASSERT_EQ(bank.Doklad, u"BV0001"_s);
        QString error;
        ASSERT_TRUE(advances.AddDeduction({u"FV08"_s, cislo}, bank, Pair(), error)) << error.toStdString();
        const QStringList items = Items(u"FV08"_s, cislo);
        ASSERT_EQ(items.size(), 3);
        EXPECT_EQ(items.at(2), QString::fromUtf8(c.line));
        EXPECT_DOUBLE_EQ(RoundEx(-2, H(u"FV08"_s, cislo, u"CelkemVlastni"_s).toDouble()), 605.00);
        // A deduction lowers the total itself and is not counted as a paid advance as well. The
        // settlement line of a generated invoice works the other way: it leaves the total and
        // fills the advances.
        EXPECT_DOUBLE_EQ(RoundEx(-2, H(u"FV08"_s, cislo, u"ZalohyVlastni"_s).toDouble()), 0.00);
        EXPECT_DOUBLE_EQ(RoundEx(-2, H(u"FV08"_s, cislo, u"ZaklDPHz"_s).toDouble()), c.zaklz);
        EXPECT_DOUBLE_EQ(RoundEx(-2, H(u"FV08"_s, cislo, u"DPHz"_s).toDouble()), c.dphz);
    }
}

// The deduction stores its lines as one unit of work, with no question in
// the middle, even where the items ask before a save of the user's own.
TEST_P(IssuedAdvances, DeductionAsksNothingWhileItStoresTheLines)
{
    const auto cash = Payments(true).at(1);
    ASSERT_EQ(cash.Doklad, u"PP0001"_s);
    // This switch makes the items ask before a save of the user's own. The deduction has to get
    // round the question by itself, without the caller turning it off.
    S().taVydaneFaktP.SetConfirmUsrPost(true);
    m_boxes.shown.clear();
    // Refusals are kept ready, so a question would not only be recorded but also stop the lines
    // from being stored.
    m_boxes.answers = {IDNO, IDNO, IDNO};
    invoicing::TSIssuedAdvances advances(S());
    QString error;
    EXPECT_TRUE(advances.AddDeduction({u"FV08"_s, u"0042"_s}, cash, Pair(), error)) << error.toStdString();
    S().taVydaneFaktP.SetConfirmUsrPost(false);
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'|').toStdString();
    EXPECT_EQ(Items(u"FV08"_s, u"0042"_s).size(), 3);
}

// A failure after the first of three lines leaves the invoice, its totals
// and the payment as they were.
TEST_P(IssuedAdvances, AFailedDeductionLeavesTheInvoiceAndThePaymentAsBefore)
{
    // The receipt gets a reduced-rate part and a part without tax, so it now gives three lines and
    // can fail between them.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"CPOKL.DB"_s),
                                          {u"ZaklDPHs"_s, u"DPHs"_s, u"BezDane"_s}, {500.0, 45.0, 100.0})
                       .where(db::SqlBuilder::equals({u"DoklCislo"_s}, {u"0001"_s})));
    // The payment is read after the update; an earlier copy would still have the basic rate only.
    const auto cash = Payments(true).at(1);
    const QStringList header = Row(u"SVFH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"FV08"_s, u"0042"_s});
    const QStringList items = Items(u"FV08"_s, u"0042"_s);
    // The index counts the lines from 0, so the first line has been dealt with when the failure
    // comes.
    invoicing::TSIssuedAdvances::SetLineHook([](int index) {
        if (index == 1)
            throw std::runtime_error("Zápis selhal.");
    });
    invoicing::TSIssuedAdvances advances(S());
    QString error;
    // The exception from the hook does not get out: it comes back as false with its text in the
    // error.
    EXPECT_FALSE(advances.AddDeduction({u"FV08"_s, u"0042"_s}, cash, Pair(), error));
    EXPECT_EQ(error, u"Zápis selhal."_s);
    // The whole header row is compared, totals included, so recounting after the first line must
    // have been undone too.
    EXPECT_EQ(Row(u"SVFH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"FV08"_s, u"0042"_s}), header);
    EXPECT_EQ(Items(u"FV08"_s, u"0042"_s), items);
    EXPECT_EQ(Value(u"CPOKL.DB"_s, u"ParZnak"_s, {u"DoklRada"_s, u"DoklCislo"_s}, {u"PP"_s, u"0001"_s}).toString(),
              QString());
    // Without the failure the three lines come in the order basic, reduced, exempt.
    invoicing::TSIssuedAdvances::SetLineHook({});
    // The same payment goes through now, which also shows that the failed attempt left no pairing
    // mark behind.
    ASSERT_TRUE(advances.AddDeduction({u"FV08"_s, u"0042"_s}, cash, Pair(), error)) << error.toStdString();
    const QStringList after = Items(u"FV08"_s, u"0042"_s);
    // The first two lines are the invoice's own and are skipped.
    EXPECT_EQ(after.mid(2),
              (QStringList{u"PP0001,Záloha hotově|1|-1000|-1000|-210|1"_s, u"PP0001,Záloha hotově|1|-500|-500|-45|1"_s,
                           u"PP0001,Záloha hotově|1|-100|-100|0|1"_s}));
}

// ---- sending as XML by mail ---------------------------------------------------------------

class IssuedMail : public IssuedCommands {
protected:
    void SetUp() override
    {
        IssuedCommands::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // P1 gets two of the three invoices and P2 the middle one, so grouping by partner has to
        // bring 0001 and 0003 together over it.
        Header(u"FV08"_s, u"0001"_s, u"F"_s);
        Header(u"FV08"_s, u"0002"_s, u"F"_s, u"P2"_s);
        Header(u"FV08"_s, u"0003"_s, u"F"_s);
        S().taVydaneFaktH.Refresh();
        // The current row is 0002. It is what a send without marks takes, and the position a send
        // with marks has to come back to.
        ASSERT_TRUE(S().taVydaneFaktH.Locate(u"DoklSRada;DoklSCislo"_s, QVariant(QVariantList{u"FV08"_s, u"0002"_s})));
        // Only the path is set here; the folder is not created by the test.
        m_work = m_dir.filePath(u"work"_s);
        m_schema = QFileInfo(m_dir.filePath(u"XMLDocumentSchema.xsd"_s)).absoluteFilePath();
        QFile schema(m_schema);
        ASSERT_TRUE(schema.open(QIODevice::WriteOnly));
        // A small stand-alone schema is enough, as the file only has to be there to be packed. It
        // is closed when the variable goes out of scope at the end of this function.
        schema.write("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"/>");
        shell::TMailDesktop desktop;
        // Instead of starting a program the desktop records the call and reports success. The
        // arguments are kept as lists too, so one with spaces or line breaks can be checked as a
        // single argument.
        desktop.StartDetached = [this](const QString& program, const QStringList& arguments) {
            m_started << program + u" "_s + arguments.join(u' ');
            m_arguments.push_back(arguments);
            return true;
        };
        m_previousDesktop = shell::SetMailDesktop(desktop);
    }
    void TearDown() override
    {
        // The real desktop comes back before the base fixture is taken down, because the recording
        // function points at this object.
        shell::SetMailDesktop(m_previousDesktop);
        IssuedCommands::TearDown();
    }
    // The shell's hand-over, as the window installs it.
    static invoicing::TIssuedMailHandOver HandOver()
    {
        return [](const invoicing::TIssuedMail& mail, QString& errorText) {
            shell::TMailMessage message;
            message.Address = mail.Address;
            message.Body = mail.Body;
            message.Attachments = {mail.Attachment};
            QString text;
            const shell::TMailHandOver result = shell::HandMailToClient(message, text);
            errorText = text;
            // Only a plain failure counts as not handed over; any other outcome is a success, even
            // if it brings a text.
            return result != shell::TMailHandOver::Failed;
        };
    }
    invoicing::TIssuedSendResult Send(const std::vector<TIssuedKey>& keys,
                                      const invoicing::TIssuedMailHandOver& handOver = HandOver())
    {
        // The writer's sources are taken from the open datasets, so the position in the header
        // table matters to what is sent when no keys are given.
        invoicing::TSIssuedMail mail(S());
        return mail.Send(keys,
                         invoicing::xml::XmlWriterSourcesOf(S().taVydaneFaktH, S().taVydaneFaktP, *m_ledger,
                                                            m_firma.get(), *m_lsys, *m_shared, nullptr),
                         m_work, m_schema, handOver);
    }
    QString m_work, m_schema;
    QStringList m_started;
    std::vector<QStringList> m_arguments;
    shell::TMailDesktop m_previousDesktop;
};

PELORN_DATA_BOTH_ENGINES(IssuedMail);

// Three marked invoices of two partners: one message per partner, each with
// its own folder, its invoices in one "Faktura.xml" and their numbers under
// "Obsah:" in the body and the zip comment; the position kept.
TEST_P(IssuedMail, MarkedInvoicesGoOneMessagePerPartner)
{
    const auto result = Send({{u"FV08"_s, u"0001"_s}, {u"FV08"_s, u"0002"_s}, {u"FV08"_s, u"0003"_s}});
    EXPECT_TRUE(result.Errors.isEmpty()) << result.Errors.join(u'\n').toStdString();
    EXPECT_EQ(result.Messages, 2);
    ASSERT_EQ(result.Folders.size(), 2);
    // The folders have to differ, since both archives are called Faktura.zip and the second would
    // replace the first.
    EXPECT_NE(result.Folders.at(0), result.Folders.at(1));
    const QString zip1 = QDir(result.Folders.at(0)).filePath(u"Faktura.zip"_s);
    EXPECT_EQ(archive::ZipEntryNames(zip1), (QStringList{u"Faktura.xml"_s, u"XMLDocumentSchema.xsd"_s}));
    EXPECT_EQ(archive::ZipComment(zip1), u"Obsah:\n0001\n0003\n"_s);
    // Both invoices of the partner are in one XML file, so the element of a document appears twice
    // in it.
    EXPECT_EQ(QString::fromUtf8(archive::ReadZipEntry(zip1, u"Faktura.xml"_s)).count(u"<Document>"_s), 2);
    const QString zip2 = QDir(result.Folders.at(1)).filePath(u"Faktura.zip"_s);
    EXPECT_EQ(archive::ZipComment(zip2), u"Obsah:\n0002\n"_s);
    // xdg-email with the absolute path of the attachment and the partner's
    // address as arguments of their own; the partner without an address
    // gets a message without a recipient and the user is told.
    ASSERT_EQ(m_arguments.size(), 2u);
    EXPECT_EQ(m_arguments.at(0), (QStringList{u"--utf8"_s, u"--body"_s, u"Obsah:\n0001\n0003\n"_s, u"--attach"_s,
                                              QFileInfo(zip1).absoluteFilePath(), u"nakup@alfa.test"_s}));
    EXPECT_EQ(m_arguments.at(1), (QStringList{u"--utf8"_s, u"--body"_s, u"Obsah:\n0002\n"_s, u"--attach"_s,
                                              QFileInfo(zip2).absoluteFilePath()}));
    EXPECT_TRUE(m_started.at(0).startsWith(u"xdg-email "_s));
    EXPECT_EQ(result.NoAddress, QStringList{u"P2"_s});
    EXPECT_EQ(result.Notices, QStringList{u"Partner P2 nemá v adresáři zadanou e-mailovou adresu. Doplňte adresáta "
                                          u"zprávy v poštovním programu."_s});
    // Sending goes through the invoices by moving in the table, and has to return to the row the
    // user stood on.
    EXPECT_EQ(S().taVydaneFaktH.FieldByName(u"DoklSCislo"_s)->AsString(), u"0002"_s);
}

// No marked invoice sends the current one; a second send never overwrites the first one's file.
TEST_P(IssuedMail, WithoutMarksTheCurrentInvoiceGoesInAFolderOfItsOwn)
{
    // The list is empty, so the current invoice 0002 is taken each time.
    const auto first = Send({});
    const auto second = Send({});
    ASSERT_EQ(first.Folders.size(), 1);
    ASSERT_EQ(second.Folders.size(), 1);
    EXPECT_NE(first.Folders.front(), second.Folders.front());
    EXPECT_EQ(archive::ZipComment(QDir(first.Folders.front()).filePath(u"Faktura.zip"_s)), u"Obsah:\n0002\n"_s);
    // The first archive is looked for after the second send, when an overwritten or cleared folder
    // would show.
    EXPECT_TRUE(QFile::exists(QDir(first.Folders.front()).filePath(u"Faktura.zip"_s)));
}

// A zip that cannot be written and a hand-over that fails are reported.
TEST_P(IssuedMail, FailuresOfZipAndHandOverAreReported)
{
    // Without the schema the archive cannot be put together. The failure has to stop the message
    // before the mail program is called, which the empty list of arguments proves.
    QFile::remove(m_schema);
    auto result = Send({{u"FV08"_s, u"0001"_s}});
    ASSERT_EQ(result.Errors.size(), 1);
    EXPECT_TRUE(result.Errors.front().startsWith(u"Soubor Faktura.zip se nepodařilo vytvořit: "_s))
        << result.Errors.front().toStdString();
    EXPECT_EQ(result.Messages, 0);
    EXPECT_TRUE(m_arguments.empty());

    QFile schema(m_schema);
    ASSERT_TRUE(schema.open(QIODevice::WriteOnly));
    schema.write("<schema/>");
    // Closed by hand, because the send below reads the file while the variable is still alive and
    // the text could otherwise wait in its buffer.
    schema.close();
    // This hand-over fails with a text of its own. The reported error puts the general sentence
    // before it, and the message is not counted.
    result = Send({{u"FV08"_s, u"0001"_s}}, [](const invoicing::TIssuedMail&, QString& error) {
        error = u"Poštovní program není nainstalován."_s;
        return false;
    });
    EXPECT_EQ(result.Errors, QStringList{u"Zprávu se nepodařilo předat poštovnímu programu: Poštovní program není "
                                         u"nainstalován."_s});
    EXPECT_EQ(result.Messages, 0);
}

// ---- cash receipt, stock state, serial numbers, price list, received items -----------------

TEST_P(IssuedCommands, CashReceiptTakesTheVatDateOnlyInSingleEntry)
{
    const QVariantMap invoice = {{u"DatumSpl"_s, QDate(2008, 3, 1)},
                                 {u"DatumDPH"_s, QDate(2008, 2, 1)},
                                 {u"VarSym"_s, u"42"_s},
                                 {u"DokladS"_s, u"FV080042"_s},
                                 {u"Firma"_s, u"P1"_s}};
    // The values are taken through a function that gives a field by name, so a map can stand for
    // the invoice and no row is stored.
    const auto reader = [&invoice](const QString& name) { return invoice.value(name); };
    for (const bool doubleEntry : {false, true}) {
        QVariantMap values;
        for (const auto& [name, value] : invoicing::CashReceiptValues(reader, doubleEntry))
            values.insert(name, value);
        // Both the issue date and the date of the accounting case come from the due date, 1 March,
        // in either kind of books.
        EXPECT_EQ(values.value(u"KdyVystaveno"_s).toDate(), QDate(2008, 3, 1));
        EXPECT_EQ(values.value(u"KdyUcPripad"_s).toDate(), QDate(2008, 3, 1));
        // With double entry the VAT date stays empty, which reads here as an invalid date whether
        // the value is null or missing.
        EXPECT_EQ(values.value(u"DatumDPH"_s).toDate(), doubleEntry ? QDate() : QDate(2008, 2, 1));
        EXPECT_FALSE(values.value(u"ZpracovatDPH"_s).toBool());
        EXPECT_EQ(values.value(u"DokladS"_s).toString(), u"FV080042"_s);
        EXPECT_EQ(values.value(u"VarSym"_s).toString(), u"42"_s);
    }
}

TEST_P(IssuedCommands, StockStateOfALine)
{
    // The expected stock to issue follows from these three numbers: 10 in stock less 2 blocked and
    // less the minimum of 3 leaves 5.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s),
                                          {u"Mnozstvi"_s, u"Blokace"_s, u"MinMnozstvi"_s}, {10.0, 2.0, 3.0})
                       .where(db::SqlBuilder::equals({u"Sklad"_s, u"PolozkaSkladu"_s}, {u"00001"_s, u"A1"_s})));
    const QStringList lines = invoicing::LineStockState(S(), u"00001"_s, u"A1"_s);
    // The list goes in pairs of a label and its value. The values are padded to one width, so
    // 5.000 has a space before it to line up with 10.000.
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines.at(0), u"Lze vyskladnit"_s);
    EXPECT_EQ(lines.at(1), u" 5.000"_s);
    EXPECT_EQ(lines.at(3), u"10.000"_s);
    // An item missing from the price list gives an empty list and not a list of zeros.
    EXPECT_TRUE(invoicing::LineStockState(S(), u"00001"_s, u"NIC"_s).isEmpty());
}

TEST(IssuedSerialNumbers, CountAndWarrantyEnd)
{
    EXPECT_EQ(invoicing::SerialNumberCount(2, 6), 12);
    // The product 1.6 x 2.4 is 3.84 and the count is 4, so a broken quantity is not cut down to 3.
    EXPECT_EQ(invoicing::SerialNumberCount(1.6, 2.4), 4);
    const QDate issued(2008, 1, 15);
    // The number is taken as months: 24 from 15 January 2008 end on 15 January 2010. From "2 roky"
    // only the leading 2 is used, again as months, which gives 15 March 2008. A text without a
    // leading number, a negative number and an empty text come back unchanged.
    EXPECT_EQ(invoicing::WarrantyEnd(u"24"_s, issued), u"15.1.2010"_s);
    EXPECT_EQ(invoicing::WarrantyEnd(u"doživotní"_s, issued), u"doživotní"_s);
    EXPECT_EQ(invoicing::WarrantyEnd(u"2 roky"_s, issued), u"15.3.2008"_s);
    EXPECT_EQ(invoicing::WarrantyEnd(u"-6"_s, issued), u"-6"_s);
    EXPECT_EQ(invoicing::WarrantyEnd(QString(), issued), QString());
}

// New numbers are appended, numbers entered again for the line keep their
// records; a failure in the middle leaves the register as it was.
TEST_P(IssuedCommands, SerialNumbersOfALineInOneUnit)
{
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s), {u"ZarukaProdej"_s}, {u"24"_s})
                       .where(db::SqlBuilder::equals({u"Sklad"_s, u"PolozkaSkladu"_s}, {u"00001"_s, u"A1"_s})));
    Header(u"FV08"_s, u"0042"_s, u"F"_s);
    // There is no condition, as this is the only header stored. The warranty is counted from this
    // issue date.
    m_shared->exec(
        db::SqlBuilder::update(m_shared->requireTable(u"SVFH.DB"_s), {u"KdyVyhotUD"_s}, {QDate(2008, 1, 15)}));
    // The first item is tied to the stock item whose warranty was set above; its numbers are then
    // found by the store and the item code.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SVFP.DB"_s), {u"Sklad"_s, u"PolozkaSkladu"_s},
                                          {u"00001"_s, u"A1"_s})
                       .where(db::SqlBuilder::equals({u"Klic"_s}, {1})));
    // S-7 is in the register from before, with no issued document. It has to be filled in and not
    // stored a second time.
    Insert(u"SVYRCIS.DB"_s, {u"Klic"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"VyrCislo"_s},
           {7, u"00001"_s, u"A1"_s, u"S-7"_s});
    QString error;
    invoicing::SetSerialNumberHook([](int index) {
        if (index == 1)
            throw std::runtime_error("Zápis selhal.");
    });
    // The second value of each pair is the key of the record, with 0 for a number that has none
    // yet.
    EXPECT_FALSE(
        invoicing::StoreLineSerialNumbers(S(), {u"FV08"_s, u"0042"_s}, 1, {{u"S-7"_s, 7}, {u"S-8"_s, 0}}, error));
    EXPECT_EQ(error, u"Zápis selhal."_s);
    // The new number was not left behind, and the check below shows that the record changed before
    // the failure was put back too.
    EXPECT_EQ(Count(u"SVYRCIS.DB"_s), 1);
    EXPECT_EQ(Value(u"SVYRCIS.DB"_s, u"DokladV"_s, {u"Klic"_s}, {7}).toString(), QString());
    invoicing::SetSerialNumberHook({});
    // In the first round S-8 is new and gets the key 8, next after 7. In the second it comes with
    // that key, so its record is updated and the count stays at 2.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(invoicing::StoreLineSerialNumbers(S(), {u"FV08"_s, u"0042"_s}, 1,
                                                      {{u"S-7"_s, 7}, {u"S-8"_s, round == 0 ? 0 : 8}}, error))
            << error.toStdString();
        EXPECT_EQ(Count(u"SVYRCIS.DB"_s), 2);
    }
    for (const int klic : {7, 8}) {
        EXPECT_EQ(Value(u"SVYRCIS.DB"_s, u"DokladV"_s, {u"Klic"_s}, {klic}).toString(), u"FV080042"_s);
        EXPECT_EQ(Value(u"SVYRCIS.DB"_s, u"KlicPolV"_s, {u"Klic"_s}, {klic}).toInt(), 1);
        // The 24 months of the stock item from the issue date of 15 January 2008, stored as text.
        EXPECT_EQ(Value(u"SVYRCIS.DB"_s, u"ZarukaDoV"_s, {u"Klic"_s}, {klic}).toString(), u"15.1.2010"_s);
    }
    EXPECT_EQ(Value(u"SVYRCIS.DB"_s, u"VyrCislo"_s, {u"Klic"_s}, {8}).toString(), u"S-8"_s);

    // The dialog's endings: confirmed, or fewer numbers than pieces with a
    // new one after the question.
    EXPECT_TRUE(invoicing::SerialNumbersConfirmed(1, {}));
    // False without any question, as S-7 has a record already. A new number, with the key 0,
    // brings the question, and then the answer decides.
    EXPECT_FALSE(invoicing::SerialNumbersConfirmed(2, {{u"S-7"_s, 7}}));
    EXPECT_TRUE(m_boxes.shown.isEmpty());
    m_boxes.answers = {IDYES, IDNO};
    EXPECT_TRUE(invoicing::SerialNumbersConfirmed(2, {{u"S-9"_s, 0}}));
    EXPECT_FALSE(invoicing::SerialNumbersConfirmed(2, {{u"S-9"_s, 0}}));
    ASSERT_EQ(m_boxes.shown.size(), 2);
    EXPECT_EQ(m_boxes.shown.front(),
              u"Seznam výrobních čísel: Zadaný počet výrobních čísel neodpovídá počtu "
              u"položek.\r\nChcete je přesto uložit do seznamu výrobních čísel"_s);
}

TEST_P(IssuedCommands, PriceListItemFromALine)
{
    invoicing::TPriceListLine line;
    line.Agenda = u"VF"_s;
    line.Sklad = u"00001"_s;
    line.PolozkaSkladu = u"A1"_s;
    line.Text = u"Jiný název"_s;
    line.TypPolozky = u"Z"_s;
    line.JednCena = 80;
    line.SazbaDPH = 21;
    QString message;
    // The line is complete, so this refusal comes only from the code A1 being in the price list
    // already.
    EXPECT_FALSE(invoicing::CreatePriceListItemFromLine(S(), line, message));
    EXPECT_EQ(message, u"Položka již existuje v ceníku, změňte označení skladové položky."_s);
    line.TypPolozky.clear();
    line.PolozkaSkladu = u"N9"_s;
    // The code is new now, but the type of the item was cleared, so the needed data are not
    // complete.
    EXPECT_FALSE(invoicing::CreatePriceListItemFromLine(S(), line, message));
    EXPECT_EQ(message, u"Nejsou vyplněny potřebné údaje pro zápis do ceníku."_s);
    line.TypPolozky = u"Z"_s;
    EXPECT_TRUE(invoicing::CreatePriceListItemFromLine(S(), line, message));
    EXPECT_EQ(message, u"Položka byla vytvořena v ceníku"_s);
    // The price of the line becomes the purchase price of the new item.
    EXPECT_DOUBLE_EQ(
        Value(u"SCENIK.DB"_s, u"NakupniCena"_s, {u"Sklad"_s, u"PolozkaSkladu"_s}, {u"00001"_s, u"N9"_s}).toDouble(),
        80.0);
}

// The lines of a received invoice after the issued invoice's own; a
// failure in the middle copies none.
TEST_P(IssuedCommands, ItemsOfAReceivedInvoiceAllOrNone)
{
    Header(u"FV08"_s, u"0042"_s, u"F"_s);
    Insert(u"SPFH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"TypDokladu"_s, u"Mena"_s},
           {u"FP"_s, u"0001"_s, u"FP0001"_s, u"F"_s, u"CZK"_s});
    // Bases and VAT are left out of the source lines, so the amounts checked at the end have to be
    // computed while copying.
    const QStringList f = {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s,     u"Text"_s,
                           u"Mnozstvi"_s,  u"Jednotka"_s,   u"JednCena"_s, u"SazbaDPH"_s};
    Insert(u"SPFP.DB"_s, f, {u"FP"_s, u"0001"_s, 1, u"Papír"_s, 5.0, u"bal"_s, 100.0, 21.0});
    Insert(u"SPFP.DB"_s, f, {u"FP"_s, u"0001"_s, 2, u"Toner"_s, 1.0, u"ks"_s, 900.0, 21.0});
    S().taVydaneFaktH.Refresh();
    const QStringList before = Items(u"FV08"_s, u"0042"_s);
    // The failure comes at the second line, counted from 0, when the first has already been dealt
    // with.
    invoicing::SetCopyItemsHook([](int index) {
        if (index == 1)
            throw std::runtime_error("Zápis selhal.");
    });
    QString error;
    EXPECT_FALSE(invoicing::CopyReceivedInvoiceItems(S(), {u"FP"_s, u"0001"_s}, {u"FV08"_s, u"0042"_s}, error));
    EXPECT_EQ(error, u"Zápis selhal."_s);
    EXPECT_EQ(Items(u"FV08"_s, u"0042"_s), before);
    invoicing::SetCopyItemsHook({});
    ASSERT_TRUE(invoicing::CopyReceivedInvoiceItems(S(), {u"FP"_s, u"0001"_s}, {u"FV08"_s, u"0042"_s}, error))
        << error.toStdString();
    const QStringList after = Items(u"FV08"_s, u"0042"_s);
    ASSERT_EQ(after.size(), 4);
    // The source lines have the keys 1 and 2, like the invoice's own, so they need new ones to
    // follow after them. Only the start of the text is compared: 5 x 100 = 500 and 1 x 900 = 900,
    // with the VAT left open.
    EXPECT_TRUE(after.at(2).startsWith(u"Papír|5|100|500|"_s)) << after.at(2).toStdString();
    EXPECT_TRUE(after.at(3).startsWith(u"Toner|1|900|900|"_s)) << after.at(3).toStdString();
}

}  // namespace

namespace {

// The stock issue note and the order of an invoice are found by their
// designation; a deleted one gives the warning with its designation.
TEST_P(IssuedCommands, LinkedDocumentsOfAnInvoice)
{
    Insert(u"SKLOPERH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"TypDokladu"_s},
           {u"SV"_s, u"1"_s, u"SV1"_s, u"V"_s});
    Insert(u"SOBJH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"TypDokladu"_s},
           {u"OP"_s, u"0001"_s, u"OP0001"_s, u"O"_s});
    // The rows above were stored by SQL. A table already open has to be read again to see them,
    // and a closed one only has to be opened.
    S().taSklOperH.Active() ? S().taSklOperH.Refresh() : S().taSklOperH.Open();
    S().taObjH.Active() ? S().taObjH.Refresh() : S().taObjH.Open();
    QString warning;
    EXPECT_TRUE(invoicing::LocateLinkedDocument(S(), invoicing::TIssuedLinked::StockIssue, u"SV1"_s, warning));
    // Besides returning true the search leaves the dataset on the document found, where a window
    // can show it.
    EXPECT_EQ(S().taSklOperH.FieldByName(u"DokladS"_s)->AsString(), u"SV1"_s);
    EXPECT_TRUE(invoicing::LocateLinkedDocument(S(), invoicing::TIssuedLinked::Order, u"OP0001"_s, warning));
    EXPECT_EQ(S().taObjH.FieldByName(u"DokladS"_s)->AsString(), u"OP0001"_s);
    // No row has this designation. The warning is written only on a failure, so one text can serve
    // all the calls.
    EXPECT_FALSE(invoicing::LocateLinkedDocument(S(), invoicing::TIssuedLinked::StockIssue, u"SV9"_s, warning));
    EXPECT_EQ(warning, u"Odpovídající doklad SV9 nebyl nalezen."_s);
}

// The order's items are loaded only after the question, whose default is No.
TEST_P(IssuedCommands, OrderItemsOnlyAfterTheQuestion)
{
    Header(u"FV08"_s, u"0042"_s, u"F"_s);
    S().taVydaneFaktH.Refresh();
    // The items would go to the current invoice, as the call gets only the designation of the
    // order.
    ASSERT_TRUE(S().taVydaneFaktH.Locate(u"DoklSRada;DoklSCislo"_s, QVariant(QVariantList{u"FV08"_s, u"0042"_s})));
    const QStringList before = Items(u"FV08"_s, u"0042"_s);
    // No answer was scripted for the box, so the question ends with its default and the invoice
    // keeps its own items.
    EXPECT_FALSE(invoicing::LoadOrderItems(S(), u"OP0001"_s));
    EXPECT_EQ(m_boxes.shown, QStringList{u"Fakturace: Chcete naplnit položky faktury položkami vybrané objednávky"_s});
    EXPECT_EQ(Items(u"FV08"_s, u"0042"_s), before);
}

}  // namespace
