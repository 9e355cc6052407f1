/*
 * Starts programs with fork and execv and hands back their exit status and output. One path
 * streams standard output through a pipe until it closes; the other sends both outputs to files,
 * so the parent can look on, signal and wait later. A child that fails during setup reports it
 * through its exit status: 125 for rights, 126 for files or directory, 127 for execv.
 */
#include "testkit/run_program.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "testkit/fixtures.h"

namespace dorvask::testkit {

namespace {

// In the child: becomes the program, or ends with 127 when it cannot be run.
[[noreturn]] void Exec(const std::vector<std::string>& args) {
    // The pointers borrow the strings in `args`, which must stay alive until execv replaces the
    // process.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // _exit skips the exit handlers and stdio buffers inherited from the parent, which exit would
    // run and flush a second time.
    _exit(127);
}

}  // namespace

int RunProgram(const std::vector<std::string>& args, std::string& out,
               const std::filesystem::path& cwd) {
    int pipefd[2];
    if (pipe(pipefd) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        dup2(pipefd[1], STDOUT_FILENO);
        FILE* null = std::fopen("/dev/null", "w");
        if (null) dup2(fileno(null), STDERR_FILENO);
        close(pipefd[0]);
        Exec(args);
    }
    // While the parent holds a write end, read never reports end of file.
    close(pipefd[1]);
    out.clear();
    char buffer[65536];
    // Drained before waitpid, since a program that fills the pipe blocks until someone reads.
    for (ssize_t n; (n = read(pipefd[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

RunningProgram::RunningProgram(const std::filesystem::path& cwd,
                               const std::vector<std::string>& args, bool without_file_rights) {
    const std::string out_file = (files_ / "out").string(), err_file = (files_ / "err").string();
    const std::string lock = (files_ / "lock").string();
    std::filesystem::create_directories(lock);
    pid_ = fork();
    if (pid_ == 0) {
        if (without_file_rights && geteuid() == 0) {
            // Dropped from the bounding set, so the program runs without them after exec.
            for (int right : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_CHOWN}) {
                if (prctl(PR_CAPBSET_DROP, right, 0, 0, 0) != 0) _exit(125);
            }
            setenv("FIREBIRD_LOCK", lock.c_str(), 1);
            setenv("FIREBIRD_TMP", lock.c_str(), 1);
        }
        // Opened before chdir, so a relative path still means the parent's directory.
        const int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || (!cwd.empty() && chdir(cwd.c_str()) != 0)) _exit(126);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        Exec(args);
    }
}

RunningProgram::~RunningProgram() {
    // Nothing is left to reap after Wait or a failed fork.
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

void RunningProgram::Signal(int number) const {
    if (pid_ > 0) kill(pid_, number);
}

std::string RunningProgram::Err() const {
    return ReadFile(files_ / "err");
}

ProgramResult RunningProgram::Wait() {
    ProgramResult r;
    int status = 0;
    if (pid_ < 0 || waitpid(pid_, &status, 0) != pid_) return r;
    // Forgotten once reaped, so Signal and the destructor cannot hit a process that reuses the
    // number; a second Wait returns the default result.
    pid_ = -1;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadFile(files_ / "out");
    r.err = ReadFile(files_ / "err");
    return r;
}

ProgramResult RunIn(const std::filesystem::path& cwd, const std::vector<std::string>& args) {
    return RunningProgram(cwd, args).Wait();
}

}  // namespace dorvask::testkit
