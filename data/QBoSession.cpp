/*
 * Keeps one station logon as an object and lists many of them. A session reads and writes its row
 * through the TDbSession it was created with, and the list builds its sessions on that same
 * database object. NewSession fills a session in memory from the running process and its machine,
 * and nothing is stored until the caller calls Save, which also gives the session its ID.
 */
#include "data/QBoSession.h"

#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "foundation/FFileUtils.h"
#include "foundation/FSysInfo.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace pelorn::data {

int TBoSession::Save()
{
    m_row.ID = ID();
    const int id = DbSession()->WriteSession(m_row);
    SetID(id);
    m_row.ID = id;
    return id;
}

void TBoSession::Load()
{
    // Reads into a local row, so a failed read leaves an empty session instead of the values
    // loaded earlier. The ID asked for is kept in both cases.
    TSessionRow row;
    const int id = ID();
    if (DbSession()->ReadSession(id, row))
        m_row = row;
    else
        m_row = TSessionRow{};
    m_row.ID = id;
}

void TBoSession::Delete() { TBo::Delete(); }

TBoSeznamSession::TBoSeznamSession(TDbSession* dbSession, TdbSeznamSession* dbSeznamSession)
    : TBoList([](TDb* d) { return std::make_unique<TBoSession>(static_cast<TDbSession*>(d)); }, dbSeznamSession,
              dbSession),
      m_dbSeznam(dbSeznamSession)
{
}

std::unique_ptr<TBoSession> TBoSeznamSession::NewSession(int userId, const QString& stationId,
                                                         const QDateTime& logonTime)
{
    auto session = std::make_unique<TBoSession>(static_cast<TDbSession*>(Db()));
    session->SetIDUser(userId);
    session->SetIDStanice(stationId);
    session->SetCasPrihlaseni(logonTime);
    session->SetMyPCName(GetComputerNameStr());
    session->SetMyWinUser(GetWindowsUserName());
    session->SetMyIPAdresa(GetLocalIPAddress());
    QString exeDir = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    // The size test keeps a lone "/" when the program lies in the root folder.
    while (exeDir.size() > 1 && exeDir.endsWith(QLatin1Char('/')))
        exeDir.chop(1);
    session->SetMyPath(exeDir);
    return session;
}

std::unique_ptr<TBoSession> TBoSeznamSession::LoadSession(int id)
{
    auto session = std::make_unique<TBoSession>(static_cast<TDbSession*>(Db()));
    session->SetID(id);
    session->Load();
    return session;
}

void TBoSeznamSession::Reload(bool open, bool closed)
{
    Clear();
    const std::unique_ptr<TIdList> ids = m_dbSeznam->ListIds(open, closed);
    for (int id : ids->Ids())
        AddId(id);
}

void TBoSeznamSession::LoadAllSorted()
{
    LoadAll();
    // Sessions with the same computer name and logon time keep the order in which LoadAll brought
    // them. PC1 at 8:00, PC2 at 7:00 and PC1 at 9:00 become PC1 9:00, PC1 8:00, PC2 7:00.
    std::stable_sort(Entries().begin(), Entries().end(), [](const TBoListItem& a, const TBoListItem& b) {
        const auto* sa = static_cast<const TBoSession*>(a.Bo.get());
        const auto* sb = static_cast<const TBoSession*>(b.Bo.get());
        const int byName = QString::compare(sa->MyPCName(), sb->MyPCName(), Qt::CaseSensitive);
        if (byName != 0)
            return byName < 0;
        return sa->CasPrihlaseni() > sb->CasPrihlaseni();
    });
}

QString GetSessionUserName(const TBoSession& session)
{
    if (!DbUser)
        return {};
    TBoUser user(DbUser);
    user.SetID(session.IDUser());
    // Load can also show the warning box about row signatures. A missing user leaves the name
    // empty.
    user.Load();
    return user.UserName();
}

}  // namespace pelorn::data
