// qorel_demo_site: the fake Qorel site with a few sample books, the project's documents and a
// release endpoint that reports the current version, for trying the program offline
// (`make demo`). Prints the testbed options that point at it on its first line, then serves
// until SIGINT or SIGTERM (Ctrl+C or Ctrl+Break on Windows).

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "fake_site.h"
#include "shell/run_state.h"
#include "test_system.h"

namespace {

using qorel::testing::fake_book;
using qorel::testing::fake_chapter;
using qorel::testing::fake_volume;

fake_chapter chapter(const std::string& id, const std::string& title,
                     std::initializer_list<const char*> paragraphs) {
  std::string article;
  for (const char* p : paragraphs) article += std::string("<p>") + p + "</p>";
  return {id, title, article, {}, {}};
}

fake_book harbour_letters() {
  fake_book book;
  book.id = "9101";
  book.title = "雾港来信";
  book.info = "连载中 悬疑 1万字";
  book.intro = "港口终年起雾，灯塔看守每周收到一封没有署名的信。\n信里写的，都是还没有发生的事。";
  book.author = "沈听潮";
  book.cover = qorel::testing::sample_jpeg(8);
  book.volumes = {
      fake_volume{"第一卷 雾起",
                  {chapter("91011", "第1章 第一封信",
                           {"清晨六点，雾还没有散。", "邮差把一封信塞进灯塔的门缝，转身就走。"}),
                   chapter("91012", "第2章 潮汐表",
                           {"信上写着明天的潮位，一分不差。", "看守把信锁进了抽屉。"}),
                   chapter("91013", "第3章 渡船", {"第三封信说，周五的渡船不会靠岸。"})}},
      fake_volume{"第二卷 灯灭",
                  {chapter("91021", "第4章 停电", {"周五夜里，整座港口的灯都灭了。"}),
                   chapter("91022", "第5章 回信", {"这一次，看守决定写一封回信。"})}},
  };
  return book;
}

fake_book bamboo_notes() {
  fake_book book;
  book.id = "9102";
  book.title = "竹林小札";
  book.info = "完结 散文 3千字";
  book.intro = "四篇写给竹林的短文。";
  book.author = "林间客";
  book.cover = qorel::testing::sample_jpeg(4);
  fake_volume volume{std::nullopt, {}};
  volume.chapters = {
      chapter("91101", "春笋", {"雨后一夜，笋尖顶破了泥土。"}),
      chapter("91102", "夏荫", {"竹影落在石桌上，茶凉得很慢。"}),
      chapter("91103", "秋声", {"风过竹林，像远处有人翻书。"}),
      chapter("91104", "冬雪", {"雪压弯了竹梢，却没有压断。"}),
  };
  book.volumes.push_back(std::move(volume));
  return book;
}

}  // namespace

int main() {
  // Started in the background by scripts/demo, the site shares the terminal's foreground process
  // group with the program, so every Ctrl+C typed into the program (at the exit prompt, during a
  // download) would stop it too: it takes a group of its own. Before the server's threads start.
  qorel::testing::prepare_for_stop_signals();

  // A fixed port, so that records and urls.txt lines of an earlier demo keep their address.
  constexpr int demo_port = 18710;
  qorel::testing::fake_site site(demo_port);
  site.add_book(harbour_letters());
  site.add_book(bamboo_notes());
  site.set_search_results({{"雾港来信", "沈听潮", "9101", "10240"},
                           {"竹林小札", "林间客", "9102", "\"3千\""},
                           {"测试之书", "测试作者", "7001", "1200"}});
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

  const qorel::endpoints e = site.endpoint_settings();
  std::printf(
      "--site-origin %s --content-api-origin %s --share-link-host %s --release-api-url %s "
      "--release-page-url %s --doc-base-url %s\n",
      e.site_origin.c_str(), e.content_api_origin.c_str(), e.share_link_host.c_str(),
      e.release_api_url.c_str(), e.release_page_url.c_str(), e.doc_base_url.c_str());
  std::fflush(stdout);

  qorel::testing::wait_for_stop_signal();
  return 0;
}
