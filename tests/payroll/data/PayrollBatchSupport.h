/*
 * Sets up a complete bookkeeping month in a test company and gives the batch tests the means to
 * run and read it. SetUp builds on the base fixture: registers and parameters go in first, then
 * the wages that refer to them, then the ledger tables are refreshed and rights and period set. A
 * test then takes a batch from Batch, runs it with the options of November, and reads the result
 * tables with WorkRows. CompanyState gives a text snapshot to compare before and after a Finish.
 * The batches share m_work and a static document hook, so TearDown clears both before the base
 * fixture goes.
 */
#pragma once

// The fixture month of the payroll's batches: three wages of November 2008
// with the posting and transfer rows, the series, accounts and partners
// they name, on each engine.
#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QGShippedRegisters.h"
#include "data/QboAccessRights.h"
#include "documents/data/AgendaWorkSupport.h"
#include "payroll/PayrollTestSupport.h"
#include "payroll/data/QMBatch.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/WorkDatabase.h"

#include <QDate>
#include <QDateTime>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pelorn::payroll::test {

using namespace Qt::Literals::StringLiterals;

// A month of three wages: an employee paid to a bank account with a
// deduction to a creditor, a company member paid in cash with withholding
// tax, and an employee owing money; the payroll's posting and transfer rows
// and the series, accounts and partners they name.
class PayrollBatch : public PayrollDocumentsTest {
protected:
    // The amounts entered here are the source of the expected rows in the tests, so a change to
    // one wage, rate or parameter row moves several expected sums at once.
    void SetUp() override
    {
        PayrollDocumentsTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that call, so this one has
        // to stop by itself before it touches databases that may not be open.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The insurance rates of 2008 as the program ships them.
        data::LoadShippedRegisters(programDb(), data::TShippedPart::Shared);
        // With no folder behind the shared database the work tables are created through m_shared
        // itself; otherwise the work database stands on its own. In the first case m_work depends
        // on m_shared and has to go before it.
        m_work = m_shared->folder().isEmpty() ? std::make_unique<db::WorkDatabase>(*m_shared)
                                              : std::make_unique<db::WorkDatabase>();
        // The accounts named by the posting rows must be in the chart, or their lines end as
        // errors. Account 521 is the one entered with PocetAU 1, which makes it a synthetic
        // account with analytics; the check of such accounts is tested with it.
        for (const char* ucet : {"521100", "523100", "331100", "335100", "336100", "336200", "342100", "342200",
                                 "366100", "379100", "524100", "521"})
            Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"TypUctu"_s, u"PocetAU"_s},
                   {QString::fromLatin1(ucet), u"A"_s, QString::fromLatin1(ucet) == u"521"_s ? 1 : 0});
        // The posting and transfer rows all name the kind MZ, which in turn names column 18, so
        // both rows are needed before a line with that kind can be resolved.
        Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"Nazev"_s, u"SmerPlatby"_s, u"Sloupec"_s},
               {u"MZ"_s, u"Mzdy"_s, u"V"_s, u"18"_s});
        Insert(u"LSLOUPCE.DB"_s, {u"Sloupec"_s, u"Typ"_s}, {u"18"_s, u"V"_s});
        Insert(u"LSTRED.DB"_s, {u"Stredisko"_s}, {u"S1"_s});
        Insert(u"LSTRED.DB"_s, {u"Stredisko"_s}, {u"S2"_s});
        // Numbering starts at 1 in each series, which is why the tests can expect MU1 to MU15 for
        // the posting and MP1 with MZ1 to MZ9 for the transfer.
        AddSeries(u"MU"_s, u"1"_s, u"ID"_s);
        AddSeries(u"MP"_s, u"1"_s, u"PZ"_s);
        AddSeries(u"MZ"_s, u"1"_s, u"PZ"_s);
        for (const auto& [firma, nazev] :
             {std::pair{u"OSSZ"_s, u"Okresní správa sociálního zabezpečení"_s}, std::pair{u"FU"_s, u"Finanční úřad"_s},
              std::pair{u"EXEK"_s, u"Exekutorský úřad"_s}})
            Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s}, {firma, nazev});
        // Bank codes are kept in m_generalLocal and not in the company's database, so the row is
        // written there directly. Its code 0800 is the one given to NOV1 below.
        m_generalLocal->exec(db::SqlBuilder::insert(m_generalLocal->requireTable(u"GBANKY.DB"_s),
                                                    {u"Kod"_s, u"Nazev"_s}, {u"0800"_s, u"Česká spořitelna"_s}));
        // The three series match those added above. Payday 15 puts the due date of the November
        // payables on 15 December. Saldo331 on and Saldo366 off make lines on account 331 carry
        // the period code 200811 while those on 366 leave it empty.
        Update(u"MPARZPR.DB"_s, {}, {},
               {u"DoklRadaU"_s, u"DoklRadaP"_s, u"DoklRadaZ"_s, u"DenVyplaty"_s, u"UctovatZaPrac"_s, u"Saldo331"_s,
                u"Saldo366"_s},
               {u"MU"_s, u"MP"_s, u"MZ"_s, 15, false, true, false});
        // Only this insurer gets a symbol pattern: RRRRMM becomes 200811 on its lines, while those
        // of OZP keep an empty variable symbol.
        Update(u"MPOJIST.DB"_s, {u"Pojistovna"_s}, {u"VZP"_s}, {u"VarSym"_s}, {u"RRRRMM"_s});
        // Zamestnanec false makes this person a company member, so the wage follows the posting
        // rows from 2000 up. The key contains an apostrophe, which a statement built from it has
        // to bind or escape.
        Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"O'BRIEN"_s}, {u"Zamestnanec"_s}, {false});
        // NOV1 is the one employee given a bank account here; the payable of the net wage takes
        // both values over.
        Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"NOV1"_s}, {u"Zamestnanec"_s, u"BaUcet"_s, u"KodBanky"_s},
               {true, u"19-2000145399"_s, u"0800"_s});
        Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"NOV2"_s}, {u"Zamestnanec"_s}, {true});
        // The table is emptied first, so the IDs inserted below cannot collide with rows already
        // there and no other parameter row adds a line to the batch.
        m_shared->exec(db::SqlBuilder::remove(m_shared->requireTable(u"MPARUCT.DB"_s)));
        // The posting rows: employees, and the members' at ID + 1000.
        const struct {
            // The last three digits name the same item for both groups: 1030 is the employees'
            // share of social insurance and 2030 the members'. Rows that agree in text, accounts
            // and partner can still merge, as 1020 and 2020 do for one insurer.
            int id;
            const char* text;
            const char* md;
            const char* d;
            // Left empty where the partner comes from elsewhere: the insurer of the wage, the
            // creditor of the deduction or the employee who owes.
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
        // IDs below 2000 get TypPar 1 and the rest 2, so 1100 is an employees' row and 2000
        // already a members' one. Only the text has letters outside ASCII and needs UTF-8. N in
        // ZpAUMD and ZpAUD leaves the accounts as written.
        for (const auto& p : posting)
            Insert(u"MPARUCT.DB"_s,
                   {u"ID"_s, u"TypPar"_s, u"Text"_s, u"Druh"_s, u"UcetMD"_s, u"ZpAUMD"_s, u"UcetD"_s, u"ZpAUD"_s,
                    u"Firma"_s},
                   {p.id, p.id < 2000 ? 1 : 2, QString::fromUtf8(p.text), u"MZ"_s, QString::fromLatin1(p.md), u"N"_s,
                    QString::fromLatin1(p.d), u"N"_s, QString::fromLatin1(p.firma)});
        // The transfer rows.
        const struct {
            // Row 3050 has no partner or symbol of its own because each deduction brings them, and
            // 3060 to 3080 take the wage's person. The constant symbol 0138 stands on the bank row
            // alone, so cash wages go without one.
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
        // TypPar 3 keeps these rows apart from the posting rows in the same table.
        for (const auto& t : transfer)
            Insert(u"MPARUCT.DB"_s, {u"ID"_s, u"TypPar"_s, u"Text"_s, u"Druh"_s, u"Firma"_s, u"VarSym"_s, u"KonSym"_s},
                   {t.id, 3, QString::fromUtf8(t.text), u"MZ"_s, QString::fromLatin1(t.firma),
                    QString::fromLatin1(t.varSym), QString::fromLatin1(t.konSym)});
        // The net pay follows from the other amounts: 20000 less 900, 1600 and 1935 gives 15565,
        // and the deduction of 500 entered below leaves 15065. NaUcet equal to Dobirka means that
        // all of it goes to the account.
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
        // The member's 10000 less 450, 800 and 1500 leaves 7250. NaUcet is 0, so the transfer
        // takes the cash row 3070 for it, and TypDan S sends the 1500 to the withholding tax row.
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
        // 18000 less 810, 1440 and 1500 leaves 14250. The debt of 300 does not lower the net pay;
        // it becomes a receivable of its own. The other insurer and centre S2 keep this wage apart
        // in the groupings by those values.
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
        // KlicMzdy 10 ties the deduction to the wage of NOV1. Its name and the text of the
        // parameter row are joined to "Exekuce (srážky)" in both batches.
        Insert(u"MSRAZKY.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Nazev"_s, u"Castka"_s, u"Firma"_s, u"VarSym"_s},
               {50, 10, u"Exekuce"_s, 500.0, u"EXEK"_s, u"777"_s});
        // The rows above were written by SQL past the ledger's own table objects, so these have to
        // read their data again before a batch looks up a kind, column, series or account.
        for (TFTable* t : {&m_ledger->taDruhy, &m_ledger->taSloupce, &m_ledger->taDoklRady, &m_ledger->taRozvrh})
            t->Refresh();
        // Rights are granted for all companies and for this one. The document agendas get full
        // rights, the two transfer functions the right to use them.
        for (int firmaId : {data::FirmaAll, m_firma->ID()}) {
            for (int entity : {data::EntityInterniDoklady, data::EntityPohledavkyZavazky})
                data::CurrentUser->SetRight(firmaId, entity, true, data::RightFull);
            for (int entity : {data::EntityPrenosMezdDoPZ, data::EntityPrenosMezdDoDeniku})
                data::CurrentUser->SetRight(firmaId, entity, true, data::RightPouzit);
        }
        // Period checking is on with the whole of 2008 open, so documents dated 30 November pass.
        // One test narrows the period after its Run to make the Finish refuse.
        m_ledger->SetCheckPeriod(true);
        m_ledger->SetPeriod(QDateTime(QDate(2008, 1, 1), QTime()), QDateTime(QDate(2008, 12, 31), QTime()));
    }
    void TearDown() override
    {
        // The hook is static and would outlast a test that returned early from a failed assertion,
        // throwing in the next one. The work database is released before the base TearDown because
        // it may rest on m_shared.
        TPayrollBatch::SetDocumentHook({});
        m_work.reset();
        PayrollDocumentsTest::TearDown();
    }
    void AddNovemberWage(int klic, const QString& prac, const QString& pojistovna,
                         const std::vector<std::pair<QString, QVariant>>& values)
    {
        // The wage row is created first and then updated under the same key, so klic must be
        // unused and a field missing from values keeps what AddWage gave it. Month and year are
        // fixed to November 2008.
        AddWage(klic, prac, 2008, 11, 0);
        QStringList fields{u"Pojistovna"_s};
        QVariantList v{pojistovna};
        for (const auto& [f, value] : values) {
            fields << f;
            v << value;
        }
        Update(u"MMZDY.DB"_s, {u"Klic"_s}, {klic}, fields, v);
    }
    // The result tables stay in m_work after the batch object is gone, so a test may run a
    // temporary batch and read the rows afterwards.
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
        // Names are quoted as identifiers, and the columns are read in the order asked for, so
        // position i in the row belongs to columns[i].
        db::Statement st = work.prepare(
            db::SqlBuilder().raw(u"select "_s).identList(columns).raw(u" from "_s).ident(work.requireTable(table)));
        QStringList rows;
        while (st.next()) {
            QStringList parts;
            // Amounts are formatted from the number, so 500 reads 500.00 whichever way an engine
            // would write it as text.
            for (int i = 0; i < columns.size(); ++i)
                parts << (columns[i] == u"Celkem"_s || columns[i] == u"Castka"_s ? QString::number(st.real(i), 'f', 2)
                                                                                 : st.text(i));
            rows << parts.join(u'|');
        }
        // Sorting removes the dependence on the engine's row order. It goes by character code: a
        // space comes before "|", so "SP zaměstnavatel společníci" precedes "SP zaměstnavatel|",
        // and "ZP" precedes "Zá". Expected lists have to keep that order.
        rows.sort();
        return rows;
    }
    // What a run leaves in the company: documents, journal, series, stamps.
    std::string CompanyState()
    {
        QStringList out;
        for (const QString& table : {u"CINTDOKL.DB"_s, u"CPZ.DB"_s, u"CPZZ.DB"_s, u"CDENIK.DB"_s})
            out << table + u' ' + QString::number(CountRows(table));
        // The next number of each series is part of the snapshot, so a number used up by a Finish
        // that was taken back would show even with equal row counts.
        db::Statement st = m_shared->prepare(db::SqlBuilder()
                                                 .raw(u"select "_s)
                                                 .identList({u"Rada"_s, u"PristiCislo"_s})
                                                 .raw(u" from "_s)
                                                 .ident(m_shared->requireTable(u"LDOKLADY.DB"_s))
                                                 .raw(u" order by 1"_s));
        while (st.next())
            out << st.text(0) + u' ' + st.text(1);
        // LastPZ and LastZauct are the stamps of the last transfer and the last posting; a failed
        // Finish must leave both alone.
        out << Scalar(u"select \"LastPZ\" from %1"_s.arg(m_shared->requireTable(u"MPARZPR.DB"_s))).toString()
            << Scalar(u"select \"LastZauct\" from %1"_s.arg(m_shared->requireTable(u"MPARZPR.DB"_s))).toString();
        out << documents::test::Derived(*m_shared);
        return out.join(u'\n').toStdString();
    }
    // Declared as a pointer because the choice of database is made in SetUp, and because TearDown
    // has to release it at a fixed moment.
    std::unique_ptr<db::WorkDatabase> m_work;
};

}  // namespace pelorn::payroll::test
