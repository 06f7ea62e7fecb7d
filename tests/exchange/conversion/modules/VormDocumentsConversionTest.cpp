// The other older product's money journal and closing operations taken
// over into the accounting documents, on both engines: old files written
// byte by byte from their layouts, run through the module's entry and the
// conversion's drivers in the company's unit of work, the books read back
// with plain SQL.
#include "documents/data/DocumentsTestSupport.h"
#include "exchange/conversion/modules/OldCompanyTest.h"
#include "foundation/fand/FandTestFiles.h"

#include "admin/data/QGUdrzbaItem.h"
#include "data/DataModG.h"
#include "data/QDbFirma.h"
#include "data/QGConversionRun.h"
#include "data/QGOlderInst.h"
#include "data/QGRegisters.h"
#include "data/tables/MakeTables.h"
#include "exchange/conversion/modules/QCnvCImport.h"
#include "exchange/conversion/modules/QCnvCVorm.h"
#include "foundation/fand/QGFandCatalog.h"
#include "platform/db/Storage.h"
#include "platform/db/Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <vector>

namespace pelorn::exchange::conversion::test {
namespace {

using data::TConversionRun;
using data::TConversionSource;
using db::SqlBuilder;
using namespace exchange::test;
using namespace Qt::Literals::StringLiterals;

QString Joined(const QStringList& lines) { return lines.join(u'\n'); }
std::string Str(const QString& text) { return text.toStdString(); }

const TLayout kDenik = {{u"Datum", 'D'},    {u"Doklad", 'A', 30}, {u"Text", 'A', 20}, {u"Druh", 'A', 5},
                        {u"Firma", 'A', 5}, {u"Vykon", 'A', 5},   {u"Plat", 'A', 1},  {u"Celkem", 'R'},
                        {u"DatumDPH", 'D'}, {u"BezDaneZ", 'R'},   {u"DphZ", 'R'},     {u"BezDaneS", 'R'},
                        {u"DphS", 'R'},     {u"BezDane0", 'R'}};
const TLayout kUzav = {{u"Datum", 'D'}, {u"Text", 'A', 20}, {u"Typ", 'A', 1}, {u"Castka", 'R'}};
const TLayout kPohlzavEmpty = {{u"DatumVyst", 'D'}, {u"DatumSpl", 'D'}, {u"Datum", 'D'},    {u"Doklad", 'A', 30},
                               {u"Text", 'A', 20},  {u"Druh", 'A', 5},  {u"Firma", 'A', 5}, {u"Vykon", 'A', 5},
                               {u"Celkem", 'R'},    {u"DatumDPH", 'D'}, {u"BezDaneZ", 'R'}, {u"DphZ", 'R'},
                               {u"BezDaneS", 'R'},  {u"DphS", 'R'},     {u"BezDane0", 'R'}};

// One money-journal record: a payment of 1210 (1000 and 210 of VAT at the
// standard rate) on 10 March 2008, with a VAT date or none.
QVariantList Payment(const QString& doklad, const QString& text, const QString& plat, const QString& druh,
                     const QString& firma = u"00000"_s, const QDate& datumDph = {})
{
    return {QDate(2008, 3, 10), doklad, text, druh, firma, u"V1"_s, plat, 1210, datumDph, 1000, 210, 0, 0, 0};
}

QVariantList Closing(const QDate& datum, const QString& text, const QString& typ, double castka)
{
    return {datum, text, typ, castka};
}

// The accounting maintenance run for the company, its steps' errors
// collected.
class TMaintenanceRun : public admin::TUdrzbaItem {
public:
    TMaintenanceRun() : TUdrzbaItem(u"Firma"_s)
    {
        OnStepBegin = [this](TUdrzbaItem&, const QString& caption) { m_caption = caption; };
        OnStepEnd = [this](TUdrzbaItem&, const QStringList&, const QStringList& errors, const QStringList&,
                           std::int64_t) {
            for (const QString& line : errors)
                Errors << m_caption + u": "_s + line;
        };
    }
    QStringList Errors;

protected:
    db::Database* FolderDatabase(const QString&) override { return nullptr; }
    std::vector<data::TdmAbs*> RuleModules(const QString&) const override { return {}; }

private:
    QString m_caption;
};

class VormDocumentsConversion : public TOldCompanyTest {
protected:
    VormDocumentsConversion() { m_source = TConversionSource::Vorm; }
    void SetUp() override
    {
        TOldCompanyTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        InstallDocumentsConversion();
        SetFirma({u"Mena"_s}, {u"CZK"_s});
        WriteOld(u"POHLZAV"_s, kPohlzavEmpty, {});
    }

    // The module's entry as a company transfer runs it: the run active, the
    // fill in one unit of work, committed unless the company failed.
    bool Convert() { return RunModule(*m_documents, TConversionSource::Vorm); }

    qint64 Count(const QString& table)
    {
        return m_shared->scalar(u"select count(*) from %1"_s.arg(db::quoteIdentifier(m_shared->requireTable(table))))
            .toLongLong();
    }
    // The log's lines from the step's title to the next title.
    QStringList StepLog(const QString& title) const
    {
        QFile f(data::WorkLogFileName());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QStringList all = QString::fromUtf8(f.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts);
        QStringList lines;
        for (qsizetype i = all.indexOf(title); i >= 0 && i < all.size(); ++i) {
            if (!lines.isEmpty() && all.at(i).startsWith(u"Import "_s))
                break;
            lines << all.at(i);
        }
        return lines;
    }

    // Refuses every insert of a cash document with the text "ODMÍTNI", as
    // the engine refuses a row that breaks a rule of its table.
    void RefuseCashDocumentsWithText()
    {
        const QString table = db::quoteIdentifier(m_shared->requireTable(u"CPokl.DB"_s));
        if (m_shared->isServer()) {
            m_shared->exec(
                u"create function odmitni_pokl() returns trigger language plpgsql as $$ begin "
                "if new.\"Text\" = 'ODMÍTNI' then raise exception 'doklad odmítnut'; end if; return new; end $$"_s);
            m_shared->exec(
                u"create trigger odmitni_pokl before insert on %1 for each row execute function "
                "odmitni_pokl()"_s.arg(table));
        } else {
            m_shared->exec(
                u"create trigger odmitni_pokl before insert on %1 when new.\"Text\" = 'ODMÍTNI' "
                "begin select raise(abort, 'doklad odmítnut'); end"_s.arg(table));
        }
    }
};

// The entry reads POHLZAV, DENIK and UZAV as steps 1 to 3; with only the
// unpaid receivables it reads POHLZAV alone and leaves the documents.
TEST_P(VormDocumentsConversion, EntryOrderAndOnlyUnpaid)
{
    Insert(u"CPokl.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s}, {u"P"_s, u"0001"_s, u"P0001"_s});
    WriteOld(u"DENIK"_s, kDenik, {});
    WriteOld(u"UZAV"_s, kUzav, {});
    QStringList steps;
    m_run.TableProgress = [&](int current, int total, const QString& file) {
        steps << u"%1/%2 %3"_s.arg(current).arg(total).arg(QFileInfo(file).baseName());
        return true;
    };
    m_run.Option = 1;
    ASSERT_TRUE(Convert()) << Str(Joined(m_run.Lines()));
    EXPECT_EQ(Str(Joined(steps)), Str(Joined({u"0/1 "_s, u"1/1 POHLZAV"_s})));
    EXPECT_EQ(Count(u"CPokl.DB"_s), 1);

    steps.clear();
    m_run.Option = 0;
    ASSERT_TRUE(Convert()) << Str(Joined(m_run.Lines()));
    EXPECT_EQ(Str(Joined(steps)), Str(Joined({u"0/3 "_s, u"1/3 POHLZAV"_s, u"2/3 DENIK"_s, u"3/3 UZAV"_s})));
    EXPECT_EQ(Count(u"CPokl.DB"_s), 0);
    EXPECT_EQ(Str(Joined(StepLog(u"Import peněžního deníku"_s))),
              Str(Joined({u"Import peněžního deníku"_s, u"přeneseno záznamů: 0"_s})));
}

// The money journal: each old payment becomes the cash document, bank
// statement item or internal document of its means of payment, posted,
// with the symbols and the paid document cut out of its designation;
// repeated cash and internal designations get one suffix for the whole
// step while the lines of one statement share it; the direction and the
// VAT type by the kind's column only with a VAT date; a designation of no
// series of its agenda is refused and leaves nothing; the company's journal
// and the documents it had are emptied.
TEST_P(VormDocumentsConversion, OtherProductMoneyJournal)
{
    AddSeries(u"P1"_s, u"0001"_s, u"P"_s);
    AddSeries(u"B1"_s, u"0001"_s, u"B"_s);
    AddSeries(u"ID"_s, u"0001"_s, u"ID"_s);
    AddSeries(u"F"_s, u"0001"_s, u"VF"_s);
    Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"SmerPlatby"_s, u"Sloupec"_s}, {u"NA"_s, u"V"_s, u"12"_s});
    Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"SmerPlatby"_s, u"Sloupec"_s}, {u"OS"_s, u"P"_s, u"05"_s});
    Insert(u"LAdresy.DB"_s, {u"Firma"_s, u"Nazev"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"Misto"_s},
           {u"F1"_s, u"Odběratel"_s, u"Jan"_s, u"Novák"_s, u"Brno"_s});
    // What the company held before is replaced.
    Insert(u"CPokl.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s}, {u"P"_s, u"0001"_s, u"P0001"_s});
    Insert(u"CDENIK.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s}, {u"P"_s, u"0001"_s, 1, 1});
    Insert(u"CBanka.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s}, {u"B1"_s, u"0001"_s, u"B10001"_s});
    const QDate vat(2008, 3, 10);
    WriteOld(u"DENIK"_s, kDenik,
             {Payment(u"P1/0023 v/777"_s, u"Tržba"_s, u"C"_s, u"PR"_s, u"F1"_s, vat),
              Payment(u"P1/0023"_s, u"Druhá"_s, u"H"_s, u"NA"_s, u"F1"_s),
              Payment(u"B1/0005"_s, u"Nákup"_s, u"B"_s, u"NA"_s, u"00000"_s, vat),
              Payment(u"B1/0005"_s, u"Úrok"_s, u"B"_s, u"OS"_s, u"00000"_s, vat),
              Payment(u"P1/0024,F/0012"_s, u"Úhrada"_s, u"C"_s, u"PR"_s),
              Payment(u"ID/0001"_s, u"Interní"_s, u"X"_s, u"PR"_s), Payment(u"Q/5"_s, u"Bez řady"_s, u"C"_s, u"PR"_s),
              Payment(u"P1/0025,X/9"_s, u"Cizí"_s, u"C"_s, u"PR"_s),
              Payment(u"ID/0001"_s, u"Znovu"_s, u"X"_s, u"NA"_s, u"00000"_s, vat)});
    ASSERT_TRUE(Convert()) << Str(Joined(m_run.Lines()));

    EXPECT_EQ(Str(Joined(Rows(u"CPokl.DB"_s, {u"Doklad"_s, u"DoklRada"_s, u"DoklCislo"_s, u"DokladS"_s, u"DoklSRada"_s,
                                              u"DoklSCislo"_s, u"VarSym"_s, u"Text"_s, u"SmerPlatby"_s, u"Sloupec"_s,
                                              u"FirmaNazev"_s, u"FirmaJmeno"_s, u"Castka"_s, u"CastkaVlastni"_s}))),
              Str(Joined({u"P1/0023-a|P1|/0023-a|-|-|-|-|Druhá|V|12|Odběratel|Jan Novák|1210|1210"_s,
                          u"P1/0023|P1|/0023|-|-|-|777|Tržba|P|11|Odběratel|Jan Novák|1210|1210"_s,
                          u"P1/0024|P1|/0024|F/0012|F|/0012|-|Úhrada|P|11|-|-|1210|1210"_s,
                          u"P1/0025|P1|/0025|X/9|-|-|-|Cizí|P|11|-|-|1210|1210"_s})));
    // The VAT block only with a VAT date, whatever the amounts.
    EXPECT_EQ(Str(Joined(Rows(u"CPokl.DB"_s,
                              {u"DoklCislo"_s, u"ZpracovatDPH"_s, u"TypDPH"_s, u"ZaklDPHz"_s, u"DPHz"_s,
                               u"ESazbaDPHz"_s, u"KdyVystaveno"_s, u"KdyUcPripad"_s, u"Kurz"_s, u"SlozenyDokl"_s},
                              SqlBuilder::equals({u"Text"_s}, {u"Tržba"_s})) +
                         Rows(u"CPokl.DB"_s, {u"DoklCislo"_s, u"ZpracovatDPH"_s, u"TypDPH"_s, u"ZaklDPHz"_s},
                              SqlBuilder::equals({u"Text"_s}, {u"Druhá"_s})))),
              Str(Joined({u"/0023|1|U|1000|210|19|2008-03-10|2008-03-10|1|0"_s, u"/0023-a|0|-|-"_s})));
    // One statement with its two items, each by its own key.
    EXPECT_EQ(Str(Joined(Rows(u"CBanka.DB"_s, {u"Doklad"_s, u"DoklRada"_s, u"DoklCislo"_s}))),
              Str(u"B1/0005|B1|/0005"_s));
    EXPECT_EQ(Str(Joined(Rows(u"CBankap.DB"_s, {u"DoklCislo"_s, u"Klic"_s, u"Text"_s, u"SmerPlatby"_s, u"TypDPH"_s,
                                                u"Sloupec"_s, u"ZpracovatDPH"_s}))),
              Str(Joined({u"/0005|2|Nákup|V|P|12|1"_s, u"/0005|3|Úrok|P|-|05|1"_s})));
    // Internal documents in the company's currency; the repeat gets the
    // next suffix of the step.
    EXPECT_EQ(Str(Joined(Rows(u"CIntdokl.DB"_s, {u"Doklad"_s, u"Mena"_s, u"Firma"_s, u"SmerPlatby"_s, u"TypDPH"_s}))),
              Str(Joined({u"ID/0001-b|CZK|-|V|P"_s, u"ID/0001|CZK|-|P|-"_s})));
    // Every document posted, the company's journal empty.
    for (const QString& table : {u"CPokl.DB"_s, u"CIntdokl.DB"_s, u"CBankap.DB"_s}) {
        QStringList states = Rows(table, {u"ZpusobUctovani"_s, u"Uctovano"_s});
        states.removeDuplicates();
        EXPECT_EQ(Str(Joined(states)), Str(u"A|A"_s)) << Str(table);
    }
    EXPECT_EQ(Count(u"CDENIK.DB"_s), 0);

    const QStringList log = StepLog(u"Import peněžního deníku"_s);
    EXPECT_EQ(Str(Joined(log)),
              Str(Joined({u"Import peněžního deníku"_s, u"Q/5 Bez řady"_s, u"  chyba: Nelze určit označení dokladu"_s,
                          u"přeneseno záznamů: 8"_s, u"nepřeneseno: 1"_s})));

    // With the slash removed no "/" is left for a paid document.
    WriteOld(u"DENIK"_s, kDenik, {Payment(u"P1/0023,F/0012"_s, u"Úhrada"_s, u"C"_s, u"PR"_s)});
    m_run.Option = 0x100;
    ASSERT_TRUE(Convert()) << Str(Joined(m_run.Lines()));
    EXPECT_EQ(Str(Joined(Rows(u"CPokl.DB"_s, {u"Doklad"_s, u"DoklRada"_s, u"DoklCislo"_s, u"DokladS"_s}))),
              Str(u"P10023|P1|0023|-"_s));
    EXPECT_EQ(Count(u"CBanka.DB"_s) + Count(u"CBankap.DB"_s) + Count(u"CIntdokl.DB"_s), 0);
}

// The converted money journal arrives posted with an empty journal; the
// maintenance run after the conversion, re-posting, writes the journal
// lines of every document, each item of every bank statement included, so
// that the journal's amounts by direction equal the documents'.
TEST_P(VormDocumentsConversion, MoneyJournalThenMaintenance)
{
    m_ledger->SetFirmaKind(u"F"_s);
    AddSeries(u"P1"_s, u"0001"_s, u"P"_s);
    AddSeries(u"B1"_s, u"0001"_s, u"B"_s);
    AddSeries(u"ID"_s, u"0001"_s, u"ID"_s);
    Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"SmerPlatby"_s, u"Sloupec"_s}, {u"NA"_s, u"V"_s, u"12"_s});
    const QDate vat(2008, 3, 10);
    WriteOld(
        u"DENIK"_s, kDenik,
        {Payment(u"P1/0001"_s, u"Tržba"_s, u"C"_s, u"PR"_s, u"00000"_s, vat),
         Payment(u"P1/0001"_s, u"Nákup"_s, u"H"_s, u"NA"_s), Payment(u"B1/0001"_s, u"Nákup"_s, u"B"_s, u"NA"_s),
         Payment(u"B1/0001"_s, u"Tržba"_s, u"B"_s, u"PR"_s), Payment(u"B1/0002"_s, u"Úrok"_s, u"B"_s, u"PR"_s),
         Payment(u"B1/0002"_s, u"Poplatek"_s, u"B"_s, u"NA"_s), Payment(u"ID/0001"_s, u"Interní"_s, u"X"_s, u"NA"_s)});
    ASSERT_TRUE(Convert()) << Str(Joined(m_run.Lines()));
    ASSERT_EQ(Count(u"CDENIK.DB"_s), 0);

    TMaintenanceRun maintenance;
    maintenance.Options.Repost = true;
    m_documents->Maintain(&maintenance);
    EXPECT_TRUE(maintenance.Errors.isEmpty()) << Str(Joined(maintenance.Errors));
    EXPECT_TRUE(m_boxes.texts.isEmpty()) << Str(Joined(m_boxes.texts));
    // Every document posted, each with its lines (a statement's item with
    // those of its own key).
    const auto documentsWithoutLines = [&](const QString& table, bool items) {
        return m_shared
            ->scalar(
                u"select count(*) from %1 d where not exists (select 1 from %2 j where j.\"DoklRada\" = "
                "d.\"DoklRada\" and j.\"DoklCislo\" = d.\"DoklCislo\" and j.\"Klic\" = %3)"_s.arg(
                    db::quoteIdentifier(m_shared->requireTable(table)),
                    db::quoteIdentifier(m_shared->requireTable(u"CDENIK.DB"_s)), items ? u"d.\"Klic\""_s : u"0"_s))
            .toInt();
    };
    for (const auto& [table, items] :
         {std::pair{u"CPokl.DB"_s, false}, std::pair{u"CBankap.DB"_s, true}, std::pair{u"CIntdokl.DB"_s, false}}) {
        EXPECT_EQ(documentsWithoutLines(table, items), 0) << Str(table);
        QStringList states = Rows(table, {u"Uctovano"_s});
        states.removeDuplicates();
        EXPECT_EQ(Str(Joined(states)), Str(u"A"_s)) << Str(table);
    }
    // Receipts and expenses of the journal as the documents have them.
    const auto total = [&](const QString& table, const QString& field, const QString& smer) {
        return m_shared->sum(m_shared->requireTable(table), field, SqlBuilder::equals({u"SmerPlatby"_s}, {smer}));
    };
    for (const QString& smer : {u"P"_s, u"V"_s})
        EXPECT_DOUBLE_EQ(total(u"CDENIK.DB"_s, u"Celkem"_s, smer), total(u"CPokl.DB"_s, u"Castka"_s, smer) +
                                                                       total(u"CBankap.DB"_s, u"Castka"_s, smer) +
                                                                       total(u"CIntdokl.DB"_s, u"Castka"_s, smer))
            << Str(smer);
    EXPECT_DOUBLE_EQ(total(u"CDENIK.DB"_s, u"Celkem"_s, u"V"_s), 4 * 1210.0);
}

// A record whose document the engine refuses leaves nothing: it is logged
// with the engine's reason, and the next record of the same designation
// gets it without a suffix.
TEST_P(VormDocumentsConversion, MoneyJournalRecordFailsAlone)
{
    AddSeries(u"P1"_s, u"0001"_s, u"P"_s);
    RefuseCashDocumentsWithText();
    WriteOld(u"DENIK"_s, kDenik,
             {Payment(u"P1/0030"_s, u"ODMÍTNI"_s, u"C"_s, u"PR"_s), Payment(u"P1/0030"_s, u"Platí"_s, u"C"_s, u"PR"_s),
              Payment(u"P1/0030"_s, u"Opakovaný"_s, u"C"_s, u"PR"_s)});
    ASSERT_TRUE(Convert()) << Str(Joined(m_run.Lines()));
    EXPECT_EQ(Str(Joined(Rows(u"CPokl.DB"_s, {u"Doklad"_s, u"Text"_s}))),
              Str(Joined({u"P1/0030-a|Opakovaný"_s, u"P1/0030|Platí"_s})));
    const QStringList log = StepLog(u"Import peněžního deníku"_s);
    ASSERT_GE(log.size(), 3) << Str(Joined(log));
    EXPECT_EQ(Str(log.at(1)), Str(u"P1/0030 ODMÍTNI"_s));
    EXPECT_TRUE(log.at(2).startsWith(u"  chyba: "_s) && !log.at(2).contains(u"Nelze určit"_s)) << Str(log.at(2));
    EXPECT_EQ(Str(Joined(log.mid(3))), Str(Joined({u"přeneseno záznamů: 2"_s, u"nepřeneseno: 1"_s})));
}

// A DENIK without one of the fields the step reads fails the company with
// the file and the field named, and the documents stay as they were.
TEST_P(VormDocumentsConversion, MoneyJournalNeedsEveryField)
{
    Insert(u"CPokl.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s}, {u"P"_s, u"0001"_s, u"P0001"_s});
    TLayout layout = kDenik;
    layout.erase(layout.begin() + 6);
    QVariantList record = Payment(u"P/0001"_s, u"Tržba"_s, u"C"_s, u"PR"_s);
    record.removeAt(6);
    WriteOld(u"DENIK"_s, layout, {record});
    EXPECT_FALSE(Convert());
    const QString protocol = Joined(m_run.Lines());
    for (const QString& part : {u"Nebyly nalezeny definice údajů pro"_s, u"DENIK"_s, u"(Plat)"_s})
        EXPECT_TRUE(protocol.contains(part)) << Str(part) << "\n" << Str(protocol);
    EXPECT_EQ(Str(Joined(Rows(u"CPokl.DB"_s, {u"Doklad"_s}))), Str(u"P0001"_s));
}

// The closing operations: numbered in the series "ux" made for them, or
// from the next number of the company's series of agenda "UO"; an unknown
// type or a missing date refused with its line, its number used up; the
// column by the type; the series' next number left above every number
// used.
TEST_P(VormDocumentsConversion, ClosingOperations)
{
    Insert(u"CUzavop.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s}, {u"uo"_s, u"1"_s, u"uo1"_s});
    const QDate end(2008, 12, 31);
    WriteOld(u"UZAV"_s, kUzav,
             {Closing(end, u"Odpisy auta"_s, u"H"_s, 5000), Closing(end, u"Příjem"_s, u"P"_s, 100),
              Closing(end, u"Neznámý"_s, u"X"_s, 1), Closing({}, u"Bez data"_s, u"V"_s, 2),
              Closing(end, u"Základ"_s, u"Z"_s, 3)});
    ASSERT_TRUE(Convert()) << Str(Joined(m_run.Lines()));
    EXPECT_EQ(Str(Joined(Rows(u"CUzavop.DB"_s, {u"Doklad"_s, u"DoklRada"_s, u"DoklCislo"_s, u"KdyUcPripad"_s, u"Text"_s,
                                                u"TypUzavOp"_s, u"Sloupec"_s, u"Castka"_s}))),
              Str(Joined({u"ux00001|ux|00001|2008-12-31|Odpisy auta|H|16|5000"_s,
                          u"ux00002|ux|00002|2008-12-31|Příjem|P|11|100"_s,
                          u"ux00005|ux|00005|2008-12-31|Základ|Z|16|3"_s})));
    EXPECT_EQ(Str(Joined(Rows(u"Ldoklady.DB"_s, {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s, u"Agenda"_s, u"Mena"_s},
                              SqlBuilder::equals({u"Agenda"_s}, {u"UO"_s})))),
              Str(u"ux|Uzávěrkové operace|00006|UO|CZK"_s));
    const QStringList log = StepLog(u"Import uzávěrkových operací"_s);
    ASSERT_EQ(log.size(), 7) << Str(Joined(log));
    EXPECT_TRUE(log.at(1).endsWith(u" Neznámý"_s) && log.at(1).size() > 9) << Str(log.at(1));
    EXPECT_EQ(Str(Joined(log.mid(2))),
              Str(Joined({u"  chyba: Neznámý typ uzávěrkové operace"_s, u" Bez data"_s, u"  chyba: Nevyplněné datum"_s,
                          u"přeneseno záznamů: 3"_s, u"nepřeneseno: 2"_s})));

    // The company's own series from its next number; the series "ux" is not
    // made again.
    m_shared->exec(SqlBuilder::remove(m_shared->requireTable(u"Ldoklady.DB"_s)));
    AddSeries(u"UZ"_s, u"00007"_s, u"UO"_s);
    WriteOld(u"UZAV"_s, kUzav, {Closing(end, u"První"_s, u"N"_s, 10), Closing(end, u"Druhá"_s, u"V"_s, 20)});
    ASSERT_TRUE(Convert()) << Str(Joined(m_run.Lines()));
    EXPECT_EQ(Str(Joined(Rows(u"CUzavop.DB"_s, {u"Doklad"_s, u"Sloupec"_s}))),
              Str(Joined({u"UZ00007|16"_s, u"UZ00008|16"_s})));
    EXPECT_EQ(Str(Joined(Rows(u"Ldoklady.DB"_s, {u"Rada"_s, u"PristiCislo"_s}))), Str(u"UZ|00009"_s));

    // Stopped after its first record, the step still leaves the series
    // above the number it used.
    int calls = 0;
    m_run.RecordProgress = [&](int, int, const QString& file) { return !file.contains(u"UZAV"_s) || ++calls < 2; };
    WriteOld(u"UZAV"_s, kUzav, {Closing(end, u"Jedna"_s, u"N"_s, 1), Closing(end, u"Dvě"_s, u"N"_s, 2)});
    ASSERT_TRUE(Convert()) << Str(Joined(m_run.Lines()));
    EXPECT_EQ(Str(Joined(Rows(u"CUzavop.DB"_s, {u"Doklad"_s}))), Str(u"UZ00009"_s));
    EXPECT_EQ(Str(Joined(Rows(u"Ldoklady.DB"_s, {u"Rada"_s, u"PristiCislo"_s}))), Str(u"UZ|00010"_s));
}

// The designation of a money-journal record cut apart, by itself.
TEST(VormJournalDesignation, SplitsSymbolsDocumentAndPaidDocument)
{
    const QStringList codes{u"B1"_s, u"F"_s, u"P1"_s}, agendas{u"B"_s, u"VF"_s, u"P"_s};
    const struct {
        const char16_t *doklad, *agenda;
        bool removeSlash;
        const char16_t* expected;  // VarSym|Doklad|DoklRada|DoklCislo|DokladS|DoklSRada|DoklSCislo
    } cases[] = {
        {u"P1/0023 v/12/34,k/0308 j/7", u"P", false, u"12/34|P1/0023|P1|/0023|||"},
        {u"P1/0023,F/0012", u"P", false, u"|P1/0023|P1|/0023|F/0012|F|/0012"},
        {u"P1/0023,F/0012", u"P", true, u"|P10023|P1|0023|||"},
        {u"P1/7", u"P", false, u"|P100/7|P1|00/7|||"},
        {u"P1/0023", u"B", false, u"||||||"},
        {u"F/0012", u"P", false, u"||||F/0012|F|/0012"},
        {u"P1/0023,Y/1,F/2", u"P", false, u"|P1/0023|P1|/0023|Y/1||"},
        {u"", u"ID", false, u"||||||"},
    };
    for (const auto& c : cases) {
        const TVormJournalDesignation n =
            SplitVormJournalDesignation(QString::fromUtf16(c.doklad), QString::fromUtf16(c.agenda), codes, agendas,
                                        codes, TConversionPrefixes{}, c.removeSlash);
        const QString got =
            QStringList{n.VarSym, n.Doklad, n.DoklRada, n.DoklCislo, n.DokladS, n.DoklSRada, n.DoklSCislo}.join(u'|');
        EXPECT_EQ(Str(got), Str(QString::fromUtf16(c.expected))) << Str(QString::fromUtf16(c.doklad));
    }
    EXPECT_EQ(Str(VormJournalAgenda(u"B"_s) + VormJournalAgenda(u"C"_s) + VormJournalAgenda(u"H"_s) +
                  VormJournalAgenda(u"X"_s) + VormJournalAgenda(QString())),
              Str(u"BPPIDID"_s));
}

PELORN_DATA_BOTH_ENGINES(VormDocumentsConversion);

}  // namespace
}  // namespace pelorn::exchange::conversion::test
