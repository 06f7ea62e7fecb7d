/*
 * Builds the invoicing half of the company's data module on top of the warehouse half. The
 * constructor names and registers the invoice, Intrastat and e-shop tables, links items to their
 * headers and installs the rules; several rules attach field handlers when a table opens, so they
 * take effect with the opening and not before. Opening the module then brings the key generators
 * up to the stored rows. The remaining methods find an invoice by its designation, extend the
 * warehouse half's closing, checks and account fields, and build the selection for batch posting.
 * Both invoice kinds mostly run through the same code, told apart by a received flag or by the
 * header table.
 */
#include "invoicing/data/DataModS.h"

#include "invoicing/data/QSAgendas.h"
#include "invoicing/data/QSIntrastat.h"
#include "invoicing/data/QSVatTypeKinds.h"
#include "warehouse/data/QSkladRules.h"

#include "data/DRules.h"
#include "data/DMasterTotals.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QGNotify.h"
#include "foundation/FMsgBoxes.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"

namespace pelorn::invoicing {

using dataset::TDataSet;
using dataset::TField;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

// Set by the first module constructed while it is null and cleared only by that same instance, so
// a second module living beside it neither replaces nor clears it.
TdmS* dmS = nullptr;

namespace {

// The grid is copying the previous record's value into the field.
constexpr int kDuplicatingTag = 100;

}  // namespace

TdmS::TdmS(ledger::TdmL& ledger) : TdmSSklad(ledger)
{
    SetUpInvoiceComponents();
    InstallInvoiceFieldRules();
    InstallInvoiceAmountRules();
    InstallInvoiceHeaderRules();
    InstallInvoiceCurrencyRules();
    InstallInvoiceCascadeRules();
    InstallInvoiceItemRules();
    InstallOrderFillRules();
    InstallItemFillRules();
    InstallCenikRules();
    InstallIntrastatRecordRules(*this);
    InstallSklOperTransferRules();
    InstallObAllPFields();
    SetUpShopComponents();
    // Must stay behind the other rule installers: its handler wraps the OnChange handlers it finds
    // on the header fields when the table opens, so a handler assigned after it would run
    // uncounted.
    InstallHeaderCascadeDepth();
    // Every change of an invoice, of its items or of the other tables of an
    // agenda needs the rights its agenda declares; a header stored for its
    // items' totals is no entry of its own.
    for (const TSInvoicingAgenda& agenda : InvoicingAgendas())
        for (TFTable TdmS::*table : agenda.Tables)
            SetAccessEntity(this->*table, agenda.Def.Entity);
    Create();
    // After the rules and the post unit, so that the forwarding calls them.
    m_intraNotify = std::make_unique<data::TNotifyEvents>(dsIntra);
    m_vatTypeKinds = std::make_unique<TVatTypeKinds>(Ledger().taSDph);
    // A module already registered keeps its place; this one then works only through its own
    // reference.
    if (!dmS)
        dmS = this;
}

TdmS::~TdmS()
{
    // The all-items tables look up into the header cursors: they close first.
    for (TFTable* all : {&taPFAllP, &taVFAllP})
        try {
            // An exception is swallowed for each table separately, so a failure of the first still
            // lets the second close and nothing escapes the destructor.
            all->Close();
        } catch (const std::exception&) {
            // A table going away is closed whatever its handlers say.
        }
    // Released only now that the tables looking up into these headers are closed; the other way
    // round their lookups would point at destroyed cursors.
    for (auto& headers : m_allItemsHeaders)
        headers.reset();
    m_intraNotify.reset();
    m_vatTypeKinds.reset();
    if (dmS == this)
        dmS = nullptr;
}

void TdmS::OpenTables()
{
    // The warehouse half opens its registers first, then the generators are compared with the
    // stored rows.
    TdmSSklad::OpenTables();
    SyncKeyGenerators();
}

// Works through the tables keyed by Klic and passes on those that have both a stored table and a
// generator row. It returns quietly when the key register is absent or its database is not open,
// so opening a company does not depend on it.
void TdmS::SyncKeyGenerators()
{
    if (!data::dmLsys)
        return;
    db::Database* keys = data::dmLsys->taKlice.Database();
    if (!keys || !keys->isOpen())
        return;
    const QString generators = keys->requireTable(data::dmLsys->taKlice.TableName());
    // The price list's serial numbers share SVYRCIS with the register of
    // serial numbers, and the shop's orders are read through qeOrderHeader.
    for (TFTable* table : {&taVydaneFaktP, &taPrijateFaktP, &taSklOperP, &taObjP, &taPohyby, &taCenikR, &taVyrCis,
                           &taIntra, &taEOddeleni, &taEVyrobci, &qeOrderHeader, &taCustomers}) {
        // A company's database may lack some of these tables; such a table is passed over so that
        // the others are still synchronised.
        db::Database* database = table->Database();
        if (!database || !database->tableExists(table->TableName()))
            continue;
        // A generator not made yet is made from its table when first used.
        db::SqlBuilder q;
        // Generators are stored under the table's name in Nazev, so a count of 0 means this table
        // has none yet and is left alone.
        q.raw(u"select count(*) from "_s).ident(generators);
        q.where(db::SqlBuilder::equals({u"Nazev"_s}, {table->TableName()}));
        if (keys->scalar(q).toLongLong() > 0)
            data::dmLsys->SyncKeyGenerator(table);
    }
}

// One row of the list below describes one table; a table added there gets its name, stored table,
// switches, data source and registration from the same loop. Master links and read-only marks
// follow the loop because they concern only some of the tables.
void TdmS::SetUpInvoiceComponents()
{
    struct Def {
        TFTable* table;
        dataset::TDataSource* source;
        const char* component;
        const char* tableName;
    };
    // SVFP.DB and SPFP.DB each appear twice: one cursor is later linked to the current header, the
    // other has no master and ranges over the items of all invoices. The two cursors have separate
    // positions and separate rules.
    const Def defs[] = {
        {&taVydaneFaktH, &dsVydaneFaktH, "taVydaneFaktH", "SVFH.DB"},
        {&taVydaneFaktP, &dsVydaneFaktP, "taVydaneFaktP", "SVFP.DB"},
        {&taPrijateFaktH, &dsPrijateFaktH, "taPrijateFaktH", "SPFH.DB"},
        {&taPrijateFaktP, &dsPrijateFaktP, "taPrijateFaktP", "SPFP.DB"},
        {&taPFAllP, &dsPFAllP, "taPFAllP", "SPFP.DB"},
        {&taVFAllP, &dsVFAllP, "taVFAllP", "SVFP.DB"},
        {&taObAllP, &dsObAllP, "taObAllP", "SOBJP.DB"},
        {&taIntra, &dsIntra, "taIntra", "SIntrastat.DB"},
        {&taKodyKN, &dsKodyKN, "taKodyKN", "SKodyKN.DB"},
        {&taEVyrobci, &dsEVyrobci, "taEVyrobci", "SVyrobci.DB"},
        {&taEOddeleni, &dsEOddeleni, "taEOddeleni", "SEOddeleni.DB"},
    };
    for (const Def& d : defs) {
        d.table->SetName(QString::fromUtf8(d.component));
        d.table->SetTableName(QString::fromUtf8(d.tableName));
        // Designed without confirmations (SetTableConfirmations turns them
        // on) and without filling empty fields: an empty VAT base means
        // something other than 0.
        d.table->SetInitNullValues(false);
        d.table->SetConfirmUsrPost(false);
        d.table->SetConfirmUsrDelete(false);
        d.source->SetDataSet(d.table);
        RegisterDataSet(d.table, data::TModuleDb::Shared);
        RegisterDataSource(d.source);
    }
    for (TFTable* all : {&taPFAllP, &taVFAllP, &taObAllP}) {
        all->SetReadOnly(true);
        all->SetTag(1);
    }
    // The link limits the item table to the rows whose series and number equal those of the
    // current header, so moving the header also changes the visible items.
    taVydaneFaktP.SetMasterSource(&dsVydaneFaktH);
    taVydaneFaktP.SetMasterFields(u"DoklSRada;DoklSCislo"_s);
    taPrijateFaktP.SetMasterSource(&dsPrijateFaktH);
    taPrijateFaktP.SetMasterFields(u"DoklSRada;DoklSCislo"_s);
    // The e-shop registers: keys from the tables' generators.
    for (TFTable* t : {&taEVyrobci, &taEOddeleni})
        data::Rules(*t).On(data::TRecordEvent::NewRecord, [t](TDataSet& ds) {
            // Without the key module Klic is left as it is and no key is made up here.
            if (data::dmLsys)
                ds.FieldByName(u"Klic"_s)->SetValue(data::dmLsys->KeyGenNext(t->TableName()));
            // FindField gives null for a register without a parent column, so the same handler
            // serves both tables.
            if (TField* parent = ds.FindField(u"RodicID"_s))
                parent->SetValue(-1);
        });
}

// Keeps a count of the header change rules now running, one counter for each invoice kind. A rule
// that sets another field with a rule of its own nests: the counter goes 0, 1, 2 and back to 1 and
// 0, so a value above 0 means that the change comes from within a cascade or its first rule.
void TdmS::InstallHeaderCascadeDepth()
{
    for (const bool received : {true, false}) {
        TFTable& header = received ? taPrijateFaktH : taVydaneFaktH;
        data::Rules(header).On(data::TRecordEvent::AfterOpen, [this, received](TDataSet& ds) {
            // Index 0 is the received kind and 1 the issued kind, the order the class uses for its
            // other pairs. The wrappers keep a reference to this member, so the module has to
            // outlive their use.
            int& depth = m_headerCascadeDepth[received ? 0 : 1];
            for (int i = 0; i < ds.FieldCount(); ++i) {
                TField* field = ds.Fields(i);
                if (!field->OnChange)
                    continue;
                // The existing handler is moved into the wrapper that takes its place, so it still
                // runs exactly as before, only counted.
                field->OnChange = [&depth, rule = std::move(field->OnChange)](TField& f) {
                    ++depth;
                    try {
                        rule(f);
                    } catch (...) {
                        // The count is lowered before the exception goes on; otherwise one refused
                        // value would leave the header looking as if a cascade were still running.
                        --depth;
                        throw;
                    }
                    --depth;
                };
            }
        });
    }
}

// Adds the lookups and calculated fields of the table of all order lines. The flags are found in
// taObjH by series and number for each line, since a line here seldom belongs to the order the
// windows stand on.
void TdmS::InstallObAllPFields()
{
    TFTable& all = taObAllP;
    const QString key = u"DoklSRada;DoklSCislo"_s;
    all.AddLookupField(u"LoZaokrDPHUp"_s, dataset::TFieldType::ftBoolean, 0, key, &taObjH, key, u"ZaokrDPHUp"_s);
    all.AddLookupField(u"LoCenySDPH"_s, dataset::TFieldType::ftBoolean, 0, key, &taObjH, key, u"CenySDPH"_s);
    all.AddLookupField(u"LoDPHZaokMist"_s, dataset::TFieldType::ftInteger, 0, key, &taObjH, key, u"DPHZaokMist"_s);
    all.AddCalcField(u"CaStavNazev"_s, dataset::TFieldType::ftString, 20);
    all.AddCalcField(u"CaCelkem"_s, dataset::TFieldType::ftFloat);
    all.AddCalcField(u"CaCelkemC"_s, dataset::TFieldType::ftFloat);
    all.AddCalcField(u"CaDPH"_s, dataset::TFieldType::ftFloat);
    all.AddCalcField(u"CaDoklad"_s, dataset::TFieldType::ftString, 17);
    // The order lines' own amounts, with the looked-up flags of the order
    // in place of the current header's.
    data::Rules(all).On(data::TRecordEvent::CalcFields, [this](TDataSet& ds) {
        const auto num = [&ds](const QString& name) { return ds.FieldByName(name)->AsFloat(); };
        const auto text = [&ds](const QString& name) { return ds.FieldByName(name)->AsString(); };
        ds.FieldByName(u"CaStavNazev"_s)->SetValue(data::ObjednavkaStateText(text(u"Stav"_s)));
        // The line total in the company currency is kept in a variable because the VAT below is
        // computed from the same number; CaCelkemC is the same product from the foreign unit
        // price.
        const double celkem = data::InvoiceLineTotal(num(u"JednCena"_s), num(u"Mnozstvi"_s));
        ds.FieldByName(u"CaCelkem"_s)->SetValue(celkem);
        ds.FieldByName(u"CaCelkemC"_s)->SetValue(data::InvoiceLineTotal(num(u"JednCenaC"_s), num(u"Mnozstvi"_s)));
        // The rounding setting is null when the order is not found or holds none; -2 is then
        // passed on, which keeps that case apart from a stored number.
        TField* order = ds.FieldByName(u"LoDPHZaokMist"_s);
        ds.FieldByName(u"CaDPH"_s)
            ->SetValue(data::InvoiceVatAmount(
                ds.FieldByName(u"LoCenySDPH"_s)->AsBoolean(), ds.FieldByName(u"LoZaokrDPHUp"_s)->AsBoolean(),
                GetFirmaDPHSlovensko(), num(u"SazbaDPH"_s), celkem, false, order->IsNull() ? -2 : order->AsInteger()));
        ds.FieldByName(u"CaDoklad"_s)->SetValue(text(u"DoklSRada"_s) + text(u"DoklSCislo"_s));
    });
}

// The handlers are attached at AfterOpen, when the fields can be looked up, and each lookup
// tolerates a missing field. They are assigned again at every opening.
void TdmS::InstallInvoiceFieldRules()
{
    data::Rules(taVydaneFaktH).On(data::TRecordEvent::AfterOpen, [this](TDataSet& ds) {
        if (TField* date = ds.FindField(u"KdyVyhotUD"_s))
            date->OnChange = [this](TField& field) { IssuedDateChanged(field); };
    });
    data::Rules(taPrijateFaktH).On(data::TRecordEvent::AfterOpen, [this](TDataSet& ds) {
        if (TField* date = ds.FindField(u"KdyVyhotUD"_s))
            date->OnChange = [this](TField& field) {
                // Without an open company the copied date is left out, as it is for issued
                // invoices.
                if (Ledger().IsFirmaOpen())
                    field.DataSet()->FieldByName(u"KdyUskutUP"_s)->SetValue(field.Value());
            };
    });
    // The kind of an item follows its type through the warehouse parameters;
    // single-entry books keep the header's kind.
    const auto itemRules = [this](TFTable& header, bool received) {
        // Makes the opening handler for one invoice kind. The header is captured by reference, so
        // the kind is read from the header as it stands when the item's type changes, not as it
        // stood at opening.
        return [this, &header, received](TDataSet& ds) {
            if (TField* typ = ds.FindField(u"TypPolozky"_s))
                typ->OnChange = [this, &header, received](TField& field) {
                    // A closed header gives an empty kind instead of a read from an inactive
                    // table.
                    const QString headerDruh = header.Active() ? header.FieldByName(u"Druh"_s)->AsString() : QString();
                    field.DataSet()->FieldByName(u"Druh"_s)->SetAsString(
                        SklParInvoiceItemDruh(received, IsPU(), field.AsString(), headerDruh));
                };
            // An advance item, or one written off the stock, is not released.
            if (TField* odepsat = ds.FindField(u"Odepsat"_s); odepsat && ds.FindField(u"Rozpustit"_s))
                odepsat->OnChange = [](TField& field) {
                    TDataSet& item = *field.DataSet();
                    // Only ever switches Rozpustit off: clearing Odepsat on an item that is no
                    // advance leaves Rozpustit as the user had it.
                    if (item.FieldByName(u"Zaloha"_s)->AsBoolean() || field.AsBoolean())
                        item.FieldByName(u"Rozpustit"_s)->SetValue(false);
                };
        };
    };
    data::Rules(taVydaneFaktP).On(data::TRecordEvent::AfterOpen, itemRules(taVydaneFaktH, false));
    data::Rules(taPrijateFaktP).On(data::TRecordEvent::AfterOpen, itemRules(taPrijateFaktH, true));
}

void TdmS::HookTables()
{
    TdmSSklad::HookTables();
    // A number stored by another station in the meantime meets the key.
    for (const bool received : {true, false})
        data::Rules(Side(received).header)
            .OnWriteError(data::TSaveOp::Post,
                          [this, received](TDataSet&, const std::exception& e, dataset::TDataAction& action) {
                              HeaderPostError(received, e, action);
                          });
}

// Carries a new issue date into the dates that depend on it. The due date moves only for a valid
// date, while the date of supply takes the new value even when it is blank.
void TdmS::IssuedDateChanged(TField& field)
{
    TDataSet& header = *field.DataSet();
    // While a value is being duplicated the grid copies the other dates too, so recomputing them
    // here would overwrite the copies and could raise the question below.
    if (header.Tag() == kDuplicatingTag || !Ledger().IsFirmaOpen())
        return;
    const QDate date = field.Value().toDate();
    if (date.isValid()) {
        // The partner's due period; the company's without a partner, for a
        // partner missing from the address book and for one without a period.
        int days = GetFirmaSplatnostPohl();
        const QString firma = header.FieldByName(u"Firma"_s)->AsString();
        if (!firma.isEmpty()) {
            const warehouse::TSPartner partner = ReadPartnerFromAdresy(firma);
            // A negative period marks a partner without one, while 0 is a real period, due on the
            // day of issue. With a company period of 14 days and an issue date of 1 March, a
            // partner with 30 days gives 31 March and a partner with -1 gives 15 March.
            if (partner.Splatnost >= 0)
                days = partner.Splatnost;
        }
        header.FieldByName(u"DatumSpl"_s)->SetValue(date.addDays(days));
    }
    header.FieldByName(u"KdyUskutUP"_s)->SetValue(field.Value());
    const QDate datumDPH = header.FieldByName(u"DatumDPH"_s)->Value().toDate();
    // An empty VAT date is never filled from here, and an equal one raises no question.
    if (datumDPH.isValid() && datumDPH != date &&
        MsgBoxQuestion(u"Vydané faktury"_s, u"Chcete automaticky nastavit datum DPH podle data uskutečnění?"_s) ==
            IDYES)
        header.FieldByName(u"DatumDPH"_s)->SetValue(field.Value());
    // Returns the input focus to the date editor, whether or not the question was shown. The hooks
    // are null when no windows are attached, and the window itself may not exist.
    if (warehouse::TSkladWindowHooks* hooks = warehouse::SkladWindowHooks())
        if (hooks->WindowExists(u"TfmSVydaneDokl"_s))
            hooks->FocusEditor(u"TfmSVydaneDokl"_s, u"KdyVyhotUD"_s);
}

// Splits the designation into series and number and moves the header table of the agenda to that
// invoice. An unknown agenda, an empty designation or one that cannot be split returns false with
// both parts empty; a designation that splits but is not found also returns false, yet leaves the
// parts filled for the caller.
bool TdmS::LocateFakturaByDoklad(const QString& agenda, const QString& designation, QString& rada, QString& cislo)
{
    rada.clear();
    cislo.clear();
    TFTable* headers = agenda == u"VF"_s ? &taVydaneFaktH : agenda == u"PF"_s ? &taPrijateFaktH : nullptr;
    if (!headers || designation.isEmpty() || !Ledger().SplitDocumentNumber(designation, rada, cislo)) {
        rada.clear();
        cislo.clear();
        return false;
    }
    // Opened only when closed, and left open afterwards because the caller reads the located
    // record.
    if (!headers->Active())
        OpenTable(*headers);
    return headers->Locate(u"DoklSRada;DoklSCislo"_s, QVariant(QVariantList{rada, cislo}), dataset::loCaseInsensitive);
}

void TdmS::CloseWarehouseTables()
{
    // Each item table closes before the header it is linked to, and the invoices before the
    // warehouse half's own tables.
    for (TFTable* table : {&taVydaneFaktP, &taVydaneFaktH, &taPrijateFaktP, &taPrijateFaktH})
        table->Close();
    TdmSSklad::CloseWarehouseTables();
}

void TdmS::WriteCheckRules(TExIniFile& iniFile)
{
    TdmSSklad::WriteCheckRules(iniFile);
    // One list serves as detail and master key because items and headers name these columns alike.
    const QString keys = u"DoklSRada;DoklSCislo"_s;
    WriteMasterDetailCheck(iniFile, taVydaneFaktP, keys, keys, 1, &taVydaneFaktH);
    WriteMasterDetailCheck(iniFile, taPrijateFaktP, keys, keys, 1, &taPrijateFaktH);
}

void TdmS::GetAccountFields(std::vector<TField*>& fields)
{
    TdmSSklad::GetAccountFields(fields);
    for (TFTable* table : {&taPrijateFaktH, &taPrijateFaktP, &taVydaneFaktH, &taVydaneFaktP})
        for (const QString& name : {u"UcetMD"_s, u"UcetDal"_s})
            if (TField* field = table->FindField(name))
                fields.push_back(field);
}

// Builds the select for either header table. Codes are bound as values and names quoted as
// identifiers; the conditions are joined by "and", so an invoice has to meet all of them.
SqlBuilder TdmS::BatchPostingSelection(TFTable& headers)
{
    // The order is part of the contract with the code that reads the rows; a new column belongs at
    // the end, together with its reader.
    static const QStringList columns = {
        u"DoklSRada"_s, u"DoklSCislo"_s,   u"KdyUskutUP"_s, u"DokladS"_s,       u"TypDokladu"_s,   u"VarSym"_s,
        u"ParZnak"_s,   u"Text"_s,         u"Druh"_s,       u"SmerPlatby"_s,    u"Firma"_s,        u"Stredisko"_s,
        u"Vykon"_s,     u"Zakazka"_s,      u"Poznamka"_s,   u"CelkemVlastni"_s, u"ZpracovatDPH"_s, u"UcetMD"_s,
        u"UcetDal"_s,   u"TypDPH"_s,       u"DPHz"_s,       u"DPHs"_s,          u"ZaklDPHz"_s,     u"ZaklDPHs"_s,
        u"BezDane"_s,   u"Zaokrouhleni"_s, u"Mena"_s,       u"Kurz"_s,          u"KurzMn"_s};
    const auto notEqual = [](SqlBuilder& q, const QString& field, const QString& code) {
        // In SQL a comparison with null is not true, so a plain "<>" would drop the invoices whose
        // field was never filled. With coalesce a null Uctovano becomes '', which differs from "M"
        // and "R", and the invoice stays selected.
        q.raw(u"coalesce("_s).ident(field).raw(u", '') <> "_s).value(code);
    };
    SqlBuilder q;
    q.raw(u"select "_s).identList(columns).raw(u" from "_s).ident(SharedDb().requireTable(headers.TableName()));
    q.raw(u" where "_s);
    notEqual(q, u"TypDokladu"_s, u"P"_s);
    q.raw(u" and "_s);
    notEqual(q, u"TypDokladu"_s, u"Z"_s);
    // No coalesce is needed here: a null posting mode fails the equality and the invoice is
    // rightly left out.
    q.raw(u" and "_s).ident(u"ZpusobUctovani"_s).raw(u" = "_s).value(u"A"_s).raw(u" and "_s);
    notEqual(q, u"Uctovano"_s, u"M"_s);
    q.raw(u" and "_s);
    notEqual(q, u"Uctovano"_s, u"R"_s);
    // An item count never filled in counts as 0, so such a header is taken as one without items.
    q.raw(u" and coalesce("_s).ident(u"PocetPolozek"_s).raw(u", 0) = 0"_s);
    // A fixed order by series and number makes the invoices come in the same sequence on every
    // run.
    q.append(SqlBuilder::orderBy({u"DoklSRada"_s, u"DoklSCislo"_s}, {false, false}));
    return q;
}

SqlBuilder TdmS::SelectVydaneFaktForBatchPosting() { return BatchPostingSelection(taVydaneFaktH); }
SqlBuilder TdmS::SelectPrijateFaktForBatchPosting() { return BatchPostingSelection(taPrijateFaktH); }

}  // namespace pelorn::invoicing
