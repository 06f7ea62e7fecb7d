// A file the CSV export writes reads back through the CSV import into the
// same agenda, on both engines: the tables carry the display labels of the
// shipped field descriptions, as in the program, the export takes the
// stored fields the export wizard lists, and the rows afterwards are
// compared with the rows before by plain SQL.
#include "data/DataModG.h"
#include "data/DataTestSupport.h"
#include "data/QGRegisters.h"
#include "data/QboAccessRights.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "exchange/csv/QCsvExport.h"
#include "exchange/csv/QCsvImportRun.h"
#include "exchange/csv/QCsvLines.h"
#include "exchange/csv/QCsvValues.h"
#include "foundation/FMsgBoxes.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/LedgerTestSupport.h"
#include "platform/dataset/TField.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Storage.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelorn::exchange::csv {
namespace {

using namespace Qt::Literals::StringLiterals;

// Answers every box with its default button and keeps the texts.
class RoundTripBoxes : public TMsgBoxHandler {
public:
    int Show(const QString&, const QString& text, int flags) override
    {
        texts << text;
        return MsgBoxDefaultButton(flags);
    }
    void BringToFront() override {}
    QStringList texts;
};

class AgendaCsvRoundTrip : public ledger::test::LedgerTest {
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The field descriptions the program ships, labelling the ledger's
        // tables as the opening of a company does.
        m_general = data::test::OpenGeneralLocalWithRegisters(
            db::storageFile(db::StoragePart::ProgramLocal, m_dir.filePath(u"obecna"_s)));
        ASSERT_NE(m_general, nullptr);
        data::SetGeneralDatabases(m_general.get(), m_general.get());
        {
            data::TdmG general;
            general.SetFirmaKind(true, u"P"_s);
            general.ApplyDisplayLabels(*m_ledger);
        }
        m_previous = SetMsgBoxHandler(&m_boxes);
    }
    void TearDown() override
    {
        if (m_previous)
            SetMsgBoxHandler(m_previous);
        if (m_general) {
            data::SetGeneralDatabases(nullptr, nullptr);
            m_general.reset();
        }
        LedgerTest::TearDown();
    }

    // Every column of the table's rows as text, in the order of its key;
    // the stamps a save writes anew and the server's own row number are
    // left out.
    QStringList Rows(const QString& table, const QStringList& key)
    {
        db::SqlBuilder q;
        q.raw(u"select * from "_s).ident(m_shared->requireTable(table)).raw(u" order by "_s).identList(key);
        db::Statement st = m_shared->prepare(q);
        QStringList rows;
        while (st.next()) {
            QStringList values;
            for (int c = 0; c < st.columnCount(); ++c)
                if (const QString name = st.columnName(c);
                    !IsSystemStampField(name) && name.compare(u"rowid"_s, Qt::CaseInsensitive) != 0)
                    values << name + u'=' + st.value(c).toString();
            rows << values.join(u'|');
        }
        return rows;
    }

    // Exports the stored fields the wizard lists of every row of the table
    // into a file, deletes the rows and imports the file back. Answers the
    // header the export wrote.
    QString RoundTrip(TFTable& table)
    {
        data::CurrentUser->SetRight(data::FirmaAll, m_ledger->AccessEntity(table), true, kRightImport);
        std::vector<dataset::TField*> fields;
        for (int i = 0; i < table.FieldCount(); ++i)
            if (dataset::TField* f = table.Fields(i);
                f->FieldKind() == dataset::TFieldKind::fkData && !IsSystemStampField(f->FieldName()))
                fields.push_back(f);
        const QString file = m_dir.filePath(table.TableName() + u".csv"_s);
        TCsvExportFormat format;
        format.DisconnectMaster = true;
        EXPECT_GT(ExportCsvRows(table, fields, format, file), 0);
        m_shared->exec(u"delete from %1"_s.arg(db::quoteIdentifier(m_shared->requireTable(table.TableName()))));
        table.Refresh();

        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QStringList records = SplitCsvRecords(DecodeCsvBytes(f.readAll()), format.Separator, format.Delimiter);
        QStringList header;
        SplitCsvLine(format.Separator, format.Delimiter, records.value(0), header);
        std::vector<TImportPair> columns = BuildImportMapping(table, header);
        for (const TImportPair& column : columns)
            EXPECT_NE(column.Field, nullptr) << "unmapped column " << column.Name.toStdString();
        TCsvImportRun run(*m_ledger, table, records, columns, TCsvImportParams{});
        EXPECT_TRUE(run.CheckBeforeRun()) << m_boxes.texts.join(u'\n').toStdString();
        run.Run();
        EXPECT_TRUE(run.Errors().isEmpty()) << run.Errors().join(u'\n').toStdString();
        return records.value(0);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<db::Database> m_general;
    RoundTripBoxes m_boxes;
    TMsgBoxHandler* m_previous = nullptr;
};

// The calculated full name and full contact name carry the labels "Název"
// and "Jméno" too and come first in field order: the partner's own name
// and first name must still take the file's columns.
TEST_P(AgendaCsvRoundTrip, TheAddressBookComesBackWithNamesNumbersAndFlags)
{
    // Rows as a save stores them: flags and counts are never empty.
    const QStringList fields{u"Firma"_s,         u"Nazev"_s,     u"Oddeleni"_s,  u"KrestniJmeno"_s, u"Prijmeni"_s,
                             u"Ulice"_s,         u"PSC"_s,       u"Misto"_s,     u"ICO"_s,          u"DIC"_s,
                             u"PlatDPH"_s,       u"Odberatel"_s, u"Dodavatel"_s, u"OznamPovin"_s,   u"Splatnost"_s,
                             u"UrokZProdleni"_s, u"Poznamka"_s,  u"PoznKlic"_s,  u"PocetOsob"_s,    u"PocetUctu"_s,
                             u"Filler3"_s,       u"Filler4"_s};
    Insert(u"LADRESY.DB"_s, fields,
           {u"ALFA"_s,
            u"Alfa; \"stavby\" s.r.o."_s,
            u"Účtárna"_s,
            u"Jiří"_s,
            u"Žák"_s,
            u"Dlouhá 5"_s,
            u"110 00"_s,
            u"Praha 1"_s,
            u"12345679"_s,
            u"CZ12345679"_s,
            true,
            false,
            true,
            false,
            14,
            0.05,
            u"řádek 1"_s,
            0,
            0,
            0,
            false,
            false});
    Insert(u"LADRESY.DB"_s, fields, {u"BETA"_s, u"Beta a.s."_s, QVariant(), u"Eva"_s, u"Malá"_s, QVariant(), QVariant(),
                                     u"Brno"_s, QVariant(),     QVariant(), false,    true,      false,      true,
                                     30,        1234.5,         QVariant(), 0,        0,         0,          false,
                                     false});
    m_ledger->taAdresy.Refresh();
    const QStringList before = Rows(u"LADRESY.DB"_s, {u"Firma"_s});

    const QString header = RoundTrip(m_ledger->taAdresy);
    EXPECT_TRUE(header.contains(u";Název;"_s) && header.contains(u";Jméno;"_s)) << header.toStdString();
    EXPECT_EQ(Rows(u"LADRESY.DB"_s, {u"Firma"_s}).join(u'\n').toStdString(), before.join(u'\n').toStdString());
}

// The rates of every currency (the link to the currency travels in the
// file) with their dates and rates.
TEST_P(AgendaCsvRoundTrip, ExchangeRatesComeBackWithTheirDatesAndRates)
{
    for (const char* mena : {"EUR", "USD"})
        Insert(u"LMENY.DB"_s, {u"Mena"_s, u"Mnozstvi"_s, u"Kurz"_s}, {QString::fromLatin1(mena), 1.0, 25.0});
    const QStringList fields{u"Mena"_s, u"Datum"_s, u"Kurz"_s};
    Insert(u"LMENYKURZY.DB"_s, fields, {u"EUR"_s, QDate(2008, 1, 2), 26.62});
    Insert(u"LMENYKURZY.DB"_s, fields, {u"EUR"_s, QDate(2008, 12, 31), 26.93});
    Insert(u"LMENYKURZY.DB"_s, fields, {u"USD"_s, QDate(2008, 2, 29), 17.355});
    m_ledger->taMeny.Refresh();
    ASSERT_TRUE(m_ledger->taMeny.Locate(u"Mena"_s, u"EUR"_s));
    m_ledger->taMenyKurzy.Refresh();
    const QStringList before = Rows(u"LMENYKURZY.DB"_s, {u"Mena"_s, u"Datum"_s});
    ASSERT_EQ(before.size(), 3);

    const QString header = RoundTrip(m_ledger->taMenyKurzy);
    EXPECT_TRUE(header.startsWith(u"Měna;Datum;Kurz"_s)) << header.toStdString();
    EXPECT_EQ(Rows(u"LMENYKURZY.DB"_s, {u"Mena"_s, u"Datum"_s}).join(u'\n').toStdString(),
              before.join(u'\n').toStdString());
}

PELORN_DATA_BOTH_ENGINES(AgendaCsvRoundTrip);

}  // namespace
}  // namespace pelorn::exchange::csv
