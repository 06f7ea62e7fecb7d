#include "warehouse/data/WarehouseTestSupport.h"

#include "admin/data/QGUdrzbaItem.h"
#include "data/DMasterTotals.h"
#include "data/DataModUtils.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "data/QDbFirma.h"
#include "data/QGRegisters.h"
#include "data/QGShippedRegisters.h"
#include "data/tables/MakeTables.h"
#include "documents/data/DataModC.h"
#include "foundation/FMsgBoxes.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Storage.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <cmath>
#include <functional>
#include <tuple>
#include <deque>

using namespace pelorn;
using namespace Qt::Literals::StringLiterals;
using dataset::TField;

namespace {

// Answers questions from a script and records every box.
class PostingBoxes : public TMsgBoxHandler {
public:
    int Show(const QString&, const QString& text, int flags) override
    {
        shown << text;
        if (answers.empty())
            return MsgBoxDefaultButton(flags);
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void BringToFront() override {}
    QStringList shown;
    std::deque<int> answers;
};

// A maintenance item that records its protocol: the caption of each step
// and "caption: line" for each critical error.
class ProtocolItem : public admin::TUdrzbaItem {
public:
    ProtocolItem() : TUdrzbaItem(u"Firma"_s)
    {
        OnStepBegin = [this](TUdrzbaItem&, const QString& caption) { m_caption = caption; };
        OnStepEnd = [this](TUdrzbaItem&, const QStringList&, const QStringList&, const QStringList& critical,
                           std::int64_t) {
            Protocol << m_caption;
            for (const QString& line : critical)
                Protocol << m_caption + u": "_s + line;
        };
        OnStepProgress = [this](TUdrzbaItem&, const QString&, const QString&, int) {
            return !CancelIn.isEmpty() && m_caption == CancelIn && ++m_progress >= CancelAfter;
        };
    }
    QStringList Protocol;
    QString CancelIn;
    int CancelAfter = 1;

protected:
    db::Database* FolderDatabase(const QString&) override { return nullptr; }
    std::vector<data::TdmAbs*> RuleModules(const QString&) const override { return {}; }

private:
    QString m_caption;
    int m_progress = 0;
};

// Lists compared as their lines, so a failure shows them.
std::string J(const QStringList& lines) { return lines.join(u'\n').toStdString(); }

struct Item {
    QString UcetMD, UcetDal, Druh, TypPolozky, TypSazby;
    double Zaklad = 0, Dph = 0;
    std::optional<double> Sazba;
    bool Zaloha = false;
    QString TypDPH = u"T"_s;
};

// A VAT-paying double-entry company with the documents module open: the
// accounts of the examples, the VAT type T booking the two rates to
// different input-VAT accounts and its twin T1 booking both to one, the
// kinds, and the rounding kinds of the warehouse parameters (ZR for
// received invoices on 548000, ZV for issued ones on 648000).
class InvoicePosting : public warehouse::test::WarehouseTest {
protected:
    // The receivables and payables tables, made with the company's shared part.
    QString MoreSharedTablesKey() const override { return WarehouseTest::MoreSharedTablesKey() + u"+C"_s; }
    void MakeMoreSharedTables(db::Database& shared) override
    {
        WarehouseTest::MakeMoreSharedTables(shared);
        QStringList failures;
        ASSERT_TRUE(tables::MakeTablesC(shared, {}, &failures)) << failures.join(u'\n').toStdString();
    }
    // The shipped registers of the shared program data.
    QString MoreProgramDataKey() const override { return u"registers"_s; }
    void MakeMoreProgramData(db::Database& shared) override
    {
        data::LoadShippedRegisters(shared, data::TShippedPart::Shared);
    }
    void SetUp() override
    {
        WarehouseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_general =
            data::test::OpenGeneralLocalWithRegisters(db::storageFile(db::StoragePart::ProgramLocal, m_dir.path()));
        ASSERT_NE(m_general, nullptr);
        data::SetGeneralDatabases(m_general.get(), &programDb());
        SetFirma({u"Mena"_s, u"DPHZaokMist"_s, u"ZaokCelkem"_s, u"ImplZpusobUctovani"_s}, {u"CZK"_s, 0, -2, u"A"_s});
        m_firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
        m_firma->SetPlatDPH(true);
        data::SetCurrentFirma(m_firma.get());
        AddSeries(u"FV"_s, u"0001"_s, u"VF"_s, u"311000"_s);
        AddSeries(u"FP"_s, u"0001"_s, u"PF"_s, u"321000"_s);
        for (const QString& rada : {u"FV"_s, u"FP"_s})
            m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"LDOKLADY.DB"_s), {u"TypDokladu"_s}, {u"F"_s},
                                                  db::SqlBuilder::equals({u"Rada"_s}, {rada})));
        for (const char* ucet : {"501000", "501100", "501200", "504300", "548000", "321000", "343100", "343200",
                                 "311000", "601000", "602000", "648000", "549000"})
            Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"TypUctu"_s, u"PocetAU"_s}, {QString::fromLatin1(ucet), u"A"_s, 0});
        Insert(u"LSDPH.DB"_s, {u"TypDPH"_s, u"Plneni"_s, u"UcetDPHz"_s, u"UcetDPHs"_s},
               {u"T"_s, u"P"_s, u"343100"_s, u"343200"_s});
        Insert(u"LSDPH.DB"_s, {u"TypDPH"_s, u"Plneni"_s, u"UcetDPHz"_s, u"UcetDPHs"_s},
               {u"U"_s, u"U"_s, u"343100"_s, u"343200"_s});
        for (const auto& [druh, md, d] :
             std::vector<std::tuple<QString, QString, QString>>{{u"NK"_s, u"501000"_s, u"321000"_s},
                                                                {u"K1"_s, u"501100"_s, u"321000"_s},
                                                                {u"K2"_s, u"501200"_s, u"321000"_s},
                                                                {u"K3"_s, u"504300"_s, u"321000"_s},
                                                                {u"ZR"_s, u"548000"_s, QString()},
                                                                {u"ZV"_s, QString(), u"648000"_s},
                                                                {u"PR"_s, u"311000"_s, u"601000"_s}})
            Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"UcetMD"_s, u"UcetD"_s, u"SmerPlatby"_s},
                   {druh, md, d, druh == u"PR"_s || druh == u"ZV"_s ? u"P"_s : u"V"_s});
        Insert(u"LMENY.DB"_s, {u"Mena"_s, u"Nazev"_s, u"Kurz"_s, u"Mnozstvi"_s}, {u"CZK"_s, u"Koruna"_s, 1.0, 1.0});
        // The user may post the invoices automatically.
        for (const int entity : {invoicing::kEntityPrijateFaktury, invoicing::kEntityVydaneFaktury})
            data::CurrentUser->SetRight(data::FirmaAll, entity, true, 260);
        SetSklPar({u"PFDruhZaokr"_s, u"PFTextZaokr"_s, u"VFDruhZaokr"_s, u"VFTextZaokr"_s},
                  {u"ZR"_s, u"Zaokrouhlení"_s, u"ZV"_s, u"Haléřové vyrovnání"_s});
        m_ledger->taDoklRady.Refresh();
        for (TFTable* t : {&m_ledger->taRozvrh, &m_ledger->taDruhy, &m_ledger->taSDph})
            t->Refresh();
        m_documents = std::make_unique<documents::TdmC>();
        QString error;
        ASSERT_TRUE(m_documents->OpenData(m_local.get(), m_shared.get(), false, error)) << error.toStdString();
        ASSERT_NE(invoicing::InvoiceJournal(), nullptr);
        m_previousBoxes = SetMsgBoxHandler(&m_boxes);
        for (TFTable* t : {&S().taVydaneFaktH, &S().taVydaneFaktP, &S().taPrijateFaktH, &S().taPrijateFaktP})
            if (!t->Active())
                t->Open();
    }
    void TearDown() override
    {
        documents::TdmC::SetBetweenJournalAndTurnoversHook({});
        SetMsgBoxHandler(m_previousBoxes);
        m_documents.reset();
        data::SetGeneralDatabases(nullptr, nullptr);
        data::SetCurrentFirma(nullptr);
        WarehouseTest::TearDown();
        m_firma.reset();
        m_general.reset();
    }
    invoicing::TdmS& S() { return *m_sklad; }
    TFTable& Header(bool received) { return received ? S().taPrijateFaktH : S().taVydaneFaktH; }
    static TField* F(TFTable& t, const QString& name) { return t.FieldByName(name); }
    static QString Rada(bool received) { return received ? u"FP"_s : u"FV"_s; }

    // A new header in insert state with the example's data.
    void NewHeader(bool received, const QString& cislo, const QString& text = u"Nákup"_s)
    {
        TFTable& h = Header(received);
        h.Insert();
        F(h, u"DokladS"_s)->SetAsString(Rada(received) + cislo);
        // The kind first: its cascade sets the VAT type and date, set again below.
        F(h, u"Druh"_s)->SetAsString(received ? u"NK"_s : u"PR"_s);
        F(h, u"TypDokladu"_s)->SetAsString(u"F"_s);
        const QDate date(2008, 3, 15);
        F(h, u"KdyVyhotUD"_s)->SetValue(date);
        F(h, u"KdyUskutUP"_s)->SetValue(date);
        F(h, u"Mena"_s)->SetAsString(u"CZK"_s);
        F(h, u"DatumDPH"_s)->SetValue(date);
        F(h, u"TypDPH"_s)->SetAsString(received ? u"T"_s : u"U"_s);
        F(h, u"Text"_s)->SetAsString(text);
        F(h, u"UcetMD"_s)->SetAsString(received ? u"501000"_s : u"311000"_s);
        F(h, u"UcetDal"_s)->SetAsString(received ? u"321000"_s : u"601000"_s);
        F(h, u"ZpusobUctovani"_s)->SetAsString(u"A"_s);
        F(h, u"CenySDPH"_s)->SetAsBoolean(false);
    }
    // The amounts of the header as given (after the cascades ran).
    void SetAmounts(bool received, double zaklZ, double dphz, double zaklS, double dphs, double zaokr, double celkem)
    {
        TFTable& h = Header(received);
        F(h, u"ZaklDPHz"_s)->SetAsFloat(zaklZ);
        F(h, u"ZaklDPHs"_s)->SetAsFloat(zaklS);
        F(h, u"DPHz"_s)->SetAsFloat(dphz);
        F(h, u"DPHs"_s)->SetAsFloat(dphs);
        F(h, u"BezDane"_s)->SetAsFloat(0);
        F(h, u"Zaokrouhleni"_s)->SetAsFloat(zaokr);
        F(h, u"CelkemVlastni"_s)->SetAsFloat(celkem);
        F(h, u"Celkem"_s)->SetAsFloat(celkem);
        F(h, u"ZpracovatDPH"_s)->SetAsBoolean(true);
    }
    void AddItem(bool received, const QString& cislo, int klic, const Item& i)
    {
        Insert(received ? u"SPFP.DB"_s : u"SVFP.DB"_s,
               {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Text"_s, u"Mnozstvi"_s, u"JednCena"_s, u"SazbaDPH"_s,
                u"ZakladDPH"_s, u"CelkemDPH"_s, u"Zaloha"_s, u"UcetMD"_s, u"UcetDal"_s, u"Druh"_s, u"TypPolozky"_s,
                u"TypSazby"_s, u"TypDPH"_s, u"ZpracovatDPH"_s},
               {Rada(received), cislo, klic, u"Položka"_s, 1.0, i.Zaklad, i.Sazba ? QVariant(*i.Sazba) : QVariant(),
                i.Zaklad, i.Dph, i.Zaloha, i.UcetMD, i.UcetDal, i.Druh, i.TypPolozky,
                i.TypSazby.isEmpty() ? QVariant() : QVariant(i.TypSazby), i.TypDPH, false});
    }
    // The received invoice with items of the worked example (number 0002).
    void WorkedItemsExample()
    {
        const QString c = u"0002"_s;
        AddItem(true, c, 1, {u"501100"_s, u"321000"_s, u"K1"_s, u"L"_s, u"Z"_s, 1000.00, 190.00, 19.0});
        AddItem(true, c, 2, {u"501100"_s, u"321000"_s, u"K1"_s, u"L"_s, u"S"_s, 200.00, 18.00, 9.0});
        AddItem(true, c, 3, {u"501200"_s, u"321000"_s, u"K2"_s, u"L"_s, u"Z"_s, 500.00, 95.00, 19.0});
        AddItem(true, c, 4, {u"504300"_s, u"321000"_s, u"K3"_s, u"Z"_s, u"Z"_s, -300.00, -57.00, 19.0, true});
        AddItem(true, c, 5, {u"504300"_s, u"321000"_s, u"K3"_s, u"Z"_s, QString(), -100.00, 0.0, std::nullopt, true});
        AddItem(true, c, 6, {u"501100"_s, u"321000"_s, u"K1"_s, u"L"_s, QString(), 0.0, 0.0, std::nullopt});
        NewHeader(true, c, u"Materiál"_s);
        TFTable& h = Header(true);
        SetAmounts(true, 1200.00, 228.00, 200.00, 18.00, -0.20, 1645.80);
        F(h, u"PocetPolozek"_s)->SetAsInteger(6);
        F(h, u"DPHzJ"_s)->SetAsFloat(228.00);
        F(h, u"DPHsJ"_s)->SetAsFloat(18.00);
    }

    // Every line of the journal with every field but its stamps, in key order.
    QStringList Journal()
    {
        static const QStringList fields = {
            u"DoklRada"_s,   u"DoklCislo"_s,   u"Klic"_s,   u"Poradi"_s,  u"Doklad"_s,      u"DoklSRada"_s,
            u"DoklSCislo"_s, u"KdyUcPripad"_s, u"Agenda"_s, u"DokladS"_s, u"TypDokladuS"_s, u"VarSym"_s,
            u"ParZnak"_s,    u"Text"_s,        u"Druh"_s,   u"Sloupec"_s, u"UcetMD"_s,      u"UcetD"_s,
            u"SmerPlatby"_s, u"Firma"_s,       u"Celkem"_s, u"DPH"_s,     u"Stredisko"_s,   u"Vykon"_s,
            u"Zakazka"_s,    u"Poznamka"_s,    u"Uhrada"_s, u"Mesic"_s,   u"Rok"_s};
        db::SqlBuilder q;
        q.raw(u"select "_s).identList(fields).raw(u" from "_s).ident(m_shared->requireTable(u"CDENIK.DB"_s));
        q.append(db::SqlBuilder::orderBy({u"DoklRada"_s, u"DoklCislo"_s, u"Poradi"_s}, {false, false, false}));
        QStringList out;
        db::Statement st = m_shared->prepare(q);
        while (st.next()) {
            QStringList row;
            for (int i = 0; i < fields.size(); ++i)
                row << (fields.at(i) == u"Celkem"_s || fields.at(i) == u"DPH"_s
                            ? (st.isNull(i) ? QString() : QString::number(st.real(i), 'f', 2))
                            : st.value(i).toString());
            out << row.join(u'|');
        }
        return out;
    }
    // Poradi, accounts, amount, kind and text of the lines of one invoice.
    QStringList Lines(const QString& rada, const QString& cislo)
    {
        db::Statement st = m_shared->prepare(
            u"select \"Poradi\", \"UcetMD\", \"UcetD\", \"Celkem\", \"Druh\", \"Text\" from %1 where \"DoklRada\" = ? "
            "and \"DoklCislo\" = ? order by \"Poradi\""_s.arg(
                db::quoteIdentifier(m_shared->requireTable(u"CDENIK.DB"_s))));
        st.bind(1, rada);
        st.bind(2, cislo);
        QStringList out;
        while (st.next())
            out << u"%1 %2/%3 %4 %5 %6"_s.arg(st.integer(0))
                       .arg(st.text(1), st.text(2))
                       .arg(st.real(3), 0, 'f', 2)
                       .arg(st.text(4), st.text(5));
        return out;
    }
    // The turnovers of accounts, kinds and columns.
    QStringList Turnovers()
    {
        QStringList out;
        for (const auto& [table, key, values] : std::vector<std::tuple<QString, QString, QStringList>>{
                 {u"LROZVRH.DB"_s, u"Ucet"_s, {u"ObratMD"_s, u"ObratD"_s}},
                 {u"LDRUHY.DB"_s, u"Druh"_s, {u"Obrat"_s}},
                 {u"LSLOUPCE.DB"_s, u"Sloupec"_s, {u"Obrat"_s}}}) {
            db::SqlBuilder q;
            q.raw(u"select "_s).ident(key);
            for (const QString& v : values)
                q.raw(u", "_s).ident(v);
            q.raw(u" from "_s).ident(m_shared->requireTable(table));
            q.append(db::SqlBuilder::orderBy({key}, {false}));
            db::Statement st = m_shared->prepare(q);
            while (st.next()) {
                QString line = table + u" "_s + st.text(0);
                for (int i = 1; i <= values.size(); ++i)
                    line += u" "_s + QString::number(st.real(i), 'f', 2);
                out << line;
            }
        }
        return out;
    }
    QString Uctovano(bool received, const QString& cislo)
    {
        return Value(received ? u"SPFH.DB"_s : u"SVFH.DB"_s, u"Uctovano"_s, {u"DoklSRada"_s, u"DoklSCislo"_s},
                     {Rada(received), cislo})
            .toString();
    }
    void SetKindDebit(const QString& druh, const QString& ucet)
    {
        m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"LDRUHY.DB"_s), {u"UcetMD"_s}, {ucet},
                                              db::SqlBuilder::equals({u"Druh"_s}, {druh})));
    }
    // The maintenance of the module with re-posting; its protocol.
    QStringList Repost(bool repost = true, const QString& cancelIn = {}, int cancelAfter = 1)
    {
        ProtocolItem item;
        item.Options.ModuleS = true;
        item.Options.Repost = repost;
        item.CancelIn = cancelIn;
        item.CancelAfter = cancelAfter;
        admin::SetCurrentUdrzbaItem(&item);
        S().RunMaintenance();
        admin::SetCurrentUdrzbaItem(nullptr);
        return item.Protocol;
    }
    void ResetTurnovers()
    {
        for (const auto& [table, fields] :
             std::vector<std::pair<QString, QStringList>>{{u"LROZVRH.DB"_s, {u"ObratMD"_s, u"ObratD"_s}},
                                                          {u"LDRUHY.DB"_s, {u"Obrat"_s}},
                                                          {u"LSLOUPCE.DB"_s, {u"Obrat"_s}}})
            m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(table), fields,
                                                  QVariantList(fields.size(), QVariant(0.0))));
    }
    // A clean slate of invoices, journal and turnovers between cases.
    void ClearInvoices()
    {
        for (const char* t : {"CDENIK.DB", "SPFH.DB", "SPFP.DB", "SVFH.DB", "SVFP.DB", "CPZ.DB", "CPZZ.DB"})
            m_shared->exec(
                u"delete from %1"_s.arg(db::quoteIdentifier(m_shared->requireTable(QString::fromLatin1(t)))));
        ResetTurnovers();
        Header(true).Refresh();
        Header(false).Refresh();
    }
    qint64 Count(const QString& table)
    {
        return m_shared->scalar(u"select count(*) from %1"_s.arg(db::quoteIdentifier(m_shared->requireTable(table))))
            .toLongLong();
    }
    void DeleteJournal()
    {
        m_shared->exec(u"delete from %1"_s.arg(db::quoteIdentifier(m_shared->requireTable(u"CDENIK.DB"_s))));
    }

    std::unique_ptr<db::Database> m_general;
    std::unique_ptr<data::TBoFirma> m_firma;
    std::unique_ptr<documents::TdmC> m_documents;
    PostingBoxes m_boxes;
    TMsgBoxHandler* m_previousBoxes = nullptr;
};

PELORN_DATA_BOTH_ENGINES(InvoicePosting);

// The worked example of a received invoice without items: the main call
// with the rounding taken out, the rounding line on the rounding kind's
// account; with that account equal to the invoice's, no rounding line.
// Saved, then re-posted by the maintenance from an empty journal: the same
// journal, and the turnovers the save moved equal a recount.
TEST_P(InvoicePosting, HeaderOnlyReceivedWorkedExample)
{
    struct Case {
        QString roundingDebit;
        QStringList lines;
    };
    const Case cases[] = {
        {u"548000"_s,
         {u"0 501000/321000 1100.30 NK Nákup"_s, u"1 343100/321000 190.00 NK DPH Nákup"_s,
          u"2 343200/321000 9.03 NK DPH Nákup"_s, u"3 548000/321000 -0.33 ZR Nákup, Zaokrouhlení"_s}},
        {u"501000"_s,
         {u"0 501000/321000 1099.97 NK Nákup"_s, u"1 343100/321000 190.00 NK DPH Nákup"_s,
          u"2 343200/321000 9.03 NK DPH Nákup"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.roundingDebit.toStdString());
        ClearInvoices();
        SetKindDebit(u"ZR"_s, c.roundingDebit);
        NewHeader(true, u"0001"_s);
        SetAmounts(true, 1000.00, 190.00, 100.30, 9.03, -0.33, 1299.00);
        Header(true).Post();
        EXPECT_EQ(J(Lines(u"FP"_s, u"0001"_s)), J(c.lines));
        EXPECT_EQ(Uctovano(true, u"0001"_s), u"A"_s);
        const QStringList journal = Journal();
        const QStringList turnovers = Turnovers();
        DeleteJournal();
        const QStringList protocol = Repost();
        EXPECT_EQ(J(Journal()), J(journal)) << protocol.join(u'\n').toStdString();
        EXPECT_EQ(J(Turnovers()), J(turnovers));
    }
}

// The worked example of a received invoice with items: the four grouped
// rows folded into three, the header's VAT once on the first row, the
// advance with its rate negative, the advance without rate and the text
// item left out, the rounding on its own line 9 or taken into the row of
// the rounding accounts. The maintenance gives the same journal.
TEST_P(InvoicePosting, ItemsReceivedWorkedExample)
{
    struct Case {
        QString roundingDebit;
        QStringList lines;
    };
    const Case cases[] = {
        {u"548000"_s,
         {u"0 501100/321000 1200.00 K1 Materiál, Text PF L"_s, u"1 343100/321000 228.00 K1 DPH Materiál, Text PF L"_s,
          u"2 343200/321000 18.00 K1 DPH Materiál, Text PF L"_s, u"3 501200/321000 500.00 K2 Materiál, Text PF L"_s,
          u"6 504300/321000 -300.00 K3 Materiál, Text PF Z"_s, u"9 548000/321000 -0.20 ZR Zaokrouhlení"_s}},
        {u"501200"_s,
         {u"0 501100/321000 1200.00 K1 Materiál, Text PF L"_s, u"1 343100/321000 228.00 K1 DPH Materiál, Text PF L"_s,
          u"2 343200/321000 18.00 K1 DPH Materiál, Text PF L"_s, u"3 501200/321000 499.80 K2 Materiál, Text PF L"_s,
          u"6 504300/321000 -300.00 K3 Materiál, Text PF Z"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.roundingDebit.toStdString());
        ClearInvoices();
        SetKindDebit(u"ZR"_s, c.roundingDebit);
        WorkedItemsExample();
        Header(true).Post();
        EXPECT_EQ(J(Lines(u"FP"_s, u"0002"_s)), J(c.lines)) << m_boxes.shown.join(u'\n').toStdString();
        const QStringList journal = Journal();
        const QStringList turnovers = Turnovers();
        DeleteJournal();
        Repost();
        EXPECT_EQ(J(Journal()), J(journal));
        EXPECT_EQ(J(Turnovers()), J(turnovers));
    }
}

}  // namespace

namespace {

// The posting decision by posting mode, posted state and document type on
// a received invoice without items that was saved posted (FP0001): what
// the save leaves in the journal and in Uctovano.
TEST_P(InvoicePosting, PostingDecision)
{
    struct Case {
        const char* name;
        std::function<void(TFTable&)> change;  // on the header in edit
        std::deque<int> answers;
        QString uctovano;
        int linesUnder0001;
        bool handTextKept;
        int linesUnder0005 = 0;
    };
    const auto setMode = [](const QString& mode) {
        return [mode](TFTable& h) { F(h, u"ZpusobUctovani"_s)->SetAsString(mode); };
    };
    const auto markR = [](TFTable& h) { F(h, u"Uctovano"_s)->SetAsString(u"R"_s); };
    const Case cases[] = {
        {"A stays A", [](TFTable&) {}, {}, u"A"_s, 4, false},
        {"R, Yes re-posts", markR, {IDYES}, u"A"_s, 4, false},
        {"R, No keeps", markR, {IDNO}, u"R"_s, 4, true},
        {"A to N removes", setMode(u"N"_s), {}, u"N"_s, 0, false},
        {"A to P with R, No keeps",
         [&](TFTable& h) {
             markR(h);
             setMode(u"P"_s)(h);
         },
         {IDNO},
         u"R"_s,
         4,
         true},
        {"renumbered", [](TFTable& h) { F(h, u"DokladS"_s)->SetAsString(u"FP0005"_s); }, {}, u"A"_s, 0, false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearInvoices();
        NewHeader(true, u"0001"_s);
        SetAmounts(true, 1000.00, 190.00, 100.30, 9.03, -0.33, 1299.00);
        Header(true).Post();
        ASSERT_EQ(Lines(u"FP"_s, u"0001"_s).size(), 4);
        // A hand change of the journal's text shows whether the lines stayed.
        m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"CDENIK.DB"_s), {u"Text"_s}, {u"Ručně"_s},
                                              db::SqlBuilder::equals({u"Poradi"_s}, {0})));
        TFTable& h = Header(true);
        h.Edit();
        c.change(h);
        m_boxes.answers = c.answers;
        h.Post();
        const QStringList lines = Lines(u"FP"_s, u"0001"_s);
        EXPECT_EQ(lines.size(), c.linesUnder0001);
        EXPECT_EQ(!lines.isEmpty() && lines.first().endsWith(u"Ručně"_s), c.handTextKept) << J(lines);
        EXPECT_EQ(Lines(u"FP"_s, u"0005"_s).size(), c.linesUnder0005);
        EXPECT_EQ(Uctovano(true, c.linesUnder0005 ? u"0005"_s : u"0001"_s), c.uctovano);
        EXPECT_TRUE(m_boxes.answers.empty());
    }
    // Not posted before and after, and the types never posted.
    struct Untouched {
        const char* name;
        QString mode, typ;
    };
    for (const Untouched& c : {Untouched{"mode N", u"N"_s, u"F"_s}, Untouched{"proforma", u"A"_s, u"P"_s},
                               Untouched{"advance", u"A"_s, u"Z"_s}}) {
        SCOPED_TRACE(c.name);
        ClearInvoices();
        NewHeader(true, u"0001"_s);
        SetAmounts(true, 1000.00, 190.00, 100.30, 9.03, -0.33, 1299.00);
        F(Header(true), u"ZpusobUctovani"_s)->SetAsString(c.mode);
        F(Header(true), u"TypDokladu"_s)->SetAsString(c.typ);
        Header(true).Post();
        EXPECT_TRUE(Lines(u"FP"_s, u"0001"_s).isEmpty());
        EXPECT_EQ(Uctovano(true, u"0001"_s), u"N"_s);
    }
}

// A failure in the journal's unit of the save refuses the save with the
// journal's table and the reason, asks nothing, and leaves journal,
// turnovers, the header, its receivable and the stored rows as before and
// the header in edit; once the journal can be written, the same save posts.
TEST_P(InvoicePosting, FailingPostingIsOneUnitWithTheSave)
{
    ClearInvoices();
    NewHeader(true, u"0001"_s);
    SetAmounts(true, 1000.00, 190.00, 100.30, 9.03, -0.33, 1299.00);
    Header(true).Post();
    const QStringList journal = Journal(), turnovers = Turnovers();
    const QStringList header = Row(u"SPFH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"FP"_s, u"0001"_s});
    const QStringList pz = Row(u"CPZ.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"FP"_s, u"0001"_s});
    TFTable& h = Header(true);
    h.Edit();
    F(h, u"Text"_s)->SetAsString(u"Změna"_s);
    documents::TdmC::SetBetweenJournalAndTurnoversHook([] { throw std::runtime_error("Zápis selhal."); });
    m_boxes.shown.clear();
    try {
        h.Post();
        ADD_FAILURE() << "the invoice was stored without its journal lines";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Code(), data::kRefusalRelatedNotUpdated);
        EXPECT_TRUE(e.Refusal().Message().startsWith(u"Nelze aktualizovat údaje v tabulce "_s))
            << e.Refusal().Message().toStdString();
        EXPECT_TRUE(e.Refusal().Message().endsWith(u"Zápis selhal."_s)) << e.Refusal().Message().toStdString();
    }
    documents::TdmC::SetBetweenJournalAndTurnoversHook({});
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'\n').toStdString();
    EXPECT_EQ(Uctovano(true, u"0001"_s), u"A"_s);
    EXPECT_EQ(J(Journal()), J(journal));
    EXPECT_EQ(J(Turnovers()), J(turnovers));
    EXPECT_EQ(Row(u"SPFH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"FP"_s, u"0001"_s}), header);
    EXPECT_EQ(Row(u"CPZ.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"FP"_s, u"0001"_s}), pz);
    EXPECT_EQ(h.State(), dataset::TDataSetState::dsEdit);
    EXPECT_EQ(F(h, u"Text"_s)->AsString(), u"Změna"_s);

    h.Post();
    EXPECT_EQ(Uctovano(true, u"0001"_s), u"A"_s);
    EXPECT_FALSE(Lines(u"FP"_s, u"0001"_s).isEmpty());
    EXPECT_EQ(h.State(), dataset::TDataSetState::dsBrowse);
}

// Items without the accounts the posting needs refuse the save with the
// message and store nothing; the check passes an item with neither kind
// nor accounts.
TEST_P(InvoicePosting, ItemAccountsAreChecked)
{
    struct Case {
        const char* name;
        Item item;
        bool passes;
    };
    const Case cases[] = {
        {"kind without credit account", {u"501100"_s, QString(), u"K1"_s, u"L"_s, u"Z"_s, 100.0, 19.0, 19.0}, false},
        {"kind without debit account", {QString(), u"321000"_s, u"K1"_s, u"L"_s, u"Z"_s, 100.0, 19.0, 19.0}, false},
        {"neither kind nor accounts", {QString(), QString(), QString(), u"L"_s, u"Z"_s, 100.0, 19.0, 19.0}, true},
        {"kind and accounts", {u"501100"_s, u"321000"_s, u"K1"_s, u"L"_s, u"Z"_s, 100.0, 19.0, 19.0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearInvoices();
        AddItem(true, u"0003"_s, 1, c.item);
        NewHeader(true, u"0003"_s);
        SetAmounts(true, 100.00, 19.00, 0, 0, 0, 119.00);
        F(Header(true), u"PocetPolozek"_s)->SetAsInteger(1);
        F(Header(true), u"DPHzJ"_s)->SetAsFloat(19.00);
        QString refusal;
        try {
            Header(true).Post();
        } catch (const dataset::ERefused& e) {
            refusal = e.Refusal().Message();
        }
        EXPECT_EQ(S().CheckFaktItemAccounts(u"PF"_s), c.passes);
        EXPECT_TRUE(S().CheckFaktItemAccounts(u"XY"_s));
        if (c.passes) {
            EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
            EXPECT_EQ(Uctovano(true, u"0003"_s), u"A"_s);
        } else {
            EXPECT_EQ(refusal,
                      u"V položkách dokladu nejsou vyplněny všechny účty potřebné pro zaúčtování. Nastavte je."_s);
            EXPECT_EQ(Count(u"SPFH.DB"_s), 0);
            EXPECT_TRUE(Journal().isEmpty());
            Header(true).Cancel();
        }
    }
}

// The year-end removal takes every line of the invoice off with its
// turnovers; an invoice never posted unposts without a failure.
TEST_P(InvoicePosting, UnpostRemovesLinesAndTurnovers)
{
    ClearInvoices();
    const QStringList before = Turnovers();
    NewHeader(true, u"0001"_s);
    SetAmounts(true, 1000.00, 190.00, 100.30, 9.03, -0.33, 1299.00);
    Header(true).Post();
    ASSERT_EQ(Lines(u"FP"_s, u"0001"_s).size(), 4);
    EXPECT_TRUE(S().UnpostPrijateFakt());
    EXPECT_TRUE(Lines(u"FP"_s, u"0001"_s).isEmpty());
    EXPECT_EQ(J(Turnovers()), J(before));
    EXPECT_TRUE(S().UnpostPrijateFakt());
    NewHeader(false, u"0001"_s);
    SetAmounts(false, 100.00, 19.00, 0, 0, 0, 119.00);
    F(Header(false), u"ZpusobUctovani"_s)->SetAsString(u"N"_s);
    Header(false).Post();
    EXPECT_TRUE(S().UnpostVydaneFakt());
}

// The maintenance re-posts only invoices posted automatically and not
// marked "M" or "R"; without the option (or in single-entry books) only
// the recount runs; cancelling keeps whole invoices; re-posting twice
// gives the same journal.
TEST_P(InvoicePosting, MaintenanceReposting)
{
    ClearInvoices();
    for (const char* cislo : {"0001", "0002", "0003", "0004"}) {
        NewHeader(true, QString::fromLatin1(cislo));
        SetAmounts(true, 1000.00, 190.00, 100.30, 9.03, -0.33, 1299.00);
        Header(true).Post();
    }
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SPFH.DB"_s), {u"Uctovano"_s}, {u"M"_s},
                                          db::SqlBuilder::equals({u"DoklSCislo"_s}, {u"0002"_s})));
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SPFH.DB"_s), {u"Uctovano"_s}, {u"R"_s},
                                          db::SqlBuilder::equals({u"DoklSCislo"_s}, {u"0003"_s})));
    DeleteJournal();
    // The warehouse's rebuild comes first and its closing step last.
    const QStringList warehouse = {u"Inicializace údržby skladu"_s,
                                   u"Nulování součtů blokací a rezervací a objednávek"_s,
                                   u"Nápočet blokovaných položek ve vydaných fakturách"_s,
                                   u"Nápočet položek do hlaviček skladových operací"_s,
                                   u"Generování pohybů ze skladových operací"_s,
                                   u"Přepočet skladové ceny"_s,
                                   u"Nápočet položek do hlaviček objednávek"_s};
    const QStringList closing = {u"Ukončení údržby skladu"_s};
    const QStringList recountOnly =
        warehouse + QStringList{u"Přepočet součtů u vydaných faktur"_s, u"Přepočet součtů u přijatých faktur"_s};
    EXPECT_EQ(J(Repost(false)), J(recountOnly + closing));
    EXPECT_TRUE(Journal().isEmpty());
    const QStringList protocol = Repost();
    EXPECT_EQ(J(protocol),
              J(recountOnly +
                QStringList{u"Příprava zaúčtování vydaných a přijatých faktur"_s,
                            u"Zaúčtování vydaných faktur - doklad bez položek"_s,
                            u"Zaúčtování vydaných faktur - doklad s položkami"_s,
                            u"Zaúčtování přijatých faktur - doklad bez položek"_s,
                            u"Zaúčtování přijatých faktur - doklad s položkami"_s, u"Inicializace údržby účetnictví"_s,
                            m_ledger->JournalCaption(), u"Dokončení údržby účetnictví"_s} +
                closing));
    EXPECT_EQ(Lines(u"FP"_s, u"0001"_s).size(), 4);
    EXPECT_TRUE(Lines(u"FP"_s, u"0002"_s).isEmpty());
    EXPECT_TRUE(Lines(u"FP"_s, u"0003"_s).isEmpty());
    EXPECT_EQ(Lines(u"FP"_s, u"0004"_s).size(), 4);
    const QStringList once = Journal();
    Repost();
    EXPECT_EQ(J(Journal()), J(once));
    // Cancelled after the first invoice: it is re-posted, the other one as before.
    DeleteJournal();
    S().RepostChunk = 1;
    Repost(true, u"Zaúčtování přijatých faktur - doklad bez položek"_s, 1);
    S().RepostChunk = 500;
    EXPECT_EQ(Lines(u"FP"_s, u"0001"_s).size(), 4);
    EXPECT_TRUE(Lines(u"FP"_s, u"0004"_s).isEmpty());
    // Single-entry books: only the recount.
    SetVariant(warehouse::test::TFirmaVariant::SingleEntry);
    EXPECT_EQ(J(Repost()), J(recountOnly + closing));
}

// An invoice whose new lines the journal refuses is named among the step's
// critical errors and keeps the lines it had; the others of its chunk are
// posted anew.
TEST_P(InvoicePosting, BatchPostingRecordsAnInvoiceTheJournalRefuses)
{
    ClearInvoices();
    for (const char* cislo : {"0001", "0002", "0003"}) {
        NewHeader(true, QString::fromLatin1(cislo));
        SetAmounts(true, 1000.00, 190.00, 100.30, 9.03, -0.33, 1299.00);
        Header(true).Post();
    }
    const QStringList before = Lines(u"FP"_s, u"0002"_s);
    ASSERT_EQ(before.size(), 4);
    // FP0001 has lines only when the re-posting writes them.
    m_shared->exec(
        db::SqlBuilder::remove(m_shared->requireTable(u"CDENIK.DB"_s),
                               db::SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s}, {u"FP"_s, u"0001"_s})));
    ASSERT_TRUE(Lines(u"FP"_s, u"0001"_s).isEmpty());
    const QString journal = m_shared->requireTable(u"CDENIK.DB"_s);
    if (Server()) {
        m_shared->exec(
            u"create function journal_refuse() returns trigger language plpgsql as $$ begin "
            u"if new.\"DoklCislo\" = '0002' then raise exception 'refused'; end if; return new; end $$"_s);
        m_shared->exec(
            u"create trigger journal_refuse before insert on \"%1\" for each row "
            u"execute function journal_refuse()"_s.arg(journal));
    } else {
        m_shared->exec(
            u"create trigger journal_refuse before insert on \"%1\" when new.\"DoklCislo\" = '0002' "
            u"begin select raise(abort, 'refused'); end"_s.arg(journal));
    }
    const QStringList protocol = Repost();
    if (Server()) {
        m_shared->exec(u"drop trigger journal_refuse on \"%1\""_s.arg(journal));
        m_shared->exec(u"drop function journal_refuse()"_s);
    } else {
        m_shared->exec(u"drop trigger journal_refuse"_s);
    }
    const QStringList refused = protocol.filter(u"chyba zaúčtování"_s);
    ASSERT_EQ(refused.size(), 1) << J(protocol);
    EXPECT_TRUE(refused.first().startsWith(
        u"Zaúčtování přijatých faktur - doklad bez položek: Přijaté faktury chyba zaúčtování FP0002: "_s))
        << refused.first().toStdString();
    EXPECT_EQ(Lines(u"FP"_s, u"0001"_s).size(), 4);
    EXPECT_EQ(Lines(u"FP"_s, u"0002"_s), before);
    EXPECT_EQ(Lines(u"FP"_s, u"0003"_s).size(), 4);
}

// Items whose invoice is gone cannot be posted: the re-posting names them
// among its critical errors and posts the other invoices.
TEST_P(InvoicePosting, BatchPostingNamesItemsWithoutTheirInvoice)
{
    ClearInvoices();
    NewHeader(true, u"0001"_s);
    SetAmounts(true, 1000.00, 190.00, 100.30, 9.03, -0.33, 1299.00);
    Header(true).Post();
    DeleteJournal();
    const QStringList item = {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Text"_s, u"ZakladDPH"_s};
    Insert(u"SPFP.DB"_s, item, {u"FP"_s, u"0099"_s, 1, u"Bez hlavičky"_s, 100.0});
    Insert(u"SVFP.DB"_s, item, {u"FV"_s, u"0098"_s, 1, u"Bez hlavičky"_s, 100.0});
    const QStringList protocol = Repost();
    EXPECT_EQ(protocol.filter(u"chyba nalezení hlavičky"_s),
              (QStringList{u"Zaúčtování vydaných faktur - doklad s položkami: Vydané faktury chyba nalezení hlavičky "
                           u"faktury FV0098"_s,
                           u"Zaúčtování přijatých faktur - doklad s položkami: Přijaté faktury chyba nalezení "
                           u"hlavičky přijaté faktury FP0099"_s}))
        << J(protocol);
    EXPECT_EQ(Lines(u"FP"_s, u"0001"_s).size(), 4);
}

}  // namespace

namespace {

// The recount steps: every item repaired (line total, rate class, VAT and
// base) before it is summed, the header's recapitulation and totals from
// the repaired items, a header without items carrying its amounts in the
// J fields; a failing invoice named under the step's critical errors and
// left as it was; recounting twice changes nothing.
// A recount writes again only the items whose values change: once the
// items hold their recounted values a second recount leaves every item row
// as it was written (the row's version on the server; the updates of the
// item table counted by a trigger of this connection on a file).
TEST_P(InvoicePosting, RecountWritesOnlyItemsThatChange)
{
    ClearInvoices();
    Insert(u"SPFH.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"DatumDPH"_s, u"Mena"_s, u"SazbaDPHz"_s, u"SazbaDPHs"_s,
            u"CenySDPH"_s, u"PocetPolozek"_s, u"Kurz"_s, u"KurzMn"_s},
           {u"FP"_s, u"0001"_s, u"FP0001"_s, QDate(2008, 3, 15), u"CZK"_s, 19.0, 9.0, false, 4, 0.0, 1.0});
    for (int klic = 1; klic <= 4; ++klic)
        Insert(u"SPFP.DB"_s,
               {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Mnozstvi"_s, u"JednCena"_s, u"SazbaDPH"_s, u"ZakladDPH"_s,
                u"CelkemDPH"_s, u"Zaloha"_s, u"ZpracovatDPH"_s},
               {u"FP"_s, u"0001"_s, klic, double(klic), 10.0 * klic, klic % 2 ? 19.0 : 9.0, 0.0, 0.0, false, false});
    const QString items = m_shared->requireTable(u"SPFP.DB"_s);
    if (!Server()) {
        m_shared->exec(u"create temp table item_updates (klic integer)"_s);
        m_shared->exec(
            u"create temp trigger item_updated after update on main.%1 begin insert into item_updates "
            u"values (new.%2); end"_s.arg(db::quoteIdentifier(items), db::quoteIdentifier(u"Klic"_s)));
    }
    // Per item, what tells that it was written.
    const auto writes = [&] {
        QStringList marks;
        for (int klic = 1; klic <= 4; ++klic) {
            db::SqlBuilder q;
            if (Server())
                q.raw(u"select xmin::text from "_s)
                    .ident(items)
                    .where(db::SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s},
                                                  {u"FP"_s, u"0001"_s, klic}));
            else
                q.raw(u"select count(*) from item_updates where klic = "_s).value(klic);
            marks << m_shared->scalar(q).toString();
        }
        return marks;
    };
    const auto itemValue = [&](int klic, const QString& field) {
        return Value(u"SPFP.DB"_s, field, {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s}, {u"FP"_s, u"0001"_s, klic});
    };
    Repost(false);
    EXPECT_DOUBLE_EQ(itemValue(3, u"ZakladDPH"_s).toDouble(), 90.0);
    const double vat2 = itemValue(2, u"CelkemDPH"_s).toDouble();
    ASSERT_NE(vat2, 0.0);
    const QStringList repaired = writes();
    Repost(false);
    EXPECT_EQ(writes(), repaired);
    // An item damaged since is written again, the others are not.
    m_shared->exec(db::SqlBuilder::update(
        items, {u"CelkemDPH"_s}, {vat2 + 1.0},
        db::SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s}, {u"FP"_s, u"0001"_s, 2})));
    const QStringList damaged = writes();
    Repost(false);
    const QStringList after = writes();
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(after.at(k) != damaged.at(k), k == 1) << "item " << k + 1;
    EXPECT_DOUBLE_EQ(itemValue(2, u"CelkemDPH"_s).toDouble(), vat2);
    if (!Server())
        m_shared->exec(u"drop trigger item_updated"_s);
}

TEST_P(InvoicePosting, RecountFromItems)
{
    ClearInvoices();
    const QStringList headerFields = {
        u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s,      u"DatumDPH"_s, u"Mena"_s,  u"SazbaDPHz"_s,
        u"SazbaDPHs"_s, u"CenySDPH"_s,   u"PocetPolozek"_s, u"ZaklDPHz"_s, u"DPHz"_s,  u"ZaklDPHs"_s,
        u"DPHs"_s,      u"BezDane"_s,    u"Zaokrouhleni"_s, u"Kurz"_s,     u"KurzMn"_s};
    const QDate date(2008, 3, 15);
    const auto header = [&](const QString& cislo, const QVariant& datumDPH, int pocet) {
        Insert(u"SPFH.DB"_s, headerFields,
               {u"FP"_s, cislo, u"FP"_s + cislo, datumDPH, u"CZK"_s, 19.0, 9.0, false, pocet, 10.0, 1.9, 20.0, 1.8, 5.0,
                0.0, 0.0, 1.0});
    };
    const auto item = [&](const QString& cislo, int klic, double price, double quantity, const QVariant& rate,
                          double storedBase, double storedVat) {
        Insert(u"SPFP.DB"_s,
               {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Mnozstvi"_s, u"JednCena"_s, u"SazbaDPH"_s, u"ZakladDPH"_s,
                u"CelkemDPH"_s, u"Zaloha"_s, u"ZpracovatDPH"_s},
               {u"FP"_s, cislo, klic, quantity, price, rate, storedBase, storedVat, false, false});
    };
    header(u"0001"_s, date, 0);  // without items
    header(u"0002"_s, date, 5);  // items counted but gone
    header(u"0003"_s, date, 3);  // a stale item, a rate 0 and one without rate
    item(u"0003"_s, 1, 100.0, 2.0, 19.0, 150.0, 28.5);
    item(u"0003"_s, 2, 40.0, 1.0, 0.0, 40.0, 0.0);
    item(u"0003"_s, 3, 7.0, 1.0, QVariant(), 7.0, 0.0);
    header(u"0004"_s, QVariant(), 1);  // no VAT date
    item(u"0004"_s, 1, 100.0, 1.0, 19.0, 100.0, 19.0);
    header(u"0009"_s, date, 1);  // an item at a rate the header does not have
    item(u"0009"_s, 1, 100.0, 1.0, 22.0, 100.0, 22.0);
    const QStringList failing = Row(u"SPFH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"FP"_s, u"0009"_s});
    const QStringList protocol = Repost(false);
    const auto v = [&](const QString& cislo, const QString& field) {
        return Value(u"SPFH.DB"_s, field, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"FP"_s, cislo});
    };
    const auto i = [&](const QString& cislo, int klic, const QString& field) {
        return Value(u"SPFP.DB"_s, field, {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s}, {u"FP"_s, cislo, klic});
    };
    struct Expect {
        QString cislo, field;
        QVariant value;
    };
    const Expect expects[] = {
        {u"0001"_s, u"ZakladDPHzJ"_s, 10.0}, {u"0001"_s, u"DPHsJ"_s, 1.8},           {u"0001"_s, u"BezDaneJ"_s, 5.0},
        {u"0002"_s, u"PocetPolozek"_s, 0},   {u"0002"_s, u"ZaklDPHz"_s, 0.0},        {u"0002"_s, u"ZakladDPHzJ"_s, 0.0},
        {u"0003"_s, u"ZaklDPHz"_s, 200.0},   {u"0003"_s, u"DPHz"_s, 38.0},           {u"0003"_s, u"BezDane"_s, 40.0},
        {u"0003"_s, u"CelkemBezOzn"_s, 7.0}, {u"0003"_s, u"CelkemVlastni"_s, 285.0}, {u"0003"_s, u"PocetPolozek"_s, 3},
    };
    for (const Expect& e : expects)
        EXPECT_EQ(v(e.cislo, e.field).toString(), e.value.toString())
            << e.cislo.toStdString() << " " << e.field.toStdString();
    EXPECT_EQ(i(u"0003"_s, 1, u"ZakladDPH"_s).toDouble(), 200.0);
    EXPECT_EQ(i(u"0003"_s, 1, u"CelkemDPH"_s).toDouble(), 38.0);
    EXPECT_EQ(i(u"0003"_s, 1, u"TypSazby"_s).toString(), u"Z"_s);
    EXPECT_EQ(i(u"0003"_s, 2, u"TypSazby"_s).toString(), u"0"_s);
    EXPECT_TRUE(i(u"0004"_s, 1, u"TypSazby"_s).isNull());
    EXPECT_EQ(Row(u"SPFH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"FP"_s, u"0009"_s}), failing);
    const QString critical =
        u"Přepočet součtů u přijatých faktur: Neprovedla se aktualizace hlavičky z položek pro "
        "doklad FP0009"_s;
    EXPECT_EQ(protocol.filter(critical).size(), 1) << J(protocol);
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << J(m_boxes.shown);
    // Twice: the same headers.
    QStringList once;
    for (const char* cislo : {"0001", "0002", "0003", "0004"})
        once << Row(u"SPFH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"FP"_s, QString::fromLatin1(cislo)});
    Repost(false);
    QStringList twice;
    for (const char* cislo : {"0001", "0002", "0003", "0004"})
        twice << Row(u"SPFH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"FP"_s, QString::fromLatin1(cislo)});
    EXPECT_EQ(J(twice), J(once));
}

// A saved issued invoice with one item at each rate, edited in its
// header: after every change of the price mode, the VAT rounding or the
// VAT date and the save, the stored items, the header's recapitulation and
// total, its receivable and its journal lines agree, read by plain SQL.
// A VAT date whose reduced rate no item has is refused and stores nothing.
TEST_P(InvoicePosting, HeaderChangeRepricesItemsWithTheSave)
{
    struct Case {
        const char* name;
        bool pricesWithVat;     // of the saved invoice
        double price1, price2;  // at 19 % and at 9 %
        std::function<void(TFTable&)> change;
        double base1, vat1, base2, vat2;  // the items after the save
    };
    const Case cases[] = {
        {"prices with VAT unticked", true, 1000.0, 500.0, [](TFTable& h) { F(h, u"CenySDPH"_s)->SetAsBoolean(false); },
         1000.0, 190.0, 500.0, 45.0},
        {"prices with VAT ticked", false, 1000.0, 500.0, [](TFTable& h) { F(h, u"CenySDPH"_s)->SetAsBoolean(true); },
         840.30, 159.70, 458.70, 41.30},
        {"VAT rounded up to tenths", false, 1000.0, 1001.0,
         [](TFTable& h) { F(h, u"ZaokrDPHUp"_s)->SetAsBoolean(true); }, 1000.0, 190.0, 1001.0, 90.10},
        {"VAT date moved within the rates", true, 1000.0, 500.0,
         [](TFTable& h) {
             F(h, u"DatumDPH"_s)->SetValue(QDate(2008, 4, 20));
             F(h, u"CenySDPH"_s)->SetAsBoolean(false);
         },
         1000.0, 190.0, 500.0, 45.0},
    };
    const QStringList key = {u"DoklSRada"_s, u"DoklSCislo"_s};
    const QVariantList keyValues = {u"FV"_s, u"0001"_s};
    const auto sum = [&](const QString& table, const QString& field, const QString& condition = {}) {
        db::Statement st = m_shared->prepare(
            u"select coalesce(sum(%1), 0) from %2 where \"DoklSRada\" = ? and "
            "\"DoklSCislo\" = ?%3"_s.arg(db::quoteIdentifier(field), db::quoteIdentifier(m_shared->requireTable(table)),
                                         condition));
        st.bind(1, u"FV"_s);
        st.bind(2, u"0001"_s);
        EXPECT_TRUE(st.next());
        return std::round(st.real(0) * 100) / 100;
    };
    const auto journal = [&](const QString& condition = {}) {
        db::Statement st = m_shared->prepare(
            u"select coalesce(sum(\"Celkem\"), 0) from %1 where \"DoklRada\" = ? "
            "and \"DoklCislo\" = ?%2"_s.arg(db::quoteIdentifier(m_shared->requireTable(u"CDENIK.DB"_s)), condition));
        st.bind(1, u"FV"_s);
        st.bind(2, u"0001"_s);
        EXPECT_TRUE(st.next());
        return std::round(st.real(0) * 100) / 100;
    };
    const auto item = [&](int klic, const QString& field) {
        return Value(u"SVFP.DB"_s, field, {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s}, {u"FV"_s, u"0001"_s, klic})
            .toDouble();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearInvoices();
        const double vat1 = c.pricesWithVat ? std::round(c.price1 * 0.1597 * 100) / 100 : c.price1 * 0.19;
        const double vat2 = c.pricesWithVat ? std::round(c.price2 * 0.0826 * 100) / 100 : c.price2 * 0.09;
        const double base1 = c.pricesWithVat ? c.price1 - vat1 : c.price1;
        const double base2 = c.pricesWithVat ? c.price2 - vat2 : c.price2;
        int klic = 0;
        for (const auto& [price, rate, base, vat, ucet, typ] :
             {std::tuple{c.price1, 19.0, base1, vat1, u"601000"_s, u"Z"_s},
              std::tuple{c.price2, 9.0, base2, vat2, u"602000"_s, u"S"_s}})
            Insert(u"SVFP.DB"_s,
                   {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Text"_s, u"Mnozstvi"_s, u"JednCena"_s, u"SazbaDPH"_s,
                    u"ZakladDPH"_s, u"CelkemDPH"_s, u"Zaloha"_s, u"UcetMD"_s, u"UcetDal"_s, u"Druh"_s, u"TypPolozky"_s,
                    u"TypSazby"_s, u"TypDPH"_s, u"ZpracovatDPH"_s},
                   {u"FV"_s, u"0001"_s, ++klic, u"Položka"_s, 1.0, price, rate, base, vat, false, u"311000"_s, ucet,
                    u"PR"_s, u"L"_s, typ, u"U"_s, false});
        NewHeader(false, u"0001"_s);
        TFTable& h = Header(false);
        F(h, u"CenySDPH"_s)->SetAsBoolean(c.pricesWithVat);
        const double total = base1 + vat1 + base2 + vat2;
        SetAmounts(false, base1, vat1, base2, vat2, 0, total);
        F(h, u"PocetPolozek"_s)->SetAsInteger(2);
        F(h, u"DPHzJ"_s)->SetAsFloat(vat1);
        F(h, u"DPHsJ"_s)->SetAsFloat(vat2);
        h.Post();
        ASSERT_DOUBLE_EQ(journal(), total);
        S().taVydaneFaktP.Refresh();
        h.Edit();
        c.change(h);
        h.Post();
        // The items as the header now prices them.
        EXPECT_DOUBLE_EQ(item(1, u"ZakladDPH"_s), c.base1);
        EXPECT_DOUBLE_EQ(item(1, u"CelkemDPH"_s), c.vat1);
        EXPECT_DOUBLE_EQ(item(2, u"ZakladDPH"_s), c.base2);
        EXPECT_DOUBLE_EQ(item(2, u"CelkemDPH"_s), c.vat2);
        EXPECT_DOUBLE_EQ(F(S().taVydaneFaktP, u"ZakladDPH"_s)->AsFloat(), c.base1) << "the item table shows them";
        // The header's recapitulation and total are the items'.
        const auto header = [&](const QString& field) {
            return std::round(Value(u"SVFH.DB"_s, field, key, keyValues).toDouble() * 100) / 100;
        };
        EXPECT_DOUBLE_EQ(header(u"ZaklDPHz"_s), sum(u"SVFP.DB"_s, u"ZakladDPH"_s, u" and \"TypSazby\" = 'Z'"_s));
        EXPECT_DOUBLE_EQ(header(u"DPHz"_s), sum(u"SVFP.DB"_s, u"CelkemDPH"_s, u" and \"TypSazby\" = 'Z'"_s));
        EXPECT_DOUBLE_EQ(header(u"ZaklDPHs"_s), sum(u"SVFP.DB"_s, u"ZakladDPH"_s, u" and \"TypSazby\" = 'S'"_s));
        EXPECT_DOUBLE_EQ(header(u"DPHs"_s), sum(u"SVFP.DB"_s, u"CelkemDPH"_s, u" and \"TypSazby\" = 'S'"_s));
        const double expected = c.base1 + c.vat1 + c.base2 + c.vat2;
        EXPECT_DOUBLE_EQ(header(u"CelkemVlastni"_s), expected);
        EXPECT_DOUBLE_EQ(header(u"Celkem"_s), expected);
        // The receivable and the journal: the whole total on the customer,
        // the items' bases on the revenue accounts.
        EXPECT_DOUBLE_EQ(sum(u"CPZ.DB"_s, u"Celkem"_s), expected);
        EXPECT_DOUBLE_EQ(journal(), expected);
        EXPECT_DOUBLE_EQ(journal(u" and \"UcetD\" in ('601000', '602000')"_s), c.base1 + c.base2);
        EXPECT_DOUBLE_EQ(journal(u" and \"UcetD\" like '343%'"_s), c.vat1 + c.vat2);
    }
    // A VAT date of 2007, whose reduced rate was 5 %: the item at 9 % refuses
    // the save and items, header, receivable and journal stay as they were.
    TFTable& h = Header(false);
    const QStringList before =
        Row(u"SVFH.DB"_s, key, keyValues) + Row(u"SVFP.DB"_s, {u"DoklSRada"_s, u"Klic"_s}, {u"FV"_s, 2});
    const double journalBefore = journal();
    h.Edit();
    F(h, u"DatumDPH"_s)->SetValue(QDate(2007, 12, 15));
    F(h, u"CenySDPH"_s)->SetAsBoolean(true);
    try {
        h.Post();
        FAIL() << "stored";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Code(), u"ItemRateNotInHeader"_s);
    }
    h.Cancel();
    EXPECT_EQ(J(Row(u"SVFH.DB"_s, key, keyValues) + Row(u"SVFP.DB"_s, {u"DoklSRada"_s, u"Klic"_s}, {u"FV"_s, 2})),
              J(before));
    EXPECT_DOUBLE_EQ(journal(), journalBefore);
}

// A saved issued invoice in EUR with an item at 19 % and one without VAT.
// Its header edited by a new exchange rate (whose cascade stores the items
// at once) or by a VAT date of other VAT rates: a cancelled edit leaves the
// items, the header, the receivable and the journal as they were; a saved
// one leaves them agreeing with each other, read by plain SQL.
TEST_P(InvoicePosting, CancelledRateChangeLeavesTheInvoiceAsItWas)
{
    struct Case {
        const char* name;
        std::function<void(TFTable&)> change;
    };
    const Case cases[] = {
        {"a new exchange rate", [](TFTable& h) { F(h, u"Kurz"_s)->SetAsFloat(27.5); }},
        {"a VAT date of other rates", [](TFTable& h) { F(h, u"DatumDPH"_s)->SetValue(QDate(2007, 12, 20)); }},
    };
    Insert(u"LMENY.DB"_s, {u"Mena"_s, u"Nazev"_s, u"Kurz"_s, u"Mnozstvi"_s}, {u"EUR"_s, u"Euro"_s, 25.0, 1.0});
    SetFirma({u"PouzitCiziMeny"_s}, {true});
    m_ledger->taMeny.Refresh();
    const QStringList key = {u"DoklSRada"_s, u"DoklSCislo"_s};
    const QVariantList keyValues = {u"FV"_s, u"0001"_s};
    const QString where = u" where \"DoklSRada\" = 'FV' and \"DoklSCislo\" = '0001'"_s;
    const auto table = [&](const char* name) {
        return db::quoteIdentifier(m_shared->requireTable(QString::fromLatin1(name)));
    };
    const auto number = [&](const QString& sql) { return std::round(m_shared->scalar(sql).toDouble() * 100) / 100; };
    // The items' amounts, the header's row, its receivable's row and the journal lines.
    const auto state = [&] {
        db::Statement st = m_shared->prepare(
            u"select \"Klic\", \"JednCenaC\", \"JednCena\", \"ZakladDPH\", \"CelkemDPH\", \"CelkemDPHC\", "
            "\"SazbaDPH\", \"TypSazby\" from %1%2 order by \"Klic\""_s.arg(table("SVFP.DB"), where));
        QStringList out;
        while (st.next()) {
            QStringList row;
            for (int i = 0; i < 8; ++i)
                row << (st.isNull(i) ? u"-"_s : i == 7 ? st.text(i) : QString::number(st.real(i), 'f', 2));
            out << row.join(u'|');
        }
        return out + Row(u"SVFH.DB"_s, key, keyValues) + Row(u"CPZ.DB"_s, key, keyValues) + Lines(u"FV"_s, u"0001"_s);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearInvoices();
        for (const auto& [klic, foreign, rate, typ] :
             {std::tuple{1, 40.0, QVariant(19.0), u"Z"_s}, std::tuple{2, 20.0, QVariant(0.0), u"0"_s}})
            Insert(
                u"SVFP.DB"_s,
                {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Text"_s, u"Mnozstvi"_s, u"JednCenaC"_s, u"JednCena"_s,
                 u"SazbaDPH"_s, u"ZakladDPH"_s, u"CelkemDPH"_s, u"Zaloha"_s, u"UcetMD"_s, u"UcetDal"_s, u"Druh"_s,
                 u"TypPolozky"_s, u"TypSazby"_s, u"TypDPH"_s, u"ZpracovatDPH"_s},
                {u"FV"_s, u"0001"_s, klic, u"Položka"_s, 2.0, foreign, foreign * 25, rate, foreign * 50,
                 rate.toDouble() * foreign / 2, false, u"311000"_s, u"601000"_s, u"PR"_s, u"L"_s, typ, u"U"_s, false});
        NewHeader(false, u"0001"_s);
        TFTable& h = Header(false);
        F(h, u"Mena"_s)->SetAsString(u"EUR"_s);
        F(h, u"Kurz"_s)->SetAsFloat(25);
        SetAmounts(false, 2000, 380, 0, 0, 0, 3380);
        F(h, u"BezDane"_s)->SetAsFloat(1000);
        F(h, u"Celkem"_s)->SetAsFloat(135.2);
        F(h, u"PocetPolozek"_s)->SetAsInteger(2);
        h.Post();
        // The invoice as its header prices its items at 26.
        S().taVydaneFaktP.Refresh();
        h.Edit();
        F(h, u"Kurz"_s)->SetAsFloat(26);
        h.Post();
        const QStringList before = state();
        ASSERT_DOUBLE_EQ(number(u"select \"JednCena\" from %1%2 and \"Klic\" = 1"_s.arg(table("SVFP.DB"), where)),
                         1040.0);

        h.Edit();
        c.change(h);
        h.Cancel();
        EXPECT_EQ(J(state()), J(before));
        EXPECT_DOUBLE_EQ(F(S().taVydaneFaktP, u"JednCena"_s)->AsFloat(), 1040.0) << "the item table shows them";

        h.Edit();
        c.change(h);
        h.Post();
        // Each item's own price is its foreign price at the header's rate,
        // its base the line's amount; the header sums the items, the
        // receivable and the journal carry the header's total.
        const double kurz = number(u"select \"Kurz\" from %1%2"_s.arg(table("SVFH.DB"), where));
        EXPECT_DOUBLE_EQ(number(u"select sum(abs(\"JednCena\" - \"JednCenaC\" * %3)) from %1%2"_s.arg(
                             table("SVFP.DB"), where, QString::number(kurz))),
                         0.0);
        EXPECT_DOUBLE_EQ(number(u"select sum(abs(\"ZakladDPH\" - \"JednCena\" * \"Mnozstvi\")) from %1%2"_s.arg(
                             table("SVFP.DB"), where)),
                         0.0);
        const auto items = [&](const char* field, const char* typ) {
            return number(u"select coalesce(sum(\"%3\"), 0) from %1%2 and \"TypSazby\" = '%4'"_s.arg(
                table("SVFP.DB"), where, QString::fromLatin1(field), QString::fromLatin1(typ)));
        };
        const auto header = [&](const char* field) {
            return number(u"select \"%3\" from %1%2"_s.arg(table("SVFH.DB"), where, QString::fromLatin1(field)));
        };
        EXPECT_DOUBLE_EQ(header("ZaklDPHz"), items("ZakladDPH", "Z"));
        EXPECT_DOUBLE_EQ(header("DPHz"), items("CelkemDPH", "Z"));
        EXPECT_DOUBLE_EQ(header("BezDane"), items("ZakladDPH", "0"));
        EXPECT_DOUBLE_EQ(header("ZaklDPHz"), 40 * 2 * kurz);
        const double total = header("CelkemVlastni");
        EXPECT_DOUBLE_EQ(total, header("ZaklDPHz") + header("DPHz") + header("BezDane") + header("Zaokrouhleni"));
        for (const char* field : {"CelkemVlastni", "Celkem"})
            EXPECT_DOUBLE_EQ(
                number(u"select \"%3\" from %1%2"_s.arg(table("CPZ.DB"), where, QString::fromLatin1(field))),
                header(field))
                << field;
        EXPECT_DOUBLE_EQ(
            number(u"select sum(\"Celkem\") from %1 where \"DoklRada\" = 'FV' and \"DoklCislo\" = '0001'"_s.arg(
                table("CDENIK.DB"))),
            total);
    }
}

}  // namespace

namespace {

// Interactive equals batch: seeded invoices of both kinds (with and
// without items; mixed accounts, kinds, item types, VAT types and rates;
// advances with and without rate; summary documents; roundings; cash
// payments before and after 1 September 2008) saved through the module,
// then re-posted by the maintenance's posting steps from an empty journal:
// the same journal, and the turnovers the saves moved equal a recount from
// it.
TEST_P(InvoicePosting, SaveAndMaintenancePostAlike)
{
    for (const quint32 seed : {11u, 2008u, 46u}) {
        SCOPED_TRACE(seed);
        ClearInvoices();
        QRandomGenerator rnd(seed);
        const auto pick = [&rnd](const QStringList& from) { return from.at(int(rnd.bounded(quint32(from.size())))); };
        const auto amount = [&rnd](int max) { return double(rnd.bounded(quint32(max * 100))) / 100.0 + 0.01; };
        QStringList described;
        for (int n = 1; n <= 12; ++n) {
            const bool received = rnd.bounded(2u) == 0;
            const QString cislo = QString::number(n).rightJustified(4, u'0');
            const int count = int(rnd.bounded(5u));
            double zaklZ = 0, zaklS = 0, dphz = 0, dphs = 0, bez = 0;
            QString description = u"%1 %2 items %3:"_s.arg(received ? u"PF"_s : u"VF"_s, cislo).arg(count);
            for (int k = 1; k <= count; ++k) {
                Item i;
                const QString debit =
                    received ? pick({u"501000"_s, u"501100"_s, u"501200"_s, u"548000"_s}) : u"311000"_s;
                const QString credit = received ? u"321000"_s : pick({u"601000"_s, u"602000"_s, u"648000"_s});
                const bool noAccounts = rnd.bounded(8u) == 0;
                i.UcetMD = noAccounts ? QString() : debit;
                i.UcetDal = noAccounts ? QString() : credit;
                i.Druh = noAccounts ? QString() : pick({u"K1"_s, u"K2"_s, u"K3"_s});
                i.TypPolozky = pick({u"L"_s, u"Z"_s, u"S"_s, QString()});
                i.TypDPH = received ? pick({u"T"_s, u"T"_s, u"U"_s}) : pick({u"U"_s, u"U"_s, u"T"_s});
                const int rate = int(rnd.bounded(4u));
                i.Sazba = rate == 0   ? std::optional<double>(19.0)
                          : rate == 1 ? std::optional<double>(9.0)
                          : rate == 2 ? std::optional<double>(0.0)
                                      : std::nullopt;
                i.TypSazby = rate == 0 ? u"Z"_s : rate == 1 ? u"S"_s : rate == 2 ? u"0"_s : QString();
                i.Zaklad = rnd.bounded(10u) == 0 ? 0.001 : amount(1000);
                i.Zaloha = rnd.bounded(6u) == 0;
                if (i.Zaloha)
                    i.Zaklad = -i.Zaklad;
                i.Dph = i.Sazba ? std::round(i.Zaklad * *i.Sazba) / 100 : 0.0;
                (rate == 0 ? zaklZ : rate == 1 ? zaklS : bez) += i.Zaklad;
                (rate == 0 ? dphz : dphs) += rate < 2 ? i.Dph : 0.0;
                AddItem(received, cislo, k, i);
                description += u" [%1/%2 %3 %4 %5 %6 %7%8]"_s.arg(i.UcetMD, i.UcetDal, i.Druh, i.TypPolozky, i.TypDPH)
                                   .arg(i.Zaklad)
                                   .arg(i.TypSazby, i.Zaloha ? u" zaloha"_s : QString());
            }
            NewHeader(received, cislo, pick({u"Faktura"_s, QString(), u" Služby "_s}));
            TFTable& h = Header(received);
            if (count == 0) {
                zaklZ = amount(1000);
                dphz = std::round(zaklZ * 19) / 100;
            }
            const double zaokr = QList<double>{0.0, -0.2, 0.33, 0.005}.at(int(rnd.bounded(4u)));
            SetAmounts(received, zaklZ, dphz, zaklS, dphs, zaokr, zaklZ + zaklS + dphz + dphs + bez + zaokr);
            F(h, u"BezDane"_s)->SetAsFloat(bez);
            F(h, u"ZpracovatDPH"_s)->SetAsBoolean(rnd.bounded(5u) != 0);
            F(h, u"PocetPolozek"_s)->SetAsInteger(count);
            F(h, u"DPHzJ"_s)->SetAsFloat(rnd.bounded(3u) == 0 ? 0.0 : dphz);
            F(h, u"DPHsJ"_s)->SetAsFloat(dphs);
            if (!received) {
                F(h, u"ZpusobUhrady"_s)->SetAsString(pick({u"B"_s, u"H"_s}));
                F(h, u"KdyVyhotUD"_s)->SetValue(rnd.bounded(2u) ? QDate(2008, 3, 15) : QDate(2008, 9, 15));
                F(h, u"RozpocetDPHZaok"_s)->SetAsBoolean(rnd.bounded(2u) == 0);
                F(h, u"SouhrnyDoklad"_s)->SetAsBoolean(rnd.bounded(4u) == 0);
            }
            description += u" rounding %1"_s.arg(zaokr);
            described << description;
            h.Post();
            ASSERT_EQ(Uctovano(received, cislo), u"A"_s) << description.toStdString();
        }
        const QStringList journal = Journal();
        const QStringList turnovers = Turnovers();
        DeleteJournal();
        ProtocolItem item;
        item.Options.Repost = true;
        S().PrepareInvoiceRepostingStep(&item);
        S().PostVydaneFaktBatchStep(&item);
        S().PostPrijateFaktBatchStep(&item);
        EXPECT_EQ(J(Journal()), J(journal)) << J(described) << "\n" << J(item.Protocol);
        invoicing::InvoiceJournal()->AfterRepost(&item);
        EXPECT_EQ(J(Turnovers()), J(turnovers)) << J(described);
    }
}

}  // namespace

namespace {

// A journal holding an unsaved record refuses the posting of a save with
// its message: a new invoice is not stored, an edited one stays in edit
// with its stored header, and journal, turnovers and receivables are as
// before. Once the journal record is gone the same save posts.
TEST_P(InvoicePosting, UnsavedJournalRecordRefusesThePosting)
{
    const QString busy =
        u"Nelze provést zaúčtování, protože v deníku je rozpracovaný a neuložený záznam. Uložte "
        "nejprve rozpracovaný záznam v deníku."_s;
    // The user may write into the journal, so the record stays open there,
    // and into both kinds of invoices.
    data::CurrentUser->SetFirmaAccess(m_firma->ID(), true);
    for (int firmaId : {data::FirmaAll, m_firma->ID()})
        for (int entity : {1070, 2030, 2040})
            for (const int right : {data::RightFull, 260})
                data::CurrentUser->SetRight(firmaId, entity, true, right);
    TFTable& denik = m_documents->taDenik;
    if (!denik.Active())
        denik.Open();
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "edited" : "new");
        ClearInvoices();
        TFTable& h = Header(true);
        // A posted invoice gives the journal a line to hold in edit.
        NewHeader(true, u"0009"_s);
        SetAmounts(true, 100.00, 19.00, 0.0, 0.0, 0.0, 119.00);
        h.Post();
        if (edited) {
            NewHeader(true, u"0001"_s);
            SetAmounts(true, 1000.00, 190.00, 100.30, 9.03, -0.33, 1299.00);
            h.Post();
            ASSERT_EQ(Uctovano(true, u"0001"_s), u"A"_s);
            h.Edit();
            F(h, u"Text"_s)->SetAsString(u"Změna"_s);
        } else {
            NewHeader(true, u"0001"_s);
            SetAmounts(true, 1000.00, 190.00, 100.30, 9.03, -0.33, 1299.00);
        }
        const QStringList journal = Journal(), turnovers = Turnovers();
        const QStringList header = Row(u"SPFH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"FP"_s, u"0001"_s});
        const QStringList pz = Row(u"CPZ.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"FP"_s, u"0001"_s});
        denik.Refresh();
        ASSERT_FALSE(denik.IsEmpty());
        denik.Edit();
        m_boxes.shown.clear();
        // Refused with the reason (the window shows it), no box in the unit.
        try {
            h.Post();
            ADD_FAILURE() << "stored while the journal holds an unsaved record";
        } catch (const dataset::ERefused& e) {
            EXPECT_EQ(e.Refusal().Code(), documents::kRefusalJournalUnsaved);
            EXPECT_EQ(e.Refusal().Message(), busy);
        }
        EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'\n').toStdString();
        EXPECT_EQ(h.State(), edited ? dataset::TDataSetState::dsEdit : dataset::TDataSetState::dsInsert);
        EXPECT_EQ(J(Journal()), J(journal));
        EXPECT_EQ(J(Turnovers()), J(turnovers));
        EXPECT_EQ(Row(u"SPFH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"FP"_s, u"0001"_s}), header);
        EXPECT_EQ(Row(u"CPZ.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"FP"_s, u"0001"_s}), pz);
        denik.Cancel();
        h.Post();
        EXPECT_EQ(Uctovano(true, u"0001"_s), u"A"_s);
        EXPECT_EQ(Lines(u"FP"_s, u"0001"_s).size(), 4);
    }
}

}  // namespace

namespace {

// The recount of issued invoices empties a memo key that points to no
// memo and keeps one that finds its memo.
TEST_P(InvoicePosting, RecountEmptiesMemoKeysWithoutTheirMemo)
{
    ClearInvoices();
    Insert(u"LMEMO.DB"_s, {u"Klic"_s, u"Poznamka"_s}, {5, u"Text nahoře"_s});
    const QStringList fields = {u"DoklSRada"_s,    u"DoklSCislo"_s,     u"DokladS"_s,     u"Mena"_s,
                                u"PocetPolozek"_s, u"TextNahoruKlic"_s, u"TextDoluKlic"_s};
    Insert(u"SVFH.DB"_s, fields, {u"FV"_s, u"0001"_s, u"FV0001"_s, u"CZK"_s, 0, 5, 6});
    Insert(u"SVFH.DB"_s, fields, {u"FV"_s, u"0002"_s, u"FV0002"_s, u"CZK"_s, 0, 7, QVariant()});
    const QStringList protocol = Repost(false);
    const auto key = [&](const QString& cislo, const QString& field) {
        const QVariant v = Value(u"SVFH.DB"_s, field, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"FV"_s, cislo});
        return v.isNull() ? u"-"_s : v.toString();
    };
    EXPECT_EQ(QStringList({key(u"0001"_s, u"TextNahoruKlic"_s), key(u"0001"_s, u"TextDoluKlic"_s),
                           key(u"0002"_s, u"TextNahoruKlic"_s), key(u"0002"_s, u"TextDoluKlic"_s)}),
              QStringList({u"5"_s, u"-"_s, u"-"_s, u"-"_s}))
        << J(protocol);
}

}  // namespace

namespace {

// The line operations of an issued invoice, called one after another on a
// stored invoice without lines: each writes its one entry of the posting
// definition (the row with its VAT line, the rounding and the base
// difference on the rounding kind's credit account, nothing at 0.009 or
// less), with its turnovers; in batch without them; a row without the
// header's ZpracovatDPH has no VAT line.
TEST_P(InvoicePosting, IssuedLineOperations)
{
    ClearInvoices();
    NewHeader(false, u"0001"_s, u"Prodej"_s);
    TFTable& h = Header(false);
    SetAmounts(false, 1000.00, 190.00, 0.0, 0.0, 0.30, 1190.30);
    F(h, u"ZpusobUctovani"_s)->SetAsString(u"N"_s);
    h.Post();
    ASSERT_TRUE(Lines(u"FV"_s, u"0001"_s).isEmpty());
    const auto row = [this](bool batch, bool replaceAll) {
        return S().PostVydaneFaktLine(batch, replaceAll, u"Prodej, zboží"_s, u"PR"_s, 1190.0, true, u"311000"_s,
                                      u"601000"_s, u"U"_s, 190.0, 0.0, 0);
    };
    const auto turnover = [this](const char* ucet) {
        return QString::number(Value(u"LROZVRH.DB"_s, u"ObratD"_s, {u"Ucet"_s}, {QString::fromLatin1(ucet)}).toDouble(),
                               'f', 2);
    };
    struct Step {
        const char* name;
        std::function<bool()> call;
        QStringList lines;
        QString roundingTurnover;  // ObratD of 648000
    };
    const QString rowLine = u"0 311000/601000 1000.00 PR Prodej, zboží"_s;
    const QString vatLine = u"1 311000/343100 190.00 PR DPH Prodej, zboží"_s;
    const QString roundingLine = u"3 311000/648000 0.30 ZV Prodej, Haléřové vyrovnání"_s;
    const Step steps[] = {
        {"row", [&] { return row(false, true); }, {rowLine, vatLine}, u"0.00"_s},
        {"rounding",
         [&] { return S().PostVydaneFaktRoundingLine(false, false, 3); },
         {rowLine, vatLine, roundingLine},
         u"0.30"_s},
        {"difference of 0.009",
         [&] { return S().PostVydaneFaktDifferenceLine(false, false, 0.009, 4); },
         {rowLine, vatLine, roundingLine},
         u"0.30"_s},
        {"difference",
         [&] { return S().PostVydaneFaktDifferenceLine(false, false, -0.15, 4); },
         {rowLine, vatLine, roundingLine, u"4 311000/648000 -0.15 ZV Prodej, Haléřové vyrovnání"_s},
         u"0.15"_s},
        {"row replacing all", [&] { return row(false, true); }, {rowLine, vatLine}, u"0.00"_s},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_TRUE(s.call());
        EXPECT_EQ(J(Lines(u"FV"_s, u"0001"_s)), J(s.lines));
        EXPECT_EQ(turnover("648000"), s.roundingTurnover);
    }
    EXPECT_EQ(turnover("601000"), u"1000.00"_s);
    // In batch: the line without its turnovers.
    DeleteJournal();
    ResetTurnovers();
    EXPECT_TRUE(row(true, false));
    EXPECT_EQ(J(Lines(u"FV"_s, u"0001"_s)), J({rowLine, vatLine}));
    EXPECT_EQ(turnover("601000"), u"0.00"_s);
    // Without ZpracovatDPH the whole amount stands on the row's accounts.
    h.Edit();
    F(h, u"ZpracovatDPH"_s)->SetAsBoolean(false);
    h.Post();
    EXPECT_TRUE(row(false, true));
    EXPECT_EQ(J(Lines(u"FV"_s, u"0001"_s)), J({u"0 311000/601000 1190.00 PR Prodej, zboží"_s}));
}

// The values the line operations of a received invoice hand to the posting
// core, position by position as the journal stores them: the header's
// identification (series, number, date, agenda "PF", designation, document
// type, variable symbol, pairing sign), the given text, kind, amount,
// accounts, VAT type and VAT with the header's payment direction, partner,
// centre, activity, job and note, the given line number. The rounding line
// takes the rounding text and kind, the kind's debit account and the
// header's credit account, no VAT. The VAT flag is cleared when the
// invoice's VAT is not processed.
TEST_P(InvoicePosting, ReceivedLineValues)
{
    ClearInvoices();
    NewHeader(true, u"0007"_s);
    TFTable& h = Header(true);
    SetAmounts(true, 1000.00, 190.00, 0.0, 0.0, 0.30, 1190.30);
    F(h, u"ZpusobUctovani"_s)->SetAsString(u"N"_s);
    F(h, u"VarSym"_s)->SetAsString(u"7007"_s);
    F(h, u"ParZnak"_s)->SetAsString(u"PZ7"_s);
    F(h, u"Firma"_s)->SetAsString(u"P1"_s);
    for (const auto& [field, value] :
         {std::pair{u"SmerPlatby"_s, u"V"_s}, std::pair{u"Stredisko"_s, u"ST1"_s}, std::pair{u"Vykon"_s, u"VY1"_s},
          std::pair{u"Zakazka"_s, u"ZA1"_s}, std::pair{u"Poznamka"_s, u"Poznámka"_s}})
        F(h, field)->SetAsString(value);
    const auto line = [this](int poradi) {
        return S().PostPrijateFaktLine(false, poradi == 0, u"Nákup zboží"_s, u"K1"_s, 1190.0, true, u"501100"_s,
                                       u"321000"_s, u"T"_s, 190.0, 0.0, poradi);
    };
    ASSERT_TRUE(line(0));
    ASSERT_TRUE(S().PostPrijateFaktRounding(false, false, 5));
    // Positions 1, 4, 8, 10, 11 and 32 stay empty: no payment pairing and
    // no document of the journal's own series. The core splits the amount
    // with its VAT flag into the base line and the VAT line (line number + 1)
    // on the VAT type's account.
    const QString identification = u"FP|0007|0|%1|FP0007|||2008-03-15|PF||F|7007|PZ7|"_s;
    const QString dimensions = u"|V|P1|%1||ST1|VY1|ZA1|Poznámka|0|3|2008"_s;
    const QStringList expected = {
        identification.arg(0) + u"Nákup zboží|K1||501100|321000"_s + dimensions.arg(u"1000.00"_s),
        identification.arg(1) + u"DPH Nákup zboží|K1||343100|321000"_s + dimensions.arg(u"190.00"_s),
        identification.arg(5) + u"Zaokrouhlení|ZR||548000|321000"_s + dimensions.arg(u"0.30"_s),
    };
    EXPECT_EQ(J(Journal()), J(expected));
    // The invoice's VAT not processed: the whole amount on the line's
    // accounts, without a VAT line; the first line replaces the rounding.
    F(h, u"ZpracovatDPH"_s)->SetAsBoolean(false);
    ASSERT_TRUE(line(0));
    EXPECT_EQ(J(Journal()),
              J({identification.arg(0) + u"Nákup zboží|K1||501100|321000"_s + dimensions.arg(u"1190.00"_s)}));
    h.Cancel();
}

}  // namespace
