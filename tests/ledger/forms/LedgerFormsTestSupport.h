#pragma once

#include "foundation/FDBTable.h"
#include "ledger/forms/QFZauctovani.h"
#include "ledger/forms/QLFormServices.h"
#include "platform/dataset/TDataSource.h"
#include "platform/db/Database.h"
#include "framework/QFAbsDbNvg.h"

#include "framework/FrameworkTestSupport.h"

#include <QTemporaryDir>

#include <memory>

namespace pelorn::ledger::test {

// A company file with the ledger's series (Ldoklady), the chart (Lrozvrh),
// the journal (Cdenik) and a small document table with items standing for
// a document agenda:
//   series  "ID" Interní doklady (agenda ID), "IDB" Interní banka (ID),
//           "P" Pokladna (P);
//   XDOKLADY (DoklRada, DoklCislo, Doklad, Text): ID/1 "ID1", ID/2 "ID2",
//           IDB/1 "IDB1";
//   XPOLOZKY (DoklRada, DoklCislo, Klic, Text): ID/1 items 1 and 2;
//   journal lines: ID/1 item 1 (two lines), ID/1 item 2, ID/2 item 1,
//           IDB/1 item 1.
class TLedgerDocData {
public:
    TLedgerDocData();
    ~TLedgerDocData();

    db::Database& Db() { return *m_db; }
    QString Path(const QString& relative) const { return m_dir.filePath(relative); }

    TFTable taDoklady;
    TFTable taPolozky;
    dataset::TDataSource dsDoklady;
    dataset::TDataSource dsPolozky;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<db::Database> m_db;
};

// A document window over that data: the series navigator of agenda "ID",
// the documents in the grid and the posting page of the current document
// in a panel of the detail. The navigator's change runs
// NavigatorDoklRadyChange. It records which page was asked for.
class TfmCIntDokl : public shell::TfmAbsDbNvg, public ISourceDocumentWindow {
    Q_OBJECT
public:
    explicit TfmCIntDokl(TLedgerDocData& data);
    ~TfmCIntDokl() override;
    QString GetIniFileName() override { return shell::test::TestIniFileName(); }

    QWidget* paZauctovani;
    TfmZauctovani* Page = nullptr;
    QStringList PagesShown;
    static TfmCIntDokl* Instance;

    void ShowSourceList() override { PagesShown << QStringLiteral("list"); }
    void ShowSourceItems() override { PagesShown << QStringLiteral("items"); }

protected:
    void FormCreate() override;
    void FormDestroy() override;

private:
    TLedgerDocData& m_data;
};

}  // namespace pelorn::ledger::test
