/*
 * Builds, opens and closes the fourteen accounting document tables of the open company, and
 * answers the questions shared by their rules. The constructor names the tables, attaches the
 * period answers and field rules, and only then runs Create; the destructor closes the data while
 * its own members still exist. Much of the behaviour hangs on handlers stored in the tables, which
 * run later, when a record is checked, stored or typed into. Those handlers read the ledger module
 * through a global pointer, so nearly every routine here has a defined answer for when it is null.
 * Flags that suppress questions or paid-document look-ups are changed through scope objects.
 */
#include "documents/data/DataModC.h"
#include "documents/data/QCAgendas.h"
#include "documents/data/QCCashBook.h"
#include "documents/data/QCInternalDocs.h"
#include "documents/data/QCPayOrders.h"
#include "documents/data/QCPaymentRules.h"

#include "data/DMasterTotals.h"
#include "data/DRules.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QboAccessRights.h"
#include "data/QGNotify.h"
#include "foundation/FDateUtils.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FStrUtils.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/QaLUtils.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

namespace pelorn::documents {

using dataset::TDataSet;
using dataset::TField;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

// Set by the first module constructed and cleared only by that same module. It is not owned here,
// so nothing may delete through it.
TdmC* dmC = nullptr;

namespace {

const QString kUsedNumberQuestion = u"Záznam nelze uložit, číslo dokladu je již použité. Zvýšit číslo dokladu?"_s;

// A key violation of a numbered document: asks whether to take the next
// number; the store is abandoned either way and the user stores again.
void OfferNextNumberOnKeyViolation(TDataSet& ds, const std::exception& e, dataset::TDataAction& action,
                                   const QString& caption, const QString& designation, const QString& seriesField,
                                   const QString& numberField)
{
    // Any other exception returns with the action untouched, so an error that is not a key
    // violation keeps the handling the caller chose for it.
    auto* engine = dynamic_cast<const db::EngineError*>(&e);
    if (!engine || !engine->isKeyViolation())
        return;
    // Only the designation field is assigned, as series plus advanced number: with series AB and a
    // number that IncAlphaNum turns into 0013 it becomes AB0013. The series and number fields are
    // not written here.
    if (MsgBoxError(caption, kUsedNumberQuestion, MB_YESNO) == IDYES)
        ds.FieldByName(designation)
            ->SetValue(ds.FieldByName(seriesField)->AsString() + IncAlphaNum(ds.FieldByName(numberField)->AsString()));
    action = dataset::TDataAction::daAbort;
}

}  // namespace

// The order matters: tables get their names and calculated fields first, the agenda objects exist
// before their AttachRules is called, and every rule is attached before Create runs.
TdmC::TdmC()
{
    SetUpComponents();
    m_cashBook = std::make_unique<TCCashBook>(*this);
    m_internalDocs = std::make_unique<TCInternalDocs>(*this);
    m_payOrders = std::make_unique<TCPayOrders>(*this);
    AttachPeriodAnswers();
    AttachJournalRules(taDenik);
    AttachPZRules();
    AttachOtherRules();
    AttachBankRules();
    // Addresses are passed instead of values because the edit-start designation and the lock flag
    // change with every edit; TItemsDesignation keeps pointers, so the members must live as long
    // as the module.
    FollowItemsDesignation(taBanka, taBankaP, &BankaEditStartRada, &BankaEditStartCislo, &m_bankHeaderLockedByItem);
    // Each agenda's rules in one place; no agenda registers on another's tables.
    for (TCAgendaRules* agenda :
         std::initializer_list<TCAgendaRules*>{m_cashBook.get(), m_internalDocs.get(), m_payOrders.get()})
        agenda->AttachRules();
    // taPZZ and taDenikZO are not in this list, so this loop gives them no text handlers. A new
    // table with fields typed into by the user has to be added here as well as in SetUpComponents.
    for (TFTable* t : {&taPokladna, &taPokladnaSD, &taBanka, &taBankaP, &taIntDokl, &taIntDoklSD, &taPrevPrik,
                       &taPrevPrikP, &taPZ, &taUzavOp, &taPSSaldo, &taDenik}) {
        // BindTextHandlers walks the fields of the dataset, so it is bound to the opening of the
        // table and not called during construction, when the tables are still closed.
        data::Rules(*t).On(data::TRecordEvent::AfterOpen, [](TDataSet& ds) { BindTextHandlers(ds); });
    }
    // Called from this constructor, where virtual calls already resolve to the overrides of TdmC;
    // during the base constructor they would not reach them.
    Create();
    m_intDoklNotify = std::make_unique<data::TNotifyEvents>(dsIntDokl);
    m_intDoklSDNotify = std::make_unique<data::TNotifyEvents>(dsIntDoklSD);
    m_denikNotify = std::make_unique<data::TNotifyEvents>(dsDenik);
    m_uzavOpNotify = std::make_unique<data::TNotifyEvents>(dsUzavOp);
    // A further module constructed while one is registered leaves the global on the first.
    if (!dmC)
        dmC = this;
    InstallInvoiceJournal(*this, true);
}

TdmC::~TdmC()
{
    // The global is cleared before the tables close, so code that runs during the closing and asks
    // for dmC finds null and not a module half taken down.
    if (dmC == this)
        dmC = nullptr;
    InstallInvoiceJournal(*this, false);
    // The call belongs here: once the derived part is gone, the base destructor can no longer
    // reach this override or the tables.
    CloseData();
    // The notifiers were built on the data sources, so they are released while those sources still
    // exist.
    m_intDoklNotify.reset();
    m_intDoklSDNotify.reset();
    m_denikNotify.reset();
    m_uzavOpNotify.reset();
}

void TdmC::SetUpComponents()
{
    struct Def {
        TFTable* table;
        dataset::TDataSource* source;
        const char* component;
        const char* tableName;
    };
    // One row describes one table, and the loop below applies all of its steps alike. The pointers
    // lead to members of the module, so the registrations made from them hold only for the
    // module's lifetime.
    const Def defs[] = {
        {&taPokladna, &dsPokladna, "taPokladna", "CPOKL.DB"},
        {&taPokladnaSD, &dsPokladnaSD, "taPokladnaSD", "CPOKLSD.DB"},
        {&taBanka, &dsBanka, "taBanka", "CBANKA.DB"},
        {&taBankaP, &dsBankaP, "taBankaP", "CBANKAP.DB"},
        {&taIntDokl, &dsIntDokl, "taIntDokl", "CINTDOKL.DB"},
        {&taIntDoklSD, &dsIntDoklSD, "taIntDoklSD", "CINTDOKLSD.DB"},
        {&taPrevPrik, &dsPrevPrik, "taPrevPrik", "CPREPR.DB"},
        {&taPrevPrikP, &dsPrevPrikP, "taPrevPrikP", "CPREPRP.DB"},
        {&taPZ, &dsPZ, "taPZ", "CPZ.DB"},
        {&taPZZ, &dsPZZ, "taPZZ", "CPZZ.DB"},
        {&taUzavOp, &dsUzavOp, "taUzavOp", "CUZAVOP.DB"},
        {&taPSSaldo, &dsPSSaldo, "taPSSaldo", "CPSSALDO.DB"},
        {&taDenik, &dsDenik, "taDenik", "CDENIK.DB"},
        {&taDenikZO, &dsDenikZO, "taDenikZO", "CDENIKZO.DB"},
    };
    for (const Def& d : defs) {
        d.table->SetName(QString::fromUtf8(d.component));
        d.table->SetTableName(QString::fromUtf8(d.tableName));
        d.source->SetDataSet(d.table);
        RegisterDataSet(d.table, data::TModuleDb::Shared);
        RegisterDataSource(d.source);
    }
    // Every change of a document, of its items or of the journal needs the
    // rights of its agenda.
    for (const TCAgenda& agenda : DocumentAgendas())
        for (TFTable TdmC::*table : agenda.Tables)
            SetAccessEntity(this->*table, agenda.Def.Entity);
    // The opening subledger balances are guarded by the right to change the company settings and
    // not by an agenda of their own. The refusal text comes from a function, so it is composed
    // when it is needed and not at construction.
    SetAccessRight(taPSSaldo, data::EntityNastaveniFirmy, data::RightZmenit, [] {
        return u"Nemáte přístupové oprávnění pro změnu nastavení %1."_s.arg(data::SubjectNounByCase(2));
    });
    // The closing and opening journal is written by the data closing only.
    SetAccessRight(taDenikZO, data::EntityUzaverkaDat, data::RightPouzit);
    taPZ.AddCalcField(u"CaKUhrade"_s, dataset::TFieldType::ftFloat);
    taPZ.AddCalcField(u"CaVyrovnano"_s, dataset::TFieldType::ftFloat);
    taPZ.AddCalcField(u"CaStavUhrad"_s, dataset::TFieldType::ftString, 80);
    AddDisplayFields(taPZ, {u"CaOznDPHz"_s, u"CaOznDphs"_s, u"CaOznDPH0"_s, u"CaCelkemV"_s, u"CaVyrovnanoVlastni"_s,
                            u"CaKUhradeVlastni"_s, u"CaFirmaNazev"_s, u"CaNazevDruhu"_s, u"CaNazevTypuDokladu"_s,
                            u"CaNazevTypuPZ"_s, u"CaNazevTypuDPH"_s, u"CaZpusUctNazev"_s, u"CaUctovanoNazev"_s,
                            u"CaKurzMnTxt"_s, u"CaKurzTxt"_s, u"CaDatumUskutDPH"_s});
    // These headers have items that stay under the stored designation while the header is being
    // edited; the added calculated fields carry that designation for the items to follow.
    for (TFTable* header : {&taBanka, &taIntDokl, &taPrevPrik})
        AddItemsDesignationFields(*header);
    taDenik.AddCalcField(u"CaRozuctovani"_s, dataset::TFieldType::ftString, 15);
    taDenik.AddCalcField(u"CaSmerPlatbyNazev"_s, dataset::TFieldType::ftString, 8);
    taDenik.AddCalcField(u"CaCastkaObrat"_s, dataset::TFieldType::ftFloat);
    taDenik.AddCalcField(u"CaCastkaPS"_s, dataset::TFieldType::ftFloat);
    AddDisplayFields(taDenik, {u"CaFirmaNazev"_s, u"CaNazevDruhu"_s, u"CaNazevAgendy"_s, u"CaNazevSloupce"_s,
                               u"CaStrediskoNazev"_s, u"CaVykonNazev"_s, u"CaZakazkaNazev"_s});
}

void TdmC::AttachPeriodAnswers()
{
    // Inside when each of the dates is (an empty date counts as inside, and
    // so does every date while the ledger's period check is off).
    const auto byDates = [](TFTable& table, const QStringList& dates) {
        // The handler only ever turns isIn to false, so it relies on the caller passing true in.
        // The date list is captured by copy because the handler outlives this function.
        table.OnIsInDTInterval = [dates](TFTable& t, bool& isIn) {
            if (!ledger::dmL)
                return;
            // One date outside the period is enough. An internal document with KdyUcPripad inside
            // and KdyVystaveno outside is answered as outside.
            for (const QString& date : dates)
                if (!ledger::dmL->IsDateFieldInZpracovavaneObdobi(t.FindField(date))) {
                    isIn = false;
                    return;
                }
        };
    };
    byDates(taUzavOp, {u"KdyUcPripad"_s});
    byDates(taPSSaldo, {u"KdyUcPripad"_s});
    byDates(taPokladna, {u"KdyUcPripad"_s});
    byDates(taBanka, {u"KdyVystaveno"_s});
    byDates(taBankaP, {u"KdyUcPripad"_s});
    byDates(taIntDokl, {u"KdyUcPripad"_s, u"KdyVystaveno"_s});
    byDates(taPrevPrik, {u"Datum"_s});
    // A receivable or payable whose paid amounts another table's save
    // updates counts as inside: a payment in the period settles a record
    // of an earlier one.
    byDates(taPZ, {u"KdyVystaveno"_s, u"KdyUcPripad"_s});
    // Wraps the handler set just above: the capture copies the old one before the assignment
    // replaces it. Swapping these two statements would lose either the date check or the exception
    // for master sum updates.
    taPZ.OnIsInDTInterval = [inDates = taPZ.OnIsInDTInterval](TFTable& t, bool& isIn) {
        // While such an update runs isIn is left as it came in, which means inside.
        if (data::MasterSumUpdateIdle())
            inDates(t, isIn);
    };
    // An item of a payment order lies where its order does: the order the
    // header table is on when it is the item's, else the stored one.
    taPrevPrikP.OnIsInDTInterval = [this](TFTable& item, bool& isIn) {
        const QString rada = item.FieldByName(u"DoklRada"_s)->AsString();
        const QString cislo = item.FieldByName(u"DoklCislo"_s)->AsString();
        // Series and number must both match, since the header table may stand on another order
        // than the item being checked, for instance when items are read without their link.
        if (taPrevPrik.Active() && !taPrevPrik.IsEmpty() && taPrevPrik.FieldByName(u"DoklRada"_s)->AsString() == rada &&
            taPrevPrik.FieldByName(u"DoklCislo"_s)->AsString() == cislo) {
            // The answer comes from the header's own handler, which judges Datum of the row the
            // table is on, without a query.
            isIn = taPrevPrik.IsInDTInterval();
            return;
        }
        // SharedDb raises when no data are open, so this test comes first; a period question then
        // leaves isIn unchanged and does not fail.
        if (!ledger::dmL || !IsFirmaOpen())
            return;
        db::Database& database = SharedDb();
        SqlBuilder q;
        q.raw(u"select "_s).ident(u"Datum"_s).raw(u" from "_s).ident(database.requireTable(u"CPREPR.DB"_s));
        q.raw(u" where "_s).append(SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s}, {rada, cislo}));
        db::Statement st = database.prepare(q);
        // No order stored, or one without its date (older data keep the
        // zero date): inside.
        const QDate date = st.next() && !st.isNull(0) ? st.date(0) : QDate();
        // The tests run from left to right, so the ledger is asked only about a real date. A Datum
        // of 30 December 1899, the zero of the date type, is inside at once; passed on to the
        // ledger it would be judged as a day in 1899.
        isIn = !date.isValid() || date <= QDate(1899, 12, 30) || ledger::dmL->IsDateInZpracovavaneObdobi(date);
    };
}

bool TdmC::IsRecordInPeriod(TDataSet& ds)
{
    auto* table = dynamic_cast<TFTable*>(&ds);
    return !table || table->IsInDTInterval();
}

void TdmC::HookTables()
{
    // The base hooks come first; the handlers below are then added for four tables whose records
    // carry a document number of their own.
    TdmAbsS::HookTables();
    // A number another station stored first: the question, and the next
    // number on Yes; the journal's other key violations get the general list.
    const auto journalCaption = []() { return ledger::dmL ? ledger::dmL->JournalCaption() : QString(); };
    // The caption is fetched inside the handler, because it comes from the ledger module, which
    // may be null or hold another company by the time a store fails.
    data::Rules(taDenik).OnWriteError(
        data::TSaveOp::Post, [journalCaption](TDataSet& ds, const std::exception& e, dataset::TDataAction& action) {
            OfferNextNumberOnKeyViolation(ds, e, action, journalCaption(), u"Doklad"_s, u"DoklRada"_s, u"DoklCislo"_s);
        });
    data::Rules(taUzavOp).OnWriteError(data::TSaveOp::Post,
                                       [](TDataSet& ds, const std::exception& e, dataset::TDataAction& action) {
                                           OfferNextNumberOnKeyViolation(ds, e, action, u"Uzávěrkové operace"_s,
                                                                         u"Doklad"_s, u"DoklRada"_s, u"DoklCislo"_s);
                                       });
    data::Rules(taPSSaldo).OnWriteError(
        data::TSaveOp::Post, [](TDataSet& ds, const std::exception& e, dataset::TDataAction& action) {
            OfferNextNumberOnKeyViolation(ds, e, action, u"Počáteční stavy saldokonta"_s, u"Doklad"_s, u"DoklRada"_s,
                                          u"DoklCislo"_s);
        });
    // Receivables and payables keep their designation in DokladS, DoklSRada and DoklSCislo, so the
    // general names used for the three tables above would address the wrong fields here.
    data::Rules(taPZ).OnWriteError(
        data::TSaveOp::Post, [](TDataSet& ds, const std::exception& e, dataset::TDataAction& action) {
            OfferNextNumberOnKeyViolation(ds, e, action, ledger::dmL ? ledger::dmL->PZCaption() : QString(),
                                          u"DokladS"_s, u"DoklSRada"_s, u"DoklSCislo"_s);
        });
}

// taDenik comes after the twelve document tables, and IsFirmaOpen tests taDenik; while those
// twelve are being opened for the first time it therefore still answers false.
void TdmC::OpenTables()
{
    for (TFTable* t : {&taPokladna, &taPokladnaSD, &taBanka, &taBankaP, &taIntDokl, &taIntDoklSD, &taPrevPrik,
                       &taPrevPrikP, &taPZ, &taPZZ, &taUzavOp, &taPSSaldo, &taDenik, &taDenikZO})
        OpenTable(*t);
}

// Closes each active dataset itself before handing over to the base. Closed ones are skipped, so a
// second call, such as the one from the destructor, finds nothing left to do in the loop.
void TdmC::CloseData()
{
    for (TDataSet* ds : DataSets()) {
        if (!ds->Active())
            continue;
        // An edit or insert under way is discarded before the close, so closing the company never
        // stores a half-filled record.
        ds->Cancel();
        ds->Close();
    }
    TdmAbsS::CloseData();
}

// Needs both sides: the journal table open here and a company open in the ledger. With a null
// ledger pointer the answer is false.
bool TdmC::IsFirmaOpen() const { return taDenik.Active() && ledger::dmL && ledger::dmL->IsFirmaOpen(); }

// For callers that cannot go on without data: a null or closed database raises an error with a
// message for the user. Callers that can live without one test dbS themselves, as
// PZDirectionAndCurrencyFrom does.
db::Database& TdmC::SharedDb() const
{
    db::Database* database = dbS();
    if (!database || !database->isOpen())
        throw dataset::EDatabaseError(u"Data účetních dokladů nejsou otevřena (není otevřena žádná firma)."_s);
    return *database;
}

// --- flags ---------------------------------------------------------------------------------

TdmC::TQuietScope::TQuietScope(TdmC& module)
    : m_module(module), m_interactive(module.Interactive), m_ask(module.AskOnFieldChange)
{
    // The initialiser list has already saved both flags at this point; clearing them earlier would
    // save false and leave the module quiet for good.
    module.Interactive = false;
    module.AskOnFieldChange = false;
}

TdmC::TQuietScope::~TQuietScope()
{
    // The saved values go back, not true. With two scopes nested, the inner one saved false and
    // restores false, and questions return only when the outer one ends.
    m_module.Interactive = m_interactive;
    m_module.AskOnFieldChange = m_ask;
}

TdmC::TSkipPaidScope::TSkipPaidScope(TdmC& module) : m_module(module), m_previous(module.m_skipPaidDocuments)
{
    // While the flag is set ComputeJournalLineAmounts looks up no paid document, even for a line
    // marked as a payment.
    module.m_skipPaidDocuments = true;
}

TdmC::TSkipPaidScope::~TSkipPaidScope() { m_module.m_skipPaidDocuments = m_previous; }

// --- settings -------------------------------------------------------------------------------

TJournalSettings TdmC::JournalSettings() const
{
    TJournalSettings s;
    const ledger::TdmL* l = ledger::dmL;
    if (!l)
        return s;
    // Double entry is tested first and single entry is what remains when neither question is
    // answered yes.
    s.Books = l->IsDoubleEntry() ? TJournalSettings::TBooks::DoubleEntry
              : l->IsHousehold() ? TJournalSettings::TBooks::Household
                                 : TJournalSettings::TBooks::SingleEntry;
    // The VAT payer is a property of the open company itself.
    if (const auto* firma = dynamic_cast<const data::TBoFirma*>(data::CurrentFirma()))
        s.PlatDPH = firma->PlatDPH();
    s.DruhPS = l->FirmaString(u"DruhPS"_s);
    s.SledovaneOd = l->FirmaDate(u"SledovaneObdobiOd"_s);
    s.SledovaneDo = l->FirmaDate(u"SledovaneObdobiDo"_s);
    s.Mena = l->FirmaString(u"Mena"_s);
    return s;
}

TTurnoverCaptions TdmC::Captions() const
{
    // Without a ledger module the captions stay as TTurnoverCaptions initialises them, so callers
    // need no null test.
    TTurnoverCaptions c;
    if (ledger::dmL) {
        c.Columns = ledger::dmL->ColumnsCaption();
        c.PZ = ledger::dmL->PZCaption();
        c.Kinds = ledger::dmL->KindsCaption();
    }
    return c;
}

bool TdmC::GetPZDirectionAndCurrency(const QString& doklSRada, const QString& doklSCislo, QString& smerPlatby,
                                     QString& mena)
{
    return PZDirectionAndCurrencyFrom({u"CPZZ.DB"_s, u"CPZ.DB"_s}, doklSRada, doklSCislo, smerPlatby, mena);
}

bool TdmC::PZZDirectionAndCurrency(const QString& doklSRada, const QString& doklSCislo, QString& smerPlatby,
                                   QString& mena)
{
    return PZDirectionAndCurrencyFrom({u"CPZZ.DB"_s}, doklSRada, doklSCislo, smerPlatby, mena);
}

// Asks the given tables one after another for the row with this series and number and takes both
// values from the first that has one. The order of the list is therefore the priority: CPZZ before
// CPZ means the work table wins when both hold the document.
bool TdmC::PZDirectionAndCurrencyFrom(std::initializer_list<QString> tables, const QString& doklSRada,
                                      const QString& doklSCislo, QString& smerPlatby, QString& mena)
{
    // Cleared before anything can return, so an answer of false never leaves the values of an
    // earlier document in the caller's variables.
    smerPlatby.clear();
    mena.clear();
    db::Database* database = dbS();
    if (!database || !database->isOpen())
        return false;
    // The condition is the same for each table, so it is built once and appended to every query.
    const SqlBuilder key = SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {doklSRada, doklSCislo});
    for (const QString& table : tables) {
        SqlBuilder q;
        q.raw(u"select "_s).identList({u"SmerPlatby"_s, u"Mena"_s}).raw(u" from "_s);
        q.ident(database->requireTable(table)).raw(u" where "_s).append(key);
        db::Statement st = database->prepare(q);
        // Finding the row decides, not its content: a CPZZ row with an empty direction or currency
        // still ends the search and CPZ is not read.
        if (st.next()) {
            smerPlatby = st.text(0);
            mena = st.text(1);
            return true;
        }
    }
    return false;
}

// Gathers what the calculation needs and leaves the arithmetic to the free function. For a line
// that is no payment, or while paid documents are skipped, the paid document keeps its default
// state and no query runs.
TJournalLineAmounts TdmC::ComputeJournalLineAmounts(const TJournalLine& line)
{
    TPaidDocument paid;
    // A bank items batch posts the item whose paid document it has just
    // read (the batch writes no direction or currency).
    if (line.Uhrada && !m_skipPaidDocuments)
        paid.Found =
            m_bankItemsBatch
                ? PaidDocDirectionAndCurrency(taBankaP, line.DoklSRada, line.DoklSCislo, paid.SmerPlatby, paid.Mena)
                : GetPZDirectionAndCurrency(line.DoklSRada, line.DoklSCislo, paid.SmerPlatby, paid.Mena);
    // The namespace is required: inside the class the plain name would find this member function
    // and not the free one.
    return documents::ComputeJournalLineAmounts(line, JournalSettings(), paid);
}

// --- text entry -------------------------------------------------------------------------------

void TdmC::DatumSetText(TField& field, const QString& text)
{
    field.SetValue(DateEntryToVariant(text, QDate::currentDate()));
}

void TdmC::UpCaseText(TField& field, const QString& text) { field.SetValue(text.toUpper()); }

void TdmC::FloatSetText(TField& field, const QString& text) { field.SetValue(ledger::ParseAmountToVariant(text)); }

// Runs after each opening of a table and picks the handler by field type, and for strings by field
// name as well.
void TdmC::BindTextHandlers(TDataSet& ds)
{
    using dataset::TFieldType;
    static const QStringList codes{u"Agenda"_s,         u"Druh"_s,    u"SmerPlatby"_s, u"TypDPH"_s,
                                   u"ZpusobUctovani"_s, u"Sloupec"_s, u"TypUzavOp"_s,  u"KodProPriznani"_s};
    for (int i = 0; i < ds.FieldCount(); ++i) {
        TField* field = ds.Fields(i);
        // Calculated fields take no typed text, and a field that already has a handler keeps it,
        // so a special handler set earlier survives and repeated openings change nothing.
        if (field->FieldKind() != dataset::TFieldKind::fkData || field->OnSetText)
            continue;
        // Amount fields round to hundredths, which would spoil an exchange rate: 24.567 would be
        // kept as 24.57. Float fields whose names begin with Kurz are therefore left without a
        // handler.
        const TFieldType type = field->DataType();
        if (type == TFieldType::ftDate)
            field->OnSetText = DatumSetText;
        else if ((type == TFieldType::ftFloat || type == TFieldType::ftCurrency) &&
                 !field->FieldName().startsWith(u"Kurz"_s))
            field->OnSetText = FloatSetText;
        else if (type == TFieldType::ftString && codes.contains(field->FieldName()))
            field->OnSetText = UpCaseText;
    }
}

// --- misc -------------------------------------------------------------------------------------

dataset::TRefusal TdmC::UnsavedDependenciesRefusal()
{
    QString names;
    // The ledger's registers are looked through only when the module exists, while taPZ belongs to
    // this module and is looked at in either case.
    if (ledger::dmL)
        for (TFTable* t : ledger::dmL->Tables())
            data::CollectEditingTable(*t, names);
    data::CollectEditingTable(taPZ, names);
    // An empty refusal means nothing stands in the way; HasUnsavedDependencies tests it as a
    // condition.
    if (names.isEmpty())
        return {};
    return dataset::TRefusal(
        kRefusalUnsavedDependencies,
        u"Požadovanou operaci nelze provést, protože potřebné seznamy nebo agendy [%1] obsahují rozpracované "
        "a neuložené záznamy. Uložte rozpracované záznamy a pak zopakujte požadovanou operaci znovu."_s.arg(names));
}

// Shares the test with UnsavedDependenciesRefusal but reports by a message box and a plain answer.
// Inside a save's unit use the refusal itself, so that no box waits for the user while the unit is
// open.
bool TdmC::HasUnsavedDependencies()
{
    const dataset::TRefusal refusal = UnsavedDependenciesRefusal();
    if (!refusal)
        return false;
    MsgBoxError(QString(), refusal.Message());
    return true;
}

dataset::TRefusal TdmC::JournalBusyRefusal() const
{
    // A table in dsSetKey counts as busy too, although no record is being changed: its buffer
    // holds a search key at that moment. Browsing and closed states give no refusal.
    const auto state = taDenik.State();
    if (state != dataset::TDataSetState::dsEdit && state != dataset::TDataSetState::dsInsert &&
        state != dataset::TDataSetState::dsSetKey)
        return {};
    return dataset::TRefusal(kRefusalJournalBusy, payments::kJournalBusy);
}

void TdmC::AdvanceSeriesOfStored(TDataSet& ds, const QString& radaField, const QString& cisloField)
{
    if (!ledger::dmL)
        return;
    // The result is turned into an exception on the spot; if it were dropped, the document would
    // be stored while its series still offered the number just used.
    ledger::dmL
        ->AdvanceNextDocumentNumber(ds.FieldByName(radaField)->AsString(), ds.FieldByName(cisloField)->AsString())
        .RaiseIfRefused();
}

}  // namespace pelorn::documents
