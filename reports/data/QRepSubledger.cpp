/*
 * Reads journal lines and opening balances into one flat list, folds the rows of one document line
 * together and keeps those whose pair is settled or open, as the request asks. Three queries are
 * built first and run one per step by the step runner. All three select the same seventeen columns
 * in the same order, so a single fetch loop serves them; a column changed in one must be changed
 * in the others and in the loop. Folding and settling work on whole hundredths, and the amounts
 * return to doubles at the end.
 */
#include "reports/data/QRepSubledger.h"

#include "platform/db/Database.h"
#include "platform/db/Statement.h"
#include "reports/data/QRepRun.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>
#include <utility>

namespace pelorn::reports {

using namespace Qt::Literals::StringLiterals;

namespace {

QString SubledgerName(const QString& name) { return db::quoteIdentifier(name); }

}  // namespace

namespace {

// Whole numbers make the later test for zero exact. Rounding matters because 0.29 * 100.0 is
// slightly below 29 in a double and would be cut to 28.
std::int64_t ItemHundredths(double value) { return std::llround(value * 100.0); }

// Bound (Alias.Field Op Value).
db::SqlBuilder Compare(const QString& field, const char* op, const QVariant& value)
{
    // The operator goes into the SQL text as it stands, so it must be a literal from the code; the
    // value is bound.
    db::SqlBuilder b;
    b.raw(u"(x."_s + SubledgerName(field) + u" "_s + QLatin1String(op) + u" "_s).value(value).raw(u")"_s);
    return b;
}

}  // namespace

bool PrepareSubledgerItems(db::Database& database, const TSubledgerRequest& request, std::vector<TSubledgerItem>& items)
{
    // Cleared before anything can fail. Rows gather in a local list until the walk is complete, so
    // a stopped walk leaves this empty.
    items.clear();
    const QString denik = SubledgerName(database.requireTable(u"CDENIK.DB"_s));
    const QString saldo = SubledgerName(database.requireTable(u"CPSSALDO.DB"_s));
    const QString rozvrh = SubledgerName(database.requireTable(u"LROZVRH.DB"_s));
    const QString adresy = SubledgerName(database.requireTable(u"LADRESY.DB"_s));
    // Each query gives its main table the alias x, so this serves the journal and the balances
    // alike.
    const auto x = [](const char* field) { return u"x."_s + SubledgerName(QLatin1String(field)); };
    // Begins with a comma because it is appended straight after the last amount column.
    const QString names = u", r."_s + SubledgerName(u"TypUctu"_s) + u", a."_s + SubledgerName(u"Nazev"_s) + u", a."_s +
                          SubledgerName(u"KrestniJmeno"_s) + u", a."_s + SubledgerName(u"Prijmeni"_s);
    // The account kept with a subledger, the partner's names.
    const auto joins = [&](const QString& account) {
        db::SqlBuilder b;
        // The inner join drops accounts not kept with a subledger; the outer join to the addresses
        // keeps items whose partner is not found there, with no names.
        b.raw(u" join "_s + rozvrh + u" r on r."_s + SubledgerName(u"Ucet"_s) + u" = "_s + account + u" and r."_s +
              SubledgerName(u"Saldokontni"_s) + u" = "_s);
        b.value(true);
        b.raw(u" left outer join "_s + adresy + u" a on a."_s + SubledgerName(u"Firma"_s) + u" = "_s + x("Firma"));
        return b;
    };

    std::vector<db::SqlBuilder> reads;
    // A journal line on its debit side and on its credit side.
    db::SqlBuilder lines;
    if (request.From.isValid())
        lines = Compare(u"KdyUcPripad"_s, ">=", request.From);
    if (request.To.isValid())
        lines = db::SqlBuilder::combine(lines, u"and"_s, Compare(u"KdyUcPripad"_s, "<=", request.To));
    if (!request.DruhPS.isEmpty()) {
        db::SqlBuilder kind;
        // Without coalesce a null Druh would make the comparison unknown and the line would be
        // lost.
        kind.raw(u"(coalesce("_s + x("Druh") + u", '') <> "_s).value(request.DruhPS);
        kind.raw(u" or coalesce("_s + x("Druh") + u", '') = '')"_s);
        lines = db::SqlBuilder::combine(lines, u"and"_s, kind);
    }
    lines = db::SqlBuilder::combine(lines, u"and"_s, request.JournalCondition);
    // One line can give two rows. With 500 posted between two accounts that both keep a subledger,
    // the debit account gets 500 and 0, the credit account 0 and 500.
    for (const bool debit : {true, false}) {
        const QString account = x(debit ? "UcetMD" : "UcetD");
        db::SqlBuilder q;
        q.raw(u"select "_s + QStringList{x("KdyUcPripad"), x("DoklRada"), x("DoklCislo"), x("Klic"), x("Poradi"),
                                         x("Doklad"), x("ParZnak"), x("VarSym"), account, x("Text"), x("Firma")}
                                 .join(u", "_s));
        q.raw(u", "_s + (debit ? x("Celkem") : u"0"_s) + u", "_s + (debit ? u"0"_s : x("Celkem")) + names);
        q.raw(u" from "_s + denik + u" x"_s).append(joins(account));
        q.where(lines);
        q.raw(u" order by "_s +
              QStringList{x("KdyUcPripad"), x("DoklRada"), x("DoklCislo"), x("Klic"), x("Poradi")}.join(u", "_s));
        reads.push_back(q);
    }
    // An opening subledger balance on its side ("M" the debit), up to To.
    {
        db::SqlBuilder side;
        // Left open after the bound "M" so that both amount columns can finish it. A Castka of 500
        // on side "M" gives 500 and 0; any other side, null included, gives 0 and 500.
        side.raw(u"case when "_s + x("Strana") + u" = "_s).value(u"M"_s);
        db::SqlBuilder q;
        q.raw(u"select "_s +
              QStringList{x("KdyUcPripad"), x("DoklRada"), x("DoklCislo"), x("Klic"), u"0"_s, x("Doklad"), x("ParZnak"),
                          u"''"_s, x("Ucet"), x("Text"), x("Firma")}
                  .join(u", "_s) +
              u", "_s);
        q.append(side).raw(u" then "_s + x("Castka") + u" else 0 end, "_s).append(side);
        q.raw(u" then 0 else "_s + x("Castka") + u" end"_s + names);
        q.raw(u" from "_s + saldo + u" x"_s).append(joins(x("Ucet")));
        // From and JournalCondition do not apply here; the latter is written over the journal's
        // columns.
        if (request.To.isValid())
            q.where(Compare(u"KdyUcPripad"_s, "<=", request.To));
        q.raw(u" order by "_s + QStringList{x("KdyUcPripad"), x("DoklRada"), x("DoklCislo"), x("Klic")}.join(u", "_s));
        reads.push_back(q);
    }

    std::vector<TSubledgerItem> rows;
    TStepWalk walk;
    walk.Caption = u"Příprava dat"_s;
    walk.Action = u"Probíhá příprava dat pro sestavu"_s;
    // One step per query: Counter indexes reads, so the maximum has to be its size.
    walk.Maximum = std::int64_t(reads.size());
    walk.Step = [&](TStepWalk& w) {
        db::Statement st = database.prepare(reads[std::size_t(w.Counter)]);
        // A query is read to its end within one step; nothing in this loop looks for a stop.
        while (st.next()) {
            TSubledgerItem item;
            item.KdyUcPripad = st.date(0);
            item.DoklRada = st.text(1);
            item.DoklCislo = st.text(2);
            item.Klic = st.integer(3);
            item.Poradi = st.integer(4);
            item.Doklad = st.text(5);
            item.ParZnak = st.text(6);
            item.VarSym = st.text(7);
            item.Ucet = st.text(8);
            item.Text = st.text(9);
            item.Firma = st.text(10);
            item.CelkemMD = st.real(11);
            item.CelkemD = st.real(12);
            item.TypUctu = st.text(13);
            item.NazevFirmy = st.text(14);
            item.KrestniJmeno = st.text(15);
            item.Prijmeni = st.text(16);
            rows.push_back(std::move(item));
        }
        return true;
    };
    if (!StepRunner().Run(walk))
        return false;

    // Summed per document line, in hundredths.
    using TLineKey = std::tuple<QString, QString, QString, QString, QString, int, QString, QDate, QString>;
    // Maps a document line to its index in items; lineSums runs parallel to items. Poradi and Text
    // are not in the key, so entries 1 and 2 of one document with 100 and 50 become one item of
    // 150.
    std::map<TLineKey, std::size_t> lineOf;
    std::vector<std::pair<std::int64_t, std::int64_t>> lineSums;
    for (TSubledgerItem& row : rows) {
        const TLineKey key{row.Ucet, row.ParZnak,   row.VarSym,      row.Doklad, row.DoklRada,
                           row.Klic, row.DoklCislo, row.KdyUcPripad, row.Firma};
        // items.size() is the index the new item will get, so this must come before the push_back.
        // For a known key the stored index stays. The first row met supplies the fields outside
        // the key.
        const auto [it, added] = lineOf.try_emplace(key, items.size());
        if (added) {
            items.push_back(row);
            lineSums.emplace_back(0, 0);
        }
        lineSums[it->second].first += ItemHundredths(row.CelkemMD);
        lineSums[it->second].second += ItemHundredths(row.CelkemD);
    }
    // The pairs whose sides are equal in whole hundredths are settled.
    const auto pairOf = [&](const TSubledgerItem& item) {
        // Items with an empty ParZnak form one pair per account or partner.
        return std::pair{request.ByPartner ? item.Firma : item.Ucet, item.ParZnak};
    };
    std::map<std::pair<QString, QString>, std::int64_t> balance;
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i].CelkemMD = double(lineSums[i].first) / 100.0;
        items[i].CelkemD = double(lineSums[i].second) / 100.0;
        // A debit of 1210.00 against credits of 1000.00 and 210.00 gives 121000 - 100000 - 21000 =
        // 0, so the pair is settled even across documents.
        balance[pairOf(items[i])] += lineSums[i].first - lineSums[i].second;
    }
    // All items of a pair stay or go together. Each key was entered in the loop above, so the
    // lookup adds none.
    std::erase_if(items, [&](const TSubledgerItem& item) { return (balance[pairOf(item)] == 0) != request.Settled; });
    // Stable, so items equal in all four keys keep the order in which they were read.
    std::stable_sort(items.begin(), items.end(), [&](const TSubledgerItem& a, const TSubledgerItem& b) {
        const auto pa = pairOf(a), pb = pairOf(b);
        return std::tie(pa.first, pa.second, a.KdyUcPripad, a.Doklad) <
               std::tie(pb.first, pb.second, b.KdyUcPripad, b.Doklad);
    });
    return true;
}

bool PrepareOpenSubledgerItems(db::Database& database, const QDate& from, const QDate& to, bool settled,
                               std::vector<TSubledgerItem>& items)
{
    TSubledgerRequest request;
    request.From = from;
    request.To = to;
    request.Settled = settled;
    db::SqlBuilder q;
    q.raw(u"select "_s).ident(u"DruhPS"_s).raw(u" from "_s).ident(database.requireTable(u"LFIRMA.DB"_s));
    db::Statement st = database.prepare(q);
    // With no row DruhPS stays empty and no journal line is left out by kind. ByPartner keeps its
    // default, which pairs by account.
    if (st.next())
        request.DruhPS = st.text(0).trimmed();
    return PrepareSubledgerItems(database, request, items);
}

}  // namespace pelorn::reports
