#include "documents/data/PaymentsTestSupport.h"

namespace pelorn::documents {
namespace {

using namespace Qt::Literals::StringLiterals;

const QDate kOutside(2007, 6, 1);
const QDate kInside(2008, 6, 1);

// The processed period is 2008; every agenda has its series.
class ProcessedPeriod : public test::PaymentsTest {
protected:
    void SetUp() override
    {
        PaymentsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        AddAgendaSeries();
        AddSeries(u"UO"_s, u"1"_s, u"UO"_s);
        // The opening subledger balances belong to the company's settings.
        for (int firmaId : {data::FirmaAll, m_firma->ID()})
            data::CurrentUser->SetRight(firmaId, data::EntityNastaveniFirmy, true, data::RightZmenit);
        // The cash book shows every series here.
        m_documents->taPokladna.SetMasterSource(nullptr);
        SetFirma({u"ZpracovavaneObdobiOd"_s, u"ZpracovavaneObdobiDo"_s}, {QDate(2008, 1, 1), QDate(2008, 12, 31)});
        m_ledger->LoadZpracovavaneObdobi();
        m_ledger->SetCheckPeriod(true);
        // The items apart from their headers, as data maintenance reads them.
        ASSERT_TRUE(m_documents->UnlinkBankaItems());
        ASSERT_TRUE(m_documents->UnlinkPrevPrikItems());
    }
    test::ShownDiscrepancies m_discrepancies;
    void TearDown() override
    {
        if (m_documents) {
            m_documents->LinkBankaItems();
            m_documents->LinkPrevPrikItems();
        }
        if (m_ledger)
            m_ledger->SetCheckPeriod(false);
        PaymentsTest::TearDown();
    }
};
PELORN_DATA_BOTH_ENGINES(ProcessedPeriod);

// One table: its stored name, key fields, a key outside the period and one
// inside, the dates that place a record, and further fields a record needs.
struct TPeriodCase {
    const char* name;
    TFTable TdmC::*table;
    QString tableName;
    QStringList keyFields;
    QVariantList outside, inside;
    QStringList dates;
    QStringList fields;
    QVariantList values;
    // An item whose change asks its header's period first (the agenda's
    // own text): the answer and the delete are the table's.
    bool item = false;
};

std::vector<TPeriodCase> PeriodCases()
{
    const QStringList doc = {u"DoklRada"_s, u"DoklCislo"_s};
    return {
        {"journal",
         &TdmC::taDenik,
         u"CDENIK.DB"_s,
         {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s},
         {u"ID"_s, u"91"_s, 0, 1},
         {u"ID"_s, u"92"_s, 0, 1},
         {u"KdyUcPripad"_s},
         {u"Agenda"_s, u"UcetMD"_s, u"UcetD"_s, u"Celkem"_s, u"Druh"_s},
         {u"I"_s, u"311001"_s, u"604000"_s, 10.0, u"PR"_s}},
        {"closing operations",
         &TdmC::taUzavOp,
         u"CUZAVOP.DB"_s,
         doc,
         {u"UO"_s, u"91"_s},
         {u"UO"_s, u"92"_s},
         {u"KdyUcPripad"_s},
         {u"TypUzavOp"_s, u"Castka"_s},
         {u"P"_s, 10.0}},
        {"opening subledger balances",
         &TdmC::taPSSaldo,
         u"CPSSALDO.DB"_s,
         {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s},
         {u"ID"_s, u"91"_s, 1},
         {u"ID"_s, u"92"_s, 1},
         {u"KdyUcPripad"_s},
         {u"Ucet"_s, u"Strana"_s},
         {u"311001"_s, u"M"_s}},
        {"cash documents",
         &TdmC::taPokladna,
         u"CPOKL.DB"_s,
         doc,
         {u"PK"_s, u"91"_s},
         {u"PK"_s, u"92"_s},
         {u"KdyUcPripad"_s},
         {u"KdyVystaveno"_s, u"Druh"_s, u"SmerPlatby"_s, u"ZpusobUctovani"_s, u"Uctovano"_s},
         {kInside, u"PR"_s, u"P"_s, u"P"_s, u"N"_s}},
        {"bank statements",
         &TdmC::taBanka,
         u"CBANKA.DB"_s,
         doc,
         {u"BU"_s, u"91"_s},
         {u"BU"_s, u"92"_s},
         {u"KdyVystaveno"_s},
         {},
         {}},
        {"bank statement items",
         &TdmC::taBankaP,
         u"CBANKAP.DB"_s,
         {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s},
         {u"BU"_s, u"91"_s, 1},
         {u"BU"_s, u"92"_s, 1},
         {u"KdyUcPripad"_s},
         {u"Druh"_s, u"SmerPlatby"_s, u"ZpusobUctovani"_s, u"Uctovano"_s},
         {u"PR"_s, u"P"_s, u"P"_s, u"N"_s},
         true},
        {"internal documents",
         &TdmC::taIntDokl,
         u"CINTDOKL.DB"_s,
         doc,
         {u"ID"_s, u"91"_s},
         {u"ID"_s, u"92"_s},
         {u"KdyUcPripad"_s, u"KdyVystaveno"_s},
         {u"Druh"_s, u"ZpusobUctovani"_s, u"Uctovano"_s},
         {u"PR"_s, u"P"_s, u"N"_s}},
        {"payment orders",
         &TdmC::taPrevPrik,
         u"CPREPR.DB"_s,
         doc,
         {u"PP"_s, u"91"_s},
         {u"PP"_s, u"92"_s},
         {u"Datum"_s},
         {},
         {}},
        {"receivables and payables",
         &TdmC::taPZ,
         u"CPZ.DB"_s,
         {u"DoklSRada"_s, u"DoklSCislo"_s},
         {u"FV"_s, u"91"_s},
         {u"FV"_s, u"92"_s},
         {u"KdyVystaveno"_s, u"KdyUcPripad"_s},
         {u"Agenda"_s, u"SmerPlatby"_s, u"TypDokladu"_s, u"Mena"_s, u"Druh"_s, u"ZpusobUctovani"_s, u"Uctovano"_s,
          u"StavUhrad"_s},
         {u"PZ"_s, u"P"_s, u"F"_s, u"CZK"_s, u"PR"_s, u"P"_s, u"N"_s, u"N"_s}},
    };
}

// A record of each document table dated outside the processed period is
// neither changed, deleted nor stored: the table's answer makes the base
// refuse it with its code and text, before any rule of the agenda writes.
// With the ledger's check off (data maintenance) the same record passes.
TEST_P(ProcessedPeriod, EveryDocumentTableRefusesRecordsOutside)
{
    for (const TPeriodCase& c : PeriodCases()) {
        SCOPED_TRACE(c.name);
        TFTable& t = (*m_documents).*c.table;
        // A record with its dates, its further fields and the designation
        // its series and number make.
        const QString designation = t.FindField(u"Doklad"_s) ? u"Doklad"_s : u"DokladS"_s;
        for (const auto& [key, date] : {std::pair{c.outside, kOutside}, std::pair{c.inside, kInside}}) {
            QStringList fields = c.keyFields + c.dates + c.fields;
            QVariantList values = key;
            for (int i = 0; i < c.dates.size(); ++i)
                values << date;
            values += c.values;
            if (t.FindField(designation)) {
                fields << designation;
                values << key.at(0).toString() + key.at(1).toString();
            }
            Insert(c.tableName, fields, values);
        }
        t.Refresh();
        const auto locate = [&](const QVariantList& key) {
            return t.Locate(c.keyFields.join(u';'), QVariant(key), {});
        };
        QStringList conditions;
        for (const QString& f : c.keyFields)
            conditions << db::quoteIdentifier(f) + u" = ?"_s;
        const QString where = conditions.join(u" and "_s);
        const auto storedDate = [&](const QString& date) {
            return Scalar(
                       u"select %1 from %2 where %3"_s.arg(
                           db::quoteIdentifier(date), db::quoteIdentifier(m_shared->requireTable(c.tableName)), where),
                       c.inside)
                .toDate();
        };
        m_answers.texts.clear();

        ASSERT_TRUE(locate(c.outside));
        EXPECT_FALSE(t.IsInDTInterval());
        if (!c.item) {
            EXPECT_EQ(test::RefusalOf([&t] { t.Edit(); }),
                      (QStringList{data::kRefusalOutOfPeriod,
                                   u"Záznam nelze editovat, protože není ve zpracovávaném období"_s}));
            EXPECT_EQ(t.State(), dataset::TDataSetState::dsBrowse);
        }
        EXPECT_EQ(
            test::RefusalOf([&t] { t.Delete(); }),
            (QStringList{data::kRefusalOutOfPeriod, u"Záznam nelze smazat, protože není ve zpracovávaném období"_s}));
        EXPECT_EQ(Rows(c.tableName, where, c.outside), 1);

        ASSERT_TRUE(locate(c.inside));
        EXPECT_TRUE(t.IsInDTInterval());
        if (!c.item) {
            // A record inside moved outside is not stored.
            t.Edit();
            for (const QString& date : c.dates)
                t.FieldByName(date)->SetValue(kOutside);
            EXPECT_EQ(test::RefusalOf([&t] { t.Post(); }),
                      (QStringList{data::kRefusalOutOfPeriod,
                                   u"Záznam nelze uložit, protože není ve zpracovávaném období"_s}));
            t.Cancel();
            for (const QString& date : c.dates)
                EXPECT_EQ(storedDate(date), kInside) << date.toStdString();
        }
        EXPECT_TRUE(m_answers.texts.isEmpty()) << m_answers.texts.join(u" | "_s).toStdString();
        EXPECT_TRUE(m_discrepancies.shown.isEmpty()) << m_discrepancies.shown.join(u" | "_s).toStdString();

        // With the ledger's check off (data maintenance) the record outside
        // is inside.
        m_ledger->SetCheckPeriod(false);
        ASSERT_TRUE(locate(c.outside));
        EXPECT_TRUE(t.IsInDTInterval());
        if (!c.item) {
            t.Edit();
            EXPECT_EQ(t.State(), dataset::TDataSetState::dsEdit);
            t.Cancel();
        }
        m_ledger->SetCheckPeriod(true);
    }
}

// An item of a payment order lies where its order does, whether or not
// the orders' table is on that order.
TEST_P(ProcessedPeriod, PaymentOrderItemsAnswerByTheirOrder)
{
    const QStringList header = {u"DoklRada"_s, u"DoklCislo"_s, u"Datum"_s};
    Insert(u"CPREPR.DB"_s, header, {u"PP"_s, u"91"_s, kOutside});
    Insert(u"CPREPR.DB"_s, header, {u"PP"_s, u"92"_s, kInside});
    const QStringList item = {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Castka"_s};
    Insert(u"CPREPRP.DB"_s, item, {u"PP"_s, u"91"_s, 1, 10.0});
    Insert(u"CPREPRP.DB"_s, item, {u"PP"_s, u"92"_s, 1, 20.0});
    TFTable& h = m_documents->taPrevPrik;
    TFTable& p = m_documents->taPrevPrikP;
    h.Refresh();
    p.Refresh();
    const struct {
        const char* order;
        const char* headerOn;
        bool inside;
    } cases[] = {{"91", "91", false}, {"91", "92", false}, {"92", "92", true}, {"92", "91", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.order) + " on " + c.headerOn);
        ASSERT_TRUE(
            h.Locate(u"DoklRada;DoklCislo"_s, QVariant(QVariantList{u"PP"_s, QString::fromLatin1(c.headerOn)}), {}));
        ASSERT_TRUE(
            p.Locate(u"DoklRada;DoklCislo"_s, QVariant(QVariantList{u"PP"_s, QString::fromLatin1(c.order)}), {}));
        EXPECT_EQ(p.IsInDTInterval(), c.inside);
    }
    // Deleting an item of the order outside is refused whatever else it does.
    ASSERT_TRUE(h.Locate(u"DoklRada;DoklCislo"_s, QVariant(QVariantList{u"PP"_s, u"92"_s}), {}));
    ASSERT_TRUE(p.Locate(u"DoklRada;DoklCislo"_s, QVariant(QVariantList{u"PP"_s, u"91"_s}), {}));
    EXPECT_EQ(test::RefusalOf([&p] { p.Delete(); }),
              (QStringList{data::kRefusalOutOfPeriod, u"Záznam nelze smazat, protože není ve zpracovávaném období"_s}));
    EXPECT_EQ(Rows(u"CPREPRP.DB"_s), 2);
}

}  // namespace
}  // namespace pelorn::documents
