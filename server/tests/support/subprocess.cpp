/*
 * Runs a program to completion by fork and exec, gathering both output streams through one pipe
 * until end of file and then reaping the child for its exit code.
 */
#include "subprocess.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vastelo::server::testing {

Completed runProgram(const std::vector<std::string> &argv)
{
    Completed completed;
    int pipeFds[2];
    // The pipe's own descriptors close at exec, while the dup2 copies do not inherit the flag and
    // stay open.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return completed;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(pipeFds[1], STDERR_FILENO);
        std::vector<char *> args;
        for (const auto &arg : argv)
            args.push_back(const_cast<char *>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    // While the parent held this end, read would never report end of file.
    close(pipeFds[1]);
    char buffer[4096];
    // Output is drained before waitpid, since a child facing a full pipe would block forever.
    for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        completed.output.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeFds[0]);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        completed.exitCode = WEXITSTATUS(status);
    return completed;
}

std::vector<std::string> asUserWhenRoot(const std::string &user, std::vector<std::string> argv)
{
    if (geteuid() != 0)
        return argv;
    std::vector<std::string> wrapped = {"runuser", "-u", user, "--"};
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    return wrapped;
}

} // namespace vastelo::server::testing
