#include "assets/data/QJCalc.h"
#include "data/tables/MakeTables.h"
#include "documents/data/QCTurnovers.h"
#include "foundation/FErrors.h"
#include "foundation/FRounding.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/TableDef.h"
#include "platform/db/Transaction.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"
#include "reports/data/cashjournal/QRepCashJournal.h"
#include "reports/data/cashjournal/QRepSingleEntryStatements.h"

#include <cmath>
#include <cstdint>
#include <tuple>
#include <utility>

namespace pelorn::reports::cashjournal {

using namespace Qt::Literals::StringLiterals;

namespace {

std::int64_t ToHundredths(double v) { return std::llround(RoundEx(-2, v) * 100.0); }

// Receipts less expenses of CastkaVlastni over the rows of From (the rows
// aliased tP) that meet Condition, in hundredths.
double DirectedBalance(db::Database& company, const QString& from, const db::SqlBuilder& condition)
{
    const QString amount =
        u"(case when tP.\"SmerPlatby\" = 'P' then tP.\"CastkaVlastni\" when tP.\"SmerPlatby\" = "
        "'V' then -tP.\"CastkaVlastni\" else 0 end)"_s;
    db::SqlBuilder q;
    q.raw(u"select coalesce("_s + SqlHundredthsSum(company, amount) + u", 0) from "_s + from);
    q.where(condition);
    return double(company.scalar(q).toLongLong()) / 100.0;
}

// The balances at the start and at the end over the rows of From (aliased
// tP) in one reading: each row's hundredths counted where its condition
// holds (an empty condition holds for every row).
std::pair<double, double> DirectedBalances(db::Database& company, const QString& from, const db::SqlBuilder& atStart,
                                           const db::SqlBuilder& atEnd)
{
    const QString cents =
        SqlHundredths(company,
                      u"(case when tP.\"SmerPlatby\" = 'P' then tP.\"CastkaVlastni\" when tP.\"SmerPlatby\" = "
                      "'V' then -tP.\"CastkaVlastni\" else 0 end)"_s);
    db::SqlBuilder q;
    q.raw(u"select "_s);
    bool first = true;
    for (const db::SqlBuilder* condition : {&atStart, &atEnd}) {
        q.raw(first ? u"coalesce(sum(case when "_s : u", coalesce(sum(case when "_s);
        first = false;
        if (condition->isEmpty())
            q.raw(u"1 = 1"_s);
        else
            q.append(*condition);
        q.raw(u" then "_s + cents + u" else 0 end), 0)"_s);
    }
    q.raw(u" from "_s + from);
    db::Statement st = company.prepare(q);
    if (!st.next())
        return {0.0, 0.0};
    return {double(st.value(0).toLongLong()) / 100.0, double(st.value(1).toLongLong()) / 100.0};
}

// The rows counted into a balance: see CashBalanceAt.
db::SqlBuilder BalanceCondition(bool atStart, const QDate& date, const QString& druhPS)
{
    db::SqlBuilder opening;
    if (!druhPS.isEmpty())
        opening.raw(u"(tP."_s).ident(u"Druh"_s).raw(u" = "_s).value(druhPS).raw(u")"_s);
    else
        opening.raw(u"(1 = 0)"_s);
    db::SqlBuilder condition;
    if (atStart) {
        if (!date.isValid())
            return opening;
        condition.raw(u"((tP."_s).ident(u"KdyUcPripad"_s).raw(u" < "_s).value(date).raw(u") or "_s);
        condition.append(opening).raw(u")"_s);
    } else if (date.isValid()) {
        condition.raw(u"(tP."_s).ident(u"KdyUcPripad"_s).raw(u" <= "_s).value(date).raw(u")"_s);
    }
    return condition;
}

// The cash book's rows and the bank statements' items, aliased tP.
QString CashBook(db::Database& company) { return db::quoteIdentifier(company.requireTable(u"CPOKL.DB"_s)) + u" tP"_s; }
QString BankItems(db::Database& company)
{
    return db::quoteIdentifier(company.requireTable(u"CBANKAP.DB"_s)) + u" tP"_s;
}

QString CompanyOpeningBalanceKind(db::Database& company)
{
    db::SqlBuilder q;
    q.raw(u"select "_s).ident(u"DruhPS"_s).raw(u" from "_s).ident(company.requireTable(u"LFIRMA.DB"_s));
    db::Statement st = company.prepare(q);
    return st.next() && !st.isNull(0) ? st.text(0).trimmed() : QString();
}

// --- fixed assets -----------------------------------------------------------------------------

struct TAssetCard {
    QString Typ, InvCislo;
    QDate DatumZarazeni;
    double DanovaVstupniCena = 0.0;
};

// The running totals of the asset walk, in hundredths.
struct TLongTermAssetTotals {
    std::int64_t HmZac = 0, HmKon = 0, NhmZac = 0, NhmKon = 0;
};

class TAssetValues {
public:
    explicit TAssetValues(db::Database& company)
    {
        db::SqlBuilder improvements;
        improvements.raw(u"select coalesce(sum("_s).ident(u"Castka"_s).raw(u"), 0) from "_s);
        improvements.ident(company.requireTable(u"JTECHZHOD.DB"_s)).raw(u" where "_s).ident(u"ZahrnoutDoCeny"_s);
        improvements.raw(u" = ? and "_s).ident(u"Datum"_s).raw(u" <= ? and "_s);
        improvements.ident(u"InvCislo"_s).raw(u" = ?"_s);
        m_improvements = company.prepare(improvements);
        db::SqlBuilder depreciation;
        depreciation.raw(u"select coalesce(sum("_s).ident(u"Castka"_s).raw(u"), 0) from "_s);
        depreciation.ident(company.requireTable(u"JDANODPISY.DB"_s)).raw(u" where "_s).ident(u"Datum"_s);
        depreciation.raw(u" <= ? and "_s).ident(u"InvCislo"_s).raw(u" = ?"_s);
        m_depreciation = company.prepare(depreciation);
    }

    // The tax residual value at Date: 0 for an asset put into use after it
    // (an invalid Date is no bound).
    std::int64_t At(const TAssetCard& card, const QDate& date)
    {
        if (date.isValid() && card.DatumZarazeni.isValid() && card.DatumZarazeni > date)
            return 0;
        const QDate bound = date.isValid() ? date : QDate(9999, 12, 31);
        // Only the improvements that raise the price count.
        m_improvements.reset();
        m_improvements.bind(1, true);
        const double improved =
            assets::CalcDanovaVstupniCenaZvysena(card.DanovaVstupniCena, Sum(m_improvements, 2, card, bound));
        return ToHundredths(assets::CalcDanovaZustatkovaCena(improved, Sum(m_depreciation, 1, card, bound)));
    }

private:
    // The statement's sum with the date and the inventory number bound from
    // the parameter First on.
    double Sum(db::Statement& st, int first, const TAssetCard& card, const QDate& date)
    {
        st.reset();
        st.bind(first, date);
        st.bind(first + 1, card.InvCislo);
        const double sum = st.next() ? st.real(0) : 0.0;
        st.reset();
        return sum;
    }

    db::Statement m_improvements, m_depreciation;
};

// The asset cards of the types "H" and "N", walked by Runner; false when
// the walk was stopped (the totals reached so far stay).
bool ComputeLongTermAssets(db::Database& company, TStepRunner& runner, const QDate& from, const QDate& to,
                           TLongTermAssetTotals& totals)
{
    std::vector<TAssetCard> cards;
    {
        db::SqlBuilder q;
        q.raw(u"select "_s).identList({u"Typ"_s, u"InvCislo"_s, u"DatumZarazeni"_s, u"DanovaVstupniCena"_s});
        q.raw(u" from "_s).ident(company.requireTable(u"JMAJETEK.DB"_s)).raw(u" where "_s).ident(u"Typ"_s);
        q.raw(u" in ("_s).value(u"H"_s).raw(u", "_s).value(u"N"_s).raw(u") order by "_s).ident(u"InvCislo"_s);
        db::Statement st = company.prepare(q);
        while (st.next())
            cards.push_back(
                {st.text(0), st.text(1), st.isNull(2) ? QDate() : st.date(2), st.isNull(3) ? 0.0 : st.real(3)});
    }
    TAssetValues values(company);
    TStepWalk walk;
    walk.Caption = u"Příprava dat"_s;
    walk.Action = u"Probíhá příprava dat pro sestavu"_s;
    walk.Maximum = std::int64_t(cards.size());
    std::size_t next = 0;
    walk.Step = [&](TStepWalk&) {
        if (next >= cards.size())
            return false;
        const TAssetCard& card = cards[next++];
        // Nothing lies before an open start.
        const std::int64_t start = from.isValid() ? values.At(card, from) : 0;
        const std::int64_t end = values.At(card, to);
        if (card.Typ == u"H"_s) {
            totals.HmZac += start;
            totals.HmKon += end;
        } else {
            totals.NhmZac += start;
            totals.NhmKon += end;
        }
        return true;
    };
    return runner.Run(walk);
}

// --- receivables and payables ------------------------------------------------------------------

const QStringList& OpenDocumentCopiedColumns()
{
    static const QStringList columns = {
        u"DoklSRada"_s,     u"DoklSCislo"_s,
        u"DokladS"_s,       u"TypDokladu"_s,
        u"KdyUcPripad"_s,   u"UhrazenoVse"_s,
        u"UhrazenoDrive"_s, u"SmerPlatby"_s,
        u"Mena"_s,          u"Celkem"_s,
        u"Zalohy"_s,        u"CelkemVlastni"_s,
        u"ZalohyVlastni"_s, u"UhrazenoDriveVlastni"_s,
    };
    return columns;
}

const QStringList& OpenDocumentPaidColumns()
{
    static const QStringList columns = {u"UhrazZac"_s, u"UhrazKonec"_s, u"UhrazVlZac"_s, u"UhrazVlKonec"_s};
    return columns;
}

// The open-documents table: the copied columns as CPZ declares them and
// the paid amounts up to the start and the end, in the document's currency
// and in own currency; keyed by the document.
void CreateOpenDocumentsTable(db::Database& work, const QString& table)
{
    db::TableDef def;
    def.name = table;
    for (const db::TableDef& t : tables::TablesC())
        if (t.storedName().compare(u"CPZ"_s, Qt::CaseInsensitive) == 0)
            for (const QString& c : OpenDocumentCopiedColumns())
                def.fields.push_back(*t.field(c));
    for (const QString& c : OpenDocumentPaidColumns())
        def.fields.push_back({c, db::FieldType::Money, 1});
    db::IndexDef key;
    key.fields = {u"DoklSRada"_s, u"DoklSCislo"_s};
    key.options = db::ixPrimary;
    def.indexes.push_back(key);
    if (work.tableExists(table))
        work.dropTable(table);
    work.createTable(def);
}

// A server plans the joins over a work table just filled by its
// statistics: without them it takes the table as nearly empty.
void AnalyzeOnServer(db::Database& work, const QString& table)
{
    if (work.isServer())
        work.exec(u"analyze "_s + db::quoteIdentifier(table));
}

// The sums of the payments of every open document (cash documents, bank
// items, internal documents), in hundredths: each payment signed by
// whether it goes the document's way, the amount in the document's
// currency only when the payment's series keeps that currency, dated
// before the start (counted at the start and at the end) or up to the end.
// One statement fills the sums table, one update writes them to the
// documents.
void ApplyPayments(db::Database& company, db::Database& work, const QString& documents, const QDate& from,
                   const QDate& to)
{
    const QString sums = NewWorkTableName(u"VmzUhr"_s);
    {
        db::TableDef def;
        def.name = sums;
        def.fields = {{u"DoklSRada"_s, db::FieldType::String, CompanyFieldSize(u"CPZ"_s, u"DoklSRada"_s)},
                      {u"DoklSCislo"_s, db::FieldType::String, CompanyFieldSize(u"CPZ"_s, u"DoklSCislo"_s)}};
        for (const QString& c : OpenDocumentPaidColumns())
            def.fields.push_back({c, db::FieldType::Float, 1});
        db::IndexDef key;
        key.fields = {u"DoklSRada"_s, u"DoklSCislo"_s};
        key.options = db::ixPrimary;
        def.indexes.push_back(key);
        work.createTable(def);
    }
    struct Source {
        const char* Table;
        const char* Own;  // the own-currency amount
    };
    const Source sources[] = {
        {"CPOKL.DB", "CastkaVlastni"}, {"CBANKAP.DB", "CastkaVlastni"}, {"CINTDOKL.DB", "Castka"}};
    const QString docs = WorkTableFromCompany(company, work, documents);
    db::SqlBuilder q;
    q.raw(u"insert into "_s + WorkTableFromCompany(company, work, sums) + u" ("_s);
    q.identList(QStringList{u"DoklSRada"_s, u"DoklSCislo"_s} + OpenDocumentPaidColumns());
    // The payments are summed first per paid document, series, direction
    // and whether they came before the start; each such sum then gets its
    // document's sign and currency rule (the sums of the rounded payments
    // are the same as the rounded payments summed one by one).
    const QString sign = u"(case when u.smer = coalesce(c.\"SmerPlatby\", '') then 1 else -1 end)"_s;
    const QString doc =
        u"(case when coalesce(r.\"Mena\", '') = coalesce(c.\"Mena\", '') then "_s + sign + u" * u.doc else 0 end)"_s;
    const QString own = sign + u" * u.own"_s;
    q.raw(u") select u.k0, u.k1, sum(case when u.s then "_s + doc + u" else 0 end), sum("_s + doc +
          u"), sum(case when u.s then "_s + own + u" else 0 end), sum("_s + own + u") from ("_s);
    bool first = true;
    for (const Source& s : sources) {
        if (!first)
            q.raw(u" union all "_s);
        first = false;
        q.raw(
            u"select tP.\"DoklSRada\" k0, tP.\"DoklSCislo\" k1, tP.\"DoklRada\" rada, coalesce(tP.\"SmerPlatby\", "
            "'') smer, "_s);
        if (from.isValid())
            q.raw(u"tP.\"KdyUcPripad\" < "_s).value(from);
        else
            q.raw(u"1 = 0"_s);
        q.raw(u" s, sum(cast(round(tP.\""_s + QString::fromLatin1(s.Own) +
              u"\" * 100) as bigint)) own, sum(cast(round(tP.\"Castka\" * 100) as bigint)) doc from "_s);
        q.ident(company.requireTable(QString::fromLatin1(s.Table))).raw(u" tP"_s);
        if (to.isValid())
            q.raw(u" where tP.\"KdyUcPripad\" <= "_s).value(to);
        q.raw(u" group by 1, 2, 3, 4, 5"_s);
    }
    q.raw(u") u join "_s + docs + u" c on c.\"DoklSRada\" = u.k0 and c.\"DoklSCislo\" = u.k1 left join "_s);
    q.ident(company.requireTable(u"LDOKLADY.DB"_s)).raw(u" r on r.\"Rada\" = u.rada group by u.k0, u.k1"_s);
    company.exec(q);
    AnalyzeOnServer(work, sums);

    db::SqlBuilder update;
    update.raw(u"update "_s).ident(documents).raw(u" set ("_s).identList(OpenDocumentPaidColumns());
    update.raw(u") = (select "_s);
    QStringList values;
    for (const QString& c : OpenDocumentPaidColumns())
        values << u"p."_s + db::quoteIdentifier(c) + u" / 100.0"_s;
    update.raw(values.join(u", "_s) + u" from "_s).ident(sums);
    const QString match = u" p where p.\"DoklSRada\" = "_s + db::quoteIdentifier(documents) +
                          u".\"DoklSRada\" and p.\"DoklSCislo\" = "_s + db::quoteIdentifier(documents) +
                          u".\"DoklSCislo\")"_s;
    update.raw(match + u" where exists (select 1 from "_s).ident(sums).raw(match);
    work.exec(update);
    work.dropTable(sums);
}

// The open amounts in own currency at the start (documents recorded before
// it) and at the end: a document not settled by its payment state (in its
// currency) is open by its own-currency total less what was paid, the
// advances and the payments before the books.
void SumOpenDocuments(db::Database& work, const QString& table, const QDate& from, TAssetsAndLiabilities& r)
{
    db::SqlBuilder q;
    q.raw(u"select "_s)
        .identList({u"TypDokladu"_s, u"UhrazenoVse"_s, u"SmerPlatby"_s, u"KdyUcPripad"_s, u"Celkem"_s, u"Zalohy"_s,
                    u"UhrazenoDrive"_s, u"CelkemVlastni"_s, u"ZalohyVlastni"_s, u"UhrazenoDriveVlastni"_s})
        .raw(u", "_s)
        .identList(OpenDocumentPaidColumns());
    q.raw(u" from "_s).ident(table);
    std::int64_t pohZac = 0, pohKon = 0, zavazZac = 0, zavazKon = 0;
    db::Statement st = work.prepare(q);
    const auto real = [&st](int i) { return st.isNull(i) ? 0.0 : st.real(i); };
    while (st.next()) {
        const QString typ = st.text(0);
        const bool uhrazenoVse = !st.isNull(1) && st.integer(1) != 0;
        const bool receivable = st.text(2) == u"P"_s;
        const QDate kdy = st.isNull(3) ? QDate() : st.date(3);
        const double celkem = real(4), zalohy = real(5), drive = real(6);
        const double celkemVl = real(7), zalohyVl = real(8), driveVl = real(9);
        auto open = [&](double paid, double paidOwn) -> std::int64_t {
            const double settled = RoundEx(-2, paid + zalohy + drive);
            const QString state = documents::PaymentStateCode(typ, uhrazenoVse, RoundEx(-2, celkem - settled), settled);
            if (state != u"N"_s && state != u"C"_s)
                return 0;
            return ToHundredths(celkemVl - (paidOwn + zalohyVl + driveVl));
        };
        if (from.isValid() && kdy.isValid() && kdy < from) {
            const std::int64_t a = open(real(10), real(12));
            (receivable ? pohZac : zavazZac) += a;
        }
        const std::int64_t a = open(real(11), real(13));
        (receivable ? pohKon : zavazKon) += a;
    }
    r.PohZac = double(pohZac) / 100.0;
    r.PohKon = double(pohKon) / 100.0;
    r.ZavazZac = double(zavazZac) / 100.0;
    r.ZavazKon = double(zavazKon) / 100.0;
}

void ComputeReceivablesAndPayables(db::Database& company, db::Database& work, const QDate& from, const QDate& to,
                                   TAssetsAndLiabilities& r)
{
    const QString documents = NewWorkTableName(u"VmzPZ"_s);
    CreateOpenDocumentsTable(work, documents);
    try {
        // Every receivable and payable not cancelled and recorded up to the
        // end; a failure ends the statement with the engine's message.
        db::SqlBuilder insert;
        insert.raw(u"insert into "_s + WorkTableFromCompany(company, work, documents) + u" ("_s);
        insert.identList(OpenDocumentCopiedColumns()).raw(u") select "_s).identList(OpenDocumentCopiedColumns());
        insert.raw(u" from "_s).ident(company.requireTable(u"CPZ.DB"_s)).raw(u" where coalesce("_s);
        insert.ident(u"Stornovano"_s).raw(u", "_s).value(false).raw(u") = "_s).value(false);
        if (to.isValid())
            insert.raw(u" and "_s).ident(u"KdyUcPripad"_s).raw(u" <= "_s).value(to);
        company.exec(insert);
        AnalyzeOnServer(work, documents);
        ApplyPayments(company, work, documents, from, to);
        SumOpenDocuments(work, documents, from, r);
    } catch (...) {
        work.dropTable(documents);
        throw;
    }
    work.dropTable(documents);
}

}  // namespace

std::array<double, 12> TAssetsAndLiabilities::Values() const
{
    return {PokZac,   PokKon,   BankZac,    BankKon,    PohZac,      PohKon,
            ZavazZac, ZavazKon, DlHmMajZac, DlHmMajKon, DlNhmMajZac, DlNhmMajKon};
}

const QStringList& AssetsLiabilitiesColumns()
{
    static const QStringList columns = {
        u"vmzPokZac"_s,     u"vmzPokKon"_s,     u"vmzBankZac"_s,     u"vmzBankKon"_s,
        u"vmzPohZac"_s,     u"vmzPohKon"_s,     u"vmzZavazZac"_s,    u"vmzZavazKon"_s,
        u"vmzDlHmMajZac"_s, u"vmzDlHmMajKon"_s, u"vmzDlNhmMajZac"_s, u"vmzDlNhmMajKon"_s,
    };
    return columns;
}

double CashBalanceAt(db::Database& company, bool atStart, const QDate& date, const QString& druhPS)
{
    return DirectedBalance(company, CashBook(company), BalanceCondition(atStart, date, druhPS));
}

double BankBalanceAt(db::Database& company, bool atStart, const QDate& date, const QString& druhPS)
{
    return DirectedBalance(company, BankItems(company), BalanceCondition(atStart, date, druhPS));
}

TAssetsAndLiabilities ComputeAssetsAndLiabilities(db::Database& company, db::Database& work, TStepRunner& runner,
                                                  const QDate& from, const QDate& to)
{
    TAssetsAndLiabilities r;
    const QString druhPS = CompanyOpeningBalanceKind(company);
    // Each book read once for both balances.
    const db::SqlBuilder atStart = BalanceCondition(true, from, druhPS);
    const db::SqlBuilder atEnd = BalanceCondition(false, to, druhPS);
    std::tie(r.PokZac, r.PokKon) = DirectedBalances(company, CashBook(company), atStart, atEnd);
    std::tie(r.BankZac, r.BankKon) = DirectedBalances(company, BankItems(company), atStart, atEnd);
    TLongTermAssetTotals assets;
    r.Complete = ComputeLongTermAssets(company, runner, from, to, assets);
    r.DlHmMajZac = double(assets.HmZac) / 100.0;
    r.DlHmMajKon = double(assets.HmKon) / 100.0;
    r.DlNhmMajZac = double(assets.NhmZac) / 100.0;
    r.DlNhmMajKon = double(assets.NhmKon) / 100.0;
    ComputeReceivablesAndPayables(company, work, from, to, r);
    return r;
}

bool PrepareAssetsLiabilitiesStatementReport(TrppInfo& info)
{
    TReportRec& report = *info.Report;
    const auto [company, query] = StartReportQuery(info, {}, true);
    if (!query)
        return false;
    db::Database& work = ReportWorkDatabase();
    // The period as the condition text the template prints.
    db::SqlBuilder unused;
    AddDateRangeCondition(u"KdyUcPripad"_s, info.UseDateFrom, info.UseDateTo, info.DateFrom, info.DateTo, unused,
                          info.Description);
    const QDate from = info.UseDateFrom ? info.DateFrom : QDate();
    const QDate to = info.UseDateTo ? info.DateTo : QDate();
    const TAssetsAndLiabilities v = ComputeAssetsAndLiabilities(*company, work, StepRunner(), from, to);
    MarkStoppedBuild(report, v.Complete);
    const QString table = NewWorkTableName(u"Vmz"_s);
    KeepRunTable(report, work, table);
    std::vector<db::FieldDef> columns;
    for (const QString& c : AssetsLiabilitiesColumns())
        columns.push_back({c, db::FieldType::Money, 1});
    CreateWorkTable(work, table, columns);
    const std::array<double, 12> values = v.Values();
    auto tx = work.begin();
    work.exec(db::SqlBuilder::insert(table, AssetsLiabilitiesColumns(), QVariantList(values.begin(), values.end())));
    tx.commit();
    db::SqlBuilder q;
    q.raw(u"select * from "_s).ident(table).raw(u" t1"_s);
    return OpenCashJournalReportQuery(info, *query, q);
}

}  // namespace pelorn::reports::cashjournal
