#pragma once

#include "foundation/FDBTable.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FStdCtrls.h"
#include "platform/dataset/TDataSource.h"
#include "platform/db/Database.h"
#include "framework/QFAbsDb.h"

#include "FrameworkTestSupport.h"

#include <QTemporaryDir>

#include <memory>

namespace pelorn::shell::test {

// The register of banks as the agenda tests use it: a table "GBANKY"
// (Kod string 4, primary key; Nazev string 30) in a fresh database with
// 0100 "Komerční banka", 0300 "ČSOB", 0800 "Česká spořitelna", and a table
// "FIRMY" (Klic int32, primary key; Nazev string 30; Banka string 4) with
// one row 1 "Alfa", "0300". The tables ask no confirmations.
class TAgendaData {
public:
    TAgendaData();
    ~TAgendaData();

    TFTable taBanky;
    TFTable taFirmy;
    dataset::TDataSource dsBanky;
    dataset::TDataSource dsFirmy;
    // Rows of a table straight from the database.
    int StoredCount(const QString& table);
    QVariant Stored(const QString& table, const QString& keyField, const QVariant& key, const QString& field);
    QString TemplateDir() const { return m_dir.filePath(QStringLiteral("Vzory")); }
    QString Root() const { return m_dir.path(); }

private:
    QString m_previousProgramDir;
    QTemporaryDir m_dir;
    std::unique_ptr<db::Database> m_db;
};

// The register window of banks: grid and detail with the code and the name.
class TfmTestBanky : public ::pelorn::shell::TfmAbsDb {
    Q_OBJECT
public:
    explicit TfmTestBanky(TAgendaData& data);
    ~TfmTestBanky() override;
    QString GetIniFileName() override { return TestIniFileName(); }
    QString GetTemplateDir() override { return m_data.TemplateDir(); }

    TFDBEdit* edKod;
    TFDBEdit* edNazev;
    // The one window of the class (as a module keeps it), or nullptr.
    static TfmTestBanky* Instance;

protected:
    void FormCreate() override;

private:
    TAgendaData& m_data;
};

// A window of firms whose field Banka takes its value from the banks register.
class TfmTestFirmy : public ::pelorn::shell::TfmAbsDb {
    Q_OBJECT
public:
    explicit TfmTestFirmy(TAgendaData& data);
    QString GetIniFileName() override { return TestIniFileName(); }
    QString GetTemplateDir() override { return m_data.TemplateDir(); }
    bool GetLookupForField(dataset::TField* field, QString& formClass, QString& fields) override;

    TFDBEdit* edNazev;
    TFDBEdit* edBanka;
    TFLabel* laBanka;  // opens the register on a click
    // The register fields the bank field names ("Kod" as the descriptions give it).
    QString LookupFields = QStringLiteral("Kod");

protected:
    void FormCreate() override;

private:
    TAgendaData& m_data;
};

// Registers the general-registers dispatcher that opens TfmTestBanky, for
// the length of a scope.
class TBankyDispatcher {
public:
    explicit TBankyDispatcher(TAgendaData& data);
    ~TBankyDispatcher();
};

// Shows the main window, makes it active and waits until it is.
void ShowMainActive(TFakeMain& main);

}  // namespace pelorn::shell::test
