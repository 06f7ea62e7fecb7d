// The year-end closing of the accounts: the chart as at the closing date,
// the closing journal, the opening internal documents, the payments of the
// closed period moved to the earlier-period fields and the internal
// documents of the closed period removed, all in one unit of work.
#include "documents/data/DataModC.h"

#include "data/QAccessEntities.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "documents/data/QCMaintRecount.h"
#include "foundation/FRounding.h"
#include "foundation/FStrUtils.h"
#include "invoicing/data/QSInvoicePosting.h"
#include "ledger/data/DataModL.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "reports/data/QRepSubledger.h"

#include <QDateTime>
#include <QSet>

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace pelorn::documents {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// Moves the books from one accounting period into the next. RunYearEnd is the one driver behind
// YearEndAccounts and both YearEndClosing methods: it checks the settings, opens a transaction and
// runs the routines in order. For cash, bank and internal documents the payments move to the
// earlier-period fields of CPZ before the closed rows are deleted, because the sums are read from
// those rows. YearEndPZ follows and decides by the resulting fields which receivables and payables
// may go. The book-opening date, kept in the program's own database, is stored after the commit.
QString Name(const QString& name) { return db::quoteIdentifier(name); }

// The program's company row of the open company, as stored.
std::unique_ptr<data::TBoFirma> StoredFirma()
{
    const data::TFirmaIdentity* current = data::CurrentFirma();
    // A company without its program row (not stored yet) has no date.
    if (!current || current->FirmaId() <= 0)
        return nullptr;
    // Loaded anew from the program's database, not taken from the object in memory, so the closing
    // compares with the date actually stored. Null stands for no open company, an unsaved one or a
    // row that is gone, and callers skip the date check then.
    auto firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
    firma->SetID(current->FirmaId());
    firma->Load();
    if (!firma->Exists())
        return nullptr;
    return firma;
}

// The company accounts the closing writes with, and how a refusal names
// them.

// One row of the chart as at D with its balance (Part of the closing).
struct TAccountBalance {
    // TypUctu is the stored type, trimmed and in capitals. It is kept next to the effective Type
    // because the opening documents choose accounts by the stored one and sides by the effective
    // one.
    QString Ucet, TypUctu;
    bool Synthetic = false;  // no analytic part
    int PocetAU = 0;
    QString Type;              // effective type: "R" resolved to "A" or "P" by its side
    std::int64_t Balance = 0;  // in hundredths, positive on the account's natural side
};

// Reads the chart as the preceding recount left it, so the date limit lies in that recount and not
// in this query. Opening balances and turnovers are added per side: an R account with 200 on the
// MD side and 500 on the D side becomes P with a balance of 300. A balance on the unusual side
// stays negative, so an A account with 100 against 150 gives -50.
std::vector<TAccountBalance> ChartBalances(db::Database& database)
{
    std::vector<TAccountBalance> rows;
    SqlBuilder q;
    q.raw(u"select "_s)
        .identList({u"Ucet"_s, u"TypUctu"_s, u"PocetAU"_s, u"PSMD"_s, u"PSD"_s, u"ObratMD"_s, u"ObratD"_s});
    q.raw(u" from "_s).ident(database.requireTable(u"LROZVRH.DB"_s)).raw(u" order by "_s).ident(u"Ucet"_s);
    db::Statement st = database.prepare(q);
    while (st.next()) {
        TAccountBalance a;
        a.Ucet = st.text(0);
        a.TypUctu = st.text(1).trimmed().toUpper();
        a.PocetAU = st.integer(2);
        a.Synthetic = a.Ucet.mid(3).trimmed().isEmpty();
        const std::int64_t md = Hundredths(st.real(3)) + Hundredths(st.real(5));
        const std::int64_t d = Hundredths(st.real(4)) + Hundredths(st.real(6));
        const bool debitSide = md >= d;
        a.Type = a.TypUctu == u"R"_s ? (debitSide ? u"A"_s : u"P"_s) : a.TypUctu;
        // P and V accounts grow on the D side, hence the reversed sign; all other types, unknown
        // ones included, are measured from the MD side.
        const int direction = a.Type == u"P"_s || a.Type == u"V"_s ? -1 : 1;
        a.Balance = (md - d) * direction;
        rows.push_back(std::move(a));
    }
    return rows;
}

// Moves payments to the earlier-period fields of the receivables and
// payables: per paid document the amount in its currency and in the home
// one, already signed by direction.
void MoveToEarlierPeriods(db::Database& database, const QString& sql, const QVariantList& values)
{
    struct TMove {
        QString Rada, Cislo;
        std::int64_t Zn = 0, Vlastni = 0;
    };
    std::vector<TMove> moves;
    {
        db::Statement st = database.prepare(sql);
        for (int i = 0; i < values.size(); ++i)
            st.bind(i + 1, values[i]);
        while (st.next())
            moves.push_back({st.text(0), st.text(1), st.int64(2), st.int64(3)});
    }
    const QString pz = database.requireTable(u"CPZ.DB"_s);
    for (const TMove& m : moves) {
        SqlBuilder q;
        // The same amount is added to one field and taken off the other, so their total does not
        // change: 1000 paid and 0 earlier become 700 and 300 after a move of 300. Being relative,
        // the updates of several calls for one document add up; coalesce keeps a null field from
        // turning the sum into null.
        q.raw(u"update "_s).ident(pz).raw(u" set "_s);
        const auto add = [&](const QString& field, std::int64_t delta, bool last) {
            q.ident(field).raw(u" = coalesce("_s).ident(field).raw(u", 0) + "_s).value(FromHundredths(delta));
            if (!last)
                q.raw(u", "_s);
        };
        add(u"UhrazenoDrive"_s, m.Zn, false);
        add(u"Uhrazeno"_s, -m.Zn, false);
        add(u"UhrazenoDriveVlastni"_s, m.Vlastni, false);
        add(u"UhrazVlastni"_s, -m.Vlastni, true);
        q.raw(u" where "_s).append(SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {m.Rada, m.Cislo}));
        database.queue(q);
    }
}

// The grouped payments of a paying table (alias s) whose rows Condition
// picks: the amount in the paid document's currency when it equals
// Currency (a SQL expression), and the home-currency amount.
QString PaymentsSql(const QString& payingTable, const QString& joins, const QString& condition, const QString& currency,
                    const QString& amount, const QString& ownAmount, const QString& pz)
{
    // A payment in the direction of the paid document counts as paid; one in the opposite
    // direction, such as a refund, takes the amount back.
    const QString sign =
        u"(case when coalesce(s.%1, '') = coalesce(p.%1, '') then 1 else -1 end)"_s.arg(Name(u"SmerPlatby"_s));
    // Question marks in currency stand in the select list and those in condition in the where
    // clause, so the bound values must come in that order. The inner join drops rows that pay no
    // stored receivable or payable. If the currencies differ, the first sum gets 0 for the row
    // while the home-currency sum still counts it.
    return u"select p.%1, p.%2, sum(case when coalesce(p.%3, '') = %4 then %5 * %6 else 0 end), sum(%5 * %7) "
           "from %8 s join %9 p on p.%1 = s.%1 and p.%2 = s.%2%10 where %11 group by p.%1, p.%2"_s.arg(
               Name(u"DoklSRada"_s), Name(u"DoklSCislo"_s), Name(u"Mena"_s), currency, sign, HundredthsSql(amount),
               HundredthsSql(ownAmount), Name(payingTable), Name(pz), joins, condition);
}

}  // namespace

// Tries 0000 first; when it is taken, internal documents go on from 0001, cash and bank ones from
// 0000a, stepped by IncAlphaNum until a number is free. Any other table gives an empty string.
// YearEndAccountsIn repeats the internal sequence in memory, so a change here has to be made there
// too.
QString TdmC::FindFreeOpeningNumber(db::Database& database, const QString& table, const QString& series)
{
    const bool internal = table.compare(u"CINTDOKL.DB"_s, Qt::CaseInsensitive) == 0;
    if (!internal && table.compare(u"CPOKL.DB"_s, Qt::CaseInsensitive) != 0 &&
        table.compare(u"CBANKA.DB"_s, Qt::CaseInsensitive) != 0)
        return {};
    const QString stored = database.requireTable(table);
    const auto used = [&](const QString& cislo) {
        return database
                   .scalar(SqlBuilder()
                               .raw(u"select count(*) from "_s)
                               .ident(stored)
                               .raw(u" where "_s)
                               .append(SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s}, {series, cislo})))
                   .toInt() > 0;
    };
    QString cislo = u"0000"_s;
    if (!used(cislo))
        return cislo;
    cislo = internal ? u"0001"_s : u"0000a"_s;
    while (used(cislo))
        cislo = IncAlphaNum(cislo);
    return cislo;
}

// The accounts part alone: no subledger and no cash, bank, payment order or receivables routines.
// The new period start is written just the same, so a full closing of the same date is refused
// afterwards.
TdmC::TMaintResult TdmC::YearEndAccounts(const QString& series, const QDate& d, QString& errorText)
{
    return RunYearEnd(series, d, errorText, true);
}

TdmC::TMaintResult TdmC::YearEndClosing(const QString& series, const QDate& d, QString& errorText)
{
    return RunYearEnd(series, d, errorText, false);
}

TdmC::TMaintResult TdmC::YearEndClosing(const QString& series, const QDate& d, QString& errorText,
                                        const std::vector<TYearEndModule>& otherModules,
                                        const TYearEndProgress& progress)
{
    return RunYearEnd(series, d, errorText, false, otherModules, progress);
}

// Refusals found before the service starts return Refused with a text. Inside it the body returns
// false for a refusal or an interruption and true for a finished closing, and the code after it
// settles the final result. ledger::dmL may be null, so its uses are guarded; without it the
// accounts stay empty and double-entry books are refused.
TdmC::TMaintResult TdmC::RunYearEnd(const QString& series, const QDate& d, QString& errorText, bool accountsOnly,
                                    const std::vector<TYearEndModule>& otherModules, const TYearEndProgress& progress)
{
    const bool household = ledger::dmL && ledger::dmL->IsHousehold();
    const TJournalSettings settings = JournalSettings();
    TYearEndAccounts accounts;
    if (ledger::dmL) {
        accounts.KonecnyRozvazny = ledger::dmL->FirmaString(u"UcetKonecnyRozvazny"_s).trimmed();
        accounts.PocatecniRozvazny = ledger::dmL->FirmaString(u"UcetPocatecniRozvazny"_s).trimmed();
        accounts.ZiskuAZtrat = ledger::dmL->FirmaString(u"UcetZiskuAZtrat"_s).trimmed();
        accounts.HV = ledger::dmL->FirmaString(u"UcetHV"_s).trimmed();
    }
    if (!d.isValid()) {
        errorText = u"Není zadáno datum uzávěrky."_s;
        return TMaintResult::Refused;
    }
    if (settings.IsDoubleEntry()) {
        // Closing lines and documents without these accounts would be
        // wrong: the closing is refused before anything is written.
        const std::vector<std::pair<QString, QString>> needed = {
            {accounts.KonecnyRozvazny, u"konečný rozvažný účet"_s},
            {accounts.PocatecniRozvazny, u"počáteční rozvažný účet"_s},
            {accounts.ZiskuAZtrat, u"účet zisků a ztrát"_s},
            {accounts.HV, u"účet výsledku hospodaření"_s}};
        for (const auto& [ucet, name] : needed)
            if (ucet.isEmpty()) {
                errorText = u"Uzávěrku nelze provést, v nastavení firmy chybí %1."_s.arg(name);
                return TMaintResult::Refused;
            }
        if (series.trimmed().isEmpty()) {
            errorText = u"Uzávěrku nelze provést, není zadána řada interních dokladů pro počáteční stavy."_s;
            return TMaintResult::Refused;
        }
    }
    const QDate opening = d.addDays(1);
    TMaintResult result = RunMaintenanceService(errorText, YearEndPreparationFailedText(), [&] {
        db::Database& database = SharedDb();
        const QString zo = database.requireTable(u"CDENIKZO.DB"_s);
        // A closing of D records the start of the new accounting period,
        // D + 1, in the company's settings within its own unit (a closing
        // of double-entry books also leaves its closing journal dated D),
        // and the book-opening date D + 1 after it: a second closing of the
        // same data would move the payments again and add opening documents.
        const std::unique_ptr<data::TBoFirma> firma = StoredFirma();
        const QString lfirma = database.requireTable(u"LFIRMA.DB"_s);
        const QDate periodStart = [&] {
            db::Statement st = database.prepare(
                SqlBuilder().raw(u"select "_s).ident(u"UcetniObdobiOd"_s).raw(u" from "_s).ident(lfirma));
            return st.next() && !st.isNull(0) ? st.timestamp(0).date() : QDate();
        }();
        // Either mark is enough. Single-entry books write no closing journal, so for them the
        // period start is the mark that counts.
        const bool journalDone =
            periodStart == opening ||
            database.scalar(u"select count(*) from %1 where %2 = ?"_s.arg(Name(zo), Name(u"KdyUcPripad"_s)), {d})
                    .toInt() > 0;
        // Returning true without any work makes the result Done, and the code after the service
        // then writes the missing date.
        if (journalDone && firma && firma->DatumOtevUcetKnih() != opening) {
            // The closing committed but its date was not written (the
            // station stopped in between): only the date is completed.
            return true;
        }
        if (journalDone || (firma && firma->DatumOtevUcetKnih() == opening)) {
            errorText = u"Uzávěrka k %1 již byla provedena."_s.arg(d.toString(u"d.M.yyyy"_s));
            return false;
        }
        // The steps the closing runs, told to Progress one by one.
        const bool subledger = !accountsOnly && settings.IsDoubleEntry();
        // Double-entry books get the subledger step, the others the deletion of closing
        // operations, so at most one of the two runs. A household skips the latter, and the
        // accounts step as well.
        const bool closingOperations = !accountsOnly && !settings.IsDoubleEntry() && !household;
        // Has to match the announce calls below. Double-entry books with two further modules give
        // 1 + 1 + 4 + 2 = 8 steps; the accounts part alone, outside a household, gives 1.
        const int count = (subledger || closingOperations ? 1 : 0) + (household ? 0 : 1) +
                          (accountsOnly ? 0 : 4 + static_cast<int>(otherModules.size()));
        int step = 0;
        const auto announce = [&](const QString& caption) {
            ++step;
            if (progress)
                progress(caption, step, count);
        };
        const QString cashCaption = ledger::dmL ? ledger::dmL->CashCaption() : u"Pokladna"_s;
        const QString pzCaption = ledger::dmL ? ledger::dmL->PZCaption() : u"Pohledávky a závazky"_s;
        // A right the closing needs is missing: refused before anything is written.
        if (closingOperations)
            if (const dataset::TRefusal refusal = YearEndClosingOperationsRefusal(database, d)) {
                errorText = refusal.Message();
                return false;
            }
        // From here a return of false or an exception leaves without a commit, which undoes all
        // steps. Refusals that can be found without changing data are therefore tested before this
        // line.
        auto tx = database.begin();
        // The subledger has to come before the other routines, because they delete documents and
        // journal lines of the very period whose open items it gathers.
        if (subledger) {
            announce(u"Saldokonto"_s);
            // Only every open item may become next year's opening balances.
            if (!YearEndSubledgerBalances(database, d)) {
                errorText = u"Příprava saldokonta byla přerušena, uzávěrka nebyla provedena."_s;
                return false;
            }
        } else if (closingOperations) {
            announce(u"Uzávěrkové operace"_s);
            YearEndClosingOperations(database, d);
        }
        if (!accountsOnly)
            MaintenanceTestPoint("year-end routine");
        if (!household) {
            announce(u"Interní doklady"_s);
            YearEndAccountsIn(database, settings, accounts, series, d);
        }
        if (!accountsOnly) {
            // Receivables and payables come last of the four: cash and bank must first have moved
            // their payments, while the CPZ rows those payments refer to still exist.
            for (const auto& [caption, routine] : std::vector<std::pair<QString, std::function<void()>>>{
                     {cashCaption, [&] { YearEndCash(database, d, settings); }},
                     {u"Bankovní výpisy"_s, [&] { YearEndBank(database, d, settings); }},
                     {u"Příkazy k úhradě"_s, [&] { YearEndPaymentOrders(database, d); }},
                     {pzCaption, [&] { YearEndPZ(database, d, settings); }}}) {
                MaintenanceTestPoint("year-end routine");
                announce(caption);
                routine();
            }
            // The other modules' parts; a refusal rolls everything back.
            for (const TYearEndModule& module : otherModules) {
                MaintenanceTestPoint("year-end routine");
                announce(module.Caption);
                // What a refusing module leaves in errorText decides how the closing ends: with a
                // text the result becomes Refused, without one it stays Cancelled.
                if (module.Run && !module.Run(d, errorText))
                    return false;
            }
        }
        database.exec(SqlBuilder::update(lfirma, {u"UcetniObdobiOd"_s}, {QDateTime(opening, QTime(0, 0))}));
        tx.commit();
        return true;
    });
    for (const TYearEndModule& module : otherModules)
        if (module.Refresh)
            module.Refresh();
    if (result == TMaintResult::Cancelled && !errorText.isEmpty())
        result = TMaintResult::Refused;
    if (result == TMaintResult::Done) {
        // The book-opening date lives in the program's company row.
        if (const std::unique_ptr<data::TBoFirma> firma = StoredFirma()) {
            // This row is in another database than the books, so it cannot share their
            // transaction. If the save fails, a second run with the same date completes it through
            // the branch for a closing whose date is missing.
            firma->SetDatumOtevUcetKnih(opening);
            firma->Save();
        }
    }
    return result;
}

// The order of the steps matters. The journal's payments move first; double-entry books then
// recount the chart as at D, write the closing journal from it, and only then delete the closed
// internal documents and add the opening ones. Deleting earlier would take the documents' journal
// lines out of the balances. Single-entry books stop after the deletion.
void TdmC::YearEndAccountsIn(db::Database& database, const TJournalSettings& settings, const TYearEndAccounts& accounts,
                             const QString& series, const QDate& d)
{
    const QDate opening = d.addDays(1);
    const QString zo = database.requireTable(u"CDENIKZO.DB"_s);
    const QString denik = database.requireTable(u"CDENIK.DB"_s);
    const QString pz = database.requireTable(u"CPZ.DB"_s);
    const QString intDokl = database.requireTable(u"CINTDOKL.DB"_s);
    const QString intItems = database.requireTable(u"CINTDOKLSD.DB"_s);
    {
        // The journal's payments up to D go to the earlier-period fields.
        MoveToEarlierPeriods(
            database,
            PaymentsSql(denik, {}, u"s.%1 = ? and s.%2 <= ?"_s.arg(Name(u"Uhrada"_s), Name(u"KdyUcPripad"_s)), u"?"_s,
                        u"s."_s + Name(u"Celkem"_s), u"s."_s + Name(u"Celkem"_s), pz),
            {settings.Mena, true, d});
        const auto removeClosedInternal = [&] {
            // Internal documents of the closed period, and later ones of the
            // opening-balance kind, are removed with their items and journal
            // lines; their payments go to the earlier-period fields.
            const QString closed = settings.DruhPS.isEmpty() ? u"(s.%1 <= ?)"_s.arg(Name(u"KdyUcPripad"_s))
                                                             : u"(s.%1 <= ? or coalesce(s.%2, '') = ?)"_s.arg(
                                                                   Name(u"KdyUcPripad"_s), Name(u"Druh"_s));
            const QVariantList closedValues =
                settings.DruhPS.isEmpty() ? QVariantList{d} : QVariantList{d, settings.DruhPS};
            const QString ofHeader = u" join %1 h on h.%2 = s.%2 and h.%3 = s.%3"_s.arg(
                Name(intDokl), Name(u"DoklRada"_s), Name(u"DoklCislo"_s));
            // A document without a currency is in the home one, as the
            // rules of the paying records read it.
            const QString mena = u"coalesce(nullif(s.%1, ''), ?)"_s.arg(Name(u"Mena"_s));
            const QVariantList menaValues = QVariantList{settings.Mena} + closedValues;
            // Items and headers may both name a paid document, so both are summed. The condition
            // is written for alias s; here s is the items table, so it is moved to the header's
            // alias h. The currency value stands before the condition's values, as in the SQL.
            MoveToEarlierPeriods(database,
                                 PaymentsSql(intItems, ofHeader, QString(closed).replace(u"s."_s, u"h."_s), mena,
                                             u"s."_s + Name(u"Castka"_s), u"s."_s + Name(u"CastkaVlastni"_s), pz),
                                 menaValues);
            MoveToEarlierPeriods(database,
                                 PaymentsSql(intDokl, {}, closed, mena, u"s."_s + Name(u"Castka"_s),
                                             u"s."_s + Name(u"CastkaVlastni"_s), pz),
                                 menaValues);
            // Within the subquery s is the header, which lets the condition be used unchanged.
            // Items and journal lines find their document through it, so the headers are deleted
            // last, without an alias and hence with s. removed from the text.
            const QString closedDocument = u"exists (select 1 from %1 s where s.%2 = %3.%2 and s.%4 = %3.%4 and %5)"_s;
            for (const QString& table : {intItems, denik})
                database.exec(u"delete from %1 where %2"_s.arg(
                                  Name(table), closedDocument.arg(Name(intDokl), Name(u"DoklRada"_s), Name(table),
                                                                  Name(u"DoklCislo"_s), closed)),
                              closedValues);
            database.exec(u"delete from %1 where %2"_s.arg(Name(intDokl), QString(closed).replace(u"s."_s, QString())),
                          closedValues);
        };
        if (!settings.IsDoubleEntry())
            removeClosedInternal();
        if (settings.IsDoubleEntry()) {
            // The chart as at D: the opening-balance kind into the opening
            // balances, every other line up to D into the turnovers.
            TJournalSettings asAt = settings;
            asAt.SledovaneOd = QDate();
            asAt.SledovaneDo = d;
            RecountJournalTotals(database, asAt, TRecountScope::AccountsOnly());
            const std::vector<TAccountBalance> chart = ChartBalances(database);
            database.exec(SqlBuilder::remove(zo));
            // Poradi of the next line. It advances by two per non-zero synthetic account in the
            // first pass and by one per chart row in the second, so the numbers rise with gaps.
            // With 311 A 500, 501 N 200 and 602 V 700, account 311 takes 1 and 2, the second pass
            // starts at 7, 501 gets 8, 602 gets 9 and the result of 500 takes 10 and 11.
            int n = 1;
            const auto line = [&](const QString& md, const QString& dal, std::int64_t celkem, const QString& text,
                                  int poradi) {
                database.queue(SqlBuilder::insert(
                    zo, {u"Poradi"_s, u"KdyUcPripad"_s, u"Text"_s, u"UcetMD"_s, u"UcetD"_s, u"Celkem"_s},
                    {poradi, d, text, md, dal, FromHundredths(celkem)}));
            };
            // Balance-sheet accounts: closed against the closing balance
            // account, opened against the opening one.
            for (const TAccountBalance& a : chart) {
                // Analytic accounts are passed over, their amounts being part of the synthetic
                // one; counting both would double them. A negative balance keeps its sides and is
                // written as a negative amount.
                if (!a.Synthetic || a.Balance == 0)
                    continue;
                if (a.Type == u"A"_s) {
                    line(accounts.KonecnyRozvazny, a.Ucet, a.Balance, u"Uzavření rozvahového účtu "_s + a.Ucet, n);
                    line(a.Ucet, accounts.PocatecniRozvazny, a.Balance, u"Otevření rozvahového účtu "_s + a.Ucet,
                         n + 1);
                } else if (a.Type == u"P"_s) {
                    line(a.Ucet, accounts.KonecnyRozvazny, a.Balance, u"Uzavření rozvahového účtu "_s + a.Ucet, n);
                    line(accounts.PocatecniRozvazny, a.Ucet, a.Balance, u"Otevření rozvahového účtu "_s + a.Ucet,
                         n + 1);
                }
                n += 2;
            }
            // Expense and revenue accounts into profit and loss.
            std::int64_t x = 0;
            for (const TAccountBalance& a : chart) {
                if (a.Synthetic && a.Balance != 0) {
                    const QString text = u"Uzavření výsledkového účtu "_s + a.Ucet;
                    if (a.Type == u"N"_s) {
                        line(accounts.ZiskuAZtrat, a.Ucet, a.Balance, text, n);
                        x -= a.Balance;
                    } else if (a.Type == u"V"_s) {
                        line(a.Ucet, accounts.ZiskuAZtrat, a.Balance, text, n);
                        x += a.Balance;
                    }
                }
                ++n;
            }
            const QString resultText = u"Převod výsledku hospodaření"_s;
            // A profit leaves profit and loss through the closing account and reappears on the HV
            // account; a loss swaps the sides and is written as a positive amount. A zero result
            // counts as a profit and still gives both lines.
            if (x >= 0) {
                line(accounts.ZiskuAZtrat, accounts.KonecnyRozvazny, x, resultText, n);
                line(accounts.PocatecniRozvazny, accounts.HV, x, resultText, n + 1);
            } else {
                line(accounts.KonecnyRozvazny, accounts.ZiskuAZtrat, -x, resultText, n);
                line(accounts.HV, accounts.PocatecniRozvazny, -x, resultText, n + 1);
            }

            // The chart is in memory by now, so the deletion cannot change the balances. It has to
            // precede the opening documents as well: they carry the same kind and would be removed
            // with the old ones. The numbers it frees can be taken again by the new documents.
            removeClosedInternal();

            // Opening internal documents dated D + 1.
            std::map<QString, QString> seriesAgenda;  // account -> agenda of the first series naming it
            QString seriesMena;
            {
                SqlBuilder q;
                q.raw(u"select "_s).identList({u"Ucet"_s, u"Agenda"_s, u"Rada"_s, u"Mena"_s}).raw(u" from "_s);
                q.ident(database.requireTable(u"LDOKLADY.DB"_s)).raw(u" order by "_s).ident(u"Rada"_s);
                db::Statement st = database.prepare(q);
                while (st.next()) {
                    // emplace keeps the first entry, so an account shared by several series
                    // belongs to the first in series order.
                    if (!st.text(0).trimmed().isEmpty())
                        seriesAgenda.emplace(st.text(0).trimmed(), st.text(1).trimmed());
                    if (st.text(2) == series)
                        seriesMena = st.text(3).trimmed();
                }
            }
            QString kindSmer;
            {
                SqlBuilder q;
                q.raw(u"select "_s).ident(u"SmerPlatby"_s).raw(u" from "_s);
                q.ident(database.requireTable(u"LDRUHY.DB"_s)).raw(u" where "_s);
                q.append(SqlBuilder::equals({u"Druh"_s}, {settings.DruhPS}));
                kindSmer = database.scalar(q).toString();
            }
            // The series' currency at its rate of the opening day, per its
            // units of the currency register (1 where it names none).
            double kurz = 1.0;
            int kurzMn = 1;
            // A home-currency series, one without a currency or a missing ledger module keeps the
            // rate 1. The query after it finds how many units the rate applies to, which stays 1
            // unless the register holds a positive number.
            if (!seriesMena.isEmpty() && seriesMena != settings.Mena && ledger::dmL)
                kurz = ledger::dmL->GetCurrencyRateForDate(seriesMena, opening);
            if (!seriesMena.isEmpty()) {
                SqlBuilder q;
                q.raw(u"select "_s).ident(u"Mnozstvi"_s).raw(u" from "_s).ident(database.requireTable(u"LMENY.DB"_s));
                q.raw(u" where "_s).append(SqlBuilder::equals({u"Mena"_s}, {seriesMena}));
                const QVariant units = database.scalar(q);
                if (!units.isNull() && units.toInt() > 0)
                    kurzMn = units.toInt();
            }
            // The numbers of the series read once; each opening document
            // takes the next free one as FindFreeOpeningNumber steps them.
            QSet<QString> used;
            {
                SqlBuilder q;
                q.raw(u"select "_s).ident(u"DoklCislo"_s).raw(u" from "_s).ident(intDokl).raw(u" where "_s);
                q.append(SqlBuilder::equals({u"DoklRada"_s}, {series}));
                db::Statement st = database.prepare(q);
                while (st.next())
                    used.insert(st.text(0));
            }
            // Queues one opening document. An empty account is stored as null and sets the posting
            // mode to N instead of A, since such a document has just one side. The field and value
            // lists are matched by position, so both have to be changed together.
            const auto document = [&](const QString& text, const QString& smer, const QString& md, const QString& dal,
                                      std::int64_t castka) {
                QString cislo = u"0000"_s;
                if (used.contains(cislo)) {
                    cislo = u"0001"_s;
                    while (used.contains(cislo))
                        cislo = IncAlphaNum(cislo);
                }
                // The number is added at once, because the set was read before these documents
                // existed and would otherwise give the same number to the next one.
                used.insert(cislo);
                database.queue(SqlBuilder::insert(
                    intDokl,
                    {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyUcPripad"_s, u"KdyVystaveno"_s, u"Druh"_s,
                     u"Text"_s, u"SmerPlatby"_s, u"UcetMD"_s, u"UcetD"_s, u"ZpusobUctovani"_s, u"ZpracovatDPH"_s,
                     u"ZalohaUct"_s, u"Mena"_s, u"Kurz"_s, u"KurzMn"_s, u"Castka"_s, u"CastkaVlastni"_s, u"Uctovano"_s},
                    {series, cislo, series + cislo, opening, opening, settings.DruhPS, text, smer,
                     md.isEmpty() ? QVariant() : QVariant(md), dal.isEmpty() ? QVariant() : QVariant(dal),
                     md.isEmpty() || dal.isEmpty() ? u"N"_s : u"A"_s, false, false, seriesMena, kurz, kurzMn,
                     FromHundredths(castka), FromHundredths(castka), u"N"_s}));
            };
            for (const TAccountBalance& a : chart) {
                if (a.Balance == 0)
                    continue;
                const auto agenda = seriesAgenda.find(a.Ucet);
                if (agenda != seriesAgenda.end() && (agenda->second == u"P"_s || agenda->second == u"B"_s))
                    continue;  // carried by the cash and bank opening documents
                // Tests the stored type, so N and V accounts, closed into the result, get no
                // opening document, while an R account does, on the side its balance has at D.
                if (a.TypUctu != u"A"_s && a.TypUctu != u"P"_s && a.TypUctu != u"R"_s && a.TypUctu != u"O"_s)
                    continue;
                if (a.Synthetic && a.PocetAU != 0)
                    continue;  // its analytic accounts get the documents
                const QString text = u"Počáteční zůstatek účtu "_s + a.Ucet;
                // A and P accounts are opened against the opening balance account. What remains is
                // type O, which gets no counterpart: the sign of its balance picks the single
                // side, so -80 becomes 80 on the D side.
                if (a.Type == u"A"_s)
                    document(text, kindSmer, a.Ucet, accounts.PocatecniRozvazny, a.Balance);
                else if (a.Type == u"P"_s)
                    document(text, kindSmer, accounts.PocatecniRozvazny, a.Ucet, a.Balance);
                else if (a.Balance > 0)
                    document(text, kindSmer, a.Ucet, {}, a.Balance);
                else
                    document(text, kindSmer, {}, a.Ucet, -a.Balance);
            }
            // Brings the result of the closed period into the new one, on HV; without it the
            // opening documents would lack the amount by which assets and liabilities differ.
            if (x >= 0)
                document(resultText, {}, accounts.PocatecniRozvazny, accounts.HV, x);
            else
                document(resultText, {}, accounts.HV, accounts.PocatecniRozvazny, -x);
        }
    }
}

}  // namespace pelorn::documents

// --- the routines of the documents -------------------------------------------------------------------

namespace pelorn::documents {

namespace {

// The series rows of an agenda with their currency, in series order.
std::vector<std::pair<QString, QString>> SeriesOfAgenda(db::Database& database, const QString& agenda)
{
    std::vector<std::pair<QString, QString>> rows;
    SqlBuilder q;
    q.raw(u"select "_s).identList({u"Rada"_s, u"Mena"_s}).raw(u" from "_s);
    q.ident(database.requireTable(u"LDOKLADY.DB"_s))
        .raw(u" where "_s)
        .append(SqlBuilder::equals({u"Agenda"_s}, {agenda}));
    q.raw(u" order by "_s).ident(u"Rada"_s);
    db::Statement st = database.prepare(q);
    while (st.next())
        rows.emplace_back(st.text(0), st.text(1));
    return rows;
}

// What the opening documents take from the opening-balance kind.
struct TOpeningKind {
    QString Nazev, SmerPlatby, UcetD, Sloupec;
};

// A missing kind is not an error: all four texts stay empty, and in double-entry books
// OpeningPosting then sets the mode N for want of an account.
TOpeningKind OpeningKind(db::Database& database, const QString& druhPS)
{
    TOpeningKind kind;
    SqlBuilder q;
    q.raw(u"select "_s).identList({u"Nazev"_s, u"SmerPlatby"_s, u"UcetD"_s, u"Sloupec"_s}).raw(u" from "_s);
    q.ident(database.requireTable(u"LDRUHY.DB"_s)).raw(u" where "_s).append(SqlBuilder::equals({u"Druh"_s}, {druhPS}));
    db::Statement st = database.prepare(q);
    if (st.next())
        kind = {st.text(0), st.text(1), st.text(2), st.text(3)};
    return kind;
}

// The balance a removed document or item carries over, per series: receipts
// add their amount to Prijem and their own amount to Vydej, expenses take
// them off (in hundredths).
struct TCarried {
    std::int64_t Prijem = 0, Vydej = 0;
};

// sql has to return series, amount and own amount in hundredths, one row per series, because a
// repeated series would replace the earlier one and not add to it.
std::map<QString, TCarried> CarriedBySeries(db::Database& database, const QString& sql, const QVariantList& values)
{
    std::map<QString, TCarried> carried;
    db::Statement st = database.prepare(sql);
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values[i]);
    while (st.next())
        carried[st.text(0)] = {st.int64(1), st.int64(2)};
    return carried;
}

// P counts as a receipt, V as an expense and any other direction as 0, so receipts of 500 and
// expenses of 120 carry 380. Both sums share the sign, which keeps the amount in the series'
// currency and the home one in step.
QString CarriedSql(const QString& table, const QString& seriesField, const QString& joins, const QString& condition)
{
    const QString sign = u"(case s.%1 when 'P' then 1 when 'V' then -1 else 0 end)"_s.arg(Name(u"SmerPlatby"_s));
    return u"select %1, sum(%2 * %3), sum(%2 * %4) from %5 s%6 where %7 group by %1"_s.arg(
        seriesField, sign, HundredthsSql(u"s."_s + Name(u"Castka"_s)),
        HundredthsSql(u"s."_s + Name(u"CastkaVlastni"_s)), Name(table), joins, condition);
}

// The series rows' PS, Prijem and Vydej zeroed, then the carried balances
// written into Prijem and Vydej.
void WriteCarried(db::Database& database, const std::map<QString, TCarried>& carried)
{
    const QString series = database.requireTable(u"LDOKLADY.DB"_s);
    // This update has no condition, so it clears the three fields in every series row, not just in
    // those of the agenda being closed. The opening documents take their amounts from the map, not
    // from these fields.
    database.exec(SqlBuilder::update(series, {u"PS"_s, u"Prijem"_s, u"Vydej"_s}, {0.0, 0.0, 0.0}));
    for (const auto& [rada, c] : carried)
        database.exec(SqlBuilder::update(series, {u"Prijem"_s, u"Vydej"_s},
                                         {FromHundredths(c.Prijem), FromHundredths(c.Vydej)},
                                         SqlBuilder::equals({u"Rada"_s}, {rada})));
}

// The accounts or column and the posting mode of an opening cash document
// or bank item.
void OpeningPosting(const TJournalSettings& settings, const TOpeningKind& kind, const QString& seriesUcet,
                    QStringList& fields, QVariantList& values)
{
    // Appends to both lists in step, as they are matched by position. The series account goes to
    // the MD side; if it or the kind's D account is blank, the mode is N instead of A.
    if (settings.IsDoubleEntry()) {
        fields << u"UcetMD"_s << u"UcetD"_s << u"ZpusobUctovani"_s;
        values << seriesUcet << kind.UcetD
               << (seriesUcet.trimmed().isEmpty() || kind.UcetD.trimmed().isEmpty() ? u"N"_s : u"A"_s);
    } else {
        fields << u"Sloupec"_s << u"ZpusobUctovani"_s;
        values << kind.Sloupec << u"A"_s;
    }
}

QString SeriesAccount(db::Database& database, const QString& rada)
{
    SqlBuilder q;
    q.raw(u"select "_s).ident(u"Ucet"_s).raw(u" from "_s).ident(database.requireTable(u"LDOKLADY.DB"_s));
    q.raw(u" where "_s).append(SqlBuilder::equals({u"Rada"_s}, {rada}));
    return database.scalar(q).toString();
}

// The condition that a row belongs to the closed period: its date up to D,
// or its kind the opening-balance kind (when the company has one).
std::pair<QString, QVariantList> ClosedCondition(const QString& date, const QString& druh, const QDate& d,
                                                 const QString& druhPS)
{
    // date and druh are finished SQL expressions with the caller's alias, and the values follow
    // the question marks in order. coalesce lets a row without a kind compare as an empty text, so
    // its date alone decides.
    if (druhPS.isEmpty())
        return {u"(%1 <= ?)"_s.arg(date), {d}};
    return {u"(%1 <= ? or coalesce(%2, '') = ?)"_s.arg(date, druh), {d, druhPS}};
}

}  // namespace

// An empty refusal means go on: nothing is dated up to D, or no user is set. The user's right is
// asked for only when there is something to delete. RunYearEnd calls this before its transaction
// to get a plain message; YearEndClosingOperations calls it again and raises.
dataset::TRefusal TdmC::YearEndClosingOperationsRefusal(db::Database& database, const QDate& d)
{
    const bool any = database
                         .scalar(u"select count(*) from %1 where %2 <= ?"_s.arg(
                                     Name(database.requireTable(u"CUZAVOP.DB"_s)), Name(u"KdyUcPripad"_s)),
                                 {d})
                         .toInt() > 0;
    if (!any || !data::CurrentUser)
        return {};
    return data::CurrentUser->DeleteRefusal(data::EntityUzaverkoveOperace);
}

void TdmC::YearEndClosingOperations(db::Database& database, const QDate& d)
{
    // The closing operations go as their own deletion would take them: by
    // the user's right to delete them, the journal stamped as changed.
    YearEndClosingOperationsRefusal(database, d).RaiseIfRefused();
    if (database.exec(
            u"delete from %1 where %2 <= ?"_s.arg(Name(database.requireTable(u"CUZAVOP.DB"_s)), Name(u"KdyUcPripad"_s)),
            {d}) > 0)
        StampJournalChanged();
}

// Rebuilds CPSSALDO from the items still open at D. False means the preparation was stopped; this
// method has then not touched the table, since it empties it only after the items are in memory.
bool TdmC::YearEndSubledgerBalances(db::Database& database, const QDate& d)
{
    std::vector<reports::TSubledgerItem> open;
    if (!reports::PrepareOpenSubledgerItems(database, {}, d, false, open))
        return false;
    const QString saldo = database.requireTable(u"CPSSALDO.DB"_s);
    database.exec(SqlBuilder::remove(saldo));
    int klic = 0;
    for (const reports::TSubledgerItem& item : open) {
        // Items without a date stay in; only those surely later than D are skipped. klic rises
        // after this test, so the stored keys run from 1 without gaps.
        if (item.KdyUcPripad.isValid() && item.KdyUcPripad > d)
            continue;
        // The open amount is stored without a sign and Strana tells its side: 1000 against 1200
        // gives D with 200. Equal sides give M with 0.
        const std::int64_t md = Hundredths(item.CelkemMD), dal = Hundredths(item.CelkemD);
        QStringList fields{u"Klic"_s, u"Strana"_s, u"Castka"_s};
        QVariantList values{++klic, dal > md ? u"D"_s : u"M"_s, FromHundredths(dal > md ? dal - md : md - dal)};
        // The item's fields that hold something.
        for (const auto& [field, value] :
             std::initializer_list<std::pair<QString, QString>>{{u"DoklRada"_s, item.DoklRada},
                                                                {u"DoklCislo"_s, item.DoklCislo},
                                                                {u"Doklad"_s, item.Doklad},
                                                                {u"ParZnak"_s, item.ParZnak},
                                                                {u"Text"_s, item.Text},
                                                                {u"Ucet"_s, item.Ucet},
                                                                {u"Firma"_s, item.Firma}})
            if (!value.isEmpty()) {
                fields << field;
                values << value;
            }
        if (item.KdyUcPripad.isValid()) {
            fields << u"KdyUcPripad"_s;
            values << item.KdyUcPripad;
        }
        database.queue(SqlBuilder::insert(saldo, fields, values));
    }
    return true;
}

// Reads the carried balances and the payments while the closed documents still exist, then deletes
// items, journal lines and headers, and last adds one opening document per series of agenda P,
// with zero amounts where nothing was carried. A document closed by its kind goes even when it is
// dated after D.
void TdmC::YearEndCash(db::Database& database, const QDate& d, const TJournalSettings& settings)
{
    const QString header = database.requireTable(u"CPOKL.DB"_s);
    const QString items = database.requireTable(u"CPOKLSD.DB"_s);
    const QString pz = database.requireTable(u"CPZ.DB"_s);
    const QString series = database.requireTable(u"LDOKLADY.DB"_s);
    // Written for the header under alias h. Queries over the header alone change h. to s., and the
    // final delete, which has no alias, strips it, so h. must not appear in this text in any other
    // role.
    const auto [closed, closedValues] =
        ClosedCondition(u"h."_s + Name(u"KdyUcPripad"_s), u"h."_s + Name(u"Druh"_s), d, settings.DruhPS);
    const QString seriesJoin =
        u" left join %1 r on r.%2 = s.%3"_s.arg(Name(series), Name(u"Rada"_s), Name(u"DoklRada"_s));
    // A series without a currency keeps the home one.
    const QString seriesMena = u"coalesce(nullif(r.%1, ''), ?)"_s.arg(Name(u"Mena"_s));
    const QVariantList menaValues = QVariantList{settings.Mena} + closedValues;
    const std::map<QString, TCarried> carried = CarriedBySeries(
        database, CarriedSql(header, u"s."_s + Name(u"DoklRada"_s), {}, QString(closed).replace(u"h."_s, u"s."_s)),
        closedValues);
    WriteCarried(database, carried);
    // The items' payments, then the headers', go to the earlier-period fields.
    const QString ofHeader =
        u" join %1 h on h.%2 = s.%2 and h.%3 = s.%3"_s.arg(Name(header), Name(u"DoklRada"_s), Name(u"DoklCislo"_s));
    // Both calls take the currency value first and the condition's values after it. The left join
    // on the series keeps rows whose series is missing; they count in the home currency.
    MoveToEarlierPeriods(database,
                         PaymentsSql(items, ofHeader + seriesJoin, closed, seriesMena, u"s."_s + Name(u"Castka"_s),
                                     u"s."_s + Name(u"CastkaVlastni"_s), pz),
                         menaValues);
    MoveToEarlierPeriods(database,
                         PaymentsSql(header, seriesJoin, QString(closed).replace(u"h."_s, u"s."_s), seriesMena,
                                     u"s."_s + Name(u"Castka"_s), u"s."_s + Name(u"CastkaVlastni"_s), pz),
                         menaValues);
    // The items and the header's journal lines (key 0) go with the
    // document; the lines of its items go in the re-posting of the
    // maintenance that follows, their items being gone.
    const QString ofClosed = u"exists (select 1 from %1 h where h.%2 = %3.%2 and h.%4 = %3.%4 and %5)"_s;
    // This delete and the next find the closed documents in the header table, so they have to run
    // before the header rows go.
    database.exec(
        u"delete from %1 where %2"_s.arg(
            Name(items), ofClosed.arg(Name(header), Name(u"DoklRada"_s), Name(items), Name(u"DoklCislo"_s), closed)),
        closedValues);
    const QString denik = database.requireTable(u"CDENIK.DB"_s);
    database.exec(u"delete from %1 where %2 = 0 and %3"_s.arg(
                      Name(denik), Name(u"Klic"_s),
                      ofClosed.arg(Name(header), Name(u"DoklRada"_s), Name(denik), Name(u"DoklCislo"_s), closed)),
                  closedValues);
    database.exec(u"delete from %1 where %2"_s.arg(Name(header), QString(closed).replace(u"h."_s, QString())),
                  closedValues);
    // One opening document per cash series, dated D + 1.
    const QDate opening = d.addDays(1);
    const TOpeningKind kind = OpeningKind(database, settings.DruhPS);
    for (const auto& [rada, mena] : SeriesOfAgenda(database, u"P"_s)) {
        const auto c = carried.find(rada);
        const TCarried amounts = c == carried.end() ? TCarried{} : c->second;
        const QString cislo = FindFreeOpeningNumber(database, u"CPOKL.DB"_s, rada);
        // Kurz and KurzMn are 1, and both amounts are carried as summed, not converted: Castka
        // comes from Prijem, in the series' currency, CastkaVlastni from Vydej, in the home one.
        // The two lists pair by position, and OpeningPosting adds to their ends.
        QStringList fields{u"DoklRada"_s,     u"DoklCislo"_s,     u"Doklad"_s,    u"KdyUcPripad"_s,
                           u"KdyVystaveno"_s, u"Druh"_s,          u"Text"_s,      u"SmerPlatby"_s,
                           u"SlozenyDokl"_s,  u"ZpracovatDPH"_s,  u"Kurz"_s,      u"KurzMn"_s,
                           u"Castka"_s,       u"CastkaVlastni"_s, u"ZalohaUct"_s, u"Uctovano"_s};
        QVariantList values{rada,
                            cislo,
                            rada + cislo,
                            opening,
                            opening,
                            settings.DruhPS,
                            kind.Nazev,
                            kind.SmerPlatby,
                            false,
                            false,
                            1.0,
                            1.0,
                            FromHundredths(amounts.Prijem),
                            FromHundredths(amounts.Vydej),
                            false,
                            u"N"_s};
        OpeningPosting(settings, kind, SeriesAccount(database, rada), fields, values);
        database.exec(SqlBuilder::insert(header, fields, values));
    }
}

// Works on items where the cash routine works on documents: the statement gives the date, the item
// the kind and the amounts. Statements dated after D stay, yet an item of the opening-balance kind
// is carried over and removed even from them.
void TdmC::YearEndBank(db::Database& database, const QDate& d, const TJournalSettings& settings)
{
    const QString header = database.requireTable(u"CBANKA.DB"_s);
    const QString items = database.requireTable(u"CBANKAP.DB"_s);
    const QString pz = database.requireTable(u"CPZ.DB"_s);
    const QString series = database.requireTable(u"LDOKLADY.DB"_s);
    const QString denik = database.requireTable(u"CDENIK.DB"_s);
    // Items of a missing statement go without carrying anything.
    const QString ofHeader = u"exists (select 1 from %1 h where h.%2 = %3.%2 and h.%4 = %3.%4)"_s.arg(
        Name(header), Name(u"DoklRada"_s), Name(items), Name(u"DoklCislo"_s));
    database.exec(u"delete from %1 where not %2"_s.arg(Name(items), ofHeader));
    // An item of a statement up to D, or of the opening-balance kind, is
    // carried over.
    const auto [closed, closedValues] =
        ClosedCondition(u"h."_s + Name(u"KdyVystaveno"_s), u"s."_s + Name(u"Druh"_s), d, settings.DruhPS);
    // closed mixes the statement's date (h) with the item's kind (s), so each query that uses it
    // needs this join and both aliases.
    const QString headerJoin =
        u" join %1 h on h.%2 = s.%2 and h.%3 = s.%3"_s.arg(Name(header), Name(u"DoklRada"_s), Name(u"DoklCislo"_s));
    const std::map<QString, TCarried> carried =
        CarriedBySeries(database, CarriedSql(items, u"s."_s + Name(u"DoklRada"_s), headerJoin, closed), closedValues);
    WriteCarried(database, carried);
    // The payments: in the paid document's currency the item's amount when
    // the series' currency is it, else the foreign amount when the item's
    // foreign currency is it.
    {
        const QString sign =
            u"(case when coalesce(s.%1, '') = coalesce(p.%1, '') then 1 else -1 end)"_s.arg(Name(u"SmerPlatby"_s));
        // An item may state a second currency, so PaymentsSql does not fit. An item of 2500 in the
        // home currency with 100 in the paid document's currency moves 100 and 2500; if neither
        // currency matches, only the home amount moves. The first arg call fills %1 to %9 and the
        // second %10 to %15, so the texts put in first must hold no percent sign followed by a
        // digit.
        const QString sql =
            u"select p.%1, p.%2, sum(%3 * case when coalesce(p.%4, '') = coalesce(nullif(r.%4, ''), ?) then %5 "
            "when coalesce(s.%6, '') <> '' and s.%6 = p.%4 then %7 else 0 end), sum(%3 * %8) "
            "from %9 s join %10 p on p.%1 = s.%1 and p.%2 = s.%2%11 left join %12 r on r.%13 = s.%14 "
            "where %15 group by p.%1, p.%2"_s
                .arg(Name(u"DoklSRada"_s), Name(u"DoklSCislo"_s), sign, Name(u"Mena"_s),
                     HundredthsSql(u"s."_s + Name(u"Castka"_s)), Name(u"MenaCizi"_s),
                     HundredthsSql(u"s."_s + Name(u"CastkaCizi"_s)), HundredthsSql(u"s."_s + Name(u"CastkaVlastni"_s)),
                     Name(items))
                .arg(Name(pz), headerJoin, Name(series), Name(u"Rada"_s), Name(u"DoklRada"_s), closed);
        MoveToEarlierPeriods(database, sql, QVariantList{settings.Mena} + closedValues);
    }
    // The carried items lose their journal lines and go.
    const QString carriedItem =
        u"exists (select 1 from %1 s%2 where s.%3 = %4.%3 and s.%5 = %4.%5 and s.%6 = %4.%6 and %7)"_s;
    // The subquery looks for the items, so the journal lines have to go before the items do. Klic
    // limits the match to the lines of one item.
    database.exec(u"delete from %1 where %2"_s.arg(
                      Name(denik), carriedItem.arg(Name(items), headerJoin, Name(u"DoklRada"_s), Name(denik),
                                                   Name(u"DoklCislo"_s), Name(u"Klic"_s), closed)),
                  closedValues);
    database.exec(u"delete from %1 where %2"_s.arg(
                      Name(items), carriedItem.arg(Name(items), headerJoin, Name(u"DoklRada"_s), Name(items),
                                                   Name(u"DoklCislo"_s), Name(u"Klic"_s), closed)),
                  closedValues);
    // The kind plays no part here: a statement after D stays even if it lost an item. Statements
    // up to D have no items left at this point.
    database.exec(u"delete from %1 where %2 <= ?"_s.arg(Name(header), Name(u"KdyVystaveno"_s)), {d});
    // One opening statement with one item per bank series, dated D + 1.
    const QDate opening = d.addDays(1);
    const TOpeningKind kind = OpeningKind(database, settings.DruhPS);
    for (const auto& [rada, mena] : SeriesOfAgenda(database, u"B"_s)) {
        const auto c = carried.find(rada);
        const TCarried amounts = c == carried.end() ? TCarried{} : c->second;
        const QString cislo = FindFreeOpeningNumber(database, u"CBANKA.DB"_s, rada);
        database.exec(SqlBuilder::insert(
            header, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyVystaveno"_s, u"Kurz"_s, u"KurzMn"_s},
            {rada, cislo, rada + cislo, opening, 1.0, 1.0}));
        QStringList fields{u"DoklRada"_s, u"DoklCislo"_s,     u"Klic"_s,         u"Druh"_s,
                           u"Text"_s,     u"SmerPlatby"_s,    u"ZpracovatDPH"_s, u"KdyUcPripad"_s,
                           u"Castka"_s,   u"CastkaVlastni"_s, u"ZalohaUct"_s,    u"Uctovano"_s};
        QVariantList values{rada,
                            cislo,
                            0,
                            settings.DruhPS,
                            kind.Nazev,
                            kind.SmerPlatby,
                            false,
                            opening,
                            FromHundredths(amounts.Prijem),
                            FromHundredths(amounts.Vydej),
                            false,
                            u"N"_s};
        OpeningPosting(settings, kind, SeriesAccount(database, rada), fields, values);
        database.exec(SqlBuilder::insert(items, fields, values));
    }
}

// An item stays only if its order exists and is dated after D, so items without an order go too.
// They are deleted first, since they are judged by the order's date. Nothing is carried over from
// orders.
void TdmC::YearEndPaymentOrders(db::Database& database, const QDate& d)
{
    const QString header = database.requireTable(u"CPREPR.DB"_s);
    const QString items = database.requireTable(u"CPREPRP.DB"_s);
    database.exec(
        u"delete from %1 where not exists (select 1 from %2 h where h.%3 = %1.%3 and h.%4 = %1.%4 and "
        "h.%5 > ?)"_s.arg(Name(items), Name(header), Name(u"DoklRada"_s), Name(u"DoklCislo"_s), Name(u"Datum"_s)),
        {d});
    database.exec(u"delete from %1 where %2 <= ?"_s.arg(Name(header), Name(u"Datum"_s)), {d});
}

// Removes settled receivables and payables of the closed period with their invoices, and marks the
// remaining ones posted in that period. A row goes if it and its last payment are dated up to D,
// it is not waiting to be posted, and nothing is open on it. A row without a date is not removed.
// All rows are read before the loop, because the loop deletes from the same table.
void TdmC::YearEndPZ(db::Database& database, const QDate& d, const TJournalSettings& settings)
{
    const QString pz = database.requireTable(u"CPZ.DB"_s);
    const QString denik = database.requireTable(u"CDENIK.DB"_s);
    struct TRow {
        QString Rada, Cislo, Agenda, TypDokladu, ZpusobUctovani, Uctovano;
        QDate KdyUcPripad, DatumPoslUhrady;
        double Open = 0.0, OpenVlastni = 0.0;
        bool UhrazenoVse = false, Stornovano = false;
    };
    std::vector<TRow> rows;
    {
        // One null in the chain of subtractions would make the whole amount null, so a null field
        // counts as 0. Uhrazeno and UhrazenoDrive are both taken off, which makes the open amount
        // independent of the moves made before: 1000 - 0 - 700 - 300 leaves 0.
        const auto h = [](const QString& field) { return u"coalesce(%1, 0)"_s.arg(Name(field)); };
        db::Statement st = database.prepare(
            u"select %1, %2, %3, %4, %5, %6, %7, %8, %9 - %10 - %11 - %12, %13 - %14 - %15 - %16, %17, %18 from %19"_s
                .arg(Name(u"DoklSRada"_s), Name(u"DoklSCislo"_s), Name(u"Agenda"_s), Name(u"TypDokladu"_s),
                     Name(u"ZpusobUctovani"_s), Name(u"Uctovano"_s), Name(u"KdyUcPripad"_s), Name(u"DatumPoslUhrady"_s),
                     h(u"Celkem"_s))
                .arg(h(u"Uhrazeno"_s), h(u"UhrazenoDrive"_s), h(u"Zalohy"_s), h(u"CelkemVlastni"_s),
                     h(u"UhrazVlastni"_s), h(u"UhrazenoDriveVlastni"_s), h(u"ZalohyVlastni"_s), Name(u"UhrazenoVse"_s),
                     Name(u"Stornovano"_s))
                .arg(Name(pz)));
        while (st.next())
            rows.push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.text(5), st.date(6),
                            st.date(7), st.real(8), st.real(9), st.boolean(10), st.boolean(11)});
    }
    // The date of the first journal line (by key and line) of every
    // receivable and payable, read at once; the walk below removes only the
    // lines of the row it stands on.
    std::map<std::pair<QString, QString>, QDate> firstLines;
    if (settings.IsDoubleEntry()) {
        db::Statement st = database.prepare(
            u"select d.%1, d.%2, d.%3 from %4 d where exists (select 1 from %5 p where p.%6 = d.%1 and p.%7 = d.%2) "
            "order by d.%1, d.%2, d.%8, d.%9"_s.arg(Name(u"DoklRada"_s), Name(u"DoklCislo"_s), Name(u"KdyUcPripad"_s),
                                                    Name(denik), Name(pz), Name(u"DoklSRada"_s), Name(u"DoklSCislo"_s),
                                                    Name(u"Klic"_s), Name(u"Poradi"_s)));
        // Rows come ordered by key and line within a document, and emplace ignores all but the
        // first of them. A null date is kept as an invalid one, which later leaves the document as
        // it is.
        while (st.next())
            firstLines.emplace(std::make_pair(st.text(0), st.text(1)), st.isNull(2) ? QDate() : st.date(2));
    }
    // The invoice tables are looked up with findTable, not requireTable, and an empty name is
    // allowed for. Other agendas get two empty names, and invoiceExists answers false for an empty
    // name.
    const auto invoiceTables = [&](const QString& agenda) -> std::pair<QString, QString> {
        if (agenda == u"VF"_s)
            return {database.findTable(u"SVFH.DB"_s), database.findTable(u"SVFP.DB"_s)};
        if (agenda == u"PF"_s)
            return {database.findTable(u"SPFH.DB"_s), database.findTable(u"SPFP.DB"_s)};
        return {};
    };
    const auto key = [](const TRow& r) {
        return SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {r.Rada, r.Cislo});
    };
    const auto invoiceExists = [&](const QString& table, const TRow& r) {
        return !table.isEmpty() &&
               database.scalar(
                           SqlBuilder().raw(u"select count(*) from "_s).ident(table).raw(u" where "_s).append(key(r)))
                       .toInt() > 0;
    };
    for (const TRow& r : rows) {
        // A payment dated after D keeps the row, even a settled one, because that payment belongs
        // to the new period.
        const bool candidate =
            r.KdyUcPripad.isValid() && r.KdyUcPripad <= d && (!r.DatumPoslUhrady.isValid() || r.DatumPoslUhrady <= d);
        // A document that still waits for posting is kept even when settled, as its entry is yet
        // to be made. Mode N and types beginning with P or Z do not count as waiting.
        const bool shouldBePosted = settings.IsDoubleEntry() && r.Uctovano == u"N"_s && r.ZpusobUctovani != u"N"_s &&
                                    !r.TypDokladu.startsWith(u'P') && !r.TypDokladu.startsWith(u'Z');
        // Below one hundredth on both currencies: 100.004 paid 100 is settled.
        const bool settled = (std::abs(RoundEx(-3, r.Open)) < 0.01 && std::abs(RoundEx(-3, r.OpenVlastni)) < 0.01) ||
                             r.UhrazenoVse || r.Stornovano;
        const auto [invoiceHeader, invoiceItems] = invoiceTables(r.Agenda);
        if (candidate && !shouldBePosted && settled) {
            if (invoiceExists(invoiceHeader, r)) {
                // The invoice with its lines and items; a failure stops the
                // closing before the header goes.
                invoicing::UnpostInvoiceFromJournal(r.Rada, r.Cislo, true);
                if (!invoiceItems.isEmpty())
                    database.exec(SqlBuilder::remove(invoiceItems, key(r)));
                database.exec(SqlBuilder::remove(invoiceHeader, key(r)));
            }
            database.exec(SqlBuilder::remove(pz, key(r)));
            continue;
        }
        if (!settings.IsDoubleEntry() || r.Uctovano == u"N"_s)
            continue;
        // Posted in the closed period: its first journal line is dated up to D.
        const auto first = firstLines.find({r.Rada, r.Cislo});
        // Without a journal line, without a date on it or with a first line after D there is no
        // posting in the closed period to take back, so the row is left unchanged.
        if (first == firstLines.end() || !first->second.isValid() || first->second > d)
            continue;
        // The balance of a document posted in the closed period is carried by the opening
        // documents, so the invoice's old lines are taken out of the journal. Uctovano M with mode
        // N keeps it from counting as waiting for posting: at a later closing the row fails the N
        // test above and may be removed once settled.
        if (invoiceExists(invoiceHeader, r)) {
            invoicing::UnpostInvoiceFromJournal(r.Rada, r.Cislo, true);
            database.queue(
                SqlBuilder::update(invoiceHeader, {u"Uctovano"_s, u"ZpusobUctovani"_s}, {u"M"_s, u"N"_s}, key(r)));
        }
        database.queue(SqlBuilder::update(pz, {u"Uctovano"_s, u"ZpusobUctovani"_s}, {u"M"_s, u"N"_s}, key(r)));
    }
}

}  // namespace pelorn::documents
