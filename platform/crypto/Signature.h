#pragma once

#include <QByteArray>

// Detached Ed25519 signatures: a program part that arrives from outside is
// installed only when its bytes carry a signature made with the maker's
// secret key, checked here against the public key the program is set up
// with.
namespace pelorn::crypto {

inline constexpr int kSignPublicKeyBytes = 32;
inline constexpr int kSignSecretKeyBytes = 64;
inline constexpr int kSignatureBytes = 64;

struct TSigningKeyPair {
    QByteArray PublicKey;  // kSignPublicKeyBytes
    QByteArray SecretKey;  // kSignSecretKeyBytes
};

// True only when Signature (kSignatureBytes) is a valid signature of Message
// by the holder of PublicKey (kSignPublicKeyBytes). A key or signature of
// another length is false, never an error.
bool VerifySignature(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey);

// A new random key pair and the signature of a message; these serve the
// release tooling that signs program parts. Throw std::runtime_error when the
// library cannot be initialised or the secret key has the wrong length.
TSigningKeyPair GenerateSigningKeyPair();
QByteArray SignMessage(const QByteArray& message, const QByteArray& secretKey);

}  // namespace pelorn::crypto
