// The checks of the warehouse parameters before they are stored: the
// posting kinds of invoice items, the stock-keeping method, the default
// movement types of every group with their kind, the picture folder and the
// e-shop series; the rounding and price warnings.
#include "warehouse/data/DataModSSklad.h"

#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/QaLUtils.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Storage.h"

#include <QFileInfo>

namespace pelorn::warehouse {

using dataset::TField;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// A row of the table holds the value in the field, compared without case.
bool ExistsIgnoringCase(db::Database& database, const QString& table, const QString& field, const QString& value)
{
    // The name is resolved through requireTable and the value goes in through the builder, so
    // callers can pass raw field text. The query returns the constant 1, so a valid scalar means
    // that at least one row matched; the row's content does not matter.
    SqlBuilder q;
    q.raw(u"select 1 from "_s).ident(database.requireTable(table)).raw(u" where upper("_s).ident(field);
    q.raw(u") = upper("_s).value(value).raw(u")"_s);
    return database.scalar(q).isValid();
}

// One family of parameter fields. A field name is a prefix plus one letter, so receipt
// "PTypPohybu" with the letter Z gives "PTypPohybuZ"; each character of required is one such
// letter.
struct TTypeGroup {
    QString receipt, issue;  // field name prefixes
    bool prevod;
    QString required;  // the letters that must be filled
};

}  // namespace

// Returns true when this call added an error, so false means either nothing wrong or nothing to
// check. With only set, just that field is checked, otherwise the whole record.
bool TdmSSklad::CheckSklParErrors(data::TCheckList& errors, TField* only)
{
    if (!m_ledger.IsFirmaOpen() || !taSklPar.Active())
        return false;
    // The list may already hold entries from the caller, so the result is judged by growth and not
    // by the list being non-empty.
    const int before = errors.Count();
    db::Database& database = SharedDb();
    const auto f = [this](const QString& name) { return taSklPar.FindField(name); };
    // A name the table does not have gives a null field, which fails here. That lets the loops
    // below build names from prefixes and letters without knowing which ones exist.
    const auto asked = [only](TField* field) { return field && (!only || only == field); };
    int count = 0;

    if (IsPU()) {
        // Eight suffixes with two prefixes give sixteen names, from VFDruhZ and PFDruhZ to
        // VFDruhZaokr and PFDruhZaokr.
        QStringList kinds;
        for (const QString& letter : {u"Z"_s, u"M"_s, u"V"_s, u"P"_s, u"O"_s, u"L"_s, u"N"_s, u"Zaokr"_s})
            kinds << u"VFDruh"_s + letter << u"PFDruh"_s + letter;
        for (const QString& name : kinds)
            if (TField* field = f(name); asked(field))
                ledger::CheckRequiredField(field, errors, count, false);
        // Empty values are skipped because the pass above deals with them; this one looks up
        // filled values in the list of kinds.
        for (const QString& name : kinds)
            if (TField* field = f(name);
                asked(field) && !field->AsString().isEmpty() &&
                !ExistsIgnoringCase(database, m_ledger.taDruhy.TableName(), u"Druh"_s, field->AsString()))
                errors.Add(u"Chybný druh účtování %1. Opravte druh nebo jej doplňte do seznamu druhů."_s.arg(
                               field->AsString()),
                           field);
        // An empty method is neither A nor B and is reported here too. The comparison is
        // case-sensitive, unlike the table lookups.
        if (TField* field = f(u"MetodaSkladu"_s);
            asked(field) && field->AsString() != u"A"_s && field->AsString() != u"B"_s)
            errors.Add(
                u"V podvojném účetnictví jsou povoleny metody vedení skladu %1 a %2. Změňte metodu vedení "
                u"skladu"_s.arg(u"A"_s, u"B"_s),
                field);
    }

    // The groups: ordinary, transfer, inventory.
    const TTypeGroup groups[] = {{u"PTypPohybu"_s, u"VTypPohybu"_s, false, u"ZMVOSN"_s},
                                 {u"SPTypP"_s, u"SVTypP"_s, true, u"ZMVPOLSN"_s},
                                 {u"IPTypP"_s, u"IVTypP"_s, false, u"ZMVPOLSN"_s}};
    for (const TTypeGroup& g : groups)
        for (const QChar letter : g.required)
            for (const QString& prefix : {g.receipt, g.issue})
                if (TField* field = f(prefix + letter); asked(field))
                    ledger::CheckRequiredField(field, errors, count, false);

    // Empty fields pass, as the required check has its own loop. Both tests run on a filled value,
    // so one field can get two messages. TypPohybuMatches is handed prevod before prijem, the
    // reverse of this lambda's own order.
    const auto checkType = [&](const QString& name, bool prijem, bool prevod) {
        TField* field = f(name);
        if (!asked(field) || field->AsString().isEmpty())
            return;
        const QString value = field->AsString();
        if (!ExistsIgnoringCase(database, taTypyPoh.TableName(), u"TypPohybu"_s, value))
            errors.Add(
                u"Neexistující skladový pohyb %1. Změňte pohyb nebo doplňte pohyb do seznamu typů pohybů."_s.arg(value),
                field);
        if (!TypPohybuMatches(value, prevod, prijem, false))
            errors.Add(prijem ? u"Typ pohybu musí být příjmový. Změňte typ pohybu"_s
                              : u"Typ pohybu musí být výdajový. Změňte typ pohybu"_s,
                       field);
    };
    // The order of groups and prefixes sets the order of the messages: ordinary, inventory,
    // transfer, with the receipt first for M and the issue first for the other letters. P is not
    // required in the ordinary group, yet a filled PTypPohybuP is still checked here.
    for (const int g : {0, 2, 1})
        for (const QString& letter : {u"Z"_s, u"M"_s, u"V"_s, u"P"_s, u"O"_s, u"S"_s, u"N"_s}) {
            const TTypeGroup& group = groups[g];
            if (letter == u"M"_s) {
                checkType(group.receipt + letter, true, group.prevod);
                checkType(group.issue + letter, false, group.prevod);
            } else {
                checkType(group.issue + letter, false, group.prevod);
                checkType(group.receipt + letter, true, group.prevod);
            }
        }

    // The picture folder is a folder of this machine; older data write "\".
    if (TField* field = f(u"ObrRoot"_s); asked(field) && !field->AsString().trimmed().isEmpty()) {
        // A stored "Data\Obr" is looked up as "Data/Obr", with letter case ignored. The message
        // below shows the text as it was entered, not this converted form.
        const QString path = field->AsString().trimmed().replace(u'\\', u'/');
        const QString found = db::findPathIgnoringCase(path);
        if (found.isEmpty() || !QFileInfo(found).isDir())
            errors.Add(u"Neexistuje zadaná cesta k adresáři s obrázky: %1."_s.arg(field->AsString()), field);
    }

    // The switch is read without asked, because it decides whether the series matters even when
    // the series field alone is being checked.
    TField* eobchod = f(u"EObchod"_s);
    if (TField* field = f(u"EDoklRadaObj"_s); eobchod && eobchod->AsBoolean() && asked(field)) {
        // An empty series skips the lookup and is left to the required check that follows, so it
        // is not also reported as unknown.
        if (!field->AsString().isEmpty() &&
            !ExistsIgnoringCase(database, m_ledger.taDoklRady.TableName(), u"Rada"_s, field->AsString()))
            errors.Add(u"Dokladová řada pro E-shop neexistuje"_s, field);
        ledger::CheckRequiredField(field, errors, count, false);
    }
    return errors.Count() > before;
}

// Has the same contract as CheckSklParErrors: true means this call added a warning, and only
// narrows the check to one field.
bool TdmSSklad::CheckSklParWarnings(data::TCheckList& warnings, TField* only)
{
    if (!m_ledger.IsFirmaOpen() || !taSklPar.Active())
        return false;
    const int before = warnings.Count();
    const auto asked = [only](TField* field) { return field && (!only || only == field); };
    // With no current company, or one of another class, the cast gives null and the price warning
    // treats the company as not paying VAT.
    const auto* firma = dynamic_cast<const data::TBoFirma*>(data::CurrentFirma());
    if (TField* field = taSklPar.FindField(u"CenyBezDPH"_s);
        asked(field) && field->AsBoolean() && !(firma && firma->PlatDPH()))
        warnings.Add(u"Jako neplátce DPH nezadávejte ceny do ceníku bez DPH"_s, field);
    // The value is a number of places relative to whole crowns, so 0 and the negative values pass,
    // while 1 would round to tens and brings the warning.
    for (const QString& name : {u"PocetMistPC"_s, u"PocetMistMC"_s})
        if (TField* field = taSklPar.FindField(name); asked(field) && field->AsInteger() > 0)
            warnings.Add(
                u"Zadané zaokrouhlení je větší než na koruny. Zaokrouhlení je v rozmezí -2 haléře, -1 "
                u"desetníky, 0 koruny"_s,
                field);
    return warnings.Count() > before;
}

bool TdmSSklad::CheckSklPar(data::TCheckList& errors, data::TCheckList& warnings, TField* only)
{
    // Warnings only when nothing is wrong.
    const bool wrong = CheckSklParErrors(errors, only);
    // The short circuit keeps the warnings from being collected once an error is found. True
    // therefore means that one of the two lists grew.
    return wrong || CheckSklParWarnings(warnings, only);
}

// Starts from empty lists, whereas CheckSklPar adds to what is there. True means that something
// was found, not that the parameters are valid. The hints are emptied but not filled here.
bool TdmSSklad::ValidateSklPar(data::TCheckList& errors, data::TCheckList& warnings, TField* only,
                               data::TCheckList& hints)
{
    errors.Clear();
    warnings.Clear();
    hints.Clear();
    return CheckSklPar(errors, warnings, only);
}

}  // namespace pelorn::warehouse
