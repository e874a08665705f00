// Holds worker threads at a point of a test until the test opens it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zvtest {

class Gate {
  public:
    void open() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        cv_.notify_all();
    }
    /// Waits until open (at most a minute, so that a failing test ends).
    void pass() {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait_for(lock, std::chrono::minutes(1), [this] { return open_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

} // namespace zvtest
