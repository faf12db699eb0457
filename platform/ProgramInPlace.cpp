#include "platform/ProgramInPlace.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

#if defined(_WIN32)
namespace {

// The system's text for the last error, without its line break.
QString LastErrorText()
{
    wchar_t *text = nullptr;
    const DWORD code = ::GetLastError();
    ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString message = text ? QString::fromWCharArray(text).trimmed() : QStringLiteral("ошибка %1").arg(code);
    ::LocalFree(text);
    return message;
}

// The standard handle, inheritable, so that the program writes where this
// one does (a console, a file, a pipe).
HANDLE InheritedStandardHandle(DWORD which)
{
    const HANDLE handle = ::GetStdHandle(which);
    if (handle && handle != INVALID_HANDLE_VALUE)
        ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    return handle;
}

} // namespace
#endif

int RunProgramInPlace(const QString &path, char *argv[], QString &error)
{
    std::fflush(stdout);
    std::fflush(stderr);
#if defined(_WIN32)
    (void)argv;
    // The command line as this process was given it: the program reads its
    // arguments from it as this one did, with nothing quoted anew.
    std::wstring commandLine = ::GetCommandLineW();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = InheritedStandardHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = InheritedStandardHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = InheritedStandardHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    const std::wstring program = path.toStdWString();
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                          &process)) {
        error = LastErrorText();
        return -1;
    }
    ::CloseHandle(process.hThread);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 1;
    if (!::GetExitCodeProcess(process.hProcess, &status))
        status = 1;
    ::CloseHandle(process.hProcess);
    return static_cast<int>(status);
#else
    const QByteArray program = QFile::encodeName(path);
    ::execv(program.constData(), argv);
    error = QString::fromLocal8Bit(std::strerror(errno));
    return -1;
#endif
}
