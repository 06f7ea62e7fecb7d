// The journal's own rules: lines changed, split and deleted by hand, with
// the totals they move, the base line of a split document and the posted
// mark of the source document, all in the save's unit of work.
#include "documents/data/DataModC.h"

#include "data/DMasterTotals.h"
#include "data/DRules.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "foundation/FErrors.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "invoicing/data/QSInvoiceHeaders.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/QaLUtils.h"
#include "platform/dataset/SaveUnit.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QDateTime>

#include <algorithm>
#include <utility>

namespace pelorn::documents {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// Guards journal changes made by hand and books what they move. AttachJournalRules ties the
// handlers to a table: questions and checks run before the save's unit; inside it the before step
// keeps the old values, locks the source document and creates m_pendingTurnovers; the after step
// takes that collector, adjusts the base line of a split, flushes the totals, marks the source and
// releases it. Without the collector the after step does nothing. m_denikUserEdit tells a change
// by hand from the program's own writes, which skip these checks and this booking.
TdmC::TJournalWindowHooks s_journalHooks;

const QString kHouseholdWarning =
    u"Změny do peněžního deníku nejsou povoleny, Záznam můžete změnit v prvotní evidenci (hotovost, banka), kterou "
    "otevřete funkcí F7 Prvotní doklad nebo poklepáním na záznam v tabulce."_s;

// An empty text passes, so an empty VarSym is no error. Only the characters 0 to 9 count; digits
// of other scripts do not.
bool IsDigits(const QString& s)
{
    for (const QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

QString JournalCaption() { return ledger::dmL ? ledger::dmL->JournalCaption() : QString(); }

// The sign of a split line against its base line: opposite directions
// count against each other.
int SplitSign(const QString& baseSmer, const QString& smer)
{
    // An unknown direction on either side counts as the same one. A base line P with a split line
    // V gives -1, while P with P, or P with an empty text, gives 1.
    return !baseSmer.isEmpty() && !smer.isEmpty() && baseSmer != smer ? -1 : 1;
}

// Where the posted mark of a journal line's source document lives.
struct TSourceTable {
    // The register name with its .DB ending; LockSourceDocument turns it into the real table
    // before using it.
    QString Table;
    // Runs in parallel with KeyValues, position by position; the two together make the condition
    // for the lock and for the mark.
    QStringList KeyFields;
    QVariantList KeyValues;
};

// Maps a journal line to the one record that carries its posted mark. An agenda that is neither
// listed here nor known to the invoicing module gives no value, and the journal change then goes
// on without a lock or a mark.
std::optional<TSourceTable> SourceTableOf(const QString& agenda, const QString& doklRada, int klic,
                                          const QString& doklCislo)
{
    if (agenda == u"P"_s || agenda == u"ID"_s) {
        // For P and ID the klic decides between the document and its item. Agenda P with klic 0
        // points to CPOKL.DB, with klic 3 to CPOKLSD.DB and the item 3. Agenda B has no such
        // choice and always takes the klic into the key.
        const bool item = klic != 0;
        const QString table = agenda == u"P"_s ? (item ? u"CPOKLSD.DB"_s : u"CPOKL.DB"_s)
                                               : (item ? u"CINTDOKLSD.DB"_s : u"CINTDOKL.DB"_s);
        if (item)
            return TSourceTable{table, {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s}, {doklRada, doklCislo, klic}};
        return TSourceTable{table, {u"DoklRada"_s, u"DoklCislo"_s}, {doklRada, doklCislo}};
    }
    if (agenda == u"B"_s)
        return TSourceTable{u"CBANKAP.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s}, {doklRada, doklCislo, klic}};
    if (agenda == u"PZ"_s)
        return TSourceTable{u"CPZ.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {doklRada, doklCislo}};
    const QString invoices = invoicing::InvoiceHeaderTable(agenda);
    if (!invoices.isEmpty())
        return TSourceTable{invoices, {u"DoklSRada"_s, u"DoklSCislo"_s}, {doklRada, doklCislo}};
    return std::nullopt;
}

}  // namespace

// The hooks live in one variable of the program and are replaced as a whole, so a caller that sets
// one of them must pass the others too.
void TdmC::SetJournalWindowHooks(TJournalWindowHooks hooks) { s_journalHooks = std::move(hooks); }

// An empty refusal means the way is clear. Only the three tables P, B and ID are looked at; other
// agendas, and changes not made by hand, are never refused here. The state tested is that of this
// module's own tables, so it tells of an unsaved record in this program and not at another
// station.
dataset::TRefusal TdmC::SourceDocumentBusyRefusal(const QString& agenda) const
{
    if (!m_denikUserEdit)
        return {};
    const TFTable* table = agenda == u"P"_s    ? &taPokladna
                           : agenda == u"B"_s  ? &taBankaP
                           : agenda == u"ID"_s ? &taIntDokl
                                               : nullptr;
    if (!table || !dataset::IsEditOrInsert(table->State()))
        return {};
    const QString caption = SourceCaption(agenda);
    return dataset::TRefusal(kRefusalSourceDocumentBusy,
                             u"Nelze aktualizovat záznam v prvotní evidenci. V agendě %1 je rozpracovaný a neuložený "
                             "záznam. Uložte nejprve rozpracovaný záznam v agendě %1."_s.arg(caption));
}

QString TdmC::SourceCaption(const QString& agenda) const
{
    if (agenda == u"P"_s)
        return ledger::dmL ? ledger::dmL->CashCaption() : QString();
    if (agenda == u"B"_s)
        return u"Bankovní výpisy"_s;
    if (agenda == u"ID"_s)
        return u"Interní doklady"_s;
    if (agenda == u"PZ"_s)
        return ledger::dmL ? ledger::dmL->PZCaption() : QString();
    return invoicing::InvoiceAgendaCaption(agenda);
}

// Takes the fields that decide which totals a line moves. DPH stays without a value when the field
// is empty, which keeps a line with no VAT amount apart from one with a VAT amount of zero.
TJournalLine TdmC::LineOf(TDataSet& ds) const
{
    TJournalLine l;
    const auto text = [&ds](const QString& name) { return ds.FieldByName(name)->AsString(); };
    l.UcetMD = text(u"UcetMD"_s);
    l.UcetD = text(u"UcetD"_s);
    l.Sloupec = text(u"Sloupec"_s);
    l.Druh = text(u"Druh"_s);
    l.SmerPlatby = text(u"SmerPlatby"_s);
    l.TypDokladuS = text(u"TypDokladuS"_s);
    l.DoklSRada = text(u"DoklSRada"_s);
    l.DoklSCislo = text(u"DoklSCislo"_s);
    l.KdyUcPripad = ds.FieldByName(u"KdyUcPripad"_s)->AsDate();
    l.Uhrada = ds.FieldByName(u"Uhrada"_s)->AsBoolean();
    l.Celkem = ds.FieldByName(u"Celkem"_s)->AsFloat();
    if (!ds.FieldByName(u"DPH"_s)->IsNull())
        l.DPH = ds.FieldByName(u"DPH"_s)->AsFloat();
    return l;
}

// The same line as LineOf gives, but from values kept before the change. The list must hold the
// values in the dataset's field order, because each is found by the index of its field. Both
// methods must read the same fields: a field added to only one of them would make the amounts
// taken out differ from those once put in.
TJournalLine TdmC::LineOfOldValues(TDataSet& ds, const QVariantList& old) const
{
    TJournalLine l;
    const auto value = [&ds, &old](const QString& name) { return old.value(ds.FieldByName(name)->Index()); };
    l.UcetMD = value(u"UcetMD"_s).toString();
    l.UcetD = value(u"UcetD"_s).toString();
    l.Sloupec = value(u"Sloupec"_s).toString();
    l.Druh = value(u"Druh"_s).toString();
    l.SmerPlatby = value(u"SmerPlatby"_s).toString();
    l.TypDokladuS = value(u"TypDokladuS"_s).toString();
    l.DoklSRada = value(u"DoklSRada"_s).toString();
    l.DoklSCislo = value(u"DoklSCislo"_s).toString();
    l.KdyUcPripad = value(u"KdyUcPripad"_s).toDate();
    l.Uhrada = value(u"Uhrada"_s).toBool();
    l.Celkem = value(u"Celkem"_s).toDouble();
    if (!value(u"DPH"_s).isNull())
        l.DPH = value(u"DPH"_s).toDouble();
    return l;
}

// --- checks ------------------------------------------------------------------------------------

bool TdmC::CheckDenikErrors(data::TCheckList& errors, TField* field)
{
    // With no field given the whole record is checked; with one, only the rules of that field, as
    // it is being typed. The answer tells whether this call added anything, whatever the list held
    // before.
    if (!IsFirmaOpen())
        return false;
    const int before = static_cast<int>(errors.Lines.size());
    // The record under check is set from outside for the length of a check; without it taDenik is
    // meant.
    TDataSet& ds = m_checkedJournal ? *m_checkedJournal : taDenik;
    const auto f = [&ds](const QString& name) { return ds.FieldByName(name); };
    // True for every name when the whole record is checked, otherwise only for the field that was
    // passed in.
    const auto is = [field, &f](const QString& name) { return !field || field == f(name); };
    const bool doubleEntry = ledger::dmL->IsDoubleEntry();
    db::Database& database = SharedDb();
    // Answers whether the key has a row in the register and, on request, hands back one of its
    // columns. A row whose column is NULL still counts as found.
    const auto exists = [&database](const QString& table, const QString& keyField, const QString& key,
                                    const QString& result, QVariant* value) {
        SqlBuilder q;
        q.raw(u"select "_s).ident(result).raw(u" from "_s).ident(database.requireTable(table)).raw(u" where "_s);
        q.ident(keyField).raw(u" = "_s).value(key);
        db::Statement st = database.prepare(q);
        if (!st.next())
            return false;
        if (value)
            *value = st.value(0);
        return true;
    };
    // Missing values are reported only for a whole record, since a user typing one field has not
    // reached the others yet. Double entry needs both accounts, other books need the kind.
    if (!field) {
        int count = 0;
        ledger::CheckRequiredField(f(u"Doklad"_s), errors, count, true);
        ledger::CheckRequiredField(f(u"KdyUcPripad"_s), errors, count, true);
        if (doubleEntry) {
            ledger::CheckRequiredField(f(u"UcetMD"_s), errors, count, true);
            ledger::CheckRequiredField(f(u"UcetD"_s), errors, count, true);
        } else {
            ledger::CheckRequiredField(f(u"Druh"_s), errors, count, true);
        }
        ledger::dmL->CheckDocumentDesignationKeys(f(u"Doklad"_s), f(u"DoklRada"_s), f(u"DoklCislo"_s), count, errors);
        if (f(u"Doklad"_s)->AsString().isEmpty())
            errors.Add(
                u"Nezadané označení dokladu. Zadejte jej, nebo vyberte ze seznamu dokladových řad. Pro nové "
                "záznamy vyberte dokladovou řadu v obsahu, doklad se bude plnit automaticky."_s,
                f(u"Doklad"_s));
    }
    if (is(u"VarSym"_s) && !IsDigits(f(u"VarSym"_s)->AsString()))
        errors.Add(u"Chybný nenumerický znak. Zadejte pouze číslice (0..9)."_s, f(u"VarSym"_s));
    const QString druh = f(u"Druh"_s)->AsString();
    QVariant druhSmer;
    // Read whichever field is checked, because the tests of direction and column further down
    // compare themselves with the kind's row as well. An empty kind is not looked up and counts as
    // not found.
    const bool druhFound = !druh.isEmpty() && exists(u"LDRUHY.DB"_s, u"Druh"_s, druh, u"SmerPlatby"_s, &druhSmer);
    if (is(u"Druh"_s) && !druh.isEmpty() && !druhFound)
        errors.Add(u"Chybný druh účtování %1. Opravte druh nebo jej doplňte do seznamu druhů."_s.arg(druh),
                   f(u"Druh"_s));
    if (doubleEntry) {
        for (const QString& name : {u"UcetMD"_s, u"UcetD"_s}) {
            const QString ucet = f(name)->AsString();
            if (!is(name) || ucet.isEmpty())
                continue;
            // A number other than zero means that the account is divided into analytical ones, and
            // a posting must then name one of those. An empty account is not tested here; the
            // required fields cover it.
            QVariant pocetAU;
            if (!exists(u"LROZVRH.DB"_s, u"Ucet"_s, ucet, u"PocetAU"_s, &pocetAU))
                errors.Add(
                    u"Účet %1 není v účtovém rozvrhu. Opravte účet nebo jej doplňte do účtového rozvrhu."_s.arg(ucet),
                    f(name));
            else if (pocetAU.toInt() != 0)
                errors.Add(
                    u"Použitý syntetický účet %1 bez analytiky. U účtů, které mají v účtovém rozvrhu "
                    "analytické účty, použijte analytický účet."_s.arg(ucet),
                    f(name));
        }
    } else {
        const QString smer = f(u"SmerPlatby"_s)->AsString();
        if (!field && smer != u"P"_s && smer != u"V"_s)
            errors.Add(u"Chybný směr platby %1 (seznam možných hodnot zobrazíte klávesou F12)."_s.arg(smer),
                       f(u"SmerPlatby"_s));
        // Compared only when the kind was found, so a wrong kind does not produce a second error
        // about the direction. Lines with TypDokladuS D are let through with a direction that
        // differs from their kind's.
        if (!field && druhFound && druhSmer.toString() != smer && f(u"TypDokladuS"_s)->AsString() != u"D"_s)
            errors.Add(
                u"Směr platby neodpovídá zadanému druhu. Opravte směr platby nebo zkontrolujte směr platby v "
                "seznamu druhů."_s,
                f(u"SmerPlatby"_s));
        const QString sloupec = f(u"Sloupec"_s)->AsString();
        // Single-entry books proper: the column is the kind's.
        QVariant druhSloupec;
        if (is(u"Sloupec"_s) && JournalSettings().IsSingleEntry() && druhFound &&
            exists(u"LDRUHY.DB"_s, u"Druh"_s, druh, u"Sloupec"_s, &druhSloupec) && druhSloupec.toString() != sloupec)
            errors.Add(
                u"Sloupec deníku neodpovídá zadanému druhu. Zkontrolujte sloupec v seznamu druhů, zadejte znovu "
                "druh účtování. Sloupec se nastaví automaticky."_s,
                f(u"Sloupec"_s));
        // Applies to every book that is not double entry, while the comparison with the kind's
        // column above is made only where IsSingleEntry holds. An empty column is an error even
        // when the kind is unknown.
        if (is(u"Sloupec"_s) &&
            (sloupec.isEmpty() || !exists(u"LSLOUPCE.DB"_s, u"Sloupec"_s, sloupec, u"Sloupec"_s, nullptr)))
            errors.Add(ledger::dmL->IsHousehold()
                           ? u"Skupina není v seznamu skupin příjmů a výdajů. Opravte skupinu nebo ji doplňte do "
                             "seznamu skupin."_s
                           : u"Chybný sloupec peněžního deníku %1. Opravte sloupec nebo jej vyberte ze "
                             "seznamu."_s.arg(sloupec),
                       f(u"Sloupec"_s));
    }
    return static_cast<int>(errors.Lines.size()) > before;
}

bool TdmC::CheckDenikWarnings(data::TCheckList& warnings, TField* field)
{
    // The only warning concerns a whole record, so a check of one field has nothing to report.
    if (field || !IsFirmaOpen())
        return false;
    TDataSet& ds = m_checkedJournal ? *m_checkedJournal : taDenik;
    const auto state = ds.State();
    // The amount is rounded to hundredths first, so 0.004 warns and 0.01 does not. A record that
    // is merely being viewed gives no warning.
    if ((state == TDataSetState::dsEdit || state == TDataSetState::dsInsert) &&
        RoundEx(-2, ds.FieldByName(u"Celkem"_s)->AsFloat()) == 0.0) {
        warnings.Add(u"Nulová částka."_s, ds.FieldByName(u"Celkem"_s));
        return true;
    }
    return false;
}

namespace {

// The journal a check reads, set for the length of one check.
class TCheckedJournal {
public:
    // Remembers what the pointer held and puts it back at the end of the scope, also when a check
    // throws. One check may therefore run inside another, each on its own record. Copying is ruled
    // out because a second object would restore the pointer once more at the wrong moment.
    TCheckedJournal(TDataSet*& checked, TDataSet& record) : m_checked(checked), m_previous(checked)
    {
        m_checked = &record;
    }
    ~TCheckedJournal() { m_checked = m_previous; }
    TCheckedJournal(const TCheckedJournal&) = delete;
    TCheckedJournal& operator=(const TCheckedJournal&) = delete;

private:
    // A reference to the module's own pointer, so the module must outlive the check.
    TDataSet*& m_checked;
    TDataSet* m_previous;
};

}  // namespace

// Runs the check on a given record instead of taDenik by setting m_checkedJournal around the
// common method. The field, when given, must belong to that same record, because it is compared
// with the record's own fields by address.
bool TdmC::CheckDenikErrors(data::TCheckList& errors, TDataSet& record, TField* field)
{
    const TCheckedJournal checked(m_checkedJournal, record);
    return CheckDenikErrors(errors, field);
}

bool TdmC::CheckDenikWarnings(data::TCheckList& warnings, TDataSet& record, TField* field)
{
    const TCheckedJournal checked(m_checkedJournal, record);
    return CheckDenikWarnings(warnings, field);
}

// Refills the check lists shared by the program, creating them at the first use. All three are
// cleared first, so nothing of an earlier record remains; the tips then stay empty, as no journal
// check writes any.
bool TdmC::RunDenikChecks(TDataSet& journal)
{
    if (!data::CheckErrors)
        data::CreateCheckLists();
    data::CheckErrors->Clear();
    data::CheckWarnings->Clear();
    data::CheckTips->Clear();
    // Both results are taken before they are joined. Calling the checks inside the condition would
    // skip the warnings whenever there is an error.
    const bool e = CheckDenikErrors(*data::CheckErrors, journal, nullptr);
    const bool w = CheckDenikWarnings(*data::CheckWarnings, journal, nullptr);
    return e || w;
}

// Offers a value derived from the kind of the current taDenik line: its name for Text, its own
// direction or column for the fields of those names. Any other field, or a closed register of
// kinds, gives the value the line has now.
QVariant TdmC::GetJournalFieldDefault(const QString& fieldName)
{
    const QString druh = taDenik.FieldByName(u"Druh"_s)->AsString();
    if (ledger::dmL && ledger::dmL->taDruhy.Active()) {
        if (fieldName == u"Text"_s)
            return ledger::dmL->taDruhy.Lookup(u"Druh"_s, druh, u"Nazev"_s);
        if (fieldName == u"SmerPlatby"_s || fieldName == u"Sloupec"_s)
            return ledger::dmL->taDruhy.Lookup(u"Druh"_s, druh, fieldName);
    }
    return taDenik.FieldByName(fieldName)->Value();
}

// Finds the next free line number within one document and item. With no line stored the maximum is
// NULL and the answer is 4; a maximum of 2 also gives 4, and a maximum of 7 gives 8.
int TdmC::NextJournalPoradi(const QString& doklRada, const QString& doklCislo, int klic)
{
    db::Database& database = SharedDb();
    SqlBuilder q;
    q.raw(u"select max("_s).ident(u"Poradi"_s).raw(u") from "_s).ident(database.requireTable(u"CDENIK.DB"_s));
    q.raw(u" where "_s)
        .append(SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s}, {doklRada, doklCislo, klic}));
    const QVariant max = database.scalar(q);
    // Lines 1 to 3 belong to the VAT and rounding lines of the core.
    return std::max(max.isNull() ? 0 : max.toInt(), 3) + 1;
}

// The BeforeInsert rule aborts every insertion made by hand, so the flag is lowered just for the
// call of Insert. It is put back on both ways out. The row's later save therefore runs under the
// former flag, and with that set it is checked and booked like any other change by hand.
void TdmC::InsertJournalSplitRow()
{
    const bool previous = m_denikUserEdit;
    m_denikUserEdit = false;
    try {
        taDenik.Insert();
    } catch (...) {
        m_denikUserEdit = previous;
        throw;
    }
    m_denikUserEdit = previous;
}

// Opening balance plus debit less credit, in one query. With PSMD 1000, PSD 0, debit lines of
// 250.50 and credit lines of 100, the hundredths 100000 + 25050 - 10000 make 115050, which is
// 1150.50. No open company gives 0.
double TdmC::AccountBalanceToDate(const QString& ucet, const QDate& date)
{
    if (!IsFirmaOpen())
        return 0.0;
    db::Database& database = SharedDb();
    // One aggregate over the account's journal lines up to the date, with
    // the opening balance of the chart of accounts beside it. The lines the
    // opening balance already holds (of the opening-balance kind, before
    // the monitored period) do not count again. Amounts are summed in
    // whole hundredths.
    const TJournalSettings settings = JournalSettings();
    const QString celkem = HundredthsSql(db::quoteIdentifier(u"Celkem"_s));
    SqlBuilder q;
    q.raw(u"select (select "_s).raw(HundredthsSql(db::quoteIdentifier(u"PSMD"_s))).raw(u" - "_s);
    q.raw(HundredthsSql(db::quoteIdentifier(u"PSD"_s))).raw(u" from "_s);
    q.ident(database.requireTable(u"LROZVRH.DB"_s)).raw(u" where "_s).ident(u"Ucet"_s).raw(u" = "_s).value(ucet);
    // A line with the account on both sides enters both sums and so cancels out. That is why the
    // sides are summed by separate cases, although the condition below picks a line with the
    // account on either side.
    q.raw(u"), sum(case when "_s).ident(u"UcetMD"_s).raw(u" = "_s).value(ucet).raw(u" then "_s).raw(celkem);
    q.raw(u" else 0 end), sum(case when "_s).ident(u"UcetD"_s).raw(u" = "_s).value(ucet).raw(u" then "_s);
    q.raw(celkem).raw(u" else 0 end) from "_s).ident(database.requireTable(u"CDENIK.DB"_s));
    q.raw(u" where ("_s).ident(u"UcetMD"_s).raw(u" = "_s).value(ucet).raw(u" or "_s).ident(u"UcetD"_s);
    q.raw(u" = "_s).value(ucet).raw(u") and "_s).ident(u"KdyUcPripad"_s).raw(u" <= "_s).value(date);
    // Without the coalesce a line whose Druh is NULL would be dropped, since comparing NULL with a
    // value is never true in SQL.
    if (!settings.DruhPS.isEmpty())
        q.raw(u" and coalesce("_s).ident(u"Druh"_s).raw(u", '') <> "_s).value(settings.DruhPS);
    if (settings.SledovaneOd.isValid())
        q.raw(u" and "_s).ident(u"KdyUcPripad"_s).raw(u" >= "_s).value(settings.SledovaneOd);
    db::Statement st = database.prepare(q);
    if (!st.next())
        return 0.0;
    // A NULL (no account, no lines) reads 0.
    return FromHundredths(st.int64(0) + st.int64(1) - st.int64(2));
}

// --- the source document ---------------------------------------------------------------------

void TdmC::LockSourceDocument(const QString& agenda, const QString& doklRada, int klic, const QString& doklCislo)
{
    // One source is held at a time, so a lock left from an earlier step goes first, even if this
    // call then finds nothing to lock.
    ReleaseSourceDocument();
    if (!m_denikUserEdit)
        return;
    const std::optional<TSourceTable> source = SourceTableOf(agenda, doklRada, klic, doklCislo);
    if (!source)
        return;
    db::Database& database = SharedDb();
    // A table that cannot be found leaves m_source empty, and MarkSourceDocumentPosted then treats
    // the change as having no source to mark.
    const QString table = database.findTable(source->Table);
    if (table.isEmpty())
        return;
    TSourceLock lock;
    lock.Table = table;
    lock.KeyFields = source->KeyFields;
    lock.KeyValues = source->KeyValues;
    QStringList parts;
    for (const QVariant& v : source->KeyValues)
        parts << v.toString();
    // The lock's key joins the key values by tabs in the order of the key fields, so series AB,
    // number 12 and item 3 become three parts of one text. ReleaseSourceDocument uses the stored
    // text and does not build it again.
    lock.Key = parts.join(u'\t');
    SqlBuilder q;
    q.raw(u"select 1 from "_s)
        .ident(table)
        .raw(u" where "_s)
        .append(SqlBuilder::equals(lock.KeyFields, lock.KeyValues));
    // A document that is not found stays unlocked; its marking then fails.
    if (database.scalar(q).isNull()) {
        // Kept with Held still false. The later update changes no row, which
        // MarkSourceDocumentPosted counts as a failure and tells the user.
        m_source = lock;
        return;
    }
    if (db::RecordLocks* locks = database.recordLocks()) {
        db::LockInfo holder;
        // A lock that is already held was taken by someone else in this program. It is used but
        // not marked as Held, so ReleaseSourceDocument does not take it away from its owner.
        if (!locks->holds(table, lock.Key)) {
            // The journal change is never stored without its source's mark.
            if (!locks->tryAcquire(table, lock.Key, &holder))
                data::RelatedUpdateRefusal(SourceCaption(agenda), u"Záznam uzamčen uživatelem %1."_s.arg(holder.user))
                    .Raise();
            lock.Held = true;
        }
    }
    // Stored only once the lock is settled: a refusal raised above leaves no source behind.
    m_source = lock;
    // The after step, which normally releases the source, is not reached when the save fails, so
    // the rollback has to do it. Otherwise the record would stay locked for other users.
    if (dataset::TSaveUnit* unit = dataset::TSaveUnit::Current())
        unit->OnRollback([this]() { ReleaseSourceDocument(); });
}

// Writes the mark into the record found by LockSourceDocument and must be called before
// ReleaseSourceDocument, which forgets it. Having nothing to mark counts as success. A failure is
// reported and returned but not thrown.
bool TdmC::MarkSourceDocumentPosted(const QString& uctovano, const QString& agenda)
{
    if (!m_denikUserEdit || !m_source)
        return true;
    db::Database& database = SharedDb();
    bool done = false;
    try {
        // A refused write undoes only itself; the journal change stays.
        std::optional<db::Savepoint> part;
        // A savepoint needs a transaction around it. Outside one the update stands on its own and
        // there is nothing else to protect.
        if (database.transactionDepth() > 0)
            part.emplace(database);
        // An update that touches no row is a failure too; this is how a document that does not
        // exist is noticed.
        done = database.exec(SqlBuilder::update(m_source->Table, {u"Uctovano"_s}, {uctovano},
                                                SqlBuilder::equals(m_source->KeyFields, m_source->KeyValues))) > 0;
        if (part)
            part->release();
    } catch (const std::exception&) {
        done = false;
    }
    if (!done) {
        const QString caption = JournalCaption();
        const QString text =
            u"Nelze aktualizovat záznam agendě %1. Zkontrolujte odpovídající záznam a pokud "
            "neodpovídá příznak zaúčtování stavu v účetním deníku, zaúčtujte znovu."_s.arg(SourceCaption(agenda));
        // Within a save the message waits for the commit. It then speaks only of a journal change
        // that was really stored, and the open dialog does not hold up the transaction.
        if (dataset::TSaveUnit* unit = dataset::TSaveUnit::Current())
            unit->AfterCommit([caption, text] { MsgBoxError(caption, text); });
        else
            MsgBoxError(caption, text);
        return false;
    }
    // Shows the new mark in the open tables. A table in any state other than browsing is left
    // alone, because a refresh would disturb the record being entered there.
    const auto refresh = [this]() {
        for (TFTable* t : {&taPokladna, &taPokladnaSD, &taBankaP, &taIntDokl, &taIntDoklSD, &taPZ})
            if (t->Active() && t->State() == TDataSetState::dsBrowse)
                t->Refresh();
    };
    // The refresh waits for the commit as well, so the tables do not show a mark that is rolled
    // back afterwards.
    if (dataset::TSaveUnit* unit = dataset::TSaveUnit::Current())
        unit->AfterCommit(refresh);
    else
        refresh();
    return true;
}

// Gives back only a lock that LockSourceDocument itself took, then forgets the source in either
// case. Repeated calls are expected, for instance at the start of the next lock, and find nothing
// to do.
void TdmC::ReleaseSourceDocument()
{
    if (!m_source)
        return;
    if (m_source->Held)
        if (db::Database* database = dbS())
            if (db::RecordLocks* locks = database->recordLocks())
                locks->release(m_source->Table, m_source->Key);
    m_source.reset();
}

// --- the base line of a split document ----------------------------------------------------------

void TdmC::AdjustBaseLineForSplitChange(TJournalTurnovers& turnovers, const QString& doklRada, const QString& doklCislo,
                                        int klic, int poradi, const QString& oldSmer, double oldCelkem, double oldDph,
                                        const QString& newSmer, double newCelkem, double newDph, bool deleting)
{
    if (poradi == 0)
        return;
    // An abort or a refusal already carries its own meaning for the save and passes unchanged. Any
    // other failure becomes a refusal that names the base line, which stops the save instead of
    // leaving the lines of the document out of balance.
    try {
        AdjustBaseLine(turnovers, doklRada, doklCislo, klic, oldSmer, oldCelkem, oldDph, newSmer, newCelkem, newDph,
                       deleting);
    } catch (const dataset::EAbort&) {
        throw;
    } catch (const dataset::ERefused&) {
        throw;
    } catch (const std::exception& e) {
        // The split line is not stored without its base line.
        dataset::TRefusal(
            data::kRefusalRelatedNotUpdated,
            u"Nelze aktualizovat záznam, který byl původně rozúčtován. %1: %2"_s.arg(JournalCaption(), ErrorText(e)))
            .Raise();
    }
}

void TdmC::AdjustBaseLine(TJournalTurnovers& turnovers, const QString& doklRada, const QString& doklCislo, int klic,
                          const QString& oldSmer, double oldCelkem, double oldDph, const QString& newSmer,
                          double newCelkem, double newDph, bool deleting)
{
    const std::vector<TStoredLine> base = ReadJournalLines(doklRada, doklCislo, klic, 0, false);
    // With no base line stored there is nothing to balance, and the split line changes alone.
    if (base.empty())
        return;
    const TJournalLine& line = base.front().Line;
    // The base line is the document's amount less its split lines, each
    // signed by its direction against the base line: the old amount goes
    // back with the old direction's sign, the new one comes off with the
    // new direction's sign.
    const std::int64_t delta = (deleting ? 0 : SplitSign(line.SmerPlatby, newSmer) * Hundredths(newCelkem)) -
                               SplitSign(line.SmerPlatby, oldSmer) * Hundredths(oldCelkem);
    std::int64_t deltaDph = 0;
    // The VAT amount is moved between the lines only in single-entry books; elsewhere the
    // difference stays 0 and the base line keeps its DPH.
    if (JournalSettings().IsSingleEntry())
        deltaDph = (deleting ? 0 : SplitSign(line.SmerPlatby, newSmer) * Hundredths(newDph)) -
                   SplitSign(line.SmerPlatby, oldSmer) * Hundredths(oldDph);
    if (delta == 0 && deltaDph == 0)
        return;
    const TJournalSettings settings = JournalSettings();
    // The stored line is taken out of the totals and the changed one put in, so they move by the
    // difference alone. Both go into the caller's collector and reach the database with its Flush,
    // together with the split line.
    turnovers.Add(line, ComputeJournalLineAmounts(line), -1, settings, m_skipPaidDocuments);
    TJournalLine changed = line;
    // With a base line P of 1000 and a new split line P of 200, the difference is 20000 hundredths
    // and 800 remains. Turning that split line to V makes the difference -20000 - 20000 = -40000,
    // and the base line rises from 800 to 1200.
    changed.Celkem = FromHundredths(Hundredths(line.Celkem) - delta);
    if (deltaDph != 0)
        changed.DPH = FromHundredths(Hundredths(line.DPH.value_or(0.0)) - deltaDph);
    turnovers.Add(changed, ComputeJournalLineAmounts(changed), 1, settings, m_skipPaidDocuments);
    db::Database& database = SharedDb();
    QStringList fields{u"Celkem"_s, u"Zmeneno"_s};
    QVariantList values{changed.Celkem, QDateTime::currentDateTime()};
    // The column is written only when its amount moves, so a base line without a VAT amount keeps
    // its NULL and does not get a zero.
    if (deltaDph != 0) {
        fields << u"DPH"_s;
        values << *changed.DPH;
    }
    database.exec(SqlBuilder::update(
        database.requireTable(u"CDENIK.DB"_s), fields, values,
        SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s}, {doklRada, doklCislo, klic, 0})));
}

// --- the rules of taDenik ------------------------------------------------------------------------

void TdmC::AttachJournalRules(TFTable& journal)
{
    // A journal line lies in the processed period by its date of the
    // accounting case (an empty date counts as inside).
    journal.OnIsInDTInterval = [](TFTable& t, bool& isIn) {
        isIn = !ledger::dmL || ledger::dmL->IsDateFieldInZpracovavaneObdobi(t.FindField(u"KdyUcPripad"_s));
    };
    data::Rules(journal).On(data::TRecordEvent::NewRecord, [this, &journal](TDataSet& ds) {
        m_oldDenikValues.clear();
        // A new line starts as a base line of the document itself; whoever creates a split row has
        // to give it its own number, as NextJournalPoradi works it out.
        ds.FieldByName(u"Poradi"_s)->SetValue(0);
        ds.FieldByName(u"Klic"_s)->SetValue(0);
        // The journal bound to a series (the journal window's navigator):
        // the series' next designation. A posting page's lines are bound
        // to their document and keep its designation.
        if (&journal != &taDenik || !journal.MasterSource() || journal.MasterFields() != u"Rada"_s || !IsFirmaOpen())
            return;
        const QString rada = ds.FieldByName(u"DoklRada"_s)->AsString();
        if (!rada.isEmpty())
            ds.FieldByName(u"Doklad"_s)->SetValue(ledger::dmL->GetNextDocumentNumber(rada));
    });
    data::Rules(journal).On(data::TRecordEvent::CalcFields, [this](TDataSet& ds) {
        // Any number other than 0 marks a split line, the same rule that the checks and the base
        // line adjustment use.
        ds.FieldByName(u"CaRozuctovani"_s)
            ->SetValue(ds.FieldByName(u"Poradi"_s)->AsInteger() != 0 ? u" Rozúčtování "_s : QString());
        const QString smer = ds.FieldByName(u"SmerPlatby"_s)->AsString();
        ds.FieldByName(u"CaSmerPlatbyNazev"_s)
            ->SetValue(smer == u"P"_s   ? u"příjem"_s
                       : smer == u"V"_s ? u"výdej"_s
                                        : QString());
        CalcDisplayFields(ds);
        // The turnover and opening amounts depend on the company's settings, so without an open
        // company only the texts above are filled.
        if (!ledger::dmL || !ledger::dmL->IsFirmaOpen())
            return;
        const TJournalLineAmounts a = documents::ComputeJournalLineAmounts(LineOf(ds), JournalSettings(), {});
        ds.FieldByName(u"CaCastkaObrat"_s)->SetValue(FromHundredths(a.CastkaObrat));
        ds.FieldByName(u"CaCastkaPS"_s)->SetValue(FromHundredths(a.CastkaPS));
    });
    // Every insertion by hand ends in an abort, also after the user agreed to a split and the hook
    // has run. The abort concerns the insertion that was asked for; a split row comes in through
    // InsertJournalSplitRow, which this rule lets pass. Without a hook the insertion is refused
    // with no question.
    data::Rules(journal).On(data::TRecordEvent::BeforeInsert, [this](TDataSet&) {
        if (!m_denikUserEdit)
            return;
        // A new line is never entered directly: the window may start a split
        // row of the current line instead.
        if (ledger::dmL && ledger::dmL->IsHousehold()) {
            MsgBoxWarning(JournalCaption(), kHouseholdWarning);
            dataset::Abort();
        }
        if (s_journalHooks.SplitJournalLine &&
            MsgBoxWarning(JournalCaption(),
                          u"Do deníku nelze pořídit nový záznam přímo. Nový záznam pořiďte v prvotní evidenci "
                          "(Pokladna, Banka, Interní doklady, Přijaté faktury, Vystavené faktury). Můžete však "
                          "rozúčtovat aktuální doklad. \r\rVytvořit nový záznam rozúčtování?"_s,
                          MB_YESNO) == IDYES)
            s_journalHooks.SplitJournalLine();
        dataset::Abort();
    });
    data::Rules(journal).On(data::TRecordEvent::BeforeEdit, [this](TDataSet& ds) {
        if (m_denikUserEdit) {
            if (ledger::dmL && ledger::dmL->IsHousehold()) {
                MsgBoxWarning(JournalCaption(), kHouseholdWarning);
                dataset::Abort();
            }
            if (ds.FieldByName(u"Poradi"_s)->AsInteger() == 0 &&
                MsgBoxWarning(JournalCaption(),
                              u"Pokoušíte se změnit záznam, který vznikl zaúčtováním prvotního dokladu (Pokladna, "
                              "Banka, Interní doklady, Přijaté faktury, Vystavené faktury). \rPokud se změna týká "
                              "prvotního dokladu, proveďte ji v prvotní evidenci (Ctrl+F7).\r\rChcete změnit pouze "
                              "zaúčtování?"_s,
                              MB_YESNO) != IDYES)
                dataset::Abort();
        }
        // Asked before the edit begins, so that the user does not type changes which could not be
        // saved. For writes of the program the refusal is empty.
        if (const dataset::TRefusal busy = SourceDocumentBusyRefusal(ds.FieldByName(u"Agenda"_s)->AsString())) {
            MsgBoxError(JournalCaption(), busy.Message());
            dataset::Abort();
        }
        if (HasUnsavedDependencies())
            dataset::Abort();
        // The Doklad handler compares with these two and goes back to them, so they must be taken
        // before any field can change.
        m_denikEditStartRada = ds.FieldByName(u"DoklRada"_s)->AsString();
        m_denikEditStartCislo = ds.FieldByName(u"DoklCislo"_s)->AsString();
    });
    data::Rules(journal).On(data::TRecordEvent::AfterOpen, [this](TDataSet& ds) {
        // A hand change of a field is checked as it is typed; the core's
        // writes are not.
        AttachFieldValidation(
            ds, {u"Doklad"_s, u"VarSym"_s, u"Druh"_s, u"UcetMD"_s, u"UcetD"_s, u"SmerPlatby"_s},
            std::function<QString()>(JournalCaption),
            [this](data::TCheckList& errors, TField* fl) {
                // The field may belong to another journal table than taDenik, so the check is
                // pointed at the field's own dataset and the earlier pointer is put back on both
                // ways out.
                dataset::TDataSet* previous = std::exchange(m_checkedJournal, fl->DataSet());
                try {
                    const bool found = CheckDenikErrors(errors, fl);
                    m_checkedJournal = previous;
                    return found;
                } catch (...) {
                    m_checkedJournal = previous;
                    throw;
                }
            },
            [this] { return m_denikUserEdit; });
        ds.FieldByName(u"Doklad"_s)->OnChange = [this](TField& field) {
            TDataSet& d = *field.DataSet();
            QString rada, cislo;
            if (ledger::dmL)
                ledger::dmL->SplitDocumentNumber(field.AsString(), rada, cislo);
            // Only an edit by hand is held to the old designation. Inserted rows and writes of the
            // program may set a new one, and the series and number are then split out below.
            if (d.State() == TDataSetState::dsEdit && m_denikUserEdit &&
                (rada != m_denikEditStartRada || cislo != m_denikEditStartCislo)) {
                MsgBoxWarning(JournalCaption(),
                              u"V deníku nelze změnit označení dokladu. Změnu můžete provést v prvotní evidenci "
                              "(Pokladna, Banka, Interní doklady, Přijaté faktury, Vystavené faktury)."_s);
                // DoklRada and DoklCislo have not been touched yet at this point, so putting the
                // joined text back makes all three fields agree again. The return keeps the
                // rejected parts out of them.
                field.SetValue(m_denikEditStartRada + m_denikEditStartCislo);
                if (s_journalHooks.FocusDesignation)
                    s_journalHooks.FocusDesignation();
                return;
            }
            d.FieldByName(u"DoklRada"_s)->SetValue(rada);
            d.FieldByName(u"DoklCislo"_s)->SetValue(cislo);
        };
        ds.FieldByName(u"DokladS"_s)->OnChange = [](TField& field) {
            QString rada, cislo;
            if (ledger::dmL)
                ledger::dmL->SplitDocumentNumber(field.AsString(), rada, cislo);
            field.DataSet()->FieldByName(u"DoklSRada"_s)->SetValue(rada);
            field.DataSet()->FieldByName(u"DoklSCislo"_s)->SetValue(cislo);
        };
        // Direction and column follow the kind. Both are overwritten at each change of it, so
        // values typed earlier are lost, and a register that is not open leaves them both empty.
        ds.FieldByName(u"Druh"_s)->OnChange = [](TField& field) {
            TDataSet& d = *field.DataSet();
            QVariant smer, sloupec;
            if (ledger::dmL && ledger::dmL->taDruhy.Active()) {
                smer = ledger::dmL->taDruhy.Lookup(u"Druh"_s, field.AsString(), u"SmerPlatby"_s);
                sloupec = ledger::dmL->taDruhy.Lookup(u"Druh"_s, field.AsString(), u"Sloupec"_s);
            }
            d.FieldByName(u"SmerPlatby"_s)->SetValue(smer);
            d.FieldByName(u"Sloupec"_s)->SetValue(sloupec);
        };
    });
    // Month and year follow the date of the booking.
    const auto setMonth = [](TDataSet& ds) {
        const QDate date = ds.FieldByName(u"KdyUcPripad"_s)->AsDate();
        ds.FieldByName(u"Mesic"_s)->SetValue(date.isValid() ? QVariant(date.month()) : QVariant());
        ds.FieldByName(u"Rok"_s)->SetValue(date.isValid() ? QVariant(date.year()) : QVariant());
    };
    // A hand change's check lists, before the save's unit.
    data::Rules(journal).Before(data::TSaveOp::Post, [this, setMonth](TDataSet& ds) {
        if (!m_denikUserEdit)
            return;
        if (HasUnsavedDependencies())
            dataset::Abort();
        setMonth(ds);
        // A record that does not count as lying in the period leaves here without checks; the same
        // test in the unit then leaves it without a lock and without a collector.
        if (!IsRecordInPeriod(ds))
            return;
        // Lists of this save alone, so the shared lists of the program are not changed by a save
        // that is then given up.
        data::TCheckList errors, warnings;
        m_checkedJournal = &ds;
        try {
            CheckDenikErrors(errors, nullptr);
            CheckDenikWarnings(warnings, nullptr);
        } catch (...) {
            m_checkedJournal = nullptr;
            throw;
        }
        m_checkedJournal = nullptr;
        // The window with the findings is shown only while no update of master sums is running.
        // Its answer decides whether warnings stop the save.
        if (data::MasterSumUpdateIdle() && data::ShowDiscrepancies(JournalCaption(), errors, warnings))
            dataset::Abort();
        // Errors stop the save in any case, also when the window was not shown or the user wanted
        // to go on.
        if (!errors.Lines.isEmpty())
            dataset::Abort();
    });
    data::Rules(journal).InUnit(data::TUnitStep::BeforePost, [this, setMonth](TDataSet& ds) {
        // A collector left by a save that failed halfway is dropped first; otherwise the after
        // step could book the amounts of another record.
        m_pendingTurnovers.reset();
        if (!m_denikUserEdit)
            return;
        setMonth(ds);
        if (!IsRecordInPeriod(ds))
            return;
        // Taken before the row is written, as the stored values are gone afterwards. The after
        // step reads an empty list as a new line with nothing to take out.
        m_oldDenikValues = data::DetailOldValues(ds);
        // A lock held by another user raises a refusal here, before the journal row is written.
        LockSourceDocument(ds.FieldByName(u"Agenda"_s)->AsString(), ds.FieldByName(u"DoklRada"_s)->AsString(),
                           ds.FieldByName(u"Klic"_s)->AsInteger(), ds.FieldByName(u"DoklCislo"_s)->AsString());
        // Created last, so that its presence tells the after step that the old values are kept and
        // the lock has been settled.
        m_pendingTurnovers = std::make_unique<TJournalTurnovers>();
    });
    // Runs after the commit because it describes the stored row; the lists used before the save
    // were local ones.
    data::Rules(journal).AfterCommit(data::TSaveOp::Post, [this](TDataSet& ds) {
        // A hand change stored: the program's check lists hold what the
        // stored row gives, not what an earlier record left there.
        if (m_denikUserEdit && IsFirmaOpen())
            RunDenikChecks(ds);
    });
    data::Rules(journal).InUnit(data::TUnitStep::AfterPost, [this](TDataSet& ds) {
        if (!m_pendingTurnovers)
            return;
        // Moved out of the member at once, so an exception further down cannot leave it for the
        // next save.
        std::unique_ptr<TJournalTurnovers> turnovers = std::move(m_pendingTurnovers);
        const TJournalSettings settings = JournalSettings();
        const TJournalLine line = LineOf(ds);
        std::optional<TJournalLine> old;
        if (!m_oldDenikValues.isEmpty())
            old = LineOfOldValues(ds, m_oldDenikValues);
        // The old line leaves the totals with -1 and the new one enters with 1. When an amount
        // goes from 500 to 700 the same total moves by 200; when the account changes, the old one
        // loses 500 and the new one gains 700.
        if (old)
            turnovers->Add(*old, ComputeJournalLineAmounts(*old), -1, settings, m_skipPaidDocuments);
        turnovers->Add(line, ComputeJournalLineAmounts(line), 1, settings, m_skipPaidDocuments);
        const int poradi = ds.FieldByName(u"Poradi"_s)->AsInteger();
        AdjustBaseLineForSplitChange(
            *turnovers, ds.FieldByName(u"DoklRada"_s)->AsString(), ds.FieldByName(u"DoklCislo"_s)->AsString(),
            ds.FieldByName(u"Klic"_s)->AsInteger(), poradi, old ? old->SmerPlatby : QString(), old ? old->Celkem : 0.0,
            old ? old->DPH.value_or(0.0) : 0.0, line.SmerPlatby, line.Celkem, line.DPH.value_or(0.0), false);
        db::Database& database = SharedDb();
        QString updated;
        // Written only now, when the collector holds both the line's own movement and that of the
        // base line.
        turnovers->Flush(database, Captions(), updated);
        // A source that cannot be marked leaves the journal change in place;
        // the message tells the user to check the document.
        MarkSourceDocumentPosted(u"R"_s, ds.FieldByName(u"Agenda"_s)->AsString());
        // Must follow the marking, which needs the source that this call forgets.
        ReleaseSourceDocument();
        // Leaves the time of the last journal change in the company's record, in the same unit as
        // the change, so a rollback takes it back as well.
        database.exec(SqlBuilder::update(database.requireTable(u"LFIRMA.DB"_s), {u"DatumCasZmenyDeniku"_s},
                                         {QDateTime::currentDateTime()}));
        RefreshAfterCore();
    });
    // The questions and refusals of a hand deletion, before the unit.
    data::Rules(journal).Before(data::TSaveOp::Delete, [this](TDataSet& ds) {
        if (!m_denikUserEdit)
            return;
        if (ledger::dmL && ledger::dmL->IsHousehold()) {
            MsgBoxWarning(JournalCaption(), kHouseholdWarning);
            dataset::Abort();
        }
        const QString rada = ds.FieldByName(u"DoklRada"_s)->AsString();
        const QString cislo = ds.FieldByName(u"DoklCislo"_s)->AsString();
        const int klic = ds.FieldByName(u"Klic"_s)->AsInteger();
        const int poradi = ds.FieldByName(u"Poradi"_s)->AsInteger();
        if (poradi == 0 &&
            MsgBoxWarning(JournalCaption(),
                          u"Pokoušíte se smazat záznam, který vznikl zaúčtováním prvotního dokladu (Pokladna, Banka, "
                          "Interní doklady, Př., vyst. faktury). \rPokud se změna týká prvotního dokladu, proveďte "
                          "smazání záznamu v prvotní evidenci (Ctrl+F7).\r\rChcete smazat pouze zaúčtování?"_s,
                          MB_YESNO) != IDYES)
            dataset::Abort();
        if (HasUnsavedDependencies())
            dataset::Abort();
        // The split lines must go first, since each returns its amount to the base line when it is
        // deleted, and without a base line the amount would have nowhere to go.
        if (poradi == 0 && ReadJournalLines(rada, cislo, klic, std::nullopt, true).size() > 0) {
            MsgBoxWarning(JournalCaption(), u"Rozúčtovaný záznam nelze smazat. Smažte nejprve rozúčtování."_s);
            dataset::Abort();
        }
    });
    data::Rules(journal).InUnit(data::TUnitStep::BeforeDelete, [this](TDataSet& ds) {
        m_pendingTurnovers.reset();
        if (!m_denikUserEdit)
            return;
        const QString rada = ds.FieldByName(u"DoklRada"_s)->AsString();
        const QString cislo = ds.FieldByName(u"DoklCislo"_s)->AsString();
        const int klic = ds.FieldByName(u"Klic"_s)->AsInteger();
        // Raised as a refusal and not shown in a window, because the unit is already running and
        // has to be rolled back.
        SourceDocumentBusyRefusal(ds.FieldByName(u"Agenda"_s)->AsString()).RaiseIfRefused();
        if (!IsRecordInPeriod(ds))
            return;
        LockSourceDocument(ds.FieldByName(u"Agenda"_s)->AsString(), rada, klic, cislo);
        m_pendingTurnovers = std::make_unique<TJournalTurnovers>();
        // The line leaves the totals while the dataset still holds its values; the after step adds
        // only the movement of the base line.
        m_pendingTurnovers->Add(LineOf(ds), ComputeJournalLineAmounts(LineOf(ds)), -1, JournalSettings(),
                                m_skipPaidDocuments);
        m_oldDenikValues.clear();
        // Kept in field order, because LineOfOldValues and the reader in the after step find each
        // value by the index of its field.
        for (int i = 0; i < ds.FieldCount(); ++i)
            m_oldDenikValues.append(ds.Fields(i)->Value());
    });
    data::Rules(journal).InUnit(data::TUnitStep::AfterDelete, [this](TDataSet& ds) {
        if (!m_pendingTurnovers)
            return;
        std::unique_ptr<TJournalTurnovers> turnovers = std::move(m_pendingTurnovers);
        // From here on everything about the deleted line comes from the kept values, as the
        // dataset may already stand on another row.
        const TJournalLine old = LineOfOldValues(ds, m_oldDenikValues);
        const auto value = [this, &ds](const QString& name) {
            return m_oldDenikValues.value(ds.FieldByName(name)->Index());
        };
        const QString rada = value(u"DoklRada"_s).toString();
        const QString cislo = value(u"DoklCislo"_s).toString();
        const int klic = value(u"Klic"_s).toInt();
        // The new side is empty and the last argument makes the adjustment ignore it. Deleting a
        // split line P of 200 beside a base line P of 800 gives a difference of -20000 hundredths,
        // and the base line returns to 1000.
        AdjustBaseLineForSplitChange(*turnovers, rada, cislo, klic, value(u"Poradi"_s).toInt(), old.SmerPlatby,
                                     old.Celkem, old.DPH.value_or(0.0), QString(), 0.0, 0.0, true);
        db::Database& database = SharedDb();
        QString updated;
        turnovers->Flush(database, Captions(), updated);
        // The last line of the item gone: the document is no longer posted.
        const bool left = !ReadJournalLines(rada, cislo, klic, std::nullopt, false).empty();
        // The count of remaining lines is taken after the deletion and within the same item. Any
        // line left keeps the mark R, since the posting was changed by hand; with none left the
        // document gets N.
        MarkSourceDocumentPosted(left ? u"R"_s : u"N"_s, value(u"Agenda"_s).toString());
        ReleaseSourceDocument();
        database.exec(SqlBuilder::update(database.requireTable(u"LFIRMA.DB"_s), {u"DatumCasZmenyDeniku"_s},
                                         {QDateTime::currentDateTime()}));
        RefreshAfterCore();
    });
}

}  // namespace pelorn::documents
