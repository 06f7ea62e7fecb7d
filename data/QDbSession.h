#pragma once

#include "data/QDb.h"

#include <QDateTime>
#include <QString>

#include <memory>

// Data access of the station sessions, table "GSESSION.DB" of the shared
// program tables. An open session has no logoff time (NULL).
namespace pelorn::data {

struct TSessionRow {
    int ID = 0;
    int IDUser = 0;
    QString IDStanice;
    QString MyPCName;
    QString MyPath;
    QString MyWinUser;
    QString MyIPAdresa;
    QDateTime CasPrihlaseni;
    QDateTime CasOdhlaseni;  // null while the session is open
};

class TDbSession : public TDb {
public:
    using TDb::TDb;
    QString TableName() const override { return QStringLiteral("GSESSION.DB"); }
    std::unique_ptr<TTblInfo> TableInfo() const override;
    // 1 for an empty table, else the maximum plus one.
    int NewId() override;
    // Deletes the session row and clears the record locks it held.
    void Delete(int id) override;
    // True with the row filled when it exists; the texts are cleared first.
    bool ReadSession(int id, TSessionRow& row);
    // Updates the row of a positive ID that exists, otherwise inserts it
    // (with NewId for ID 0). Returns the ID written, -1 when it failed.
    int WriteSession(const TSessionRow& row);
};

class TdbSeznamSession : public TDbList {
public:
    using TDbList::TDbList;
    QString TableName() const override { return QStringLiteral("GSESSION.DB"); }
    // Session IDs: all when both flags are equal, else the open or closed ones.
    std::unique_ptr<TIdList> ListIds(bool open, bool closed);
    // Empties the table (and the record locks of its sessions).
    void ClearAll();
};

}  // namespace pelorn::data
