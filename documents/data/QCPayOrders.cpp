// Payment orders (CPREPR) and their items (CPREPRP): the order's
// numbering, bank data and checks, the items' paid documents with the
// ordered amounts and dates of the receivables and payables, and the
// order's totals, each store and delete in one unit of work.
#include "documents/data/QCPayOrders.h"
#include "documents/data/DataModC.h"
#include "documents/data/QCPaymentRules.h"

#include "data/DMasterTotals.h"
#include "data/DRules.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QDataGlobals.h"
#include "data/QGRegisters.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "foundation/FStrUtils.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/QaLUtils.h"
#include "platform/dataset/SaveUnit.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <utility>

namespace pelorn::documents {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;
using namespace payments;

namespace {

const QString kPrevPrikCaption = u"Příkazy k úhradě"_s;
const QString kNonDigit = u"Chybný nenumerický znak. Zadejte pouze číslice (0..9)."_s;

// Stops at the first character outside 0 to 9, so "12a" fails and so does a digit of another
// script. An empty text passes, which lets the callers use it on fields that may stay unfilled;
// whether a field must be filled is checked apart from this.
bool AllDigits(const QString& text)
{
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

}  // namespace

TCPayOrders::TCPayOrders(TdmC& module)
    : TCAgendaRules(module),
      taPrevPrik(module.taPrevPrik),
      taPrevPrikP(module.taPrevPrikP),
      dsPrevPrik(module.dsPrevPrik)
{
}

// The header rules go first because they also link the items to their header. The last call hands
// over the addresses of the remembered designation and of the lock flag, not their values, which
// are still empty at this point.
void TCPayOrders::AttachRules()
{
    AttachHeaderRules();
    AttachItemRules();
    m_module.FollowItemsDesignation(taPrevPrik, taPrevPrikP, &m_editStartRada, &m_editStartCislo,
                                    &m_headerLockedByItem);
}

bool TCPayOrders::LinkPrevPrikItems() { return m_module.LinkItemsToHeader(taPrevPrikP, dsPrevPrik, true); }

bool TCPayOrders::UnlinkPrevPrikItems() { return m_module.LinkItemsToHeader(taPrevPrikP, dsPrevPrik, false); }

// Checks the current record of the module's own table. The overload taking a record does the work,
// so the same checks can run over another data set that has the same fields.
bool TCPayOrders::CheckPrevPrikErrors(data::TCheckList& errors, TField* field, bool full)
{
    return CheckPrevPrikErrors(errors, taPrevPrik, field, full);
}

// A null field checks the whole record; otherwise only the checks of that one field run. The field
// must belong to the given record, because it is compared by pointer with the record's own fields.
// The list may already hold entries from the caller, so the result says only whether this call
// added some. The last parameter is not read.
bool TCPayOrders::CheckPrevPrikErrors(data::TCheckList& errors, TDataSet& record, TField* field, bool)
{
    if (!m_module.IsFirmaOpen())
        return false;
    TDataSet& ds = record;
    const auto f = [&ds](const QString& name) { return ds.FieldByName(name); };
    const auto is = [field, &f](const QString& name) { return !field || field == f(name); };
    const int before = errors.Count();
    // Rules that need several fields at once run only for the whole record. Run during the entry
    // of a single field, they would complain about the other half of a pair that has not been
    // typed yet.
    if (!field) {
        int count = 0;
        for (const QString& name : {u"Datum"_s, u"BaUcet"_s, u"KodBanky"_s})
            ledger::CheckRequiredField(f(name), errors, count, true);
        ledger::dmL->CheckDocumentDesignationKeys(f(u"Doklad"_s), f(u"DoklRada"_s), f(u"DoklCislo"_s), count, errors);
        if (f(u"Doklad"_s)->AsString().isEmpty())
            errors.Add(
                u"Nezadané označení dokladu. Zadejte jej, nebo vyberte ze seznamu dokladových řad. Pro nové "
                "záznamy vyberte dokladovou řadu v obsahu, doklad se bude plnit automaticky."_s,
                f(u"Doklad"_s));
        // The message is attached to the missing half: an account without a code points to
        // KodBanky, a code without an account to BaUcet. With both empty neither fires, as the
        // loop above has already looked at each of them.
        const bool account = !f(u"BaUcet"_s)->AsString().isEmpty(), code = !f(u"KodBanky"_s)->AsString().isEmpty();
        if (account && !code)
            errors.Add(
                u"Neúplné číslo bankovního účtu - chybí kód banky. Zadejte kód banky do odpovídajícího "
                "údaje."_s,
                f(u"KodBanky"_s));
        if (!account && code)
            errors.Add(
                u"Neúplné číslo bankovního účtu - chybí číslo účtu. Zadejte číslo účtu do odpovídajícího "
                "údaje."_s,
                f(u"BaUcet"_s));
    }
    // An empty designation is left out here, since the whole-record part above reports it with a
    // message of its own.
    if (is(u"Doklad"_s) && !f(u"Doklad"_s)->AsString().isEmpty())
        ledger::dmL->ValidateDocumentNumber(errors, f(u"Doklad"_s), u"PP"_s, true, nullptr);
    for (const QString& name : {u"SpecSym"_s, u"KonSym"_s})
        if (is(name) && !AllDigits(f(name)->AsString()))
            errors.Add(kNonDigit, f(name));
    return errors.Count() > before;
}

bool TCPayOrders::CheckPrevPrikWarnings(data::TCheckList& warnings, TField* field, bool full)
{
    return CheckPrevPrikWarnings(warnings, taPrevPrik, field, full);
}

// Works like the error check, with a null field for the whole record, but what it finds need not
// stop the save. An invalid or empty due date skips all the date comparisons below and is met only
// by the required-field check.
bool TCPayOrders::CheckPrevPrikWarnings(data::TCheckList& warnings, TDataSet& record, TField* field, bool)
{
    if (!m_module.IsFirmaOpen())
        return false;
    TDataSet& ds = record;
    const auto f = [&ds](const QString& name) { return ds.FieldByName(name); };
    const auto is = [field, &f](const QString& name) { return !field || field == f(name); };
    const int before = warnings.Count();
    if (!field) {
        int count = 0;
        ledger::CheckRequiredField(f(u"DatumSpl"_s), warnings, count, true);
    }
    const QDate splatnost = f(u"DatumSpl"_s)->AsDate();
    if (is(u"DatumSpl"_s) && splatnost.isValid()) {
        // Tested only while inserting, so that reopening and saving an old order does not bring
        // the warning up. A due date of today passes, the comparison being strict.
        if (ds.State() == TDataSetState::dsInsert && splatnost < QDate::currentDate())
            warnings.Add(u"Prošlé datum splatnosti."_s, f(u"DatumSpl"_s));
        if (f(u"Datum"_s)->AsDate().isValid() && splatnost < f(u"Datum"_s)->AsDate())
            warnings.Add(
                u"Datum splatnosti je starší než datum (okamžik) vystavení. Nastavte správně datum vystavení "
                "a splatnosti."_s,
                f(u"DatumSpl"_s));
        // The weekend test (6 is Saturday, 7 Sunday) is set first as the fallback. When the
        // calendar lookup throws, its assignment never happens and this value stands.
        bool nonWorking = splatnost.dayOfWeek() >= 6;
        try {
            nonWorking = data::IsNonWorkingDay(splatnost);
        } catch (const std::exception&) {
            // Without the general calendar only weekends count.
        }
        if (nonWorking)
            warnings.Add(
                u"Datum splatnosti připadá na volný den (sobota, neděle nebo svátek). Pokud vaše banka "
                "provádí příkazy k úhradě jen v pracovní dny, upravte datum splatnosti."_s,
                f(u"DatumSpl"_s));
    }
    if (is(u"BaUcet"_s))
        CheckBankAccount(f(u"BaUcet"_s), warnings);
    const QString kod = f(u"KodBanky"_s)->AsString();
    // On the order's own account an unknown bank code is only a warning, while
    // CheckPrevPrikPErrors treats the same finding on an item as an error that blocks the save. An
    // empty code is not reported as unknown.
    if (is(u"KodBanky"_s) && !kod.isEmpty() && !BankKnown(kod))
        warnings.Add(u"Neznámý kód banky %1. Opravte kód banky, nebo jej doplňte do seznamu bank."_s.arg(kod),
                     f(u"KodBanky"_s));
    return warnings.Count() > before;
}

bool TCPayOrders::CheckPrevPrikPErrors(data::TCheckList& errors, TField* field, bool full)
{
    return CheckPrevPrikPErrors(errors, taPrevPrikP, field, full);
}

// Follows the header's checks in its calling rules: a null field for the whole record, a result
// that covers only this call, and no use of the last parameter. VarSym and KonSym are looked at
// twice, once for being filled and once for digits, while SpecSym may be empty.
bool TCPayOrders::CheckPrevPrikPErrors(data::TCheckList& errors, TDataSet& record, TField* field, bool)
{
    if (!m_module.IsFirmaOpen())
        return false;
    TDataSet& ds = record;
    const auto f = [&ds](const QString& name) { return ds.FieldByName(name); };
    const auto is = [field, &f](const QString& name) { return !field || field == f(name); };
    const int before = errors.Count();
    if (!field) {
        int count = 0;
        for (const QString& name : {u"BaUcet"_s, u"KodBanky"_s, u"VarSym"_s, u"KonSym"_s})
            ledger::CheckRequiredField(f(name), errors, count, true);
    }
    const QString kod = f(u"KodBanky"_s)->AsString();
    if (is(u"KodBanky"_s) && !kod.isEmpty() && !BankKnown(kod))
        errors.Add(u"Neznámý kód banky %1. Opravte kód banky, nebo jej doplňte do seznamu bank."_s.arg(kod),
                   f(u"KodBanky"_s));
    for (const QString& name : {u"VarSym"_s, u"SpecSym"_s, u"KonSym"_s})
        if (is(name) && !AllDigits(f(name)->AsString()))
            errors.Add(kNonDigit, f(name));
    return errors.Count() > before;
}

bool TCPayOrders::CheckPrevPrikPWarnings(data::TCheckList& warnings, TField* field, bool full)
{
    return CheckPrevPrikPWarnings(warnings, taPrevPrikP, field, full);
}

bool TCPayOrders::CheckPrevPrikPWarnings(data::TCheckList& warnings, TDataSet& record, TField* field, bool)
{
    if (!m_module.IsFirmaOpen())
        return false;
    TDataSet& ds = record;
    const auto f = [&ds](const QString& name) { return ds.FieldByName(name); };
    const auto is = [field, &f](const QString& name) { return !field || field == f(name); };
    const int before = warnings.Count();
    if (is(u"BaUcet"_s))
        CheckBankAccount(f(u"BaUcet"_s), warnings);
    // Runs only for the whole record and only when the item names a paid document, as it costs a
    // query. A designation that matches no row gives no warning here.
    if (!field && !f(u"DokladS"_s)->AsString().isEmpty()) {
        db::Database& database = m_module.SharedDb();
        SqlBuilder q;
        q.raw(u"select "_s).identList({u"SmerPlatby"_s, u"Celkem"_s}).raw(u" from "_s);
        q.ident(database.requireTable(u"CPZ.DB"_s)).raw(u" where "_s);
        q.append(SqlBuilder::equals({u"DokladS"_s}, {f(u"DokladS"_s)->AsString()}));
        db::Statement st = database.prepare(q);
        if (st.next()) {
            const QString smer = st.text(0);
            const double celkem = st.isNull(1) ? 0.0 : st.real(1);
            // The sign decides together with the direction: P with 1000 warns and V with -500
            // warns, while V with 1000 and P with -500 pass. A NULL total was read as 0, which
            // fits neither condition.
            if ((smer == u"P"_s && celkem > 0.0) || (smer == u"V"_s && celkem < 0.0))
                warnings.Add(
                    u"Uhrazovaný doklad je pohledávka nebo dobropis závazku. Platba by se patrně měla "
                    "přijmout, ne provést."_s,
                    f(u"DokladS"_s));
        }
    }
    // The amount is rounded to two decimals before the comparison, so 0.004 counts as zero and is
    // reported although the stored number is above it.
    if (is(u"Castka"_s) && RoundEx(-2, f(u"Castka"_s)->AsFloat()) <= 0.0)
        warnings.Add(u"Nulová nebo záporná částka."_s, f(u"Castka"_s));
    return warnings.Count() > before;
}

// Returns the series and number joined into one designation, or an empty string when no item pays
// the document. The query sets no order, so with several matching items the first row the database
// gives is the one named.
QString TCPayOrders::PaymentOrderOfDocument(const QString& dokladS)
{
    db::Database& database = m_module.SharedDb();
    SqlBuilder q;
    q.raw(u"select "_s).identList({u"DoklRada"_s, u"DoklCislo"_s}).raw(u" from "_s);
    q.ident(database.requireTable(u"CPREPRP.DB"_s)).raw(u" where "_s);
    q.append(SqlBuilder::equals({u"DokladS"_s}, {dokladS}));
    db::Statement st = database.prepare(q);
    return st.next() ? st.text(0) + st.text(1) : QString();
}

// Recomputes the values from the stored items instead of adding a difference, so repeating the
// call does no harm. The price is that it must run after the items and their order are written,
// and once for each document affected: when an item moves from one document to another, both need
// it.
void TCPayOrders::RefreshPZOrderedAmount(const QString& doklSRada, const QString& doklSCislo)
{
    // The ordered amount and the latest due date from every order item
    // paying the document, in the order's currency when it is the document's.
    db::Database& database = m_module.SharedDb();
    // The currency and the due date live on the order, not on the item, hence the join. It is an
    // inner join, so an item whose order row does not exist adds nothing.
    SqlBuilder q;
    q.raw(u"select p."_s).ident(u"Castka"_s).raw(u", h."_s).ident(u"Mena"_s).raw(u", h."_s).ident(u"DatumSpl"_s);
    q.raw(u" from "_s).ident(database.requireTable(u"CPREPRP.DB"_s)).raw(u" p join "_s);
    q.ident(database.requireTable(u"CPREPR.DB"_s)).raw(u" h on h."_s).ident(u"DoklRada"_s).raw(u" = p."_s);
    q.ident(u"DoklRada"_s).raw(u" and h."_s).ident(u"DoklCislo"_s).raw(u" = p."_s).ident(u"DoklCislo"_s);
    q.raw(u" where p."_s).ident(u"DoklSRada"_s).raw(u" = "_s).value(doklSRada);
    q.raw(u" and p."_s).ident(u"DoklSCislo"_s).raw(u" = "_s).value(doklSCislo);
    QString smer, mena;
    // Only the currency is used below; the direction comes along because the lookup returns both.
    // When the lookup fails, the document's row is left untouched.
    if (!m_module.GetPZDirectionAndCurrency(doklSRada, doklSCislo, smer, mena))
        return;
    db::Statement st = database.prepare(q);
    // Summed in whole hundredths so that binary fractions cannot build up: three items of 0.10
    // give 10 + 10 + 10 = 30, written back as 0.30.
    std::int64_t total = 0;
    QDate last;
    while (st.next()) {
        // The currency filters the amount but not the date. For a document in CZK with items of
        // 500.00 CZK due on the 10th and 20.00 EUR due on the 15th, the total is 50000 hundredths,
        // that is 500.00, and the date is the 15th.
        if (st.text(1) == mena)
            total += Hundredths(st.isNull(0) ? 0.0 : st.real(0));
        if (!st.isNull(2) && (!last.isValid() || st.date(2) > last))
            last = st.date(2);
    }
    // With no item left the row is still written, with 0 and a NULL date. That is how the ordered
    // amount disappears after the last item or the whole order has been deleted.
    database.exec(SqlBuilder::update(database.requireTable(u"CPZ.DB"_s), {u"UhrazenoPrevPrik"_s, u"DatumPrevPrik"_s},
                                     {FromHundredths(total), last.isValid() ? QVariant(last) : QVariant()},
                                     SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {doklSRada, doklSCislo})));
}

// An emptied name leaves the bank data as they are, whereas a name that matches no own account
// clears all four fields, so the data of the previously chosen account cannot stay under a new
// name.
void TCPayOrders::PrevPrikNazevUctuChanged(TDataSet& ds)
{
    const QString nazev = ds.FieldByName(u"NazevUctu"_s)->AsString();
    if (nazev.isEmpty() || !m_module.IsFirmaOpen())
        return;
    // The own account of that name, each value empty when it is not found.
    db::Database& database = m_module.SharedDb();
    QString baUcet, kodBanky, specSym, banka;
    SqlBuilder q;
    q.raw(u"select "_s).identList({u"BaUcet"_s, u"KodBanky"_s, u"SpecSym"_s}).raw(u" from "_s);
    q.ident(database.requireTable(u"LFIRMAUC.DB"_s)).raw(u" where "_s);
    q.append(SqlBuilder::equals({u"NazevUctu"_s}, {nazev}));
    if (db::Statement st = database.prepare(q); st.next()) {
        baUcet = st.text(0);
        kodBanky = st.text(1);
        specSym = st.text(2);
    }
    // The bank's name is a convenience and must not block the choice of an account, so every
    // failure on this path ends with an empty name. Both sides are compared in upper case, which
    // makes the case of the code irrelevant.
    if (!kodBanky.isEmpty() && data::GeneralDatabasesSet()) {
        try {
            db::Database& general = data::GeneralLocalDb();
            SqlBuilder b;
            b.raw(u"select "_s).ident(u"Nazev"_s).raw(u" from "_s).ident(general.requireTable(u"GBANKY.DB"_s));
            b.raw(u" where upper("_s).ident(u"Kod"_s).raw(u") = "_s).value(kodBanky.toUpper());
            if (db::Statement st = general.prepare(b); st.next())
                banka = st.text(0);
        } catch (const std::exception&) {
            // An unreadable register of banks names no bank.
        }
    }
    ds.FieldByName(u"BaUcet"_s)->SetValue(baUcet);
    ds.FieldByName(u"KodBanky"_s)->SetValue(kodBanky);
    ds.FieldByName(u"SpecSym"_s)->SetValue(specSym);
    ds.FieldByName(u"Banka"_s)->SetValue(banka);
}

// A field without a proposal gets its present value back, so the caller may assign the result in
// any case. The same happens while no firm is open; only a null field gives an empty variant.
QVariant TCPayOrders::GetPrevPrikDefaultValue(TField* field)
{
    if (!field)
        return {};
    if (!m_module.IsFirmaOpen())
        return field->Value();
    ledger::TdmL& l = *ledger::dmL;
    TDataSet& ds = *field->DataSet();
    const QString name = field->FieldName();
    // The table is told by its address, so a field of another data set gets no proposal even when
    // its name matches.
    if (&ds == &taPrevPrik) {
        if (name == u"Datum"_s)
            return m_module.ProposedDocumentDate(TdmC::TDatedAgenda::PayOrder);
        if (name == u"DatumSpl"_s) {
            const QDate datum = ds.FieldByName(u"Datum"_s)->AsDate();
            // The proposal is derived from Datum, so without a valid Datum the due date keeps its
            // value. Where the general databases are not set, the day of issue itself is proposed.
            if (!datum.isValid())
                return field->Value();
            return data::GeneralDatabasesSet() ? data::NextWorkingDay(datum) : datum;
        }
        if (name == u"Mena"_s)
            return l.FirmaString(u"Mena"_s);
    } else if (&ds == &taPrevPrikP && name == u"KonSym"_s) {
        return l.FirmaString(u"ImplKonSym"_s);
    }
    return field->Value();
}

// Rebuilds the item count, the total and the shared KonSym from the stored rows and posts the
// header. Two items of 100.10 and 200.20 give 10010 + 20020 = 30030, so Celkem becomes 300.30 and
// PocetPolozek 2. An order without items gets 0, 0.00 and an empty KonSym.
void TCPayOrders::SumPrevPrikItemsIntoHeader()
{
    if (!m_module.IsFirmaOpen() || !taPrevPrik.Active() || taPrevPrik.IsEmpty())
        return;
    TDataSet& h = taPrevPrik;
    db::Database& database = m_module.SharedDb();
    SqlBuilder q;
    q.raw(u"select "_s).identList({u"Castka"_s, u"KonSym"_s}).raw(u" from "_s);
    q.ident(database.requireTable(u"CPREPRP.DB"_s)).raw(u" where "_s);
    // The designation is asked from the module and not read from the header's fields, because a
    // changed designation reaches the items only when the header is stored.
    q.append(SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s}, {m_module.ItemsRadaOf(h), m_module.ItemsCisloOf(h)}));
    q.raw(u" order by "_s).ident(u"Klic"_s);
    db::Statement st = database.prepare(q);
    int count = 0;
    std::int64_t total = 0;
    QString konSym;
    bool same = true;
    while (st.next()) {
        total += Hundredths(st.isNull(0) ? 0.0 : st.real(0));
        // The first row is recognised by the count and not by an empty konSym, so an empty symbol
        // is a value like any other. Symbols 0308 and 0308 leave 0308 on the header; 0308 and
        // 0558, or an empty one and 0308, leave it blank.
        if (count == 0)
            konSym = st.text(1);
        else if (st.text(1) != konSym)
            same = false;
        ++count;
    }
    // A header already being edited or inserted is used as it is; only one at rest has to be
    // locked before its fields can be written.
    if (h.State() == TDataSetState::dsBrowse)
        m_module.LockHeaderForItem(h, m_headerLockedByItem);
    h.FieldByName(u"PocetPolozek"_s)->SetValue(count);
    h.FieldByName(u"Celkem"_s)->SetValue(FromHundredths(total));
    h.FieldByName(u"KonSym"_s)->SetValue(same ? konSym : QString());
    // The flag stays raised for the length of the post, since the header's handler after the
    // commit tests it before refreshing the items. Lowering it afterwards also ends the item's
    // hold on the header.
    m_headerLockedByItem = true;  // the item's save stores the header
    data::PostWithoutConfirmation(taPrevPrik);
    m_headerLockedByItem = false;
}

// Only appends to the list, so the caller clears it first. Items without a document number pay no
// document and are passed over. A document paid by two items appears twice, which merely repeats
// its recount. The tab keeps series and number separable later.
void TCPayOrders::RememberPaidOfOrder(const QString& rada, const QString& cislo)
{
    db::Database& database = m_module.SharedDb();
    SqlBuilder q;
    q.raw(u"select "_s).identList({u"DoklSRada"_s, u"DoklSCislo"_s}).raw(u" from "_s);
    q.ident(database.requireTable(u"CPREPRP.DB"_s)).raw(u" where "_s);
    q.append(SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s}, {rada, cislo}));
    db::Statement st = database.prepare(q);
    while (st.next())
        if (!st.text(1).isEmpty())
            m_orderedDocsToRefresh << st.text(0) + u'\t' + st.text(1);
}

// Takes the list over and leaves an empty one behind before the first recount, so a second call in
// the same save finds nothing to do. An entry is split at its first tab: the part before it is the
// series, the rest is the number.
void TCPayOrders::RefreshOrderedAmounts()
{
    const QStringList docs = std::exchange(m_orderedDocsToRefresh, {});
    for (const QString& doc : docs)
        RefreshPZOrderedAmount(doc.section(u'\t', 0, 0), doc.section(u'\t', 1));
}

void TCPayOrders::AttachHeaderRules()
{
    LinkPrevPrikItems();
    taPrevPrikP.AddCalcField(u"CaDatumSpl"_s, dataset::TFieldType::ftDate);
    m_module.AddDisplayFields(taPrevPrikP, {u"CaFirmaNazev"_s});
    // Every item row shows the due date of its order, taken from the header's current record. With
    // no header open the value is empty.
    data::Rules(taPrevPrikP).On(data::TRecordEvent::CalcFields, [this](TDataSet& ds) {
        ds.FieldByName(u"CaDatumSpl"_s)
            ->SetValue(taPrevPrik.Active() && !taPrevPrik.IsEmpty() ? taPrevPrik.FieldByName(u"DatumSpl"_s)->Value()
                                                                    : QVariant());
        m_module.CalcDisplayFields(ds);
    });

    data::Rules(taPrevPrik).On(data::TRecordEvent::AfterOpen, [this](TDataSet& ds) {
        m_module.AttachFieldValidation(
            ds, {u"Doklad"_s, u"DatumSpl"_s, u"BaUcet"_s, u"KodBanky"_s, u"KonSym"_s, u"SpecSym"_s}, kPrevPrikCaption,
            [this](data::TCheckList& errors, TField* fl) { return CheckPrevPrikErrors(errors, fl, true); });
        // The typed text is first split into series and number, because the offer of a free number
        // and the comparison with the former designation both work on the split fields.
        ds.FieldByName(u"Doklad"_s)->OnChange = [this](TField& fl) {
            TDataSet& d = *fl.DataSet();
            ledger::TdmL& l = *ledger::dmL;
            l.SplitDocumentNumberToFields(&fl, kPrevPrikCaption, d.FieldByName(u"DoklCislo"_s),
                                          d.FieldByName(u"DoklRada"_s));
            QString proposal;
            if (l.OfferNextFreeDocumentNumberOnChange(d.FieldByName(u"DoklRada"_s), d.FieldByName(u"DoklCislo"_s),
                                                      m_editStartRada, m_editStartCislo, kPrevPrikCaption, proposal)) {
                // An accepted proposal is joined to the series, so PP and 0012 give PP0012. An
                // empty proposal puts back the designation the record had when the edit began.
                fl.SetValue(proposal.isEmpty() ? m_editStartRada + m_editStartCislo
                                               : d.FieldByName(u"DoklRada"_s)->AsString() + proposal);
                return;
            }
            // Only an existing record can have its designation changed, and only a user at the
            // screen needs to be told. Comparing with the remembered values keeps the message away
            // when the same designation is typed again.
            if (d.State() == TDataSetState::dsEdit && m_module.Interactive &&
                (d.FieldByName(u"DoklRada"_s)->AsString() != m_editStartRada ||
                 d.FieldByName(u"DoklCislo"_s)->AsString() != m_editStartCislo))
                MsgBoxWarning(kPrevPrikCaption,
                              u"Změnil(a) jste označení dokladu, což není obvyklý úkon. Původní "
                              "hodnoty záznamu můžete vrátit klávesou Esc."_s);
            // The items stay under their designation until the store.
        };
        ds.FieldByName(u"NazevUctu"_s)->OnChange = [this](TField& fl) { PrevPrikNazevUctuChanged(*fl.DataSet()); };
    });
    data::Rules(taPrevPrik).On(data::TRecordEvent::NewRecord, [this](TDataSet& ds) {
        // A new record has no former designation. Without the clearing, the values of the order
        // edited before would be taken for the ones to return to when the number is changed.
        m_editStartRada.clear();
        m_editStartCislo.clear();
        ds.FieldByName(u"Celkem"_s)->SetValue(0.0);
        ds.FieldByName(u"PocetPolozek"_s)->SetValue(0);
        ds.FieldByName(u"Inkaso"_s)->SetValue(false);
        ds.FieldByName(u"Datum"_s)->SetValue(m_module.ProposedDocumentDate(TdmC::TDatedAgenda::PayOrder));
        if (!m_module.IsFirmaOpen())
            return;
        ledger::TdmL& l = *ledger::dmL;
        ds.FieldByName(u"Mena"_s)->SetValue(l.FirmaString(u"Mena"_s));
        ds.FieldByName(u"KonSym"_s)->SetValue(l.FirmaString(u"ImplKonSym"_s));
        ledger::TFirmaUctData account;
        if (l.GetMainFirmaUctData(account)) {
            // The account's name is set before the rest because its change handler writes BaUcet,
            // KodBanky, SpecSym and Banka itself. The lines after it then settle the values of the
            // main account, while Banka is filled by that handler alone.
            ds.FieldByName(u"NazevUctu"_s)->SetValue(account.NazevUctu);
            ds.FieldByName(u"BaUcet"_s)->SetValue(account.BaUcet);
            ds.FieldByName(u"KodBanky"_s)->SetValue(account.KodBanky);
            ds.FieldByName(u"SpecSym"_s)->SetValue(account.SpecSym);
            ds.FieldByName(u"IBAN"_s)->SetValue(account.IBAN);
            ds.FieldByName(u"SWIFT"_s)->SetValue(account.SWIFT);
            ds.FieldByName(u"AdresaBanky"_s)->SetValue(account.AdresaBanky);
        }
        const QString rada = ds.FieldByName(u"DoklRada"_s)->AsString();
        if (!rada.isEmpty())
            ds.FieldByName(u"Doklad"_s)->SetValue(l.ProposeDocumentNumber(ds, rada));
    });
    data::Rules(taPrevPrik).On(data::TRecordEvent::BeforeInsert, [](TDataSet& ds) {
        if (!static_cast<TFTable&>(ds).MasterSource()) {
            MsgBoxError(kPrevPrikCaption,
                        u"Nový záznam nelze pořídit bez výběru dokladové řady. Vyberte nejprve řadu dokladů v obsahu. "
                        "Přejděte do Obsahu klávesou Alt+B, vyberte řadu, stiskněte Enter a můžete pořídit nový "
                        "záznam."_s);
            dataset::Abort();
        }
        if (ledger::dmL->WarnUnsavedRegisters())
            dataset::Abort();
    });
    data::Rules(taPrevPrik).On(data::TRecordEvent::BeforeEdit, [this](TDataSet& ds) {
        if (ledger::dmL->WarnUnsavedRegisters())
            dataset::Abort();
        // Remembered only once the edit is allowed. The save compares against these two values to
        // find out whether the items must move to another designation.
        m_editStartRada = ds.FieldByName(u"DoklRada"_s)->AsString();
        m_editStartCislo = ds.FieldByName(u"DoklCislo"_s)->AsString();
    });
    data::Rules(taPrevPrik).Before(data::TSaveOp::Post, [this](TDataSet& ds) {
        ledger::TdmL& l = *ledger::dmL;
        m_module.OfferNextNumberIfUsed(ds, u"CPREPR.DB"_s, kPrevPrikCaption);
        if (l.WarnUnsavedRegisters())
            dataset::Abort();
        // The checks run only for a record inside the processed period and only while
        // MasterSumUpdateIdle() answers true; otherwise the post goes on without them.
        if (m_module.IsRecordInPeriod(ds) && data::MasterSumUpdateIdle()) {
            data::TCheckList errors, warnings;
            CheckPrevPrikErrors(errors, nullptr, true);
            CheckPrevPrikWarnings(warnings, nullptr, true);
            // The list is shown before the errors are tested, so the user sees them even though
            // they end the save in any case. With warnings alone the answer given there decides.
            if (data::ShowDiscrepancies(kPrevPrikCaption, errors, warnings) || !errors.IsEmpty())
                dataset::Abort();
        }
    });
    data::Rules(taPrevPrik).InUnit(data::TUnitStep::BeforePost, [this](TDataSet& ds) {
        const QString rada = ds.FieldByName(u"DoklRada"_s)->AsString();
        const QString cislo = ds.FieldByName(u"DoklCislo"_s)->AsString();
        const bool inserting = ds.State() == TDataSetState::dsInsert;
        m_module.TakeDocumentNumber(ds, u"CPREPR.DB"_s);
        m_orderedDocsToRefresh.clear();
        // An order renumbered from PP 0012 to PP 0015 has its items still stored under PP 0012, so
        // they are moved here in the same unit. This must precede the remembering of paid
        // documents below, which looks the items up by the new designation. A new order has
        // nothing to move.
        if (!inserting && (rada != m_editStartRada || cislo != m_editStartCislo)) {
            db::Database& database = m_module.SharedDb();
            database.exec(SqlBuilder::update(
                database.requireTable(u"CPREPRP.DB"_s), {u"DoklRada"_s, u"DoklCislo"_s}, {rada, cislo},
                SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s}, {m_editStartRada, m_editStartCislo})));
        }
        // A changed currency or due date moves what the paid documents show.
        if (!inserting)
            RememberPaidOfOrder(rada, cislo);
    });
    data::Rules(taPrevPrik).InUnit(data::TUnitStep::AfterPost, [this](TDataSet& ds) {
        m_module.AdvanceSeriesOfStored(ds, u"DoklRada"_s, u"DoklCislo"_s);
        // Belongs after the post, as the recount joins the stored order and would otherwise read
        // the old currency and due date.
        RefreshOrderedAmounts();
    });
    data::Rules(taPrevPrik).AfterCommit(data::TSaveOp::Post, [this](TDataSet& ds) {
        // The stored designation becomes the new point of comparison, so the next change is
        // measured against what the items now carry.
        m_editStartRada = ds.FieldByName(u"DoklRada"_s)->AsString();
        m_editStartCislo = ds.FieldByName(u"DoklCislo"_s)->AsString();
        // Stored by an item's save, the items refresh themselves.
        if (!m_headerLockedByItem && taPrevPrikP.Active() && taPrevPrikP.State() == TDataSetState::dsBrowse)
            taPrevPrikP.Refresh();
    });
    // The refusals come first, before anything is written. The paid documents must then be
    // collected before the items are removed, since the item rows are the only place they are read
    // from.
    data::Rules(taPrevPrik).InUnit(data::TUnitStep::BeforeDelete, [this](TDataSet& ds) {
        m_module.UnsavedDependenciesRefusal().RaiseIfRefused();
        db::Database& database = m_module.SharedDb();
        const QString rada = ds.FieldByName(u"DoklRada"_s)->AsString();
        const QString cislo = ds.FieldByName(u"DoklCislo"_s)->AsString();
        m_module.RefuseItemsLockedElsewhere(taPrevPrik, u"CPREPRP.DB"_s, rada, cislo);
        m_orderedDocsToRefresh.clear();
        RememberPaidOfOrder(rada, cislo);
        // The items go with their order; the paid documents are recounted after it.
        database.exec(SqlBuilder::remove(database.requireTable(u"CPREPRP.DB"_s),
                                         SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s}, {rada, cislo})));
    });
    data::Rules(taPrevPrik).InUnit(data::TUnitStep::AfterDelete, [this](TDataSet&) { RefreshOrderedAmounts(); });
    data::Rules(taPrevPrik).AfterCommit(data::TSaveOp::Delete, [this](TDataSet&) {
        if (taPrevPrikP.Active())
            taPrevPrikP.Refresh();
    });
}

void TCPayOrders::AttachItemRules()
{
    // The handlers belong to the fields and are set each time the table opens. A change of the
    // paid document goes to PrevPrikPDokladSChanged, which fills the rest of the item.
    data::Rules(taPrevPrikP).On(data::TRecordEvent::AfterOpen, [this](TDataSet& ds) {
        m_module.AttachFieldValidation(
            ds, {u"BaUcet"_s, u"KodBanky"_s, u"SpecSym"_s, u"VarSym"_s, u"KonSym"_s}, kPrevPrikCaption,
            [this](data::TCheckList& errors, TField* fl) { return CheckPrevPrikPErrors(errors, fl, true); });
        ds.FieldByName(u"Firma"_s)->OnChange = [](TField& fl) {
            if (fl.AsString().isEmpty() || !ledger::dmL)
                return;
            TDataSet& d = *fl.DataSet();
            // The partner's bank data as the address book holds them; the
            // store checks them.
            d.FieldByName(u"BaUcet"_s)->SetValueQuietly(ledger::dmL->LookupAdresyBaUcet(fl.AsString()));
            d.FieldByName(u"KodBanky"_s)->SetValueQuietly(ledger::dmL->LookupAdresyKodBanky(fl.AsString()));
            d.FieldByName(u"SpecSym"_s)->SetValueQuietly(ledger::dmL->LookupAdresySpecSym(fl.AsString()));
        };
        ds.FieldByName(u"DokladS"_s)->OnChange = [this](TField& fl) { PrevPrikPDokladSChanged(*fl.DataSet()); };
    });
    // Before an insert or an edit a box tells why not; inside a delete's
    // unit the delete is refused with the reason.
    const auto lockHeader = [this](const QString& outside, bool inUnit) {
        if (inUnit)
            m_module.UnsavedDependenciesRefusal().RaiseIfRefused();
        else if (m_module.HasUnsavedDependencies())
            dataset::Abort();
        // An item may change only under an open order lying in the processed period. In a delete's
        // unit the reason travels with the refusal; otherwise it is shown in a box, but only if
        // there is an order, because without one the message about the period would make no sense.
        if (!taPrevPrik.Active() || taPrevPrik.IsEmpty() || !taPrevPrik.IsInDTInterval()) {
            if (inUnit)
                Refuse(kRefusalDocumentOutOfPeriod, outside);
            if (taPrevPrik.Active() && !taPrevPrik.IsEmpty())
                MsgBoxInfo(kPrevPrikCaption, outside);
            dataset::Abort();
        }
        // The header is locked as early as the item's edit begins, because saving the item will
        // write the totals into it.
        m_module.LockHeaderForItem(taPrevPrik, m_headerLockedByItem);
    };
    data::Rules(taPrevPrikP).On(data::TRecordEvent::NewRecord, [this](TDataSet&) { m_oldItemValues.clear(); });
    data::Rules(taPrevPrikP).On(data::TRecordEvent::BeforeInsert, [lockHeader](TDataSet&) {
        lockHeader(u"Záznam nelze pořídit, protože doklad není ve zpracovávaném období"_s, false);
    });
    data::Rules(taPrevPrikP).On(data::TRecordEvent::BeforeEdit, [this, lockHeader](TDataSet& ds) {
        // The snapshot is the only record of which document the item paid before the edit; the
        // save needs it to recount that document as well.
        m_oldItemValues = Snapshot(ds);
        lockHeader(u"Záznam nelze změnit, protože doklad není ve zpracovávaném období"_s, false);
    });
    data::Rules(taPrevPrikP).On(data::TRecordEvent::AfterCancel, [this](TDataSet&) {
        // The header's edit is dropped only when an item started it. A header the user was editing
        // on their own keeps its unsaved changes.
        if (m_headerLockedByItem && taPrevPrik.State() == TDataSetState::dsEdit)
            taPrevPrik.Cancel();
        m_headerLockedByItem = false;
    });
    // Collects the documents whose ordered amount the write can change: the one paid before and,
    // unless the item is being deleted, the one paid now. An item moved from document A to B lists
    // both, an insert only the new one. The snapshot is read by field index, so it must come from
    // this same table.
    const auto rememberPaid = [this](TDataSet& ds, const QVariantList& old, bool deleting) {
        m_orderedDocsToRefresh.clear();
        const int rada = ds.FieldByName(u"DoklSRada"_s)->Index(), cislo = ds.FieldByName(u"DoklSCislo"_s)->Index();
        if (!old.isEmpty() && !old.value(cislo).toString().isEmpty())
            m_orderedDocsToRefresh << old.value(rada).toString() + u'\t' + old.value(cislo).toString();
        if (!deleting && !ds.Fields(cislo)->AsString().isEmpty())
            m_orderedDocsToRefresh << ds.Fields(rada)->AsString() + u'\t' + ds.Fields(cislo)->AsString();
    };
    data::Rules(taPrevPrikP).Before(data::TSaveOp::Post, [this](TDataSet&) {
        if (m_module.HasUnsavedDependencies())
            dataset::Abort();
        // The period is tested on the order, as the item is saved under it, and the checks then
        // follow the same pattern as for the header: errors stop the save, warnings leave the
        // choice to the user.
        if (taPrevPrik.IsInDTInterval() && data::MasterSumUpdateIdle()) {
            data::TCheckList errors, warnings;
            CheckPrevPrikPErrors(errors, nullptr, true);
            CheckPrevPrikPWarnings(warnings, nullptr, true);
            if (data::ShowDiscrepancies(kPrevPrikCaption, errors, warnings) || !errors.IsEmpty())
                dataset::Abort();
        }
    });
    data::Rules(taPrevPrikP).InUnit(data::TUnitStep::BeforePost, [this, rememberPaid](TDataSet& ds) {
        m_module.AssignItemKey(ds, u"CPREPRP.DB"_s);
        // The snapshot counts only in an edit; an insert passes an empty list, so that no earlier
        // item's document gets mixed in.
        rememberPaid(ds, ds.State() == TDataSetState::dsEdit ? m_oldItemValues : QVariantList(), false);
    });
    // The order matters. Posting the header runs its own step before the post, which clears the
    // list of remembered documents and fills it from the order's present items. Summing first
    // would therefore lose a document that the item no longer pays, and its ordered amount would
    // stay too high.
    const auto afterItemWritten = [this](TDataSet&) {
        RefreshOrderedAmounts();
        SumPrevPrikItemsIntoHeader();
    };
    data::Rules(taPrevPrikP).InUnit(data::TUnitStep::AfterPost, afterItemWritten);
    data::Rules(taPrevPrikP).InUnit(data::TUnitStep::AfterDelete, afterItemWritten);
    // Dropped only after the commit, so that a save that was rolled back can be tried again with
    // the former values still known.
    data::Rules(taPrevPrikP).AfterCommit(data::TSaveOp::Post, [this](TDataSet&) { m_oldItemValues.clear(); });
    data::Rules(taPrevPrikP).InUnit(data::TUnitStep::BeforeDelete, [this, lockHeader, rememberPaid](TDataSet& ds) {
        lockHeader(u"Záznam nelze smazat, protože doklad není ve zpracovávaném období."_s, true);
        // A delete from browsing has had no edit before it, so the snapshot is taken now. If the
        // item is being edited, the snapshot from the start of the edit is kept, because it holds
        // the stored document and not the one just typed.
        if (ds.State() == TDataSetState::dsBrowse)
            m_oldItemValues = Snapshot(ds);
        rememberPaid(ds, m_oldItemValues, true);
    });
}

// Fills the item from the document it pays. The designation is split first, since the lookup goes
// by series and number. An emptied designation or one without a matching row leaves the other
// fields of the item alone.
void TCPayOrders::PrevPrikPDokladSChanged(TDataSet& ds)
{
    if (!m_module.IsFirmaOpen())
        return;
    ledger::TdmL& l = *ledger::dmL;
    TField* dokladS = ds.FieldByName(u"DokladS"_s);
    l.SplitDocumentNumberToFields(dokladS, kPrevPrikCaption, ds.FieldByName(u"DoklSCislo"_s),
                                  ds.FieldByName(u"DoklSRada"_s));
    if (dokladS->AsString().isEmpty())
        return;
    db::Database& database = m_module.SharedDb();
    SqlBuilder q;
    // The values are read by position further down, so the order of this list is tied to the
    // indexes used there.
    q.raw(u"select "_s)
        .identList({u"Stornovano"_s, u"Celkem"_s, u"Uhrazeno"_s, u"Zalohy"_s, u"UhrazenoDrive"_s, u"TypDokladu"_s,
                    u"Mena"_s, u"Firma"_s, u"BaUcet"_s, u"KodBanky"_s, u"SpecSym"_s, u"VarSym"_s, u"KonSym"_s,
                    u"Text"_s, u"DokladS"_s});
    q.raw(u" from "_s).ident(database.requireTable(u"CPZ.DB"_s)).raw(u" where "_s);
    q.append(SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {ds.FieldByName(u"DoklSRada"_s)->AsString(),
                                                                    ds.FieldByName(u"DoklSCislo"_s)->AsString()}));
    db::Statement st = database.prepare(q);
    if (!st.next())
        return;
    const auto real = [&st](int i) { return st.isNull(i) ? 0.0 : st.real(i); };
    // What is left to pay is the total less the three kinds of amounts already settled, NULL
    // counting as 0: 1000 - 300 - 200 - 0 leaves 500.
    const double kUhrade = real(1) - real(2) - real(3) - real(4);
    const QString designation = st.text(14);
    if (m_module.Interactive && st.boolean(0))
        MsgBoxWarning(kPrevPrikCaption, u"Upozornění: uhrazovaný doklad %1 je stornován."_s.arg(designation));
    // Rounded before the comparison because subtracting doubles can leave a trace: 0.3 - 0.1 - 0.2
    // is not exactly zero, yet the document is paid.
    if (m_module.Interactive && RoundEx(-2, kUhrade) == 0.0)
        MsgBoxWarning(kPrevPrikCaption, u"Upozornění: uhrazovaný doklad %1 je již uhrazen."_s.arg(designation));
    // Another order's item for the same document, found by a bound designation.
    const QString order = PaymentOrderOfDocument(dokladS->AsString());
    if (!order.isEmpty())
        MsgBoxWarning(kPrevPrikCaption,
                      u"Upozornění: na uhrazovaný doklad %1 byl již vystaven příkaz k úhradě %2."_s.arg(
                          dokladS->AsString(), order));
    // With a user present, the item is filled only when the hook confirms both the choice and the
    // taking of all values; with no hook set, nothing is copied. The hook is also told whether the
    // amount is still zero. Without a user the values are taken without asking.
    if (m_module.Interactive) {
        bool takeAll = false;
        const bool chosen =
            m_module.PaidDocHooks().SelectPZByDokladS &&
            m_module.PaidDocHooks().SelectPZByDokladS(
                dokladS->AsString(), RoundEx(-2, ds.FieldByName(u"Castka"_s)->AsFloat()) == 0.0, true, takeAll);
        m_module.TakeAllPaidDocValues = takeAll;
        if (!chosen || !takeAll)
            return;
    }
    ds.FieldByName(u"Firma"_s)->SetValueQuietly(st.text(7));
    // These bank data are the document's own, unlike those the change handler of Firma takes from
    // the address book.
    ds.FieldByName(u"BaUcet"_s)->SetValueQuietly(st.text(8));
    ds.FieldByName(u"KodBanky"_s)->SetValueQuietly(st.text(9));
    ds.FieldByName(u"SpecSym"_s)->SetValueQuietly(st.text(10));
    ds.FieldByName(u"VarSym"_s)->SetValueQuietly(st.text(11));
    // A document without a KonSym gets the firm's default one, as the item's checks require the
    // field to be filled.
    ds.FieldByName(u"KonSym"_s)->SetValueQuietly(st.text(12).isEmpty() ? l.FirmaString(u"ImplKonSym"_s) : st.text(12));
    ds.FieldByName(u"Poznamka"_s)->SetValueQuietly(st.text(13));
    const QString orderMena = taPrevPrik.Active() && !taPrevPrik.IsEmpty()
                                  ? taPrevPrik.FieldByName(u"Mena"_s)->AsString()
                                  : l.FirmaString(u"Mena"_s);
    // The amount is copied only in the same currency, as nothing is converted here; otherwise
    // Castka stays as it was and the user is asked to enter it. For type D the sign is turned, so
    // a remainder of -500 becomes 500 to be paid.
    if (orderMena == st.text(6))
        ds.FieldByName(u"Castka"_s)->SetValueQuietly(st.text(5) == u"D"_s ? -kUhrade : kUhrade);
    else
        MsgBoxWarning(kPrevPrikCaption,
                      u"Měna závazku je jiná než je měna v dokladu úhrady, doplňte uhrazovanou částku ručně."_s);
}

// --- the module's services, forwarded to the agenda ---

bool TdmC::LinkPrevPrikItems() { return m_payOrders->LinkPrevPrikItems(); }

bool TdmC::UnlinkPrevPrikItems() { return m_payOrders->UnlinkPrevPrikItems(); }

// These forwards add no checks of their own and do not test the pointer, so the agenda object must
// exist before any of them is called.
bool TdmC::CheckPrevPrikErrors(data::TCheckList& errors, TField* field, bool full)
{
    return m_payOrders->CheckPrevPrikErrors(errors, field, full);
}

bool TdmC::CheckPrevPrikErrors(data::TCheckList& errors, TDataSet& record, TField* field, bool full)
{
    return m_payOrders->CheckPrevPrikErrors(errors, record, field, full);
}

bool TdmC::CheckPrevPrikWarnings(data::TCheckList& warnings, TField* field, bool full)
{
    return m_payOrders->CheckPrevPrikWarnings(warnings, field, full);
}

bool TdmC::CheckPrevPrikWarnings(data::TCheckList& warnings, TDataSet& record, TField* field, bool full)
{
    return m_payOrders->CheckPrevPrikWarnings(warnings, record, field, full);
}

bool TdmC::CheckPrevPrikPErrors(data::TCheckList& errors, TField* field, bool full)
{
    return m_payOrders->CheckPrevPrikPErrors(errors, field, full);
}

bool TdmC::CheckPrevPrikPErrors(data::TCheckList& errors, TDataSet& record, TField* field, bool full)
{
    return m_payOrders->CheckPrevPrikPErrors(errors, record, field, full);
}

bool TdmC::CheckPrevPrikPWarnings(data::TCheckList& warnings, TField* field, bool full)
{
    return m_payOrders->CheckPrevPrikPWarnings(warnings, field, full);
}

bool TdmC::CheckPrevPrikPWarnings(data::TCheckList& warnings, TDataSet& record, TField* field, bool full)
{
    return m_payOrders->CheckPrevPrikPWarnings(warnings, record, field, full);
}

// More than a calculation: it posts the header, so the rules of a header save run with it.
void TdmC::SumPrevPrikItemsIntoHeader() { m_payOrders->SumPrevPrikItemsIntoHeader(); }

QVariant TdmC::GetPrevPrikDefaultValue(TField* field) { return m_payOrders->GetPrevPrikDefaultValue(field); }

void TdmC::PrevPrikNazevUctuChanged(TDataSet& ds) { m_payOrders->PrevPrikNazevUctuChanged(ds); }

QString TdmC::PaymentOrderOfDocument(const QString& dokladS) { return m_payOrders->PaymentOrderOfDocument(dokladS); }

}  // namespace pelorn::documents
