#pragma once

#include "assets/data/AssetsTestSupport.h"
#include "data/QBoFirma.h"
#include "documents/data/DataModC.h"

#include <QDate>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace pelorn::assets::test {

// A company on each engine with the ledger, the documents and the
// fixed-assets modules open, ready for posting assets: a chart of analytic
// accounts, kinds with their columns, a VAT type, the centre, activity and
// job, the series "UM" of internal documents and "LZ" of payables named by
// the module's parameters (JPARAMMAJ), the shipped VAT rates by date, and a
// user who may run both runs.
// The company keeps double-entry books until MakeSingleEntry.
//
// FillEvents writes the events of March 2008 (and their neighbours) by
// bound SQL, the module's rules not involved:
//   JMAJETEK  M1 placed 31.3. (120 000.00, kinds and accounts, partner and
//                analytics), appreciated 15.3. (5 000.00) and depreciated
//                31.3. (1 000.00, one more row in April);
//             M2 placed 1.4.; M3 placed 10.3. at a price of 0;
//             M4 placed in 2007 (posted) and disposed of 20.3.;
//             M5'" placed 12.3. (apostrophe and quotation mark).
//   JDROBMAJ  D1 three pieces at 1 000.00 placed 5.3. and disposed of 25.3.,
//                with all accounts; D2 placed 6.3. without any account.
//   JLEASING  L1 with instalment 1 on 15.3. (10 000.00 + VAT 1 900.00 at
//                "19", financing 1 000.00 + 90.00 at "9", insurance 500.00
//                at "0", 100.00 outside VAT, advance 2 000.00) and
//                instalment 2 on 15.4.; tax costs 3 000.00 on 31.3.
class AssetPostingTest : public AssetsTest {
protected:
    void SetUp() override;
    void TearDown() override;
    QString MoreSharedTablesKey() const override { return QStringLiteral("J+M+C"); }
    void MakeMoreSharedTables(db::Database& shared) override;

    // The company keeps single-entry books (kinds with their columns).
    void MakeSingleEntry();
    void FillEvents();

    // The whole posting run of March 2008 (or the period given) with the series "UM".
    bool PostMarch(QStringList& protocol, int& count, const QDate& od = QDate(2008, 3, 1),
                   const QDate& doDne = QDate(2008, 3, 31));

    QString Table(const QString& name) const;
    QVariant Value(const QString& sql, const QVariantList& values = {}) const;
    // A field of a table's row found by its key fields.
    QVariant Field(const QString& table, const QString& field, const QStringList& keyFields,
                   const QVariantList& keyValues) const;
    int Rows(const QString& table, const QString& where = {}, const QVariantList& values = {}) const;

    std::unique_ptr<documents::TdmC> m_documents;
    std::unique_ptr<data::TBoFirma> m_firma;
};

}  // namespace pelorn::assets::test
