// The rules of orders (SOBJH headers, SOBJP items): numbering, the
// designation and cancellation that the items follow when the header is
// stored, the reservation rows of the items, the item cascades from the
// price list and the record checks.
//
// Everything a header's or an item's save moves is written in that save's
// unit of work: the items renamed or cancelled with their header, the
// reservation rows with the order or the item, the header's totals with the
// item. Nothing is moved while the header is only being edited, so a
// cancelled edit has nothing to take back and no other station sees items
// under a key whose header does not exist.

#include "warehouse/data/DataModSSklad.h"

#include "data/DMasterTotals.h"
#include "data/DRules.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QGRegisters.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRecordValues.h"
#include "foundation/FStrUtils.h"
#include "foundation/QGGenUtils.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/QaLUtils.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/SaveUnit.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "warehouse/data/QSRefusals.h"
#include "warehouse/data/QSkladRules.h"

#include <optional>

namespace pelorn::warehouse {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kObjCaption = u"Objednávky"_s;
const QString kObjItemCaption = u"Položky objednávky"_s;
const QString kObjItemsCaption = u"Položky skladových operací"_s;
const QString kObjDeleteFailed = u"Nepodařilo se smazat rezervaci operace z důvodu:\n%1.\nOpakujte operaci později"_s;
// Used when the reservation rows are gone but their amounts in the price list could not be
// adjusted. The save stands in that case, so the text asks for stock maintenance, unlike
// kObjDeleteFailed, which goes with a refused save.
const QString kObjCenikWarning =
    u"Nepodařilo se aktualizovat rezervaci ceníkové položky v ceníku z důvodu :\n%1.\n"
    u"Spusťte údržbu skladu pro aktualizaci množství na skladě."_s;

// Null while no order window is registered, and each use below tests for it. Without a window the
// rules still number, check and reserve, but focus moves, order texts, the series check and the
// demand for a selected series are skipped.
TObjWindowHooks* g_objWindow = nullptr;  // not owned

QString OText(const TDataSet& ds, const QString& name) { return ds.FieldByName(name)->AsString(); }
double OFloat(const TDataSet& ds, const QString& name) { return ds.FieldByName(name)->AsFloat(); }
bool OBool(const TDataSet& ds, const QString& name) { return ds.FieldByName(name)->AsBoolean(); }
// The snapshots are lists indexed by field position. An empty or shorter snapshot gives an invalid
// QVariant, which reads as false, an empty string or an invalid date, so callers need no separate
// test for a missing snapshot.
QVariant ObjOldOf(const QVariantList& old, const TDataSet& ds, const QString& name)
{
    const int index = ds.FieldByName(name)->Index();
    return index < old.size() ? old.at(index) : QVariant();
}
// With no current firm, or one that is not a TBoFirma, the answer is "not a VAT payer", and the
// header's VAT rates then stay null.
bool ObjFirmaPlatDPH()
{
    const auto* firma = dynamic_cast<const data::TBoFirma*>(data::CurrentFirma());
    return firma && firma->PlatDPH();
}
QDate ODate(const TDataSet& ds, const QString& name) { return ds.FieldByName(name)->AsDate(); }
// Fields and values are paired by position and must all match. The checks use this as a membership
// test, so a lookup that fails shows up as a "not in the list" finding rather than as an engine
// message.
bool ObjRowExists(db::Database& database, const QString& table, const QStringList& fields, const QVariantList& values)
{
    try {
        SqlBuilder q;
        q.raw(u"select count(*) from "_s).ident(database.requireTable(table)).where(SqlBuilder::equals(fields, values));
        return database.scalar(q).toLongLong() > 0;
    } catch (const db::EngineError&) {
        return false;  // a failing lookup counts as not found
    }
}
// An order state letter as the checks read it: the first character
// followed by a blank, so that an empty state is a blank.
bool IsValidObjStav(const QString& stav) { return QStringList{u"C"_s, u"N"_s, u"V"_s}.contains((stav + u' ').left(1)); }

}  // namespace

// Hands back the hooks that were set before, so a caller can put them back. The pointer is not
// owned: the hooks must be replaced or set to null before their object is destroyed.
TObjWindowHooks* SetObjWindowHooks(TObjWindowHooks* hooks)
{
    TObjWindowHooks* previous = g_objWindow;
    g_objWindow = hooks;
    return previous;
}

TObjWindowHooks* ObjWindowHooks() { return g_objWindow; }

// One text for two places: the validation of the field while it is typed and the refusal in
// ObjPBeforePost, which also catches a null that the validation lets through.
QString TdmSSklad::ObjZaklJednVJednError()
{
    return u"Počet základních jednotek v jednotce položky musí být větší než nula. Opravte jednotku nebo počet "
           u"základních jednotek."_s;
}

// --- installation --------------------------------------------------------------------------------------

void TdmSSklad::InstallObjRules()
{
    taObjP.AddCalcField(u"CaDPH"_s, dataset::TFieldType::ftFloat);
    data::Rules(taObjP).On(data::TRecordEvent::CalcFields, [this](TDataSet& ds) {
        // The VAT of a line depends on the header's price mode and rounding. While the headers are
        // closed the calculation goes on with both flags false and -2 as the rounding argument
        // instead of reading a closed table.
        const bool header = taObjH.Active();
        ds.FieldByName(u"CaDPH"_s)
            ->SetValue(data::InvoiceVatAmount(header && OBool(taObjH, u"CenySDPH"_s),
                                              header && OBool(taObjH, u"ZaokrDPHUp"_s), GetFirmaDPHSlovensko(),
                                              OFloat(ds, u"SazbaDPH"_s), OFloat(ds, u"CaCelkem"_s), false,
                                              header ? taObjH.FieldByName(u"DPHZaokMist"_s)->AsInteger() : -2));
    });

    TFTable& h = taObjH;
    data::Rules(h).On(data::TRecordEvent::NewRecord, [this](TDataSet&) { ObjHNewRecord(); });
    data::Rules(h).On(data::TRecordEvent::BeforeInsert, [this](TDataSet&) {
        if (m_ledger.WarnUnsavedRegisters())
            dataset::Abort();
        // ObjHNewRecord takes the series from the master record, so an insert from the window
        // needs that link. With no window registered the insert passes, and the number can be
        // filled in by code.
        if (g_objWindow && taObjH.MasterFields().isEmpty()) {
            MsgBoxError(kObjCaption,
                        u"Nový záznam nelze pořídit bez výběru dokladové řady. Vyberte nejprve řadu dokladů v "
                        u"obsahu. Přejděte do Obsahu klávesou Alt+B, vyberte řadu, stiskněte Enter a můžete "
                        u"pořídit nový záznam."_s);
            dataset::Abort();
        }
    });
    data::Rules(h).On(data::TRecordEvent::BeforeEdit, [this](TDataSet&) { ObjHBeforeEdit(); });
    // Questions belong to the Before step, which runs ahead of the unit. The InUnit steps write or
    // refuse and ask nothing, and messages about a successful save wait for the commit.
    data::Rules(h)
        .Before(data::TSaveOp::Post, [this](TDataSet&) { ObjHAskBeforePost(); })
        .InUnit(data::TUnitStep::BeforePost, [this](TDataSet&) { ObjHBeforePost(); })
        .InUnit(data::TUnitStep::AfterPost, [this](TDataSet&) { ObjHAfterPostInUnit(); })
        .AfterCommit(data::TSaveOp::Post, [this](TDataSet& ds) {
            // The new designation becomes the known one only after the commit. If the save rolls
            // back, m_objPKeyRada and m_objPKeyCislo still name the key under which the items are
            // stored, and a repeated save can find and rename them.
            m_objHOrigRada = m_objPKeyRada = OText(ds, u"DoklSRada"_s);
            m_objHOrigCislo = m_objPKeyCislo = OText(ds, u"DoklSCislo"_s);
            // A second save without a new edit of the record compares against this snapshot, so it
            // must show what has just been stored and not the values from before.
            m_objHOld = RecordToVarArray(&ds);
            // An item being inserted or edited is left alone; a refresh then would disturb the
            // pending record.
            if (taObjP.Active() && taObjP.State() == TDataSetState::dsBrowse)
                taObjP.Refresh();
        });
    data::Rules(h).On(data::TRecordEvent::AfterCancel, [this](TDataSet& ds) {
        // The items never moved while the header was edited.
        m_objPKeyRada = OText(ds, u"DoklSRada"_s);
        m_objPKeyCislo = OText(ds, u"DoklSCislo"_s);
    });
    data::Rules(h)
        .Before(data::TSaveOp::Delete,
                [this](TDataSet&) {
                    if (m_ledger.WarnUnsavedRegisters())
                        dataset::Abort();
                })
        .InUnit(data::TUnitStep::BeforeDelete, [this](TDataSet&) { ObjHBeforeDelete(); })
        .InUnit(data::TUnitStep::AfterDelete, [this](TDataSet& ds) {
            // The items go with their header, in its unit.
            db::Database& database = SharedDb();
            // One SQL statement removes the rows, so the item rules such as ObjPBeforeDelete do
            // not run for them. Reservations are therefore dealt with for the whole document in
            // ObjHBeforeDelete, and the header's totals need no update.
            database.exec(
                SqlBuilder::remove(database.requireTable(taObjP.TableName()),
                                   SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s},
                                                      {OText(ds, u"DoklSRada"_s), OText(ds, u"DoklSCislo"_s)})));
        });
    // A number another station stored first: the question, and the next
    // number on Yes; no engine message follows.
    data::Rules(h).OnWriteError(data::TSaveOp::Post, [](TDataSet& d, const std::exception& e,
                                                        dataset::TDataAction& action) {
        // Failures other than a key violation keep the default handling and its engine message.
        const auto* engine = dynamic_cast<const db::EngineError*>(&e);
        if (!engine || !engine->isKeyViolation())
            return;
        if (MsgBoxError(QString(), u"Záznam nelze uložit, číslo dokladu je již použité. Zvýšit číslo dokladu?"_s,
                        MB_YESNO) == IDYES)
            d.FieldByName(u"DokladS"_s)->SetAsString(OText(d, u"DoklSRada"_s) + IncAlphaNum(OText(d, u"DoklSCislo"_s)));
        // The save ends here after either answer. On Yes the record keeps the raised number and
        // has to be saved again, which puts the new number through the same checks.
        action = dataset::TDataAction::daAbort;
    });
    data::Rules(h).On(data::TRecordEvent::AfterOpen, [this](TDataSet& ds) {
        ds.FieldByName(u"DokladS"_s)->OnChange = [this](TField& f) { ObjHDokladSChange(f); };
        ds.FieldByName(u"Datum"_s)->OnChange = [this](TField& f) {
            TDataSet& hd = *f.DataSet();
            double z = 0.0, s = 0.0;
            // Both rates are set together or cleared together. They become null and not zero when
            // the firm pays no VAT, the date is missing or no rates are found, and
            // CompleteObjPItem relies on that difference when it classifies an item's rate.
            if (ObjFirmaPlatDPH() && !f.IsNull() && data::GeneralDatabasesSet() &&
                data::GetVatRatesAtDate(f.AsDate(), z, s)) {
                hd.FieldByName(u"SazbaDPHz"_s)->SetAsFloat(z);
                hd.FieldByName(u"SazbaDPHs"_s)->SetAsFloat(s);
            } else {
                hd.FieldByName(u"SazbaDPHz"_s)->Clear();
                hd.FieldByName(u"SazbaDPHs"_s)->Clear();
            }
        };
        ds.FieldByName(u"Firma"_s)->OnChange = [this](TField& f) {
            // An emptied partner leaves the address as it is; a filled one overwrites the address
            // fields and the price type, including values typed by hand.
            if (f.AsString().isEmpty())
                return;
            TDataSet& hd = *f.DataSet();
            const TSPartner p = ReadPartnerFromAdresy(f.AsString());
            // The order matters: writing FirmaPSC fires its own handler, which fills FirmaMisto
            // from the postal code. FirmaMisto comes later in the list, so the partner's own town
            // is what remains.
            const std::pair<const char*, QString> values[] = {
                {"FirmaNazev", p.Nazev}, {"FirmaOddeleni", p.Oddeleni}, {"FirmaJmeno", p.CeleJmeno},
                {"FirmaUlice", p.Ulice}, {"FirmaPSC", p.PSC},           {"FirmaMisto", p.Misto},
                {"FirmaStat", p.Stat},   {"FirmaICO", p.ICO},           {"FirmaDIC", p.DIC},
                {"TypCeny", p.TypCeny}};
            for (const auto& [name, value] : values)
                hd.FieldByName(QString::fromLatin1(name))->SetValue(value);
        };
        ds.FieldByName(u"Prijemce"_s)->OnChange = [this](TField& f) {
            if (f.IsNull())
                return;
            TDataSet& hd = *f.DataSet();
            const TSPartner p = ReadPartnerFromAdresy(f.AsString());
            const std::pair<const char*, QString> values[] = {
                {"PrijemceNazev", p.Nazev}, {"PrijemceOddeleni", p.Oddeleni}, {"PrijemceJmeno", p.CeleJmeno},
                {"PrijemceUlice", p.Ulice}, {"PrijemcePSC", p.PSC},           {"PrijemceMisto", p.Misto},
                {"PrijemceStat", p.Stat}};
            for (const auto& [name, value] : values)
                hd.FieldByName(QString::fromLatin1(name))->SetValue(value);
        };
        ds.FieldByName(u"FirmaPSC"_s)->OnChange = [this](TField& f) {
            if (!f.AsString().isEmpty())
                f.DataSet()->FieldByName(u"FirmaMisto"_s)->SetValue(GetObjHFieldDefault(u"FirmaMisto"_s));
        };
        ds.FieldByName(u"Mena"_s)->OnChange = [this](TField& f) {
            TDataSet& hd = *f.DataSet();
            const QString mena = f.AsString();
            // Writing Kurz already converts the total, still with the old KurzMn. Writing KurzMn
            // just after converts again with both new values, so the pair ends up consistent.
            hd.FieldByName(u"Kurz"_s)->SetAsFloat(m_ledger.GetCurrencyRateForDate(mena, ODate(hd, u"Datum"_s)));
            SqlBuilder q;
            q.raw(u"select "_s).ident(u"Mnozstvi"_s).raw(u" from "_s).ident(SharedDb().requireTable(u"LMENY.DB"_s));
            q.where(SqlBuilder::equals({u"Mena"_s}, {mena}));
            const QVariant units = SharedDb().scalar(q);
            // KurzMn is the number of currency units the rate is quoted for: a currency listed
            // with 100 gets 100, and one with no row or no quantity gets 1.
            hd.FieldByName(u"KurzMn"_s)->SetAsInteger(units.isNull() ? 1 : units.toInt());
        };
        // The two totals drive each other in one direction at a time. In a foreign order Celkem is
        // entered and CelkemVlastni derived; in a home-currency order CelkemVlastni is copied to
        // Celkem. Dropping either currency test would let the handlers call each other without
        // end.
        ds.FieldByName(u"Celkem"_s)->OnChange = [this](TField&) {
            if (IsObjForeign())
                ObjHConvertTotal(false, true);
        };
        ds.FieldByName(u"CelkemVlastni"_s)->OnChange = [this](TField& f) {
            if (!IsObjForeign())
                f.DataSet()->FieldByName(u"Celkem"_s)->SetValue(f.Value());
        };
        // The flags tell ObjHConvertTotal which editor to focus if the conversion fails: the rate
        // for a changed rate, the total for a changed total, neither for a changed unit count.
        ds.FieldByName(u"Kurz"_s)->OnChange = [this](TField&) { ObjHConvertTotal(true, false); };
        ds.FieldByName(u"KurzMn"_s)->OnChange = [this](TField&) { ObjHConvertTotal(false, false); };
        for (const auto& [base, vat, rate] : {std::tuple{u"ZaklDPHz"_s, u"DPHz"_s, u"SazbaDPHz"_s},
                                              std::tuple{u"ZaklDPHs"_s, u"DPHs"_s, u"SazbaDPHs"_s}}) {
            ds.FieldByName(base)->OnChange = [this, vat = vat, rate = rate](TField& f) {
                // While the totals are being recalculated, the VAT must not be derived from the
                // base here, or this handler would replace the VAT amounts the recalculation
                // writes itself.
                if (ObjTotalsRecalcRunning)
                    return;
                TDataSet& hd = *f.DataSet();
                // Rates hold for a date, so an order without a date gets no VAT amount, not a zero
                // one.
                if (hd.FieldByName(u"Datum"_s)->IsNull()) {
                    hd.FieldByName(vat)->Clear();
                    return;
                }
                hd.FieldByName(vat)->SetAsFloat(VatFromBaseRounded(OBool(hd, u"ZaokrDPHUp"_s), GetFirmaDPHSlovensko(),
                                                                   false, OFloat(hd, rate), f.AsFloat(),
                                                                   hd.FieldByName(u"DPHZaokMist"_s)->AsInteger()));
            };
        }
        ds.FieldByName(u"CenySDPH"_s)->OnChange = [this](TField& f) {
            // Switching between prices with and without VAT changes what the stored amounts mean.
            // An order without items has nothing to recompute.
            if (f.DataSet()->FieldByName(u"PocetPolozek"_s)->AsInteger() > 0)
                RecalcObjTotals(false);
        };
    });

    TFTable& p = taObjP;
    data::Rules(p).On(data::TRecordEvent::NewRecord, [this](TDataSet&) { ObjPNewRecord(); });
    data::Rules(p).On(data::TRecordEvent::BeforeInsert, [this](TDataSet&) { ObjPBeforeChange(true); });
    data::Rules(p).On(data::TRecordEvent::BeforeEdit, [this](TDataSet&) { ObjPBeforeChange(false); });
    data::Rules(p)
        .Before(data::TSaveOp::Post, [this](TDataSet&) { ObjPAskBeforePost(); })
        .InUnit(data::TUnitStep::BeforePost, [this](TDataSet&) { ObjPBeforePost(); })
        .InUnit(data::TUnitStep::AfterPost, [this](TDataSet&) { ObjPAfterPostInUnit(); })
        .Before(data::TSaveOp::Delete,
                [this](TDataSet&) {
                    if (WarnUnsavedSklRegisters())
                        dataset::Abort();
                })
        .InUnit(data::TUnitStep::BeforeDelete, [this](TDataSet&) { ObjPBeforeDelete(); })
        .InUnit(data::TUnitStep::AfterDelete,
                [this](TDataSet&) { ApplyObjTotals(m_objPKeyRada, m_objPKeyCislo, true); });
    data::Rules(p).On(data::TRecordEvent::AfterOpen, [this](TDataSet& ds) {
        ds.FieldByName(u"PolozkaSkladu"_s)->OnChange = [this](TField&) { ObjPItemChange(); };
        ds.FieldByName(u"CarovyKod"_s)->OnChange = [this](TField& f) {
            if (f.AsString().isEmpty())
                return;
            TDataSet& line = *f.DataSet();
            SqlBuilder q;
            q.raw(u"select "_s).ident(u"PolozkaSkladu"_s).raw(u" from "_s);
            q.ident(SharedDb().requireTable(taCenik.TableName()));
            q.where(SqlBuilder::equals({u"Sklad"_s, u"CarovyKod"_s}, {OText(line, u"Sklad"_s), f.AsString()}));
            // The bar code is looked up within the item's own Sklad. Writing PolozkaSkladu fires
            // ObjPItemChange, which fills in text, unit and price. A code that is not found writes
            // an empty item.
            line.FieldByName(u"PolozkaSkladu"_s)->SetValue(SharedDb().scalar(q).toString());
        };
        ds.FieldByName(u"Jednotka"_s)->OnChange = [this](TField&) { ObjPUnitChange(); };
        ds.FieldByName(u"ZaklJednVJedn"_s)->OnValidate = [](TField& f) {
            // Written as "not greater than zero" so that NaN is refused as well. Null passes while
            // the record is being filled in and is refused when it is stored.
            if (!f.IsNull() && !(f.AsFloat() > 0.0))
                dataset::TRefusal(u"ZaklJednVJedn"_s, ObjZaklJednVJednError()).Raise();
        };
        for (const QString& name : {u"Mnozstvi"_s, u"ZaklJednVJedn"_s, u"JednCena"_s})
            ds.FieldByName(name)->OnChange = [this](TField&) { RecalcObjPItemVat(); };
        // In a foreign order the price is entered in JednCenaC. Writing the converted JednCena
        // fires that field's handler, which recomputes the VAT.
        ds.FieldByName(u"JednCenaC"_s)->OnChange = [this](TField& f) {
            if (!IsObjForeign())
                return;
            double result = 0.0;
            QString error;
            m_ledger.ConvertCurrencyAmount(OText(taObjH, u"Mena"_s), OFloat(taObjH, u"KurzMn"_s),
                                           OFloat(taObjH, u"Kurz"_s), f.AsFloat(), result, error);
            f.DataSet()->FieldByName(u"JednCena"_s)->SetAsFloat(result);
        };
        ds.FieldByName(u"Dodano"_s)->OnChange = [this](TField& f) {
            // A recount writes Dodano itself and must not have the state derived a second time
            // from here.
            if (ObjItemsRecountRunning)
                return;
            TDataSet& line = *f.DataSet();
            line.FieldByName(u"Stav"_s)->SetAsString(
                ObjItemStavFromDodano(OFloat(line, u"Mnozstvi"_s), f.AsFloat(), OText(line, u"Stav"_s)));
        };
    });

    // An order named on a stock document being edited offers its items.
    data::Rules(taSklOperH).On(data::TRecordEvent::AfterOpen, [this](TDataSet& ds) {
        TField* objednavka = ds.FindField(u"Objednavka"_s);
        if (!objednavka)
            return;
        objednavka->OnChange = [this](TField& f) {
            const QString value = f.AsString();
            // Only a document already stored and now being edited loads the items from here. For
            // one still being inserted, OfferObjednavkaItemsAtFirstStore does it during the first
            // store, when the document's row exists in the same unit.
            if (!SOObjednavkaLink || taSklOperH.State() != TDataSetState::dsEdit || value.isEmpty())
                return;
            if (!OfferObjednavkaItems(value)) {
                // Clearing the field fires this same handler. With the link switched off it
                // returns at once and raises no second question.
                TSwitchGuard quiet(SOObjednavkaLink, false);
                f.Clear();
            }
        };
    });

    // The reservation rows: each store or delete moves its item's counter
    // in the row's own unit; the rows of the price-list window's grid are
    // changed only through their documents.
    TFTable& r = taCenikR;
    // From the price-list window's grid of reservations nothing is added,
    // changed or deleted (silently): the rows belong to their documents.
    const auto reservationGridHasFocus = [](TDataSet&) {
        if (TSkladWindowHooks* hooks = SkladWindowHooks();
            hooks && hooks->ControlHasFocus(u"TfmSCenik"_s, u"grRezervace"_s))
            dataset::Abort();
    };
    data::Rules(r).On(data::TRecordEvent::BeforeInsert, reservationGridHasFocus);
    data::Rules(r).On(data::TRecordEvent::BeforeEdit, reservationGridHasFocus);
    data::Rules(r).Before(data::TSaveOp::Delete, reservationGridHasFocus);
    data::Rules(r).On(data::TRecordEvent::NewRecord, [this](TDataSet& ds) {
        const QString sklady = SharedDb().requireTable(taSklady.TableName());
        // With exactly one warehouse there is nothing to choose, so it is filled in; with none or
        // several the field stays empty.
        if (SharedDb().rowCount(sklady) == 1) {
            SqlBuilder q;
            q.raw(u"select "_s).ident(u"Sklad"_s).raw(u" from "_s).ident(sklady);
            ds.FieldByName(u"Sklad"_s)->SetValue(SharedDb().scalar(q).toString());
        }
        m_cenikROld.clear();
    });
    data::Rules(r).On(data::TRecordEvent::BeforeEdit, [this](TDataSet& ds) { m_cenikROld = RecordToVarArray(&ds); });
    data::Rules(r)
        .InUnit(data::TUnitStep::BeforeDelete,
                [this](TDataSet& ds) {
                    // A delete from browse had no BeforeEdit before it, so the snapshot could
                    // still hold another row edited earlier. It is taken here, before the counter
                    // is moved.
                    if (ds.State() == TDataSetState::dsBrowse)
                        m_cenikROld = RecordToVarArray(&ds);
                    // A counter that cannot be moved refuses with the reason.
                    UpdateCenikReservationSums(true, true);
                })
        .InUnit(data::TUnitStep::BeforePost, [this](TDataSet& ds) {
            // The amount in base units: 3 packs of 12 give 36. It is set first so that the counter
            // update sees the row with its final amount.
            ds.FieldByName(u"AditMnozstvi"_s)->SetAsFloat(OFloat(ds, u"Mnozstvi"_s) * OFloat(ds, u"ZaklJednVJedn"_s));
            // A new row has no earlier amount to take back, so a leftover snapshot of another row
            // must not reach the counter update.
            if (ds.State() == TDataSetState::dsInsert)
                m_cenikROld.clear();
            UpdateCenikReservationSums(false, true);
        });
    r.AddCalcField(u"caDoklad"_s, dataset::TFieldType::ftString, 12);
    r.AddCalcField(u"caCelkem"_s, dataset::TFieldType::ftFloat);
    r.AddCalcField(u"caAgendaNazev"_s, dataset::TFieldType::ftString, 16);
    data::Rules(r).On(data::TRecordEvent::CalcFields, [](TDataSet& ds) {
        ds.FieldByName(u"caDoklad"_s)
            ->SetValue(OText(ds, u"DoklRada"_s).trimmed() + OText(ds, u"DoklCislo"_s).trimmed());
        ds.FieldByName(u"caCelkem"_s)->SetValue(OFloat(ds, u"Mnozstvi"_s) * OFloat(ds, u"JednCena"_s));
        ds.FieldByName(u"caAgendaNazev"_s)->SetValue(data::DokladKindText(OText(ds, u"Agenda"_s)));
    });
}

// The answer means "keep the number in the field". It is true also when the value names no order
// or the user declines the load, and false when the load was tried and failed, upon which the
// caller clears the field. It asks questions directly, so it must not be called inside a save's
// unit.
bool TdmSSklad::OfferObjednavkaItems(const QString& value)
{
    QString rada, cislo;
    // A value that cannot be split or matches no stored order is no error: the field may hold a
    // reference that is not an order of this program.
    if (!m_ledger.SplitDocumentNumber(value, rada, cislo) || cislo.isEmpty() ||
        !ObjRowExists(SharedDb(), taObjH.TableName(), {u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo}))
        return true;
    const QString caption = u"Skladové operace"_s;
    // The load is not started over a half-edited price list or order. The user is told which one
    // to store, and the whole change is aborted.
    if (data::WarnIfTableEditing(taCenik)) {
        MsgBoxError(caption,
                    u"V ceníku je rozpracovaný a neuložený záznam. Uložte záznam v ceníku a funkci opakujte."_s);
        dataset::Abort();
    }
    if (data::WarnIfTableEditing(taObjH) || data::WarnIfTableEditing(taObjP)) {
        MsgBoxError(caption, u"V objednávkách je rozpracovaný a neuložený záznam. Uložte záznam a funkci opakujte."_s);
        dataset::Abort();
    }
    if (MsgBoxQuestion(caption, u"Chcete načíst položky objednávky %1 ?"_s.arg(value), MB_YESNO) != IDYES)
        return true;
    QString reason;
    dataset::TRefusal decision;
    // The first attempt carries no answer about issues below the minimum. If it fails for that
    // reason, decision holds the question, and the second attempt passes true; if it fails for
    // another reason, only reason is filled.
    if (LoadObjednavkaItems(rada, cislo, reason, {}, &decision))
        return true;
    if (decision.IsDecision()) {
        // Asked now that the load's unit has rolled back; "yes" loads again.
        if (MsgBoxError(decision.Caption(), decision.Message(), MB_YESNO) == IDYES) {
            if (LoadObjednavkaItems(rada, cislo, reason, true))
                return true;
        } else {
            reason = u"Výdej pod minimální množství nebyl potvrzen."_s;
        }
    }
    MsgBoxInfo(caption, u"Nepodařilo se načíst objednávku z důvodu: %1\nOpakujte operaci později."_s.arg(reason));
    return false;
}

// The counterpart of OfferObjednavkaItems for a new stock document. It runs inside the unit, so
// conditions that there show a message and abort become refusals here, and questions become
// decisions that the save asks after rolling back.
void TdmSSklad::OfferObjednavkaItemsAtFirstStore()
{
    TFTable& h = taSklOperH;
    const TField* objednavka = h.FindField(u"Objednavka"_s);
    if (h.State() != TDataSetState::dsInsert || !SOObjednavkaLink || !objednavka || objednavka->AsString().isEmpty() ||
        !IsSklOperInPeriod())
        return;
    const QString value = objednavka->AsString();
    QString rada, cislo;
    if (!m_ledger.SplitDocumentNumber(value, rada, cislo) || cislo.isEmpty() ||
        !ObjRowExists(SharedDb(), taObjH.TableName(), {u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo}))
        return;
    if (TableEditing(taCenik))
        RefuseInUnit(kRefusalCenikEditing,
                     u"V ceníku je rozpracovaný a neuložený záznam. Uložte záznam v ceníku a funkci opakujte."_s);
    if (TableEditing(taObjH) || TableEditing(taObjP))
        RefuseInUnit(kRefusalOrdersEditing,
                     u"V objednávkách je rozpracovaný a neuložený záznam. Uložte záznam a funkci opakujte."_s);
    // Inside the unit nobody is asked: the save asks and stores again with
    // the answer.
    const std::optional<bool> load = h.Decision(kDecisionLoadOrderItems);
    if (!load)
        dataset::TRefusal::Choose(kDecisionLoadOrderItems, u"Chcete načíst položky objednávky %1 ?"_s.arg(value),
                                  u"Skladové operace"_s)
            .Raise();
    // No stores the document with its order number but without the order's lines.
    if (!*load)
        return;
    // The lines are stored with the document or not at all; issues below
    // the minimum are asked after the unit and stored on the retry.
    QString reason;
    dataset::TRefusal decision;
    if (!LoadObjednavkaItems(rada, cislo, reason, h.Decision(kDecisionBelowMinimum), &decision)) {
        if (decision.IsDecision())
            decision.Raise();
        RefuseInUnit(kRefusalOrderItemsNotLoaded,
                     u"Nepodařilo se načíst objednávku z důvodu: %1\nOpakujte operaci později."_s.arg(reason));
    }
}

// A table without a Datum field counts as in the period. Outside it, an order can still have its
// header stored, but without checks or changes to reservations, while its items cannot be edited
// and nothing can be deleted.
bool TdmSSklad::IsObjInPeriod() const
{
    const TField* datum = taObjH.FindField(u"Datum"_s);
    return !datum || m_ledger.IsDateFieldInZpracovavaneObdobi(datum);
}

// An empty currency counts as the home currency, so an order without one takes the home-currency
// path in the total and item handlers.
bool TdmSSklad::IsObjForeign() const
{
    const QString mena = OText(taObjH, u"Mena"_s);
    return !mena.isEmpty() && mena != GetFirmaMena();
}

void TdmSSklad::ObjHConvertTotal(bool focusRate, bool focusTotal)
{
    TFTable& h = taObjH;
    double result = 0.0;
    QString error;
    if (m_ledger.ConvertCurrencyAmount(OText(h, u"Mena"_s), OFloat(h, u"KurzMn"_s), OFloat(h, u"Kurz"_s),
                                       OFloat(h, u"Celkem"_s), result, error)) {
        h.FieldByName(u"CelkemVlastni"_s)->SetAsFloat(result);
        return;
    }
    // On failure the field still gets what the conversion left in result, which is 0 unless the
    // conversion wrote something, so no amount from an earlier rate stays behind unnoticed.
    h.FieldByName(u"CelkemVlastni"_s)->SetAsFloat(result);
    MsgBoxWarning(kObjCaption, error);
    // Focus moves only if the user is in an editor; a change made by code shows the warning and
    // leaves the window as it is. The rate wins if both flags are set.
    if (g_objWindow && g_objWindow->ActiveControlIsEdit() && (focusRate || focusTotal))
        g_objWindow->FocusEditor(focusRate ? u"Kurz"_s : u"Celkem"_s);
}

// --- header ------------------------------------------------------------------------------------------

QVariant TdmSSklad::GetObjHFieldDefault(const QString& field)
{
    // Date, VAT rates, price type and town have a derived default; other names return the field's
    // present value, and an unknown name returns null. The rates are those of the header's Datum,
    // not of today, and TypCeny without a partner falls through to the present value.
    TFTable& h = taObjH;
    if (field == u"Datum"_s)
        return QDate::currentDate();
    if (field == u"SazbaDPHz"_s || field == u"SazbaDPHs"_s) {
        double z = 0.0, s = 0.0;
        if (!ObjFirmaPlatDPH() || !data::GeneralDatabasesSet() || !data::GetVatRatesAtDate(ODate(h, u"Datum"_s), z, s))
            return {};
        return field == u"SazbaDPHz"_s ? z : s;
    }
    if (field == u"TypCeny"_s && !OText(h, u"Firma"_s).isEmpty())
        return m_ledger.LookupAdresyField(OText(h, u"Firma"_s), u"TypCeny"_s);
    if (field == u"FirmaMisto"_s)
        return data::GeneralDatabasesSet() ? data::ObecByPSC(OText(h, u"FirmaPSC"_s)) : QString();
    TField* f = h.FindField(field);
    return f ? f->Value() : QVariant();
}

QVariant TdmSSklad::GetObjPFieldDefault(const QString& field)
{
    // Cost centres are inherited from the header, so the items of an order start with the same
    // ones.
    if (field == u"Stredisko"_s || field == u"Vykon"_s || field == u"Zakazka"_s)
        return taObjH.FieldByName(field)->Value();
    TField* f = taObjP.FindField(field);
    return f ? f->Value() : QVariant();
}

void TdmSSklad::ObjHNewRecord()
{
    TFTable& h = taObjH;
    if (!m_ledger.IsFirmaOpen())
        return;
    // A new order has no stored designation. Empty originals mark that: a rejected number falls
    // back to an empty one, ObjPNewRecord reads the key from the header, and there are no items to
    // rename.
    m_objHOrigRada.clear();
    m_objHOrigCislo.clear();
    m_objPKeyRada.clear();
    m_objPKeyCislo.clear();
    QString rada;
    if (dataset::TDataSource* master = h.MasterSource();
        master && master->DataSet() && master->DataSet()->FindField(u"Rada"_s))
        rada = master->DataSet()->FieldByName(u"Rada"_s)->AsString();
    // Writing DokladS runs ObjHDokladSChange, which fills DoklSRada, DoklSCislo, the currency and
    // the rate. It has to come before the lines below: the lookup of TypDokladu needs DoklSRada,
    // and the handler also writes Agenda, which is then set to "O". The number is a proposal until
    // ObjHBeforePost takes it.
    if (!rada.isEmpty())
        h.FieldByName(u"DokladS"_s)->SetValue(m_ledger.ProposeDocumentNumber(h, rada));
    h.FieldByName(u"PocetPolozek"_s)->SetAsInteger(0);
    h.FieldByName(u"Agenda"_s)->SetAsString(u"O"_s);
    h.FieldByName(u"Rezervovat"_s)->SetAsBoolean(true);
    h.FieldByName(u"Stav"_s)->SetAsString(u"N"_s);
    h.FieldByName(u"ZaokrDPHUp"_s)->SetAsBoolean(GetFirmaZaokDPHNahoru());
    h.FieldByName(u"DPHZaokMist"_s)->SetAsInteger(m_ledger.FirmaInt(u"DPHZaokMist"_s));
    h.FieldByName(u"ZaokCelkem"_s)->SetAsInteger(GetFirmaZaokCelkem());
    // The setting and the field have opposite senses: the firm stores "prices without VAT", the
    // order stores "prices with VAT".
    h.FieldByName(u"CenySDPH"_s)->SetAsBoolean(!GetSklParCenyBezDPH());
    if (g_objWindow)
        g_objWindow->ResetTexts();
    // An order starts as work in progress. The save that clears this flag is the one that
    // recalculates the order's state in ObjHBeforePost.
    h.FieldByName(u"Rozpracovano"_s)->SetAsBoolean(true);
    {
        SqlBuilder q;
        q.raw(u"select "_s).ident(u"TypDokladu"_s).raw(u" from "_s);
        q.ident(SharedDb().requireTable(m_ledger.taDoklRady.TableName()));
        q.where(SqlBuilder::equals({u"Rada"_s}, {OText(h, u"DoklSRada"_s)}));
        h.FieldByName(u"TypDokladu"_s)->SetValue(SharedDb().scalar(q).toString());
    }
    h.FieldByName(u"KonSym"_s)->SetValue(GetFirmaImplKonSym());
    h.FieldByName(u"Zdroj"_s)->SetAsString(u"R"_s);
    // Taken last, so the snapshot holds the defaults and the first save does not see them as
    // changes.
    m_objHOld = RecordToVarArray(&h);
}

void TdmSSklad::ObjHBeforeEdit()
{
    TFTable& h = taObjH;
    if (m_ledger.WarnUnsavedRegisters())
        dataset::Abort();
    // The save steps tell what changed by comparing with this snapshot: designation, date, state,
    // reservation and cancellation. The key of the items is kept beside it because the header's
    // fields may be renamed during the edit.
    m_objHOld = RecordToVarArray(&h);
    m_objHOrigRada = m_objPKeyRada = OText(h, u"DoklSRada"_s);
    m_objHOrigCislo = m_objPKeyCislo = OText(h, u"DoklSCislo"_s);
}

// Runs on each change of the designation. It splits the text into series and number, makes sure
// the number is free, asks before a stored order is renamed, and then takes over what follows from
// the series: document type, agenda, rate and, for a new order, the currency.
void TdmSSklad::ObjHDokladSChange(TField& field)
{
    TFTable& h = taObjH;
    TField* rada = h.FieldByName(u"DoklSRada"_s);
    TField* cislo = h.FieldByName(u"DoklSCislo"_s);
    m_ledger.SplitDocumentNumberToFields(&field, kObjCaption, cislo, rada);
    const auto focusDesignation = [] {
        if (g_objWindow && g_objWindow->ActiveControlIsEdit())
            g_objWindow->FocusEditor(u"DokladS"_s);
    };
    QString proposal;
    if (m_ledger.OfferNextFreeDocumentNumberOnChange(rada, cislo, m_objHOrigRada, m_objHOrigCislo, kObjCaption,
                                                     proposal)) {
        // Writing the field re-enters this handler with the new text, and that inner run does the
        // remaining steps; the outer one must therefore return. With series "OB" and proposal
        // "0013" the field becomes "OB0013"; an empty proposal brings back the original, which for
        // a new order is empty.
        field.SetValue(proposal.isEmpty() ? m_objHOrigRada + m_objHOrigCislo : rada->AsString() + proposal);
        focusDesignation();
        return;
    }
    if (h.State() == TDataSetState::dsInsert) {
        SqlBuilder q;
        q.raw(u"select "_s).ident(u"Mena"_s).raw(u" from "_s);
        q.ident(SharedDb().requireTable(m_ledger.taDoklRady.TableName()));
        q.where(SqlBuilder::equals({u"Rada"_s}, {rada->AsString()}));
        // The series decides the currency only while the order is new. An order being edited keeps
        // its own, since its prices are already in it.
        h.FieldByName(u"Mena"_s)->SetValue(SharedDb().scalar(q).toString());
    } else if (h.State() == TDataSetState::dsEdit &&
               (rada->AsString() != m_objHOrigRada || cislo->AsString() != m_objHOrigCislo)) {
        if (MsgBoxWarning(kObjCaption,
                          u"Změnil(a) jste označení dokladu, což není obvyklý úkon. Uložit změněné označení dokladu?"_s,
                          MB_YESNO) != IDYES) {
            // The nested run sees the original series and number, finds no difference and so does
            // not ask again.
            field.SetValue(m_objHOrigRada + m_objHOrigCislo);
            focusDesignation();
            return;
        }
        // Confirming the rename does not make the number free; it is tested once more before it is
        // accepted.
        if (m_ledger.OfferNextFreeDocumentNumber(rada, cislo, kObjCaption, proposal)) {
            field.SetValue(proposal.isEmpty() ? m_objHOrigRada + m_objHOrigCislo : rada->AsString() + proposal);
            focusDesignation();
            return;
        }
    }
    {
        SqlBuilder q;
        q.raw(u"select "_s).identList({u"TypDokladu"_s, u"Agenda"_s}).raw(u" from "_s);
        q.ident(SharedDb().requireTable(m_ledger.taDoklRady.TableName()));
        q.where(SqlBuilder::equals({u"Rada"_s}, {rada->AsString()}));
        db::Statement st = SharedDb().prepare(q);
        const bool found = st.next();
        // An unknown series blanks both fields, so that values of the series used before do not
        // stay.
        h.FieldByName(u"TypDokladu"_s)->SetValue(found ? st.text(0) : QString());
        h.FieldByName(u"Agenda"_s)->SetValue(found ? st.text(1) : QString());
    }
    // The rate of the currency at the order's date; an EMU currency is
    // quoted in the units of the euro.
    const QString mena = OText(h, u"Mena"_s);
    const auto units = [this](const QString& code) {
        SqlBuilder q;
        q.raw(u"select "_s).ident(u"Mnozstvi"_s).raw(u" from "_s).ident(SharedDb().requireTable(u"LMENY.DB"_s));
        q.where(SqlBuilder::equals({u"Mena"_s}, {code}));
        const QVariant v = SharedDb().scalar(q);
        return v.isNull() ? 1 : v.toInt();
    };
    bool emu = false;
    {
        SqlBuilder q;
        q.raw(u"select "_s).ident(u"EMU"_s).raw(u" from "_s).ident(SharedDb().requireTable(u"LMENY.DB"_s));
        q.where(SqlBuilder::equals({u"Mena"_s}, {mena}));
        emu = SharedDb().scalar(q).toBool();
    }
    h.FieldByName(u"Kurz"_s)->SetAsFloat(m_ledger.GetCurrencyRateForDate(mena, ODate(h, u"Datum"_s)));
    // Written after the currency's own handler may have set KurzMn, and replaces its value. Take
    // an EMU currency listed with 100 units and the euro with 1: KurzMn is 1, or 100 when
    // GetFirmaPrepMenyPomerem is on. Other currencies use their own count.
    h.FieldByName(u"KurzMn"_s)->SetAsInteger(emu && !GetFirmaPrepMenyPomerem() ? units(u"EUR"_s) : units(mena));
}

// Has two kinds of failure. Rows that cannot be deleted refuse the save, which rolls everything
// back; a price-list amount that cannot be updated is only reported. For a single item klicPol is
// its KlicSklad; callers that mean the whole document pass 0.
void TdmSSklad::DeleteObjRezervace(const QString& caption, int klicPol, bool wholeDocument)
{
    const TFTable& h = taObjH;
    QString cenikError, deleteError;
    const QString rada =
        wholeDocument ? ObjOldOf(m_objHOld, h, u"DoklSRada"_s).toString() : OText(taObjP, u"DoklSRada"_s);
    const QString cislo =
        wholeDocument ? ObjOldOf(m_objHOld, h, u"DoklSCislo"_s).toString() : OText(taObjP, u"DoklSCislo"_s);
    if (!DeleteDokladRezervace(rada.isEmpty() ? OText(h, u"DoklSRada"_s) : rada,
                               cislo.isEmpty() ? OText(h, u"DoklSCislo"_s) : cislo, OText(h, u"Agenda"_s), klicPol,
                               wholeDocument, cenikError, deleteError))
        RefuseInUnit(kRefusalReservationsNotDeleted, kObjDeleteFailed.arg(deleteError));
    // The message waits for the commit, because until then the save may still be refused and the
    // warning would be about a deletion that never happened. The text is built now and captured by
    // value, as cenikError is gone by then.
    if (!cenikError.isEmpty())
        TellAfterCommit(SharedDb(), [caption, text = kObjCenikWarning.arg(cenikError)] { MsgBoxError(caption, text); });
}

// Fills nulls and never overwrites, so it can run both before the unit and inside it. A null
// Rezervovat would read as false and the order would silently reserve nothing.
void TdmSSklad::ObjHFillFlags()
{
    TFTable& h = taObjH;
    for (const auto& [name, value] :
         {std::pair{u"Stornovano"_s, false}, std::pair{u"Rezervovat"_s, true}, std::pair{u"CenySDPH"_s, false},
          std::pair{u"ZaokrDPHUp"_s, false}, std::pair{u"Rozpracovano"_s, true}})
        if (h.FieldByName(name)->IsNull())
            h.FieldByName(name)->SetAsBoolean(value);
}

void TdmSSklad::ObjHAskBeforePost()
{
    if (m_ledger.WarnUnsavedRegisters())
        dataset::Abort();
    ObjHFillFlags();
    // Orders outside the period and saves made by a totals recalculation are not checked, so such
    // a save does not stop on discrepancies. Passing no field means the whole record is checked.
    if (IsObjInPeriod() && !ObjTotalsRecalcRunning) {
        data::TCheckList errors, warnings;
        RunObjHChecks(errors, warnings, nullptr);
        if (data::ShowDiscrepancies(kObjCaption, errors, warnings))
            dataset::Abort();
    }
}

void TdmSSklad::ObjHBeforePost()
{
    TFTable& h = taObjH;
    // The number is taken for good: the proposed one another station took
    // meanwhile gives way to the next free one of the series; a typed one
    // that is used refuses with the offer of the next free one.
    m_ledger.TakeDocumentNumber(h, {h.TableName(), u"DokladS"_s, u"DoklSRada"_s, u"DoklSCislo"_s, {}});
    // Read after the number has been taken, since that call may have replaced the proposed one.
    // The reservation steps below need the number that is really stored.
    m_objHPostedRada = OText(h, u"DoklSRada"_s);
    m_objHPostedCislo = OText(h, u"DoklSCislo"_s);
    ObjHFillFlags();
    const bool inserting = h.State() == TDataSetState::dsInsert;
    if (IsObjInPeriod()) {
        const int polozek = h.FieldByName(u"PocetPolozek"_s)->AsInteger();
        // True only for the save that ends the work in progress: the flag was set in the snapshot
        // and is now clear. A new order has no items yet, so it does not get here.
        if (polozek > 0 && ObjOldOf(m_objHOld, h, u"Rozpracovano"_s).toBool() && !OBool(h, u"Rozpracovano"_s)) {
            if (!RecalcObjStav(false, false))
                RefuseInUnit(kRefusalOrderStateNotRecalculated,
                             u"Přepočet stavu objednávek skončil s chybou. Opakujte později."_s);
            TellAfterCommit(SharedDb(),
                            [] { MsgBoxInfo(kObjCaption, u"Přepočet stavu objednávek proběhl úspěšně"_s); });
        }
        // Items are entered under a stored header, so a header being inserted has no reservations
        // to move.
        if (polozek > 0 && !inserting) {
            const bool rezervovat = OBool(h, u"Rezervovat"_s);
            const bool oldRezervovat = ObjOldOf(m_objHOld, h, u"Rezervovat"_s).toBool();
            const QString stav = OText(h, u"Stav"_s);
            const QString oldStav = ObjOldOf(m_objHOld, h, u"Stav"_s).toString();
            const QString oldRada = ObjOldOf(m_objHOld, h, u"DoklSRada"_s).toString();
            const QString oldCislo = ObjOldOf(m_objHOld, h, u"DoklSCislo"_s).toString();
            const QString agenda = OText(h, u"Agenda"_s);
            QString error;
            // Renaming comes before the change of date, because UpdateRezervaceDatum looks the
            // rows up under the posted designation. An order that was in state "V" is left out,
            // since entering that state removes reservations.
            if (rezervovat && oldRezervovat && oldStav != u"V"_s &&
                (oldRada != m_objHPostedRada || oldCislo != m_objHPostedCislo) &&
                !UpdateRezervaceDoklad(agenda, m_objHPostedRada, oldRada, m_objHPostedCislo, oldCislo, error))
                RefuseInUnit(kRefusalReservationsNotMoved, error);
            const QDate datum = ODate(h, u"Datum"_s);
            const QDate oldDatum = ObjOldOf(m_objHOld, h, u"Datum"_s).toDate();
            if (rezervovat && stav != u"V"_s && oldDatum.isValid() && oldDatum != datum &&
                !UpdateRezervaceDatum(agenda, m_objHPostedRada, m_objHPostedCislo, datum, error))
                RefuseInUnit(kRefusalReservationsNotMoved, error);
            // Reservations follow two values, the flag and the state. Flag on to off: delete. Flag
            // off to on: reserve, unless the state is "V". Flag on throughout: N to V deletes, V
            // to N reserves, N to C does nothing. An order that was already "V" has nothing to
            // delete when its flag is switched off.
            if (oldRezervovat && !rezervovat && oldStav != u"V"_s)
                DeleteObjRezervace(kObjCaption, 0, true);
            else if (!oldRezervovat && rezervovat && stav != u"V"_s)
                ReserveOrderItems();
            else if (rezervovat && stav != oldStav) {
                if (stav == u"V"_s)
                    DeleteObjRezervace(kObjCaption, 0, true);
                else if (oldStav == u"V"_s)
                    ReserveOrderItems();
            }
        }
    }
    if (g_objWindow)
        g_objWindow->StoreTexts(h);
}

void TdmSSklad::ObjHAfterPostInUnit()
{
    TFTable& h = taObjH;
    // The record still counts as inserted in this step. A new header has no items under an older
    // key, so moving the series on is all there is to do; a refusal there takes the stored header
    // back too.
    if (h.State() == TDataSetState::dsInsert) {
        // The series moves past the stored order's number, in its unit.
        m_ledger.AdvanceNextDocumentNumber(OText(h, u"DoklSRada"_s), OText(h, u"DoklSCislo"_s)).RaiseIfRefused();
        return;
    }
    // The items follow the header's designation and cancellation in the
    // header's own unit.
    db::Database& database = SharedDb();
    const QString items = database.requireTable(taObjP.TableName());
    const QString rada = OText(h, u"DoklSRada"_s), cislo = OText(h, u"DoklSCislo"_s);
    // With a rename from OB 0012 to OB 0015, the rows stored under OB 0012 are set to OB 0015 in
    // one statement, without the item rules. An empty key means no stored designation is known,
    // and an update on it could catch foreign rows.
    if (!m_objPKeyRada.isEmpty() && (m_objPKeyRada != rada || m_objPKeyCislo != cislo))
        database.exec(
            SqlBuilder::update(items, {u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo},
                               SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {m_objPKeyRada, m_objPKeyCislo})));
    const bool storno = OBool(h, u"Stornovano"_s);
    // Follows the rename, because the items are addressed by the header's new designation and
    // would not be found under it earlier.
    if (ObjOldOf(m_objHOld, h, u"Stornovano"_s).toBool() != storno)
        SetItemsStornovano(taObjP, rada, storno, cislo);
}

void TdmSSklad::ObjHBeforeDelete()
{
    TFTable& h = taObjH;
    if (!IsObjInPeriod())
        RefuseInUnit(kRefusalOutOfPeriod, u"Záznam nelze smazat, protože doklad není ve zpracovávaném období."_s);
    // A delete usually starts from browse, with no BeforeEdit to take a snapshot.
    // DeleteObjRezervace reads the designation of a whole document from m_objHOld, so it must hold
    // this record and not one edited before.
    m_objHOld = RecordToVarArray(&h);
    if (OBool(h, u"Rezervovat"_s))
        DeleteObjRezervace(kObjCaption, 0, true);
}

// --- items -------------------------------------------------------------------------------------------

void TdmSSklad::ObjPNewRecord()
{
    if (!m_ledger.IsFirmaOpen())
        return;
    TFTable& p = taObjP;
    const TFTable& h = taObjH;
    // The stored key is preferred to the header's fields: while the header is being renamed, its
    // items still stand under the old designation, and a new one has to join them there. The
    // header's save then renames them together.
    p.FieldByName(u"DoklSRada"_s)->SetValue(m_objPKeyRada.isEmpty() ? OText(h, u"DoklSRada"_s) : m_objPKeyRada);
    p.FieldByName(u"DoklSCislo"_s)->SetValue(m_objPKeyCislo.isEmpty() ? OText(h, u"DoklSCislo"_s) : m_objPKeyCislo);
    if (data::dmLsys) {
        // The keys are drawn in a transaction of their own and committed at once, so they do not
        // wait for the item's save. A cancelled item leaves a gap in the numbering.
        std::optional<db::Transaction> keys;
        if (db::Database* keyDb = data::dmLsys->taKlice.Database(); keyDb && keyDb->isOpen())
            keys.emplace(*keyDb);
        p.FieldByName(u"Klic"_s)->SetValue(data::dmLsys->KeyGenNext(p.TableName()));
        // Drawn from the sequence of the stock document items, not of the order items. The
        // reservation calls identify an order item by this key.
        p.FieldByName(u"KlicSklad"_s)->SetValue(data::dmLsys->KeyGenNext(taSklOperP.TableName()));
        if (keys)
            keys->commit();
    }
    p.FieldByName(u"ZaklJednVJedn"_s)->SetAsFloat(1.0);
    p.FieldByName(u"Mnozstvi"_s)->SetAsFloat(1.0);
    for (const QString& name : {u"Stredisko"_s, u"Vykon"_s, u"Zakazka"_s})
        p.FieldByName(name)->SetValue(h.FieldByName(name)->Value());
    p.FieldByName(u"Stornovano"_s)->SetAsBoolean(OBool(h, u"Stornovano"_s));
    p.FieldByName(u"Rezervovat"_s)->SetAsBoolean(false);
    p.FieldByName(u"Stav"_s)->SetAsString(u"N"_s);
    p.FieldByName(u"Dodano"_s)->SetAsFloat(0.0);
    const QString sklady = SharedDb().requireTable(taSklady.TableName());
    if (SharedDb().rowCount(sklady) == 1) {
        SqlBuilder q;
        q.raw(u"select "_s).ident(u"Sklad"_s).raw(u" from "_s).ident(sklady);
        p.FieldByName(u"Sklad"_s)->SetValue(SharedDb().scalar(q).toString());
    }
    // Also taken last here, so that the item's defaults are part of the comparison values.
    m_objPOld = RecordToVarArray(&p);
}

// Guards both insert and edit of an item. A recount that walks the items passes straight through,
// as it must be able to change them without messages.
void TdmSSklad::ObjPBeforeChange(bool inserting)
{
    TFTable& h = taObjH;
    if (ObjItemsRecountRunning)
        return;
    if (WarnUnsavedSklRegisters())
        dataset::Abort();
    if (!IsObjInPeriod()) {
        MsgBoxInfo(kObjCaption, inserting ? u"Záznam nelze pořídit, protože doklad není ve zpracovávaném období"_s
                                          : u"Záznam nelze změnit, protože doklad není ve zpracovávaném období"_s);
        dataset::Abort();
    }
    // Items stand only under a stored header.
    if (h.State() == TDataSetState::dsInsert)
        data::PostWithoutConfirmation(h);
    // For an insert the snapshot is taken by ObjPNewRecord, once the defaults are in.
    if (!inserting)
        m_objPOld = RecordToVarArray(&taObjP);
}

// Keeps the VAT on screen current while the item is edited; CompleteObjPItem computes the amounts
// that are stored. With prices including VAT, 121 at 21 % contains about 21; with prices without
// VAT, 100 at 21 % adds 21.
void TdmSSklad::RecalcObjPItemVat()
{
    TFTable& p = taObjP;
    const TFTable& h = taObjH;
    const TField* celkem = p.FieldByName(u"CaCelkem"_s);
    const double amount = data::InvoiceLineTotal(OFloat(p, u"JednCena"_s), OFloat(p, u"Mnozstvi"_s));
    // On a fresh item with no price the total is null and the amount 0. Leaving now keeps the VAT
    // empty instead of writing a zero.
    if (celkem->IsNull() && amount == 0.0)
        return;
    const bool gross = OBool(h, u"CenySDPH"_s);
    const bool up = OBool(h, u"ZaokrDPHUp"_s);
    const int order = h.FieldByName(u"DPHZaokMist"_s)->AsInteger();
    const double rate = OFloat(p, u"SazbaDPH"_s);
    p.FieldByName(u"CelkemDPH"_s)
        ->SetAsFloat(gross ? VatFromGrossRounded(up, GetFirmaDPHSlovensko(), false, rate, amount, order)
                           : VatFromBaseRounded(up, GetFirmaDPHSlovensko(), false, rate, amount, order));
}

// Derives the stored amounts from price, quantity and rate. It runs before the checks and again in
// the unit, and since it starts from the entered values each time, the second run gives the same
// result.
void TdmSSklad::CompleteObjPItem()
{
    TFTable& p = taObjP;
    const TFTable& h = taObjH;
    if (IsObjForeign()) {
        double result = 0.0;
        QString error;
        m_ledger.ConvertCurrencyAmount(OText(h, u"Mena"_s), OFloat(h, u"KurzMn"_s), OFloat(h, u"Kurz"_s),
                                       OFloat(p, u"JednCenaC"_s), result, error);
        p.FieldByName(u"JednCena"_s)->SetAsFloat(result);
    } else {
        // In a home-currency order a currency price would be a leftover, so it is removed.
        p.FieldByName(u"JednCenaC"_s)->Clear();
    }
    TField* sazba = p.FieldByName(u"SazbaDPH"_s);
    if (h.FieldByName(u"Datum"_s)->IsNull())
        p.FieldByName(u"TypSazby"_s)->Clear();
    else if (!sazba->IsNull()) {
        // Null header rates are skipped first, because they would read as 0 and an item at 0 %
        // would be marked "Z". With both rates null, an item at 0 becomes "0". A rate matching
        // none of the three leaves TypSazby as it was, and CheckObjPErrors reports it.
        if (!h.FieldByName(u"SazbaDPHz"_s)->IsNull() && sazba->AsFloat() == OFloat(h, u"SazbaDPHz"_s))
            p.FieldByName(u"TypSazby"_s)->SetAsString(u"Z"_s);
        else if (!h.FieldByName(u"SazbaDPHs"_s)->IsNull() && sazba->AsFloat() == OFloat(h, u"SazbaDPHs"_s))
            p.FieldByName(u"TypSazby"_s)->SetAsString(u"S"_s);
        else if (sazba->AsFloat() == 0.0)
            p.FieldByName(u"TypSazby"_s)->SetAsString(u"0"_s);
    }
    const bool gross = OBool(h, u"CenySDPH"_s);
    const bool up = OBool(h, u"ZaokrDPHUp"_s);
    const int order = h.FieldByName(u"DPHZaokMist"_s)->AsInteger();
    const double rate = sazba->AsFloat();
    const auto vat = [&](double amount) {
        return gross ? VatFromGrossRounded(up, GetFirmaDPHSlovensko(), false, rate, amount, order)
                     : VatFromBaseRounded(up, GetFirmaDPHSlovensko(), false, rate, amount, order);
    };
    const double celkem = data::InvoiceLineTotal(OFloat(p, u"JednCena"_s), OFloat(p, u"Mnozstvi"_s));
    p.FieldByName(u"CelkemDPH"_s)->SetAsFloat(vat(celkem));
    if (IsObjForeign())
        p.FieldByName(u"CelkemDPHC"_s)
            ->SetAsFloat(vat(data::InvoiceLineTotal(OFloat(p, u"JednCenaC"_s), OFloat(p, u"Mnozstvi"_s))));
    // The base is what remains after the VAT: with prices including VAT, 121 less 21 gives 100;
    // otherwise the line total is the base already.
    p.FieldByName(u"ZakladDPH"_s)->SetAsFloat(gross ? celkem - vat(celkem) : celkem);
    if (p.FieldByName(u"Stornovano"_s)->IsNull())
        p.FieldByName(u"Stornovano"_s)->SetAsBoolean(false);
    // Touches a null only. ObjPNewRecord starts the flag at false and ObjPItemChange sets it from
    // the price list, so those choices are kept.
    if (p.FieldByName(u"Rezervovat"_s)->IsNull())
        p.FieldByName(u"Rezervovat"_s)->SetAsBoolean(true);
}

void TdmSSklad::ObjPAskBeforePost()
{
    if (ObjItemsRecountRunning)
        return;
    if (WarnUnsavedSklRegisters())
        dataset::Abort();
    if (!(OFloat(taObjP, u"ZaklJednVJedn"_s) > 0.0))
        return;  // refused in the unit
    CompleteObjPItem();
    if (IsObjInPeriod()) {
        data::TCheckList errors, warnings;
        RunObjPChecks(errors, warnings, nullptr);
        if (data::ShowDiscrepancies(kObjCaption, errors, warnings))
            dataset::Abort();
    }
}

// Completes the item and brings its reservation in line, in the item's own unit. A failure refuses
// the save, so the item and its reservation are stored together or not at all.
void TdmSSklad::ObjPBeforePost()
{
    TFTable& p = taObjP;
    const TFTable& h = taObjH;
    if (ObjItemsRecountRunning)
        return;
    if (!(OFloat(p, u"ZaklJednVJedn"_s) > 0.0))
        RefuseInUnit(kRefusalZaklJednVJedn, ObjZaklJednVJednError());
    CompleteObjPItem();
    if (!IsObjInPeriod())
        return;
    // When the header does not reserve, or is in state "V", the items hold no reservations
    // whatever their own flags say. ReserveOrderItems is called from the header's save when that
    // changes.
    if (!OBool(h, u"Rezervovat"_s) || OText(h, u"Stav"_s) == u"V"_s)
        return;
    const bool inserting = p.State() == TDataSetState::dsInsert;
    const bool rezervovat = OBool(p, u"Rezervovat"_s);
    // A new item is compared with an item that reserves nothing and is in state "N", because the
    // snapshot of its defaults is not a stored state.
    const bool oldRezervovat = !inserting && ObjOldOf(m_objPOld, p, u"Rezervovat"_s).toBool();
    const QString stav = OText(p, u"Stav"_s);
    const QString oldStav = inserting ? u"N"_s : ObjOldOf(m_objPOld, p, u"Stav"_s).toString();
    const int klic = p.FieldByName(u"KlicSklad"_s)->AsInteger();
    const auto reserve = [&] {
        QString error, warning;
        if (!ReserveDocumentItem(OText(h, u"Agenda"_s), error, warning))
            RefuseInUnit(kRefusalReservationsNotMoved, error);
        if (!warning.isEmpty())
            TellAfterCommit(SharedDb(), [warning] { MsgBoxWarning(kObjItemsCaption, warning); });
    };
    // Examples: flag on to off in state "N" deletes; flag on with N to V deletes; flag on with V
    // to N reserves. An unchanged reserving item also goes to the last branch, so a new quantity
    // reaches its row. An item without PolozkaSkladu is plain text and reserves nothing.
    if (oldRezervovat && !rezervovat && stav != u"V"_s)
        DeleteObjRezervace(kObjItemCaption, klic, false);
    else if (rezervovat && oldStav != u"V"_s && stav == u"V"_s)
        DeleteObjRezervace(kObjItemCaption, klic, false);
    else if (rezervovat && stav != u"V"_s && !OText(p, u"PolozkaSkladu"_s).isEmpty())
        reserve();
    if (taCenik.Active() && taCenik.State() == TDataSetState::dsBrowse)
        if (dataset::TSaveUnit* unit = dataset::TSaveUnit::Current())
            unit->AfterCommit([this] {
                // The state is tested again because the price list may have gone into edit between
                // the save and the commit. Refreshing after the commit shows the amounts as
                // stored.
                if (taCenik.State() == TDataSetState::dsBrowse)
                    taCenik.Refresh();
            });
}

void TdmSSklad::ObjPAfterPostInUnit()
{
    TFTable& p = taObjP;
    if (ObjItemsRecountRunning)
        return;
    bool changed = p.State() == TDataSetState::dsInsert;
    for (const QString& name : {u"Mnozstvi"_s, u"JednCena"_s, u"ZaklJednVJedn"_s, u"SazbaDPH"_s}) {
        const QVariant old = ObjOldOf(m_objPOld, p, name);
        const TField* f = p.FieldByName(name);
        // Null and zero differ here: a price going from null to 0 counts as a change, null to null
        // does not. An edit of the text alone leaves the totals untouched.
        if (old.isNull() != f->IsNull() || (!f->IsNull() && old.toDouble() != f->AsFloat()))
            changed = true;
    }
    if (changed)
        ApplyObjTotals(OText(p, u"DoklSRada"_s), OText(p, u"DoklSCislo"_s), true);
}

void TdmSSklad::ObjPBeforeDelete()
{
    TFTable& p = taObjP;
    const TFTable& h = taObjH;
    if (!IsObjInPeriod())
        RefuseInUnit(kRefusalOutOfPeriod, u"Záznam nelze smazat, protože doklad není ve zpracovávaném období."_s);
    // The same conditions under which ObjPBeforePost makes a reservation, applied to header and
    // item. It happens before the delete, while the item can still be read for its key.
    if (OBool(h, u"Rezervovat"_s) && OText(h, u"Stav"_s) != u"V"_s && OBool(p, u"Rezervovat"_s) &&
        OText(p, u"Stav"_s) != u"V"_s)
        DeleteObjRezervace(kObjItemCaption, p.FieldByName(u"KlicSklad"_s)->AsInteger(), false);
    if (p.State() == TDataSetState::dsBrowse)
        m_objPOld = RecordToVarArray(&p);
    // Kept for the step after the delete, where the totals of this order are recomputed and the
    // current record may be another one.
    m_objPKeyRada = OText(p, u"DoklSRada"_s);
    m_objPKeyCislo = OText(p, u"DoklSCislo"_s);
}

void TdmSSklad::ObjPItemChange()
{
    TFTable& p = taObjP;
    const TFTable& h = taObjH;
    if (!m_ledger.IsFirmaOpen())
        return;
    const QString sklad = OText(p, u"Sklad"_s), polozka = OText(p, u"PolozkaSkladu"_s);
    TSRecord item;
    // An item unknown to the price list changes nothing, so a typed text and price survive.
    if (!GetCenikNakupInfo(sklad, polozka, item))
        return;
    p.FieldByName(u"Text"_s)->SetValue(item.Text(u"Nazev"_s));
    const double factor = OFloat(p, u"ZaklJednVJedn"_s);
    // The purchase rate is the starting value. A sale replaces it with the sale rate, but only if
    // the sale data are found.
    double rate = item.Float(u"ESazbaDPHn"_s);
    if (OText(h, u"TypDokladu"_s) == u"V"_s) {
        p.FieldByName(u"ObjCislo"_s)->SetValue(item.Text(u"ObjednCislo"_s));
        p.FieldByName(u"JednCena"_s)->SetAsFloat(item.Float(u"NakupniCena"_s));
    } else {
        p.FieldByName(u"ObjCislo"_s)->Clear();
        TSRecord sale;
        if (GetCenikProdejInfo(sklad, polozka, sale)) {
            rate = sale.Float(u"ESazbaDPHp"_s);
            const QString mark = GetSklParOznDealerCeny();
            const QString typ = OText(h, u"TypCeny"_s).left(2);
            double price = sale.Float(u"ProdejniCena"_s);
            bool dealer = false;
            // TypCeny is compared as mark plus digit: with the mark "D", "D2" picks CenaD2 and
            // "D5" picks nothing. Without a match the plain ProdejniCena stands.
            for (int level = 1; level <= 4; ++level)
                if (typ == mark + QString::number(level)) {
                    price = sale.Float(u"CenaD"_s + QString::number(level));
                    dealer = true;
                }
            if (!dealer && typ == u"MC"_s)
                price = sale.Float(u"MC"_s) != 0.0
                            ? sale.Float(u"MC"_s)
                            : data::RoundPriceWithVat(sale.Int(u"PocetMistMC"_s), !GetSklParCenyBezDPH(),
                                                      sale.Bool(u"ZaokrNahoruMC"_s), sale.Float(u"ProdejniCena"_s),
                                                      sale.Float(u"ESazbaDPHp"_s));
            // The list price is per base unit, so 5 with a factor of 12 gives 60. Writing Jednotka
            // below fires ObjPUnitChange, which divides by this same factor before applying the
            // new one; the price must therefore be set with the factor and before the unit.
            p.FieldByName(u"JednCena"_s)->SetAsFloat(factor * price);
        }
    }
    p.FieldByName(u"Jednotka"_s)->SetValue(item.Text(u"Jednotka"_s));
    if (h.FieldByName(u"Datum"_s)->IsNull())
        p.FieldByName(u"SazbaDPH"_s)->Clear();
    else
        p.FieldByName(u"SazbaDPH"_s)->SetAsFloat(rate);
    // An item that makes no stock movement, such as a service, has nothing to reserve.
    p.FieldByName(u"Rezervovat"_s)->SetAsBoolean(item.Bool(u"GenerovatPohyb"_s));
}

void TdmSSklad::ObjPUnitChange()
{
    TFTable& p = taObjP;
    TSRecord units;
    GetCenikJednotky(OText(p, u"Sklad"_s), OText(p, u"PolozkaSkladu"_s), units);
    const QString jednotka = OText(p, u"Jednotka"_s);
    // A unit matching neither alternative counts as the base unit, with factor 1. The tests for a
    // positive quantity also stop an empty unit from matching an unused alternative and giving a
    // factor of 0.
    double factor = 1.0;
    if (jednotka == units.Text(u"Jednotka1"_s) && units.Float(u"MnozstviJ1"_s) > 0)
        factor = units.Float(u"MnozstviJ1"_s);
    else if (jednotka == units.Text(u"Jednotka2"_s) && units.Float(u"MnozstviJ2"_s) > 0)
        factor = units.Float(u"MnozstviJ2"_s);
    // The price per base unit is the price over any positive old factor,
    // so that a unit of a fraction of the base unit and back gives the
    // price it started from.
    const double oldFactor = OFloat(p, u"ZaklJednVJedn"_s);
    // A price of 60 at factor 12 is 5 per base unit; changing to a unit of 6 gives 30. A missing
    // or zero old factor takes the price as it is, which avoids a division by zero.
    const double price = oldFactor > 0 ? OFloat(p, u"JednCena"_s) / oldFactor : OFloat(p, u"JednCena"_s);
    // Both writes recompute the VAT. The first does so with the old price; the second has both new
    // values, and its result remains.
    p.FieldByName(u"ZaklJednVJedn"_s)->SetAsFloat(factor);
    p.FieldByName(u"JednCena"_s)->SetAsFloat(price * factor);
}

// --- checks ------------------------------------------------------------------------------------------

bool TdmSSklad::CheckObjHErrors(data::TCheckList& errors, TField* field)
{
    TFTable& h = taObjH;
    db::Database& database = SharedDb();
    int count = 0;
    // A null field means a check of the whole record; otherwise only the named field is tested, so
    // leaving one editor does not report the others.
    const auto asks = [&](const QString& name) {
        return !field || field->FieldName().compare(name, Qt::CaseInsensitive) == 0;
    };
    // Missing values are reported for the complete record only. While single fields are being
    // left, the rest may well be empty still.
    if (!field) {
        ledger::CheckRequiredField(h.FieldByName(u"DokladS"_s), errors, count, true);
        ledger::CheckRequiredField(h.FieldByName(u"Datum"_s), errors, count, true);
    }
    // The check needs the list of series from the window. Without one, duplicates are still caught
    // when the number is taken in ObjHBeforePost.
    if (asks(u"DokladS"_s) && !OText(h, u"DokladS"_s).isEmpty() && g_objWindow)
        count += m_ledger.ValidateDocumentNumber(errors, h.FieldByName(u"DokladS"_s), u"O"_s, !h.MasterSource(),
                                                 g_objWindow->SeriesTable());
    const QString mena = OText(h, u"Mena"_s);
    if (asks(u"Mena"_s) && !mena.isEmpty() && !ObjRowExists(database, u"LMENY.DB"_s, {u"Mena"_s}, {mena})) {
        errors.Add(u"Měna %1 není v seznamu měn. Opravte měnu nebo ji doplňte do seznamu měn."_s.arg(mena),
                   h.FieldByName(u"Mena"_s));
        ++count;
    }
    if (asks(u"VarSym"_s) && !IsAllDigits(OText(h, u"VarSym"_s))) {
        errors.Add(u"Chybný nenumerický znak. Zadejte pouze číslice (0..9)."_s, h.FieldByName(u"VarSym"_s));
        ++count;
    }
    if (asks(u"Stav"_s) && !IsValidObjStav(OText(h, u"Stav"_s))) {
        errors.Add(u"Stav objednávky může být pouze %1, %2, %3. Změňte stav objednávky."_s.arg(u"V"_s, u"N"_s, u"C"_s),
                   h.FieldByName(u"Stav"_s));
        ++count;
    }
    return count > 0;
}

namespace {

// Shared by header and item. The field has the same name in the document and in its register, so
// one name serves for both. An empty centre is allowed; an unknown one is a warning and not an
// error. The result is the number of warnings added.
int CheckObjCentres(TdmSSklad& module, db::Database& database, TDataSet& ds, TField* field, data::TCheckList& warnings)
{
    ledger::TdmL& l = module.Ledger();
    const struct {
        QString field, table, text;
    } checks[] = {
        {u"Stredisko"_s, l.taStred.TableName(),
         u"Středisko %1 není v seznamu středisek. Opravte středisko nebo jej doplňte do seznamu."_s},
        {u"Vykon"_s, l.taVykony.TableName(),
         u"Výkon %1 není v seznamu výkonů. Opravte výkon nebo jej doplňte do seznamu."_s},
        {u"Zakazka"_s, l.taZakazky.TableName(),
         u"Zakázka %1 není v seznamu zakázek. Opravte zakázku nebo ji doplňte do seznamu."_s},
    };
    int count = 0;
    for (const auto& c : checks) {
        if (field && field->FieldName().compare(c.field, Qt::CaseInsensitive) != 0)
            continue;
        const QString value = ds.FieldByName(c.field)->AsString();
        if (!value.isEmpty() && !ObjRowExists(database, c.table, {c.field}, {value})) {
            warnings.Add(c.text.arg(value), ds.FieldByName(c.field));
            ++count;
        }
    }
    return count;
}

}  // namespace

bool TdmSSklad::CheckObjHWarnings(data::TCheckList& warnings, TField* field)
{
    return CheckObjCentres(*this, SharedDb(), taObjH, field, warnings) > 0;
}

// True means something was found. Warnings are looked for only when there are no errors, so the
// user may see them for the first time after the errors are corrected. With ObjHeaderRules off
// nothing is checked.
bool TdmSSklad::CheckObjH(data::TCheckList& errors, data::TCheckList& warnings, TField* field)
{
    if (!ObjHeaderRules)
        return false;
    if (CheckObjHErrors(errors, field))
        return true;
    return CheckObjHWarnings(warnings, field);
}

// Empties the lists first, so findings of an earlier run are not shown again; CheckObjH itself
// only adds to them.
bool TdmSSklad::RunObjHChecks(data::TCheckList& errors, data::TCheckList& warnings, TField* field)
{
    errors.Clear();
    warnings.Clear();
    return CheckObjH(errors, warnings, field);
}

bool TdmSSklad::CheckObjPErrors(data::TCheckList& errors, TField* field)
{
    TFTable& p = taObjP;
    const TFTable& h = taObjH;
    db::Database& database = SharedDb();
    int count = 0;
    const auto asks = [&](const QString& name) {
        return !field || field->FieldName().compare(name, Qt::CaseInsensitive) == 0;
    };
    const QString sklad = OText(p, u"Sklad"_s);
    const QString polozka = OText(p, u"PolozkaSkladu"_s);
    // The item is looked up together with its Sklad, so one that exists only in another warehouse
    // is an error here too.
    if (asks(u"PolozkaSkladu"_s) && !polozka.isEmpty() &&
        !ObjRowExists(database, taCenik.TableName(), {u"Sklad"_s, u"PolozkaSkladu"_s}, {sklad, polozka})) {
        errors.Add(
            u"Položka není v ceníku nebo neexistuje sklad . Opravte položku, sklad nebo zadejte položku do "
            u"ceníku."_s,
            p.FieldByName(u"PolozkaSkladu"_s));
        ++count;
    }
    const QString kod = OText(p, u"CarovyKod"_s);
    if (asks(u"CarovyKod"_s) && !kod.isEmpty() &&
        !ObjRowExists(database, taCenik.TableName(), {u"Sklad"_s, u"CarovyKod"_s}, {sklad, kod})) {
        errors.Add(
            u"Čárový kód není v ceníku nebo neexistuje sklad. Opravte čárový kód, sklad nebo zadejte čárový kód "
            u"do ceníku."_s,
            p.FieldByName(u"CarovyKod"_s));
        ++count;
    }
    const TField* sazba = p.FieldByName(u"SazbaDPH"_s);
    if (asks(u"SazbaDPH"_s) && !h.FieldByName(u"Datum"_s)->IsNull() && !sazba->IsNull()) {
        const double z = OFloat(h, u"SazbaDPHz"_s), s = OFloat(h, u"SazbaDPHs"_s), rate = sazba->AsFloat();
        // The allowed rates are the header's two and 0. Where the header has none, they read as 0
        // and only a zero rate passes. A null rate is accepted, and so is any rate while the order
        // has no date.
        if (rate != z && rate != s && rate != 0.0) {
            // The rates are printed without decimals, so 21 appears as "21" and 0 as " 0".
            errors.Add(QString::asprintf("Zkratka sazby DPH není v parametrech pro DPH v nastavení firmy. Pro zadané "
                                         "datum máte nastavené zkratky %2.0f, %2.0f, %2.0f nebo prázdná",
                                         z, s, 0.0),
                       p.FieldByName(u"SazbaDPH"_s));
            ++count;
        }
    }
    // The state is checked whatever field was asked for.
    if (!IsValidObjStav(OText(p, u"Stav"_s))) {
        errors.Add(u"Stav objednávky může být pouze %1, %2, %3. Změňte stav objednávky."_s.arg(u"V"_s, u"N"_s, u"C"_s),
                   p.FieldByName(u"Stav"_s));
        ++count;
    }
    return count > 0;
}

bool TdmSSklad::CheckObjPWarnings(data::TCheckList& warnings, TField* field)
{
    return CheckObjCentres(*this, SharedDb(), taObjP, field, warnings) > 0;
}

// Works like CheckObjH, with its own switch ObjItemRules: errors first, warnings only if there are
// none.
bool TdmSSklad::CheckObjP(data::TCheckList& errors, data::TCheckList& warnings, TField* field)
{
    if (!ObjItemRules)
        return false;
    if (CheckObjPErrors(errors, field))
        return true;
    return CheckObjPWarnings(warnings, field);
}

bool TdmSSklad::RunObjPChecks(data::TCheckList& errors, data::TCheckList& warnings, TField* field)
{
    errors.Clear();
    warnings.Clear();
    return CheckObjP(errors, warnings, field);
}

}  // namespace pelorn::warehouse
