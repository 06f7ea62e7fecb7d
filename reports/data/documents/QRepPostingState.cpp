/*
 * Checks whether the posting codes of accounting documents agree with the number of journal lines
 * they have. RunPostingStateCheck creates the result table, reads the documents into memory,
 * counts their journal lines with one grouped query and then walks the documents, writing a row
 * for each contradiction. The selection of documents is executed twice, once for the rows and once
 * as a subquery of the count, and the two results meet through the document's designation, joined
 * with the item key for bank items. The decision itself lies in PostingStateMessages, which
 * touches no database.
 */
#include "reports/data/documents/QRepPostingState.h"

#include "foundation/FRounding.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"
#include "reports/data/cashjournal/QRepCashJournal.h"

#include <QDate>
#include <QHash>

#include <vector>

namespace pelorn::reports::documents {

using namespace Qt::Literals::StringLiterals;

namespace {

// How the journal lines of the agenda's documents are counted.
enum class TLineCount { None, PerDocument, PerItem };

// An agenda not named here gets None. Its documents are still checked, each with a count of 0.
TLineCount LineCountOf(const QString& agenda)
{
    if (agenda == u"P"_s || agenda == u"ID"_s || agenda == u"PZ"_s)
        return TLineCount::PerDocument;
    if (agenda == u"B"_s)
        return TLineCount::PerItem;
    return TLineCount::None;
}

// The separator keeps different pairs apart: without it, designation "D1" with key 23 and "D12"
// with key 3 would both become "D123".
QString LineKey(const QString& doklad, std::int64_t klic) { return doklad + QChar(0x1f) + QString::number(klic); }

// One document as the check reads it.
struct TCheckedRow {
    // ReadDocuments fills this type by position, so the order of the fields must match the list it
    // pushes. Klic stays 0 unless lines are counted per item.
    QString Doklad;
    std::int64_t Klic = 0;
    QString ZpusobUctovani, Uctovano, Text;
    double Castka = 0.0;
    QDate Datum;
};

// Turns a negative index into an error that names the column, so a wrong document query does not
// go on to read from an invalid position.
int RequiredColumn(const db::Statement& st, const QString& name)
{
    const int column = st.columnIndex(name);
    if (column < 0)
        throw dataset::EDatabaseError(u"Položka '%1' nenalezena"_s.arg(name));
    return column;
}

std::vector<TCheckedRow> ReadDocuments(db::Database& company, const db::SqlBuilder& documents, TLineCount count,
                                       const QString& designation, const QString& dateField)
{
    std::vector<TCheckedRow> rows;
    db::Statement st = company.prepare(documents);
    bool first = true;
    int cDoklad = 0, cKlic = -1, cZpusob = 0, cUctovano = 0, cText = 0, cCastka = 0, cDatum = 0;
    while (st.next()) {
        // The columns are located once, at the first row, and reused for the rest. A query without
        // rows skips the lookup and gives an empty list. Klic is required only when counting per
        // item; otherwise cKlic stays -1 and the key is stored as 0.
        if (first) {
            cDoklad = RequiredColumn(st, designation);
            if (count == TLineCount::PerItem)
                cKlic = RequiredColumn(st, u"Klic"_s);
            cZpusob = RequiredColumn(st, u"ZpusobUctovani"_s);
            cUctovano = RequiredColumn(st, u"Uctovano"_s);
            cText = RequiredColumn(st, u"Text"_s);
            cCastka = RequiredColumn(st, u"Castka"_s);
            cDatum = RequiredColumn(st, dateField);
            first = false;
        }
        rows.push_back({st.text(cDoklad), cKlic >= 0 ? st.int64(cKlic) : 0, st.text(cZpusob), st.text(cUctovano),
                        st.text(cText), st.real(cCastka), st.date(cDatum)});
    }
    return rows;
}

// The journal lines of the documents, by designation (and item key), from
// one grouped query.
QHash<QString, std::int64_t> CountJournalLines(db::Database& company, const db::SqlBuilder& documents, TLineCount count,
                                               const QString& designation)
{
    QHash<QString, std::int64_t> lines;
    if (count == TLineCount::None)
        return lines;
    const bool perItem = count == TLineCount::PerItem;
    db::SqlBuilder q(u"select j."_s);
    q.ident(u"Doklad"_s);
    if (perItem)
        q.raw(u", j."_s).ident(u"Klic"_s);
    // The documents are matched with "in" and not with a join, so a designation that the selection
    // delivers several times does not multiply the count. Three bank items of one statement share
    // a designation; a join would count each journal line three times.
    q.raw(u", count(*) from "_s).ident(company.requireTable(u"CDENIK.DB"_s)).raw(u" j where j."_s);
    q.ident(u"Doklad"_s).raw(u" in (select q."_s).ident(designation).raw(u" from ("_s);
    q.append(documents).raw(u") q) group by j."_s).ident(u"Doklad"_s);
    if (perItem)
        q.raw(u", j."_s).ident(u"Klic"_s);
    db::Statement st = company.prepare(q);
    // Documents without journal lines produce no group and so no entry; the caller's lookup then
    // yields 0.
    while (st.next()) {
        if (perItem)
            lines.insert(LineKey(st.text(0), st.int64(1)), st.int64(2));
        else
            lines.insert(st.text(0), st.int64(1));
    }
    return lines;
}

}  // namespace

QStringList PostingStateMessages(const QString& zpusobUctovani, const QString& uctovano, std::int64_t journalLines,
                                 bool doubleEntryBooks)
{
    // The two code checks are independent and may both add a message. An unknown mode matches
    // neither branch below, and an unknown state matches no case within them, so neither leads to
    // a message about the line count. Mode "X" with state "A" and no lines gives just the message
    // about the mode.
    QStringList messages;
    static const QStringList kModes = {u"A"_s, u"N"_s, u"P"_s, u"?"_s, u"S"_s};
    static const QStringList kStates = {u"A"_s, u"N"_s, u"R"_s, u"M"_s};
    if (!kModes.contains(zpusobUctovani))
        messages << u"Chybný způsob účtování \"%1\""_s.arg(zpusobUctovani);
    if (!kStates.contains(uctovano))
        messages << u"Chybné účtování \"%1\""_s.arg(uctovano);
    const QString deleting = u"Chyba při mazání záznamu."_s;
    const QString posting = u"Chyba při zaúčtování záznamu."_s;
    const QString splitting = u"Chyba při rozúčtování záznamu."_s;
    const QString unposting = u"Chyba při odúčtování záznamu."_s;
    const bool changedByHand = uctovano == u"R"_s || uctovano == u"M"_s;
    const std::int64_t n = journalLines;
    QString message;
    // Several lines for mode A and state A are a contradiction only outside double-entry books.
    // With n = 3 single-entry books get the posting message and double-entry books get none; n = 0
    // gives the deleting message in both.
    if (zpusobUctovani == u"A"_s) {
        if (uctovano == u"A"_s && n == 0)
            message = deleting;
        else if (uctovano == u"A"_s && n > 1 && !doubleEntryBooks)
            message = posting;
        else if (uctovano == u"N"_s && n == 1)
            message = posting;
        else if (uctovano == u"N"_s && n > 1)
            message = splitting;
        else if (changedByHand && n == 0)
            message = deleting;
    } else if (zpusobUctovani == u"N"_s) {
        if (uctovano == u"A"_s && n == 0)
            message = unposting;
        else if (uctovano == u"A"_s && n > 1)
            message = splitting;
        else if (uctovano == u"N"_s && n >= 1)
            message = posting;
        else if (changedByHand && n == 0)
            message = deleting;
    }
    if (!message.isEmpty())
        messages << message;
    return messages;
}

void CreatePostingCheckTable(db::Database& work, const QString& tableName)
{
    // The names must agree with the insert in RunPostingStateCheck. Taking the sizes of Doklad and
    // Text from the journal's definition keeps them in step with it.
    CreateWorkTable(work, tableName,
                    {{u"Datum"_s, db::FieldType::Date, 1},
                     {u"Doklad"_s, db::FieldType::String, DocumentsFieldSize(u"CDENIK"_s, u"Doklad"_s)},
                     {u"Text"_s, db::FieldType::String, DocumentsFieldSize(u"CDENIK"_s, u"Text"_s)},
                     {u"Castka"_s, db::FieldType::Money, 1},
                     {u"Chyba"_s, db::FieldType::String, 80}});
}

bool RunPostingStateCheck(const QString& agenda, const QString& tableName, db::Database& company,
                          const db::SqlBuilder& documents, TrppInfo& info)
{
    db::Database& work = ReportWorkDatabase();
    CreatePostingCheckTable(work, tableName);
    const TLineCount count = LineCountOf(agenda);
    const QString designation = agenda == u"PZ"_s ? u"DokladS"_s : u"Doklad"_s;
    const QString dateField = agenda == u"B"_s ? u"KdyVystaveno"_s : u"KdyUcPripad"_s;
    const std::vector<TCheckedRow> rows = ReadDocuments(company, documents, count, designation, dateField);
    const QHash<QString, std::int64_t> lines = CountJournalLines(company, documents, count, designation);
    const bool doubleEntry = CompanyKeepsDoubleEntryBooks();

    // One transaction spans the whole walk, so the rows are not committed one by one. It is
    // committed after a stopped walk too, which is what preserves the rows written until then.
    auto tx = work.begin();
    TStepWalk walk;
    walk.Caption = u"Příprava dat"_s;
    walk.Action = u"Probíhá příprava dat pro sestavu"_s;
    walk.Maximum = std::int64_t(rows.size());
    walk.Step = [&](TStepWalk& w) {
        // Counter serves as the index into rows, which is why Maximum is set to the number of
        // rows.
        const TCheckedRow& row = rows[std::size_t(w.Counter)];
        const std::int64_t n =
            count == TLineCount::PerItem ? lines.value(LineKey(row.Doklad, row.Klic)) : lines.value(row.Doklad);
        // A document can yield more than one message and then gets one row for each, with the same
        // date, designation, text and amount.
        for (const QString& message : PostingStateMessages(row.ZpusobUctovani, row.Uctovano, n, doubleEntry))
            work.exec(db::SqlBuilder::insert(tableName, {u"Datum"_s, u"Doklad"_s, u"Text"_s, u"Castka"_s, u"Chyba"_s},
                                             {row.Datum, row.Doklad, row.Text, RoundEx(-2, row.Castka), message}));
        return true;
    };
    const bool completed = StepRunner().Run(walk);
    tx.commit();
    // Without a report object there is nothing to mark, so the plain result of the walk is
    // returned.
    return !info.Report ? completed : cashjournal::MarkStoppedBuild(*info.Report, completed);
}

}  // namespace pelorn::reports::documents
