#pragma once
// A downloaded program is put in place only when its detached Ed25519 signature verifies against
// the public key of the setting "Update Public Key" (OpenSSL).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

using UpdatePublicKey = std::array<unsigned char, 32>;
constexpr size_t kEd25519SignatureSize = 64;

// The setting's text: base64 of the raw 32-byte key, or base64 of its DER "SubjectPublicKeyInfo"
// (the body of a PEM public key file). Blanks around it are ignored; anything else is refused.
bool ParseUpdatePublicKey(const std::string& text, UpdatePublicKey& key);

bool VerifyEd25519Signature(const UpdatePublicKey& key, const unsigned char* data, size_t size,
                            const std::string& signature);
// Verifies the whole content of a regular file (mapped, at most maxBytes).
bool VerifyFileSignature(const UpdatePublicKey& key, int fd, uint64_t maxBytes, const std::string& signature);
