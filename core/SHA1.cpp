/*
 * Gives a Crypto++ SHA-1 object a guarded life cycle: Init makes a fresh state, Update and Final
 * throw EDCP_hash before Init, and Final burns the state, so Init is needed again.
 */
#include "core/SHA1.h"

#include <cryptopp/sha.h>

TDCP_sha1::TDCP_sha1() = default;

TDCP_sha1::~TDCP_sha1() { Burn(); }

void TDCP_sha1::Init()
{
    // Burning first drops any half-finished hash when Init is called twice.
    Burn();
    state_ = std::make_unique<CryptoPP::SHA1>();
    fInitialized = true;
}

void TDCP_sha1::Burn()
{
    state_.reset();  // Crypto++ wipes its buffers when the object goes
    fInitialized = false;
}

void TDCP_sha1::Update(const void* buffer, std::size_t size)
{
    if (!fInitialized) throw EDCP_hash(QStringLiteral("SHA1: Not initialized"));
    state_->Update(static_cast<const CryptoPP::byte*>(buffer), size);
}

void TDCP_sha1::Final(void* digest)
{
    if (!fInitialized) throw EDCP_hash(QStringLiteral("SHA1: Not initialized"));
    state_->Final(static_cast<CryptoPP::byte*>(digest));
    Burn();
}
