// <windows.h> first, then our own declarations of the same services: they
// must not collide, and our constants must carry the values of the Windows
// constants they are named after.
#include <windows.h>

#include "platform/os/OsServices.h"

#include <gtest/gtest.h>

static_assert(Os::KlfActivate == KLF_ACTIVATE);
static_assert(Os::MfString == MF_STRING);
static_assert(Os::MfByPosition == MF_BYPOSITION);
static_assert(Os::MfSeparator == MF_SEPARATOR);
static_assert(Os::SwHide == SW_HIDE);
static_assert(Os::SwShow == SW_SHOW);
static_assert(Os::MouseEventfMove == MOUSEEVENTF_MOVE);
static_assert(Os::MouseEventfAbsolute == MOUSEEVENTF_ABSOLUTE);
static_assert(Os::SmCxScreen == SM_CXSCREEN);
static_assert(Os::SmCyScreen == SM_CYSCREEN);
static_assert(Os::WmSysCommand == WM_SYSCOMMAND);
static_assert(Os::ScSize == SC_SIZE && Os::ScMove == SC_MOVE && Os::ScMinimize == SC_MINIMIZE);
static_assert(Os::ScMaximize == SC_MAXIMIZE && Os::ScClose == SC_CLOSE && Os::ScRestore == SC_RESTORE);
static_assert(sizeof(Os::HWND) == sizeof(::HWND) && sizeof(Os::HMENU) == sizeof(::HMENU) &&
              sizeof(Os::HKL) == sizeof(::HKL) && sizeof(Os::ULONG_PTR) == sizeof(::ULONG_PTR));

TEST(Win32Headers, HandlesRoundTripThroughOurTypes)
{
    const ::HWND desktop = ::GetDesktopWindow();
    const auto ours = reinterpret_cast<Os::HWND>(desktop);
    EXPECT_EQ(reinterpret_cast<::HWND>(ours), desktop);
    EXPECT_NE(ours, 0u);
}
