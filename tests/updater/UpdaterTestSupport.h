/*
 * Gives the update tests a scratch folder that removes itself, small helpers to write, read and
 * inspect files in it, and a signer with a fresh Ed25519 key. A test typically joins a name to the
 * folder, writes the file and passes the path to the code under test. The signer hands out its
 * public key in the forms the key setting may take and signs with the private half, which stays
 * inside the object. Broken setup in the folder or signer constructors throws, so a test does not
 * go on without them.
 */
#pragma once
// Files, folders and signatures for the update-check tests. Keys are made at test time, so no
// private key is ever stored.
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class CTempFolder {
public:
    CTempFolder()
    {
        // An empty TMPDIR counts as unset; otherwise the folder would be made directly under the
        // root.
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/updater.XXXXXX";
        // mkdtemp replaces the X characters in place, so the string must be writable and holds the
        // real path afterwards.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp");
        m_path = pattern;
    }
    ~CTempFolder()
    {
        // The error code overload reports failure without throwing, which matters in a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// A file that cannot be opened reads as an empty string, the same as an empty file.
inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::string& path, const std::string& content, mode_t mode = 0644)
{
    // The stream is a temporary, so it is flushed and closed before chmod runs. Setting the mode
    // separately makes it exact, whatever the umask or the mode of an existing file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    chmod(path.c_str(), mode);
}

// The result is 0 for a missing file and also for one with no permission bits.
inline mode_t ModeOf(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

inline std::vector<std::string> ListFolder(const std::string& path)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        names.push_back(entry.path().filename().string());
    // The directory is listed in no fixed order, so sorting lets tests compare with a plain list.
    std::sort(names.begin(), names.end());
    return names;
}

class CTestSigner {
public:
    CTestSigner() : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"))
    {
        if (!m_key)
            throw std::runtime_error("keygen");
    }

    // The setting's text: base64 of the raw 32-byte key.
    std::string PublicKeyBase64() const { return Base64(RawPublicKey()); }

    std::string RawPublicKey() const
    {
        unsigned char raw[32];
        size_t size = sizeof raw;
        EVP_PKEY_get_raw_public_key(m_key.get(), raw, &size);
        return std::string(reinterpret_cast<char*>(raw), size);
    }

    // The DER SubjectPublicKeyInfo, as in the body of a PEM public key file.
    std::string SubjectPublicKeyInfo() const
    {
        // With a null pointer, i2d_PUBKEY allocates the buffer itself, and the caller must free it
        // with OPENSSL_free.
        unsigned char* der = nullptr;
        const int size = i2d_PUBKEY(m_key.get(), &der);
        std::string bytes(reinterpret_cast<char*>(der), size_t(size));
        OPENSSL_free(der);
        return bytes;
    }

    std::string Sign(const std::string& data) const
    {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        unsigned char signature[64];
        size_t size = sizeof signature;
        // Ed25519 takes no separate digest, hence the null arguments, and signs the whole message
        // in one call.
        if (EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, m_key.get()) != 1 ||
            EVP_DigestSign(ctx.get(), signature, &size, reinterpret_cast<const unsigned char*>(data.data()),
                           data.size()) != 1)
            throw std::runtime_error("sign");
        return std::string(reinterpret_cast<char*>(signature), size);
    }

    static std::string Base64(const std::string& bytes)
    {
        // Every 3 bytes, or the rest of them, become 4 characters, and EVP_EncodeBlock adds a NUL.
        // For 32 bytes that is 4 * 11 + 1 = 45, and the resize to the returned 44 drops the NUL.
        std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
        const int n =
            EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                            reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
        text.resize(size_t(n));
        return text;
    }

private:
    struct KeyDeleter {
        void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    };
    std::unique_ptr<EVP_PKEY, KeyDeleter> m_key;
};
