/*
 * Turns Ctrl+C and Ctrl+Break into a pending flag, then wakes waits through an event and an
 * optional callback; the waiting side takes the flag and throws.
 */
#include <windows.h>

#include <atomic>

#include "platform/interrupt.h"

namespace qorel {
namespace {

std::atomic<bool> pending{false};
// Manual-reset, so it stays signalled for every wait until the interrupt is taken.
HANDLE wake_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
std::atomic<void (*)()> waker{nullptr};

// Runs on a thread the system starts for the event.
BOOL WINAPI on_console_event(DWORD type) {
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
  deliver_interrupt();
  return TRUE;
}

}  // namespace

void install_interrupt_handler() { SetConsoleCtrlHandler(on_console_event, TRUE); }

void deliver_interrupt() {
  // Set before the wakes, so a woken thread finds the interrupt pending.
  pending.store(true);
  SetEvent(wake_event);
  if (auto wake = waker.load()) wake();
}

void set_interrupt_waker(void (*wake)()) { waker.store(wake); }

bool interrupt_pending(bool take) {
  if (!take) return pending.load();
  if (!pending.exchange(false)) return false;
  ResetEvent(wake_event);
  return true;
}

void throw_if_interrupted() {
  if (interrupt_pending(true)) throw user_interrupt();
}

void* interrupt_wait_event() { return wake_event; }

}  // namespace qorel
