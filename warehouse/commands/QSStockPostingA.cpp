/*
 * Posts the stock movements of a period to the ledger as internal documents. RunChecks examines
 * the movements and fills a protocol; Run asks for rights and settings, has Groups sum the
 * movements that share the same accounts and other keys, and lets RunPass make a document for each
 * group and mark its movements and stock document lines with the number. The headers of the stock
 * documents are then set from their lines, and the period is stored in the warehouse parameters. A
 * pass is one transaction, and an exception in the first pass makes Run repeat it with a savepoint
 * around each group.
 */
#include "warehouse/commands/QSStockPostingA.h"

#include "documents/data/DataModC.h"
#include "foundation/FRounding.h"
#include "invoicing/data/DataModS.h"
#include "ledger/data/DataModL.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/TableDef.h"
#include "platform/db/Transaction.h"
#include "warehouse/data/QSkladRules.h"

#include <QDir>
#include <QHash>
#include <QSaveFile>

#include <algorithm>
#include <map>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace pelorn::warehouse {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// One hook for the whole program, not for each object. PostGroup calls it once the group's writes
// are queued, with the number of the document within the run, so an exception thrown by it is
// handled like an error of the engine.
std::function<void(int)> s_groupHook;

QString DateText(const QDate& date) { return date.toString(u"dd.MM.yyyy"_s); }

QVariant DateOrNull(const QDate& date)
{
    return date.isValid() ? QVariant(date) : QVariant(QMetaType::fromType<QDate>());
}

// The movements of posted warehouses in the period, not cancelled and not
// yet posted: the rows a check examines and a run takes.
void AppendMovementSource(SqlBuilder& q, db::Database& database, const QDate& od, const QDate& doDne)
{
    // Names the warehouse s and the movement p and leaves the where clause open: a caller puts its
    // select list in front and may go on with further conditions or an order. Null in the
    // cancelled or posted flag counts as false and lets the movement through, and both end days
    // belong to the period.
    q.raw(u" from "_s).ident(database.requireTable(u"SSKLADY.DB"_s)).raw(u" s join "_s);
    q.ident(database.requireTable(u"SPOHYBY.DB"_s)).raw(u" p on s."_s).ident(u"Sklad"_s).raw(u" = p."_s);
    q.ident(u"Sklad"_s).raw(u" where s."_s).ident(u"Uctovat"_s).raw(u" = "_s).value(true);
    q.raw(u" and coalesce(p."_s).ident(u"Stornovano"_s).raw(u", "_s).value(false).raw(u") = "_s).value(false);
    q.raw(u" and coalesce(p."_s).ident(u"Zauctovano"_s).raw(u", "_s).value(false).raw(u") = "_s).value(false);
    q.raw(u" and p."_s).ident(u"Datum"_s).raw(u" >= "_s).value(od);
    q.raw(u" and p."_s).ident(u"Datum"_s).raw(u" <= "_s).value(doDne);
}

}  // namespace

void TStockPostingA::SetGroupHook(std::function<void(int)> hook) { s_groupHook = std::move(hook); }

TStockPostingA::TStockPostingA(invoicing::TdmS& warehouse, documents::TdmC& documents) : m_s(warehouse), m_c(documents)
{
}

// With no company open this throws. RunChecks and Run turn the exception into text, while
// ReadParams and PeriodWarnings let it out to their caller.
db::Database& TStockPostingA::Shared()
{
    if (!m_s.dbS())
        throw std::runtime_error("Data skladu nejsou otevřena (není otevřena žádná firma).");
    return *m_s.dbS();
}

// Reads the first row of the warehouse parameters, by column numbers that follow the list of
// names. Without a row the result keeps the defaults of TParams; Null dates come out invalid,
// which PeriodWarnings takes as not set.
TStockPostingA::TParams TStockPostingA::ReadParams()
{
    TParams p;
    db::Database& database = Shared();
    SqlBuilder q;
    q.raw(u"select "_s)
        .identList({u"DatumOdZauctA"_s, u"DatumDoZauctA"_s, u"ZauctSklADo"_s, u"UctovatPoDokl"_s, u"DoklRadaUctObd"_s,
                    u"DoklRadaUctDokl"_s});
    q.raw(u" from "_s).ident(database.requireTable(u"SPARAMSKL.DB"_s));
    db::Statement st = database.prepare(q);
    if (st.next()) {
        p.DatumOdZauctA = st.isNull(0) ? QDate() : st.value(0).toDate();
        p.DatumDoZauctA = st.isNull(1) ? QDate() : st.value(1).toDate();
        p.ZauctSklADo = st.isNull(2) ? QDate() : st.value(2).toDate();
        p.UctovatPoDokl = !st.isNull(3) && st.value(3).toBool();
        p.DoklRadaUctObd = st.text(4);
        p.DoklRadaUctDokl = st.text(5);
    }
    return p;
}

QStringList TStockPostingA::PeriodWarnings(const QDate& od, const QDate& doDne)
{
    const TParams p = ReadParams();
    QStringList warnings;
    // Two periods overlap when each begins no later than the other ends, end days included. With
    // days 1 to 10 posted last, days 10 to 20 give the warning and days 11 to 20 do not.
    if (p.DatumOdZauctA.isValid() && p.DatumDoZauctA.isValid() && od <= p.DatumDoZauctA && doDne >= p.DatumOdZauctA)
        warnings << u"Zadané období se překrývá s posledním zaúčtovaným obdobím %1 - %2."_s.arg(
            DateText(p.DatumOdZauctA), DateText(p.DatumDoZauctA));
    if (p.ZauctSklADo.isValid() && od <= p.ZauctSklADo)
        warnings << u"Zadané období začíná před koncem uzavřeného období skladu (%1)."_s.arg(DateText(p.ZauctSklADo));
    return warnings;
}

// Writes nothing to the company's data: messages go to the result, to its protocol and, if a work
// database is given, to a table there. True means that no error was found, which can also be so
// after an interruption, so a caller must look at Interrupted as well, as CheckOutcomeText does.
bool TStockPostingA::RunChecks(const QDate& od, const QDate& doDne, TStockPostingACheck& result, db::Database* work,
                               const TStockPostingAProgress& progress)
{
    result = TStockPostingACheck();
    result.Protocol << u"Kontrola záznamů pohybů"_s
                    << u"Kontrolované období od %1 do %2"_s.arg(DateText(od), DateText(doDne));
    try {
        db::Database& database = Shared();
        // The chart of accounts once: account -> number of analytic sub-accounts.
        QHash<QString, int> chart;
        {
            SqlBuilder q;
            q.raw(u"select "_s).identList({u"Ucet"_s, u"PocetAU"_s}).raw(u" from "_s);
            q.ident(database.requireTable(u"LROZVRH.DB"_s));
            db::Statement st = database.prepare(q);
            while (st.next())
                chart.insert(st.text(0), st.isNull(1) ? 0 : int(st.integer(1)));
        }
        SqlBuilder count;
        count.raw(u"select count(*)"_s);
        AppendMovementSource(count, database, od, doDne);
        const int total = database.scalar(count).toInt();
        SqlBuilder q;
        // The cells are read by position below: 0 warehouse, 1 date, 2 document, 3 item, 4 name, 5
        // and 6 the two accounts, 7 AktStavSkl, 8 PorusCasPosl. A new column must go after these,
        // or the numbers have to be changed.
        q.raw(u"select s."_s).ident(u"Sklad"_s).raw(u", p."_s).ident(u"Datum"_s).raw(u", p."_s).ident(u"Doklad"_s);
        for (const QString& f :
             {u"PolozkaSkladu"_s, u"Nazev"_s, u"UcetMD"_s, u"UcetDal"_s, u"AktStavSkl"_s, u"PorusCasPosl"_s})
            q.raw(u", p."_s).ident(f);
        AppendMovementSource(q, database, od, doDne);
        q.raw(u" order by s."_s).ident(u"Sklad"_s).raw(u", p."_s).ident(u"Doklad"_s).raw(u", p."_s).ident(u"Klic"_s);
        // Keeps the progress calls to roughly a hundred: 250 rows give a step of 2. With 40 rows
        // the division gives 0, which is raised to 1 because the step is a divisor below.
        const int step = std::max(1, total / 100);
        db::Statement st = database.prepare(q);
        while (st.next()) {
            ++result.Rows;
            // A stop comes before the row is examined, though Rows already counts it. The messages
            // found so far are kept and still written to the work table.
            if (progress && result.Rows % step == 0 && !progress(0, result.Rows, total)) {
                result.Interrupted = true;
                break;
            }
            QStringList errors;
            if (!st.isNull(8) && st.value(8).toBool())
                errors << u"Porušena časová posloupnost pohybů. Opravte pořadí dokladů"_s;
            if (!st.isNull(7) && st.real(7) < 0)
                errors << u"Prodej do mínusu. Opravte pořadí dokladů"_s;
            const QString ucetMD = st.text(5), ucetDal = st.text(6);
            for (const auto& [ucet, missing] :
                 {std::pair{ucetMD, u"Nevyplněný účet Má dáti"_s}, std::pair{ucetDal, u"Nevyplněný účet Dal"_s}}) {
                // An empty account that the chart does not hold gives one message. A filled one
                // that it does not hold gives two, since the lookup then falls back to 1 and fails
                // the second test as well. A known account passes with 0 sub-accounts and fails
                // with 2.
                if (!chart.contains(ucet))
                    errors << missing;
                if (!ucet.isEmpty() && chart.value(ucet, 1) != 0)
                    errors << u"Na zadaný účet %1 nelze účtovat. Zkontrolujte nastavení AU."_s.arg(ucet);
            }
            if (st.text(3).isEmpty())
                errors << u"Nevyplněná položka skladu"_s;
            if (errors.isEmpty())
                continue;
            // Counts messages, not rows: a movement with neither an item nor any account adds 3.
            result.Errors += int(errors.size());
            const QDate datum = st.value(1).toDate();
            result.Protocol << QString(60, u'-')
                            << st.text(2) + u",\t"_s + DateText(datum) + u",\t"_s + st.text(0) + u",\t"_s + st.text(4);
            for (const QString& e : errors) {
                result.Messages.push_back({st.text(2), datum, st.text(0), st.text(3), st.text(4),
                                           st.isNull(7) ? QVariant() : QVariant(st.real(7)), ucetMD, ucetDal, u"Ch"_s,
                                           e});
                result.Protocol << u"Chyba: "_s + e;
            }
        }
        // The table is dropped and made anew, so it holds the messages of this check alone and
        // exists, empty, when nothing was found. The message text is cut to 255 characters on
        // insert to fit its field.
        if (work) {
            db::TableDef def;
            def.name = u"MsgZauctA"_s;
            def.fields = {{u"Doklad"_s, db::FieldType::String, 12},      {u"Datum"_s, db::FieldType::Date, 1},
                          {u"Sklad"_s, db::FieldType::String, 5},        {u"PolozkaSkl"_s, db::FieldType::String, 20},
                          {u"NazevPolSkl"_s, db::FieldType::String, 50}, {u"StavSkladu"_s, db::FieldType::Float, 1},
                          {u"UcetMD"_s, db::FieldType::String, 6},       {u"UcetDal"_s, db::FieldType::String, 6},
                          {u"TypChyby"_s, db::FieldType::String, 2},     {u"Hlaseni"_s, db::FieldType::String, 255}};
            if (work->tableExists(def.name))
                work->dropTable(def.name);
            work->createTable(def);
            const QString table = work->requireTable(def.name);
            auto tx = work->begin();
            for (const TStockPostingAMessage& m : result.Messages)
                work->exec(SqlBuilder::insert(table,
                                              {u"Doklad"_s, u"Datum"_s, u"Sklad"_s, u"PolozkaSkl"_s, u"NazevPolSkl"_s,
                                               u"StavSkladu"_s, u"UcetMD"_s, u"UcetDal"_s, u"TypChyby"_s, u"Hlaseni"_s},
                                              {m.Doklad, DateOrNull(m.Datum), m.Sklad, m.PolozkaSkl, m.NazevPolSkl,
                                               m.StavSkladu, m.UcetMD, m.UcetDal, m.TypChyby, m.Hlaseni.left(255)}));
            tx.commit();
        }
    } catch (const std::exception& e) {
        // What was gathered before the exception stays in the result, and the mark keeps it from
        // passing for a completed check.
        result.Interrupted = true;
        result.Protocol << u"Kontrola byla přerušena: "_s + QString::fromUtf8(e.what());
    }
    return result.Errors == 0;
}

const QString TStockPostingA::kCheckProtocolFile = u"Kontroly ZauctA.rtf"_s;

// The lines go to a temporary file that replaces the old one only on commit, so a failed write
// leaves an earlier protocol as it was. The folder must exist before the file is opened, hence
// mkpath first in the condition. After one failure the remaining lines are skipped, because ok is
// tested before each write.
bool TStockPostingA::SaveCheckProtocol(const TStockPostingACheck& check, const QString& folder, QString& error)
{
    error.clear();
    const QString path = QDir(folder).filePath(kCheckProtocolFile);
    QSaveFile file(path);
    bool ok = QDir().mkpath(folder) && file.open(QIODevice::WriteOnly | QIODevice::Text);
    if (ok) {
        for (const QString& line : check.Protocol)
            ok = ok && file.write((line + u'\n').toUtf8()) >= 0;
        ok = ok && file.commit();
    }
    if (!ok)
        error = u"Chyba při zápisu do souboru %1"_s.arg(QDir::toNativeSeparators(path));
    return ok;
}

QString TStockPostingA::CheckOutcomeText(const TStockPostingACheck& check)
{
    if (check.Errors >= 1)
        return u"Kontrolované záznamy Pohybů obsahují chyby.\nUkončete průvodce zaúčtováním a chyby opravte."_s;
    if (check.Interrupted)
        return u"Kontrola záznamů Pohybů byla přerušena."_s;
    return u"Kontrolované záznamy Pohybů jsou bez chyby.\nMůžete pokračovat tlačítkem Další."_s;
}

// The ledger module must know the series as one of internal documents. Without that module the
// question cannot be asked, and this counts as a refusal too.
bool TStockPostingA::CheckSettings(const QString& rada, QString& error)
{
    error.clear();
    if (rada.isEmpty() || !ledger::dmL || !ledger::dmL->IsRadaOfInternalDocuments(rada)) {
        error = u"Dokladová řada pro zaúčtování není interní doklad."_s;
        return false;
    }
    return true;
}

int TStockPostingA::ProgressStep(int rows) { return invoicing::TdmS::MarkSklOperProgressStep(rows); }

// A series that is not found or has no name gets the general text. Run asks once for the text
// without a document, and RunPass adds each group's document itself, which spares a query for
// every group.
QString TStockPostingA::DocumentText(const QString& rada, const QString& doklad, bool poDokladech)
{
    db::Database& database = Shared();
    SqlBuilder q;
    q.raw(u"select "_s).ident(u"Nazev"_s).raw(u" from "_s).ident(database.requireTable(u"LDOKLADY.DB"_s));
    q.where(SqlBuilder::equals({u"Rada"_s}, {rada}));
    QString base = database.scalar(q).toString();
    if (base.isEmpty())
        base = u"Účtování skladu A"_s;
    return poDokladech ? base + u' ' + doklad : base;
}

// Gathers the movements that share accounts, Stredisko, Vykon, Zakazka and, if asked for, document
// and warehouse. A hash finds each row's group in whatever order the rows arrive and the sorting
// follows at the end, so neither the order of the groups nor their sums depend on the order in
// which the engine returned the rows.
std::vector<TStockPostingAGroup> TStockPostingA::Groups(const TStockPostingAOptions& options)
{
    db::Database& database = Shared();
    SqlBuilder q;
    q.raw(u"select s."_s).ident(u"Sklad"_s);
    for (const QString& f :
         {u"Klic"_s, u"Doklad"_s, u"DoklRada"_s, u"DoklCislo"_s, u"Agenda"_s, u"KlicPol"_s, u"UcetMD"_s, u"UcetDal"_s,
          u"Stredisko"_s, u"Vykon"_s, u"Zakazka"_s, u"Mnozstvi"_s, u"ZaklJednVJedn"_s, u"SkladovaCena"_s})
        q.raw(u", p."_s).ident(f);
    AppendMovementSource(q, database, options.DatumOd, options.DatumDo);
    // Movements without an item or an account are reported by the check
    // and never posted.
    for (const QString& f : {u"PolozkaSkladu"_s, u"UcetMD"_s, u"UcetDal"_s})
        q.raw(u" and coalesce(p."_s).ident(f).raw(u", '') <> ''"_s);
    // No order asked of the engine (a sort of every movement of the period
    // by collated texts); the groups are put in the order of their keys
    // and each group's movements in the order of their keys below.
    using TKey = std::tuple<QString, QString, QString, QString, QString, QString, QString>;
    struct TKeyHash {
        std::size_t operator()(const TKey& k) const
        {
            return qHashMulti(0, std::get<0>(k), std::get<1>(k), std::get<2>(k), std::get<3>(k), std::get<4>(k),
                              std::get<5>(k), std::get<6>(k));
        }
    };
    struct TFound {
        TStockPostingAGroup Group;
        std::vector<double> Amounts;  // of the movements, in their order
    };
    std::vector<TFound> found;
    // Holds positions in found and not pointers, because the vector moves its elements as it
    // grows.
    std::unordered_map<TKey, std::size_t, TKeyHash> index;
    const QString agendaSO = u"SO"_s;
    db::Statement st = database.prepare(q);
    while (st.next()) {
        // A part not asked for is left empty in every key and so separates nothing: with
        // PoDokladech off, movements of documents 15 and 16 that agree in the rest fall into one
        // group, with it on they make two.
        TKey key{options.PoDokladech ? st.text(2) : QString(),
                 options.PoSkladech ? st.text(0) : QString(),
                 st.text(7),
                 st.text(8),
                 st.text(9),
                 st.text(10),
                 st.text(11)};
        auto [at, added] = index.try_emplace(std::move(key), found.size());
        if (added) {
            const TKey& k = at->first;
            TStockPostingAGroup g;
            g.Doklad = std::get<0>(k);
            g.Sklad = std::get<1>(k);
            g.UcetMD = std::get<2>(k);
            g.UcetDal = std::get<3>(k);
            g.Stredisko = std::get<4>(k);
            g.Vykon = std::get<5>(k);
            g.Zakazka = std::get<6>(k);
            found.push_back({std::move(g), {}});
        }
        TFound& f = found[at->second];
        // A quantity of 3 with ZaklJednVJedn 12 and a price of 2.5 gives 90; with Null there the
        // factor is 1 and the amount 7.5. Nothing is rounded here, only the group's sum is.
        const double zakl = st.isNull(13) ? 1.0 : st.real(13);
        f.Amounts.push_back(st.real(12) * zakl * st.real(14));
        TStockPostingAGroup::TMovement m;
        m.Klic = st.int64(1);
        m.Agenda = st.text(5);
        // Only the lines of stock documents are marked with the movement.
        if (m.Agenda == agendaSO) {
            m.DoklRada = st.text(3);
            m.DoklCislo = st.text(4);
            m.KlicPol = st.integer(6);
        }
        f.Group.Movements.push_back(std::move(m));
    }
    // The groups in the order of their keys; the movements of each by their
    // key, their amounts summed in that order.
    std::vector<std::pair<const TKey*, std::size_t>> order;
    order.reserve(index.size());
    for (const auto& [key, i] : index)
        order.emplace_back(&key, i);
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
    std::vector<TStockPostingAGroup> list;
    list.reserve(order.size());
    for (const auto& [key, i] : order) {
        TFound& f = found[i];
        std::vector<TStockPostingAGroup::TMovement>& moves = f.Group.Movements;
        // Positions of the movements as the engine gave them, put in the order of Klic. Amounts
        // keeps its original order, so the sum below must go through these positions even after
        // the movements were rearranged: keys 7 and 3 make 1, 0, and Amounts[1] is added before
        // Amounts[0]. A fixed order matters because a sum of doubles can differ in its last digits
        // when the order changes.
        std::vector<std::size_t> byKey(moves.size());
        std::iota(byKey.begin(), byKey.end(), std::size_t(0));
        const auto keyLess = [&moves](std::size_t a, std::size_t b) { return moves[a].Klic < moves[b].Klic; };
        if (!std::is_sorted(byKey.begin(), byKey.end(), keyLess)) {
            std::sort(byKey.begin(), byKey.end(), keyLess);
            std::vector<TStockPostingAGroup::TMovement> sorted;
            sorted.reserve(moves.size());
            for (const std::size_t k : byKey)
                sorted.push_back(std::move(moves[k]));
            moves = std::move(sorted);
        }
        for (const std::size_t k : byKey)
            f.Group.Celkem += f.Amounts[k];
        list.push_back(std::move(f.Group));
    }
    return list;
}

// Serves a run that ended early and brings only the given stock documents into line with their
// lines. SklOperPostedState gets the posting document and date of every posted line in the order
// of Klic and decides what the header receives; an empty document number is written as Null.
void TStockPostingA::UpdateHeaders(db::Database& database, const std::vector<std::pair<QString, QString>>& headers)
{
    const QString items = database.requireTable(u"SKLOPERP.DB"_s);
    const QString heads = database.requireTable(u"SKLOPERH.DB"_s);
    for (const auto& [rada, cislo] : headers) {
        SqlBuilder q;
        q.raw(u"select "_s).identList({u"DokladUctA"_s, u"DatumUctA"_s}).raw(u" from "_s).ident(items);
        q.where(SqlBuilder::combine(SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo}), u"and"_s,
                                    SqlBuilder::equals({u"Uctovano"_s}, {true})));
        q.append(SqlBuilder::orderBy({u"Klic"_s}, {false}));
        std::vector<std::pair<QString, QDate>> posted;
        db::Statement st = database.prepare(q);
        while (st.next())
            posted.emplace_back(st.text(0), st.isNull(1) ? QDate() : st.value(1).toDate());
        const TdmSSklad::TSPostedState state = TdmSSklad::SklOperPostedState(posted);
        database.exec(SqlBuilder::update(
            heads, {u"Uctovano"_s, u"DokladUctA"_s, u"DatumUctA"_s},
            {state.Uctovano,
             state.DokladUctA.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(state.DokladUctA),
             DateOrNull(state.DatumUctA)},
            SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo})));
    }
}

// Covers each stock document whose KdyUskutUP lies in the period, not only those a run has
// touched, so a header without a posted line is set back to N. Progress can stop it only before it
// starts; the answer to the closing call is not used.
bool TStockPostingA::UpdateSklOperHeaderPosting(const QDate& od, const QDate& doDne, QString& error,
                                                const TStockPostingAProgress& progress)
{
    error.clear();
    if (progress && !progress(4, 0, 1)) {
        error = u"Operace byla přerušena uživatelem"_s;
        return false;
    }
    try {
        db::Database& database = Shared();
        auto tx = database.begin();
        const QString heads = database.requireTable(u"SKLOPERH.DB"_s);
        const QString items = database.requireTable(u"SKLOPERP.DB"_s);
        // Every header of the period with the posting documents of its
        // lines (a header without lines gives one row of Null): one
        // posting document among them makes it "A" with it, more "P", both
        // dated the end of the period; none "N".
        SqlBuilder q;
        q.raw(u"select h."_s).ident(u"DoklSRada"_s).raw(u", h."_s).ident(u"DoklSCislo"_s).raw(u", p."_s);
        q.ident(u"DokladUctA"_s).raw(u" from "_s).ident(heads).raw(u" h left join "_s).ident(items);
        q.raw(u" p on p."_s).ident(u"DoklSRada"_s).raw(u" = h."_s).ident(u"DoklSRada"_s).raw(u" and p."_s);
        q.ident(u"DoklSCislo"_s).raw(u" = h."_s).ident(u"DoklSCislo"_s).raw(u" where h."_s).ident(u"KdyUskutUP"_s);
        q.raw(u" >= "_s).value(od).raw(u" and h."_s).ident(u"KdyUskutUP"_s).raw(u" <= "_s).value(doDne);
        q.raw(u" order by h."_s).ident(u"DoklSRada"_s).raw(u", h."_s).ident(u"DoklSCislo"_s);
        struct THeader {
            QString Rada, Cislo, Doklad;
            bool More = false;
        };
        std::vector<THeader> found;
        {
            db::Statement st = database.prepare(q);
            while (st.next()) {
                const QString rada = st.text(0), cislo = st.text(1);
                // The order of the query brings the rows of one header together, so comparing with
                // the last one found is enough. Without that order a header could be listed more
                // than once, each time with only some of its lines.
                if (found.empty() || found.back().Rada != rada || found.back().Cislo != cislo)
                    found.push_back({rada, cislo, QString(), false});
                THeader& h = found.back();
                const QString doklad = st.isNull(2) ? QString() : st.text(2);
                if (doklad.isEmpty())
                    continue;
                // The first number is remembered and a different one sets More: lines with 101,
                // none and 101 end as A with 101, lines with 101 and 102 end as P without a
                // number.
                if (h.Doklad.isEmpty())
                    h.Doklad = doklad;
                else if (doklad != h.Doklad)
                    h.More = true;
            }
        }
        // One text, its values queued.
        const QString update =
            SqlBuilder::update(heads, {u"Uctovano"_s, u"DokladUctA"_s, u"DatumUctA"_s}, QVariantList(3),
                               SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {QString(), QString()}))
                .sql();
        const QVariant noText(QMetaType::fromType<QString>()), noDate(QMetaType::fromType<QDate>());
        for (const THeader& h : found) {
            if (h.Doklad.isEmpty())
                database.queue(update, {u"N"_s, noText, noDate, h.Rada, h.Cislo});
            else if (h.More)
                database.queue(update, {u"P"_s, noText, doDne, h.Rada, h.Cislo});
            else
                database.queue(update, {u"A"_s, h.Doklad, doDne, h.Rada, h.Cislo});
        }
        tx.commit();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        return false;
    }
    if (progress)
        progress(4, 1, 1);
    return true;
}

struct TStockPostingA::TMarks {
    db::Statement Movement, Item;
};

// Makes the document of one group and queues the marks on its movements. Create comes first,
// because it supplies the number that the marks carry and because its refusal returns before any
// mark is queued. The marks are only queued here and their errors may show later, so true means
// that the group was handed over, not yet that it is stored.
bool TStockPostingA::PostGroup(documents::TdmC::TInternalDocumentBulk& internal, TMarks& marks,
                               const TStockPostingAGroup& group, int number, const TStockPostingAOptions& options,
                               const QString& text, QString& doklad, QString& error,
                               std::set<std::pair<QString, QString>>& headers)
{
    documents::TdmC::TInternalDocumentData d;
    d.Rada = options.Rada;
    d.Date = options.DatumDo;
    // Rounded in the same way as in RunPass's test for zero, so no group arrives here with an
    // amount of 0.
    d.Amount = RoundEx(-2, group.Celkem);
    d.UcetMD = group.UcetMD;
    d.UcetD = group.UcetDal;
    d.Text = text;
    d.Poznamka = options.PoSkladech ? group.Sklad : QString();
    d.Stredisko = group.Stredisko;
    d.Vykon = group.Vykon;
    d.Zakazka = group.Zakazka;
    d.PostAutomatically = true;
    QString message;
    if (!internal.Create(d, message, doklad)) {
        error = message;
        return false;
    }
    // A document's lines follow each other: its header is noted once.
    const std::pair<QString, QString>* header = nullptr;
    for (const TStockPostingAGroup::TMovement& m : group.Movements) {
        // Places 1 to 3 are the new values, in the order of the fields in the prepared text; from
        // 4 on come the keys of its where clause.
        marks.Movement.bind(1, true).bind(2, doklad).bind(3, options.DatumDo).bind(4, m.Klic).queue();
        if (m.Agenda == u"SO"_s && !m.DoklRada.isEmpty()) {
            marks.Item.bind(1, true).bind(2, doklad).bind(3, options.DatumDo);
            marks.Item.bind(4, m.DoklRada).bind(5, m.DoklCislo).bind(6, m.KlicPol).queue();
            if (!header || header->first != m.DoklRada || header->second != m.DoklCislo)
                header = &*headers.emplace(m.DoklRada, m.DoklCislo).first;
        }
    }
    if (s_groupHook)
        s_groupHook(number);
    return true;
}

// Asks everything that can refuse the whole run before the first write, collects the groups and
// lets RunPass post them, at most twice. A refused group or a stop comes back as text, with the
// earlier groups kept and no second pass; only an exception leads to one. A failed run leaves its
// reason in Error, and Ok is set at the very end.
bool TStockPostingA::Run(const TStockPostingAOptions& options, TStockPostingAResult& result,
                         const TStockPostingAProgress& progress)
{
    result = TStockPostingAResult();
    const auto fail = [&](const QString& error) {
        result.Error = error;
        result.Lines << u"Zaúčtování metodou A skončilo s chybou: \r\n%1"_s.arg(error);
        return false;
    };
    // The run changes the stock documents with their lines, the movements
    // and the warehouse parameters, and makes internal documents: it needs
    // the right to edit all records of both warehouse entities and to
    // append internal documents before anything is written.
    for (const auto& [entity, isNew] :
         {std::pair{data::EntitySkladoveOperace, false}, std::pair{data::EntitySklady, false},
          std::pair{data::EntityInterniDoklady, true}})
        if (const dataset::TRefusal refused = EntryRightsRefusal(entity, isNew))
            return fail(refused.Message());
    if (!CheckSettings(options.Rada, result.Error)) {
        result.Lines << u"Chyba vstupních podmínek zaúčtování metodou A"_s;
        return false;
    }
    // The documents are made through one module and the movements marked through the other, so the
    // two can share a transaction only over the same database.
    if (m_c.dbS() != m_s.dbS())
        return fail(u"Moduly skladu a účetních dokladů nejsou otevřeny nad stejnými daty firmy."_s);
    result.Lines << u"Zahájeno zaúčtování metodou A"_s;
    std::vector<TStockPostingAGroup> groups;
    try {
        // The answer to this call is not used; within a run the user can stop only while the
        // groups are being posted.
        if (progress)
            progress(1, 0, 0);
        groups = Groups(options);
    } catch (const std::exception& e) {
        result.Lines << u"Chyba při výběru pohybů k zaúčtování"_s;
        return fail(QString::fromUtf8(e.what()));
    }
    result.Groups = int(groups.size());
    if (progress)
        progress(2, 0, result.Groups);
    const QString baseText = [&] {
        try {
            return DocumentText(options.Rada, QString(), false);
        } catch (const std::exception&) {
            return u"Účtování skladu A"_s;
        }
    }();
    // The whole run is one transaction: a failing group is undone alone and
    // ends the run, the groups before it are kept, and the posted period is
    // written only when every group was posted. A group that the documents
    // module refuses (its checks come before any write) and a stop by the
    // user leave nothing to undo. An error of the engine inside a group
    // does: the run is first made without a savepoint per group (two
    // statements each, and on a server each waits for the answers of the
    // writes on their way); when the engine fails, that pass is undone
    // whole and the run is made again with each group in a savepoint.
    // The documents module's tables are refreshed once, after the run's
    // commit or rollback, not after each of its documents.
    std::optional<documents::TdmC::TRefreshDeferral> deferral(std::in_place, m_c);
    // Counts and lines of a pass that was undone must not stay in the report, so each pass starts
    // from this copy, which already has the opening line and the number of groups.
    const TStockPostingAResult started = result;
    QString failure;
    for (const bool careful : {false, true}) {
        result = started;
        // The second pass starts the progress again from its beginning: the
        // report says why.
        if (careful)
            result.Lines << u"Databáze ohlásila chybu, zaúčtování se provádí znovu po jednotlivých skupinách: %1"_s.arg(
                failure);
        try {
            // An empty text means that everything went through. It also replaces the engine's
            // message from the first pass, so a repeated run that succeeds is reported as a
            // success.
            failure = RunPass(groups, options, baseText, careful, result, progress);
            break;
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
            if (careful) {
                // Nothing of this run was kept.
                result.Created = 0;
                result.First.clear();
                result.Last.clear();
            }
        }
    }
    deferral.reset();
    for (TFTable* table : {&m_s.taPohyby, &m_s.taSklOperH, &m_s.taSklOperP})
        if (table->Active() && table->State() == dataset::TDataSetState::dsBrowse)
            table->Refresh();
    if (!failure.isEmpty())
        return fail(failure);
    if (m_s.taSklPar.Active() && m_s.taSklPar.State() == dataset::TDataSetState::dsBrowse)
        m_s.taSklPar.Refresh();
    result.Lines << u"Zaúčtování metodou A bylo provedeno"_s;
    result.Ok = true;
    return true;
}

// Posts the groups in one transaction and returns the reason for an early end, or an empty text.
// An exception leaves before the commit, while a returned failure still reaches it: with 5 groups
// and the third refused, the documents of the first two are kept and the period is not stored.
QString TStockPostingA::RunPass(const std::vector<TStockPostingAGroup>& groups, const TStockPostingAOptions& options,
                                const QString& baseText, bool careful, TStockPostingAResult& result,
                                const TStockPostingAProgress& progress)
{
    QString failure;
    db::Database& database = Shared();
    auto run = database.begin();
    // The run's internal documents are made in bulk: their turnovers, the
    // series' number and the journal's stamp are written once, after the
    // last group; a group undone takes its part of them back.
    documents::TdmC::TInternalDocumentBulk internal(m_c);
    TMarks marks;
    marks.Movement = database.prepare(SqlBuilder::update(database.requireTable(u"SPOHYBY.DB"_s),
                                                         {u"Zauctovano"_s, u"DokladUct"_s, u"DatumUctA"_s},
                                                         QVariantList(3), SqlBuilder::equals({u"Klic"_s}, {qint64(0)}))
                                          .sql());
    marks.Item = database.prepare(
        SqlBuilder::update(database.requireTable(u"SKLOPERP.DB"_s), {u"Uctovano"_s, u"DokladUctA"_s, u"DatumUctA"_s},
                           QVariantList(3),
                           SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s}, {QString(), QString(), 0}))
            .sql());
    // The stock documents whose items the kept groups marked.
    std::set<std::pair<QString, QString>> headers;
    const int step = ProgressStep(result.Groups);
    for (int i = 0; i < result.Groups; ++i) {
        const TStockPostingAGroup& g = groups[std::size_t(i)];
        // Asked before the group is posted, so a stop keeps the groups before it. This one and the
        // rest stay unmarked, and a later run over the period picks them up again.
        if (progress && (i + 1) % step == 0 && !progress(2, i + 1, result.Groups)) {
            failure = u"Operace byla přerušena uživatelem"_s;
            break;
        }
        // A group of a zero total makes no document and stays unposted.
        if (RoundEx(-2, g.Celkem) == 0.0) {
            ++result.Skipped;
            continue;
        }
        const QString text = options.PoDokladech ? baseText + u' ' + g.Doklad : baseText;
        QString doklad, error;
        bool ok = false;
        if (careful) {
            // Three things must go back together when the group fails: the database to the
            // savepoint, the bulk's own state to this mark, and the noted headers, which are
            // therefore collected apart and joined to the others only after the release.
            const documents::TdmC::TInternalDocumentBulk::TMark mark = internal.Mark();
            std::set<std::pair<QString, QString>> groupHeaders;
            db::Savepoint part(database);
            try {
                ok = PostGroup(internal, marks, g, result.Created + 1, options, text, doklad, error, groupHeaders);
                // The answers of the group's writes, before the savepoint
                // is released: an error among them is this group's.
                if (ok)
                    database.scalar(u"select 1"_s);
            } catch (const std::exception& e) {
                error = QString::fromUtf8(e.what());
                ok = false;
            }
            if (ok) {
                part.release();
                headers.insert(groupHeaders.begin(), groupHeaders.end());
            } else {
                part.rollback();
                internal.Restore(mark);
            }
        } else {
            // A refusal writes nothing; an error of the engine leaves the
            // pass to be undone whole.
            ok = PostGroup(internal, marks, g, result.Created + 1, options, text, doklad, error, headers);
        }
        if (!ok) {
            result.Lines << u"Počet vytvořených interních dokladů: %1, doklady (%2 - %3)"_s.arg(result.Created)
                                .arg(result.First, result.Last);
            result.Lines << u"Nastala chyba při generování interních dokladů:\r\n%1"_s.arg(error);
            failure = error;
            break;
        }
        if (result.First.isEmpty())
            result.First = doklad;
        result.Last = doklad;
        ++result.Created;
    }
    // Must come before the commit, after a failure too, because what it writes for the kept
    // documents belongs to the same transaction as they do.
    internal.Finish();
    if (!failure.isEmpty()) {
        // The posted state of the documents the kept groups marked; a run
        // without failure sets that of every document of the period below.
        UpdateHeaders(database, {headers.begin(), headers.end()});
    } else {
        if (progress)
            progress(3, result.Groups, result.Groups);
        result.Lines << u"Počet vytvořených interních dokladů: %1, doklady (%2 - %3)"_s.arg(result.Created)
                            .arg(result.First, result.Last);
        result.Lines << u"Pohyby a skladové operace aktualizovány"_s;
        QString error;
        // Lets the documents stand when only the headers fail: their update is undone to this
        // point, the run ends as a failure and the period is not stored.
        db::Savepoint part(database);
        if (!UpdateSklOperHeaderPosting(options.DatumOd, options.DatumDo, error)) {
            part.rollback();
            result.Lines << u"Při aktualizaci hlaviček skladových operací nastala chyba: %1"_s.arg(error);
            failure = error;
        } else {
            part.release();
        }
    }
    // Tested anew, as the update of the headers may just have set a failure. ZauctSklADo, the date
    // with which PeriodWarnings compares the start of a new period, moves only when Uzavrit is
    // set.
    if (failure.isEmpty()) {
        if (progress)
            progress(5, 0, 0);
        result.Lines << u"Hlavičky skladových operací byly aktualizovány"_s;
        QStringList fields{u"DatumOdZauctA"_s, u"DatumDoZauctA"_s};
        QVariantList values{options.DatumOd, options.DatumDo};
        if (options.Uzavrit) {
            fields << u"ZauctSklADo"_s;
            values << options.DatumDo;
        }
        database.exec(SqlBuilder::update(database.requireTable(u"SPARAMSKL.DB"_s), fields, values));
    }
    run.commit();
    return failure;
}

}  // namespace pelorn::warehouse
