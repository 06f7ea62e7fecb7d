// The helpers the steps of the conversion share: the symbols cut out of old
// texts, the halves of an old bank account, the cash journal's columns and
// the markers of "PREFIXES.INI".
#include "exchange/conversion/QCnvHelpers.h"

#include "exchange/conversion/QCnvCompany.h"
#include "foundation/fand/FandTestFiles.h"
#include "foundation/fand/QGFandCatalog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelorn::exchange::conversion::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace exchange::test;

// The lock files of the Paradox engine are found at every depth, names
// without regard to case, and left where they are; the question names the
// folder and each file.
TEST(ConversionHelpers, ParadoxLockFilesAreListedNotDeleted)
{
    QTemporaryDir dir;
    const QStringList files = {u"pdoxusrs.lck"_s, u"DATA/FIRMA/LDATA/S/PDOXUSRS.NET"_s, u"DATAPRG/Paradox.Lck"_s,
                               u"DATA/jiny.lck"_s, u"DATA/PDOXUSRS.LCK.bak"_s};
    for (const QString& file : files) {
        QDir().mkpath(QFileInfo(dir.filePath(file)).path());
        QFile f(dir.filePath(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QStringList expected = {dir.filePath(u"DATA/FIRMA/LDATA/S/PDOXUSRS.NET"_s),
                                  dir.filePath(u"DATAPRG/Paradox.Lck"_s), dir.filePath(u"pdoxusrs.lck"_s)};
    EXPECT_EQ(ParadoxLockFiles(dir.path()), expected);
    for (const QString& file : files)
        EXPECT_TRUE(QFile::exists(dir.filePath(file))) << file.toStdString();
    const QString question = ParadoxLockQuestion(dir.path(), expected);
    EXPECT_TRUE(
        question.startsWith(u"K datům %1 přistupuje ještě jiný program."_s.arg(QDir::toNativeSeparators(dir.path()))))
        << question.toStdString();
    for (const QString& file : expected)
        EXPECT_TRUE(question.contains(QDir::toNativeSeparators(file))) << question.toStdString();
    EXPECT_TRUE(ParadoxLockFiles(dir.filePath(u"DATA/FIRMA/LDATA"_s)).size() == 1);
    EXPECT_TRUE(ParadoxLockFiles(dir.filePath(u"chybi"_s)).isEmpty());
}

// Each call takes its value out of the text the call before left.
// The module sets of the sources: only their modules, in the run's order
// G, L, C, S, M, J, K.
TEST(ConversionHelpers, ModuleSetsInTheirOrder)
{
    const struct {
        int set;
        const char* folders;
    } cases[] = {
        {kVormModules, "LDATA|CDATA|SDATA"},
        {kPelornDosModules, "LDATA|CDATA|SDATA|MDATA|JDATA"},
        {kModuleK | kModuleG, "GDATA|KDATA"},
        {0, ""},
    };
    EXPECT_EQ(kVormModules, 22);
    EXPECT_EQ(kPelornDosModules, 62);
    for (const auto& c : cases) {
        QStringList folders;
        for (const TConversionModule& m : ConversionModulesOf(c.set))
            folders << m.Folder;
        EXPECT_EQ(folders.join(u'|').toStdString(), c.folders) << c.set;
    }
}

TEST(ConversionHelpers, ExtractPrefixedValue)
{
    struct Case {
        QString prefix, text, value, left;
    };
    const Case cases[] = {
        {u"v/"_s, u"Platba v/12345,k/0308"_s, u"12345"_s, u"Platba,k/0308"_s},
        {u"k/"_s, u"Platba,k/0308"_s, u"0308"_s, u"Platba"_s},
        {u"v/"_s, u"v/123"_s, u"123"_s, QString()},
        {u"v/"_s, u",v/5,x"_s, u"5"_s, u"x"_s},
        {u"v/"_s, u"bez symbolu"_s, QString(), u"bez symbolu"_s},
        {QString(), u"v/1"_s, QString(), u"v/1"_s},
        {u"/"_s, u"a/1"_s, QString(), u"a/1"_s},
        {u"v"_s, QString(), QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.prefix + u" in "_s + c.text).toStdString());
        QString text = c.text;
        EXPECT_EQ(ExtractPrefixedValue(c.prefix, text), c.value);
        EXPECT_EQ(text, c.left);
    }
}

TEST(ConversionHelpers, AccountAndBankCode)
{
    struct Case {
        QString text, account, bank;
    };
    const Case cases[] = {
        {u"123456/0800"_s, u"123456"_s, u"0800"_s}, {u"123456/08"_s, u"123456"_s, QString()},
        {u"123456"_s, QString(), u"1234"_s},        {u" 12/0300 "_s, u" 12"_s, u"0300"_s},
        {u"12/08  "_s, u"12"_s, QString()},         {QString(), QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(AccountNumberPart(c.text), c.account);
        EXPECT_EQ(BankCodePart(c.text), c.bank);
    }
}

// Compared by character codes: "4" sorts after "30", "3" before it.
TEST(ConversionHelpers, CashJournalColumns)
{
    struct Case {
        const char* code;
        bool receipt, expense;
    };
    const Case cases[] = {
        {"01", false, false}, {"08", false, false}, {"09", true, false}, {"11", true, false}, {"12", false, true},
        {"16", false, true},  {"17", true, false},  {"21", true, false}, {"22", false, true}, {"29", false, true},
        {"30", true, false},  {"99", true, false},  {"4", true, false},  {"3", false, false}, {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(IsReceiptColumn(QString::fromLatin1(c.code)), c.receipt);
        EXPECT_EQ(IsExpenseColumn(QString::fromLatin1(c.code)), c.expense);
    }
}

// The user's copy wins over the shipped file; names are found without case;
// a missing key or an empty value keeps the default.
TEST(ConversionHelpers, PrefixesFromTheUsersCopyFirst)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(u"data"_s);
    QDir(dir.path()).mkpath(u"UTILS"_s);
    const auto write = [](const QString& path, const QByteArray& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    const QString data = dir.filePath(u"data"_s), utils = dir.filePath(u"UTILS"_s);
    EXPECT_EQ(ReadConversionPrefixes(data, utils).PrefVS, u"v"_s);
    write(utils + u"/prefixes.ini"_s, "[PREFIXES]\r\nPrefVS=VS\r\nPrefKS=\r\n");
    TConversionPrefixes shipped = ReadConversionPrefixes(data, utils);
    EXPECT_EQ(shipped.PrefVS, u"VS"_s);
    EXPECT_EQ(shipped.PrefKS, u"k"_s);
    EXPECT_EQ(shipped.PrefJD, u"j"_s);
    write(data + u"/PREFIXES.INI"_s, "[PREFIXES]\r\nPrefKS=KS\r\n");
    TConversionPrefixes own = ReadConversionPrefixes(data, utils);
    EXPECT_EQ(own.PrefVS, u"v"_s);
    EXPECT_EQ(own.PrefKS, u"KS"_s);
}

// The other product's exported files that the chosen companies lack are
// listed by key before anything is made: a file of the company's folder, a
// file of the address-data folder, names found without case; a table the
// catalog does not name is left to its step.
TEST(ConversionHelpers, MissingExportedFiles)
{
    QTemporaryDir old;
    ASSERT_TRUE(
        WriteFile(old.filePath(u"vorm2005.cat"_s), FandFile({CatalogRecord("KAUTA", 0x00, "C:\\VORM\\KAUTA.000"),
                                                             CatalogRecord("ADRESY", 0x01, "C:\\VORM\\ADRESY.000")})));
    TVormCatalog catalog(old.path(), 2005);
    catalog.SetActive(true);
    ASSERT_TRUE(catalog.Active());
    InstallConversionTables(u"LDATA"_s, data::TConversionSource::Vorm, {u"KAUTA"_s, u"NEZNAMA"_s});
    InstallConversionTables(u"CDATA"_s, data::TConversionSource::Vorm, {u"ADRESY"_s});
    QDir(old.path()).mkpath(u"F1"_s);
    ASSERT_TRUE(WriteFile(old.filePath(u"F1/kauta.000"_s), FandFile({})));
    const QString root = old.path() + u'/';
    const QStringList both = MissingExportedFiles(catalog, root, root, {u"F1"_s, u"F2"_s}, kVormModules);
    ASSERT_TRUE(WriteFile(old.filePath(u"ADRESY.000"_s), FandFile({})));
    const QStringList addressWritten = MissingExportedFiles(catalog, root, root, {u"F1"_s, u"F2"_s}, kVormModules);
    InstallConversionTables(u"LDATA"_s, data::TConversionSource::Vorm, {});
    InstallConversionTables(u"CDATA"_s, data::TConversionSource::Vorm, {});
    EXPECT_EQ(both, (QStringList{u"F1: "_s + root + u"ADRESY.000"_s, u"F2: "_s + root + u"F2/KAUTA.000"_s,
                                 u"F2: "_s + root + u"ADRESY.000"_s}));
    EXPECT_EQ(addressWritten, QStringList{u"F2: "_s + root + u"F2/KAUTA.000"_s});
    EXPECT_TRUE(MissingExportedFilesText(addressWritten).startsWith(u"Chybí soubory exportovaných dat:\nF2: "_s));
    EXPECT_TRUE(MissingExportedFilesText(addressWritten).contains(u"na počítači s Windows"_s));
    EXPECT_EQ(MissingExportedFilesText({}), QString());
}

}  // namespace
}  // namespace pelorn::exchange::conversion::test
