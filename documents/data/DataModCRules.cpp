// Closing operations and opening subledger balances, moving document
// items, and the rate and VAT date offered for a new date of the
// accounting case.
#include "documents/data/DataModC.h"

#include "data/DRules.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "foundation/FStrUtils.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/QaLUtils.h"
#include "platform/dataset/SaveUnit.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Transaction.h"

#include <QDateTime>

#include <memory>
#include <utility>

namespace pelorn::documents {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kUzavOpCaption = u"Uzávěrkové operace"_s;
const QString kPSSaldoCaption = u"Počáteční stavy saldokonta"_s;
const QString kMissingDesignation =
    u"Nezadané označení dokladu. Zadejte jej, nebo vyberte ze seznamu dokladových řad. Pro nové záznamy vyberte "
    "dokladovou řadu v obsahu, doklad se bude plnit automaticky."_s;
// The key no stored item carries, held by one item during a swap.
constexpr int kTemporaryKey = 2147483647;

}  // namespace

// Only P maps to 11. Everything else, an empty or unknown type included, falls to 16, so a record
// with just KodProPriznani filled in also gets a column.
QString TdmC::UzavOpColumn(const QString& typUzavOp) { return typUzavOp == u"P"_s ? u"11"_s : u"16"_s; }

// Doubles as the test of a valid type: CheckUzavOpErrors treats a code for which this returns an
// empty string as wrong. A new type therefore needs a name here before it can be saved, and
// CaNazevTypu shows the same text.
QString TdmC::GetUzavOpTypeName(const QString& typ)
{
    if (typ == u"P"_s)
        return u"Příjmy"_s;
    if (typ == u"H"_s)
        return u"Odpisy HIM"_s;
    if (typ == u"N"_s)
        return u"Odpisy NIM"_s;
    if (typ == u"V"_s)
        return u"Jiné výdaje"_s;
    if (typ == u"Z"_s)
        return u"Položky upravující základ daně"_s;
    return {};
}

bool TdmC::CheckUzavOpErrors(data::TCheckList& errors, TField* field)
{
    return CheckUzavOpErrors(errors, taUzavOp, field);
}

// With a null field the whole record is checked, required values included; with a field given,
// just the rules for that field run, so a half-filled record is not reported while the user is
// still typing. Returns true when this call added a line, whatever the list held before.
bool TdmC::CheckUzavOpErrors(data::TCheckList& errors, TDataSet& record, TField* field)
{
    if (!IsFirmaOpen())
        return false;
    TDataSet& ds = record;
    const auto f = [&ds](const QString& name) { return ds.FieldByName(name); };
    // The caller may pass a list that already has lines, so the result rests on the growth of the
    // list and not on its being non-empty.
    const int before = static_cast<int>(errors.Lines.size());
    if (!field) {
        int count = 0;
        ledger::CheckRequiredField(f(u"Doklad"_s), errors, count, true);
        ledger::CheckRequiredField(f(u"KdyUcPripad"_s), errors, count, true);
        ledger::dmL->CheckDocumentDesignationKeys(f(u"Doklad"_s), f(u"DoklRada"_s), f(u"DoklCislo"_s), count, errors);
        // Either of the two is enough: a type without a code passes, and so does a code without a
        // type. The message is tied to KodProPriznani.
        if (f(u"TypUzavOp"_s)->AsString().isEmpty() && f(u"KodProPriznani"_s)->AsString().isEmpty())
            errors.Add(u"Nevyplněný údaj. Zadejte typ uzávěrkové operace nebo kód."_s, f(u"KodProPriznani"_s));
        if (f(u"Doklad"_s)->AsString().isEmpty())
            errors.Add(kMissingDesignation, f(u"Doklad"_s));
    }
    // The designation belongs to the series of the closing operations, and
    // to the one chosen in the window when the table is bound to it.
    if ((!field || field == f(u"Doklad"_s)) && !f(u"Doklad"_s)->AsString().isEmpty()) {
        // The series chosen in the window matters just for taUzavOp itself. Another record handed
        // in by a caller has no such window, so it is validated against the UO series without a
        // master data set.
        dataset::TDataSource* master = &ds == &taUzavOp ? taUzavOp.MasterSource() : nullptr;
        if (master && master->DataSet())
            ledger::dmL->ValidateDocumentNumber(errors, f(u"Doklad"_s), u"UO"_s, false, master->DataSet());
        else
            ledger::dmL->ValidateDocumentNumber(errors, f(u"Doklad"_s), u"UO"_s, true, nullptr);
    }
    // An empty type is not an error at this point; the whole-record check above deals with it
    // together with the code. A value such as X has no name and is refused.
    const QString typ = f(u"TypUzavOp"_s)->AsString();
    if ((!field || field == f(u"TypUzavOp"_s)) && !typ.isEmpty() && GetUzavOpTypeName(typ).isEmpty())
        errors.Add(u"Chybný typ uzávěrkové operace %1 (seznam možných hodnot zobrazíte klávesou F12)."_s.arg(typ),
                   f(u"TypUzavOp"_s));
    return static_cast<int>(errors.Lines.size()) > before;
}

bool TdmC::CheckUzavOpWarnings(data::TCheckList& warnings, TField* field)
{
    return CheckUzavOpWarnings(warnings, taUzavOp, field);
}

// Warnings concern the record as a whole, so a call for a single field returns false at once and
// adds nothing.
bool TdmC::CheckUzavOpWarnings(data::TCheckList& warnings, TDataSet& record, TField* field)
{
    if (field || !IsFirmaOpen())
        return false;
    TDataSet& ds = record;
    const int before = static_cast<int>(warnings.Lines.size());
    // The amount is rounded before the comparison, so a tiny floating-point remainder still counts
    // as zero.
    if (RoundEx(-2, ds.FieldByName(u"Castka"_s)->AsFloat()) == 0.0)
        warnings.Add(u"Nulová částka."_s, ds.FieldByName(u"Castka"_s));
    const QString typ = ds.FieldByName(u"TypUzavOp"_s)->AsString();
    const QDate date = ds.FieldByName(u"KdyUcPripad"_s)->AsDate();
    // The limit is inclusive: type H dated 1 January 2001 gives the warning, the same type dated
    // 31 December 2000 does not. An invalid date gives none.
    if (date.isValid() && date >= QDate(2001, 1, 1) && (typ == u"H"_s || typ == u"N"_s))
        warnings.Add(
            u"Zadána jiná než nepeněžní operace. (V roce 2001 se k peněžnímu deníku připojují pouze kurzové "
            "rozdíly.)"_s,
            ds.FieldByName(u"TypUzavOp"_s));
    return static_cast<int>(warnings.Lines.size()) > before;
}

// Same contract as CheckUzavOpErrors: a null field means the whole record, and the result says
// whether this call added anything. This one works on taPSSaldo directly.
bool TdmC::CheckPSSaldoErrors(data::TCheckList& errors, TField* field)
{
    if (!IsFirmaOpen())
        return false;
    TDataSet& ds = taPSSaldo;
    const auto f = [&ds](const QString& name) { return ds.FieldByName(name); };
    const int before = static_cast<int>(errors.Lines.size());
    int count = 0;
    if (!field) {
        for (const QString& name : {u"Doklad"_s, u"KdyUcPripad"_s, u"Strana"_s})
            ledger::CheckRequiredField(f(name), errors, count, true);
        ledger::dmL->CheckDocumentDesignationKeys(f(u"Doklad"_s), f(u"DoklRada"_s), f(u"DoklCislo"_s), count, errors);
        if (f(u"Doklad"_s)->AsString().isEmpty())
            errors.Add(kMissingDesignation, f(u"Doklad"_s));
    }
    // The account is required, and looked up in the chart of accounts, under double-entry
    // bookkeeping alone. In the other mode Ucet may stay empty or hold anything without a message.
    if (ledger::dmL->IsDoubleEntry()) {
        if (!field)
            ledger::CheckRequiredField(f(u"Ucet"_s), errors, count, true);
        // An empty account is left to the required-value check, so the user does not also read
        // that an account without a number is not in the chart.
        const QString ucet = f(u"Ucet"_s)->AsString();
        if ((!field || field == f(u"Ucet"_s)) && !ucet.isEmpty() &&
            ledger::dmL->taRozvrh.Lookup(u"Ucet"_s, ucet, u"Ucet"_s).isNull())
            errors.Add(
                u"Účet %1 není v účtovém rozvrhu. Opravte účet nebo jej doplňte do účtového rozvrhu."_s.arg(ucet),
                f(u"Ucet"_s));
    }
    // M and D are the two accepted values, compared exactly, so a lower-case m is refused. An
    // empty side is reported by the whole-record check instead.
    const QString strana = f(u"Strana"_s)->AsString();
    if ((!field || field == f(u"Strana"_s)) && !strana.isEmpty() && strana != u"M"_s && strana != u"D"_s)
        errors.Add(u"Chybná strana účtu. Platné hodnoty jsou M - Má dáti, D - Dal."_s, f(u"Strana"_s));
    return static_cast<int>(errors.Lines.size()) > before;
}

// --- moving items -----------------------------------------------------------------------------

void TdmC::MoveDocumentItem(TFTable& items, bool up)
{
    QString caption, title;
    // The table is recognised by its address and not by its name, so it has to be one of these
    // three members of the module. Any other table is left alone without a message.
    if (&items == &taPokladnaSD) {
        caption = u"Pokladna"_s;
        title = u"Položky souhrnného pokladního dokladu"_s;
    } else if (&items == &taBankaP) {
        caption = u"Bankovní výpisy"_s;
        title = u"Položky bankovních výpisů"_s;
    } else if (&items == &taIntDoklSD) {
        caption = u"Interní doklady"_s;
        title = u"Položky interních dokladů"_s;
    } else {
        return;
    }
    // The neighbour is searched for in the stored table, which knows nothing of the filter. With a
    // filter on, the item could change places with one the user does not see.
    if (items.Filtered()) {
        MsgBoxWarning(caption, u"Pro přesun pořadí položek je potřeba vypnout filtr."_s);
        dataset::Abort();
    }
    // Pending changes are stored first, because the swap works on stored rows found by their key.
    // A post that is refused throws from here, before anything has been locked or moved.
    if (items.State() == TDataSetState::dsEdit || items.State() == TDataSetState::dsInsert)
        items.Post();
    if (items.IsEmpty())
        return;
    const QString rada = items.FieldByName(u"DoklRada"_s)->AsString();
    const QString cislo = items.FieldByName(u"DoklCislo"_s)->AsString();
    // The key is read after the post, so a new item already has the key it was stored under.
    const int k1 = items.FieldByName(u"Klic"_s)->AsInteger();
    db::Database& database = SharedDb();
    const QString table = database.requireTable(items.TableName());
    const QString denik = database.requireTable(u"CDENIK.DB"_s);
    // The neighbour within the document, in the order of the keys.
    SqlBuilder next;
    // With keys 1, 3 and 7 and the current item on 3, moving up takes the greatest key below it,
    // 1, and moving down the smallest key above it, 7. Gaps between the keys do not matter.
    next.raw(up ? u"select max("_s : u"select min("_s).ident(u"Klic"_s).raw(u") from "_s).ident(table);
    next.raw(u" where "_s).append(SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s}, {rada, cislo}));
    next.raw(u" and "_s).ident(u"Klic"_s).raw(up ? u" < "_s : u" > "_s).value(k1);
    const QVariant neighbour = database.scalar(next);
    // An aggregate over no rows is null: the item is already the first or the last of its
    // document, and there is nothing to swap.
    if (neighbour.isNull())
        return;
    const int k2 = neighbour.toInt();
    // Changes the key within one document. The series and number in the condition keep items of
    // other documents with the same key untouched.
    const auto rekey = [&database, &rada, &cislo](const QString& t, int from, int to) {
        database.exec(SqlBuilder::update(
            t, {u"Klic"_s}, {to}, SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s}, {rada, cislo, from})));
    };
    db::RecordLocks* locks = database.recordLocks();
    // Lists just the locks acquired here. A lock that was held before the call belongs to someone
    // else in this program and must outlast the move, so it does not get in.
    QStringList taken;
    try {
        // Another station editing either item keeps them as they are.
        if (locks) {
            for (const int key : {k1, k2}) {
                // Series, number and key joined by tabs. SetPairingMarkOfPayment builds the key of
                // a bank item in the same way, and the two must stay alike for the locks to
                // exclude each other.
                const QString lockKey = rada + u'\t' + cislo + u'\t' + QString::number(key);
                if (locks->holds(table, lockKey))
                    continue;
                db::LockInfo holder;
                if (!locks->tryAcquire(table, lockKey, &holder))
                    throw dataset::EDatabaseError(u"Záznam uzamčen uživatelem %1."_s.arg(holder.user));
                taken << lockKey;
            }
        }
        db::Transaction tx(database);
        // For keys 3 and 7 the steps are 7 to the temporary key, 3 to 7, temporary key to 3.
        // Without the detour both items would share a key after the first update, and the next one
        // could no longer tell them apart. Each step is repeated in the journal, whose lines refer
        // to the item by the same key.
        rekey(table, k2, kTemporaryKey);
        rekey(denik, k2, kTemporaryKey);
        rekey(table, k1, k2);
        rekey(denik, k1, k2);
        rekey(table, kTemporaryKey, k1);
        rekey(denik, kTemporaryKey, k1);
        tx.commit();
    } catch (const dataset::EAbort&) {
        // An abort goes on to the caller without a message box, but the locks taken above still
        // have to be given back. This handler stands before the general one so that an abort is
        // not reported as an error.
        for (const QString& key : taken)
            locks->release(table, key);
        throw;
    } catch (const std::exception& e) {
        // The locks are released before the message box opens, so other stations do not wait for
        // the user to close it. The transaction has already gone out of scope uncommitted.
        for (const QString& key : taken)
            locks->release(table, key);
        items.Refresh();
        MsgBoxError(caption, u"Nelze provést změnu položek v tabulce %1. %2"_s.arg(title, QString::fromUtf8(e.what())));
        return;
    }
    for (const QString& key : taken)
        locks->release(table, key);
    items.Refresh();
    // The journal is reloaded just while it is being browsed, so that a record being edited there
    // is not disturbed.
    if (taDenik.Active() && taDenik.State() == TDataSetState::dsBrowse)
        taDenik.Refresh();
    // The moved item now carries its neighbour's key, so looking for k2 keeps the cursor on the
    // item the user moved and lets the move be repeated.
    items.Locate(u"DoklRada;DoklCislo;Klic"_s, QVariantList{rada, cislo, k2});
}

// --- the date of the accounting case --------------------------------------------------------------

void TdmC::OfferRateAndVatDate(TDataSet& ds)
{
    if (!IsFirmaOpen())
        return;
    ledger::TdmL& l = *ledger::dmL;
    QString caption;
    QString mena;
    bool ratePart = true;
    // Cash documents and bank items take their currency from the document series, whereas the
    // other tables below read it from the record's own Mena field.
    const auto seriesCurrency = [this, &l, &ds]() {
        return RegisterValue(l.taDoklRady, u"Rada"_s, ds.FieldByName(u"DoklRada"_s)->AsString(), u"Mena"_s).toString();
    };
    if (&ds == &taPokladna) {
        caption = l.CashCaption();
        mena = seriesCurrency();
    } else if (&ds == &taPokladnaSD) {
        caption = l.CashCaption();
        // Items of a summary cash document skip the rate altogether and are offered just the VAT
        // date.
        ratePart = false;
    } else if (&ds == &taBankaP) {
        caption = u"Bankovní výpisy"_s;
        mena = seriesCurrency();
    } else if (&ds == &taIntDokl || &ds == &taIntDoklSD) {
        caption = u"Interní doklady"_s;
        mena = ds.FieldByName(u"Mena"_s)->AsString();
    } else if (&ds == &taPZ) {
        caption = l.PZCaption();
        mena = ds.FieldByName(u"Mena"_s)->AsString();
    } else {
        return;
    }
    const QDate date = ds.FieldByName(u"KdyUcPripad"_s)->AsDate();
    // No rate is offered unless the firm uses foreign currencies and the currency is both known
    // and different from the firm's own.
    if (ratePart && l.FirmaBool(u"PouzitCiziMeny"_s) && !mena.isEmpty() && mena != l.FirmaString(u"Mena"_s)) {
        const double rate = l.GetCurrencyRateForDate(mena, date);
        TField* kurz = ds.FieldByName(u"Kurz"_s);
        // Both rates are rounded alike before the comparison, so a difference beyond that
        // precision neither rewrites the field nor asks the user.
        if (RoundEx(-6, kurz->AsFloat()) != RoundEx(-6, rate)) {
            // A new record takes the rate silently; an edited one only when
            // the user says so, and never while questions are off.
            if (ds.State() == TDataSetState::dsInsert)
                kurz->SetValue(rate);
            else if (AskOnFieldChange &&
                     MsgBoxQuestion(caption, u"Chcete automaticky nastavit kurz pro zadané datum?"_s) == IDYES)
                kurz->SetValue(rate);
        }
    }
    TField* datumDPH = ds.FieldByName(u"DatumDPH"_s);
    const QDate vatDate = datumDPH->AsDate();
    // An empty VAT date is left empty: the offer moves a date that is already there and does not
    // introduce one. It is also skipped when the two dates agree, outside double-entry bookkeeping
    // and while questions are off.
    if (!vatDate.isValid() || !l.IsDoubleEntry() || date == vatDate || !AskOnFieldChange)
        return;
    if (MsgBoxQuestion(caption, u"Chcete automaticky nastavit datum DPH podle data uskutečnění?"_s) == IDYES)
        datumDPH->SetAsDate(date);
    // Whatever the answer, the box took the focus: the date's editor gets
    // it back and the user goes on past it.
    if (PaidDocHooks().FocusEditor)
        PaidDocHooks().FocusEditor(ds.FieldByName(u"KdyUcPripad"_s), true);
}

// --- the rules ----------------------------------------------------------------------------------

void TdmC::StampJournalChanged()
{
    db::Database& database = SharedDb();
    database.exec(SqlBuilder::update(database.requireTable(u"LFIRMA.DB"_s), {u"DatumCasZmenyDeniku"_s},
                                     {QDateTime::currentDateTime()}));
}

// Attaches the rules once per table, while the field handlers are set in AfterOpen, so they are
// put on the fields again at each opening.
void TdmC::AttachOtherRules()
{
    // The date of the accounting case offers the rate and the VAT date.
    for (TFTable* t : {&taPokladna, &taPokladnaSD, &taBankaP, &taIntDokl, &taIntDoklSD}) {
        data::Rules(*t).On(data::TRecordEvent::AfterOpen, [this](TDataSet& ds) {
            ds.FieldByName(u"KdyUcPripad"_s)->OnChange = [this](TField& field) {
                OfferRateAndVatDate(*field.DataSet());
            };
        });
    }
    // Closing operations.
    data::Rules(taUzavOp).On(data::TRecordEvent::BeforeInsert, [this](TDataSet& ds) {
        if (ledger::dmL && ledger::dmL->WarnUnsavedRegisters())
            dataset::Abort();
        // The series comes from the master source, so a table without one offers nothing to number
        // the new record from. The cast holds because this rule is attached to taUzavOp, which is
        // a TFTable.
        if (!static_cast<TFTable&>(ds).MasterSource()) {
            MsgBoxError(kUzavOpCaption,
                        u"Nový záznam nelze pořídit bez výběru dokladové řady. Vyberte nejprve řadu dokladů v obsahu. "
                        "Přejděte do Obsahu klávesou Alt+B, vyberte řadu, stiskněte Enter a můžete pořídit nový "
                        "záznam."_s);
            dataset::Abort();
        }
        (void)this;
    });
    // The series and number of the operation as its edit began.
    auto editStart = std::make_shared<std::pair<QString, QString>>();
    data::Rules(taUzavOp).On(data::TRecordEvent::NewRecord, [editStart](TDataSet& ds) {
        *editStart = {};
        // The next designation of the series the table is bound to.
        const QString rada = ds.FieldByName(u"DoklRada"_s)->AsString();
        // Without a series bound to the table there is nothing to propose, and Doklad stays as it
        // is for the user to fill in.
        if (!rada.isEmpty() && ledger::dmL && ledger::dmL->IsFirmaOpen())
            ds.FieldByName(u"Doklad"_s)->SetValue(ledger::dmL->ProposeDocumentNumber(ds, rada));
    });
    data::Rules(taUzavOp).On(data::TRecordEvent::BeforeEdit, [editStart](TDataSet& ds) {
        if (ledger::dmL && ledger::dmL->WarnUnsavedRegisters())
            dataset::Abort();
        *editStart = {ds.FieldByName(u"DoklRada"_s)->AsString(), ds.FieldByName(u"DoklCislo"_s)->AsString()};
    });
    // Thirty characters is exactly the length of the longest type name, the one for Z; a longer
    // name in GetUzavOpTypeName needs a wider field. It is read-only because its value follows
    // from TypUzavOp.
    taUzavOp.AddCalcField(u"CaNazevTypu"_s, dataset::TFieldType::ftString, 30)->SetReadOnly(true);
    data::Rules(taUzavOp).On(data::TRecordEvent::CalcFields, [](TDataSet& ds) {
        ds.FieldByName(u"CaNazevTypu"_s)->SetValue(GetUzavOpTypeName(ds.FieldByName(u"TypUzavOp"_s)->AsString()));
    });
    data::Rules(taUzavOp).On(data::TRecordEvent::AfterOpen, [this, editStart](TDataSet& ds) {
        // Doklad alone is validated on its own as it is entered. A wrong type is caught by the
        // whole-record check before the post.
        AttachFieldValidation(ds, {u"Doklad"_s}, kUzavOpCaption,
                              [this](data::TCheckList& errors, TField* fl) { return CheckUzavOpErrors(errors, fl); });
        // The type decides the column.
        const auto column = [](TField& field) {
            TDataSet& d = *field.DataSet();
            d.FieldByName(u"Sloupec"_s)->SetValue(UzavOpColumn(d.FieldByName(u"TypUzavOp"_s)->AsString()));
        };
        ds.FieldByName(u"TypUzavOp"_s)->OnChange = column;
        // The code shares the handler of the type: a change of either sets Sloupec again from
        // TypUzavOp, so entering just a code gives 16.
        ds.FieldByName(u"KodProPriznani"_s)->OnChange = column;
        ds.FieldByName(u"Doklad"_s)->OnChange = [this, editStart](TField& field) {
            TDataSet& d = *field.DataSet();
            if (!ledger::dmL)
                return;
            ledger::TdmL& l = *ledger::dmL;
            QString rada, cislo;
            // Doklad is the text the user edits, while DoklRada and DoklCislo are derived from it
            // here. They have to be set before the check for a used number below, which reads
            // those two fields.
            l.SplitDocumentNumber(field.AsString(), rada, cislo);
            d.FieldByName(u"DoklRada"_s)->SetValue(rada);
            d.FieldByName(u"DoklCislo"_s)->SetValue(cislo);
            const auto& [startRada, startCislo] = *editStart;
            // A used designation: the next free number, or back to the remembered one.
            QString proposal;
            if (l.OfferNextFreeDocumentNumberOnChange(d.FieldByName(u"DoklRada"_s), d.FieldByName(u"DoklCislo"_s),
                                                      startRada, startCislo, kUzavOpCaption, proposal)) {
                // An empty proposal means going back to the designation the edit began with, which
                // for a new record is an empty string. Otherwise the proposed number is joined to
                // the series just typed.
                field.SetValue(proposal.isEmpty() ? startRada + startCislo : rada + proposal);
                return;
            }
            // Asked just for a stored record whose series or number really differs from the
            // remembered one. A new record has nothing to go back to, and with questions off the
            // change is accepted silently.
            if (d.State() == TDataSetState::dsEdit && (rada != startRada || cislo != startCislo) && AskOnFieldChange &&
                MsgBoxWarning(kUzavOpCaption,
                              u"Změnil(a) jste označení dokladu, což není obvyklý úkon. Uložit změněné označení "
                              "dokladu?"_s,
                              MB_YESNO) != IDYES)
                field.SetValue(startRada + startCislo);
        };
    });
    data::Rules(taUzavOp).Before(data::TSaveOp::Post, [this](TDataSet& ds) {
        // Comes before the checks, so that they judge the number the record will be stored under.
        OfferNextNumberIfUsed(ds, u"CUZAVOP.DB"_s, kUzavOpCaption);
        if (ledger::dmL->WarnUnsavedRegisters())
            dataset::Abort();
        // A record outside the period is posted without the checks and warnings below.
        if (IsRecordInPeriod(ds)) {
            data::TCheckList errors, warnings;
            CheckUzavOpErrors(errors, nullptr);
            CheckUzavOpWarnings(warnings, nullptr);
            // The list is shown first, and the errors are tested after it: warnings stop the post
            // if ShowDiscrepancies returns true, while a single error stops it whatever was
            // returned.
            if (data::ShowDiscrepancies(kUzavOpCaption, errors, warnings) || !errors.Lines.isEmpty())
                dataset::Abort();
        }
    });
    data::Rules(taUzavOp).InUnit(data::TUnitStep::BeforePost,
                                 [this](TDataSet& ds) { TakeDocumentNumber(ds, u"CUZAVOP.DB"_s); });
    // Runs inside the save unit, so the time stamp and the shift of the series belong to the same
    // unit as the stored record.
    data::Rules(taUzavOp).InUnit(data::TUnitStep::AfterPost, [this](TDataSet& ds) {
        StampJournalChanged();
        AdvanceSeriesOfStored(ds, u"DoklRada"_s, u"DoklCislo"_s);
    });
    // A delete changes the stamp but leaves the series alone, so the number of the deleted record
    // is not handed back here.
    data::Rules(taUzavOp).InUnit(data::TUnitStep::AfterDelete, [this](TDataSet&) { StampJournalChanged(); });

    // Opening subledger balances: their key from the key generator.
    data::Rules(taPSSaldo).On(data::TRecordEvent::AfterOpen, [this](TDataSet& ds) {
        AttachFieldValidation(ds, {u"Doklad"_s, u"Ucet"_s, u"Strana"_s}, kPSSaldoCaption,
                              [this](data::TCheckList& errors, TField* fl) { return CheckPSSaldoErrors(errors, fl); });
        ds.FieldByName(u"Doklad"_s)->OnChange = [](TField& field) {
            QString rada, cislo;
            // Without the ledger module both parts stay empty, and they are written all the same,
            // so no series or number of an earlier text remains.
            if (ledger::dmL)
                ledger::dmL->SplitDocumentNumber(field.AsString(), rada, cislo);
            field.DataSet()->FieldByName(u"DoklRada"_s)->SetValue(rada);
            field.DataSet()->FieldByName(u"DoklCislo"_s)->SetValue(cislo);
        };
    });
    data::Rules(taPSSaldo).Before(data::TSaveOp::Post, [this](TDataSet& ds) {
        OfferNextNumberIfUsed(ds, u"CPSSALDO.DB"_s, kPSSaldoCaption);
        data::TCheckList errors, warnings;
        CheckPSSaldoErrors(errors, nullptr);
        // No warnings are collected for opening balances; the empty list is there because
        // ShowDiscrepancies takes both.
        if (data::ShowDiscrepancies(kPSSaldoCaption, errors, warnings) || !errors.Lines.isEmpty())
            dataset::Abort();
    });
    data::Rules(taPSSaldo).InUnit(data::TUnitStep::BeforePost, [this](TDataSet& ds) {
        TakeDocumentNumber(ds, u"CPSSALDO.DB"_s);
        TField* klic = ds.FieldByName(u"Klic"_s);
        // A key already filled in is respected, and an edited record keeps the one it has.
        if (ds.State() == TDataSetState::dsInsert && klic->IsNull()) {
            db::Database& database = SharedDb();
            // Without the key generator the key is one above the greatest stored: 41 gives 42, and
            // an empty table gives 1, as a null value reads as 0.
            klic->SetValue(data::dmLsys
                               ? data::dmLsys->KeyGenNext(u"CPSSALDO.DB"_s)
                               : database.maxValue(database.requireTable(u"CPSSALDO.DB"_s), u"Klic"_s).toInt() + 1);
            // If the unit fails, the record stays in the editor with the key it took. Clearing it
            // lets the next attempt pass the IsNull test above and take a fresh key.
            if (dataset::TSaveUnit* unit = ds.SaveUnit())
                unit->OnRollback([klic] { klic->Clear(); });
        }
    });
}

}  // namespace pelorn::documents
