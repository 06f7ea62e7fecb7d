// Internal documents (CINTDOKL) and their items (CINTDOKLSD): entries
// without money, single or composite. The header numbers itself in its
// series, follows its currency, pays a receivable or payable and posts
// under key 0; the items pay and post under their keys and sum into the
// header within their own save. Every store and delete is one unit.
#include "documents/data/QCInternalDocs.h"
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
#include "platform/dataset/Refusal.h"
#include "platform/dataset/SaveUnit.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <cmath>
#include <utility>

namespace pelorn::documents {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;
using namespace payments;

namespace {

const QString kIntDoklCaption = u"Interní doklady"_s;
const QString kIntItemsCaption = u"Položky interních dokladů"_s;
// The statement alone is the text of the refusal inside an item's save, where no question can be
// asked. The question is built from it just below, so this constant has to stay defined first:
// constants of one source file are initialised from top to bottom.
const QString kDoubleAutomaticFact =
    u"Je zadaný automatický způsob účtování v položce i v hlavičce dokladu, čímž by "
    "došlo ke dvojímu zaúčtování."_s;
const QString kDoubleAutomatic = kDoubleAutomaticFact + u" Chcete změnit způsob účtování v hlavičce na S?"_s;

// Looks the currency up in the ledger's open table and reads Mnozstvi. A closed table, an unknown
// currency, a null and a zero all give 1.0, so the result is never zero.
double Units(const QString& mena)
{
    if (!ledger::dmL || !ledger::dmL->taMeny.Active())
        return 1.0;
    const QVariant units = ledger::dmL->taMeny.Lookup(u"Mena"_s, mena, u"Mnozstvi"_s);
    return units.isNull() || units.toDouble() == 0.0 ? 1.0 : units.toDouble();
}

// Empty when the ledger module is missing. An empty result would make every named currency look
// foreign, so the conversions below test ledger::dmL before they compare with it.
QString Home() { return ledger::dmL ? ledger::dmL->FirmaString(u"Mena"_s) : QString(); }

// Kurz and KurzMn of the record's currency on its date.
void RateOfCurrency(TDataSet& ds)
{
    if (!ledger::dmL)
        return;
    const QString mena = ds.FieldByName(u"Mena"_s)->AsString();
    // A record without a currency counts as one in the home currency and gets rate 1 and unit
    // count 1.
    const bool foreign = !mena.isEmpty() && mena != Home();
    const QDate date = ds.FieldByName(u"KdyUcPripad"_s)->AsDate();
    // The rate is looked up for the day of KdyUcPripad; a record not dated yet takes today's. Home
    // currency records skip the lookup, so they don't depend on a rate being listed.
    ds.FieldByName(u"Kurz"_s)->SetValue(
        foreign ? ledger::dmL->GetCurrencyRateForDate(mena, date.isValid() ? date : QDate::currentDate()) : 1.0);
    ds.FieldByName(u"KurzMn"_s)->SetValue(foreign ? Units(mena) : 1.0);
}

// CastkaVlastni of a foreign record from Castka at its rate.
void ConvertOwnAmount(TDataSet& ds, const QString& caption)
{
    const QString mena = ds.FieldByName(u"Mena"_s)->AsString();
    // For the home currency nothing is computed and CastkaVlastni keeps the value it has.
    if (!ledger::dmL || mena.isEmpty() || mena == Home())
        return;
    double result = 0.0;
    QString error;
    // The result is stored only when the conversion succeeds. After a failure CastkaVlastni keeps
    // its former value, and the reason is shown only in interactive work, so that a batch run
    // isn't stopped by a box.
    if (ledger::dmL->ConvertCurrencyAmount(mena, ds.FieldByName(u"KurzMn"_s)->AsFloat(),
                                           ds.FieldByName(u"Kurz"_s)->AsFloat(), ds.FieldByName(u"Castka"_s)->AsFloat(),
                                           result, error))
        ds.FieldByName(u"CastkaVlastni"_s)->SetValue(RoundEx(-2, result));
    else if (dmC && dmC->Interactive)
        MsgBoxWarning(caption, error);
}

}  // namespace

TCInternalDocs::TCInternalDocs(TdmC& module)
    : TCAgendaRules(module), taIntDokl(module.taIntDokl), taIntDoklSD(module.taIntDoklSD), dsIntDokl(module.dsIntDokl)
{
}

// The rules capture this object and read its edit state when they run, so it has to live as long
// as the two tables can fire events.
void TCInternalDocs::AttachRules()
{
    AttachCalcFields();
    AttachHeaderFieldRules();
    AttachHeaderRules();
    AttachItemRules();
    // The module gets the addresses of the starting designation and of the lock flag, not their
    // values, so it reads what they hold at the time of use. These members must keep their place
    // and their meaning.
    m_module.FollowItemsDesignation(taIntDokl, taIntDoklSD, &m_editStartRada, &m_editStartCislo, &m_headerLockedByItem);
}

// Works out a proposal and returns it without storing anything. Where no rule applies the field's
// present value comes back, so a caller may assign the result without losing data. Without a field
// or an open firm the result is an invalid QVariant.
QVariant TCInternalDocs::GetIntDoklDefaultValue(TField* field)
{
    if (!field || !m_module.IsFirmaOpen())
        return {};
    TDataSet& ds = *field->DataSet();
    // The table is recognised by its address. A field of any other dataset, even one with the same
    // columns, gets its own value back.
    const bool item = &ds == &taIntDoklSD;
    if (&ds != &taIntDokl && !item)
        return field->Value();
    ledger::TdmL& l = *ledger::dmL;
    const auto f = [&ds](const QString& name) { return ds.FieldByName(name); };
    const QString name = field->FieldName();
    if (item) {
        // What the item shares with its document comes from the header.
        TDataSet& h = taIntDokl;
        // Header values are used only when there is a current header row; otherwise the item's
        // fields keep what they hold.
        const bool header = h.Active() && !h.IsEmpty();
        if (name == u"UcetMD"_s || name == u"UcetD"_s || name == u"Firma"_s || name == u"Stredisko"_s ||
            name == u"Vykon"_s || name == u"Zakazka"_s)
            return header ? h.FieldByName(name)->Value() : field->Value();
        if (name == u"Kurz"_s) {
            // A zero rate in the header counts as not filled in and isn't passed on to the item.
            if (header && h.FieldByName(u"Kurz"_s)->AsFloat() != 0.0)
                return h.FieldByName(u"Kurz"_s)->Value();
            return field->Value();
        }
        if (name == u"KdyUcPripad"_s) {
            // The header's date comes first and today is the fallback, so a new item always gets a
            // valid date here.
            const QDate date = header ? h.FieldByName(u"KdyUcPripad"_s)->AsDate() : QDate();
            return date.isValid() ? date : QDate::currentDate();
        }
        // The place is found from the postal code already in the item, which needs the general
        // databases; without them the field stays as it is.
        if (name == u"FirmaMisto"_s)
            return data::GeneralDatabasesSet() ? QVariant(data::ObecByPSC(f(u"FirmaPSC"_s)->AsString()))
                                               : field->Value();
    } else {
        const QString mena = f(u"Mena"_s)->AsString();
        if (name == u"Kurz"_s)
            return l.GetCurrencyRateForDate(mena, f(u"KdyUcPripad"_s)->AsDate());
        if (name == u"KurzMn"_s)
            return Units(mena);
        if (name == u"KdyUcPripad"_s)
            return f(u"KdyVystaveno"_s)->Value();
    }
    // The rows the header and its items share, each with its own fields and kind.
    if (name == u"DatumDPH"_s) {
        const QString druh = f(u"Druh"_s)->AsString();
        // Three conditions together give a VAT date: the firm's settings have PlatDPH, the kind of
        // the document has a TypDPH, and DokladS is empty. For example, a kind with an empty
        // TypDPH leaves DatumDPH at its present value even when the other two hold.
        const bool kindVat = !druh.isEmpty() && !l.taDruhy.Lookup(u"Druh"_s, druh, u"TypDPH"_s).toString().isEmpty();
        if (m_module.JournalSettings().PlatDPH && kindVat && f(u"DokladS"_s)->AsString().isEmpty())
            return f(u"KdyUcPripad"_s)->Value();
        return field->Value();
    }
    QVariant value;
    // The payment defaults shared with other agendas come last, so the rules above win for the
    // fields they handle. The call returns true only when it has put a proposal into value.
    if (m_module.PaymentFieldDefault(field, value))
        return value;
    return field->Value();
}

// Link and unlink are one service with a different last argument. Both work through dsIntDokl, the
// data source of the header table.
bool TCInternalDocs::LinkIntDoklItems() { return m_module.LinkItemsToHeader(taIntDoklSD, dsIntDokl, true); }

bool TCInternalDocs::UnlinkIntDoklItems() { return m_module.LinkItemsToHeader(taIntDoklSD, dsIntDokl, false); }

bool TCInternalDocs::CheckIntDoklErrors(data::TCheckList& errors, TField* field, bool full)
{
    return CheckIntDoklErrors(errors, taIntDokl, field, full);
}

// Checks the given record, which need not be the current row of taIntDokl. With full and no field
// it goes through the whole record; with a field it keeps to the checks of that field. The
// messages go to the list and the result tells only whether this call added one.
bool TCInternalDocs::CheckIntDoklErrors(data::TCheckList& errors, TDataSet& record, TField* field, bool full)
{
    if (!m_module.IsFirmaOpen())
        return false;
    ledger::TdmL& l = *ledger::dmL;
    TDataSet& ds = record;
    const auto f = [&ds](const QString& name) { return ds.FieldByName(name); };
    // The caller may pass a list that already has messages. With 2 in it and 1 added here, 3 > 2
    // gives true; with nothing added, 2 > 2 gives false although the list isn't empty.
    const int before = errors.Count();
    // Required fields are tested only for the whole record. While the user leaves a single field
    // the rest of the document may still be empty, and that must not be reported yet.
    if (full && !field) {
        int count = 0;
        ledger::CheckRequiredField(f(u"KdyVystaveno"_s), errors, count, false);
        l.CheckDocumentDesignationKeys(f(u"Doklad"_s), f(u"DoklRada"_s), f(u"DoklCislo"_s), count, errors);
        if (f(u"Doklad"_s)->AsString().isEmpty())
            errors.Add(
                u"Nezadané označení dokladu. Zadejte jej, nebo vyberte ze seznamu dokladových řad. Pro nové "
                "záznamy vyberte dokladovou řadu v obsahu, doklad se bude plnit automaticky."_s,
                f(u"Doklad"_s));
    }
    // The designation belongs to a series of internal documents, and to
    // the one chosen in the window when the table is bound to it.
    if (full && (!field || field == f(u"Doklad"_s)) && !f(u"Doklad"_s)->AsString().isEmpty()) {
        // The series chosen in the window is known only for taIntDokl itself. A record from
        // another dataset is checked without a master, as is taIntDokl when it is bound to none.
        dataset::TDataSource* master = &ds == &taIntDokl ? taIntDokl.MasterSource() : nullptr;
        if (master && master->DataSet())
            l.ValidateDocumentNumber(errors, f(u"Doklad"_s), u"ID"_s, false, master->DataSet());
        else
            l.ValidateDocumentNumber(errors, f(u"Doklad"_s), u"ID"_s, true, nullptr);
    }
    m_module.CheckPaymentErrors(TdmC::TPaidMember::IntHeader, errors, ds, field, full);
    return errors.Count() > before;
}

// Warnings come from the payment rules alone; the designation of the document yields only errors.
bool TCInternalDocs::CheckIntDoklWarnings(data::TCheckList& warnings, TField* field, bool full)
{
    return m_module.CheckPaymentWarnings(TdmC::TPaidMember::IntHeader, warnings, field, full);
}

bool TCInternalDocs::CheckIntDoklWarnings(data::TCheckList& warnings, TDataSet& record, TField* field, bool full)
{
    return m_module.CheckPaymentWarnings(TdmC::TPaidMember::IntHeader, warnings, record, field, full);
}

// An item has no designation rules of its own here, so its checks are just those of the payment
// member IntItem.
bool TCInternalDocs::CheckIntDoklSDErrors(data::TCheckList& errors, TField* field, bool full)
{
    return m_module.CheckPaymentErrors(TdmC::TPaidMember::IntItem, errors, field, full);
}

bool TCInternalDocs::CheckIntDoklSDWarnings(data::TCheckList& warnings, TField* field, bool full)
{
    return m_module.CheckPaymentWarnings(TdmC::TPaidMember::IntItem, warnings, field, full);
}

// Normal saving passes the values from the start of the edit along with the current ones. In batch
// mode there is no edit behind the record, so an empty list goes instead of values that may belong
// to another document. Key 0 marks the header's lines; the items post under their Klic.
bool TCInternalDocs::PostIntDoklToJournal(bool batchMode)
{
    TDataSet& ds = taIntDokl;
    return m_module.PostPaymentRecord(ds, batchMode ? QVariantList() : m_oldHeaderValues, u"ID"_s, kIntDoklCaption,
                                      ds.FieldByName(u"Doklad"_s)->AsString(), batchMode, 0, true);
}

bool TCInternalDocs::PostIntDoklSDToJournal(bool batchMode)
{
    TDataSet& ds = taIntDoklSD;
    // The document's name comes from the current header. Without one it is put together from the
    // item's own columns: series "ID" and number "12" give "ID12".
    const QString doklad = taIntDokl.Active() && !taIntDokl.IsEmpty()
                               ? taIntDokl.FieldByName(u"Doklad"_s)->AsString()
                               : ds.FieldByName(u"DoklRada"_s)->AsString() + ds.FieldByName(u"DoklCislo"_s)->AsString();
    // Klic must already be assigned when this runs, as it is what tells the lines of this item
    // from those of the header and of the other items. The save rule of the items sees to that
    // order.
    return m_module.PostPaymentRecord(ds, batchMode ? QVariantList() : m_oldItemValues, u"ID"_s, kIntItemsCaption,
                                      doklad, batchMode, ds.FieldByName(u"Klic"_s)->AsInteger());
}

// Runs after the item row has been written or deleted, still within the item's save, so the sums
// read from the table already reflect the change. Without an open firm or a current header it does
// nothing.
void TCInternalDocs::SumIntDoklItemsIntoHeader()
{
    if (!m_module.IsFirmaOpen() || !taIntDokl.Active() || taIntDokl.IsEmpty())
        return;
    TDataSet& h = taIntDokl;
    // The header is usually in edit already, opened when the item's edit began. Only a header
    // still in browse has to be locked now, before its fields can be written.
    if (h.State() == TDataSetState::dsBrowse)
        m_module.LockHeaderForItem(h, m_headerLockedByItem);
    m_module.SumItemsIntoHeaderFields(h, u"CINTDOKLSD.DB"_s);
    // The header's own rules (paid document, posting) run in its store;
    // a failure there fails the item's save.
    m_headerLockedByItem = true;  // the item's save stores the header
    // If this store throws, the flag below isn't cleared. It then still says that the item holds
    // the header, and cancelling the item can give up the header's edit too.
    data::PostWithoutConfirmation(taIntDokl);
    m_headerLockedByItem = false;
}

void TCInternalDocs::RefreshPaidDocuments()
{
    // The list is emptied before the loop, so a refresh started from a nested save doesn't go
    // through the same documents again, and a failure leaves no entries for the next save.
    const QStringList docs = std::exchange(m_module.m_paidDocsToRefresh, {});
    // An entry holds the series and the number with a tab between them: "PF", tab, "12" is split
    // into "PF" and "12". Whoever adds entries has to keep this form.
    for (const QString& doc : docs)
        m_module.RefreshPZPaymentDates(doc.section(u'\t', 0, 0), doc.section(u'\t', 1));
}

// The calculated and display fields of the header and the items, and the
// items as the header's detail.
void TCInternalDocs::AttachCalcFields()
{
    using dataset::TFieldType;
    // The header and the items share the calculation of these fields, so both tables need them
    // under the same names.
    for (TFTable* t : {&taIntDokl, &taIntDoklSD}) {
        t->AddCalcField(u"CaCastkaZn"_s, TFieldType::ftFloat);
        t->AddCalcField(u"CaCastkaVlastniZn"_s, TFieldType::ftFloat);
        t->AddCalcField(u"CaKdyVystaveno"_s, TFieldType::ftDate);
    }
    for (const char* name : {"CaCastkaPrijem", "CaCastkaVydej", "CaCastkaPS"})
        taIntDokl.AddCalcField(QString::fromLatin1(name), TFieldType::ftFloat);
    m_module.AddDisplayFields(taIntDokl,
                              {u"CaNazevDruhu"_s, u"CaOznDPHz"_s, u"CaOznDPHs"_s, u"CaOznDPH0"_s, u"CaCelkemV"_s,
                               u"CaNazevSloupce"_s, u"CaNazevTypuDPH"_s, u"CaSmerPlatbyNazev"_s, u"CaFirmaNazev"_s,
                               u"CaFirmaJmeno"_s, u"CaFirmaMisto"_s, u"CaFirmaICO"_s, u"CaFirmaDIC"_s, u"CaKurzTxt"_s,
                               u"CaKurzMnTxt"_s, u"CaZpusUctNazev"_s, u"CaUctovanoNazev"_s, u"CaDatumUskutDPH"_s});
    m_module.AddDisplayFields(taIntDoklSD, {u"CaNazevDruhu"_s, u"caKurzMnTxt"_s, u"caKurzTxt"_s, u"CaCelkemV"_s,
                                            u"CaNazevTypuDPH"_s, u"CaOznDPHz"_s, u"CaOznDPHs"_s, u"CaOznDPH0"_s,
                                            u"CaDatumUskutDPH"_s, u"CaZpusUctNazev"_s, u"CaUctovanoNazev"_s});
    // The items are bound to the header already here, so they follow its current row without the
    // window having to ask for it.
    LinkIntDoklItems();

    data::Rules(taIntDokl).On(data::TRecordEvent::CalcFields, [this](TDataSet& ds) {
        QString mena = ds.FieldByName(u"Mena"_s)->AsString();
        // An empty currency is calculated as the home currency, the same reading as in the rate
        // rules.
        m_module.CalcPaidAmounts(ds, mena.isEmpty() ? Home() : mena);
        ds.FieldByName(u"CaKdyVystaveno"_s)->SetValue(ds.FieldByName(u"KdyUcPripad"_s)->Value());
        // Single-entry opening balances: a receipt adds, an expense takes off.
        const double vlastni = ds.FieldByName(u"CastkaVlastni"_s)->AsFloat();
        const QString smer = ds.FieldByName(u"SmerPlatby"_s)->AsString();
        // The kind must not be empty: otherwise a document without a kind would equal an unset
        // DruhPS and pass for an opening balance.
        const bool ps = !ds.FieldByName(u"Druh"_s)->AsString().isEmpty() &&
                        ds.FieldByName(u"Druh"_s)->AsString() == m_module.JournalSettings().DruhPS;
        // Exactly one column gets the amount when the direction is P or V. With CastkaVlastni 500
        // and direction V, an opening balance gives CaCastkaPS -500 and zeros elsewhere, an
        // ordinary document gives CaCastkaVydej 500. An ordinary document without a direction
        // shows zeros in all three.
        ds.FieldByName(u"CaCastkaPS"_s)->SetValue(ps ? (smer == u"V"_s ? -vlastni : vlastni) : 0.0);
        ds.FieldByName(u"CaCastkaPrijem"_s)->SetValue(!ps && smer == u"P"_s ? vlastni : 0.0);
        ds.FieldByName(u"CaCastkaVydej"_s)->SetValue(!ps && smer == u"V"_s ? vlastni : 0.0);
        ds.FieldByName(u"CaSmerPlatbyNazev"_s)
            ->SetValue(smer == u"P"_s   ? u" příjem "_s
                       : smer == u"V"_s ? u" výdej "_s
                                        : QString());
        ds.FieldByName(u"CaUctovanoNazev"_s)
            ->SetValue(m_module.UctovanoText(ds.FieldByName(u"Uctovano"_s)->AsString(),
                                             ds.FieldByName(u"ZpusobUctovani"_s)->AsString()));
        m_module.CalcDisplayFields(ds);
    });
    data::Rules(taIntDoklSD).On(data::TRecordEvent::CalcFields, [this](TDataSet& ds) {
        // The current header decides the currency of its items; the item's own Mena counts only
        // when no header row is at hand.
        QString mena = taIntDokl.Active() && !taIntDokl.IsEmpty() ? taIntDokl.FieldByName(u"Mena"_s)->AsString()
                                                                  : ds.FieldByName(u"Mena"_s)->AsString();
        m_module.CalcPaidAmounts(ds, mena.isEmpty() ? Home() : mena);
        QDate date = ds.FieldByName(u"KdyUcPripad"_s)->AsDate();
        // The item's own date has priority and the header's only fills the gap. If both are
        // missing the field is set to null, not to an invalid date.
        if (!date.isValid() && taIntDokl.Active() && !taIntDokl.IsEmpty())
            date = taIntDokl.FieldByName(u"KdyUcPripad"_s)->AsDate();
        ds.FieldByName(u"CaKdyVystaveno"_s)->SetValue(date.isValid() ? QVariant(date) : QVariant());
        ds.FieldByName(u"CaUctovanoNazev"_s)
            ->SetValue(m_module.UctovanoText(ds.FieldByName(u"Uctovano"_s)->AsString(),
                                             ds.FieldByName(u"ZpusobUctovani"_s)->AsString()));
        m_module.CalcDisplayFields(ds);
    });
}

// The header's fields: the paid document, the amount at the rate, the rate
// of the currency, the VAT and the designation with its series.
void TCInternalDocs::AttachHeaderFieldRules()
{
    // The field rules are attached after each opening, when the fields can be reached by name.
    data::Rules(taIntDokl).On(data::TRecordEvent::AfterOpen, [this](TDataSet& ds) {
        m_module.AttachPaidFieldRules(TdmC::TPaidMember::IntHeader, ds);
        // The amount in home currency depends on all three fields, so a change of any of them
        // converts it anew.
        for (const QString& name : {u"Castka"_s, u"Kurz"_s, u"KurzMn"_s})
            ds.FieldByName(name)->OnChange = [](TField& fl) { ConvertOwnAmount(*fl.DataSet(), kIntDoklCaption); };
        ds.FieldByName(u"Mena"_s)->OnChange = [](TField& fl) { RateOfCurrency(*fl.DataSet()); };
        // Each change of the issue date overwrites KdyUcPripad, even one entered by hand. A
        // differing date therefore has to be entered after the issue date.
        ds.FieldByName(u"KdyVystaveno"_s)->OnChange = [](TField& fl) {
            fl.DataSet()->FieldByName(u"KdyUcPripad"_s)->SetValue(fl.Value());
        };
        AttachVatFieldRules(ds, true);
        // The validation gets the address of the old values, because they are filled only later,
        // when an edit begins. The snapshot has to stay in this member.
        AttachVatPeriodValidation(ds, {u"DatumDPH"_s, u"ZpracovatDPH"_s}, &m_oldHeaderValues, kIntDoklCaption);
        m_module.AttachFieldValidation(
            ds,
            {u"Doklad"_s, u"VarSym"_s, u"Druh"_s, u"ZaklDPHz"_s, u"ZaklDPHs"_s, u"TypDPH"_s, u"DPHz"_s, u"DPHs"_s,
             u"BezDane"_s, u"ZpusobUctovani"_s, u"Sloupec"_s, u"UcetMD"_s, u"UcetD"_s},
            kIntDoklCaption,
            [this](data::TCheckList& errors, TField* fl) { return CheckIntDoklErrors(errors, fl, true); });
        // Splits the typed designation into series and number, then settles three cases in turn: a
        // number to be replaced by a proposal, a changed designation of a stored document, and the
        // currency of a new one. The first two may put another value into the field and end the
        // rule.
        ds.FieldByName(u"Doklad"_s)->OnChange = [this](TField& fl) {
            TDataSet& d = *fl.DataSet();
            ledger::TdmL& l = *ledger::dmL;
            l.SplitDocumentNumberToFields(&fl, kIntDoklCaption, d.FieldByName(u"DoklCislo"_s),
                                          d.FieldByName(u"DoklRada"_s));
            const QString rada = d.FieldByName(u"DoklRada"_s)->AsString();
            QString proposal;
            if (l.OfferNextFreeDocumentNumberOnChange(d.FieldByName(u"DoklRada"_s), d.FieldByName(u"DoklCislo"_s),
                                                      m_editStartRada, m_editStartCislo, kIntDoklCaption, proposal)) {
                // An empty proposal returns the designation from the start of the edit, otherwise
                // the series typed is joined with the number offered: "ID" and "15" give "ID15".
                // The rule ends here because rada was read before the replacement.
                fl.SetValue(proposal.isEmpty() ? m_editStartRada + m_editStartCislo : rada + proposal);
                return;
            }
            // The question comes last in the condition, so the box appears only for a stored
            // document whose designation really changed, and only when such questions are switched
            // on. Any answer but Yes puts the starting designation back.
            if (d.State() == TDataSetState::dsEdit &&
                (rada != m_editStartRada || d.FieldByName(u"DoklCislo"_s)->AsString() != m_editStartCislo) &&
                m_module.AskOnFieldChange &&
                MsgBoxWarning(kIntDoklCaption,
                              u"Změnil(a) jste označení dokladu, což není obvyklý úkon. Uložit změněné "
                              "označení dokladu?"_s,
                              MB_YESNO) != IDYES) {
                fl.SetValue(m_editStartRada + m_editStartCislo);
                return;
            }
            // The items stay under their designation until the store.
            if (d.State() == TDataSetState::dsInsert) {
                // A new document takes the currency of its series, or the home currency when the
                // series names none. In an edit the currency is left alone, since the amounts were
                // entered in it.
                const QString mena = l.taDoklRady.Lookup(u"Rada"_s, rada, u"Mena"_s).toString();
                d.FieldByName(u"Mena"_s)->SetValue(mena.isEmpty() ? Home() : mena);
            }
        };
    });
}

// Before an insert or an edit the journal's record being edited is
// told in a box; inside a delete's unit it refuses the delete.
void TCInternalDocs::RefuseWhileBusy(bool inUnit)
{
    // The two ways of stopping differ because a box must not wait for the user while the save unit
    // is open. There the refusal is raised and carries its reason out to the caller; elsewhere the
    // box is shown first and the action is then aborted quietly.
    if (const dataset::TRefusal busy = m_module.JournalBusyRefusal()) {
        if (inUnit)
            busy.Raise();
        MsgBoxError(kIntDoklCaption, busy.Message());
        dataset::Abort();
    }
    if (inUnit)
        m_module.UnsavedDependenciesRefusal().RaiseIfRefused();
    else if (m_module.HasUnsavedDependencies())
        dataset::Abort();
}

// Runs within the unit of the delete, before the header row goes. The refusals come first, then
// the paid documents and the journal are set back for the header and for each item, and the item
// rows go last. The items are deleted by one SQL command and their table's rules don't run, so all
// that those rules would do has to be done here.
void TCInternalDocs::DeleteWithItems(TDataSet& ds)
{
    ledger::TdmL& l = *ledger::dmL;
    // In browse no edit has filled the old values, and the member may still hold those of another
    // record, so they are taken fresh from the row. During an edit the stored snapshot is the
    // right one.
    const QVariantList old = ds.State() == TDataSetState::dsBrowse ? Snapshot(ds) : m_oldHeaderValues;
    // An empty snapshot is allowed: value() then gives an invalid QVariant, which becomes an
    // invalid date and is skipped by the test below.
    const QDate oldDate = old.value(ds.FieldByName(u"DatumDPH"_s)->Index()).toDate();
    const QDate date = ds.FieldByName(u"DatumDPH"_s)->AsDate();
    if ((oldDate.isValid() || date.isValid()) && l.IsOutsideObdobiDPH(oldDate, date))
        Refuse(kRefusalVatPeriodClosed,
               u"Záznam nelze smazat, datum DPH je mimo zpracovávané období DPH. "
               "Období lze změnit v nastavení firmy."_s);
    RefuseWhileBusy(true);
    const bool inPeriod = m_module.IsRecordInPeriod(ds);
    if (inPeriod && ds.FieldByName(u"Uctovano"_s)->AsString() == u"R"_s)
        Refuse(kRefusalPostedByHand, kManualPosting);
    db::Database& database = m_module.SharedDb();
    const QString rada = ds.FieldByName(u"DoklRada"_s)->AsString();
    const QString cislo = ds.FieldByName(u"DoklCislo"_s)->AsString();
    // The same condition selects the items and later deletes them, so the rows set back and the
    // rows removed are chosen alike.
    const SqlBuilder key = SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s}, {rada, cislo});
    struct TItem {
        int Klic;
        QString Uctovano, DoklSRada, DoklSCislo, SmerPlatby;
        QDate DatumDPH;
        double Castka, CastkaVlastni;
    };
    // The items are read into memory first. The inner block ends the statement before the code
    // below starts writing to the database.
    std::vector<TItem> items;
    {
        SqlBuilder q;
        q.raw(u"select "_s)
            .identList({u"Klic"_s, u"Uctovano"_s, u"DoklSRada"_s, u"DoklSCislo"_s, u"SmerPlatby"_s, u"DatumDPH"_s,
                        u"Castka"_s, u"CastkaVlastni"_s});
        q.raw(u" from "_s).ident(database.requireTable(u"CINTDOKLSD.DB"_s)).raw(u" where "_s).append(key);
        db::Statement st = database.prepare(q);
        // The numbers are positions in the column list above, Klic being 0 and CastkaVlastni 7. A
        // column added or moved there must be matched here. Null amounts are read as zero and a
        // null date as an invalid one.
        while (st.next())
            items.push_back({st.integer(0), st.text(1), st.text(2), st.text(3), st.text(4),
                             st.isNull(5) ? QDate() : st.date(5), st.isNull(6) ? 0.0 : st.real(6),
                             st.isNull(7) ? 0.0 : st.real(7)});
    }
    // A pass of its own over all items, so that the last one can still refuse the delete before
    // any total or journal line has been touched.
    for (const TItem& item : items) {
        if (item.DatumDPH.isValid() && l.IsOutsideObdobiDPH(item.DatumDPH, QDate()))
            Refuse(kRefusalVatPeriodClosed,
                   u"Záznam nelze smazat, datum DPH některé z položek je mimo "
                   "zpracovávané období DPH. Období lze změnit v nastavení firmy."_s);
        if (item.Uctovano == u"R"_s)
            Refuse(kRefusalPostedByHand, kManualPosting);
    }
    if (!inPeriod)
        return;
    m_module.RefuseItemsLockedElsewhere(taIntDokl, u"CINTDOKLSD.DB"_s, rada, cislo);
    m_oldHeaderValues = old;
    // Documents left in the list by a save that didn't finish must not be refreshed with this
    // delete.
    m_module.m_paidDocsToRefresh.clear();
    m_module.UpdatePaidDocument(ds, m_oldHeaderValues, true, kIntDoklCaption);
    // Key 0 takes off the header's own journal lines; the lines of the items follow in the loop,
    // each under its Klic.
    if (m_module.UnpostDocumentFromJournal(rada, cislo, 0, true, 0) == TPostResult::Refused)
        Refuse(kRefusalPostingFailed, kPostingFailed);
    const QString mena =
        ds.FieldByName(u"Mena"_s)->AsString().isEmpty() ? Home() : ds.FieldByName(u"Mena"_s)->AsString();
    for (const TItem& item : items) {
        if (m_module.UnpostDocumentFromJournal(rada, cislo, item.Klic, true, 0) == TPostResult::Refused)
            Refuse(kRefusalPostingFailed, kPostingFailed);
        QString smer, pzMena;
        // The lookup stands last, so it is made only for an item that pays a document and only
        // when paid documents are kept. It also fills in the direction and the currency used
        // below.
        if (!item.DoklSCislo.isEmpty() && !m_module.SkipPaidDocuments() &&
            m_module.GetPZDirectionAndCurrency(item.DoklSRada, item.DoklSCislo, smer, pzMena)) {
            // The payment is taken back: an item in the direction of the paid document had added
            // to its paid amount, one in the opposite direction had reduced it. With Castka 100
            // and CastkaVlastni 2500, equal directions move the totals by -100 and -2500, opposite
            // ones by 100 and 2500. If the currencies differ, the first amount is 0 and only the
            // home amount moves.
            const double sign = smer == item.SmerPlatby ? 1.0 : -1.0;
            m_module.MovePaidAmounts(item.DoklSRada, item.DoklSCislo, pzMena == mena ? -sign * item.Castka : 0.0,
                                     -sign * item.CastkaVlastni);
            m_module.m_paidDocsToRefresh << item.DoklSRada + u'\t' + item.DoklSCislo;
        }
    }
    database.exec(SqlBuilder::remove(database.requireTable(u"CINTDOKLSD.DB"_s), key));
}

void TCInternalDocs::AttachHeaderRules()
{
    data::Rules(taIntDokl).On(data::TRecordEvent::NewRecord, [this](TDataSet& ds) {
        // A new document has nothing to take back from totals or journal. Values left from the
        // previous edit would be taken for its own former state.
        m_oldHeaderValues.clear();
        m_editStartRada.clear();
        m_editStartCislo.clear();
        if (!m_module.IsFirmaOpen())
            return;
        ds.FieldByName(u"ZpusobUctovani"_s)->SetValue(ledger::dmL->FirmaString(u"ImplZpusobUctovani"_s));
        ds.FieldByName(u"Uctovano"_s)->SetValue(u"N"_s);
        for (const QString& name : {u"ZpracovatDPH"_s, u"SlozenyDokl"_s, u"ZalohaUct"_s})
            ds.FieldByName(name)->SetValue(false);
        ds.FieldByName(u"PocetPolozek"_s)->SetValue(0);
        // The series is known here only if the new row already carries it. Otherwise the
        // designation stays empty and the check before the save asks for it.
        const QString rada = ds.FieldByName(u"DoklRada"_s)->AsString();
        if (!rada.isEmpty())
            ds.FieldByName(u"Doklad"_s)->SetValue(ledger::dmL->ProposeDocumentNumber(ds, rada));
    });
    data::Rules(taIntDokl).On(data::TRecordEvent::BeforeInsert, [this](TDataSet& ds) {
        // The cast relies on this rule being attached to taIntDokl, which is a TFTable. Without a
        // master source there is no chosen series to number the document in.
        if (!static_cast<TFTable&>(ds).MasterSource()) {
            MsgBoxError(kIntDoklCaption,
                        u"Nový záznam nelze pořídit bez výběru dokladové řady. Vyberte nejprve řadu dokladů v obsahu. "
                        "Přejděte do Obsahu klávesou Alt+B, vyberte řadu, stiskněte Enter a můžete pořídit nový "
                        "záznam."_s);
            dataset::Abort();
        }
        RefuseWhileBusy(false);
        m_module.PaidDocChosenByVarSym = false;
    });
    data::Rules(taIntDokl).On(data::TRecordEvent::BeforeEdit, [this](TDataSet& ds) {
        // The busy test goes first, so an edit that is turned down leaves the snapshot and the
        // starting designation untouched.
        RefuseWhileBusy(false);
        m_oldHeaderValues = Snapshot(ds);
        m_editStartRada = ds.FieldByName(u"DoklRada"_s)->AsString();
        m_editStartCislo = ds.FieldByName(u"DoklCislo"_s)->AsString();
        m_module.PaidDocChosenByVarSym = false;
    });
    data::Rules(taIntDokl).On(data::TRecordEvent::BeforeCancel,
                              [this](TDataSet&) { m_module.PaidDocChosenByVarSym = false; });
    // A dated document's empty VAT amounts are zeros: for the checks before
    // the unit and for the record stored.
    const auto zeroVatAmounts = [](TDataSet& ds) {
        // Only nulls are filled and entered amounts stay. A document without DatumDPH keeps its
        // nulls.
        if (!ds.FieldByName(u"DatumDPH"_s)->IsNull())
            for (const QString& name : {u"ZaklDPHz"_s, u"DPHz"_s, u"ZaklDPHs"_s, u"DPHs"_s, u"BezDane"_s})
                if (ds.FieldByName(name)->IsNull())
                    ds.FieldByName(name)->SetValue(0.0);
    };
    const auto inPeriod = [](TDataSet& ds) { return TdmC::IsRecordInPeriod(ds); };
    // All that may ask the user is done here, before the unit begins: the offer of another number,
    // the warnings and the list of discrepancies. An abort at this point has changed nothing in
    // the database.
    data::Rules(taIntDokl).Before(data::TSaveOp::Post, [this, zeroVatAmounts, inPeriod](TDataSet& ds) {
        m_module.OfferNextNumberIfUsed(ds, u"CINTDOKL.DB"_s, kIntDoklCaption);
        if (m_module.HasUnsavedDependencies())
            dataset::Abort();
        zeroVatAmounts(ds);
        // The checks are left out while a master's sums are being updated, because the header is
        // then stored by the save of its item and not by the user.
        if (inPeriod(ds) && data::MasterSumUpdateIdle()) {
            data::TCheckList errors, warnings;
            CheckIntDoklErrors(errors, nullptr, true);
            CheckIntDoklWarnings(warnings, nullptr, true);
            // The list is shown first. A user may accept warnings, but an error stops the save
            // whatever the answer was.
            if (data::ShowDiscrepancies(kIntDoklCaption, errors, warnings) || !errors.IsEmpty())
                dataset::Abort();
        }
    });
    // From here everything belongs to the one save: number, paid document, items and journal. A
    // refusal or an exception at any step fails the store as a whole.
    data::Rules(taIntDokl).InUnit(data::TUnitStep::BeforePost, [this, zeroVatAmounts, inPeriod](TDataSet& ds) {
        const bool inserting = ds.State() == TDataSetState::dsInsert;
        const QString rada = ds.FieldByName(u"DoklRada"_s)->AsString();
        const QString cislo = ds.FieldByName(u"DoklCislo"_s)->AsString();
        m_module.TakeDocumentNumber(ds, u"CINTDOKL.DB"_s);
        zeroVatAmounts(ds);
        // Paid documents, items and journal are moved only for a record in the processed period;
        // one outside it is just stored.
        if (inPeriod(ds)) {
            m_module.UpdatePaidDocument(ds, m_oldHeaderValues, false, kIntDoklCaption);
            // Only now do the items follow a renamed document. Started as "ID" 12 and stored as
            // "ID" 15, the items under 12 are moved to 15 in the same unit, so they don't stay
            // behind without a header.
            if (!inserting && (rada != m_editStartRada || cislo != m_editStartCislo))
                m_module.MoveItemsToDesignation(u"CINTDOKLSD.DB"_s, m_editStartRada, m_editStartCislo, rada, cislo,
                                                ds.FieldByName(u"Doklad"_s)->AsString());
            if (!PostIntDoklToJournal(false))
                Refuse(kRefusalPostingFailed, kPostingFailed);
        }
    });
    data::Rules(taIntDokl).InUnit(data::TUnitStep::AfterPost, [this](TDataSet& ds) {
        // The series moves on only after the row has been stored, so a refused save doesn't use up
        // a number.
        m_module.AdvanceSeriesOfStored(ds, u"DoklRada"_s, u"DoklCislo"_s);
        RefreshPaidDocuments();
    });
    data::Rules(taIntDokl).AfterCommit(data::TSaveOp::Post, [this](TDataSet& ds) {
        m_oldHeaderValues.clear();
        // The stored designation becomes the new starting point, so a further change is compared
        // with it and not with the one before this save.
        m_editStartRada = ds.FieldByName(u"DoklRada"_s)->AsString();
        m_editStartCislo = ds.FieldByName(u"DoklCislo"_s)->AsString();
        // Stored by an item's save, the items refresh themselves.
        if (!m_headerLockedByItem && taIntDoklSD.Active() && taIntDoklSD.State() == TDataSetState::dsBrowse)
            taIntDoklSD.Refresh();
    });
    data::Rules(taIntDokl).InUnit(data::TUnitStep::BeforeDelete, [this](TDataSet& ds) { DeleteWithItems(ds); });
    data::Rules(taIntDokl).InUnit(data::TUnitStep::AfterDelete, [this](TDataSet&) { RefreshPaidDocuments(); });
    // The items were deleted directly in the database, so their open table has to be read again to
    // drop the rows.
    data::Rules(taIntDokl).AfterCommit(data::TSaveOp::Delete, [this](TDataSet&) {
        m_oldHeaderValues.clear();
        if (taIntDoklSD.Active())
            taIntDoklSD.Refresh();
    });
}

void TCInternalDocs::AttachItemRules()
{
    data::Rules(taIntDoklSD).On(data::TRecordEvent::AfterOpen, [this](TDataSet& ds) {
        m_module.AttachPaidFieldRules(TdmC::TPaidMember::IntItem, ds);
        // The item's caption and conversion are those of the header, so both amounts are rounded
        // in the same way.
        ds.FieldByName(u"Castka"_s)->OnChange = [](TField& fl) { ConvertOwnAmount(*fl.DataSet(), kIntDoklCaption); };
        ds.FieldByName(u"Mena"_s)->OnChange = [](TField& fl) { RateOfCurrency(*fl.DataSet()); };
        AttachVatFieldRules(ds, false);
        ds.FieldByName(u"Firma"_s)->OnChange = [](TField& fl) { CopyPartnerFromAddressBook(*fl.DataSet()); };
        // For an item the base, the tax and the untaxed amount are guarded as well as the date,
        // since the item enters them itself. The snapshot is again passed by address.
        AttachVatPeriodValidation(ds,
                                  {u"DatumDPH"_s, u"ZaklDPHz"_s, u"ZaklDPHs"_s, u"TypDPH"_s, u"ZpracovatDPH"_s,
                                   u"DPHz"_s, u"DPHs"_s, u"BezDane"_s},
                                  &m_oldItemValues, kIntDoklCaption);
        m_module.AttachFieldValidation(
            ds, {u"VarSym"_s, u"Druh"_s, u"UcetMD"_s, u"UcetD"_s, u"Sloupec"_s, u"SmerPlatby"_s, u"ZpusobUctovani"_s},
            kIntDoklCaption,
            [this](data::TCheckList& errors, TField* fl) { return CheckIntDoklSDErrors(errors, fl, true); });
    });
    data::Rules(taIntDoklSD).On(data::TRecordEvent::NewRecord, [this](TDataSet& ds) {
        m_oldItemValues.clear();
        // Without a current header there is nothing to inherit, and the new item stays without
        // defaults.
        if (!m_module.IsFirmaOpen() || !taIntDokl.Active() || taIntDokl.IsEmpty())
            return;
        TDataSet& h = taIntDokl;
        ds.FieldByName(u"Druh"_s)->SetValue(h.FieldByName(u"Druh"_s)->Value());
        ds.FieldByName(u"KdyUcPripad"_s)->SetValue(h.FieldByName(u"KdyUcPripad"_s)->Value());
        ds.FieldByName(u"Mena"_s)->SetValue(h.FieldByName(u"Mena"_s)->Value());
        // With "S" in the header the items are the ones to be posted, so they get the firm's
        // default method. Under any other method the item's field isn't set here.
        if (h.FieldByName(u"ZpusobUctovani"_s)->AsString() == u"S"_s)
            ds.FieldByName(u"ZpusobUctovani"_s)->SetValue(ledger::dmL->FirmaString(u"ImplZpusobUctovani"_s));
        ds.FieldByName(u"Uctovano"_s)->SetValue(u"N"_s);
        ds.FieldByName(u"ZpracovatDPH"_s)->SetValue(false);
        ds.FieldByName(u"ZalohaUct"_s)->SetValue(false);
    });
    // Before an insert or an edit a box tells why not; inside a delete's
    // unit the delete is refused with the reason.
    const auto lockHeader = [this](const QString& outside, bool inUnit) {
        // An item may be changed only together with its header, so the gates are passed in turn:
        // no unsaved registers, a current header, and a header within the processed period. Only
        // then is the header locked.
        if (inUnit)
            m_module.UnsavedDependenciesRefusal().RaiseIfRefused();
        else if (ledger::dmL->WarnUnsavedRegisters())
            dataset::Abort();
        if (!taIntDokl.Active() || taIntDokl.IsEmpty()) {
            if (inUnit)
                Refuse(kRefusalDocumentOutOfPeriod, outside);
            dataset::Abort();
        }
        if (!taIntDokl.IsInDTInterval()) {
            if (inUnit)
                Refuse(kRefusalDocumentOutOfPeriod, outside);
            MsgBoxInfo(kIntDoklCaption, outside);
            dataset::Abort();
        }
        // The flag passed along records that the header's edit belongs to the item. The cancel
        // rule relies on it.
        m_module.LockHeaderForItem(taIntDokl, m_headerLockedByItem);
    };
    data::Rules(taIntDoklSD).On(data::TRecordEvent::BeforeInsert, [lockHeader](TDataSet&) {
        lockHeader(u"Záznam nelze pořídit, protože doklad není ve zpracovávaném období"_s, false);
    });
    data::Rules(taIntDoklSD).On(data::TRecordEvent::BeforeEdit, [this, lockHeader](TDataSet& ds) {
        // The header is locked before the snapshot is taken, so a refused edit doesn't replace the
        // old values.
        lockHeader(u"Záznam nelze změnit, protože doklad není ve zpracovávaném období"_s, false);
        m_oldItemValues = Snapshot(ds);
    });
    data::Rules(taIntDoklSD).On(data::TRecordEvent::AfterCancel, [this](TDataSet&) {
        // Only an edit of the header that the item started is cancelled. If the user has the
        // header open, the flag is false and the unsaved changes there stay.
        if (m_headerLockedByItem && taIntDokl.State() == TDataSetState::dsEdit)
            taIntDokl.Cancel();
        m_headerLockedByItem = false;
    });
    data::Rules(taIntDoklSD).Before(data::TSaveOp::Post, [this](TDataSet& ds) {
        if (ledger::dmL->WarnUnsavedRegisters())
            dataset::Abort();
        // Both in "A" would post the money twice: the header becomes "S" or the item is refused.
        if (ds.FieldByName(u"ZpusobUctovani"_s)->AsString() == u"A"_s && taIntDokl.Active() &&
            taIntDokl.FieldByName(u"ZpusobUctovani"_s)->AsString() == u"A"_s) {
            // Any answer but Yes stops the item's save, and the header keeps its method.
            if (MsgBoxQuestion(kIntItemsCaption, kDoubleAutomatic) != IDYES)
                dataset::Abort();
            // After the user agreed, the header must be in edit before its method can be changed.
            // The change is stored later with the item's sums, in the same save.
            if (taIntDokl.State() == TDataSetState::dsBrowse)
                m_module.LockHeaderForItem(taIntDokl, m_headerLockedByItem);
            taIntDokl.FieldByName(u"ZpusobUctovani"_s)->SetValue(u"S"_s);
        }
        if (data::MasterSumUpdateIdle()) {
            data::TCheckList errors, warnings;
            CheckIntDoklSDErrors(errors, nullptr, true);
            CheckIntDoklSDWarnings(warnings, nullptr, true);
            if (data::ShowDiscrepancies(kIntItemsCaption, errors, warnings) || !errors.IsEmpty())
                dataset::Abort();
        }
    });
    data::Rules(taIntDoklSD).InUnit(data::TUnitStep::BeforePost, [this](TDataSet& ds) {
        // Both in "A" would post the money twice; the question was asked
        // before the unit, a save without it is refused.
        if (ds.FieldByName(u"ZpusobUctovani"_s)->AsString() == u"A"_s && taIntDokl.Active() &&
            taIntDokl.FieldByName(u"ZpusobUctovani"_s)->AsString() == u"A"_s)
            Refuse(kRefusalDoubleAutomaticPosting, kDoubleAutomaticFact);
        // The key goes first: the posting two steps on reads Klic to mark the item's journal
        // lines.
        m_module.AssignItemKey(ds, u"CINTDOKLSD.DB"_s);
        m_module.UpdatePaidDocument(ds, m_oldItemValues, false, kIntItemsCaption);
        if (!PostIntDoklSDToJournal(false))
            Refuse(kRefusalPostingFailed, kPostingFailed);
    });
    // Storing and deleting end alike: the paid documents get their dates refreshed, then the
    // header is summed from the items left in the table and stored. That store may note paid
    // documents of its own, and the header's rules refresh those.
    const auto afterItemWritten = [this](TDataSet&) {
        RefreshPaidDocuments();
        SumIntDoklItemsIntoHeader();
    };
    data::Rules(taIntDoklSD).InUnit(data::TUnitStep::AfterPost, afterItemWritten);
    data::Rules(taIntDoklSD).InUnit(data::TUnitStep::AfterDelete, afterItemWritten);
    // Cleared only after the commit. When a save fails, the next attempt still needs the values
    // the item had before the edit.
    data::Rules(taIntDoklSD).AfterCommit(data::TSaveOp::Post, [this](TDataSet&) { m_oldItemValues.clear(); });
    data::Rules(taIntDoklSD).InUnit(data::TUnitStep::BeforeDelete, [this, lockHeader](TDataSet& ds) {
        // The snapshot is taken before the header is locked but put into the member only after all
        // refusals, so a refused delete leaves the state of an edit as it was.
        const QVariantList old = ds.State() == TDataSetState::dsBrowse ? Snapshot(ds) : m_oldItemValues;
        if (ds.FieldByName(u"Uctovano"_s)->AsString() == u"R"_s)
            Refuse(kRefusalPostedByHand, kManualPosting);
        m_module.JournalUnsavedRefusal().RaiseIfRefused();
        lockHeader(u"Záznam nelze smazat, protože doklad není ve zpracovávaném období."_s, true);
        m_oldItemValues = old;
        m_module.m_paidDocsToRefresh.clear();
        m_module.UpdatePaidDocument(ds, m_oldItemValues, true, kIntItemsCaption);
        // Reads a column from the old values by the field's position. The journal lines were
        // written under the stored series, number and key, so those are used to find them and not
        // values changed since.
        const auto o = [&ds, &old](const QString& name) { return old.value(ds.FieldByName(name)->Index()); };
        if (m_module.UnpostDocumentFromJournal(o(u"DoklRada"_s).toString(), o(u"DoklCislo"_s).toString(),
                                               o(u"Klic"_s).toInt(), true, 0) == TPostResult::Refused)
            Refuse(kRefusalPostingFailed, kPostingFailed);
    });
}

// --- the module's services, forwarded to the agenda ---

QVariant TdmC::GetIntDoklDefaultValue(TField* field) { return m_internalDocs->GetIntDoklDefaultValue(field); }

// The forwarders keep no state and don't test m_internalDocs, so the module has to create the
// agenda before any of them is called.
bool TdmC::LinkIntDoklItems() { return m_internalDocs->LinkIntDoklItems(); }

bool TdmC::UnlinkIntDoklItems() { return m_internalDocs->UnlinkIntDoklItems(); }

bool TdmC::CheckIntDoklErrors(data::TCheckList& errors, TField* field, bool full)
{
    return m_internalDocs->CheckIntDoklErrors(errors, field, full);
}

// This overload serves callers with a record of their own, for which the series chosen in the
// window isn't taken into account.
bool TdmC::CheckIntDoklErrors(data::TCheckList& errors, TDataSet& record, TField* field, bool full)
{
    return m_internalDocs->CheckIntDoklErrors(errors, record, field, full);
}

bool TdmC::CheckIntDoklWarnings(data::TCheckList& warnings, TField* field, bool full)
{
    return m_internalDocs->CheckIntDoklWarnings(warnings, field, full);
}

bool TdmC::CheckIntDoklWarnings(data::TCheckList& warnings, TDataSet& record, TField* field, bool full)
{
    return m_internalDocs->CheckIntDoklWarnings(warnings, record, field, full);
}

bool TdmC::CheckIntDoklSDErrors(data::TCheckList& errors, TField* field, bool full)
{
    return m_internalDocs->CheckIntDoklSDErrors(errors, field, full);
}

bool TdmC::CheckIntDoklSDWarnings(data::TCheckList& warnings, TField* field, bool full)
{
    return m_internalDocs->CheckIntDoklSDWarnings(warnings, field, full);
}

// A caller that posts stored documents one after another passes true, as the values kept from an
// edit would not belong to them.
bool TdmC::PostIntDoklToJournal(bool batchMode) { return m_internalDocs->PostIntDoklToJournal(batchMode); }

bool TdmC::PostIntDoklSDToJournal(bool batchMode) { return m_internalDocs->PostIntDoklSDToJournal(batchMode); }

// Besides summing, this stores the header, with the header's own checks of payment and posting, so
// a refusal there reaches the caller.
void TdmC::SumIntDoklItemsIntoHeader() { m_internalDocs->SumIntDoklItemsIntoHeader(); }

}  // namespace pelorn::documents
