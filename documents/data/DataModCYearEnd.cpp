// The year-end closing of the accounts: the chart as at the closing date,
// the closing journal, the opening internal documents, the payments of the
// closed period moved to the earlier-period fields and the internal
// documents of the closed period removed, all in one unit of work.
#include "documents/data/DataModC.h"

#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "documents/data/QCMaintRecount.h"
#include "foundation/FRounding.h"
#include "foundation/FStrUtils.h"
#include "ledger/data/DataModL.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <map>
#include <memory>
#include <vector>

namespace pelorn::documents {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

QString Name(const QString& name) { return db::quoteIdentifier(name); }

// The program's company row of the open company, as stored.
std::unique_ptr<data::TBoFirma> StoredFirma()
{
    const data::TFirmaIdentity* current = data::CurrentFirma();
    if (!current)
        return nullptr;
    auto firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
    firma->SetID(current->FirmaId());
    firma->Load();
    if (!firma->Exists())
        return nullptr;
    return firma;
}

// The company accounts the closing writes with, and how a refusal names
// them.
struct TClosingAccounts {
    QString KonecnyRozvazny, PocatecniRozvazny, ZiskuAZtrat, HV;
};

// One row of the chart as at D with its balance (Part of the closing).
struct TAccountBalance {
    QString Ucet, TypUctu;
    bool Synthetic = false;   // no analytic part
    int PocetAU = 0;
    QString Type;             // effective type: "R" resolved to "A" or "P" by its side
    std::int64_t Balance = 0; // in hundredths, positive on the account's natural side
};

std::vector<TAccountBalance> ChartBalances(db::Database& database)
{
    std::vector<TAccountBalance> rows;
    SqlBuilder q;
    q.raw(u"select "_s).identList({u"Ucet"_s, u"TypUctu"_s, u"PocetAU"_s, u"PSMD"_s, u"PSD"_s, u"ObratMD"_s,
                                   u"ObratD"_s});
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
        database.exec(q);
    }
}

// The grouped payments of a paying table (alias s) whose rows Condition
// picks: the amount in the paid document's currency when it equals
// Currency (a SQL expression), and the home-currency amount.
QString PaymentsSql(const QString& payingTable, const QString& joins, const QString& condition,
                    const QString& currency, const QString& amount, const QString& ownAmount, const QString& pz)
{
    const QString sign = u"(case when coalesce(s.%1, '') = coalesce(p.%1, '') then 1 else -1 end)"_s.arg(
        Name(u"SmerPlatby"_s));
    return u"select p.%1, p.%2, sum(case when coalesce(p.%3, '') = %4 then %5 * %6 else 0 end), sum(%5 * %7) "
           "from %8 s join %9 p on p.%1 = s.%1 and p.%2 = s.%2%10 where %11 group by p.%1, p.%2"_s.arg(
               Name(u"DoklSRada"_s), Name(u"DoklSCislo"_s), Name(u"Mena"_s), currency, sign, HundredthsSql(amount),
               HundredthsSql(ownAmount), Name(payingTable), Name(pz), joins, condition);
}

}  // namespace

QString TdmC::FindFreeOpeningNumber(db::Database& database, const QString& table, const QString& series)
{
    const bool internal = table.compare(u"CINTDOKL.DB"_s, Qt::CaseInsensitive) == 0;
    if (!internal && table.compare(u"CPOKL.DB"_s, Qt::CaseInsensitive) != 0
        && table.compare(u"CBANKA.DB"_s, Qt::CaseInsensitive) != 0)
        return {};
    const QString stored = database.requireTable(table);
    const auto used = [&](const QString& cislo) {
        return database
                   .scalar(SqlBuilder()
                               .raw(u"select count(*) from "_s)
                               .ident(stored)
                               .raw(u" where "_s)
                               .append(SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s}, {series, cislo})))
                   .toInt()
               > 0;
    };
    QString cislo = u"0000"_s;
    if (!used(cislo))
        return cislo;
    cislo = internal ? u"0001"_s : u"0000a"_s;
    while (used(cislo))
        cislo = IncAlphaNum(cislo);
    return cislo;
}

TdmC::TMaintResult TdmC::YearEndAccounts(const QString& series, const QDate& d, QString& errorText)
{
    const TJournalSettings settings = JournalSettings();
    TClosingAccounts accounts;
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
    TMaintResult result = RunMaintenanceService(errorText, [&] {
        db::Database& database = SharedDb();
        const QString zo = database.requireTable(u"CDENIKZO.DB"_s);
        const QString denik = database.requireTable(u"CDENIK.DB"_s);
        const QString pz = database.requireTable(u"CPZ.DB"_s);
        const QString intDokl = database.requireTable(u"CINTDOKL.DB"_s);
        const QString intItems = database.requireTable(u"CINTDOKLSD.DB"_s);
        // A closing of D leaves its closing journal dated D (double entry)
        // and the book-opening date D + 1: a second closing of the same
        // data would move the payments again and add opening documents.
        const std::unique_ptr<data::TBoFirma> firma = StoredFirma();
        const bool journalDone =
            database.scalar(u"select count(*) from %1 where %2 = ?"_s.arg(Name(zo), Name(u"KdyUcPripad"_s)), {d}).toInt() > 0;
        if (journalDone || (firma && firma->DatumOtevUcetKnih() == opening)) {
            errorText = u"Uzávěrka k %1 již byla provedena."_s.arg(d.toString(u"d.M.yyyy"_s));
            return false;
        }
        auto tx = database.begin();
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
            const QString closed =
                settings.DruhPS.isEmpty()
                    ? u"(s.%1 <= ?)"_s.arg(Name(u"KdyUcPripad"_s))
                    : u"(s.%1 <= ? or coalesce(s.%2, '') = ?)"_s.arg(Name(u"KdyUcPripad"_s), Name(u"Druh"_s));
            const QVariantList closedValues =
                settings.DruhPS.isEmpty() ? QVariantList{d} : QVariantList{d, settings.DruhPS};
            const QString ofHeader =
                u" join %1 h on h.%2 = s.%2 and h.%3 = s.%3"_s.arg(Name(intDokl), Name(u"DoklRada"_s), Name(u"DoklCislo"_s));
            MoveToEarlierPeriods(database,
                                 PaymentsSql(intItems, ofHeader, QString(closed).replace(u"s."_s, u"h."_s),
                                             u"coalesce(s."_s + Name(u"Mena"_s) + u", '')"_s, u"s."_s + Name(u"Castka"_s),
                                             u"s."_s + Name(u"CastkaVlastni"_s), pz),
                                 closedValues);
            MoveToEarlierPeriods(database,
                                 PaymentsSql(intDokl, {}, closed, u"coalesce(s."_s + Name(u"Mena"_s) + u", '')"_s,
                                             u"s."_s + Name(u"Castka"_s), u"s."_s + Name(u"CastkaVlastni"_s), pz),
                                 closedValues);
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
            int n = 1;
            const auto line = [&](const QString& md, const QString& dal, std::int64_t celkem, const QString& text,
                                  int poradi) {
                database.exec(SqlBuilder::insert(
                    zo, {u"Poradi"_s, u"KdyUcPripad"_s, u"Text"_s, u"UcetMD"_s, u"UcetD"_s, u"Celkem"_s},
                    {poradi, d, text, md, dal, FromHundredths(celkem)}));
            };
            // Balance-sheet accounts: closed against the closing balance
            // account, opened against the opening one.
            for (const TAccountBalance& a : chart) {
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
            if (x >= 0) {
                line(accounts.ZiskuAZtrat, accounts.KonecnyRozvazny, x, resultText, n);
                line(accounts.PocatecniRozvazny, accounts.HV, x, resultText, n + 1);
            } else {
                line(accounts.KonecnyRozvazny, accounts.ZiskuAZtrat, -x, resultText, n);
                line(accounts.HV, accounts.PocatecniRozvazny, -x, resultText, n + 1);
            }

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
            double kurz = 1.0, kurzMn = 1.0;
            if (!seriesMena.isEmpty() && seriesMena != settings.Mena && ledger::dmL)
                kurz = ledger::dmL->GetCurrencyRateForDate(seriesMena, opening);
            const auto document = [&](const QString& text, const QString& smer, const QString& md,
                                      const QString& dal, std::int64_t castka) {
                const QString cislo = FindFreeOpeningNumber(database, u"CINTDOKL.DB"_s, series);
                database.exec(SqlBuilder::insert(
                    intDokl,
                    {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyUcPripad"_s, u"KdyVystaveno"_s, u"Druh"_s,
                     u"Text"_s, u"SmerPlatby"_s, u"UcetMD"_s, u"UcetD"_s, u"ZpusobUctovani"_s, u"ZpracovatDPH"_s,
                     u"ZalohaUct"_s, u"Mena"_s, u"Kurz"_s, u"KurzMn"_s, u"Castka"_s, u"CastkaVlastni"_s,
                     u"Uctovano"_s},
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
                if (a.TypUctu != u"A"_s && a.TypUctu != u"P"_s && a.TypUctu != u"R"_s && a.TypUctu != u"O"_s)
                    continue;
                if (a.Synthetic && a.PocetAU != 0)
                    continue;  // its analytic accounts get the documents
                const QString text = u"Počáteční zůstatek účtu "_s + a.Ucet;
                if (a.Type == u"A"_s)
                    document(text, kindSmer, a.Ucet, accounts.PocatecniRozvazny, a.Balance);
                else if (a.Type == u"P"_s)
                    document(text, kindSmer, accounts.PocatecniRozvazny, a.Ucet, a.Balance);
                else if (a.Balance > 0)
                    document(text, kindSmer, a.Ucet, {}, a.Balance);
                else
                    document(text, kindSmer, {}, a.Ucet, -a.Balance);
            }
            if (x >= 0)
                document(resultText, {}, accounts.PocatecniRozvazny, accounts.HV, x);
            else
                document(resultText, {}, accounts.HV, accounts.PocatecniRozvazny, -x);
        }

        tx.commit();
        return true;
    });
    if (result == TMaintResult::Cancelled && !errorText.isEmpty())
        result = TMaintResult::Refused;
    if (result == TMaintResult::Done) {
        // The book-opening date lives in the program's company row.
        if (const std::unique_ptr<data::TBoFirma> firma = StoredFirma()) {
            firma->SetDatumOtevUcetKnih(opening);
            firma->Save();
        }
    }
    return result;
}

}  // namespace pelorn::documents
