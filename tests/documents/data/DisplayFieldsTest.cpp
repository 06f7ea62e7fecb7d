/*
 * Checks the calculated text fields that the document tables derive from the codes in a record.
 * The fixture fills the registers with one partner, kind, column, centre, activity, order and
 * agenda under known codes, plus a sparse second partner. The tests then write a record, through
 * SQL or through the dataset, and read the derived texts back as "name=value" strings. Rows
 * written through SQL reach a dataset by Refresh, while values set on a dataset are read before
 * any Post. Tables that take their series from a window need Choose before Append, and TearDown
 * unbinds them again.
 */
#include "documents/data/PaymentsTestSupport.h"

#include "platform/db/SqlBuilder.h"

namespace pelorn::documents {
namespace {

using namespace Qt::Literals::StringLiterals;

// The names and labels the document windows show beside the codes of a
// record, read from the registers by the codes the record holds.
class DisplayFields : public test::PaymentsTest {
protected:
    // The base fixture can skip or fail, for instance when an engine is not available, and the
    // rows below must not be written then. The registers are filled before the tests refresh or
    // append anything, because the expected texts come from exactly these names.
    void SetUp() override
    {
        PaymentsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        AddAgendaSeries();
        const QStringList address{u"Firma"_s,       u"Nazev"_s, u"Titul"_s, u"KrestniJmeno"_s, u"Prijmeni"_s,
                                  u"ZaPrijmenim"_s, u"Misto"_s, u"ICO"_s,   u"DIC"_s};
        Insert(u"LADRESY.DB"_s, address,
               {u"ALFA"_s, u"Alfa s.r.o."_s, u"Ing."_s, u"Jan"_s, u"Dvořák"_s, u"CSc."_s, u"Brno"_s, u"12345678"_s,
                u"CZ12345678"_s});
        // BETA has no name, titles or town, so it drives the fallbacks: the partner's name becomes
        // the surname alone, the person's name is built without stray spaces, and the town and its
        // "/ " separator are left out.
        Insert(
            u"LADRESY.DB"_s, address,
            {u"BETA"_s, QString(), QString(), u"Petr"_s, u"Novák"_s, QString(), QString(), u"87654321"_s, QString()});
        // Kind PR and column 11 are renamed, not inserted, so the fixture relies on the base
        // having put them there. An update that matched no row would pass silently here and show
        // up later as a wrong name in the tests.
        Execute(u"update %1 set \"Nazev\" = ? where \"Druh\" = ?"_s.arg(Table(u"LDRUHY.DB"_s)),
                {u"Tržba za služby"_s, u"PR"_s});
        Execute(u"update %1 set \"Nazev\" = ? where \"Sloupec\" = ?"_s.arg(Table(u"LSLOUPCE.DB"_s)),
                {u"Příjmy z prodeje"_s, u"11"_s});
        Insert(u"LSTRED.DB"_s, {u"Stredisko"_s, u"Nazev"_s}, {u"ST1"_s, u"Dílna"_s});
        Insert(u"LVYKONY.DB"_s, {u"Vykon"_s, u"Nazev"_s}, {u"VK1"_s, u"Montáž"_s});
        Insert(u"LZAKAZKY.DB"_s, {u"Zakazka"_s, u"Nazev"_s}, {u"Z2008"_s, u"Hala Brno"_s});
        // The agenda register is written through the local database, unlike the registers above
        // that Table resolves in the shared one.
        m_local->exec(db::SqlBuilder::insert(m_local->requireTable(u"LAGENDY.DB"_s), {u"Agenda"_s, u"Nazev"_s},
                                             {u"ID"_s, u"Interní doklady"_s}));
        // The names were changed by SQL behind these open tables, so they are read again before a
        // test looks a name up. The agenda register is refreshed only when it is open.
        for (TFTable* t : {&m_ledger->taDruhy, &m_ledger->taSloupce})
            t->Refresh();
        if (m_ledger->taAgendy.Active())
            m_ledger->taAgendy.Refresh();
    }
    void TearDown() override
    {
        // The tables are unbound from the series source before the base fixture takes the module
        // down. GoogleTest runs TearDown also after a SetUp that was skipped or failed, hence the
        // check of m_documents.
        if (m_documents)
            for (TFTable* t : {&m_documents->taIntDokl, &m_documents->taBanka, &m_documents->taPrevPrik})
                t->SetMasterSource(nullptr);
        PaymentsTest::TearDown();
    }
    QString Table(const QString& name) { return db::quoteIdentifier(m_shared->requireTable(name)); }
    // The texts of the named fields of the current row, one per field.
    static QStringList Texts(TFTable& t, const QStringList& names)
    {
        // The name is put before the value so that a failed list comparison shows which field
        // differs. A null and an empty text both come out as "CaOznDPHs=", so a test that must
        // tell them apart asks IsNull itself.
        QStringList out;
        for (const QString& name : names)
            out << name + u'=' + t.FieldByName(name)->AsString();
        return out;
    }
    // A table bound to the series chosen in its window.
    void Choose(TFTable& t, const QString& rada)
    {
        // The link is set up first and the series located afterwards, so the move of the master
        // row is what selects the series for the table. The assertion leaves only this helper, not
        // the calling test; a series not found is reported and the test goes on.
        t.SetMasterFields(u"Rada"_s);
        t.SetMasterSource(&m_series);
        ASSERT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, rada));
    }
};

// A journal line names its partner, kind, agenda, column and centres.
TEST_P(DisplayFields, JournalLineNamesItsCodes)
{
    // Every code of this line has a row in its register, so all seven texts are filled.
    Insert(
        u"CDENIK.DB"_s,
        {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"Agenda"_s, u"Doklad"_s, u"UcetMD"_s, u"UcetD"_s,
         u"Druh"_s, u"Sloupec"_s, u"Firma"_s, u"Stredisko"_s, u"Vykon"_s, u"Zakazka"_s, u"KdyUcPripad"_s, u"Celkem"_s},
        {u"ID"_s, u"7"_s, 0, 0, u"ID"_s, u"ID7"_s, u"211000"_s, u"604000"_s, u"PR"_s, u"11"_s, u"ALFA"_s, u"ST1"_s,
         u"VK1"_s, u"Z2008"_s, QDate(2008, 3, 1), 10.0});
    // Here the agenda XX, the kind NIC and the centre ST9 have no register row, and the column,
    // activity and order are not given at all. Both situations must end in an empty text.
    Insert(u"CDENIK.DB"_s,
           {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"Agenda"_s, u"Doklad"_s, u"UcetMD"_s, u"UcetD"_s,
            u"Druh"_s, u"Firma"_s, u"Stredisko"_s, u"KdyUcPripad"_s, u"Celkem"_s},
           {u"ID"_s, u"8"_s, 0, 0, u"XX"_s, u"ID8"_s, u"211000"_s, u"604000"_s, u"NIC"_s, u"BETA"_s, u"ST9"_s,
            QDate(2008, 3, 1), 10.0});
    TFTable& journal = m_documents->taDenik;
    journal.Refresh();
    const QStringList names{u"CaFirmaNazev"_s,     u"CaNazevDruhu"_s, u"CaNazevAgendy"_s, u"CaNazevSloupce"_s,
                            u"CaStrediskoNazev"_s, u"CaVykonNazev"_s, u"CaZakazkaNazev"_s};
    ASSERT_TRUE(journal.Locate(u"Doklad"_s, u"ID7"_s));
    // The partner's text joins name and town with "/ ", giving "Alfa s.r.o./ Brno". The agenda's
    // name is wrapped in one space on either side; for the unknown agenda of the next line the
    // result is fully empty, not two spaces.
    EXPECT_EQ(Texts(journal, names),
              (QStringList{u"CaFirmaNazev=Alfa s.r.o./ Brno"_s, u"CaNazevDruhu=Tržba za služby"_s,
                           u"CaNazevAgendy= Interní doklady "_s, u"CaNazevSloupce=Příjmy z prodeje"_s,
                           u"CaStrediskoNazev=Dílna"_s, u"CaVykonNazev=Montáž"_s, u"CaZakazkaNazev=Hala Brno"_s}));
    // Codes missing from their registers and empty codes name nothing; a
    // partner without a name is named by the surname.
    ASSERT_TRUE(journal.Locate(u"Doklad"_s, u"ID8"_s));
    EXPECT_EQ(Texts(journal, names),
              (QStringList{u"CaFirmaNazev=Novák"_s, u"CaNazevDruhu="_s, u"CaNazevAgendy="_s, u"CaNazevSloupce="_s,
                           u"CaStrediskoNazev="_s, u"CaVykonNazev="_s, u"CaZakazkaNazev="_s}));
    // A register changed meanwhile is read anew.
    Execute(u"update %1 set \"Nazev\" = ? where \"Druh\" = ?"_s.arg(Table(u"LDRUHY.DB"_s)), {u"Služby"_s, u"PR"_s});
    // Only the journal is refreshed, not the register of kinds. The new name must still appear, so
    // a name remembered from the first reading may not outlive the journal's Refresh.
    journal.Refresh();
    ASSERT_TRUE(journal.Locate(u"Doklad"_s, u"ID7"_s));
    EXPECT_EQ(journal.FieldByName(u"CaNazevDruhu"_s)->AsString(), u"Služby"_s);
}

// An internal document and its item: the partner's texts follow the
// partner as it is typed, the VAT, rate and posting labels their codes.
TEST_P(DisplayFields, InternalDocumentFollowsItsCodesAsTheyAreTyped)
{
    // The document stays unposted through the whole first half. Its texts are read from the record
    // being edited, which is what a window shows while the user types.
    TFTable& h = m_documents->taIntDokl;
    Choose(h, u"ID"_s);
    h.Append();
    h.FieldByName(u"KdyVystaveno"_s)->SetValue(QDate(2008, 3, 10));
    h.FieldByName(u"Druh"_s)->SetValue(u"PR"_s);
    h.FieldByName(u"Firma"_s)->SetValue(u"ALFA"_s);
    h.FieldByName(u"Sloupec"_s)->SetValue(u"11"_s);
    // With DatumUskutDPH still empty, CaDatumUskutDPH falls back to this date and shows 10.3.2008.
    // Once DatumUskutDPH is set to 5 March further down, that date takes precedence.
    h.FieldByName(u"DatumDPH"_s)->SetValue(QDate(2008, 3, 10));
    h.FieldByName(u"TypDPH"_s)->SetValue(u"U22"_s);
    // A rate of 19 is labelled "19%", while a rate of 0 gives an empty label, not "0%".
    h.FieldByName(u"ESazbaDPHz"_s)->SetValue(19.0);
    h.FieldByName(u"ESazbaDPHs"_s)->SetValue(0.0);
    h.FieldByName(u"ZaklDPHz"_s)->SetValue(100.0);
    h.FieldByName(u"DPHz"_s)->SetValue(19.0);
    // The total is base plus tax plus the untaxed part: 100 + 19 + 0.4 = 119.4, shown with a
    // decimal comma as "119,4".
    h.FieldByName(u"BezDane"_s)->SetValue(0.4);
    // The quantity the rate applies to is shown only when it says something: 100 gives "/100",
    // while the receivable with quantity 1 in a later test gives an empty text.
    h.FieldByName(u"KurzMn"_s)->SetValue(100);
    h.FieldByName(u"ZpusobUctovani"_s)->SetValue(u"N"_s);
    const QStringList names{u"CaNazevDruhu"_s,   u"CaOznDPHz"_s,      u"CaOznDPHs"_s,      u"CaOznDPH0"_s,
                            u"CaCelkemV"_s,      u"CaNazevSloupce"_s, u"CaNazevTypuDPH"_s, u"CaSmerPlatbyNazev"_s,
                            u"CaFirmaNazev"_s,   u"CaFirmaJmeno"_s,   u"CaFirmaMisto"_s,   u"CaFirmaICO"_s,
                            u"CaFirmaDIC"_s,     u"CaKurzTxt"_s,      u"CaKurzMnTxt"_s,    u"CaZpusUctNazev"_s,
                            u"CaDatumUskutDPH"_s};
    EXPECT_EQ(
        Texts(h, names),
        (QStringList{u"CaNazevDruhu=Tržba za služby"_s, u"CaOznDPHz=19%"_s, u"CaOznDPHs="_s, u"CaOznDPH0=--"_s,
                     u"CaCelkemV=119,4"_s, u"CaNazevSloupce=Příjmy z prodeje"_s,
                     u"CaNazevTypuDPH= uskutečněné plnění "_s, u"CaSmerPlatbyNazev= příjem "_s,
                     u"CaFirmaNazev=Alfa s.r.o./ Brno"_s, u"CaFirmaJmeno=Ing. Jan Dvořák CSc."_s,
                     u"CaFirmaMisto=Brno"_s, u"CaFirmaICO=12345678"_s, u"CaFirmaDIC=CZ12345678"_s, u"CaKurzTxt=Kurz"_s,
                     u"CaKurzMnTxt=/100"_s, u"CaZpusUctNazev=Neúčtovat"_s, u"CaDatumUskutDPH=10.3.2008"_s}));
    // Another partner, kind and VAT type typed in: their own texts, none
    // left of the ones before.
    h.FieldByName(u"Firma"_s)->SetValue(u"BETA"_s);
    // Kind VY has no name here but does have a direction, so CaNazevDruhu is empty while
    // CaSmerPlatbyNazev changes to the outgoing one. The two texts must not depend on each other.
    h.FieldByName(u"Druh"_s)->SetValue(u"VY"_s);
    h.FieldByName(u"TypDPH"_s)->SetValue(u"NIC"_s);
    h.FieldByName(u"DatumUskutDPH"_s)->SetValue(QDate(2008, 3, 5));
    EXPECT_EQ(Texts(h, {u"CaFirmaNazev"_s, u"CaFirmaJmeno"_s, u"CaFirmaMisto"_s, u"CaFirmaICO"_s, u"CaFirmaDIC"_s,
                        u"CaNazevDruhu"_s, u"CaNazevTypuDPH"_s, u"CaSmerPlatbyNazev"_s}),
              (QStringList{u"CaFirmaNazev=Novák"_s, u"CaFirmaJmeno=Petr Novák"_s, u"CaFirmaMisto="_s,
                           u"CaFirmaICO=87654321"_s, u"CaFirmaDIC="_s, u"CaNazevDruhu="_s, u"CaNazevTypuDPH="_s,
                           u"CaSmerPlatbyNazev= výdej "_s}));
    EXPECT_EQ(h.FieldByName(u"CaDatumUskutDPH"_s)->AsDate(), QDate(2008, 3, 5));
    h.Cancel();

    // A composite document: its posting is in its items; an item's own labels.
    h.Append();
    h.FieldByName(u"KdyVystaveno"_s)->SetValue(QDate(2008, 3, 10));
    h.FieldByName(u"Druh"_s)->SetValue(u"PR"_s);
    h.FieldByName(u"ZpusobUctovani"_s)->SetValue(u"S"_s);
    // The composite document is posted before the item is appended, so that the item has a stored
    // document to belong to.
    h.Post();
    EXPECT_EQ(h.FieldByName(u"CaUctovanoNazev"_s)->AsString(), u"Položky"_s);
    EXPECT_EQ(h.FieldByName(u"CaZpusUctNazev"_s)->AsString(), u"V položkách souhrnného dokladu"_s);
    TFTable& items = m_documents->taIntDoklSD;
    items.Append();
    items.FieldByName(u"Druh"_s)->SetValue(u"PR"_s);
    items.FieldByName(u"ZpusobUctovani"_s)->SetValue(u"N"_s);
    items.FieldByName(u"DatumDPH"_s)->SetValue(QDate(2008, 3, 10));
    items.FieldByName(u"TypDPH"_s)->SetValue(u"U22"_s);
    items.FieldByName(u"ESazbaDPHs"_s)->SetValue(5.0);
    items.FieldByName(u"ZaklDPHs"_s)->SetValue(100.0);
    items.FieldByName(u"DPHs"_s)->SetValue(5.0);
    items.FieldByName(u"CastkaVlastni"_s)->SetValue(105.0);
    items.Post();
    // The total is 100 + 5 = 105. No rate quantity was entered on the item, so caKurzMnTxt is
    // empty although caKurzTxt still shows its caption.
    EXPECT_EQ(Texts(items, {u"CaNazevDruhu"_s, u"caKurzTxt"_s, u"caKurzMnTxt"_s, u"CaCelkemV"_s, u"CaNazevTypuDPH"_s,
                            u"CaOznDPHs"_s, u"CaOznDPH0"_s, u"CaZpusUctNazev"_s, u"CaUctovanoNazev"_s}),
              (QStringList{u"CaNazevDruhu=Tržba za služby"_s, u"caKurzTxt=Kurz"_s, u"caKurzMnTxt="_s,
                           u"CaCelkemV=105"_s, u"CaNazevTypuDPH= uskutečněné plnění "_s, u"CaOznDPHs=5%"_s,
                           u"CaOznDPH0=--"_s, u"CaZpusUctNazev=Neúčtovat"_s, u"CaUctovanoNazev=Ne"_s}));
    // Without any VAT amount the sum is empty, not 0.
    items.Edit();
    // CastkaVlastni keeps its 105, yet the total must become null: it is summed from the VAT
    // amounts and not taken from the item's own amount. IsNull is asked directly because the text
    // form cannot tell null from empty.
    for (const char* name : {"DatumDPH", "TypDPH", "ZaklDPHs", "DPHs"})
        items.FieldByName(QString::fromLatin1(name))->Clear();
    EXPECT_TRUE(items.FieldByName(u"CaCelkemV"_s)->IsNull());
    items.Cancel();
}

// A bank item and a payment order's item name their partner; the bank
// item its kind, column, posting mode and VAT labels.
TEST_P(DisplayFields, BankAndPaymentOrderItemsNameTheirPartner)
{
    TFTable& statement = m_documents->taBanka;
    Choose(statement, u"BU"_s);
    statement.Append();
    statement.FieldByName(u"KdyVystaveno"_s)->SetValue(QDate(2008, 3, 10));
    // The statement is posted first, so the bank item below is appended under a stored header.
    statement.Post();
    TFTable& p = m_documents->taBankaP;
    p.Append();
    p.FieldByName(u"Druh"_s)->SetValue(u"PR"_s);
    p.FieldByName(u"Firma"_s)->SetValue(u"ALFA"_s);
    p.FieldByName(u"Sloupec"_s)->SetValue(u"11"_s);
    p.FieldByName(u"ZpusobUctovani"_s)->SetValue(u"P"_s);
    p.FieldByName(u"DatumDPH"_s)->SetValue(QDate(2008, 3, 10));
    // Both dates are filled and differ by two days; the text field must give 8 March, the date of
    // the supply, and not DatumDPH.
    p.FieldByName(u"DatumUskutDPH"_s)->SetValue(QDate(2008, 3, 8));
    p.FieldByName(u"TypDPH"_s)->SetValue(u"U22"_s);
    p.FieldByName(u"ESazbaDPHz"_s)->SetValue(19.0);
    // A rate with a fraction keeps it in the label, "9.5%", written with a point, unlike the
    // amounts, which use a comma.
    p.FieldByName(u"ESazbaDPHs"_s)->SetValue(9.5);
    EXPECT_EQ(Texts(p, {u"CaFirmaNazev"_s, u"CaNazevDruhu"_s, u"CaZpusUctNazev"_s, u"CaNazevTypuDPH"_s,
                        u"CaNazevSloupce"_s, u"CaOznDPHz"_s, u"CaOznDPHs"_s, u"CaOznDPH0"_s}),
              (QStringList{u"CaFirmaNazev=Alfa s.r.o./ Brno"_s, u"CaNazevDruhu=Tržba za služby"_s,
                           u"CaZpusUctNazev=Později"_s, u"CaNazevTypuDPH= uskutečněné plnění "_s,
                           u"CaNazevSloupce=Příjmy z prodeje"_s, u"CaOznDPHz=19%"_s, u"CaOznDPHs=9.5%"_s,
                           u"CaOznDPH0=--"_s}));
    EXPECT_EQ(p.FieldByName(u"CaDatumUskutDPH"_s)->AsDate(), QDate(2008, 3, 8));
    p.Cancel();

    TFTable& order = m_documents->taPrevPrik;
    Choose(order, u"PP"_s);
    order.Append();
    order.FieldByName(u"Datum"_s)->SetValue(QDate(2008, 3, 10));
    order.FieldByName(u"BaUcet"_s)->SetValue(u"35-123457"_s);
    order.FieldByName(u"KodBanky"_s)->SetValue(u"0100"_s);
    order.Post();
    TFTable& orderItems = m_documents->taPrevPrikP;
    orderItems.Append();
    // The three partners are typed into the same unposted item one after another. The last code
    // has no row in the address book, so the field must turn empty and not keep the name found for
    // BETA.
    for (const auto& [firma, nazev] : {std::pair{u"ALFA"_s, u"Alfa s.r.o./ Brno"_s}, std::pair{u"BETA"_s, u"Novák"_s},
                                       std::pair{u"NIKDO"_s, QString()}}) {
        orderItems.FieldByName(u"Firma"_s)->SetValue(firma);
        EXPECT_EQ(orderItems.FieldByName(u"CaFirmaNazev"_s)->AsString(), nazev) << firma.toStdString();
    }
    orderItems.Cancel();
}

// A receivable's own texts: its partner as kept in the record, the kind
// of the record and of its document, the settled and remaining amounts in
// the home currency, an earlier period's posting.
TEST_P(DisplayFields, ReceivableNamesItselfFromItsOwnData)
{
    // The stored record is changed by SQL so that its own partner texts differ from any register.
    // Settled is 100.1 + 200.2 + 0.3 = 300.6, and the 909.4 left means the base fixture's FV1
    // totals 1210 in the home currency. The advances and the amount paid earlier therefore both
    // count as settled.
    Execute(
        u"update %1 set \"FirmaNazev\" = ?, \"FirmaJmeno\" = ?, \"FirmaMisto\" = ?, \"UhrazVlastni\" = ?, "
        "\"ZalohyVlastni\" = ?, \"UhrazenoDriveVlastni\" = ?, \"Uctovano\" = 'M', \"ZpusobUctovani\" = 'A', "
        "\"KurzMn\" = 1, \"ESazbaDPHs\" = 5 where \"DokladS\" = 'FV1'"_s.arg(Table(u"CPZ.DB"_s)),
        {u"Alfa (dle dokladu)"_s, u"Jan Dvořák"_s, u"Olomouc"_s, 100.1, 200.2, 0.3});
    // This payable takes the other branches: it is named by the person's name because no company
    // name is expected, its type J is a customs declaration, and with nothing settled its full 500
    // remains to be paid.
    Execute(
        u"update %1 set \"TypDokladu\" = 'J', \"FirmaJmeno\" = ? where \"DokladS\" = 'FP1'"_s.arg(Table(u"CPZ.DB"_s)),
        {u"Eva Malá"_s});
    TFTable& t = m_documents->taPZ;
    t.Refresh();
    const QStringList names{u"CaFirmaNazev"_s,    u"CaNazevDruhu"_s,       u"CaNazevTypuDokladu"_s,
                            u"CaNazevTypuPZ"_s,   u"CaVyrovnanoVlastni"_s, u"CaKUhradeVlastni"_s,
                            u"CaUctovanoNazev"_s, u"CaZpusUctNazev"_s,     u"CaOznDphs"_s,
                            u"CaKurzMnTxt"_s};
    ASSERT_TRUE(t.Locate(u"DokladS"_s, u"FV1"_s));
    EXPECT_EQ(Texts(t, names),
              (QStringList{u"CaFirmaNazev=Alfa (dle dokladu)/ Olomouc"_s, u"CaNazevDruhu=Tržba za služby"_s,
                           u"CaNazevTypuDokladu=Faktura"_s, u"CaNazevTypuPZ= Pohledávka (Faktura) "_s,
                           u"CaVyrovnanoVlastni=300,6"_s, u"CaKUhradeVlastni=909,4"_s, u"CaUctovanoNazev=Dříve"_s,
                           u"CaZpusUctNazev=Automaticky"_s, u"CaOznDphs=5%"_s, u"CaKurzMnTxt="_s}));
    ASSERT_TRUE(t.Locate(u"DokladS"_s, u"FP1"_s));
    EXPECT_EQ(Texts(t, {u"CaFirmaNazev"_s, u"CaNazevTypuDokladu"_s, u"CaNazevTypuPZ"_s, u"CaKUhradeVlastni"_s}),
              (QStringList{u"CaFirmaNazev=Eva Malá"_s, u"CaNazevTypuDokladu=Celní deklarace - JCD"_s,
                           u"CaNazevTypuPZ= Závazek (Celní deklarace - JCD) "_s, u"CaKUhradeVlastni=500"_s}));
}

// Parameterized tests run only through an instantiation; without this line the TEST_P bodies above
// would not be executed against a database.
PELORN_DATA_BOTH_ENGINES(DisplayFields);

}  // namespace
}  // namespace pelorn::documents
