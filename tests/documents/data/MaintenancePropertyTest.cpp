/*
 * Random histories of cash documents go through the live cash table, and the derived values they
 * leave are read as text lines. Plain SQL then overwrites those values, maintenance runs, and the
 * same lines must come back, first without and then with re-posting. Step makes one random move
 * and counts the stored documents, Derived takes the snapshot and Spoil breaks it. The snapshot
 * has to be taken before the first spoiling, and each seed empties the cash book and the journal
 * behind it for the next one.
 */
#include "documents/data/PaymentsTestSupport.h"

#include "admin/data/QGUdrzbaItem.h"

#include <random>

namespace pelorn::documents {
namespace {

using namespace Qt::Literals::StringLiterals;

// A maintenance item that keeps the lines of its errors.
class TRunItem : public admin::TUdrzbaItem {
public:
    TRunItem() : TUdrzbaItem(u"Firma"_s)
    {
        // The handler captures this, so an item must stay where it was built for as long as a run
        // may report to it. Ordinary and critical errors land in one list, which the test compares
        // with an empty one; warnings are ignored.
        OnStepEnd = [this](TUdrzbaItem&, const QStringList&, const QStringList& errors, const QStringList& critical,
                           std::int64_t) { Errors << errors << critical; };
    }
    QStringList Errors;

protected:
    db::Database* FolderDatabase(const QString&) override { return nullptr; }
    std::vector<data::TdmAbs*> RuleModules(const QString&) const override { return {}; }
};

// Random histories of cash documents stored, changed and deleted through
// the cash rules (receipts, expenses, opening balances, payments of a
// receivable and refunds against a payable, dates around the monitored
// period); then the maintenance, with and without re-posting, rebuilds
// every derived value from values spoilt meanwhile exactly as the
// incremental path left them, and a second run changes nothing.
class MaintenanceProperty : public test::PaymentsTest {
protected:
    void SetUp() override
    {
        PaymentsTest::SetUp();
        // A failed assertion or a skip inside the base SetUp leaves only that function, so the
        // state is tested here before m_firma and the shared database are used.
        if (IsSkipped() || HasFatalFailure())
            return;
        SetFirma({u"SledovaneObdobiOd"_s, u"SledovaneObdobiDo"_s}, {QDate(2008, 1, 1), QDate(2008, 12, 31)});
        for (int firmaId : {data::FirmaAll, m_firma->ID()})
            data::CurrentUser->SetRight(firmaId, data::EntityNastaveniFirmy, true, data::RightZmenit);
        // A chosen paid document takes over nothing: the history sets its
        // own kind and amount.
        TdmC::TPaidDocHooks hooks;
        hooks.SelectPZByDokladS = [](const QString&, bool, bool, bool& takeAll) {
            takeAll = false;
            return false;
        };
        TdmC::SetPaidDocHooks(hooks);
    }

    QString Table(const QString& name) { return db::quoteIdentifier(m_shared->requireTable(name)); }

    // Every value the cash documents derive, one line each.
    QStringList Derived()
    {
        QStringList out;
        // Text columns are selected before the amounts, so the index alone tells them apart: with
        // two texts, columns 0 and 1 are text and column 2 onwards is printed with two decimals.
        // Sorting by the text columns by position keeps the order of rows independent of the
        // amounts. Texts are cut to ten characters, which reduces a timestamp to its date.
        const auto read = [&](const QString& table, const QStringList& texts, const QStringList& amounts) {
            db::SqlBuilder q;
            q.raw(u"select "_s).identList(texts + amounts).raw(u" from "_s).ident(m_shared->requireTable(table));
            q.raw(u" order by "_s);
            for (int i = 1; i <= texts.size(); ++i)
                q.raw(i > 1 ? u", "_s : QString()).raw(QString::number(i));
            db::Statement st = m_shared->prepare(q);
            while (st.next()) {
                QStringList row{table};
                for (int i = 0; i < st.columnCount(); ++i)
                    row << (i >= texts.size() ? QString::number(st.real(i), 'f', 2)
                            : st.isNull(i)    ? u"-"_s
                                              : st.text(i).left(10));
                out << row.join(u' ');
            }
        };
        read(u"LROZVRH.DB"_s, {u"Ucet"_s}, {u"PSMD"_s, u"PSD"_s, u"ObratMD"_s, u"ObratD"_s});
        read(u"LDRUHY.DB"_s, {u"Druh"_s}, {u"Obrat"_s});
        read(u"LSLOUPCE.DB"_s, {u"Sloupec"_s}, {u"Obrat"_s});
        read(u"LDOKLADY.DB"_s, {u"Rada"_s}, {u"PS"_s, u"Prijem"_s, u"Vydej"_s});
        read(u"CPZ.DB"_s,
             {u"DoklSRada"_s, u"DoklSCislo"_s, u"DatumPrvniUhrady"_s, u"DatumPoslUhrady"_s, u"StavUhrad"_s},
             {u"Uhrazeno"_s, u"UhrazVlastni"_s});
        read(u"CPOKL.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Uctovano"_s}, {u"Castka"_s, u"CastkaVlastni"_s});
        read(u"CDENIK.DB"_s,
             {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"UcetMD"_s, u"UcetD"_s, u"Druh"_s,
              u"KdyUcPripad"_s, u"DoklSCislo"_s, u"Uhrada"_s, u"Mesic"_s},
             {u"Celkem"_s});
        return out;
    }

    // The derived values spoilt, as a crash or a fault could leave them.
    void Spoil()
    {
        m_shared->exec(
            u"update %1 set \"PSMD\" = 7, \"PSD\" = 7, \"ObratMD\" = 7, \"ObratD\" = 7"_s.arg(Table(u"LROZVRH.DB"_s)));
        for (const QString& t : {u"LDRUHY.DB"_s, u"LSLOUPCE.DB"_s})
            m_shared->exec(u"update %1 set \"Obrat\" = 7"_s.arg(Table(t)));
        m_shared->exec(u"update %1 set \"PS\" = 7, \"Prijem\" = 7, \"Vydej\" = 7"_s.arg(Table(u"LDOKLADY.DB"_s)));
        m_shared->exec(
            u"update %1 set \"Uhrazeno\" = 7, \"UhrazVlastni\" = 7, \"DatumPoslUhrady\" = ?, "
            "\"StavUhrad\" = 'X'"_s.arg(Table(u"CPZ.DB"_s)),
            {QDate(2001, 1, 1)});
        // No date gives month 13, so a journal row the rebuild skipped shows up in the comparison.
        m_shared->exec(u"update %1 set \"Mesic\" = 13"_s.arg(Table(u"CDENIK.DB"_s)));
    }

    // One step of a history: a new document, a change of a stored one, or
    // its deletion; a description of it for a failure.
    QString Step(std::mt19937& rng)
    {
        // pick(n) draws from 0 to n - 1, so n must be at least 1; pick(4) == 0 holds about one
        // time in four.
        const auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        TFTable& h = m_documents->taPokladna;
        const double castka = std::uniform_int_distribution<int>(1, 500000)(rng) / 100.0;
        // m_stored is tested first because pick(m_stored) needs a document to choose from. A
        // deletion does not lower it, so a drawn number may belong to a deleted document; Locate
        // then fails and the step changes nothing.
        if (m_stored > 0 && pick(4) == 0) {
            const QString cislo = QString::number(1 + pick(m_stored));
            if (!h.Locate(u"DoklRada;DoklCislo"_s, QVariantList{u"PK"_s, cislo}))
                return u"PK%1 gone"_s.arg(cislo);
            if (pick(3) == 0) {
                h.Delete();
                return u"PK%1 deleted"_s.arg(cislo);
            }
            h.Edit();
            h.FieldByName(u"CastkaVlastni"_s)->SetValue(castka);
            h.Post();
            return u"PK%1 changed to %2"_s.arg(cislo).arg(castka, 0, 'f', 2);
        }
        // Both bounds of the monitored period, the day just outside each of them and one day in
        // the middle.
        const QDate dates[] = {QDate(2007, 12, 31), QDate(2008, 1, 1), QDate(2008, 3, 10), QDate(2008, 12, 31),
                               QDate(2009, 1, 1)};
        const QDate date = dates[pick(5)];
        const int kind = pick(6);  // 0-2 receipt, 3-4 expense, 5 opening balance
        const QString druh = kind < 3 ? u"PR"_s : kind < 5 ? u"VY"_s : u"PS"_s;
        // An opening balance pays nothing. Of the others about half pay nothing, a third pay FV1
        // and a sixth FP1; the direction is drawn separately, so an expense may meet FV1 and a
        // receipt FP1, which are the refunds.
        const QString paid = druh == u"PS"_s || pick(2) ? QString() : pick(3) ? u"FV1"_s : u"FP1"_s;
        h.Append();
        h.FieldByName(u"KdyVystaveno"_s)->SetValue(date);
        h.FieldByName(u"KdyUcPripad"_s)->SetValue(date);
        h.FieldByName(u"SmerPlatby"_s)->SetValue(druh == u"VY"_s ? u"V"_s : u"P"_s);
        if (!paid.isEmpty())
            h.FieldByName(u"DokladS"_s)->SetValue(paid);
        h.FieldByName(u"Text"_s)->SetValue(u"Pokladní doklad"_s);
        h.FieldByName(u"Druh"_s)->SetValue(druh);
        h.FieldByName(u"CastkaVlastni"_s)->SetValue(castka);
        h.FieldByName(u"ZpusobUctovani"_s)->SetValue(druh == u"PS"_s ? u"N"_s : u"A"_s);
        h.Post();
        ++m_stored;
        return u"PK%1 %2 %3 %4 %5"_s.arg(m_stored)
            .arg(druh, date.toString(Qt::ISODate))
            .arg(castka, 0, 'f', 2)
            .arg(paid);
    }

    int m_stored = 0;
};

TEST_P(MaintenanceProperty, RebuildEqualsTheIncrementalPath)
{
    for (const unsigned seed : {11u, 12u, 13u}) {
        SCOPED_TRACE(seed);
        m_stored = 0;
        m_answers.texts.clear();
        std::mt19937 rng(seed);
        QStringList history;
        for (int i = 0; i < 25; ++i) {
            history << Step(rng);
            ASSERT_FALSE(HasFatalFailure());
        }
        const QStringList incremental = Derived();
        // The second mode starts from what the first one restored, so both are measured against
        // the same snapshot.
        for (const bool repost : {false, true}) {
            SCOPED_TRACE(repost ? "with re-posting" : "without re-posting");
            Spoil();
            TRunItem item;
            item.Options.Repost = repost;
            m_documents->Maintain(&item);
            EXPECT_EQ(item.Errors, QStringList());
            EXPECT_EQ(Derived(), incremental) << history.join(u'\n').toStdString();
            TRunItem again;
            again.Options.Repost = repost;
            m_documents->Maintain(&again);
            EXPECT_EQ(Derived(), incremental);
        }
        // The next seed starts from an empty cash book.
        for (const char* t : {"CPOKL.DB", "CPOKLSD.DB", "CDENIK.DB"})
            m_shared->exec(u"delete from %1"_s.arg(Table(QString::fromLatin1(t))));
        // The rows went by SQL behind the open table, so it is refreshed. The plain maintenance
        // that follows brings totals and payment fields down to those of an empty book, on which
        // the next seed's snapshot depends.
        m_documents->taPokladna.Refresh();
        TRunItem reset;
        m_documents->Maintain(&reset);
    }
}

PELORN_DATA_BOTH_ENGINES(MaintenanceProperty);

}  // namespace
}  // namespace pelorn::documents
