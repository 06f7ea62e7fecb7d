#include "assets/data/QJCalc.h"
#include "documents/data/QCTurnovers.h"
#include "foundation/FErrors.h"
#include "foundation/FRounding.h"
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
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>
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

// The UTF-8 bytes of a text column appended to Out; false for NULL.
bool AppendBytes(const db::Statement& st, int column, std::string& out)
{
    const char* data = nullptr;
    int bytes = 0;
    if (st.textUtf8(column, data, bytes)) {
        out.append(data, std::size_t(bytes));
        return true;
    }
    if (st.isNull(column))
        return false;
    out.append(st.text(column).toStdString());
    return true;
}

// The key of a document or of the document a payment points at: its series
// and number, compared by their bytes (the columns' Czech collation holds
// only identical texts equal, so the matches are the same without its
// cost); false when either is NULL, which matches nothing.
bool DocumentKey(const db::Statement& st, int first, std::string& key)
{
    key.clear();
    if (!AppendBytes(st, first, key))
        return false;
    key.push_back('\0');
    return AppendBytes(st, first + 1, key);
}

// A text column's bytes, NULL as the empty text (as coalesce(x, '') gives).
std::string TextOrEmpty(const db::Statement& st, int column)
{
    std::string out;
    AppendBytes(st, column, out);
    return out;
}

// An open document as SumOpenDocuments reads it: the columns of
// OpenDocumentColumns and the sums of its payments in hundredths.
struct TOpenDocument {
    QString Typ;
    bool UhrazenoVse = false, Receivable = false;
    QDate Kdy;
    double Celkem = 0, Zalohy = 0, Drive = 0, CelkemVl = 0, ZalohyVl = 0, DriveVl = 0;
    std::string Smer, Mena;  // NULL as empty
    bool Keyed = false;
};

// The sums of a document's payments, whole hundredths: in own currency and
// in the document's currency, before the start (counted at the start) and
// up to the end.
struct TPaidSums {
    std::int64_t OwnStart = 0, OwnEnd = 0, CurrencyStart = 0, CurrencyEnd = 0;
};

// The payments of one source that point at a document, up to To (an
// invalid To: no end), each with its series and number, its direction, its
// own series and its amounts rounded to hundredths, so that their sums are
// exact: the own-currency amount (column Own) and the amount in the
// payment's currency, each counted before From (0 otherwise) and in all.
// The rows are added up by the caller as they come: sorting or grouping a
// million payments in the engine costs either engine more than reading
// them.
db::SqlBuilder PaymentsStatement(db::Database& company, const QString& table, const QString& own, const QDate& from,
                                 const QDate& to)
{
    db::SqlBuilder q(u"select p.\"DoklSRada\", p.\"DoklSCislo\", p.\"SmerPlatby\", p.\"DoklRada\""_s);
    for (const QString& column : {own, u"Castka"_s}) {
        const QString cents = u"cast(round(p.\""_s + column + u"\" * 100) as bigint)"_s;
        q.raw(u", case when "_s);
        if (from.isValid())
            q.raw(u"p.\"KdyUcPripad\" < "_s).value(from);
        else
            q.raw(u"1 = 0"_s);
        q.raw(u" then "_s + cents + u" else 0 end, "_s + cents);
    }
    q.raw(u" from "_s).ident(company.requireTable(table));
    q.raw(u" p where p.\"DoklSRada\" is not null and p.\"DoklSCislo\" is not null"_s);
    if (to.isValid())
        q.raw(u" and p.\"KdyUcPripad\" <= "_s).value(to);
    return q;
}

// The open amounts in own currency at the start (documents recorded before
// it) and at the end: a document not settled by its payment state (in its
// currency) is open by its own-currency total less what was paid, the
// advances and the payments before the books. What was paid are the
// payments of the cash documents, the bank items and the internal
// documents that point at the document, signed by whether they go the
// document's way, the amount in the document's currency counted only when
// the payment's series keeps that currency, dated before the start
// (counted at the start and at the end) or up to the end. An amount the
// engine does not hold as a number ends the reading, never as 0.
void SumOpenDocuments(db::Database& company, const QDate& from, const QDate& to, TAssetsAndLiabilities& r)
{
    // The open documents, keyed by their bytes.
    std::vector<TOpenDocument> documents;
    std::unordered_map<std::string, std::size_t> byKey;
    {
        db::SqlBuilder q(u"select "_s);
        for (qsizetype i = 0; i < OpenDocumentColumns().size(); ++i)
            q.raw(i ? u", p."_s : u"p."_s).ident(OpenDocumentColumns()[i]);
        q.raw(u", p.\"Mena\", p.\"DoklSRada\", p.\"DoklSCislo\" from "_s).ident(company.requireTable(u"CPZ.DB"_s));
        q.raw(u" p where "_s);
        AddOpenDocumentCondition(q, u"p"_s, to);
        db::Statement st = company.prepare(q);
        const auto real = [&st](int i) {
            switch (st.kind(i)) {
                case db::driver::ValueKind::Null:
                    return 0.0;
                case db::driver::ValueKind::Integer:
                case db::driver::ValueKind::Real:
                    return st.real(i);
                default:
                    throw db::EngineError::make(db::EngineErrorCode::Constraint, u"CPZ"_s,
                                                OpenDocumentColumns().value(i));
            }
        };
        std::string key;
        while (st.next()) {
            TOpenDocument d;
            d.Typ = st.text(0);
            d.UhrazenoVse = !st.isNull(1) && st.integer(1) != 0;
            d.Smer = TextOrEmpty(st, 2);
            d.Receivable = d.Smer == "P";
            d.Kdy = st.isNull(3) ? QDate() : st.date(3);
            d.Celkem = real(4);
            d.Zalohy = real(5);
            d.Drive = real(6);
            d.CelkemVl = real(7);
            d.ZalohyVl = real(8);
            d.DriveVl = real(9);
            d.Mena = TextOrEmpty(st, 10);
            d.Keyed = DocumentKey(st, 11, key);
            if (d.Keyed)
                byKey.emplace(key, documents.size());
            documents.push_back(std::move(d));
        }
    }
    // The currencies of the payments' series (a series not registered
    // keeps none).
    std::unordered_map<std::string, std::string> currencies;
    {
        db::Statement st = company.prepare(u"select \"Rada\", \"Mena\" from "_s +
                                           db::quoteIdentifier(company.requireTable(u"LDOKLADY.DB"_s)));
        std::string rada;
        while (st.next()) {
            rada.clear();
            if (AppendBytes(st, 0, rada))
                currencies.emplace(rada, TextOrEmpty(st, 1));
        }
    }
    std::vector<TPaidSums> paid(documents.size());
    struct Source {
        const char* Table;
        const char* Own;  // the own-currency amount
    };
    const Source sources[] = {
        {"CPOKL.DB", "CastkaVlastni"}, {"CBANKAP.DB", "CastkaVlastni"}, {"CINTDOKL.DB", "Castka"}};
    std::string key, smer, rada;
    for (const Source& s : sources) {
        db::Statement st = company.prepare(
            PaymentsStatement(company, QString::fromLatin1(s.Table), QString::fromLatin1(s.Own), from, to));
        while (st.next()) {
            if (!DocumentKey(st, 0, key))
                continue;
            const auto found = byKey.find(key);
            if (found == byKey.end())
                continue;
            const TOpenDocument& d = documents[found->second];
            TPaidSums& sums = paid[found->second];
            smer.clear();
            AppendBytes(st, 2, smer);
            const std::int64_t sign = smer == d.Smer ? 1 : -1;
            sums.OwnStart += sign * st.int64(4);
            sums.OwnEnd += sign * st.int64(5);
            rada.clear();
            const auto currency = AppendBytes(st, 3, rada) ? currencies.find(rada) : currencies.end();
            const std::string_view mena = currency == currencies.end() ? std::string_view() : currency->second;
            if (mena == d.Mena) {
                sums.CurrencyStart += sign * st.int64(6);
                sums.CurrencyEnd += sign * st.int64(7);
            }
        }
    }
    std::int64_t pohZac = 0, pohKon = 0, zavazZac = 0, zavazKon = 0;
    for (std::size_t i = 0; i < documents.size(); ++i) {
        const TOpenDocument& d = documents[i];
        const TPaidSums& sums = paid[i];
        auto open = [&](std::int64_t paidCents, std::int64_t paidOwnCents) -> std::int64_t {
            const double settled = RoundEx(-2, double(paidCents) / 100.0 + d.Zalohy + d.Drive);
            const QString state =
                documents::PaymentStateCode(d.Typ, d.UhrazenoVse, RoundEx(-2, d.Celkem - settled), settled);
            if (state != u"N"_s && state != u"C"_s)
                return 0;
            return ToHundredths(d.CelkemVl - (double(paidOwnCents) / 100.0 + d.ZalohyVl + d.DriveVl));
        };
        if (from.isValid() && d.Kdy.isValid() && d.Kdy < from)
            (d.Receivable ? pohZac : zavazZac) += open(sums.CurrencyStart, sums.OwnStart);
        (d.Receivable ? pohKon : zavazKon) += open(sums.CurrencyEnd, sums.OwnEnd);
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
