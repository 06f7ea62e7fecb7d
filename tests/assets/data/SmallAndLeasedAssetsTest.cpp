// The small assets and the leased assets with their payment calendar and
// tax costs on a company, on both engines: defaults, checks and cascades,
// the tax-deductible rent, the VAT rates of a calendar row, the leased
// asset's totals moved in each row's own save, its rows deleted with it,
// the repetition of a calendar row and the generation of the tax costs.
#include "assets/data/AssetsTestSupport.h"
#include "assets/data/QJWindowHooks.h"
#include "data/DataTestSupport.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <gtest/gtest.h>

namespace pelorn::assets::test {
namespace {

using dataset::TDataSetState;
using dataset::TField;
using namespace Qt::Literals::StringLiterals;

// The discrepancy list of a typed value.
class FamilyShownList : public data::TErrorWarningListView {
public:
    FamilyShownList() : m_previous(data::SetErrorWarningListView(this)) {}
    ~FamilyShownList() override { data::SetErrorWarningListView(m_previous); }
    bool ReportWarnings() const override { return true; }
    data::TErrorWarningAnswer Show(const QString& title, const QStringList& errors, const QStringList&) override
    {
        for (const QString& line : errors)
            shown << title + u": "_s + line;
        return {};
    }
    void FocusField(dataset::TField*) override {}
    QStringList shown;

private:
    data::TErrorWarningListView* m_previous;
};

// One asset window open: its dialog refuses a post with errors.
class OpenFamilyWindow : public TAssetWindowHooks {
public:
    explicit OpenFamilyWindow(TAssetWindow window) : m_window(window), m_previous(SetAssetWindowHooks(this)) {}
    ~OpenFamilyWindow() override { SetAssetWindowHooks(m_previous); }
    bool WindowExists(TAssetWindow window) override { return window == m_window; }
    bool ShowDiscrepancies(TAssetWindow, const QString& caption, const data::TCheckList& errors,
                           const data::TCheckList&) override
    {
        for (const QString& line : errors.Lines)
            shown << caption + u": "_s + line;
        return !errors.IsEmpty();
    }
    QStringList shown;

private:
    TAssetWindow m_window;
    TAssetWindowHooks* m_previous;
};

class SmallAndLeasedAssets : public AssetsTest {
protected:
    void SetUp() override
    {
        AssetsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_ledger->SetFirmaKind(u"P"_s);
        for (const auto& [ucet, pocetAU] : {std::pair{"022100", 0}, std::pair{"042100", 0}, std::pair{"501100", 0},
                                            std::pair{"518100", 0}, std::pair{"325100", 0}, std::pair{"518000", 2}})
            Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"TypUctu"_s, u"PocetAU"_s},
                   {QString::fromLatin1(ucet), u"A"_s, pocetAU});
        Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"UcetMD"_s, u"UcetD"_s}, {u"ZAR"_s, u"022100"_s, u"042100"_s});
        Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"UcetMD"_s, u"UcetD"_s}, {u"SPL"_s, u"518100"_s, QVariant()});
        SetParams({u"OdpisDrobMajPriZarazeni"_s, u"UcetMDSplatkaLeasMaj"_s, u"UcetDSplatkaLeasMaj"_s,
                   u"UcetZalohLeasMaj"_s, u"UcetMDDanNaklLeasMaj"_s, u"UcetDDanNaklLeasMaj"_s},
                  {100.0, u"518100"_s, u"325100"_s, u"471100"_s, u"518200"_s, u"518300"_s});
        // The VAT rates by date: reduced "5" until 2007, "9" from 2008.
        db::Database& program = programDb();
        {
            db::SqlBuilder q;
            q.raw(u"delete from "_s).ident(program.requireTable(u"GDPH.DB"_s));
            program.exec(q);
        }
        for (const auto& [from, reduced, rate] :
             {std::tuple{QDate(2004, 5, 1), "5", 5.0}, std::tuple{QDate(2008, 1, 1), "9", 9.0}})
            program.exec(db::SqlBuilder::insert(
                program.requireTable(u"GDPH.DB"_s),
                {u"DatumOd"_s, u"SazbaDPHz"_s, u"SazbaDPHs"_s, u"ZkrDPHz"_s, u"ZkrDPHs"_s, u"ZkrDPH0"_s},
                {from, 19.0, rate, u"19"_s, QString::fromLatin1(reduced), u"0"_s}));
    }
    void SetParams(const QStringList& fields, const QVariantList& values)
    {
        m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"JPARAMMAJ.DB"_s), fields, values));
        m_assets->taParamMaj.Refresh();
    }
    QVariant Stored(const QString& table, const QString& field, const QString& inv)
    {
        return Scalar(u"select "_s + db::quoteIdentifier(field) + u" from "_s +
                          db::quoteIdentifier(m_shared->requireTable(table)) + u" where "_s +
                          db::quoteIdentifier(u"InvCislo"_s) + u" = ?"_s,
                      {inv});
    }
    int Rows(const QString& table, const QString& inv) { return CountRows(table, u"\"InvCislo\" = ?"_s, {inv}); }
    // "PorCislo|Datum|Castka" of the leased asset's calendar, in order.
    QStringList Calendar(const QString& inv)
    {
        QStringList rows;
        db::SqlBuilder q;
        q.raw(u"select "_s).identList({u"PorCislo"_s, u"Datum"_s, u"Castka"_s}).raw(u" from "_s);
        q.ident(m_shared->requireTable(u"JSPLKAL.DB"_s)).where(db::SqlBuilder::equals({u"InvCislo"_s}, {inv}));
        q.raw(u" order by "_s).ident(u"PorCislo"_s);
        db::Statement st = m_shared->prepare(q);
        while (st.next())
            rows << u"%1|%2|%3"_s.arg(st.integer(0)).arg(st.date(1).toString(u"dd.MM.yyyy"_s)).arg(st.real(2));
        return rows;
    }
    QStringList TaxCosts(const QString& inv)
    {
        QStringList rows;
        db::SqlBuilder q;
        q.raw(u"select "_s).identList({u"Datum"_s, u"Castka"_s, u"DatumUplatneni"_s, u"UcetMD"_s, u"UcetDal"_s});
        q.raw(u" from "_s).ident(m_shared->requireTable(u"JDANNAKL.DB"_s));
        q.where(db::SqlBuilder::equals({u"InvCislo"_s}, {inv}));
        q.raw(u" order by "_s).ident(u"Datum"_s);
        db::Statement st = m_shared->prepare(q);
        while (st.next())
            rows << u"%1|%2|%3|%4|%5"_s.arg(st.date(0).toString(u"dd.MM.yyyy"_s))
                        .arg(st.real(1))
                        .arg(st.date(2).isValid() ? u"uplatněno"_s : u"-"_s)
                        .arg(st.text(3), st.text(4));
        return rows;
    }
    // A leased asset stored by bound SQL, and the window's current one.
    void AddLease(const QString& inv, const QDate& zarazeni = QDate(2008, 3, 10), int mesicu = 36,
                  double najemne = 36000)
    {
        Insert(u"JLEASING.DB"_s,
               {u"InvCislo"_s, u"Nazev"_s, u"Typ"_s, u"DatumZarazeni"_s, u"PocMesicuLeasingu"_s, u"CelkoveNajemne"_s,
                u"CenaCelkem"_s},
               {inv, u"Auto "_s + inv, u"H"_s, zarazeni, mesicu, najemne, 50000.0});
        m_assets->taLeasing.Refresh();
        ASSERT_TRUE(m_assets->taLeasing.Locate(u"InvCislo"_s, inv));
    }
    // A calendar row of the current leased asset through the table and its rules.
    void AddInstalment(int porCislo, const QDate& datum, double castka, double dph, double finCin = 0,
                       double zaloha = 0, bool zpracovatDPH = false)
    {
        TFTable& k = m_assets->taSplatKal;
        k.Append();
        k.FieldByName(u"PorCislo"_s)->SetAsInteger(porCislo);
        k.FieldByName(u"Datum"_s)->SetAsDate(datum);
        k.FieldByName(u"Castka"_s)->SetAsFloat(castka);
        k.FieldByName(u"SazbaDPH"_s)->SetAsString(u"19"_s);
        k.FieldByName(u"DPH"_s)->SetAsFloat(dph);
        k.FieldByName(u"CastkaFinCin"_s)->SetAsFloat(finCin);
        k.FieldByName(u"CastkaZaloha"_s)->SetAsFloat(zaloha);
        k.FieldByName(u"ZpracovatDPH"_s)->SetAsBoolean(zpracovatDPH);
        k.Post();
    }
    std::unique_ptr<db::Database> OtherStation()
    {
        auto other = std::make_unique<db::Database>(u"Stanice2"_s);
        if (Server())
            other->setServer(qEnvironmentVariable("PELORN_TEST_PG"), m_sharedSchema);
        else
            other->setPath(m_sharedFile);
        other->open();
        return other;
    }
};

// --- small assets ------------------------------------------------------------------------------

// With 100 % written off at entry, three pieces at 1 000.00 get a write-off
// of 3 000.00; the residual price follows the write-off date and the
// retirement.
TEST_P(SmallAndLeasedAssets, SmallAssetDefaultsWriteOffAndResidualPrice)
{
    TFTable& d = m_assets->taDrobMaj;
    const auto f = [&d](const QString& name) { return d.FieldByName(name); };
    const auto takeDefault = [&](const QString& name) { f(name)->SetValue(m_assets->GetDrobMajDefaultValue(f(name))); };
    d.Append();
    f(u"InvCislo"_s)->SetAsString(u"D1"_s);
    for (const QString& name : {u"Typ"_s, u"Mnozstvi"_s, u"DatumPorizeni"_s, u"DatumZarazeni"_s, u"DatumUctOdpisu"_s})
        takeDefault(name);
    EXPECT_EQ(f(u"Typ"_s)->AsString(), u"H"_s);
    EXPECT_DOUBLE_EQ(f(u"Mnozstvi"_s)->AsFloat(), 1);
    EXPECT_EQ(f(u"DatumPorizeni"_s)->AsDate(), QDate::currentDate());
    EXPECT_EQ(f(u"DatumUctOdpisu"_s)->AsDate(), QDate::currentDate());
    f(u"JednCena"_s)->SetAsFloat(1000);
    f(u"Mnozstvi"_s)->SetAsFloat(3);
    takeDefault(u"CastkaOdpisu"_s);
    EXPECT_DOUBLE_EQ(f(u"CastkaOdpisu"_s)->AsFloat(), 3000);
    d.Post();
    EXPECT_DOUBLE_EQ(Stored(u"JDROBMAJ.DB"_s, u"CastkaOdpisu"_s, u"D1"_s).toDouble(), 3000);

    struct Case {
        bool writtenOff;
        bool retired;
        double residual;
    };
    for (const Case& c : {Case{true, false, 0}, Case{false, false, 3000}, Case{false, true, 0}, Case{true, true, 0}}) {
        d.Edit();
        f(u"DatumUctOdpisu"_s)->SetValue(c.writtenOff ? QVariant(QDate(2008, 5, 1)) : QVariant());
        f(u"DatumVyrazeni"_s)->SetValue(c.retired ? QVariant(QDate(2008, 9, 1)) : QVariant());
        d.Post();
        EXPECT_DOUBLE_EQ(f(u"caCelkovaCena"_s)->AsFloat(), 3000);
        EXPECT_DOUBLE_EQ(f(u"caZustatkovaCena"_s)->AsFloat(), c.residual) << c.writtenOff << c.retired;
    }
    // A third of the price at entry is rounded to hundredths.
    SetParams({u"OdpisDrobMajPriZarazeni"_s}, {33.333});
    d.Edit();
    f(u"JednCena"_s)->SetAsFloat(100);
    f(u"Mnozstvi"_s)->SetAsFloat(1);
    EXPECT_DOUBLE_EQ(m_assets->GetDrobMajDefaultValue(f(u"CastkaOdpisu"_s)).toDouble(), 33.33);
    d.Cancel();
}

// Only "H" and "N" are kinds of a small asset; the posting accounts are
// checked and filled by their kinds of entry although no window shows them,
// and only in double-entry books.
TEST_P(SmallAndLeasedAssets, SmallAssetChecksAndCascades)
{
    TFTable& d = m_assets->taDrobMaj;
    const auto f = [&d](const QString& name) { return d.FieldByName(name); };
    FamilyShownList list;
    d.Append();
    f(u"InvCislo"_s)->SetAsString(u"D2"_s);
    f(u"Typ"_s)->SetAsString(u"H"_s);
    EXPECT_THROW(f(u"Typ"_s)->SetAsString(u"D"_s), dataset::EAbort);
    EXPECT_EQ(f(u"Typ"_s)->AsString(), u"H"_s);
    EXPECT_THROW(f(u"UcetMDOdpisu"_s)->SetAsString(u"999999"_s), dataset::EAbort);
    EXPECT_THROW(f(u"UcetDalVyrazeni"_s)->SetAsString(u"518000"_s), dataset::EAbort);
    EXPECT_EQ(list.shown,
              (QStringList{u"Nesrovnalosti - Drobný majetek: Chybný nebo nezadaný typ majetku D (seznam možných hodnot "
                           u"zobrazíte klávesou F12)."_s,
                           u"Nesrovnalosti - Drobný majetek: Účet MD 999999 není v účtovém rozvrhu. Opravte účet nebo "
                           u"jej doplňte do účtového rozvrhu."_s,
                           u"Nesrovnalosti - Drobný majetek: Použitý syntetický účet 518000 bez analytiky. U účtů, "
                           u"které mají v účtovém rozvrhu analytické účty, použijte analytický účet."_s}));

    // The kinds fill their accounts; an empty account of the kind keeps the field.
    f(u"UcetDalOdpisu"_s)->SetAsString(u"042100"_s);
    f(u"DruhZarazeni"_s)->SetAsString(u"ZAR"_s);
    f(u"DruhUctovaniOdpisu"_s)->SetAsString(u"SPL"_s);
    EXPECT_EQ(f(u"UcetMDZarazeni"_s)->AsString(), u"022100"_s);
    EXPECT_EQ(f(u"UcetDalZarazeni"_s)->AsString(), u"042100"_s);
    EXPECT_EQ(f(u"UcetMDOdpisu"_s)->AsString(), u"518100"_s);
    EXPECT_EQ(f(u"UcetDalOdpisu"_s)->AsString(), u"042100"_s);

    // The whole record, in the window: the kind D stored by other means and
    // an account outside the chart refuse the post; the dates only warn.
    {
        OpenFamilyWindow window(TAssetWindow::DrobMaj);
        f(u"Typ"_s)->OnValidate = nullptr;
        f(u"Typ"_s)->SetAsString(u"D"_s);
        EXPECT_THROW(d.Post(), dataset::EAbort);
        EXPECT_EQ(d.State(), TDataSetState::dsInsert);
        EXPECT_EQ(window.shown,
                  QStringList{u"Drobný majetek: Chybný nebo nezadaný typ majetku D (seznam možných hodnot zobrazíte "
                              u"klávesou F12)."_s});
        data::TCheckList warnings;
        EXPECT_TRUE(m_assets->CheckDrobMajWarnings(warnings, nullptr));
        EXPECT_EQ(warnings.Count(), 2);
        f(u"Typ"_s)->SetAsString(u"N"_s);
        d.Post();
    }
    EXPECT_EQ(Stored(u"JDROBMAJ.DB"_s, u"UcetMDZarazeni"_s, u"D2"_s).toString(), u"022100"_s);

    // A single-entry company: no cascade and no account checks.
    m_ledger->SetFirmaKind(u"J"_s);
    d.Edit();
    f(u"DruhVyrazeni"_s)->SetAsString(u"ZAR"_s);
    EXPECT_TRUE(f(u"UcetMDVyrazeni"_s)->IsNull());
    f(u"UcetMDVyrazeni"_s)->SetAsString(u"999999"_s);
    data::TCheckList errors;
    EXPECT_FALSE(m_assets->CheckDrobMajErrors(errors, nullptr));
    d.Post();
    EXPECT_EQ(list.shown.size(), 3);
}

// --- leased assets ---------------------------------------------------------------------------------

// The defaults of a leased asset and of a calendar row: the next order
// number of the asset, the accounts of the parameters, the abbreviations of
// the rates valid today, the VAT of each part at its row's date, "P".
TEST_P(SmallAndLeasedAssets, LeasingDefaults)
{
    AddLease(u"L1"_s);
    TFTable& k = m_assets->taSplatKal;
    const auto def = [&](const QString& name) { return m_assets->GetLeasingDefaultValue(k.FieldByName(name)); };
    k.Append();
    EXPECT_EQ(def(u"PorCislo"_s).toInt(), 1);
    k.Cancel();
    AddInstalment(7, QDate(2008, 4, 10), 1000, 190);
    AddInstalment(3, QDate(2008, 5, 10), 1000, 190);
    k.Append();
    struct Case {
        const char* field;
        QVariant expected;
    };
    const Case cases[] = {
        {"PorCislo", 8},
        {"UcetMD", u"518100"_s},
        {"UcetDal", u"325100"_s},
        {"UcetMDZaloha", u"325100"_s},
        {"UcetDalZaloha", u"471100"_s},
        {"SazbaDPH", u"19"_s},
        {"SazbaDPHFinCin", u"9"_s},
        {"SazbaDPHPojisteni", u"0"_s},
        {"TypDPH", u"P"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(def(QString::fromLatin1(c.field)).toString(), c.expected.toString()) << c.field;
    // The VAT of each part at its rate of the row's date; none without a base.
    k.FieldByName(u"Datum"_s)->SetAsDate(QDate(2007, 6, 30));
    k.FieldByName(u"Castka"_s)->SetAsFloat(1000);
    k.FieldByName(u"SazbaDPH"_s)->SetAsString(u"19"_s);
    k.FieldByName(u"CastkaFinCin"_s)->SetAsFloat(200);
    k.FieldByName(u"SazbaDPHFinCin"_s)->SetAsString(u"5"_s);
    EXPECT_DOUBLE_EQ(def(u"DPH"_s).toDouble(), 190);
    EXPECT_DOUBLE_EQ(def(u"DPHFinCin"_s).toDouble(), 10);
    EXPECT_TRUE(def(u"DPHPojisteni"_s).isNull());
    k.Cancel();

    TFTable& n = m_assets->taDanNakl;
    n.Append();
    EXPECT_EQ(m_assets->GetLeasingDefaultValue(n.FieldByName(u"UcetMD"_s)).toString(), u"518200"_s);
    EXPECT_EQ(m_assets->GetLeasingDefaultValue(n.FieldByName(u"UcetDal"_s)).toString(), u"518300"_s);
    n.Cancel();
    TFTable& l = m_assets->taLeasing;
    l.Append();
    EXPECT_EQ(m_assets->GetLeasingDefaultValue(l.FieldByName(u"Typ"_s)).toString(), u"H"_s);
    EXPECT_EQ(m_assets->GetLeasingDefaultValue(l.FieldByName(u"DatumZarazeni"_s)).toDate(), QDate::currentDate());
    l.Cancel();
}

// The rate of a row's abbreviation at its date: the basic and the reduced
// one of that date, 22 for "22"; an abbreviation of another date, the zero
// rate or an unknown one give 0.
TEST_P(SmallAndLeasedAssets, VatRateOfACalendarRow)
{
    struct Case {
        const char* sazba;
        QDate datum;
        double rate;
    };
    const Case cases[] = {
        {"19", QDate(2007, 12, 31), 19}, {"5", QDate(2007, 12, 31), 5}, {"9", QDate(2007, 12, 31), 0},
        {"19", QDate(2008, 1, 1), 19},   {"9", QDate(2008, 1, 1), 9},   {"5", QDate(2008, 1, 1), 0},
        {"0", QDate(2008, 1, 1), 0},     {"22", QDate(2008, 1, 1), 22}, {"", QDate(2008, 1, 1), 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(TdmJ::LeasingVatRate(QString::fromLatin1(c.sazba), c.datum), c.rate)
            << c.sazba << " " << c.datum.toString(Qt::ISODate).toStdString();
    // A register kept from before the abbreviations were shipped: the rates
    // as numbers stand for them, as the posting splits the VAT.
    {
        db::Database& program = programDb();
        db::SqlBuilder q;
        q.raw(u"update "_s).ident(program.requireTable(u"GDPH.DB"_s)).raw(u" set "_s);
        q.raw(u"\"ZkrDPHz\" = null, \"ZkrDPHs\" = null, \"ZkrDPH0\" = null"_s);
        program.exec(q);
    }
    const Case withoutAbbreviations[] = {
        {"19", QDate(2008, 1, 1), 19}, {"9", QDate(2008, 1, 1), 9}, {"5", QDate(2007, 12, 31), 5},
        {"9", QDate(2007, 12, 31), 0}, {"0", QDate(2008, 1, 1), 0},
    };
    for (const Case& c : withoutAbbreviations)
        EXPECT_DOUBLE_EQ(TdmJ::LeasingVatRate(QString::fromLatin1(c.sazba), c.datum), c.rate)
            << "without abbreviations: " << c.sazba << " " << c.datum.toString(Qt::ISODate).toStdString();
    AddLease(u"L1"_s);
    AddInstalment(1, QDate(2008, 4, 10), 1000, 190);
    EXPECT_DOUBLE_EQ(m_assets->taSplatKal.FieldByName(u"caSazbaDPH"_s)->AsFloat(), 19);
    m_assets->taSplatKal.Edit();
    m_assets->taSplatKal.FieldByName(u"SazbaDPH"_s)->SetAsString(u"XX"_s);
    m_assets->taSplatKal.Post();
    EXPECT_DOUBLE_EQ(m_assets->taSplatKal.FieldByName(u"caSazbaDPH"_s)->AsFloat(), 0);
    EXPECT_DOUBLE_EQ(m_assets->taSplatKal.FieldByName(u"caSplatkaCelkem"_s)->AsFloat(), 1190);
}

// The tax-deductible rent: every part of every row, or without the VAT
// parts when the first row processes its VAT; 0 without rows; an inventory
// number with an apostrophe is found as typed; a failure is no rent of 0.
TEST_P(SmallAndLeasedAssets, TaxDeductibleRent)
{
    struct Case {
        const char* inv;
        bool firstRowZpracovatDPH;
        double expected;
    };
    for (const Case& c : {Case{"L1", false, 2000 + 380 + 300 + 2 * 0}, Case{"O'Neil \"7\"", true, 2300}}) {
        const QString inv = QString::fromUtf8(c.inv);
        AddLease(inv);
        EXPECT_DOUBLE_EQ(m_assets->CalcLeasingCelkoveNajemne(), 0) << c.inv;
        AddInstalment(1, QDate(2008, 4, 10), 1000, 190, 300, 0, c.firstRowZpracovatDPH);
        AddInstalment(2, QDate(2008, 5, 10), 1000, 190, 0, 0, !c.firstRowZpracovatDPH);
        EXPECT_DOUBLE_EQ(m_assets->CalcLeasingCelkoveNajemne(), c.expected) << c.inv;
        EXPECT_DOUBLE_EQ(TdmJ::CalcLeasingCelkoveNajemne(*m_shared, inv), c.expected) << c.inv;
        EXPECT_DOUBLE_EQ(
            m_assets->GetLeasingDefaultValue(m_assets->taLeasing.FieldByName(u"CelkoveNajemne"_s)).toDouble(),
            c.expected);
    }
    // Another leased asset whose number starts the same has nothing of them.
    EXPECT_DOUBLE_EQ(TdmJ::CalcLeasingCelkoveNajemne(*m_shared, u"O'Neil"_s), 0);
    // Data that cannot be read are reported, not taken for a rent of 0.
    EXPECT_ANY_THROW(TdmJ::CalcLeasingCelkoveNajemne(*m_generalLocal, u"L1"_s));
}

// Each calendar and tax-cost row moves the leased asset's totals in its own
// save; a delete of the leased asset takes its rows along, and a calendar
// row held by another station stops it with nothing deleted.
TEST_P(SmallAndLeasedAssets, TotalsMoveWithRowsAndTheRowsGoWithTheirLease)
{
    AddLease(u"L1"_s);
    AddInstalment(1, QDate(2008, 4, 10), 1000, 190, 100, 50);
    AddInstalment(2, QDate(2008, 5, 10), 1000, 190);
    TFTable& k = m_assets->taSplatKal;
    k.Edit();
    k.FieldByName(u"DokladUct"_s)->SetAsString(u"ID0001"_s);
    k.Post();
    TFTable& n = m_assets->taDanNakl;
    n.Append();
    n.FieldByName(u"Datum"_s)->SetAsDate(QDate(2008, 12, 31));
    n.FieldByName(u"Castka"_s)->SetAsFloat(9000);
    n.Post();
    EXPECT_EQ(Stored(u"JLEASING.DB"_s, u"PocRecSplatKal"_s, u"L1"_s).toInt(), 2);
    EXPECT_DOUBLE_EQ(Stored(u"JLEASING.DB"_s, u"SplatkyCelkem"_s, u"L1"_s).toDouble(), 2480);
    EXPECT_DOUBLE_EQ(Stored(u"JLEASING.DB"_s, u"ZauctovanoCelkem"_s, u"L1"_s).toDouble(), 1190);
    EXPECT_DOUBLE_EQ(Stored(u"JLEASING.DB"_s, u"PrenesenoDoPZCelkem"_s, u"L1"_s).toDouble(), 0);
    EXPECT_EQ(Stored(u"JLEASING.DB"_s, u"PocRecDanNakl"_s, u"L1"_s).toInt(), 1);
    EXPECT_EQ(m_assets->taLeasing.State(), TDataSetState::dsBrowse);
    k.Delete();
    EXPECT_EQ(Stored(u"JLEASING.DB"_s, u"PocRecSplatKal"_s, u"L1"_s).toInt(), 1);

    AddLease(u"L2"_s);
    AddInstalment(1, QDate(2008, 4, 10), 1000, 190);
    ASSERT_TRUE(m_assets->taLeasing.Locate(u"InvCislo"_s, u"L1"_s));
    db::RecordLocks::ensureLockTable(*m_shared);
    const std::unique_ptr<db::Database> station = OtherStation();
    db::RecordLocks mine(*m_shared, {u"Já"_s, u"ST1"_s, 1});
    db::RecordLocks theirs(*station, {u"Novák"_s, u"ST2"_s, 2});
    for (TFTable* t : {&m_assets->taLeasing, &k, &n})
        t->SetRecordLocks(&mine);
    k.First();
    theirs.acquire(m_shared->requireTable(u"JSPLKAL.DB"_s), k.CurrentRecordKey());
    try {
        m_assets->taLeasing.Delete();
        ADD_FAILURE() << "a calendar row is held by another station";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Message(),
                  u"Chyba při mazání záznamů splátkového kalendáře. Otevřte záložku Splátkový kalendář a zrušte "
                  u"nejprve všechny záznamy."_s);
    }
    EXPECT_EQ(CountRows(u"JLEASING.DB"_s), 2);
    EXPECT_EQ(Rows(u"JSPLKAL.DB"_s, u"L1"_s), 1);
    EXPECT_EQ(Rows(u"JDANNAKL.DB"_s, u"L1"_s), 1);
    theirs.releaseAll();
    m_assets->taLeasing.Refresh();
    ASSERT_TRUE(m_assets->taLeasing.Locate(u"InvCislo"_s, u"L1"_s));
    m_assets->taLeasing.Delete();
    EXPECT_EQ(CountRows(u"JLEASING.DB"_s), 1);
    EXPECT_EQ(Rows(u"JSPLKAL.DB"_s, u"L1"_s), 0);
    EXPECT_EQ(Rows(u"JDANNAKL.DB"_s, u"L1"_s), 0);
    EXPECT_EQ(Rows(u"JSPLKAL.DB"_s, u"L2"_s), 1);
    for (TFTable* t : {&m_assets->taLeasing, &k, &n})
        t->SetRecordLocks(nullptr);
}

// The long note of a small or leased asset goes with its record, in the
// delete's unit: a delete refused because another station holds the record
// keeps the note, and the note of another record stays.
TEST_P(SmallAndLeasedAssets, DeletingARecordDeletesItsLongNoteOrNothing)
{
    ASSERT_NE(data::dmLsys, nullptr);
    struct Case {
        const char* table;
        TFTable* dataSet;
    };
    for (const Case& c : {Case{"JDROBMAJ.DB", &m_assets->taDrobMaj}, Case{"JLEASING.DB", &m_assets->taLeasing}}) {
        SCOPED_TRACE(c.table);
        const QString table = QString::fromLatin1(c.table);
        TFTable& t = *c.dataSet;
        for (const QString& inv : {u"N1"_s, u"N2"_s})
            Insert(table, {u"InvCislo"_s, u"Nazev"_s, u"Typ"_s}, {inv, u"Předmět "_s + inv, u"H"_s});
        t.Refresh();
        QList<int> keys;
        for (const QString& inv : {u"N1"_s, u"N2"_s}) {
            ASSERT_TRUE(t.Locate(u"InvCislo"_s, inv));
            t.Edit();
            ASSERT_TRUE(data::dmLsys->WriteMemoText(t.FieldByName(u"KlicPozn"_s), u"Servis "_s + inv));
            t.Post();
            keys << Stored(table, u"KlicPozn"_s, inv).toInt();
            ASSERT_GT(keys.last(), 0);
        }
        const auto notes = [&](int key) { return CountRows(u"LMEMO.DB"_s, u"\"Klic\" = ?"_s, {key}); };
        ASSERT_EQ(notes(keys[0]), 1);

        db::RecordLocks::ensureLockTable(*m_shared);
        const std::unique_ptr<db::Database> station = OtherStation();
        db::RecordLocks mine(*m_shared, {u"Já"_s, u"ST1"_s, 1});
        db::RecordLocks theirs(*station, {u"Novák"_s, u"ST2"_s, 2});
        t.SetRecordLocks(&mine);
        ASSERT_TRUE(t.Locate(u"InvCislo"_s, u"N1"_s));
        theirs.acquire(m_shared->requireTable(table), t.CurrentRecordKey());
        EXPECT_ANY_THROW(t.Delete());
        t.Refresh();
        EXPECT_EQ(Rows(table, u"N1"_s), 1);
        EXPECT_EQ(notes(keys[0]), 1);

        theirs.releaseAll();
        ASSERT_TRUE(t.Locate(u"InvCislo"_s, u"N1"_s));
        t.Delete();
        t.SetRecordLocks(nullptr);
        EXPECT_EQ(Rows(table, u"N1"_s), 0);
        EXPECT_EQ(notes(keys[0]), 0);
        EXPECT_EQ(notes(keys[1]), 1);
        EXPECT_EQ(Stored(table, u"KlicPozn"_s, u"N2"_s).toInt(), keys[1]);
    }
}

// With the rows of every leased asset shown (the details unlinked), a row
// of another leased asset than the current one moves the totals of its own.
TEST_P(SmallAndLeasedAssets, ARowShownUnlinkedMovesItsOwnLeasedAsset)
{
    AddLease(u"L1"_s);
    AddInstalment(1, QDate(2008, 4, 10), 1000, 190);
    AddLease(u"L2"_s);
    ASSERT_TRUE(m_assets->DetachLeasingDetails());
    TFTable& k = m_assets->taSplatKal;
    k.Refresh();
    ASSERT_TRUE(k.Locate(u"InvCislo"_s, u"L1"_s));
    k.Edit();
    k.FieldByName(u"Castka"_s)->SetAsFloat(2000);
    k.Post();
    EXPECT_DOUBLE_EQ(Stored(u"JLEASING.DB"_s, u"SplatkyCelkem"_s, u"L1"_s).toDouble(), 2190);
    EXPECT_DOUBLE_EQ(Stored(u"JLEASING.DB"_s, u"SplatkyCelkem"_s, u"L2"_s).toDouble(), 0);
    EXPECT_EQ(Stored(u"JLEASING.DB"_s, u"PocRecSplatKal"_s, u"L2"_s).toInt(), 0);
    EXPECT_EQ(m_assets->taLeasing.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(m_assets->taLeasing.FieldByName(u"InvCislo"_s)->AsString(), u"L2"_s);
    m_assets->AttachLeasingDetails();
}

QList<QDate> MonthlyDates(const QDate& first, int count)
{
    QList<QDate> dates;
    for (int i = 0; i < count; ++i)
        dates << first.addMonths(i);
    return dates;
}

// Twelve monthly copies numbered after the highest, marked, without the
// posting markers, the totals right at once; a stop after the fifth copy
// leaves five; a date outside the VAT or the processed period refuses the
// whole repetition before anything is made.
TEST_P(SmallAndLeasedAssets, RepeatingACalendarRow)
{
    SetFirma({u"ObdobiDPHOd"_s, u"ObdobiDPHDo"_s}, {QDate(2008, 1, 1), QDate(2009, 12, 31)});
    AddLease(u"L1"_s);
    AddInstalment(4, QDate(2008, 1, 15), 1000, 190);
    AddInstalment(2, QDate(2008, 2, 15), 1000, 190);
    TFTable& k = m_assets->taSplatKal;
    k.Edit();
    k.FieldByName(u"DokladUct"_s)->SetAsString(u"ID0001"_s);
    k.FieldByName(u"Text"_s)->SetAsString(u"Splátka"_s);
    k.Post();
    const QStringList before = Calendar(u"L1"_s);

    struct Refused {
        QList<QDate> dates;
        const char* code;
        QString message;
    };
    const Refused refusals[] = {
        {{QDate(2009, 12, 15), QDate(2010, 1, 15)},
         "LeasingRepeatOutsideVatPeriod",
         u"Datum některého záznamu je mimo zpracovávané období DPH (01.01.2008 - 31.12.2009).\r\nZadejte znovu "
         u"způsob a rozsah opakování záznamu."_s},
        {{QDate(2007, 12, 15)},
         "LeasingRepeatOutsideVatPeriod",
         u"Datum některého záznamu je mimo zpracovávané období DPH (01.01.2008 - 31.12.2009).\r\nZadejte znovu "
         u"způsob a rozsah opakování záznamu."_s},
    };
    for (const Refused& r : refusals) {
        dataset::TRefusal refusal;
        EXPECT_EQ(m_assets->RepeatSplatKal(r.dates, {}, refusal), 0);
        EXPECT_EQ(refusal.Code(), QString::fromLatin1(r.code));
        EXPECT_EQ(refusal.Message(), r.message);
        EXPECT_EQ(Calendar(u"L1"_s), before);
    }
    // The processed period, while its check is on.
    m_ledger->SetPeriodFrom(QDate(2008, 1, 1).startOfDay());
    m_ledger->SetPeriodTo(QDate(2008, 6, 30).startOfDay());
    m_ledger->SetCheckPeriod(true);
    {
        dataset::TRefusal refusal;
        EXPECT_EQ(m_assets->RepeatSplatKal(MonthlyDates(QDate(2008, 3, 15), 12), {}, refusal), 0);
        EXPECT_EQ(refusal.Message(),
                  u"Datum (okamžik) některého záznamu je mimo zpracovávané období (01.01.2008 - "
                  u"30.06.2008).\r\nZadejte znovu způsob a rozsah opakování záznamu."_s);
        EXPECT_EQ(Calendar(u"L1"_s), before);
    }
    m_ledger->SetCheckPeriod(false);

    dataset::TRefusal refusal;
    EXPECT_EQ(m_assets->RepeatSplatKal(MonthlyDates(QDate(2008, 3, 15), 12), {}, refusal), 12);
    EXPECT_FALSE(refusal);
    const QStringList after = Calendar(u"L1"_s);
    ASSERT_EQ(after.size(), 14);
    EXPECT_EQ(after.at(2), u"5|15.03.2008|1000"_s);
    EXPECT_EQ(after.at(13), u"16|15.02.2009|1000"_s);
    EXPECT_EQ(k.MarkedRows().Count(), 12);
    EXPECT_EQ(CountRows(u"JSPLKAL.DB"_s, u"\"Text\" = ? and \"DokladUct\" is null"_s, {u"Splátka"_s}), 12);
    EXPECT_EQ(Stored(u"JLEASING.DB"_s, u"PocRecSplatKal"_s, u"L1"_s).toInt(), 14);
    EXPECT_DOUBLE_EQ(Stored(u"JLEASING.DB"_s, u"SplatkyCelkem"_s, u"L1"_s).toDouble(), 14 * 1190);
    EXPECT_DOUBLE_EQ(Stored(u"JLEASING.DB"_s, u"ZauctovanoCelkem"_s, u"L1"_s).toDouble(), 1190);
    EXPECT_EQ(m_assets->taLeasing.State(), TDataSetState::dsBrowse);

    // Esc after the fifth copy.
    ASSERT_TRUE(k.Locate(u"PorCislo"_s, 2));
    int asked = 0;
    EXPECT_EQ(m_assets->RepeatSplatKal(
                  MonthlyDates(QDate(2009, 3, 15), 9), [&](int made) { return ++asked, made < 5; }, refusal),
              5);
    EXPECT_EQ(asked, 5);
    EXPECT_EQ(Calendar(u"L1"_s).size(), 19);
    EXPECT_EQ(Stored(u"JLEASING.DB"_s, u"PocRecSplatKal"_s, u"L1"_s).toInt(), 19);

    // A row in edit is no pattern.
    k.Edit();
    EXPECT_EQ(m_assets->RepeatSplatKal(MonthlyDates(QDate(2009, 9, 15), 1), {}, refusal), 0);
    EXPECT_EQ(refusal.Message(),
              u"Opakovaný záznam lze vytvořit jen podle nějakého již zadaného a uloženého záznamu."_s);
    k.Cancel();
}

// With the user's save confirmation on, the repetition and the tax costs
// ask nothing: the copies were asked for, and the leased asset's store for
// its totals runs inside their units.
TEST_P(SmallAndLeasedAssets, CalendarWorkAsksNothingWithTheSaveConfirmationOn)
{
    SetFirma({u"ObdobiDPHOd"_s, u"ObdobiDPHDo"_s}, {QDate(2008, 1, 1), QDate(2009, 12, 31)});
    AddLease(u"L1"_s, QDate(2008, 3, 10), 36, 36000);
    AddInstalment(1, QDate(2008, 3, 15), 1000, 190);
    data::test::RecordingMsgBoxes boxes;
    TMsgBoxHandler* previous = SetMsgBoxHandler(&boxes);
    m_assets->SetTableConfirmations(true, true);
    dataset::TRefusal refusal;
    const int made = m_assets->RepeatSplatKal(MonthlyDates(QDate(2008, 4, 15), 3), {}, refusal);
    const dataset::TRefusal taxCosts = m_assets->GenerateDanNakl();
    m_assets->SetTableConfirmations(false, false);
    SetMsgBoxHandler(previous);
    EXPECT_EQ(boxes.texts, QStringList());
    EXPECT_EQ(made, 3);
    EXPECT_FALSE(refusal);
    EXPECT_FALSE(taxCosts);
    EXPECT_EQ(Stored(u"JLEASING.DB"_s, u"PocRecSplatKal"_s, u"L1"_s).toInt(), 4);
    EXPECT_EQ(Stored(u"JLEASING.DB"_s, u"PocRecDanNakl"_s, u"L1"_s).toInt(), 4);
}

// The tax costs: the yearly rows of the plan on 31 December, the applied
// rows kept and their years left out when generated again; the three
// refusals write nothing.
TEST_P(SmallAndLeasedAssets, GeneratingTheTaxCosts)
{
    AddLease(u"L1"_s, QDate(2008, 3, 10), 36, 36000);
    EXPECT_FALSE(m_assets->GenerateDanNakl());
    EXPECT_EQ(TaxCosts(u"L1"_s),
              (QStringList{u"31.12.2008|10000|-|518200|518300"_s, u"31.12.2009|12000|-|518200|518300"_s,
                           u"31.12.2010|12000|-|518200|518300"_s, u"31.12.2011|2000|-|518200|518300"_s}));
    EXPECT_EQ(Stored(u"JLEASING.DB"_s, u"PocRecDanNakl"_s, u"L1"_s).toInt(), 4);
    // The first year applied; the rent changed: the others are replaced.
    m_shared->exec(u"update "_s + db::quoteIdentifier(m_shared->requireTable(u"JDANNAKL.DB"_s)) +
                       u" set \"DatumUplatneni\" = ?, \"Castka\" = ? where \"Datum\" = ?"_s,
                   {QDate(2009, 1, 20), 9999.0, QDate(2008, 12, 31)});
    m_shared->exec(
        u"update "_s + db::quoteIdentifier(m_shared->requireTable(u"JLEASING.DB"_s)) + u" set \"CelkoveNajemne\" = ?"_s,
        {72000.0});
    m_assets->taLeasing.Refresh();
    EXPECT_FALSE(m_assets->GenerateDanNakl());
    EXPECT_EQ(TaxCosts(u"L1"_s),
              (QStringList{u"31.12.2008|9999|uplatněno|518200|518300"_s, u"31.12.2009|24000|-|518200|518300"_s,
                           u"31.12.2010|24000|-|518200|518300"_s, u"31.12.2011|4000|-|518200|518300"_s}));

    const QStringList kept = TaxCosts(u"L1"_s);
    struct Case {
        const char* field;
        QVariant value;
        const char* code;
        QString message;
    };
    const Case cases[] = {
        {"CelkoveNajemne", 0.0, "LeasingNoRent",
         u"Pro výpočet leasingových nákladů zadejte celkové daňově uznatelné náklady."_s},
        {"PocMesicuLeasingu", 0, "LeasingNoMonths",
         u"Pro výpočet leasingových nákladů zadejte počet měsíců trvání leasingu."_s},
    };
    for (const Case& c : cases) {
        m_assets->taLeasing.Edit();
        const QVariant old = m_assets->taLeasing.FieldByName(QString::fromLatin1(c.field))->Value();
        m_assets->taLeasing.FieldByName(QString::fromLatin1(c.field))->SetValue(c.value);
        // In edit: refused first.
        dataset::TRefusal refusal = m_assets->GenerateDanNakl();
        EXPECT_EQ(refusal.Code(), u"LeasingEdited"_s);
        EXPECT_EQ(refusal.Message(),
                  u"Před vytvořením daňových nákladů je třeba uložit záznam leasingového majetku. "
                  u"Uložte záznam a pak spusťte vytvoření daňových nákladů znovu."_s);
        m_assets->taLeasing.Post();
        refusal = m_assets->GenerateDanNakl();
        EXPECT_EQ(refusal.Code(), QString::fromLatin1(c.code));
        EXPECT_EQ(refusal.Message(), c.message);
        EXPECT_EQ(TaxCosts(u"L1"_s), kept);
        m_assets->taLeasing.Edit();
        m_assets->taLeasing.FieldByName(QString::fromLatin1(c.field))->SetValue(old);
        m_assets->taLeasing.Post();
    }
}

PELORN_DATA_BOTH_ENGINES(SmallAndLeasedAssets);

}  // namespace
}  // namespace pelorn::assets::test
