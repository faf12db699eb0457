#pragma once

#include <QString>

// Runs the program at `path` in place of this one, with this process's
// arguments, standard streams and exit status. On POSIX it replaces this
// process (execv: the same process id; argv[0] stays this program's) and
// returns only when that failed. On Windows it starts the program with this
// process's own command line, waits for it and returns its exit status.
// `path` is a full path that the caller found from its own folder: neither
// the current folder nor PATH is searched. On failure returns -1 and puts the
// system's reason in `error`.
int RunProgramInPlace(const QString &path, char *argv[], QString &error);
