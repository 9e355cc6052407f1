/*
 * Passes jobs to one lasting thread through a single slot guarded by the mutex. Start fills the
 * slot, Loop runs the job with the mutex released and then empties the slot, and Wait or the
 * destructor sleeps until it is empty. The thread is made once and serves the later jobs too,
 * until the destructor ends it.
 */
#include "dest/background_job.h"

#include <pthread.h>
#include <signal.h>

#include <stdexcept>
#include <utility>

namespace dorvask::dest {

BackgroundJob::~BackgroundJob() {
    if (!thread_.joinable()) return;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !has_job_; });
        quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void BackgroundJob::Start(std::function<void()> job) {
    if (started_) throw std::logic_error("a background job was started before the last ended");
    if (!thread_.joinable()) {
        // The new thread inherits the signal mask in force when it is made.
        sigset_t all, before;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &before);
        try {
            thread_ = std::thread([this] { Loop(); });
        } catch (...) {
            pthread_sigmask(SIG_SETMASK, &before, nullptr);
            throw;
        }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    {
        std::lock_guard lock(mutex_);
        job_ = std::move(job);
        error_ = nullptr;
        has_job_ = true;
    }
    started_ = true;
    changed_.notify_all();
}

void BackgroundJob::Wait() {
    if (!started_) return;
    // Cleared before the rethrow, so a new job can start after one that failed.
    started_ = false;
    std::exception_ptr error;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !has_job_; });
        error = std::exchange(error_, nullptr);
    }
    if (error) std::rethrow_exception(error);
}

void BackgroundJob::Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return has_job_ || quit_; });
        if (!has_job_) return;
        std::function<void()> job = std::move(job_);
        lock.unlock();
        std::exception_ptr error;
        try {
            job();
        } catch (...) {
            error = std::current_exception();
        }
        // Destroys the job's captures before has_job_ turns false, so they are gone when Wait
        // returns, and does so outside the mutex.
        job = nullptr;
        lock.lock();
        error_ = error;
        has_job_ = false;
        changed_.notify_all();
    }
}

}  // namespace dorvask::dest
