// The life of an invoice header: its new-record defaults, its cascades, its
// save and its delete. A save is one unit of work: the header, the rename
// and the cancellation flag of its items and its receivable or payable
// commit together or not at all; the series' next number advances after
// the commit and its failure is only reported.
#include "invoicing/data/DataModS.h"

#include "data/DataModUtils.h"
#include "data/QGRegisters.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "foundation/FRecordValues.h"
#include "foundation/FStrUtils.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/TableDef.h"

#include <QLocale>

namespace pelorn::invoicing {

using data::SumOfFive;
using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kDoklSRada = QStringLiteral("DoklSRada");
const QString kDoklSCislo = QStringLiteral("DoklSCislo");

QString HeaderText(TDataSet& ds, const QString& name) { return ds.FieldByName(name)->AsString(); }

// A field of the receivable or payable filled from a header field of another name.
const std::pair<const char*, const char*> kPZMappedFields[] = {
    {"UcetD", "UcetDal"},       {"KdyVystaveno", "KdyVyhotUD"}, {"KdyUcPripad", "KdyUskutUP"},
    {"ESazbaDPHz", "SazbaDPHz"}, {"ESazbaDPHs", "SazbaDPHs"},
};
// Fields the payment side keeps; never copied from the invoice.
const char* const kPZPaymentFields[] = {"Uhrazeno",        "UhrazVlastni",     "UhrazenoDrive", "UhrazenoDriveVlastni",
                                        "DatumPrvniUhrady", "DatumPoslUhrady", "DatumPrevPrik", "UhrazenoPrevPrik",
                                        "IBAN",            "SWIFT",            "AdresaBanky",   "DIC",
                                        "StavUhrad"};

}  // namespace

int TdmS::CountRowsWhereTwoFields(const QString& table, const QString& field1, const QVariant& value1,
                                  const QString& field2, const QVariant& value2)
{
    try {
        SqlBuilder q;
        q.raw(u"select count(*) from "_s).ident(SharedDb().requireTable(table)).raw(u" where "_s);
        q.append(SqlBuilder::equals({field1, field2}, {value1, value2}));
        return SharedDb().scalar(q).toInt();
    } catch (const std::exception&) {
        return -1;
    }
}

void TdmS::InstallInvoiceHeaderRules()
{
    for (const bool received : {true, false}) {
        TFTable& header = received ? taPrijateFaktH : taVydaneFaktH;
        for (const char* name : {"CaCelkemTabDPH", "CaKUhradeVlastni", "CaKUhradeCizi", "CaSumZakladDPH",
                                 "CaZaokrouhleni"})
            header.AddCalcField(QString::fromLatin1(name), dataset::TFieldType::ftFloat);
        for (const char* name : {"CaNazevPlneni", "CaOznDPHZ", "CaOznDphs", "CaOznDPH0", "CaPocetPolozek",
                                 "CaNazevDruhu", "CaNazevDokladu", "CaUctovanoNazev", "CaFirmaNazev", "CaKurzMnTxt",
                                 "CaMenaFirmy", "CaUkonceno", "CaNazevZpUhrady"})
            header.AddCalcField(QString::fromLatin1(name), dataset::TFieldType::ftString, 90);
        header.AddCalcField(u"CaPlatceDPH"_s, dataset::TFieldType::ftBoolean);
        header.OnCalcFields = [this, received](TDataSet& ds) { CalcInvoiceHeader(ds, received); };
        header.OnNewRecord = [this, received](TDataSet&) { HeaderNewRecord(received); };
        header.BeforeEdit = [this, received](TDataSet&) { HeaderBeforeEdit(received); };
        header.BeforePost = [this, received](TDataSet&) { HeaderBeforePost(received); };
        header.AfterPostInUnit = [this, received](TDataSet&) { HeaderAfterPostInUnit(received); };
        header.AfterPost = [this, received](TDataSet&) { HeaderAfterPost(received); };
        header.BeforeDelete = [this, received](TDataSet&) { HeaderBeforeDelete(received); };
        dataset::TDataSetNotifyEvent previous = header.AfterOpen;
        header.AfterOpen = [this, previous, received](TDataSet& ds) {
            if (previous)
                previous(ds);
            ds.FieldByName(u"DokladS"_s)->OnChange = [this, received](TField& f) {
                TDataSet& h = *f.DataSet();
                Ledger().SplitDocumentNumberToFields(&f, Side(received).caption, h.FieldByName(kDoklSCislo),
                                                     h.FieldByName(kDoklSRada));
            };
            ds.FieldByName(u"DatumDPH"_s)->OnChange = [this, received](TField&) { VatDateChanged(received); };
            ds.FieldByName(u"DatumDPH"_s)->OnValidate = [this, received](TField& f) { VatDateValidate(received, f); };
            for (const QString& base : {u"ZaklDPHz"_s, u"ZaklDPHs"_s})
                ds.FieldByName(base)->OnChange = [this, received, base](TField&) { VatBaseChanged(received, base); };
            ds.FieldByName(u"CenySDPH"_s)->OnChange = [this, received](TField& f) {
                if (f.DataSet()->FieldByName(u"PocetPolozek"_s)->AsInteger() > 0)
                    RecalcTotals(received, false);
                Side(received).recalcActive = false;
            };
            if (!received) {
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
        };
    }
}

void TdmS::CalcInvoiceHeader(TDataSet& ds, bool received)
{
    const auto num = [&ds](const char* name) { return ds.FieldByName(QString::fromLatin1(name))->AsFloat(); };
    const auto text = [&ds](const char* name) { return ds.FieldByName(QString::fromLatin1(name))->AsString(); };
    const auto set = [&ds](const char* name, const QVariant& value) {
        ds.FieldByName(QString::fromLatin1(name))->SetValue(value);
    };
    const QString typDPH = text("TypDPH");
    const bool eu = !typDPH.isEmpty() && IsTypDPHEU(typDPH);
    const bool zahranicni = !eu && !typDPH.isEmpty() && IsTypDPHZahranicni(typDPH);
    set("CaNazevPlneni", received ? (eu ? u"Pořízení z EU"_s : zahranicni ? u"Dovoz mimo EU"_s : u"Nákup tuzemsko"_s)
                                  : (eu ? u"Dodání do EU"_s : zahranicni ? u"Vývoz mimo EU"_s : u"Prodej tuzemsko"_s));
    set("CaPlatceDPH", !text("FirmaDIC").isEmpty());
    set("CaOznDPHZ", data::FormatVatPercent(num("SazbaDPHz")));
    set("CaOznDphs", data::FormatVatPercent(num("SazbaDPHs")));
    set("CaOznDPH0", u"--"_s);
    set("CaPocetPolozek", u"(%1)"_s.arg(ds.FieldByName(u"PocetPolozek"_s)->AsInteger()));
    const double table = SumOfFive(num("ZaklDPHz"), num("ZaklDPHs"), num("DPHz"), num("DPHs"), num("BezDane"));
    set("CaCelkemTabDPH", table);
    set("CaNazevDruhu", Ledger().taDruhy.Lookup(u"Druh"_s, text("Druh"), u"Nazev"_s).toString());
    set("CaKUhradeVlastni", num("CelkemVlastni") - num("ZalohyVlastni"));
    set("CaKUhradeCizi", num("Celkem") - num("Zalohy"));
    set("CaSumZakladDPH", num("ZaklDPHz") + num("ZaklDPHs") + num("BezDane"));
    set("CaNazevDokladu", data::FakturaKindText(text("TypDokladu")));
    set("CaUctovanoNazev", data::PostedStateText(text("Uctovano")));
    const QString name = text("FirmaNazev").isEmpty() ? text("FirmaJmeno") : text("FirmaNazev");
    set("CaFirmaNazev", text("FirmaMisto").isEmpty() ? name : name + u"/ "_s + text("FirmaMisto"));
    set("CaKurzMnTxt", num("KurzMn") == 1 ? QString() : u"/"_s + text("KurzMn"));
    const QString mena = Ledger().IsFirmaOpen() ? GetFirmaMena() : QString();
    set("CaMenaFirmy", mena);
    set("CaUkonceno", data::DokladStateText(ds.FieldByName(u"Ukonceno"_s)->AsBoolean()));
    set("CaNazevZpUhrady", ZpusobUhradyText(text("ZpusobUhrady")));
    // Issued only: the rounding of an own-currency total.
    const bool own = !received && text("Mena") == mena;
    const double bezOzn = num("CelkemBezOzn");
    set("CaZaokrouhleni", own && (table != 0 || bezOzn != 0)
                              ? RoundEx(-2, num("Celkem") - num("Zalohy") - table - bezOzn + num("Zalohy"))
                              : 0.0);
}

void TdmS::HeaderNewRecord(bool received)
{
    if (!Ledger().IsFirmaOpen())
        return;
    TSide side = Side(received);
    TFTable& h = side.header;
    const bool payer = FirmaPlatDPH();
    h.FieldByName(u"ZpracovatDPH"_s)->SetAsBoolean(payer);
    const bool noPosting = !IsPU() || (received && GetFirmaDPHSlovensko());
    h.FieldByName(u"ZpusobUctovani"_s)->SetAsString(noPosting ? u"N"_s : GetFirmaImplZpusobUctovani());
    h.FieldByName(u"PocetPolozek"_s)->SetAsInteger(0);
    h.FieldByName(u"Agenda"_s)->SetAsString(side.agenda);
    h.FieldByName(u"SmerPlatby"_s)->SetAsString(received ? u"V"_s : u"P"_s);
    for (const QString& name : {u"Stornovano"_s, u"UhrazenoVse"_s, u"Ukonceno"_s, u"SouhrnyDoklad"_s})
        h.FieldByName(name)->SetAsBoolean(false);
    h.FieldByName(u"Zalohy"_s)->SetAsFloat(0);
    h.FieldByName(u"ZalohyVlastni"_s)->SetAsFloat(0);
    h.FieldByName(u"KonSym"_s)->SetAsString(GetFirmaImplKonSym());
    h.FieldByName(u"Uctovano"_s)->SetAsString(u"N"_s);
    h.FieldByName(u"ZaokrDPHUp"_s)->SetAsBoolean(GetFirmaZaokDPHNahoru());
    h.FieldByName(u"DPHZaokMist"_s)->SetAsInteger(Ledger().FirmaInt(u"DPHZaokMist"_s));
    h.FieldByName(u"CenySDPH"_s)->SetAsBoolean(!GetSklParCenyBezDPH());
    h.FieldByName(u"TypPlneni"_s)->SetAsString(u"T"_s);
    if (received) {
        h.FieldByName(u"UpravDPHs"_s)->SetAsFloat(0);
        h.FieldByName(u"UpravDPHz"_s)->SetAsFloat(0);
    } else {
        h.FieldByName(u"ZaokCelkem"_s)->SetAsInteger(GetFirmaZaokCelkem());
        h.FieldByName(u"CelkemOdepsat"_s)->SetAsFloat(0);
        h.FieldByName(u"RozpocetDPHZaok"_s)->SetAsBoolean(false);
    }
    // A new record's edit-start pair is its own (empty until numbered).
    side.editRada.clear();
    side.editCislo.clear();
    side.itemsRada.clear();
    side.itemsCislo.clear();
    side.oldValues = RecordToVarArray(&h);
}

void TdmS::HeaderBeforeEdit(bool received)
{
    TSide side = Side(received);
    side.oldValues = RecordToVarArray(&side.header);
    side.editRada = side.itemsRada = HeaderText(side.header, kDoklSRada);
    side.editCislo = side.itemsCislo = HeaderText(side.header, kDoklSCislo);
}

void TdmS::HeaderBeforePost(bool received)
{
    TSide side = Side(received);
    TFTable& h = side.header;
    side.postRada = HeaderText(h, kDoklSRada);
    side.postCislo = HeaderText(h, kDoklSCislo);
    if (!Ledger().IsFirmaOpen())
        return;
    if (h.State() == TDataSetState::dsInsert
        && CountRowsWhereTwoFields(h.TableName(), kDoklSRada, side.postRada, kDoklSCislo, side.postCislo) > 0) {
        if (MsgBoxError(side.caption, u"Záznam nelze uložit, číslo dokladu je již použité. Zvýšit číslo dokladu?"_s,
                        MB_YESNO)
            == IDYES)
            h.FieldByName(u"DokladS"_s)->SetAsString(side.postRada + IncAlphaNum(side.postCislo));
        dataset::Abort();
    }
    // Preparation: a header without items carries its amounts itself.
    if (h.FieldByName(u"PocetPolozek"_s)->AsInteger() == 0) {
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
    for (const QString& name : flags)
        if (h.FieldByName(name)->IsNull())
            h.FieldByName(name)->SetAsBoolean(false);
    const bool foreign = IsForeign(h);
    if (!received && foreign) {
        h.FieldByName(u"Zaokrouhleni"_s)->SetAsFloat(0);
        h.FieldByName(u"ZaokCelkem"_s)->SetAsInteger(-2);
    }
    if (!h.FieldByName(u"DatumDPH"_s)->IsNull())
        for (const QString& name : {u"ZaklDPHz"_s, u"DPHz"_s, u"ZaklDPHs"_s, u"DPHs"_s, u"BezDane"_s})
            if (h.FieldByName(name)->IsNull())
                h.FieldByName(name)->SetAsFloat(0);
    if (!IsInPeriod(h))
        return;  // the base refuses the post outside the processed period
    // A foreign currency without a rate would give own-currency totals of 0.
    if (foreign && h.FieldByName(u"Kurz"_s)->AsFloat() == 0) {
        const QDate date = h.FieldByName(u"DatumDPH"_s)->IsNull() ? h.FieldByName(u"KdyVyhotUD"_s)->AsDate()
                                                                 : h.FieldByName(u"DatumDPH"_s)->AsDate();
        dataset::TRefusal(u"NoCurrencyRate"_s,
                          u"Pro měnu %1 není zadán kurz k datu %2. Doplňte kurz v seznamu měn nebo jej zadejte v dokladu."_s
                              .arg(HeaderText(h, u"Mena"_s), QLocale(QLocale::Czech).toString(date, QLocale::ShortFormat)))
            .Raise();
    }
    // An item at a rate the header does not have would drop out of the
    // recapitulation and the total: refuse the save naming the item.
    if (!h.FieldByName(u"DatumDPH"_s)->IsNull() && h.FieldByName(u"PocetPolozek"_s)->AsInteger() > 0) {
        const double z = h.FieldByName(u"SazbaDPHz"_s)->AsFloat();
        const double s = h.FieldByName(u"SazbaDPHs"_s)->AsFloat();
        SqlBuilder q;
        q.raw(u"select "_s).ident(u"Text"_s).raw(u", "_s).ident(u"SazbaDPH"_s).raw(u" from "_s);
        q.ident(SharedDb().requireTable(side.itemTable)).raw(u" where "_s);
        q.append(SqlBuilder::equals({kDoklSRada, kDoklSCislo},
                                    {side.itemsRada.isEmpty() ? side.postRada : side.itemsRada,
                                     side.itemsCislo.isEmpty() ? side.postCislo : side.itemsCislo}));
        q.raw(u" and "_s).ident(u"SazbaDPH"_s).raw(u" is not null and "_s).ident(u"SazbaDPH"_s).raw(u" <> 0 and "_s);
        q.ident(u"SazbaDPH"_s).raw(u" <> "_s).value(z).raw(u" and "_s).ident(u"SazbaDPH"_s).raw(u" <> "_s).value(s);
        db::Statement st = SharedDb().prepare(q);
        if (st.next())
            dataset::TRefusal(
                u"ItemRateNotInHeader"_s,
                QString::asprintf("Sazba DPH není v hlavičce dokladu. Sazba DPH může být pouze %2.0f, %2.0f, %2.0f ", z,
                                  s, 0.0)
                    + u"(položka „%1“)"_s.arg(st.value(0).toString()))
                .Raise();
    }
    // Last of the rules before the record: its journal lines, in the unit.
    if (IsPU()) {
        if (h.FieldByName(u"PocetPolozek"_s)->AsInteger() > 0 && HeaderText(h, u"ZpusobUctovani"_s) == u"A"_s
            && !CheckFaktItemAccounts(side.agenda))
            dataset::TRefusal(u"ItemAccountsMissing"_s,
                              u"V položkách dokladu nejsou vyplněny všechny účty potřebné pro zaúčtování. Nastavte je."_s)
                .Raise();
        PostFaktToJournal(received, false);
    }
}

void TdmS::HeaderAfterPostInUnit(bool received)
{
    TSide side = Side(received);
    TFTable& h = side.header;
    const bool inserting = h.State() == TDataSetState::dsInsert;
    const QString rada = HeaderText(h, kDoklSRada);
    const QString cislo = HeaderText(h, kDoklSCislo);
    db::Database& db = SharedDb();
    const QString itemTable = db.requireTable(side.itemTable);
    // The items move to a changed designation with the header (bound, in the unit).
    if (!inserting && (side.itemsRada != rada || side.itemsCislo != cislo)) {
        db.exec(SqlBuilder::update(itemTable, {kDoklSRada, kDoklSCislo}, {rada, cislo},
                                   SqlBuilder::equals({kDoklSRada, kDoklSCislo}, {side.itemsRada, side.itemsCislo})));
        side.numberChanged = true;
    }
    // The items follow the header's cancellation.
    const QVariant oldStorno = inserting || side.oldValues.isEmpty()
                                   ? QVariant(false)
                                   : side.oldValues.value(h.FieldByName(u"Stornovano"_s)->Index());
    const bool storno = h.FieldByName(u"Stornovano"_s)->AsBoolean();
    if (h.FieldByName(u"PocetPolozek"_s)->AsInteger() > 0 && oldStorno.toBool() != storno)
        db.exec(SqlBuilder::update(itemTable, {u"Stornovano"_s}, {storno},
                                   SqlBuilder::equals({kDoklSRada, kDoklSCislo}, {rada, cislo})));
    bool notFound = false;
    if (!UpdatePZForInvoice(side.agenda, inserting, notFound)) {
        const QString text = inserting ? u"Nelze vytvořit záznam do pohledávek a závazků. Spusťte údržbu pohledávek a závazků"_s
                             : notFound
                                 ? u"Nelze aktualizovat záznam v pohledávkách a závazcích. Spusťte údržbu pohledávek a závazků."_s
                                 : u"Nelze aktualizovat záznam v pohledávkách a závazcích. Spusťte údržbu pohledávek a závazků"_s;
        dataset::TRefusal(u"PZUpdateFailed"_s, text).Raise();
    }
}

void TdmS::HeaderAfterPost(bool received)
{
    TSide side = Side(received);
    // The items now stand under the stored designation.
    side.itemsRada = side.editRada = HeaderText(side.header, kDoklSRada);
    side.itemsCislo = side.editCislo = HeaderText(side.header, kDoklSCislo);
    // After the commit: a failure is reported and the invoice stays stored.
    Ledger().AdvanceNextDocumentNumber(side.postRada, side.postCislo);
}

void TdmS::HeaderBeforeDelete(bool received)
{
    TSide side = Side(received);
    TFTable& h = side.header;
    if (Ledger().WarnUnsavedRegisters())
        dataset::Abort();
    if (h.State() == TDataSetState::dsBrowse)
        side.oldValues = RecordToVarArray(&h);
    TField* datumDPH = h.FieldByName(u"DatumDPH"_s);
    const QDate oldDate = datumDPH->Index() < side.oldValues.size() ? side.oldValues.at(datumDPH->Index()).toDate()
                                                                   : QDate();
    if (Ledger().IsOutsideObdobiDPH(oldDate, datumDPH->AsDate()))
        dataset::TRefusal(u"VatPeriodClosed"_s,
                          u"Záznam nelze smazat, datum DPH je mimo zpracovávané období DPH. Období lze změnit v nastavení firmy."_s)
            .Raise();
    if (!IsInPeriod(h))
        return;
    if (HeaderText(h, u"Uctovano"_s) == u"R"_s)
        dataset::TRefusal(u"PostedByHand"_s,
                          u"Záznam nelze smazat, bylo ručně účtováno. Pokud chcete záznam smazat, smažte nejprve zaúčtování v deníku."_s)
            .Raise();
    // Every refusal is behind us: the writes below run in the delete's unit.
    bool notFound = false;
    if (!DeletePZForInvoice(side.agenda, notFound) && !notFound)
        dataset::TRefusal(u"PZDeleteFailed"_s,
                          u"Záznam v pohledávkách a závazcích nelze smazat. Spusťte údržbu pohledávek a závazků"_s)
            .Raise();
    db::Database& db = SharedDb();
    db.exec(SqlBuilder::remove(db.requireTable(side.itemTable),
                               SqlBuilder::equals({kDoklSRada, kDoklSCislo},
                                                  {HeaderText(h, kDoklSRada), HeaderText(h, kDoklSCislo)})));
}

// ---- receivables and payables --------------------------------------------------------------

const QStringList& TdmS::SharedPZFields()
{
    if (m_sharedPZFields.isEmpty()) {
        const db::TableDef pz = SharedDb().tableDef(SharedDb().requireTable(u"CPZ.DB"_s));
        QStringList excluded;
        for (const char* name : kPZPaymentFields)
            excluded << QString::fromLatin1(name);
        for (const db::FieldDef& f : pz.fields)
            if (taPrijateFaktH.FindField(f.name) && taVydaneFaktH.FindField(f.name)
                && !excluded.contains(f.name, Qt::CaseInsensitive))
                m_sharedPZFields << f.name;
    }
    return m_sharedPZFields;
}

bool TdmS::UpdatePZForInvoice(const QString& agenda, bool createNew, bool& notFound)
{
    const bool received = agenda != u"VF"_s;
    TSide side = Side(received);
    TFTable& h = side.header;
    notFound = false;
    db::Database& db = SharedDb();
    const QString pz = db.requireTable(u"CPZ.DB"_s);
    const QString pzz = db.requireTable(u"CPZZ.DB"_s);
    if (TDataSet* owner = &h; !data::TdmAbs::JoinSaveUnit(*owner, db))
        return false;
    const QString rada = HeaderText(h, kDoklSRada);
    const QString cislo = HeaderText(h, kDoklSCislo);
    const QString findRada = side.numberChanged && !createNew ? side.editRada : rada;
    const QString findCislo = side.numberChanged && !createNew ? side.editCislo : cislo;
    const SqlBuilder key = SqlBuilder::equals({kDoklSRada, kDoklSCislo}, {findRada, findCislo});

    double uhrazeno = 0, uhrazenoDrive = 0;
    if (!createNew) {
        SqlBuilder q;
        q.raw(u"select "_s).identList({u"Uhrazeno"_s, u"UhrazenoDrive"_s}).raw(u" from "_s).ident(pz);
        q.where(key);
        db::Statement st = db.prepare(q);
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
    fields << u"StavUhrad"_s;
    values << PZPaymentState(HeaderText(h, u"TypDokladu"_s), h.FieldByName(u"Celkem"_s)->AsFloat(),
                             h.FieldByName(u"Zalohy"_s)->AsFloat(), uhrazeno, uhrazenoDrive,
                             h.FieldByName(u"UhrazenoVse"_s)->AsBoolean());
    if (const int zmeneno = fields.indexOf(u"Zmeneno"_s); zmeneno >= 0)
        values[zmeneno] = QDateTime::currentDateTime();
    const QStringList pzzFields = {kDoklSRada, kDoklSCislo, u"SmerPlatby"_s, u"Mena"_s};
    const QVariantList pzzValues = {rada, cislo, h.FieldByName(u"SmerPlatby"_s)->Value(),
                                    h.FieldByName(u"Mena"_s)->Value()};
    if (createNew) {
        fields << u"Uhrazeno"_s << u"UhrazVlastni"_s;
        values << 0.0 << 0.0;
        db.exec(SqlBuilder::insert(pz, fields, values));
        db.exec(SqlBuilder::insert(pzz, pzzFields, pzzValues));
    } else {
        db.exec(SqlBuilder::update(pz, fields, values, key));
        db.exec(SqlBuilder::update(pzz, pzzFields, pzzValues, key));
    }
    return true;
}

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
    if (db.exec(SqlBuilder::remove(db.requireTable(u"CPZ.DB"_s), key)) == 0) {
        notFound = true;
        return false;
    }
    return true;
}

}  // namespace pelorn::invoicing
