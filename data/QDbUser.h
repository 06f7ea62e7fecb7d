#pragma once

#include "data/QDb.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

// Data access of the users, their company access and their rights: the
// tables "GUSR.DB", "GUSRFI.DB" and "GUSRRI.DB" among the shared program
// tables. Every row carries KdyEdit and Sign, the row signature over its
// listed fields and the data-creation seed; loading verifies it and reports a
// mismatch (a row edited outside the program) instead of ignoring it.
namespace pelorn::data {

// The rights of one user in one company: key "<EntitaID>.<RightID>" (sorted
// as text) with the state 0..127 (0 granted).
class TOpravneni {
public:
    explicit TOpravneni(int firmaId = 0) : m_firmaId(firmaId) {}
    int FirmaID() const { return m_firmaId; }
    void SetFirmaID(int id) { m_firmaId = id; }
    bool Modified() const { return m_modified; }
    void SetModified(bool v) { m_modified = v; }

    static QString Key(int entityId, int rightId);
    // The state and true when recorded; state 1 and false when not.
    bool GetState(int entityId, int rightId, int& state) const;
    // Stores the state's low 7 bits; marks Modified when anything changes.
    void SetState(int entityId, int rightId, int state);
    void RemoveState(int entityId, int rightId);
    std::unique_ptr<TOpravneni> Clone(bool modified) const;
    const QMap<QString, int>& Items() const { return m_items; }
    int Count() const { return static_cast<int>(m_items.size()); }

private:
    int m_firmaId;
    bool m_modified = false;
    QMap<QString, int> m_items;
};

// One user row as the tables hold it.
struct TUserRow {
    int ID = 0;
    QString UserName;
    QString DisplayName;
    QStringList Views;
    QString PwdSign;             // the password hash text; empty: no password
    bool SignatureValid = true;  // the row's own signature matched
};

// What a user save can be refused with.
enum class TSaveUserError { None, NameTaken, NameEmpty, NameTooLong, Engine };

// Longest login name and display name the users table holds.
inline constexpr int kUserNameSize = 24;
inline constexpr int kDisplayNameSize = 60;

class TDbUser : public TDb {
public:
    using TDb::TDb;

    QString TableName() const override { return QStringLiteral("GUSR.DB"); }
    std::unique_ptr<TTblInfo> TableInfo() const override;
    static QString CompanyAccessTableName() { return QStringLiteral("GUSRFI.DB"); }
    std::unique_ptr<TTblInfo> CompanyAccessTableInfo() const;
    static QString RightsTableName() { return QStringLiteral("GUSRRI.DB"); }
    std::unique_ptr<TTblInfo> RightsTableInfo() const;

    // 1 for an empty table, else the maximum plus one.
    int NewId() override;
    // Deletes the user row, its rights and its company rows in one transaction.
    void Delete(int id) override;

    // The row with that ID and its company list; false when none.
    bool LoadUserById(int id, TUserRow& row, TIdList& companies);
    // The same by the exact login name (with case).
    bool LoadUserByName(const QString& userName, TUserRow& row, TIdList& companies);
    // Stores the user row and its company list in one transaction: the row of
    // an existing ID is updated in place, a positive ID without a row is
    // inserted with it, ID 0 takes NewId. A login name another user has is
    // refused, and any failure rolls everything back. Returns the ID stored,
    // -1 on failure (LastError() then tells why in Czech).
    int SaveUser(int id, const QString& userName, const TIdList& companies, const QString& pwdSign,
                 const QStringList& views, const QString& displayName);
    TSaveUserError LastErrorCode() const { return m_lastErrorCode; }
    const QString& LastError() const { return m_lastError; }

    // Company IDs of the user; rows whose signature fails are reported and
    // not taken (no access is granted by a row written outside the program).
    void LoadCompanyAccess(int userId, TIdList& list);
    // Replaces the user's company rows in one transaction. Raises EngineError.
    void SaveCompanyAccess(int userId, const TIdList& list);
    // Fills the list for its FirmaID; rows whose signature fails are
    // reported and left out (an unrecorded right is not granted).
    void LoadRights(int userId, TOpravneni& list);
    // Replaces the user's rows of the list's company in one transaction.
    // Raises EngineError.
    void SaveRights(int userId, const TOpravneni& list);

    bool AllUserTablesExist();
    // Creates the three tables new and empty, replacing existing ones, in
    // the order GUSRRI, GUSRFI, GUSR.
    void CreateUserTables();
    // Recomputes Sign of every row of the three tables under the current
    // seed, in one transaction.
    void ResignAllUserTables();

    // Row-signature mismatches found by the loads since the last call, one
    // Czech line each; the call clears them.
    QStringList TakeSignatureFailures();

    // The signatures of the three kinds of rows.
    static std::int32_t UserSign(int id, const QString& userName, const QString& displayName, const QString& pwdSign,
                                 const QDateTime& kdyEdit);
    static std::int32_t CompanyAccessSign(int firmaId, int userId, const QDateTime& kdyEdit);
    static std::int32_t RightSign(int userId, int firmaId, int entitaId, int rightId, int state,
                                  const QDateTime& kdyEdit);

private:
    bool LoadUserWhere(const QString& field, const QVariant& value, TUserRow& row, TIdList& companies);
    void ReportSignatureFailure(const QString& text);

    TSaveUserError m_lastErrorCode = TSaveUserError::None;
    QString m_lastError;
    QStringList m_signatureFailures;
};

// The user list's data access.
class TdbUsers : public TDbList {
public:
    using TDbList::TDbList;
    QString TableName() const override { return QStringLiteral("GUSR.DB"); }
    // The IDs of all users in the order the query yields them (unsorted list).
    std::unique_ptr<TIdList> LoadUserIds();
    int UserCount();
};

}  // namespace pelorn::data
