#include "engine/model/ZVparallel.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace zvparallel {
namespace {

// A hint to the core that this thread is waiting in a loop.
inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// How long a thread with nothing to do keeps looking before it sleeps. Short while several
// threads hand loops out (the masters of a font starting side by side): a worker looking out
// for more work then takes a core from a master's own thread, and on a busy machine from
// everything else. Longer while one thread does (a master alone, the window's engine steps):
// its loops come one right after the other, and a worker put to sleep between two of them
// makes the next wait for its waking.
constexpr auto kSpin = std::chrono::microseconds(5);
constexpr auto kSpinForOneCaller = std::chrono::microseconds(50);

// Calls until() repeatedly, relaxing between calls, for at most `look`; true when it held.
template <class Until> bool spin(Until until, std::chrono::microseconds look = kSpin) {
    const auto end = std::chrono::steady_clock::now() + look;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (until())
                return true;
            relax();
        }
        if (std::chrono::steady_clock::now() >= end)
            return false;
    }
}

// How long a loop's caller waits awake for the items running on workers before it sleeps,
// giving its core to others meanwhile (to the worker it waits for, when the machine took
// that one off its core).
constexpr auto kCallerWait = std::chrono::microseconds(2000);

template <class Until> bool yielding(Until until) {
    const auto end = std::chrono::steady_clock::now() + kCallerWait;
    while (std::chrono::steady_clock::now() < end) {
        if (until())
            return true;
        std::this_thread::yield();
    }
    return until();
}

// One loop: items are claimed in chunks through `next`; the caller waits until `done` reaches n.
struct Job {
    const std::function<void(std::size_t)> *body = nullptr;
    std::size_t n = 0, grain = 1;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::mutex m;
    std::condition_variable finished;

    // Runs chunks until none is left.
    void work() {
        for (;;) {
            const std::size_t from = next.fetch_add(grain, std::memory_order_relaxed);
            if (from >= n)
                return;
            const std::size_t to = std::min(n, from + grain);
            for (std::size_t i = from; i < to; ++i)
                (*body)(i);
            if (done.fetch_add(to - from, std::memory_order_acq_rel) + (to - from) == n) {
                std::lock_guard<std::mutex> lock(m);
                finished.notify_all();
            }
        }
    }
    bool exhausted() const { return next.load(std::memory_order_relaxed) >= n; }
    bool ended() const { return done.load(std::memory_order_acquire) == n; }
};

// The threads that hand loops out (the masters' own threads, the window's) run besides the
// workers: together they should not outnumber the cores, or the machine takes one of them off
// its core in the middle of a loop and the loop waits for it. A caller counts as running for a
// while after it last handed a loop out.
class Callers {
  public:
    void seen() {
        thread_local std::size_t slot = next_.fetch_add(1, std::memory_order_relaxed) % kSlots;
        seen_[slot].store(now(), std::memory_order_relaxed);
    }
    std::size_t running() const {
        const std::int64_t t = now();
        std::size_t n = 0;
        for (const std::atomic<std::int64_t> &s : seen_) {
            const std::int64_t last = s.load(std::memory_order_relaxed);
            n += last != 0 && t - last < kRunning;
        }
        return n;
    }

  private:
    static constexpr std::size_t kSlots = 64;
    static constexpr std::int64_t kRunning = 10'000; // microseconds
    static std::int64_t now() {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
                   .count() +
               1;
    }
    std::array<std::atomic<std::int64_t>, kSlots> seen_{};
    std::atomic<std::size_t> next_{0};
};
Callers callers;
thread_local bool on_a_worker = false;

class Pool {
  public:
    explicit Pool(std::size_t workers) {
        for (std::size_t i = 0; i < workers; ++i)
            threads_.emplace_back([this] { run(); });
    }
    ~Pool() {
        {
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
            submitted_.fetch_add(1, std::memory_order_release);
        }
        wake_.notify_all();
        for (std::thread &t : threads_)
            t.join();
    }

    // Wakes as many sleeping workers as the job has chunks beyond the caller's first; workers
    // still looking for work find it without being woken.
    void submit(const std::shared_ptr<Job> &job) {
        std::size_t sleeping;
        {
            std::lock_guard<std::mutex> lock(m_);
            jobs_.push_back(job);
            submitted_.fetch_add(1, std::memory_order_release);
            sleeping = sleeping_;
        }
        const std::size_t chunks = (job->n + job->grain - 1) / job->grain;
        const std::size_t helpers = std::min(chunks - 1, sleeping);
        if (helpers == threads_.size())
            wake_.notify_all();
        else
            for (std::size_t i = 0; i < helpers; ++i)
                wake_.notify_one();
    }
    void retire(const std::shared_ptr<Job> &job) {
        std::lock_guard<std::mutex> lock(m_);
        const auto it = std::find(jobs_.begin(), jobs_.end(), job);
        if (it != jobs_.end())
            jobs_.erase(it);
    }

  private:
    // The first job with items left (dropping exhausted ones), or none, also when the workers
    // at work and the running callers fill the cores; with the lock held.
    std::shared_ptr<Job> front() {
        while (!jobs_.empty() && jobs_.front()->exhausted())
            jobs_.pop_front();
        if (jobs_.empty() || working_ + callers.running() >= threads_.size() + 1)
            return nullptr;
        return jobs_.front();
    }

    void run() {
        on_a_worker = true;
        for (;;) {
            std::shared_ptr<Job> job;
            std::uint64_t seen;
            {
                std::lock_guard<std::mutex> lock(m_);
                if (stop_)
                    return;
                seen = submitted_.load(std::memory_order_relaxed);
                job = front();
                working_ += job != nullptr;
            }
            if (job) {
                job->work();
                std::lock_guard<std::mutex> lock(m_);
                --working_;
                continue;
            }
            // Nothing to do: look out for a new loop a little while before sleeping.
            const auto look = callers.running() > 1 ? kSpin : kSpinForOneCaller;
            if (spin([&] { return submitted_.load(std::memory_order_acquire) != seen; }, look))
                continue;
            std::unique_lock<std::mutex> lock(m_);
            ++sleeping_;
            wake_.wait(lock, [&] { return stop_ || front() != nullptr; });
            --sleeping_;
            if (stop_)
                return;
            // Taken at the top of the loop, unless another worker is quicker.
        }
    }

    std::mutex m_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Job>> jobs_;
    std::vector<std::thread> threads_;
    std::atomic<std::uint64_t> submitted_{0}; // loops submitted so far (and the stop)
    std::size_t sleeping_ = 0;                // workers waiting on wake_
    std::size_t working_ = 0;                 // workers at a job
    bool stop_ = false;
};

std::size_t machine_threads() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
}

// The environment's ZV_THREADS, when set to a number, chooses the count before any call does.
std::size_t from_environment() {
    const char *v = std::getenv("ZV_THREADS");
    return v ? static_cast<std::size_t>(std::strtoul(v, nullptr, 10)) : 0;
}

std::atomic<std::size_t> wanted{from_environment()}; // 0: the machine's cores
std::mutex pool_mutex;
std::unique_ptr<Pool> pool;
std::size_t pool_threads = 0;

Pool &the_pool(std::size_t n) {
    std::lock_guard<std::mutex> lock(pool_mutex);
    if (!pool || pool_threads != n) {
        pool.reset();
        pool = std::make_unique<Pool>(n - 1);
        pool_threads = n;
    }
    return *pool;
}

// Runs the job on the pool with the caller taking part, and returns when every item has run.
void run_on_pool(std::size_t t, const std::shared_ptr<Job> &job) {
    if (!on_a_worker)
        callers.seen();
    Pool &p = the_pool(t);
    p.submit(job);
    job->work();
    p.retire(job);
    // The last items are running on workers and end soon. The caller waits awake: on a busy
    // machine a thread put to sleep waits for a core long after it is woken.
    if (!spin([&] { return job->ended(); }) && !yielding([&] { return job->ended(); })) {
        std::unique_lock<std::mutex> lock(job->m);
        job->finished.wait(lock, [&] { return job->ended(); });
    }
}

} // namespace

std::size_t threads() {
    const std::size_t n = wanted.load(std::memory_order_relaxed);
    return n == 0 ? machine_threads() : n;
}

std::size_t share() {
    if (!on_a_worker)
        callers.seen();
    return std::max<std::size_t>(1, threads() / std::max<std::size_t>(1, callers.running()));
}

void set_threads(std::size_t n) { wanted.store(n, std::memory_order_relaxed); }

void for_each(std::size_t n, const std::function<void(std::size_t)> &body, std::size_t grain) {
    const std::size_t t = threads();
    grain = std::max<std::size_t>(grain, 1);
    if (t <= 1 || n <= grain) {
        for (std::size_t i = 0; i < n; ++i)
            body(i);
        return;
    }
    auto job = std::make_shared<Job>();
    job->body = &body;
    job->n = n;
    job->grain = grain;
    run_on_pool(t, job);
}

} // namespace zvparallel
