// The life of an invoice header: its new-record defaults, its cascades, its
// save and its delete. A save is one unit of work: the header, the rename
// and the cancellation flag of its items, its receivable or payable and
// the series' next number commit together or not at all; a series that
// cannot be moved on refuses the save.
#include "invoicing/data/DataModS.h"

#include "invoicing/data/QSVatTypeKinds.h"

#include "data/DRules.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QGRegisters.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "foundation/FRecordValues.h"
#include "foundation/FStrUtils.h"
#include "invoicing/data/QSInvoiceWindowHooks.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/QaLUtils.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/TableDef.h"

#include <QLocale>

#include <utility>

namespace pelorn::invoicing {

using data::SumOfFive;
using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// Series and number together are the designation. The queries here match a header's items and its
// receivable or payable rows by both fields at once, so a change of either one has to be carried
// to those tables in the same save.
const QString kDoklSRada = QStringLiteral("DoklSRada");
const QString kDoklSCislo = QStringLiteral("DoklSCislo");

QString HeaderText(TDataSet& ds, const QString& name) { return ds.FieldByName(name)->AsString(); }

// A field of the receivable or payable filled from a header field of another name.
const std::pair<const char*, const char*> kPZMappedFields[] = {
    {"UcetD", "UcetDal"},        {"KdyVystaveno", "KdyVyhotUD"}, {"KdyUcPripad", "KdyUskutUP"},
    {"ESazbaDPHz", "SazbaDPHz"}, {"ESazbaDPHs", "SazbaDPHs"},
};
// Fields the payment side keeps; never copied from the invoice.
const char* const kPZPaymentFields[] = {"Uhrazeno",
                                        "UhrazVlastni",
                                        "UhrazenoDrive",
                                        "UhrazenoDriveVlastni",
                                        "DatumPrvniUhrady",
                                        "DatumPoslUhrady",
                                        "DatumPrevPrik",
                                        "UhrazenoPrevPrik",
                                        "IBAN",
                                        "SWIFT",
                                        "AdresaBanky",
                                        "DIC",
                                        "StavUhrad"};

}  // namespace

// Gives the number of rows in which both fields match. HeaderAskBeforePost calls it for a new
// record with series and number; any result above zero means the number is taken.
int TdmS::CountRowsWhereTwoFields(const QString& table, const QString& field1, const QVariant& value1,
                                  const QString& field2, const QVariant& value2)
{
    // A failed count throws: answering "none" would let a duplicate number through the check.
    SqlBuilder q;
    q.raw(u"select count(*) from "_s).ident(SharedDb().requireTable(table)).raw(u" where "_s);
    q.append(SqlBuilder::equals({field1, field2}, {value1, value2}));
    return SharedDb().scalar(q).toInt();
}

// Wires the header tables to the methods below. Both sides run the same methods and differ by the
// received flag, which the lambdas capture by value. The table and field handlers stay installed
// after this method returns, so nothing local to it may be captured by reference.
void TdmS::InstallInvoiceHeaderRules()
{
    for (const bool received : {true, false}) {
        TFTable& header = received ? taPrijateFaktH : taVydaneFaktH;
        for (const char* name :
             {"CaCelkemTabDPH", "CaKUhradeVlastni", "CaKUhradeCizi", "CaSumZakladDPH", "CaZaokrouhleni"})
            header.AddCalcField(QString::fromLatin1(name), dataset::TFieldType::ftFloat);
        for (const char* name :
             {"CaNazevPlneni", "CaOznDPHZ", "CaOznDphs", "CaOznDPH0", "CaPocetPolozek", "CaNazevDruhu",
              "CaNazevDokladu", "CaUctovanoNazev", "CaFirmaNazev", "CaKurzMnTxt", "CaMenaFirmy", "CaUkonceno",
              "CaNazevZpUhrady", "CaNazevTypuDPH", "CaKurzTxt", "CaStavUhrad"})
            header.AddCalcField(QString::fromLatin1(name), dataset::TFieldType::ftString, 90);
        // The same text goes into a field whose name differs between the two tables.
        // CalcInvoiceHeader makes the same choice of name, so the two places have to change
        // together.
        header.AddCalcField(received ? u"CaZpusUct"_s : u"CaZpusUctNazev"_s, dataset::TFieldType::ftString, 90);
        header.AddCalcField(u"CaVyrovnanoVlastni"_s, dataset::TFieldType::ftFloat);
        header.AddCalcField(u"CaPlatceDPH"_s, dataset::TFieldType::ftBoolean);
        data::Rules(header).On(data::TRecordEvent::CalcFields,
                               [this, received](TDataSet& ds) { CalcInvoiceHeader(ds, received); });
        // An invoice lies in the processed period by its taxable-supply date;
        // one without that date counts as inside. Outside it the invoice
        // cannot be edited, stored or deleted.
        header.OnIsInDTInterval = [this](TFTable& t, bool& isIn) {
            isIn = Ledger().IsDateFieldInZpracovavaneObdobi(t.FindField(u"KdyUskutUP"_s));
        };
        data::Rules(header).On(data::TRecordEvent::BeforeInsert,
                               [this, received](TDataSet&) { HeaderBeforeInsert(received); });
        data::Rules(header).On(data::TRecordEvent::NewRecord,
                               [this, received](TDataSet&) { HeaderNewRecord(received); });
        data::Rules(header).On(data::TRecordEvent::BeforeEdit,
                               [this, received](TDataSet&) { HeaderBeforeEdit(received); });
        // Questions and message boxes belong in the Before steps, while no unit is open, and
        // reports to the user in AfterCommit, when the result is final. The InUnit steps stop a
        // save or delete by raising a refusal, which takes the writes made so far back with it. A
        // nested save skips the Before steps, so a rule that must hold for it has to stand in the
        // unit too.
        data::Rules(header)
            .Before(data::TSaveOp::Post, [this, received](TDataSet&) { HeaderAskBeforePost(received); })
            .Before(data::TSaveOp::Post, [this, received](TDataSet&) { AskDuplicateVarSym(received); })
            .InUnit(data::TUnitStep::BeforePost, [this, received](TDataSet&) { HeaderBeforePost(received); })
            .InUnit(data::TUnitStep::AfterPost, [this, received](TDataSet&) { HeaderAfterPostInUnit(received); })
            .AfterCommit(data::TSaveOp::Post, [this, received](TDataSet&) { HeaderAfterPost(received); })
            .Before(data::TSaveOp::Delete, [this, received](TDataSet&) { HeaderAskBeforeDelete(received); })
            .InUnit(data::TUnitStep::BeforeDelete, [this, received](TDataSet&) { HeaderBeforeDelete(received); })
            .AfterCommit(data::TSaveOp::Delete, [this, received](TDataSet&) { HeaderAfterDelete(received); });
        // An edit given up (cancelled, or its table closed) leaves the items
        // its cascades stored as they were.
        data::Rules(header).On(data::TRecordEvent::AfterCancel,
                               [this, received](TDataSet&) { RestoreItemsAtEditStart(received); });
        data::Rules(header).On(data::TRecordEvent::BeforeClose, [this, received](TDataSet& ds) {
            // Closing a table that is merely being browsed has no edit to give up, so the items
            // are restored in the two editing states alone.
            if (ds.State() == TDataSetState::dsEdit || ds.State() == TDataSetState::dsInsert)
                RestoreItemsAtEditStart(received);
        });
        data::Rules(header).On(data::TRecordEvent::AfterOpen, [this, received](TDataSet& ds) {
            // The handlers are attached to the field objects of the opened table, which is why
            // this happens after opening and not together with the record rules above.
            ds.FieldByName(u"DatumDPH"_s)->OnChange = [this, received](TField&) { VatDateChanged(received); };
            ds.FieldByName(u"DatumDPH"_s)->OnValidate = [this, received](TField& f) { VatDateValidate(received, f); };
            // The fields whose typed value the header checks judge at once.
            const QStringList checked =
                received
                    ? QStringList{u"DoklSRada"_s,      u"DokladS"_s,    u"Agenda"_s,  u"DokladSkladu"_s,
                                  u"TypDokladu"_s,     u"Celkem"_s,     u"TypDPH"_s,  u"ZpusobUhrady"_s,
                                  u"ZpusobUctovani"_s, u"Stornovano"_s, u"BaUcet"_s,  u"KodBanky"_s,
                                  u"SpecSym"_s,        u"FirmaPSC"_s,   u"CenySDPH"_s}
                    : QStringList{u"DoklSRada"_s,  u"DokladS"_s, u"Agenda"_s,         u"DokladSkladu"_s, u"KonSym"_s,
                                  u"TypDokladu"_s, u"TypDPH"_s,  u"ZpusobUctovani"_s, u"BaUcet"_s,       u"KodBanky"_s,
                                  u"SpecSym"_s,    u"Firma"_s,   u"Prijemce"_s,       u"CenySDPH"_s};
            for (const QString& name : checked)
                ds.FieldByName(name)->OnValidate = [this, received](TField& f) { HeaderFieldValidate(received, f); };
            // A field holds one OnValidate handler, and a second assignment replaces the first.
            // Stornovano is therefore missing from the issued list above; adding it there would
            // have its general check overwritten here.
            if (!received)
                ds.FieldByName(u"Stornovano"_s)->OnValidate = [this](TField& f) { VydaneFaktStornovanoValidate(f); };
            // The base's name is captured by value, as the loop variable is gone by the time the
            // handler runs. VatBaseChanged learns from it which of the two rates was typed.
            for (const QString& base : {u"ZaklDPHz"_s, u"ZaklDPHs"_s})
                ds.FieldByName(base)->OnChange = [this, received, base](TField&) { VatBaseChanged(received, base); };
            // Switching between prices with and without VAT changes the totals when there are
            // items to add up. With no items the amounts were typed into the header and a recount
            // would have nothing to build them from, so they are left alone.
            ds.FieldByName(u"CenySDPH"_s)->OnChange = [this, received](TField& f) {
                if (f.DataSet()->FieldByName(u"PocetPolozek"_s)->AsInteger() > 0)
                    RecalcTotals(received, false);
            };
            if (!received) {
                // The payment method decides how the total is rounded, for instance when paying in
                // cash. This handler sets the rounding order and leaves the recount to the handler
                // of ZaokCelkem below.
                ds.FieldByName(u"ZpusobUhrady"_s)->OnChange = [this](TField& f) {
                    TDataSet& h = *f.DataSet();
                    h.FieldByName(u"ZaokCelkem"_s)
                        ->SetAsInteger(VydaneFaktTotalRoundingOrder(VydaneFaktCash(), IsForeign(taVydaneFaktH),
                                                                    GetFirmaZaokCelkem()));
                };
                ds.FieldByName(u"ZaokCelkem"_s)->OnChange = [this](TField& f) {
                    if (f.DataSet()->FieldByName(u"PocetPolozek"_s)->AsInteger() > 0)
                        RecalcTotals(false, false);
                };
            }
        });
    }
}

// Fills the calculated fields of one row from its stored fields and from the registers. It writes
// no stored field, and it runs for rows of a list as well as for the open invoice, so anything
// slow added here is paid per row.
void TdmS::CalcInvoiceHeader(TDataSet& ds, bool received)
{
    const auto num = [&ds](const char* name) { return ds.FieldByName(QString::fromLatin1(name))->AsFloat(); };
    const auto text = [&ds](const char* name) { return ds.FieldByName(QString::fromLatin1(name))->AsString(); };
    const auto set = [&ds](const char* name, const QVariant& value) {
        ds.FieldByName(QString::fromLatin1(name))->SetValue(value);
    };
    // Every row of a list asks: the marks are read once per type.
    const TVatTypeKinds::TKinds kinds = m_vatTypeKinds->Of(text("TypDPH"));
    // The EU mark wins: a VAT type that carries both marks is shown as an EU supply and not as one
    // from outside the EU.
    const bool eu = kinds.EU;
    const bool zahranicni = !eu && kinds.Zahranicni;
    set("CaNazevPlneni", received ? (eu           ? u"Pořízení z EU"_s
                                     : zahranicni ? u"Dovoz mimo EU"_s
                                                  : u"Nákup tuzemsko"_s)
                                  : (eu           ? u"Dodání do EU"_s
                                     : zahranicni ? u"Vývoz mimo EU"_s
                                                  : u"Prodej tuzemsko"_s));
    // The VAT type's kind of supply, in one space each side: a received
    // invoice names it as the register does, an issued one by the kind alone.
    set("CaNazevTypuDPH", u" "_s +
                              (received ? ledger::NazevPlneni(kinds.Plneni, kinds.EU, kinds.Zahranicni)
                                        : data::PlneniKindText(kinds.Plneni)) +
                              u" "_s);
    set(received ? "CaZpusUct" : "CaZpusUctNazev", ledger::ZpusobUctovaniText(text("ZpusobUctovani")));
    set("CaKurzTxt", u"Kurz"_s);
    set("CaStavUhrad", QString());
    set("CaVyrovnanoVlastni", 0.0);
    set("CaPlatceDPH", !text("FirmaDIC").isEmpty());
    set("CaOznDPHZ", data::FormatVatPercent(num("SazbaDPHz")));
    set("CaOznDphs", data::FormatVatPercent(num("SazbaDPHs")));
    set("CaOznDPH0", u"--"_s);
    set("CaPocetPolozek", u"(%1)"_s.arg(ds.FieldByName(u"PocetPolozek"_s)->AsInteger()));
    // The total of the VAT table: both bases, both taxes and the untaxed amount. It is kept in a
    // variable because the rounding at the end of this method is measured against it.
    const double table = SumOfFive(num("ZaklDPHz"), num("ZaklDPHs"), num("DPHz"), num("DPHs"), num("BezDane"));
    set("CaCelkemTabDPH", table);
    set("CaNazevDruhu", Ledger().taDruhy.Lookup(u"Druh"_s, text("Druh"), u"Nazev"_s).toString());
    set("CaKUhradeVlastni", num("CelkemVlastni") - num("ZalohyVlastni"));
    set("CaKUhradeCizi", num("Celkem") - num("Zalohy"));
    set("CaSumZakladDPH", num("ZaklDPHz") + num("ZaklDPHs") + num("BezDane"));
    set("CaNazevDokladu", data::FakturaKindText(text("TypDokladu")));
    set("CaUctovanoNazev", data::PostedStateText(text("Uctovano")));
    // The company name comes first and the personal name stands in when it is empty. The place is
    // added after a slash when there is one, so Alfa in Brno reads "Alfa/ Brno".
    const QString name = text("FirmaNazev").isEmpty() ? text("FirmaJmeno") : text("FirmaNazev");
    set("CaFirmaNazev", text("FirmaMisto").isEmpty() ? name : name + u"/ "_s + text("FirmaMisto"));
    set("CaKurzMnTxt", num("KurzMn") == 1 ? QString() : u"/"_s + text("KurzMn"));
    // With no company open the currency is left empty instead of being asked for, so a row can
    // still be calculated. The comparison with Mena below then does not recognise an invoice in a
    // named currency as an own-currency one.
    const QString mena = Ledger().IsFirmaOpen() ? GetFirmaMena() : QString();
    set("CaMenaFirmy", mena);
    set("CaUkonceno", data::DokladStateText(ds.FieldByName(u"Ukonceno"_s)->AsBoolean()));
    set("CaNazevZpUhrady", ZpusobUhradyText(text("ZpusobUhrady")));
    // Issued only: the rounding of an own-currency total.
    const bool own = !received && text("Mena") == mena;
    // The advances are subtracted and added back, so they do not affect the result. With Celkem
    // 355, Zalohy 55, a VAT table of 354.60 and CelkemBezOzn 0 the sum is 355 - 55 - 354.60 - 0 +
    // 55 = 0.40. When both the table and CelkemBezOzn are zero the field shows 0, since the whole
    // total would otherwise pass for rounding.
    const double bezOzn = num("CelkemBezOzn");
    set("CaZaokrouhleni", own && (table != 0 || bezOzn != 0)
                              ? RoundEx(-2, num("Celkem") - num("Zalohy") - table - bezOzn + num("Zalohy"))
                              : 0.0);
}

// Tells whether the header's amounts come from its items or are typed by the user. A closed or
// empty table answers no, and it is tested first so that the item count is not read from a table
// without a current row.
bool TdmS::HeaderAmountsFollowItems(bool received)
{
    TFTable& h = Side(received).header;
    return h.Active() && !h.IsEmpty() && h.FieldByName(u"PocetPolozek"_s)->AsInteger() > 0;
}

// Stops a new record before it exists. Abort leaves by an exception, so the steps after it do not
// run and the table stays as it was.
void TdmS::HeaderBeforeInsert(bool received)
{
    if (Ledger().WarnUnsavedRegisters())
        dataset::Abort();
    // Without a window there is no list of series to choose from, and the insert goes on.
    // HeaderNewRecord then proposes no number, and the caller has to supply one.
    if (!InvoiceWindowExists(received))
        return;
    TDataSet* series = InvoiceWindowHooks()->SeriesTable(received);
    if (!series || !series->Active() || series->IsEmpty()) {
        MsgBoxError(
            Side(received).caption,
            u"Nový záznam nelze pořídit bez výběru dokladové řady. Vyberte nejprve řadu dokladů v obsahu. "
            u"Přejděte do Obsahu klávesou Alt+B, vyberte řadu, stiskněte Enter a můžete pořídit nový záznam."_s);
        dataset::Abort();
    }
}

// Fills the defaults of a new invoice. With no company open it returns before the first of them,
// because most of the values come from the company's settings.
void TdmS::HeaderNewRecord(bool received)
{
    if (!Ledger().IsFirmaOpen())
        return;
    // What is stored through side here is read again by later steps, which each call Side for
    // themselves: the edit pair, the items pair and the old values carry the state of one edit
    // from here to the commit.
    TSide side = Side(received);
    TFTable& h = side.header;
    // A new record's edit-start pair is its own: empty until numbered, then
    // the number it was given.
    side.editRada.clear();
    side.editCislo.clear();
    // An empty items pair means that no stored items stand under an earlier designation. The rate
    // check in HeaderBeforePost then looks for items under the number being saved.
    side.itemsRada.clear();
    side.itemsCislo.clear();
    const bool payer = FirmaPlatDPH();
    h.FieldByName(u"ZpracovatDPH"_s)->SetAsBoolean(payer);
    // "N" is preset where no journal posting is wanted: whenever IsPU is false, and for received
    // invoices also when GetFirmaDPHSlovensko is set. In other cases the company's default method
    // applies.
    const bool noPosting = !IsPU() || (received && GetFirmaDPHSlovensko());
    h.FieldByName(u"ZpusobUctovani"_s)->SetAsString(noPosting ? u"N"_s : GetFirmaImplZpusobUctovani());
    // The next number of the series chosen in the window's content.
    if (InvoiceWindowExists(received)) {
        TDataSet* series = InvoiceWindowHooks()->SeriesTable(received);
        if (series && series->Active() && !series->IsEmpty()) {
            const QString rada = series->FieldByName(u"Rada"_s)->AsString();
            if (!rada.isEmpty()) {
                h.FieldByName(u"DokladS"_s)->SetAsString(Ledger().ProposeDocumentNumber(h, rada));
                // The pair is read back from the header once DokladS is set, and not taken from
                // the series row, so the edit-start pair matches what the record itself holds.
                side.editRada = HeaderText(h, kDoklSRada);
                side.editCislo = HeaderText(h, kDoklSCislo);
            }
        }
    }
    // The count is set to zero ahead of CenySDPH and ZaokCelkem. Their change handlers recount the
    // totals when the count is above zero, and here there is nothing to recount yet.
    h.FieldByName(u"PocetPolozek"_s)->SetAsInteger(0);
    h.FieldByName(u"Agenda"_s)->SetAsString(side.agenda);
    // The direction of payment follows from the side, "V" for a received and "P" for an issued
    // invoice. UpdatePZForInvoice copies it into the CPZZ row, so it has to be set before the
    // first save.
    h.FieldByName(u"SmerPlatby"_s)->SetAsString(received ? u"V"_s : u"P"_s);
    for (const QString& name : {u"Stornovano"_s, u"UhrazenoVse"_s, u"Ukonceno"_s, u"SouhrnyDoklad"_s})
        h.FieldByName(name)->SetAsBoolean(false);
    h.FieldByName(u"Zalohy"_s)->SetAsFloat(0);
    h.FieldByName(u"ZalohyVlastni"_s)->SetAsFloat(0);
    h.FieldByName(u"KonSym"_s)->SetAsString(GetFirmaImplKonSym());
    h.FieldByName(u"Uctovano"_s)->SetAsString(u"N"_s);
    h.FieldByName(u"ZaokrDPHUp"_s)->SetAsBoolean(GetFirmaZaokDPHNahoru());
    h.FieldByName(u"DPHZaokMist"_s)->SetAsInteger(Ledger().FirmaInt(u"DPHZaokMist"_s));
    // The setting asks the opposite question, prices without VAT, so it is negated for the
    // header's field.
    h.FieldByName(u"CenySDPH"_s)->SetAsBoolean(!GetSklParCenyBezDPH());
    h.FieldByName(u"TypPlneni"_s)->SetAsString(u"T"_s);
    if (received) {
        h.FieldByName(u"UpravDPHs"_s)->SetAsFloat(0);
        h.FieldByName(u"UpravDPHz"_s)->SetAsFloat(0);
    } else {
        h.FieldByName(u"ZaokCelkem"_s)->SetAsInteger(GetFirmaZaokCelkem());
        h.FieldByName(u"CelkemOdepsat"_s)->SetAsFloat(0);
        h.FieldByName(u"RozpocetDPHZaok"_s)->SetAsBoolean(false);
        for (const QString& name : {u"BaUcet"_s, u"KodBanky"_s, u"SpecSym"_s})
            h.FieldByName(name)->SetAsString(name == u"BaUcet"_s     ? Ledger().GetMainFirmaUctBaUcet()
                                             : name == u"KodBanky"_s ? Ledger().GetMainFirmaUctKodBanky()
                                                                     : Ledger().GetMainFirmaUctSpecSym());
        const std::pair<const char*, QString> bank[] = {{"DodSWIFT", Ledger().GetMainFirmaUctSWIFT()},
                                                        {"DodIBAN", Ledger().GetMainFirmaUctIBAN()},
                                                        {"DodMistoBanky", Ledger().GetMainFirmaUctAdresaBanky()}};
        // These fields are looked up with FindField, and a header table that lacks one of them is
        // passed over. The bank fields above go through FieldByName and are expected to exist.
        for (const auto& [name, value] : bank)
            if (TField* f = h.FindField(QString::fromLatin1(name)))
                f->SetAsString(value);
        // The window's texts above and below the items start from the
        // company's default texts.
        if (InvoiceWindowExists(false)) {
            TInvoiceWindowHooks* hooks = InvoiceWindowHooks();
            const std::pair<bool, const char*> texts[] = {{true, "TextNadKlic"}, {false, "TextPodKlic"}};
            for (const auto& [above, key] : texts) {
                // The editor is emptied first, so the text of the invoice shown before does not
                // stay in the window when the company has no default text, its table is closed or
                // the text cannot be read.
                hooks->SetMemoEditorText(above, QString());
                QString text;
                TField* firmaKey =
                    Ledger().taFirma.Active() ? Ledger().taFirma.FindField(QString::fromLatin1(key)) : nullptr;
                if (firmaKey && data::dmLsys && data::dmLsys->ReadMemoText(firmaKey, text) && !text.isEmpty())
                    hooks->SetMemoEditorText(above, text);
            }
        }
    }
    // The snapshot comes last, so it holds the defaults. Taken earlier, it would make the defaults
    // look like changes typed by the user.
    side.oldValues = RecordToVarArray(&h);
}

// Records the state an edit starts from. The later steps compare the header with this snapshot to
// find out whether the designation, the date or the cancellation changed, so it has to be taken
// before the first field is touched.
void TdmS::HeaderBeforeEdit(bool received)
{
    TSide side = Side(received);
    m_itemsAtEditStart[received ? 0 : 1] = TItemsAtEditStart();
    side.oldValues = RecordToVarArray(&side.header);
    // The two pairs start out equal and can part later. The edit pair moves when the save takes
    // another number, while the items pair names the place where the stored items still are until
    // the commit.
    side.editRada = side.itemsRada = HeaderText(side.header, kDoklSRada);
    side.editCislo = side.itemsCislo = HeaderText(side.header, kDoklSCislo);
}

// The part of a save that may talk to the user. It settles the number, completes the fields, shows
// the discrepancies and looks for an open price list record; an Abort at any of these points
// leaves the record in its editing state with nothing written.
void TdmS::HeaderAskBeforePost(bool received)
{
    TSide side = Side(received);
    TFTable& h = side.header;
    if (!Ledger().IsFirmaOpen())
        return;
    // A typed number another invoice has: the next free one is offered (the
    // proposed number is left to the unit, which takes the next free one).
    const QString rada = HeaderText(h, kDoklSRada);
    const QString cislo = HeaderText(h, kDoklSCislo);
    if (h.State() == TDataSetState::dsInsert && !Ledger().IsProposedDocumentNumber(h, rada, cislo) &&
        CountRowsWhereTwoFields(h.TableName(), kDoklSRada, rada, kDoklSCislo, cislo) > 0) {
        // The save stops on "yes" as well as on "no". After "yes" the raised number stands in the
        // form for the user to see, and the next save starts from this check again, in case that
        // number is taken too.
        if (MsgBoxError(side.caption, u"Záznam nelze uložit, číslo dokladu je již použité. Zvýšit číslo dokladu?"_s,
                        MB_YESNO) == IDYES)
            h.FieldByName(u"DokladS"_s)->SetAsString(rada + IncAlphaNum(cislo));
        dataset::Abort();
    }
    // The fields are completed before the checks run, so the checks see the amounts and flags that
    // will be stored and not empty values.
    PrepareHeaderFields(received);
    if (!IsInPeriod(h))
        return;  // the base refuses the post outside the processed period
    // The header's record checks. While an item's store recounts and stores
    // the header, the list stays away: the header's own fields did not change.
    if (!side.recalcActive) {
        // A discrepancy can stop the save here. The checks run after the fields were prepared and
        // while the user can still correct the record.
        data::TCheckList errors, warnings, hints;
        if (received)
            RunCheckPrijateFaktH(errors, warnings, hints, nullptr);
        else
            RunCheckVydaneFaktH(errors, warnings, hints, nullptr);
        if (data::ShowDiscrepancies(side.caption, errors, warnings))
            dataset::Abort();
    }
    // Moving the reservations to a new designation needs the price list free of an unfinished
    // edit. It is asked here so the user hears of it before the unit opens; HeaderBeforePost tests
    // it again, because a nested save does not pass through this method.
    if (ReservationsFollowDesignation(received) && data::WarnIfTableEditing(taCenik)) {
        MsgBoxError(side.caption,
                    u"V ceníku je rozpracovaný a neuložený záznam. Uložte záznam v ceníku a funkci opakujte."_s);
        dataset::Abort();
    }
    CheckStockDocumentAtFirstStore(received);
}

// True when this save will have to move stock reservations to another designation. That takes an
// issued invoice of a stock type, not finished, being edited, whose series or number differs from
// the start of the edit. Going from 15 to 16 within one series gives true; changing just the date
// gives false.
bool TdmS::ReservationsFollowDesignation(bool received)
{
    TSide side = Side(received);
    TFTable& h = side.header;
    if (received || h.State() != TDataSetState::dsEdit || !IsStockDocumentType(HeaderText(h, u"TypDokladu"_s)) ||
        h.FieldByName(u"Ukonceno"_s)->AsBoolean())
        return false;
    const auto old = [&side, &h](const QString& name) {
        const int index = h.FieldByName(name)->Index();
        // A field past the end of the snapshot reads as empty. An empty old series then gives the
        // answer no below, since there is no earlier designation to move anything from.
        return index < side.oldValues.size() ? side.oldValues.at(index).toString() : QString();
    };
    const QString oldRada = old(kDoklSRada);
    return !oldRada.isEmpty() &&
           (oldRada != HeaderText(h, kDoklSRada) || old(kDoklSCislo) != HeaderText(h, kDoklSCislo));
}

// Completes the header's own fields before it is stored. It is called from HeaderAskBeforePost, so
// the checks see the result, and again in the unit, so it must stay free of questions and must
// bear being run twice on the same record.
void TdmS::PrepareHeaderFields(bool received)
{
    TFTable& h = Side(received).header;
    // A header without items carries its amounts itself.
    if (h.FieldByName(u"PocetPolozek"_s)->AsInteger() == 0) {
        // The J fields repeat the amounts of the VAT table. With no items there is no recount to
        // fill them, so they are copied from what was typed. When items exist this block leaves
        // them untouched.
        h.FieldByName(u"ZakladDPHzJ"_s)->SetValue(h.FieldByName(u"ZaklDPHz"_s)->Value());
        h.FieldByName(u"ZakladDPHsJ"_s)->SetValue(h.FieldByName(u"ZaklDPHs"_s)->Value());
        h.FieldByName(u"DPHzJ"_s)->SetValue(h.FieldByName(u"DPHz"_s)->Value());
        h.FieldByName(u"DPHsJ"_s)->SetValue(h.FieldByName(u"DPHs"_s)->Value());
        h.FieldByName(u"BezDaneJ"_s)->SetValue(h.FieldByName(u"BezDane"_s)->Value());
    }
    QStringList flags = {u"ZpracovatDPH"_s, u"DovozVyvoz"_s, u"Stornovano"_s, u"CenySDPH"_s,
                         u"UhrazenoVse"_s,  u"Ukonceno"_s,   u"ZaokrDPHUp"_s};
    if (!received)
        flags << u"Rezervovat"_s;
    // Just the empty flags are set to false; one that was chosen as true or false is kept.
    for (const QString& name : flags)
        if (h.FieldByName(name)->IsNull())
            h.FieldByName(name)->SetAsBoolean(false);
    // An issued invoice's rounding is what its total leaves over the VAT
    // table as both stand now (a base typed after the total moved the table).
    const bool foreign = IsForeign(h);
    if (!received && foreign) {
        // An invoice in a foreign currency carries no rounding, so both the amount and the
        // rounding order are reset on each save, whatever was typed. Received invoices pass
        // through neither branch and keep their own rounding.
        h.FieldByName(u"Zaokrouhleni"_s)->SetAsFloat(0);
        h.FieldByName(u"ZaokCelkem"_s)->SetAsInteger(-2);
    } else if (!received) {
        h.FieldByName(u"Zaokrouhleni"_s)->SetAsFloat(IssuedRounding());
    }
    if (!h.FieldByName(u"DatumDPH"_s)->IsNull())
        for (const QString& name : {u"ZaklDPHz"_s, u"DPHz"_s, u"ZaklDPHs"_s, u"DPHs"_s, u"BezDane"_s})
            if (h.FieldByName(name)->IsNull())
                h.FieldByName(name)->SetAsFloat(0);
}

// The work done in the unit before the header row is written. The order counts: the number is
// settled first, because the reservations and the journal use it, then the items are checked and
// priced, and the journal is posted last from the finished amounts. A refusal at any point undoes
// the whole save.
void TdmS::HeaderBeforePost(bool received)
{
    TSide side = Side(received);
    TFTable& h = side.header;
    // The mark is cleared at the start of each save, so one left by a save that was rolled back
    // does not make HeaderAfterPost refresh the items for no reason.
    m_itemsRepriced[received ? 0 : 1] = false;
    if (Ledger().IsFirmaOpen()) {
        // The number is taken for good: the proposed one another station
        // took meanwhile gives way to the next free one. The variable symbol
        // and the pairing mark follow it unless they were typed otherwise.
        const QString varSym = HeaderText(h, u"VarSym"_s);
        const QString parZnak = HeaderText(h, u"ParZnak"_s);
        // What the symbol and the pairing mark would be for the old number has to be worked out
        // before TakeDocumentNumber changes it. If the typed value equals this one, it was derived
        // from the number and follows the new one; if it differs, the user chose it and it stays.
        const QString proposedVarSym = VarSymOfNumber(HeaderText(h, kDoklSCislo));
        const QString proposedParZnak = HeaderText(h, u"DokladS"_s);
        // The callback refers to local variables of this method, so it must be called before the
        // method returns and must not be kept for later.
        Ledger().TakeDocumentNumber(h, {h.TableName(), u"DokladS"_s, kDoklSRada, kDoklSCislo,
                                        [&](TDataSet& ds, const QString& rada, const QString& cislo) {
                                            if (!received && varSym == proposedVarSym)
                                                ds.FieldByName(u"VarSym"_s)->SetAsString(VarSymOfNumber(cislo));
                                            if (IsPU() && parZnak == proposedParZnak)
                                                ds.FieldByName(u"ParZnak"_s)->SetAsString(rada + cislo);
                                            side.editRada = rada;
                                            side.editCislo = cislo;
                                        }});
    }
    // Read after the number was taken, as it may have moved. This pair is the one the row will be
    // stored under, and the reservations are renamed to it.
    side.postRada = HeaderText(h, kDoklSRada);
    side.postCislo = HeaderText(h, kDoklSCislo);
    if (!Ledger().IsFirmaOpen())
        return;
    // A save nested in another one had no phase before its unit.
    PrepareHeaderFields(received);
    const bool foreign = IsForeign(h);
    if (!IsInPeriod(h))
        return;  // the base refuses the post outside the processed period
    // A foreign currency without a rate would give own-currency totals of 0.
    if (foreign && h.FieldByName(u"Kurz"_s)->AsFloat() == 0) {
        // The date is there for the message: the VAT date when there is one, otherwise the date of
        // issue, so the user knows for which day to enter the rate.
        const QDate date = h.FieldByName(u"DatumDPH"_s)->IsNull() ? h.FieldByName(u"KdyVyhotUD"_s)->AsDate()
                                                                  : h.FieldByName(u"DatumDPH"_s)->AsDate();
        dataset::TRefusal(
            u"NoCurrencyRate"_s,
            u"Pro měnu %1 není zadán kurz k datu %2. Doplňte kurz v seznamu měn nebo jej zadejte v dokladu."_s.arg(
                HeaderText(h, u"Mena"_s), QLocale(QLocale::Czech).toString(date, QLocale::ShortFormat)))
            .Raise();
    }
    // A new invoice offers the fill from its order (its lines are then
    // checked with the others below).
    OfferOrderFillAtFirstStore(received);
    // An item at a rate the header does not have would drop out of the
    // recapitulation and the total: refuse the save naming the item.
    if (!h.FieldByName(u"DatumDPH"_s)->IsNull() && h.FieldByName(u"PocetPolozek"_s)->AsInteger() > 0) {
        const double z = h.FieldByName(u"SazbaDPHz"_s)->AsFloat();
        const double s = h.FieldByName(u"SazbaDPHs"_s)->AsFloat();
        SqlBuilder q;
        q.raw(u"select "_s).ident(u"Text"_s).raw(u", "_s).ident(u"SazbaDPH"_s).raw(u" from "_s);
        q.ident(SharedDb().requireTable(side.itemTable)).raw(u" where "_s);
        // The items are moved to a changed designation later, in HeaderAfterPostInUnit. At this
        // point they still stand under the items pair, and a search by the new number would find
        // none and let a wrong rate through. A new invoice has no items pair and is searched by
        // its post pair.
        q.append(SqlBuilder::equals({kDoklSRada, kDoklSCislo},
                                    {side.itemsRada.isEmpty() ? side.postRada : side.itemsRada,
                                     side.itemsCislo.isEmpty() ? side.postCislo : side.itemsCislo}));
        q.raw(u" and "_s).ident(u"SazbaDPH"_s).raw(u" is not null and "_s).ident(u"SazbaDPH"_s).raw(u" <> 0 and "_s);
        // With header rates of 21 and 12, an item at 15 is found and refuses the save, while items
        // at 21, 12, 0 or with no rate pass. The first row found is enough, as the message names
        // one item.
        q.ident(u"SazbaDPH"_s).raw(u" <> "_s).value(z).raw(u" and "_s).ident(u"SazbaDPH"_s).raw(u" <> "_s).value(s);
        db::Statement st = SharedDb().prepare(q);
        if (st.next())
            dataset::TRefusal(
                u"ItemRateNotInHeader"_s,
                QString::asprintf("Sazba DPH není v hlavičce dokladu. Sazba DPH může být pouze %2.0f, %2.0f, %2.0f ", z,
                                  s, 0.0) +
                    u"(položka „%1“)"_s.arg(st.value(0).toString()))
                .Raise();
    }
    // A header whose price mode, VAT date, rates, currency, rate or rounding
    // changed prices its items again: they are written with the header, so
    // the recapitulation, the receivable and the journal lines below all
    // come from the same amounts.
    if (h.State() == TDataSetState::dsEdit && h.FieldByName(u"PocetPolozek"_s)->AsInteger() > 0 &&
        HeaderPricingChanged(received))
        RepriceItemsAtStore(received);
    // The stock reservations of an unfinished issued invoice follow its
    // designation and its date.
    if (!received && IsStockDocumentType(HeaderText(h, u"TypDokladu"_s)) &&
        !h.FieldByName(u"Ukonceno"_s)->AsBoolean() && h.State() == TDataSetState::dsEdit) {
        // Reads a field as it was at the start of the edit. A field the snapshot does not cover
        // gives a null value, which the steps below treat as nothing to move.
        const auto old = [&side, &h](const QString& name) {
            const int index = h.FieldByName(name)->Index();
            return index < side.oldValues.size() ? side.oldValues.at(index) : QVariant();
        };
        QString error;
        const QString oldRada = old(kDoklSRada).toString(), oldCislo = old(kDoklSCislo).toString();
        if (!oldRada.isEmpty() && (oldRada != side.postRada || oldCislo != side.postCislo)) {
            // This repeats the test made before the unit as a refusal without a question, since
            // the unit is open now. A failed rename also refuses, so the invoice and its
            // reservations cannot end up under different numbers.
            QString busy;
            if (data::CollectEditingTable(taCenik, busy))
                dataset::TRefusal(u"PriceListBusy"_s,
                                  u"V ceníku je rozpracovaný a neuložený záznam. Uložte záznam v "
                                  u"ceníku a funkci opakujte."_s)
                    .Raise();
            if (!RenameVydaneFaktReservations(oldRada, oldCislo, side.postRada, side.postCislo, error))
                dataset::TRefusal(u"ReservationsNotMoved"_s, error).Raise();
        }
        const QVariant oldDate = old(u"KdyVyhotUD"_s);
        const QVariant date = h.FieldByName(u"KdyVyhotUD"_s)->Value();
        // The reservations are looked up under the post pair, so the change of date has to come
        // after the rename above. An old date that was empty skips this step.
        if (!oldDate.isNull() && oldDate.toDate() != date.toDate() &&
            !RedateVydaneFaktReservations(side.postRada, side.postCislo, date.toDate(), error))
            dataset::TRefusal(u"ReservationsNotMoved"_s, error).Raise();
    }
    // A new invoice takes the lines of its stock document.
    LoadStockDocumentAtFirstStore(received);
    // The issued window's texts above and below the items, written with the record.
    if (!received && InvoiceWindowExists(false) && data::dmLsys) {
        for (const bool above : {true, false}) {
            // The header holds a key to the text and not the text itself. When WriteMemoText
            // reports false the key is cleared, so that the record does not point to a text that
            // was not stored.
            TField* key = h.FieldByName(above ? u"TextNahoruKlic"_s : u"TextDoluKlic"_s);
            if (!data::dmLsys->WriteMemoText(key, InvoiceWindowHooks()->MemoEditorText(above)))
                key->Clear();
        }
    }
    // Last of the rules before the record: its journal lines, in the unit.
    if (IsPU()) {
        // Automatic posting, "A", takes its accounts from the items, so a missing account refuses
        // the save here, ahead of the posting. A header without items or with another method does
        // not need this test.
        if (h.FieldByName(u"PocetPolozek"_s)->AsInteger() > 0 && HeaderText(h, u"ZpusobUctovani"_s) == u"A"_s &&
            !CheckFaktItemAccounts(side.agenda))
            dataset::TRefusal(
                u"ItemAccountsMissing"_s,
                u"V položkách dokladu nejsou vyplněny všechny účty potřebné pro zaúčtování. Nastavte je."_s)
                .Raise();
        PostFaktToJournal(received, false);
    }
}

// The work that follows the header row within the same unit: its items, its receivable or payable
// and the series. A refusal raised here takes the stored header back as well.
void TdmS::HeaderAfterPostInUnit(bool received)
{
    TSide side = Side(received);
    TFTable& h = side.header;
    // The table still reports the insert or edit state at this step, and that is how a new invoice
    // is told from a changed one. In HeaderAfterPost, after the commit, the state is no longer
    // asked for this purpose.
    const bool inserting = h.State() == TDataSetState::dsInsert;
    const QString rada = HeaderText(h, kDoklSRada);
    const QString cislo = HeaderText(h, kDoklSCislo);
    db::Database& db = SharedDb();
    const QString itemTable = db.requireTable(side.itemTable);
    // The items move to a changed designation with the header (bound, in the unit).
    if (!inserting && (side.itemsRada != rada || side.itemsCislo != cislo)) {
        db.exec(SqlBuilder::update(itemTable, {kDoklSRada, kDoklSCislo}, {rada, cislo},
                                   SqlBuilder::equals({kDoklSRada, kDoklSCislo}, {side.itemsRada, side.itemsCislo})));
        // UpdatePZForInvoice below reads this mark. It tells it that the receivable or payable
        // still stands under the designation from the start of the edit.
        side.numberChanged = true;
    }
    // The items follow the header's cancellation.
    const QVariant oldStorno = inserting || side.oldValues.isEmpty()
                                   ? QVariant(false)
                                   : side.oldValues.value(h.FieldByName(u"Stornovano"_s)->Index());
    const bool storno = h.FieldByName(u"Stornovano"_s)->AsBoolean();
    // The items are searched by the new pair, as they were moved just above; swapping the two
    // updates would miss them after a renumbering. A new invoice counts as not cancelled before,
    // so one saved as cancelled from the start marks its items too.
    if (h.FieldByName(u"PocetPolozek"_s)->AsInteger() > 0 && oldStorno.toBool() != storno)
        db.exec(SqlBuilder::update(itemTable, {u"Stornovano"_s}, {storno},
                                   SqlBuilder::equals({kDoklSRada, kDoklSCislo}, {rada, cislo})));
    bool notFound = false;
    // The header is already written in this unit, so a failure here must raise and not just warn.
    // Otherwise an invoice would be committed without its receivable or payable.
    if (!UpdatePZForInvoice(side.agenda, inserting, notFound)) {
        const QString text =
            inserting ? u"Nelze vytvořit záznam do pohledávek a závazků. Spusťte údržbu pohledávek a závazků"_s
            : notFound ? u"Nelze aktualizovat záznam v pohledávkách a závazcích. Spusťte údržbu pohledávek a závazků."_s
                       : u"Nelze aktualizovat záznam v pohledávkách a závazcích. Spusťte údržbu pohledávek a závazků"_s;
        dataset::TRefusal(u"PZUpdateFailed"_s, text).Raise();
    }
    // The series moves past the stored number with the header.
    Ledger().AdvanceNextDocumentNumber(rada, cislo).RaiseIfRefused();
}

// Runs once the save is final. The items pair moves to the new designation here and not in the
// unit, because after a rollback the items are still stored under the old one.
void TdmS::HeaderAfterPost(bool received)
{
    TSide side = Side(received);
    // The items now stand under the stored designation.
    side.itemsRada = side.editRada = HeaderText(side.header, kDoklSRada);
    side.itemsCislo = side.editCislo = HeaderText(side.header, kDoklSCislo);
    // The stored items follow the stored header: nothing is left to undo.
    m_itemsAtEditStart[received ? 0 : 1] = TItemsAtEditStart();
    // The items the save priced again are shown as stored.
    if (std::exchange(m_itemsRepriced[received ? 0 : 1], false) && side.items.Active() &&
        side.items.State() == TDataSetState::dsBrowse)
        side.items.Refresh();
    // The window is refreshed last, when the pairs and the items already show the stored state.
    if (InvoiceWindowExists(received))
        InvoiceWindowHooks()->RefreshAfterPost(received);
}

// Turns a key violation into a question to the user. Other errors are left as they came, for the
// caller to deal with.
void TdmS::HeaderPostError(bool received, const std::exception& error, dataset::TDataAction& action)
{
    // The pointer form of the cast gives null for an error that does not come from the database
    // engine, so an unrelated exception falls through the test instead of raising a new one.
    const auto* engine = dynamic_cast<const db::EngineError*>(&error);
    if (!engine || !engine->isKeyViolation())
        return;
    // Another station stored the number past the save's own check. The
    // unit is lost; the save asks after its rollback and, on "yes", the
    // retry takes the series' next free number.
    Q_UNUSED(action);
    dataset::TRefusal::Confirm(ledger::kDecisionNextFreeNumber,
                               u"Záznam nelze uložit, číslo dokladu je již použité. Zvýšit číslo dokladu?"_s,
                               Side(received).caption)
        .Raise();
}

// Tells whether the stock document named in the header really exists. The name is handed back even
// when the answer is no, as the delete messages quote it.
bool TdmS::HasStockDocument(bool received, QString& dokladSkladu)
{
    TFTable& h = Side(received).header;
    dokladSkladu = HeaderText(h, u"DokladSkladu"_s);
    // A type that has no stock document, or an empty name, is answered without a query.
    if (!IsStockDocumentType(HeaderText(h, u"TypDokladu"_s)) || dokladSkladu.isEmpty())
        return false;
    db::Database& db = SharedDb();
    SqlBuilder q;
    q.raw(u"select count(*) from "_s).ident(db.requireTable(taSklOperH.TableName()));
    q.where(SqlBuilder::equals({u"DokladS"_s}, {dokladSkladu}));
    return db.scalar(q).toLongLong() > 0;
}

// The questions and notices before a delete. The unit that follows cannot ask, so an issued
// invoice with a stock issue is confirmed here; on a received one the user is just told to change
// the stock document as well.
void TdmS::HeaderAskBeforeDelete(bool received)
{
    TSide side = Side(received);
    TFTable& h = side.header;
    // Both notes for the time after the delete are cleared first. An earlier delete that was
    // rolled back may have left them set, and its message would then appear after this one.
    m_deleteWarning[received ? 0 : 1].clear();
    m_deletePZMissing[received ? 0 : 1] = false;
    if (Ledger().WarnUnsavedRegisters())
        dataset::Abort();
    if (!IsInPeriod(h) || HeaderText(h, u"Uctovano"_s) == u"R"_s)
        return;  // the unit refuses it
    const bool stockType = IsStockDocumentType(HeaderText(h, u"TypDokladu"_s));
    const bool finished = h.FieldByName(u"Ukonceno"_s)->AsBoolean();
    const double writtenOff = h.FieldByName(u"CelkemOdepsat"_s)->AsFloat();
    QString dokladSkladu;
    const bool hasStockDocument = HasStockDocument(received, dokladSkladu);
    if (received) {
        // A received invoice is reported when its stock document exists, or when it is finished
        // and has an amount written off. This box does not stop the delete.
        if (stockType && (hasStockDocument || (finished && writtenOff != 0)))
            MsgBoxInfo(side.caption,
                       u"K tomuto dokladu již existuje příslušný skladový doklad.\nKaždou změnu "
                       u"musíte provést také ve skladovém dokladu %1."_s.arg(dokladSkladu));
    } else if (stockType && writtenOff != 0 && hasStockDocument &&
               MsgBoxError(side.caption,
                           u"Protože doklad má přiřazenou výdejku ze skladu,\nsmazání dokladu nemá vliv na stav "
                           u"skladu\nZměnu musíte provést také ve výdejce ze skladu %1.\nChcete opravdu smazat "
                           u"fakturu?"_s.arg(dokladSkladu),
                           MB_YESNO) != IDYES) {
        dataset::Abort();
    }
}

// Tells what the unit noted down. The messages wait for the commit, as a box inside the unit would
// hold it open and could report a delete that was later undone.
void TdmS::HeaderAfterDelete(bool received)
{
    // Exchange reads the note and empties it in one step, so it is shown once.
    const QString warning = std::exchange(m_deleteWarning[received ? 0 : 1], QString());
    // The invoice is gone; its receivable or payable was missing already.
    if (std::exchange(m_deletePZMissing[received ? 0 : 1], false))
        MsgBoxError(Side(received).caption,
                    u"Nenalezen záznam v pohledávkách a závazcích pro smazání. Spusťte údržbu pohledávek a závazků."_s);
    if (!warning.isEmpty())
        MsgBoxError(Side(received).caption,
                    u"Nepodařilo se aktualizovat Blokaci ceníkové položky v ceníku z důvodu :\n%1.\n"
                    u"Spusťte údržbu skladu pro aktualizaci množství na skladě."_s.arg(warning));
}

// Deletes what belongs to the invoice before its own row goes. The conditions that can be judged
// from the header come first; the journal, the receivable or payable, the reservations, the items
// and the texts follow, and a refusal among them rolls back what was deleted before it.
void TdmS::HeaderBeforeDelete(bool received)
{
    TSide side = Side(received);
    TFTable& h = side.header;
    // In browse state the snapshot may belong to another row or an earlier edit, so it is taken
    // again. During an edit it must stay, as it holds the stored values that the delete has to
    // work with.
    if (h.State() == TDataSetState::dsBrowse)
        side.oldValues = RecordToVarArray(&h);
    TField* datumDPH = h.FieldByName(u"DatumDPH"_s);
    const QDate oldDate =
        datumDPH->Index() < side.oldValues.size() ? side.oldValues.at(datumDPH->Index()).toDate() : QDate();
    // Both the stored and the current VAT date are passed on, so changing the date in an
    // unfinished edit does not get an invoice out of a closed VAT period.
    if (Ledger().IsOutsideObdobiDPH(oldDate, datumDPH->AsDate()))
        dataset::TRefusal(
            u"VatPeriodClosed"_s,
            u"Záznam nelze smazat, datum DPH je mimo zpracovávané období DPH. Období lze změnit v nastavení firmy."_s)
            .Raise();
    if (!IsInPeriod(h))
        return;
    if (HeaderText(h, u"Uctovano"_s) == u"R"_s)
        dataset::TRefusal(
            u"PostedByHand"_s,
            u"Záznam nelze smazat, bylo ručně účtováno. Pokud chcete záznam smazat, smažte nejprve zaúčtování v deníku."_s)
            .Raise();
    // The stored row's designation: a delete during an edit keeps the
    // designation the edit began with.
    const auto old = [&side, &h](const QString& name) {
        const int index = h.FieldByName(name)->Index();
        // Where the snapshot does not reach the field, the current value is used, so the
        // designation is not empty in the deletes below.
        return index < side.oldValues.size() ? side.oldValues.at(index) : h.FieldByName(name)->Value();
    };
    const QString rada = old(kDoklSRada).toString();
    const QString cislo = old(kDoklSCislo).toString();
    db::Database& db = SharedDb();
    const bool stockType = IsStockDocumentType(HeaderText(h, u"TypDokladu"_s));
    const bool finished = h.FieldByName(u"Ukonceno"_s)->AsBoolean();
    const double writtenOff = h.FieldByName(u"CelkemOdepsat"_s)->AsFloat();
    QString dokladSkladu;
    // Read once before the writes begin and used further down, to decide whether the reservations
    // are this invoice's to remove or belong to its stock document.
    const bool hasStockDocument = HasStockDocument(received, dokladSkladu);
    // Every refusal is behind us: the writes below run in the delete's unit.
    data::TdmAbs::JoinSaveUnit(h, db);
    if (InvoiceJournal()) {
        // The old pair is used because the journal lines stand under the stored designation.
        try {
            UnpostInvoiceFromJournal(rada, cislo, false);
        } catch (const dataset::EAbort&) {
            // A cancelled operation and a refusal that already has its own text go on unchanged.
            // These two handlers must stay ahead of the general one, which would replace their
            // message with the one about the journal.
            throw;
        } catch (const dataset::ERefused&) {
            throw;
        } catch (const std::exception&) {
            dataset::TRefusal(
                u"PostingFailed"_s,
                u"Nelze provést zaúčtování do deníku, zkontrolujte deník, uložte v deníku provedené změny. "
                u"Můžete také v prvotním dokladu nastavit způsob účtování P a zaúčtování provést později."_s)
                .Raise();
        }
    }
    bool notFound = false;
    // A receivable or payable that is not there does not stop the delete, as there is nothing left
    // to remove; it is noted and reported after the commit. Any other failure refuses.
    if (!DeletePZForInvoice(side.agenda, notFound) && !notFound)
        dataset::TRefusal(u"PZDeleteFailed"_s,
                          u"Záznam v pohledávkách a závazcích nelze smazat. Spusťte údržbu pohledávek a závazků"_s)
            .Raise();
    // Told once the delete has committed.
    m_deletePZMissing[received ? 0 : 1] = notFound;
    // The stock reservations of an unfinished issued invoice without its issue note.
    if (!received && stockType && writtenOff != 0 && !finished && !hasStockDocument) {
        // Two texts come back: a warning lets the delete go on and is shown after the commit,
        // while an error comes with the answer false and refuses it.
        QString warning, error;
        if (!DeleteVydaneFaktReservations(rada, cislo, warning, error))
            dataset::TRefusal(
                u"ReservationsNotDeleted"_s,
                u"Nepodařilo se smazat blokaci operace z důvodu:\n%1.\nOpakujte operaci později"_s.arg(error))
                .Raise();
        // Told once the delete has committed.
        m_deleteWarning[received ? 0 : 1] = warning;
    }
    // The number of deleted items is kept, because an invoice that had none has no serial numbers
    // to release.
    const qint64 items = db.exec(SqlBuilder::remove(db.requireTable(side.itemTable),
                                                    SqlBuilder::equals({kDoklSRada, kDoklSCislo}, {rada, cislo})));
    // The serial numbers tied to the invoice are free again.
    if (!finished && items > 0 && db.rowCount(db.requireTable(taVyrCis.TableName())) > 0)
        ReleaseDokladVyrCisla(rada, cislo);
    // The texts above and below the items go with the issued invoice.
    if (!received && data::dmLsys)
        for (const QString& name : {u"TextNahoruKlic"_s, u"TextDoluKlic"_s})
            if (TField* key = h.FindField(name); key && !key->IsNull())
                data::dmLsys->DeleteMemoText(key, true);
}

// ---- stock reservations of issued invoices ---------------------------------------------

bool TdmS::DeleteVydaneFaktReservations(const QString& rada, const QString& cislo, QString& warning, QString& errorText)
{
    // All rows with their blocked quantities, or none: a counter that cannot
    // be lowered stops the deletion, so nothing is left half done.
    warning.clear();
    QString cenikError;
    return DeleteDokladRezervace(rada, cislo, u"VF"_s, 0, true, cenikError, errorText);
}

bool TdmS::RenameVydaneFaktReservations(const QString& oldRada, const QString& oldCislo, const QString& newRada,
                                        const QString& newCislo, QString& errorText)
{
    // The order of arguments changes here: the called method takes the new series before the old
    // one and then the new number before the old one. All four are strings, so the compiler would
    // not notice a swap.
    return UpdateRezervaceDoklad(u"VF"_s, newRada, oldRada, newCislo, oldCislo, errorText);
}

bool TdmS::RedateVydaneFaktReservations(const QString& rada, const QString& cislo, const QDate& datum,
                                        QString& errorText)
{
    // Looks the reservations up by the designation given, so after a renumbering the caller has to
    // pass the new one.
    return UpdateRezervaceDatum(u"VF"_s, rada, cislo, datum, errorText);
}

// ---- receivables and payables --------------------------------------------------------------

const QStringList& TdmS::SharedPZFields()
{
    // The list is built at the first call and kept, so the table definitions are not read at each
    // save. A column added to the tables while the program runs is not noticed.
    if (m_sharedPZFields.isEmpty()) {
        const db::TableDef pz = SharedDb().tableDef(SharedDb().requireTable(u"CPZ.DB"_s));
        QStringList excluded;
        for (const char* name : kPZPaymentFields)
            excluded << QString::fromLatin1(name);
        // From the stored definitions: the header tables need not be open.
        const auto names = [this](const QString& table) {
            QStringList list;
            for (const db::FieldDef& f : SharedDb().tableDef(SharedDb().requireTable(table)).fields)
                list << f.name;
            return list;
        };
        const QStringList received = names(taPrijateFaktH.TableName());
        const QStringList issued = names(taVydaneFaktH.TableName());
        // A field is shared when CPZ and both header tables have it and it does not belong to the
        // payment side. Names are compared without regard to case and kept in the spelling of CPZ.
        // A field that one header table alone has is left out, so the same list serves received
        // and issued invoices.
        for (const db::FieldDef& f : pz.fields)
            if (received.contains(f.name, Qt::CaseInsensitive) && issued.contains(f.name, Qt::CaseInsensitive) &&
                !excluded.contains(f.name, Qt::CaseInsensitive))
                m_sharedPZFields << f.name;
    }
    return m_sharedPZFields;
}

std::vector<std::pair<QString, QString>> TdmS::PZFieldSources()
{
    // Each pair holds the CPZ field first and the header field it is filled from second. For
    // shared fields the two are the same.
    std::vector<std::pair<QString, QString>> sources;
    for (const QString& name : SharedPZFields())
        sources.emplace_back(name, name);
    for (const auto& [pzName, headerName] : kPZMappedFields)
        sources.emplace_back(QString::fromLatin1(pzName), QString::fromLatin1(headerName));
    return sources;
}

bool TdmS::UpdatePZForInvoice(const QString& agenda, bool createNew, bool& notFound)
{
    // Any agenda other than "VF" is treated as the received side here, while DeletePZForInvoice
    // tests for "PF". A third agenda would need both places changed.
    const bool received = agenda != u"VF"_s;
    TSide side = Side(received);
    TFTable& h = side.header;
    notFound = false;
    db::Database& db = SharedDb();
    const QString pz = db.requireTable(u"CPZ.DB"_s);
    const QString pzz = db.requireTable(u"CPZZ.DB"_s);
    // The rows have to be written in the header's own save, so that they commit or roll back with
    // it. If that unit cannot be joined, nothing is written and the caller refuses the save.
    if (TDataSet* owner = &h; !data::TdmAbs::JoinSaveUnit(*owner, db))
        return false;
    const QString rada = HeaderText(h, kDoklSRada);
    const QString cislo = HeaderText(h, kDoklSCislo);
    // After a renumbering the row is still stored under the designation from the start of the
    // edit, while the values written carry the new one. When an invoice goes from 15 to 16, the
    // row is found by 15 and updated to 16. A new row has no earlier place and uses the header's
    // pair.
    const QString findRada = side.numberChanged && !createNew ? side.editRada : rada;
    const QString findCislo = side.numberChanged && !createNew ? side.editCislo : cislo;
    const SqlBuilder key = SqlBuilder::equals({kDoklSRada, kDoklSCislo}, {findRada, findCislo});

    double uhrazeno = 0, uhrazenoDrive = 0;
    // The paid amounts belong to the payment side and are read from the stored row, because the
    // payment state depends on them. For a new invoice both stay 0.
    if (!createNew) {
        SqlBuilder q;
        q.raw(u"select "_s).identList({u"Uhrazeno"_s, u"UhrazenoDrive"_s}).raw(u" from "_s).ident(pz);
        q.where(key);
        db::Statement st = db.prepare(q);
        // No row means there is nothing to update. It is reported through notFound and not created
        // here, and the caller turns it into a refusal with its own text.
        if (!st.next()) {
            notFound = true;
            return false;
        }
        uhrazeno = st.value(0).toDouble();
        uhrazenoDrive = st.value(1).toDouble();
    }
    QStringList fields = SharedPZFields();
    QVariantList values;
    for (const QString& name : fields)
        values << h.FieldByName(name)->Value();
    for (const auto& [pzName, headerName] : kPZMappedFields) {
        fields << QString::fromLatin1(pzName);
        values << h.FieldByName(QString::fromLatin1(headerName))->Value();
    }
    // The state is worked out anew from the total, the advances and what has been paid, since a
    // changed total can alter it. StavUhrad is among the excluded payment fields, so it stands in
    // the list once.
    fields << u"StavUhrad"_s;
    values << PZPaymentState(HeaderText(h, u"TypDokladu"_s), h.FieldByName(u"Celkem"_s)->AsFloat(),
                             h.FieldByName(u"Zalohy"_s)->AsFloat(), uhrazeno, uhrazenoDrive,
                             h.FieldByName(u"UhrazenoVse"_s)->AsBoolean());
    // The time of this write replaces the header's value, if the tables share such a field;
    // otherwise the step does nothing.
    if (const int zmeneno = fields.indexOf(u"Zmeneno"_s); zmeneno >= 0)
        values[zmeneno] = QDateTime::currentDateTime();
    const QStringList pzzFields = {kDoklSRada, kDoklSCislo, u"SmerPlatby"_s, u"Mena"_s};
    const QVariantList pzzValues = {rada, cislo, h.FieldByName(u"SmerPlatby"_s)->Value(),
                                    h.FieldByName(u"Mena"_s)->Value()};
    if (createNew) {
        // The paid amounts start at zero on a new row and are missing from the update below, which
        // would otherwise wipe out payments already recorded. They are excluded from the shared
        // list, so the insert does not name a column twice.
        fields << u"Uhrazeno"_s << u"UhrazVlastni"_s;
        values << 0.0 << 0.0;
        db.exec(SqlBuilder::insert(pz, fields, values));
        db.exec(SqlBuilder::insert(pzz, pzzFields, pzzValues));
    } else {
        db.exec(SqlBuilder::update(pz, fields, values, key));
        // The CPZZ row is found by the same key as the CPZ row, so both move to the new
        // designation together.
        db.exec(SqlBuilder::update(pzz, pzzFields, pzzValues, key));
    }
    return true;
}

// Removes the rows of both tables inside the delete's unit. The answer false with notFound set
// means that CPZ had no such row, which the caller accepts.
bool TdmS::DeletePZForInvoice(const QString& agenda, bool& notFound)
{
    TSide side = Side(agenda == u"PF"_s);
    TFTable& h = side.header;
    db::Database& db = SharedDb();
    data::TdmAbs::JoinSaveUnit(h, db);
    const SqlBuilder key =
        SqlBuilder::equals({kDoklSRada, kDoklSCislo}, {HeaderText(h, kDoklSRada), HeaderText(h, kDoklSCislo)});
    notFound = false;
    db.exec(SqlBuilder::remove(db.requireTable(u"CPZZ.DB"_s), key));
    // The number of rows deleted from CPZ alone decides the answer; a missing CPZZ row is not
    // reported.
    if (db.exec(SqlBuilder::remove(db.requireTable(u"CPZ.DB"_s), key)) == 0) {
        notFound = true;
        return false;
    }
    return true;
}

void TdmS::AskDuplicateVarSym(bool received)
{
    // Other invoices with the same variable symbol, listed by the window.
    TFTable& h = Side(received).header;
    // The conditions run from the cheapest to the question itself. The window is tested first
    // because its hooks are used at the end, and an empty symbol is not asked about, as invoices
    // without one are not duplicates of each other.
    if (InvoiceWindowExists(received) && Ledger().FirmaBool(u"CheckVS"_s) && !HeaderText(h, u"VarSym"_s).isEmpty() &&
        !InvoiceWindowHooks()->ConfirmDuplicateVarSym(received)) {
        // The cursor is put on the symbol before the save stops, so the user can correct it at
        // once.
        FocusInvoiceEditor(received, u"fedVarSym"_s);
        dataset::Abort();
    }
}

}  // namespace pelorn::invoicing
