// The commands of the payroll register windows: the categories and
// component types missing from the starting data of new companies, the
// planning calendar of 2008, the bank accounts of an address-book firm and
// the insurer's e-mail link.
#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/DataModLsys.h"
#include "data/QDbFirma.h"
#include "data/QGShippedRegisters.h"
#include "data/QboAccessRights.h"
#include "data/tables/MakeTables.h"
#include "documents/data/QCSettlements.h"
#include "foundation/FDateUtils.h"
#include "ledger/data/QLStartingData.h"
#include "payroll/data/QMBulk.h"
#include "payroll/data/QMChecks.h"
#include "payroll/PayrollTestSupport.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TQuery.h"
#include "platform/db/Database.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Storage.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QLocale>

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

namespace pelorn::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// The company of FillCompany (categories HPP and DPP, five component types
// P1, N1, S1, D1 and A1) beside the common new-company image holding the
// payroll's starting data.
class PayrollRegisterCommands : public PayrollFilledTest {
protected:
    void SetUp() override
    {
        PayrollFilledTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        MakeStartingDataImage();
    }

    // The codes of a register, sorted.
    QStringList Codes(const QString& table, const QString& key)
    {
        QStringList codes;
        db::Statement st = m_shared->prepare(u"select %1 from %2 order by 1"_s.arg(
            db::quoteIdentifier(key), db::quoteIdentifier(m_shared->requireTable(table))));
        while (st.next())
            codes << st.text(0);
        return codes;
    }
    QVariant Value(const QString& table, const QString& key, const QString& code, const QString& field)
    {
        return Scalar(u"select %1 from %2 where %3 = ?"_s.arg(db::quoteIdentifier(field),
                                                              db::quoteIdentifier(m_shared->requireTable(table)),
                                                              db::quoteIdentifier(key)),
                      {code});
    }
    static QStringList StartingCodes(const QString& table, const QString& key)
    {
        QStringList codes;
        for (const ledger::TStartingTable& t : ledger::StartingData(u"J"_s, 0))
            if (t.tableName == table)
                for (const ledger::TStartingRow& row : t.rows)
                    codes << row.values.value(row.fields.indexOf(key)).toString();
        codes.sort();
        return codes;
    }
};

// "Doplnit chybějící kategorie" and "Doplnit chybějící skladby": a company
// that has every row adds and changes nothing; one that lacks two rows gets
// exactly those two, its own rows keeping their values.
TEST_P(PayrollRegisterCommands, TheFillAddsTheRowsOfTheStartingDataTheCompanyLacks)
{
    struct Case {
        const char* table;
        const char* key;
        dataset::TRefusal (TdmM::*fill)(int&);
        TFTable TdmM::*dataSet;
    };
    for (const Case& c : {Case{"MODVODY.DB", "Odvod", &TdmM::FillMissingOdvody, &TdmM::taOdvody},
                          Case{"MSKLADBY.DB", "Skladba", &TdmM::FillMissingSkladby, &TdmM::taSkladby}}) {
        SCOPED_TRACE(c.table);
        const QString table = QString::fromLatin1(c.table);
        const QString key = QString::fromLatin1(c.key);
        const QStringList starting = StartingCodes(table, key);
        ASSERT_GE(starting.size(), 4);
        // Every row of the starting data, one of them with the company's own name.
        int added = -1;
        ASSERT_FALSE((m_payroll.get()->*c.fill)(added));
        Update(table, {key}, {starting.first()}, {u"Nazev"_s}, {u"Vlastní název"_s});
        EXPECT_FALSE((m_payroll.get()->*c.fill)(added));
        EXPECT_EQ(added, 0);
        EXPECT_EQ(Value(table, key, starting.first(), u"Nazev"_s).toString(), u"Vlastní název"_s);
        // Two rows gone: exactly those two come back.
        const QStringList before = Codes(table, key);
        const QString sql = u"delete from %1 where %2 = ?"_s.arg(db::quoteIdentifier(m_shared->requireTable(table)),
                                                                 db::quoteIdentifier(key));
        m_shared->exec(sql, {starting.at(1)});
        m_shared->exec(sql, {starting.at(2)});
        EXPECT_FALSE((m_payroll.get()->*c.fill)(added));
        EXPECT_EQ(added, 2);
        EXPECT_EQ(Codes(table, key), before);
        EXPECT_EQ(Value(table, key, starting.first(), u"Nazev"_s).toString(), u"Vlastní název"_s);
        EXPECT_EQ((m_payroll.get()->*c.dataSet).RecordCount(), before.size()) << "the window's table is refreshed";
    }
    // The categories of the starting data keep their insurance codes; the
    // fixture's own HPP stays as the company has it.
    EXPECT_EQ(Value(u"MODVODY.DB"_s, u"Odvod"_s, u"DPC"_s, u"SocPoj"_s).toString(), u"P"_s);
    EXPECT_EQ(Value(u"MODVODY.DB"_s, u"Odvod"_s, u"HPP"_s, u"ZdrPoj"_s).toString(), u"P"_s);
    EXPECT_TRUE(Value(u"MSKLADBY.DB"_s, u"Skladba"_s, u"NEM"_s, u"OmluvAbs"_s).toBool());
    EXPECT_DOUBLE_EQ(Value(u"MSKLADBY.DB"_s, u"Skladba"_s, u"PROS"_s, u"Sazba"_s).toDouble(), 4.81);
}

// Every category and component type of the starting data passes the
// record checks of its register without an error or a warning.
TEST_P(PayrollRegisterCommands, TheStartingRowsPassTheirRegistersChecks)
{
    int added = 0;
    ASSERT_FALSE(m_payroll->FillMissingOdvody(added));
    ASSERT_FALSE(m_payroll->FillMissingSkladby(added));
    using TCheck =
        bool (*)(TdmM&, dataset::TDataSet&, data::TCheckList&, data::TCheckList&, data::TCheckList&, dataset::TField*);
    struct Case {
        const char* table;
        const char* key;
        TFTable TdmM::*dataSet;
        TCheck check;
    };
    for (const Case& c : {Case{"MODVODY.DB", "Odvod", &TdmM::taOdvody, &CheckOdvody},
                          Case{"MSKLADBY.DB", "Skladba", &TdmM::taSkladby, &CheckSkladby}}) {
        TFTable& t = m_payroll.get()->*c.dataSet;
        const QString key = QString::fromLatin1(c.key);
        for (const QString& code : StartingCodes(QString::fromLatin1(c.table), key)) {
            SCOPED_TRACE(code.toStdString());
            ASSERT_TRUE(t.Locate(key, code));
            data::TCheckList errors, warnings, hints;
            c.check(*m_payroll, t, errors, warnings, hints, nullptr);
            EXPECT_TRUE(errors.Lines.isEmpty()) << errors.Lines.join(u'\n').toStdString();
            EXPECT_TRUE(warnings.Lines.isEmpty()) << warnings.Lines.join(u'\n').toStdString();
        }
    }
}

// Bad input: a record being edited, a user without the right to add rows
// and a missing image each refuse with their message and add nothing.
TEST_P(PayrollRegisterCommands, TheFillsAreRefusedWithNothingAdded)
{
    const int odvody = CountRows(u"MODVODY.DB"_s);
    const int plankal = CountRows(u"MPLANKAL.DB"_s);
    int added = -1;
    TFTable& t = m_payroll->taOdvody;
    t.First();
    t.Edit();
    t.FieldByName(u"Nazev"_s)->SetAsString(u"Rozepsáno"_s);
    dataset::TRefusal refusal = m_payroll->FillMissingOdvody(added);
    EXPECT_EQ(refusal.Message(), kTextSaveRecordFirst);
    EXPECT_EQ(added, 0);
    EXPECT_EQ(t.FieldByName(u"Nazev"_s)->AsString(), u"Rozepsáno"_s) << "the typed value stays";
    t.Cancel();

    data::CurrentUser->SetRight(data::FirmaAll, data::EntityKategorie, false, data::RightFull);
    refusal = m_payroll->FillMissingOdvody(added);
    EXPECT_EQ(refusal.Code(), data::kRefusalRightMissing);
    data::CurrentUser->SetRight(data::FirmaAll, data::EntityKategorie, true, data::RightFull);
    data::CurrentUser->SetRight(data::FirmaAll, data::EntityPlanovaciKalendar, false, data::RightFull);
    EXPECT_EQ(m_payroll->FillPlanKal2008(added).Code(), data::kRefusalRightMissing);
    data::CurrentUser->SetRight(data::FirmaAll, data::EntityPlanovaciKalendar, true, data::RightFull);

    ASSERT_TRUE(QFile::remove(db::storageFile(db::StoragePart::CompanyShared, data::NewFirmaCommonImageDir())));
    refusal = m_payroll->FillMissingSkladby(added);
    EXPECT_TRUE(refusal.Message().startsWith(u"Počáteční data nových firem nelze přečíst"_s))
        << refusal.Message().toStdString();
    EXPECT_EQ(CountRows(u"MODVODY.DB"_s), odvody);
    EXPECT_EQ(CountRows(u"MPLANKAL.DB"_s), plankal);
}

// The calendar fill keeps a March 2008 of the company's own and adds the
// eleven other months, named in Czech; while a month is being edited it is
// refused and adds nothing.
TEST_P(PayrollRegisterCommands, TheCalendarOf2008KeepsTheMonthsTheCompanyHas)
{
    Insert(u"MPLANKAL.DB"_s, {u"Rok"_s, u"Mesic"_s, u"Nazev"_s, u"KalDny"_s, u"PracDny"_s, u"Svatek"_s},
           {2008, 3, u"Březen vlastní"_s, 31.0, 19.0, 2.0});
    m_payroll->taPlankal.Refresh();
    TFTable& t = m_payroll->taPlankal;
    t.First();
    t.Edit();
    int added = -1;
    EXPECT_EQ(m_payroll->FillPlanKal2008(added).Message(), kTextSaveRecordFirst);
    EXPECT_EQ(CountRows(u"MPLANKAL.DB"_s), 1);
    t.Cancel();
    EXPECT_FALSE(m_payroll->FillPlanKal2008(added));
    EXPECT_EQ(added, 11);
    EXPECT_EQ(CountRows(u"MPLANKAL.DB"_s, u"Rok = 2008"_s), 12);
    const QString table = db::quoteIdentifier(m_shared->requireTable(u"MPLANKAL.DB"_s));
    const auto value = [&](int mesic, const QString& field) {
        return Scalar(u"select %1 from %2 where Rok = 2008 and Mesic = ?"_s.arg(db::quoteIdentifier(field), table),
                      {mesic});
    };
    EXPECT_EQ(value(3, u"Nazev"_s).toString(), u"Březen vlastní"_s);
    EXPECT_DOUBLE_EQ(value(3, u"PracDny"_s).toDouble(), 19.0);
    EXPECT_EQ(value(7, u"Nazev"_s).toString(), u"červenec"_s);
    EXPECT_EQ(t.RecordCount(), 12);
}

// A row of the register that another station holds refuses each fill with
// the holder's name and adds nothing; once it is stored there the fill runs.
TEST_P(PayrollRegisterCommands, TheFillsWaitForARowAnotherStationHolds)
{
    // Each register lacks rows the fill would add; the held row lies among
    // the rows it keeps.
    const QStringList odvody = StartingCodes(u"MODVODY.DB"_s, u"Odvod"_s);
    const QStringList skladby = StartingCodes(u"MSKLADBY.DB"_s, u"Skladba"_s);
    ASSERT_GE(odvody.size(), 4);
    ASSERT_GE(skladby.size(), 4);
    int added = 0;
    ASSERT_FALSE(m_payroll->FillMissingOdvody(added));
    ASSERT_FALSE(m_payroll->FillMissingSkladby(added));
    for (const auto& [table, key, code] : {std::tuple{u"MODVODY.DB"_s, u"Odvod"_s, odvody.first()},
                                           std::tuple{u"MSKLADBY.DB"_s, u"Skladba"_s, skladby.first()},
                                           std::tuple{u"MSKLADBY.DB"_s, u"Skladba"_s, skladby.last()}})
        m_shared->exec(u"delete from %1 where %2 = ?"_s.arg(db::quoteIdentifier(m_shared->requireTable(table)),
                                                            db::quoteIdentifier(key)),
                       {code});
    Insert(u"MPLANKAL.DB"_s, {u"Rok"_s, u"Mesic"_s, u"Nazev"_s, u"KalDny"_s, u"PracDny"_s, u"Svatek"_s},
           {2008, 6, u"Červen vlastní"_s, 30.0, 21.0, 0.0});
    for (TFTable* t : {&m_payroll->taOdvody, &m_payroll->taSkladby, &m_payroll->taPlankal})
        t->Refresh();

    struct Case {
        const char* name;
        dataset::TRefusal (TdmM::*fill)(int&);
        TFTable TdmM::*dataSet;
        const char* table;
        QString heldKey;
        int adds;
    };
    const Case cases[] = {
        {"categories", &TdmM::FillMissingOdvody, &TdmM::taOdvody, "MODVODY.DB", odvody.at(1), 1},
        {"components", &TdmM::FillMissingSkladby, &TdmM::taSkladby, "MSKLADBY.DB", skladby.at(skladby.size() / 2), 2},
        {"calendar", &TdmM::FillPlanKal2008, &TdmM::taPlankal, "MPLANKAL.DB", u"2008\t6"_s, 11},
    };
    db::RecordLocks::ensureLockTable(*m_shared);
    db::RecordLocks mine(*m_shared, {u"Novák"_s, u"ST1"_s, 1});
    const std::unique_ptr<db::Database> other = OtherStation();
    db::RecordLocks theirs(*other, {u"Svoboda"_s, u"ST2"_s, 2});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString table = QString::fromLatin1(c.table);
        TFTable& shown = m_payroll.get()->*c.dataSet;
        shown.SetRecordLocks(&mine);
        const int rows = CountRows(table);
        theirs.acquire(m_shared->requireTable(table), c.heldKey);
        added = -1;
        const dataset::TRefusal refusal = (m_payroll.get()->*c.fill)(added);
        EXPECT_EQ(refusal.Code(), kRefusalBulkLocked);
        EXPECT_TRUE(refusal.Message().contains(u"Svoboda"_s)) << refusal.Message().toStdString();
        EXPECT_EQ(added, 0);
        EXPECT_EQ(CountRows(table), rows);
        theirs.release(m_shared->requireTable(table), c.heldKey);
        EXPECT_FALSE((m_payroll.get()->*c.fill)(added));
        EXPECT_EQ(added, c.adds);
        EXPECT_EQ(CountRows(table), rows + c.adds);
        shown.SetRecordLocks(nullptr);
    }
}

// The constants of 2008 agree with the Czech calendar: the holidays of the
// program's register and Easter Monday that fall on working days, and the
// working days left, month by month.
TEST_P(PayrollRegisterCommands, TheCalendarOf2008AgreesWithTheHolidaysAndWeekdays)
{
    int added = 0;
    ASSERT_FALSE(m_payroll->FillPlanKal2008(added));
    QSet<QDate> holidays{EasterMonday(2008)};
    const std::vector<QStringList> rows = data::ReadShippedRegister(u"GSvatky.csv"_s);
    const QStringList header = rows.front();
    for (size_t i = 1; i < rows.size(); ++i)
        if (rows[i].value(header.indexOf(u"Svatek"_s)) == u"1"_s)
            holidays.insert(QDate(2008, rows[i].value(header.indexOf(u"Mesic"_s)).toInt(),
                                  rows[i].value(header.indexOf(u"Den"_s)).toInt()));
    EXPECT_EQ(EasterMonday(2008), QDate(2008, 3, 24));
    const QString table = db::quoteIdentifier(m_shared->requireTable(u"MPLANKAL.DB"_s));
    for (int mesic = 1; mesic <= 12; ++mesic) {
        SCOPED_TRACE(mesic);
        const QDate first(2008, mesic, 1);
        int weekdays = 0, holidaysOnWeekdays = 0;
        for (QDate d = first; d.month() == mesic; d = d.addDays(1))
            if (d.dayOfWeek() <= 5) {
                ++weekdays;
                if (holidays.contains(d))
                    ++holidaysOnWeekdays;
            }
        const auto value = [&](const char* field) {
            return Scalar(u"select %1 from %2 where Rok = 2008 and Mesic = ?"_s.arg(
                              db::quoteIdentifier(QString::fromLatin1(field)), table),
                          {mesic})
                .toDouble();
        };
        EXPECT_DOUBLE_EQ(value("KalDny"), first.daysInMonth());
        EXPECT_DOUBLE_EQ(value("Svatek"), holidaysOnWeekdays);
        EXPECT_DOUBLE_EQ(value("PracDny"), weekdays - holidaysOnWeekdays);
    }
}

// The bank accounts of the insurer's firm: its own and its further ones,
// none for a code without a firm, and a code with an apostrophe is just a
// value.
TEST_P(PayrollRegisterCommands, TheFirmAccountsAreReadByTheBoundCode)
{
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Prijmeni"_s, u"KrestniJmeno"_s, u"BaUcet"_s, u"KodBanky"_s},
           {u"O'ZP"_s, u"Oborová"_s, u"Jana"_s, u"19-2000145399"_s, u"0800"_s});
    Insert(u"LADRUCT.DB"_s, {u"Firma"_s, u"BaUcet"_s, u"KodBanky"_s, u"SpecSym"_s},
           {u"O'ZP"_s, u"2000145399"_s, u"0100"_s, u"77"_s});
    const auto rows = [&](const QString& firma) {
        const documents::TSettlementQuery q = m_payroll->FirmAccountsQuery(firma);
        EXPECT_FALSE(q.SqlText.contains(firma)) << "the code is bound";
        // Read as the record list reads it.
        dataset::TQuery query;
        query.SetDatabase(m_shared.get());
        query.SetSQL(q.SqlText);
        for (auto it = q.Params.cbegin(); it != q.Params.cend(); ++it)
            query.ParamByName(it.key()).SetValue(it.value());
        query.Open();
        QList<QStringList> result;
        for (query.First(); !query.Eof(); query.Next())
            result << QStringList{query.Fields(0)->AsString(), query.Fields(1)->AsString(),
                                  query.Fields(2)->AsString()};
        return result;
    };
    EXPECT_EQ(rows(u"O'ZP"_s),
              (QList<QStringList>{{u"19-2000145399"_s, u"0800"_s, QString()}, {u"2000145399"_s, u"0100"_s, u"77"_s}}));
    EXPECT_TRUE(rows(u"NIKDO"_s).isEmpty());
    EXPECT_EQ(m_payroll->FirmFullName(u"VZP"_s), u"Všeobecná zdravotní pojišťovna"_s);
    EXPECT_EQ(m_payroll->FirmFullName(u"O'ZP"_s), u"Jana Oborová"_s);
    EXPECT_TRUE(m_payroll->FirmFullName(u"NIKDO"_s).isEmpty());
}

TEST(PayrollRegisterLinks, TheMailLinkPutsMailtoOnlyInFrontOfABareAddress)
{
    struct Case {
        const char* text;
        const char* address;
    };
    for (const Case& c : {Case{"info@vzp.cz", "mailto:info@vzp.cz"}, Case{"MAILTO:x@y.cz", "MAILTO:x@y.cz"},
                          Case{"mailto:x@y.cz", "mailto:x@y.cz"}, Case{"", "mailto:"}})
        EXPECT_EQ(TdmM::MailLinkAddress(QString::fromUtf8(c.text)), QString::fromUtf8(c.address)) << c.text;
}

PELORN_DATA_BOTH_ENGINES(PayrollRegisterCommands);

}  // namespace
}  // namespace pelorn::payroll::test
