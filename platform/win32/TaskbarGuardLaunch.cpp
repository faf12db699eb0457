#include "platform/win32/TaskbarGuardLaunch.h"

#include <windows.h>

#include <cstdio>
#include <vector>

bool LaunchTaskbarGuard(const std::wstring &guardProgram, HANDLE program, bool detach, DWORD *error)
{
    // Only the program's handle is inherited.
    SIZE_T attributeSize = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &attributeSize);
    std::vector<unsigned char> attributeBuffer(attributeSize);
    auto *attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeBuffer.data());
    const bool listReady = ::InitializeProcThreadAttributeList(attributes, 1, 0, &attributeSize);
    bool ok = listReady && ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &program,
                                                       sizeof program, nullptr, nullptr);

    std::wstring commandLine = L"\"" + guardProgram + L"\" " + (detach ? L"--detach " : L"") +
                               std::to_wstring(static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(program)));
    STARTUPINFOEXW startup = {};
    startup.StartupInfo.cb = sizeof startup;
    startup.lpAttributeList = attributes;
    PROCESS_INFORMATION process = {};
    const DWORD flags = EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW;
    ok = ok && ::CreateProcessW(guardProgram.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                flags | CREATE_BREAKAWAY_FROM_JOB, nullptr, nullptr, &startup.StartupInfo, &process);
    if (!ok && listReady) {
        // In a job that may not be left: as a member of the job.
        ok = ::CreateProcessW(guardProgram.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr,
                              nullptr, &startup.StartupInfo, &process);
    }
    if (error)
        *error = ok ? 0 : ::GetLastError();
    if (listReady)
        ::DeleteProcThreadAttributeList(attributes);
    if (!ok)
        return false;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return true;
}

bool StartTaskbarGuard(const std::wstring &guardProgram)
{
    // A handle of this process that only the guard inherits: the guard waits
    // on it, so the end is seen however it comes, and no other process can
    // take this one's number meanwhile.
    HANDLE self = nullptr;
    DWORD error = 0;
    bool ok = ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentProcess(), ::GetCurrentProcess(), &self,
                                SYNCHRONIZE, TRUE, 0) != FALSE;
    if (!ok)
        error = ::GetLastError();
    if (ok) {
        ok = LaunchTaskbarGuard(guardProgram, self, true, &error);
        ::CloseHandle(self);
    }
    if (!ok)
        std::fprintf(stderr, "torvel12: the taskbar guard could not be started (error %lu)\n",
                     static_cast<unsigned long>(error));
    return ok;
}
