// The mail book: a new record's number and direction from its mail type,
// the partner copied from the address book, the checks, the advance of the
// type's next number in the record's own save, and the rules of the mail
// types and consignment kinds.
#include "office/data/DataModK.h"

#include "data/DRules.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "foundation/FStrUtils.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/QaLUtils.h"
#include "office/data/QKWindowHooks.h"
#include "platform/dataset/SaveUnit.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TTable.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Transaction.h"

#include <optional>

namespace pelorn::office {

using dataset::TDataSet;
using dataset::TField;
using dataset::TFieldType;
using dataset::TRefusal;
using namespace Qt::Literals::StringLiterals;

namespace {

// Title of the messages of the mail book, and the place named when a mail type still in use
// refuses its deletion.
const QString kPostaCaption = u"Kniha pošty"_s;

// True only for a link on the single field Typ, in upper or lower case. A table with no master
// source, or one linked by several fields, counts as not linked, and then neither the selection
// checks nor the number from the type apply.
bool LinkedToTypes(const TFTable& posta)
{
    return posta.MasterSource() && posta.MasterFields().compare(u"Typ"_s, Qt::CaseInsensitive) == 0;
}

// The empty test comes first because at(0) needs a character. The letters are matched by case, so
// "P" passes and "p" does not.
bool IsDirection(const QString& druh) { return !druh.isEmpty() && QStringLiteral("NOP").contains(druh.at(0)); }

// Shared by the checks of the mail record and of the mail type, so both refuse a bad direction in
// the same words.
const QString kDirectionError =
    u"Nezadaný nebo chybně zadaný Druh pošty (seznam možných hodnot zobrazíte klávesou F12)."_s;

}  // namespace

// --- captions and names ---------------------------------------------------------------------------

QString TdmK::PostaKindCaption(const QString& druhPosty)
{
    // The base carries a space on both sides and the pattern adds the dash and the closing space,
    // so "P" gives " Pošta - Přijatá ". Any code other than P, O or N falls through to the bare
    // base.
    const QString base = u" Pošta "_s;
    if (druhPosty == u"P"_s)
        return u"%1- %2 "_s.arg(base, u"Přijatá"_s);
    if (druhPosty == u"O"_s)
        return u"%1- %2 "_s.arg(base, u"Odeslaná"_s);
    if (druhPosty == u"N"_s)
        return u"%1- %2 "_s.arg(base, u"Neurčeno"_s);
    return base;
}

// Names the other party from the direction: a sender for incoming mail, an addressee for outgoing.
// An undecided or unknown direction gets the label that covers both.
QString TdmK::PostaPartyLabel(const QString& druhPosty)
{
    if (druhPosty == u"P"_s)
        return u" Odesílatel "_s;
    if (druhPosty == u"O"_s)
        return u" Adresát "_s;
    return u" Odesílatel / Adresát "_s;
}

QString TdmK::PostaTypNazev(const QString& typ)
{
    // toString turns a null lookup result into an empty string, so a code without a name shows as
    // blank.
    return LookupValue(taTypyPos.TableName(), u"Typ"_s, typ, u"Nazev"_s).toString();
}

QString TdmK::ZasilkaNazev(const QString& zasilka)
{
    return LookupValue(taZasilky.TableName(), u"Zasilka"_s, zasilka, u"Nazev"_s).toString();
}

// Gives today for Datum. Another field gets back the value it already holds, so asking for its
// default changes nothing, and a null field gives an empty variant.
QVariant TdmK::PostaFieldDefault(TField* field)
{
    if (!field)
        return {};
    if (field->FieldName() == u"Datum"_s)
        return QDate::currentDate();
    return field->Value();
}

QStringList TdmK::PostaTemplateKeptFields() { return {u"Datum"_s, u"DatumVyrizeni"_s}; }

// Works only on a record still being inserted, so a stored record never has its date moved to
// today.
void TdmK::FinishPostaFromTemplate()
{
    if (taPosta.State() != dataset::TDataSetState::dsInsert)
        return;
    const QDate today = QDate::currentDate();
    taPosta.FieldByName(u"Datum"_s)->SetValue(today);
    // A deadline the template carried over from an older record is no
    // deadline of the new one.
    TField* termin = taPosta.FieldByName(u"TerminVyrizeni"_s);
    // The comparison is strict: with today the 10th, a deadline of the 9th is cleared and one of
    // the 10th stays.
    if (!termin->IsNull() && termin->AsDate() < today)
        termin->Clear();
}

// --- new record, partner copy, calculated fields ------------------------------------------------------

void TdmK::PostaNewRecord(TDataSet& ds)
{
    ds.FieldByName(u"Datum"_s)->SetValue(QDate::currentDate());
    // The number and direction the selected type gives; the type comes from
    // the master link, so without it there is nothing to take.
    const QString typ = LinkedToTypes(taPosta) ? ds.FieldByName(u"Typ"_s)->AsString() : QString();
    // The number is only read here, not used up. AdvancePostaNumber moves the type on after the
    // record is stored, so an abandoned insert leaves the type's number where it was.
    ds.FieldByName(u"EvidencniCislo"_s)
        ->SetValue(LookupValue(taTypyPos.TableName(), u"Typ"_s, typ, u"PristiCislo"_s).toString());
    ds.FieldByName(u"DruhPosty"_s)
        ->SetValue(LookupValue(taTypyPos.TableName(), u"Typ"_s, typ, u"DruhPosty"_s).toString());
}

// Runs on each change of Firma and rewrites the six partner fields of the record. They are copies,
// so a later change in the address book does not reach records already filled.
void TdmK::PostaFirmaChange(TField& field)
{
    TDataSet& ds = *field.DataSet();
    const QString firma = field.AsString();
    // An empty or unknown code still goes through the copy below, with empty texts, so the
    // previous partner's name and address do not stay beside a new code.
    const bool found = !firma.isEmpty() && AdresaExists(firma);
    const auto adresa = [&](const QString& name) {
        return found ? LookupValue(m_ledger.taAdresy.TableName(), u"Firma"_s, firma, name).toString().trimmed()
                     : QString();
    };
    QString jmeno;
    // Trimming after each part keeps a missing one from leaving a double space: the parts "A", ""
    // and "B" give "A", then "A" again, then "A B".
    for (const QString& part : {u"Titul"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"ZaPrijmenim"_s})
        jmeno = (jmeno + u' ' + adresa(part)).trimmed();
    const std::pair<const char*, QString> copies[] = {
        {"FirmaNazev", adresa(u"Nazev"_s)}, {"FirmaJmeno", jmeno},
        {"FirmaUlice", adresa(u"Ulice"_s)}, {"FirmaPSC", adresa(u"PSC"_s)},
        {"FirmaMisto", adresa(u"Misto"_s)}, {"FirmaStat", adresa(u"Stat"_s)},
    };
    for (const auto& [name, value] : copies) {
        TField* target = ds.FieldByName(QString::fromLatin1(name));
        // Cut to the field's width: a long name never refuses the copy.
        target->SetValue(target->Size() > 0 ? value.left(target->Size()) : value);
    }
}

// Fills the display fields from the record's codes. It writes just the calculated fields that
// InstallMailRules adds, so the stored ones stay as they are.
void TdmK::CalcPostaFields(TDataSet& ds)
{
    const auto text = [&ds](const QString& name) { return ds.FieldByName(name)->AsString(); };
    const auto set = [&ds](const QString& name, const QVariant& value) { ds.FieldByName(name)->SetValue(value); };
    set(u"caPracovnikJmeno"_s, AdresaJmeno(text(u"Pracovnik"_s)));
    set(u"caVyrizujeJmeno"_s, AdresaJmeno(text(u"Vyrizuje"_s)));
    set(u"caTypNazev"_s, PostaTypNazev(text(u"Typ"_s)));
    set(u"caZasilkaNazev"_s, ZasilkaNazev(text(u"DruhZasilky"_s)));
    set(u"caPostaNazev"_s, PostaKindCaption(text(u"DruhPosty"_s)));
    set(u"caAdresaNazev"_s, PostaPartyLabel(text(u"DruhPosty"_s)));
}

// --- checks ------------------------------------------------------------------------------------------------

bool TdmK::CheckPostaErrors(data::TCheckList& list, TField* field) { return CheckPostaErrors(list, taPosta, field); }

// With a null field the whole record is checked; with a field, just the rules tied to it. Fields
// are compared by pointer, so the field has to belong to the record passed in. The result tells
// whether this call added something, which is why the count is taken first: a list that already
// holds entries does not make it true.
bool TdmK::CheckPostaErrors(data::TCheckList& list, TDataSet& record, TField* field)
{
    const int before = list.Count();
    TField* typ = record.FieldByName(u"Typ"_s);
    TField* druh = record.FieldByName(u"DruhPosty"_s);
    // The selection in the office window says something only about the module's own mail table
    // linked to its types. Another dataset passed as the record skips that comparison.
    const bool window = &record == &taPosta && LinkedToTypes(taPosta);
    // An empty type is left out here, since the required-field check below reports it in the full
    // pass.
    if ((!field || field == typ) && window && !typ->IsNull() && OfficeWindowExists(TOfficeWindow::Posta)) {
        const QString selected = OfficeSelectedCode(TOfficeWindow::Posta);
        if (typ->AsString() != selected)
            list.Add(
                u"Nelze zadat jinou poštu než vybranou %1. Zadejte poštu, která je vybraná v obsahu."_s.arg(selected),
                typ);
    }
    if ((!field || field == druh) && !IsDirection(druh->AsString()))
        list.Add(kDirectionError, druh);
    // Left to the full pass, so checking a single field does not complain about a type not yet
    // filled in. The counter is needed by the call alone; the result comes from the list.
    if (!field) {
        int count = 0;
        ledger::CheckRequiredField(typ, list, count, false);
    }
    return list.Count() > before;
}

bool TdmK::CheckPostaWarnings(data::TCheckList& list, TField* field)
{
    return CheckPostaWarnings(list, taPosta, field);
}

// Takes the field and returns its result in the same way as CheckPostaErrors, but for findings
// kept apart from the errors: codes missing from the address book or the consignment list, and a
// direction that differs from the type's.
bool TdmK::CheckPostaWarnings(data::TCheckList& list, TDataSet& record, TField* field)
{
    const int before = list.Count();
    const auto party = [&](const char* name, const QString& word, const QString& whom) {
        TField* f = record.FieldByName(QString::fromLatin1(name));
        // An empty code is allowed. Only a filled one that the address book does not know is
        // reported.
        if ((!field || field == f) && !f->IsNull() && !AdresaExists(f->AsString()))
            list.Add(u"V adresáři firem nebo osob neexistuje %1 %2. Vyberte %3 z adresáře firem."_s.arg(
                         word, f->AsString(), whom),
                     f);
    };
    party("Firma", u"firma"_s, u"firmu"_s);
    TField* druh = record.FieldByName(u"DruhPosty"_s);
    if ((!field || field == druh) && &record == &taPosta && LinkedToTypes(taPosta) && !druh->IsNull() &&
        OfficeWindowExists(TOfficeWindow::Posta)) {
        // The direction is compared with that of the type selected in the window, not the type
        // written in the record. CheckPostaErrors reports a difference between those two.
        const QString typDruh =
            LookupValue(taTypyPos.TableName(), u"Typ"_s, OfficeSelectedCode(TOfficeWindow::Posta), u"DruhPosty"_s)
                .toString();
        if (druh->AsString() != typDruh)
            list.Add(u"Zadaný druh pošty %1 neodpovídá druhu %2, který je přiřazen poště vybrané v obsahu."_s.arg(
                         druh->AsString(), typDruh),
                     druh);
    }
    party("Pracovnik", u"pracovník"_s, u"pracovníka"_s);
    party("Vyrizuje", u"osoba"_s, u"osobu"_s);
    TField* zasilka = record.FieldByName(u"DruhZasilky"_s);
    // Looks up the key by itself: a null result means there is no such row, whatever its other
    // columns hold.
    if ((!field || field == zasilka) && !zasilka->IsNull() &&
        LookupValue(taZasilky.TableName(), u"Zasilka"_s, zasilka->AsString(), u"Zasilka"_s).isNull())
        list.Add(u"Zadaný druh zásilky neexistuje v seznamu druhů. Zkontrolujte zkratku druhu zásilky"_s, zasilka);
    return list.Count() > before;
}

// Warnings are gathered only when there are no errors, so a record that cannot be saved is not
// reported twice over. True means that one of the lists received something.
bool TdmK::CheckPosta(data::TCheckList& errors, data::TCheckList& warnings, TField* field)
{
    if (CheckPostaErrors(errors, field))
        return true;
    return CheckPostaWarnings(warnings, field);
}

// Reads the current record of taTypyPos, so that table must stand on the type being checked. The
// direction matters here because PostaNewRecord copies it into new mail.
bool TdmK::CheckTypyPosErrors(data::TCheckList& list, TField* field)
{
    const int before = list.Count();
    TField* druh = taTypyPos.FieldByName(u"DruhPosty"_s);
    if ((!field || field == druh) && !IsDirection(druh->AsString()))
        list.Add(kDirectionError, druh);
    if (!field) {
        int count = 0;
        ledger::CheckRequiredField(taTypyPos.FieldByName(u"Typ"_s), list, count, false);
    }
    return list.Count() > before;
}

// --- the next number -----------------------------------------------------------------------------------

TRefusal TdmK::AdvancePostaNumber(const QString& typ, const QString& cislo)
{
    if (typ.isEmpty())
        return {};
    const auto refusal = [&typ](const QString& reason) {
        return TRefusal(
            kRefusalPostaNumberNotAdvanced,
            u"Záznam byl uložen, ale další evidenční číslo typu pošty %1 nebylo posunuto (%2)."_s.arg(typ, reason));
    };
    db::Database& database = SharedDb();
    std::optional<db::Transaction> own;
    // Inside a save the advance joins the record's unit, so both commit together. Outside one it
    // opens its own transaction, unless one is already running, in which case it works in that one
    // and leaves the commit to its owner.
    if (dataset::TSaveUnit* unit = dataset::TSaveUnit::Current())
        unit->Join(database);
    else if (database.transactionDepth() == 0)
        own.emplace(database.begin());
    // A failed advance leaves the record's unit as it was.
    db::Savepoint part(database);
    bool advanced = false;
    try {
        const QString table = database.requireTable(taTypyPos.TableName());
        // Held before it is read, so that two stations never move it back.
        db::SqlBuilder lock;
        // Setting the column to itself changes no value. The statement is there for the hold an
        // update puts on the row until the transaction ends.
        lock.raw(u"update "_s).ident(table).raw(u" set "_s);
        lock.ident(u"PristiCislo"_s).raw(u" = "_s).ident(u"PristiCislo"_s);
        lock.where(db::SqlBuilder::equals({u"Typ"_s}, {typ}));
        database.exec(lock);
        // A separate table object is used, so the position and state of taTypyPos on screen are
        // not disturbed. It takes over the same record locking.
        dataset::TTable types(&database);
        types.SetTableName(taTypyPos.TableName());
        types.SetRecordLocks(taTypyPos.RecordLocks());
        types.Open();
        if (!types.Locate(u"Typ"_s, typ))
            return refusal(u"typ pošty nenalezen"_s);
        TField* next = types.FieldByName(u"PristiCislo"_s);
        // The type moves only when its next number is not above the saved one. With 15 next, a
        // record numbered 15 or 20 moves it to the number after its own, while one numbered 12
        // leaves 15 in place. Saving an old record again therefore does not set the type back.
        if (ledger::TdmL::CompareDocumentNumbers(next->AsString(), cislo) <= 0) {
            const QString following = IncAlphaNum(cislo.trimmed());
            // A number wider than the field is refused rather than cut, since a cut number would
            // be a different one: 11 characters do not go into a field of 10.
            if (next->Size() > 0 && following.size() > next->Size())
                return refusal(u"číslo %1 je delší než %2 znaků"_s.arg(following).arg(next->Size()));
            try {
                types.Edit();
            } catch (const db::EngineError& e) {
                QString holder;
                // Just a lock conflict is turned into a message naming the holder. Other engine
                // errors go on to the outer handlers.
                if (!e.isLockConflict(&holder))
                    throw;
                return refusal(u"záznam blokován uživatelem %1"_s.arg(holder));
            }
            next->SetAsString(following);
            types.Post();
            advanced = true;
        }
        // Reached also when no advance was needed. The savepoint is released before the own
        // transaction commits.
        part.release();
        if (own)
            own->commit();
    } catch (const dataset::EAbort&) {
        // An abort passes through unchanged, so it is not turned into a warning about the number.
        throw;
    } catch (const dataset::ERefused& e) {
        return refusal(e.Refusal().Message());
    } catch (const std::exception& e) {
        return refusal(QString::fromUtf8(e.what()));
    }
    if (advanced) {
        const auto refresh = [this] {
            // Refreshed only while browsing, so a type being edited on screen is not disturbed.
            if (taTypyPos.Active() && taTypyPos.State() == dataset::TDataSetState::dsBrowse)
                taTypyPos.Refresh();
        };
        // Within a unit the refresh waits for the commit, because until then the new number could
        // still be rolled back.
        if (dataset::TSaveUnit* unit = dataset::TSaveUnit::Current())
            unit->AfterCommit(refresh);
        else
            refresh();
    }
    return {};
}

// --- installing them -----------------------------------------------------------------------------------

void TdmK::InstallMailRules()
{
    // The calculated fields are added before the rules that fill them. Their widths cut nothing
    // from the fixed captions: the longest, " Odesílatel / Adresát ", has 22 characters with its
    // spaces and fits in 25.
    const std::pair<const char*, int> calcs[] = {{"caPracovnikJmeno", 30}, {"caVyrizujeJmeno", 30},
                                                 {"caTypNazev", 20},       {"caZasilkaNazev", 20},
                                                 {"caPostaNazev", 25},     {"caAdresaNazev", 25}};
    for (const auto& [name, size] : calcs)
        taPosta.AddCalcField(QString::fromLatin1(name), TFieldType::ftString, size);

    data::Rules(taPosta)
        .On(data::TRecordEvent::NewRecord, [this](TDataSet& ds) { PostaNewRecord(ds); })
        .On(data::TRecordEvent::BeforeInsert,
            [this](TDataSet&) {
                UnsavedPostaDependencies().RaiseIfRefused();
                // Without the link PostaNewRecord would have no type to take a number and
                // direction from, so the insert is stopped before a record is begun.
                if (!LinkedToTypes(taPosta))
                    TRefusal(kRefusalUnsavedDependencies,
                             u"Nový záznam nelze pořídit bez výběru dokladové řady. Vyberte nejprve řadu dokladů v "
                             u"obsahu. Přejděte do Obsahu klávesou Alt+B, vyberte řadu, stiskněte Enter a můžete "
                             u"pořídit nový záznam."_s)
                        .Raise();
            })
        .On(data::TRecordEvent::BeforeEdit, [this](TDataSet&) { UnsavedPostaDependencies().RaiseIfRefused(); })
        .On(data::TRecordEvent::CalcFields, [this](TDataSet& ds) { CalcPostaFields(ds); })
        .On(data::TRecordEvent::AfterOpen,
            [this](TDataSet& ds) { ds.FieldByName(u"Firma"_s)->OnChange = [this](TField& f) { PostaFirmaChange(f); }; })
        .Before(data::TSaveOp::Post,
                [this](TDataSet&) {
                    // Asked again at saving, although the start of the edit asked too, because the
                    // state can change in between.
                    UnsavedPostaDependencies().RaiseIfRefused();
                    data::TCheckList errors, warnings;
                    // The null field asks for the full check. Its result is not needed, as
                    // ShowBeforePost gets both lists.
                    CheckPosta(errors, warnings, nullptr);
                    ShowBeforePost(kPostaCaption, errors, warnings);
                })
        .Before(data::TSaveOp::Delete, [this](TDataSet&) { UnsavedPostaDependencies().RaiseIfRefused(); })
        .InUnit(data::TUnitStep::BeforePost,
                [](TDataSet& ds) {
                    TField* klic = ds.FieldByName(u"Klic"_s);
                    // A key is drawn just for a record that has none, so an edited record keeps
                    // its own.
                    if (klic->IsNull()) {
                        klic->SetValue(data::dmLsys->KeyGenNext(u"KPOSTA.DB"_s));
                        // Registered only when the key was drawn in this save. After a rollback
                        // the field is empty again, and the next attempt draws a new key instead
                        // of treating the record as already numbered.
                        ds.SaveUnit()->OnRollback([klic] { klic->Clear(); });
                    }
                    ZeroNullFields(ds);
                })
        .InUnit(data::TUnitStep::AfterPost, [this](TDataSet& ds) {
            // The number and the record commit together; a number that
            // cannot be moved leaves the record stored and says so.
            const TRefusal advance = AdvancePostaNumber(ds.FieldByName(u"Typ"_s)->AsString(),
                                                        ds.FieldByName(u"EvidencniCislo"_s)->AsString());
            // The warning waits for the commit, since its text says that the record was saved.
            if (advance)
                WarnAfterCommit(kPostaCaption, advance.Message());
        });

    data::Rules(taTypyPos)
        .Before(data::TSaveOp::Post,
                [this](TDataSet&) {
                    // The warnings list stays empty, as mail types have error checks alone.
                    data::TCheckList errors, warnings;
                    CheckTypyPosErrors(errors, nullptr);
                    ShowBeforePost(u"Typy pošty"_s, errors, warnings);
                })
        .InUnit(data::TUnitStep::BeforeDelete, [this](TDataSet& ds) {
            // A type that mail records still use cannot be deleted; their Typ would otherwise
            // point to nothing.
            UsedInRefusal(taPosta.TableName(), u"Typ"_s, ds.FieldByName(u"Typ"_s)->AsString(), kPostaCaption)
                .RaiseIfRefused();
        });
}

}  // namespace pelorn::office
