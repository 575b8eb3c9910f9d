/*
 * Plays a range of players across threads and returns one set of sums. Players cuts the range with
 * ShardRange, the same split that gives a sharded run its slice; each worker plays its part into
 * its own SimCounts while the calling thread polls tick. After the join a captured failure is
 * rethrown, otherwise the parts are added up.
 */
#include "tools/sim/SimRun.h"

#include "services/abtest/ABTestConfig.h"

#include <chrono>
#include <exception>
#include <thread>

namespace Tovik::Sim {

SimCounts SimRun::Players(const SimSetup& setup, const SimTimeline* timeline, int64_t begin, int64_t end, int jobs,
                          std::atomic<int64_t>& done, const std::function<void()>& tick) {
    const std::vector<RowKey> rows = SimCounts::RowsFor(*setup.tests);
    const int64_t count = std::max<int64_t>(0, end - begin);
    // At least one job even for an empty range, and never more jobs than players.
    jobs = static_cast<int>(std::clamp<int64_t>(jobs, 1, std::max<int64_t>(1, count)));
    // A worker touches only its own entry of parts and failures, so neither needs a lock.
    std::vector<SimCounts> parts(static_cast<size_t>(jobs), SimCounts(rows, setup.days));
    std::vector<std::exception_ptr> failures(static_cast<size_t>(jobs));
    auto work = [&](int part) {
        try {
            const auto [from, to] = ShardRange(count, part + 1, jobs);
            SimCounts& sums = parts[static_cast<size_t>(part)];
            for (int64_t i = begin + from; i < begin + to; ++i) {
                if (timeline) {
                    const TimelinePlayer& recorded = timeline->players[static_cast<size_t>(i)];
                    SimPlayer player(setup, recorded.id);
                    player.PlayTimeline(recorded);
                    sums.Row(player.Row()).Add(player.GetTally());
                } else {
                    SimPlayer player(setup, static_cast<uint64_t>(i));
                    player.PlayModel();
                    sums.Row(player.Row()).Add(player.GetTally());
                }
                done.fetch_add(1, std::memory_order_relaxed);
            }
        } catch (...) {
            // An exception leaving a thread would end the process, so it is parked here until the
            // join.
            failures[static_cast<size_t>(part)] = std::current_exception();
        }
    };
    std::atomic<int> running{jobs};
    std::vector<std::thread> threads;
    for (int part = 0; part < jobs; ++part) {
        threads.emplace_back([&, part] {
            work(part);
            running.fetch_sub(1, std::memory_order_release);
        });
    }
    while (tick && running.load(std::memory_order_acquire) > 0) {
        tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
    SimCounts total(rows, setup.days);
    for (const SimCounts& part : parts) {
        total.Add(part);
    }
    return total;
}

std::pair<int64_t, int64_t> SimRun::ShardRange(int64_t players, int k, int n) {
    // Neighbours share a bound, so slices meet without gap or overlap: 10 players over 3 give 0-3,
    // 3-6 and 6-10. The 128-bit product cannot overflow.
    const auto slice = [&](int64_t i) {
        return static_cast<int64_t>((static_cast<__int128>(players) * i) / n);
    };
    return {slice(k - 1), slice(k)};
}

} // namespace Tovik::Sim
