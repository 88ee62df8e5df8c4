// The platform seams: the HTTP client's time-outs, headers, size bound, charset and interrupt;
// file replacement; control characters in printed text.

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/charset.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/interrupt.h"
#include "platform/progress.h"
#include "scratch_folder.h"
#include "scripted_console.h"

namespace qorel {
namespace {

using namespace std::chrono_literals;

// A loopback server with a few routes, for the HTTP client alone.
class local_server {
 public:
  local_server() {
    server_.Get("/agent", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(
          req.has_header("User-Agent") ? "UA=" + req.get_header_value("User-Agent") : "no agent",
          "text/plain");
    });
    server_.Get("/gbk", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("\xd6\xd0\xce\xc4", "text/html; charset=GBK");  // 中文
    });
    server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(4096, 'x'), "text/plain");
    });
    // Both hold their reply until the client has left (`release`), so that what the client
    // does cannot depend on how fast either side runs. The bound only keeps a broken client
    // from hanging the test: it then gets the reply, and the test fails.
    server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      hold_reply();
      res.set_content("late", "text/plain");
    });
    server_.Get("/interrupt", [this](const httplib::Request&, httplib::Response& res) {
      deliver_interrupt();
      hold_reply();
      res.set_content("too late", "text/plain");
    });
    server_.set_socket_options([this](socket_t) { ++connections; });
    // Without these a small reply waits for a delayed acknowledgement, and the server's
    // shutdown waits for idle kept-alive connections.
    server_.set_tcp_nodelay(true);
    server_.set_keep_alive_timeout(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(1ms);
  }
  ~local_server() {
    release();
    server_.stop();
    thread_.join();
  }
  std::string url(const std::string& path) const {
    return "http://localhost:" + std::to_string(port_) + path;
  }

  std::atomic<int> connections{0};

 private:
  // Lets held replies go.
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    released_signal_.notify_all();
  }
  void hold_reply() {
    std::unique_lock lock(mutex_);
    released_signal_.wait_for(lock, 60s, [this] { return released_; });
  }

  std::mutex mutex_;
  std::condition_variable released_signal_;
  bool released_ = false;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

TEST(HttpGet, SendsTheUserAgentOnlyWhenGiven) {
  local_server server;
  http_options options;
  EXPECT_EQ(http_get(server.url("/agent"), options).body, "no agent");
  options.user_agent = "Reader/1.0";
  EXPECT_EQ(http_get(server.url("/agent"), options).body, "UA=Reader/1.0");
}

TEST(HttpGet, DecodesTextByTheDeclaredCharset) {
  local_server server;
  const http_reply reply = http_get(server.url("/gbk"), {});
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.charset, "gbk");
  EXPECT_EQ(reply.text(), "中文");
}

TEST(Charset, SpellingsOfUtf8AreCleanedLikeUtf8) {
  // F4 90 80 80 would be U+110000, past the last code point.
  const std::string bytes =
      "a\xF4\x90\x80\x80"
      "b\xFF"
      "c";
  const std::string expected =
      "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
      "b\xEF\xBF\xBD"
      "c";
  for (const char* charset : {"utf-8", "UTF-8,", "UTF8//", "UTF-8//IGNORE", "\"utf-8\"", " Utf8 ;"})
    EXPECT_EQ(decode_to_utf8(bytes, charset), expected) << charset;
  EXPECT_EQ(decode_to_utf8("\xd6\xd0\xce\xc4", "GBK//TRANSLIT"), "中文");
}

TEST(HttpGet, RefusesBodiesOverTheBound) {
  local_server server;
  http_options options;
  options.max_body = 1000;
  EXPECT_THROW(http_get(server.url("/big"), options), http_error);
  options.max_body = 4096;
  EXPECT_EQ(http_get(server.url("/big"), options).body.size(), 4096u);
}

TEST(HttpGet, TimesOutWhenNoDataArrives) {
  local_server server;
  http_options options;
  options.timeout = 200ms;
  EXPECT_THROW(http_get(server.url("/slow"), options), http_timeout);
}

TEST(HttpGet, ReportsARefusedConnectionAsTransportFailure) {
  int port;
  {
    local_server server;
    port = std::stoi(server.url("").substr(std::string("http://localhost:").size()));
  }
  http_options options;
  options.timeout = 2s;
  EXPECT_THROW(http_get("http://127.0.0.1:" + std::to_string(port) + "/", options), http_error);
}

TEST(HttpGet, InterruptLeavesTheRequestAtOnce) {
  local_server server;
  http_options options;  // no time-out: only the interrupt can end the wait before the reply
  EXPECT_THROW(http_get(server.url("/interrupt"), options), user_interrupt);
  EXPECT_FALSE(interrupt_pending(false));
}

TEST(HttpGet, ReusesOneConnectionForConsecutiveRequests) {
  local_server server;
  for (int i = 0; i < 20; ++i) http_get(server.url("/agent"), {});
  EXPECT_EQ(server.connections.load(), 1);
}

TEST(Pause, InterruptEndsItAtOnce) {
  std::thread presser([] {
    std::this_thread::sleep_for(50ms);
    deliver_interrupt();
  });
  EXPECT_THROW(pause(30), user_interrupt);
  presser.join();
}

TEST(Files, ReplacingKeepsTheOldFileUntilTheNewOneIsComplete) {
  testing::scratch_folder scratch{"files"};
  const fs::path& dir = scratch.path();
  const fs::path book = dir / to_path("书.txt");
  write_bytes(book, "old\n");
  write_bytes(book, "new\nbook");
  EXPECT_EQ(read_file(book), "new\nbook");
  append_bytes(book, "+more");
  EXPECT_EQ(read_file(book), "new\nbook+more");
  // Writing into a folder that does not exist fails and leaves nothing behind.
  EXPECT_THROW(write_bytes(dir / "missing" / "x.txt", "x"), file_error);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(Console, PrintsColourThenBrightAndResetsAfterEveryMessage) {
  testing::scripted_console screen;
  print_red("失败");
  print("普通");
  EXPECT_EQ(screen.raw(), "\x1b[31m\x1b[1m失败\x1b[0m\n普通\x1b[0m\n");
}

TEST(Console, DropsTerminalControlCharactersFromMessages) {
  EXPECT_EQ(strip_control("a\x1b]0;title\x07z\tb\nc\r\x7f\xc2\x9b"), "a]0;titlez\tb\nc");
  EXPECT_EQ(strip_control("中文·\xc2\xa0"), "中文·\xc2\xa0");
}

TEST(Console, EndOfInputEndsAPromptInsteadOfSpinning) {
  testing::scripted_console screen;
  screen.answer("1");
  EXPECT_EQ(read_line("? "), "1");
  EXPECT_THROW(read_line("? "), input_ended);
}

// A terminal of a given width that records what is written to it.
class recording_terminal final : public console_device {
 public:
  recording_terminal(bool colour, std::size_t columns)
      : colour_(colour), columns_(columns), previous_(set_console(this)) {}
  ~recording_terminal() override { set_console(previous_); }
  std::string read_line() override { throw input_ended(); }
  void write(std::string_view bytes) override { output += bytes; }
  void clear_screen() override {}
  void clear_stdin() override {}
  bool is_terminal() const override { return true; }
  bool wants_colour() const override { return colour_; }
  std::size_t columns() const override { return columns_; }

  std::string output;
  bool colour_;
  std::size_t columns_;
  console_device* previous_;
};

TEST(Console, LeavesColourCodesOutWhereTheDeviceWantsNone) {
  recording_terminal plain(false, 80);
  print_red("失败");
  print_yellow("警告\x1b[2J");
  EXPECT_EQ(plain.output, "失败\n警告[2J\n");
}

TEST(ProgressBar, FitsTheWidthItIsGiven) {
  EXPECT_EQ(display_width("下载进度: 5%"), 12u);
  EXPECT_EQ(display_width("█ab"), 3u);
  struct case_row {
    std::size_t columns;
    bool has_bar;
  };
  for (const case_row& row :
       std::vector<case_row>{{80, true}, {40, true}, {25, false}, {8, false}}) {
    const std::string line = progress_line("下载进度", 1234, 3000, row.columns);
    EXPECT_TRUE(line.starts_with("下载进度: 41%")) << line;
    EXPECT_TRUE(line.ends_with("1234/3000")) << line;
    EXPECT_EQ(line.find("█") != std::string::npos, row.has_bar) << row.columns << ": " << line;
    if (row.columns > 25) EXPECT_LT(display_width(line), row.columns) << line;
  }
  // Width unknown: the usual 30 cells.
  EXPECT_EQ(display_width(progress_line("更新进度", 0, 10, 0)), 12u + 1 + 30 + 2 + 4);
}

TEST(ProgressBar, ClearsEveryRowOfTheOldLineWhenTheWindowNarrows) {
  recording_terminal screen(true, 80);
  {
    progress_bar bar("下载进度", 10);
    screen.columns_ = 30;  // the 49-column line now wraps onto two rows
    screen.output.clear();
    bar.advance();
    EXPECT_TRUE(screen.output.starts_with("\r\x1b[1A\x1b[J")) << screen.output;
    EXPECT_LT(display_width(screen.output.substr(screen.output.rfind('\x1b') + 3)), 30u);
    screen.output.clear();
    bar.advance();  // same width: one row to clear
    EXPECT_TRUE(screen.output.starts_with("\r\x1b[2K")) << screen.output;
  }
}

}  // namespace
}  // namespace qorel
