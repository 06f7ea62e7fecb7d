/*
 * Carries issued-invoice data into other records and back: values for a cash receipt, stock
 * figures for a line, serial numbers, price-list items, and lines taken from a received invoice or
 * an order. The functions keep no state of their own apart from two replaceable hooks; tables,
 * database and ledger come from the TdmS passed in. For serial numbers, the pick query offers
 * candidates, the confirmation judges the dialog's outcome, and storing writes the rows, with Klic
 * 0 marking a number that has no row yet. Storing serial numbers and copying received items run in
 * a transaction and turn exceptions into error text.
 */
#include "invoicing/data/QSIssuedCommands.h"

#include "data/DataModUtils.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "ledger/data/DataModL.h"
#include "invoicing/data/DataModS.h"
#include "invoicing/data/QSIssuedRows.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "warehouse/data/QSRecord.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

namespace pelorn::invoicing {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// Returning a reference to a function-local static lets the setter and the storing loop share one
// object, built on first use. It starts empty, so callers test it before calling.
std::function<void(int)>& SerialHook()
{
    static std::function<void(int)> hook;
    return hook;
}

std::function<void(int)>& CopyHook()
{
    static std::function<void(int)> hook;
    return hook;
}

QString MessageOf(const std::exception& e)
{
    // Engine errors carry their own message. Other exceptions are decoded as UTF-8, which matches
    // the toStdString calls that build the Czech messages thrown below.
    if (const auto* engine = dynamic_cast<const db::EngineError*>(&e))
        return engine->message();
    return QString::fromUtf8(e.what());
}

// The warranty text read as a number: a leading minus negates it, of the
// rest only digits and the decimal separator count, no digit gives 0.
double WarrantyNumber(const QString& text)
{
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(u'-')) {
        negative = true;
        t.remove(0, 1);
    }
    QString kept;
    bool anyDigit = false;
    for (const QChar c : t) {
        if (c.isDigit()) {
            kept += c;
            anyDigit = true;
        } else if (c == u',' || c == u'.') {
            // The first separator becomes the decimal point and later ones are dropped, so "-1,5
            // r" gives -1.5, while "1.234,5" is read as 1.2345.
            if (!kept.contains(u'.'))
                kept += u'.';
        }
    }
    if (!anyDigit)
        return 0;
    const double value = kept.toDouble();
    return negative ? -value : value;
}

}  // namespace

// ---- cash receipt -------------------------------------------------------------------------

std::vector<std::pair<QString, QVariant>> CashReceiptValues(const std::function<QVariant(const QString&)>& invoice,
                                                            bool doubleEntry)
{
    // The pairs use the receipt's field names, and the callback supplies the invoice's values.
    // Both receipt dates come from DatumSpl; with double entry DatumDPH is passed as null. The
    // fields in the loop have the same name on both sides.
    std::vector<std::pair<QString, QVariant>> values;
    values.emplace_back(u"KdyVystaveno"_s, invoice(u"DatumSpl"_s));
    values.emplace_back(u"KdyUcPripad"_s, invoice(u"DatumSpl"_s));
    values.emplace_back(u"DatumDPH"_s, doubleEntry ? QVariant() : invoice(u"DatumDPH"_s));
    values.emplace_back(u"ZpracovatDPH"_s, false);
    for (const QString& name :
         {u"VarSym"_s, u"DokladS"_s, u"Text"_s, u"Firma"_s, u"FirmaNazev"_s, u"FirmaJmeno"_s, u"FirmaUlice"_s,
          u"FirmaMisto"_s, u"FirmaPSC"_s, u"FirmaStat"_s, u"FirmaICO"_s, u"FirmaDIC"_s})
        values.emplace_back(name, invoice(name));
    return values;
}

// ---- stock state --------------------------------------------------------------------------

QStringList LineStockState(TdmS& s, const QString& sklad, const QString& polozkaSkladu)
{
    // An empty list tells the caller that no stock figures were obtained, as opposed to figures
    // that are zero.
    double mnozstvi = 0, minMnozstvi = 0, objednano = 0, rezervace = 0, blokace = 0;
    if (!s.GetCenikStavy(sklad, polozkaSkladu, mnozstvi, minMnozstvi, objednano, rezervace, blokace))
        return {};
    // Pads to at least six characters with three decimals: 2.5 becomes " 2.500", and 1234.5
    // becomes "1234.500" without being cut.
    const auto f = [](double v) { return QString::asprintf("%*.*f", 6, 3, v); };
    // Labels and values alternate, so a reader must step through the list in twos.
    return {u"Lze vyskladnit"_s, f(data::AvailableQuantity(minMnozstvi, blokace, mnozstvi)),
            u"Stav skladu"_s,    f(mnozstvi),
            u"Blokovováno"_s,    f(blokace),
            u"Minimální stav"_s, f(minMnozstvi),
            u"Rezervováno"_s,    f(rezervace),
            u"Objednáno"_s,      f(objednano)};
}

// ---- serial numbers -------------------------------------------------------------------------

int SerialNumberCount(double mnozstvi, double zaklJednVJedn)
{
    // The factors pass through RoundEx separately and the product is not rounded again, so a
    // fractional quantity affects the count before the unit conversion multiplies it.
    return int(RoundEx(0, mnozstvi) * RoundEx(0, zaklJednVJedn));
}

QString WarrantyEnd(const QString& zarukaProdej, const QDate& datum)
{
    if (zarukaProdej.trimmed().isEmpty())
        return {};
    // Fractions of a month are cut off, so "1,5" counts as 1 and "0,5" as 0.
    const int months = int(std::trunc(WarrantyNumber(zarukaProdej)));
    // Text that yields less than one whole month, such as a worded warranty without digits, is
    // handed back unchanged instead of being turned into a date.
    if (months < 1)
        return zarukaProdej;
    // addMonths keeps to the end of shorter months: one month from 31.1.2025 gives 28.2.2025. An
    // invalid start date gives an empty string, which the storing code treats as no warranty end.
    return datum.addMonths(months).toString(u"d.M.yyyy"_s);
}

// The hook receives the zero-based index of a number just before its row is written, inside the
// open transaction. A std::exception thrown from it ends the storing before the commit.
void SetSerialNumberHook(std::function<void(int)> hook) { SerialHook() = std::move(hook); }

int SerialNumberKey(TdmS& s, const QString& sklad, const QString& polozkaSkladu, const QString& vyrCislo)
{
    db::Database& db = s.SharedDatabase();
    SqlBuilder q;
    q.raw(u"select "_s).ident(u"Klic"_s).raw(u" from "_s).ident(db.requireTable(s.taVyrCis.TableName()));
    q.where(SqlBuilder::equals({u"Sklad"_s, u"PolozkaSkladu"_s, u"VyrCislo"_s}, {sklad, polozkaSkladu, vyrCislo}));
    const QVariant klic = db.scalar(q);
    // A null result becomes 0, the same value that marks a new serial number when the line is
    // stored.
    return klic.isNull() ? 0 : klic.toInt();
}

SqlBuilder SerialNumberPickQuery(TdmS& s, bool receipt, const QString& dokladS, const QString& sklad,
                                 const QString& polozkaSkladu)
{
    db::Database& db = s.SharedDatabase();
    // The suffix selects one half of the paired columns: P for a receipt, V for an issue. The
    // warranty comes from the opposite half, so an issue lists DatumV together with ZarukaDoP.
    const QString side = receipt ? u"P"_s : u"V"_s;
    const QString other = receipt ? u"V"_s : u"P"_s;
    QString rada, cislo;
    s.Ledger().SplitDocumentNumber(dokladS, rada, cislo);
    SqlBuilder q;
    q.raw(u"select "_s).identList({u"Klic"_s, u"Datum"_s + side, u"VyrCislo"_s, u"ZarukaDo"_s + other});
    q.raw(u" from "_s).ident(db.requireTable(s.taVyrCis.TableName())).raw(u" where ("_s);
    // The first branch finds numbers already tied to this document, so reopening a line still
    // shows them.
    q.append(SqlBuilder::equals({u"Sklad"_s, u"PolozkaSkladu"_s, u"DoklRada"_s + side, u"DoklCislo"_s + side},
                                {sklad, polozkaSkladu, rada, cislo}));
    q.raw(u") or ("_s).append(SqlBuilder::equals({u"Sklad"_s, u"PolozkaSkladu"_s}, {sklad, polozkaSkladu}));
    // The second branch adds numbers of the same stock item whose date on this side is empty.
    // Storing a line fills DatumV, so a number given a date there is no longer offered to other
    // issues this way.
    q.raw(u" and "_s).ident(u"Datum"_s + side).raw(u" is null)"_s);
    q.append(SqlBuilder::orderBy({u"VyrCislo"_s}, {false}));
    return q;
}

bool SerialNumbersConfirmed(int dialogResult, const std::vector<TSerialNumber>& numbers)
{
    // Result 1 accepts the list without a further question, even when it is empty.
    if (dialogResult == 1)
        return true;
    // With result 2 the user is asked whether to keep the list, provided it contains at least one
    // number without a row. A list of existing numbers alone, or any other result, is declined
    // silently.
    const bool anyNew = std::any_of(numbers.begin(), numbers.end(), [](const TSerialNumber& n) { return n.Klic == 0; });
    if (dialogResult != 2 || numbers.empty() || !anyNew)
        return false;
    return MsgBoxQuestion(u"Seznam výrobních čísel"_s,
                          u"Zadaný počet výrobních čísel neodpovídá počtu položek.\r\nChcete je přesto uložit do "
                          u"seznamu výrobních čísel"_s) == IDYES;
}

void SetCopyItemsHook(std::function<void(int)> hook) { CopyHook() = std::move(hook); }

bool StoreLineSerialNumbers(TdmS& s, const TIssuedKey& invoice, int klicPol, const std::vector<TSerialNumber>& numbers,
                            QString& errorText)
{
    errorText.clear();
    db::Database& db = s.SharedDatabase();
    try {
        const QString headers = db.requireTable(s.taVydaneFaktH.TableName());
        const QString items = db.requireTable(s.taVydaneFaktP.TableName());
        const QString serials = db.requireTable(s.taVyrCis.TableName());
        // The series and number together identify the invoice; the line lookup below adds Klic to
        // them.
        const SqlBuilder key = SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {invoice.Rada, invoice.Cislo});
        const std::vector<TIssuedRow> h = ReadIssuedRows(db, headers, key);
        if (h.empty())
            throw std::runtime_error(u"Doklad %1 nebyl nalezen."_s.arg(invoice.Rada + invoice.Cislo).toStdString());
        const std::vector<TIssuedRow> line = ReadIssuedRows(
            db, items,
            SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s}, {invoice.Rada, invoice.Cislo, klicPol}));
        if (line.empty())
            throw std::runtime_error(u"Položka dokladu nebyla nalezena."_s.toStdString());
        // Warehouse and item are read from the stored line, not taken from the caller, so the line
        // must already be in the database when its numbers are saved.
        const QString sklad = line.front().Text(u"Sklad"_s);
        const QString polozka = line.front().Text(u"PolozkaSkladu"_s);
        const QDate datum = h.front().Value(u"KdyVyhotUD"_s).toDate();
        QString zaruka;
        {
            SqlBuilder q;
            q.raw(u"select "_s).ident(u"ZarukaProdej"_s).raw(u" from "_s);
            q.ident(db.requireTable(s.taCenik.TableName()));
            q.where(SqlBuilder::equals({u"Sklad"_s, u"PolozkaSkladu"_s}, {sklad, polozka}));
            zaruka = db.scalar(q).toString();
        }
        const QString zarukaDo = WarrantyEnd(zaruka, datum);

        // One transaction covers the whole list. An exception at any number leaves the block
        // without reaching the commit, so the list is not committed in part.
        auto tx = db.begin();
        int index = 0;
        for (const TSerialNumber& number : numbers) {
            if (SerialHook())
                SerialHook()(index);
            // Fields and values are matched by position, so anything added to one list must be
            // added to the other at the same place.
            QStringList fields = {u"DokladV"_s, u"AgendaV"_s,  u"DoklRadaV"_s, u"DoklCisloV"_s,
                                  u"DatumV"_s,  u"KlicPolV"_s, u"UID"_s,       u"Zmeneno"_s};
            // An invoice with an empty Agenda is recorded as "VF", and UID stays null when there
            // is no current user.
            QVariantList values = {
                h.front().Value(u"DokladS"_s),
                h.front().Value(u"Agenda"_s).toString().isEmpty() ? QVariant(u"VF"_s) : h.front().Value(u"Agenda"_s),
                invoice.Rada,
                invoice.Cislo,
                datum,
                klicPol,
                data::CurrentUser ? QVariant(data::CurrentUser->ID()) : QVariant(),
                QDateTime::currentDateTime()};
            // Without a warranty end the column is left out altogether, so an update keeps
            // whatever ZarukaDoV the row already had.
            if (!zarukaDo.isEmpty()) {
                fields << u"ZarukaDoV"_s;
                values << zarukaDo;
            }
            bool existing = false;
            // A nonzero key is checked against the table, because a row picked earlier may be gone
            // by now. Such a number is inserted again under a new key.
            if (number.Klic != 0) {
                SqlBuilder q;
                q.raw(u"select count(*) from "_s).ident(serials).where(SqlBuilder::equals({u"Klic"_s}, {number.Klic}));
                existing = db.scalar(q).toLongLong() > 0;
            }
            if (existing) {
                db.exec(SqlBuilder::update(serials, fields, values, SqlBuilder::equals({u"Klic"_s}, {number.Klic})));
            } else {
                SqlBuilder q;
                q.raw(u"select max("_s).ident(u"Klic"_s).raw(u") from "_s).ident(serials);
                // An empty table gives a null maximum, which reads as 0, so the first key is 1.
                // The maximum is queried again for each insert and includes rows just added: after
                // 41 come 42 and 43.
                const int klic = db.scalar(q).toInt() + 1;
                // Stock item and serial number are written for new rows only; an update changes
                // the issue side and leaves the number's identity alone.
                fields << u"Klic"_s << u"Sklad"_s << u"PolozkaSkladu"_s << u"VyrCislo"_s;
                values << klic << sklad << polozka << number.VyrCislo;
                db.exec(SqlBuilder::insert(serials, fields, values));
            }
            ++index;
        }
        tx.commit();
    } catch (const std::exception& e) {
        errorText = MessageOf(e);
        return false;
    }
    // The views are refreshed after the commit, so a failed attempt returns without touching them.
    s.RefreshSerialNumberViews();
    return true;
}

// ---- price-list item from a line ---------------------------------------------------------------

bool CreatePriceListItemFromLine(TdmS& s, const TPriceListLine& line, QString& message)
{
    if (line.Sklad.trimmed().isEmpty() || line.PolozkaSkladu.trimmed().isEmpty() || line.Text.trimmed().isEmpty() ||
        line.TypPolozky.trimmed().isEmpty()) {
        message = u"Nejsou vyplněny potřebné údaje pro zápis do ceníku."_s;
        return false;
    }
    // The record is read just to learn whether the item exists; its contents are not used.
    warehouse::TSRecord existing;
    if (s.ReadCenikRecord(line.Sklad, line.PolozkaSkladu, existing)) {
        message = u"Položka již existuje v ceníku, změňte označení skladové položky."_s;
        return false;
    }
    if (!s.InsertCenikFromInvoiceItem(line.Agenda, line.Sklad, line.PolozkaSkladu, line.CarovyKod, line.Text,
                                      line.TypPolozky, line.JednCena, 0.0, line.Jednotka, line.SazbaDPH, line.SazbaDPH,
                                      line.Firma, line.FirmaNazev)) {
        message = u"Nepodařilo se zapsat do ceníku. Vytvořte skladovou položku ručně."_s;
        return false;
    }
    // The message is filled on success too, so callers must judge the outcome by the return value.
    message = u"Položka byla vytvořena v ceníku"_s;
    return true;
}

// ---- items of a received invoice -------------------------------------------------------------

bool CopyReceivedInvoiceItems(TdmS& s, const TIssuedKey& received, const TIssuedKey& issued, QString& errorText)
{
    errorText.clear();
    TFTable& h = s.taVydaneFaktH;
    TFTable& p = s.taVydaneFaktP;
    // Both datasets must be free of pending edits, since the code below moves the header and
    // appends items through these same shared tables.
    if (h.State() != dataset::TDataSetState::dsBrowse || p.State() != dataset::TDataSetState::dsBrowse) {
        errorText = u"Nejprve uložte rozpracovaný doklad."_s;
        return false;
    }
    // The loop sets no document key on the new items, so the header has to stand on the target
    // invoice before anything is appended.
    if (!h.Locate(u"DoklSRada;DoklSCislo"_s, QVariant(QVariantList{issued.Rada, issued.Cislo}))) {
        errorText = u"Doklad %1 nebyl nalezen."_s.arg(issued.Rada + issued.Cislo);
        return false;
    }
    db::Database& db = s.SharedDatabase();
    bool ok = false;
    try {
        // The source lines are read completely before the first append, ordered by Klic so that
        // the copies follow the same sequence.
        const std::vector<TIssuedRow> lines = ReadIssuedRows(
            db, db.requireTable(s.taPrijateFaktP.TableName()),
            SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {received.Rada, received.Cislo}), {u"Klic"_s});
        auto tx = db.begin();
        // This object lives until the end of the try block, spanning the posts and the commit but
        // not the Cancel and Refresh calls further down.
        TdmS::TCheckSwitchOff checks(s.InvoiceCheckSwitches.VFPChecksOn);
        int index = 0;
        for (const TIssuedRow& line : lines) {
            p.Append();
            // Just these seven fields are taken over; anything else on the new item is not set
            // here.
            for (const QString& name : {u"Sklad"_s, u"PolozkaSkladu"_s, u"Text"_s, u"Mnozstvi"_s, u"Jednotka"_s,
                                        u"JednCena"_s, u"SazbaDPH"_s})
                p.FieldByName(name)->SetValue(line.Value(name));
            // The hook runs with the fields filled but the item not yet posted, so an exception
            // from it leaves the items table in an unfinished append.
            if (CopyHook())
                CopyHook()(index);
            p.Post();
            ++index;
        }
        tx.commit();
        ok = true;
    } catch (const std::exception& e) {
        errorText = MessageOf(e);
    }
    if (!ok) {
        // A failed post or hook can leave a record open. It is cancelled before the refresh so
        // that the tables return to browsing.
        if (p.State() != dataset::TDataSetState::dsBrowse)
            p.Cancel();
        if (h.State() != dataset::TDataSetState::dsBrowse)
            h.Cancel();
    }
    h.Refresh();
    // The header is located again after its refresh, and the items are refreshed last, so they are
    // reloaded with the target invoice as the current header.
    h.Locate(u"DoklSRada;DoklSCislo"_s, QVariant(QVariantList{issued.Rada, issued.Cislo}));
    p.Refresh();
    return ok;
}

// ---- linked documents and the items of an order ---------------------------------------------

bool LocateLinkedDocument(TdmS& s, TIssuedLinked kind, const QString& designation, QString& warning)
{
    warning.clear();
    QString rada, cislo, typ;
    // Any kind other than StockIssue is looked up as an order. The series, number and type
    // returned by the search are discarded; the caller gets the result and, on failure, a warning.
    const bool found = kind == TIssuedLinked::StockIssue ? s.LocateSklOperByDoklad(designation, rada, cislo)
                                                         : s.LocateObjByDoklad(designation, rada, cislo, typ);
    if (!found)
        warning = u"Odpovídající doklad %1 nebyl nalezen."_s.arg(designation);
    return found;
}

bool LoadOrderItems(TdmS& s, const QString& orderDesignation)
{
    // The second button is the default, so pressing Enter by habit does not fill the invoice.
    if (MsgBoxQuestion(u"Fakturace"_s, u"Chcete naplnit položky faktury položkami vybrané objednávky"_s,
                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return false;
    QString rada, cislo;
    // A designation that cannot be split, or that has no series, gives the same false as a
    // declined question, without a message.
    if (!s.Ledger().SplitDocumentNumber(orderDesignation, rada, cislo) || rada.isEmpty())
        return false;
    // Sufficient stock takes the whole order without asking. Answering no to the shortage question
    // does not cancel the takeover; it still runs, with false passed for taking everything.
    bool all = true;
    if (!s.CheckOrderItemsStock(rada, cislo))
        all = MsgBoxQuestion(u"Převzetí objednávky"_s,
                             u"Na skladě není dostatečné množství pro vyřízení objednávky.\r\nChcete načíst všechny "
                             u"položky objednávky?"_s) == IDYES;
    return s.TakeOverOrderToVydaneFakt(rada, cislo, all);
}

}  // namespace pelorn::invoicing
