/*
 * Sets the rules that run when warehouse registers are opened, edited, saved or deleted, and
 * carries out bulk and single changes of price-list cards. InstallRegisterRules ties handlers to
 * the tables; a handler stops an action by aborting, or through RefuseInUnit when its check runs
 * inside the unit of a delete. The mass price changes share ChangeCenikRows, which locks the
 * items, reads the fields it is told to and writes what a callback computes, in one unit.
 * ChangeCenikRows and InsertCenikFromInvoiceItem refresh taCenik afterwards only while it is open
 * and browsing, so an edit in progress is left alone.
 */
#include "warehouse/data/DataModSSklad.h"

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
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "warehouse/data/QCenikItemLocks.h"
#include "warehouse/data/QSRefusals.h"
#include "warehouse/data/QSkladRules.h"

#include <QDateTime>

#include <stdexcept>

namespace pelorn::warehouse {

using dataset::TDataSet;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// Prefix for error texts that name the row at fault. The message names the item before the
// warehouse, so the arguments go in the opposite order to the parameters: item A1 of warehouse 01
// gives "Ceníková položka A1 skladu 01: ".
QString RowName(const QString& sklad, const QString& polozka)
{
    return u"Ceníková položka %1 skladu %2: "_s.arg(polozka, sklad);
}

}  // namespace

// --- registers ---------------------------------------------------------------------------------------

namespace {

// The Czech labels of the price-list fields the field descriptions leave out.
void LabelCenikFields(TDataSet& cenik)
{
    static const std::pair<const char16_t*, const char16_t*> labels[] = {
        {u"ESazbaDPHn", u"DPH nákup"},
        {u"ESazbaDPHp", u"DPH prodej"},
        {u"PocetMistZ", u"Zaokrouhlení základní ceny"},
        {u"PocetMistMC", u"Zaokrouhlení maloobch. ceny"},
        {u"CaCenaPokladna", u"Cena pro pokladnu"},
        {u"CenaD1", u"Dealerská cena D1"},
        {u"MarzeD1", u"Marže D1"},
        {u"CenaD2", u"Dealerská cena D2"},
        {u"MarzeD2", u"Marže D2"},
        {u"CenaD3", u"Dealerská cena D3"},
        {u"MarzeD3", u"Marže D3"},
        {u"CenaD4", u"Dealerská cena D4"},
        {u"MarzeD4", u"Marže D4"},
        {u"CenaRecykl", u"Recyklační poplatek"},
        {u"AOdmeny", u"Autorská odměna"},
        {u"PosNakcena", u"Poslední nákupní cena"},
        {u"DatPosNakupu", u"Datum posledního nákupu"},
        {u"PosProdCena", u"Poslední prodejní cena"},
        {u"DatPosProdeje", u"Datum posledního prodeje"},
        {u"PovolenyUbytek", u"Povolený úbytek"},
        {u"TextRecykl", u"Text recyklačního poplatku"},
        {u"ObrFileName", u"Soubor obrázku"},
        {u"EOddeleniNazev", u"Oddělení"},
        {u"EVyrobce", u"Výrobce"},
        {u"EPopis", u"Popis"},
        {u"EPridano", u"Přidáno"},
        {u"EDodani", u"Dodání"},
        {u"ENovinka", u"Novinka"},
        {u"EVyprodej", u"Výprodej"},
        {u"ETip", u"Tip"},
        {u"IntraKod", u"Kód zboží"},
        {u"IntraStatZnak", u"Statistický znak"},
        {u"IntraKoefMJ", u"Doplňkových MJ v jednotce"},
        {u"IntraVlHmMJ", u"Vlastní hmotnost jednotky (kg)"},
        {u"IntraDoplMJ", u"Doplňková jednotka"},
        {u"IntraDopMJText", u"Název doplňkové jednotky"},
    };
    // A field missing from the dataset is skipped. A label equal to the field name counts as no
    // label, so a label that was set on purpose is kept.
    for (const auto& [name, label] : labels)
        if (dataset::TField* f = cenik.FindField(QString::fromUtf16(name));
            f && (f->DisplayLabel().isEmpty() || f->DisplayLabel() == f->FieldName()))
            f->SetDisplayLabel(QString::fromUtf16(label));
}

}  // namespace

// Ties the handlers to the tables. They capture this or refer to the member tables, so the module
// has to outlive the rules. Checks that must see the same data as the delete itself run with
// InUnit; checks of the form's state run in Before.
void TdmSSklad::InstallRegisterRules()
{
    data::Rules(taSklady).On(data::TRecordEvent::NewRecord, [](TDataSet& ds) {
        ds.FieldByName(u"PristiCislo"_s)->SetValue(u"00001"_s);
        ds.FieldByName(u"Uctovat"_s)->SetValue(true);
    });
    data::Rules(taSklady).InUnit(data::TUnitStep::BeforeDelete, [this](TDataSet& ds) {
        // A warehouse whose items cannot be counted counts as used.
        bool exists = true;
        // With an empty second field name the search is by warehouse alone. The result goes into
        // exists, which starts as true so that a failed search blocks the delete.
        ExistRowsWhere(taCenik, u"Sklad"_s, QString(), ds.FieldByName(u"Sklad"_s)->AsString(), QVariant(), exists);
        if (exists)
            RefuseInUnit(kRefusalWarehouseInUse,
                         u"Sklad nelze smazat, protože je použitý v ceníkových kartách. "
                         u"Odstraňte ceníkové karty ze skladu."_s);
    });

    // A piece typed into the list of serial numbers takes its key, and the
    // only warehouse when there is one; a designation typed on either side
    // fills that side's series and number, by which the receipt and issue
    // indexes find the piece.
    data::Rules(taVyrCis).On(data::TRecordEvent::NewRecord, [this](TDataSet& ds) { VyrCisNewRecord(ds); });
    // The price list's view of the same pieces: a new one belongs to the
    // item the price list shows.
    data::Rules(taCenikV).On(data::TRecordEvent::NewRecord, [this](TDataSet& ds) {
        // The general defaults come first, because the warehouse of the current price-list item
        // must replace the one VyrCisNewRecord may have filled in. With the price-list window
        // missing or taCenik closed or empty, those defaults stand.
        VyrCisNewRecord(ds);
        if (SkladWindowExists(u"TfmSCenik"_s) && taCenik.Active() && !taCenik.IsEmpty())
            for (const QString& name : {u"Sklad"_s, u"PolozkaSkladu"_s})
                ds.FieldByName(name)->SetValue(taCenik.FieldByName(name)->Value());
    });
    const std::pair<TFTable*, QString> serialViews[] = {{&taVyrCis, u"Seznam výrobních čísel"_s},
                                                        {&taCenikV, u"Ceník"_s}};
    for (const auto& view : serialViews) {
        // A named copy: a structured binding cannot be captured by every compiler.
        const QString caption = view.second;
        // Each view gets its own handlers after opening, one for DokladP and one for DokladV. A
        // change of DokladP fills DoklCisloP and DoklRadaP of the same row, and the V side works
        // alike. The row is taken from the changed field, so one handler body serves both views.
        data::Rules(*view.first).On(data::TRecordEvent::AfterOpen, [this, caption](TDataSet& ds) {
            for (const QString& side : {u"P"_s, u"V"_s})
                ds.FieldByName(u"Doklad"_s + side)->OnChange = [this, side, caption](dataset::TField& f) {
                    TDataSet& row = *f.DataSet();
                    m_ledger.SplitDocumentNumberToFields(&f, caption, row.FieldByName(u"DoklCislo"_s + side),
                                                         row.FieldByName(u"DoklRada"_s + side));
                };
        });
    }
    // The price list's view of the pieces changes nothing while its grid has
    // the focus: pieces are entered in the list of serial numbers, not in the
    // price list.
    const auto gridHasFocus = [](TDataSet&) {
        // Without window hooks there is no focus to ask about, and the change goes through. The
        // same test guards insert, edit and delete below.
        if (TSkladWindowHooks* hooks = SkladWindowHooks();
            hooks && hooks->ControlHasFocus(u"TfmSCenik"_s, u"grVyrCis"_s))
            dataset::Abort();
    };
    data::Rules(taCenikV).On(data::TRecordEvent::BeforeInsert, gridHasFocus);
    data::Rules(taCenikV).On(data::TRecordEvent::BeforeEdit, gridHasFocus);
    data::Rules(taCenikV).Before(data::TSaveOp::Delete, gridHasFocus);

    // Runs before the row is written, so a movement type with discrepancies stays in editing when
    // the dialog's answer is to stop. The empty second list means that nothing is passed beside
    // the errors.
    data::Rules(taTypyPoh).Before(data::TSaveOp::Post, [this](TDataSet&) {
        data::TCheckList errors;
        CheckTypyPohErrors(errors);
        if (data::ShowDiscrepancies(u"Typy skladových pohybů"_s, errors, data::TCheckList()))
            dataset::Abort();
    });

    // Deleting a card is checked twice. First, an unfinished edit in the groups, warehouses or
    // parameters stops it; then, inside the unit, any movement or reservation of the item refuses
    // it.
    data::Rules(taCenik)
        .Before(data::TSaveOp::Delete,
                [this](TDataSet&) {
                    for (TFTable* table : {&taSkupiny, &taSklady, &taSklPar})
                        if (data::WarnIfTableEditing(*table))
                            dataset::Abort();
                })
        .InUnit(data::TUnitStep::BeforeDelete, [this](TDataSet& ds) {
            const QVariant sklad = ds.FieldByName(u"Sklad"_s)->AsString();
            const QVariant polozka = ds.FieldByName(u"PolozkaSkladu"_s)->AsString();
            // Both start as true, so that a search which cannot answer keeps the card.
            // Reservations block the delete as movements do, though the message speaks of
            // movements only.
            bool moves = true, reserved = true;
            ExistRowsWhere(taPohyby, u"Sklad"_s, u"PolozkaSkladu"_s, sklad, polozka, moves);
            ExistRowsWhere(taCenikR, u"Sklad"_s, u"PolozkaSkladu"_s, sklad, polozka, reserved);
            if (moves || reserved)
                RefuseInUnit(kRefusalStockItemInUse,
                             u"Skladovou položku nelze smazat, protože má skladové pohyby. "
                             u"Odstraňte nejprve pohyby."_s);
        });
    // The price-list fields the shipped field descriptions leave out are
    // shown under their Czech names, not their stored ones.
    data::Rules(taCenik).On(data::TRecordEvent::AfterOpen, [](TDataSet& ds) { LabelCenikFields(ds); });
    // An item code another item holds: the question, and the next code on Yes.
    data::Rules(taCenik).OnWriteError(data::TSaveOp::Post, [](TDataSet& ds, const std::exception& e,
                                                              dataset::TDataAction& action) {
        // Only a key violation is handled here. Any other error leaves action untouched and takes
        // its usual course.
        const auto* engine = dynamic_cast<const db::EngineError*>(&e);
        if (!engine || !engine->isKeyViolation())
            return;
        if (MsgBoxQuestion(QString(), u"Záznam nelze uložit, číslo dokladu je již použité. Zvýšit číslo dokladu?"_s) ==
            IDYES) {
            // The new code is only put into the field; this post is still aborted below, so the
            // row stays unsaved until it is posted again. That later post can meet another taken
            // code and ask once more.
            dataset::TField* polozka = ds.FieldByName(u"PolozkaSkladu"_s);
            polozka->SetValue(IncAlphaNum(polozka->AsString()));
        }
        action = dataset::TDataAction::daAbort;
    });
}

// Rereads both views of the serial numbers. A view in insert or edit is passed over, so that a row
// being typed is not disturbed.
void TdmSSklad::RefreshSerialNumberViews()
{
    for (TFTable* view : {&taVyrCis, &taCenikV})
        if (view->Active() && view->State() == dataset::TDataSetState::dsBrowse)
            view->Refresh();
}

// Shared by both serial-number views. The key is always drawn under the table name of taVyrCis,
// also for a row of taCenikV, so that the two views take their keys from one sequence. Without
// dmLsys the key is left unset.
void TdmSSklad::VyrCisNewRecord(TDataSet& ds)
{
    if (data::dmLsys)
        ds.FieldByName(u"Klic"_s)->SetValue(data::dmLsys->KeyGenNext(taVyrCis.TableName()));
    db::Database& database = SharedDb();
    const QString sklady = database.requireTable(taSklady.TableName());
    // With exactly one warehouse the unordered query can return only that one. With none or
    // several the field is left for the user.
    if (database.rowCount(sklady) == 1) {
        SqlBuilder q;
        q.raw(u"select "_s).ident(u"Sklad"_s).raw(u" from "_s).ident(sklady);
        ds.FieldByName(u"Sklad"_s)->SetValue(database.scalar(q).toString());
    }
}

// Returns true when errors were found, not when the row is in order. With no company open or
// taTypyPoh closed nothing is checked and the result is false. The checks read the current row of
// taTypyPoh, including values not yet posted.
bool TdmSSklad::CheckTypyPohErrors(data::TCheckList& errors)
{
    if (!m_ledger.IsFirmaOpen() || !taTypyPoh.Active())
        return false;
    dataset::TField* pocStav = taTypyPoh.FieldByName(u"PocStav"_s);
    if (pocStav->AsBoolean() && !taTypyPoh.FieldByName(u"Prijem"_s)->AsBoolean())
        errors.Add(u"Počáteční stav může být pouze příjem. Změňte výdej na příjem"_s, pocStav);
    QString metoda;
    GetSklParMetodaSkladu(metoda);
    // The account is checked only when IsPU() holds and the warehouse method is A, the same
    // condition under which the opening receipt of the year-end closing fills its account columns.
    if (IsPU() && metoda == u"A"_s) {
        dataset::TField* ucet = taTypyPoh.FieldByName(u"Ucet"_s);
        int count = 0;
        ledger::CheckRequiredField(ucet, errors, count, true);
        db::Database& database = SharedDb();
        SqlBuilder q;
        q.raw(u"select "_s).ident(u"PocetAU"_s).raw(u" from "_s).ident(database.requireTable(u"LROZVRH.DB"_s));
        q.where(SqlBuilder::equals({u"Ucet"_s}, {ucet->AsString()}));
        db::Statement st = database.prepare(q);
        // No row means that the account is not in the chart. Otherwise only a PocetAU of 0 passes:
        // a null is read as 1 and refused like any other non-zero count.
        if (!st.next())
            errors.Add(u"Zadaný účet neexistuje v účetním rozvrhu"_s, ucet);
        else if ((st.isNull(0) ? 1 : st.integer(0)) != 0)
            errors.Add(
                u"Použitý syntetický účet %1 v položce je bez analytiky. Změňte účet (lze zobrazit v pohledu "
                u"- F5), zkontrolujte v seznamu druhů účtování."_s.arg(ucet->AsString()),
                ucet);
    }
    return !errors.IsEmpty();
}

// --- price-list commands -----------------------------------------------------------------------------

bool TdmSSklad::ChangeCenikRows(bool allItems, const std::function<TSFieldValues(const TSRecord&)>& change,
                                const QStringList& fields, QString* errorText)
{
    // Common path of the mass price changes. The items are listed once, all of them locked, and
    // only then is the first row written. If a lock is refused, nothing has been changed and the
    // error names the item that refused it. The locks object is declared outside the unit, so it
    // lives until after the unit has ended.
    QString error;
    const std::vector<std::pair<QString, QString>> items = CenikItemsInView(allItems);
    db::Database& database = SharedDb();
    TCenikItemLocks locks(database, taCenik);
    std::pair<QString, QString> refused;
    bool ok = locks.Acquire(items, error, &refused);
    if (!ok) {
        error = RowName(refused.first, refused.second) + error;
    } else {
        // Every row or none: a repeated run after a failure must not add a
        // margin twice to the rows done before it.
        ok = RunInSavepointUnit(
            database,
            [&] {
                for (const auto& [sklad, polozka] : items) {
                    TSRecord row;
                    // Only the listed fields are read, so fields must name everything that change
                    // looks at. The row is read here, after locking, and not taken from the grid,
                    // so the computation starts from the stored values.
                    ReadByKey(taCenik, {u"Sklad"_s, u"PolozkaSkladu"_s}, {sklad, polozka}, fields, row);
                    QString message;
                    if (!WriteCenikRecord(sklad, polozka, change(row), false, false, message)) {
                        // The first refused row ends the run: returning false gives up the unit,
                        // so the rows already written in it are not kept, and error names the row
                        // that stopped it.
                        error = RowName(sklad, polozka) + message;
                        return false;
                    }
                }
                return true;
            },
            [&](const db::EngineError& e) { error = e.message(); });
    }
    if (errorText)
        *errorText = error;
    // Runs after failure as well as success, so the grid shows the stored state in both cases.
    if (taCenik.Active() && taCenik.State() == dataset::TDataSetState::dsBrowse)
        taCenik.Refresh();
    return ok;
}

// Computes the new margins and prices of one card and writes nothing itself. margins[0] belongs to
// the sale price, margins[1] to margins[4] to D1 to D4. The result holds just the changed fields,
// and is empty when all five margins are 0.
TSFieldValues TdmSSklad::CenikMarginChange(const TSRecord& row, bool add, const double margins[5])
{
    // A margin of 0 leaves that margin alone; Add adds to it.
    const auto apply = [add](double current, double value) { return add ? current + value : value; };
    // One number of places rounds the sale price and all four dealer prices.
    const int order = row.Int(u"PocetMistZ"_s);
    TSFieldValues values;
    double prodejniCena = row.Float(u"ProdejniCena"_s);
    const bool baseChanged = margins[0] != 0.0;
    if (baseChanged) {
        const double m = apply(row.Float(u"Marze"_s), margins[0]);
        // The surcharge is added after the margin and is not multiplied by it. Buying price 100,
        // surcharge 5, margin 20 and add with 5 give a margin of 25 and 1.25 * 100 + 5 = 130
        // before rounding.
        prodejniCena = RoundEx(order, (m / 100 + 1) * row.Float(u"NakupniCena"_s) + row.Float(u"Prirazka"_s));
        values.emplace_back(u"Marze"_s, m);
        values.emplace_back(u"ProdejniCena"_s, prodejniCena);
    }
    static const QString marze[4] = {u"MarzeD1"_s, u"MarzeD2"_s, u"MarzeD3"_s, u"MarzeD4"_s};
    static const QString cena[4] = {u"CenaD1"_s, u"CenaD2"_s, u"CenaD3"_s, u"CenaD4"_s};
    for (int level = 0; level < 4; ++level) {
        double m = row.Float(marze[level]);
        if (margins[level + 1] != 0.0) {
            m = apply(m, margins[level + 1]);
            values.emplace_back(marze[level], m);
        }
        // Dealer prices build on the sale price, so a new sale price recalculates all four, even
        // those whose margin stays. With the sale price 130 from above and a stored D1 margin of
        // 10, CenaD1 becomes 1.1 * 130 = 143 before rounding. When only MarzeD2 is given, just D2
        // is recalculated, from the stored sale price.
        if (margins[level + 1] != 0.0 || baseChanged)
            values.emplace_back(cena[level], RoundEx(order, (m / 100 + 1) * prodejniCena));
    }
    return values;
}

// Must list every field CenikMarginChange reads; a field added there has to be added here too. The
// CenaD1 to CenaD4 prices are missing because they are written but never read.
const QStringList& TdmSSklad::CenikMarginFields()
{
    static const QStringList fields = {u"PocetMistZ"_s,  u"ProdejniCena"_s, u"Marze"_s,
                                       u"NakupniCena"_s, u"Prirazka"_s,     u"MarzeD1"_s,
                                       u"MarzeD2"_s,     u"MarzeD3"_s,      u"MarzeD4"_s};
    return fields;
}

bool TdmSSklad::RecalcCenikPricesFromMargins(bool allItems, bool add, double marze, double marzeD1, double marzeD2,
                                             double marzeD3, double marzeD4, QString* errorText)
{
    // The order is fixed by CenikMarginChange: the base margin first, then D1 to D4.
    const double margins[] = {marze, marzeD1, marzeD2, marzeD3, marzeD4};
    return ChangeCenikRows(
        allItems, [&](const TSRecord& row) { return CenikMarginChange(row, add, margins); }, CenikMarginFields(),
        errorText);
}

// Sets the stock price of each item to its buying price. Unlike adding a margin, a repeated run
// gives the same result as long as the buying price stays.
bool TdmSSklad::FillCenikSkladovaCena(bool allItems, QString* errorText)
{
    return ChangeCenikRows(
        allItems,
        [](const TSRecord& row) {
            return TSFieldValues{{u"SkladovaCena"_s, row.Float(u"NakupniCena"_s)}};
        },
        {u"NakupniCena"_s}, errorText);
}

// --- document-item queries ---------------------------------------------------------------------------

bool TdmSSklad::SumSklOperPolozky(const QString& doklSRada, const QString& doklSCislo, double& total, int& count)
{
    total = 0.0;
    count = 0;
    // A sum without grouping returns one row even for a document without lines, with a count of 0.
    // An engine error is reported by the result alone, and both outputs are set back to zero so
    // that no half-read values remain. The opening receipt takes its header total and line count
    // from here.
    try {
        db::Database& database = SharedDb();
        SqlBuilder q;
        q.raw(u"select sum("_s).ident(u"Mnozstvi"_s).raw(u" * "_s).ident(u"JednCena"_s).raw(u"), count(*) from "_s);
        q.ident(database.requireTable(taSklOperP.TableName()));
        q.where(SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {doklSRada, doklSCislo}));
        db::Statement st = database.prepare(q);
        if (st.next()) {
            total = st.real(0);
            count = st.integer(1);
        }
        return true;
    } catch (const db::EngineError&) {
        total = 0.0;
        count = 0;
        return false;
    }
}

// Tells whether an item on the document has moved after datum. It answers false without a query
// when GetSklParOceneniSkladu() is false. The agenda selects the table of lines: VF, PF or SO; any
// other value is a programming error and throws.
bool TdmSSklad::HasLaterCenikMovements(const QString& agenda, const QString& doklSRada, const QString& doklSCislo,
                                       const QDate& datum)
{
    if (!GetSklParOceneniSkladu())
        return false;
    QString items;
    if (agenda == u"VF"_s)
        items = u"SVFP.DB"_s;
    else if (agenda == u"PF"_s)
        items = u"SPFP.DB"_s;
    else if (agenda == u"SO"_s)
        items = taSklOperP.TableName();
    else
        throw std::invalid_argument("TdmS: no document items of agenda " + agenda.toStdString());
    db::Database& database = SharedDb();
    // Items of the document whose price-list item moved after the date.
    SqlBuilder q;
    q.raw(u"select pol."_s).ident(u"Sklad"_s).raw(u" from "_s).ident(database.requireTable(items));
    q.raw(u" pol join "_s).ident(database.requireTable(taCenik.TableName())).raw(u" cen on pol."_s);
    q.ident(u"Sklad"_s).raw(u" = cen."_s).ident(u"Sklad"_s).raw(u" and pol."_s).ident(u"PolozkaSkladu"_s);
    q.raw(u" = cen."_s).ident(u"PolozkaSkladu"_s).raw(u" where pol."_s).ident(u"DoklSRada"_s).raw(u" = "_s);
    q.value(doklSRada).raw(u" and pol."_s).ident(u"DoklSCislo"_s).raw(u" = "_s).value(doklSCislo);
    // The comparison is strict: with datum 10 May, a last movement on 10 May does not count and
    // one on 11 May does. A card with no date of last movement never matches.
    q.raw(u" and cen."_s).ident(u"DatPosPohybu"_s).raw(u" > "_s).value(datum);
    db::Statement st = database.prepare(q);
    // One matching line is enough, so the rows are not read through.
    return st.next();
}

// Adds a price-list card for an item typed on an invoice, filling what the invoice does not give
// from the warehouse parameters. It is a plain insert: it does not look for an existing card
// first, and an engine error makes it return false without a text.
bool TdmSSklad::InsertCenikFromInvoiceItem(const QString& agenda, const QString& sklad, const QString& polozkaSkladu,
                                           const QString& carovyKod, const QString& nazev, const QString& typPolozky,
                                           double nakupniCena, double prodejniCena, const QString& jednotka,
                                           double eSazbaDPHn, double eSazbaDPHp, const QString& dodavatel,
                                           const QString& nazevDodavatele)
{
    try {
        TSRecord defaults;
        GetSklParCenikDefaults(defaults);
        // Names and values are matched by position alone: 33 names here against 13 values from the
        // arguments and constants, 13 defaults and 7 closing values. A column added in one list
        // needs its value at the same place in the other.
        QStringList fields = {
            u"Sklad"_s,          u"PolozkaSkladu"_s, u"CarovyKod"_s,    u"Nazev"_s,         u"TypPolozky"_s,
            u"NakupniCena"_s,    u"ProdejniCena"_s,  u"Jednotka"_s,     u"ESazbaDPHn"_s,    u"ESazbaDPHp"_s,
            u"GenerovatPohyb"_s, u"Exportovat"_s,    u"VyrobniCisla"_s, u"Marze"_s,         u"MarzeD1"_s,
            u"MarzeD2"_s,        u"MarzeD3"_s,       u"MarzeD4"_s,      u"AktualizacePC"_s, u"AktualizaceNC"_s,
            u"AktualizaceDC"_s,  u"AktualDodav"_s,   u"PocetMistZ"_s,   u"PocetMistMC"_s,   u"ZaokrNahoruZ"_s,
            u"ZaokrNahoruMC"_s,  u"Blokace"_s,       u"MinMnozstvi"_s,  u"Objednano"_s,     u"Rezervace"_s,
            u"Prepocet"_s,       u"UID"_s,           u"Zmeneno"_s};
        QVariantList values = {sklad,    polozkaSkladu, carovyKod,  nazev, typPolozky, nakupniCena, prodejniCena,
                               jednotka, eSazbaDPHn,    eSazbaDPHp, true,  false,      false};
        // The price-list defaults of the warehouse parameters, in the
        // order of the columns from Marze to ZaokrNahoruMC.
        for (const QString& name : {u"Marze"_s, u"MarzeD1"_s, u"MarzeD2"_s, u"MarzeD3"_s, u"MarzeD4"_s,
                                    u"AktualizacePC"_s, u"AktualizaceNC"_s, u"AktualizaceDC"_s, u"AktualDodav"_s,
                                    u"PocetMistPC"_s, u"PocetMistMC"_s, u"ZaokrPCNahoru"_s, u"ZaokrMCNahoru"_s})
            values << defaults.Value(name);
        // These fill Blokace, MinMnozstvi, Objednano and Rezervace with zero and Prepocet with
        // false, then UID and Zmeneno. With no current user UID is null.
        values << 0.0 << 0.0 << 0.0 << 0.0 << false
               << (data::CurrentUser ? QVariant(data::CurrentUser->ID()) : QVariant()) << QDateTime::currentDateTime();
        // Only an agenda of PF stores the supplier. Both lists grow together, at their ends, so
        // the positions before them stay matched.
        if (agenda == u"PF"_s) {
            fields << u"Dodavatel"_s << u"NazevDodavatele"_s;
            values << dodavatel << nazevDodavatele;
        }
        db::Database& database = SharedDb();
        database.exec(SqlBuilder::insert(database.requireTable(taCenik.TableName()), fields, values));
    } catch (const db::EngineError&) {
        return false;
    }
    if (taCenik.Active() && taCenik.State() == dataset::TDataSetState::dsBrowse)
        taCenik.Refresh();
    return true;
}

// Creates the card in the target warehouse from the one in the source warehouse. A result of false
// means an exception; a refused write still returns true and leaves its text in messages, so a
// caller has to look at both.
bool TdmSSklad::CopyCenikItemToSklad(const QString& sourceSklad, const QString& targetSklad,
                                     const QString& polozkaSkladu, QStringList& messages)
{
    messages.clear();
    try {
        TSRecord target;
        // A card already in the target is left as it is, and no message is given.
        if (ReadByKey(taCenik, {u"Sklad"_s, u"PolozkaSkladu"_s}, {targetSklad, polozkaSkladu}, {u"Nazev"_s}, target))
            return true;
        // Serves both as the list of fields to read and as the list to write. Mnozstvi and
        // SkladovaCena are not in it, so neither the source's stock nor its stock price goes along
        // with the card.
        static const QStringList copied =
            QString::fromLatin1(
                "TypPolozky CarovyKod Nazev Skupina ObjednCislo Jednotka Jednotka1 MnozstviJ1 Jednotka2 MnozstviJ2 "
                "ESazbaDPHn ESazbaDPHp Dodavatel NazevDodavatele NakupniCena Rabat Marze Prirazka ProdejniCena MC "
                "HmotnostKg MinMnozstvi MaxMnozstvi Poznamka Ucet GenerovatPohyb VyrobniCisla KodObalu ObvyklaZaruka "
                "Exportovat ZaokrNahoruZ ZaokrNahoruMC PocetMistZ PocetMistMC MarzeD1 MarzeD2 MarzeD3 MarzeD4 CenaD1 "
                "CenaD2 CenaD3 CenaD4 Vyber AktualizacePC AktualizaceNC AktualizaceDC AktualDodav")
                .split(u' ');
        TSRecord source;
        // A missing source card is no error either: nothing is created and messages stays empty.
        if (!ReadByKey(taCenik, {u"Sklad"_s, u"PolozkaSkladu"_s}, {sourceSklad, polozkaSkladu}, copied, source))
            return true;
        const QString carovyKod = source.Text(u"CarovyKod"_s);
        if (!carovyKod.isEmpty()) {
            bool exists = false;
            // A duplicate bar code is only reported. The card is still created with the same code.
            if (ExistRowsWhere(taCenik, u"Sklad"_s, u"CarovyKod"_s, targetSklad, carovyKod, exists) && exists)
                messages << u"V cílovém skladu %1 existuje položka, která má stejný čárový kód %2 jako položka "
                            u"vytvářená"_s.arg(targetSklad, carovyKod);
        }
        // The target key goes in first; the copied list holds neither key field, so the source's
        // warehouse cannot overwrite it.
        TSFieldValues values = {{u"Sklad"_s, targetSklad}, {u"PolozkaSkladu"_s, polozkaSkladu}};
        for (const QString& field : copied)
            values.emplace_back(field, source.Value(field));
        QString error;
        if (!WriteCenikRecord(targetSklad, polozkaSkladu, values, true, false, error))
            messages << error;
        return true;
    } catch (const std::exception& e) {
        messages << QString::fromUtf8(e.what());
        return false;
    }
}

}  // namespace pelorn::warehouse
