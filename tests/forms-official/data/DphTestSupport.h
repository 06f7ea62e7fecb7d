/*
 * Gives the VAT tests a shared database with the accounting and invoice tables, a separate work
 * database for computed records, and helpers that each insert one source row. The work database is
 * opened after the base has made the shared one and closed before it, since on the server it is
 * built on the shared database. A test first inserts VAT types with their line codes, then
 * documents that refer to them by TypDPH. The code under test reads these rows from the shared
 * part and writes its result to Work().
 */
#pragma once

#include "ledger/data/LedgerTestSupport.h"

#include "data/tables/MakeTables.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/WorkDatabase.h"

#include <QDate>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

#include <gtest/gtest.h>

#include <memory>

namespace pelorn::forms_official::test {

using namespace Qt::Literals::StringLiterals;

// A company on each engine with the accounting documents' and the
// invoices' tables in its shared part, and a work database of its own (on
// the server the temporary tables of the shared part's session).
class DphTest : public ledger::test::LedgerTest {
protected:
    QString MoreSharedTablesKey() const override { return QStringLiteral("CS"); }
    void MakeMoreSharedTables(db::Database& shared) override
    {
        LedgerTest::MakeMoreSharedTables(shared);
        QStringList failures;
        ASSERT_TRUE(tables::MakeTablesC(shared, {}, &failures)) << failures.join(u'\n').toStdString();
        ASSERT_TRUE(tables::MakeTablesS(shared, {}, &failures)) << failures.join(u'\n').toStdString();
    }
    void SetUp() override
    {
        LedgerTest::SetUp();
        // A skip or a fatal assertion leaves only the function it stands in, so the state has to
        // be asked here before m_shared is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_work = Server() ? std::make_unique<db::WorkDatabase>(*m_shared)
                          : std::make_unique<db::WorkDatabase>(m_workDir.path());
    }
    void TearDown() override
    {
        // Before the base, because on the server the work database refers to *m_shared. TearDown
        // also runs after a skipped or failed SetUp; the pointer is then null and reset() does
        // nothing.
        m_work.reset();
        LedgerTest::TearDown();
    }
    db::Database& Work() { return m_work->database(); }

    // A VAT type with its return lines: E the ERadek… columns of versions
    // 13 and 14 (0 %, base Z, tax Z, base S, tax S), Ex their second set,
    // V11 and V10 the columns of the older versions.
    void VatType(const QString& typ, const QString& plneni, bool eu, bool kraceni, const QStringList& e,
                 const QStringList& ex = {}, const QStringList& v11 = {}, const QStringList& v10 = {})
    {
        QStringList fields{u"TypDPH"_s, u"Nazev"_s, u"Plneni"_s, u"EU"_s, u"Kraceni"_s, u"Zahranicni"_s};
        QVariantList values{typ, u"Typ "_s + typ, plneni, eu, kraceni, false};
        // Writes as many columns as there are codes: a list with 410 alone sets ERadekZaklad0, an
        // empty list sets none of its five. An empty code inside a list is written as empty text,
        // which keeps the later codes in their places. A list must have no more than five codes,
        // since at() requires a valid index.
        const auto put = [&](const QStringList& names, const QStringList& codes) {
            for (int i = 0; i < codes.size(); ++i) {
                fields << names.at(i);
                values << codes.at(i);
            }
        };
        put({u"ERadekZaklad0"_s, u"ERadekZakladZ"_s, u"ERadekDanZ"_s, u"ERadekZakladS"_s, u"ERadekDanS"_s}, e);
        put({u"ERadekZaklad0x"_s, u"ERadekZakladZx"_s, u"ERadekDanZx"_s, u"ERadekZakladSx"_s, u"ERadekDanSx"_s}, ex);
        put({u"RadekV11Zaklad0"_s, u"RadekV11ZakladZ"_s, u"RadekV11DanZ"_s, u"RadekV11ZakladS"_s, u"RadekV11DanS"_s},
            v11);
        put({u"RadekZaklad0"_s, u"RadekZakladZ"_s, u"RadekDanZ"_s, u"RadekZakladS"_s, u"RadekDanS"_s}, v10);
        Insert(u"LSDPH.DB"_s, fields, values);
    }

    void Header(const QString& table, const QString& rada, const QString& cislo, const QString& typ, const QDate& dph,
                bool storno, const QString& ownDic, double zz, double dz, double zs = 0, double ds = 0, double bez = 0)
    {
        // Partner F1, the number CZ111 and the rates 19 and 9 are fixed for every header. The own
        // VAT number goes to DICVlastni in SPFH.DB and to DodDIC in any other table. DokladS joins
        // series and number, FP and 0001 to FP0001.
        Insert(table,
               {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Text"_s, u"Firma"_s, u"FirmaNazev"_s, u"FirmaDIC"_s,
                u"TypDPH"_s, u"ZpracovatDPH"_s, u"Stornovano"_s, u"DatumDPH"_s, u"SazbaDPHz"_s, u"SazbaDPHs"_s,
                u"ZakladDPHzJ"_s, u"DPHzJ"_s, u"ZakladDPHsJ"_s, u"DPHsJ"_s, u"BezDaneJ"_s,
                table == u"SPFH.DB"_s ? u"DICVlastni"_s : u"DodDIC"_s},
               {rada, cislo, rada + cislo, u"Faktura "_s + cislo, u"F1"_s, u"Alfa s.r.o."_s, u"CZ111"_s, typ, true,
                storno, dph, 19.0, 9.0, zz, dz, zs, ds, bez, ownDic});
    }

    void Item(const QString& table, const QString& rada, const QString& cislo, int klic, const QString& typ,
              const QString& sazba, double zaklad, double dph, double rate, const QDate& datum = {},
              bool storno = false)
    {
        // An item without a valid datum gets a null DatumDPH; the tests use that for an item that
        // follows the date of its header.
        Insert(table,
               {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Text"_s, u"TypDPH"_s, u"TypSazby"_s, u"ZakladDPH"_s,
                u"CelkemDPH"_s, u"SazbaDPH"_s, u"DatumDPH"_s, u"ZpracovatDPH"_s, u"Stornovano"_s},
               {rada, cislo, klic, u"Položka"_s, typ, sazba, zaklad, dph, rate,
                datum.isValid() ? QVariant(datum) : QVariant(), true, storno});
    }

    // A document of the accounting documents: Number is Doklad, DokladS or
    // the series and number by the table.
    void Document(const QString& table, const QStringList& key, const QVariantList& keyValues, const QString& typ,
                  const QDate& dph, double zz, double dz, double zs = 0, double ds = 0, double bez = 0,
                  const QStringList& more = {}, const QVariantList& moreValues = {}, bool zpracovat = true)
    {
        // Fields and values are two parallel lists, key first and more last, so key must match
        // keyValues and more must match moreValues in length and order.
        QStringList fields = key + QStringList{u"Text"_s,       u"TypDPH"_s,     u"ZpracovatDPH"_s, u"DatumDPH"_s,
                                               u"ESazbaDPHz"_s, u"ESazbaDPHs"_s, u"ZaklDPHz"_s,     u"DPHz"_s,
                                               u"ZaklDPHs"_s,   u"DPHs"_s,       u"BezDane"_s} +
                             more;
        QVariantList values =
            keyValues + QVariantList{u"Doklad"_s, typ, zpracovat, dph, 19.0, 9.0, zz, dz, zs, ds, bez} + moreValues;
        Insert(table, fields, values);
    }

    // A group of the VAT records of the returns from May 2004 (LSKZPV11).
    void RecordGroup(int poradi, const QString& skupina, const QString& nadskupina, const QString& radky, bool tisknout,
                     int verzeSestavy, const QString& nazev, const QString& podminka)
    {
        Insert(u"LSKZPV11.DB"_s,
               {u"Poradi"_s, u"Skupina"_s, u"Nadskupina"_s, u"Radky"_s, u"Tisknout"_s, u"VerzeSestavy"_s, u"Nazev"_s,
                u"Podminka"_s},
               {poradi, skupina, nadskupina, radky, tisknout, verzeSestavy, nazev, podminka});
    }

    // Declared before m_work and so destroyed after it: the directory outlives the database opened
    // in it.
    QTemporaryDir m_workDir;
    std::unique_ptr<db::WorkDatabase> m_work;
};

}  // namespace pelorn::forms_official::test
