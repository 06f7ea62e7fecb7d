// The data commands of the received-invoices window on both engines: the
// paid advances deducted on a received invoice, each deduction one unit of
// work with the pairing of the payment.
#include "warehouse/data/WarehouseTestSupport.h"

#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QGRegisters.h"
#include "data/QGShippedRegisters.h"
#include "data/tables/MakeTables.h"
#include "documents/data/DataModC.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "invoicing/data/DataModS.h"
#include "invoicing/data/QSReceivedCommands.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Storage.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace pelorn;
using namespace Qt::Literals::StringLiterals;

namespace {

// A VAT-paying double-entry company in CZK with the account of advances
// given 314000, the received invoice FP0001 of the supplier P1 (one item of
// 1 000 at 21 %), the payments the advances are chosen from, and the cash
// module open for their pairing.
class ReceivedAdvances : public warehouse::test::WarehouseTest {
protected:
    QString MoreSharedTablesKey() const override { return WarehouseTest::MoreSharedTablesKey() + u"+C"_s; }
    void MakeMoreSharedTables(db::Database& shared) override
    {
        WarehouseTest::MakeMoreSharedTables(shared);
        QStringList failures;
        ASSERT_TRUE(tables::MakeTablesC(shared, {}, &failures)) << failures.join(u'\n').toStdString();
    }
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
        // The shared program tables come with the installation of the base fixture: made again here,
        // their indexes would be rebuilt, and a server schema whose indexes changed is built anew for
        // the next test instead of being lent to it.
        data::SetGeneralDatabases(m_general.get(), &programDb());
        SetFirma({u"Mena"_s, u"DPHZaokMist"_s, u"ZaokCelkem"_s, u"ImplZpusobUctovani"_s, u"UcetZalohyPoskytnute"_s},
                 {u"CZK"_s, 0, -2, u"N"_s, u"314000"_s});
        m_firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
        m_firma->SetPlatDPH(true);
        data::SetCurrentFirma(m_firma.get());
        Series(u"FP"_s, u"F"_s, u"PF"_s);
        Series(u"PP"_s, u"V"_s, u"P"_s);
        Series(u"BV"_s, u"B"_s, u"B"_s, u"EUR"_s);
        Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"TypDPH"_s, u"SmerPlatby"_s}, {u"NM"_s, u"PD"_s, u"V"_s});
        Insert(u"LSDPH.DB"_s, {u"TypDPH"_s, u"Plneni"_s}, {u"PD"_s, u"P"_s});
        Insert(u"LMENY.DB"_s, {u"Mena"_s, u"Nazev"_s, u"Kurz"_s, u"Mnozstvi"_s}, {u"CZK"_s, u"Koruna"_s, 1.0, 1.0});
        const QStringList f = {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s,  u"KdyUcPripad"_s,   u"Text"_s,
                               u"Firma"_s,    u"UcetMD"_s,    u"UcetD"_s,   u"CastkaVlastni"_s, u"Castka"_s,
                               u"ZaklDPHz"_s, u"DPHz"_s,      u"ParZnak"_s, u"ZpracovatDPH"_s};
        // Cash payments: the supplier's, one without a partner, a paired
        // one, another supplier's and one on another synthetic account.
        Insert(u"CPOKL.DB"_s, f,
               {u"PP"_s, u"0001"_s, u"PP0001"_s, QDate(2008, 3, 5), u"Záloha hotově"_s, u"P1"_s, u"314000"_s,
                u"211000"_s, 1210.0, 1210.0, 1000.0, 210.0, QVariant(), true});
        Insert(u"CPOKL.DB"_s, f,
               {u"PP"_s, u"0002"_s, u"PP0002"_s, QDate(2008, 3, 1), u"Bez partnera"_s, QVariant(), u"314100"_s,
                u"211000"_s, 121.0, 121.0, 100.0, 21.0, QVariant(), true});
        Insert(u"CPOKL.DB"_s, f,
               {u"PP"_s, u"0003"_s, u"PP0003"_s, QDate(2008, 3, 2), u"Spárovaná"_s, u"P1"_s, u"314000"_s, u"211000"_s,
                121.0, 121.0, 100.0, 21.0, u"FP0009"_s, true});
        Insert(u"CPOKL.DB"_s, f,
               {u"PP"_s, u"0004"_s, u"PP0004"_s, QDate(2008, 3, 3), u"Jiný dodavatel"_s, u"P2"_s, u"314000"_s,
                u"211000"_s, 121.0, 121.0, 100.0, 21.0, QVariant(), true});
        Insert(u"CPOKL.DB"_s, f,
               {u"PP"_s, u"0005"_s, u"PP0005"_s, QDate(2008, 3, 4), u"Nákup"_s, u"P1"_s, u"501000"_s, u"211000"_s,
                121.0, 121.0, 100.0, 21.0, QVariant(), false});
        // A bank line in euros of the supplier on the account of advances.
        Insert(u"CBANKA.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyVystaveno"_s},
               {u"BV"_s, u"0001"_s, u"BV0001"_s, QDate(2008, 3, 7)});
        QStringList bf = f;
        bf.removeAll(u"Doklad"_s);
        bf << u"Klic"_s << u"Kurz"_s << u"KurzMn"_s << u"ZaklDPHs"_s << u"DPHs"_s;
        Insert(u"CBANKAP.DB"_s, bf,
               {u"BV"_s, u"0001"_s, QDate(2008, 3, 7), u"Záloha převodem"_s, u"P1"_s, u"314000"_s, u"221000"_s, 4576.0,
                176.0, 2600.0, 546.0, QVariant(), true, 3, 26.0, 1.0, 1300.0, 130.0});
        Insert(u"SPFH.DB"_s,
               {u"DoklSRada"_s,    u"DoklSCislo"_s,    u"DokladS"_s,        u"Agenda"_s,     u"TypDokladu"_s,
                u"Firma"_s,        u"FirmaNazev"_s,    u"KdyVyhotUD"_s,     u"KdyUskutUP"_s, u"DatumDPH"_s,
                u"DatumSpl"_s,     u"Mena"_s,          u"Kurz"_s,           u"KurzMn"_s,     u"Druh"_s,
                u"TypDPH"_s,       u"SmerPlatby"_s,    u"SazbaDPHz"_s,      u"SazbaDPHs"_s,  u"ZaklDPHz"_s,
                u"DPHz"_s,         u"CelkemVlastni"_s, u"ZpusobUctovani"_s, u"Uctovano"_s,   u"PocetPolozek"_s,
                u"ZpracovatDPH"_s, u"DovozVyvoz"_s,    u"Stornovano"_s,     u"CenySDPH"_s,   u"UhrazenoVse"_s,
                u"Ukonceno"_s,     u"ZaokrDPHUp"_s},
               {u"FP"_s,
                u"0001"_s,
                u"FP0001"_s,
                u"PF"_s,
                u"F"_s,
                u"P1"_s,
                u"P1 s.r.o."_s,
                QDate(2008, 3, 10),
                QDate(2008, 3, 10),
                QDate(2008, 3, 10),
                QDate(2008, 3, 24),
                u"CZK"_s,
                1.0,
                1.0,
                u"NM"_s,
                u"PD"_s,
                u"V"_s,
                21.0,
                9.0,
                1000.0,
                210.0,
                1210.0,
                u"N"_s,
                u"N"_s,
                1,
                true,
                false,
                false,
                false,
                false,
                false,
                false});
        Insert(u"CPZ.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Firma"_s, u"Celkem"_s, u"Uhrazeno"_s},
               {u"FP"_s, u"0001"_s, u"FP0001"_s, u"P1"_s, 1210.0, 0.0});
        Insert(u"SPFP.DB"_s,
               {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Text"_s, u"Mnozstvi"_s, u"ZaklJednVJedn"_s, u"JednCena"_s,
                u"ZakladDPH"_s, u"SazbaDPH"_s, u"CelkemDPH"_s, u"Druh"_s, u"TypDPH"_s},
               {u"FP"_s, u"0001"_s, 1, u"Zboží"_s, 1.0, 1.0, 1000.0, 1000.0, 21.0, 210.0, u"NM"_s, u"PD"_s});
        m_ledger->taDoklRady.Refresh();
        m_ledger->taDruhy.Refresh();
        m_documents = std::make_unique<documents::TdmC>();
        QString error;
        ASSERT_TRUE(m_documents->OpenData(m_local.get(), m_shared.get(), false, error)) << error.toStdString();
        m_previousBoxes = SetMsgBoxHandler(&m_boxes);
        for (TFTable* t : {&S().taPrijateFaktH, &S().taPrijateFaktP})
            t->Active() ? t->Refresh() : t->Open();
        ASSERT_TRUE(S().taPrijateFaktH.Locate(u"DoklSRada;DoklSCislo"_s, QVariant(QVariantList{u"FP"_s, u"0001"_s})));
    }
    void TearDown() override
    {
        invoicing::TSReceivedAdvances::SetLineHook({});
        SetMsgBoxHandler(m_previousBoxes);
        m_documents.reset();
        data::SetGeneralDatabases(nullptr, nullptr);
        data::SetCurrentFirma(nullptr);
        WarehouseTest::TearDown();
        m_firma.reset();
        m_general.reset();
    }
    invoicing::TdmS& S() { return *m_sklad; }

    void Series(const QString& rada, const QString& typ, const QString& agenda, const QString& mena = {})
    {
        Insert(u"LDOKLADY.DB"_s,
               {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s, u"Agenda"_s, u"TypDokladu"_s, u"Ucet"_s, u"Mena"_s},
               {rada, u"Řada "_s + rada, u"0002"_s, agenda, typ, u"321000"_s,
                mena.isEmpty() ? QVariant() : QVariant(mena)});
    }
    std::vector<invoicing::TAdvancePayment> Payments()
    {
        return invoicing::TSReceivedAdvances(S()).Payments(u"P1"_s, true, u"314000"_s);
    }
    static QString Doklady(const std::vector<invoicing::TAdvancePayment>& list)
    {
        QStringList d;
        for (const auto& p : list)
            d << p.Doklad;
        return d.join(u' ');
    }
    invoicing::TAdvancePayment Payment(const QString& doklad)
    {
        for (const auto& p : Payments())
            if (p.Doklad == doklad)
                return p;
        ADD_FAILURE() << "no payment " << doklad.toStdString();
        return {};
    }
    invoicing::TSReceivedAdvances::TPairPayment Pair()
    {
        return [this](const QString& agenda, const QString& doklad, int klic, const QString& parZnak) {
            return m_documents->SetPairingMarkOfPayment(agenda, doklad, klic, parZnak);
        };
    }
    // The items of FP0001 as "text|quantity|price|VAT|rate|advance|type|kind|VAT type".
    QStringList Items()
    {
        db::SqlBuilder q;
        q.raw(u"select "_s)
            .identList({u"Text"_s, u"Mnozstvi"_s, u"JednCena"_s, u"CelkemDPH"_s, u"SazbaDPH"_s, u"Zaloha"_s,
                        u"TypPolozky"_s, u"Druh"_s, u"TypDPH"_s})
            .raw(u" from "_s)
            .ident(m_shared->requireTable(u"SPFP.DB"_s))
            .where(db::SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {u"FP"_s, u"0001"_s}));
        q.raw(u" order by "_s).ident(u"Klic"_s);
        db::Statement st = m_shared->prepare(q);
        QStringList rows;
        while (st.next())
            rows << u"%1|%2|%3|%4|%5|%6|%7|%8|%9"_s.arg(st.text(0))
                        .arg(st.real(1))
                        .arg(st.real(2))
                        .arg(st.real(3))
                        .arg(st.real(4))
                        .arg(st.boolean(5) ? 1 : 0)
                        .arg(st.text(6), st.text(7), st.text(8));
        return rows;
    }
    QString ParZnak(const QString& cislo)
    {
        return Value(u"CPOKL.DB"_s, u"ParZnak"_s, {u"DoklRada"_s, u"DoklCislo"_s}, {u"PP"_s, cislo}).toString();
    }

    std::unique_ptr<db::Database> m_general;
    std::unique_ptr<data::TBoFirma> m_firma;
    std::unique_ptr<documents::TdmC> m_documents;
    warehouse::test::ScriptedBoxes m_boxes;
    TMsgBoxHandler* m_previousBoxes = nullptr;
};

PELORN_DATA_BOTH_ENGINES(ReceivedAdvances);

// The supplier's payments and those without a partner, on an account of
// the synthetic account 314, not paired, by date; without the account the
// double-entry books refuse.
TEST_P(ReceivedAdvances, PaymentsOfTheSupplierOnTheAccountOfAdvancesGiven)
{
    EXPECT_EQ(Doklady(Payments()), u"PP0002 PP0001 BV0001"_s);
    const auto bank = Payment(u"BV0001"_s);
    EXPECT_EQ(bank.Agenda, u"B"_s);
    EXPECT_EQ(bank.Mena, u"EUR"_s);
    EXPECT_TRUE(invoicing::TSReceivedAdvances::CheckAdvanceAccount(false, QString()));
    EXPECT_TRUE(m_boxes.shown.isEmpty());
    EXPECT_FALSE(invoicing::TSReceivedAdvances::CheckAdvanceAccount(true, u" "_s));
    EXPECT_EQ(m_boxes.shown, QStringList{u"Přijaté faktury: V nastavení firmy není zadán účet pro zúčtování záloh."_s});
}

// The items of a payment by the currencies of the payment and the invoice.
TEST_P(ReceivedAdvances, DeductionLinesByCurrency)
{
    struct Case {
        const char* name;
        const char* paymentMena;
        const char* invoiceMena;
        double invoiceKurz;
        double zaklZ, dphZ, zaklS, dphS, bezDane, castka, kurz;
        QStringList lines;  // price|VAT|rate|foreign price
    };
    const Case cases[] = {
        {"own currency: one item of the basic part", "", "CZK", 1, 1000, 210, 0, 0, 0, 1210, 1, {u"-1000|-210|21|0"_s}},
        {"euros at 26 on a crown invoice: the basic base converted, the reduced part the rest",
         "EUR",
         "CZK",
         1,
         2600,
         546,
         1300,
         130,
         0,
         176,
         26,
         {u"-2600|-546|21|-100"_s, u"-1300|-130|9|-76"_s}},
        {"euros with the basic and the exempt part",
         "EUR",
         "CZK",
         1,
         2600,
         546,
         0,
         0,
         520,
         141,
         26,
         {u"-2600|-546|21|-100"_s, u"-520|0|0|-41"_s}},
        {"crowns on a euro invoice at 25: the paid amount at the invoice's rate",
         "CZK",
         "EUR",
         25,
         1000,
         210,
         0,
         0,
         0,
         1210,
         1,
         {u"-1000|-210|21|-48.4"_s}},
        {"all three parts in euros",
         "EUR",
         "CZK",
         1,
         2600,
         546,
         1300,
         130,
         260,
         186,
         26,
         {u"-2600|-546|21|-100"_s, u"-1300|-130|9|-50"_s, u"-260|0|0|-36"_s}},
        {"no VAT part and no exempt amount", "", "CZK", 1, 1000, 0, 0, 0, 0, 1000, 1, {}},
    };
    invoicing::TSReceivedAdvances advances(S());
    for (const Case& c : cases) {
        invoicing::TAdvancePayment p;
        p.Doklad = u"PP0001"_s;
        p.KdyUcPripad = QDate(2008, 3, 5);
        p.Mena = QString::fromLatin1(c.paymentMena);
        p.ZaklDPHz = c.zaklZ;
        p.DPHz = c.dphZ;
        p.ZaklDPHs = c.zaklS;
        p.DPHs = c.dphS;
        p.BezDane = c.bezDane;
        p.Castka = c.castka;
        p.Kurz = c.kurz;
        p.KurzMn = 1;
        invoicing::TReceivedAdvanceInvoice invoice;
        invoice.Mena = QString::fromLatin1(c.invoiceMena);
        invoice.Kurz = c.invoiceKurz;
        invoice.SazbaDPHz = 21;
        invoice.SazbaDPHs = 9;
        std::vector<invoicing::TReceivedAdvanceLine> lines;
        QString error;
        ASSERT_TRUE(advances.DeductionLines(p, invoice, lines, error)) << c.name;
        QStringList got;
        double foreign = 0;
        for (const auto& l : lines) {
            EXPECT_EQ(l.Text, u"PP0001,5.3.2008"_s) << c.name;
            got << u"%1|%2|%3|%4"_s.arg(l.JednCena).arg(l.CelkemDPH).arg(l.SazbaDPH).arg(l.JednCenaC);
            foreign += l.JednCenaC;
        }
        EXPECT_EQ(got, c.lines) << c.name;
        // The foreign prices add up to the paid foreign amount.
        if (QString::fromLatin1(c.paymentMena) == u"EUR"_s) {
            EXPECT_NEAR(-foreign, c.castka, 0.005) << c.name;
        }
    }
    // On an invoice in prices with VAT the item's price is the part's base
    // and VAT together; its base and VAT stay the payment's.
    {
        invoicing::TAdvancePayment p;
        p.Doklad = u"PP0001"_s;
        p.ZaklDPHz = 1000;
        p.DPHz = 210;
        p.BezDane = 50;
        invoicing::TReceivedAdvanceInvoice invoice;
        invoice.Mena = u"CZK"_s;
        invoice.SazbaDPHz = 21;
        invoice.CenySDPH = true;
        std::vector<invoicing::TReceivedAdvanceLine> lines;
        QString error;
        ASSERT_TRUE(advances.DeductionLines(p, invoice, lines, error));
        QStringList got;
        for (const auto& l : lines)
            got << u"%1|%2|%3"_s.arg(l.JednCena).arg(l.ZakladDPH).arg(l.CelkemDPH);
        EXPECT_EQ(got, (QStringList{u"-1210|-1000|-210"_s, u"-50|-50|0"_s}));
    }
    // A payment in one foreign currency for an invoice in another is refused.
    invoicing::TAdvancePayment usd;
    usd.Doklad = u"BV0002"_s;
    usd.Mena = u"USD"_s;
    usd.ZaklDPHz = 1000;
    usd.DPHz = 210;
    invoicing::TReceivedAdvanceInvoice euro;
    euro.Mena = u"EUR"_s;
    std::vector<invoicing::TReceivedAdvanceLine> lines;
    QString error;
    EXPECT_FALSE(advances.DeductionLines(usd, euro, lines, error));
    EXPECT_EQ(error, u"Úhrada BV0002 je v měně USD a doklad v měně EUR; zálohu v jiné cizí měně nelze odečíst."_s);
    EXPECT_TRUE(lines.empty());
}

// The cash payment of 1 210: one advance item of -1 000 with -210 VAT at
// the header's basic rate, type "L", the header's kind and VAT type; the
// payment paired with the invoice and no longer offered; the invoice's
// totals recounted; a second deduction of the same payment refused.
TEST_P(ReceivedAdvances, DeductionPairsThePaymentSoItCannotBeDeductedTwice)
{
    const auto cash = Payment(u"PP0001"_s);
    invoicing::TSReceivedAdvances advances(S());
    QString error;
    ASSERT_TRUE(advances.AddDeduction({u"FP"_s, u"0001"_s}, cash, Pair(), error)) << error.toStdString();
    const QStringList items = Items();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(1), u"PP0001,5.3.2008|1|-1000|-210|21|1|L|NM|PD"_s);
    EXPECT_EQ(ParZnak(u"0001"_s), u"FP0001"_s);
    EXPECT_EQ(Doklady(Payments()), u"PP0002 BV0001"_s);
    const auto header = [this](const QString& field) {
        return Value(u"SPFH.DB"_s, field, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"FP"_s, u"0001"_s}).toDouble();
    };
    EXPECT_DOUBLE_EQ(header(u"ZaklDPHz"_s), 0.0);
    EXPECT_DOUBLE_EQ(header(u"DPHz"_s), 0.0);
    EXPECT_DOUBLE_EQ(header(u"PocetPolozek"_s), 2.0);
    EXPECT_FALSE(advances.AddDeduction({u"FP"_s, u"0001"_s}, cash, Pair(), error));
    EXPECT_EQ(error, u"Úhrada PP0001 je již spárována s dokladem FP0001, zálohu nelze odečíst podruhé."_s);
    EXPECT_EQ(Items().size(), 2);
}

// The invoice of 1 210 kept in prices with VAT deducting the whole advance
// of 1 000 + 210: an item of -1 210 with the advance's base -1 000 and VAT
// -210 (which the posting takes), and nothing left in the VAT table or to pay.
TEST_P(ReceivedAdvances, DeductionInPricesWithVatLeavesNothingToPay)
{
    const QStringList key = {u"DoklSRada"_s, u"DoklSCislo"_s};
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SPFH.DB"_s), {u"CenySDPH"_s}, {true})
                       .where(db::SqlBuilder::equals(key, {u"FP"_s, u"0001"_s})));
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SPFP.DB"_s), {u"JednCena"_s}, {1210.0})
                       .where(db::SqlBuilder::equals(key, {u"FP"_s, u"0001"_s})));
    S().taPrijateFaktH.Refresh();
    S().taPrijateFaktP.Refresh();
    invoicing::TSReceivedAdvances advances(S());
    QString error;
    ASSERT_TRUE(advances.AddDeduction({u"FP"_s, u"0001"_s}, Payment(u"PP0001"_s), Pair(), error))
        << error.toStdString();
    const QStringList items = Items();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(1), u"PP0001,5.3.2008|1|-1210|-210|21|1|L|NM|PD"_s);
    EXPECT_DOUBLE_EQ(
        Value(u"SPFP.DB"_s, u"ZakladDPH"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"Zaloha"_s}, {u"FP"_s, u"0001"_s, true})
            .toDouble(),
        -1000.0);
    for (const char* field : {"ZaklDPHz", "DPHz", "CelkemVlastni", "Celkem"})
        EXPECT_DOUBLE_EQ(
            RoundEx(-2, Value(u"SPFH.DB"_s, QString::fromLatin1(field), key, {u"FP"_s, u"0001"_s}).toDouble()), 0.0)
            << field;
}

// The deduction stores its items as one unit of work, with no question in
// the middle, even where the items ask before a save of the user's own.
TEST_P(ReceivedAdvances, DeductionAsksNothingWhileItStoresTheItems)
{
    S().taPrijateFaktP.SetConfirmUsrPost(true);
    const auto cash = Payment(u"PP0001"_s);
    invoicing::TSReceivedAdvances advances(S());
    QString error;
    m_boxes.answers = {IDNO, IDNO, IDNO};
    EXPECT_TRUE(advances.AddDeduction({u"FP"_s, u"0001"_s}, cash, Pair(), error)) << error.toStdString();
    S().taPrijateFaktP.SetConfirmUsrPost(false);
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'|').toStdString();
    EXPECT_EQ(Items().size(), 2);
    EXPECT_EQ(ParZnak(u"0001"_s), u"FP0001"_s);
}

// A payment with neither a VAT part nor an exempt amount deducts nothing:
// the invoice keeps its items and the payment stays unpaired, still offered
// for a deduction.
TEST_P(ReceivedAdvances, APaymentWithoutAmountsToDeductStaysUnpaired)
{
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"CPOKL.DB"_s), {u"ZaklDPHz"_s, u"DPHz"_s}, {0.0, 0.0})
                       .where(db::SqlBuilder::equals({u"DoklCislo"_s}, {u"0001"_s})));
    const auto cash = Payment(u"PP0001"_s);
    const QStringList items = Items();
    invoicing::TSReceivedAdvances advances(S());
    QString error;
    EXPECT_TRUE(advances.AddDeduction({u"FP"_s, u"0001"_s}, cash, Pair(), error)) << error.toStdString();
    EXPECT_EQ(Items(), items);
    EXPECT_EQ(ParZnak(u"0001"_s), QString());
    EXPECT_EQ(Doklady(Payments()), u"PP0002 PP0001 BV0001"_s);
}

// A failure after the first of three items leaves the invoice, its totals
// and the payment as they were.
TEST_P(ReceivedAdvances, AFailedDeductionLeavesTheInvoiceAndThePaymentAsBefore)
{
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"CPOKL.DB"_s),
                                          {u"ZaklDPHs"_s, u"DPHs"_s, u"BezDane"_s}, {500.0, 45.0, 100.0})
                       .where(db::SqlBuilder::equals({u"DoklCislo"_s}, {u"0001"_s})));
    const auto cash = Payment(u"PP0001"_s);
    const QStringList header = Row(u"SPFH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"FP"_s, u"0001"_s});
    const QStringList items = Items();
    invoicing::TSReceivedAdvances::SetLineHook([](int index) {
        if (index == 1)
            throw std::runtime_error("Zápis selhal.");
    });
    invoicing::TSReceivedAdvances advances(S());
    QString error;
    EXPECT_FALSE(advances.AddDeduction({u"FP"_s, u"0001"_s}, cash, Pair(), error));
    EXPECT_EQ(error, u"Zápis selhal."_s);
    EXPECT_EQ(Row(u"SPFH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"FP"_s, u"0001"_s}), header);
    EXPECT_EQ(Items(), items);
    EXPECT_EQ(ParZnak(u"0001"_s), QString());
    // Without the failure the three items come in the order basic, reduced, exempt.
    invoicing::TSReceivedAdvances::SetLineHook({});
    ASSERT_TRUE(advances.AddDeduction({u"FP"_s, u"0001"_s}, cash, Pair(), error)) << error.toStdString();
    EXPECT_EQ(Items().mid(1),
              (QStringList{u"PP0001,5.3.2008|1|-1000|-210|21|1|L|NM|PD"_s, u"PP0001,5.3.2008|1|-500|-45|9|1|L|NM|PD"_s,
                           u"PP0001,5.3.2008|1|-100|0|0|1|L|NM|PD"_s}));
}

}  // namespace
