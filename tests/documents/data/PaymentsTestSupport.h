/*
 * Seeds a company's shared database with cash, bank and invoice data, and gives tests short ways
 * to change it and read it back. SetUp adds its rows on top of the base fixture, refreshes the
 * ledger and document tables so that they show them, and then ties the cash table to a series list
 * standing on PK. TearDown undoes the tie, the hooks and the message box handler before the base
 * fixture ends. The reading helpers use plain SQL, while NewDocument works through the dataset, so
 * rows changed by SQL need a Refresh before the dataset shows them.
 */
#pragma once

#include "documents/data/DataModC.h"
#include "documents/data/DocumentsTestSupport.h"

#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QGRegisters.h"
#include "foundation/FMsgBoxes.h"
#include "platform/dataset/TDataSource.h"
#include "platform/db/RecordLock.h"

#include <QRegularExpression>

#include <tuple>

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// QString itself. Qt can be built inside a namespace of its own, and these macros open that one
// when it exists.
QT_BEGIN_NAMESPACE
// Readable texts in the failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace pelorn::documents::test {

using namespace Qt::Literals::StringLiterals;

// The discrepancy list of the windows: the lines it was shown under each title.
class ShownDiscrepancies : public data::TErrorWarningListView {
public:
    // The view installed before is kept and put back by the destructor, so nested objects of this
    // class have to end in the reverse order of their creation.
    ShownDiscrepancies() : m_previous(data::SetErrorWarningListView(this)) {}
    ~ShownDiscrepancies() override { data::SetErrorWarningListView(m_previous); }
    bool ReportWarnings() const override { return true; }
    // Errors are recorded as "title: line": title T with the errors x and y appends "T: x" and "T:
    // y". The second list is dropped and a default answer goes back, so a call that brings no
    // errors leaves no trace.
    data::TErrorWarningAnswer Show(const QString& title, const QStringList& errors, const QStringList&) override
    {
        for (const QString& line : errors)
            shown << title + u": "_s + line;
        return {};
    }
    void FocusField(dataset::TField*) override {}
    // Grows over all calls of Show and is not cleared here. A check of one single action needs a
    // fresh object.
    QStringList shown;

private:
    // Borrowed, not owned: the earlier view has to live longer than this object.
    data::TErrorWarningListView* m_previous;
};

// A company with a cash series "PK", a receivable FV1 (1 210, variable
// symbol 2008001) and a payable FP1; the cash documents follow the series
// chosen in a series list, as the cash book's contents do.
class PaymentsTest : public DocumentsTest {
protected:
    // The general registers' tables (for the legal VAT rates) in the
    // company's shared part.
    QString MoreSharedTablesKey() const override { return DocumentsTest::MoreSharedTablesKey() + u"+G2+G1"_s; }
    // The two sets added here are the ones named in the suffix "+G2+G1" of MoreSharedTablesKey, so
    // change both together. A failed ASSERT returns from this method only, not from its caller.
    void MakeMoreSharedTables(db::Database& shared) override
    {
        DocumentsTest::MakeMoreSharedTables(shared);
        ASSERT_TRUE(tables::MakeTablesG2(shared));
        ASSERT_TRUE(tables::MakeTablesG1(shared));
    }
    void SetUp() override
    {
        DocumentsTest::SetUp();
        // GoogleTest runs TearDown even after a skip or a fatal failure in SetUp. Returning here
        // leaves the seeding undone, which is why TearDown tests m_documents before it uses it.
        if (IsSkipped() || HasFatalFailure())
            return;
        // From here on message boxes are answered and recorded by m_answers, so tests on this
        // fixture look for the texts there.
        m_previous = SetMsgBoxHandler(&m_answers);
        m_documents->SetTableConfirmations(false, false);
        Insert(u"GBANKY.DB"_s, {u"Kod"_s, u"Nazev"_s}, {u"0100"_s, u"Banka"_s});
        // Each row holds from its start date. The documents below are dated March 2008 and so fall
        // under the second row, 19 and 5. The labels come out as "19%" and "5%", because
        // QString::number writes 19.0 without decimals.
        for (const auto& [od, z, s] :
             {std::tuple{QDate(1993, 1, 1), 22.0, 5.0}, std::tuple{QDate(2004, 5, 1), 19.0, 5.0}})
            Insert(u"GDPH.DB"_s, {u"DatumOd"_s, u"SazbaDPHz"_s, u"SazbaDPHs"_s, u"OznDPHz"_s, u"OznDPHs"_s},
                   {od, z, s, QString::number(z) + u'%', QString::number(s) + u'%'});
        // One database serves as both arguments. TearDown sets them back to null, so that the
        // pointers do not outlast this test's database.
        data::SetGeneralDatabases(m_shared.get(), m_shared.get());
        // A posting to an account that is not in the chart is refused, so accounts have to be
        // added before anything is posted to them.
        for (const char* ucet : {"314000", "324000", "343300", "221000"})
            Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"TypUctu"_s, u"PocetAU"_s}, {QString::fromLatin1(ucet), u"A"_s, 0});
        Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"SmerPlatby"_s, u"Sloupec"_s, u"UcetMD"_s, u"UcetD"_s},
               {u"VY"_s, u"V"_s, u"18"_s, u"604000"_s, u"211000"_s});
        // The kind PR is changed in place, not inserted. It debits 211000 and credits 604000, the
        // reverse of VY above. An update that matches no row would pass here without an error.
        Execute(u"update %1 set \"UcetMD\" = ?, \"UcetD\" = ? where \"Druh\" = ?"_s.arg(
                    db::quoteIdentifier(m_shared->requireTable(u"LDRUHY.DB"_s))),
                {u"211000"_s, u"604000"_s, u"PR"_s});
        // PK is added without an account, while both bank series name 221000. AddInvoices gives PK
        // its account 211000 later.
        AddSeries(u"PK"_s, u"1"_s, u"P"_s);
        AddSeries(u"BU"_s, u"1"_s, u"B"_s, u"221000"_s);
        AddSeries(u"BV"_s, u"1"_s, u"B"_s, u"221000"_s);
        AddSeries(u"FV"_s, u"2"_s, u"PZ"_s);
        AddSeries(u"FP"_s, u"2"_s, u"PZ"_s);
        SetFirma({u"Mena"_s, u"ImplZpusobUctovani"_s, u"Filler1"_s, u"Filler2"_s},
                 {u"CZK"_s, u"A"_s, u"314000"_s, u"324000"_s});
        for (int firmaId : {data::FirmaAll, m_firma->ID()})
            data::CurrentUser->SetRight(firmaId, 1010, true, 260);
        // Names and values pair up by position, so a new column needs its value at the same place.
        // The document total and the home-currency total are both 1210 because the currency is
        // CZK, and the state "N" goes with the zero payments.
        Insert(u"CPZ.DB"_s, {u"DoklSRada"_s,     u"DoklSCislo"_s, u"DokladS"_s,      u"Agenda"_s, u"SmerPlatby"_s,
                             u"TypDokladu"_s,    u"VarSym"_s,     u"Text"_s,         u"Firma"_s,  u"Celkem"_s,
                             u"CelkemVlastni"_s, u"Uhrazeno"_s,   u"UhrazVlastni"_s, u"Zalohy"_s, u"ZalohyVlastni"_s,
                             u"Mena"_s,          u"Druh"_s,       u"UcetMD"_s,       u"UcetD"_s,  u"StavUhrad"_s},
               {u"FV"_s,   u"1"_s,      u"FV1"_s,    u"PZ"_s, u"P"_s, u"F"_s, u"2008001"_s, u"Prodej zboží"_s,
                u"ALFA"_s, 1210.0,      1210.0,      0.0,     0.0,    0.0,    0.0,          u"CZK"_s,
                u"PR"_s,   u"311001"_s, u"604000"_s, u"N"_s});
        // The opposite direction, V, for 500. Unlike FV1, this row names neither a firm nor
        // accounts.
        Insert(u"CPZ.DB"_s,
               {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"SmerPlatby"_s, u"TypDokladu"_s,
                u"VarSym"_s, u"Text"_s, u"Celkem"_s, u"CelkemVlastni"_s, u"Uhrazeno"_s, u"UhrazVlastni"_s, u"Zalohy"_s,
                u"ZalohyVlastni"_s, u"Mena"_s, u"Druh"_s, u"StavUhrad"_s},
               {u"FP"_s, u"1"_s, u"FP1"_s, u"PZ"_s, u"V"_s, u"F"_s, u"2008002"_s, u"Nákup"_s, 500.0, 500.0, 0.0, 0.0,
                0.0, 0.0, u"CZK"_s, u"VY"_s, u"N"_s});
        // The tables have to read the rows added above before the series PK can be located below.
        for (TFTable* t : {&m_ledger->taRozvrh, &m_ledger->taDruhy, &m_ledger->taDoklRady})
            t->Refresh();
        // The cash table follows the series table through m_series by the field Rada. Once they
        // are tied, moving taDoklRady to another series also changes which cash documents are
        // seen, and the Locate below picks PK as the starting one.
        m_series.SetDataSet(&m_ledger->taDoklRady);
        TFTable& h = m_documents->taPokladna;
        h.SetMasterFields(u"Rada"_s);
        h.SetMasterSource(&m_series);
        ASSERT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, u"PK"_s));
        m_documents->taPZ.Refresh();
    }
    void TearDown() override
    {
        // The recorded box texts are added only to a test that has already failed, where a refusal
        // shown in a box often tells the reason.
        if (HasFailure())
            for (const QString& text : m_answers.texts)
                ADD_FAILURE() << "box: " << text.toStdString();
        // The cash table must let go of m_series, a member of this object, while both still exist.
        // The hooks are set through a static method, so without the reset they would stay for the
        // next test.
        if (m_documents) {
            m_documents->taPokladna.SetMasterSource(nullptr);
            TdmC::SetPaidDocHooks({});
        }
        // m_answers ends with this fixture, so it must not remain installed as the handler.
        SetMsgBoxHandler(m_previous);
        data::SetGeneralDatabases(nullptr, nullptr);
        DocumentsTest::TearDown();
    }
    // The series and rights of every agenda the random work uses: internal
    // documents ID, payment orders PP, and a receivable FV2 in euros.
    void AddAgendaSeries()
    {
        AddSeries(u"ID"_s, u"1"_s, u"ID"_s);
        AddSeries(u"PP"_s, u"1"_s, u"PP"_s);
        // The foreign-currency case: 100 EUR at a rate of 25 for 1 gives the home-currency total
        // of 2500. The two totals differ on purpose, so that a mix-up of the columns shows.
        Insert(u"CPZ.DB"_s,
               {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"SmerPlatby"_s, u"TypDokladu"_s,
                u"VarSym"_s, u"Celkem"_s, u"CelkemVlastni"_s, u"Uhrazeno"_s, u"UhrazVlastni"_s, u"Zalohy"_s,
                u"ZalohyVlastni"_s, u"Mena"_s, u"Kurz"_s, u"KurzMn"_s, u"Druh"_s, u"StavUhrad"_s},
               {u"FV"_s, u"2"_s, u"FV2"_s, u"PZ"_s, u"P"_s, u"F"_s, u"2008003"_s, 100.0, 2500.0, 0.0, 0.0, 0.0, 0.0,
                u"EUR"_s, 25.0, 1, u"PR"_s, u"N"_s});
        // The opening-balance kind with its accounts.
        Execute(u"update %1 set \"UcetMD\" = ?, \"UcetD\" = ? where \"Druh\" = ?"_s.arg(
                    db::quoteIdentifier(m_shared->requireTable(u"LDRUHY.DB"_s))),
                {u"211000"_s, u"431000"_s, u"PS"_s});
        // Both tables were changed above, the series by the two new rows and the kinds by the
        // update. FV2 is read by the refresh of taPZ at the end.
        for (TFTable* t : {&m_ledger->taDoklRady, &m_ledger->taDruhy})
            t->Refresh();
        for (int firmaId : {data::FirmaAll, m_firma->ID()})
            for (int entity : {1020, 1030, 1040}) {
                data::CurrentUser->SetRight(firmaId, entity, true, data::RightFull);
                data::CurrentUser->SetRight(firmaId, entity, true, 260);
            }
        m_documents->taPZ.Refresh();
    }
    // A VAT payer's 2008 books with invoices, as the starting data set them:
    // the company's kinds for paying invoices are the invoices' own kinds
    // (DruhFAV "FAV" posts 311/604 with VAT), the kinds that settle them
    // are UHV (221/311) and UHP (321/221); the cash series PK keeps 211000.
    // The issued invoice FA1 (variable symbol 2008101) of 1 190 (base 1 000,
    // VAT 190) is posted 311001/604000 and 311001/343100; the received
    // invoice FB1 (2008102) of 595 is a payable on 321000; the issued
    // advance invoice ZA1 (2008103) of 1 190 with its VAT is a receivable
    // on 311001 that is not posted.
    void AddInvoices()
    {
        for (const char* ucet : {"321000", "389000", "395000", "548000"})
            Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"TypUctu"_s, u"PocetAU"_s}, {QString::fromLatin1(ucet), u"A"_s, 0});
        // A VAT type missing from this table makes the posting put the VAT on the base accounts.
        // P22, the type of FB1, therefore needs its row here.
        Insert(u"LSDPH.DB"_s, {u"TypDPH"_s, u"Plneni"_s, u"UcetDPHz"_s, u"UcetDPHs"_s},
               {u"P22"_s, u"P"_s, u"343100"_s, u"343200"_s});
        struct Kind {
            const char *druh, *smer, *md, *d, *typDPH;
        };
        // An empty last value means a kind without a VAT type. UHV credits the three-digit account
        // 311, where the other kinds name six-digit ones.
        for (const Kind& k : {Kind{"FAV", "P", "311001", "604000", "U22"}, Kind{"FAP", "V", "548000", "321000", "P22"},
                              Kind{"ZFAV", "P", "311001", "324000", ""}, Kind{"UHV", "P", "221000", "311", ""},
                              Kind{"UHP", "V", "321000", "221000", ""}, Kind{"VZAP", "V", "395000", "221000", ""}})
            Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"SmerPlatby"_s, u"UcetMD"_s, u"UcetD"_s, u"TypDPH"_s},
                   {QString::fromLatin1(k.druh), QString::fromLatin1(k.smer), QString::fromLatin1(k.md),
                    QString::fromLatin1(k.d), QString::fromLatin1(k.typDPH)});
        // The agendas here, VF for FA and ZA and PF for FB, have to agree with the choice that the
        // row lambda makes below.
        AddSeries(u"FA"_s, u"2"_s, u"VF"_s, u"311001"_s);
        AddSeries(u"ZA"_s, u"2"_s, u"VF"_s, u"311001"_s);
        AddSeries(u"FB"_s, u"2"_s, u"PF"_s, u"321000"_s);
        Execute(u"update %1 set \"Ucet\" = ? where \"Rada\" = ?"_s.arg(
                    db::quoteIdentifier(m_shared->requireTable(u"LDOKLADY.DB"_s))),
                {u"211000"_s, u"PK"_s});
        SetFirma({u"DruhFAV"_s, u"DruhFAP"_s, u"DruhZFAV"_s}, {u"FAV"_s, u"FAP"_s, u"ZFAV"_s});
        const QStringList fields{
            u"DoklSRada"_s,     u"DoklSCislo"_s,    u"DokladS"_s,  u"Agenda"_s,       u"SmerPlatby"_s,
            u"TypDokladu"_s,    u"VarSym"_s,        u"Text"_s,     u"Firma"_s,        u"KdyVystaveno"_s,
            u"Celkem"_s,        u"CelkemVlastni"_s, u"Uhrazeno"_s, u"UhrazVlastni"_s, u"Zalohy"_s,
            u"ZalohyVlastni"_s, u"Mena"_s,          u"Druh"_s,     u"UcetMD"_s,       u"UcetD"_s,
            u"StavUhrad"_s,     u"DatumDPH"_s,      u"TypDPH"_s,   u"ZaklDPHz"_s,     u"DPHz"_s};
        // Fills the fields above in their order, always with document number 1, so each series can
        // be used for one row only. The text is read as UTF-8 because of its Czech letters; the
        // other strings are plain ASCII.
        const auto row = [&](const char* rada, const char* typ, const char* smer, const char* varSym, const char* text,
                             double celkem, const char* druh, const char* md, const char* d, const char* typDPH,
                             double zaklad, double dph) {
            Insert(u"CPZ.DB"_s, fields,
                   {QString::fromLatin1(rada),
                    u"1"_s,
                    QString::fromLatin1(rada) + u'1',
                    QString::fromLatin1(rada) == u"FB"_s ? u"PF"_s : u"VF"_s,
                    QString::fromLatin1(smer),
                    QString::fromLatin1(typ),
                    QString::fromLatin1(varSym),
                    QString::fromUtf8(text),
                    u"ALFA"_s,
                    QDate(2008, 3, 5),
                    celkem,
                    celkem,
                    0.0,
                    0.0,
                    0.0,
                    0.0,
                    u"CZK"_s,
                    QString::fromLatin1(druh),
                    QString::fromLatin1(md),
                    QString::fromLatin1(d),
                    u"N"_s,
                    QDate(2008, 3, 5),
                    QString::fromLatin1(typDPH),
                    zaklad,
                    dph});
        };
        // Base and VAT add up to the total at 19 %: 1000 + 190 = 1190 and 500 + 95 = 595.
        row("FA", "F", "P", "2008101", "Služby za březen", 1190.0, "FAV", "311001", "604000", "U22", 1000.0, 190.0);
        row("FB", "F", "V", "2008102", "Opravy", 595.0, "FAP", "548000", "321000", "P22", 500.0, 95.0);
        row("ZA", "Z", "P", "2008103", "Záloha na dodávku", 1190.0, "ZFAV", "311001", "324000", "U22", 1000.0, 190.0);
        for (TFTable* t : {&m_ledger->taRozvrh, &m_ledger->taDruhy, &m_ledger->taDoklRady, &m_ledger->taSDph})
            t->Refresh();
        m_documents->taPZ.Refresh();
        // The issued invoice in the journal, as its posting writes it.
        TJournalPosting p;
        // The old and the new number are the same, which means that the document is not being
        // renumbered.
        p.OldDoklRada = p.DoklRada = u"FA"_s;
        p.OldDoklCislo = p.DoklCislo = u"1"_s;
        p.KdyUcPripad = QDate(2008, 3, 5);
        p.Agenda = u"VF"_s;
        p.Doklad = u"FA1"_s;
        p.Text = u"Služby za březen"_s;
        p.Druh = u"FAV"_s;
        p.SmerPlatby = u"P"_s;
        // The total includes the VAT. With WithVatLines set, the posting writes 1190 - 190 = 1000
        // on 311001/604000 and the 190 on a line of its own.
        p.Celkem = 1190.0;
        p.WithVatLines = true;
        p.UcetMD = u"311001"_s;
        p.UcetD = u"604000"_s;
        p.TypDPH = u"U22"_s;
        p.DPHz = 190.0;
        ASSERT_EQ(m_documents->PostDocumentToJournal(p), TPostResult::Written);
    }
    // The journal's debit minus credit on an account, by plain SQL.
    double JournalBalance(const QString& ucet)
    {
        const QString table = db::quoteIdentifier(m_shared->requireTable(u"CDENIK.DB"_s));
        // The column name cannot be a bound value, so it is quoted into the text; coalesce turns a
        // sum over no rows into 0. Accounts are compared whole, so 311 does not take in 311001.
        // After AddInvoices, 311001 gives 1000 + 190 = 1190 and 604000 gives -1000.
        const auto sum = [&](const QString& side) {
            return Scalar(u"select coalesce(sum(\"Celkem\"), 0) from %1 where %2 = ?"_s.arg(table,
                                                                                            db::quoteIdentifier(side)),
                          {ucet})
                .toDouble();
        };
        return sum(u"UcetMD"_s) - sum(u"UcetD"_s);
    }
    // The journal lines of a document: "debit/credit amount", by plain SQL.
    QStringList DocumentLines(const QString& rada, const QString& cislo)
    {
        QStringList out;
        // The order by key and line keeps the result comparable with a fixed list. FA1 gives
        // "311001/604000 1000.00" and then "311001/343100 190.00". Parameters are counted from 1,
        // result columns from 0.
        db::Statement st = m_shared->prepare(
            u"select \"UcetMD\", \"UcetD\", \"Celkem\" from %1 where \"DoklRada\" = ? and \"DoklCislo\" = ? order by "
            "\"Klic\", \"Poradi\""_s.arg(db::quoteIdentifier(m_shared->requireTable(u"CDENIK.DB"_s))));
        st.bind(1, rada);
        st.bind(2, cislo);
        while (st.next())
            out << u"%1/%2 %3"_s.arg(st.text(0).trimmed(), st.text(1).trimmed()).arg(st.real(2), 0, 'f', 2);
        return out;
    }
    // A second station's connection to the company's shared data.
    std::unique_ptr<db::Database> OtherStation()
    {
        // The connection comes back open and belongs to the caller. It reaches the same schema or
        // the same file as m_shared, but has transactions of its own.
        auto other = std::make_unique<db::Database>(u"Stanice2"_s);
        if (Server())
            other->setServer(qEnvironmentVariable("PELORN_TEST_PG"), m_sharedSchema);
        else
            other->setPath(m_sharedFile);
        other->open();
        return other;
    }
    void Execute(const QString& sql, const QVariantList& values)
    {
        // The values go to the placeholders in their order, values[0] to the first. The datasets
        // are not refreshed, and the number of rows changed is not reported.
        db::Statement st = m_shared->prepare(sql);
        for (int i = 0; i < values.size(); ++i)
            st.bind(i + 1, values[i]);
        st.exec();
    }
    double Series(const QString& field, const QString& rada = u"PK"_s)
    {
        // The field name is quoted as an identifier and the series is bound. A null value reads as
        // 0, so this cannot tell an empty field from a zero.
        return Scalar(u"select %1 from %2 where \"Rada\" = ?"_s.arg(
                          db::quoteIdentifier(field), db::quoteIdentifier(m_shared->requireTable(u"LDOKLADY.DB"_s))),
                      {rada})
            .toDouble();
    }
    double Paid(const QString& cislo, const QString& field, const QString& rada = u"FV"_s)
    {
        // With the default series, number "1" reads FV1; passing "FP" as the series reads FP1.
        return Scalar(u"select %1 from %2 where \"DoklSRada\" = ? and \"DoklSCislo\" = ?"_s.arg(
                          db::quoteIdentifier(field), db::quoteIdentifier(m_shared->requireTable(u"CPZ.DB"_s))),
                      {rada, cislo})
            .toDouble();
    }
    QString PaidText(const QString& field, const QString& rada = u"FV"_s)
    {
        // The document number is fixed at 1. Cutting to ten characters leaves just the date, such
        // as "2008-03-10", when the value also carries a time; longer texts are cut as well.
        return Scalar(u"select %1 from %2 where \"DoklSRada\" = ? and \"DoklSCislo\" = ?"_s.arg(
                          db::quoteIdentifier(field), db::quoteIdentifier(m_shared->requireTable(u"CPZ.DB"_s))),
                      {rada, u"1"_s})
            .toString()
            .left(10);
    }
    // Lines of a cash document: key, line, accounts and amount.
    QStringList CashLines(const QString& cislo)
    {
        QStringList out;
        db::Statement st = m_shared->prepare(
            u"select \"Klic\", \"Poradi\", \"UcetMD\", \"UcetD\", \"Celkem\" from %1 where \"DoklRada\" = ? and "
            "\"DoklCislo\" = ? order by \"Klic\", \"Poradi\""_s.arg(
                db::quoteIdentifier(m_shared->requireTable(u"CDENIK.DB"_s))));
        st.bind(1, u"PK"_s);
        st.bind(2, cislo);
        while (st.next())
            out << u"%1.%2 %3/%4 %5"_s.arg(st.integer(0))
                       .arg(st.integer(1))
                       .arg(st.text(2), st.text(3))
                       .arg(st.real(4), 0, 'f', 2);
        return out;
    }
    // A new cash document of the series, not yet stored.
    void NewDocument(const QString& druh, double castka, const QString& mode = u"A"_s)
    {
        TFTable& h = m_documents->taPokladna;
        // The row stays in the insert state, so the caller has to Post or Cancel it. Its series is
        // the one taDoklRady stands on; locate another series first for a document outside PK.
        h.Append();
        h.FieldByName(u"KdyVystaveno"_s)->SetValue(QDate(2008, 3, 10));
        h.FieldByName(u"KdyUcPripad"_s)->SetValue(QDate(2008, 3, 10));
        h.FieldByName(u"Text"_s)->SetValue(u"Pokladní doklad"_s);
        h.FieldByName(u"Druh"_s)->SetValue(druh);
        h.FieldByName(u"CastkaVlastni"_s)->SetValue(castka);
        h.FieldByName(u"ZpusobUctovani"_s)->SetValue(mode);
    }
    int Rows(const QString& table, const QString& where = {}, const QVariantList& values = {})
    {
        return CountRows(table, where, values);
    }

    AnsweringMsgBoxes m_answers;
    TMsgBoxHandler* m_previous = nullptr;
    // Ties taPokladna to the current row of taDoklRady between SetUp and TearDown.
    dataset::TDataSource m_series;
};

}  // namespace pelorn::documents::test
