#pragma once
// One job at a time on a thread of its own, so the copy reads and converts the next rows while
// the engine loads the ones before. The thread takes no signals: Ctrl+C and the system's
// requests to end reach the program's main thread as they did before it existed.

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace dorvask::dest {

class BackgroundJob {
  public:
    BackgroundJob() = default;
    // Waits for a running job; what it raised is dropped.
    ~BackgroundJob();
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;

    // Runs `job` on the thread, which starts with the first job. Raises std::logic_error while
    // a job has not been waited for.
    void Start(std::function<void()> job);
    // Until the job has ended; raises what it raised. Returns at once when none was started.
    void Wait();
    bool Started() const { return started_; }

  private:
    void Loop();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> job_;
    bool has_job_ = false, quit_ = false;
    bool started_ = false;  // a job not yet waited for; touched by the starting thread alone
    std::exception_ptr error_;
    std::thread thread_;
};

}  // namespace dorvask::dest
