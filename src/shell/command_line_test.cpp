#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qorel {
namespace {

using arguments = std::vector<std::string>;

// No link is recognised here: every BOOK of these cases is an id or no reference at all.
const endpoints no_site{};

command parsed_ok(const arguments& args) {
  auto result = parse_command_line(args, no_site);
  if (const auto* failure = std::get_if<usage_error>(&result)) {
    ADD_FAILURE() << "usage error: " << failure->message;
    return {};
  }
  return std::get<command>(result);
}

TEST(CommandLineParse, DownloadTakesItsOptionsInAnyOrderAndBothSpellings) {
  // BOOK stands between two options, and --format uses "=" while the others take the next
  // argument. "UA x" shows that a value may contain a space.
  const command c = parsed_ok({"download", "--format=chapters", "7001", "--encoding", "gbk",
                               "--output", "书/", "--from", "8002", "--user-agent", "UA x"});
  EXPECT_EQ(c.kind, command_kind::download);
  EXPECT_EQ(c.book_id, "7001");
  EXPECT_EQ(c.format, book_format::chapters);
  EXPECT_EQ(c.encoding, "gbk");
  EXPECT_EQ(c.output, "书/");
  EXPECT_EQ(c.start_chapter_id, "8002");
  EXPECT_EQ(c.user_agent, "UA x");
}

TEST(CommandLineParse, DownloadDefaults) {
  // These defaults come from the initialisers in `command`; the two optionals must stay unset
  // rather than become empty text.
  const command c = parsed_ok({"download", "7001"});
  EXPECT_EQ(c.format, book_format::text);
  EXPECT_EQ(c.encoding, "utf-8");
  EXPECT_EQ(c.start_chapter_id, "0");
  EXPECT_FALSE(c.output.has_value());
  EXPECT_FALSE(c.user_agent.has_value());
}

TEST(CommandLineParse, UpdateSearchHelpAndVersion) {
  const command update = parsed_ok({"update", "a.txt", "书", "b.epub"});
  EXPECT_EQ(update.kind, command_kind::update);
  EXPECT_EQ(update.paths, (arguments{"a.txt", "书", "b.epub"}));
  // The space is inside one argument, so this is a single keyword; two arguments would be a usage
  // error.
  const command search = parsed_ok({"search", "雾港 来信"});
  EXPECT_EQ(search.kind, command_kind::search);
  EXPECT_EQ(search.keyword, "雾港 来信");
  EXPECT_EQ(parsed_ok({"--help"}).kind, command_kind::help);
  EXPECT_EQ(parsed_ok({"--version"}).kind, command_kind::version);
}

TEST(CommandLineParse, CheckListAndTheRecheckOfUpdate) {
  EXPECT_EQ(parsed_ok({"update", "a.txt"}).recheck, 0u);
  for (const arguments& args : {arguments{"update", "--recheck", "5", "a.txt", "书库"},
                                arguments{"update", "a.txt", "--recheck=5", "书库"}}) {
    const command update = parsed_ok(args);
    EXPECT_EQ(update.kind, command_kind::update);
    EXPECT_EQ(update.recheck, 5u);
    EXPECT_EQ(update.paths, (arguments{"a.txt", "书库"}));
  }
  const command check = parsed_ok({"check", "书库", "b.epub"});
  EXPECT_EQ(check.kind, command_kind::check);
  EXPECT_EQ(check.paths, (arguments{"书库", "b.epub"}));
  const command list = parsed_ok({"list", "书库"});
  EXPECT_EQ(list.kind, command_kind::list);
  EXPECT_EQ(list.paths, (arguments{"书库"}));
}

// The encoding names the codec lookup takes for the listed ones, stored in the list's spelling.
TEST(CommandLineParse, EncodingNamesAreTakenAsTheCodecLookupTakesThem) {
  // Case is ignored, a run of separators counts as one and those at the ends are dropped, so "
  // utf-16 LE " matches "utf-16-le". The last two rows cover a pair of listed names that differ
  // just in the separator: "Latin_1" takes the entry with its own separator, while "LATIN 1"
  // matches neither exactly and falls to the first listed, "latin-1".
  const std::pair<std::string, std::string> cases[] = {
      {"utf-8", "utf-8"},
      {"UTF-8", "utf-8"},
      {"Utf_8", "utf-8"},
      {"utf 8", "utf-8"},
      {"GBK", "gbk"},
      {"GB18030", "gb18030"},
      {"Shift-JIS", "shift_jis"},
      {"EUC-JP", "euc_jp"},
      {"ISO-8859-1", "iso-8859-1"},
      {"utf__8", "utf-8"},
      {" utf-16 LE ", "utf-16-le"},
      {"ISO2022 JP 2004", "iso2022_jp_2004"},
      {"Latin_1", "latin_1"},
      {"LATIN 1", "latin-1"},
  };
  for (const auto& [typed, stored] : cases)
    EXPECT_EQ(parsed_ok({"download", "7001", "--encoding", typed}).encoding, stored) << typed;
}

// `message_part` is searched for inside the message, so a row can leave out wording it does not
// care about.
struct usage_case {
  arguments args;
  std::string message_part;
};

TEST(CommandLineParse, UsageErrorsSayWhatIsWrong) {
  const usage_case cases[] = {
      {{"download", "7001", "--colour", "red"}, "未知的选项：--colour"},
      {{"download"}, "缺少 BOOK"},
      {{"download", "--format", "epub"}, "缺少 BOOK"},
      {{"download", "7001", "--format", "epub", "--from", "8002"}, "epub模式不支持指定开始章节id"},
      {{"download", "7001", "--from", "80x"}, "开始章节id必须是数字"},
      {{"download", "7001", "--encoding", "utf8"},
       "未知的编码：utf8；相近的编码：utf-8, utf_7, utf_8_sig"},
      {{"download", "7001", "--encoding", "utf-"}, "未知的编码：utf-；相近的编码"},
      {{"download", "7001", "--encoding", "-_ "}, "未知的编码：-_ "},
      {{"download", "7001", "--encoding", "gb/18030"}, "未知的编码：gb/18030"},
      {{"download", "7001", "--encoding", "gbk", "--format", "epub"}, "--encoding 只适用于"},
      {{"download", "7001", "--format", "pdf"}, "未知的格式：pdf"},
      {{"download", "7001", "--output"}, "选项 --output 缺少值"},
      {{"download", "7001", "--from", "1", "--from", "2"}, "选项重复：--from"},
      {{"download", "7001", "7002"}, "多余的参数：7002"},
      {{"download", "书名"}, "无法识别的内容：书名"},
      {{"download", " 7001"}, "无法识别的内容"},
      {{"update"}, "缺少 PATH"},
      {{"update", "--all"}, "未知的选项：--all"},
      {{"update", "a.txt", "--recheck"}, "选项 --recheck 缺少值"},
      {{"update", "a.txt", "--recheck", "-1"}, "--recheck 的值必须是章节数"},
      {{"update", "a.txt", "--recheck", "1234567"}, "--recheck 的值必须是章节数"},
      {{"update", "a.txt", "--recheck=1", "--recheck=2"}, "选项重复：--recheck"},
      {{"update", "--recheck", "3"}, "缺少 PATH"},
      {{"check"}, "缺少 PATH（要检查的书或文件夹）"},
      {{"check", "书库", "--recheck", "1"}, "未知的选项：--recheck"},
      {{"list"}, "缺少 PATH（要列出的书或文件夹）"},
      {{"list", "--all"}, "未知的选项：--all"},
      {{"search"}, "缺少 KEYWORD"},
      {{"search", "a", "b"}, "多余的参数：b"},
      {{"--help", "download"}, "多余的参数：download"},
      {{"--verbose"}, "未知的选项：--verbose"},
      {{"fetch", "7001"}, "未知的命令：fetch"},
  };
  for (const usage_case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += "[" + a + "]";
    auto result = parse_command_line(c.args, no_site);
    const auto* failure = std::get_if<usage_error>(&result);
    ASSERT_NE(failure, nullptr) << joined;
    EXPECT_NE(failure->message.find(c.message_part), std::string::npos)
        << joined << " gave: " << failure->message;
  }
}

}  // namespace
}  // namespace qorel
