/*
 * Probes descriptors 0, 1 and 2 in ascending order, filling each closed one before looking at the
 * next.
 */
#include "platform/StandardStreams.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

void HoldClosedStandardStreams()
{
#if !defined(_WIN32)
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
        if (::fcntl(stream, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free number is the closed stream's own.
        const int held = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        // Some other number came back, so this descriptor holds no place and is released.
        if (held >= 0 && held != stream)
            ::close(held);
    }
#endif
}
