#include "server/hash_gate.h"

namespace korvi::cloud {

bool HashGate::try_enter() {
    std::lock_guard lock(m_mu);
    if (m_inside >= m_capacity) return false;
    ++m_inside;
    return true;
}

void HashGate::leave() {
    std::lock_guard lock(m_mu);
    --m_inside;
}

// Entered before (try_enter); leaves the gate when the hash is done.
HashGate::Turn::Turn(HashGate &g) : m_gate(g) {
    std::unique_lock lock(g.m_mu);
    g.m_cv.wait(lock, [&] { return g.m_hashing < g.m_at_once; });
    ++g.m_hashing;
}

HashGate::Turn::~Turn() {
    {
        std::lock_guard lock(m_gate.m_mu);
        --m_gate.m_hashing;
        --m_gate.m_inside;
    }
    m_gate.m_cv.notify_one();
}

}  // namespace korvi::cloud
