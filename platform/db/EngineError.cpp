/*
 * Turns an engine error code into an exception carrying a Czech message for the user and separate
 * fields for the code that catches it. make() and recordLocked() take their text from
 * codeMessage() and pass it to the constructor, then fill in the fields the text alone cannot give
 * back. withTable() and withHolderStation() add context to a finished error, and isLockConflict()
 * reads the code and the holder again. The text is built once, so fields set later do not change
 * it.
 */
#include "platform/db/EngineError.h"

namespace pelorn::db {

namespace {

// What `object` means depends on the code: a table for KeyViolation, a user for RecordLocked, a
// database for Busy, a field for ValueOutOfRange, the statement or its description for
// InvalidStatement. TransactionAborted ignores it.
QString codeMessage(EngineErrorCode code, const QString& object)
{
    const bool has = !object.isEmpty();
    switch (code) {
        case EngineErrorCode::KeyViolation:
            return has ? QStringLiteral("Záznam se stejným klíčem již v tabulce %1 existuje.").arg(object)
                       : QStringLiteral("Záznam se stejným klíčem již existuje.");
        case EngineErrorCode::RecordLocked:
            return QStringLiteral("Záznam uzamčen uživatelem %1.").arg(object);
        case EngineErrorCode::LockConflict:
            return has ? QStringLiteral("Záznam nebo tabulku %1 nelze uzamknout, používá je jiný uživatel.").arg(object)
                       : QStringLiteral("Záznam nelze uzamknout, používá jej jiný uživatel.");
        case EngineErrorCode::Busy:
            return has ? QStringLiteral("Databáze %1 je zaneprázdněna jinou stanicí. Opakujte akci později.")
                             .arg(object)
                       : QStringLiteral("Databáze je zaneprázdněna jinou stanicí. Opakujte akci později.");
        case EngineErrorCode::TableInUse:
            return QStringLiteral("Tabulka %1 je právě používána jiným uživatelem.").arg(object);
        case EngineErrorCode::DatabaseInUse:
            return QStringLiteral("Databáze %1 je právě používána").arg(object);
        case EngineErrorCode::TableMissing:
            return has ? QStringLiteral("Tabulka %1 neexistuje.").arg(object) : QStringLiteral("Tabulka neexistuje.");
        case EngineErrorCode::TableExists:
            return QStringLiteral("Tabulka %1 již existuje.").arg(object);
        case EngineErrorCode::DatabaseMissing:
            return QStringLiteral("Databáze %1 neexistuje.").arg(object);
        case EngineErrorCode::DatabaseUnreadable:
            return QStringLiteral("Soubor %1 není čitelná databáze nebo je poškozen.").arg(object);
        case EngineErrorCode::DiskFull:
            return has ? QStringLiteral("Na disku není dost místa pro zápis do databáze %1.").arg(object)
                       : QStringLiteral("Na disku není dost místa pro zápis do databáze.");
        case EngineErrorCode::ReadOnly:
            return has ? QStringLiteral("Do databáze %1 nelze zapisovat (chybí oprávnění nebo je jen pro čtení).")
                             .arg(object)
                       : QStringLiteral("Do databáze nelze zapisovat (chybí oprávnění nebo je jen pro čtení).");
        case EngineErrorCode::IoError:
            return has ? QStringLiteral("Chyba při čtení nebo zápisu databáze %1.").arg(object)
                       : QStringLiteral("Chyba při čtení nebo zápisu databáze.");
        case EngineErrorCode::Constraint:
            return has ? QStringLiteral("Hodnota porušuje pravidla tabulky %1.").arg(object)
                       : QStringLiteral("Hodnota porušuje pravidla tabulky.");
        case EngineErrorCode::ValueOutOfRange:
            return has ? QStringLiteral("Hodnota údaje %1 je mimo povolený rozsah.").arg(object)
                       : QStringLiteral("Hodnota je mimo povolený rozsah.");
        case EngineErrorCode::TransactionAborted:
            return QStringLiteral("Transakce byla zrušena, žádná změna nebyla uložena.");
        case EngineErrorCode::InvalidStatement:
            return has ? QStringLiteral("Chybný databázový příkaz: %1").arg(object)
                       : QStringLiteral("Chybný databázový příkaz.");
        case EngineErrorCode::Internal:
            return has ? QStringLiteral("Chyba databázového stroje: %1").arg(object)
                       : QStringLiteral("Chyba databázového stroje.");
    }
    // Reached only by a value that matches no case above. The switch has no default, so a compiler
    // can warn when a new code gets no text.
    return QStringLiteral("Chyba databázového stroje.");
}

}  // namespace

// The mapping cannot be reversed: LockConflict and Busy both give 10247, and 0 stands for every
// code without a number of its own.
int legacyEngineCode(EngineErrorCode code)
{
    switch (code) {
        case EngineErrorCode::KeyViolation:
            return 9729;
        case EngineErrorCode::RecordLocked:
            return 10241;
        case EngineErrorCode::LockConflict:
        case EngineErrorCode::Busy:
            return 10247;
        case EngineErrorCode::TableExists:
            return 13057;
        default:
            return 0;
    }
}

// The base class is initialised before the members, so the text is copied for what() as UTF-8
// before `message` is moved from.
EngineError::EngineError(EngineErrorCode code, QString message, QString detail)
    : std::runtime_error(message.toStdString()),
      m_code(code),
      m_message(std::move(message)),
      m_detail(std::move(detail))
{
}

EngineError EngineError::make(EngineErrorCode code, const QString& object, const QString& detail)
{
    EngineError e(code, codeMessage(code, object), detail);
    // Only for these codes is `object` also kept as the table. KeyViolation may name a table in
    // its text too, but m_table is then left for withTable() to set.
    if (code == EngineErrorCode::TableMissing || code == EngineErrorCode::TableExists ||
        code == EngineErrorCode::TableInUse)
        e.m_table = object;
    return e;
}

// The message names only the holder; the table and record key travel in the fields. make() with
// RecordLocked gives the same text but leaves m_holder unset.
EngineError EngineError::recordLocked(const QString& holderUser, const QString& table, const QString& recordKey)
{
    EngineError e(EngineErrorCode::RecordLocked, codeMessage(EngineErrorCode::RecordLocked, holderUser));
    e.m_holder = holderUser;
    e.m_table = table;
    e.m_recordKey = recordKey;
    return e;
}

bool EngineError::isLockConflict(QString* userName) const
{
    const bool conflict = m_code == EngineErrorCode::RecordLocked || m_code == EngineErrorCode::LockConflict ||
                          m_code == EngineErrorCode::Busy;
    // Written on every call with a non-null pointer, so a name from an earlier error does not
    // survive. The name can be empty on a true answer, as for a Busy error from make().
    if (userName)
        *userName = conflict ? m_holder : QString();
    return conflict;
}

// Changes this object and returns it for chaining. On a temporary, the reference is valid only to
// the end of the full expression, so throw or copy the result there.
EngineError& EngineError::withTable(const QString& table)
{
    m_table = table;
    return *this;
}

EngineError& EngineError::withHolderStation(const QString& station)
{
    m_holderStation = station;
    return *this;
}

}  // namespace pelorn::db
