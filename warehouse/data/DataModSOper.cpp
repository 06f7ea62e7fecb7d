/*
 * Looks up, lists, numbers and creates stock documents, and tells whether a document series, item
 * kind or account is still in use. The finders and pickers build a query with SqlBuilder and hand
 * back either the first match with a count or the user's choice. CreateSklOperHeader is the entry
 * for a new header: it checks rights, opens the transaction and savepoint, and lets
 * InsertSklOperHeader take a number, insert the row and advance the series. The usage checks share
 * UsesQuery and PlaceUsesValue, so a place that cannot be read counts as used. The two Locate
 * methods that move a table's cursor open that table first if needed.
 */
#include "warehouse/data/DataModSSklad.h"

#include "data/DataModUtils.h"
#include "data/DataModLsys.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "foundation/FStrUtils.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/TableDef.h"
#include "platform/db/Transaction.h"
#include "warehouse/data/QSRefusals.h"

#include <QDateTime>

namespace pelorn::warehouse {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// Shared by the discrepancy dialog and errorText in InsertSklOperHeader, so the user and the
// caller get the same wording.
const QString kRadaNotInList =
    u"Řada dokladu není v seznamu dokladových řad, opravte označení dokladu, případně "
    u"zkontrolujte seznam dokladových řad."_s;

// select F1[, F2] from T where (F1 = ?) [or (F2 = ?)]: whether any row of
// the table holds the value in one of the fields.
SqlBuilder UsesQuery(db::Database& database, const QString& table, const QStringList& fields, const QString& value)
{
    // The fields must not be empty, because the where clause is written before the loop that fills
    // it. For UcetMD and UcetDal with the value 501 the text becomes: select UcetMD, UcetDal from
    // T where (UcetMD = ?) or (UcetDal = ?), with 501 given twice.
    SqlBuilder q;
    q.raw(u"select "_s).identList(fields).raw(u" from "_s).ident(database.requireTable(table)).raw(u" where "_s);
    for (int i = 0; i < fields.size(); ++i) {
        if (i > 0)
            q.raw(u" or "_s);
        q.raw(u"("_s).ident(fields.at(i)).raw(u" = "_s).value(value).raw(u")"_s);
    }
    return q;
}

}  // namespace

// --- movement types --------------------------------------------------------------------------------

int TdmSSklad::FindTypPohybuByKind(const TSTypPohybuKind& kind, TSTypPohybu& found)
{
    // Reset first, so a return of 0 leaves an empty type and not the one from an earlier call.
    found = TSTypPohybu();
    QStringList fields;
    QVariantList values;
    // All four flags must agree, so a combination not listed below, such as a receipt that is also
    // an issue without a transfer, falls through to the final else and gives 0.
    const auto is = [&](bool receipt, bool issue, bool opening, bool transfer) {
        return kind.Receipt == receipt && kind.Issue == issue && kind.OpeningState == opening &&
               kind.Transfer == transfer;
    };
    // A plain receipt or issue filters on Prijem alone. Types that also carry PocStav or Prevod
    // therefore count as matches, and the first by TypPohybu wins.
    if (is(true, false, false, false)) {
        fields = {u"Prijem"_s};
        values = {true};
    } else if (is(false, true, false, false)) {
        fields = {u"Prijem"_s};
        values = {false};
    } else if (is(true, false, true, false)) {
        fields = {u"Prijem"_s, u"PocStav"_s};
        values = {true, true};
    } else if (is(false, true, true, false)) {
        fields = {u"Prijem"_s, u"PocStav"_s};
        values = {false, true};
    } else if (is(true, false, false, true)) {
        fields = {u"Prijem"_s, u"Prevod"_s};
        values = {true, true};
    } else if (kind.Issue && kind.Transfer) {
        // Unlike the branches above, this one looks at Issue and Transfer only and ignores the
        // other two flags, so an issue transfer with OpeningState set is still searched as Prijem
        // false, Prevod true.
        fields = {u"Prijem"_s, u"Prevod"_s};
        values = {false, true};
    } else {
        // No query is run for an unknown kind; the caller sees the same 0 as for a kind without
        // any movement type.
        return 0;
    }
    db::Database& database = SharedDb();
    SqlBuilder q;
    q.raw(u"select "_s)
        .identList({u"TypPohybu"_s, u"Nazev"_s, u"Ucet"_s, u"Prijem"_s, u"PocStav"_s, u"Prevod"_s})
        .raw(u" from "_s)
        .ident(database.requireTable(taTypyPoh.TableName()))
        .where(SqlBuilder::equals(fields, values))
        .append(SqlBuilder::orderBy({u"TypPohybu"_s}, {false}));
    db::Statement st = database.prepare(q);
    // Rows are counted to the end, though only the first is kept, so the caller can tell a unique
    // type (1) from an ambiguous one (2 or more). The column numbers follow the order of the
    // select list above.
    int count = 0;
    while (st.next()) {
        if (count == 0) {
            found.TypPohybu = st.text(0);
            found.Nazev = st.text(1);
            found.Ucet = st.text(2);
            found.Prijem = st.boolean(3);
            found.PocStav = st.boolean(4);
            found.Prevod = st.boolean(5);
        }
        ++count;
    }
    return count;
}

// --- pickers ----------------------------------------------------------------------------------------

bool TdmSSklad::SelectOtherSklad(const QString& caption, const QString& sklad, QString& chosen)
{
    // Cleared before the check for pickers, so without a registered picker the caller gets false
    // and an empty choice.
    chosen.clear();
    if (!SkladPickers())
        return false;
    db::Database& database = SharedDb();
    SqlBuilder q;
    q.raw(u"select "_s).identList({u"Sklad"_s, u"Nazev"_s}).raw(u" from "_s);
    // The given warehouse is left out of the list, so the user cannot pick the one he started
    // from.
    q.ident(database.requireTable(taSklady.TableName())).raw(u" where "_s).ident(u"Sklad"_s).raw(u" <> "_s);
    q.value(sklad).append(SqlBuilder::orderBy({u"Sklad"_s}, {false}));
    return SkladPickers()->SelectFromRecordList(caption, database, q, chosen);
}

// Offers the series of one agenda as plain text lines. There is no return value: an empty chosen
// stands for a cancelled dialog, missing pickers or an index outside the list.
void TdmSSklad::SelectDoklRadaOfAgenda(const QString& caption, const QString& agenda, QString& chosen)
{
    chosen.clear();
    if (!SkladPickers())
        return;
    db::Database& database = SharedDb();
    const QString stored = database.requireTable(m_ledger.taDoklRady.TableName());
    const db::TableDef def = database.tableDef(stored);
    // The declared size of Rada sets the column width of the lines. If the definition lacks the
    // field the width is 0, and leftJustified then leaves the text as it is.
    const int width = def.field(u"Rada"_s) ? def.field(u"Rada"_s)->size : 0;
    SqlBuilder q;
    q.raw(u"select "_s).identList({u"Rada"_s, u"Nazev"_s}).raw(u" from "_s).ident(stored);
    q.where(SqlBuilder::equals({u"Agenda"_s}, {agenda})).append(SqlBuilder::orderBy({u"Rada"_s}, {false}));
    // The two lists grow in step, so the index chosen among the lines also addresses the bare
    // series in rady. With a width of 5, the series AB named Sklad shows as AB, three spaces of
    // padding, then " ... Sklad".
    QStringList rady, lines;
    db::Statement st = database.prepare(q);
    while (st.next()) {
        rady << st.text(0);
        lines << st.text(0).leftJustified(width, u' ') + u" ... "_s + st.text(1);
    }
    // Starts at -1 so that a confirmed dialog without a selected line fails the range test and
    // leaves chosen empty.
    int index = -1;
    if (SkladPickers()->ShowMsgListOkCancel(caption, lines, index) && index >= 0 && index < rady.size())
        chosen = rady.at(index);
}

// Lists the received invoices of one series. DokladS stands first in the select list, as the key
// column does in the other record pickers here.
bool TdmSSklad::SelectPrijataFaktura(const QString& caption, const QString& rada, QString& chosen)
{
    chosen.clear();
    if (!SkladPickers())
        return false;
    db::Database& database = SharedDb();
    SqlBuilder q;
    q.raw(u"select "_s)
        .identList({u"DokladS"_s, u"KdyVyhotUD"_s, u"VarSym"_s, u"Druh"_s, u"Text"_s, u"CelkemVlastni"_s})
        .raw(u" from "_s)
        .ident(database.requireTable(u"SPFH.DB"_s))
        .where(SqlBuilder::equals({u"DoklSRada"_s}, {rada}))
        .append(SqlBuilder::orderBy({u"DokladS"_s}, {true}));
    return SkladPickers()->SelectFromRecordList(caption, database, q, chosen);
}

bool TdmSSklad::SelectOpenObjednavka(const QString& caption, const QString& firma, QString& chosen)
{
    chosen.clear();
    if (!SkladPickers())
        return false;
    db::Database& database = SharedDb();
    SqlBuilder q;
    q.raw(u"select "_s)
        .identList({u"DokladS"_s, u"Stav"_s, u"Datum"_s, u"Celkem"_s, u"FirmaNazev"_s})
        .raw(u" from "_s)
        .ident(database.requireTable(taObjH.TableName()))
        .raw(u" where "_s);
    // An empty firma drops this condition and offers the open orders of all partners.
    if (!firma.isEmpty())
        q.ident(u"Firma"_s).raw(u" = "_s).value(firma).raw(u" and "_s);
    // A null state is not settled either.
    q.raw(u"("_s).ident(u"Stav"_s).raw(u" is null or "_s).ident(u"Stav"_s).raw(u" <> "_s).value(u"V"_s);
    // The bracket closed here is needed because "and" binds tighter than "or" in SQL. Without it,
    // orders with a null Stav would pass without the test on TypDokladu, and those with another
    // state would escape the firma condition.
    q.raw(u") and "_s).ident(u"TypDokladu"_s).raw(u" = "_s).value(u"O"_s);
    // Across all partners the list is grouped by partner name first; for a single partner the name
    // would be the same on each row, so the date alone orders it.
    if (firma.isEmpty())
        q.append(SqlBuilder::orderBy({u"FirmaNazev"_s, u"Datum"_s}, {false, true}));
    else
        q.append(SqlBuilder::orderBy({u"Datum"_s}, {true}));
    return SkladPickers()->SelectFromRecordList(caption, database, q, chosen);
}

// --- stock documents: lookup, numbering and creation -------------------------------------------------

bool TdmSSklad::LocateSklOperByDoklad(const QString& designation, QString& rada, QString& cislo)
{
    rada.clear();
    cislo.clear();
    // A failed split may leave part of the number in the outputs, so both are cleared again before
    // returning false.
    if (designation.isEmpty() || !m_ledger.SplitDocumentNumber(designation, rada, cislo)) {
        rada.clear();
        cislo.clear();
        return false;
    }
    if (!taSklOperH.Active())
        OpenTable(taSklOperH);
    // Moves the cursor of taSklOperH to the document. When the number splits well but no row
    // matches, the result is false while rada and cislo keep the parsed parts.
    return taSklOperH.Locate(u"DoklSRada;DoklSCislo"_s, QVariant(QVariantList{rada, cislo}),
                             dataset::loCaseInsensitive);
}

bool TdmSSklad::LocateFakturaByDoklad(const QString&, const QString&, QString& rada, QString& cislo)
{
    rada.clear();
    cislo.clear();
    return false;
}

bool TdmSSklad::SklOperLinkedInvoice(const QString& agenda, const QString& rada, const QString& cislo, QString& faktura)
{
    db::Database& database = SharedDb();
    SqlBuilder q;
    q.raw(u"select "_s).ident(u"Faktura"_s).raw(u" from "_s).ident(database.requireTable(taSklOperH.TableName()));
    q.where(SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo}));
    // Filled before the invoice itself is looked up, so a false result can still come with a
    // non-empty faktura. An empty value means that no link is stored.
    faktura = database.scalar(q).toString();
    if (faktura.isEmpty())
        return false;
    QString fakturaRada, fakturaCislo;
    return LocateFakturaByDoklad(agenda, faktura, fakturaRada, fakturaCislo);
}

// Works like LocateSklOperByDoklad, on the orders, and also hands back the document type of the
// row it stops on. If no order matches, typDokladu is empty but rada and cislo keep the parsed
// parts.
bool TdmSSklad::LocateObjByDoklad(const QString& designation, QString& rada, QString& cislo, QString& typDokladu)
{
    typDokladu.clear();
    rada.clear();
    cislo.clear();
    if (designation.isEmpty() || !m_ledger.SplitDocumentNumber(designation, rada, cislo)) {
        rada.clear();
        cislo.clear();
        return false;
    }
    if (!taObjH.Active())
        OpenTable(taObjH);
    if (!taObjH.Locate(u"DoklSRada;DoklSCislo"_s, QVariant(QVariantList{rada, cislo}), dataset::loCaseInsensitive))
        return false;
    typDokladu = taObjH.FieldByName(u"TypDokladu"_s)->AsString();
    return true;
}

// Finds the series of agenda SO for a document type. The first one in order of Rada goes to rada,
// and the returned count tells the caller whether there was none, one or a choice.
int TdmSSklad::FindSklOperDoklRada(const QString& typDokladu, QString& rada)
{
    rada.clear();
    db::Database& database = SharedDb();
    SqlBuilder q;
    q.raw(u"select "_s).ident(u"Rada"_s).raw(u" from "_s).ident(database.requireTable(m_ledger.taDoklRady.TableName()));
    q.where(SqlBuilder::equals({u"Agenda"_s, u"TypDokladu"_s}, {u"SO"_s, typDokladu}));
    q.append(SqlBuilder::orderBy({u"Rada"_s}, {false}));
    db::Statement st = database.prepare(q);
    int count = 0;
    while (st.next()) {
        if (count == 0)
            rada = st.text(0);
        ++count;
    }
    return count;
}

// Finds the highest number used in a series for one document type. True with an empty cislo means
// that no number was found; false means that the query failed.
bool TdmSSklad::FindMaxSklOperCislo(const QString& rada, const QString& typDokladu, QString& cislo)
{
    cislo.clear();
    db::Database& database = SharedDb();
    SqlBuilder q;
    q.raw(u"select "_s).ident(u"DoklSCislo"_s).raw(u" from "_s).ident(database.requireTable(taSklOperH.TableName()));
    q.where(SqlBuilder::equals({u"DoklSRada"_s, u"TypDokladu"_s}, {rada, typDokladu}));
    try {
        db::Statement st = database.prepare(q);
        // The rows are compared one by one with the ledger's own ordering, since a maximum taken
        // by the database would follow the ordering of the column.
        while (st.next()) {
            const QString number = st.text(0);
            if (ledger::TdmL::CompareDocumentNumbers(number, cislo) > 0)
                cislo = number.trimmed();
        }
    } catch (const db::EngineError&) {
        cislo.clear();
        return false;
    }
    return true;
}

// Does the writing for CreateSklOperHeader and relies on its savepoint: on a false return or an
// exception, rows already written here are undone by that caller. The designation is set last,
// after the row is stored and the series has moved on.
bool TdmSSklad::InsertSklOperHeader(const TSSklOperHeader& header, const QString& stored, QString& designation,
                                    QString& errorText)
{
    db::Database& database = SharedDb();
    QString dokladS = m_ledger.GetNextDocumentNumber(header.Rada);
    QString rada, cislo;
    // A number that cannot be obtained, cannot be split or has no series part ends here, before
    // anything is inserted.
    if (dokladS.isEmpty() || !m_ledger.SplitDocumentNumber(dokladS, rada, cislo) || rada.isEmpty()) {
        data::TCheckList errors;
        errors.Add(u"L001 "_s + kRadaNotInList);
        data::ShowDiscrepancies(u"Přijaté faktury"_s, errors, data::TCheckList());
        errorText = kRadaNotInList;
        return false;
    }
    // The document type comes from the series, not from the header, and further down it also
    // decides Prijem, which is true for type N.
    SqlBuilder typQuery;
    typQuery.raw(u"select "_s).ident(u"TypDokladu"_s).raw(u" from "_s);
    typQuery.ident(database.requireTable(m_ledger.taDoklRady.TableName()));
    typQuery.where(SqlBuilder::equals({u"Rada"_s}, {rada}));
    const QString typDokladu = database.scalar(typQuery).toString();

    const QStringList fields = {u"Agenda"_s,        u"DokladS"_s,    u"DoklSRada"_s,    u"DoklSCislo"_s,
                                u"TypDokladu"_s,    u"Prijem"_s,     u"PocetPolozek"_s, u"Stornovano"_s,
                                u"Rozpracovano"_s,  u"KdyUskutUP"_s, u"KdyVyhotUD"_s,   u"Text"_s,
                                u"Stredisko"_s,     u"Vykon"_s,      u"Zakazka"_s,      u"Faktura"_s,
                                u"Objednavka"_s,    u"Firma"_s,      u"FirmaNazev"_s,   u"FirmaJmeno"_s,
                                u"FirmaOddeleni"_s, u"FirmaUlice"_s, u"FirmaPSC"_s,     u"FirmaMisto"_s,
                                u"FirmaStat"_s,     u"Zmeneno"_s,    u"UID"_s};
    // The values must stay in the same order as the names in fields. The designation and number
    // are parameters because a second attempt may need others, while series and type stay the
    // same.
    const auto row = [&](const QString& doklad, const QString& number) {
        return QVariantList{u"SO"_s,
                            doklad,
                            rada,
                            number,
                            typDokladu,
                            typDokladu == u"N"_s,
                            0,
                            false,
                            false,
                            header.Datum,
                            header.Datum,
                            header.Text,
                            header.Stredisko,
                            header.Vykon,
                            header.Zakazka,
                            header.Faktura,
                            header.Objednavka,
                            header.Firma,
                            header.FirmaNazev,
                            header.FirmaJmeno,
                            header.FirmaOddeleni,
                            header.FirmaUlice,
                            header.FirmaPSC,
                            header.FirmaMisto,
                            header.FirmaStat,
                            QDateTime::currentDateTime(),
                            data::CurrentUser ? QVariant(data::CurrentUser->ID()) : QVariant()};
    };
    {
        // This inner savepoint limits a failed insert to itself, so that the retry below can run
        // in the same transaction.
        db::Savepoint first(database);
        try {
            database.exec(SqlBuilder::insert(stored, fields, row(dokladS, cislo)));
            first.release();
        } catch (const db::EngineError& e) {
            // Only a key violation suggests a taken number; another engine error goes up to
            // CreateSklOperHeader, which turns it into errorText.
            if (!e.isKeyViolation())
                throw;
            first.rollback();
            // Another station took the number meanwhile: the one after
            // the highest of the series, in the ledger's number order.
            QString highest;
            try {
                highest = m_ledger.HighestDocumentNumber(taSklOperH, u"DoklSRada"_s, u"DoklSCislo"_s, rada);
            } catch (const db::EngineError&) {
                errorText =
                    u"Nepodařilo se vyhledat poslední použité číslo skladové operace. Opakujte ukončení "
                    u"později."_s;
                return false;
            }
            // The designation is rebuilt from the series and the new number so that DokladS and
            // DoklSCislo agree in the row. A second key violation is not retried; it leaves
            // through the exception.
            cislo = IncAlphaNum(highest);
            dokladS = rada.trimmed() + cislo;
            database.exec(SqlBuilder::insert(stored, fields, row(dokladS, cislo)));
        }
    }
    // Gets the number really stored, which after a retry differs from the one first offered. A
    // refusal returns false, and the caller then takes the inserted header back too.
    if (const dataset::TRefusal refused = m_ledger.AdvanceNextDocumentNumber(rada, cislo)) {
        errorText = refused.Message();
        return false;
    }
    designation = dokladS;
    return true;
}

// On success designation holds the new document's number; on failure it is empty and errorText
// says why. Errors of the engine and of the dataset layer become text here, other exceptions pass
// through.
bool TdmSSklad::CreateSklOperHeader(const TSSklOperHeader& header, QString& designation, QString& errorText)
{
    designation.clear();
    errorText.clear();
    // A document the user's command makes needs his right to append one.
    if (const dataset::TRefusal refused = EntryRightsRefusal(AccessEntity(taSklOperH), true)) {
        errorText = refused.Message();
        return false;
    }
    db::Database& database = SharedDb();
    const QString stored = database.requireTable(taSklOperH.TableName());
    // The header and the series' next number move together, inside the
    // caller's unit when there is one; a failure leaves neither and keeps
    // the caller's unit usable.
    auto tx = database.begin();
    // Stays false when an exception skips the assignment, so both caught errors lead to the
    // rollback below.
    bool ok = false;
    {
        db::Savepoint all(database);
        try {
            ok = InsertSklOperHeader(header, stored, designation, errorText);
        } catch (const db::EngineError& e) {
            errorText = e.message();
        } catch (const dataset::EDatabaseError& e) {
            errorText = e.message();
        }
        // Has to be settled before the commit that follows: by then the savepoint has either kept
        // the header together with the series' advance or removed both.
        if (ok)
            all.release();
        else
            all.rollback();
    }
    // Runs after a failure as well, since the savepoint has already taken the work back and the
    // transaction still has to be closed.
    tx.commit();
    if (!ok) {
        designation.clear();
        return false;
    }
    // An open table would not show the row yet, because it was inserted by a direct statement and
    // not through the dataset.
    if (taSklOperH.Active())
        taSklOperH.Refresh();
    return true;
}

// --- is a series, kind or account in use ----------------------------------------------------------

bool TdmSSklad::PlaceUsesValue(const std::function<SqlBuilder()>& query, const QString& caption, QStringList& unchecked)
{
    // The query arrives as a function so that it is built inside this try: an engine error while
    // resolving the table name is then handled like one from the select itself. One row is enough
    // for an answer.
    try {
        db::Statement st = SharedDb().prepare(query());
        return st.next();
    } catch (const db::EngineError&) {
        // An unanswered check keeps the value: it counts as used, and the
        // caller reports the failure outside any unit.
        unchecked << caption;
        return true;
    }
}

// Gives callers of the usage checks one common refusal for a check that left names in unchecked.
dataset::TRefusal TdmSSklad::PlaceNotCheckedRefusal()
{
    return {kRefusalPlaceNotChecked, u"Nepodařilo se prověřit agendu. Opakujte později"_s};
}

// Both lists are started afresh. A place that could not be read appears in list as well as in
// unchecked, so a true result alone does not prove that the series was found.
bool TdmSSklad::IsDoklRadaUsedInS(const QString& rada, QStringList& list, QStringList& unchecked)
{
    list.clear();
    unchecked.clear();
    db::Database& database = SharedDb();
    const struct {
        QString place;
        QString table;
    } places[] = {
        {u"Vydané faktury"_s, u"SVFH.DB"_s},
        {u"Přijaté faktury"_s, u"SPFH.DB"_s},
        {u"Objednávky"_s, u"SOBJH.DB"_s},
        {u"Skladové operace"_s, u"SKLOPERH.DB"_s},
    };
    for (const auto& p : places)
        if (PlaceUsesValue([&] { return UsesQuery(database, p.table, {u"DoklSRada"_s}, rada); }, p.place, unchecked))
            list << p.place;
    return !list.isEmpty();
}

// Looks for the kind in invoice headers and items first, then in the warehouse parameters, which
// hold kinds in separate columns and so cannot go through UsesQuery.
bool TdmSSklad::IsDruhUsedInS(const QString& druh, QStringList& list, QStringList& unchecked)
{
    list.clear();
    unchecked.clear();
    db::Database& database = SharedDb();
    const struct {
        QString place;
        QString table;
    } places[] = {
        {u"Vydané faktury"_s, u"SVFH.DB"_s},
        {u"Položky vydaných faktur"_s, u"SVFP.DB"_s},
        {u"Přijaté faktury"_s, u"SPFH.DB"_s},
        {u"Položky přijatých faktur"_s, u"SPFP.DB"_s},
    };
    for (const auto& p : places)
        if (PlaceUsesValue([&] { return UsesQuery(database, p.table, {u"Druh"_s}, druh); }, p.place, unchecked))
            list << p.place;
    // The kinds the parameters give to the items of each type and to the
    // rounding line, issued invoices first.
    bool used = false;
    // One read serves both sides. The names built below, such as VFDruhZ or PFDruhZaokr, must be
    // among the fields that ReadSklParRecord loads, including the Q pair it adds itself.
    try {
        TSRecord par;
        ReadSklParRecord(par);
        for (const QString& side : {u"VF"_s, u"PF"_s}) {
            // An empty druh is barred from matching here, as it would equal each parameter left
            // blank.
            for (const QString& t :
                 {u"Z"_s, u"V"_s, u"M"_s, u"P"_s, u"O"_s, u"L"_s, u"S"_s, u"N"_s, u"X"_s, u"Q"_s, u"Zaokr"_s})
                if (!druh.isEmpty() && par.Text(side + u"Druh"_s + t) == druh)
                    used = true;
            if (used)
                break;
        }
    } catch (const db::EngineError&) {
        // Same rule as in PlaceUsesValue: a failed read counts as use and is named in unchecked.
        unchecked << u"Parametry skladu"_s;
        used = true;
    }
    if (used)
        list << u"Parametry skladu"_s;
    return !list.isEmpty();
}

// Checks the places that can hold the account. Invoices and their items are searched whatever the
// method; stock operation items, the price list and movement types count only under method A.
bool TdmSSklad::IsUcetUsedInS(const QString& ucet, QStringList& list, QStringList& unchecked)
{
    list.clear();
    unchecked.clear();
    db::Database& database = SharedDb();
    // Without an answer on the method, every place is checked.
    QString metoda = u"A"_s;
    try {
        GetSklParMetodaSkladu(metoda);
    } catch (const db::EngineError&) {
        metoda = u"A"_s;
    }
    const QStringList both = {u"UcetMD"_s, u"UcetDal"_s};
    // place is the name put in list and caption the one put in unchecked; they differ for the
    // movement types. An entry with the field list both matches if either account column holds the
    // value.
    const struct {
        QString place;
        QString caption;
        QString table;
        QStringList fields;
        bool methodA;
    } places[] = {
        {u"Vydané faktury"_s, u"Vydané faktury"_s, u"SVFH.DB"_s, both, false},
        {u"Položky vydaných faktur"_s, u"Položky vydaných faktur"_s, u"SVFP.DB"_s, both, false},
        {u"Přijaté faktury"_s, u"Přijaté faktury"_s, u"SPFH.DB"_s, both, false},
        {u"Položky přijatých faktur"_s, u"Položky přijatých faktur"_s, u"SPFP.DB"_s, both, false},
        {u"Položky skladových operací"_s, u"Položky skladových operací"_s, u"SKLOPERP.DB"_s, both, true},
        {u"Ceník"_s, u"Ceník"_s, u"SCENIK.DB"_s, {u"Ucet"_s}, true},
        {u"Typy skladových pohybů"_s, u"Skladové pohyby"_s, u"STYPPOH.DB"_s, {u"Ucet"_s}, true},
    };
    for (const auto& p : places) {
        // With method B, for instance, the last three entries are passed over, and an account
        // stored only there is reported as not used.
        if (p.methodA && metoda != u"A"_s)
            continue;
        if (PlaceUsesValue([&] { return UsesQuery(database, p.table, p.fields, ucet); }, p.caption, unchecked))
            list << p.place;
    }
    return !list.isEmpty();
}

}  // namespace pelorn::warehouse
