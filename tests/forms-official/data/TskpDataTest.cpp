// Reading the form data text of official forms, its header lookup and its
// bytes in the exchange code page.
#include "forms-official/data/QTskpData.h"

#include "foundation/FStrUtils.h"

#include <gtest/gtest.h>

namespace pelorn::forms_official {
namespace {

using namespace Qt::Literals::StringLiterals;

// An Intrastat sheet as the statement wizard writes it, shortened.
const QString kSheet =
    u"[FormHead]\r\nDefID=ni_05IntrastatPrijeti\r\nGroup=Statistika\r\n[Values]\r\n"
    u"Rok=2008\r\nMesic=2\r\nNazev=Firma s.r.o.\r\nPocRadku=1\r\n"
    u"KodZbozi1=27101941\r\nPopis1=a=b, c \r\nKodZbozi1=00000000\r\n"_s;

// The five texts differ only in their line ends and in empty lines at the start or end. One set of
// expectations therefore holds for each of them, and Text() must give back the CR LF form of
// kSheet whichever variant was read.
TEST(TskpDataText, ReadsTheSectionsInOrderWhateverTheLineEnds)
{
    struct Case {
        const char* name;
        QString text;
    };
    // The CR text is made from the LF text, not from kSheet. Replacing LF directly in kSheet would
    // turn each CR LF into CR CR and so put an empty line after every line.
    QString lf = kSheet;
    lf.replace(u"\r\n"_s, u"\n"_s);
    QString cr = lf;
    cr.replace(u'\n', u'\r');
    // chopped(2) takes off the last CR LF, which is two characters. The last case needs empty
    // lines to be skipped before "[FormHead]" as well as after the last value.
    const Case cases[] = {{"CR LF", kSheet},
                          {"LF", lf},
                          {"CR", cr},
                          {"no final line end", kSheet.chopped(2)},
                          {"empty lines around", u"\r\n"_s + kSheet + u"\r\n\r\n"_s}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTskpDataText data;
        QString error;
        ASSERT_TRUE(ParseTskpDataText(c.text, data, error)) << error.toStdString();
        EXPECT_TRUE(error.isEmpty());
        EXPECT_EQ(data.Head,
                  (QList<TTskpValue>{{u"DefID"_s, u"ni_05IntrastatPrijeti"_s}, {u"Group"_s, u"Statistika"_s}}));
        // Seven lines follow "[Values]", the repeated KodZbozi1 counted twice. The check is an
        // ASSERT because the fixed indexes 0, 5 and 6 below would reach past a shorter list.
        ASSERT_EQ(data.Values.size(), 7);
        EXPECT_EQ(data.Values[0], (TTskpValue{u"Rok"_s, u"2008"_s}));
        // The value is everything after the first "=", spaces kept.
        EXPECT_EQ(data.Values[5], (TTskpValue{u"Popis1"_s, u"a=b, c "_s}));
        // A name given twice is read from its first line; both lines stay.
        EXPECT_EQ(data.ValueOf(u"KodZbozi1"_s), u"27101941"_s);
        EXPECT_EQ(data.Values[6], (TTskpValue{u"KodZbozi1"_s, u"00000000"_s}));
        EXPECT_EQ(data.DefID(), u"ni_05IntrastatPrijeti"_s);
        // Head keys are found without regard to case, so "GROUP" reads the line
        // "Group=Statistika". The next check shows the opposite rule for value names.
        EXPECT_EQ(data.HeadValue(u"GROUP"_s), u"Statistika"_s);
        EXPECT_EQ(data.ValueOf(u"rok"_s), QString());  // value names count case
        EXPECT_FALSE(data.HasComment);
        // The stored text: every line ended by CR LF.
        EXPECT_EQ(data.Text(), kSheet);
    }
}

// After "[Comment]" nothing is read as a heading or as name=value. The second "[Values]" would
// otherwise be refused as a repeated section, and the empty line would be lost when the text is
// written back.
TEST(TskpDataText, KeepsTheCommentSectionAsFreeLines)
{
    const QString text =
        u"[FormHead]\r\nDefID=no_03PlatVymer\r\nModifiedTime=0,25\r\n[Values]\r\nA=1\r\n"
        u"[Comment]\r\nvolný text\r\n\r\n[Values]\r\n"_s;
    TTskpDataText data;
    QString error;
    ASSERT_TRUE(ParseTskpDataText(text, data, error)) << error.toStdString();
    EXPECT_TRUE(data.HasComment);
    // Three lines, not four: the CR LF after the last line ends it and does not begin another
    // empty one.
    EXPECT_EQ(data.Comment, (QStringList{u"volný text"_s, QString(), u"[Values]"_s}));
    EXPECT_EQ(data.HeadValue(u"ModifiedTime"_s), u"0,25"_s);
    EXPECT_EQ(data.Text(), text);
    // A comment heading with no lines after it, as the payroll documents write.
    ASSERT_TRUE(ParseTskpDataText(u"[FormHead]\nDefID=x\n[Values]\n[Comment]\n"_s, data, error));
    // The same data object is parsed into again, so the empty lists also show that nothing stays
    // from the first text. HasComment is what tells an empty comment section from none at all.
    EXPECT_TRUE(data.HasComment);
    EXPECT_TRUE(data.Comment.isEmpty());
    EXPECT_TRUE(data.Values.isEmpty());
}

TEST(TskpDataText, RefusesWhatIsNoFormDataText)
{
    struct Case {
        QString text;
        QString error;
    };
    const Case cases[] = {
        {QString(), u"Data tiskopisu jsou prázdná."_s},
        {u"\r\n  \r\n"_s, u"Data tiskopisu jsou prázdná."_s},
        {u"DefID=x\r\n[FormHead]\r\n"_s, u"Data tiskopisu musí začínat oddílem [FormHead] (řádek 1: DefID=x)."_s},
        {u"[Values]\r\nA=1\r\n"_s,
         u"Oddíl [Values] na řádku 1 dat tiskopisu je uveden dvakrát nebo mimo pořadí [FormHead], [Values], "
         u"[Comment]."_s},
        {u"[FormHead]\r\nDefID=x\r\n[Values]\r\n[FormHead]\r\n"_s,
         u"Oddíl [FormHead] na řádku 4 dat tiskopisu je uveden dvakrát nebo mimo pořadí [FormHead], [Values], "
         u"[Comment]."_s},
        {u"[FormHead]\r\nDefID=x\r\n[Comment]\r\n"_s,
         u"Oddíl [Comment] na řádku 3 dat tiskopisu je uveden dvakrát nebo mimo pořadí [FormHead], [Values], "
         u"[Comment]."_s},
        {u"[FormHead]\r\nDefID=x\r\n[Hodnoty]\r\n"_s, u"Řádek 3 dat tiskopisu uvádí neznámý oddíl [Hodnoty]."_s},
        {u"[FormHead]\r\nGroup=Statistika\r\n[Values]\r\n"_s,
         u"V oddílu [FormHead] dat tiskopisu chybí identifikace tiskopisu DefID."_s},
        {u"[FormHead]\r\nDefID=  \r\n[Values]\r\n"_s,
         u"V oddílu [FormHead] dat tiskopisu chybí identifikace tiskopisu DefID."_s},
        {u"[FormHead]\r\nDefID=x\r\n"_s, u"Data tiskopisu neobsahují oddíl [Values]."_s},
        {u"[FormHead]\r\nDefID=x\r\n[Values]\r\nRok 2008\r\n"_s,
         u"Řádek 4 dat tiskopisu není ve tvaru název=hodnota: Rok 2008"_s},
        {u"[FormHead]\r\nDefID=x\r\n[Values]\r\n=2008\r\n"_s,
         u"Řádek 4 dat tiskopisu není ve tvaru název=hodnota: =2008"_s},
        {u"[FormHead]\r\nDefID\r\n[Values]\r\n"_s, u"Řádek 2 dat tiskopisu není ve tvaru název=hodnota: DefID"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        TTskpDataText data;
        // A value is put in before the call, so that the checks below show a refused text empties
        // the target instead of leaving its former content.
        data.Values.push_back({u"old"_s, u"1"_s});
        QString error;
        EXPECT_FALSE(ParseTskpDataText(c.text, data, error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(data.Head.isEmpty());
        EXPECT_TRUE(data.Values.isEmpty());
    }
}

// The forms manager's lookup reads a key wherever it stands, the first line
// of it, without case; a line without "=" never matches.
TEST(TskpDataText, HeaderKeysAreFoundAnywhereInTheText)
{
    // "group=první" is found for "Group" although it stands among the values, because it comes
    // before "Group=druhá" and case does not count.
    const QString text = u"[FormHead]\r\nDefID=a\r\n[Values]\r\ngroup=první\r\nGroup=druhá\r\nSubGroup\r\n"_s;
    EXPECT_EQ(TskpHeaderValue(text, u"Group"_s), u"první"_s);
    EXPECT_EQ(TskpHeaderValue(text, u"DEFID"_s), u"a"_s);
    // A key whose line has no "=" and a key that is absent give the same empty result; the caller
    // cannot tell them apart.
    EXPECT_EQ(TskpHeaderValue(text, u"SubGroup"_s), QString());
    EXPECT_EQ(TskpHeaderValue(text, u"ModifiedTime"_s), QString());
}

// Exchange files hold the text in windows-1250 with CR LF: Czech letters are
// single bytes; a character the code page lacks is refused, not turned into
// "?".
TEST(TskpDataText, ExchangeBytesAreWindows1250)
{
    QByteArray bytes;
    QString error;
    // The text given has bare LF ends and the bytes expected below have CR LF, so the encoder also
    // brings the line ends to the stored form.
    ASSERT_TRUE(EncodeTskpDataText(u"[FormHead]\nDefID=x\n[Values]\nNazev=Příliš žluťoučký kůň\n"_s, bytes, error));
    EXPECT_TRUE(error.isEmpty());
    // A hexadecimal escape in C++ takes in every hexadecimal digit that follows it. The text after
    // each escape here begins with another escape, a blank or a letter beyond "f", so each escape
    // stays one byte; keep to this when changing the sample.
    EXPECT_TRUE(bytes.startsWith("[FormHead]\r\nDefID=x\r\n[Values]\r\nNazev=P\xF8\xEDli\x9A \x9Elu\x9Do"));
    EXPECT_TRUE(bytes.endsWith("k\xF9\xF2\r\n"));
    EXPECT_EQ(DecodeWindows1250(bytes), u"[FormHead]\r\nDefID=x\r\n[Values]\r\nNazev=Příliš žluťoučký kůň\r\n"_s);

    struct Case {
        QString text;
        QString error;
    };
    // The second character lies outside the basic plane and takes two QChar units in a QString.
    // The message has to name it whole, not one half of the pair.
    const Case refused[] = {
        {u"[FormHead]\r\nDefID=x\r\n[Values]\r\nNazev=Жук\r\n"_s,
         u"Znak „Ж“ na řádku 4 dat tiskopisu nelze zapsat v kódové stránce windows-1250."_s},
        {u"A=\U0001F600\r\n"_s,
         u"Znak „\U0001F600“ na řádku 1 dat tiskopisu nelze zapsat v kódové stránce windows-1250."_s},
    };
    for (const Case& c : refused) {
        // Old bytes are put in first, to show that a refusal leaves no partly encoded text behind.
        bytes = "old";
        EXPECT_FALSE(EncodeTskpDataText(c.text, bytes, error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(bytes.isEmpty());
    }
}

TEST(TskpDataText, FormNamesOfTheDefinitions)
{
    EXPECT_EQ(TskpCaptionOfDefinition(u"ni_04IntrastatPrijeti"_s), u"Intrastat - přijetí"_s);
    EXPECT_EQ(TskpCaptionOfDefinition(u"ni_05IntrastatOdesl"_s), u"Intrastat - odeslání"_s);
    // A definition without a caption of its own comes back as its identification.
    EXPECT_EQ(TskpCaptionOfDefinition(u"dz_07DPH5401_14"_s), u"dz_07DPH5401_14"_s);
}

}  // namespace
}  // namespace pelorn::forms_official
