#include "invoicing/xml/QXmlClasses.h"
#include "invoicing/xml/QXmlValues.h"
#include "invoicing/xml/SInvoiceXML.h"
#include "invoicing/xml/SOrderXML.h"
#include "invoicing/xml/XmlTestSupport.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <limits>

#include <csignal>
#include <sys/resource.h>

using namespace pelorn;
using namespace pelorn::invoicing::xml;
using namespace pelorn::invoicing::xml::test;
using namespace Qt::Literals::StringLiterals;

namespace {

class XmlDocument : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString Write(const QString& name, const QByteArray& bytes) { return WriteFile(m_dir.path(), name, bytes); }
    QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The message CreateFromFile refuses the file with; empty when loaded.
    QString LoadRefusal(const QString& path)
    {
        try {
            const auto document = TQXMLDocument::CreateFromFile(path);
            QList<TDocumentEntry> list;
            document->ListDocuments(list);
            return u"loaded, %1 documents listed"_s.arg(list.size());
        } catch (const EXmlDocumentError& e) {
            return e.message();
        }
    }
    // A pack of one empty document as the base writes it, as text.
    QString EmptyPack() { return QString::fromUtf8(PackBytes(ExpectedPack({}, {}, {}, {ExpectedDocument({}, {})}))); }

    QTemporaryDir m_dir;
};

TEST_F(XmlDocument, BaseWritesEveryAlwaysElementEmptyAndNoIfSetElement)
{
    const QString golden = Write(u"golden.xml"_s, PackBytes(ExpectedPack({}, {}, {}, {ExpectedDocument({}, {})})));
    auto document = TQXMLDocument::Create();
    document->AddDocument();
    const QString written = m_dir.filePath(u"Faktura.xml"_s);
    document->SaveToFile(written);
    EXPECT_EQ(Read(written), Read(golden));
    EXPECT_TRUE(Read(written).startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<DocumentPack>\r\n  <HEADER>"));

    // A pack without documents keeps an empty DOCUMENTS.
    const QString emptyGolden = Write(u"empty-golden.xml"_s, PackBytes(ExpectedPack({}, {}, {}, {})));
    const QString empty = m_dir.filePath(u"Objednavka.xml"_s);
    TQXMLDocument::Create()->SaveToFile(empty);
    EXPECT_EQ(Read(empty), Read(emptyGolden));

    const QString schema = SchemaFile(m_dir.path());
    ASSERT_FALSE(schema.isEmpty());
    for (const QString& file : {golden, written, emptyGolden, empty})
        EXPECT_EQ(XmllintErrors(schema, file), QString()) << file.toStdString();
}

// A pack of many documents is not held in memory whole: the finished
// documents go to a temporary file on the way, and the saved pack is the
// same byte for byte, also when saved twice.
TEST_F(XmlDocument, ALargePackIsTheSameAfterItsDocumentsLeftMemory)
{
    const QByteArray one = PackBytes(ExpectedPack({}, {}, {}, {ExpectedDocument({}, {})}));
    // Documents past the writer's memory limit (1 MiB), and more after them.
    const int count = int((qsizetype(2) << 20) / one.size()) + 1;
    const QString golden =
        Write(u"golden.xml"_s,
              PackBytes(ExpectedPack({}, {}, {}, std::vector<TNode>(size_t(count), ExpectedDocument({}, {})))));
    auto document = TQXMLDocument::Create();
    for (int i = 0; i < count; ++i)
        document->AddDocument();
    for (const QString& name : {u"Faktury.xml"_s, u"Znovu.xml"_s}) {
        const QString written = m_dir.filePath(name);
        document->SaveToFile(written);
        EXPECT_EQ(Read(written), Read(golden)) << name.toStdString();
    }
}

// The base writer with each document numbered in its DocumentID, so that a
// document lost, doubled or out of place shows in the pack.
class TNumberedWriter : public TQXMLDocument {
public:
    static std::unique_ptr<TNumberedWriter> Make()
    {
        std::unique_ptr<TNumberedWriter> w(new TNumberedWriter());
        w->BuildHeader();
        return w;
    }
    void GetHeaderValues(THeaderValues& v) override { v = {QString::number(++m_count), {}, {}, {}, {}}; }
    // Documents past the writer's memory limit (1 MiB) and more after them.
    static int LargeCount()
    {
        const QByteArray one = PackBytes(ExpectedPack({}, {}, {}, {Expected(99999)}));
        return int((qsizetype(2) << 20) / one.size()) + 1;
    }
    static TNode Expected(int number)
    {
        return ExpectedDocument({{u"DocumentHeader/DocumentID"_s, QString::number(number)}}, {});
    }
    static QByteArray ExpectedBytes(int count)
    {
        std::vector<TNode> documents;
        for (int i = 1; i <= count; ++i)
            documents.push_back(Expected(i));
        return PackBytes(ExpectedPack({}, {}, {}, std::move(documents)));
    }

private:
    int m_count = 0;
};

// The temporary folder of the process set to Folder while it lives.
class TTempFolder {
public:
    explicit TTempFolder(const QString& folder) : m_before(qgetenv("TMPDIR"))
    {
        QDir().mkpath(folder);
        qputenv("TMPDIR", QFile::encodeName(folder));
    }
    ~TTempFolder() { qputenv("TMPDIR", m_before); }

private:
    QByteArray m_before;
};

// The files of a folder.
QStringList FilesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

// A pack whose documents went to a temporary file on the target's file
// system is finished in that file and renamed into place: nothing is left
// in the temporary folder, the saved file has the permissions a save beside
// it gives, or those of the file it replaces, and the writer keeps its
// documents for another save and more documents.
TEST_F(XmlDocument, ASpilledPackIsMovedIntoPlaceAndItsDocumentsStay)
{
    const QString temp = m_dir.filePath(u"tmp"_s);
    const TTempFolder folder(temp);
    const int count = TNumberedWriter::LargeCount();
    const QByteArray expected = TNumberedWriter::ExpectedBytes(count);
    auto writer = TNumberedWriter::Make();
    for (int i = 0; i < count; ++i)
        writer->AddDocument();

    const QString first = m_dir.filePath(u"Faktury.xml"_s);
    writer->SaveToFile(first);
    EXPECT_EQ(Read(first), expected);
    EXPECT_EQ(FilesIn(temp), QStringList());
    QSaveFile reference(m_dir.filePath(u"reference.xml"_s));
    ASSERT_TRUE(reference.open(QIODevice::WriteOnly));
    ASSERT_TRUE(reference.commit());
    EXPECT_EQ(QFile::permissions(first), QFile::permissions(reference.fileName()));

    // Over a file of its own permissions: they stay.
    const QString second = Write(u"Znovu.xml"_s, "předchozí");
    const auto own = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(second, own));
    writer->SaveToFile(second);
    EXPECT_EQ(Read(second), expected);
    EXPECT_EQ(QFile::permissions(second) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), own);

    // More documents, past the memory limit again, then a third save.
    for (int i = 0; i < count; ++i)
        writer->AddDocument();
    const QString third = m_dir.filePath(u"Dalsi.xml"_s);
    writer->SaveToFile(third);
    EXPECT_EQ(Read(third), TNumberedWriter::ExpectedBytes(2 * count));
    EXPECT_EQ(Read(first), expected);
    EXPECT_EQ(Read(second), expected);
    writer.reset();
    EXPECT_EQ(FilesIn(temp), QStringList());
    EXPECT_EQ(Read(first), expected);
}

// A save that cannot be written (here the file size limit of the process)
// keeps the previous file and leaves no other file beside it: renamed into
// place from the temporary file, and saved beside the target (a folder that
// gives new files its group). The writer's documents stay whole for a save
// that can be written.
TEST_F(XmlDocument, AFailedSaveKeepsThePreviousFileAndLeavesNoOtherBehind)
{
    struct TCase {
        const char16_t* Folder;
        bool GroupFolder;
    };
    for (const TCase& c : {TCase{u"presun", false}, TCase{u"skupina", true}}) {
        SCOPED_TRACE(QString::fromUtf16(c.Folder).toStdString());
        const QString folderPath = m_dir.filePath(QString::fromUtf16(c.Folder));
        ASSERT_TRUE(QDir().mkpath(folderPath));
        if (c.GroupFolder) {
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(folderPath).constData(), &st), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(folderPath).constData(), (st.st_mode & 07777) | S_ISGID), 0);
        }
        const QString temp = m_dir.filePath(QString::fromUtf16(c.Folder) + u"-tmp"_s);
        const TTempFolder folder(temp);
        const int count = TNumberedWriter::LargeCount();
        auto writer = TNumberedWriter::Make();
        for (int i = 0; i < count; ++i)
            writer->AddDocument();
        const QString target = WriteFile(folderPath, u"Faktury.xml"_s, "předchozí obsah");
        {
            // Files of the process end at 1 MiB; a write past it fails
            // (the signal it would raise is ignored meanwhile).
            struct TLimit {
                rlimit Before{};
                void (*Handler)(int) = SIG_DFL;
                TLimit()
                {
                    getrlimit(RLIMIT_FSIZE, &Before);
                    Handler = std::signal(SIGXFSZ, SIG_IGN);
                    rlimit small = Before;
                    small.rlim_cur = rlim_t(1) << 20;
                    setrlimit(RLIMIT_FSIZE, &small);
                }
                ~TLimit()
                {
                    setrlimit(RLIMIT_FSIZE, &Before);
                    std::signal(SIGXFSZ, Handler);
                }
            } limit;
            try {
                writer->SaveToFile(target);
                ADD_FAILURE() << "saved past the file size limit";
            } catch (const EXmlDocumentError& e) {
                EXPECT_TRUE(e.message().startsWith(u"Soubor %1 nelze zapsat: "_s.arg(target)))
                    << e.message().toStdString();
            }
        }
        EXPECT_EQ(Read(target), QByteArray("předchozí obsah"));
        EXPECT_EQ(FilesIn(folderPath), QStringList{u"Faktury.xml"_s});
        writer->SaveToFile(target);
        EXPECT_EQ(Read(target), TNumberedWriter::ExpectedBytes(count));
        EXPECT_EQ(FilesIn(folderPath), QStringList{u"Faktury.xml"_s});
        writer.reset();
        EXPECT_EQ(FilesIn(temp), QStringList());
    }
}

// The documents of a pack moved into place are read from the saved file
// when saved again: once that file was changed they are refused, not
// written as it now reads.
TEST_F(XmlDocument, ASavedPackChangedSinceIsNotSavedAgain)
{
    const QString temp = m_dir.filePath(u"tmp"_s);
    const TTempFolder folder(temp);
    const int count = TNumberedWriter::LargeCount();
    auto writer = TNumberedWriter::Make();
    for (int i = 0; i < count; ++i)
        writer->AddDocument();
    const QString first = m_dir.filePath(u"Faktury.xml"_s);
    writer->SaveToFile(first);
    {
        QFile changed(first);
        ASSERT_TRUE(changed.open(QIODevice::Append));
        const QByteArray comment = "<!-- změna -->";
        ASSERT_EQ(changed.write(comment), comment.size());
    }
    const QString second = m_dir.filePath(u"Znovu.xml"_s);
    try {
        writer->SaveToFile(second);
        ADD_FAILURE() << "saved from a changed file";
    } catch (const EXmlDocumentError& e) {
        EXPECT_EQ(e.message(),
                  u"Soubor %1 nelze zapsat: doklady uložené do souboru %2 nelze použít znovu, "
                  u"soubor se mezitím změnil."_s.arg(second, first));
    }
    EXPECT_FALSE(QFile::exists(second));
}

TEST_F(XmlDocument, SaveRefusesAMissingNameAndAFolderThatDoesNotExist)
{
    auto document = TQXMLDocument::Create();
    try {
        document->SaveToFile(QString());
        ADD_FAILURE();
    } catch (const EXmlDocumentError& e) {
        EXPECT_EQ(e.message(), u"Soubor pro uložní není specifikován"_s);
    }
    const QString path = m_dir.filePath(u"chybi/Faktura.xml"_s);
    try {
        document->SaveToFile(path);
        ADD_FAILURE();
    } catch (const EXmlDocumentError& e) {
        EXPECT_TRUE(e.message().startsWith(u"Soubor %1 nelze zapsat: "_s.arg(path))) << e.message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(XmlDocument, ValuesKeepTheirCharacters)
{
    // Czech letters as UTF-8 bytes, markup characters escaped, a CR LF of a
    // memo text given back, control characters left out.
    class TTextWriter : public TQXMLDocument {
    public:
        static std::unique_ptr<TTextWriter> Make()
        {
            std::unique_ptr<TTextWriter> w(new TTextWriter());
            w->BuildHeader();
            return w;
        }
        void GetTextValues(TTextValues& v) override
        {
            // Below: a control character, a quote, a tab, a character outside
            // the basic plane, a lone surrogate and a non-character.
            QString below = u"x\u0001y\"\t\U0001F600"_s;
            below += QChar(0xD800);
            below += QChar(0xFFFE);
            below += u'z';
            v = {u"Žluťoučký kůň <a & b>\r\ndruhý řádek"_s, below};
        }
    };
    auto writer = TTextWriter::Make();
    writer->AddDocument();
    const QString path = m_dir.filePath(u"texty.xml"_s);
    writer->SaveToFile(path);
    const QByteArray bytes = Read(path);
    EXPECT_TRUE(bytes.contains(
        "<TextAbove>\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88 &lt;a &amp; b&gt;&#13;\ndruh"));
    EXPECT_TRUE(bytes.contains("<TextBelow>xy&quot;\t\xF0\x9F\x98\x80\xEF\xBF\xBDz</TextBelow>"));
    const auto reader = TInvoiceXMLWriter::CreateFromFile(path);
    QList<TDocumentEntry> list;
    reader->ListDocuments(list);
    ASSERT_EQ(list.size(), 1);
    const TInvoiceXmlHeader h = reader->ReadInvoiceHeader(list[0].Document);
    EXPECT_EQ(h.TextAbove, u"Žluťoučký kůň <a & b>\r\ndruhý řádek"_s);
    EXPECT_EQ(h.TextBelow, u"xy\"\t\U0001F600\uFFFDz"_s);
    EXPECT_EQ(XmllintErrors(SchemaFile(m_dir.path()), path), QString());
}

// Rows given as a table of values. Amounts are handed either as amounts
// (written from their kept bytes) or as the texts FloatToXml makes of them
// (written as any text): both packs must be the same bytes.
class TRowTableWriter : public TQXMLDocument {
public:
    static std::unique_ptr<TRowTableWriter> Make(std::vector<TRowValues> rows)
    {
        std::unique_ptr<TRowTableWriter> w(new TRowTableWriter());
        w->m_rows = std::move(rows);
        w->BuildHeader();
        return w;
    }

protected:
    void AddRows() override
    {
        TQXMLDocument::AddRows();
        for (m_next = 0; m_next < m_rows.size(); ++m_next)
            WriteRow();
    }
    void GetRowValues(TRowValues& v) override { v = m_rows[m_next]; }

private:
    std::vector<TRowValues> m_rows;
    size_t m_next = 0;
};

TEST_F(XmlDocument, RowAmountsAndTextsAreWrittenAsTheirTexts)
{
    // The elements of the row values in their order (UnitAuthorPrice last).
    const QString names[] = {u"WareHouse"_s,
                             u"ItemID"_s,
                             u"BarCode"_s,
                             u"SuplierID"_s,
                             u"LineText"_s,
                             u"Quantity"_s,
                             u"UnitOfMeasure"_s,
                             u"UnitPrice"_s,
                             u"UnitRecyklationPrice"_s,
                             u"Discount"_s,
                             u"UnitPriceAfterDiscount"_s,
                             u"LineNet"_s,
                             u"LineVATRate"_s,
                             u"LineVAT"_s,
                             u"UnitAuthorPrice"_s};
    const size_t textSlots[] = {0, 1, 2, 3, 4, 6};
    const size_t amountSlots[] = {5, 7, 8, 9, 10, 11, 12, 13, 14};
    QString ascii;
    for (char16_t c = 0; c < 0x80; ++c)
        ascii += QChar(c);
    const QString texts[] = {QString(),
                             u"Šroub M6 – pozinkovaný"_s,
                             u"a & b < c > d \"e\" 'f' &amp;"_s,
                             u"řádek 1\r\nřádek 2\nřádek 3\r"_s,
                             ascii,
                             u"\tŽLUŤOUČKÝ KŮŇ ÚPĚL ĎÁBELSKÉ ÓDY\t"_s,
                             u"x\u0001\u001Fy\u007F"_s,
                             u" "_s,
                             u"ks"_s};
    const double amounts[] = {0.0,           -0.0,    -0.004,   -0.005,       0.005,   1.005,    2.675,
                              -2.675,        0.125,   19.0,     1234.565,     1e15,    -1e15,    999999999999999.99,
                              123456789.995, DBL_MAX, -DBL_MAX, DBL_TRUE_MIN, -1234.5, 0.1 + 0.2};
    std::vector<TRowValues> asAmounts, asTexts;
    std::vector<TValues> expected;
    const size_t rows = std::size(amounts) + std::size(texts);
    for (size_t r = 0; r < rows; ++r) {
        TRowValues a, t;
        TValues e;
        for (size_t k = 0; k < std::size(textSlots); ++k) {
            const QString& text = texts[(r + k) % std::size(texts)];
            a[textSlots[k]] = t[textSlots[k]] = text;
            e.insert(names[textSlots[k]], text);
        }
        for (size_t k = 0; k < std::size(amountSlots); ++k) {
            const double amount = amounts[(r * 3 + k) % std::size(amounts)];
            a[amountSlots[k]] = TXmlRowValue::Amount(amount);
            t[amountSlots[k]] = FloatToXml(amount);
            e.insert(names[amountSlots[k]], FloatToXml(amount));
            EXPECT_EQ(a[amountSlots[k]].ToXml(), FloatToXml(amount));
        }
        asAmounts.push_back(a);
        asTexts.push_back(t);
        expected.push_back(e);
    }
    const auto write = [this](std::vector<TRowValues> values, const QString& name) {
        auto writer = TRowTableWriter::Make(std::move(values));
        writer->AddDocument();
        writer->AddDocument();
        const QString path = m_dir.filePath(name);
        writer->SaveToFile(path);
        return Read(path);
    };
    const QByteArray amountPack = write(asAmounts, u"castky.xml"_s);
    EXPECT_EQ(amountPack, write(asTexts, u"texty.xml"_s));
    const TNode document = ExpectedDocument({}, expected);
    EXPECT_EQ(amountPack, PackBytes(ExpectedPack({}, {}, {}, {document, document})));
    // A value that cannot be written is refused when the row reads it.
    for (double v : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        EXPECT_THROW(TXmlRowValue::Amount(v), EConvertError) << v;
}

TEST_F(XmlDocument, HostileAndMalformedFilesAreRefusedWithTheirReason)
{
    const QString secret = Write(u"tajne.txt"_s, "TAJNE-HESLO");
    const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";
    QByteArray deep = declaration + "<DocumentPack>";
    for (int i = 0; i < TQXMLDocument::kMaxDepth; ++i)
        deep += "<a>";
    const struct {
        const char* name;
        std::function<QString(const QString& path)> make;  // writes the file at Path
        QString reason;                                    // %1 the file
    } cases[] = {
        {"not well-formed",
         [&](const QString& p) {
             return WriteFile(m_dir.path(), p, declaration + "<DocumentPack><HEADER></DocumentPack>");
         },
         u"Soubor %1 neodpovídá schématu.\nSoubor není správně utvořený dokument XML (řádek 2, sloupec 37)."_s},
        {"cut off",
         [&](const QString& p) {
             return WriteFile(m_dir.path(), p,
                              declaration + "<DocumentPack>\r\n  <DOCUMENTS>\r\n    <Document>\r\n      <Rows><Ro");
         },
         u"Soubor %1 neodpovídá schématu.\nSoubor končí uprostřed dokumentu XML (řádek 5, sloupec 15)."_s},
        {"nested internal entities",
         [&](const QString& p) {
             return WriteFile(
                 m_dir.path(), p,
                 declaration +
                     "<!DOCTYPE DocumentPack [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                     "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
                     "<DocumentPack><DOCUMENTS><Document><TextAbove>&d;&d;&d;</TextAbove></Document></DOCUMENTS></"
                     "DocumentPack>");
         },
         u"Soubor %1 neodpovídá schématu.\nSoubor obsahuje deklaraci typu dokumentu (DOCTYPE), kterou formát nepřipouští."_s},
        {"external entity",
         [&](const QString& p) {
             return WriteFile(m_dir.path(), p,
                              declaration + "<!DOCTYPE DocumentPack [<!ENTITY x SYSTEM \"file://" + secret.toUtf8() +
                                  "\">]>"
                                  "<DocumentPack><DOCUMENTS><Document><TextAbove>&x;</TextAbove></Document></"
                                  "DOCUMENTS></DocumentPack>");
         },
         u"Soubor %1 neodpovídá schématu.\nSoubor obsahuje deklaraci typu dokumentu (DOCTYPE), kterou formát nepřipouští."_s},
        {"external DTD",
         [&](const QString& p) {
             return WriteFile(
                 m_dir.path(), p,
                 declaration + "<!DOCTYPE DocumentPack SYSTEM \"http://127.0.0.1:9/pack.dtd\"><DocumentPack/>");
         },
         u"Soubor %1 neodpovídá schématu.\nSoubor obsahuje deklaraci typu dokumentu (DOCTYPE), kterou formát nepřipouští."_s},
        {"declared windows-1250",
         [&](const QString& p) {
             return WriteFile(m_dir.path(), p, "<?xml version=\"1.0\" encoding=\"windows-1250\"?><DocumentPack/>");
         },
         u"Soubor %1 neodpovídá schématu.\nSoubor má kódování windows-1250, načíst lze jen UTF-8."_s},
        {"invalid UTF-8",
         [&](const QString& p) {
             return WriteFile(m_dir.path(), p, declaration + "<DocumentPack><HEADER>\xE8\xE1</HEADER></DocumentPack>");
         },
         u"Soubor %1 neodpovídá schématu.\nSoubor není v kódování UTF-8."_s},
        {"over the size limit",
         [&](const QString& p) {
             // Sparse: the size is set, no byte is written, so the test stays fast.
             QFile file(m_dir.filePath(p));
             if (!file.open(QIODevice::WriteOnly) || !file.resize(TQXMLDocument::kMaxFileSize + 1))
                 return QString();
             return file.fileName();
         },
         u"Soubor %1 je příliš velký ("_s + QString::number(TQXMLDocument::kMaxFileSize + 1) +
             u" bajtů), načíst lze nejvýše "_s + QString::number(TQXMLDocument::kMaxFileSize) + u" bajtů."_s},
        {"nested too deep", [&](const QString& p) { return WriteFile(m_dir.path(), p, deep); },
         u"Soubor %1 neodpovídá schématu.\nPrvky souboru jsou vnořeny hlouběji než do úrovně 32."_s},
        {"no element", [&](const QString& p) { return WriteFile(m_dir.path(), p, declaration + "<!-- nic -->"); },
         u"Soubor %1 neodpovídá schématu.\nSoubor končí uprostřed dokumentu XML (řádek 2, sloupec 12)."_s},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString path = c.make(u"soubor%1.xml"_s.arg(++n));
        ASSERT_FALSE(path.isEmpty()) << c.name;
        const QString message = LoadRefusal(path);
        EXPECT_EQ(message.toStdString(), c.reason.arg(path).toStdString()) << c.name;
        EXPECT_FALSE(message.contains(u"TAJNE"_s)) << c.name;
    }
    EXPECT_EQ(LoadRefusal(QString()), u"Soubor pro načtení není specifikován"_s);
    const QString missing = m_dir.filePath(u"chybi.xml"_s);
    EXPECT_EQ(LoadRefusal(missing), u"Soubor %1 neexistuje"_s.arg(missing));
}

TEST_F(XmlDocument, ShapeErrorsAreRefusedByTheReaderAndByTheSchema)
{
    const QString schema = SchemaFile(m_dir.path());
    ASSERT_FALSE(schema.isEmpty());
    TValues row;
    const QString valid = QString::fromUtf8(PackBytes(ExpectedPack({}, {}, {}, {ExpectedDocument({}, {row})})));
    ASSERT_EQ(XmllintErrors(schema, Write(u"valid.xml"_s, valid.toUtf8())), QString());
    ASSERT_EQ(LoadRefusal(m_dir.filePath(u"valid.xml"_s)), u"loaded, 1 documents listed"_s);
    const struct {
        const char* name;
        const char* from;
        const char* to;
        const char* reason;
    } cases[] = {
        {"row outside Rows", "</Rows>", "</Rows>\r\n      <Row/>", "Prvek Row nemůže být uvnitř prvku Document."},
        {"an element inside a value", "<Quantity/>", "<Quantity><b/></Quantity>",
         "Prvek Quantity obsahuje jen text, nemůže obsahovat prvek b."},
        {"HEADER among the documents", "<DOCUMENTS>", "<DOCUMENTS>\r\n    <HEADER/>",
         "Prvek HEADER nemůže být uvnitř prvku DOCUMENTS."},
        {"Company in the delivery address", "</DeliveryTo>", "  <Company/>\r\n      </DeliveryTo>",
         "Prvek Company nemůže být uvnitř prvku DeliveryTo."},
        {"a party inside a person", "<LastName/>", "<LastName/>\r\n          <Buyer/>",
         "Prvek Buyer nemůže být uvnitř prvku Person."},
    };
    int n = 0;
    for (const auto& c : cases) {
        QString text = valid;
        ASSERT_TRUE(text.contains(QString::fromUtf8(c.from))) << c.name;
        text.replace(text.indexOf(QString::fromUtf8(c.from)), qsizetype(strlen(c.from)), QString::fromUtf8(c.to));
        const QString path = Write(u"tvar%1.xml"_s.arg(++n), text.toUtf8());
        EXPECT_EQ(LoadRefusal(path), u"Soubor %1 neodpovídá schématu.\n%2"_s.arg(path, QString::fromUtf8(c.reason)))
            << c.name;
        EXPECT_NE(XmllintErrors(schema, path), QString()) << c.name;
    }
}

// Three documents, the second with a word for a quantity: all three are
// listed, only the second fails when its rows are read.
TEST_F(XmlDocument, AValueThatDoesNotConvertFailsOnlyItsDocument)
{
    const auto document = [](const char* id, const char* type, const char* quantity) {
        TValues v{{u"DocumentHeader/DocumentID"_s, QString::fromLatin1(id)},
                  {u"DocumentHeader/TypeOfDocument"_s, QString::fromLatin1(type)}};
        return ExpectedDocument(v,
                                {TValues{{u"LineText"_s, u"Matice"_s}, {u"Quantity"_s, u"1"_s}},
                                 TValues{{u"LineText"_s, u"Šroub"_s}, {u"Quantity"_s, QString::fromUtf8(quantity)}}});
    };
    const QString path =
        Write(u"tri.xml"_s, PackBytes(ExpectedPack(u"V"_s, u"P"_s, u"1.2.3"_s,
                                                   {document("45", "Invoice", "2.00"), document("46", "Order", "deset"),
                                                    document("47", "Invoice", "12,5")})));
    const auto reader = TQXMLDocument::CreateFromFile(path);
    QList<TDocumentEntry> list;
    reader->ListDocuments(list);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].Caption, u"Faktura : 45"_s);
    EXPECT_EQ(list[1].Caption, u"Objednávka : 46"_s);
    EXPECT_EQ(list[2].Caption, u"Faktura : 47"_s);
    std::vector<TDocumentRow> rows;
    reader->ReadRows(list[0].Document, rows);
    try {
        reader->ReadRows(list[1].Document, rows);
        ADD_FAILURE();
    } catch (const EXmlValueError& e) {
        EXPECT_EQ(e.message(), u"Prvek Rows/Row/Quantity obsahuje hodnotu 'deset', která není číslo."_s);
    }
    // Nothing of the failed document was appended.
    ASSERT_EQ(rows.size(), 2u);
    reader->ReadRows(list[2].Document, rows);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_DOUBLE_EQ(rows[1].Quantity, 2);
    EXPECT_EQ(rows[2].LineText, u"Matice"_s);
    EXPECT_DOUBLE_EQ(rows[3].Quantity, 12.5);
    EXPECT_EQ(rows[3].LineText, u"Šroub"_s);
    QString vendor, product, version;
    reader->ReadSourceInfo(vendor, product, version);
    EXPECT_EQ(QStringList({vendor, product, version}), QStringList({u"V"_s, u"P"_s, u"1.2.3"_s}));
}

TEST_F(XmlDocument, ListingFollowsTheDocumentsElementOnly)
{
    const auto list = [this](const QByteArray& bytes) {
        const QString path = Write(u"seznam.xml"_s, bytes);
        const auto reader = TQXMLDocument::CreateFromFile(path);
        QList<TDocumentEntry> entries;
        reader->ListDocuments(entries);
        QStringList captions;
        for (const TDocumentEntry& e : entries)
            captions << e.Caption;
        return captions;
    };
    // A document without TypeOfDocument lists its bare number; the root's
    // name is not checked; unknown elements are kept and ignored; a Row
    // without Quantity reads 0.
    EXPECT_EQ(list("<Balik xmlns=\"urn:x\"><HEADER/><Neznamy><Cokoli/></Neznamy><DOCUMENTS>"
                   "<Document><DocumentHeader><DocumentID> 7 </DocumentID></DocumentHeader></Document>"
                   "<Document><DocumentHeader><DocumentID>8</DocumentID><TypeOfDocument>Order</TypeOfDocument>"
                   "</DocumentHeader></Document></DOCUMENTS></Balik>"),
              QStringList({u"7"_s, u"Objednávka : 8"_s}));
    EXPECT_EQ(list("<DocumentPack><HEADER/><DOCUMENTS/></DocumentPack>"), QStringList());
    EXPECT_EQ(list("<DocumentPack><HEADER/></DocumentPack>"), QStringList());
    const QString path = Write(u"radek.xml"_s,
                               "<DocumentPack><DOCUMENTS><Document><Rows><Row><LineText>a</LineText>"
                               "</Row><Row/></Rows></Document></DOCUMENTS></DocumentPack>");
    const auto reader = TQXMLDocument::CreateFromFile(path);
    QList<TDocumentEntry> entries;
    reader->ListDocuments(entries);
    EXPECT_TRUE(entries.isEmpty());
    const TXmlElement* document = reader->Root()->Find(u"DOCUMENTS/Document");
    ASSERT_NE(document, nullptr);
    std::vector<TDocumentRow> rows;
    reader->ReadRows(document, rows);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].LineText, u"a"_s);
    EXPECT_DOUBLE_EQ(rows[0].Quantity, 0);
    // An object made for writing reads nothing.
    auto writer = TQXMLDocument::Create();
    writer->AddDocument();
    writer->ListDocuments(entries);
    EXPECT_TRUE(entries.isEmpty());
    QString vendor = u"x"_s, product, version;
    writer->ReadSourceInfo(vendor, product, version);
    EXPECT_EQ(vendor, QString());
}

// The texts of elements that hold elements: the white space that lays out
// the children is no text, a text written around children is kept whole,
// and the texts of leaves that follow are their own.
TEST_F(XmlDocument, TextsAroundChildElementsAreKeptWhole)
{
    const QString path = Write(u"smiseny.xml"_s,
                               "<DocumentPack>\r\n  <Neznamy>\r\n    <Prvni>1</Prvni>\r\n  </Neznamy>\r\n"
                               "  <Jiny> před <b>x</b> mezi <c/> za </Jiny>\r\n"
                               "  <Posledni>\xC5\xBDlu\xC5\xA5 &amp; &#13;</Posledni>\r\n"
                               "</DocumentPack>");
    const auto reader = TQXMLDocument::CreateFromFile(path);
    const TXmlElement* root = reader->Root();
    ASSERT_NE(root, nullptr);
    const struct {
        const char16_t* path;
        QString raw;
    } cases[] = {
        {u"Neznamy", QString()}, {u"Neznamy/Prvni", u"1"_s}, {u"Jiny", u" před  mezi  za "_s},
        {u"Jiny/b", u"x"_s},     {u"Jiny/c", QString()},     {u"Posledni", u"Žluť & \r"_s},
    };
    for (const auto& c : cases) {
        const TXmlElement* e = root->Find(c.path);
        ASSERT_NE(e, nullptr) << QString::fromUtf16(c.path).toStdString();
        EXPECT_EQ(e->RawText().toString(), c.raw) << QString::fromUtf16(c.path).toStdString();
        EXPECT_EQ(e->Text(), XmlTrim(c.raw)) << QString::fromUtf16(c.path).toStdString();
    }
    QStringList names;
    for (const TXmlElement* child : root->Children())
        names << child->Name();
    EXPECT_EQ(names, QStringList({u"Neznamy"_s, u"Jiny"_s, u"Posledni"_s}));
    EXPECT_EQ(root->Find(u"Jiny/c")->Parent(), root->Child(u"Jiny"));
}

// The header readers on small documents written by hand.
class XmlHeaderReaders : public XmlDocument {
protected:
    const TXmlElement* Load(const QByteArray& documentXml)
    {
        const QString path =
            Write(u"hlavicka.xml"_s, "<DocumentPack><DOCUMENTS>" + documentXml + "</DOCUMENTS></DocumentPack>");
        m_invoices = TInvoiceXMLWriter::CreateFromFile(path);
        m_orders = TOrderXMLWriter::CreateFromFile(path);
        return m_invoices->Root()->Find(u"DOCUMENTS/Document");
    }
    TInvoiceXmlHeader Invoice(const QByteArray& xml) { return m_invoices->ReadInvoiceHeader(Load(xml)); }
    TOrderXmlHeader Order(const QByteArray& xml)
    {
        Load(xml);
        return m_orders->ReadOrderHeader(m_orders->Root()->Find(u"DOCUMENTS/Document"));
    }

    std::unique_ptr<TInvoiceXMLWriter> m_invoices;
    std::unique_ptr<TOrderXMLWriter> m_orders;
};

TEST_F(XmlHeaderReaders, VatRowsGoToTheGroupOfTheirRate)
{
    const TInvoiceXmlHeader h = Invoice(
        "<Document><VatInfo>"
        "<VATTableRow><VATRate>9.99</VATRate><TotalTaxableAtRate>100</TotalTaxableAtRate><VATAtRate>9.99</VATAtRate>"
        "<TotalWithVAT>109.99</TotalWithVAT></VATTableRow>"
        "<VATTableRow><VATRate>10</VATRate><TotalTaxableAtRate>200</TotalTaxableAtRate><VATAtRate>20</VATAtRate>"
        "<TotalWithVAT>220</TotalWithVAT></VATTableRow>"
        "<VATTableRow><VATRate>0</VATRate><TotalTaxableAtRate>30</TotalTaxableAtRate><TotalWithVAT>30</TotalWithVAT>"
        "</VATTableRow>"
        "<VATTableRow><TotalTaxableAtRate>40</TotalTaxableAtRate><TotalWithVAT>40</TotalWithVAT></VATTableRow>"
        "</VatInfo></Document>");
    const struct {
        TVatGroup group;
        double rate, taxable, vat, total;
    } expected[] = {{TVatGroup::Basic, 10, 200, 20, 220},
                    {TVatGroup::Reduced, 9.99, 100, 9.99, 109.99},
                    // the row without a rate came later and replaced the zero-rate row
                    {TVatGroup::Zero, 0, 40, 0, 40}};
    for (const auto& e : expected) {
        const auto& g = h.Vat[int(e.group)];
        EXPECT_DOUBLE_EQ(g.Rate, e.rate);
        EXPECT_DOUBLE_EQ(g.Taxable, e.taxable);
        EXPECT_DOUBLE_EQ(g.Vat, e.vat);
        EXPECT_DOUBLE_EQ(g.Total, e.total);
    }
}

TEST_F(XmlHeaderReaders, PlaceholderStringIsMissingInAnOrderOnly)
{
    const QByteArray xml =
        "<Document><Buyer><Person><LastName>string</LastName></Person></Buyer>"
        "<Suplier><Person><LastName>string</LastName></Person></Suplier>"
        "<Issue><IssuePerson>string</IssuePerson><IssueDate>string</IssueDate></Issue>"
        "<Payment><DueDate>string</DueDate><VariableSymbol> string </VariableSymbol></Payment>"
        "<VatInfo><VatSource>string</VatSource></VatInfo></Document>";
    const QDate today = QDate::currentDate();
    const TOrderXmlHeader order = Order(xml);
    EXPECT_EQ(order.Buyer.LastName, QString());
    EXPECT_EQ(order.IssuePerson, QString());
    EXPECT_EQ(order.IssueDate, QDateTime(today, QTime(0, 0)));
    EXPECT_EQ(order.DueDate, today);
    EXPECT_TRUE(order.PricesWithoutVat);
    // Only the exact text counts, before trimming.
    EXPECT_EQ(order.VariableSymbol, u"string"_s);

    const TInvoiceXmlHeader invoice = Invoice(
        "<Document><Suplier><Person><LastName>string</LastName></Person></Suplier>"
        "<Issue><IssuePerson>string</IssuePerson></Issue><VatInfo><VatSource>string</VatSource></VatInfo></Document>");
    EXPECT_EQ(invoice.Supplier.LastName, u"string"_s);
    EXPECT_EQ(invoice.IssuePerson, u"string"_s);
    EXPECT_FALSE(invoice.PricesWithoutVat);
}

TEST_F(XmlHeaderReaders, StreetNumberJoinsTheStreetOfAnOrder)
{
    const struct {
        const char* address;
        const char* orderStreet;
    } cases[] = {
        {"<Street>Dlouhá</Street><StreetNo>12</StreetNo>", "Dlouhá 12"},
        {"<Street>Dlouhá</Street><StreetNo> </StreetNo>", "Dlouhá"},
        {"<Street>Dlouhá</Street>", "Dlouhá"},
    };
    for (const auto& c : cases) {
        const QByteArray address = QByteArray("<Address>") + c.address + "</Address>";
        const QByteArray xml = "<Document><Suplier>" + address + "</Suplier><Buyer>" + address +
                               "</Buyer><DeliveryTo><Address><AddressLine>Sklad 2</AddressLine>" + c.address +
                               "</Address></DeliveryTo></Document>";
        const TOrderXmlHeader order = Order(xml);
        EXPECT_EQ(order.Buyer.Street, QString::fromUtf8(c.orderStreet)) << c.address;
        EXPECT_EQ(order.Delivery.Street, QString::fromUtf8(c.orderStreet)) << c.address;
        EXPECT_EQ(order.Delivery.AddressLine, u"Sklad 2"_s);
        EXPECT_EQ(Invoice(xml).Supplier.Street, u"Dlouhá"_s) << c.address;
    }
}

TEST_F(XmlHeaderReaders, MissingElementsReadAsTheirDefaults)
{
    const QDate today = QDate::currentDate();
    const struct {
        const char* xml;
        bool pricesWithoutVat;
        QDateTime issued;
        QDate due;
    } cases[] = {
        {"<Document/>", true, QDateTime(today, QTime(0, 0)), today},
        {"<Document><VatInfo><VatSource>NetPayment</VatSource></VatInfo></Document>", false,
         QDateTime(today, QTime(0, 0)), today},
        {"<Document><VatInfo><VatSource>TaxableValue</VatSource></VatInfo></Document>", true,
         QDateTime(today, QTime(0, 0)), today},
        // a date without time is read as that day
        {"<Document><Issue><IssueDate>2008-11-19</IssueDate></Issue><Payment><DueDate>2008-12-03</DueDate></Payment>"
         "</Document>",
         true, QDateTime(QDate(2008, 11, 19), QTime(0, 0)), QDate(2008, 12, 3)},
        // present and empty: no date
        {"<Document><Issue><IssueDate/></Issue><Payment><DueDate/></Payment></Document>", true, QDateTime(), QDate()},
    };
    for (const auto& c : cases) {
        const TInvoiceXmlHeader invoice = Invoice(c.xml);
        EXPECT_EQ(invoice.PricesWithoutVat, c.pricesWithoutVat) << c.xml;
        EXPECT_EQ(invoice.IssueDate, c.issued) << c.xml;
        EXPECT_EQ(invoice.DueDate, c.due) << c.xml;
        const TOrderXmlHeader order = Order(c.xml);
        EXPECT_EQ(order.PricesWithoutVat, c.pricesWithoutVat) << c.xml;
        EXPECT_EQ(order.IssueDate, c.issued) << c.xml;
        EXPECT_EQ(order.DueDate, c.due) << c.xml;
    }
    const TInvoiceXmlHeader empty = Invoice("<Document/>");
    EXPECT_EQ(empty.DocumentID, QString());
    EXPECT_EQ(empty.NumberOfLines, 0);
    EXPECT_DOUBLE_EQ(empty.NetPaymentTotalRounded, 0);
    try {
        Invoice("<Document><Payment><DueDate>3. 12. 2008</DueDate></Payment></Document>");
        ADD_FAILURE();
    } catch (const EXmlValueError& e) {
        EXPECT_EQ(e.message(), u"Prvek Payment/DueDate obsahuje hodnotu '3. 12. 2008', která není datum."_s);
    }
    try {
        Invoice("<Document><DocumentTotals><NetTotal>1 000,00</NetTotal></DocumentTotals></Document>");
        ADD_FAILURE();
    } catch (const EXmlValueError& e) {
        EXPECT_EQ(e.message(), u"Prvek DocumentTotals/NetTotal obsahuje hodnotu '1 000,00', která není číslo."_s);
    }
}

}  // namespace
