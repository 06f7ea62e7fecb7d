/*
 * Drives the journal posting with random but repeatable work and then compares the stored totals
 * with a full recount. The fixture makes random documents and adds journal lines by hand; the test
 * empties the journal and the totals, runs forty steps for a kind of bookkeeping and compares at
 * the end of that kind. A step posts, posts again, takes out, or adds a split line and perhaps
 * changes or deletes it. The list of posted numbers ties the steps together, since later steps
 * choose their document from it.
 */
#include "documents/data/DataModC.h"
#include "documents/data/DocumentsTestSupport.h"

#include "foundation/FRounding.h"

#include <map>
#include <random>

namespace pelorn::documents {
namespace {

using namespace Qt::Literals::StringLiterals;

// Random work through the posting core and the journal rules on a small
// company of each kind of bookkeeping; afterwards every total recounted
// from the journal rows with the same contribution function equals what
// the incremental path stored, to the hundredth.
class RecountProperty : public test::DocumentsTest {
protected:
    void SetUp() override
    {
        DocumentsTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone, so without
        // this test the lines below would still run on a fixture that is not ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        SetFirma({u"SledovaneObdobiOd"_s, u"SledovaneObdobiDo"_s, u"Mena"_s},
                 {QDate(2008, 1, 1), QDate(2008, 12, 31), u"CZK"_s});
        // Receivables and payables in both directions and currencies.
        AddFourPZ();
    }

    // A random document: number, date around the monitored period, kind,
    // direction, amount, VAT, payment.
    TJournalPosting RandomDocument(std::mt19937& rng, const QString& cislo)
    {
        const auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        const QDate dates[] = {QDate(2007, 12, 31), QDate(2008, 1, 1), QDate(2008, 7, 15), QDate(2008, 12, 31),
                               QDate(2009, 1, 1)};
        TJournalPosting p = Sale(cislo, 0.0, 0.0);
        p.KdyUcPripad = dates[pick(5)];
        p.Druh = pick(4) == 0 ? u"PS"_s : u"PR"_s;
        p.SmerPlatby = pick(2) ? u"P"_s : u"V"_s;
        // Gives 0.01 to 5000.00, and half of the time 0.004 more: a draw of 12345 becomes 123.45
        // or 123.454. With the stray thousandths the stored totals and the recount agree only if
        // both round in the same way.
        p.Celkem = std::uniform_int_distribution<int>(1, 500000)(rng) / 100.0 + 0.004 * pick(2);
        p.DPHz = pick(2) ? RoundEx(-2, p.Celkem * 0.16) : 0.0;
        p.DPHs = pick(3) == 0 ? RoundEx(-2, p.Celkem * 0.04) : 0.0;
        p.TypDPH = pick(2) ? u"U22"_s : u"U23"_s;
        p.UcetMD = pick(2) ? u"311001"_s : u"211000"_s;
        p.Sloupec = u"11"_s;
        p.DPH = p.DPHz;
        p.Uhrada = pick(2) == 0;
        if (p.Uhrada) {
            p.DoklSRada = u"FV"_s;
            p.DoklSCislo = QString::number(1 + pick(4));
            p.TypDokladuS = pick(4) == 0 ? u"D"_s : QString();
        }
        return p;
    }

    TPostResult Post(const TJournalPosting& p)
    {
        return m_ledger->IsDoubleEntry() ? m_documents->PostDocumentToJournal(p)
                                         : m_documents->PostSingleLineToJournal(p);
    }

    // Adds a journal line to a posted document past the posting methods. It starts from the
    // document's line with Poradi 0; without one it returns and adds nothing.
    void AddSplit(const QString& cislo, double amount, const QString& smer)
    {
        TFTable& denik = m_documents->taDenik;
        denik.Refresh();
        if (!denik.Locate(u"DoklCislo;Poradi"_s, QVariantList{cislo, 0}))
            return;
        // Read before the insert, because afterwards the table stands on the new row and the field
        // no longer gives the document's date.
        const QDate date = denik.FieldByName(u"KdyUcPripad"_s)->AsDate();
        m_documents->InsertJournalSplitRow();
        denik.FieldByName(u"Doklad"_s)->SetValue(u"P"_s + cislo);
        denik.FieldByName(u"DoklRada"_s)->SetValue(u"P"_s);
        denik.FieldByName(u"DoklCislo"_s)->SetValue(cislo);
        denik.FieldByName(u"Klic"_s)->SetValue(0);
        denik.FieldByName(u"Poradi"_s)->SetValue(m_documents->NextJournalPoradi(u"P"_s, cislo, 0));
        denik.FieldByName(u"Agenda"_s)->SetValue(u"P"_s);
        denik.FieldByName(u"KdyUcPripad"_s)->SetValue(date);
        denik.FieldByName(u"Druh"_s)->SetValue(u"PR"_s);
        denik.FieldByName(u"UcetMD"_s)->SetValue(u"311001"_s);
        denik.FieldByName(u"UcetD"_s)->SetValue(u"211000"_s);
        denik.FieldByName(u"Sloupec"_s)->SetValue(u"11"_s);
        denik.FieldByName(u"SmerPlatby"_s)->SetValue(smer);
        denik.FieldByName(u"Celkem"_s)->SetValue(amount);
        denik.Post();
    }
};

TEST_P(RecountProperty, FullRecountEqualsIncrementalPosting)
{
    for (const char* kind : {"P", "F", "H"}) {
        SCOPED_TRACE(kind);
        m_ledger->SetFirmaKind(QString::fromLatin1(kind));
        // The kinds share one database, so the journal and the stored totals have to be emptied
        // together. An amount left in one of them would enter one side of the comparison and not
        // the other.
        m_shared->exec(u"delete from %1"_s.arg(db::quoteIdentifier(m_shared->requireTable(u"CDENIK.DB"_s))));
        for (const QString& table : {u"LROZVRH.DB"_s})
            m_shared->exec(u"update %1 set \"PSMD\" = 0, \"PSD\" = 0, \"ObratMD\" = 0, \"ObratD\" = 0"_s.arg(
                db::quoteIdentifier(m_shared->requireTable(table))));
        for (const QString& table : {u"LSLOUPCE.DB"_s, u"LDRUHY.DB"_s})
            m_shared->exec(u"update %1 set \"Obrat\" = 0"_s.arg(db::quoteIdentifier(m_shared->requireTable(table))));
        m_shared->exec(
            u"update %1 set \"Uhrazeno\" = 0, \"UhrazVlastni\" = 0, \"DatumPrvniUhrady\" = null, "
            "\"DatumPoslUhrady\" = null"_s.arg(db::quoteIdentifier(m_shared->requireTable(u"CPZ.DB"_s))));
        // The seed is fixed for a kind, so a failing step comes up again on the next run: 'P' is
        // 80 in ASCII and gives 20081311, 'F' is 70 and gives 20081301.
        std::mt19937 rng(20081231u + static_cast<unsigned>(kind[0]));
        const auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        std::vector<QString> posted;
        int next = 0;
        for (int step = 0; step < 40; ++step) {
            SCOPED_TRACE(step);
            // Of the ten values 0 to 4 post, 5 and 6 post again, 7 takes out, 8 and 9 add a split
            // line. While nothing is posted, whatever is drawn becomes a new document, and in a
            // household 8 and 9 do nothing.
            const int action = pick(10);
            try {
                if (action < 5 || posted.empty()) {
                    const QString cislo = QString::number(++next);
                    ASSERT_EQ(Post(RandomDocument(rng, cislo)), TPostResult::Written);
                    posted.push_back(cislo);
                } else if (action < 7) {
                    // Posted again, under a new number.
                    const size_t i = static_cast<size_t>(pick(static_cast<int>(posted.size())));
                    const QString cislo = QString::number(++next);
                    TJournalPosting p = RandomDocument(rng, cislo);
                    p.OldDoklCislo = posted[i];
                    ASSERT_EQ(Post(p), TPostResult::Written);
                    // The new posting has replaced the old number, so the list must follow; a
                    // later step would otherwise look for a document that is gone.
                    posted[i] = cislo;
                } else if (action < 8) {
                    const size_t i = static_cast<size_t>(pick(static_cast<int>(posted.size())));
                    ASSERT_EQ(m_documents->UnpostDocumentFromJournal(u"P"_s, posted[i], 0, true, 0),
                              TPostResult::Written);
                    posted.erase(posted.begin() + static_cast<std::ptrdiff_t>(i));
                } else if (!m_ledger->IsHousehold()) {
                    const QString cislo = posted[static_cast<size_t>(pick(static_cast<int>(posted.size())))];
                    // Single-entry lines keep the direction of their kind.
                    const bool both = m_ledger->IsDoubleEntry();
                    AddSplit(cislo, std::uniform_int_distribution<int>(1, 30000)(rng) / 100.0,
                             both && pick(2) ? u"V"_s : u"P"_s);
                    TFTable& denik = m_documents->taDenik;
                    // One below the next Poradi to be given is the line just added. Up to 3 it is
                    // left alone; a higher one is, by chance, changed in amount and direction or
                    // deleted, directly in the table.
                    const int last = m_documents->NextJournalPoradi(u"P"_s, cislo, 0) - 1;
                    if (pick(2) && last > 3 && denik.Locate(u"DoklCislo;Poradi"_s, QVariantList{cislo, last})) {
                        if (pick(2)) {
                            denik.Edit();
                            denik.FieldByName(u"Celkem"_s)->SetValue(denik.FieldByName(u"Celkem"_s)->AsFloat() + 1.5);
                            denik.FieldByName(u"SmerPlatby"_s)->SetValue(both && pick(2) ? u"V"_s : u"P"_s);
                            denik.Post();
                        } else {
                            denik.Delete();
                        }
                    }
                }
            } catch (const std::exception& e) {
                FAIL() << e.what() << "\n" << m_boxes.texts.join(u"\n"_s).toStdString();
            }
        }
        ExpectTotalsEqualRecount();
    }
}

PELORN_DATA_BOTH_ENGINES(RecountProperty);

}  // namespace
}  // namespace pelorn::documents
