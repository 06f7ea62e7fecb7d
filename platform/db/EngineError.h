#pragma once

#include <QString>

#include <stdexcept>

namespace pelorn::db {

// What went wrong in the database engine. Callers decide on the code, never on
// the text; the text is the Czech message shown to the user.
enum class EngineErrorCode {
    KeyViolation,   // a unique or primary key already holds the value
    RecordLocked,   // another user holds the record lock (holder() names him)
    LockConflict,   // the engine could not take a lock in time (no holder known)
    Busy,           // the database is busy with another station's write
    TableInUse,     // the table is used by another user
    DatabaseInUse,  // the database is in exclusive or shared use elsewhere
    TableMissing,
    TableExists,
    DatabaseMissing,
    DatabaseUnreadable,  // not a database, or damaged
    DiskFull,
    ReadOnly,  // no right to write the file or its folder
    IoError,
    Constraint,          // a value breaks a rule of the table (type, not null, check)
    ValueOutOfRange,     // a value does not fit the field (string size, int16 range)
    TransactionAborted,  // an inner unit of work rolled back the whole transaction
    InvalidStatement,    // a statement the program composed is wrong (programming error)
    Internal,
};

// The original engine's numbers of the errors that callers used to recognise
// by number (9729 key violation, 10241 record locked by a user, 10247 lock
// conflict, 13057 table exists); 0 for the rest.
int legacyEngineCode(EngineErrorCode code);

// The program's engine error. message() is Czech and complete; detail() keeps
// the engine's own text for the support report and is never shown alone.
class EngineError : public std::runtime_error {
public:
    EngineError(EngineErrorCode code, QString message, QString detail = {});

    // The standard Czech message for a code, formatted with the object it
    // concerns (table, database or file) and, for RecordLocked, the holder.
    static EngineError make(EngineErrorCode code, const QString& object = {}, const QString& detail = {});
    // "Záznam uzamčen uživatelem %1." with the holder's name.
    static EngineError recordLocked(const QString& holderUser, const QString& table = {},
                                    const QString& recordKey = {});

    EngineErrorCode code() const { return m_code; }
    int legacyCode() const { return legacyEngineCode(m_code); }
    const QString& message() const { return m_message; }
    const QString& detail() const { return m_detail; }
    // The user who holds the lock (RecordLocked only).
    const QString& holder() const { return m_holder; }
    // The station of that user, when the lock table names it (RecordLocked only).
    const QString& holderStation() const { return m_holderStation; }
    const QString& table() const { return m_table; }
    const QString& recordKey() const { return m_recordKey; }

    bool isKeyViolation() const { return m_code == EngineErrorCode::KeyViolation; }
    // True for a record lock held by another user and for a lock conflict;
    // userName gets the holder when one is known, else empty.
    bool isLockConflict(QString* userName = nullptr) const;

    EngineError& withTable(const QString& table);
    EngineError& withHolderStation(const QString& station);

private:
    EngineErrorCode m_code;
    QString m_message;
    QString m_detail;
    QString m_holder;
    QString m_holderStation;
    QString m_table;
    QString m_recordKey;
};

}  // namespace pelorn::db
