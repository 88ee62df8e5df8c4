// qorel_demo_site: the fake Qorel site with a few sample books, the project's documents and a
// release endpoint that reports the current version, for trying the program offline
// (`make demo`). Prints the testbed options that point at it on its first line, then serves
// until SIGINT or SIGTERM (Ctrl+C or Ctrl+Break on Windows).
//
//   qorel_demo_site [--port N] [--state FOLDER]
//
// --port N: exactly port N (0: any free port); without it the first free port from 18710 on.
// --state FOLDER: the serial book gains a chapter at every start (up to a bound), its chapter
// count kept in FOLDER, so that an update in the next demo has something to add.

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "fake_site.h"
#include "shell/run_state.h"
#include "test_system.h"

namespace {

using qorel::testing::book_builder;
using qorel::testing::fake_book;

fake_book harbour_letters() {
  return book_builder("9101", "雾港来信")
      .info("连载中 悬疑 1万字")
      .intro("港口终年起雾，灯塔看守每周收到一封没有署名的信。\n信里写的，都是还没有发生的事。")
      .author("沈听潮")
      .cover(qorel::testing::sample_jpeg(8))
      .volume("第一卷 雾起")
      .chapter("91011", "第1章 第一封信",
               {"清晨六点，雾还没有散。", "邮差把一封信塞进灯塔的门缝，转身就走。"})
      .chapter("91012", "第2章 潮汐表", {"信上写着明天的潮位，一分不差。", "看守把信锁进了抽屉。"})
      .chapter("91013", "第3章 渡船", {"第三封信说，周五的渡船不会靠岸。"})
      .volume("第二卷 灯灭")
      .chapter("91021", "第4章 停电", {"周五夜里，整座港口的灯都灭了。"})
      .chapter("91022", "第5章 回信", {"这一次，看守决定写一封回信。"})
      .build();
}

fake_book bamboo_notes() {
  return book_builder("9102", "竹林小札")
      .info("完结 散文 3千字")
      .intro("四篇写给竹林的短文。")
      .author("林间客")
      .cover(qorel::testing::sample_jpeg(4))
      .volume(std::nullopt)
      .chapter("91101", "春笋", {"雨后一夜，笋尖顶破了泥土。"})
      .chapter("91102", "夏荫", {"竹影落在石桌上，茶凉得很慢。"})
      .chapter("91103", "秋声", {"风过竹林，像远处有人翻书。"})
      .chapter("91104", "冬雪", {"雪压弯了竹梢，却没有压断。"})
      .build();
}

// The serial book: its chapter count grows by one at each start of the demo, from
// `serial_first_count` up to `serial_last_count`.
constexpr int serial_first_count = 3;
constexpr int serial_last_count = 12;

fake_book lighthouse_log(int chapter_count) {
  book_builder book("9103", "灯塔日志");
  book.info("连载中 日常 每次演示更新一章")
      .intro("守塔人每晚记下一页日志。\n每启动一次演示，日志就多一页。")
      .author("守塔人")
      .cover(qorel::testing::sample_jpeg(6))
      .volume("正文");
  for (int n = 1; n <= chapter_count; ++n) {
    const std::string number = std::to_string(n);
    std::string title = "第";
    title.append(number).append("章 第").append(number).append("夜");
    std::string night = "第";
    night.append(number).append("夜，海上无风。");
    std::string page = "灯照常亮到天明，日志写下第";
    page.append(number).append("页。");
    book.chapter(std::to_string(91200 + n), title, {night, page});
  }
  return book.build();
}

// The serial book's chapter count for this start: one more than at the last start kept in
// `state_folder` (the first count when there is none or it cannot be read), and keeps it there.
int next_serial_count(const std::filesystem::path& state_folder) {
  const std::filesystem::path file = state_folder / "serial-chapters.txt";
  int count = serial_first_count;
  std::error_code missing;
  if (std::filesystem::exists(file, missing)) {
    std::ifstream in(file);
    int last = 0;
    if (in >> last && last >= serial_first_count && last <= serial_last_count) {
      count = std::min(last + 1, serial_last_count);
    } else {
      std::fprintf(stderr,
                   "qorel_demo_site：%s 中没有 %d 到 %d 之间的章节数，连载中的示例书籍从 %d "
                   "章重新开始\n",
                   file.string().c_str(), serial_first_count, serial_last_count, count);
    }
  }
  std::error_code ignored;
  std::filesystem::create_directories(state_folder, ignored);
  std::ofstream out(file, std::ios::trunc);
  out << count << '\n';
  if (!out.flush())
    std::fprintf(stderr, "qorel_demo_site：无法写入 %s，下次演示时连载中的示例书籍不会新增章节\n",
                 file.string().c_str());
  return count;
}

struct demo_options {
  std::optional<int> port;  // exactly this port
  std::optional<std::filesystem::path> state_folder;
};

// Reads the arguments; nullopt (after a message) when they are not understood.
std::optional<demo_options> read_options(int argc, char** argv) {
  demo_options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    if (i + 1 >= argc || (name != "--port" && name != "--state")) {
      std::fprintf(stderr, "用法：qorel_demo_site [--port 端口] [--state 文件夹]\n");
      return std::nullopt;
    }
    const std::string value = argv[++i];
    if (name == "--state") {
      options.state_folder = std::filesystem::path(value);
      continue;
    }
    if (value.empty() || value.size() > 5 ||
        value.find_first_not_of("0123456789") != std::string::npos || std::stoi(value) > 65535) {
      std::fprintf(stderr, "qorel_demo_site：--port 需要 0 到 65535 之间的端口号，而不是“%s”\n",
                   value.c_str());
      return std::nullopt;
    }
    options.port = std::stoi(value);
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<demo_options> options = read_options(argc, argv);
  if (!options) return 2;

  // Started in the background by scripts/demo, the site shares the terminal's foreground process
  // group with the program, so every Ctrl+C typed into the program (at the exit prompt, during a
  // download) would stop it too: it takes a group of its own. Before the server's threads start.
  qorel::testing::prepare_for_stop_signals();

  // A fixed port, so that records and urls.txt lines of an earlier demo keep their address.
  constexpr int demo_port = 18710;
  std::optional<qorel::testing::fake_site> started;
  try {
    if (options->port)
      started.emplace(*options->port, 1);
    else
      started.emplace(demo_port);
  } catch (const std::exception&) {
    std::fprintf(stderr,
                 "qorel_demo_site：127.0.0.1 的端口 %d 已被占用（是否有另一个演示正在运行？）。"
                 "演示总是使用这个端口，这样已保存的书籍地址不变：请结束占用该端口的程序，"
                 "然后重新开始演示。\n",
                 options->port.value_or(demo_port));
    return 1;
  }
  qorel::testing::fake_site& site = *started;
  site.add_book(harbour_letters());
  site.add_book(bamboo_notes());
  site.add_book(lighthouse_log(options->state_folder ? next_serial_count(*options->state_folder)
                                                     : serial_first_count));
  site.set_search_results({{"雾港来信", "沈听潮", "9101", "10240"},
                           {"竹林小札", "林间客", "9102", "\"3千\""},
                           {"灯塔日志", "守塔人", "9103", "\"2千\""},
                           {"测试之书", "测试作者", "7001", "1200"}});
  site.set_search_filters_by_keyword(true);
  site.set_release_reply({200, nlohmann::json{{"tag_name", std::string(qorel::version)},
                                              {"body", "演示站点：当前即为最新版本。"}}
                                   .dump()});
  const std::string text = "text/plain; charset=utf-8";
  site.set_document("EULA.md", {200,
                                "# Qorel 下载器最终用户许可协议（演示）\n\n"
                                "版本日期：\n2025-01-01\n\n"
                                "1. 本程序仅供学习与研究之用。\n"
                                "2. 请勿倒卖本程序，也请勿在不告知开源地址的情况下提供下载服务。\n",
                                text});
  site.set_document("LICENSE.md", {200,
                                   "GNU GENERAL PUBLIC LICENSE\nVersion 3, 29 June 2007\n\n"
                                   "(The demo site shows only the heading of the licence.)\n",
                                   text});
  site.set_document(
      "LICENSE-ZH.md",
      {200, "GNU 通用公共许可证\n第三版，2007年6月29日\n\n（演示站点只展示许可证的标题。）\n",
       text});
  site.set_document("CONTRIBUTORS.md", {200, "# 贡献者\n\n- 演示用户甲\n- 演示用户乙\n", text});

  std::printf("%s\n", qorel::testing::testbed_options_line(site).c_str());
  std::fflush(stdout);

  qorel::testing::wait_for_stop_signal();
  return 0;
}
