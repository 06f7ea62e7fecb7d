#include "platform/crypto/PasswordHash.h"

#include <sodium.h>

#include <QByteArray>

#include <stdexcept>

namespace pelorn::crypto {

namespace {

void EnsureSodium()
{
    // sodium_init() may be called any number of times; -1 is a real failure.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
}

// The stored text as the library expects it: ASCII, zero-terminated, and
// short enough for its buffer; anything else is no hash.
bool ToStoredForm(const QString& hash, QByteArray& out)
{
    if (hash.isEmpty() || hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    for (QChar c : hash)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    out = hash.toLatin1();
    return true;
}

// The work every new hash costs: the library's interactive limits, or its
// least ones where a test program asked for them.
unsigned long long g_opsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
size_t g_memLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

}  // namespace

void UseLeastPasswordHashWorkForTests()
{
    g_opsLimit = crypto_pwhash_OPSLIMIT_MIN;
    g_memLimit = crypto_pwhash_MEMLIMIT_MIN;
}

QString HashPassword(const QString& password)
{
    EnsureSodium();
    static_assert(crypto_pwhash_STRBYTES <= kPasswordHashMaxLength, "hash text must fit the field");
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()), g_opsLimit,
                              g_memLimit, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return QString::fromLatin1(out);
}

bool VerifyPassword(const QString& hash, const QString& password)
{
    EnsureSodium();
    QByteArray stored;
    if (!ToStoredForm(hash, stored))
        return false;
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(stored.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size())) == 0;
}

bool PasswordNeedsRehash(const QString& hash)
{
    EnsureSodium();
    QByteArray stored;
    if (!ToStoredForm(hash, stored))
        return true;
    return crypto_pwhash_str_needs_rehash(stored.constData(), g_opsLimit, g_memLimit) != 0;
}

}  // namespace pelorn::crypto
