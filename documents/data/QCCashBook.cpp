// Cash documents (CPOKL) and the items of summary cash documents (CPOKLSD):
// defaults, refusals, checks, the paid receivables and payables, the series
// totals, posting, the header's sums and the delete with items, and the
// balance of a cash series. Every store moves its totals and its journal
// lines in the record's own save.
#include "documents/data/QCCashBook.h"
#include "documents/data/DataModC.h"
#include "documents/data/QCPaymentRules.h"

#include "data/DAbs.h"
#include "data/DMasterTotals.h"
#include "data/DRules.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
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

#include <utility>

namespace pelorn::documents {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;
using namespace payments;

namespace {

const QString kCashItemsCaption = u"Položky souhrnného pokladního dokladu"_s;

// Reads one field out of a snapshot by the field's index in the dataset. An empty snapshot gives
// an invalid variant, which reads as an empty string or as 0, so a caller that must tell a new
// record from an old one tests the list itself.
QVariant CashOldOf(TDataSet& ds, const QVariantList& old, const QString& name)
{
    return old.value(ds.FieldByName(name)->Index());
}

}  // namespace

TCCashBook::TCCashBook(TdmC& module)
    : TCAgendaRules(module),
      taPokladna(module.taPokladna),
      taPokladnaSD(module.taPokladnaSD),
      dsPokladna(module.dsPokladna)
{
}

// The currency belongs to the document series, not to the record: DoklRada is looked up in the
// ledger's series, and a series with no Mena, or one not found, takes the firm's. Works for the
// header and its items alike, since both carry DoklRada. Without the ledger module the result is
// empty.
QString TCCashBook::CashCurrency(TDataSet& ds) const
{
    if (!ledger::dmL)
        return {};
    const QString mena =
        ledger::dmL->taDoklRady.Lookup(u"Rada"_s, ds.FieldByName(u"DoklRada"_s)->AsString(), u"Mena"_s).toString();
    return mena.isEmpty() ? ledger::dmL->FirmaString(u"Mena"_s) : mena;
}

bool TCCashBook::LinkPokladnaItems() { return m_module.LinkItemsToHeader(taPokladnaSD, dsPokladna, true); }

void TCCashBook::UnlinkPokladnaItems() { m_module.LinkItemsToHeader(taPokladnaSD, dsPokladna, false); }

// --- checks ---------------------------------------------------------------------------------

bool TCCashBook::CheckPokladnaErrors(data::TCheckList& errors, TField* field, bool full)
{
    return CheckPokladnaErrors(errors, taPokladna, field, full);
}

// Checks the record it is given, which need not be the row of taPokladna; the shorter overload
// passes that table. With a field it checks for that field, and the designation checks are left to
// the full run without one.
bool TCCashBook::CheckPokladnaErrors(data::TCheckList& errors, TDataSet& record, TField* field, bool full)
{
    // This test comes before the dereference of dmL below and must stay ahead of it.
    if (!m_module.IsFirmaOpen())
        return false;
    ledger::TdmL& l = *ledger::dmL;
    TDataSet& ds = record;
    const auto f = [&ds](const QString& name) { return ds.FieldByName(name); };
    // The caller's list may already hold lines, so the result compares counts: a list that comes
    // in with 2 and leaves with 3 gives true, one that leaves with 2 gives false.
    const int before = errors.Count();
    if (full && !field) {
        int count = 0;
        for (const QString& name : {u"Doklad"_s, u"KdyVystaveno"_s})
            ledger::CheckRequiredField(f(name), errors, count, true);
        l.CheckDocumentDesignationKeys(f(u"Doklad"_s), f(u"DoklRada"_s), f(u"DoklCislo"_s), count, errors);
        if (!f(u"Doklad"_s)->AsString().isEmpty())
            l.ValidateDocumentNumber(errors, f(u"Doklad"_s), u"P"_s, true, nullptr);
    }
    if (f(u"ZpusobUctovani"_s)->AsString() == u"S"_s) {
        // A summary document: its items carry kind, accounts and posting.
        data::TCheckList all;
        // The shared check runs into a scratch list, and just the lines tied to ZpusobUctovani,
        // DatumDPH or TypDPH are carried over; a line on Druh, for instance, is dropped because
        // the items answer for it. Lines and Fields run in parallel, so one index serves both, and
        // the fields are compared as pointers into the same record.
        m_module.CheckPaymentErrors(TdmC::TPaidMember::CashHeader, all, ds, field, full);
        for (int i = 0; i < all.Count(); ++i)
            if (all.Fields[static_cast<size_t>(i)] == f(u"ZpusobUctovani"_s) ||
                all.Fields[static_cast<size_t>(i)] == f(u"DatumDPH"_s) ||
                all.Fields[static_cast<size_t>(i)] == f(u"TypDPH"_s))
                errors.Add(all.Lines[i], all.Fields[static_cast<size_t>(i)]);
    } else {
        m_module.CheckPaymentErrors(TdmC::TPaidMember::CashHeader, errors, ds, field, full);
    }
    return errors.Count() > before;
}

bool TCCashBook::CheckPokladnaWarnings(data::TCheckList& warnings, TField* field, bool full)
{
    return CheckPokladnaWarnings(warnings, taPokladna, field, full);
}

// Header warnings belong to the check of a whole record: a call for a single field returns false
// and adds nothing. The item warnings below have no such gate and pass the field on.
bool TCCashBook::CheckPokladnaWarnings(data::TCheckList& warnings, TDataSet& record, TField* field, bool full)
{
    if (field || !m_module.IsFirmaOpen())
        return false;
    return m_module.CheckPaymentWarnings(TdmC::TPaidMember::CashHeader, warnings, record, field, full);
}

bool TCCashBook::CheckPokladnaSDErrors(data::TCheckList& errors, TField* field, bool full)
{
    return m_module.CheckPaymentErrors(TdmC::TPaidMember::CashItem, errors, field, full);
}

bool TCCashBook::CheckPokladnaSDWarnings(data::TCheckList& warnings, TField* field, bool full)
{
    return m_module.CheckPaymentWarnings(TdmC::TPaidMember::CashItem, warnings, field, full);
}

bool TCCashBook::RunPokladnaSDChecks(TField* field)
{
    return m_module.RunPaymentChecks(TdmC::TPaidMember::CashItem, field);
}

QString TCCashBook::PairedTransferText(const QString& protiDruh, const QString& doklRada)
{
    // The name of the kind comes first, then the series in brackets without its spaces: a kind
    // named Banka with the series "B 1" gives "Banka (B1)". An unknown kind, or no ledger module,
    // leaves "(B1)" alone.
    const QString name =
        ledger::dmL ? ledger::dmL->taDruhy.Lookup(u"Druh"_s, protiDruh, u"Nazev"_s).toString().trimmed() : QString();
    const QString series = u'(' + QString(doklRada).remove(u' ') + u')';
    return name.isEmpty() ? series : name + u' ' + series;
}

// --- defaults ---------------------------------------------------------------------------------

QVariant TCCashBook::GetPokladnaDefaultValue(TField* field)
{
    // An invalid variant means that there is no default, and the NewRecord rule then leaves the
    // field as it is. This differs from 0 or false, which are written.
    if (!field || !m_module.IsFirmaOpen())
        return {};
    ledger::TdmL& l = *ledger::dmL;
    const QString name = field->FieldName();
    if (name == u"KdyVystaveno"_s || name == u"KdyUcPripad"_s)
        return m_module.ProposedDocumentDate(TdmC::TDatedAgenda::Cash);
    if (name == u"ZpusobUctovani"_s)
        return l.FirmaString(u"ImplZpusobUctovani"_s);
    if (name == u"Uctovano"_s)
        return u"N"_s;
    if (name == u"ZpracovatDPH"_s || name == u"ZalohaUct"_s || name == u"SlozenyDokl"_s || name == u"Filler2"_s)
        return false;
    if (name == u"KurzMn"_s)
        return 1;
    // The rate depends on other fields of the same record: the series, through its currency, and
    // KdyUcPripad. Its answer can therefore change while a new record is being filled, which is
    // why NewRecord asks for it a second time.
    if (name == u"Kurz"_s) {
        TDataSet& ds = *field->DataSet();
        const QString mena = CashCurrency(ds);
        if (l.FirmaBool(u"PouzitCiziMeny"_s) && mena != l.FirmaString(u"Mena"_s)) {
            // The rate of the document's date, or of the date it is proposed.
            const QDate date = ds.FieldByName(u"KdyUcPripad"_s)->AsDate();
            return l.GetCurrencyRateForDate(
                mena, date.isValid() ? date : m_module.ProposedDocumentDate(TdmC::TDatedAgenda::Cash));
        }
        // With foreign currencies switched off, or in the firm's own currency, the rate is 1 and
        // no rate is looked up.
        return 1.0;
    }
    if (name == u"Castka"_s || name == u"CastkaVlastni"_s || name == u"PocetPolozek"_s)
        return 0;
    return {};
}

// Moves one document's amount in the totals of its series; sign is 1 to put it on and -1 to take
// it off. With castka 100 and sign 1, a receipt (P) adds 100 to Prijem and an expense (V) adds 100
// to Vydej. An empty series or an amount that rounds to zero moves nothing.
void TCCashBook::AddPokladnaToSeriesTotals(const QString& rada, const QString& druh, const QString& smer, double castka,
                                           int sign)
{
    if (rada.isEmpty() || RoundEx(-2, castka) == 0.0)
        return;
    QString field;
    double amount = sign * castka;
    // An opening balance has one field for both directions, so here the direction turns the sign:
    // an expense of 100 moves PS by -100, and taking it off again with sign -1 moves it by 100.
    // The kind is tested before the direction, or such a document would be counted as a receipt or
    // an expense.
    if (!druh.isEmpty() && druh == m_module.JournalSettings().DruhPS) {
        field = u"PS"_s;
        if (smer == u"V"_s)
            amount = -amount;
    } else if (smer == u"P"_s) {
        field = u"Prijem"_s;
    } else if (smer == u"V"_s) {
        field = u"Vydej"_s;
    } else {
        // A document with neither direction belongs to no total.
        return;
    }
    m_module.AddToSeriesField(rada, field, amount);
}

// Turns the change of a header into differences against the snapshot. Raising Castka from 100 to
// 150 in one series takes 100 off and puts 150 on; a move to another series takes 100 from the old
// one and gives 150 to the new. A new record has an empty snapshot and is just added, a deleted
// one is just taken off.
bool TCCashBook::UpdatePokladnaDependentTotals(bool deleting)
{
    TDataSet& ds = taPokladna;
    const QString caption = ledger::dmL->CashCaption();
    if (!m_module.UpdatePaidDocument(ds, m_oldHeaderValues, deleting, caption))
        return true;
    // The series totals: the old document off, the stored one on.
    if (!m_oldHeaderValues.isEmpty())
        AddPokladnaToSeriesTotals(CashOldOf(ds, m_oldHeaderValues, u"DoklRada"_s).toString(),
                                  CashOldOf(ds, m_oldHeaderValues, u"Druh"_s).toString(),
                                  CashOldOf(ds, m_oldHeaderValues, u"SmerPlatby"_s).toString(),
                                  CashOldOf(ds, m_oldHeaderValues, u"Castka"_s).toDouble(), -1);
    if (!deleting)
        AddPokladnaToSeriesTotals(ds.FieldByName(u"DoklRada"_s)->AsString(), ds.FieldByName(u"Druh"_s)->AsString(),
                                  ds.FieldByName(u"SmerPlatby"_s)->AsString(), ds.FieldByName(u"Castka"_s)->AsFloat(),
                                  1);
    // The refresh waits for the commit, so that the series table shows stored totals. The callback
    // runs later than this method and tests dmL and the state again: a series row being edited at
    // that moment is left alone.
    if (ledger::dmL->taDoklRady.Active())
        if (dataset::TSaveUnit* unit = ds.SaveUnit())
            unit->AfterCommit([] {
                if (ledger::dmL && ledger::dmL->taDoklRady.State() == TDataSetState::dsBrowse)
                    ledger::dmL->taDoklRady.Refresh();
            });
    return true;
}

// Items move the paid documents but not the series totals. Those follow the header, whose amounts
// are recomputed from the items after each item is written.
bool TCCashBook::UpdatePokladnaSDDependentTotals(bool deleting)
{
    return m_module.UpdatePaidDocument(taPokladnaSD, m_oldItemValues, deleting, kCashItemsCaption);
}

bool TCCashBook::PostPokladnaToJournal(bool batchMode)
{
    TDataSet& ds = taPokladna;
    // A batch run passes an empty list in place of the snapshot, so values left over from an
    // interactive edit have no part in it. The last argument is the item key: the header posts
    // under 0, and the delete takes its lines back under 0 too.
    return m_module.PostPaymentRecord(ds, batchMode ? QVariantList() : m_oldHeaderValues, u"P"_s,
                                      ledger::dmL ? ledger::dmL->CashCaption() : QString(),
                                      ds.FieldByName(u"Doklad"_s)->AsString(), batchMode, 0);
}

bool TCCashBook::PostPokladnaSDToJournal(bool batchMode)
{
    TDataSet& ds = taPokladnaSD;
    // The journal text uses the header's own Doklad. With no header row at hand it is put together
    // from the item: series P1 and number 0012 give P10012.
    const QString doklad = taPokladna.Active() && !taPokladna.IsEmpty()
                               ? taPokladna.FieldByName(u"Doklad"_s)->AsString()
                               : ds.FieldByName(u"DoklRada"_s)->AsString() + ds.FieldByName(u"DoklCislo"_s)->AsString();
    // Klic tells this item's journal lines from those of the header, posted under 0, and of the
    // other items. The delete of an item must pass the same key to find them.
    return m_module.PostPaymentRecord(ds, batchMode ? QVariantList() : m_oldItemValues, u"P"_s, kCashItemsCaption,
                                      doklad, batchMode, ds.FieldByName(u"Klic"_s)->AsInteger());
}

void TCCashBook::RecalcPokladnaFromItems()
{
    if (!m_module.IsFirmaOpen() || !taPokladna.Active() || taPokladna.IsEmpty())
        return;
    TDataSet& h = taPokladna;
    // A header already in edit, as the item rules put it, keeps that edit and its lock. Either way
    // its BeforeEdit rule has taken the snapshot before the sums change, so the save below moves
    // the series totals by the difference alone.
    if (h.State() == TDataSetState::dsBrowse)
        h.Edit();
    m_module.SumItemsIntoHeaderFields(h, u"CPOKLSD.DB"_s);
    data::PostWithoutConfirmation(taPokladna);
}

// --- balances --------------------------------------------------------------------------------------

double TCCashBook::CashBalanceToDate(const QString& doklRada, const QDate& date)
{
    // Sums the stored headers of the series in two queries, receipts plus and expenses minus.
    // Opening balances count by their direction like other documents, since the kind is not
    // filtered.
    db::Database& database = m_module.SharedDb();
    std::int64_t balance = 0;
    for (const auto& [smer, sign] : {std::pair{u"P"_s, 1}, std::pair{u"V"_s, -1}}) {
        SqlBuilder q;
        q.raw(u"select sum("_s).ident(u"Castka"_s).raw(u") from "_s).ident(database.requireTable(u"CPOKL.DB"_s));
        q.raw(u" where "_s).append(SqlBuilder::equals({u"DoklRada"_s, u"SmerPlatby"_s}, {doklRada, smer}));
        // The day itself is included.
        q.raw(u" and "_s).ident(u"KdyUcPripad"_s).raw(u" <= "_s).value(date);
        // Each sum becomes a whole number of hundredths before it is added, so the subtraction
        // carries no binary fraction: 100.10 received and 30.05 spent give 10010 - 3005 = 7005,
        // returned as 70.05. A sum over no rows is null and counts as 0.
        balance += sign * Hundredths(database.scalar(q).toDouble());
    }
    return FromHundredths(balance);
}

// --- the delete of a header with its items -------------------------------------------------------

void TCCashBook::DeletePokladnaItems(TDataSet& header)
{
    db::Database& database = m_module.SharedDb();
    const QString rada = header.FieldByName(u"DoklRada"_s)->AsString();
    const QString cislo = header.FieldByName(u"DoklCislo"_s)->AsString();
    // Every item goes through its table in the header's unit, its rules
    // (paid documents, journal lines) with it; the item rules do not
    // recompute the header that is going away.
    TFTable items(&database);
    // A table of its own leaves the position of taPokladnaSD alone and carries none of the item
    // rules. The one rule attached below fills the two calculated amounts that the loop reads;
    // without it there would be nothing to take off the paid documents.
    items.SetTableName(u"CPOKLSD.DB"_s);
    items.AddCalcField(u"CaCastkaZn"_s, dataset::TFieldType::ftFloat);
    items.AddCalcField(u"CaCastkaVlastniZn"_s, dataset::TFieldType::ftFloat);
    // Taken once from the header, because the items share its series and therefore its currency.
    const QString mena = CashCurrency(header);
    data::Rules(items).On(data::TRecordEvent::CalcFields,
                          [this, mena](TDataSet& ds) { m_module.CalcPaidAmounts(ds, mena); });
    items.Open();
    // Both bounds are the same pair, which limits the walk to the items of this one document.
    items.SetRange({rada, cislo}, {rada, cislo});
    items.First();
    while (!items.Eof()) {
        const QString uctovano = items.FieldByName(u"Uctovano"_s)->AsString();
        const int klic = items.FieldByName(u"Klic"_s)->AsInteger();
        // The journal lines of a posted item are taken back before its row is removed, while its
        // key is still at hand. A refusal stops the delete of the whole document, not just of this
        // item.
        if ((uctovano == u"A"_s || uctovano == u"R"_s) &&
            m_module.UnpostDocumentFromJournal(rada, cislo, klic, true, 0) == TPostResult::Refused)
            Refuse(kRefusalPostingFailed, kPostingFailed);
        const QString paidRada = items.FieldByName(u"DoklSRada"_s)->AsString();
        const QString paidCislo = items.FieldByName(u"DoklSCislo"_s)->AsString();
        // The item's payment is taken back by moving its amounts with the opposite sign: an item
        // that paid 500 moves the paid document by -500. An item without DoklSCislo paid no
        // document.
        if (!paidCislo.isEmpty() && !m_module.SkipPaidDocuments()) {
            // Series and number are joined by a tab and split at the first tab once the delete is
            // written, so FV and 0012 travel as one string. The list is shared by the header and
            // item rules.
            m_module.m_paidDocsToRefresh << paidRada + u'\t' + paidCislo;
            m_module.MovePaidAmounts(paidRada, paidCislo, -items.FieldByName(u"CaCastkaZn"_s)->AsFloat(),
                                     -items.FieldByName(u"CaCastkaVlastniZn"_s)->AsFloat());
        }
        database.exec(
            SqlBuilder::remove(database.requireTable(u"CPOKLSD.DB"_s),
                               SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s}, {rada, cislo, klic})));
        items.Next();
    }
}

void TCCashBook::AttachRules()
{
    AttachFieldRules();
    AttachHeaderRules();
    AttachItemRules();
}

// The calculated fields of the header and the items, the items as the
// header's detail, and the rules of their fields.
void TCCashBook::AttachFieldRules()
{
    taPokladna.AddCalcField(u"CaCastkaZn"_s, dataset::TFieldType::ftFloat);
    taPokladna.AddCalcField(u"CaCastkaVlastniZn"_s, dataset::TFieldType::ftFloat);
    taPokladna.AddCalcField(u"CaNazevDruhu"_s, dataset::TFieldType::ftString, 30)->SetReadOnly(true);
    taPokladnaSD.AddCalcField(u"CaMena"_s, dataset::TFieldType::ftString, 3);
    taPokladnaSD.AddCalcField(u"CaCastkaZn"_s, dataset::TFieldType::ftFloat);
    taPokladnaSD.AddCalcField(u"CaCastkaVlastniZn"_s, dataset::TFieldType::ftFloat);
    taPokladnaSD.AddCalcField(u"CaKdyVystaveno"_s, dataset::TFieldType::ftDate);
    LinkPokladnaItems();

    data::Rules(taPokladna).On(data::TRecordEvent::CalcFields, [this](TDataSet& ds) {
        m_module.CalcPaidAmounts(ds, CashCurrency(ds));
        // The kind's name beside the kind in the window.
        const QString druh = ds.FieldByName(u"Druh"_s)->AsString();
        // Stays invalid for an empty kind or a closed table of kinds, and setting it then clears
        // the name, so no name from an earlier calculation remains.
        QVariant nazev;
        if (!druh.isEmpty() && ledger::dmL && ledger::dmL->taDruhy.Active())
            nazev = ledger::dmL->taDruhy.Lookup(u"Druh"_s, druh, u"Nazev"_s);
        ds.FieldByName(u"CaNazevDruhu"_s)->SetValue(nazev);
    });
    data::Rules(taPokladnaSD).On(data::TRecordEvent::CalcFields, [this](TDataSet& ds) {
        const QString mena = CashCurrency(ds);
        ds.FieldByName(u"CaMena"_s)->SetValue(mena);
        m_module.CalcPaidAmounts(ds, mena);
        QDate date = ds.FieldByName(u"KdyUcPripad"_s)->AsDate();
        // An item without a date of its own shows the header's. If neither has one, the field is
        // cleared.
        if (!date.isValid() && taPokladna.Active() && !taPokladna.IsEmpty())
            date = taPokladna.FieldByName(u"KdyUcPripad"_s)->AsDate();
        ds.FieldByName(u"CaKdyVystaveno"_s)->SetValue(date.isValid() ? QVariant(date) : QVariant());
    });

    // Field rules: the shared paid-document cascade, the designation and
    // the rate and VAT date of a new date.
    data::Rules(taPokladna).On(data::TRecordEvent::AfterOpen, [this](TDataSet& ds) {
        m_module.AttachPaidFieldRules(TdmC::TPaidMember::CashHeader, ds);
        // The VAT date gives the rates and the flag, a base its VAT.
        AttachVatFieldRules(ds, true);
        // Doklad is the field to set: its change hands the series and number fields to the split.
        // The rules below that propose a number therefore write Doklad and leave the two parts to
        // this handler.
        ds.FieldByName(u"Doklad"_s)->OnChange = [](TField& fl) {
            if (ledger::dmL)
                ledger::dmL->SplitDocumentNumberToFields(&fl, ledger::dmL->CashCaption(),
                                                         fl.DataSet()->FieldByName(u"DoklCislo"_s),
                                                         fl.DataSet()->FieldByName(u"DoklRada"_s));
        };
    });
    data::Rules(taPokladnaSD).On(data::TRecordEvent::AfterOpen, [this](TDataSet& ds) {
        m_module.AttachPaidFieldRules(TdmC::TPaidMember::CashItem, ds);
        // The VAT date gives the rates and the flag, a base its VAT.
        AttachVatFieldRules(ds, true);
        // One field's checks refuse the value it is given.
        m_module.AttachFieldValidation(
            ds, {u"VarSym"_s, u"Druh"_s, u"UcetMD"_s, u"UcetD"_s, u"Sloupec"_s, u"SmerPlatby"_s, u"ZpusobUctovani"_s},
            ledger::dmL ? ledger::dmL->CashCaption() : QString(),
            [this](data::TCheckList& errors, TField* fl) { return CheckPokladnaSDErrors(errors, fl, true); });
    });
}

void TCCashBook::AttachHeaderRules()
{
    data::Rules(taPokladna).On(data::TRecordEvent::NewRecord, [this](TDataSet& ds) {
        // A new record has no old values. A snapshot left from an earlier edit would take that
        // document's amounts off the totals when this one is saved.
        m_oldHeaderValues.clear();
        if (!m_module.IsFirmaOpen())
            return;
        for (int i = 0; i < ds.FieldCount(); ++i) {
            TField* field = ds.Fields(i);
            // Defaults go into stored fields that are still null; what the record already holds,
            // such as its series, is kept.
            if (field->FieldKind() != dataset::TFieldKind::fkData || !field->IsNull())
                continue;
            const QVariant v = GetPokladnaDefaultValue(field);
            if (v.isValid())
                field->SetValue(v);
        }
        const QString rada = ds.FieldByName(u"DoklRada"_s)->AsString();
        if (!rada.isEmpty()) {
            ds.FieldByName(u"Doklad"_s)->SetValue(ledger::dmL->ProposeDocumentNumber(ds, rada));
            // The loop above can reach Kurz before KdyUcPripad has its value. Asked again with the
            // record filled, the rate follows the document's own date and series.
            ds.FieldByName(u"Kurz"_s)->SetValue(GetPokladnaDefaultValue(ds.FieldByName(u"Kurz"_s)));
        }
    });
    // Shared by insert and edit. The delete asks for the same two conditions inside its unit, but
    // there as refusals that are raised.
    const auto refuseBusy = [this]() {
        if (m_module.HasUnsavedDependencies())
            dataset::Abort();
        if (m_module.JournalHoldsUnsavedRecord())
            dataset::Abort();
    };
    data::Rules(taPokladna).On(data::TRecordEvent::BeforeInsert, [this, refuseBusy](TDataSet& ds) {
        // The flag lives on the module, not on the record, so insert, edit and cancel each reset
        // it; otherwise a choice made for one document would carry over to the next.
        m_module.PaidDocChosenByVarSym = false;
        refuseBusy();
        // The link to a master supplies the series, and without a series there is neither a number
        // to propose nor a currency to take.
        if (!static_cast<TFTable&>(ds).MasterSource()) {
            MsgBoxError(ledger::dmL->CashCaption(),
                        u"Nový záznam nelze pořídit bez výběru dokladové řady. Vyberte nejprve řadu dokladů v obsahu. "
                        "Přejděte do Obsahu klávesou Alt+B, vyberte řadu, stiskněte Enter a můžete pořídit nový "
                        "záznam."_s);
            dataset::Abort();
        }
    });
    data::Rules(taPokladna).On(data::TRecordEvent::BeforeEdit, [this, refuseBusy](TDataSet& ds) {
        m_module.PaidDocChosenByVarSym = false;
        refuseBusy();
        // Has to be taken before the first change: the save reads from it the amounts to take off
        // the totals, and the old series and number under which the items are still stored.
        m_oldHeaderValues = Snapshot(ds);
    });
    data::Rules(taPokladna).On(data::TRecordEvent::BeforeCancel, [this](TDataSet&) {
        m_module.PaidDocChosenByVarSym = false;
    });
    // The offer of a free number and the check lists, before the save's unit.
    data::Rules(taPokladna).Before(data::TSaveOp::Post, [this](TDataSet& ds) {
        ledger::TdmL& l = *ledger::dmL;
        const QString caption = l.CashCaption();
        const bool inserting = ds.State() == TDataSetState::dsInsert;
        const QString rada = ds.FieldByName(u"DoklRada"_s)->AsString();
        // An insert passes an empty old designation. An edit passes the stored one, so that a
        // change of number can be told from a number that stayed.
        const QString oldRada = inserting ? QString() : CashOldOf(ds, m_oldHeaderValues, u"DoklRada"_s).toString();
        const QString oldCislo = inserting ? QString() : CashOldOf(ds, m_oldHeaderValues, u"DoklCislo"_s).toString();
        QString proposal;
        // Once a number has been offered the save ends here in either case. An accepted proposal
        // goes into Doklad after the series, so P1 and 0013 become P10013, and the user saves
        // again with it.
        if (l.OfferNextFreeDocumentNumberOnChange(ds.FieldByName(u"DoklRada"_s), ds.FieldByName(u"DoklCislo"_s),
                                                  oldRada, oldCislo, caption, proposal)) {
            if (!proposal.isEmpty())
                ds.FieldByName(u"Doklad"_s)->SetValue(rada + proposal);
            dataset::Abort();
        }
        if (m_module.HasUnsavedDependencies())
            dataset::Abort();
        if (data::MasterSumUpdateIdle()) {
            data::TCheckList errors, warnings;
            CheckPokladnaErrors(errors, nullptr, true);
            CheckPokladnaWarnings(warnings, nullptr, true);
            // Errors stop the save whatever the dialog returns; warnings alone stop it just when
            // the dialog returns true.
            if (data::ShowDiscrepancies(caption, errors, warnings) || !errors.IsEmpty())
                dataset::Abort();
        }
    });
    data::Rules(taPokladna).InUnit(data::TUnitStep::BeforePost, [this](TDataSet& ds) {
        // Comes first because it may settle the number: rada and cislo are read after it, and the
        // items and the journal lines must carry the designation that is stored.
        m_module.TakeDocumentNumber(ds, u"CPOKL.DB"_s);
        const bool inserting = ds.State() == TDataSetState::dsInsert;
        const QString rada = ds.FieldByName(u"DoklRada"_s)->AsString();
        const QString cislo = ds.FieldByName(u"DoklCislo"_s)->AsString();
        const QString oldRada = inserting ? QString() : CashOldOf(ds, m_oldHeaderValues, u"DoklRada"_s).toString();
        const QString oldCislo = inserting ? QString() : CashOldOf(ds, m_oldHeaderValues, u"DoklCislo"_s).toString();
        UpdatePokladnaDependentTotals(false);
        // A renamed document takes its items and their lines along, bound
        // and inside this save, before the posting writes the new lines.
        if (!inserting && (rada != oldRada || cislo != oldCislo))
            m_module.MoveItemsToDesignation(u"CPOKLSD.DB"_s, oldRada, oldCislo, rada, cislo,
                                            ds.FieldByName(u"Doklad"_s)->AsString());
        // The last step before the record is written, so that a refused posting stops the save
        // with the document still unstored.
        if (!PostPokladnaToJournal(false))
            Refuse(kRefusalPostingFailed, kPostingFailed);
    });
    data::Rules(taPokladna).InUnit(data::TUnitStep::AfterPost, [this](TDataSet& ds) {
        m_module.AdvanceSeriesOfStored(ds, u"DoklRada"_s, u"DoklCislo"_s);
        // The list is copied and emptied before the loop, so the loop walks its own copy.
        // BeforePost collects the paid documents and this step works them off once the payment is
        // written.
        const QStringList docs = m_module.m_paidDocsToRefresh;
        m_module.m_paidDocsToRefresh.clear();
        for (const QString& doc : docs)
            m_module.RefreshPZPaymentDates(doc.section(u'\t', 0, 0), doc.section(u'\t', 1));
    });
    data::Rules(taPokladna).AfterCommit(data::TSaveOp::Post, [this](TDataSet&) {
        m_oldHeaderValues.clear();
        m_module.m_paidDocsToRefresh.clear();
        // The hook is optional and is called after the commit, when the document it would pair
        // with is stored for good.
        if (m_module.PaidDocHooks().OfferPairedTransfer)
            m_module.PaidDocHooks().OfferPairedTransfer();
    });
    data::Rules(taPokladna).InUnit(data::TUnitStep::BeforeDelete, [this](TDataSet& ds) {
        m_module.UnsavedDependenciesRefusal().RaiseIfRefused();
        m_module.JournalUnsavedRefusal().RaiseIfRefused();
        // Every refusal before the first write.
        if (ds.FieldByName(u"Uctovano"_s)->AsString() == u"R"_s)
            Refuse(kRefusalPostedByHand, kManualPosting);
        db::Database& database = m_module.SharedDb();
        const QString rada = ds.FieldByName(u"DoklRada"_s)->AsString();
        const QString cislo = ds.FieldByName(u"DoklCislo"_s)->AsString();
        SqlBuilder manual;
        manual.raw(u"select count(*) from "_s).ident(database.requireTable(u"CPOKLSD.DB"_s)).raw(u" where "_s);
        manual.append(SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s, u"Uctovano"_s}, {rada, cislo, u"R"_s}));
        // One item posted by hand is enough to keep the whole document. The count is made up front
        // because the items are deleted one by one, and a refusal midway would come after writes.
        if (database.scalar(manual).toInt() > 0)
            Refuse(kRefusalPostedByHand, kManualPosting);
        // The list is emptied before the items go, since their delete fills it. The snapshot is
        // taken here because a delete passes through no BeforeEdit, and the totals below read from
        // it what to take off.
        m_module.m_paidDocsToRefresh.clear();
        m_oldHeaderValues = Snapshot(ds);
        DeletePokladnaItems(ds);
        UpdatePokladnaDependentTotals(true);
        // These are the header's own lines, under key 0; those of the items went with the items. R
        // cannot occur here, having been refused above.
        if (ds.FieldByName(u"Uctovano"_s)->AsString() == u"A"_s &&
            m_module.UnpostDocumentFromJournal(rada, cislo, 0, true, 0) == TPostResult::Refused)
            Refuse(kRefusalPostingFailed, kPostingFailed);
    });
    data::Rules(taPokladna).InUnit(data::TUnitStep::AfterDelete, [this](TDataSet&) {
        const QStringList docs = m_module.m_paidDocsToRefresh;
        m_module.m_paidDocsToRefresh.clear();
        for (const QString& doc : docs)
            m_module.RefreshPZPaymentDates(doc.section(u'\t', 0, 0), doc.section(u'\t', 1));
    });
    data::Rules(taPokladna).AfterCommit(data::TSaveOp::Delete, [this](TDataSet&) {
        m_oldHeaderValues.clear();
        // The items were removed past this table, so it has to read its rows again or it would go
        // on showing them.
        if (taPokladnaSD.Active())
            taPokladnaSD.Refresh();
    });
}

void TCCashBook::AttachItemRules()
{
    // The header is put into edit, which takes its record lock; another
    // station's lock names its holder.
    const auto lockHeader = [this]() { m_module.LockHeaderForItem(taPokladna, m_headerLockedByItem); };
    // Undoes the header edit after a cancelled item, but just when the item was what started it.
    // An edit that the user had already begun on the header stays open with its changes.
    const auto releaseHeader = [this]() {
        if (m_headerLockedByItem && taPokladna.State() == TDataSetState::dsEdit)
            taPokladna.Cancel();
        m_headerLockedByItem = false;
    };
    const auto refuseOutsidePeriod = [](TDataSet& ds) {
        if (!ledger::dmL->IsDateFieldInZpracovavaneObdobi(ds.FieldByName(u"KdyUcPripad"_s)))
            Refuse(kRefusalDocumentOutOfPeriod, u"Záznam nelze editovat, protože není ve zpracovávaném období"_s);
    };
    data::Rules(taPokladnaSD).On(data::TRecordEvent::NewRecord, [this](TDataSet& ds) {
        m_oldItemValues.clear();
        if (!m_module.IsFirmaOpen() || !taPokladna.Active() || taPokladna.IsEmpty())
            return;
        TDataSet& h = taPokladna;
        ds.FieldByName(u"Druh"_s)->SetValue(h.FieldByName(u"Druh"_s)->Value());
        ds.FieldByName(u"KdyUcPripad"_s)->SetValue(h.FieldByName(u"KdyUcPripad"_s)->Value());
        // An item cannot take S from a summary header, as S says that posting is left to the
        // items; it gets the firm's default instead. Under other headers the field is not filled
        // here.
        if (h.FieldByName(u"ZpusobUctovani"_s)->AsString() == u"S"_s)
            ds.FieldByName(u"ZpusobUctovani"_s)->SetValue(ledger::dmL->FirmaString(u"ImplZpusobUctovani"_s));
        ds.FieldByName(u"Uctovano"_s)->SetValue(u"N"_s);
        ds.FieldByName(u"ZpracovatDPH"_s)->SetValue(false);
        ds.FieldByName(u"ZalohaUct"_s)->SetValue(false);
        ds.FieldByName(u"Kurz"_s)->SetValue(h.FieldByName(u"Kurz"_s)->Value());
        ds.FieldByName(u"KurzMn"_s)->SetValue(h.FieldByName(u"KurzMn"_s)->Value());
    });
    data::Rules(taPokladnaSD).On(data::TRecordEvent::BeforeInsert, [this, lockHeader](TDataSet&) {
        if (!taPokladna.Active() || taPokladna.IsEmpty())
            dataset::Abort();
        if (!taPokladna.IsInDTInterval()) {
            MsgBoxInfo(kCashItemsCaption, u"Záznam nelze editovat, protože není ve zpracovávaném období"_s);
            dataset::Abort();
        }
        // Locked last, after the tests that can stop the insert, so that a refused insert does not
        // leave the header in edit.
        lockHeader();
    });
    data::Rules(taPokladnaSD).On(data::TRecordEvent::BeforeEdit, [this, lockHeader, refuseOutsidePeriod](TDataSet& ds) {
        refuseOutsidePeriod(ds);
        lockHeader();
        // Taken once the period and the lock have let the edit through; it holds what the save
        // takes off the paid document.
        m_oldItemValues = Snapshot(ds);
    });
    data::Rules(taPokladnaSD).On(data::TRecordEvent::AfterCancel, [releaseHeader](TDataSet&) { releaseHeader(); });
    data::Rules(taPokladnaSD).Before(data::TSaveOp::Post, [this](TDataSet&) {
        if (m_module.HasUnsavedDependencies())
            dataset::Abort();
        if (data::MasterSumUpdateIdle()) {
            data::TCheckList errors, warnings;
            CheckPokladnaSDErrors(errors, nullptr, true);
            CheckPokladnaSDWarnings(warnings, nullptr, true);
            if (data::ShowDiscrepancies(ledger::dmL->CashCaption(), errors, warnings) || !errors.IsEmpty())
                dataset::Abort();
        }
    });
    data::Rules(taPokladnaSD).InUnit(data::TUnitStep::BeforePost, [this](TDataSet& ds) {
        // The key comes before the posting, which writes the journal lines under it; a new item
        // has to have its own by then.
        m_module.AssignItemKey(ds, u"CPOKLSD.DB"_s);
        UpdatePokladnaSDDependentTotals(false);
        if (!PostPokladnaSDToJournal(false))
            Refuse(kRefusalPostingFailed, kPostingFailed);
    });
    const auto afterItemWritten = [this](TDataSet&) {
        // Copied and emptied before the header is saved further down: that save runs the header's
        // rules, which use this same list.
        const QStringList docs = m_module.m_paidDocsToRefresh;
        m_module.m_paidDocsToRefresh.clear();
        for (const QString& doc : docs)
            m_module.RefreshPZPaymentDates(doc.section(u'\t', 0, 0), doc.section(u'\t', 1));
        // The header's sums are stored in the item's unit.
        RecalcPokladnaFromItems();
        // The header's save has ended the edit that the item began. Left set, the flag would let a
        // later cancel of an item throw away an edit the user started himself.
        m_headerLockedByItem = false;
    };
    data::Rules(taPokladnaSD).InUnit(data::TUnitStep::AfterPost, afterItemWritten);
    data::Rules(taPokladnaSD).InUnit(data::TUnitStep::AfterDelete, afterItemWritten);
    data::Rules(taPokladnaSD).AfterCommit(data::TSaveOp::Post, [this](TDataSet&) { m_oldItemValues.clear(); });
    data::Rules(taPokladnaSD)
        .InUnit(data::TUnitStep::BeforeDelete, [this, lockHeader, refuseOutsidePeriod](TDataSet& ds) {
            refuseOutsidePeriod(ds);
            if (ds.FieldByName(u"Uctovano"_s)->AsString() == u"R"_s)
                Refuse(kRefusalPostedByHand, kManualPosting);
            m_module.JournalUnsavedRefusal().RaiseIfRefused();
            // As with insert and edit, the lock follows the refusals, so none of them leaves the
            // header in edit.
            lockHeader();
            // A delete has no BeforeEdit, so the old values are taken here for the totals just
            // below.
            m_oldItemValues = Snapshot(ds);
            m_module.m_paidDocsToRefresh.clear();
            UpdatePokladnaSDDependentTotals(true);
            if (ds.FieldByName(u"Uctovano"_s)->AsString() == u"A"_s &&
                m_module.UnpostDocumentFromJournal(
                    ds.FieldByName(u"DoklRada"_s)->AsString(), ds.FieldByName(u"DoklCislo"_s)->AsString(),
                    ds.FieldByName(u"Klic"_s)->AsInteger(), true, 0) == TPostResult::Refused)
                Refuse(kRefusalPostingFailed, kPostingFailed);
        });
}

// --- the module's services, forwarded to the agenda ---

bool TdmC::LinkPokladnaItems() { return m_cashBook->LinkPokladnaItems(); }

// The forwarders pass their arguments on unchanged and do not test m_cashBook, so the module must
// have made the agenda before one of them is called.
void TdmC::UnlinkPokladnaItems() { m_cashBook->UnlinkPokladnaItems(); }

bool TdmC::CheckPokladnaErrors(data::TCheckList& errors, TField* field, bool full)
{
    return m_cashBook->CheckPokladnaErrors(errors, field, full);
}

// The overload for callers that hold the document in another dataset; the fields are then read
// from that record and taPokladna is not consulted.
bool TdmC::CheckPokladnaErrors(data::TCheckList& errors, TDataSet& record, TField* field, bool full)
{
    return m_cashBook->CheckPokladnaErrors(errors, record, field, full);
}

bool TdmC::CheckPokladnaWarnings(data::TCheckList& warnings, TField* field, bool full)
{
    return m_cashBook->CheckPokladnaWarnings(warnings, field, full);
}

bool TdmC::CheckPokladnaWarnings(data::TCheckList& warnings, TDataSet& record, TField* field, bool full)
{
    return m_cashBook->CheckPokladnaWarnings(warnings, record, field, full);
}

bool TdmC::CheckPokladnaSDErrors(data::TCheckList& errors, TField* field, bool full)
{
    return m_cashBook->CheckPokladnaSDErrors(errors, field, full);
}

bool TdmC::CheckPokladnaSDWarnings(data::TCheckList& warnings, TField* field, bool full)
{
    return m_cashBook->CheckPokladnaSDWarnings(warnings, field, full);
}

bool TdmC::RunPokladnaSDChecks(TField* field) { return m_cashBook->RunPokladnaSDChecks(field); }

QVariant TdmC::GetPokladnaDefaultValue(TField* field) { return m_cashBook->GetPokladnaDefaultValue(field); }

// An interactive save passes false, which lets the snapshot of the edit take part; true posts the
// current row without it.
bool TdmC::PostPokladnaToJournal(bool batchMode) { return m_cashBook->PostPokladnaToJournal(batchMode); }

bool TdmC::PostPokladnaSDToJournal(bool batchMode) { return m_cashBook->PostPokladnaSDToJournal(batchMode); }

void TdmC::RecalcPokladnaFromItems() { m_cashBook->RecalcPokladnaFromItems(); }

QString TdmC::PairedTransferText(const QString& protiDruh, const QString& doklRada)
{
    return m_cashBook->PairedTransferText(protiDruh, doklRada);
}

// Reads the database, not the open tables, so a document still being edited counts with its stored
// amount.
double TdmC::CashBalanceToDate(const QString& doklRada, const QDate& date)
{
    return m_cashBook->CashBalanceToDate(doklRada, date);
}

}  // namespace pelorn::documents
