/*
 * Drives random but repeatable work through the dataset rules of four kinds of documents and reads
 * back the totals those rules keep, so that a test can compare them with a full recomputation.
 * Attach has to run before the first Step: a step only locates its series in the ledger, and the
 * header tables follow through the shared data source. Step takes the agendas in turn and leaves
 * no table in an edit state. Derived and Recomputed answer sorted texts of the same form, which
 * can be compared position by position, and ClearDocuments gives a run its zero start.
 */
#pragma once

#include "documents/data/DataModC.h"

#include "documents/data/QCMaintDocs.h"
#include "documents/data/QCMaintRecount.h"
#include "foundation/FDBTable.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TDataSource.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QStringList>

#include <random>

namespace pelorn::documents::test {

using namespace Qt::Literals::StringLiterals;

// Random work through the rules of the cash documents (with and without
// items), bank statements, internal documents (with and without items) and
// payment orders of a company with the series PK (cash), BU (bank), ID
// (internal) and PP (orders), the receivable FV1, the payable FP1 and the
// euro receivable FV2; the header tables follow the series chosen in
// Series. Refusals end a step with dataset::EAbort.
class TAgendaWork {
public:
    // Only references are kept, so the modules, the source and the generator must outlive this
    // object. The source has to stand over the ledger's taDoklRady, otherwise locating a series
    // does not move the header tables. All choices come from the one generator, so equal seeds
    // over equal data repeat the same work.
    TAgendaWork(TdmC& dm, ledger::TdmL& l, dataset::TDataSource& series, std::mt19937& rng)
        : m_dm(dm), m_l(l), m_series(series), m_rng(rng)
    {
    }
    // The header tables follow the series, the paid document is chosen
    // without taking its values.
    void Attach()
    {
        for (TFTable* t : {&m_dm.taPokladna, &m_dm.taBanka, &m_dm.taIntDokl, &m_dm.taPrevPrik}) {
            t->SetMasterFields(u"Rada"_s);
            t->SetMasterSource(&m_series);
        }
        // The hooks are set on the class, not on m_dm, so they stay in force after this object is
        // gone, until Detach replaces them with empty ones.
        TdmC::TPaidDocHooks hooks;
        hooks.SelectPZByDokladS = [](const QString&, bool, bool, bool& takeAll) {
            takeAll = false;
            return true;
        };
        TdmC::SetPaidDocHooks(hooks);
    }
    // Uses nothing but m_dm and the class's hooks, so a newly made object can undo what another
    // one attached.
    void Detach()
    {
        for (TFTable* t : {&m_dm.taPokladna, &m_dm.taBanka, &m_dm.taIntDokl, &m_dm.taPrevPrik})
            t->SetMasterSource(nullptr);
        TdmC::SetPaidDocHooks({});
    }
    // One random step of the next agenda in turn; a refused one is
    // cancelled and its exception passed on.
    void Step()
    {
        // The counter moves on before the work, so a refused step does not hold up the turn: cash,
        // bank, internal documents, orders, cash again. 80 steps give each agenda 20.
        const int agenda = m_next++ % 4;
        try {
            switch (agenda) {
                case 0:
                    DocumentStep(m_dm.taPokladna, m_dm.taPokladnaSD, u"PK"_s, u"Souhrnný doklad"_s);
                    break;
                case 1:
                    BankStep();
                    break;
                case 2:
                    DocumentStep(m_dm.taIntDokl, m_dm.taIntDoklSD, u"ID"_s, u"Složený doklad"_s);
                    break;
                default:
                    OrderStep();
                    break;
            }
        } catch (...) {
            // A refusal can leave a record half filled in insert or edit state; it is dropped
            // before the exception goes on, so the caller may simply take the next step.
            CancelAll();
            throw;
        }
        CancelAll();
    }

    // Answers 0 to n - 1, so "Pick(n) == 0" holds once in n. n must be at least 1, as the
    // distribution has no valid range below that.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    // Whole hundredths from 0.01 to 3000.00, never zero or negative: a draw of 12345 gives 123.45.
    double Amount() { return std::uniform_int_distribution<int>(1, 300000)(m_rng) / 100.0; }
    QString PaidDocument()
    {
        // The empty text, drawn once in four, means no paid document: FillPayment then leaves the
        // field alone, while EditPayment writes it and so takes an existing designation away.
        static const char* const docs[] = {"", "FV1", "FP1", "FV2"};
        return QString::fromLatin1(docs[Pick(4)]);
    }
    // PS comes once in five, PR and VY twice in five each.
    QString Kind() { return Pick(5) == 0 ? u"PS"_s : Pick(2) ? u"PR"_s : u"VY"_s; }
    // From 1 March to 9 April 2008.
    QDate Date() { return QDate(2008, 3, 1).addDays(Pick(40)); }
    // Puts the table on a random stored row of the current master; false
    // when it has none.
    bool AnyRow(TFTable& t)
    {
        // Read again first, so that the emptiness test and the count below see what earlier steps
        // stored or deleted.
        t.Refresh();
        if (t.IsEmpty())
            return false;
        t.First();
        // Counted from the first row, the move is 0 to RecordCount - 1 and so cannot pass the last
        // row.
        t.MoveBy(Pick(t.RecordCount()));
        return true;
    }
    // More than a test: it moves the ledger's series table, and with it the header tables. False
    // means the series does not exist, and the callers then skip their step.
    bool Series(const QString& rada) { return m_l.taDoklRady.Locate(u"Rada"_s, rada); }
    // The fields of a paying record the random work sets.
    void FillPayment(TFTable& t, bool item)
    {
        // Setting a field runs its rules, which may refuse the value by an exception; the record
        // then stays unposted until Step cancels it.
        t.FieldByName(u"Druh"_s)->SetValue(Kind());
        t.FieldByName(u"KdyUcPripad"_s)->SetAsDate(Date());
        if (const QString doc = PaidDocument(); !doc.isEmpty())
            t.FieldByName(u"DokladS"_s)->SetValue(doc);
        t.FieldByName(u"CastkaVlastni"_s)->SetValue(Amount());
        // Headers get "A" without a draw; one item in four gets "N". Mode "S" is set by
        // DocumentStep alone.
        t.FieldByName(u"ZpusobUctovani"_s)->SetValue(item && Pick(4) == 0 ? u"N"_s : u"A"_s);
    }
    void EditPayment(TFTable& t)
    {
        // Changes the row the table stands on, so the caller must have placed it by AnyRow. Each
        // of the four changes is equally likely.
        t.Edit();
        switch (Pick(4)) {
            case 0:
                t.FieldByName(u"CastkaVlastni"_s)->SetValue(Amount());
                break;
            case 1:
                t.FieldByName(u"DokladS"_s)->SetValue(PaidDocument());
                break;
            case 2:
                t.FieldByName(u"Druh"_s)->SetValue(Kind());
                break;
            default:
                t.FieldByName(u"KdyUcPripad"_s)->SetAsDate(Date());
                t.FieldByName(u"ZpusobUctovani"_s)->SetValue(Pick(2) ? u"N"_s : u"A"_s);
                break;
        }
        t.Post();
    }

    // A cash document (PK) or an internal document (ID): stored, changed
    // or deleted, or a composite one in mode "S" and its items.
    void DocumentStep(TFTable& h, TFTable& items, const QString& rada, const QString& compositeText)
    {
        if (!Series(rada))
            return;
        // Two draws in six store a plain document; one each changes, deletes, makes a composite
        // one or works on the items of an existing one.
        switch (Pick(6)) {
            case 0:
            case 1:
                h.Append();
                h.FieldByName(u"KdyVystaveno"_s)->SetValue(QDate(2008, 3, 1));
                h.FieldByName(u"Text"_s)->SetValue(u"Doklad"_s);
                FillPayment(h, false);
                h.Post();
                break;
            case 2:
                // Composite documents are left out, because EditPayment could overwrite the amount
                // their items give or replace their mode "S".
                if (AnyRow(h) && !h.FieldByName(u"SlozenyDokl"_s)->AsBoolean())
                    EditPayment(h);
                break;
            case 3:
                if (AnyRow(h))
                    h.Delete();
                break;
            case 4:
                h.Append();
                h.FieldByName(u"KdyVystaveno"_s)->SetValue(QDate(2008, 3, 1));
                h.FieldByName(u"Text"_s)->SetValue(compositeText);
                h.FieldByName(u"Druh"_s)->SetValue(Pick(2) ? u"PR"_s : u"VY"_s);
                h.FieldByName(u"ZpusobUctovani"_s)->SetValue(u"S"_s);
                h.Post();
                // The step goes on to an item, but AnyRow below draws a header afresh, so the item
                // may go to another composite document, or the step may end on a plain one.
                [[fallthrough]];
            default:
                if (!AnyRow(h) || h.FieldByName(u"ZpusobUctovani"_s)->AsString() != u"S"_s)
                    break;
                // With items present, adding, changing and deleting come out about equally often;
                // a document without items gets its first one.
                if (Pick(3) && AnyRow(items)) {
                    if (Pick(2))
                        EditPayment(items);
                    else
                        items.Delete();
                } else {
                    items.Append();
                    FillPayment(items, true);
                    items.Post();
                }
                break;
        }
    }
    void BankStep()
    {
        TFTable& h = m_dm.taBanka;
        TFTable& items = m_dm.taBankaP;
        if (!Series(u"BU"_s))
            return;
        // The first step of an empty series makes a statement.
        h.Refresh();
        // Of seven draws one makes a statement, one renames, one may delete, two add an item and
        // two change or delete one.
        switch (h.IsEmpty() ? 0 : Pick(7)) {
            case 0:
                h.Append();
                h.FieldByName(u"KdyVystaveno"_s)->SetValue(Date());
                h.Post();
                break;
            case 1:
                // Renamed to the next free number of the series.
                if (AnyRow(h)) {
                    h.Edit();
                    // The counter rises before the store, so a refused rename is not tried again
                    // under the same number: BU101, then BU102.
                    h.FieldByName(u"Doklad"_s)->SetValue(u"BU"_s + QString::number(100 + ++m_renames));
                    h.Post();
                }
                break;
            case 2:
                // Only a third of these draws delete, one step in 21, which lets statements gather
                // items.
                if (AnyRow(h) && Pick(3) == 0)
                    h.Delete();
                break;
            case 3:
            case 4:
                if (AnyRow(h)) {
                    items.Append();
                    FillPayment(items, true);
                    items.Post();
                }
                break;
            default:
                if (AnyRow(h) && AnyRow(items)) {
                    if (Pick(3))
                        EditPayment(items);
                    else
                        items.Delete();
                }
                break;
        }
    }
    void OrderStep()
    {
        TFTable& h = m_dm.taPrevPrik;
        TFTable& items = m_dm.taPrevPrikP;
        if (!Series(u"PP"_s))
            return;
        h.Refresh();
        switch (h.IsEmpty() ? 0 : Pick(5)) {
            case 0:
                h.Append();
                h.FieldByName(u"Datum"_s)->SetValue(QDate(2008, 3, 1));
                // 3, 10, 17 or 24 March 2008, never before the order's own date.
                h.FieldByName(u"DatumSpl"_s)->SetValue(QDate(2008, 3, 3).addDays(7 * Pick(4)));
                h.FieldByName(u"BaUcet"_s)->SetValue(u"35-123457"_s);
                h.FieldByName(u"KodBanky"_s)->SetValue(u"0100"_s);
                h.Post();
                break;
            case 1:
                if (AnyRow(h) && Pick(3) == 0)
                    h.Delete();
                break;
            case 2:
            case 3:
                if (AnyRow(h)) {
                    items.Append();
                    items.FieldByName(u"DokladS"_s)->SetValue(Pick(2) ? u"FP1"_s : u"FV1"_s);
                    items.FieldByName(u"BaUcet"_s)->SetValue(u"35-123457"_s);
                    items.FieldByName(u"KodBanky"_s)->SetValue(u"0100"_s);
                    items.FieldByName(u"VarSym"_s)->SetValue(u"2008002"_s);
                    items.FieldByName(u"KonSym"_s)->SetValue(u"0308"_s);
                    items.FieldByName(u"Castka"_s)->SetValue(Amount());
                    items.Post();
                }
                break;
            default:
                if (AnyRow(h) && AnyRow(items)) {
                    if (Pick(2)) {
                        items.Edit();
                        items.FieldByName(u"Castka"_s)->SetValue(Amount());
                        items.Post();
                    } else {
                        items.Delete();
                    }
                }
                break;
        }
    }

private:
    void CancelAll()
    {
        // Each items table stands before its header table, so an unfinished item is dropped before
        // the header it belongs to is cancelled.
        for (TFTable* t : {&m_dm.taPokladnaSD, &m_dm.taPokladna, &m_dm.taBankaP, &m_dm.taBanka, &m_dm.taIntDoklSD,
                           &m_dm.taIntDokl, &m_dm.taPrevPrikP, &m_dm.taPrevPrik})
            if (t->State() != dataset::TDataSetState::dsBrowse)
                t->Cancel();
    }

    TdmC& m_dm;
    ledger::TdmL& m_l;
    dataset::TDataSource& m_series;
    std::mt19937& m_rng;
    int m_renames = 0;
    int m_next = 0;
};

// The values the agendas' rules keep incrementally, one text per row:
// series totals, header totals, paid and ordered amounts with their dates
// and states, and the journal's turnovers.
inline QStringList Derived(db::Database& database)
{
    // The keys name the row and are copied as text; how a value is written follows from its column
    // name in the loop below.
    struct TDerived {
        const char* table;
        QStringList keys, values;
    };
    const TDerived tables[] = {
        {"LDOKLADY.DB", {u"Rada"_s}, {u"PS"_s, u"Prijem"_s, u"Vydej"_s}},
        {"CPOKL.DB",
         {u"DoklRada"_s, u"DoklCislo"_s},
         {u"Castka"_s, u"CastkaVlastni"_s, u"PocetPolozek"_s, u"SlozenyDokl"_s}},
        {"CBANKA.DB",
         {u"DoklRada"_s, u"DoklCislo"_s},
         {u"PocetPolozek"_s, u"CelkemKredit"_s, u"CelkemDebet"_s, u"ZaznamPS"_s}},
        {"CINTDOKL.DB",
         {u"DoklRada"_s, u"DoklCislo"_s},
         {u"Castka"_s, u"CastkaVlastni"_s, u"PocetPolozek"_s, u"SlozenyDokl"_s}},
        {"CPREPR.DB", {u"DoklRada"_s, u"DoklCislo"_s}, {u"PocetPolozek"_s, u"Celkem"_s}},
        {"CPZ.DB",
         {u"DoklSRada"_s, u"DoklSCislo"_s},
         {u"Uhrazeno"_s, u"UhrazVlastni"_s, u"UhrazenoPrevPrik"_s, u"DatumPrvniUhrady"_s, u"DatumPoslUhrady"_s,
          u"DatumPrevPrik"_s, u"StavUhrad"_s}},
        {"LROZVRH.DB", {u"Ucet"_s}, {u"PSMD"_s, u"PSD"_s, u"ObratMD"_s, u"ObratD"_s}},
        {"LDRUHY.DB", {u"Druh"_s}, {u"Obrat"_s}},
        {"LSLOUPCE.DB", {u"Sloupec"_s}, {u"Obrat"_s}},
    };
    QStringList rows;
    for (const TDerived& t : tables) {
        db::SqlBuilder q;
        // Keys are selected before values, and the loop relies on it: with two keys, column 2 is
        // values[0].
        q.raw(u"select "_s).identList(t.keys + t.values).raw(u" from "_s);
        q.ident(database.requireTable(QString::fromLatin1(t.table)));
        db::Statement st = database.prepare(q);
        while (st.next()) {
            QStringList row{QString::fromLatin1(t.table)};
            const int n = static_cast<int>(t.keys.size() + t.values.size());
            for (int i = 0; i < n; ++i) {
                const QString name = i < t.keys.size() ? t.keys[i] : t.values[i - t.keys.size()];
                QString value;
                // A column that is neither a key, a "Stav" or "Datum" name nor one of the two
                // flags is read as a number and written in hundredths: 610.00 becomes 61000, a
                // count of 3 becomes 300, and null equals zero. A new text column needs a branch
                // of its own.
                if (i < t.keys.size() || name.startsWith(u"Stav"_s))
                    value = st.text(i);
                else if (name.startsWith(u"Datum"_s))
                    value = st.isNull(i) ? QString() : st.date(i).toString(Qt::ISODate);
                else if (name == u"SlozenyDokl"_s || name == u"ZaznamPS"_s)
                    value = st.boolean(i) ? u"1"_s : u"0"_s;
                else
                    value = QString::number(Hundredths(st.isNull(i) ? 0.0 : st.real(i)));
                row << name + u'=' + value;
            }
            rows << row.join(u' ');
        }
    }
    // The selects ask for no order; sorting lets two lists be compared by position.
    rows.sort();
    return rows;
}

// The same values as the maintenance recomputes them from the documents
// and the journal (its unit rolled back afterwards); empty when the
// recount was cancelled.
inline QStringList Recomputed(db::Database& database, TdmC& dm)
{
    const TJournalSettings settings = dm.JournalSettings();
    // Never committed, on either way out, so the recomputed values do not reach the stored
    // documents.
    auto tx = database.begin();
    RebuildPokladnaFromItems(database);
    RebuildIntDoklFromItems(database);
    RecalcBankaHeaders(database, settings.DruhPS);
    RecalcPrevPrikHeaders(database);
    RecalcSeriesTotals(database, settings.DruhPS);
    if (!RecountJournalTotals(database, settings, {}))
        return {};
    // Read while the unit is still open, since its end takes the recomputed values away.
    return Derived(database);
}

// No documents, no journal and every total zero.
inline void ClearDocuments(db::Database& database)
{
    const auto sql = [&database](const QString& text, const QString& table) {
        database.exec(text.arg(db::quoteIdentifier(database.requireTable(table))));
    };
    // Plain SQL passes by the dataset rules, so no total follows these deletes and each is reset
    // below. Tables already open show the old rows until they are refreshed.
    for (const QString& table : {u"CPOKL.DB"_s, u"CPOKLSD.DB"_s, u"CBANKA.DB"_s, u"CBANKAP.DB"_s, u"CINTDOKL.DB"_s,
                                 u"CINTDOKLSD.DB"_s, u"CPREPR.DB"_s, u"CPREPRP.DB"_s, u"CDENIK.DB"_s})
        sql(u"delete from %1"_s, table);
    sql(u"update %1 set \"PS\" = 0, \"Prijem\" = 0, \"Vydej\" = 0"_s, u"LDOKLADY.DB"_s);
    sql(u"update %1 set \"PSMD\" = 0, \"PSD\" = 0, \"ObratMD\" = 0, \"ObratD\" = 0"_s, u"LROZVRH.DB"_s);
    sql(u"update %1 set \"Obrat\" = 0"_s, u"LDRUHY.DB"_s);
    sql(u"update %1 set \"Obrat\" = 0"_s, u"LSLOUPCE.DB"_s);
    // The rows themselves stay, because the random work pays them; only their payment data return
    // to the unpaid state "N".
    sql(QStringLiteral("update %1 set \"Uhrazeno\" = 0, \"UhrazVlastni\" = 0, \"UhrazenoPrevPrik\" = 0, "
                       "\"DatumPrvniUhrady\" = null, \"DatumPoslUhrady\" = null, \"DatumPrevPrik\" = null, "
                       "\"StavUhrad\" = 'N'"),
        u"CPZ.DB"_s);
}

}  // namespace pelorn::documents::test
