#pragma once

// Runs a program as a child process and reports what it cost: elapsed time from before the
// fork to after the wait, CPU time and peak resident memory from the kernel's accounting of
// the child. POSIX only. Safe to call from a process with threads: the child does nothing
// but redirect and exec.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace duvanto::bench {

struct ChildRun {
    bool ok = false;             // exited with status 0
    double wallSeconds = 0;      // fork to reaped
    double cpuSeconds = 0;       // user + system
    double peakResidentMiB = 0;  // ru_maxrss
    std::string output;          // its standard output when captured
};

// `env` entries ("NAME=value") replace or add to the parent's environment. Standard error
// goes to /dev/null, standard output too unless captured.
inline ChildRun RunChild(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& env, bool captureOutput) {
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        const bool replaced = std::any_of(env.begin(), env.end(), [&](const std::string& o) {
            return o.compare(0, name.size() + 1, name + "=") == 0;
        });
        if (!replaced) {
            environment.push_back(entry);
        }
    }
    environment.insert(environment.end(), env.begin(), env.end());

    std::vector<char*> argv;
    std::string programCopy = program;
    argv.push_back(programCopy.data());
    std::vector<std::string> argCopies = args;
    for (std::string& a : argCopies) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : environment) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    if (captureOutput && pipe(pipeFds) != 0) {
        return {};
    }
    const int devNull = open("/dev/null", O_WRONLY);

    ChildRun run;
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(captureOutput ? pipeFds[1] : devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        if (captureOutput) {
            close(pipeFds[0]);
            close(pipeFds[1]);
        }
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    if (devNull >= 0) {
        close(devNull);
    }
    if (pid < 0) {
        return {};
    }
    if (captureOutput) {
        close(pipeFds[1]);
        char buf[4096];
        ssize_t n = 0;
        while ((n = read(pipeFds[0], buf, sizeof buf)) > 0) {
            run.output.append(buf, static_cast<std::size_t>(n));
        }
        close(pipeFds[0]);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
        return {};
    }
    run.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    run.peakResidentMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // Linux: KiB
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

inline double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace duvanto::bench
