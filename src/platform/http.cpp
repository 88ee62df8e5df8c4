#include "platform/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <memory>
#include <string>
#include <utility>

#include "platform/charset.h"
#include "platform/interrupt.h"
#include "platform/proxy.h"
#include "platform/time_http.h"

#ifndef _WIN32
#include <poll.h>
#endif

namespace qorel {
namespace {

using steady = std::chrono::steady_clock;

class transfer_engine;
transfer_engine& engine();

// One easy handle inside one multi handle for the whole process: the multi handle keeps the
// connection cache, so consecutive requests to one host reuse one connection.
class transfer_engine {
 public:
  transfer_engine() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = new_multi();
    easy_ = curl_easy_init();
    if (!multi_ || !easy_) throw http_error("网络组件初始化失败");
#ifdef _WIN32
    // The socket wait cannot watch the interrupt's event: Ctrl+C wakes it instead.
    set_interrupt_waker([] { curl_multi_wakeup(engine().multi()); });
#endif
  }
  ~transfer_engine() {
#ifdef _WIN32
    set_interrupt_waker(nullptr);
#endif
    curl_easy_cleanup(easy_);
    curl_multi_cleanup(multi_.load());
  }
  CURLM* multi() const { return multi_.load(); }
  CURL* easy() const { return easy_; }

  // The connection cache lives in the multi handle: a new one starts without connections.
  void close_connections() {
    if (CURLM* fresh = new_multi()) curl_multi_cleanup(multi_.exchange(fresh));
  }

 private:
  static CURLM* new_multi() {
    CURLM* multi = curl_multi_init();
    if (multi) curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, 1L);
    return multi;
  }

  std::atomic<CURLM*> multi_;  // read by the interrupt's waker, on another thread
  CURL* easy_;
};

transfer_engine& engine() {
  static transfer_engine instance;
  return instance;
}

struct transfer_state {
  std::string body;
  std::size_t max_body = 0;
  bool too_large = false;
  steady::time_point last_data;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* state = static_cast<transfer_state*>(user);
  const std::size_t bytes = size * count;
  state->last_data = steady::now();
  if (state->body.size() + bytes > state->max_body) {
    state->too_large = true;
    return 0;  // aborts the transfer
  }
  state->body.append(data, bytes);
  return bytes;
}

std::size_t on_header(char*, std::size_t size, std::size_t count, void* user) {
  static_cast<transfer_state*>(user)->last_data = steady::now();
  return size * count;
}

std::string charset_of(const char* content_type) {
  if (!content_type) return {};
  std::string lower(content_type);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const auto at = lower.find("charset=");
  if (at == std::string::npos) return {};
  std::string value = lower.substr(at + 8);
  if (auto end = value.find_first_of("; \t"); end != std::string::npos) value.erase(end);
  value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
  return value;
}

// Waits for socket activity, the interrupt or `wait_ms`, whichever comes first.
void wait_for_activity(CURLM* multi, int wait_ms) {
#ifndef _WIN32
  curl_waitfd extra{};
  extra.fd = interrupt_wait_fd();
  extra.events = CURL_WAIT_POLLIN;
  int ready = 0;
  curl_multi_poll(multi, &extra, 1, wait_ms, &ready);
#else
  // The interrupt's waker ends this wait (curl_multi_wakeup).
  int ready = 0;
  curl_multi_poll(multi, nullptr, 0, wait_ms, &ready);
#endif
}

void configure(CURL* easy, const std::string& url, const http_options& options,
               transfer_state& state, char* error_buffer, long timeout_ms) {
  curl_easy_reset(easy);
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
#ifdef _WIN32
  // Schannel checks revocation too; a revocation server out of reach (a firewall, a captive
  // portal) must not refuse a good site, so only a certificate known to be revoked fails.
  curl_easy_setopt(easy, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
#endif
  if (!options.authority_file.empty())
    curl_easy_setopt(easy, CURLOPT_CAINFO, options.authority_file.c_str());
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &state);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &state);
  if (timeout_ms > 0) curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeout_ms);
  if (options.user_agent) curl_easy_setopt(easy, CURLOPT_USERAGENT, options.user_agent->c_str());
  if (options.bypass_proxy) {
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
  } else {
    // Always set, so that curl reads no variables of its own: it knows neither Windows'
    // settings nor the upper-case HTTP_PROXY. Empty: this address goes without a proxy.
    curl_easy_setopt(easy, CURLOPT_PROXY, proxy_for(url, system_proxy_settings()).c_str());
  }
}

// "host:port" of `url`, to name the server in a message.
std::string server_of(const std::string& url) {
  std::string host = url;
  if (const auto scheme = host.find("://"); scheme != std::string::npos) host.erase(0, scheme + 3);
  if (const auto end = host.find_first_of("/?#"); end != std::string::npos) host.erase(end);
  if (const auto user = host.rfind('@'); user != std::string::npos) host.erase(0, user + 1);
  return host;
}

bool connection_refused(long os_error) {
#ifdef _WIN32
  return os_error == 10061;  // WSAECONNREFUSED
#else
  return os_error == ECONNREFUSED;
#endif
}

// curl's result in the reader's words, with what to do; curl's own words go with it for the
// debug mode.
http_error failure_of(CURLcode result, const std::string& url, long os_error,
                      const std::string& curl_words) {
  const std::string server = "服务器 " + server_of(url);
  const auto failed = [&](http_failure kind, const std::string& cause) {
    return http_error(cause, kind, curl_words);
  };
  switch (result) {
    case CURLE_COULDNT_CONNECT:
      return failed(http_failure::refused,
                    (connection_refused(os_error) ? server + " 拒绝连接（网站可能暂时关闭）"
                                                  : "网络无法到达" + server) +
                        "，请检查网络连接，或稍后再试");
    case CURLE_COULDNT_RESOLVE_HOST:
      return failed(http_failure::name_lookup,
                    "找不到" + server + "（域名无法解析），请检查网络连接和地址是否正确");
    case CURLE_COULDNT_RESOLVE_PROXY:
      return failed(http_failure::name_lookup,
                    "找不到代理服务器（域名无法解析），请检查系统的代理设置");
    case CURLE_GOT_NOTHING:
      return failed(http_failure::empty_reply, server + " 没有回复就关闭了连接，请稍后再试");
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      return failed(http_failure::tls, "无法与" + server +
                                           " 建立安全连接（证书无法验证），"
                                           "请检查系统时间是否正确、网络是否被拦截");
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
      return failed(http_failure::tls,
                    "无法与" + server + " 建立安全连接（加密握手失败），请检查网络是否被拦截");
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      return failed(http_failure::other, "与" + server + " 的连接中断，请稍后再试");
    case CURLE_OUT_OF_MEMORY:  // also a header line longer than curl takes
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return failed(http_failure::broken_reply,
                    server + " 的回复无法读取（回复过长、不完整或格式错误），请稍后再试");
    case CURLE_TOO_MANY_REDIRECTS:
      return failed(http_failure::broken_reply, server + " 的跳转次数过多，无法到达页面");
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return failed(http_failure::other, "地址无法访问（格式不正确或不是网页地址）：" + url);
    default:
      return failed(http_failure::other, "网络请求失败（" + server + "），请稍后再试");
  }
}

// Removes the easy handle from the multi handle however the request ends.
struct attached {
  CURLM* multi;
  CURL* easy;
  ~attached() { curl_multi_remove_handle(multi, easy); }
};

}  // namespace

void http_expiry::expire() {
  ++count_;
  curl_multi_wakeup(engine().multi());
}

void time_http_doorway::close_connections() { engine().close_connections(); }

std::string http_reply::text() const { return decode_to_utf8(body, charset); }

http_reply time_http_doorway::get(const std::string& url, const http_options& options) {
  throw_if_interrupted();
  transfer_engine& curl = engine();
  const auto timeout_ms = static_cast<long>(options.timeout.count());
  const long whole_ms = timeout_ms * whole_request_waits;

  const unsigned expiries_before = options.expiry ? options.expiry->count() : 0;
  const auto timed_out = [&] {
    return http_timeout("请求超时：" + std::to_string(timeout_ms) + " 毫秒内没有收到数据（" + url +
                        "）");
  };
  const auto unfinished = [&] {
    return http_timeout("请求超时：" + std::to_string(whole_ms) + " 毫秒内没有收完回复（" + url +
                        "）");
  };

  transfer_state state;
  state.max_body = options.max_body;
  char error_buffer[CURL_ERROR_SIZE] = {0};
  configure(curl.easy(), url, options, state, error_buffer, timeout_ms);

  const auto start = steady::now();
  state.last_data = start;
  if (curl_multi_add_handle(curl.multi(), curl.easy()) != CURLM_OK) {
    throw http_error("无法发起网络请求");
  }
  attached guard{curl.multi(), curl.easy()};

  CURLcode result = CURLE_OK;
  for (bool done = false; !done;) {
    int running = 0;
    curl_multi_perform(curl.multi(), &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(curl.multi(), &queued)) {
      if (message->msg == CURLMSG_DONE) {
        result = message->data.result;
        done = true;
      }
    }
    if (done) break;
    throw_if_interrupted();

    int wait_ms = 1000;
    if (timeout_ms > 0) {
      // The wait for data counts from the moment the request was sent (connecting has its own
      // limit) or from the last bytes received, whichever is later.
      curl_off_t sent_after_us = 0;
      curl_easy_getinfo(curl.easy(), CURLINFO_PRETRANSFER_TIME_T, &sent_after_us);
      auto since = state.last_data;
      if (sent_after_us > 0)
        since = std::max(since, start + std::chrono::microseconds(sent_after_us));
      const auto now = steady::now();
      const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(now - since).count();
      if (sent_after_us > 0 && idle >= timeout_ms) throw timed_out();
      // Data that keeps coming, however slowly, never ends a wait: the whole request has a bound
      // of its own, from its start.
      const auto elapsed =
          std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
      if (elapsed >= whole_ms) throw unfinished();
      wait_ms = static_cast<int>(std::clamp<long long>(
          std::min<long long>(timeout_ms - idle, whole_ms - elapsed), 1, 1000));
    }
    wait_for_activity(curl.multi(), wait_ms);
    throw_if_interrupted();
    if (options.expiry && options.expiry->count() != expiries_before) throw timed_out();
  }

  if (state.too_large) {
    throw http_error("回复过大，超过 " + std::to_string(options.max_body) + " 字节（" + url + "）",
                     http_failure::too_large);
  }
  const std::string curl_words = error_buffer[0] ? error_buffer : curl_easy_strerror(result);
  if (result == CURLE_OPERATION_TIMEDOUT) {
    throw http_timeout("连接超时：服务器 " + server_of(url) + " 在 " + std::to_string(timeout_ms) +
                           " 毫秒内没有回应，请检查网络连接，或稍后再试",
                       curl_words);
  }
  if (result != CURLE_OK) {
    long os_error = 0;
    curl_easy_getinfo(curl.easy(), CURLINFO_OS_ERRNO, &os_error);
    throw failure_of(result, url, os_error, curl_words);
  }

  http_reply reply;
  curl_easy_getinfo(curl.easy(), CURLINFO_RESPONSE_CODE, &reply.status);
  char* content_type = nullptr;
  curl_easy_getinfo(curl.easy(), CURLINFO_CONTENT_TYPE, &content_type);
  reply.charset = charset_of(content_type);
  reply.body = std::move(state.body);
  return reply;
}

}  // namespace qorel
