// Whole books in the other Chinese script, through the real program's command line (qorel_testbed)
// against the fake site: the oracle is OpenCC's own `opencc` program run on the book the program
// writes without conversion.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "fake_site.h"
#include "modes/qorel_normal.h"
#include "piped_run.h"
#include "platform/files.h"
#include "site/book_reference.h"
#include "terminal_run.h"
#include "test_system.h"
#include "testbed_fixture.h"
#include "zip_contents.h"

namespace qorel {
namespace {

using nlohmann::json;
using testing::json_lines;

class ChineseScriptBook : public testing::testbed_fixture {
 protected:
  ChineseScriptBook() : testbed_fixture("script") {}

  void SetUp() override {
    QOREL_SKIP_ON_WINDOWS("the runs need fork and POSIX pipes");
    testing::accept_agreement(site, home_);
  }

  testing::piped_result run(const std::vector<std::string>& command) const {
    return run_testbed(command);
  }

  // What `opencc -c {name}.json` makes of the file at `path`.
  std::string opencc_of(const fs::path& path, const std::string& name) {
    const fs::path out = work_ / "opencc-out.txt";
    const testing::piped_result r = testing::piped_run(
        QOREL_OPENCC_COMMAND,
        {"-c", name + ".json", "-i", path_string(path), "-o", path_string(out)}, home_, work_);
    EXPECT_EQ(r.status, 0) << r.err;
    return read_file(out);
  }

  static void skip_without_opencc() {
    if (std::string(QOREL_OPENCC_COMMAND).empty()) GTEST_SKIP() << "opencc is not installed";
  }
};

// The converted book is OpenCC's conversion of the unconverted one, byte for byte: preamble,
// titles, texts and the notice; its title (and so its file name) converted too.
TEST_F(ChineseScriptBook, TextBookEqualsOpenccOfTheUnconvertedBook) {
  skip_without_opencc();
  ASSERT_EQ(run({"download", "7001", "--output", "plain.txt"}).status, 0);
  struct expected_title {
    const char* name;
    const char* title;
  };
  for (const expected_title c :
       {expected_title{"s2t", "測試之書"}, {"s2twp", "測試之書"}, {"s2hk", "測試之書"}}) {
    SCOPED_TRACE(c.name);
    const fs::path folder = in_work(c.name);
    fs::create_directories(folder);
    const testing::piped_result r =
        run({"download", "7001", "--convert", c.name, "--output", path_string(folder)});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<json> lines = json_lines(r.out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["title"], c.title);
    const fs::path book = folder / to_path(std::string(c.title) + ".txt");
    ASSERT_TRUE(fs::exists(book)) << r.err;
    EXPECT_TRUE(read_file(book) == opencc_of(in_work("plain.txt"), c.name));
    // The fixture the Windows build is compared with was made so.
    EXPECT_TRUE(read_file(book) == read_file(to_path(QOREL_SOURCE_DIR) / "tests" / "testdata" /
                                             "chinese_script_books" /
                                             to_path(std::string("7001.") + c.name + ".txt")));
  }
}

// An update converts its new chapters with the book's own conversion without being told; a
// different --convert is refused and leaves the book as it was.
TEST_F(ChineseScriptBook, UpdateContinuesInTheBooksScriptAndRefusesAnother) {
  skip_without_opencc();
  testing::fake_book book = testing::generated_book("7301", 4, 9100);
  site.add_book(book);
  ASSERT_EQ(run({"download", "7301", "--convert", "s2t", "--output", "book.txt"}).status, 0);
  book.volumes.front().chapters.push_back({"9104", "第5章 后来", "<p>头发干了吗？</p>"});
  site.replace_book(book);

  const std::string before = read_file(in_work("book.txt"));
  const testing::piped_result refused = run({"update", "book.txt", "--convert", "s2hk"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("本书的简繁转换是 s2t（简体→繁体），与 --convert s2hk 不同"),
            std::string::npos)
      << refused.err;
  EXPECT_TRUE(read_file(in_work("book.txt")) == before);

  const testing::piped_result updated = run({"update", "book.txt"});
  ASSERT_EQ(updated.status, 0) << updated.err;
  EXPECT_EQ(json_lines(updated.out).at(0)["fetched"], 1);
  ASSERT_EQ(run({"download", "7301", "--output", "plain.txt"}).status, 0);
  // The updated book is what a converted download of the grown book would be, less the notice
  // that sits after the middle chapter of the book as it was first downloaded.
  const std::string converted = read_file(in_work("book.txt"));
  EXPECT_NE(converted.find("\n\n\n第5章 後來\n\n頭髮"), std::string::npos) << converted;
  EXPECT_EQ(converted.find("头发"), std::string::npos);
  EXPECT_NE(opencc_of(in_work("plain.txt"), "s2t").find(converted.substr(converted.find("第5章"))),
            std::string::npos);
}

// An EPUB book's update fetches its new chapter in the book's script, keeps the pages it reuses
// as they are, and refuses another --convert without touching the book.
TEST_F(ChineseScriptBook, EpubUpdateContinuesInTheBooksScriptAndRefusesAnother) {
  testing::fake_book book = testing::generated_book("7302", 2, 9200);
  site.add_book(book);
  ASSERT_EQ(run({"download", "7302", "--format", "epub", "--convert", "s2hk", "--output", "b.epub"})
                .status,
            0);
  book.volumes.front().chapters.push_back({"9202", "第3章 后来", "<p>头发干了吗？</p>"});
  site.replace_book(book);
  const std::string epub = path_string(in_work("b.epub"));
  const std::optional<std::string> first_page =
      testing::zip_entry_data(epub, "EPUB/chapter_1_1.xhtml");
  ASSERT_TRUE(first_page);

  const testing::piped_result refused = run({"update", "b.epub", "--convert", "s2t"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("与 --convert s2t 不同"), std::string::npos) << refused.err;
  EXPECT_FALSE(testing::zip_entry_data(epub, "EPUB/chapter_1_3.xhtml"));

  const testing::piped_result updated = run({"update", "b.epub"});
  ASSERT_EQ(updated.status, 0) << updated.err;
  const json line = json_lines(updated.out).at(0);
  EXPECT_EQ(line["fetched"], 1);
  EXPECT_EQ(line["reused"], 2);
  const std::optional<std::string> added = testing::zip_entry_data(epub, "EPUB/chapter_1_3.xhtml");
  ASSERT_TRUE(added);
  EXPECT_NE(added->find("第3章 後來"), std::string::npos) << *added;
  EXPECT_NE(added->find("頭髮"), std::string::npos) << *added;
  EXPECT_NE(added->find("lang=\"zh-HK\""), std::string::npos);
  EXPECT_EQ(testing::zip_entry_data(epub, "EPUB/chapter_1_1.xhtml"), first_page);
}

// The text of markup: what is between its tags.
std::string text_of(const std::string& markup) {
  return std::regex_replace(markup, std::regex("<[^>]*>"), "");
}
// The tags of markup, without the text between them.
std::string tags_of(const std::string& markup) {
  static const std::regex tag("<[^>]*>");
  std::string tags;
  for (std::sregex_iterator i(markup.begin(), markup.end(), tag), end; i != end; ++i)
    tags += i->str();
  return tags;
}

// The EPUB book's pages hold as text what OpenCC makes of the unconverted pages' text, their
// tags and links as they were; its metadata is converted and its language is Taiwan's.
TEST_F(ChineseScriptBook, EpubBookIsConvertedWithItsLanguage) {
  skip_without_opencc();
  ASSERT_EQ(run({"download", "7001", "--format", "epub", "--output", "plain.epub"}).status, 0);
  const testing::piped_result r =
      run({"download", "7001", "--format", "epub", "--convert", "s2tw", "--output", "tw.epub"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string tw = path_string(in_work("tw.epub"));
  const std::string plain = path_string(in_work("plain.epub"));
  const std::optional<std::string> opf = testing::zip_entry_data(tw, "EPUB/content.opf");
  ASSERT_TRUE(opf);
  EXPECT_NE(opf->find("<dc:language>zh-TW</dc:language>"), std::string::npos) << *opf;
  EXPECT_NE(opf->find("<dc:title>測試之書</dc:title>"), std::string::npos) << *opf;
  EXPECT_EQ(opf->find("测试"), std::string::npos) << *opf;
  int pages = 0;
  for (const testing::zip_entry& entry : testing::read_zip(plain)) {
    if (!entry.name.starts_with("EPUB/chapter_")) continue;
    SCOPED_TRACE(entry.name);
    ++pages;
    const std::optional<std::string> page = testing::zip_entry_data(tw, entry.name);
    ASSERT_TRUE(page);
    EXPECT_NE(page->find("lang=\"zh-TW\" xml:lang=\"zh-TW\""), std::string::npos) << *page;
    write_bytes(in_work("page.txt"), text_of(entry.data));
    EXPECT_EQ(text_of(*page), opencc_of(in_work("page.txt"), "s2tw"));
    EXPECT_EQ(std::regex_replace(tags_of(*page), std::regex("zh-TW"), "zh-CN"),
              tags_of(entry.data));
  }
  EXPECT_EQ(pages, 6);
}

// With big5 and a conversion to Traditional characters only what OpenCC's output cannot encode
// is dropped: nothing for Taiwan's forms, the four of s2t's standard forms big5 lacks (裏 and 啓,
// twice each); without conversion the dropped-characters line is followed by the way to keep them.
TEST_F(ChineseScriptBook, Big5WithConversionLosesOnlyWhatOpenccsOutputCannotEncode) {
  const testing::piped_result plain =
      run({"download", "7001", "--encoding", "big5", "--output", "plain.txt"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_GT(json_lines(plain.out).at(0)["dropped_characters"].get<int>(), 40);
  EXPECT_NE(plain.err.find("编码保存，已从文件中略去。\n提示：big5 是繁体字编码；先转换为繁体字可"
                           "保留这些字符：命令行用 --convert s2t，交互式程序用 qorel config "
                           "convert s2t。\n已完成"),
            std::string::npos)
      << plain.err;

  for (const auto& [name, dropped] : {std::pair{"s2tw", 0}, std::pair{"s2t", 4}}) {
    SCOPED_TRACE(name);
    const fs::path folder = in_work(name);
    fs::create_directories(folder);
    const testing::piped_result converted =
        run({"download", "7001", "--encoding", "big5", "--convert", name, "--output",
             path_string(folder)});
    ASSERT_EQ(converted.status, 0) << converted.err;
    const json line = json_lines(converted.out).at(0);
    EXPECT_EQ(line["dropped_characters"], dropped);
    EXPECT_EQ(line["title"], "測試之書");
    EXPECT_EQ(converted.err.find("提示："), std::string::npos);
    // "測試之書" in Big5.
    EXPECT_NE(read_file(folder / to_path("測試之書.txt")).find("\xB4\xFA\xB8\xD5\xA4\xA7\xAE\xD1"),
              std::string::npos);
  }
}

// `qorel config convert NAME` is kept in a settings file of its own; `qorel config` prints it;
// unknown names are usage errors that name the choices.
TEST_F(ChineseScriptBook, ConfigSetsTheDialoguesConversionInItsOwnFile) {
  const testing::piped_result set = run({"config", "convert", "s2tw"});
  ASSERT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(set.out, "convert=s2tw\t简体→繁体（台湾）\n");
  EXPECT_TRUE(fs::exists(home_ / "qorel_data" / "settings.json"));
  EXPECT_FALSE(fs::exists(home_ / "qorel_data" / "config.json"));
  EXPECT_EQ(run({"config"}).out, "convert=s2tw\t简体→繁体（台湾）\n");

  const testing::piped_result unknown = run({"config", "convert", "s2x"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("未知的简繁转换方式：s2x（可用 s2t、s2tw、s2twp、s2hk"),
            std::string::npos)
      << unknown.err;
  EXPECT_EQ(run({"download", "7001", "--convert", "x"}).status, 2);

  write_bytes(home_ / "qorel_data" / "settings.json", "{not json");
  const testing::piped_result damaged = run({"config"});
  EXPECT_EQ(damaged.status, 1);
  EXPECT_NE(damaged.err.find("设置文件已损坏"), std::string::npos) << damaged.err;
  EXPECT_EQ(read_file(home_ / "qorel_data" / "settings.json"), "{not json");
}

// Set once, the conversion applies to every download of the dialogue, and one line above the
// first menu says which.
TEST_F(ChineseScriptBook, DialogueConvertsEveryDownloadOnceSetAndSaysSoAboveTheMenu) {
  ASSERT_EQ(run({"config", "convert", "s2tw"}).status, 0);
  testing::terminal_run dialogue(testing::unpaused_testbed_options(site), home_, work_);
  ASSERT_TRUE(dialogue.expect("简繁转换：简体→繁体（台湾），修改：qorel config convert none"))
      << dialogue.output();
  testing::start_download(dialogue, testing::download_kind::text, "7001");
  ASSERT_TRUE(dialogue.expect("按Enter键退出")) << dialogue.output();
  dialogue.type("\n");
  EXPECT_EQ(dialogue.exit_status(), 0);
  EXPECT_NE(read_file(in_work("測試之書.txt")).find("第6章 啟程"), std::string::npos);
  EXPECT_NE(read_file(home_ / "qorel_data" / to_path("測試之書.upd")).find("options:convert=s2tw"),
            std::string::npos);
}

}  // namespace
}  // namespace qorel
