/*
 * Reads and writes users, the companies they may enter and their rights, in three tables whose
 * rows each carry an edit time and a signature. Saves sign the values exactly as they will be
 * stored and write both. Loads recompute the signature from what they read: a mismatching company
 * or right is dropped, a mismatching user is still returned but marked, and a text is queued until
 * TakeSignatureFailures collects it. Changes to several rows or tables run in one transaction and
 * count only once its commit is reached. Rights travel in a TOpravneni, an in-memory map with a
 * changed flag.
 */
#include "data/QDbUser.h"

#include "data/QBoPrgParam.h"
#include "foundation/FStrUtils.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

namespace pelorn::data {

using db::SqlBuilder;

namespace {

// The header returns the same three names from literals of its own, so a renamed table has to be
// changed in both places.
const QString kUsr = QStringLiteral("GUSR.DB");
const QString kUsrFi = QStringLiteral("GUSRFI.DB");
const QString kUsrRi = QStringLiteral("GUSRRI.DB");

// The time a row is written, to the millisecond the tables keep.
QDateTime EditTime()
{
    // The clock is read once, so the date and the time belong to the same instant even at
    // midnight. The result is both stored and signed, so it may not be finer than what the column
    // gives back, or the signature would fail on the next load.
    const QDateTime now = QDateTime::currentDateTime();
    return QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second(), now.time().msec()));
}

}  // namespace

// --- TOpravneni ----------------------------------------------------------------

QString TOpravneni::Key(int entityId, int rightId)
{
    // Entity 12 with right 305 gives "12.305". SaveRights takes the key apart at the dot, so the
    // two have to change together.
    return QString::number(entityId) + QLatin1Char('.') + QString::number(rightId);
}

bool TOpravneni::GetState(int entityId, int rightId, int& state) const
{
    const auto it = m_items.constFind(Key(entityId, rightId));
    if (it == m_items.constEnd()) {
        // Since 0 is the granted state, a caller that ignores the result and looks only at the
        // state still sees an unrecorded right as not granted.
        state = 1;
        return false;
    }
    state = it.value();
    return true;
}

void TOpravneni::SetState(int entityId, int rightId, int state)
{
    // The mask comes before the comparison, so the stored form decides whether something changed:
    // 130 becomes 2, and setting it over a recorded 2 leaves Modified untouched.
    const int value = state & 0x7F;
    const QString key = Key(entityId, rightId);
    const auto it = m_items.find(key);
    if (it != m_items.end()) {
        if (it.value() != value) {
            it.value() = value;
            m_modified = true;
        }
        return;
    }
    // A right recorded for the first time counts as a change even when its state is the same 1
    // that GetState gives for a missing one.
    m_items.insert(key, value);
    m_modified = true;
}

void TOpravneni::RemoveState(int entityId, int rightId)
{
    // The map answers how many entries it removed, so removing an unrecorded right does not mark
    // the list as changed.
    if (m_items.remove(Key(entityId, rightId)) > 0)
        m_modified = true;
}

std::unique_ptr<TOpravneni> TOpravneni::Clone(bool modified) const
{
    auto copy = std::make_unique<TOpravneni>(m_firmaId);
    // QMap shares its data until one side writes, so the copy is cheap and later changes to either
    // list stay apart. The changed flag comes from the caller, not from the source list.
    copy->m_items = m_items;
    copy->m_modified = modified;
    return copy;
}

// --- TDbUser -------------------------------------------------------------------

std::unique_ptr<TTblInfo> TDbUser::TableInfo() const { return TTblInfo::FromTableDef(SharedProgramTableDef(kUsr)); }

std::unique_ptr<TTblInfo> TDbUser::CompanyAccessTableInfo() const
{
    return TTblInfo::FromTableDef(SharedProgramTableDef(kUsrFi));
}

std::unique_ptr<TTblInfo> TDbUser::RightsTableInfo() const
{
    return TTblInfo::FromTableDef(SharedProgramTableDef(kUsrRi));
}

int TDbUser::NewId() { return NextIdFrom(kUsr, 1); }

// Saving, loading and re-signing all go through this function, so a change to the signed fields
// makes stored signatures fail until ResignAllUserTables has run. The same holds for the two
// functions below.
std::int32_t TDbUser::UserSign(int id, const QString& userName, const QString& displayName, const QString& pwdSign,
                               const QDateTime& kdyEdit)
{
    return RowSignature({id, userName, displayName, pwdSign, kdyEdit});
}

// The company comes first here, while RightSign takes the user first. Both are plain ints, so
// swapped arguments compile and show up only as failed signatures.
std::int32_t TDbUser::CompanyAccessSign(int firmaId, int userId, const QDateTime& kdyEdit)
{
    return RowSignature({firmaId, userId, kdyEdit});
}

std::int32_t TDbUser::RightSign(int userId, int firmaId, int entitaId, int rightId, int state, const QDateTime& kdyEdit)
{
    return RowSignature({userId, firmaId, entitaId, rightId, state, kdyEdit});
}

void TDbUser::Delete(int id)
{
    db::Database& database = Database();
    // The dependent rows have to go together with the user, because NewId can hand out the ID
    // again: with users 1 to 5, deleting 5 makes the next new user 5, who would otherwise inherit
    // the old rights.
    auto tx = database.begin();
    database.exec(SqlBuilder::remove(database.requireTable(kUsr), SqlBuilder::equals({QStringLiteral("ID")}, {id})));
    database.exec(
        SqlBuilder::remove(database.requireTable(kUsrRi), SqlBuilder::equals({QStringLiteral("UserID")}, {id})));
    database.exec(
        SqlBuilder::remove(database.requireTable(kUsrFi), SqlBuilder::equals({QStringLiteral("UserID")}, {id})));
    tx.commit();
}

// Shared body of the two public loads, which differ only in the column compared. Without a match
// it returns false and leaves row and companies untouched. A failed signature still returns true,
// so callers have to look at SignatureValid.
bool TDbUser::LoadUserWhere(const QString& field, const QVariant& value, TUserRow& row, TIdList& companies)
{
    db::Database& database = Database();
    SqlBuilder q;
    q.raw(QStringLiteral("select ID, UserName, DisplayName, Pohledy, PwdSign, KdyEdit, Sign from "))
        .ident(database.requireTable(kUsr))
        .raw(QStringLiteral(" where "))
        .ident(field)
        .raw(QStringLiteral(" = "))
        .value(value);
    db::Statement st = database.prepare(q);
    if (!st.next())
        return false;
    row.ID = st.integer(0);
    row.UserName = st.text(1);
    row.DisplayName = st.text(2);
    const QString views = st.text(3);
    // Splitting an empty text would give a list with one empty entry, so a user without views is
    // handled apart. SaveUser joins the entries with the same line break.
    row.Views = views.isEmpty() ? QStringList() : views.split(QLatin1Char('\n'));
    row.PwdSign = st.text(4);
    const QDateTime kdyEdit = st.timestamp(5);
    const std::int32_t sign = static_cast<std::int32_t>(st.int64(6));
    // The columns have been copied out by now, so the statement is finished before
    // LoadCompanyAccess runs its own query.
    st.reset();
    row.SignatureValid = sign == UserSign(row.ID, row.UserName, row.DisplayName, row.PwdSign, kdyEdit);
    if (!row.SignatureValid)
        ReportSignatureFailure(QStringLiteral("Záznam uživatele %1 (ID %2) byl změněn mimo program: "
                                              "nesouhlasí jeho podpis.")
                                   .arg(row.UserName)
                                   .arg(row.ID));
    LoadCompanyAccess(row.ID, companies);
    return true;
}

bool TDbUser::LoadUserById(int id, TUserRow& row, TIdList& companies)
{
    return LoadUserWhere(QStringLiteral("ID"), id, row, companies);
}

bool TDbUser::LoadUserByName(const QString& userName, TUserRow& row, TIdList& companies)
{
    return LoadUserWhere(QStringLiteral("UserName"), userName, row, companies);
}

int TDbUser::SaveUser(int id, const QString& userName, const TIdList& companies, const QString& pwdSign,
                      const QStringList& views, const QString& displayName)
{
    // Cleared at the start, so that after a success the getters do not report the failure of an
    // earlier call.
    m_lastErrorCode = TSaveUserError::None;
    m_lastError.clear();
    // Trimming serves this test only: a name of nothing but blanks is refused, while blanks around
    // a name are stored as given.
    if (userName.trimmed().isEmpty()) {
        m_lastErrorCode = TSaveUserError::NameEmpty;
        m_lastError = QStringLiteral("Přihlašovací jméno uživatele nesmí být prázdné.");
        return -1;
    }
    // A login name that is too long is refused rather than cut, so what is stored is what was
    // entered: 24 characters pass, 25 do not. The display name is shortened instead.
    if (userName.size() > kUserNameSize) {
        m_lastErrorCode = TSaveUserError::NameTooLong;
        m_lastError = QStringLiteral("Přihlašovací jméno uživatele může mít nejvýše %1 znaků.").arg(kUserNameSize);
        return -1;
    }
    try {
        db::Database& database = Database();
        const QString table = database.requireTable(kUsr);
        auto tx = database.begin();
        // The login name belongs to one user: another user's row with it
        // refuses the save before anything is written.
        SqlBuilder other;
        other.raw(QStringLiteral("select ID from "))
            .ident(table)
            .raw(QStringLiteral(" where UserName = "))
            .value(userName)
            .raw(QStringLiteral(" and ID <> "))
            .value(id);
        // The query skips the user's own row, so saving without a rename passes. With ID 0, which
        // NewId does not give out, it covers every user.
        if (!database.scalar(other).isNull()) {
            m_lastErrorCode = TSaveUserError::NameTaken;
            m_lastError = QStringLiteral("Uživatel s přihlašovacím jménem '%1' již existuje.").arg(userName);
            return -1;
        }
        bool exists = false;
        if (id > 0) {
            SqlBuilder q;
            q.raw(QStringLiteral("select ID from ")).ident(table).raw(QStringLiteral(" where ID = ")).value(id);
            exists = !database.scalar(q).isNull();
        } else {
            // The ID has to be known before the values are built, because it is one of the signed
            // fields.
            id = NewId();
        }
        const QDateTime kdyEdit = EditTime();
        const QStringList fields = {QStringLiteral("UserName"), QStringLiteral("DisplayName"),
                                    QStringLiteral("Pohledy"),  QStringLiteral("PwdSign"),
                                    QStringLiteral("KdyEdit"),  QStringLiteral("Sign")};
        // The shortened display name goes both into its column and into the signature. Signing the
        // full text would make a name of 70 characters, stored as 60, fail its check on the next
        // load.
        const QVariantList values = {userName,
                                     displayName.left(kDisplayNameSize),
                                     views.join(QLatin1Char('\n')),
                                     pwdSign,
                                     kdyEdit,
                                     UserSign(id, userName, displayName.left(kDisplayNameSize), pwdSign, kdyEdit)};
        if (exists) {
            database.exec(SqlBuilder::update(table, fields, values, SqlBuilder::equals({QStringLiteral("ID")}, {id})));
        } else {
            database.exec(
                SqlBuilder::insert(table, QStringList{QStringLiteral("ID")} + fields, QVariantList{id} + values));
        }
        // SaveCompanyAccess begins and commits a transaction of its own inside this one. The user
        // row and its companies become final together, with the commit below.
        SaveCompanyAccess(id, companies);
        tx.commit();
        return id;
    } catch (const db::EngineError& e) {
        // A key violation gets the same answer as the name check above, and other engine errors
        // bring their own message. Only EngineError is turned into -1; other exceptions pass on to
        // the caller.
        m_lastErrorCode = e.isKeyViolation() ? TSaveUserError::NameTaken : TSaveUserError::Engine;
        m_lastError = e.isKeyViolation()
                          ? QStringLiteral("Uživatel s přihlašovacím jménem '%1' již existuje.").arg(userName)
                          : QStringLiteral("Uživatele %1 se nepodařilo uložit: %2").arg(userName, e.message());
        return -1;
    }
}

void TDbUser::LoadCompanyAccess(int userId, TIdList& list)
{
    // Cleared before the query, so a user without rows does not keep the companies of one loaded
    // earlier into the same list.
    list.Clear();
    db::Database& database = Database();
    SqlBuilder q;
    q.raw(QStringLiteral("select FirmaID, KdyEdit, Sign from "))
        .ident(database.requireTable(kUsrFi))
        .raw(QStringLiteral(" where UserID = "))
        .value(userId)
        .raw(QStringLiteral(" order by FirmaID"));
    db::Statement st = database.prepare(q);
    while (st.next()) {
        const int firmaId = st.integer(0);
        // Both IDs and the edit time enter the signature. A mismatch drops this one row, and the
        // loop goes on with the rest.
        if (static_cast<std::int32_t>(st.int64(2)) != CompanyAccessSign(firmaId, userId, st.timestamp(1))) {
            ReportSignatureFailure(QStringLiteral("Přístup uživatele ID %1 k firmě ID %2 byl změněn mimo program "
                                                  "a nebude použit.")
                                       .arg(userId)
                                       .arg(firmaId));
            continue;
        }
        list.Add(firmaId);
    }
}

void TDbUser::SaveCompanyAccess(int userId, const TIdList& list)
{
    db::Database& database = Database();
    const QString table = database.requireTable(kUsrFi);
    auto tx = database.begin();
    // The rows are deleted and written anew, so a company missing from the list loses its row and
    // an empty list removes them all.
    database.exec(SqlBuilder::remove(table, SqlBuilder::equals({QStringLiteral("UserID")}, {userId})));
    for (int firmaId : list.Ids()) {
        const QDateTime kdyEdit = EditTime();
        database.exec(SqlBuilder::insert(
            table,
            {QStringLiteral("FirmaID"), QStringLiteral("UserID"), QStringLiteral("KdyEdit"), QStringLiteral("Sign")},
            {firmaId, userId, kdyEdit, CompanyAccessSign(firmaId, userId, kdyEdit)}));
    }
    tx.commit();
}

void TDbUser::LoadRights(int userId, TOpravneni& list)
{
    // Unlike LoadCompanyAccess, this does not clear the list: rows are added over what it holds,
    // and SetState may turn Modified on. The list's FirmaID has to be set beforehand, as it
    // selects the rows and enters their signatures.
    db::Database& database = Database();
    SqlBuilder q;
    q.raw(QStringLiteral("select EntitaID, RightID, RightState, KdyEdit, Sign from "))
        .ident(database.requireTable(kUsrRi))
        .raw(QStringLiteral(" where UserID = "))
        .value(userId)
        .raw(QStringLiteral(" and FirmaID = "))
        .value(list.FirmaID());
    db::Statement st = database.prepare(q);
    while (st.next()) {
        const int entita = st.integer(0);
        const int right = st.integer(1);
        const int state = st.integer(2);
        // The check uses the state exactly as stored; SetState masks it only afterwards.
        if (static_cast<std::int32_t>(st.int64(4)) !=
            RightSign(userId, list.FirmaID(), entita, right, state, st.timestamp(3))) {
            ReportSignatureFailure(QStringLiteral("Právo %1.%2 uživatele ID %3 ve firmě ID %4 bylo změněno "
                                                  "mimo program a nebude použito.")
                                       .arg(entita)
                                       .arg(right)
                                       .arg(userId)
                                       .arg(list.FirmaID()));
            continue;
        }
        list.SetState(entita, right, state);
    }
}

void TDbUser::SaveRights(int userId, const TOpravneni& list)
{
    db::Database& database = Database();
    const QString table = database.requireTable(kUsrRi);
    auto tx = database.begin();
    // Only the rows for the list's company go; the user's rights in other companies stay.
    database.exec(SqlBuilder::remove(
        table, SqlBuilder::equals({QStringLiteral("UserID"), QStringLiteral("FirmaID")}, {userId, list.FirmaID()})));
    const QDateTime kdyEdit = EditTime();
    for (auto it = list.Items().cbegin(); it != list.Items().cend(); ++it) {
        // In "12.305" the dot is at index 2, so the left part gives entity 12 and the part after
        // it right 305.
        const int dot = it.key().indexOf(QLatin1Char('.'));
        const int entita = StrToIntOrZero(it.key().left(dot).trimmed());
        const int right = StrToIntOrZero(it.key().mid(dot + 1).trimmed());
        // Masked before signing, because LoadRights checks the signature against the number it
        // finds in the column.
        const int state = it.value() & 0x7F;
        database.exec(SqlBuilder::insert(
            table,
            {QStringLiteral("UserID"), QStringLiteral("FirmaID"), QStringLiteral("EntitaID"), QStringLiteral("RightID"),
             QStringLiteral("RightState"), QStringLiteral("KdyEdit"), QStringLiteral("Sign")},
            {userId, list.FirmaID(), entita, right, state, kdyEdit,
             RightSign(userId, list.FirmaID(), entita, right, state, kdyEdit)}));
    }
    tx.commit();
}

bool TDbUser::AllUserTablesExist()
{
    db::Database& database = Database();
    return database.tableExists(kUsr) && database.tableExists(kUsrRi) && database.tableExists(kUsrFi);
}

void TDbUser::CreateUserTables()
{
    db::Database& database = Database();
    auto tx = database.begin();
    for (const QString& name : {kUsrRi, kUsrFi, kUsr}) {
        // An empty name means there is no such table yet. An existing one is dropped under the
        // name it is stored by, and its rows are lost.
        const QString stored = database.findTable(name);
        if (!stored.isEmpty())
            database.dropTable(stored);
        database.createTable(SharedProgramTableDef(name));
    }
    tx.commit();
}

void TDbUser::ResignAllUserTables()
{
    db::Database& database = Database();
    // One transaction spans the three tables, so a failure does not leave some rows signed under
    // the old seed and others under the new one.
    auto tx = database.begin();
    {
        const QString table = database.requireTable(kUsr);
        SqlBuilder q;
        q.raw(QStringLiteral("select ID, UserName, DisplayName, PwdSign, KdyEdit from ")).ident(table);
        // Signatures are collected first and written once the query is finished, so no row is
        // updated while the statement still reads the same table. KdyEdit is signed as stored, not
        // renewed. The two blocks below work the same way.
        std::vector<std::pair<int, std::int32_t>> signs;
        db::Statement st = database.prepare(q);
        while (st.next())
            signs.emplace_back(st.integer(0),
                               UserSign(st.integer(0), st.text(1), st.text(2), st.text(3), st.timestamp(4)));
        st.reset();
        for (const auto& [id, sign] : signs)
            database.exec(SqlBuilder::update(table, {QStringLiteral("Sign")}, {sign},
                                             SqlBuilder::equals({QStringLiteral("ID")}, {id})));
    }
    {
        const QString table = database.requireTable(kUsrFi);
        SqlBuilder q;
        q.raw(QStringLiteral("select UserID, FirmaID, KdyEdit from ")).ident(table);
        // The query yields the user first but CompanyAccessSign wants the company first, hence the
        // crossed columns below.
        std::vector<std::tuple<int, int, std::int32_t>> signs;
        db::Statement st = database.prepare(q);
        while (st.next())
            signs.emplace_back(st.integer(0), st.integer(1),
                               CompanyAccessSign(st.integer(1), st.integer(0), st.timestamp(2)));
        st.reset();
        for (const auto& [user, firma, sign] : signs)
            database.exec(SqlBuilder::update(
                table, {QStringLiteral("Sign")}, {sign},
                SqlBuilder::equals({QStringLiteral("UserID"), QStringLiteral("FirmaID")}, {user, firma})));
    }
    {
        const QString table = database.requireTable(kUsrRi);
        SqlBuilder q;
        q.raw(QStringLiteral("select UserID, FirmaID, EntitaID, RightID, RightState, KdyEdit from ")).ident(table);
        struct Row {
            int user, firma, entita, right, state;
            std::int32_t sign;
        };
        std::vector<Row> rows;
        db::Statement st = database.prepare(q);
        while (st.next()) {
            // The state is cut to 7 bits before signing and written back along with the signature:
            // a stored 130 becomes 2 and is signed as 2. Updating Sign alone would leave the two
            // in disagreement.
            Row r{st.integer(0), st.integer(1), st.integer(2), st.integer(3), st.integer(4) & 0x7F, 0};
            r.sign = RightSign(r.user, r.firma, r.entita, r.right, r.state, st.timestamp(5));
            rows.push_back(r);
        }
        st.reset();
        for (const Row& r : rows)
            database.exec(SqlBuilder::update(table, {QStringLiteral("RightState"), QStringLiteral("Sign")},
                                             {r.state, r.sign},
                                             SqlBuilder::equals({QStringLiteral("UserID"), QStringLiteral("FirmaID"),
                                                                 QStringLiteral("EntitaID"), QStringLiteral("RightID")},
                                                                {r.user, r.firma, r.entita, r.right})));
    }
    tx.commit();
}

QStringList TDbUser::TakeSignatureFailures()
{
    QStringList failures;
    // The swap hands over the texts and leaves the member empty, so a failure is reported once.
    failures.swap(m_signatureFailures);
    return failures;
}

void TDbUser::ReportSignatureFailure(const QString& text) { m_signatureFailures.append(text); }

// --- TdbUsers ------------------------------------------------------------------

std::unique_ptr<TIdList> TdbUsers::LoadUserIds()
{
    auto ids = std::make_unique<TIdList>();
    // Turned off before the first Add, so that the IDs keep the order of the query.
    ids->SetSorted(false);
    db::Database& database = Database();
    SqlBuilder q;
    q.raw(QStringLiteral("select ID from ")).ident(database.requireTable(TableName()));
    db::Statement st = database.prepare(q);
    while (st.next())
        ids->Add(st.integer(0));
    return ids;
}

int TdbUsers::UserCount()
{
    db::Database& database = Database();
    // Counts table rows without reading them, so users whose signature would fail on loading are
    // included.
    return static_cast<int>(database.rowCount(database.requireTable(TableName())));
}

}  // namespace pelorn::data
