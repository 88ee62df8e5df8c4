#pragma once
// The user interrupt (Ctrl+C). The signal handler only records the event and wakes every wait of
// the program (a prompt, a pause, an HTTP transfer); the wait then throws `user_interrupt`, so the
// interrupt takes effect at once and reaches the innermost operation that handles it.

namespace qorel {

// Thrown from whatever was waiting when Ctrl+C arrived. Handled only where the program's
// behaviour says so; elsewhere it reaches `main`, which ends the process. No `std::exception`,
// so that no handler of failures takes it for one.
struct user_interrupt {};

// Installs the Ctrl+C handler. Called once at start-up, before the first prompt.
void install_interrupt_handler();

// What the handler does: records one interrupt and wakes the waits. Tests call it directly,
// from any thread, to press Ctrl+C.
void deliver_interrupt();

// True when an interrupt has been delivered and not yet taken. Takes it (clears it) when
// `take` is true.
bool interrupt_pending(bool take);

// Throws `user_interrupt` (and takes the pending interrupt) if one is pending.
void throw_if_interrupted();

#ifndef _WIN32
// A descriptor that becomes readable while an interrupt is pending; waits poll it beside
// their own descriptors.
int interrupt_wait_fd();
#else
// An event that is signalled while an interrupt is pending.
void* interrupt_wait_event();
// A wait that cannot watch the event (the HTTP transfer's wait on its sockets) installs a
// function that wakes it; `deliver_interrupt` calls it, from whatever thread delivers.
void set_interrupt_waker(void (*waker)());
#endif

}  // namespace qorel
