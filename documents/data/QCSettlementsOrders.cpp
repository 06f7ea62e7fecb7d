// The revaluation at the balance-sheet date, the payments it sums, the
// adjustment of a settled record and the payment order made from marked
// receivables and payables.
#include "documents/data/QCSettlements.h"

#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QGRegisters.h"
#include "documents/data/QCJournalAmounts.h"
#include "documents/data/QCTurnovers.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "foundation/FStrUtils.h"
#include "ledger/data/DataModL.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QDateTime>

#include <cmath>
#include <map>

namespace pelorn::documents {

using namespace Qt::Literals::StringLiterals;
using db::SqlBuilder;

// The stored amounts are read again here instead of being taken from r, which may be older than
// the row. The payment state is then worked out from the new sum in the same call, so Uhrazeno and
// StavUhrad cannot drift apart. Negative amounts are valid and lower what is paid.
void TPZSettlements::AdjustPaidAmounts(db::Database& database, const TRecord& r, double uhrazeno, double uhrazVlastni)
{
    const QString table = database.requireTable(u"CPZ.DB"_s);
    const SqlBuilder key = SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {r.DoklSRada, r.DoklSCislo});
    SqlBuilder read;
    read.raw(u"select "_s)
        .identList({u"Uhrazeno"_s, u"UhrazVlastni"_s, u"TypDokladu"_s, u"UhrazenoVse"_s, u"Celkem"_s, u"Zalohy"_s,
                    u"UhrazenoDrive"_s});
    read.raw(u" from "_s).ident(table).raw(u" where "_s).append(key);
    db::Statement st = database.prepare(read);
    // A row deleted since the record was read ends the unit with an exception; without this test
    // the update below would match no row and the documents would stand without their adjustment.
    if (!st.next())
        throw dataset::EDatabaseError(u"Záznam %1 nebyl nalezen."_s.arg(r.Designation()));
    const auto real = [&st](int i) { return st.isNull(i) ? 0.0 : st.real(i); };
    // Both sums are added in whole hundredths, so repeated small payments leave no binary fraction
    // behind: 0.10 plus 0.20 is 10 + 20 = 30, stored as 0.30.
    const double paid = FromHundredths(Hundredths(real(0)) + Hundredths(uhrazeno));
    const double paidHome = FromHundredths(Hundredths(real(1)) + Hundredths(uhrazVlastni));
    // Advances and earlier payments count as settled too, but are only read here. With Celkem
    // 1000, 300 paid after this call, Zalohy 200 and UhrazenoDrive 100, vyrovnano is 600 and
    // PaymentStateCode gets an open amount of 400.
    const double vyrovnano = paid + real(5) + real(6);
    const QString stav = PaymentStateCode(st.text(2), !st.isNull(3) && st.boolean(3), real(4) - vyrovnano, vyrovnano);
    database.exec(SqlBuilder::update(table, {u"Uhrazeno"_s, u"UhrazVlastni"_s, u"StavUhrad"_s, u"Zmeneno"_s},
                                     {paid, paidHome, stav, QDateTime::currentDateTime()}, key));
}

// --- the payments up to a date -------------------------------------------------------------

namespace {

// The five payment sources dated in a range (two bound dates each): the
// paid document, direction, own and document amount, date, currency, and
// the foreign amount and currency of a bank item.
QStringList PaymentSources(db::Database& database)
{
    // Table names cannot be bound as parameters, so they are resolved and quoted as identifiers
    // before they go into the text; only the dates are bound.
    const auto name = [&](const QString& t) { return db::quoteIdentifier(database.requireTable(t)); };
    const QString series = name(u"LDOKLADY.DB"_s);
    const QString between = u" between ? and ?"_s;
    // The selects share one column order, with nulls holding the places of the foreign amount and
    // currency, because the reader takes columns by position. The left join to the series keeps a
    // payment whose series is not found, with no currency. The inner join to h reads nothing from
    // the header; it only drops items that have none.
    return {
        u"select p.\"DoklSRada\", p.\"DoklSCislo\", p.\"SmerPlatby\", p.\"CastkaVlastni\", p.\"Castka\", "
        "p.\"KdyUcPripad\", r.\"Mena\", null, null from %1 p left join %2 r on r.\"Rada\" = p.\"DoklRada\" "
        "where p.\"KdyUcPripad\"%3"_s.arg(name(u"CPOKL.DB"_s), series, between),
        u"select p.\"DoklSRada\", p.\"DoklSCislo\", p.\"SmerPlatby\", p.\"CastkaVlastni\", p.\"Castka\", "
        "p.\"KdyUcPripad\", r.\"Mena\", p.\"CastkaCizi\", p.\"MenaCizi\" from %1 p left join %2 r on r.\"Rada\" = "
        "p.\"DoklRada\" where p.\"KdyUcPripad\"%3"_s.arg(name(u"CBANKAP.DB"_s), series, between),
        u"select p.\"DoklSRada\", p.\"DoklSCislo\", p.\"SmerPlatby\", p.\"CastkaVlastni\", p.\"Castka\", "
        "p.\"KdyUcPripad\", p.\"Mena\", null, null from %1 p where p.\"KdyUcPripad\"%2"_s.arg(name(u"CINTDOKL.DB"_s),
                                                                                              between),
        u"select p.\"DoklSRada\", p.\"DoklSCislo\", p.\"SmerPlatby\", p.\"CastkaVlastni\", p.\"Castka\", "
        "p.\"KdyUcPripad\", r.\"Mena\", null, null from %1 p join %2 h on h.\"DoklRada\" = p.\"DoklRada\" and "
        "h.\"DoklCislo\" = p.\"DoklCislo\" left join %3 r on r.\"Rada\" = p.\"DoklRada\" where "
        "p.\"KdyUcPripad\"%4"_s.arg(name(u"CPOKLSD.DB"_s), name(u"CPOKL.DB"_s), series, between),
        u"select p.\"DoklSRada\", p.\"DoklSCislo\", p.\"SmerPlatby\", p.\"CastkaVlastni\", p.\"Castka\", "
        "p.\"KdyUcPripad\", p.\"Mena\", null, null from %1 p join %2 h on h.\"DoklRada\" = p.\"DoklRada\" and "
        "h.\"DoklCislo\" = p.\"DoklCislo\" where p.\"KdyUcPripad\"%3"_s.arg(name(u"CINTDOKLSD.DB"_s),
                                                                            name(u"CINTDOKL.DB"_s), between)};
}

}  // namespace

// Nothing is summed here: each row becomes one entry in the list of its paid document. Entries
// stand in the order of the sources and are not sorted by date, so a caller that needs date order
// has to sort them.
TPZPayments TPZSettlements::CollectPaymentsToDate(const QDate& from, const QDate& to)
{
    db::Database& database = *m_module.dbS();
    const QStringList sources = PaymentSources(database);
    TPZPayments payments;
    for (const QString& sql : sources) {
        db::Statement st = database.prepare(sql);
        // Each source has exactly two placeholders, first the lower and then the upper date. A new
        // source must keep this order or the bindings no longer fit.
        st.bind(1, from);
        st.bind(2, to);
        while (st.next()) {
            // A row without the number of a paid document settles no receivable or payable, so it
            // has no key to be filed under.
            if (st.isNull(1) || st.text(1).isEmpty())
                continue;
            TPZPayment p;
            p.SmerPlatby = st.text(2);
            // A missing amount counts as zero, so the row still appears among the payments but
            // adds nothing to a sum.
            p.UhrazenoVlastni = st.isNull(3) ? 0.0 : st.real(3);
            p.Uhrazeno = st.isNull(4) ? 0.0 : st.real(4);
            p.Datum = st.isNull(5) ? QDate() : st.date(5);
            p.Mena = st.isNull(6) ? QString() : st.text(6);
            p.UhrazenoCizi = st.isNull(7) ? 0.0 : st.real(7);
            p.MenaCizi = st.isNull(8) ? QString() : st.text(8);
            // The TAB keeps different pairs apart: series A1 with number 23 and series A12 with
            // number 3 would both give A123 without it. Lookups must build the key in the same
            // way.
            payments[st.text(0) + u'\t' + st.text(1)].push_back(p);
        }
    }
    return payments;
}

// --- the revaluation at the balance-sheet date ----------------------------------------------

std::vector<TPZSettlements::TRevaluation> TPZSettlements::ComputeRevaluations(const QDate& start, const QDate& date)
{
    return ComputeRevaluations(start, date, nullptr);
}

// Each candidate passes through open amounts, exclusions, the rate and the conversion, and is left
// out as soon as one step shows nothing to settle. A failed conversion is kept in the result with
// its Error, so that the caller can report it. If candidates is given, it receives the records
// that were read, including those left out.
std::vector<TPZSettlements::TRevaluation> TPZSettlements::ComputeRevaluations(const QDate& start, const QDate& date,
                                                                              std::vector<TRecord>* candidates)
{
    // The ledger module must already exist when this is called; the pointer is dereferenced
    // without a test.
    ledger::TdmL& l = *ledger::dmL;
    const QString home = l.FirmaString(u"Mena"_s);
    std::vector<TCandidate> found = ReadRevaluationCandidates(home, start, date);
    std::map<QString, double> rates;  // the date's rate of each currency, looked up once
    std::vector<TRevaluation> out;
    for (const TCandidate& c : found) {
        const TRecord& r = c.Record;
        if (r.Mena == home || r.Mena.isEmpty())
            continue;
        // The paid sums come from the payments up to the date, not from Uhrazeno of the record,
        // which may also hold later ones. A payment made in January therefore does not lower the
        // amount open on 31 December.
        const double homeSum = FromHundredths(c.PaidHome), currencySum = FromHundredths(c.PaidCurrency);
        const double openHome = r.CelkemVlastni - homeSum - r.ZalohyVlastni - r.UhrazenoDriveVlastni;
        const double openCurrency = r.Celkem - currencySum - r.Zalohy - r.UhrazenoDrive;
        // The limit of 0.009 lies just under one hundredth, so an open 0.01 still counts although
        // the subtraction may leave it slightly short, while mere noise from the subtraction does
        // not.
        if (r.TypDokladu == u"P"_s || r.TypDokladu == u"Z"_s || r.TypDokladu == u"J"_s || r.Stornovano ||
            r.UhrazenoVse || !r.KdyUcPripad.isValid() || r.KdyUcPripad < start || r.KdyUcPripad > date ||
            std::abs(openCurrency) <= 0.009)
            continue;
        auto rate = rates.find(r.Mena);
        if (rate == rates.end())
            rate = rates.emplace(r.Mena, l.GetCurrencyRateForDate(r.Mena, date)).first;
        // Rates are compared to three decimals: 25.1234 and 25.1231 both give 25.123, so the
        // record is taken as already standing at the date's rate and is not converted.
        if (RoundEx(-3, rate->second) == RoundEx(-3, r.Kurz))
            continue;
        TRevaluation v;
        v.Key = {r.DoklSRada, r.DoklSCislo};
        v.Rate = rate->second;
        v.OpenHome = openHome;
        // An empty Error means success to the caller, so a conversion that fails without a text
        // gets a general one here. Otherwise the record would be settled with an amount that was
        // never computed.
        if (!l.ConvertCurrencyAmount(r.Mena, r.KurzMn, v.Rate, openCurrency, v.Revalued, v.Error)) {
            if (v.Error.isEmpty())
                v.Error = u"převodu měny"_s;
        } else {
            // Any text left by a successful conversion is cleared, as it would make the caller
            // refuse the record. Equal hundredths then mean there is nothing to post.
            v.Error.clear();
            if (Hundredths(v.Revalued) == Hundredths(openHome))
                continue;
        }
        out.push_back(v);
    }
    // The records are moved out only after the loop, because its references point into found.
    // Their order stays that of the candidates.
    if (candidates) {
        candidates->clear();
        candidates->reserve(found.size());
        for (TCandidate& c : found)
            candidates->push_back(std::move(c.Record));
    }
    return out;
}

// The revaluations are all computed before the first document is written, then each is settled in
// its own unit. A record that cannot be settled leaves a line in the protocol and the loop goes
// on, so the returned count may be lower than the number found.
int TPZSettlements::SettleExchangeDifferences()
{
    m_protocol.clear();
    if (MsgBoxQuestion(Caption(),
                       u"Zúčtovat kurzové rozdíly k rozvahovému dni?\r\n\r\nJe třeba mít předem připravený "
                       "kurzový lístek včetně data, ke kterému budete provádět zúčtování. Provedení funkce "
                       "zúčtování může trvat delší dobu."_s) != IDYES)
        return 0;
    QString series;
    if (!m_ui.SelectSeries(u"interních dokladů pro zúčtování kurzových rozdílů k rozvahovému dni"_s, u"ID"_s, series)) {
        MsgBoxInfo(Caption(), NoSeriesText());
        return 0;
    }
    const QDate start = BooksOpeningDate();
    // The last day of the year in which the books open is only the default: books opened on 1 July
    // 2023 offer 31 December 2023. The dialog has no cancel, so the run continues with whatever
    // date it returns.
    QDate date(start.year(), 12, 31);
    m_ui.AskDate(Caption(), u"Datum, ke kterému provést zúčtování kurzových rozdílů"_s, date);
    m_protocol << u"Protokol o zúčtování kurzových rozdílů k rozvahovému dni "_s + date.toString(u"d.M.yyyy"_s)
               << u"Dne %1"_s.arg(Today.toString(u"d.M.yyyy"_s)) << QString()
               << u"Doklad, ze dne, zúčtovací doklad, měna, kurz k datu zúčtování,\r\nk úhradě v cizí měně přepocteno "
                  "kurzem, k úhradě ve vlastní měně,\r\nčástka zúčtování, účet MD/D"_s
               << QString();
    std::vector<TRecord> all;
    const std::vector<TRevaluation> found = ComputeRevaluations(start, date, &all);
    // The map holds pointers into all, so that vector must not grow or be reordered while the map
    // is in use. Each revaluation comes from one of these records, which is why at() below finds
    // its key.
    std::unordered_map<QString, const TRecord*> byKey;
    for (const TRecord& r : all)
        byKey[r.DoklSRada + u'\t' + r.DoklSCislo] = &r;
    ledger::TdmL& l = *ledger::dmL;
    const QString text = u"Zúčtování kurz. rozdílů k rozvah. dni"_s;
    int count = 0, handled = 0;
    for (const TRevaluation& v : found) {
        if (++handled % 10 == 0)
            m_ui.ShowStatus(u"Probíhá zúčtování kurzových rozdílů  ... %1/%2"_s.arg(handled).arg(found.size()));
        const TRecord& r = *byKey.at(v.Key.DoklSRada + u'\t' + v.Key.DoklSCislo);
        if (!v.Error.isEmpty()) {
            m_protocol << u"U dokladu %1 se vyskytla chyba %2. Zúčtování neprovedeno."_s.arg(r.Designation(),
                                                                                             ErrorInSentence(v.Error));
            continue;
        }
        const double rate = v.Rate, revalued = v.Revalued, openHome = v.OpenHome;
        m_ui.SetCaption(text);
        // The same change of rate is a loss or a gain depending on the direction. If the open home
        // amount is 2500 and the revalued one 2450, direction P loses 50 and direction V gains 50.
        // A loss puts the cost account on the MD side against the partner's account; a gain puts
        // the partner's account on MD against the revenue account.
        const bool loss =
            (r.SmerPlatby == u"P"_s && openHome > revalued) || (r.SmerPlatby == u"V"_s && openHome < revalued);
        const QString partner = r.SmerPlatby == u"P"_s ? r.UcetMD : r.UcetD;
        TDocument d;
        d.UcetMD = loss ? l.FirmaString(u"UcetKurzRozNaklady"_s) : partner;
        d.UcetD = loss ? partner : l.FirmaString(u"UcetKurzRozVynosy"_s);
        d.SmerPlatby = loss ? u"P"_s : u"V"_s;
        // A document needs both accounts, so the record is refused before anything is written for
        // it; records of other series can still be settled.
        if (d.UcetMD.isEmpty() || d.UcetD.isEmpty()) {
            m_protocol << u"Chyba při zúčtování kurzových rozdílů. Není zadán účet u dokladové řady %1 nebo účet pro "
                          "rozdíly plateb v Nastavení firmy. Zúčtování neprovedeno."_s.arg(r.DoklSRada);
            continue;
        }
        // The date is shared by the whole run, so when it lies outside the processed period each
        // record that gets this far is refused with its own line.
        if (!l.IsDateInZpracovavaneObdobi(date)) {
            m_protocol << u"Chyba při zúčtování kurzových rozdílů. Datum zúčtování spadá mimo zpracovávané období. "
                          "Zúčtování neprovedeno."_s;
            continue;
        }
        // Two amounts can differ in their hundredths although the difference itself, such as
        // 0.002, rounds to zero. No document is made for a zero amount.
        const double amount = RoundEx(-2, std::abs(revalued - openHome));
        if (amount == 0.0)
            continue;
        FillRecordDocument(d, r, series, date, amount, text);
        // The open home amount follows the revalued one.
        const double adjust = revalued > openHome ? -amount : amount;
        // Only the home amount is adjusted; the payment in the record's currency stays as it was,
        // hence the 0.0. With 2500 open and 2450 revalued, adjust is +50 and the open home amount
        // falls to 2450; with 2560 revalued it is -60 and the open amount rises to 2560.
        const TUnitOutcome outcome = SettleRecord(r, {d}, 0.0, adjust);
        if (!AddOutcomeLine(r, outcome))
            continue;
        ++count;
        QString rateText = QString::number(rate, 'f', 3);
        // The quantity is shown only when the rate is not for a single unit: a rate of 3.456 for
        // 100 units prints as 3.456/100.
        if (r.KurzMn != 1.0 && r.KurzMn != 0.0)
            rateText += u'/' + QString::number(r.KurzMn);
        m_protocol << QStringList{r.Designation(),
                                  r.KdyUcPripad.toString(u"d.M.yyyy"_s),
                                  outcome.Documents.value(0),
                                  r.Mena,
                                  rateText,
                                  QString::asprintf("%.2f", revalued),
                                  QString::asprintf("%.2f", openHome),
                                  QString::asprintf("%.2f", amount),
                                  d.UcetMD + u'/' + d.UcetD}
                          .join(u"; "_s);
    }
    m_protocol << QString()
               << (count > 0 ? u"Zúčtováno %1 záznamů kurzových rozdílů"_s.arg(count)
                             : u"Nenalezen žádný rozdíl k zúčtování."_s);
    Finish(series, count,
           u"Kurzové rozdíly k rozvahovému dni byly zúčtovány v interních dokladech, řada %1. Zobrazit protokol o "
           "zúčtování?"_s,
           u"Zúčtování kurzových rozdílů k rozvahovému dni bylo dokončeno. Nebyl nalezen žádný rozdíl k zúčtování."_s,
           false);
    return count;
}

// --- the payment order from marked records -------------------------------------------------

QString TPZSettlements::CreatePaymentOrder(const std::vector<TPZKey>& marked, const TPZKey& current)
{
    const QString caption = Caption();
    if (MsgBoxQuestion(caption, u"Chcete vytvořit příkaz k úhradě?"_s) != IDYES)
        return {};
    // An unsaved order in the agenda's own table stops the run before a series is asked for or
    // anything is written.
    const auto state = m_module.taPrevPrik.State();
    if (state == dataset::TDataSetState::dsEdit || state == dataset::TDataSetState::dsInsert ||
        state == dataset::TDataSetState::dsSetKey) {
        MsgBoxInfo(u"příkazů k úhradě"_s, u"V agendě Příkazy k úhradě není uložen záznam. Nejprve jej uložte."_s);
        return {};
    }
    QString series;
    if (!m_ui.SelectSeries(u"příkazů k úhradě"_s, u"PP"_s, series))
        return {};
    const std::vector<TRecord> records = ReadRecords(marked.empty() ? std::vector<TPZKey>{current} : marked);
    ledger::TdmL& l = *ledger::dmL;
    db::Database& database = *m_module.dbS();
    const QString home = l.FirmaString(u"Mena"_s);
    const QString konSym = l.FirmaString(u"ImplKonSym"_s);
    ledger::TFirmaUctData account;
    l.GetMainFirmaUctData(account);
    // The date is worked out once, so the order's DatumSpl and the DatumPrevPrik of the records it
    // covers agree.
    const QDate datumSpl = data::NextWorkingDay(Today);
    const QString headers = database.requireTable(u"CPREPR.DB"_s);
    const QString items = database.requireTable(u"CPREPRP.DB"_s);
    bool missing = false;
    QString doklad;
    // Items, records, header and the series' number are written in this one transaction. An
    // exception from any step leaves the block before the commit, and the caller gets an empty
    // designation even though doklad may already be filled.
    try {
        db::Transaction tx(database);
        // The series' next number that no order uses.
        // Held for the transaction: another station numbering in the
        // series waits and then sees this order.
        QString cislo = l.LockNextDocumentNumber(series);
        if (cislo.isEmpty())
            cislo = u"1"_s;
        // Numbers already used by an order are stepped over: if the series offers 7 while 7 and 8
        // exist, the order becomes 9.
        while (database.rowCount(headers, SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s}, {series, cislo})) > 0)
            cislo = IncAlphaNum(cislo);
        doklad = series + cislo;
        std::int64_t total = 0;
        int itemCount = 0;
        // Without the key generator the keys continue from the highest one stored: with 41 in the
        // table the items get 42, 43 and so on. The maximum is read once, so the counter has to be
        // raised here for each item.
        int nextKey = data::dmLsys ? 0 : database.maxValue(items, u"Klic"_s).toInt() + 1;
        for (const TRecord& r : records) {
            // The order has a single currency, the home one, and its total is a plain sum, so
            // records in another currency cannot join it.
            if (r.Mena != home)
                continue;
            double amount = r.Celkem - r.Uhrazeno - r.Zalohy - r.UhrazenoDrive;
            // For type D the sign is turned, so an open amount of -300 becomes 300 to pay, while a
            // positive one becomes negative and drops out below.
            if (r.TypDokladu == u"D"_s)
                amount = -amount;
            // What an earlier order already asks for is not ordered again.
            const double castka = RoundEx(-2, amount - r.UhrazenoPrevPrik);
            // With 1000 open and 400 already ordered the item is for 600, and UhrazenoPrevPrik
            // rises to 1000. Running the same record again with nothing else changed gives 0 and
            // no item.
            if (castka <= 0.0)
                continue;
            const int klic = data::dmLsys ? data::dmLsys->KeyGenNext(u"CPREPRP.DB"_s) : nextKey++;
            database.exec(SqlBuilder::insert(
                items,
                {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Firma"_s,
                 u"BaUcet"_s, u"KodBanky"_s, u"SpecSym"_s, u"VarSym"_s, u"KonSym"_s, u"Poznamka"_s, u"Castka"_s,
                 u"Zmeneno"_s},
                {series, cislo, klic, r.DoklSRada, r.DoklSCislo, r.DokladS, r.Firma, r.BaUcet, r.KodBanky, r.SpecSym,
                 r.VarSym, r.KonSym.isEmpty() ? konSym : r.KonSym, r.Text, castka, QDateTime::currentDateTime()}));
            // Missing bank details do not stop the order; the flag only leads to a warning after
            // the commit, so the user can complete the stored items.
            if (r.BaUcet.isEmpty() || r.KodBanky.isEmpty() || r.VarSym.isEmpty())
                missing = true;
            ++itemCount;
            total += Hundredths(castka);
            database.exec(
                SqlBuilder::update(database.requireTable(u"CPZ.DB"_s), {u"UhrazenoPrevPrik"_s, u"DatumPrevPrik"_s},
                                   {FromHundredths(Hundredths(r.UhrazenoPrevPrik) + Hundredths(castka)), datumSpl},
                                   SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {r.DoklSRada, r.DoklSCislo})));
        }
        // The header is inserted after the items because it carries their count and total, which
        // are known only now.
        database.exec(SqlBuilder::insert(
            headers,
            {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"Datum"_s, u"DatumSpl"_s, u"Mena"_s, u"KonSym"_s,
             u"NazevUctu"_s, u"BaUcet"_s, u"KodBanky"_s, u"SpecSym"_s, u"IBAN"_s, u"SWIFT"_s, u"AdresaBanky"_s,
             u"Inkaso"_s, u"PocetPolozek"_s, u"Celkem"_s, u"Zmeneno"_s},
            {series, cislo, doklad, Today, datumSpl, home, konSym, account.NazevUctu, account.BaUcet, account.KodBanky,
             account.SpecSym, account.IBAN, account.SWIFT, account.AdresaBanky, false, itemCount, FromHundredths(total),
             QDateTime::currentDateTime()}));
        // The series moves on in this unit, through the series' own rule.
        ledger::dmL->AdvanceNextDocumentNumber(series, cislo).RaiseIfRefused();
        // The hook runs after the last write and before the commit, so an exception thrown by it
        // undoes the whole order.
        BeforeAdjust();
        tx.commit();
    } catch (const std::exception& e) {
        RefreshTables();
        MsgBoxError(u"příkazů k úhradě"_s, u"Příkaz k úhradě nebyl vytvořen: %1"_s.arg(QString::fromUtf8(e.what())));
        return {};
    }
    RefreshTables();
    if (missing)
        MsgBoxWarning(caption,
                      u"Při vytváření příkazu chyběl některý z důležitých údajů (číslo účtu nebo variabilní "
                      "symbol). Zkontrolujte vytvořený příkaz k úhradě."_s);
    return doklad;
}

}  // namespace pelorn::documents

namespace pelorn::documents {

// --- recurring copies ------------------------------------------------------------------------

bool TPZSettlements::CheckRecurringSource()
{
    // The state of the table is tested first, because the later checks read the current record and
    // need one that is stored and not being edited.
    TFTable& t = m_module.taPZ;
    const QString caption = Caption();
    if (!t.Active() || t.State() != dataset::TDataSetState::dsBrowse || t.IsEmpty() ||
        t.FieldByName(u"DokladS"_s)->AsString().isEmpty()) {
        MsgBoxWarning(caption, u"Opakovaný záznam lze vytvořit jen podle nějakého již zadaného a uloženého záznamu."_s);
        return false;
    }
    if (!t.MasterSource()) {
        MsgBoxError(caption,
                    u"Nový záznam nelze pořídit bez výběru dokladové řady. Vyberte nejprve řadu dokladů v "
                    "obsahu. Přejděte do Obsahu klávesou Alt+B, vyberte řadu, stiskněte Enter a můžete "
                    "pořídit nový záznam."_s);
        return false;
    }
    data::TCheckList errors;
    // Errors in the source would be copied along with its values, so they are caught once here
    // instead of in copy after copy.
    if (m_module.CheckPZErrors(errors, nullptr, true) && !errors.Lines.isEmpty()) {
        MsgBoxError(caption,
                    u"Aktuální záznam obsahuje chyby, před vytvořením opakovaných záznamů je třeba chyby "
                    "opravit.\r\n\r\nChyba: %1"_s.arg(errors.Lines.first()));
        return false;
    }
    return true;
}

int TPZSettlements::CreateRecurringCopies(const QList<QDate>& dates,
                                          const std::function<bool(int done, int total)>& step, QStringList& refused)
{
    refused.clear();
    TFTable& t = m_module.taPZ;
    ledger::TdmL& l = *ledger::dmL;
    const QString caption = Caption();
    if (dates.isEmpty() ||
        MsgBoxQuestion(caption, u"Vytvořit nové záznamy (%1) podle aktuálního záznamu a zadaného opakovaní?"_s.arg(
                                    dates.size())) != IDYES)
        return 0;
    // The dates are all tested before the first copy is made: one date outside the period refuses
    // the whole batch and nothing is stored.
    for (const QDate& d : dates)
        if (!l.IsDateInZpracovavaneObdobi(d)) {
            MsgBoxError(caption,
                        u"Datum (okamžik) některého záznamu je mimo zpracovávané období (%1 - %2).\r\nZadejte "
                        "znovu způsob a rozsah opakování záznamu."_s.arg(
                            l.FirmaDate(u"ZpracovavaneObdobiOd"_s).toString(u"d.M.yyyy"_s),
                            l.FirmaDate(u"ZpracovavaneObdobiDo"_s).toString(u"d.M.yyyy"_s)));
            return 0;
        }
    // The source decides about VAT for the whole batch. If its DatumDPH is empty, the VAT period
    // is not tested and the copies keep the field empty.
    const bool withVat = !t.FieldByName(u"DatumDPH"_s)->IsNull();
    if (withVat)
        for (const QDate& d : dates)
            if (l.IsOutsideObdobiDPH(d, d)) {
                MsgBoxError(caption,
                            u"Datum některého záznamu je mimo zpracovávané období DPH (%1 - %2).\r\nZadejte "
                            "znovu způsob a rozsah opakování záznamu."_s.arg(
                                l.FirmaDate(u"ObdobiDPHOd"_s).toString(u"d.M.yyyy"_s),
                                l.FirmaDate(u"ObdobiDPHDo"_s).toString(u"d.M.yyyy"_s)));
                return 0;
            }
    // The source's values; a copy never carries what was paid, posted or cancelled.
    const QStringList notCopied{u"DokladS"_s,
                                u"DoklSRada"_s,
                                u"DoklSCislo"_s,
                                u"Uhrazeno"_s,
                                u"UhrazVlastni"_s,
                                u"UhrazenoDrive"_s,
                                u"UhrazenoDriveVlastni"_s,
                                u"UhrazenoVse"_s,
                                u"DatumPoslUhrady"_s,
                                u"DatumPrvniUhrady"_s,
                                u"Uctovano"_s,
                                u"Stornovano"_s,
                                u"UhrazenoPrevPrik"_s,
                                u"DatumPrevPrik"_s,
                                u"StavUhrad"_s,
                                u"UID"_s,
                                u"Zmeneno"_s};
    // The values are taken before the first Append, which moves the table off the source record.
    // Only data fields are kept; calculated and lookup fields are not stored and cannot be carried
    // over.
    std::vector<std::pair<QString, QVariant>> values;
    for (int i = 0; i < t.FieldCount(); ++i) {
        dataset::TField* f = t.Fields(i);
        if (f->FieldKind() == dataset::TFieldKind::fkData && !notCopied.contains(f->FieldName()))
            values.emplace_back(f->FieldName(), f->Value());
    }
    const QString series = t.FieldByName(u"DoklSRada"_s)->AsString();
    const int splatnost = l.FirmaInt(u"SplatnostPohl"_s);
    int made = 0, done = 0;
    for (const QDate& d : dates) {
        const QString designation = l.GetNextDocumentNumber(series);
        try {
            // The scope ends with the try block, so both handlers below already run without it.
            TdmC::TQuietScope quiet(m_module);
            t.Append();
            for (const auto& [name, value] : values)
                t.FieldByName(name)->SetValue(value);
            // These assignments must follow the loop above, which has just written the source's
            // own dates into the new row.
            t.FieldByName(u"DokladS"_s)->SetValue(designation);
            t.FieldByName(u"KdyVystaveno"_s)->SetValue(d);
            t.FieldByName(u"KdyUcPripad"_s)->SetValue(d);
            if (withVat)
                t.FieldByName(u"DatumDPH"_s)->SetValue(d);
            // The due date is counted from the copy's date, not taken from the source: with
            // SplatnostPohl at 14, a copy dated 15 January is due on 29 January.
            t.FieldByName(u"DatumSpl"_s)->SetValue(d.addDays(splatnost));
            for (const QString& name :
                 {u"Uhrazeno"_s, u"UhrazVlastni"_s, u"UhrazenoDrive"_s, u"UhrazenoDriveVlastni"_s})
                t.FieldByName(name)->SetValue(0.0);
            for (const QString& name : {u"UhrazenoVse"_s, u"Stornovano"_s})
                t.FieldByName(name)->SetValue(false);
            t.FieldByName(u"DatumPoslUhrady"_s)->Clear();
            t.FieldByName(u"DatumPrvniUhrady"_s)->Clear();
            t.FieldByName(u"Uctovano"_s)->SetValue(u"N"_s);
            data::PostWithoutConfirmation(t);
            // Marking comes after the post, so a refused copy is neither marked nor counted in
            // made.
            t.MarkedRows().SetMarked(true);
            ++made;
        } catch (const dataset::EAbort&) {
            // Refused by the rules: the first error of the copy names why.
            QString reason = u"záznam nebyl uložen"_s;
            // The check reads the fields of the unsaved copy, so it has to run before Cancel
            // discards them. If the table is already back in browse state, only the general reason
            // is given.
            if (t.State() != dataset::TDataSetState::dsBrowse) {
                data::TCheckList errors;
                if (m_module.CheckPZErrors(errors, nullptr, true) && !errors.Lines.isEmpty())
                    reason = errors.Lines.first();
                t.Cancel();
            }
            refused << designation + u": "_s + reason;
        } catch (const std::exception& e) {
            // The unsaved copy is discarded so that the next date starts from a table in browse
            // state; the remaining dates are still tried.
            if (t.State() != dataset::TDataSetState::dsBrowse)
                t.Cancel();
            refused << designation + u": "_s + QString::fromUtf8(e.what());
        }
        // Refused copies count as done too, so the progress reaches the total. With five dates, a
        // stop after the third shows the message and skips two; a stop after the fifth interrupts
        // nothing and shows none.
        ++done;
        if (step && !step(done, static_cast<int>(dates.size())) && done < dates.size()) {
            MsgBoxInfo(caption, u"Vytváření opakovaných záznamů bylo přerušeno uživatelem"_s);
            break;
        }
    }
    if (!refused.isEmpty())
        MsgBoxErrorList(caption, QStringList{u"Tyto opakované záznamy nebyly uloženy:"_s} + refused);
    return made;
}

}  // namespace pelorn::documents
