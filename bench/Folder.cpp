// A results folder for the examiner's tool's command line, the floor beside
// it, and a timer of whole processes.
//
//   bench_folder generate DIR N     writes N record files into DIR (made if missing), as the
//                                   questionnaire writes them (RecordMaker.h); prints their bytes
//   bench_folder read DIR           the floor: lists DIR and reads every file's bytes (open, read,
//                                   close), as a plain loop does; prints the files and their bytes
//   bench_folder time PROGRAM [ARGS...]
//                                   runs the program once, its output to /dev/null, and prints the
//                                   nanoseconds from fork to its exit; fails when it fails
#include "bench/RecordMaker.h"
#include "records/RecordReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: bench_folder generate DIR N | read DIR | time PROGRAM [ARGS...]\n");
    return 2;
}

bool WriteWhole(const std::string &path, const std::string &bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0;
}

int Generate(const std::string &folder, int count)
{
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
        std::perror(folder.c_str());
        return 1;
    }
    unsigned long long total = 0;
    for (int i = 0; i < count; ++i) {
        const std::string text = MakeBenchRecord(i);
        if (!WriteWhole(folder + '/' + BenchRecordName(i), text)) {
            std::perror(BenchRecordName(i).c_str());
            return 1;
        }
        total += text.size();
    }
    std::printf("%llu\n", total);
    return 0;
}

// The listing, then each regular file's first RecordSizeLimit + 1 bytes into
// one buffer: what any reader of the folder must do at the least.
int Read(const std::string &folder)
{
    DIR *dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        std::perror(folder.c_str());
        return 1;
    }
    std::vector<std::string> names;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_type == DT_REG)
            names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    std::vector<char> buffer(RecordSizeLimit + 1);
    unsigned long long total = 0;
    for (const std::string &name : names) {
        const int fd = ::open((folder + '/' + name).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            std::perror(name.c_str());
            return 1;
        }
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        ::close(fd);
        if (n < 0) {
            std::perror(name.c_str());
            return 1;
        }
        total += static_cast<unsigned long long>(n);
    }
    std::printf("%zu %llu\n", names.size(), total);
    return 0;
}

std::int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int Time(char **command)
{
    const std::int64_t start = Now();
    const pid_t child = ::fork();
    if (child < 0)
        return 1;
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0)
            ::dup2(null, STDOUT_FILENO);
        ::execvp(command[0], command);
        std::perror("bench_folder: exec");
        _exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const std::int64_t end = Now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_folder: %s failed\n", command[0]);
        return 1;
    }
    std::printf("%lld\n", static_cast<long long>(end - start));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return Usage();
    const std::string what = argv[1];
    if (what == "generate" && argc == 4)
        return Generate(argv[2], std::atoi(argv[3]));
    if (what == "read" && argc == 3)
        return Read(argv[2]);
    if (what == "time")
        return Time(argv + 2);
    return Usage();
}
