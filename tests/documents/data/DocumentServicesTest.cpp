#include "documents/data/PaymentsTestSupport.h"

#include "platform/db/RecordLock.h"
#include "platform/db/Session.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace pelorn::documents {
namespace {

using namespace Qt::Literals::StringLiterals;

class DocumentServices : public test::PaymentsTest {
protected:
    void SetUp() override
    {
        PaymentsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        AddSeries(u"ID"_s, u"3"_s, u"ID"_s);
        Insert(u"CINTDOKL.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s}, {u"ID"_s, u"3"_s, u"ID3"_s});
        m_ledger->taDoklRady.Refresh();
    }
    TdmC::TInternalDocumentData Data()
    {
        TdmC::TInternalDocumentData d;
        d.Rada = u"ID"_s;
        d.Date = QDate(2008, 3, 10);
        d.Druh = u"PR"_s;
        d.SmerPlatby = u"P"_s;
        d.UcetMD = u"211000"_s;
        d.UcetD = u"604000"_s;
        d.Amount = 750.0;
        d.Text = u"Mzdy"_s;
        d.PostAutomatically = true;
        return d;
    }
    QString Text(const QString& table, const QString& field, const QString& where)
    {
        return Scalar(u"select %1 from %2 where %3"_s.arg(db::quoteIdentifier(field),
                                                          db::quoteIdentifier(m_shared->requireTable(table)), where))
            .toString();
    }
};

TEST_P(DocumentServices, CreateInternalDocument)
{
    struct Case {
        const char* name;
        std::function<void(TdmC::TInternalDocumentData&)> change;
        const char* message;
    };
    const Case cases[] = {
        {"řada", [](auto& d) { d.Rada = u"XX"_s; }, "Neexistující dokladová řada XX pro zaúčtování"},
        {"druh", [](auto& d) { d.Druh = u"ZZ"_s; }, "Neexistující druh ZZ"},
        {"účet", [](auto& d) { d.UcetD = u"999000"_s; }, "Neexistující nebo nezadaný účet 999000"},
        {"nezadaný účet", [](auto& d) { d.UcetMD.clear(); }, "Neexistující nebo nezadaný účet "},
        {"syntetický", [](auto& d) { d.UcetMD = u"311"_s; },
         "Použitý syntetický účet 311 bez analytiky. U účtů, které mají v účtovém rozvrhu analytické účty, použijte "
         "analytický účet."},
        {"středisko", [](auto& d) { d.Stredisko = u"S9"_s; }, "Neexistující středisko S9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TdmC::TInternalDocumentData d = Data();
        c.change(d);
        QString message, doklad;
        EXPECT_FALSE(m_documents->CreateInternalDocument(d, message, doklad));
        EXPECT_EQ(message, QString::fromUtf8(c.message));
        EXPECT_TRUE(doklad.isEmpty());
        EXPECT_EQ(Rows(u"CINTDOKL.DB"_s), 1);
        // Made in bulk, the same checks refuse it alike (asked twice: the
        // second answer comes from what the run kept).
        {
            TdmC::TInternalDocumentBulk bulk(*m_documents);
            for (int time = 0; time < 2; ++time) {
                QString bulkMessage, bulkDoklad;
                EXPECT_FALSE(bulk.Create(d, bulkMessage, bulkDoklad));
                EXPECT_EQ(bulkMessage, QString::fromUtf8(c.message));
                EXPECT_TRUE(bulkDoklad.isEmpty());
            }
            bulk.Finish();
        }
        EXPECT_EQ(Rows(u"CINTDOKL.DB"_s), 1);
        EXPECT_EQ(Rows(u"CDENIK.DB"_s, u"\"DoklRada\" = 'ID'"_s), 0);
    }
    // The first free number from the series' next one, posted, the series advanced.
    QString message, doklad;
    ASSERT_TRUE(m_documents->CreateInternalDocument(Data(), message, doklad)) << message.toStdString();
    EXPECT_EQ(doklad, u"ID4"_s);
    EXPECT_EQ(message, u"ID4"_s);
    EXPECT_EQ(Text(u"CINTDOKL.DB"_s, u"Uctovano"_s, u"\"DoklCislo\" = '4'"_s), u"A"_s);
    EXPECT_EQ(Rows(u"CDENIK.DB"_s, u"\"DoklRada\" = 'ID' and \"DoklCislo\" = '4'"_s), 1);
    EXPECT_EQ(Text(u"LDOKLADY.DB"_s, u"PristiCislo"_s, u"\"Rada\" = 'ID'"_s), u"5"_s);
    ExpectTotalsEqualRecount();
    // Not posted when not asked.
    TdmC::TInternalDocumentData d = Data();
    d.PostAutomatically = false;
    ASSERT_TRUE(m_documents->CreateInternalDocument(d, message, doklad));
    EXPECT_EQ(doklad, u"ID5"_s);
    EXPECT_EQ(Text(u"CINTDOKL.DB"_s, u"ZpusobUctovani"_s, u"\"DoklCislo\" = '5'"_s), u"N"_s);
    EXPECT_EQ(Rows(u"CDENIK.DB"_s, u"\"DoklCislo\" = '5'"_s), 0);
}

// Internal documents made in bulk are those CreateInternalDocument makes one
// by one: the same documents, journal lines, turnovers and series number;
// a document refused writes nothing, and a part of the run undone by the
// caller's savepoint is taken back from what the run writes at its end.
TEST_P(DocumentServices, BulkInternalDocumentsAreThoseMadeOneByOne)
{
    std::vector<TdmC::TInternalDocumentData> documents;
    for (const double amount : {750.0, 1234.565, 99.99}) {
        TdmC::TInternalDocumentData d = Data();
        d.Amount = amount;
        d.Text = u"Sklad %1"_s.arg(amount);
        documents.push_back(d);
    }
    documents[1].UcetMD = u"314000"_s;
    documents[2].PostAutomatically = false;
    TdmC::TInternalDocumentData refused = Data();
    refused.UcetD = u"999000"_s;
    const auto rows = [this](const QString& table, const QStringList& order) {
        db::SqlBuilder q;
        q.raw(u"select * from "_s).ident(m_shared->requireTable(table));
        q.append(db::SqlBuilder::orderBy(order, std::vector<bool>(std::size_t(order.size()), false)));
        db::Statement st = m_shared->prepare(q);
        QStringList out;
        while (st.next()) {
            QStringList row;
            for (int i = 0; i < st.columnCount(); ++i)
                // The stamp, and the row number a server table keeps.
                if (st.columnName(i).compare(u"Zmeneno"_s, Qt::CaseInsensitive) != 0 &&
                    st.columnName(i).compare(u"rowid"_s, Qt::CaseInsensitive) != 0)
                    row << st.columnName(i) + u'=' + (st.isNull(i) ? QString() : st.value(i).toString());
            out << row.join(u'|');
        }
        return out;
    };
    const auto snapshot = [&] {
        return rows(u"CINTDOKL.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s}) +
               rows(u"CDENIK.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Poradi"_s}) + rows(u"LROZVRH.DB"_s, {u"Ucet"_s}) +
               rows(u"LDRUHY.DB"_s, {u"Druh"_s}) + rows(u"LDOKLADY.DB"_s, {u"Rada"_s});
    };

    QStringList oneByOne;
    {
        db::Transaction unit(*m_shared);
        QString message, doklad;
        EXPECT_FALSE(m_documents->CreateInternalDocument(refused, message, doklad));
        for (const auto& d : documents)
            ASSERT_TRUE(m_documents->CreateInternalDocument(d, message, doklad)) << message.toStdString();
        oneByOne = snapshot();
        unit.rollback();
    }
    {
        db::Transaction unit(*m_shared);
        TdmC::TInternalDocumentBulk bulk(*m_documents);
        QString message, doklad;
        EXPECT_FALSE(bulk.Create(refused, message, doklad));
        EXPECT_EQ(message, u"Neexistující nebo nezadaný účet 999000"_s);
        for (const auto& d : documents) {
            // Two documents (of other accounts too) made and undone before
            // each kept one.
            const TdmC::TInternalDocumentBulk::TMark mark = bulk.Mark();
            {
                db::Savepoint part(*m_shared);
                ASSERT_TRUE(bulk.Create(documents[0], message, doklad)) << message.toStdString();
                ASSERT_TRUE(bulk.Create(documents[1], message, doklad)) << message.toStdString();
                part.rollback();
            }
            bulk.Restore(mark);
            ASSERT_TRUE(bulk.Create(d, message, doklad)) << message.toStdString();
            EXPECT_EQ(message, doklad);
        }
        EXPECT_EQ(doklad, u"ID6"_s);
        bulk.Finish();
        const QStringList inBulk = snapshot();
        ASSERT_EQ(inBulk.size(), oneByOne.size());
        for (qsizetype i = 0; i < inBulk.size(); ++i)
            EXPECT_EQ(inBulk.at(i), oneByOne.at(i)) << i;
        unit.commit();
    }
    ExpectTotalsEqualRecount();
}

// A bulk shares its series with other writers: each unit of a run starts
// from what is stored then (another station's documents, a number typed
// ahead of the series), far past the numbers one look-up covers, and a
// number another writer took without holding the series fails the
// document's insert; once that part is undone the number is looked up again
// and the next free one is taken.
TEST_P(DocumentServices, BulkNumbersSharedWithOtherWriters)
{
    const auto madeInUnit = [this](int count, const std::function<void(TdmC::TInternalDocumentBulk&)>& between = {},
                                   const QString& rada = u"ID"_s) {
        QStringList made;
        db::Transaction unit(*m_shared);
        TdmC::TInternalDocumentBulk bulk(*m_documents);
        TdmC::TInternalDocumentData d = Data();
        d.Rada = rada;
        for (int i = 0; i < count; ++i) {
            QString message, doklad;
            EXPECT_TRUE(bulk.Create(d, message, doklad)) << message.toStdString();
            made << doklad;
            if (i == 0 && between)
                between(bulk);
        }
        bulk.Finish();
        unit.commit();
        return made;
    };
    const auto sequence = [](QStringList numbers) {
        QStringList out;
        for (const QString& n : numbers)
            out << u"ID"_s + n;
        return out;
    };
    const auto range = [](int from, int to, std::initializer_list<int> skipped) {
        QStringList out;
        for (int n = from; n <= to; ++n)
            if (std::find(skipped.begin(), skipped.end(), n) == skipped.end())
                out << QString::number(n);
        return out;
    };
    EXPECT_EQ(madeInUnit(2), sequence({u"4"_s, u"5"_s}));
    {
        // Another station's document moves the series; a number typed ahead
        // of it and one far beyond what one look-up covers do not.
        auto other = OtherStation();
        db::Transaction elsewhere(*other);
        const QString table = other->requireTable(u"CINTDOKL.DB"_s);
        for (const int n : {6, 9, 80})
            other->exec(db::SqlBuilder::insert(table, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s},
                                               {u"ID"_s, QString::number(n), u"ID%1"_s.arg(n)}));
        other->exec(db::SqlBuilder::update(other->requireTable(u"LDOKLADY.DB"_s), {u"PristiCislo"_s}, {u"7"_s},
                                           db::SqlBuilder::equals({u"Rada"_s}, {u"ID"_s})));
        elsewhere.commit();
    }
    EXPECT_EQ(madeInUnit(80), sequence(range(7, 88, {9, 80})));
    EXPECT_EQ(Text(u"LDOKLADY.DB"_s, u"PristiCislo"_s, u"\"Rada\" = 'ID'"_s), u"89"_s);

    // A writer that does not hold the series takes the number the run found
    // free next; the run's document fails on it, and after the part is
    // undone the run takes the number after it.
    const QStringList made = madeInUnit(2, [&](TdmC::TInternalDocumentBulk& bulk) {
        m_shared->exec(db::SqlBuilder::insert(m_shared->requireTable(u"CINTDOKL.DB"_s),
                                              {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s},
                                              {u"ID"_s, u"90"_s, u"ID90"_s}));
        const TdmC::TInternalDocumentBulk::TMark mark = bulk.Mark();
        db::Savepoint part(*m_shared);
        bool failed = false;
        try {
            QString message, doklad;
            if (bulk.Create(Data(), message, doklad)) {
                EXPECT_EQ(doklad, u"ID90"_s);
                m_shared->scalar(u"select 1"_s);
            }
        } catch (const std::exception&) {
            failed = true;
        }
        EXPECT_TRUE(failed) << "the number is another writer's";
        part.rollback();
        bulk.Restore(mark);
    });
    EXPECT_EQ(made, sequence({u"89"_s, u"91"_s}));
    EXPECT_EQ(Rows(u"CINTDOKL.DB"_s, u"\"DoklRada\" = 'ID'"_s), 1 + 2 + 3 + 80 + 1 + 2);
    EXPECT_EQ(Text(u"LDOKLADY.DB"_s, u"PristiCislo"_s, u"\"Rada\" = 'ID'"_s), u"92"_s);

    // Numbers of a fixed width: a stored one inside the first numbers looked
    // up and one past them are passed over.
    AddSeries(u"IF"_s, u"000001"_s, u"ID"_s);
    m_ledger->taDoklRady.Refresh();
    for (const QString& n : {u"000002"_s, u"000066"_s})
        Insert(u"CINTDOKL.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s}, {u"IF"_s, n, u"IF"_s + n});
    QStringList wide;
    for (const QString& n : range(1, 72, {2, 66}))
        wide << u"IF"_s + n.rightJustified(6, u'0');
    EXPECT_EQ(madeInUnit(70, {}, u"IF"_s), wide);
    EXPECT_EQ(Text(u"LDOKLADY.DB"_s, u"PristiCislo"_s, u"\"Rada\" = 'IF'"_s), u"000073"_s);
    ExpectTotalsEqualRecount();
}

TEST_P(DocumentServices, PairingMarkAndRenumbering)
{
    // A cash document, an internal document and a bank item with journal lines.
    Insert(u"CPOKL.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyUcPripad"_s},
           {u"PK"_s, u"1"_s, u"PK1"_s, QDate(2008, 3, 12)});
    Insert(u"CPOKL.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyUcPripad"_s},
           {u"PK"_s, u"2"_s, u"PK2"_s, QDate(2008, 3, 11)});
    Insert(u"CPOKLSD.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s}, {u"PK"_s, u"1"_s, 7});
    Insert(u"CBANKAP.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s}, {u"BU"_s, u"1"_s, 4});
    for (const auto& [rada, cislo, klic] :
         {std::tuple{u"PK"_s, u"1"_s, 0}, std::tuple{u"ID"_s, u"3"_s, 0}, std::tuple{u"BU"_s, u"1"_s, 4}}) {
        TJournalPosting p = Sale(cislo, 100.0, 0.0);
        p.OldDoklRada = p.DoklRada = rada;
        p.OldKlic = p.Klic = klic;
        p.Doklad = rada + cislo;
        p.WithVatLines = false;
        ASSERT_EQ(m_documents->PostDocumentToJournal(p), TPostResult::Written);
    }
    struct Case {
        const char* agenda;
        const char* doklad;
        int klic;
        const char* table;
        const char* where;
    };
    const Case cases[] = {
        {"P", "PK1", 0, "CPOKL.DB", "\"DoklRada\" = 'PK' and \"DoklCislo\" = '1'"},
        {"ID", "ID3", 0, "CINTDOKL.DB", "\"DoklRada\" = 'ID' and \"DoklCislo\" = '3'"},
        {"B", "BU1", 4, "CBANKAP.DB", "\"DoklRada\" = 'BU' and \"Klic\" = 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.agenda);
        ASSERT_TRUE(m_documents->SetPairingMarkOfPayment(QString::fromLatin1(c.agenda), QString::fromLatin1(c.doklad),
                                                         c.klic, u"PAR1"_s));
        const QString where = QString::fromLatin1(c.where);
        EXPECT_EQ(Text(QString::fromLatin1(c.table), u"ParZnak"_s, where), u"PAR1"_s);
        EXPECT_EQ(Text(u"CDENIK.DB"_s, u"ParZnak"_s, where), u"PAR1"_s);
    }
    // Another station holds the paying record: refused naming the holder.
    db::RecordLocks::ensureLockTable(*m_shared);
    db::Session& session = m_shared->session() ? *m_shared->session() : db::Session::defaultSession();
    session.setRecordLockOwner({u"Já"_s, u"S1"_s, 1});
    struct EndLocks {
        db::Session& session;
        ~EndLocks() { session.clearRecordLockOwner(); }
    } endLocks{session};
    // The engine keeps record locks for shared company data.
    ASSERT_NE(m_shared->recordLocks(), nullptr);
    {
        db::RecordLocks other(*m_shared, {u"Novák"_s, u"S2"_s, 2});
        other.acquire(m_shared->requireTable(u"CPOKL.DB"_s), u"PK\t1"_s);
        EXPECT_FALSE(m_documents->SetPairingMarkOfPayment(u"P"_s, u"PK1"_s, 0, u"PAR2"_s));
        EXPECT_TRUE(m_answers.texts.last().contains(u"Záznam uzamčen uživatelem Novák."_s))
            << m_answers.texts.last().toStdString();
        EXPECT_EQ(Text(u"CPOKL.DB"_s, u"ParZnak"_s, u"\"DoklCislo\" = '1' and \"DoklRada\" = 'PK'"_s), u"PAR1"_s);
    }
    m_shared->dropRecordLocks();

    // Renumbering in date order from PK1 (12 March) on: PK2 of 11 March is
    // earlier and stays; PK1 keeps its number.
    Insert(u"CPOKL.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyUcPripad"_s},
           {u"PK"_s, u"3"_s, u"PK3"_s, QDate(2008, 3, 12)});
    Insert(u"CPOKL.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyUcPripad"_s},
           {u"PK"_s, u"9"_s, u"PK9"_s, QDate(2008, 3, 1)});
    QString protocol;
    TdmC::SetProtocolHook([&protocol](const QString&, const QString& text) { protocol = text; });
    m_answers.answers = {IDYES, IDYES};
    // From PK2 (11 March): PK2, PK1, PK3 become PK2, PK3, PK4.
    EXPECT_EQ(m_documents->RenumberCashDocs(u"PK"_s, u"2"_s, QDate(2008, 3, 11)), 2);
    TdmC::SetProtocolHook({});
    EXPECT_EQ(protocol,
              u"Protokol o přečíslování dokladů v agendě Pokladna\n\nPK1 -> PK3\nPK3 -> PK4\n\n"
              "Přečíslováno dokladů: 2"_s);
    EXPECT_EQ(Text(u"CPOKL.DB"_s, u"Doklad"_s, u"\"KdyUcPripad\" = '2008-03-01'"_s), u"PK9"_s);
    EXPECT_EQ(Rows(u"CPOKLSD.DB"_s, u"\"DoklCislo\" = '3' and \"Klic\" = 7"_s), 1);
    EXPECT_EQ(Rows(u"CDENIK.DB"_s, u"\"DoklRada\" = 'PK' and \"DoklCislo\" = '3' and \"Doklad\" = 'PK3'"_s), 1);
    EXPECT_EQ(Rows(u"CDENIK.DB"_s, u"\"DoklRada\" = 'PK' and \"DoklCislo\" = '1'"_s), 0);
    // Declined, nothing changes.
    m_answers.answers = {IDNO};
    EXPECT_EQ(m_documents->RenumberInternalDocs(u"ID"_s, u"3"_s, QDate(2000, 1, 1)), 0);
    EXPECT_EQ(Rows(u"CINTDOKL.DB"_s, u"\"DoklCislo\" = '3'"_s), 1);
}

PELORN_DATA_BOTH_ENGINES(DocumentServices);

}  // namespace
}  // namespace pelorn::documents
