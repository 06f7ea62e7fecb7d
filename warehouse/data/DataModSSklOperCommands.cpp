// The commands of the stock documents' window that change data: the serial
// numbers of a document item and the record templates of a stock document.
// Each command is one unit of work: either everything it writes is stored
// or nothing is.
#include "warehouse/data/DataModSSklad.h"

#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "foundation/FRecordValues.h"
#include "foundation/FDateUtils.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/TableDef.h"
#include "warehouse/data/QSklOperMovements.h"
#include "warehouse/data/QSkladRules.h"

#include <QHash>
#include <QRegularExpression>

#include <cmath>

namespace pelorn::warehouse {

using dataset::TDataSet;
using dataset::TField;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// Shared by the whole process and empty until SetSerialNumberWriteHook fills it, so it is tested
// before each call.
std::function<void()> g_serialWriteHook;

// Half to the even neighbour.
double RoundHalfEven(double value)
{
    // std::floor goes towards minus infinity, so diff lies from 0 up to below 1 for negative
    // values as well: -2.5 gives floor -3 and diff 0.5.
    const double floor = std::floor(value);
    const double diff = value - floor;
    if (diff > 0.5)
        return floor + 1;
    if (diff < 0.5)
        return floor;
    // Exactly half: 2.5 has the even floor 2 and stays 2, 3.5 has the odd floor 3 and becomes 4.
    // For a negative odd floor fmod gives -1, which is also not 0, so -2.5 becomes -2.
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1;
}

// Upper-case names that both apply commands start their kept lists with, so a template does not
// carry over the stamp of the record it was taken from.
const QStringList& StampFields()
{
    static const QStringList fields{u"UID"_s, u"UZIVATEL"_s, u"ZMENENO"_s};
    return fields;
}

}  // namespace

// --- serial numbers ------------------------------------------------------------------------------------

int TdmSSklad::SerialNumberCount(double mnozstvi, double zaklJednVJedn)
{
    // Each factor is rounded before the multiplication, not the product: 2.5 times 3 gives 2 * 3 =
    // 6, although the product 7.5 would round to 8.
    return static_cast<int>(RoundHalfEven(mnozstvi) * RoundHalfEven(zaklJednVJedn));
}

// Turns a warranty given in months into its end date, counted from datum. A text that cannot be
// read that way comes back unchanged, so the result is either a dd.MM.yyyy date or the original
// wording. "24" with 15 March 2024 gives "15.03.2026".
QString TdmSSklad::SerialWarrantyEnd(const QString& warranty, const QDate& datum)
{
    if (warranty.isEmpty())
        return warranty;
    // Leading blanks, then signs and brackets, then the digits.
    static const QRegularExpression number(u"^\\s*[-+(\\s]*(\\d+)"_s);
    const QRegularExpressionMatch m = number.match(warranty);
    if (!m.hasMatch())
        return warranty;
    // The text before the digits decides the sign: "-12" and "(12)" count as negative, "+12" as
    // positive.
    const QString head = warranty.left(m.capturedStart(1));
    const bool negative = head.contains(u'-') || head.contains(u'(');
    bool ok = false;
    const int months = m.captured(1).toInt(&ok);
    // ok is false when the digits do not fit an int. Zero or negative months and an invalid date
    // also leave the text as it was.
    if (!ok || negative || months <= 0 || !datum.isValid())
        return warranty;
    return IncMonths(datum, months).toString(u"dd.MM.yyyy"_s);
}

void TdmSSklad::SetSerialNumberWriteHook(std::function<void()> hook) { g_serialWriteHook = std::move(hook); }

// Reads the numbers recorded for one document item. A row has separate columns for the receipt
// side (suffix P) and the other side (suffix V), and item.Receipt chooses which of them must
// match.
std::vector<TdmSSklad::TSSerialEntry> TdmSSklad::SklOperItemSerialNumbers(const TSSerialItem& item)
{
    db::Database& database = SharedDb();
    const QString side = item.Receipt ? u"P"_s : u"V"_s;
    SqlBuilder q;
    q.raw(u"select "_s).identList({u"VyrCislo"_s, u"Klic"_s}).raw(u" from "_s);
    q.ident(database.requireTable(taVyrCis.TableName()));
    q.where(SqlBuilder::equals({u"Doklad"_s + side, u"KlicPol"_s + side, u"Sklad"_s, u"PolozkaSkladu"_s},
                               {item.DokladS, item.KlicPol, item.Sklad, item.PolozkaSkladu}));
    q.append(SqlBuilder::orderBy({u"Klic"_s}, {false}));
    std::vector<TSSerialEntry> entries;
    db::Statement st = database.prepare(q);
    // The column positions follow the select list above: 0 is VyrCislo, 1 is Klic.
    while (st.next())
        entries.push_back({st.text(0), st.integer(1)});
    return entries;
}

// Writes the document's side into the row of each entry, updating a known row or inserting a new
// one. Rows missing from entries are not deleted or detached here. On a false result errorText
// holds the reason.
bool TdmSSklad::SaveSklOperSerialNumbers(const TSSerialItem& item, const std::vector<TSSerialEntry>& entries,
                                         QString& errorText)
{
    errorText.clear();
    if (data::CurrentUser)
        data::CurrentUser->CheckCanAppend(item.Entity != 0 ? item.Entity : data::EntitySkladoveOperace);
    db::Database& database = SharedDb();
    const QString table = database.requireTable(taVyrCis.TableName());
    const QString side = item.Receipt ? u"P"_s : u"V"_s;
    // The warranty of the side from the price list, empty when missing.
    QString warranty;
    {
        SqlBuilder q;
        q.raw(u"select "_s).ident(item.Receipt ? u"ObvyklaZaruka"_s : u"ZarukaProdej"_s).raw(u" from "_s);
        q.ident(database.requireTable(taCenik.TableName()));
        q.where(SqlBuilder::equals({u"Sklad"_s, u"PolozkaSkladu"_s}, {item.Sklad, item.PolozkaSkladu}));
        const QVariant w = database.scalar(q);
        warranty = w.isNull() ? QString() : w.toString().trimmed();
    }
    // Worked out once, since all entries share the same item, date and warranty.
    const QString zaruka = SerialWarrantyEnd(warranty, item.Datum);
    QString rada, cislo;
    m_ledger.SplitDocumentNumber(item.DokladS, rada, cislo);
    QStringList sideFields{u"Doklad"_s + side, u"DoklRada"_s + side, u"DoklCislo"_s + side,
                           u"Agenda"_s + side, u"Datum"_s + side,    u"KlicPol"_s + side};
    // Runs parallel to sideFields: the two lists must keep the same length and order, also where
    // they are extended below.
    QVariantList sideValues{item.DokladS, rada, cislo, item.Agenda, item.Datum, item.KlicPol};
    // With no warranty the column is left out instead of being written empty, so an update keeps a
    // ZarukaDo already stored in the row.
    if (!zaruka.isEmpty()) {
        sideFields << u"ZarukaDo"_s + side;
        sideValues << zaruka;
    }
    sideFields << u"Zmeneno"_s;
    sideValues << QDateTime::currentDateTime();
    return RunInSavepointUnit(
        database,
        [&] {
            for (const TSSerialEntry& entry : entries) {
                if (entry.VyrCislo.trimmed().isEmpty())
                    continue;
                const SqlBuilder key = SqlBuilder::equals({u"Klic"_s}, {entry.Klic});
                // Klic 0 marks a new number. An update that hits no row, because the key no longer
                // exists, falls through to the insert as well. The update sets only this side's
                // columns, the warranty and the change time; VyrCislo and the other side's columns
                // stay as stored.
                if (entry.Klic != 0 && database.exec(SqlBuilder::update(table, sideFields, sideValues, key)) > 0) {
                    // The recorded number takes this document's side.
                } else {
                    const int klic = data::dmLsys ? data::dmLsys->KeyGenNext(taVyrCis.TableName()) : 0;
                    // No key also results when dmLsys is not there. Returning false fails the
                    // whole unit, so entries written earlier in the loop do not remain either.
                    if (klic <= 0) {
                        errorText = u"Nepodařilo se získat klíč nového výrobního čísla."_s;
                        return false;
                    }
                    QStringList fields{u"Klic"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"VyrCislo"_s};
                    QVariantList values{klic, item.Sklad, item.PolozkaSkladu, entry.VyrCislo};
                    // The side's columns follow the row's own ones, in the same order in both
                    // lists.
                    fields << sideFields;
                    values << sideValues;
                    if (data::CurrentUser) {
                        fields << u"UID"_s;
                        values << data::CurrentUser->ID();
                    }
                    database.exec(SqlBuilder::insert(table, fields, values));
                }
                // Called inside the unit after each row written, whether updated or inserted, but
                // not for skipped blank entries.
                if (g_serialWriteHook)
                    g_serialWriteHook();
            }
            return true;
        },
        [&](const db::EngineError& e) { errorText = e.message(); });
}

// --- templates ------------------------------------------------------------------------------------------

QString TdmSSklad::SklOperTemplateText(bool item)
{
    // Gives the current item or the whole document as name and value lines separated by carriage
    // returns, in the form the two apply commands read back. A closed or empty table gives an
    // empty text.
    TFTable& h = taSklOperH;
    if (item) {
        TFTable& p = taSklOperP;
        if (!p.Active() || p.IsEmpty())
            return QString();
        QStringList lines;
        AppendRecordLines(p, QString(), lines);
        // The mark is the four literal characters @#13, not a carriage return;
        // ApplySklOperItemTemplate cuts them off again.
        return u"@#13"_s + lines.join(u'\r');
    }
    if (!h.Active() || h.IsEmpty())
        return QString();
    QStringList lines;
    AppendRecordLines(h, QString(), lines);
    // The stored items through a cursor of their own linked to the header,
    // in key order.
    TFTable items(&SharedDb());
    items.SetTableName(taSklOperP.TableName());
    items.Open();
    const QString rada = h.FieldByName(u"DoklSRada"_s)->AsString();
    const QString cislo = h.FieldByName(u"DoklSCislo"_s)->AsString();
    // Equal lower and upper bounds limit the cursor to the items of this one document.
    items.SetRange({rada, cislo}, {rada, cislo});
    int count = 0;
    for (items.First(); !items.Eof(); items.Next())
        AppendRecordLines(items, u"@"_s + QString::number(++count), lines);
    items.Close();
    // The count is known only after the loop, so it is put in front last. A document with two
    // items gives Recs=2, then the header lines, then lines prefixed @1 and @2.
    lines.prepend(u"Recs="_s + QString::number(count));
    return lines.join(u'\r');
}

// Creates a new document in the series rada from a whole-document template: header first, then the
// items, their stock movements and finally the totals, all in one unit. designation returns the
// new document's number and is empty on failure.
bool TdmSSklad::ApplySklOperTemplate(const QString& text, const QString& rada, QString& designation, QString& errorText)
{
    designation.clear();
    errorText.clear();
    if (data::CurrentUser)
        data::CurrentUser->CheckCanAppend(data::EntitySkladoveOperace);
    const QHash<QString, QString> all = TemplateValues(text);
    bool countOk = false;
    // SklOperTemplateText writes this name as Recs, so the lookup relies on TemplateValues giving
    // names in upper case, as do the kept lists below.
    const int count = all.value(u"RECS"_s).toInt(&countOk);
    if (!countOk) {
        errorText = u"Vzor dokladu nelze použít: chybí počet jeho položek."_s;
        return false;
    }
    QHash<QString, QString> own;
    // A negative count must not reach the size_t cast, where it would turn into a huge size.
    std::vector<QHash<QString, QString>> itemValues(static_cast<size_t>(std::max(count, 0)));
    // Splits an item name into its number and field: "@12SKLAD" gives 12 and SKLAD. Names that do
    // not match belong to the header.
    static const QRegularExpression itemName(u"^@(\\d+)(.+)$"_s);
    for (auto it = all.constBegin(); it != all.constEnd(); ++it) {
        const QRegularExpressionMatch m = itemName.match(it.key());
        if (!m.hasMatch()) {
            own.insert(it.key(), it.value());
            continue;
        }
        const int k = m.captured(1).toInt();
        // Item numbers outside 1 to count are ignored. "@1SKLAD" and "@01SKLAD" are different keys
        // for the same field, and the one met first stays.
        if (k >= 1 && k <= count && !itemValues[static_cast<size_t>(k - 1)].contains(m.captured(2)))
            itemValues[static_cast<size_t>(k - 1)].insert(m.captured(2), it.value());
    }
    // The new document's own values: its number, type and dates from the
    // series and today, never the template's links, cancellation, posting
    // or totals (the items give them).
    QStringList headerKept = StampFields();
    headerKept << u"AGENDA"_s << u"DOKLADS"_s << u"DOKLSRADA"_s << u"DOKLSCISLO"_s << u"TYPDOKLADU"_s << u"PRIJEM"_s
               << u"PREVOD"_s << u"KDYUSKUTUP"_s << u"KDYVYHOTUD"_s << u"STORNOVANO"_s << u"FAKTURA"_s
               << u"OBJEDNAVKA"_s << u"POCETPOLOZEK"_s << u"CELKEMVLASTNI"_s << u"UCTOVANO"_s << u"DATUMUCTA"_s
               << u"DOKLADUCTA"_s;
    QStringList itemKept = StampFields();
    itemKept << u"DOKLSRADA"_s << u"DOKLSCISLO"_s << u"KLIC"_s << u"KLICSKLADP"_s << u"STORNOVANO"_s << u"UCTOVANO"_s
             << u"DOKLADUCTA"_s << u"DATUMUCTA"_s;
    // The template header's own item count is a second condition: if it is missing or zero, only a
    // header is created, even when item lines are present.
    const bool withItems = own.value(u"POCETPOLOZEK"_s).toInt() > 0 && count > 0;
    db::Database& database = SharedDb();
    const QString headers = database.requireTable(taSklOperH.TableName());
    const bool ok = RunInSavepointUnit(
        database,
        [&] {
            TSSklOperHeader header;
            header.Rada = rada;
            header.Datum = QDate::currentDate();
            if (!CreateSklOperHeader(header, designation, errorText))
                return false;
            // The header is stored by now; the two parts of its number are the key for every later
            // step.
            QString hRada, hCislo;
            m_ledger.SplitDocumentNumber(designation, hRada, hCislo);
            // The header's template values through a cursor of its own.
            {
                TFTable h(&database);
                h.SetTableName(taSklOperH.TableName());
                h.Open();
                h.SetRange({hRada, hCislo}, {hRada, hCislo});
                h.First();
                if (h.Eof()) {
                    errorText = u"Požadovaný záznam nelze aktualizovat. Záznam neexistuje."_s;
                    return false;
                }
                h.Edit();
                FillFromTemplate(h, own, headerKept, TMissingTemplateValue::Keep, dataset::heFieldRules);
                // Prevod and TypDokladu are both kept from the template, so the flag is set from
                // the new document's own type: true only for S.
                h.FieldByName(u"Prevod"_s)->SetAsBoolean(h.FieldByName(u"TypDokladu"_s)->AsString() == u"S"_s);
                h.Post();
                h.Close();
            }
            const SqlBuilder key = SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {hRada, hCislo});
            TSklOperHeaderValues hv;
            {
                // Read again after Post, so that the movements are built from the header with the
                // template's values already in it.
                SqlBuilder q;
                q.raw(u"select * from "_s).ident(headers).where(key);
                db::Statement st = database.prepare(q);
                if (!st.next()) {
                    errorText = u"Požadovaný záznam nelze aktualizovat. Záznam neexistuje."_s;
                    return false;
                }
                hv = TSklOperHeaderValues::Read([&st](const QString& n) { return st.value(st.columnIndex(n)); });
            }
            // Set only in the values handed to the movements; the stored header is not changed by
            // it.
            hv.Agenda = u"SO"_s;
            if (withItems) {
                TFTable items(&database);
                items.SetTableName(taSklOperP.TableName());
                items.Open();
                // There is one entry for each number up to count, so a number without any values
                // in the text still yields a line.
                for (const QHash<QString, QString>& values : itemValues) {
                    items.Append();
                    FillFromTemplate(items, values, itemKept, TMissingTemplateValue::Keep, dataset::heFieldRules);
                    const int klic = data::dmLsys ? data::dmLsys->KeyGenNext(taSklOperP.TableName()) : 0;
                    items.FieldByName(u"DoklSRada"_s)->SetAsString(hRada);
                    items.FieldByName(u"DoklSCislo"_s)->SetAsString(hCislo);
                    items.FieldByName(u"Klic"_s)->SetAsInteger(klic);
                    // The line's own key is used here too. FindField allows for a table without
                    // this column, unlike FieldByName above.
                    if (TField* f = items.FindField(u"KlicSkladP"_s))
                        f->SetAsInteger(klic);
                    for (const char* name : {"Stornovano", "Uctovano"})
                        if (TField* f = items.FindField(QString::fromLatin1(name)))
                            f->SetAsBoolean(false);
                    items.Post();
                }
                // All lines are posted before any movement is written, because ReadSklOperLines
                // reads them back by document number.
                items.Close();
                // Each line moves its stock as a line the user stores does.
                for (const TSklOperLineValues& line : ReadSklOperLines(hRada, hCislo)) {
                    QString warning;
                    if (!WriteSklOperLinePohyby(hv, line, errorText, warning))
                        return false;
                }
            }
            double total = 0.0;
            int lineCount = 0;
            // Sums the stored lines, so it has to come after the items; the template's own total
            // is never used.
            if (!SumSklOperPolozky(hRada, hCislo, total, lineCount)) {
                errorText = u"Nepodařilo se provést nápočet do hlavičky dokladu. Spusťte údržbu dat."_s;
                return false;
            }
            database.exec(SqlBuilder::update(headers, {u"CelkemVlastni"_s, u"PocetPolozek"_s, u"Uctovano"_s},
                                             {total, lineCount, u"N"_s}, key));
            return true;
        },
        [&](const db::EngineError& e) { errorText = e.message(); });
    // CreateSklOperHeader may have set the number before a later step failed, and that document
    // was not kept.
    if (!ok)
        designation.clear();
    // Runs after a failure too. Tables in the middle of an edit or insert are passed over, so the
    // user's unsaved input is not disturbed.
    for (TFTable* t : {&taSklOperH, &taSklOperP, &taCenik, &taPohyby})
        if (t->Active() && t->State() == dataset::TDataSetState::dsBrowse)
            t->Refresh();
    // Moves the window to the new document, which the refresh above has just made visible to this
    // cursor.
    if (ok && taSklOperH.Active()) {
        QString hRada, hCislo;
        m_ledger.SplitDocumentNumber(designation, hRada, hCislo);
        taSklOperH.Locate(u"DoklSRada;DoklSCislo"_s, QVariant(QVariantList{hRada, hCislo}), {});
    }
    return ok;
}

// Adds one item from a template to the document the window currently shows, through the window's
// own item table. Without a current header there is nothing to attach it to, and the call does
// nothing.
void TdmSSklad::ApplySklOperItemTemplate(const QString& text)
{
    TFTable& h = taSklOperH;
    TFTable& p = taSklOperP;
    if (!h.Active() || h.IsEmpty())
        return;
    // Without the full mark only the first character is dropped, which is taken as the mark.
    const QString body = text.startsWith(u"@#13"_s) ? text.mid(4) : text.mid(1);
    QStringList kept = StampFields();
    kept << u"DOKLSRADA"_s << u"DOKLSCISLO"_s << u"KLIC"_s << u"KLICSKLADP"_s << u"STORNOVANO"_s << u"UCTOVANO"_s
         << u"DOKLADUCTA"_s << u"DATUMUCTA"_s;
    p.Append();
    try {
        FillFromTemplate(p, TemplateValues(body), kept, TMissingTemplateValue::Keep, dataset::heFieldRules);
        // The document number comes from the current header, since the kept list holds back the
        // template's own.
        p.FieldByName(u"DoklSRada"_s)->SetValue(h.FieldByName(u"DoklSRada"_s)->Value());
        p.FieldByName(u"DoklSCislo"_s)->SetValue(h.FieldByName(u"DoklSCislo"_s)->Value());
        data::PostWithoutConfirmation(p);
    } catch (...) {
        // The unfinished row is dropped so that the table does not stay in insert state. In browse
        // state there is nothing to cancel. The error then goes on to the caller.
        if (p.Active() && p.State() != dataset::TDataSetState::dsBrowse)
            p.Cancel();
        throw;
    }
    // A header still being edited or inserted is posted as well, but only after the item has been
    // stored.
    if (h.State() != dataset::TDataSetState::dsBrowse)
        data::PostWithoutConfirmation(h);
}

}  // namespace pelorn::warehouse
