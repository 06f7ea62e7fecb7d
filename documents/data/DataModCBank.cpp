// Bank statements (CBANKA) and their items (CBANKAP): the statement's
// numbering, rate, checks and series totals, its delete with the items;
// the items' defaults, refusals, field rules, checks, paid receivables and
// payables and posting, each store one unit of work with the statement's
// totals.
#include "documents/data/DataModC.h"
#include "documents/data/QCPaymentRules.h"

#include "data/DMasterTotals.h"
#include "data/DRules.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QDataGlobals.h"
#include "data/QGRegisters.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "foundation/FStrUtils.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/QaLUtils.h"
#include "platform/dataset/SaveUnit.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <cmath>
#include <tuple>
#include <utility>

namespace pelorn::documents {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

using namespace payments;

namespace {

const QString kBankaCaption = u"Bankovní výpisy"_s;
const QString kBankItemsCaption = u"Položky bankovních výpisů"_s;

// The Mnozstvi of the currency in taMeny. A missing ledger module, a closed table, an unknown
// currency and a stored zero give 1.0, so a caller never gets zero units.
double CurrencyUnits(const QString& mena)
{
    if (!ledger::dmL || !ledger::dmL->taMeny.Active())
        return 1.0;
    const QVariant units = ledger::dmL->taMeny.Lookup(u"Mena"_s, mena, u"Mnozstvi"_s);
    return units.isNull() || units.toDouble() == 0.0 ? 1.0 : units.toDouble();
}

// The statement's totals as its series counts them.
struct TBankaAmounts {
    // AmountsOf fills either PS or the pair Prijem and Vydej, and what it leaves out stays 0.0.
    // The save and delete rules can therefore add all three to the series without asking which
    // kind of statement it is.
    double Prijem = 0.0, Vydej = 0.0, PS = 0.0;
};

// Splits the statement's sums by its flag. With kredit 1500.00 and debet 200.50, a statement
// flagged zaznamPS gives PS 1299.50 and nothing else, any other gives Prijem 1500.00 and Vydej
// 200.50. Taking amounts off a series and putting them on both go through here, so the two cancel
// out exactly.
TBankaAmounts AmountsOf(double kredit, double debet, bool zaznamPS)
{
    TBankaAmounts a;
    if (zaznamPS)
        a.PS = FromHundredths(Hundredths(kredit) - Hundredths(debet));
    else {
        a.Prijem = kredit;
        a.Vydej = debet;
    }
    return a;
}

}  // namespace

bool TdmC::LinkBankaItems() { return LinkItemsToHeader(taBankaP, dsBanka, true); }

bool TdmC::UnlinkBankaItems() { return LinkItemsToHeader(taBankaP, dsBanka, false); }

// --- checks ------------------------------------------------------------------------------------

bool TdmC::CheckBankaErrors(data::TCheckList& errors, TField* field, bool full)
{
    return CheckBankaErrors(errors, taBanka, field, full);
}

// Works on the record it is given, not on taBanka. True means that this call added a finding.
// Without an open firm nothing is checked and the answer is false.
bool TdmC::CheckBankaErrors(data::TCheckList& errors, TDataSet& record, TField* field, bool)
{
    if (!IsFirmaOpen())
        return false;
    ledger::TdmL& l = *ledger::dmL;
    TDataSet& ds = record;
    const auto f = [&ds](const QString& name) { return ds.FieldByName(name); };
    // The list may already hold findings of the caller, so the answer compares the count instead
    // of asking whether the list is empty.
    const int before = errors.Count();
    // No field means the whole record: only then are the date, the designation keys and a missing
    // designation reported. A check of a single field must not complain about the others while the
    // user is still filling them in.
    if (!field) {
        int count = 0;
        ledger::CheckRequiredField(f(u"KdyVystaveno"_s), errors, count, true);
        l.CheckDocumentDesignationKeys(f(u"Doklad"_s), f(u"DoklRada"_s), f(u"DoklCislo"_s), count, errors);
        if (f(u"Doklad"_s)->AsString().isEmpty())
            errors.Add(
                u"Nezadané označení dokladu. Zadejte jej, nebo vyberte ze seznamu dokladových řad. Pro nové "
                "záznamy vyberte dokladovou řadu v obsahu, doklad se bude plnit automaticky."_s,
                f(u"Doklad"_s));
    }
    // The number is validated in the whole check and when Doklad itself is checked. An empty
    // designation is passed over here, since the whole check has already reported it above.
    if ((!field || field == f(u"Doklad"_s)) && !f(u"Doklad"_s)->AsString().isEmpty())
        l.ValidateDocumentNumber(errors, f(u"Doklad"_s), u"B"_s, true, nullptr);
    return errors.Count() > before;
}

bool TdmC::CheckBankaWarnings(data::TCheckList&, TField*, bool) { return false; }

// The items have no check code of their own here: this and its siblings below hand over to the
// shared payment checks, and TPaidMember::BankItem tells those which table they serve.
bool TdmC::CheckBankaPErrors(data::TCheckList& errors, TField* field, bool full)
{
    return CheckPaymentErrors(TPaidMember::BankItem, errors, field, full);
}

bool TdmC::CheckBankaPWarnings(data::TCheckList& warnings, TField* field, bool full)
{
    return CheckPaymentWarnings(TPaidMember::BankItem, warnings, field, full);
}

bool TdmC::CheckBankaPErrors(data::TCheckList& errors, TDataSet& record, TField* field, bool full)
{
    return CheckPaymentErrors(TPaidMember::BankItem, errors, record, field, full);
}

bool TdmC::CheckBankaPWarnings(data::TCheckList& warnings, TDataSet& record, TField* field, bool full)
{
    return CheckPaymentWarnings(TPaidMember::BankItem, warnings, record, field, full);
}

bool TdmC::RunBankaPChecks(TField* field) { return RunPaymentChecks(TPaidMember::BankItem, field); }

// The shared payment defaults come first, then the statement's rate for Kurz. Any other field gets
// its present value back, so asking for a default does not change it. A null field or a closed
// firm gives an invalid QVariant.
QVariant TdmC::GetBankaPDefaultValue(TField* field)
{
    if (!field || !IsFirmaOpen())
        return {};
    QVariant value;
    if (PaymentFieldDefault(field, value))
        return value;
    if (field->FieldName() == u"Kurz"_s)
        return taBanka.FieldByName(u"Kurz"_s)->Value();
    return field->Value();
}

// Both defaults start from CaMena, the calculated currency of the statement's series, in the
// dataset the field belongs to. The rate is also taken for the statement's date. Other fields get
// their present value back.
QVariant TdmC::GetBankaDefaultValue(TField* field)
{
    if (!field || !IsFirmaOpen())
        return {};
    TDataSet& ds = *field->DataSet();
    const QString mena = ds.FieldByName(u"CaMena"_s)->AsString();
    if (field->FieldName() == u"Kurz"_s)
        return ledger::dmL->GetCurrencyRateForDate(mena, ds.FieldByName(u"KdyVystaveno"_s)->AsDate());
    if (field->FieldName() == u"KurzMn"_s)
        return CurrencyUnits(mena);
    return field->Value();
}

// --- amounts and totals ---------------------------------------------------------------------------

bool TdmC::ConvertBankaPAmount(QString* errorText)
{
    TDataSet& ds = taBankaP;
    double kurz = ds.FieldByName(u"Kurz"_s)->AsFloat();
    // The item's own rate goes first, and a rate of zero falls back to the statement's. The number
    // of units below is taken from the statement in both cases.
    if (kurz == 0.0)
        kurz = taBanka.FieldByName(u"Kurz"_s)->AsFloat();
    const QString mena = BankItemSeriesCurrency(ds.FieldByName(u"DoklRada"_s)->AsString());
    double result = 0.0;
    QString error;
    // When the conversion fails, CastkaVlastni keeps its earlier value, and the reason reaches
    // only a caller that passed errorText.
    if (!ledger::dmL->ConvertCurrencyAmount(mena, taBanka.FieldByName(u"KurzMn"_s)->AsFloat(), kurz,
                                            ds.FieldByName(u"Castka"_s)->AsFloat(), result, error)) {
        if (errorText)
            *errorText = error;
        return false;
    }
    // Only CastkaVlastni is written. Castka and Kurz have OnChange handlers that call this method,
    // so writing either of them here would start the conversion again.
    ds.FieldByName(u"CastkaVlastni"_s)->SetValue(RoundEx(-2, result));
    return true;
}

// Currency of a series, remembered while an item is being filled or a batch is running, because
// the calculated fields and the conversion ask for it again and again. Outside those times each
// call looks it up afresh, so a change to the series is seen.
QString TdmC::BankItemSeriesCurrency(const QString& rada)
{
    TSeriesCurrency& c = m_bankItemSeriesCurrency;
    if (!c.Filling && !DeferBankRecount)
        return SeriesCurrency(rada);
    auto it = c.MenaOf.constFind(rada);
    // Whatever SeriesCurrency answers is kept, an empty currency included, so a series without one
    // is also looked up just once per filling.
    if (it == c.MenaOf.cend())
        it = c.MenaOf.insert(rada, SeriesCurrency(rada));
    return it.value();
}

// Direction and currency of the paid document, with a memory of one document, the last one asked
// for. The result says whether it was found, and a failed search is remembered like a successful
// one.
bool TdmC::PaidDocDirectionAndCurrency(const TDataSet& ds, const QString& doklSRada, const QString& doklSCislo,
                                       QString& smerPlatby, QString& mena)
{
    TSeriesCurrency& c = m_bankItemSeriesCurrency;
    // The memory belongs to the item being filled in taBankaP. Any other dataset, recognised by
    // its address, and any call outside filling or a batch goes straight to the lookup.
    if (&ds != &taBankaP || (!c.Filling && !DeferBankRecount))
        return GetPZDirectionAndCurrency(doklSRada, doklSCislo, smerPlatby, mena);
    // PaidKnown tells a first question from a repeated one. Without it, an empty series and number
    // would match the empty initial values and return an answer nobody had looked up.
    if (!c.PaidKnown || c.PaidRada != doklSRada || c.PaidCislo != doklSCislo) {
        // The row read ahead for the batch is used only if both its series and number match.
        // Otherwise it belongs to a different document and the normal lookup is made.
        if (m_bankItemsBatch && m_batchPaidRow && m_batchPaidRow->DoklSRada == doklSRada &&
            m_batchPaidRow->DoklSCislo == doklSCislo) {
            // The paid document's row is read, mostly with its CPZZ row,
            // which goes first; a row without its series looks for it.
            c.PaidFound = true;
            const TPaidRow& row = *m_batchPaidRow;
            // With PzzKnown set, PzzFound decides and the values are copied from the row. Without
            // it, PZZDirectionAndCurrency searches and fills PaidSmer and PaidMena itself, which
            // is why the copying inside is conditional. If neither way finds anything, the
            // document's own direction and currency are used.
            if (row.PzzKnown ? row.PzzFound : PZZDirectionAndCurrency(doklSRada, doklSCislo, c.PaidSmer, c.PaidMena)) {
                if (row.PzzKnown) {
                    c.PaidSmer = row.PzzSmerPlatby;
                    c.PaidMena = row.PzzMena;
                }
            } else {
                c.PaidSmer = m_batchPaidRow->SmerPlatby;
                c.PaidMena = m_batchPaidRow->Mena;
            }
        } else {
            c.PaidFound = GetPZDirectionAndCurrency(doklSRada, doklSCislo, c.PaidSmer, c.PaidMena);
        }
        c.PaidRada = doklSRada;
        c.PaidCislo = doklSCislo;
        c.PaidKnown = true;
    }
    smerPlatby = c.PaidSmer;
    mena = c.PaidMena;
    return c.PaidFound;
}

void TdmC::taBankaPCalcFields(TDataSet& ds)
{
    // The currency comes through the remembered lookup, because this method can run for every
    // value an item is given.
    CalcPaidAmounts(ds, BankItemSeriesCurrency(ds.FieldByName(u"DoklRada"_s)->AsString()));
    QDate date = ds.FieldByName(u"KdyUcPripad"_s)->AsDate();
    // An item without its own date shows the statement's date. If that is missing too, the
    // calculated field is set to an empty value instead of an invalid date.
    if (!date.isValid() && taBanka.Active() && !taBanka.IsEmpty())
        date = taBanka.FieldByName(u"KdyVystaveno"_s)->AsDate();
    ds.FieldByName(u"CaKdyVystaveno"_s)->SetValue(date.isValid() ? QVariant(date) : QVariant());
    ds.FieldByName(u"CaDoklad"_s)
        ->SetValue(ds.FieldByName(u"DoklRada"_s)->AsString() + ds.FieldByName(u"DoklCislo"_s)->AsString());
    const QString smer = ds.FieldByName(u"SmerPlatby"_s)->AsString();
    // A direction other than P or V gives an empty name, and so does a code other than A, R or N
    // in the field below.
    ds.FieldByName(u"CaSmerPlatbyNazev"_s)
        ->SetValue(smer == u"P"_s   ? u"příjem"_s
                   : smer == u"V"_s ? u"výdej"_s
                                    : QString());
    const QString uctovano = ds.FieldByName(u"Uctovano"_s)->AsString();
    ds.FieldByName(u"CaUctovanoNazev"_s)
        ->SetValue(uctovano == u"A"_s   ? u"Ano"_s
                   : uctovano == u"R"_s ? u"Ručně"_s
                   : uctovano == u"N"_s ? u"Ne"_s
                                        : QString());
    // The register names are for the windows: a batch of items (an
    // import) goes without them.
    CalcDisplayFields(ds, !m_bankItemsBatch);
}

void TdmC::RefreshDeferredPaidDates()
{
    if (!m_deferredPaidDocs.isEmpty()) {
        // The list is emptied before the refresh starts, so documents collected from then on go
        // into a new list and none is handled twice.
        const QStringList docs = std::exchange(m_deferredPaidDocs, {});
        RefreshPZPaymentDates(docs);
    }
}

// Sums the stored item rows straight from the table, so it does not depend on where taBankaP
// stands or on what it shows. The sums are whole hundredths, which keeps long statements free of
// binary rounding drift.
TdmC::TBankaItemTotals TdmC::BankaItemTotals(const QString& doklRada, const QString& doklCislo)
{
    db::Database& database = SharedDb();
    SqlBuilder q;
    q.raw(u"select "_s).identList({u"SmerPlatby"_s, u"Castka"_s, u"Druh"_s});
    q.raw(u" from "_s).ident(database.requireTable(u"CBANKAP.DB"_s)).raw(u" where "_s);
    q.append(SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s}, {doklRada, doklCislo}));
    db::Statement st = database.prepare(q);
    const QString druhPS = JournalSettings().DruhPS;
    TBankaItemTotals t;
    while (st.next()) {
        ++t.Count;
        const QString smer = st.text(0);
        const std::int64_t castka = Hundredths(st.isNull(1) ? 0.0 : st.real(1));
        // A negative amount counts on the opposite side with its sign dropped: P with -50.00 adds
        // 50.00 to Debet, and V with -30.00 adds 30.00 to Kredit. A direction other than P or V
        // also ends in Debet.
        if ((smer == u"P"_s && castka >= 0) || (smer == u"V"_s && castka < 0))
            t.Kredit += std::abs(castka);
        else
            t.Debet += std::abs(castka);
        // One item of the DruhPS kind is enough to flag the whole statement, and AmountsOf then
        // counts all of it as PS. With no such kind in the settings the flag stays false, so items
        // with an empty Druh do not set it.
        if (!druhPS.isEmpty() && st.text(2) == druhPS)
            t.ZaznamPS = true;
    }
    return t;
}

void TdmC::RecalcBankaFromItems()
{
    // Ends the memory of currencies and paid documents that a batch keeps between its items.
    // Resetting the structure also switches Filling off.
    m_bankItemSeriesCurrency = {};
    // The recount writes the paid documents: what was read ahead of it is
    // read again.
    m_batchVarSyms.clear();
    // Payment dates put off by a batch are brought up to date here, before the tests below, so
    // they are not lost when there is no statement to recount. A caller that sets
    // DeferPaidDatesRefresh has to call RefreshDeferredPaidDates itself.
    if (!DeferPaidDatesRefresh)
        RefreshDeferredPaidDates();
    if (!IsFirmaOpen() || !taBanka.Active() || taBanka.IsEmpty())
        return;
    TDataSet& h = taBanka;
    const TBankaItemTotals t = BankaItemTotals(ItemsRadaOf(h), ItemsCisloOf(h));
    // A header in browse state has to be opened before its fields can be set. One that is already
    // being edited is used as it is.
    if (h.State() == TDataSetState::dsBrowse)
        LockHeaderForItem(h, m_bankHeaderLockedByItem);
    h.FieldByName(u"PocetPolozek"_s)->SetValue(t.Count);
    h.FieldByName(u"CelkemKredit"_s)->SetValue(FromHundredths(t.Kredit));
    h.FieldByName(u"CelkemDebet"_s)->SetValue(FromHundredths(t.Debet));
    h.FieldByName(u"ZaznamPS"_s)->SetValue(t.ZaznamPS);
    m_bankHeaderLockedByItem = true;  // the item's save stores the header
    // Storing the header runs its own save rules, and those move the series totals from the old
    // sums to the new ones. The flag around the call keeps the header's commit rule from
    // refreshing the items in the middle of an item's save.
    data::PostWithoutConfirmation(taBanka);
    m_bankHeaderLockedByItem = false;
}

// Posts the current item. A batch passes no earlier values, while a normal save passes the
// snapshot taken when the edit began. A closed firm gives false, which the item's save turns into
// a refusal.
bool TdmC::PostBankaPToJournal(bool batchMode)
{
    TDataSet& ds = taBankaP;
    if (!IsFirmaOpen())
        return false;
    // The statement's designation is preferred. Without an open statement it is put together from
    // the item's own series and number, which is the same key.
    const QString doklad = taBanka.Active() && !taBanka.IsEmpty()
                               ? taBanka.FieldByName(u"Doklad"_s)->AsString()
                               : ds.FieldByName(u"DoklRada"_s)->AsString() + ds.FieldByName(u"DoklCislo"_s)->AsString();
    return PostPaymentRecord(ds, batchMode ? QVariantList() : OldBankaPValues, u"B"_s, kBankItemsCaption, doklad,
                             batchMode, ds.FieldByName(u"Klic"_s)->AsInteger());
}

// --- the rules -------------------------------------------------------------------------------------

void TdmC::AttachBankRules()
{
    using dataset::TFieldType;
    // The calculated fields are added before the CalcFields rules, which look them up by name. A
    // field that is missing here cannot be filled there. The size matters only for the text
    // fields, the others carry 0.
    for (const auto& [name, type, size] :
         std::initializer_list<std::tuple<QString, TFieldType, int>>{{u"CaMena"_s, TFieldType::ftString, 3},
                                                                     {u"CaCelkemObrat"_s, TFieldType::ftFloat, 0},
                                                                     {u"CaCastkaPS"_s, TFieldType::ftFloat, 0},
                                                                     {u"CaCastkaPrijem"_s, TFieldType::ftFloat, 0},
                                                                     {u"CaCastkaVydej"_s, TFieldType::ftFloat, 0},
                                                                     {u"CaPSText"_s, TFieldType::ftString, 20},
                                                                     {u"CaKurzMnTxt"_s, TFieldType::ftString, 8},
                                                                     {u"CaKurzTxt"_s, TFieldType::ftString, 10}})
        taBanka.AddCalcField(name, type, size);
    for (const auto& [name, type, size] :
         std::initializer_list<std::tuple<QString, TFieldType, int>>{{u"CaKdyVystaveno"_s, TFieldType::ftDate, 0},
                                                                     {u"CaDoklad"_s, TFieldType::ftString, 12},
                                                                     {u"CaCastkaZn"_s, TFieldType::ftFloat, 0},
                                                                     {u"CaCastkaVlastniZn"_s, TFieldType::ftFloat, 0},
                                                                     {u"CaSmerPlatbyNazev"_s, TFieldType::ftString, 8},
                                                                     {u"CaUctovanoNazev"_s, TFieldType::ftString, 8},
                                                                     {u"CaCelkemV"_s, TFieldType::ftFloat, 0}})
        taBankaP.AddCalcField(name, type, size);
    AddDisplayFields(
        taBankaP, {u"CaFirmaNazev"_s, u"CaNazevDruhu"_s, u"CaZpusUctNazev"_s, u"CaNazevTypuDPH"_s, u"CaNazevSloupce"_s,
                   u"CaOznDPHz"_s, u"CaOznDPHs"_s, u"CaOznDPH0"_s, u"CaDatumUskutDPH"_s});
    LinkBankaItems();

    // Fills the statement's calculated fields from stored values only. The split into PS, Prijem
    // and Vydej uses the same AmountsOf as the save, so the window and the series totals agree.
    data::Rules(taBanka).On(data::TRecordEvent::CalcFields, [](TDataSet& ds) {
        const double kredit = ds.FieldByName(u"CelkemKredit"_s)->AsFloat();
        const double debet = ds.FieldByName(u"CelkemDebet"_s)->AsFloat();
        const bool ps = ds.FieldByName(u"ZaznamPS"_s)->AsBoolean();
        const TBankaAmounts a = AmountsOf(kredit, debet, ps);
        // The currency is not stored on the statement but found through its series, and
        // GetBankaDefaultValue relies on it. Without the ledger module it is empty.
        ds.FieldByName(u"CaMena"_s)
            ->SetValue(ledger::dmL ? ledger::dmL->taDoklRady
                                         .Lookup(u"Rada"_s, ds.FieldByName(u"DoklRada"_s)->AsString(), u"Mena"_s)
                                         .toString()
                                   : QString());
        // The turnover is subtracted in hundredths: 0.30 less 0.10 is 30 - 10 = 20, exactly 0.20,
        // where plain doubles would give slightly less.
        ds.FieldByName(u"CaCelkemObrat"_s)->SetValue(FromHundredths(Hundredths(kredit) - Hundredths(debet)));
        ds.FieldByName(u"CaCastkaPS"_s)->SetValue(a.PS);
        ds.FieldByName(u"CaCastkaPrijem"_s)->SetValue(a.Prijem);
        ds.FieldByName(u"CaCastkaVydej"_s)->SetValue(a.Vydej);
        ds.FieldByName(u"CaPSText"_s)->SetValue(ps ? u"počáteční stav"_s : QString());
        ds.FieldByName(u"CaKurzMnTxt"_s)
            ->SetValue(ledger::FormatKurzJednotka(
                ds.FieldByName(u"KurzMn"_s)->IsNull() ? 1.0 : ds.FieldByName(u"KurzMn"_s)->AsFloat()));
        ds.FieldByName(u"CaKurzTxt"_s)->SetValue(u"Kurz"_s);
    });
    data::Rules(taBankaP).On(data::TRecordEvent::CalcFields, [this](TDataSet& ds) { taBankaPCalcFields(ds); });

    // Sets the statement's rate and its number of units from the series and the date. It runs for
    // a new statement and again whenever the designation or the date changes.
    const auto rateOfStatement = [](TDataSet& ds) {
        if (!ledger::dmL)
            return;
        const QString mena = SeriesCurrency(ds.FieldByName(u"DoklRada"_s)->AsString());
        const QDate date = ds.FieldByName(u"KdyVystaveno"_s)->AsDate();
        // A rate is looked up only if the firm uses foreign currencies and the series has a
        // currency other than the firm's. In all other cases both fields become 1.0. A statement
        // without a date takes today's rate.
        const bool foreign = ledger::dmL->FirmaBool(u"PouzitCiziMeny"_s) && mena != ledger::dmL->FirmaString(u"Mena"_s);
        ds.FieldByName(u"Kurz"_s)->SetValue(
            foreign ? ledger::dmL->GetCurrencyRateForDate(mena, date.isValid() ? date : QDate::currentDate()) : 1.0);
        ds.FieldByName(u"KurzMn"_s)->SetValue(foreign ? CurrencyUnits(mena) : 1.0);
    };
    data::Rules(taBanka).On(data::TRecordEvent::AfterOpen, [this, rateOfStatement](TDataSet& ds) {
        // A designation typed in is checked on its own: another agenda's
        // series or a missing number is refused with the list of findings.
        AttachFieldValidation(ds, {u"Doklad"_s}, kBankaCaption, [this](data::TCheckList& errors, TField* fl) {
            return CheckBankaErrors(errors, fl, true);
        });
        // Control runs from splitting the typed text into series and number, through the offer of
        // a free number, to a warning and the new rate. The later steps read DoklRada and
        // DoklCislo, so the split has to come first.
        ds.FieldByName(u"Doklad"_s)->OnChange = [this, rateOfStatement](TField& fl) {
            TDataSet& d = *fl.DataSet();
            ledger::TdmL& l = *ledger::dmL;
            l.SplitDocumentNumberToFields(&fl, kBankaCaption, d.FieldByName(u"DoklCislo"_s),
                                          d.FieldByName(u"DoklRada"_s));
            QString proposal;
            if (l.OfferNextFreeDocumentNumberOnChange(d.FieldByName(u"DoklRada"_s), d.FieldByName(u"DoklCislo"_s),
                                                      BankaEditStartRada, BankaEditStartCislo, kBankaCaption,
                                                      proposal)) {
                // An empty proposal puts back the designation the edit started with: from series
                // B1 and number 0007 that is B10007. Otherwise the series is joined with the
                // proposed number. The return then skips the warning and the rate for a text that
                // has just been replaced.
                fl.SetValue(proposal.isEmpty() ? BankaEditStartRada + BankaEditStartCislo
                                               : d.FieldByName(u"DoklRada"_s)->AsString() + proposal);
                return;
            }
            // Only a stored statement whose designation now differs from the one noted in
            // BeforeEdit brings the warning. It informs and refuses nothing: the change stands
            // until the user cancels it.
            if (d.State() == TDataSetState::dsEdit &&
                (d.FieldByName(u"DoklRada"_s)->AsString() != BankaEditStartRada ||
                 d.FieldByName(u"DoklCislo"_s)->AsString() != BankaEditStartCislo) &&
                Interactive)
                MsgBoxWarning(kBankaCaption,
                              u"Změnil(a) jste označení dokladu, což není obvyklý úkon. Původní "
                              "hodnoty záznamu můžete vrátit klávesou Esc."_s);
            // A new designation can mean another series and so another currency, so the rate is
            // worked out again.
            rateOfStatement(d);
            // The items stay under their designation until the store.
        };
        ds.FieldByName(u"KdyVystaveno"_s)->OnChange = [rateOfStatement](TField& fl) { rateOfStatement(*fl.DataSet()); };
        const auto rateChanged = [this](TField& fl) {
            TDataSet& d = *fl.DataSet();
            // Items are converted again only for a stored statement in a foreign currency that is
            // being edited. A statement being inserted is left out, and so is one in the firm's
            // own currency, where rateOfStatement merely writes 1.0.
            if (!ledger::dmL || !ledger::dmL->FirmaBool(u"PouzitCiziMeny"_s) ||
                SeriesCurrency(d.FieldByName(u"DoklRada"_s)->AsString()) == ledger::dmL->FirmaString(u"Mena"_s) ||
                d.State() != TDataSetState::dsEdit || !taBankaP.Active())
                return;
            // Each item converted again and re-posted; the statement's
            // totals stay with the header being edited.
            m_bankRateChange = true;
            try {
                // The flag set above makes each item's save leave out the recount of the
                // statement, which would otherwise store the header while the user is still
                // editing it. It also stops a cancelled item from cancelling the header's edit.
                taBankaP.First();
                while (!taBankaP.Eof()) {
                    taBankaP.Edit();
                    ConvertBankaPAmount();
                    data::PostWithoutConfirmation(taBankaP);
                    taBankaP.Next();
                }
            } catch (...) {
                // The flag has to be cleared on this way out too. Left set, it would make later
                // item saves skip the recount and the statement's totals would stop following its
                // items.
                m_bankRateChange = false;
                throw;
            }
            m_bankRateChange = false;
        };
        ds.FieldByName(u"Kurz"_s)->OnChange = rateChanged;
        ds.FieldByName(u"KurzMn"_s)->OnChange = rateChanged;
    });

    data::Rules(taBanka).On(data::TRecordEvent::NewRecord, [this, rateOfStatement](TDataSet& ds) {
        // With no snapshot the save takes nothing off the series totals and only adds the new
        // statement's amounts. Leftovers of an earlier edit would be subtracted wrongly.
        OldBankaValues.clear();
        BankaEditStartRada.clear();
        BankaEditStartCislo.clear();
        ds.FieldByName(u"CelkemKredit"_s)->SetValue(0.0);
        ds.FieldByName(u"CelkemDebet"_s)->SetValue(0.0);
        ds.FieldByName(u"PocetPolozek"_s)->SetValue(0);
        ds.FieldByName(u"ZaznamPS"_s)->SetValue(false);
        if (!IsFirmaOpen())
            return;
        const QString rada = ds.FieldByName(u"DoklRada"_s)->AsString();
        // A number is proposed only when the new record already has its series. The rate comes
        // after it because it depends on that series.
        if (!rada.isEmpty())
            ds.FieldByName(u"Doklad"_s)->SetValue(ledger::dmL->ProposeDocumentNumber(ds, rada));
        rateOfStatement(ds);
    });
    data::Rules(taBanka).On(data::TRecordEvent::BeforeInsert, [](TDataSet& ds) {
        // A statement needs a series to be numbered in. Without a master link no series has been
        // chosen, so the insert is stopped before the record exists.
        if (!static_cast<TFTable&>(ds).MasterSource()) {
            MsgBoxError(kBankaCaption,
                        u"Nový záznam nelze pořídit bez výběru dokladové řady. Vyberte nejprve řadu dokladů v obsahu. "
                        "Přejděte do Obsahu klávesou Alt+B, vyberte řadu, stiskněte Enter a můžete pořídit nový "
                        "záznam."_s);
            dataset::Abort();
        }
        if (ledger::dmL->WarnUnsavedRegisters())
            dataset::Abort();
    });
    data::Rules(taBanka).On(data::TRecordEvent::BeforeEdit, [this](TDataSet& ds) {
        if (ledger::dmL->WarnUnsavedRegisters())
            dataset::Abort();
        // The snapshot is taken after the refusal above, so an edit that is turned away leaves the
        // earlier values alone. The save needs it to know what to take off the series, and the
        // start designation tells it where the items are stored.
        OldBankaValues = Snapshot(ds);
        BankaEditStartRada = ds.FieldByName(u"DoklRada"_s)->AsString();
        BankaEditStartCislo = ds.FieldByName(u"DoklCislo"_s)->AsString();
    });
    data::Rules(taBanka).Before(data::TSaveOp::Post, [this](TDataSet& ds) {
        ledger::TdmL& l = *ledger::dmL;
        // Comes before the checks, so that they judge the number the user finally accepted and not
        // one that has been used meanwhile.
        OfferNextNumberIfUsed(ds, u"CBANKA.DB"_s, kBankaCaption);
        if (l.WarnUnsavedRegisters())
            dataset::Abort();
        if (IsRecordInPeriod(ds) && data::MasterSumUpdateIdle()) {
            data::TCheckList errors, warnings;
            CheckBankaErrors(errors, nullptr, true);
            // Errors stop the save even if the window showing them returns false.
            if (data::ShowDiscrepancies(kBankaCaption, errors, warnings) || !errors.IsEmpty())
                dataset::Abort();
        }
    });
    data::Rules(taBanka).InUnit(data::TUnitStep::BeforePost, [this](TDataSet& ds) {
        const bool inserting = ds.State() == TDataSetState::dsInsert;
        const QString rada = ds.FieldByName(u"DoklRada"_s)->AsString();
        const QString cislo = ds.FieldByName(u"DoklCislo"_s)->AsString();
        TakeDocumentNumber(ds, u"CBANKA.DB"_s);
        if (IsRecordInPeriod(ds)) {
            // The series totals: the statement as it was off, as it is on.
            if (!OldBankaValues.isEmpty()) {
                // The snapshot is a plain list in field order, so an old value is found by the
                // index of its field.
                const auto old = [&ds, this](const QString& name) {
                    return OldBankaValues.value(ds.FieldByName(name)->Index());
                };
                // The old flag goes with the old sums, so a statement that changes its kind is
                // taken off the right totals. An ordinary one with 1000.00 and 300.00 that becomes
                // an opening balance loses 1000.00 from Prijem and 300.00 from Vydej, and its
                // balance goes to PS.
                const TBankaAmounts a = AmountsOf(old(u"CelkemKredit"_s).toDouble(), old(u"CelkemDebet"_s).toDouble(),
                                                  old(u"ZaznamPS"_s).toBool());
                const QString oldRada = old(u"DoklRada"_s).toString();
                AddToSeriesField(oldRada, u"Prijem"_s, -a.Prijem);
                AddToSeriesField(oldRada, u"Vydej"_s, -a.Vydej);
                AddToSeriesField(oldRada, u"PS"_s, -a.PS);
            }
            const TBankaAmounts a =
                AmountsOf(ds.FieldByName(u"CelkemKredit"_s)->AsFloat(), ds.FieldByName(u"CelkemDebet"_s)->AsFloat(),
                          ds.FieldByName(u"ZaznamPS"_s)->AsBoolean());
            // If Kredit rises from 1000.00 to 1200.00, the series gets -1000.00 and +1200.00, a
            // net 200.00. If the series itself changed, the old one loses the whole amount and the
            // new one gains it, because each half uses its own series.
            AddToSeriesField(rada, u"Prijem"_s, a.Prijem);
            AddToSeriesField(rada, u"Vydej"_s, a.Vydej);
            AddToSeriesField(rada, u"PS"_s, a.PS);
            // The items and their lines follow a new designation here, in this save.
            if (!inserting && (rada != BankaEditStartRada || cislo != BankaEditStartCislo))
                MoveItemsToDesignation(u"CBANKAP.DB"_s, BankaEditStartRada, BankaEditStartCislo, rada, cislo,
                                       ds.FieldByName(u"Doklad"_s)->AsString());
        }
    });
    // Runs in the same unit as the statement, after it has been written, so a save that fails does
    // not leave the series advanced.
    data::Rules(taBanka).InUnit(data::TUnitStep::AfterPost,
                                [this](TDataSet& ds) { AdvanceSeriesOfStored(ds, u"DoklRada"_s, u"DoklCislo"_s); });
    data::Rules(taBanka).AfterCommit(data::TSaveOp::Post, [this](TDataSet&) {
        // Dropped only after the commit. A save that fails may be tried again and then needs the
        // same old amounts to take off the series.
        OldBankaValues.clear();
        // The values of the next edit start afresh.
        BankaEditStartRada = taBanka.FieldByName(u"DoklRada"_s)->AsString();
        BankaEditStartCislo = taBanka.FieldByName(u"DoklCislo"_s)->AsString();
        // Stored by an item's save, the items refresh themselves.
        if (!m_bankHeaderLockedByItem && taBankaP.Active() && taBankaP.State() == TDataSetState::dsBrowse)
            taBankaP.Refresh();
        // The series totals were changed by the save, so the open table is read again, but only in
        // browse state, where no unsaved edit can be disturbed.
        if (ledger::dmL && ledger::dmL->taDoklRady.Active() &&
            ledger::dmL->taDoklRady.State() == TDataSetState::dsBrowse)
            ledger::dmL->taDoklRady.Refresh();
    });
    data::Rules(taBanka).InUnit(data::TUnitStep::BeforeDelete, [this](TDataSet& ds) {
        UnsavedDependenciesRefusal().RaiseIfRefused();
        ledger::TdmL& l = *ledger::dmL;
        db::Database& database = SharedDb();
        const QString rada = ds.FieldByName(u"DoklRada"_s)->AsString();
        const QString cislo = ds.FieldByName(u"DoklCislo"_s)->AsString();
        const SqlBuilder key = SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s}, {rada, cislo});
        // Every refusal before the first write.
        struct TItem {
            int Klic;
            QString Uctovano, DoklSRada, DoklSCislo, SmerPlatby, MenaCizi;
            QDate DatumDPH;
            double Castka, CastkaVlastni, CastkaCizi;
        };
        // The items are read into memory and the query is finished at the end of its block before
        // anything is written. The checks and the later reversals then work on the same rows.
        std::vector<TItem> items;
        {
            SqlBuilder q;
            q.raw(u"select "_s)
                .identList({u"Klic"_s, u"Uctovano"_s, u"DoklSRada"_s, u"DoklSCislo"_s, u"SmerPlatby"_s, u"MenaCizi"_s,
                            u"DatumDPH"_s, u"Castka"_s, u"CastkaVlastni"_s, u"CastkaCizi"_s});
            q.raw(u" from "_s).ident(database.requireTable(u"CBANKAP.DB"_s)).raw(u" where "_s).append(key);
            db::Statement st = database.prepare(q);
            const auto real = [&st](int i) { return st.isNull(i) ? 0.0 : st.real(i); };
            // The row is filled by position, so the column list, the members of TItem and these
            // values must stay in the same order.
            while (st.next())
                items.push_back({st.integer(0), st.text(1), st.text(2), st.text(3), st.text(4), st.text(5),
                                 st.isNull(6) ? QDate() : st.date(6), real(7), real(8), real(9)});
        }
        // One item is enough to refuse the whole statement: either a valid VAT date outside the
        // period or a posting made by hand, marked R. Items without a VAT date pass the first
        // test.
        for (const TItem& item : items) {
            if (item.DatumDPH.isValid() && l.IsOutsideObdobiDPH(item.DatumDPH, QDate()))
                Refuse(kRefusalVatPeriodClosed,
                       u"Záznam nelze smazat, datum DPH některé z položek je mimo "
                       "zpracovávané období DPH. Období lze změnit v nastavení firmy."_s);
            if (item.Uctovano == u"R"_s)
                Refuse(kRefusalPostedByHand, kManualPosting);
        }
        JournalBusyRefusal().RaiseIfRefused();
        if (!IsRecordInPeriod(ds))
            return;
        // Comes before the first change, so a conflict over an item is reported while nothing has
        // been written yet.
        RefuseItemsLockedElsewhere(taBanka, u"CBANKAP.DB"_s, rada, cislo);
        const TBankaAmounts a =
            AmountsOf(ds.FieldByName(u"CelkemKredit"_s)->AsFloat(), ds.FieldByName(u"CelkemDebet"_s)->AsFloat(),
                      ds.FieldByName(u"ZaznamPS"_s)->AsBoolean());
        // The exact opposite of what the save added, worked out by the same AmountsOf.
        AddToSeriesField(rada, u"Prijem"_s, -a.Prijem);
        AddToSeriesField(rada, u"Vydej"_s, -a.Vydej);
        AddToSeriesField(rada, u"PS"_s, -a.PS);
        const QString mena = SeriesCurrency(rada);
        // The list is shared with the saves of single items, so leftovers have to go before this
        // delete collects its own documents.
        m_paidDocsToRefresh.clear();
        for (const TItem& item : items) {
            if (UnpostDocumentFromJournal(rada, cislo, item.Klic, true, 0) == TPostResult::Refused)
                Refuse(kRefusalPostingFailed, kPostingFailed);
            QString smer, pzMena;
            // Only items that name a paid document have something to give back, and only if that
            // document is found and paid documents are not being skipped.
            if (!item.DoklSCislo.isEmpty() && !SkipPaidDocuments() &&
                GetPZDirectionAndCurrency(item.DoklSRada, item.DoklSCislo, smer, pzMena)) {
                // An item in the same direction as the document had added to what was paid, so it
                // is now taken off: 500.00 moves by -500.00. An item in the opposite direction had
                // lowered it, so the same amount is added back.
                const double sign = smer == item.SmerPlatby ? 1.0 : -1.0;
                // The amount has to be in the paid document's currency. That is Castka if the
                // document shares the series currency, or CastkaCizi if it matches the item's
                // MenaCizi. If neither fits, 0.0 is moved, while CastkaVlastni is still reversed
                // below.
                const double zn = pzMena == mena                                 ? item.Castka
                                  : !pzMena.isEmpty() && pzMena == item.MenaCizi ? item.CastkaCizi
                                                                                 : 0.0;
                MovePaidAmounts(item.DoklSRada, item.DoklSCislo, -sign * zn, -sign * item.CastkaVlastni);
                // Series and number are joined by a tab, and the step after the delete takes them
                // apart at the first one. The payment dates wait until then, when the items are
                // gone from the table.
                m_paidDocsToRefresh << item.DoklSRada + u'\t' + item.DoklSCislo;
            }
        }
        // Removes all items with one statement that bypasses taBankaP, so the items' own delete
        // rules do not run. That is why the loop above has to undo their journal lines and
        // payments itself, and why it must come first.
        database.exec(SqlBuilder::remove(database.requireTable(u"CBANKAP.DB"_s), key));
    });
    data::Rules(taBanka).InUnit(data::TUnitStep::AfterDelete, [this](TDataSet&) {
        const QStringList docs = m_paidDocsToRefresh;
        m_paidDocsToRefresh.clear();
        for (const QString& doc : docs)
            RefreshPZPaymentDates(doc.section(u'\t', 0, 0), doc.section(u'\t', 1));
    });
    data::Rules(taBanka).AfterCommit(data::TSaveOp::Delete, [this](TDataSet&) {
        OldBankaValues.clear();
        // The items were removed behind this dataset's back, so it has to be read again to stop
        // showing them.
        if (taBankaP.Active())
            taBankaP.Refresh();
        if (ledger::dmL && ledger::dmL->taDoklRady.Active() &&
            ledger::dmL->taDoklRady.State() == TDataSetState::dsBrowse)
            ledger::dmL->taDoklRady.Refresh();
    });

    // --- the items ---
    const auto forgetFill = [this] {
        // Switches the calculated fields back on after a batch item. A batch then ends only the
        // filling and keeps what it has looked up for the next items until RecalcBankaFromItems,
        // while outside a batch everything is forgotten.
        taBankaP.SetAutoCalcFields(true);
        if (DeferBankRecount)
            m_bankItemSeriesCurrency.Filling = false;
        else
            m_bankItemSeriesCurrency = {};
    };
    data::Rules(taBankaP).On(data::TRecordEvent::AfterOpen, [this](TDataSet& ds) {
        AttachPaidFieldRules(TPaidMember::BankItem, ds);
        // Converts the item when its amount or rate changes. In the firm's own currency there is
        // nothing to convert, so it returns before the call.
        const auto convert = [this](TField& fl) {
            TDataSet& d = *fl.DataSet();
            if (!ledger::dmL ||
                BankItemSeriesCurrency(d.FieldByName(u"DoklRada"_s)->AsString()) == ledger::dmL->FirmaString(u"Mena"_s))
                return;
            QString error;
            if (!ConvertBankaPAmount(&error) && Interactive)
                MsgBoxWarning(kBankItemsCaption, error);
        };
        ds.FieldByName(u"Castka"_s)->OnChange = convert;
        ds.FieldByName(u"Kurz"_s)->OnChange = convert;
        AttachVatFieldRules(ds, true);
        AttachVatPeriodValidation(ds,
                                  {u"DatumDPH"_s, u"TypDPH"_s, u"ZpracovatDPH"_s, u"ZaklDPHz"_s, u"ZaklDPHs"_s,
                                   u"DPHz"_s, u"DPHs"_s, u"BezDane"_s},
                                  &OldBankaPValues, kBankItemsCaption);
        AttachFieldValidation(ds,
                              {u"VarSym"_s, u"SpecSym"_s, u"KonSym"_s, u"Druh"_s, u"UcetMD"_s, u"UcetD"_s, u"Sloupec"_s,
                               u"SmerPlatby"_s, u"ZpusobUctovani"_s},
                              kBankItemsCaption, [this](data::TCheckList& errors, TField* fl) {
                                  return CheckBankaPErrors(errors, fl, true);
                              });
    });
    data::Rules(taBankaP).On(data::TRecordEvent::NewRecord, [this](TDataSet& ds) {
        // A new item has no earlier state, so the save must not find values of the item edited
        // before it and reverse a payment that this one never made.
        OldBankaPValues.clear();
        if (!IsFirmaOpen())
            return;
        ledger::TdmL& l = *ledger::dmL;
        ds.FieldByName(u"ZpusobUctovani"_s)
            ->SetValue(l.IsHousehold() ? u"A"_s : l.FirmaString(u"ImplZpusobUctovani"_s));
        ds.FieldByName(u"Uctovano"_s)->SetValue(u"N"_s);
        ds.FieldByName(u"ZpracovatDPH"_s)->SetValue(false);
        ds.FieldByName(u"ZalohaUct"_s)->SetValue(false);
        // The item starts with the statement's rate, units and date, and each can then be changed
        // on the item alone. Without an open statement they stay unset.
        if (taBanka.Active() && !taBanka.IsEmpty()) {
            ds.FieldByName(u"Kurz"_s)->SetValue(taBanka.FieldByName(u"Kurz"_s)->Value());
            ds.FieldByName(u"KurzMn"_s)->SetValue(taBanka.FieldByName(u"KurzMn"_s)->Value());
            ds.FieldByName(u"KdyUcPripad"_s)->SetValue(taBanka.FieldByName(u"KdyVystaveno"_s)->Value());
        }
    });
    const auto refuseChange = [this](const QString& text) {
        // Shared gate for inserting and editing an item. All refusals come before the header is
        // locked, so an attempt that is turned away leaves the statement untouched.
        if (const dataset::TRefusal busy = JournalBusyRefusal()) {
            MsgBoxError(kBankItemsCaption, busy.Message());
            dataset::Abort();
        }
        if (HasUnsavedDependencies())
            dataset::Abort();
        if (!taBanka.Active() || taBanka.IsEmpty())
            dataset::Abort();
        if (!taBanka.IsInDTInterval()) {
            MsgBoxInfo(kBankItemsCaption, text);
            dataset::Abort();
        }
        // The header is locked at the start of the edit because the item's save will rewrite its
        // totals. A conflict then shows before the user has typed anything.
        LockHeaderForItem(taBanka, m_bankHeaderLockedByItem);
        PaidDocChosenByVarSym = false;
        // A batch of items (a statement stored at once) keeps what it read
        // until its statement is recounted: nothing else changes the series
        // or the paid documents' direction and currency meanwhile.
        if (!DeferBankRecount)
            m_bankItemSeriesCurrency = {};
        // From here until the store or the cancel, the item counts as being filled, and the
        // lookups of currency and paid document are remembered. The batch row of the preceding
        // item is dropped in the next step.
        m_bankItemSeriesCurrency.Filling = true;
        m_batchPaidRow.reset();
        // A batch fills its items without a window to show them: their
        // calculated fields are worked out once, before the store reads
        // them, not for every value the item is given.
        taBankaP.SetAutoCalcFields(!DeferBankRecount);
    };
    data::Rules(taBankaP).On(data::TRecordEvent::BeforeInsert, [refuseChange](TDataSet&) {
        refuseChange(u"Záznam nelze pořídit, protože doklad není ve zpracovávaném období"_s);
    });
    data::Rules(taBankaP).On(data::TRecordEvent::BeforeEdit, [this, refuseChange](TDataSet& ds) {
        refuseChange(u"Záznam nelze změnit, protože doklad není ve zpracovávaném období"_s);
        // Taken only once the edit has been allowed. The save compares the item with these values
        // to correct the paid document and the journal.
        OldBankaPValues = Snapshot(ds);
    });
    data::Rules(taBankaP).On(data::TRecordEvent::BeforeCancel, [this](TDataSet&) { PaidDocChosenByVarSym = false; });
    data::Rules(taBankaP).On(data::TRecordEvent::AfterCancel, [this, forgetFill](TDataSet&) {
        // An item that opened the header also closes it again on cancel. During a rate change the
        // header is in the user's own edit, so it is left open.
        if (m_bankHeaderLockedByItem && taBanka.State() == TDataSetState::dsEdit && !m_bankRateChange)
            taBanka.Cancel();
        m_bankHeaderLockedByItem = false;
        forgetFill();
    });
    // The calculated fields and the default date that the checks read, set
    // for the check lists before the unit and again for a save without them.
    const auto prepareBankItem = [this](TDataSet& ds) {
        if (!ds.AutoCalcFields()) {
            // The key (a field without rules) given its own value again
            // works the calculated fields out.
            ds.SetAutoCalcFields(true);
            TField* klic = ds.FieldByName(u"Klic"_s);
            klic->SetValue(klic->Value());
        }
        // Fills only a missing date, so the second call in the same save finds the date in place
        // and leaves it alone.
        if (ds.FieldByName(u"KdyUcPripad"_s)->IsNull() && taBanka.Active() && !taBanka.IsEmpty())
            ds.FieldByName(u"KdyUcPripad"_s)->SetValue(taBanka.FieldByName(u"KdyVystaveno"_s)->Value());
    };
    data::Rules(taBankaP).Before(data::TSaveOp::Post, [this, prepareBankItem](TDataSet& ds) {
        prepareBankItem(ds);
        if (HasUnsavedDependencies())
            dataset::Abort();
        // The check lists are shown only to a user at a window. A save without one goes on to the
        // unit, where refusals are raised instead of shown.
        if (IsRecordInPeriod(ds) && data::MasterSumUpdateIdle() && Interactive) {
            data::TCheckList errors, warnings;
            CheckBankaPErrors(errors, nullptr, true);
            CheckBankaPWarnings(warnings, nullptr, true);
            if (data::ShowDiscrepancies(kBankItemsCaption, errors, warnings) || !errors.IsEmpty())
                dataset::Abort();
        }
    });
    data::Rules(taBankaP).InUnit(data::TUnitStep::BeforePost, [this, prepareBankItem](TDataSet& ds) {
        prepareBankItem(ds);
        if (!IsRecordInPeriod(ds))
            return;
        // The key comes first, because the posting below reads Klic to tell this item's journal
        // lines from those of others in the same statement.
        AssignItemKey(ds, u"CBANKAP.DB"_s);
        // Passes the old values along with the current ones, so an earlier payment can be reversed
        // and the new one applied in one call. The false marks a save, the delete rule passes
        // true.
        UpdatePaidDocument(ds, OldBankaPValues, false, kBankItemsCaption);
        if (!PostBankaPToJournal(false))
            Refuse(kRefusalPostingFailed, kPostingFailed);
    });
    const auto afterItemWritten = [this](TDataSet&) {
        const QStringList docs = m_paidDocsToRefresh;
        m_paidDocsToRefresh.clear();
        // A batch only collects the documents, and their dates are refreshed together at the
        // recount. A rate change refreshes at once, since no recount follows it.
        if (DeferBankRecount && !m_bankRateChange)
            m_deferredPaidDocs << docs;
        else
            for (const QString& doc : docs)
                RefreshPZPaymentDates(doc.section(u'\t', 0, 0), doc.section(u'\t', 1));
        // The recount is left out during a rate change, when the header is being edited, and in a
        // batch, whose caller runs it once at the end. A batch of 200 items thus stores its
        // statement once instead of 200 times.
        if (!m_bankRateChange && !DeferBankRecount)
            RecalcBankaFromItems();
    };
    data::Rules(taBankaP).InUnit(data::TUnitStep::AfterPost, afterItemWritten);
    data::Rules(taBankaP).InUnit(data::TUnitStep::AfterDelete, afterItemWritten);
    data::Rules(taBankaP).AfterCommit(data::TSaveOp::Post, [this, forgetFill](TDataSet&) {
        // The snapshot goes only after the commit, so a failed store can be repeated with the same
        // earlier values.
        OldBankaPValues.clear();
        forgetFill();
    });
    data::Rules(taBankaP).InUnit(data::TUnitStep::BeforeDelete, [this](TDataSet& ds) {
        ledger::TdmL& l = *ledger::dmL;
        // A delete from browse has no snapshot yet, so one is taken now. If the item was being
        // edited, the values from before the edit are used, since those are what the journal and
        // the paid document reflect.
        const QVariantList old = ds.State() == TDataSetState::dsBrowse ? Snapshot(ds) : OldBankaPValues;
        const QDate oldDate = old.value(ds.FieldByName(u"DatumDPH"_s)->Index()).toDate();
        const QDate date = ds.FieldByName(u"DatumDPH"_s)->AsDate();
        // Both the stored and the present VAT date are tested, so moving the date into the open
        // period first does not make an item of a closed one deletable.
        if ((oldDate.isValid() || date.isValid()) && l.IsOutsideObdobiDPH(oldDate, date))
            Refuse(kRefusalVatPeriodClosed,
                   u"Záznam nelze smazat, datum DPH je mimo zpracovávané období DPH. "
                   "Období lze změnit v nastavení firmy."_s);
        JournalBusyRefusal().RaiseIfRefused();
        UnsavedDependenciesRefusal().RaiseIfRefused();
        if (!taBanka.Active() || taBanka.IsEmpty() || !taBanka.IsInDTInterval())
            Refuse(kRefusalDocumentOutOfPeriod, u"Záznam nelze smazat, protože doklad není ve zpracovávaném období."_s);
        if (ds.FieldByName(u"Uctovano"_s)->AsString() == u"R"_s)
            Refuse(kRefusalPostedByHand, kManualPosting);
        // The header is locked only after the refusals above, and it stays reserved for the
        // recount that follows the delete.
        LockHeaderForItem(taBanka, m_bankHeaderLockedByItem);
        OldBankaPValues = old;
        m_paidDocsToRefresh.clear();
        UpdatePaidDocument(ds, OldBankaPValues, true, kBankItemsCaption);
        const auto o = [&ds, &old](const QString& name) { return old.value(ds.FieldByName(name)->Index()); };
        // The journal lines are looked for under the stored designation and key, because the
        // fields may already hold values that were never saved. A refusal here fails the whole
        // unit, including the payment reversed just before.
        if (UnpostDocumentFromJournal(o(u"DoklRada"_s).toString(), o(u"DoklCislo"_s).toString(), o(u"Klic"_s).toInt(),
                                      true, 0) == TPostResult::Refused)
            Refuse(kRefusalPostingFailed, kPostingFailed);
    });
}

}  // namespace pelorn::documents
