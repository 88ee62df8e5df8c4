#include "platform/clock.h"

#include <chrono>
#include <ctime>

#include "platform/interrupt.h"
#include "platform/time_http.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <poll.h>
#endif

namespace qorel {

void time_http_doorway::pause(double seconds) {
  using clock = std::chrono::steady_clock;
  throw_if_interrupted();
  const auto end = clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - clock::now()).count();
    if (left <= 0) break;
#ifdef _WIN32
    WaitForSingleObject(interrupt_wait_event(), static_cast<DWORD>(left));
#else
    pollfd fd{interrupt_wait_fd(), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(left));
#endif
    throw_if_interrupted();
  }
}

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
