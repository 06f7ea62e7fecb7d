/*
 * Shared helpers for the data modules: discrepancy reporting, edit-state and confirmation guards,
 * table copying, VAT amounts, Czech display texts and small price and quantity formulas. Two
 * pieces of state are set from outside and read at each use: the discrepancy view, and the
 * provider of the firm's VAT flags. Without them, discrepancies are not displayed and the VAT
 * helpers work with default flags. Copying runs in two stages: CopyTableFromDatabase resolves
 * which source field feeds each target field, then CopyTableRows replaces the target's rows in one
 * transaction. The text and formula functions at the end depend on their arguments alone.
 */
#include "data/DataModUtils.h"

#include "data/DAbs.h"
#include "data/DataModLsys.h"
#include "foundation/FDBTable.h"
#include "foundation/FErrors.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "foundation/QGGenUtils.h"
#include "foundation/FSqlTexts.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Transaction.h"

#include <cmath>

namespace pelorn::data {

using namespace Qt::StringLiterals;

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;

namespace {
// Not owned: nothing here deletes the view, so whoever registers it must unregister it before
// destroying it.
TErrorWarningListView* s_view = nullptr;

}  // namespace

// Hands back the view that was registered before, so a temporary view can put its predecessor back
// when it ends. Passing null detaches the current one.
TErrorWarningListView* SetErrorWarningListView(TErrorWarningListView* view)
{
    TErrorWarningListView* previous = s_view;
    s_view = view;
    return previous;
}
TErrorWarningListView* ErrorWarningListView() { return s_view; }

// True tells the caller that the discrepancies stand in the way. Errors give true whatever the
// user answers, and even with no view registered. Warnings alone give true only if the user
// confirmed the list with a warning picked; otherwise they let the caller go on.
bool ShowDiscrepancies(const QString& caption, const TCheckList& errors, const TCheckList& warnings)
{
    if (errors.IsEmpty() && warnings.IsEmpty())
        return false;
    // Warnings count only when a view is registered and asks for them, so with no view a
    // warnings-only result ends in the false below.
    const bool reportWarnings = s_view && s_view->ReportWarnings();
    if (errors.IsEmpty() && !reportWarnings)
        return false;
    bool result = !errors.IsEmpty();
    if (!s_view)
        return result;
    // Suppressed warnings go in as an empty list, so the view then has only error lines to offer.
    const TErrorWarningAnswer answer = s_view->Show(QStringLiteral("Nesrovnalosti - ") + caption, errors.Lines,
                                                    reportWarnings ? warnings.Lines : QStringList());
    if (answer.Ok && answer.PickedIndex >= 0) {
        // PickedIndex counts within the list named by PickedWarning, not across both. Fields must
        // run parallel to Lines: the bound is checked against the line count, and Fields.at throws
        // if it is shorter.
        const TCheckList& list = answer.PickedWarning ? warnings : errors;
        if (answer.PickedIndex < list.Count()) {
            TField* field = list.Fields.at(answer.PickedIndex);
            if (field)
                s_view->FocusField(field);
        }
        // Picking a warning means the user wants to correct it, which turns a warnings-only
        // outcome into a stop.
        if (answer.PickedWarning)
            result = true;
    }
    return result;
}

// Display only: the user's answer is dropped and nothing happens without a view. Use
// ShowDiscrepancies where the result has to decide something.
void ShowDiscrepancyList(const QString& caption, const QStringList& list)
{
    if (s_view)
        s_view->Show(QStringLiteral("Nesrovnalosti - ") + caption, list, {});
}

// Appends to names rather than replacing it, so one string can be passed through several tables
// and end up as a comma-separated list. A table that is not being edited leaves names untouched
// and returns false.
bool CollectEditingTable(TFTable& table, QString& names)
{
    if (!IsEditMode(table.State()))
        return false;
    QString label = TdmAbs::TableDisplayLabel(table.TableName());
    // A table without a display label is listed under its table name, so the message does not show
    // a gap.
    if (label.isEmpty())
        label = table.TableName();
    if (!names.isEmpty())
        names += QStringLiteral(", ");
    names += label;
    return true;
}

// True means the message was shown and the caller must give up its operation; the unsaved record
// itself is left as it is.
bool WarnIfTableEditing(TFTable& table)
{
    QString names;
    if (!CollectEditingTable(table, names))
        return false;
    MsgBoxError(QString(),
                QStringLiteral("Požadovanou operaci nelze provést, protože potřebné seznamy nebo agendy [%1] "
                               "obsahují rozpracované a neuložené záznamy. Uložte rozpracované záznamy a pak "
                               "zopakujte požadovanou operaci znovu.")
                    .arg(names));
    return true;
}

// Switches both confirmations off and returns their former state for RestoreTableConfirmations.
// The delete flag sits in the low byte and the post flag in the high byte: delete on and post off
// gives 1, the reverse gives 256, both give 257. Nested calls must be undone innermost first,
// since an inner call saves the already suspended state.
quint16 SuspendTableConfirmations(TFTable& table)
{
    const quint16 saved = quint16((table.ConfirmUsrDelete() ? 1 : 0) | ((table.ConfirmUsrPost() ? 1 : 0) << 8));
    table.SetConfirmUsrDelete(false);
    table.SetConfirmUsrPost(false);
    return saved;
}

// Expects the value that SuspendTableConfirmations returned for this same table. Any nonzero byte
// switches its flag on.
void RestoreTableConfirmations(TFTable& table, quint16 saved)
{
    table.SetConfirmUsrDelete((saved & 0xFF) != 0);
    table.SetConfirmUsrPost((saved >> 8) != 0);
}

void PostWithoutConfirmation(TFTable& table)
{
    const bool confirm = table.ConfirmUsrPost();
    table.SetConfirmUsrPost(false);
    try {
        table.Post();
    } catch (...) {
        // The setting must come back on failure too, or later posts on this table would go through
        // without asking. The exception itself is left to the caller.
        table.SetConfirmUsrPost(confirm);
        throw;
    }
    table.SetConfirmUsrPost(confirm);
}

// True when the record was posted or there was nothing to post; false means the post failed and
// the caller should not continue.
bool PostWithErrorMessage(TDataSet& dataSet)
{
    if (!IsEditMode(dataSet.State()))
        return true;
    try {
        dataSet.Post();
    } catch (const dataset::EAbort&) {
        // An abort ends quietly with no box. This handler has to stay ahead of the general one,
        // which shows a message.
        return false;
    } catch (const std::exception& e) {
        MsgBoxError(QString(), QStringLiteral("Nastala chyba: \n%1").arg(ErrorText(e)));
        return false;
    }
    return true;
}

// Pairs the fields by position and stops at the shorter list. A null source value is skipped, so
// the target field keeps whatever it held, such as a default set when the record was appended. The
// pointers are used without a check, so both lists must be free of nulls.
void CopyFieldValues(const std::vector<TField*>& sources, const std::vector<TField*>& targets)
{
    for (size_t i = 0; i < sources.size() && i < targets.size(); ++i)
        if (!sources[i]->IsNull())
            targets[i]->SetValue(sources[i]->Value());
}

// Replaces the whole content of target with the rows of source. Each fieldMap line reads
// target=source; lines without an equals sign, or naming a field that either table lacks, are
// skipped. On success both tables stay open. A standard exception is reported in a message box and
// gives false.
bool CopyTableRows(TFTable& source, TFTable& target, const QStringList& fieldMap, const TCopyProgress& progress)
{
    bool sourceBatch = false, targetBatch = false;
    db::Database* database = target.Database();
    // Optional so that begin runs inside the try: if it fails, the handler below sees that there
    // is nothing to roll back.
    std::optional<db::Transaction> tx;
    try {
        // The rows are deleted by direct SQL, behind the dataset's back, so the target is closed
        // first and reopened on the emptied table.
        target.Close();
        // The old rows go and the new ones come in one unit of work: an
        // error leaves the target as it was.
        tx.emplace(database->begin());
        database->exec(QStringLiteral("DELETE FROM %1").arg(SqlTableRef(target)));
        target.Open();
        source.Open();
        int position = 0;
        int total = source.RecordCount();
        if (progress)
            progress(position, total);
        // The two flags record which tables entered batch mode here, so that both the error path
        // and the normal end leave it only for those.
        sourceBatch = source.OpenForBatch(false);
        targetBatch = target.OpenForBatch(false);
        std::vector<TField*> sources, targets;
        for (const QString& line : fieldMap) {
            const int eq = line.indexOf(u'=');
            if (eq < 0)
                continue;
            // Both lists grow together, so index i in one belongs to index i in the other, as
            // CopyFieldValues requires.
            TField* t = target.FindField(line.left(eq).trimmed());
            TField* s = source.FindField(line.mid(eq + 1).trimmed());
            if (t && s) {
                targets.push_back(t);
                sources.push_back(s);
            }
        }
        source.First();
        while (!source.Eof()) {
            if (progress)
                progress(position, total);
            target.Append();
            CopyFieldValues(sources, targets);
            target.Post();
            source.Next();
        }
        tx->commit();
        if (progress) {
            int end = total;
            progress(end, total);
        }
    } catch (const std::exception& e) {
        const QString message = ErrorText(e);
        // A failure between Append and Post leaves a half-filled record in the target. It is
        // cancelled before the rollback and the refresh.
        if (target.State() == TDataSetState::dsEdit || target.State() == TDataSetState::dsInsert)
            target.Cancel();
        if (tx) {
            try {
                tx->rollback();
            } catch (const std::exception&) {
                // Gone with its connection.
            }
        }
        if (sourceBatch)
            source.CloseForBatch();
        if (targetBatch)
            target.CloseForBatch();
        // The dataset may still hold rows that the rollback has just removed, so it is read again.
        if (target.Active())
            target.Refresh();
        MsgBoxError(QString(),
                    QStringLiteral("Chyba při převodu dat z tabulky %1\n%2").arg(SqlTableFileRef(source), message));
        return false;
    }
    if (sourceBatch)
        source.CloseForBatch();
    if (targetBatch)
        target.CloseForBatch();
    return true;
}

// Copies a table of the same or another name from sourceDb. An empty sourceTableName means the
// target's own name. The target ends open or closed as the caller had it, whether or not the copy
// succeeded.
bool CopyTableFromDatabase(db::Database& sourceDb, TFTable& target, const TCopyProgress& progress,
                           const QStringList& fieldMap, const QString& sourceTableName)
{
    const bool wasActive = target.Active();
    TFTable source(&sourceDb);
    source.SetTableName(sourceTableName.isEmpty() ? target.TableName() : sourceTableName);
    source.SetConfirmUsrPost(false);
    source.SetConfirmUsrDelete(false);
    QStringList map;
    try {
        source.Open();
        if (!target.Active())
            target.Open();
        // Builds a complete map from the target's side. The first fieldMap line for a field wins,
        // compared without regard to case; fields with no usable source are left out and so get no
        // value from the copy.
        for (int i = 0; i < target.FieldCount(); ++i) {
            const QString name = target.Fields(i)->FieldName();
            QString from;
            for (const QString& line : fieldMap) {
                const int eq = line.indexOf(u'=');
                if (eq >= 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
                    from = line.mid(eq + 1).trimmed();
                    break;
                }
            }
            // A mapping to a field the source lacks falls back to the same name. With the line A=B
            // and a source that has A but not B, the entry becomes A=A.
            if (from.isEmpty() || !source.FindField(from))
                from = source.FindField(name) ? name : QString();
            if (!from.isEmpty())
                map.append(name + u'=' + from);
        }
        // Opened only to look up its fields; CopyTableRows opens it again for the rows.
        source.Close();
    } catch (const std::exception& e) {
        MsgBoxError(
            QString(),
            QStringLiteral("Chyba při převodu dat z tabulky %1\n%2").arg(SqlTableFileRef(source), ErrorText(e)));
        if (!wasActive && target.Active())
            target.Close();
        return false;
    }
    const bool ok = CopyTableRows(source, target, map, progress);
    if (!wasActive && target.Active())
        target.Close();
    // CopyTableRows closes the target early and may fail before reopening it, so a table that was
    // open on entry is opened again.
    if (wasActive && !target.Active())
        target.Open();
    return ok;
}

namespace {
std::function<TFirmaVatFlags()>& VatFlagsProvider()
{
    // Created on first use, so a provider can be registered even from another file's static
    // initialisation.
    static std::function<TFirmaVatFlags()> provider;
    return provider;
}
}  // namespace

void SetFirmaVatFlagsProvider(std::function<TFirmaVatFlags()> provider) { VatFlagsProvider() = std::move(provider); }
// Asks the provider on each call, so a change in the firm's settings takes effect with the next
// calculation.
TFirmaVatFlags FirmaVatFlags() { return VatFlagsProvider() ? VatFlagsProvider()() : TFirmaVatFlags(); }

double FirmaVatAmount(double rate, double base, int order)
{
    const TFirmaVatFlags f = FirmaVatFlags();
    return VatFromBaseRounded(f.ZaokDPHNahoru, f.DPHSlovensko, false, rate, base, order);
}

double FirmaVatInGross(double rate, double gross, int order)
{
    const TFirmaVatFlags f = FirmaVatFlags();
    return VatFromGrossRounded(f.ZaokDPHNahoru, f.DPHSlovensko, false, rate, gross, order);
}

double VatOfBaseRoundedUp(double rate, double base, int order)
{
    return VatFromBaseRoundedUp(FirmaVatFlags().DPHSlovensko, false, order, rate, base);
}

double VatInGrossRoundedUp(double rate, double gross, int order)
{
    return VatFromGrossRoundedUp(FirmaVatFlags().DPHSlovensko, false, order, rate, gross);
}

double RoundPriceWithVat(int order, bool withVat, bool roundUp, double price, double rate)
{
    double x = price;
    if (withVat)
        x += FirmaVatAmount(rate, price, 9);
    return roundUp ? RoundUpEx(order, x) : RoundEx(order, x);
}

// Takes its rounding flags from the caller instead of the firm's provider. With pricesWithVat the
// amount already contains the tax, which is extracted from it; otherwise the tax is computed on
// top.
double InvoiceVatAmount(bool pricesWithVat, bool roundUp, bool toTenths, double rate, double amount, bool toUnits,
                        int order)
{
    return pricesWithVat ? VatFromGrossRounded(roundUp, toTenths, toUnits, rate, amount, order)
                         : VatFromBaseRounded(roundUp, toTenths, toUnits, rate, amount, order);
}

QString DokladKindText(const QString& agenda)
{
    if (agenda == u"PF")
        return QStringLiteral("Přijaté faktury");
    if (agenda == u"VF")
        return QStringLiteral("Vydané faktury");
    if (agenda == u"SO")
        return QStringLiteral("Skladové operace");
    if (agenda == u"O")
        return QStringLiteral("Objednávky");
    return QStringLiteral("Neurčeno");
}

// An initial state takes precedence over a transfer. A direction of zero is worded as an issue,
// although PohybUnitProfit and PohybProfit give no profit for it.
QString PohybKindText(double direction, bool isInitialState, bool isTransfer)
{
    if (isInitialState)
        return QStringLiteral("Počáteční stav");
    if (isTransfer)
        return direction <= 0 ? QStringLiteral("Převod mezi sklady výdej")
                              : QStringLiteral("Převod mezi sklady příjem");
    return direction <= 0 ? QStringLiteral("Výdej ze skladu") : QStringLiteral("Příjem na sklad");
}

QString SklOperKindText(const QString& typDokladu)
{
    if (typDokladu == u"N")
        return QStringLiteral("Skladová příjemka");
    if (typDokladu == u"R")
        return QStringLiteral("Skladová výdejka");
    if (typDokladu == u"I")
        return QStringLiteral("Inventura");
    if (typDokladu == u"S")
        return QStringLiteral("Skladový převod");
    return QStringLiteral("Neurčeno");
}

QString CenikItemKindText(const QString& kind)
{
    // The appended space guarantees a first character, so an empty kind reaches the default branch
    // instead of indexing an empty string. Only the first character counts, and case matters.
    switch ((kind + u' ').at(0).unicode()) {
        case 'Z':
            return QStringLiteral("Zboží");
        case 'V':
            return QStringLiteral("Výrobek");
        case 'M':
            return QStringLiteral("Materiál");
        case 'P':
            return QStringLiteral("Polotovar");
        case 'O':
            return QStringLiteral("Obal");
        case 'L':
            return QStringLiteral("Služba");
        case 'S':
            return QStringLiteral("Sestava");
        default:
            return QStringLiteral("Neurčeno");
    }
}

QString ObjednavkaStateText(const QString& stav)
{
    if (stav == u"V")
        return QStringLiteral("Vyřízená");
    if (stav == u"C")
        return QStringLiteral("Částečně vyřízená");
    return QStringLiteral("Nevyřízená");
}

// Fills both outputs on either branch. Anything other than V, including an empty kind, is worded
// as a received order. Note the parameter order: role comes before title.
void ObjednavkaKindTexts(const QString& kind, QString& role, QString& title)
{
    if (kind == u"V") {
        title = QStringLiteral(" Vystavená objednávka ");
        role = QStringLiteral(" Dodavatel ");
    } else {
        title = QStringLiteral(" Přijatá objednávka ");
        role = QStringLiteral(" Odběratel ");
    }
}

QString PostedStateText(const QString& state)
{
    if (state == u"A")
        return QStringLiteral("Ano");
    if (state == u"R")
        return QStringLiteral("Ručně");
    if (state == u"M")
        return QStringLiteral("Dříve");
    return QStringLiteral("Ne");
}

// The surrounding spaces are part of the returned text. An unknown type gives an empty string
// here, not the "Neurčeno" that DokladKindText returns.
QString FakturaKindText(const QString& typDokladu)
{
    if (typDokladu == u"F")
        return QStringLiteral(" Faktura ");
    if (typDokladu == u"P")
        return QStringLiteral(" Proforma faktura ");
    if (typDokladu == u"Z")
        return QStringLiteral(" Zálohová faktura ");
    if (typDokladu == u"J")
        return QStringLiteral(" Celní deklarace (JCD) ");
    if (typDokladu == u"D")
        return QStringLiteral(" Dobropis ");
    return {};
}

QString DokladStateText(bool ukonceno)
{
    return ukonceno ? QStringLiteral(" Ukončený doklad ") : QStringLiteral(" Rozpracovaný doklad ");
}

QString PlneniKindText(const QString& kind)
{
    if (kind == u"P")
        return QStringLiteral("přijaté plnění");
    if (kind == u"U")
        return QStringLiteral("uskutečněné plnění");
    if (kind == u"V")
        return QStringLiteral("vrácená daň");
    return {};
}

QString IntrastatUnitText(const QString& code)
{
    // Built once, on the first call, and shared afterwards. Codes must match in upper case; an
    // unknown one gives an empty string.
    static const QHash<QString, QString> units = {
        {u"ASV"_s, u"% obsah"_s},
        {u"CCT"_s, u"Nosnost v metrických tunách"_s},
        {u"CEN"_s, u"Sto kusů"_s},
        {u"CTM"_s, u"Počet karátů (200 miligramů)"_s},
        {u"DHS"_s, u"Kilogram dihydrostreptomicinu"_s},
        {u"DTN"_s, u"Sto kilogramů"_s},
        {u"EUR"_s, u"Euro (používá se pro statistické účely)"_s},
        {u"GFI"_s, u"Gram štěpných izotopů"_s},
        {u"GRM"_s, u"Gram"_s},
        {u"GRT"_s, u"Hrubá hmotnost"_s},
        {u"GTO"_s, u"Celková tonáž"_s},
        {u"HLT"_s, u"Hektolitr"_s},
        {u"HMT"_s, u"Sto metrů"_s},
        {u"KCC"_s, u"Kilogram cholin chloridu"_s},
        {u"KCL"_s, u"Tuna chloridu draselného"_s},
        {u"KGM"_s, u"Kilogram"_s},
        {u"KHO"_s, u"Kilogram peroxidu vodíku"_s},
        {u"KLT"_s, u"Kilolitr (1000 litrů)"_s},
        {u"KMA"_s, u"Kilogram methylaminu"_s},
        {u"KNE"_s, u"Hmotnost pevného podílu v kilogramech"_s},
        {u"KNI"_s, u"Kilogram dusíku"_s},
        {u"KNS"_s, u"Kilogram jmenovité substance"_s},
        {u"KPH"_s, u"Kilogram hydroxidu potaše a leptavého potaše"_s},
        {u"KPO"_s, u"Kilogram oxidu potaše"_s},
        {u"KPP"_s, u"Kilogram anhydridu a pentoxidu fosforu"_s},
        {u"KSD"_s, u"Kilogram 90% suché substance"_s},
        {u"KSH"_s, u"Kilogram hydroxidu sody a leptavé sody"_s},
        {u"KUR"_s, u"Kilogram uranu"_s},
        {u"LPA"_s, u"Litr čistého alkoholu"_s},
        {u"LTR"_s, u"Litr"_s},
        {u"MIL"_s, u"Tisíc kusů"_s},
        {u"MPR"_s, u"Tisíc párů (používá se pro statistické účely)"_s},
        {u"MQM"_s, u"Tisíc krychlových metrů"_s},
        {u"MTK"_s, u"Čtvereční metr"_s},
        {u"MTQ"_s, u"Krychlový metr"_s},
        {u"MTR"_s, u"Metr"_s},
        {u"NEL"_s, u"Počet článků"_s},
        {u"NPR"_s, u"Počet párů"_s},
        {u"PCE"_s, u"Počet kusů"_s},
        {u"TJO"_s, u"Terajoule"_s},
        {u"TNE"_s, u"Tuna"_s},
        {u"ZZZ"_s, u"Bez doplňkové jednotky"_s},
    };
    return units.value(code);
}

double PohybLineTotal(double unitPrice, double quantity) { return unitPrice * quantity; }
// The sign of direction carries into the result: 3 packs of 12 with direction -1 give -36.
double PohybBaseQuantity(double quantity, double direction, double unitsPerBase)
{
    return quantity * direction * unitsPerBase;
}
// Profit per base unit, for issues only (negative direction). A pack of 12 sold at 120 with a
// stock price of 8 gives 120 / 12 - 8 = 2. The zero check also guards the division.
double PohybUnitProfit(double unitPrice, double stockPrice, double unitsPerBase, double direction)
{
    if (direction >= 0 || unitsPerBase == 0)
        return 0;
    return unitPrice / unitsPerBase - stockPrice;
}
// Expects the per-base-unit profit of PohybUnitProfit, hence the factor unitsPerBase: 2 * 3 packs
// * 12 = 72. Direction only decides whether there is a profit; it does not change the sign, so
// quantity is passed unsigned.
double PohybProfit(double unitProfit, double quantity, double unitsPerBase, double direction)
{
    return direction >= 0 ? 0 : unitProfit * quantity * unitsPerBase;
}
double SignedQuantity(bool isReceipt, double a, double b) { return isReceipt ? a * b : -(a * b); }
double SklOperLineTotal(double unitPrice, double quantity) { return unitPrice * quantity; }
// Rounded per line, whereas PohybLineTotal and SklOperLineTotal return the raw product.
double InvoiceLineTotal(double unitPrice, double quantity) { return RoundEx(-2, unitPrice * quantity); }
double SumOfFive(double a, double b, double c, double d, double e) { return a + b + c + d + e; }
double TwoFactorProduct(double a, double b) { return a * b; }
// A price of 200 with 15 percent gives 170; a negative percent raises the price.
double PriceAfterDiscount(double price, double percent) { return percent != 0 ? price * (1 - percent / 100) : price; }
double Difference(double total, double advances) { return total - advances; }
double MovementDifference(double a, double b) { return a - b; }
// What remains between the amount to pay and the document's totals once advances are added back.
// To pay 1000, VAT table 1210.40, exempt 0 and advances 210 give -0.40. Foreign documents and
// those with both totals zero have no difference.
double RoundingDifference(bool isForeign, double advances, double vatTableTotal, double exemptTotal, double toPay)
{
    if (isForeign || (vatTableTotal == 0 && exemptTotal == 0))
        return 0;
    return RoundEx(-2, toPay - vatTableTotal - exemptTotal + advances);
}
double PriceWithSurcharge(int places, bool roundUp, double addend, double percent, double base)
{
    // The percentage applies to the base alone and the fixed addend comes after it: 200 with 10
    // percent and 5 gives 225 before rounding.
    const double x = base * (1 + percent / 100) + addend;
    return roundUp ? RoundUpEx(places, x) : RoundEx(places, x);
}
double LinkedUnitValue(bool perUnit, double unitsPerBase, double quantity, double value, double divisor, double factor)
{
    // The value is first raised by factor times its share per divisor: value 100, divisor 4 and
    // factor 2 give 150. For quantity 3 that is 50 per unit, or 5 per base unit with 10 base units
    // in each. Zero quantity returns the raised value with its sign; the divided results are
    // absolute.
    const double g = value + factor * (divisor != 0 ? value / divisor : 0);
    if (quantity == 0)
        return g;
    if (perUnit)
        return std::fabs(g / quantity);
    if (unitsPerBase == 0)
        return 0;
    return std::fabs(g / (quantity * unitsPerBase));
}
// Both deductions come first and the starting quantity last: 2, 3 and 10 give 5.
double AvailableQuantity(double a, double b, double c) { return c - b - a; }
QString ConcatTrimmed(const QString& a, const QString& b) { return a.trimmed() + b.trimmed(); }
double PriceQuantityProduct(double a, double b) { return a * b; }
// Gives -1 for types P and V and 1 for the others. Type R is settled by its balance: 100 + 50
// against 0 + 200 is the smaller side, so it counts as P and gives -1. Equal sides count as A.
int AccountSideSign(const QString& typUctu, double psmd, double obratMd, double psd, double obratD)
{
    const bool sideM = psmd + obratMd >= psd + obratD;
    QString type = typUctu;
    if (typUctu == u"R")
        type = sideM ? QStringLiteral("A") : QStringLiteral("P");
    return (type == u"P" || type == u"V") ? -1 : 1;
}
QString ConcatStr(const QString& a, const QString& b) { return a + b; }
bool IsEmptyText(const QString& s) { return s.isEmpty(); }
QString JoinWithSpaces(const QString& a, const QString& b, const QString& c, const QString& d)
{
    // Trimming after each join keeps empty parts from leaving doubled or trailing spaces: "a", "",
    // "c", "" gives "a c".
    return ((((a + u' ' + b).trimmed() + u' ' + c).trimmed()) + u' ' + d).trimmed();
}

}  // namespace pelorn::data
