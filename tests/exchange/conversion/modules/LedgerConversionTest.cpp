// The ledger's part of the conversion of older companies, on both engines:
// the company's settings and own address, the code lists, the VAT types,
// the chart of accounts with its opening balances and the document series,
// read from old files that the tests write byte by byte from the documented
// layouts and run through the conversion's drivers in the company's unit.
#include "documents/data/DocumentsTestSupport.h"
#include "exchange/fand/FandTestFiles.h"

#include "data/DataModG.h"
#include "data/QDbFirma.h"
#include "data/QGConversionRun.h"
#include "data/QGOlderInst.h"
#include "data/QGRegisters.h"
#include "data/tables/MakeTables.h"
#include "exchange/conversion/modules/QCnvLImport.h"
#include "exchange/fand/QGFandCatalog.h"
#include "platform/db/Storage.h"
#include "platform/db/Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <vector>

namespace pelorn::exchange::conversion::test {
namespace {

using data::TConversionRun;
using data::TConversionSource;
using db::SqlBuilder;
using namespace exchange::test;
using namespace Qt::Literals::StringLiterals;

QString J(const QStringList& lines) { return lines.join(u'\n'); }
// Texts compared so that a failure shows them as text.
std::string S(const QString& text) { return text.toStdString(); }

// A text as the old files store it (code page 852), padded to its width.
QByteArray OldText(const QString& text, int width)
{
    QByteArray bytes;
    static const QHash<QChar, char> cp852 = {{u'ý', char(0xEC)}, {u'á', char(0xA0)}, {u'í', char(0xA1)},
                                             {u'é', char(0x82)}, {u'č', char(0x9F)}, {u'ř', char(0xFD)},
                                             {u'š', char(0xE7)}, {u'ž', char(0xA7)}, {u'ů', char(0x85)},
                                             {u'ú', char(0xA3)}, {u'ě', char(0xD8)}};
    for (QChar c : text)
        bytes += cp852.value(c, c.toLatin1());
    return Text(bytes, width);
}

// One field of an old layout: its name, kind (A text, R number, B flag,
// D date) and, for a text, its width.
struct TOldField {
    const char16_t* name;
    char kind;
    int size = 0;
};
using TLayout = std::vector<TOldField>;

const TLayout kGshrpar = {{u"ZkrFy", 'A', 5},      {u"TypOrg", 'A', 1},     {u"S", 'B'},
                          {u"V", 'B'},             {u"Z", 'B'},             {u"Měna", 'A', 3},
                          {u"MaláOrg", 'B'},       {u"ZaoDPH", 'B'},        {u"PrefVarSym", 'A', 2},
                          {u"PrefKonSym", 'A', 2}, {u"DatOtevKni", 'D'},    {u"ÚčetPočRoz", 'A', 6},
                          {u"ÚčetKonRoz", 'A', 6}};
const TLayout kGadresy = {{u"ZkrFy", 'A', 5},    {u"Firma", 'A', 30},   {u"Oddělení", 'A', 20}, {u"Jméno", 'A', 25},
                          {u"Ulice", 'A', 25},   {u"PSČ", 'A', 6},      {u"Místo", 'A', 20},    {u"Stát", 'A', 3},
                          {u"Telefon", 'A', 15}, {u"Email", 'A', 30},   {u"Fax", 'A', 15},      {u"IČO10", 'A', 10},
                          {u"DIČ", 'A', 14},     {u"Plát_DPH", 'B'},    {u"Účet", 'A', 25},     {u"Spec_Sym", 'A', 10},
                          {u"Kód", 'A', 5},      {u"TypSlevy", 'A', 2}, {u"Splatnost", 'R'},    {u"Poznámka", 'A', 40}};
const TLayout kGadruct = {{u"ZkrFy", 'A', 5}, {u"Název", 'A', 20}, {u"Spec_Sym", 'A', 10}, {u"Účet", 'A', 25}};
const TLayout kGdruhy = {{u"Druh", 'A', 5}, {u"Název", 'A', 20}, {u"TypDPH", 'A', 4},
                         {u"ÚčetMD", 'A', 6}, {u"ÚčetD", 'A', 6}, {u"F", 'B'},
                         {u"S", 'B'},         {u"V", 'B'},        {u"Z", 'B'}};
const TLayout kGsdph = {
    {u"TypDPH", 'A', 4}, {u"Název", 'A', 20}, {u"ÚčetDPHz", 'A', 6}, {u"ÚčetDPHs", 'A', 6}, {u"Sk", 'A', 2}};
const TLayout kGtexty = {{u"Text", 'A', 40}};
const TLayout kGstred = {{u"Středisko", 'A', 5}, {u"Název", 'A', 20}};
const TLayout kGmeny = {{u"Měna", 'A', 3}, {u"Název", 'A', 20}, {u"Kurz", 'R'}, {u"Množ", 'R'}};
const TLayout kGrozvrh = {{u"Účet", 'A', 6}, {u"Název", 'A', 20}, {u"TypÚčtu", 'A', 1}, {u"PS_MD", 'R'},
                          {u"PS_D", 'R'},    {u"Sald", 'B'},        {u"Daň", 'B'},          {u"CountAU", 'R'}};
const TLayout kGdoklady = {{u"Dokl", 'A', 5}, {u"Název", 'A', 20}, {u"Číslo", 'R'},   {u"Účet", 'A', 6},
                           {u"Plus1", 'B'},   {u"PZ", 'A', 1},       {u"D2", 'B'},      {u"Sy", 'B'},
                           {u"Pár", 'B'},     {u"Měna", 'A', 3},     {u"PS", 'R'}};
const TLayout kAdresy = {{u"Cislo", 'A', 5},    {u"Firma", 'A', 30}, {u"Oddeleni", 'A', 20}, {u"Jmeno", 'A', 25},
                         {u"Ulice", 'A', 25},   {u"PSC", 'A', 6},    {u"Misto", 'A', 20},    {u"Stat", 'A', 3},
                         {u"Tlf", 'A', 15},     {u"Fax", 'A', 15},   {u"Ico10", 'A', 10},    {u"Dic", 'A', 14},
                         {u"PlatDPH", 'B'},     {u"Ucet", 'A', 25},  {u"Banka", 'A', 20},    {u"SpecSym", 'A', 10},
                         {u"Kod", 'A', 5}};
const TLayout kCisdruh = {{u"Druh", 'A', 5}, {u"NazevDruhu", 'A', 20}, {u"Sloupec", 'A', 2}, {u"DPH", 'B'},
                          {u"Spec", 'A', 3}};
const TLayout kCisdokl = {{u"Doklad", 'A', 5}, {u"NazevDokladu", 'A', 20}, {u"Cislo", 'R'}, {u"Plat", 'A', 1}};
const TLayout kCisvykon = {{u"Vykon", 'A', 5}, {u"NazevVykonu", 'A', 20}};

class LedgerConversion : public documents::test::DocumentsTest {
protected:
    // The payroll's parameters are the company settings step's too.
    QString MoreSharedTablesKey() const override { return u"CM"_s; }
    void MakeMoreSharedTables(db::Database& shared) override
    {
        DocumentsTest::MakeMoreSharedTables(shared);
        ASSERT_TRUE(tables::MakeTablesM(shared));
    }
    void SetUp() override
    {
        DocumentsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        db::DatabaseOptions options = db::Database::defaultOptions();
        options.create = true;
        m_general = std::make_unique<db::Database>(u"PelornGL"_s);
        m_general->setOptions(options);
        m_general->setPath(db::storageFile(db::StoragePart::ProgramLocal, m_old.path() + u"/program"_s));
        m_general->open();
        ASSERT_TRUE(tables::MakeTablesG1(*m_general));
        data::SetGeneralDatabases(m_general.get(), m_general.get());
        m_dmG = std::make_unique<data::TdmG>();
        m_previousBoxes = SetMsgBoxHandler(&m_boxes);
        QDir(m_old.path()).mkpath(u"DATAPRG"_s);
        QDir(m_old.path()).mkpath(u"FIRMA1"_s);
        QDir().mkpath(data::CurrentWorkDir());
        data::SetWorkLogFile(u"LogImport.txt"_s);
        QFile::remove(data::WorkLogFileName());
        InstallLedgerConversion();
        SetConvertedCompanyRecord(m_firma.get());
        SetFirma({u"Mena"_s, u"UcetPocatecniRozvazny"_s, u"DruhPS"_s}, {u"CZK"_s, u"701000"_s, u"PMO"_s});
    }
    void TearDown() override
    {
        data::InstallConversionEntry(u"LDATA"_s, TConversionSource::PelornDos, {});
        data::InstallConversionEntry(u"LDATA"_s, TConversionSource::Vorm, {});
        SetConvertedCompanyRecord(nullptr);
        data::ClearWorkLogFile();
        if (m_dmG)
            SetMsgBoxHandler(m_previousBoxes);
        m_dmG.reset();
        data::SetGeneralDatabases(nullptr, nullptr);
        m_general.reset();
        DocumentsTest::TearDown();
    }

    // The layout in the import metadata and the file with its records, each
    // record the values of the fields in order; the catalog names it.
    void WriteOld(const QString& table, const TLayout& layout, const std::vector<QVariantList>& records,
                  TConversionSource source = TConversionSource::PelornDos)
    {
        const bool dos = source == TConversionSource::PelornDos;
        const QString program = dos ? u"Pelorn13"_s : u"Vorm2005"_s;
        if (!m_declared.contains(program + table)) {
            m_declared << program + table;
            m_general->exec(SqlBuilder::insert(m_general->requireTable(u"GZIETBLS.DB"_s),
                                               {u"Program"_s, u"LTable"_s, u"Indexed"_s}, {program, table, true}));
            int offset = 1;
            for (const TOldField& f : layout) {
                m_general->exec(SqlBuilder::insert(m_general->requireTable(u"GZIEFLDS.DB"_s),
                                                   {u"Program"_s, u"LTable"_s, u"Offset"_s, u"Typ"_s, u"Field"_s,
                                                    u"Size"_s, u"L1"_s, u"L2"_s, u"Coded"_s},
                                                   {program, table, offset, QString(QChar::fromLatin1(f.kind)),
                                                    QString::fromUtf16(f.name), f.kind == 'A' ? f.size : 0, 0, 0,
                                                    false}));
                offset += f.kind == 'A' ? f.size : f.kind == 'B' ? 1 : 6;
            }
        }
        QList<QByteArray> bytes;
        for (const QVariantList& values : records) {
            QByteArray record(1, '\0');
            for (size_t i = 0; i < layout.size(); ++i) {
                const TOldField& f = layout[i];
                const QVariant v = values.value(int(i));
                if (f.kind == 'A')
                    record += OldText(v.toString(), f.size);
                else if (f.kind == 'R')
                    record += Real48(v.toDouble());
                else if (f.kind == 'B')
                    record += Bytes({v.toBool() ? 1 : 0});
                else {
                    const QDate d = v.toDate();
                    record += d.isValid() ? FandDate(d.year(), d.month(), d.day()) : Real48(0);
                }
            }
            bytes << record;
        }
        const QString folder = dos ? u"DATAPRG/"_s : u"FIRMA1/"_s;
        const QString file = dos ? table + u".000"_s : table + u".DAT"_s;
        ASSERT_TRUE(WriteFile(m_old.filePath(folder + file), FandFile(bytes)));
        QList<QByteArray>& catalog = dos ? m_dosCatalog : m_vormCatalog;
        const QByteArray path = dos ? "C:\\UCTO\\DATAPRG\\" + file.toLatin1() : "C:\\VORM\\FIRMA1\\" + file.toLatin1();
        const QByteArray record = CatalogRecord(table.toLatin1(), dos ? 0x09 : 0x12, path);
        if (!catalog.contains(record))
            catalog << record;
        ASSERT_TRUE(WriteFile(m_old.filePath(dos ? u"S.CAT"_s : u"vorm2007.cat"_s), FandFile(catalog)));
    }

    // Runs the module's entry for the source as a company transfer does:
    // the run active, the whole fill in one unit of work, committed when
    // nothing failed. False when the company failed.
    bool Convert(TConversionSource source = TConversionSource::PelornDos)
    {
        m_run.Source = source;
        m_run.Root = m_old.path() + u'/';
        m_run.CompanyDir = m_old.path();
        m_run.DataDir = m_old.path();
        m_run.CatalogDir = m_old.path() + u'/';
        m_run.Version = source == TConversionSource::PelornDos ? 13 : 2007;
        m_run.Key = u"FIRMA1"_s;
        m_run.Unit = m_shared.get();
        m_run.StartCompany();
        data::TActiveConversionRun active(m_run);
        auto tx = m_shared->begin();
        try {
            if (source == TConversionSource::PelornDos)
                m_ledger->ImportPelorn5xData(m_run);
            else
                m_ledger->ImportVormData(m_run);
        } catch (const data::EConversionFailed&) {
            return false;
        }
        tx.commit();
        return true;
    }

    // Rows of a shared table as "a|b|c" (a null, as an empty text is kept,
    // as "-"), sorted as texts.
    QStringList Rows(const QString& table, const QStringList& fields, const SqlBuilder& condition = {})
    {
        SqlBuilder q;
        q.raw(u"select "_s).identList(fields).raw(u" from "_s).ident(m_shared->requireTable(table));
        if (!condition.sql().isEmpty())
            q.raw(u" where "_s).append(condition);
        db::Statement st = m_shared->prepare(q);
        QStringList rows;
        while (st.next()) {
            QStringList values;
            for (int i = 0; i < fields.size(); ++i) {
                const QVariant v = st.value(i);
                values << (v.isNull() ? u"-"_s : v.toString());
            }
            rows << values.join(u'|');
        }
        rows.sort();
        return rows;
    }
    QStringList Log() const
    {
        QFile f(data::WorkLogFileName());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts);
    }
    // The lines of the log from the step's title line to the next title.
    QStringList StepLog(const QString& title) const
    {
        const QStringList all = Log();
        const qsizetype from = all.indexOf(title);
        if (from < 0)
            return {};
        QStringList lines;
        for (qsizetype i = from; i < all.size(); ++i) {
            if (i > from && all.at(i).startsWith(u"Import "_s))
                break;
            lines << all.at(i);
        }
        return lines;
    }

    QTemporaryDir m_old;
    std::unique_ptr<db::Database> m_general;
    std::unique_ptr<data::TdmG> m_dmG;
    documents::test::AnsweringMsgBoxes m_boxes;
    TMsgBoxHandler* m_previousBoxes = nullptr;
    QStringList m_declared;
    QList<QByteArray> m_dosCatalog, m_vormCatalog;
    TConversionRun m_run;
};

QVariantList Settings(const QString& zkrFy, const QDate& otevreni)
{
    return {zkrFy, u"S"_s, true, false, true, u"CZK"_s, true, true, u"v"_s, u"k"_s, otevreni, u"701000"_s,
            u"702000"_s};
}
QVariantList Address(const QString& zkrFy, const QString& firma, const QString& jmeno, const QString& ico10,
                     const QString& ucet)
{
    return {zkrFy,   firma,    u"Obchod"_s, jmeno, u"Dlouhá 5"_s, u"11000"_s, u"Praha"_s, u"CZ"_s, u"222333"_s,
            u"a@b.cz"_s, u"444555"_s, ico10, u"CZ12345678"_s, true, ucet, u"77"_s, u"K1"_s, u"A"_s, 14,
            u"Poznámka, která je delší než třicet znaků"_s};
}

// The company's own settings and address: GSHRPAR carries "ZkrFy" to the
// address book, whose row of that code fills the company record and adds
// its main bank account named by the bank code; the other rows only go to
// the address book; a converted company next in the run does not see the
// code.
TEST_P(LedgerConversion, CompanySettingsAndOwnAddress)
{
    m_firma->SetICO(u"99999999"_s);
    WriteOld(u"GSHRPAR"_s, kGshrpar, {Settings(u"MOJE"_s, QDate(2008, 1, 1))});
    WriteOld(u"GADRESY"_s, kGadresy,
             {Address(u"JINA"_s, u"Jiná s.r.o."_s, u"Ing. Petr Malý"_s, u"0000000000"_s, u"123-456/0800"_s),
              Address(u"MOJE"_s, u"Moje firma"_s, u"Jan Novák"_s, u"0012345678"_s, u"19-2000/0100"_s)});
    WriteOld(u"GADRUCT"_s, kGadruct, {{u"JINA"_s, u"Hlavní"_s, u"9"_s, u"111/0300"_s}});
    ASSERT_TRUE(Convert()) << J(m_run.Lines()).toStdString();

    EXPECT_EQ(S(J(Rows(u"LFirma.DB"_s, {u"Strediska"_s, u"Vykony"_s, u"Zakazky"_s, u"Mena"_s, u"ZaokDPHNahoru"_s,
                                      u"UcetPocatecniRozvazny"_s, u"UcetKonecnyRozvazny"_s, u"DruhPS"_s}))), S(u"1|0|1|CZK|1|701000|702000|PMO"_s));
    EXPECT_EQ(S(J(Rows(u"MPARZPR.DB"_s, {u"MalaOrg"_s}))), S(u"1"_s));
    EXPECT_EQ(m_firma->DatumOtevUcetKnih(), QDate(2008, 1, 1));
    EXPECT_EQ(m_firma->Row().TypOrganizace, u"P"_s);
    EXPECT_EQ(m_firma->Row().Nazev, u"Moje firma"_s);
    EXPECT_EQ(m_firma->Row().Ulice, u"Dlouhá 5"_s);
    EXPECT_EQ(m_firma->Row().ICO, u"12345678"_s);
    EXPECT_EQ(S(J(Rows(u"LFirmaUc.DB"_s, {u"NazevUctu"_s, u"BaUcet"_s, u"KodBanky"_s, u"SpecSym"_s, u"Hlavni"_s}))), S(u"0100|19-2000|0100|77|1"_s));
    EXPECT_EQ(S(J(Rows(u"LAdresy.DB"_s, {u"Firma"_s, u"Nazev"_s, u"Titul"_s, u"KrestniJmeno"_s, u"Prijmeni"_s,
                                       u"ICO"_s, u"BaUcet"_s, u"KodBanky"_s, u"Splatnost"_s, u"Poznamka"_s,
                                       u"Email"_s, u"PlatDPH"_s}))), S(J({u"JINA|Jiná s.r.o.|Ing.||Petr Malý|-|123-456|0800|14|Poznámka, která je delší než t|a@b.cz|1"_s,
                 u"MOJE|Moje firma|-|Jan|Novák|12345678|19-2000|0100|14|Poznámka, která je delší než t|a@b.cz|1"_s})));
    EXPECT_EQ(S(J(Rows(u"LAdruct.DB"_s, {u"Firma"_s, u"Nazev"_s, u"BaUcet"_s, u"SpecSym"_s}))), S(u"JINA|Hlavní|111/0300|9"_s));
    EXPECT_EQ(S(J(StepLog(u"Import parametrů firmy"_s))), S(J({u"Import parametrů firmy"_s, u"OK"_s})));

    // "0000000000" leaves the company's number as it is; without a
    // settings file the code of the previous company is not carried.
    m_firma->SetNazev(u"Další"_s);
    WriteOld(u"GSHRPAR"_s, kGshrpar, {Settings(u"JINA"_s, QDate(2008, 1, 1))});
    ASSERT_TRUE(Convert()) << J(m_run.Lines()).toStdString();
    EXPECT_EQ(m_firma->Row().Nazev, u"Jiná s.r.o."_s);
    EXPECT_EQ(m_firma->Row().ICO, u"12345678"_s);
    QFile::remove(m_old.filePath(u"DATAPRG/GSHRPAR.000"_s));
    m_firma->SetNazev(u"Další"_s);
    ASSERT_TRUE(Convert()) << J(m_run.Lines()).toStdString();
    EXPECT_EQ(m_firma->Row().Nazev, u"Další"_s);
}

PELORN_DATA_BOTH_ENGINES(LedgerConversion);

}  // namespace

}  // namespace pelorn::exchange::conversion::test
