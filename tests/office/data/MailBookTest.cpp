// The mail book: the numbering by mail type in the record's own save, the
// directions, the partner copied from the address book and the mail types
// that records use, on both engines.
#include "office/data/OfficeTestSupport.h"

#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"

#include <gtest/gtest.h>

namespace pelorn::office::test {
namespace {

using dataset::TField;
using namespace Qt::Literals::StringLiterals;

class MailBook : public OfficeTest {
protected:
    TFTable& Mail() { return K().taPosta; }
    TField* Field(const char* name) { return Mail().FieldByName(QString::fromLatin1(name)); }
    QString NextNumber(const QString& typ)
    {
        return Stored(u"KTYPYPOS.DB"_s, u"Typ"_s, typ, u"PristiCislo"_s).toString();
    }
    void SetNextNumber(const QString& typ, const QString& next)
    {
        m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"KTYPYPOS.DB"_s), {u"PristiCislo"_s}, {next},
                                              db::SqlBuilder::equals({u"Typ"_s}, {typ})));
        K().taTypyPos.Refresh();
    }
    // A record of the type with the number, stored through the rules.
    void AddMail(const QString& typ, const QString& number)
    {
        BeginMail(typ);
        Field("EvidencniCislo")->SetValue(number);
        Mail().Post();
    }
};
PELORN_DATA_BOTH_ENGINES(MailBook);

// A new record takes the type's next number and direction; its post moves
// the type's next number after the number used, in the ledger's number
// order.
TEST_P(MailBook, NumberingByType)
{
    BeginMail(u"DP"_s);
    EXPECT_EQ(Field("EvidencniCislo")->AsString(), u"2008/009"_s);
    EXPECT_EQ(Field("DruhPosty")->AsString(), u"P"_s);
    EXPECT_EQ(Field("Datum")->AsDate(), QDate::currentDate());
    Mail().Post();
    EXPECT_EQ(NextNumber(u"DP"_s), u"2008/010"_s);
    EXPECT_EQ(K().taTypyPos.FieldByName(u"PristiCislo"_s)->AsString(), u"2008/010"_s)
        << "the types' table shows the new number after the commit";

    struct Case {
        const char* start;
        const char* used;
        const char* next;
    };
    const Case cases[] = {
        {"A9Z", "A9Z", "B0A"},
        {"ZZ", "ZZ", "1AA"},
        {"", "", "1"},
        // The series never goes back, and it passes a longer number.
        {"15", "15", "16"},
        {"16", "20", "21"},
        {"21", "9", "21"},
        {"16", "100", "101"},
        {"17", "16", "17"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.used) + " from " + c.start);
        SetNextNumber(u"FA"_s, QString::fromLatin1(c.start));
        AddMail(u"FA"_s, QString::fromLatin1(c.used));
        EXPECT_EQ(NextNumber(u"FA"_s), QString::fromLatin1(c.next));
    }
}

// 15, 20 and 9 posted in turn leave 16, then 21, then 21.
TEST_P(MailBook, SeriesNeverGoesBack)
{
    SetNextNumber(u"FA"_s, u"15"_s);
    QStringList after;
    for (const QString& used : {u"15"_s, u"20"_s, u"9"_s}) {
        AddMail(u"FA"_s, used);
        after << NextNumber(u"FA"_s);
    }
    EXPECT_EQ(after, (QStringList{u"16"_s, u"21"_s, u"21"_s}));
}

// The type row held by another station: the record is stored and a warning
// names the holder and says that the next number was not moved.
TEST_P(MailBook, TypeHeldElsewhereStoresTheRecordAndWarns)
{
    db::RecordLocks::ensureLockTable(*m_shared);
    auto station = std::make_unique<db::Database>(u"Stanice2"_s);
    if (Server())
        station->setServer(qEnvironmentVariable("PELORN_TEST_PG"), m_sharedSchema);
    else
        station->setPath(m_sharedFile);
    station->open();
    db::RecordLocks mine(*m_shared, {u"Já"_s, u"ST1"_s, 1});
    db::RecordLocks theirs(*station, {u"Novák"_s, u"ST2"_s, 2});
    TFTable& types = K().taTypyPos;
    types.SetRecordLocks(&mine);
    ASSERT_TRUE(types.Locate(u"Typ"_s, u"DP"_s));
    theirs.acquire(m_shared->requireTable(u"KTYPYPOS.DB"_s), types.CurrentRecordKey());

    // The mail book asks before a post (its own setting): yes.
    TAnswers answers(IDYES, *m_shared);
    BeginMail(u"DP"_s);
    Mail().Post();
    EXPECT_EQ(CountRows(u"KPOSTA.DB"_s), 1);
    EXPECT_EQ(NextNumber(u"DP"_s), u"2008/009"_s);
    ASSERT_EQ(answers.Texts.size(), 2);
    EXPECT_EQ(answers.Texts.at(1),
              u"Záznam byl uložen, ale další evidenční číslo typu pošty DP nebylo posunuto (záznam blokován "
              u"uživatelem Novák)."_s);
    EXPECT_FALSE(answers.AskedInUnit);
    EXPECT_EQ(m_shared->transactionDepth(), 0);
    theirs.releaseAll();
    types.SetRecordLocks(nullptr);
}

// Directions: X and an empty one are errors, p typed is stored as P.
TEST_P(MailBook, Directions)
{
    TRecordedDiscrepancies lists;
    const QString error = u"Nezadaný nebo chybně zadaný Druh pošty (seznam možných hodnot zobrazíte klávesou F12)."_s;
    for (const char* wrong : {"X", ""}) {
        SCOPED_TRACE(wrong);
        lists.Errors.clear();
        BeginMail(u"FA"_s);
        Field("DruhPosty")->SetText(QString::fromLatin1(wrong));
        EXPECT_THROW(Mail().Post(), dataset::EAbort);
        EXPECT_EQ(lists.Errors, QStringList{error});
        Mail().Cancel();
    }
    EXPECT_EQ(CountRows(u"KPOSTA.DB"_s), 0);
    BeginMail(u"FA"_s);
    Field("DruhPosty")->SetText(u"p"_s);
    Mail().Post();
    EXPECT_EQ(Scalar(u"select \"DruhPosty\" from %1"_s.arg(db::quoteIdentifier(m_shared->requireTable(u"KPOSTA.DB"_s))))
                  .toString(),
              u"P"_s);
}

// The partner copy: cut to the field widths, cleared with the code; a
// partner missing from the address book is only a warning.
TEST_P(MailBook, PartnerCopy)
{
    TRecordedDiscrepancies lists;
    BeginMail(u"DP"_s);
    Field("Firma")->SetValue(u"NOVAK"_s);
    const QString nazev = u"Novák a syn, výroba a prodej stavebního materiálu s.r.o."_s;
    ASSERT_GT(nazev.size(), 50);
    EXPECT_EQ(Field("FirmaNazev")->AsString(), nazev.left(50));
    EXPECT_EQ(Field("FirmaJmeno")->AsString(), u"Ing. Jan Novák"_s);
    EXPECT_EQ(Field("FirmaUlice")->AsString(), u"Dlouhá 12"_s);
    EXPECT_EQ(Field("FirmaPSC")->AsString(), u"110 00"_s);
    EXPECT_EQ(Field("FirmaMisto")->AsString(), u"Praha"_s);
    EXPECT_EQ(Field("FirmaStat")->AsString(), u"CZ"_s);
    Field("Firma")->Clear();
    for (const char* copied : {"FirmaNazev", "FirmaJmeno", "FirmaUlice", "FirmaPSC", "FirmaMisto", "FirmaStat"})
        EXPECT_TRUE(Field(copied)->AsString().isEmpty()) << copied;

    Field("Firma")->SetValue(u"NIKDO"_s);
    Mail().Post();
    EXPECT_EQ(lists.Warnings,
              QStringList{u"V adresáři firem nebo osob neexistuje firma NIKDO. Vyberte firmu z adresáře firem."_s});
    EXPECT_EQ(CountRows(u"KPOSTA.DB"_s), 1);
}

// A mail type that records use is kept, one without records goes; a code
// holding an apostrophe is checked as typed.
TEST_P(MailBook, UsedTypeIsKept)
{
    Insert(u"KTYPYPOS.DB"_s, {u"Typ"_s, u"Nazev"_s, u"DruhPosty"_s, u"PristiCislo"_s},
           {u"O'N"_s, u"Ostatní"_s, u"N"_s, u"1"_s});
    K().taTypyPos.Refresh();
    AddMail(u"O'N"_s, u"1"_s);
    for (const QString& typ : {u"O'N"_s, u"DP"_s}) {
        SCOPED_TRACE(typ.toStdString());
        ASSERT_TRUE(K().taTypyPos.Locate(u"Typ"_s, typ));
        dataset::TRefusal refusal;
        try {
            K().taTypyPos.Delete();
        } catch (const dataset::ERefused& e) {
            refusal = e.Refusal();
        }
        const bool used = typ == u"O'N"_s;
        EXPECT_EQ(refusal.IsRefused(), used);
        if (used) {
            EXPECT_EQ(refusal.Message(), u"Nelze smazat položku, protože existují záznamy v souboru Kniha pošty"_s);
        }
        EXPECT_EQ(CountRows(u"KTYPYPOS.DB"_s, u"\"Typ\" = ?"_s, {typ}), used ? 1 : 0);
    }
}

// A record made from a template is dated today and keeps only a deadline
// still ahead; stored, it keeps what it shows. A record not being inserted
// is left alone.
TEST_P(MailBook, TemplateRecordIsDatedTodayAndDropsAPassedDeadline)
{
    const QDate today = QDate::currentDate();
    struct Case {
        const char* name;
        QDate deadline;
        QDate expected;
    };
    const Case cases[] = {{"passed", today.addDays(-1), QDate()},
                          {"today", today, today},
                          {"ahead", today.addDays(30), today.addDays(30)},
                          {"none", QDate(), QDate()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BeginMail(u"DP"_s);
        Field("Datum")->SetValue(QDate(2001, 5, 4));
        Field("TerminVyrizeni")->SetValue(c.deadline.isValid() ? QVariant(c.deadline) : QVariant());
        Field("Vec")->SetValue(QString::fromLatin1(c.name));
        K().FinishPostaFromTemplate();
        EXPECT_EQ(Field("Datum")->AsDate(), today);
        EXPECT_EQ(Field("TerminVyrizeni")->AsDate(), c.expected);
        Mail().Post();
        Mail().Refresh();
        ASSERT_TRUE(Mail().Locate(u"Vec"_s, QString::fromLatin1(c.name)));
        EXPECT_EQ(Field("TerminVyrizeni")->AsDate(), c.expected);
        EXPECT_EQ(Field("Datum")->AsDate(), today);
    }
    // A stored record with a passed deadline is not touched.
    ASSERT_TRUE(Mail().Locate(u"Vec"_s, u"ahead"_s));
    Mail().Edit();
    Field("TerminVyrizeni")->SetValue(today.addDays(-3));
    K().FinishPostaFromTemplate();
    EXPECT_EQ(Field("TerminVyrizeni")->AsDate(), today.addDays(-3));
    Mail().Cancel();
    EXPECT_EQ(TdmK::PostaTemplateKeptFields(), (QStringList{u"Datum"_s, u"DatumVyrizeni"_s}));
}

// Captions of the mail groups.
TEST(MailCaptions, KindAndPartyLabels)
{
    struct Case {
        const char* druh;
        const char* kind;
        const char* party;
    };
    const Case cases[] = {{"P", " Pošta - Přijatá ", " Odesílatel "},
                          {"O", " Pošta - Odeslaná ", " Adresát "},
                          {"N", " Pošta - Neurčeno ", " Odesílatel / Adresát "},
                          {"", " Pošta ", " Odesílatel / Adresát "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.druh);
        EXPECT_EQ(TdmK::PostaKindCaption(QString::fromUtf8(c.druh)), QString::fromUtf8(c.kind));
        EXPECT_EQ(TdmK::PostaPartyLabel(QString::fromUtf8(c.druh)), QString::fromUtf8(c.party));
    }
}

}  // namespace
}  // namespace pelorn::office::test
