/*
 * Computes SHA-256 through libcrypto, piece by piece or in one call, and turns a failure of the
 * library into false.
 */
#include "platform/sha256.h"

#include <openssl/evp.h>

namespace pelmo {

// ok_ reads ctx_, so ctx_ must stay declared first; a null context leaves ok_ false, and Add and
// Finish then skip the library.
Sha256::Sha256() : ctx_(EVP_MD_CTX_new()), ok_(ctx_ && EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) == 1) {}

Sha256::~Sha256() {
    EVP_MD_CTX_free(ctx_);
}

void Sha256::Add(const void* bytes, std::size_t count) {
    if (ok_ && count > 0) ok_ = EVP_DigestUpdate(ctx_, bytes, count) == 1;
}

bool Sha256::Finish(Sha256Sum& sum) {
    unsigned int size = 0;
    ok_ = ok_ && EVP_DigestFinal_ex(ctx_, sum.data(), &size) == 1 && size == sum.size();
    const bool done = ok_;
    ok_ = false;  // a second Finish gives nothing
    return done;
}

bool Sha256Of(std::string_view bytes, Sha256Sum& sum) {
    unsigned int size = 0;
    return EVP_Digest(bytes.data(), bytes.size(), sum.data(), &size, EVP_sha256(), nullptr) == 1 &&
           size == sum.size();
}

}  // namespace pelmo
