#pragma once
// Thread-safe, one producer and one consumer: hands the latest value from a worker to the main
// thread. Posting never blocks; a value not yet taken is replaced by a newer one (the latest wins)
// and its buffer becomes a spare. Buffers go round: the producer acquires a spare to fill, the
// consumer recycles what it took. The mailbox holds at most one value and `maxSpares` spares.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace Engine {

template <class T> class LatestMailbox {
public:
    explicit LatestMailbox(std::size_t maxSpares = 2) : m_MaxSpares(maxSpares) {}
    LatestMailbox(const LatestMailbox&) = delete;
    LatestMailbox& operator=(const LatestMailbox&) = delete;

    // Producer: a spare buffer to fill (its old contents kept, so its capacity is reused), or a
    // fresh T when there is none.
    T Acquire() {
        std::lock_guard lock(m_Mutex);
        if (m_Spares.empty()) {
            return T{};
        }
        T spare = std::move(m_Spares.back());
        m_Spares.pop_back();
        return spare;
    }

    // Producer: posts a value; an unread one becomes a spare. After Close the value is dropped.
    void Post(T value) {
        std::optional<T> dropped;
        {
            std::lock_guard lock(m_Mutex);
            if (m_Closed) {
                dropped.emplace(std::move(value));
            } else {
                if (m_Value) {
                    ++m_Replaced;
                    dropped = KeepSpare(std::move(*m_Value));
                }
                m_Value.emplace(std::move(value));
            }
        }
        m_Ready.notify_all();
    }

    // Consumer: the posted value, if any.
    std::optional<T> TryTake() {
        std::lock_guard lock(m_Mutex);
        return TakeLocked();
    }

    // Consumer: waits up to `timeout` for a value. Nothing on time-out, or once closed and empty.
    template <class Rep, class Period> std::optional<T> WaitTake(std::chrono::duration<Rep, Period> timeout) {
        std::unique_lock lock(m_Mutex);
        m_Ready.wait_for(lock, timeout, [this] { return m_Value.has_value() || m_Closed; });
        return TakeLocked();
    }

    // Consumer: gives a taken value's buffer back for reuse; beyond `maxSpares` it is freed.
    void Recycle(T value) {
        std::optional<T> dropped;
        std::lock_guard lock(m_Mutex);
        dropped = KeepSpare(std::move(value));
    }

    // Wakes a waiting consumer; later posts are dropped. A value already posted can still be taken.
    void Close() {
        {
            std::lock_guard lock(m_Mutex);
            m_Closed = true;
        }
        m_Ready.notify_all();
    }

    bool HasValue() const {
        std::lock_guard lock(m_Mutex);
        return m_Value.has_value();
    }
    std::size_t SpareCount() const {
        std::lock_guard lock(m_Mutex);
        return m_Spares.size();
    }
    // How many posted values were replaced before anyone took them.
    std::uint64_t ReplacedCount() const {
        std::lock_guard lock(m_Mutex);
        return m_Replaced;
    }

private:
    std::optional<T> TakeLocked() {
        std::optional<T> value;
        value.swap(m_Value);
        return value;
    }

    // Keeps a spare when there is room; otherwise hands it back for the caller to free once it has
    // released the lock.
    std::optional<T> KeepSpare(T value) {
        if (m_Spares.size() < m_MaxSpares) {
            m_Spares.push_back(std::move(value));
            return std::nullopt;
        }
        return std::optional<T>(std::move(value));
    }

    mutable std::mutex m_Mutex;
    std::condition_variable m_Ready;
    std::optional<T> m_Value;
    std::vector<T> m_Spares;
    std::size_t m_MaxSpares;
    bool m_Closed = false;
    std::uint64_t m_Replaced = 0;
};

} // namespace Engine
