/*
 * Ties a warehouse document's header and lines to the stock movements they cause. The rules are
 * hooked to dataset events in phases: the AskBefore methods question the user ahead of a save's
 * unit of work, the Before and After steps check and write related tables inside it, and view
 * refreshes and some messages wait for the commit. A saved line writes its movements and then the
 * header's totals; a saved header carries its number, cancellation, partner and date down to lines
 * and movements. Snapshots taken when an edit begins let the later steps tell what changed.
 */
#include "warehouse/data/DataModSSklad.h"

#include "data/DMasterTotals.h"
#include "data/DRules.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QGRegisters.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRecordValues.h"
#include "foundation/FStrUtils.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/QaLUtils.h"
#include "platform/dataset/ErrorBoundary.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/SaveUnit.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/db/TransactionSerial.h"
#include "warehouse/data/QCenikItemLocks.h"
#include "warehouse/data/QSklOperMovements.h"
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

const QString kCaption = u"Skladové operace"_s;
const QString kCenikEditing =
    u"V ceníku je rozpracovaný a neuložený záznam. Uložte záznam v ceníku a funkci opakujte."_s;
const QString kPostedQuestion =
    u"Položka je již zaúčtována.\r\nProvedené změny nebudou přeneseny do účetnictví\r\nChcete "
    u"pokračovat v započaté operaci."_s;
// These names serve twice: as header fields to read and as columns of the movements table to
// update. A name added here must exist in both.
const QStringList kPartnerFields = {u"Firma"_s,      u"FirmaNazev"_s, u"FirmaOddeleni"_s, u"FirmaJmeno"_s,
                                    u"FirmaUlice"_s, u"FirmaPSC"_s,   u"FirmaMisto"_s,    u"FirmaStat"_s,
                                    u"FirmaICO"_s,   u"FirmaDIC"_s};

// Null until SetSklOperWindowRequests supplies a receiver, so the focus requests below test it
// first and are skipped without a window.
TSklOperWindowRequests* g_requests = nullptr;  // not owned
// Called in a line's post after the stock has been tested under the lock and before the movements
// are written.
std::function<void()> g_linePostHook;

QString FText(const TDataSet& ds, const QString& name) { return ds.FieldByName(name)->AsString(); }
double FFloat(const TDataSet& ds, const QString& name) { return ds.FieldByName(name)->AsFloat(); }
bool FBool(const TDataSet& ds, const QString& name) { return ds.FieldByName(name)->AsBoolean(); }
bool Editing(const TDataSet& ds)
{
    return ds.State() == TDataSetState::dsEdit || ds.State() == TDataSetState::dsInsert;
}
// The value a field had when the record's edit began (by field index).
QVariant OldOf(const QVariantList& old, const TDataSet& ds, const QString& name)
{
    // A snapshot shorter than the field list gives an invalid QVariant, which converts to false, 0
    // or an empty string. Comparisons against a record with no snapshot therefore treat the old
    // value as blank.
    const int index = ds.FieldByName(name)->Index();
    return index < old.size() ? old.at(index) : QVariant();
}

// For handlers that run outside a save's unit. Abort leaves by exception, so a caller needs no
// return after it; inside a unit RefuseInUnit takes this place.
void Refuse(const QString& caption, const QString& text)
{
    MsgBoxError(caption, text);
    dataset::Abort();
}

}  // namespace

// Returns the former receiver so that a caller can put it back. The pointer is kept as given, so
// the object must outlive its registration or be replaced before it goes.
TSklOperWindowRequests* SetSklOperWindowRequests(TSklOperWindowRequests* requests)
{
    TSklOperWindowRequests* previous = g_requests;
    g_requests = requests;
    return previous;
}

// The hook is one for the whole program, not one per module instance, and an empty function
// switches it off.
void TdmSSklad::SetSklOperLinePostHook(std::function<void()> hook) { g_linePostHook = std::move(hook); }

void TSBeforeUnitTable::InternalBeginSave(dataset::TSaveUnit& unit)
{
    // Runs ahead of the base class call because that call begins the save's unit. If the callback
    // throws, the base call is not reached and the save ends with no unit begun.
    if (BeforeUnit)
        BeforeUnit();
    TFTable::InternalBeginSave(unit);
}

// --- installation --------------------------------------------------------------------------------------

void TdmSSklad::InstallSklOperRules()
{
    TFTable& h = taSklOperH;
    data::Rules(h).On(data::TRecordEvent::NewRecord, [this](TDataSet&) { SklOperHNewRecord(); });
    data::Rules(h).On(data::TRecordEvent::BeforeInsert, [this](TDataSet&) {
        // Register edits left unsaved elsewhere stop the insert before a blank record appears.
        if (m_ledger.WarnUnsavedRegisters() || WarnUnsavedSklRegisters())
            dataset::Abort();
        // An unset master link means no series is selected in the window. The test counts only
        // while that window exists, so code that inserts headers without it passes and gets its
        // series in SklOperHNewRecord.
        if (taSklOperH.MasterFields().isEmpty() && SkladWindowExists(u"TfmSklOper"_s))
            Refuse(kCaption,
                   u"Nový záznam nelze pořídit bez výběru dokladové řady. Vyberte nejprve řadu dokladů v "
                   u"obsahu. Přejděte do Obsahu klávesou Alt+B, vyberte řadu, stiskněte Enter a můžete "
                   u"pořídit nový záznam."_s);
    });
    data::Rules(h).On(data::TRecordEvent::BeforeEdit, [this](TDataSet&) { SklOperHBeforeEdit(); });
    // The save's phases: Before may talk to the user, InUnit steps share one transaction with the
    // record's own write, and AfterCommit sees stored data. Work that must roll back with the
    // header belongs in the InUnit steps.
    data::Rules(h)
        .Before(data::TSaveOp::Post, [this](TDataSet&) { SklOperHAskBeforePost(); })
        .InUnit(data::TUnitStep::BeforePost, [this](TDataSet&) { SklOperHBeforePost(); })
        .InUnit(data::TUnitStep::AfterPost, [this](TDataSet&) { SklOperHAfterPostInUnit(); })
        .AfterCommit(data::TSaveOp::Post,
                     [this](TDataSet& ds) {
                         // The number just stored becomes the baseline for the next change. This
                         // waits for the commit, since after a rollback the lines still carry the
                         // former number.
                         m_linesRada = m_editRada = FText(ds, u"DoklSRada"_s);
                         m_linesCislo = m_editCislo = FText(ds, u"DoklSCislo"_s);
                         m_sklOperHOld = RecordToVarArray(&ds);
                     })
        .Before(data::TSaveOp::Delete, [this](TDataSet&) { SklOperHAskBeforeDelete(); })
        .InUnit(data::TUnitStep::BeforeDelete, [this](TDataSet&) { SklOperHBeforeDelete(); });
    data::Rules(h).On(data::TRecordEvent::AfterCancel, [this](TDataSet&) {
        // The lines and movements were never moved while the header was
        // edited: they still carry the stored designation.
        m_linesRada = m_editRada;
        m_linesCislo = m_editCislo;
    });
    // A number another station stored first: the question, and the next
    // number on Yes; no engine message follows.
    data::Rules(h).OnWriteError(data::TSaveOp::Post, [](TDataSet& d, const std::exception& e,
                                                        dataset::TDataAction& action) {
        // Errors other than a key violation return with the action untouched and go to the default
        // handling.
        const auto* engine = dynamic_cast<const db::EngineError*>(&e);
        if (!engine || !engine->isKeyViolation())
            return;
        // On Yes the full designation is assigned, not the number alone, so that the DokladS
        // handler splits it into series and number again. The failed post is aborted with either
        // answer, and the user has to save again.
        if (MsgBoxError(QString(), u"Záznam nelze uložit, číslo dokladu je již použité. Zvýšit číslo dokladu?"_s,
                        MB_YESNO) == IDYES)
            d.FieldByName(u"DokladS"_s)->SetAsString(FText(d, u"DoklSRada"_s) + IncAlphaNum(FText(d, u"DoklSCislo"_s)));
        action = dataset::TDataAction::daAbort;
    });
    data::Rules(h).On(data::TRecordEvent::AfterOpen, [this](TDataSet& ds) {
        ds.FieldByName(u"DokladS"_s)->OnChange = [this](TField& f) { SklOperHDokladSChange(f); };
        // N forces a receipt and R an issue. Other document types leave Prijem as it stands;
        // SklOperHNewRecord and the lines set it for those.
        ds.FieldByName(u"TypDokladu"_s)->OnChange = [](TField& f) {
            if (f.AsString() == u"N"_s)
                f.DataSet()->FieldByName(u"Prijem"_s)->SetAsBoolean(true);
            else if (f.AsString() == u"R"_s)
                f.DataSet()->FieldByName(u"Prijem"_s)->SetAsBoolean(false);
        };
        ds.FieldByName(u"Firma"_s)->OnChange = [this](TField& f) {
            if (f.AsString().isEmpty())
                return;  // the header keeps its partner; its movements lose it at the post
            TDataSet& hd = *f.DataSet();
            // The partner's data is copied into the header, so the document holds its own version
            // of the address beside the code.
            const TSPartner p = ReadPartnerFromAdresy(f.AsString());
            const std::pair<const char*, QString> values[] = {
                {"FirmaNazev", p.Nazev}, {"FirmaOddeleni", p.Oddeleni}, {"FirmaJmeno", p.CeleJmeno},
                {"FirmaUlice", p.Ulice}, {"FirmaPSC", p.PSC},           {"FirmaMisto", p.Misto},
                {"FirmaStat", p.Stat},   {"FirmaICO", p.ICO},           {"FirmaDIC", p.DIC},
                {"TypCeny", p.TypCeny}};
            // The order of the list matters: setting FirmaPSC fires the handler below, which looks
            // up a town for the postcode, and FirmaMisto comes later so that the partner's own
            // town replaces it. FindField skips names the header lacks.
            for (const auto& [name, value] : values)
                if (TField* field = hd.FindField(QString::fromLatin1(name)))
                    field->SetValue(value);
        };
        ds.FieldByName(u"FirmaPSC"_s)->OnChange = [](TField& f) {
            // An emptied postcode keeps the town, and so does a setup without the general
            // databases, where no lookup is possible.
            if (!f.AsString().isEmpty() && data::GeneralDatabasesSet())
                f.DataSet()->FieldByName(u"FirmaMisto"_s)->SetValue(data::ObecByPSC(f.AsString()));
        };
        ds.FieldByName(u"Sklad"_s)->OnChange = [this](TField& f) {
            f.DataSet()->FieldByName(u"NazevSkladu"_s)->SetValue(GetSkladyNazev(f.AsString()));
        };
        ds.FieldByName(u"KdyUskutUP"_s)->OnChange = [this](TField& f) { SklOperHKdyUskutUPChange(f); };
    });

    TFTable& p = taSklOperP;
    data::Rules(p).On(data::TRecordEvent::BeforeInsert, [this](TDataSet&) { SklOperPBeforeInsert(); });
    data::Rules(p).On(data::TRecordEvent::NewRecord, [this](TDataSet&) { SklOperPNewRecord(); });
    data::Rules(p).On(data::TRecordEvent::BeforeEdit, [this](TDataSet&) { SklOperPBeforeEdit(); });
    // A cancelled edit gives up the item locks taken when the item was chosen or the edit began.
    data::Rules(p).On(data::TRecordEvent::AfterCancel, [this](TDataSet&) { SklOperPReleaseItems(); });
    // Post and delete share SklOperPAfterInUnit, so the header's totals change in the same unit as
    // the line. The locks last until after the commit, which keeps other stations off the item
    // while the result is not yet stored.
    data::Rules(p)
        .Before(data::TSaveOp::Post, [this](TDataSet&) { SklOperPAskBeforePost(); })
        .InUnit(data::TUnitStep::BeforePost, [this](TDataSet&) { SklOperPBeforePost(); })
        .InUnit(data::TUnitStep::AfterPost, [this](TDataSet&) { SklOperPAfterInUnit(); })
        .AfterCommit(data::TSaveOp::Post, [this](TDataSet&) { SklOperPReleaseItems(); })
        .Before(data::TSaveOp::Delete, [this](TDataSet&) { SklOperPAskBeforeDelete(); })
        .InUnit(data::TUnitStep::BeforeDelete, [this](TDataSet&) { SklOperPBeforeDelete(); })
        .InUnit(data::TUnitStep::AfterDelete, [this](TDataSet&) { SklOperPAfterInUnit(); })
        .AfterCommit(data::TSaveOp::Delete, [this](TDataSet&) { SklOperPReleaseItems(); });
    // The items are held before the save's unit begins: on a file database
    // another station's unit holds the whole database, and its holder is
    // named only by the lock it took before.
    taSklOperLines.BeforeUnit = [this] {
        TFTable& line = taSklOperP;
        // Tells whether the stored line moved stock. Unticking Odepisovat on such a line still
        // changes the item, because its movements are taken back.
        const bool moved =
            line.State() == TDataSetState::dsEdit && OldOf(m_sklOperPOld, line, u"Odepisovat"_s).toBool();
        // A null Odepisovat counts as moving, since SklOperPCompleteLine later turns null into
        // true. Example: null needs the lock, false on a new line does not, and false on a line
        // that was true does.
        if (!line.FieldByName(u"Odepisovat"_s)->IsNull() && !FBool(line, u"Odepisovat"_s) && !moved)
            return;
        QString lockError;
        if (!SklOperPLockItems(lockError))
            dataset::TRefusal(dataset::kRefusalRecordLocked, lockError).Raise();
    };
    data::Rules(p).On(data::TRecordEvent::AfterOpen, [this](TDataSet& ds) {
        // The line is filled from the item first and the lock is tried second. A lock that fails
        // here is just reported and the choice stays; the save tries again and refuses if the item
        // is still held.
        ds.FieldByName(u"PolozkaSkladu"_s)->OnChange = [this](TField&) {
            SklOperPItemChange();
            // The item is held from its choice on: another station issuing
            // it meanwhile is told who holds it.
            QString error;
            if (!SklOperPLockItems(error))
                MsgBoxError(kCaption, error);
        };
        ds.FieldByName(u"CarovyKod"_s)->OnChange = [this](TField& f) {
            // Clearing the barcode leaves the chosen item alone.
            if (f.IsNull())
                return;
            TDataSet& line = *f.DataSet();
            SqlBuilder q;
            q.raw(u"select "_s).ident(u"PolozkaSkladu"_s).raw(u" from "_s);
            q.ident(SharedDb().requireTable(taCenik.TableName()));
            // A barcode is looked up within the line's own warehouse, so Sklad has to be filled in
            // before the code is entered. Assigning the found item then runs the PolozkaSkladu
            // handler, which fills in the rest of the line.
            q.where(SqlBuilder::equals({u"Sklad"_s, u"CarovyKod"_s}, {FText(line, u"Sklad"_s), f.AsString()}));
            line.FieldByName(u"PolozkaSkladu"_s)->SetValue(SharedDb().scalar(q).toString());
        };
        ds.FieldByName(u"TypPolozky"_s)->OnChange = [this](TField& f) {
            TDataSet& line = *f.DataSet();
            // Inventory lines keep their movement type whatever the item type is.
            if (FBool(line, u"Inventura"_s))
                return;
            QString typ;
            // The movement type follows from the header's direction, the item type and whether the
            // document is a transfer (S). Setting Pohyb then fires the next handler, which takes
            // the flags and accounts from that type.
            SklParTypPohybu(FBool(taSklOperH, u"Prijem"_s), f.AsString(), FText(taSklOperH, u"TypDokladu"_s) == u"S"_s,
                            false, typ);
            line.FieldByName(u"Pohyb"_s)->SetValue(typ);
        };
        ds.FieldByName(u"Pohyb"_s)->OnChange = [this](TField& f) {
            if (!m_ledger.IsFirmaOpen())
                return;
            TDataSet& line = *f.DataSet();
            TSRecord info;
            // An unknown movement type leaves flags, name and accounts of the line unchanged.
            if (!GetTypPohybuInfo(f.AsString(), info))
                return;
            line.FieldByName(u"Prijem"_s)->SetAsBoolean(info.Bool(u"Prijem"_s));
            line.FieldByName(u"PocStav"_s)->SetAsBoolean(info.Bool(u"PocStav"_s));
            line.FieldByName(u"NazevPohybu"_s)->SetValue(info.Text(u"Nazev"_s));
            line.FieldByName(u"Prevod"_s)->SetAsBoolean(info.Bool(u"Prevod"_s));
            QString md, dal;
            // The movement type's account takes the side opposite the item's. Example: type
            // account 501 on a receipt goes to UcetDal while UcetMD is read back from the line; on
            // an issue the two swap, and an inventory line gets 501 on both. Without this method
            // both accounts are written empty.
            if (SklOperMethodA()) {
                const QString ucet = info.Text(u"Ucet"_s);
                if (FBool(line, u"Inventura"_s))
                    md = dal = ucet;
                else if (info.Bool(u"Prijem"_s))
                    dal = ucet;
                else
                    md = ucet;
                if (!FBool(line, u"Inventura"_s)) {
                    // The item's account stays on the other side.
                    if (info.Bool(u"Prijem"_s))
                        md = FText(line, u"UcetMD"_s);
                    else
                        dal = FText(line, u"UcetDal"_s);
                }
            }
            line.FieldByName(u"UcetMD"_s)->SetValue(md);
            line.FieldByName(u"UcetDal"_s)->SetValue(dal);
        };
        ds.FieldByName(u"Jednotka"_s)->OnChange = [this](TField&) { SklOperPUnitChange(); };
        ds.FieldByName(u"Mnozstvi"_s)->OnChange = [this](TField&) { SklOperPQuantityChange(); };
    });
}

// Both conditions are read anew at each call, so a changed setting takes effect at once. The
// accounts, the questions about posted documents and the posting state in the totals all depend on
// this answer.
bool TdmSSklad::SklOperMethodA()
{
    QString metoda;
    GetSklParMetodaSkladu(metoda);
    return IsPU() && metoda == u"A"_s;
}

void TdmSSklad::AttachPeriodAnswers()
{
    taSklOperH.OnIsInDTInterval = [this](TFTable& t, bool& isIn) {
        // Leaves isIn at the value the caller passed in, so that opening stock is not judged by
        // the document's date.
        if (OpeningStockMode)
            return;
        const TField* datum = t.FindField(u"KdyUskutUP"_s);
        // A table without the date field counts as inside the period.
        isIn = !datum || m_ledger.IsDateFieldInZpracovavaneObdobi(datum);
    };
    taObjP.OnIsInDTInterval = [this](TFTable&, bool& isIn) { isIn = IsObjInPeriod(); };
}

// The header's date answers for its lines as well: the line handlers ask here and do not test a
// date of their own.
bool TdmSSklad::IsSklOperInPeriod() { return taSklOperH.IsInDTInterval(); }

// --- header ------------------------------------------------------------------------------------------

void TdmSSklad::SklOperHNewRecord()
{
    TFTable& h = taSklOperH;
    // With no company open the new record stays without defaults.
    if (!m_ledger.IsFirmaOpen())
        return;
    // The series: the one the window's list of series shows, else the
    // user's choice.
    QString rada;
    // The dialog is a fallback for headers with no master list to read the series from. An empty
    // choice is accepted: the record then gets no number and, with that, no document type from the
    // series.
    if (dataset::TDataSource* master = h.MasterSource();
        master && master->DataSet() && master->DataSet()->FindField(u"Rada"_s))
        rada = master->DataSet()->FieldByName(u"Rada"_s)->AsString();
    else
        m_ledger.SelectDoklRada(kCaption, u"SO"_s, rada);
    // Left over from another document, these would pass for this one's former number. An empty
    // m_linesRada also tells SklOperHAfterPostInUnit that there are no lines to renumber.
    m_editRada.clear();
    m_editCislo.clear();
    m_linesRada.clear();
    m_linesCislo.clear();
    // Assigning DokladS runs SklOperHDokladSChange, which splits the number and loads TypDokladu
    // and Agenda from the series. This must come before the type is read further down.
    if (!rada.isEmpty())
        h.FieldByName(u"DokladS"_s)->SetValue(m_ledger.ProposeDocumentNumber(h, rada));
    h.FieldByName(u"PocetPolozek"_s)->SetAsInteger(0);
    h.FieldByName(u"Agenda"_s)->SetAsString(u"SO"_s);
    h.FieldByName(u"Stornovano"_s)->SetAsBoolean(false);
    h.FieldByName(u"Rozpracovano"_s)->SetAsBoolean(false);
    h.FieldByName(u"Uctovano"_s)->SetAsString(u"N"_s);
    // With the type loaded, S marks a transfer and N a receipt; other types start with both flags
    // false.
    const QString typ = FText(h, u"TypDokladu"_s);
    h.FieldByName(u"Prevod"_s)->SetAsBoolean(typ == u"S"_s);
    h.FieldByName(u"Prijem"_s)->SetAsBoolean(typ == u"N"_s);
    // Taken last, so the presets above are part of the baseline and do not look like changes made
    // by the user.
    m_sklOperHOld = RecordToVarArray(&h);
}

// Keeps series, number and document type in step with the typed designation. The handler assigns
// its own field in places, which runs it again; the inner call does the split and the type lookup
// for the corrected value, hence the returns right after.
void TdmSSklad::SklOperHDokladSChange(TField& field)
{
    TFTable& h = taSklOperH;
    TField* rada = h.FieldByName(u"DoklSRada"_s);
    TField* cislo = h.FieldByName(u"DoklSCislo"_s);
    m_ledger.SplitDocumentNumberToFields(&field, kCaption, cislo, rada);
    QString proposal;
    // Only a stored document is questioned about its number. While inserting, any number may be
    // typed, and the post checks it.
    if (h.State() == TDataSetState::dsEdit && (rada->AsString() != m_editRada || cislo->AsString() != m_editCislo)) {
        if (m_ledger.OfferNextFreeDocumentNumberOnChange(rada, cislo, m_editRada, m_editCislo, kCaption, proposal)) {
            // Without a proposal the stored designation comes back; with one the typed series is
            // kept. Example: stored AB0007, typed AB0009, proposal 0010 gives AB0010, and no
            // proposal gives AB0007.
            field.SetValue(proposal.isEmpty() ? m_editRada + m_editCislo : rada->AsString() + proposal);
            if (g_requests)
                g_requests->FocusDesignation();
            return;
        }
        if (MsgBoxWarning(kCaption,
                          u"Změnil(a) jste označení dokladu, což není obvyklý úkon. Uložit změněné označení dokladu?"_s,
                          MB_YESNO) != IDYES) {
            // The restored value equals the edit's starting number, so the inner call passes both
            // questions by.
            field.SetValue(m_editRada + m_editCislo);
            if (g_requests)
                g_requests->FocusDesignation();
            return;
        }
    }
    SqlBuilder q;
    q.raw(u"select "_s).identList({u"TypDokladu"_s, u"Agenda"_s}).raw(u" from "_s);
    q.ident(SharedDb().requireTable(m_ledger.taDoklRady.TableName()));
    q.where(SqlBuilder::equals({u"Rada"_s}, {rada->AsString()}));
    db::Statement st = SharedDb().prepare(q);
    // For an unknown series the type and agenda stay as they were. Setting TypDokladu fires its
    // own handler, which adjusts Prijem for N and R.
    if (st.next()) {
        h.FieldByName(u"TypDokladu"_s)->SetValue(st.text(0));
        h.FieldByName(u"Agenda"_s)->SetValue(st.text(1));
    }
}

void TdmSSklad::SklOperHBeforeEdit()
{
    if (m_ledger.WarnUnsavedRegisters() || WarnUnsavedSklRegisters())
        dataset::Abort();
    // Must be taken before any field changes, because the post compares number, cancellation,
    // partner and date against it.
    m_sklOperHOld = RecordToVarArray(&taSklOperH);
    // Two copies of one number with separate uses: m_editRada and m_editCislo serve the questions
    // while the user types, m_linesRada and m_linesCislo tell the post under which number the
    // lines are stored.
    m_editRada = m_linesRada = FText(taSklOperH, u"DoklSRada"_s);
    m_editCislo = m_linesCislo = FText(taSklOperH, u"DoklSCislo"_s);
}

// Fills nulls and leaves set values alone, so calling it both before the unit and inside it gives
// the same result. A null Rozpracovano becomes true, whereas SklOperHNewRecord presets false.
void TdmSSklad::SklOperHFillFlags()
{
    TFTable& h = taSklOperH;
    for (const QString& name : {u"Prijem"_s, u"Stornovano"_s, u"PocStav"_s})
        if (h.FieldByName(name)->IsNull())
            h.FieldByName(name)->SetAsBoolean(false);
    if (h.FieldByName(u"Rozpracovano"_s)->IsNull())
        h.FieldByName(u"Rozpracovano"_s)->SetAsBoolean(true);
}

void TdmSSklad::SklOperHAskBeforePost()
{
    if (m_ledger.WarnUnsavedRegisters())
        dataset::Abort();
    SklOperHFillFlags();
    // The checks are skipped outside the processed period and while RecalcSklOperHeader is saving
    // totals, where the user has entered nothing that could be corrected.
    if (IsSklOperInPeriod() && !SklOperHRecalcRunning) {
        data::TCheckList errors, warnings;
        CheckSklOperH(errors, warnings);
        if (data::ShowDiscrepancies(kCaption, errors, warnings))
            dataset::Abort();
    }
}

void TdmSSklad::SklOperHBeforePost()
{
    TFTable& h = taSklOperH;
    // The number is taken for good: the proposed one another station took
    // meanwhile gives way to the next free one of the series; a typed one
    // that is used refuses with the offer of the next free one.
    m_ledger.TakeDocumentNumber(h, {h.TableName(), u"DokladS"_s, u"DoklSRada"_s, u"DoklSCislo"_s, {}});
    // Read after TakeDocumentNumber, which may have put another number into the record.
    m_postedRada = FText(h, u"DoklSRada"_s);
    m_postedCislo = FText(h, u"DoklSCislo"_s);
    SklOperHFillFlags();
}

void TdmSSklad::SklOperHAfterPostInUnit()
{
    TFTable& h = taSklOperH;
    // The dataset still reports dsInsert at this step, and that is how a first store is told from
    // a change.
    const bool inserting = h.State() == TDataSetState::dsInsert;
    const QString rada = FText(h, u"DoklSRada"_s);
    const QString cislo = FText(h, u"DoklSCislo"_s);
    if (inserting) {
        // The series moves past the stored header's number, in its unit.
        m_ledger.AdvanceNextDocumentNumber(rada, cislo).RaiseIfRefused();
        // A header stored for the first time has no earlier lines or movements to bring along, so
        // the steps for changed headers are skipped.
        OfferObjednavkaItemsAtFirstStore();
        return;
    }
    // Lines and movements follow the header's designation, cancellation,
    // partner and date in the header's own unit: a failure leaves all of
    // them and the header as they were.
    const bool renumbered = !m_linesRada.isEmpty() && (m_linesRada != rada || m_linesCislo != cislo);
    // Renumbering comes first because the steps below find lines and movements by the new number;
    // under the old one they would miss them. An empty m_linesRada means no former number is
    // known.
    if (renumbered) {
        RenumberSklOperLines(m_linesRada, m_linesCislo, rada, cislo);
        RenumberSklOperPohyby(m_linesRada, m_linesCislo, rada, cislo);
    }
    const bool storno = FBool(h, u"Stornovano"_s);
    // Lines and movements are touched only when the flag really changed, in either direction.
    if (OldOf(m_sklOperHOld, h, u"Stornovano"_s).toBool() != storno) {
        SetItemsStornovano(taSklOperP, rada, storno, cislo);
        SetPohybyStornovano(rada, cislo, storno);
    }
    bool partnerChanged = false;
    QVariantList partner;
    // Collects the values in the order of kPartnerFields, which the update relies on. Example:
    // partner code 12 emptied gives ten empty strings, and since "12" differs from "" the
    // movements are updated although the header keeps the name and address.
    for (const QString& name : kPartnerFields) {
        // An emptied partner code blanks the movements' partner; the header
        // keeps its own fields.
        const QVariant value = FText(h, u"Firma"_s).isEmpty() ? QVariant(QString()) : h.FieldByName(name)->Value();
        partner << value;
        // Compared as text, so a null and an empty string count as equal and cause no update.
        if (OldOf(m_sklOperHOld, h, name).toString() != value.toString())
            partnerChanged = true;
    }
    db::Database& database = SharedDb();
    if (partnerChanged)
        database.exec(SqlBuilder::update(
            database.requireTable(taPohyby.TableName()), kPartnerFields, partner,
            IndexedEquals({u"DoklRada"_s, u"DoklCislo"_s, u"Agenda"_s}, {rada, cislo, FText(h, u"Agenda"_s)})));
    const QDate datum = h.FieldByName(u"KdyUskutUP"_s)->AsDate();
    if (OldOf(m_sklOperHOld, h, u"KdyUskutUP"_s).toDate() != datum) {
        // Every line's movements are written again at the new date.
        const TSklOperHeaderValues header =
            TSklOperHeaderValues::Read([&h](const QString& n) { return h.FieldByName(n)->Value(); });
        // Read by the new number after any renumbering, from storage and not from the lines
        // dataset, so the user's position among the lines is not disturbed.
        const std::vector<TSklOperLineValues> lines = ReadSklOperLines(rada, cislo);
        bool cenikFailed = false;
        for (const TSklOperLineValues& line : lines) {
            // Lines that do not move stock have no movements to rewrite at the new date.
            if (!line.Odepisovat)
                continue;
            QString error, warning;
            // A movement that cannot be written refuses the whole header save. A warning is merely
            // noted here and reported once after the commit, however many lines raised one.
            if (!WriteSklOperLinePohyby(header, line, error, warning))
                RefuseInUnit(kRefusalMovementsNotWritten, error);
            cenikFailed = cenikFailed || !warning.isEmpty();
        }
        if (cenikFailed)
            TellAfterCommit(SharedDb(), [] {
                MsgBoxError(kCaption, u"Aktualizace ceníku se nepovedla. Pro aktuální stav v ceníku spusťte údržbu."_s);
            });
    }
}

void TdmSSklad::SklOperHKdyUskutUPChange(TField& field)
{
    TFTable& h = taSklOperH;
    const QDate datum = field.AsDate();
    const QDate old = OldOf(m_sklOperHOld, h, u"KdyUskutUP"_s).toDate();
    // The conditions run from cheap to costly: the search for later movements is made only for an
    // edited document with lines and a changed date, and the user is asked only if it finds some.
    if (h.State() == TDataSetState::dsEdit && FText(h, u"PocetPolozek"_s).toInt() > 0 && datum != old &&
        HasLaterCenikMovements(FText(h, u"Agenda"_s), FText(h, u"DoklSRada"_s), FText(h, u"DoklSCislo"_s), datum) &&
        MsgBoxError(kCaption,
                    u"Chystáte se změnit datum u dokladu, který má položky.\rTato operace může mít za následek "
                    u"porušení časové posloupnosti pohybů a tím chybně vypočtenou skladovou cenu.\r\rChcete "
                    u"opravdu změnit datum skladové operace ?"_s,
                    MB_YESNO) != IDYES) {
        // The edit is cancelled: nothing of it stays.
        h.Cancel();
        if (g_requests)
            g_requests->FocusDate();
        // The record is no longer being edited after Cancel, so the assignment below must not be
        // reached.
        return;
    }
    // The movements follow at the header's post, in its unit.
    h.FieldByName(u"KdyVyhotUD"_s)->SetValue(field.Value());
}

void TdmSSklad::SklOperHAskBeforeDelete()
{
    TFTable& h = taSklOperH;
    if (m_ledger.WarnUnsavedRegisters())
        dataset::Abort();
    const QString uctovano = FText(h, u"Uctovano"_s);
    // P and A are the two posted states that ComputeHeaderTotals can write; N, not posted, passes
    // without a question.
    if (SOHeaderRules && SklOperMethodA() && (uctovano == u"P"_s || uctovano == u"A"_s) &&
        MsgBoxInfo(kCaption, kPostedQuestion, MB_YESNO) != IDYES)
        dataset::Abort();
    if (WarnUnsavedSklRegisters())
        dataset::Abort();
    // Returning here lets the delete go on to SklOperHBeforeDelete, which refuses it. The user is
    // thus not asked to confirm something that cannot happen.
    if (!IsSklOperInPeriod() || TableEditing(taCenik))
        return;  // refused in the unit
    // The remaining questions concern lines and their movements; a document without lines is
    // deleted without them.
    if (ReadSklOperLines(FText(h, u"DoklSRada"_s), FText(h, u"DoklSCislo"_s)).empty())
        return;
    const QString souvisejici = FText(h, u"SouvisejiciDoklad"_s);
    if (!souvisejici.isEmpty() &&
        MsgBoxError(
            kCaption,
            u"Doklad, který mažete je svázán s dokladem %1. Chcete pokračovat v mazání dokladu"_s.arg(souvisejici),
            MB_YESNO) != IDYES)
        dataset::Abort();
    // The order of movements affects the stock price, so this warning depends on the valuation
    // setting.
    if (GetSklParOceneniSkladu() &&
        MsgBoxError(kCaption,
                    u"Chystáte se smazat doklad, který má položky zapsány v pohybech.\nTato operace může mít za "
                    u"následek porušení časové posloupnosti pohybů a tím chybně vypočtenou skladovou cenu.\n\n"
                    u"Chcete opravdu doklad smazat?"_s,
                    MB_YESNO) != IDYES)
        dataset::Abort();
}

void TdmSSklad::SklOperHBeforeDelete()
{
    TFTable& h = taSklOperH;
    // Repeated in the unit because the asking step merely returns in these cases; this is the
    // place that stops the delete.
    if (!IsSklOperInPeriod())
        RefuseInUnit(kRefusalOutOfPeriod, u"Záznam nelze smazat, protože doklad není ve zpracovávaném období."_s);
    if (TableEditing(taCenik))
        RefuseInUnit(kRefusalCenikEditing, kCenikEditing);
    const QString rada = FText(h, u"DoklSRada"_s);
    const QString cislo = FText(h, u"DoklSCislo"_s);
    db::Database& database = SharedDb();
    const std::vector<TSklOperLineValues> lines = ReadSklOperLines(rada, cislo);
    if (lines.empty())
        return;
    // Every line, its movements and stock effect go in the delete's own
    // unit: the first that cannot be removed takes all the others back.
    const TSklOperHeaderValues header =
        TSklOperHeaderValues::Read([&h](const QString& n) { return h.FieldByName(n)->Value(); });
    // Lines that move no stock pass without a call. For the others the movements are taken back
    // through the same method a single line's delete uses, so both routes restore the stock alike.
    for (const TSklOperLineValues& line : lines) {
        QString error;
        if (line.Odepisovat && !DeleteSklOperLineMovements(header, line, error))
            RefuseInUnit(kRefusalMovementsNotDeleted,
                         u"Nepodařilo se smazat záznam v pohybech nebo položkách dokladu.\nMazání bude "
                         u"přerušeno. Opakujte operaci později."_s);
    }
    // The lines are removed by one statement, which bypasses the line dataset and its delete
    // rules. Their effect on stock therefore has to be undone in the loop above.
    database.exec(SqlBuilder::remove(database.requireTable(taSklOperP.TableName()),
                                     SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo})));
    // With an empty table there is nothing to release and the call is spared.
    if (database.rowCount(database.requireTable(taVyrCis.TableName())) > 0)
        ReleaseDokladVyrCisla(rada, cislo);
}

// --- lines -------------------------------------------------------------------------------------------

void TdmSSklad::SklOperPBeforeInsert()
{
    if (WarnUnsavedSklRegisters())
        dataset::Abort();
    const QString uctovano = FText(taSklOperH, u"Uctovano"_s);
    // A posted document does not forbid new lines; the user decides, and any answer but Yes ends
    // the insert.
    if (SOItemRules && SklOperMethodA() && (uctovano == u"P"_s || uctovano == u"A"_s) &&
        MsgBoxInfo(kCaption, kPostedQuestion, MB_YESNO) != IDYES)
        dataset::Abort();
    if (!IsSklOperInPeriod()) {
        MsgBoxInfo(kCaption, u"Záznam nelze pořídit, protože doklad není ve zpracovávaném období"_s);
        dataset::Abort();
    }
    // Lines stand only under a stored header.
    if (taSklOperH.State() == TDataSetState::dsInsert)
        data::PostWithoutConfirmation(taSklOperH);
}

void TdmSSklad::SklOperPNewRecord()
{
    // The line stays without keys or defaults when no company is open.
    if (!m_ledger.IsFirmaOpen())
        return;
    TFTable& p = taSklOperP;
    const TFTable& h = taSklOperH;
    p.FieldByName(u"DoklSRada"_s)->SetValue(FText(h, u"DoklSRada"_s));
    p.FieldByName(u"DoklSCislo"_s)->SetValue(FText(h, u"DoklSCislo"_s));
    if (data::dmLsys) {
        // Both keys of the line in one unit of work: one commit, not two.
        std::optional<db::Transaction> keys;
        // The transaction is opened only if the key database is available; otherwise the keys are
        // still drawn, just without a common commit.
        if (db::Database* keyDb = data::dmLsys->taKlice.Database(); keyDb && keyDb->isOpen())
            keys.emplace(*keyDb);
        // Both keys come from the same table's counter. Klic identifies the line's own movement
        // and KlicSkladP the receiving movement of a transfer, as DeleteSklOperLineMovements reads
        // them.
        p.FieldByName(u"Klic"_s)->SetValue(data::dmLsys->KeyGenNext(p.TableName()));
        p.FieldByName(u"KlicSkladP"_s)->SetValue(data::dmLsys->KeyGenNext(p.TableName()));
        if (keys)
            keys->commit();
    }
    const QString typ = FText(h, u"TypDokladu"_s);
    p.FieldByName(u"ZaklJednVJedn"_s)->SetAsFloat(1.0);
    p.FieldByName(u"Mnozstvi"_s)->SetAsFloat(0.0);
    const bool prevod = typ == u"S"_s, inventura = typ == u"I"_s;
    // Transfers and inventories start as not receiving even if the header's flag is set.
    p.FieldByName(u"Prijem"_s)->SetAsBoolean(FBool(h, u"Prijem"_s) && !prevod && !inventura);
    p.FieldByName(u"Prevod"_s)->SetAsBoolean(prevod);
    p.FieldByName(u"Inventura"_s)->SetAsBoolean(inventura);
    // The receiving side takes at most the first five characters of the header's value: 1234567
    // becomes 12345 in StrediskoP, while Stredisko keeps it whole.
    for (const auto& [own, other] : {std::pair{u"Stredisko"_s, u"StrediskoP"_s}, std::pair{u"Vykon"_s, u"VykonP"_s},
                                     std::pair{u"Zakazka"_s, u"ZakazkaP"_s}}) {
        p.FieldByName(own)->SetValue(FText(h, own));
        p.FieldByName(other)->SetValue(FText(h, own).left(5));
    }
    p.FieldByName(u"Stornovano"_s)->SetAsBoolean(FBool(h, u"Stornovano"_s));
    p.FieldByName(u"Odepisovat"_s)->SetAsBoolean(false);
    p.FieldByName(u"Uctovano"_s)->SetAsBoolean(false);
    const QString sklady = SharedDb().requireTable(taSklady.TableName());
    // With exactly one warehouse there is no choice to make, so it is filled in; with none or
    // several the field stays for the user.
    if (SharedDb().rowCount(sklady) == 1) {
        SqlBuilder q;
        q.raw(u"select "_s).ident(u"Sklad"_s).raw(u" from "_s).ident(sklady);
        p.FieldByName(u"Sklad"_s)->SetValue(SharedDb().scalar(q).toString());
    }
    // In a transfer the header's warehouse is the target, not the source.
    if (prevod)
        p.FieldByName(u"SkladP"_s)->SetValue(FText(h, u"Sklad"_s));
    // The old quantity in this snapshot is still blank and reads as 0, so the availability tests
    // give a new line no credit for stock it already took.
    m_sklOperPOld = RecordToVarArray(&p);
    m_lastJednotka.clear();
    m_unitCheck = true;
}

void TdmSSklad::SklOperPBeforeEdit()
{
    if (WarnUnsavedSklRegisters())
        dataset::Abort();
    // Looks at the line's own posted flag, unlike the insert, which goes by the state of the whole
    // document.
    if (SOItemRules && SklOperMethodA() && FBool(taSklOperP, u"Uctovano"_s) &&
        MsgBoxInfo(kCaption, kPostedQuestion, MB_YESNO) != IDYES)
        dataset::Abort();
    m_unitCheck = true;
    if (!IsSklOperInPeriod()) {
        MsgBoxInfo(kCaption, u"Záznam nelze změnit, protože doklad není ve zpracovávaném období"_s);
        dataset::Abort();
    }
    // Keeps the item and quantity the line had before the edit. SklOperPLockItems later adds that
    // former item to the locks, and the availability tests count the former quantity.
    m_sklOperPOld = RecordToVarArray(&taSklOperP);
    m_lastJednotka = FText(taSklOperP, u"Jednotka"_s);
    QString error;
    // Unlike a failed lock at the choice of an item, one at the start of an edit refuses the edit,
    // so the user does not type changes that could not be saved.
    if (!SklOperPLockItems(error))
        Refuse(kCaption, error);
}

void TdmSSklad::SklOperPItemChange()
{
    TFTable& p = taSklOperP;
    if (!m_ledger.IsFirmaOpen())
        return;
    TSRecord item;
    // An item not found in the given warehouse leaves the line's text, price and unit as they
    // were.
    if (!GetCenikNakupInfo(FText(p, u"Sklad"_s), FText(p, u"PolozkaSkladu"_s), item))
        return;
    p.FieldByName(u"Text"_s)->SetValue(item.Text(u"Nazev"_s));
    p.FieldByName(u"JednCena"_s)->SetAsFloat(item.Float(u"SkladovaCena"_s));
    {
        // The item's own unit comes with its factor 1; no price conversion.
        TSwitchGuard noUnitCheck(m_unitCheck, false);
        p.FieldByName(u"Jednotka"_s)->SetValue(item.Text(u"Jednotka"_s));
        p.FieldByName(u"ZaklJednVJedn"_s)->SetAsFloat(1.0);
        m_lastJednotka = item.Text(u"Jednotka"_s);
    }
    // Setting TypPolozky starts a chain: its handler derives Pohyb, whose handler in turn sets
    // direction, flags and accounts.
    p.FieldByName(u"TypPolozky"_s)->SetValue(item.Text(u"TypPolozky"_s));
    // The item decides whether its lines move stock; this replaces the false preset by
    // SklOperPNewRecord.
    p.FieldByName(u"Odepisovat"_s)->SetAsBoolean(item.Bool(u"GenerovatPohyb"_s));
    QString md, dal;
    if (SklOperMethodA()) {
        const QString ucet = item.Text(u"Ucet"_s);
        if (FBool(p, u"Inventura"_s))
            md = dal = ucet;
        else if (FBool(taSklOperH, u"Prijem"_s))
            md = ucet;
        else
            dal = ucet;
    }
    p.FieldByName(u"UcetMD"_s)->SetValue(md);
    p.FieldByName(u"UcetDal"_s)->SetValue(dal);
}

void TdmSSklad::SklOperPUnitChange()
{
    // Off while the program itself sets the unit, where a conversion would change a price that is
    // already right.
    if (!m_unitCheck)
        return;
    TFTable& p = taSklOperP;
    TSRecord units;
    GetCenikJednotky(FText(p, u"Sklad"_s), FText(p, u"PolozkaSkladu"_s), units);
    const QString jednotka = FText(p, u"Jednotka"_s);
    // A unit that matches neither alternative, or one whose count is not positive, is taken as the
    // base unit with factor 1.
    double factor = 1.0;
    if (jednotka == units.Text(u"Jednotka1"_s) && units.Float(u"MnozstviJ1"_s) > 0)
        factor = units.Float(u"MnozstviJ1"_s);
    else if (jednotka == units.Text(u"Jednotka2"_s) && units.Float(u"MnozstviJ2"_s) > 0)
        factor = units.Float(u"MnozstviJ2"_s);
    const double oldFactor = FFloat(p, u"ZaklJednVJedn"_s);
    const double oldPrice = FFloat(p, u"JednCena"_s);
    // The price per base unit is the price over any positive old factor.
    double price = oldFactor > 0 ? oldPrice / oldFactor : oldPrice;
    // Example: price 10 at factor 1, switched to a unit of 12, gives 10 / 1 * 12 = 120. Switching
    // back gives 120 / 12 * 1 = 10.
    price *= factor;
    p.FieldByName(u"ZaklJednVJedn"_s)->SetAsFloat(factor);
    p.FieldByName(u"JednCena"_s)->SetAsFloat(price);
    // Receipts and inventories need no stock, and lines that do not move any are not tested. The
    // quantity is compared in base units: 3 in a unit of 12 asks for 36.
    if (FBool(p, u"Odepisovat"_s) && !FBool(p, u"Prijem"_s) && !FBool(p, u"Inventura"_s) &&
        !CheckStockAvailability(FText(p, u"Sklad"_s), FText(p, u"PolozkaSkladu"_s),
                                OldOf(m_sklOperPOld, p, u"AditMnozstvi"_s).toDouble(),
                                FFloat(p, u"Mnozstvi"_s) * factor)) {
        // A refused unit leaves unit, factor and price as they were.
        TSwitchGuard noUnitCheck(m_unitCheck, false);
        // Under the guard, since assigning Jednotka would run this handler again and convert the
        // restored price.
        p.FieldByName(u"Jednotka"_s)->SetValue(m_lastJednotka);
        p.FieldByName(u"ZaklJednVJedn"_s)->SetAsFloat(oldFactor);
        p.FieldByName(u"JednCena"_s)->SetAsFloat(oldPrice);
        return;
    }
    // The accepted unit is what the next refused change returns to.
    m_lastJednotka = jednotka;
}

void TdmSSklad::SklOperPQuantityChange()
{
    TFTable& p = taSklOperP;
    // A refused quantity becomes 0. That assignment fires this handler again, which passes,
    // because a quantity of 0 is not tested against stock.
    if (FBool(p, u"Odepisovat"_s) && !FBool(p, u"Prijem"_s) && !FBool(p, u"Inventura"_s) &&
        !CheckStockAvailability(FText(p, u"Sklad"_s), FText(p, u"PolozkaSkladu"_s),
                                OldOf(m_sklOperPOld, p, u"AditMnozstvi"_s).toDouble(),
                                FFloat(p, u"Mnozstvi"_s) * FFloat(p, u"ZaklJednVJedn"_s)))
        p.FieldByName(u"Mnozstvi"_s)->SetAsFloat(0.0);
    // Comes after the test, so a transfer's receiving side gets the corrected quantity, 0
    // included.
    if (FBool(p, u"Prevod"_s))
        p.FieldByName(u"MnozstviP"_s)->SetValue(p.FieldByName(u"Mnozstvi"_s)->Value());
}

// Decides without talking to the user, so it can run inside a unit. The result is empty when the
// issue may go on, a plain refusal on shortage, or a decision when stock would fall under the
// minimum. Example: with 10 available and a minimum of 3, 7 passes, 8 is a decision and 11 is
// refused.
dataset::TRefusal TdmSSklad::StockAvailability(const QString& sklad, const QString& polozkaSkladu, double oldQuantity,
                                               double newQuantity)
{
    TSRecord par;
    ReadSklParRecord(par);
    // Where selling into negative stock is allowed, neither the shortage nor the minimum is
    // tested.
    if (par.Bool(u"MinusProdej"_s))
        return {};
    double mnozstvi = 0, minMnozstvi = 0, objednano = 0, rezervace = 0, blokace = 0;
    GetCenikStavy(sklad, polozkaSkladu, mnozstvi, minMnozstvi, objednano, rezervace, blokace);
    // What the line takes already counts as available.
    const double available = data::AvailableQuantity(oldQuantity, blokace, mnozstvi);
    // Tested before the minimum, because a quantity beyond the stock would also break the minimum
    // and would then be offered as a mere question.
    if (newQuantity > 0 && newQuantity > available)
        return dataset::TRefusal(kRefusalStockShortage,
                                 QString::asprintf("Na skladě není požadované množství %6.3f jednotek. Změňte "
                                                   "požadované množství",
                                                   newQuantity));
    if (newQuantity > 0 && newQuantity > available - minMnozstvi)
        return dataset::TRefusal::Confirm(kDecisionBelowMinimum,
                                          QString::asprintf("Výdejem %6.3f jednotek se dostanete pod minimální "
                                                            "množství (%6.3f) jednotek na skladě\r\nChcete přesto "
                                                            "pokračovat ve výdeji",
                                                            newQuantity, minMnozstvi),
                                          u"Ceník"_s);
    return {};
}

// The interactive form for field handlers: a decision is put to the user at once and a shortage is
// shown. The post uses StockAvailability directly, so that no message box opens while its
// transaction is held.
bool TdmSSklad::CheckStockAvailability(const QString& sklad, const QString& polozkaSkladu, double oldQuantity,
                                       double newQuantity)
{
    const dataset::TRefusal refusal = StockAvailability(sklad, polozkaSkladu, oldQuantity, newQuantity);
    if (!refusal)
        return true;
    if (refusal.IsDecision())
        return MsgBoxError(refusal.Caption(), refusal.Message(), MB_YESNO) == IDYES;
    MsgBoxError(u"Ceník"_s, refusal.Message());
    return false;
}

// The items a line's save moves: its own, a transfer's target and, for a
// changed line, the item it moved before.
bool TdmSSklad::SklOperPLockItems(QString& errorText)
{
    TFTable& p = taSklOperP;
    std::vector<std::pair<QString, QString>> items;
    const bool prevod = FText(taSklOperH, u"TypDokladu"_s) == u"S"_s;
    // Example: item X in warehouse 1, a transfer with an empty SkladP under a header for warehouse
    // 2, gives the pairs (1, X) and (2, X). Outside transfers just the first pair is added, and
    // without an item none.
    const auto add = [&](const QString& sklad, const QString& polozka, const QString& skladP, const QString& polozkaP) {
        if (polozka.isEmpty())
            return;
        items.emplace_back(sklad, polozka);
        if (prevod)
            items.emplace_back(!skladP.isEmpty() ? skladP : FText(taSklOperH, u"Sklad"_s),
                               !polozkaP.isEmpty() ? polozkaP : polozka);
    };
    add(FText(p, u"Sklad"_s), FText(p, u"PolozkaSkladu"_s), FText(p, u"SkladP"_s), FText(p, u"PolozkaSkladuP"_s));
    // A line changed from item X to item Y needs both, as the save takes X's movement back and
    // writes Y's.
    if (p.State() == TDataSetState::dsEdit)
        add(OldOf(m_sklOperPOld, p, u"Sklad"_s).toString(), OldOf(m_sklOperPOld, p, u"PolozkaSkladu"_s).toString(),
            OldOf(m_sklOperPOld, p, u"SkladP"_s).toString(), OldOf(m_sklOperPOld, p, u"PolozkaSkladuP"_s).toString());
    // Nothing to hold counts as success, which lets a line without an item go on to the checks
    // that judge it.
    if (items.empty())
        return true;
    // Created at first need and kept until SklOperPReleaseItems. The item's choice, the edit's
    // start and the save go through this one object, so the locks gathered on the way are released
    // together.
    if (!m_lineLocks)
        m_lineLocks = std::make_unique<TCenikItemLocks>(SharedDb(), taCenik);
    return m_lineLocks->Acquire(items, errorText);
}

void TdmSSklad::SklOperPReleaseItems()
{
    try {
        // Runs after a commit or a cancel, when the outcome is settled; an exception let out here
        // would make a finished save look failed.
        m_lineLocks.reset();
    } catch (const std::exception&) {
        // The lock rows name this station's session; its logoff clears them.
    }
}

// Derives the computed fields from the entered ones and fills nulls. It runs before the checks and
// again in the unit; with unchanged input the second run gives the same values.
void TdmSSklad::SklOperPCompleteLine()
{
    TFTable& p = taSklOperP;
    for (const QString& name : {u"Prijem"_s, u"PocStav"_s, u"Stornovano"_s})
        if (p.FieldByName(name)->IsNull())
            p.FieldByName(name)->SetAsBoolean(false);
    // A line that arrives with this unset is taken to move stock, the opposite of the false preset
    // for new lines.
    if (p.FieldByName(u"Odepisovat"_s)->IsNull())
        p.FieldByName(u"Odepisovat"_s)->SetAsBoolean(true);
    const double factor = FFloat(p, u"ZaklJednVJedn"_s);
    // Written as a negated comparison so that a NaN factor is caught too. The totals stay as they
    // were, and SklOperPBeforePost refuses such a line.
    if (!(factor > 0.0))
        return;
    const bool prevod = FText(taSklOperH, u"TypDokladu"_s) == u"S"_s;
    p.FieldByName(u"Celkem"_s)->SetAsFloat(data::SklOperLineTotal(FFloat(p, u"JednCena"_s), FFloat(p, u"Mnozstvi"_s)));
    if (prevod) {
        if (p.FieldByName(u"ZaklJednVJednP"_s)->IsNull())
            p.FieldByName(u"ZaklJednVJednP"_s)->SetAsFloat(1.0);
        p.FieldByName(u"CelkemP"_s)
            ->SetAsFloat(data::SklOperLineTotal(FFloat(p, u"JednCenaP"_s), FFloat(p, u"MnozstviP"_s)));
    }
    // This is the quantity in base units that the next edit finds in its snapshot and hands to the
    // availability tests as the line's earlier quantity.
    p.FieldByName(u"AditMnozstvi"_s)
        ->SetAsFloat(data::SignedQuantity(FBool(p, u"Prijem"_s), FFloat(p, u"Mnozstvi"_s), factor));
}

void TdmSSklad::SklOperPAskBeforePost()
{
    if (WarnUnsavedSklRegisters())
        dataset::Abort();
    // Comes before the checks, so they judge the totals and flags that will be stored.
    SklOperPCompleteLine();
    // The checks run for what users enter in the processed period; lines
    // the program fills elsewhere still write their movements, as the
    // maintenance would.
    if (IsSklOperInPeriod() && SOItemRules && FFloat(taSklOperP, u"ZaklJednVJedn"_s) > 0.0) {
        data::TCheckList errors, warnings;
        CheckSklOperP(errors, warnings);
        if (data::ShowDiscrepancies(kCaption, errors, warnings))
            dataset::Abort();
    }
}

void TdmSSklad::SklOperPBeforePost()
{
    TFTable& p = taSklOperP;
    // The factor is required for every line, also outside the period, where the checks before the
    // post are skipped.
    if (!(FFloat(p, u"ZaklJednVJedn"_s) > 0.0))
        RefuseInUnit(kRefusalZaklJednVJedn, ZaklJednVJednError());
    SklOperPCompleteLine();
    const auto current = [&p](const QString& n) { return p.FieldByName(n)->Value(); };
    const auto header = [this](const QString& n) { return taSklOperH.FieldByName(n)->Value(); };
    const TSklOperHeaderValues h = TSklOperHeaderValues::Read(header);
    const TSklOperLineValues line = TSklOperLineValues::Read(current);
    // Old and new Odepisovat decide the path: false and false has nothing to write, true to false
    // removes movements, and any line that moves now has them written.
    const bool wasMoving = p.State() == TDataSetState::dsEdit && OldOf(m_sklOperPOld, p, u"Odepisovat"_s).toBool();
    if (!line.Odepisovat && !wasMoving)
        return;
    if (TableEditing(taCenik))
        RefuseInUnit(kRefusalCenikEditing, kCenikEditing);
    if (wasMoving && !line.Odepisovat) {
        // The line stops moving stock: its movements go.
        QString error;
        // The removal uses the values from before the edit, because item, warehouse or quantity
        // may have been changed along with the flag and the stored movement belongs to the old
        // ones.
        const TSklOperLineValues old =
            TSklOperLineValues::Read([this, &p](const QString& n) { return OldOf(m_sklOperPOld, p, n); });
        if (!DeleteSklOperLineMovements(h, old, error))
            RefuseInUnit(kRefusalMovementsNotDeleted, error);
        return;
    }
    {
        QString lockError;
        // Asked for again in the unit, so that the availability test below cannot run without the
        // lock whichever way the save was started.
        if (!SklOperPLockItems(lockError))
            RefuseInUnit(kRefusalStockItemLocked, lockError);
    }
    // The second availability test, under the item's lock: only this one
    // keeps two stations from issuing the same last pieces. Going below the
    // minimum is the user's decision, asked once the unit has rolled back.
    const double issued = line.IssuedBaseQuantity(h);
    if (issued > 0) {
        // The earlier quantity counts in favour of the new one only if it came from the same item
        // in the same warehouse. Example: a line changed from 5 of X to 5 of Y must find all 5 of
        // Y in stock.
        const bool sameItem = p.State() == TDataSetState::dsEdit &&
                              OldOf(m_sklOperPOld, p, u"Sklad"_s).toString() == line.Sklad &&
                              OldOf(m_sklOperPOld, p, u"PolozkaSkladu"_s).toString() == line.PolozkaSkladu;
        const double old = sameItem && wasMoving ? OldOf(m_sklOperPOld, p, u"AditMnozstvi"_s).toDouble() : 0.0;
        const dataset::TRefusal shortage = StockAvailability(line.Sklad, line.PolozkaSkladu, old, issued);
        // A Yes already recorded on the dataset for this code lets the issue continue, and no
        // recorded answer counts as No. A plain shortage is no decision and is raised regardless.
        if (!(shortage.IsDecision() && p.Decision(shortage.Code()).value_or(false)))
            shortage.RaiseIfRefused();
    }
    if (g_linePostHook)
        g_linePostHook();
    QString error, warning;
    if (!WriteSklOperPohyby(h.Agenda, error, warning))
        RefuseInUnit(kRefusalMovementsNotWritten, error);
    // The text is captured by value because the message appears after the commit, when this
    // method's variables are gone.
    if (!warning.isEmpty())
        TellAfterCommit(SharedDb(), [warning] { MsgBoxWarning(kCaption, warning); });
}

// The totals are summed from stored lines, so this has to run after the line itself has been
// written or removed.
void TdmSSklad::SklOperPAfterInUnit() { WriteSklOperHeaderTotals(); }

void TdmSSklad::SklOperPAskBeforeDelete()
{
    TFTable& p = taSklOperP;
    if (WarnUnsavedSklRegisters())
        dataset::Abort();
    if (SOItemRules && SklOperMethodA() && FBool(p, u"Uctovano"_s) &&
        MsgBoxInfo(kCaption, kPostedQuestion, MB_YESNO) != IDYES)
        dataset::Abort();
    if (!IsSklOperInPeriod())
        return;  // refused in the unit
    // Asked for lines that affect the valued stock. Inventory lines are exempt, as are all lines
    // when the valuation setting is off.
    if (FBool(p, u"Odepisovat"_s) && GetSklParOceneniSkladu() && !FBool(p, u"Inventura"_s) &&
        MsgBoxError(kCaption,
                    u"Chystáte se smazat položku dokladu, který je zapsán v pohybech.\rTato operace může mít "
                    u"za následek porušení časové posloupnosti pohybů a tím chybně vypočtenou skladovou "
                    u"cenu.\r\rChcete opravdu položku smazat?"_s,
                    MB_YESNO) != IDYES)
        dataset::Abort();
}

void TdmSSklad::SklOperPBeforeDelete()
{
    TFTable& p = taSklOperP;
    if (!IsSklOperInPeriod())
        RefuseInUnit(kRefusalOutOfPeriod, u"Záznam nelze smazat, protože doklad není ve zpracovávaném období."_s);
    // A delete has no preceding edit, so the snapshot may still describe another line until it is
    // taken here.
    m_sklOperPOld = RecordToVarArray(&p);
    const TSklOperHeaderValues h =
        TSklOperHeaderValues::Read([this](const QString& n) { return taSklOperH.FieldByName(n)->Value(); });
    const TSklOperLineValues line =
        TSklOperLineValues::Read([&p](const QString& n) { return p.FieldByName(n)->Value(); });
    if (line.Odepisovat) {
        if (TableEditing(taCenik))
            RefuseInUnit(kRefusalCenikEditing, kCenikEditing);
        QString error;
        if (!DeleteSklOperLineMovements(h, line, error))
            RefuseInUnit(
                kRefusalMovementsNotDeleted,
                u"Nepodařilo se smazat položku skladové operace z důvodu:\n%1.\nOpakujte operaci později"_s.arg(error));
    }
    db::Database& database = SharedDb();
    // Done for lines that move no stock as well, since it stands outside the Odepisovat branch.
    if (database.rowCount(database.requireTable(taVyrCis.TableName())) > 0)
        ReleaseDokladPolozkaVyrCisla(line.DoklSRada, line.DoklSCislo, line.PolozkaSkladu, line.Sklad);
}

// Takes back the movements of one line and their effect on stock. A false result means failure
// with the reason in errorText, on which the callers refuse the unit.
bool TdmSSklad::DeleteSklOperLineMovements(const TSklOperHeaderValues& h, const TSklOperLineValues& p,
                                           QString& errorText)
{
    errorText.clear();
    TSRecord issue;
    // A line with no movement has nothing to take back, and that is a success.
    if (!ReadPohybRecordByDoklad(p.DoklSRada, p.DoklSCislo, h.Agenda, p.Klic, issue))
        return true;
    const bool prevod = h.TypDokladu == u"S"_s;
    TSRecord receipt;
    // Only a transfer can have a second movement, found by the line's other key. A missing one is
    // passed on as a flag and does not stop the removal.
    const bool hasReceipt =
        prevod && ReadPohybRecordByDoklad(p.DoklSRada, p.DoklSCislo, h.Agenda, p.KlicSkladP, receipt);
    bool notFound = false;
    const QString target = !p.SkladP.isEmpty() ? p.SkladP : h.Sklad;
    // The quantity comes from the stored movement, not from the line, so what is returned to stock
    // equals what was recorded even if the line's fields differ. The target warehouse falls back
    // to the header's, as in SklOperPLockItems.
    const bool ok =
        DeletePohybyOfDokladItem(p.Sklad, p.PolozkaSkladu, p.DoklSRada, p.DoklSCislo, h.Agenda, h.KdyUskutUP, p.Klic,
                                 issue.Float(u"AditMnozstvi"_s), hasReceipt, p.KlicSkladP, target, notFound, errorText);
    // The movements are gone but the price list could not be brought up to date. The save stands,
    // and the user is told after the commit.
    if (ok && notFound)
        TellAfterCommit(SharedDb(), [errorText] {
            MsgBoxError(u"Ceník"_s,
                        u"Nepodařilo se aktualizovat označení ceníkové položky v seznamu skladů z důvodu :\n%1."
                        u"\nSpusťte údržbu skladu pro aktualizaci množství na skladě."_s.arg(errorText));
        });
    return ok;
}

// --- header totals -------------------------------------------------------------------------------------

namespace {

// The defaults describe a document that is not posted: N, with no accounting document and no date.
struct THeaderTotals {
    double CelkemVlastni = 0.0;
    int PocetPolozek = 0;
    QString Uctovano = u"N"_s, DokladUctA;
    QDate DatumUctA;
};

}  // namespace

// Computes the totals from the stored lines without writing anything, which lets the line save and
// RecalcSklOperHeader share one calculation. Without method A the posting state stays at its
// defaults.
static THeaderTotals ComputeHeaderTotals(TdmSSklad& module, db::Database& database, const QString& lines,
                                         const QString& rada, const QString& cislo, bool methodA)
{
    THeaderTotals t;
    module.SumSklOperPolozky(rada, cislo, t.CelkemVlastni, t.PocetPolozek);
    if (!methodA)
        return t;
    SqlBuilder q;
    q.raw(u"select "_s).identList({u"DokladUctA"_s, u"DatumUctA"_s}).raw(u" from "_s).ident(lines);
    q.where(SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s, u"Uctovano"_s}, {rada, cislo, true}));
    q.append(SqlBuilder::orderBy({u"Klic"_s}, {false}));
    db::Statement st = database.prepare(q);
    int count = 0;
    QString last;
    QDate lastDate;
    bool any = false;
    while (st.next()) {
        const QString doklad = st.text(0);
        if (doklad.isEmpty())
            continue;
        // Counts changes of accounting document between neighbouring rows. X, X gives 1, so the
        // state is A with DokladUctA X; X, Y gives 2 and state P with no single document. X, Y, X
        // gives 3, which is P as well, so repeats do no harm.
        if (!any || doklad != last)
            ++count;
        any = true;
        last = doklad;
        // The date of the last row with a document number wins, for state P too.
        lastDate = st.value(1).toDate();
    }
    t.DatumUctA = lastDate;
    if (count == 1) {
        t.Uctovano = u"A"_s;
        t.DokladUctA = last;
    } else if (count >= 2) {
        t.Uctovano = u"P"_s;
    } else {
        t.DatumUctA = QDate();
    }
    return t;
}

// The order is a contract: StoreSklOperHeaderTotals lists its values in the same sequence, and
// WriteSklOperHeaderTotals pairs the two by index.
const QStringList& TdmSSklad::SklOperHeaderTotalFields()
{
    static const QStringList fields = {u"CelkemVlastni"_s, u"PocetPolozek"_s, u"Uctovano"_s, u"DokladUctA"_s,
                                       u"DatumUctA"_s};
    return fields;
}

// Updates the header's row directly in the table, so the header dataset and its save rules take no
// part. The values are returned so that an open header record can be given the same ones.
QVariantList TdmSSklad::StoreSklOperHeaderTotals(const QString& rada, const QString& cislo, bool methodA)
{
    db::Database& database = SharedDb();
    const THeaderTotals t =
        ComputeHeaderTotals(*this, database, database.requireTable(taSklOperP.TableName()), rada, cislo, methodA);
    // An invalid date is stored as null.
    const QVariantList values = {t.CelkemVlastni, t.PocetPolozek, t.Uctovano, t.DokladUctA,
                                 t.DatumUctA.isValid() ? QVariant(t.DatumUctA) : QVariant()};
    database.exec(SqlBuilder::update(database.requireTable(taSklOperH.TableName()), SklOperHeaderTotalFields(), values,
                                     SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo})));
    return values;
}

void TdmSSklad::WriteSklOperHeaderTotals()
{
    TFTable& p = taSklOperP;
    // The number is taken from the line just saved, so the totals go to the document that line
    // belongs to.
    const QString rada = FText(p, u"DoklSRada"_s);
    const QString cislo = FText(p, u"DoklSCislo"_s);
    const QStringList& fields = SklOperHeaderTotalFields();
    const QVariantList values = StoreSklOperHeaderTotals(rada, cislo, SklOperMethodA());
    // A header being edited gets the values in its open record as well; otherwise its later post
    // could write the former totals back.
    if (Editing(taSklOperH)) {
        for (int i = 0; i < fields.size(); ++i)
            taSklOperH.FieldByName(fields.at(i))->SetValue(values.at(i));
        // The header's own save must not count this as a change it makes.
        for (const QString& f : fields) {
            const int index = taSklOperH.FieldByName(f)->Index();
            if (index < m_sklOperHOld.size())
                m_sklOperHOld[index] = taSklOperH.FieldByName(f)->Value();
        }
    } else {
        // A header that is not being edited is reread, as its view does not know of the direct
        // update.
        RefreshSklOperHeaderAfterUnit();
    }
}

void TdmSSklad::RefreshSklOperHeaderAfterUnit()
{
    db::Database& database = SharedDb();
    if (taSklOperH.Active()) {
        // The header's view shows the stored totals once the unit of work
        // has committed: once for all the lines a unit stores, not after
        // each of them.
        const std::uint64_t serial = db::currentTransactionSerial(database);
        // A refresh is already waiting for this transaction. Serial 0 is excluded, because it is
        // also the value of the field when nothing waits.
        if (serial != 0 && serial == m_headerRefreshSerial)
            return;
        dataset::TSaveUnit* unit = dataset::TSaveUnit::Current();
        const auto refresh = [this] {
            m_headerRefreshSerial = 0;
            // Rereading would disturb an open edit, so it is skipped unless header and lines are
            // both just being browsed.
            if (taSklOperH.State() == TDataSetState::dsBrowse && taSklOperP.State() == TDataSetState::dsBrowse) {
                // Refreshing the header can move the line cursor; the bookmark returns the user to
                // the same line if it still exists.
                const dataset::TBookmark line = taSklOperP.GetBookmark();
                taSklOperH.Refresh();
                if (!line.isEmpty() && taSklOperP.BookmarkValid(line))
                    taSklOperP.GotoBookmark(line);
            }
        };
        // Set before the refresh is scheduled, because a refresh that runs at once clears it
        // again. The depth then picks the route: above 1, or 1 without a save unit, waits for the
        // outermost commit; otherwise a save unit waits for its own; with neither the refresh runs
        // now.
        m_headerRefreshSerial = serial;
        // Inside a transaction that the save units do not own (lines a
        // program stores in a unit of its own), the line's commit writes
        // nothing yet: the view follows the outermost commit.
        if (database.transactionDepth() > 1 || (!unit && database.transactionDepth() == 1))
            db::runAfterOutermostCommit(database, [refresh] { dataset::GuardedCall(refresh); });
        else if (unit)
            unit->AfterCommit(refresh);
        else
            refresh();
    }
}

// Recomputes the totals through the header dataset, so the header's own save rules run. With post
// false the values stay in the open edit, and the caller has to post or cancel it.
void TdmSSklad::RecalcSklOperHeader(bool post)
{
    TFTable& h = taSklOperH;
    // Tells SklOperHAskBeforePost to skip the document checks during this save; the guard restores
    // the switch on any way out.
    TSwitchGuard running(SklOperHRecalcRunning, true);
    // Starting the edit runs SklOperHBeforeEdit, which may abort over unsaved registers. An edit
    // already open is used as it is, together with the user's changes.
    if (!Editing(h))
        h.Edit();
    db::Database& database = SharedDb();
    const THeaderTotals t = ComputeHeaderTotals(*this, database, database.requireTable(taSklOperP.TableName()),
                                                FText(h, u"DoklSRada"_s), FText(h, u"DoklSCislo"_s), SklOperMethodA());
    h.FieldByName(u"CelkemVlastni"_s)->SetAsFloat(t.CelkemVlastni);
    h.FieldByName(u"PocetPolozek"_s)->SetAsInteger(t.PocetPolozek);
    h.FieldByName(u"Uctovano"_s)->SetAsString(t.Uctovano);
    h.FieldByName(u"DokladUctA"_s)->SetValue(t.DokladUctA);
    h.FieldByName(u"DatumUctA"_s)->SetValue(t.DatumUctA.isValid() ? QVariant(t.DatumUctA) : QVariant());
    if (post)
        data::PostWithoutConfirmation(h);
}

}  // namespace pelorn::warehouse
