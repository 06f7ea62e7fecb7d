/*
 * Prepares what the cash journal tests run on: a company database, a work database for the
 * reports, a report tree on disk and a current company, built in SetUp and released in TearDown.
 * The fixture methods then fill the tables. AddLine and AddClosingOp also remember what they were
 * given, together with values the build has to look up, so that tests can work out the expected
 * rows from Lines() and ClosingOps(). The functions at the end turn datasets and work tables back
 * into text or rows for comparison.
 */
#include "reports/data/cashjournal/CashJournalTestSupport.h"

#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/tables/MakeTables.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/db/Statement.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"
#include "reports/data/QRepTypes.h"
#include "reports/data/cashjournal/QRepCashJournalReports.h"
#include "tests/data/DataTestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

namespace pelorn::reports::cashjournal::test {

using namespace Qt::Literals::StringLiterals;

void CashJournalTest::MakeMoreSharedTables(db::Database& shared)
{
    // The base tables come first, then the two groups added here. If a group fails, the message
    // lists its failures and the groups after it are not tried.
    LedgerTest::MakeMoreSharedTables(shared);
    QStringList failures;
    ASSERT_TRUE(tables::MakeTablesC(shared, {}, &failures)) << failures.join(u'\n').toStdString();
    ASSERT_TRUE(tables::MakeTablesJ(shared, {}, &failures)) << failures.join(u'\n').toStdString();
}

void CashJournalTest::SetUp()
{
    LedgerTest::SetUp();
    // A skip or a fatal failure in the base ends only the base call. The lines below dereference
    // m_shared and m_ledger, which may not be set then.
    if (IsSkipped() || HasFatalFailure())
        return;
    // The types are registered before any report is loaded, since the descriptions that AddReport
    // loads name them by number.
    RegisterFrameworkReportTypes();
    RegisterCashJournalReportTypes();
    // Reports look up their databases by name: the empty name is the company's database and WORK
    // the work database. Both are handed over as plain pointers, so TearDown clears these entries
    // before it destroys the work database.
    SetReportDatabase(QString(), m_shared.get());
    // On a server the work database is opened over the company's database; otherwise it is made in
    // the reports directory.
    m_work =
        Server() ? std::make_unique<db::WorkDatabase>(*m_shared) : std::make_unique<db::WorkDatabase>(m_reports.path());
    SetReportDatabase(u"WORK"_s, &m_work->database());
    SetReportsRootDir(m_reports.path());
    // AddReport writes into the folder Ucetnictvi/Denik and looks for the group Denik, so its path
    // and these two subgroup names must change together.
    m_root = std::make_unique<TReportGroup>(QString(), QString(), QString(), nullptr, false, false);
    m_root->AddSubgroup(u"Ucetnictvi"_s, u"Účetnictví"_s, QString())
        ->AddSubgroup(u"Denik"_s, u"Peněžní deník"_s, QString());
    // The same kind J is set again in SetVatPayer and passed to Reload in AddReport; the three
    // belong together.
    m_ledger->SetFirmaKind(u"J"_s);
    SetVatPayer(true);
}

void CashJournalTest::TearDown()
{
    // The current company is a plain pointer to the object in m_firma, so it is cleared before
    // that object goes. Likewise the database entries are cleared before m_work is destroyed.
    // Resetting an empty pointer does nothing, so the sequence also fits after a SetUp that
    // returned early.
    data::SetCurrentFirma(nullptr);
    m_firma.reset();
    m_root.reset();
    SetReportsRootDir(QString());
    ClearReportDatabases();
    // A work database on the server lives on the company's connection.
    m_work.reset();
    LedgerTest::TearDown();
}

void CashJournalTest::SetVatPayer(bool vatPayer)
{
    // The object is made once and kept, so a test can call this again to switch the VAT flag of
    // the current company.
    if (!m_firma)
        m_firma = std::make_unique<data::TBoFirma>(nullptr);
    m_firma->SetTypOrganizace(u"J"_s);
    m_firma->SetPlatDPH(vatPayer);
    data::SetCurrentFirma(m_firma.get());
}

// Writes the description to disk and reloads the whole tree, so the report is found through the
// catalogue and not built by hand. Returns null when the group or the report is not found, which
// callers have to check.
TReportRec* CashJournalTest::AddReport(const QString& fileName, const QByteArray& content)
{
    data::test::WriteFile(QDir(m_reports.path()).filePath(u"Ucetnictvi/Denik/"_s + fileName), content);
    m_root->Reload(TReportCompany::Of(u'J'));
    TReportGroup* group = m_root->FindGroup(u"Denik"_s);
    return group ? group->FindReport(fileName) : nullptr;
}

// The partner's key comes separately, as firma. Nazev, Prijmeni, TypPrijmu and SloupecTyp of the
// line are not stored: the build has to find them in the address, kind and column tables. The
// caller must fill them with what those tables hold, or the expected rows will differ from the
// built ones.
void CashJournalTest::AddLine(const TCashJournalLine& l, const QString& firma)
{
    Insert(u"CDENIK.DB"_s,
           {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"Doklad"_s, u"KdyUcPripad"_s, u"Agenda"_s,
            u"DokladS"_s, u"TypDokladuS"_s, u"Text"_s, u"Druh"_s, u"Sloupec"_s, u"SmerPlatby"_s, u"Firma"_s,
            u"Celkem"_s, u"DPH"_s},
           {l.DoklRada, l.DoklCislo, l.Klic, 1, l.Doklad, l.KdyUcPripad, l.Agenda, l.DokladS, l.TypDokladuS, l.Text,
            l.Druh, l.Sloupec, l.SmerPlatby, firma, l.Celkem,
            // A line without VAT keeps it null, as the journal may.
            l.Dph == 0.0 ? QVariant() : QVariant(l.Dph)});
    // The lines stay in the order of the calls, which tests that compare by position rely on.
    m_lines.push_back(l);
}

// SloupecTyp is only remembered and not stored, as with the journal lines. Operations that give no
// row are remembered too, so the number of ClosingOps() is not the number of rows.
void CashJournalTest::AddClosingOp(const TCashJournalClosingOp& op)
{
    Insert(u"CUZAVOP.DB"_s,
           {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyUcPripad"_s, u"Text"_s, u"TypUzavOp"_s, u"Sloupec"_s,
            u"Castka"_s},
           {op.DoklRada, op.DoklCislo, op.Doklad, op.KdyUcPripad, op.Text, op.TypUzavOp, op.Sloupec, op.Castka});
    m_ops.push_back(op);
}

void CashJournalTest::Fixture()
{
    // The type decides which total a column adds to: P the income, V the expenses. Type D, here
    // the VAT columns 18 and 25, and type X add to neither.
    const std::pair<const char*, const char*> columns[] = {
        {"05", "X"}, {"09", "P"}, {"11", "P"}, {"12", "V"}, {"16", "V"}, {"18", "D"}, {"20", "P"}, {"25", "D"},
    };
    for (const auto& [sloupec, typ] : columns)
        Insert(u"LSLOUPCE.DB"_s, {u"Sloupec"_s, u"Nazev"_s, u"Typ"_s},
               {QString::fromLatin1(sloupec), u"Sloupec "_s + QString::fromLatin1(sloupec), QString::fromLatin1(typ)});
    // Kind TR carries the TypPrijmu Z and PS below carries none. The lines further down repeat
    // these values by hand.
    Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"Nazev"_s, u"TypPrijmu"_s}, {u"TR"_s, u"Tržby"_s, u"Z"_s});
    Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"Nazev"_s, u"TypPrijmu"_s}, {u"PS"_s, u"Počáteční stav"_s, QString()});
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s}, {u"ABC"_s, u"ABC s.r.o."_s});
    // NOV has an empty name, so the row of its line has to fall back on the surname.
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s, u"Prijmeni"_s}, {u"NOV"_s, QString(), u"Novák"_s});
    // The build stamps its rows with this time. The odd seconds would show a stamp cut to the
    // minute.
    SetFirma({u"DatumCasZmenyDeniku"_s}, {QDateTime(QDate(2009, 1, 7), QTime(14, 35, 12))});

    // The document name is put together from series and number, so the two lines of BA1 share it
    // and differ in klic.
    auto line = [](const char* rada, const char* cislo, int klic, QDate kdy, const char* agenda, const char* smer,
                   const char* sloupec, const char* druh, double celkem, double dph, const QString& text) {
        TCashJournalLine l;
        l.DoklRada = QString::fromLatin1(rada);
        l.DoklCislo = QString::fromLatin1(cislo);
        l.Klic = klic;
        l.Doklad = l.DoklRada + l.DoklCislo;
        l.KdyUcPripad = kdy;
        l.Agenda = QString::fromLatin1(agenda);
        l.SmerPlatby = QString::fromLatin1(smer);
        l.Sloupec = QString::fromLatin1(sloupec);
        l.Druh = QString::fromLatin1(druh);
        l.Celkem = celkem;
        l.Dph = dph;
        l.Text = text;
        return l;
    };
    // Takes the line by value and returns the changed copy, so the helpers can be nested in one
    // expression. The names are read as UTF-8 because of the accented letter in Novák.
    auto withPartner = [](TCashJournalLine l, const char* nazev, const char* prijmeni) {
        l.Nazev = QString::fromUtf8(nazev);
        l.Prijmeni = QString::fromUtf8(prijmeni);
        return l;
    };
    // These two values mirror the tables filled above: kind TR gives Z and column 09 gives P.
    // Nothing ties them together, so a change to the tables must be repeated in the calls.
    auto typed = [](TCashJournalLine l, const char* typPrijmu, const char* sloupecTyp) {
        l.TypPrijmu = QString::fromLatin1(typPrijmu);
        l.SloupecTyp = QString::fromLatin1(sloupecTyp);
        return l;
    };
    // A cash sale with VAT.
    AddLine(withPartner(
                typed(line("PO", "1", 1, {2008, 1, 10}, "P", "P", "09", "TR", 121.00, 21.00, u"Prodej"_s), "Z", "P"),
                "ABC s.r.o.", ""),
            u"ABC"_s);
    // A cash purchase of material, no partner and no kind.
    AddLine(typed(line("PO", "2", 1, {2008, 3, 5}, "P", "V", "12", "", 242.00, 42.00, u"Materiál"_s), "", "V"), {});
    // A bank receipt without VAT from a person, and a credit note paid
    // back on the same statement.
    AddLine(
        withPartner(typed(line("BA", "1", 1, {2008, 2, 1}, "B", "P", "20", "TR", 1000.00, 0.0, u"Úhrada"_s), "Z", "P"),
                    "", "Novák"),
        u"NOV"_s);
    {
        // For a VAT payer this line puts 60.00 into S04, 10.00 into S18 and -(60.00 + 10.00) =
        // -70.00 into S25. Without VAT, S25 gets -60.00. Its klic 2 sets it apart from the receipt
        // on the same statement.
        TCashJournalLine dobropis =
            typed(line("BA", "1", 2, {2008, 2, 1}, "B", "V", "25", "", 60.00, 10.00, u"Dobropis"_s), "", "D");
        dobropis.TypDokladuS = u"D"_s;
        dobropis.DokladS = u"FV0007"_s;
        AddLine(withPartner(dobropis, "ABC s.r.o.", ""), u"ABC"_s);
    }
    // An internal document, the opening balance before the year, a line
    // after it, a line without direction and one without column.
    AddLine(typed(line("ID", "1", 1, {2008, 12, 31}, "ID", "P", "11", "", 300.00, 0.0, u"Interní"_s), "", "P"), {});
    // This is the one line before 2008. With 5000.00 against 171.00 of other cash receipts, a
    // period that wrongly lets it through is plain to see.
    AddLine(typed(line("PO", "3", 1, {2007, 12, 20}, "P", "P", "05", "PS", 5000.00, 0.0, u"Počáteční stav"_s), "", "X"),
            {});
    AddLine(typed(line("PO", "4", 1, {2009, 1, 5}, "P", "V", "16", "", 100.00, 0.0, u"Nájem"_s), "", "V"), {});
    // Without a direction the 70.00 stays out of the bank totals but still reaches column 09.
    AddLine(typed(line("BA", "2", 1, {2008, 6, 30}, "B", "", "09", "", 70.00, 0.0, u"Bez směru"_s), "", "P"), {});
    // The call does without typed(), as a line with no column has no column type to find.
    AddLine(line("PO", "5", 1, {2008, 4, 1}, "P", "P", "", "", 50.00, 0.0, u"Bez sloupce"_s), {});

    auto op = [](const char* cislo, const char* typ, QDate kdy, double castka, const char* sloupec,
                 const char* sloupecTyp) {
        TCashJournalClosingOp o;
        o.DoklRada = u"UO"_s;
        o.DoklCislo = QString::fromLatin1(cislo);
        o.Doklad = u"UO"_s + o.DoklCislo;
        o.TypUzavOp = QString::fromLatin1(typ);
        o.KdyUcPripad = kdy;
        o.Castka = castka;
        o.Sloupec = QString::fromLatin1(sloupec);
        o.SloupecTyp = QString::fromLatin1(sloupecTyp);
        o.Text = u"Uzávěrka "_s + o.TypUzavOp;
        return o;
    };
    AddClosingOp(op("1", "P", {2008, 12, 31}, 200.00, "11", "P"));
    AddClosingOp(op("2", "V", {2008, 12, 31}, 80.00, "16", "V"));
    // Type Z must give no row. If it were let in, its 999.00 would lift column 09 from 170.00 to
    // 1169.00.
    AddClosingOp(op("3", "Z", {2008, 12, 31}, 999.00, "09", "P"));
    // The date is earlier than that of the other operations while the number is higher, so UO4
    // leads them in the order by date and ends the order by series.
    AddClosingOp(op("4", "O", {2008, 6, 30}, 40.00, "", ""));
}

// Fills the payment, document and asset tables directly, so nothing is added to Lines() or
// ClosingOps().
void CashJournalTest::StatementFixture()
{
    // Makes PS the kind of the opening balances; the payments below that carry PS depend on it.
    SetFirma({u"DruhPS"_s}, {u"PS"_s});
    // Only the series PE has a currency. The empty Mena of the others stands for crowns.
    for (const auto& [rada, mena] : {std::pair{"PO", ""}, {"PE", "EUR"}, {"BA", ""}, {"ID", ""}})
        Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"Mena"_s}, {QString::fromLatin1(rada), QString::fromLatin1(mena)});
    // Castka is in the currency of the series and CastkaVlastni in crowns, so payment PE 1 has 10
    // against 250. In the cash and bank series without a currency the two are equal.
    struct Payment {
        const char* Table;
        const char* Rada;
        int Cislo;
        QDate Kdy;
        const char* Smer;
        double Castka, CastkaVlastni;
        const char* Druh;
        const char* PaidRada;
        int PaidCislo;  // 0: pays nothing
    };
    // FV1 is 1000, with 400 paid in November 2007 and 300 in March 2008. That leaves 600 open at
    // the start of 2008 and 300 at its end, so a sum that ignores the payment dates gives itself
    // away.
    const Payment payments[] = {
        {"CPOKL.DB", "PO", 1, {2007, 12, 31}, "P", 1000, 1000, "PS", "", 0},
        // Opening balances dated on the start, one of them an expense.
        {"CPOKL.DB", "PO", 2, {2008, 1, 1}, "P", 500, 500, "PS", "", 0},
        {"CPOKL.DB", "PO", 3, {2008, 1, 1}, "V", 200, 200, "PS", "", 0},
        {"CPOKL.DB", "PO", 4, {2007, 6, 1}, "V", 100, 100, "", "", 0},
        // FV1 paid partly before the start and partly within the year.
        {"CPOKL.DB", "PO", 5, {2008, 3, 10}, "P", 300, 300, "", "FV", 1},
        {"CPOKL.DB", "PO", 6, {2007, 11, 15}, "P", 400, 400, "", "FV", 1},
        {"CPOKL.DB", "PO", 7, {2009, 2, 1}, "P", 50, 50, "", "", 0},
        // A euro cash series pays the crown receivable FV2 and the euro payable FE1.
        {"CPOKL.DB", "PE", 1, {2008, 4, 1}, "P", 10, 250, "", "FV", 2},
        {"CPOKL.DB", "PE", 2, {2008, 7, 1}, "V", 40, 1000, "", "FE", 1},
        {"CBANKAP.DB", "BA", 1, {2008, 2, 1}, "P", 1000, 1000, "", "FV", 3},
        {"CBANKAP.DB", "BA", 2, {2008, 2, 1}, "V", 600, 600, "", "FP", 1},
        {"CBANKAP.DB", "BA", 3, {2007, 12, 31}, "P", 2000, 2000, "PS", "", 0},
        // An internal document: its Castka is the own amount paid.
        {"CINTDOKL.DB", "ID", 1, {2008, 5, 1}, "P", 100, 0, "", "FV", 4},
    };
    // One statement, BA 1, heads the three bank payments.
    Insert(u"CBANKA.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"KdyVystaveno"_s}, {u"BA"_s, u"1"_s, QDate(2008, 2, 1)});
    for (const Payment& p : payments) {
        // Bank payments share the statement's number 1, and Cislo becomes their Klic below. In the
        // other tables Cislo is the document number itself.
        const bool bank = QString::fromLatin1(p.Table) == u"CBANKAP.DB"_s;
        QStringList fields = {u"DoklRada"_s,      u"DoklCislo"_s, u"KdyUcPripad"_s, u"SmerPlatby"_s, u"Castka"_s,
                              u"CastkaVlastni"_s, u"Druh"_s,      u"DoklSRada"_s,   u"DoklSCislo"_s};
        QVariantList values = {QString::fromLatin1(p.Rada),
                               bank ? u"1"_s : QString::number(p.Cislo),
                               p.Kdy,
                               QString::fromLatin1(p.Smer),
                               p.Castka,
                               p.CastkaVlastni,
                               QString::fromLatin1(p.Druh),
                               QString::fromLatin1(p.PaidRada),
                               p.PaidCislo ? QString::number(p.PaidCislo) : QString()};
        if (bank) {
            fields << u"Klic"_s;
            values << p.Cislo;
        }
        Insert(QString::fromLatin1(p.Table), fields, values);
    }
    struct Document {
        const char* Rada;
        int Cislo;
        QDate Kdy;
        const char* Smer;
        const char* Mena;
        double Celkem, CelkemVlastni, UhrazenoDrive;
        bool UhrazenoVse, Stornovano;
    };
    // FE1 is 100 euro or 2500 crowns, of which payment PE 2 covers 40 or 1000. FV5 is marked as
    // paid although no payment names it, and FV6 is cancelled, so both depend on their flags
    // alone. FV7 is dated after 2008.
    const Document documents[] = {
        {"FV", 1, {2007, 10, 1}, "P", "", 1000, 1000, 0, false, false},
        {"FV", 2, {2008, 3, 1}, "P", "", 500, 500, 0, false, false},
        {"FV", 3, {2007, 12, 1}, "P", "", 1000, 1000, 0, false, false},
        {"FV", 4, {2008, 4, 15}, "P", "", 300, 300, 0, false, false},
        {"FV", 5, {2007, 9, 1}, "P", "", 800, 800, 0, true, false},
        {"FV", 6, {2007, 9, 1}, "P", "", 700, 700, 0, false, true},
        {"FV", 7, {2009, 1, 10}, "P", "", 900, 900, 0, false, false},
        // Paid in part before the books began.
        {"FV", 8, {2007, 5, 1}, "P", "", 1000, 1000, 400, false, false},
        {"FP", 1, {2007, 12, 20}, "V", "", 1000, 1000, 0, false, false},
        {"FE", 1, {2008, 6, 1}, "V", "EUR", 100, 2500, 0, false, false},
    };
    // UhrazenoDrive goes unchanged into both the document's and the own amount, which fits only a
    // document in crowns. FV8, with 400 of its 1000, is the one that has a value there.
    for (const Document& d : documents)
        Insert(u"CPZ.DB"_s,
               {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"TypDokladu"_s, u"KdyUcPripad"_s, u"SmerPlatby"_s,
                u"Mena"_s, u"Celkem"_s, u"CelkemVlastni"_s, u"Zalohy"_s, u"ZalohyVlastni"_s, u"UhrazenoDrive"_s,
                u"UhrazenoDriveVlastni"_s, u"UhrazenoVse"_s, u"Stornovano"_s},
               {QString::fromLatin1(d.Rada), QString::number(d.Cislo),
                QString::fromLatin1(d.Rada) + QString::number(d.Cislo), u"F"_s, d.Kdy, QString::fromLatin1(d.Smer),
                QString::fromLatin1(d.Mena), d.Celkem, d.CelkemVlastni, 0.0, 0.0, d.UhrazenoDrive, d.UhrazenoDrive,
                d.UhrazenoVse, d.Stornovano});
    struct Asset {
        const char* InvCislo;
        const char* Typ;
        QDate Zarazeni;
        double Cena;
    };
    // A1 was there before 2008 and A2 comes in during that year. C1, of type D, gets an
    // improvement below but no depreciation.
    const Asset assets[] = {{"A1", "H", {2006, 1, 1}, 100000},
                            {"A2", "H", {2008, 5, 1}, 50000},
                            {"B1", "N", {2007, 1, 1}, 60000},
                            {"C1", "D", {2007, 1, 1}, 9999}};
    for (const Asset& a : assets)
        Insert(u"JMAJETEK.DB"_s, {u"InvCislo"_s, u"Typ"_s, u"DatumZarazeni"_s, u"DanovaVstupniCena"_s},
               {QString::fromLatin1(a.InvCislo), QString::fromLatin1(a.Typ), a.Zarazeni, a.Cena});
    // The last value goes into ZahrnoutDoCeny. Counting the improvements marked true, A1 comes to
    // 100000 + 20000 = 120000 at the end of 2007 and to 125000 a year later; the 3000 of July 2008
    // stay out.
    const std::tuple<const char*, int, QDate, double, bool> improvements[] = {{"A1", 1, {2007, 6, 1}, 20000, true},
                                                                              {"A1", 2, {2008, 6, 1}, 5000, true},
                                                                              {"A1", 3, {2008, 7, 1}, 3000, false},
                                                                              {"C1", 1, {2007, 6, 1}, 1000, true}};
    for (const auto& [inv, klic, datum, castka, zahrnout] : improvements)
        Insert(u"JTECHZHOD.DB"_s, {u"InvCislo"_s, u"Klic"_s, u"Datum"_s, u"Castka"_s, u"ZahrnoutDoCeny"_s},
               {QString::fromLatin1(inv), klic, datum, castka, zahrnout});
    // Less these amounts A1 stands at 120000 - 30000 = 90000 at the end of 2007 and at 125000 -
    // 55000 = 70000 at the end of 2008. B1 goes from 60000 to 40000 and then to 20000.
    const std::tuple<const char*, QDate, double> depreciation[] = {{"A1", {2007, 12, 31}, 30000},
                                                                   {"A1", {2008, 12, 31}, 25000},
                                                                   {"A2", {2008, 12, 31}, 10000},
                                                                   {"B1", {2007, 12, 31}, 20000},
                                                                   {"B1", {2008, 12, 31}, 20000}};
    for (const auto& [inv, datum, castka] : depreciation)
        Insert(u"JDANODPISY.DB"_s, {u"InvCislo"_s, u"Datum"_s, u"Castka"_s}, {QString::fromLatin1(inv), datum, castka});
}

// Reads the dataset from its first record and leaves it at the end. A null dataset gives a text of
// its own, so a comparison fails with a readable message instead of a crash.
std::string RowsText(dataset::TDataSet* ds, const QStringList& fields)
{
    if (!ds)
        return "no dataset";
    QStringList out;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        QStringList row;
        for (const QString& f : fields) {
            const dataset::TField* field = ds->FieldByName(f);
            const dataset::TFieldType type = field->DataType();
            // Amounts are written with two decimals, so 100 reads 100.00. A null amount is left to
            // AsString and not turned into a number.
            const bool amount = type == dataset::TFieldType::ftFloat || type == dataset::TFieldType::ftCurrency;
            row << (amount && !field->IsNull() ? QString::number(field->AsFloat(), 'f', 2) : field->AsString());
        }
        out << row.join(u'|');
    }
    return JoinedRows(out);
}

// Expected rows joined here get the same separator as the result of RowsText, so the two can be
// compared as text.
std::string JoinedRows(const QStringList& rows) { return rows.join(u'\n').toStdString(); }

// The dataset stays in the ownership of the report's run and the caller only borrows the pointer.
// Null means that no prepared dataset has exactly this name.
dataset::TDataSet* PreparedDataSet(TReportRec* report, const QString& name)
{
    for (const auto& ds : report->Run().PreparedDataSets)
        if (ds->Name() == name)
            return ds.get();
    return nullptr;
}

// The values are fetched by position, so the field list and the reads in the loop must keep the
// same order. A new column has to be added to both at the same place.
std::vector<TCashJournalRow> ReadCashJournalRows(db::Database& work, const QString& table, const QStringList& order)
{
    QStringList fields = {u"Trideni"_s, u"KdyUcPripad"_s, u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s,
                          u"Doklad"_s,  u"DokladS"_s,     u"Agenda"_s,   u"Text"_s,      u"CaFirmaNazev"_s,
                          u"Druh"_s,    u"TypPrijmu"_s,   u"Sloupec"_s};
    // The amount columns come last. The loop over Amounts.Values takes them one after another, so
    // the order of CashJournalAmountColumns() must match that of the array, or amounts would end
    // up under the wrong column.
    fields << CashJournalAmountColumns();
    db::SqlBuilder q;
    q.raw(u"select "_s).identList(fields).raw(u" from "_s).ident(table).raw(u" order by "_s).identList(order);
    std::vector<TCashJournalRow> rows;
    db::Statement st = work.prepare(q);
    while (st.next()) {
        TCashJournalRow r;
        int i = 0;
        r.Trideni = st.integer(i++);
        r.KdyUcPripad = st.date(i++);
        r.DoklRada = st.text(i++);
        r.DoklCislo = st.text(i++);
        r.Klic = st.integer(i++);
        // The pointers follow the order of the field names from Doklad to Sloupec.
        for (QString* s :
             {&r.Doklad, &r.DokladS, &r.Agenda, &r.Text, &r.CaFirmaNazev, &r.Druh, &r.TypPrijmu, &r.Sloupec})
            *s = st.text(i++);
        for (double& v : r.Amounts.Values)
            v = st.real(i++);
        rows.push_back(r);
    }
    return rows;
}

}  // namespace pelorn::reports::cashjournal::test
