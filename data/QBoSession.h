#pragma once

#include "data/Qbo.h"
#include "data/QDbSession.h"

#include <QDateTime>
#include <QString>

#include <memory>

// Station sessions: every logon of a user on a station is a row with the
// station, computer, system user, address and logon and logoff times, so that
// the program settings can show who works in the data and remove the sessions
// of stations that stopped without logging off (with their record locks).
namespace pelorn::data {

class TBoSession : public TBo {
public:
    explicit TBoSession(TDbSession* db) : TBo(db) {}
    TDbSession* DbSession() const { return static_cast<TDbSession*>(Db()); }

    // Writes the row; the ID becomes the one written (-1 on failure).
    int Save() override;
    void Load() override;
    void Delete() override;

    int IDUser() const { return m_row.IDUser; }
    void SetIDUser(int v) { m_row.IDUser = v; }
    const QString& IDStanice() const { return m_row.IDStanice; }
    // Keeps at most 38 characters.
    void SetIDStanice(const QString& v) { m_row.IDStanice = v.left(38); }
    const QString& MyPath() const { return m_row.MyPath; }
    void SetMyPath(const QString& v) { m_row.MyPath = v; }
    const QString& MyPCName() const { return m_row.MyPCName; }
    void SetMyPCName(const QString& v) { m_row.MyPCName = v; }
    const QString& MyWinUser() const { return m_row.MyWinUser; }
    void SetMyWinUser(const QString& v) { m_row.MyWinUser = v; }
    const QString& MyIPAdresa() const { return m_row.MyIPAdresa; }
    void SetMyIPAdresa(const QString& v) { m_row.MyIPAdresa = v; }
    const QDateTime& CasPrihlaseni() const { return m_row.CasPrihlaseni; }
    void SetCasPrihlaseni(const QDateTime& v) { m_row.CasPrihlaseni = v; }
    const QDateTime& CasOdhlaseni() const { return m_row.CasOdhlaseni; }
    void SetCasOdhlaseni(const QDateTime& v) { m_row.CasOdhlaseni = v; }
    bool IsOpen() const { return m_row.CasOdhlaseni.isNull(); }

private:
    TSessionRow m_row;
};

class TBoSeznamSession : public TBoList {
public:
    TBoSeznamSession(TDbSession* dbSession, TdbSeznamSession* dbSeznamSession);
    // A new unsaved session of this station (the caller owns it).
    std::unique_ptr<TBoSession> NewSession(int userId, const QString& stationId, const QDateTime& logonTime);
    // A new loaded session (the caller owns it).
    std::unique_ptr<TBoSession> LoadSession(int id);
    void Reload(bool open, bool closed);
    void ReloadOpen() { Reload(true, false); }
    // Loads every session, then orders them by computer name and, for one
    // computer, the newest logon first.
    void LoadAllSorted();
    TBoSession* Items(int index) { return static_cast<TBoSession*>(GetBo(index)); }

private:
    TdbSeznamSession* m_dbSeznam;  // not owned
};

// The login name of the session's user; empty when the user is gone.
QString GetSessionUserName(const TBoSession& session);

}  // namespace pelorn::data
