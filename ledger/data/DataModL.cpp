/*
 * Keeps the ledger's register tables of the open company and answers questions about its settings,
 * periods and VAT lock. The constructor sets up tables and calculated fields, attaches their rules
 * and only then runs Create; OpenTables later opens the data, makes sure the LFIRMA settings row
 * exists and loads the processed period from it. Most answers are read from that row through
 * FirmaValue, where a missing value becomes false, 0, an empty text or no date. The methods that
 * change the settings go through PostFirma, and each committed save of the row loads the processed
 * period again. The first module created also serves the whole program through dmL.
 */
#include "ledger/data/DataModL.h"

#include "data/DRules.h"
#include "data/DataModG.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QGNotify.h"
#include "data/QboAccessRights.h"
#include "foundation/FRounding.h"
#include "foundation/QGGenUtils.h"
#include "ledger/data/QLAgendas.h"
#include "ledger/data/QaLUtils.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Transaction.h"

#include <cmath>

namespace pelorn::ledger {

using dataset::TDataSet;
using dataset::TField;
using dataset::TFieldType;
using dataset::TTable;
using namespace Qt::Literals::StringLiterals;

// The first module constructed, or null. It does not own the module: the constructor sets it and
// the destructor of that same module clears it.
TdmL* dmL = nullptr;

namespace {

// Stored dates at or before the zero date of older data mean "no date".
const QDate kZeroDate(1899, 12, 30);

// Turns a stored value into a date or an invalid QDate, which the period checks read as "no
// bound". 30.12.1899 gives no date, 31.12.1899 is kept.
QDate BoundDate(const QVariant& value)
{
    if (value.isNull())
        return {};
    const QDate date = value.toDate();
    if (!date.isValid() || date <= kZeroDate)
        return {};
    return date;
}

// The home-banking formats of own bank accounts with their descriptions.
struct TFormatHB {
    // The code is compared with the FormatHB field; the text is only for display. Both are decoded
    // as UTF-8.
    const char* code;
    const char* text;
};
// The order of these rows is the order of the pick list, and FillFieldCodeList returns a row's
// position as the selected index.
const TFormatHB kFormatsHB[] = {
    {"ABO", "formát ABO (eBanka: eKomunikátor, ČSOB: Homebanking 24)"},
    {"ABOOL", "formát ABO (ČS: OfficeLine, KB: KB DATA, UB: I-Banka)"},
    {"MBEST", "formát MBEST (KB: M-BEST, BEST KB, Moje banka)"},
    {"GEMINI", "formát GEMINI (komunikační programy Gemini)"},
    {"MCC", "formát MCC (HVB Bank: HomeCash, Commerzbank AG, ČSOB: MultiCash)"},
    {"CITIBANK", "formát banky CITIBANK"},
    {"XML CSOB", "formát XML/ABO ČSOB (ČSOB: BusinessBanking)"},
    {"TXT CSOB", "formát TXT/ABO ČSOB (ČSOB: BusinessBanking)"},
    {"XML GE-MB", "formát XML/ABO GE Money"},
};

QString UserNameForStamp() { return data::CurrentUser ? data::CurrentUser->UserName() : QString(); }

}  // namespace

TdmL::TdmL()
{
    SetUpComponents();
    AttachHandlers();
    // The registers' rules hold for every writer, with or without a window;
    // Create checks that nothing replaced them.
    InstallRegisterRules();
    Create();
    // After Create(): the multiplexer keeps the protocol's handlers as the
    // previous ones and puts them back when it ends.
    m_sloupceNotify = std::make_unique<data::TNotifyEvents>(dsSloupce);
    // With no company open yet, the captions start with the wording of a single-entry firm that is
    // not a household.
    SetFirmaKind(QString());
    if (!dmL) {
        dmL = this;
        // The VAT rounding of every module follows the open company's row.
        data::SetFirmaVatFlagsProvider([]() {
            // The provider goes through dmL on each call instead of holding this module, so
            // without a module it answers with the default flags. With the settings table closed,
            // FirmaBool makes both flags false.
            data::TFirmaVatFlags flags;
            if (dmL) {
                flags.DPHSlovensko = dmL->FirmaBool(u"DPHSlovensko"_s);
                flags.ZaokDPHNahoru = dmL->FirmaBool(u"ZaokDPHNahoru"_s);
            }
            return flags;
        });
    }
}

TdmL::~TdmL()
{
    // A further module, created while dmL was already set, must leave the registration of the
    // first one alone.
    if (dmL == this) {
        dmL = nullptr;
        data::SetFirmaVatFlagsProvider({});
    }
    CloseData();
    // Ended here, while dsSloupce still exists, because ending it puts the previous handlers back
    // on that source.
    m_sloupceNotify.reset();
}

void TdmL::SetUpComponents()
{
    struct Def {
        TFTable* table;
        dataset::TDataSource* source;
        const char* component;
        const char* tableName;
        data::TModuleDb part;
    };
    // One row ties a table to its source, component name, file and database. All are in the shared
    // part except taAgendy, which is local to the station.
    const Def defs[] = {
        {&taFirma, &dsFirma, "taFirma", "LFIRMA.DB", data::TModuleDb::Shared},
        {&taFirmaUct, &dsFirmaUct, "taFirmaUct", "LFIRMAUC.DB", data::TModuleDb::Shared},
        {&taAdresy, &dsAdresy, "taAdresy", "LADRESY.DB", data::TModuleDb::Shared},
        {&taAdrUct, &dsAdrUct, "taAdrUct", "LADRUCT.DB", data::TModuleDb::Shared},
        {&taAdrAdr, &dsAdrAdr, "taAdrAdr", "LADRADR.DB", data::TModuleDb::Shared},
        {&taAdrOs, &dsAdrOs, "taAdrOs", "LADROS.DB", data::TModuleDb::Shared},
        {&taAlgoritmy, &dsAlgoritmy, "taAlgoritmy", "LALGORIT.DB", data::TModuleDb::Shared},
        {&taDoklRady, &dsDoklRady, "taDoklRady", "LDOKLADY.DB", data::TModuleDb::Shared},
        {&taDruhy, &dsDruhy, "taDruhy", "LDRUHY.DB", data::TModuleDb::Shared},
        {&taMeny, &dsMeny, "taMeny", "LMENY.DB", data::TModuleDb::Shared},
        {&taMenyKurzy, &dsMenyKurzy, "taMenyKurzy", "LMENYKURZY.DB", data::TModuleDb::Shared},
        {&taRozvrh, &dsRozvrh, "taRozvrh", "LROZVRH.DB", data::TModuleDb::Shared},
        {&taSDph, &dsSDph, "taSDph", "LSDPH.DB", data::TModuleDb::Shared},
        {&taSkZazPv, &dsSkZazPv, "taSkZazPv", "LSKZAZPV.DB", data::TModuleDb::Shared},
        {&taSloupce, &dsSloupce, "taSloupce", "LSLOUPCE.DB", data::TModuleDb::Shared},
        {&taStred, &dsStred, "taStred", "LSTRED.DB", data::TModuleDb::Shared},
        {&taTexty, &dsTexty, "taTexty", "LTEXTY.DB", data::TModuleDb::Shared},
        {&taTridy, &dsTridy, "taTridy", "LTRIDY.DB", data::TModuleDb::Shared},
        {&taVykony, &dsVykony, "taVykony", "LVYKONY.DB", data::TModuleDb::Shared},
        {&taZakazky, &dsZakazky, "taZakazky", "LZAKAZKY.DB", data::TModuleDb::Shared},
        {&taAgendy, &dsAgendy, "taAgendy", "LAGENDY.DB", data::TModuleDb::Local},
    };
    // A table added to the list above is named, bound and registered here, but OpenTables has its
    // own list and needs it too.
    for (const Def& d : defs) {
        d.table->SetName(QString::fromUtf8(d.component));
        d.table->SetTableName(QString::fromUtf8(d.tableName));
        d.source->SetDataSet(d.table);
        RegisterDataSet(d.table, d.part);
        RegisterDataSource(d.source);
    }
    // The detail tables of the address book follow its current partner.
    for (TFTable* detail : {&taAdrUct, &taAdrAdr, &taAdrOs}) {
        detail->SetMasterSource(&dsAdresy);
        detail->SetMasterFields(u"Firma"_s);
    }
    // The exchange rates follow the current currency in the same way, through Mena.
    taMenyKurzy.SetMasterSource(&dsMeny);
    taMenyKurzy.SetMasterFields(u"Mena"_s);
    // Every change of a register needs the rights of its agenda.
    for (const TLAgenda& agenda : LedgerAgendas())
        for (TFTable TdmL::*table : agenda.Tables)
            SetAccessEntity(this->*table, agenda.Def.Entity);
    SetAccessRight(taFirmaUct, data::EntityNastaveniFirmy, data::RightZmenit);
    // The settings row is written by the program, never confirmed.
    taFirma.SetConfirmUsrPost(false);
    taFirma.SetConfirmUsrDelete(false);
    // Rows are neither added nor removed through this table; EnsureFirmaRow appends the single
    // settings row by its own SQL statement.
    taFirma.SetExMode(pelorn::emNoInsert | pelorn::emNoDelete);

    taDoklRady.AddCalcField(u"CaDoklad"_s, TFieldType::ftString, 16);
    taAdresy.AddCalcField(u"CaCelyNazev"_s, TFieldType::ftString, 120);
    taAdresy.AddCalcField(u"CaCeleJmeno"_s, TFieldType::ftString, 60);
    taSDph.AddCalcField(u"CaNazevPlneni"_s, TFieldType::ftString, 20);
    AddRozvrhCalcFields(taRozvrh);
}

void TdmL::AttachHandlers()
{
    data::Rules(taDoklRady).On(data::TRecordEvent::CalcFields, [](TDataSet& ds) {
        // The next document number as shown to the user: Rada "FV" and PristiCislo "12" give
        // "FV12".
        ds.FieldByName(u"CaDoklad"_s)
            ->SetValue(ds.FieldByName(u"Rada"_s)->AsString() + ds.FieldByName(u"PristiCislo"_s)->AsString());
    });
    data::Rules(taAdresy).On(data::TRecordEvent::CalcFields, [](TDataSet& ds) {
        const auto text = [&ds](const QString& name) { return ds.FieldByName(name)->AsString(); };
        const QString person = FormatPersonName(text(u"Titul"_s), text(u"KrestniJmeno"_s), text(u"Prijmeni"_s), {},
                                                text(u"ZaPrijmenim"_s));
        // Trimmed before the test, so a name made only of blanks also counts as missing and the
        // person's name takes its place.
        const QString nazev = text(u"Nazev"_s).trimmed();
        // The partner's full name: the firm's name, or the person's name for
        // a partner without one.
        ds.FieldByName(u"CaCelyNazev"_s)->SetValue(nazev.isEmpty() ? person : nazev);
        ds.FieldByName(u"CaCeleJmeno"_s)->SetValue(person);
    });
    data::Rules(taSDph).On(data::TRecordEvent::CalcFields, [](TDataSet& ds) {
        ds.FieldByName(u"CaNazevPlneni"_s)
            ->SetValue(NazevPlneni(ds.FieldByName(u"Plneni"_s)->AsString(), ds.FieldByName(u"EU"_s)->AsBoolean(),
                                   ds.FieldByName(u"Zahranicni"_s)->AsBoolean()));
    });
    data::Rules(taRozvrh).On(data::TRecordEvent::CalcFields, [](TDataSet& ds) { CalcRozvrhFields(ds); });
    // The company's first own bank account is proposed as the main one: the
    // invoices, payment orders and reports take their bank data from the
    // main account, and a company with accounts but none marked main would
    // leave them all empty. The mark stays the user's to change before the
    // save.
    data::Rules(taFirmaUct).On(data::TRecordEvent::NewRecord, [](TDataSet& ds) {
        // The rule is attached to taFirmaUct alone, which is a table, so the cast holds; the
        // handler needs the table's database and name.
        auto* table = static_cast<TTable*>(&ds);
        db::Database* database = table->Database();
        db::SqlBuilder stored;
        stored.raw(u"select count(*) from "_s).ident(database->requireTable(table->TableName()));
        // The new row is not stored yet and is not counted: the first account sees 0 and is
        // marked, a later one sees 1 or more and is not. The count covers the whole table,
        // whatever the dataset shows.
        ds.FieldByName(u"Hlavni"_s)->SetValue(database->scalar(stored).toLongLong() == 0);
    });
    // At most one own bank account is the main one: saving a main account
    // takes the mark from the others in the same unit of work.
    data::Rules(taFirmaUct).InUnit(data::TUnitStep::BeforePost, [](TDataSet& ds) {
        // Saving an account without the mark changes no other row, so it is possible to have no
        // main account at all.
        if (!ds.FieldByName(u"Hlavni"_s)->AsBoolean())
            return;
        auto* table = static_cast<TTable*>(&ds);
        db::Database* database = table->Database();
        const QString stored = database->requireTable(table->TableName());
        db::SqlBuilder others;
        others.ident(u"Hlavni"_s).raw(u" = "_s).value(true);
        // NazevUctu tells the account being saved from the others, which keeps its own mark out of
        // the update.
        others.raw(u" and "_s).ident(u"NazevUctu"_s).raw(u" <> "_s).value(ds.FieldByName(u"NazevUctu"_s)->AsString());
        database->exec(db::SqlBuilder::update(stored, {u"Hlavni"_s}, {false}, others));
    });
    // A saved settings row may have moved the processed period.
    data::Rules(taFirma).AfterCommit(data::TSaveOp::Post, [this](TDataSet&) { LoadZpracovavaneObdobi(); });
}

// Adds exactly the fields that CalcRozvrhFields fills. It takes any dataset, so another one with
// the chart's columns can use the pair; a field added or dropped in one must follow in the other.
void TdmL::AddRozvrhCalcFields(TDataSet& dataSet)
{
    dataSet.AddCalcField(u"CaZustatek"_s, TFieldType::ftFloat);
    dataSet.AddCalcField(u"CaZustatekMD"_s, TFieldType::ftFloat);
    dataSet.AddCalcField(u"CaZustatekD"_s, TFieldType::ftFloat);
    dataSet.AddCalcField(u"CaSign"_s, TFieldType::ftInteger);
    dataSet.AddCalcField(u"CaTrida"_s, TFieldType::ftString, 1);
    dataSet.AddCalcField(u"CaPrevStr"_s, TFieldType::ftString, 1);
    dataSet.AddCalcField(u"CaTyp"_s, TFieldType::ftString, 1);
    dataSet.AddCalcField(u"CaPS"_s, TFieldType::ftFloat);
    dataSet.AddCalcField(u"CaObrat"_s, TFieldType::ftFloat);
    dataSet.AddCalcField(u"CaNazevTypu"_s, TFieldType::ftString, 30);
    dataSet.AddCalcField(u"CaLzeUctovat"_s, TFieldType::ftBoolean);
}

// Works out the balances of an account from its opening amounts (PSMD, PSD) and turnovers
// (ObratMD, ObratD). For type "R" with PSMD 100, ObratMD 50, PSD 0 and ObratD 200, the sides are
// 150 and 200, so the type becomes "P" and the sign -1. CaPS is then -100, CaObrat 150 and
// CaZustatek 50, with CaPrevStr "D".
void TdmL::CalcRozvrhFields(TDataSet& ds)
{
    const double psmd = ds.FieldByName(u"PSMD"_s)->AsFloat();
    const double psd = ds.FieldByName(u"PSD"_s)->AsFloat();
    const double obratMD = ds.FieldByName(u"ObratMD"_s)->AsFloat();
    const double obratD = ds.FieldByName(u"ObratD"_s)->AsFloat();
    const double zustatekMD = psmd + obratMD;
    const double zustatekD = psd + obratD;
    // A result account ("R") counts as an asset or a liability by the side
    // its balance lies on; CaTyp is that effective type.
    QString typ = ds.FieldByName(u"TypUctu"_s)->AsString();
    // Both sides are rounded to hundredths first, so tiny floating-point differences cannot turn
    // the type. Equal sides count as "A".
    if (typ == u"R"_s)
        typ = RoundEx(-2, zustatekMD) >= RoundEx(-2, zustatekD) ? u"A"_s : u"P"_s;
    // The sign makes a balance on the usual side positive: "P" and "V" grow on the D side and are
    // negated, any other type is counted as MD less D.
    const int sign = (typ == u"P"_s || typ == u"V"_s) ? -1 : 1;
    const double ps = (psmd - psd) * sign;
    const double obrat = (obratMD - obratD) * sign;
    QString nazevTypu;
    if (typ == u"A"_s)
        nazevTypu = u"Aktiva"_s;
    else if (typ == u"P"_s)
        nazevTypu = u"Pasiva"_s;
    else if (typ == u"N"_s)
        nazevTypu = u"Náklady"_s;
    else if (typ == u"V"_s)
        nazevTypu = u"Výnosy"_s;
    ds.FieldByName(u"CaZustatekMD"_s)->SetValue(zustatekMD);
    ds.FieldByName(u"CaZustatekD"_s)->SetValue(zustatekD);
    ds.FieldByName(u"CaSign"_s)->SetValue(sign);
    ds.FieldByName(u"CaTrida"_s)->SetValue(ds.FieldByName(u"Ucet"_s)->AsString().left(1));
    // Equal sides give "M".
    ds.FieldByName(u"CaPrevStr"_s)->SetValue(zustatekD > zustatekMD ? u"D"_s : u"M"_s);
    ds.FieldByName(u"CaTyp"_s)->SetValue(typ);
    ds.FieldByName(u"CaPS"_s)->SetValue(ps);
    ds.FieldByName(u"CaObrat"_s)->SetValue(obrat);
    // The same as the MD side less the D side, times the sign, since both parts already carry it.
    ds.FieldByName(u"CaZustatek"_s)->SetValue(ps + obrat);
    ds.FieldByName(u"CaNazevTypu"_s)->SetValue(nazevTypu);
    ds.FieldByName(u"CaLzeUctovat"_s)->SetValue(ds.FieldByName(u"PocetAU"_s)->AsInteger() == 0);
}

// --- protocol -------------------------------------------------------------------------

void TdmL::OpenTables()
{
    for (TFTable* t : {&taFirma,    &taFirmaUct, &taAdresy, &taAdrUct,    &taAdrAdr, &taAdrOs,   &taAlgoritmy,
                       &taDoklRady, &taDruhy,    &taMeny,   &taMenyKurzy, &taRozvrh, &taSDph,    &taSkZazPv,
                       &taSloupce,  &taStred,    &taTexty,  &taTridy,     &taVykony, &taZakazky, &taAgendy})
        OpenTable(*t);
    // Needs taFirma open, to refresh it and move to the row, and must come before the period is
    // loaded, which reads that row.
    EnsureFirmaRow();
    LoadZpracovavaneObdobi();
}

void TdmL::CloseData()
{
    for (TDataSet* ds : DataSets()) {
        if (!ds->Active())
            continue;
        // Edits in progress are discarded before the table closes; nothing half-entered is saved
        // by closing a company.
        ds->Cancel();
        ds->Close();
    }
    TdmAbsSL::CloseData();
    // Two empty bounds, so the period of the closed company does not go on restricting dates.
    SetPeriod(QDateTime(), QDateTime());
    m_adresyFields.clear();
    m_adresyFieldsOf = nullptr;
}

void TdmL::FirmaChanged()
{
    TdmAbsSL::FirmaChanged();
    // data::dmG may be null, for instance before the main module exists; the kind is then empty
    // and the captions return to their defaults.
    const bool open = data::dmG && data::dmG->IsFirmaOpen();
    SetFirmaKind(open ? data::dmG->FirmaKind() : QString());
    // With the settings table closed both bounds come back empty, so this also clears an old
    // period.
    LoadZpracovavaneObdobi();
}

void TdmL::SetTableConfirmations(bool confirmPost, bool confirmDelete)
{
    TdmAbsSL::SetTableConfirmations(confirmPost, confirmDelete);
    // The base class has just applied the user's choice to the module's tables; the settings row
    // is exempted again, or the program's own saves would ask for confirmation.
    taFirma.SetConfirmUsrPost(false);
    taFirma.SetConfirmUsrDelete(false);
}

bool TdmL::FillFieldCodeList(TField* field, QStringList& items, int& value)
{
    // compare returns non-zero for different names, so everything but the FormatHB field of the
    // own bank accounts goes to the base class.
    if (!field || field->DataSet() != &taFirmaUct || field->FieldName().compare(u"FormatHB"_s, Qt::CaseInsensitive))
        return TdmAbsSL::FillFieldCodeList(field, items, value);
    items.clear();
    // Stays -1 when the stored code is empty or not in the table, meaning nothing is selected.
    value = -1;
    const int width = field->Size() > 0 ? field->Size() : 10;
    const QString current = field->AsString().trimmed();
    for (const TFormatHB& f : kFormatsHB) {
        const QString code = QString::fromUtf8(f.code);
        if (code == current)
            value = static_cast<int>(items.size());
        // The code is padded to the field's width, so the descriptions line up: at width 10, "ABO"
        // is followed by seven blanks, then " ... " and the text. A code longer than the width is
        // not cut.
        items.append(code.leftJustified(width, u' ') + u" ... "_s + QString::fromUtf8(f.text));
    }
    return true;
}

// An open table without a row does not count; readers and PostFirma need the settings row itself.
bool TdmL::IsFirmaOpen() const { return taFirma.Active() && !taFirma.IsEmpty(); }

// --- captions -------------------------------------------------------------------------------

void TdmL::SetFirmaKind(const QString& typOrganizace)
{
    // Set first, because IsHousehold and IsDoubleEntry below read it.
    m_firmaKind = typOrganizace;
    const bool household = IsHousehold();
    m_cashCaption = household ? u"Hotovost"_s : u"Pokladna"_s;
    m_pzCaption = household ? u"Plánované příjmy a výdaje"_s : u"Pohledávky a závazky"_s;
    m_journalCaption = IsDoubleEntry() ? u"Účetní deník"_s : u"Peněžní deník"_s;
    m_columnsCaption = household ? u"Skupiny příjmů a výdajů"_s : u"Sloupce peněžního deníku"_s;
    m_kindsCaption = household ? u"Druhy příjmů a výdajů"_s : u"Druhy účtování"_s;
    m_subjectGenitive = household ? u"domácnosti"_s : u"firmy"_s;
}

// Double entry: kinds "P", "N", "R" and "V"; "J" and "C" keep single-entry
// books and "H" is a household.
bool TdmL::IsDoubleEntry() const
{
    return m_firmaKind == u"P"_s || m_firmaKind == u"N"_s || m_firmaKind == u"R"_s || m_firmaKind == u"V"_s;
}

bool TdmL::IsHousehold() const { return m_firmaKind == u"H"_s; }

// --- the settings row -------------------------------------------------------------------------

db::Database& TdmL::SharedDb() const
{
    // Gives a reference or throws, so callers need no check of their own for a closed database.
    db::Database* database = dbS();
    if (!database || !database->isOpen())
        throw dataset::EDatabaseError(u"Data účetnictví nejsou otevřena (není otevřena žádná firma)."_s);
    return *database;
}

void TdmL::EnsureFirmaRow()
{
    db::Database& database = SharedDb();
    const QString table = database.requireTable(taFirma.TableName());
    // One statement decides and appends, so two stations opening an empty
    // table at once do not both append a row.
    db::SqlBuilder q;
    // The row is selected only where the table has none: on an empty table one row goes in, on any
    // later call none, and added stays 0.
    q.raw(u"insert into "_s).ident(table).raw(u" ("_s);
    q.identList({u"Mena"_s, u"ImplZpusobUctovani"_s, u"DPHZaokMist"_s, u"Zmeneno"_s, u"UID"_s});
    // DPHZaokMist is a rounding order: -2 rounds VAT to hundredths.
    q.raw(u") select "_s)
        .valueList(
            {u"CZK"_s, u"A"_s, -2, QDateTime::currentDateTime(), data::CurrentUser ? data::CurrentUser->ID() : 0});
    q.raw(u" where not exists (select 1 from "_s).ident(table).raw(u")"_s);
    auto tx = database.begin();
    const auto added = database.exec(q);
    tx.commit();
    // The row was written by SQL behind the open table, which shows it only after a refresh.
    if (added > 0 && taFirma.Active())
        taFirma.Refresh();
    // The Firma… getters read the current row, so the table has to stand on it.
    if (taFirma.Active())
        taFirma.First();
}

QVariant TdmL::FirmaValue(const QString& fieldName) const
{
    // A closed table and an unknown field name both give an invalid QVariant rather than an error,
    // so the getters below can be called at any time, even with no company open.
    if (!taFirma.Active())
        return {};
    TField* field = taFirma.FindField(fieldName);
    if (!field)
        return {};
    return field->Value();
}

bool TdmL::FirmaBool(const QString& fieldName) const
{
    const QVariant v = FirmaValue(fieldName);
    return !v.isNull() && v.toBool();
}

int TdmL::FirmaInt(const QString& fieldName) const
{
    const QVariant v = FirmaValue(fieldName);
    return v.isNull() ? 0 : v.toInt();
}

QString TdmL::FirmaString(const QString& fieldName) const { return FirmaValue(fieldName).toString(); }

QDate TdmL::FirmaDate(const QString& fieldName) const { return BoundDate(FirmaValue(fieldName)); }

void TdmL::LoadZpracovavaneObdobi()
{
    const QDate from = FirmaDate(u"ZpracovavaneObdobiOd"_s);
    const QDate to = FirmaDate(u"ZpracovavaneObdobiDo"_s);
    // A bound that is not set is passed as an invalid QDateTime and leaves that side open.
    SetPeriod(from.isValid() ? from.startOfDay() : QDateTime(), to.isValid() ? to.startOfDay() : QDateTime());
}

// --- periods ------------------------------------------------------------------------------------

bool TdmL::IsDateInZpracovavaneObdobi(const QDate& date) const
{
    // Without a period to check, every date is accepted.
    if (!CheckPeriod())
        return true;
    // Both bounds belong to the period: with 1.1. to 31.3., the date 31.3. passes and 1.4. does
    // not.
    const QDate from = PeriodFrom().date();
    const QDate to = PeriodTo().date();
    if (from.isValid() && date < from)
        return false;
    if (to.isValid() && date > to)
        return false;
    return true;
}

bool TdmL::IsDateFieldInZpracovavaneObdobi(const TField* field) const
{
    if (!field || field->IsNull())
        return true;
    // A record without a date is never outside the period; a stored zero date is treated like Null
    // here.
    const QDate date = BoundDate(field->Value());
    return !date.isValid() || IsDateInZpracovavaneObdobi(date);
}

bool TdmL::IsInSledovaneObdobi(const QDate& date) const
{
    const QDate from = FirmaDate(u"SledovaneObdobiOd"_s);
    const QDate to = FirmaDate(u"SledovaneObdobiDo"_s);
    // With neither bound set everything is in the period; with one bound, only that side is
    // tested.
    if (!from.isValid() && !to.isValid())
        return true;
    if (from.isValid() && date < from)
        return false;
    return !to.isValid() || date <= to;
}

bool TdmL::IsOutsideObdobiDPH(const QDate& date1, const QDate& date2) const
{
    const QDate from = FirmaDate(u"ObdobiDPHOd"_s);
    const QDate to = FirmaDate(u"ObdobiDPHDo"_s);
    // One date outside is enough: for a VAT period 1.1. to 31.3., the dates 15.2. and 2.4. give
    // true. Missing and zero dates are passed over, so two of them give false.
    for (const QDate& d : {BoundDate(date1), BoundDate(date2)}) {
        if (!d.isValid())
            continue;
        if ((from.isValid() && d < from) || (to.isValid() && d > to))
            return true;
    }
    return false;
}

void TdmL::PostFirma(const std::function<void(TDataSet&)>& change)
{
    if (!IsFirmaOpen())
        throw dataset::EDatabaseError(u"Data účetnictví nejsou otevřena (není otevřena žádná firma)."_s);
    // Remembered so that a failure undoes only an edit begun here. If the caller was already
    // editing the row, a successful call posts the caller's changes together with this one.
    const bool started = taFirma.State() == dataset::TDataSetState::dsBrowse;
    if (started)
        taFirma.Edit();
    try {
        change(taFirma);
        taFirma.Post();
    } catch (...) {
        // An edit begun here ends here; the caller's own edit stays.
        if (started && taFirma.State() != dataset::TDataSetState::dsBrowse)
            taFirma.Cancel();
        // Passed on after the clean-up, so the caller learns that nothing was saved.
        throw;
    }
}

// Clears the keys of the texts above and below that point to no row of LMEMO.DB, and returns true
// only if it changed the settings row.
bool TdmL::CheckFirmaTextKeys()
{
    if (!IsFirmaOpen())
        return false;
    db::Database& database = SharedDb();
    const QString memo = database.findTable(u"LMEMO.DB"_s);
    QStringList missing;
    for (const QString& name : {u"TextNadKlic"_s, u"TextPodKlic"_s}) {
        // No key is stored as Null or as 0 (a post fills empty numbers with 0).
        const QVariant key = FirmaValue(name);
        if (key.isNull() || key.toInt() == 0)
            continue;
        // If the memo table is not found at all, every non-zero key counts as pointing nowhere.
        const bool exists =
            !memo.isEmpty() && database.rowCount(memo, db::SqlBuilder::equals({u"Klic"_s}, {key.toInt()})) > 0;
        if (!exists)
            missing.append(name);
    }
    if (missing.isEmpty())
        return false;
    // Both keys are cleared in one save; with nothing missing the row is not touched.
    PostFirma([&missing](TDataSet& ds) {
        for (const QString& name : missing)
            ds.FieldByName(name)->Clear();
    });
    return true;
}

// Stamps the settings row with the current time; like every PostFirma caller, it throws when no
// company is open.
void TdmL::MarkDenikChanged()
{
    PostFirma(
        [](TDataSet& ds) { ds.FieldByName(u"DatumCasZmenyDeniku"_s)->SetAsDateTime(QDateTime::currentDateTime()); });
}

// --- the VAT-period lock ----------------------------------------------------------------------------

bool TdmL::IsObdobiDPHLocked(QString& info) const
{
    const bool locked = FirmaBool(u"ObdobiDPHLocked"_s);
    // The text is filled in both cases: who locked the period and when, or the same for the last
    // unlocking.
    info = FirmaString(locked ? u"ObdobiDPHLockInfo"_s : u"ObdobiDPHUnlockInfo"_s);
    return locked;
}

// Locks the VAT dates from..to by shrinking the open period to what remains beside them. With 1.1.
// to 31.12. open, locking 1.1. to 31.1. leaves 1.2. to 31.12. The checks come first, so any result
// but Done leaves the row as it was.
TObdobiDPHResult TdmL::LockObdobiDPH(const QDate& from, const QDate& to)
{
    if (!IsFirmaOpen())
        return TObdobiDPHResult::NoFirma;
    QString info;
    if (IsObdobiDPHLocked(info))
        return TObdobiDPHResult::AlreadyLocked;
    // A lock needs both bounds, unlike SetObdobiDPH; a single day, with from equal to to, is
    // allowed.
    if (!from.isValid() || !to.isValid() || from > to)
        return TObdobiDPHResult::InvalidPeriod;
    const QDate openFrom = FirmaDate(u"ObdobiDPHOd"_s);
    const QDate openTo = FirmaDate(u"ObdobiDPHDo"_s);
    // What is left of the open period before and after the locked part; a
    // missing bound of the open period is open towards that side.
    const bool hasBefore = !openFrom.isValid() || openFrom < from;
    const bool hasAfter = !openTo.isValid() || openTo > to;
    QDate newFrom, newTo;
    bool takeAfter = hasAfter;
    // A lock in the middle splits the open period, but the row can hold only one range. Locking
    // 1.3. to 31.3. of a common year open from 1.1. to 31.12. leaves 59 days before and 275 after,
    // so 1.4. to 31.12. stays open. Parts of equal length, and a period unbounded on both sides,
    // keep the later part.
    if (hasBefore && hasAfter) {
        // The larger part stays open; an unbounded part is the larger one.
        if (!openTo.isValid())
            takeAfter = true;
        else if (!openFrom.isValid())
            takeAfter = false;
        else
            takeAfter = to.daysTo(openTo) >= openFrom.daysTo(from);
    }
    if (!hasBefore && !hasAfter) {
        // Nothing of the open period is left: today..yesterday, a period no
        // VAT date lies in, stands while the lock does.
        newFrom = QDate::currentDate();
        newTo = newFrom.addDays(-1);
    } else if (takeAfter) {
        newFrom = to.addDays(1);
        newTo = openTo;
    } else {
        newFrom = openFrom;
        newTo = from.addDays(-1);
    }
    const QString lockInfo = UserNameForStamp() + u' ' + QDateTime::currentDateTime().toString(u"d.M.yyyy h:mm:ss"_s);
    PostFirma([&](TDataSet& ds) {
        // The old bounds must be copied before the next two lines overwrite them; UnlockObdobiDPH
        // restores the period from these copies.
        ds.FieldByName(u"ObdobiDPHOdOld"_s)->SetValue(ds.FieldByName(u"ObdobiDPHOd"_s)->Value());
        ds.FieldByName(u"ObdobiDPHDoOld"_s)->SetValue(ds.FieldByName(u"ObdobiDPHDo"_s)->Value());
        ds.FieldByName(u"ObdobiDPHOd"_s)->SetAsDate(newFrom);
        ds.FieldByName(u"ObdobiDPHDo"_s)->SetAsDate(newTo);
        ds.FieldByName(u"ObdobiDPHLocked"_s)->SetAsBoolean(true);
        ds.FieldByName(u"ObdobiDPHLockInfo"_s)->SetAsString(lockInfo);
    });
    return TObdobiDPHResult::Done;
}

TObdobiDPHResult TdmL::SetObdobiDPH(const QDate& from, const QDate& to)
{
    if (!IsFirmaOpen())
        return TObdobiDPHResult::NoFirma;
    QString info;
    if (IsObdobiDPHLocked(info))
        return TObdobiDPHResult::AlreadyLocked;
    // Either bound may be missing, which leaves the period open on that side; only a reversed pair
    // is refused.
    if (from.isValid() && to.isValid() && from > to)
        return TObdobiDPHResult::InvalidPeriod;
    PostFirma([&](TDataSet& ds) {
        ds.FieldByName(u"ObdobiDPHOd"_s)->SetAsDate(from);
        ds.FieldByName(u"ObdobiDPHDo"_s)->SetAsDate(to);
        // The saved copies are set to the same values, so both pairs agree while nothing is
        // locked.
        ds.FieldByName(u"ObdobiDPHOdOld"_s)->SetAsDate(from);
        ds.FieldByName(u"ObdobiDPHDoOld"_s)->SetAsDate(to);
    });
    return TObdobiDPHResult::Done;
}

// Brings back the period as it was before the lock: if 1.1. to 31.12. had been cut to 1.2. to
// 31.12., the whole year is open again. The lock's own text stays in ObdobiDPHLockInfo.
TObdobiDPHResult TdmL::UnlockObdobiDPH()
{
    if (!IsFirmaOpen())
        return TObdobiDPHResult::NoFirma;
    QString info;
    if (!IsObdobiDPHLocked(info))
        return TObdobiDPHResult::NotLocked;
    const QString unlockInfo = UserNameForStamp() + u' ' + QDateTime::currentDateTime().toString(u"d.M.yyyy h:mm:ss"_s);
    PostFirma([&](TDataSet& ds) {
        ds.FieldByName(u"ObdobiDPHOd"_s)->SetValue(ds.FieldByName(u"ObdobiDPHOdOld"_s)->Value());
        ds.FieldByName(u"ObdobiDPHDo"_s)->SetValue(ds.FieldByName(u"ObdobiDPHDoOld"_s)->Value());
        ds.FieldByName(u"ObdobiDPHLocked"_s)->SetAsBoolean(false);
        ds.FieldByName(u"ObdobiDPHUnlockInfo"_s)->SetAsString(unlockInfo);
    });
    return TObdobiDPHResult::Done;
}

// Asks for sole use of the company's database. The caller owns the returned object; null means it
// was not obtained, and errorText then says why.
std::unique_ptr<db::ExclusiveUse> TdmL::LockFirmaExclusively(QString& errorText)
{
    errorText.clear();
    if (!dbS() || !dbS()->isOpen()) {
        errorText = u"Data účetnictví nejsou otevřena (není otevřena žádná firma)."_s;
        return nullptr;
    }
    db::LockOwner owner;
    // Uses the identity under which taFirma's record locks are held; without record locks only the
    // user name is known.
    if (db::RecordLocks* locks = taFirma.RecordLocks())
        owner = locks->owner();
    else
        owner.user = UserNameForStamp();
    try {
        // Only errors of the database engine become a message; any other exception passes through
        // to the caller.
        return std::make_unique<db::ExclusiveUse>(*dbS(), owner);
    } catch (const db::EngineError& e) {
        errorText = e.message();
        return nullptr;
    }
}

// Points taSkZazPv at one of two files: LSKZPV11.DB for v11, otherwise LSKZAZPV.DB. An open table
// is closed before its file name changes and opened again afterwards; a closed one stays closed.
void TdmL::SetSkZazPvTable(bool v11)
{
    const QString name = v11 ? u"LSKZPV11.DB"_s : u"LSKZAZPV.DB"_s;
    // Asking for the file already in use does nothing, so an open table keeps its position.
    if (taSkZazPv.TableName().compare(name, Qt::CaseInsensitive) == 0)
        return;
    const bool wasOpen = taSkZazPv.Active();
    if (wasOpen)
        taSkZazPv.Close();
    taSkZazPv.SetTableName(name);
    if (wasOpen)
        OpenTable(taSkZazPv);
}

}  // namespace pelorn::ledger
