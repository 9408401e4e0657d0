#pragma once
// SHA-256 of bytes, by the system's libcrypto: the marks a save's journal gives the files it
// puts in place (files/save_journal.h).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// libcrypto's digest context (EVP_MD_CTX), without its headers.
struct evp_md_ctx_st;

namespace pelmo {

using Sha256Sum = std::array<uint8_t, 32>;

// The sum of bytes given in pieces, in order. A failure of the library (it has no memory
// left) is kept: Finish then gives false.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void Add(const void* bytes, std::size_t count);
    // The sum of all that was added; once. False after a failure.
    bool Finish(Sha256Sum& sum);

private:
    ::evp_md_ctx_st* ctx_;
    bool ok_;
};

// The sum of these bytes; false after a failure of the library.
bool Sha256Of(std::string_view bytes, Sha256Sum& sum);

}  // namespace pelmo
