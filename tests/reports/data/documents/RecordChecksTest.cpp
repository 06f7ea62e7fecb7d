// The checks of the receivables and payables that run the documents
// module's record checks over a cursor of their own, and the numbers
// missing in a series the user picks.
#include "reports/data/documents/DocumentReportsTestSupport.h"

#include "documents/data/DataModC.h"
#include "platform/dataset/TField.h"
#include "reports/data/documents/QRepCashChecks.h"
#include "reports/data/documents/QRepClosingOps.h"
#include "reports/data/documents/QRepJournal.h"
#include "reports/data/documents/QRepReceivables.h"

#include <QDate>

namespace pelorn::reports::documents::test {
namespace {

using namespace Qt::Literals::StringLiterals;

class RecordChecks : public DocumentReportsTest {
protected:
    struct TPZ {
        const char* Rada;
        const char* Cislo;
        const char* Agenda;
        const char* Typ;
        const char* VarSym;
        double Celkem;
        QDate Splatnost;
    };
    void SetUp() override
    {
        DocumentReportsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_documents = std::make_unique<::pelorn::documents::TdmC>();
        QString error;
        ASSERT_TRUE(m_documents->OpenData(m_local.get(), m_shared.get(), false, error)) << error.toStdString();
        Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"SmerPlatby"_s, u"Nazev"_s, u"Sloupec"_s},
               {u"PR"_s, u"P"_s, u"Prodej"_s, u"11"_s});
        m_ledger->taDruhy.Refresh();
        Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s, u"Misto"_s}, {u"ALFA"_s, u"Alfa s.r.o."_s, u"Brno"_s});
        for (const auto& [rada, agenda] :
             {std::pair{u"FV"_s, u"PZ"_s}, {u"FP"_s, u"PZ"_s}, {u"VF"_s, u"VF"_s}, {u"BU"_s, u"B"_s}})
            AddSeries(rada, u"1"_s, agenda);
        m_boxes.texts.clear();
    }
    void TearDown() override
    {
        // The report's datasets and the module go before the company.
        if (m_report)
            m_report->EndPrepare();
        m_report.reset();
        m_documents.reset();
        DocumentReportsTest::TearDown();
    }
    void Add(const TPZ& d)
    {
        const QString rada = QString::fromLatin1(d.Rada);
        const QString cislo = QString::fromLatin1(d.Cislo);
        Insert(
            u"CPZ.DB"_s,
            {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"KdyVystaveno"_s, u"KdyUcPripad"_s,
             u"DatumSpl"_s, u"Druh"_s, u"SmerPlatby"_s, u"TypDokladu"_s, u"VarSym"_s, u"Text"_s, u"Celkem"_s,
             u"CelkemVlastni"_s, u"ZpusobUctovani"_s, u"Uctovano"_s, u"Firma"_s, u"FirmaNazev"_s, u"FirmaMisto"_s},
            {rada, cislo, rada + cislo, QString::fromLatin1(d.Agenda), QDate(2008, 3, 10), QDate(2008, 3, 10),
             d.Splatnost, u"PR"_s, u"P"_s, QString::fromLatin1(d.Typ), QString::fromLatin1(d.VarSym),
             u"Doklad "_s + rada + cislo, d.Celkem, d.Celkem, u"N"_s, u"N"_s, u"ALFA"_s, u"Alfa s.r.o."_s, u"Brno"_s});
    }
    void SelectSeries(const QString& series) { SelectWindowSeries(u"fmCPZ"_s, series); }
    std::string Run(int type, bool (*routine)(TrppInfo&), const QStringList& fields)
    {
        return RunReport(type, routine, fields);
    }

    std::unique_ptr<::pelorn::documents::TdmC> m_documents;
};

// Every document's errors, then its warnings, one row per message with the
// document's values; documents of issued and received invoices are the
// invoices' to check. The window's table keeps its filter, row and
// controls, also after a stopped run, which lists what it found and marks
// the report.
TEST_P(RecordChecks, ReceivablesMessagesWithoutTouchingTheWindow)
{
    const QDate due(2008, 3, 24), early(2008, 3, 1);
    Add({"FV", "1", "PZ", "F", "1001", 100.0, due});    // sound
    Add({"FV", "2", "PZ", "F", "10a1", 200.0, early});  // a letter in the symbol, due before issue
    Add({"FV", "3", "PZ", "D", "1003", 50.0, due});     // a credit note with a positive amount
    Add({"FP", "4", "PZ", "X", "1004", 30.0, due});     // an unknown type
    Add({"VF", "5", "VF", "X", "10b5", 40.0, early});   // an invoice's: not checked here
    TFTable& window = m_documents->taPZ;
    window.SetFilter(u"DokladS <> 'FV2'"_s);
    window.SetFiltered(true);
    window.Refresh();
    ASSERT_TRUE(window.Locate(u"DokladS"_s, u"FV3"_s));
    const auto windowUnchanged = [&] {
        EXPECT_TRUE(window.Filtered());
        EXPECT_EQ(window.FieldByName(u"DokladS"_s)->AsString(), u"FV3"_s);
        EXPECT_FALSE(window.ControlsDisabled());
    };

    const QStringList fields = {u"Doklad"_s,     u"DoklRada"_s, u"Datum"_s,    u"VarSym"_s,
                                u"FirmaNazev"_s, u"Castka"_s,   u"TypChyby"_s, u"Chyba"_s};
    const QString partner = u"Alfa s.r.o./ Brno"_s;
    const QString symbol = u"Chybný nenumerický znak. Zadejte pouze číslice (0..9)."_s;
    const QString dueBefore =
        u"Datum splatnosti je starší než datum (okamžik) vystavení. Nastavte správně datum vystavení a splatnosti."_s;
    const QString type = u"Chybný typ dokladu X (seznam možných hodnot zobrazíte klávesou F12)."_s;
    const QString credit =
        u"Kladná částka u dobropisu. U typu dokladu D (dobropis) zadejte částku i údaje DPH záporně."_s;
    const QString all = QString::fromStdString(Run(kPZCheckType, PreparePZCheckReport, fields));
    EXPECT_EQ(all.toStdString(), JoinedRows({u"FP4|FP|10.3.2008|1004|%1|30.00|Ch|%2"_s.arg(partner, type),
                                             u"FV2|FV|10.3.2008|10a1|%1|200.00|Ch|%2"_s.arg(partner, symbol),
                                             u"FV2|FV|10.3.2008|10a1|%1|200.00|V|%2"_s.arg(partner, dueBefore),
                                             u"FV3|FV|10.3.2008|1003|%1|50.00|V|%2"_s.arg(partner, credit)}));
    windowUnchanged();
    EXPECT_TRUE(m_boxes.texts.isEmpty());
    EXPECT_FALSE(m_report->IsIncomplete());

    // The series of the window narrows the documents listed.
    SelectSeries(u"FV"_s);
    EXPECT_EQ(Run(kPZCheckType, PreparePZCheckReport, {u"Doklad"_s, u"TypChyby"_s}),
              JoinedRows({u"FV2|Ch"_s, u"FV2|V"_s, u"FV3|V"_s}));
    EXPECT_TRUE(m_info.Description.endsWith(u"Dokladová řada FV "_s));

    // Stopped before the second document: the first one's messages, marked.
    TDirectStepRunner stopping;
    stopping.StopBeforeStep = 2;
    SetStepRunner(&stopping);
    EXPECT_EQ(Run(kPZCheckType, PreparePZCheckReport, {u"Doklad"_s, u"TypChyby"_s}),
              JoinedRows({u"FV2|Ch"_s, u"FV2|V"_s}));
    EXPECT_TRUE(m_report->IsIncomplete());
    EXPECT_EQ(m_boxes.texts, QStringList{u"Byla přerušena příprava dat"_s});
    windowUnchanged();
}

// The bank statements (heads, then items), the internal documents and the
// payment orders (heads, then items) through the same walk: a head keeps
// its date, designation and text, an item its series and number, partner,
// symbol and amount with no date; the series of the window narrows both
// walks; a stop in the heads leaves the items unchecked.
TEST_P(RecordChecks, CashBankInternalAndPaymentOrderMessages)
{
    AddSeries(u"ID"_s, u"1"_s, u"ID"_s);
    AddSeries(u"PP"_s, u"1"_s, u"PP"_s);
    AddSeries(u"BX"_s, u"1"_s, u"B"_s);
    AddSeries(u"PK"_s, u"1"_s, u"P"_s);
    const QVariant noDate(QMetaType(QMetaType::QDate));
    const QStringList head = {u"DoklRada"_s,     u"DoklCislo"_s,   u"Doklad"_s,  u"KdyVystaveno"_s,
                              u"CelkemKredit"_s, u"CelkemDebet"_s, u"Poznamka"_s};
    Insert(u"CBANKA.DB"_s, head, {u"BU"_s, u"1"_s, u"BU1"_s, QDate(2008, 3, 10), 100.0, 30.5, u"Výpis 1"_s});
    Insert(u"CBANKA.DB"_s, head, {u"BU"_s, u"2"_s, u"BU2"_s, noDate, 100.0, 30.5, u"Bez data"_s});
    Insert(u"CBANKA.DB"_s, head, {u"BX"_s, u"1"_s, u"BX1"_s, noDate, 0.0, 0.0, u"Jiná řada"_s});
    // Sound but for the letter in the symbol and the column the kind gives.
    const QStringList payment = {u"DoklRada"_s,   u"DoklCislo"_s,     u"KdyUcPripad"_s,    u"Druh"_s,
                                 u"SmerPlatby"_s, u"Firma"_s,         u"VarSym"_s,         u"Text"_s,
                                 u"Castka"_s,     u"CastkaVlastni"_s, u"ZpusobUctovani"_s, u"Uctovano"_s};
    const auto paid = [](const char* rada, const char* symbol, const QString& text, double amount) {
        return QVariantList{QString::fromLatin1(rada),
                            u"1"_s,
                            QDate(2008, 3, 10),
                            u"PR"_s,
                            u"P"_s,
                            u"ALFA"_s,
                            QString::fromLatin1(symbol),
                            text,
                            amount,
                            amount,
                            u"N"_s,
                            u"N"_s};
    };
    Insert(u"CBANKAP.DB"_s, payment + QStringList{u"Klic"_s}, paid("BU", "12a", u"Úhrada"_s, 70.0) + QVariantList{1});
    Insert(u"CINTDOKL.DB"_s, payment + QStringList{u"Doklad"_s, u"KdyVystaveno"_s},
           paid("ID", "7b", u"Přeúčtování"_s, 15.0) + QVariantList{u"ID1"_s, QDate(2008, 3, 11)});
    Insert(u"CPOKL.DB"_s, payment + QStringList{u"Doklad"_s, u"KdyVystaveno"_s},
           paid("PK", "9x", u"Tržba"_s, 25.0) + QVariantList{u"PK1"_s, QDate(2008, 3, 13)});
    Insert(u"CPREPR.DB"_s,
           {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"Datum"_s, u"DatumSpl"_s, u"BaUcet"_s, u"KodBanky"_s,
            u"Celkem"_s, u"Poznamka"_s},
           {u"PP"_s, u"1"_s, u"PP1"_s, QDate(2008, 3, 12), noDate, u"19-2000145399"_s, QString(), 50.0, u"Platby"_s});
    Insert(u"CPREPRP.DB"_s,
           {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"BaUcet"_s, u"KodBanky"_s, u"VarSym"_s, u"KonSym"_s, u"Firma"_s,
            u"Castka"_s, u"Poznamka"_s},
           {u"PP"_s, u"1"_s, 1, u"19-2000145399"_s, QString(), u"55"_s, u"0308"_s, u"ALFA"_s, 0.0, u"Nájem"_s});

    const QStringList fields = {u"Doklad"_s, u"DoklRada"_s, u"Datum"_s,    u"VarSym"_s, u"FirmaNazev"_s,
                                u"Text"_s,   u"Castka"_s,   u"TypChyby"_s, u"Chyba"_s};
    const QString partner = u"Alfa s.r.o./ Brno"_s;
    const QString symbol = u"Chybný nenumerický znak. Zadejte pouze číslice (0..9)."_s;
    const QString column =
        u"Sloupec deníku neodpovídá zadanému druhu. Zkontrolujte sloupec v seznamu druhů, "
        u"zadejte znovu druh účtování. Sloupec se nastaví automaticky."_s;
    const QString noIssue = u"Nezadaná hodnota údaje KdyVystaveno."_s;
    // Heads with their date and credit less debit, the item with its
    // partner and no date; the sound head BU1 gives nothing.
    EXPECT_EQ(Run(kBankCheckType, PrepareBankErrorsReport, fields),
              JoinedRows({u"BU1|BU||12a|%1|Úhrada|70.00|Ch|%2"_s.arg(partner, symbol),
                          u"BU1|BU||12a|%1|Úhrada|70.00|Ch|%2"_s.arg(partner, column),
                          u"BU2|BU||||Bez data|69.50|Ch|%1"_s.arg(noIssue),
                          u"BX1|BX||||Jiná řada|0.00|Ch|%1"_s.arg(noIssue)}));
    EXPECT_EQ(Run(kIntDoklCheckType, PrepareIntDoklErrorsReport, fields),
              JoinedRows({u"ID1|ID|10.3.2008|7b|%1|Přeúčtování|15.00|Ch|%2"_s.arg(partner, symbol),
                          u"ID1|ID|10.3.2008|7b|%1|Přeúčtování|15.00|Ch|%2"_s.arg(partner, column)}));
    // A cash document keeping its partner's name itself (none here).
    EXPECT_EQ(Run(kCashCheckType, PrepareCashDocumentCheckReport, fields),
              JoinedRows({u"PK1|PK|13.3.2008|9x||Tržba|25.00|Ch|%1"_s.arg(symbol),
                          u"PK1|PK|13.3.2008|9x||Tržba|25.00|Ch|%1"_s.arg(column)}));
    EXPECT_EQ(
        Run(kPaymentOrderCheckType, PreparePaymentOrderErrorsReport, fields),
        JoinedRows({u"PP1|PP|12.3.2008|||Platby|50.00|Ch|Neúplné číslo bankovního účtu - chybí kód banky. Zadejte "
                    u"kód banky do odpovídajícího údaje."_s,
                    u"PP1|PP|12.3.2008|||Platby|50.00|Ch|Nezadaná hodnota údaje KodBanky."_s,
                    u"PP1|PP||55|%1|Nájem|0.00|Ch|Nezadaná hodnota údaje KodBanky."_s.arg(partner),
                    u"PP1|PP|12.3.2008|||Platby|50.00|V|Nezadaná hodnota údaje DatumSpl."_s,
                    u"PP1|PP||55|%1|Nájem|0.00|V|Nulová nebo záporná částka."_s.arg(partner)}));
    EXPECT_TRUE(m_boxes.texts.isEmpty());

    // The window's series narrows heads and items alike.
    SetWindowNavigLookup([](const QString& w) -> const TNavigSelection* {
        static const TSeriesSelected bx(u"BX"_s);
        return w == u"fmCBanka"_s ? &bx : nullptr;
    });
    EXPECT_EQ(Run(kBankCheckType, PrepareBankErrorsReport, {u"Doklad"_s, u"TypChyby"_s}), JoinedRows({u"BX1|Ch"_s}));
    SetWindowNavigLookup(nullptr);

    // A period on the statements' date (a field the items lack) names the
    // heads, and the items of those heads are checked; the same for the
    // payment orders' date.
    const auto inMarch = [](const QString& field) {
        db::SqlBuilder b(u"("_s);
        b.ident(field).raw(u" >= "_s).value(QDate(2008, 3, 1)).raw(u" and "_s).ident(field);
        b.raw(u" <= "_s).value(QDate(2008, 3, 31)).raw(u")"_s);
        return b;
    };
    const struct {
        int Type;
        bool (*Routine)(TrppInfo&);
        const char* Field;
        QStringList Rows;
    } periods[] = {
        {kBankCheckType, PrepareBankErrorsReport, "KdyVystaveno", {u"BU1|Ch|Úhrada"_s, u"BU1|Ch|Úhrada"_s}},
        {kPaymentOrderCheckType,
         PreparePaymentOrderErrorsReport,
         "Datum",
         {u"PP1|Ch|Nájem"_s, u"PP1|Ch|Platby"_s, u"PP1|Ch|Platby"_s, u"PP1|V|Nájem"_s, u"PP1|V|Platby"_s}},
    };
    for (const auto& p : periods) {
        SCOPED_TRACE(p.Type);
        m_report->EndPrepare();
        m_report = Report(p.Type, u"Kontrola"_s);
        m_info = TrppInfo{};
        m_info.Report = m_report.get();
        m_info.PeriodSql = inMarch(QString::fromLatin1(p.Field));
        ASSERT_TRUE(p.Routine(m_info));
        QStringList rows = QString::fromStdString(RowsText(m_info.DataSet, {u"Doklad"_s, u"TypChyby"_s, u"Text"_s}))
                               .split(u'\n', Qt::SkipEmptyParts);
        rows.sort();
        EXPECT_EQ(rows, p.Rows);
    }

    // Stopped in the heads: the items are not walked.
    TDirectStepRunner stopping;
    stopping.StopBeforeStep = 2;
    SetStepRunner(&stopping);
    EXPECT_EQ(Run(kBankCheckType, PrepareBankErrorsReport, {u"Doklad"_s, u"TypChyby"_s}), JoinedRows({u"BU2|Ch"_s}));
    EXPECT_TRUE(m_report->IsIncomplete());
    EXPECT_EQ(m_boxes.texts, QStringList{u"Byla přerušena příprava dat"_s});
}

// The gaps of the series picked among those of the receivables and
// payables (an invoices' series too, never a bank series), with the record
// selection; a question cancelled prepares nothing. The cash book asks its
// own series.
TEST_P(RecordChecks, NumbersMissingInThePickedSeries)
{
    for (const char* cislo : {"1", "2", "5", "6", "9"})
        Add({"FV", cislo, "PZ", "F", "", 1.0, QDate(2008, 3, 24)});
    for (const char* cislo : {"1", "4"})
        Add({"VF", cislo, "VF", "F", "", 1.0, QDate(2008, 3, 24)});
    Add({"FP", "1", "PZ", "F", "", 1.0, QDate(2008, 3, 24)});
    for (const char* cislo : {"1", "3"})
        Insert(u"CPOKL.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s},
               {u"PK"_s, QString::fromLatin1(cislo), u"PK"_s + QString::fromLatin1(cislo)});
    AddSeries(u"PK"_s, u"1"_s, u"P"_s);
    const struct {
        const char* Pick;
        int Type;
        bool (*Routine)(TrppInfo&);
        const char* Rows;  // "not prepared" when nothing is
    } cases[] = {
        {"FV", kPZMissingNumbersType, PreparePZMissingNumbersReport, "3 až 4\n7 až 8"},
        {"VF", kPZMissingNumbersType, PreparePZMissingNumbersReport, "2 až 3"},
        {"FP", kPZMissingNumbersType, PreparePZMissingNumbersReport, ""},
        {"BU", kPZMissingNumbersType, PreparePZMissingNumbersReport, "not prepared"},
        {"PK", kPZMissingNumbersType, PreparePZMissingNumbersReport, "not prepared"},
        {"PK", kCashMissingNumbersType, PrepareCashMissingNumbersReport, "2"},
        {"FV", kCashMissingNumbersType, PrepareCashMissingNumbersReport, "not prepared"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Pick) + " in " + std::to_string(c.Type));
        cashjournal::test::PickColumn pick(QString::fromLatin1(c.Pick));
        SetReportQuestions(&pick);
        const std::string rows = Run(c.Type, c.Routine, {u"Rozmezi"_s});
        SetReportQuestions(nullptr);
        EXPECT_EQ(rows, c.Rows);
        EXPECT_EQ(pick.asked, QStringList{u"Vyberte dokladovou řadu"_s});
        if (rows != "not prepared") {
            EXPECT_TRUE(m_info.Description.endsWith(u"Dokladová řada "_s + QString::fromLatin1(c.Pick) + u' '));
        }
    }
}

// The journal lines through the same walk: the date of the accounting
// event, the partner's name from the address book, the line's amount; the
// journal window's series narrows the lines checked, the window's table is
// left alone.
TEST_P(RecordChecks, JournalLinesWithoutTouchingTheWindow)
{
    Insert(u"LSLOUPCE.DB"_s, {u"Sloupec"_s, u"Typ"_s}, {u"11"_s, u"P"_s});
    m_ledger->taSloupce.Refresh();
    const QStringList fields = {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s,  u"Poradi"_s, u"Doklad"_s, u"KdyUcPripad"_s,
                                u"Druh"_s,     u"Sloupec"_s,   u"Firma"_s, u"Text"_s,   u"Celkem"_s, u"SmerPlatby"_s};
    Insert(
        u"CDENIK.DB"_s, fields,
        {u"PK"_s, u"1"_s, 0, 1, u"PK1"_s, QDate(2008, 3, 10), u"PR"_s, u"11"_s, u"ALFA"_s, u"Prodej"_s, 100.0, u"P"_s});
    Insert(u"CDENIK.DB"_s, fields,
           {u"PK"_s, u"2"_s, 0, 2, u"PK2"_s, QDate(2008, 3, 11), QString(), u"11"_s, u"ALFA"_s, u"Bez druhu"_s, 20.0,
            u"P"_s});
    Insert(u"CDENIK.DB"_s, fields,
           {u"BU"_s, u"1"_s, 1, 3, u"BU1"_s, QDate(2008, 3, 12), u"XX"_s, QString(), QString(), u"Neznámý"_s, 30.0,
            u"P"_s});
    TFTable& window = m_documents->taDenik;
    window.SetFilter(u"Doklad = 'PK1'"_s);
    window.SetFiltered(true);
    window.Refresh();
    ASSERT_EQ(window.FieldByName(u"Doklad"_s)->AsString(), u"PK1"_s);
    const std::string all = Run(kJournalCheckType, PrepareJournalCheckReport,
                                {u"Doklad"_s, u"Datum"_s, u"FirmaNazev"_s, u"Castka"_s, u"TypChyby"_s, u"Chyba"_s});
    EXPECT_EQ(all, JoinedRows({
                       u"BU1|12.3.2008||30.00|Ch|Chybný druh účtování XX. Opravte druh nebo jej doplňte do seznamu "
                       u"druhů."_s,
                       u"BU1|12.3.2008||30.00|Ch|Chybný sloupec peněžního deníku . Opravte sloupec nebo jej vyberte "
                       u"ze seznamu."_s,
                       u"PK2|11.3.2008|Alfa s.r.o./ Brno|20.00|Ch|Nezadaná hodnota údaje Druh."_s,
                   }));
    EXPECT_TRUE(window.Filtered());
    EXPECT_EQ(window.FieldByName(u"Doklad"_s)->AsString(), u"PK1"_s);
    EXPECT_FALSE(window.ControlsDisabled());
    SetWindowNavigLookup([](const QString& w) -> const TNavigSelection* {
        static const TSeriesSelected pk(u"PK"_s);
        return w == u"fmCDenik"_s ? &pk : nullptr;
    });
    EXPECT_EQ(Run(kJournalCheckType, PrepareJournalCheckReport, {u"Doklad"_s, u"TypChyby"_s}),
              JoinedRows({u"PK2|Ch"_s}));
}

// A check of many lines writes its messages some hundreds at a time: every
// message of every line comes in the report's order, also when the run
// stops between two writes.
TEST_P(RecordChecks, JournalCheckOfManyLinesKeepsEveryMessage)
{
    const QStringList fields = {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s,  u"Poradi"_s, u"Doklad"_s, u"KdyUcPripad"_s,
                                u"Druh"_s,     u"Sloupec"_s,   u"Firma"_s, u"Text"_s,   u"Celkem"_s, u"SmerPlatby"_s};
    const int lines = 400;
    QStringList expected;
    for (int i = 1; i <= lines; ++i) {
        const QString cislo = u"%1"_s.arg(i, 3, 10, QChar(u'0'));
        Insert(u"CDENIK.DB"_s, fields,
               {u"PK"_s, cislo, 0, 1, u"PK"_s + cislo, QDate(2008, 3, 10), u"XX"_s, QString(), u"ALFA"_s, u"Řádek"_s,
                double(i), u"P"_s});
        expected << u"PK%1|Ch|Chybný druh účtování XX. Opravte druh nebo jej doplňte do seznamu druhů."_s.arg(cislo)
                 << u"PK%1|Ch|Chybný sloupec peněžního deníku . Opravte sloupec nebo jej vyberte ze seznamu."_s.arg(
                        cislo);
    }
    const QStringList columns = {u"Doklad"_s, u"TypChyby"_s, u"Chyba"_s};
    EXPECT_EQ(Run(kJournalCheckType, PrepareJournalCheckReport, columns), JoinedRows(expected));
    EXPECT_FALSE(m_report->IsIncomplete());

    TDirectStepRunner stopping;
    stopping.StopBeforeStep = 300;
    SetStepRunner(&stopping);
    EXPECT_EQ(Run(kJournalCheckType, PrepareJournalCheckReport, columns), JoinedRows(expected.mid(0, 600)));
    EXPECT_TRUE(m_report->IsIncomplete());
    SetStepRunner(nullptr);
}

// The closing operations: the lists by series and by type, the checks of
// an operation without type or code and of one with no amount, the gaps of
// a series of the agenda "UO".
TEST_P(RecordChecks, ClosingOperations)
{
    for (const char* rada : {"UO", "UX"})
        AddSeries(QString::fromLatin1(rada), u"1"_s, u"UO"_s);
    const struct {
        const char* Rada;
        const char* Cislo;
        const char* Typ;
        QDate Datum;
        double Castka;
    } ops[] = {
        {"UO", "1", "V", QDate(2008, 12, 31), 10.0},
        {"UO", "2", "H", QDate(2008, 12, 30), 20.0},
        {"UX", "3", "H", QDate(2008, 12, 29), 30.0},
        {"UO", "5", "", QDate(2008, 12, 28), 0.0},
    };
    for (const auto& o : ops) {
        const QString rada = QString::fromLatin1(o.Rada), cislo = QString::fromLatin1(o.Cislo);
        Insert(
            u"CUZAVOP.DB"_s,
            {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyUcPripad"_s, u"Text"_s, u"TypUzavOp"_s, u"Castka"_s},
            {rada, cislo, rada + cislo, o.Datum, u"Operace "_s + rada + cislo, QString::fromLatin1(o.Typ), o.Castka});
    }
    EXPECT_EQ(Run(kUzavOpBySeriesType, PrepareUzavOpBySeriesReport, {u"Doklad"_s, u"Nazev"_s}),
              JoinedRows({u"UO5|Řada UO"_s, u"UO2|Řada UO"_s, u"UO1|Řada UO"_s, u"UX3|Řada UX"_s}));
    EXPECT_EQ(Run(kUzavOpByTypeType, PrepareUzavOpByTypeReport, {u"TypUzavOp"_s, u"Doklad"_s}),
              JoinedRows({u"|UO5"_s, u"H|UX3"_s, u"H|UO2"_s, u"V|UO1"_s}));
    EXPECT_EQ(Run(kUzavOpCheckType, PrepareUzavOpCheckReport,
                  {u"Doklad"_s, u"Datum"_s, u"Text"_s, u"Castka"_s, u"TypChyby"_s, u"Chyba"_s}),
              JoinedRows({u"UO2|30.12.2008|Operace UO2|20.00|V|Zadána jiná než nepeněžní operace. (V roce 2001 se "
                          u"k peněžnímu deníku připojují pouze kurzové rozdíly.)"_s,
                          u"UO5|28.12.2008|Operace UO5|0.00|Ch|Nevyplněný údaj. Zadejte typ uzávěrkové operace "
                          u"nebo kód."_s,
                          u"UO5|28.12.2008|Operace UO5|0.00|V|Nulová částka."_s,
                          u"UX3|29.12.2008|Operace UX3|30.00|V|Zadána jiná než nepeněžní operace. (V roce 2001 se "
                          u"k peněžnímu deníku připojují pouze kurzové rozdíly.)"_s}));
    SetWindowNavigLookup([](const QString& w) -> const TNavigSelection* {
        static const TSeriesSelected ux(u"UX"_s);
        return w == u"fmCUzavOp"_s ? &ux : nullptr;
    });
    EXPECT_EQ(Run(kUzavOpBySeriesType, PrepareUzavOpBySeriesReport, {u"Doklad"_s}), JoinedRows({u"UX3"_s}));
    EXPECT_TRUE(m_info.Description.endsWith(u"Dokladová řada UX "_s));
    EXPECT_EQ(Run(kUzavOpCheckType, PrepareUzavOpCheckReport, {u"Doklad"_s, u"TypChyby"_s}), "UX3|V");
    cashjournal::test::PickColumn pick(u"UO"_s);
    SetReportQuestions(&pick);
    EXPECT_EQ(Run(kUzavOpMissingNumbersType, PrepareUzavOpMissingNumbersReport, {u"Rozmezi"_s}), "3 až 4");
    SetReportQuestions(nullptr);
}

// 2706 lists the documents in the order of the receivables' window table,
// whatever the order they were entered in.
TEST_P(RecordChecks, ReceivablesInTheOrderOfTheWindow)
{
    for (const char* d : {"FV2", "FP9", "FV1", "FP3"})
        Add({d[0] == 'F' && d[1] == 'V' ? "FV" : "FP", d + 2, "PZ", "F", "1", 1.0, QDate(2008, 3, 24)});
    TFTable& window = m_documents->taPZ;
    window.Refresh();
    QStringList shown;
    for (window.First(); !window.Eof(); window.Next())
        shown << window.FieldByName(u"DokladS"_s)->AsString();
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(Run(kPZListType, PreparePZListReport, {u"DokladS"_s}), JoinedRows(shown));
}

PELORN_DATA_BOTH_ENGINES(RecordChecks);

}  // namespace
}  // namespace pelorn::reports::documents::test
