/*
 * Prepares the account book, a master list of accounts with a detail list of each account's
 * movements. Account states are prepared first; then the journal is copied into a movements work
 * table, once per side, and the accounts into a second work table. Master and detail queries read
 * only these two tables. The two report types share all of this and differ in whether the record
 * selection narrows the journal lines or the accounts and listed movements.
 */
#include "platform/db/Database.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepRun.h"
#include "reports/data/ledger/QRepLedgerCommon.h"
#include "reports/data/ledger/QRepLedgerReports.h"

namespace pelorn::reports::ledger {

using namespace Qt::Literals::StringLiterals;

namespace {

const db::FieldType kText = db::FieldType::String;
const db::FieldType kMoney = db::FieldType::Money;

// The movements of one side of the journal lines that pass Selection (over
// the journal t1): this side's account with its name and type from the
// account states, the other side's account, and the amount as an opening
// balance (kind DruhPS; an empty kind equals an empty DruhPS) or as a
// movement.
db::SqlBuilder AccountBookSideCopy(db::Database& company, const QString& movements, const QString& states, bool debit,
                                   const QString& druhPS, const db::SqlBuilder& selection)
{
    // One journal line carries both accounts, so it is copied by two runs of this function. A line
    // with debit 311001 and credit 602000 gives a row for 311001 with counter-account 602000 and a
    // row for 602000 with counter-account 311001.
    const QString side = u"t1."_s + Ident(debit ? u"UcetMD"_s : u"UcetD"_s);
    const QString other = u"t1."_s + Ident(debit ? u"UcetD"_s : u"UcetMD"_s);
    const QString amount = u"coalesce(t1."_s + Ident(u"Celkem"_s) + u", 0)"_s;
    db::SqlBuilder opening;
    opening.raw(u"(coalesce(t1."_s + Ident(u"Druh"_s) + u", '') = "_s).value(druhPS).raw(u")"_s);
    // Gives the expression for one of the four amount columns; only the column matching both the
    // side and the kind gets the amount. In the debit copy a line of 100 of the opening kind puts
    // 100 into PSUctuMD, any other line puts 100 into CelkemMD, and the remaining three columns
    // are 0.
    const auto ifOpening = [&](bool wanted, bool thisSide) {
        db::SqlBuilder b;
        if (!thisSide)
            return b.raw(u"0"_s);
        b.raw(u"case when "_s).append(opening).raw(wanted ? u" then "_s : u" then 0 else "_s);
        b.raw(amount).raw(wanted ? u" else 0 end"_s : u" end"_s);
        return b;
    };
    db::SqlBuilder q;
    q.raw(u"insert into "_s + WorkTableRef(company, movements) + u" ("_s);
    // The sequence of these names has to match the select list below, as the insert pairs them by
    // position. MesRok is left out and is filled in later by FillMonthColumn.
    q.identList({u"KdyUcPripad"_s, u"Doklad"_s, u"Text"_s, u"Firma"_s, u"Trida"_s, u"SU"_s, u"AU"_s, u"Ucet"_s,
                 u"ProtiUcet"_s, u"Nazev"_s, u"TypUctu"_s, u"TypUctuRV"_s, u"PSUctuMD"_s, u"PSUctuD"_s, u"CelkemMD"_s,
                 u"CelkemD"_s, u"NazevTridy"_s});
    // The account is cut by position: 311001 gives class 3, SU 311 and AU 001.
    q.raw(u") select t1."_s + Ident(u"KdyUcPripad"_s) + u", t1."_s + Ident(u"Doklad"_s) + u", t1."_s +
          Ident(u"Text"_s) + u", t1."_s + Ident(u"Firma"_s) + u", substr("_s + side + u", 1, 1), substr("_s + side +
          u", 1, 3), substr("_s + side + u", 4, 3), "_s + side + u", "_s + other + u", tR."_s + Ident(u"Nazev"_s) +
          u", tR."_s + Ident(u"TypUctu"_s) + u", "_s);
    q.append(SqlBalanceOrResultKind(u"tR."_s + Ident(u"TypUctu"_s)));
    q.raw(u", "_s).append(ifOpening(true, debit)).raw(u", "_s).append(ifOpening(true, !debit));
    q.raw(u", "_s).append(ifOpening(false, debit)).raw(u", "_s).append(ifOpening(false, !debit));
    // The min makes the subselect return a single value even if a class has several rows in
    // LTRIDY; with no row the name is null.
    q.raw(u", (select min(c."_s + Ident(u"Nazev"_s) + u") from "_s + CompanyTableRef(company, u"LTRIDY.DB"_s) +
          u" c where c."_s + Ident(u"Trida"_s) + u" = substr("_s + side + u", 1, 1))"_s);
    // The outer join keeps a journal line whose account is not among the account states; its name
    // and type are then null.
    q.raw(u" from "_s + CompanyTableRef(company, u"CDENIK.DB"_s) + u" t1 left outer join "_s +
          WorkTableRef(company, states) + u" tR on ("_s + side + u" = tR."_s + Ident(u"Ucet"_s) + u")"_s);
    // A line without an account on this side gives no row here, though the other side's copy may
    // still take it.
    q.where(db::SqlBuilder::combine(db::SqlBuilder(u"(coalesce("_s + side + u", '') <> '')"_s), u"and"_s, selection));
    return q;
}

// The accounts of the account states with a balance or a turnover that pass
// Selection (over the account states' columns).
db::SqlBuilder AccountBookChartCopy(const QString& accounts, const QString& states, const db::SqlBuilder& selection)
{
    db::SqlBuilder where = db::SqlBuilder::combine(
        db::SqlBuilder(u"(trim(coalesce("_s + Ident(u"Ucet"_s) + u", '')) <> '')"_s), u"and"_s, AnyAmount(QString()));
    db::SqlBuilder q;
    // Accounts and states are both work tables, so plain names do and the statement has to run on
    // the work database, unlike the copies from the journal.
    q.raw(u"insert into "_s + Ident(accounts) + u" ("_s);
    q.identList({u"Ucet"_s, u"Nazev"_s, u"Trida"_s, u"SU"_s, u"AU"_s, u"TypUctu"_s, u"TypUctuRV"_s, u"PSMD"_s, u"PSD"_s,
                 u"ObratMD"_s, u"ObratD"_s, u"PocetAU"_s});
    q.raw(u") select "_s + Ident(u"Ucet"_s) + u", "_s + Ident(u"Nazev"_s) + u", substr("_s + Ident(u"Ucet"_s) +
          u", 1, 1), substr("_s + Ident(u"Ucet"_s) + u", 1, 3), substr("_s + Ident(u"Ucet"_s) + u", 4, 3), "_s +
          Ident(u"TypUctu"_s) + u", "_s);
    q.append(SqlBalanceOrResultKind(Ident(u"TypUctu"_s)));
    q.raw(u", "_s +
          QStringList{Ident(u"PSMD"_s), Ident(u"PSD"_s), Ident(u"ObratMD"_s), Ident(u"ObratD"_s), Ident(u"PocetAU"_s)}
              .join(u", "_s));
    q.raw(u" from "_s + Ident(states));
    // The selection names the columns without an alias, which works because the account states are
    // the only table in this statement.
    q.where(db::SqlBuilder::combine(where, u"and"_s, selection));
    return q;
}

// 2432 and 2439: the accounts with a balance or a turnover (master,
// SourceName) and their movements with the counter-account and the opening
// amounts apart (detail, SourceName + "P"). SelectedLines: the selection
// narrows the journal lines copied (2439), else the accounts and the
// movements listed (2432).
bool PrepareAccountBook(TrppInfo& info, bool selectedLines)
{
    db::Database* company = LedgerRoutineCompany(info);
    TAuxQuery* master = company ? CreateWorkQuery(info) : nullptr;
    if (!master)
        return false;
    db::Database& work = ReportWorkDatabase();
    const QString name = info.Report->Run().SourceName;
    // Both copies below read the account states, so the run ends here if they could not be
    // prepared.
    const QString states = PrepareReportAccountStates(info, *company, selectedLines || StartedFromJournal(info));
    if (states.isEmpty())
        return false;
    // Only the report that narrows the journal lines adds the filter's text to its description, on
    // a line of its own.
    if (selectedLines && !info.SelectionFilter.isEmpty())
        info.Description += u"\r\n"_s + info.SelectionFilter;
    db::SqlBuilder sel;
    // The selection is tied to the master query only where it narrows the accounts; as a filter on
    // journal lines it is taken without one.
    ApplyReportSelection(info, selectedLines ? nullptr : master, sel);
    // The period is applied only when the detail is read. The journal copies do not contain it, so
    // the movements table may also hold lines outside the period.
    db::SqlBuilder period;
    AddNumberRangeCondition(u"KdyUcPripad"_s, period, info.DateFrom, info.DateTo);

    // The widths follow the account's parts: an account of 6 characters, made of SU and AU with 3
    // each, and the class as its first character.
    const QString movements = NewRunWorkTable(info, u"UcKnihaP"_s,
                                              {{u"KdyUcPripad"_s, db::FieldType::Date, 1},
                                               {u"MesRok"_s, db::FieldType::Date, 1},
                                               {u"Doklad"_s, kText, 12},
                                               {u"Text"_s, kText, 40},
                                               {u"Firma"_s, kText, 10},
                                               {u"Trida"_s, kText, 1},
                                               {u"SU"_s, kText, 3},
                                               {u"AU"_s, kText, 3},
                                               {u"Ucet"_s, kText, 6},
                                               {u"ProtiUcet"_s, kText, 6},
                                               {u"Nazev"_s, kText, 60},
                                               {u"TypUctu"_s, kText, 1},
                                               {u"TypUctuRV"_s, kText, 1},
                                               {u"PSUctuMD"_s, kMoney, 1},
                                               {u"PSUctuD"_s, kMoney, 1},
                                               {u"CelkemMD"_s, kMoney, 1},
                                               {u"CelkemD"_s, kMoney, 1},
                                               {u"NazevTridy"_s, kText, 60}});
    const QString accounts = NewRunWorkTable(info, u"UcKniha"_s,
                                             {{u"Ucet"_s, kText, 6},
                                              {u"Nazev"_s, kText, 60},
                                              {u"Trida"_s, kText, 1},
                                              {u"SU"_s, kText, 3},
                                              {u"AU"_s, kText, 3},
                                              {u"TypUctu"_s, kText, 1},
                                              {u"TypUctuRV"_s, kText, 1},
                                              {u"PSMD"_s, kMoney, 1},
                                              {u"PSD"_s, kMoney, 1},
                                              {u"ObratMD"_s, kMoney, 1},
                                              {u"ObratD"_s, kMoney, 1},
                                              {u"PocetAU"_s, db::FieldType::Int32, 1}});
    const QString druhPS = ReadLedgerSettings(*company).DruhPS;
    // For 2432 this stays empty, so every journal line with an account is copied and the selection
    // takes effect later, on the accounts and in the detail.
    const db::SqlBuilder lines = selectedLines ? sel : db::SqlBuilder();
    // The journal copies run on the company's database and reach the work table through
    // WorkTableRef. The accounts are copied only if both journal steps succeed; what follows the
    // block runs in either case.
    if (RunCopySteps(info, *company, u"Příprava z deníku "_s,
                     {AccountBookSideCopy(*company, movements, states, true, druhPS, lines),
                      AccountBookSideCopy(*company, movements, states, false, druhPS, lines)})) {
        RunCopySteps(info, work, u"Příprava z rozvrhu "_s,
                     {AccountBookChartCopy(accounts, states, selectedLines ? db::SqlBuilder() : sel)});
    }
    // Has to come after the copies, which leave MesRok empty, and before the detail, which selects
    // it.
    FillMonthColumn(work, movements, u"KdyUcPripad"_s, u"MesRok"_s);

    db::SqlBuilder masterSql;
    masterSql.raw(u"select * from "_s + Ident(accounts));
    // Accounts of type "O" are left out here and not in the copies. Their rows stay in the work
    // tables, but the movements are not listed, as the detail follows the master.
    masterSql.where(TypeCondition(QString(), "<>", u"O"_s));
    // The class and SU come before the last key, which is the full account for the source AnEvid
    // and AU otherwise. For accounts of six characters both sort alike within one SU.
    masterSql.raw(u" order by "_s +
                  QStringList{Ident(u"TypUctuRV"_s), Ident(u"Trida"_s), Ident(u"SU"_s)}.join(u", "_s) + u", "_s +
                  Ident(name == u"AnEvid"_s ? u"Ucet"_s : u"AU"_s));
    // The master is opened before the detail is built, because the detail depends on its current
    // account.
    OpenRunQuery(info, *master, masterSql);

    TAuxQuery* detail = CreateWorkQuery(info, u"P"_s);
    if (!detail)
        return false;
    db::SqlBuilder detailSql;
    detailSql.raw(u"select "_s);
    detailSql.identList({u"KdyUcPripad"_s, u"MesRok"_s, u"Trida"_s, u"SU"_s, u"AU"_s, u"Ucet"_s, u"ProtiUcet"_s,
                         u"Nazev"_s, u"TypUctu"_s, u"Doklad"_s, u"Text"_s, u"Firma"_s, u"TypUctuRV"_s, u"PSUctuMD"_s,
                         u"PSUctuD"_s, u"CelkemMD"_s, u"CelkemD"_s, u"NazevTridy"_s});
    detailSql.raw(u" from "_s + Ident(movements));
    // Ties the movements to the master's current account; the parameter is named after the
    // master's column.
    db::SqlBuilder where(u"("_s + Ident(u"Ucet"_s) + u" = :Ucet)"_s);
    where = db::SqlBuilder::combine(where, u"and"_s,
                                    selectedLines ? period : db::SqlBuilder::combine(sel, u"and"_s, period));
    detailSql.where(where);
    // The account is the same throughout one detail, so the movements run by date and, within a
    // day, by document.
    detailSql.raw(u" order by "_s +
                  QStringList{Ident(u"Ucet"_s), Ident(u"KdyUcPripad"_s), Ident(u"Doklad"_s)}.join(u", "_s));
    return OpenAccountDetail(info, *detail, *master, detailSql);
}

}  // namespace

void RegisterAccountBookReports()
{
    // The flag is the only difference between the two types: false lets the selection act on
    // accounts and listed movements, true on the journal lines copied.
    TReportTypes::Instance().Add(2432, [](TrppInfo& info) { return PrepareAccountBook(info, false); });
    TReportTypes::Instance().Add(2439, [](TrppInfo& info) { return PrepareAccountBook(info, true); });
}

}  // namespace pelorn::reports::ledger
