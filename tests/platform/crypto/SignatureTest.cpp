/*
 * A message is signed with a secret key and checked with the matching public key. Verifying
 * answers false to bad input, while signing with an unusable key throws.
 */
#include "platform/crypto/Signature.h"

#include <gtest/gtest.h>

namespace pelorn::crypto {
namespace {

TEST(Signature, VerifiesOnlyTheSignedBytesWithTheRightKey)
{
    const TSigningKeyPair maker = GenerateSigningKeyPair();
    const TSigningKeyPair other = GenerateSigningKeyPair();
    const QByteArray part("program part bytes");
    const QByteArray signature = SignMessage(part, maker.SecretKey);
    // An ASSERT, because byte 10 of the signature is accessed below.
    ASSERT_EQ(signature.size(), kSignatureBytes);
    EXPECT_TRUE(VerifySignature(part, signature, maker.PublicKey));

    QByteArray altered = part;
    // One letter changes case; the length stays the same.
    altered[0] = 'P';
    EXPECT_FALSE(VerifySignature(altered, signature, maker.PublicKey));
    EXPECT_FALSE(VerifySignature(part, signature, other.PublicKey));
    QByteArray flipped = signature;
    // A single changed bit is enough for refusal.
    flipped[10] = static_cast<char>(flipped[10] ^ 1);
    EXPECT_FALSE(VerifySignature(part, flipped, maker.PublicKey));
    // Wrong lengths are a plain no.
    EXPECT_FALSE(VerifySignature(part, signature.left(63), maker.PublicKey));
    // A missing public key is also answered with false.
    EXPECT_FALSE(VerifySignature(part, signature, QByteArray()));
    EXPECT_THROW(SignMessage(part, QByteArray(10, 'k')), std::runtime_error);
}

}  // namespace
}  // namespace pelorn::crypto
