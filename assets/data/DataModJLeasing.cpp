// The rules of the leased assets (JLEASING) and of their payment calendar
// (JSPLKAL) and tax costs (JDANNAKL): defaults, checks, the calculated
// fields, the leased asset held in edit while a row of it changes (the
// engine's record lock), its stored totals recounted in the row's own unit
// of work, its rows deleted with it, the repetition of a calendar row and
// the generation of the yearly tax costs.
#include "assets/data/DataModJ.h"

#include "assets/data/QJCalc.h"
#include "assets/data/QJPlans.h"
#include "assets/data/QJWindowHooks.h"
#include "data/DMasterTotals.h"
#include "data/DRules.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QGRegisters.h"
#include "foundation/FDateUtils.h"
#include "foundation/FRounding.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/QaLUtils.h"
#include "payroll/data/QMLookups.h"
#include "platform/dataset/SaveUnit.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QDateTime>

namespace pelorn::assets {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;
using dataset::TFieldType;
using dataset::TRefusal;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// Also the caption for the checks of the calendar and tax cost rows, which are shown as part of
// the leased asset's window.
const QString kLeasingCaption = u"Leasingový majetek"_s;

// The seven parts of an instalment, in the order the calendar sums them.
const QStringList& SplatkaParts()
{
    // The names are relied on: CalcLeasingCelkoveNajemne knows the VAT parts by their beginning
    // "DPH", and CountLeasingTotals builds its SQL from the list. CalcSplatKalFields names the
    // same seven parts by itself, so a part added here has to be added there as well.
    static const QStringList parts{u"Castka"_s,          u"DPH"_s,          u"CastkaFinCin"_s, u"DPHFinCin"_s,
                                   u"CastkaPojisteni"_s, u"DPHPojisteni"_s, u"CastkaMimoDPH"_s};
    return parts;
}

// The fields a repeated calendar row does not take over: its key and date,
// its posting and transfer markers (a copy is a new instalment, neither
// posted nor transferred) and the stamps.
const QStringList& NotRepeatedFields()
{
    // RepeatSplatKal sets InvCislo, PorCislo and Datum of a copy itself. The other fields listed
    // are simply not carried over from the source row.
    static const QStringList fields{u"InvCislo"_s, u"PorCislo"_s,  u"Datum"_s,    u"DokladPZ"_s,
                                    u"DatumPZ"_s,  u"DokladUct"_s, u"DatumUct"_s, u"DokladUctZaloha"_s,
                                    u"Zmeneno"_s,  u"UID"_s,       u"Vyber"_s};
    return fields;
}

// Only builds the refusal. LockLeasingMaster raises it, while GenerateDanNakl returns it to its
// caller.
TRefusal LockedLeasing(const QString& user)
{
    return TRefusal(TdmJ::kRefusalLeasingLocked,
                    u"Nelze uzamknout nadřízený záznam o majetku. Je blokován uživatelem %1. Záznam můžete editovat "
                    u"až bude nadřízený záznam o majetku uvolněn."_s.arg(user));
}

// The stored totals of one leased asset, read from its rows.
struct TLeasingTotals {
    // The three sums cover all instalments, those with DokladUct filled and those with DokladPZ
    // filled. An instalment with both markers counts in all three. An asset without rows keeps the
    // zeros.
    int PocRecSplatKal = 0, PocRecDanNakl = 0;
    double SplatkyCelkem = 0, ZauctovanoCelkem = 0, PrenesenoDoPZCelkem = 0;
};

// Reads the rows from the database and not from the open datasets, so a filter or a link in a
// window does not change the result. Called inside the row's unit, it already sees the row just
// stored or deleted. With instalments of 1000 carrying a DokladUct and 500 without one,
// SplatkyCelkem is 1500 and ZauctovanoCelkem 1000.
TLeasingTotals CountLeasingTotals(db::Database& db, const QString& invCislo)
{
    TLeasingTotals t;
    const SqlBuilder ofAsset = SqlBuilder::equals({u"InvCislo"_s}, {invCislo});
    QStringList parts;
    // Each part is guarded on its own, because in SQL one null makes the whole addition null. An
    // instalment with Castka 1000 and no DPH would otherwise drop out of the sum instead of
    // counting 1000.
    for (const QString& name : SplatkaParts())
        parts << u"coalesce(%1, 0)"_s.arg(db::quoteIdentifier(name));
    const QString splatka = parts.join(u" + "_s);
    // Appends one more column that sums only the instalments whose marker is neither null nor an
    // empty text. The outer coalesce is for an asset without instalments, where sum() gives null.
    // The order of the calls below decides the column numbers read from the statement.
    const auto filledSum = [&splatka](SqlBuilder& q, const QString& marker) {
        q.raw(u", coalesce(sum(case when "_s).ident(marker).raw(u" is not null and "_s).ident(marker);
        q.raw(u" <> '' then "_s + splatka + u" else 0 end), 0)"_s);
    };
    {
        SqlBuilder q;
        q.raw(u"select count(*), coalesce(sum("_s + splatka + u"), 0)"_s);
        filledSum(q, u"DokladUct"_s);
        filledSum(q, u"DokladPZ"_s);
        q.raw(u" from "_s).ident(db.requireTable(u"JSPLKAL.DB"_s)).where(ofAsset);
        db::Statement st = db.prepare(q);
        if (st.next()) {
            t.PocRecSplatKal = st.integer(0);
            t.SplatkyCelkem = st.real(1);
            t.ZauctovanoCelkem = st.real(2);
            t.PrenesenoDoPZCelkem = st.real(3);
        }
    }
    // The tax costs add only their number of rows to the totals, not their amounts.
    SqlBuilder n;
    n.raw(u"select count(*) from "_s).ident(db.requireTable(u"JDANNAKL.DB"_s)).where(ofAsset);
    t.PocRecDanNakl = db.scalar(n).toInt();
    return t;
}

// Only fills the fields. The leased asset must already be in edit, and the caller posts it, as
// StoreLeasingTotals and GenerateDanNakl do.
void ApplyLeasingTotals(TFTable& leasing, const TLeasingTotals& t)
{
    leasing.FieldByName(u"PocRecSplatKal"_s)->SetAsInteger(t.PocRecSplatKal);
    leasing.FieldByName(u"SplatkyCelkem"_s)->SetAsFloat(t.SplatkyCelkem);
    leasing.FieldByName(u"ZauctovanoCelkem"_s)->SetAsFloat(t.ZauctovanoCelkem);
    leasing.FieldByName(u"PrenesenoDoPZCelkem"_s)->SetAsFloat(t.PrenesenoDoPZCelkem);
    leasing.FieldByName(u"PocRecDanNakl"_s)->SetAsInteger(t.PocRecDanNakl);
}

// The leased asset stored for its totals: its before-post rules stand
// aside and the user's save question is not asked (no dialog inside the
// unit of work).
void PostLeasingQuietly(TFTable& leasing)
{
    // The mark set here is taken off by the destructor of the local object below, so it does not
    // stay on when the post throws.
    data::BeginMasterUpdate();
    struct TEnd {
        ~TEnd() { data::EndMasterUpdate(); }
    } end;
    data::PostWithoutConfirmation(leasing);
}

// A missing date gives an empty text, so a message about a period shows a gap in its place.
QString ShortDate(const QDate& date) { return date.isValid() ? date.toString(u"dd.MM.yyyy"_s) : QString(); }

}  // namespace

// --- defaults -----------------------------------------------------------------------------------

double TdmJ::LeasingVatRate(const QString& sazba, const QDate& datum)
{
    // The result is a rate in percent. A missing abbreviation or date gives 0, and so does a date
    // for which no VAT parameters are found, even with the abbreviation "22".
    if (sazba.isEmpty() || !datum.isValid())
        return 0;
    // Without the general databases there is no register to ask, and "22" is the only abbreviation
    // that gives a rate.
    if (!data::GeneralDatabasesSet())
        return sazba == u"22"_s ? 22 : 0;
    data::TVatParams p;
    if (!data::GetVatParamsAtDate(datum, p))
        return 0;
    // The abbreviations as the posting splits the VAT by them: a register
    // without abbreviations gives the rates as numbers.
    QString basic, reduced, zero;
    // The register's own abbreviations are compared before the fixed "22". If the register of that
    // date uses "22" as an abbreviation, its rate applies. If it uses "21", a row with "22" passes
    // both comparisons and gets 22 from the last one. The zero rate and an unknown abbreviation
    // both end at 0.
    LeasingVatAbbreviations(datum, basic, reduced, zero);
    if (sazba == basic)
        return p.SazbaDPHz;
    if (sazba == reduced)
        return p.SazbaDPHs;
    // The basic rate of the instalments of older data, which keep their
    // abbreviation "22" after the rate changed.
    if (sazba == u"22"_s)
        return 22;
    return 0;
}

// Sums the instalments of one asset over its whole calendar, with or without VAT. The first row in
// the order of PorCislo decides which, and ZpracovatDPH of the later rows is not looked at. With
// Castka 10000 and DPH 2200 in total, the result is 10000 when that row has the flag set and 12200
// when it has not.
double TdmJ::CalcLeasingCelkoveNajemne(db::Database& db, const QString& invCislo)
{
    const QString table = db.requireTable(u"JSPLKAL.DB"_s);
    const SqlBuilder ofAsset = SqlBuilder::equals({u"InvCislo"_s}, {invCislo});
    bool zpracovatDPH = false;
    {
        SqlBuilder q;
        q.raw(u"select "_s).ident(u"ZpracovatDPH"_s).raw(u" from "_s).ident(table).where(ofAsset);
        q.append(SqlBuilder::orderBy({u"PorCislo"_s}, {false}));
        db::Statement st = db.prepare(q);
        if (st.next())
            zpracovatDPH = st.value(0).toBool();
    }
    SqlBuilder q;
    q.raw(u"select "_s);
    QStringList sums;
    // Each part is summed in a column of its own, where sum() passes over nulls, so a null in one
    // part does not affect the others.
    for (const QString& name : SplatkaParts())
        sums << u"sum(%1)"_s.arg(db::quoteIdentifier(name));
    q.raw(sums.join(u", "_s)).raw(u" from "_s).ident(table).where(ofAsset);
    db::Statement st = db.prepare(q);
    if (!st.next())
        return 0;
    double result = 0;
    // Column i belongs to part i of the list. The prefix test finds DPH, DPHFinCin and
    // DPHPojisteni. CastkaMimoDPH begins differently and is always counted.
    for (int i = 0; i < SplatkaParts().size(); ++i) {
        const bool vat = SplatkaParts().at(i).startsWith(u"DPH"_s);
        if (zpracovatDPH && vat)
            continue;
        result += st.real(i);
    }
    return result;
}

// The same sum for the current leased asset, and 0 when the table is closed or empty. It reads the
// stored calendar, so a calendar row still being edited is not in it.
double TdmJ::CalcLeasingCelkoveNajemne() const
{
    if (!taLeasing.Active() || taLeasing.IsEmpty())
        return 0;
    return CalcLeasingCelkoveNajemne(SharedDb(), taLeasing.FieldByName(u"InvCislo"_s)->AsString());
}

// Finds the data set first and the field by its name second. A field without a rule here gets its
// present value back, so the caller can take the result in every case. Only a null field gives an
// empty QVariant.
QVariant TdmJ::GetLeasingDefaultValue(TField* field) const
{
    if (!field)
        return {};
    const TDataSet& ds = *field->DataSet();
    const QString name = field->FieldName();
    if (&ds == &taLeasing) {
        if (name == u"Typ"_s)
            return u"H"_s;
        if (name == u"DatumZarazeni"_s)
            return QDate::currentDate();
        if (name == u"CelkoveNajemne"_s)
            return CalcLeasingCelkoveNajemne();
        return field->Value();
    }
    if (&ds == &taDanNakl) {
        // The same two parameters that GenerateDanNakl uses, so rows entered by hand and generated
        // rows get the same accounts.
        if (name == u"UcetMD"_s)
            return ParamValue(u"UcetMDDanNaklLeasMaj"_s);
        if (name == u"UcetDal"_s)
            return ParamValue(u"UcetDDanNaklLeasMaj"_s);
        return field->Value();
    }
    if (&ds != &taSplatKal)
        return field->Value();
    const auto f = [&ds](const QString& n) { return ds.FieldByName(n); };
    // The number continues within one asset: after a highest PorCislo of 7 comes 8. A row that
    // does not have its InvCislo yet takes that of the current leased asset, as the search would
    // otherwise run for an empty one.
    if (name == u"PorCislo"_s) {
        QString inv = f(u"InvCislo"_s)->AsString();
        if (inv.isEmpty() && taLeasing.Active() && !taLeasing.IsEmpty())
            inv = taLeasing.FieldByName(u"InvCislo"_s)->AsString();
        db::Database& db = SharedDb();
        return ledger::MaxIntFieldWhere(db, u"PorCislo"_s, taSplatKal.TableName(),
                                        SqlBuilder::equals({u"InvCislo"_s}, {inv})) +
               1;
    }
    // Follows whether the open company pays VAT. If the current company is not a TBoFirma, the
    // cast gives null and the default is false.
    if (name == u"ZpracovatDPH"_s) {
        if (!IsFirmaOpen())
            return field->Value();
        const auto* firma = dynamic_cast<const data::TBoFirma*>(data::CurrentFirma());
        return firma && firma->PlatDPH();
    }
    if (name == u"UcetMD"_s)
        return ParamValue(u"UcetMDSplatkaLeasMaj"_s);
    // The credit account of the instalment and the debit account of the advance share one
    // parameter.
    if (name == u"UcetDal"_s || name == u"UcetMDZaloha"_s)
        return ParamValue(u"UcetDSplatkaLeasMaj"_s);
    if (name == u"UcetDalZaloha"_s)
        return ParamValue(u"UcetZalohLeasMaj"_s);
    // Base, financing and insurance get the basic, reduced and zero abbreviation in this order.
    // They are taken as of today and not as of the row's Datum, and stay empty without the general
    // databases.
    if (name == u"SazbaDPH"_s || name == u"SazbaDPHFinCin"_s || name == u"SazbaDPHPojisteni"_s) {
        QString basic, reduced, zero;
        if (data::GeneralDatabasesSet())
            data::GetVatAbbreviationsAtDate(QDate::currentDate(), basic, reduced, zero);
        return name == u"SazbaDPH"_s ? basic : name == u"SazbaDPHFinCin"_s ? reduced : zero;
    }
    // Each VAT amount is tied to the amount it is reckoned from and to the field with its rate.
    struct TVatPart {
        const char* dph;
        const char* base;
        const char* rate;
    };
    static const TVatPart parts[] = {{"DPH", "Castka", "SazbaDPH"},
                                     {"DPHFinCin", "CastkaFinCin", "SazbaDPHFinCin"},
                                     {"DPHPojisteni", "CastkaPojisteni", "SazbaDPHPojisteni"}};
    for (const TVatPart& p : parts) {
        if (name != QLatin1String(p.dph))
            continue;
        // With a base of 0 the present VAT value is kept. Otherwise the VAT is reckoned at the
        // rate valid on the row's Datum, so the date and the rate field have to be filled before
        // the default is asked for: without either of them the rate is 0.
        const double base = f(QString::fromLatin1(p.base))->AsFloat();
        if (base == 0)
            return field->Value();
        const double rate = LeasingVatRate(f(QString::fromLatin1(p.rate))->AsString(), f(u"Datum"_s)->AsDate());
        return data::FirmaVatAmount(rate, base, m_ledger.FirmaInt(u"DPHZaokMist"_s));
    }
    if (name == u"TypDPH"_s)
        return u"P"_s;
    return field->Value();
}

// --- checks --------------------------------------------------------------------------------------

bool TdmJ::CheckLeasingErrors(data::TCheckList& list, TField* field)
{
    // A null field asks for the check of the whole record, a given field only for its own check.
    // The list may already hold entries of earlier checks, so the result compares the counts and
    // tells only whether this call added one.
    if (!IsFirmaOpen())
        return false;
    const int before = list.Count();
    int count = 0;
    if (!field)
        ledger::CheckRequiredField(taLeasing.FieldByName(u"InvCislo"_s), list, count, false);
    TField* typField = taLeasing.FieldByName(u"Typ"_s);
    const QString typ = typField->AsString();
    // Typ is checked in both ways, when the field itself is validated and when the record is
    // posted. Only "H" and "N" pass, so an empty one is an error too.
    if ((!field || field == typField) && typ != u"H"_s && typ != u"N"_s)
        list.Add(u"Chybný nebo nezadaný typ majetku %1 (seznam možných hodnot zobrazíte klávesou F12)."_s.arg(typ),
                 typField);
    return list.Count() > before;
}

// Warnings belong to the whole record, so the validation of a single field gets none.
bool TdmJ::CheckLeasingWarnings(data::TCheckList& list, TField* field)
{
    if (field || !IsFirmaOpen())
        return false;
    const int before = list.Count();
    int count = 0;
    ledger::CheckRequiredField(taLeasing.FieldByName(u"DatumZarazeni"_s), list, count, true);
    return list.Count() > before;
}

// Both checks are run before the results are joined. Put directly into the ||, the warnings would
// be skipped as soon as there is an error.
bool TdmJ::CheckLeasing(data::TCheckList& errors, data::TCheckList& warnings, TField* field)
{
    const bool anyError = CheckLeasingErrors(errors, field);
    const bool anyWarning = CheckLeasingWarnings(warnings, field);
    return anyError || anyWarning;
}

// Checks the current calendar row, and only as a whole: a call for a single field adds nothing.
// Besides the post, SplatKalRepeatRefusal uses it on the row to be repeated.
bool TdmJ::CheckSplatKalErrors(data::TCheckList& list, TField* field)
{
    const int before = list.Count();
    int count = 0;
    if (!field)
        ledger::CheckRequiredField(taSplatKal.FieldByName(u"Datum"_s), list, count, false);
    return list.Count() > before;
}

// The same rule for a tax cost row, where the date is the one field required.
bool TdmJ::CheckDanNaklErrors(data::TCheckList& list, TField* field)
{
    const int before = list.Count();
    int count = 0;
    if (!field)
        ledger::CheckRequiredField(taDanNakl.FieldByName(u"Datum"_s), list, count, false);
    return list.Count() > before;
}

// --- calculated fields ---------------------------------------------------------------------------

void TdmJ::CalcLeasingFields(TDataSet& ds)
{
    const auto num = [&ds](const QString& name) { return ds.FieldByName(name)->AsFloat(); };
    const auto text = [&ds](const QString& name) { return ds.FieldByName(name)->AsString(); };
    const auto set = [&ds](const QString& name, const QVariant& value) { ds.FieldByName(name)->SetValue(value); };
    set(u"caTypNazev"_s, CalcTypNazev(text(u"Typ"_s)));
    set(u"caZauctovanoCelkemProc"_s, CalcLeasingZauctovanoCelkemProc(num(u"ZauctovanoCelkem"_s), num(u"CenaCelkem"_s)));
    set(u"caPrenesenoDoPZCelProc"_s,
        CalcLeasingPrenesenoDoPZCelProc(num(u"PrenesenoDoPZCelkem"_s), num(u"CenaCelkem"_s)));
    // The type name and the two percentages come from the record alone and are set in any case.
    // The names below are looked up in registers and need an open company.
    if (!IsFirmaOpen())
        return;
    // An empty code clears the name without a lookup. The classification and the workplace below
    // are handled alike.
    const QString firma = text(u"Firma"_s);
    set(u"caFirmaNazev"_s, firma.isEmpty() ? QString() : m_ledger.LookupAdresyNazevInformativni(firma));
    const QString klasifikace = text(u"Klasifikace"_s);
    set(u"caKlasifikaceNazev"_s, klasifikace.isEmpty() ? QString() : GetMajKlasifikaceNazev(SharedDb(), klasifikace));
    const QString pracoviste = text(u"Pracoviste"_s);
    set(u"caPracovisteNazev"_s, pracoviste.isEmpty() ? QString() : payroll::GetPracovisteNazev(SharedDb(), pracoviste));
}

// Fills the totals and the rates of one calendar row. The amount to pay takes the same seven parts
// as the instalment total and CastkaZaloha besides.
void TdmJ::CalcSplatKalFields(TDataSet& ds)
{
    const auto num = [&ds](const QString& name) { return ds.FieldByName(name)->AsFloat(); };
    const auto set = [&ds](const QString& name, const QVariant& value) { ds.FieldByName(name)->SetValue(value); };
    set(u"caSplatkaCelkem"_s,
        CalcLeasingSplatka(num(u"Castka"_s), num(u"DPH"_s), num(u"CastkaFinCin"_s), num(u"DPHFinCin"_s),
                           num(u"CastkaPojisteni"_s), num(u"DPHPojisteni"_s), num(u"CastkaMimoDPH"_s)));
    set(u"caKUhrade"_s, CalcLeasingKUhrade(num(u"Castka"_s), num(u"DPH"_s), num(u"CastkaFinCin"_s), num(u"DPHFinCin"_s),
                                           num(u"CastkaPojisteni"_s), num(u"DPHPojisteni"_s), num(u"CastkaMimoDPH"_s),
                                           num(u"CastkaZaloha"_s)));
    const QDate datum = ds.FieldByName(u"Datum"_s)->AsDate();
    // The target is the name of the rate field with "ca" before it, so the names registered in
    // InstallLeasingRules have to keep this pattern. A row without a date shows a rate of 0.
    for (const QString& rate : {u"SazbaDPH"_s, u"SazbaDPHFinCin"_s, u"SazbaDPHPojisteni"_s})
        set(u"ca"_s + rate, LeasingVatRate(ds.FieldByName(rate)->AsString(), datum));
}

// --- the leased asset held and recounted ---------------------------------------------------------

void TdmJ::LockLeasingMaster()
{
    // Acts only on a leased asset that is being browsed. One already in edit is left alone and the
    // flag below stays unset, so an edit begun by the user is not later cancelled together with a
    // detail row.
    if (m_deletingLeasing || taLeasing.State() != TDataSetState::dsBrowse || taLeasing.IsEmpty())
        return;
    try {
        // A lock conflict is turned into a refusal that names the other user, and any other engine
        // error goes on unchanged.
        taLeasing.Edit();
    } catch (const db::EngineError& e) {
        QString user;
        if (e.isLockConflict(&user))
            LockedLeasing(user).Raise();
        throw;
    }
    // Set only after Edit succeeded. The rule after a cancelled row reads it to know that this
    // edit is the row's own and may be cancelled with it.
    m_leasingEditedByDetail = true;
}

void TdmJ::StoreLeasingTotals()
{
    // While the leased asset itself is being deleted there is nothing to recount, although each of
    // its deleted rows comes through here.
    if (m_deletingLeasing || !taLeasing.Active() || taLeasing.IsEmpty())
        return;
    db::Database& db = SharedDb();
    // The row's own leased asset is recounted: with the details unlinked the
    // current leased asset may be another one, whose totals the row does not
    // move; the row's one is then written by key.
    const QString master = taLeasing.FieldByName(u"InvCislo"_s)->AsString();
    // The rules of the detail rows set m_leasingDetailInv. It is empty when the recount was not
    // started by a row, and then the current leased asset is meant. If M1 is current and a row of
    // M2 was stored, the totals of M2 are counted and written to M2, and M1 is not touched.
    const QString inv = m_leasingDetailInv.isEmpty() ? master : m_leasingDetailInv;
    const TLeasingTotals totals = CountLeasingTotals(db, inv);
    if (inv != master) {
        db.exec(SqlBuilder::update(db.requireTable(taLeasing.TableName()),
                                   {u"PocRecSplatKal"_s, u"SplatkyCelkem"_s, u"ZauctovanoCelkem"_s,
                                    u"PrenesenoDoPZCelkem"_s, u"PocRecDanNakl"_s},
                                   {totals.PocRecSplatKal, totals.SplatkyCelkem, totals.ZauctovanoCelkem,
                                    totals.PrenesenoDoPZCelkem, totals.PocRecDanNakl},
                                   SqlBuilder::equals({u"InvCislo"_s}, {inv})));
        return;
    }
    // Nobody may have put the leased asset into edit yet, as in a recount without a row, and the
    // totals can only be set in edit.
    if (taLeasing.State() == TDataSetState::dsBrowse)
        LockLeasingMaster();
    ApplyLeasingTotals(taLeasing, totals);
    // The leased asset's store joins the row's unit: one that cannot be
    // stored takes the row back with it.
    PostLeasingQuietly(taLeasing);
}

// The recount called from outside a row's save. The leased asset is posted at the end, so no edit
// of a detail row is pending any more and the flag is cleared.
void TdmJ::RecalcSplatKal()
{
    if (!taLeasing.Active() || taLeasing.IsEmpty())
        return;
    StoreLeasingTotals();
    m_leasingEditedByDetail = false;
}

// One recount covers both detail tables, so the tax costs need none of their own.
void TdmJ::RecalcDanNakl() { RecalcSplatKal(); }

// Runs inside the unit that deletes the leased asset, called by its rule before the delete. A
// refusal raised here therefore stops the deletion of the asset as well.
void TdmJ::DeleteLeasingDetails()
{
    struct TDetail {
        TFTable* table;
        const char* message;
    };
    const TDetail details[] = {
        {&taSplatKal,
         "Chyba při mazání záznamů splátkového kalendáře. Otevřte záložku Splátkový kalendář a zrušte nejprve "
         "všechny záznamy."},
        {&taDanNakl,
         "Chyba při mazání záznamů daňových nákladů. Otevřte záložku Daňové náklady a zrušte nejprve všechny "
         "záznamy."},
    };
    // The rows follow their leased asset while it is deleted, whatever the
    // window had linked.
    const bool attached = AttachLeasingDetails();
    // Takes back the flag and the link on every way out, by exception too. The details are
    // detached only if this call attached them, so a link that a window had made stays.
    struct TRestore {
        TdmJ& module;
        bool attached;
        bool& deleting;
        ~TRestore()
        {
            deleting = false;
            if (attached)
                module.DetachLeasingDetails();
        }
    } restore{*this, attached, m_deletingLeasing};
    // Each Delete below sets off the rules of the detail table. With this flag they neither put
    // the leased asset into edit nor store its totals while it is going away.
    m_deletingLeasing = true;
    for (const TDetail& d : details) {
        TFTable& t = *d.table;
        if (!t.Active())
            continue;
        // A filter would hide rows from the loop and leave them behind without their asset. Its
        // earlier state is put back at the end and in both handlers.
        const bool filtered = t.Filtered();
        t.SetFiltered(false);
        try {
            t.First();
            while (!t.IsEmpty())
                t.Delete();
        } catch (const db::EngineError& e) {
            // Only a lock conflict gets the message telling the user to delete the rows by hand.
            // Other errors pass on unchanged once the filter is restored.
            t.SetFiltered(filtered);
            if (!e.isLockConflict())
                throw;
            TRefusal(kRefusalLeasingLocked, QString::fromUtf8(d.message)).Raise();
        } catch (const dataset::ERefused& e) {
            // A locked row can also be reported as a refusal of the dataset instead of an engine
            // error, and both end in the same message.
            t.SetFiltered(filtered);
            if (e.Refusal().Code() != dataset::kRefusalRecordLocked)
                throw;
            TRefusal(kRefusalLeasingLocked, QString::fromUtf8(d.message)).Raise();
        }
        t.SetFiltered(filtered);
    }
}

// --- the rules installed ------------------------------------------------------------------------

void TdmJ::InstallLeasingRules()
{
    struct TCalc {
        TFTable* table;
        const char* name;
        TFieldType type;
        int size;
    };
    // The names must match those that CalcLeasingFields and CalcSplatKalFields set. The size
    // limits the text fields, and the number fields pass 0.
    const TCalc calcs[] = {
        {&taLeasing, "caTypNazev", TFieldType::ftString, 25},
        {&taLeasing, "caFirmaNazev", TFieldType::ftString, 40},
        {&taLeasing, "caKlasifikaceNazev", TFieldType::ftString, 70},
        {&taLeasing, "caPracovisteNazev", TFieldType::ftString, 20},
        {&taLeasing, "caZauctovanoCelkemProc", TFieldType::ftFloat, 0},
        {&taLeasing, "caPrenesenoDoPZCelProc", TFieldType::ftFloat, 0},
        {&taSplatKal, "caSplatkaCelkem", TFieldType::ftFloat, 0},
        {&taSplatKal, "caKUhrade", TFieldType::ftFloat, 0},
        {&taSplatKal, "caSazbaDPH", TFieldType::ftFloat, 0},
        {&taSplatKal, "caSazbaDPHFinCin", TFieldType::ftFloat, 0},
        {&taSplatKal, "caSazbaDPHPojisteni", TFieldType::ftFloat, 0},
    };
    for (const TCalc& c : calcs) {
        TField* added = c.table->AddCalcField(QString::fromLatin1(c.name), c.type, c.size);
        if (c.type == TFieldType::ftFloat)
            added->SetDisplayFormat(u"#0.00"_s);
    }
    data::Rules(taLeasing)
        .On(data::TRecordEvent::CalcFields, [this](TDataSet& ds) { CalcLeasingFields(ds); })
        .On(data::TRecordEvent::AfterOpen,
            [this](TDataSet& ds) {
                for (const QString& name : {u"CenaCelkem"_s, u"CelkoveNajemne"_s, u"SplatkyCelkem"_s,
                                            u"ZauctovanoCelkem"_s, u"PrenesenoDoPZCelkem"_s})
                    ds.FieldByName(name)->SetDisplayFormat(u"#0.00"_s);
                // Runs CheckLeasingErrors for this one field as soon as it is entered, while the
                // rule before the post runs the same check over the whole record.
                ds.FieldByName(u"Typ"_s)->OnValidate = [this](TField& f) {
                    ValidateFamilyValue(f, kLeasingCaption, &TdmJ::CheckLeasingErrors);
                };
            })
        .Before(data::TSaveOp::Post,
                [this](TDataSet&) {
                    data::TCheckList errors, warnings;
                    CheckLeasing(errors, warnings, nullptr);
                    ShowFamilyBeforePost(TAssetWindow::Leasing, kLeasingCaption, errors, warnings);
                })
        .InUnit(data::TUnitStep::BeforeDelete, [this](TDataSet& ds) {
            // The detail rows go before the note, both in the unit of the delete, so if one of
            // them fails the leased asset keeps its rows and its note.
            DeleteLeasingDetails();
            DeleteLongNote(ds);
        });

    // Calendar and tax cost rows share these rules and differ only in their check. The path of a
    // row is: the leased asset is put into edit, the row's InvCislo is remembered inside the unit,
    // the row is stored, the totals are recounted and stored in the same unit, and the commit
    // clears the marks.
    for (TFTable* detail : {&taSplatKal, &taDanNakl}) {
        const TDetailCheck check = detail == &taSplatKal ? &TdmJ::CheckSplatKalErrors : &TdmJ::CheckDanNaklErrors;
        // The leased asset of the row is held: with the details unlinked
        // (a window showing the rows of every leased asset) only when it is
        // the current one.
        const auto lockMaster = [this](TDataSet& ds) {
            // The link of taSplatKal is asked for both detail tables. A row of an asset that is
            // not the current one locks nothing here, and StoreLeasingTotals then writes its
            // totals by key.
            const QString own = ds.FieldByName(u"InvCislo"_s)->AsString();
            const bool linked = taSplatKal.MasterSource() != nullptr;
            if (linked ||
                (taLeasing.Active() && !taLeasing.IsEmpty() && own == taLeasing.FieldByName(u"InvCislo"_s)->AsString()))
                LockLeasingMaster();
        };
        // InvCislo is taken down before the post or the delete, because after a delete the table
        // no longer stands on that row. It has to be cleared on every outcome, by the rollback
        // here and by the commit and cancel rules below. A value left over would send the next
        // recount to the wrong asset.
        const auto rowInUnit = [this](TDataSet& ds) {
            m_leasingDetailInv = ds.FieldByName(u"InvCislo"_s)->AsString();
            ds.SaveUnit()->OnRollback([this] { m_leasingDetailInv.clear(); });
        };
        const auto storeTotals = [this](TDataSet&) { StoreLeasingTotals(); };
        // Runs only after the commit. Until then the leased asset's part is not final, and the
        // marks are still needed if the unit fails.
        const auto detailDone = [this](TDataSet&) {
            m_leasingEditedByDetail = false;
            m_leasingDetailInv.clear();
        };
        // A delete passes neither BeforeInsert nor BeforeEdit, so it takes the lock of the leased
        // asset inside its own unit. A conflict there refuses the delete before the row is gone.
        data::Rules(*detail)
            .On(data::TRecordEvent::BeforeInsert, lockMaster)
            .On(data::TRecordEvent::BeforeEdit, lockMaster)
            .Before(data::TSaveOp::Post,
                    [this, check](TDataSet&) {
                        // The copies of a repetition are stored without the dialog.
                        if (m_repeatingSplatKal)
                            return;
                        data::TCheckList errors, warnings;
                        (this->*check)(errors, nullptr);
                        ShowFamilyBeforePost(TAssetWindow::Leasing, kLeasingCaption, errors, warnings);
                    })
            .InUnit(data::TUnitStep::BeforePost, rowInUnit)
            .InUnit(data::TUnitStep::BeforeDelete, rowInUnit)
            .InUnit(data::TUnitStep::BeforeDelete, lockMaster)
            .InUnit(data::TUnitStep::AfterPost, storeTotals)
            .InUnit(data::TUnitStep::AfterDelete, storeTotals)
            // A cancelled row leaves the leased asset as it was before the
            // row put it into edit, and releases its lock.
            .On(data::TRecordEvent::AfterCancel,
                [this](TDataSet&) {
                    // Both conditions are needed: an edit that the user began in the leased asset
                    // stays open with its values, and only the one begun for this row is
                    // cancelled.
                    if (m_leasingEditedByDetail && taLeasing.State() == TDataSetState::dsEdit)
                        taLeasing.Cancel();
                    m_leasingEditedByDetail = false;
                    m_leasingDetailInv.clear();
                })
            .AfterCommit(data::TSaveOp::Post, detailDone)
            .AfterCommit(data::TSaveOp::Delete, detailDone);
    }
    // These rules are added to the shared ones installed in the loop above.
    data::Rules(taSplatKal)
        .On(data::TRecordEvent::CalcFields, [this](TDataSet& ds) { CalcSplatKalFields(ds); })
        .On(data::TRecordEvent::AfterOpen,
            [this](TDataSet& ds) {
                for (const QString& name : SplatkaParts() + QStringList{u"CastkaZaloha"_s})
                    ds.FieldByName(name)->SetDisplayFormat(u"#0.00"_s);
                AttachDruhCascades(ds,
                                   {{"Druh", "UcetMD", "UcetDal"}, {"DruhZaloha", "UcetMDZaloha", "UcetDalZaloha"}});
            })
        .InUnit(data::TUnitStep::BeforePost, [](TDataSet& ds) {
            // An insurance part without a rate carries no VAT, so an amount left from an earlier
            // rate is set to 0 just before the row is stored.
            if (ds.FieldByName(u"SazbaDPHPojisteni"_s)->AsString().isEmpty())
                ds.FieldByName(u"DPHPojisteni"_s)->SetAsFloat(0);
        });
    data::Rules(taDanNakl).On(data::TRecordEvent::AfterOpen,
                              [](TDataSet& ds) { ds.FieldByName(u"Castka"_s)->SetDisplayFormat(u"#0.00"_s); });
}

// --- repeating a calendar row --------------------------------------------------------------------

TRefusal TdmJ::SplatKalRepeatRefusal(const QList<QDate>& dates)
{
    // The tests go from the row to the dates, and the first that fails decides the message. An
    // empty refusal means the repetition may start. The row must be stored and browsed, since its
    // values serve as the pattern.
    if (!taSplatKal.Active() || taSplatKal.IsEmpty() || taSplatKal.State() != TDataSetState::dsBrowse)
        return TRefusal(kRefusalRepeatNotBrowsed,
                        u"Opakovaný záznam lze vytvořit jen podle nějakého již zadaného a uloženého záznamu."_s);
    // The row is checked by the same rule as at its post, and the message quotes only the first
    // error found.
    data::TCheckList errors;
    if (CheckSplatKalErrors(errors, nullptr))
        return TRefusal(kRefusalRepeatRowInvalid,
                        u"Aktuální záznam obsahuje chyby, před vytvořením opakovaných záznamů je třeba chyby "
                        u"opravit.\r\n\r\nChyba: %1"_s.arg(errors.Lines.first()));
    // All dates are tested before any copy is made, so one date outside the period refuses the
    // whole repetition and not only its own copy.
    for (const QDate& date : dates)
        if (!m_ledger.IsDateInZpracovavaneObdobi(date))
            return TRefusal(kRefusalRepeatOutsidePeriod,
                            u"Datum (okamžik) některého záznamu je mimo zpracovávané období (%1 - %2).\r\nZadejte "
                            u"znovu způsob a rozsah opakování záznamu."_s.arg(ShortDate(m_ledger.PeriodFrom().date()),
                                                                              ShortDate(m_ledger.PeriodTo().date())));
    if (!taSplatKal.FieldByName(u"Datum"_s)->IsNull())
        for (const QDate& date : dates)
            if (m_ledger.IsOutsideObdobiDPH(date, QDate()))
                return TRefusal(
                    kRefusalRepeatOutsideVatPeriod,
                    u"Datum některého záznamu je mimo zpracovávané období DPH (%1 - %2).\r\nZadejte znovu "
                    u"způsob a rozsah opakování záznamu."_s.arg(ShortDate(m_ledger.FirmaDate(u"ObdobiDPHOd"_s)),
                                                                ShortDate(m_ledger.FirmaDate(u"ObdobiDPHDo"_s))));
    return {};
}

// Returns the number of copies stored. When the repetition is refused the result is 0 and refusal
// is filled, while 0 with an empty refusal means that there were no dates or that no copy could be
// stored.
int TdmJ::RepeatSplatKal(const QList<QDate>& dates, const std::function<bool(int made)>& goOn, TRefusal& refusal)
{
    refusal = SplatKalRepeatRefusal(dates);
    if (refusal)
        return 0;
    // The values of the current row, taken once before the copies.
    std::vector<std::pair<QString, QVariant>> values;
    // The values have to be kept aside because the first Append leaves the row they come from.
    // Calculated fields are skipped, as CalcSplatKalFields fills them for each copy.
    for (int i = 0; i < taSplatKal.FieldCount(); ++i) {
        TField* field = taSplatKal.Fields(i);
        if (field->FieldKind() != dataset::TFieldKind::fkData || NotRepeatedFields().contains(field->FieldName()))
            continue;
        values.emplace_back(field->FieldName(), field->Value());
    }
    const QString inv = taSplatKal.FieldByName(u"InvCislo"_s)->AsString();
    // Takes the flag off on every way out. If it stayed on, the rows entered later by hand would
    // be posted without their check.
    struct TFlag {
        bool& flag;
        ~TFlag() { flag = false; }
    } repeating{m_repeatingSplatKal};
    m_repeatingSplatKal = true;
    int made = 0;
    for (const QDate& date : dates) {
        try {
            // Append already sets off the lock of the leased asset. It stands inside the try, so a
            // lock held by another user leaves this copy out and does not end the run.
            taSplatKal.Append();
            taSplatKal.FieldByName(u"InvCislo"_s)->SetAsString(inv);
            for (const auto& [name, value] : values)
                taSplatKal.FieldByName(name)->SetValue(value);
            // Asked again for every copy, because the one before it is already stored: after a
            // highest number of 7 the copies get 8, 9 and so on. A copy that failed leaves no gap.
            taSplatKal.FieldByName(u"PorCislo"_s)
                ->SetAsInteger(ledger::MaxIntFieldWhere(SharedDb(), u"PorCislo"_s, taSplatKal.TableName(),
                                                        SqlBuilder::equals({u"InvCislo"_s}, {inv})) +
                               1);
            taSplatKal.FieldByName(u"Datum"_s)->SetAsDate(date);
            // The user asked for the copies: no save question for each.
            data::PostWithoutConfirmation(taSplatKal);
            // The new copies are marked, so the user can tell them from the other rows.
            taSplatKal.MarkedRows().SetMarked(true);
            ++made;
        } catch (const std::exception&) {
            // A copy that cannot be stored is left out; the run goes on.
            if (taSplatKal.State() != TDataSetState::dsBrowse)
                taSplatKal.Cancel();
        }
        // Asked after every date, also when its copy was left out. Stopping keeps the copies made
        // so far, as no common unit is opened round the run.
        if (goOn && !goOn(made))
            break;
    }
    return made;
}

// --- the yearly tax costs --------------------------------------------------------------------------

TRefusal TdmJ::GenerateDanNakl()
{
    // The generation puts the leased asset into edit and posts it, which would store the user's
    // unfinished changes along with it.
    if (taLeasing.State() == TDataSetState::dsEdit || taLeasing.State() == TDataSetState::dsInsert)
        return TRefusal(kRefusalDanNaklEdited,
                        u"Před vytvořením daňových nákladů je třeba uložit záznam leasingového majetku. Uložte záznam "
                        u"a pak spusťte vytvoření daňových nákladů znovu."_s);
    // Without a leased asset nothing is done, and the empty refusal is returned as after a
    // success.
    if (!taLeasing.Active() || taLeasing.IsEmpty())
        return {};
    const double celkoveNajemne = taLeasing.FieldByName(u"CelkoveNajemne"_s)->AsFloat();
    const int mesicu = taLeasing.FieldByName(u"PocMesicuLeasingu"_s)->AsInteger();
    // Written as a negation so that a value that is not a number is refused too, along with zero
    // and negative ones.
    if (!(celkoveNajemne > 0))
        return TRefusal(kRefusalDanNaklNoRent,
                        u"Pro výpočet leasingových nákladů zadejte celkové daňově uznatelné náklady."_s);
    if (mesicu <= 0)
        return TRefusal(kRefusalDanNaklNoMonths,
                        u"Pro výpočet leasingových nákladů zadejte počet měsíců trvání leasingu."_s);
    const QDate zarazeni = taLeasing.FieldByName(u"DatumZarazeni"_s)->AsDate();
    // The plan gives one amount for each calendar year, beginning with the year of DatumZarazeni.
    // If it cannot be made, its own refusal is returned before anything in the database has
    // changed.
    const TPlanResult plan = CalcPlanDanNakladu(celkoveNajemne, mesicu, zarazeni);
    if (plan.Refusal)
        return plan.Refusal;
    const QString inv = taLeasing.FieldByName(u"InvCislo"_s)->AsString();
    const QVariant ucetMD = ParamValue(u"UcetMDDanNaklLeasMaj"_s);
    const QVariant ucetDal = ParamValue(u"UcetDDanNaklLeasMaj"_s);
    db::Database& db = SharedDb();
    const QString table = db.requireTable(taDanNakl.TableName());
    // Puts the leased asset back after a failure. By the time a handler calls it, the transaction
    // declared in the try block has already ended, so Refresh reads the record as it was before
    // the generation.
    const auto undo = [this] {
        if (taLeasing.State() != TDataSetState::dsBrowse)
            taLeasing.Cancel();
        m_leasingEditedByDetail = false;
        taLeasing.Refresh();
    };
    try {
        auto tx = db.begin();
        // The leased asset's lock first: another station working on it
        // refuses the generation.
        LockLeasingMaster();
        // Only rows without DatumUplatneni are replaced. Those that have the date stay, and the
        // loop below goes round their years.
        SqlBuilder remove = SqlBuilder::remove(table, SqlBuilder::equals({u"InvCislo"_s}, {inv}));
        remove.raw(u" and "_s).ident(u"DatumUplatneni"_s).raw(u" is null"_s);
        db.exec(remove);
        const QDateTime now = QDateTime::currentDateTime();
        const int uid = data::CurrentUser ? data::CurrentUser->ID() : 0;
        // Index i stands for the year of DatumZarazeni plus i. With a start in 2022 and three
        // amounts the years are 2022, 2023 and 2024. If the row of 2022 was kept, only the other
        // two are inserted, each dated 31 December and with the amount the plan gives for its
        // year.
        for (size_t i = 0; i < plan.Amounts.size(); ++i) {
            const int year = zarazeni.year() + static_cast<int>(i);
            if (CountDanNaklVRoce(db, inv, year) > 0)
                continue;
            db.exec(SqlBuilder::insert(
                table, {u"InvCislo"_s, u"Datum"_s, u"Castka"_s, u"UcetMD"_s, u"UcetDal"_s, u"Zmeneno"_s, u"UID"_s},
                {inv, QDate(year, 12, 31), plan.Amounts[i], ucetMD, ucetDal, now, uid}));
        }
        // The rows were written by SQL, past the rules of taDanNakl, so no recount has run for
        // them. The totals are counted once here, after the last insert, and stored in the same
        // transaction.
        ApplyLeasingTotals(taLeasing, CountLeasingTotals(db, inv));
        PostLeasingQuietly(taLeasing);
        tx.commit();
    } catch (const db::EngineError& e) {
        undo();
        QString user;
        // A conflict can also come from the SQL above and not only from LockLeasingMaster. Both
        // are given back as a refusal, whereas other engine errors are thrown on.
        if (e.isLockConflict(&user))
            return LockedLeasing(user);
        throw;
    } catch (const dataset::ERefused& e) {
        // This is how the refusal raised by LockLeasingMaster comes back. It is returned, so the
        // caller has one way of learning why nothing was generated.
        undo();
        return e.Refusal();
    } catch (...) {
        undo();
        throw;
    }
    m_leasingEditedByDetail = false;
    // An open table still shows the rows from before the generation and has to read them again.
    if (taDanNakl.Active())
        taDanNakl.Refresh();
    return {};
}

}  // namespace pelorn::assets
