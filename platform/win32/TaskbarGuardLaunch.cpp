#include "platform/win32/TaskbarGuardLaunch.h"

#include <windows.h>

#include <cstdio>
#include <vector>

bool StartTaskbarGuard(const std::wstring &guardProgram)
{
    // A handle of this process that only the guard inherits: the guard waits
    // on it, so the end is seen however it comes, and no other process can
    // take this one's number meanwhile.
    HANDLE self = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentProcess(), ::GetCurrentProcess(), &self,
                           SYNCHRONIZE, TRUE, 0)) {
        std::fprintf(stderr, "torvel12: the taskbar guard could not be started (error %lu)\n",
                     static_cast<unsigned long>(::GetLastError()));
        return false;
    }

    SIZE_T attributeSize = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &attributeSize);
    std::vector<unsigned char> attributeBuffer(attributeSize);
    auto *attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeBuffer.data());
    const bool listReady = ::InitializeProcThreadAttributeList(attributes, 1, 0, &attributeSize);
    bool ok = listReady &&
              ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &self, sizeof self,
                                          nullptr, nullptr);

    std::wstring commandLine = L"\"" + guardProgram + L"\" " +
                               std::to_wstring(static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(self)));
    STARTUPINFOEXW startup = {};
    startup.StartupInfo.cb = sizeof startup;
    startup.lpAttributeList = attributes;
    PROCESS_INFORMATION process = {};
    ok = ok && ::CreateProcessW(guardProgram.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW | CREATE_BREAKAWAY_FROM_JOB,
                                nullptr, nullptr, &startup.StartupInfo, &process);
    if (!ok) {
        // Outside a job, or in one that forbids leaving it: try again as a
        // member of the job.
        ok = listReady && ::CreateProcessW(guardProgram.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                            EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW, nullptr, nullptr,
                                            &startup.StartupInfo, &process);
    }
    const DWORD error = ok ? 0 : ::GetLastError();
    if (listReady)
        ::DeleteProcThreadAttributeList(attributes);
    ::CloseHandle(self);
    if (!ok) {
        std::fprintf(stderr, "torvel12: the taskbar guard could not be started (error %lu)\n",
                     static_cast<unsigned long>(error));
        return false;
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return true;
}
