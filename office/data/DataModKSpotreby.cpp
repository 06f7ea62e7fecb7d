// Consumption: a new record's values from its type, the question when a
// stored record changes its type, the record's amounts and checks, and the
// last readings and totals of its type moved in the record's own save.
#include "office/data/DataModK.h"

#include "data/DAbs.h"
#include "data/DMasterTotals.h"
#include "data/DRules.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "foundation/FMsgBoxes.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/QaLUtils.h"
#include "office/data/QKWindowHooks.h"
#include "platform/dataset/SaveUnit.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TTable.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <algorithm>

namespace pelorn::office {

using dataset::TDataSet;
using dataset::TField;
using dataset::TFieldType;
using dataset::TRefusal;
using namespace Qt::Literals::StringLiterals;

namespace {

// Title of the consumption messages, and the place named when a type still in use refuses its
// deletion.
const QString kSpotrebyCaption = u"Spotřeby"_s;

// True only for a link on the single field Spotreba, in upper or lower case. The comparison with
// the type selected in the window depends on it.
bool LinkedToConsumptionTypes(const TFTable& records)
{
    return records.MasterSource() && records.MasterFields().compare(u"Spotreba"_s, Qt::CaseInsensitive) == 0;
}

// Reads null as zero, so an empty reading, rate or advance counts as 0 in the sums and
// comparisons.
double Num(const QVariant& v) { return v.isNull() ? 0.0 : v.toDouble(); }

}  // namespace

// --- new record, type change, defaults ----------------------------------------------------------

void TdmK::SpotrebyNewRecord(TDataSet& ds)
{
    // Forgets the code held from an earlier edit. The rates and opening readings are not set here;
    // they come through SpotrebySpotrebaChange once the type is filled in.
    m_spotrebaAtEdit.clear();
    ds.FieldByName(u"Datum"_s)->SetValue(QDate::currentDate());
}

// Behaves in two ways. On an insert the type's values are copied into the record; on an edit the
// user is asked and nothing is copied, so a stored record keeps its own rates and readings even
// when the change is accepted.
void TdmK::SpotrebySpotrebaChange(TField& field)
{
    TDataSet& ds = *field.DataSet();
    const QString code = field.AsString();
    if (ds.State() == dataset::TDataSetState::dsInsert) {
        // An empty or unknown code leaves the record as it is, so values already entered are not
        // overwritten with nulls.
        if (code.isEmpty() || LookupValue(taTypySP.TableName(), u"Spotreba"_s, code, u"Spotreba"_s).isNull())
            return;
        const auto type = [&](const QString& name) {
            return LookupValue(taTypySP.TableName(), u"Spotreba"_s, code, name);
        };
        for (const QString& name : {u"Sazba"_s, u"SazbaSnizena"_s, u"Pausal"_s, u"Zaloha"_s, u"Stredisko"_s})
            ds.FieldByName(name)->SetValue(type(name));
        // The new record starts where the type's last one ended: with a last reading of 120, a
        // closing reading of 150 gives a consumption of 30.
        ds.FieldByName(u"PocStav"_s)->SetValue(type(u"PoslStav"_s));
        ds.FieldByName(u"PocStavSnizena"_s)->SetValue(type(u"PoslStavSniz"_s));
        return;
    }
    // Going back to the code held since the edit began asks nothing. That code is not replaced
    // after a Yes, so a further change to a third code asks again.
    if (ds.State() != dataset::TDataSetState::dsEdit || code == m_spotrebaAtEdit)
        return;
    // Any answer but Yes puts back the code that BeforeEdit noted.
    if (MsgBoxQuestion(kSpotrebyCaption, u"Chcete změnit typ spotřeby ?"_s, MB_YESNO | MB_ICONWARNING) != IDYES)
        field.SetValueQuietly(m_spotrebaAtEdit);
    // Done after either answer, so the user returns to the type editor.
    if (OfficeWindowExists(TOfficeWindow::Spotreby))
        OfficeWindowHooks()->FocusTypeEditor(TOfficeWindow::Spotreby);
}

// Checks one field as it is entered, and only while the consumption window exists. An empty value
// passes here; a missing type is caught by the full check before the save.
void TdmK::SpotrebyValidate(TField& field)
{
    if (field.IsNull() || !OfficeWindowExists(TOfficeWindow::Spotreby))
        return;
    data::TCheckList errors;
    if (CheckSpotrebyErrors(errors, &field)) {
        // The list is shown first and the abort then stops the change, so the user has already
        // seen the reason.
        data::ShowDiscrepancyList(kSpotrebyCaption, errors.Lines);
        dataset::Abort();
    }
}

// Offers the default for one field, mostly from the record's type. The type is read afresh at each
// call, so the result follows the code now in the record.
QVariant TdmK::SpotrebyFieldDefault(TField* field)
{
    if (!field)
        return {};
    TDataSet& ds = *field->DataSet();
    const QString name = field->FieldName();
    const QString code = ds.FieldByName(u"Spotreba"_s)->AsString();
    const auto type = [&](const QString& typeField) {
        return LookupValue(taTypySP.TableName(), u"Spotreba"_s, code, typeField);
    };
    if (name == u"Datum"_s)
        return QDate::currentDate();
    // A rate, flat sum or advance that the type leaves empty is offered as 0 rather than null.
    if (name == u"Sazba"_s || name == u"SazbaSnizena"_s || name == u"Pausal"_s || name == u"Zaloha"_s)
        return Num(type(name));
    if (name == u"Stredisko"_s)
        return type(name).toString();
    if (name == u"PocStav"_s)
        return Num(type(u"PoslStav"_s));
    if (name == u"PocStavSnizena"_s)
        return Num(type(u"PoslStavSniz"_s));
    // The closing reading starts at the opening one, which gives a consumption of 0 and passes the
    // check that it must not be lower.
    if (name == u"KonStav"_s)
        return ds.FieldByName(u"PocStav"_s)->Value();
    if (name == u"KonStavSnizena"_s)
        return ds.FieldByName(u"PocStavSnizena"_s)->Value();
    return field->Value();
}

QStringList TdmK::SpotrebyTemplateFields() { return {u"Poznamka"_s, u"Stredisko"_s}; }

// --- calculated fields and checks ----------------------------------------------------------------

void TdmK::CalcSpotrebyFields(TDataSet& ds)
{
    const auto num = [&ds](const QString& name) { return ds.FieldByName(name)->AsFloat(); };
    const auto set = [&ds](const QString& name, const QVariant& value) { ds.FieldByName(name)->SetValue(value); };
    set(u"caJednotka"_s,
        LookupValue(taTypySP.TableName(), u"Spotreba"_s, ds.FieldByName(u"Spotreba"_s)->AsString(), u"Jednotka"_s)
            .toString());
    const double spotrebovano = num(u"KonStav"_s) - num(u"PocStav"_s);
    const double snizena = num(u"KonStavSnizena"_s) - num(u"PocStavSnizena"_s);
    const double castka = spotrebovano * num(u"Sazba"_s);
    const double castkaSnizena = snizena * num(u"SazbaSnizena"_s);
    const double celkova = castkaSnizena + castka + num(u"Pausal"_s);
    set(u"caSpotrebovano"_s, spotrebovano);
    set(u"caSpotrebovanoSnizena"_s, snizena);
    set(u"caCelkemSpotrebovano"_s, spotrebovano + snizena);
    set(u"caCastka"_s, castka);
    set(u"caCastkaSnizena"_s, castkaSnizena);
    set(u"caCelkovaCastka"_s, celkova);
    set(u"caRozdil"_s, num(u"Zaloha"_s) - celkova);
}

// A null field checks the whole current record of taSpotreby, and a given field just its own
// rules. Fields are compared by pointer, so it must be a field of that table. The result tells
// whether this call added an entry.
bool TdmK::CheckSpotrebyErrors(data::TCheckList& list, TField* field)
{
    const int before = list.Count();
    TDataSet& ds = taSpotreby;
    TField* spotreba = ds.FieldByName(u"Spotreba"_s);
    TField* konStav = ds.FieldByName(u"KonStav"_s);
    TField* konSniz = ds.FieldByName(u"KonStavSnizena"_s);
    const QString code = spotreba->AsString();
    // The type's key is looked up by itself, so a null result means that no such type exists.
    if ((!field || field == spotreba) && LookupValue(taTypySP.TableName(), u"Spotreba"_s, code, u"Spotreba"_s).isNull())
        list.Add(u"V seznamu spotřeb neexistuje typ spotřeby %1. Vyberte spotřebu ze seznamu."_s.arg(code), spotreba);
    // Applies just while the table is linked to its types and the window exists. A record typed
    // differently from the selection would drop out of the list on view.
    if ((!field || field == spotreba) && LinkedToConsumptionTypes(taSpotreby) && !spotreba->IsNull() &&
        OfficeWindowExists(TOfficeWindow::Spotreby)) {
        const QString selected = OfficeSelectedCode(TOfficeWindow::Spotreby);
        if (code != selected)
            list.Add(
                u"Nelze zadat jiný typ spotřeby než vybraný typ %1. Zadejte typ spotřeby, který je vybraný v "
                u"obsahu."_s.arg(selected),
                spotreba);
    }
    // Equal readings are allowed and mean no consumption: 100 to 100 passes, 100 to 99 is refused.
    // Empty readings count as 0.
    if ((!field || field == konStav) && ds.FieldByName(u"PocStav"_s)->AsFloat() > konStav->AsFloat())
        list.Add(
            u"Konečný stav měřidla je menší než počáteční stav. Zkontrolujte a upravte počáteční a koncový stav."_s,
            konStav);
    if ((!field || field == konSniz) && ds.FieldByName(u"PocStavSnizena"_s)->AsFloat() > konSniz->AsFloat())
        list.Add(
            u"Konečný stav měřidla ve snížené sazbě je menší než počáteční stav. Zkontrolujte a upravte "
            u"počáteční a koncový stav."_s,
            konSniz);
    // Left to the full pass. The counter only serves the call; the result comes from the list.
    if (!field) {
        int count = 0;
        ledger::CheckRequiredField(spotreba, list, count, false);
    }
    return list.Count() > before;
}

// --- the type's totals --------------------------------------------------------------------------------

void TdmK::UpdateSpotrebaType(const QString& spotreba, const QVariant& konStav, const QVariant& konStavSnizena)
{
    db::Database& database = SharedDb();
    // Held for the unit (another station's hold refuses with its holder),
    // then read.
    dataset::TTable type(&database);
    // A separate table object leaves the position and state of taTypySP on screen alone, while
    // using the same record locking.
    type.SetTableName(taTypySP.TableName());
    type.SetRecordLocks(taTypySP.RecordLocks());
    type.Open();
    // A missing type is an error here; MoveTypeTotals catches it and lets the user decide about
    // the save.
    if (!type.Locate(u"Spotreba"_s, spotreba))
        throw dataset::EDatabaseError(u"Neexistuje nadřízený záznam - %1"_s.arg(taTypySP.DisplayLabel()));
    try {
        type.Edit();
    } catch (const db::EngineError& e) {
        QString holder;
        // A lock conflict becomes a refusal naming the holder and the station. Other engine errors
        // go up unchanged.
        if (!e.isLockConflict(&holder))
            throw;
        TRefusal::RecordLocked(holder, e.holderStation()).Raise();
    }
    // Summed after Edit has taken the hold. Sums taken earlier could be out of date by the time
    // they are written.
    const TSpotrebaSums sums = SumSpotrebaRecords(spotreba);
    const auto set = [&type](const QString& name, double value) { type.FieldByName(name)->SetValue(value); };
    set(u"CelkemZalohy"_s, sums.Zalohy);
    set(u"Celkem"_s, sums.Celkem);
    set(u"CelkemSnizena"_s, sums.Snizena);
    set(u"CelkemOdebrano"_s, sums.Odebrano);
    set(u"CelkemOdebranoSniz"_s, sums.OdebranoSniz);
    // With no records left the last readings go back to 0. Otherwise a type whose records were all
    // deleted would give its next record an old opening reading.
    if (!sums.Any) {
        set(u"PoslStav"_s, 0.0);
        set(u"PoslStavSniz"_s, 0.0);
    } else {
        // The last readings only rise.
        if (!konStav.isNull() && Num(type.FieldByName(u"PoslStav"_s)->Value()) < konStav.toDouble())
            set(u"PoslStav"_s, konStav.toDouble());
        // The reduced-rate reading follows the same rule on its own, so one of the two can rise
        // while the other stays.
        if (!konStavSnizena.isNull() && Num(type.FieldByName(u"PoslStavSniz"_s)->Value()) < konStavSnizena.toDouble())
            set(u"PoslStavSniz"_s, konStavSnizena.toDouble());
    }
    type.Post();
}

TdmK::TSpotrebaSums TdmK::SumSpotrebaRecords(const QString& spotreba)
{
    db::Database& database = SharedDb();
    db::SqlBuilder q(u"select "_s);
    // The columns are read below by position, from 0 for Datum to 7 for Zaloha. A column added or
    // moved here shifts the numbers in the st.value calls.
    q.identList({u"Datum"_s, u"PocStav"_s, u"KonStav"_s, u"PocStavSnizena"_s, u"KonStavSnizena"_s, u"Sazba"_s,
                 u"SazbaSnizena"_s, u"Zaloha"_s})
        .raw(u" from "_s)
        .ident(database.requireTable(taSpotreby.TableName()));
    q.where(db::SqlBuilder::equals({u"Spotreba"_s}, {spotreba}));
    db::Statement st = database.prepare(q);
    TSpotrebaSums sums;
    while (st.next()) {
        // Any and the highest readings are taken before the period test. A type whose records all
        // lie outside the period gets totals of 0 but still counts as having records, so
        // UpdateSpotrebaType does not reset its last readings.
        sums.Any = true;
        sums.MaxKonStav = std::max(sums.MaxKonStav, Num(st.value(2)));
        sums.MaxKonStavSniz = std::max(sums.MaxKonStavSniz, Num(st.value(4)));
        if (!m_ledger.IsInSledovaneObdobi(st.value(0).toDate()))
            continue;
        // A record from 120 to 150 at a rate of 2 adds 30 to Odebrano and 60 to Celkem. The
        // reduced rate is summed apart in the same way.
        const double spotrebovano = Num(st.value(2)) - Num(st.value(1));
        const double spotrebovanoSniz = Num(st.value(4)) - Num(st.value(3));
        sums.Zalohy += Num(st.value(7));
        sums.Celkem += spotrebovano * Num(st.value(5));
        sums.Snizena += spotrebovanoSniz * Num(st.value(6));
        sums.Odebrano += spotrebovano;
        sums.OdebranoSniz += spotrebovanoSniz;
    }
    return sums;
}

// Runs inside the record's save, after the row is written or deleted, and recomputes the type or
// types it touches. If that fails, the user chooses between giving up the save and storing the
// record without the totals.
void TdmK::MoveTypeTotals(TDataSet& record, bool removing)
{
    db::Database& database = SharedDb();
    // Joined before the savepoint is set, so the totals and the record belong to the same unit and
    // commit or roll back together.
    data::TdmAbs::JoinSaveUnit(record, database);
    TField* spotreba = record.FieldByName(u"Spotreba"_s);
    const QString code = spotreba->AsString();
    // The former type matters only for an edit. An insert or a delete uses the current code for
    // both, so the second update below is skipped.
    const QString oldCode = record.State() == dataset::TDataSetState::dsEdit ? spotreba->OldValue().toString() : code;
    db::Savepoint part(database);
    try {
        if (removing) {
            // A deletion offers no readings. The type keeps its last ones unless this was its last
            // record, and then they become 0.
            UpdateSpotrebaType(code, {}, {});
        } else {
            UpdateSpotrebaType(code, record.FieldByName(u"KonStav"_s)->Value(),
                               record.FieldByName(u"KonStavSnizena"_s)->Value());
            // A record moved from one type to another changes the sums of both. The new type also
            // gets the readings; the old one is just summed again without the record.
            if (oldCode != code && !oldCode.isEmpty())
                UpdateSpotrebaType(oldCode, {}, {});
        }
        part.release();
    } catch (const dataset::EAbort&) {
        // An abort is passed on as it is, without the question below.
        throw;
    } catch (const std::exception& e) {
        // Undone before anything is asked. If the new type was updated and the old one failed,
        // neither change may stay when the record is saved without totals.
        part.rollback();
        // Without a decision the save is refused with a question. Once the user has agreed, a
        // repeated save finds the decision, skips the question and goes on, leaving a warning for
        // after the commit.
        if (!record.Decision(kDecisionSaveWithoutTypeTotals))
            TRefusal::Confirm(kDecisionSaveWithoutTypeTotals,
                              u"Nelze aktualizovat údaje v tabulce %1.\n%2\n\nChcete záznam přesto uložit? "
                              u"Související údaje pak opravíte údržbou dat."_s.arg(taTypySP.DisplayLabel(),
                                                                                   QString::fromUtf8(e.what())),
                              kSpotrebyCaption)
                .Raise();
        WarnAfterCommit(kSpotrebyCaption,
                        u"Nebyly aktualizovány související údaje v tabulce %1. Proveďte údržbu dat."_s.arg(
                            taTypySP.DisplayLabel()));
    }
    if (dataset::TSaveUnit* unit = record.SaveUnit())
        unit->AfterCommit([this] {
            // Refreshed only while browsing, so a type being edited on screen keeps its changes,
            // and only after the commit, when the totals are final.
            if (taTypySP.Active() && taTypySP.State() == dataset::TDataSetState::dsBrowse)
                taTypySP.Refresh();
        });
}

// --- installing them ---------------------------------------------------------------------------------------

void TdmK::InstallConsumptionRules()
{
    // The calculated fields of both tables are added before the rules that fill them.
    taSpotreby.AddCalcField(u"caJednotka"_s, TFieldType::ftString, 5);
    for (const char* name : {"caSpotrebovano", "caSpotrebovanoSnizena", "caCelkemSpotrebovano", "caCastka",
                             "caCastkaSnizena", "caCelkovaCastka", "caRozdil"}) {
        TField* f = taSpotreby.AddCalcField(QString::fromLatin1(name), TFieldType::ftFloat);
        f->SetDisplayFormat(QLatin1String(name).startsWith("caSpotreb"_L1) ? u"0.0000"_s : u"0.00"_s);
    }
    for (const char* name : {"caCelkemVse", "caCelkemOdebranoVse", "caCelkemRozdil"})
        taTypySP.AddCalcField(QString::fromLatin1(name), TFieldType::ftFloat)
            ->SetDisplayFormat(QLatin1String(name) == "caCelkemOdebranoVse"_L1 ? u"0.0000"_s : u"0.00"_s);

    data::Rules(taTypySP)
        .On(data::TRecordEvent::CalcFields,
            [](TDataSet& ds) {
                const auto num = [&ds](const QString& name) { return ds.FieldByName(name)->AsFloat(); };
                // Normal and reduced amounts together: 60 and 10 give 70.
                const double vse = num(u"Celkem"_s) + num(u"CelkemSnizena"_s);
                ds.FieldByName(u"caCelkemVse"_s)->SetValue(vse);
                ds.FieldByName(u"caCelkemOdebranoVse"_s)
                    ->SetValue(num(u"CelkemOdebrano"_s) + num(u"CelkemOdebranoSniz"_s));
                // The total less the advances, so 70 against 100 gives -30. The record's caRozdil
                // is taken the other way round, as the advance less the amount; keep the signs
                // apart when comparing the two.
                ds.FieldByName(u"caCelkemRozdil"_s)->SetValue(vse - num(u"CelkemZalohy"_s));
            })
        .InUnit(data::TUnitStep::BeforePost, [](TDataSet& ds) { ZeroNullFields(ds); })
        .InUnit(data::TUnitStep::BeforeDelete, [this](TDataSet& ds) {
            // A type that consumption records still use cannot be deleted; their sums and opening
            // readings depend on it.
            UsedInRefusal(taSpotreby.TableName(), u"Spotreba"_s, ds.FieldByName(u"Spotreba"_s)->AsString(),
                          kSpotrebyCaption)
                .RaiseIfRefused();
        });

    data::Rules(taSpotreby)
        .On(data::TRecordEvent::NewRecord, [this](TDataSet& ds) { SpotrebyNewRecord(ds); })
        .On(data::TRecordEvent::BeforeInsert, [this](TDataSet&) { UnsavedSpotrebyDependencies().RaiseIfRefused(); })
        .On(data::TRecordEvent::BeforeEdit,
            [this](TDataSet& ds) {
                UnsavedSpotrebyDependencies().RaiseIfRefused();
                // Noted after the refusal above, so an edit that is not allowed leaves the held
                // code alone. SpotrebySpotrebaChange needs it to tell a real change and to put the
                // old code back.
                m_spotrebaAtEdit = ds.FieldByName(u"Spotreba"_s)->AsString();
            })
        .On(data::TRecordEvent::CalcFields, [this](TDataSet& ds) { CalcSpotrebyFields(ds); })
        .On(data::TRecordEvent::AfterOpen,
            [this](TDataSet& ds) {
                // The handlers are set after opening, on the fields of the opened table. A change
                // of type runs its own handler besides the check.
                ds.FieldByName(u"Spotreba"_s)->OnChange = [this](TField& f) { SpotrebySpotrebaChange(f); };
                for (const QString& name : {u"Spotreba"_s, u"KonStav"_s, u"KonStavSnizena"_s})
                    ds.FieldByName(name)->OnValidate = [this](TField& f) { SpotrebyValidate(f); };
            })
        .Before(data::TSaveOp::Post,
                [this](TDataSet&) {
                    // The warnings list stays empty, as consumption has error checks alone. The
                    // full check also covers values that were set while no window was open.
                    data::TCheckList errors, warnings;
                    CheckSpotrebyErrors(errors, nullptr);
                    ShowBeforePost(kSpotrebyCaption, errors, warnings);
                })
        .InUnit(data::TUnitStep::BeforePost,
                [](TDataSet& ds) {
                    TField* klic = ds.FieldByName(u"Klic"_s);
                    // An edited record keeps its key; one is drawn only where it is missing.
                    if (klic->IsNull()) {
                        klic->SetValue(data::dmLsys->KeyGenNext(u"KSPOTREB.DB"_s));
                        // Clears just a key drawn in this save, so that after a rollback the next
                        // attempt draws a new one.
                        ds.SaveUnit()->OnRollback([klic] { klic->Clear(); });
                    }
                    // Comes after the key is set, so that the test for a missing key above still
                    // sees a null.
                    ZeroNullFields(ds);
                })
        .InUnit(data::TUnitStep::AfterPost, [this](TDataSet& ds) { MoveTypeTotals(ds, false); })
        .InUnit(data::TUnitStep::AfterDelete, [this](TDataSet& ds) { MoveTypeTotals(ds, true); });
}

}  // namespace pelorn::office
