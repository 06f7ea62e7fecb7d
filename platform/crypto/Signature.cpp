/*
 * Wraps libsodium's signing calls, which take keys and signatures as bare pointers, so their
 * lengths are checked or set here first. Verification answers failure with false; the other two
 * functions throw.
 */
#include "platform/crypto/Signature.h"

#include <sodium.h>

#include <stdexcept>

namespace pelorn::crypto {

// These constants size the buffers below, so a mismatch with the library must stop the build.
static_assert(kSignPublicKeyBytes == crypto_sign_PUBLICKEYBYTES);
static_assert(kSignSecretKeyBytes == crypto_sign_SECRETKEYBYTES);
static_assert(kSignatureBytes == crypto_sign_BYTES);

namespace {

// sodium_init() gives 0 at first, 1 when already initialised and -1 on failure, so repeated calls
// succeed.
bool Initialised() { return sodium_init() >= 0; }

const unsigned char* Bytes(const QByteArray& a) { return reinterpret_cast<const unsigned char*>(a.constData()); }

}  // namespace

bool VerifySignature(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey)
{
    // A 63-byte signature ends here, before the library would read 64 bytes from it.
    if (signature.size() != kSignatureBytes || publicKey.size() != kSignPublicKeyBytes || !Initialised())
        return false;
    return crypto_sign_verify_detached(Bytes(signature), Bytes(message),
                                       static_cast<unsigned long long>(message.size()), Bytes(publicKey)) == 0;
}

TSigningKeyPair GenerateSigningKeyPair()
{
    if (!Initialised())
        throw std::runtime_error("libsodium cannot be initialised");
    TSigningKeyPair pair;
    // The library writes both keys in place, so the buffers need their full size beforehand.
    pair.PublicKey.resize(kSignPublicKeyBytes);
    pair.SecretKey.resize(kSignSecretKeyBytes);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(pair.PublicKey.data()),
                        reinterpret_cast<unsigned char*>(pair.SecretKey.data()));
    return pair;
}

QByteArray SignMessage(const QByteArray& message, const QByteArray& secretKey)
{
    if (!Initialised())
        throw std::runtime_error("libsodium cannot be initialised");
    if (secretKey.size() != kSignSecretKeyBytes)
        throw std::runtime_error("signing key of wrong length");
    QByteArray signature(kSignatureBytes, '\0');
    // The null pointer declines the signature length, which is fixed.
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr, Bytes(message),
                         static_cast<unsigned long long>(message.size()), Bytes(secretKey));
    return signature;
}

}  // namespace pelorn::crypto
