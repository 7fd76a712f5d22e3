#pragma once
// Password hashing takes 64 MiB and a good part of a core per call. The gate
// lets a few hash at once and a few more wait; a sign-in beyond that is
// refused at once (503) instead of growing memory with every caller.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>

namespace korvi::cloud {

inline constexpr size_t HASHES_AT_ONCE = 2;
inline constexpr size_t HASHES_WAITING = 6;

class HashGate {
public:
    HashGate(size_t at_once, size_t waiting) : m_at_once(at_once), m_capacity(at_once + waiting) {}

    // Held while one password is hashed; waits for its turn.
    class Turn {
    public:
        explicit Turn(HashGate &g);
        ~Turn();
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;

    private:
        HashGate &m_gate;
    };
    // A place in the queue, or none when it is full.
    bool try_enter();
    void leave();  // after a try_enter that answered true, when no Turn follows

private:
    std::mutex m_mu;
    std::condition_variable m_cv;
    size_t m_at_once, m_capacity;
    size_t m_inside = 0;   // entered, hashing or waiting
    size_t m_hashing = 0;
};

}  // namespace korvi::cloud
