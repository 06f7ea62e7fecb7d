// The rules of the asset card and of its detail rows that need no unit of
// work: defaults, the accounts a kind of entry brings, the checks of a card
// and of its rows with their messages, the checks of a typed value, and the
// calculated fields.
#include "assets/data/DataModJ.h"

#include "assets/data/QJCalc.h"
#include "assets/data/QJWindowHooks.h"
#include "data/DMasterTotals.h"
#include "data/DRules.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "foundation/FRounding.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/QaLUtils.h"
#include "payroll/data/QMLookups.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <cmath>
#include <optional>

namespace pelorn::assets {

using dataset::TDataSet;
using dataset::TField;
using dataset::TFieldType;
using dataset::TRefusal;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kMajetekCaption = u"Dlouhodobý majetek"_s;
// Shared by two checks of different weight: a warning on the card that already has such rows, and
// an error on the tax row itself.
const QString kDrobnyMajetekDanOdpisy =
    u"Drobný dlouhodobý majetek obsahuje daňové odpisy. U drobného "
    u"dlouhodobého majetku nezadávejte daňové odpisy."_s;

// The six account fields of a card, in the order they are checked.
const QStringList& AccountFields()
{
    // The list also decides which fields take their default from the parameters and which are
    // checked as they are typed, so a field added here needs a row in ParamAccountField too.
    static const QStringList fields{u"UcetMDZarazeni"_s, u"UcetDalZarazeni"_s, u"UcetMDOdpisu"_s,
                                    u"UcetDalOdpisu"_s,  u"UcetMDVyrazeni"_s,  u"UcetDalVyrazeni"_s};
    return fields;
}

// The JPARAMMAJ field a card's account field defaults to, by the card's
// kind: N intangible, D small tangible, any other tangible.
QString ParamAccountField(const QString& cardField, const QString& typ)
{
    struct TRow {
        const char* card;
        const char* hm;
        const char* nehm;
        const char* drob;
    };
    // The names cannot be put together from the card's name, because the card says Dal where the
    // parameters say D. UcetDalZarazeni with type N gives UcetDZarazeniNehmMaj, and with type H it
    // gives UcetDZarazeniHmMaj.
    static const TRow rows[] = {
        {"UcetMDZarazeni", "UcetMDZarazeniHmMaj", "UcetMDZarazeniNehmMaj", "UcetMDZarazeniDrobHmMaj"},
        {"UcetDalZarazeni", "UcetDZarazeniHmMaj", "UcetDZarazeniNehmMaj", "UcetDZarazeniDrobHmMaj"},
        {"UcetMDOdpisu", "UcetMDOdpisuHmMaj", "UcetMDOdpisuNehmMaj", "UcetMDOdpisuDrobHmMaj"},
        {"UcetDalOdpisu", "UcetDOdpisuHmMaj", "UcetDOdpisuNehmMaj", "UcetDOdpisuDrobHmMaj"},
        {"UcetMDVyrazeni", "UcetMDVyrazeniHmMaj", "UcetMDVyrazeniNehmMaj", "UcetMDVyrazeniDrobHmMaj"},
        {"UcetDalVyrazeni", "UcetDVyrazeniHmMaj", "UcetDVyrazeniNehmMaj", "UcetDVyrazeniDrobHmMaj"},
    };
    for (const TRow& r : rows)
        if (cardField == QLatin1String(r.card))
            return QString::fromLatin1(typ == u"N"_s ? r.nehm : typ == u"D"_s ? r.drob : r.hm);
    // A field without a row in the table gives an empty name, so callers should pass the fields of
    // AccountFields, each of which has one.
    return {};
}

// Whether the check item of Field runs: its own field is validated, or the
// whole record (Under null).
bool Runs(const TField* field, const TField* under) { return !under || field == under; }

bool Editing(const TDataSet& ds) { return dataset::IsEditOrInsert(ds.State()); }

// PocetAU of the account in the chart; nothing when the chart has no such account.
std::optional<int> ChartPocetAU(db::Database& db, const QString& ucet)
{
    db::SqlBuilder q;
    q.raw(u"select "_s).ident(u"PocetAU"_s).raw(u" from "_s).ident(db.requireTable(u"LROZVRH.DB"_s));
    q.where(db::SqlBuilder::equals({u"Ucet"_s}, {ucet}));
    db::Statement st = db.prepare(q);
    // A missing row is kept apart from a zero count, because CheckMajetekErrors lists the first as
    // an unknown account and accepts the second.
    if (!st.next())
        return std::nullopt;
    return st.value(0).toInt();
}

}  // namespace

// --- defaults ----------------------------------------------------------------------------------

QVariant TdmJ::GetMajetekDefaultValue(TField* field) const
{
    // Several defaults are read from other fields of the same record, so the sources must be
    // filled first: Typ before the methods and accounts, DatumPorizeni before DatumZarazeni, and
    // CenaPorizovaci before DanovaVstupniCena before UcetniVstupniCena. A purchase price of 50000
    // reaches the accounting price through the tax price, in two calls.
    if (!field)
        return {};
    const TDataSet& ds = *field->DataSet();
    const auto value = [&ds](const QString& name) { return ds.FieldByName(name)->Value(); };
    const QString name = field->FieldName();
    const QString typ = ds.FieldByName(u"Typ"_s)->AsString();
    if (name == u"Typ"_s)
        return u"H"_s;
    if (name == u"DatumPorizeni"_s)
        return QDate::currentDate();
    if (name == u"DatumZarazeni"_s)
        return value(u"DatumPorizeni"_s);
    if (name == u"ZpusobDanOdepisovani"_s)
        return typ == u"D"_s ? u"N"_s : u"Z"_s;
    // Small assets have a fixed accounting method, while the other types take over the tax method
    // the card holds at that moment.
    if (name == u"ZpusobUcOdepisovani"_s)
        return typ == u"D"_s ? QVariant(u"D"_s) : value(u"ZpusobDanOdepisovani"_s);
    if (name == u"OdpisovaSkupina"_s)
        return u"1"_s;
    if (name == u"DanovaVstupniCena"_s)
        return value(u"CenaPorizovaci"_s);
    if (name == u"UcetniVstupniCena"_s)
        return value(u"DanovaVstupniCena"_s);
    if (AccountFields().contains(name))
        return ParamValue(ParamAccountField(name, typ));
    // A field without a rule gives back its present value, so assigning the result leaves it
    // unchanged.
    return field->Value();
}

const std::vector<TdmJ::TDruhCascade>& TdmJ::CardDruhCascades()
{
    // Each entry names the field with the kind of entry, then the debit and the credit account
    // field that the kind fills.
    static const std::vector<TDruhCascade> cascades = {{"DruhZarazeni", "UcetMDZarazeni", "UcetDalZarazeni"},
                                                       {"DruhVyrazeni", "UcetMDVyrazeni", "UcetDalVyrazeni"},
                                                       {"DruhUctovaniOdpisu", "UcetMDOdpisu", "UcetDalOdpisu"}};
    return cascades;
}

void TdmJ::AttachDruhCascades(TDataSet& ds, const std::vector<TDruhCascade>& cascades)
{
    for (const TDruhCascade& c : cascades)
        ds.FieldByName(QString::fromLatin1(c.druh))->OnChange = [this, c](TField& field) {
            CascadeDruhAccounts(*field.DataSet(), field.AsString(), QString::fromLatin1(c.ucetMD),
                                QString::fromLatin1(c.ucetD));
        };
}

// Overwrites accounts already on the row, since a newly chosen kind is meant to bring its own.
// Nothing changes for an empty or unknown kind, or when the company does not keep the accounts
// that IsPU asks for.
void TdmJ::CascadeDruhAccounts(TDataSet& ds, const QString& druh, const QString& ucetMDField, const QString& ucetDField)
{
    if (!IsFirmaOpen() || !IsPU() || druh.isEmpty())
        return;
    QString ucetMD, ucetD;
    if (!m_ledger.LookupDruhAccounts(druh, ucetMD, ucetD))
        return;
    // Each side is set by itself: a kind that has just a debit account replaces the debit and
    // leaves the credit as it was.
    if (!ucetMD.isEmpty())
        ds.FieldByName(ucetMDField)->SetValue(ucetMD);
    if (!ucetD.isEmpty())
        ds.FieldByName(ucetDField)->SetValue(ucetD);
}

// --- checks --------------------------------------------------------------------------------------

bool TdmJ::CheckMajetekErrors(data::TCheckList& list, TField* field)
{
    // Works in two modes. With a field it runs the items of that field alone, for
    // ValidateTypedValue; with null it runs the whole card before a post. Either way the result
    // tells whether this call added lines, whatever the list held before.
    if (!IsFirmaOpen())
        return false;
    const int before = list.Count();
    TDataSet& ds = taMajetek;
    const auto f = [&ds](const QString& name) { return ds.FieldByName(name); };
    const auto s = [&f](const QString& name) { return f(name)->AsString(); };
    // CheckRequiredField asks for a counter, but the result here is taken from the length of the
    // list.
    int count = 0;
    if (!field)
        ledger::CheckRequiredField(f(u"InvCislo"_s), list, count, false);
    const QString typ = s(u"Typ"_s);
    // An empty type is refused as well, because it equals none of the three letters.
    if (Runs(f(u"Typ"_s), field) && typ != u"H"_s && typ != u"N"_s && typ != u"D"_s)
        list.Add(u"Chybný nebo nezadaný typ majetku %1 (seznam možných hodnot zobrazíte klávesou F12)."_s.arg(typ),
                 f(u"Typ"_s));
    const QString zpusobDan = s(u"ZpusobDanOdepisovani"_s);
    const QString zpusobUc = s(u"ZpusobUcOdepisovani"_s);
    if (Runs(f(u"OdpisovaSkupina"_s), field) && !(zpusobUc == u"N"_s && zpusobDan == u"N"_s) &&
        s(u"OdpisovaSkupina"_s).isEmpty())
        list.Add(u"Nezadaná odpisová skupina"_s, f(u"OdpisovaSkupina"_s));
    // InstallAssetCardChecks puts no typed-value check on this field, so the message comes with
    // the check of the whole card. That also catches a type changed to D after the percentage was
    // entered.
    if (Runs(f(u"OdecetZCenyProc"_s), field) && typ == u"D"_s && f(u"OdecetZCenyProc"_s)->AsFloat() > 0)
        list.Add(u"Odpočet od základu daně při pořízení nelze využít drobného dlouhodobého majetku."_s,
                 f(u"OdecetZCenyProc"_s));
    if (Runs(f(u"ZpusobDanOdepisovani"_s), field) && zpusobDan != u"R"_s && zpusobDan != u"Z"_s && zpusobDan != u"N"_s)
        list.Add(
            u"Chybný nebo nezadaný způsob daňového odepisování %1 (seznam možných hodnot zobrazíte klávesou "
            u"F12)."_s.arg(zpusobDan),
            f(u"ZpusobDanOdepisovani"_s));
    if (Runs(f(u"ZpusobUcOdepisovani"_s), field) && !zpusobUc.isEmpty() && zpusobUc != u"R"_s && zpusobUc != u"Z"_s &&
        zpusobUc != u"D"_s)
        list.Add(u"Chybný nebo způsob účetního odepisování %1 (seznam možných hodnot zobrazíte klávesou F12)."_s.arg(
                     zpusobUc),
                 f(u"ZpusobUcOdepisovani"_s));
    if (IsPU()) {
        for (const QString& name : AccountFields()) {
            TField* account = f(name);
            const QString ucet = account->AsString();
            // Tested before the chart is queried, so a typed account costs one lookup and a whole
            // card at most six. An empty account is accepted.
            if (!Runs(account, field) || ucet.isEmpty())
                continue;
            const std::optional<int> pocetAU = ChartPocetAU(SharedDb(), ucet);
            if (!pocetAU)
                list.Add(
                    u"Účet MD %1 není v účtovém rozvrhu. Opravte účet nebo jej doplňte do účtového "
                    u"rozvrhu."_s.arg(ucet),
                    account);
            else if (*pocetAU != 0)
                list.Add(
                    u"Použitý syntetický účet %1 bez analytiky. U účtů, které mají v účtovém rozvrhu "
                    u"analytické účty, použijte analytický účet."_s.arg(ucet),
                    account);
        }
    }
    return list.Count() > before;
}

bool TdmJ::CheckMajetekWarnings(data::TCheckList& list, TField* field)
{
    // Warnings concern the card as a whole, so a single typed value brings none.
    if (field || !IsFirmaOpen())
        return false;
    const int before = list.Count();
    TDataSet& ds = taMajetek;
    const auto f = [&ds](const QString& name) { return ds.FieldByName(name); };
    int count = 0;
    ledger::CheckRequiredField(f(u"DatumPorizeni"_s), list, count, true);
    ledger::CheckRequiredField(f(u"DatumZarazeni"_s), list, count, true);
    // Relies on the stored count of tax rows, not on a query, so it is as current as the card's
    // last recount.
    if (f(u"Typ"_s)->AsString() == u"D"_s && f(u"PocRecDanOdpisy"_s)->AsInteger() > 0)
        list.Add(kDrobnyMajetekDanOdpisy, f(u"InvCislo"_s));
    // The difference is rounded before the comparison so that the noise of floating-point
    // subtraction does not count. Prices 1000.50 and 1000.00 give the warning, while a difference
    // of 0.0001 rounds to 0 and does not.
    if (IsPU() &&
        std::abs(RoundEx(-2, f(u"DanovaVstupniCena"_s)->AsFloat() - f(u"UcetniVstupniCena"_s)->AsFloat())) >= 0.01)
        list.Add(u"Rozdílná daňová a účetní vstupní cena majetku. Zkontrolujte daňovou a účetní vstupní cenu."_s,
                 f(u"DanovaVstupniCena"_s));
    return list.Count() > before;
}

bool TdmJ::CheckMajetek(data::TCheckList& errors, data::TCheckList& warnings, TField* field)
{
    // Both checks run before the results are joined; joining the calls directly with || would skip
    // the warnings whenever there is an error, and the user would see half of the list.
    const bool anyError = CheckMajetekErrors(errors, field);
    const bool anyWarning = CheckMajetekWarnings(warnings, field);
    return anyError || anyWarning;
}

bool TdmJ::CheckTechZhodErrors(data::TCheckList& list, TField* field)
{
    const int before = list.Count();
    int count = 0;
    if (!field)
        ledger::CheckRequiredField(taTechZhod.FieldByName(u"Datum"_s), list, count, false);
    return list.Count() > before;
}

// One body serves both kinds of depreciation, and isTax picks the table, the wording and the extra
// check of small assets.
bool TdmJ::CheckOdpisyErrors(bool isTax, data::TCheckList& list, TField* field)
{
    const int before = list.Count();
    TFTable& t = isTax ? taDanOdpisy : taUcOdpisy;
    TField* datum = t.FieldByName(u"Datum"_s);
    int count = 0;
    if (!field)
        ledger::CheckRequiredField(datum, list, count, false);
    // Taken from the card taMajetek stands on, so the card must be the master of the row being
    // checked. With no card or no date the value is invalid and the comparison below is left out.
    const QDate zarazeni =
        taMajetek.Active() && !taMajetek.IsEmpty() ? taMajetek.FieldByName(u"DatumZarazeni"_s)->AsDate() : QDate();
    // The day of putting into use is itself allowed: for an asset in use from 10 March, a row of 9
    // March is refused and one of 10 March passes.
    if (Runs(datum, field) && !datum->IsNull() && zarazeni.isValid() && datum->AsDate() < zarazeni)
        list.Add(isTax ? u"Datum daňového odpisu menší než datum zařazení. Zadejte datum odpisu stejné nebo větší "
                         u"než datum zařazení."_s
                       : u"Datum účetního odpisu menší než datum zařazení. Zadejte datum odpisu stejné nebo větší "
                         u"než datum zařazení."_s,
                 datum);
    // Refuses a tax row on a small asset when the whole row is checked. The message is tied to
    // Datum, although the cause lies in the card's type.
    if (isTax && !field && IsFirmaOpen() && taMajetek.Active() && !taMajetek.IsEmpty() &&
        taMajetek.FieldByName(u"Typ"_s)->AsString() == u"D"_s)
        list.Add(kDrobnyMajetekDanOdpisy, datum);
    return list.Count() > before;
}

bool TdmJ::CheckDanOdpisyErrors(data::TCheckList& list, TField* field) { return CheckOdpisyErrors(true, list, field); }

bool TdmJ::CheckUcOdpisyErrors(data::TCheckList& list, TField* field) { return CheckOdpisyErrors(false, list, field); }

// --- the protocol: a typed value, a post -------------------------------------------------------------

void TdmJ::ValidateTypedValue(TField& field, const TDetailCheck& check)
{
    // Values set outside an edit are not checked, and neither is a cleared field, so that the user
    // can empty it and go on. Required fields are asked for at the post.
    if (!Editing(*field.DataSet()) || field.AsString().isEmpty())
        return;
    // Passing the field limits the check to the items of that field, so that an unfinished card
    // does not complain about its other values.
    data::TCheckList errors;
    (this->*check)(errors, &field);
    if (!errors.IsEmpty()) {
        data::ShowDiscrepancyList(kMajetekCaption, errors.Lines);
        // The user has already seen the list, so the change is given up by Abort and not by an
        // exception with a second message.
        dataset::Abort();
    }
}

void TdmJ::ShowBeforePost(const data::TCheckList& errors, const data::TCheckList& warnings)
{
    // Without the window (batch work, imports) the lists are filled and the
    // post goes on; while the card is stored for its totals nothing is shown.
    if (!data::MasterSumUpdateIdle() || !AssetWindowExists(TAssetWindow::Majetek))
        return;
    // The window shows both lists and its answer decides: true stops the post.
    if (AssetWindowHooks()->ShowDiscrepancies(TAssetWindow::Majetek, kMajetekCaption, errors, warnings))
        dataset::Abort();
}

// --- the classification register ----------------------------------------------------------------

TRefusal TdmJ::KlasifikaceDeleteRefusal(const QString& klasifikace)
{
    // An empty classification would match the rows that have none, so it is let through before the
    // search.
    if (klasifikace.isEmpty() || !IsFirmaOpen())
        return {};
    db::Database& db = SharedDb();
    // The search ends at the first table that uses the classification, and the message names that
    // one alone, even when others use it too.
    for (const TFTable* user : {&taMajetek, &taDrobMaj, &taLeasing}) {
        db::SqlBuilder q;
        q.raw(u"select count(*) from "_s).ident(db.requireTable(user->TableName()));
        q.where(db::SqlBuilder::equals({u"Klasifikace"_s}, {klasifikace}));
        if (db.scalar(q).toInt() == 0)
            continue;
        // A table without a display label is named by its table name, so that the message still
        // says where to look.
        QString label = data::TdmAbs::TableDisplayLabel(user->TableName());
        if (label.isEmpty())
            label = user->TableName();
        return TRefusal(kRefusalKlasifikaceUsed,
                        u"Nelze smazat položku, protože existují záznamy v souboru %1"_s.arg(label));
    }
    return {};
}

// --- calculated fields ---------------------------------------------------------------------------

void TdmJ::CalcMajetekFields(TDataSet& ds)
{
    const auto num = [&ds](const QString& name) { return ds.FieldByName(name)->AsFloat(); };
    const auto text = [&ds](const QString& name) { return ds.FieldByName(name)->AsString(); };
    const auto set = [&ds](const QString& name, const QVariant& value) { ds.FieldByName(name)->SetValue(value); };
    // The one total of improvements raises both the tax and the accounting price. The raised
    // prices are worked out first, because the percentages and the remaining prices below are all
    // derived from them.
    const double techZhodnoceni = num(u"TechZhodnoceni"_s);
    const double danovaZvysena = CalcDanovaVstupniCenaZvysena(num(u"DanovaVstupniCena"_s), techZhodnoceni);
    const double ucetniZvysena = CalcUcetniVstupniCenaZvysena(num(u"UcetniVstupniCena"_s), techZhodnoceni);
    const double danoveProc = CalcDanoveOdepsanoProcent(num(u"DanoveOdepsano"_s), danovaZvysena);
    const double ucetneProc = CalcUcetneOdepsanoProcent(num(u"UcetneOdepsano"_s), ucetniZvysena);
    set(u"caDanovaVstupniCenaZvysena"_s, danovaZvysena);
    set(u"caUcetniVstupniCenaZvysena"_s, ucetniZvysena);
    set(u"caDanoveOdepsanoProcent"_s, danoveProc);
    set(u"caUcetneOdepsanoProcent"_s, ucetneProc);
    set(u"caDanovaZustatkovaCena"_s, CalcDanovaZustatkovaCena(danovaZvysena, num(u"DanoveOdepsano"_s)));
    set(u"caUcetniZustatkovaCena"_s, CalcUcetniZustatkovaCena(ucetniZvysena, num(u"UcetneOdepsano"_s)));
    set(u"caDanovaZustatkovaCenaProcent"_s, CalcDanovaZustatkovaCenaProcent(danoveProc));
    set(u"caUcetniZustatkovaCenaProcent"_s, CalcUcetniZustatkovaCenaProcent(ucetneProc));
    const QString typNazev = CalcTypNazev(text(u"Typ"_s));
    set(u"caTypNazev"_s, typNazev);
    set(u"caTypNazevProForm"_s, u" "_s + typNazev + u" "_s);
    set(u"caZpusobDanOdepisovaniNazev"_s, CalcZpusobDanOdepisovaniNazev(text(u"ZpusobDanOdepisovani"_s)));
    set(u"caZpusobUcOdepisovaniNazev"_s, CalcZpusobUcOdepisovaniNazev(text(u"ZpusobUcOdepisovani"_s)));
    // An invalid date is stored as null, and the same local value goes on into the name of the
    // depreciation group and its key.
    const QDate aktDatum = CalcAktDatumProOdpSazby(ds.FieldByName(u"RokOdepisovani"_s)->AsInteger(),
                                                   ds.FieldByName(u"DatumZarazeni"_s)->AsDate());
    set(u"caAktDatumProOdpSazby"_s, aktDatum.isValid() ? QVariant(aktDatum) : QVariant());
    // A register's name, remembered under Key while a TCalcNamesScope lives.
    const auto name = [this](const QString& key, const auto& lookUp) -> QString {
        // Without a scope every call looks the name up afresh. Within one, the first answer for a
        // key is kept, an empty one included, so a register changed meanwhile shows its old name
        // until the scope ends.
        if (!m_calcNames)
            return lookUp();
        const auto found = m_calcNames->constFind(key);
        if (found != m_calcNames->constEnd())
            return found.value();
        return m_calcNames->insert(key, lookUp()).value();
    };
    const QString skupina = text(u"OdpisovaSkupina"_s);
    const int zvyseni = ds.FieldByName(u"ZvyseniSazProc"_s)->AsInteger();
    // The purchase date enters the key below just as set or not set, so cards that differ in a
    // valid date share one name. If CalcOdpisovaSkupinaNazev comes to depend on the date itself,
    // the date must go into the key. The separators keep group 1 with increase 12 apart from group
    // 11 with increase 2.
    const QDate porizeni = ds.FieldByName(u"DatumPorizeni"_s)->AsDate();
    set(u"caOdpisovaSkupinaNazev"_s,
        name(u"S\x1f"_s + skupina + u'\x1f' + QString::number(zvyseni) + u'\x1f' +
                 (porizeni.isValid() ? u"1"_s : u"0"_s) + u'\x1f' + aktDatum.toString(Qt::ISODate),
             [&] { return CalcOdpisovaSkupinaNazev(skupina, zvyseni, porizeni, aktDatum); }));
    // The fields above come from the card and the group's own calculation; the names below need
    // the company's registers. The letter at the start of each key keeps equal codes of different
    // registers apart.
    if (!IsFirmaOpen())
        return;
    const QString firma = text(u"Firma"_s);
    set(u"caFirmaNazev"_s, firma.isEmpty() ? QString() : name(u"F\x1f"_s + firma, [&] {
            return m_ledger.LookupAdresyNazevInformativni(firma);
        }));
    const QString klasifikace = text(u"Klasifikace"_s);
    set(u"caKlasifikaceNazev"_s, klasifikace.isEmpty() ? QString() : name(u"K\x1f"_s + klasifikace, [&] {
            return GetMajKlasifikaceNazev(SharedDb(), klasifikace);
        }));
    const QString pracoviste = text(u"Pracoviste"_s);
    set(u"caPracovisteNazev"_s, pracoviste.isEmpty() ? QString() : name(u"P\x1f"_s + pracoviste, [&] {
            return payroll::GetPracovisteNazev(SharedDb(), pracoviste);
        }));
}

// A nested scope starts with an empty store of its own and remembers the outer one. As the module
// points into this object, it must stay in place for its whole life, and scopes have to end in the
// reverse order of their beginning.
TdmJ::TCalcNamesScope::TCalcNamesScope(TdmJ& module) : m_module(module), m_outer(module.m_calcNames)
{
    m_module.m_calcNames = &m_names;
}

// Puts back the outer store, or null for the outermost scope, which turns the remembering off
// again.
TdmJ::TCalcNamesScope::~TCalcNamesScope() { m_module.m_calcNames = m_outer; }

void TdmJ::CalcOdpisyFields(TDataSet& ds)
{
    // Stays 0 when there is no current card, so the rate is still calculated, with a zero price.
    double cena = 0;
    if (taMajetek.Active() && !taMajetek.IsEmpty())
        cena = CalcDanovaVstupniCenaZvysena(taMajetek.FieldByName(u"DanovaVstupniCena"_s)->AsFloat(),
                                            taMajetek.FieldByName(u"TechZhodnoceni"_s)->AsFloat());
    ds.FieldByName(u"caSazba"_s)->SetValue(CalcOdpisySazbaOdpisu(ds.FieldByName(u"Castka"_s)->AsFloat(), cena));
}

// --- installing them -------------------------------------------------------------------------------

void TdmJ::InstallAssetCardChecks()
{
    struct TCalc {
        const char* name;
        TFieldType type;
        int size;
    };
    // CalcMajetekFields finds these fields by name, so the two lists must agree. The size applies
    // to the text fields and is 0 for the others.
    const TCalc calcs[] = {
        {"caDanovaVstupniCenaZvysena", TFieldType::ftFloat, 0},
        {"caUcetniVstupniCenaZvysena", TFieldType::ftFloat, 0},
        {"caDanoveOdepsanoProcent", TFieldType::ftFloat, 0},
        {"caUcetneOdepsanoProcent", TFieldType::ftFloat, 0},
        {"caDanovaZustatkovaCena", TFieldType::ftFloat, 0},
        {"caUcetniZustatkovaCena", TFieldType::ftFloat, 0},
        {"caDanovaZustatkovaCenaProcent", TFieldType::ftFloat, 0},
        {"caUcetniZustatkovaCenaProcent", TFieldType::ftFloat, 0},
        {"caTypNazev", TFieldType::ftString, 35},
        {"caTypNazevProForm", TFieldType::ftString, 35},
        {"caZpusobDanOdepisovaniNazev", TFieldType::ftString, 25},
        {"caZpusobUcOdepisovaniNazev", TFieldType::ftString, 25},
        {"caAktDatumProOdpSazby", TFieldType::ftDate, 0},
        {"caOdpisovaSkupinaNazev", TFieldType::ftString, 20},
        {"caFirmaNazev", TFieldType::ftString, 40},
        {"caKlasifikaceNazev", TFieldType::ftString, 70},
        {"caPracovisteNazev", TFieldType::ftString, 20},
    };
    for (const TCalc& c : calcs) {
        TField* added = taMajetek.AddCalcField(QString::fromLatin1(c.name), c.type, c.size);
        if (c.type == TFieldType::ftFloat)
            added->SetDisplayFormat(u"#0.00"_s);
    }
    data::Rules(taMajetek).On(data::TRecordEvent::CalcFields, [this](TDataSet& ds) { CalcMajetekFields(ds); });
    for (TFTable* odpisy : {&taDanOdpisy, &taUcOdpisy}) {
        odpisy->AddCalcField(u"caSazba"_s, TFieldType::ftFloat)->SetDisplayFormat(u"#0.00"_s);
        data::Rules(*odpisy).On(data::TRecordEvent::CalcFields, [this](TDataSet& ds) { CalcOdpisyFields(ds); });
    }

    // Formats and handlers are set on the field objects after each open, so that they hold for the
    // fields the open table has.
    data::Rules(taMajetek).On(data::TRecordEvent::AfterOpen, [this](TDataSet& ds) {
        for (const QString& name :
             {u"CenaPorizovaci"_s, u"TechZhodnoceni"_s, u"DanovaVstupniCena"_s, u"OdecetZCenyProc"_s,
              u"DanoveOdepsano"_s, u"UcetniVstupniCena"_s, u"UcetneOdepsano"_s})
            ds.FieldByName(name)->SetDisplayFormat(u"#0.00"_s);
        QStringList checked{u"InvCislo"_s, u"Typ"_s, u"ZpusobDanOdepisovani"_s, u"ZpusobUcOdepisovani"_s};
        checked << AccountFields();
        for (const QString& name : checked)
            ds.FieldByName(name)->OnValidate = [this](TField& field) {
                ValidateTypedValue(field, &TdmJ::CheckMajetekErrors);
            };
        // The account fields a kind fills are among those given a typed-value check just above.
        AttachDruhCascades(ds, CardDruhCascades());
    });
    // The check lists are shown before the save's unit begins.
    data::Rules(taMajetek).Before(data::TSaveOp::Post, [this](TDataSet&) {
        // The null field asks for the whole card, including the required fields and the warnings
        // that typing alone does not bring up.
        data::TCheckList errors, warnings;
        CheckMajetek(errors, warnings, nullptr);
        ShowBeforePost(errors, warnings);
    });

    const auto detailOpened = [this](TDataSet& ds, TDetailCheck check) {
        ds.FieldByName(u"Datum"_s)->OnValidate = [this, check](TField& field) { ValidateTypedValue(field, check); };
    };
    // The helper is captured by value because the rule runs after this method has returned and its
    // locals are gone.
    data::Rules(taDanOdpisy).On(data::TRecordEvent::AfterOpen, [detailOpened](TDataSet& ds) {
        detailOpened(ds, &TdmJ::CheckDanOdpisyErrors);
    });
    data::Rules(taUcOdpisy).On(data::TRecordEvent::AfterOpen, [detailOpened](TDataSet& ds) {
        detailOpened(ds, &TdmJ::CheckUcOdpisyErrors);
    });
    // Builds the handler for a detail table from its check. The warnings stay empty, as the
    // details have errors alone, but ShowBeforePost takes both lists.
    const auto detailBeforePost = [this](TDetailCheck check) {
        return [this, check](TDataSet&) {
            data::TCheckList errors, warnings;
            (this->*check)(errors, nullptr);
            ShowBeforePost(errors, warnings);
        };
    };
    // Improvements are checked at the post alone, because CheckTechZhodErrors has no item for a
    // single typed field.
    data::Rules(taTechZhod).Before(data::TSaveOp::Post, detailBeforePost(&TdmJ::CheckTechZhodErrors));
    // The search for users runs inside the delete's own unit of work, before the row goes, and a
    // refusal is raised as an exception so that the delete does not continue.
    data::Rules(taKlasifikace).InUnit(data::TUnitStep::BeforeDelete, [this](TDataSet& ds) {
        const TRefusal refusal = KlasifikaceDeleteRefusal(ds.FieldByName(u"Klasifikace"_s)->AsString());
        refusal.RaiseIfRefused();
    });
    data::Rules(taDanOdpisy).Before(data::TSaveOp::Post, detailBeforePost(&TdmJ::CheckDanOdpisyErrors));
    data::Rules(taUcOdpisy).Before(data::TSaveOp::Post, detailBeforePost(&TdmJ::CheckUcOdpisyErrors));
}

}  // namespace pelorn::assets
