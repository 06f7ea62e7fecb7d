#include "assets/data/QJCalc.h"
#include "documents/data/QCTurnovers.h"
#include "foundation/FErrors.h"
#include "foundation/FRounding.h"
#include "platform/db/ByteCollation.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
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

// The documents' columns the open amounts are computed from, in the order
// SumOpenDocuments reads them.
const QStringList& OpenDocumentColumns()
{
    static const QStringList columns = {
        u"TypDokladu"_s, u"UhrazenoVse"_s,   u"SmerPlatby"_s,    u"KdyUcPripad"_s,   u"Celkem"_s,
        u"Zalohy"_s,     u"UhrazenoDrive"_s, u"CelkemVlastni"_s, u"ZalohyVlastni"_s, u"UhrazenoDriveVlastni"_s,
    };
    return columns;
}

// Every receivable and payable not cancelled and recorded up to To (an
// invalid To: no end), the rows of CPZ aliased Alias.
void AddOpenDocumentCondition(db::SqlBuilder& q, const QString& alias, const QDate& to)
{
    q.raw(u"("_s + alias + u"."_s).ident(u"Stornovano"_s).raw(u" is null or "_s + alias + u"."_s);
    q.ident(u"Stornovano"_s).raw(u" = "_s).value(false).raw(u")"_s);
    if (to.isValid())
        q.raw(u" and "_s + alias + u"."_s).ident(u"KdyUcPripad"_s).raw(u" <= "_s).value(to);
}

// One statement gives every open document (p) with the sums of its
// payments (t) in hundredths: the payments of the cash documents, the bank
// items and the internal documents that point at a document (c), each
// rounded to hundredths before it is added so the sums are exact, signed by
// whether it goes the document's way, the amount in the document's
// currency counted only when the payment's series keeps that currency,
// dated before the start (counted at the start and at the end) or up to
// the end. The keys and the series are matched, and the keys grouped, by
// their bytes: the columns' Czech collation holds only identical texts
// equal, so the matches are the same without its cost.
db::SqlBuilder OpenDocumentsStatement(db::Database& company, const QDate& from, const QDate& to)
{
    const QString bytes = u" collate "_s + db::quoteIdentifier(QString::fromLatin1(db::kCollationBytes));
    const QString pz = company.requireTable(u"CPZ.DB"_s);
    db::SqlBuilder q;
    q.raw(u"with c(k0, k1, s, m) as (select d."_s).ident(u"DoklSRada"_s).raw(u", d."_s).ident(u"DoklSCislo"_s);
    q.raw(u", d."_s).ident(u"SmerPlatby"_s).raw(u", d."_s).ident(u"Mena"_s).raw(u" from "_s).ident(pz);
    q.raw(u" d where "_s);
    AddOpenDocumentCondition(q, u"d"_s, to);
    q.raw(u"), u(k0, k1, z, g, v, a) as ("_s);
    struct Source {
        const char* Table;
        const char* Own;  // the own-currency amount
    };
    const Source sources[] = {
        {"CPOKL.DB", "CastkaVlastni"}, {"CBANKAP.DB", "CastkaVlastni"}, {"CINTDOKL.DB", "Castka"}};
    bool first = true;
    for (const Source& s : sources) {
        if (!first)
            q.raw(u" union all "_s);
        first = false;
        q.raw(u"select c.k0, c.k1, "_s);
        if (from.isValid())
            q.raw(u"p.\"KdyUcPripad\" < "_s).value(from);
        else
            q.raw(u"1 = 0"_s);
        q.raw(u", case when coalesce(p.\"SmerPlatby\", '') = coalesce(c.s, '') then 1 else -1 end, cast(round(p.\""_s +
              QString::fromLatin1(s.Own) +
              u"\" * 100) as bigint), case when coalesce(r.\"Mena\", '') = coalesce(c.m, '') then "
              "cast(round(p.\"Castka\" * 100) as bigint) else 0 end from "_s);
        q.ident(company.requireTable(QString::fromLatin1(s.Table)));
        q.raw(u" p join c on c.k0 = p.\"DoklSRada\""_s + bytes + u" and c.k1 = p.\"DoklSCislo\""_s + bytes);
        q.raw(u" left join "_s).ident(company.requireTable(u"LDOKLADY.DB"_s));
        q.raw(u" r on r.\"Rada\" = p.\"DoklRada\""_s + bytes);
        if (to.isValid())
            q.raw(u" where p.\"KdyUcPripad\" <= "_s).value(to);
    }
    q.raw(u"), t(k0, k1, hz, hk, vz, vk) as (select k0"_s + bytes + u", k1"_s + bytes +
          u", sum(case when z then g * a else 0 end), sum(g * a), sum(case when z then g * v else 0 end), sum(g * v) "
          "from u group by 1, 2) select "_s);
    for (qsizetype i = 0; i < OpenDocumentColumns().size(); ++i)
        q.raw(i ? u", p."_s : u"p."_s).ident(OpenDocumentColumns()[i]);
    q.raw(u", t.hz, t.hk, t.vz, t.vk from "_s).ident(pz);
    q.raw(u" p left join t on t.k0 = p.\"DoklSRada\""_s + bytes + u" and t.k1 = p.\"DoklSCislo\""_s + bytes +
          u" where "_s);
    AddOpenDocumentCondition(q, u"p"_s, to);
    return q;
}

// The open amounts in own currency at the start (documents recorded before
// it) and at the end: a document not settled by its payment state (in its
// currency) is open by its own-currency total less what was paid, the
// advances and the payments before the books. An amount the engine does
// not hold as a number ends the statement, never as 0.
void SumOpenDocuments(db::Database& company, const QDate& from, const QDate& to, TAssetsAndLiabilities& r)
{
    std::int64_t pohZac = 0, pohKon = 0, zavazZac = 0, zavazKon = 0;
    db::Statement st = company.prepare(OpenDocumentsStatement(company, from, to));
    const auto real = [&st](int i) {
        switch (st.kind(i)) {
            case db::driver::ValueKind::Null:
                return 0.0;
            case db::driver::ValueKind::Integer:
            case db::driver::ValueKind::Real:
                return st.real(i);
            default:
                throw db::EngineError::make(db::EngineErrorCode::Constraint, u"CPZ"_s,
                                            i < OpenDocumentColumns().size() ? OpenDocumentColumns()[i] : QString());
        }
    };
    // The sums of the payments, whole hundredths.
    const auto paid = [&st](int i) { return double(st.int64(i)) / 100.0; };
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
            const std::int64_t a = open(paid(10), paid(12));
            (receivable ? pohZac : zavazZac) += a;
        }
        const std::int64_t a = open(paid(11), paid(13));
        (receivable ? pohKon : zavazKon) += a;
    }
    r.PohZac = double(pohZac) / 100.0;
    r.PohKon = double(pohKon) / 100.0;
    r.ZavazZac = double(zavazZac) / 100.0;
    r.ZavazKon = double(zavazKon) / 100.0;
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

TAssetsAndLiabilities ComputeAssetsAndLiabilities(db::Database& company, db::Database& /*work*/, TStepRunner& runner,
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
    SumOpenDocuments(company, from, to, r);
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
