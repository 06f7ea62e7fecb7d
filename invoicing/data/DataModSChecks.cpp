// The record checks of invoice headers and items: the errors that refuse a
// header or an item and the warnings that are only shown. The save, the
// field validation, data maintenance, the report callbacks and the VAT
// return all run these same functions; a field narrows a check to the rules
// of that field, and the VAT-only mode runs the rules the VAT return needs.
#include "invoicing/data/DataModS.h"

#include "data/DataModLsys.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QGRegisters.h"
#include "foundation/FBankAccounts.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FStrUtils.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/QaLUtils.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <cmath>
#include <optional>

namespace pelorn::invoicing {

using dataset::TDataSetState;
using dataset::TField;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// The value of ResultField of the register row whose KeyField holds Key
// (bound); nothing when there is no such row.
std::optional<QVariant> RegisterValue(db::Database& db, const QString& table, const QString& keyField,
                                      const QString& key, const QString& resultField)
{
    SqlBuilder q;
    q.raw(u"select "_s).ident(resultField).raw(u" from "_s).ident(db.requireTable(table));
    q.where(SqlBuilder::equals({keyField}, {key}));
    db::Statement st = db.prepare(q);
    // A missing row and a row holding null are different results: the first gives nullopt, the
    // second an optional with a null value. The account rules rely on this to tell an unknown
    // account from a known one.
    if (!st.next())
        return std::nullopt;
    return st.value(0);
}

// Selects the key column itself, since only the existence of the row matters.
bool InRegister(db::Database& db, const QString& table, const QString& keyField, const QString& key)
{
    return RegisterValue(db, table, keyField, key, keyField).has_value();
}

// A date that is set (after the zero date of the stored dates).
bool DateSet(TField* f) { return !f->IsNull() && f->AsDate().isValid() && f->AsDate() > QDate(1899, 12, 30); }

// Which rules run for the field asked about.
struct TScope {
    // Null stands for a check of the whole record. Fields are matched by pointer, so the field
    // must come from the same table that the check reads.
    TField* field;
    bool allRules;
    // Own-field rule of F: the whole record, or F itself.
    bool Own(TField* f) const { return !field || field == f; }
    // Guards rules that weigh several fields against each other and would be premature while the
    // user is still filling in one of them.
    bool Record() const { return !field; }
};

const QString kNonDigit = u"Chybný nenumerický znak. Zadejte pouze číslice (0..9)."_s;
const QString kVatRateOfPeriod = u"V aktuálním období je platná základní sazba %1"_s;
// Shared by both directions of the mismatch in processVatRules: flag without date, and date
// without flag.
const QString kZpracovatDPH =
    u"Příznak \"Zahrnout do zpracování DPH\" neodpovídá nastavení data DPH. U zdanitelných plnění příznak "
    u"nastavte, u záznamů bez DPH zrušte."_s;

QString Rate2(double rate) { return QString::number(rate, 'f', 0).rightJustified(2, u' '); }

}  // namespace

// --- headers ----------------------------------------------------------------------------------

bool TdmS::CheckPrijateFaktHErrors(data::TCheckList& list, TField* field, bool allRules)
{
    // Runs the rules specific to received invoices and then hands over to CheckFaktHCommonErrors,
    // which both kinds of header share. Without an open firm nothing is checked and the result is
    // false.
    if (!Ledger().IsFirmaOpen())
        return false;
    TFTable& h = taPrijateFaktH;
    const auto f = [&h](const QString& name) { return h.FieldByName(name); };
    const auto s = [&h](const QString& name) { return h.FieldByName(name)->AsString(); };
    const TScope sc{field, allRules};
    // Handed on to the common checks, so that their result also covers the errors added here.
    const int before = list.Count();
    int count = 0;
    // In the VAT-only mode this whole block is skipped and only the VAT rules of the common part
    // remain.
    if (allRules) {
        if (sc.Record()) {
            for (const QString& name : {u"DokladS"_s, u"KdyUskutUP"_s, u"Druh"_s, u"TypDokladu"_s})
                ledger::CheckRequiredField(f(name), list, count, false);
            // The posting right is tested only while the header is being edited or inserted, so a
            // check over stored records does not depend on who runs it. With no current user the
            // rule is skipped.
            if ((h.State() == TDataSetState::dsEdit || h.State() == TDataSetState::dsInsert) && data::CurrentUser &&
                !data::CurrentUser->HasRight(kEntityPrijateFaktury, 260) && s(u"ZpusobUctovani"_s) == u"A"_s)
                list.Add(
                    u"Nemáte právo automaticky zaúčtovat do deníku. Změňte způsob účtování nebo upravte "
                    u"uživatelská práva."_s,
                    f(u"ZpusobUctovani"_s));
            if (s(u"DokladS"_s).isEmpty())
                list.Add(
                    u"Nezadané označení dokladu. Zadejte jej, nebo vyberte ze seznamu dokladových řad. Pro nové "
                    u"záznamy vyberte dokladovou řadu v obsahu, doklad se bude plnit automaticky."_s,
                    f(u"DokladS"_s));
        }
        // The stock document is looked up only when CelkemOdepsat is not zero; issued invoices
        // have no such condition. The series and number returned by the lookup are not needed,
        // just its success.
        if (sc.Own(f(u"DokladSkladu"_s)) && !s(u"DokladSkladu"_s).isEmpty() && f(u"CelkemOdepsat"_s)->AsFloat() != 0) {
            QString rada, cislo;
            if (!LocateSklOperByDoklad(s(u"DokladSkladu"_s), rada, cislo))
                list.Add(u"Zadaný doklad neexistuje ve skladových operacích. Vymažte jej nebo zadejte existující."_s,
                         f(u"DokladSkladu"_s));
        }
        if (sc.Own(f(u"DokladS"_s)) && !s(u"DokladS"_s).isEmpty()) {
            warehouse::TSkladWindowHooks* hooks = warehouse::SkladWindowHooks();
            // The number is validated only while the document window exists, and the hooks pointer
            // itself may be null. The master dataset goes along when the header table is linked to
            // one; otherwise the call gets true and a null pointer.
            if (hooks && hooks->WindowExists(u"TfmSPrijateDokl"_s)) {
                dataset::TDataSource* master = h.MasterSource();
                Ledger().ValidateDocumentNumber(list, f(u"DokladS"_s), u"PF"_s, !master,
                                                master ? master->DataSet() : nullptr);
            }
        }
        if (sc.Own(f(u"VarSym"_s)) && !IsAllDigits(s(u"VarSym"_s)))
            list.Add(kNonDigit, f(u"VarSym"_s));
        if (sc.Own(f(u"SpecSym"_s)) && !IsAllDigits(s(u"SpecSym"_s)))
            list.Add(kNonDigit, f(u"SpecSym"_s));
        // This rule compares two fields but hangs on ZalohyVlastni alone. Changing the document
        // type to "Z" afterwards is caught by the check of the whole record, not by the validation
        // of TypDokladu.
        if (sc.Own(f(u"ZalohyVlastni"_s)) && s(u"TypDokladu"_s) == u"Z"_s && f(u"ZalohyVlastni"_s)->AsFloat() != 0)
            list.Add(u"Zálohová faktura nesmí mít vyplněno pole záloha. Vyprázdněte pole záloha"_s,
                     f(u"ZalohyVlastni"_s));
        // The rule tests the payment direction but marks Druh, because that is the field the
        // message tells the user to change. Received invoices need "V", issued ones "P".
        if (sc.Own(f(u"SmerPlatby"_s)) && s(u"SmerPlatby"_s) != u"V"_s)
            list.Add(u"V dokladu lze použít pouze směr platby výdej. Změňte druh účtování"_s, f(u"Druh"_s));
        if (sc.Own(f(u"KonSym"_s)) && !IsAllDigits(s(u"KonSym"_s)))
            list.Add(kNonDigit, f(u"KonSym"_s));
    }
    return CheckFaktHCommonErrors(true, list, sc.field, allRules, before);
}

bool TdmS::CheckVydaneFaktHErrors(data::TCheckList& list, TField* field, bool allRules)
{
    // The counterpart for issued invoices. Several rules that received invoices run in their own
    // function, such as those for SpecSym, KonSym and the payment direction, sit for issued ones
    // in the issued branch of CheckFaktHCommonErrors.
    if (!Ledger().IsFirmaOpen())
        return false;
    TFTable& h = taVydaneFaktH;
    const auto f = [&h](const QString& name) { return h.FieldByName(name); };
    const auto s = [&h](const QString& name) { return h.FieldByName(name)->AsString(); };
    const TScope sc{field, allRules};
    const int before = list.Count();
    int count = 0;
    if (allRules) {
        if (sc.Record()) {
            for (const QString& name : {u"DokladS"_s, u"KdyUskutUP"_s, u"Druh"_s, u"TypDokladu"_s})
                ledger::CheckRequiredField(f(name), list, count, false);
            if ((h.State() == TDataSetState::dsEdit || h.State() == TDataSetState::dsInsert) && data::CurrentUser &&
                !data::CurrentUser->HasRight(kEntityVydaneFaktury, 260) && s(u"ZpusobUctovani"_s) == u"A"_s)
                list.Add(
                    u"Nemáte právo automaticky zaúčtovat do deníku. Změňte způsob účtování nebo upravte "
                    u"uživatelská práva."_s,
                    f(u"ZpusobUctovani"_s));
            if (s(u"DokladS"_s).isEmpty())
                list.Add(
                    u"Nezadané označení dokladu. Zadejte jej, nebo vyberte ze seznamu dokladových řad. Pro nové "
                    u"záznamy vyberte dokladovou řadu v obsahu, doklad se bude plnit automaticky."_s,
                    f(u"DokladS"_s));
        }
        if (sc.Own(f(u"DokladS"_s)) && !s(u"DokladS"_s).isEmpty()) {
            warehouse::TSkladWindowHooks* hooks = warehouse::SkladWindowHooks();
            // As for received invoices, but tied to the window of issued documents and to the
            // document kind "VF".
            if (hooks && hooks->WindowExists(u"TfmSVydaneDokl"_s)) {
                dataset::TDataSource* master = h.MasterSource();
                Ledger().ValidateDocumentNumber(list, f(u"DokladS"_s), u"VF"_s, !master,
                                                master ? master->DataSet() : nullptr);
            }
        }
        if (sc.Own(f(u"VarSym"_s)) && !IsAllDigits(s(u"VarSym"_s)))
            list.Add(kNonDigit, f(u"VarSym"_s));
    }
    return CheckFaktHCommonErrors(false, list, sc.field, allRules, before);
}

// Defines the rules as lambdas and then calls them in a separate order for each kind of invoice.
// The order of the calls is the order of the messages in the list. The open firm is a precondition
// that both callers have tested, and the count before comes from them.
bool TdmS::CheckFaktHCommonErrors(bool received, data::TCheckList& list, TField* field, bool allRules, int before)
{
    TFTable& h = received ? taPrijateFaktH : taVydaneFaktH;
    db::Database& db = SharedDb();
    const auto f = [&h](const QString& name) { return h.FieldByName(name); };
    const auto s = [&h](const QString& name) { return h.FieldByName(name)->AsString(); };
    const TScope sc{field, allRules};
    int count = 0;
    const QString typDokladu = s(u"TypDokladu"_s);
    const auto typDokladuRule = [&] {
        // The emptiness test must stay first, because at(0) needs at least one character. Only the
        // first character is compared with the allowed letters D, F, J, P and Z.
        if (sc.Own(f(u"TypDokladu"_s)) && (typDokladu.isEmpty() || !QStringLiteral("DFJPZ").contains(typDokladu.at(0))))
            list.Add(u"Chybný typ dokladu %1 (seznam možných hodnot zobrazíte klávesou F12)."_s.arg(typDokladu),
                     f(u"TypDokladu"_s));
    };
    const auto druhRule = [&] {
        const QString druh = s(u"Druh"_s);
        // An empty Druh is passed over here; the required-field check of the whole record deals
        // with it.
        if (sc.Own(f(u"Druh"_s)) && !druh.isEmpty() && !InRegister(db, u"LDRUHY.DB"_s, u"Druh"_s, druh))
            list.Add(u"Chybný druh účtování %1. Opravte druh nebo jej doplňte do seznamu druhů."_s.arg(druh),
                     f(u"Druh"_s));
    };
    const auto postingRules = [&] {
        // Accounts and the posting mode only in double-entry books.
        if (!IsPU())
            return;
        const QString zpusob = s(u"ZpusobUctovani"_s);
        // Document types "P" and "Z" are not posted, so their accounts are not examined, and the
        // last rule of this lambda demands the mode "N" for them.
        const bool advance = typDokladu == u"P"_s || typDokladu == u"Z"_s;
        if (zpusob == u"A"_s && !advance) {
            // Missing accounts are reported only for the whole record, so validating one account
            // does not complain about the other one still being empty.
            if (sc.Record())
                for (const QString& name : {u"UcetMD"_s, u"UcetDal"_s})
                    ledger::CheckRequiredField(f(name), list, count, false);
            for (const QString& name : {u"UcetMD"_s, u"UcetDal"_s}) {
                const QString ucet = s(name);
                if (!sc.Own(f(name)) || ucet.isEmpty())
                    continue;
                // Three outcomes: no row means the account is not in the chart, a nonzero PocetAU
                // means it has analytic accounts and may not be used itself, and zero passes. A
                // row with PocetAU 4 therefore gives just the second message.
                const std::optional<QVariant> pocetAU =
                    RegisterValue(db, u"LROZVRH.DB"_s, u"Ucet"_s, ucet, u"PocetAU"_s);
                if (!pocetAU)
                    list.Add(
                        u"Účet %1 není v účtovém rozvrhu. Opravte účet nebo jej doplňte do účtového rozvrhu."_s.arg(
                            ucet),
                        f(name));
                else if (pocetAU->toInt() != 0)
                    list.Add(
                        u"Použitý syntetický účet %1 bez analytiky. U účtů, které mají v účtovém rozvrhu "
                        u"analytické účty, použijte analytický účet."_s.arg(ucet),
                        f(name));
            }
        }
        if (sc.Own(f(u"ZpusobUctovani"_s)) && !QStringList{u"A"_s, u"N"_s, u"P"_s, u"?"_s}.contains(zpusob))
            list.Add(u"Chybný způsob účtování %1 (seznam možných hodnot zobrazíte klávesou F12)."_s.arg(zpusob),
                     f(u"ZpusobUctovani"_s));
        // Any mode other than "N" is refused for these types, including "P" and "?", which the
        // list above accepts. The rule waits for the whole record, since type and mode are entered
        // one after the other.
        if (sc.Record() && zpusob != u"N"_s && advance)
            list.Add(u"Zálohová faktura nebo proforma faktura se neúčtuje. Změňte typ účtování."_s,
                     f(u"ZpusobUctovani"_s));
    };
    const auto menaRule = [&] {
        const QString mena = s(u"Mena"_s);
        if (sc.Own(f(u"Mena"_s)) && !mena.isEmpty() && !InRegister(db, u"LMENY.DB"_s, u"Mena"_s, mena))
            list.Add(u"Měna %1 není v seznamu měn. Opravte měnu nebo ji doplňte do seznamu měn."_s.arg(mena),
                     f(u"Mena"_s));
    };
    const QString kPositiveCredit =
        u"Kladná částka u dobropisu. U typu dokladu D (dobropis) zadejte částku i údaje DPH záporně."_s;
    // These rules run in the VAT-only mode too, unlike the register checks above. A type that is
    // filled in must exist in the register, and a given VAT date requires a type.
    const auto typDPHRules = [&] {
        if (!sc.Own(f(u"TypDPH"_s)))
            return;
        const QString typDPH = s(u"TypDPH"_s);
        if (!typDPH.isEmpty() && !InRegister(db, u"LSDPH.DB"_s, u"TypDPH"_s, typDPH))
            list.Add(u"Typ DPH %1 není v seznamu typů DPH. Opravte typ DPH nebo jej doplňte do seznamu typů DPH."_s.arg(
                         typDPH),
                     f(u"TypDPH"_s));
        if (!f(u"DatumDPH"_s)->IsNull() && f(u"TypDPH"_s)->IsNull())
            list.Add(
                u"Zadané datum DPH a nevyplněný typ DPH. Zadejte typ DPH (seznam možných hodnot zobrazíte "
                u"klávesou F12)."_s,
                f(u"TypDPH"_s));
    };
    const auto proformaVatRule = [&] {
        if (sc.Own(f(u"ZpracovatDPH"_s)) && f(u"ZpracovatDPH"_s)->AsBoolean() && typDokladu == u"P"_s)
            list.Add(u"Proforma faktura se nesmí zahrnout do zpracování. Změňte příznak zahrnout do zpracování."_s,
                     f(u"ZpracovatDPH"_s));
    };
    const auto plneniRule = [&] {
        if (!sc.Record() || !DateSet(f(u"DatumDPH"_s)))
            return;
        // An unknown or empty VAT type leaves p empty, which matches neither direction, so the
        // error below is also raised for it.
        const std::optional<QVariant> plneni =
            RegisterValue(db, u"LSDPH.DB"_s, u"TypDPH"_s, s(u"TypDPH"_s), u"Plneni"_s);
        const QString p = plneni ? plneni->toString() : QString();
        const QString smer = s(u"SmerPlatby"_s);
        // The letter P has two meanings here: as a payment direction it is income and needs the
        // supply "U", as a supply it belongs to the direction "V". Direction "P" with supply "U"
        // passes, direction "P" with supply "P" is an error. Other directions are not judged here.
        if ((smer == u"P"_s && p != u"U"_s) || (smer == u"V"_s && p != u"P"_s))
            list.Add(
                u"Typ DPH neodpovídá zadanému druhu (resp. typ plnění neodpovídá směru platby). Uveďte typ DPH "
                u"do souladu s druhem (resp. směrem platby)- u příjmu má být uskutečněné plnění, u výdeje "
                u"přijaté plnění nebo vrácení daně cizincům."_s,
                f(u"TypDPH"_s));
    };

    // In both branches the calls outside the allRules block are the ones that the VAT-only mode
    // runs. Moving a rule across that boundary changes what the VAT return reports.
    if (received) {
        if (allRules) {
            postingRules();
            typDokladuRule();
            druhRule();
            menaRule();
            if (sc.Own(f(u"CelkemVlastni"_s)) && typDokladu == u"D"_s && f(u"CelkemVlastni"_s)->AsFloat() > 0)
                list.Add(kPositiveCredit, f(u"CelkemVlastni"_s));
            const QString typPlneni = s(u"TypPlneni"_s);
            // As with the document type, the first character decides and the emptiness test
            // protects at(0).
            if (sc.Own(f(u"TypPlneni"_s)) && (typPlneni.isEmpty() || !QStringLiteral("EMT").contains(typPlneni.at(0))))
                list.Add(u"Typ dokladu může být pouze %1, %2, %3"_s.arg(u"T"_s, u"E"_s, u"M"_s), f(u"TypPlneni"_s));
        }
        typDPHRules();
        // A document with TypPlneni "M" may not carry a VAT date at all, so this test looks for
        // null and runs in both modes.
        if (sc.Own(f(u"DatumDPH"_s)) && s(u"TypPlneni"_s) == u"M"_s && !f(u"DatumDPH"_s)->IsNull())
            list.Add(u"Na dokladu, který je dovozem mimo státy EU, nelze zadat datum DPH. Zrušte datum DPH."_s,
                     f(u"DatumDPH"_s));
        proformaVatRule();
        // The reverse of the date rules: without a real date no VAT amount may be filled in. All
        // five amounts are gathered first so that the user gets one message, not one for each
        // amount; negative amounts count too.
        if (sc.Record() && !DateSet(f(u"DatumDPH"_s))) {
            bool anyVat = false;
            for (const QString& name : {u"ZaklDPHz"_s, u"DPHz"_s, u"ZaklDPHs"_s, u"DPHs"_s, u"BezDane"_s})
                anyVat = anyVat || f(name)->AsFloat() != 0;
            if (anyVat)
                list.Add(
                    u"Nezadané datum DPH a vyplněné informace o DPH. U zdanitelného plnění doplňte datum DPH, u "
                    u"nezdanitelného plnění smažte informace o DPH."_s,
                    f(u"DatumDPH"_s));
        }
        plneniRule();
    } else {
        if (allRules) {
            typDokladuRule();
            // Here the stock document is checked whenever it is filled in, without regard to the
            // amounts.
            if (sc.Own(f(u"DokladSkladu"_s)) && !s(u"DokladSkladu"_s).isEmpty()) {
                QString rada, cislo;
                if (!LocateSklOperByDoklad(s(u"DokladSkladu"_s), rada, cislo))
                    list.Add(
                        u"Zadaný doklad neexistuje ve skladových operacích. Vymažte jej nebo zadejte existující."_s,
                        f(u"DokladSkladu"_s));
            }
            druhRule();
            if (sc.Own(f(u"ZalohyVlastni"_s)) && typDokladu == u"Z"_s && f(u"ZalohyVlastni"_s)->AsFloat() != 0)
                list.Add(u"Zálohová faktura nesmí mít vyplněno pole záloha. Vyprázdněte pole záloha"_s,
                         f(u"ZalohyVlastni"_s));
            if (sc.Own(f(u"SmerPlatby"_s)) && s(u"SmerPlatby"_s) != u"P"_s)
                list.Add(u"V dokladu lze použít pouze směr platby příjem. Změňte druh účtování"_s, f(u"Druh"_s));
            postingRules();
            menaRule();
            if (sc.Own(f(u"KonSym"_s)) && !IsAllDigits(s(u"KonSym"_s)))
                list.Add(kNonDigit, f(u"KonSym"_s));
            // A positive credit note is reported whatever field is checked.
            if (typDokladu == u"D"_s && f(u"CelkemVlastni"_s)->AsFloat() > 0)
                list.Add(kPositiveCredit, f(u"CelkemVlastni"_s));
            if (sc.Own(f(u"SpecSym"_s)) && !IsAllDigits(s(u"SpecSym"_s)))
                list.Add(kNonDigit, f(u"SpecSym"_s));
        }
        typDPHRules();
        proformaVatRule();
        // For a VAT payer and an EU type, neither of the two taxed bases may hold an amount. A
        // ZaklDPHz of 1000 is an error, while both bases at zero pass.
        if (sc.Own(f(u"TypDPH"_s)) && f(u"CaPlatceDPH"_s)->AsBoolean() && IsTypDPHEU(s(u"TypDPH"_s)) &&
            (f(u"ZaklDPHz"_s)->AsFloat() != 0 || f(u"ZaklDPHs"_s)->AsFloat() != 0))
            list.Add(u"Částka na dokladu do EU pro plátce daně musí být v nulové sazbě DPH"_s, f(u"TypDPH"_s));
        plneniRule();
    }
    // Compares with the count taken by the caller, so errors from its own rules also make the
    // result true.
    return list.Count() > before;
}

bool TdmS::CheckPrijateFaktHWarnings(data::TCheckList& list, TField* field, bool allRules)
{
    return CheckFaktHWarnings(true, list, field, allRules);
}

bool TdmS::CheckVydaneFaktHWarnings(data::TCheckList& list, TField* field, bool allRules)
{
    return CheckFaktHWarnings(false, list, field, allRules);
}

// Collects the remarks that do not refuse a header. Some rules look at the field asked about,
// while others, such as those on the issue date, the cancelled document and the VAT flag, run
// whatever field is being validated, so a warning can appear that concerns another field.
bool TdmS::CheckFaktHWarnings(bool received, data::TCheckList& list, TField* field, bool allRules)
{
    TFTable& h = received ? taPrijateFaktH : taVydaneFaktH;
    db::Database& db = SharedDb();
    const auto f = [&h](const QString& name) { return h.FieldByName(name); };
    const auto s = [&h](const QString& name) { return h.FieldByName(name)->AsString(); };
    const auto n = [&h](const QString& name) { return h.FieldByName(name)->AsFloat(); };
    const TScope sc{field, allRules};
    const int before = list.Count();
    const QString typDokladu = s(u"TypDokladu"_s);
    const bool vatDate = !f(u"DatumDPH"_s)->IsNull();

    const auto bankAccountRule = [&] {
        const QString ucet = s(u"BaUcet"_s);
        // Without a bank code the account is not judged. The test of the field asked about is left
        // to the callers, because issued invoices add a condition on the way of payment.
        if (ucet.isEmpty() || s(u"KodBanky"_s).isEmpty())
            return;
        // The one account check: prefix and number each carry their own
        // modulo-11 digit, and a number of zeros is no account.
        if (!IsValidBankAccount(ucet))
            list.Add(u"Chybný bankovní účet, není splněna kontrola na modulo 11. Zkontrolujte bankovní účet."_s,
                     f(u"BaUcet"_s));
        if (ucet.contains(u'/'))
            list.Add(
                u"Nepovolený znak (/) v čísle účtu. Odstraňte lomítko z čísla účtu, kód banky zadejte do "
                u"samostatného údaje."_s,
                f(u"BaUcet"_s));
    };
    const auto registerRules = [&] {
        // The field name serves twice, as the field of the header and as the key column of the
        // register, so a new entry works only where the two names agree.
        const struct {
            const char16_t* field;
            const char16_t* table;
            QString message;
        } registers[] = {
            {u"Stredisko", u"LSTRED.DB",
             u"Středisko %1 není v seznamu středisek. Opravte středisko nebo jej doplňte do seznamu."_s},
            {u"Vykon", u"LVYKONY.DB", u"Výkon %1 není v seznamu výkonů. Opravte výkon nebo jej doplňte do seznamu."_s},
            {u"Zakazka", u"LZAKAZKY.DB",
             u"Zakázka %1 není v seznamu zakázek. Opravte zakázku nebo ji doplňte do seznamu."_s},
        };
        for (const auto& r : registers) {
            const QString name = QString::fromUtf16(r.field);
            const QString value = s(name);
            if (sc.Own(f(name)) && !value.isEmpty() && !InRegister(db, QString::fromUtf16(r.table), name, value))
                list.Add(r.message.arg(value), f(name));
        }
        const QString kod = s(u"KodBanky"_s);
        // The bank codes are in the general databases, so the code goes unchecked when those are
        // not set.
        if (sc.Own(f(u"KodBanky"_s)) && !kod.isEmpty() && data::GeneralDatabasesSet() && !data::BankCodeExists(kod))
            list.Add(u"Zadaný kód banky %1 neexistuje v číselníku bank. Opravte kód banky"_s.arg(kod),
                     f(u"KodBanky"_s));
    };
    const auto issueDateRule = [&] {
        // Counts days from the VAT date to the issue date and allows 15: a VAT date of 1 March
        // with an issue on 16 March passes, 17 March is 16 days and warns. An issue before the VAT
        // date gives a negative number and passes.
        if (DateSet(f(u"DatumDPH"_s)) && f(u"KdyVyhotUD"_s)->AsDate().isValid() &&
            f(u"DatumDPH"_s)->AsDate().daysTo(f(u"KdyVyhotUD"_s)->AsDate()) > 15)
            list.Add(u"Okamžik vystavení dokladu je později než %1 dnů od data zdanitelného plnění DPH."_s.arg(15),
                     f(u"KdyVyhotUD"_s));
    };
    const auto cancelledRule = [&] {
        if (IsPU() && s(u"ZpusobUctovani"_s) == u"A"_s && f(u"Stornovano"_s)->AsBoolean())
            list.Add(u"Stornovaný doklad nemůže být automaticky zaúčtován. Změňte způsob účtování."_s,
                     f(u"ZpusobUctovani"_s));
    };
    const auto processVatRules = [&] {
        const bool zpracovat = f(u"ZpracovatDPH"_s)->AsBoolean();
        const bool advance = typDokladu == u"P"_s || typDokladu == u"Z"_s;
        // A flag without a date is tolerated for received documents of type "P" and "Z", but for
        // issued ones only for "P". An issued "Z" with the flag and no date gets the warning.
        if (zpracovat && !vatDate && (received ? !advance : typDokladu != u"P"_s))
            list.Add(kZpracovatDPH, f(u"ZpracovatDPH"_s));
        // The opposite case, a date without the flag, marks the date field. Both advance types are
        // exempt, and the rule is off for firms where GetFirmaDPHSlovensko is true.
        if (!zpracovat && vatDate && !advance && !GetFirmaDPHSlovensko())
            list.Add(kZpracovatDPH, f(u"DatumDPH"_s));
    };
    const auto totalRule = [&] {
        // Hangs on Celkem, although the warning is shown at CelkemVlastni. Without a VAT date or
        // with an empty VAT table there is nothing to compare.
        if (!sc.Own(f(u"Celkem"_s)) || !vatDate || n(u"CaCelkemTabDPH"_s) == 0)
            return;
        bool differs;
        if (received)
            differs = !IsTypDPHSelfAssessed(s(u"TypDPH"_s)) &&
                      ledger::AmountsDifferByOneOrMore(std::fabs(n(u"CelkemBezOzn"_s) + n(u"CaCelkemTabDPH"_s)),
                                                       std::fabs(n(u"CelkemVlastni"_s)));
        else
            differs =
                !IsTypDPHZahranicni(s(u"TypDPH"_s)) &&
                ledger::AmountsDifferByOneOrMore(std::fabs(n(u"CaCelkemTabDPH"_s)), std::fabs(n(u"CelkemVlastni"_s)));
        if (differs)
            list.Add(
                u"Celková částka neodpovídá součtu základů daně, DPH a nezdanitelného plnění. Zkontrolujte zda "
                u"chcete záznam takto ponechat."_s,
                f(u"CelkemVlastni"_s));
    };
    const auto recordVatRules = [&] {
        if (!sc.Record())
            return;
        QString message;
        // True means a mismatch, and the text to show comes back in message. Firms that do not pay
        // VAT never reach the call.
        if (FirmaPlatDPH() && Ledger().CheckDruhMatchesVat(s(u"Druh"_s), f(u"ZpracovatDPH"_s)->AsBoolean(),
                                                           f(u"DatumDPH"_s)->AsDate(), message))
            list.Add(message, f(u"DatumDPH"_s));
        const QString toleranceText =
            u"Daň neodpovídá základu daně v sazbě %1 (větší rozdíl, než jaký vzniká výpočtem z ceny s daní a "
            u"zaokrouhlením)."_s;
        // The first argument picks the rate to test: true for the z amounts, false for the s
        // amounts. Both rates are passed each time, s before z, which is the reverse of
        // GetVatRatesAtDate; swapped arguments would still compile.
        if (Ledger().IsVatAmountOutOfTolerance(true, n(u"SazbaDPHs"_s), n(u"SazbaDPHz"_s), n(u"DPHz"_s),
                                               n(u"ZaklDPHz"_s)))
            list.Add(toleranceText.arg(s(u"CaOznDPHZ"_s)), f(u"DPHz"_s));
        if (Ledger().IsVatAmountOutOfTolerance(false, n(u"SazbaDPHs"_s), n(u"SazbaDPHz"_s), n(u"DPHs"_s),
                                               n(u"ZaklDPHs"_s)))
            list.Add(toleranceText.arg(s(u"CaOznDphs"_s)), f(u"DPHs"_s));
    };

    if (received) {
        if (allRules) {
            if (sc.Own(f(u"VarSym"_s)) && s(u"VarSym"_s).isEmpty())
                list.Add(u"Není vyplněn variabilní symbol. Doplňte variabilní symbol."_s, f(u"VarSym"_s));
            issueDateRule();
            registerRules();
            if (sc.Own(f(u"BaUcet"_s)))
                bankAccountRule();
            cancelledRule();
        }
        // The header's rates are compared with those valid on its VAT date, not with today's, so
        // an older document is measured by the rates of its time. Issued invoices have no such
        // rule.
        if (vatDate) {
            double z = 0, r = 0;
            if (data::GeneralDatabasesSet() && data::GetVatRatesAtDate(f(u"DatumDPH"_s)->AsDate(), z, r)) {
                if (n(u"SazbaDPHz"_s) != z)
                    list.Add(kVatRateOfPeriod.arg(Rate2(z)), f(u"SazbaDPHz"_s));
                if (n(u"SazbaDPHs"_s) != r)
                    list.Add(kVatRateOfPeriod.arg(Rate2(r)), f(u"SazbaDPHs"_s));
            }
        }
        processVatRules();
        totalRule();
        recordVatRules();
        QStringList named;
        // The call fills named with the amounts that have no line in the return for this VAT type,
        // and the message lists them separated by commas. It needs a real date, because the date
        // is passed to the lookup.
        if (sc.Record() && DateSet(f(u"DatumDPH"_s)) &&
            Ledger().ListAmountsWithoutVatReturnLine(s(u"TypDPH"_s), n(u"ZaklDPHz"_s), n(u"DPHz"_s), n(u"ZaklDPHs"_s),
                                                     n(u"DPHs"_s), n(u"BezDane"_s), f(u"DatumDPH"_s)->AsDate(), named))
            list.Add(
                u"Vyplnění údajů DPH neodpovídá zadanému typu DPH. U typu %1 se nezadává %2. Vyplňte jen údaje, "
                u"které mají uveden řádek přiznání v seznamu typů DPH."_s.arg(s(u"TypDPH"_s), named.join(u", "_s)),
                f(u"TypDPH"_s));
    } else {
        if (allRules) {
            const QString zpusobUhrady = s(u"ZpusobUhrady"_s);
            // Payment "H" needs no bank account, so both a missing account and a malformed one are
            // ignored for it.
            if (sc.Own(f(u"BaUcet"_s)) && s(u"BaUcet"_s).isEmpty() && zpusobUhrady != u"H"_s)
                list.Add(
                    u"Není vyplněn bankovní účet. Zadejte bankovní účet. Uveďte hlavní bankovní účet v nastavení "
                    u"firmy."_s,
                    f(u"BaUcet"_s));
            if (sc.Own(f(u"BaUcet"_s)) && zpusobUhrady != u"H"_s)
                bankAccountRule();
            issueDateRule();
            registerRules();
            if (sc.Own(f(u"ZpusobUhrady"_s)) &&
                (zpusobUhrady.isEmpty() ||
                 !QStringList{u"N"_s, u"H"_s, u"P"_s, u"B"_s, u"D"_s, u"O"_s, u"Z"_s, u"K"_s, u"J"_s}.contains(
                     zpusobUhrady)))
                list.Add(
                    u"Způsob úhrady by měl obsahovat pouze %1, %2, %3, %4, %5, %6, %7, %8, %9. Zadejte správnou "
                    u"hodnotu."_s.arg(u"N"_s, u"H"_s, u"B"_s, u"P"_s, u"D"_s, u"Z"_s, u"O"_s, u"K"_s, u"J"_s),
                    f(u"ZpusobUhrady"_s));
            cancelledRule();
            // Applies only to firms that pay VAT; for others a summary document may have its
            // prices with VAT.
            if (sc.Own(f(u"SouhrnyDoklad"_s)) && f(u"SouhrnyDoklad"_s)->AsBoolean() && f(u"CenySDPH"_s)->AsBoolean() &&
                FirmaPlatDPH())
                list.Add(u"Souhrnný doklad se vyplnuje v cenách bez DPH"_s, f(u"SouhrnyDoklad"_s));
        }
        processVatRules();
        totalRule();
        recordVatRules();
    }
    return list.Count() > before;
}

// Runs the errors and, only when there are none, the warnings. True means that something was
// added, so the caller must see which list grew. Received headers have two switches and either one
// turns the check off, which also returns false. Errors and warnings are appended to, hints are
// cleared.
bool TdmS::CheckPrijateFaktH(data::TCheckList& errors, data::TCheckList& warnings, data::TCheckList& hints,
                             TField* field)
{
    hints.Clear();
    if (!InvoiceCheckSwitches.PFHChecksOn || !InvoiceCheckSwitches.PFHWindowChecksOn)
        return false;
    if (CheckPrijateFaktHErrors(errors, field, true))
        return true;
    return CheckPrijateFaktHWarnings(warnings, field, true);
}

// Same sequence as for received headers, but governed by a single switch.
bool TdmS::CheckVydaneFaktH(data::TCheckList& errors, data::TCheckList& warnings, data::TCheckList& hints,
                            TField* field)
{
    hints.Clear();
    if (!InvoiceCheckSwitches.VFHChecksOn)
        return false;
    if (CheckVydaneFaktHErrors(errors, field, true))
        return true;
    return CheckVydaneFaktHWarnings(warnings, field, true);
}

// The entry point for a fresh check: it empties the lists that CheckPrijateFaktH would only add
// to. With a null field the whole header is checked.
bool TdmS::RunCheckPrijateFaktH(data::TCheckList& errors, data::TCheckList& warnings, data::TCheckList& hints,
                                TField* field)
{
    TWaitCursorScope wait;
    errors.Clear();
    warnings.Clear();
    hints.Clear();
    return CheckPrijateFaktH(errors, warnings, hints, field);
}

bool TdmS::RunCheckVydaneFaktH(data::TCheckList& errors, data::TCheckList& warnings, data::TCheckList& hints,
                               TField* field)
{
    TWaitCursorScope wait;
    errors.Clear();
    warnings.Clear();
    hints.Clear();
    return CheckVydaneFaktH(errors, warnings, hints, field);
}

// --- items ------------------------------------------------------------------------------------

bool TdmS::CheckPrijateFaktPErrors(data::TCheckList& list, TField* field, bool allRules)
{
    return CheckFaktPErrors(true, list, field, allRules);
}

bool TdmS::CheckVydaneFaktPErrors(data::TCheckList& list, TField* field, bool allRules)
{
    return CheckFaktPErrors(false, list, field, allRules);
}

// Checks the current item against the current header, so the header table must stand on the header
// that the item belongs to; type, posting mode, VAT date and rates are all read from there. As
// with the headers, the lambdas hold the rules and the two branches at the end choose and order
// them.
bool TdmS::CheckFaktPErrors(bool received, data::TCheckList& list, TField* field, bool allRules)
{
    if (!Ledger().IsFirmaOpen())
        return false;
    TFTable& h = received ? taPrijateFaktH : taVydaneFaktH;
    TFTable& p = received ? taPrijateFaktP : taVydaneFaktP;
    db::Database& db = SharedDb();
    const auto f = [&p](const QString& name) { return p.FieldByName(name); };
    const auto s = [&p](const QString& name) { return p.FieldByName(name)->AsString(); };
    const auto hf = [&h](const QString& name) { return h.FieldByName(name); };
    const auto hs = [&h](const QString& name) { return h.FieldByName(name)->AsString(); };
    const TScope sc{field, allRules};
    const int before = list.Count();
    int count = 0;
    const QString typDokladu = hs(u"TypDokladu"_s);
    const QString cenik = db.requireTable(u"SCENIK.DB"_s);
    // An item is identified by warehouse and code together, so a code that exists only in another
    // warehouse counts as missing. The query selects the constant 1, which makes a null result
    // mean that no row matched.
    const auto inCenik = [&](const QString& keyField, const QString& value) {
        SqlBuilder q;
        q.raw(u"select 1 from "_s).ident(cenik);
        q.where(SqlBuilder::equals({u"Sklad"_s, keyField}, {s(u"Sklad"_s), value}));
        return !db.scalar(q).isNull();
    };

    const auto stockItemRule = [&] {
        if (sc.Own(f(u"PolozkaSkladu"_s)) && !s(u"PolozkaSkladu"_s).isEmpty() &&
            !inCenik(u"PolozkaSkladu"_s, s(u"PolozkaSkladu"_s)))
            list.Add(
                u"Položka není v ceníku nebo neexistuje sklad . Opravte položku, sklad nebo zadejte položku do "
                u"ceníku."_s,
                f(u"PolozkaSkladu"_s));
    };
    const auto accountRules = [&] {
        // Accounts are examined only where the item will be posted automatically: not for advance
        // documents, not for items marked Zaloha and not for items whose total is zero.
        if (!IsPU() || hs(u"ZpusobUctovani"_s) != u"A"_s || typDokladu == u"P"_s || typDokladu == u"Z"_s ||
            f(u"Zaloha"_s)->AsBoolean() || f(u"CaCelkem"_s)->AsFloat() == 0)
            return;
        if (sc.Record())
            for (const QString& name : {u"UcetMD"_s, u"UcetDal"_s})
                ledger::CheckRequiredField(f(name), list, count, false);
        for (const QString& name : {u"UcetMD"_s, u"UcetDal"_s})
            if (sc.Own(f(name)) && !s(name).isEmpty() && !InRegister(db, u"LROZVRH.DB"_s, u"Ucet"_s, s(name)))
                list.Add(u"Zadaný účet neexistuje v účetním rozvrhu. Změňte účet."_s, f(name));
        // An account missing from the chart gets two messages, one from the loop above and one
        // from here. With a PocetAU of 3 only this loop reports it, with 0 neither does.
        for (const QString& name : {u"UcetMD"_s, u"UcetDal"_s}) {
            if (!sc.Own(f(name)) || f(name)->IsNull())
                continue;
            // An account missing from the chart counts as one with analytics.
            const std::optional<QVariant> pocetAU =
                RegisterValue(db, u"LROZVRH.DB"_s, u"Ucet"_s, s(name), u"PocetAU"_s);
            if (!pocetAU || pocetAU->toInt() != 0)
                list.Add(
                    u"Použitý syntetický účet %1 v položce je bez analytiky. Změňte účet (lze zobrazit v pohledu - "
                    u"F5), zkontrolujte v seznamu druhů účtování."_s.arg(s(name)),
                    f(name));
        }
    };
    const auto druhRule = [&] {
        const QString druh = s(u"Druh"_s);
        if (sc.Own(f(u"Druh"_s)) && !druh.isEmpty() && !InRegister(db, u"LDRUHY.DB"_s, u"Druh"_s, druh))
            list.Add(received ? u"Chybný druh účtování %1. Opravte druh nebo jej doplňte do seznamu druhů."_s.arg(druh)
                              : u"Zadaný druh neexistuje v seznamu druhů účtování. Změňte druh účtování."_s,
                     f(u"Druh"_s));
    };
    // Called for issued items only; the received branch below has the same three rules written
    // out. A change to one of them has to be made in both places to keep the two kinds alike.
    const auto barCodeCreditAdvanceRules = [&] {
        if (sc.Own(f(u"CarovyKod"_s)) && !s(u"CarovyKod"_s).isEmpty() && !inCenik(u"CarovyKod"_s, s(u"CarovyKod"_s)))
            list.Add(
                u"Čárový kód není v ceníku nebo neexistuje sklad. Opravte čárový kód, sklad nebo zadejte čárový "
                u"kód do ceníku."_s,
                f(u"CarovyKod"_s));
        // Not tied to a field: a positive quantity on a credit note is reported during the
        // validation of any item field.
        if (typDokladu == u"D"_s && f(u"Mnozstvi"_s)->AsFloat() > 0)
            list.Add(u"Kladné množství u položky dobropisu. U typu dokladu D (dobropis) zadejte záporně množství."_s,
                     f(u"Mnozstvi"_s));
        if (sc.Own(f(u"Zaloha"_s)) && typDokladu == u"Z"_s && f(u"Zaloha"_s)->AsBoolean())
            list.Add(u"U zálohové faktury nesmí být zadána položka zálohy. Zrušte zatržení pole záloha"_s,
                     f(u"Zaloha"_s));
    };
    const auto euRule = [&] {
        // Both must be EU types or both must not be, so an EU header with a domestic item is
        // refused just like the reverse. An item without a type is not compared.
        if (sc.Own(f(u"TypDPH"_s)) && !f(u"TypDPH"_s)->IsNull() &&
            IsTypDPHEU(s(u"TypDPH"_s)) != IsTypDPHEU(hs(u"TypDPH"_s)))
            list.Add(received ? u"Typ DPH musí být také z EU jako typ DPH v hlavičce dokladu"_s
                              : u"Typ DPH musí být také do EU jako typ DPH v hlavičce dokladu"_s,
                     f(u"TypDPH"_s));
    };
    const auto typDPHRule = [&] {
        const QString typDPH = s(u"TypDPH"_s);
        if (sc.Own(f(u"TypDPH"_s)) && !typDPH.isEmpty() && !InRegister(db, u"LSDPH.DB"_s, u"TypDPH"_s, typDPH))
            list.Add(u"Zadaný typ DPH neexistuje v seznamu typů DPH. Změňte typ DPH"_s, f(u"TypDPH"_s));
    };
    const auto rateRule = [&] {
        // Validation of the rate alone waits until the item has a unit price; the check of the
        // whole record applies the rule regardless.
        if (!(sc.Record() || (field == f(u"SazbaDPH"_s) && !f(u"JednCena"_s)->IsNull())))
            return;
        TField* rate = f(u"SazbaDPH"_s);
        const double z = hf(u"SazbaDPHz"_s)->AsFloat(), r = hf(u"SazbaDPHs"_s)->AsFloat();
        // With header rates of 21 and 12 an item may have 21, 12, 0 or nothing, and 15 is an
        // error. A header without a VAT date sets no rates to compare with.
        if (!hf(u"DatumDPH"_s)->IsNull() && !rate->IsNull() && rate->AsFloat() != 0 && rate->AsFloat() != z &&
            rate->AsFloat() != r)
            list.Add(u"Sazba DPH není v hlavičce dokladu. Sazba DPH může být pouze %1, %2, %3 "_s.arg(
                         Rate2(z), Rate2(r), Rate2(0)),
                     rate);
    };
    const auto summaryRules = [&] {
        // On a summary document each item carries its own VAT date and flag, so both become
        // mandatory. Advance items and firms that do not pay VAT are exempt.
        if (!hf(u"SouhrnyDoklad"_s)->AsBoolean() || !FirmaPlatDPH() || f(u"Zaloha"_s)->AsBoolean())
            return;
        if (sc.Own(f(u"DatumDPH"_s)) && f(u"DatumDPH"_s)->IsNull())
            list.Add(u"U souhrnného dokladu musí být vyplněno datum DPH"_s, f(u"DatumDPH"_s));
        if (sc.Own(f(u"ZpracovatDPH"_s)) && !f(u"ZpracovatDPH"_s)->AsBoolean())
            list.Add(u"Položka souhrnného dokladu musí mít nastaven příznak zpracovat DPH"_s, f(u"ZpracovatDPH"_s));
    };
    // The parameters switch its two rules on separately: the first forbids a type when the header
    // has no VAT date, the second demands one when the header has a date and the item has a rate.
    const auto noVatTypeRules = [&](bool firstAllowed, bool secondAllowed) {
        if (!sc.Own(f(u"TypDPH"_s)))
            return;
        const bool headerVat = !hf(u"DatumDPH"_s)->IsNull();
        if (firstAllowed && !headerVat && !s(u"TypDPH"_s).isEmpty())
            list.Add(u"Zadaný typ DPH u položky, která neobsahuje DPH. Zrušte typ DPH"_s, f(u"TypDPH"_s));
        if (secondAllowed && headerVat && f(u"TypDPH"_s)->IsNull() && !f(u"SazbaDPH"_s)->IsNull())
            list.Add(u"Není zadáný typ DPH u položky. Zadejte typ DPH"_s, f(u"TypDPH"_s));
    };

    if (received) {
        if (allRules) {
            accountRules();
            druhRule();
            if (sc.Own(f(u"CarovyKod"_s)) && !s(u"CarovyKod"_s).isEmpty() &&
                !inCenik(u"CarovyKod"_s, s(u"CarovyKod"_s)))
                list.Add(
                    u"Čárový kód není v ceníku nebo neexistuje sklad. Opravte čárový kód, sklad nebo zadejte "
                    u"čárový kód do ceníku."_s,
                    f(u"CarovyKod"_s));
            if (typDokladu == u"D"_s && f(u"Mnozstvi"_s)->AsFloat() > 0)
                list.Add(
                    u"Kladné množství u položky dobropisu. U typu dokladu D (dobropis) zadejte záporně "
                    u"množství."_s,
                    f(u"Mnozstvi"_s));
            stockItemRule();
            if (sc.Own(f(u"Zaloha"_s)) && typDokladu == u"Z"_s && f(u"Zaloha"_s)->AsBoolean())
                list.Add(u"U zálohové faktury nesmí být zadána položka zálohy. Zrušte zatržení pole záloha"_s,
                         f(u"Zaloha"_s));
        }
        // From here on the rules also run in the VAT-only mode.
        euRule();
        typDPHRule();
        rateRule();
        summaryRules();
        // Without a header VAT date the rate must be null; even an entered 0 is an error. Issued
        // items have no such rule.
        if (sc.Own(f(u"SazbaDPH"_s)) && hf(u"DatumDPH"_s)->IsNull() && !f(u"SazbaDPH"_s)->IsNull())
            list.Add(u"U nezdanitelných plnění nesmí být vyplněna zkratka DPH. Zrušte zkratku DPH"_s, f(u"SazbaDPH"_s));
        noVatTypeRules(true, true);
    } else {
        if (allRules) {
            stockItemRule();
            accountRules();
            druhRule();
            barCodeCreditAdvanceRules();
        }
        rateRule();
        // For a VAT payer and an EU type on the header, the rate must be 0 or left empty.
        if (sc.Own(f(u"SazbaDPH"_s)) && hf(u"CaPlatceDPH"_s)->AsBoolean() && IsTypDPHEU(hs(u"TypDPH"_s)) &&
            !f(u"SazbaDPH"_s)->IsNull() && f(u"SazbaDPH"_s)->AsFloat() != 0)
            list.Add(u"Sazba daně na dokladu do EU pro plátce daně musí být 0 nebo nezadána"_s, f(u"SazbaDPH"_s));
        euRule();
        typDPHRule();
        // For issued items the type is forbidden only when the header is in the firm's own
        // currency, and it is not demanded on documents of type "Z". Received items have both
        // rules on.
        noVatTypeRules(hs(u"Mena"_s) == GetFirmaMena(), typDokladu != u"Z"_s);
        summaryRules();
    }
    return list.Count() > before;
}

// The mode parameter is ignored, because the only item warning is the same in both modes.
bool TdmS::CheckPrijateFaktPWarnings(data::TCheckList& list, TField* field, bool)
{
    return CheckFaktPWarnings(true, list, field);
}

bool TdmS::CheckVydaneFaktPWarnings(data::TCheckList& list, TField* field, bool)
{
    return CheckFaktPWarnings(false, list, field);
}

bool TdmS::CheckFaktPWarnings(bool received, data::TCheckList& list, TField* field)
{
    TFTable& h = received ? taPrijateFaktH : taVydaneFaktH;
    TFTable& p = received ? taPrijateFaktP : taVydaneFaktP;
    TField* mnozstvi = p.FieldByName(u"Mnozstvi"_s);
    // The one rule here belongs to the quantity, so validating any other field returns at once.
    if (field && field != mnozstvi)
        return false;
    TField* cena = p.FieldByName(u"JednCena"_s);
    // Warns about a quantity of zero or less only when a price is set: 0 pieces at 100 warns, 0
    // pieces with an empty or zero price does not. Credit notes are left out because their
    // quantities are meant to be negative.
    if (mnozstvi->AsFloat() <= 0 && !cena->IsNull() && cena->AsFloat() != 0 &&
        h.FieldByName(u"TypDokladu"_s)->AsString() != u"D"_s) {
        list.Add(
            u"Zadané množství je menší nebo rovné nule. Zkontrolujte, zda má mít položka nulové nebo záporné "
            u"množství."_s,
            mnozstvi);
        return true;
    }
    return false;
}

// Follows the header pattern: the switch first, then errors, and warnings only when no error was
// found. Only the hints are cleared here.
bool TdmS::CheckPrijateFaktP(data::TCheckList& errors, data::TCheckList& warnings, data::TCheckList& hints,
                             TField* field)
{
    hints.Clear();
    if (!InvoiceCheckSwitches.PFPChecksOn)
        return false;
    if (CheckPrijateFaktPErrors(errors, field, true))
        return true;
    return CheckPrijateFaktPWarnings(warnings, field, true);
}

bool TdmS::CheckVydaneFaktP(data::TCheckList& errors, data::TCheckList& warnings, data::TCheckList& hints,
                            TField* field)
{
    hints.Clear();
    if (!InvoiceCheckSwitches.VFPChecksOn)
        return false;
    if (CheckVydaneFaktPErrors(errors, field, true))
        return true;
    return CheckVydaneFaktPWarnings(warnings, field, true);
}

// Starts from empty lists and then runs the check, so entries of the previous item cannot remain
// in the result.
bool TdmS::RunCheckPrijateFaktP(data::TCheckList& errors, data::TCheckList& warnings, data::TCheckList& hints,
                                TField* field)
{
    TWaitCursorScope wait;
    errors.Clear();
    warnings.Clear();
    hints.Clear();
    return CheckPrijateFaktP(errors, warnings, hints, field);
}

// The same for issued items; the result is true when either an error or a warning was added.
bool TdmS::RunCheckVydaneFaktP(data::TCheckList& errors, data::TCheckList& warnings, data::TCheckList& hints,
                               TField* field)
{
    TWaitCursorScope wait;
    errors.Clear();
    warnings.Clear();
    hints.Clear();
    return CheckVydaneFaktP(errors, warnings, hints, field);
}

}  // namespace pelorn::invoicing
