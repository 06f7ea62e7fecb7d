// The payroll steps of data maintenance: the wages, the leave and the
// yearly bases rebuilt from the wages on a damaged company, a cancel in
// the middle of a step, and the record check with its labels.
#include "admin/data/QGUdrzbaItem.h"
#include "data/DataModUtils.h"
#include "foundation/FRounding.h"
#include "payroll/PayrollTestSupport.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace pelorn::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// A maintenance item that keeps the protocol of its steps and may cancel
// the run at a given progress count of a step.
class MaintenanceItem : public admin::TUdrzbaItem {
public:
    MaintenanceItem() : TUdrzbaItem(u"Firma"_s)
    {
        OnStepBegin = [this](TUdrzbaItem&, const QString& caption) { m_caption = caption; };
        OnStepProgress = [this](TUdrzbaItem&, const QString& caption, const QString&, int) {
            if (caption != CancelIn || ++m_counted < CancelAt)
                return false;
            if (Fail)
                throw std::runtime_error("Zápis byl odmítnut.");
            return true;
        };
        OnStepEnd = [this](TUdrzbaItem&, const QStringList& warnings, const QStringList& errors,
                           const QStringList& critical, std::int64_t) {
            Steps << m_caption;
            for (const QString& line : warnings)
                Warnings << m_caption + u": "_s + line;
            for (const QString& line : errors)
                Errors << m_caption + u": "_s + line;
            for (const QString& line : critical)
                Critical << m_caption + u": "_s + line;
        };
    }
    // The step and the count at which the run is cancelled, or fails when
    // Fail is set.
    QString CancelIn;
    int CancelAt = 0;
    bool Fail = false;
    QStringList Steps, Warnings, Errors, Critical;

protected:
    db::Database* FolderDatabase(const QString&) override { return nullptr; }
    std::vector<data::TdmAbs*> RuleModules(const QString&) const override { return {}; }

private:
    QString m_caption;
    int m_counted = 0;
};

class PayrollMaintenance : public PayrollFilledTest {
protected:
    void SetUp() override
    {
        PayrollFilledTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // A secondary employment of NOV1 in March beside wage 3, and
        // compensations of leave taken and paid out.
        AddWage(5, u"NOV1"_s, 2008, 3, 6000);
        Update(u"MMZDY.DB"_s, {u"Klic"_s}, {5}, {u"PPSKlicMzdy"_s, u"ZaklZP"_s, u"ZaklSP"_s, u"MesTarif"_s},
               {3, 6000.0, 6000.0, 6000.0});
        for (int klic : {1, 2, 3, 4})
            Update(u"MMZDY.DB"_s, {u"Klic"_s}, {klic}, {u"MesTarif"_s, u"ZaklZP"_s, u"ZaklSP"_s},
                   {15000.0 + 1000 * klic, 15000.0 + 1000 * klic, 15000.0 + 1000 * klic});
        Update(u"MNAHR.DB"_s, {u"Klic"_s}, {7}, {u"TypSkladby"_s, u"Dny"_s, u"Rok"_s, u"Prac"_s},
               {u"D"_s, 3.0, 2008, u"NOV2"_s});
        Insert(u"MNAHR.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Prac"_s, u"Rok"_s, u"TypSkladby"_s, u"Dny"_s},
               {8, 3, u"NOV1"_s, 2008, u"P"_s, 2.0});
        Insert(u"MNAHR.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Prac"_s, u"Rok"_s, u"TypSkladby"_s, u"Dny"_s},
               {9, 1, u"NOV1"_s, 2008, u"D"_s, 1.5});
        Update(u"MSLOZKY.DB"_s, {u"Klic"_s}, {1}, {u"Celkem"_s}, {1500.0});
        AddWageDetail(u"MSLOZKY.DB"_s, 3, 5, u"NOV1"_s);
        Update(u"MSLOZKY.DB"_s, {u"Klic"_s}, {3}, {u"Celkem"_s}, {6000.0});
        // The damage: stored totals, names, concurrent totals, leave and
        // bases that no longer follow the rows; a leave year and a
        // yearly-bases row missing.
        Update(u"MMZDY.DB"_s, {u"Klic"_s}, {1}, {u"Slozky"_s, u"Prijmeni"_s, u"PPSHrubaMzda"_s, u"PPSZaklSP"_s},
               {12345.0, u"Poškozený"_s, 999.0, 999.0});
        Update(u"MMZDY.DB"_s, {u"Klic"_s}, {3}, {u"PPSHrubaMzda"_s}, {1.0});
        Update(u"MDOVOL.DB"_s, {}, {}, {u"Vybrana"_s, u"Proplacena"_s}, {7.0, 7.0});
        Update(u"MROCVZ.DB"_s, {}, {}, {u"ZaklZP"_s, u"ZaklSP"_s}, {1.0, 1.0});
        m_shared->exec(db::SqlBuilder::remove(m_shared->requireTable(u"MDOVOL.DB"_s),
                                              db::SqlBuilder::equals({u"Prac"_s}, {u"NOV2"_s})));
        m_shared->exec(db::SqlBuilder::remove(m_shared->requireTable(u"MROCVZ.DB"_s),
                                              db::SqlBuilder::equals({u"Prac"_s}, {u"NOV2"_s})));
        for (TFTable* t : m_payroll->Tables())
            if (t->Active())
                t->Refresh();
    }
    // Every row of the table, its columns joined, in the order of Keys.
    QStringList Rows(const QString& table, const QString& keys)
    {
        db::Statement st =
            m_shared->prepare(u"select * from %1 order by %2"_s.arg(m_shared->requireTable(table), keys));
        QStringList rows;
        while (st.next()) {
            QStringList values;
            // The time of the change is not part of the data compared.
            for (int c = 0; c < st.columnCount(); ++c)
                if (st.columnName(c).compare(u"Zmeneno"_s, Qt::CaseInsensitive) != 0)
                    values << st.value(c).toString();
            rows << values.join(u'|');
        }
        return rows;
    }
    QStringList PayrollTables()
    {
        return Rows(u"MMZDY.DB"_s, u"\"Klic\""_s) + Rows(u"MDOVOL.DB"_s, u"\"Prac\", \"Rok\""_s) +
               Rows(u"MROCVZ.DB"_s, u"\"Prac\", \"Rok\""_s);
    }
    QVariant Value(const QString& table, const QStringList& keys, const QVariantList& keyValues, const QString& field)
    {
        return m_shared->scalar(db::SqlBuilder(u"select "_s)
                                    .ident(field)
                                    .raw(u" from "_s)
                                    .ident(m_shared->requireTable(table))
                                    .where(db::SqlBuilder::equals(keys, keyValues)));
    }
    double Sum(const QString& field, const QString& prac, int rok)
    {
        return m_shared
            ->scalar(db::SqlBuilder(u"select sum("_s)
                         .ident(field)
                         .raw(u") from "_s)
                         .ident(m_shared->requireTable(u"MMZDY.DB"_s))
                         .where(db::SqlBuilder::equals({u"Prac"_s, u"Rok"_s}, {prac, rok})))
            .toDouble();
    }
    void Run(MaintenanceItem& item)
    {
        admin::SetCurrentUdrzbaItem(&item);
        m_payroll->RunMaintenance();
        admin::SetCurrentUdrzbaItem(nullptr);
    }
};

TEST_P(PayrollMaintenance, RepairsTheTotalsTheLeaveAndTheYearlyBases)
{
    MaintenanceItem item;
    Run(item);
    EXPECT_TRUE(item.Errors.isEmpty()) << item.Errors.join(u'\n').toStdString();
    EXPECT_EQ(item.Steps,
              (QStringList{u"Inicializace tabulek mezd"_s, u"Přepočet měsíčních mezd"_s, u"Přepočet dovolené"_s,
                           u"Přepočet ročních vyměřovacích základů"_s, u"Ukončení údržby mezd"_s}));

    // The wage's totals follow its detail rows and its name the employee.
    EXPECT_DOUBLE_EQ(Value(u"MMZDY.DB"_s, {u"Klic"_s}, {1}, u"Slozky"_s).toDouble(), 1500.0);
    EXPECT_EQ(Value(u"MMZDY.DB"_s, {u"Klic"_s}, {1}, u"Prijmeni"_s).toString(), u"Novák"_s);
    EXPECT_DOUBLE_EQ(Value(u"MMZDY.DB"_s, {u"Klic"_s}, {1}, u"DovolenaD"_s).toDouble(), 1.5);
    // Each wage's stored figures equal those its calculated fields show.
    TFTable& mzdy = m_payroll->taMzdy;
    mzdy.Refresh();
    for (mzdy.First(); !mzdy.Eof(); mzdy.Next())
        for (const auto& [stored, shown] :
             {std::pair{u"HrubaMzda"_s, u"CaHrubaMzda"_s}, std::pair{u"CistaMzda"_s, u"CaCistaMzda"_s},
              std::pair{u"Dobirka"_s, u"CaDobirka"_s}})
            EXPECT_DOUBLE_EQ(RoundEx(-2, mzdy.FieldByName(stored)->AsFloat()),
                             RoundEx(-2, mzdy.FieldByName(shown)->AsFloat()))
                << stored.toStdString() << " of wage " << mzdy.FieldByName(u"Klic"_s)->AsInteger();
    EXPECT_GT(Value(u"MMZDY.DB"_s, {u"Klic"_s}, {5}, u"HrubaMzda"_s).toDouble(), 0.0);

    // The concurrent totals: the main wage holds its secondary wage's
    // figures, a wage no other names holds 0.
    for (const auto& [total, field] : {std::pair{u"PPSHrubaMzda"_s, u"HrubaMzda"_s},
                                       std::pair{u"PPSZaklZP"_s, u"ZaklZP"_s}, std::pair{u"PPSZaklSP"_s, u"ZaklSP"_s},
                                       std::pair{u"PPSZPZa"_s, u"ZPZa"_s}, std::pair{u"PPSSPZa"_s, u"SPZa"_s}}) {
        EXPECT_DOUBLE_EQ(Value(u"MMZDY.DB"_s, {u"Klic"_s}, {3}, total).toDouble(),
                         RoundEx(0, Value(u"MMZDY.DB"_s, {u"Klic"_s}, {5}, field).toDouble()))
            << total.toStdString();
        for (int klic : {1, 2, 4, 5})
            EXPECT_DOUBLE_EQ(Value(u"MMZDY.DB"_s, {u"Klic"_s}, {klic}, total).toDouble(), 0.0)
                << total.toStdString() << " of wage " << klic;
    }

    // The yearly bases equal the sums of the year's wages; the missing row
    // is made, a year without wages holds 0.
    for (const QString& prac : {u"NOV1"_s, u"NOV2"_s})
        for (const QString& field : {u"ZaklZP"_s, u"ZaklSP"_s})
            EXPECT_DOUBLE_EQ(Value(u"MROCVZ.DB"_s, {u"Prac"_s, u"Rok"_s}, {prac, 2008}, field).toDouble(),
                             Sum(field, prac, 2008))
                << prac.toStdString() << " " << field.toStdString();
    EXPECT_DOUBLE_EQ(Value(u"MROCVZ.DB"_s, {u"Prac"_s, u"Rok"_s}, {u"O'BRIEN"_s, 2008}, u"ZaklSP"_s).toDouble(), 0.0);

    // The leave: taken and paid-out days of the year's compensations, the
    // missing year made with the entitlement 20.
    const auto leave = [this](const QString& prac, const QString& field) {
        return Value(u"MDOVOL.DB"_s, {u"Prac"_s, u"Rok"_s}, {prac, 2008}, field).toDouble();
    };
    EXPECT_DOUBLE_EQ(leave(u"NOV1"_s, u"Vybrana"_s), 1.5);
    EXPECT_DOUBLE_EQ(leave(u"NOV1"_s, u"Proplacena"_s), 2.0);
    EXPECT_DOUBLE_EQ(leave(u"NOV2"_s, u"Vybrana"_s), 3.0);
    EXPECT_DOUBLE_EQ(leave(u"NOV2"_s, u"Narok"_s), 20.0);
    EXPECT_DOUBLE_EQ(leave(u"O'BRIEN"_s, u"Vybrana"_s), 0.0);

    // A second run finds nothing more to change.
    const QStringList repaired = PayrollTables();
    MaintenanceItem again;
    Run(again);
    EXPECT_EQ(PayrollTables().join(u'\n').toStdString(), repaired.join(u'\n').toStdString());
}

// A cancel in the middle of any step leaves the wages, the leave and the
// yearly bases as they were before that step.
TEST_P(PayrollMaintenance, ACancelLeavesTheStepsTablesAsTheyWere)
{
    const QStringList before = PayrollTables();
    for (const auto& [step, at] : {std::pair{u"Přepočet měsíčních mezd"_s, 3}, std::pair{u"Přepočet dovolené"_s, 1},
                                   std::pair{u"Přepočet ročních vyměřovacích základů"_s, 1}}) {
        MaintenanceItem item;
        item.CancelIn = step;
        item.CancelAt = at;
        // Only the step that is cancelled runs.
        if (step == u"Přepočet měsíčních mezd"_s)
            Run(item);
        else if (step == u"Přepočet dovolené"_s)
            m_payroll->MaintRecalcDovol(&item);
        else
            m_payroll->MaintRecalcRocVz(&item);
        EXPECT_EQ(PayrollTables().join(u'\n').toStdString(), before.join(u'\n').toStdString()) << step.toStdString();
        EXPECT_TRUE(item.Errors.isEmpty()) << item.Errors.join(u'\n').toStdString();
        if (step == u"Přepočet měsíčních mezd"_s) {
            EXPECT_FALSE(item.Steps.contains(u"Přepočet dovolené"_s));
        }
    }
}

// A failure in the middle of a step leaves that step's table as it was and
// is reported; the steps after it still run.
TEST_P(PayrollMaintenance, AFailureLeavesTheStepsTableAsItWas)
{
    for (const auto& [step, table, keys] :
         {std::tuple{u"Přepočet měsíčních mezd"_s, u"MMZDY.DB"_s, u"\"Klic\""_s},
          std::tuple{u"Přepočet dovolené"_s, u"MDOVOL.DB"_s, u"\"Prac\", \"Rok\""_s},
          std::tuple{u"Přepočet ročních vyměřovacích základů"_s, u"MROCVZ.DB"_s, u"\"Prac\", \"Rok\""_s}}) {
        const QStringList before = Rows(table, keys);
        MaintenanceItem item;
        item.CancelIn = step;
        item.CancelAt = 2;
        item.Fail = true;
        Run(item);
        EXPECT_EQ(Rows(table, keys).join(u'\n').toStdString(), before.join(u'\n').toStdString()) << step.toStdString();
        EXPECT_EQ(item.Errors, QStringList{step + u": Zápis byl odmítnut."_s}) << item.Errors.join(u'\n').toStdString();
        EXPECT_EQ(item.Steps.last(), u"Ukončení údržby mezd"_s);
    }
}

// The record check: a step per table with the table's caption; a detail
// row's line names its employee, its number and the detail's caption.
TEST_P(PayrollMaintenance, TheCheckLabelsTheRowsItReports)
{
    Insert(u"MDETI.DB"_s, {u"Prac"_s, u"Jmeno"_s}, {u"NOV1"_s, u"Eva"_s});
    Insert(u"MDETI.DB"_s, {u"Prac"_s, u"Jmeno"_s}, {u"NOV1"_s, u"Adam"_s});
    m_payroll->taZa2Deti.Refresh();
    for (TFTable* t : m_payroll->Tables())
        m_payroll->SetRecordCheck(*t, {});
    m_payroll->SetRecordCheck(m_payroll->taZa2Deti,
                              [](dataset::TDataSet& ds, data::TCheckList& errors, data::TCheckList& warnings) {
                                  if (ds.FieldByName(u"Jmeno"_s)->AsString() == u"Adam"_s)
                                      errors.Add(u"Chybí rodné číslo."_s);
                                  else
                                      warnings.Add(u"Jen varování."_s);
                              });
    m_payroll->SetRecordCheck(m_payroll->taStav, [](dataset::TDataSet&, data::TCheckList& errors, data::TCheckList&) {
        errors.Add(u"chybný stav"_s);
    });
    Insert(u"MSTAV.DB"_s, {u"Stav"_s, u"Nazev"_s}, {u"X"_s, u"Chybný"_s});
    MaintenanceItem item;
    item.Options.CheckRecords = true;
    Run(item);
    const QStringList checks = item.Steps.filter(u" - kontrola chyb"_s);
    EXPECT_EQ(checks, (QStringList{u"Kategorie pracovníků - kontrola chyb"_s, u"Číselník skladeb - kontrola chyb"_s,
                                   u"Plánovací kalendář - kontrola chyb"_s, u"Zdravotní pojišťovny - kontrola chyb"_s,
                                   u"Pracoviště - kontrola chyb"_s, u"Rodinné stavy - kontrola chyb"_s,
                                   u"Zaměstnanci - kontrola chyb"_s, u"Mzdy - kontrola chyb"_s}));
    EXPECT_EQ(item.Steps.last(), u"Ukončení údržby mezd"_s);
    EXPECT_EQ(item.Critical.join(u'\n').toStdString(),
              QStringList({u"Rodinné stavy - kontrola chyb: X: chybný stav"_s,
                           u"Zaměstnanci - kontrola chyb: Novák Jan(1) Děti: Chybí rodné číslo."_s})
                  .join(u'\n')
                  .toStdString());
    EXPECT_EQ(item.Warnings.join(u'\n').toStdString(),
              u"Zaměstnanci - kontrola chyb: Novák Jan(2) Děti: Jen varování."_s.toStdString());
    for (TFTable* t : m_payroll->Tables())
        m_payroll->SetRecordCheck(*t, {});
}

PELORN_DATA_BOTH_ENGINES(PayrollMaintenance);

}  // namespace
}  // namespace pelorn::payroll::test
