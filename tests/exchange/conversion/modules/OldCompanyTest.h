#pragma once

// The company set-up that the conversion's module tests share: a documents
// company of the test's engine, the old installation in a folder of the
// test (its general database with the old files' layouts, the DOS edition's
// "DATAPRG" and the other product's "FIRMA1"), the work log, the message
// boxes answered by the test, the old files written byte by byte with their
// catalog, and a module's entry run as a company transfer runs it.
#include "data/OlderProgramData.h"
#include "documents/data/DocumentsTestSupport.h"
#include "exchange/conversion/modules/OldFilesSupport.h"
#include "foundation/fand/FandTestFiles.h"

#include "data/DAbs.h"
#include "data/QDbFirma.h"
#include "data/QGConversionRun.h"
#include "platform/db/Transaction.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <map>
#include <vector>

namespace pelorn::exchange::conversion::test {

// A text as the old files store it (code page 852).
inline QByteArray OldText(const QString& text)
{
    static const QHash<QChar, char> cp852 = {
        {u'á', char(0xA0)}, {u'í', char(0xA1)}, {u'ó', char(0xA2)}, {u'ú', char(0xA3)}, {u'é', char(0x82)},
        {u'č', char(0x9F)}, {u'ř', char(0xFD)}, {u'Ř', char(0xFC)}, {u'ý', char(0xEC)}, {u'ž', char(0xA7)},
        {u'ů', char(0x85)}, {u'š', char(0xE7)}, {u'ě', char(0xD8)}, {u'Í', char(0xD6)}, {u'Ú', char(0xE9)}};
    QByteArray bytes;
    for (QChar c : text)
        bytes += cp852.value(c, c.toLatin1());
    return bytes;
}

class TOldCompanyTest : public documents::test::DocumentsTest {
protected:
    void SetUp() override
    {
        DocumentsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        data::test::TOlderProgramData::TOptions options;
        options.vatRates2008 = m_vatRates2008;
        ASSERT_TRUE(m_program.Open(m_old.path(), &m_boxes, options));
        m_general = m_program.General();
        for (const char* folder : {"DATAPRG", "FIRMA1"})
            QDir(m_old.path()).mkpath(QString::fromLatin1(folder));
        QDir().mkpath(data::CurrentWorkDir());
        data::SetWorkLogFile(QStringLiteral("LogImport.txt"));
        QFile::remove(data::WorkLogFileName());
    }
    void TearDown() override
    {
        for (const char* folder : {"LDATA", "CDATA"})
            for (const auto source : {data::TConversionSource::PelornDos, data::TConversionSource::Vorm})
                data::InstallConversionEntry(QString::fromLatin1(folder), source, {});
        data::ClearWorkLogFile();
        m_general = nullptr;
        m_program.Close();
        DocumentsTest::TearDown();
    }

    // The layout in the import metadata (once per program) and the file
    // with its records, each record the values of the fields in order
    // (texts in code page 852); the source's catalog names the file. The
    // DOS edition's files lie in "DATAPRG" as "<table>.000", the other
    // product's in "FIRMA1" as "<table>.DAT", unless FileName names them (an
    // archive part read by the table's layout). An empty file still gives
    // its record length.
    void WriteOld(const QString& table, const TLayout& layout, const std::vector<QVariantList>& records,
                  data::TConversionSource source, const QString& fileName = {})
    {
        const bool dos = source == data::TConversionSource::PelornDos;
        const QString program = dos ? QStringLiteral("Pelorn13") : QStringLiteral("Vorm2005");
        if (!m_declared.contains(program + table)) {
            m_declared << program + table;
            DeclareOldLayout(*m_general, program, table, layout);
        }
        QList<QByteArray> bytes;
        for (const QVariantList& values : records)
            bytes << OldRecord(layout, values, &OldText);
        const QString file =
            !fileName.isEmpty() ? fileName : table + (dos ? QStringLiteral(".000") : QStringLiteral(".DAT"));
        ASSERT_TRUE(exchange::test::WriteFile(
            m_old.filePath((dos ? QStringLiteral("DATAPRG/") : QStringLiteral("FIRMA1/")) + file),
            bytes.isEmpty() ? exchange::test::FandHeader(0, quint16(OldRecordLength(layout)))
                            : exchange::test::FandFile(bytes)));
        Catalog(source, table, file);
    }
    // The same for the source of the test (m_source).
    void WriteOld(const QString& table, const TLayout& layout, const std::vector<QVariantList>& records,
                  const QString& fileName = {})
    {
        WriteOld(table, layout, records, m_source, fileName);
    }
    // The catalog entry of Table: the DOS edition's names the table's own
    // file in "DATAPRG", the other product's the file in "FIRMA1".
    void Catalog(data::TConversionSource source, const QString& table, const QString& file)
    {
        const bool dos = source == data::TConversionSource::PelornDos;
        const QByteArray path =
            dos ? "C:\\UCTO\\DATAPRG\\" + table.toLatin1() + ".000" : "C:\\VORM\\FIRMA1\\" + file.toLatin1();
        const QByteArray record = exchange::test::CatalogRecord(table.toLatin1(), dos ? 0x09 : 0x12, path);
        QList<QByteArray>& catalog = m_catalogs[source];
        if (!catalog.contains(record))
            catalog << record;
        ASSERT_TRUE(
            exchange::test::WriteFile(m_old.filePath(dos ? QStringLiteral("S.CAT") : QStringLiteral("vorm2007.cat")),
                                      exchange::test::FandFile(catalog)));
    }

    // Runs the module's entry for the source as a company transfer does:
    // the run active, the whole fill in one unit of work, committed when
    // nothing failed. False when the company failed.
    bool RunModule(data::TdmAbs& module, data::TConversionSource source)
    {
        const bool dos = source == data::TConversionSource::PelornDos;
        m_run.Source = source;
        m_run.Root = m_old.path() + u'/';
        m_run.CompanyDir = m_old.path();
        m_run.DataDir = m_old.path();
        m_run.CatalogDir = m_old.path() + u'/';
        m_run.Version = dos ? 13 : 2007;
        m_run.Key = QStringLiteral("FIRMA1");
        m_run.Unit = m_shared.get();
        m_run.StartCompany();
        data::TActiveConversionRun active(m_run);
        auto tx = m_shared->begin();
        try {
            if (dos)
                module.ImportPelorn5xData(m_run);
            else
                module.ImportVormData(m_run);
        } catch (const data::EConversionFailed&) {
            return false;
        }
        tx.commit();
        return true;
    }

    // Rows of a shared table as "a|b|c" (a null or an empty text as "-",
    // the dates of the "Kdy…" and "Datum…" fields as YYYY-MM-DD), sorted.
    QStringList Rows(const QString& table, const QStringList& fields, const db::SqlBuilder& condition = {})
    {
        db::SqlBuilder q;
        q.raw(QStringLiteral("select "))
            .identList(fields)
            .raw(QStringLiteral(" from "))
            .ident(m_shared->requireTable(table));
        if (!condition.sql().isEmpty())
            q.raw(QStringLiteral(" where ")).append(condition);
        db::Statement st = m_shared->prepare(q);
        QStringList rows;
        while (st.next()) {
            QStringList values;
            for (int i = 0; i < fields.size(); ++i) {
                const QVariant v = st.value(i);
                if (v.isNull() || v.toString().isEmpty())
                    values << QStringLiteral("-");
                else if (fields.at(i).startsWith(QStringLiteral("Kdy")) ||
                         fields.at(i).startsWith(QStringLiteral("Datum")))
                    values << st.date(i).toString(Qt::ISODate);
                else
                    values << v.toString();
            }
            rows << values.join(u'|');
        }
        rows.sort();
        return rows;
    }
    // The work log's lines.
    QStringList Log() const
    {
        QFile f(data::WorkLogFileName());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

    // Set before SetUp: the VAT rates of 2008 alone in the general registers.
    bool m_vatRates2008 = true;
    // The source that WriteOld writes for when not named.
    data::TConversionSource m_source = data::TConversionSource::PelornDos;
    QTemporaryDir m_old;
    data::test::TOlderProgramData m_program;
    db::Database* m_general = nullptr;
    documents::test::AnsweringMsgBoxes m_boxes;
    QStringList m_declared;
    std::map<data::TConversionSource, QList<QByteArray>> m_catalogs;
    data::TConversionRun m_run;
};

}  // namespace pelorn::exchange::conversion::test
