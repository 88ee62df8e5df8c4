#include "platform/clock.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include "platform/interrupt.h"
#include "platform/time_http.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <poll.h>
#endif

namespace qorel {
namespace {

using clock = std::chrono::steady_clock;

#ifdef _WIN32
// A waitable timer of Windows 10 (version 1803) on that keeps 100-nanosecond time; an ordinary
// wait in milliseconds ends on the system's timer tick, up to 15.6 ms after its time.
constexpr DWORD high_resolution_timer = 0x00000002;  // CREATE_WAITABLE_TIMER_HIGH_RESOLUTION

// Waits about `left`, or until Ctrl+C: on a precise timer where Windows has one.
void wait_about(clock::duration left) {
  using hundred_nanoseconds = std::chrono::duration<LONGLONG, std::ratio<1, 10000000>>;
  const HANDLE timer =
      CreateWaitableTimerExW(nullptr, nullptr, high_resolution_timer, TIMER_ALL_ACCESS);
  if (timer != nullptr) {
    LARGE_INTEGER due;
    due.QuadPart = -std::chrono::duration_cast<hundred_nanoseconds>(left).count();  // relative
    if (SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
      const HANDLE waits[2] = {interrupt_wait_event(), timer};
      WaitForMultipleObjects(2, waits, FALSE, INFINITE);
      CloseHandle(timer);
      return;
    }
    CloseHandle(timer);
  }
  WaitForSingleObject(
      interrupt_wait_event(),
      static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count()));
}
#else
void wait_about(clock::duration left) {
  pollfd fd{interrupt_wait_fd(), POLLIN, 0};
  poll(&fd, 1,
       static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count()));
}
#endif

// A wait asked of the system ends late by its wake-up (half a millisecond and more under Wine)
// and by its unit (whole milliseconds): each is asked to end half this before the pause does,
// and the pause's last moment, this at most, is spent yielding, so that it ends neither early
// nor a millisecond late.
constexpr auto yielded_end = std::chrono::milliseconds(2);

}  // namespace

void time_http_doorway::pause(double seconds) {
  throw_if_interrupted();
  const auto end =
      clock::now() + std::chrono::ceil<clock::duration>(std::chrono::duration<double>(seconds));
  for (auto now = clock::now(); now < end; now = clock::now()) {
    if (end - now > yielded_end)
      wait_about(end - now - yielded_end / 2);
    else
      std::this_thread::yield();
    throw_if_interrupted();
  }
}

void pause_before_request(request_pacing& pacing, double seconds) {
  double left = seconds;
  if (pacing.last_request_end) {
    const std::chrono::duration<double> since = clock::now() - *pacing.last_request_end;
    left = std::max(0.0, seconds - since.count());
  }
  pause(left);
}

void note_request_end(request_pacing& pacing) { pacing.last_request_end = clock::now(); }

std::string local_timestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace qorel
