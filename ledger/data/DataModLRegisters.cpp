#include "ledger/data/DataModL.h"

#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "foundation/FRounding.h"
#include "ledger/data/QaLUtils.h"
#include "platform/dataset/DisplayFormat.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Transaction.h"

namespace pelorn::ledger {

using dataset::TDataSet;
using dataset::TDataSetNotifyEvent;
using dataset::TDataSetState;
using dataset::TFieldType;
using dataset::TTable;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// A rule run before a post or delete, after the handlers already there and
// inside the record's unit of work: a failing rule rolls the unit back.
void ChainBefore(TDataSetNotifyEvent& slot, std::function<void(TDataSet&)> rule)
{
    TDataSetNotifyEvent previous = slot;
    slot = [previous, rule = std::move(rule)](TDataSet& ds) {
        if (previous)
            previous(ds);
        try {
            rule(ds);
        } catch (...) {
            data::TdmAbs::RollbackPostUnit(ds);
            throw;
        }
    };
}

// A rule run after the record was stored (its unit committed).
void ChainAfter(TDataSetNotifyEvent& slot, std::function<void(TDataSet&)> rule)
{
    TDataSetNotifyEvent previous = slot;
    slot = [previous, rule = std::move(rule)](TDataSet& ds) {
        if (previous)
            previous(ds);
        rule(ds);
    };
}

// Runs Change on a table with its fields settled: an open table is closed
// meanwhile and reopened on the record it was on.
void WithTableClosed(TTable& table, const std::function<void()>& change)
{
    if (!table.Active()) {
        change();
        return;
    }
    // A pending record is stored (or an unchanged one dropped), never lost.
    table.CheckBrowseMode();
    const dataset::TBookmark bookmark = table.IsEmpty() ? dataset::TBookmark() : table.GetBookmark();
    table.Close();
    change();
    table.Open();
    if (!bookmark.isEmpty() && table.BookmarkValid(bookmark))
        table.GotoBookmark(bookmark);
}

QString Text(const TDataSet& ds, const QString& field) { return ds.FieldByName(field)->AsString(); }
QString OldText(const TDataSet& ds, const QString& field) { return ds.FieldByName(field)->OldValue().toString(); }

void RefreshBrowsing(TTable& table)
{
    if (table.Active() && table.State() == TDataSetState::dsBrowse)
        table.Refresh();
}

}  // namespace

void TdmL::SetUpRegisterRules()
{
    if (m_registerRulesSetUp)
        return;
    m_registerRulesSetUp = true;

    // --- columns of the cash journal --------------------------------------------------
    WithTableClosed(taSloupce, [this] {
        taSloupce.AddCalcField(u"CaNazevTypu"_s, TFieldType::ftString, 20);
        taSloupce.AddCalcField(u"CaRozdil"_s, TFieldType::ftFloat);
        TDataSetNotifyEvent previous = taSloupce.OnCalcFields;
        taSloupce.OnCalcFields = [previous](TDataSet& ds) {
            if (previous)
                previous(ds);
            ds.FieldByName(u"CaNazevTypu"_s)->SetValue(SloupecTypText(Text(ds, u"Typ"_s)));
            ds.FieldByName(u"CaRozdil"_s)
                ->SetValue(RoundEx(-2, ds.FieldByName(u"Rozpocet"_s)->AsFloat() -
                                           ds.FieldByName(u"Obrat"_s)->AsFloat()));
        };
    });

    // --- kinds: the budgets of their columns ----------------------------------------------
    auto columnsLeft = std::make_shared<QStringList>();
    ChainBefore(taDruhy.BeforePost, [columnsLeft](TDataSet& ds) {
        columnsLeft->clear();
        if (ds.State() == TDataSetState::dsEdit)
            columnsLeft->append(OldText(ds, u"Sloupec"_s));
    });
    ChainBefore(taDruhy.BeforeDelete, [columnsLeft](TDataSet& ds) {
        columnsLeft->clear();
        columnsLeft->append(Text(ds, u"Sloupec"_s));
    });
    const auto updateColumns = [this, columnsLeft](TDataSet& ds, bool deleted) {
        QStringList columns = *columnsLeft;
        columnsLeft->clear();
        if (!deleted)
            columns.append(Text(ds, u"Sloupec"_s));
        columns.removeDuplicates();
        for (const QString& sloupec : columns)
            if (!sloupec.trimmed().isEmpty())
                UpdateSloupecRozpocet(sloupec);
    };
    ChainAfter(taDruhy.AfterPost, [updateColumns](TDataSet& ds) { updateColumns(ds, false); });
    ChainAfter(taDruhy.AfterDelete, [updateColumns](TDataSet& ds) { updateColumns(ds, true); });

    // --- chart of accounts ------------------------------------------------------------------
    auto accountsLeft = std::make_shared<QStringList>();
    ChainBefore(taRozvrh.BeforePost, [accountsLeft](TDataSet& ds) {
        const QString ucet = Text(ds, u"Ucet"_s);
        ds.FieldByName(u"SU"_s)->SetValue(ucet.left(3));
        ds.FieldByName(u"AU"_s)->SetValue(ucet.mid(3, 3));
        accountsLeft->clear();
        if (ds.State() == TDataSetState::dsEdit && OldText(ds, u"Ucet"_s) != ucet)
            accountsLeft->append(OldText(ds, u"Ucet"_s));
    });
    ChainBefore(taRozvrh.BeforeDelete, [accountsLeft](TDataSet& ds) {
        accountsLeft->clear();
        accountsLeft->append(Text(ds, u"Ucet"_s));
    });
    const auto rollUp = [this, accountsLeft](TDataSet& ds, bool deleted) {
        QStringList accounts = *accountsLeft;
        accountsLeft->clear();
        if (!deleted)
            accounts.append(Text(ds, u"Ucet"_s));
        QStringList synthetic;
        for (const QString& ucet : accounts) {
            // One roll-up per synthetic account.
            if (synthetic.contains(ucet.left(3)))
                continue;
            synthetic.append(ucet.left(3));
            RollUpSyntheticAccount(ucet, false);
        }
    };
    ChainAfter(taRozvrh.AfterPost, [rollUp](TDataSet& ds) { rollUp(ds, false); });
    ChainAfter(taRozvrh.AfterDelete, [rollUp](TDataSet& ds) { rollUp(ds, true); });

    // --- address book -------------------------------------------------------------------------
    const auto details = [this] {
        return std::vector<TTable*>{&taAdrUct, &taAdrAdr, &taAdrOs};
    };
    // A partner is stored only when its checks find no error (the list
    // shows errors and, when reported, warnings; a warning picked with OK
    // keeps the record in edit too).
    ChainBefore(taAdresy.BeforePost, [this](TDataSet&) {
        data::TCheckList errors;
        data::TCheckList warnings;
        CheckAddressErrors(errors, nullptr);
        CheckAddressWarnings(warnings, nullptr);
        if (data::ShowDiscrepancies(u"Adresář"_s, errors, warnings))
            dataset::Abort();
    });
    ChainBefore(taAdresy.BeforeDelete, [details](TDataSet& ds) {
        auto& table = static_cast<TTable&>(ds);
        db::Database* database = table.Database();
        data::TdmAbs::PostUnit(ds);
        const QString firma = Text(ds, u"Firma"_s);
        for (TTable* detail : details())
            database->exec(SqlBuilder::remove(database->requireTable(detail->TableName()),
                                              SqlBuilder::equals({u"Firma"_s}, {firma})));
    });
    ChainBefore(taAdresy.BeforePost, [details](TDataSet& ds) {
        if (ds.State() != TDataSetState::dsEdit)
            return;
        const QString before = OldText(ds, u"Firma"_s);
        const QString after = Text(ds, u"Firma"_s);
        if (before == after)
            return;
        auto& table = static_cast<TTable&>(ds);
        db::Database* database = table.Database();
        data::TdmAbs::PostUnit(ds);
        for (TTable* detail : details())
            database->exec(SqlBuilder::update(database->requireTable(detail->TableName()), {u"Firma"_s}, {after},
                                              SqlBuilder::equals({u"Firma"_s}, {before})));
    });
    ChainAfter(taAdresy.AfterDelete, [details](TDataSet&) {
        for (TTable* detail : details())
            RefreshBrowsing(*detail);
    });
    for (TTable* counted : {&taAdrUct, &taAdrOs}) {
        auto partnersLeft = std::make_shared<QStringList>();
        ChainBefore(counted->BeforePost, [partnersLeft](TDataSet& ds) {
            partnersLeft->clear();
            if (ds.State() == TDataSetState::dsEdit)
                partnersLeft->append(OldText(ds, u"Firma"_s));
        });
        ChainBefore(counted->BeforeDelete, [partnersLeft](TDataSet& ds) {
            partnersLeft->clear();
            partnersLeft->append(Text(ds, u"Firma"_s));
        });
        const auto recount = [this, partnersLeft](TDataSet& ds, bool deleted) {
            QStringList partners = *partnersLeft;
            partnersLeft->clear();
            if (!deleted)
                partners.append(Text(ds, u"Firma"_s));
            partners.removeDuplicates();
            for (const QString& firma : partners)
                UpdateAdresyCounts(firma);
        };
        ChainAfter(counted->AfterPost, [recount](TDataSet& ds) { recount(ds, false); });
        ChainAfter(counted->AfterDelete, [recount](TDataSet& ds) { recount(ds, true); });
    }

    // --- currencies: their dated rates go with them --------------------------------------
    ChainBefore(taMeny.BeforeDelete, [this](TDataSet& ds) {
        auto& table = static_cast<TTable&>(ds);
        db::Database* database = table.Database();
        data::TdmAbs::PostUnit(ds);
        database->exec(SqlBuilder::remove(database->requireTable(taMenyKurzy.TableName()),
                                          SqlBuilder::equals({u"Mena"_s}, {Text(ds, u"Mena"_s)})));
    });
    ChainBefore(taMeny.BeforePost, [this](TDataSet& ds) {
        if (ds.State() != TDataSetState::dsEdit)
            return;
        const QString before = OldText(ds, u"Mena"_s);
        const QString after = Text(ds, u"Mena"_s);
        if (before == after)
            return;
        auto& table = static_cast<TTable&>(ds);
        db::Database* database = table.Database();
        data::TdmAbs::PostUnit(ds);
        database->exec(SqlBuilder::update(database->requireTable(taMenyKurzy.TableName()), {u"Mena"_s}, {after},
                                          SqlBuilder::equals({u"Mena"_s}, {before})));
    });
    ChainAfter(taMeny.AfterDelete, [this](TDataSet&) { RefreshBrowsing(taMenyKurzy); });

    // --- texts --------------------------------------------------------------------------------
    ChainBefore(taTexty.BeforePost, [this](TDataSet& ds) {
        dataset::TField* klic = ds.FieldByName(u"Klic"_s);
        if (!klic->IsNull())
            return;
        auto& table = static_cast<TTable&>(ds);
        db::Database* database = table.Database();
        const QString stored = database->requireTable(table.TableName());
        klic->SetValue(data::dmLsys ? data::dmLsys->KeyGenNext(u"LTEXTY.DB"_s)
                                    : database->maxValue(stored, u"Klic"_s).toInt() + 1);
    });
}

QString TdmL::StrediskaCaption() const { return IsHousehold() ? u"Místa"_s : u"Střediska"_s; }

QString TdmL::VykonyCaption() const { return IsHousehold() ? u"Činnosti"_s : u"Výkony"_s; }

QString TdmL::ZakazkyCaption() const { return IsHousehold() ? u"Osoby"_s : u"Zakázky"_s; }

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

void TdmL::UpdateAdresyCounts(const QString& firma)
{
    db::Database& database = SharedDb();
    const QString adresy = database.requireTable(taAdresy.TableName());
    const SqlBuilder partner = SqlBuilder::equals({u"Firma"_s}, {firma});
    const auto count = [&](TTable& detail) {
        return static_cast<int>(database.rowCount(database.requireTable(detail.TableName()), partner));
    };
    const int accounts = count(taAdrUct);
    const int persons = count(taAdrOs);
    auto tx = database.begin();
    database.exec(SqlBuilder::update(adresy, {u"PocetUctu"_s, u"PocetOsob"_s}, {accounts, persons}, partner));
    tx.commit();
    RefreshBrowsing(taAdresy);
}

}  // namespace pelorn::ledger
