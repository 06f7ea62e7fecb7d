/*
 * Checks the starting data of new companies in two stages: first the rows StartingData returns for
 * a kind and year, without a database, then the image databases BuildStartingDataImages fills from
 * them. The plain tests look up cells through Table and Value and compare accounts, columns and
 * VAT types across tables. The fixture below makes the common image and has the starting data laid
 * over it. Its test opens the images, creates two companies from them and runs the build again.
 * StartingData also supplies the expected values for the images, so both stages lean on the same
 * source.
 */
#include "ledger/data/QLStartingData.h"

#include "data/tables/MakeTables.h"
#include "data/DataTestSupport.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QboAccessRights.h"
#include "ledger/data/DataModL.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Storage.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace pelorn;
using namespace pelorn::ledger;
using namespace Qt::Literals::StringLiterals;

namespace {

// Returns a reference into the caller's vector, so the vector must outlive it; a temporary lasts
// just to the end of its expression. Case is ignored, as the names are written both like
// "Lrozvrh.DB" and "LSloupce.DB".
const TStartingTable& Table(const std::vector<TStartingTable>& tables, const QString& name)
{
    for (const auto& t : tables)
        if (t.tableName.compare(name, Qt::CaseInsensitive) == 0)
            return t;
    // Records a failure without stopping the test and hands back an empty table, so the lookups
    // that follow find no rows instead of reading a bad reference. It is static because a
    // reference to it is returned.
    ADD_FAILURE() << "no table " << name.toStdString();
    static const TStartingTable none;
    return none;
}

// The value of a field in the row whose key field holds key; invalid when
// there is no such row.
QVariant Value(const TStartingTable& table, const QString& keyField, const QString& key, const QString& field)
{
    for (const auto& row : table.rows) {
        // Each row has its own list of fields. If the key field is not in it, indexOf gives -1 and
        // value() an invalid variant, which reads as an empty string and does not match a key with
        // text.
        if (row.values.value(row.fields.indexOf(keyField)).toString() == key) {
            const auto at = row.fields.indexOf(field);
            // A row that exists but does not set the field gives an empty string, while a missing
            // row gives an invalid variant, so a caller can tell the two apart.
            return at < 0 ? QVariant(u""_s) : row.values.at(at);
        }
    }
    return {};
}

}  // namespace

TEST(StartingData, EveryKindAndYearIsConsistent)
{
    // The years 0 and 2010 have no data of their own and exercise the fallback to the newest set.
    // Eight kinds with four years make 32 combinations.
    for (const char* kind : {"J", "C", "P", "N", "R", "V", "H", "X"})
        for (int year : {0, 2007, 2008, 2010}) {
            const QStringList errors = CheckStartingData(QString::fromLatin1(kind), year);
            EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
        }
}

TEST(StartingData, DoubleEntryHasTheChartClassesAndVatAccounts)
{
    const auto tables = StartingData(u"P"_s, 2008);
    const TStartingTable& rozvrh = Table(tables, u"Lrozvrh.DB"_s);
    EXPECT_GT(rozvrh.rows.size(), 200u);
    struct Account {
        const char* ucet;
        const char* typ;
    };
    // The first element names its type so that the compiler can deduce the list; the shorter ones
    // convert to it.
    for (const Account& a : {Account{"211", "A"},
                             {"321", "P"},
                             {"343", "R"},
                             {"504", "N"},
                             {"604", "V"},
                             {"701", "Z"},
                             {"702", "Z"},
                             {"710", "Z"},
                             {"411", "P"}}) {
        EXPECT_EQ(Value(rozvrh, u"Ucet"_s, QString::fromLatin1(a.ucet), u"TypUctu"_s).toString(),
                  QString::fromLatin1(a.typ))
            << a.ucet;
        // For these three-digit accounts SU repeats the account number, so 211 has SU 211.
        EXPECT_EQ(Value(rozvrh, u"Ucet"_s, QString::fromLatin1(a.ucet), u"SU"_s).toString(),
                  QString::fromLatin1(a.ucet));
    }
    EXPECT_TRUE(Value(rozvrh, u"Ucet"_s, u"311"_s, u"Saldokontni"_s).toBool());
    EXPECT_FALSE(Value(rozvrh, u"Ucet"_s, u"513"_s, u"Danovy"_s).toBool());
    // Compared with a real zero, so a turnover left unset would fail: an invalid variant does not
    // equal 0.0.
    EXPECT_EQ(Value(rozvrh, u"Ucet"_s, u"211"_s, u"ObratMD"_s), QVariant(0.0));
    EXPECT_EQ(Table(tables, u"Ltridy.DB"_s).rows.size(), 8u);

    const TStartingTable& sdph = Table(tables, u"Lsdph.DB"_s);
    EXPECT_EQ(Value(sdph, u"TypDPH"_s, u"UT"_s, u"ERadekDanZ"_s).toString(), u"1"_s);
    EXPECT_EQ(Value(sdph, u"TypDPH"_s, u"UT"_s, u"ERadekDanS"_s).toString(), u"2"_s);
    EXPECT_EQ(Value(sdph, u"TypDPH"_s, u"PT"_s, u"ERadekZakladZ"_s).toString(), u"40"_s);
    // PEZ is entered on two rows, 3 in ERadekDanZ and 44 in ERadekDanZx, and therefore also needs
    // the counter account checked below.
    EXPECT_EQ(Value(sdph, u"TypDPH"_s, u"PEZ"_s, u"ERadekDanZ"_s).toString(), u"3"_s);
    EXPECT_EQ(Value(sdph, u"TypDPH"_s, u"PEZ"_s, u"ERadekDanZx"_s).toString(), u"44"_s);
    EXPECT_EQ(Value(sdph, u"TypDPH"_s, u"PEZ"_s, u"UcetProtiDPHz"_s).toString(), u"343"_s);
    EXPECT_EQ(Value(sdph, u"TypDPH"_s, u"UEZ"_s, u"ERadekZaklad0"_s).toString(), u"20"_s);
    EXPECT_TRUE(Value(sdph, u"TypDPH"_s, u"PTK"_s, u"Kraceni"_s).toBool());
    // Columns belong to single entry; in the double-entry book the chart takes their place.
    EXPECT_TRUE(Table(tables, u"LSloupce.DB"_s).rows.empty());

    const TStartingTable& druhy = Table(tables, u"Ldruhy.DB"_s);
    // Ties the kinds to the rows checked above: TRZ credits account 604, and FAP takes the VAT
    // type PT with its row 40.
    EXPECT_EQ(Value(druhy, u"Druh"_s, u"TRZ"_s, u"UcetD"_s).toString(), u"604"_s);
    EXPECT_EQ(Value(druhy, u"Druh"_s, u"FAP"_s, u"TypDPH"_s).toString(), u"PT"_s);
}

TEST(StartingData, YearsDifferWhereTheLawChanged)
{
    // From 2008 the entrepreneur's own insurance is no tax expense.
    const auto je2007 = StartingData(u"J"_s, 2007);
    const auto je2008 = StartingData(u"J"_s, 2008);
    // In single entry the change shows as another column for the same kind: POJP goes to 22 in
    // 2007 and to 27 in 2008.
    EXPECT_EQ(Value(Table(je2007, u"Ldruhy.DB"_s), u"Druh"_s, u"POJP"_s, u"Sloupec"_s).toString(), u"22"_s);
    EXPECT_EQ(Value(Table(je2008, u"Ldruhy.DB"_s), u"Druh"_s, u"POJP"_s, u"Sloupec"_s).toString(), u"27"_s);
    // In double entry the same kind of change shows in the chart: account 526 stays but loses its
    // Danovy flag.
    EXPECT_TRUE(Value(Table(StartingData(u"P"_s, 2007), u"Lrozvrh.DB"_s), u"Ucet"_s, u"526"_s, u"Danovy"_s).toBool());
    EXPECT_FALSE(Value(Table(StartingData(u"P"_s, 2008), u"Lrozvrh.DB"_s), u"Ucet"_s, u"526"_s, u"Danovy"_s).toBool());

    // Any other year takes the newest data.
    const auto je2010 = StartingData(u"J"_s, 2010);
    EXPECT_EQ(Value(Table(je2010, u"Ldruhy.DB"_s), u"Druh"_s, u"POJP"_s, u"Sloupec"_s).toString(), u"27"_s);
    // The two years must first be shown to have different rates. Otherwise the equality of 2010
    // and 2008 below would not tell which set was taken.
    EXPECT_NE(Value(Table(je2008, u"Lmeny.DB"_s), u"Mena"_s, u"EUR"_s, u"Kurz"_s),
              Value(Table(je2007, u"Lmeny.DB"_s), u"Mena"_s, u"EUR"_s, u"Kurz"_s));
    EXPECT_EQ(Value(Table(je2010, u"Lmeny.DB"_s), u"Mena"_s, u"EUR"_s, u"Kurz"_s),
              Value(Table(je2008, u"Lmeny.DB"_s), u"Mena"_s, u"EUR"_s, u"Kurz"_s));
}

// The kind proposed for paying an invoice settles the account the invoice
// was posted to; an advance invoice is never posted, so its payment goes
// straight to the company's account of advances.
TEST(StartingData, InvoicePaymentKindsSettleTheInvoices)
{
    // Either invoiceKind or advances is set, never both: the first for an invoice that is posted,
    // the second for an advance invoice.
    struct Case {
        const char* setting;      // LFIRMA field
        const char* invoiceKind;  // the kind the invoice itself posts with, or none
        const char* advances;     // LFIRMA field of the advances' account, or none
        const char* direction;    // of the payment
    };
    // Issued invoices are paid by a receipt, P, and received ones by an expense, V.
    const Case cases[] = {{"DruhFAV", "FAV", nullptr, "P"},
                          {"DruhZFAV", nullptr, "UcetZalohyPrijate", "P"},
                          {"DruhFAP", "FAP", nullptr, "V"},
                          {"DruhZFAP", nullptr, "UcetZalohyPoskytnute", "V"}};
    for (const char* book : {"P", "J", "C"}) {
        const auto tables = StartingData(QString::fromLatin1(book), 2008);
        const TStartingTable& firma = Table(tables, u"LFirma.DB"_s);
        const TStartingTable& druhy = Table(tables, u"Ldruhy.DB"_s);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(book) + " " + c.setting);
            // The settings are a single row; its currency CZK serves as the key to find it by.
            const QString kind = Value(firma, u"Mena"_s, u"CZK"_s, QString::fromLatin1(c.setting)).toString();
            ASSERT_FALSE(kind.isEmpty());
            EXPECT_EQ(Value(druhy, u"Druh"_s, kind, u"SmerPlatby"_s).toString(), QString::fromLatin1(c.direction));
            // The single-entry books J and C are held to the payment direction and go no further,
            // since they have no accounts to settle.
            if (QString::fromLatin1(book) != u"P"_s)
                continue;
            // An invoice and its payment meet on opposite sides of one account. For DruhFAV the
            // payment is a receipt, so the account FAV debits in UcetMD must be the one the
            // payment kind credits in UcetD. For DruhFAP the sides swap: FAP credits UcetD and the
            // payment debits UcetMD.
            const bool receipt = QString::fromLatin1(c.direction) == u"P"_s;
            const QString invoiceSide = receipt ? u"UcetMD"_s : u"UcetD"_s;
            const QString paymentSide = receipt ? u"UcetD"_s : u"UcetMD"_s;
            const QString settled =
                c.invoiceKind ? Value(druhy, u"Druh"_s, QString::fromLatin1(c.invoiceKind), invoiceSide).toString()
                              : Value(firma, u"Mena"_s, u"CZK"_s, QString::fromLatin1(c.advances)).toString();
            // Without this, two empty accounts would compare as equal and the settlement would
            // seem to hold.
            ASSERT_FALSE(settled.isEmpty());
            EXPECT_EQ(Value(druhy, u"Druh"_s, kind, paymentSide).toString(), settled);
        }
    }
}

// A paid advance with VAT posts its VAT between the account of VAT on
// advances and the VAT account, and the settlement of the advance moves it
// between that account and the advance account. The account of VAT on
// advances is therefore an account of the chart that is neither a VAT
// account nor the advance account (the internal clearing account): never one
// account on both sides of either line.
TEST(StartingData, AdvanceVatMovesBetweenTheAdvanceAndTheVatAccounts)
{
    // One direction of advances: received ones are held against the VAT types whose Plneni is U,
    // given ones against those with P.
    struct Side {
        const char* vatOnAdvances;  // LFIRMA field
        const char* advances;       // LFIRMA field of the advances' account
        const char* plneni;         // the VAT types whose VAT account is the other side
    };
    // The double-entry kinds; the single-entry ones have no chart to take these accounts from.
    for (const char* book : {"P", "N", "R", "V"}) {
        const auto tables = StartingData(QString::fromLatin1(book), 2008);
        const TStartingTable& firma = Table(tables, u"LFirma.DB"_s);
        const TStartingTable& sdph = Table(tables, u"Lsdph.DB"_s);
        // A field the row does not carry reads as empty, just like a blank one, and padding is
        // trimmed so that codes compare exactly.
        const auto text = [](const TStartingRow& row, const QString& field) {
            return row.values.value(row.fields.indexOf(field)).toString().trimmed();
        };
        for (const Side& s :
             {Side{"Filler1", "UcetZalohyPrijate", "U"}, Side{"Filler2", "UcetZalohyPoskytnute", "P"}}) {
            SCOPED_TRACE(std::string(book) + " " + s.vatOnAdvances);
            const QString account = Value(firma, u"Mena"_s, u"CZK"_s, QString::fromLatin1(s.vatOnAdvances)).toString();
            // An empty account would differ from every VAT account and from the advance account,
            // so it is ruled out first.
            EXPECT_FALSE(account.isEmpty());
            EXPECT_NE(account, Value(firma, u"Mena"_s, u"CZK"_s, QString::fromLatin1(s.advances)).toString());
            EXPECT_EQ(account, Value(firma, u"Mena"_s, u"CZK"_s, u"UcetVnitrniZuctovani"_s).toString());
            // Counts the VAT accounts really compared. If no type matched Plneni, or none had an
            // account, the loop would check nothing and still pass.
            int vatTypes = 0;
            for (const TStartingRow& row : sdph.rows) {
                if (text(row, u"Plneni"_s) != QString::fromLatin1(s.plneni))
                    continue;
                // Each type can have a VAT account in either field; one without an account has no
                // other side to collide with.
                for (const QString& field : {u"UcetDPHz"_s, u"UcetDPHs"_s}) {
                    const QString vat = text(row, field);
                    if (vat.isEmpty())
                        continue;
                    ++vatTypes;
                    EXPECT_NE(vat, account) << text(row, u"TypDPH"_s).toStdString();
                }
            }
            EXPECT_GT(vatTypes, 0);
        }
    }
}

TEST(StartingData, SingleEntryAndHouseholdKeepColumnsWithoutChart)
{
    // What sets the kinds without a chart apart: whether they have VAT types, and what the cash
    // series PO is called.
    struct Case {
        const char* kind;
        bool vatTypes;
        const char* cashName;
    };
    for (const Case& c :
         {Case{"J", true, "Pokladna"}, {"C", true, "Pokladna"}, {"H", false, "Hotovost"}, {"X", false, "Hotovost"}}) {
        SCOPED_TRACE(c.kind);
        const auto tables = StartingData(QString::fromLatin1(c.kind), 2008);
        // The reverse of the double-entry book: chart and classes are empty, and the columns are
        // filled.
        EXPECT_TRUE(Table(tables, u"Lrozvrh.DB"_s).rows.empty());
        EXPECT_TRUE(Table(tables, u"Ltridy.DB"_s).rows.empty());
        EXPECT_FALSE(Table(tables, u"LSloupce.DB"_s).rows.empty());
        EXPECT_EQ(!Table(tables, u"Lsdph.DB"_s).rows.empty(), c.vatTypes);
        EXPECT_EQ(Value(Table(tables, u"Ldoklady.DB"_s), u"Rada"_s, u"PO"_s, u"Nazev"_s).toString(),
                  QString::fromUtf8(c.cashName));
        // J and C have VAT types but no chart, so these may not name an account. For H and X the
        // table is empty and the loop has nothing to check.
        for (const auto& row : Table(tables, u"Lsdph.DB"_s).rows)
            EXPECT_TRUE(row.values.value(row.fields.indexOf(u"UcetDPHz"_s)).toString().isEmpty());
    }
}

namespace {

// A fresh installation whose common new-company image holds the tables the
// reference build makes, then the starting data laid over the images.
class NewCompanyFromImages : public data::test::ProgramDataTest {
protected:
    // Builds the common image from the table makers first, because the starting data is laid over
    // existing tables. Neither part may report a failure before the build starts.
    void SetUp() override
    {
        ProgramDataTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const QString common = data::NewFirmaCommonImageDir();
        QStringList failures;
        {
            // The block ends the life of both databases before BuildStartingDataImages works with
            // the same files.
            db::Database local(u"ObrazL"_s);
            local.setOptions(Creating());
            local.setPath(db::storageFile(db::StoragePart::CompanyLocal, common));
            local.open();
            tables::MakeTablesLsys(local, {}, &failures);
            db::Database shared(u"ObrazS"_s);
            shared.setOptions(Creating());
            shared.setPath(db::storageFile(db::StoragePart::CompanyShared, common));
            shared.open();
            // The makers share one signature, so they fill the same shared database in turn and
            // add their failures to one list.
            for (auto maker : {&tables::MakeTablesL, &tables::MakeTablesC, &tables::MakeTablesK, &tables::MakeTablesS,
                               &tables::MakeTablesM})
                maker(shared, {}, &failures);
        }
        ASSERT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
        BuildStartingDataImages();
    }
    void TearDown() override
    {
        // The shared parts that networked companies left on the server.
        if (!IsSkipped() && GetParam() == data::test::Engine::Postgres) {
            // F1 and F2 are the folders the test gives its two companies; a further networked
            // company would have to be added here. The drop tolerates a missing schema, as just
            // the double-entry company F2 gets one. It runs before the base's TearDown because it
            // needs the program database.
            const QString program = programDb().serverSchema();
            for (const QString& name : {u"F1"_s, u"F2"_s})
                programDb().exec(u"drop schema if exists "_s +
                                 db::quoteIdentifier(data::FirmaServerSchema(name, program)) + u" cascade"_s);
        }
        ProgramDataTest::TearDown();
    }
    static db::DatabaseOptions Creating()
    {
        // Turns on creation for the images SetUp makes; Open below keeps the default options.
        db::DatabaseOptions options = db::Database::defaultOptions();
        options.create = true;
        return options;
    }
    static std::unique_ptr<db::Database> Open(db::StoragePart part, const QString& dir)
    {
        // The caller owns the returned database and keeps it open for as long as it holds the
        // pointer.
        auto database = std::make_unique<db::Database>(part == db::StoragePart::CompanyLocal ? u"L"_s : u"S"_s);
        database->setPath(db::storageFile(part, dir));
        database->open();
        return database;
    }
    // Rows of "from" whose field names a value missing in "to"'s key field.
    static qint64 Dangling(db::Database& database, const QString& from, const QString& field, const QString& to,
                           const QString& key)
    {
        // A null and an empty field both mean "no reference" and are left out. A kind with TypDPH
        // 'PT' is counted if no VAT type PT exists, and one without a type never is. The names are
        // filled in by a single arg call, so text already inserted is not searched for further
        // placeholders.
        const QString sql =
            u"select count(*) from %1 f where coalesce(f.%2, '') <> '' and not exists "
            u"(select 1 from %3 t where t.%4 = f.%2)"_s.arg(
                db::quoteIdentifier(database.requireTable(from)), db::quoteIdentifier(field),
                db::quoteIdentifier(database.requireTable(to)), db::quoteIdentifier(key));
        return database.scalar(sql).toLongLong();
    }
};

}  // namespace

namespace {

// The image a company of that kind and year is made from: the last of the
// year's, the kind's and the common image that holds a shared database.
QString ImageOf(const QString& kind, int year)
{
    // The most specific image comes first. For P and 2007 the year's own image is taken if it is
    // there; 2011 has none, so the kind's image answers with the newest data.
    for (const QString& dir : {data::NewFirmaYearImageDir(kind, year), data::NewFirmaImageDir(kind)})
        if (QFileInfo::exists(db::storageFile(db::StoragePart::CompanyShared, dir)))
            return dir;
    return data::NewFirmaCommonImageDir();
}

}  // namespace

TEST_P(NewCompanyFromImages, EveryKindAndYearOpensReadyToBook)
{
    // The expected result of one receipt per kind. The companies created further down pick their
    // cases by position in the array, so its order matters.
    struct Case {
        const char* kind;
        bool doubleEntry;
        const char* druh;     // a receipt kind
        const char* account;  // its credit account (double entry) or its column
    };
    const Case cases[] = {
        {"J", false, "TRZ", "09"},  {"C", false, "CLP", "11"},  {"P", true, "TRZ", "604"},  {"N", true, "TRS", "602"},
        {"R", true, "UROK", "662"}, {"V", true, "PRIO", "648"}, {"H", false, "MZDA", "09"},
    };
    // The agendas sit in the local part, which is checked once, from the common image.
    const auto local = Open(db::StoragePart::CompanyLocal, data::NewFirmaCommonImageDir());
    EXPECT_EQ(local->rowCount(local->requireTable(u"Lagendy.DB"_s)), 10);
    // The wizard offers the years found among the images: every year with
    // starting data, the newest one included.
    for (const Case& c : cases)
        EXPECT_EQ(data::TBoFirmy::StartingDataYears(QString::fromLatin1(c.kind)), (QList<int>{2007, 2008})) << c.kind;
    // 2007 has starting data of its own, while 2011 lies past the newest year and has to fall
    // back.
    for (const Case& c : cases)
        for (int year : {2007, 2011}) {
            const QString kind = QString::fromLatin1(c.kind);
            SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(year));
            const auto shared = Open(db::StoragePart::CompanyShared, ImageOf(kind, year));
            db::Database& s = *shared;
            EXPECT_EQ(s.rowCount(s.requireTable(u"LFirma.DB"_s)), 1);
            EXPECT_EQ(s.rowCount(s.requireTable(u"Lmeny.DB"_s)), 4);
            // Also covers the tables a kind leaves empty: double entry has no columns and a
            // household no VAT types, so zero then means that no kind of posting refers to one.
            EXPECT_EQ(Dangling(s, u"Ldruhy.DB"_s, u"TypDPH"_s, u"Lsdph.DB"_s, u"TypDPH"_s), 0);
            EXPECT_EQ(Dangling(s, u"Ldruhy.DB"_s, u"Sloupec"_s, u"LSloupce.DB"_s, u"Sloupec"_s), 0);
            EXPECT_EQ(s.rowCount(s.requireTable(u"Lrozvrh.DB"_s)) > 0, c.doubleEntry);
            // A company that keeps stock starts with the warehouse's three
            // warehouses and standard movement types, among them the
            // opening state after a closing; a household keeps no stock.
            const bool stock = kind != u"H"_s;
            EXPECT_EQ(s.rowCount(s.requireTable(u"SSKLADY.DB"_s)), stock ? 3 : 0);
            EXPECT_EQ(s.rowCount(s.requireTable(u"STYPPOH.DB"_s)), stock ? 13 : 0);
            // The one row of warehouse parameters names the transfer and
            // inventory types of every item type, each a standard type.
            EXPECT_EQ(s.rowCount(s.requireTable(u"SPARAMSKL.DB"_s)), stock ? 1 : 0);
            // Four prefixes with eight letters make 32 fields, such as SPTypPZ or IVTypPN.
            for (const QString& prefix : {u"SPTypP"_s, u"SVTypP"_s, u"IPTypP"_s, u"IVTypP"_s})
                for (const QChar letter : u"ZMVPOLSN"_s) {
                    const QString field = prefix + letter;
                    EXPECT_EQ(Dangling(s, u"SPARAMSKL.DB"_s, field, u"STYPPOH.DB"_s, u"TypPohybu"_s), 0)
                        << field.toStdString();
                    // Dangling passes over empty fields, so it alone would accept a blank
                    // parameter. This count demands that the one row fills the field; a household
                    // has no row and gives 0.
                    EXPECT_EQ(
                        s.scalar(u"select count(*) from "_s + db::quoteIdentifier(s.requireTable(u"SPARAMSKL.DB"_s)) +
                                 u" where "_s + db::quoteIdentifier(field) + u" <> ''"_s)
                            .toLongLong(),
                        stock ? 1 : 0)
                        << field.toStdString();
                }
            if (stock) {
                // The loop shows that the types exist, not that they are the right ones, so two
                // fields are also compared by value.
                EXPECT_EQ(s.scalar(u"select SPTypPZ from "_s + db::quoteIdentifier(s.requireTable(u"SPARAMSKL.DB"_s)))
                              .toString(),
                          u"PRP"_s);
                EXPECT_EQ(s.scalar(u"select IVTypPN from "_s + db::quoteIdentifier(s.requireTable(u"SPARAMSKL.DB"_s)))
                              .toString(),
                          u"INVMZ"_s);
                // The flags are part of the condition: if PocStav or Prijem were not set on PSPMR,
                // no row would be found and the name would not match.
                EXPECT_EQ(s.scalar(u"select Nazev from "_s + db::quoteIdentifier(s.requireTable(u"STYPPOH.DB"_s)) +
                                       u" where TypPohybu = ? and PocStav = ? and Prijem = ?"_s,
                                   {u"PSPMR"_s, true, true}),
                          QVariant(u"Počáteční stav po uzávěrce"_s));
            }
            if (c.doubleEntry) {
                // Both sides of each kind, the VAT accounts with their counter accounts, and the
                // accounts of the series have to exist in the chart, or a first posting would name
                // an unknown account.
                for (const char* field : {"UcetMD", "UcetD"})
                    EXPECT_EQ(Dangling(s, u"Ldruhy.DB"_s, QString::fromLatin1(field), u"Lrozvrh.DB"_s, u"Ucet"_s), 0);
                for (const char* field : {"UcetDPHz", "UcetDPHs", "UcetProtiDPHz", "UcetProtiDPHs"})
                    EXPECT_EQ(Dangling(s, u"Lsdph.DB"_s, QString::fromLatin1(field), u"Lrozvrh.DB"_s, u"Ucet"_s), 0);
                EXPECT_EQ(Dangling(s, u"Ldoklady.DB"_s, u"Ucet"_s, u"Lrozvrh.DB"_s, u"Ucet"_s), 0);
            }
            // The image holds the data of its own kind and year.
            const auto expected = StartingData(kind, year);
            // The expected data for 2011 is the newest set, so the same comparison serves both
            // years. The EUR rate below tells them apart, since it differs between 2007 and 2008.
            EXPECT_EQ(s.rowCount(s.requireTable(u"Ldruhy.DB"_s)),
                      static_cast<qint64>(Table(expected, u"Ldruhy.DB"_s).rows.size()));
            EXPECT_EQ(s.scalar(u"select Kurz from "_s + db::quoteIdentifier(s.requireTable(u"Lmeny.DB"_s)) +
                                   u" where Mena = ?"_s,
                               {u"EUR"_s}),
                      Value(Table(expected, u"Lmeny.DB"_s), u"Mena"_s, u"EUR"_s, u"Kurz"_s));
        }

    // Companies made by the company-creation code open in the ledger as
    // they are and book their first receipt.
    data::CurrentUser->SetRight(data::FirmaAll, data::EntitySpravceFirem, true, data::RightZalozit);
    // Numbers the folders and also shifts the start: F1 begins on 1 March 2008 and F2 on 1 March
    // 2009, a year without data of its own.
    int n = 0;
    // Takes J for single entry and V for double entry.
    for (const Case& c : {cases[0], cases[5]}) {
        const QString kind = QString::fromLatin1(c.kind);
        SCOPED_TRACE(c.kind);
        const QString folder = u"F%1"_s.arg(++n);
        data::TBoFirmy firmy;
        QString message;
        // On the server run the double-entry company keeps its shared part
        // in a schema, filled from the image row by row.
        const bool networked = c.doubleEntry && GetParam() == data::test::Engine::Postgres;
        const int id = firmy.CreateFirmaWithNewData(folder, u"Firma "_s + folder, false, {}, message, false, networked,
                                                    QDate(2007 + n, 3, 1), kind, folder);
        ASSERT_GT(id, 0) << message.toStdString();
        const std::unique_ptr<data::TBoFirma> firma = firmy.LoadFirma(id);
        const auto shared = firma->OpenSharedDatabase(false);
        // Confirms that the company is stored where it was asked to be, before the ledger is
        // opened on it.
        EXPECT_EQ(shared->isServer(), networked);
        const auto firmaLocal = Open(db::StoragePart::CompanyLocal, firma->LocalDataDir());
        // Declared after the two databases it is opened on, so it is destroyed before them.
        TdmL ledger;
        QString error;
        ASSERT_TRUE(ledger.OpenData(firmaLocal.get(), shared.get(), false, error)) << error.toStdString();
        EXPECT_TRUE(ledger.IsFirmaOpen());
        EXPECT_EQ(ledger.taFirma.RecordCount(), 1);
        EXPECT_EQ(ledger.taAgendy.RecordCount(), 10);
        EXPECT_EQ(ledger.FirmaString(u"Mena"_s), u"CZK"_s);
        EXPECT_EQ(ledger.FirmaString(u"DruhPS"_s), u"PS"_s);
        // Nothing has been booked yet, so the series PO hands out its first number.
        EXPECT_EQ(ledger.GetNextDocumentNumber(u"PO"_s), u"PO0001"_s);
        const QString druh = QString::fromLatin1(c.druh);
        if (c.doubleEntry) {
            QString ucetD, ucetMD;
            // The credit account comes first among the results. The receipt PRIO in company V
            // credits 648 and debits 211.
            ASSERT_TRUE(ledger.GetPostingAccounts(u"PO"_s, druh, ucetD, ucetMD));
            EXPECT_EQ(ucetMD, u"211"_s);
            EXPECT_EQ(ucetD, QString::fromLatin1(c.account));
            EXPECT_EQ(ledger.LookupUcetNazev(u"343"_s), u"Daň z přidané hodnoty"_s);
        } else {
            // Single entry has a column in place of the accounts: TRZ in company J leads to 09.
            EXPECT_EQ(ledger.LookupDruhSloupec(druh), QString::fromLatin1(c.account));
        }
        // Closed while both databases are still open; they go at the end of this round.
        ledger.CloseData();
    }

    // A second build keeps what an image holds and makes a missing image
    // anew from the common one, which meanwhile holds the single-entry rows.
    const QString pu = db::storageFile(db::StoragePart::CompanyShared, data::NewFirmaImageDir(u"P"_s));
    const QString pu2007 = db::storageFile(db::StoragePart::CompanyShared, data::NewFirmaYearImageDir(u"P"_s, 2007));
    // The kind's image goes missing while the 2007 image stays, so one build has to show both
    // outcomes.
    ASSERT_TRUE(QFile::remove(pu));
    {
        const auto image = Open(db::StoragePart::CompanyShared, QFileInfo(pu2007).path());
        // A rate of 30.0 marks the image: if the build wrote it again, the rate of the starting
        // data would come back. The block lets go of the database before the build runs.
        image->exec(
            u"update "_s + db::quoteIdentifier(image->requireTable(u"Lmeny.DB"_s)) + u" set Kurz = ? where Mena = ?"_s,
            {30.0, u"EUR"_s});
    }
    BuildStartingDataImages();
    const auto rebuilt = Open(db::StoragePart::CompanyShared, QFileInfo(pu).path());
    // The kind's image carries the newest year, hence the comparison with 2008.
    EXPECT_EQ(rebuilt->rowCount(rebuilt->requireTable(u"Ldruhy.DB"_s)),
              static_cast<qint64>(Table(StartingData(u"P"_s, 2008), u"Ldruhy.DB"_s).rows.size()));
    // The common image holds single-entry rows by now, and single entry has no chart. More than
    // 200 accounts show that the double-entry data replaced them.
    EXPECT_GT(rebuilt->rowCount(rebuilt->requireTable(u"Lrozvrh.DB"_s)), 200);
    // No entry with ".novy" in its name may be left beside the finished image; hidden ones are
    // listed too.
    EXPECT_EQ(
        QDir(QFileInfo(pu).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).filter(u".novy"_s),
        QStringList());
    // The mark is still there, so the build left the existing image alone.
    const auto kept = Open(db::StoragePart::CompanyShared, QFileInfo(pu2007).path());
    EXPECT_EQ(kept->scalar(u"select Kurz from "_s + db::quoteIdentifier(kept->requireTable(u"Lmeny.DB"_s)) +
                               u" where Mena = ?"_s,
                           {u"EUR"_s})
                  .toDouble(),
              30.0);
}

// Runs the test once per engine. The Postgres run is the one that creates the networked company
// and needs the schema removed in TearDown.
PELORN_DATA_BOTH_ENGINES(NewCompanyFromImages);
