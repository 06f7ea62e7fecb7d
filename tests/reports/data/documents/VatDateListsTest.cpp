// The documents whose VAT date differs from their accounting date: the
// three conditions on both engines, and the lists of the cash documents,
// bank items, internal documents and receivables with the summary
// documents' items.
#include "reports/data/documents/DocumentReportsTestSupport.h"

#include "forms-official/data/QTskpVatDate.h"
#include "platform/db/Statement.h"
#include "reports/data/documents/QRepVatDateLists.h"

#include <QDate>

namespace pelorn::reports::documents::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using forms_official::vdcDay;
using forms_official::vdcMonth;
using forms_official::vdcNone;
using forms_official::vdcYear;

// Answers the dialog with Kind and counts how often it was shown.
class AnswerVatCheck : public forms_official::TVatCheckDialog {
public:
    void Show(int& kind) override
    {
        ++shown;
        kind = answer;
    }
    int answer = vdcNone;
    int shown = 0;
};

class VatDateLists : public DocumentReportsTest {
protected:
    void SetUp() override
    {
        DocumentReportsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        forms_official::SetVatCheckDialog(&m_dialog);
    }
    void TearDown() override
    {
        forms_official::SetVatCheckDialog(nullptr);
        DocumentReportsTest::TearDown();
    }
    std::string Run(int type, bool (*routine)(TrppInfo&), const QStringList& fields)
    {
        const std::string rows = RunReport(type, routine, fields, u"Sestava"_s);
        if (m_info.DataSet) {
            EXPECT_EQ(m_info.DataSet->Name(), u"PrijVydS"_s);
        }
        return rows;
    }
    void SelectSeries(const QString& window, const QString& series) { SelectWindowSeries(window, series); }

    // The receivables of kDates.
    void AddReceivables();

    AnswerVatCheck m_dialog;
};

// The dates of a document and whether it goes to the VAT return (null:
// unset), and the kinds that list it, worked out here from the dates.
struct TDates {
    const char* Doklad;
    QDate DatumDPH;
    QDate KdyUcPripad;
    QVariant Zpracovat;
};
const TDates kDates[] = {
    {"FV1", QDate(2008, 3, 10), QDate(2008, 3, 10), true},   // the same day
    {"FV2", QDate(2008, 3, 12), QDate(2008, 3, 10), true},   // another day of the month
    {"FV3", QDate(2008, 4, 1), QDate(2008, 3, 31), true},    // the next month
    {"FV4", QDate(2009, 1, 1), QDate(2008, 12, 31), true},   // the next year
    {"FV5", QDate(2009, 3, 15), QDate(2008, 3, 15), true},   // the same month of another year
    {"FV6", QDate(2009, 1, 1), QDate(2008, 12, 31), false},  // not for the VAT return
    {"FV7", QDate(2009, 1, 1), QDate(2008, 12, 31), {}},     // unset
    {"FV8", QDate(), QDate(2008, 12, 31), true},             // no VAT date
};

bool Listed(const TDates& d, int kind)
{
    if (!d.Zpracovat.toBool() || !d.DatumDPH.isValid())
        return false;
    const QDate a = d.DatumDPH, b = d.KdyUcPripad;
    switch (kind) {
        case vdcDay:
            return a != b;
        case vdcMonth:
            return a.year() != b.year() || a.month() != b.month();
        case vdcYear:
            return a.year() != b.year();
    }
    return false;
}

void VatDateLists::AddReceivables()
{
    for (const TDates& d : kDates) {
        const QString doklad = QString::fromLatin1(d.Doklad);
        Insert(u"CPZ.DB"_s,
               {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"DatumDPH"_s, u"KdyUcPripad"_s, u"ZpracovatDPH"_s},
               {doklad.left(2), doklad.mid(2), doklad, d.DatumDPH.isValid() ? QVariant(d.DatumDPH) : QVariant(),
                d.KdyUcPripad, d.Zpracovat});
    }
}

// Each condition alone over the receivables, against the dates compared
// here; any other kind gives no condition.
TEST_P(VatDateLists, ConditionsOfTheThreeKinds)
{
    AddReceivables();
    for (const int kind : {vdcDay, vdcMonth, vdcYear}) {
        SCOPED_TRACE(kind);
        QStringList expected;
        for (const TDates& d : kDates)
            if (Listed(d, kind))
                expected << QString::fromLatin1(d.Doklad);
        db::SqlBuilder q(u"select "_s);
        q.ident(u"DokladS"_s).raw(u" from "_s).ident(m_shared->requireTable(u"CPZ.DB"_s)).raw(u" t"_s);
        q.where(forms_official::VatDateCondition(*m_shared, kind, u"t"_s)).raw(u" order by "_s).ident(u"DokladS"_s);
        QStringList listed;
        db::Statement st = m_shared->prepare(q);
        while (st.next())
            listed << st.text(0);
        EXPECT_EQ(listed, expected);
    }
    EXPECT_TRUE(forms_official::VatDateCondition(*m_shared, vdcNone).isEmpty());
    EXPECT_TRUE(forms_official::VatDateCondition(*m_shared, 3).isEmpty());
}

// The receivables and payables: cancelled documents are left out; the
// window's series narrows the list; a closed dialog prepares nothing.
TEST_P(VatDateLists, ReceivablesAndPayables)
{
    AddReceivables();
    Insert(u"CPZ.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"DatumDPH"_s, u"KdyUcPripad"_s, u"ZpracovatDPH"_s,
            u"Stornovano"_s},
           {u"FV"_s, u"9"_s, u"FV9"_s, QDate(2009, 1, 1), QDate(2008, 1, 1), true, true});
    Insert(u"CPZ.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"DatumDPH"_s, u"KdyUcPripad"_s, u"ZpracovatDPH"_s},
           {u"FP"_s, u"1"_s, u"FP1"_s, QDate(2009, 1, 1), QDate(2008, 1, 1), true});
    // Without the receivables' window table there is no order to follow.
    const auto listed = [this] {
        QStringList rows =
            QString::fromStdString(Run(kPZVatDateType, PreparePZVatDateReport, {u"DokladS"_s})).split(u'\n');
        rows.sort();
        return rows;
    };
    m_dialog.answer = vdcYear;
    EXPECT_EQ(listed(), (QStringList{u"FP1"_s, u"FV4"_s, u"FV5"_s}));
    SelectSeries(u"fmCPZ"_s, u"FV"_s);
    EXPECT_EQ(listed(), (QStringList{u"FV4"_s, u"FV5"_s}));
    EXPECT_TRUE(m_info.Description.endsWith(u"Dokladová řada FV "_s));
    m_dialog.answer = vdcNone;
    EXPECT_EQ(Run(kPZVatDateType, PreparePZVatDateReport, {u"DokladS"_s}), "not prepared");
    EXPECT_EQ(m_dialog.shown, 3);
}

// A document and the items of a summary document, each row with its own
// dates and VAT columns under its document's designation; the series and
// selection choose the documents. The cash book and the internal documents
// alike.
TEST_P(VatDateLists, DocumentsAndTheItemsOfSummaryDocuments)
{
    const struct {
        const char* Head;
        const char* Items;
        const char* Window;
        int Type;
        bool (*Routine)(TrppInfo&);
    } agendas[] = {
        {"CPOKL.DB", "CPOKLSD.DB", "fmCPokladna", kCashVatDateType, PrepareCashVatDateReport},
        {"CINTDOKL.DB", "CINTDOKLSD.DB", "fmCIntDokl", kIntDoklVatDateType, PrepareIntDoklVatDateReport},
    };
    const QStringList head = {u"DoklRada"_s,    u"DoklCislo"_s,    u"Doklad"_s, u"DatumDPH"_s,
                              u"KdyUcPripad"_s, u"ZpracovatDPH"_s, u"Castka"_s, u"DPHz"_s};
    const QStringList item = {u"DoklRada"_s,    u"DoklCislo"_s,    u"Klic"_s,   u"DatumDPH"_s,
                              u"KdyUcPripad"_s, u"ZpracovatDPH"_s, u"Castka"_s, u"DPHz"_s};
    const QDate march(2008, 3, 10), april(2008, 4, 2);
    for (const auto& a : agendas) {
        SCOPED_TRACE(a.Head);
        const QString h = QString::fromLatin1(a.Head), i = QString::fromLatin1(a.Items);
        // A summary document of equal dates with two items, one a month off.
        Insert(h, head, {u"PK"_s, u"1"_s, u"PK1"_s, march, march, true, 300.0, 0.0});
        Insert(i, item, {u"PK"_s, u"1"_s, 1, march, march, true, 100.0, 21.0});
        Insert(i, item, {u"PK"_s, u"1"_s, 2, april, march, true, 200.0, 42.0});
        // A document a month off; the same in another series.
        Insert(h, head, {u"PK"_s, u"2"_s, u"PK2"_s, april, march, true, 50.0, 10.5});
        Insert(h, head, {u"PX"_s, u"3"_s, u"PX3"_s, april, march, true, 70.0, 14.7});
        Insert(i, item, {u"PX"_s, u"3"_s, 1, april, march, true, 70.0, 14.7});
        m_dialog.answer = vdcMonth;
        SetWindowNavigLookup(nullptr);
        const QStringList fields = {u"Doklad"_s, u"DatumDPH"_s, u"Castka"_s, u"DPHz"_s};
        EXPECT_EQ(Run(a.Type, a.Routine, fields),
                  JoinedRows({u"PK1|2.4.2008|200.00|42.00"_s, u"PK2|2.4.2008|50.00|10.50"_s,
                              u"PX3|2.4.2008|70.00|14.70"_s, u"PX3|2.4.2008|70.00|14.70"_s}));
        SelectSeries(QString::fromLatin1(a.Window), u"PK"_s);
        EXPECT_EQ(Run(a.Type, a.Routine, {u"Doklad"_s, u"Castka"_s}), JoinedRows({u"PK1|200.00"_s, u"PK2|50.00"_s}));
        m_dialog.answer = vdcYear;
        EXPECT_EQ(Run(a.Type, a.Routine, {u"Doklad"_s}), "");
        m_dialog.answer = vdcNone;
        EXPECT_EQ(Run(a.Type, a.Routine, {u"Doklad"_s}), "not prepared");
    }
}

// The bank items with their statement's columns; the series of the bank
// window narrows them.
TEST_P(VatDateLists, BankItemsWithTheirStatement)
{
    const QDate march(2008, 3, 10), april(2008, 4, 2);
    for (const char* rada : {"BU", "BX"})
        Insert(u"CBANKA.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyVystaveno"_s},
               {QString::fromLatin1(rada), u"1"_s, QString::fromLatin1(rada) + u"1"_s, QDate(2008, 3, 31)});
    const QStringList item = {u"DoklRada"_s,    u"DoklCislo"_s,    u"Klic"_s,  u"DatumDPH"_s,
                              u"KdyUcPripad"_s, u"ZpracovatDPH"_s, u"Castka"_s};
    Insert(u"CBANKAP.DB"_s, item, {u"BU"_s, u"1"_s, 1, march, march, true, 10.0});
    Insert(u"CBANKAP.DB"_s, item, {u"BU"_s, u"1"_s, 2, april, march, true, 20.0});
    Insert(u"CBANKAP.DB"_s, item, {u"BU"_s, u"1"_s, 3, april, march, false, 30.0});
    Insert(u"CBANKAP.DB"_s, item, {u"BX"_s, u"1"_s, 1, april, march, true, 40.0});
    m_dialog.answer = vdcDay;
    const QStringList fields = {u"Doklad"_s, u"Klic"_s, u"KdyVystaveno"_s, u"Castka"_s};
    const QString all = QString::fromStdString(Run(kBankVatDateType, PrepareBankVatDateReport, fields));
    QStringList rows = all.split(u'\n');
    rows.sort();
    EXPECT_EQ(rows, (QStringList{u"BU1|2|31.3.2008|20.00"_s, u"BX1|1|31.3.2008|40.00"_s}));
    SelectSeries(u"fmCBanka"_s, u"BU"_s);
    EXPECT_EQ(Run(kBankVatDateType, PrepareBankVatDateReport, fields), JoinedRows({u"BU1|2|31.3.2008|20.00"_s}));
}

PELORN_DATA_BOTH_ENGINES(VatDateLists);

}  // namespace
}  // namespace pelorn::reports::documents::test
