#include "payroll/PayrollTestSupport.h"
#include "payroll/data/QMFormulasDb.h"
#include "payroll/data/QMWageDays.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/WorkDatabase.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepPrint.h"
#include "reports/data/QRepQuestions.h"
#include "reports/data/QRepRun.h"
#include "reports/data/QRepTypes.h"
#include "reports/data/payroll/QRepMInsured.h"
#include "reports/data/payroll/QRepMPremium.h"
#include "reports/data/payroll/QRepMRecap.h"
#include "reports/data/payroll/QRepMEmployees.h"
#include "reports/data/payroll/QRepMReports1.h"
#include "reports/data/payroll/QRepMReports2.h"
#include "reports/engine/QqrHooks.h"
#include "reports/engine/QqrXml.h"
#include "reports/forms/QqrOutput.h"
#include "reports/functions/QRepFunctions.h"
#include "tests/data/DataTestSupport.h"
#include "tests/reports/data/PrintedPagesTestSupport.h"
#include "tests/reports/engine/EngineTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <map>

#include <gtest/gtest.h>

// Texts as readable text in the messages of failed checks.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace pelorn::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace pelorn::reports;
using namespace pelorn::reports::wages;

// Answers the year and the two-date questions (cancelled when Cancel).
class PayrollQuestions : public TReportQuestions {
public:
    bool AskDateTime(const QString&, const QString&, QDateTime&) override { return !cancel; }
    bool AskInteger(const QString& caption, const QString&, int& value) override
    {
        asked << caption;
        value = year;
        return !cancel;
    }
    bool AskText(const QString&, const QString&, QString&, int) override { return false; }
    bool AskTwoDates(const QString& caption, const QString&, QDateTime& first, const QString&,
                     QDateTime& second) override
    {
        asked << caption;
        if (firstDate.isValid())
            first = QDateTime(firstDate, QTime(0, 0));
        if (secondDate.isValid())
            second = QDateTime(secondDate, QTime(0, 0));
        return !cancel;
    }
    bool PickLine(const QString&, const QStringList&, QString&) override { return false; }
    bool AskYesNo(const QString&, const QString&) override { return false; }
    QStringList asked;
    QDate firstDate, secondDate;  // the answers of the two-date questions when valid
    int year = 2008;
    bool cancel = false;
};

// The payroll company of the module's tests with the report frame on it,
// and the wages of the reports:
// - NOV1 (tax kind "Z"): February and March 2008; March with hourly wage,
//   a supplement, a compensation, two non-taxable amounts (one without a
//   name), a deduction, a benefit and absences of every kind;
// - NOV2: February and March 2008; March with tax kind "S", paid in cash,
//   a maternity absence continued from February and an equalisation one;
// - O'BRIEN: January 2008 (outside the February-March period);
// - DPP1 in the category with SocPoj "0": March 2008.
class PayrollReports : public PayrollFilledTest {
protected:
    void SetUp() override
    {
        PayrollFilledTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        RegisterPayrollReports1();
        // The shipped descriptions of the second registration run here too:
        // the usual denominations and the period of March 2008.
        RegisterPayrollReports2();
        SetPayrollPeriodQuestion([](int& mesic, int& rok) {
            mesic = 3;
            rok = 2008;
            return true;
        });
        for (double d : {5000, 2000, 1000, 500, 200, 100, 50, 20, 10, 5, 2, 1})
            Insert(u"MPLATIDL.DB"_s, {u"Castka"_s}, {d});
        SetReportDatabase(QString(), m_shared.get());
        m_work = Server() ? std::make_unique<db::WorkDatabase>(*m_shared)
                          : std::make_unique<db::WorkDatabase>(m_reports.path());
        SetReportDatabase(u"WORK"_s, &m_work->database());
        AttachReportWorkDatabase(m_shared.get());
        SetReportsRootDir(m_reports.path());
        m_root = std::make_unique<TReportGroup>(QString(), QString(), QString(), nullptr, false, false);
        m_root->AddSubgroup(u"Mzdy"_s, u"Mzdy"_s, QString());
        SetReportQuestions(&m_questions);

        // The rates of 2008: the employer's social insurance 26 %, health
        // insurance 13.5 % (9 % the employer's), the tax 15 %.
        db::Database& general = programDb();
        const QString parameters = general.requireTable(u"GPARROK.DB"_s);
        general.exec(db::SqlBuilder::remove(parameters, db::SqlBuilder::equals({u"DatumOd"_s}, {QDate(2008, 1, 1)})));
        general.exec(db::SqlBuilder::insert(
            parameters,
            {u"DatumOd"_s, u"SOCPojistneP"_s, u"SOCPodnikatel"_s, u"SOCMaxZaklad"_s, u"ZDRPojistneP"_s,
             u"ZDRPodnikatel"_s, u"ZDRMaxZaklad"_s, u"SrazkovaDan"_s, u"SazZDanDoSD"_s, u"SazZDanNadSD"_s},
            {QDate(2008, 1, 1), 8.0, 26.0, 1000000.0, 13.5, 9.0, 1000000.0, 5000.0, 15.0, 15.0}));

        Insert(u"MZAMEST.DB"_s, {u"Prac"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"Pojistovna"_s, u"Odvod"_s},
               {u"DPP1"_s, u"Petr"_s, u"Dvořák"_s, u"VZP"_s, u"DPP"_s});
        AddWage(11, u"O'BRIEN"_s, 2008, 1, 15000);
        AddWage(12, u"DPP1"_s, 2008, 3, 5000);
        const QStringList klic = {u"Klic"_s};
        for (int k : {1, 2, 3, 4, 11, 12}) {
            const double hruba = Scalar(u"select "_s + db::quoteIdentifier(u"HrubaMzda"_s) + u" from "_s +
                                            m_shared->requireTable(u"MMZDY.DB"_s) + u" where "_s +
                                            db::quoteIdentifier(u"Klic"_s) + u" = ?"_s,
                                        {k})
                                     .toDouble();
            const QString prac = Scalar(u"select "_s + db::quoteIdentifier(u"Prac"_s) + u" from "_s +
                                            m_shared->requireTable(u"MMZDY.DB"_s) + u" where "_s +
                                            db::quoteIdentifier(u"Klic"_s) + u" = ?"_s,
                                        {k})
                                     .toString();
            const QString surname = Scalar(u"select "_s + db::quoteIdentifier(u"Prijmeni"_s) + u" from "_s +
                                               m_shared->requireTable(u"MZAMEST.DB"_s) + u" where "_s +
                                               db::quoteIdentifier(u"Prac"_s) + u" = ?"_s,
                                           {prac})
                                        .toString();
            Update(u"MMZDY.DB"_s, klic, {k},
                   {u"Odvod"_s, u"TypDan"_s, u"ZaklZP"_s, u"ZPZa"_s, u"ZaklSP"_s, u"SPZa"_s, u"Dan"_s, u"Prijmeni"_s},
                   {k == 12 ? u"DPP"_s : u"HPP"_s, k == 4 ? u"S"_s : u"Z"_s, hruba, hruba * 0.045, hruba, hruba * 0.08,
                    1000.0, surname});
        }
        Update(u"MMZDY.DB"_s, klic, {3},
               {u"HodTarif"_s, u"HodinovaMzdaH"_s, u"HodVMes"_s, u"MesTarif"_s, u"Priplatky"_s, u"Nahrady"_s,
                u"NezdCastky"_s, u"Srazky"_s, u"Davky"_s, u"Neodpr"_s, u"ZaklDan"_s, u"NaUcet"_s},
               {100.0, 10.0, 160.0, 20000.0, 100.0, 1200.0, 2570.0, 300.0, 250.0, 6000.5, 26000.0, 15000.0});
        Update(u"MMZDY.DB"_s, klic, {4}, {u"Dobirka"_s, u"NaUcet"_s}, {1234.40, 0.0});
        Insert(u"MPRIPL.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Nazev"_s, u"TypSkladby"_s, u"Hod"_s, u"Sazba"_s},
               {1, 3, u"Noční"_s, u"K"_s, 5.0, 20.0});
        Insert(u"MNAHR.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Nazev"_s, u"PrumVydelek"_s, u"Hod"_s},
               {1, 3, u"Dovolená"_s, 150.0, 8.0});
        Insert(u"MNEZDC.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Nazev"_s, u"Castka"_s}, {1, 3, u"Na poplatníka"_s, 2070.0});
        Insert(u"MNEZDC.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Castka"_s}, {2, 3, 500.0});
        Insert(u"MSRAZKY.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Nazev"_s, u"Castka"_s}, {1, 3, u"Odbory"_s, 300.0});
        Insert(u"MDAVKY.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Nazev"_s, u"Castka"_s}, {1, 3, u"Přídavek"_s, 250.0});
        const QStringList absence = {u"Klic"_s, u"KlicMzdy"_s, u"Nazev"_s,     u"TypSkladby"_s,
                                     u"Dny"_s,  u"Castka"_s,   u"DnyMinMes"_s, u"DatumOd"_s};
        const QDate march(2008, 3, 3);
        Insert(u"MNEODPR.DB"_s, absence, {10, 3, u"Nemoc"_s, u"N"_s, 3.0, 600.5, 0.0, march});
        Insert(u"MNEODPR.DB"_s, absence, {11, 3, u"Úraz"_s, u"U"_s, 1.0, 100.0, 0.0, march});
        Insert(u"MNEODPR.DB"_s, absence, {12, 3, u"OČR"_s, u"O"_s, 2.0, 300.0, 0.0, march});
        Insert(u"MNEODPR.DB"_s, absence, {13, 3, u"Mateřská"_s, u"P"_s, 10.0, 5000.0, 0.0, march});
        Insert(u"MNEODPR.DB"_s, absence, {14, 4, u"Mateřská"_s, u"P"_s, 31.0, 4000.0, 29.0, QDate(2008, 2, 1)});
        Insert(u"MNEODPR.DB"_s, absence, {15, 4, u"Vyrovnání"_s, u"V"_s, 5.0, 700.0, 0.0, march});
        Insert(u"MNEODPR.DB"_s, absence, {16, 12, u"Bez začátku"_s, u"V"_s, 1.0, 70.0, 0.0, QVariant()});
        for (TFTable* t : m_payroll->Tables())
            if (t->Active())
                t->Refresh();
    }
    void TearDown() override
    {
        SetPayrollPeriodQuestion({});
        SetReportQuestions(nullptr);
        m_root.reset();
        SetReportsRootDir(QString());
        AttachReportWorkDatabase(nullptr);
        ClearReportDatabases();
        m_work.reset();
        PayrollFilledTest::TearDown();
    }

    // Prepares the report of the type over the wages window's table; null
    // when it was not found.
    TReportRec* Prepare(int type, TPrepareRequest rq = {}, bool expectShown = true, const QByteArray& marked = "taMzdy")
    {
        return PrepareDescription(u"1%1OS@Mzdy %1.txt"_s.arg(type),
                                  "[Nastaveni]\r\nTyp=" + QByteArray::number(type) +
                                      "\r\nZdrojOznacenychZaznamu=" + marked + "\r\n[Data]\r\nZdroj=Mzdy\r\n",
                                  rq, expectShown);
    }
    // Prepares the description Content as the file File of the group.
    TReportRec* PrepareDescription(const QString& file, const QByteArray& content, const TPrepareRequest& rq,
                                   bool expectShown = true)
    {
        data::test::WriteFile(QDir(m_reports.path()).filePath(u"Mzdy/"_s + file), content);
        m_root->Reload(TReportCompany::Of(u'J'));
        TReportGroup* group = m_root->FindGroup(u"Mzdy"_s);
        TReportRec* report = group ? group->FindReport(file) : nullptr;
        EXPECT_NE(report, nullptr);
        if (!report)
            return nullptr;
        report->BeginPrepare();
        EXPECT_EQ(report->Prepare(rq), expectShown) << m_boxes.texts.join(u'\n').toStdString();
        return report;
    }
    static TPrepareRequest Period(const QDate& from, const QDate& to)
    {
        TPrepareRequest rq;
        rq.DateFrom = from;
        rq.DateTo = to;
        rq.FromActive = rq.ToActive = true;
        return rq;
    }
    // "Field|Field" of every row of a dataset.
    static QStringList Rows(dataset::TDataSet* ds, const QStringList& fields)
    {
        QStringList out;
        if (!ds)
            return {u"no dataset"_s};
        for (ds->First(); !ds->Eof(); ds->Next()) {
            QStringList row;
            for (const QString& f : fields) {
                dataset::TField* field = ds->FindField(f);
                row << (!field ? u"?"_s : field->IsNull() ? u"-"_s : field->AsString());
            }
            out << row.join(u'|');
        }
        return out;
    }
    // The first line of the final table whose Popis is Text (value lines
    // begin with a blank, heading lines do not), of the employee when one
    // is named, as "column|column".
    static QString Line(TReportRec* report, const QString& text, const QStringList& fields,
                        const QString& employee = QString())
    {
        dataset::TDataSet* ds = report ? report->Run().MainDataSet : nullptr;
        if (!ds)
            return u"no dataset"_s;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            if (ds->FieldByName(u"Popis"_s)->AsString() != text)
                continue;
            if (!employee.isEmpty() && !ds->FieldByName(u"PracJmenoID"_s)->AsString().contains(employee))
                continue;
            QStringList row;
            for (const QString& f : fields)
                row << ds->FieldByName(f)->AsString();
            return row.join(u'|');
        }
        return u"none"_s;
    }
    // The wage of the key with its detail rows as the recapitulation reads
    // them.
    TRecapWage ReadWage(int klic)
    {
        TRecapWage w;
        db::SqlBuilder q;
        q.raw(u"select * from "_s).ident(m_shared->requireTable(u"MMZDY.DB"_s)).raw(u" where "_s).ident(u"Klic"_s);
        q.raw(u" = "_s).value(klic);
        db::Statement st = m_shared->prepare(q);
        if (st.next())
            for (int i = 0; i < st.columnCount(); ++i)
                w.Wage.insert(FieldName(u"MMZDY.DB"_s, st.columnName(i)), st.value(i));
        const std::pair<const char*, std::vector<TRecapRecord> TRecapWage::*> details[] = {
            {"MPRIPL.DB", &TRecapWage::Supplements}, {"MNAHR.DB", &TRecapWage::Compensations},
            {"MNEZDC.DB", &TRecapWage::NonTaxable},  {"MSRAZKY.DB", &TRecapWage::Deductions},
            {"MDAVKY.DB", &TRecapWage::Benefits},    {"MNEODPR.DB", &TRecapWage::Absences},
            {"MSLOZKY.DB", &TRecapWage::Components}};
        for (const auto& [table, rows] : details) {
            db::SqlBuilder d;
            d.raw(u"select * from "_s).ident(m_shared->requireTable(QString::fromLatin1(table)));
            d.raw(u" where "_s).ident(u"KlicMzdy"_s).raw(u" = "_s).value(klic).raw(u" order by "_s).ident(u"Klic"_s);
            db::Statement ds = m_shared->prepare(d);
            while (ds.next()) {
                TRecapRecord r;
                for (int i = 0; i < ds.columnCount(); ++i)
                    r.insert(FieldName(QString::fromLatin1(table), ds.columnName(i)), ds.value(i));
                (w.*rows).push_back(r);
            }
        }
        return w;
    }
    // A column's name as the table defines it (the server answers in lower
    // case).
    QString FieldName(const QString& table, const QString& column)
    {
        for (const db::FieldDef& f : m_shared->tableDef(table).fields)
            if (f.name.compare(column, Qt::CaseInsensitive) == 0)
                return f.name;
        return column;
    }
    // "group|text|unit|value" of the rows (headings "group|H|text").
    static QStringList RowTexts(const std::vector<TRecapRow>& rows)
    {
        QStringList out;
        for (const TRecapRow& r : rows)
            out << (r.Heading ? u"%1|H|%2"_s.arg(r.Skupina).arg(r.Text)
                              : u"%1|%2|%3|%4"_s.arg(r.Skupina).arg(r.Text, r.Unit).arg(r.Value, 0, 'f', 2));
        return out;
    }

    std::unique_ptr<db::WorkDatabase> m_work;
    QTemporaryDir m_reports;
    std::unique_ptr<TReportGroup> m_root;
    PayrollQuestions m_questions;
};

// --- the rows of one wage ------------------------------------------------------------------------

// The rows of the March wage of NOV1, with the hour and day rows: every
// figure in its group with its unit, the lists of detail rows, the forced
// rows of 0, and a non-taxable amount without a name.
TEST_P(PayrollReports, RecapRowsOfOneWage)
{
    const TRecapWage wage = ReadWage(3);
    const QStringList rows = RowTexts(RecapWageRows(Company(), wage, true, u"Kč"_s));
    const auto amount = [](double v) { return QString::number(v, 'f', 2); };
    const QStringList expected = {
        u"1|Počet mezd||1.00"_s,
        u"2|H|Dny a hodiny v měsíci"_s,
        u"4|Hodiny v měsíci|hod.|160.00"_s,
        u"5|H|Tarify pro výpočet mzdy"_s,
        u"6|Hodinový tarif|Kč|100.00"_s,
        u"7|Měsíční tarif|Kč|20000.00"_s,
        u"8|Měsíční průměr|Kč|"_s + amount(DivideRound2(160, 20000)),
        u"9|H|Odpracovaný čas, mzdy"_s,
        u"12|Hodinová mzda-počet odpracovaných hodin|hod.|10.00"_s,
        u"13|Hodinová mzda|Kč|"_s + amount(ComputeHodMzda(100, 10)),
        u"17|Celková mzda(hod.+měs.+úkol.)|Kč|"_s + amount(ComputeHodMzda(100, 10)),
        u"18|H|Příplatky"_s,
        u"19|Noční (hod.)|hod.|5.00"_s,
        u"20|Noční |Kč|"_s + amount(ComputePriplatek(u"K"_s, 5, 20, 0)),
        u"21|Celkem|Kč|100.00"_s,
        u"22|H|Náhrady"_s,
        u"23|Dovolená (hod.)|hod.|8.00"_s,
        u"24|Dovolená |Kč|"_s + amount(ComputeNahrada(8, 150)),
        u"25|Celkem|Kč|1200.00"_s,
        u"26|H|Ostatní složky"_s,
        u"29|H|Další"_s,
        u"32|H|Hrubá mzda"_s,
        u"33|Hrubá mzda|Kč|20000.00"_s,
        u"34|H|Pojistné"_s,
        u"35|Zvýš. zdravotního zákl.|dny|0.00"_s,
        u"36|Zvýš. zdravotního zákl.|Kč|"_s + amount(ComputeNVZakl(Company(), 2008, 3, 0)),
        u"37|Základ zdr.poj.|Kč|20000.00"_s,
        u"38|Zdr.poj.pracovník|Kč|900.00"_s,
        u"39|Zdr.poj.zaměstnavatel|Kč|"_s + amount(ComputeZPPodnik(2008, 3, 20000, 900)),
        u"40|Zdr.poj.celkem|Kč|"_s + amount(ComputeZPCelkem(2008, 3, 20000)),
        u"41|Základ soc.poj.|Kč|20000.00"_s,
        u"42|Soc.poj.pracovník|Kč|1600.00"_s,
        u"43|Soc.poj.zaměstnavatel|Kč|0.00"_s,
        u"44|Soc.poj.celkem|Kč|0.00"_s,
        u"45|H|Slevy, zvýhodnění a odčit.pol."_s,
        u"46|Na poplatníka|Kč|2070.00"_s,
        u"46|ost. slevy,zvýh.,odč.pol.|Kč|500.00"_s,
        u"47|Celkem|Kč|2570.00"_s,
        u"48|H|Základ daně"_s,
        u"50|Základ daně|Kč|26000.00"_s,
        u"51|Snížený základ daně|Kč|23430.00"_s,
        u"59|Záloha na daň|Kč|1000.00"_s,
        u"62|Čistá mzda|Kč|15000.00"_s,
        u"63|H|Srážky"_s,
        u"65|Odbory |Kč|300.00"_s,
        u"66|Celkem|Kč|300.00"_s,
        u"67|H|Dávky ke mzdě"_s,
        u"68|Přídavek |Kč|250.00"_s,
        u"69|Celkem|Kč|250.00"_s,
        u"70|H|Nepřítomnost"_s,
        u"71|Nemoc (dny)|dny|3.00"_s,
        u"71|Úraz (dny)|dny|1.00"_s,
        u"71|OČR (dny)|dny|2.00"_s,
        u"71|Mateřská (dny)|dny|10.00"_s,
        u"73|Nemoc |Kč|600.50"_s,
        u"73|Úraz |Kč|100.00"_s,
        u"73|OČR |Kč|300.00"_s,
        u"73|Mateřská |Kč|5000.00"_s,
        u"74|Celkem|Kč|6000.50"_s,
        u"75|H|K výplatě"_s,
        u"76|Výplata|Kč|20950.50"_s,
        u"78|Na účet|Kč|15000.00"_s,
        u"81|H|Pro OSSZ"_s,
        u"82|Omluvená absence|dny|0.00"_s,
        u"83|Vyloučené doby|dny|0.00"_s,
    };
    EXPECT_EQ(rows, expected);
}

// Without the hour and day rows every other figure keeps its group.
TEST_P(PayrollReports, RecapGroupsDoNotDependOnHourRows)
{
    const TRecapWage wage = ReadWage(3);
    QStringList with = RowTexts(RecapWageRows(Company(), wage, true, u"Kč"_s));
    const QStringList without = RowTexts(RecapWageRows(Company(), wage, false, u"Kč"_s));
    with.removeIf(
        [](const QString& r) { return r.startsWith(u"19|"_s) || r.startsWith(u"23|"_s) || r.startsWith(u"71|"_s); });
    EXPECT_EQ(without, with);
}

// Tax kind "Z" gives the advance before the bonus and no withholding tax;
// "S" the other way round.
TEST_P(PayrollReports, RecapTaxKindRows)
{
    struct Case {
        int Klic;
        const char* Present;
        const char* Absent;
    };
    for (const Case& c : {Case{1, "55|", "56|"}, Case{4, "56|", "55|"}}) {
        Update(u"MMZDY.DB"_s, {u"Klic"_s}, {c.Klic}, {u"ZaklDanSn"_s}, {18000.0});
        const QStringList rows = RowTexts(RecapWageRows(Company(), ReadWage(c.Klic), false, u"Kč"_s));
        const auto has = [&rows](const char* prefix) {
            return std::any_of(rows.begin(), rows.end(),
                               [prefix](const QString& r) { return r.startsWith(QLatin1String(prefix)); });
        };
        EXPECT_TRUE(has(c.Present)) << c.Klic;
        EXPECT_FALSE(has(c.Absent)) << c.Klic;
        // The tax lands in the row of its kind only.
        EXPECT_EQ(has("59|"), c.Klic == 1) << c.Klic;
        EXPECT_EQ(has("60|"), c.Klic == 4) << c.Klic;
    }
}

// --- the recapitulation reports --------------------------------------------------------------------

// The company recapitulation of February and March: one column per month
// and Celkem; the January wage has no column but reaches Celkem; the
// employer's social insurance of a month is computed once on the month's
// summed base and the total row adds the employees' premium.
TEST_P(PayrollReports, CompanyRecapitulation)
{
    TReportRec* report = Prepare(4200, Period({2008, 2, 1}, {2008, 3, 31}));
    ASSERT_NE(report, nullptr);
    const QStringList columns = {u"Popis"_s, u"mo022008"_s, u"mo032008"_s, u"Celkem"_s, u"TypHodnoty"_s};
    ASSERT_NE(report->Run().MainDataSet, nullptr);
    EXPECT_EQ(report->Run().MainDataSet->FindField(u"mo012008"_s), nullptr);
    EXPECT_EQ(Line(report, u" Počet mezd"_s, columns), u" Počet mezd|       2|       3|       6|"_s);
    EXPECT_EQ(Line(report, u" Hrubá mzda"_s, columns).section(u'|', 0, 3), u" Hrubá mzda|   38000|   43500|   96500"_s);
    // The heading lines carry empty texts.
    EXPECT_EQ(Line(report, u"Pojistné"_s, columns), u"Pojistné||||"_s);

    const double febBase = 38000, marBase = 43500;  // the wages' social bases (DPP1's included)
    const double febEmployer = ComputeSPPodnik(2008, 2, febBase), marEmployer = ComputeSPPodnik(2008, 3, marBase);
    const auto text = [](double v) { return RecapAmountText(std::llround(v * 100)); };
    EXPECT_EQ(Line(report, u" Soc.poj.zaměstnavatel"_s, columns).section(u'|', 1, 3),
              text(febEmployer) + u"|"_s + text(marEmployer) + u"|"_s + text(febEmployer + marEmployer));
    const double febEmployee = febBase * 0.08, marEmployee = marBase * 0.08, janEmployee = 15000 * 0.08;
    EXPECT_EQ(Line(report, u" Soc.poj.celkem"_s, columns).section(u'|', 1, 3),
              text(febEmployee + febEmployer) + u"|"_s + text(marEmployee + marEmployer) + u"|"_s +
                  text(febEmployee + febEmployer + marEmployee + marEmployer));
    // The January wage counts in Celkem of the employees' premium.
    EXPECT_EQ(Line(report, u" Soc.poj.pracovník"_s, columns).section(u'|', 3, 3),
              text(febEmployee + marEmployee + janEmployee));
}

// The recapitulation of the wages marked in the wages window takes those
// wages only.
TEST_P(PayrollReports, RecapitulationOfMarkedWages)
{
    TFTable& wages = m_payroll->taMzdy;
    for (int klic : {3, 4}) {
        ASSERT_TRUE(wages.Locate(u"Klic"_s, klic));
        wages.MarkedRows().SetMarked(true);
    }
    TPrepareRequest rq = Period({2008, 2, 1}, {2008, 3, 31});
    rq.SelectionKind = skMarked;
    TReportRec* report = Prepare(4200, rq);
    ASSERT_NE(report, nullptr);
    const QStringList columns = {u"mo022008"_s, u"mo032008"_s, u"Celkem"_s};
    EXPECT_EQ(Line(report, u" Počet mezd"_s, columns), u"       0|       2|       2"_s);
    EXPECT_EQ(Line(report, u" Hrubá mzda"_s, columns), u"       0|   38500|   38500"_s);
}

// The per-employee recapitulation keeps the employer's insurance at 0 and
// names each employee.
TEST_P(PayrollReports, EmployeeRecapitulation)
{
    TReportRec* report = Prepare(4232, Period({2008, 2, 1}, {2008, 3, 31}));
    ASSERT_NE(report, nullptr);
    const QStringList columns = {u"PracJmenoID"_s, u"mo022008"_s, u"mo032008"_s, u"Celkem"_s};
    EXPECT_EQ(Line(report, u" Soc.poj.zaměstnavatel"_s, columns, u"NOV1"_s),
              u"Novák Jan (NOV1)|       0|       0|       0"_s);
    EXPECT_EQ(Line(report, u" Hrubá mzda"_s, columns, u"NOV2"_s), u"Nováková Jana (NOV2)|   18000|   18500|   36500"_s);
    EXPECT_EQ(Line(report, u" Hrubá mzda"_s, columns, u"O'BRIEN"_s),
              u"O'Brien Patrick (O'BRIEN)|       0|       0|   15000"_s);
}

// Amount texts: right-aligned to 8, a decimal comma only for a fraction,
// and a number longer than 8 characters whole.
TEST(PayrollRecapTexts, AmountTexts)
{
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "       0"},     {123400, "    1234"},       {123450, "  1234,5"},          {123456, " 1234,56"},
        {-5050, "   -50,5"}, {1234567890, "12345678,9"}, {12345678901, "123456789,01"},
    };
    for (const auto& [hundredths, text] : cases)
        EXPECT_EQ(RecapAmountText(hundredths), QString::fromUtf8(text)) << hundredths;
}

// A yearly total above 99 999 999 reaches the final table whole.
TEST_P(PayrollReports, RecapitulationKeepsLargeTotals)
{
    Update(u"MMZDY.DB"_s, {u"Klic"_s}, {3}, {u"HrubaMzda"_s}, {123456789.5});
    TReportRec* report = Prepare(4200, Period({2008, 3, 1}, {2008, 3, 31}));
    EXPECT_EQ(Line(report, u" Hrubá mzda"_s, {u"mo032008"_s, u"Celkem"_s}), u"123480289,5|123533289,5"_s);
}

// The one-year layouts: the asked year's wages only, twelve columns, Prac
// and Skupina kept and the employee's register joined; a cancelled year
// builds nothing.
TEST_P(PayrollReports, YearRecapitulation)
{
    Update(u"MMZDY.DB"_s, {u"Klic"_s}, {11}, {u"Rok"_s, u"MzOb"_s}, {2007, QDate(2007, 1, 1)});
    for (int type : {4250, 4251}) {
        TReportRec* report = Prepare(type);
        ASSERT_NE(report, nullptr);
        dataset::TDataSet* ds = report->Run().MainDataSet;
        ASSERT_NE(ds, nullptr);
        for (const char* f : {"Prac", "Skupina", "mo01", "mo12", "Prijmeni"})
            EXPECT_NE(ds->FindField(QString::fromLatin1(f)), nullptr) << type << f;
        EXPECT_EQ(
            Line(report, u" Hrubá mzda"_s, {u"Prac"_s, u"Prijmeni"_s, u"mo02"_s, u"mo03"_s, u"Celkem"_s}, u"NOV1"_s),
            u"NOV1|Novák|   20000|   20000|   40000"_s)
            << type;
        EXPECT_EQ(Line(report, u" Hrubá mzda"_s, {u"Celkem"_s}, u"O'BRIEN"_s), u"none"_s) << type;
        const QStringList hourRows = Rows(ds, {u"Popis"_s}).filter(u"Noční (hod.)"_s);
        EXPECT_EQ(hourRows.size(), type == 4250 ? 1 : 0) << type;
        report->EndPrepare();
    }
    m_questions.cancel = true;
    TReportRec* report = Prepare(4251, {}, false);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->Run().MainDataSet, nullptr);
}

// A stopped walk marks the report incomplete.
TEST_P(PayrollReports, StoppedRecapitulationIsIncomplete)
{
    TDirectStepRunner runner;
    runner.StopBeforeStep = 2;
    SetStepRunner(&runner);
    TReportRec* report = Prepare(4200, Period({2008, 2, 1}, {2008, 3, 31}));
    SetStepRunner(nullptr);
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->Run().Incomplete);
    EXPECT_TRUE(m_boxes.texts.contains(u"Byla přerušena příprava dat"_s));
    EXPECT_EQ(Line(report, u" Počet mezd"_s, {u"Celkem"_s}), u"       2"_s);
}

// --- wage lists and sheets -----------------------------------------------------------------------

// The wage sheets with one detail register: every wage with its own rows,
// a wage without rows with none; 4220 and 4221 take the wages with
// unpaid-leave days or premium, period first.
TEST_P(PayrollReports, WageListsAndSheets)
{
    struct Case {
        int Type;
        const char* Field;
        QStringList Expected;  // "Klic of the wage:detail rows' Klic"
    };
    const Case cases[] = {
        {4212, "Klic", {u"1:"_s, u"2:"_s, u"3:1"_s, u"4:"_s, u"11:"_s, u"12:"_s}},
        {4217, "Klic", {u"1:"_s, u"2:1"_s, u"3:10,11,12,13"_s, u"4:14,15"_s, u"11:"_s, u"12:16"_s}},
        {4215, "Klic", {u"1:"_s, u"2:"_s, u"3:1,2"_s, u"4:"_s, u"11:"_s, u"12:"_s}},
    };
    for (const Case& c : cases) {
        TReportRec* report = Prepare(c.Type);
        ASSERT_NE(report, nullptr);
        const TReportRunState& run = report->Run();
        ASSERT_EQ(run.DetailLinks.size(), 1u) << c.Type;
        dataset::TDataSet* master = run.DetailLinks.front().Master;
        dataset::TQuery* detail = run.DetailLinks.front().Detail;
        EXPECT_EQ(static_cast<dataset::TDataSet*>(detail), run.MainDataSet);
        QStringList got;
        for (master->First(); !master->Eof(); master->Next()) {
            detail->Close();
            detail->ParamByName(u"Klic"_s).SetValue(master->FieldByName(u"Klic"_s)->Value());
            detail->Open();
            got << master->FieldByName(u"Klic"_s)->AsString() + u":"_s + Rows(detail, {u"Klic"_s}).join(u',');
        }
        got.sort();
        QStringList expected = c.Expected;
        expected.sort();
        EXPECT_EQ(got, expected) << c.Type;
        report->EndPrepare();
    }
    Update(u"MMZDY.DB"_s, {u"Klic"_s}, {4}, {u"NVDny"_s, u"NVZa"_s}, {2.0, 0.0});
    Update(u"MMZDY.DB"_s, {u"Klic"_s}, {1}, {u"NVDny"_s, u"NVZa"_s}, {0.0, 150.0});
    Update(u"MMZDY.DB"_s, {u"Klic"_s}, {11}, {u"NVDny"_s, u"NVZa"_s}, {1.0, 0.0});
    TReportRec* nv = Prepare(4220);
    EXPECT_EQ(Rows(nv ? nv->Run().MainDataSet : nullptr, {u"Klic"_s}), (QStringList{u"11"_s, u"4"_s}));
    nv->EndPrepare();
    nv = Prepare(4221);
    EXPECT_EQ(Rows(nv ? nv->Run().MainDataSet : nullptr, {u"Klic"_s}), (QStringList{u"1"_s}));
}

// --- the premium overview ----------------------------------------------------------------------------

// The figures of every wage by one grouped query are those of the eight
// aggregate queries per wage: each absence kind, the maternity absence
// continued from the previous month (its amount but no case), the
// equalisation absence without a start (no case), and the category with
// SocPoj "0" (no insured employee).
TEST_P(PayrollReports, PremiumOverviewFiguresPerWage)
{
    const QString absences = m_shared->requireTable(u"MNEODPR.DB"_s);
    const auto kinds = [](int klic, const QStringList& typy, bool counted, bool maternity) {
        db::SqlBuilder c;
        c.raw(u"("_s).ident(u"KlicMzdy"_s).raw(u" = "_s).value(klic).raw(u") and ("_s);
        for (qsizetype i = 0; i < typy.size(); ++i)
            (i ? c.raw(u" or "_s) : c).ident(u"TypSkladby"_s).raw(u" = "_s).value(typy.at(i));
        c.raw(u")"_s);
        if (maternity)
            c.raw(u" and ("_s).ident(u"DnyMinMes"_s).raw(u" = "_s).value(0).raw(u")"_s);
        if (counted)
            c.raw(u" and ("_s).ident(u"DatumOd"_s).raw(u" is not null)"_s);
        return c;
    };
    const auto h = [](double v) { return std::llround(v * 100); };
    const std::vector<TPremiumWageRow> rows = PremiumOverviewRows(Company(), {});
    ASSERT_EQ(rows.size(), 6u);
    for (const TPremiumWageRow& r : rows) {
        const int k = r.Klic;
        const double base = Scalar(u"select "_s + db::quoteIdentifier(u"ZaklSP"_s) + u" from "_s +
                                       m_shared->requireTable(u"MMZDY.DB"_s) + u" where "_s +
                                       db::quoteIdentifier(u"Klic"_s) + u" = ?"_s,
                                   {k})
                                .toDouble();
        const std::array<std::int64_t, pfCount> expected = {
            h(base),
            k == 12 ? 0 : 1,
            h(base * 0.08),
            h(SqlSumOfField(Company(), absences, u"Dny"_s, kinds(k, {u"N"_s, u"U"_s}, false, false))),
            h(SqlSumOfField(Company(), absences, u"Castka"_s, kinds(k, {u"N"_s, u"U"_s}, false, false))),
            h(SqlSumOfField(Company(), absences, u"Dny"_s, kinds(k, {u"O"_s}, false, false))),
            h(SqlSumOfField(Company(), absences, u"Castka"_s, kinds(k, {u"O"_s}, false, false))),
            SqlRecordCount(Company(), absences, kinds(k, {u"P"_s}, true, true)),
            h(SqlSumOfField(Company(), absences, u"Castka"_s, kinds(k, {u"P"_s}, false, false))),
            SqlRecordCount(Company(), absences, kinds(k, {u"V"_s}, true, false)),
            h(SqlSumOfField(Company(), absences, u"Castka"_s, kinds(k, {u"V"_s}, false, false))),
        };
        EXPECT_EQ(r.Figures, expected) << k;
    }
}

// The report: one line per month, two wages of a month added up.
TEST_P(PayrollReports, PremiumOverviewReport)
{
    TReportRec* report = Prepare(4226);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(m_questions.asked, QStringList{u"Parametry pro tisk"_s});
    EXPECT_EQ(Rows(report->Run().MainDataSet, {u"Rok"_s, u"Mesic"_s, u"UhrnVymZakl"_s, u"PrumPocZam"_s, u"NemKc"_s,
                                               u"PPMCnt"_s, u"PPMKc"_s, u"VPTMCnt"_s, u"VPTMKc"_s}),
              (QStringList{u"2008|1|15000|1|0|0|0|0|0"_s, u"2008|2|38000|2|0|0|0|0|0"_s,
                           u"2008|3|43500|2|700,5|1|9000|1|770"_s}));
    report->EndPrepare();
    m_questions.cancel = true;
    report = Prepare(4226, {}, false);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->Run().MainDataSet, nullptr);
}

// --- the lists of the insured employees ------------------------------------------------------------

// Wage lines of one month: N counted wages, then those of a category with
// SocPoj "0".
std::vector<TInsuredLine> InsuredWages(int rok, int mesic, int counted, int notCounted)
{
    std::vector<TInsuredLine> lines;
    for (int k = 0; k < counted + notCounted; ++k) {
        TInsuredLine l;
        l.Rok = rok;
        l.Mesic = mesic;
        l.Prijmeni = u"P%1"_s.arg(k, 2, 10, QLatin1Char('0'));
        l.SocPoj = k < counted ? u"P"_s : u"0"_s;
        lines.push_back(l);
    }
    return lines;
}

// "Klic:PopisZam" of the lines of a month.
QStringList InsuredMonth(const std::vector<TInsuredLine>& lines, int rok, int mesic)
{
    QStringList out;
    for (const TInsuredLine& l : lines)
        if (l.Rok == rok && l.Mesic == mesic)
            out << u"%1:%2"_s.arg(l.Klic).arg(l.PopisZam);
    return out;
}

// The filler lines pad each month to the form's lines, "Zaměstnanci" runs
// upwards on lines 8 to 18, lines of a SocPoj "0" category are not counted,
// a month over the limit gets no filler, no wages give filler lines of
// year and month 0; 4237 adds the marked employees to every month.
TEST(PayrollInsuredLists, Lines)
{
    // 4238: five counted wages and one not counted: fillers 5 to 53.
    std::vector<TInsuredLine> lines = BuildInsuredListLines(InsuredWages(2008, 3, 5, 1), nullptr, u"0"_s, 53);
    QStringList month = InsuredMonth(lines, 2008, 3);
    ASSERT_EQ(month.size(), 6 + 49);
    EXPECT_EQ(month.mid(0, 6), (QStringList{u"-1: "_s, u"-1: "_s, u"-1: "_s, u"-1: "_s, u"-1: "_s, u"-1: "_s}));
    EXPECT_EQ(month.value(6), u"5: "_s);
    EXPECT_EQ(month.last(), u"53: "_s);
    QString word;
    for (int n = 18; n >= 8; --n)
        word += month.value(6 + n - 5).section(u':', 1);
    EXPECT_EQ(word, u"Zaměstnanci"_s);

    // 4237 after two marked employees (one of a category without social
    // insurance): fillers 6 to 26 after five counted wages and one counted
    // marked employee.
    const std::vector<TFlaggedEmployee> flagged = {{u"A1"_s, {}, u"Adam"_s, {}, u"HPP"_s, u"1"_s, u"P"_s},
                                                   {u"B1"_s, {}, u"Bílá"_s, {}, u"DPP"_s, u"1"_s, u"0"_s}};
    lines = BuildInsuredListLines(InsuredWages(2008, 3, 5, 0), &flagged, u"P"_s, 26);
    month = InsuredMonth(lines, 2008, 3);
    ASSERT_EQ(month.size(), 5 + 2 + 21);
    EXPECT_EQ(month.mid(5, 3), (QStringList{u"0: "_s, u"0: "_s, u"6: "_s}));
    EXPECT_EQ(month.last(), u"26: "_s);
    // In the report's order every marked employee counts.
    EXPECT_EQ(month.value(8).section(u':', 1), u"i"_s);

    // Over the limit: no filler.
    lines = BuildInsuredListLines(InsuredWages(2008, 4, 55, 0), nullptr, u"0"_s, 53);
    EXPECT_EQ(InsuredMonth(lines, 2008, 4).size(), 55);

    // Two months each padded; no wages: fillers of year and month 0.
    std::vector<TInsuredLine> two = InsuredWages(2008, 2, 1, 0);
    const std::vector<TInsuredLine> march = InsuredWages(2008, 3, 2, 0);
    two.insert(two.end(), march.begin(), march.end());
    lines = BuildInsuredListLines(two, nullptr, u"0"_s, 53);
    EXPECT_EQ(InsuredMonth(lines, 2008, 2).size(), 54);
    EXPECT_EQ(InsuredMonth(lines, 2008, 3).size(), 54);
    lines = BuildInsuredListLines({}, &flagged, u"P"_s, 26);
    EXPECT_EQ(InsuredMonth(lines, 0, 0).size(), 2 + 26);
    EXPECT_FALSE(lines.front().MzOb.isValid());
}

// 4238 over the fixture: the month's wages with their office code, the
// category without social insurance not captioned.
TEST_P(PayrollReports, InsuredListReport)
{
    Update(u"MODVODY.DB"_s, {u"Odvod"_s}, {u"HPP"_s}, {u"OSSZ"_s}, {u"OSSZ1"_s});
    TReportRec* report = Prepare(4238);
    ASSERT_NE(report, nullptr);
    const QStringList march =
        Rows(report->Run().MainDataSet, {u"Rok"_s, u"Mesic"_s, u"Klic"_s, u"Prac"_s, u"OSSZ"_s, u"SocPoj"_s})
            .filter(u"2008|3|"_s);
    ASSERT_EQ(march.size(), 3 + 52);
    EXPECT_EQ(march.mid(0, 4), (QStringList{u"2008|3|-1|DPP1|-|0"_s, u"2008|3|-1|NOV1|OSSZ1|P"_s,
                                            u"2008|3|-1|NOV2|OSSZ1|P"_s, u"2008|3|2|-|-|0"_s}));
}

// --- the payroll data checks ---------------------------------------------------------------------

// The checks validate every record, also those a window filter hides; the
// selection decides only which records' messages are shown; employee rows
// carry year and month 0; an item's name with an apostrophe is kept whole;
// the tables get their filters and current rows back.
TEST_P(PayrollReports, PayrollChecks)
{
    // A wage of month 13 whose absence without a start is named with an
    // apostrophe; an employee without a surname.
    Update(u"MMZDY.DB"_s, {u"Klic"_s}, {12}, {u"Mesic"_s}, {13});
    Update(u"MNEODPR.DB"_s, {u"Klic"_s}, {16}, {u"Nazev"_s}, {u"Nemoc O'Neil"_s});
    Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"DPP1"_s}, {u"Prijmeni"_s}, {QString()});
    for (TFTable* t : m_payroll->Tables())
        if (t->Active())
            t->Refresh();
    TFTable& wages = m_payroll->taMzdy;
    wages.SetFilter(u"Klic = 1"_s);
    wages.SetFiltered(true);
    wages.First();
    const QStringList fields = {u"Prac"_s, u"Rok"_s, u"Mesic"_s, u"MzOb"_s, u"Modul"_s, u"Text"_s, u"TypChyby"_s};

    TReportRec* report = Prepare(4240);
    ASSERT_NE(report, nullptr);
    const QStringList all = Rows(report->Run().MainDataSet, fields);
    EXPECT_TRUE(all.contains(u"DPP1|2008|13|13.2008|Měsíční mzda|-|V"_s)) << all.join(u'\n').toStdString();
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const QString& r) { return r.contains(u"|Nemoc O'Neil|Ch"_s); }))
        << all.join(u'\n').toStdString();
    report->EndPrepare();
    EXPECT_TRUE(wages.Filtered());
    EXPECT_EQ(wages.Filter(), u"Klic = 1"_s);
    EXPECT_EQ(wages.FieldByName(u"Klic"_s)->AsInteger(), 1);

    // The current wage: only its messages.
    TPrepareRequest current;
    current.SelectionKind = skCurrent;
    report = Prepare(4240, current);
    ASSERT_NE(report, nullptr);
    for (const QString& r : Rows(report->Run().MainDataSet, fields))
        EXPECT_TRUE(r.startsWith(u"NOV1|2008|2|"_s)) << r.toStdString();
    report->EndPrepare();
    wages.SetFiltered(false);

    report = Prepare(4110, {}, true, "taZamest");
    ASSERT_NE(report, nullptr);
    const QStringList employees = Rows(report->Run().MainDataSet, fields);
    EXPECT_TRUE(std::any_of(employees.begin(), employees.end(), [](const QString& r) {
        return r.startsWith(u"DPP1|0|0|-|Zaměstnanci|-|V"_s);
    })) << employees.join(u'\n').toStdString();
}

// The template File loads, and its main dataset, the datasets of its bands
// and every field its components print are among those the run prepared.
void CheckTemplateAgainstRun(TReportRec& report, const QString& file)
{
    SCOPED_TRACE(file.toStdString());
    const qr::TQrReport layout = qr::LoadTemplateFile(file);
    const auto find = [&report](const QString& name) -> dataset::TDataSet* {
        for (const auto& ds : report.Run().PreparedDataSets)
            if (ds->Name().compare(name, Qt::CaseInsensitive) == 0)
                return ds.get();
        return nullptr;
    };
    EXPECT_NE(find(layout.DataSet), nullptr) << layout.DataSet.toStdString();
    for (const qr::TQrBand& band : layout.Bands) {
        if (!band.DataSet.isEmpty()) {
            EXPECT_NE(find(band.DataSet), nullptr) << band.Name.toStdString();
        }
        for (const qr::TQrComponent& c : band.Components) {
            if (c.Type != qr::TQrComponentType::DataField)
                continue;
            // A field the run binds at loading, or hides.
            QString field = c.Field;
            for (const auto& [name, bound] : report.Run().FieldBindings)
                if (name == c.Name)
                    field = bound;
            if (field.isEmpty())
                continue;
            const dataset::TDataSet* ds = find(c.DataSet.isEmpty() ? layout.DataSet : c.DataSet);
            ASSERT_NE(ds, nullptr) << c.Name.toStdString();
            EXPECT_NE(ds->FindField(field), nullptr) << c.Name.toStdString() << " " << field.toStdString();
        }
    }
}

// Every shipped description of the payroll groups runs its routine over
// the fixture, and every column its layout names is in the data.
TEST_P(PayrollReports, ShippedDescriptions)
{
    const QDir shipped(QStringLiteral(PELORN_SHIPPED_REPORTS));
    QStringList files;
    for (QDirIterator it(shipped.filePath(u"Mzdy"_s), {u"*.txt"_s}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();)
        files << shipped.relativeFilePath(it.next());
    files.sort();
    ASSERT_GE(files.size(), 23);
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        QFile f(shipped.filePath(path));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray content = f.readAll();
        // The entries that make official forms print nothing: the tests of
        // the payroll forms run them.
        const QString typ = QString::fromUtf8(content).section(u"Typ="_s, 1).section(u'\r', 0, 0).trimmed();
        if (QStringList{u"4126"_s, u"4129"_s, u"4259"_s, u"4261"_s, u"4265"_s}.contains(typ))
            continue;
        TReportRec* report =
            PrepareDescription(QFileInfo(path).fileName(), content, Period({2008, 2, 1}, {2008, 3, 31}));
        if (!report)
            continue;
        dataset::TDataSet* ds = report->Run().MainDataSet;
        ASSERT_NE(ds, nullptr);
        const QString text = QString::fromUtf8(content);
        if (const qsizetype at = text.indexOf(u"Sloupce="_s); at >= 0) {
            QStringList columns = text.mid(at + 8).section(u'\r', 0, 0).split(u';');
            if (const qsizetype g = text.indexOf(u"SkupinyPodle="_s); g >= 0)
                columns << text.mid(g + 13).section(u'\r', 0, 0);
            for (const QString& column : columns)
                EXPECT_NE(ds->FindField(column), nullptr) << column.toStdString();
        }
        if (const qsizetype at = text.indexOf(u"Predloha="_s); at >= 0)
            CheckTemplateAgainstRun(*report,
                                    QFileInfo(shipped.filePath(path))
                                        .dir()
                                        .filePath(u"Predlohy/"_s + text.mid(at + 9).section(u'\r', 0, 0).trimmed()));
        report->EndPrepare();
    }
}

// Every shipped template loads, and each of its components lies within the
// page's usable width (a landscape page holds A4 turned).
TEST(ShippedTemplates, FitTheirPages)
{
    const QDir shipped(QStringLiteral(PELORN_SHIPPED_REPORTS));
    int count = 0;
    for (QDirIterator it(shipped.path(), {u"*.qr2"_s, u"*.QR2"_s}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString file = it.next();
        SCOPED_TRACE(file.toStdString());
        const qr::TQrReport layout = qr::LoadTemplateFile(file);
        ++count;
        const double width = layout.Page.UsableWidth();
        for (const qr::TQrBand& band : layout.Bands)
            for (const qr::TQrComponent& c : band.Components)
                EXPECT_LE(c.Left + c.Width, width + 0.01) << band.Name.toStdString() << " " << c.Name.toStdString();
    }
    EXPECT_GE(count, 20);
}

// The range recapitulation on its template: the run's months take the
// template's month slots in order with their captions, the other slots
// stay empty; more months than slots print on the generated layout.
TEST_P(PayrollReports, RecapitulationMonthSlots)
{
    const QByteArray description =
        "[Nastaveni]\r\nTyp=4200\r\nPredloha=Rekapitulace.qr2\r\n[Data]\r\nZdroj=Rekapitulace\r\n";
    TReportRec* report =
        PrepareDescription(u"1OS@Rekapitulace.txt"_s, description, Period({2008, 2, 1}, {2008, 3, 31}));
    ASSERT_NE(report, nullptr);
    EXPECT_FALSE(report->Run().TemplateFile.isEmpty());
    QStringList bound, captions;
    for (const auto& [name, field] : report->Run().FieldBindings)
        bound << name + u"="_s + field;
    for (const auto& [name, caption] : report->Run().LabelCaptions)
        if (name.startsWith(u"THm"_s))
            captions << caption;
    EXPECT_EQ(bound.mid(0, 3), (QStringList{u"TDm01=mo022008"_s, u"TDm02=mo032008"_s, u"TDm03="_s}));
    EXPECT_EQ(bound.size(), 12);
    EXPECT_EQ(captions.mid(0, 3), (QStringList{u"2.2008"_s, u"3.2008"_s, QString()}));
    report->EndPrepare();

    report = PrepareDescription(u"1OS@Rekapitulace.txt"_s, description, Period({2007, 1, 1}, {2008, 12, 31}));
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->Run().TemplateFile.isEmpty());
    EXPECT_TRUE(report->Run().FieldBindings.empty());
    EXPECT_EQ(report->Run().MainDataSet->FieldByName(u"mo022008"_s)->DisplayLabel(), u"2.2008"_s);
    report->EndPrepare();
}

// The breakdown's template: the register's denominations take its columns
// and sums from the largest; a longer register prints on the generated
// layout.
TEST_P(PayrollReports, CoinBreakdownSlots)
{
    const QByteArray description =
        "[Nastaveni]\r\nTyp=4231\r\nPredloha=RozpisVyplat.qr2\r\n[Data]\r\nZdroj=Mincovka\r\n";
    TReportRec* report = PrepareDescription(u"1OS@Rozpis.txt"_s, description, Period({2008, 3, 1}, {2008, 3, 31}));
    ASSERT_NE(report, nullptr);
    EXPECT_FALSE(report->Run().TemplateFile.isEmpty());
    std::map<QString, QString> bound;
    for (const auto& [name, text] : report->Run().FieldBindings)
        bound[name] = text;
    for (const auto& [name, text] : report->Run().LabelCaptions)
        bound[name] = text;
    EXPECT_EQ(bound.size(), std::size_t(3 * 14));
    EXPECT_EQ(bound[u"TDd01"_s], u"p5000"_s);
    EXPECT_EQ(bound[u"SUMd01"_s], u"SUM(Mincovka.p5000)"_s);
    EXPECT_EQ(bound[u"THd01"_s], u"5000"_s);
    EXPECT_EQ(bound[u"TDd12"_s], u"p1"_s);
    EXPECT_EQ(bound[u"TDd13"_s], QString());
    EXPECT_EQ(bound[u"SUMd13"_s], QString());
    report->EndPrepare();

    for (double d : {0.5, 3.0, 4.0})
        Insert(u"MPLATIDL.DB"_s, {u"Castka"_s}, {d});
    report = PrepareDescription(u"1OS@Rozpis.txt"_s, description, Period({2008, 3, 1}, {2008, 3, 31}));
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->Run().TemplateFile.isEmpty());
    EXPECT_TRUE(report->Run().FieldBindings.empty());
    report->EndPrepare();
}

const char* const kPlainWageList = "Mzdy/MesMzdy/SeznamMezd/00100OS@Seznam mezd.txt";

// The company recapitulation (4233), the list of the insured (4238) of
// February and March and the wage sheet of 2008 (4251) printed to PDF through the reports manager with their
// shipped descriptions: the figures' texts and the month values in their
// columns, "Zaměstnanci" letter by letter down the first column; pdfinfo
// and qpdf find the files sound.
TEST_P(PayrollReports, PrintToPdf)
{
    qr::test::Measurer();
    qr::InstallTemplateHooks();
    functions::RegisterProgramReportFunctions();
    qr::TQrAutoTemplateGenerator generator(qr::test::Measurer());
    SetAutoTemplateGenerator(&generator);
    qr::TQrReportOutput output;
    SetReportOutput(&output);
    QTemporaryDir out;
    qr::test::TKeptPages file;
    output.Target = &file;
    const QDir shipped(QStringLiteral(PELORN_SHIPPED_REPORTS));
    const std::pair<int, const char*> reports[] = {
        {4233, "Mzdy/MesMzdy/MesMzdyZakladni/00200OS@Rekapitulace mezd s hodinami.txt"},
        {4238, "Mzdy/MesMzdy/SocPoj/00300OS@Seznam pojištěnců.txt"},
        {4251, "Mzdy/MesMzdy/MzdoveListy/00200OS@Mzdový list.txt"},
        {4217, "Mzdy/MesMzdy/Neodpr/NeodprZam/00100OS@Mzdy s nepřítomností.txt"},
        {4201, "Mzdy/MesMzdy/SeznamMezd/00300OS@Výplatní pásky.txt"},
        {4201, kPlainWageList},
        {4226, "Mzdy/MesMzdy/SocPoj/00100OS@Přehled o výši pojistného a vyplacených dávkách.txt"},
        {4240, "Mzdy/MesMzdy/MMKontroly/00100OS@Kontrola měsíčních mezd.txt"},
        {4106, "Mzdy/Personalistika/PracPom/00700OS@Hromadné oznámení zaměstnavatele.txt"},
        {4122, "Mzdy/Personalistika/PracPom/00800OS@Přihláška zaměstnance k sociálnímu pojištění.txt"},
        {4231, "Mzdy/MesMzdy/Vyplaty/00200OS@Rozpis výplat v hotovosti na platidla.txt"},
    };
    Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"NOV2"_s}, {u"ZPKodZmeny"_s, u"ZPDatumZmeny"_s},
           {u"Z"_s, QDate(2008, 3, 1)});
    m_questions.firstDate = QDate(2008, 4, 20);
    m_questions.secondDate = QDate(2008, 4, 15);
    QDir(m_reports.path()).mkpath(u"Mzdy/Predlohy"_s);
    // The printed text of each description; by number, the first listed.
    std::map<std::string, QString> texts;
    const auto text = [&reports, &texts](int type) -> QString {
        for (const auto& [t, path] : reports)
            if (t == type)
                return texts[path];
        return {};
    };
    for (const auto& [type, path] : reports) {
        SCOPED_TRACE(type);
        const QString from = shipped.filePath(QString::fromUtf8(path));
        QFile f(from);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray content = f.readAll();
        const QString name = QFileInfo(from).fileName();
        data::test::WriteFile(QDir(m_reports.path()).filePath(u"Mzdy/"_s + name), content);
        // A template of its own beside the description.
        if (const qsizetype at = content.indexOf("Predloha="); at >= 0) {
            const QString templ = QString::fromUtf8(content.mid(at + 9)).section(u'\r', 0, 0).trimmed();
            QFile::copy(QFileInfo(from).dir().filePath(u"Predlohy/"_s + templ),
                        QDir(m_reports.path()).filePath(u"Mzdy/Predlohy/"_s + templ));
        }
        m_root->Reload(TReportCompany::Of(u'J'));
        TReportRec* report = m_root->FindGroup(u"Mzdy"_s)->FindReport(name);
        ASSERT_NE(report, nullptr);
        file.OutputFile = QDir(out.path()).filePath(u"%1.pdf"_s.arg(type));
        ASSERT_TRUE(RunManagedReport(*report, false, Period({2008, 2, 1}, {2008, 3, 31}), QString(), 1, true));
        texts[path] = qr::test::RunPdfTool(u"pdftotext"_s, {u"-layout"_s, file.OutputFile, u"-"_s});
        int exitCode = -1;
        qr::test::RunPdfTool(u"qpdf"_s, {u"--check"_s, file.OutputFile}, &exitCode);
        EXPECT_EQ(exitCode, 0);
        EXPECT_TRUE(qr::test::RunPdfTool(u"pdfinfo"_s, {file.OutputFile}, &exitCode).contains(u"Pages:"_s));
        EXPECT_EQ(exitCode, 0);
    }
    SetReportOutput(nullptr);
    SetAutoTemplateGenerator(nullptr);
    SetTemplateHooks({});

    // The gross wage's line: February, March and the total in their columns.
    const QString recap = text(4233);
    bool found = false;
    for (const QString& line : recap.split(u'\n'))
        if (line.contains(u"Hrubá mzda"_s) && line.contains(u"38000"_s)) {
            const QStringList words = line.simplified().split(u' ');
            EXPECT_EQ(words.mid(2, 3), (QStringList{u"38000"_s, u"43500"_s, u"81500"_s})) << line.toStdString();
            found = true;
        }
    EXPECT_TRUE(found) << recap.toStdString();
    for (const char* figure : {"Počet mezd", "Soc.poj.zaměstnavatel", "Noční (hod.)", "Pojistné"})
        EXPECT_TRUE(recap.contains(QString::fromUtf8(figure))) << figure;

    // The wage sheet of the year on its template: a page per employee, the
    // months in their columns.
    const QString sheet = text(4251);
    EXPECT_TRUE(sheet.contains(u"Mzdový list"_s)) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(u"Novák Jan (NOV1)"_s)) << sheet.toStdString();
    found = false;
    for (const QString& line : sheet.split(u'\n'))
        if (line.contains(u"Hrubá mzda"_s) && line.contains(u"18000"_s)) {
            QStringList months(12, u"0"_s);
            months[1] = u"18000"_s;
            months[2] = u"18500"_s;
            EXPECT_EQ(line.simplified().split(u' ').mid(2), (months + QStringList{u"36500"_s, u"CZK"_s}))
                << line.toStdString();
            found = true;
        }
    EXPECT_TRUE(found) << sheet.toStdString();

    // The absences under their wage: the wage's line with the employee, the
    // period and the wage's total, then each absence with its days and
    // amount; a wage without absences has its line alone.
    const QString absences = text(4217);
    const QStringList lines = absences.split(u'\n');
    const auto lineWith = [&lines](const QString& text) {
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i].contains(text))
                return i;
        return qsizetype(-1);
    };
    const qsizetype total = lineWith(u"6 000,50"_s);
    const qsizetype sick = lineWith(u"Nemoc"_s);
    ASSERT_GE(total, 0) << absences.toStdString();
    EXPECT_TRUE(lines[total].contains(u"Nepřítomnost celkem:"_s)) << lines[total].toStdString();
    EXPECT_TRUE(lines[total].simplified().contains(u"Období: 3.2008"_s)) << lines[total].toStdString();
    ASSERT_GT(sick, total) << absences.toStdString();
    EXPECT_EQ(lines[sick].simplified().split(u' '), (QStringList{u"Nemoc"_s, u"03.03.2008"_s, u"3"_s, u"600,50"_s}))
        << lines[sick].toStdString();
    EXPECT_GE(absences.count(u"Nepřítomnost celkem:"_s), 4) << absences.toStdString();

    // The plain wage list on the layout generated from its description: the
    // description's column labels, a line a wage of the period with the
    // employee, the period and the gross and net wage in their columns (in
    // the table's order: no window order, so compared as a set), and the
    // count with the sums of both amounts.
    const QString list = texts[kPlainWageList];
    for (const char* heading : {"Pracovník", "Příjmení", "Jméno", "Rok", "Měsíc", "Hrubá mzda", "Čistá mzda"})
        EXPECT_TRUE(list.contains(QString::fromUtf8(heading))) << heading << list.toStdString();
    QStringList wageLines, sums;
    for (const QString& line : list.split(u'\n')) {
        const QString words = line.simplified();
        if (words.contains(u" 2008 "_s) && !words.startsWith(u"Období"_s))
            wageLines << words;
        if (words.startsWith(u"Záznamů:"_s))
            sums << words;
    }
    wageLines.sort();
    EXPECT_EQ(wageLines, (QStringList{u"DPP1 Dvořák 2008 3 5000 3750"_s, u"NOV1 Novák 2008 2 20000 15000"_s,
                                      u"NOV1 Novák 2008 3 20000 15000"_s, u"NOV2 Nováková 2008 2 18000 13500"_s,
                                      u"NOV2 Nováková 2008 3 18500 13875"_s}))
        << list.toStdString();
    EXPECT_EQ(sums, QStringList{u"Záznamů: 5 81500 61125"_s}) << list.toStdString();

    // A payslip a wage: the gross and net wage and what is paid out.
    const QString slips = text(4201);
    EXPECT_GE(slips.count(u"Výplatní páska"_s), 4) << slips.toStdString();
    EXPECT_TRUE(slips.contains(u"Hrubá mzda"_s) && slips.contains(u"K výplatě"_s) && slips.contains(u"1 234,40"_s))
        << slips.toStdString();

    // The premium overview: a page a month with the month's figures and
    // the two dates asked before.
    const QString overview = text(4226);
    const QStringList pages = overview.split(u'\f', Qt::SkipEmptyParts);
    const auto figure = [](const QString& page, const QString& caption) {
        for (const QString& line : page.split(u'\n'))
            if (line.contains(caption))
                return line.simplified().mid(line.simplified().indexOf(caption) + caption.size()).trimmed();
        return u"missing"_s;
    };
    ASSERT_EQ(pages.size(), 2) << overview.toStdString();
    EXPECT_TRUE(pages[1].contains(u"za měsíc 3.2008"_s)) << pages[1].toStdString();
    EXPECT_EQ(figure(pages[0], u"Úhrn vyměřovacích základů"_s), u"38 000,00"_s);
    EXPECT_EQ(figure(pages[1], u"Úhrn vyměřovacích základů"_s), u"43 500,00"_s);
    EXPECT_EQ(figure(pages[1], u"Počet pojištěných zaměstnanců"_s), u"2"_s);
    EXPECT_EQ(figure(pages[1], u"Peněžitá pomoc v mateřství, nové případy"_s), u"1 9 000,00"_s);
    EXPECT_EQ(figure(pages[1], u"Den platby rozdílu:"_s), u"20.4.2008"_s);
    EXPECT_EQ(figure(pages[1], u"Den odeslání:"_s), u"15.4.2008"_s);

    // The list of the insured: a page a month under the month's heading,
    // the month's sums of the bases and premiums at its end.
    const QStringList insured = text(4238).split(u'\f', Qt::SkipEmptyParts);
    ASSERT_EQ(insured.size(), 2) << text(4238).toStdString();
    EXPECT_TRUE(insured[1].contains(u"za měsíc 3.2008"_s)) << insured[1].toStdString();
    EXPECT_EQ(figure(insured[0], u"Celkem za měsíc"_s), u"38 000,00 3 040,00"_s);
    EXPECT_EQ(figure(insured[1], u"Celkem za měsíc"_s), u"43 500,00 3 480,00"_s);

    // The check of the wages: the messages under their wage's heading, an
    // error told as such.
    const QStringList checks = text(4240).split(u'\n');
    qsizetype heading = -1, message = -1;
    for (qsizetype i = 0; i < checks.size(); ++i) {
        const QString line = checks[i].simplified();
        if (line.startsWith(u"Dvořák (DPP1) Období: 3.2008"_s))
            heading = i;
        else if (heading >= 0 && message < 0 && line.contains(u"Bez začátku"_s))
            message = i;
    }
    ASSERT_GE(heading, 0) << text(4240).toStdString();
    ASSERT_GT(message, heading) << text(4240).toStdString();
    EXPECT_TRUE(checks[message].simplified().startsWith(u"Nepřítomnost (absence) Bez začátku 70,00 Chyba"_s))
        << checks[message].toStdString();

    // The collective notice: the employee with a change under the
    // employer, with the asked month and date; the registration a page an
    // employee with the asked dates.
    const QString notice = text(4106).simplified();
    EXPECT_TRUE(notice.contains(u"Oznámení za měsíc: 15.4.2008"_s)) << notice.toStdString();
    EXPECT_TRUE(notice.contains(u"Z 01.03.2008"_s) && notice.contains(u"Nováková"_s) &&
                notice.contains(u"Dne: 20.4.2008"_s))
        << notice.toStdString();
    EXPECT_FALSE(notice.contains(u"O'Brien"_s)) << notice.toStdString();
    const QStringList registrations = text(4122).split(u'\f', Qt::SkipEmptyParts);
    EXPECT_EQ(registrations.size(), 4) << text(4122).toStdString();
    for (const QString& page : registrations)
        EXPECT_TRUE(page.simplified().contains(u"(PSSZ): 15.4.2008"_s)) << page.toStdString();

    // The cash breakdown: the register's denominations head their columns
    // in order, the person's pieces stand under them, the sums at the end.
    QStringList coins;
    for (const QString& line : text(4231).split(u'\n'))
        if (line.contains(u"Částka"_s) || line.contains(u"1 234,40"_s))
            coins << line.simplified();
    ASSERT_EQ(coins.size(), 3) << text(4231).toStdString();
    EXPECT_TRUE(coins[0].endsWith(u"Částka 5000 2000 1000 500 200 100 50 20 10 5 2 1"_s)) << coins[0].toStdString();
    EXPECT_TRUE(coins[1].endsWith(u"3.2008 Nováková (NOV2) 1 234,40 1 1 1 1 2"_s)) << coins[1].toStdString();
    EXPECT_EQ(coins[2], u"Celkem 1 234,40 0 0 1 0 1 0 0 1 1 0 2 0"_s);

    // The first column's single letters read down the page.
    QString letters;
    for (const QString& line : text(4238).split(u'\n')) {
        const QString first = line.simplified().section(u' ', 0, 0);
        if (first.size() == 1 && first.at(0).isLetter())
            letters += first;
    }
    EXPECT_TRUE(letters.contains(u"icnantsěmaZ"_s)) << letters.toStdString();
}

PELORN_DATA_BOTH_ENGINES(PayrollReports);

}  // namespace
}  // namespace pelorn::payroll::test
