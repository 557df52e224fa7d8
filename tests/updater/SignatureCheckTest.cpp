// The key setting's forms and the signature check over a file's exact bytes.
#include "updater/SignatureCheck.h"
#include "updater/UpdaterTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

// Accepted texts must all decode to the same 32 raw bytes, whether they hold the bare key or the
// longer wrapped form. Rejected texts are checked by the return value only, since nothing is asked
// of the key's content then.
TEST(UpdateSignature, KeySettingForms)
{
    const CTestSigner signer;
    const std::string raw = signer.RawPublicKey();
    const std::string spki = CTestSigner::Base64(signer.SubjectPublicKeyInfo());
    struct Case {
        const char* what;
        std::string text;
        bool ok;
    };
    // Several bad texts keep the right length, so a length check alone would let them through. 32
    // bytes make 44 base64 characters, which is the count of '!' here, and "AAAA=AAA" replaces the
    // first 8 characters of a good text, leaving 44 with the padding in the wrong place.
    const Case cases[] = {
        {"raw key", signer.PublicKeyBase64(), true},
        {"raw key with blanks around", "  " + signer.PublicKeyBase64() + "\t\r\n", true},
        {"public key file body", spki, true},
        {"empty", "", false},
        {"blanks", "   ", false},
        {"31 bytes", CTestSigner::Base64(raw.substr(0, 31)), false},
        {"33 bytes", CTestSigner::Base64(raw + "x"), false},
        {"not base64", std::string(44, '!'), false},
        {"blank inside", signer.PublicKeyBase64().insert(20, " "), false},
        {"padding inside", "AAAA=AAA" + signer.PublicKeyBase64().substr(8), false},
        {"PEM armour", "-----BEGIN PUBLIC KEY-----" + spki + "-----END PUBLIC KEY-----", false},
        {"key file body with junk after it", CTestSigner::Base64(signer.SubjectPublicKeyInfo() + "xyz"),
         false},
    };
    for (const Case& c : cases) {
        UpdatePublicKey key{};
        EXPECT_EQ(ParseUpdatePublicKey(c.text, key), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(std::string(key.begin(), key.end()), raw) << c.what;
        }
    }
}

TEST(UpdateSignature, VerifiesExactlyTheSignedBytes)
{
    const CTestSigner signer, stranger;
    UpdatePublicKey key{};
    ASSERT_TRUE(ParseUpdatePublicKey(signer.PublicKeyBase64(), key));
    // The literal is split because E is a hex digit: in one piece, the escape would take it in and
    // no longer mean the byte 0x7f.
    const std::string content = "\x7f"
                                "ELF and the rest of a program";
    const std::string signature = signer.Sign(content);
    CTempFolder folder;
    // Each call rewrites the file and opens it anew, so every check starts at offset 0 with no
    // state from the one before.
    const auto verifyFile = [&](const std::string& bytes, const std::string& sig, uint64_t limit = 1 << 20) {
        WriteWholeFile(folder / "file", bytes, 0600);
        const int fd = open((folder / "file").c_str(), O_RDONLY | O_CLOEXEC);
        const bool ok = VerifyFileSignature(key, fd, limit, sig);
        close(fd);
        return ok;
    };
    EXPECT_TRUE(verifyFile(content, signature));
    EXPECT_FALSE(verifyFile(content + "\n", signature));
    EXPECT_FALSE(verifyFile(content.substr(1), signature));
    EXPECT_FALSE(verifyFile(content, stranger.Sign(content)));
    // An Ed25519 signature has exactly 64 bytes, so one byte less and one byte more are both
    // refused.
    EXPECT_FALSE(verifyFile(content, signature.substr(0, 63)));
    EXPECT_FALSE(verifyFile(content, signature + "x"));
    EXPECT_FALSE(verifyFile(content, std::string(64, '\0')));
    // The signature is right here, but the limit is 29 for a file of 30 bytes, so size alone
    // decides.
    EXPECT_FALSE(verifyFile(content, signature, content.size() - 1));
    EXPECT_TRUE(verifyFile("", signer.Sign("")));
    std::string flipped = signature;
    flipped[10] ^= 0x40;
    EXPECT_FALSE(verifyFile(content, flipped));
}
