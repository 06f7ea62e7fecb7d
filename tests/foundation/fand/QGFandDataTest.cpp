/*
 * Exercises the reader of FAND data files: how it opens and walks a file, how each kind of field
 * turns stored bytes into values, and how memo texts are followed through their own file. A
 * typical test writes the bytes of a file, creates a TFandData on it, adds fields at fixed
 * offsets, switches it on and then reads through the field pointers, which show the current record
 * as Next moves on. Fields must be added before SetActive, because the record length they describe
 * is compared with the header. The last tests need no data file and compare number and character
 * conversions with known values and with iconv.
 */
#include "foundation/fand/QGFandData.h"

#include "foundation/fand/FandTestFiles.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FStrUtils.h"

#include <QTemporaryDir>

#include <iconv.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

using namespace pelorn;
using namespace pelorn::exchange;
using namespace pelorn::exchange::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Takes the place of the message boxes and keeps their texts, so a test can show that an error
// came as an exception and not as a box.
class BoxRecorder : public TMsgBoxHandler {
public:
    int Show(const QString&, const QString& text, int) override
    {
        texts << text;
        return IDOK;
    }
    void BringToFront() override {}
    QStringList texts;
};

// A folder of its own per test; Open writes the data file and opens a
// reader with the fields the test adds.
class FandReader : public ::testing::Test {
protected:
    // A failed write is recorded without ending the test, since the method has to return the path.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(WriteFile(path, bytes));
        return path;
    }
    // QString::number writes a point in any locale, while the fields use the separator of the
    // locale, so the expected text is adapted to it.
    QString Dec(double v) const { return QString::number(v).replace(u'.', LocaleDecimalSeparator()); }
    QTemporaryDir m_dir;
};

// The data object takes ownership of the field. The raw pointer stays good because moving the
// unique_ptr does not move the field, but it must not be used after the data object is gone.
template <typename Field, typename... Args>
Field* Add(TFandData& data, Args&&... args)
{
    auto field = std::make_unique<Field>(&data, std::forward<Args>(args)...);
    Field* raw = field.get();
    data.Fields().Add(std::move(field));
    return raw;
}

}  // namespace

TEST_F(FandReader, ReadsEveryFieldKind)
{
    // F 5+2 (4 bytes) | R | A 8 | N 3 (2 bytes) | D | B | A 8 coded | F 3+0 (2 bytes)
    QByteArray coded = QByteArray("K") + Bytes({0x9F});  // code page 852: č
    // Coding is an exclusive or with one key byte, so the same step codes and decodes. It is
    // applied after the conversion to code page 852 and has to be undone before it.
    for (auto& ch : coded)
        ch = static_cast<char>(static_cast<quint8>(ch) ^ FandTextCodingKey);
    // The pieces must follow each other exactly as the offsets below say: 0, 4, 10, 18, 20, 26, 27
    // and 35. The coded text is padded with the key byte, which decodes to zero and so ends the
    // text after "Kč".
    const QByteArray record = Bytes({0xFF, 0xFF, 0xFF, 0x9C}) + Real48(1234.5) + Text("Brno", 8, ' ') +
                              Bytes({0x12, 0x30}) + FandDate(2008, 1, 1, 0.5) + Bytes({5}) +
                              Text(coded, 8, static_cast<char>(FandTextCodingKey)) + Bytes({0x01, 0x00});
    Write(u"DATA.000"_s, FandFile({record}));

    TFandData data(m_dir.path(), u"DATA.000"_s, false);
    auto* f = Add<TFandFieldF>(data, u"Castka"_s, 0, 5, 2);
    auto* r = Add<TFandFieldR>(data, u"Kurz"_s, 4);
    auto* a = Add<TFandFieldA>(data, u"Mesto"_s, 10, 8, false);
    auto* n = Add<TFandFieldN>(data, u"Cislo"_s, 18, 3);
    auto* d = Add<TFandFieldD>(data, u"Datum"_s, 20, QString());
    auto* b = Add<TFandFieldB>(data, u"Vyber"_s, 26);
    auto* c = Add<TFandFieldA>(data, u"Mena"_s, 27, 8, true);
    auto* g = Add<TFandFieldF>(data, u"Pocet"_s, 35, 3, 0);
    // The last field starts at 35 and takes 2 bytes, which makes 37, the length that FandFile took
    // from the record for the header.
    ASSERT_EQ(data.RecordLength(), 37);
    data.SetActive(true);
    ASSERT_TRUE(data.Active());
    EXPECT_EQ(data.RecNo(), 0);

    EXPECT_EQ(f->GetSize(), 4);
    // Fixed-point numbers are stored with the highest byte first and in two's complement: FF FF FF
    // 9C is -100, and two decimals make it -1.00. In the same way 01 00 without decimals is 256.
    EXPECT_DOUBLE_EQ(f->AsFloat(), -1.0);
    EXPECT_EQ(f->AsRawString(), u"-1"_s);
    EXPECT_TRUE(f->AsBoolean());
    EXPECT_DOUBLE_EQ(g->AsFloat(), 256.0);
    EXPECT_EQ(g->AsInteger(), 256);
    EXPECT_DOUBLE_EQ(r->AsFloat(), 1234.5);
    EXPECT_EQ(r->AsRawString(), Dec(1234.5));
    // The raw text keeps the blanks of the fixed width, and AsString drops them.
    EXPECT_EQ(a->AsRawString(), u"Brno    "_s);
    EXPECT_EQ(a->AsString(), u"Brno"_s);
    EXPECT_EQ(n->GetSize(), 2);
    // Two digits share a byte, so three digits need two bytes and the lower half of 0x30 is not
    // part of the number.
    EXPECT_EQ(n->AsRawString(), u"123"_s);
    EXPECT_EQ(n->AsInteger(), 123);
    EXPECT_EQ(d->Mask(), u"DD.MM.YY"_s);
    // The stored day is 733042.5, and taking off 693594 moves day zero to 30 December 1899. The
    // half is noon.
    EXPECT_DOUBLE_EQ(d->AsFloat(), 39448.5);
    EXPECT_EQ(d->AsDateTime(), QDateTime(QDate(2008, 1, 1), QTime(12, 0)));
    EXPECT_EQ(d->AsRawString(), u"1.1.2008 12:00:00"_s);
    EXPECT_DOUBLE_EQ(b->AsFloat(), 5.0);
    // A byte field shows its value as a truth value, and a number other than 0 or 1 also counts as
    // true.
    EXPECT_EQ(b->AsRawString(), u"True"_s);
    EXPECT_EQ(c->AsRawString(), u"Kč"_s);
    // Field names are found without regard to case, unlike the table names of a catalog.
    EXPECT_EQ(data.Fields().FindField(u"mesto"_s), a);
    EXPECT_EQ(data.Fields().FindField(u"Nic"_s), nullptr);
}

TEST_F(FandReader, TextsOfBlanksZerosAndTheCodeTable)
{
    const QList<QByteArray> records{Text("", 8, ' '), Text("", 8, '\0'),
                                    Bytes({0xA0, 0xFA, 0xFF, 0xC5, 'x', 0, 'y', 0})};
    Write(u"T.DAT"_s, FandFile(records));
    TFandData data(m_dir.path(), u"T.DAT"_s, false);
    auto* a = Add<TFandFieldA>(data, u"Text"_s, 0, 8, false);
    data.SetActive(true);
    ASSERT_TRUE(data.Active());
    EXPECT_EQ(a->AsRawString(), u"        "_s);
    EXPECT_EQ(a->AsString(), QString());
    // The truth value follows the raw text, so eight blanks are true although AsString is empty.
    // Eight zero bytes give an empty raw text and are false.
    EXPECT_TRUE(a->AsBoolean());
    data.Next();
    EXPECT_EQ(a->AsRawString(), QString());
    EXPECT_FALSE(a->AsBoolean());
    data.Next();
    // á, middle dot, blank, a line-drawing character as the currency sign; cut at the zero byte
    EXPECT_EQ(a->AsRawString(), u"á· ¤x"_s);
}

// An all-zero date is no date; a day before 30 December 1899 keeps the
// time of day.
TEST_F(FandReader, DateBeforeTheEpochAndZero)
{
    Write(u"D.DAT"_s, FandFile({Text("", 6), Real48(693594.0 - 10 + 0.25)}));
    TFandData data(m_dir.path(), u"D.DAT"_s, false);
    auto* d = Add<TFandFieldD>(data, u"Datum"_s, 0, u"DD.MM.YYYY"_s);
    data.SetActive(true);
    ASSERT_TRUE(data.Active());
    EXPECT_FALSE(d->AsBoolean());
    EXPECT_EQ(d->AsFloat(), 0.0);
    EXPECT_FALSE(d->AsDateTime().isValid());
    EXPECT_EQ(d->AsRawString(), QString());
    data.Next();
    // ten days before 30 December 1899, a quarter of a day past midnight
    EXPECT_TRUE(d->AsBoolean());
    // The stored value is 693584.25, and plain subtraction would give -9.75. Before day zero the
    // fraction is still counted forward from midnight, so day -10 at six o'clock is written
    // -10.25.
    EXPECT_DOUBLE_EQ(d->AsFloat(), -10.25);
    EXPECT_EQ(d->AsDateTime(), QDateTime(QDate(1899, 12, 20), QTime(6, 0)));
}

// A digits field that is no number raises an error naming the field and its
// text, and shows nothing.
TEST_F(FandReader, NumberOfANonNumericDigitsFieldIsAnError)
{
    // The record has 1 + 10 bytes: one for the byte field, and ten for twenty digits at two a
    // byte. The field of no digits takes no room.
    Write(u"N.DAT"_s, FandFile({Bytes({0x12, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99})}));
    TFandData data(m_dir.path(), u"N.DAT"_s, false);
    Add<TFandFieldB>(data, u"Byte"_s, 0);
    auto* empty = Add<TFandFieldN>(data, u"Prazdne"_s, 0, 0);
    auto* huge = Add<TFandFieldN>(data, u"Velke"_s, 1, 20);
    data.SetActive(true);
    ASSERT_TRUE(data.Active());
    BoxRecorder boxes;
    // The recorder is a local object, so the previous handler has to be put back before it is
    // destroyed.
    TMsgBoxHandler* previous = SetMsgBoxHandler(&boxes);
    // The two cases are a text without digits and one of twenty nines, which is above the largest
    // 64-bit number of about 1.8 * 10^19.
    const struct {
        TFandFieldN* field;
        QString message;
    } cases[] = {
        {empty, u"Chyba při převodu položky Prazdne na číslo: \"\"."_s},
        {huge, u"Chyba při převodu položky Velke na číslo: \"99999999999999999999\"."_s},
    };
    for (const auto& c : cases) {
        try {
            c.field->AsFloat();
            ADD_FAILURE() << c.field->Name().toStdString();
        } catch (const EFandDataError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    SetMsgBoxHandler(previous);
    EXPECT_TRUE(boxes.texts.isEmpty());
}

TEST_F(FandReader, IntegerOfARealBeyondSixtyFourBitsIsAnInvalidField)
{
    struct Case {
        QByteArray stored;
        qint64 integer;  // 0: refused
    };
    // Powers of two are exact in the stored form, so the limits can be hit precisely. -2^63 is the
    // smallest 64-bit integer and is accepted, while +2^63 is one above the largest and is
    // refused. -12345.75 becomes -12345, so the fraction is cut off and not rounded.
    const QList<Case> cases{
        {Real48(std::ldexp(1.0, 62)), qint64(1) << 62},
        {Real48(-std::ldexp(1.0, 63)), std::numeric_limits<qint64>::min()},
        {Real48(-12345.75), -12345},
        {Real48(std::ldexp(1.0, 63)), 0},
        {Real48(-std::ldexp(1.0, 64)), 0},
        // the largest exponent byte: about 2^126
        {Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}), 0},
    };
    QList<QByteArray> records;
    for (const Case& c : cases)
        records << c.stored;
    Write(u"R.DAT"_s, FandFile(records));
    TFandData data(m_dir.path(), u"R.DAT"_s, false);
    auto* r = Add<TFandFieldR>(data, u"Castka"_s, 0);
    data.SetActive(true);
    ASSERT_TRUE(data.Active());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toHex().toStdString());
        if (c.integer != 0) {
            EXPECT_EQ(r->AsInteger(), c.integer);
        } else {
            try {
                (void)r->AsInteger();
                ADD_FAILURE() << "no error";
            } catch (const EFileError& e) {
                // The message names the field and, on a line of its own, the file, so it can be
                // shown to a user as it is.
                EXPECT_EQ(e.message(), u"Položka Castka nemá platnou celočíselnou hodnotu\n"_s + data.FileName());
            }
        }
        // Moving on after a refused value too keeps the record in step with the case. A failed
        // conversion leaves the reader usable.
        data.Next();
    }
    EXPECT_TRUE(data.Eof());
}

TEST_F(FandReader, FixedPointLengthsAreChecked)
{
    // The file does not exist and is not needed, because a field checks its digits when it is
    // constructed.
    TFandData data(m_dir.path(), u"X"_s, false);
    // Refused are a field without digits, a negative count, and totals of 19 digits such as 10 + 9
    // and 3 + 16. The list below shows 18 to be accepted.
    for (auto [i, d] : {std::pair{0, 0}, {10, 9}, {3, 16}, {-1, 2}})
        EXPECT_THROW(TFandFieldF(&data, u"F"_s, 0, i, d), pelorn::Exception) << i << "," << d;
    // The size is the fewest bytes whose signed range holds that many nines. Seven digits need 4
    // bytes, because 9999999 is above 2^23 - 1 = 8388607, while fourteen fit in 6, because 10^14
    // is below 2^47.
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 1}, {4, 2}, {7, 4}, {9, 4}, {10, 5}, {14, 6}, {18, 8}};
    for (auto [digits, size] : sizes)
        EXPECT_EQ(TFandFieldF(&data, u"F"_s, 0, digits, 0).GetSize(), size) << digits;
}

TEST_F(FandReader, SkipsFlaggedRecordsAndCountsFromTheHeader)
{
    // The first byte is the flag: zero for a live record and an asterisk for a deleted one.
    auto rec = [](char flag, const char* text) { return QByteArray(1, flag) + Text(text, 4); };
    Write(u"DEL.DAT"_s, FandFile({rec(0, "A"), rec('*', "B"), rec(0, "C")}, -3));
    // The last argument says that records start with a flag byte. The field offsets still count
    // that byte, so the text starts at 1.
    TFandData data(m_dir.path(), u"DEL.DAT"_s, true);
    auto* t = Add<TFandFieldA>(data, u"T"_s, 1, 4, false);
    data.SetActive(true);
    ASSERT_TRUE(data.Active());
    // RecordCount is the number in the header and includes the flagged record, so it can exceed
    // the number of records a loop visits.
    EXPECT_EQ(data.RecordCount(), 3);
    QStringList seen;
    QList<qint64> recNos;
    for (data.First(); !data.Eof(); data.Next()) {
        seen << t->AsString();
        recNos << data.RecNo();
    }
    EXPECT_EQ(seen, (QStringList{u"A"_s, u"C"_s}));
    // RecNo counts the records delivered and not their places in the file: "C" is stored third but
    // has number 1. After the end it is -1.
    EXPECT_EQ(recNos, (QList<qint64>{0, 1}));
    EXPECT_EQ(data.RecNo(), -1);

    // Read without the flag the same file gives all three.
    TFandData plain(m_dir.path(), u"DEL.DAT"_s, false);
    // The field ends at 1 + 4 = 5, the record length of the header, so the file opens although no
    // field covers byte 0.
    Add<TFandFieldA>(plain, u"T"_s, 1, 4, false);
    plain.SetActive(true);
    int count = 0;
    for (plain.First(); !plain.Eof(); plain.Next())
        ++count;
    EXPECT_EQ(count, 3);
}

TEST_F(FandReader, RefusesToOpenDamagedOrMismatchedFiles)
{
    // The file is 6 + 2 * 4 = 14 bytes long. One byte more or less contradicts count and length in
    // the header, and both variants must be refused.
    const QByteArray good = FandFile({Text("AB", 4), Text("CD", 4)});
    Write(u"GOOD.DAT"_s, good);
    Write(u"LONG.DAT"_s, good + QByteArray(1, '\0'));
    Write(u"SHORT.DAT"_s, good.left(good.size() - 1));
    Write(u"EMPTY.DAT"_s, FandFile({}, 0));
    struct Case {
        QString file;
        int fieldLength;  // 0: no field
        bool opens;
    };
    // A field of 5 bytes disagrees with the record length of 4. Without a field there is no record
    // to read, so even the file whose header says length 0 stays closed.
    const Case cases[] = {
        {u"GOOD.DAT"_s, 4, true},  {u"good.dat"_s, 4, true},  // names differ in case only
        {u"LONG.DAT"_s, 4, false}, {u"SHORT.DAT"_s, 4, false}, {u"GOOD.DAT"_s, 5, false},
        {u"GOOD.DAT"_s, 0, false}, {u"EMPTY.DAT"_s, 0, false}, {u"NONE.DAT"_s, 4, false},
    };
    for (const auto& c : cases) {
        TFandData data(m_dir.path(), c.file, false);
        if (c.fieldLength > 0)
            Add<TFandFieldA>(data, u"T"_s, 0, c.fieldLength, false);
        // A refused file raises nothing here, so the caller has to ask Active.
        data.SetActive(true);
        EXPECT_EQ(data.Active(), c.opens) << c.file.toStdString() << " " << c.fieldLength;
    }
    TFandData folder(m_dir.path(), QString(), false);
    Add<TFandFieldA>(folder, u"T"_s, 0, 4, false);
    folder.SetActive(true);
    EXPECT_FALSE(folder.Active());
}

TEST_F(FandReader, EmptyFileIsAtItsEndAtOnce)
{
    // The header states a record length of 4 that agrees with the field, so a file without records
    // opens normally.
    Write(u"E.DAT"_s, FandHeader(0, 4));
    TFandData data(m_dir.path(), u"E.DAT"_s, false);
    Add<TFandFieldA>(data, u"T"_s, 0, 4, false);
    data.SetActive(true);
    ASSERT_TRUE(data.Active());
    EXPECT_TRUE(data.Eof());
    EXPECT_EQ(data.RecordCount(), 0);
}

TEST_F(FandReader, SetFileNameReopensAnotherFile)
{
    Write(u"A.DAT"_s, FandFile({Text("A", 2)}));
    Write(u"B.DAT"_s, FandFile({Text("B", 2), Text("C", 2)}));
    TFandData data(m_dir.path(), u"A.DAT"_s, false);
    auto* t = Add<TFandFieldA>(data, u"T"_s, 0, 2, false);
    data.SetActive(true);
    ASSERT_EQ(t->AsString(), u"A"_s);
    // The constructor takes folder and name apart, but this call takes the full path. The reader
    // was active and is active again afterwards on the first record of the new file, and the field
    // pointer from before still works.
    data.SetFileName(m_dir.filePath(u"B.DAT"_s));
    ASSERT_TRUE(data.Active());
    EXPECT_EQ(data.RecordCount(), 2);
    EXPECT_EQ(t->AsString(), u"B"_s);
    // The first letter of the extension becomes T, so B.DAT has its memo texts in B.TAT. The
    // literal is split only to keep the pieces apart.
    EXPECT_EQ(data.MemoFileName(), m_dir.filePath(u"B.T"_s) + u"AT"_s);
    data.SetActive(false);
    EXPECT_FALSE(data.Active());
    // A closed file has no current record, and a field then gives an empty text instead of the
    // last one read.
    EXPECT_EQ(t->AsRawString(), QString());
}

TEST(FandMemoFile, NameFollowsTheDataFileExtension)
{
    // A three-letter extension keeps its last two letters, a one-letter one becomes T00, and a
    // name without extension gets ".T". A dot in a folder name does not count as the start of an
    // extension.
    const std::pair<QString, QString> cases[] = {
        {u"/d/FIRMY.000"_s, u"/d/FIRMY.T00"_s}, {u"/d/X.001"_s, u"/d/X.T01"_s},
        {u"/d/X.DBF"_s, u"/d/X.TBF"_s},         {u"/d/X"_s, u"/d/X.T"_s},
        {u"/d/X.A"_s, u"/d/X.T00"_s},           {u"/d.x/X"_s, u"/d.x/X.T"_s},
    };
    for (const auto& [data, memo] : cases)
        EXPECT_EQ(TFandData::MemoFileNameOf(data), memo) << data.toStdString();
}

TEST_F(FandReader, ReadsMemoTextsAcrossContinuations)
{
    // Text 1 at 16: 600 characters, 300 in place, then a continuation to 1024.
    QByteArray memo(2048, '\0');
    auto put = [&](int at, const QByteArray& bytes) { memo.replace(at, bytes.size(), bytes); };
    QByteArray count(2, '\0');
    qToLittleEndian<quint16>(600, count.data());
    put(16, count + QByteArray(300, 'a'));
    // The position of the continuation follows the characters directly, at 16 + 2 + 300 = 318. The
    // continuation starts with characters at once and has no count of its own.
    put(16 + 2 + 300, Le32(1024));
    put(1024, QByteArray(299, 'b') + Bytes({0x9F}));  // the last is č in code page 852
    // Text 2 at 512: coded, 2 characters.
    qToLittleEndian<quint16>(2, count.data());
    // Only the characters are coded. The count before them and the positions in the data file are
    // stored plainly.
    put(512, count + Bytes({'O' ^ FandTextCodingKey, 'K' ^ FandTextCodingKey}));
    Write(u"M.T00"_s, memo);
    // Each record holds two positions of 4 bytes, lowest byte first, and position 0 stands for no
    // text.
    Write(u"M.000"_s, FandFile({Le32(16) + Le32(0), Le32(0) + Le32(512)}));

    TFandData data(m_dir.path(), u"M.000"_s, false);
    auto* plain = Add<TFandFieldT>(data, u"Pozn"_s, 0, false);
    auto* coded = Add<TFandFieldT>(data, u"Tajne"_s, 4, true);
    ASSERT_TRUE(data.HasMemoField());
    data.SetActive(true);
    ASSERT_TRUE(data.Active());
    const QString text = plain->AsRawString();
    EXPECT_EQ(text.size(), 600);
    EXPECT_EQ(text, QString(300, u'a') + QString(299, u'b') + u"č"_s);
    // The number of a memo field is the position of its text and not anything read from the text.
    EXPECT_DOUBLE_EQ(plain->AsFloat(), 16.0);
    EXPECT_EQ(coded->AsRawString(), QString());
    EXPECT_FALSE(coded->AsBoolean());
    data.Next();
    // The second text is read after the first without reopening, and the field remembers where it
    // started reading.
    EXPECT_EQ(coded->AsRawString(), u"OK"_s);
    EXPECT_EQ(coded->LastPosition(), 512u);
}

TEST_F(FandReader, DamagedMemoTextsRaiseReadErrors)
{
    QByteArray memo(1024, '\0');
    QByteArray count(2, '\0');
    qToLittleEndian<quint16>(10, count.data());
    // at 256: 2 characters, then a continuation to 512, which continues at 512 again
    memo.replace(256, 2, count);
    memo.replace(258, 2, "xy");
    memo.replace(260, 4, Le32(512));
    // A continuation that names itself would keep a reader going round for ever, so it must end in
    // an error.
    memo.replace(512, 4, Le32(512));
    // at 768: more characters than the file holds
    memo.replace(768, 2, count);
    memo.replace(1020, 4, "zzzz");
    memo.replace(770, 250, QByteArray(250, 'q'));
    // This count replaces the 10 written above. 1000 characters from 770 on would reach 1770, but
    // the file ends at 1024.
    qToLittleEndian<quint16>(1000, memo.data() + 768);
    Write(u"M.T00"_s, memo);
    Write(u"M.000"_s, FandFile({Le32(256), Le32(768)}));
    TFandData data(m_dir.path(), u"M.000"_s, false);
    auto* t = Add<TFandFieldT>(data, u"Pozn"_s, 0, false);
    data.SetActive(true);
    ASSERT_TRUE(data.Active());
    // The damage shows only when a text is read, so opening succeeds. Next still works after the
    // first error.
    EXPECT_THROW(t->AsRawString(), pelorn::EInOutError);
    data.Next();
    EXPECT_THROW(t->AsRawString(), pelorn::EInOutError);
}

TEST_F(FandReader, MissingMemoFileKeepsTheFileClosed)
{
    // The only record has position 0 and so no text, yet the file stays closed: a memo field
    // requires the memo file whatever the records hold.
    Write(u"M.000"_s, FandFile({Le32(0)}));
    TFandData data(m_dir.path(), u"M.000"_s, false);
    Add<TFandFieldT>(data, u"Pozn"_s, 0, false);
    data.SetActive(true);
    EXPECT_FALSE(data.Active());
}

namespace {

QByteArray Hex(const char* text) { return QByteArray::fromHex(text); }

}  // namespace

// The six-byte reals from the documented bit layout: byte 0 the exponent
// with bias 129 (0: the value 0), bytes 1 to 5 the fraction below an
// implicit leading 1, least significant first, the top bit of byte 5 the
// sign.
TEST(FandReal48, Cases)
{
    // For 84 00 00 00 00 20 the exponent is 132 - 129 = 3 and the bit 0x20 of the last byte adds a
    // quarter, so the value is 1.25 * 8 = 10. An exponent byte of 0 gives zero whatever fraction
    // or sign bits follow.
    const struct {
        const char* bytes;
        double value;
        bool exact;  // otherwise to 12 significant digits
    } cases[] = {
        {"810000000000", 1.0, true},
        {"810000000080", -1.0, true},
        {"800000000000", 0.5, true},
        {"840000000020", 10.0, true},
        {"7DCDCCCCCC4C", 0.1, false},
        {"8B1F85EB511A", 1234.56, false},
        {"000000000000", 0.0, true},
        {"00FFFFFFFFFF", 0.0, true},
        {"007F00000080", 0.0, true},
        {"FF0000000000", std::ldexp(1.0, 126), true},
        {"FFFFFFFFFF7F", std::ldexp(2.0 - std::ldexp(1.0, -39), 126), true},
        {"010000000000", std::ldexp(1.0, -128), true},
        {"010000000080", -std::ldexp(1.0, -128), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const QByteArray bytes = Hex(c.bytes);
        ASSERT_EQ(bytes.size(), 6);
        const double value = FandRealToDouble(bytes.constData());
        if (c.exact) {
            EXPECT_EQ(value, c.value);
        } else {
            // The format has 39 fraction bits, so rounding alone may cost about 2^-40, or 9 *
            // 10^-13, of the value. The tolerance lies just above that.
            EXPECT_NEAR(value, c.value, std::fabs(c.value) * 1e-12);
        }
        // The tests' writer gives the same bytes back.
        if (c.exact && c.value != 0) {
            EXPECT_EQ(Real48(c.value).toHex(), bytes.toHex());
        }
    }
}

// Day numbers of the date fields and their dates and times: day 1 is
// 1 January of year 1, 693594 is 30 December 1899; a day before that keeps
// its time of day; all-zero bytes are no date.
TEST_F(FandReader, DateCases)
{
    const struct {
        double stored;  // -1: all-zero bytes
        QDateTime when;
    } cases[] = {
        {693594, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {693596, QDateTime(QDate(1900, 1, 1), QTime(0, 0))},
        {693655, QDateTime(QDate(1900, 3, 1), QTime(0, 0))},
        {730179, QDateTime(QDate(2000, 2, 29), QTime(0, 0))},
        {733042, QDateTime(QDate(2008, 1, 1), QTime(0, 0))},
        {733042.5, QDateTime(QDate(2008, 1, 1), QTime(12, 0))},
        {1, QDateTime(QDate(1, 1, 1), QTime(0, 0))},
        {693584.25, QDateTime(QDate(1899, 12, 20), QTime(6, 0))},
        {-1, QDateTime()},
    };
    QList<QByteArray> records;
    for (const auto& c : cases)
        records << (c.stored < 0 ? QByteArray(6, '\0') : Real48(c.stored));
    Write(u"DNY.DAT"_s, FandFile(records));
    TFandData data(m_dir.path(), u"DNY.DAT"_s, false);
    auto* d = Add<TFandFieldD>(data, u"Datum"_s, 0, u"DD.MM.YYYY"_s);
    data.SetActive(true);
    ASSERT_TRUE(data.Active());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_FALSE(data.Eof());
        EXPECT_EQ(d->AsBoolean(), c.when.isValid());
        EXPECT_EQ(d->AsDateTime(), c.when);
        data.Next();
    }
    EXPECT_TRUE(data.Eof());
}

namespace {

// The byte of the code page's character in the other code page through
// glibc's iconv; -1 when it has no counterpart there.
int IconvByte(const char* from, const char* to, quint8 byte)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return -2;
    char in[1] = {static_cast<char>(byte)};
    char out[8] = {};
    char* inp = in;
    char* outp = out;
    size_t inLeft = 1, outLeft = sizeof out;
    const size_t done = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    // Exactly one byte must come out, since the code table has room for one byte per character.
    if (done == static_cast<size_t>(-1) || sizeof out - outLeft != 1)
        return -1;
    return static_cast<quint8>(out[0]);
}

QString IconvText(const char* from, quint8 byte)
{
    // The byte order is named because plain UTF-16 would put a byte order mark before the
    // character.
    iconv_t cd = iconv_open("UTF-16LE", from);
    char in[1] = {static_cast<char>(byte)};
    char16_t out[4] = {};
    char* inp = in;
    char* outp = reinterpret_cast<char*>(out);
    size_t inLeft = 1, outLeft = sizeof out;
    const size_t done = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    if (done == static_cast<size_t>(-1))
        return u"(none)"_s;
    return QString::fromUtf16(out, static_cast<qsizetype>((sizeof out - outLeft) / 2));
}

}  // namespace

// The code table is code page 852 converted to windows-1250 as glibc
// converts it, but for the deviations the format documents: 0xAA gives
// 0xA0, 0xFA gives 0xB7, 0xFF gives 0x20, and the line-drawing and shading
// characters and the block, which windows-1250 lacks, give 0xA4.
TEST(FandCodeTable, MatchesIconvExceptTheListedDeviations)
{
    const std::map<int, int> deviations = {{0xAA, 0xA0}, {0xFA, 0xB7}, {0xFF, 0x20}};
    const auto withoutCounterpart = [](int b) {
        return (b >= 0xB0 && b <= 0xB4) || (b >= 0xB9 && b <= 0xBC) || (b >= 0xBF && b <= 0xC5) ||
               (b >= 0xC8 && b <= 0xCE) || (b >= 0xD9 && b <= 0xDC) || b == 0xDF || b == 0xFE;
    };
    // The counter is an int, since an 8-bit one would wrap from 0xFF to 0 and the loop would not
    // end.
    for (int b = 0x80; b <= 0xFF; ++b) {
        SCOPED_TRACE(QByteArray::number(b, 16).toStdString());
        const int iconvByte = IconvByte("CP852", "CP1250", static_cast<quint8>(b));
        ASSERT_NE(iconvByte, -2) << "iconv cannot convert CP852 to CP1250";
        int expected = iconvByte;
        // The deviations come first, because iconv may well have its own answer for these bytes
        // and the table must differ from it.
        if (deviations.count(b)) {
            expected = deviations.at(b);
        } else if (withoutCounterpart(b)) {
            // This keeps the list honest in one direction: a byte listed as lacking a counterpart
            // must have none in iconv. The check after the branches covers the other direction, a
            // gap that is not listed.
            EXPECT_EQ(iconvByte, -1) << "listed as without a counterpart";
            expected = 0xA4;
        }
        EXPECT_NE(expected, -1) << "a character without a counterpart that is not listed";
        // The table starts at byte 0x80, so 0x80 is at index 0 and 0xFF at 127.
        EXPECT_EQ(int(FandCodeTable[static_cast<size_t>(b - 0x80)]), expected);
    }
}

// The windows-1250 decoder of the old texts equals glibc's conversion for
// every byte the code page defines; the five it leaves undefined decode to
// one character each.
TEST(FandCodeTable, DecodeWindows1250MatchesIconv)
{
    for (int b = 0; b <= 0xFF; ++b) {
        SCOPED_TRACE(b);
        const QString decoded = DecodeWindows1250(QByteArray(1, static_cast<char>(b)));
        const QString expected = IconvText("WINDOWS-1250", static_cast<quint8>(b));
        // iconv refuses these five bytes, so there is no character to compare. One character for
        // one byte is still required, which keeps the text length and the places of later
        // characters.
        if (b == 0x81 || b == 0x83 || b == 0x88 || b == 0x90 || b == 0x98) {
            EXPECT_EQ(expected, u"(none)"_s);
            EXPECT_EQ(decoded.size(), 1);
            continue;
        }
        if (b == 0)
            continue;
        EXPECT_EQ(decoded, expected);
    }
}
