// What the document windows read and create through the module: the
// balances of their status bars, the query of the paid-document selection
// and the record templates of cash documents, bank statements and internal
// documents.
#include "documents/data/DataModC.h"

#include "data/DataModUtils.h"
#include "documents/data/QCJournalAmounts.h"
#include "foundation/FRecordValues.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/TableDef.h"
#include "platform/db/Transaction.h"

#include <QDate>
#include <QRegularExpression>

#include <utility>

namespace pelorn::documents {

using dataset::TDataSet;
using dataset::TField;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

// Ties a window's kind of document to its tables, date and balance, and turns stored records into
// text and back. DatedAgendaOf, TablesOf and HeaderSourceOf map the same enumeration, so a new
// kind has to be added to each. DocumentTemplateText and ItemTemplateText write lines that
// ApplyDocumentTemplate and ApplyItemTemplate read back, and both sides have to agree on the Recs
// line, the @ prefixes and the leading @#13. The apply methods link the items to their header
// while they store, and take a link they made away again.
TdmC::TDatedAgenda TdmC::DatedAgendaOf(TWindowDocument document)
{
    switch (document) {
        case TWindowDocument::Cash:
            return TDatedAgenda::Cash;
        case TWindowDocument::Bank:
            return TDatedAgenda::Bank;
        case TWindowDocument::Internal:
            return TDatedAgenda::Internal;
        case TWindowDocument::PayOrder:
            break;
    }
    return TDatedAgenda::PayOrder;
}

// Narrows the processed period by the tracked one and returns the wanted date when it lies inside,
// otherwise the latest date already stored there or the nearest bound. With a processed period of
// 1 January to 31 December and a tracked start of 1 April, 15 February becomes the latest document
// date from 1 April on, or 1 April itself when there is none. Without an open company the date is
// returned unchecked.
QDate TdmC::ProposedDocumentDate(TDatedAgenda agenda, const QDate& wanted)
{
    const QDate date = wanted.isValid() ? wanted : QDate::currentDate();
    if (!IsFirmaOpen())
        return date;
    ledger::TdmL& l = *ledger::dmL;
    const QDate processedFrom = l.FirmaDate(u"ZpracovavaneObdobiOd"_s);
    const QDate processedTo = l.FirmaDate(u"ZpracovavaneObdobiDo"_s);
    QDate from = processedFrom, to = processedTo;
    if (const QDate d = l.FirmaDate(u"SledovaneObdobiOd"_s); d.isValid() && (!from.isValid() || d > from))
        from = d;
    if (const QDate d = l.FirmaDate(u"SledovaneObdobiDo"_s); d.isValid() && (!to.isValid() || d < to))
        to = d;
    // Two periods that do not overlap would leave no day to propose, so the tracked one is then
    // ignored. An unset bound is an invalid date and restricts nothing, which is why both ends are
    // tested first.
    if (from.isValid() && to.isValid() && from > to) {
        from = processedFrom;
        to = processedTo;
    }
    if ((!from.isValid() || date >= from) && (!to.isValid() || date <= to))
        return date;
    // The latest date the agenda's documents carry inside the periods.
    const auto [table, field] = [agenda]() -> std::pair<QString, QString> {
        switch (agenda) {
            case TDatedAgenda::Cash:
                return {u"CPOKL.DB"_s, u"KdyVystaveno"_s};
            case TDatedAgenda::Bank:
                return {u"CBANKA.DB"_s, u"KdyVystaveno"_s};
            case TDatedAgenda::Internal:
                return {u"CINTDOKL.DB"_s, u"KdyVystaveno"_s};
            case TDatedAgenda::PZ:
                return {u"CPZ.DB"_s, u"KdyVystaveno"_s};
            case TDatedAgenda::PayOrder:
                break;
        }
        return {u"CPREPR.DB"_s, u"Datum"_s};
    }();
    db::Database& database = SharedDb();
    SqlBuilder q;
    q.raw(u"select max("_s).ident(field).raw(u") from "_s).ident(database.requireTable(table));
    q.raw(u" where "_s).ident(field).raw(u" is not null"_s);
    if (from.isValid())
        q.raw(u" and "_s).ident(field).raw(u" >= "_s).value(from);
    if (to.isValid())
        q.raw(u" and "_s).ident(field).raw(u" <= "_s).value(to);
    db::Statement st = database.prepare(q);
    if (st.next() && !st.isNull(0))
        return st.date(0);
    // The date is known to be out of range here: if it is not before the start, it is after the
    // end, so the bound returned is a valid date in either case.
    return from.isValid() && date < from ? from : to;
}

TdmC::TDocumentTables TdmC::TablesOf(TWindowDocument document)
{
    switch (document) {
        case TWindowDocument::Cash:
            return {&taPokladna, &taPokladnaSD, u"CPOKLSD.DB"_s};
        case TWindowDocument::Bank:
            return {&taBanka, &taBankaP, u"CBANKAP.DB"_s};
        case TWindowDocument::Internal:
            break;
        case TWindowDocument::PayOrder:
            return {&taPrevPrik, &taPrevPrikP, u"CPREPRP.DB"_s};
    }
    return {&taIntDokl, &taIntDoklSD, u"CINTDOKLSD.DB"_s};
}

dataset::TDataSource* TdmC::HeaderSourceOf(TWindowDocument document)
{
    switch (document) {
        case TWindowDocument::Cash:
            return &dsPokladna;
        case TWindowDocument::Bank:
            return &dsBanka;
        case TWindowDocument::Internal:
            break;
        case TWindowDocument::PayOrder:
            return &dsPrevPrik;
    }
    return &dsIntDokl;
}

// Bank balances are summed from the statement items, any other kind from the cash documents.
// Without a series the sum runs over all series, whose currencies may differ, so it takes the
// home-currency amount; for one series it takes the amount in that series' currency. A record
// whose direction is neither P nor V adds nothing to either side.
double TdmC::DocumentsBalance(TWindowDocument document, const QString& doklRada)
{
    if (!IsFirmaOpen())
        return 0.0;
    db::Database& database = SharedDb();
    const QString table = document == TWindowDocument::Bank ? u"CBANKAP.DB"_s : u"CPOKL.DB"_s;
    const QString amount = doklRada.isEmpty() ? u"CastkaVlastni"_s : u"Castka"_s;
    // One pass over the records: receipts and expenses summed side by side.
    SqlBuilder q;
    q.raw(u"select sum(case when "_s).ident(u"SmerPlatby"_s).raw(u" = "_s).value(u"P"_s).raw(u" then "_s);
    q.ident(amount).raw(u" else 0 end), sum(case when "_s).ident(u"SmerPlatby"_s).raw(u" = "_s).value(u"V"_s);
    q.raw(u" then "_s).ident(amount).raw(u" else 0 end) from "_s).ident(database.requireTable(table));
    if (!doklRada.isEmpty())
        q.raw(u" where "_s).append(SqlBuilder::equals({u"DoklRada"_s}, {doklRada}));
    db::Statement st = database.prepare(q);
    if (!st.next())
        return 0.0;
    // sum gives null when no record matched, which counts as zero. The subtraction is done in
    // whole hundredths, so 10.10 less 3.30 is 1010 - 330 = 680 and comes back as 6.80 without a
    // binary rounding residue.
    const std::int64_t receipts = st.isNull(0) ? 0 : Hundredths(st.real(0));
    const std::int64_t expenses = st.isNull(1) ? 0 : Hundredths(st.real(1));
    return FromHundredths(receipts - expenses);
}

// Builds only the text; the caller binds :Klic. The fourteenth column switches between ParZnak and
// Druh, so the columns after it keep their positions in both kinds of bookkeeping. Identifiers
// cannot be bound, hence the quoting of keyField.
QString TdmC::PaidDocumentSelectSql(const QString& keyField, bool doubleEntry)
{
    db::Database& database = SharedDb();
    const QStringList columns{u"DokladS"_s,      u"Celkem"_s,
                              u"Uhrazeno"_s,     u"Zalohy"_s,
                              u"KdyVystaveno"_s, u"Text"_s,
                              u"Mena"_s,         u"FirmaNazev"_s,
                              u"FirmaJmeno"_s,   u"FirmaMisto"_s,
                              u"Stredisko"_s,    u"Vykon"_s,
                              u"Zakazka"_s,      doubleEntry ? u"ParZnak"_s : u"Druh"_s,
                              u"UhrazVlastni"_s, u"UhrazenoVse"_s};
    QStringList quoted;
    for (const QString& c : columns)
        quoted << db::quoteIdentifier(c);
    return u"select %1 from %2 where %3 = :Klic"_s.arg(
        quoted.join(u", "_s), db::quoteIdentifier(database.requireTable(u"CPZ.DB"_s)), db::quoteIdentifier(keyField));
}

// Produces Recs=n, then the header's fields, then each item's fields prefixed with @1, @2 and so
// on, separated by carriage returns. A closed or empty header gives an empty string. The items
// come from the table as stored, so an item edit not yet posted in the window is not in the text.
QString TdmC::DocumentTemplateText(TWindowDocument document)
{
    const TDocumentTables t = TablesOf(document);
    TFTable& header = *t.Header;
    if (!header.Active() || header.IsEmpty())
        return QString();
    QStringList lines;
    AppendRecordLines(header, QString(), lines);
    // The stored items of the document, read through a cursor of their own
    // so that the window's items stay where they are.
    TFTable items(&SharedDb());
    items.SetTableName(t.ItemsTable);
    items.Open();
    const QString rada = header.FieldByName(u"DoklRada"_s)->AsString();
    const QString cislo = header.FieldByName(u"DoklCislo"_s)->AsString();
    items.SetRange({rada, cislo}, {rada, cislo});
    int count = 0;
    for (items.First(); !items.Eof(); items.Next())
        AppendRecordLines(items, u"@"_s + QString::number(++count), lines);
    items.Close();
    lines.prepend(u"Recs="_s + QString::number(count));
    return lines.join(u'\r');
}

QString TdmC::ItemTemplateText(TWindowDocument document)
{
    TFTable& items = *TablesOf(document).Items;
    if (!items.Active() || items.IsEmpty())
        return QString();
    QStringList lines;
    AppendRecordLines(items, QString(), lines);
    return u"@#13"_s + lines.join(u'\r');
}

// Stores a new header and its items from the text in one transaction. The result is false without
// an open company or when an EAbort stops the work; any other exception is passed on after the
// same clean-up, so the caller ends up with a complete document or none.
bool TdmC::ApplyDocumentTemplate(TWindowDocument document, const QString& text)
{
    if (!IsFirmaOpen())
        return false;
    const TDocumentTables t = TablesOf(document);
    TFTable& header = *t.Header;
    TFTable& items = *t.Items;
    const QHash<QString, QString> all = TemplateValues(text);
    const int count = all.value(u"RECS"_s).toInt();
    // The document's own lines, and those of item k ("@k" stripped).
    QHash<QString, QString> own;
    std::vector<QHash<QString, QString>> itemValues(std::max(count, 0));
    // A key such as @12CASTKA splits into item 12 and field CASTKA. The digits are matched
    // greedily, so a field name that starts with a digit would be read as part of the item number.
    static const QRegularExpression itemName(u"^@(\\d+)(.+)$"_s);
    for (auto it = all.constBegin(); it != all.constEnd(); ++it) {
        const QRegularExpressionMatch m = itemName.match(it.key());
        if (!m.hasMatch()) {
            own.insert(it.key(), it.value());
            continue;
        }
        const int k = m.captured(1).toInt();
        // An item number outside 1 to Recs is dropped, which also keeps the index inside the
        // vector. @1X and @01X lead to the same item and field; the one the hash yields first
        // stays.
        if (k >= 1 && k <= count && !itemValues[k - 1].contains(m.captured(2)))
            itemValues[k - 1].insert(m.captured(2), it.value());
    }
    // What the new document takes from its series and the rules, never
    // from the text: its number and dates, its posted state and the sums
    // of its items.
    QStringList headerKept = KeyAndStampFields(header);
    headerKept << u"DOKLAD"_s << u"KDYVYSTAVENO"_s << u"KDYUCPRIPAD"_s << u"DOKLRADA"_s << u"DOKLCISLO"_s
               << u"UCTOVANO"_s << u"POCETPOLOZEK"_s << u"SLOZENYDOKL"_s << u"CELKEMKREDIT"_s << u"CELKEMDEBET"_s
               << u"ZAZNAMPS"_s;
    QStringList itemKept = KeyAndStampFields(items);
    itemKept << u"DOKLRADA"_s << u"DOKLCISLO"_s << u"KLIC"_s << u"UCTOVANO"_s;
    if (document == TWindowDocument::Bank)
        itemKept << u"KDYUCPRIPAD"_s;
    // An order's dates and total are its own; a copied item pays nothing
    // the template's order paid, so that no debt is ordered twice.
    if (document == TWindowDocument::PayOrder) {
        headerKept << u"DATUM"_s << u"DATUMSPL"_s << u"CELKEM"_s;
        itemKept << u"DOKLSRADA"_s << u"DOKLSCISLO"_s << u"DOKLADS"_s;
    }

    // The fields' change rules would rewrite values the template gives
    // anyway (the VAT of a paid document, the accounts of a kind); the
    // store runs every rule of the record.
    db::Transaction unit(SharedDb().begin());
    // Remembered before the link calls below change it: only a link made here is taken away again,
    // in the failure path as well as after success.
    const bool itemsWereLinked = items.MasterSource() != nullptr;
    try {
        header.Append();
        FillFromTemplate(header, own, headerKept, TMissingTemplateValue::Keep, dataset::heFieldChange);
        // An order is dated and due, a document issued and booked, on the
        // date proposed for a new document of the agenda (today inside the
        // company's periods).
        const QDate proposed = ProposedDocumentDate(DatedAgendaOf(document));
        for (const QString& name : document == TWindowDocument::PayOrder
                                       ? QStringList{u"Datum"_s, u"DatumSpl"_s}
                                       : QStringList{u"KdyVystaveno"_s, u"KdyUcPripad"_s})
            if (TField* date = header.FindField(name))
                date->SetValue(proposed);
        // The header is stored before its items are linked and appended, since series and number
        // are withheld from the item values and have to come from the header.
        data::PostWithoutConfirmation(header);
        if (document == TWindowDocument::Cash)
            LinkPokladnaItems();
        else if (document == TWindowDocument::Bank)
            LinkBankaItems();
        else if (document == TWindowDocument::PayOrder)
            LinkPrevPrikItems();
        else
            LinkIntDoklItems();
        for (const QHash<QString, QString>& values : itemValues) {
            items.Append();
            FillFromTemplate(items, values, itemKept, TMissingTemplateValue::Keep, dataset::heFieldChange);
            data::PostWithoutConfirmation(items);
        }
        unit.commit();
    } catch (...) {
        // Whatever was stored goes back with the unit; the tables show the
        // data as they are.
        if (items.State() != dataset::TDataSetState::dsBrowse && items.Active())
            items.Cancel();
        if (header.State() != dataset::TDataSetState::dsBrowse && header.Active())
            header.Cancel();
        // Pending edits are cancelled before the rollback, and the tables are refreshed only after
        // it, so that they do not show rows that no longer exist.
        unit.rollback();
        header.Refresh();
        if (!itemsWereLinked)
            LinkItemsToHeader(items, *HeaderSourceOf(document), false);
        items.Refresh();
        // Rethrowing inside the handler sorts the exception by type after the shared clean-up:
        // EAbort ends as false, everything else leaves the method.
        try {
            throw;
        } catch (const dataset::EAbort&) {
            return false;
        }
    }
    if (!itemsWereLinked)
        LinkItemsToHeader(items, *HeaderSourceOf(document), false);
    header.Refresh();
    items.Refresh();
    return true;
}

// Appends one item to the header the window stands on, so an open, non-empty header is required.
// No transaction is opened here: a single record is posted, and a failure before that is undone by
// cancelling the append.
bool TdmC::ApplyItemTemplate(TWindowDocument document, const QString& text)
{
    if (!IsFirmaOpen())
        return false;
    const TDocumentTables t = TablesOf(document);
    TFTable& items = *t.Items;
    if (!t.Header->Active() || t.Header->IsEmpty())
        return false;
    // "@#13" in front of the first line.
    const QString body = text.startsWith(u"@#13"_s) ? text.mid(4) : text.mid(1);
    QStringList kept = KeyAndStampFields(items);
    kept << u"DOKLRADA"_s << u"DOKLCISLO"_s << u"KLIC"_s << u"UCTOVANO"_s;
    if (document == TWindowDocument::Bank)
        kept << u"KDYUCPRIPAD"_s;
    // True is taken to mean that this call made the link, and only then does unlink remove it; a
    // link the window already had stays.
    const bool linked = document == TWindowDocument::Cash       ? LinkPokladnaItems()
                        : document == TWindowDocument::Bank     ? LinkBankaItems()
                        : document == TWindowDocument::PayOrder ? LinkPrevPrikItems()
                                                                : LinkIntDoklItems();
    const auto unlink = [&] {
        if (linked)
            LinkItemsToHeader(items, *HeaderSourceOf(document), false);
    };
    try {
        items.Append();
        FillFromTemplate(items, TemplateValues(body), kept, TMissingTemplateValue::Keep, dataset::heFieldChange);
        data::PostWithoutConfirmation(items);
    } catch (const dataset::EAbort&) {
        if (items.State() != dataset::TDataSetState::dsBrowse)
            items.Cancel();
        unlink();
        return false;
    } catch (...) {
        if (items.State() != dataset::TDataSetState::dsBrowse)
            items.Cancel();
        unlink();
        throw;
    }
    unlink();
    items.Refresh();
    return true;
}

}  // namespace pelorn::documents
