// The posting of a saved invoice into the journal: the decision by posting
// mode and state, the entries of the one posting definition
// (QSInvoicePosting.h) and their writing inside the header's save unit.
#include "invoicing/data/DataModS.h"

#include "data/DMasterTotals.h"
#include "foundation/FMsgBoxes.h"
#include "data/DataModUtils.h"
#include "foundation/FRounding.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

namespace pelorn::invoicing {

using data::SumOfFive;
using dataset::TDataSetState;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// These two names form the invoice's key in both the header dataset and the item table, so the
// same constants serve the field reads and the SQL conditions.
const QString kPostingRada = QStringLiteral("DoklSRada");
const QString kPostingCislo = QStringLiteral("DoklSCislo");
// ReadPostingSettings looks up one item text for each code listed here. A code left out would have
// no entry in ItemTypeTexts when the posting is built.
const char* const kPostingItemTypes[] = {"Z", "V", "M", "P", "O", "L", "S", "N", "Q", ""};

}  // namespace

// The list covers what PostingHeaderOf and JournalDocumentOf read, except RozpocetDPHZaok, which
// is read for issued invoices only. A field newly read by either of them belongs here as well.
const QStringList& TdmS::PostingHeaderFields()
{
    static const QStringList fields = {
        u"DoklSRada"_s,     u"DoklSCislo"_s,   u"KdyUskutUP"_s,     u"DokladS"_s,      u"TypDokladu"_s,
        u"VarSym"_s,        u"ParZnak"_s,      u"Text"_s,           u"Druh"_s,         u"SmerPlatby"_s,
        u"Firma"_s,         u"Stredisko"_s,    u"Vykon"_s,          u"Zakazka"_s,      u"Poznamka"_s,
        u"CelkemVlastni"_s, u"ZpracovatDPH"_s, u"UcetMD"_s,         u"UcetDal"_s,      u"TypDPH"_s,
        u"DPHz"_s,          u"DPHs"_s,         u"ZaklDPHz"_s,       u"ZaklDPHs"_s,     u"BezDane"_s,
        u"Zaokrouhleni"_s,  u"Mena"_s,         u"Kurz"_s,           u"KurzMn"_s,       u"PocetPolozek"_s,
        u"DPHzJ"_s,         u"DPHsJ"_s,        u"SouhrnyDoklad"_s,  u"CelkemBezOzn"_s, u"KdyVyhotUD"_s,
        u"ZpusobUhrady"_s,  u"DatumDPH"_s,     u"ZpusobUctovani"_s, u"Uctovano"_s};
    return fields;
}

// Gathers the values that do not depend on the single invoice: the rounding kind and its account,
// the company currency, the Slovak flag and the item texts. PostingHeaderOf takes the result as
// input, so one reading can serve several headers of the same side.
TdmS::TPostingSettings TdmS::ReadPostingSettings(bool received)
{
    TPostingSettings s;
    s.Received = received;
    db::Database& db = SharedDb();
    // The prefix selects the column set of the one parameter table: issued invoices read
    // VFDruhZaokr and VFTextZaokr, received ones PFDruhZaokr and PFTextZaokr.
    const QString prefix = received ? u"PF"_s : u"VF"_s;
    {
        SqlBuilder q;
        q.raw(u"select "_s).identList({prefix + u"DruhZaokr"_s, prefix + u"TextZaokr"_s}).raw(u" from "_s);
        q.ident(db.requireTable(taSklPar.TableName()));
        db::Statement st = db.prepare(q);
        // Without a parameter row both texts stay empty, and the account lookup below is then
        // skipped.
        if (st.next()) {
            s.RoundingKind = st.text(0);
            s.RoundingText = st.text(1);
        }
    }
    // Received invoices take the debit account of the rounding kind, issued ones the other
    // account, because the side is passed on as the debit flag.
    if (!s.RoundingKind.isEmpty())
        s.RoundingKindFound = KindAccount(s.RoundingKind, received, s.RoundingKindAccount);
    s.FirmaMena = GetFirmaMena();
    s.Slovak = GetFirmaDPHSlovensko();
    for (const char* typ : kPostingItemTypes) {
        const QString t = QString::fromLatin1(typ);
        s.ItemTypeTexts.emplace_back(t, SklParInvoiceItemText(received, t));
    }
    return s;
}

// The result tells whether the kind exists, not whether it has an account: a known kind with a
// blank account gives true and an empty text, an unknown one false and an empty text. Callers keep
// both values so that the two cases stay apart.
bool TdmS::KindAccount(const QString& druh, bool debit, QString& account)
{
    db::Database& db = SharedDb();
    SqlBuilder q;
    q.raw(u"select "_s).ident(debit ? u"UcetMD"_s : u"UcetD"_s).raw(u" from "_s);
    q.ident(db.requireTable(u"LDRUHY.DB"_s)).where(SqlBuilder::equals({u"Druh"_s}, {druh}));
    db::Statement st = db.prepare(q);
    if (!st.next()) {
        account.clear();
        return false;
    }
    account = st.text(0);
    return true;
}

// Values come through the reader function and not from a dataset, so the conversion works for any
// source that can supply a field by name. It throws when the rounding cannot be converted;
// PostFaktToJournal turns that into a refusal, PostFaktEntry into false.
TPostingHeader TdmS::PostingHeaderOf(const TPostingSettings& s, const TFieldReader& value)
{
    const auto text = [&value](const QString& name) { return value(name).toString(); };
    const auto num = [&value](const QString& name) { return value(name).toDouble(); };
    TPostingHeader h;
    h.Received = s.Received;
    h.PocetPolozek = value(u"PocetPolozek"_s).toInt();
    h.Text = text(u"Text"_s);
    h.Druh = text(u"Druh"_s);
    h.UcetMD = text(u"UcetMD"_s);
    h.UcetDal = text(u"UcetDal"_s);
    h.TypDPH = text(u"TypDPH"_s);
    h.CelkemVlastni = num(u"CelkemVlastni"_s);
    h.ZaklDPHz = num(u"ZaklDPHz"_s);
    h.ZaklDPHs = num(u"ZaklDPHs"_s);
    h.DPHz = num(u"DPHz"_s);
    h.DPHs = num(u"DPHs"_s);
    h.BezDane = num(u"BezDane"_s);
    h.CelkemBezOzn = num(u"CelkemBezOzn"_s);
    h.DPHzJ = num(u"DPHzJ"_s);
    h.DPHsJ = num(u"DPHsJ"_s);
    h.ZpracovatDPH = value(u"ZpracovatDPH"_s).toBool();
    // Only the presence of the date is kept; an empty or invalid one gives false.
    h.HasVatDate = value(u"DatumDPH"_s).toDate().isValid();
    h.SouhrnyDoklad = value(u"SouhrnyDoklad"_s).toBool();
    h.Zaokrouhleni = num(u"Zaokrouhleni"_s);
    // Rounding in the company currency starts as the document's own figure and is replaced only by
    // the conversion below. An invoice without a currency counts as one in the company currency.
    h.RoundingOwn = h.Zaokrouhleni;
    const QString mena = text(u"Mena"_s);
    // Zero rounding needs no conversion, so a missing exchange rate cannot stop an invoice that
    // has nothing to convert.
    if (!mena.isEmpty() && mena != s.FirmaMena && h.Zaokrouhleni != 0) {
        QString errorText;
        if (!Ledger().ConvertCurrencyAmount(mena, value(u"KurzMn"_s).toDouble(), value(u"Kurz"_s).toDouble(),
                                            h.Zaokrouhleni, h.RoundingOwn, errorText))
            throw std::runtime_error(errorText.toStdString());
    }
    h.Slovak = s.Slovak;
    // The type is looked up only for received invoices that have one; otherwise the flag is false.
    h.TypDPHIsEU = s.Received && !h.TypDPH.isEmpty() && IsTypDPHEU(h.TypDPH);
    h.Cash.ZpusobUhrady = text(u"ZpusobUhrady"_s);
    h.Cash.KdyVyhotUD = value(u"KdyVyhotUD"_s).toDate();
    // The order of the operands matters: for a received invoice the field is never asked for, so
    // its reader need not know it.
    h.Cash.RozpocetDPHZaok = !s.Received && value(u"RozpocetDPHZaok"_s).toBool();
    h.Cash.CaCelkemTabDPH = SumOfFive(h.ZaklDPHz, h.ZaklDPHs, h.DPHz, h.DPHs, h.BezDane);
    h.Cash.Slovak = s.Slovak;
    h.RoundingKind = s.RoundingKind;
    h.RoundingText = s.RoundingText;
    h.RoundingKindFound = s.RoundingKindFound;
    h.RoundingKindAccount = s.RoundingKindAccount;
    // The account of the header's own kind is needed only for a received invoice without items and
    // with no rounding kind set. In other cases the query is saved and HeaderKindFound and
    // HeaderKindAccount keep their initial values.
    if (s.Received && h.PocetPolozek == 0 && s.RoundingKind.isEmpty() && !h.Druh.isEmpty())
        h.HeaderKindFound = KindAccount(h.Druh, true, h.HeaderKindAccount);
    h.ItemTypeTexts = s.ItemTypeTexts;
    return h;
}

// Old and current designation start out equal, which suits an invoice that was not renamed.
// PostFaktToJournal overwrites the old pair when the header's key changed during the edit.
TInvoiceJournalDocument TdmS::JournalDocumentOf(bool received, const TFieldReader& value)
{
    TInvoiceJournalDocument d;
    d.Agenda = received ? u"PF"_s : u"VF"_s;
    d.DoklSRada = d.OldRada = value(kPostingRada).toString();
    d.DoklSCislo = d.OldCislo = value(kPostingCislo).toString();
    d.DokladS = value(u"DokladS"_s).toString();
    d.TypDokladu = value(u"TypDokladu"_s).toString();
    d.VarSym = value(u"VarSym"_s).toString();
    d.ParZnak = value(u"ParZnak"_s).toString();
    d.SmerPlatby = value(u"SmerPlatby"_s).toString();
    d.Firma = value(u"Firma"_s).toString();
    d.Stredisko = value(u"Stredisko"_s).toString();
    d.Vykon = value(u"Vykon"_s).toString();
    d.Zakazka = value(u"Zakazka"_s).toString();
    d.Poznamka = value(u"Poznamka"_s).toString();
    d.KdyUskutUP = value(u"KdyUskutUP"_s).toDate();
    return d;
}

// The statement ends after the table alias p, so the caller adds its own condition and can refer
// to the columns through p.
SqlBuilder TdmS::PostingItemsSelect(bool received)
{
    // PostingItemOf reads these columns by position, so the order here and the indexes there must
    // change together. The first two, the key of the invoice, are selected but not read there.
    static const QStringList columns = {u"DoklSRada"_s, u"DoklSCislo"_s, u"UcetMD"_s, u"UcetDal"_s,
                                        u"Druh"_s,      u"TypPolozky"_s, u"TypDPH"_s, u"TypSazby"_s,
                                        u"ZakladDPH"_s, u"CelkemDPH"_s,  u"Zaloha"_s, u"SazbaDPH"_s};
    SqlBuilder q;
    q.raw(u"select "_s);
    for (int i = 0; i < columns.size(); ++i) {
        if (i > 0)
            q.raw(u", "_s);
        q.raw(u"p."_s).ident(columns.at(i));
    }
    q.raw(u" from "_s).ident(SharedDb().requireTable(Side(received).itemTable)).raw(u" p"_s);
    return q;
}

// Expects a statement with the column order of PostingItemsSelect, already standing on a row.
TPostingItem TdmS::PostingItemOf(db::Statement& st)
{
    TPostingItem i;
    i.UcetMD = st.text(2);
    i.UcetDal = st.text(3);
    i.Druh = st.text(4);
    i.TypPolozky = st.text(5);
    i.TypDPH = st.text(6);
    i.TypSazby = st.text(7);
    i.ZakladDPH = st.real(8);
    i.CelkemDPH = st.real(9);
    i.Zaloha = st.boolean(10);
    // A null rate leaves SazbaDPH at its initial state instead of storing a number, so a missing
    // rate is not turned into a stored zero.
    if (!st.isNull(11))
        i.SazbaDPH = st.real(11);
    return i;
}

// Reads the stored items from the database, not from the item dataset. The query sets no order, so
// the sequence of the result must not be relied on.
std::vector<TPostingItem> TdmS::ReadPostingItems(bool received, const QString& rada, const QString& cislo)
{
    SqlBuilder q = PostingItemsSelect(received);
    q.raw(u" where "_s).append(SqlBuilder::equals({kPostingRada, kPostingCislo}, {rada, cislo}));
    std::vector<TPostingItem> items;
    db::Statement st = SharedDb().prepare(q);
    while (st.next())
        items.push_back(PostingItemOf(st));
    return items;
}

bool TdmS::PostPrijateFaktToJournal(bool noQuestion) { return PostFaktToJournal(true, noQuestion); }
bool TdmS::PostVydaneFaktToJournal(bool noQuestion) { return PostFaktToJournal(false, noQuestion); }

// Returns true whenever the save may go on, also when there was nothing to post or the user
// declined. A failure or a cancellation leaves as an exception, so true alone does not prove that
// entries were written.
bool TdmS::PostFaktToJournal(bool received, bool noQuestion)
{
    TSide side = Side(received);
    TFTable& h = side.header;
    const auto text = [&h](const QString& name) { return h.FieldByName(name)->AsString(); };
    const QString typ = text(u"TypDokladu"_s);
    // Documents of these two types leave the journal untouched: nothing is posted and nothing
    // already there is removed.
    if (typ == u"P"_s || typ == u"Z"_s)
        return true;
    TInvoiceJournal* journal = InvoiceJournal();
    if (!journal)
        return true;
    const bool inserting = h.State() == TDataSetState::dsInsert;
    const bool editing = inserting || h.State() == TDataSetState::dsEdit;
    const QString rada = text(kPostingRada);
    const QString cislo = text(kPostingCislo);
    // The lines stand under the designation the header had when its edit began.
    const QString oldRada = inserting || side.editRada.isEmpty() ? rada : side.editRada;
    const QString oldCislo = inserting || side.editCislo.isEmpty() ? cislo : side.editCislo;
    const int modeIndex = h.FieldByName(u"ZpusobUctovani"_s)->Index();
    // With no remembered values, or fewer than the field's index, the old mode is empty and so
    // never equals A.
    const QString oldMode = modeIndex < side.oldValues.size() ? side.oldValues.at(modeIndex).toString() : QString();
    const QString uctovano = text(u"Uctovano"_s);
    db::Database& db = SharedDb();
    data::TdmAbs::JoinSaveUnit(h, db);
    // A transaction is opened only when none is running. Otherwise the surrounding one decides
    // about the commit, and the posting stands or falls with the invoice.
    std::optional<db::Transaction> own;
    if (db.transactionDepth() == 0)
        own.emplace(db);
    // Entries may stand under the old or the new designation, so both are cleared; when they are
    // equal, one removal is enough.
    const auto removeAll = [&]() {
        journal->Remove(oldRada, oldCislo);
        if (oldRada != rada || oldCislo != cislo)
            journal->Remove(rada, cislo);
    };
    const auto refuse = [](const QString& reason) {
        dataset::TRefusal(u"PostingFailed"_s,
                          u"Nelze provést zaúčtování do deníku, zkontrolujte deník, uložte v deníku provedené změny. "
                          "Můžete také v prvotním dokladu nastavit způsob účtování P a zaúčtování provést později."_s +
                              (reason.isEmpty() ? QString() : u"\n"_s + reason))
            .Raise();
    };
    // A journal changed by hand is changed again only when the user says so:
    // asked at once outside a save, as a decision of the save inside one.
    const auto confirmed = [&h, &side](const QString& decision, const QString& question) {
        if (!h.SaveUnit())
            return MsgBoxWarning(side.caption, question, MB_YESNO) == IDYES;
        const std::optional<bool> yes = h.Decision(decision);
        // An undecided question ends this pass with a refusal that carries it. Raise must leave by
        // an exception here, as the next line reads the answer without a further check.
        if (!yes)
            dataset::TRefusal::Choose(decision, question, side.caption).Raise();
        return *yes;
    };
    // Any mode but A means no automatic posting. Entries are removed only when the mode was A
    // before the edit; an invoice that was not in mode A keeps whatever the journal holds for it.
    if (text(u"ZpusobUctovani"_s) != u"A"_s) {
        if (side.oldValues.isEmpty() || oldMode != u"A"_s)
            return true;
        // Declining keeps the hand-made entries and the R mark, and the save still goes on with
        // the new mode.
        if (!noQuestion && uctovano == u"R"_s &&
            !confirmed(kDecisionUnpostManualPosting,
                       u"Účtování v deníku bylo ručně změněno nebo rozúčtováno, zrušit účtování?"_s))
            return true;
        // The busy check comes before the first write, so the abort has no journal changes to
        // undo.
        if (journal->JournalBusy())
            dataset::Abort();
        try {
            // The savepoint joins both removals into one step: it is released only after both
            // succeeded, so a failure in the second does not keep the first.
            db::Savepoint part(db);
            removeAll();
            part.release();
        } catch (const dataset::EAbort&) {
            // This handler must stand before the general one, so that a cancellation passes on as
            // it is and is not reported as a posting failure.
            throw;
        } catch (const std::exception& e) {
            refuse(QString::fromUtf8(e.what()));
        }
        // The field can be assigned only while the header is being edited or inserted; in other
        // states the mark is left alone.
        if (editing)
            h.FieldByName(u"Uctovano"_s)->SetAsString(u"N"_s);
        if (own)
            own->commit();
        return true;
    }
    if (!noQuestion && uctovano == u"R"_s &&
        !confirmed(kDecisionRepostManualPosting,
                   u"Účtování v deníku bylo ručně změněno nebo rozúčtováno, zaúčtovat znovu?"_s))
        return true;
    if (journal->JournalBusy())
        dataset::Abort();
    const TFieldReader value = [&h](const QString& name) { return h.FieldByName(name)->Value(); };
    TInvoiceJournalDocument doc = JournalDocumentOf(received, value);
    // Replace receives both designations, so lines written before a renumbering can be found under
    // the old one.
    doc.OldRada = oldRada;
    doc.OldCislo = oldCislo;
    try {
        db::Savepoint part(db);
        const TPostingSettings settings = ReadPostingSettings(received);
        const TPostingHeader header = PostingHeaderOf(settings, value);
        std::vector<TPostingRow> rows;
        // Items may still stand under another designation than the header, so the remembered item
        // key goes first and the header's key is the fallback. With PocetPolozek at zero nothing
        // is read, and the posting is built from the header and an empty row list.
        if (header.PocetPolozek != 0)
            rows = GroupPostingItems(ReadPostingItems(received, side.itemsRada.isEmpty() ? rada : side.itemsRada,
                                                      side.itemsCislo.isEmpty() ? cislo : side.itemsCislo));
        journal->Replace(doc, BuildInvoicePosting(header, rows));
        part.release();
    } catch (const dataset::EAbort&) {
        throw;
    } catch (const std::exception& e) {
        // Nothing of the posting stays and the invoice is not stored
        // without the lines it should have.
        data::RefuseRelatedUpdate(Ledger().JournalCaption(), e);
    }
    // The mark A is set only after the entries were written. It also replaces an earlier R, so the
    // next save does not ask about manual changes.
    if (editing)
        h.FieldByName(u"Uctovano"_s)->SetAsString(u"A"_s);
    if (own)
        own->commit();
    return true;
}

bool TdmS::PostVydaneFaktLine(bool batch, bool replaceAll, const QString& text, const QString& druh, double amount,
                              bool withVat, const QString& ucetMD, const QString& ucetDal, const QString& typDPH,
                              double dphz, double dphs, int poradi)
{
    TPostingEntry row;
    row.Poradi = poradi;
    row.Text = text;
    row.Druh = druh;
    row.Amount = amount;
    row.WithVat = withVat;
    row.UcetMD = ucetMD;
    row.UcetD = ucetDal;
    row.TypDPH = typDPH;
    row.DPHz = dphz;
    row.DPHs = dphs;
    // The lambda holds the row by reference, which is sound because PostFaktEntry calls it before
    // returning.
    return PostFaktEntry(false, batch, replaceAll, [&row](const TPostingHeader& h) { return RowEntry(h, row); });
}

bool TdmS::PostVydaneFaktRoundingLine(bool batch, bool replaceAll, int poradi)
{
    return PostFaktEntry(false, batch, replaceAll,
                         [poradi](const TPostingHeader& h) { return IssuedRoundingEntry(h, poradi); });
}

bool TdmS::PostVydaneFaktDifferenceLine(bool batch, bool replaceAll, double amount, int poradi)
{
    return PostFaktEntry(false, batch, replaceAll, [amount, poradi](const TPostingHeader& h) {
        return IssuedDifferenceEntry(h, amount, poradi);
    });
}

bool TdmS::PostPrijateFaktLine(bool batch, bool replaceAll, const QString& text, const QString& druh, double amount,
                               bool withVat, const QString& ucetMD, const QString& ucetDal, const QString& typDPH,
                               double dphz, double dphs, int poradi)
{
    TPostingEntry row;
    row.Poradi = poradi;
    row.Text = text;
    row.Druh = druh;
    row.Amount = amount;
    row.WithVat = withVat;
    row.UcetMD = ucetMD;
    row.UcetD = ucetDal;
    row.TypDPH = typDPH;
    row.DPHz = dphz;
    row.DPHs = dphs;
    return PostFaktEntry(true, batch, replaceAll, [&row](const TPostingHeader& h) { return RowEntry(h, row); });
}

bool TdmS::PostPrijateFaktRounding(bool batch, bool replaceAll, int poradi)
{
    return PostFaktEntry(true, batch, replaceAll,
                         [poradi](const TPostingHeader& h) { return ReceivedRoundingEntry(h, poradi); });
}

// Writes one entry for the current header, built by the given function from the same header data
// as the full posting. True also covers the case where the function yields no entry and nothing is
// written; false means no journal or a failure, whose reason is not passed on. Unlike
// PostFaktToJournal it opens no transaction, asks nothing and leaves Uctovano unchanged.
bool TdmS::PostFaktEntry(bool received, bool batch, bool replaceAll,
                         const std::function<std::optional<TPostingEntry>(const TPostingHeader&)>& entry)
{
    TInvoiceJournal* journal = InvoiceJournal();
    if (!journal)
        return false;
    TFTable& h = Side(received).header;
    const TFieldReader value = [&h](const QString& name) { return h.FieldByName(name)->Value(); };
    try {
        const std::optional<TPostingEntry> e = entry(PostingHeaderOf(ReadPostingSettings(received), value));
        if (!e)
            return true;
        TInvoiceJournalDocument doc = JournalDocumentOf(received, value);
        doc.OldRada = doc.DoklSRada;
        doc.OldCislo = doc.DoklSCislo;
        // Batch takes precedence: when both flags are set, the entry is appended to the batch and
        // replaceAll has no effect.
        if (batch)
            journal->AppendBatch(doc, {*e});
        else if (replaceAll)
            journal->Replace(doc, {*e});
        else
            journal->Append(doc, {*e});
        return true;
    } catch (const dataset::EAbort&) {
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

bool TdmS::UnpostPrijateFakt() { return UnpostFakt(true); }
bool TdmS::UnpostVydaneFakt() { return UnpostFakt(false); }

// Uses the header's current designation, not the one from before an edit. A failure is shown to
// the user at once and gives false, while a cancellation passes through to the caller.
bool TdmS::UnpostFakt(bool received)
{
    if (!InvoiceJournal())
        return false;
    TFTable& h = Side(received).header;
    try {
        UnpostInvoiceFromJournal(h.FieldByName(kPostingRada)->AsString(), h.FieldByName(kPostingCislo)->AsString(),
                                 false);
        return true;
    } catch (const dataset::EAbort&) {
        throw;
    } catch (const std::exception& e) {
        MsgBoxError(Side(received).caption, QString::fromUtf8(e.what()));
        return false;
    }
}

// True means that no stored item with a kind lacks an account; any agenda other than PF and VF
// passes unchecked. Item changes not yet written to the database are not seen.
bool TdmS::CheckFaktItemAccounts(const QString& agenda)
{
    if (agenda != u"PF"_s && agenda != u"VF"_s)
        return true;
    // The stored items of the current header, found by the designation they
    // stand under; the item table's position and controls are not touched.
    TSide side = Side(agenda == u"PF"_s);
    const QString rada = side.itemsRada.isEmpty() ? side.header.FieldByName(kPostingRada)->AsString() : side.itemsRada;
    const QString cislo =
        side.itemsCislo.isEmpty() ? side.header.FieldByName(kPostingCislo)->AsString() : side.itemsCislo;
    db::Database& db = SharedDb();
    SqlBuilder q;
    q.raw(u"select count(*) from "_s).ident(db.requireTable(side.itemTable)).raw(u" where "_s);
    q.append(SqlBuilder::equals({kPostingRada, kPostingCislo}, {rada, cislo}));
    // Null and empty text count alike. An item with a kind, UcetMD 311 and a null UcetDal is
    // counted and makes the check fail; an item without a kind is not counted, even with both
    // accounts blank.
    q.raw(u" and coalesce("_s).ident(u"Druh"_s).raw(u", '') <> '' and (coalesce("_s).ident(u"UcetMD"_s);
    q.raw(u", '') = '' or coalesce("_s).ident(u"UcetDal"_s).raw(u", '') = '')"_s);
    return db.scalar(q).toLongLong() == 0;
}

}  // namespace pelorn::invoicing
