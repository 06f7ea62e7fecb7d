// The monthly wages handed over in batches: the lines of a month's wages
// for the receivables and payables and for the journal, their checks and
// grouping, and the documents written from the batch in one unit of work.
#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QGShippedRegisters.h"
#include "data/QboAccessRights.h"
#include "documents/data/AgendaWorkSupport.h"
#include "foundation/FMsgBoxes.h"
#include "payroll/PayrollTestSupport.h"
#include "payroll/data/QMBatch.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/WorkDatabase.h"

#include <QDate>
#include <QDateTime>

#include <gtest/gtest.h>

#include <stdexcept>

namespace pelorn::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using db::SqlBuilder;

TEST(PayrollBatchShared, PeriodCodeSymbolPatternAndNote)
{
    EXPECT_EQ(PayrollPeriodCode(2008, 11), u"200811"_s);
    EXPECT_EQ(PayrollPeriodCode(2008, 3), u"200803"_s);
    const struct {
        const char* pattern;
        int mesic;
        const char* expected;
    } patterns[] = {
        {"MM/YYYY", 11, "11/2008"},
        {"RRRRMM", 11, "200811"},
        {"YY", 11, "2008"},
        {"rrrrmm", 3, "200803"},
        {"M", 3, "3"},
        {"123456", 3, "123456"},
        {"MMX", 3, "03X"},
        {"RR", 3, "2008"},
    };
    for (const auto& p : patterns)
        EXPECT_EQ(ResolveSymbolPattern(2008, p.mesic, QString::fromUtf8(p.pattern)), QString::fromUtf8(p.expected))
            << p.pattern;
    EXPECT_EQ(TextWithParamNote(u"Exekuce"_s, QString()), u"Exekuce"_s);
    // Letters with diacritics keep their case.
    EXPECT_EQ(TextWithParamNote(u"Exekuce"_s, u"Srážky ČR"_s), u"Exekuce (srážky Čr)"_s);
    EXPECT_TRUE(IsMonthNumber(12));
    EXPECT_FALSE(IsMonthNumber(13));
    EXPECT_FALSE(IsMonthNumber(0));
}

// Answers every question Yes and keeps what it was asked.
class TYesBoxes : public TMsgBoxHandler {
public:
    int Show(const QString&, const QString& text, int flags) override
    {
        texts << text;
        return (flags & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
    }
    void BringToFront() override {}
    QStringList texts;
};

// A month of three wages: an employee paid to a bank account with a
// deduction to a creditor, a company member paid in cash with withholding
// tax, and an employee owing money; the payroll's posting and transfer rows
// and the series, accounts and partners they name.
class PayrollBatch : public PayrollDocumentsTest {
protected:
    void SetUp() override
    {
        PayrollDocumentsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The insurance rates of 2008 as the program ships them.
        data::LoadShippedRegisters(programDb(), data::TShippedPart::Shared);
        m_work = m_shared->folder().isEmpty() ? std::make_unique<db::WorkDatabase>(*m_shared)
                                              : std::make_unique<db::WorkDatabase>();
        for (const char* ucet : {"521100", "523100", "331100", "335100", "336100", "336200", "342100", "342200",
                                 "366100", "379100", "524100", "521"})
            Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"TypUctu"_s, u"PocetAU"_s},
                   {QString::fromLatin1(ucet), u"A"_s, QString::fromLatin1(ucet) == u"521"_s ? 1 : 0});
        Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"Nazev"_s, u"SmerPlatby"_s, u"Sloupec"_s},
               {u"MZ"_s, u"Mzdy"_s, u"V"_s, u"18"_s});
        Insert(u"LSLOUPCE.DB"_s, {u"Sloupec"_s, u"Typ"_s}, {u"18"_s, u"V"_s});
        Insert(u"LSTRED.DB"_s, {u"Stredisko"_s}, {u"S1"_s});
        Insert(u"LSTRED.DB"_s, {u"Stredisko"_s}, {u"S2"_s});
        AddSeries(u"MU"_s, u"1"_s, u"ID"_s);
        AddSeries(u"MP"_s, u"1"_s, u"PZ"_s);
        AddSeries(u"MZ"_s, u"1"_s, u"PZ"_s);
        for (const auto& [firma, nazev] :
             {std::pair{u"OSSZ"_s, u"Okresní správa sociálního zabezpečení"_s}, std::pair{u"FU"_s, u"Finanční úřad"_s},
              std::pair{u"EXEK"_s, u"Exekutorský úřad"_s}})
            Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s}, {firma, nazev});
        m_generalLocal->exec(SqlBuilder::insert(m_generalLocal->requireTable(u"GBANKY.DB"_s), {u"Kod"_s, u"Nazev"_s},
                                                {u"0800"_s, u"Česká spořitelna"_s}));
        Update(u"MPARZPR.DB"_s, {}, {},
               {u"DoklRadaU"_s, u"DoklRadaP"_s, u"DoklRadaZ"_s, u"DenVyplaty"_s, u"UctovatZaPrac"_s, u"Saldo331"_s,
                u"Saldo366"_s},
               {u"MU"_s, u"MP"_s, u"MZ"_s, 15, false, true, false});
        Update(u"MPOJIST.DB"_s, {u"Pojistovna"_s}, {u"VZP"_s}, {u"VarSym"_s}, {u"RRRRMM"_s});
        Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"O'BRIEN"_s}, {u"Zamestnanec"_s}, {false});
        Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"NOV1"_s}, {u"Zamestnanec"_s, u"BaUcet"_s, u"KodBanky"_s},
               {true, u"19-2000145399"_s, u"0800"_s});
        Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"NOV2"_s}, {u"Zamestnanec"_s}, {true});
        m_shared->exec(SqlBuilder::remove(m_shared->requireTable(u"MPARUCT.DB"_s)));
        // The posting rows: employees, and the members' at ID + 1000.
        const struct {
            int id;
            const char* text;
            const char* md;
            const char* d;
            const char* firma;
        } posting[] = {
            {1000, "Hrubé mzdy", "521100", "331100", ""},
            {2000, "Odměny společníků", "523100", "366100", ""},
            {1005, "Úkolová mzda", "521100", "331100", ""},
            {2005, "Úkolová mzda", "523100", "366100", ""},
            {1010, "ZP zaměstnanec", "331100", "336200", ""},
            {2010, "ZP společník", "366100", "336200", ""},
            {1020, "ZP zaměstnavatel", "524100", "336200", ""},
            {2020, "ZP zaměstnavatel", "524100", "336200", ""},
            {1030, "SP zaměstnanec", "331100", "336100", "OSSZ"},
            {2030, "SP společník", "366100", "336100", "OSSZ"},
            {1040, "SP zaměstnavatel", "524100", "336100", "OSSZ"},
            {2040, "SP zaměstnavatel společníci", "524100", "336100", "OSSZ"},
            {1050, "Záloha na daň", "331100", "342100", "FU"},
            {2050, "Záloha na daň", "366100", "342100", "FU"},
            {1060, "Srážková daň", "331100", "342200", "FU"},
            {2060, "Srážková daň", "366100", "342200", "FU"},
            {1070, "Dávky", "336100", "331100", ""},
            {2070, "Dávky", "336100", "366100", ""},
            {1080, "Náhrady", "521100", "331100", ""},
            {2080, "Náhrady", "523100", "366100", ""},
            {1090, "Pohledávka", "335100", "331100", ""},
            {2090, "Pohledávka", "335100", "366100", ""},
            {1095, "Zálohy", "331100", "335100", ""},
            {2095, "Zálohy", "366100", "335100", ""},
            {1100, "Srážky", "331100", "379100", ""},
            {2100, "Srážky", "366100", "379100", ""},
        };
        for (const auto& p : posting)
            Insert(u"MPARUCT.DB"_s,
                   {u"ID"_s, u"TypPar"_s, u"Text"_s, u"Druh"_s, u"UcetMD"_s, u"ZpAUMD"_s, u"UcetD"_s, u"ZpAUD"_s,
                    u"Firma"_s},
                   {p.id, p.id < 2000 ? 1 : 2, QString::fromUtf8(p.text), u"MZ"_s, QString::fromLatin1(p.md), u"N"_s,
                    QString::fromLatin1(p.d), u"N"_s, QString::fromLatin1(p.firma)});
        // The transfer rows.
        const struct {
            int id;
            const char* text;
            const char* firma;
            const char* varSym;
            const char* konSym;
        } transfer[] = {
            {3000, "Zdravotní pojištění", "", "", ""},
            {3010, "Sociální pojištění", "OSSZ", "12345", "0558"},
            {3020, "Záloha na daň", "FU", "7654", "1148"},
            {3030, "Srážková daň", "FU", "7655", "1148"},
            {3050, "srážky", "", "", ""},
            {3060, "Mzda na účet", "", "", "0138"},
            {3070, "Mzda v hotovosti", "", "", ""},
            {3080, "Pohledávka za zaměstnancem", "", "", ""},
        };
        for (const auto& t : transfer)
            Insert(u"MPARUCT.DB"_s, {u"ID"_s, u"TypPar"_s, u"Text"_s, u"Druh"_s, u"Firma"_s, u"VarSym"_s, u"KonSym"_s},
                   {t.id, 3, QString::fromUtf8(t.text), u"MZ"_s, QString::fromLatin1(t.firma),
                    QString::fromLatin1(t.varSym), QString::fromLatin1(t.konSym)});
        AddNovemberWage(10, u"NOV1"_s, u"VZP"_s,
                        {{u"HrubaMzda"_s, 20000.0},
                         {u"ZaklZP"_s, 20000.0},
                         {u"ZPZa"_s, 900.0},
                         {u"ZaklSP"_s, 20000.0},
                         {u"SPZa"_s, 1600.0},
                         {u"TypDan"_s, u"Z"_s},
                         {u"Dan"_s, 1935.0},
                         {u"NaUcet"_s, 15065.0},
                         {u"Dobirka"_s, 15065.0},
                         {u"Stredisko"_s, u"S1"_s}});
        AddNovemberWage(11, u"O'BRIEN"_s, u"VZP"_s,
                        {{u"HrubaMzda"_s, 10000.0},
                         {u"ZaklZP"_s, 10000.0},
                         {u"ZPZa"_s, 450.0},
                         {u"ZaklSP"_s, 10000.0},
                         {u"SPZa"_s, 800.0},
                         {u"TypDan"_s, u"S"_s},
                         {u"Dan"_s, 1500.0},
                         {u"NaUcet"_s, 0.0},
                         {u"Dobirka"_s, 7250.0},
                         {u"Stredisko"_s, u"S2"_s}});
        AddNovemberWage(12, u"NOV2"_s, u"OZP"_s,
                        {{u"HrubaMzda"_s, 18000.0},
                         {u"ZaklZP"_s, 18000.0},
                         {u"ZPZa"_s, 810.0},
                         {u"ZaklSP"_s, 18000.0},
                         {u"SPZa"_s, 1440.0},
                         {u"TypDan"_s, u"Z"_s},
                         {u"Dan"_s, 1500.0},
                         {u"Dluh"_s, 300.0},
                         {u"NaUcet"_s, 14250.0},
                         {u"Dobirka"_s, 14250.0},
                         {u"Stredisko"_s, u"S2"_s}});
        Insert(u"MSRAZKY.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Nazev"_s, u"Castka"_s, u"Firma"_s, u"VarSym"_s},
               {50, 10, u"Exekuce"_s, 500.0, u"EXEK"_s, u"777"_s});
        for (TFTable* t : {&m_ledger->taDruhy, &m_ledger->taSloupce, &m_ledger->taDoklRady, &m_ledger->taRozvrh})
            t->Refresh();
        for (int firmaId : {data::FirmaAll, m_firma->ID()}) {
            for (int entity : {data::EntityInterniDoklady, data::EntityPohledavkyZavazky})
                data::CurrentUser->SetRight(firmaId, entity, true, data::RightFull);
            for (int entity : {data::EntityPrenosMezdDoPZ, data::EntityPrenosMezdDoDeniku})
                data::CurrentUser->SetRight(firmaId, entity, true, data::RightPouzit);
        }
        m_ledger->SetCheckPeriod(true);
        m_ledger->SetPeriod(QDateTime(QDate(2008, 1, 1), QTime()), QDateTime(QDate(2008, 12, 31), QTime()));
    }
    void TearDown() override
    {
        TPayrollBatch::SetDocumentHook({});
        m_work.reset();
        PayrollDocumentsTest::TearDown();
    }
    void AddNovemberWage(int klic, const QString& prac, const QString& pojistovna,
                         const std::vector<std::pair<QString, QVariant>>& values)
    {
        AddWage(klic, prac, 2008, 11, 0);
        QStringList fields{u"Pojistovna"_s};
        QVariantList v{pojistovna};
        for (const auto& [f, value] : values) {
            fields << f;
            v << value;
        }
        Update(u"MMZDY.DB"_s, {u"Klic"_s}, {klic}, fields, v);
    }
    TPayrollBatch Batch(TBatchKind kind) { return TPayrollBatch(*m_payroll, *m_documents, m_work->database(), kind); }
    TBatchOptions November() const
    {
        TBatchOptions o;
        o.Rok = 2008;
        o.Mesic = 11;
        return o;
    }
    // The rows of a work table, each its columns joined by "|", amounts with
    // two decimals, sorted.
    QStringList WorkRows(const QString& table, const QStringList& columns)
    {
        db::Database& work = m_work->database();
        db::Statement st = work.prepare(
            SqlBuilder().raw(u"select "_s).identList(columns).raw(u" from "_s).ident(work.requireTable(table)));
        QStringList rows;
        while (st.next()) {
            QStringList parts;
            for (int i = 0; i < columns.size(); ++i)
                parts << (columns[i] == u"Celkem"_s || columns[i] == u"Castka"_s ? QString::number(st.real(i), 'f', 2)
                                                                                 : st.text(i));
            rows << parts.join(u'|');
        }
        rows.sort();
        return rows;
    }
    // What a run leaves in the company: documents, journal, series, stamps.
    std::string CompanyState()
    {
        QStringList out;
        for (const QString& table : {u"CINTDOKL.DB"_s, u"CPZ.DB"_s, u"CPZZ.DB"_s, u"CDENIK.DB"_s})
            out << table + u' ' + QString::number(CountRows(table));
        db::Statement st = m_shared->prepare(SqlBuilder()
                                                 .raw(u"select "_s)
                                                 .identList({u"Rada"_s, u"PristiCislo"_s})
                                                 .raw(u" from "_s)
                                                 .ident(m_shared->requireTable(u"LDOKLADY.DB"_s))
                                                 .raw(u" order by 1"_s));
        while (st.next())
            out << st.text(0) + u' ' + st.text(1);
        out << Scalar(u"select \"LastPZ\" from %1"_s.arg(m_shared->requireTable(u"MPARZPR.DB"_s))).toString()
            << Scalar(u"select \"LastZauct\" from %1"_s.arg(m_shared->requireTable(u"MPARZPR.DB"_s))).toString();
        out << documents::test::Derived(*m_shared);
        return out.join(u'\n').toStdString();
    }
    std::unique_ptr<db::WorkDatabase> m_work;
};

const QStringList kPostingColumns{u"Text"_s,   u"Firma"_s, u"VarSym"_s, u"ParZnak"_s,
                                  u"UcetMD"_s, u"UcetD"_s, u"Castka"_s};

// The posting lines of the month grouped: the employees' lines on account
// 331 carry the period code, the members' rows 2000-2100 do not; the
// employer's social insurance is computed once on the summed bases.
const QStringList kPostingBatch{
    u"Exekuce (srážky)|EXEK||200811|331100|379100|500.00"_s,
    u"Hrubé mzdy|||200811|521100|331100|38000.00"_s,
    u"Odměny společníků||||523100|366100|10000.00"_s,
    u"Pohledávka|NOV2||200811|335100|331100|300.00"_s,
    u"SP společník|OSSZ|||366100|336100|800.00"_s,
    u"SP zaměstnanec|OSSZ||200811|331100|336100|3040.00"_s,
    u"SP zaměstnavatel společníci|OSSZ|||524100|336100|2600.00"_s,
    u"SP zaměstnavatel|OSSZ|||524100|336100|9880.00"_s,
    u"Srážková daň|FU|||366100|342200|1500.00"_s,
    u"ZP společník|VZP|200811||366100|336200|450.00"_s,
    u"ZP zaměstnanec|OZP||200811|331100|336200|810.00"_s,
    u"ZP zaměstnanec|VZP|200811|200811|331100|336200|900.00"_s,
    u"ZP zaměstnavatel|OZP|||524100|336200|1620.00"_s,
    u"ZP zaměstnavatel|VZP|200811||524100|336200|2700.00"_s,
    u"Záloha na daň|FU||200811|331100|342100|3435.00"_s,
};

TEST_P(PayrollBatch, PostingTheMonthMakesOnePostedDocumentPerBatchRow)
{
    TPayrollBatch batch = Batch(TBatchKind::Posting);
    TBatchRun run;
    ASSERT_TRUE(batch.Run(November(), run)) << run.Refusal.join(u'\n').toStdString();
    EXPECT_EQ(run.Errors, 0) << WorkRows(TPayrollBatch::kErrorTable, {u"Text"_s, u"Chyba"_s}).join(u'\n').toStdString();
    EXPECT_EQ(run.Warnings, 0);
    EXPECT_EQ(WorkRows(TPayrollBatch::kBatchTable, kPostingColumns).join(u'\n').toStdString(),
              kPostingBatch.join(u'\n').toStdString());

    const std::string before = CompanyState();
    TBatchFinish finish;
    ASSERT_TRUE(batch.Finish(November(), finish)) << finish.Message.toStdString();
    EXPECT_EQ(finish.Count, 15);
    EXPECT_EQ(finish.Unposted, 0);
    EXPECT_EQ(finish.Message, u"Do interních dokladů bylo přeneseno 15 záznamů (od dokladu MU1 do MU15)."_s);
    // The documents and their journal lines, read back by plain SQL.
    EXPECT_EQ(CountRows(u"CINTDOKL.DB"_s, u"\"DoklRada\" = ? and \"KdyUcPripad\" = ? and \"Uctovano\" = ?"_s,
                        {u"MU"_s, QDate(2008, 11, 30), u"A"_s}),
              15);
    EXPECT_EQ(CountRows(u"CINTDOKL.DB"_s, u"\"UID\" = ?"_s, {data::CurrentUser->ID()}), 15);
    EXPECT_EQ(CountRows(u"CINTDOKL.DB"_s, u"\"VarSym\" = ? and \"Firma\" = ?"_s, {u"200811"_s, u"VZP"_s}), 3);
    EXPECT_DOUBLE_EQ(
        Scalar(u"select sum(\"Castka\") from %1"_s.arg(m_shared->requireTable(u"CINTDOKL.DB"_s))).toDouble(), 76535.0);
    EXPECT_EQ(CountRows(u"CDENIK.DB"_s, u"\"UcetMD\" = ? and \"UcetD\" = ? and \"Celkem\" = ?"_s,
                        {u"521100"_s, u"331100"_s, 38000.0}),
              1);
    EXPECT_EQ(Scalar(u"select \"LastZauct\" from %1"_s.arg(m_shared->requireTable(u"MPARZPR.DB"_s))).toDate(),
              QDate(2008, 11, 1));
    EXPECT_EQ(documents::test::Derived(*m_shared).join(u'\n').toStdString(),
              documents::test::Recomputed(*m_shared, *m_documents).join(u'\n').toStdString());
    EXPECT_NE(CompanyState(), before);
}

const QStringList kTransferColumns{u"DoklSRada"_s,  u"Text"_s,    u"Firma"_s,  u"FirmaNazev"_s,
                                   u"FirmaJmeno"_s, u"VarSym"_s,  u"KonSym"_s, u"BaUcet"_s,
                                   u"KodBanky"_s,   u"ParZnak"_s, u"Celkem"_s};

// The payables of the month grouped: both parts of the health insurance per
// insurer, the social insurance with the employer's part on all bases, the
// tax by its kind, the net wages per employee, the deduction to its
// creditor and the receivable from the employee who owes.
const QStringList kTransferBatch{
    u"MP|Pohledávka za zaměstnancem (11.2008)|NOV2||Jana Nováková|||||200811|300.00"_s,
    u"MZ|Exekuce (srážky)|EXEK|Exekutorský úřad||777||||200811|500.00"_s,
    u"MZ|Mzda na účet (11.2008)|NOV1||Jan Novák||0138|19-2000145399|0800|200811|15065.00"_s,
    u"MZ|Mzda na účet (11.2008)|NOV2||Jana Nováková||0138|||200811|14250.00"_s,
    u"MZ|Mzda v hotovosti (11.2008)|O'BRIEN||Patrick O'Brien|||||200811|7250.00"_s,
    u"MZ|Sociální pojištění|OSSZ|Okresní správa sociálního zabezpečení||12345|0558|||200811|16320.00"_s,
    u"MZ|Srážková daň|FU|Finanční úřad||7655|1148|||200811|1500.00"_s,
    u"MZ|Zdravotní pojištění|OZP|Oborová zdravotní pojišťovna||||||200811|2430.00"_s,
    u"MZ|Zdravotní pojištění|VZP|Všeobecná zdravotní pojišťovna||200811||||200811|4050.00"_s,
    u"MZ|Záloha na daň|FU|Finanční úřad||7654|1148|||200811|3435.00"_s,
};

TEST_P(PayrollBatch, TransferringTheMonthMakesOnePayableOrReceivablePerBatchRow)
{
    TPayrollBatch batch = Batch(TBatchKind::TransferPZ);
    TBatchRun run;
    ASSERT_TRUE(batch.Run(November(), run)) << run.Refusal.join(u'\n').toStdString();
    EXPECT_EQ(run.Errors, 0) << WorkRows(TPayrollBatch::kErrorTable, {u"Text"_s, u"Chyba"_s}).join(u'\n').toStdString();
    EXPECT_EQ(run.Warnings, 0)
        << WorkRows(TPayrollBatch::kErrorTable, {u"Text"_s, u"Chyba"_s}).join(u'\n').toStdString();
    EXPECT_EQ(WorkRows(TPayrollBatch::kBatchTable, kTransferColumns).join(u'\n').toStdString(),
              kTransferBatch.join(u'\n').toStdString());

    TBatchFinish finish;
    ASSERT_TRUE(batch.Finish(November(), finish)) << finish.Message.toStdString();
    EXPECT_EQ(finish.Count, 10);
    EXPECT_EQ(finish.Message, u"Do pohledávek a závazků bylo přeneseno 10 záznamů."_s);
    EXPECT_EQ(CountRows(u"CPZ.DB"_s, u"\"ParZnak\" = ? and \"Agenda\" = ? and \"Uctovano\" = ?"_s,
                        {u"200811"_s, u"PZ"_s, u"N"_s}),
              10);
    EXPECT_EQ(CountRows(u"CPZ.DB"_s, u"\"DoklSRada\" = ? and \"SmerPlatby\" = ?"_s, {u"MP"_s, u"P"_s}), 1);
    EXPECT_EQ(CountRows(u"CPZ.DB"_s, u"\"DoklSRada\" = ? and \"SmerPlatby\" = ?"_s, {u"MZ"_s, u"V"_s}), 9);
    EXPECT_EQ(CountRows(u"CPZ.DB"_s, u"\"KdyVystaveno\" = ? and \"DatumSpl\" = ?"_s,
                        {QDate(2008, 11, 30), QDate(2008, 12, 15)}),
              10);
    EXPECT_EQ(CountRows(u"CPZ.DB"_s, u"\"FirmaJmeno\" = ? and \"BaUcet\" = ?"_s, {u"Jan Novák"_s, u"19-2000145399"_s}),
              1);
    EXPECT_EQ(CountRows(u"CPZZ.DB"_s), 10);
    EXPECT_EQ(Scalar(u"select \"LastPZ\" from %1"_s.arg(m_shared->requireTable(u"MPARZPR.DB"_s))).toDate(),
              QDate(2008, 11, 1));
}

// A second Finish of the period asks, naming the documents, No the
// default: No writes nothing, Yes writes the batch again.
TEST_P(PayrollBatch, ASecondFinishOfThePeriodAsks)
{
    for (const TBatchKind kind : {TBatchKind::Posting, TBatchKind::TransferPZ}) {
        SCOPED_TRACE(kind == TBatchKind::Posting ? "posting" : "transfer");
        TPayrollBatch batch = Batch(kind);
        TBatchRun run;
        ASSERT_TRUE(batch.Run(November(), run));
        EXPECT_FALSE(batch.EarlierRun(2008, 11).Found);
        TBatchFinish finish;
        ASSERT_TRUE(batch.Finish(November(), finish)) << finish.Message.toStdString();
        const TBatchEarlierRun earlier = batch.EarlierRun(2008, 11);
        EXPECT_TRUE(earlier.Found);
        if (kind == TBatchKind::TransferPZ) {
            EXPECT_EQ(earlier.First + u'-' + earlier.Last, u"MP1-MZ9"_s);
        }
        const std::string before = CompanyState();
        m_boxes.texts.clear();
        EXPECT_FALSE(batch.Finish(November(), finish));
        ASSERT_EQ(m_boxes.texts.size(), 1);
        EXPECT_EQ(
            m_boxes.texts[0].toStdString(),
            (kind == TBatchKind::Posting
                 ? u"Mzdy za období 11.2008 již byly zaúčtovány (doklady MU1 až MU15). Chcete je zaúčtovat znovu?"_s
                 : u"Mzdy za období 11.2008 již byly přeneseny do pohledávek a závazků (doklady %1 až %2). Chcete "
                   u"je přenést znovu?"_s.arg(earlier.First, earlier.Last))
                .toStdString());
        EXPECT_EQ(CompanyState(), before);

        TYesBoxes yes;
        TMsgBoxHandler* previous = SetMsgBoxHandler(&yes);
        const bool again = batch.Finish(November(), finish);
        SetMsgBoxHandler(previous);
        EXPECT_TRUE(again) << finish.Message.toStdString();
        EXPECT_EQ(yes.texts.size(), 1);
        EXPECT_EQ(finish.Count, kind == TBatchKind::Posting ? 15 : 10);
    }
}

// A failure at the third document leaves the documents, the journal, the
// series, the stamps and the turnovers as they were.
TEST_P(PayrollBatch, AFailureMidwayLeavesNothing)
{
    for (const TBatchKind kind : {TBatchKind::Posting, TBatchKind::TransferPZ}) {
        SCOPED_TRACE(kind == TBatchKind::Posting ? "posting" : "transfer");
        TPayrollBatch batch = Batch(kind);
        TBatchRun run;
        ASSERT_TRUE(batch.Run(November(), run));
        const std::string before = CompanyState();
        TPayrollBatch::SetDocumentHook([](int document, bool) {
            if (document == 3)
                throw std::runtime_error("disk full");
        });
        TBatchFinish finish;
        EXPECT_FALSE(batch.Finish(November(), finish));
        EXPECT_TRUE(finish.Message.endsWith(u"disk full"_s)) << finish.Message.toStdString();
        EXPECT_EQ(CompanyState(), before);
        EXPECT_FALSE(batch.EarlierRun(2008, 11).Found);
        TPayrollBatch::SetDocumentHook({});
    }
}

// The journal refuses the second document: it is stored unposted ("P",
// "N") and the others are posted.
TEST_P(PayrollBatch, ADocumentTheJournalRefusesStaysUnposted)
{
    TPayrollBatch batch = Batch(TBatchKind::Posting);
    TBatchRun run;
    ASSERT_TRUE(batch.Run(November(), run));
    TPayrollBatch::SetDocumentHook([](int document, bool posted) {
        if (document == 2 && posted)
            throw std::runtime_error("journal refused");
    });
    TBatchFinish finish;
    ASSERT_TRUE(batch.Finish(November(), finish)) << finish.Message.toStdString();
    EXPECT_EQ(finish.Count, 15);
    EXPECT_EQ(finish.Unposted, 1);
    EXPECT_EQ(CountRows(u"CINTDOKL.DB"_s, u"\"ZpusobUctovani\" = ? and \"Uctovano\" = ?"_s, {u"P"_s, u"N"_s}), 1);
    EXPECT_EQ(CountRows(u"CINTDOKL.DB"_s, u"\"Uctovano\" = ?"_s, {u"A"_s}), 14);
    EXPECT_EQ(CountRows(u"CDENIK.DB"_s, u"\"Doklad\" = ?"_s, {u"MU2"_s}), 0);
    EXPECT_EQ(documents::test::Derived(*m_shared).join(u'\n').toStdString(),
              documents::test::Recomputed(*m_shared, *m_documents).join(u'\n').toStdString());
}

// The lines' checks as rows of the error table: errors block the Finish,
// warnings only tell.
TEST_P(PayrollBatch, TheLineChecksFillTheErrorTable)
{
    const struct {
        const char* name;
        TBatchKind kind;
        QString table, keyField;
        QVariant key;
        QString field;
        QVariant value;
        QString expected;  // one row of the error table: kind, text, partner, message
    } cases[] = {
        {"unknown account", TBatchKind::Posting, u"MPARUCT.DB"_s, u"ID"_s, 1090, u"UcetMD"_s, u"999999"_s,
         u"E|Pohledávka|NOV2|Účet 999999 není v účtovém rozvrhu. Opravte účet nebo jej doplňte do účtového rozvrhu."_s},
        {"synthetic account with analytics", TBatchKind::Posting, u"MPARUCT.DB"_s, u"ID"_s, 1090, u"UcetMD"_s, u"521"_s,
         u"E|Pohledávka|NOV2|Použitý syntetický účet 521 bez analytiky. U účtů, které mají v účtovém rozvrhu "
         u"analytické účty, použijte analytický účet."_s},
        {"insurer pattern with another letter", TBatchKind::Posting, u"MPOJIST.DB"_s, u"Pojistovna"_s, u"OZP"_s,
         u"VarSym"_s, u"RRRRX"_s, u"E|ZP zaměstnanec|OZP|Chybný nenumerický znak. Zadejte pouze číslice (0..9)."_s},
        {"hyphen read plainly on the social insurance", TBatchKind::TransferPZ, u"MPARUCT.DB"_s, u"ID"_s, 3010,
         u"KonSym"_s, u"-"_s, u"E|Sociální pojištění|OSSZ|Chybný nenumerický znak. Zadejte pouze číslice (0..9)."_s},
        {"bank account with the bank code", TBatchKind::TransferPZ, u"MZAMEST.DB"_s, u"Prac"_s, u"NOV2"_s, u"BaUcet"_s,
         u"2000145399/0800"_s,
         u"V|Mzda na účet (11.2008)|NOV2|Nepovolený znak (/) v čísle účtu. Odtraňte lomítko z čísla účtu, kód banky "
         u"zadejte do samostatného údaje."_s},
        {"a text longer than the documents'", TBatchKind::TransferPZ, u"MPARUCT.DB"_s, u"ID"_s, 3050, u"Text"_s,
         u"srážky ze mzdy podle rozhodnutí soudu"_s,
         u"V|Exekuce (srážky ze mzdy podle rozhodnutí|EXEK|Text „Exekuce (srážky ze mzdy podle rozhodnutí soudu)“ je "
         u"delší než 40 znaků, doklad dostane zkrácený text."_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QVariant old =
            Scalar(u"select %1 from %2 where %3 = ?"_s.arg(
                       db::quoteIdentifier(c.field), m_shared->requireTable(c.table), db::quoteIdentifier(c.keyField)),
                   {c.key});
        Update(c.table, {c.keyField}, {c.key}, {c.field}, {c.value});
        TPayrollBatch batch = Batch(c.kind);
        TBatchRun run;
        ASSERT_TRUE(batch.Run(November(), run));
        const QStringList rows =
            WorkRows(TPayrollBatch::kErrorTable, {u"TypChyby"_s, u"Text"_s, u"FirmaNazev"_s, u"Chyba"_s});
        EXPECT_TRUE(rows.contains(c.expected)) << rows.join(u'\n').toStdString();
        EXPECT_EQ(run.Errors + run.Warnings, rows.size());
        Update(c.table, {c.keyField}, {c.key}, {c.field}, {old});
    }
}

TEST_P(PayrollBatch, ARunIsRefusedForAMissingSeriesAndAFinishOutsideTheProcessedPeriod)
{
    Update(u"MPARZPR.DB"_s, {}, {}, {u"DoklRadaU"_s, u"DoklRadaZ"_s}, {QString(), u"XX"_s});
    TBatchRun run;
    EXPECT_FALSE(Batch(TBatchKind::Posting).Run(November(), run));
    EXPECT_EQ(run.Refusal, QStringList{u"Zadejte dokladovou řadu pro účtování měsíčních mezd"_s});
    EXPECT_FALSE(Batch(TBatchKind::TransferPZ).Run(November(), run));
    EXPECT_EQ(run.Refusal, QStringList{u"Dokladová řada pro přenos mezd do závazků není v seznamu dokladových řad"_s});
    EXPECT_EQ(Batch(TBatchKind::Posting).SeriesSettingsError(),
              u"Dokladová řada pro přenos mezd do Interních dokladů zadaná v Nastavení firmy, záložka Zpracování mezd "
              u"neexistuje v seznamu dokladových řad"_s);

    Update(u"MPARZPR.DB"_s, {}, {}, {u"DoklRadaU"_s, u"DoklRadaZ"_s}, {u"MU"_s, u"MZ"_s});
    TPayrollBatch batch = Batch(TBatchKind::Posting);
    ASSERT_TRUE(batch.Run(November(), run));
    m_ledger->SetPeriod(QDateTime(QDate(2008, 1, 1), QTime()), QDateTime(QDate(2008, 10, 31), QTime()));
    const std::string before = CompanyState();
    TBatchFinish finish;
    EXPECT_FALSE(batch.Finish(November(), finish));
    EXPECT_TRUE(finish.Message.startsWith(u"Vybrané mzdové období pro přenos do účetnictví není"_s));
    EXPECT_EQ(CompanyState(), before);
}

TEST_P(PayrollBatch, ThePaydayMustBeADayOfThePeriodAndTheNextMonth)
{
    TPayrollBatch batch = Batch(TBatchKind::Posting);
    EXPECT_EQ(batch.PaydayError(2008, 11), QString());
    Update(u"MPARZPR.DB"_s, {}, {}, {u"DenVyplaty"_s}, {31});
    EXPECT_FALSE(batch.PaydayError(2008, 11).isEmpty()) << "November has 30 days";
    EXPECT_FALSE(batch.PaydayError(2008, 10).isEmpty()) << "November follows";
    EXPECT_EQ(batch.PaydayError(2008, 12), QString());
}

PELORN_DATA_BOTH_ENGINES(PayrollBatch);

}  // namespace
}  // namespace pelorn::payroll::test
