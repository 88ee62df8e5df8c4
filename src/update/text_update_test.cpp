// The update of text books against the fake site: books and records are made by hand (preamble,
// chapters, a record written by `write_update_record`), so these tests stand apart from the
// download modes.

#include "update/text_update.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "encoding/encode.h"
#include "fake_site.h"
#include "modes/update_record.h"
#include "platform/console.h"
#include "platform/files.h"
#include "site/book_reference.h"
#include "site/text_preamble.h"
#include "update/qorel_update.h"

namespace qorel {
namespace {

using testing::api_fault;
using testing::fake_book;
using testing::sample_book;

const std::vector<std::string> sample_ids = {"8001", "8002", "8003", "8011", "8012", "8013"};

// Title and text of the sample book's chapters, as the text form delivers them.
std::string sample_block(std::size_t index) {
  const fake_book book = sample_book();
  const auto chapters = book.all_chapters();
  const auto& chapter = *chapters.at(index);
  const auto body_start = chapter.article.find("</p><p>");
  const std::string first = chapter.article.substr(3, body_start - 3);
  const std::string second =
      chapter.article.substr(body_start + 7, chapter.article.size() - body_start - 7 - 4);
  return "\n\n\n" + chapter.title + "\n\n" + first + "\n" + second;
}

class text_update : public testing::site_test {
 protected:
  text_update() {
    std::string pattern = path_string(fs::temp_directory_path() / "qorel-update-XXXXXX");
    work = to_path(mkdtemp(pattern.data()));
    saved_folder_ = fs::current_path();
    fs::current_path(work);
    data = work / "data";
    batch = work / "更新";
    fs::create_directories(data);
    fs::create_directories(batch);
  }
  ~text_update() override {
    fs::current_path(saved_folder_);
    std::error_code ignored;
    fs::remove_all(work, ignored);
  }

  // The sample book as a download would have left it: the preamble and the first `chapters`
  // chapters, encoded with `encoding`, and its record naming `recorded_id`.
  fs::path make_book(const fs::path& folder, const std::string& file_name, std::size_t chapters,
                     const std::optional<std::string>& recorded_id,
                     const std::string& encoding = "utf-8") {
    const fake_book book = sample_book();
    std::string text = text_preamble(book.title, book.info, book.intro);
    for (std::size_t i = 0; i < chapters; ++i) text += sample_block(i);
    const fs::path path = folder / to_path(file_name);
    write_bytes(path, encode_text(text, encoding));
    write_update_record(record_path_for(data, file_name), page_url(), recorded_id, encoding, path);
    return path;
  }

  std::string page_url() const { return book_page_url("7001"); }
  fs::path record_of(const std::string& file_name) const {
    return record_path_for(data, file_name);
  }
  std::string appended(std::size_t from, std::size_t to, const std::string& encoding = "utf-8") {
    std::string bytes;
    for (std::size_t i = from; i < to; ++i) bytes += encode_text(sample_block(i), encoding);
    return bytes;
  }
  bool printed(std::string_view text) const {
    return console.text().find(text) != std::string::npos;
  }
  bool printed_in(colour c, std::string_view text) const {
    return console.raw().find(std::string(sgr_start(c)) + std::string(text)) != std::string::npos;
  }
  void run_update() { qorel_update(std::nullopt, data); }

  fs::path work, data, batch;

 private:
  fs::path saved_folder_;
};

TEST_F(text_update, single_update_appends_the_new_chapters_and_renews_the_record) {
  const fs::path book = make_book(work, "测试之书.txt", 3, "8003");
  const std::string before = read_file(book);
  console.answer("").answer(path_string(book));
  run_update();

  EXPECT_EQ(read_file(book), before + appended(3, 6));
  const update_record record = read_update_record(record_of("测试之书.txt"));
  EXPECT_EQ(record.last_chapter_id, "8013");
  EXPECT_EQ(record.url, page_url());
  EXPECT_EQ(record.encoding, "utf-8");
  EXPECT_EQ(record.save_sha256, file_sha256(book));
  EXPECT_TRUE(printed_in(colour::green, "hash校验通过！"));
  EXPECT_TRUE(printed("正在尝试更新: 测试之书\n"));
  EXPECT_TRUE(printed("上次更新时间20"));
  EXPECT_TRUE(printed("已增加: 第4章 客栈\n已增加: 第5章 夜谈\n已增加: 第6章 启程\n"));
  EXPECT_TRUE(printed("测试之书 已更新完成。\n\n"));
  EXPECT_EQ(site.requests_to(testing::fake_site::chapter_api_path).size(), 3u);
  for (const auto& request : site.requests()) EXPECT_FALSE(request.user_agent) << request.target;
}

TEST_F(text_update, batch_update_encodes_each_chapter_on_its_own_and_goes_through_every_book) {
  // utf-16 writes a byte-order mark with every encode: one per appended chapter.
  const fs::path behind = make_book(batch, "落后.txt", 4, "8011", "utf-16");
  const fs::path current = make_book(batch, "最新.txt", 6, "8013");
  write_bytes(batch / "陌生.txt", "no record");
  write_bytes(batch / "大写.TXT", "ignored");
  const std::string behind_before = read_file(behind);
  const std::string current_record = read_file(record_of("最新.txt"));
  console.answer("2").answer("");
  qorel_update("agent/2.0", data);

  for (const auto& request : site.requests()) EXPECT_EQ(request.user_agent, "agent/2.0");
  EXPECT_EQ(read_file(behind), behind_before + appended(4, 6, "utf-16"));
  EXPECT_EQ(read_update_record(record_of("落后.txt")).last_chapter_id, "8013");
  EXPECT_EQ(read_update_record(record_of("落后.txt")).save_sha256, file_sha256(behind));
  EXPECT_TRUE(printed("落后 已更新完成。\n"));
  // Already current: neither the book nor the record's time changes.
  EXPECT_TRUE(printed("最新 已是最新，不需要更新。\n\n"));
  EXPECT_EQ(read_file(record_of("最新.txt")), current_record);
  EXPECT_TRUE(printed("陌生 不是通过此工具下载，无法更新\n"));
  EXPECT_FALSE(printed("大写"));
  EXPECT_FALSE(printed("没有可更新的文件"));
}

TEST_F(text_update, changed_book_asks_before_it_is_updated) {
  struct mismatch_case {
    const char* name;
    bool batch;
    std::string answer;
    std::string cancel_message;  // empty when the update goes on
  };
  const mismatch_case cases[] = {
      {"single yes", false, "yes", ""},
      {"single no", false, "no", "更新已取消"},
      {"batch no", true, "no", "《测试之书》的更新已取消"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::scripted_console script;
    const fs::path book = make_book(c.batch ? batch : work, "测试之书.txt", 3, "8003");
    append_bytes(book, "读者的批注");
    const std::string before = read_file(book);
    const std::string record_before = read_file(record_of("测试之书.txt"));
    if (c.batch)
      script.answer("2").answer("");
    else
      script.answer("1").answer(path_string(book));
    script.answer("YES").answer("").answer(c.answer);
    qorel_update(std::nullopt, data);

    const std::string out = script.text();
    EXPECT_NE(script.raw().find(std::string(sgr_start(colour::red)) + "hash校验未通过！"),
              std::string::npos);
    EXPECT_NE(
        out.find("这往往意味着文件已被修改，是否继续更新？(yes/no):YES\n输入错误，请重新输入\n"
                 "这往往意味着文件已被修改，是否继续更新？(yes/no):\n输入错误，请重新输入\n"),
        std::string::npos);
    if (c.cancel_message.empty()) {
      EXPECT_EQ(read_file(book), before + appended(3, 6));
      EXPECT_EQ(read_update_record(record_of("测试之书.txt")).save_sha256, file_sha256(book));
    } else {
      EXPECT_NE(script.raw().find(std::string(sgr_start(colour::red)) + c.cancel_message),
                std::string::npos);
      EXPECT_EQ(read_file(book), before);
      EXPECT_EQ(read_file(record_of("测试之书.txt")), record_before);
      EXPECT_EQ(out.find("上次更新时间"), std::string::npos);
    }
    if (c.batch) EXPECT_NE(out.find("没有可更新的文件"), std::string::npos);
    fs::remove(book);
  }
}

TEST_F(text_update, batch_in_which_every_book_is_cancelled_has_nothing_to_update) {
  for (const char* name : {"甲.txt", "乙.txt"})
    append_bytes(make_book(batch, name, 3, "8003"), "!");
  console.answer("2").answer("").answer("no").answer("no");
  run_update();
  EXPECT_TRUE(printed("《甲》的更新已取消"));
  EXPECT_TRUE(printed("《乙》的更新已取消"));
  EXPECT_TRUE(console.text().ends_with(
      "的更新已取消\n没有可更新的文件\n共 2 本：完成 0 本，跳过 0 本，失败 2 本\n"))
      << console.text();
}

TEST_F(text_update, older_record_skips_the_digest_and_becomes_a_five_line_record) {
  const fs::path book = make_book(work, "测试之书.txt", 3, "8003");
  write_text(record_of("测试之书.txt"), "2020-01-01 00:00:00\n" + page_url() + "\n8003\nutf-8");
  console.answer("1").answer(path_string(book));
  run_update();
  EXPECT_TRUE(printed_in(colour::yellow, "此小说可能由老版本下载，跳过hash校验"));
  EXPECT_FALSE(printed("hash校验通过"));
  const update_record record = read_update_record(record_of("测试之书.txt"));
  EXPECT_FALSE(record.older);
  EXPECT_EQ(record.save_sha256, file_sha256(book));
  EXPECT_EQ(record.last_chapter_id, "8013");
}

TEST_F(text_update, record_names_where_appending_begins) {
  struct start_case {
    const char* name;
    std::string recorded_id;
    std::size_t chapters_in_book;
    std::size_t first_appended;
  };
  const start_case cases[] = {
      {"after the recorded chapter", "8002", 2, 2},
      {"id not in the directory: the whole book again", "9999", 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path book = make_book(work, "测试之书.txt", c.chapters_in_book, c.recorded_id);
    const std::string before = read_file(book);
    EXPECT_EQ(download_novel(page_url(), "utf-8", std::nullopt, c.recorded_id, book), "8013");
    EXPECT_EQ(read_file(book), before + appended(c.first_appended, 6));
  }
}

TEST_F(text_update, recorded_id_found_twice_resumes_after_the_later_entry) {
  fake_book twice = sample_book();
  twice.volumes[1].chapters[1].href = "/reader/8002";  // the fifth entry links chapter 8002
  site.replace_book(twice);
  const fs::path book = make_book(work, "测试之书.txt", 2, "8002");
  const std::string before = read_file(book);
  EXPECT_EQ(download_novel(page_url(), "utf-8", std::nullopt, "8002", book), "8013");
  EXPECT_EQ(read_file(book), before + appended(5, 6));
}

TEST_F(text_update, ctrl_c_keeps_the_appended_chapters_and_records_the_last_of_them) {
  site.script_chapter("8012", {api_fault::interrupt});
  const fs::path book = make_book(work, "测试之书.txt", 1, "8001");
  const std::string before = read_file(book);
  console.answer("1").answer(path_string(book));
  run_update();

  EXPECT_EQ(read_file(book), before + appended(1, 4));
  const update_record record = read_update_record(record_of("测试之书.txt"));
  EXPECT_EQ(record.last_chapter_id, "8011");
  EXPECT_EQ(record.save_sha256, file_sha256(book));
  EXPECT_TRUE(printed_in(colour::red, "发生异常: \n"));
  EXPECT_TRUE(printed(
      "发生异常: \n\n更新已被中断\n共 5 章：获取 3 章，跳过 0 章\n测试之书 已更新完成。\n"));
}

TEST_F(text_update, failed_chapter_is_skipped_and_the_record_moves_past_it) {
  site.script_chapter("8012", {api_fault::no_data, api_fault::no_data, api_fault::no_data});
  const fs::path book = make_book(work, "测试之书.txt", 3, "8003");
  const std::string before = read_file(book);
  EXPECT_EQ(download_novel(page_url(), "utf-8", std::nullopt, "8003", book), "8013");
  EXPECT_EQ(read_file(book), before + appended(3, 4) + appended(5, 6));
  EXPECT_TRUE(printed("无法获取章节内容: 第5章 夜谈，跳过。"));
}

TEST_F(text_update, page_failures_leave_book_and_record_unchanged) {
  struct page_case {
    const char* name;
    std::string url;
    std::string result;
    std::string message;
  };
  const page_case cases[] = {
      {"missing book", book_page_url("404404"), "Not Found",
       "该小说已不存在或禁止网页阅读！（或网络连接异常）"},
      {"refused connection", "http://localhost:1/page/7001", "Failed", "无法连接到小说网站："},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::scripted_console script;
    const fs::path book = make_book(batch, "测试之书.txt", 3, "8003");
    write_update_record(record_of("测试之书.txt"), c.url, "8003", "utf-8", book);
    const std::string before = read_file(book);
    const std::string record_before = read_file(record_of("测试之书.txt"));
    EXPECT_EQ(download_novel(c.url, "utf-8", std::nullopt, "8003", book), c.result);
    EXPECT_NE(script.raw().find(std::string(sgr_start(colour::red)) + c.message),
              std::string::npos);

    script.answer("2").answer("");
    qorel_update(std::nullopt, data);
    EXPECT_NE(script.raw().find(std::string(sgr_start(colour::red)) + "更新失败"),
              std::string::npos);
    EXPECT_EQ(read_file(book), before);
    EXPECT_EQ(read_file(record_of("测试之书.txt")), record_before);
  }
}

TEST_F(text_update, page_time_out_is_reported_apart) {
  fake_book stalling = sample_book();
  stalling.page_stalls = true;
  site.replace_book(stalling);
  const fs::path book = make_book(work, "测试之书.txt", 3, "8003");
  const std::string before = read_file(book);
  EXPECT_EQ(download_novel(page_url(), "utf-8", std::nullopt, "8003", book), "Timeout");
  EXPECT_TRUE(printed_in(colour::red, "连接超时，请检查网络连接是否正常。"));
  EXPECT_EQ(read_file(book), before);
}

TEST_F(text_update, broken_records_and_books_stop_only_their_own_book) {
  make_book(batch, "损坏.txt", 0, std::nullopt);  // "None": damaged
  make_book(batch, "残缺.txt", 3, "8003");
  write_text(record_of("残缺.txt"), "2020-01-01 00:00:00\n" + page_url() + "\n8003");
  // A folder cannot be opened for appending; its older record skips the digest.
  fs::create_directories(batch / "文件夹.txt");
  write_text(record_of("文件夹.txt"), "t\n" + page_url() + "\n8003\nutf-8");
  const fs::path good = make_book(batch, "完好.txt", 5, "8012");
  const std::string good_before = read_file(good);
  const std::string record_of_folder = read_file(record_of("文件夹.txt"));
  console.answer("2").answer("");
  run_update();

  EXPECT_TRUE(
      printed_in(colour::red, "信息文件已损坏，可能由于使用2.8.0/1/2版本导致，请重新下载此小说"));
  EXPECT_TRUE(printed_in(colour::red, "无法读取更新信息文件："));
  EXPECT_TRUE(printed_in(colour::red, "无法打开文件追加内容"));
  EXPECT_EQ(read_file(record_of("文件夹.txt")), record_of_folder);
  EXPECT_EQ(read_file(good), good_before + appended(5, 6));
  EXPECT_TRUE(printed("完好 已更新完成。"));
  EXPECT_FALSE(printed("没有可更新的文件"));
}

TEST_F(text_update, dropped_paths_are_found_whichever_way_the_console_quotes_them) {
  const fs::path book = make_book(work, "我的 书.txt", 6, "8013");
  const std::string path = path_string(book);
  for (const std::string& dropped : {"\"" + path + "\"", "'" + path + "' ", path + " "}) {
    SCOPED_TRACE(dropped);
    testing::scripted_console script;
    script.answer("1").answer(dropped);
    qorel_update(std::nullopt, data);
    EXPECT_NE(script.text().find("我的 书 已是最新，不需要更新。"), std::string::npos);
  }
  EXPECT_EQ(dropped_path("\"a'"), "\"a'");
  EXPECT_EQ(dropped_path("'"), "'");
  EXPECT_EQ(dropped_path("\"\"a\"\""), "\"a\"");
}

TEST_F(text_update, single_update_checks_the_dropped_path) {
  const fs::path book = make_book(work, "a.txt.b.txt", 6, "8013");
  EXPECT_EQ(record_of("a.txt.b.txt"), data / "a.upd.b.upd");
  const fs::path stranger = work / "stranger.txt";
  write_bytes(stranger, "x");
  write_bytes(work / "upper.TXT", "x");
  console.answer("1")
      .answer(path_string(work / "upper.TXT"))
      .answer(path_string(work / "nowhere.txt"))
      .answer(path_string(work / "sub" / ".." / "." / "a.txt.b.txt"));
  run_update();
  EXPECT_TRUE(printed("路径不正确，请重新输入\n"));
  EXPECT_TRUE(printed("文件不存在，请重新输入\n"));
  EXPECT_TRUE(printed("a.b 已是最新，不需要更新。"));

  testing::scripted_console script;
  script.answer("1").answer(path_string(stranger));
  qorel_update(std::nullopt, data);
  EXPECT_NE(script.text().find("stranger.txt 不是通过此工具下载，无法更新\n"), std::string::npos);

  // ".txt" is looked for first: a path holding both is a text book.
  const fs::path both = make_book(work, "书.epub.txt", 6, "8013");
  testing::scripted_console both_script;
  both_script.answer("1").answer(path_string(both));
  qorel_update(std::nullopt, data);
  EXPECT_NE(both_script.text().find("书.epub 已是最新，不需要更新。"), std::string::npos);
  EXPECT_EQ(both_script.text().find("EPUB更新模式"), std::string::npos);
}

TEST_F(text_update, menu_compares_choices_exactly) {
  console.answer(" 1").answer("1 ").answer("一").answer("2").answer("");
  run_update();
  const std::string prompt = "请选择更新模式:1 -> 单个更新 2-> 批量更新 3-> epub批量\n";
  const std::string invalid = "\n无效的选择，请重新输入。\n";
  const std::string expected =
      prompt + " 1" + invalid + prompt + "1 " + invalid + prompt + "一" + invalid;
  EXPECT_EQ(console.text().substr(0, expected.size()), expected);
  EXPECT_TRUE(printed("请在程序目录下”更新“文件夹内放入需更新的文件\n按 Enter 键继续..."));
  EXPECT_TRUE(printed("没有可更新的文件"));
  EXPECT_EQ(console.answers_left(), 0u);
}

TEST_F(text_update, epub_path_is_handed_on_and_its_failure_reported) {
  write_bytes(work / "书 名.epub", "not a zip archive");
  console.answer("1").answer("\"" + path_string(work / "书 名.epub") + "\"");
  run_update();
  EXPECT_TRUE(printed_in(colour::yellow, "EPUB更新模式处于测试阶段，如发现问题请及时反馈。"));
  EXPECT_TRUE(printed_in(colour::red, "发生错误，请保存以下信息并联系开发者："));
}

}  // namespace
}  // namespace qorel
