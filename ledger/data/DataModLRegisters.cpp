/*
 * Sets up the rules that the ledger's register tables follow on saving and deleting, and supplies
 * the checks, recounts and totals behind them. Rules that run before a record is stored refuse bad
 * values and carry a changed or deleted key into dependent tables by SQL. Rules that run after it
 * recompute what hangs on the record, for the new value and the one it replaced. Other modules
 * take part through registered value-use checks, which are asked before a code is deleted or
 * renamed. The account format test is shared by saving and by the check over stored rows.
 */
#include "ledger/data/DataModL.h"

#include "data/DRules.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "foundation/FRounding.h"
#include "ledger/data/QLVykazFormula.h"
#include "ledger/data/QaLUtils.h"
#include "platform/dataset/DisplayFormat.h"
#include "platform/dataset/SaveUnit.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

namespace pelorn::ledger {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TFieldType;
using dataset::TTable;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

QString Text(const TDataSet& ds, const QString& field) { return ds.FieldByName(field)->AsString(); }
// The value the field had before the edit; callers here ask for it only in dsEdit, since a new
// record has no earlier value.
QString OldText(const TDataSet& ds, const QString& field) { return ds.FieldByName(field)->OldValue().toString(); }

// The values of Field that a stored record moves totals of: its value now
// and, for a changed record, the one its edit began with.
QStringList NewAndOld(const TDataSet& ds, const QString& field)
{
    QStringList values{Text(ds, field)};
    // The AfterPost rules call this too, so they rely on the state still being dsEdit, and the old
    // values still being there, at that step.
    if (ds.State() == TDataSetState::dsEdit)
        values.append(OldText(ds, field));
    // An edit that left the field alone gives one entry, so the caller's recomputation does not
    // run twice for the same value.
    values.removeDuplicates();
    return values;
}

}  // namespace

// The rules run long after this method has returned, so the local helper lambdas are captured by
// copy; capturing them by reference would leave dangling references. They also hold this, so they
// may run only while the module lives.
void TdmL::InstallRegisterRules()
{
    // --- columns of the cash journal --------------------------------------------------
    taSloupce.AddCalcField(u"CaNazevTypu"_s, TFieldType::ftString, 20);
    taSloupce.AddCalcField(u"CaRozdil"_s, TFieldType::ftFloat);
    data::Rules(taSloupce).On(data::TRecordEvent::CalcFields, [](TDataSet& ds) {
        ds.FieldByName(u"CaNazevTypu"_s)->SetValue(SloupecTypText(Text(ds, u"Typ"_s)));
        // Budget less turnover: a budget of 1000 against a turnover of 1200 gives -200, so a
        // negative difference means the budget is exceeded.
        ds.FieldByName(u"CaRozdil"_s)
            ->SetValue(RoundEx(-2, ds.FieldByName(u"Rozpocet"_s)->AsFloat() - ds.FieldByName(u"Obrat"_s)->AsFloat()));
    });

    // --- series, kinds and accounts that other modules' records name -----------------------
    // Neither deleted nor given another code while a record uses them.
    const auto guardUse = [this](TFTable& table, TLedgerValue what, const QString& field) {
        data::Rules(table)
            .InUnit(
                data::TUnitStep::BeforeDelete,
                [this, what, field](TDataSet& ds) { ValueInUseRefusal(what, Text(ds, field), true).RaiseIfRefused(); })
            .InUnit(data::TUnitStep::BeforePost, [this, what, field](TDataSet& ds) {
                // A record being inserted has no earlier code that others could name, so only
                // edits are examined.
                if (ds.State() != TDataSetState::dsEdit)
                    return;
                // Records elsewhere still hold the code from before the edit, so the old value is
                // looked up, not the new one. Changing other fields of a used record stays
                // allowed.
                const QString before = OldText(ds, field);
                if (before != Text(ds, field))
                    ValueInUseRefusal(what, before, false).RaiseIfRefused();
            });
    };
    guardUse(taDoklRady, TLedgerValue::Series, u"Rada"_s);
    guardUse(taDruhy, TLedgerValue::Kind, u"Druh"_s);
    guardUse(taRozvrh, TLedgerValue::Account, u"Ucet"_s);

    // --- kinds: the budgets of their columns ----------------------------------------------
    const auto updateColumns = [this](const QStringList& columns) {
        // A kind moved from one column to another changes both budgets, so both columns are
        // recomputed. A kind without a column belongs to no budget and is skipped.
        for (const QString& sloupec : columns)
            if (!sloupec.trimmed().isEmpty())
                UpdateSloupecRozpocet(sloupec);
    };
    data::Rules(taDruhy)
        .InUnit(data::TUnitStep::AfterPost,
                [updateColumns](TDataSet& ds) { updateColumns(NewAndOld(ds, u"Sloupec"_s)); })
        .InUnit(data::TUnitStep::AfterDelete,
                [updateColumns](TDataSet& ds) { updateColumns({Text(ds, u"Sloupec"_s)}); });

    // --- chart of accounts ------------------------------------------------------------------
    data::Rules(taRozvrh).InUnit(data::TUnitStep::BeforePost, [](TDataSet& ds) {
        const QString ucet = Text(ds, u"Ucet"_s);
        // Must come before the split below: once it passes, the first three characters are known
        // to be digits.
        UcetRefusal(ucet).RaiseIfRefused();
        // Account 221001 is split into SU 221 and AU 001; plain 221 leaves AU empty. Both are
        // derived again on every post, so a value set in them by other means does not last.
        ds.FieldByName(u"SU"_s)->SetValue(ucet.left(3));
        ds.FieldByName(u"AU"_s)->SetValue(ucet.mid(3, 3));
    });
    const auto rollUp = [this](const QStringList& accounts) {
        QStringList synthetic;
        for (const QString& ucet : accounts) {
            // One roll-up per synthetic account.
            if (synthetic.contains(ucet.left(3)))
                continue;
            // Renaming 221001 to 221002 gives two accounts but a single roll-up for 221, while
            // renaming it to 311001 rolls up 311 and then 221.
            synthetic.append(ucet.left(3));
            RollUpSyntheticAccount(ucet, false);
        }
    };
    data::Rules(taRozvrh)
        .InUnit(data::TUnitStep::AfterPost, [rollUp](TDataSet& ds) { rollUp(NewAndOld(ds, u"Ucet"_s)); })
        .InUnit(data::TUnitStep::AfterDelete, [rollUp](TDataSet& ds) { rollUp({Text(ds, u"Ucet"_s)}); });

    // --- address book -------------------------------------------------------------------------
    const auto details = [this] { return std::vector<TTable*>{&taAdrUct, &taAdrAdr, &taAdrOs}; };
    // A partner is stored only when its checks find no error (the list
    // shows errors and, when reported, warnings; a warning picked with OK
    // keeps the record in edit too). The list is shown before the save's
    // unit begins.
    data::Rules(taAdresy).Before(data::TSaveOp::Post, [this](TDataSet&) {
        data::TCheckList errors;
        data::TCheckList warnings;
        CheckAddressErrors(errors, nullptr);
        CheckAddressWarnings(warnings, nullptr);
        if (data::ShowDiscrepancies(u"Adresář"_s, errors, warnings))
            dataset::Abort();
    });
    data::Rules(taAdresy).InUnit(data::TUnitStep::BeforeDelete, [details](TDataSet& ds) {
        db::Database* database = static_cast<TTable&>(ds).Database();
        const QString firma = Text(ds, u"Firma"_s);
        // The detail rows go in the same unit as the partner, so a delete that fails later brings
        // them back as well.
        for (TTable* detail : details())
            database->exec(SqlBuilder::remove(database->requireTable(detail->TableName()),
                                              SqlBuilder::equals({u"Firma"_s}, {firma})));
    });
    data::Rules(taAdresy).InUnit(data::TUnitStep::BeforePost, [details](TDataSet& ds) {
        if (ds.State() != TDataSetState::dsEdit)
            return;
        const QString before = OldText(ds, u"Firma"_s);
        const QString after = Text(ds, u"Firma"_s);
        // With the key unchanged the detail rows already point to the right partner, so nothing
        // needs to be written.
        if (before == after)
            return;
        db::Database* database = static_cast<TTable&>(ds).Database();
        // Detail rows refer to their partner by Firma, so they are moved to the new value together
        // with it; otherwise they would be left under a name no partner has.
        for (TTable* detail : details())
            database->exec(SqlBuilder::update(database->requireTable(detail->TableName()), {u"Firma"_s}, {after},
                                              SqlBuilder::equals({u"Firma"_s}, {before})));
    });
    data::Rules(taAdresy).AfterCommit(data::TSaveOp::Delete, [details](TDataSet&) {
        // The rows were removed by SQL and not through these tables, so the tables have to be read
        // again. This waits for the commit, when the removal is final.
        for (TTable* detail : details())
            RefreshAfterSave(*detail);
    });
    // A partner's further account is checked as its main one (L031): a
    // warning the user may accept, before the save's unit begins.
    data::Rules(taAdrUct).Before(data::TSaveOp::Post, [](TDataSet& ds) {
        TField* baUcet = ds.FieldByName(u"BaUcet"_s);
        const QString account = baUcet->AsString().trimmed();
        // An account is optional here: an empty or blank one passes without a warning.
        if (account.isEmpty() || IsValidBankAccount(account))
            return;
        data::TCheckList errors;
        data::TCheckList warnings;
        warnings.Add(u"L031 Číslo účtu %1 neodpovídá kontrole modulo 11."_s.arg(account), baUcet);
        if (data::ShowDiscrepancies(u"Adresář"_s, errors, warnings))
            dataset::Abort();
    });
    // Only these two details have a count stored on the partner; taAdrAdr has none. An account
    // moved from one partner to another changes both counts, which is why the old Firma is
    // recounted too.
    for (TFTable* counted : {&taAdrUct, &taAdrOs}) {
        const auto recount = [this](const QStringList& partners) {
            for (const QString& firma : partners)
                UpdateAdresyCounts(firma);
        };
        data::Rules(*counted)
            .InUnit(data::TUnitStep::AfterPost, [recount](TDataSet& ds) { recount(NewAndOld(ds, u"Firma"_s)); })
            .InUnit(data::TUnitStep::AfterDelete, [recount](TDataSet& ds) { recount({Text(ds, u"Firma"_s)}); });
    }

    // --- the company's own bank accounts -----------------------------------------------------
    // The payment orders are written for them and the statements compared
    // with them: an own account that fails the one account check is not
    // stored.
    data::Rules(taFirmaUct).InUnit(data::TUnitStep::BeforePost, [](TDataSet& ds) {
        const QString account = Text(ds, u"BaUcet"_s).trimmed();
        if (account.isEmpty() || IsValidBankAccount(account))
            return;
        // Unlike the warning for a partner's account, this one cannot be accepted by the user:
        // raising it inside the unit stops the save.
        dataset::TRefusal(u"BankAccountInvalid"_s, u"Chybný bankovní účet %1: %2. Zkontrolujte bankovní účet."_s.arg(
                                                       account, BankAccountError(account)))
            .Raise();
    });

    // --- currencies: their dated rates go with them --------------------------------------
    data::Rules(taMeny).InUnit(data::TUnitStep::BeforeDelete, [this](TDataSet& ds) {
        db::Database* database = static_cast<TTable&>(ds).Database();
        // Rates are tied to the currency by its code alone, so they are removed by that code, in
        // the unit that deletes the currency.
        database->exec(SqlBuilder::remove(database->requireTable(taMenyKurzy.TableName()),
                                          SqlBuilder::equals({u"Mena"_s}, {Text(ds, u"Mena"_s)})));
    });
    data::Rules(taMeny).InUnit(data::TUnitStep::BeforePost, [this](TDataSet& ds) {
        if (ds.State() != TDataSetState::dsEdit)
            return;
        const QString before = OldText(ds, u"Mena"_s);
        const QString after = Text(ds, u"Mena"_s);
        if (before == after)
            return;
        db::Database* database = static_cast<TTable&>(ds).Database();
        // Moves the dated rates to the new code within the same unit, so that the currency and its
        // rates change together or not at all.
        database->exec(SqlBuilder::update(database->requireTable(taMenyKurzy.TableName()), {u"Mena"_s}, {after},
                                          SqlBuilder::equals({u"Mena"_s}, {before})));
    });
    data::Rules(taMeny).AfterCommit(data::TSaveOp::Delete, [this](TDataSet&) { RefreshAfterSave(taMenyKurzy); });

    // --- texts --------------------------------------------------------------------------------
    data::Rules(taTexty).InUnit(data::TUnitStep::BeforePost, [this](TDataSet& ds) {
        dataset::TField* klic = ds.FieldByName(u"Klic"_s);
        // Only a record without a key gets one; an edited record, or one that came with its key,
        // keeps it.
        if (!klic->IsNull())
            return;
        auto& table = static_cast<TTable&>(ds);
        db::Database* database = table.Database();
        const QString stored = database->requireTable(table.TableName());
        // The shared key generator is used when its module exists. Otherwise the key follows the
        // highest one stored: after 41 comes 42. Clearing the key on rollback matters because the
        // next attempt would otherwise find it filled and skip this step, keeping a number the
        // generator may hand out again.
        klic->SetValue(data::dmLsys ? data::dmLsys->KeyGenNext(u"LTEXTY.DB"_s)
                                    : database->maxValue(stored, u"Klic"_s).toInt() + 1);
        // The generator's step goes back with a refused save; so does the key.
        if (dataset::TSaveUnit* unit = ds.SaveUnit())
            unit->OnRollback([klic] { klic->Clear(); });
    });

    // --- statement rows: a formula that does not parse is not stored; the
    // current value is the computation's, the previous one may be typed ----------
    data::Rules(taAlgoritmy)
        .On(data::TRecordEvent::AfterOpen, [](TDataSet& ds) { ds.FieldByName(u"Hodnota"_s)->SetReadOnly(true); })
        .InUnit(data::TUnitStep::BeforePost, [](TDataSet& ds) {
            // An empty fault means that the formula parses; otherwise the fault itself becomes the
            // text of the refusal.
            const QString fault = VykazFormulaFault(Text(ds, u"Vzorec"_s));
            if (!fault.isEmpty())
                dataset::TRefusal(kRefusalVykazFormula, fault).Raise();
        });
}

// Keeps at most one check per owner, as registering again replaces the earlier one. The owner
// serves purely as a key and is never dereferenced, but a check that uses its owner must be
// unregistered before that owner goes away.
void TdmL::RegisterValueUse(const void* owner, TValueUseCheck check)
{
    UnregisterValueUse(owner);
    m_valueUses.emplace_back(owner, std::move(check));
}

void TdmL::UnregisterValueUse(const void* owner)
{
    std::erase_if(m_valueUses, [owner](const auto& use) { return use.first == owner; });
}

// Asks every registered check where the value is used and joins the answers into one refusal. An
// empty result means that nothing stands in the way; an empty value is not looked up at all.
dataset::TRefusal TdmL::ValueInUseRefusal(TLedgerValue what, const QString& value, bool deleting)
{
    if (value.isEmpty())
        return {};
    QStringList lines;
    for (const auto& [owner, check] : m_valueUses) {
        // A place that could not be examined counts as a use, so the change is refused rather than
        // risked. A check must return such a place in its result as well as in this list, because
        // only the returned places are walked through.
        QStringList unchecked;
        for (const QString& place : check(what, value, unchecked))
            lines << (unchecked.contains(place) ? place + u" - Nepodařilo se prověřit agendu. Opakujte později"_s
                                                : place);
    }
    if (lines.isEmpty())
        return {};
    QString text;
    // There is no default branch: a new TLedgerValue needs its own case, or the message would have
    // no heading.
    switch (what) {
        case TLedgerValue::Series:
            text = deleting ? u"Dokladovou řadu %1 nelze smazat, protože je použita v agendách:"_s
                            : u"Označení dokladové řady %1 nelze změnit, protože je použita v agendách:"_s;
            break;
        case TLedgerValue::Kind:
            text = deleting ? u"Druh účtování %1 nelze smazat, protože je použit v agendách:"_s
                            : u"Označení druhu účtování %1 nelze změnit, protože je použit v agendách:"_s;
            break;
        case TLedgerValue::Account:
            text = deleting ? u"Účet %1 nelze smazat, protože je použit v agendách:"_s
                            : u"Číslo účtu %1 nelze změnit, protože je použit v agendách:"_s;
            break;
    }
    // The value is filled in before the places are appended, so a percent sign in a place's name
    // is not taken for a placeholder.
    return {kRefusalValueInUse, text.arg(value) + u'\n' + lines.join(u'\n')};
}

// Accepts three digits followed by up to three ASCII letters or digits. So 221, 221001 and 221A
// pass, while 22A fails on its third character and 2210011 on its length.
dataset::TRefusal TdmL::UcetRefusal(const QString& ucet)
{
    if (ucet.trimmed().isEmpty())
        return {kRefusalUcetEmpty, u"Účet musí být vyplněn."_s};
    // Older data keep a synthetic account with three trailing blanks.
    QString number = ucet;
    // Only trailing blanks are dropped. A blank in front or in the middle, as in "221 01", still
    // fails the character test below.
    while (number.endsWith(u' '))
        number.chop(1);
    bool valid = number.size() >= 3 && number.size() <= 6;
    for (qsizetype i = 0; valid && i < number.size(); ++i) {
        const QChar c = number.at(i);
        // The limit of 128 keeps out accented letters, which isLetterOrNumber alone would let
        // through.
        valid = i < 3 ? (c >= u'0' && c <= u'9') : (c.isLetterOrNumber() && c.unicode() < 128);
    }
    if (valid)
        return {};
    return {kRefusalUcetInvalid,
            u"Účet %1 musí začínat trojmístným číslem syntetického účtu a analytika smí "
            u"obsahovat jen písmena a číslice."_s.arg(ucet)};
}

QString TdmL::RecordCheckCaption() const { return u"Kontrola účtového rozvrhu"_s; }

// Applies the posting rule to the accounts already stored, reading them straight from the
// database, and reports each refused one as an error with its name. Nothing is corrected, and no
// warnings are produced.
void TdmL::CheckRecords(QStringList& /*warnings*/, QStringList& errors)
{
    db::Database& database = SharedDb();
    SqlBuilder q;
    q.raw(u"select "_s).ident(u"Ucet"_s).raw(u", "_s).ident(u"Nazev"_s).raw(u" from "_s);
    q.ident(database.requireTable(taRozvrh.TableName()));
    db::Statement st = database.prepare(q);
    while (st.next())
        if (const dataset::TRefusal refusal = UcetRefusal(st.text(0)))
            errors.append(u"Účtový rozvrh, účet \"%1\" (%2): %3"_s.arg(st.text(0), st.text(1), refusal.Message()));
}

// In a household ledger the same registers appear under other names; this and the next two
// captions choose the wording each time they are asked.
QString TdmL::StrediskaCaption() const { return IsHousehold() ? u"Místa"_s : u"Střediska"_s; }

QString TdmL::VykonyCaption() const { return IsHousehold() ? u"Činnosti"_s : u"Výkony"_s; }

QString TdmL::ZakazkyCaption() const { return IsHousehold() ? u"Osoby"_s : u"Zakázky"_s; }

// The database does the summing over the whole stored table, so edits not yet posted are not
// included. Without an open database the result is returned as constructed, without raising an
// error.
TdmL::TDruhyTotals TdmL::DruhyTotals()
{
    TDruhyTotals totals;
    db::Database* database = dbS();
    if (!database || !database->isOpen())
        return totals;
    const QString table = database->requireTable(taDruhy.TableName());
    totals.Obrat = RoundEx(-2, database->sum(table, u"Obrat"_s));
    totals.Rozpocet = RoundEx(-2, database->sum(table, u"Rozpocet"_s));
    totals.Count = static_cast<int>(database->rowCount(table));
    return totals;
}

QString TdmL::DruhyTotalsText()
{
    const TDruhyTotals totals = DruhyTotals();
    return u"Obrat celkem: %1   Rozpočet celkem: %2"_s.arg(dataset::FormatFloat(u"#,##0.00"_s, totals.Obrat),
                                                           dataset::FormatFloat(u"#,##0.00"_s, totals.Rozpocet));
}

// Counts the detail rows afresh instead of stepping the stored numbers by one, so calling it again
// for the same partner does no harm. One condition on Firma serves the lock, both counts and the
// update.
void TdmL::UpdateAdresyCounts(const QString& firma)
{
    db::Database& database = SharedDb();
    const QString adresy = database.requireTable(taAdresy.TableName());
    const SqlBuilder partner = SqlBuilder::equals({u"Firma"_s}, {firma});
    const auto count = [&](TTable& detail) {
        return static_cast<int>(database.rowCount(database.requireTable(detail.TableName()), partner));
    };
    auto tx = database.begin();
    // The partner's row is this unit's before its details are counted: a
    // second station counting at the same time waits and then counts the
    // rows stored here too.
    LockRowsForUpdate(database, adresy, u"PocetUctu"_s, partner);
    const int accounts = count(taAdrUct);
    const int persons = count(taAdrOs);
    database.exec(SqlBuilder::update(adresy, {u"PocetUctu"_s, u"PocetOsob"_s}, {accounts, persons}, partner));
    tx.commit();
    // The counts were written by SQL, behind the back of taAdresy, so the table is refreshed to
    // show them.
    RefreshAfterSave(taAdresy);
}

}  // namespace pelorn::ledger
