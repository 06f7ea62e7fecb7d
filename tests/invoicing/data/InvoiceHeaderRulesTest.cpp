// The header rules of invoices that identify the document and its partner,
// the values offered for header fields, the text entry, the window hooks,
// the delete's stock and memo side, the all-items tables and two stations
// saving invoices of one series.
#include "warehouse/data/WarehouseTestSupport.h"

#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QGRegisters.h"
#include "data/QGShippedRegisters.h"
#include "data/tables/MakeTables.h"
#include "foundation/FErrors.h"
#include "foundation/FMsgBoxes.h"
#include "invoicing/data/QSInvoiceWindowHooks.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/SaveUnit.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Storage.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace pelorn;
using namespace Qt::Literals::StringLiterals;

namespace invoice_header_rules {

using dataset::TField;
using warehouse::test::RecordingDiscrepancies;
using warehouse::test::ScriptedBoxes;

const QStringList kKey = {u"DoklSRada"_s, u"DoklSCislo"_s};

// The invoice windows as a test drives them: which are open, the series
// chosen in their content, and what the rules asked of them.
class TestWindows : public invoicing::TInvoiceWindowHooks {
public:
    bool WindowExists(bool received) override { return received ? receivedOpen : issuedOpen; }
    dataset::TDataSet* SeriesTable(bool) override { return series; }
    void FocusEditor(bool received, const QString& editorName) override
    {
        focused << (received ? u"PF:"_s : u"VF:"_s) + editorName;
    }
    QString MemoEditorText(bool above) override { return above ? textAbove : textBelow; }
    void SetMemoEditorText(bool above, const QString& text) override { (above ? textAbove : textBelow) = text; }
    bool ConfirmDuplicateVarSym(bool) override
    {
        ++duplicateChecks;
        return duplicatesConfirmed;
    }
    void RefreshAfterPost(bool received) override { refreshed << received; }

    bool receivedOpen = true, issuedOpen = true, duplicatesConfirmed = true;
    dataset::TDataSet* series = nullptr;
    QStringList focused;
    QString textAbove, textBelow;
    int duplicateChecks = 0;
    QList<bool> refreshed;
};

// A VAT-paying double-entry company in CZK with the series "FP" (received,
// account 321000) and "FV" (issued, account 311000), kinds "NAK" (VAT type
// "U", payments out, debit 504000) and "PRO" (VAT type "D", payments in,
// credit 604000) and "BEZ" without a VAT type, the general registers with
// the shipped VAT rates by date and postcodes.
class InvoiceHeaderRules : public warehouse::test::WarehouseTest {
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
        SetFirma({u"Mena"_s, u"DPHZaokMist"_s, u"ZaokCelkem"_s, u"ImplZpusobUctovani"_s}, {u"CZK"_s, 0, -2, u"N"_s});
        Insert(u"LFIRMAUC.DB"_s, {u"NazevUctu"_s, u"BaUcet"_s, u"KodBanky"_s, u"SpecSym"_s, u"Hlavni"_s},
               {u"KB"_s, u"999-1"_s, u"0300"_s, u"55"_s, true});
        m_firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
        m_firma->SetPlatDPH(true);
        data::SetCurrentFirma(m_firma.get());
        AddSeries(u"FV"_s, u"0001"_s, u"VF"_s, u"311000"_s);
        AddSeries(u"FP"_s, u"0001"_s, u"PF"_s, u"321000"_s);
        for (const auto& [rada, typ] : {std::pair{u"FV"_s, u"F"_s}, std::pair{u"FP"_s, u"F"_s}})
            m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"LDOKLADY.DB"_s), {u"TypDokladu"_s}, {typ},
                                                  db::SqlBuilder::equals({u"Rada"_s}, {rada})));
        AddSeries(u"ZV"_s, u"0001"_s, u"VF"_s, u"311000"_s);
        m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"LDOKLADY.DB"_s), {u"TypDokladu"_s}, {u"Z"_s},
                                              db::SqlBuilder::equals({u"Rada"_s}, {u"ZV"_s})));
        const QStringList kindFields = {u"Druh"_s, u"TypDPH"_s, u"SmerPlatby"_s, u"UcetMD"_s, u"UcetD"_s};
        Insert(u"LDRUHY.DB"_s, kindFields, {u"NAK"_s, u"U"_s, u"V"_s, u"504000"_s, QVariant()});
        Insert(u"LDRUHY.DB"_s, kindFields, {u"PRO"_s, u"D"_s, u"P"_s, QVariant(), u"604000"_s});
        Insert(u"LDRUHY.DB"_s, kindFields, {u"BEZ"_s, QVariant(), u"P"_s, QVariant(), u"604000"_s});
        Insert(u"LMENY.DB"_s, {u"Mena"_s, u"Nazev"_s, u"Kurz"_s, u"Mnozstvi"_s}, {u"CZK"_s, u"Koruna"_s, 1.0, 1.0});
        m_ledger->taDoklRady.Refresh();
        m_ledger->taDruhy.Refresh();
        m_previousBoxes = SetMsgBoxHandler(&m_boxes);
        m_previousView = data::SetErrorWarningListView(&m_discrepancies);
        for (TFTable* t : {&S().taVydaneFaktH, &S().taVydaneFaktP, &S().taPrijateFaktH, &S().taPrijateFaktP})
            if (!t->Active())
                t->Open();
    }
    void TearDown() override
    {
        invoicing::SetInvoiceWindowHooks(nullptr);
        SetMsgBoxHandler(m_previousBoxes);
        data::SetErrorWarningListView(m_previousView);
        data::SetGeneralDatabases(nullptr, nullptr);
        data::SetCurrentFirma(nullptr);
        WarehouseTest::TearDown();
        m_firma.reset();
        m_general.reset();
    }
    invoicing::TdmS& S() { return *m_sklad; }
    TFTable& Header(bool received) { return received ? S().taPrijateFaktH : S().taVydaneFaktH; }
    static TField* F(TFTable& t, const QString& name) { return t.FieldByName(name); }
    qint64 Count(const QString& table, const QStringList& keys, const QVariantList& values)
    {
        db::SqlBuilder q;
        q.raw(u"select count(*) from "_s).ident(m_shared->requireTable(table));
        q.where(db::SqlBuilder::equals(keys, values));
        return m_shared->scalar(q).toLongLong();
    }
    // A stored header of the designation, current in its table.
    void StoredHeader(bool received, const QString& rada, const QString& cislo, const QVariantMap& more = {})
    {
        QStringList fields = {u"DoklSRada"_s,  u"DoklSCislo"_s,   u"DokladS"_s,       u"Mena"_s,   u"KdyVyhotUD"_s,
                              u"KdyUskutUP"_s, u"PocetPolozek"_s, u"TypDokladu"_s,    u"Agenda"_s, u"Druh"_s,
                              u"SmerPlatby"_s, u"TypPlneni"_s,    u"ZpusobUctovani"_s};
        QVariantList values = {rada,
                               cislo,
                               rada + cislo,
                               u"CZK"_s,
                               QDate(2008, 3, 1),
                               QDate(2008, 3, 1),
                               0,
                               u"F"_s,
                               received ? u"PF"_s : u"VF"_s,
                               received ? u"NAK"_s : u"PRO"_s,
                               received ? u"V"_s : u"P"_s,
                               u"T"_s,
                               u"N"_s};
        for (auto it = more.begin(); it != more.end(); ++it) {
            const qsizetype at = fields.indexOf(it.key());
            if (at >= 0)
                values[at] = it.value();
            else {
                fields << it.key();
                values << it.value();
            }
        }
        Insert(received ? u"SPFH.DB"_s : u"SVFH.DB"_s, fields, values);
        Insert(u"CPZ.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"Agenda"_s},
               {rada, cislo, received ? u"PF"_s : u"VF"_s});
        Insert(u"CPZZ.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo});
        TFTable& h = Header(received);
        h.Refresh();
        ASSERT_TRUE(h.Locate(u"DokladS"_s, rada + cislo));
    }
    void AddItem(bool received, const QString& rada, const QString& cislo, int klic, double price)
    {
        Insert(received ? u"SPFP.DB"_s : u"SVFP.DB"_s,
               {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Text"_s, u"Mnozstvi"_s, u"JednCena"_s, u"SazbaDPH"_s,
                u"ZakladDPH"_s, u"CelkemDPH"_s, u"Zaloha"_s},
               {rada, cislo, klic, u"Položka"_s, 2.0, price, 19.0, 2 * price, 0.38 * price, false});
    }
    // A new header of the kind with its dates, not stored.
    void NewHeader(bool received, const QString& dokladS)
    {
        TFTable& h = Header(received);
        h.Insert();
        F(h, u"DokladS"_s)->SetAsString(dokladS);
        F(h, u"Druh"_s)->SetAsString(received ? u"NAK"_s : u"PRO"_s);
        F(h, u"KdyVyhotUD"_s)->SetValue(QDate(2008, 3, 1));
        F(h, u"KdyUskutUP"_s)->SetValue(QDate(2008, 3, 1));
    }
    void AddEuro()
    {
        Insert(u"LMENY.DB"_s, {u"Mena"_s, u"Nazev"_s, u"Kurz"_s, u"Mnozstvi"_s, u"EMU"_s},
               {u"EUR"_s, u"Euro"_s, 26.0, 1.0, true});
        SetFirma({u"PouzitCiziMeny"_s}, {true});
        m_ledger->taMeny.Refresh();
    }

    std::unique_ptr<db::Database> m_general;
    std::unique_ptr<data::TBoFirma> m_firma;
    ScriptedBoxes m_boxes;
    RecordingDiscrepancies m_discrepancies;
    TMsgBoxHandler* m_previousBoxes = nullptr;
    data::TErrorWarningListView* m_previousView = nullptr;
};

PELORN_DATA_BOTH_ENGINES(InvoiceHeaderRules);

const QString kChanged =
    u"Vydané faktury: Změnil(a) jste označení dokladu, což není obvyklý úkon. Uložit změněné "
    u"označení dokladu?"_s;

// An edited issued invoice renamed from FV0001 to the free FV0002: Yes keeps
// the new designation (its items follow at the store), No restores FV0001.
TEST_P(InvoiceHeaderRules, ChangedDesignationOfAnEditedInvoice)
{
    struct Case {
        int answer;
        const char* stored;
        const char* varSym;
    };
    const Case cases[] = {{IDYES, "0002", "2"}, {IDNO, "0001", "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        m_shared->exec(db::SqlBuilder::remove(m_shared->requireTable(u"SVFH.DB"_s), {}));
        m_shared->exec(db::SqlBuilder::remove(m_shared->requireTable(u"SVFP.DB"_s), {}));
        m_shared->exec(db::SqlBuilder::remove(m_shared->requireTable(u"CPZ.DB"_s), {}));
        m_shared->exec(db::SqlBuilder::remove(m_shared->requireTable(u"CPZZ.DB"_s), {}));
        StoredHeader(false, u"FV"_s, u"0001"_s, {{u"PocetPolozek"_s, 2}, {u"VarSym"_s, u"1"_s}});
        AddItem(false, u"FV"_s, u"0001"_s, 1, 100);
        AddItem(false, u"FV"_s, u"0001"_s, 2, 50);
        TFTable& h = Header(false);
        h.Edit();
        m_boxes.shown.clear();
        m_boxes.answers = {c.answer};
        F(h, u"DokladS"_s)->SetAsString(u"FV0002"_s);
        EXPECT_EQ(m_boxes.shown, QStringList{kChanged});
        EXPECT_EQ(F(h, u"DoklSCislo"_s)->AsString(), QString::fromLatin1(c.stored));
        EXPECT_EQ(F(h, u"VarSym"_s)->AsString(), QString::fromLatin1(c.varSym));
        // The items still stand under the designation the edit began with.
        EXPECT_EQ(Count(u"SVFP.DB"_s, kKey, {u"FV"_s, u"0001"_s}), 2);
        h.Post();
        EXPECT_EQ(Count(u"SVFP.DB"_s, kKey, {u"FV"_s, QString::fromLatin1(c.stored)}), 2);
        EXPECT_EQ(Count(u"CPZ.DB"_s, kKey, {u"FV"_s, QString::fromLatin1(c.stored)}), 1);
    }
    EXPECT_TRUE(S().VydaneFaktNumberChanged);
}

// A designation used by another invoice offers the next free number; No
// gives back the designation the record began with: an edited record's,
// or a new record's own number from the window's series.
TEST_P(InvoiceHeaderRules, UsedDesignationOffersTheNextFreeNumber)
{
    StoredHeader(false, u"FV"_s, u"0005"_s);
    StoredHeader(false, u"FV"_s, u"0001"_s);
    const QString offer =
        u": Označení dokladu FV0005 je již použité. Chcete nastavit označení dokladu podle posledního použitého čísla "
        u"na FV0006?"_s;
    TFTable& h = Header(false);
    // Edited: Yes takes FV0006 (and asks about the changed designation), No keeps FV0001.
    h.Edit();
    m_boxes.answers = {IDYES, IDYES};
    F(h, u"DokladS"_s)->SetAsString(u"FV0005"_s);
    EXPECT_EQ(F(h, u"DokladS"_s)->AsString(), u"FV0006"_s);
    ASSERT_EQ(m_boxes.shown.size(), 2);
    EXPECT_EQ(m_boxes.shown.at(0), offer);
    EXPECT_EQ(m_boxes.shown.at(1), kChanged);
    m_boxes.shown.clear();
    m_boxes.answers = {IDNO};
    F(h, u"DokladS"_s)->SetAsString(u"FV0005"_s);
    EXPECT_EQ(m_boxes.shown, QStringList{offer});
    EXPECT_EQ(F(h, u"DokladS"_s)->AsString(), u"FV0001"_s);
    h.Cancel();

    // New, numbered from the window's series (next number 0001 is taken): its own number comes back.
    TestWindows windows;
    m_ledger->taDoklRady.Refresh();
    ASSERT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, u"FV"_s));
    windows.series = &m_ledger->taDoklRady;
    invoicing::SetInvoiceWindowHooks(&windows);
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"LDOKLADY.DB"_s), {u"PristiCislo"_s}, {u"0007"_s},
                                          db::SqlBuilder::equals({u"Rada"_s}, {u"FV"_s})));
    m_ledger->taDoklRady.Refresh();
    ASSERT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, u"FV"_s));
    m_boxes.shown.clear();
    h.Insert();
    EXPECT_EQ(F(h, u"DokladS"_s)->AsString(), u"FV0007"_s);
    EXPECT_EQ(F(h, u"VarSym"_s)->AsString(), u"7"_s);
    EXPECT_EQ(F(h, u"UcetMD"_s)->AsString(), u"311000"_s);
    EXPECT_EQ(F(h, u"ParZnak"_s)->AsString(), u"FV0007"_s);
    EXPECT_EQ(F(h, u"Mena"_s)->AsString(), u"CZK"_s);
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'\n').toStdString();
    m_boxes.answers = {IDNO};
    F(h, u"DokladS"_s)->SetAsString(u"FV0005"_s);
    EXPECT_EQ(F(h, u"DokladS"_s)->AsString(), u"FV0007"_s);
    EXPECT_TRUE(windows.focused.contains(u"VF:fedDokladS"_s));
    h.Cancel();

    // A designation of no series is refused and shown.
    h.Insert();
    EXPECT_THROW(F(h, u"DokladS"_s)->SetAsString(u"XY0001"_s), dataset::EAbort);
    ASSERT_FALSE(m_discrepancies.lines.isEmpty());
    EXPECT_TRUE(m_discrepancies.lines.last().contains(u"Řada dokladu není v seznamu dokladových řad"_s))
        << m_discrepancies.lines.last().toStdString();
    h.Cancel();

    // Without a series chosen in the window no new record is made.
    windows.series = nullptr;
    m_boxes.shown.clear();
    EXPECT_THROW(h.Insert(), dataset::EAbort);
    EXPECT_EQ(
        m_boxes.shown,
        QStringList{u"Vydané faktury: Nový záznam nelze pořídit bez výběru dokladové řady. Vyberte nejprve řadu "
                    u"dokladů v obsahu. Přejděte do Obsahu klávesou Alt+B, vyberte řadu, stiskněte Enter a můžete "
                    u"pořídit nový záznam."_s});
    EXPECT_EQ(h.State(), dataset::TDataSetState::dsBrowse);
}

// The document type, the kind and the currency of a new header.
TEST_P(InvoiceHeaderRules, DocumentTypeAndKindCascades)
{
    struct Case {
        bool received;
        const char* dokladS;
        const char* mena;
        const char* druh;
        const char* typDPH;  // after the kind
        bool vatDate;        // DatumDPH set to KdyUskutUP
        const char* smer;
        const char* ucet;  // UcetMD received, UcetDal issued
    };
    const Case cases[] = {
        // Received in own currency: the kind's VAT type and the VAT date.
        {true, "FP0001", "CZK", "NAK", "U", true, "V", "504000"},
        // Issued advance invoice: the type "Z" processes no VAT, posts
        // nothing; the kind still gives the issued VAT type, no accounts.
        {false, "ZV0001", "CZK", "PRO", "D", true, "P", ""},
        // A kind without a VAT type: no VAT date.
        {false, "FV0001", "CZK", "BEZ", "", false, "P", "604000"},
        // Received in a foreign currency: the VAT type and date are cleared.
        {true, "FP0001", "EUR", "NAK", "", false, "V", "504000"},
    };
    AddEuro();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dokladS) + " " + c.mena);
        TFTable& h = Header(c.received);
        NewHeader(c.received, QString::fromLatin1(c.dokladS));
        const bool advance = QString::fromLatin1(c.dokladS).startsWith(u"ZV"_s);
        EXPECT_EQ(F(h, u"TypDokladu"_s)->AsString(), advance ? u"Z"_s : u"F"_s);
        if (advance) {
            EXPECT_FALSE(F(h, u"ZpracovatDPH"_s)->AsBoolean());
            EXPECT_EQ(F(h, u"ZpusobUctovani"_s)->AsString(), u"N"_s);
        }
        F(h, u"Mena"_s)->SetAsString(QString::fromLatin1(c.mena));
        F(h, u"Druh"_s)->SetAsString(QString::fromLatin1(c.druh));
        EXPECT_EQ(F(h, u"TypDPH"_s)->AsString(), QString::fromLatin1(c.typDPH));
        EXPECT_EQ(F(h, u"DatumDPH"_s)->IsNull(), !c.vatDate);
        if (c.vatDate) {
            EXPECT_EQ(F(h, u"DatumDPH"_s)->AsDate(), QDate(2008, 3, 1));
            EXPECT_EQ(F(h, u"SazbaDPHs"_s)->AsFloat(), 9.0);
        }
        EXPECT_EQ(F(h, u"SmerPlatby"_s)->AsString(), QString::fromLatin1(c.smer));
        EXPECT_EQ(F(h, c.received ? u"UcetMD"_s : u"UcetDal"_s)->AsString(), QString::fromLatin1(c.ucet));
        if (c.received && QString::fromLatin1(c.mena) == u"EUR"_s) {
            EXPECT_DOUBLE_EQ(F(h, u"Kurz"_s)->AsFloat(), 26.0);
        }
        h.Cancel();
    }

    // A received advance invoice in home currency keeps its VAT type when the kind changes.
    StoredHeader(true, u"FP"_s, u"0009"_s, {{u"TypDokladu"_s, u"Z"_s}, {u"TypDPH"_s, u"X"_s}});
    TFTable& h = Header(true);
    // Edited: asked whether the VAT type follows the kind; a Yes on an advance changes nothing.
    h.Edit();
    m_boxes.shown.clear();
    m_boxes.answers = {IDYES};
    F(h, u"Druh"_s)->SetAsString(u"NAK"_s);
    EXPECT_EQ(m_boxes.shown, QStringList{u"Přijaté faktury: Nastavit typ DPH podle druhu účtování?"_s});
    EXPECT_EQ(F(h, u"TypDPH"_s)->AsString(), u"X"_s);
    EXPECT_EQ(F(h, u"SmerPlatby"_s)->AsString(), u"V"_s);
    h.Cancel();
}

// The partner fills the address, the bank data and the VAT processing; the
// issued invoice offers the partner's due period while its window is open.
TEST_P(InvoiceHeaderRules, PartnerCascades)
{
    m_shared->exec(
        db::SqlBuilder::update(m_shared->requireTable(u"LADRESY.DB"_s),
                               {u"Ulice"_s, u"PSC"_s, u"Misto"_s, u"BaUcet"_s, u"KodBanky"_s, u"DIC"_s},
                               {u"Hlavní 1"_s, u"60200"_s, u"Brno-střed"_s, u"123-456"_s, u"0100"_s, u"CZ12345678"_s},
                               db::SqlBuilder::equals({u"Firma"_s}, {u"P1"_s})));
    TestWindows windows;
    windows.series = &m_ledger->taDoklRady;
    invoicing::SetInvoiceWindowHooks(&windows);

    // Received: the partner's bank account, VAT processed for a paying partner.
    ASSERT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, u"FP"_s));
    NewHeader(true, u"FP0001"_s);
    TFTable& p = Header(true);
    F(p, u"Firma"_s)->SetAsString(u"P1"_s);
    EXPECT_EQ(F(p, u"FirmaNazev"_s)->AsString(), u"Alfa s.r.o."_s);
    EXPECT_EQ(F(p, u"FirmaJmeno"_s)->AsString(), u"Ing. Jan Novák CSc."_s);
    EXPECT_EQ(F(p, u"FirmaMisto"_s)->AsString(), u"Brno-střed"_s);
    EXPECT_EQ(F(p, u"BaUcet"_s)->AsString(), u"123-456"_s);
    EXPECT_DOUBLE_EQ(F(p, u"ProcPenale"_s)->AsFloat(), 0.05);
    EXPECT_TRUE(F(p, u"ZpracovatDPH"_s)->AsBoolean());
    // A partner who pays no VAT: a new record loses its VAT date at once.
    F(p, u"DatumDPH"_s)->SetValue(QDate(2008, 3, 1));
    F(p, u"Firma"_s)->SetAsString(u"P2"_s);
    EXPECT_FALSE(F(p, u"ZpracovatDPH"_s)->AsBoolean());
    EXPECT_TRUE(F(p, u"DatumDPH"_s)->IsNull());
    EXPECT_EQ(F(p, u"FirmaJmeno"_s)->AsString(), u"Svoboda"_s);
    p.Cancel();
    // An edited one asks first: No keeps its VAT date, Yes lets it go.
    Insert(u"SPFH.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"TypDokladu"_s, u"Firma"_s, u"KdyUskutUP"_s,
            u"DatumDPH"_s, u"ZpracovatDPH"_s},
           {u"FP"_s, u"0009"_s, u"FP0009"_s, u"PF"_s, u"F"_s, u"P1"_s, QDate(2008, 3, 1), QDate(2008, 3, 1), true});
    p.Refresh();
    ASSERT_TRUE(p.Locate(u"DokladS"_s, u"FP0009"_s));
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "yes" : "no");
        p.Edit();
        m_boxes.shown.clear();
        m_boxes.answers = {answer};
        F(p, u"Firma"_s)->SetAsString(u"P2"_s);
        EXPECT_EQ(m_boxes.shown,
                  QStringList{u"Přijaté faktury: Změna v dokladu způsobí odstranění datumu DPH\r\nChcete "
                              u"odstranit datum DPH z dokladu"_s});
        EXPECT_EQ(F(p, u"DatumDPH"_s)->IsNull(), answer == IDYES);
        EXPECT_EQ(F(p, u"ZpracovatDPH"_s)->AsBoolean(), answer == IDNO);
        p.Cancel();
    }

    struct Case {
        const char* dokladS;
        const char* typ;
        const char* firma;
        int answer;  // 0: no question expected
        QDate due;
        const char* baUcet;
    };
    ASSERT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, u"FV"_s));
    const Case cases[] = {
        {"FV0001", "F", "P1", IDYES, {2008, 3, 31}, "999-1"},  // the company's main account
        {"FV0001", "F", "P1", IDNO, {2008, 3, 15}, "999-1"},
        {"FV0001", "D", "P1", IDYES, {2008, 3, 31}, "123-456"},  // a credit note: the partner's
        {"FV0001", "F", "P2", 0, {2008, 3, 15}, "999-1"},        // no due period, no question
        {"FV0001", "F", "P9", 0, {2008, 3, 15}, "999-1"},        // 0 days stored: none either
    };
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s, u"Splatnost"_s}, {u"P9"_s, u"Gama"_s, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typ) + c.firma);
        NewHeader(false, QString::fromLatin1(c.dokladS));
        TFTable& h = Header(false);
        F(h, u"TypDokladu"_s)->SetAsString(QString::fromLatin1(c.typ));
        EXPECT_EQ(F(h, u"DatumSpl"_s)->AsDate(), QDate(2008, 3, 15));  // the company's 14 days
        m_boxes.shown.clear();
        if (c.answer)
            m_boxes.answers = {c.answer};
        F(h, u"Firma"_s)->SetAsString(QString::fromLatin1(c.firma));
        EXPECT_EQ(m_boxes.shown.size(), c.answer ? 1 : 0) << m_boxes.shown.join(u'\n').toStdString();
        if (c.answer) {
            EXPECT_EQ(m_boxes.shown.value(0),
                      u"Vydané faktury: Vybraná firma má splatnost 30 dnů. Použít tuto splatnost?"_s);
        }
        EXPECT_EQ(F(h, u"DatumSpl"_s)->AsDate(), c.due);
        EXPECT_EQ(F(h, u"ZpusobUhrady"_s)->AsString(), u"B"_s);
        EXPECT_EQ(F(h, u"BaUcet"_s)->AsString(), QString::fromLatin1(c.baUcet));
        h.Cancel();
    }
    // The due date on the issue date makes a cash invoice.
    NewHeader(false, u"FV0001"_s);
    TFTable& h = Header(false);
    F(h, u"DatumSpl"_s)->SetValue(QDate(2008, 3, 1));
    EXPECT_EQ(F(h, u"ZpusobUhrady"_s)->AsString(), u"H"_s);
    F(h, u"DatumSpl"_s)->SetValue(QDate(2008, 3, 2));
    EXPECT_EQ(F(h, u"ZpusobUhrady"_s)->AsString(), u"B"_s);
    // Postcodes: an unknown one empties the town, an empty one keeps it.
    F(h, u"FirmaMisto"_s)->SetAsString(u"Kdesi"_s);
    F(h, u"FirmaPSC"_s)->SetAsString(QString());
    EXPECT_EQ(F(h, u"FirmaMisto"_s)->AsString(), u"Kdesi"_s);
    F(h, u"FirmaPSC"_s)->SetAsString(u"00000"_s);
    EXPECT_EQ(F(h, u"FirmaMisto"_s)->AsString(), QString());
    // The recipient fills its own address; its postcode its own town.
    F(h, u"Prijemce"_s)->SetAsString(u"P1"_s);
    EXPECT_EQ(F(h, u"PrijemceNazev"_s)->AsString(), u"Alfa s.r.o."_s);
    EXPECT_EQ(F(h, u"PrijemceJmeno"_s)->AsString(), u"Ing. Jan Novák CSc."_s);
    EXPECT_EQ(F(h, u"PrijemceUlice"_s)->AsString(), u"Hlavní 1"_s);
    EXPECT_EQ(F(h, u"PrijemceMisto"_s)->AsString(), u"Brno-střed"_s);
    EXPECT_EQ(F(h, u"FirmaMisto"_s)->AsString(), QString());
    F(h, u"PrijemcePSC"_s)->SetAsString(u"00000"_s);
    EXPECT_EQ(F(h, u"PrijemceMisto"_s)->AsString(), QString());
    h.Cancel();
}

// The value offered for one header field (writes nothing).
TEST_P(InvoiceHeaderRules, OfferedValuesOfHeaderFields)
{
    AddEuro();
    Insert(u"LSDPH.DB"_s, {u"TypDPH"_s, u"EU"_s, u"Zahranicni"_s}, {u"EUZ"_s, true, true});
    struct Case {
        bool received;
        const char* firma;
        const char* typ;
        const char* mena;
        bool vatDate;
        const char* field;
        QVariant expected;  // invalid: no value
    };
    const QVariant none;
    const QVariant kNullDate(QMetaType::fromType<QDate>());  // offered: the current value, empty
    const Case cases[] = {
        // A partner not in the address book: the company's due days, empty bank data.
        {true, "NIKDO", "F", "CZK", false, "DatumSpl", QDate(2008, 3, 15)},
        {true, "P1", "F", "CZK", false, "DatumSpl", QDate(2008, 3, 31)},
        {true, "NIKDO", "F", "CZK", false, "BaUcet", u""_s},
        {true, "NIKDO", "F", "CZK", false, "DatumDPH", kNullDate},
        // A paying partner and a kind with a VAT type: the supply date...
        {true, "P1", "F", "CZK", false, "DatumDPH", QDate(2008, 3, 1)},
        // ...but not for an advance invoice.
        {true, "P1", "Z", "CZK", false, "DatumDPH", kNullDate},
        {true, "P1", "F", "CZK", false, "DPHz", 0.0},
        {true, "P1", "F", "CZK", true, "DPHz", 190.0},
        {true, "P1", "F", "CZK", true, "SazbaDPHz", 19.0},
        {true, "P1", "F", "EUR", true, "SazbaDPHz", none},
        {true, "P1", "F", "CZK", true, "ZalohyVlastni", none},
        {true, "P1", "F", "EUR", true, "ZalohyVlastni", 260.0},
        {true, "P1", "F", "EUR", true, "KurzDPH", 26.0},
        {true, "P1", "F", "EUR", true, "CelkemVlastni", 2600.0},
        {false, "P1", "F", "EUR", true, "CelkemVlastni", 2600.0},
        {false, "P1", "F", "CZK", false, "DatumSpl", QDate(2008, 3, 15)},
        {false, "P1", "F", "CZK", false, "VarSym", u"12"_s},
        {false, "", "F", "CZK", false, "TypCeny", none},
        // Issued with payments in: the company's main bank account.
        {false, "P1", "F", "CZK", true, "KodBanky", u"0300"_s},
        // A received invoice takes the supply date only from a VAT-paying
        // partner; an issued one whatever its partner.
        {true, "P2", "F", "CZK", false, "DatumDPH", kNullDate},
        {false, "P2", "F", "CZK", false, "DatumDPH", QDate(2008, 3, 1)},
        {true, "P1", "F", "CZK", false, "KdyVyhotUD", QDate::currentDate()},
        {true, "P1", "F", "CZK", true, "TypDPH", u"U"_s},
        {true, "P1", "F", "CZK", true, "Kurz", 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.firma + " " + c.mena);
        TFTable& h = Header(c.received);
        h.Insert();
        F(h, u"DoklSRada"_s)->SetAsString(c.received ? u"FP"_s : u"FV"_s);
        F(h, u"DoklSCislo"_s)->SetAsString(u"00012"_s);
        F(h, u"TypDokladu"_s)->SetAsString(QString::fromLatin1(c.typ));
        F(h, u"Druh"_s)->SetAsString(c.received ? u"NAK"_s : u"PRO"_s);
        F(h, u"KdyVyhotUD"_s)->SetValue(QDate(2008, 3, 1));
        F(h, u"KdyUskutUP"_s)->SetValue(QDate(2008, 3, 1));
        F(h, u"DatumDPH"_s)->Clear();
        F(h, u"Firma"_s)->SetAsString(QString::fromLatin1(c.firma));
        F(h, u"Mena"_s)->SetAsString(QString::fromLatin1(c.mena));
        if (c.vatDate)
            F(h, u"DatumDPH"_s)->SetValue(QDate(2008, 3, 1));
        F(h, u"ZaklDPHz"_s)->SetAsFloat(1000);
        F(h, u"Celkem"_s)->SetAsFloat(100);
        F(h, u"Zalohy"_s)->SetAsFloat(10);
        QVariant value;
        const bool offered = c.received ? S().PrijateFaktHDefaultValue(QString::fromLatin1(c.field), value)
                                        : S().VydaneFaktHDefaultValue(QString::fromLatin1(c.field), value);
        EXPECT_EQ(offered, c.expected.isValid());
        if (c.expected.isValid()) {
            if (c.expected.typeId() == QMetaType::Double)
                EXPECT_DOUBLE_EQ(value.toDouble(), c.expected.toDouble());
            else if (c.expected.typeId() == QMetaType::QDate || value.isNull())
                EXPECT_EQ(value.toDate(), c.expected.toDate());
            else
                EXPECT_EQ(value.toString(), c.expected.toString());
        }
        h.Cancel();
    }
    // Own currency with an intra-EU VAT type: the bases without their VAT.
    TFTable& h = Header(true);
    NewHeader(true, u"FP0001"_s);
    F(h, u"DatumDPH"_s)->SetValue(QDate(2008, 3, 1));
    F(h, u"TypDPH"_s)->SetAsString(u"EUZ"_s);
    F(h, u"ZaklDPHz"_s)->SetAsFloat(1000);
    F(h, u"BezDane"_s)->SetAsFloat(50);
    QVariant value;
    ASSERT_TRUE(S().PrijateFaktHDefaultValue(u"CelkemVlastni"_s, value));
    EXPECT_DOUBLE_EQ(value.toDouble(), 1050.0);
    // The VAT type: the kind's while a VAT date is set, else the header's own.
    ASSERT_TRUE(S().PrijateFaktHDefaultValue(u"TypDPH"_s, value));
    EXPECT_EQ(value.toString(), u"U"_s);
    F(h, u"DatumDPH"_s)->Clear();
    F(h, u"TypDPH"_s)->SetAsString(u"EUZ"_s);
    ASSERT_TRUE(S().PrijateFaktHDefaultValue(u"TypDPH"_s, value));
    EXPECT_EQ(value.toString(), u"EUZ"_s);
    // The town of a postcode; an unknown postcode gives an empty town.
    F(h, u"FirmaPSC"_s)->SetAsString(u"00000"_s);
    ASSERT_TRUE(S().PrijateFaktHDefaultValue(u"FirmaMisto"_s, value));
    EXPECT_EQ(value.toString(), QString());
    h.Cancel();
    // A conversion that fails is told in a warning with its own text, and
    // nothing is offered.
    NewHeader(true, u"FP0001"_s);
    F(h, u"Mena"_s)->SetAsString(u"EUR"_s);
    F(h, u"Kurz"_s)->SetAsFloat(1e300);
    F(h, u"Celkem"_s)->SetAsFloat(1e10);
    double converted = 0;
    QString conversionError;
    ASSERT_FALSE(m_ledger->ConvertCurrencyAmount(u"EUR"_s, F(h, u"KurzMn"_s)->AsFloat(), 1e300, 1e10, converted,
                                                 conversionError));
    m_boxes.shown.clear();
    EXPECT_FALSE(S().PrijateFaktHDefaultValue(u"CelkemVlastni"_s, value));
    EXPECT_FALSE(value.isValid());
    EXPECT_EQ(m_boxes.shown, QStringList{u": "_s + conversionError});
    h.Cancel();
}

// A typed header field is judged at once by the header checks of that field:
// an error is listed under the kind's caption and the field keeps its value;
// an empty value, a value without errors and one with warnings only are taken.
TEST_P(InvoiceHeaderRules, TypedHeaderFieldsAreCheckedAtOnce)
{
    const QString nonDigit = u"Chybný nenumerický znak. Zadejte pouze číslice (0..9)."_s;
    struct Case {
        bool received;
        const char* field;
        const char* typed;
        QString expected;  // empty: taken
    };
    const Case cases[] = {
        {true, "SpecSym", "12A", nonDigit},
        {true, "SpecSym", "123", {}},
        {false, "KonSym", "0A08", nonDigit},
        {false, "KonSym", "0308", {}},
        {true, "TypDokladu", "X", u"Chybný typ dokladu X (seznam možných hodnot zobrazíte klávesou F12)."_s},
        {false, "TypDokladu", "Q", u"Chybný typ dokladu Q (seznam možných hodnot zobrazíte klávesou F12)."_s},
        {true, "TypDokladu", "", {}},
        {false, "ZpusobUctovani", "W", u"Chybný způsob účtování W (seznam možných hodnot zobrazíte klávesou F12)."_s},
        {true, "ZpusobUctovani", "W", u"Chybný způsob účtování W (seznam možných hodnot zobrazíte klávesou F12)."_s},
        {false, "TypDPH", "QQ",
         u"Typ DPH QQ není v seznamu typů DPH. Opravte typ DPH nebo jej doplňte do seznamu typů DPH."_s},
        // A bank account failing its modulo test is a warning: it waits for the store.
        {true, "BaUcet", "1-123459", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.received ? "PF " : "VF ") + c.field + " " + c.typed);
        NewHeader(c.received, c.received ? u"FP0001"_s : u"FV0001"_s);
        TFTable& h = Header(c.received);
        F(h, u"KodBanky"_s)->SetAsString(u"0300"_s);
        F(h, u"ZpusobUhrady"_s)->SetAsString(u"B"_s);
        const QString name = QString::fromLatin1(c.field);
        const QVariant before = F(h, name)->Value();
        m_discrepancies.titles.clear();
        m_discrepancies.lines.clear();
        if (c.expected.isEmpty()) {
            F(h, name)->SetAsString(QString::fromUtf8(c.typed));
            EXPECT_EQ(F(h, name)->AsString(), QString::fromUtf8(c.typed));
            EXPECT_TRUE(m_discrepancies.lines.isEmpty()) << m_discrepancies.lines.join(u'\n').toStdString();
        } else {
            EXPECT_THROW(F(h, name)->SetAsString(QString::fromUtf8(c.typed)), dataset::EAbort);
            EXPECT_EQ(F(h, name)->Value(), before);
            EXPECT_EQ(m_discrepancies.titles, QStringList{c.received ? u"Nesrovnalosti - Přijaté faktury"_s
                                                                     : u"Nesrovnalosti - Vydané faktury"_s});
            EXPECT_EQ(m_discrepancies.lines, QStringList{c.expected});
        }
        h.Cancel();
    }
    // With the received checks off nothing is judged.
    {
        invoicing::TdmS::TCheckSwitchOff off(S().InvoiceCheckSwitches.PFHChecksOn);
        NewHeader(true, u"FP0001"_s);
        TFTable& h = Header(true);
        m_discrepancies.lines.clear();
        F(h, u"SpecSym"_s)->SetAsString(u"12A"_s);
        EXPECT_EQ(F(h, u"SpecSym"_s)->AsString(), u"12A"_s);
        EXPECT_TRUE(m_discrepancies.lines.isEmpty());
        h.Cancel();
    }
}

// Cancelling an issued invoice, or taking the cancellation back, is refused
// while its VAT date lies outside the company's VAT period; inside the
// period, and when the flag does not change, it goes through.
TEST_P(InvoiceHeaderRules, CancellingAnIssuedInvoiceOutsideTheVatPeriodIsRefused)
{
    SetFirma({u"ObdobiDPHOd"_s, u"ObdobiDPHDo"_s}, {QDate(2008, 4, 1), QDate(2008, 6, 30)});
    StoredHeader(false, u"FV"_s, u"0001"_s, {{u"DatumDPH"_s, QDate(2008, 3, 15)}, {u"Stornovano"_s, false}});
    StoredHeader(false, u"FV"_s, u"0002"_s, {{u"DatumDPH"_s, QDate(2008, 4, 15)}, {u"Stornovano"_s, false}});
    TFTable& h = Header(false);
    ASSERT_TRUE(h.Locate(u"DokladS"_s, u"FV0001"_s));
    h.Edit();
    m_discrepancies.lines.clear();
    F(h, u"Stornovano"_s)->SetAsBoolean(false);  // unchanged: nothing asked
    EXPECT_TRUE(m_discrepancies.lines.isEmpty());
    EXPECT_THROW(F(h, u"Stornovano"_s)->SetAsBoolean(true), dataset::EAbort);
    EXPECT_FALSE(F(h, u"Stornovano"_s)->AsBoolean());
    EXPECT_EQ(m_discrepancies.titles.value(0), u"Nesrovnalosti - Vydané faktury"_s);
    EXPECT_EQ(m_discrepancies.lines,
              QStringList{u"Nelze měnit údaje v uzavřeném období DPH. Zadejte povolené datum DPH nebo změňte "
                          u"zpracovávané období DPH %1 - %2 v nastavení firmy)."_s.arg(
                              QLocale(QLocale::Czech).toString(QDate(2008, 4, 1), QLocale::ShortFormat),
                              QLocale(QLocale::Czech).toString(QDate(2008, 6, 30), QLocale::ShortFormat))});
    h.Cancel();
    ASSERT_TRUE(h.Locate(u"DokladS"_s, u"FV0002"_s));
    h.Edit();
    m_discrepancies.lines.clear();
    F(h, u"Stornovano"_s)->SetAsBoolean(true);
    EXPECT_TRUE(F(h, u"Stornovano"_s)->AsBoolean());
    EXPECT_TRUE(m_discrepancies.lines.isEmpty());
    h.Cancel();
}

// What is typed into the header's fields.
TEST_P(InvoiceHeaderRules, TextEntryOfHeaderFields)
{
    NewHeader(false, u"FV0001"_s);
    TFTable& h = Header(false);
    F(h, u"Celkem"_s)->SetText(u" 1234,567 "_s);
    EXPECT_DOUBLE_EQ(F(h, u"Celkem"_s)->AsFloat(), 1234.57);
    F(h, u"Celkem"_s)->SetText(u"   "_s);
    EXPECT_TRUE(F(h, u"Celkem"_s)->IsNull());
    EXPECT_THROW(F(h, u"Celkem"_s)->SetText(u"dvanáct"_s), EConvertError);
    F(h, u"Druh"_s)->SetText(u"pro"_s);
    EXPECT_EQ(F(h, u"Druh"_s)->AsString(), u"PRO"_s);
    F(h, u"ZpusobUhrady"_s)->SetText(u"h"_s);
    EXPECT_EQ(F(h, u"ZpusobUhrady"_s)->AsString(), u"H"_s);
    F(h, u"DatumSpl"_s)->SetText(u"31.3.2008"_s);
    EXPECT_EQ(F(h, u"DatumSpl"_s)->AsDate(), QDate(2008, 3, 31));
    F(h, u"DatumSpl"_s)->SetText(QString());
    EXPECT_TRUE(F(h, u"DatumSpl"_s)->IsNull());
    h.Cancel();
}

// The window hooks: a stored header refreshes the window, a cancelled
// duplicate check of the variable symbol keeps the record unsaved, and the
// issued window's texts are stored as the invoice's memo texts.
TEST_P(InvoiceHeaderRules, WindowHooksOfTheSave)
{
    TestWindows windows;
    windows.series = &m_ledger->taDoklRady;
    ASSERT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, u"FV"_s));
    invoicing::SetInvoiceWindowHooks(&windows);
    SetFirma({u"CheckVS"_s}, {true});
    NewHeader(false, u"FV0001"_s);
    TFTable& h = Header(false);
    windows.textAbove = u"Fakturujeme Vám"_s;
    windows.textBelow = u"Děkujeme"_s;
    windows.duplicatesConfirmed = false;
    EXPECT_THROW(h.Post(), dataset::EAbort);
    EXPECT_EQ(windows.duplicateChecks, 1);
    EXPECT_TRUE(windows.focused.contains(u"VF:fedVarSym"_s));
    EXPECT_EQ(h.State(), dataset::TDataSetState::dsInsert);
    EXPECT_EQ(Count(u"SVFH.DB"_s, kKey, {u"FV"_s, u"0001"_s}), 0);
    windows.duplicatesConfirmed = true;
    h.Post();
    EXPECT_EQ(windows.refreshed, QList<bool>{false});
    ASSERT_TRUE(h.Locate(u"DokladS"_s, u"FV0001"_s));
    QString text;
    ASSERT_TRUE(data::dmLsys->ReadMemoText(F(h, u"TextNahoruKlic"_s), text));
    EXPECT_EQ(text, u"Fakturujeme Vám"_s);
    ASSERT_TRUE(data::dmLsys->ReadMemoText(F(h, u"TextDoluKlic"_s), text));
    EXPECT_EQ(text, u"Děkujeme"_s);
    const QVariant above = F(h, u"TextNahoruKlic"_s)->Value();
    EXPECT_EQ(Count(u"LMEMO.DB"_s, {u"Klic"_s}, {above}), 1);

    // The delete takes the memo texts with it.
    invoicing::SetInvoiceWindowHooks(nullptr);
    h.Delete();
    EXPECT_EQ(Count(u"SVFH.DB"_s, kKey, {u"FV"_s, u"0001"_s}), 0);
    EXPECT_EQ(Count(u"LMEMO.DB"_s, {u"Klic"_s}, {above}), 0);
}

// The invoice, its receivable and its series' next number are one save: a
// series row another station holds refuses the save with the reason, asks
// nothing and leaves nothing; released, the same save stores all of them.
TEST_P(InvoiceHeaderRules, SeriesHeldByAnotherStationRefusesTheInvoice)
{
    const auto next = [this] {
        db::SqlBuilder q;
        q.raw(u"select "_s).ident(u"PristiCislo"_s).raw(u" from "_s).ident(m_shared->requireTable(u"LDOKLADY.DB"_s));
        q.where(db::SqlBuilder::equals({u"Rada"_s}, {u"FV"_s}));
        return m_shared->scalar(q).toString();
    };
    db::RecordLocks::ensureLockTable(*m_shared);
    db::RecordLocks mine(*m_shared, {u"Já"_s, u"ST1"_s, 1});
    db::RecordLocks holder(*m_shared, {u"Novák"_s, u"ST2"_s, 2});
    m_ledger->taDoklRady.SetRecordLocks(&mine);
    holder.acquire(m_shared->requireTable(u"LDOKLADY.DB"_s), u"FV"_s);
    NewHeader(false, u"FV0001"_s);
    TFTable& h = Header(false);
    m_boxes.shown.clear();
    try {
        h.Post();
        ADD_FAILURE() << "the invoice was stored although its series could not move";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Code(), ledger::kSeriesNotAdvanced);
        EXPECT_EQ(e.Refusal().Message(),
                  u"Nepodařilo se zvýšit číslo dokladu v řadě FV, záznam blokován uživatelem Novák."_s);
    }
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'\n').toStdString();
    EXPECT_EQ(h.State(), dataset::TDataSetState::dsInsert);
    EXPECT_EQ(Count(u"SVFH.DB"_s, kKey, {u"FV"_s, u"0001"_s}), 0);
    EXPECT_EQ(Count(u"CPZ.DB"_s, kKey, {u"FV"_s, u"0001"_s}), 0);
    EXPECT_EQ(next(), u"0001"_s);

    holder.releaseAll();
    h.Post();
    EXPECT_EQ(Count(u"SVFH.DB"_s, kKey, {u"FV"_s, u"0001"_s}), 1);
    EXPECT_EQ(Count(u"CPZ.DB"_s, kKey, {u"FV"_s, u"0001"_s}), 1);
    EXPECT_EQ(next(), u"0002"_s);
    m_ledger->taDoklRady.SetRecordLocks(nullptr);
}

// A deleted unfinished issued invoice without its issue note gives back its
// blocked stock and frees its serial numbers, in the delete's unit.
TEST_P(InvoiceHeaderRules, DeleteReleasesReservationsAndSerialNumbers)
{
    StoredHeader(false, u"FV"_s, u"0003"_s,
                 {{u"PocetPolozek"_s, 1}, {u"CelkemOdepsat"_s, 200.0}, {u"Ukonceno"_s, false}});
    AddItem(false, u"FV"_s, u"0003"_s, 1, 100);
    m_shared->exec(
        db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s), {u"Blokace"_s}, {5.0},
                               db::SqlBuilder::equals({u"Sklad"_s, u"PolozkaSkladu"_s}, {u"00001"_s, u"A1"_s})));
    const QStringList reservation = {u"Klic"_s,      u"Sklad"_s,  u"PolozkaSkladu"_s, u"DoklRada"_s,
                                     u"DoklCislo"_s, u"Agenda"_s, u"KlicPol"_s,       u"AditMnozstvi"_s};
    Insert(u"SREZERV.DB"_s, reservation, {1, u"00001"_s, u"A1"_s, u"FV"_s, u"0003"_s, u"VF"_s, 1, 2.0});
    Insert(u"SREZERV.DB"_s, reservation, {2, u"00001"_s, u"A1"_s, u"FV"_s, u"0004"_s, u"VF"_s, 1, 3.0});
    Insert(u"SVYRCIS.DB"_s,
           {u"Klic"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"VyrCislo"_s, u"DokladV"_s, u"DoklRadaV"_s, u"DoklCisloV"_s,
            u"AgendaV"_s},
           {1, u"00001"_s, u"A1"_s, u"SN-1"_s, u"FV0003"_s, u"FV"_s, u"0003"_s, u"VF"_s});
    TFTable& h = Header(false);
    h.Delete();
    EXPECT_EQ(Count(u"SVFH.DB"_s, kKey, {u"FV"_s, u"0003"_s}), 0);
    EXPECT_EQ(Count(u"SVFP.DB"_s, kKey, {u"FV"_s, u"0003"_s}), 0);
    EXPECT_EQ(Count(u"SREZERV.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s}, {u"FV"_s, u"0003"_s}), 0);
    EXPECT_EQ(Count(u"SREZERV.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s}, {u"FV"_s, u"0004"_s}), 1);
    EXPECT_DOUBLE_EQ(
        Value(u"SCENIK.DB"_s, u"Blokace"_s, {u"Sklad"_s, u"PolozkaSkladu"_s}, {u"00001"_s, u"A1"_s}).toDouble(), 3.0);
    EXPECT_TRUE(Value(u"SVYRCIS.DB"_s, u"DokladV"_s, {u"Klic"_s}, {1}).toString().isEmpty());
}

// Reservations that cannot be given back (their price-list item held by
// another station) refuse the delete with the reason: the invoice, its
// items, its reservations and the blocked quantity stay; once the item is
// free the delete goes through.
TEST_P(InvoiceHeaderRules, DeleteRefusedWhenItsReservationsCannotBeReleased)
{
    StoredHeader(false, u"FV"_s, u"0003"_s,
                 {{u"PocetPolozek"_s, 1}, {u"CelkemOdepsat"_s, 200.0}, {u"Ukonceno"_s, false}});
    AddItem(false, u"FV"_s, u"0003"_s, 1, 100);
    const QStringList itemKey = {u"Sklad"_s, u"PolozkaSkladu"_s};
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s), {u"Blokace"_s}, {5.0},
                                          db::SqlBuilder::equals(itemKey, {u"00001"_s, u"A1"_s})));
    Insert(u"SREZERV.DB"_s,
           {u"Klic"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"DoklRada"_s, u"DoklCislo"_s, u"Agenda"_s, u"KlicPol"_s,
            u"AditMnozstvi"_s},
           {1, u"00001"_s, u"A1"_s, u"FV"_s, u"0003"_s, u"VF"_s, 1, 2.0});
    const QStringList rowKey = {u"DoklRada"_s, u"DoklCislo"_s};
    const auto blokace = [&] { return Value(u"SCENIK.DB"_s, u"Blokace"_s, itemKey, {u"00001"_s, u"A1"_s}).toDouble(); };
    const qint64 receivables = Count(u"CPZ.DB"_s, kKey, {u"FV"_s, u"0003"_s});

    db::RecordLocks::ensureLockTable(*m_shared);
    const std::unique_ptr<db::Database> station = OtherStation();
    db::RecordLocks mine(*m_shared, {u"Já"_s, u"ST1"_s, 1});
    db::RecordLocks theirs(*station, {u"Novák"_s, u"ST2"_s, 2});
    S().taCenik.SetRecordLocks(&mine);
    theirs.acquire(m_shared->requireTable(u"SCENIK.DB"_s), u"00001\tA1"_s);
    TFTable& h = Header(false);
    m_boxes.shown.clear();
    try {
        h.Delete();
        ADD_FAILURE() << "the invoice was deleted although its reservations stayed";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Code(), u"ReservationsNotDeleted"_s);
        EXPECT_EQ(e.Refusal().Message(),
                  u"Nepodařilo se smazat blokaci operace z důvodu:\nZáznam je blokován "
                  u"uživatelem : Novák. Operaci nelze provést..\nOpakujte operaci později"_s);
    }
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'\n').toStdString();
    EXPECT_EQ(Count(u"SVFH.DB"_s, kKey, {u"FV"_s, u"0003"_s}), 1);
    EXPECT_EQ(Count(u"SVFP.DB"_s, kKey, {u"FV"_s, u"0003"_s}), 1);
    EXPECT_EQ(Count(u"CPZ.DB"_s, kKey, {u"FV"_s, u"0003"_s}), receivables);
    EXPECT_EQ(Count(u"SREZERV.DB"_s, rowKey, {u"FV"_s, u"0003"_s}), 1);
    EXPECT_DOUBLE_EQ(blokace(), 5.0);

    EXPECT_EQ(h.State(), dataset::TDataSetState::dsBrowse);
    theirs.releaseAll();
    h.Delete();
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'\n').toStdString();
    EXPECT_EQ(Count(u"SVFH.DB"_s, kKey, {u"FV"_s, u"0003"_s}), 0);
    EXPECT_EQ(Count(u"SREZERV.DB"_s, rowKey, {u"FV"_s, u"0003"_s}), 0);
    EXPECT_DOUBLE_EQ(blokace(), 3.0);
    S().taCenik.SetRecordLocks(nullptr);
}

// An issued invoice whose issue note exists asks before it goes: No keeps
// it; Yes deletes it and leaves its reservations, which the note answers for.
TEST_P(InvoiceHeaderRules, DeleteOfAnInvoiceWithItsIssueNoteAsksFirst)
{
    StoredHeader(false, u"FV"_s, u"0003"_s,
                 {{u"PocetPolozek"_s, 1},
                  {u"CelkemOdepsat"_s, 200.0},
                  {u"Ukonceno"_s, false},
                  {u"DokladSkladu"_s, u"SV0001"_s}});
    AddItem(false, u"FV"_s, u"0003"_s, 1, 100);
    Insert(u"SKLOPERH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s}, {u"SV"_s, u"0001"_s, u"SV0001"_s});
    Insert(u"SREZERV.DB"_s,
           {u"Klic"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"DoklRada"_s, u"DoklCislo"_s, u"Agenda"_s, u"KlicPol"_s,
            u"AditMnozstvi"_s},
           {1, u"00001"_s, u"A1"_s, u"FV"_s, u"0003"_s, u"VF"_s, 1, 2.0});
    const QStringList question = {
        u"Vydané faktury: Protože doklad má přiřazenou výdejku ze skladu,\nsmazání dokladu nemá vliv na stav skladu\n"
        u"Změnu musíte provést také ve výdejce ze skladu SV0001.\nChcete opravdu smazat fakturu?"_s};
    TFTable& h = Header(false);
    m_boxes.shown.clear();
    m_boxes.answers = {IDNO};
    EXPECT_THROW(h.Delete(), dataset::EAbort);
    EXPECT_EQ(m_boxes.shown, question);
    EXPECT_EQ(Count(u"SVFH.DB"_s, kKey, {u"FV"_s, u"0003"_s}), 1);
    m_boxes.shown.clear();
    m_boxes.answers = {IDYES};
    h.Delete();
    EXPECT_EQ(m_boxes.shown, question);
    EXPECT_EQ(Count(u"SVFH.DB"_s, kKey, {u"FV"_s, u"0003"_s}), 0);
    EXPECT_EQ(Count(u"SVFP.DB"_s, kKey, {u"FV"_s, u"0003"_s}), 0);
    EXPECT_EQ(Count(u"SREZERV.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s}, {u"FV"_s, u"0003"_s}), 1);
}

// A deleted item of an unfinished invoice frees the serial numbers of its
// stock item that the invoice took: one that came in by a receipt goes back
// to stock, one that knew only the invoice goes; another item's stays.
TEST_P(InvoiceHeaderRules, ItemDeleteFreesItsSerialNumbers)
{
    StoredHeader(false, u"FV"_s, u"0003"_s, {{u"PocetPolozek"_s, 2}, {u"Ukonceno"_s, false}});
    const QStringList item = {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s,          u"Text"_s,   u"Mnozstvi"_s,
                              u"JednCena"_s,  u"Sklad"_s,      u"PolozkaSkladu"_s, u"Odepsat"_s};
    Insert(u"SVFP.DB"_s, item, {u"FV"_s, u"0003"_s, 1, u"Šroub"_s, 2.0, 10.0, u"00001"_s, u"A1"_s, false});
    Insert(u"SVFP.DB"_s, item, {u"FV"_s, u"0003"_s, 2, u"Matice"_s, 2.0, 5.0, u"00001"_s, u"B2"_s, false});
    const QStringList serial = {u"Klic"_s,      u"Sklad"_s,      u"PolozkaSkladu"_s, u"VyrCislo"_s, u"DokladV"_s,
                                u"DoklRadaV"_s, u"DoklCisloV"_s, u"AgendaV"_s,       u"DokladP"_s};
    Insert(u"SVYRCIS.DB"_s, serial,
           {1, u"00001"_s, u"A1"_s, u"SN-1"_s, u"FV0003"_s, u"FV"_s, u"0003"_s, u"VF"_s, u"PR0001"_s});
    Insert(u"SVYRCIS.DB"_s, serial,
           {2, u"00001"_s, u"A1"_s, u"SN-2"_s, u"FV0003"_s, u"FV"_s, u"0003"_s, u"VF"_s, QVariant()});
    Insert(u"SVYRCIS.DB"_s, serial,
           {3, u"00001"_s, u"B2"_s, u"SN-3"_s, u"FV0003"_s, u"FV"_s, u"0003"_s, u"VF"_s, QVariant()});
    TFTable& p = S().taVydaneFaktP;
    p.Refresh();
    ASSERT_TRUE(p.Locate(u"Klic"_s, 1));
    p.Delete();
    EXPECT_EQ(Count(u"SVFP.DB"_s, kKey, {u"FV"_s, u"0003"_s}), 1);
    EXPECT_TRUE(Value(u"SVYRCIS.DB"_s, u"DokladV"_s, {u"Klic"_s}, {1}).toString().isEmpty());
    EXPECT_EQ(Value(u"SVYRCIS.DB"_s, u"DokladP"_s, {u"Klic"_s}, {1}).toString(), u"PR0001"_s);
    EXPECT_EQ(Count(u"SVYRCIS.DB"_s, {u"Klic"_s}, {2}), 0);
    EXPECT_EQ(Value(u"SVYRCIS.DB"_s, u"DokladV"_s, {u"Klic"_s}, {3}).toString(), u"FV0003"_s);
}

// The stock reservations of an unfinished issued invoice follow its
// designation and its issue date when the edit is stored; another
// invoice's reservation stays as it was.
TEST_P(InvoiceHeaderRules, ReservationsFollowTheDesignationAndDateOfTheInvoice)
{
    StoredHeader(false, u"FV"_s, u"0001"_s,
                 {{u"PocetPolozek"_s, 1}, {u"CelkemOdepsat"_s, 1.0}, {u"Ukonceno"_s, false}});
    AddItem(false, u"FV"_s, u"0001"_s, 1, 100);
    const QStringList reservation = {u"Klic"_s,   u"Sklad"_s,   u"PolozkaSkladu"_s, u"DoklRada"_s,      u"DoklCislo"_s,
                                     u"Agenda"_s, u"KlicPol"_s, u"AditMnozstvi"_s,  u"DatumRezervace"_s};
    Insert(u"SREZERV.DB"_s, reservation,
           {1, u"00001"_s, u"A1"_s, u"FV"_s, u"0001"_s, u"VF"_s, 1, 2.0, QDate(2008, 3, 1)});
    Insert(u"SREZERV.DB"_s, reservation,
           {2, u"00001"_s, u"A1"_s, u"FV"_s, u"0004"_s, u"VF"_s, 1, 3.0, QDate(2008, 3, 1)});
    TFTable& h = Header(false);
    h.Edit();
    m_boxes.answers = {IDYES};
    F(h, u"DokladS"_s)->SetAsString(u"FV0002"_s);
    F(h, u"KdyVyhotUD"_s)->SetValue(QDate(2008, 3, 5));
    h.Post();
    const QStringList key = {u"DoklRada"_s, u"DoklCislo"_s};
    EXPECT_EQ(Count(u"SREZERV.DB"_s, key, {u"FV"_s, u"0001"_s}), 0);
    EXPECT_EQ(Count(u"SREZERV.DB"_s, key, {u"FV"_s, u"0002"_s}), 1);
    EXPECT_EQ(Value(u"SREZERV.DB"_s, u"DatumRezervace"_s, {u"Klic"_s}, {1}).toDate(), QDate(2008, 3, 5));
    EXPECT_EQ(Value(u"SREZERV.DB"_s, u"DatumRezervace"_s, {u"Klic"_s}, {2}).toDate(), QDate(2008, 3, 1));
    EXPECT_EQ(Value(u"SREZERV.DB"_s, u"DoklCislo"_s, {u"Klic"_s}, {2}).toString(), u"0004"_s);
}

// An invoice whose receivable or payable is missing is deleted all the same
// and the user is told afterwards to repair the register; with its record
// there the delete tells nothing.
TEST_P(InvoiceHeaderRules, DeleteWithoutItsReceivableTellsSoAfterwards)
{
    struct Case {
        bool received;
        bool withRecord;
        const char* told;
    };
    const Case cases[] = {
        {true, false,
         "Přijaté faktury: Nenalezen záznam v pohledávkách a závazcích pro smazání. Spusťte údržbu pohledávek a "
         "závazků."},
        {false, false,
         "Vydané faktury: Nenalezen záznam v pohledávkách a závazcích pro smazání. Spusťte údržbu pohledávek a "
         "závazků."},
        {true, true, nullptr},
        {false, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.received << c.withRecord);
        const QString rada = c.received ? u"FP"_s : u"FV"_s;
        StoredHeader(c.received, rada, u"0007"_s);
        if (!c.withRecord) {
            m_shared->exec(db::SqlBuilder::remove(m_shared->requireTable(u"CPZ.DB"_s),
                                                  db::SqlBuilder::equals(kKey, {rada, u"0007"_s})));
            m_shared->exec(db::SqlBuilder::remove(m_shared->requireTable(u"CPZZ.DB"_s),
                                                  db::SqlBuilder::equals(kKey, {rada, u"0007"_s})));
        }
        m_boxes.shown.clear();
        Header(c.received).Delete();
        EXPECT_EQ(Count(c.received ? u"SPFH.DB"_s : u"SVFH.DB"_s, kKey, {rada, u"0007"_s}), 0);
        EXPECT_EQ(Count(u"CPZ.DB"_s, kKey, {rada, u"0007"_s}), 0);
        EXPECT_EQ(Count(u"CPZZ.DB"_s, kKey, {rada, u"0007"_s}), 0);
        EXPECT_EQ(m_boxes.shown, c.told ? QStringList{QString::fromUtf8(c.told)} : QStringList());
    }
}

// The all-items tables list the items of every invoice, with their amounts.
TEST_P(InvoiceHeaderRules, AllItemsTables)
{
    AddItem(false, u"FV"_s, u"0001"_s, 1, 100);
    AddItem(false, u"FV"_s, u"0002"_s, 2, 50);
    AddItem(true, u"FP"_s, u"0001"_s, 3, 10);
    TFTable& all = S().taVFAllP;
    EXPECT_TRUE(all.ReadOnly());
    EXPECT_EQ(all.Tag(), 1);
    S().OpenTable(all);
    double total = 0;
    int count = 0;
    for (all.First(); !all.Eof(); all.Next()) {
        total += all.FieldByName(u"CaCelkem"_s)->AsFloat();
        ++count;
    }
    EXPECT_EQ(count, 2);
    EXPECT_DOUBLE_EQ(total, 300.0);
    EXPECT_THROW(all.Edit(), std::exception);
    S().OpenTable(S().taPFAllP);
    EXPECT_EQ(S().taPFAllP.RecordCount(), 1);
}

// Each row of the all-items tables is reckoned with its own invoice's price
// mode and VAT rounding, whichever invoice is current; the issued rows'
// totals hold the recycling fee but not the royalty levy.
TEST_P(InvoiceHeaderRules, AllItemsRowsFollowTheirOwnInvoice)
{
    struct Case {
        bool received;
        const char* cislo;
        bool pricesWithVat;
        int order;
        double price, recykl, odmeny, slevy, quantity;
        double celkem, dph;
    };
    const Case cases[] = {
        {false, "0001", true, -2, 119.0, 0, 0, 0, 1, 119.0, 19.0},
        {false, "0002", false, -2, 100.0, 0.5, 1.25, 15, 2, 171.0, 32.49},
        {false, "0003", false, -1, 105.30, 0, 0, 0, 1, 105.30, 20.0},
        {true, "0001", true, -2, 119.0, 0, 0, 0, 1, 119.0, 19.0},
        {true, "0002", false, -2, 119.0, 0, 0, 0, 1, 119.0, 22.61},
    };
    int klic = 0;
    for (const Case& c : cases) {
        const QString rada = c.received ? u"FP"_s : u"FV"_s;
        const QString cislo = QString::fromLatin1(c.cislo);
        StoredHeader(c.received, rada, cislo, {{u"CenySDPH"_s, c.pricesWithVat}, {u"DPHZaokMist"_s, c.order}});
        QStringList fields{u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s,     u"Text"_s,
                           u"Mnozstvi"_s,  u"JednCena"_s,   u"SazbaDPH"_s, u"ProcSlevy"_s};
        QVariantList values{rada, cislo, ++klic, u"Položka"_s, c.quantity, c.price, 19.0, c.slevy};
        if (!c.received) {
            fields << u"RecyklPopl"_s << u"AOdmenyN"_s;
            values << c.recykl << c.odmeny;
        }
        Insert(c.received ? u"SPFP.DB"_s : u"SVFP.DB"_s, fields, values);
    }
    // The issued item table itself counts the levy in.
    TFTable& items = S().taVydaneFaktP;
    ASSERT_TRUE(Header(false).Locate(u"DokladS"_s, u"FV0002"_s));
    items.Refresh();
    ASSERT_EQ(items.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(F(items, u"CaCelkem"_s)->AsFloat(), 173.5);
    ASSERT_TRUE(Header(false).Locate(u"DokladS"_s, u"FV0003"_s));
    ASSERT_TRUE(Header(true).Locate(u"DokladS"_s, u"FP0002"_s));
    for (const bool received : {true, false}) {
        TFTable& all = received ? S().taPFAllP : S().taVFAllP;
        S().OpenTable(all);
        int rows = 0;
        for (all.First(); !all.Eof(); all.Next()) {
            const QString doklad = F(all, u"CaDoklad"_s)->AsString();
            SCOPED_TRACE(doklad.toStdString());
            ++rows;
            const Case* found = nullptr;
            for (const Case& c : cases)
                if (c.received == received && doklad == (received ? u"FP"_s : u"FV"_s) + QString::fromLatin1(c.cislo))
                    found = &c;
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(F(all, u"LoCenySDPH"_s)->AsBoolean(), found->pricesWithVat);
            EXPECT_EQ(F(all, u"LoDPHZaokMist"_s)->AsInteger(), found->order);
            EXPECT_DOUBLE_EQ(F(all, u"CaCelkem"_s)->AsFloat(), found->celkem);
            EXPECT_DOUBLE_EQ(F(all, u"CaDPH"_s)->AsFloat(), found->dph);
        }
        EXPECT_EQ(rows, received ? 2 : 3);
        all.Close();
    }
}

// A number stored by another station between the save's own check and the
// insert meets the engine's key: the unit is rolled back, the same question
// is asked after it, and on Yes the save runs again and stores the invoice
// under the series' next free number with the values typed.
TEST_P(InvoiceHeaderRules, KeyViolationOfTheInsertAsksForTheNextNumber)
{
    NewHeader(true, u"FP0001"_s);
    TFTable& h = Header(true);
    F(h, u"Celkem"_s)->SetAsFloat(500);
    const dataset::TDataSetNotifyEvent rules = h.BeforePost;
    bool injected = false;
    h.BeforePost = [&](dataset::TDataSet& ds) {
        rules(ds);
        if (!injected) {
            injected = true;
            // Written in the save's unit, it meets the record's insert; the
            // other station's row stays once the unit has rolled back.
            Insert(u"SPFH.DB"_s, kKey, {u"FP"_s, u"0001"_s});
            ds.SaveUnit()->OnRollback([this] { Insert(u"SPFH.DB"_s, kKey, {u"FP"_s, u"0001"_s}); });
        }
    };
    m_boxes.shown.clear();
    m_boxes.answers = {IDYES};
    h.Post();
    h.BeforePost = rules;
    ASSERT_EQ(m_boxes.shown.size(), 1) << m_boxes.shown.join(u'\n').toStdString();
    EXPECT_TRUE(
        m_boxes.shown.first().endsWith(u"Záznam nelze uložit, číslo dokladu je již použité. Zvýšit číslo dokladu?"_s));
    EXPECT_EQ(h.State(), dataset::TDataSetState::dsBrowse);
    EXPECT_EQ(F(h, u"DokladS"_s)->AsString(), u"FP0002"_s);
    EXPECT_DOUBLE_EQ(Value(u"SPFH.DB"_s, u"Celkem"_s, kKey, {u"FP"_s, u"0002"_s}).toDouble(), 500);
    EXPECT_EQ(Count(u"CPZ.DB"_s, kKey, {u"FP"_s, u"0002"_s}), 1);
    EXPECT_EQ(Value(u"LDOKLADY.DB"_s, u"PristiCislo"_s, {u"Rada"_s}, {u"FP"_s}).toString(), u"0003"_s);
}

// A typed number that is free when the save begins and that another station
// stores before the save's unit takes it: the unit refuses with the offer of
// the series' next free number. No leaves the record unsaved with the values
// typed and nothing written; Yes saves again under the next free number.
TEST_P(InvoiceHeaderRules, TypedNumberTakenMeanwhileIsOfferedTheNextFreeOne)
{
    const QString question = u"Záznam nelze uložit, číslo dokladu je již použité. Zvýšit číslo dokladu?"_s;
    struct Case {
        int answer;
        const char* typed;
        const char* stored;  // null: nothing stored
        const char* next;    // the series' next number afterwards
    };
    const Case cases[] = {{IDNO, "0001", nullptr, "0001"}, {IDYES, "0005", "0006", "0007"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString typed = QString::fromLatin1(c.typed);
        NewHeader(true, u"FP"_s + typed);
        TFTable& h = Header(true);
        F(h, u"Celkem"_s)->SetAsFloat(500);
        // The other station stores the number after the questions, before the unit.
        const dataset::TDataSetNotifyEvent questions = h.AskBeforePost;
        h.AskBeforePost = [&](dataset::TDataSet& ds) {
            questions(ds);
            Insert(u"SPFH.DB"_s, kKey, {u"FP"_s, typed});
        };
        m_boxes.shown.clear();
        m_boxes.answers = {c.answer};
        if (c.stored) {
            h.Post();
        } else {
            EXPECT_THROW(h.Post(), dataset::EAbort);
        }
        h.AskBeforePost = questions;
        ASSERT_EQ(m_boxes.shown.size(), 1) << m_boxes.shown.join(u'\n').toStdString();
        EXPECT_TRUE(m_boxes.shown.first().endsWith(question)) << m_boxes.shown.first().toStdString();
        EXPECT_EQ(Count(u"SPFH.DB"_s, kKey, {u"FP"_s, typed}), 1) << "the other station's row alone";
        EXPECT_EQ(Count(u"CPZ.DB"_s, kKey, {u"FP"_s, typed}), 0);
        if (c.stored) {
            const QString stored = QString::fromLatin1(c.stored);
            EXPECT_EQ(h.State(), dataset::TDataSetState::dsBrowse);
            EXPECT_DOUBLE_EQ(Value(u"SPFH.DB"_s, u"Celkem"_s, kKey, {u"FP"_s, stored}).toDouble(), 500);
            EXPECT_EQ(Count(u"CPZ.DB"_s, kKey, {u"FP"_s, stored}), 1);
        } else {
            EXPECT_EQ(h.State(), dataset::TDataSetState::dsInsert);
            EXPECT_EQ(F(h, u"DokladS"_s)->AsString(), u"FP"_s + typed);
            EXPECT_DOUBLE_EQ(F(h, u"Celkem"_s)->AsFloat(), 500);
            h.Cancel();
        }
        EXPECT_EQ(Value(u"LDOKLADY.DB"_s, u"PristiCislo"_s, {u"Rada"_s}, {u"FP"_s}).toString(),
                  QString::fromLatin1(c.next));
    }
}

// ---- two stations -----------------------------------------------------------------------------

// Station B: its own connection, ledger and module, with record locks that
// name its user; its key generators are the process's while a Use lives.
struct InvoiceStation {
    std::unique_ptr<db::Database> database;
    std::unique_ptr<db::RecordLocks> locks;
    std::unique_ptr<data::TdmLsys> lsys;
    std::unique_ptr<ledger::TdmL> ledger;
    std::unique_ptr<invoicing::TdmS> module;
    class Use {
    public:
        explicit Use(InvoiceStation& station) : m_previous(data::dmLsys) { data::dmLsys = station.lsys.get(); }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        ~Use() { data::dmLsys = m_previous; }

    private:
        data::TdmLsys* m_previous;
    };
    ~InvoiceStation()
    {
        if (module)
            module->CloseData();
        if (ledger)
            ledger->CloseData();
    }
};

class InvoiceStations : public InvoiceHeaderRules {
protected:
    void SetUp() override
    {
        InvoiceHeaderRules::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        db::RecordLocks::ensureLockTable(*m_shared);
        m_mine = std::make_unique<db::RecordLocks>(*m_shared, db::LockOwner{u"Novák"_s, u"ST1"_s, 1});
        S().taPrijateFaktH.SetRecordLocks(m_mine.get());
        m_other = std::make_unique<InvoiceStation>();
        InvoiceStation& b = *m_other;
        b.database = std::make_unique<db::Database>(u"Stanice2"_s);
        db::DatabaseOptions options = b.database->options();
        options.busyTimeoutMs = 200;
        b.database->setOptions(options);
        if (Server())
            b.database->setServer(qEnvironmentVariable("PELORN_TEST_PG"), m_sharedSchema);
        else
            b.database->setPath(m_sharedFile);
        b.database->open();
        b.locks = std::make_unique<db::RecordLocks>(*b.database, db::LockOwner{u"Svoboda"_s, u"ST2"_s, 2});
        QString error;
        b.lsys = std::make_unique<data::TdmLsys>();
        ASSERT_TRUE(b.lsys->OpenData(m_local.get(), b.database.get(), false, error)) << error.toStdString();
        b.ledger = std::make_unique<ledger::TdmL>();
        ASSERT_TRUE(b.ledger->OpenData(m_local.get(), b.database.get(), false, error)) << error.toStdString();
        b.module = std::make_unique<invoicing::TdmS>(*b.ledger);
        ASSERT_TRUE(b.module->OpenData(m_local.get(), b.database.get(), false, error)) << error.toStdString();
        b.module->taPrijateFaktH.SetRecordLocks(b.locks.get());
        for (TFTable* t : {&b.module->taPrijateFaktH, &b.module->taPrijateFaktP})
            if (!t->Active())
                b.module->OpenTable(*t);
    }
    void TearDown() override
    {
        m_other.reset();
        if (m_sklad)
            S().taPrijateFaktH.SetRecordLocks(nullptr);
        m_mine.reset();
        InvoiceHeaderRules::TearDown();
    }
    std::unique_ptr<db::RecordLocks> m_mine;
    std::unique_ptr<InvoiceStation> m_other;
};
PELORN_DATA_BOTH_ENGINES(InvoiceStations);

TEST_P(InvoiceStations, TheSameNextNumberIsStoredOnceAndTheOtherIsAsked)
{
    InvoiceStation& b = *m_other;
    TFTable& mine = S().taPrijateFaktH;
    TFTable& theirs = b.module->taPrijateFaktH;
    // Both type the series' next number while it is free.
    NewHeader(true, u"FP0001"_s);
    {
        InvoiceStation::Use asB(b);
        theirs.Insert();
        theirs.FieldByName(u"DokladS"_s)->SetAsString(u"FP0001"_s);
        theirs.FieldByName(u"Druh"_s)->SetAsString(u"NAK"_s);
        theirs.FieldByName(u"KdyUskutUP"_s)->SetValue(QDate(2008, 3, 2));
        theirs.FieldByName(u"Celkem"_s)->SetAsFloat(700);
    }
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'\n').toStdString();
    mine.Post();
    // B's save is answered with the question; Yes takes the next number and
    // leaves B's record unsaved with B's values; the second save stores.
    m_boxes.answers = {IDYES};
    {
        InvoiceStation::Use asB(b);
        EXPECT_THROW(theirs.Post(), dataset::EAbort);
        EXPECT_EQ(theirs.State(), dataset::TDataSetState::dsInsert);
        EXPECT_EQ(theirs.FieldByName(u"DokladS"_s)->AsString(), u"FP0002"_s);
        EXPECT_DOUBLE_EQ(theirs.FieldByName(u"Celkem"_s)->AsFloat(), 700);
        theirs.Post();
    }
    EXPECT_EQ(
        m_boxes.shown,
        QStringList{u"Přijaté faktury: Záznam nelze uložit, číslo dokladu je již použité. Zvýšit číslo dokladu?"_s});
    EXPECT_EQ(Count(u"SPFH.DB"_s, kKey, {u"FP"_s, u"0001"_s}), 1);
    EXPECT_DOUBLE_EQ(Value(u"SPFH.DB"_s, u"Celkem"_s, kKey, {u"FP"_s, u"0002"_s}).toDouble(), 700);
    // The payable is complete though B has only its received-invoice tables open.
    EXPECT_DOUBLE_EQ(Value(u"CPZ.DB"_s, u"Celkem"_s, kKey, {u"FP"_s, u"0002"_s}).toDouble(), 700);
    EXPECT_EQ(Value(u"CPZ.DB"_s, u"Agenda"_s, kKey, {u"FP"_s, u"0002"_s}).toString(), u"PF"_s);
    EXPECT_EQ(Value(u"LDOKLADY.DB"_s, u"PristiCislo"_s, {u"Rada"_s}, {u"FP"_s}).toString(), u"0003"_s);
}

// Both stations take the series' next number the window proposes. The
// first save stores it; the second save finds it taken inside its unit and
// stores the invoice under the next free number without asking, the series
// moved past it in the same unit.
TEST_P(InvoiceStations, AProposedNumberTheOtherStationStoredGivesWayToTheNextFreeOne)
{
    InvoiceStation& b = *m_other;
    TFTable& mine = S().taPrijateFaktH;
    TFTable& theirs = b.module->taPrijateFaktH;
    TestWindows windows;
    ASSERT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, u"FP"_s));
    windows.series = &m_ledger->taDoklRady;
    invoicing::SetInvoiceWindowHooks(&windows);
    const auto enter = [](TFTable& h, double celkem) {
        h.Insert();
        h.FieldByName(u"Druh"_s)->SetAsString(u"NAK"_s);
        h.FieldByName(u"KdyVyhotUD"_s)->SetValue(QDate(2008, 3, 1));
        h.FieldByName(u"KdyUskutUP"_s)->SetValue(QDate(2008, 3, 1));
        h.FieldByName(u"Celkem"_s)->SetAsFloat(celkem);
    };
    enter(mine, 500);
    {
        InvoiceStation::Use asB(b);
        enter(theirs, 700);
    }
    EXPECT_EQ(mine.FieldByName(u"DokladS"_s)->AsString(), u"FP0001"_s);
    EXPECT_EQ(theirs.FieldByName(u"DokladS"_s)->AsString(), u"FP0001"_s);
    m_boxes.shown.clear();
    mine.Post();
    {
        InvoiceStation::Use asB(b);
        theirs.Post();
    }
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'\n').toStdString();
    EXPECT_EQ(theirs.State(), dataset::TDataSetState::dsBrowse);
    EXPECT_EQ(theirs.FieldByName(u"DokladS"_s)->AsString(), u"FP0002"_s);
    EXPECT_DOUBLE_EQ(Value(u"SPFH.DB"_s, u"Celkem"_s, kKey, {u"FP"_s, u"0001"_s}).toDouble(), 500);
    EXPECT_DOUBLE_EQ(Value(u"SPFH.DB"_s, u"Celkem"_s, kKey, {u"FP"_s, u"0002"_s}).toDouble(), 700);
    EXPECT_EQ(Value(u"SPFH.DB"_s, u"DokladS"_s, kKey, {u"FP"_s, u"0002"_s}).toString(), u"FP0002"_s);
    EXPECT_DOUBLE_EQ(Value(u"CPZ.DB"_s, u"Celkem"_s, kKey, {u"FP"_s, u"0002"_s}).toDouble(), 700);
    EXPECT_EQ(Value(u"LDOKLADY.DB"_s, u"PristiCislo"_s, {u"Rada"_s}, {u"FP"_s}).toString(), u"0003"_s);
}

// The check list of a save is shown before its unit begins: while it is
// open the other station stores in the company, and a list the user leaves
// to mend a field ends the save with the record as typed and nothing written.
TEST_P(InvoiceStations, TheCheckListIsShownBeforeTheUnitAndLeavesTheRecordAsTyped)
{
    InvoiceStation& b = *m_other;
    // Answers the list by going to its first warning; meanwhile station B writes.
    class MendFirstWarning : public data::TErrorWarningListView {
    public:
        explicit MendFirstWarning(db::Database& other) : m_other(other) {}
        bool ReportWarnings() const override { return true; }
        data::TErrorWarningAnswer Show(const QString&, const QStringList&, const QStringList& warnings) override
        {
            shown += warnings;
            inUnit = dataset::TSaveUnit::Current() != nullptr;
            try {
                m_other.exec(db::SqlBuilder::update(m_other.requireTable(u"LDOKLADY.DB"_s), {u"Nazev"_s},
                                                    {u"Řada stanice 2"_s},
                                                    db::SqlBuilder::equals({u"Rada"_s}, {u"FV"_s})));
                otherStored = true;
            } catch (const std::exception& e) {
                otherError = QString::fromUtf8(e.what());
            }
            data::TErrorWarningAnswer answer;
            answer.Ok = true;
            answer.PickedIndex = 0;
            answer.PickedWarning = true;
            return answer;
        }
        void FocusField(dataset::TField*) override {}
        QStringList shown;
        bool inUnit = true, otherStored = false;
        QString otherError;

    private:
        db::Database& m_other;
    } view(*b.database);
    data::SetErrorWarningListView(&view);
    NewHeader(true, u"FP0001"_s);
    TFTable& h = Header(true);
    F(h, u"KodBanky"_s)->SetAsString(u"0300"_s);
    F(h, u"ZpusobUhrady"_s)->SetAsString(u"B"_s);
    F(h, u"BaUcet"_s)->SetAsString(u"1-123459"_s);  // fails the modulo test: a warning
    F(h, u"Celkem"_s)->SetAsFloat(500);
    EXPECT_THROW(h.Post(), dataset::EAbort);
    data::SetErrorWarningListView(&m_discrepancies);
    EXPECT_FALSE(view.shown.isEmpty());
    EXPECT_FALSE(view.inUnit);
    EXPECT_TRUE(view.otherStored) << view.otherError.toStdString();
    EXPECT_EQ(Value(u"LDOKLADY.DB"_s, u"Nazev"_s, {u"Rada"_s}, {u"FV"_s}).toString(), u"Řada stanice 2"_s);
    EXPECT_EQ(h.State(), dataset::TDataSetState::dsInsert);
    EXPECT_EQ(F(h, u"BaUcet"_s)->AsString(), u"1-123459"_s);
    EXPECT_DOUBLE_EQ(F(h, u"Celkem"_s)->AsFloat(), 500);
    EXPECT_EQ(Count(u"SPFH.DB"_s, kKey, {u"FP"_s, u"0001"_s}), 0);
    EXPECT_EQ(Count(u"CPZ.DB"_s, kKey, {u"FP"_s, u"0001"_s}), 0);
    EXPECT_EQ(Value(u"LDOKLADY.DB"_s, u"PristiCislo"_s, {u"Rada"_s}, {u"FP"_s}).toString(), u"0001"_s);
    // Going on past the list stores the record as typed.
    h.Post();
    EXPECT_DOUBLE_EQ(Value(u"SPFH.DB"_s, u"Celkem"_s, kKey, {u"FP"_s, u"0001"_s}).toDouble(), 500);
    EXPECT_EQ(Value(u"SPFH.DB"_s, u"BaUcet"_s, kKey, {u"FP"_s, u"0001"_s}).toString(), u"1-123459"_s);
}

// While one station works on an invoice's items (its header in edit), the
// other cannot add an item to it: the header it must hold is refused, the
// message names the holder, and nothing of the other station's item is stored.
TEST_P(InvoiceStations, AnItemCannotBeAddedWhileTheOtherStationEditsTheInvoice)
{
    InvoiceStation& b = *m_other;
    StoredHeader(true, u"FP"_s, u"0004"_s);
    TFTable& mine = S().taPrijateFaktH;
    TFTable& myItems = S().taPrijateFaktP;
    myItems.Refresh();
    myItems.Insert();
    ASSERT_EQ(mine.State(), dataset::TDataSetState::dsEdit);
    TFTable& theirs = b.module->taPrijateFaktH;
    TFTable& theirItems = b.module->taPrijateFaktP;
    theirs.Refresh();
    ASSERT_TRUE(theirs.Locate(u"DokladS"_s, u"FP0004"_s));
    theirItems.Refresh();
    QString message;
    try {
        InvoiceStation::Use asB(b);
        theirItems.Insert();
        ADD_FAILURE() << "inserted";
    } catch (const dataset::ERefused& e) {
        message = e.Refusal().Message();
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    }
    EXPECT_TRUE(message.contains(u"Novák"_s)) << message.toStdString();
    EXPECT_EQ(theirs.State(), dataset::TDataSetState::dsBrowse);
    EXPECT_NE(theirItems.State(), dataset::TDataSetState::dsInsert);
    // The first station's item stores, with the totals.
    F(myItems, u"Text"_s)->SetAsString(u"Zboží"_s);
    F(myItems, u"Druh"_s)->SetAsString(u"NAK"_s);
    F(myItems, u"SazbaDPH"_s)->SetAsFloat(19);
    F(myItems, u"JednCena"_s)->SetAsFloat(100);
    myItems.Post();
    EXPECT_EQ(mine.State(), dataset::TDataSetState::dsBrowse);
    EXPECT_EQ(Count(u"SPFP.DB"_s, kKey, {u"FP"_s, u"0004"_s}), 1);
    EXPECT_EQ(Value(u"SPFH.DB"_s, u"PocetPolozek"_s, kKey, {u"FP"_s, u"0004"_s}).toInt(), 1);
}

TEST_P(InvoiceStations, AnInvoiceBeingEditedCannotBeEditedByTheOtherStation)
{
    InvoiceStation& b = *m_other;
    StoredHeader(true, u"FP"_s, u"0004"_s);
    TFTable& mine = S().taPrijateFaktH;
    mine.Edit();
    F(mine, u"Celkem"_s)->SetAsFloat(10);
    TFTable& theirs = b.module->taPrijateFaktH;
    theirs.Refresh();
    ASSERT_TRUE(theirs.Locate(u"DokladS"_s, u"FP0004"_s));
    QString message;
    try {
        InvoiceStation::Use asB(b);
        theirs.Edit();
        ADD_FAILURE() << "edited";
    } catch (const dataset::ERefused& e) {
        message = e.Refusal().Message();
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    }
    EXPECT_TRUE(message.contains(u"Novák"_s)) << message.toStdString();
    EXPECT_EQ(theirs.State(), dataset::TDataSetState::dsBrowse);
    mine.Post();
    EXPECT_DOUBLE_EQ(Value(u"SPFH.DB"_s, u"Celkem"_s, kKey, {u"FP"_s, u"0004"_s}).toDouble(), 10);
}

}  // namespace invoice_header_rules
