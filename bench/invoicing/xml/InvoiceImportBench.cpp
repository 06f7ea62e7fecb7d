// Importing a pack of 1,000 received invoices of 10 rows each (the whole
// file read first, then each invoice in its own unit of work: the number
// from the series, the header with its cascades and check, the items, the
// recapitulation, the payable) against making the same invoices through the
// data module as the window does (the goal: within 2x) and against plain
// SQL inserting the same headers, items and payables in one transaction.
#include "invoicing/orderxml/SInvoiceImport.h"

#include "bench/BenchCompany.h"
#include "data/DataModUtils.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QboAccessRights.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QGRegisters.h"
#include "data/QGShippedRegisters.h"
#include "data/tables/MakeTables.h"
#include "foundation/FDBTable.h"
#include "foundation/FMsgBoxes.h"
#include "invoicing/data/DataModS.h"
#include "ledger/data/DataModL.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace pelorn;
using namespace Qt::Literals::StringLiterals;
using pelorn::bench::Engine;
using pelorn::bench::Exec;
using pelorn::bench::InsertStatement;
using pelorn::bench::RegisterOnEngines;

namespace {

// Measures three ways of storing the same received invoices: the XML import, the data module
// driven field by field, and prepared inserts. MakeCompany builds a company with its registers,
// user right, open modules and the pack file, and each benchmark makes its own. An iteration does
// the timed work, then pauses the timer while Unstored counts the rows in the database and Reset
// removes them and sets the series back. Without that reset the next iteration would start from a
// filled company. A wrong count or an exception ends the run as skipped, with the reason as its
// message.
constexpr int kInvoices = 1000;
// The pack's totals are written out for ten rows: 10 lines, 1000.00 net, 190.00 VAT and 1190.00 in
// all. The check in BM_DataModulePath and the values in BM_PlainSqlFloor hold the same sums, so a
// change here has to be carried to those places too.
constexpr int kRows = 10;

// The same day stands as text in the pack's IssueDate and VatDate, and in the invoice text of the
// other two benchmarks.
const QDate kIssued(2008, 11, 10);

// One invoice as a supplier's program writes it: 10 rows of 1 × 100 at 19 %.
QByteArray Document(int n)
{
    // Gives 2008001 for the first invoice. It is used as the document's ID and its variable
    // symbol; the other two benchmarks derive theirs by the same sum.
    const QByteArray id = QByteArray::number(2008000 + n);
    // One party block serves as both supplier and buyer.
    const QByteArray party =
        "<Person><LastName>Dvořák</LastName></Person><Address><Street>Masarykova</Street><City>Brno</City>"
        "<PostalCode>602 00</PostalCode></Address><Company><Company>Dodavatel s.r.o.</Company>"
        "<CompanyRegistrationNo>25512345</CompanyRegistrationNo><VATPayer>true</VATPayer></Company>";
    // The VAT table has a row for each of three rates, of which 19 % alone carries amounts:
    // 1000.00 + 190.00 = 1190.00. The rows for 9 % and 0 % are written with zeros.
    QByteArray d = "<Document><DocumentHeader><DocumentID>" + id +
                   "</DocumentID><TypeOfDocument>Invoice</TypeOfDocument><DocumentCaption>Faktura"
                   "</DocumentCaption></DocumentHeader><Suplier>" +
                   party + "</Suplier><Buyer>" + party +
                   "</Buyer><DeliveryTo><Person><LastName/></Person><Address><Street/><City/></Address>"
                   "</DeliveryTo><Issue><IssuePerson/><IssueDate>2008-11-10T00:00:00.00</IssueDate></Issue>"
                   "<Payment><PaymentType>BankTransfer</PaymentType><DueDate>2008-11-24</DueDate>"
                   "<CurrencyCode>CZK</CurrencyCode><BankAccount/><BankCode/><VariableSymbol>" +
                   id +
                   "</VariableSymbol></Payment><VatInfo><VatDate>2008-11-10</VatDate><TaxVoucher>true"
                   "</TaxVoucher><VatSource>TaxableValue</VatSource>"
                   "<VATTableRow><VATRate>19.00</VATRate><TotalTaxableAtRate>1000.00</TotalTaxableAtRate>"
                   "<VATAtRate>190.00</VATAtRate><TotalWithVAT>1190.00</TotalWithVAT></VATTableRow>"
                   "<VATTableRow><VATRate>9.00</VATRate><TotalTaxableAtRate>0.00</TotalTaxableAtRate>"
                   "<VATAtRate>0.00</VATAtRate><TotalWithVAT>0.00</TotalWithVAT></VATTableRow>"
                   "<VATTableRow><VATRate>0.00</VATRate><TotalTaxableAtRate>0.00</TotalTaxableAtRate>"
                   "<VATAtRate>0.00</VATAtRate><TotalWithVAT>0.00</TotalWithVAT></VATTableRow></VatInfo>"
                   "<DocumentTotals><NumberOfLines>10</NumberOfLines><NumberOfVATRates>1</NumberOfVATRates>"
                   "<TaxableTotal>1000.00</TaxableTotal><VatTotal>190.00</VatTotal><NetTotal>1190.00</NetTotal>"
                   "<AdvancePaymentTotal>0.00</AdvancePaymentTotal><NetPaymentTotal>1190.00</NetPaymentTotal>"
                   "<NetPaymentTotalRounding>0.00</NetPaymentTotalRounding><NetPaymentTotalRounded>1190.00"
                   "</NetPaymentTotalRounded></DocumentTotals><Rows>";
    // Each row is 1 × 100.00 with 19.00 VAT, so ten of them add up to the totals already written
    // above.
    for (int r = 1; r <= kRows; ++r)
        d += "<Row><LineText>Položka " + QByteArray::number(r) +
             "</LineText><Quantity>1.00</Quantity><UnitOfMeasure>ks</UnitOfMeasure><UnitPrice>100.00</UnitPrice>"
             "<LineNet>100.00</LineNet><LineVATRate>19.00</LineVATRate><LineVAT>19.00</LineVAT></Row>";
    return d + "</Rows></Document>";
}

// A double-entry VAT payer in CZK with the received-invoice series "FP",
// the kind "NM", the VAT-rate registers and one warehouse; the pack file.
struct Company : bench::TBenchCompany {
    // Lies in the company's own directory; MakeCompany writes it once and each import iteration
    // reads it again.
    QString pack;
    // Owned here, because SetGeneralDatabases is given plain pointers that have to stay valid
    // while the modules work.
    std::unique_ptr<db::Database> generalLocal, generalShared;
    std::unique_ptr<data::TBoFirma> firma;
    std::unique_ptr<ledger::TdmL> dmL;
    std::unique_ptr<invoicing::TdmS> dmS;

    // The order is the reverse of the setting up: the invoicing module before the ledger it refers
    // to, then the global pointers. The firm and the general databases are members, so they are
    // freed after this body, when nothing global points to them any more.
    ~Company()
    {
        dmS.reset();
        dmL.reset();
        data::SetCurrentFirma(nullptr);
        data::SetGeneralDatabases(nullptr, nullptr);
    }

    // Writes registers only, no invoices, so Reset can bring the company back to this state by
    // undoing the invoices and the series number.
    void Fill()
    {
        db::Database& db = *shared;
        db::Transaction tx = db.begin();
        // This is an update, so it takes effect on the firm's row that is there once the tables
        // are made.
        db.exec(db::SqlBuilder::update(db.requireTable(u"LFIRMA.DB"_s),
                                       {u"Mena"_s, u"DPHZaokMist"_s, u"ZaokCelkem"_s, u"ImplZpusobUctovani"_s},
                                       {u"CZK"_s, 0, -2, u"N"_s}));
        db.exec(db::SqlBuilder::insert(db.requireTable(u"LMENY.DB"_s),
                                       {u"Mena"_s, u"Nazev"_s, u"Kurz"_s, u"Mnozstvi"_s},
                                       {u"CZK"_s, u"Koruna"_s, 1.0, 1.0}));
        // The kind leads to VAT type PD, which the next insert defines. Options and the other two
        // benchmarks name this same kind.
        db.exec(db::SqlBuilder::insert(db.requireTable(u"LDRUHY.DB"_s), {u"Druh"_s, u"TypDPH"_s, u"SmerPlatby"_s},
                                       {u"NM"_s, u"PD"_s, u"V"_s}));
        db.exec(db::SqlBuilder::insert(db.requireTable(u"LSDPH.DB"_s), {u"TypDPH"_s, u"Plneni"_s}, {u"PD"_s, u"P"_s}));
        // The four-digit start makes the numbers 0001 to 1000. Reset writes the same value back.
        db.exec(db::SqlBuilder::insert(db.requireTable(u"LDOKLADY.DB"_s),
                                       {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s, u"Agenda"_s, u"TypDokladu"_s},
                                       {u"FP"_s, u"Řada FP"_s, u"0001"_s, u"PF"_s, u"F"_s}));
        db.exec(db::SqlBuilder::insert(db.requireTable(u"SSKLADY.DB"_s), {u"Sklad"_s, u"Nazev"_s, u"PristiCislo"_s},
                                       {u"00001"_s, u"Zboží"_s, u"1"_s}));
        tx.commit();
    }

    // The invoices removed again and the series back at its first number.
    void Reset()
    {
        db::Database& db = *shared;
        {
            db::Transaction tx = db.begin();
            // One condition serves the four tables below, as they share the series column; rows of
            // any other series would stay.
            const auto fp = db::SqlBuilder::equals({u"DoklSRada"_s}, {u"FP"_s});
            for (const QString& table : {u"SPFH.DB"_s, u"SPFP.DB"_s, u"CPZ.DB"_s, u"CPZZ.DB"_s})
                db.exec(db::SqlBuilder::remove(db.requireTable(table), fp));
            // Without this the second iteration would number its invoices from 1001 on.
            db.exec(db::SqlBuilder::update(db.requireTable(u"LDOKLADY.DB"_s), {u"PristiCislo"_s}, {u"0001"_s},
                                           db::SqlBuilder::equals({u"Rada"_s}, {u"FP"_s})));
            tx.commit();
        }
        // The rows were deleted by SQL behind the data sets' backs, so these would go on showing
        // removed invoices. A closed one has nothing to re-read.
        for (TFTable* t : {&dmS->taPrijateFaktH, &dmS->taPrijateFaktP})
            if (t->Active())
                t->Refresh();
        // The next number was also changed by SQL, and the ledger module's own view of the series
        // has to pick it up before another number is given out.
        dmL->taDoklRady.Refresh();
    }

    // Counts in the database itself and not through the data sets, so it sees what was really
    // stored.
    qint64 Count(const QString& table) const
    {
        return shared->rowCount(shared->requireTable(table), db::SqlBuilder::equals({u"DoklSRada"_s}, {u"FP"_s}));
    }
};

// The general databases come first, then the company's own, and the modules last, when the firm is
// current and the user has the right to write.
std::unique_ptr<Company> MakeCompany(Engine engine)
{
    auto c = std::make_unique<Company>();
    const db::DatabaseOptions o = bench::CreateOptions();
    c->generalLocal = std::make_unique<db::Database>(u"PelornGL"_s);
    c->generalLocal->setOptions(o);
    c->generalLocal->setPath(c->dir.filePath(u"Pelorn-GL.db"_s));
    c->generalLocal->open();
    tables::MakeTablesG1(*c->generalLocal);
    data::LoadShippedRegisters(*c->generalLocal, data::TShippedPart::Local);
    c->generalShared = std::make_unique<db::Database>(u"PelornGS"_s);
    c->generalShared->setOptions(o);
    c->generalShared->setPath(c->dir.filePath(u"Pelorn-GS.db"_s));
    c->generalShared->open();
    tables::MakeTablesG2(*c->generalShared);
    data::LoadShippedRegisters(*c->generalShared, data::TShippedPart::Shared);
    // Has to precede the modules; the destructor clears both pointers again.
    data::SetGeneralDatabases(c->generalLocal.get(), c->generalShared.get());
    c->OpenLocal(u"PelornLL"_s);
    c->OpenShared(engine, u"PelornLS"_s, bench::NumberedSchema(engine, u"import"_s));
    tables::MakeTablesL(*c->shared);
    tables::MakeTablesC(*c->shared);
    tables::MakeTablesS(*c->shared);
    c->Fill();
    c->firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
    c->firma->SetPlatDPH(true);
    data::SetCurrentFirma(c->firma.get());
    // The user may write received invoices.
    data::CurrentUser->SetFirmaAccess(c->firma->ID(), true);
    // The right is given twice, under the entry for all firms and under this firm's own ID.
    for (const int firmaId : {data::FirmaAll, c->firma->ID()})
        data::CurrentUser->SetRight(firmaId, invoicing::kEntityPrijateFaktury, true, data::RightFull);
    QString error;
    c->dmL = std::make_unique<ledger::TdmL>();
    c->dmL->OpenData(c->local.get(), c->shared.get(), false, error);
    c->dmL->SetFirmaKind(u"P"_s);
    c->dmS = std::make_unique<invoicing::TdmS>(*c->dmL);
    c->dmS->OpenData(c->local.get(), c->shared.get(), false, error);
    c->dmS->SetTableConfirmations(false, false);
    // BM_DataModulePath writes through these two tables, so they have to be open; a table that
    // OpenData has already opened is left alone.
    for (TFTable* t : {&c->dmS->taPrijateFaktH, &c->dmS->taPrijateFaktP})
        if (!t->Active())
            t->Open();

    // The pack is put together in memory and written before any timing starts.
    QByteArray bytes =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<DocumentPack><HEADER><Source>"
        "<SoftwareVendor>V</SoftwareVendor><SoftwareProduct>P</SoftwareProduct>"
        "<SoftwareVersion>1</SoftwareVersion></Source></HEADER><DOCUMENTS>";
    for (int n = 1; n <= kInvoices; ++n)
        bytes += Document(n);
    bytes += "</DOCUMENTS></DocumentPack>\r\n";
    c->pack = c->dir.filePath(u"faktury.xml"_s);
    QFile out(c->pack);
    // A short write counts as a failure too, since a cut-off pack would make the import fail later
    // for a less obvious reason. The file is closed when out goes out of scope.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        throw std::runtime_error("the pack could not be written");
    return c;
}

// The result may be null, so each benchmark tests it and returns before touching the company.
std::unique_ptr<Company> MakeCompanyOrSkip(benchmark::State& state, Engine engine)
{
    return bench::MakeOrSkip(state, [engine] { return MakeCompany(engine); });
}

// The series, warehouse and kind are those Fill inserted; the import would otherwise refer to
// registers that do not exist.
invoicing::xml::TInvoiceImportOptions Options()
{
    invoicing::xml::TInvoiceImportOptions o;
    o.Rada = u"FP"_s;
    o.ImportSkladAPolozku = false;
    o.DefaultSklad = u"00001"_s;
    o.Druh = u"NM"_s;
    return o;
}

// The reason a run is not valid: not every invoice was stored.
std::string Unstored(const Company& c)
{
    const qint64 headers = c.Count(u"SPFH.DB"_s), items = c.Count(u"SPFP.DB"_s);
    if (headers == kInvoices && items == kInvoices * kRows)
        return {};
    return "stored " + std::to_string(headers) + " invoices with " + std::to_string(items) + " items";
}

void BM_ImportPack(benchmark::State& state, Engine engine)
{
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return;
    for (auto _ : state) {
        QStringList failed;
        // Reading the file and importing are timed together. An exception is turned into a failure
        // entry, so it ends the run by the same path as a refused invoice.
        try {
            const auto docs = invoicing::xml::ReadInvoiceImportFile(c->pack);
            failed = invoicing::xml::ImportInvoiceDocuments(*c->dmS, docs, Options());
        } catch (const std::exception& e) {
            failed << QString::fromUtf8(e.what());
        }
        state.PauseTiming();
        // A reported failure takes precedence, as it says more than a wrong count; the count
        // catches invoices that went missing without a message.
        const std::string error = failed.isEmpty() ? Unstored(*c) : failed.first().toStdString();
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
        c->Reset();
        state.ResumeTiming();
    }
}

// What the rules would have shown: the first refusal ends the run with it.
struct TRecordedRefusals : data::TErrorWarningListView, TMsgBoxHandler {
    QStringList Lines;
    bool ReportWarnings() const override { return false; }
    data::TErrorWarningAnswer Show(const QString& title, const QStringList& errors, const QStringList&) override
    {
        Lines << title + u": "_s + errors.join(u"; "_s);
        return {};
    }
    void FocusField(dataset::TField*) override {}
    // Questions are answered with yes so that the work goes on; the text is still kept in case the
    // run fails.
    int Show(const QString&, const QString& text, int) override
    {
        Lines << text;
        return IDYES;
    }
    void BringToFront() override {}
};

// The goal's comparison: the same invoices made through the data module as
// the received-invoices window makes them: each header inserted with its
// field rules and stored through its save (number, check, payable), then
// each item appended and stored through the item rules, which keep the
// header's recapitulation.
void BM_DataModulePath(benchmark::State& state, Engine engine)
{
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return;
    TRecordedRefusals refusals;
    // The previous handlers are kept because refusals is a local object: they have to be put back
    // before it goes away.
    data::TErrorWarningListView* previousView = data::SetErrorWarningListView(&refusals);
    TMsgBoxHandler* previousBoxes = SetMsgBoxHandler(&refusals);
    TFTable& h = c->dmS->taPrijateFaktH;
    TFTable& p = c->dmS->taPrijateFaktP;
    const auto put = [](TFTable& t, const QString& name, const QVariant& value) {
        t.FieldByName(name)->SetValue(value);
    };
    for (auto _ : state) {
        std::string error;
        try {
            // The loop ends at the first invoice with an error, so the message names the one that
            // went wrong.
            for (int n = 1; n <= kInvoices && error.empty(); ++n) {
                const QString id = QString::number(2008000 + n);
                h.Insert();
                // Taken from the series for each invoice; that is why Reset has to set the series
                // back.
                put(h, u"DokladS"_s, c->dmL->GetNextDocumentNumber(u"FP"_s));
                put(h, u"Druh"_s, u"NM"_s);
                put(h, u"KdyVyhotUD"_s, kIssued);
                put(h, u"KdyUskutUP"_s, kIssued);
                put(h, u"Text"_s, u"Došlá faktura č. "_s + id + u" ze 10.11.2008"_s);
                put(h, u"FirmaNazev"_s, u"Dodavatel s.r.o."_s);
                put(h, u"FirmaUlice"_s, u"Masarykova"_s);
                put(h, u"FirmaPSC"_s, u"602 00"_s);
                put(h, u"FirmaMisto"_s, u"Brno"_s);
                put(h, u"FirmaICO"_s, u"25512345"_s);
                put(h, u"VarSym"_s, id);
                put(h, u"DatumSpl"_s, QDate(2008, 11, 24));
                put(h, u"Mena"_s, u"CZK"_s);
                put(h, u"DatumDPH"_s, kIssued);
                put(h, u"ZpusobUctovani"_s, u"N"_s);
                // The pack's prices are without VAT.
                put(h, u"CenySDPH"_s, false);
                // The header is stored before its items, which are appended without naming their
                // invoice: they take it from the current header.
                h.Post();
                for (int r = 1; r <= kRows; ++r) {
                    p.Append();
                    put(p, u"Sklad"_s, u"00001"_s);
                    put(p, u"Text"_s, u"Položka %1"_s.arg(r));
                    put(p, u"Jednotka"_s, u"ks"_s);
                    put(p, u"Mnozstvi"_s, 1.0);
                    put(p, u"JednCena"_s, 100.0);
                    put(p, u"SazbaDPH"_s, 19.0);
                    p.Post();
                }
                // The header's total was never set here, so it shows whether the items reached it:
                // 10 × (100 + 19) = 1190. On a difference the fields behind the total go into the
                // message.
                if (h.FieldByName(u"CelkemVlastni"_s)->AsFloat() != 1190.0) {
                    error = "invoice " + std::to_string(n) + ":";
                    for (const QString& f : {u"CelkemVlastni"_s, u"ZaklDPHz"_s, u"DPHz"_s, u"SazbaDPHz"_s, u"TypDPH"_s,
                                             u"ZpracovatDPH"_s, u"CenySDPH"_s})
                        error += (u" "_s + f + u"="_s + h.FieldByName(f)->AsString()).toStdString();
                }
            }
        } catch (const std::exception& e) {
            error = e.what();
        }
        state.PauseTiming();
        if (error.empty())
            error = Unstored(*c);
        // A recorded line does not fail the run by itself; the first one is added to an error that
        // was found some other way.
        if (!error.empty() && !refusals.Lines.isEmpty())
            error += " (" + refusals.Lines.first().toStdString() + ")";
        // An exception can leave a record half entered. It is dropped, the item before its header,
        // so that neither table is left in the middle of an edit.
        for (TFTable* t : {&p, &h})
            if (t->State() != dataset::TDataSetState::dsBrowse)
                t->Cancel();
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
        c->Reset();
        state.ResumeTiming();
    }
    // Reached after a break as well, so a failed run also puts the handlers back.
    data::SetErrorWarningListView(previousView);
    SetMsgBoxHandler(previousBoxes);
}

// The floor: the same headers, items and payables inserted by prepared
// statements in one transaction.
void BM_PlainSqlFloor(benchmark::State& state, Engine engine)
{
    auto c = MakeCompanyOrSkip(state, engine);
    if (!c)
        return;
    db::Database& db = *c->shared;
    // Matches the values given to Exec below by position, 21 of each; a field added here needs its
    // value at the same place.
    const QStringList headerFields = {
        u"DoklSRada"_s,     u"DoklSCislo"_s,   u"DokladS"_s,       u"Agenda"_s,    u"TypDokladu"_s, u"Druh"_s,
        u"KdyVyhotUD"_s,    u"KdyUskutUP"_s,   u"DatumDPH"_s,      u"DatumSpl"_s,  u"Text"_s,       u"FirmaNazev"_s,
        u"VarSym"_s,        u"Mena"_s,         u"Kurz"_s,          u"SazbaDPHz"_s, u"ZaklDPHz"_s,   u"DPHz"_s,
        u"CelkemVlastni"_s, u"PocetPolozek"_s, u"ZpusobUctovani"_s};
    const QStringList itemFields = {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s,     u"Sklad"_s,
                                    u"Text"_s,      u"Jednotka"_s,   u"Mnozstvi"_s, u"ZaklJednVJedn"_s,
                                    u"JednCena"_s,  u"ZakladDPH"_s,  u"SazbaDPH"_s, u"CelkemDPH"_s};
    const QStringList payableFields = {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Celkem"_s, u"DatumSpl"_s};
    for (auto _ : state) {
        {
            db::Transaction tx = db.begin();
            db::Statement headers = InsertStatement(db, u"SPFH.DB"_s, headerFields);
            db::Statement items = InsertStatement(db, u"SPFP.DB"_s, itemFields);
            db::Statement payables = InsertStatement(db, u"CPZ.DB"_s, payableFields);
            // Runs on through the invoices and does not start over with each: the first item of
            // the second invoice gets 11.
            int klic = 0;
            for (int n = 1; n <= kInvoices; ++n) {
                // Padded to four digits like the numbers from the series: 1 becomes 0001 and 1000
                // stays as it is.
                const QString cislo = QString::number(n).rightJustified(4, u'0');
                const QString id = QString::number(2008000 + n);
                Exec(headers, {u"FP"_s,
                               cislo,
                               u"FP"_s + cislo,
                               u"PF"_s,
                               u"F"_s,
                               u"NM"_s,
                               kIssued,
                               kIssued,
                               kIssued,
                               QDate(2008, 11, 24),
                               u"Došlá faktura č. "_s + id + u" ze 10.11.2008"_s,
                               u"Dodavatel s.r.o."_s,
                               id,
                               u"CZK"_s,
                               1.0,
                               19.0,
                               1000.0,
                               190.0,
                               1190.0,
                               kRows,
                               u"N"_s});
                for (int r = 1; r <= kRows; ++r)
                    Exec(items, {u"FP"_s, cislo, ++klic, u"00001"_s, u"Položka %1"_s.arg(r), u"ks"_s, 1.0, 1.0, 100.0,
                                 100.0, 19.0, 19.0});
                Exec(payables, {u"FP"_s, cislo, u"FP"_s + cislo, 1190.0, QDate(2008, 11, 24)});
            }
            tx.commit();
        }
        // The counting and the reset are left out of the time, as in the other two benchmarks.
        state.PauseTiming();
        const std::string error = Unstored(*c);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
        c->Reset();
        state.ResumeTiming();
    }
}

void Register()
{
    // The three functions share one signature, taking the engine as second argument, so the same
    // code runs on whichever engine it is registered for.
    RegisterOnEngines({{"BM_ImportPack", BM_ImportPack},
                       {"BM_DataModulePath", BM_DataModulePath},
                       {"BM_PlainSqlFloor", BM_PlainSqlFloor}},
                      3);
}

}  // namespace

// Register is handed over as a function because nothing in the anonymous namespace registers a
// benchmark when the program starts.
int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv, Register); }
