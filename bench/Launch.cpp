// Starts a program several times and tells, for each run, how long it took
// from exec to its first frame and from its first frame to its exit.
//
//   bench_launch RUNS WARMUP PROGRAM [ARGUMENTS...]
//
// The clock is the launcher's own (CLOCK_MONOTONIC), read in the child right
// before exec and handed to the program in TORVEL_BENCH_EXEC_NS. The program's
// first-frame watch (FirstFrame.cpp) reads the same clock when its first frame
// is done and writes that reading to the pipe named in TORVEL_BENCH_FRAME_FD.
// The exit is taken when waitpid returns. Prints one line a run (warm-up runs
// left out): "<first frame ns> <teardown ns>".
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::int64_t Now()
{
    // steady_clock is CLOCK_MONOTONIC, which the program reads too.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One run: false when the program failed or never told of its first frame.
bool RunOnce(char **command, std::int64_t &firstFrame, std::int64_t &teardown)
{
    int channel[2];
    if (pipe(channel) != 0)
        return false;
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        close(channel[0]);
        setenv("TORVEL_BENCH_FRAME_FD", std::to_string(channel[1]).c_str(), 1);
        setenv("TORVEL_BENCH_EXEC_NS", std::to_string(Now()).c_str(), 1);
        execvp(command[0], command);
        std::perror("bench_launch: exec");
        _exit(127);
    }
    close(channel[1]);
    std::string reported;
    char buffer[64];
    for (;;) {
        const ssize_t n = read(channel[0], buffer, sizeof buffer);
        if (n > 0) {
            reported.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // the program closed its end: it has exited (or told and closed)
    }
    close(channel[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const std::int64_t exited = Now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || reported.empty())
        return false;
    const char *line = reported.c_str();
    char *end = nullptr;
    const long long execAt = std::strtoll(line, &end, 10);
    const long long frameAt = std::strtoll(end, nullptr, 10);
    firstFrame = frameAt - execAt;
    teardown = exited - frameAt;
    return firstFrame > 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_launch RUNS WARMUP PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const int warmup = std::atoi(argv[2]);
    for (int i = 0; i < warmup + runs; ++i) {
        std::int64_t firstFrame = 0, teardown = 0;
        if (!RunOnce(argv + 3, firstFrame, teardown)) {
            std::fprintf(stderr, "bench_launch: %s failed or showed no first frame\n", argv[3]);
            return 1;
        }
        if (i >= warmup)
            std::printf("%lld %lld\n", static_cast<long long>(firstFrame), static_cast<long long>(teardown));
    }
    return 0;
}
