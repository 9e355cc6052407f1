#include "testkit/run_program.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace dorvask::testkit {

int RunProgram(const std::vector<std::string>& args, std::string& out) {
    int pipefd[2];
    if (pipe(pipefd) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipefd[1], STDOUT_FILENO);
        FILE* null = std::fopen("/dev/null", "w");
        if (null) dup2(fileno(null), STDERR_FILENO);
        close(pipefd[0]);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipefd[1]);
    out.clear();
    char buffer[65536];
    for (ssize_t n; (n = read(pipefd[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace dorvask::testkit
