// Windows: Ctrl+C, Ctrl+Break, a closed console, log-off and shut-down reach
// a console process as events on a thread of their own. The handler removes
// the armed files, then hands the event on, so the process ends as it would
// have without it.

#include <windows.h>

#include <stdexcept>

#include "removeonsignal.h"

namespace toolio {

namespace {

// Taken again by the thread that holds it, as signals can be blocked twice.
struct Lock {
  Lock() { ::InitializeCriticalSection(&section); }
  CRITICAL_SECTION section;
};
Lock& TheLock() {
  static Lock lock;
  return lock;
}

struct Slot {
  std::wstring path;
  bool armed = false;
};
Slot gSlots[4];

BOOL WINAPI RemoveAndEnd(DWORD) {
  SignalsBlocked blocked;
  for (Slot& slot : gSlots) {
    if (!slot.armed) continue;
    ::DeleteFileW(slot.path.c_str());
    slot.armed = false;
  }
  return FALSE;  // the next handler, the system's, ends the process
}

void InstallHandlerOnce() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  ::SetConsoleCtrlHandler(RemoveAndEnd, TRUE);
}

}  // namespace

SignalsBlocked::SignalsBlocked() { ::EnterCriticalSection(&TheLock().section); }

SignalsBlocked::~SignalsBlocked() { ::LeaveCriticalSection(&TheLock().section); }

RemoveOnSignal::RemoveOnSignal(const std::wstring& path) {
  SignalsBlocked blocked;
  InstallHandlerOnce();
  for (Slot& slot : gSlots) {
    if (slot.armed) continue;
    slot.path = path;
    slot.armed = true;
    slot_ = static_cast<long>(&slot - gSlots);
    return;
  }
  throw std::logic_error("too many temporary names at once");
}

void RemoveOnSignal::Forget() {
  if (slot_ < 0) return;
  SignalsBlocked blocked;
  gSlots[slot_].armed = false;
  slot_ = -1;
}

}  // namespace toolio
