// Receivables and payables: their payment state, their work table of
// directions and currencies, their posting and their checks.
#include "documents/data/DataModC.h"
#include "documents/data/QCMaintDocs.h"
#include "documents/data/QCPaymentRules.h"

#include "data/DMasterTotals.h"
#include "data/DRules.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QGRegisters.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "foundation/FStrUtils.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/QaLUtils.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <QLocale>

#include <cmath>
#include <optional>

namespace pelorn::documents {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// One hook serves the whole process. While it is empty, the refusal to change an invoice's record
// is a plain message without the offer to open the invoices.
TdmC::TShowInvoiceHook s_showInvoiceHook;

QString Amount(double value) { return QLocale(QLocale::Czech).toString(value, 'f', 2); }

// Reads the current row from stored fields and none of the calculated ones. The calculation of the
// fields can therefore use it itself, as do the state text and the save.
TPZState StateOf(TDataSet& ds)
{
    TPZState s;
    const auto num = [&ds](const QString& name) { return ds.FieldByName(name)->AsFloat(); };
    s.TypDokladu = ds.FieldByName(u"TypDokladu"_s)->AsString();
    s.Mena = ds.FieldByName(u"Mena"_s)->AsString();
    s.Stornovano = ds.FieldByName(u"Stornovano"_s)->AsBoolean();
    s.UhrazenoVse = ds.FieldByName(u"UhrazenoVse"_s)->AsBoolean();
    s.Celkem = num(u"Celkem"_s);
    s.Uhrazeno = num(u"Uhrazeno"_s);
    s.Zalohy = num(u"Zalohy"_s);
    s.UhrazenoDrive = num(u"UhrazenoDrive"_s);
    s.CelkemVlastni = num(u"CelkemVlastni"_s);
    s.UhrazVlastni = num(u"UhrazVlastni"_s);
    s.ZalohyVlastni = num(u"ZalohyVlastni"_s);
    s.UhrazenoDriveVlastni = num(u"UhrazenoDriveVlastni"_s);
    s.DatumSpl = ds.FieldByName(u"DatumSpl"_s)->AsDate();
    return s;
}

}  // namespace

// The first condition that fits decides, so the order of the branches is part of the rule:
// cancelled, set as paid by hand, zero document, nothing paid, paid exactly, and then partly or
// overpaid. The notes on advances and on an earlier period are added after whichever text was
// chosen.
QString PaymentStateText(const TPZState& pz, const QString& homeCurrency, const QDate& today)
{
    // Settled means the sum of payments, advances and payments of an earlier period. The same
    // three parts are added up apart in the home currency.
    const double vyrovnano = pz.Uhrazeno + pz.Zalohy + pz.UhrazenoDrive;
    const double vyrovnanoVlastni = pz.UhrazVlastni + pz.ZalohyVlastni + pz.UhrazenoDriveVlastni;
    const double kUhrade = pz.Celkem - vyrovnano;
    // The due day itself is still in time. A document without a due date is not reported as
    // overdue.
    const bool overdue = pz.DatumSpl.isValid() && today > pz.DatumSpl;
    const QString due = overdue ? u", po splatnosti"_s : QString();
    QString text;
    // A cancelled document and one marked as paid by hand skip the comparison of amounts, so
    // neither is called overdue or partly paid.
    if (pz.Stornovano) {
        text = u"Stornováno"_s;
    } else if (pz.UhrazenoVse) {
        text = u"Nastaveno jako uhrazené"_s;
    } else if (RoundEx(-2, pz.Celkem) == 0.0 && RoundEx(-2, vyrovnano) == 0.0) {
        // Comes before the test for no payments, otherwise a document of zero would be shown as
        // unpaid and, after its due date, as overdue.
        text = u"Nulová částka k úhradě"_s;
    } else if (RoundEx(-2, vyrovnano) == 0.0) {
        text = u"Bez úhrad"_s;
        // A foreign document can have nothing settled in its own currency and still an amount in
        // the home one. The home amount is rounded to whole units, so a remainder of 0.40 adds
        // nothing while 25 adds the currency's code.
        if (pz.Mena != homeCurrency && !pz.Mena.isEmpty() && RoundEx(0, vyrovnanoVlastni) != 0.0)
            text += u" (v %1)"_s.arg(pz.Mena);
        text += due;
    } else if (RoundEx(-2, kUhrade) == 0.0) {
        text = u"Uhrazeno"_s;
    } else if (pz.TypDokladu.startsWith(u'D')) {
        // A credit note has negative amounts, so the signs turn round. With a total of -1000 and
        // -400 settled, -600 remains and it is partly paid; with -1200 settled the difference is
        // +200 and the text shows it overpaid by -200.
        if (RoundEx(-2, kUhrade) < 0.0)
            text = u"Částečně uhrazeno, zbývá %1 %2"_s.arg(Amount(kUhrade), pz.Mena) + due;
        else
            text = u"Uhrazeno více o %1 %2"_s.arg(Amount(-kUhrade), pz.Mena);
    } else {
        // With a total of 1000, 400 settled leaves 600 and the text may add that it is overdue.
        // With 1200 settled the difference is -200, shown as overpaid by 200 and without the due
        // note.
        if (RoundEx(-2, kUhrade) > 0.0)
            text = u"Částečně uhrazeno, zbývá %1 %2"_s.arg(Amount(kUhrade), pz.Mena) + due;
        else
            text = u"Uhrazeno více o %1 %2"_s.arg(Amount(-kUhrade), pz.Mena);
    }
    if (pz.Zalohy != 0.0)
        text += u" (placeno zálohami)"_s;
    if (pz.UhrazenoDrive != 0.0)
        text += u" (placeno v dřívějším období)"_s;
    return text;
}

void TdmC::SetShowSInvoiceByDokladHook(TShowInvoiceHook hook) { s_showInvoiceHook = std::move(hook); }

// The payments are looked up by the record's present designation, direction and currency, so these
// must be set before the call. The results are written into the record, which therefore has to be
// in insert or edit state.
void TdmC::RecomputePaidFromPayments(TDataSet& ds)
{
    const auto text = [&ds](const QString& name) { return ds.FieldByName(name)->AsString(); };
    const TPZPaid paid = PaymentsToPZ(SharedDb(), JournalSettings().Mena, text(u"DoklSRada"_s), text(u"DoklSCislo"_s),
                                      text(u"SmerPlatby"_s), text(u"Mena"_s));
    // Uhrazeno first: its change rule sets UhrazVlastni at the rate, which
    // the payments' own-currency sum then replaces.
    ds.FieldByName(u"Uhrazeno"_s)->SetValue(paid.Uhrazeno);
    ds.FieldByName(u"UhrazVlastni"_s)->SetValue(paid.UhrazVlastni);
    // The dates of the first and last payment come from the same sum, so they change together with
    // the amounts and do not keep the days of another designation.
    ds.FieldByName(u"DatumPrvniUhrady"_s)->SetAsDate(paid.DatumPrvniUhrady);
    ds.FieldByName(u"DatumPoslUhrady"_s)->SetAsDate(paid.DatumPoslUhrady);
}

namespace {

// The columns of a paid document's row (TdmC::TPaidRow), in its order.
const QStringList& PaidRowColumns()
{
    // The order is a contract with PaidRowOf, which reads by position: 17 texts at 0 to 16, the
    // boolean at 17, 13 amounts at 18 to 30 and the VAT date at 31. The three columns of CPZZ
    // follow at 32 to 34. A new column has to be placed in its type's group here and there alike.
    static const QStringList columns{u"DoklSRada"_s,     u"DoklSCislo"_s,
                                     u"TypDokladu"_s,    u"SmerPlatby"_s,
                                     u"Mena"_s,          u"Druh"_s,
                                     u"ParZnak"_s,       u"Text"_s,
                                     u"Firma"_s,         u"Stredisko"_s,
                                     u"Vykon"_s,         u"Zakazka"_s,
                                     u"UcetMD"_s,        u"UcetD"_s,
                                     u"DokladS"_s,       u"Agenda"_s,
                                     u"TypDPH"_s,        u"Stornovano"_s,
                                     u"Celkem"_s,        u"Uhrazeno"_s,
                                     u"Zalohy"_s,        u"UhrazenoDrive"_s,
                                     u"CelkemVlastni"_s, u"UhrazVlastni"_s,
                                     u"ZalohyVlastni"_s, u"UhrazenoDriveVlastni"_s,
                                     u"BezDane"_s,       u"ZaklDPHz"_s,
                                     u"DPHz"_s,          u"ZaklDPHs"_s,
                                     u"DPHs"_s,          u"DatumDPH"_s};
    return columns;
}

// The statement must stand on a row of PaidRowSelect or of a query with the same columns in front.
// Columns after them, such as the symbol that ReadVarSymsAhead adds, are not touched.
TdmC::TPaidRow PaidRowOf(const db::Statement& st)
{
    TdmC::TPaidRow r;
    r.Found = true;
    // The members are listed in the order of the selected columns, so one running index serves the
    // whole row.
    QString* texts[] = {&r.DoklSRada, &r.DoklSCislo, &r.TypDokladu, &r.SmerPlatby, &r.Mena,  &r.Druh,
                        &r.ParZnak,   &r.Text,       &r.Firma,      &r.Stredisko,  &r.Vykon, &r.Zakazka,
                        &r.UcetMD,    &r.UcetD,      &r.DokladS,    &r.Agenda,     &r.TypDPH};
    int column = 0;
    for (QString* text : texts)
        *text = st.text(column++);
    r.Stornovano = st.boolean(column++);
    double* reals[] = {&r.Celkem,        &r.Uhrazeno,     &r.Zalohy,        &r.UhrazenoDrive,
                       &r.CelkemVlastni, &r.UhrazVlastni, &r.ZalohyVlastni, &r.UhrazenoDriveVlastni,
                       &r.BezDane,       &r.ZaklDPHz,     &r.DPHz,          &r.ZaklDPHs,
                       &r.DPHs};
    for (double* real : reals)
        *real = st.real(column++);
    // A null date becomes an invalid one, which TakeVatFromPaidDocument takes as a document
    // without VAT.
    r.DatumDPH = st.isNull(column) ? QDate() : st.date(column);
    ++column;
    // The CPZZ row joined to it: known where the row names its series (the
    // join's equality then finds what a look-up by the key finds).
    r.PzzKnown = !st.isNull(0);
    // At this point column is 32, so column + 2 is the number joined from CPZZ. It tells whether a
    // row was joined; the direction cannot, since UpdatePZZRecord stores an empty direction as
    // null in a row that does exist.
    r.PzzFound = r.PzzKnown && !st.isNull(column + 2);
    if (r.PzzFound) {
        r.PzzSmerPlatby = st.text(column);
        r.PzzMena = st.text(column + 1);
    }
    return r;
}

// "select <the row's columns and its CPZZ row's> from CPZ p left join CPZZ z":
// the columns of PaidRowColumns (alias p), then CPZZ's SmerPlatby, Mena
// and DoklSCislo (null when the row has no CPZZ row). The primary key of
// CPZZ is the paid document's key, so a row joins at most one.
SqlBuilder PaidRowSelect(db::Database& database, QString* cachedText)
{
    // A batch keeps the text for its items (the tables do not change
    // while it lives).
    if (cachedText && !cachedText->isEmpty()) {
        // The text up to the join has no bound values, so it can be given to a new builder as it
        // is, and the caller then adds its own condition.
        SqlBuilder cached;
        cached.raw(*cachedText);
        return cached;
    }
    const QString cpz = database.requireTable(u"CPZ.DB"_s), cpzz = database.requireTable(u"CPZZ.DB"_s);
    SqlBuilder q;
    q.raw(u"select "_s);
    bool first = true;
    for (const QString& column : PaidRowColumns()) {
        if (!first)
            q.raw(u", "_s);
        first = false;
        q.raw(u"p."_s).ident(column);
    }
    for (const QString& column : {u"SmerPlatby"_s, u"Mena"_s, u"DoklSCislo"_s})
        q.raw(u", z."_s).ident(column);
    // The left join keeps a paid document that has no row in CPZZ. An inner join would make such a
    // document look as if it did not exist.
    q.raw(u" from "_s).ident(cpz).raw(u" p left join "_s);
    q.ident(cpzz).raw(u" z on z."_s).ident(u"DoklSRada"_s).raw(u" = p."_s);
    q.ident(u"DoklSRada"_s).raw(u" and z."_s).ident(u"DoklSCislo"_s).raw(u" = p."_s).ident(u"DoklSCislo"_s);
    // The text is kept before any caller adds a condition, so the same start serves both the
    // look-up by key and the one by symbol.
    if (cachedText)
        *cachedText = q.sql();
    return q;
}

}  // namespace

// Reads a paid document by its key. In a batch of bank items the row found last is kept, so a
// document just identified by CountPZByVarSym is answered without another query. When nothing is
// found the row comes back with Found not set, which callers must test first.
TdmC::TPaidRow TdmC::PaidRow(const QString& doklSRada, const QString& doklSCislo)
{
    // One row is kept, and both parts of its key must agree. An item that pays another document
    // goes to the database and replaces it.
    if (m_bankItemsBatch && m_batchPaidRow && m_batchPaidRow->DoklSRada == doklSRada &&
        m_batchPaidRow->DoklSCislo == doklSCislo)
        return *m_batchPaidRow;
    db::Database& database = SharedDb();
    // Outside a batch no text is kept, since the member that would hold it belongs to the batch.
    SqlBuilder q = PaidRowSelect(database, m_bankItemsBatch ? &m_batchPaidRowSelect : nullptr);
    q.raw(u" where "_s);
    // The key as SqlBuilder::equals compares it (a null value "is null"),
    // on the receivables' own columns.
    const QVariantList key{doklSRada, doklSCislo};
    const QStringList keyFields{u"DoklSRada"_s, u"DoklSCislo"_s};
    for (int i = 0; i < 2; ++i) {
        if (i)
            q.raw(u" and "_s);
        q.raw(u"p."_s).ident(keyFields[i]);
        if (key[i].isNull())
            q.raw(u" is null"_s);
        else
            q.raw(u" = "_s).value(key[i]);
    }
    db::Statement st = database.prepare(q);
    TPaidRow row;
    if (st.next())
        row = PaidRowOf(st);
    // A miss is not remembered, so asking again for a document that was not there reads the table
    // again.
    if (m_bankItemsBatch && row.Found)
        m_batchPaidRow = row;
    return row;
}

// Fills the VAT of a payment from the document it pays, in proportion to the amount paid. On false
// vat is left as it was: no open firm, no such document, one without a VAT date, or, in double
// entry, a document that is not an advance one.
bool TdmC::TakeVatFromPaidDocument(const QString& doklSRada, const QString& doklSCislo, double castkaVlastni,
                                   const QDate& kdyUcPripad, TVatBreakdown& vat)
{
    if (!IsFirmaOpen())
        return false;
    const TPaidRow row = PaidRow(doklSRada, doklSCislo);
    if (!row.Found || !row.DatumDPH.isValid())
        return false;
    // Types P and Z are the advance documents. Double entry takes VAT over from these alone, while
    // single entry takes it from any document with a VAT date.
    const bool advance = row.TypDokladu == u"P"_s || row.TypDokladu == u"Z"_s;
    if (!advance && ledger::dmL->IsDoubleEntry())
        return false;
    // The share is computed in the home currency. A payment of 605 on a total of 1210 gives 0.5,
    // so a base of 1000 becomes 500 and VAT of 210 becomes 105. A payment as large as the total or
    // larger takes the parts whole, and so does a total of zero, which cannot be divided by.
    const double celkem = row.CelkemVlastni;
    // A partial payment takes its share of every part.
    const double share = celkem != 0.0 && std::abs(castkaVlastni) < std::abs(celkem) ? castkaVlastni / celkem : 1.0;
    vat.TypDPH = row.TypDPH;
    // Each part is rounded to hundredths for itself, so several partial payments need not add up
    // to the document to the last hundredth.
    vat.BezDane = RoundEx(-2, row.BezDane * share);
    vat.ZaklDPHz = RoundEx(-2, row.ZaklDPHz * share);
    vat.DPHz = RoundEx(-2, row.DPHz * share);
    vat.ZaklDPHs = RoundEx(-2, row.ZaklDPHs * share);
    vat.DPHs = RoundEx(-2, row.DPHs * share);
    // For an advance the VAT is processed with the payment and dated by the payment's accounting
    // date. Otherwise the figures are carried along with the document's own VAT date and not
    // processed again.
    vat.ZpracovatDPH = advance;
    vat.DatumDPH = advance ? kdyUcPripad : row.DatumDPH;
    return true;
}

QString TdmC::PZPaymentStateText()
{
    return PaymentStateText(StateOf(taPZ), JournalSettings().Mena, QDate::currentDate());
}

// Keeps the row of directions and currencies for one document: it is updated, and inserted when
// the update met no row. The caller need not know whether it exists, so new and changed records
// use the same call. An empty direction or currency is stored as null.
bool TdmC::UpdatePZZRecord(const QString& doklSRada, const QString& doklSCislo, const QString& smerPlatby,
                           const QString& mena)
{
    db::Database& database = SharedDb();
    const QString table = database.requireTable(u"CPZZ.DB"_s);
    const SqlBuilder key = SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {doklSRada, doklSCislo});
    const QVariant smer = smerPlatby.isEmpty() ? QVariant() : QVariant(smerPlatby);
    const QVariant currency = mena.isEmpty() ? QVariant() : QVariant(mena);
    if (database.exec(SqlBuilder::update(table, {u"SmerPlatby"_s, u"Mena"_s}, {smer, currency}, key)) == 0)
        database.exec(SqlBuilder::insert(table, {u"DoklSRada"_s, u"DoklSCislo"_s, u"SmerPlatby"_s, u"Mena"_s},
                                         {doklSRada, doklSCislo, smer, currency}));
    return true;
}

// Returns whether a row was there. Both callers in the rules ignore it, as a missing row needs no
// removal.
bool TdmC::DeletePZZRecord(const QString& doklSRada, const QString& doklSCislo)
{
    db::Database& database = SharedDb();
    return database.exec(
               SqlBuilder::remove(database.requireTable(u"CPZZ.DB"_s),
                                  SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {doklSRada, doklSCislo}))) > 0;
}

// Finds the document a payment belongs to by its variable symbol. The count is returned, and
// dokladS is filled when exactly one document has the symbol; with two or more the choice is not
// made here. In a batch the single row is also kept in m_batchPaidRow, where PaidRow finds it.
int TdmC::CountPZByVarSym(const QString& varSym, QString& dokladS)
{
    dokladS.clear();
    try {
        db::Database& database = SharedDb();
        // A batch item reads the rows themselves: the one it then pays
        // needs no read of its own.
        const bool batch = m_bankItemsBatch != nullptr;
        if (batch) {
            // A symbol read ahead is answered from memory, also when its count is zero. One that
            // is missing in the map, because it was not read ahead or was dropped by
            // ForgetVarSymsOf, is read from the database below.
            if (const auto ahead = m_batchVarSyms.constFind(varSym); ahead != m_batchVarSyms.constEnd()) {
                if (ahead->Count == 1) {
                    dokladS = ahead->Only->DokladS;
                    m_batchPaidRow = ahead->Only;
                }
                return ahead->Count;
            }
        }
        SqlBuilder q;
        if (batch) {
            q = PaidRowSelect(database, &m_batchPaidRowSelect);
        } else {
            q.raw(u"select "_s).ident(u"DokladS"_s);
            q.raw(u" from "_s).ident(database.requireTable(u"CPZ.DB"_s));
        }
        // The symbol's index is case-insensitive: its comparison finds the
        // candidates by the index, the exact one keeps the symbol as typed.
        q.raw(u" where "_s).ident(u"VarSym"_s).raw(u" collate "_s + QLatin1String(db::kCollationCzechCI) + u" = "_s);
        // The symbol is bound twice, once for the comparison by the index and once for the exact
        // one. Both conditions have to hold for a row to count.
        q.value(varSym).raw(u" and "_s).ident(u"VarSym"_s).raw(u" = "_s).value(varSym);
        db::Statement st = database.prepare(q);
        int count = 0;
        std::optional<TPaidRow> only;
        while (st.next()) {
            // Rows after the first are counted but not read, since with more than one the
            // designation is dropped anyway.
            if (++count != 1)
                continue;
            if (batch) {
                only = PaidRowOf(st);
                dokladS = only->DokladS;
            } else {
                dokladS = st.text(0);
            }
        }
        // Clears the designation taken from the first row when a second one followed. The kept row
        // of the batch is replaced just for a single match, so an unclear symbol does not leave a
        // wrong document there.
        if (count != 1)
            dokladS.clear();
        else if (only)
            m_batchPaidRow = std::move(only);
        return count;
    } catch (const std::exception&) {
        // A failed read gives the same answer as a symbol no document has, so the caller goes on
        // without a match.
        return 0;
    }
}

// Fills m_batchVarSyms for the items of a batch, so that CountPZByVarSym needs no query for each
// of them. What an earlier call read is thrown away first, so the map describes the symbols of
// this call alone.
void TdmC::ReadVarSymsAhead(const QStringList& varSyms)
{
    m_batchVarSyms.clear();
    QStringList symbols;
    // Each different symbol is entered with a count of zero before the query. A symbol that no row
    // has then stays in the map as zero, which later says "no such document" without asking the
    // database. Empty symbols are left out.
    for (const QString& varSym : varSyms)
        if (!varSym.isEmpty() && !m_batchVarSyms.contains(varSym)) {
            m_batchVarSyms.insert(varSym, TVarSymRows{});
            symbols << varSym;
        }
    if (symbols.isEmpty())
        return;
    db::Database& database = SharedDb();
    const QString cpz = database.requireTable(u"CPZ.DB"_s), cpzz = database.requireTable(u"CPZZ.DB"_s);
    const QString ci = QLatin1String(db::kCollationCzechCI);
    // The symbols go by blocks of one size (the last filled with nulls,
    // which match no row), so that one prepared text serves every block.
    // The candidates come by the case-insensitive comparison that the
    // symbol's index answers, as the item's own read finds them; of these
    // a row belongs to the symbol its text is: the column's own comparison
    // holds texts equal only when they are the same.
    constexpr qsizetype kBlock = 64;
    // The symbol is selected after the 32 columns of the document and the 3 of CPZZ, that is at
    // index 35. It follows the size of the list, so adding a column there does not shift it out of
    // place.
    const int symbolColumn = int(PaidRowColumns().size()) + 3;
    // With 70 symbols two queries run: the first with 64 of them, the second with the remaining 6
    // and 58 nulls.
    for (qsizetype from = 0; from < symbols.size(); from += kBlock) {
        SqlBuilder q;
        q.raw(u"select "_s);
        for (const QString& column : PaidRowColumns())
            q.raw(u"p."_s).ident(column).raw(u", "_s);
        for (const QString& column : {u"SmerPlatby"_s, u"Mena"_s, u"DoklSCislo"_s})
            q.raw(u"z."_s).ident(column).raw(u", "_s);
        q.raw(u"p."_s).ident(u"VarSym"_s).raw(u" from "_s).ident(cpz).raw(u" p left join "_s).ident(cpzz);
        q.raw(u" z on z."_s).ident(u"DoklSRada"_s).raw(u" = p."_s).ident(u"DoklSRada"_s).raw(u" and z."_s);
        q.ident(u"DoklSCislo"_s).raw(u" = p."_s).ident(u"DoklSCislo"_s);
        q.raw(u" where p."_s).ident(u"VarSym"_s).raw(u" collate "_s + ci + u" in ("_s);
        for (qsizetype i = 0; i < kBlock; ++i) {
            if (i)
                q.raw(u", "_s);
            q.value(from + i < symbols.size() ? QVariant(symbols.at(from + i)) : QVariant());
        }
        q.raw(u")"_s);
        db::Statement st = database.prepare(q);
        while (st.next()) {
            // The query compares without regard to case, the map does not. A row with AB1 that
            // came up for the asked symbol ab1 is passed over here, unless AB1 was asked for as
            // well.
            const auto found = m_batchVarSyms.find(st.text(symbolColumn));
            if (found == m_batchVarSyms.end())
                continue;
            TVarSymRows& rows = *found;
            // The row is kept while it is the single one. The second match drops it and later ones
            // just raise the count, so Only is filled exactly when Count is 1, as CountPZByVarSym
            // relies on.
            if (++rows.Count == 1)
                rows.Only = PaidRowOf(st);
            else
                rows.Only.reset();
        }
    }
}

// Drops the symbols whose single document is the given one, so that the next question for them
// reads the database again and not the row as it was before a change. Symbols with no document or
// with several hold no row and stay.
void TdmC::ForgetVarSymsOf(const QString& doklSRada, const QString& doklSCislo)
{
    for (auto it = m_batchVarSyms.begin(); it != m_batchVarSyms.end();) {
        // Erasing gives back the next position, so the loop must not step on after it.
        if (it->Only && it->Only->DoklSRada == doklSRada && it->Only->DoklSCislo == doklSCislo)
            it = m_batchVarSyms.erase(it);
        else
            ++it;
    }
}

// Decides between a receivable and a payable for the current record of taPZ. The agendas of issued
// and received invoices decide for themselves; otherwise the direction of the kind does.
bool TdmC::IsPZIncoming()
{
    const QString agenda = taPZ.FieldByName(u"Agenda"_s)->AsString();
    if (agenda == u"VF"_s)
        return true;
    if (agenda == u"PF"_s)
        return false;
    const QString druh = taPZ.FieldByName(u"Druh"_s)->AsString();
    if (!ledger::dmL || !ledger::dmL->taDruhy.Active())
        return true;
    // Whatever is not V counts as incoming: a kind that is not in the list, one with no direction,
    // and, by the test above, a list that is not open.
    return ledger::dmL->taDruhy.Lookup(u"Druh"_s, druh, u"SmerPlatby"_s).toString() != u"V"_s;
}

// Brings the journal into line with the record before it is stored. Mode A writes its lines anew,
// a mode changed from A removes them, and otherwise nothing happens. True means the save may go
// on, also when nothing was written. A batch caller gets false on a refusal, while in the
// interactive save the refusal stops the save with its reason.
bool TdmC::PostPZToJournal(bool batchMode)
{
    if (!IsFirmaOpen())
        return false;
    // In single entry this method writes nothing and lets the save go on.
    if (!ledger::dmL->IsDoubleEntry())
        return true;
    TSkipPaidScope skip(*this);
    TDataSet& ds = taPZ;
    const auto text = [&ds](const QString& name) { return ds.FieldByName(name)->AsString(); };
    const QString caption = ledger::dmL->PZCaption();
    const QString uctovano = text(u"Uctovano"_s);
    // A new record has no earlier lines, so neither an old designation nor a removal is looked for
    // later.
    const bool inserting = ds.State() == TDataSetState::dsInsert;
    // Posted before the data closing: its lines are of the closed period.
    const auto keptFromEarlierPeriod = [&] {
        if (uctovano != u"M"_s)
            return false;
        if (!batchMode)
            payments::WarnAfterSave(caption,
                                    u"Zaúčtování bylo provedeno v dřívějším období (před uzávěrkou dat). "
                                    "Nelze podruhé zaúčtovat."_s);
        return true;
    };
    // A refusal of the core stops the save with its reason; a batch caller
    // decides itself.
    const auto refused = [&] {
        if (!batchMode)
            Refuse(kRefusalPostingFailed, payments::kPostingFailed);
        return false;
    };
    // Lines changed by hand stay unless the user wants them written anew
    // (never in a batch).
    const auto handDecision = [&](const QString& decision, const QString& question) {
        // In a batch the answer is no without a question, so lines changed by hand are kept there.
        return !batchMode && HandPostingDecision(ds, false, decision, question, caption);
    };
    // The record may be stored unposted when its writing fails and the user says so.
    std::optional<TStoreUnpostedOffer> offer;
    if (!batchMode)
        offer.emplace(*this);
    if (text(u"ZpusobUctovani"_s) == u"A"_s) {
        // When the user keeps the lines changed by hand, the record is still saved. The journal
        // and the state R are left as they are.
        if (uctovano == u"R"_s && !handDecision(kDecisionRePost, payments::kRePost))
            return true;
        if (keptFromEarlierPeriod())
            return true;
        TJournalPosting p;
        p.OldDoklRada = text(u"DoklSRada"_s);
        p.OldDoklCislo = text(u"DoklSCislo"_s);
        // After a changed designation the lines still stand under the one held at the start of the
        // edit, so that one is given as the old key. A batch walks other records than the one last
        // edited, so the remembered values would belong to a different document and are not used.
        if (!batchMode && !inserting && !m_oldPZValues.isEmpty()) {
            p.OldDoklRada = m_oldPZValues.value(ds.FieldByName(u"DoklSRada"_s)->Index()).toString();
            p.OldDoklCislo = m_oldPZValues.value(ds.FieldByName(u"DoklSCislo"_s)->Index()).toString();
        }
        p.DoklRada = text(u"DoklSRada"_s);
        p.DoklCislo = text(u"DoklSCislo"_s);
        p.KdyUcPripad = ds.FieldByName(u"KdyUcPripad"_s)->AsDate();
        // The lines carry PZ, the agenda by which the maintenance finds the lines of receivables
        // and payables in the journal.
        p.Agenda = u"PZ"_s;
        p.Doklad = text(u"DokladS"_s);
        p.DoklSRada = p.DoklRada;
        p.DoklSCislo = p.DoklCislo;
        p.VarSym = text(u"VarSym"_s);
        p.ParZnak = text(u"ParZnak"_s);
        p.Text = text(u"Text"_s);
        p.Druh = text(u"Druh"_s);
        p.SmerPlatby = text(u"SmerPlatby"_s);
        p.Firma = text(u"Firma"_s);
        p.Stredisko = text(u"Stredisko"_s);
        p.Vykon = text(u"Vykon"_s);
        p.Zakazka = text(u"Zakazka"_s);
        p.Poznamka = text(u"Poznamka"_s);
        // The journal gets the amount in the home currency, not the document's own Celkem.
        p.Celkem = ds.FieldByName(u"CelkemVlastni"_s)->AsFloat();
        p.WithVatLines = ds.FieldByName(u"ZpracovatDPH"_s)->AsBoolean();
        p.UcetMD = text(u"UcetMD"_s);
        p.UcetD = text(u"UcetD"_s);
        p.TypDPH = text(u"TypDPH"_s);
        p.DPHz = ds.FieldByName(u"DPHz"_s)->AsFloat();
        p.DPHs = ds.FieldByName(u"DPHs"_s)->AsFloat();
        p.BatchMode = batchMode;
        const TPostResult result = PostDocumentToJournal(p);
        if (result == TPostResult::Refused)
            return refused();
        // The core decided that the record is stored without lines. If it was posted before, the
        // old lines must go, or the journal would show a document whose state says N.
        if (result == TPostResult::Unposted) {
            // Stored without its lines: its earlier lines go too.
            offer.reset();
            if (!inserting &&
                UnpostDocumentFromJournal(p.OldDoklRada, p.OldDoklCislo, 0, true, 0) != TPostResult::Written)
                return refused();
        }
        // A record read in browse state (the maintenance's re-posting) is
        // marked by its caller from the journal.
        if (payments::Editing(ds))
            ds.FieldByName(u"Uctovano"_s)->SetValue(result == TPostResult::Written ? u"A"_s : u"N"_s);
        return true;
    }
    // The mode left "A" during this edit: the lines go.
    if (!m_oldPZValues.isEmpty() &&
        m_oldPZValues.value(ds.FieldByName(u"ZpusobUctovani"_s)->Index()).toString() == u"A"_s) {
        // The lines being removed are subject to the same two protections as those being
        // rewritten: changes made by hand need the user's consent, and lines of an earlier period
        // stay.
        if (uctovano == u"R"_s && !handDecision(kDecisionUnpost, payments::kUnpost))
            return true;
        if (keptFromEarlierPeriod())
            return true;
        offer.reset();
        // The removal uses the designation from the start of the edit, since the lines are stored
        // under it even if the record now has another.
        const TPostResult result = UnpostDocumentFromJournal(
            m_oldPZValues.value(ds.FieldByName(u"DoklSRada"_s)->Index()).toString(),
            m_oldPZValues.value(ds.FieldByName(u"DoklSCislo"_s)->Index()).toString(), 0, true, 0);
        if (result == TPostResult::Refused)
            return refused();
        if (payments::Editing(ds))
            ds.FieldByName(u"Uctovano"_s)->SetValue(u"N"_s);
    }
    return true;
}

bool TdmC::CheckPZErrors(data::TCheckList& errors, TField* field, bool full)
{
    return CheckPZErrors(errors, taPZ, field, full);
}

// Adds the errors of a record to the list and returns whether this call added any. Without a field
// the whole record is tested; with one, the tests tied to that field run, as when the user leaves
// it. The tests of single values need full, while those of the VAT figures against each other need
// the whole record. Records of invoices are not checked here.
bool TdmC::CheckPZErrors(data::TCheckList& errors, TDataSet& record, TField* field, bool full)
{
    if (!IsFirmaOpen())
        return false;
    TDataSet& ds = record;
    const auto f = [&ds](const QString& name) { return ds.FieldByName(name); };
    const QString agenda = f(u"Agenda"_s)->AsString();
    if (agenda == u"PF"_s || agenda == u"VF"_s)
        return false;
    // The list may already hold entries of the caller, so the result compares its length before
    // and after.
    const int before = static_cast<int>(errors.Lines.size());
    // True for the named field when that one is being checked, and for any field when the whole
    // record is.
    const auto is = [field, &f](const QString& name) { return !field || field == f(name); };
    // An empty text passes, so a symbol left out is no error. Digits outside 0 to 9, such as those
    // of other scripts, do not pass.
    const auto digits = [](const QString& s) {
        for (const QChar c : s)
            if (c < u'0' || c > u'9')
                return false;
        return true;
    };
    if (full) {
        // Required fields are tested with the whole record only, so that a user filling in a new
        // record is not stopped by fields not reached yet.
        if (!field) {
            int count = 0;
            for (const QString& name : {u"DokladS"_s, u"KdyVystaveno"_s, u"KdyUcPripad"_s, u"DatumSpl"_s, u"Druh"_s})
                ledger::CheckRequiredField(f(name), errors, count, true);
            ledger::dmL->CheckDocumentDesignationKeys(f(u"DokladS"_s), f(u"DoklSRada"_s), f(u"DoklSCislo"_s), count,
                                                      errors);
        }
        // The series of a window that shows one series: the one chosen there.
        if (dataset::TDataSource* master = &ds == &taPZ ? taPZ.MasterSource() : nullptr;
            master && master->DataSet() && is(u"DokladS"_s) && !f(u"DokladS"_s)->AsString().isEmpty())
            ledger::dmL->ValidateDocumentNumber(errors, f(u"DokladS"_s), u"PZ"_s, false, master->DataSet());
        for (const QString& name : {u"VarSym"_s, u"SpecSym"_s, u"KonSym"_s})
            if (is(name) && !digits(f(name)->AsString()))
                errors.Add(u"Chybný nenumerický znak. Zadejte pouze číslice (0..9)."_s, f(name));
        const QString typ = f(u"TypDokladu"_s)->AsString();
        // The first letter alone decides: D, F, J, P and Z are known. An empty type passes.
        if (is(u"TypDokladu"_s) && !typ.isEmpty() && !u"DFJPZ"_s.contains(typ.front()))
            errors.Add(u"Chybný typ dokladu %1 (seznam možných hodnot zobrazíte klávesou F12)."_s.arg(typ),
                       f(u"TypDokladu"_s));
        // The right to post is asked for when a record in edit or insert state is checked as a
        // whole with mode A. A record merely read in browse state is not reported for it.
        if (!field && ds.State() != TDataSetState::dsBrowse && f(u"ZpusobUctovani"_s)->AsString() == u"A"_s &&
            data::CurrentUser && !data::CurrentUser->HasRight(data::EntityPohledavkyZavazky, 260))
            errors.Add(
                u"Nemáte právo automaticky zaúčtovat do deníku. Změňte způsob účtování nebo upravte "
                "uživatelská práva."_s,
                f(u"ZpusobUctovani"_s));
        const QString druh = f(u"Druh"_s)->AsString();
        const QVariant druhSmer = druh.isEmpty() || !ledger::dmL->taDruhy.Active()
                                      ? QVariant()
                                      : ledger::dmL->taDruhy.Lookup(u"Druh"_s, druh, u"SmerPlatby"_s);
        // Looked up apart from the direction, because a kind can be in the list without one.
        // Judged by the direction alone, such a kind would be reported as unknown.
        const bool druhFound = !druh.isEmpty() && ledger::dmL->taDruhy.Active() &&
                               !ledger::dmL->taDruhy.Lookup(u"Druh"_s, druh, u"Druh"_s).isNull();
        if (is(u"Druh"_s) && !druh.isEmpty() && !druhFound)
            errors.Add(u"Chybný druh účtování %1. Opravte druh nebo jej doplňte do seznamu druhů."_s.arg(druh),
                       f(u"Druh"_s));
        const QString smer = f(u"SmerPlatby"_s)->AsString();
        if (is(u"SmerPlatby"_s) && smer != u"P"_s && smer != u"V"_s)
            errors.Add(u"Chybný směr platby %1 (seznam možných hodnot zobrazíte klávesou F12)."_s.arg(smer),
                       f(u"SmerPlatby"_s));
        if (is(u"SmerPlatby"_s) && !druh.isEmpty()) {
            const QString kindSmer = druhSmer.toString();
            // In double entry a kind without a direction goes with either one. In single entry the
            // two must be equal, so a kind with no direction and a record with P are reported
            // there and not in double entry.
            const bool differs =
                ledger::dmL->IsDoubleEntry() ? !kindSmer.isEmpty() && kindSmer != smer : kindSmer != smer;
            if (differs)
                errors.Add(
                    u"Směr platby neodpovídá zadanému druhu. Opravte směr platby nebo zkontrolujte směr "
                    "platby v seznamu druhů."_s,
                    f(u"SmerPlatby"_s));
        }
        if (ledger::dmL->IsDoubleEntry()) {
            for (const QString& name : {u"UcetMD"_s, u"UcetD"_s}) {
                const QString ucet = f(name)->AsString();
                if (!is(name) || ucet.isEmpty())
                    continue;
                // PocetAU above zero marks an account that has analytic ones below it, and these
                // have to be used in its place. Whether the account exists is tested first, since
                // a missing one has no count either.
                const QVariant pocetAU = ledger::dmL->taRozvrh.Lookup(u"Ucet"_s, ucet, u"PocetAU"_s);
                if (ledger::dmL->taRozvrh.Lookup(u"Ucet"_s, ucet, u"Ucet"_s).isNull())
                    errors.Add(
                        u"Účet %1 není v účtovém rozvrhu. Opravte účet nebo jej doplňte do účtového "
                        "rozvrhu."_s.arg(ucet),
                        f(name));
                else if (pocetAU.toInt() != 0)
                    errors.Add(
                        u"Použitý syntetický účet %1 bez analytiky. U účtů, které mají v účtovém rozvrhu "
                        "analytické účty, použijte analytický účet."_s.arg(ucet),
                        f(name));
            }
        }
        if (ledger::dmL->IsDoubleEntry()) {
            const QString mode = f(u"ZpusobUctovani"_s)->AsString();
            if (is(u"ZpusobUctovani"_s) && !(mode == u"A"_s || mode == u"N"_s || mode == u"P"_s || mode == u"?"_s))
                errors.Add(u"Chybný způsob účtování %1 (seznam možných hodnot zobrazíte klávesou F12)."_s.arg(mode),
                           f(u"ZpusobUctovani"_s));
            // Accounts become required with mode A, as the lines are written from them. A record
            // kept unposted may be stored without them.
            if (!field && mode == u"A"_s) {
                int count = 0;
                ledger::CheckRequiredField(f(u"UcetMD"_s), errors, count, true);
                ledger::CheckRequiredField(f(u"UcetD"_s), errors, count, true);
            }
        }
    }
    // The VAT figures are judged against each other, so these tests wait for the whole record.
    // They do not depend on full.
    if (!field) {
        const QDate datumDPH = f(u"DatumDPH"_s)->AsDate();
        const bool withVat = datumDPH.isValid();
        if (withVat && f(u"TypDokladu"_s)->AsString() == u"Z"_s)
            errors.Add(u"Zálohová faktura s DPH. U typu dokladu Z (zálohová faktura) nezadávejte informace o DPH."_s,
                       f(u"DatumDPH"_s));
        if (withVat && f(u"TypDPH"_s)->AsString().isEmpty())
            errors.Add(
                u"Zadané datum DPH a nevyplněný typ DPH. Zadejte typ DPH (seznam možných hodnot zobrazíte "
                "klávesou F12)."_s,
                f(u"TypDPH"_s));
        // Amounts are rounded to hundredths before the test, so a remainder of 0.004 does not
        // count as a filled VAT figure. Null and zero are treated alike.
        bool anyVat = false;
        for (const QString& name : {u"ZaklDPHz"_s, u"DPHz"_s, u"ZaklDPHs"_s, u"DPHs"_s, u"BezDane"_s})
            anyVat = anyVat || RoundEx(-2, f(name)->AsFloat()) != 0.0;
        if (!withVat && anyVat)
            errors.Add(
                u"Nezadané datum DPH a vyplněné informace o DPH. U zdanitelného plnění doplňte datum DPH, u "
                "nezdanitelného plnění smažte informace o DPH."_s,
                f(u"DatumDPH"_s));
        // The counterpart of the test before: a VAT date and VAT figures have to be there together
        // or be missing together.
        if (withVat && !anyVat)
            errors.Add(
                u"Zadané datum DPH a nevyplněné informace o DPH. U zdanitelného plnění doplňte informace o "
                "DPH, u nezdanitelného plnění smažte datum DPH."_s,
                f(u"DatumDPH"_s));
        const QString typDPH = f(u"TypDPH"_s)->AsString();
        if (withVat && !typDPH.isEmpty()) {
            const QVariant plneni = ledger::dmL->taSDph.Active()
                                        ? ledger::dmL->taSDph.Lookup(u"TypDPH"_s, typDPH, u"Plneni"_s)
                                        : QVariant();
            // A list of VAT types that is not open gives the same error as an unknown type,
            // because the type cannot be confirmed.
            if (!ledger::dmL->taSDph.Active() ||
                ledger::dmL->taSDph.Lookup(u"TypDPH"_s, typDPH, u"TypDPH"_s).isNull()) {
                errors.Add(
                    u"Typ DPH %1 není v seznamu typů DPH. Opravte typ DPH nebo jej doplňte do seznamu typů "
                    "DPH."_s.arg(typDPH),
                    f(u"TypDPH"_s));
            } else {
                const QString kind = plneni.toString();
                const QString smer = f(u"SmerPlatby"_s)->AsString();
                // Direction P needs a type of supply U, direction V one that begins with P or V.
                // With any other direction this test passes, as the direction itself is reported
                // by its own test.
                const bool fits = smer == u"P"_s   ? kind == u"U"_s
                                  : smer == u"V"_s ? kind.startsWith(u'P') || kind.startsWith(u'V')
                                                   : true;
                if (!fits)
                    errors.Add(
                        u"Typ DPH neodpovídá zadanému druhu (resp. typ plnění neodpovídá směru platby). "
                        "Uveďte typ DPH do souladu s druhem (resp. směrem platby)- u příjmu má být "
                        "uskutečněné plnění, u výdeje přijaté plnění nebo vrácení daně cizincům."_s,
                        f(u"TypDPH"_s));
            }
        }
    }
    return static_cast<int>(errors.Lines.size()) > before;
}

bool TdmC::CheckPZWarnings(data::TCheckList& warnings, TField* field, bool full)
{
    return CheckPZWarnings(warnings, taPZ, field, full);
}

// The findings the user may accept, collected with the same meaning of field and full as in
// CheckPZErrors. The save shows both lists in one dialog. Records of invoices are passed over here
// as well.
bool TdmC::CheckPZWarnings(data::TCheckList& warnings, TDataSet& record, TField* field, bool full)
{
    if (!IsFirmaOpen())
        return false;
    ledger::TdmL& l = *ledger::dmL;
    TDataSet& ds = record;
    const auto f = [&ds](const QString& name) { return ds.FieldByName(name); };
    const QString agenda = f(u"Agenda"_s)->AsString();
    if (agenda == u"PF"_s || agenda == u"VF"_s)
        return false;
    const int before = static_cast<int>(warnings.Lines.size());
    const auto is = [field, &f](const QString& name) { return !field || field == f(name); };
    // Amounts are compared in hundredths, the precision they are shown in.
    const auto amount = [&f](const QString& name) { return RoundEx(-2, f(name)->AsFloat()); };
    const QDate datumDPH = f(u"DatumDPH"_s)->AsDate();
    const bool withVat = datumDPH.isValid();
    const QString typDPH = f(u"TypDPH"_s)->AsString();
    const bool editing = ds.State() == TDataSetState::dsEdit || ds.State() == TDataSetState::dsInsert;
    if (!field) {
        // The legal rates come from the general registers.
        double basic = 0.0, reduced = 0.0;
        // The rates are compared when the record has a VAT date and the registers know the rates
        // of that day. If either is missing, no warning about the rates is given.
        const bool rates = withVat && data::GeneralDatabasesSet() && data::GetVatRatesAtDate(datumDPH, basic, reduced);
        if (rates && f(u"ESazbaDPHz"_s)->AsFloat() != basic)
            warnings.Add(u"Základní sazba DPH je rozdílná od sazby zadané v legislativních parametrech."_s,
                         f(u"ESazbaDPHz"_s));
        if (rates && f(u"ESazbaDPHs"_s)->AsFloat() != reduced)
            warnings.Add(u"Snížená sazba DPH je rozdílná od sazby zadané v legislativních parametrech."_s,
                         f(u"ESazbaDPHs"_s));
        QString message;
        if (l.CheckDruhMatchesVat(f(u"Druh"_s)->AsString(), f(u"ZpracovatDPH"_s)->AsBoolean(), datumDPH, message))
            warnings.Add(message, f(u"DatumDPH"_s));
        // The VAT at each rate against its base, at the record's rates.
        const double ownBasic = f(u"ESazbaDPHz"_s)->AsFloat();
        const double ownReduced = f(u"ESazbaDPHs"_s)->AsFloat();
        // The last letter of the field names picks the rate: z gives DPHz against ZaklDPHz, s
        // gives DPHs against ZaklDPHs. The warning is placed on the VAT field of the rate that
        // does not fit.
        for (const bool basicRate : {true, false}) {
            const QString rate = basicRate ? u"z"_s : u"s"_s;
            if (l.IsVatAmountOutOfTolerance(basicRate, ownReduced, ownBasic, amount(u"DPH"_s + rate),
                                            amount(u"ZaklDPH"_s + rate)))
                warnings.Add(
                    u"Daň neodpovídá základu daně v sazbě %1 (větší rozdíl, než jaký vzniká výpočtem z ceny s "
                    "daní a zaokrouhlením)."_s.arg(data::FormatVatPercent(basicRate ? ownBasic : ownReduced)),
                    f(u"DPH"_s + rate));
        }
        // Absolute values make the test work for credit notes too. A total of 100 with VAT of 80
        // and 30 is reported, because 110 is more than the document itself.
        if (withVat && std::abs(amount(u"CelkemVlastni"_s)) < std::abs(amount(u"DPHz"_s)) + std::abs(amount(u"DPHs"_s)))
            warnings.Add(u"Celková částka je menší než DPH. Zkontrolujte."_s, f(u"CelkemVlastni"_s));
        QStringList list;
        // The call fills list with the names of the amounts that have no line in the VAT return
        // for this type, and the message then shows them.
        if (withVat &&
            l.ListAmountsWithoutVatReturnLine(typDPH, amount(u"ZaklDPHz"_s), amount(u"DPHz"_s), amount(u"ZaklDPHs"_s),
                                              amount(u"DPHs"_s), amount(u"BezDane"_s), datumDPH, list))
            warnings.Add(
                u"Vyplnění údajů DPH neodpovídá zadanému typu DPH. U typu %1 se nezadává %2. Vyplňte jen "
                "údaje, které mají uveden řádek přiznání v seznamu typů DPH."_s.arg(typDPH, list.join(u", "_s)),
                f(u"TypDPH"_s));
        if (f(u"TypDokladu"_s)->AsString() == u"D"_s && f(u"CelkemVlastni"_s)->AsFloat() > 0.0)
            warnings.Add(
                u"Kladná částka u dobropisu. U typu dokladu D (dobropis) zadejte částku i údaje DPH záporně."_s,
                f(u"CelkemVlastni"_s));
    }
    if (full) {
        // The total against the sum of the VAT fields, unless the VAT type is a foreign one.
        const bool foreignType = l.taSDph.Active() && l.taSDph.Lookup(u"TypDPH"_s, typDPH, u"Zahranicni"_s).toBool();
        // For a foreign VAT type the total is not expected to equal the base and VAT together, so
        // the comparison is left out. Without a VAT date there are no parts to compare with.
        if (is(u"CelkemVlastni"_s) && withVat && !foreignType) {
            // The five amounts are added as whole hundredths, so the sum carries no binary
            // remainders into the comparison with the total.
            std::int64_t sum = 0;
            for (const QString& name : {u"ZaklDPHz"_s, u"DPHz"_s, u"ZaklDPHs"_s, u"DPHs"_s, u"BezDane"_s})
                sum += Hundredths(f(name)->AsFloat());
            if (ledger::AmountsDifferByOneOrMore(FromHundredths(sum), f(u"CelkemVlastni"_s)->AsFloat()))
                warnings.Add(
                    u"Celková částka neodpovídá součtu základů daně, DPH a nezdanitelného plnění. Zkontrolujte "
                    "zda chcete záznam takto ponechat."_s,
                    f(u"CelkemVlastni"_s));
        }
        if (is(u"BaUcet"_s))
            payments::CheckBankAccount(f(u"BaUcet"_s), warnings);
        const QString kod = f(u"KodBanky"_s)->AsString();
        if (is(u"KodBanky"_s) && !kod.isEmpty() && !payments::BankKnown(kod))
            warnings.Add(u"Neznámý kód banky %1. Opravte kód banky, nebo jej doplňte do seznamu bank."_s.arg(kod),
                         f(u"KodBanky"_s));
        // Asked for payables with a partner, while the record is being edited and outside a
        // household, since the account is needed for a payment order. A record just being read is
        // not reported.
        if (is(u"BaUcet"_s) && !l.IsHousehold() && editing && f(u"SmerPlatby"_s)->AsString() == u"V"_s &&
            !f(u"Firma"_s)->AsString().isEmpty() && f(u"BaUcet"_s)->AsString().isEmpty())
            warnings.Add(
                u"Není vyplněn bankovní účet. Pokud budete chtít vystavit převodní příkaz, doplňte bankovní "
                "účet příjemce."_s,
                f(u"BaUcet"_s));
        const QDate spl = f(u"DatumSpl"_s)->AsDate();
        const QDate vyst = f(u"KdyVystaveno"_s)->AsDate();
        // Both dates must be filled. A due date on the day of issue is accepted.
        if (spl.isValid() && vyst.isValid() && vyst > spl)
            warnings.Add(
                u"Datum splatnosti je starší než datum (okamžik) vystavení. Nastavte správně datum "
                "vystavení a splatnosti."_s,
                f(u"DatumSpl"_s));
        if (!field && editing && RoundEx(-2, f(u"Celkem"_s)->AsFloat()) == 0.0)
            warnings.Add(u"Nulová částka."_s, f(u"CelkemVlastni"_s));
    }
    return static_cast<int>(warnings.Lines.size()) > before;
}

// Gives the value to be offered for one field, computed from the other fields of the same record.
// It starts from the field's present value, so a field with no rule here, or one whose source is
// missing, comes back unchanged. In double entry the call also fills the two accounts, whichever
// field was asked for.
QVariant TdmC::GetPZDefaultValue(TField* field)
{
    if (!field)
        return {};
    if (!IsFirmaOpen())
        return field->Value();
    ledger::TdmL& l = *ledger::dmL;
    // The record is taken from the field itself and not from taPZ, so the defaults work for any
    // dataset with these fields.
    TDataSet& ds = *field->DataSet();
    const auto f = [&ds](const QString& name) { return ds.FieldByName(name); };
    const QString name = field->FieldName();
    const QString mena = f(u"Mena"_s)->AsString();
    const QDate vystaveno = f(u"KdyVystaveno"_s)->AsDate();
    // Money goes to the partner: a receivable's credit note, any other
    // direction's document that is not one.
    const bool credit = f(u"TypDokladu"_s)->AsString() == u"D"_s;
    // The two tests are compared with each other. A receivable's credit note gives true and true,
    // a payable's invoice false and false: money goes to the partner in both. A receivable's
    // invoice and a payable's credit note give unequal values, and the firm's own account is
    // offered.
    const bool toPartner = (f(u"SmerPlatby"_s)->AsString() == u"P"_s) == credit;
    QVariant value = field->Value();
    if (name == u"ParZnak"_s) {
        value = f(u"DokladS"_s)->Value();
    } else if (name == u"DatumSpl"_s) {
        // The firm's number of days is added to the date of issue: issued on 10 March with 14
        // days, the document is due on 24 March. Without a date of issue the present value stays.
        if (vystaveno.isValid())
            value = vystaveno.addDays(l.FirmaInt(u"SplatnostPohl"_s));
    } else if (name == u"Text"_s) {
        const QString druh = f(u"Druh"_s)->AsString();
        if (!druh.isEmpty() && l.taDruhy.Active())
            value = l.taDruhy.Lookup(u"Druh"_s, druh, u"Nazev"_s);
    } else if (name == u"VarSym"_s) {
        // The symbol is made from the document's number, except for received invoices, where the
        // value already there is left.
        if (f(u"Agenda"_s)->AsString() != u"PF"_s)
            value = ReplaceLeadingChars(u'0', f(u"DoklSCislo"_s)->AsString(), QChar());
    } else if (name == u"TypDokladu"_s) {
        value = l.taDoklRady.Lookup(u"Rada"_s, f(u"DoklSRada"_s)->AsString(), u"TypDokladu"_s);
    } else if (name == u"DatumDPH"_s) {
        const QString druh = f(u"Druh"_s)->AsString();
        const auto* firma = dynamic_cast<const data::TBoFirma*>(data::CurrentFirma());
        // A VAT date is offered to a VAT payer when the kind has a VAT type. In any other case the
        // field keeps what it has.
        if (firma && firma->PlatDPH() && !druh.isEmpty() && l.taDruhy.Active() &&
            !l.taDruhy.Lookup(u"Druh"_s, druh, u"TypDPH"_s).toString().isEmpty())
            value = f(u"KdyUcPripad"_s)->Value();
    } else if (name == u"TypDPH"_s) {
        // Depends on the VAT date, so the default of that date has to be in the record before this
        // one is asked for.
        if (f(u"DatumDPH"_s)->AsDate().isValid() && l.taDruhy.Active())
            value = l.taDruhy.Lookup(u"Druh"_s, f(u"Druh"_s)->AsString(), u"TypDPH"_s);
    } else if (name == u"Kurz"_s) {
        value = l.GetCurrencyRateForDate(mena, f(u"KdyUcPripad"_s)->AsDate());
    } else if (name == u"KurzMn"_s) {
        const QVariant units = l.taMeny.Active() ? l.taMeny.Lookup(u"Mena"_s, mena, u"Mnozstvi"_s) : QVariant();
        // The units must not be zero, as the rate is divided by them. A missing currency or zero
        // units count as 1.
        value = units.isNull() || units.toInt() == 0 ? 1 : units.toInt();
    } else if (name == u"DPHz"_s || name == u"DPHs"_s) {
        // The letter at the end of the name leads to the rate and the base of the same kind: DPHz
        // is computed from ESazbaDPHz and ZaklDPHz.
        const QString rate = name.right(1);
        value = data::FirmaVatAmount(f(u"ESazbaDPH"_s + rate)->AsFloat(), f(u"ZaklDPH"_s + rate)->AsFloat(),
                                     l.FirmaInt(u"DPHZaokMist"_s));
    } else if (name == u"CelkemVlastni"_s) {
        // Five empty parts give an empty total and not a zero, so a record without VAT figures is
        // not offered the amount 0.00. One filled part is enough for a sum.
        bool any = false;
        std::int64_t sum = 0;
        for (const QString& n : {u"ZaklDPHz"_s, u"DPHz"_s, u"ZaklDPHs"_s, u"DPHs"_s, u"BezDane"_s}) {
            any = any || !f(n)->IsNull();
            sum += Hundredths(f(n)->AsFloat());
        }
        value = any ? QVariant(FromHundredths(sum)) : QVariant();
    } else if (name == u"FirmaMisto"_s) {
        if (data::GeneralDatabasesSet())
            value = data::ObecByPSC(f(u"FirmaPSC"_s)->AsString());
    } else if (name == u"BaUcet"_s || name == u"KodBanky"_s || name == u"SpecSym"_s) {
        const QString firma = f(u"Firma"_s)->AsString();
        if (toPartner) {
            value = name == u"BaUcet"_s     ? l.LookupAdresyBaUcet(firma)
                    : name == u"KodBanky"_s ? l.LookupAdresyKodBanky(firma)
                                            : l.LookupAdresySpecSym(firma);
        } else if (ledger::TFirmaUctData own; l.GetMainFirmaUctData(own)) {
            // Without a main account of the firm nothing is assigned and the field keeps its
            // value.
            value = name == u"BaUcet"_s ? own.BaUcet : name == u"KodBanky"_s ? own.KodBanky : own.SpecSym;
        }
    }
    // The accounts of the series and kind, when exactly one kind gives them.
    if (l.IsDoubleEntry()) {
        QString ucetD, ucetMD;
        // The accounts are set together or not at all. If the series and kind do not lead to them,
        // those in the record stay.
        if (l.GetPostingAccounts(f(u"DoklSRada"_s)->AsString(), f(u"Druh"_s)->AsString(), ucetD, ucetMD)) {
            f(u"UcetMD"_s)->SetValueQuietly(ucetMD);
            f(u"UcetD"_s)->SetValueQuietly(ucetD);
        }
    }
    return value;
}

// The designation of a record: its series and number, a used number
// offered the next free one, the question for a changed designation of a
// stored record, then the agenda, direction and currency of the series.
void TdmC::PZDokladSChanged(TField& field)
{
    TDataSet& d = *field.DataSet();
    if (!IsFirmaOpen())
        return;
    ledger::TdmL& l = *ledger::dmL;
    const QString caption = l.PZCaption();
    TField* radaField = d.FieldByName(u"DoklSRada"_s);
    TField* cisloField = d.FieldByName(u"DoklSCislo"_s);
    // The typed text is split first, since everything below reads the series and number from their
    // own two fields.
    l.SplitDocumentNumberToFields(&field, caption, cisloField, radaField);
    const auto focus = [&field]() {
        if (PaidDocHooks().FocusEditor)
            PaidDocHooks().FocusEditor(&field, false);
    };
    QString proposal;
    // True means the number was used and the change is already answered. With a proposal the
    // record gets the next free number, without one it returns to the designation from the start.
    // Setting the field runs this whole rule again for the new text, so this run must end here.
    if (l.OfferNextFreeDocumentNumberOnChange(radaField, cisloField, m_pzEditStartRada, m_pzEditStartCislo, caption,
                                              proposal)) {
        focus();
        if (proposal.isEmpty()) {
            field.SetValue(m_pzEditStartRada + m_pzEditStartCislo);
        } else {
            cisloField->SetValue(proposal);
            field.SetValue(radaField->AsString() + proposal);
        }
        return;
    }
    const QString rada = radaField->AsString();
    const QString cislo = cisloField->AsString();
    const bool inserting = d.State() == TDataSetState::dsInsert;
    // The question is put when a stored record really got another designation and questions are
    // allowed. A new record is numbered freely.
    if (d.State() == TDataSetState::dsEdit && (rada != m_pzEditStartRada || cislo != m_pzEditStartCislo) &&
        AskOnFieldChange) {
        if (MsgBoxWarning(caption,
                          u"Změnil(a) jste označení dokladu, což není obvyklý úkon. Uložit změněné označení "
                          "dokladu?"_s,
                          MB_YESNO) != IDYES) {
            // Puts the designation from the start of the edit back. This runs the rule once more,
            // now with nothing changed, so the question does not come a second time.
            field.SetValue(m_pzEditStartRada + m_pzEditStartCislo);
            focus();
            return;
        }
        focus();
    }
    if (inserting) {
        // A new record takes the agenda of its series. A stored one keeps the agenda it has, and
        // just an empty one is filled.
        const QString agenda = l.LookupDoklRadyAgenda(rada);
        d.FieldByName(u"Agenda"_s)->SetValue(agenda.isEmpty() ? u"PZ"_s : agenda);
    } else if (d.FieldByName(u"Agenda"_s)->AsString().isEmpty()) {
        d.FieldByName(u"Agenda"_s)->SetValue(u"PZ"_s);
    }
    // Comes after the agenda, because IsPZIncoming reads it to choose the direction.
    d.FieldByName(u"SmerPlatby"_s)->SetValue(IsPZIncoming() ? u"P"_s : u"V"_s);
    // The currency is set last: its own rule fetches the rate and counts the payments, and for
    // that needs the designation and the direction in place.
    if (inserting)
        d.FieldByName(u"Mena"_s)->SetValue(l.taDoklRady.Lookup(u"Rada"_s, rada, u"Mena"_s));
    // Settled amounts are derived: what the payments pointing at this
    // designation have paid (the Mena rule has just done it on an insert).
    if (!inserting)
        RecomputePaidFromPayments(d);
}

// The series whose documents the window shows. Empty when the table has no master, the master is
// closed or has no row, or it has no field for the series; callers take an empty answer as "no
// series chosen".
QString TdmC::ChosenPZSeries()
{
    dataset::TDataSource* master = taPZ.MasterSource();
    TDataSet* series = master ? master->DataSet() : nullptr;
    if (!series || !series->Active() || series->IsEmpty() || !series->FindField(u"Rada"_s))
        return {};
    return series->FieldByName(u"Rada"_s)->AsString();
}

// Ties the behaviour of taPZ to its events. BeforeEdit remembers the values that the change rules,
// the posting and the save compare with later, and NewRecord forgets them. Questions to the user
// come before the unit of work, refusals and writes to other tables inside it. The rules of single
// fields are set when the table opens.
void TdmC::AttachPZRules()
{
    data::Rules(taPZ).On(data::TRecordEvent::CalcFields, [this](TDataSet& ds) {
        const TPZState s = StateOf(ds);
        const double vyrovnano = s.Uhrazeno + s.Zalohy + s.UhrazenoDrive;
        ds.FieldByName(u"CaVyrovnano"_s)->SetValue(vyrovnano);
        // Settled and remaining amounts in the document's currency are computed anew for each row
        // and not stored, so they follow any change of the three parts.
        ds.FieldByName(u"CaKUhrade"_s)->SetValue(s.Celkem - vyrovnano);
        // The same in the home currency, in whole hundredths.
        const std::int64_t vyrovnanoVlastni =
            Hundredths(s.UhrazVlastni) + Hundredths(s.ZalohyVlastni) + Hundredths(s.UhrazenoDriveVlastni);
        ds.FieldByName(u"CaVyrovnanoVlastni"_s)->SetValue(FromHundredths(vyrovnanoVlastni));
        // With a total of 100.10 and 33.37 settled, 10010 less 3337 gives 6673, shown as 66.73.
        ds.FieldByName(u"CaKUhradeVlastni"_s)->SetValue(FromHundredths(Hundredths(s.CelkemVlastni) - vyrovnanoVlastni));
        // Before the module is set up the home currency is empty. The text is made nevertheless,
        // so that opening the table does not depend on it.
        ds.FieldByName(u"CaStavUhrad"_s)
            ->SetValue(PaymentStateText(s, dmC ? dmC->JournalSettings().Mena : QString(), QDate::currentDate()));
        const QString typ = ds.FieldByName(u"TypDokladu"_s)->AsString();
        const QString typText = typ == u"F"_s   ? u"Faktura"_s
                                : typ == u"Z"_s ? u"Zálohová faktura"_s
                                : typ == u"P"_s ? u"Proforma faktura"_s
                                : typ == u"D"_s ? u"Dobropis"_s
                                : typ == u"J"_s ? u"Celní deklarace - JCD"_s
                                                : QString();
        ds.FieldByName(u"CaNazevTypuDokladu"_s)->SetValue(typText);
        // "Pohledávka" or "Závazek" by the direction, with the document
        // type in parentheses.
        QString typPZ;
        // Without a kind the name consists of the document type alone. A receivable's invoice
        // gives the direction followed by the type in parentheses.
        if (!ds.FieldByName(u"Druh"_s)->AsString().isEmpty()) {
            const QString smer = ds.FieldByName(u"SmerPlatby"_s)->AsString();
            typPZ = smer == u"P"_s ? u" Pohledávka "_s : smer == u"V"_s ? u" Závazek "_s : QString();
        }
        if (!typText.isEmpty())
            typPZ += u"("_s + typText + u") "_s;
        ds.FieldByName(u"CaNazevTypuPZ"_s)->SetValue(typPZ);
        ds.FieldByName(u"CaUctovanoNazev"_s)
            ->SetValue(UctovanoText(ds.FieldByName(u"Uctovano"_s)->AsString(), QString()));
        CalcDisplayFields(ds);
    });
    data::Rules(taPZ).On(data::TRecordEvent::NewRecord, [this](TDataSet& ds) {
        // The values of the record edited last must not be taken for the old ones of this record.
        // Empty old values tell the posting that there are no earlier lines under another
        // designation.
        m_oldPZValues.clear();
        // The next designation of the series chosen in the window; its
        // designation rule gives the agenda, direction and currency.
        if (const QString rada = ChosenPZSeries(); !rada.isEmpty() && IsFirmaOpen())
            ds.FieldByName(u"DokladS"_s)->SetValue(ledger::dmL->ProposeDocumentNumber(ds, rada));
        if (ledger::dmL)
            ds.FieldByName(u"ZpusobUctovani"_s)->SetValue(ledger::dmL->FirmaString(u"ImplZpusobUctovani"_s));
        ds.FieldByName(u"ZpracovatDPH"_s)->SetValue(false);
        // The firm's own account is the first offer. Choosing a partner replaces it when the money
        // goes to the partner.
        if (ledger::TFirmaUctData own; IsFirmaOpen() && ledger::dmL->GetMainFirmaUctData(own)) {
            ds.FieldByName(u"BaUcet"_s)->SetValue(own.BaUcet);
            ds.FieldByName(u"KodBanky"_s)->SetValue(own.KodBanky);
            ds.FieldByName(u"SpecSym"_s)->SetValue(own.SpecSym);
        }
        for (const QString& name : {u"Stornovano"_s, u"DovozVyvoz"_s, u"UhrazenoVse"_s})
            ds.FieldByName(name)->SetValue(false);
        ds.FieldByName(u"Uctovano"_s)->SetValue(u"N"_s);
        // The paid amounts start from zero here even if payments already point at the designation.
        // They are counted again when the record is saved.
        for (const QString& name : {u"Zalohy"_s, u"Uhrazeno"_s, u"ZalohyVlastni"_s, u"UhrazVlastni"_s})
            ds.FieldByName(name)->SetValue(0.0);
    });
    // Records of the invoices are kept by the invoicing engine.
    const auto refuseInvoiceRecord = [this](TDataSet& ds, const QString& verb, const QString& verb2) {
        // Other agendas return at once. For a record of an invoice this ends with Abort in every
        // case, also when the user had the invoice opened, because the record must not be changed
        // here.
        const QString agenda = ds.FieldByName(u"Agenda"_s)->AsString();
        if (agenda != u"PF"_s && agenda != u"VF"_s)
            return;
        const bool received = agenda == u"PF"_s;
        QString text = u"Záznam dokladové řady %1 nelze v pohledávkách a závazcích %2. %3 jej v agendě %4."_s.arg(
            ds.FieldByName(u"DoklSRada"_s)->AsString(), verb, verb2,
            received ? u"přijatých faktur"_s : u"vydaných faktur"_s);
        // With a hook set the message becomes a question, and on yes the invoice is opened by its
        // agenda and designation. Without one the user is just informed.
        const TShowInvoiceHook& hook = s_showInvoiceHook;
        if (hook) {
            text += received ? u" Otevřít přijaté faktury?"_s : u" Otevřít vydané faktury?"_s;
            if (MsgBoxInfo(ledger::dmL ? ledger::dmL->PZCaption() : QString(), text, MB_YESNO) == IDYES)
                hook(agenda, ds.FieldByName(u"DokladS"_s)->AsString());
        } else {
            MsgBoxInfo(ledger::dmL ? ledger::dmL->PZCaption() : QString(), text);
        }
        dataset::Abort();
    };
    // The records of a series of the invoices are made by invoicing; a
    // new record needs the series chosen in the window.
    data::Rules(taPZ).On(data::TRecordEvent::BeforeInsert, [this](TDataSet& ds) {
        const QString caption = ledger::dmL->PZCaption();
        // A series of issued or received invoices is refused before anything else, with the agenda
        // where the record is to be made.
        if (const QString rada = ChosenPZSeries(); !rada.isEmpty()) {
            const QString agenda = ledger::dmL->LookupDoklRadyAgenda(rada);
            if (agenda == u"PF"_s || agenda == u"VF"_s) {
                MsgBoxInfo(caption,
                           u"Nový záznam dokladové řady %1 nelze vytvořit v pohledávkách a závazcích. "
                           "Vytvořte jej v agendě %2."_s.arg(
                               rada, agenda == u"PF"_s ? u"přijatých faktur"_s : u"vydaných faktur"_s));
                dataset::Abort();
            }
        }
        // Without a master no series was chosen, and the new record would have no designation to
        // start from.
        if (!static_cast<TFTable&>(ds).MasterSource()) {
            MsgBoxError(caption,
                        u"Nový záznam nelze pořídit bez výběru dokladové řady. Vyberte nejprve řadu dokladů v obsahu. "
                        "Přejděte do Obsahu klávesou Alt+B, vyberte řadu, stiskněte Enter a můžete pořídit nový "
                        "záznam."_s);
            dataset::Abort();
        }
        if (ledger::dmL->WarnUnsavedRegisters())
            dataset::Abort();
        // Only double entry posts to the journal with the save, so only there does a busy journal
        // stop the user before the typing begins.
        if (ledger::dmL->IsDoubleEntry())
            if (const dataset::TRefusal busy = JournalBusyRefusal()) {
                MsgBoxError(caption, busy.Message());
                dataset::Abort();
            }
    });
    // All reasons to refuse come first. The old values are remembered after them, so a refused
    // edit does not overwrite what was remembered before.
    data::Rules(taPZ).On(data::TRecordEvent::BeforeEdit, [this, refuseInvoiceRecord](TDataSet& ds) {
        refuseInvoiceRecord(ds, u"změnit"_s, u"Změňte"_s);
        if (IsFirmaOpen() && ledger::dmL->IsDoubleEntry())
            if (const dataset::TRefusal busy = JournalBusyRefusal()) {
                MsgBoxError(ledger::dmL->PZCaption(), busy.Message());
                dataset::Abort();
            }
        if (ledger::dmL->WarnUnsavedRegisters())
            dataset::Abort();
        // The values are kept by the position of the field, and the rules read them by its Index.
        // They are valid from here until the next edit or new record.
        m_oldPZValues.clear();
        for (int i = 0; i < ds.FieldCount(); ++i)
            m_oldPZValues.append(ds.Fields(i)->Value());
        // Kept apart from the list, as the designation rule and the save compare with both parts
        // of it directly.
        m_pzEditStartRada = ds.FieldByName(u"DoklSRada"_s)->AsString();
        m_pzEditStartCislo = ds.FieldByName(u"DoklSCislo"_s)->AsString();
    });
    // The offer to open the invoices comes before the delete's unit; inside
    // it a record of the invoices is refused.
    data::Rules(taPZ).Before(data::TSaveOp::Delete, [refuseInvoiceRecord](TDataSet& ds) {
        refuseInvoiceRecord(ds, u"smazat"_s, u"Smažte"_s);
    });
    data::Rules(taPZ).InUnit(data::TUnitStep::BeforeDelete, [this](TDataSet& ds) {
        if (const QString agenda = ds.FieldByName(u"Agenda"_s)->AsString(); agenda == u"PF"_s || agenda == u"VF"_s)
            Refuse(kRefusalInvoiceRecord,
                   u"Záznam dokladové řady %1 nelze v pohledávkách a závazcích smazat. Smažte jej v agendě %2."_s.arg(
                       ds.FieldByName(u"DoklSRada"_s)->AsString(),
                       agenda == u"PF"_s ? u"přijatých faktur"_s : u"vydaných faktur"_s));
        // A record of a closed VAT period stays as it was declared.
        if (const QDate datumDPH = ds.FieldByName(u"DatumDPH"_s)->AsDate();
            datumDPH.isValid() && ledger::dmL->IsOutsideObdobiDPH(datumDPH, QDate()))
            Refuse(kRefusalVatPeriodClosed,
                   u"Záznam nelze smazat, datum DPH je mimo zpracovávané období DPH. "
                   "Období lze změnit v nastavení firmy."_s);
        // From here on each refusal is thrown and ends the deletion inside its unit, so the
        // record, its lines and its row in CPZZ go together or stay together.
        UnsavedDependenciesRefusal().RaiseIfRefused();
        const bool doubleEntry = ledger::dmL->IsDoubleEntry();
        if (doubleEntry)
            JournalBusyRefusal().RaiseIfRefused();
        // The record's lines go with it wherever its dates lie: none is left
        // without its document.
        if (doubleEntry) {
            // Lines changed by hand are not thrown away by a deletion. The user has to change the
            // posting first.
            if (ds.FieldByName(u"Uctovano"_s)->AsString() == u"R"_s)
                Refuse(kRefusalPostedByHand, payments::kManualPosting);
            if (UnpostDocumentFromJournal(ds.FieldByName(u"DoklSRada"_s)->AsString(),
                                          ds.FieldByName(u"DoklSCislo"_s)->AsString(), 0, true,
                                          0) == TPostResult::Refused)
                Refuse(kRefusalPostingFailed, payments::kPostingFailed);
        }
        // The row of direction and currency has no meaning without its document and would
        // otherwise be found by a later one under the same designation.
        DeletePZZRecord(ds.FieldByName(u"DoklSRada"_s)->AsString(), ds.FieldByName(u"DoklSCislo"_s)->AsString());
    });
    // A new record's number used already: refused in the unit, offered
    // the next one before it.
    const auto numberUsed = [this](TDataSet& ds) {
        // Asked for new records alone: a stored one would find its own row and be reported as a
        // duplicate of itself.
        if (ds.State() != TDataSetState::dsInsert)
            return false;
        db::Database& database = SharedDb();
        SqlBuilder q;
        q.raw(u"select 1 from "_s).ident(database.requireTable(u"CPZ.DB"_s)).raw(u" where "_s);
        q.append(SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {ds.FieldByName(u"DoklSRada"_s)->AsString(),
                                                                        ds.FieldByName(u"DoklSCislo"_s)->AsString()}));
        return !database.scalar(q).isNull();
    };
    // Fills empty VAT amounts with zeros when there is a VAT date. It runs before the checks and
    // again in the unit, so that a save which comes to the unit by another way stores the same.
    const auto zeroVatAmounts = [](TDataSet& ds) {
        const auto f = [&ds](const QString& name) { return ds.FieldByName(name); };
        ledger::ZeroNullAmountsIfDated(f(u"DatumDPH"_s), f(u"ZaklDPHz"_s), f(u"DPHz"_s), f(u"ZaklDPHs"_s), f(u"DPHs"_s),
                                       f(u"BezDane"_s));
    };
    const auto inPeriod = [](TDataSet& ds) { return IsRecordInPeriod(ds); };
    data::Rules(taPZ).Before(data::TSaveOp::Post, [this, numberUsed, zeroVatAmounts, inPeriod](TDataSet& ds) {
        const QString caption = ledger::dmL->PZCaption();
        // A number the program proposed itself is not asked about, even when it was used in the
        // meantime. The unit begins with TakeDocumentNumber, which works on the record before its
        // number is read.
        if (numberUsed(ds) && !ledger::dmL->IsProposedDocumentNumber(ds, ds.FieldByName(u"DoklSRada"_s)->AsString(),
                                                                     ds.FieldByName(u"DoklSCislo"_s)->AsString())) {
            if (MsgBoxError(caption, u"Záznam nelze uložit, číslo dokladu je již použité. Zvýšit číslo dokladu?"_s,
                            MB_YESNO) == IDYES)
                ds.FieldByName(u"DokladS"_s)
                    ->SetValue(ds.FieldByName(u"DoklSRada"_s)->AsString() +
                               IncAlphaNum(ds.FieldByName(u"DoklSCislo"_s)->AsString()));
            // The save ends here whatever the answer was. After a yes the raised number is in the
            // record, and the user sees it before saving again.
            dataset::Abort();
        }
        if (ledger::dmL->WarnUnsavedRegisters())
            dataset::Abort();
        zeroVatAmounts(ds);
        // A record outside the period is stored without these checks, and the unit does not post
        // it either.
        if (inPeriod(ds)) {
            data::TCheckList errors, warnings;
            CheckPZErrors(errors, nullptr, true);
            CheckPZWarnings(warnings, nullptr, true);
            // The dialog appears when no bulk update of the sums is running. Errors stop the save
            // also without it, while warnings alone then let it pass.
            if (data::MasterSumUpdateIdle() && data::ShowDiscrepancies(caption, errors, warnings))
                dataset::Abort();
            if (!errors.Lines.isEmpty())
                dataset::Abort();
        }
    });
    // The order matters: the number is settled first, then the lines are written, the payments
    // counted, the state derived from them, and the row of CPZZ written for the final designation.
    // A refusal in any step takes back the whole save.
    data::Rules(taPZ).InUnit(data::TUnitStep::BeforePost, [this, zeroVatAmounts, inPeriod](TDataSet& ds) {
        ledger::dmL->TakeDocumentNumber(ds, {u"CPZ.DB"_s, u"DokladS"_s, u"DoklSRada"_s, u"DoklSCislo"_s, {}});
        // Read after TakeDocumentNumber, which may have changed the number. Values read before it
        // could send the payments and the CPZZ row to another designation.
        const QString rada = ds.FieldByName(u"DoklSRada"_s)->AsString();
        const QString cislo = ds.FieldByName(u"DoklSCislo"_s)->AsString();
        zeroVatAmounts(ds);
        // Settled amounts are derived: a record keeps the payments that
        // point at the designation it is stored under, signed by the
        // direction and counted in the currency it is stored with.
        const bool moved =
            ds.State() == TDataSetState::dsEdit && (rada != m_pzEditStartRada || cislo != m_pzEditStartCislo);
        // Compares the texts of the old and the present value. Without remembered values nothing
        // counts as changed.
        const auto changed = [this, &ds](const QString& name) {
            return !m_oldPZValues.isEmpty() &&
                   m_oldPZValues.value(ds.FieldByName(name)->Index()).toString() != ds.FieldByName(name)->AsString();
        };
        // Payments are counted again when the record could have different ones: a new designation,
        // a new record, or another direction or currency. Other edits keep the stored amounts.
        const bool recount = moved || ds.State() == TDataSetState::dsInsert ||
                             (ds.State() == TDataSetState::dsEdit && (changed(u"SmerPlatby"_s) || changed(u"Mena"_s)));
        if (inPeriod(ds) && !PostPZToJournal(false))
            Refuse(kRefusalPostingFailed, payments::kPostingFailed);
        if (recount)
            RecomputePaidFromPayments(ds);
        // Taken after the recount, so that the state code is derived from the amounts that are
        // really stored.
        const TPZState s = StateOf(ds);
        const double vyrovnano = s.Uhrazeno + s.Zalohy + s.UhrazenoDrive;
        ds.FieldByName(u"StavUhrad"_s)
            ->SetValue(PaymentStateCode(s.TypDokladu, s.UhrazenoVse, s.Celkem - vyrovnano, vyrovnano));
        // After a changed designation the old row would stay without a document, so it is removed
        // before the new one is written.
        if (moved)
            DeletePZZRecord(m_pzEditStartRada, m_pzEditStartCislo);
        UpdatePZZRecord(rada, cislo, ds.FieldByName(u"SmerPlatby"_s)->AsString(),
                        ds.FieldByName(u"Mena"_s)->AsString());
    });
    // The series moves on once the record is stored, in the same unit, so a failed save does not
    // use up a number.
    data::Rules(taPZ).InUnit(data::TUnitStep::AfterPost,
                             [this](TDataSet& ds) { AdvanceSeriesOfStored(ds, u"DoklSRada"_s, u"DoklSCislo"_s); });
    data::Rules(taPZ).On(data::TRecordEvent::AfterOpen, [this](TDataSet& ds) {
        // The rate of a record: home-currency amount for KurzMn units (0 counted as 1).
        const auto rate = [](TDataSet& d) {
            // A rate of 16.50 for 100 units gives 0.165 for one, so 2000 units are 330 in the home
            // currency.
            double kurzMn = d.FieldByName(u"KurzMn"_s)->AsFloat();
            if (kurzMn == 0.0)
                kurzMn = 1.0;
            return d.FieldByName(u"Kurz"_s)->AsFloat() / kurzMn;
        };
        // An empty currency counts as the home one. The same test steers both amount rules below,
        // so that just one of them acts on a record.
        const auto foreign = [](TDataSet& d) {
            const QString mena = d.FieldByName(u"Mena"_s)->AsString();
            return ledger::dmL && !mena.isEmpty() && mena != ledger::dmL->FirmaString(u"Mena"_s);
        };
        // The home amount of the advances is the amount times the rate and is not rounded here.
        ds.FieldByName(u"Zalohy"_s)->OnChange = [rate](TField& field) {
            TDataSet& d = *field.DataSet();
            d.FieldByName(u"ZalohyVlastni"_s)->SetValue(field.AsFloat() * rate(d));
        };
        // RecomputePaidFromPayments relies on this rule running at once: it sets Uhrazeno first
        // and then puts the real sum of the payments over the amount computed here.
        ds.FieldByName(u"Uhrazeno"_s)->OnChange = [rate](TField& field) {
            TDataSet& d = *field.DataSet();
            d.FieldByName(u"UhrazVlastni"_s)->SetValue(field.AsFloat() * rate(d));
        };
        // CelkemVlastni follows the amount and the rate of a foreign record.
        const auto ownAmount = [this, foreign](TField& field) {
            // In a foreign record the home amount follows Celkem, in a home-currency record Celkem
            // follows the home amount. Each rule leaves the other's records alone, so the two
            // fields do not set each other in a circle.
            TDataSet& d = *field.DataSet();
            if (!ledger::dmL || !foreign(d))
                return;
            double result = 0.0;
            QString error;
            // When the conversion fails, the home amount stays as it was and the reason is shown
            // only to a user at the screen. An import or other unattended work goes on.
            if (ledger::dmL->ConvertCurrencyAmount(
                    d.FieldByName(u"Mena"_s)->AsString(), d.FieldByName(u"KurzMn"_s)->AsFloat(),
                    d.FieldByName(u"Kurz"_s)->AsFloat(), d.FieldByName(u"Celkem"_s)->AsFloat(), result, error))
                d.FieldByName(u"CelkemVlastni"_s)->SetValue(RoundEx(-2, result));
            else if (Interactive)
                MsgBoxWarning(ledger::dmL->PZCaption(), error);
        };
        for (const QString& name : {u"Celkem"_s, u"Kurz"_s, u"KurzMn"_s})
            ds.FieldByName(name)->OnChange = ownAmount;
        // In the home currency the amount is the own-currency amount.
        ds.FieldByName(u"CelkemVlastni"_s)->OnChange = [foreign](TField& field) {
            TDataSet& d = *field.DataSet();
            if (!foreign(d))
                d.FieldByName(u"Celkem"_s)->SetValue(field.Value());
        };
        ds.FieldByName(u"Mena"_s)->OnChange = [this](TField& field) {
            TDataSet& d = *field.DataSet();
            if (!IsFirmaOpen())
                return;
            ledger::TdmL& l = *ledger::dmL;
            const QString mena = field.AsString();
            const QVariant units = l.taMeny.Active() ? l.taMeny.Lookup(u"Mena"_s, mena, u"Mnozstvi"_s) : QVariant();
            // Units and rate come before the payments are counted, because setting Uhrazeno
            // multiplies by them. With the old rate the interim home amount would be that of the
            // former currency.
            d.FieldByName(u"KurzMn"_s)->SetValue(units.isNull() || units.toInt() == 0 ? 1 : units.toInt());
            d.FieldByName(u"Kurz"_s)->SetValue(
                l.GetCurrencyRateForDate(mena, d.FieldByName(u"KdyUcPripad"_s)->AsDate()));
            // The paid amounts of the new currency, from the payments.
            RecomputePaidFromPayments(d);
        };
        // The accounting date follows the date of issue, also when that is cleared. Setting it
        // starts its own rule, which offers the rate and the VAT date of the new day.
        ds.FieldByName(u"KdyVystaveno"_s)->OnChange = [](TField& field) {
            TField* ucPripad = field.DataSet()->FieldByName(u"KdyUcPripad"_s);
            if (field.IsNull())
                ucPripad->Clear();
            else
                ucPripad->SetValue(field.Value());
        };
        ds.FieldByName(u"Agenda"_s)->OnChange = [this](TField& field) {
            TDataSet& d = *field.DataSet();
            // A stored record keeps its agenda. Putting the old value back runs this rule once
            // more; then the texts are equal and the direction is set below.
            if (d.State() == TDataSetState::dsEdit && !m_oldPZValues.isEmpty()) {
                const QVariant old = m_oldPZValues.value(field.Index());
                if (old.toString() != field.AsString()) {
                    field.SetValue(old);
                    return;
                }
            }
            d.FieldByName(u"SmerPlatby"_s)->SetValue(IsPZIncoming() ? u"P"_s : u"V"_s);
        };
        ds.FieldByName(u"DokladS"_s)->OnChange = [this](TField& field) { PZDokladSChanged(field); };
        // The direction is taken over from the chosen kind. An empty kind, or a list that is not
        // open, leaves the direction as it is.
        ds.FieldByName(u"Druh"_s)->OnChange = [this](TField& field) {
            if (!IsFirmaOpen() || !ledger::dmL->taDruhy.Active() || field.AsString().isEmpty())
                return;
            field.DataSet()
                ->FieldByName(u"SmerPlatby"_s)
                ->SetValue(ledger::dmL->taDruhy.Lookup(u"Druh"_s, field.AsString(), u"SmerPlatby"_s));
        };
        payments::AttachVatFieldRules(ds, false);
        ds.FieldByName(u"KdyUcPripad"_s)->OnChange = [this](TField& field) { OfferRateAndVatDate(*field.DataSet()); };
        ds.FieldByName(u"Firma"_s)->OnChange = [](TField& field) {
            TDataSet& d = *field.DataSet();
            // The address is copied before the test for the ledger module, so it is filled also
            // when the interest and the account cannot be looked up.
            payments::CopyPartnerFromAddressBook(d);
            if (!ledger::dmL)
                return;
            const QString firma = field.AsString();
            const bool credit = d.FieldByName(u"TypDokladu"_s)->AsString() == u"D"_s;
            const bool income = d.FieldByName(u"SmerPlatby"_s)->AsString() == u"P"_s;
            // Penalty interest belongs to what others owe the firm, so it is taken for receivables
            // that are not credit notes. A partner without a rate gets zero.
            if (income && !credit) {
                const QString urok = ledger::dmL->LookupAdresyField(firma, u"UrokZProdleni"_s);
                d.FieldByName(u"ProcPenale"_s)->SetValue(urok.isEmpty() ? 0.0 : urok.toDouble());
            }
            // Money goes to the partner: its bank account.
            if (income == credit) {
                // The same choice as in GetPZDefaultValue. In the other two cases the account
                // already in the record, at first the firm's own, is not touched.
                d.FieldByName(u"BaUcet"_s)->SetValue(ledger::dmL->LookupAdresyBaUcet(firma));
                d.FieldByName(u"KodBanky"_s)->SetValue(ledger::dmL->LookupAdresyKodBanky(firma));
                d.FieldByName(u"SpecSym"_s)->SetValue(ledger::dmL->LookupAdresySpecSym(firma));
            }
        };
        const std::function<QString()> pzCaption = [] { return ledger::dmL ? ledger::dmL->PZCaption() : QString(); };
        // The remembered values are passed by address, since they are filled at each edit, long
        // after this rule was set up.
        payments::AttachVatPeriodValidation(ds,
                                            {u"DatumDPH"_s, u"ZpracovatDPH"_s, u"ZaklDPHz"_s, u"DPHz"_s, u"ZaklDPHs"_s,
                                             u"DPHs"_s, u"BezDane"_s, u"Stornovano"_s},
                                            &m_oldPZValues, pzCaption);
        // Leaving one of these fields runs the error checks for it alone, with full set because
        // the tests of single values depend on it. The checks of the whole record wait for the
        // save.
        AttachFieldValidation(ds,
                              {u"DokladS"_s, u"VarSym"_s, u"KonSym"_s, u"Druh"_s, u"SmerPlatby"_s, u"UcetMD"_s,
                               u"UcetD"_s, u"TypDPH"_s, u"ZpusobUctovani"_s, u"BaUcet"_s, u"KodBanky"_s, u"SpecSym"_s},
                              pzCaption,
                              [this](data::TCheckList& errors, TField* fl) { return CheckPZErrors(errors, fl, true); });
    });
}

}  // namespace pelorn::documents
