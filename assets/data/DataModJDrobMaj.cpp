// The rules of the small assets (JDROBMAJ): defaults, the accounts a kind of
// entry brings, the checks with their messages, the checks of a typed value
// and before a post, and the calculated fields. A small asset has no detail
// rows: its whole life is one row. The helpers of the account checks and of
// a family's discrepancy dialog serve the leased assets too.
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

#include <optional>

namespace pelorn::assets {

using dataset::TDataSet;
using dataset::TField;
using dataset::TFieldType;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kDrobMajCaption = u"Drobný majetek"_s;

// The six posting accounts of a small asset, in the order they are checked.
const QStringList& DrobMajAccountFields()
{
    static const QStringList fields{u"UcetMDZarazeni"_s, u"UcetDalZarazeni"_s, u"UcetMDOdpisu"_s,
                                    u"UcetDalOdpisu"_s,  u"UcetMDVyrazeni"_s,  u"UcetDalVyrazeni"_s};
    return fields;
}

bool RunsFor(const TField* item, const TField* under) { return !under || item == under; }

// PocetAU of the account in the chart; nothing when the chart has no such account.
std::optional<int> PocetAUOf(db::Database& db, const QString& ucet)
{
    db::SqlBuilder q;
    q.raw(u"select "_s).ident(u"PocetAU"_s).raw(u" from "_s).ident(db.requireTable(u"LROZVRH.DB"_s));
    q.where(db::SqlBuilder::equals({u"Ucet"_s}, {ucet}));
    db::Statement st = db.prepare(q);
    if (!st.next())
        return std::nullopt;
    return st.value(0).toInt();
}

}  // namespace

// --- shared by the families ------------------------------------------------------------------

void TdmJ::CheckPostingAccounts(data::TCheckList& list, TDataSet& ds, const QStringList& fields, TField* field)
{
    if (!IsPU())
        return;
    for (const QString& name : fields) {
        TField* account = ds.FieldByName(name);
        const QString ucet = account->AsString();
        if (!RunsFor(account, field) || ucet.isEmpty())
            continue;
        const std::optional<int> pocetAU = PocetAUOf(SharedDb(), ucet);
        if (!pocetAU)
            list.Add(
                u"Účet MD %1 není v účtovém rozvrhu. Opravte účet nebo jej doplňte do účtového rozvrhu."_s.arg(ucet),
                account);
        else if (*pocetAU != 0)
            list.Add(
                u"Použitý syntetický účet %1 bez analytiky. U účtů, které mají v účtovém rozvrhu analytické "
                u"účty, použijte analytický účet."_s.arg(ucet),
                account);
    }
}

void TdmJ::ShowFamilyBeforePost(TAssetWindow window, const QString& caption, const data::TCheckList& errors,
                                const data::TCheckList& warnings)
{
    // Without the window (batch work, imports) the lists are filled and the
    // post goes on; while a master is stored for its totals nothing is shown.
    if (!data::MasterSumUpdateIdle() || !AssetWindowExists(window))
        return;
    if (AssetWindowHooks()->ShowDiscrepancies(window, caption, errors, warnings))
        dataset::Abort();
}

void TdmJ::ValidateFamilyValue(TField& field, const QString& caption, const TDetailCheck& check)
{
    if (!dataset::IsEditOrInsert(field.DataSet()->State()) || field.AsString().isEmpty())
        return;
    data::TCheckList errors;
    (this->*check)(errors, &field);
    if (!errors.IsEmpty()) {
        data::ShowDiscrepancyList(caption, errors.Lines);
        dataset::Abort();
    }
}

// --- small assets ----------------------------------------------------------------------------

QVariant TdmJ::GetDrobMajDefaultValue(TField* field) const
{
    if (!field)
        return {};
    const TDataSet& ds = *field->DataSet();
    const auto value = [&ds](const QString& name) { return ds.FieldByName(name)->Value(); };
    const QString name = field->FieldName();
    if (name == u"Typ"_s)
        return u"H"_s;
    if (name == u"DatumPorizeni"_s)
        return QDate::currentDate();
    if (name == u"DatumZarazeni"_s)
        return value(u"DatumPorizeni"_s);
    if (name == u"DatumUctOdpisu"_s)
        return value(u"DatumZarazeni"_s);
    if (name == u"Mnozstvi"_s)
        return 1.0;
    if (name == u"CastkaOdpisu"_s) {
        const double celkem =
            CalcDrobMajCelkovaCena(ds.FieldByName(u"JednCena"_s)->AsFloat(), ds.FieldByName(u"Mnozstvi"_s)->AsFloat());
        // An amount of the row: rounded to hundredths as every stored amount.
        return RoundEx(-2, ParamValue(u"OdpisDrobMajPriZarazeni"_s).toDouble() * celkem / 100.0);
    }
    return field->Value();
}

bool TdmJ::CheckDrobMajErrors(data::TCheckList& list, TField* field)
{
    if (!IsFirmaOpen())
        return false;
    const int before = list.Count();
    TDataSet& ds = taDrobMaj;
    int count = 0;
    if (!field)
        ledger::CheckRequiredField(ds.FieldByName(u"InvCislo"_s), list, count, false);
    TField* typField = ds.FieldByName(u"Typ"_s);
    const QString typ = typField->AsString();
    if (RunsFor(typField, field) && typ != u"H"_s && typ != u"N"_s)
        list.Add(u"Chybný nebo nezadaný typ majetku %1 (seznam možných hodnot zobrazíte klávesou F12)."_s.arg(typ),
                 typField);
    CheckPostingAccounts(list, ds, DrobMajAccountFields(), field);
    return list.Count() > before;
}

bool TdmJ::CheckDrobMajWarnings(data::TCheckList& list, TField* field)
{
    if (field || !IsFirmaOpen())
        return false;
    const int before = list.Count();
    int count = 0;
    ledger::CheckRequiredField(taDrobMaj.FieldByName(u"DatumZarazeni"_s), list, count, true);
    ledger::CheckRequiredField(taDrobMaj.FieldByName(u"DatumPorizeni"_s), list, count, true);
    return list.Count() > before;
}

bool TdmJ::CheckDrobMaj(data::TCheckList& errors, data::TCheckList& warnings, TField* field)
{
    const bool anyError = CheckDrobMajErrors(errors, field);
    const bool anyWarning = CheckDrobMajWarnings(warnings, field);
    return anyError || anyWarning;
}

void TdmJ::CalcDrobMajFields(TDataSet& ds)
{
    const auto text = [&ds](const QString& name) { return ds.FieldByName(name)->AsString(); };
    const auto set = [&ds](const QString& name, const QVariant& value) { ds.FieldByName(name)->SetValue(value); };
    const double celkem =
        CalcDrobMajCelkovaCena(ds.FieldByName(u"JednCena"_s)->AsFloat(), ds.FieldByName(u"Mnozstvi"_s)->AsFloat());
    set(u"caCelkovaCena"_s, celkem);
    set(u"caZustatkovaCena"_s, CalcDrobMajZustatkovaCena(ds.FieldByName(u"DatumVyrazeni"_s)->AsDate(),
                                                         ds.FieldByName(u"DatumUctOdpisu"_s)->AsDate(), celkem,
                                                         ds.FieldByName(u"CastkaOdpisu"_s)->AsFloat()));
    set(u"caTypNazev"_s, CalcTypNazev(text(u"Typ"_s)));
    if (!IsFirmaOpen())
        return;
    const QString firma = text(u"Firma"_s);
    set(u"caFirmaNazev"_s, firma.isEmpty() ? QString() : m_ledger.LookupAdresyNazevInformativni(firma));
    const QString klasifikace = text(u"Klasifikace"_s);
    set(u"caKlasifikaceNazev"_s, klasifikace.isEmpty() ? QString() : GetMajKlasifikaceNazev(SharedDb(), klasifikace));
    const QString pracoviste = text(u"Pracoviste"_s);
    set(u"caPracovisteNazev"_s, pracoviste.isEmpty() ? QString() : payroll::GetPracovisteNazev(SharedDb(), pracoviste));
    const QString pracovnik = text(u"Pracovnik"_s);
    set(u"caPracovnikNazev"_s, pracovnik.isEmpty() ? QString() : payroll::GetZamestFullName(SharedDb(), pracovnik));
}

void TdmJ::InstallDrobMajRules()
{
    struct TCalc {
        const char* name;
        TFieldType type;
        int size;
    };
    const TCalc calcs[] = {
        {"caCelkovaCena", TFieldType::ftFloat, 0},        {"caZustatkovaCena", TFieldType::ftFloat, 0},
        {"caTypNazev", TFieldType::ftString, 25},         {"caFirmaNazev", TFieldType::ftString, 40},
        {"caKlasifikaceNazev", TFieldType::ftString, 70}, {"caPracovisteNazev", TFieldType::ftString, 20},
        {"caPracovnikNazev", TFieldType::ftString, 30},
    };
    for (const TCalc& c : calcs) {
        TField* added = taDrobMaj.AddCalcField(QString::fromLatin1(c.name), c.type, c.size);
        if (c.type == TFieldType::ftFloat)
            added->SetDisplayFormat(u"#0.00"_s);
    }
    data::Rules(taDrobMaj).On(data::TRecordEvent::CalcFields, [this](TDataSet& ds) { CalcDrobMajFields(ds); });
    data::Rules(taDrobMaj).On(data::TRecordEvent::AfterOpen, [this](TDataSet& ds) {
        for (const QString& name : {u"JednCena"_s, u"CastkaOdpisu"_s})
            ds.FieldByName(name)->SetDisplayFormat(u"#0.00"_s);
        QStringList checked{u"Typ"_s};
        checked << DrobMajAccountFields();
        for (const QString& name : checked)
            ds.FieldByName(name)->OnValidate = [this](TField& f) {
                ValidateFamilyValue(f, kDrobMajCaption, &TdmJ::CheckDrobMajErrors);
            };
        AttachDruhCascades(ds, CardDruhCascades());
    });
    data::Rules(taDrobMaj)
        .Before(data::TSaveOp::Post,
                [this](TDataSet&) {
                    data::TCheckList errors, warnings;
                    CheckDrobMaj(errors, warnings, nullptr);
                    ShowFamilyBeforePost(TAssetWindow::DrobMaj, kDrobMajCaption, errors, warnings);
                })
        .InUnit(data::TUnitStep::BeforeDelete, [](TDataSet& ds) { DeleteLongNote(ds); });
}

}  // namespace pelorn::assets
