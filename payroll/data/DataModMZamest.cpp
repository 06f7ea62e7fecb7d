// The life of an employee record: the defaults of a new employee, the data
// a personal number takes over from the address book, the calculated names
// and figures, the offer of the usual items after a new employee is saved,
// and the delete of an employee with every detail row in one unit. The
// employee's detail tables take their keys and a new child claims the
// relief; the leave years and recurring deductions show their figures.
#include "payroll/data/DataModM.h"

#include "data/DRules.h"
#include "data/DataModLsys.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/QGGenUtils.h"
#include "ledger/data/DataModL.h"
#include "payroll/data/QMLookups.h"
#include "payroll/data/QMReaders.h"
#include "platform/dataset/SaveUnit.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

namespace pelorn::payroll {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;
using dataset::TFieldType;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

// Hooks handlers onto the employee table and its detail tables, so that most of the work here runs
// when a dataset opens, changes a field, calculates a row, saves or deletes.
// InstallZamestRecordRules registers them; the other methods are what those handlers call. A
// changed personal number goes through ZamestPracChange to EmployeeValuesOfPartner and comes back
// as field values. m_newEmployeePending is raised by a new record and lowered by a cancel or the
// first commit, which is how the commit handler knows whom to offer the usual items. A delete
// passes two wage checks, one before the question and one inside the unit, before
// DeleteEmployeeDetails removes the rows.
const QString kRefusalZamestHasWages = u"PayrollZamestHasWages"_s;

namespace {

const QString kZamestCaption = u"Zaměstnanci"_s;
const QString kDeleteCaption = u"Smazání pracovníka"_s;
const QString kHasWagesText = u"Pracovníka lze smazat až po zrušení všech jeho měsíčních mezd"_s;

// The address-book fields an employee takes over from the partner whose
// code is the personal number, in the order they are set: the postal code
// names its town before the address book's town is copied over it.
const char16_t* const kAdresaFields[] = {u"Titul", u"KrestniJmeno", u"Prijmeni", u"ZaPrijmenim", u"Telefon",
                                         u"Mobil", u"Email",        u"BaUcet",   u"KodBanky",    u"SpecSym",
                                         u"Ulice", u"PSC",          u"Misto"};

void SetText(TDataSet& ds, const QString& name, const QString& value) { ds.FieldByName(name)->SetValue(value); }

// The name of a register row, looked up only for a code given. The names
// are shown only: a register that cannot be read shows none, and the
// record's checks refuse its save.
QString NameOf(const QString& code, const std::function<QString(const QString&)>& lookup)
{
    // A code of spaces alone counts as none, but the lookup gets the code untrimmed, as it is
    // stored.
    if (code.trimmed().isEmpty())
        return {};
    try {
        return lookup(code);
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

// Reads one address-book row and returns its columns paired with the employee fields of the same
// names, in the order of kAdresaFields. The list is empty both for an empty number and for a
// number that is no partner's code, so the caller then changes nothing. The caller must keep the
// order when it sets the values, because the town has to come after the postal code.
std::vector<std::pair<QString, QVariant>> TdmM::EmployeeValuesOfPartner(const QString& prac)
{
    std::vector<std::pair<QString, QVariant>> values;
    if (prac.isEmpty())
        return values;
    db::Database& company = SharedDb();
    QStringList names;
    for (const char16_t* name : kAdresaFields)
        names << QString::fromUtf16(name);
    SqlBuilder q;
    q.raw(u"select "_s).identList(names).raw(u" from "_s).ident(company.requireTable(u"LADRESY.DB"_s));
    q.where(SqlBuilder::equals({u"Firma"_s}, {prac}));
    db::Statement st = company.prepare(q);
    if (!st.next())
        return values;
    // Column i of the result is names[i], since the select was built from the same list. A null
    // column stays in the list as an empty QVariant, so the partner's missing value is carried
    // over too, instead of leaving the employee's old one.
    for (int i = 0; i < names.size(); ++i)
        values.emplace_back(names.at(i), st.isNull(i) ? QVariant() : QVariant(st.text(i)));
    return values;
}

// Runs as the OnChange of the personal number. When a partner has the number as its code, the
// values found replace whatever the employee's fields held, including text already typed;
// otherwise the fields stay as they are.
void TdmM::ZamestPracChange(TField& field)
{
    // Set before the null test, so clearing the number counts as a change as well.
    m_pracChanged = true;
    if (field.IsNull())
        return;
    // The postal code's rule names the town first; the address book's
    // town then wins.
    TDataSet& ds = *field.DataSet();
    for (const auto& [name, value] : EmployeeValuesOfPartner(field.AsString()))
        ds.FieldByName(name)->SetValue(value);
}

// Removes the employee's rows from the detail tables by SQL on the company database, then has the
// open tables read again once the outermost transaction is committed. It does not look for wages
// itself: the caller must have checked that there are none.
void TdmM::DeleteEmployeeDetails(const QString& prac)
{
    db::Database& company = SharedDb();
    // Inside a save, the company database joins the running unit, so these deletes stand or fall
    // with the employee's own row. Without a current unit only the transaction below holds them
    // together.
    if (dataset::TSaveUnit* unit = dataset::TSaveUnit::Current())
        unit->Join(company);
    auto tx = company.begin();
    // These are the same nine detail tables that PayrollAgendas lists beside taZamest. A detail
    // table added to the module belongs in both places, or its rows would outlive their employee.
    for (TFTable* t : {&taZa2Deti, &taZa2Dovol, &taZa2RocVz, &taZa2OpSr, &taZa2Prijm, &taZa2OpSloz, &taZa2OpNezdC,
                       &taZa2Nesch, &taZa2ArMz}) {
        // The rows go by a statement and not through the datasets, so a table that is open still
        // shows them until it is refreshed below.
        company.exec(SqlBuilder::remove(company.requireTable(t->TableName()), SqlBuilder::equals({u"Prac"_s}, {prac})));
    }
    tx.commit();
    for (TFTable* t : EmployeeDetailTables()) {
        TFTable* shown = t;
        // The refresh waits for the outermost commit because the surrounding unit may still be
        // rolled back. The state is tested when the callback runs, not when it is registered: a
        // table closed meanwhile, or one with a record being edited or inserted, is left alone.
        company.runAfterOutermostCommit([shown] {
            if (shown->Active() && shown->State() == TDataSetState::dsBrowse)
                shown->Refresh();
        });
    }
}

// Registers the calculated fields and the record rules of the employee tables. The change handlers
// of single fields are attached in AfterOpen rules, so a table already open when this runs gets
// them only at its next opening.
void TdmM::InstallZamestRecordRules()
{
    // Each field added here is filled by the CalcFields rule below, which finds it by its name, so
    // a name changed in one place must be changed in the other.
    for (const auto& [name, type, size] : {std::tuple{u"CaCeleJmeno"_s, TFieldType::ftString, 35},
                                           std::tuple{u"CaNazevStavu"_s, TFieldType::ftString, 20},
                                           std::tuple{u"CaNazevPojist"_s, TFieldType::ftString, 30},
                                           std::tuple{u"CaNazevFunkce"_s, TFieldType::ftString, 20},
                                           std::tuple{u"CaNazevPracoviste"_s, TFieldType::ftString, 20},
                                           std::tuple{u"CaNazevVzdelani"_s, TFieldType::ftString, 20},
                                           std::tuple{u"CaNazevOdvodu"_s, TFieldType::ftString, 30},
                                           std::tuple{u"CaUvazHodDen"_s, TFieldType::ftFloat, 0},
                                           std::tuple{u"CaNazevPracPravVz"_s, TFieldType::ftString, 40},
                                           std::tuple{u"CaDuchodDruhNazev"_s, TFieldType::ftString, 30},
                                           std::tuple{u"CaZPSNazev"_s, TFieldType::ftString, 40},
                                           std::tuple{u"CaMinZamNazev"_s, TFieldType::ftString, 30}})
        taZamest.AddCalcField(name, type, size);
    taZa2Dovol.AddCalcField(u"CaCelkemVybr"_s, TFieldType::ftFloat);
    taZa2Dovol.AddCalcField(u"CaZbyva"_s, TFieldType::ftFloat);
    taZa2OpSr.AddCalcField(u"CaNazevFirmy"_s, TFieldType::ftString, 30);

    data::Rules(taZamest).On(data::TRecordEvent::CalcFields, [this](TDataSet& ds) {
        db::Database& c = SharedDb();
        const auto text = [&ds](const char16_t* name) { return ds.FieldByName(QString::fromUtf16(name))->AsString(); };
        SetText(ds, u"CaCeleJmeno"_s,
                FormatPersonName(text(u"Titul"), text(u"KrestniJmeno"), text(u"Prijmeni"), QString(),
                                 text(u"ZaPrijmenim")));
        SetText(ds, u"CaNazevPojist"_s,
                NameOf(text(u"Pojistovna"), [&c](const QString& v) { return GetPojistovnaNazev(c, v); }));
        SetText(ds, u"CaNazevStavu"_s,
                NameOf(text(u"RodinnyStav"), [&c](const QString& v) { return GetStavNazev(c, v); }));
        SetText(ds, u"CaNazevFunkce"_s,
                NameOf(text(u"Funkce"), [&c](const QString& v) { return GetFunkceNazev(c, v); }));
        SetText(ds, u"CaNazevPracoviste"_s,
                NameOf(text(u"Pracoviste"), [&c](const QString& v) { return GetPracovisteNazev(c, v); }));
        SetText(ds, u"CaNazevVzdelani"_s,
                NameOf(text(u"Vzdelani"), [&c](const QString& v) { return GetVzdelaniNazev(c, v); }));
        SetText(ds, u"CaNazevOdvodu"_s,
                NameOf(text(u"Odvod"), [&c](const QString& v) { return GetOdvodyNazev(c, v); }));
        const double dnu = ds.FieldByName(u"TydUvazDnu"_s)->AsFloat();
        // The hours of a working day are the weekly hours divided by the weekly days: 40 hours
        // over 5 days give 8. With no days entered the result is 0, which avoids a division by
        // zero.
        ds.FieldByName(u"CaUvazHodDen"_s)->SetValue(dnu > 0 ? ds.FieldByName(u"TydUvazHod"_s)->AsFloat() / dnu : 0.0);
        // These three texts are made from the code alone, without the database, so they do not
        // pass through NameOf.
        SetText(ds, u"CaNazevPracPravVz"_s, PracPravVzText(text(u"PracPravVztah")));
        SetText(ds, u"CaDuchodDruhNazev"_s, DuchodDruhText(text(u"DuchodDruh")));
        SetText(ds, u"CaZPSNazev"_s, ZtpText(text(u"ZPS")));
        SetText(ds, u"CaMinZamNazev"_s, NameOf(text(u"MinZamestnavatel"), [this](const QString& v) {
                    return m_ledger.LookupAdresyField(v, u"Nazev"_s);
                }));
    });
    data::Rules(taZamest).On(data::TRecordEvent::NewRecord, [this](TDataSet& ds) {
        m_newEmployeePending = true;
        // A new record has no earlier personal number; without this the number of the employee
        // edited last would remain here.
        m_oldPrac.clear();
        for (const auto& [name, value] :
             {std::pair{u"Prohlaseni"_s, QVariant(true)}, std::pair{u"Vyrazen"_s, QVariant(false)},
              std::pair{u"PrehlOSSZ"_s, QVariant(false)}, std::pair{u"Vyber"_s, QVariant(u"F"_s)},
              std::pair{u"Zamestnanec"_s, QVariant(true)}, std::pair{u"MzdaNaUcet"_s, QVariant(false)}})
            ds.FieldByName(name)->SetValueQuietly(value);
    });
    data::Rules(taZamest).On(data::TRecordEvent::BeforeEdit, [this](TDataSet& ds) {
        // Each edit starts with the number unchanged, and m_oldPrac keeps it as it stood before
        // the user could alter it.
        m_pracChanged = false;
        m_oldPrac = ds.FieldByName(u"Prac"_s)->AsString();
    });
    // An abandoned new record must take its flag with it. Otherwise the next save of an existing
    // employee would be taken for the first save of a new one and bring up the offer.
    data::Rules(taZamest).On(data::TRecordEvent::BeforeCancel, [this](TDataSet&) { m_newEmployeePending = false; });
    data::Rules(taZamest).On(data::TRecordEvent::AfterOpen, [this](TDataSet& ds) {
        // FindField gives null for a missing column, so the table still opens when it has no
        // personal number field; only the takeover from the address book is then absent.
        if (TField* prac = ds.FindField(u"Prac"_s))
            prac->OnChange = [this](TField& field) { ZamestPracChange(field); };
    });
    // The offer of the usual items comes once the new employee is stored,
    // and makes them in a unit of its own.
    data::Rules(taZamest).AfterCommit(data::TSaveOp::Post, [this](TDataSet& ds) {
        m_pracChanged = false;
        // This rule also runs after the save of an edited employee, and the flag tells the two
        // apart.
        if (!m_newEmployeePending)
            return;
        // Lowered before the question and the making of the items, so neither a further save
        // meanwhile nor a failure in CreateZamestDefaults can bring the offer up a second time.
        m_newEmployeePending = false;
        // The number and the declaration are copied out before the box opens, so the items are
        // made for the employee just stored even if the dataset moves on in the meantime.
        const QString prac = ds.FieldByName(u"Prac"_s)->AsString();
        const bool prohlaseni = ds.FieldByName(u"Prohlaseni"_s)->AsBoolean();
        const QString name = FormatPersonName(
            ds.FieldByName(u"Titul"_s)->AsString(), ds.FieldByName(u"KrestniJmeno"_s)->AsString(),
            ds.FieldByName(u"Prijmeni"_s)->AsString(), QString(), ds.FieldByName(u"ZaPrijmenim"_s)->AsString());
        // The tax-free amounts are mentioned only for an employee with the declaration. The same
        // flag goes on to CreateZamestDefaults, so question and result must be kept in step.
        const QString question =
            prohlaseni
                ? u"Vytvořit pracovníkovi %1 obvyklé složky mzdy, opakované srážky ze mzdy, nezdanitelné "
                  "částky a dovolenou"_s.arg(name)
                : u"Vytvořit pracovníkovi %1 obvyklé složky mzdy, opakované srážky ze mzdy a dovolenou"_s.arg(name);
        // The second button is the default, so pressing Enter by habit declines the offer.
        if (MsgBoxQuestion(kZamestCaption, question, MB_YESNO | MB_DEFBUTTON2) == IDYES)
            CreateZamestDefaults(prac, prohlaseni);
    });
    // An employee with wages is never deleted; the question comes before
    // anything is locked.
    data::Rules(taZamest).Before(data::TSaveOp::Delete, [this](TDataSet& ds) {
        // The wages are checked first, so the user is not asked to confirm a delete that would be
        // refused anyway.
        if (ZamestHasMzdy(SharedDb(), ds.FieldByName(u"Prac"_s)->AsString())) {
            MsgBoxInfo(kDeleteCaption, kHasWagesText);
            dataset::Abort();
        }
        if (MsgBoxQuestion(kDeleteCaption,
                           u"Chcete opravdu zrušit pracovníka %1 v personalistice"_s.arg(
                               ds.FieldByName(u"Prijmeni"_s)->AsString()),
                           MB_YESNO | MB_DEFBUTTON2) != IDYES)
            dataset::Abort();
    });
    // The detail rows go with the employee in the delete's unit; a wage
    // another station stored meanwhile refuses the delete.
    data::Rules(taZamest).InUnit(data::TUnitStep::BeforeDelete, [this](TDataSet& ds) {
        const QString prac = ds.FieldByName(u"Prac"_s)->AsString();
        // Must stand before DeleteEmployeeDetails, so that a refusal finds the detail rows
        // untouched. It is raised with the text of the earlier box instead of being shown here,
        // since a box inside the unit would hold it open until the user answered.
        if (ZamestHasMzdy(SharedDb(), prac))
            dataset::TRefusal(kRefusalZamestHasWages, kHasWagesText).Raise();
        DeleteEmployeeDetails(prac);
    });

    // The keys of the keyed employee tables.
    const auto takeKey = [](TDataSet& ds) {
        TField* klic = ds.FieldByName(u"Klic"_s);
        // Only an empty or zero key is replaced, so the rule can run both at the new record and
        // again before the post: a row that got its key at the start keeps it. The cast below
        // requires that the rule be installed on TFTable datasets only.
        if (klic->IsNull() || klic->AsInteger() == 0)
            klic->SetValue(data::dmLsys->KeyGenNext(static_cast<TFTable&>(ds).TableName()));
    };
    for (TFTable* t : {&taZa2OpSloz, &taZa2OpNezdC, &taZa2Nesch, &taZa2ArMz})
        data::Rules(*t).On(data::TRecordEvent::NewRecord, takeKey);
    // taZa2OpSr is in this list but not in the one above, so its new row has no key until it is
    // posted. For the other four this step catches rows that reach the post without one.
    for (TFTable* t : {&taZa2OpSloz, &taZa2OpNezdC, &taZa2Nesch, &taZa2ArMz, &taZa2OpSr})
        data::Rules(*t).InUnit(data::TUnitStep::BeforePost, takeKey);

    data::Rules(taZa2Deti).On(data::TRecordEvent::NewRecord,
                              [](TDataSet& ds) { ds.FieldByName(u"UplatnitNezdC"_s)->SetValueQuietly(true); });
    data::Rules(taZa2Dovol).On(data::TRecordEvent::CalcFields, [](TDataSet& ds) {
        // Leave paid out counts as used. With an entitlement of 20, 3 days from last year, 10
        // taken and 2 paid out, the total used is 12 and 20 + 3 - 12 = 11 remain. The remainder is
        // not limited at zero, so an overdrawn year shows a negative figure.
        const double vybrano = ds.FieldByName(u"Vybrana"_s)->AsFloat() + ds.FieldByName(u"Proplacena"_s)->AsFloat();
        ds.FieldByName(u"CaCelkemVybr"_s)->SetValue(vybrano);
        ds.FieldByName(u"CaZbyva"_s)
            ->SetValue(ds.FieldByName(u"Narok"_s)->AsFloat() + ds.FieldByName(u"ZMinRoku"_s)->AsFloat() - vybrano);
    });
    data::Rules(taZa2OpSr).On(data::TRecordEvent::CalcFields, [this](TDataSet& ds) {
        SetText(ds, u"CaNazevFirmy"_s, NameOf(ds.FieldByName(u"Firma"_s)->AsString(), [this](const QString& v) {
                    return m_ledger.LookupAdresyField(v, u"Nazev"_s);
                }));
    });
    // A recurring component takes the kind, type and name of its component
    // type; an absence of the history takes the type.
    data::Rules(taZa2OpSloz).On(data::TRecordEvent::AfterOpen, [this](TDataSet& ds) {
        if (TField* skladba = ds.FindField(u"Skladba"_s))
            skladba->OnChange = [this](TField& field) {
                TDataSet& row = *field.DataSet();
                // The values are copied only while the row is being edited or inserted; a change
                // signalled in another state must not write into the row.
                if (row.State() != TDataSetState::dsEdit && row.State() != TDataSetState::dsInsert)
                    return;
                const QVariant found =
                    LookupWithDefault(SharedDb(), taSkladby.TableName(), u"Skladba"_s, field.AsString(),
                                      u"DruhSkladby;TypSkladby;Nazev"_s, QVariant());
                // A code not found in the component types leaves the kind, type and name as they
                // are.
                if (found.isNull())
                    return;
                const QVariantList values = found.toList();
                // The values come in the order of the field list given to the lookup, so the
                // positions 0, 1 and 2 here depend on that string.
                row.FieldByName(u"DruhSkladby"_s)->SetValue(values.value(0));
                row.FieldByName(u"TypSkladby"_s)->SetValue(values.value(1));
                row.FieldByName(u"Nazev"_s)->SetValue(values.value(2));
            };
    });
    data::Rules(taZa2Nesch).On(data::TRecordEvent::AfterOpen, [this](TDataSet& ds) {
        if (TField* skladba = ds.FindField(u"Skladba"_s))
            skladba->OnChange = [this](TField& field) {
                TField* typ = field.DataSet()->FieldByName(u"TypSkladby"_s);
                // The row's present type is handed over as the fallback, so a code without a type
                // of its own does not blank it.
                typ->SetValue(GetSkladbaTypOr(SharedDb(), field.AsString(), typ->AsString()));
            };
    });
}

}  // namespace pelorn::payroll
