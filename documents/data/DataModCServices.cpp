// Services of the documents module other modules and the windows call:
// an internal document made from another module's data, the pairing mark
// of a payment, and the renumbering of cash and internal documents. Each
// is one unit of work: a failure leaves the data as they were.
#include "documents/data/DataModC.h"
#include "documents/data/QCPaymentRules.h"

#include "data/DataModUtils.h"
#include "data/QDataGlobals.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "foundation/FStrUtils.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/ErrorBoundary.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <algorithm>
#include <utility>

namespace pelorn::documents {

using dataset::TDataSetState;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// One hook for the whole program, not one for each module object. It is called at the end of a
// successful renumbering; while it is empty, the protocol goes nowhere and just the count is
// shown.
TdmC::TProtocolHook s_protocolHook;

// Selects the constant 1, so a found row cannot give null and a null result means that no row
// matched.
bool Exists(db::Database& database, const QString& table, const QString& field, const QString& value)
{
    SqlBuilder q;
    q.raw(u"select 1 from "_s).ident(database.requireTable(table)).raw(u" where "_s);
    q.append(SqlBuilder::equals({field}, {value}));
    return !database.scalar(q).isNull();
}

}  // namespace

void TdmC::SetProtocolHook(TProtocolHook hook) { s_protocolHook = std::move(hook); }

// The two lists run in parallel: a value belongs to the column at the same position, so a new
// column has to be put in the same place in both. The base part has 31 entries and the optional
// ones are appended in pairs at the end. The previous content of both lists is replaced.
void TdmC::InternalDocumentRow(const TInternalDocumentData& d, const QString& cislo, const QString& mena,
                               QStringList& fields, QVariantList& values, const QDateTime& stamp)
{
    // Goes into both ZpusobUctovani and Uctovano: A when the document is posted automatically, N
    // when it is not.
    const QString mode = d.PostAutomatically ? u"A"_s : u"N"_s;
    fields = {u"DoklRada"_s,       u"DoklCislo"_s,     u"Doklad"_s,       u"DokladS"_s,      u"DoklSRada"_s,
              u"DoklSCislo"_s,     u"TypDokladuS"_s,   u"ParZnak"_s,      u"KdyVystaveno"_s, u"KdyUcPripad"_s,
              u"Druh"_s,           u"SmerPlatby"_s,    u"Firma"_s,        u"UcetMD"_s,       u"UcetD"_s,
              u"Castka"_s,         u"CastkaVlastni"_s, u"Mena"_s,         u"Kurz"_s,         u"KurzMn"_s,
              u"Text"_s,           u"Poznamka"_s,      u"Stredisko"_s,    u"Vykon"_s,        u"Zakazka"_s,
              u"ZpusobUctovani"_s, u"Uctovano"_s,      u"ZpracovatDPH"_s, u"SlozenyDokl"_s,  u"PocetPolozek"_s,
              u"Zmeneno"_s};
    // The issue date and the date of the accounting case are the same here, and so are the two
    // amounts, because the rate is written as 1 for 1 unit.
    values = {d.Rada,
              cislo,
              d.Rada + cislo,
              d.DoklSCislo.isEmpty() ? QString() : d.DoklSRada + d.DoklSCislo,
              d.DoklSRada,
              d.DoklSCislo,
              d.TypDokladuS,
              d.ParZnak,
              d.Date,
              d.Date,
              d.Druh,
              d.SmerPlatby,
              d.Firma,
              d.UcetMD,
              d.UcetD,
              d.Amount,
              d.Amount,
              mena,
              1.0,
              1,
              d.Text,
              d.Poznamka,
              d.Stredisko,
              d.Vykon,
              d.Zakazka,
              mode,
              mode,
              d.ZpracovatDPH,
              false,
              0,
              stamp.isValid() ? stamp : QDateTime::currentDateTime()};
    // Without VAT processing these nine columns are left out of the insert altogether and not
    // written as zeros.
    if (d.ZpracovatDPH) {
        fields << u"ZaklDPHz"_s << u"DPHz"_s << u"ZaklDPHs"_s << u"DPHs"_s << u"BezDane"_s << u"DatumDPH"_s
               << u"TypDPH"_s << u"ESazbaDPHz"_s << u"ESazbaDPHs"_s;
        values << d.ZaklDPHz << d.DPHz << d.ZaklDPHs << d.DPHs << d.BezDane << d.DatumDPH << d.TypDPH << d.ESazbaDPHz
               << d.ESazbaDPHs;
    }
    // Replaces the way of posting alone. Uctovano keeps the A or N from above, since that follows
    // from what CreateInternalDocument really does with the journal.
    if (!d.ZpusobUctovani.isEmpty())
        values[fields.indexOf(u"ZpusobUctovani"_s)] = d.ZpusobUctovani;
    if (!d.VarSym.isEmpty()) {
        fields << u"VarSym"_s;
        values << d.VarSym;
    }
    // Zero stands for no UID, and the column is then left out of the insert, as VarSym is when
    // empty.
    if (d.UID != 0) {
        fields << u"UID"_s;
        values << d.UID;
    }
}

bool TdmC::TInternalDocumentLookup::Exists(const QString& table, const QString& field, const QString& value)
{
    // The namespace has to be named: a plain Exists would find this very method, which hides the
    // function above.
    return documents::Exists(m_module.SharedDb(), table, field, value);
}

// Tells three cases apart for CheckInternalDocument: -1 when the account is not in the chart, 0
// when it has no analytic accounts or the count is null, and otherwise the count itself.
int TdmC::TInternalDocumentLookup::PocetAU(const QString& ucet)
{
    db::Database& database = m_module.SharedDb();
    SqlBuilder q;
    q.raw(u"select "_s).ident(u"PocetAU"_s).raw(u" from "_s).ident(database.requireTable(u"LROZVRH.DB"_s));
    q.raw(u" where "_s).append(SqlBuilder::equals({u"Ucet"_s}, {ucet}));
    db::Statement st = database.prepare(q);
    return !st.next() ? -1 : st.isNull(0) ? 0 : int(st.integer(0));
}

// Stops at the first rule that fails and puts its text into message; on success message is left
// untouched. The firm has to be open already, because the ledger module is used without a test.
bool TdmC::CheckInternalDocument(const TInternalDocumentData& d, TInternalDocumentLookup& lookup, QString& message)
{
    ledger::TdmL& l = *ledger::dmL;
    if (!lookup.Exists(u"LDOKLADY.DB"_s, u"Rada"_s, d.Rada)) {
        message = u"Neexistující dokladová řada %1 pro zaúčtování"_s.arg(d.Rada);
        return false;
    }
    if (!l.IsDateInZpracovavaneObdobi(d.Date)) {
        message = u"Datum %1 je mimo zpracovávané období"_s.arg(d.Date.toString(u"d.M.yyyy"_s));
        return false;
    }
    // The kind may be left empty; just a filled one has to exist.
    if (!d.Druh.isEmpty() && !lookup.Exists(u"LDRUHY.DB"_s, u"Druh"_s, d.Druh)) {
        message = u"Neexistující druh %1"_s.arg(d.Druh);
        return false;
    }
    if (l.IsDoubleEntry()) {
        for (const QString& ucet : {d.UcetMD, d.UcetD}) {
            // Both accounts are required. An empty one counts as missing without asking the
            // database, and gets the same message with nothing in place of the number.
            const int pocetAU = ucet.isEmpty() ? -1 : lookup.PocetAU(ucet);
            if (pocetAU < 0) {
                message = u"Neexistující nebo nezadaný účet %1"_s.arg(ucet);
                return false;
            }
            // An account with three analytic accounts below it is refused, one with none passes:
            // the posting has to name the most detailed account.
            if (pocetAU != 0) {
                message =
                    u"Použitý syntetický účet %1 bez analytiky. U účtů, které mají v účtovém rozvrhu "
                    "analytické účty, použijte analytický účet."_s.arg(ucet);
                return false;
            }
        }
    }
    // Centre, activity and job order are optional, so just the filled ones are looked up. The row
    // order decides which message comes first when several are wrong.
    const struct {
        QString value, table, field, text;
    } registers[] = {{d.Stredisko, u"LSTRED.DB"_s, u"Stredisko"_s, u"Neexistující středisko %1"_s},
                     {d.Vykon, u"LVYKONY.DB"_s, u"Vykon"_s, u"Neexistující výkon %1"_s},
                     {d.Zakazka, u"LZAKAZKY.DB"_s, u"Zakazka"_s, u"Neexistující zakázka %1"_s}};
    for (const auto& r : registers)
        if (!r.value.isEmpty() && !lookup.Exists(r.table, r.field, r.value)) {
            message = r.text.arg(r.value);
            return false;
        }
    // A record being edited in the journal blocks the creation, even of a document that would not
    // be posted.
    if (taDenik.Active() && taDenik.State() != TDataSetState::dsBrowse) {
        message =
            u"Není povoleno provádět změny, protože v deníku je rozpracovaný a neuložený záznam. Uložte "
            "nejprve rozpracovaný záznam v deníku."_s;
        return false;
    }
    return true;
}

// Fills in what both kinds of bookkeeping share. The accounts, or the column, and the VAT are left
// to CreateInternalDocument, which knows which kind applies.
TJournalPosting TdmC::InternalDocumentPosting(const TInternalDocumentData& d, const QString& cislo)
{
    TJournalPosting p;
    // The old and the new designation are equal because the document is new and has no earlier
    // number whose journal lines would have to be replaced.
    p.OldDoklRada = p.DoklRada = d.Rada;
    p.OldDoklCislo = p.DoklCislo = cislo;
    p.KdyUcPripad = d.Date;
    p.Agenda = u"ID"_s;
    p.Doklad = d.Rada + cislo;
    p.DokladS = d.DoklSCislo.isEmpty() ? QString() : d.DoklSRada + d.DoklSCislo;
    p.TypDokladuS = d.TypDokladuS;
    p.DoklSRada = d.DoklSRada;
    p.DoklSCislo = d.DoklSCislo;
    p.ParZnak = d.ParZnak;
    p.Text = d.Text;
    p.Druh = d.Druh;
    p.SmerPlatby = d.SmerPlatby;
    p.Firma = d.Firma;
    p.Stredisko = d.Stredisko;
    p.Vykon = d.Vykon;
    p.Zakazka = d.Zakazka;
    p.Poznamka = d.Poznamka;
    p.Celkem = d.Amount;
    return p;
}

// On success both message and doklad hold the new designation; on failure message holds the reason
// and doklad is empty. Failures inside, database errors included, come back as false with a text
// and not as an exception.
bool TdmC::CreateInternalDocument(const TInternalDocumentData& d, QString& message, QString& doklad)
{
    message.clear();
    doklad.clear();
    if (!IsFirmaOpen()) {
        message = u"Data účetních dokladů nejsou otevřena (není otevřena žádná firma)."_s;
        return false;
    }
    ledger::TdmL& l = *ledger::dmL;
    try {
        db::Database& database = SharedDb();
        TInternalDocumentLookup lookup(*this);
        // Checked before the unit is opened, so a refused document takes no number and leaves
        // nothing to undo.
        if (!CheckInternalDocument(d, lookup, message))
            return false;
        // The document, its posting and the series' next number in one unit.
        TJournalUnit unit(*this);
        const QString table = database.requireTable(u"CINTDOKL.DB"_s);
        // Read with the series held for the unit: another station
        // numbering in it waits and then sees this document.
        QString cislo = ledger::dmL->LockNextDocumentNumber(d.Rada);
        // A series with no next number starts at 1.
        if (cislo.isEmpty())
            cislo = u"1"_s;
        // The remembered next number may already be in use, for example after a manual entry. With
        // 15 offered and both 15 and 16 stored, the loop settles on 17.
        while (!database
                    .scalar(SqlBuilder()
                                .raw(u"select 1 from "_s)
                                .ident(table)
                                .raw(u" where "_s)
                                .append(SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s}, {d.Rada, cislo})))
                    .isNull())
            cislo = IncAlphaNum(cislo);
        doklad = d.Rada + cislo;
        QStringList fields;
        QVariantList values;
        InternalDocumentRow(d, cislo, l.FirmaString(u"Mena"_s), fields, values);
        database.exec(SqlBuilder::insert(table, fields, values));
        // A document that is not posted automatically is still stored and numbered; it just gets
        // no journal lines here.
        if (d.PostAutomatically) {
            TJournalPosting p = InternalDocumentPosting(d, cislo);
            if (l.IsDoubleEntry()) {
                // Double entry passes both accounts and the two VAT amounts separately, for the
                // VAT lines to be made from them.
                p.UcetMD = d.UcetMD;
                p.UcetD = d.UcetD;
                p.WithVatLines = d.ZpracovatDPH;
                p.TypDPH = d.TypDPH;
                p.DPHz = d.DPHz;
                p.DPHs = d.DPHs;
                PostDocumentToJournal(p);
            } else {
                // The other bookkeeping has a single line: the kind of the document gives the
                // column, and the two VAT amounts are added together into one figure, or 0 without
                // VAT processing.
                p.Sloupec = l.LookupDruhSloupec(d.Druh);
                p.DPH = d.ZpracovatDPH ? l.VatTypeAmountOrZero(d.TypDPH, d.DPHz + d.DPHs) : 0.0;
                PostSingleLineToJournal(p);
            }
        }
        // The series' next number past the one used, in this unit.
        l.AdvanceNextDocumentNumber(d.Rada, cislo).RaiseIfRefused();
        // The last step of the unit. An exception from the insert, the posting or a refused shift
        // of the series leaves the block before this line, so neither the document nor its posting
        // is kept alone.
        unit.Commit();
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
        // The designation was filled in before the insert, so it has to be emptied again: no such
        // document exists.
        doklad.clear();
        return false;
    }
    message = doklad;
    // While a TRefreshDeferral lives, the refresh is just noted as due, so a caller making many
    // documents reloads the tables once and not after each of them.
    if (m_refreshDeferrals > 0)
        m_intDoklRefreshDue = true;
    else
        RefreshInternalDocumentTables();
    return true;
}

// Tables that are closed or being edited are skipped, so an unfinished record is not disturbed.
// The series are reloaded too, because their next number has moved.
void TdmC::RefreshInternalDocumentTables()
{
    if (taIntDokl.Active() && taIntDokl.State() == TDataSetState::dsBrowse)
        taIntDokl.Refresh();
    if (ledger::dmL && ledger::dmL->taDoklRady.Active() && ledger::dmL->taDoklRady.State() == TDataSetState::dsBrowse)
        ledger::dmL->taDoklRady.Refresh();
}

// Deferrals may be nested, hence a counter and not a flag.
TdmC::TRefreshDeferral::TRefreshDeferral(TdmC& module) : m_module(module) { ++m_module.m_refreshDeferrals; }

TdmC::TRefreshDeferral::~TRefreshDeferral()
{
    // With two nested deferrals the inner one takes the counter from 2 to 1 and leaves; the outer
    // one takes it to 0 and does the refreshing.
    if (--m_module.m_refreshDeferrals > 0)
        return;
    // The flag is reset before the refresh begins, so the request is not served twice. The call
    // goes through GuardedCall because an exception leaving a destructor would end the program.
    if (std::exchange(m_module.m_intDoklRefreshDue, false))
        dataset::GuardedCall([this] { m_module.RefreshInternalDocumentTables(); });
    if (std::exchange(m_module.m_coreRefreshDue, false))
        dataset::GuardedCall([this] { m_module.RefreshAfterCore(); });
}

// Writes the mark to the paying record and to its journal lines together. The agenda selects the
// table: P cash documents, ID internal documents, B bank items. Any other agenda gives false
// without a message, a failure gives false with one.
bool TdmC::SetPairingMarkOfPayment(const QString& agenda, const QString& doklad, int klic, const QString& parZnak)
{
    if (!IsFirmaOpen())
        return false;
    QString rada, cislo;
    ledger::dmL->SplitDocumentNumber(doklad, rada, cislo);
    QString table;
    QStringList keyFields{u"DoklRada"_s, u"DoklCislo"_s};
    QVariantList keyValues{rada, cislo};
    if (agenda == u"P"_s) {
        table = u"CPOKL.DB"_s;
    } else if (agenda == u"ID"_s) {
        table = u"CINTDOKL.DB"_s;
    } else if (agenda == u"B"_s) {
        table = u"CBANKAP.DB"_s;
        // A bank statement has many items under one designation, so the item key is needed as
        // well. For the other two agendas klic is ignored.
        keyFields << u"Klic"_s;
        keyValues << klic;
    } else {
        return false;
    }
    db::Database& database = SharedDb();
    const QString stored = database.requireTable(table);
    QString lockKey;
    // The parts are joined by tabs in the order of the key fields, which gives two parts for a
    // cash or internal document and three for a bank item.
    for (const QVariant& v : keyValues)
        lockKey += (lockKey.isEmpty() ? QString() : u"\t"_s) + v.toString();
    db::RecordLocks* locks = database.recordLocks();
    // Stays false when the lock was held before the call, so that the lock of an open editor is
    // not released here.
    bool taken = false;
    try {
        // Another station editing the paying record keeps it as it is.
        if (locks && !locks->holds(stored, lockKey)) {
            db::LockInfo holder;
            if (!locks->tryAcquire(stored, lockKey, &holder))
                throw dataset::EDatabaseError(u"Záznam uzamčen uživatelem %1."_s.arg(holder.user));
            taken = true;
        }
        db::Transaction tx(database);
        database.exec(SqlBuilder::update(stored, {u"ParZnak"_s}, {parZnak}, SqlBuilder::equals(keyFields, keyValues)));
        // The journal is always addressed with three key fields. Lines of cash and internal
        // documents are looked for under key 0, those of a bank item under the key of the item.
        database.exec(SqlBuilder::update(database.requireTable(u"CDENIK.DB"_s), {u"ParZnak"_s}, {parZnak},
                                         SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s},
                                                            {rada, cislo, agenda == u"B"_s ? klic : 0})));
        tx.commit();
    } catch (const std::exception& e) {
        // Released before the message box, which may stay open for long while other stations need
        // the record.
        if (taken)
            locks->release(stored, lockKey);
        MsgBoxError(AgendaName(agenda),
                    u"Párovací znak dokladu %1 se nepodařilo nastavit (%2). Nastavte párovací "
                    "znak ručně."_s.arg(doklad, QString::fromUtf8(e.what())));
        return false;
    }
    if (taken)
        locks->release(stored, lockKey);
    // The mark was written past the open tables, so they are reloaded to show it, except those
    // being edited.
    for (TFTable* t : {&taPokladna, &taIntDokl, &taBankaP, &taDenik})
        if (t->Active() && t->State() == TDataSetState::dsBrowse)
            t->Refresh();
    return true;
}

// Gives the chosen document and those after it in its series a continuous run of numbers beginning
// with doklCislo. Returns how many numbers really changed, and 0 also when the user declines or
// the work fails.
int TdmC::RenumberDocuments(const QString& agenda, const QString& doklRada, const QString& doklCislo,
                            const QDate& fromDate)
{
    if (!IsFirmaOpen())
        return 0;
    // Anything other than P is handled as internal documents.
    const bool cash = agenda == u"P"_s;
    const QString caption = cash ? ledger::dmL->CashCaption() : u"Interní doklady"_s;
    if (HasUnsavedDependencies())
        return 0;
    if (MsgBoxQuestion(caption,
                       u"Budou přečíslovány pouze doklady aktuální dokladové řady %1, a to chronologicky "
                       "od data účetního případu a čísla aktuálního dokladu bez ohledu na zpracovávané "
                       "období. Přečíslování nelze vrátit zpět, proto si nejprve zálohujte data.\r\n\r\n"
                       "Chcete pokračovat?"_s.arg(doklRada)) != IDYES)
        return 0;
    if (MsgBoxQuestion(caption,
                       u"Máte provedenou zálohu dat a opravdu chcete spustit přečíslování dokladů od %1 a "
                       "čísla %2?"_s.arg(fromDate.toString(u"d.M.yyyy"_s), doklCislo)) != IDYES)
        return 0;
    db::Database& database = SharedDb();
    const QString headers = database.requireTable(cash ? u"CPOKL.DB"_s : u"CINTDOKL.DB"_s);
    const QString items = database.requireTable(cash ? u"CPOKLSD.DB"_s : u"CINTDOKLSD.DB"_s);
    const QString denik = database.requireTable(u"CDENIK.DB"_s);
    // The documents from the current one on, by date and number.
    struct TDoc {
        QString Cislo;
        QDate Date;
    };
    std::vector<TDoc> docs;
    {
        // The whole series is read and then ordered in memory, because the order of numbers comes
        // from CompareDocumentNumbers and not from the order of the stored text.
        SqlBuilder q;
        q.raw(u"select "_s).identList({u"DoklCislo"_s, u"KdyUcPripad"_s}).raw(u" from "_s).ident(headers);
        q.raw(u" where "_s).append(SqlBuilder::equals({u"DoklRada"_s}, {doklRada}));
        db::Statement st = database.prepare(q);
        // A null date becomes an invalid QDate, which Qt orders before real dates. With a valid
        // fromDate such documents therefore fall before the start and keep their numbers.
        while (st.next())
            docs.push_back({st.text(0), st.isNull(1) ? QDate() : st.date(1)});
    }
    std::sort(docs.begin(), docs.end(), [](const TDoc& a, const TDoc& b) {
        if (a.Date != b.Date)
            return a.Date < b.Date;
        return ledger::TdmL::CompareDocumentNumbers(a.Cislo, b.Cislo) < 0;
    });
    const auto from = std::find_if(docs.begin(), docs.end(), [&](const TDoc& d) {
        return d.Date > fromDate ||
               (d.Date == fromDate && ledger::TdmL::CompareDocumentNumbers(d.Cislo, doklCislo) >= 0);
    });
    // What comes before the start keeps its number. Starting at 5 March and number 12, a document
    // of 4 March stays, and so does number 11 of 5 March, while number 12 and everything after it
    // is renumbered.
    docs.erase(docs.begin(), from);
    QStringList protocol{u"Protokol o přečíslování dokladů v agendě %1"_s.arg(caption), QString()};
    int count = 0;
    try {
        db::Transaction tx(database);
        // Header, items and journal lines are tied together by series and number, so all three
        // change in one step. Headers and journal lines also store the joined designation, which
        // has to follow the number.
        const auto move = [&](const QString& oldCislo, const QString& newCislo) {
            const SqlBuilder key = SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s}, {doklRada, oldCislo});
            database.exec(
                SqlBuilder::update(headers, {u"DoklCislo"_s, u"Doklad"_s}, {newCislo, doklRada + newCislo}, key));
            database.exec(SqlBuilder::update(items, {u"DoklCislo"_s}, {newCislo}, key));
            database.exec(
                SqlBuilder::update(denik, {u"DoklCislo"_s, u"Doklad"_s}, {newCislo, doklRada + newCislo}, key));
        };
        // Through numbers no document carries, so that no two meet on a key.
        for (size_t i = 0; i < docs.size(); ++i)
            move(docs[i].Cislo, u"~"_s + QString::number(i));
        // The second pass goes in the same order as the first, so the position i in the temporary
        // number still leads to the right document.
        QString cislo = doklCislo;
        for (size_t i = 0; i < docs.size(); ++i) {
            move(u"~"_s + QString::number(i), cislo);
            // Documents stored as 12, 15, 14 in the order of dates become 12, 13, 14: the number
            // moves on with each of them, but just the change from 15 to 13 is written to the
            // protocol and counted.
            if (docs[i].Cislo != cislo) {
                protocol << u"%1%2 -> %1%3"_s.arg(doklRada, docs[i].Cislo, cislo);
                ++count;
            }
            cislo = IncAlphaNum(cislo);
        }
        tx.commit();
    } catch (const std::exception& e) {
        // The transaction was not committed, so the temporary numbers disappear with it. The
        // protocol, which may already list changes, is dropped and not passed to the hook.
        MsgBoxError(caption, QString::fromUtf8(e.what()));
        return 0;
    }
    protocol << QString() << u"Přečíslováno dokladů: %1"_s.arg(count);
    for (TFTable* t : {&taPokladna, &taPokladnaSD, &taIntDokl, &taIntDoklSD, &taDenik})
        if (t->Active() && t->State() == TDataSetState::dsBrowse)
            t->Refresh();
    // Reached after the commit, so the protocol describes numbers that are really stored.
    if (s_protocolHook)
        s_protocolHook(caption, protocol.join(u'\n'));
    MsgBoxInfo(caption, u"Přečíslováno dokladů: %1"_s.arg(count));
    return count;
}

int TdmC::RenumberCashDocs(const QString& doklRada, const QString& doklCislo, const QDate& kdyUcPripad)
{
    return RenumberDocuments(u"P"_s, doklRada, doklCislo, kdyUcPripad);
}

int TdmC::RenumberInternalDocs(const QString& doklRada, const QString& doklCislo, const QDate& fromDate)
{
    return RenumberDocuments(u"ID"_s, doklRada, doklCislo, fromDate);
}

}  // namespace pelorn::documents
