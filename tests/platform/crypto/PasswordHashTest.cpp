/*
 * Passwords are turned into salted Argon2id text and checked against it. The text carries its own
 * salt and parameters, so VerifyPassword needs only the text and the password, and
 * PasswordNeedsRehash can judge the text alone.
 */
#include "platform/crypto/PasswordHash.h"

#include <gtest/gtest.h>

using namespace pelorn::crypto;

TEST(PasswordHash, HashIsSaltedArgon2idTextWithoutThePassword)
{
    const QString password = QStringLiteral("Žluťoučký kůň 1");
    const QString a = HashPassword(password);
    const QString b = HashPassword(password);
    EXPECT_TRUE(a.startsWith(QStringLiteral("$argon2id$")));
    EXPECT_LE(a.size(), kPasswordHashMaxLength);
    EXPECT_NE(a, b);  // a fresh salt every time
    // Both texts differ by their salt, yet each must verify on its own.
    EXPECT_FALSE(a.contains(password));
    EXPECT_TRUE(VerifyPassword(a, password));
    EXPECT_TRUE(VerifyPassword(b, password));
}

TEST(PasswordHash, RefusesWrongPasswordsAndNonHashes)
{
    const QString hash = HashPassword(QStringLiteral("tajne"));
    EXPECT_FALSE(VerifyPassword(hash, QStringLiteral("Tajne")));
    EXPECT_FALSE(VerifyPassword(hash, QString()));
    // An empty stored value matches nothing, not even an empty password, so a missing hash does
    // not act as a blank password.
    EXPECT_FALSE(VerifyPassword(QString(), QString()));
    // Equal plain text is no match either: the stored value must be a hash.
    EXPECT_FALSE(VerifyPassword(QStringLiteral("tajne"), QStringLiteral("tajne")));
    EXPECT_FALSE(VerifyPassword(QStringLiteral("0"), QStringLiteral("")));
    // A hash shortened by two characters gives false, not an exception.
    EXPECT_FALSE(VerifyPassword(hash.left(hash.size() - 2), QStringLiteral("tajne")));
}

TEST(PasswordHash, EmptyPasswordStillGetsARealHash)
{
    // The null QString serves as the empty password.
    const QString hash = HashPassword(QString());
    EXPECT_FALSE(hash.isEmpty());
    EXPECT_TRUE(VerifyPassword(hash, QString()));
    EXPECT_FALSE(VerifyPassword(hash, QStringLiteral(" ")));
}

TEST(PasswordHash, NeedsRehashForOtherParametersOrNoHash)
{
    EXPECT_FALSE(PasswordNeedsRehash(HashPassword(QStringLiteral("x"))));
    // A value that is no hash also asks for a new one.
    EXPECT_TRUE(PasswordNeedsRehash(QString()));
    EXPECT_TRUE(PasswordNeedsRehash(QStringLiteral("12345")));
    // A valid Argon2id text with a weaker work factor than the program uses.
    EXPECT_TRUE(
        PasswordNeedsRehash(QStringLiteral("$argon2id$v=19$m=4096,t=1,p=1$c29tZXNhbHRzb21lc2FsdA$"
                                           "c2Z0ZXN0c2Z0ZXN0c2Z0ZXN0c2Z0ZXN0c2Z0ZXN0c2Y")));
}
