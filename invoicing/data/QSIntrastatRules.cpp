/*
 * Attaches the record rules of the Intrastat table to the data module as handlers on
 * module.taIntra. InstallIntrastatRecordRules registers them in one call; they run later, when the
 * dataset fires its events. Opening hooks the document number field, inserting is guarded and then
 * filled with defaults, and posting is preceded by the checks. The default direction comes from a
 * callback held in a static, which SetIntrastatDirectionProvider replaces, and it is asked only
 * while the Intrastat window exists. The handlers hold the module by reference, so it must outlive
 * them.
 */
#include "invoicing/data/QSIntrastat.h"

#include "data/DRules.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "foundation/FMsgBoxes.h"
#include "invoicing/data/DataModS.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "warehouse/data/QSkladRules.h"

namespace pelorn::invoicing {

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSet;
using dataset::TField;

namespace {

const QString kIntraRulesCaption = u"Seznam záznamů Intrastat"_s;
const QString kIntraWindowClass = u"TfmIntrastat"_s;

// The function-local static is built on first use, so the setter works whatever the start-up
// order. The provider may still be empty and has to be tested before it is called.
TIntrastatDirectionProvider& IntraDirectionProvider()
{
    static TIntrastatDirectionProvider provider;
    return provider;
}

bool IntraWindowExists() { return warehouse::SkladWindowExists(kIntraWindowClass); }

// Runs the rule before what the event did so far.
TIntrastatRecord IntraRecordOf(TDataSet& ds)
{
    // The checks get plain copies and need no access to the dataset.
    TIntrastatRecord r;
    r.KodPol = ds.FieldByName(u"KodPol"_s)->AsString();
    r.StatZnak = ds.FieldByName(u"StatZnak"_s)->AsString();
    r.VlHmotnost = ds.FieldByName(u"VlHmotnost"_s)->AsFloat();
    r.MnozstviMJ = ds.FieldByName(u"MnozstviMJ"_s)->AsFloat();
    r.HodnotaFakt = ds.FieldByName(u"HodnotaFakt"_s)->AsFloat();
    r.HodnotaStat = ds.FieldByName(u"HodnotaStat"_s)->AsFloat();
    return r;
}

}  // namespace

void SetIntrastatDirectionProvider(TIntrastatDirectionProvider provider)
{
    IntraDirectionProvider() = std::move(provider);
}

void InstallIntrastatRecordRules(TdmS& module)
{
    TFTable& t = module.taIntra;
    t.AddCalcField(u"CaDovoz"_s, dataset::TFieldType::ftString, 7);
    data::Rules(t).On(data::TRecordEvent::CalcFields, [](TDataSet& ds) {
        // 1 gives Dovoz and any other integer Vývoz; both texts have five characters and fit the
        // width of 7.
        ds.FieldByName(u"CaDovoz"_s)
            ->SetAsString(ds.FieldByName(u"DovozVyvoz"_s)->AsInteger() == 1 ? u"Dovoz"_s : u"Vývoz"_s);
    });
    data::Rules(t).On(data::TRecordEvent::BeforeInsert, [&module](TDataSet& ds) {
        // Inserts made while the window does not exist pass without the guard.
        if (!IntraWindowExists())
            return;
        auto* table = dynamic_cast<TFTable*>(&ds);
        if (table && table->MasterFields().isEmpty() && module.InvoiceCheckSwitches.IntraChecksOn) {
            MsgBoxError(kIntraRulesCaption,
                        u"Nový záznam nelze pořídit bez výběru typu dokladu. Vyberte nejprve dovoz/vývoz v obsahu. "
                        u"(Přejděte do Obsahu klávesou Alt+B, vyberte dovoz/vývoz, stiskněte Enter a můžete "
                        u"pořídit nový záznam.)"_s);
            dataset::Abort();
        }
    });
    data::Rules(t).On(data::TRecordEvent::NewRecord, [&module](TDataSet& ds) {
        db::Database& database = module.SharedDatabase();
        const QString sklady = database.requireTable(module.taSklady.TableName());
        // With exactly one warehouse the choice is clear and the select needs no condition; with
        // none or several the field is left alone.
        if (database.rowCount(sklady) == 1) {
            db::SqlBuilder q;
            q.raw(u"select "_s).ident(u"Sklad"_s).raw(u" from "_s).ident(sklady);
            ds.FieldByName(u"Sklad"_s)->SetValue(database.scalar(q).toString());
        }
        if (data::dmLsys) {
            // The generator may lag behind keys written by the generation.
            data::dmLsys->SyncKeyGenerator(&module.taIntra);
            // Must follow the sync, otherwise the next key could be one that is already in the
            // table.
            ds.FieldByName(u"Klic"_s)->SetValue(data::dmLsys->KeyGenNext(module.taIntra.TableName()));
        }
        if (data::CurrentUser)
            ds.FieldByName(u"UID"_s)->SetValue(data::CurrentUser->ID());
        if (IntraWindowExists() && IntraDirectionProvider()) {
            const int direction = IntraDirectionProvider()();
            // Other answers of the provider leave the field untouched.
            if (direction == 1 || direction == 2)
                ds.FieldByName(u"DovozVyvoz"_s)->SetValue(direction);
        }
    });
    // The field is looked up after each opening, and assigning OnChange replaces an earlier
    // handler instead of adding a second one.
    data::Rules(t).On(data::TRecordEvent::AfterOpen, [&module](TDataSet& ds) {
        if (TField* doklad = ds.FindField(u"Doklad"_s))
            doklad->OnChange = [&module](TField& field) {
                // Without an open company the two part fields keep their values.
                if (!module.Ledger().IsFirmaOpen())
                    return;
                TDataSet& record = *field.DataSet();
                module.Ledger().SplitDocumentNumberToFields(&field, kIntraRulesCaption,
                                                            record.FieldByName(u"DoklSCislo"_s),
                                                            record.FieldByName(u"DoklSRada"_s));
            };
    });
    // The record's check list, before the save's unit.
    data::Rules(t).Before(data::TSaveOp::Post, [&module](TDataSet& ds) {
        if (!module.InvoiceCheckSwitches.IntraChecksOn)
            return;
        const TIntrastatRecord record = IntraRecordOf(ds);
        QStringList errorTexts, warningTexts;
        data::TCheckList errors, warnings;
        // Warnings are looked for only when there are no errors, so the list shows one kind at a
        // time.
        if (CheckIntrastatRecordErrors(record, errorTexts))
            for (const QString& text : errorTexts)
                errors.Add(text, ds.FieldByName(u"StatZnak"_s));
        else if (CheckIntrastatRecordWarnings(record, warningTexts))
            for (const QString& text : warningTexts)
                warnings.Add(text, ds.FieldByName(u"HodnotaFakt"_s));
        // A true result keeps the record from being posted.
        if (data::ShowDiscrepancies(kIntraRulesCaption, errors, warnings))
            dataset::Abort();
    });
}

}  // namespace pelorn::invoicing
