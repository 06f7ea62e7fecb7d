#pragma once

#include <QString>

// Password hashes of the program's users. A hash is the self-describing text
// of a salted, deliberately slow key derivation (Argon2id with the library's
// interactive limits): the algorithm, its parameters, a random salt and the
// derived key, at most 128 ASCII characters. Two hashes of one password differ
// (the salt), and the password cannot be read back from one.
namespace pelorn::crypto {

// Longest hash text HashPassword() makes.
inline constexpr int kPasswordHashMaxLength = 128;

// The hash of a password (its UTF-8 bytes). Throws std::runtime_error when the
// library cannot be initialised or runs out of memory.
QString HashPassword(const QString& password);
// True when the password gives the hash; false for a wrong password and for
// a text that is no hash of this kind (an empty one included). The comparison
// takes the same time whatever the password.
bool VerifyPassword(const QString& hash, const QString& password);
// True when the hash was made with other parameters than HashPassword() uses
// now (or is no hash at all), so that a successful logon should store a new one.
bool PasswordNeedsRehash(const QString& hash);

// Makes every later hash cost the library's least work instead of the
// interactive limits (a few hundred milliseconds each). Test programs that
// create many users call it once at start; the program itself never does.
// Hashes made either way verify either way.
void UseLeastPasswordHashWorkForTests();

}  // namespace pelorn::crypto
