/*
 * Keeps tasks in a map ordered by time and runs them one by one on a single thread. Adding a task
 * or stopping wakes that thread, which then looks at the shared state afresh.
 */
#include "bus_scheduler.h"

namespace emulator {

// thread_ is the last member declared, so the mutex and map exist before run() uses them.
bus_scheduler::bus_scheduler() : thread_([this] { run(); }) {}

bus_scheduler::~bus_scheduler()
{
    stop();
}

void bus_scheduler::at(bench_clock::time_point when, std::function<void()> task)
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        tasks_.emplace(when, std::move(task));
    }
    wake_.notify_one();
}

void bus_scheduler::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        tasks_.clear();
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

void bus_scheduler::run()
{
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (tasks_.empty()) {
            wake_.wait(lock);
            continue;
        }
        const auto next = tasks_.begin();
        const bench_clock::time_point when = next->first;  // the task may go while we wait
        if (bench_clock::now() < when) {
            wake_.wait_until(lock, when);
            continue;
        }
        // Taken out of the map before unlocking; the task runs without the lock so that it can
        // call at() itself.
        std::function<void()> task = std::move(next->second);
        tasks_.erase(next);
        lock.unlock();
        task();
        lock.lock();
    }
}

}  // namespace emulator
