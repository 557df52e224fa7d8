/*
 * Turns the key setting into 32 raw bytes and checks detached Ed25519 signatures with them.
 * ParseUpdatePublicKey decodes the text and accepts two layouts; VerifyFileSignature maps a file
 * and passes its bytes to VerifyEd25519Signature, which gives the verdict. Every failure ends as
 * false, so a caller cannot tell a wrong signature from an unreadable file.
 */
#include "updater/SignatureCheck.h"

#include <openssl/evp.h>
#include <openssl/x509.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct PkeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxDeleter {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyDeleter>;

bool IsBase64Char(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// EVP_DecodeBlock tolerates blanks at the ends and does not report padding, so the form is checked
// here before it is called.
bool DecodeBase64(const std::string& text, std::vector<unsigned char>& out)
{
    if (text.empty() || text.size() % 4 != 0 || text.size() > 4096)
        return false;
    size_t padding = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // "=" may stand in the last two places, with nothing but another "=" after it: "AB=C" is
        // refused at the C.
        const bool tail = i + 2 >= text.size();
        if (text[i] == '=' && tail)
            ++padding;
        else if (!IsBase64Char(text[i]) || padding > 0)
            return false;
    }
    out.resize(text.size() / 4 * 3);
    const int n =
        EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    if (n < 0 || size_t(n) < padding)
        return false;
    // The decoder counts padding as zero bytes: 44 characters with one "=" give 33 bytes, and
    // dropping one leaves the 32 of a raw key.
    out.resize(size_t(n) - padding);
    return true;
}

std::string Trim(const std::string& text)
{
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace

bool ParseUpdatePublicKey(const std::string& text, UpdatePublicKey& key)
{
    std::vector<unsigned char> bytes;
    if (!DecodeBase64(Trim(text), bytes))
        return false;
    // The length tells the layouts apart, since an Ed25519 key in DER form takes 44 bytes.
    if (bytes.size() == key.size()) {
        std::copy(bytes.begin(), bytes.end(), key.begin());
        return true;
    }
    const unsigned char* cursor = bytes.data();
    Pkey parsed(d2i_PUBKEY(nullptr, &cursor, long(bytes.size())));
    // d2i_PUBKEY moves cursor past what it read; if that is not the end, extra bytes follow the
    // key and the text is refused.
    if (!parsed || cursor != bytes.data() + bytes.size() || EVP_PKEY_get_id(parsed.get()) != EVP_PKEY_ED25519)
        return false;
    size_t size = key.size();
    return EVP_PKEY_get_raw_public_key(parsed.get(), key.data(), &size) == 1 && size == key.size();
}

bool VerifyEd25519Signature(const UpdatePublicKey& key, const unsigned char* data, size_t size,
                            const std::string& signature)
{
    if (signature.size() != kEd25519SignatureSize)
        return false;
    Pkey pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
    std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
    // Ed25519 does its own hashing, so the digest must be null and the message must be given in
    // one call, not in pieces.
    if (!pkey || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return false;
    // Gives OpenSSL a valid pointer for an empty message, where data may be null.
    static const unsigned char empty = 0;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            signature.size(), size ? data : &empty, size) == 1;
}

bool VerifyFileSignature(const UpdatePublicKey& key, int fd, uint64_t maxBytes, const std::string& signature)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) > maxBytes)
        return false;
    const size_t size = size_t(st.st_size);
    // mmap refuses a length of 0, so an empty file is verified without a mapping.
    if (size == 0)
        return VerifyEd25519Signature(key, nullptr, 0, signature);
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED)
        return false;
    const bool ok = VerifyEd25519Signature(key, static_cast<const unsigned char*>(mapped), size, signature);
    munmap(mapped, size);
    return ok;
}
